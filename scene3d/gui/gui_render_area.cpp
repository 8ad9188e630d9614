// RenderToArea: the regions of a control's area and the quads of its skin.

#include "scene3d/gui/gui_layout.h"

#include "engine3d/gl_context.h"
#include "engine3d/material.h"
#include "engine3d/material_library.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"

#include <cmath>

namespace gui_render_area_unit {

// More quads than a large screen has groups of four pixels.
constexpr double kMaxTiles = 1 << 22;

struct TTextureSize {
  float Width = 1;
  float Height = 1;
};

// The texture the layout draws with: its own material's, or the library
// material's that the material names. A size of 0 counts as 1, so that a
// missing picture gives finite texture coordinates.
TTextureSize TextureSizeOf(TGLMaterial& layoutMaterial) {
  TGLMaterial* material = &layoutMaterial;
  auto* library = dynamic_cast<TGLMaterialLibrary*>(layoutMaterial.MaterialLibrary());
  if (library != nullptr && !layoutMaterial.LibMaterialName().isEmpty()) {
    if (TGLLibMaterial* libMaterial = library->LibMaterialByName(layoutMaterial.LibMaterialName()))
      material = &libMaterial->Material();
  }
  TTextureSize size;
  if (!material->HasTexture()) return size;
  TGLTexture& texture = material->Texture();
  int32_t width = texture.TexWidth();
  int32_t height = texture.TexHeight();
  if ((width == 0 || height == 0) && texture.Image() != nullptr) {
    if (width == 0) width = texture.Image()->Width();
    if (height == 0) height = texture.Image()->Height();
  }
  if (width > 0) size.Width = static_cast<float>(width);
  if (height > 0) size.Height = static_cast<float>(height);
  return size;
}

// A picture rectangle in texture pixels.
struct TPictureRect {
  float Left, Top, Right, Bottom;
  bool Empty() const { return Right == Left || Bottom == Top; }
};

class TQuadEmitter {
public:
  TQuadEmitter(TGLExtensionsAndEntryPoints& gl, TTextureSize texture) : FGL(gl), FTexture(texture) {}

  // One quad over (x1, y1) .. (x2, y2) of area pixels showing the picture
  // rectangle; corners in the order top-left, bottom-left, bottom-right,
  // top-right.
  void Quad(float x1, float y1, float x2, float y2, const TPictureRect& p) {
    Corner(p.Left, p.Top, x1, y1);
    Corner(p.Left, p.Bottom, x1, y2);
    Corner(p.Right, p.Bottom, x2, y2);
    Corner(p.Right, p.Top, x2, y1);
  }

  // The picture over the region, tiled when the counts are not both 1; a
  // count's remainder below 1 makes a last tile that ends at the region's
  // edge and shows the leading part of the picture.
  void Tiled(const TGUIRect& region, const TPictureRect& p) {
    const float xTiles = region.XTiles;
    const float yTiles = region.YTiles;
    // A picture without width or height, or a region of unbounded tile
    // counts, has nothing finite to draw.
    if (p.Empty() || !std::isfinite(xTiles) || !std::isfinite(yTiles)) return;
    if (xTiles == 1 && yTiles == 1) {
      Quad(region.X1, region.Y1, region.X2, region.Y2, p);
      return;
    }
    if (xTiles <= 0 || yTiles <= 0) return;
    // A sliver of a picture repeated millions of times shows as nothing but
    // a frame that never ends (beyond 2^24 the float count does not even
    // go down): such a region is left empty.
    if (std::ceil(static_cast<double>(xTiles)) * std::ceil(static_cast<double>(yTiles)) > kMaxTiles) return;
    const float columnWidth = (region.X2 - region.X1) / xTiles;
    const float rowHeight = (region.Y2 - region.Y1) / yTiles;
    float x = region.X1;
    for (float columnsLeft = xTiles; columnsLeft > 0; columnsLeft -= 1) {
      const float xPart = std::min(columnsLeft, 1.0f);
      const float right = xPart < 1 ? region.X2 : x + columnWidth;
      const float textureRight = xPart < 1 ? p.Left + (p.Right - p.Left) * xPart : p.Right;
      float y = region.Y1;
      for (float rowsLeft = yTiles; rowsLeft > 0; rowsLeft -= 1) {
        const float yPart = std::min(rowsLeft, 1.0f);
        const float bottom = yPart < 1 ? region.Y2 : y + rowHeight;
        const float textureBottom = yPart < 1 ? p.Top + (p.Bottom - p.Top) * yPart : p.Bottom;
        Quad(x, y, right, bottom, TPictureRect{p.Left, p.Top, textureRight, textureBottom});
        y += rowHeight;
      }
      x += columnWidth;
    }
  }

private:
  // Texture (s, t) = (x / tw, -y / th); vertex (x, -y), so that area Y grows
  // downwards on the screen.
  void Corner(float textureX, float textureY, float x, float y) {
    FGL.TexCoord2f(textureX / FTexture.Width, -textureY / FTexture.Height);
    FGL.Vertex2f(x, -y);
  }

  TGLExtensionsAndEntryPoints& FGL;
  TTextureSize FTexture;
};

TPictureRect PictureOf(const TGLGuiElement& element) {
  return TPictureRect{element.TopLeft()->X(), element.TopLeft()->Y(), element.BottomRight()->X(),
                      element.BottomRight()->Y()};
}

void ComputeRegions(const TGLGuiElementList& elements, float X1, float Y1, float X2, float Y2, float Scale,
                    TGUIDrawResult& Res) {
  auto set = [&Res](TGUIAlignments a, float x1, float y1, float x2, float y2) {
    Res[a].X1 = x1;
    Res[a].Y1 = y1;
    Res[a].X2 = x2;
    Res[a].Y2 = y2;
  };
  set(GLAlTopLeft, X1, Y1, X1, Y1);
  set(GLAlTopRight, X2, Y1, X2, Y1);
  set(GLAlBottomLeft, X1, Y2, X1, Y2);
  set(GLAlBottomRight, X2, Y2, X2, Y2);
  auto sizeOf = [Scale](const TGLGuiElement& e, float& w, float& h) {
    w = std::fabs(e.BottomRight()->X() - e.TopLeft()->X()) * e.Scale()->X() * Scale;
    h = std::fabs(e.BottomRight()->Y() - e.TopLeft()->Y()) * e.Scale()->Y() * Scale;
  };
  for (int i = 0; i < elements.Count(); ++i) {
    const TGLGuiElement& e = *elements.Items(i);
    float w, h;
    sizeOf(e, w, h);
    switch (e.Align()) {
      case GLAlBorder: {
        const float bw = e.Scale()->X() * Scale * e.Scale()->Z();
        const float bh = e.Scale()->Y() * Scale * e.Scale()->Z();
        set(GLAlTopLeft, X1, Y1, X1 + bw, Y1 + bh);
        set(GLAlTop, X1 + bw, Y1, X2 - bw, Y1 + bh);
        set(GLAlTopRight, X2 - bw, Y1, X2, Y1 + bh);
        set(GLAlLeft, X1, Y1 + bh, X1 + bw, Y2 - bh);
        set(GLAlCenter, X1 + bw, Y1 + bh, X2 - bw, Y2 - bh);
        set(GLAlRight, X2 - bw, Y1 + bh, X2, Y2 - bh);
        set(GLAlBottomLeft, X1, Y2 - bh, X1 + bw, Y2);
        set(GLAlBottom, X1 + bw, Y2 - bh, X2 - bw, Y2);
        set(GLAlBottomRight, X2 - bw, Y2 - bh, X2, Y2);
        break;
      }
      case GLAlTopLeft: set(GLAlTopLeft, X1, Y1, X1 + w, Y1 + h); break;
      case GLAlTopRight: set(GLAlTopRight, X2 - w, Y1, X2, Y1 + h); break;
      case GLAlBottomLeft: set(GLAlBottomLeft, X1, Y2 - h, X1 + w, Y2); break;
      case GLAlBottomRight: set(GLAlBottomRight, X2 - w, Y2 - h, X2, Y2); break;
      default: break;
    }
  }
  const TGUIRect tl = Res[GLAlTopLeft], tr = Res[GLAlTopRight];
  const TGUIRect bl = Res[GLAlBottomLeft], br = Res[GLAlBottomRight];
  set(GLAlTop, tl.X2, tr.Y1, tr.X1, tl.Y2);
  set(GLAlBottom, bl.X2, bl.Y1, br.X1, br.Y2);
  set(GLAlLeft, tl.X1, tl.Y2, bl.X2, bl.Y1);
  set(GLAlRight, tr.X1, tr.Y2, br.X2, br.Y1);
  for (int i = 0; i < elements.Count(); ++i) {
    const TGLGuiElement& e = *elements.Items(i);
    float w, h;
    sizeOf(e, w, h);
    switch (e.Align()) {
      case GLAlTop:
        Res[GLAlTop].Y1 = Y1;
        Res[GLAlTop].Y2 = Y1 + h;
        break;
      case GLAlBottom:
        Res[GLAlBottom].Y1 = Y2 - h;
        Res[GLAlBottom].Y2 = Y2;
        break;
      case GLAlLeft:
        Res[GLAlLeft].X1 = X1;
        Res[GLAlLeft].X2 = X1 + w;
        break;
      case GLAlRight:
        Res[GLAlRight].X1 = X2 - w;
        Res[GLAlRight].X2 = X2;
        break;
      default: break;
    }
  }
  set(GLAlCenter, Res[GLAlLeft].X2, Res[GLAlTop].Y2, Res[GLAlRight].X1, Res[GLAlBottom].Y1);
}

// The border element's picture cut into nine slices by its border sizes (texture
// pixels), each stretched once over its region.
void DrawBorder(TQuadEmitter& quads, const TGLGuiElement& border, const TGUIDrawResult& Res) {
  const float bx = border.Scale()->X(), by = border.Scale()->Y();
  const TPictureRect p = PictureOf(border);
  const float l = p.Left, t = p.Top, r = p.Right, b = p.Bottom;
  struct TSlice {
    TGUIAlignments Region;
    TPictureRect Picture;
  };
  const TSlice slices[] = {
      {GLAlTopLeft, {l, t, l + bx, t + by}},          {GLAlTop, {l + bx, t, r - bx, t + by}},
      {GLAlTopRight, {r - bx, t, r, t + by}},         {GLAlRight, {r - bx, t + by, r, b - by}},
      {GLAlBottomRight, {r - bx, b - by, r, b}},      {GLAlBottom, {l + bx, b - by, r - bx, b}},
      {GLAlBottomLeft, {l, b - by, l + bx, b}},       {GLAlLeft, {l, t + by, l + bx, b - by}},
      {GLAlCenter, {l + bx, t + by, r - bx, b - by}},
  };
  for (const TSlice& slice : slices) {
    if (slice.Picture.Empty()) continue;
    const TGUIRect& region = Res[slice.Region];
    quads.Quad(region.X1, region.Y1, region.X2, region.Y2, slice.Picture);
  }
}

}  // namespace gui_render_area_unit

namespace grau = gui_render_area_unit;

void TGLGuiComponent::RenderToArea(float X1, float Y1, float X2, float Y2, TGUIDrawResult& Res, bool Refresh,
                                   float Scale) {
  TGLGuiLayout* layout = Layout();
  if (layout == nullptr) return;
  const grau::TTextureSize texture = grau::TextureSizeOf(*layout->Material());
  if (Refresh) grau::ComputeRegions(*FElements, X1, Y1, X2, Y2, Scale, Res);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  grau::TQuadEmitter quads(gl, texture);
  gl.Begin(GL_QUADS);
  for (int i = 0; i < FElements->Count(); ++i) {
    const TGLGuiElement& e = *FElements->Items(i);
    if (e.Align() == GLAlBorder) {
      grau::DrawBorder(quads, e, Res);
      continue;
    }
    TGUIRect& region = Res[e.Align()];
    if (Refresh) {
      region.XTiles = ((region.X2 - region.X1) / (e.BottomRight()->X() - e.TopLeft()->X())) / e.Scale()->X();
      region.YTiles = ((region.Y2 - region.Y1) / (e.BottomRight()->Y() - e.TopLeft()->Y())) / e.Scale()->Y();
    }
    quads.Tiled(region, grau::PictureOf(e));
  }
  gl.End();
}
