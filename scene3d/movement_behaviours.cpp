/*
 * Moves scene objects over time by means of two behaviours. The inertia holds a translation speed
 * and three rotation speeds, reduces them by damping if that is enabled, and moves its owner on
 * each progress step. The acceleration moves nothing itself: it finds the inertia in the same
 * collection and adds to its speed, which takes effect when the inertia next progresses. For that
 * reason it creates an inertia when one is lacking. All values are streamed behind version
 * numbers, and each reader must take them in exactly the order in which the writer put them.
 */
#include "scene3d/movement_behaviours.h"

#include "engine3d/virtual_filers.h"
#include "platform/rtl/assertions.h"
#include "scene3d/base_scene_object.h"

#include <stdexcept>

namespace movement_behaviours {

constexpr const char* kUnit = "movement_behaviours";

// Callers pass their own __LINE__, so that the failure points at the reader that met the unknown
// version and not at this helper.
void RequireVersionZero(int32_t version, int line) {
  if (version != 0) RaiseAssertion("Assertion failure", kUnit, line);
}

// True while the collection is being filled from a copy or a stream. The owner object is asked
// only when no assignment is running, and must exist then. A collection of another kind counts as
// neither.
bool IsLoadingOrCopying(TXCollection* collection) {
  auto* behaviours = dynamic_cast<TGLBehaviours*>(collection);
  if (behaviours == nullptr) return false;
  return behaviours->IsAssigning() || behaviours->OwnerObject()->IsLoading();
}

// A rotation speed damped toward 0, never past it.
float DampRotation(const TGLDamping& damping, float speed, double deltaTime) {
  // Calculate is written for positive speeds, since its constant part is always subtracted. A
  // negative speed is therefore turned positive, damped and turned back: -5 with linear damping 1
  // over 0.01 becomes -4.95. A result that has crossed 0 is set to 0, so damping cannot start a
  // rotation the other way.
  if (speed > 0) {
    const double damped = damping.Calculate(speed, deltaTime);
    return damped <= 0 ? 0.0f : static_cast<float>(damped);
  }
  const double damped = -damping.Calculate(-static_cast<double>(speed), deltaTime);
  return damped >= 0 ? 0.0f : static_cast<float>(damped);
}

}  // namespace movement_behaviours

// ---- TGLDamping -----------------------------------------------------------------------

const TClassInfo& TGLDamping::StaticClass() {
  static const TClassInfo info("TGLDamping", &TGLUpdateAbleObject::StaticClass());
  return info;
}

void TGLDamping::Assign(TPersistent* Source) {
  // A damping source is copied completely here, and the base is left to deal with sources of other
  // types.
  if (auto* damping = dynamic_cast<TGLDamping*>(Source)) {
    FConstant = damping->FConstant;
    FLinear = damping->FLinear;
    FQuadratic = damping->FQuadratic;
    return;
  }
  TGLUpdateAbleObject::Assign(Source);
}

void TGLDamping::SetDamping(float constant, float linear, float quadratic) {
  FConstant = constant;
  FLinear = linear;
  FQuadratic = quadratic;
}

// Integrates the slowing in steps of 0.01, so that the result depends little on the length of a
// frame: 0.025 is taken as 0.01, 0.01 and 0.005. The work grows with deltaTime, about 100 steps
// for 1. A deltaTime of 0 or less returns the speed unchanged. The result may fall below 0, and
// the callers deal with that.
double TGLDamping::Calculate(double speed, double deltaTime) const {
  while (deltaTime > 0) {
    double step = 0.01;
    // The last step takes what remains and sets deltaTime to 0, which ends the loop.
    if (deltaTime <= 0.01) {
      step = deltaTime;
      deltaTime = 0;
    } else {
      deltaTime -= 0.01;
    }
    // The loss per unit of time is quadratic * speed² + linear * speed + constant. Speed 10 with
    // constant 1, linear 0.5 and quadratic 0.1 loses 16 * 0.01 in one step and becomes 9.84.
    speed -= ((FQuadratic * speed + FLinear) * speed + FConstant) * step;
  }
  return speed;
}

QString TGLDamping::AsString(const TGLDamping& damping) {
  // %f prints six decimals, so a constant of 0.5 alone gives [0.500000; 0.000000; 0.000000].
  return QString::asprintf("[%f; %f; %f]", static_cast<double>(damping.FConstant),
                           static_cast<double>(damping.FLinear), static_cast<double>(damping.FQuadratic));
}

// Stores a version, then a flag, and the three values only if at least one of them is not 0. A
// damping without effect thus takes up just the version and the flag.
void TGLDamping::WriteToFiler(TVirtualWriter& writer) const {
  const bool writeStuff = FConstant != 0 || FLinear != 0 || FQuadratic != 0;
  writer.WriteInteger(0);
  writer.WriteBoolean(writeStuff);
  if (!writeStuff) return;
  writer.WriteFloat(FConstant);
  writer.WriteFloat(FLinear);
  writer.WriteFloat(FQuadratic);
}

void TGLDamping::ReadFromFiler(TVirtualReader& reader) {
  movement_behaviours::RequireVersionZero(reader.ReadInteger(), __LINE__);
  // Starting from zeros makes a stored false flag reset the damping, so older values do not
  // survive. The fields are set after all reading is done, so a failing read leaves them as they
  // were.
  float values[3] = {0, 0, 0};
  if (reader.ReadBoolean())
    for (float& value : values) value = static_cast<float>(reader.ReadFloat());
  FConstant = values[0];
  FLinear = values[1];
  FQuadratic = values[2];
}

// ---- TGLBInertia ------------------------------------------------------------------------

namespace movement_behaviours {

class TInertiaClass : public TXCollectionItemClass {
public:
  using TXCollectionItemClass::TXCollectionItemClass;
  QString FriendlyName() const override { return QStringLiteral("Simple Inertia"); }
  QString FriendlyDescription() const override { return QStringLiteral("A simple translation and rotation inertia"); }
  // One inertia per collection is enough, as it holds the whole motion of the owner, and
  // TGLBAcceleration looks for a single one by class.
  bool UniqueItem() const override { return true; }
};

class TAccelerationClass : public TXCollectionItemClass {
public:
  using TXCollectionItemClass::TXCollectionItemClass;
  QString FriendlyName() const override { return QStringLiteral("Simple Acceleration"); }
  QString FriendlyDescription() const override { return QStringLiteral("A simple and constant acceleration"); }
  // Several may stand side by side; each adds its own vector to the speed of the same inertia.
  bool UniqueItem() const override { return false; }
};

}  // namespace movement_behaviours

const TXCollectionItemClass& TGLBInertia::StaticClass() {
  static const movement_behaviours::TInertiaClass info("TGLBInertia", &TGLBehaviour::StaticClass(),
                                                       &TXCollectionItemClass::Construct<TGLBInertia>);
  return info;
}

// The speed starts at zero, so a new inertia does not move its owner until a speed is set or a
// force or an acceleration is applied.
TGLBInertia::TGLBInertia(TXCollection* aOwner, const TXCollectionItemClass& ownClass)
    : TGLBehaviour(aOwner, ownClass),
      FTranslationSpeed(std::make_unique<TGLCoordinates3>(this, NullHmgVector, CsVector)),
      FTranslationDamping(std::make_unique<TGLDamping>(this)),
      FRotationDamping(std::make_unique<TGLDamping>(this)) {}

TGLBInertia::~TGLBInertia() = default;

void TGLBInertia::Assign(TPersistent* Source) {
  // The class must match exactly, not merely by descent. Each class has one static record, so
  // comparing addresses is enough and makes the static cast valid. The parts are copied by value
  // into this object's own instances, and the base assignment runs in every case.
  if (Source != nullptr && &Source->ClassType() == &ClassType()) {
    auto* source = static_cast<TGLBInertia*>(Source);
    FMass = source->FMass;
    FTranslationSpeed->Assign(source->FTranslationSpeed.get());
    FTurnSpeed = source->FTurnSpeed;
    FRollSpeed = source->FRollSpeed;
    FPitchSpeed = source->FPitchSpeed;
    FDampingEnabled = source->FDampingEnabled;
    FTranslationDamping->Assign(source->FTranslationDamping.get());
    FRotationDamping->Assign(source->FRotationDamping.get());
  }
  TGLBehaviour::Assign(Source);
}

// ReadFromFiler mirrors this order item by item, so any change here must be made there as well and
// needs a new version number.
void TGLBInertia::WriteToFiler(TWriter& writer) {
  TGLBehaviour::WriteToFiler(writer);
  TBinaryWriter values(writer.Stream());
  values.WriteInteger(0);
  values.WriteFloat(FMass);
  // The speed is stored only when it is not the default (0, 0, 0, 0).
  const bool speedStored = !FTranslationSpeed->Equals(NullHmgVector);
  // This second version number belongs to the translation speed, whose record is written in place
  // here.
  values.WriteInteger(0);
  values.WriteBoolean(speedStored);
  // These four are written as plain floats straight to the stream, not through the writer used for
  // the other values. The reader must take them with the matching ReadValue<float>.
  if (speedStored)
    for (int i = 0; i < 4; ++i) writer.Stream().WriteValue<float>(FTranslationSpeed->AsVector().V[i]);
  values.WriteFloat(FTurnSpeed);
  values.WriteFloat(FRollSpeed);
  values.WriteFloat(FPitchSpeed);
  values.WriteBoolean(FDampingEnabled);
  FTranslationDamping->WriteToFiler(values);
  FRotationDamping->WriteToFiler(values);
}

void TGLBInertia::ReadFromFiler(TReader& reader) {
  TGLBehaviour::ReadFromFiler(reader);
  TBinaryReader values(reader.Stream());
  movement_behaviours::RequireVersionZero(values.ReadInteger(), __LINE__);
  FMass = static_cast<float>(values.ReadFloat());
  values.ReadInteger();  // the speed's version: only 0 was ever written
  // Stays zero when the flag says that no speed was stored, and is assigned in either case, so an
  // earlier speed of this object is overwritten.
  TVector4f speed = NullHmgVector;
  if (values.ReadBoolean())
    for (int i = 0; i < 4; ++i) speed.V[i] = reader.Stream().ReadValue<float>();
  FTranslationSpeed->SetAsVector(speed);
  FTurnSpeed = static_cast<float>(values.ReadFloat());
  FRollSpeed = static_cast<float>(values.ReadFloat());
  FPitchSpeed = static_cast<float>(values.ReadFloat());
  FDampingEnabled = values.ReadBoolean();
  FTranslationDamping->ReadFromFiler(values);
  FRotationDamping->ReadFromFiler(values);
}

// Damps first and then moves the owner by the damped speeds.
void TGLBInertia::DoProgress(const TProgressTimes& progressTime) {
  const double deltaTime = progressTime.deltaTime;
  TVector4f v = NullHmgVector;
  if (FDampingEnabled) {
    const float speed = FTranslationSpeed->VectorLength();
    // Also guards the division by the speed below.
    if (speed > 0) {
      const double damped = FTranslationDamping->Calculate(speed, deltaTime);
      if (damped > 0) {
        // Scaling by the ratio slows the motion without turning it. A speed of (3, 4, 0) has
        // length 5; damped to 4 it is scaled by 0.8 to (2.4, 3.2, 0).
        FTranslationSpeed->Scale(static_cast<float>(damped / speed));
        v = FTranslationSpeed->AsVector();
      } else {
        // The damping has used up the whole speed. Stopping here keeps the object from moving
        // backwards, and v stays zero for this step.
        FTranslationSpeed->SetToZero();
      }
    }
    // The three rotations share one set of coefficients, but each is damped by its own speed.
    FTurnSpeed = movement_behaviours::DampRotation(*FRotationDamping, FTurnSpeed, deltaTime);
    FRollSpeed = movement_behaviours::DampRotation(*FRotationDamping, FRollSpeed, deltaTime);
    FPitchSpeed = movement_behaviours::DampRotation(*FRotationDamping, FPitchSpeed, deltaTime);
  } else {
    v = FTranslationSpeed->AsVector();
  }
  TGLBaseSceneObject* object = OwnerBaseSceneObject();
  // Without an owner object there is nothing to move, though the speeds above have been damped all
  // the same.
  if (object == nullptr) return;
  const float dt = static_cast<float>(deltaTime);
  // Moves by speed times time, leaving out W. The angles follow the same rule: a turn speed of 90
  // over 0.5 adds 45.
  object->Position()->AddScaledVector(dt, TVector3f{{{v.X, v.Y, v.Z}}});
  object->SetTurnAngle(object->TurnAngle() + FTurnSpeed * dt);
  object->SetRollAngle(object->RollAngle() + FRollSpeed * dt);
  object->SetPitchAngle(object->PitchAngle() + FPitchSpeed * dt);
}

// Mass plays no part here, unlike in ApplyForce: the vector is a change of speed per unit of time.
void TGLBInertia::ApplyTranslationAcceleration(double deltaTime, const TVector4f& accel) {
  FTranslationSpeed->AddScaledVector(static_cast<float>(deltaTime), accel);
}

void TGLBInertia::ApplyForce(double deltaTime, const TVector4f& force) {
  // A mass of 0 means that forces have no effect, and it also keeps the division below defined.
  // With mass 2, a force of 10 over 0.1 adds 0.5 to the speed.
  if (FMass == 0) return;
  FTranslationSpeed->AddScaledVector(static_cast<float>(deltaTime / FMass), force);
}

void TGLBInertia::ApplyTorque(double deltaTime, float turnTorque, float rollTorque, float pitchTorque) {
  if (FMass == 0) return;
  // The mass serves for all three rotations in place of separate moments of inertia.
  const double k = deltaTime / FMass;
  FTurnSpeed = static_cast<float>(FTurnSpeed + turnTorque * k);
  FRollSpeed = static_cast<float>(FRollSpeed + rollTorque * k);
  FPitchSpeed = static_cast<float>(FPitchSpeed + pitchTorque * k);
}

void TGLBInertia::MirrorTranslation() {
  const TVector4f& s = FTranslationSpeed->AsVector();
  // The negated vector is complete before the call, so it does not matter that s refers to the
  // coordinates being changed.
  FTranslationSpeed->SetAsVector(TVector4f{{{-s.X, -s.Y, -s.Z, -s.W}}});
}

// Reverses the part of the speed that runs into the surface and keeps the part along it.
// Restitution 0 removes that part, 1 returns it in full. A speed of (0, -4, 0) on the normal (0,
// 1, 0) with restitution 0.5 gives d = -4, adds 6 along the normal and ends at (0, 2, 0).
void TGLBInertia::SurfaceBounce(const TVector4f& surfaceNormal, float restitution) {
  const TVector4f& s = FTranslationSpeed->AsVector();
  const float d = s.X * surfaceNormal.X + s.Y * surfaceNormal.Y + s.Z * surfaceNormal.Z + s.W * surfaceNormal.W;
  // The object is already moving away from the surface or along it. A zero normal ends here too,
  // before the division.
  if (d >= 0) return;
  const float normSquared =
      surfaceNormal.X * surfaceNormal.X + surfaceNormal.Y * surfaceNormal.Y + surfaceNormal.Z * surfaceNormal.Z;
  // Dividing by the squared length lets the normal have any length: (0, 2, 0) in the example above
  // gives the same speed.
  FTranslationSpeed->AddScaledVector(-d / normSquared * (restitution + 1), surfaceNormal);
}

// ---- TGLBAcceleration ----------------------------------------------------------------

const TXCollectionItemClass& TGLBAcceleration::StaticClass() {
  static const movement_behaviours::TAccelerationClass info("TGLBAcceleration", &TGLBehaviour::StaticClass(),
                                                            &TXCollectionItemClass::Construct<TGLBAcceleration>);
  return info;
}

TGLBAcceleration::TGLBAcceleration(TXCollection* aOwner, const TXCollectionItemClass& ownClass)
    : TGLBehaviour(aOwner, ownClass),
      FAcceleration(std::make_unique<TGLCoordinates3>(this, NullHmgVector, CsVector)) {
  // Adding an acceleration brings its inertia along. During loading or copying this is left out,
  // because the collection's inertia arrives with the other items and one made here could come in
  // its way.
  if (aOwner != nullptr && !movement_behaviours::IsLoadingOrCopying(aOwner))
    aOwner->GetOrCreate(TGLBInertia::StaticClass());
}

TGLBAcceleration::~TGLBAcceleration() = default;

void TGLBAcceleration::Assign(TPersistent* Source) {
  // As with the inertia, only a source of exactly this class has its vector copied.
  if (Source != nullptr && &Source->ClassType() == &ClassType())
    FAcceleration->Assign(static_cast<TGLBAcceleration*>(Source)->FAcceleration.get());
  TGLBehaviour::Assign(Source);
}

void TGLBAcceleration::WriteToFiler(TWriter& writer) {
  TGLBehaviour::WriteToFiler(writer);
  TBinaryWriter values(writer.Stream());
  // The version covers this behaviour's own record; the vector behind it is stored by the
  // coordinates object in its own format.
  values.WriteInteger(0);
  FAcceleration->WriteToFiler(values);
}

void TGLBAcceleration::ReadFromFiler(TReader& reader) {
  TGLBehaviour::ReadFromFiler(reader);
  TBinaryReader values(reader.Stream());
  movement_behaviours::RequireVersionZero(values.ReadInteger(), __LINE__);
  FAcceleration->ReadFromFiler(values);
}

void TGLBAcceleration::DoProgress(const TProgressTimes& progressTime) {
  TXCollection* collection = Owner();
  if (collection == nullptr) return;
  const TXCollectionItemClass& inertiaClass = TGLBInertia::StaticClass();
  // Looked up at every step and not remembered, since the inertia may be removed or replaced in
  // between.
  const int32_t index = collection->IndexOfClass(inertiaClass);
  if (index < 0) {
    // The inertia is put back before the exception is thrown, so the next step finds it. The
    // acceleration of the current step is not applied.
    inertiaClass.Create(collection);
    throw std::runtime_error((ClassName() + " requires " + inertiaClass.ClassName() + "! (" +
                              inertiaClass.ClassName() + " was added to the Behaviours again)")
                                 .toStdString());
  }
  static_cast<TGLBInertia*>(collection->Items(index))
      ->ApplyTranslationAcceleration(progressTime.deltaTime, FAcceleration->AsVector());
}

// ---- Registration -----------------------------------------------------------------------

void MovementBehavioursUnitInitialization() {
  // Makes both classes known to the collection system; the finalization takes them out in reverse
  // order.
  RegisterXCollectionItemClass(TGLBInertia::StaticClass());
  RegisterXCollectionItemClass(TGLBAcceleration::StaticClass());
}

void MovementBehavioursUnitFinalization() {
  UnregisterXCollectionItemClass(TGLBAcceleration::StaticClass());
  UnregisterXCollectionItemClass(TGLBInertia::StaticClass());
}
