// Depth slices without a window: the names that place a cut, the depths of a
// series, the PNG of a cut (read back by libpng through our reader, and by
// pngcheck and PIL where they are installed) and the container's bytes as the
// plan's reader takes them.

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/png_image.h"
#include "project/bitmap_turns.h"
#include "project/scan.h"
#include "project/slice_container.h"
#include "raster/bitmap32.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/required_tools.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/depth_slices.h"
#include "view3d/interpol_volume.h"
#include "view3d/volume_faces.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <utility>
#include <vector>

namespace depth_slices_test {
namespace {

using volume_test_support::At;
using volume_test_support::FileBytes;

TVector3f V(float x, float y, float z) {
  TVector3f v;
  v.X = x, v.Y = y, v.Z = z;
  return v;
}

// ---- names --------------------------------------------------------------------------------------

TEST(SliceNames, CarryCornerBAndTheSizeInCentimetresRoundedHalfToEven) {
  struct TCase {
    TVector3f a, b;
    const char* name;
  };
  const TCase cases[] = {
      {V(8.75f, -0.5f, 1), V(1.25f, -0.5f, 3), "SLICE_X=125_Y=-50_Z=300_W=750_H=200_.png"},
      // Halves go to the even centimetre, up or down.
      {V(0, -0.375f, 0), V(0, -0.375f, 0), "SLICE_X=0_Y=-38_Z=0_W=0_H=0_.png"},
      {V(0, -0.125f, 0), V(0, -0.125f, 0), "SLICE_X=0_Y=-12_Z=0_W=0_H=0_.png"},
      {V(0.125f, 0, 0.625f), V(0.375f, 0, 0.875f), "SLICE_X=38_Y=0_Z=88_W=26_H=26_.png"},
      // The sizes from the rounded corners, whichever corner is larger.
      {V(-2.004f, -1, -3.006f), V(2.004f, -1, 3.006f), "SLICE_X=200_Y=-100_Z=301_W=400_H=602_.png"},
  };
  for (const TCase& c : cases) EXPECT_EQ(SliceFileName(c.a, c.b), QString::fromLatin1(c.name));
  EXPECT_EQ(SliceSetFileName(V(8.75f, -0.5f, 1), V(1.25f, -0.5f, 3), 0.25L, 5),
            QStringLiteral("SLICE_X=125_Y=-50_Z=300_W=750_H=200_S=25_C=5_.spng"));
  EXPECT_EQ(SliceSetFileName(V(0, 0, 0), V(0, 0, 0), 0.125L, 11), QStringLiteral("SLICE_X=0_Y=0_Z=0_W=0_H=0_S=12_C=11_.spng"));
}

// A cut's corner B is its north-west corner (plan x, height, plan y): the
// project's scan lies with its corner there and its depth is the height
// negated.
TEST(SliceNames, TheScanOfTheProjectReadsEveryKeyBack) {
  const QString png = SliceFileName(V(8.75f, -0.375f, 1), V(1.25f, -0.375f, 3));
  TScan scan(QStringLiteral("/nowhere/") + png);
  EXPECT_FLOAT_EQ(scan.X00m, 1.25f);
  EXPECT_FLOAT_EQ(scan.Y00m, 3);
  EXPECT_FLOAT_EQ(scan.Z00m, 0.38f);
  EXPECT_FLOAT_EQ(scan.XWidthm, 7.5f);
  EXPECT_FLOAT_EQ(scan.YHeightm, 2);
  TScan set(QStringLiteral("/nowhere/") + SliceSetFileName(V(8.75f, -0.5f, 1), V(1.25f, -0.5f, 3), 0.25L, 5));
  EXPECT_FLOAT_EQ(set.Y00m, 3);
  EXPECT_FLOAT_EQ(set.Z00m, 0.5f);
  EXPECT_FLOAT_EQ(set.Stepm, 0.25f);
  EXPECT_EQ(set.CountSlices, 5);
}

// ---- the depths of a series ---------------------------------------------------------------------------

TEST(SliceSeries, HoldsOneCutAStepFromUpperToBottomWithoutDrift) {
  struct TCase {
    long double upper, bottom, step;
    int count;
  };
  const TCase cases[] = {
      {0, 1, 0.1L, 11}, {0.5L, 1.5L, 0.25L, 5}, {0.1L, 2.0L, 0.1L, 20}, {1, 1, 0.1L, 1},
      // A range that is no whole number of steps: the steps down to the
      // bottom, none past it (0.2, 0.5, 0.8 and not 1.1; 0 .. 6.6 and not 6.7).
      {0, 1, 0.3L, 4}, {0.2L, 1, 0.3L, 3}, {0, 6.66L, 0.1L, 67}, {0, 6.69L, 0.1L, 67},
      // A bottom on a step is one, whatever the binary form of its depth.
      {0, 6.66L, 0.01L, 667}, {0, 6.6600001L, 0.01L, 667}, {0, 6.6599999L, 0.01L, 667}, {0.3L, 0.9L, 0.3L, 3},
  };
  for (const TCase& c : cases) EXPECT_EQ(SliceCount(c.upper, c.bottom, c.step), c.count) << c.upper << ".." << c.bottom;
  // Every depth from its index, never a sum of steps.
  EXPECT_NEAR(static_cast<double>(SliceDepth(0, 0.1L, 2000)), 200.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(SliceDepth(0.5L, 0.25L, 4)), 1.5, 1e-15);
}

// ---- the PNG --------------------------------------------------------------------------------------

// A 5 x 3 picture (8-bit) with a palette of distinct colours: entry v =
// (v, 255 - v, 3 v mod 256).
TPaletteEntry EntryOf(int v) { return {uint8_t(v), uint8_t(255 - v), uint8_t((3 * v) % 256), 0}; }

std::unique_ptr<TBitmap> Picture(const std::vector<uint8_t>& pixels, int width, int height) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf8bit);
  TMaxLogPalette log;
  log.palNumEntries = 256;
  for (int v = 0; v < 256; ++v) log.palPalEntry[static_cast<size_t>(v)] = EntryOf(v);
  picture->SetPalette(CreatePalette(log));
  picture->SetSize(width, height);
  for (int row = 0; row < height; ++row)
    std::memcpy(picture->ScanLine(row), pixels.data() + static_cast<size_t>(row) * width, static_cast<size_t>(width));
  return picture;
}

TPngImage Decoded(const QByteArray& bytes) {
  TMemoryStream stream(bytes);
  TPngImage png;
  png.LoadFromStream(stream);
  return png;
}

TColor ColorOf(int v) { return RGB(EntryOf(v).peRed, EntryOf(v).peGreen, EntryOf(v).peBlue); }

TEST(SlicePng, IsAPalettePictureWithThePalettesColoursAndNoTransparencyWithoutMissingColumns) {
  const std::vector<uint8_t> pixels{0, 1, 127, 200, 255, 10, 11, 12, 13, 14, 127, 127, 90, 91, 92};
  auto picture = Picture(pixels, 5, 3);
  for (const std::vector<uint8_t>& exists : {std::vector<uint8_t>{}, std::vector<uint8_t>(15, 1)}) {
    TPngImage png = Decoded(EncodeSlicePng(*picture, exists));
    ASSERT_EQ(png.Header().ColorType, COLOR_PALETTE);
    EXPECT_EQ(png.Header().BitDepth, 8);
    ASSERT_EQ(png.Width(), 5);
    ASSERT_EQ(png.Height(), 3);
    for (int row = 0; row < 3; ++row)
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(png.ScanLine(row)[x], pixels[static_cast<size_t>(row * 5 + x)]);
        EXPECT_EQ(png.Pixels(x, row), ColorOf(pixels[static_cast<size_t>(row * 5 + x)]));
      }
    for (int v = 0; v < 256; ++v) EXPECT_EQ(png.TransparencyForEntry(v), 255) << v;
  }
}

TEST(SlicePng, MissingColumnsTakeAnUnusedEntryColouredLike127AndSeeThrough) {
  // Missing columns show 127; the data use 127 themselves and two values,
  // with and without 0 among them.
  for (const auto& [low, high] : {std::pair<uint8_t, uint8_t>{0, 1}, {5, 255}}) {
    SCOPED_TRACE(::testing::Message() << int{low} << ", " << int{high});
    const std::vector<uint8_t> pixels{low, 127, high, 127, 127, low};
    const std::vector<uint8_t> exists{1, 0, 1, 1, 0, 1};
    auto picture = Picture(pixels, 3, 2);
    TPngImage png = Decoded(EncodeSlicePng(*picture, exists));
    ASSERT_EQ(png.Header().ColorType, COLOR_PALETTE);
    const uint8_t free = png.ScanLine(0)[1];
    EXPECT_EQ(png.ScanLine(1)[1], free);
    EXPECT_NE(free, low);
    EXPECT_NE(free, high);
    EXPECT_NE(free, 127);
    EXPECT_EQ(png.TransparencyForEntry(free), 0);
    EXPECT_EQ(png.Pixels(1, 0), ColorOf(127));
    // Everything else opaque, the data as they were.
    for (int v = 0; v < 256; ++v) {
      if (v == free) continue;
      EXPECT_EQ(png.TransparencyForEntry(v), 255) << v;
    }
    EXPECT_EQ(png.ScanLine(1)[0], 127);
    EXPECT_EQ(png.Pixels(0, 1), ColorOf(127));
    EXPECT_EQ(png.ScanLine(0)[2], high);
    EXPECT_EQ(png.ScanLine(1)[2], low);
  }
}

TEST(SlicePng, DataUsingEveryValueGiveColoursWithAlpha) {
  // 16 x 17: the first 256 pixels every value once, the last row missing.
  std::vector<uint8_t> pixels(16 * 17, 127), exists(16 * 17, 1);
  for (int v = 0; v < 256; ++v) pixels[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
  for (int x = 0; x < 16; ++x) exists[static_cast<size_t>(16 * 16 + x)] = 0;
  auto picture = Picture(pixels, 16, 17);
  TPngImage png = Decoded(EncodeSlicePng(*picture, exists));
  ASSERT_EQ(png.Header().ColorType, COLOR_RGBALPHA);
  for (int row = 0; row < 17; ++row)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(png.Pixels(x, row), ColorOf(pixels[static_cast<size_t>(row * 16 + x)]));
      EXPECT_EQ(png.AlphaScanline(row)[x], row < 16 ? 255 : 0);
    }
  // Every value used and nothing missing: no need for alpha.
  pixels.resize(256);
  EXPECT_EQ(Decoded(EncodeSlicePng(*Picture(pixels, 16, 16), std::vector<uint8_t>(256, 1))).Header().ColorType,
            COLOR_PALETTE);
}

// pngcheck and PIL, the readers of the world outside, where installed.
TEST(SlicePng, OtherReadersAcceptItAndSeeAlphaOnlyWhereColumnsAreMissing) {
  if (required_tools::Missing(
          QFile::exists(QStringLiteral("/usr/bin/pngcheck")) && QFile::exists(QStringLiteral("/usr/bin/python3")),
          "pngcheck or python3"))
    return;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::vector<uint8_t> pixels{0, 127, 1, 127, 127, 0};
  const QString holes = dir.filePath(QStringLiteral("holes.png")), whole = dir.filePath(QStringLiteral("whole.png"));
  WriteSliceFile(holes, EncodeSlicePng(*Picture(pixels, 3, 2), {1, 0, 1, 1, 0, 1}));
  WriteSliceFile(whole, EncodeSlicePng(*Picture(pixels, 3, 2), {}));
  for (const QString& file : {holes, whole}) {
    QProcess check;
    check.start(QStringLiteral("/usr/bin/pngcheck"), {file});
    ASSERT_TRUE(check.waitForFinished(kPatienceMs));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
  }
  const char* script =
      "import sys\n"
      "try:\n"
      "    from PIL import Image\n"
      "except ImportError:\n"
      "    sys.exit(77)\n"
      "for name in sys.argv[1:]:\n"
      "    im = Image.open(name)\n"
      "    rgba = im.convert('RGBA')\n"
      "    print(im.mode, im.size[0], im.size[1], 'transparency' in im.info,\n"
      "          ''.join('0' if rgba.getpixel((x, y))[3] == 0 else '1' for y in range(im.size[1]) for x in range(im.size[0])))\n";
  QProcess pil;
  pil.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), holes, whole});
  ASSERT_TRUE(pil.waitForFinished(kPatienceMs));
  if (required_tools::Missing(pil.exitCode() != 77, "PIL (python3-pil)")) return;
  ASSERT_EQ(pil.exitCode(), 0) << pil.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(pil.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].trimmed(), QStringLiteral("P 3 2 True 101101"));
  EXPECT_EQ(lines[1].trimmed(), QStringLiteral("P 3 2 False 111111"));
}

// ---- the cut's picture --------------------------------------------------------------------------

// Against the top face as the window fills it, turned by 180 degrees: a
// volume of 5 x 12 x 7 voxels (i, j, k) with two missing columns, layers one
// voxel and several voxels thick, at the top, inside and at the bottom.
TEST(SlicePicture, IsTheTopFaceTurnedHalfRoundWithTheColumnsThatExist) {
  constexpr int kX = 5, kY = 12, kZ = 7;
  const auto missing = [](int i, int k) { return (i == 1 && k == 2) || (i == 4 && k == 6); };
  T3DInterpol volume;
  ASSERT_NO_FATAL_FAILURE(volume_test_support::MakeVolume(
      volume, kX, kY, kZ, [&](int i, int k) { return !missing(i, k); },
      [](int i, int j, int k) { return static_cast<uint8_t>((37 * i + 11 * k + 29 * j * j) % 256); }));

  for (const int width : {1, 3, 6})
    for (const int j : {0, 5, kY - 1}) {
      SCOPED_TRACE(testing::Message() << "layer " << width << ", depth index " << j);
      TBitmap face;
      face.SetPixelFormat(pf8bit);
      face.SetSize(kZ, kX);
      FillFacePixels(face, fcY1, volume, TFaceBounds{0, kX - 1, j, j, 0, kZ - 1}, width);
      RotateBitmap(180, face);

      // A picture of another size, with the faces' palette.
      auto cut = Picture(std::vector<uint8_t>(15, 0), 5, 3);
      std::vector<uint8_t> exists(3, 1);
      FillSlicePicture(*cut, exists, volume, j, width);
      ASSERT_EQ(cut->Width(), kZ);
      ASSERT_EQ(cut->Height(), kX);
      ASSERT_EQ(cut->PixelFormat(), pf8bit);
      ASSERT_EQ(exists.size(), static_cast<size_t>(kX * kZ));
      int wrong = 0;
      for (int row = 0; row < kX; ++row)
        for (int x = 0; x < kZ; ++x) {
          wrong += cut->ScanLine(row)[x] != face.ScanLine(row)[x];
          wrong += exists[static_cast<size_t>(row * kZ + x)] != (missing(kX - 1 - row, kZ - 1 - x) ? 0 : 1);
        }
      EXPECT_EQ(wrong, 0);
      ASSERT_NE(cut->Palette(), nullptr);
      ASSERT_EQ(cut->Palette()->Entries.size(), 256u);
      EXPECT_EQ(cut->Palette()->Entries[200].peGreen, 55);

      // The same cut made ahead with others of a series in one walk; a depth
      // not made ahead is refused and leaves the picture alone.
      TSliceCuts ahead(volume, {kY - 1, j, 0, 5, j}, width);
      auto taken = Picture(std::vector<uint8_t>(15, 0), 5, 3);
      std::vector<uint8_t> takenExists;
      ASSERT_TRUE(ahead.Take(j, *taken, takenExists));
      ASSERT_EQ(taken->Width(), kZ);
      ASSERT_EQ(taken->Height(), kX);
      for (int row = 0; row < kX; ++row)
        for (int x = 0; x < kZ; ++x) wrong += taken->ScanLine(row)[x] != face.ScanLine(row)[x];
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(takenExists, exists);
      EXPECT_FALSE(ahead.Take(7, *taken, takenExists));
      EXPECT_EQ(taken->Width(), kZ);

      // Encoded ahead with the faces' palette: the PNG of the cut made on its
      // own, for that palette only.
      const auto faces = Picture(std::vector<uint8_t>(4, 0), 2, 2);
      EXPECT_EQ(ahead.Png(j, *faces), nullptr) << "nothing before it is encoded";
      ahead.EncodeAll(*faces);
      const QByteArray* png = ahead.Png(j, *faces);
      ASSERT_NE(png, nullptr);
      EXPECT_EQ(*png, EncodeSlicePng(*cut, exists));
      EXPECT_EQ(ahead.Png(7, *faces), nullptr);
      TBitmap grey;
      grey.SetPixelFormat(pf8bit);
      grey.SetSize(2, 2);
      EXPECT_EQ(ahead.Png(j, grey), nullptr);
    }
}

// ---- the container ------------------------------------------------------------------------------------

TEST(SliceContainer, HoldsTheCountATableWithElevenSpareEntriesAndThePngsBackToBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = dir.filePath(QStringLiteral("set.spng"));
  std::vector<QByteArray> pngs;
  for (int c = 0; c < 3; ++c) pngs.push_back(EncodeSlicePng(*Picture({uint8_t(c), uint8_t(c + 1), 5, 6}, 2, 2), {}));
  {
    TSliceContainerWriter writer(name, 3);
    for (int c = 0; c < 3; ++c) writer.Add(c, pngs[static_cast<size_t>(c)]);
    EXPECT_FALSE(QFile::exists(name)) << "only a whole container takes its name";
    writer.Commit();
  }
  const QByteArray bytes = FileBytes(name);
  ASSERT_GE(bytes.size(), 12 + 8 * 14);
  EXPECT_EQ(bytes.left(4), QByteArray("SPNG"));
  EXPECT_EQ(At<int64_t>(bytes, 4), 3);
  int64_t offset = 12 + 8 * 14;
  for (int entry = 0; entry < 14; ++entry) {
    const int64_t stored = At<int64_t>(bytes, 12 + 8 * entry);
    if (entry >= 3) {
      EXPECT_EQ(stored, 0) << entry;
      continue;
    }
    EXPECT_EQ(stored, offset) << entry;
    EXPECT_EQ(bytes.mid(static_cast<int>(offset), pngs[static_cast<size_t>(entry)].size()), pngs[static_cast<size_t>(entry)]);
    offset += pngs[static_cast<size_t>(entry)].size();
  }
  EXPECT_EQ(offset, bytes.size());
  // The plan's reader takes every picture, and hands each back byte for byte.
  for (int c = 0; c < 3; ++c) {
    TBitmap32 bitmap;
    ASSERT_TRUE(LoadSpngImage(bitmap, name, c)) << c;
    EXPECT_EQ(bitmap.Width(), 2);
    const QString out = dir.filePath(QStringLiteral("out%1.png").arg(c));
    ASSERT_TRUE(ExtractSpngImage(name, c, out));
    EXPECT_EQ(FileBytes(out), pngs[static_cast<size_t>(c)]);
  }
}

TEST(SliceContainer, AWriterDroppedOrRefusedLeavesNoFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = dir.filePath(QStringLiteral("set.spng"));
  const QByteArray png = EncodeSlicePng(*Picture({1, 2, 3, 4}, 2, 2), {});
  {
    TSliceContainerWriter writer(name, 2);
    writer.Add(0, png);
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  // The disc fills while the second picture goes in.
  {
    TSliceContainerWriter writer(name, 2);
    writer.Add(0, png);
    TFileSizeLimit limit(static_cast<rlim_t>(12 + 8 * 13 + png.size() + png.size() / 2));
    EXPECT_THROW(writer.Add(1, png), EStreamError);
    EXPECT_THROW(writer.Add(13, png), EStreamError) << "past the table";
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A series' PNGs show under their names only once placed, in their order; the
// first place refused stops there, and what was not placed leaves nothing.
TEST(SlicePngSeries, PlacedPngsAppearWithTheirBytesAndTheRestLeaveNoFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::vector<QByteArray> pngs{EncodeSlicePng(*Picture({1, 2, 3, 4}, 2, 2), {}),
                                     EncodeSlicePng(*Picture({5, 6, 7, 8}, 2, 2), {}),
                                     EncodeSlicePng(*Picture({9, 9, 9, 9}, 2, 2), {})};
  const QStringList names{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")};
  const auto shown = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot); };
  {
    TSlicePngSeries series;
    for (size_t n = 0; n < pngs.size(); ++n) series.Add(dir.filePath(names[static_cast<qsizetype>(n)]), pngs[n]);
    ASSERT_EQ(series.Count(), 3u);
    EXPECT_EQ(series.FileName(1), dir.filePath(QStringLiteral("b.png")));
    for (const QString& name : names) EXPECT_FALSE(shown().contains(name)) << name.toStdString();
    series.Place(0);
    EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("a.png"))), pngs[0]);
    // The second's name is taken by a folder with something in it meanwhile.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("b.png/inside"))));
    EXPECT_THROW(series.Place(1), EStreamError);
  }
  EXPECT_EQ(shown(), (QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")}));
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("b.png"))).isDir());
  EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("a.png"))), pngs[0]);
}

}  // namespace
}  // namespace depth_slices_test
