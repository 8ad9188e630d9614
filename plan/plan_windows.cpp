/*
 * Finds the report editor or the 3D window through the context's slots, so callers get a reference
 * and need no null test. An empty slot yields a shared do-nothing object instead. Its setters drop
 * their arguments, so a caption set there reads back empty.
 */
#include "plan/plan_windows.h"

#include "project/planning_context.h"

namespace {

class TNullReportWindow final : public IReportWindow {
public:
  IChildWindowOwner* Owner_UnitForm() const override { return nullptr; }
  void SetOwner_UnitForm(IChildWindowOwner*) override {}
  bool LoadReport(const QString&) override { return false; }
  void SetPlanPicture(const TBitmap&) override {}
  void ClearShapes() override {}
  QString Caption() const override { return {}; }
  void SetCaption(const QString&) override {}
  void Show() override {}
  // True means "not open": a closing project window stays open on false, so false here would block
  // every close while no editor exists.
  bool CloseNow() override { return true; }
};

class TNull3DViewWindow final : public I3DViewWindow {
public:
  IChildWindowOwner* Owner_UnitForm() const override { return nullptr; }
  // True although nothing is bound: Owner_UnitForm still answers nullptr afterwards.
  bool SetOwner_UnitForm(IChildWindowOwner*) override { return true; }
  void SetProject(TVandrelProject*) override {}
  TVandrelProject* Project() const override { return nullptr; }
  void SetPlanPicture(const TBitmap&) override {}
  void SetFrame(const T3DFrame&) override {}
  void SetStartModel(const QString&) override {}
  QString SaveExtension() const override { return QStringLiteral("mp3dmodel"); }
  QString Caption() const override { return {}; }
  void SetCaption(const QString&) override {}
  bool Showing() const override { return false; }
  void Maximize() override {}
  void Show() override {}
  void Close() override {}
  bool CloseNow() override { return true; }
};

}  // namespace

IReportWindow& ReportWindow(const TPlanningContext& context) {
  // Stateless: one serves every context.
  static TNullReportWindow none;
  return context.ReportWindowSlot() ? *context.ReportWindowSlot() : none;
}

I3DViewWindow& The3DViewWindow(const TPlanningContext& context) {
  static TNull3DViewWindow none;
  // The slot is read on each call, so a reference kept from earlier may outlive its window.
  return context.View3DWindowSlot() ? *context.View3DWindowSlot() : none;
}
