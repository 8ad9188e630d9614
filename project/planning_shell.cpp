#include "project/planning_shell.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "profiledata/frn_header.h"

namespace {

class TNullStripPanelHost final : public IStripPanelHost {
public:
  TProportional Proportional() const override { return PropInM11; }
  int32_t DepthScrollPosition() const override { return 0; }
  TCanvas* StripCanvas() override { return nullptr; }
  int32_t StripWidth() const override { return 0; }
  int32_t StripHeight() const override { return 0; }
  int32_t ProfileScrollPosition() const override { return 0; }
  int32_t ProfileScrollWidth() const override { return 0; }
  TChart* TopChart() const override { return nullptr; }
  TChart* TopChartTraces() const override { return nullptr; }
  void RepaintStrips() override {}
};

class TNullStripRulersHost final : public IStripRulersHost {
public:
  void SetProfileScrollRange(int32_t) override {}
  TChart* LeftChart() const override { return nullptr; }
  TChart* RightChart() const override { return nullptr; }
  std::vector<TChart*> LeftRulers() const override { return {}; }
  std::vector<TChart*> RightRulers() const override { return {}; }
  TScrollBar* DepthScrollBar() const override { return nullptr; }
  void PaintProfile(int32_t, int32_t) override {}
  void RepaintCurSite() override {}
};

class TNullMarkerPanelHost final : public IMarkerPanelHost {
public:
  TColor MarkColor() const override { return 255; }
  int32_t MarkGroup() const override { return 0; }
  IPolyLinePanel* PolyLinePanel() override { return nullptr; }
  // Leaves the selection untouched, so a caller may read it only after true.
  bool ShownMarkerPanel(TMarkerPanelSelection&) const override { return false; }
  void ShowPolyLineFrame(int32_t, int32_t) override {}
};

class TNullSiteFilesHost final : public ISiteFilesHost {
public:
  void AddProfileLine(int32_t) override {}
  void CreatePrjTreeView() override {}
  void ChangeSelected(int32_t, int32_t) override {}
  void ResizeAllAxis() override {}
  void SetSinhronizeGPSprofiles() override {}
  void Set_ciSizeArrowGPS() override {}
  // The leading :: is needed: the bare name would find this override and recurse without end.
  int32_t GetCountChannalFile(const QString& fileName) override { return ::GetCountChannalFile(fileName); }
};

}  // namespace

ISiteFilesHost& TProjectWindowParts::SiteFilesHost() const {
  // The null forms keep nothing: one serves every project.
  static TNullSiteFilesHost none;
  return SiteFiles ? *SiteFiles : none;
}

IStripPanelHost& TProjectWindowParts::StripPanelHost() const {
  static TNullStripPanelHost none;
  return StripPanel ? *StripPanel : none;
}

IStripRulersHost& TProjectWindowParts::StripRulersHost() const {
  static TNullStripRulersHost none;
  return StripRulers ? *StripRulers : none;
}

IMarkerPanelHost& TProjectWindowParts::MarkerPanelHost() const {
  static TNullMarkerPanelHost none;
  return MarkerPanels ? *MarkerPanels : none;
}

int32_t GetCountChannalFile(const QString& fileName) {
  // Decided by the name alone, before the disk is touched: a missing "a.dat" still counts as 1.
  if (!SameFileExt(fileName, QStringLiteral(".frn"))) return 1;
  // A missing container counts as 1, while one that exists but cannot be read gives 0 below.
  if (!FileExists(fileName)) return 1;
  return GetCountChannalInReadFileFRN(fileName);
}

int32_t GetCountChannalInReadFileFRN(const QString& fileName) {
  // More channels than any device records points at a damaged header.
  constexpr int32_t kMostChannels = 100;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    TFrnWindowFields fields;
    const TFrnHeaderRead header = ReadFrnHeader(file, fkData, fields);
    // The bounds are inclusive: 1 and 100 pass, 0 and 101 give 0.
    if (!header.Ok() || header.StoredCount < 1 || header.StoredCount > kMostChannels) return 0;
    return header.StoredCount;
  } catch (const EStreamError&) {
    // Also covers a container that vanishes between the caller's existence check and the open;
    // exceptions of other types pass through.
    return 0;
  }
}

