// TProfileStrip: the strip's picture and place, the profile's scale factors and
// the conversions between strip pixels, metres, time, traces and samples.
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
#include "project/profile_strip.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A pixel position from a wide intermediate, saturated at the 32-bit range.
int32_t PixelOf(long double v) { return RoundToInt32(v); }

// Widened to 64 bits before std::abs, because the magnitude of the lowest 32-bit value does not
// fit in 32 bits.
int64_t AbsScroll(int32_t scroll) { return std::abs(static_cast<int64_t>(scroll)); }

}  // namespace

int32_t ProfileIndexAtStripY(const IPlanningShell& shell, int32_t y) {
  const TVandrelProject* project = shell.ActiveProject();
  const TSite* site = project ? project->SelectedSite() : nullptr;
  return site ? StripProfileAtY(*site, y) : -1;
}

int32_t StripProfileAtY(const TSite& site, int32_t y) {
  for (int i = 0; i < site.ProfilesCount(); ++i) {
    const TProfileStrip& p = site.Profile(i)->Strip();
    // The subtraction runs in 64 bits so a far-off y cannot wrap into a band. With StartY 100 and
    // height 50, row 149 is inside and row 150 already belongs to whatever lies below.
    const int64_t offset = int64_t{y} - p.ProfileChart_StartY();
    if (p.NumInPB() >= 0 && offset >= 0 && offset < p.ProfileChart_Height()) return i;
  }
  return -1;
}

// ---- The strip's state -----------------------------------------------------------------

TProfileStrip::TProfileStrip(TProfile& profile) : profile_(profile) {}

// A strip destroyed while shown takes itself out of the count, so the project in shownIn_ has to
// outlive it.
TProfileStrip::~TProfileStrip() {
  if (shownIn_) --shownIn_->ShownStripsCount;
}

void TProfileStrip::SetNumInPB(int32_t value) {
  // The count changes only when the strip crosses between hidden and shown: -1 to 0 adds one, 0 to
  // -1 removes one, and a renumbering from 2 to 5 leaves it alone.
  if ((value >= 0) != (FNumInPB >= 0)) {
    if (shownIn_) {
      // The decrement goes through the remembered project, not through the profile's current site,
      // so it reaches the same counter that was raised.
      --shownIn_->ShownStripsCount;
      shownIn_ = nullptr;
    }
    if (value >= 0 && profile_.Site()) {
      shownIn_ = profile_.Site()->Project();
      if (shownIn_) ++shownIn_->ShownStripsCount;
    }
  }
  FNumInPB = value;
}

// The reference stays valid until FreeBmpAfterZoom or SetDefaults releases the picture.
TBitmap& TProfileStrip::MakeBmpAfterZoom() {
  if (!FBmpAfterZoom) FBmpAfterZoom = std::make_unique<TBitmap>();
  return *FBmpAfterZoom;
}

void TProfileStrip::FreeBmpAfterZoom() { FBmpAfterZoom.reset(); }

// Resets the picture's state only. The strip's number, band, ruler ranges, scale factors and
// TooLargeTold flag keep their values.
void TProfileStrip::SetDefaults() {
  FreeBmpAfterZoom();
  FBackImage_Width = 100;
  FBackImage_Height = 100;
  FisRealResizeBMP = true;
  FPlusYClipBmp = 0;
}

IStripPanelHost& TProfileStrip::StripPanel() const { return profile_.Window().StripPanelHost(); }

const TSite* TProfileStrip::Site() const { return profile_.Site(); }

// The position's sign is dropped, so the row formulas can subtract the scroll going to the screen
// and add it coming back. The 64-bit result also keeps those sums wide.
int64_t TProfileStrip::DepthScroll() const { return AbsScroll(StripPanel().DepthScrollPosition()); }

bool TProfileStrip::isFlipHorz() const {
  const TSettingData* settings = profile_.Settings();
  return settings && settings->GetWasFlip() != (settings->GetAngle() < 0);
}

// ---- Scale ----------------------------------------------------------------------------

int32_t TProfileStrip::Zoom() const { return Site() ? Site()->ZoomFactor : 0; }

// The zoom of the project's selected site, which may be another site than this profile's own;
// falls back to the own zoom when nothing is selected. The depth conversions use it for the
// ruler-minimum term.
int32_t TProfileStrip::SelectedSiteZoom() const {
  const TVandrelProject* project = Site() ? Site()->Project() : nullptr;
  const TSite* selected = project ? project->SelectedSite() : nullptr;
  return selected ? selected->ZoomFactor : Zoom();
}

// The factor R: 50 pixels per metre against a reference of 100 gives 0.5. An unset scale on either
// side gives 1, so callers can divide by the result without a test of their own.
long double TProfileStrip::EtalonRatio() const {
  const long double etalon = Site() ? Site()->EtalonPxTo1M : 0;
  return FProfilePxTo1M > 0 && etalon > 0 ? FProfilePxTo1M / etalon : 1;
}

TProportional TProfileStrip::WindowProportional() const { return StripPanel().Proportional(); }

void TProfileStrip::ComputeScaleFactors() {
  const TSettingData* settings = profile_.Settings();
  // A file name with a leading underscore is handled like absent settings. The neutral value 1 is
  // positive, so it passes the scale checks of the length conversions, which the initial 0 does
  // not.
  if (!settings || settings->GetFileName().startsWith(QLatin1Char('_'))) {
    FProfilePxTo1M = FProfilePxTo1Time = FProfileProportionalCoefic = 1;
    return;
  }
  // Both factors are taken at zoom 1000, where z / 1000 is 1, so the conversions can apply the
  // current zoom themselves afterwards.
  FProfilePxTo1M = profile_.D2view->LengthToPxExt(PropInM11, 1000, 1);
  FProfilePxTo1Time = profile_.D2view->PxToTime(1, 1000);
  FProfileProportionalCoefic = profile_.D2view->GetProportionalCoefic();
}

long double TProfileStrip::GetProportional(TProportional PropCf) const {
  long double k = profile_.D2view ? profile_.D2view->GetProportionalCoefic() : 1;
  // Written as a negated comparison so that NaN is replaced as well as zero and negative values; k
  // is a divisor below.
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

long double TProfileStrip::PxToLength(int64_t i, TProportional PropCf, int32_t z) const {
  if (!Site() || z <= 0 || !(FProfilePxTo1M > 0) || !(Site()->EtalonPxTo1M > 0)) return 1;
  // The profile's own scale cancels out, leaving i * z / 1000 / EtalonPxTo1M / proportion. For 200
  // pixels at z = 500, a reference of 50 pixels per metre and PropInM12: 100 / 50 / 2 = 1 m. The
  // cast comes first so that i * z is not an integer product.
  return static_cast<long double>(i) * z / 1000 / FProfilePxTo1M * (FProfilePxTo1M / Site()->EtalonPxTo1M) /
         GetProportional(PropCf);
}

long double TProfileStrip::PxToLengthNoDivEtalon(int64_t i, TProportional PropCf, int32_t z) const {
  if (!Site() || z <= 0 || !(FProfilePxTo1M > 0) || !(Site()->EtalonPxTo1M > 0)) return 1;
  // Without the reference ratio the own scale stays in the result: 200 pixels at z = 500 with 25
  // own pixels per metre and PropInM12 give 100 / 25 / 2 = 2 m.
  return static_cast<long double>(i) * z / 1000 / FProfilePxTo1M / GetProportional(PropCf);
}

int32_t TProfileStrip::LengthToPx(long double e, TProportional PropCf, int32_t z) const {
  if (!Site() || z <= 0 || !(FProfilePxTo1M > 0) || !(Site()->EtalonPxTo1M > 0)) return 1;
  // A smaller z gives more pixels: z = 500 doubles them. Rounding before the proportion factor
  // shows in the result: 0.026 m at 50 pixels per metre is 1.3, rounded to 1, and PropInM12 makes
  // it 2, where 2.6 rounded once would give 3. A round trip through PxToLength is therefore not
  // exact.
  const int64_t px =
      Round(e / (static_cast<long double>(z) / 1000) * FProfilePxTo1M / (FProfilePxTo1M / Site()->EtalonPxTo1M));
  return PixelOf(GetProportional(PropCf) * static_cast<long double>(px));
}

long double TProfileStrip::PxToTime(int64_t i, int32_t z) const {
  if (!Site() || z <= 0 || !(FProfilePxTo1Time > 0) || !(Site()->EtalonPxTo1Time > 0)) return 1;
  // The factor is time per pixel, not pixels per unit, so it multiplies. With a reference of 0.2
  // per pixel, 100 pixels at z = 500 give 50 * 0.2 = 10. Rows carry no proportion factor.
  return static_cast<long double>(i) * z / 1000 * FProfilePxTo1Time / (FProfilePxTo1Time / Site()->EtalonPxTo1Time);
}

// ---- Columns --------------------------------------------------------------------------

long double TProfileStrip::ProjectionFactor() const {
  const long double dXa = profile_.XaStop() - profile_.XaStart();
  const long double dYa = profile_.YaStop() - profile_.YaStart();
  // For dXa = 3 and dYa = 4 the cosine is 0.8. When dYa is 0 a tiny divisor stands in: a profile
  // along the base line gets an angle near 90 degrees and a very small factor, while one with
  // coinciding ends gets angle 0 and factor 1.
  const long double alpha = std::fabs(dYa == 0 ? std::atan(dXa / 1e-6L) : std::atan(dXa / dYa));
  const long double c = std::fabs(std::cos(alpha));
  // GetX_Metr divides by this factor, so it must not be zero.
  return c == 0 ? 1e-5L : c;
}

bool TProfileStrip::StripMirrored() const {
  // The picture holds the traces in recording order and is painted mirrored
  // when exactly one of (recorded flipped, angle < 0) holds; a flipped
  // recording's distances are already counted backwards from its last trace
  // (TraceToDist), so its columns run against the distance only for a
  // negative angle, GPS profile or not.
  const TSettingData* settings = profile_.Settings();
  return settings && settings->GetAngle() < 0;
}

int32_t TProfileStrip::StripImageWidthAt(long double g) const {
  // The picture's width already includes the window's proportion g; dividing by it gives PropInM11
  // columns, the unit of GetX_Metr and GetMetr_X. A picture 400 wide at g = 2 counts as 200. Both
  // callers check for a picture first, since 0 here would mirror about the wrong edge.
  return FBmpAfterZoom ? PixelOf(static_cast<long double>(FBmpAfterZoom->Width()) / g) : 0;
}

int32_t TProfileStrip::GetXchart(long double X, int32_t iSite, int32_t /*iProfile*/, bool isFlipHorz) const {
  const int32_t z = Zoom();
  // Zoom is 0 without a site, so the z test also covers the Site() dereference below.
  if (iSite > -1000 || z <= 0 || !profile_.D2view) return 0;
  const TProportional code = WindowProportional();
  const long double Ymin =
      isFlipHorz ? std::max(profile_.YaStart(), profile_.YaStop()) : std::min(profile_.YaStart(), profile_.YaStop());
  const int32_t x0 = LengthToPx(Ymin - Site()->minTopAxis, code, z);
  // The own scale cancels against R, so the offset is X at the reference scale. For X = 10 m, c =
  // 0.8, a proportion of 2, 50 reference pixels per metre and z = 500: 10 * 0.8 * 2 * 50 * 2 =
  // 1600 columns. The window's proportion is included here, unlike in GetMetr_X.
  const long double spread = ProjectionFactor() * GetProportional(code) * X * FProfilePxTo1M / EtalonRatio() * 1000 / z;
  // A negative angle runs the distance to the left from x0.
  return PixelOf(profile_.Settings()->GetAngle() < 0 ? x0 - spread : x0 + spread);
}

// Expects a column in PropInM11 units; a caller holding a screen column divides it by the window's
// proportion first.
long double TProfileStrip::GetX_Metr(int32_t X) const {
  const int32_t z = Zoom();
  if (z <= 0 || !(FProfilePxTo1M > 0) || !profile_.D2view) return 0;
  const int32_t x0 = LengthToPx(std::min(profile_.YaStart(), profile_.YaStop()) - Site()->minTopAxis, PropInM11, z);
  long double d = static_cast<long double>(X) - x0;
  // Mirrored columns count from the picture's far edge. The reflection is its own inverse, so
  // GetMetr_X applies the same one; the two must change together.
  if (FBmpAfterZoom && StripMirrored()) d = StripImageWidthAt(GetProportional(WindowProportional())) - d;
  // With R = 0.5, 25 own pixels per metre, z = 500 and c = 0.8, an offset of 800 columns gives 400
  // / 2 / 0.8 / 25 = 10 m.
  return EtalonRatio() * d / (1000.0L / z) / ProjectionFactor() / FProfilePxTo1M;
}

int32_t TProfileStrip::GetMetr_X(long double XMetr) const {
  const int32_t z = Zoom();
  if (z <= 0 || !profile_.D2view) return 0;
  const int32_t x0 = LengthToPx(std::min(profile_.YaStart(), profile_.YaStop()) - Site()->minTopAxis, PropInM11, z);
  // The inverse of GetX_Metr: the distance along the profile projected by c.
  long double f = XMetr / EtalonRatio() * FProfilePxTo1M * 1000 / z * ProjectionFactor();
  // Reflected before x0 is added, so the mirroring stays within the picture and does not move its
  // start.
  if (FBmpAfterZoom && StripMirrored()) f = StripImageWidthAt(GetProportional(WindowProportional())) - f;
  return PixelOf(f + x0);
}

// ---- Rows -------------------------------------------------------------------------------

int32_t TProfileStrip::NullShiftRows(int32_t z) const {
  if (z <= 0 || !profile_.D2view) return 0;
  // A sample of the shift counts as one row at the profile's own scale and zoom 1000. A shift of
  // 20 samples with R = 0.5 and z = 500 becomes 20 * 1000 / 250 = 80 rows.
  return PixelOf(static_cast<long double>(profile_.Settings()->GetNullShift()) * 1000 / (EtalonRatio() * z));
}

int32_t TProfileStrip::StripRow(int64_t row) const {
  // The bottom edge is included here, unlike in StripProfileAtY: with StartY 100 and height 50,
  // row 150 is kept and 151 gives the marker.
  if (row < FProfileChart_StartY || row > static_cast<int64_t>(FProfileChart_StartY) + FProfileChart_Height)
    return -1000;
  return SaturateToInt32(row);
}

int32_t TProfileStrip::GetYchart(long double Y, int32_t iSite, int32_t /*iProfile*/) const {
  if (iSite > -1000 || FNumInPB < 0 || !Site()) return 0;
  const int32_t z = Zoom();
  const int64_t scroll = DepthScroll();
  // Depth 2 m at 50 pixels per metre and z = 1000, with ruler minimum 0, 20 zero-time rows, StartY
  // 300 and scroll 50, lands on row 20 + 100 + 300 - 50 = 370. The sum is 64-bit, so it is tested
  // against the strip before it is narrowed.
  return StripRow(static_cast<int64_t>(NullShiftRows(z)) + LengthToPx(Y - FAxisRanges.RightAxis_Minimum, PropInM11, z) +
                  FProfileChart_StartY - scroll);
}

int32_t TProfileStrip::GetYchartSurf(long double Y, int32_t iSite, int32_t /*iProfile*/) const {
  if (iSite > -1000 || FNumInPB < 0 || !Site()) return 0;
  // Neither the zero-time rows nor the scroll enter, so this row stays put when the depth is
  // scrolled.
  return StripRow(static_cast<int64_t>(LengthToPx(Y - FAxisRanges.RightAxis_Minimum, PropInM11, Zoom())) +
                  FProfileChart_StartY);
}

int32_t TProfileStrip::GetYchartLineCorrect(int32_t X_from, int32_t Y_from, int32_t X_to, long double Y, int32_t iSite,
                                            int32_t /*iProfile*/, int32_t& X_toSEC, int32_t& Y_toSEC,
                                            bool& isCalcPoint) const {
  isCalcPoint = true;
  // On this exit X_toSEC and Y_toSEC keep what the caller passed, while isCalcPoint is already
  // true.
  if (iSite > -1000 || FNumInPB < 0 || !Site()) return 0;
  const int32_t z = Zoom();
  const int64_t scroll = DepthScroll();
  const int64_t row = static_cast<int64_t>(NullShiftRows(z)) +
                      LengthToPx(Y - FAxisRanges.RightAxis_Minimum, PropInM11, z) + FProfileChart_StartY - scroll;
  const int64_t top = FProfileChart_StartY;
  const int64_t bottom = top + FProfileChart_Height;
  if (row >= top && row <= bottom) {
    Y_toSEC = SaturateToInt32(row);
    X_toSEC = X_to;
    isCalcPoint = false;
  } else {
    // The cut is linear along the segment. From (10, 100) to column 20 at row 300 with the bottom
    // at 200, the end becomes column 10 + 10 * 100 / 200 = 15 on row 200.
    const int64_t edge = row > bottom ? bottom : top;
    Y_toSEC = SaturateToInt32(edge);
    // row differs from Y_from unless the segment's start lies outside on the same
    // row: then the segment has no crossing and keeps its end.
    X_toSEC = row == Y_from ? X_to
                            : PixelOf(X_from + static_cast<long double>(int64_t{X_to} - X_from) *
                                                   static_cast<long double>(edge - Y_from) /
                                                   static_cast<long double>(row - Y_from));
  }
  // The uncut row is returned even when it lies outside the strip, where GetYchart would give
  // -1000.
  return SaturateToInt32(row);
}

bool TProfileStrip::SelectStripProfile(int32_t Y, int32_t iSite, int32_t iProfile, bool fromScreen,
                                       long double& RightAxis_Minimum, int32_t& iSelProfile, int32_t& result) const {
  // Set before any exit, so a failed selection leaves 0, -1 and 0.
  RightAxis_Minimum = 0;
  iSelProfile = -1;
  result = 0;
  const TVandrelProject* project = Site() ? Site()->Project() : nullptr;
  if (!project || project->SitesCount() == 0) return false;
  const TSite* site = iSite < 0 ? project->SelectedSite()
                                : project->GetSite(std::min(iSite, project->SitesCount() - 1));
  if (!site || site->ProfilesCount() == 0) return false;
  const auto offsetOf = [&](const TProfile* p) {
    return fromScreen ? static_cast<int64_t>(Y) - p->Strip().ProfileChart_StartY()
                      : static_cast<int64_t>(Y) + p->Strip().ProfileChart_StartY();
  };
  if (iProfile < 0) {
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      const TProfile* p = site->Profile(i);
      const int64_t offset = offsetOf(p);
      if (p->Strip().NumInPB() >= 0 && offset >= 0 && offset < p->Strip().ProfileChart_Height()) {
        iSelProfile = i;
        RightAxis_Minimum = p->Strip().AxisRanges().RightAxis_Minimum;
        result = SaturateToInt32(offset);
        return true;
      }
    }
    return false;
  }
  const TProfile* p = site->Profile(std::min(iProfile, site->ProfilesCount() - 1));
  // A profile named by index is not tested against its band, so the result may be negative or
  // beyond the height, and iSelProfile stays -1; the search above is what sets it.
  if (p->Strip().NumInPB() < 0) return false;
  RightAxis_Minimum = p->Strip().AxisRanges().RightAxis_Minimum;
  result = SaturateToInt32(offsetOf(p));
  return true;
}

int32_t TProfileStrip::GetYforProfileStartY(int32_t Y, int32_t iSite, int32_t iProfile, long double& RightAxis_Minimum,
                                            int32_t& iSelProfile) const {
  // Through locals: the caller may pass this profile's own field, which the
  // selection reads.
  long double top = 0;
  int32_t selected = -1, result = 0;
  // The success flag is dropped: a failure reads as row 0, the same value as a strip's first row.
  SelectStripProfile(Y, iSite, iProfile, true, top, selected, result);
  RightAxis_Minimum = top;
  iSelProfile = selected;
  return result;
}

int32_t TProfileStrip::GetProfileStartYforY(int32_t Y, int32_t iSite, int32_t iProfile, long double& RightAxis_Minimum,
                                            int32_t& iSelProfile) const {
  long double top = 0;
  int32_t selected = -1, result = 0;
  SelectStripProfile(Y, iSite, iProfile, false, top, selected, result);
  RightAxis_Minimum = top;
  iSelProfile = selected;
  return result;
}

long double TProfileStrip::GetY_Metr(int32_t Y, int32_t iSite, int32_t iProfile) const {
  if (!Site()) return 0;
  long double top = 0;
  int32_t selected = -1;
  const int32_t r = GetYforProfileStartY(Y, iSite, iProfile, top, selected);
  const int64_t scroll = DepthScroll();
  // Scroll is added back and the ruler's minimum taken out. With top = -0.5 m at 50 pixels per
  // metre and both zooms 1000, r = 100 and scroll 25 give 100 + 25 - 25 = 100 pixels, or 2 m.
  return PxToLength(r + scroll - LengthToPx(-top, PropInM11, SelectedSiteZoom()), PropInM11, Zoom());
}

long double TProfileStrip::GetY_Time(int32_t Y, int32_t iSite, int32_t iProfile) const {
  if (iSite > -1000 || !Site()) return 0;
  long double top = 0;
  int32_t selected = -1;
  const int32_t r = GetYforProfileStartY(Y, iSite, iProfile, top, selected);
  const int64_t scroll = DepthScroll();
  // The ruler's minimum is a depth, so it is turned into rows by the length scale before the whole
  // row count becomes time.
  return PxToTime(r + scroll - LengthToPx(-top, PropInM11, SelectedSiteZoom()), Zoom());
}

long double TProfileStrip::GetY_MetrSurf(int32_t Y, int32_t iSite, int32_t iProfile) const {
  if (iSite > -1000 || !Site()) return 0;
  long double top = 0;
  int32_t selected = -1;
  const int32_t r = GetYforProfileStartY(Y, iSite, iProfile, top, selected);
  // Counts from the strip's first row, with no scroll and no ruler minimum.
  return PxToLength(r, PropInM11, Zoom());
}

int32_t TProfileStrip::GetMetr_Y(long double YMetr) const {
  if (!Site()) return 0;
  const int64_t scroll = DepthScroll();
  // Undoes GetY_Metr for this profile's own strip: 2 m with minimum -0.5 m, StartY 300 and scroll
  // 25 gives 25 + 100 + 300 - 25 = 400. The row is not clipped to the strip.
  return SaturateToInt32(
      static_cast<int64_t>(LengthToPx(-FAxisRanges.RightAxis_Minimum, PropInM11, SelectedSiteZoom())) +
      LengthToPx(YMetr, PropInM11, Zoom()) + FProfileChart_StartY - scroll);
}

// ---- Traces and samples --------------------------------------------------------------------

void TProfileStrip::GetTraceSampleForXYscreen(int32_t X, int32_t Y, int32_t& X_tr, int32_t& Y_sample) const {
  const TSettingData* settings = profile_.Settings();
  if (!settings) {
    X_tr = 0;
    Y_sample = 0;
    return;
  }
  const long double g = GetProportional(WindowProportional());
  const long double distance = GetX_Metr(PixelOf(X / g));
  // The index -1 makes GetY_Metr search the selected site's strips for the one under Y, so the
  // start row and ruler minimum come from that strip, while the settings used here are this
  // profile's.
  const long double depth = GetY_Metr(Y, -1000, -1);
  const int64_t t = settings->DistToTrace(distance);
  const int32_t s = settings->DepthToSample(depth);
  int64_t trace = 0;
  // DistToTrace gives an offset, and the recording's kind decides which trace it counts from.
  // Unflipped with first trace 1, an offset of 5 is trace 6.
  if (!settings->GetWasFlip())
    trace = settings->GetMinTrace() + t;
  else if (settings->GetDirection() == back)
    trace = profile_.D2view->MinNumTraces() - t;
  else if (profile_.TypeProfiles == tpArc)
    trace = -t;
  else
    trace = settings->GetMaxTrace() + t;
  X_tr = SaturateToInt32(trace);
  // Samples are reported relative to the zero-time shift: 120 with a shift of 20 becomes 100.
  // GetXYscreenForTraceSample adds the shift back.
  Y_sample = SaturateToInt32(int64_t{s} - settings->GetNullShift());
}

void TProfileStrip::GetXYscreenForTraceSample(int32_t X_tr, int32_t Y_sample, int32_t& X, int32_t& Y) const {
  const TSettingData* settings = profile_.Settings();
  if (!settings) {
    X = 0;
    Y = 0;
    return;
  }
  int64_t a = 0;
  // These branches mirror the ones in GetTraceSampleForXYscreen and turn the trace number back
  // into an offset; a case changed there needs its counterpart here.
  if (!settings->GetWasFlip())
    a = int64_t{X_tr} - settings->GetMinTrace();
  else if (settings->GetDirection() == back)
    a = int64_t{settings->GetMinTrace()} - X_tr;
  else if (profile_.TypeProfiles == tpArc)
    a = -int64_t{X_tr};
  else
    a = int64_t{X_tr} - settings->GetMaxTrace();
  const long double g = GetProportional(WindowProportional());
  // TraceToDist is given the offset plus the first trace, which for an unflipped recording is X_tr
  // itself. GetMetr_X answers in PropInM11 columns, so the window's proportion is applied last.
  X = PixelOf(GetMetr_X(settings->TraceToDist(a + settings->GetMinTrace())) * g);
  Y = GetMetr_Y(settings->SampleToDepth(SaturateToInt32(int64_t{Y_sample} + settings->GetNullShift())));
}

void TProfileStrip::SetZoomToEtalon(int32_t& X3, int32_t& Y3, int32_t& X4, int32_t& Y4) const {
  const long double f = EtalonRatio();
  // The start point stays fixed although it is passed by reference. With X3 = 10, X4 = 110 and R =
  // 0.5, X4 becomes 60. The difference is taken in 64 bits so distant ends cannot overflow.
  X4 = PixelOf(static_cast<long double>(int64_t{X4} - X3) * f + X3);
  Y4 = PixelOf(static_cast<long double>(int64_t{Y4} - Y3) * f + Y3);
}
