// Fonts rasterised from the toolkit's font: the character set grown on
// demand, and the glyph picture the rasteriser paints (cells inside the
// picture and inside one texture tile, no overlaps, glyphs where the cells
// are).

#include "platform/ui/bitmap.h"
#include "platform/ui/graphics.h"
#include "platform/ui/picture.h"
#include "scene3d/windows_bitmap_font.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <vector>

namespace windows_bitmap_font_test {

// Left and top are pixels in the glyph picture, and width leaves out the interval to the next
// cell. No height is kept, as the cells share the font's row height.
struct TCell {
  int32_t index, left, top, width;
};

// Liberation Sans 12, or another face when asked.
void UseFace(TGLWindowsBitmapFont& font, const QString& face = QStringLiteral("Liberation Sans"), int size = 12) {
  TFont chosen;
  chosen.SetName(face);
  chosen.SetSize(size);
  font.SetFont(&chosen);
}

std::vector<TCell> Cells(TGLWindowsBitmapFont& font) {
  std::vector<TCell> cells;
  for (int32_t i = 0; i < font.CharacterCount(); ++i) {
    // A failed lookup is reported but its zeroed cell is still added, so the position in the list
    // stays equal to the glyph index, which callers use to find a character.
    TCell cell{i, 0, 0, 0};
    EXPECT_TRUE(font.GlyphCell(i, cell.left, cell.top, cell.width)) << i;
    cells.push_back(cell);
  }
  return cells;
}

// The brightest red, green or blue byte inside a rectangle of the picture.
int Brightest(TGLWindowsBitmapFont& font, int left, int top, int right, int bottom) {
  auto* bitmap = dynamic_cast<TBitmap*>(font.Glyphs()->Graphic());
  // With -1 both kinds of check fail, the one for more than 200 and the one for exactly 0, so a
  // missing bitmap cannot pass as an empty cell.
  if (!bitmap) return -1;
  int brightest = 0;
  // Right and bottom are exclusive, and the rectangle is clipped to the bitmap. Of the four bytes
  // of a pixel only the first three count.
  for (int y = std::max(top, 0); y < std::min(bottom, bitmap->Height()); ++y) {
    const uint8_t* line = bitmap->ScanLine(y);
    for (int x = std::max(left, 0); x < std::min(right, bitmap->Width()); ++x)
      brightest = std::max({brightest, int(line[x * 4]), int(line[x * 4 + 1]), int(line[x * 4 + 2])});
  }
  return brightest;
}

}  // namespace windows_bitmap_font_test

namespace wbft = windows_bitmap_font_test;

TEST(WindowsBitmapFont, StartsWithTheCharactersSpaceToBraceAsAlphaGlyphs) {
  TGLWindowsBitmapFont font(nullptr);
  ASSERT_EQ(font.Ranges()->Count(), 1);
  EXPECT_EQ(font.Ranges()->Items(0)->DisplayName(), "ASCII [#32, #125] -> Glyphs [0, 93]");
  // Codes 32 to 125 inclusive are 125 - 32 + 1 = 94 characters.
  EXPECT_EQ(font.CharacterCount(), 94);
  EXPECT_EQ(font.GlyphsAlpha(), tiaAlphaFromIntensity);
  EXPECT_EQ(font.GlyphTextureFormat(), static_cast<GLenum>(GL_ALPHA));
  EXPECT_EQ(font.Font()->Color(), clWhite);
  EXPECT_FALSE(font.RangesStored());
  EXPECT_EQ(TGLWindowsBitmapFont::StaticClass().ClassName(), "TGLWindowsBitmapFont");
}

TEST(WindowsBitmapFont, EnsuredCharactersMergeIntoConsecutiveRangesNumberedInOrder) {
  TGLWindowsBitmapFont font(nullptr);
  // The literal is split before the A because a hex escape takes in as many hex digits as follow,
  // and A is one.
  font.EnsureString(QString::fromUtf8("\xC3\xA9\xE2\x82\xAC" "A"));  // e acute, euro, A (present)
  font.EnsureChars(10, 40);                                         // below 32 skipped, the rest present
  font.EnsureChars(60, 50);                                         // nothing
  QStringList names;
  for (int i = 0; i < font.Ranges()->Count(); ++i) names << font.Ranges()->Items(i)->DisplayName();
  EXPECT_EQ(names, (QStringList{"ASCII [#32, #125] -> Glyphs [0, 93]", "ASCII [#233, #233] -> Glyphs [94, 94]",
                                "ASCII [#8364, #8364] -> Glyphs [95, 95]"}));
  EXPECT_TRUE(font.RangesStored());

  // A code that joins two runs makes them one.
  font.EnsureChars(126, 232);
  // Codes 126 to 232 fill the gap between 125 and 233. The joined run has 233 - 32 + 1 = 202
  // glyphs, so the euro moves from glyph 95 to 202: an index obtained earlier does not survive
  // adding characters.
  names.clear();
  for (int i = 0; i < font.Ranges()->Count(); ++i) names << font.Ranges()->Items(i)->DisplayName();
  EXPECT_EQ(names,
            (QStringList{"ASCII [#32, #233] -> Glyphs [0, 201]", "ASCII [#8364, #8364] -> Glyphs [202, 202]"}));
  // The code of A is 65, and 65 - 32 = 33.
  EXPECT_EQ(font.CharacterToTileIndex(u'A'), 33);
  EXPECT_EQ(font.TileIndexToChar(202), char16_t(8364));
}

TEST(WindowsBitmapFont, EveryGlyphHasItsOwnCellInsideThePictureAndInsideOneTile) {
  TGLWindowsBitmapFont font(nullptr);
  wbft::UseFace(font);
  const std::vector<wbft::TCell> cells = wbft::Cells(font);
  ASSERT_EQ(cells.size(), 94u);
  const int32_t pictureWidth = font.FontTextureWidth(), pictureHeight = font.FontTextureHeight();
  const int32_t tw = font.TextureWidth(), th = font.TextureHeight();
  const int32_t rowHeight = font.CharHeight() + font.GlyphsIntervalY();
  EXPECT_EQ(font.GlyphsIntervalX(), 1);
  EXPECT_EQ(font.GlyphsIntervalY(), 1);
  // The picture is one tile wide and a whole number of tiles high, so it can be cut into strips of
  // one texture each.
  EXPECT_EQ(pictureWidth, tw);
  EXPECT_EQ(pictureHeight % th, 0);
  EXPECT_GT(font.CharHeight(), 10);
  EXPECT_LE(tw, 512);
  EXPECT_LE(th, 512);

  for (const wbft::TCell& cell : cells) {
    SCOPED_TRACE(cell.index);
    if (cell.width == 0) continue;
    // Right and bottom are exclusive and include the interval, so the free space around a glyph
    // must fit as well.
    const int32_t right = cell.left + cell.width + font.GlyphsIntervalX();
    const int32_t bottom = cell.top + rowHeight;
    EXPECT_LE(right, pictureWidth);
    EXPECT_LE(bottom, pictureHeight);
    EXPECT_EQ(cell.left / tw, (right - 1) / tw);
    // First and last row must fall in the same tile. With tiles 256 high, a top of 240 and a row
    // height of 20 give 240 / 256 = 0 but 259 / 256 = 1, which would fail.
    EXPECT_EQ(cell.top / th, (bottom - 1) / th);
    for (const wbft::TCell& other : cells) {
      // Looks only at later glyphs, so each pair is compared once; glyphs without width take up no
      // space.
      if (other.index <= cell.index || other.width == 0) continue;
      const bool apart = other.left >= right || other.left + other.width + font.GlyphsIntervalX() <= cell.left ||
                         other.top >= bottom || other.top + rowHeight <= cell.top;
      EXPECT_TRUE(apart) << "overlaps glyph " << other.index;
    }
  }

  const wbft::TCell& w = cells[static_cast<size_t>(font.CharacterToTileIndex(u'W'))];
  const wbft::TCell& i = cells[static_cast<size_t>(font.CharacterToTileIndex(u'i'))];
  EXPECT_GT(w.width, i.width);
  EXPECT_EQ(font.GetCharWidth(u'W'), w.width);
  // White glyphs on black: the "W" is painted in its cell, the space is empty.
  EXPECT_GT(wbft::Brightest(font, w.left, w.top, w.left + w.width, w.top + font.CharHeight()), 200);
  // Glyph 0 is the space, since the first range starts at code 32.
  const wbft::TCell& space = cells[0];
  EXPECT_EQ(wbft::Brightest(font, space.left, space.top, space.left + space.width, space.top + rowHeight), 0);
  // The character spacing counts once, between the two letters, and not after the last.
  EXPECT_EQ(font.CalcStringWidth(QStringLiteral("Wi")), w.width + i.width + font.HSpace());
}

TEST(WindowsBitmapFont, ItalicCellsAreAThirdWiderAndTheAdvanceAThirdNarrower) {
  TGLWindowsBitmapFont font(nullptr);
  TFont italic;
  italic.SetName(QStringLiteral("Liberation Sans"));
  italic.SetSize(12);
  italic.SetStyle(TFontStyles{fsItalic});
  font.SetFont(&italic);
  ASSERT_GT(font.GetCharWidth(u'A'), 0);
  const int32_t fix = font.HSpaceFix();
  // The correction is negative, so adding it takes the third off again: a measured width of 15
  // gives a CharWidth of 20 and a correction of -5.
  const int32_t measured = font.CharWidth() + fix;  // the width before the third was added
  EXPECT_LT(fix, 0);
  EXPECT_EQ(fix, -(measured / 3));
  // The spacing after the last character is dropped but the correction is not: with a spacing of 1
  // and a correction of -5, two characters get 2 * (1 - 5) - 1 = -9 on top of their widths.
  EXPECT_EQ(font.CalcStringWidth(QStringLiteral("AB")),
            2 * (font.HSpace() + fix) - font.HSpace() + font.GetCharWidth(u'A') + font.GetCharWidth(u'B'));

  // Back to upright: no correction.
  TFont upright;
  // Copies the face and size, so only the style differs from the italic font.
  upright.Assign(italic);
  upright.SetStyle(TFontStyles{});
  font.SetFont(&upright);
  EXPECT_GT(font.GetCharWidth(u'A'), 0);
  EXPECT_EQ(font.HSpaceFix(), 0);
}

TEST(WindowsBitmapFont, ManyCharactersGrowThePictureByWholeTextureStrips) {
  TGLWindowsBitmapFont font(nullptr);
  wbft::UseFace(font, QStringLiteral("Liberation Sans"), 28);
  // Adds 0x24F - 0x100 + 1 = 336 characters to the 94 present from the start.
  font.EnsureChars(0x100, 0x24F);  // Latin extended: far more than one 512-pixel texture
  const std::vector<wbft::TCell> cells = wbft::Cells(font);
  const int32_t th = font.TextureHeight();
  EXPECT_EQ(font.TextureWidth(), 512);
  EXPECT_GT(font.FontTextureHeight(), th);
  EXPECT_EQ(font.FontTextureHeight() % th, 0);
  const int32_t rowHeight = font.CharHeight() + font.GlyphsIntervalY();
  for (const wbft::TCell& cell : cells) {
    if (cell.width == 0) continue;
    // Even with several strips, no row of glyphs may straddle the border between two textures.
    EXPECT_EQ(cell.top / th, (cell.top + rowHeight - 1) / th) << cell.index;
    EXPECT_LE(cell.top + rowHeight, font.FontTextureHeight()) << cell.index;
  }
}

TEST(WindowsBitmapFont, ASingleNarrowLargeGlyphStillGetsACellInsideOneTexture) {
  // "i" alone at 48 points: its area alone would ask for a texture lower than
  // one row of glyphs.
  TGLWindowsBitmapFont font(nullptr);
  wbft::UseFace(font, QStringLiteral("Liberation Sans"), 48);
  // Removes the default range; otherwise its 94 glyphs would make the texture large enough anyway.
  font.Ranges()->Clear();
  font.EnsureString(QStringLiteral("i"));
  ASSERT_EQ(font.CharacterCount(), 1);
  const std::vector<wbft::TCell> cells = wbft::Cells(font);
  ASSERT_EQ(cells.size(), 1u);
  const int32_t rowHeight = font.CharHeight() + font.GlyphsIntervalY();
  EXPECT_GE(font.TextureHeight(), rowHeight);
  EXPECT_LE(cells[0].top + rowHeight, font.FontTextureHeight());
  EXPECT_LE(cells[0].left + cells[0].width + font.GlyphsIntervalX(), font.FontTextureWidth());
  EXPECT_GT(wbft::Brightest(font, cells[0].left, cells[0].top, cells[0].left + cells[0].width,
                            cells[0].top + font.CharHeight()),
            200);
}
