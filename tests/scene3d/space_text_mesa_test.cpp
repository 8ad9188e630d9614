// Extruded text drawn by Mesa in a memory context, as a scene object of a
// scene rendered through its lists and material: a white "H" facing the
// camera covers the centre of the view with its cross bar and leaves the
// counters above and below it open; turned a quarter about y it shows its
// side, a band as wide as the extrusion. The camera matrices are set by hand.
// Runs on Mesa's surfaceless EGL platform; without it these tests fail.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/material.h"
#include "engine3d/material_properties.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "platform/ui/component.h"
#include "scene3d/space_text.h"
#include "scene3d/stage.h"
#include "tests/engine3d/memory_context_fixture.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

namespace space_text_mesa_test {

// 64 pixels across one em: the view spans -0.5 .. 0.5 in x and y.
constexpr int kSize = 64;

class MesaSpaceText : public engine_test_support::TMemoryContextTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartMemoryContext(kSize));
    form = std::make_unique<TComponent>(nullptr);
    scene = new TGLStage(form.get());
    text = new TGLSpaceText(form.get());
    scene->Objects()->AddChild(text);
    text->SetText(QStringLiteral("H"));
    text->Adjust()->SetHorz(haCenter);
    text->Adjust()->SetVert(vaCenter);
    text->Material()->SetMaterialOptions({moNoLighting});
    text->Material()->FrontProperties().Diffuse().SetColor(1, 1, 1, 1);
  }
  void TearDown() override {
    context->Activate();
    scene->Objects()->DestroyHandles();
    form.reset();
    FreeFontManager();
    StopMemoryContext();
  }
  // Clears to black, renders the scene with a camera at the origin looking
  // down -z through a parallel projection one unit wide, and reads the pixels
  // back (RGBA, bottom row first).
  std::vector<uint8_t> Draw() {
    BeginFrame(kSize, 0, 0, 0);
    TRenderContextInfo rci = ContextRci();
    rci.objectsSorting = osRenderBlendedLast;
    rci.visibilityCulling = vcNone;
    TMatrix4f projection;
    MakeScalingMatrix(TVector3f{{{2, 2, -0.1f}}}, projection);
    SetView(rci, projection);
    scene->Objects()->Render(rci);
    return EndFrame(kSize);
  }
  static bool Lit(const std::vector<uint8_t>& pixels, int x, int y) {
    return pixels[(size_t(y) * kSize + x) * 4] > 128;
  }
  // Pixel column of an x in em units.
  static int Column(float x) { return static_cast<int>((x + 0.5f) * kSize); }

  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
  TGLSpaceText* text = nullptr;
};

TEST_F(MesaSpaceText, AnHFacingTheCameraCoversTheCentreWithItsCrossBar) {
  text->SetExtrusion(0.2f);
  const std::vector<uint8_t> pixels = Draw();
  EXPECT_TRUE(Lit(pixels, kSize / 2, kSize / 2)) << "the cross bar";
  // The counters above and below the bar, between the stems, stay dark, as do
  // the corners outside the letter.
  EXPECT_FALSE(Lit(pixels, kSize / 2, kSize / 2 + 12));
  EXPECT_FALSE(Lit(pixels, kSize / 2, kSize / 2 - 12));
  EXPECT_FALSE(Lit(pixels, 1, 1));
  EXPECT_FALSE(Lit(pixels, kSize - 2, kSize - 2));
  // The stems run the letter's height: 0.688 em, 44 pixels.
  int stem = 0;
  const int left = Column(-0.25f);
  for (int y = 0; y < kSize; ++y) stem += Lit(pixels, left, y) ? 1 : 0;
  EXPECT_NEAR(stem, 44, 2);
}

TEST_F(MesaSpaceText, TurnedAQuarterItsSideIsABandAsWideAsTheExtrusion) {
  for (const float extrusion : {0.2f, 0.4f}) {
    text->SetExtrusion(extrusion);
    text->SetTurnAngle(90);
    const std::vector<uint8_t> pixels = Draw();
    int lit = 0, firstLit = -1, lastLit = -1;
    for (int x = 0; x < kSize; ++x)
      if (Lit(pixels, x, kSize / 2)) {
        ++lit;
        if (firstLit < 0) firstLit = x;
        lastLit = x;
      }
    EXPECT_NEAR(lit, extrusion * kSize, 1.5) << extrusion;
    EXPECT_EQ(lastLit - firstLit + 1, lit) << "one band";
    // Object z runs along the view's x: the band starts or ends at the centre.
    EXPECT_TRUE(std::abs(firstLit - Column(0)) <= 1 || std::abs(lastLit + 1 - Column(0)) <= 1)
        << firstLit << " .. " << lastLit;
  }
}

TEST_F(MesaSpaceText, ANegativeExtrusionIsRefusedAndDrawsAsBefore) {
  text->SetExtrusion(0.2f);
  EXPECT_THROW(text->SetExtrusion(-1), EAssertionFailed);
  EXPECT_EQ(text->Extrusion(), 0.2f);
  const std::vector<uint8_t> pixels = Draw();
  EXPECT_TRUE(Lit(pixels, kSize / 2, kSize / 2));
}

// Turning the text only recompiles its own list; the glyph lists stay.
TEST_F(MesaSpaceText, ObliqueTurnsTheLettersWithoutNewGlyphLists) {
  text->SetText(QStringLiteral("I"));
  text->SetExtrusion(0.1f);
  std::vector<uint8_t> pixels = Draw();
  TFontEntry* entry = text->FontEntry();
  ASSERT_NE(entry, nullptr);
  // An upright I: a stem through the centre, dark to its sides.
  EXPECT_TRUE(Lit(pixels, kSize / 2, kSize / 2 + 15));
  EXPECT_FALSE(Lit(pixels, kSize / 2 + 12, kSize / 2 + 15));
  text->SetOblique(-45);
  pixels = Draw();
  EXPECT_EQ(text->FontEntry(), entry);
  // Turned clockwise about z through the text's origin, the stem leans right.
  int leaning = 0;
  for (int x = kSize / 2; x < kSize; ++x) leaning += Lit(pixels, x, kSize / 2 + 8) ? 1 : 0;
  EXPECT_GT(leaning, 0);
  EXPECT_FALSE(Lit(pixels, kSize / 2 - 4, kSize / 2 + 15));
}

}  // namespace space_text_mesa_test
