// TProfile: the strip panel's scale and the conversions between strip pixels,
// metres, time, traces and samples.
//
// Every strip shares the reference profile's scale: a profile of another
// scale is resampled by R = ProfilePxTo1M / EtalonPxTo1M. Columns count the
// distance from the site's base line (the site's minTopAxis at column 0), so a
// distance along a profile oblique to the base line is projected by the
// factor c = |cos| of its angle to the base line's perpendicular.

#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A pixel position from a wide intermediate, saturated at the 32-bit range.
int32_t PixelOf(long double v) { return RoundToInt32(v); }

int64_t AbsScroll(int32_t scroll) { return std::abs(static_cast<int64_t>(scroll)); }

}  // namespace

int32_t ProfileIndexAtStripY(int32_t y) {
  const TVandrelProject* project = PlanningShell().ActiveProject();
  const TSite* site = project ? project->SelectedSite() : nullptr;
  if (!site) return -1;
  for (int i = 0; i < site->ProfilesCount(); ++i) {
    const TProfile* p = site->Profile(i);
    const int64_t offset = static_cast<int64_t>(y) - p->ProfileChart_StartY;
    if (p->NumInPB >= 0 && offset >= 0 && offset < p->ProfileChart_Height) return i;
  }
  return -1;
}

bool TProfile::isFlipHorz() const {
  const TSettingData* settings = Settings();
  return settings && settings->GetWasFlip() != (settings->GetAngle() < 0);
}

// ---- Scale ----------------------------------------------------------------------------

int32_t TProfile::Zoom() const { return FSite ? FSite->ZoomFactor : 0; }

int32_t TProfile::SelectedSiteZoom() const {
  const TVandrelProject* project = FSite ? FSite->Project() : nullptr;
  const TSite* selected = project ? project->SelectedSite() : nullptr;
  return selected ? selected->ZoomFactor : Zoom();
}

long double TProfile::EtalonRatio() const {
  const long double etalon = FSite ? FSite->EtalonPxTo1M : 0;
  return ProfilePxTo1M > 0 && etalon > 0 ? ProfilePxTo1M / etalon : 1;
}

TProportional TProfile::WindowProportional() const {
  return StripPanelHostOf(FSite ? FSite->ProjectWindow() : nullptr).Proportional();
}

void TProfile::ComputeScaleFactors() {
  const TSettingData* settings = Settings();
  if (!settings || settings->GetFileName().startsWith(QLatin1Char('_'))) {
    ProfilePxTo1M = ProfilePxTo1Time = ProfileProportionalCoefic = 1;
    return;
  }
  ProfilePxTo1M = D2view->LengthToPxExt(PropInM11, 1000, 1);
  ProfilePxTo1Time = D2view->PxToTime(1, 1000);
  ProfileProportionalCoefic = D2view->GetProportionalCoefic();
}

long double TProfile::GetProportional(TProportional PropCf) const {
  long double k = D2view ? D2view->GetProportionalCoefic() : 1;
  if (!(k > 0)) k = 1;
  switch (PropCf) {
    case PropInSamples11: return 1 / k;
    case PropInSamples13: return 3 / k;
    case PropInSamples15: return 5 / k;
    case PropInM21: return 0.5L;
    case PropInM11: return 1;
    case PropInM12: return 2;
    case PropInM31: return 1.0L / 3;
    case PropInM41: return 0.25L;
  }
  return 1;
}

long double TProfile::PxToLength(int64_t i, TProportional PropCf, int32_t z) const {
  if (!FSite || z <= 0 || !(ProfilePxTo1M > 0) || !(FSite->EtalonPxTo1M > 0)) return 1;
  return static_cast<long double>(i) * z / 1000 / ProfilePxTo1M * (ProfilePxTo1M / FSite->EtalonPxTo1M) /
         GetProportional(PropCf);
}

long double TProfile::PxToLengthNoDivEtalon(int64_t i, TProportional PropCf, int32_t z) const {
  if (!FSite || z <= 0 || !(ProfilePxTo1M > 0) || !(FSite->EtalonPxTo1M > 0)) return 1;
  return static_cast<long double>(i) * z / 1000 / ProfilePxTo1M / GetProportional(PropCf);
}

int32_t TProfile::LengthToPx(long double e, TProportional PropCf, int32_t z) const {
  if (!FSite || z <= 0 || !(ProfilePxTo1M > 0) || !(FSite->EtalonPxTo1M > 0)) return 1;
  const int64_t px = Round(e / (static_cast<long double>(z) / 1000) * ProfilePxTo1M /
                           (ProfilePxTo1M / FSite->EtalonPxTo1M));
  return PixelOf(GetProportional(PropCf) * static_cast<long double>(px));
}

long double TProfile::PxToTime(int64_t i, int32_t z) const {
  if (!FSite || z <= 0 || !(ProfilePxTo1Time > 0) || !(FSite->EtalonPxTo1Time > 0)) return 1;
  return static_cast<long double>(i) * z / 1000 * ProfilePxTo1Time / (ProfilePxTo1Time / FSite->EtalonPxTo1Time);
}

// ---- Columns --------------------------------------------------------------------------

long double TProfile::ProjectionFactor() const {
  const long double dXa = FXaStop - FXaStart;
  const long double dYa = FYaStop - FYaStart;
  const long double alpha = std::fabs(dYa == 0 ? std::atan(dXa / 1e-6L) : std::atan(dXa / dYa));
  const long double c = std::fabs(std::cos(alpha));
  return c == 0 ? 1e-5L : c;
}

bool TProfile::StripMirrored() const {
  const TSettingData* settings = Settings();
  if (!settings) return false;
  return settings->GetAngle() < 0 || (isGPS() && settings->GetWasFlip());
}

int32_t TProfile::StripImageWidthAt(long double g) const {
  return BmpAfterZoom ? PixelOf(static_cast<long double>(BmpAfterZoom->Width()) / g) : 0;
}

int32_t TProfile::GetXchart(long double X, int32_t iSite, int32_t /*iProfile*/, bool isFlipHorz) const {
  const int32_t z = Zoom();
  if (iSite > -1000 || z <= 0 || !D2view) return 0;
  const TProportional code = WindowProportional();
  const long double Ymin = isFlipHorz ? std::max(FYaStart, FYaStop) : std::min(FYaStart, FYaStop);
  const int32_t x0 = LengthToPx(Ymin - FSite->minTopAxis, code, z);
  const long double spread =
      ProjectionFactor() * GetProportional(code) * X * ProfilePxTo1M / EtalonRatio() * 1000 / z;
  return PixelOf(Settings()->GetAngle() < 0 ? x0 - spread : x0 + spread);
}

long double TProfile::GetX_Metr(int32_t X) const {
  const int32_t z = Zoom();
  if (z <= 0 || !(ProfilePxTo1M > 0) || !D2view) return 0;
  const int32_t x0 = LengthToPx(std::min(FYaStart, FYaStop) - FSite->minTopAxis, PropInM11, z);
  long double d = static_cast<long double>(X) - x0;
  if (BmpAfterZoom && StripMirrored()) d = StripImageWidthAt(GetProportional(WindowProportional())) - d;
  return EtalonRatio() * d / (1000.0L / z) / ProjectionFactor() / ProfilePxTo1M;
}

int32_t TProfile::GetMetr_X(long double XMetr) const {
  const int32_t z = Zoom();
  if (z <= 0 || !D2view) return 0;
  const int32_t x0 = LengthToPx(std::min(FYaStart, FYaStop) - FSite->minTopAxis, PropInM11, z);
  // The inverse of GetX_Metr: the distance along the profile projected by c.
  long double f = XMetr / EtalonRatio() * ProfilePxTo1M * 1000 / z * ProjectionFactor();
  if (BmpAfterZoom && StripMirrored()) f = StripImageWidthAt(GetProportional(WindowProportional())) - f;
  return PixelOf(f + x0);
}

// ---- Rows -------------------------------------------------------------------------------

int32_t TProfile::NullShiftRows(int32_t z) const {
  if (z <= 0 || !D2view) return 0;
  return PixelOf(static_cast<long double>(Settings()->GetNullShift()) * 1000 / (EtalonRatio() * z));
}

int32_t TProfile::StripRow(int64_t row) const {
  if (row < ProfileChart_StartY || row > static_cast<int64_t>(ProfileChart_StartY) + ProfileChart_Height)
    return -1000;
  return SaturateToInt32(row);
}

int32_t TProfile::GetYchart(long double Y, int32_t iSite, int32_t /*iProfile*/) const {
  if (iSite > -1000 || NumInPB < 0 || !FSite) return 0;
  const int32_t z = Zoom();
  const int64_t scroll = AbsScroll(StripPanelHostOf(FSite->ProjectWindow()).DepthScrollPosition());
  return StripRow(static_cast<int64_t>(NullShiftRows(z)) + LengthToPx(Y - RightAxis_Minimum, PropInM11, z) +
                  ProfileChart_StartY - scroll);
}

int32_t TProfile::GetYchartSurf(long double Y, int32_t iSite, int32_t /*iProfile*/) const {
  if (iSite > -1000 || NumInPB < 0 || !FSite) return 0;
  return StripRow(static_cast<int64_t>(LengthToPx(Y - RightAxis_Minimum, PropInM11, Zoom())) + ProfileChart_StartY);
}

int32_t TProfile::GetYchartLineCorrect(int32_t X_from, int32_t Y_from, int32_t X_to, long double Y, int32_t iSite,
                                       int32_t /*iProfile*/, int32_t& X_toSEC, int32_t& Y_toSEC,
                                       bool& isCalcPoint) const {
  isCalcPoint = true;
  if (iSite > -1000 || NumInPB < 0 || !FSite) return 0;
  const int32_t z = Zoom();
  const int64_t scroll = AbsScroll(StripPanelHostOf(FSite->ProjectWindow()).DepthScrollPosition());
  const int64_t row = static_cast<int64_t>(NullShiftRows(z)) + LengthToPx(Y - RightAxis_Minimum, PropInM11, z) +
                      ProfileChart_StartY - scroll;
  const int64_t top = ProfileChart_StartY;
  const int64_t bottom = top + ProfileChart_Height;
  if (row >= top && row <= bottom) {
    Y_toSEC = SaturateToInt32(row);
    X_toSEC = X_to;
    isCalcPoint = false;
  } else {
    const int64_t edge = row > bottom ? bottom : top;
    Y_toSEC = SaturateToInt32(edge);
    // row differs from Y_from unless the segment's start lies outside on the same
    // row: then the segment has no crossing and keeps its end.
    X_toSEC = row == Y_from ? X_to
                            : PixelOf(X_from + static_cast<long double>(int64_t{X_to} - X_from) *
                                                   static_cast<long double>(edge - Y_from) /
                                                   static_cast<long double>(row - Y_from));
  }
  return SaturateToInt32(row);
}

bool TProfile::SelectStripProfile(int32_t Y, int32_t iSite, int32_t iProfile, bool fromScreen,
                                  long double& RightAxis_Minimum, int32_t& iSelProfile, int32_t& result) const {
  RightAxis_Minimum = 0;
  iSelProfile = -1;
  result = 0;
  const TVandrelProject* project = FSite ? FSite->Project() : nullptr;
  if (!project || project->SitesCount() == 0) return false;
  const TSite* site = iSite < 0 ? project->SelectedSite()
                                : project->GetSite(std::min(iSite, project->SitesCount() - 1));
  if (!site || site->ProfilesCount() == 0) return false;
  const auto offsetOf = [&](const TProfile* p) {
    return fromScreen ? static_cast<int64_t>(Y) - p->ProfileChart_StartY
                      : static_cast<int64_t>(Y) + p->ProfileChart_StartY;
  };
  if (iProfile < 0) {
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      const TProfile* p = site->Profile(i);
      const int64_t offset = offsetOf(p);
      if (p->NumInPB >= 0 && offset >= 0 && offset < p->ProfileChart_Height) {
        iSelProfile = i;
        RightAxis_Minimum = p->RightAxis_Minimum;
        result = SaturateToInt32(offset);
        return true;
      }
    }
    return false;
  }
  const TProfile* p = site->Profile(std::min(iProfile, site->ProfilesCount() - 1));
  if (p->NumInPB < 0) return false;
  RightAxis_Minimum = p->RightAxis_Minimum;
  result = SaturateToInt32(offsetOf(p));
  return true;
}

int32_t TProfile::GetYforProfileStartY(int32_t Y, int32_t iSite, int32_t iProfile, long double& RightAxis_Minimum,
                                       int32_t& iSelProfile) const {
  // Through locals: the caller may pass this profile's own field, which the
  // selection reads.
  long double top = 0;
  int32_t selected = -1, result = 0;
  SelectStripProfile(Y, iSite, iProfile, true, top, selected, result);
  RightAxis_Minimum = top;
  iSelProfile = selected;
  return result;
}

int32_t TProfile::GetProfileStartYforY(int32_t Y, int32_t iSite, int32_t iProfile, long double& RightAxis_Minimum,
                                       int32_t& iSelProfile) const {
  long double top = 0;
  int32_t selected = -1, result = 0;
  SelectStripProfile(Y, iSite, iProfile, false, top, selected, result);
  RightAxis_Minimum = top;
  iSelProfile = selected;
  return result;
}

long double TProfile::GetY_Metr(int32_t Y, int32_t iSite, int32_t iProfile) const {
  if (!FSite) return 0;
  long double top = 0;
  int32_t selected = -1;
  const int32_t r = GetYforProfileStartY(Y, iSite, iProfile, top, selected);
  const int64_t scroll = AbsScroll(StripPanelHostOf(FSite->ProjectWindow()).DepthScrollPosition());
  return PxToLength(r + scroll - LengthToPx(-top, PropInM11, SelectedSiteZoom()), PropInM11, Zoom());
}

long double TProfile::GetY_Time(int32_t Y, int32_t iSite, int32_t iProfile) const {
  if (iSite > -1000 || !FSite) return 0;
  long double top = 0;
  int32_t selected = -1;
  const int32_t r = GetYforProfileStartY(Y, iSite, iProfile, top, selected);
  const int64_t scroll = AbsScroll(StripPanelHostOf(FSite->ProjectWindow()).DepthScrollPosition());
  return PxToTime(r + scroll - LengthToPx(-top, PropInM11, SelectedSiteZoom()), Zoom());
}

long double TProfile::GetY_MetrSurf(int32_t Y, int32_t iSite, int32_t iProfile) const {
  if (iSite > -1000 || !FSite) return 0;
  long double top = 0;
  int32_t selected = -1;
  const int32_t r = GetYforProfileStartY(Y, iSite, iProfile, top, selected);
  return PxToLength(r, PropInM11, Zoom());
}

int32_t TProfile::GetMetr_Y(long double YMetr) const {
  if (!FSite) return 0;
  const int64_t scroll = AbsScroll(StripPanelHostOf(FSite->ProjectWindow()).DepthScrollPosition());
  return SaturateToInt32(static_cast<int64_t>(LengthToPx(-RightAxis_Minimum, PropInM11, SelectedSiteZoom())) +
                         LengthToPx(YMetr, PropInM11, Zoom()) + ProfileChart_StartY - scroll);
}

// ---- Traces and samples --------------------------------------------------------------------

void TProfile::GetTraceSampleForXYscreen(int32_t X, int32_t Y, int32_t& X_tr, int32_t& Y_sample) const {
  const TSettingData* settings = Settings();
  if (!settings) {
    X_tr = 0;
    Y_sample = 0;
    return;
  }
  const long double g = GetProportional(WindowProportional());
  const long double distance = GetX_Metr(PixelOf(X / g));
  const long double depth = GetY_Metr(Y, -1000, -1);
  const int64_t t = settings->DistToTrace(distance);
  const int32_t s = settings->DepthToSample(depth);
  int64_t trace = 0;
  if (!settings->GetWasFlip())
    trace = settings->GetMinTrace() + t;
  else if (settings->GetDirection() == back)
    trace = D2view->MinNumTraces() - t;
  else if (TypeProfiles == tpArc)
    trace = -t;
  else
    trace = settings->GetMaxTrace() + t;
  X_tr = SaturateToInt32(trace);
  Y_sample = SaturateToInt32(int64_t{s} - settings->GetNullShift());
}

void TProfile::GetXYscreenForTraceSample(int32_t X_tr, int32_t Y_sample, int32_t& X, int32_t& Y) const {
  const TSettingData* settings = Settings();
  if (!settings) {
    X = 0;
    Y = 0;
    return;
  }
  int64_t a = 0;
  if (!settings->GetWasFlip())
    a = int64_t{X_tr} - settings->GetMinTrace();
  else if (settings->GetDirection() == back)
    a = int64_t{settings->GetMinTrace()} - X_tr;
  else if (TypeProfiles == tpArc)
    a = -int64_t{X_tr};
  else
    a = int64_t{X_tr} - settings->GetMaxTrace();
  const long double g = GetProportional(WindowProportional());
  X = PixelOf(GetMetr_X(settings->TraceToDist(a + settings->GetMinTrace())) * g);
  Y = GetMetr_Y(settings->SampleToDepth(SaturateToInt32(int64_t{Y_sample} + settings->GetNullShift())));
}

void TProfile::SetZoomToEtalon(int32_t& X3, int32_t& Y3, int32_t& X4, int32_t& Y4) const {
  const long double f = EtalonRatio();
  X4 = PixelOf(static_cast<long double>(int64_t{X4} - X3) * f + X3);
  Y4 = PixelOf(static_cast<long double>(int64_t{Y4} - Y3) * f + Y3);
}
