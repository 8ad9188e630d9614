// Scenes saved and read back: binary and text streams and files, only the
// values that differ from the defaults stored, references and behaviours
// restored, and damaged or foreign input refused while the scene keeps what it
// had.

#include "engine3d/application_file_io.h"
#include "engine3d/component_tree.h"
#include "engine3d/xcollection.h"
#include "scene3d/behaviours.h"
#include "engine3d/material.h"
#include "engine3d/material_properties.h"
#include "scene3d/camera.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/direct_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/read_error_of.h"
#include "tests/scene3d/scene_stream_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scene_stream_test {

// A behaviour that stores one integer of its own.
class TCountingBehaviour : public TGLBehaviour {
public:
  explicit TCountingBehaviour(TXCollection* aOwner) : TGLBehaviour(aOwner, StaticClass()) {}
  // The record is a function-local static, so it is built on first use and every call returns the
  // same object. Registration, unregistration and AddNewBehaviour all refer to this one record.
  static const TXCollectionItemClass& StaticClass() {
    static const TXCollectionItemClass info("TSceneStreamTestCounting", &TGLBehaviour::StaticClass(),
                                            &TXCollectionItemClass::Construct<TCountingBehaviour>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
  // The check comes before the base class writes, so a negative value throws with none of this
  // behaviour's own data written. Otherwise the base data goes first and the integer after it, the
  // order ReadFromFiler relies on.
  void WriteToFiler(TWriter& writer) override {
    // A negative value stands for data that cannot be written.
    if (value < 0) throw EWriteError();
    TGLBehaviour::WriteToFiler(writer);
    writer.WriteInteger(value);
  }
  // Reads in exactly the order WriteToFiler wrote: base data, then the integer. A field added to
  // one of the two must be added at the same place in the other, or the reads that follow get out
  // of step.
  void ReadFromFiler(TReader& reader) override {
    TGLBehaviour::ReadFromFiler(reader);
    value = reader.ReadInteger();
  }
  int32_t value = 0;
};

// A drawn object: it carries a material.
class TSolid : public TGLStageObject {
public:
  using TGLStageObject::TGLStageObject;
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TSceneStreamTestSolid", &TGLStageObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TSolid>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
};

// The tree as "Name: Class" lines, indented by depth.
void Describe(TGLBaseSceneObject* node, int depth, std::vector<std::string>& out) {
  // Each child is listed before its own children, and siblings keep their stored order, so a
  // change of order shows up as well as a lost object. The node passed in is not listed itself. At
  // depth 1 a line starts with two spaces, as in "  Inner: TGLRenderPoint".
  for (int32_t i = 0; i < node->Count(); ++i) {
    TGLBaseSceneObject* child = node->Children(i);
    out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + child->Name().toStdString() + ": " +
                  child->ClassName().toStdString());
    Describe(child, depth + 1, out);
  }
}

// Starts below the scene's root object, so the top-level objects have depth 0 and no indent.
std::vector<std::string> TreeOf(TGLStage& scene) {
  std::vector<std::string> out;
  Describe(scene.Objects(), 0, out);
  return out;
}

using scene3d_test_support::Saved;

using scene3d_test_support::TSceneOnForm;

// The scene the saving tests share: a camera aiming at a target, a spot light
// with a coloured diffuse, a proxy of a master, nested objects with a
// behaviour.
void BuildSample(TSceneOnForm& s) {
  TGLStage& scene = *s.scene;
  // Every value set here is one the storage test expects to find in the stream. Changing or adding
  // one also means updating ExpectSample and the property lists in that test.
  scene.SetObjectsSorting(osNone);
  auto* holder = s.Add<TGLRenderPoint>(scene.Objects(), "Holder");
  holder->Position()->SetPoint(1, 2, 3);
  auto* inner = s.Add<TGLRenderPoint>(holder, "Inner");
  inner->SetVisible(false);
  inner->SetTagFloat(2.5f);
  // The cast holds because the behaviour is created from TCountingBehaviour's own class record.
  // The value 7 is positive, so it can be written, and differs from the initial 0, so a behaviour
  // that was created but not read would be noticed.
  static_cast<TCountingBehaviour*>(inner->AddNewBehaviour(TCountingBehaviour::StaticClass()))->value = 7;
  s.Add<TGLDirectOpenGL>(holder, "Drawer")->SetBlend(true);
  auto* camera = s.Add<TGLCamera>(scene.Objects(), "Camera1");
  camera->Position()->SetPoint(0, 0, 10);
  // The target is a plain pointer here but is stored by name, as "TargetObject = Holder" in the
  // text form. Reading has to find the object of that name again.
  camera->SetTargetObject(holder);
  camera->SetSceneScale(2);
  auto* light = s.Add<TGLLightSource>(scene.Objects(), "LightSource1");
  light->Diffuse()->SetColor(TVector4f{{{1, 0.5f, 0, 1}}});
  light->SetSpotCutOff(45);
  light->Position()->SetPoint(4, 5, 6);
  auto* proxy = s.Add<TGLProxyObject>(scene.Objects(), "GLProxyObject1");
  proxy->SetMasterObject(holder);
  proxy->SetProxyOptions(TGLProxyObjectOptions{pooObjects});
  proxy->Position()->SetPoint(-3, 0, 0);
}

// Must match the order of the Add calls in BuildSample, with the children of Holder directly below
// it.
const std::vector<std::string> kSampleTree = {
    "Holder: TGLRenderPoint", "  Inner: TGLRenderPoint", "  Drawer: TGLDirectOpenGL", "Camera1: TGLCamera",
    "LightSource1: TGLLightSource", "GLProxyObject1: TGLProxyObject"};

// What the tests check of a scene read back from the sample.
void ExpectSample(TSceneOnForm& s) {
  // The ASSERT lines return from this function only. A caller carries on after a fatal failure
  // here, so its later checks still run.
  EXPECT_EQ(TreeOf(*s.scene), kSampleTree);
  EXPECT_EQ(s.scene->ObjectsSorting(), osNone);
  auto* holder = s.Find<TGLRenderPoint>("Holder");
  ASSERT_NE(holder, nullptr);
  // Objects that were read must belong to the form, just as those made by TSceneOnForm::Add do,
  // and not merely hang in the scene's tree.
  EXPECT_EQ(holder->Owner(), s.form.get());
  EXPECT_FLOAT_EQ(holder->Position()->AsVector().Z, 3);
  auto* inner = s.Find<TGLRenderPoint>("Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(inner->Visible());
  EXPECT_FLOAT_EQ(inner->TagFloat(), 2.5f);
  ASSERT_EQ(inner->Behaviours()->Count(), 1);
  auto* behaviour = dynamic_cast<TCountingBehaviour*>(inner->Behaviours()->GetBehaviour(0));
  ASSERT_NE(behaviour, nullptr);
  EXPECT_EQ(behaviour->value, 7);
  EXPECT_TRUE(s.Find<TGLDirectOpenGL>("Drawer")->Blend());
  auto* camera = s.Find<TGLCamera>("Camera1");
  // Compares pointers, so the reference must lead to the Holder of this scene and not to an object
  // of the scene that was saved.
  EXPECT_EQ(camera->TargetObject(), holder);
  EXPECT_FLOAT_EQ(camera->SceneScale(), 2);
  auto* light = s.Find<TGLLightSource>("LightSource1");
  EXPECT_FLOAT_EQ(light->Diffuse()->Color().Y, 0.5f);
  EXPECT_FLOAT_EQ(light->SpotCutOff(), 45);
  // The light's ID is its index in the scene's list of lights. A light that was read must have
  // been entered there, not just placed in the tree.
  EXPECT_EQ(s.scene->Lights()[static_cast<size_t>(light->LightID())], light);
  auto* proxy = s.Find<TGLProxyObject>("GLProxyObject1");
  EXPECT_EQ(proxy->MasterObject(), holder);
  EXPECT_EQ(proxy->ProxyOptions().Bits(), TGLProxyObjectOptions{pooObjects}.Bits());
}

using engine_test_support::StreamErrorOf;

// Changes only the first match and works on its own copy, so the caller's bytes stay intact. Both
// patterns end at their first zero byte, so neither can contain one. A pattern that is not found
// fails the test, which shows when a case no longer fits the stream's layout.
QByteArray Replaced(QByteArray bytes, const char* from, const char* to) {
  const qsizetype at = bytes.indexOf(from);
  EXPECT_GE(at, 0) << from;
  return bytes.replace(at, static_cast<qsizetype>(qstrlen(from)), to);
}

// Fails every write past its first bytes.
class TFailingStream : public TMemoryStream {
public:
  // Refuses a whole write that would end beyond byte 8: at position 6, two bytes still go in and
  // three are refused with a count of 0. It reports the failure by that count and does not throw,
  // so EWriteError has to come from the code that writes.
  int64_t Write(const void* buffer, int64_t count) override {
    if (Position() + count > 8) return 0;
    return TMemoryStream::Write(buffer, count);
  }
};

// Gives each test a fresh temporary folder and a registered counting behaviour, and undoes the
// process-wide settings afterwards. The folder is deleted together with the fixture.
class SceneStream : public ::testing::Test {
protected:
  void SetUp() override {
    SceneUnitInitialization();
    // Streams name behaviours by class, so the class has to be registered before a scene that uses
    // it is read.
    RegisterXCollectionItemClass(TCountingBehaviour::StaticClass());
    // A fatal failure in SetUp keeps the test body from running without a folder. TearDown still
    // runs.
    ASSERT_TRUE(folder.isValid());
  }
  void TearDown() override {
    // The hook is shared by the whole process. Clearing it here covers a test that returned early,
    // so later tests write real files again.
    SetDataFileStreamHook({});
    UnregisterXCollectionItemClass(TCountingBehaviour::StaticClass());
  }
  QString PathOf(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

  QTemporaryDir folder;
};

}  // namespace scene_stream_test

namespace sst2 = scene_stream_test;
using sst2::SceneStream;

TEST_F(SceneStream, ASavedSceneReadsBackWithItsTreeValuesReferencesAndBehaviours) {
  sst2::TSceneOnForm original;
  sst2::BuildSample(original);
  const QByteArray bytes = sst2::Saved(*original.scene);

  sst2::TSceneOnForm copy;
  // An object that is there before loading. Loading replaces the scene's content, so this light
  // must vanish from the tree and from the form's components as well, or its name would remain
  // taken.
  copy.Add<TGLLightSource>(copy.scene->Objects(), "OldLight");
  TMemoryStream stream(bytes);
  copy.scene->LoadFromStream(stream);
  sst2::ExpectSample(copy);
  EXPECT_EQ(copy.scene->FindSceneObject(QStringLiteral("OldLight")), nullptr);
  EXPECT_EQ(copy.form->FindComponent(QStringLiteral("OldLight")), nullptr);
  // Everything that was read is written again the same way.
  EXPECT_EQ(sst2::Saved(*copy.scene).toHex().toStdString(), bytes.toHex().toStdString());
}

TEST_F(SceneStream, OnlyValuesThatDifferFromTheDefaultsAreStored) {
  sst2::TSceneOnForm original;
  sst2::BuildSample(original);
  TMemoryStream stream(sst2::Saved(*original.scene));
  // Parses the stream into plain objects and properties without building a scene, so the test sees
  // what was stored and not what loading made of it.
  const TStreamObject tree = ReadComponentStream(stream);
  auto namesOf = [](const TStreamObject& object) {
    std::vector<std::string> names;
    for (const TStreamProperty& p : object.Properties) names.push_back(p.Name.toStdString());
    return names;
  };
  EXPECT_EQ(tree.ClassName, QStringLiteral("TGLStage"));
  EXPECT_EQ(namesOf(tree), (std::vector<std::string>{"ObjectsSorting"}));
  // Three objects besides the camera at the top level: Holder, LightSource1 and GLProxyObject1.
  // Holder's two children are counted under Holder.
  ASSERT_EQ(tree.Children.size(), 3u + 1u);
  // The lists are compared in order, so they pin the order of writing too. The camera stores
  // DepthOfView and FocalLength although BuildSample sets neither. The entries refer into tree,
  // which has to outlive them.
  const struct {
    const TStreamObject& object;
    std::vector<std::string> names;
  } cases[] = {
      {tree.Children[0], {"Position.Coordinates"}},
      {tree.Children[0].Children[0], {"TagFloat", "Visible", "BehavioursData"}},
      {tree.Children[0].Children[1], {"Blend"}},
      {tree.Children[1], {"DepthOfView", "FocalLength", "SceneScale", "TargetObject", "Position.Coordinates"}},
      {tree.Children[2], {"Diffuse.Color", "Position.Coordinates", "SpotCutOff"}},
      {tree.Children[3], {"MasterObject", "ProxyOptions", "Position.Coordinates"}},
  };
  for (const auto& c : cases) EXPECT_EQ(namesOf(c.object), c.names) << c.object.Name.toStdString();
}

TEST_F(SceneStream, TextFilesShowTheObjectsAndReadBackToTheSameScene) {
  sst2::TSceneOnForm original;
  sst2::BuildSample(original);
  const QString path = PathOf("scene.txt");
  original.scene->SaveToTextFile(path);
  QFile file(path);
  // Opened without text translation, so the line ends are compared exactly as they were written.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.startsWith(QStringLiteral("object Scene1: TGLStage\n  ObjectsSorting = osNone\n")))
      << text.toStdString();
  // Colours and positions appear as the raw bytes of four singles, low byte first: 0000803F is 1
  // and 0000003F is 0.5, which gives the diffuse 1, 0.5, 0, 1. The position 4, 5, 6 is followed by
  // a fourth component of 1.
  EXPECT_TRUE(text.contains(QStringLiteral("  object LightSource1: TGLLightSource\n"
                                           "    Diffuse.Color = {\n"
                                           "      0000803F0000003F000000000000803F}\n"
                                           "    Position.Coordinates = {\n"
                                           "      000080400000A0400000C0400000803F}\n"
                                           "    SpotCutOff = 45s\n"
                                           "  end\n")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("    TargetObject = Holder\n"))) << text.toStdString();

  sst2::TSceneOnForm copy;
  copy.scene->LoadFromTextFile(path);
  sst2::ExpectSample(copy);
  EXPECT_EQ(sst2::Saved(*copy.scene), sst2::Saved(*original.scene));
}

TEST_F(SceneStream, BinaryFilesLoadWithOrWithoutAResourceHeader) {
  sst2::TSceneOnForm original;
  sst2::BuildSample(original);
  const QString plain = PathOf("scene.bin");
  original.scene->SaveToFile(plain);
  QFile saved(plain);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_EQ(bytes, sst2::Saved(*original.scene));
  // The saved file must be the only one left in the folder, so a save that uses a helper file has
  // to remove it.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("scene.bin")});

  const QString withHeader = PathOf("scene.res");
  QFile resource(withHeader);
  ASSERT_TRUE(resource.open(QIODevice::WriteOnly));
  // A resource header: marker bytes, the name with its closing zero, flags, then the size. The
  // zero is appended as a one-byte array because a C string would end before it.
  QByteArray header = QByteArray::fromHex("ff0a00") + "SCENE1" + QByteArray(1, '\0') + QByteArray::fromHex("3010");
  // Counts the scene's bytes only, not the header. It is copied in the host's byte order, which
  // matches the file format on little-endian machines.
  const auto size = static_cast<uint32_t>(bytes.size());
  header.append(reinterpret_cast<const char*>(&size), 4);
  resource.write(header + bytes);
  // Closing flushes the buffered bytes, so the load below sees the whole file.
  resource.close();

  // The same call loads both files, so the loader has to tell from the content whether a header is
  // present.
  for (const QString& path : {plain, withHeader}) {
    sst2::TSceneOnForm copy;
    copy.scene->LoadFromFile(path);
    sst2::ExpectSample(copy);
  }
}

TEST_F(SceneStream, DamagedOrForeignStreamsFailAndTheSceneKeepsItsObjects) {
  sst2::TSceneOnForm original;
  sst2::BuildSample(original);
  const QByteArray good = sst2::Saved(*original.scene);

  sst2::TSceneOnForm kept;
  sst2::BuildSample(kept);
  // Held across all the failing loads. Comparing against this pointer later shows that the scene
  // kept the very same light, not an equal one built anew.
  auto* light = kept.Find<TGLLightSource>("LightSource1");
  auto expectKept = [&](const std::string& what) {
    EXPECT_EQ(sst2::TreeOf(*kept.scene), sst2::kSampleTree) << what;
    EXPECT_TRUE(light->Shining()) << what;
    EXPECT_EQ(kept.scene->Lights()[0], light) << what;
    EXPECT_EQ(kept.Find<TGLCamera>("Camera1")->TargetObject(), kept.Find<TGLRenderPoint>("Holder")) << what;
  };

  // Tries every proper prefix, from the empty stream to one lacking just the last byte. The
  // complete stream is left out because it would load.
  for (qsizetype cut = 0; cut < good.size(); ++cut) {
    TMemoryStream stream(good.left(cut));
    EXPECT_THROW(kept.scene->LoadFromStream(stream), EReadError) << "cut at " << cut;
    // Stops at the first failure, since a scene that was changed by one bad load would make the
    // remaining cuts meaningless.
    if (::testing::Test::HasFailure()) break;
  }
  expectKept("after the cut streams");

  // Most edits keep the length, so just the named item is wrong and the parser stays in step.
  // Where a name grows, its length byte grows too: 5 and Inner become 6 and Holder. For SpotCutOff
  // the four bytes of the single become a string of length 4. The BehavioursData case inserts a
  // length of 2147483647, far more than the stream holds.
  const struct {
    QByteArray bytes;
    // The exact text expected. Names come out as UTF-8, so the single byte c9 in the stream
    // appears as c3 89 in the message.
    const char* message;
  } cases[] = {
      {sst2::Replaced(good, "TPF0", "TPF1"), "Invalid stream format"},
      {sst2::Replaced(good, "TGLCamera", "TGLCamerX"), "Class TGLCamerX not found"},
      {sst2::Replaced(good, "TGLStage", "TGLStagX"), "Class TGLStagX not found"},
      {sst2::Replaced(good, "SpotCutOff", "SpotCutOfX"), "Property SpotCutOfX does not exist"},
      {sst2::Replaced(good, "\x06osNone", "\x06osNonX"), "Invalid property value: ObjectsSorting"},
      {sst2::Replaced(good, "Blend\x09", "Blend\x02\x01"), "Invalid property value: Blend"},
      {sst2::Replaced(good, "SpotCutOff\x0f", "SpotCutOff\x06\x04"), "Invalid property value: SpotCutOff"},
      {sst2::Replaced(good, "\x07\x06Holder", "\x07\x06HoldeX"), "Unresolved reference to HoldeX"},
      {sst2::Replaced(good, "\x05Inner", "\x06Holder"), "A component named Holder already exists"},
      // A name the text form could not write back.
      {sst2::Replaced(good, "\x05Inner", "\x05\xc9nner"), "Invalid component name \xc3\x89nner"},
      {sst2::Replaced(good, "\x05Inner", "\x05" "1nner"), "Invalid component name 1nner"},
      {sst2::Replaced(good, "BehavioursData\x0a", "BehavioursData\x0a\xff\xff\xff\x7f"), "Stream read error"},
  };
  for (const auto& c : cases) {
    TMemoryStream stream(c.bytes);
    EXPECT_EQ(sst2::StreamErrorOf([&] { kept.scene->LoadFromStream(stream); }), c.message);
    expectKept(c.message);
  }
}

TEST_F(SceneStream, AFailedSaveLeavesTheOldFileAsItWas) {
  sst2::TSceneOnForm original;
  sst2::BuildSample(original);
  const QString path = PathOf("scene.bin");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old content");
  old.close();

  // The scene fails while it is being written out.
  auto* inner = original.Find<TGLRenderPoint>("Inner");
  // Makes the behaviour's WriteToFiler throw. It belongs to a nested object, so the failure comes
  // after part of the scene has already been written.
  static_cast<sst2::TCountingBehaviour*>(inner->Behaviours()->GetBehaviour(0))->value = -1;
  EXPECT_THROW(original.scene->SaveToFile(path), EWriteError);
  EXPECT_THROW(original.scene->SaveToTextFile(path), EWriteError);
  // Makes the scene writable again, so the next failures can come only from the stream.
  static_cast<sst2::TCountingBehaviour*>(inner->Behaviours()->GetBehaviour(0))->value = 7;
  // The file's stream fails.
  SetDataFileStreamHook([](const QString&, uint16_t) { return std::make_unique<sst2::TFailingStream>(); });
  EXPECT_THROW(original.scene->SaveToFile(path), EWriteError);
  EXPECT_THROW(original.scene->SaveToTextFile(path), EWriteError);
  SetDataFileStreamHook({});
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old content"));
  old.close();
  // Neither kind of failure may leave a partly written file beside the old one.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("scene.bin")});

  const QString taken = PathOf("taken");
  // A directory already has the target's name, so the save cannot put a file there. It has to fail
  // and leave the directory in place.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken")));
  EXPECT_THROW(original.scene->SaveToFile(taken), EStreamError);
  EXPECT_THROW(original.scene->SaveToTextFile(taken), EStreamError);
  EXPECT_TRUE(QFileInfo(taken).isDir());
  // The filter lists files only, so the directory does not appear and any leftover of the two
  // failed saves would.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("scene.bin")});
}

TEST_F(SceneStream, AMaterialIsStoredByThePathsOfItsChangedValues) {
  // Loading looks classes up by name, so without this the copy below could not create Solid1.
  RegisterSceneClass(sst2::TSolid::StaticClass());
  sst2::TSceneOnForm original;
  auto* solid = original.Add<sst2::TSolid>(original.scene->Objects(), "Solid1");
  // The accented letter checks that text beyond ASCII survives the stream.
  solid->SetHint(QStringLiteral("a é hint"));
  TGLMaterial* material = solid->Material();
  material->FrontProperties().Diffuse().SetColor(TVector4f{{{0.25f, 0.5f, 0.75f, 1}}});
  material->FrontProperties().SetShininess(40);
  // The only back value set here, yet the stream then holds all four back colours. The front side
  // stores just the diffuse colour and shininess that were changed.
  material->BackProperties().Emission().SetColor(TVector4f{{{1, 1, 0, 1}}});
  material->SetBlendingMode(bmAdditive);
  material->SetMaterialOptions(TMaterialOptions{moNoLighting});
  const QByteArray bytes = sst2::Saved(*original.scene);

  TMemoryStream parsed(bytes);
  const TStreamObject tree = ReadComponentStream(parsed);
  std::vector<std::string> names;
  for (const TStreamProperty& p : tree.Children.at(0).Properties)
    names.push_back(p.Name.toStdString());
  // The full list for the object, not only its front values. It is in the order of writing, which
  // for these paths is alphabetical.
  const std::vector<std::string> front = {"Hint",
                                          "Material.BackProperties.Ambient.Color",
                                          "Material.BackProperties.Diffuse.Color",
                                          "Material.BackProperties.Emission.Color",
                                          "Material.BackProperties.Specular.Color",
                                          "Material.BlendingMode",
                                          "Material.FrontProperties.Diffuse.Color",
                                          "Material.FrontProperties.Shininess",
                                          "Material.MaterialOptions"};
  EXPECT_EQ(names, front);

  sst2::TSceneOnForm copy;
  TMemoryStream stream(bytes);
  copy.scene->LoadFromStream(stream);
  auto* read = copy.Find<sst2::TSolid>("Solid1");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Hint(), QStringLiteral("a é hint"));
  EXPECT_FLOAT_EQ(read->Material()->FrontProperties().Diffuse().Color().Z, 0.75f);
  EXPECT_EQ(read->Material()->FrontProperties().Shininess(), 40);
  EXPECT_FLOAT_EQ(read->Material()->BackProperties().Emission().Color().Y, 1.0f);
  EXPECT_EQ(read->Material()->BlendingMode(), bmAdditive);
  EXPECT_TRUE(read->Material()->MaterialOptions().Contains(moNoLighting));
  // Saving the copy must give identical bytes, which also covers stored values that have no check
  // of their own above, such as the other back colours.
  EXPECT_EQ(sst2::Saved(*copy.scene), bytes);
  UnregisterSceneClass(sst2::TSolid::StaticClass());
}
