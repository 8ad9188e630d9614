// A form's engine components in one component stream: the scene with its
// objects and the material library beside it, written in the form's order,
// read into a form that has none of them or into the ones it has, and a
// damaged stream refused while the form keeps everything it had.

#include "engine3d/component_tree.h"
#include "engine3d/material.h"
#include "engine3d/material_library.h"
#include "engine3d/material_properties.h"
#include "scene3d/camera.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/direct_objects.h"
#include "scene3d/form_stream.h"
#include "scene3d/light_source.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/read_error_of.h"
#include "tests/scene3d/scene_stream_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace form_stream_test {

// A scene object class of the test's own. Its stream name, TFormStreamTestSolid, is what the
// reader looks up, so the class has to be registered before a form that holds one is read.
class TSolid : public TGLStageObject {
public:
  using TGLStageObject::TGLStageObject;
  // One static record per class, made on the first call. It links to the parent's record and
  // carries the function that constructs a TSolid when the name is met in a stream.
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TFormStreamTestSolid", &TGLStageObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TSolid>);
    return info;
  }
  // Without this override the object would report its parent's class and be written under that
  // name.
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
};

const QString kFormClass = QStringLiteral("TSurveyForm");

// A form as a window holds its engine components: a library first, then a
// scene whose solid takes a library material and whose camera aims at an
// object, and a component of its own that is not the engine's.
struct TEngineForm {
  // Makes just the form and its plain helper. A form on which Build was not called is therefore
  // one without engine components, as the reading tests need it.
  TEngineForm() : form(std::make_unique<TComponent>(nullptr)) {
    form->SetName(QStringLiteral("SurveyForm1"));
    helper = new TComponent(form.get());
    helper->SetName(QStringLiteral("Helper"));
  }
  // The order of creation is the order of the form's components, and the expected streams and
  // lists below follow it. Call it once on a form, since the names are fixed.
  void Build() {
    library = new TGLMaterialLibrary(form.get());
    library->SetName(QStringLiteral("MaterialLibrary1"));
    TGLLibMaterial* brick = library->Materials().Add();
    brick->SetName(QStringLiteral("Brick"));
    // The values set from here on differ from each other so that the reading test can recognise
    // them: green 0.25, tag 7, transparency, cut-off 45.
    brick->Material().FrontProperties().Diffuse().SetColor(TVector4f{{{0.5f, 0.25f, 0, 1}}});
    TGLLibMaterial* glass = library->Materials().Add();
    glass->SetName(QStringLiteral("Glass"));
    glass->SetTag(7);
    glass->Material().SetBlendingMode(bmTransparency);
    scene = new TGLStage(form.get());
    scene->SetName(QStringLiteral("Scene1"));
    auto* target = Add<TGLRenderPoint>("Target");
    target->Position()->SetPoint(1, 2, 3);
    auto* camera = Add<TGLCamera>("Camera1");
    // Written as the name of the target, so reading has to find the object again by that name.
    camera->SetTargetObject(target);
    camera->SetSceneScale(2);
    Add<TGLLightSource>("LightSource1")->SetSpotCutOff(45);
    TGLMaterial& material = *Add<TSolid>("Solid1")->Material();
    // Two references by name: the library is a component of the form beside the scene, the
    // material an item inside that library.
    material.SetMaterialLibrary(library);
    material.SetLibMaterialName(QStringLiteral("Brick"));
  }
  // The form owns the node and the scene's root is its parent, so it is found through the form and
  // drawn by the scene. The scene member must be set before the call.
  template <class T>
  T* Add(const char* name) {
    auto* node = new T(form.get());
    node->SetName(QString::fromLatin1(name));
    scene->Objects()->AddChild(node);
    return node;
  }
  // Null both when no component has the name and when it has another class.
  template <class T>
  T* Find(const char* name) const {
    return dynamic_cast<T*>(form->FindComponent(QString::fromLatin1(name)));
  }
  QByteArray Written() const {
    TMemoryStream stream;
    WriteFormStream(stream, *form, kFormClass);
    return stream.Bytes();
  }
  // Throws EReadError when the stream is refused, among other reasons when its root is not of
  // kFormClass.
  void Read(const QByteArray& bytes) {
    TMemoryStream stream(bytes);
    ReadFormStream(stream, *form, kFormClass);
  }
  // The form's components as "Name: class" (plain components as "Name").
  std::vector<std::string> Components() const {
    // Compares names, classes and order at once, as one list.
    std::vector<std::string> out;
    for (int i = 0; i < form->ComponentCount(); ++i) {
      TComponent* c = form->Components(i);
      QString line = c->Name();
      if (auto* s = dynamic_cast<TGLStage*>(c)) line += ": " + s->ClassType().ClassName();
      if (auto* l = dynamic_cast<TGLMaterialLibrary*>(c)) line += ": " + l->ClassName();
      if (auto* o = dynamic_cast<TGLBaseSceneObject*>(c)) line += ": " + o->ClassName();
      out.push_back(line.toStdString());
    }
    return out;
  }

  std::unique_ptr<TComponent> form;
  TComponent* helper = nullptr;
  // Set by Build or by the test itself. Read leaves both pointers alone, so after a read the
  // components are looked up with Find.
  TGLMaterialLibrary* library = nullptr;
  TGLStage* scene = nullptr;
};

// The stream's objects as the text form shows them: "object" lines only.
QStringList ObjectLines(const QString& text) {
  // Lines keep their indentation, because it shows which object holds which; the trimmed copy
  // serves the comparison alone.
  QStringList out;
  for (const QString& line : text.split(u'\n'))
    if (line.trimmed().startsWith(QStringLiteral("object "))) out << line;
  return out;
}

class FormStream : public ::testing::Test {
protected:
  // The scene's own classes come first, then the test's. TearDown takes the test's class out
  // again, so it is known no longer than a test runs.
  void SetUp() override {
    SceneUnitInitialization();
    RegisterSceneClass(TSolid::StaticClass());
  }
  void TearDown() override { UnregisterSceneClass(TSolid::StaticClass()); }
};

using engine_test_support::StreamErrorOf;
using scene3d_test_support::BinaryOf;
using scene3d_test_support::TextOf;

}  // namespace form_stream_test

namespace fst = form_stream_test;
using fst::FormStream;

// Helper belongs to the form too but is missing from the expected lines: components that are not
// the engine's are left out of the stream.
TEST_F(FormStream, AFormWritesItsLibraryAndSceneInItsOrderAndNothingElse) {
  fst::TEngineForm source;
  source.Build();
  const QString text = fst::TextOf(source.Written());
  EXPECT_EQ(fst::ObjectLines(text),
            (QStringList{"object SurveyForm1: TSurveyForm", "  object MaterialLibrary1: TGLMaterialLibrary",
                         "  object Scene1: TGLStage", "    object Target: TGLRenderPoint",
                         "    object Camera1: TGLCamera", "    object LightSource1: TGLLightSource",
                         "    object Solid1: TFormStreamTestSolid"}));
  // The scene's part is the scene's own stream.
  const QString sceneText = fst::TextOf(scene3d_test_support::Saved(*source.scene));
  // Inside the form the scene sits one level deeper, so each line of its own text gets two more
  // spaces. The joined block must then occur in one piece, which also rules out a difference in
  // order.
  QStringList nested;
  for (const QString& line : sceneText.split(u'\n', Qt::SkipEmptyParts)) nested << QStringLiteral("  ") + line;
  EXPECT_TRUE(text.contains(nested.join(u'\n') + u'\n')) << text.toStdString();
}

TEST_F(FormStream, AFormWithoutTheComponentsGetsThemAndTheReferencesMeetAcrossThem) {
  fst::TEngineForm source;
  source.Build();
  const QByteArray bytes = source.Written();

  fst::TEngineForm copy;
  // The reading form has nothing but Helper, which stays first; what is read is added behind it in
  // stream order.
  copy.Read(bytes);
  EXPECT_EQ(copy.Components(),
            (std::vector<std::string>{"Helper", "MaterialLibrary1: TGLMaterialLibrary", "Scene1: TGLStage",
                                      "Target: TGLRenderPoint", "Camera1: TGLCamera", "LightSource1: TGLLightSource",
                                      "Solid1: TFormStreamTestSolid"}));
  auto* library = copy.Find<TGLMaterialLibrary>("MaterialLibrary1");
  auto* scene = copy.Find<TGLStage>("Scene1");
  ASSERT_TRUE(library && scene);
  ASSERT_EQ(library->Materials().Count(), 2);
  TGLLibMaterial* brick = library->LibMaterialByName(QStringLiteral("Brick"));
  ASSERT_NE(brick, nullptr);
  EXPECT_FLOAT_EQ(brick->Material().FrontProperties().Diffuse().Color().Y, 0.25f);
  TGLLibMaterial* glass = library->LibMaterialByName(QStringLiteral("Glass"));
  ASSERT_NE(glass, nullptr);
  EXPECT_EQ(glass->Tag(), 7);
  EXPECT_EQ(glass->Material().BlendingMode(), bmTransparency);

  auto* solid = copy.Find<fst::TSolid>("Solid1");
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->Scene(), scene);
  EXPECT_EQ(solid->Material()->MaterialLibrary(), library);
  // Pointers are compared, not names: the solid has to use the material of the library read here,
  // although the source form still holds one with the same name.
  EXPECT_EQ(solid->Material()->GetLibMaterial(), brick);
  EXPECT_EQ(copy.Find<TGLCamera>("Camera1")->TargetObject(), copy.Find<TGLRenderPoint>("Target"));
  auto* light = copy.Find<TGLLightSource>("LightSource1");
  EXPECT_FLOAT_EQ(light->SpotCutOff(), 45);
  // Reading also enters the light in the scene's list of lights.
  EXPECT_EQ(scene->Lights()[0], light);
  // Written again, the form gives the same stream.
  EXPECT_EQ(copy.Written(), bytes);
}

TEST_F(FormStream, TheFormsOwnComponentsAreReadInto) {
  fst::TEngineForm source;
  source.Build();
  const QByteArray bytes = source.Written();

  // The reading form has the library and the scene with other contents.
  fst::TEngineForm target;
  // Has the name the stream uses, so the read must fill this component and not make another.
  auto* library = new TGLMaterialLibrary(target.form.get());
  library->SetName(QStringLiteral("MaterialLibrary1"));
  library->Materials().Add()->SetName(QStringLiteral("Old"));
  auto* scene = new TGLStage(target.form.get());
  scene->SetName(QStringLiteral("Scene1"));
  // Add hangs its nodes into this member, so it is set before the first call.
  target.scene = scene;
  target.Add<TGLRenderPoint>("OldPoint");
  // A scene object may take a name the old objects had.
  target.Add<TGLRenderPoint>("Target");
  target.Read(bytes);

  // The same addresses as before the read: library and scene are kept and their contents replaced.
  EXPECT_EQ(target.Find<TGLMaterialLibrary>("MaterialLibrary1"), library);
  EXPECT_EQ(target.Find<TGLStage>("Scene1"), scene);
  // The former scene objects are gone, and pointers to them with them.
  EXPECT_EQ(target.Find<TComponent>("OldPoint"), nullptr);
  EXPECT_EQ(library->LibMaterialByName(QStringLiteral("Old")), nullptr);
  // Two materials, not three: the read replaces the list and does not add to it.
  ASSERT_EQ(library->Materials().Count(), 2);
  EXPECT_EQ(target.Find<fst::TSolid>("Solid1")->Material()->GetLibMaterial(),
            library->LibMaterialByName(QStringLiteral("Brick")));
  EXPECT_EQ(target.Written(), bytes);
}

TEST_F(FormStream, ADamagedStreamFailsWithItsReadErrorAndTheFormKeepsWhatItHad) {
  fst::TEngineForm source;
  source.Build();
  const QByteArray good = source.Written();
  const QString text = fst::TextOf(good);

  fst::TEngineForm kept;
  kept.Build();
  // Makes the kept form differ from the stream, which still says Glass. A read that took effect in
  // part would show as a difference.
  kept.library->Materials().Items(1)->SetName(QStringLiteral("Window"));
  const QByteArray before = kept.Written();
  const std::vector<std::string> components = kept.Components();
  // Checks the component list, the written bytes and the solid's link to the live library, so
  // neither a lost object nor a dangling reference passes.
  auto expectKept = [&](const std::string& what) {
    EXPECT_EQ(kept.Components(), components) << what;
    EXPECT_EQ(kept.Written(), before) << what;
    EXPECT_EQ(kept.Find<fst::TSolid>("Solid1")->Material()->GetLibMaterial(),
              kept.library->LibMaterialByName(QStringLiteral("Brick")))
        << what;
  };

  // Tries each shorter beginning of the stream, from no bytes to all but the last one. It stops at
  // the first failure, so one fault doesn't fill the log once per length.
  for (qsizetype cut = 0; cut < good.size(); ++cut) {
    TMemoryStream stream(good.left(cut));
    EXPECT_THROW(ReadFormStream(stream, *kept.form, fst::kFormClass), EReadError) << "cut at " << cut;
    if (::testing::Test::HasFailure()) break;
  }
  expectKept("after the cut streams");

  // Text to find in the good stream, what to put in its place, and the exact message the read must
  // give.
  struct TDamage {
    const char* from;
    const char* to;
    std::string error;
  };
  // The class is judged where it stands: TGLCamera is accepted inside the scene but not found
  // directly under the form. Names are checked against Helper, which the stream doesn't mention,
  // and between library and scene objects, while the objects due for replacement don't count as
  // taken.
  const std::vector<TDamage> damages = {
      {"SurveyForm1: TSurveyForm", "SurveyForm1: TOtherForm", "Invalid stream format"},
      {"object SurveyForm1: TSurveyForm\n", "object SurveyForm1: TSurveyForm\n  Caption = 'Survey'\n",
       "Property Caption does not exist"},
      {"TGLMaterialLibrary", "TGLMaterialShelf", "Class TGLMaterialShelf not found"},
      {"Scene1: TGLStage", "Scene1: TGLCamera", "Class TGLCamera not found"},
      {"Scene1: TGLStage", "Helper: TGLStage", "A component named Helper already exists"},
      {"Scene1: TGLStage", "MaterialLibrary1: TGLStage", "A component named MaterialLibrary1 already exists"},
      {"Target: TGLRenderPoint", "MaterialLibrary1: TGLRenderPoint",
       "A component named MaterialLibrary1 already exists"},
      {"Target: TGLRenderPoint", "Helper: TGLRenderPoint", "A component named Helper already exists"},
      {"TargetObject = Target", "TargetObject = Nowhere", "Unresolved reference to Nowhere"},
      {"MaterialLibrary = MaterialLibrary1", "MaterialLibrary = Scene1",
       "Invalid property value: Material.MaterialLibrary"},
      {"Tag = 7", "Tag = 'seven'", "Invalid property value: Tag"},
      {"BlendingMode = bmTransparency", "BlendingMode = bmGlass", "Invalid property value: Material.BlendingMode"},
      {"SpotCutOff", "SpotCutOfX", "Property SpotCutOfX does not exist"},
  };
  for (const TDamage& damage : damages) {
    SCOPED_TRACE(damage.to);
    QString damaged = text;
    const QString from = QString::fromLatin1(damage.from);
    // A row whose text is absent would leave the stream good and test nothing, so that ends the
    // test.
    ASSERT_TRUE(damaged.contains(from)) << damage.from;
    damaged.replace(from, QString::fromLatin1(damage.to));
    EXPECT_EQ(fst::StreamErrorOf([&] { kept.Read(fst::BinaryOf(damaged)); }), damage.error);
    // Checked after every row, as the next one reads into the same form.
    expectKept(damage.to);
  }
}
