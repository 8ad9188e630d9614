#pragma once
// TGLColor: an RGBA colour of four singles (each nominally 0..1) owned by the
// object it colours, and the conversions to and from the toolkit's packed
// 0x00BBGGRR colours.
//
// Notification: Color, AsWinColor, HSVA, SetColor and Assign notify; Red, Green,
// Blue and Alpha notify only when the value changes; DirectColor, Initialize and
// reading from a stream never do. An owner that answers IGLNotifyAble is told
// even while the colour is updating, and an updatable owner is told a second
// time through the inherited rule.
//
// Streaming: one binary property "Color" of 16 bytes (the four singles,
// little-endian), always written; the components are never written on their own.
//
// Threads: user-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/vector_types.h"
#include "platform/ui/control_types.h"

// System colour codes resolved through the toolkit first; red, green, blue are
// the bytes / 255, alpha as given.
TVector4f WinColorToColorVector(TColor colour, float alpha);
// Each of red, green, blue x 255 rounded half to even and kept within 0..255,
// packed; alpha dropped.
TColor ColorVectorToWinColor(const TVector4f& v);

class TGLColor : public TGLUpdateAbleObject {
public:
  // Opaque black.
  explicit TGLColor(TObject* AOwner);
  // The colour set without notification and changeEvent as OnNotifyChange.
  static TGLColor* CreateInitialized(TObject* AOwner, const TVector4f& colour, TNotifyEvent changeEvent = {});
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const TVector4f& Color() const { return color_; }
  void SetColor(const TVector4f& value);
  void SetColor(float red, float green, float blue, float alpha = 1.0f);
  const TVector4f& DirectColor() const { return color_; }
  void SetDirectColor(const TVector4f& value) { color_ = value; }
  void Initialize(const TVector4f& colour) { color_ = colour; }
  const TVector4f& DefaultColor() const { return color_; }

  TColor AsWinColor() const { return ColorVectorToWinColor(color_); }
  void SetAsWinColor(TColor value);

  // Hue in degrees [0, 360), saturation, value, alpha.
  TVector4f HSVA() const;
  // The hue is wrapped into [0, 360) first.
  void SetHSVA(const TVector4f& hsva);

  float Red() const { return color_.X; }
  float Green() const { return color_.Y; }
  float Blue() const { return color_.Z; }
  float Alpha() const { return color_.W; }
  void SetRed(float value) { SetComponent(0, value); }
  void SetGreen(float value) { SetComponent(1, value); }
  void SetBlue(float value) { SetComponent(2, value); }
  void SetAlpha(float value) { SetComponent(3, value); }

  // The four singles, for the GL calls.
  float* AsAddress() { return color_.V; }
  // Red, green, blue independently uniform in [0, 1), through the component setters.
  void RandomColor();

  // From a TGLColor: the four components, then NotifyChange; else the inherited
  // refusal.
  void Assign(TPersistent* Source) override;
  // The owner's IGLNotifyAble first (even while updating), then the inherited rule.
  void NotifyChange(TObject* Sender) override;

protected:
  void DefineProperties(TFiler& Filer) override;

private:
  void SetComponent(int index, float value);
  TVector4f color_{{{0, 0, 0, 1}}};
};
