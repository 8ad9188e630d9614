// The palette library's strips: each palette's position and its 180 x 16
// picture, the palettes before a damaged one kept.

#include "profiledata/palette_strips.h"

#include "platform/rtl/streams.h"
#include "profiledata/palette_stream.h"
#include "profiledata/palette_stream_library.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace palette_strips_test {
namespace {

class PaletteStrips : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // Only the path: no library exists there until a test appends a palette.
  QString Path() const { return dir_.filePath(QStringLiteral("palset")); }
  // The colour (0xRRGGBB) of the strip's pixel x in row y.
  static uint32_t Pixel(TBitmap& strip, int x, int y) {
    // Three bytes a pixel, blue first, so this reads 24-bit strips only.
    const uint8_t* p = strip.ScanLine(y) + 3 * x;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
  QTemporaryDir dir_;
};

TEST_F(PaletteStrips, OffsetsFollowThePalettesInFileOrder) {
  // Points hold 0x00BBGGRR while Pixel returns 0xRRGGBB, so 0x000000FF here is 0xFF0000 below.
  const std::vector<TPalettePoint> red{{0, 0x000000FF}, {256, 0x000000FF}};
  const std::vector<TPalettePoint> three{{0, 0x00FF0000}, {128, 0x0000FF00}, {256, 0x00FF0000}};
  const std::vector<TPalettePoint> green{{0, 0x0000FF00}, {256, 0x0000FF00}};
  EXPECT_EQ(AppendPaletteToLibrary(Path(), red), 0);
  EXPECT_EQ(AppendPaletteToLibrary(Path(), three), 4 + 8 * 2);
  EXPECT_EQ(AppendPaletteToLibrary(Path(), green), 4 + 8 * 2 + 4 + 8 * 3);

  TPaletteStrips strips = ReadPaletteStrips(Path());
  EXPECT_FALSE(strips.Failed);
  // PalArray starts with an extra 0, so the palette of Strips[i] is at PalArray[i + 1]: 0, then
  // 20, then 20 + 28 = 48.
  EXPECT_EQ(strips.PalArray, (std::vector<int64_t>{0, 0, 20, 48}));
  ASSERT_EQ(strips.Strips.size(), 3u);
  for (const auto& strip : strips.Strips) {
    EXPECT_EQ(strip->Width(), 180);
    EXPECT_EQ(strip->Height(), 16);
  }
  EXPECT_EQ(Pixel(*strips.Strips[0], 0, 0), 0xFF0000u);
  EXPECT_EQ(Pixel(*strips.Strips[0], 179, 15), 0xFF0000u);
  EXPECT_EQ(Pixel(*strips.Strips[1], 0, 3), 0x0000FFu);   // blue at both ends
  // Pixel 90 of 180 is position 90 * 256 / 180 = 128, where the middle point lies.
  EXPECT_EQ(Pixel(*strips.Strips[1], 90, 3), 0x00FF00u);  // green at the middle point
  EXPECT_EQ(Pixel(*strips.Strips[2], 45, 7), 0x00FF00u);
}

TEST_F(PaletteStrips, AStreamWithoutPointsRepeatsThePaletteBefore) {
  AppendPaletteToLibrary(Path(), {{0, 0x000000FF}, {256, 0x000000FF}});
  {
    TFileStream file(Path(), fmOpenReadWrite);
    file.Seek(0, soEnd);
    // Writes a count of 0 and no points. The block closes the file before the library is read.
    WritePaletteStream(file, {});
  }
  TPaletteStrips strips = ReadPaletteStrips(Path());
  EXPECT_EQ(strips.PalArray, (std::vector<int64_t>{0, 0, 20}));
  ASSERT_EQ(strips.Strips.size(), 2u);
  // The empty record still gets a position and a strip, red like the palette before it.
  EXPECT_EQ(Pixel(*strips.Strips[1], 100, 0), 0xFF0000u);
}

TEST_F(PaletteStrips, MissingOrCutLibrariesKeepWhatCouldBeRead) {
  TPaletteStrips none = ReadPaletteStrips(Path());
  EXPECT_TRUE(none.Failed);
  // The leading 0 is there even when no palette was read.
  EXPECT_EQ(none.PalArray, std::vector<int64_t>{0});
  EXPECT_TRUE(none.Strips.empty());

  AppendPaletteToLibrary(Path(), {{0, 0}, {256, 0x00FFFFFF}});
  {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    f.write(QByteArray("\x05\x00\x00\x00\x01\x00", 6));  // five points announced, none there
  }
  TPaletteStrips cut = ReadPaletteStrips(Path());
  EXPECT_TRUE(cut.Failed);
  // The cut record starts at 20, but neither its position nor a strip is kept.
  EXPECT_EQ(cut.PalArray, (std::vector<int64_t>{0, 0}));
  EXPECT_EQ(cut.Strips.size(), 1u);
}

}  // namespace
}  // namespace palette_strips_test
