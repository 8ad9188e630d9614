#pragma once
// The outline-font service behind the extruded 3D text: fontconfig maps a font
// name and style to a font file (with fonts-liberation installed, "Arial"
// finds Liberation Sans, its metric twin), FreeType reads the outline of each
// glyph, the curves are flattened to straight edges and the GLU tessellator
// fills the face under the non-zero winding rule. Everything is in the em
// unit: the font's em square is 1 high.
//
// A glyph's display list (EmitGlyphList) draws the front face at z = 0 facing
// +z, the back face at z = -extrusion facing -z, the sides as quads with
// outward normals, and ends with a translation by the glyph's advance, so the
// lists of a line can be called one after the other.
//
// Codes: an 8-bit range (last code below 256) reads codes 128 .. 255 as
// Windows-1252 characters; a wide range takes each code as its UTF-16 unit.
//
// Failures raise EGlyphOutlineError (a file FreeType cannot read, a glyph it
// cannot load, a tessellation the tessellator refuses). Nothing is thrown
// through the tessellator's callbacks: they only record, and the caller raises
// once the tessellator has returned.
//
// Threads: a face belongs to the thread that opened it; separate faces may be
// used on separate threads.

#include "platform/ui/graphics.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class TGLExtensionsAndEntryPoints;

class EGlyphOutlineError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The per-glyph metrics, em unit: black-box width and height, the black box's
// upper-left corner relative to the glyph's origin on the base line, and the
// pen's advance.
struct TGlyphMetricsFloat {
  float gmfBlackBoxX = 0;
  float gmfBlackBoxY = 0;
  float gmfptGlyphOriginX = 0;
  float gmfptGlyphOriginY = 0;
  float gmfCellIncX = 0;
  float gmfCellIncY = 0;
};

struct TGlyphPoint {
  double X = 0;
  double Y = 0;
};

// One glyph, flattened and tessellated.
struct TGlyphMesh {
  // Closed polylines (the last point joins the first), as the font orders them.
  std::vector<std::vector<TGlyphPoint>> Contours;
  // The filled face, three points per triangle, counter-clockwise seen from +z.
  std::vector<TGlyphPoint> Triangles;
  // True when the inside lies left of each contour's direction.
  bool InsideLeft = true;
  TGlyphMetricsFloat Metrics;
};

// The deviation used when 0 is asked for, em unit.
inline constexpr double kDefaultGlyphDeviation = 0.005;

// The file fontconfig picks for the name and styles (bold and italic are
// looked at), and the face index inside it. An unknown name gets fontconfig's
// fallback face; an empty result raises EGlyphOutlineError.
QString MatchFontFile(const QString& name, TFontStyles styles, int* faceIndex = nullptr);

// The Unicode character a code of the range stands for (see above).
char32_t GlyphCharacter(int code, bool wideRange);

class TGlyphOutlineFace {
public:
  // EGlyphOutlineError when FreeType cannot read the file or it has no outlines.
  explicit TGlyphOutlineFace(const QString& fileName, int faceIndex = 0);
  ~TGlyphOutlineFace();
  TGlyphOutlineFace(const TGlyphOutlineFace&) = delete;
  TGlyphOutlineFace& operator=(const TGlyphOutlineFace&) = delete;

  // The face fontconfig matches for name and styles.
  static std::unique_ptr<TGlyphOutlineFace> Open(const QString& name, TFontStyles styles);

  QString FamilyName() const;
  // The glyph of a Unicode character (the face's missing-glyph shape when it
  // has none), curves flattened so that no edge strays more than deviation
  // from its curve (0 or less: kDefaultGlyphDeviation), in at most 256 edges
  // per curve however small the deviation. EGlyphOutlineError
  // when FreeType cannot load it or it cannot be tessellated.
  TGlyphMesh Glyph(char32_t character, double deviation) const;

private:
  struct TFreeTypeFace;
  std::unique_ptr<TFreeTypeFace> FFace;
};

// Fills the face with GLU under the non-zero rule: triangles counter-clockwise
// seen from +z. False (and no triangles) when the tessellator reports an error
// or runs out of memory.
bool TessellateNonZero(const std::vector<std::vector<TGlyphPoint>>& contours, std::vector<TGlyphPoint>& triangles);

// Sends the glyph's drawing through gl (inside the list being recorded): the
// front and back faces, the sides (none when extrusion is 0) and the advance.
void EmitGlyphList(TGLExtensionsAndEntryPoints& gl, const TGlyphMesh& glyph, float extrusion);
