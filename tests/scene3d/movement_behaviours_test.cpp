// The movement behaviours: damping integration, inertia and acceleration
// moving their object, their copies and their stored form.

#include "engine3d/component_streams.h"
#include "engine3d/engine_units.h"
#include "engine3d/virtual_filers.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/streams.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/behaviours.h"
#include "scene3d/movement_behaviours.h"
#include "scene3d/scene_units.h"
#include "tests/support/expect_assertion.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cmath>
#include <stdexcept>
#include <string>

namespace movement_behaviours_test {

// Returns the bytes of the behaviours collection alone, without a property around it, so they can
// be compared with a fixed archive.
QByteArray BehavioursArchive(TGLBaseSceneObject& object) {
  TMemoryStream stream;
  TWriter writer(stream);
  object.Behaviours()->WriteToFiler(writer);
  return stream.Bytes();
}

// Writes what the object stores through its defined properties; ReadProperties is the counterpart.
QByteArray WrittenProperties(TGLBaseSceneObject& object) {
  TMemoryStream stream;
  TWriter writer(stream);
  object.WriteDefinedProperties(writer);
  return stream.Bytes();
}

// Properties follow one another without an end mark, so reading goes on until the stream is used
// up. The loading flag keeps an acceleration from bringing an inertia of its own. If a read
// throws, the flag stays set and the caller has to clear it.
void ReadProperties(TGLBaseSceneObject& object, const QByteArray& bytes) {
  TMemoryStream stream(bytes);
  TReader reader(stream);
  object.SetLoading(true);
  while (stream.Position() < stream.Size()) object.ReadDefinedProperty(reader);
  object.SetLoading(false);
}

// The object keeps the behaviour; the caller only borrows the pointer. GoogleTest's ASSERT macros
// cannot be used in a function that returns a value, hence EXPECT.
TGLBInertia* AddInertia(TGLBaseSceneObject& object) {
  auto* inertia = dynamic_cast<TGLBInertia*>(object.AddNewBehaviour(TGLBInertia::StaticClass()));
  EXPECT_NE(inertia, nullptr);
  return inertia;
}

// The 10-byte extended value of 1.0 and of 0 after their tag. (An empty name
// is written as a wide string of no characters: tag 18 and a 4-byte 0.)
const char kOne[] = "05" "00000000000000" "80ff3f";
// Both constants are hex text for 11 bytes, so they can be joined with other hex text before it is
// converted.
const char kZero[] = "0500000000000000000000";

}  // namespace movement_behaviours_test

namespace mbt = movement_behaviours_test;

TEST(MovementBehaviours, DampingCalculatesInStepsOfAtMostTenMilliseconds) {
  TGLDamping damping(nullptr);
  // No time, no change, whatever the damping.
  damping.SetDamping(3, 2, 1);
  EXPECT_EQ(damping.Calculate(0.75, 0), 0.75);
  // A negative time counts as no time; the speed is not increased by running the damping
  // backwards.
  EXPECT_EQ(damping.Calculate(0.75, -1), 0.75);
  // 0.015 s: one step of 0.01, then one of 0.005, each from the speed so far.
  double expected = 2.0;
  // The arguments 3, 2, 1 are the constant, linear and quadratic parts. At speed 2 the damping is
  // (2 + 2) * 2 + 3 = 11, so the first step gives 2 - 0.11 = 1.89. The second takes 10.3521 *
  // 0.005 from that and leaves about 1.83824.
  expected -= ((1 * expected + 2) * expected + 3) * 0.01;
  expected -= ((1 * expected + 2) * expected + 3) * 0.005;
  EXPECT_NEAR(damping.Calculate(2.0, 0.015), expected, 1e-12);
  // Constant 1 for one second takes 0.5 down to about -0.5 (100 steps).
  damping.SetDamping(1, 0, 0);
  // Calculate itself does not stop at zero. Keeping a speed from reversing is left to the inertia,
  // as the two damping tests further down show.
  EXPECT_NEAR(damping.Calculate(0.5, 1), -0.5, 1e-9);
  // Linear damping integrated in short steps, not in one long one.
  damping.SetDamping(0, 1, 0);
  // Each of the 100 steps keeps 99 % of the speed, which leaves about 0.366. One step of a full
  // second would have given 1 - 1 = 0.
  EXPECT_NEAR(damping.Calculate(1.0, 1), std::pow(0.99, 100), 1e-9);
}

TEST(MovementBehaviours, DampingCopiesFormatsAndStores) {
  TGLDamping damping(nullptr);
  damping.SetDamping(0.5, 1.25, -2);
  EXPECT_EQ(TGLDamping::AsString(damping), "[0.500000; 1.250000; -2.000000]");
  TGLDamping copy(nullptr);
  copy.Assign(&damping);
  // These values are exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(copy.Constant(), 0.5f);
  EXPECT_EQ(copy.Linear(), 1.25f);
  EXPECT_EQ(copy.Quadratic(), -2.0f);
  EXPECT_ANY_THROW(copy.Assign(nullptr));

  TMemoryStream stream;
  {
    // One writer puts two dampings into the stream back to back, the second with all its values
    // zero. The inner scope ends the writer before the stream is measured.
    TBinaryWriter writer(stream);
    damping.WriteToFiler(writer);
    TGLDamping(nullptr).WriteToFiler(writer);
  }
  // Non-zero: 0, true, three floats; all zero: 0, false.
  EXPECT_EQ(stream.Size(), 3 + 33 + 3);
  // The short form takes three bytes, two for the 0 and one for false. The long form adds three
  // floats of 11 bytes each, which makes 3 + 33 + 3.
  EXPECT_EQ(stream.Bytes().right(3).toHex(), "020008");
  stream.Seek(0, soBeginning);
  TBinaryReader reader(stream);
  TGLDamping read(nullptr);
  // Must stop exactly after the first damping, since the second read carries on from there with
  // the same reader.
  read.ReadFromFiler(reader);
  EXPECT_EQ(TGLDamping::AsString(read), TGLDamping::AsString(damping));
  // A stored "all zero" clears what the damping held.
  read.ReadFromFiler(reader);
  EXPECT_EQ(TGLDamping::AsString(read), "[0.000000; 0.000000; 0.000000]");
}

TEST(MovementBehaviours, InertiaDescribesItselfAndIsUnique) {
  const TXCollectionItemClass& inertia = TGLBInertia::StaticClass();
  const TXCollectionItemClass& acceleration = TGLBAcceleration::StaticClass();
  EXPECT_EQ(inertia.FriendlyName(), "Simple Inertia");
  EXPECT_EQ(inertia.FriendlyDescription(), "A simple translation and rotation inertia");
  EXPECT_TRUE(inertia.UniqueItem());
  EXPECT_EQ(acceleration.FriendlyName(), "Simple Acceleration");
  EXPECT_EQ(acceleration.FriendlyDescription(), "A simple and constant acceleration");
  EXPECT_FALSE(acceleration.UniqueItem());

  TComponent form(nullptr);
  // The object has the form as its owner but lives on the stack. Declared after the form, it is
  // destroyed first and leaves the form nothing to free; the order matters in each test built this
  // way.
  TGLBaseSceneObject object(&form);
  TGLBInertia* first = mbt::AddInertia(object);
  EXPECT_EQ(first->Mass(), 1.0f);
  EXPECT_TRUE(first->DampingEnabled());
  EXPECT_FALSE(object.Behaviours()->CanAdd(inertia));
  // Constructing a second inertia directly goes round CanAdd, so the collection has to refuse it
  // itself. The count afterwards shows that the failed one left nothing behind.
  test_support::ExpectAssertion([&] { TGLBInertia second(object.Behaviours()); }, "Addition of TGLBInertia");
  EXPECT_EQ(object.Behaviours()->Count(), 1);
}

TEST(MovementBehaviours, TranslationDampingStopsTheSpeedRatherThanReversingIt) {
  TComponent form(nullptr);
  TGLBaseSceneObject object(&form);
  TGLBInertia* inertia = mbt::AddInertia(object);
  // The speed has length 0.5. A constant damping of 1 over one second would take it to -0.5, that
  // is, send the object backwards; the inertia sets it to zero instead.
  inertia->TranslationSpeed()->SetVector(0.3f, 0, 0.4f);
  inertia->TranslationDamping()->SetDamping(1, 0, 0);
  object.DoProgress(TProgressTimes{1, 1});
  EXPECT_TRUE(inertia->TranslationSpeed()->Equals(NullHmgVector)) << inertia->TranslationSpeed()->AsString().toStdString();
  // The speed is damped before the object is moved, so a speed that ends at zero moves it nowhere.
  EXPECT_FLOAT_EQ(object.Position()->X(), 0);
  EXPECT_FLOAT_EQ(object.Position()->Z(), 0);

  // A shorter step shortens the speed along its direction, and the object
  // moves by the damped speed.
  inertia->TranslationSpeed()->SetVector(0.3f, 0, 0.4f);
  // The first value is the length of the step, the second the new time. In 0.1 s the length falls
  // from 0.5 to 0.4, so both components shrink by 0.8 to 0.24 and 0.32, and the object moves a
  // tenth of that.
  object.DoProgress(TProgressTimes{0.1, 1.1});
  EXPECT_NEAR(inertia->TranslationSpeed()->X(), 0.24, 1e-5);
  EXPECT_NEAR(inertia->TranslationSpeed()->Z(), 0.32, 1e-5);
  EXPECT_NEAR(object.Position()->X(), 0.024, 1e-6);
  EXPECT_NEAR(object.Position()->Z(), 0.032, 1e-6);
  // Moving must leave W at 1, or the position would no longer be a point.
  EXPECT_FLOAT_EQ(object.Position()->W(), 1);
}

TEST(MovementBehaviours, RotationDampingApproachesZeroAndNeverPassesIt) {
  TComponent form(nullptr);
  TGLBaseSceneObject object(&form);
  TGLBInertia* inertia = mbt::AddInertia(object);
  // The damping works on the size of each speed, whatever its sign: 5 per second takes -10 to -5
  // and 10 to 5.
  inertia->RotationDamping()->SetDamping(5, 0, 0);
  inertia->SetTurnSpeed(-10);
  inertia->SetRollSpeed(10);
  inertia->SetPitchSpeed(0);
  object.DoProgress(TProgressTimes{1, 1});
  EXPECT_NEAR(inertia->TurnSpeed(), -5, 1e-4);
  EXPECT_NEAR(inertia->RollSpeed(), 5, 1e-4);
  // A speed of zero stays exactly zero; damping must not set a resting object turning.
  EXPECT_EQ(inertia->PitchSpeed(), 0);
  // The angles moved by the damped speeds.
  EXPECT_NEAR(object.TurnAngle(), -5, 1e-3);
  EXPECT_NEAR(object.RollAngle(), 5, 1e-3);
  // Two seconds could take away 10 where only 5 is left, so the speeds stop at zero. The turn
  // angle then stays at -5, because the object is moved by the speed after damping.
  object.DoProgress(TProgressTimes{2, 3});
  EXPECT_EQ(inertia->TurnSpeed(), 0);
  EXPECT_EQ(inertia->RollSpeed(), 0);
  EXPECT_NEAR(object.TurnAngle(), -5, 1e-3);
}

TEST(MovementBehaviours, WithoutDampingTheObjectMovesBySpeedTimesTime) {
  TComponent form(nullptr);
  TGLBaseSceneObject object(&form);
  TGLBInertia* inertia = mbt::AddInertia(object);
  inertia->SetDampingEnabled(false);
  // Values this large would stop the object at once, so the results below show that the switch
  // overrides them.
  inertia->TranslationDamping()->SetDamping(100, 100, 100);
  inertia->RotationDamping()->SetDamping(100, 100, 100);
  inertia->TranslationSpeed()->SetVector(1, -2, 0.5f);
  inertia->SetTurnSpeed(30);
  inertia->SetPitchSpeed(-90);
  // Four steps of 0.5 s add up to 2 s, so a speed of (1, -2, 0.5) moves the object by (2, -4, 1),
  // and turning at 30 and pitching at -90 give 60 and -180.
  for (int step = 1; step <= 4; ++step) object.DoProgress(TProgressTimes{0.5, step * 0.5});
  EXPECT_FLOAT_EQ(object.Position()->X(), 2);
  EXPECT_FLOAT_EQ(object.Position()->Y(), -4);
  EXPECT_FLOAT_EQ(object.Position()->Z(), 1);
  EXPECT_NEAR(object.TurnAngle(), 60, 1e-3);
  EXPECT_NEAR(object.PitchAngle(), -180, 1e-3);
  EXPECT_FLOAT_EQ(inertia->TranslationSpeed()->Y(), -2);
  EXPECT_EQ(inertia->TurnSpeed(), 30);
}

TEST(MovementBehaviours, ForcesTorquesMirrorAndBounce) {
  TComponent form(nullptr);
  TGLBaseSceneObject object(&form);
  TGLBInertia* inertia = mbt::AddInertia(object);
  inertia->SetMass(2);
  // The speed changes by force * time / mass: 4 * 0.5 / 2 = 1 and -8 * 0.5 / 2 = -2.
  inertia->ApplyForce(0.5, TVector4f{4, 0, -8, 0});
  EXPECT_TRUE(inertia->TranslationSpeed()->Equals(TVector4f{1, 0, -2, 0}));
  // After the time come the torques for turn, roll and pitch in that order, each divided by the
  // mass of 2.
  inertia->ApplyTorque(1, 2, 4, -6);
  EXPECT_EQ(inertia->TurnSpeed(), 1);
  EXPECT_EQ(inertia->RollSpeed(), 2);
  EXPECT_EQ(inertia->PitchSpeed(), -3);
  // An acceleration is not divided by the mass: 2 s of (1, 1, 1) added to (1, 0, -2) gives (3, 2,
  // 0).
  inertia->ApplyTranslationAcceleration(2, TVector4f{1, 1, 1, 0});
  EXPECT_TRUE(inertia->TranslationSpeed()->Equals(TVector4f{3, 2, 0, 0}));
  inertia->MirrorTranslation();
  EXPECT_EQ(inertia->TranslationSpeed()->X(), -3);
  EXPECT_EQ(inertia->TranslationSpeed()->Y(), -2);
  // Negating 0 may give -0, which still compares equal to 0.
  EXPECT_EQ(inertia->TranslationSpeed()->Z(), 0);

  // Mass 0: forces and torques do nothing.
  inertia->SetMass(0);
  // Dividing by this mass would make the speeds infinite, so the unchanged values show that the
  // division is left out.
  inertia->ApplyForce(1, TVector4f{5, 5, 5, 0});
  inertia->ApplyTorque(1, 5, 5, 5);
  EXPECT_FLOAT_EQ(inertia->TranslationSpeed()->X(), -3);
  EXPECT_EQ(inertia->TurnSpeed(), 1);

  struct Case {
    TVector4f speed;
    TVector4f normal;
    float restitution;
    TVector4f expected;
  };
  // A speed heading into the surface loses (1 + restitution) times its part along the unit normal.
  // For y = -4 and restitution 0.5 that is -4 + 1.5 * 4 = 2. The normal has to be brought to unit
  // length first; used as it is, the one of length 2 would turn -2 into 14.
  const Case cases[] = {
      {{1, -2, 0, 0}, {0, 1, 0, 0}, 1, {1, 2, 0, 0}},
      {{1, 2, 0, 0}, {0, 1, 0, 0}, 1, {1, 2, 0, 0}},   // leaving the surface
      {{1, -2, 0, 0}, {0, 2, 0, 0}, 1, {1, 2, 0, 0}},  // a normal of any length
      {{1, -2, 0, 0}, {0, 1, 0, 0}, 0, {1, 0, 0, 0}},  // no restitution: slides
      {{0, -4, 0, 0}, {0, 1, 0, 0}, 0.5f, {0, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    // Each case starts from its own speed, so the result of the previous bounce does not carry
    // over.
    inertia->TranslationSpeed()->SetAsVector(c.speed);
    inertia->SurfaceBounce(c.normal, c.restitution);
    const TVector4f& got = inertia->TranslationSpeed()->AsVector();
    EXPECT_FLOAT_EQ(got.X, c.expected.X);
    EXPECT_FLOAT_EQ(got.Y, c.expected.Y);
    EXPECT_FLOAT_EQ(got.Z, c.expected.Z);
  }
}

TEST(MovementBehaviours, ParticleTemplateArchiveHasTheStoredBytesAndReadsBack) {
  // Reading finds the class of an item by its name, so the unit must be registered first. Each
  // test that reads does this itself, because another test in this program removes the
  // registration.
  MovementBehavioursUnitInitialization();
  TComponent form(nullptr);
  TGLBaseSceneObject object(&form);
  mbt::AddInertia(object);
  const QByteArray archive = mbt::BehavioursArchive(object);
  // The expected bytes are spelled out instead of being produced by the writer, so a change of the
  // stored format shows up even if writer and reader change together.
  const QByteArray expected = QByteArray::fromHex(
      QByteArray("0458434f4c") + "0201" + "0201" + "060b" + QByteArray("TGLBInertia").toHex() +
      "0200" + "1200000000" + "0200" + "0200" + mbt::kOne + "020008" + mbt::kZero + mbt::kZero + mbt::kZero + "09" +
      "020008" + "020008");
  // Compared as hex text, a difference can be read in the failure message.
  EXPECT_EQ(archive.toHex().toStdString(), expected.toHex().toStdString());
  EXPECT_EQ(archive.size(), 87);

  TGLBaseSceneObject read(&form);
  TMemoryStream stream(archive);
  TReader reader(stream);
  read.Behaviours()->ReadFromFiler(reader);
  // The reader has to use up the archive exactly; a byte too few or too many would shift whatever
  // is stored after it.
  EXPECT_EQ(stream.Position(), stream.Size());
  ASSERT_EQ(read.Behaviours()->Count(), 1);
  auto* inertia = dynamic_cast<TGLBInertia*>(read.Behaviours()->Items(0));
  ASSERT_NE(inertia, nullptr);
  EXPECT_EQ(inertia->Mass(), 1.0f);
  EXPECT_TRUE(inertia->DampingEnabled());
  // Writing the read object again must give the same bytes, which also covers values not checked
  // one by one above.
  EXPECT_EQ(mbt::BehavioursArchive(read), archive);
}

TEST(MovementBehaviours, InertiaAndAccelerationSurviveACopyAndTheirProperty) {
  MovementBehavioursUnitInitialization();
  TComponent form(nullptr);
  TGLBaseSceneObject source(&form);
  TGLBInertia* inertia = mbt::AddInertia(source);
  inertia->SetName("drift");
  inertia->SetMass(2.5f);
  inertia->TranslationSpeed()->SetVector(1, 2, 3);
  inertia->SetTurnSpeed(4);
  inertia->SetRollSpeed(5);
  inertia->SetPitchSpeed(6);
  inertia->SetDampingEnabled(false);
  inertia->TranslationDamping()->SetDamping(0.1f, 0.2f, 0.3f);
  inertia->RotationDamping()->SetDamping(0, 0, 7);
  // The inertia is already there, so the acceleration does not add another and the count below is
  // 2.
  auto* acceleration = dynamic_cast<TGLBAcceleration*>(source.AddNewBehaviour(TGLBAcceleration::StaticClass()));
  ASSERT_NE(acceleration, nullptr);
  acceleration->Acceleration()->SetVector(0, -9.75f, 0);
  ASSERT_EQ(source.Behaviours()->Count(), 2);

  TGLBaseSceneObject copy(&form);
  copy.Assign(&source);
  TGLBaseSceneObject read(&form);
  // The properties are written from the copy, not the source, so a value lost in either step is
  // missing from the last object.
  mbt::ReadProperties(read, mbt::WrittenProperties(copy));
  for (TGLBaseSceneObject* object : {&copy, &read}) {
    ASSERT_EQ(object->Behaviours()->Count(), 2);
    // The order of the items has to survive as well: the inertia first, then the acceleration.
    auto* i = dynamic_cast<TGLBInertia*>(object->Behaviours()->Items(0));
    auto* a = dynamic_cast<TGLBAcceleration*>(object->Behaviours()->Items(1));
    ASSERT_NE(i, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(i->Name(), "drift");
    EXPECT_EQ(i->Mass(), 2.5f);
    EXPECT_TRUE(i->TranslationSpeed()->Equals(TVector4f{1, 2, 3, 0}));
    EXPECT_EQ(i->TurnSpeed(), 4);
    EXPECT_EQ(i->RollSpeed(), 5);
    EXPECT_EQ(i->PitchSpeed(), 6);
    EXPECT_FALSE(i->DampingEnabled());
    EXPECT_EQ(TGLDamping::AsString(*i->TranslationDamping()), "[0.100000; 0.200000; 0.300000]");
    EXPECT_EQ(TGLDamping::AsString(*i->RotationDamping()), "[0.000000; 0.000000; 7.000000]");
    EXPECT_TRUE(a->Acceleration()->Equals(TVector4f{0, -9.75f, 0, 0}));
  }
  // The copy's acceleration drives the copy's inertia, not the source's.
  copy.DoProgress(TProgressTimes{1, 1});
  auto* copiedInertia = static_cast<TGLBInertia*>(copy.Behaviours()->Items(0));
  // Damping is off, so one second of -9.75 turns the copied speed of 2 into -7.75. The source
  // keeps its 2, which shows that the two share neither behaviour nor vector.
  EXPECT_FLOAT_EQ(copiedInertia->TranslationSpeed()->Y(), 2 - 9.75f);
  EXPECT_FLOAT_EQ(inertia->TranslationSpeed()->Y(), 2);
}

TEST(MovementBehaviours, AnAccelerationBringsItsInertiaExceptWhenRead) {
  TComponent form(nullptr);
  TGLBaseSceneObject object(&form);
  object.AddNewBehaviour(TGLBAcceleration::StaticClass());
  // The acceleration is at index 0 and the inertia it brought follows at index 1.
  ASSERT_EQ(object.Behaviours()->Count(), 2);
  EXPECT_NE(dynamic_cast<TGLBInertia*>(object.Behaviours()->Items(1)), nullptr);
  // A second acceleration finds the inertia there.
  object.AddNewBehaviour(TGLBAcceleration::StaticClass());
  EXPECT_EQ(object.Behaviours()->Count(), 3);
  // Copied in the order it stands, the collection keeps its items as they are.
  TGLBaseSceneObject copy(&form);
  // The acceleration is copied before the inertia that follows it. If it brought one of its own
  // here too, the unique inertia from the source would meet one already in the collection.
  copy.Assign(&object);
  ASSERT_EQ(copy.Behaviours()->Count(), 3);
  EXPECT_EQ(copy.Behaviours()->Items(1)->ClassType().ClassName(), "TGLBInertia");
  // So does its stored form, read into an object nobody marked as loading.
  MovementBehavioursUnitInitialization();
  TGLBaseSceneObject read(&form);
  TMemoryStream stream(mbt::WrittenProperties(object));
  TReader reader(stream);
  // Reading directly, without ReadProperties, leaves the loading flag off, so the collection
  // itself has to hold back the extra inertia.
  read.ReadDefinedProperty(reader);
  ASSERT_EQ(read.Behaviours()->Count(), 3);
  EXPECT_EQ(read.Behaviours()->Items(0)->ClassType().ClassName(), "TGLBAcceleration");
  EXPECT_EQ(read.Behaviours()->Items(1)->ClassType().ClassName(), "TGLBInertia");
  // Reading must not leave the object marked as loading when it was not so before.
  EXPECT_FALSE(read.IsLoading());
  // While its object is being read, an acceleration comes alone.
  TGLBaseSceneObject loading(&form);
  loading.SetLoading(true);
  loading.AddNewBehaviour(TGLBAcceleration::StaticClass());
  loading.SetLoading(false);
  EXPECT_EQ(loading.Behaviours()->Count(), 1);
}

TEST(MovementBehaviours, AnAccelerationReadWithoutInertiaFailsOnceThenMovesItsObject) {
  MovementBehavioursUnitInitialization();
  TComponent form(nullptr);
  TGLBaseSceneObject source(&form);
  auto* acceleration = dynamic_cast<TGLBAcceleration*>(source.AddNewBehaviour(TGLBAcceleration::StaticClass()));
  ASSERT_NE(acceleration, nullptr);
  acceleration->Acceleration()->SetVector(2, 0, 0);
  source.Behaviours()->Delete(1);  // the inertia it brought
  ASSERT_EQ(source.Behaviours()->Count(), 1);

  TGLBaseSceneObject object(&form);
  // The loading flag is set during this read, so the acceleration arrives without an inertia and
  // the count stays at 1.
  mbt::ReadProperties(object, mbt::WrittenProperties(source));
  ASSERT_EQ(object.Behaviours()->Count(), 1);
  // Caught by hand rather than with EXPECT_THROW, because the message is checked too. Getting past
  // DoProgress without an exception is itself a failure.
  try {
    object.DoProgress(TProgressTimes{0.5, 0.5});
    ADD_FAILURE() << "the first progress should fail";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "TGLBAcceleration requires TGLBInertia! (TGLBInertia was added to the Behaviours again)");
  }
  // The failed step has repaired the collection by adding the inertia, although it did not move
  // the object.
  ASSERT_EQ(object.Behaviours()->Count(), 2);
  auto* inertia = dynamic_cast<TGLBInertia*>(object.Behaviours()->Items(1));
  ASSERT_NE(inertia, nullptr);
  EXPECT_FLOAT_EQ(object.Position()->X(), 0);
  // The next step works: the acceleration speeds the inertia up, which moves
  // the object with the speed it has after that.
  object.DoProgress(TProgressTimes{0.5, 1});
  // An acceleration of 2 for 0.5 s gives a speed of 1, and 0.5 s at that speed moves the object by
  // 0.5. Moving before speeding up would have left it at 0.
  EXPECT_FLOAT_EQ(inertia->TranslationSpeed()->X(), 1);
  EXPECT_FLOAT_EQ(object.Position()->X(), 0.5f);
  EXPECT_EQ(object.Behaviours()->Count(), 2);
}

TEST(MovementBehaviours, TheUnitRegistersBothClassesForReadingAndItsEndRemovesThem) {
  // Earlier tests may have registered the classes, so the test removes them first to start from a
  // known state.
  MovementBehavioursUnitFinalization();
  EXPECT_EQ(FindXCollectionItemClass("TGLBInertia"), nullptr);
  EXPECT_EQ(FindXCollectionItemClass("TGLBAcceleration"), nullptr);
  TComponent form(nullptr);
  TGLBaseSceneObject source(&form);
  mbt::AddInertia(source);
  TGLBaseSceneObject target(&form);
  EXPECT_ANY_THROW(mbt::ReadProperties(target, mbt::WrittenProperties(source)));
  // The exception skipped the end of ReadProperties, so the flag it had set is cleared here.
  target.SetLoading(false);
  // Puts the classes back for the rest of this test and for tests that run after it in the same
  // process.
  MovementBehavioursUnitInitialization();
  // The registry hands out the one static description of the class, so the addresses are compared.
  EXPECT_EQ(FindXCollectionItemClass("TGLBInertia"), &TGLBInertia::StaticClass());
  EXPECT_EQ(FindXCollectionItemClass("TGLBAcceleration"), &TGLBAcceleration::StaticClass());
  // The same target is read again, so a count of 1 also shows that the failed read left no item
  // behind.
  mbt::ReadProperties(target, mbt::WrittenProperties(source));
  EXPECT_EQ(target.Behaviours()->Count(), 1);
}

// The programs' 3D start-up announces the movement behaviours, so a scene file
// that holds them reads without the test's own registration.
TEST(MovementBehaviours, TheProgramsStartUpAnnouncesThem) {
  // Without removing the classes first, a registration left by another test would let the checks
  // below pass even if the start-up did nothing. The assertion on the next line makes sure they
  // are gone.
  SceneModuleShutdown(QStringLiteral("behaviours"));
  ASSERT_EQ(FindXCollectionItemClass("TGLBInertia"), nullptr);
  EngineStartup();
  SceneGraphStartup();
  EXPECT_EQ(FindXCollectionItemClass("TGLBInertia"), &TGLBInertia::StaticClass());
  EXPECT_EQ(FindXCollectionItemClass("TGLBAcceleration"), &TGLBAcceleration::StaticClass());
}
