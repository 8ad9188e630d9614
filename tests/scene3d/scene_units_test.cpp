// The scene graph's start-up and shut-down: every class of every module
// creatable by name, the behaviours' item classes announced and withdrawn,
// the process-wide values, the modules' order and their counters.

#include "engine3d/class_registry.h"
#include "engine3d/component_streams.h"
#include "engine3d/engine_units.h"
#include "engine3d/fpu_control.h"
#include "engine3d/xcollection.h"
#include "platform/rtl/streams.h"
#include "platform/ui/component.h"
#include "platform/ui/messages.h"
#include "project/planning_3d_hooks.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/bitmap_font.h"
#include "scene3d/cadencer.h"
#include "scene3d/font_manager.h"
#include "scene3d/memory_viewer.h"
#include "scene3d/movement_behaviours.h"
#include "scene3d/objects.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_units.h"
#include "scene3d/stage.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/expect_assertion.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cfenv>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene_units_test {

// The modules in start-up order, with the classes each registers by name.
struct TModuleRow {
  // The label this module leaves in the start-up trace, with a "~" put before it for its
  // shut-down. SceneModuleStartup and SceneModuleShutdown take it without the number: "6 cadencer"
  // is started as "cadencer".
  const char* step;
  // Empty for a module that registers no scene class. The behaviours are item classes of another
  // registry, so row 15 is empty and the tests look them up with FindXCollectionItemClass.
  std::vector<const char*> classes;
};

// The order of the rows is itself tested against the trace, and the names are summed to predict
// the class count. A module or class added to the scene graph therefore needs its row or name
// here, in its place and once only.
const std::vector<TModuleRow> kModules = {
    {"1 scene",
     {"TGLLightSource", "TGLCamera", "TGLProxyObject", "TGLStage", "TGLDirectOpenGL", "TGLRenderPoint",
      "TGLMemoryViewer"}},
    {"2 basic objects",
     {"TGLSphere", "TGLCube", "TGLPlane", "TGLSprite", "TGLPoints", "TGLDummyCube", "TGLLines",
      "TGLSuperellipsoid"}},
    {"3 viewer", {"TGLStageViewer"}},
    {"4 OpenGL binding", {}},
    {"5 mesh", {"TGLMesh"}},
    {"6 cadencer", {"TGLCadencer"}},
    {"7 geometric objects",
     {"TGLCylinder", "TGLCone", "TGLTorus", "TGLDisk", "TGLArrowLine", "TGLAnnulus", "TGLFrustrum", "TGLPolygon",
      "TGLCapsule", "TGLArrowArc"}},
    {"8 multi-polygon", {"TGLMultiPolygon"}},
    {"9 extrusion", {"TGLRevolutionSolid", "TGLExtrusionSolid", "TGLPipe"}},
    {"10 graph", {"TGLHeightField", "TGLXYZGrid"}},
    {"11 mirror", {"TGLMirror"}},
    {"12 3D text", {"TGLSpaceText"}},
    {"13 bitmap font", {"TGLBitmapFont", "TGLFlatText"}},
    {"14 Windows font", {"TGLWindowsBitmapFont"}},
    {"15 behaviours", {}},
    {"16 particles", {"TGLParticles"}},
    {"17 HUD objects", {"TGLHUDText", "TGLHUDSprite", "TGLResolutionIndependantHUDText", "TGLAbsoluteHUDText"}},
    {"18 in-scene GUI",
     {"TGLBaseControl", "TGLPopupMenu", "TGLForm", "TGLPanel", "TGLButton", "TGLCheckBox", "TGLEdit", "TGLLabel",
      "TGLAdvancedLabel", "TGLScrollbar", "TGLStringGrid", "TGLCustomControl"}},
};

// What a full start-up must add to the trace, one step for each row, including the rows without
// classes.
QStringList StartOrder() {
  QStringList steps;
  for (const TModuleRow& row : kModules) steps << QString::fromLatin1(row.step);
  return steps;
}

// What a full shut-down must add to the trace: the last module goes first, so the list runs from
// "~18 in-scene GUI" down to "~1 scene".
QStringList Reversed(const QStringList& start) {
  QStringList reversed;
  for (auto step = start.crbegin(); step != start.crend(); ++step) reversed << u'~' + *step;
  return reversed;
}

// Builds an object of the class through its family's virtual constructor and
// answers the class name the object reports ("" for a family not known here).
QString CreatedClassName(const TClassInfo& found) {
  // The class info is itself an object whose type tells the family, so each cast tries one family.
  // Create gets no owner, which leaves the unique_ptr to free the object. The name is asked of the
  // object made, not of the class info, so a constructor that builds another class is noticed.
  if (const auto* sceneObject = dynamic_cast<const TGLSceneObjectClass*>(&found))
    return std::unique_ptr<TGLBaseSceneObject>(sceneObject->Create(nullptr))->ClassType().ClassName();
  if (const auto* stage = dynamic_cast<const TGLStageClass*>(&found))
    return std::unique_ptr<TGLStage>(stage->Create(nullptr))->ClassType().ClassName();
  if (const auto* cadencer = dynamic_cast<const TGLCadencerClass*>(&found))
    return std::unique_ptr<TGLCadencer>(cadencer->Create(nullptr))->ClassType().ClassName();
  if (const auto* font = dynamic_cast<const TGLBitmapFontClass*>(&found))
    return std::unique_ptr<TGLCustomBitmapFont>(font->Create(nullptr))->ClassType().ClassName();
  // This family covers the on-screen and the off-screen viewer. The result is held as a plain
  // component, and a second cast finds which of the two it is before its class can be asked.
  if (const auto* viewerClass = dynamic_cast<const TGLViewerClass*>(&found)) {
    const std::unique_ptr<TComponent> viewer(viewerClass->Create(nullptr));
    if (const auto* onScreen = dynamic_cast<const TGLStageViewer*>(viewer.get()))
      return onScreen->ClassType().ClassName();
    if (const auto* offScreen = dynamic_cast<const TGLNonVisualViewer*>(viewer.get()))
      return offScreen->ClassType().ClassName();
  }
  // The empty name equals no listed name, so a class of a new family fails the comparison in the
  // test until a branch for it is added above.
  return QString();
}

QByteArray BehavioursArchive(TGLBaseSceneObject& object) {
  TMemoryStream stream;
  TWriter writer(stream);
  object.Behaviours()->WriteToFiler(writer);
  return stream.Bytes();
}

// Item classes are looked up by name during the read, so the result depends on whether the
// behaviours module is running at that moment and not on when the bytes were written.
void ReadBehaviours(TGLBaseSceneObject& object, const QByteArray& bytes) {
  TMemoryStream stream(bytes);
  TReader reader(stream);
  object.Behaviours()->ReadFromFiler(reader);
}

// A failed ASSERT leaves only this helper; the calling test goes on and fails at its own read. The
// file is closed when the helper returns, so the caller can load it at once.
void WriteText(const QString& path, const char* text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// Lists direct children only, in their order. A text object inside a dummy cube does not appear
// and has to be reached through its parent.
QStringList ChildClasses(const TGLStage& scene) {
  QStringList classes;
  for (int i = 0; i < scene.Objects()->Count(); ++i) classes << scene.Objects()->Children(i)->ClassName();
  return classes;
}

// Puts the floating-point environment back however a test ends.
class TSavedFloatingPoint {
public:
  // The saved environment includes the rounding mode and which exceptions trap, the two things the
  // test using this class changes.
  TSavedFloatingPoint() { fegetenv(&saved_); }
  ~TSavedFloatingPoint() { fesetenv(&saved_); }
  // A copy would put the same environment back a second time, at the end of its own life.
  TSavedFloatingPoint(const TSavedFloatingPoint&) = delete;
  TSavedFloatingPoint& operator=(const TSavedFloatingPoint&) = delete;

private:
  fenv_t saved_;
};

}  // namespace scene_units_test

namespace sut = scene_units_test;

TEST(SceneUnits, EveryClassOfEveryModuleIsCreatableByNameAfterStartUp) {
  // From a table without the listed classes (other tests may have registered
  // some through their units), so what is found is what the start-up made.
  SceneGraphShutdown();
  // A name may be absent already, hence the look-up before each removal.
  for (const sut::TModuleRow& row : sut::kModules)
    for (const char* name : row.classes)
      if (const TClassInfo* known = FindSceneClass(QString::fromLatin1(name))) UnregisterSceneClass(*known);
  size_t listed = 0;
  for (const sut::TModuleRow& row : sut::kModules) listed += row.classes.size();
  // Counted after the removal and before the start-up, so that only classes outside the table
  // remain. The rows list 56 names, so with 3 others the start-up must bring the count to 59; an
  // unlisted class would make it 60.
  const int others = SceneClassCount();
  EXPECT_EQ(FindSceneClass(QStringLiteral("TGLDummyCube")), nullptr);

  SceneGraphStartup();
  ASSERT_TRUE(SceneGraphStarted());
  EXPECT_EQ(SceneClassCount(), others + static_cast<int>(listed)) << "each listed class once";
  for (const sut::TModuleRow& row : sut::kModules)
    for (const char* name : row.classes) {
      SCOPED_TRACE(std::string(row.step) + ": " + name);
      const TClassInfo* found = FindSceneClass(QString::fromLatin1(name));
      // Must stop the test here, as the next lines dereference the class info.
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->ClassName(), QString::fromLatin1(name));
      EXPECT_EQ(sut::CreatedClassName(*found), QString::fromLatin1(name));
    }
  EXPECT_EQ(FindXCollectionItemClass(QStringLiteral("TGLBInertia")), &TGLBInertia::StaticClass());
  EXPECT_EQ(FindXCollectionItemClass(QStringLiteral("TGLBAcceleration")), &TGLBAcceleration::StaticClass());
}

// Two loads into the same stage: the first fills it, and the second must fail without touching
// what the first one left.
TEST(SceneUnits, ATextSceneOfRegisteredClassesReadsAndAnUnknownClassFailsWithTheSceneUnchanged) {
  SceneGraphStartup();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString known = QDir(folder.path()).filePath(QStringLiteral("known.txt"));
  sut::WriteText(known,
                 "object Scene1: TGLStage\n"
                 "  object Particles: TGLParticles\n"
                 "  end\n"
                 "  object Holder: TGLDummyCube\n"
                 "    object Text: TGLSpaceText\n"
                 "    end\n"
                 "  end\n"
                 "end\n");
  TComponent form(nullptr);
  auto* scene = new TGLStage(&form);
  scene->LoadFromTextFile(known);
  EXPECT_EQ(sut::ChildClasses(*scene), (QStringList{"TGLParticles", "TGLDummyCube"}));
  // These two counts guard the indexed access to the second child and to its first child below.
  ASSERT_EQ(scene->Objects()->Count(), 2);
  ASSERT_EQ(scene->Objects()->Children(1)->Count(), 1);
  EXPECT_EQ(scene->Objects()->Children(1)->Children(0)->ClassName(), QStringLiteral("TGLSpaceText"));

  const QString unknown = QDir(folder.path()).filePath(QStringLiteral("unknown.txt"));
  // The unknown class comes after a valid cube on purpose: the reader has already accepted an
  // object when it fails, and that cube must not stay behind in the scene.
  sut::WriteText(unknown,
                 "object Scene1: TGLStage\n"
                 "  object Cube: TGLCube\n"
                 "  end\n"
                 "  object Odd: TGLNoModuleRegistersThis\n"
                 "  end\n"
                 "end\n");
  try {
    scene->LoadFromTextFile(unknown);
    ADD_FAILURE() << "an unknown class was read";
  } catch (const EReadError& e) {
    EXPECT_EQ(std::string(e.what()), "Class TGLNoModuleRegistersThis not found");
  }
  EXPECT_EQ(sut::ChildClasses(*scene), (QStringList{"TGLParticles", "TGLDummyCube"})) << "the scene as it was";
}

TEST(SceneUnits, BehavioursReadWhileTheirModuleRunsAndFailByNameAfterItsShutDown) {
  SceneGraphStartup();
  TComponent form(nullptr);
  TGLBaseSceneObject source(&form);
  source.AddNewBehaviour(TGLBInertia::StaticClass());
  source.AddNewBehaviour(TGLBAcceleration::StaticClass());
  // Plain bytes, independent of the registry, so the same archive serves all three reads: with the
  // module running, after its shut-down and after its restart.
  const QByteArray archive = sut::BehavioursArchive(source);
  {
    TGLBaseSceneObject target(&form);
    sut::ReadBehaviours(target, archive);
    ASSERT_EQ(target.Behaviours()->Count(), 2);
    EXPECT_EQ(target.Behaviours()->Items(0)->ClassName(), QStringLiteral("TGLBInertia"));
    EXPECT_EQ(target.Behaviours()->Items(1)->ClassName(), QStringLiteral("TGLBAcceleration"));
  }

  ASSERT_TRUE(SceneModuleShutdown(QStringLiteral("behaviours")));
  // One stopped module is enough for the whole scene graph to count as not started.
  EXPECT_FALSE(SceneGraphStarted());
  EXPECT_EQ(FindXCollectionItemClass(QStringLiteral("TGLBInertia")), nullptr);
  EXPECT_EQ(FindXCollectionItemClass(QStringLiteral("TGLBAcceleration")), nullptr);
  {
    TGLBaseSceneObject target(&form);
    // The message names TGLBInertia because it was added first and is therefore the first item the
    // reader meets.
    test_support::ExpectAssertion([&] { sut::ReadBehaviours(target, archive); },
                                  "Class TGLBInertia unknown. Add the relevant unit to your \"uses\".");
  }

  // A full start-up also serves to bring back a single stopped module, and its item classes with
  // it.
  SceneGraphStartup();
  EXPECT_TRUE(SceneGraphStarted());
  TGLBaseSceneObject target(&form);
  sut::ReadBehaviours(target, archive);
  EXPECT_EQ(target.Behaviours()->Count(), 2);
}

TEST(SceneUnits, TheCadencerModuleStartsWithoutAClockAndItsFrequencyThenReadsZero) {
  SceneGraphStartup();
  // The scene and the cadencer module each keep a frequency of their own, read here with the usual
  // counter. The cases below change the second and must leave the first alone.
  EXPECT_EQ(SceneCounterFrequency(), 1000000000);
  EXPECT_EQ(CadencerCounterFrequency(), 1000000000);

  struct Case {
    const char* what;
    bool available;
    int64_t reported;
    int64_t expected;
  };
  // The reader's answer decides before its value does: 3579545 reported as unavailable still gives
  // 0, while the same value reported as available is kept as it is.
  for (const Case& c : {Case{"unavailable", false, 0, 0}, Case{"unavailable with a value", false, 3579545, 0},
                        Case{"a frequency of 0", true, 0, 0}, Case{"a slower clock", true, 3579545, 3579545}}) {
    SCOPED_TRACE(c.what);
    // The replacement has to be in place before the module restarts, since the frequency is taken
    // during start-up. The former reader can go back before the checks because the module keeps
    // the value it took.
    const TCounterFrequencyReader former = SetCounterFrequencyReader([c](int64_t& frequency) {
      frequency = c.reported;
      return c.available;
    });
    // The trace only grows, so its length now marks where the steps of this case begin.
    const qsizetype before = SceneGraphStartupTrace().size();
    ASSERT_TRUE(SceneModuleShutdown(QStringLiteral("cadencer")));
    ASSERT_TRUE(SceneModuleStartup(QStringLiteral("cadencer")));
    SetCounterFrequencyReader(former);
    // Exactly these two steps: restarting one module must not run any of the others.
    EXPECT_EQ(SceneGraphStartupTrace().mid(before), (QStringList{"~6 cadencer", "6 cadencer"}));
    EXPECT_EQ(CadencerCounterFrequency(), c.expected);
    EXPECT_EQ(SceneCounterFrequency(), 1000000000) << "the scene module's value stays";
    EXPECT_EQ(FindSceneClass(QStringLiteral("TGLCadencer")), &TGLCadencer::StaticClass());
    EXPECT_TRUE(SceneGraphStarted());
  }
  // The last case left the cadencer with 3579545. This restart, with the usual reader back,
  // restores the real frequency for the checks here and for later tests.
  SceneModuleShutdown(QStringLiteral("cadencer"));
  SceneModuleStartup(QStringLiteral("cadencer"));
  EXPECT_EQ(CadencerCounterFrequency(), 1000000000);
  EXPECT_FALSE(SceneModuleStartup(QStringLiteral("no such module")));
  EXPECT_FALSE(SceneModuleShutdown(QStringLiteral("no such module")));
}

TEST(SceneUnits, ThePlanningProgramsStartUpMasksFloatingPointExceptionsAndRegistersTheMessages) {
  // Declared first so that it is destroyed last, also when an ASSERT ends the test early;
  // otherwise trapping exceptions and upward rounding would leak into the tests that follow.
  sut::TSavedFloatingPoint saved;
  // The engine running already, what the OpenGL binding module must replace:
  // trapping division by zero, invalid operations and overflow, rounding up.
  EngineStartup();
  // A module that is already running is not started again, so it has to be stopped for the hook
  // below to run it and reset the floating-point state.
  ASSERT_TRUE(SceneModuleShutdown(QStringLiteral("OpenGL binding")));
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  fesetround(FE_UPWARD);
  // Proves that the traps were really set; without this the zero expected after the hook would
  // show nothing.
  ASSERT_NE(fegetexcept(), 0);

  // The planning program's own start-up.
  const TPlanningRunHooks hooks = Planning3DRunHooks();
  ASSERT_TRUE(hooks.BeforeApplication);
  hooks.BeforeApplication();
  EXPECT_EQ(fegetexcept(), 0) << "no floating-point exception may trap";
  EXPECT_EQ(fegetround(), FE_TONEAREST);
  // The same mask is applied to both sides, so bits outside it may differ without failing the
  // check.
  EXPECT_EQ(CurrentX87ControlWord() & 0x1F3F, EngineX87ControlWord & 0x1F3F);
  EXPECT_EQ(CurrentSseControlStatus() & SseControlMask, EngineSseControl);

  EXPECT_NE(TickCadencerMessage(), 0u);
  EXPECT_NE(FontManagerMessage(), 0u);
  EXPECT_NE(TickCadencerMessage(), FontManagerMessage());
  // Registering a name again returns the number it already has, so equality shows that the
  // start-up registered the message under exactly this name.
  EXPECT_EQ(RegisterWindowMessage(QStringLiteral("TickGLCadencer")), TickCadencerMessage());
  EXPECT_EQ(RegisterWindowMessage(QStringLiteral("GLStage FontManagerMessage")), FontManagerMessage());
  EXPECT_TRUE(NTFamilySystem());

  // Taken after the first run of the hook; the second run must leave the three registries and the
  // trace at these sizes.
  const int sceneClasses = SceneClassCount();
  const int classes = RegisteredClassCount();
  const int itemClasses = XCollectionItemClassCount();
  const qsizetype steps = SceneGraphStartupTrace().size();
  hooks.BeforeApplication();
  EXPECT_EQ(SceneClassCount(), sceneClasses);
  EXPECT_EQ(RegisteredClassCount(), classes);
  EXPECT_EQ(XCollectionItemClassCount(), itemClasses);
  EXPECT_EQ(SceneGraphStartupTrace().size(), steps) << "a second start-up runs no module";
}

TEST(SceneUnits, StartUpRunsTheModulesInOrderAndShutDownUndoesThemInReverseOnce) {
  SceneGraphStartup();
  // A cadencer that runs as fast as it can has the module's handler.
  TGLStage scene(nullptr);
  // Made without an owner, so the test frees it by hand. That happens only after the shut-down,
  // which means the cadencer outlives its own module here.
  auto* cadencer = new TGLCadencer(nullptr);
  cadencer->SetScene(&scene);
  ASSERT_NE(ASAPHandler(), nullptr);
  // Kept now because the handler is gone after the shut-down, and its window can then be checked
  // only through this handle.
  const HWND handlerWindow = ASAPHandler()->WindowHandle();

  const qsizetype before = SceneGraphStartupTrace().size();
  SceneGraphShutdown();
  cadencer->Free();
  const QStringList order = sut::StartOrder();
  EXPECT_EQ(SceneGraphStartupTrace().mid(before), sut::Reversed(order));
  EXPECT_FALSE(SceneGraphStarted());
  EXPECT_EQ(FindXCollectionItemClass(QStringLiteral("TGLBInertia")), nullptr);
  EXPECT_EQ(FindXCollectionItemClass(QStringLiteral("TGLBAcceleration")), nullptr);
  EXPECT_EQ(ASAPHandler(), nullptr);
  EXPECT_FALSE(IsWindow(handlerWindow));

  SceneGraphShutdown();
  // The first shut-down added 18 steps, one for each row, and the second must add none.
  EXPECT_EQ(SceneGraphStartupTrace().size(), before + order.size()) << "a shut-down of nothing runs nothing";

  SceneGraphStartup();
  // Skips the steps of the shut-down as well, leaving just those of the restart, which must again
  // be the full list in its order.
  EXPECT_EQ(SceneGraphStartupTrace().mid(before + order.size()), order);
  EXPECT_TRUE(SceneGraphStarted());
  EXPECT_EQ(FindXCollectionItemClass(QStringLiteral("TGLBInertia")), &TGLBInertia::StaticClass());
}
