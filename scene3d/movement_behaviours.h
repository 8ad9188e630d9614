#pragma once
// Behaviours that move their scene object as time advances: TGLBInertia gives
// it a mass, a translation speed and three rotation speeds, slowed down by
// optional dampings (TGLDamping); TGLBAcceleration adds a constant
// acceleration to the object's inertia.
//
// Item data after the behaviour header (scene3d/behaviours.h), every value
// tagged as the engine's binary filer writes it (engine3d/virtual_filers.h):
//   inertia       integer 0, Mass (float), TranslationSpeed (integer 0, a
//                 boolean "not at its default" and then the four singles as 16
//                 bytes), TurnSpeed, RollSpeed, PitchSpeed (floats),
//                 DampingEnabled (boolean), TranslationDamping, RotationDamping
//   acceleration  integer 0, Acceleration (integer 0, true, 16 bytes)
//   damping       integer 0, a boolean "a coefficient is not 0" and then
//                 constant, linear, quadratic (floats)
// Version integers other than 0 raise EAssertionFailed "Assertion failure".
//
// Threads: user-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/coordinates.h"
#include "engine3d/vector_types.h"
#include "scene3d/behaviours.h"

#include <QString>

#include <memory>

class TVirtualReader;
class TVirtualWriter;

// Damping force at speed s: Constant + Linear x s + Quadratic x s^2.
class TGLDamping : public TGLUpdateAbleObject {
public:
  explicit TGLDamping(TObject* aOwner) : TGLUpdateAbleObject(aOwner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // From another damping its three coefficients; else the inherited refusal.
  void Assign(TPersistent* Source) override;
  float Constant() const { return FConstant; }
  void SetConstant(float Value) { FConstant = Value; }
  float Linear() const { return FLinear; }
  void SetLinear(float Value) { FLinear = Value; }
  float Quadratic() const { return FQuadratic; }
  void SetQuadratic(float Value) { FQuadratic = Value; }
  // Stores the three coefficients without notification.
  void SetDamping(float constant = 0, float linear = 0, float quadratic = 0);

  // The speed after deltaTime seconds, integrated in steps of at most 0.01 s
  // so that long frames do not overshoot.
  double Calculate(double speed, double deltaTime) const;
  // "[constant; linear; quadratic]", each as "%f".
  static QString AsString(const TGLDamping& damping);

  void WriteToFiler(TVirtualWriter& writer) const;
  // A stored "all zero" sets the three coefficients to 0.
  void ReadFromFiler(TVirtualReader& reader);

private:
  float FConstant = 0;
  float FLinear = 0;
  float FQuadratic = 0;
};

// Unique in a behaviours collection.
class TGLBInertia : public TGLBehaviour {
public:
  explicit TGLBInertia(TXCollection* aOwner) : TGLBInertia(aOwner, StaticClass()) {}
  ~TGLBInertia() override;
  static const TXCollectionItemClass& StaticClass();
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }

  // From an item of exactly this class: mass, speeds, DampingEnabled and both
  // dampings; then the item assignment (the name).
  void Assign(TPersistent* Source) override;
  void WriteToFiler(TWriter& writer) override;
  void ReadFromFiler(TReader& reader) override;

  float Mass() const { return FMass; }
  void SetMass(float Value) { FMass = Value; }
  TGLCoordinates3* TranslationSpeed() const { return FTranslationSpeed.get(); }
  void SetTranslationSpeed(TGLCoordinates3* Value) { FTranslationSpeed->Assign(Value); }
  float TurnSpeed() const { return FTurnSpeed; }
  void SetTurnSpeed(float Value) { FTurnSpeed = Value; }
  float RollSpeed() const { return FRollSpeed; }
  void SetRollSpeed(float Value) { FRollSpeed = Value; }
  float PitchSpeed() const { return FPitchSpeed; }
  void SetPitchSpeed(float Value) { FPitchSpeed = Value; }
  TGLDamping* TranslationDamping() const { return FTranslationDamping.get(); }
  void SetTranslationDamping(TGLDamping* Value) { FTranslationDamping->Assign(Value); }
  TGLDamping* RotationDamping() const { return FRotationDamping.get(); }
  void SetRotationDamping(TGLDamping* Value) { FRotationDamping->Assign(Value); }
  bool DampingEnabled() const { return FDampingEnabled; }
  void SetDampingEnabled(bool Value) { FDampingEnabled = Value; }

  // Damps the speeds (a translation is shortened along its direction and
  // stops rather than reverses; a rotation never passes 0), then moves the
  // object: Position, TurnAngle, RollAngle, PitchAngle in this order.
  void DoProgress(const TProgressTimes& progressTime) override;
  // TranslationSpeed += deltaTime x accel (four components).
  void ApplyTranslationAcceleration(double deltaTime, const TVector4f& accel);
  // Nothing at mass 0; else TranslationSpeed += deltaTime / Mass x force.
  void ApplyForce(double deltaTime, const TVector4f& force);
  // Nothing at mass 0; else each rotation speed += torque x deltaTime / Mass.
  void ApplyTorque(double deltaTime, float turnTorque, float rollTorque, float pitchTorque);
  // TranslationSpeed := -TranslationSpeed.
  void MirrorTranslation();
  // A speed heading into the surface is reflected about its normal, scaled
  // by restitution; a speed leaving it is kept.
  void SurfaceBounce(const TVector4f& surfaceNormal, float restitution);

protected:
  TGLBInertia(TXCollection* aOwner, const TXCollectionItemClass& ownClass);

private:
  float FMass = 1;
  std::unique_ptr<TGLCoordinates3> FTranslationSpeed;
  float FTurnSpeed = 0;
  float FRollSpeed = 0;
  float FPitchSpeed = 0;
  std::unique_ptr<TGLDamping> FTranslationDamping;
  std::unique_ptr<TGLDamping> FRotationDamping;
  bool FDampingEnabled = true;
};

// Not unique. A new acceleration brings an inertia into its collection when
// there is none, except while its object is read from a stream or copied.
class TGLBAcceleration : public TGLBehaviour {
public:
  explicit TGLBAcceleration(TXCollection* aOwner) : TGLBAcceleration(aOwner, StaticClass()) {}
  ~TGLBAcceleration() override;
  static const TXCollectionItemClass& StaticClass();
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }

  // From an item of exactly this class: the acceleration; then the name.
  void Assign(TPersistent* Source) override;
  void WriteToFiler(TWriter& writer) override;
  void ReadFromFiler(TReader& reader) override;

  TGLCoordinates3* Acceleration() const { return FAcceleration.get(); }
  void SetAcceleration(TGLCoordinates3* Value) { FAcceleration->Assign(Value); }

  // Accelerates the collection's first inertia. Without one, an inertia is
  // added and the step fails once with "<class> requires TGLBInertia! (...)".
  void DoProgress(const TProgressTimes& progressTime) override;

protected:
  TGLBAcceleration(TXCollection* aOwner, const TXCollectionItemClass& ownClass);

private:
  std::unique_ptr<TGLCoordinates3> FAcceleration;
};

// Registers the two behaviour classes for reading; the finalization removes
// them.
void MovementBehavioursUnitInitialization();
void MovementBehavioursUnitFinalization();
