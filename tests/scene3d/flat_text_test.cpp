// Flat texts in the scene: the font they use (and lose), their properties and
// copies, and the state and the string they draw with.

#include "engine3d/class_registry.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/picture.h"
#include "scene3d/flat_text.h"
#include "scene3d/windows_bitmap_font.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace flat_text_test {

using Calls = std::vector<std::string>;

std::vector<float> Rgba(const TGLColor& colour) {
  return {colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
}

bool Logged(const TRecordingGL& gl, const std::string& call) {
  return std::find(gl.Log().begin(), gl.Log().end(), call) != gl.Log().end();
}

// Counts the change notices that reach it (the scene's repaint requests).
class TCountingText : public TGLFlatText {
public:
  using TGLFlatText::TGLFlatText;
  void NotifyChange(TObject* Sender) override {
    ++changes;
    TGLFlatText::NotifyChange(Sender);
  }
  int changes = 0;
};

}  // namespace flat_text_test

namespace ftt = flat_text_test;

TEST(FlatText, UsesItsFontAsARegisteredUserAndLetsGoOfItWhenTheFontGoes) {
  TComponent form(nullptr);
  ftt::TCountingText text(&form);
  EXPECT_TRUE(text.ObjectStyle().Contains(osDirectDraw));
  EXPECT_TRUE(text.ObjectStyle().Contains(osNoVisibilityCulling));
  EXPECT_EQ(ftt::Rgba(*text.ModulateColor()), (std::vector<float>{1, 1, 1, 1}));
  {
    TGLBitmapFont first(&form);
    auto second = std::make_unique<TGLBitmapFont>(&form);
    text.SetBitmapFont(&first);
    EXPECT_EQ(first.Users(), (std::vector<TGLBaseSceneObject*>{&text}));
    text.SetBitmapFont(second.get());
    EXPECT_TRUE(first.Users().empty());
    EXPECT_EQ(second->Users().size(), 1u);

    // A font change reaches the text.
    const int before = text.changes;
    second->SetHSpace(5);
    EXPECT_EQ(text.changes, before + 1);

    second.reset();
    EXPECT_EQ(text.BitmapFont(), nullptr);
    text.SetBitmapFont(&first);
  }
  EXPECT_EQ(text.BitmapFont(), nullptr);

  // A font freed by its owner reaches the text in time as well.
  {
    TComponent fontForm(nullptr);
    text.SetBitmapFont(new TGLWindowsBitmapFont(&fontForm));
    EXPECT_NE(text.BitmapFont(), nullptr);
  }
  EXPECT_EQ(text.BitmapFont(), nullptr);

  // The text asked the font for its removal notice: it hears of it even when
  // it is no longer among the font's users.
  {
    TGLBitmapFont lone(&form);
    text.SetBitmapFont(&lone);
    lone.UnRegisterUser(&text);
  }
  EXPECT_EQ(text.BitmapFont(), nullptr);

  // A text freed first leaves its font's users.
  TGLBitmapFont font(&form);
  auto other = std::make_unique<TGLFlatText>(&form);
  other->SetBitmapFont(&font);
  other.reset();
  EXPECT_TRUE(font.Users().empty());
}

TEST(FlatText, PropertiesSignalAStructureChangeAndCopiesTakeThemAll) {
  TComponent form(nullptr);
  TGLWindowsBitmapFont font(&form);
  ftt::TCountingText text(&form);
  struct Case {
    const char* name;
    void (*change)(TGLFlatText&);
    bool structural;
  };
  const Case cases[] = {
      {"Text", [](TGLFlatText& t) { t.SetText(QStringLiteral("Hi")); }, true},
      {"Alignment", [](TGLFlatText& t) { t.SetAlignment(taCenter); }, true},
      {"Layout", [](TGLFlatText& t) { t.SetLayout(tlBottom); }, true},
      {"Options", [](TGLFlatText& t) { t.SetOptions(TGLFlatTextOptions{ftoTwoSided}); }, true},
      {"Options unchanged", [](TGLFlatText& t) { t.SetOptions(TGLFlatTextOptions{ftoTwoSided}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text.ClearStructureChanged();
    c.change(text);
    EXPECT_EQ(text.Changes().Contains(ocStructure), c.structural);
  }
  // The colour is no structure of the text: its change is only passed on.
  text.ClearStructureChanged();
  const int before = text.changes;
  text.ModulateColor()->SetColor(1, 0, 0, 0.5f);
  EXPECT_GT(text.changes, before);
  EXPECT_FALSE(text.Changes().Contains(ocStructure));
  text.SetBitmapFont(&font);
  text.Position()->SetX(3);

  TGLFlatText copy(&form);
  copy.Assign(&text);
  EXPECT_EQ(copy.BitmapFont(), &font);
  EXPECT_EQ(copy.Text(), "Hi");
  EXPECT_EQ(copy.Alignment(), taCenter);
  EXPECT_EQ(copy.Layout(), tlBottom);
  EXPECT_EQ(copy.Options(), TGLFlatTextOptions{ftoTwoSided});
  EXPECT_EQ(ftt::Rgba(*copy.ModulateColor()), (std::vector<float>{1, 0, 0, 0.5f}));
  EXPECT_EQ(copy.Position()->X(), 3);
  EXPECT_EQ(font.Users().size(), 2u);
}

TEST(FlatText, TheFontsAndTheTextRegisterByName) {
  BitmapFontUnitInitialization();
  for (const char* name : {"TGLBitmapFont", "TGLWindowsBitmapFont", "TGLFlatText"}) {
    SCOPED_TRACE(name);
    const TClassInfo* found = GetClass(QString::fromLatin1(name));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ClassName(), name);
  }
  const auto* fontClass = dynamic_cast<const TGLBitmapFontClass*>(GetClass(QStringLiteral("TGLWindowsBitmapFont")));
  ASSERT_NE(fontClass, nullptr);
  std::unique_ptr<TGLCustomBitmapFont> font(fontClass->Create(nullptr));
  EXPECT_EQ(font->ClassName(), "TGLWindowsBitmapFont");
  EXPECT_EQ(font->CharacterCount(), 94);
}

namespace flat_text_test {

class RecordedFlatText : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    gl.SetInteger(GL_MAX_TEXTURE_SIZE, {4096});
    ActivateRecordingContext();
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(64, 16);
    TPicture picture;
    picture.SetGraphic(&bitmap);
    font = std::make_unique<TGLBitmapFont>(nullptr);
    font->Ranges()->Add('A', 'D');
    font->SetGlyphs(&picture);
  }
  void TearDown() override {
    text.reset();
    font.reset();
    StopRecordingContext();
  }

  std::unique_ptr<TGLBitmapFont> font;
  std::unique_ptr<TGLFlatText> text = std::make_unique<TGLFlatText>(nullptr);
};

TEST_F(RecordedFlatText, DrawsItsStringWithTheStateItsOptionsAndColourAsk) {
  text->SetBitmapFont(font.get());
  text->SetText(QStringLiteral("AB"));
  text->SetLayout(tlBottom);
  text->SetAlignment(taRightJustify);
  rci.GLStates->Enable(stCullFace);
  rci.GLStates->SetPolygonMode(pmLines);

  gl.ClearLog();
  text->DoRender(rci, true, false);
  EXPECT_TRUE(Logged(gl, "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)"));
  EXPECT_FALSE(Logged(gl, "glDisable(GL_CULL_FACE)"));
  // Right-aligned "AB" (two 16-pixel glyphs, HSpace 1) ends at x = 0; its
  // bottom-aligned line has its top at y = 16.
  const Calls vertices = gl.CallsOf("glVertex2f");
  ASSERT_EQ(vertices.size(), 8u);
  EXPECT_EQ(vertices[0], "glVertex2f(-33, 16)");
  EXPECT_EQ(vertices[7], "glVertex2f(0, 16)");
  EXPECT_EQ(gl.CallsOf("glColor4fv"), (Calls{"glColor4fv((1, 1, 1, 1))"}));

  text->SetOptions(TGLFlatTextOptions{ftoTwoSided});
  text->ModulateColor()->SetColor(0, 1, 0, 0.5f);
  rci.GLStates->Disable(stBlend);
  gl.ClearLog();
  text->DoRender(rci, true, false);
  EXPECT_TRUE(Logged(gl, "glDisable(GL_CULL_FACE)"));
  EXPECT_TRUE(Logged(gl, "glEnable(GL_BLEND)"));
  EXPECT_EQ(gl.CallsOf("glColor4fv"), (Calls{"glColor4fv((0, 1, 0, 0.5))"}));

  // Without a text or a font nothing is drawn.
  text->SetText(QString());
  gl.ClearLog();
  text->DoRender(rci, true, false);
  EXPECT_TRUE(gl.Log().empty());
  text->SetText(QStringLiteral("A"));
  text->SetBitmapFont(nullptr);
  text->DoRender(rci, true, false);
  EXPECT_TRUE(gl.Log().empty());
}

TEST_F(RecordedFlatText, DrawsWithoutAListAndIsNeverCulled) {
  text->SetBitmapFont(font.get());
  text->SetText(QStringLiteral("AB"));
  // A frustum that leaves everything near the origin outside.
  const TVector4f away{{{1, 0, 0, -1000}}};
  rci.visibilityCulling = vcObjectBased;
  rci.rcci.frustum = TFrustum{away, away, away, away, away, away};
  gl.ClearLog();
  text->Render(rci);
  EXPECT_EQ(gl.CountOf("glNewList"), 0u);
  EXPECT_EQ(gl.CountOf("glCallList"), 0u);
  EXPECT_EQ(gl.CountOf("glTexCoord2f"), 8u);

  // The same text with culling allowed is culled by that frustum.
  TGLObjectStyles style = text->ObjectStyle();
  style.Exclude(osNoVisibilityCulling);
  text->SetObjectStyle(style);
  gl.ClearLog();
  text->Render(rci);
  EXPECT_EQ(gl.CountOf("glTexCoord2f"), 0u);
}

}  // namespace flat_text_test
