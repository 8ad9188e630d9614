#pragma once
// TProfileStrip: a profile's strip on the strip panel of its project window:
// the strip's picture at the strips' scale, where it lies on the panel, its
// rulers' ranges, the profile's own scale factors, and the conversions between
// strip pixels and the profile's distances, depths, times, traces and samples.
//
// The strip panel shows one strip per shown profile of the selected site, all
// at the reference profile's scale; columns count the distance from the base
// line, rows the depth. z is a zoom in thousandths (the site's ZoomFactor).
// Strip columns and rows saturate at the 32-bit range.
//
// Owned by its TProfile, which forwards the conversions to it; the strip
// reads the profile's channel, placement and site.
//
// User-interface thread only.

#include "profiledata/gpr_constants.h"

#include <cstdint>
#include <memory>

class IPlanningShell;
class IStripPanelHost;
class TBitmap;
class TProfile;
class TSite;
class TVandrelProject;

// The ranges of a strip's rulers.
struct TStripAxisRanges {
  long double TopAxis_Minimum = 0, TopAxis_Maximum = 0;      // distance from the base line (m)
  long double LeftAxis_Minimum = 0, LeftAxis_Maximum = 0;    // time
  long double RightAxis_Minimum = 0, RightAxis_Maximum = 0;  // depth (m)
};

// The first profile of the site shown as a strip (NumInPB >= 0) whose band
// ProfileChart_StartY <= y < ProfileChart_StartY + ProfileChart_Height holds
// row y of the strip box; -1 when none does.
int32_t StripProfileAtY(const TSite& site, int32_t y);
// StripProfileAtY in the selected site of shell's active project; -1 without
// an active project or a selected site.
int32_t ProfileIndexAtStripY(const IPlanningShell& shell, int32_t y);

class TProfileStrip {
public:
  explicit TProfileStrip(TProfile& profile);
  ~TProfileStrip();
  TProfileStrip(const TProfileStrip&) = delete;
  TProfileStrip& operator=(const TProfileStrip&) = delete;

  // ---- The strip's state ------------------------------------------------------------------
  // The strip's place among the shown strips; -1: the profile shows no strip.
  int32_t NumInPB() const { return FNumInPB; }
  // The project of the profile's site counts its strips shown (ShownStripsCount).
  void SetNumInPB(int32_t value);
  // The strip's rows on the panel and the width of its chart (pixels).
  int32_t ProfileChart_StartY() const { return FProfileChart_StartY; }
  void SetProfileChart_StartY(int32_t value) { FProfileChart_StartY = value; }
  int32_t ProfileChart_Height() const { return FProfileChart_Height; }
  void SetProfileChart_Height(int32_t value) { FProfileChart_Height = value; }
  int32_t ProfileChart_Width() const { return FProfileChart_Width; }
  void SetProfileChart_Width(int32_t value) { FProfileChart_Width = value; }
  const TStripAxisRanges& AxisRanges() const { return FAxisRanges; }
  void SetAxisRanges(const TStripAxisRanges& value) { FAxisRanges = value; }

  // The strip picture at the strips' scale; nullptr before the first paint and
  // while the profile shows no strip.
  TBitmap* BmpAfterZoom() const { return FBmpAfterZoom.get(); }
  // The picture, an empty one made when there is none.
  TBitmap& MakeBmpAfterZoom();
  void FreeBmpAfterZoom();
  // The picture is rebuilt at the next paint.
  bool isRealResizeBMP() const { return FisRealResizeBMP; }
  void SetRealResizeBMP(bool value) { FisRealResizeBMP = value; }
  // The strip was found too large to show as asked: the user was told once in
  // a message; later rebuilds only note it in the window's status line.
  bool TooLargeTold() const { return FTooLargeTold; }
  void SetTooLargeTold(bool value) { FTooLargeTold = value; }
  // The picture's rows above the depth scroll position.
  int32_t PlusYClipBmp() const { return FPlusYClipBmp; }
  void SetPlusYClipBmp(int32_t value) { FPlusYClipBmp = value; }
  // Where the picture was last drawn: its first and last panel column, and its size.
  int32_t BackImage_StartX() const { return FBackImage_StartX; }
  void SetBackImage_StartX(int32_t value) { FBackImage_StartX = value; }
  int32_t BackImage_EndX() const { return FBackImage_EndX; }
  void SetBackImage_EndX(int32_t value) { FBackImage_EndX = value; }
  int32_t BackImage_Width() const { return FBackImage_Width; }
  void SetBackImage_Width(int32_t value) { FBackImage_Width = value; }
  int32_t BackImage_Height() const { return FBackImage_Height; }
  void SetBackImage_Height(int32_t value) { FBackImage_Height = value; }
  // The picture freed and the defaults of a new profile.
  void SetDefaults();

  // ---- Scale ---------------------------------------------------------------------------------
  // The profile's own scale factors: ProfilePxTo1M = the data's pixels for 1 m
  // (proportion PropInM11, zoom 1000), ProfilePxTo1Time = the time of 1 pixel
  // at zoom 1000, ProfileProportionalCoefic = the data's proportional
  // coefficient.
  long double ProfilePxTo1M() const { return FProfilePxTo1M; }
  void SetProfilePxTo1M(long double value) { FProfilePxTo1M = value; }
  long double ProfilePxTo1Time() const { return FProfilePxTo1Time; }
  void SetProfilePxTo1Time(long double value) { FProfilePxTo1Time = value; }
  long double ProfileProportionalCoefic() const { return FProfileProportionalCoefic; }
  void SetProfileProportionalCoefic(long double value) { FProfileProportionalCoefic = value; }
  // The three factors from the channel; 1, 1, 1 for a missing file.
  void ComputeScaleFactors();
  // The strip is drawn mirrored: exactly one of (recorded flipped, Angle < 0).
  bool isFlipHorz() const;
  // The proportion factor of a code: 1/k, 3/k, 5/k (k = the data's trace step over
  // sample step; 1 when k is not positive), 0.5, 1, 2, 1/3, 0.25.
  long double GetProportional(TProportional PropCf) const;
  // The length conversions give 1 without a site, with z <= 0, or when a scale
  // they need is not positive.
  // Metres for i strip pixels (the reference scale).
  long double PxToLength(int64_t i, TProportional PropCf, int32_t z) const;
  // Metres for i pixels of the profile's own scale.
  long double PxToLengthNoDivEtalon(int64_t i, TProportional PropCf, int32_t z) const;
  // Strip pixels for e metres: rounded before the proportion factor and after it.
  int32_t LengthToPx(long double e, TProportional PropCf, int32_t z) const;
  // Time of i strip pixels.
  long double PxToTime(int64_t i, int32_t z) const;
  // The site's zoom (0 without a site), and the proportion the window shows.
  int32_t Zoom() const;
  TProportional WindowProportional() const;
  // The zero-time rows at the strips' scale.
  int32_t NullShiftRows(int32_t z) const;

  // ---- Columns -------------------------------------------------------------------------------
  // GetXchart and the row conversions below that take iSite compute only for
  // iSite <= -1000 (this profile in its own site) and give 0 otherwise.
  int32_t GetXchart(long double X, int32_t iSite, int32_t iProfile, bool isFlipHorz) const;
  // Distance along the profile of strip column X, and its inverse.
  long double GetX_Metr(int32_t X) const;
  int32_t GetMetr_X(long double XMetr) const;

  // ---- Rows ----------------------------------------------------------------------------------
  // -1000 stands for "outside the strip".
  int32_t GetYchart(long double Y, int32_t iSite, int32_t iProfile) const;
  int32_t GetYchartSurf(long double Y, int32_t iSite, int32_t iProfile) const;
  // The row of depth Y; when it lies outside the strip, the segment from
  // (X_from, Y_from) to (X_to, row) is cut at the strip's edge into
  // (X_toSEC, Y_toSEC) and isCalcPoint stays true.
  int32_t GetYchartLineCorrect(int32_t X_from, int32_t Y_from, int32_t X_to, long double Y, int32_t iSite,
                               int32_t iProfile, int32_t& X_toSEC, int32_t& Y_toSEC, bool& isCalcPoint) const;
  // The row inside the strip of screen row Y, and the reverse. iSite < 0 is the
  // project's selected site (beyond its sites: the last); iProfile < 0 searches
  // that site's strips for the one under Y (iSelProfile := it), beyond its
  // profiles: the last. 0 and iSelProfile -1 when nothing is found.
  int32_t GetYforProfileStartY(int32_t Y, int32_t iSite, int32_t iProfile, long double& RightAxis_Minimum,
                               int32_t& iSelProfile) const;
  int32_t GetProfileStartYforY(int32_t Y, int32_t iSite, int32_t iProfile, long double& RightAxis_Minimum,
                               int32_t& iSelProfile) const;
  long double GetY_Metr(int32_t Y, int32_t iSite, int32_t iProfile) const;
  int32_t GetMetr_Y(long double YMetr) const;
  long double GetY_MetrSurf(int32_t Y, int32_t iSite, int32_t iProfile) const;
  long double GetY_Time(int32_t Y, int32_t iSite, int32_t iProfile) const;

  // ---- Traces and samples --------------------------------------------------------------------
  // Trace and sample under a strip point, and the strip point of a trace and sample.
  void GetTraceSampleForXYscreen(int32_t X, int32_t Y, int32_t& X_tr, int32_t& Y_sample) const;
  void GetXYscreenForTraceSample(int32_t X_tr, int32_t Y_sample, int32_t& X, int32_t& Y) const;
  // Scales the segment (X3, Y3)-(X4, Y4) about its start to the reference scale.
  void SetZoomToEtalon(int32_t& X3, int32_t& Y3, int32_t& X4, int32_t& Y4) const;

private:
  // What the strip asks of the program beyond its profile: the strip panel of
  // the project window.
  IStripPanelHost& StripPanel() const;

  // The conversions' shared terms.
  const TSite* Site() const;
  int32_t SelectedSiteZoom() const;
  long double EtalonRatio() const;
  long double ProjectionFactor() const;
  bool StripMirrored() const;
  int32_t StripImageWidthAt(long double g) const;
  int32_t StripRow(int64_t row) const;
  int64_t DepthScroll() const;
  // The selection of GetYforProfileStartY; false when there is nothing to select.
  bool SelectStripProfile(int32_t Y, int32_t iSite, int32_t iProfile, bool fromScreen, long double& RightAxis_Minimum,
                          int32_t& iSelProfile, int32_t& result) const;

  TProfile& profile_;
  int32_t FNumInPB = -1;
  // The project whose ShownStripsCount holds this strip while it is shown.
  TVandrelProject* shownIn_ = nullptr;
  int32_t FProfileChart_Width = 0, FProfileChart_Height = 0, FProfileChart_StartY = 0;
  TStripAxisRanges FAxisRanges;
  std::unique_ptr<TBitmap> FBmpAfterZoom;
  bool FisRealResizeBMP = true;
  bool FTooLargeTold = false;
  int32_t FPlusYClipBmp = 0;
  int32_t FBackImage_StartX = 0, FBackImage_EndX = 0, FBackImage_Width = 100, FBackImage_Height = 100;
  long double FProfilePxTo1M = 0, FProfilePxTo1Time = 0, FProfileProportionalCoefic = 0;
};
