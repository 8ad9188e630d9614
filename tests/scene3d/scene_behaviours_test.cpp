// Behaviours and effects on scene objects: the two collections, adding and
// finding items, progress order, copies, and the "BehavioursData" and
// "EffectsData" properties with damaged archives.

#include "engine3d/component_streams.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/streams.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/behaviours.h"
#include "scene3d/movement_behaviours.h"
#include "tests/support/expect_assertion.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene_behaviours_test {

// Tests how a scene object holds its behaviours and effects, using small item classes that leave
// traces of what was done to them. The progress test points this shared trace at a local vector
// and the items append their names to it; null turns recording off. The archive tests write an
// object's properties to bytes, take out or rebuild one binary property with the helpers, and read
// the result into another object. Reading finds item classes by name, so those tests register the
// classes first.
std::vector<std::string>* g_trace = nullptr;

// A behaviour that records its progress steps and stores one integer.
class TTraceBehaviour : public TGLBehaviour {
public:
  explicit TTraceBehaviour(TXCollection* aOwner) : TGLBehaviour(aOwner, StaticClass()) {}
  // The function-local static gives the class one description with one address for the whole run.
  // It links to the parent's description and carries the function that constructs an item from a
  // class reference.
  static const TXCollectionItemClass& StaticClass() {
    static const TXCollectionItemClass info("TBehavioursTestTrace", &TGLBehaviour::StaticClass(),
                                            &TXCollectionItemClass::Construct<TTraceBehaviour>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
  void DoProgress(const TProgressTimes& progressTime) override {
    // Items also progress or exist in tests that record nothing, so the trace pointer is checked
    // before use.
    if (g_trace != nullptr) g_trace->push_back("behaviour " + Name().toStdString());
    lastDelta = progressTime.deltaTime;
  }
  void Assign(TPersistent* Source) override {
    // A source of another class leaves value as it is; the base class still gets the call and
    // decides what to do with it.
    if (auto* source = dynamic_cast<TTraceBehaviour*>(Source)) value = source->value;
    TGLBehaviour::Assign(Source);
  }
  // The base part goes first and the integer last. ReadFromFiler must take them in the same order,
  // since the archive has no field names to find them by.
  void WriteToFiler(TWriter& writer) override {
    TGLBehaviour::WriteToFiler(writer);
    writer.WriteInteger(value);
  }
  void ReadFromFiler(TReader& reader) override {
    TGLBehaviour::ReadFromFiler(reader);
    value = reader.ReadInteger();
  }
  // Counts the calls, so a test can tell reading an item from the later notice that loading has
  // ended.
  void Loaded() override { ++loadedCount; }
  int32_t value = 0;
  int loadedCount = 0;
  // Starts at a value no test passes as a time step, so an item that never progressed is
  // recognisable.
  double lastDelta = -1;
};

// Adds no data of its own, so its archive entry ends with what the base classes write.
class TTraceEffect : public TGLObjectEffect {
public:
  explicit TTraceEffect(TXCollection* aOwner) : TGLObjectEffect(aOwner, StaticClass()) {}
  static const TXCollectionItemClass& StaticClass() {
    static const TXCollectionItemClass info("TBehavioursTestEffect", &TGLObjectEffect::StaticClass(),
                                            &TXCollectionItemClass::Construct<TTraceEffect>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
  void DoProgress(const TProgressTimes& /*progressTime*/) override {
    if (g_trace != nullptr) g_trace->push_back("effect " + Name().toStdString());
  }
};

// The item classes of this file and of the movement behaviours, for reading.
void RegisterItemClasses() {
  // More than one test calls this in the same process, so registering a class again has to be
  // harmless.
  RegisterXCollectionItemClass(TTraceBehaviour::StaticClass());
  RegisterXCollectionItemClass(TTraceEffect::StaticClass());
  MovementBehavioursUnitInitialization();
}

// A scene object that records its progress.
class TTraceNode : public TGLBaseSceneObject {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TBehavioursTestNode", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TTraceNode>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
};

// Returns the raw property bytes with no object header around them; an empty result means that the
// object had nothing to store.
QByteArray WrittenProperties(TGLBaseSceneObject& object) {
  TMemoryStream stream;
  TWriter writer(stream);
  object.WriteDefinedProperties(writer);
  return stream.Bytes();
}

// Reads every property of bytes into object.
void ReadProperties(TGLBaseSceneObject& object, const QByteArray& bytes) {
  // Properties follow each other without a count, so the end of the bytes ends the loop. An
  // exception from a damaged property passes through to the caller.
  TMemoryStream stream(bytes);
  TReader reader(stream);
  while (stream.Position() < stream.Size()) object.ReadDefinedProperty(reader);
}

// The archive inside a binary property written by WriteDefinedProperties:
// name length, name, tag 10, 4-byte length, bytes.
QByteArray PropertyValue(const QByteArray& properties, const QString& name) {
  // The length byte is read as unsigned, since a plain char may be negative.
  const int nameLength = static_cast<uint8_t>(properties.at(0));
  EXPECT_EQ(properties.mid(1, nameLength), name.toLatin1());
  EXPECT_EQ(properties.at(1 + nameLength), 10);
  // Skips the length byte, the name, the tag and the 4-byte size. For "EffectsData" the archive
  // starts at 1 + 11 + 5 = 17.
  return properties.mid(1 + nameLength + 5);
}

// The reverse of PropertyValue: wraps archive bytes as a named binary property. The size is taken
// from the given bytes, so a shortened archive still sits in a well-formed property and the error
// must come from the archive itself.
QByteArray BinaryProperty(const QString& name, const QByteArray& value) {
  TMemoryStream stream;
  TWriter writer(stream);
  writer.WritePropName(name);
  writer.WriteValue(vaBinary);
  // Goes straight to the stream between two writer calls, so the order of the bytes depends on the
  // writer having passed on the tag already.
  stream.WriteValue<int32_t>(static_cast<int32_t>(value.size()));
  writer.Write(value.constData(), value.size());
  return stream.Bytes();
}

}  // namespace scene_behaviours_test

namespace sbeh = scene_behaviours_test;

TEST(SceneBehaviours, CollectionsAreMadeOnFirstReadOwnedByTheObjectAndNamedAfterIt) {
  TComponent form(nullptr);
  auto* object = new TGLBaseSceneObject(&form);
  TGLBehaviours* behaviours = object->Behaviours();
  ASSERT_NE(behaviours, nullptr);
  // A second read must return the same collection and not make another.
  EXPECT_EQ(object->Behaviours(), behaviours);
  EXPECT_EQ(behaviours->OwnerObject(), object);
  EXPECT_EQ(behaviours->GetOwner(), object);
  EXPECT_EQ(behaviours->ItemsClass().ClassName(), "TGLBehaviour");
  EXPECT_EQ(object->Effects()->ItemsClass().ClassName(), "TGLObjectEffect");
  // Unnamed: the class name; named: the object's path with the collection.
  EXPECT_EQ(behaviours->GetNamePath(), "TGLBehaviours");
  EXPECT_EQ(object->Effects()->GetNamePath(), "TGLObjectEffects");
  // The collections exist already when the name is set, so their paths must be worked out at each
  // call and not kept from creation.
  object->SetName("Ship");
  EXPECT_EQ(behaviours->GetNamePath(), "Ship.Behaviours");
  EXPECT_EQ(object->Effects()->GetNamePath(), "Ship.Effects");
  // Constructing an item with a collection as owner is enough to add it; no separate add call
  // follows.
  auto* item = new sbeh::TTraceBehaviour(behaviours);
  EXPECT_EQ(item->OwnerBaseSceneObject(), object);
  EXPECT_EQ(item->GetNamePath(), "Ship.Behaviours[0]");
  EXPECT_EQ(behaviours->GetBehaviour(0), item);
}

TEST(SceneBehaviours, CollectionsRefuseAnOwnerThatIsNoSceneObject) {
  TComponent form(nullptr);
  // A component that is no scene object is refused just like a null owner.
  test_support::ExpectAssertion([&] { TGLBehaviours behaviours(&form); }, "Assertion failure");
  test_support::ExpectAssertion([&] { TGLObjectEffects effects(nullptr); }, "Assertion failure");
}

TEST(SceneBehaviours, BehavioursTakeNoEffectAndEffectsTakeOnlyEffects) {
  TComponent form(nullptr);
  TGLBaseSceneObject object(&form);
  struct Case {
    const TXCollectionItemClass* itemClass;
    bool behaviours;
    bool effects;
  };
  // The two rules are not mirror images: behaviours refuse effects but accept the plain item base
  // class, while effects demand a descendant of the effect class.
  const Case cases[] = {
      {&sbeh::TTraceBehaviour::StaticClass(), true, false},
      {&TGLBInertia::StaticClass(), true, false},
      {&TGLBehaviour::StaticClass(), true, false},
      {&sbeh::TTraceEffect::StaticClass(), false, true},
      {&TGLObjectEffect::StaticClass(), false, true},
      {&TXCollectionItem::StaticClass(), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemClass->ClassName().toStdString());
    EXPECT_EQ(object.Behaviours()->CanAdd(*c.itemClass), c.behaviours);
    EXPECT_EQ(object.Effects()->CanAdd(*c.itemClass), c.effects);
  }
  test_support::ExpectAssertion([&] { object.AddNewBehaviour(sbeh::TTraceEffect::StaticClass()); }, "Assertion failure");
  test_support::ExpectAssertion([&] { object.AddNewEffect(sbeh::TTraceBehaviour::StaticClass()); }, "Assertion failure");
  // The refused calls must not leave a half-added item behind.
  EXPECT_EQ(object.Behaviours()->Count(), 0);
  EXPECT_EQ(object.Effects()->Count(), 0);
}

TEST(SceneBehaviours, ASecondUniqueBehaviourFailsWhileGetOrCreateReturnsTheFirst) {
  TComponent form(nullptr);
  TGLBaseSceneObject object(&form);
  TGLBehaviour* inertia = object.AddNewBehaviour(TGLBInertia::StaticClass());
  ASSERT_NE(inertia, nullptr);
  test_support::ExpectAssertion([&] { object.AddNewBehaviour(TGLBInertia::StaticClass()); }, "Assertion failure");
  // With a unique class already present, this is the call that succeeds: it finds the item and
  // leaves the count at 1.
  EXPECT_EQ(object.GetOrCreateBehaviour(TGLBInertia::StaticClass()), inertia);
  EXPECT_EQ(object.Behaviours()->Count(), 1);
  // Classes that are not unique come as often as asked.
  TGLBehaviour* first = object.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass());
  TGLBehaviour* second = object.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass());
  EXPECT_NE(first, second);
  // With two items of the class present, the one added first is returned.
  EXPECT_EQ(object.GetOrCreateBehaviour(sbeh::TTraceBehaviour::StaticClass()), first);
  // No effect exists yet, so this call creates one and the next call finds it.
  TGLObjectEffect* effect = object.GetOrCreateEffect(sbeh::TTraceEffect::StaticClass());
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(object.GetOrCreateEffect(sbeh::TTraceEffect::StaticClass()), effect);
  EXPECT_EQ(object.Effects()->GetEffect(0), effect);
}

TEST(SceneBehaviours, ProgressRunsChildrenThenBehavioursInOrderThenEffectsThenTheEvent) {
  TComponent form(nullptr);
  std::vector<std::string> trace;
  sbeh::g_trace = &trace;
  TGLBaseSceneObject root(&form);
  auto* child = new TGLBaseSceneObject(&form);
  root.AddChild(child);
  child->OnProgress = [&](TObject*, double, double) { trace.push_back("child"); };
  // The effect is added before the behaviours, so the expected order can only come from the
  // progress step and not from the order of adding.
  root.AddNewEffect(sbeh::TTraceEffect::StaticClass())->SetName("e");
  root.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass())->SetName("b1");
  root.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass())->SetName("b2");
  double seenDelta = 0;
  root.OnProgress = [&](TObject*, double deltaTime, double) {
    trace.push_back("object");
    seenDelta = deltaTime;
  };
  root.DoProgress(TProgressTimes{0.25, 3});
  // The trace is a local vector, so the global pointer is cleared before it could dangle.
  sbeh::g_trace = nullptr;
  EXPECT_EQ(trace, (std::vector<std::string>{"child", "behaviour b1", "behaviour b2", "effect e", "object"}));
  EXPECT_EQ(seenDelta, 0.25);
  EXPECT_EQ(static_cast<sbeh::TTraceBehaviour*>(root.Behaviours()->Items(0))->lastDelta, 0.25);
}

TEST(SceneBehaviours, AssignCopiesTheSourceCollectionsOrFreesItsOwn) {
  TComponent form(nullptr);
  TGLBaseSceneObject source(&form);
  // The cast holds because AddNewBehaviour constructs an item of the class it is given.
  auto* item = static_cast<sbeh::TTraceBehaviour*>(source.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass()));
  item->value = 42;
  item->SetName("kept");
  source.AddNewEffect(sbeh::TTraceEffect::StaticClass());

  TGLBaseSceneObject copy(&form);
  copy.Assign(&source);
  ASSERT_EQ(copy.Behaviours()->Count(), 1);
  auto* copied = dynamic_cast<sbeh::TTraceBehaviour*>(copy.Behaviours()->Items(0));
  ASSERT_NE(copied, nullptr);
  // The copy must own a new item: a different address, the same value and name, and the copy as
  // its owner.
  EXPECT_NE(copied, item);
  EXPECT_EQ(copied->value, 42);
  EXPECT_EQ(copied->Name(), "kept");
  EXPECT_EQ(copied->OwnerBaseSceneObject(), &copy);
  EXPECT_EQ(copy.Effects()->Count(), 1);

  // A source without collections leaves the copy with none: nothing is
  // stored for it any more.
  TGLBaseSceneObject bare(&form);
  copy.Assign(&bare);
  // Checked before the two reads below, because reading a collection creates it.
  EXPECT_TRUE(sbeh::WrittenProperties(copy).isEmpty());
  EXPECT_EQ(copy.Behaviours()->Count(), 0);
  EXPECT_EQ(copy.Effects()->Count(), 0);
}

TEST(SceneBehaviours, AWriteOfTheCollectionAssignsIntoTheOwnOne) {
  TComponent form(nullptr);
  TGLBaseSceneObject source(&form);
  TGLBaseSceneObject target(&form);
  static_cast<sbeh::TTraceBehaviour*>(source.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass()))->value = 7;
  TGLBehaviours* own = target.Behaviours();
  // The setter copies the items and does not take over the pointer: the target keeps its own
  // collection and the source keeps its item.
  target.SetBehaviours(source.Behaviours());
  EXPECT_EQ(target.Behaviours(), own);
  ASSERT_EQ(own->Count(), 1);
  EXPECT_EQ(static_cast<sbeh::TTraceBehaviour*>(own->Items(0))->value, 7);
  EXPECT_EQ(source.Behaviours()->Count(), 1);
}

TEST(SceneBehaviours, EmptyCollectionsWriteNoProperty) {
  TComponent form(nullptr);
  TGLBaseSceneObject object(&form);
  EXPECT_TRUE(sbeh::WrittenProperties(object).isEmpty());
  // Called only for their side effect: both collections now exist but are empty, and must still
  // write nothing.
  object.Behaviours();
  object.Effects();
  EXPECT_TRUE(sbeh::WrittenProperties(object).isEmpty());
  object.AddNewEffect(sbeh::TTraceEffect::StaticClass());
  const QByteArray written = sbeh::WrittenProperties(object);
  // Byte 0 holds the name length, so the 11 characters of the name start at 1.
  EXPECT_EQ(written.mid(1, 11), QByteArray("EffectsData"));
  EXPECT_FALSE(written.contains("BehavioursData"));
}

TEST(SceneBehaviours, CollectionsTravelThroughTheirPropertiesAndLoadedReachesTheItems) {
  sbeh::RegisterItemClasses();
  TComponent form(nullptr);
  TGLBaseSceneObject source(&form);
  auto* item = static_cast<sbeh::TTraceBehaviour*>(source.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass()));
  // A value outside the range of one signed byte, so it needs a wider integer form than the small
  // numbers in the other archives.
  item->value = -300;
  item->SetName("first");
  source.AddNewEffect(sbeh::TTraceEffect::StaticClass())->SetName("glow");
  const QByteArray written = sbeh::WrittenProperties(source);

  TGLBaseSceneObject target(&form);
  target.SetLoading(true);
  sbeh::ReadProperties(target, written);
  target.SetLoading(false);
  ASSERT_EQ(target.Behaviours()->Count(), 1);
  auto* read = dynamic_cast<sbeh::TTraceBehaviour*>(target.Behaviours()->Items(0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->value, -300);
  EXPECT_EQ(read->Name(), "first");
  ASSERT_EQ(target.Effects()->Count(), 1);
  EXPECT_EQ(target.Effects()->Items(0)->Name(), "glow");
  // The class comes back through the name in the archive, which is looked up among the registered
  // classes.
  EXPECT_EQ(target.Effects()->Items(0)->ClassType().ClassName(), "TBehavioursTestEffect");
  // Written again, the object stores the same bytes.
  EXPECT_EQ(sbeh::WrittenProperties(target), written);
  // Reading alone must not notify the items; the object's Loaded call passes the notice on, once.
  EXPECT_EQ(read->loadedCount, 0);
  target.Loaded();
  EXPECT_EQ(read->loadedCount, 1);
}

TEST(SceneBehaviours, EffectItemsCarryTwoLevelIntegersAfterTheirHeader) {
  TComponent form(nullptr);
  TGLBaseSceneObject object(&form);
  object.AddNewEffect(sbeh::TTraceEffect::StaticClass());
  const QByteArray archive = sbeh::PropertyValue(sbeh::WrittenProperties(object), "EffectsData");
  // "XCOL", version 1, count 1, the class name, then 0, "" (as an empty wide
  // string), 0, 0.
  const QByteArray className("TBehavioursTestEffect");
  // Each value starts with a type byte. 04 introduces the four bytes of "XCOL", and 02 a one-byte
  // integer, so 0201 0201 is version 1 and count 1.
  QByteArray expected = QByteArray::fromHex("0458434f4c") + QByteArray::fromHex("02010201");
  expected += char(6);
  expected += char(className.size());
  expected += className;
  // The literals are split by field: the header's 0 and the empty name with its 4-byte length,
  // then one 0 for the behaviour level and one for the effect level.
  expected += QByteArray::fromHex("0200" "1200000000" "0200" "0200");
  // Compared as hex text, so a failure prints readable bytes.
  EXPECT_EQ(archive.toHex().toStdString(), expected.toHex().toStdString());
}

TEST(SceneBehaviours, ADamagedArchiveRaisesAndLeavesTheCollectionAsItWas) {
  sbeh::RegisterItemClasses();
  TComponent form(nullptr);
  TGLBaseSceneObject source(&form);
  static_cast<sbeh::TTraceBehaviour*>(source.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass()))->value = 5;
  // With a second item, cutting the last byte damages the archive only after the first item has
  // been read whole.
  source.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass());
  const QByteArray good = sbeh::PropertyValue(sbeh::WrittenProperties(source), "BehavioursData");

  // The behaviour-level integer of the first item sits right after its
  // header: class name, 0, empty name.
  const QByteArray className("TBehavioursTestTrace");
  // 9 bytes cover the marker, version and count, 2 the string's type and length, 20 the class
  // name, 2 the integer 0 and 5 the empty name: 9 + 2 + 20 + 2 + 5 = 38.
  const int levelAt = 9 + 2 + className.size() + 2 + 5;
  ASSERT_EQ(good.mid(levelAt, 2), QByteArray::fromHex("0200"));
  QByteArray badVersion = good;
  // Changes the number and keeps its type byte, so the integer still reads well and only its value
  // is refused.
  badVersion[levelAt + 1] = 1;
  QByteArray unknownClass = good;
  // The substitute also has 20 characters, so the stored length stays right and only the lookup of
  // the class fails.
  unknownClass.replace(className, QByteArray("TBehavioursTestNone!"));

  struct Case {
    const char* what;
    QByteArray archive;
  };
  // The 7-byte cut keeps the marker (5 bytes) and the version (2) and ends just before the count.
  const Case cases[] = {
      {"short", good.left(good.size() - 1)},
      {"cut in the header", good.left(7)},
      {"version", badVersion},
      {"unknown class", unknownClass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGLBaseSceneObject target(&form);
    auto* kept = static_cast<sbeh::TTraceBehaviour*>(target.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass()));
    kept->value = 99;
    TGLBehaviours* before = target.Behaviours();
    target.SetLoading(true);
    EXPECT_ANY_THROW(sbeh::ReadProperties(target, sbeh::BinaryProperty("BehavioursData", c.archive)));
    // Reached after the exception too, since the macro above catches it.
    target.SetLoading(false);
    EXPECT_EQ(target.Behaviours(), before);
    ASSERT_EQ(target.Behaviours()->Count(), 1);
    // The same item at the same address shows that a failed read, even one that got past the first
    // item, neither cleared nor rebuilt the collection.
    EXPECT_EQ(target.Behaviours()->Items(0), kept);
    EXPECT_EQ(kept->value, 99);
  }
  // The undamaged archive does replace the collection.
  TGLBaseSceneObject target(&form);
  // One item is present beforehand, so a count of 2 afterwards means that it was replaced;
  // appending would give 3.
  target.AddNewBehaviour(sbeh::TTraceBehaviour::StaticClass());
  sbeh::ReadProperties(target, sbeh::BinaryProperty("BehavioursData", good));
  ASSERT_EQ(target.Behaviours()->Count(), 2);
  EXPECT_EQ(static_cast<sbeh::TTraceBehaviour*>(target.Behaviours()->Items(0))->value, 5);
}

TEST(SceneBehaviours, ArchivesOfVersionZeroCarryNoItemHeader) {
  sbeh::RegisterItemClasses();
  TComponent form(nullptr);
  // Count 1, the class, the behaviour level, the item's integer.
  QByteArray archive = QByteArray::fromHex("0201");
  const QByteArray className("TBehavioursTestTrace");
  archive += char(6);
  archive += char(className.size());
  archive += className;
  // 0200 is the behaviour level's 0 and 020c the item's own integer, 12. With no header integer
  // and name before them, the item must end up unnamed.
  archive += QByteArray::fromHex("0200020c");
  TGLBaseSceneObject target(&form);
  sbeh::ReadProperties(target, sbeh::BinaryProperty("BehavioursData", archive));
  ASSERT_EQ(target.Behaviours()->Count(), 1);
  EXPECT_EQ(static_cast<sbeh::TTraceBehaviour*>(target.Behaviours()->Items(0))->value, 12);
  EXPECT_EQ(target.Behaviours()->Items(0)->Name(), "");
}
