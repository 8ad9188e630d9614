// The plan's geometry routine, the composition under the plan's grids and the
// visible piece of a GPS track, without a window.

#include "plan/plan_drawing.h"
#include "project/base_line.h"
#include "raster/bitmap32.h"
#include "raster/raster_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace plan_drawing_test {

// Checks the plan's coordinate routines against hand-computed pixels, and ComposePlan by sampling
// single pixels of the chart it fills. The geometry tests build a transform with Transform(),
// while the composition tests start from ComposeEnv and change only the fields they are about.
// Each test runs under this fixture, so RasterLibraryStartup is called before any bitmap is sized
// or drawn, and it is called once per test rather than once per run.
class PlanDrawing : public ::testing::Test {
protected:
  void SetUp() override { RasterLibraryStartup(); }
};

// The three helpers read a colour as 0xAARRGGBB, so 0x80FF0000 gives red 255 and its alpha of 0x80
// is dropped.
int Red(TColor32 c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(TColor32 c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(TColor32 c) { return static_cast<int>(c & 0xFF); }

// Compares channel by channel and ignores alpha. A tolerance of 2 leaves room for rounding in
// blended pixels; 0 is for pixels that must be copied or left untouched.
void ExpectRgb(TColor32 c, int r, int g, int b, int tolerance, const char* where) {
  EXPECT_LE(std::abs(Red(c) - r), tolerance) << where << " red " << Red(c);
  EXPECT_LE(std::abs(Green(c) - g), tolerance) << where << " green " << Green(c);
  EXPECT_LE(std::abs(Blue(c) - b), tolerance) << where << " blue " << Blue(c);
}

// kx and ky are pixels per metre, and (X0, Y0) is the pixel of the plan's origin. Plan y grows
// upwards and pixel y downwards, so the expected rows below subtract the y products.
TPlanTransform Transform(long double kx, long double ky, int32_t x0, int32_t y0) {
  TPlanTransform t;
  t.kx = kx;
  t.ky = ky;
  t.X0 = x0;
  t.Y0 = y0;
  t.Plot = TRect{0, 0, 400, 300};
  return t;
}

TEST_F(PlanDrawing, EachProductIsRoundedByItself) {
  // 0.5 px + 0.5 px: rounded together they would make 1 (or 2), each by itself 0 + 0.
  const TPlanTransform t = Transform(1, 1, 100, 100);
  EXPECT_EQ(PlanPixel(t, 0.5L, 0.5L, 0.5L, 0.5L), (TPoint{100, 100}));
  // Halves go to the even neighbour: 1.5 gives 2 and 0.5 gives 0, so x is 100 + 2 + 0 = 102; 2.5
  // gives 2 and -0.5 gives 0, so y is 100 - 2 - 0 = 98.
  EXPECT_EQ(PlanPixel(t, 1.5L, 2.5L, 0.5L, -0.5L), (TPoint{102, 98}));
  // A far point saturates instead of wrapping.
  EXPECT_EQ(PlanPixel(t, 1e12L, -1e12L, 0, 0), (TPoint{2147483647, 2147483647}));
}

// Azimuths are in 1e-5 degrees, so 9000000 is 90 degrees. The four quarter turns fix every sign of
// dx = b sin - a cos and dy = b cos + a sin; at azimuth 0 that gives (-3, 7).
TEST_F(PlanDrawing, SiteOffsetFollowsTheBaseLineAzimuth) {
  struct Case {
    int32_t azimuth;
    long double a, b, dx, dy;
  };
  // a along the profiles, b along the base line.
  const Case cases[] = {
      {9000000, 3, 7, 7, 3},     // base line along +x, profiles along +y
      {0, 3, 7, -3, 7},          // base line along +y, profiles along -x
      {18000000, 3, 7, 3, -7},   // base line along -y, profiles along +x
      {27000000, 3, 7, -7, -3},  // base line along -x
  };
  for (const Case& c : cases) {
    long double dx = 0, dy = 0;
    SiteOffset(c.azimuth, c.a, c.b, dx, dy);
    // The sine and cosine of a quarter turn need not come out as exact zeros and ones, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(static_cast<double>(dx), static_cast<double>(c.dx), 1e-12) << c.azimuth;
    EXPECT_NEAR(static_cast<double>(dy), static_cast<double>(c.dy), 1e-12) << c.azimuth;
  }
}

TEST_F(PlanDrawing, StripWindowSpansTheBaseLineWithFiftyMetresToSpare) {
  TBaseLine b;
  b.SetXBasePoint(1000000);  // 10 m
  b.SetYBasePoint(-500000);  // -5 m
  // The fraction shows in the result: 20.4 m would put the right edge at 70.4 * 2 = 140.8 pixels
  // past the base point, not 140.
  b.SetLength(2040000);      // 20.4 m: 20 whole metres
  b.SetAzimuthBaseLine(9000000);
  const TPlanTransform t = Transform(2, 3, 200, 150);
  const auto q = StripWindowQuad(b, 4, 9, t);
  // x from 10 - 50 to 10 + 20 + 50 m, y from -5 + 4 to -5 + 9 m.
  EXPECT_EQ(q[0], (TPoint{200 + 20 - 100, 150 + 15 - 12}));
  // The corners run from the lower left up, across to the right and down again, so a change of
  // order fails here even if the same four points come back.
  EXPECT_EQ(q[1], (TPoint{200 + 20 - 100, 150 + 15 - 27}));
  EXPECT_EQ(q[2], (TPoint{200 + 20 + 140, 150 + 15 - 27}));
  EXPECT_EQ(q[3], (TPoint{200 + 20 + 140, 150 + 15 - 12}));
}

TEST_F(PlanDrawing, ScanRectangleRunsDownFromItsTopLeftCorner) {
  const TPlanTransform t = Transform(10, 10, 100, 200);
  // The arguments are left, top, width and height in metres. The top is 200 - 5 * 10 = 150, and
  // the height of 4 m is added downwards to give 190.
  const TRect r = ScanPixelRect(t, 2, 5, 3, 4);
  EXPECT_EQ(r.Left, 120);
  EXPECT_EQ(r.Right, 150);
  EXPECT_EQ(r.Top, 150);
  EXPECT_EQ(r.Bottom, 190);
}

// A 200 x 100 chart whose 160 x 80 background exactly fills the plot, with a highlight over x 50
// to 100 and y 20 to 60. The composition points at this object's own background, so a copied
// ComposeEnv would still refer to the original's bitmap.
struct ComposeEnv {
  TBitmap32 base, background;
  TPlanOverlay overlay;
  TPlanComposition c;
  ComposeEnv() {
    c.Width = 200;
    c.Height = 100;
    c.Plot = TRect{20, 10, 180, 90};
    background.SetSize(160, 80);
    background.Clear(clBlack32);
    c.Background = &background;
    c.HasQuad = true;
    c.Quad = {TPoint{50, 20}, TPoint{100, 20}, TPoint{100, 60}, TPoint{50, 60}};
  }
};

TEST_F(PlanDrawing, OverlayLightensThePlotAndTintsTheHighlight) {
  ComposeEnv env;
  env.c.BlendOverlay = true;
  ComposePlan(env.c, env.base, env.overlay);
  ASSERT_EQ(env.base.Width(), 200);
  ASSERT_EQ(env.base.Height(), 100);
  ExpectRgb(env.base.Pixel(30, 80), 64, 64, 64, 2, "plot outside the highlight");
  // Blue at 0 shows that the highlight takes the place of the lightening here; tinting on top of
  // it would leave some blue.
  ExpectRgb(env.base.Pixel(70, 40), 59, 59, 0, 2, "inside the highlight");
  ExpectRgb(env.base.Pixel(5, 5), 255, 255, 255, 0, "outside the plot");
}

TEST_F(PlanDrawing, TheKeptOverlayFollowsTheHighlightAndTheChartSize) {
  ComposeEnv env;
  env.c.BlendOverlay = true;
  ComposePlan(env.c, env.base, env.overlay);
  // The strips' range moves right, then the chart narrows under it.
  env.c.Quad = {TPoint{120, 20}, TPoint{170, 20}, TPoint{170, 60}, TPoint{120, 60}};
  // The same overlay object is passed again, so whatever it kept from the first call must be
  // redrawn when only the quad changes.
  ComposePlan(env.c, env.base, env.overlay);
  ExpectRgb(env.base.Pixel(70, 40), 64, 64, 64, 2, "where the highlight was");
  ExpectRgb(env.base.Pixel(140, 40), 59, 59, 0, 2, "where it is now");
  // Plot and quad still reach to x 180 and 170, beyond the new width, so both have to be cut at
  // column 149.
  env.c.Width = 150;
  ComposePlan(env.c, env.base, env.overlay);
  ASSERT_EQ(env.base.Width(), 150);
  ExpectRgb(env.base.Pixel(140, 40), 59, 59, 0, 2, "the highlight on the narrower chart");
  ExpectRgb(env.base.Pixel(149, 80), 64, 64, 64, 2, "the plot at the narrower chart's edge");
  env.c.HasQuad = false;
  ComposePlan(env.c, env.base, env.overlay);
  ExpectRgb(env.base.Pixel(140, 40), 64, 64, 64, 2, "no highlight");
}

TEST_F(PlanDrawing, WithoutTheOverlayTheBackgroundStaysAsItIs) {
  ComposeEnv env;
  env.c.BlendOverlay = false;
  ComposePlan(env.c, env.base, env.overlay);
  ExpectRgb(env.base.Pixel(70, 40), 0, 0, 0, 0, "a GPS profile leaves the highlight to its track");
  ExpectRgb(env.base.Pixel(19, 40), 255, 255, 255, 0, "left of the plot");
}

TEST_F(PlanDrawing, SlicesAreBlendedOrCopiedAndCutAtTheEdges) {
  ComposeEnv env;
  env.c.HasQuad = false;
  // Half-transparent red: blended over the black background.
  TBitmap32 glass;
  glass.SetSize(4, 4);
  glass.Clear(0x80FF0000u);
  // Opaque green, stretched from 2 x 2 pixels into its rectangle.
  TBitmap32 leaf, scratch;
  leaf.SetSize(2, 2);
  leaf.Clear(0xFF00FF00u);
  // Blue appears in none of the expected pixels, so a back colour showing through inside the plot
  // or under a slice would fail the test.
  env.c.BackColor = 0xFF0000FFu;
  env.c.Slices.push_back(TPlanSliceLayer{&glass, nullptr, TRect{30, 20, 60, 50}, true});
  // The rectangle passes the right and bottom edges of the chart. The visible part is 200 - 150 =
  // 50 by 100 - 60 = 40 pixels, and it is cut by the chart, not by the plot that ends at (180,
  // 90).
  env.c.Slices.push_back(TPlanSliceLayer{&leaf, &scratch, TRect{150, 60, 260, 140}, false});
  ComposePlan(env.c, env.base, env.overlay);
  ExpectRgb(env.base.Pixel(45, 35), 128, 0, 0, 2, "blended slice");
  ExpectRgb(env.base.Pixel(29, 35), 0, 0, 0, 0, "beside the blended slice");
  ExpectRgb(env.base.Pixel(150, 60), 0, 255, 0, 0, "opaque slice, top-left");
  ExpectRgb(env.base.Pixel(199, 99), 0, 255, 0, 0, "opaque slice, cut at the corner");
  ExpectRgb(env.base.Pixel(149, 60), 0, 0, 0, 0, "left of the opaque slice");
  EXPECT_EQ(scratch.Width(), 50) << "only the part inside the chart is stretched";
  EXPECT_EQ(scratch.Height(), 40);
}

TEST_F(PlanDrawing, TransparencyIsFoundInAnyPixel) {
  TBitmap32 b;
  b.SetSize(3, 2);
  b.Clear(0xFF123456u);
  EXPECT_FALSE(HasTransparentPixels(b));
  // The last pixel, and an alpha just one step below opaque, so a scan that stops early or looks
  // for full transparency misses it.
  b.SetPixel(2, 1, 0xFE123456u);
  EXPECT_TRUE(HasTransparentPixels(b));
}

// Both ends are inclusive indices, limited by the trace count and the number of track points. A
// range wholly past a short track still succeeds with its last point twice, as 70 to 90 on 50
// points gives 49 and 49, whereas a reversed range or an empty track or profile reports false.
TEST_F(PlanDrawing, VisibleTrackRangeIsClampedToTracesAndTrack) {
  struct Case {
    long double from, to;
    int64_t traces;
    size_t points;
    bool found;
    size_t a, b;
  };
  const Case cases[] = {
      {10.4L, 20.6L, 100, 100, true, 10, 21},
      {-5, 500, 100, 100, true, 0, 99},
      {40, 60, 1000, 50, true, 40, 49},  // a track shorter than the profile
      {70, 90, 1000, 50, true, 49, 49},
      {0, 10, 100, 0, false, 0, 0},      // no track
      {0, 10, 0, 100, false, 0, 0},      // no traces
      {30, 20, 100, 100, false, 0, 0},
  };
  for (const Case& c : cases) {
    size_t a = 0, b = 0;
    ASSERT_EQ(VisibleTrackRange(c.from, c.to, c.traces, c.points, a, b), c.found) << static_cast<double>(c.from);
    // The indices are checked only after success; the zeros in the failing rows are fillers.
    if (!c.found) continue;
    EXPECT_EQ(a, c.a) << static_cast<double>(c.from);
    EXPECT_EQ(b, c.b) << static_cast<double>(c.from);
  }
}

}  // namespace plan_drawing_test
