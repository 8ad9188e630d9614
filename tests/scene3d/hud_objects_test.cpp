// HUD sprites and texts without pixels: the sprite's quad and texture
// coordinates on the recording GL table (tiles, mirroring, DPI, passes that
// ignore materials), what scene files store of both, the classes known by
// name, and a text whose font goes away.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/component_tree.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/streams.h"
#include "scene3d/bitmap_font.h"
#include "scene3d/hud_objects.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_units.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace hud_objects_test {

using engine_test_support::TRecordingContext;

// The sprite's corners as "s t | x y", in drawing order.
std::vector<std::string> QuadCorners(const std::vector<std::string>& log) {
  // A vertex takes the texture coordinate set last, so the latest glTexCoord2f is remembered and
  // joined to each glVertex2f. The calls glTexCoord2f(2, 0) and glVertex2f(-8, -8) give "2 0 | -8
  // -8". Other calls match neither pattern and are passed over.
  std::vector<std::string> corners;
  std::string texture;
  for (const std::string& call : log) {
    float a = 0, b = 0;
    if (std::sscanf(call.c_str(), "glTexCoord2f(%f, %f)", &a, &b) == 2)
      texture = RecordedFloat(a) + " " + RecordedFloat(b);
    else if (std::sscanf(call.c_str(), "glVertex2f(%f, %f)", &a, &b) == 2)
      corners.push_back(texture + " | " + RecordedFloat(a) + " " + RecordedFloat(b));
  }
  return corners;
}

// A child that logs a colour call when drawn.
class TDrawnChild : public TGLBaseSceneObject {
public:
  // Direct drawing has BuildList run in each render, so its colour call appears in the log of
  // every pass that reaches the child.
  explicit TDrawnChild(TComponent* AOwner) : TGLBaseSceneObject(AOwner) {
    SetObjectStyle(TGLObjectStyles(ObjectStyle()).Include(osDirectDraw));
  }
  static const TGLSceneObjectClass& StaticClass() {
    // Built at the first call and shared from then on, so ClassType() gives the same record for
    // every instance.
    static const TGLSceneObjectClass info("THudObjectsTestDrawnChild", &TGLBaseSceneObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TDrawnChild>);
    return info;
  }
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
  void BuildList(TRenderContextInfo&) override { ThreadGLFunctions().Color3f(0.25f, 0.5f, 0.75f); }
};

// Fixture that renders a stage into a log of GL calls instead of pixels. RenderScene clears the
// log first, so the counts in a test belong to its latest render alone.
class HudRecorded : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    HUDObjectsUnitInitialization();
    StartRecordingContext();
    // Texture coordinates have to reach the main unit as glTexCoord2f, the call QuadCorners looks
    // for.
    ThreadMultitextureCoordinator()->MapTexCoordToMain();
    // Without sorting and culling, objects are drawn in tree order and none is dropped for lying
    // outside a view that these tests never set up.
    rci.objectsSorting = osNone;
    rci.visibilityCulling = vcNone;
    rci.viewPortSize = TGLSize{200, 100};
    // At 96 DPI a HUD size is drawn unscaled; tests that want another scale change this before
    // RenderScene.
    rci.renderDPI = 96;
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
  }
  void TearDown() override {
    // The form owns the stage and the objects in it, so they go while the recording context can
    // still take their GL calls. The scene pointer is dangling after this line.
    form.reset();
    StopRecordingContext();
  }
  void RenderScene() {
    gl.ClearLog();
    // Each render starts from the identity, so a matrix left by the one before cannot shift the
    // next.
    rci.PipelineTransformation->SetModelMatrix(IdentityHmgMatrix);
    scene->Objects()->Render(rci);
  }

  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
};

// A form and a stage of their own for tests that store scenes without rendering. The form owns the
// stage, so whatever is created on the form lives as long as this object.
struct TSavedScene {
  TSavedScene() : form(std::make_unique<TComponent>(nullptr)) { scene = new TGLStage(form.get()); }
  TStreamObject Tree() const {
    TMemoryStream stream;
    scene->SaveToStream(stream);
    // Writing leaves the first stream at its end, so the bytes go into a second one that is read
    // from the start.
    TMemoryStream saved(stream.Bytes());
    return ReadComponentStream(saved);
  }
  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
};

// Tells whether a property was written at all, whatever its value; a property left out is one the
// writer took for its default.
bool Stores(const TStreamObject& object, const char* name) {
  for (const TStreamProperty& p : object.Properties)
    if (p.Name == QLatin1String(name)) return true;
  return false;
}

}  // namespace hud_objects_test

namespace hot = hud_objects_test;
using hot::HudRecorded;

TEST_F(HudRecorded, TheSpriteQuadRepeatsAndMirrorsItsTextureAsItsTilesAndMirrorsSay) {
  auto* sprite = new TGLHUDSprite(form.get());
  scene->Objects()->AddChild(sprite);
  struct Case {
    int xTiles, yTiles;
    bool mirrorU, mirrorV;
    std::vector<std::string> corners;
  };
  // The default size of 16 puts the corners at 8 on either side of the centre. S runs from 0 to
  // the X tiles and T from 0 to the Y tiles, and mirroring swaps the two ends. With 2 X tiles and
  // mirrorU the left edge gets 2 and the right edge 0; with 2 Y tiles and mirrorV the lower edge
  // gets 2 and the upper edge 0.
  const std::vector<Case> cases{
      {1, 1, false, false, {"0 0 | -8 -8", "1 0 | 8 -8", "1 1 | 8 8", "0 1 | -8 8"}},
      {2, 1, true, false, {"2 0 | -8 -8", "0 0 | 8 -8", "0 1 | 8 8", "2 1 | -8 8"}},
      {3, 2, false, true, {"0 2 | -8 -8", "3 2 | 8 -8", "3 0 | 8 8", "0 0 | -8 8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xTiles << " x " << c.yTiles << " " << c.mirrorU << c.mirrorV);
    // One sprite serves all cases, so all four settings are written each time and none carries
    // over from the case before.
    sprite->SetXTiles(c.xTiles);
    sprite->SetYTiles(c.yTiles);
    sprite->SetMirrorU(c.mirrorU);
    sprite->SetMirrorV(c.mirrorV);
    RenderScene();
    EXPECT_EQ(hot::QuadCorners(gl.Log()), c.corners);
    EXPECT_EQ(gl.CountOf("glNormal3f"), 1u);
    EXPECT_EQ(gl.CallsOf("glNormal3f").front(), "glNormal3f(0, 1, 0)");
  }
}

TEST_F(HudRecorded, TheSpriteIsSizedByTheDpiAndLeavesTheStackAsItWas) {
  auto* sprite = new TGLHUDSprite(form.get());
  scene->Objects()->AddChild(sprite);
  sprite->SetSize(20, 10);
  struct Case {
    int dpi;
    std::vector<std::string> corners;
  };
  // The half size is multiplied by DPI / 96: a 20 by 10 sprite reaches 10 and 5 from its centre at
  // 96 DPI, and 20 and 10 at 192. The texture coordinates do not change with the DPI.
  const std::vector<Case> cases{{96, {"0 0 | -10 -5", "1 0 | 10 -5", "1 1 | 10 5", "0 1 | -10 5"}},
                                {192, {"0 0 | -20 -10", "1 0 | 20 -10", "1 1 | 20 10", "0 1 | -20 10"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    rci.renderDPI = c.dpi;
    // Depth test and depth writing are switched on before each render, so finding them off
    // afterwards shows that drawing the sprite turned them off.
    rci.GLStates->Enable(stDepthTest);
    rci.GLStates->SetDepthWriteMask(true);
    const int stackBefore = rci.PipelineTransformation->StackPos();
    const TMatrix4f modelBefore = rci.PipelineTransformation->ModelViewMatrix();
    RenderScene();
    EXPECT_EQ(hot::QuadCorners(gl.Log()), c.corners);
    EXPECT_EQ(rci.PipelineTransformation->StackPos(), stackBefore);
    EXPECT_EQ(rci.PipelineTransformation->ModelViewMatrix().W.X, modelBefore.W.X);
    EXPECT_FALSE(rci.GLStates->EnableDepthTest()) << "a HUD sprite draws over everything";
    EXPECT_FALSE(rci.GLStates->DepthWriteMask());
  }
}

TEST_F(HudRecorded, APassThatIgnoresMaterialsDrawsNeitherTheSpriteNorItsChildren) {
  auto* sprite = new TGLHUDSprite(form.get());
  scene->Objects()->AddChild(sprite);
  sprite->AddChild(new hot::TDrawnChild(form.get()));
  // The ordinary pass comes first and shows that sprite and child do draw in this scene, so the
  // zeros of the second pass can only come from the flag.
  for (const bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    rci.ignoreMaterials = ignore;
    RenderScene();
    EXPECT_EQ(gl.CountOf("glBegin"), ignore ? 0u : 1u);
    EXPECT_EQ(gl.CountOf("glColor3f"), ignore ? 0u : 1u) << "the child";
  }
}

TEST_F(HudRecorded, ASpriteAlphaGoesToTheColourWithoutLightingAndToTheMaterialWithIt) {
  auto* sprite = new TGLHUDSprite(form.get());
  scene->Objects()->AddChild(sprite);
  sprite->Material()->FrontProperties().Diffuse().SetColor(0.5f, 0.25f, 1, 1);
  sprite->SetAlphaChannel(0.25f);
  // With moNoLighting the colour goes out as glColor4f: the diffuse red, green and blue unchanged,
  // and the alpha of 1 turned into the channel's 0.25.
  sprite->Material()->SetMaterialOptions(TMaterialOptions{moNoLighting});
  RenderScene();
  EXPECT_EQ(gl.CallsOf("glColor4f"), (std::vector<std::string>{"glColor4f(0.5, 0.25, 1, 0.25)"}));

  sprite->Material()->SetMaterialOptions(TMaterialOptions{});
  // The material now allows lighting and the buffer has it on, so the alpha has to travel in the
  // material's diffuse colour instead.
  rci.bufferLighting = true;
  RenderScene();
  size_t alphaCalls = 0;
  for (const std::string& call : gl.CallsOf("glMaterialfv"))
    if (call.find("GL_DIFFUSE, (") != std::string::npos && call.find(", 0.25))") != std::string::npos) ++alphaCalls;
  EXPECT_EQ(alphaCalls, 2u) << "front and back";
}

TEST_F(HudRecorded, ATextWhoseFontIsFreedDrawsNothingButItsChildren) {
  auto* text = new TGLHUDText(form.get());
  scene->Objects()->AddChild(text);
  text->AddChild(new hot::TDrawnChild(form.get()));
  text->SetText(QStringLiteral("HUD"));
  // Made without an owner, so the test alone decides when the font dies.
  auto font = std::make_unique<TGLBitmapFont>(nullptr);
  text->SetBitmapFont(font.get());
  // The text must be registered with the font first, since that link is how it learns that the
  // font is going. Without it BitmapFont() would be left pointing at freed memory.
  ASSERT_EQ(font->Users().size(), 1u);
  font.reset();
  EXPECT_EQ(text->BitmapFont(), nullptr);
  RenderScene();
  EXPECT_EQ(gl.CountOf("glBegin"), 0u);
  EXPECT_EQ(gl.CountOf("glColor3f"), 1u) << "the child";

  // A text freed before its font leaves the font's users.
  auto other = std::make_unique<TGLBitmapFont>(nullptr);
  // The other direction: here the font outlives the text, and a user left in its list would be a
  // dangling pointer when the font is freed.
  text->SetBitmapFont(other.get());
  delete text;
  EXPECT_TRUE(other->Users().empty());
}

TEST(HudObjects, TheFourClassesAreKnownByName) {
  HUDObjectsUnitInitialization();
  for (const char* name :
       {"TGLHUDSprite", "TGLHUDText", "TGLResolutionIndependantHUDText", "TGLAbsoluteHUDText"})
    EXPECT_NE(FindSceneClass(QString::fromLatin1(name)), nullptr) << name;
}

// The programs' 3D start-up registers the HUD classes and the mirror, so a
// scene file that holds them reads without a registration of its own (run it
// on its own: the tests here register them for the whole process).
TEST(HudObjectsStartUp, TheProgramsStartUpRegistersTheHudClassesAndTheMirror) {
  EngineStartup();
  SceneGraphStartup();
  for (const char* name :
       {"TGLHUDSprite", "TGLHUDText", "TGLResolutionIndependantHUDText", "TGLAbsoluteHUDText", "TGLMirror"})
    EXPECT_NE(FindSceneClass(QString::fromLatin1(name)), nullptr) << name;
}

TEST(HudObjects, ASpriteSizeIsStoredOnlyWhenItIsOffSixteenByMoreThanAThousandth) {
  EngineStartup();
  SceneUnitInitialization();
  HUDObjectsUnitInitialization();
  struct Case {
    float width;
    bool stored;
  };
  // The limit is tried from both sides: 16.0005 and 15.9995 are 0.0005 away and are left out,
  // while 16.002 is 0.002 away and is written.
  for (const Case& c : {Case{16, false}, Case{16.0005f, false}, Case{15.9995f, false}, Case{16.002f, true},
                        Case{20, true}, Case{1, true}}) {
    SCOPED_TRACE(c.width);
    // A fresh scene for each width keeps the tree at one child, so Children[0] is this case's
    // sprite.
    hot::TSavedScene saved;
    auto* sprite = new TGLHUDSprite(saved.form.get());
    sprite->SetName(QStringLiteral("Hud"));
    saved.scene->Objects()->AddChild(sprite);
    sprite->SetWidth(c.width);
    const TStreamObject tree = saved.Tree();
    ASSERT_EQ(tree.Children.size(), 1u);
    EXPECT_EQ(hot::Stores(tree.Children[0], "Width"), c.stored);
    // Height stays at 16 throughout, so this also shows that width and height are judged
    // separately.
    EXPECT_FALSE(hot::Stores(tree.Children[0], "Height"));
    EXPECT_FALSE(hot::Stores(tree.Children[0], "XTiles"));
  }
  // A plain sprite keeps storing its size.
  hot::TSavedScene plain;
  auto* sprite = new TGLSprite(plain.form.get());
  sprite->SetName(QStringLiteral("Plain"));
  plain.scene->Objects()->AddChild(sprite);
  sprite->SetSize(16, 16);
  // The rule belongs to the HUD sprite alone: the same 16 by 16 is written for a TGLSprite.
  EXPECT_TRUE(hot::Stores(plain.Tree().Children[0], "Width"));
}

TEST(HudObjects, SpritesAndTextsReadBackWhatTheyStored) {
  EngineStartup();
  SceneUnitInitialization();
  HUDObjectsUnitInitialization();
  hot::TSavedScene saved;
  // The font sits on the form and not in the scene's tree, so the stored text can only refer to it
  // by name.
  auto* font = new TGLBitmapFont(saved.form.get());
  font->SetName(QStringLiteral("Font"));
  auto* sprite = new TGLHUDSprite(saved.form.get());
  sprite->SetName(QStringLiteral("Hud"));
  saved.scene->Objects()->AddChild(sprite);
  // Neither side is 16, or it would be left out of the stream and the read back below would only
  // show the default.
  sprite->SetSize(20, 12);
  sprite->SetXTiles(3);
  sprite->SetYTiles(2);
  auto* text = new TGLAbsoluteHUDText(saved.form.get());
  text->SetName(QStringLiteral("Label"));
  saved.scene->Objects()->AddChild(text);
  text->SetBitmapFont(font);
  text->SetText(QStringLiteral("Depth 2 m"));
  text->SetRotation(30);
  text->SetAlignment(taCenter);
  text->SetLayout(tlBottom);
  text->ModulateColor()->SetColor(1, 0, 0, 1);
  TMemoryStream stream;
  saved.scene->SaveToStream(stream);

  // Read into a scene whose form has a font of that name.
  hot::TSavedScene loaded;
  // Has to exist before the load, so that the name "Font" in the stream finds a component on this
  // form.
  auto* loadedFont = new TGLBitmapFont(loaded.form.get());
  loadedFont->SetName(QStringLiteral("Font"));
  // Saving left the position at the end of the stream, and loading reads from the current
  // position.
  stream.SetPosition(0);
  loaded.scene->LoadFromStream(stream);
  // The cast checks the class as well as the name: an object read back as some other class gives
  // null here.
  auto* readSprite = dynamic_cast<TGLHUDSprite*>(loaded.scene->FindSceneObject(QStringLiteral("Hud")));
  auto* readText = dynamic_cast<TGLAbsoluteHUDText*>(loaded.scene->FindSceneObject(QStringLiteral("Label")));
  ASSERT_NE(readSprite, nullptr);
  ASSERT_NE(readText, nullptr);
  EXPECT_EQ(readSprite->Width(), 20);
  EXPECT_EQ(readSprite->Height(), 12);
  EXPECT_EQ(readSprite->XTiles(), 3);
  EXPECT_EQ(readSprite->YTiles(), 2);
  // Compared by address with the new form's font, so a reference still leading to the saved
  // scene's font would fail.
  EXPECT_EQ(readText->BitmapFont(), loadedFont);
  EXPECT_EQ(readText->Text(), QStringLiteral("Depth 2 m"));
  EXPECT_EQ(readText->Rotation(), 30);
  EXPECT_EQ(readText->Alignment(), taCenter);
  EXPECT_EQ(readText->Layout(), tlBottom);
  // Y is the second component, green, which was stored as 0; a modulate colour left at white would
  // have 1 here.
  EXPECT_EQ(readText->ModulateColor()->Color().Y, 0);
}
