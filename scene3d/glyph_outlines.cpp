/*
 * Turns a font's character into a filled, optionally extruded GL shape. A font name is matched to
 * a file through fontconfig, FreeType opens it and hands out the outline in font units, and the
 * decompose callbacks flatten its curves into loops of points measured in ems. These loops are
 * tidied, filled with triangles by GLU under the nonzero rule, and sent to the GL together with
 * side walls made from the same loops. The callbacks share one TFlattening, whose pen carries the
 * end of one segment to the next. Failures on the way to a mesh surface as EGlyphOutlineError,
 * apart from running out of memory.
 */
#include "scene3d/glyph_outlines.h"

#include "platform/gl/gl_functions.h"
#include "platform/rtl/ansi.h"
#include "scene3d/glu_tessellator.h"

#include <GL/glu.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <new>

namespace glyph_outlines_detail {

std::string FreeTypeErrorText(FT_Error error) {
  // FreeType gives null when it was built without its error strings, so the number is reported
  // instead.
  const char* text = FT_Error_String(error);
  return text ? std::string(text) : "FreeType error " + std::to_string(error);
}

// ---- Flattening ------------------------------------------------------------------

struct TFlattening {
  std::vector<std::vector<TGlyphPoint>>* Contours;
  double Scale;      // font units to em
  // Must be above zero, since SegmentsFor divides by it; Glyph replaces other values by the
  // default.
  double Deviation;  // em
  // The last on-curve point reached. FreeType passes only a segment's control and end points, so
  // its start has to be remembered here.
  TGlyphPoint Pen;
};

TGlyphPoint ToEm(const FT_Vector* v, double scale) {
  return {static_cast<double>(v->x) * scale, static_cast<double>(v->y) * scale};
}

// Segments that keep a uniformly split curve within the deviation: for a
// quadratic the chord error is |P0 - 2C + P1| / (4 n^2), for a cubic at most
// 3/4 max(|P0 - 2C1 + C2|, |C1 - 2C2 + P1|) / n^2.
int SegmentsFor(double secondDifference, double deviation) {
  if (secondDifference <= 0) return 1;
  // The error shrinks with the square of n. The callers have already multiplied in the 1/4 or 3/4:
  // for 0.25 and a deviation of 0.004, sqrt(62.5) is about 7.9, so 8 segments.
  const double n = std::ceil(std::sqrt(secondDifference / deviation));
  // Clamping before the cast keeps a huge quotient from overflowing int. At the limit of 256
  // segments the deviation may be exceeded.
  return static_cast<int>(std::clamp(n, 1.0, 256.0));
}

double Length(double x, double y) { return std::hypot(x, y); }

// Starts a new loop holding one point. Like the other three callbacks it returns 0, because any
// other value makes FreeType stop decomposing.
int MoveTo(const FT_Vector* to, void* user) {
  auto& f = *static_cast<TFlattening*>(user);
  f.Pen = ToEm(to, f.Scale);
  f.Contours->push_back({f.Pen});
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto& f = *static_cast<TFlattening*>(user);
  f.Pen = ToEm(to, f.Scale);
  // Relies on FreeType calling move_to before any segment of a contour; without it back() would
  // have no loop to refer to.
  f.Contours->back().push_back(f.Pen);
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto& f = *static_cast<TFlattening*>(user);
  const TGlyphPoint p0 = f.Pen, c = ToEm(control, f.Scale), p1 = ToEm(to, f.Scale);
  const int n = SegmentsFor(Length(p0.X - 2 * c.X + p1.X, p0.Y - 2 * c.Y + p1.Y) / 4, f.Deviation);
  // Starts at 1 because p0 is already in the loop. At i = n, u is 0 and t is 1, so the last point
  // is exactly p1, which lets TidyContours find a closing point by plain equality.
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    f.Contours->back().push_back(
        {u * u * p0.X + 2 * u * t * c.X + t * t * p1.X, u * u * p0.Y + 2 * u * t * c.Y + t * t * p1.Y});
  }
  f.Pen = p1;
  return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  auto& f = *static_cast<TFlattening*>(user);
  const TGlyphPoint p0 = f.Pen, c1 = ToEm(control1, f.Scale), c2 = ToEm(control2, f.Scale), p1 = ToEm(to, f.Scale);
  const double m = std::max(Length(p0.X - 2 * c1.X + c2.X, p0.Y - 2 * c1.Y + c2.Y),
                            Length(c1.X - 2 * c2.X + p1.X, c1.Y - 2 * c2.Y + p1.Y));
  const int n = SegmentsFor(0.75 * m, f.Deviation);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    // The cubic's weights for p0, c1, c2 and p1, which sum to 1: at t = 0.5 they are 0.125, 0.375,
    // 0.375 and 0.125.
    const double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
    f.Contours->back().push_back(
        {a * p0.X + b * c1.X + cc * c2.X + d * p1.X, a * p0.Y + b * c1.Y + cc * c2.Y + d * p1.Y});
  }
  f.Pen = p1;
  return 0;
}

// Drops repeated points and the closing point that repeats the first; a
// contour left with fewer than three points encloses nothing.
void TidyContours(std::vector<std::vector<TGlyphPoint>>& contours) {
  for (auto& contour : contours) {
    // Each point is compared with the last one kept, so a run of equal points shrinks to one: A A
    // B C A becomes A B C. The loop is closed implicitly from its last point to its first.
    std::vector<TGlyphPoint> kept;
    kept.reserve(contour.size());
    for (const TGlyphPoint& p : contour)
      if (kept.empty() || p.X != kept.back().X || p.Y != kept.back().Y) kept.push_back(p);
    while (kept.size() > 1 && kept.back().X == kept.front().X && kept.back().Y == kept.front().Y) kept.pop_back();
    contour = std::move(kept);
  }
  std::erase_if(contours, [](const std::vector<TGlyphPoint>& c) { return c.size() < 3; });
}

// ---- Tessellation ------------------------------------------------------------------

double SignedArea2(const TGlyphPoint& a, const TGlyphPoint& b, const TGlyphPoint& c) {
  // Twice the triangle's area, positive when a, b, c run counter-clockwise: (0,0), (1,0), (0,1)
  // gives 1.
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

}  // namespace glyph_outlines_detail

// ---- Font files --------------------------------------------------------------------

QString MatchFontFile(const QString& name, TFontStyles styles, int* faceIndex) {
  // fontconfig's default configuration is process-wide; loading it twice at
  // once is what its documentation warns about.
  static std::mutex lock;
  // Held to the end of the function, so initialisation, matching and reading the result are all
  // serialised.
  std::lock_guard guard(lock);
  if (!FcInit()) throw EGlyphOutlineError("fontconfig could not be initialised");
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) throw std::bad_alloc();
  const QByteArray family = name.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcPatternAddInteger(pattern, FC_WEIGHT, styles.Contains(fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, styles.Contains(fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // Both substitutions have to run before FcFontMatch: they add the configuration's aliases and
  // fill in the properties left unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // This is a nearest match, so an unknown family normally yields a substitute font rather than an
  // error.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  QString file;
  int index = 0;
  if (match) {
    // The string belongs to the match pattern, so it is copied into the QString before that
    // pattern is destroyed.
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = QString::fromUtf8(reinterpret_cast<const char*>(path));
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
  }
  // Thrown only after both patterns have been released, so nothing leaks on this path.
  if (file.isEmpty()) throw EGlyphOutlineError("no font file matches " + family.toStdString());
  if (faceIndex) *faceIndex = index;
  return file;
}

char32_t GlyphCharacter(int code, bool wideRange) {
  // Only 0x80 to 0xFF depend on the ANSI code page. Code 0x41 comes back unchanged, while 0xE9 is
  // converted unless wideRange says that it is already a character number.
  if (wideRange || code < 0x80 || code > 0xFF) return static_cast<char32_t>(code);
  const QString text = AnsiToString(QByteArray(1, static_cast<char>(code)));
  return text.isEmpty() ? static_cast<char32_t>(code) : text.at(0).unicode();
}

// ---- The face ----------------------------------------------------------------------

// FreeType's library object is not thread-safe; one per face keeps faces
// independent of each other.
struct TGlyphOutlineFace::TFreeTypeFace {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  // The face goes first, because closing the library would destroy it too. Either pointer may be
  // null when the constructor threw part way.
  ~TFreeTypeFace() {
    if (Face) FT_Done_Face(Face);
    if (Library) FT_Done_FreeType(Library);
  }
};

// FFace is complete before the body runs, so a throw from any step below still releases what was
// opened.
TGlyphOutlineFace::TGlyphOutlineFace(const QString& fileName, int faceIndex)
    : FFace(std::make_unique<TFreeTypeFace>()) {
  FT_Error error = FT_Init_FreeType(&FFace->Library);
  if (error) throw EGlyphOutlineError("FreeType could not start: " + glyph_outlines_detail::FreeTypeErrorText(error));
  const QByteArray path = QFile::encodeName(fileName);
  error = FT_New_Face(FFace->Library, path.constData(), faceIndex, &FFace->Face);
  if (error) {
    FFace->Face = nullptr;
    throw EGlyphOutlineError("FreeType cannot read " + path.toStdString() + ": " +
                             glyph_outlines_detail::FreeTypeErrorText(error));
  }
  // Glyph divides by units_per_EM, so zero is refused here along with bitmap-only fonts.
  if (!FT_IS_SCALABLE(FFace->Face) || FFace->Face->units_per_EM == 0)
    throw EGlyphOutlineError(path.toStdString() + " has no outlines");
}

// Defined here because the unique_ptr's deleter needs the complete TFreeTypeFace.
TGlyphOutlineFace::~TGlyphOutlineFace() = default;

std::unique_ptr<TGlyphOutlineFace> TGlyphOutlineFace::Open(const QString& name, TFontStyles styles) {
  int index = 0;
  const QString file = MatchFontFile(name, styles, &index);
  return std::make_unique<TGlyphOutlineFace>(file, index);
}

QString TGlyphOutlineFace::FamilyName() const {
  return FFace->Face->family_name ? QString::fromUtf8(FFace->Face->family_name) : QString();
}

// Loading overwrites the face's one glyph slot, so calls on the same object must not overlap,
// although the method is const.
TGlyphMesh TGlyphOutlineFace::Glyph(char32_t character, double deviation) const {
  FT_Face face = FFace->Face;
  // A character the font lacks gives index 0, the font's missing-glyph shape, and not an error.
  const FT_UInt index = FT_Get_Char_Index(face, character);
  // NO_SCALE keeps coordinates in font units, so no character size has to be set first.
  const FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
  if (error)
    throw EGlyphOutlineError("FreeType cannot load a glyph: " + glyph_outlines_detail::FreeTypeErrorText(error));
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) throw EGlyphOutlineError("a glyph without an outline");

  TGlyphMesh mesh;
  // With 2048 units per em, an advance of 1024 becomes 0.5.
  const double scale = 1.0 / face->units_per_EM;
  const FT_Glyph_Metrics& m = face->glyph->metrics;
  mesh.Metrics.gmfBlackBoxX = static_cast<float>(m.width * scale);
  mesh.Metrics.gmfBlackBoxY = static_cast<float>(m.height * scale);
  mesh.Metrics.gmfptGlyphOriginX = static_cast<float>(m.horiBearingX * scale);
  mesh.Metrics.gmfptGlyphOriginY = static_cast<float>(m.horiBearingY * scale);
  mesh.Metrics.gmfCellIncX = static_cast<float>(m.horiAdvance * scale);
  mesh.Metrics.gmfCellIncY = 0;

  FT_Outline& outline = face->glyph->outline;
  // Zero, negative and non-numeric deviations all fail this test and take the default.
  const double allowed = deviation > 0 ? deviation : kDefaultGlyphDeviation;
  glyph_outlines_detail::TFlattening flattening{&mesh.Contours, scale, allowed, {}};
  // The zeroed shift and delta members make FreeType pass the coordinates on unchanged.
  FT_Outline_Funcs funcs{};
  funcs.move_to = &glyph_outlines_detail::MoveTo;
  funcs.line_to = &glyph_outlines_detail::LineTo;
  funcs.conic_to = &glyph_outlines_detail::ConicTo;
  funcs.cubic_to = &glyph_outlines_detail::CubicTo;
  // A blank such as the space has no contours; it skips this and keeps an empty mesh with a valid
  // advance.
  if (outline.n_contours > 0 && FT_Outline_Decompose(&outline, &funcs, &flattening) != 0)
    throw EGlyphOutlineError("FreeType cannot read a glyph's outline");
  glyph_outlines_detail::TidyContours(mesh.Contours);
  // TrueType fills right of its contours, PostScript outlines left.
  mesh.InsideLeft = FT_Outline_Get_Orientation(&outline) != FT_ORIENTATION_TRUETYPE;
  if (!mesh.Contours.empty() && !TessellateNonZero(mesh.Contours, mesh.Triangles))
    throw EGlyphOutlineError("a glyph's outline cannot be tessellated");
  return mesh;
}

bool TessellateNonZero(const std::vector<std::vector<TGlyphPoint>>& contours, std::vector<TGlyphPoint>& triangles) {
  // Cleared first and filled only on success, so a false return leaves it empty.
  triangles.clear();
  // The tessellator keeps pointers to the coordinates until the polygon ends.
  std::vector<std::array<double, 3>> coords;
  size_t total = 0;
  for (const auto& contour : contours) total += contour.size();
  // All coordinates are in place before the first pointer into the vector is taken, so no growth
  // can move them afterwards.
  coords.reserve(total);
  for (const auto& contour : contours)
    for (const TGlyphPoint& p : contour) coords.push_back({p.X, p.Y, 0.0});

  // Crossing points keep GLU's double coordinates, like the contours' own.
  std::deque<std::array<double, 3>> combined;
  std::vector<TGlyphPoint> collected;
  // Stays true when the constructor throws bad_alloc, which turns that into a false return.
  bool failed = true;
  try {
    TGLUTessellator tess;
    // Contour points and crossing points both arrive as pointers to three doubles, so one cast
    // serves both; z is always 0 and is dropped.
    tess.OnVertex = [&collected](void* vertex) {
      const auto* v = static_cast<const double*>(vertex);
      collected.push_back({v[0], v[1]});
    };
    // A deque keeps its elements' addresses as it grows, which GLU needs until EndPolygon returns.
    tess.OnCombine = [&combined](const double c[3]) -> void* {
      return combined.emplace_back(std::array<double, 3>{c[0], c[1], c[2]}).data();
    };
    // A hole running against its outer contour sums to 0 and stays open, while two overlapping
    // parts sum to 2 and stay filled; the odd rule would cut that overlap out.
    tess.SetWindingRule(GLU_TESS_WINDING_NONZERO);
    tess.SetNormal(TVector3f{{{0, 0, 1}}});
    // Needed because OnBegin is not set: the vertices are read in threes, which fans and strips
    // would break.
    tess.SetTrianglesOnly(true);
    tess.BeginPolygon();
    // Runs on across contours, matching the order in which coords was filled.
    size_t next = 0;
    for (const auto& contour : contours) {
      tess.BeginContour();
      for (size_t i = 0; i < contour.size(); ++i, ++next) tess.Vertex(coords[next].data(), coords[next].data());
      tess.EndContour();
    }
    tess.EndPolygon();
    failed = tess.Outcome().Failed();
  } catch (const std::bad_alloc&) {
    // No tessellator to be had: the glyph cannot be filled.
  }
  if (failed || collected.size() % 3 != 0) return false;
  // Counter-clockwise seen from +z whatever order the tessellator chose.
  for (size_t i = 0; i + 2 < collected.size(); i += 3)
    if (glyph_outlines_detail::SignedArea2(collected[i], collected[i + 1], collected[i + 2]) < 0)
      std::swap(collected[i + 1], collected[i + 2]);
  triangles = std::move(collected);
  return true;
}

void EmitGlyphList(TGLExtensionsAndEntryPoints& gl, const TGlyphMesh& glyph, float extrusion) {
  const auto x = [](const TGlyphPoint& p) { return static_cast<GLfloat>(p.X); };
  const auto y = [](const TGlyphPoint& p) { return static_cast<GLfloat>(p.Y); };
  // The front lies at z = 0 and the back at -extrusion; with an extrusion of 0 both faces share
  // one plane.
  const GLfloat back = -extrusion;
  if (!glyph.Triangles.empty()) {
    gl.Begin(GL_TRIANGLES);
    gl.Normal3f(0, 0, 1);
    for (const TGlyphPoint& p : glyph.Triangles) gl.Vertex3f(x(p), y(p), 0);
    gl.Normal3f(0, 0, -1);
    // Reversed, so the back face is counter-clockwise seen from -z.
    for (size_t i = 0; i + 2 < glyph.Triangles.size(); i += 3) {
      gl.Vertex3f(x(glyph.Triangles[i]), y(glyph.Triangles[i]), back);
      gl.Vertex3f(x(glyph.Triangles[i + 2]), y(glyph.Triangles[i + 2]), back);
      gl.Vertex3f(x(glyph.Triangles[i + 1]), y(glyph.Triangles[i + 1]), back);
    }
    gl.End();
  }
  if (extrusion > 0) {
    gl.Begin(GL_QUADS);
    for (const auto& contour : glyph.Contours) {
      for (size_t i = 0; i < contour.size(); ++i) {
        // Walk each edge so that the inside is on its left: the outward normal
        // is then the edge turned clockwise, and the quad below is
        // counter-clockwise seen from outside.
        TGlyphPoint a = contour[i], b = contour[(i + 1) % contour.size()];
        // InsideLeft is false for TrueType orientation, where the walk along the loop has to be
        // reversed.
        if (!glyph.InsideLeft) std::swap(a, b);
        const double dx = b.X - a.X, dy = b.Y - a.Y, length = std::hypot(dx, dy);
        // Avoids dividing by zero in the normal.
        if (length == 0) continue;
        // + 0: a normal of (1, -0, 0) is the same normal, written plainly.
        gl.Normal3f(static_cast<GLfloat>(dy / length + 0.0), static_cast<GLfloat>(-dx / length + 0.0), 0);
        // For an edge from (0,0) to (1,0) with the inside above it, the normal is (0,-1,0). One
        // normal serves the whole quad, so curved sides are shaded as flat facets.
        gl.Vertex3f(x(a), y(a), 0);
        gl.Vertex3f(x(a), y(a), back);
        gl.Vertex3f(x(b), y(b), back);
        gl.Vertex3f(x(b), y(b), 0);
      }
    }
    gl.End();
  }
  // Runs for blank glyphs too and is not undone, so glyphs emitted one after another line up as
  // text.
  gl.Translatef(glyph.Metrics.gmfCellIncX, glyph.Metrics.gmfCellIncY, 0);
}
