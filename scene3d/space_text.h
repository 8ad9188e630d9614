#pragma once
// TGLSpaceText: text drawn as solid letters. Each character is a display list
// of the font manager's shared entry for (font name, style, character range,
// deviation, extrusion); the text's own list scales, turns and aligns each
// line and calls the glyph lists, which advance the pen themselves. One line
// of the font is 1 unit high (the em square) unless TextHeight asks for
// another height.
//
// What fetches a new entry (Extrusion, allowedDeviation, CharacterRange,
// Font, Adjust) sets FontChanged; what only changes the text's own list
// (Text, Lines, AspectRatio, Oblique, TextHeight) signals a structure change.
// The entry is fetched in DoRender, in the context that draws.
//
// Codes: an 8-bit range draws and measures the line's Windows-1252 bytes, the
// wide range its UTF-16 units; a code outside the range is neither drawn nor
// measured.
//
// Ownership: the text owns its font, adjust and lines and holds one reference
// to its entry, released when it is freed.
// Threads: user-interface thread only.

#include "engine3d/runtime_classes.h"
#include "platform/ui/graphics.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/font_manager.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

enum TGLTextHorzAdjust : uint8_t { haLeft, haCenter, haRight, haAligned, haCentrically, haFitIn };
enum TGLTextVertAdjust : uint8_t { vaTop, vaCenter, vaBottom, vaBaseLine };
enum TSpaceTextCharRange : uint8_t { stcrDefault, stcrAlphaNum, stcrNumbers, stcrWide };

// The first and last code of a range: 0 .. 255, 32 .. 127, 48 .. 57, 0 .. 1919.
int32_t SpaceTextFirstChar(TSpaceTextCharRange range);
int32_t SpaceTextLastChar(TSpaceTextCharRange range);

// The alignment of a space text. Only haLeft, haCenter and haRight act; the
// other horizontal values draw as haLeft.
class TGLTextAdjust : public TPersistent {
public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // From another adjust both values, then OnChange; anything else refused.
  void Assign(TPersistent* Source) override;

  TGLTextHorzAdjust Horz() const { return FHorz; }
  void SetHorz(TGLTextHorzAdjust Value);
  TGLTextVertAdjust Vert() const { return FVert; }
  void SetVert(TGLTextVertAdjust Value);

  TNotifyEvent OnChange;

private:
  void Changed();

  TGLTextHorzAdjust FHorz = haLeft;
  TGLTextVertAdjust FVert = vaBaseLine;
};

class TGLSpaceText : public TGLStageObject, public IFontManagerClient {
public:
  // Font "Arial", range stcrDefault, adjust haLeft / vaBaseLine, no lines.
  explicit TGLSpaceText(TComponent* AOwner);
  // Releases the font entry.
  ~TGLSpaceText() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // The scene-object assignment, then from another space text its adjust,
  // font, deviation, aspect ratio, range, extrusion, oblique angle, lines and
  // text height; then a structure change.
  void Assign(TObject* Source) override;
  // From the font manager: NotifyFontChanged; otherwise the scene object's.
  void NotifyChange(TObject* Sender) override;
  // The centre of the text's box in absolute coordinates. EAssertionFailed
  // "Error: Unknown type!" for a horizontal alignment other than haLeft,
  // haCenter and haRight.
  TVector4f BarycenterAbsolutePosition() override;
  // Half extents: width / 2, (|maxUnder| + maxHeight) / 2 (both scaled as
  // TextHeight asks), Extrusion / 2.
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // Sets FontChanged, then the material object's.
  void DestroyHandle() override;

  // The entry fetched (see the header); then the material object's drawing,
  // which records BuildList into the text's own list.
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;
  // Emits the text: nothing without lines or without an entry.
  void BuildList(TRenderContextInfo& rci) override;
  // The lines changed: a structure change.
  virtual void LinesChanged();

  // Forgets the entry; the next drawing fetches one.
  void NotifyFontChanged() override;

  // Over the text's codes inside the range: width = sum of advances, maxHeight
  // = highest glyph top (at least 0), maxUnder = lowest glyph bottom (at most
  // 0). All 0 without an entry. An empty text measures the object's own text.
  void TextMetrics(const QString& str, float& width, float& maxUnder, float& maxHeight) const;
  float TextWidth(const QString& str = QString()) const;
  float TextMaxHeight(const QString& str = QString()) const;
  float TextMaxUnder(const QString& str = QString()) const;

  // ---- Properties, in their published order ----
  float Extrusion() const { return FExtrusion; }
  // EAssertionFailed "Extrusion must be >=0" for a negative value.
  void SetExtrusion(float AValue);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* AFont);
  // The single line, or every line followed by a line break.
  QString Text() const;
  // A different value replaces the lines by its lines.
  void SetText(const QString& AText);
  const QStringList& Lines() const { return FLines; }
  void SetLines(const QStringList& ALines);
  float allowedDeviation() const { return FAllowedDeviation; }
  // Negative values become 0.
  void SetAllowedDeviation(float AValue);
  TSpaceTextCharRange CharacterRange() const { return FCharacterRange; }
  void SetCharacterRange(TSpaceTextCharRange AValue);
  // Stored only when not stcrDefault.
  bool StoreCharacterRange() const { return FCharacterRange != stcrDefault; }
  float AspectRatio() const { return FAspectRatio; }
  void SetAspectRatio(float AValue);
  float TextHeight() const { return FTextHeight; }
  void SetTextHeight(float AValue);
  float Oblique() const { return FOblique; }
  void SetOblique(float AValue);
  TGLTextAdjust* Adjust() const { return FAdjust.get(); }
  void SetAdjust(TGLTextAdjust* AValue);

  // The entry in use, or none.
  TFontEntry* FontEntry() const { return FTextFontEntry; }
  bool FontChanged() const { return FFontChanged; }

private:
  // The codes of a line as the range reads them.
  std::vector<int32_t> LineCodes(const QString& line) const;
  void FontOrAdjustChanged();
  // Fetches the entry when the font changed or its lists are missing here.
  void PrepareFontEntry();

  std::unique_ptr<TFont> FFont;
  float FExtrusion = 0;
  float FAllowedDeviation = 0;
  TSpaceTextCharRange FCharacterRange = stcrDefault;
  std::unique_ptr<TGLTextAdjust> FAdjust;
  float FAspectRatio = 0;
  float FOblique = 0;
  float FTextHeight = 0;
  QStringList FLines;
  TFontEntry* FTextFontEntry = nullptr;
  bool FFontChanged = true;
};

// The unit's start-up: TGLSpaceText registered by name and the font-manager
// message registered. Running it again does nothing more.
void SpaceTextUnitStartup();
