/*
 * Converts colours between packed bytes, float components and hue/saturation/value, and reports
 * changes of a TGLColor to its owner and listeners. Setters store into color_ first and then call
 * NotifyChange, so whoever is told already reads the new value. Streaming moves the same four
 * floats as one raw block.
 */
#include "engine3d/color.h"

#include "engine3d/component_streams.h"
#include "engine3d/cross_platform.h"
#include "platform/ui/graphics.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

TVector4f WinColorToColorVector(TColor colour, float alpha) {
  const TColor rgb = ColorToRGB(colour);
  return TVector4f{{{RedByteOf(rgb) / 255.0f, GreenByteOf(rgb) / 255.0f, BlueByteOf(rgb) / 255.0f, alpha}}};
}

namespace {

uint8_t ColorByte(float component) {
  // A component outside 0..1 would otherwise spill into the next byte.
  const long value = std::lrint(double(component) * 255.0);
  return static_cast<uint8_t>(std::clamp(value, 0L, 255L));
}

}  // namespace

TColor ColorVectorToWinColor(const TVector4f& v) { return PackRGB(ColorByte(v.X), ColorByte(v.Y), ColorByte(v.Z)); }

TGLColor::TGLColor(TObject* AOwner) : TGLUpdateAbleObject(AOwner) {}

TGLColor* TGLColor::CreateInitialized(TObject* AOwner, const TVector4f& colour, TNotifyEvent changeEvent) {
  auto* result = new TGLColor(AOwner);
  // The colour is set before the handler is attached, and Initialize does not notify, so the
  // handler does not hear of the starting value.
  result->Initialize(colour);
  result->OnNotifyChange = std::move(changeEvent);
  return result;
}

const TClassInfo& TGLColor::StaticClass() {
  static const TClassInfo info("TGLColor", &TGLUpdateAbleObject::StaticClass());
  return info;
}

void TGLColor::SetColor(const TVector4f& value) {
  color_ = value;
  NotifyChange(this);
}

void TGLColor::SetColor(float red, float green, float blue, float alpha) {
  SetColor(TVector4f{{{red, green, blue, alpha}}});
}

void TGLColor::SetAsWinColor(TColor value) {
  color_ = WinColorToColorVector(value, 1.0f);
  NotifyChange(this);
}

TVector4f TGLColor::HSVA() const {
  const float r = color_.X, g = color_.Y, b = color_.Z;
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  TVector4f result{{{0, 0, mx, color_.W}}};
  const float d = mx - mn;
  // Greys and black keep hue and saturation 0, which also avoids both divisions by zero.
  if (mx != 0 && d != 0) {
    result.Y = d / mx;
    float h = 0;
    // The largest component picks a 120 degree third and the other two give the offset in it. For
    // (1, 0, 0.5) red leads, (0 - 0.5) * 60 / 1 is -30, and the wrap below makes it 330.
    if (r == mx) h = (g - b) * 60 / d;
    else if (g == mx) h = (b - r) * 60 / d + 120;
    else h = (r - g) * 60 / d + 240;
    if (h < 0) h += 360;
    result.X = h;
  }
  return result;
}

void TGLColor::SetHSVA(const TVector4f& hsva) {
  const float s = hsva.Y, v = hsva.Z;
  // A hue outside [0, 360) would give components outside 0..1.
  float hue = std::fmod(hsva.X, 360.0f);
  // fmod keeps the sign of its argument, so -30 stays -30 and becomes 330 here.
  if (hue < 0) hue += 360.0f;
  if (!(hue < 360.0f)) hue = 0;  // -tiny + 360 rounds up to 360; NaN gives 0
  if (s == 0) {
    color_.X = color_.Y = color_.Z = v;
  } else {
    // Splits the circle into six sectors of 60 degrees, f being the position within one. Hue 330
    // with s = v = 1 gives h = 5.5, f = 0.5, p = 0 and q = 0.5; sector 5 yields (1, 0, 0.5), the
    // inverse of the example in HSVA.
    const float h = hue / 60;
    const float sector = std::trunc(h);
    const float f = h - sector;
    const float p = v * (1 - s);
    const float q = v * (1 - s * f);
    const float t = v * (1 - s * (1 - f));
    float rgb[3] = {};
    switch (static_cast<int>(sector) % 6) {
      case 0: rgb[0] = v, rgb[1] = t, rgb[2] = p; break;
      case 1: rgb[0] = q, rgb[1] = v, rgb[2] = p; break;
      case 2: rgb[0] = p, rgb[1] = v, rgb[2] = t; break;
      case 3: rgb[0] = p, rgb[1] = q, rgb[2] = v; break;
      case 4: rgb[0] = t, rgb[1] = p, rgb[2] = v; break;
      default: rgb[0] = v, rgb[1] = p, rgb[2] = q; break;
    }
    color_.X = rgb[0];
    color_.Y = rgb[1];
    color_.Z = rgb[2];
  }
  color_.W = hsva.W;
  NotifyChange(this);
}

// The index must be 0 to 3 and is not checked.
void TGLColor::SetComponent(int index, float value) {
  if (color_.V[index] == value) return;
  color_.V[index] = value;
  NotifyChange(this);
}

void TGLColor::RandomColor() {
  // 24 random bits give a single strictly below 1.
  auto unit = [] { return float(QRandomGenerator::global()->bounded(1 << 24)) / float(1 << 24); };
  // Each setter may notify, so listeners can be called up to three times and see partly updated
  // colours. Alpha is kept.
  SetRed(unit());
  SetGreen(unit());
  SetBlue(unit());
}

void TGLColor::Assign(TPersistent* Source) {
  if (auto* colour = dynamic_cast<TGLColor*>(Source)) {
    color_ = colour->color_;
    NotifyChange(this);
    return;
  }
  TGLUpdateAbleObject::Assign(Source);
}

void TGLColor::NotifyChange(TObject* Sender) {
  // The owner receives this colour as the sender, whatever Sender was; the inherited call passes
  // Sender on.
  if (IGLNotifyAble* owner = NotifyAbleOf(Owner())) owner->NotifyChange(this);
  TGLUpdateAbleObject::NotifyChange(Sender);
}

void TGLColor::DefineProperties(TFiler& Filer) {
  // The name is the key in stored data, so changing it makes existing archives unreadable here.
  // Reading fills color_ directly, without a notification.
  Filer.DefineBinaryProperty(
      "Color", [this](TStream& stream) { stream.ReadBuffer(color_.V, sizeof color_.V); },
      [this](TStream& stream) { stream.WriteBuffer(color_.V, sizeof color_.V); }, true);
}
