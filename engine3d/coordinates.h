#pragma once
// Coordinates: one four-single vector (x, y, z, w) with a style that says
// whether it is a 2D point, a 3D point or a direction. Scene objects keep their
// position, direction, up and scale in them, textures their generation planes,
// library materials their texture offset and scale.
//
// The style fixes w (and for a 2D point also z) whenever the vector goes
// through a style-aware setter:
//   CsPoint2D  z = 0, w = 0
//   CsPoint    z kept, w = 1
//   CsVector   z kept, w = 0
//   CsUnknown  refused by every style-aware setter
//
// Notification: every setter and arithmetic operation stores and then calls
// NotifyChange(this), also when the value did not change. An owner that answers
// IGLCoordinatesUpdateAble hears CoordinateChanged first, even between this
// object's BeginUpdate and EndUpdate; the inherited rule follows. Initialize,
// Assign, the Direct* accessors, Style and reading from a stream never notify.
//
// A failed style check raises EAssertionFailed before anything is stored.
//
// Streaming: the binary property "Coordinates", always written, 16 bytes: x, y,
// z, w as little-endian singles. Through the engine's filer: integer 0 (the
// version), true, then the same 16 bytes.
//
// Threads: user-interface thread only. The owner is not owned.

#include "engine3d/base_classes.h"
#include "engine3d/vector_types.h"
#include "platform/rtl/streams.h"

#include <QString>

#include <cstdint>

class TVirtualReader;
class TVirtualWriter;

enum TGLCoordinatesStyle : uint8_t { CsPoint2D, CsPoint, CsVector, CsUnknown };

// The 16 bytes of the "Coordinates" property, written at the stream's position.
void WriteCoordinatesData(TStream& Stream, const TVector4f& Coords);
// Reads the "Coordinates" data, which must be exactly the 16 bytes left in the
// stream; anything else raises EReadError and leaves Coords as it was.
void ReadCoordinatesData(TStream& Stream, TVector4f& Coords);

class TGLCustomCoordinates;

class IGLCoordinatesUpdateAble {
public:
  virtual void CoordinateChanged(TGLCustomCoordinates* Sender) = 0;

protected:
  ~IGLCoordinatesUpdateAble() = default;
};

class TGLCustomCoordinates : public TGLUpdateAbleObject {
public:
  // (0, 0, 0, 0) and CsPoint2D.
  explicit TGLCustomCoordinates(TObject* AOwner) : TGLUpdateAbleObject(AOwner) {}
  // The value through Initialize, then the style.
  TGLCustomCoordinates(TObject* AOwner, const TVector4f& AValue, TGLCoordinatesStyle AStyle);
  static TGLCustomCoordinates* CreateInitialized(TObject* AOwner, const TVector4f& AValue,
                                                 TGLCoordinatesStyle AStyle);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Stores the value without notification.
  void Initialize(const TVector4f& AValue) { FCoords = AValue; }
  // From coordinates: the four components, not the style, without
  // notification; anything else goes to the inherited refusal.
  void Assign(TPersistent* Source) override;
  // The owner's CoordinateChanged first, then the inherited rule.
  void NotifyChange(TObject* Sender) override;

  TGLCoordinatesStyle Style() const { return FStyle; }
  void SetStyle(TGLCoordinatesStyle AStyle) { FStyle = AStyle; }

  // Style CsVector only.
  void SetVector(float x, float y, float z);                 // (x, y, z, 0)
  void SetVector(const TVector3f& V);                        // (V, 0)
  void SetVector(const TVector4f& V);                        // V
  void SetVector(float x, float y, float z, float w);        // (x, y, z, w)
  // Style CsPoint only; w := 1.
  void SetPoint(float x, float y, float z);
  void SetPoint(const TVector3f& V);
  void SetPoint(const TVector4f& V);
  // Style CsPoint2D only; w := 0, z as given by a three- or four-component
  // vector, else 0.
  void SetPoint2D(float x, float y);
  void SetPoint2D(const TVector3f& V);
  void SetPoint2D(const TVector4f& V);
  void SetPoint2D(const TVector2f& V);
  // (0, 0, 0, 1) for CsPoint, else (0, 0, 0, 0).
  void SetToZero();

  const TVector4f& AsVector() const { return FCoords; }
  // z and w then follow the style.
  void SetAsVector(const TVector4f& Value);
  TVector3f AsAffineVector() const { return TVector3f{{{FCoords.X, FCoords.Y, FCoords.Z}}}; }
  // (V, 1) for CsPoint, (V, 0) for CsPoint2D and CsVector.
  void SetAsAffineVector(const TVector3f& Value);
  TVector2f AsPoint2D() const { return TVector2f{{{FCoords.X, FCoords.Y}}}; }
  // (x, y, 0, 0).
  void SetAsPoint2D(const TVector2f& Value);

  float X() const { return FCoords.X; }
  float Y() const { return FCoords.Y; }
  float Z() const { return FCoords.Z; }
  float W() const { return FCoords.W; }
  void SetX(float Value) { SetComponent(0, Value); }
  void SetY(float Value) { SetComponent(1, Value); }
  void SetZ(float Value) { SetComponent(2, Value); }
  void SetW(float Value) { SetComponent(3, Value); }

  float DirectX() const { return FCoords.X; }
  float DirectY() const { return FCoords.Y; }
  float DirectZ() const { return FCoords.Z; }
  float DirectW() const { return FCoords.W; }
  void SetDirectX(float Value) { FCoords.X = Value; }
  void SetDirectY(float Value) { FCoords.Y = Value; }
  void SetDirectZ(float Value) { FCoords.Z = Value; }
  void SetDirectW(float Value) { FCoords.W = Value; }
  const TVector4f& DirectVector() const { return FCoords; }
  void SetDirectVector(const TVector4f& Value) { FCoords = Value; }
  // The four singles, for the GL calls that take a pointer.
  float* AsAddress() { return FCoords.V; }

  // x, y, z += V; w unchanged.
  void Translate(const TVector4f& V);
  void Translate(const TVector3f& V);
  // All four components += Factor x V.
  void AddScaledVector(float Factor, const TVector4f& V);
  // x, y, z += Factor x V.
  void AddScaledVector(float Factor, const TVector3f& V);
  // About the axis through the origin, radians.
  void Rotate(const TVector3f& AnAxis, float AnAngle);
  void Rotate(const TVector4f& AnAxis, float AnAngle);
  // x, y, z to unit length (a zero vector stays zero), w := 0.
  void Normalize();
  // All four negated.
  void Invert();
  // x, y, z x Factor; w unchanged.
  void Scale(float Factor);

  // sqrt(x^2 + y^2 + z^2).
  float VectorLength() const;
  // x^2 + y^2 + z^2.
  float VectorNorm() const;
  float MaxXYZ() const;
  // Bit for bit: 0 and -0 differ.
  bool Equals(const TVector4f& V) const;
  // "(x; y)", "(x; y; z)" or "(x; y; z; w)" by style, each as "%g"; CsUnknown
  // raises EAssertionFailed.
  QString AsString() const;

  // Integer 0, true, then the 16 bytes of the vector.
  void WriteToFiler(TVirtualWriter& Writer) const;
  // The integer (not checked) and the boolean; when true the 16 bytes. A
  // stream that ends early raises EReadError and leaves the vector as it was.
  void ReadFromFiler(TVirtualReader& Reader);

protected:
  void DefineProperties(TFiler& Filer) override;

  TVector4f FCoords{{{0, 0, 0, 0}}};
  TGLCoordinatesStyle FStyle = CsPoint2D;

private:
  void SetComponent(int index, float value);
};

// Publishes X and Y.
class TGLCoordinates2 : public TGLCustomCoordinates {
public:
  using TGLCustomCoordinates::TGLCustomCoordinates;
  static TGLCoordinates2* CreateInitialized(TObject* AOwner, const TVector4f& AValue, TGLCoordinatesStyle AStyle) {
    return new TGLCoordinates2(AOwner, AValue, AStyle);
  }
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

// Publishes X, Y and Z.
class TGLCoordinates3 : public TGLCustomCoordinates {
public:
  using TGLCustomCoordinates::TGLCustomCoordinates;
  static TGLCoordinates3* CreateInitialized(TObject* AOwner, const TVector4f& AValue, TGLCoordinatesStyle AStyle) {
    return new TGLCoordinates3(AOwner, AValue, AStyle);
  }
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

// Publishes X, Y, Z and W.
class TGLCoordinates4 : public TGLCustomCoordinates {
public:
  using TGLCustomCoordinates::TGLCustomCoordinates;
  static TGLCoordinates4* CreateInitialized(TObject* AOwner, const TVector4f& AValue, TGLCoordinatesStyle AStyle) {
    return new TGLCoordinates4(AOwner, AValue, AStyle);
  }
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

// The base of scene objects: a component told of every change of the
// coordinates it owns.
class TGLCoordinatesUpdateAbleComponent : public TGLUpdateAbleComponent, public IGLCoordinatesUpdateAble {
public:
  using TGLUpdateAbleComponent::TGLUpdateAbleComponent;
  void CoordinateChanged(TGLCustomCoordinates* Sender) override = 0;
};

// The three published classes, so that stored scenes find them by name.
void RegisterCoordinatesClasses();
