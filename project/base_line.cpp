#include "project/base_line.h"

#include "platform/rtl/rounding.h"
#include "project/project_routines.h"

#include <cmath>
#include <numbers>

namespace {

constexpr long double BaseLinePi = std::numbers::pi_v<long double>;

}  // namespace

void TBaseLine::SetLength(int32_t value) {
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

void TBaseLine::SetSaveParams(const QString& SParams) {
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
      (this->*s.set)(StrToDecimalInt32(value));
      return;
    }
  }
}

// a = azimuth in radians; the end point is base + Length x (sin a, cos a).
void TBaseLine::EndPointFromLengthAndAzimuth() {
  const long double a = static_cast<long double>(FAzimuthBaseLine) * 2 * BaseLinePi / 100000 / 360;
  FXEndPoint = RoundToInt32(std::sin(a) * FLength + FXBasePoint);
  FYEndPoint = RoundToInt32(std::cos(a) * FLength + FYBasePoint);
}

void TBaseLine::LengthAndAzimuthFromPoints() {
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
