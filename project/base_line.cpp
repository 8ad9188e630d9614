/*
 * Keeps a base line in two forms at once: base point with length and azimuth, and base point with
 * end point. Changing length or azimuth recomputes the end point, changing an end coordinate
 * recomputes length and azimuth, and moving the base point shifts the whole line. SetSaveParams
 * feeds stored key and value texts through these same setters, so each key acts on what earlier
 * ones left. HoldsSaveParams compares such a text with the current fields, allowing for rounding.
 */
#include "project/base_line.h"

#include "platform/rtl/rounding.h"
#include "project/project_routines.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr long double BaseLinePi = std::numbers::pi_v<long double>;

}  // namespace

void TBaseLine::SetLength(int32_t value) {
  // An equal value returns early, so neither moves_ nor FNeedForSave registers a change and no
  // rounding is applied again.
  if (value == FLength) return;
  ++moves_;
  FLength = value;
  EndPointFromLengthAndAzimuth();
  FNeedForSave = true;
}

void TBaseLine::SetAzimuthBaseLine(int32_t value) {
  if (value == FAzimuthBaseLine) return;
  ++moves_;
  FAzimuthBaseLine = value;
  EndPointFromLengthAndAzimuth();
  FNeedForSave = true;
}

void TBaseLine::SetXBasePoint(int32_t value) {
  if (value == FXBasePoint) return;
  ++moves_;
  // The end point moves by the same step, keeping length and azimuth: base 100, end 400 and a new
  // base of 150 give end 450. This must precede the assignment below, which overwrites the old
  // base; the 64-bit sum is clamped at the int32 limits.
  FXEndPoint = SaturateToInt32(int64_t{FXEndPoint} + (int64_t{value} - FXBasePoint));
  FXBasePoint = value;
  FNeedForSave = true;
}

void TBaseLine::SetYBasePoint(int32_t value) {
  if (value == FYBasePoint) return;
  ++moves_;
  FYEndPoint = SaturateToInt32(int64_t{FYEndPoint} + (int64_t{value} - FYBasePoint));
  FYBasePoint = value;
  FNeedForSave = true;
}

void TBaseLine::SetXEndPoint(int32_t value) {
  if (value == FXEndPoint) return;
  ++moves_;
  FXEndPoint = value;
  // The azimuth is derived anew here, so a value set earlier through SetAzimuthBaseLine is
  // replaced.
  LengthAndAzimuthFromPoints();
  FNeedForSave = true;
}

void TBaseLine::SetYEndPoint(int32_t value) {
  if (value == FYEndPoint) return;
  ++moves_;
  FYEndPoint = value;
  LengthAndAzimuthFromPoints();
  FNeedForSave = true;
}

bool TBaseLine::SetSaveParams(const QString& SParams) {
  QString key, value;
  SplitKeyValue(SParams, key, value);
  using Setter = void (TBaseLine::*)(int32_t);
  static const struct {
    const char16_t* key;
    Setter set;
  } setters[] = {
      {u"LENGTH", &TBaseLine::SetLength},
      {u"XBASEPOINT", &TBaseLine::SetXBasePoint},
      {u"YBASEPOINT", &TBaseLine::SetYBasePoint},
      {u"XENDPOINT", &TBaseLine::SetXEndPoint},
      {u"YENDPOINT", &TBaseLine::SetYEndPoint},
      {u"AZIMUTHBASELINE", &TBaseLine::SetAzimuthBaseLine},
  };
  for (const auto& s : setters) {
    if (key == QStringView(s.key)) {
      const int32_t v = StrToDecimalInt32(value);
      // A negative length is refused before the setter runs, leaving the line unchanged.
      if (s.set == &TBaseLine::SetLength && v < 0) return false;
      (this->*s.set)(v);
      return true;
    }
  }
  return false;
}

bool TBaseLine::HoldsSaveParams(const QString& SParams) const {
  QString key, value;
  SplitKeyValue(SParams, key, value);
  const int64_t stored = StrToDecimalInt32(value);
  // What recomputing the length from the points (single-precision squares)
  // and the end point from the length and azimuth can round away.
  const int64_t length = FLength < 0 ? -int64_t{FLength} : int64_t{FLength};
  // Two units plus one per million of length: a length of 5000000 tolerates a difference of 7.
  const int64_t slack = 2 + length / 1000000;
  const auto near = [slack](int64_t a, int64_t b) { return (a > b ? a - b : b - a) <= slack; };
  if (key == u"LENGTH") return near(FLength, stored);
  if (key == u"XBASEPOINT") return FXBasePoint == stored;
  if (key == u"YBASEPOINT") return FYBasePoint == stored;
  if (key == u"XENDPOINT") return near(FXEndPoint, stored);
  if (key == u"YENDPOINT") return near(FYEndPoint, stored);
  if (key == u"AZIMUTHBASELINE") {
    // Directions a full turn apart are one; the turn's difference moves the
    // end point by the length times the angle.
    constexpr int64_t turn = 36000000;
    // The remainder takes the sign of the difference, so a negative one is lifted by a turn and
    // the shorter way round is kept: 35999999 against 1 gives 2, not 35999998.
    int64_t d = (stored - FAzimuthBaseLine) % turn;
    if (d < 0) d += turn;
    d = std::min(d, turn - d);
    // Compares the arc swept at the end point with slack, so a longer line tolerates a smaller
    // angle. At length 1000 the slack of 2 allows about 11459 units, or 0.115 degrees.
    return static_cast<long double>(d) * 2 * BaseLinePi / turn * static_cast<long double>(length) <=
           static_cast<long double>(slack);
  }
  // A key that matches no field has nothing to contradict and counts as held.
  return true;
}

// a = azimuth in radians; the end point is base + Length x (sin a, cos a).
void TBaseLine::EndPointFromLengthAndAzimuth() {
  // The azimuth is in hundred-thousandths of a degree, measured from +Y towards +X: 9000000 is 90
  // degrees and puts the end point Length away along X.
  const long double a = static_cast<long double>(FAzimuthBaseLine) * 2 * BaseLinePi / 100000 / 360;
  FXEndPoint = RoundToInt32(std::sin(a) * FLength + FXBasePoint);
  FYEndPoint = RoundToInt32(std::cos(a) * FLength + FYBasePoint);
}

void TBaseLine::LengthAndAzimuthFromPoints() {
  // Widened to 64 bits because the difference of two int32 coordinates can overflow 32.
  const int64_t dx = int64_t{FXEndPoint} - FXBasePoint;
  const int64_t dy = int64_t{FYEndPoint} - FYBasePoint;
  // The squares are single-precision values, as the stored lengths were made.
  const float dx2 = static_cast<float>(dx) * static_cast<float>(dx);
  const float dy2 = static_cast<float>(dy) * static_cast<float>(dy);
  FLength = RoundToInt32(std::sqrt(static_cast<long double>(dx2) + static_cast<long double>(dy2)));
  FAzimuthBaseLine = CalcAzimuth();
}

int32_t TBaseLine::CalcAzimuth() const {
  const int64_t dx = int64_t{FXEndPoint} - FXBasePoint;
  const int64_t dy = int64_t{FYEndPoint} - FYBasePoint;
  int64_t t = 0;
  if (dy != 0) {
    // atan gives only -90 to 90 degrees, so the returns below add half or full turns by quadrant.
    // For dx 1 and dy -1 it gives -4500000, which becomes 13500000; for dx -1 and dy 1 it becomes
    // 31500000.
    t = Round(std::atan(static_cast<long double>(dx) / static_cast<long double>(dy)) * 36000000 / 2 / BaseLinePi);
  } else if (dx > 0) {
    return 9000000;
  } else {
    t = 27000000;
  }
  if (dx > 0 && dy > 0) return SaturateToInt32(t);
  if (dy < 0) return SaturateToInt32(t + 18000000);
  return SaturateToInt32(t + 36000000);
}
