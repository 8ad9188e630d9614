/*
 * Holds a vector of four floats together with a style, changes it, and moves it to and from
 * streams. A style-aware setter consults the style, stores into FCoords and then calls
 * NotifyChange(this), so a listener that reads the object back sees the new value. The shorter
 * SetVector, SetPoint and SetPoint2D overloads forward to one worker per family, which keeps the
 * check and the notification from running twice. The binary property and the filer share one
 * encoder and decoder, and so one byte layout. The style is not part of the stored data and has to
 * be set by whoever creates the object.
 */
#include "engine3d/coordinates.h"

#include "engine3d/class_registry.h"
#include "engine3d/component_streams.h"
#include "engine3d/vector_geometry.h"
#include "engine3d/virtual_filers.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/sys_utils.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace coordinates_unit {

constexpr int64_t kCoordinatesDataSize = 16;

const char* const kUnit = "coordinates";
const char* const kUseSetPoint = "If you are getting assertions here, consider using the SetPoint procedure";
const char* const kUseSetVector = "If you are getting assertions here, consider using the SetVector procedure";
const char* const kUseSetVectorOrPoint =
    "If you are getting assertions here, consider using one of the SetVector or SetPoint procedures";

// Shifting the bit pattern out puts the lowest byte first whatever the byte order of the machine:
// 1.0f has the bits 0x3F800000 and becomes 00 00 80 3F.
void EncodeCoordinates(const TVector4f& coords, uint8_t (&bytes)[kCoordinatesDataSize]) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t bits = std::bit_cast<uint32_t>(coords.V[i]);
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
}

TVector4f DecodeCoordinates(const uint8_t (&bytes)[kCoordinatesDataSize]) {
  TVector4f coords{};
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = 0;
    // The cast comes before the shift: a plain byte would be promoted to int, and one of 0x80 or
    // more shifted by 24 would reach the sign bit.
    for (int b = 0; b < 4; ++b) bits |= uint32_t(bytes[i * 4 + b]) << (8 * b);
    coords.V[i] = std::bit_cast<float>(bits);
  }
  return coords;
}

}  // namespace coordinates_unit


void WriteCoordinatesData(TStream& Stream, const TVector4f& Coords) {
  uint8_t bytes[coordinates_unit::kCoordinatesDataSize];
  coordinates_unit::EncodeCoordinates(Coords, bytes);
  Stream.WriteBuffer(bytes, coordinates_unit::kCoordinatesDataSize);
}

// The length is checked before the first read and Coords is assigned last. With 20 bytes left, for
// example, the call raises without consuming one of them.
void ReadCoordinatesData(TStream& Stream, TVector4f& Coords) {
  // A longer block is as broken as a shorter one: it was not written by us.
  if (Stream.Size() - Stream.Position() != coordinates_unit::kCoordinatesDataSize) throw EReadError();
  uint8_t bytes[coordinates_unit::kCoordinatesDataSize];
  Stream.ReadBuffer(bytes, coordinates_unit::kCoordinatesDataSize);
  Coords = coordinates_unit::DecodeCoordinates(bytes);
}

// ---- TGLCustomCoordinates ------------------------------------------------------

TGLCustomCoordinates::TGLCustomCoordinates(TObject* AOwner, const TVector4f& AValue, TGLCoordinatesStyle AStyle)
    : TGLUpdateAbleObject(AOwner) {
  // Stored as given, without fitting z or w to the style: (1, 2, 3, 0) with CsPoint keeps w = 0
  // until a style-aware setter runs.
  Initialize(AValue);
  FStyle = AStyle;
}

// The derived classes hide this with their own version, because a static function cannot be
// overridden and this one creates the base class.
TGLCustomCoordinates* TGLCustomCoordinates::CreateInitialized(TObject* AOwner, const TVector4f& AValue,
                                                              TGLCoordinatesStyle AStyle) {
  return new TGLCustomCoordinates(AOwner, AValue, AStyle);
}

// The record is built on the first call, and asking for the parent's record in the initializer
// makes sure that one exists before it.
const TClassInfo& TGLCustomCoordinates::StaticClass() {
  static const TClassInfo info("TGLCustomCoordinates", &TGLUpdateAbleObject::StaticClass());
  return info;
}

// A null Source fails the cast just as a foreign class does and goes to the inherited method.
// Since the style stays, copying (1, 2, 3, 0) from a direction into a CsPoint leaves w = 0 there.
void TGLCustomCoordinates::Assign(TPersistent* Source) {
  if (auto* coordinates = dynamic_cast<TGLCustomCoordinates*>(Source)) {
    FCoords = coordinates->FCoords;
    return;
  }
  TGLUpdateAbleObject::Assign(Source);
}

// An owner without the interface, or no owner, skips the first step. The owner is handed this
// object rather than Sender, so one that holds several coordinates can tell by the pointer which
// of them changed.
void TGLCustomCoordinates::NotifyChange(TObject* Sender) {
  if (auto* owner = dynamic_cast<IGLCoordinatesUpdateAble*>(Owner())) owner->CoordinateChanged(this);
  TGLUpdateAbleObject::NotifyChange(Sender);
}

void TGLCustomCoordinates::SetVector(float x, float y, float z) { SetVector(x, y, z, 0); }

void TGLCustomCoordinates::SetVector(const TVector3f& V) { SetVector(V.X, V.Y, V.Z, 0); }

// Passes w through, so a CsVector can hold a w other than 0 after this call; SetAsVector would
// have cleared it.
void TGLCustomCoordinates::SetVector(const TVector4f& V) { SetVector(V.X, V.Y, V.Z, V.W); }

void TGLCustomCoordinates::SetVector(float x, float y, float z, float w) {
  if (FStyle != CsVector) RaiseAssertion(coordinates_unit::kUseSetPoint, coordinates_unit::kUnit, __LINE__);
  FCoords = TVector4f{{{x, y, z, w}}};
  NotifyChange(this);
}

void TGLCustomCoordinates::SetPoint(float x, float y, float z) {
  if (FStyle != CsPoint) RaiseAssertion(coordinates_unit::kUseSetVector, coordinates_unit::kUnit, __LINE__);
  FCoords = TVector4f{{{x, y, z, 1}}};
  NotifyChange(this);
}

void TGLCustomCoordinates::SetPoint(const TVector3f& V) { SetPoint(V.X, V.Y, V.Z); }

// V.W is dropped: (1, 2, 3, 0) is stored as (1, 2, 3, 1).
void TGLCustomCoordinates::SetPoint(const TVector4f& V) { SetPoint(V.X, V.Y, V.Z); }

void TGLCustomCoordinates::SetPoint2D(float x, float y) { SetPoint2D(TVector4f{{{x, y, 0, 0}}}); }

void TGLCustomCoordinates::SetPoint2D(const TVector3f& V) { SetPoint2D(TVector4f{{{V.X, V.Y, V.Z, 0}}}); }

// Keeps z, whereas SetAsVector clears it for the same style: (1, 2, 3, 4) becomes (1, 2, 3, 0)
// here and (1, 2, 0, 0) there.
void TGLCustomCoordinates::SetPoint2D(const TVector4f& V) {
  if (FStyle != CsPoint2D) RaiseAssertion(coordinates_unit::kUseSetVectorOrPoint, coordinates_unit::kUnit, __LINE__);
  FCoords = TVector4f{{{V.X, V.Y, V.Z, 0}}};
  NotifyChange(this);
}

void TGLCustomCoordinates::SetPoint2D(const TVector2f& V) { SetPoint2D(TVector4f{{{V.X, V.Y, 0, 0}}}); }

// No style is refused here; CsUnknown gets w = 0 like the other styles that are not CsPoint.
void TGLCustomCoordinates::SetToZero() {
  FCoords = TVector4f{{{0, 0, 0, FStyle == CsPoint ? 1.0f : 0.0f}}};
  NotifyChange(this);
}

// Copies the whole value, then trims it by style: (1, 2, 3, 5) ends as (1, 2, 0, 0) for CsPoint2D,
// (1, 2, 3, 1) for CsPoint and (1, 2, 3, 0) for CsVector. Without the check at the top, CsUnknown
// would take the default branch and pass for a direction.
void TGLCustomCoordinates::SetAsVector(const TVector4f& Value) {
  if (FStyle == CsUnknown) RaiseAssertion("Assertion failure", coordinates_unit::kUnit, __LINE__);
  FCoords = Value;
  switch (FStyle) {
    case CsPoint2D: FCoords.Z = 0, FCoords.W = 0; break;
    case CsPoint: FCoords.W = 1; break;
    default: FCoords.W = 0; break;
  }
  NotifyChange(this);
}

void TGLCustomCoordinates::SetAsAffineVector(const TVector3f& Value) {
  if (FStyle == CsUnknown) RaiseAssertion("Assertion failure", coordinates_unit::kUnit, __LINE__);
  FCoords = TVector4f{{{Value.X, Value.Y, Value.Z, FStyle == CsPoint ? 1.0f : 0.0f}}};
  NotifyChange(this);
}

void TGLCustomCoordinates::SetAsPoint2D(const TVector2f& Value) {
  if (FStyle == CsUnknown) RaiseAssertion("Assertion failure", coordinates_unit::kUnit, __LINE__);
  FCoords = TVector4f{{{Value.X, Value.Y, 0, 0}}};
  NotifyChange(this);
}

// The index is not range-checked; SetX to SetW pass 0 to 3. The style is not consulted either, so
// SetW can give a CsPoint a w other than 1.
void TGLCustomCoordinates::SetComponent(int index, float value) {
  FCoords.V[index] = value;
  NotifyChange(this);
}

// Dropping V.W keeps a point a point: (1, 1, 1, 1) moved by (2, 0, 0, 1) gives (3, 1, 1, 1) and
// not w = 2.
void TGLCustomCoordinates::Translate(const TVector4f& V) { Translate(TVector3f{{{V.X, V.Y, V.Z}}}); }

void TGLCustomCoordinates::Translate(const TVector3f& V) {
  FCoords.X += V.X;
  FCoords.Y += V.Y;
  FCoords.Z += V.Z;
  NotifyChange(this);
}

// Here w takes part: a target with w = 1 plus 2 times a V with w = 1 ends with w = 3. The
// three-component overload leaves w alone.
void TGLCustomCoordinates::AddScaledVector(float Factor, const TVector4f& V) {
  AddScaledToHmgVector(FCoords, V, Factor);
  NotifyChange(this);
}

void TGLCustomCoordinates::AddScaledVector(float Factor, const TVector3f& V) {
  AddScaledAffineToHmgVector(FCoords, V, Factor);
  NotifyChange(this);
}

void TGLCustomCoordinates::Rotate(const TVector3f& AnAxis, float AnAngle) {
  RotateHmgVectorAroundAxis(FCoords, AnAxis, AnAngle);
  NotifyChange(this);
}

void TGLCustomCoordinates::Rotate(const TVector4f& AnAxis, float AnAngle) {
  RotateHmgVectorAroundAxis(FCoords, AnAxis, AnAngle);
  NotifyChange(this);
}

void TGLCustomCoordinates::Normalize() {
  NormalizeHmgVector(FCoords);
  NotifyChange(this);
}

void TGLCustomCoordinates::Invert() {
  NegateHmgVector(FCoords);
  NotifyChange(this);
}

void TGLCustomCoordinates::Scale(float Factor) {
  FCoords.X *= Factor;
  FCoords.Y *= Factor;
  FCoords.Z *= Factor;
  NotifyChange(this);
}

// w does not count. For (3, 4, 0) the result is 5, while VectorNorm gives the square, 25.
float TGLCustomCoordinates::VectorLength() const { return static_cast<float>(AffineVectorLength(FCoords)); }

float TGLCustomCoordinates::VectorNorm() const { return static_cast<float>(AffineVectorSquaredLength(FCoords)); }

float TGLCustomCoordinates::MaxXYZ() const { return MaxAffineComponent(AsAffineVector()); }

bool TGLCustomCoordinates::Equals(const TVector4f& V) const { return HmgVectorsEqual(FCoords, V); }

// The style decides how much is shown: (1.5, 2, 0, 0) reads "(1.5; 2)" as CsPoint2D and "(1.5; 2;
// 0; 0)" as CsVector.
QString TGLCustomCoordinates::AsString() const {
  const double x = FCoords.X, y = FCoords.Y, z = FCoords.Z, w = FCoords.W;
  switch (FStyle) {
    case CsPoint2D: return Format("(%g; %g)", {x, y});
    case CsPoint: return Format("(%g; %g; %g)", {x, y, z});
    case CsVector: return Format("(%g; %g; %g; %g)", {x, y, z, w});
    default: RaiseAssertion("Assertion failure", coordinates_unit::kUnit, __LINE__);
  }
}

// ReadFromFiler takes the items back in this order, so a change here needs the same change there.
void TGLCustomCoordinates::WriteToFiler(TVirtualWriter& Writer) const {
  Writer.WriteInteger(0);
  Writer.WriteBoolean(true);
  uint8_t bytes[coordinates_unit::kCoordinatesDataSize];
  coordinates_unit::EncodeCoordinates(FCoords, bytes);
  Writer.Write(bytes, coordinates_unit::kCoordinatesDataSize);
}

void TGLCustomCoordinates::ReadFromFiler(TVirtualReader& Reader) {
  Reader.ReadInteger();  // the version: only 0 was ever written
  // False means that no vector bytes follow; the value held before the call stays.
  if (!Reader.ReadBoolean()) return;
  uint8_t bytes[coordinates_unit::kCoordinatesDataSize];
  Reader.Read(bytes, coordinates_unit::kCoordinatesDataSize);
  FCoords = coordinates_unit::DecodeCoordinates(bytes);
}

// Both callbacks capture this and work on FCoords directly, so loading bypasses the setters. The
// closing true declares that there is data to write, even for a zero vector.
void TGLCustomCoordinates::DefineProperties(TFiler& Filer) {
  Filer.DefineBinaryProperty(
      "Coordinates", [this](TStream& stream) { ReadCoordinatesData(stream, FCoords); },
      [this](TStream& stream) { WriteCoordinatesData(stream, FCoords); }, true);
}

// ---- The published classes -----------------------------------------------------

const TClassInfo& TGLCoordinates2::StaticClass() {
  static const TClassInfo info("TGLCoordinates2", &TGLCustomCoordinates::StaticClass());
  return info;
}

const TClassInfo& TGLCoordinates3::StaticClass() {
  static const TClassInfo info("TGLCoordinates3", &TGLCustomCoordinates::StaticClass());
  return info;
}

const TClassInfo& TGLCoordinates4::StaticClass() {
  static const TClassInfo info("TGLCoordinates4", &TGLCustomCoordinates::StaticClass());
  return info;
}

// Has to run before a stored scene is loaded that names one of these classes. The records are
// function-local statics, so the pointers stay valid after the loop.
void RegisterCoordinatesClasses() {
  for (const TClassInfo* published :
       {&TGLCoordinates2::StaticClass(), &TGLCoordinates3::StaticClass(), &TGLCoordinates4::StaticClass()})
    RegisterClass(*published);
}
