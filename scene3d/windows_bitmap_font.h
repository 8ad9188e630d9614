#pragma once
// TGLWindowsBitmapFont: a bitmap font whose glyph picture is rasterised at run
// time from a toolkit font. The character set grows on demand (EnsureChars,
// EnsureString); each change of the font or of the set lays the glyphs out
// again, one after another in rows of the glyph picture, the picture growing
// by texture-height strips so that no row crosses a texture tile. Glyphs are
// white on black and their alpha is their intensity (GL_ALPHA textures), so a
// string takes the colour it is drawn with.
//
// Threads: user-interface thread (or the thread of the current GL context for
// the drawing calls).

#include "scene3d/bitmap_font.h"

#include <memory>
#include <vector>

class TBitmap;
class TFont;

class TGLWindowsBitmapFont : public TGLCustomBitmapFont {
public:
  // A white font; characters 32 .. 125; alpha from intensity.
  explicit TGLWindowsBitmapFont(TComponent* AOwner);
  ~TGLWindowsBitmapFont() override;
  static const TGLBitmapFontClass& StaticClass();
  const TGLBitmapFontClass& ClassType() const override { return StaticClass(); }

  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value);

  // Adds AStart .. AEnd (nothing when AEnd < AStart) to the character set.
  void EnsureChars(char16_t AStart, char16_t AEnd);
  // Adds the characters of s.
  void EnsureString(const QString& s);
  // The size of the glyph picture.
  int32_t FontTextureWidth() const;
  int32_t FontTextureHeight() const;
  // Whether a stream writes Ranges: unless it is the single range " " .. "}".
  bool RangesStored() const;

  // Renumbers the glyphs, releases the textures and tells the users.
  void NotifyChange(TObject* Sender) override;
  GLenum GlyphTextureFormat() const override { return GL_ALPHA; }

protected:
  void BuildGlyphTextures(TRenderContextInfo& rci) override;
  // Rasterises the font when the layout is not current.
  void PrepareChars() override;
  // Measures every glyph, chooses the texture size and paints the glyph picture.
  virtual void RasterizeWindowsFont();

  // Rebuilds the ranges from the existing codes and codes: one range per run of
  // consecutive codes of 32 or more.
  void MergeIntoRanges(std::vector<char16_t> codes);
  // Each range in order starts at the sum of the counts before it.
  void NumberGlyphRanges();

private:
  void PaintGlyphs(TBitmap& bitmap, int32_t textureHeight);

  std::unique_ptr<TFont> FFont;
};
