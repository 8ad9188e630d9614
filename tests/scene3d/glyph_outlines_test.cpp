// The glyph service: font names to files through fontconfig, the glyphs of
// Liberation Sans (metric twin of the names the program asks for) read by
// FreeType in the em unit, curves flattened within the asked deviation, faces
// filled under the non-zero rule, and a glyph's list as GL calls.

#include "scene3d/glyph_outlines.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace glyph_outlines_test {

// Sums the cross products of neighbouring corners (shoelace formula), so the result is positive
// for a counter-clockwise contour and negative for a clockwise one. The modulo supplies the
// closing edge, so a contour must not need its first point repeated, and an empty one gives 0.
// Square(0, 0, 2, true) adds 0 + 4 + 4 + 0 = 8, hence 4.
double SignedArea(const std::vector<TGlyphPoint>& contour) {
  double twice = 0;
  for (size_t i = 0; i < contour.size(); ++i) {
    const TGlyphPoint& a = contour[i];
    const TGlyphPoint& b = contour[(i + 1) % contour.size()];
    twice += a.X * b.Y - b.X * a.Y;
  }
  return twice / 2;
}

// Half the cross product of the two edges leaving a. The sign is kept on purpose: the tests read a
// negative value as a triangle facing away from +z.
double TriangleArea(const TGlyphPoint& a, const TGlyphPoint& b, const TGlyphPoint& c) {
  return ((b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X)) / 2;
}

double DistanceToSegment(const TGlyphPoint& p, const TGlyphPoint& a, const TGlyphPoint& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, length2 = dx * dx + dy * dy;
  // t is where p projects onto the segment, 0 at a and 1 at b. Two equal points have length 0, and
  // the guard then measures to a instead of dividing by zero.
  double t = length2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length2 : 0;
  // Without the clamp, a point beyond an end would be measured to the infinite line and come out
  // too near.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

double DistanceToContours(const TGlyphPoint& p, const std::vector<std::vector<TGlyphPoint>>& contours) {
  // Far above any distance in em units, so contours without points give a huge result that fails
  // the caller's limit rather than passing as 0.
  double best = 1e9;
  for (const auto& contour : contours)
    for (size_t i = 0; i < contour.size(); ++i)
      best = std::min(best, DistanceToSegment(p, contour[i], contour[(i + 1) % contour.size()]));
  return best;
}

std::vector<TGlyphPoint> Square(double x0, double y0, double size, bool counterClockwise) {
  std::vector<TGlyphPoint> square{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
  // Reversing keeps the same four corners but starts at the top left one and runs clockwise, which
  // turns the signed area negative.
  if (!counterClockwise) std::reverse(square.begin(), square.end());
  return square;
}

class GlyphOutlines : public ::testing::Test {
protected:
  // The face is opened once for the whole suite and shared by its tests. release() hands ownership
  // to the raw static pointer, so TearDownTestSuite has to delete it.
  static void SetUpTestSuite() { face = TGlyphOutlineFace::Open(QStringLiteral("Arial"), {}).release(); }
  static void TearDownTestSuite() {
    delete face;
    face = nullptr;
  }
  static TGlyphOutlineFace* face;
};
TGlyphOutlineFace* GlyphOutlines::face = nullptr;

TEST(GlyphFontFiles, NamesAndStylesFindTheirLiberationTwins) {
  struct Case {
    const char* name;
    TFontStyles styles;
    const char* file;
  };
  const Case cases[] = {
      {"Arial", {}, "LiberationSans-Regular"},
      {"arial", {}, "LiberationSans-Regular"},
      {"Arial", {fsBold}, "LiberationSans-Bold"},
      {"Arial", {fsBold, fsItalic}, "LiberationSans-BoldItalic"},
      {"Times New Roman", {}, "LiberationSerif-Regular"},
      {"Courier New", {fsItalic}, "LiberationMono-Italic"},
  };
  for (const Case& c : cases) {
    const QString file = MatchFontFile(QString::fromLatin1(c.name), c.styles);
    // Only the name without folder and suffix is compared, so the test does not depend on where
    // the fonts are installed.
    EXPECT_EQ(QFileInfo(file).completeBaseName().toStdString(), c.file) << c.name;
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  }
}

TEST(GlyphFontFiles, EightBitCodesAreWindows1252AndWideCodesUtf16) {
  struct Case {
    int code;
    bool wide;
    char32_t character;
  };
  // The pair with code 0x80 shows the difference: read as an eight-bit code it becomes the euro
  // sign U+20AC, read as a wide code it stays U+0080. 0x7F lies below the remapped range and is
  // unchanged.
  const Case cases[] = {
      {65, false, U'A'},      {0x80, false, U'\u20AC'}, {0x9F, false, U'\u0178'}, {0xE9, false, U'\u00E9'},
      {0x80, true, U'\u0080'}, {0x416, true, U'\u0416'}, {0x7F, false, U'\u007F'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(GlyphCharacter(c.code, c.wide)), static_cast<uint32_t>(c.character))
        << c.code << (c.wide ? " wide" : "");
}

TEST(GlyphFontFiles, AFileFreeTypeCannotReadIsRefused) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString junk = folder.filePath(QStringLiteral("junk.ttf"));
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(600, 'x'));
  // Closing flushes the buffered bytes, so the face constructor meets 600 bytes of junk and not an
  // empty file.
  file.close();
  EXPECT_THROW(TGlyphOutlineFace face(junk), EGlyphOutlineError);
  EXPECT_THROW(TGlyphOutlineFace face(folder.filePath(QStringLiteral("missing.ttf"))), EGlyphOutlineError);
}

// Arial's advance widths in its 2048-unit em, which Liberation Sans keeps.
TEST_F(GlyphOutlines, MetricsAreInTheEmUnit) {
  struct Case {
    char32_t character;
    int advance;
  };
  // The divisor is a power of two, so the expected values are exact in float: 1479 / 2048 =
  // 0.72216796875 for H.
  for (const Case& c : {Case{U'H', 1479}, Case{U'i', 455}, Case{U'M', 1706}, Case{U'W', 1933}, Case{U' ', 569}}) {
    const TGlyphMesh glyph = face->Glyph(c.character, 0);
    EXPECT_FLOAT_EQ(glyph.Metrics.gmfCellIncX, c.advance / 2048.0f) << static_cast<char>(c.character);
    EXPECT_EQ(glyph.Metrics.gmfCellIncY, 0);
  }
  const TGlyphMesh g = face->Glyph(U'g', 0);
  // The origin's Y is the top edge of the black box, so subtracting the box height gives its
  // bottom edge, negative for a descender.
  EXPECT_LT(g.Metrics.gmfptGlyphOriginY - g.Metrics.gmfBlackBoxY, -0.1f) << "descender below the base line";
  const TGlyphMesh h = face->Glyph(U'H', 0);
  EXPECT_FLOAT_EQ(h.Metrics.gmfptGlyphOriginY, 1409 / 2048.0f) << "cap height";
  EXPECT_NEAR(h.Metrics.gmfptGlyphOriginY - h.Metrics.gmfBlackBoxY, 0, 1e-6);
  // The ink of H starts right of the pen position and ends before the advance, leaving room on
  // both sides.
  EXPECT_GT(h.Metrics.gmfptGlyphOriginX, 0);
  EXPECT_LT(h.Metrics.gmfptGlyphOriginX + h.Metrics.gmfBlackBoxX, h.Metrics.gmfCellIncX);
}

TEST_F(GlyphOutlines, ASpaceHasAnAdvanceAndNoFace) {
  const TGlyphMesh space = face->Glyph(U' ', 0);
  EXPECT_TRUE(space.Contours.empty());
  EXPECT_TRUE(space.Triangles.empty());
}

// The triangles cover exactly what the contours enclose (holes left open),
// each counter-clockwise seen from +z.
TEST_F(GlyphOutlines, TrianglesFillTheOutlineWithItsHoles) {
  for (const char32_t c : {U'H', U'O', U'8', U'%', U'g', U'@', U'\u20AC'}) {
    const TGlyphMesh glyph = face->Glyph(c, 0);
    ASSERT_FALSE(glyph.Triangles.empty());
    ASSERT_EQ(glyph.Triangles.size() % 3, 0u);
    double contours = 0, triangles = 0;
    // Holes run opposite to their outer contour, so their areas subtract by themselves. The
    // absolute value may be taken only after the sum; taken per contour it would add the holes.
    for (const auto& contour : glyph.Contours) contours += SignedArea(contour);
    for (size_t i = 0; i < glyph.Triangles.size(); i += 3) {
      const double area = TriangleArea(glyph.Triangles[i], glyph.Triangles[i + 1], glyph.Triangles[i + 2]);
      // The small tolerance admits slivers whose area rounds to just below zero.
      EXPECT_GE(area, -1e-12);
      triangles += area;
    }
    EXPECT_NEAR(triangles, std::fabs(contours), 1e-6) << static_cast<uint32_t>(c);
    EXPECT_EQ(glyph.InsideLeft, contours > 0) << "TrueType outlines run clockwise";
  }
}

// Every point of the coarse outline lies within the deviation of a nearly
// exact one, and a finer deviation takes more points.
TEST_F(GlyphOutlines, CurvesAreFlattenedWithinTheDeviation) {
  // Stands in for the true curve. Its own error of up to 0.00001 is covered by the 5% slack below,
  // which is still 0.00002 at the finest deviation of 0.0004.
  const TGlyphMesh exact = face->Glyph(U'O', 0.00001);
  size_t previousPoints = 0;
  for (const double deviation : {0.01, 0.002, 0.0004}) {
    const TGlyphMesh glyph = face->Glyph(U'O', deviation);
    size_t points = 0;
    double worst = 0;
    for (const auto& contour : glyph.Contours) {
      points += contour.size();
      for (size_t i = 0; i < contour.size(); ++i) {
        const TGlyphPoint& a = contour[i];
        const TGlyphPoint& b = contour[(i + 1) % contour.size()];
        // A chord strays furthest from its arc near the middle, so midpoints are measured; the end
        // points would hide the error.
        worst = std::max(worst, DistanceToContours({(a.X + b.X) / 2, (a.Y + b.Y) / 2}, exact.Contours));
      }
    }
    EXPECT_LE(worst, deviation * 1.05) << deviation;
    // The count must grow strictly from pass to pass. On the first pass it only has to be above 0.
    EXPECT_GT(points, previousPoints) << deviation;
    previousPoints = points;
  }
  // A deviation of 0 selects the default, so both calls must give equally many points.
  const TGlyphMesh byDefault = face->Glyph(U'O', 0);
  const TGlyphMesh explicitDefault = face->Glyph(U'O', kDefaultGlyphDeviation);
  ASSERT_EQ(byDefault.Contours.size(), explicitDefault.Contours.size());
  EXPECT_EQ(byDefault.Contours[0].size(), explicitDefault.Contours[0].size());
}

TEST(GlyphTessellation, OverlapsFollowTheNonZeroRule) {
  struct Case {
    const char* what;
    std::vector<std::vector<TGlyphPoint>> contours;
    double area;
  };
  // The areas follow from the squares: two of area 4 overlapping in 1 give 4 + 4 - 1 = 7 when the
  // overlap is filled and 4 + 4 - 2 = 6 when it cancels. A clockwise square has winding -1, which
  // is non-zero and so filled too.
  const Case cases[] = {
      {"one square", {Square(0, 0, 2, true)}, 4},
      {"clockwise square", {Square(0, 0, 2, false)}, 4},
      // Same direction: the overlap is wound twice and stays filled (even-odd would open it).
      {"overlap, same direction", {Square(0, 0, 2, true), Square(1, 1, 2, true)}, 7},
      // Opposite directions cancel in the overlap.
      {"overlap, opposite directions", {Square(0, 0, 2, true), Square(1, 1, 2, false)}, 6},
      {"hole", {Square(0, 0, 3, false), Square(1, 1, 1, true)}, 8},
      {"nested, same direction", {Square(0, 0, 3, true), Square(1, 1, 1, true)}, 9},
  };
  for (const Case& c : cases) {
    std::vector<TGlyphPoint> triangles;
    ASSERT_TRUE(TessellateNonZero(c.contours, triangles)) << c.what;
    double area = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
      const double a = TriangleArea(triangles[i], triangles[i + 1], triangles[i + 2]);
      // Holds for clockwise input as well: the triangles come out counter-clockwise whatever the
      // direction of the contours.
      EXPECT_GE(a, 0) << c.what;
      area += a;
    }
    EXPECT_NEAR(area, c.area, 1e-9) << c.what;
  }
}

TEST(GlyphLists, AGlyphListDrawsBothFacesTheSidesAndAdvances) {
  TRecordingGL gl;
  TGlyphMesh square;
  square.Contours = {Square(0, 0, 1, true)};
  ASSERT_TRUE(TessellateNonZero(square.Contours, square.Triangles));
  // The mesh is built by hand, so the flag has to be set to match its counter-clockwise contour;
  // the side normals depend on it.
  square.InsideLeft = true;
  square.Metrics.gmfCellIncX = 1.25f;

  EmitGlyphList(gl.Table, square, 0.2f);
  const std::vector<std::string>& log = gl.Log();
  const std::vector<std::string> begins = gl.CallsOf("glBegin");
  // Both faces share one triangle block and all four sides one quad block, so the normal changes
  // inside a block.
  ASSERT_EQ(begins, (std::vector<std::string>{"glBegin(GL_TRIANGLES)", "glBegin(GL_QUADS)"}));
  const std::vector<std::string> vertices = gl.CallsOf("glVertex3f");
  // Two triangles on each face, four corners on each of four sides.
  ASSERT_EQ(vertices.size(), 6u + 6u + 16u);
  // The last argument is z: the front face lies at 0 and the back face at minus the depth.
  for (size_t i = 0; i < 6; ++i) EXPECT_NE(vertices[i].find(", 0)"), std::string::npos) << vertices[i];
  for (size_t i = 6; i < 12; ++i) EXPECT_NE(vertices[i].find(", -0.2)"), std::string::npos) << vertices[i];
  // The normals: front, back, then the sides outward (bottom, right, top, left).
  EXPECT_EQ(gl.CallsOf("glNormal3f"),
            (std::vector<std::string>{"glNormal3f(0, 0, 1)", "glNormal3f(0, 0, -1)", "glNormal3f(0, -1, 0)",
                                      "glNormal3f(1, 0, 0)", "glNormal3f(0, 1, 0)", "glNormal3f(-1, 0, 0)"}));
  // The bottom side, counter-clockwise seen from below.
  EXPECT_EQ(std::vector<std::string>(vertices.begin() + 12, vertices.begin() + 16),
            (std::vector<std::string>{"glVertex3f(0, 0, 0)", "glVertex3f(0, 0, -0.2)", "glVertex3f(1, 0, -0.2)",
                                      "glVertex3f(1, 0, 0)"}));
  // The move by the advance comes last, so it does not shift this glyph but places whatever is
  // drawn next.
  EXPECT_EQ(log.back(), "glTranslatef(1.25, 0, 0)");

  // Flat: no sides; a clockwise outline still gets outward side normals.
  gl.ClearLog();
  EmitGlyphList(gl.Table, square, 0);
  EXPECT_EQ(gl.CountOf("glBegin"), 1u);
  gl.ClearLog();
  // The triangles are kept, since the filled region is the same; only the contour's direction and
  // the flag change together.
  TGlyphMesh clockwise = square;
  clockwise.Contours = {Square(0, 0, 1, false)};
  clockwise.InsideLeft = false;
  EmitGlyphList(gl.Table, clockwise, 0.5f);
  const std::vector<std::string> normals = gl.CallsOf("glNormal3f");
  ASSERT_EQ(normals.size(), 6u);
  // Looked up in any order, because the reversed contour starts at another corner and so visits
  // the sides in a different sequence.
  for (const char* outward :
       {"glNormal3f(0, -1, 0)", "glNormal3f(1, 0, 0)", "glNormal3f(0, 1, 0)", "glNormal3f(-1, 0, 0)"})
    EXPECT_NE(std::find(normals.begin(), normals.end(), outward), normals.end()) << outward;
}

}  // namespace glyph_outlines_test
