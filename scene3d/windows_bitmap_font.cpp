/*
 * Turns a toolkit font into one glyph picture and records where each character's cell lies in it.
 * New characters are merged into sorted ranges, and a change of the font or of the set releases
 * the textures. The layout is made later, when PrepareChars or BuildGlyphTextures calls
 * RasterizeWindowsFont: it measures every character, picks a texture size and lets PaintGlyphs
 * place and draw the cells. Ranges, FChars and the picture must agree, since a character's index
 * in FChars follows from the range numbering.
 */
#include "scene3d/windows_bitmap_font.h"

#include "engine3d/gl_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"
#include "platform/ui/picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Longest side of one texture tile in pixels; the glyph picture itself may be taller, as it grows
// tile by tile.
constexpr int32_t kMaxGlyphTexture = 512;

// Requests above the limit are cut first, so n = 600 gives 512, less than was asked for.
int32_t PowerOfTwoAtLeast(int64_t n) {
  return static_cast<int32_t>(NextPowerOfTwo(static_cast<int32_t>(std::clamp<int64_t>(n, 0, kMaxGlyphTexture))));
}

// Saturates instead of wrapping: -3 becomes 0 and 70000 becomes 65535.
uint16_t WordOf(int64_t value) {
  return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<uint16_t>::max()));
}

}  // namespace

TGLWindowsBitmapFont::TGLWindowsBitmapFont(TComponent* AOwner)
    : TGLCustomBitmapFont(AOwner), FFont(std::make_unique<TFont>()) {
  FFont->SetColor(clWhite);
  // Hooked up after the colour is set, so setting it does not already run NotifyChange on an
  // object under construction.
  FFont->OnChange = [this](TObject*) { NotifyChange(this); };
  FGlyphsAlpha = tiaAlphaFromIntensity;
  EnsureChars(32, 125);
}

// The handler captures this, so it is detached before the members go.
TGLWindowsBitmapFont::~TGLWindowsBitmapFont() { FFont->OnChange = nullptr; }

const TGLBitmapFontClass& TGLWindowsBitmapFont::StaticClass() {
  static const TGLBitmapFontClass info("TGLWindowsBitmapFont", &TGLCustomBitmapFont::StaticClass(),
                                       &TGLBitmapFontClass::Construct<TGLWindowsBitmapFont>);
  return info;
}

void TGLWindowsBitmapFont::SetFont(TFont* Value) {
  // The FFont object stays the same, so pointers from Font() remain valid; a null Value changes
  // nothing.
  if (Value) FFont->Assign(*Value);
}

int32_t TGLWindowsBitmapFont::FontTextureWidth() const { return FGlyphs->Width(); }
int32_t TGLWindowsBitmapFont::FontTextureHeight() const { return FGlyphs->Height(); }

bool TGLWindowsBitmapFont::RangesStored() const {
  return !(FRanges->Count() == 1 && FRanges->Items(0)->StartCode() == u' ' && FRanges->Items(0)->StopCode() == u'}');
}

void TGLWindowsBitmapFont::NotifyChange(TObject* Sender) {
  // Numbered first, so users told of the change find indices that match the new ranges.
  NumberGlyphRanges();
  ReleaseGlyphTextures();
  NotifyFontUsers();
  TGLCustomBitmapFont::NotifyChange(Sender);
}

void TGLWindowsBitmapFont::NumberGlyphRanges() {
  int32_t count = 0;
  for (int i = 0; i < FRanges->Count(); ++i) {
    TBitmapFontRange* range = FRanges->Items(i);
    range->FStartGlyphIdx = count;
    // Counts 3 and 5 give 0 .. 2 and 3 .. 7; the lower bound keeps an empty first range from
    // ending at -1.
    range->FStopGlyphIdx = std::max(count + range->FCharCount - 1, 0);
    count += range->FCharCount;
  }
}

void TGLWindowsBitmapFont::EnsureChars(char16_t AStart, char16_t AEnd) {
  if (AEnd < AStart) return;
  std::vector<char16_t> codes;
  codes.reserve(static_cast<size_t>(AEnd - AStart) + 1);
  // The counter is wider than char16_t, which would wrap after 0xFFFF and never pass an AEnd of
  // that value.
  for (int32_t c = AStart; c <= AEnd; ++c) codes.push_back(static_cast<char16_t>(c));
  MergeIntoRanges(std::move(codes));
}

void TGLWindowsBitmapFont::EnsureString(const QString& s) {
  std::vector<char16_t> codes;
  codes.reserve(static_cast<size_t>(s.size()));
  for (QChar c : s) codes.push_back(static_cast<char16_t>(c.unicode()));
  MergeIntoRanges(std::move(codes));
}

void TGLWindowsBitmapFont::MergeIntoRanges(std::vector<char16_t> codes) {
  for (int i = 0; i < FRanges->Count(); ++i) {
    const TBitmapFontRange* range = FRanges->Items(i);
    for (int32_t c = range->StartCode(); c <= range->StopCode(); ++c) codes.push_back(static_cast<char16_t>(c));
  }
  std::sort(codes.begin(), codes.end());
  // A repeated code is not one above its neighbour and would split a run in two.
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

  // The bracket makes the clearing and all additions one update of the collection.
  FRanges->BeginUpdate();
  FRanges->Clear();
  int32_t before = 0;
  for (size_t i = 0; i < codes.size();) {
    // Control characters such as line breaks get no glyph; after the sort they can only stand at
    // the front.
    if (codes[i] < 32) {
      ++i;
      continue;
    }
    size_t last = i;
    while (last + 1 < codes.size() && codes[last + 1] == codes[last] + 1) ++last;
    TBitmapFontRange* range = FRanges->Add(codes[i], codes[last]);
    // With 32 .. 125 present, adding 126 and 200 gives the ranges 32 .. 126 and 200 .. 200,
    // starting at glyphs 0 and 95.
    range->SetStartGlyphIdx(before);
    before += static_cast<int32_t>(last - i + 1);
    i = last + 1;
  }
  FRanges->EndUpdate();
  FTextureModified = true;
  NotifyFontUsers();
}

void TGLWindowsBitmapFont::PrepareChars() {
  // A character count that differs from the layout forces a new one even while FCharsLoaded is
  // set.
  if (!FCharsLoaded || FChars.size() != static_cast<size_t>(std::max(CharacterCount(), 0))) RasterizeWindowsFont();
}

void TGLWindowsBitmapFont::BuildGlyphTextures(TRenderContextInfo& rci) {
  RasterizeWindowsFont();
  TGLCustomBitmapFont::BuildGlyphTextures(rci);
}

void TGLWindowsBitmapFont::RasterizeWindowsFont() {
  NotifyFontUsers();
  // The picture is painted in place: its change event would undo the layout.
  TNotifyEvent pictureChanged = std::move(FGlyphs->OnChange);
  // A moved-from handler need not be empty, so it is cleared explicitly.
  FGlyphs->OnChange = nullptr;
  if (!dynamic_cast<TBitmap*>(FGlyphs->Graphic())) {
    const TBitmap empty;
    FGlyphs->SetGraphic(&empty);
  }
  TBitmap& bitmap = *dynamic_cast<TBitmap*>(FGlyphs->Graphic());
  // Dropping all rows discards the old glyphs and makes PaintGlyphs open a fresh strip for the
  // first one.
  bitmap.SetHeight(0);
  bitmap.SetPixelFormat(pf32bit);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Font()->Assign(*FFont);
  // White whatever colour FFont has, because the brightness of a pixel becomes its alpha.
  canvas.Font()->SetColor(clWhite);

  const int32_t widest =
      std::max({canvas.TextWidth(QStringLiteral("M")), canvas.TextWidth(QStringLiteral("W")),
                canvas.TextWidth(QStringLiteral("_"))});
  FCharWidth = widest < 2 ? 1 : widest;
  const int32_t height = canvas.TextHeight(QStringLiteral("\"_pI|,"));
  FCharHeight = height < 2 ? 1 : height;
  FGlyphsIntervalX = 1;
  FGlyphsIntervalY = 1;
  if (FFont->Style().Contains(fsItalic)) {
    // An italic glyph leans past its advance: the cells are a third wider and
    // the advance between characters a third narrower.
    FHSpaceFix = -(FCharWidth / 3);
    // With a widest character of 30, FHSpaceFix is -10 and the width 40; the fix comes first
    // because it needs the upright width.
    FCharWidth += FCharWidth / 3;
  } else {
    FHSpaceFix = 0;
  }

  FChars.assign(static_cast<size_t>(std::max(CharacterCount(), 0)), TCharInfo{});
  int64_t sum = 0;
  int32_t widestCell = 0;
  for (size_t i = 0; i < FChars.size(); ++i) {
    const char16_t c = TileIndexToChar(static_cast<int32_t>(i));
    // FHSpaceFix is zero or negative, so subtracting it widens the cell: an advance of 20 with a
    // fix of -10 gives 30.
    FChars[i].w = WordOf(int64_t{canvas.TextWidth(QString(QChar(c)))} - FHSpaceFix);
    sum += FChars[i].w + FGlyphsIntervalX;
    widestCell = std::max(widestCell, FChars[i].w + FGlyphsIntervalX);
  }

  const int32_t rowHeight = FCharHeight + FGlyphsIntervalY;
  // A tenth is added for unused row ends. A sum of 1000 and rows of 20 give 22000; the root, 148,
  // leads to a width of 256, and 22000 / 256 = 85 to a height of 128.
  const int64_t area = sum * rowHeight * 11 / 10;
  int32_t textureWidth = PowerOfTwoAtLeast(std::llround(std::sqrt(static_cast<double>(area))));
  // A texture must hold at least one cell across and one row down, or glyphs
  // would be cut at the tile edges (a few large glyphs give a small area).
  textureWidth = std::max(textureWidth, PowerOfTwoAtLeast(widestCell));
  const int32_t textureHeight =
      std::max(PowerOfTwoAtLeast(area / textureWidth), PowerOfTwoAtLeast(rowHeight));
  FTextureWidth = textureWidth;
  FTextureHeight = textureHeight;
  // The width must be set before painting, which wraps its rows at it.
  bitmap.SetWidth(textureWidth);
  PaintGlyphs(bitmap, textureHeight);

  FCellsPlaced = true;
  FCharsLoaded = true;
  // Restored last, so no change made during this pass reaches the handler.
  FGlyphs->OnChange = std::move(pictureChanged);
}

void TGLWindowsBitmapFont::PaintGlyphs(TBitmap& bitmap, int32_t textureHeight) {
  TCanvas& canvas = *bitmap.Canvas();
  const int32_t rowHeight = FCharHeight + FGlyphsIntervalY;
  int32_t x = 0, y = 0;
  // An empty picture: the first glyph opens the first row.
  if (bitmap.Height() < FCharHeight) x = bitmap.Width();
  for (size_t i = 0; i < FChars.size(); ++i) {
    TCharInfo& info = FChars[i];
    // A character without width takes no cell and is not drawn.
    if (info.w == 0) {
      info.l = 0;
      info.t = 0;
      continue;
    }
    const int32_t cell = info.w + FGlyphsIntervalX;
    if (x + cell > bitmap.Width()) {
      x = 0;
      const int32_t previousRow = y;
      y += rowHeight;
      // Tests whether the new row's bottom edge passes the picture's. With rows of 20 and a
      // texture of 128, the row at 120 would end at 140, so it moves to 128 and the picture grows
      // to 256.
      if (bitmap.Height() < previousRow + 2 * rowHeight) {
        // The row would not fit: it opens a new strip one texture high.
        y = bitmap.Height();
        bitmap.SetHeight(y + textureHeight);
        // Black has no intensity, so whatever no glyph covers stays transparent.
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(clBlack);
        canvas.FillRect(Rect(0, y, bitmap.Width(), y + textureHeight));
      }
    }
    info.l = WordOf(x);
    info.t = WordOf(y);
    // FillRect above needs a solid brush; text needs a clear one, to leave the black ground as it
    // is.
    canvas.Brush()->SetStyle(bsClear);
    canvas.TextRect(Rect(x, y, x + cell, y + rowHeight), x, y,
                    QString(QChar(TileIndexToChar(static_cast<int32_t>(i)))));
    x += cell;
  }
}
