#include "plan/plan_windows.h"

namespace {

class TNullReportWindow final : public IReportWindow {
public:
  IChildWindowOwner* Owner_UnitForm() const override { return nullptr; }
  void SetOwner_UnitForm(IChildWindowOwner*) override {}
  void SaveReport() override {}
  bool LoadReport(const QString&) override { return false; }
  void SetPlanPicture(const TBitmap&) override {}
  void ClearShapes() override {}
  QString Caption() const override { return {}; }
  void SetCaption(const QString&) override {}
  void Show() override {}
};

class TNull3DViewWindow final : public I3DViewWindow {
public:
  IChildWindowOwner* Owner_UnitForm() const override { return nullptr; }
  void SetOwner_UnitForm(IChildWindowOwner*) override {}
  void SetProject(TVandrelProject*) override {}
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
};

IReportWindow* RegisteredReport = nullptr;
I3DViewWindow* Registered3D = nullptr;

}  // namespace

void SetReportWindow(IReportWindow* window) { RegisteredReport = window; }
void Set3DViewWindow(I3DViewWindow* window) { Registered3D = window; }

IReportWindow& ReportWindow() {
  static TNullReportWindow none;
  return RegisteredReport ? *RegisteredReport : none;
}

I3DViewWindow& The3DViewWindow() {
  static TNull3DViewWindow none;
  return Registered3D ? *Registered3D : none;
}
