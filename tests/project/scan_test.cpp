// Depth-slice scans: place, size and depth read from the file name, and the picture
// loaded by the file's extension; a file that is missing or does not decode leaves
// the scan without a picture and hidden.

#include "project/scan.h"

#include "platform/rtl/sys_utils.h"
#include "raster/raster_library.h"
#include "tests/project/slice_files_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace scan_test {

using slice_files::Container;
using slice_files::PixelsOf;
using slice_files::Png;
using slice_files::WriteFile;

const std::vector<uint32_t> kFirst = {0xFF112233u, 0xFF445566u, 0xFF778899u};  // 3 x 1
const std::vector<uint32_t> kThird = {0xFFAA0000u, 0xFF00BB00u};               // 2 x 1

class Scans : public ::testing::Test {
protected:
  void SetUp() override {
    RasterLibraryStartup();
    ASSERT_TRUE(dir.isValid());
  }
  // A file in a sub-folder named like a key, which must not count.
  QString Path(const QString& name) const {
    QDir(dir.path()).mkpath(QStringLiteral("W=2_"));
    return dir.filePath(QStringLiteral("W=2_/") + name);
  }
  QTemporaryDir dir;
};

struct ScanPlace {
  float x, y, z, w, h, step;
  int32_t count;
  bool operator==(const ScanPlace&) const = default;
};

ScanPlace PlaceOf(const TScan& scan) {
  return {scan.X00m, scan.Y00m, scan.Z00m, scan.XWidthm, scan.YHeightm, scan.Stepm, scan.CountSlices};
}

void PrintTo(const ScanPlace& p, std::ostream* os) {
  *os << "X " << p.x << " Y " << p.y << " Z " << p.z << " W " << p.w << " H " << p.h << " S " << p.step << " C "
      << p.count;
}

// The 3D view names a cut by its north-west corner: "X=" east, "Y=" the
// cut's height (negative below the zero line), "Z=" north.
TEST_F(Scans, NamesGivePlaceSizeAndDepth) {
  const struct {
    const char* name;
    ScanPlace place;
  } cases[] = {
      {"SLICE_X=-250_Y=75_Z=120_W=800_H=640_S=5_C=3_.spng", {-2.5f, 1.2f, -0.75f, 8, 6.4f, 0.05f, 3}},
      {"SLICE_X=150_Y=-20_Z=35_W=400_H=300_.png", {1.5f, 0.35f, 0.2f, 4, 3, 0, 1}},
      {"SLICE_X=0_Y=0_Z=50_W=200_H=200_S=10_C=12_.spng", {0, 0.5f, 0, 2, 2, 0.1f, 12}},
      {"SLICE_X=10_Y=20_H=300_.png", {0.1f, 0, -0.2f, 1, 3, 0, 1}},        // no Z=, no W=
      {"SLICE_X=_Y=5_W=_.png", {0, 0, -0.05f, 1, 1, 0, 1}},                  // empty values count as absent
      {"SLICE_X=150.png", {1.5f, 0, 0, 1, 1, 0, 1}},                        // the value ends at the extension
      {"SLICE_W=250", {0, 0, 0, 2.5f, 1, 0, 1}},                            // or at the name's end
      {"SLICE_X=5_S=7_C=9_.png", {0.05f, 0, 0, 1, 1, 0, 1}},                // step and count only for ".spng"
      {"SLICE_X=5_S=7_C=9_.SPNG", {0.05f, 0, 0, 1, 1, 0.07f, 9}},           // in any letter case
      {"SLICE_Z=1_.spng", {0, 0.01f, 0, 1, 1, 1, 1}},                      // absent S= and C= give 1
      {"SLICE_X=+7_C=+2_.spng", {0.07f, 0, 0, 1, 1, 1, 2}},
  };
  for (const auto& c : cases) {
    const TScan scan(Path(QString::fromLatin1(c.name)));
    EXPECT_EQ(PlaceOf(scan), c.place) << c.name;
    EXPECT_EQ(scan.FilenameScan, Path(QString::fromLatin1(c.name)));
    EXPECT_EQ(scan.PNGindex, 0);
    EXPECT_FALSE(scan.Visible) << c.name;  // no such file
    EXPECT_EQ(scan.ScanBMP, nullptr) << c.name;
  }
}

TEST_F(Scans, ABadValueMakesNoScan) {
  for (const char* name : {"SLICE_X=1.5_.png", "SLICE_Y=2147483648_.png", "SLICE_W=0x10_.png", "SLICE_Z= 5_.png",
                           "SLICE_C=3.0_.spng", "SLICE_S=abc_.spng"}) {
    const QString file = Path(QString::fromLatin1(name));
    ASSERT_TRUE(WriteFile(file, Png(3, 1, kFirst)));
    EXPECT_THROW(TScan scan(file), EConvertError) << name;
  }
  // The count is read only for slice sets.
  EXPECT_NO_THROW({ const TScan scan(Path(QStringLiteral("SLICE_C=x_.png"))); });
}

// Sizes below 1 cm, counts below one or beyond the pictures of a set that can
// be read, and places at either end of the 32-bit range (where the 3D view
// saturates a place that did not fit) make no scan; the values next to them do.
TEST_F(Scans, NonsenseSizesCountsAndPlacesMakeNoScan) {
  const QByteArray twoPictures = Container({Png(3, 1, kFirst), Png(2, 1, kThird)});
  const struct {
    const char* name;
    bool setThere;        // a set of two pictures is written under the name
    const char* refusal;  // nullptr: a scan is made
  } cases[] = {
      {"SLICE_W=0_.png", false, "the value W=0 in its name is no size: a slice is at least 1 cm wide and long."},
      {"SLICE_H=-5_.png", false, "the value H=-5 in its name is no size: a slice is at least 1 cm wide and long."},
      {"SLICE_W=1_H=1_.png", false, nullptr},
      {"SLICE_C=0_.spng", false, "the value C=0 in its name is no count of pictures."},
      {"SLICE_C=-2147483648_.spng", true, "the value C=-2147483648 in its name is no count of pictures."},
      {"SLICE_C=3_.spng", true, "the value C=3 in its name is more than the 2 pictures its set holds."},
      {"SLICE_C=2147483647_.spng", true, "the value C=2147483647 in its name is more than the 2 pictures its set holds."},
      {"SLICE_C=2_.spng", true, nullptr},
      {"SLICE_C=3_.spng", false, nullptr},  // a set that is not there cannot tell
      {"SLICE_X=-2147483648_.png", false,
       "the value X=-2147483648 in its name is at the end of what a name holds: the place did not fit in it."},
      {"SLICE_Y=2147483647_.png", false,
       "the value Y=2147483647 in its name is at the end of what a name holds: the place did not fit in it."},
      {"SLICE_Z=-2147483648_.png", false,
       "the value Z=-2147483648 in its name is at the end of what a name holds: the place did not fit in it."},
      {"SLICE_X=-2147483647_Y=2147483646_Z=-2147483647_.png", false, nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each in a folder of its own: a name may come twice.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QString::number(++n)));
    const QString file = dir.filePath(QString::number(n) + QLatin1Char('/') + QString::fromLatin1(c.name));
    if (c.setThere) {
      ASSERT_TRUE(WriteFile(file, twoPictures));
    }
    if (!c.refusal) {
      EXPECT_NO_THROW({ const TScan scan(file); });
      continue;
    }
    try {
      const TScan scan(file);
      ADD_FAILURE() << "a scan was made";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message().toStdString(), c.refusal);
    }
  }
}

TEST_F(Scans, PicturesShowByTheirExtension) {
  const QString png = Path(QStringLiteral("SLICE_X=1_.png"));
  ASSERT_TRUE(WriteFile(png, Png(3, 1, kFirst)));
  TBitmap32 bmpPicture;
  bmpPicture.SetSize(2, 1);
  bmpPicture.SetPixel(0, 0, kThird[0]);
  bmpPicture.SetPixel(1, 0, kThird[1]);
  const QString bmp = Path(QStringLiteral("SLICE_X=1_.bmp"));
  bmpPicture.SaveToFile(bmp);
  const QString spng = Path(QStringLiteral("SLICE_X=1_S=5_C=3_.spng"));
  ASSERT_TRUE(WriteFile(spng, Container({Png(3, 1, kFirst), QByteArray(), Png(2, 1, kThird)})));
  // The extension counts in any letter case (a FAT stick lists "A.PNG").
  const QString upper[] = {Path(QStringLiteral("SLICE_X=2_.PNG")), Path(QStringLiteral("SLICE_X=2_.Bmp")),
                           Path(QStringLiteral("SLICE_X=2_S=5_C=3_.SPNG"))};
  ASSERT_TRUE(QFile::copy(png, upper[0]));
  ASSERT_TRUE(QFile::copy(bmp, upper[1]));
  ASSERT_TRUE(QFile::copy(spng, upper[2]));

  const struct {
    QString name;
    std::vector<uint32_t> pixels;
  } cases[] = {{png, kFirst}, {bmp, kThird}, {spng, kFirst}, {upper[0], kFirst}, {upper[1], kThird}, {upper[2], kFirst}};
  for (const auto& c : cases) {
    const TScan scan(c.name);
    EXPECT_TRUE(scan.Visible) << c.name.toStdString();
    ASSERT_NE(scan.ScanBMP, nullptr) << c.name.toStdString();
    ASSERT_NE(scan.ScanBMPAutoSize, nullptr) << c.name.toStdString();
    EXPECT_EQ(PixelsOf(*scan.ScanBMP), c.pixels) << c.name.toStdString();
  }

  // Another extension: the file is there, the picture empty.
  const QString other = Path(QStringLiteral("SLICE_X=1_.pngx"));
  ASSERT_TRUE(WriteFile(other, Png(3, 1, kFirst)));
  const TScan scan(other);
  EXPECT_TRUE(scan.Visible);
  ASSERT_NE(scan.ScanBMP, nullptr);
  EXPECT_TRUE(scan.ScanBMP->Empty());
}

TEST_F(Scans, MissingOrDamagedPicturesStayHidden) {
  const QByteArray png = Png(3, 1, kFirst);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"SLICE_X=1_junk.png", QByteArray(64, 'x')},
      {"SLICE_X=1_cut.png", png.left(png.size() / 2)},
      {"SLICE_X=1_jpeg.png", EncodedPicture(3, 1, kFirst, "JPG")},
      {"SLICE_X=1_junk.bmp", QByteArray("BM") + QByteArray(60, '\xff')},
      {"SLICE_X=1_png.bmp", png},
      {"SLICE_X=1_junk.spng", QByteArray("SPNG") + QByteArray(200, '\x01')},
      {"SLICE_X=1_empty.spng", Container({QByteArray(), png})},  // picture 0 not stored
      {"SLICE_X=1_wide.png", Png(32001, 1, std::vector<uint32_t>(32001, 0xFF000000u))},  // too large to draw
  };
  for (const auto& c : cases) {
    const QString name = Path(QString::fromLatin1(c.name));
    ASSERT_TRUE(WriteFile(name, c.bytes)) << c.name;
    const TScan scan(name);
    EXPECT_FALSE(scan.Visible) << c.name;
    EXPECT_EQ(scan.ScanBMP, nullptr) << c.name;
    EXPECT_EQ(scan.ScanBMPAutoSize, nullptr) << c.name;
    EXPECT_FLOAT_EQ(scan.X00m, 0.01f) << c.name;
  }
}

// Choosing another picture of a slice set reloads it into fresh bitmaps; a file
// that has gone or broken since changes nothing.
TEST_F(Scans, ReloadReplacesBothBitmaps) {
  const QString spng = Path(QStringLiteral("SLICE_C=3_.spng"));
  ASSERT_TRUE(WriteFile(spng, Container({Png(3, 1, kFirst), QByteArray(), Png(2, 1, kThird)})));
  TScan scan(spng);
  ASSERT_NE(scan.ScanBMP, nullptr);
  const TBitmap32* first = scan.ScanBMP.get();
  const TBitmap32* firstAutoSize = scan.ScanBMPAutoSize.get();

  scan.PNGindex = 2;
  scan.ReloadScanFile(spng);
  ASSERT_NE(scan.ScanBMP, nullptr);
  EXPECT_EQ(PixelsOf(*scan.ScanBMP), kThird);
  EXPECT_NE(scan.ScanBMPAutoSize.get(), firstAutoSize);
  EXPECT_NE(scan.ScanBMP.get(), first);
  EXPECT_TRUE(scan.Visible);

  const TBitmap32* third = scan.ScanBMP.get();
  scan.PNGindex = 1;  // not stored
  scan.ReloadScanFile(spng);
  EXPECT_EQ(scan.ScanBMP.get(), third);
  EXPECT_EQ(PixelsOf(*scan.ScanBMP), kThird);

  scan.ReloadScanFile(Path(QStringLiteral("gone.spng")));
  EXPECT_EQ(scan.ScanBMP.get(), third);
  EXPECT_EQ(scan.FilenameScan, spng);
  EXPECT_TRUE(scan.Visible);

  // A picture that appears later is taken up by a reload of the hidden scan.
  const QString late = Path(QStringLiteral("SLICE_X=3_.png"));
  TScan hidden(late);
  ASSERT_FALSE(hidden.Visible);
  ASSERT_TRUE(WriteFile(late, Png(3, 1, kFirst)));
  hidden.ReloadScanFile(late);
  EXPECT_TRUE(hidden.Visible);
  ASSERT_NE(hidden.ScanBMP, nullptr);
  EXPECT_EQ(PixelsOf(*hidden.ScanBMP), kFirst);
}

}  // namespace scan_test
