#pragma once
// Bitmap fonts: 2D text drawn as one textured quad per character. The glyphs
// are cells of one picture (CharWidth x CharHeight, GlyphsIntervalX/Y apart,
// row by row); the picture is cut into square-ish GL textures ("tiles") of at
// most 512 x 512 pixels, built lazily in the current context at the first
// string after a change.
//
//   TBitmapFontRange    characters StartASCII .. StopASCII map to the glyphs
//                       StartGlyphIdx .. StopGlyphIdx
//   TBitmapFontRanges   the character set of a font (or of a scene object)
//   TGLCustomBitmapFont a font whose glyph picture the user supplies
//   TGLBitmapFont       its published form
//
// Users: the scene objects that draw with a font register with it and are told
// of every change (NotifyChange with the font as sender). A font that is
// destroyed sends its removal notice (Notification(font, opRemove)) while it
// is still whole: first to the components linked to it by FreeNotification,
// then to every user still registered, so that none keeps a dangling font.
//
// Coordinates: x grows to the right and y upwards; a string's first line has
// its top at the layout offset, the following lines lie CharHeight + VSpace
// lower each.
//
// Threads: user-interface thread (or the thread of the current GL context for
// the drawing calls).

#include "engine3d/base_classes.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/render_context_info.h"
#include "engine3d/runtime_classes.h"
#include "engine3d/texture.h"
#include "platform/ui/control_types.h"

#include <GL/gl.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TGLBaseSceneObject;
class TGLCustomBitmapFont;
class TPicture;

// The horizontal alignment of a text about its position.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
// The vertical placement of a text's block of lines about its position.
enum TGLTextLayout : uint8_t { tlTop, tlCenter, tlBottom };

class TBitmapFontRange : public TCollectionItem {
public:
  // Characters #0 .. #0 at glyph 0.
  explicit TBitmapFontRange(TCollection* Collection);
  static const TCollectionItemClass& StaticClass();
  const TCollectionItemClass& ClassType() const override { return StaticClass(); }

  // One-character texts.
  QString StartASCII() const { return QString(FStartASCII); }
  QString StopASCII() const { return QString(FStopASCII); }
  char16_t StartCode() const { return FStartASCII; }
  char16_t StopCode() const { return FStopASCII; }
  // Only the first character counts; an empty text or the same character does
  // nothing. A start above the stop raises the stop to it, a stop below the
  // start lowers the start to it.
  void SetStartASCII(const QString& Value);
  void SetStopASCII(const QString& Value);
  void SetStartASCII(char16_t Value);
  void SetStopASCII(char16_t Value);
  int32_t StartGlyphIdx() const { return FStartGlyphIdx; }
  // Negative values give 0.
  void SetStartGlyphIdx(int32_t Value);
  int32_t StopGlyphIdx() const { return FStopGlyphIdx; }
  int32_t CharCount() const { return FCharCount; }

  // "ASCII [#start, #stop] -> Glyphs [startGlyph, stopGlyph]".
  QString DisplayName() const override;
  // From a range: start, stop and start glyph; anything else is refused.
  void Assign(TPersistent* Source) override;

private:
  friend class TBitmapFontRanges;
  friend class TGLWindowsBitmapFont;
  // CharCount and StopGlyphIdx from start, stop and start glyph.
  void UpdateDerived();

  char16_t FStartASCII = 0;
  char16_t FStopASCII = 0;
  int32_t FStartGlyphIdx = 0;
  int32_t FStopGlyphIdx = 0;
  int32_t FCharCount = 1;
};

// A character set. Its owner hears of every change: a scene object as a
// structure change, a font through its NotifyChange.
class TBitmapFontRanges : public TOwnedCollection {
public:
  explicit TBitmapFontRanges(TObject* AOwner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TBitmapFontRange* Add();
  TBitmapFontRange* Add(char16_t StartASCII, char16_t StopASCII);
  // 8-bit characters are taken as their Latin-1 codes.
  TBitmapFontRange* Add(char StartASCII, char StopASCII);
  TBitmapFontRange* FindItemID(int ID) const;
  TBitmapFontRange* Items(int Index) const { return static_cast<TBitmapFontRange*>(TCollection::Items(Index)); }

  // The glyph of c in the first range that holds it; -1 when none does.
  int32_t CharacterToTileIndex(char16_t c) const;
  // The character of glyph i in the first range that holds it; 0 when none does.
  char16_t TileIndexToChar(int32_t i) const;
  // The sum of the ranges' counts.
  int32_t CharacterCount() const { return FCharCount; }

protected:
  void Update(TCollectionItem* Item) override;

private:
  int32_t FCharCount = 0;
};

using TGLBitmapFontClass = TClassOf<TGLCustomBitmapFont, TComponent*>;

class TGLCustomBitmapFont : public TGLUpdateAbleComponent {
public:
  explicit TGLCustomBitmapFont(TComponent* AOwner);
  // The removal notices go out first (see the file comment); the textures are
  // released in the current context.
  ~TGLCustomBitmapFont() override;
  static const TGLBitmapFontClass& StaticClass();
  virtual const TGLBitmapFontClass& ClassType() const { return StaticClass(); }
  QString ClassName() const { return ClassType().ClassName(); }

  // ---- Users ----
  // Registering an object twice raises EAssertionFailed.
  virtual void RegisterUser(TGLBaseSceneObject* anObject);
  virtual void UnRegisterUser(TGLBaseSceneObject* anObject);
  const std::vector<TGLBaseSceneObject*>& Users() const { return FUsers; }

  // ---- Drawing ----
  // Draws aText (see the file comment); aPosition may be null (the origin).
  virtual void RenderString(TRenderContextInfo& rci, const QString& aText, bool aReverseY,
                            const TVector4f* aPosition, const TVector4f& aColor, TGLTextLayout aLayout,
                            TAlignment aAlignment);
  // RenderString at (X, Y, 0, 1), y reversed, tlTop, left aligned.
  void TextOut(TRenderContextInfo& rci, float X, float Y, const QString& Text, const TVector4f& Color);
  // The same with a toolkit colour and alpha 1.
  void TextOut(TRenderContextInfo& rci, float X, float Y, const QString& Text, TColor Color);
  // Rebuilds the glyph textures when they were marked modified or one of them
  // needs its data again in the current context.
  void CheckTexture(TRenderContextInfo& rci);
  // Frees every glyph texture and marks the textures modified.
  virtual void ReleaseGlyphTextures();
  // The internal format of the glyph textures.
  virtual GLenum GlyphTextureFormat() const { return GL_RGBA; }

  // ---- Measures ----
  int32_t TextWidth(const QString& Text) { return CalcStringWidth(Text); }
  // 0 for an empty text, else n x (HSpace + HSpaceFix) - HSpace + the glyph widths.
  virtual int32_t CalcStringWidth(const QString& aText);
  // 0 when the font has no glyph for c.
  int32_t GetCharWidth(char16_t c);
  virtual int32_t CharacterToTileIndex(char16_t c) const { return FRanges->CharacterToTileIndex(c); }
  virtual char16_t TileIndexToChar(int32_t i) const { return FRanges->TileIndexToChar(i); }
  virtual int32_t CharacterCount() const { return FRanges->CharacterCount(); }

  // ---- Properties ----
  TBitmapFontRanges* Ranges() const { return FRanges.get(); }
  void SetRanges(TBitmapFontRanges* Value);
  TPicture* Glyphs() const { return FGlyphs.get(); }
  void SetGlyphs(TPicture* Value);
  int32_t CharWidth() const { return FCharWidth; }
  // Values below 2 give 1.
  void SetCharWidth(int32_t Value);
  int32_t CharHeight() const { return FCharHeight; }
  void SetCharHeight(int32_t Value);
  int32_t GlyphsIntervalX() const { return FGlyphsIntervalX; }
  // Negative values give 0.
  void SetGlyphsIntervalX(int32_t Value);
  int32_t GlyphsIntervalY() const { return FGlyphsIntervalY; }
  void SetGlyphsIntervalY(int32_t Value);
  int32_t HSpace() const { return FHSpace; }
  void SetHSpace(int32_t Value);
  int32_t VSpace() const { return FVSpace; }
  void SetVSpace(int32_t Value);
  int32_t HSpaceFix() const { return FHSpaceFix; }
  TGLMagFilter MagFilter() const { return FMagFilter; }
  void SetMagFilter(TGLMagFilter Value);
  TGLMinFilter MinFilter() const { return FMinFilter; }
  void SetMinFilter(TGLMinFilter Value);
  // How the glyph textures get their alpha, per pixel of intensity I (the
  // mean of red, green and blue): I (tiaAlphaFromIntensity, tiaLuminance),
  // sqrt(I / 255) x 255 (tiaLuminanceSqrt), 255 - I (tiaInverseLuminance),
  // the square root of that, scaled alike (tiaInverseLuminanceSqrt), 0 for
  // black (tiaSuperBlackTransparent), 255 (tiaOpaque), or 0 for the colour of
  // the picture's top-left pixel (tiaDefault, tiaTopLeftPointColorTransparent)
  // or bottom-right pixel (tiaBottomRightPointColorTransparent) and 255 for
  // the others.
  TGLTextureImageAlpha GlyphsAlpha() const { return FGlyphsAlpha; }
  void SetGlyphsAlpha(TGLTextureImageAlpha Value);

  // Size of one glyph texture; 0 until chosen.
  int32_t TextureWidth() const { return FTextureWidth; }
  int32_t TextureHeight() const { return FTextureHeight; }
  int32_t TextRows() const { return FTextRows; }
  int32_t TextCols() const { return FTextCols; }
  int TextureCount() const { return static_cast<int>(FTextures.size()); }
  bool TextureModified() const { return FTextureModified; }

  // The cell of glyph index in the picture, or false outside the glyphs.
  bool GlyphCell(int32_t index, int32_t& left, int32_t& top, int32_t& width);

  // Forgets the cell layout, marks the textures modified and tells every user,
  // last to first.
  void NotifyFontUsers();

protected:
  struct TCharInfo {
    uint16_t l = 0;
    uint16_t t = 0;
    uint16_t w = 0;
  };

  // Builds FTextures from the glyph picture in the current context.
  virtual void BuildGlyphTextures(TRenderContextInfo& rci);
  // Makes the cell layout and widths current before a width or a cell is read.
  virtual void PrepareChars();
  // The picture's change event.
  void GlyphsPictureChanged();
  // Glyphs per picture row: (width + GlyphsIntervalX) div (GlyphsIntervalX +
  // CharWidth); 0 for an empty picture.
  int32_t GlyphsPerRow() const;
  // Sets every width to CharWidth and lays the cells out row by row.
  void ResetCharCells();
  // Texture coordinates of a glyph, binding its tile (between quads) when it is
  // not the tile in use. False when the glyph has no tile to be drawn from.
  bool CharTexCoords(int32_t index, float& s0, float& t0, float& s1, float& t1);
  void ApplyGlyphTextureParameters();
  // The x offset of the line starting at position `from` of text.
  int32_t AlignmentOffset(const QString& text, int from, TAlignment alignment);
  int32_t LayoutOffset(const QString& text, TGLTextLayout layout) const;

  std::unique_ptr<TBitmapFontRanges> FRanges;
  std::unique_ptr<TPicture> FGlyphs;
  int32_t FCharWidth = 16;
  int32_t FCharHeight = 16;
  int32_t FGlyphsIntervalX = 0;
  int32_t FGlyphsIntervalY = 0;
  int32_t FHSpace = 1;
  int32_t FVSpace = 1;
  int32_t FHSpaceFix = 0;
  std::vector<TGLBaseSceneObject*> FUsers;
  TGLMinFilter FMinFilter = miLinear;
  TGLMagFilter FMagFilter = maLinear;
  int32_t FTextureWidth = 0;
  int32_t FTextureHeight = 0;
  int32_t FTextRows = 0;
  int32_t FTextCols = 0;
  TGLTextureImageAlpha FGlyphsAlpha = tiaDefault;
  std::vector<std::unique_ptr<TGLTextureHandle>> FTextures;
  bool FTextureModified = true;
  TGLTextureHandle* FLastTexture = nullptr;
  std::vector<TCharInfo> FChars;
  bool FCharsLoaded = false;
  // Whether the cells have positions (a picture narrower than one cell has none).
  bool FCellsPlaced = false;
};

class TGLBitmapFont : public TGLCustomBitmapFont {
public:
  using TGLCustomBitmapFont::TGLCustomBitmapFont;
  static const TGLBitmapFontClass& StaticClass();
  const TGLBitmapFontClass& ClassType() const override { return StaticClass(); }

  // The published properties a component stream writes: those that differ
  // from their defaults (Glyphs while it holds a picture, Ranges while it has
  // a range).
  QStringList StoredProperties() const;
};
