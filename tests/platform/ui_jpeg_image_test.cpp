// The toolkit's JPEG reader: decoding from files and streams into a 24-bit
// bitmap, and refusing what is no JPEG without losing the picture it holds.

#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/bitmap_stream.h"
#include "platform/ui/jpeg_image.h"
#include "platform/ui/picture.h"
#include "tests/platform/peak_memory.h"
#include "tests/platform/sparse_file.h"
#include "tests/support/ui_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace ui_jpeg_image_test {

// Left half red, right half blue, 8 x 4 (blocks of one colour survive the
// compression nearly unchanged).
std::vector<uint32_t> Halves() {
  std::vector<uint32_t> argb;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) argb.push_back(x < 8 ? 0xFFE00000u : 0xFF0000E0u);
  return argb;
}

bool Near(const uint8_t* bgr, int b, int g, int r) {
  return std::abs(bgr[0] - b) < 24 && std::abs(bgr[1] - g) < 24 && std::abs(bgr[2] - r) < 24;
}

TEST(UiJpegImage, DecodesIntoA24BitBitmap) {
  const QByteArray bytes = EncodedPicture(16, 4, Halves(), "JPG");
  ASSERT_FALSE(bytes.isEmpty());
  TJPEGImage jpeg;
  EXPECT_TRUE(jpeg.Empty());
  TMemoryStream stream(bytes);
  jpeg.LoadFromStream(stream);
  EXPECT_EQ(jpeg.Width(), 16);
  EXPECT_EQ(jpeg.Height(), 4);
  EXPECT_EQ(stream.Position(), stream.Size());

  TBitmap bitmap;
  bitmap.SetSize(3, 3);
  jpeg.AssignTo(bitmap);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  ASSERT_EQ(bitmap.Width(), 16);
  ASSERT_EQ(bitmap.Height(), 4);
  for (int y = 0; y < 4; ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    EXPECT_TRUE(Near(row + 3 * 1, 0, 0, 0xE0)) << "red at row " << y;
    EXPECT_TRUE(Near(row + 3 * 14, 0xE0, 0, 0)) << "blue at row " << y;
  }
}

TEST(UiJpegImage, FilesAndRefusals) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.jpg"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(EncodedPicture(16, 4, Halves(), "JPG"));
  file.close();
  TJPEGImage jpeg;
  jpeg.LoadFromFile(path);
  EXPECT_EQ(jpeg.Width(), 16);

  EXPECT_THROW(jpeg.LoadFromFile(dir.filePath(QStringLiteral("none.jpg"))), EFOpenError);
  const QByteArray good = EncodedPicture(16, 4, Halves(), "JPG");
  QByteArray damaged = good.left(30);
  damaged[3] = '\x00';
  const QByteArray refused[] = {QByteArray(), damaged, EncodedPicture(2, 2, {0xFF000000u, 0, 0, 0}, "PNG"),
                                QByteArray("BM not a picture")};
  for (const QByteArray& bytes : refused) {
    TMemoryStream stream(bytes);
    EXPECT_THROW(jpeg.LoadFromStream(stream), EInvalidGraphic) << bytes.size();
    EXPECT_EQ(jpeg.Width(), 16) << "the picture stays";
    EXPECT_EQ(jpeg.Height(), 4);
  }
}

TEST(UiJpegImage, WritesABitmapWithTheChosenQuality) {
  // A 32-bit bitmap with noise on the right half: the quality must show in the
  // size, while the flat left half stays red.
  TBitmap source;
  source.SetPixelFormat(pf32bit);
  source.SetSize(64, 32);
  for (int y = 0; y < 32; ++y) {
    uint8_t* row = source.ScanLine(y);
    for (int x = 0; x < 64; ++x) {
      const uint8_t noise = static_cast<uint8_t>((x * 73 + y * 151) % 251);
      const bool red = x < 32;
      row[4 * x] = red ? 0 : noise;
      row[4 * x + 1] = red ? 0 : static_cast<uint8_t>(255 - noise);
      row[4 * x + 2] = red ? 0xE0 : noise;
    }
  }
  // The quality holds when the bitmap is compressed, at Assign.
  TJPEGImage jpeg;
  jpeg.SetCompressionQuality(95);
  jpeg.Assign(source);
  EXPECT_EQ(jpeg.Width(), 64);
  EXPECT_EQ(jpeg.Height(), 32);
  TMemoryStream fine, coarse;
  jpeg.SaveToStream(fine);
  jpeg.SetCompressionQuality(10);
  jpeg.Assign(source);
  jpeg.SaveToStream(coarse);
  ASSERT_GT(fine.Size(), 2);
  EXPECT_GT(fine.Size(), coarse.Size() + 200) << "quality must change the encoding";
  fine.SetPosition(0);
  uint8_t marker[2] = {};
  fine.ReadBuffer(marker, 2);
  EXPECT_EQ(marker[0], 0xFF);
  EXPECT_EQ(marker[1], 0xD8);

  fine.SetPosition(0);
  TJPEGImage back;
  back.LoadFromStream(fine);
  TBitmap decoded;
  back.AssignTo(decoded);
  ASSERT_EQ(decoded.Width(), 64);
  ASSERT_EQ(decoded.Height(), 32);
  EXPECT_TRUE(Near(decoded.ScanLine(16) + 3 * 8, 0, 0, 0xE0));

  TJPEGImage empty;
  TMemoryStream nothing;
  empty.SaveToStream(nothing);
  EXPECT_EQ(nothing.Size(), 0);
}

// A file is looked at before it is read: one that does not start as a JPEG,
// or holds far more than its frame's picture can take, is refused at once
// with the file's name and the reason, taking little memory; a JPEG cut before
// its end marker is refused rather than shown with a grey bottom.
TEST(UiJpegImage, AFileIsRefusedByItsStartAndSizeBeforeItIsRead) {
  QTemporaryDir dir;
  const QByteArray good = EncodedPicture(16, 4, Halves(), "JPG");
  constexpr qint64 gigabyte = qint64{1} << 30;
  const struct {
    const char* name;
    QByteArray start;
    qint64 zeros;  // sparse zeros after start
    const char* reason;
  } cases[] = {
      {"a gigabyte of zeros", QByteArray(), gigabyte, "not a JPEG picture"},
      {"a JPEG followed by a gigabyte of zeros", good, gigabyte, "more than a picture of 16 x 4 can hold"},
      {"a JPEG cut before its end", good.chopped(2), 0, "ends before its end marker"},
      {"a JPEG cut inside its headers", good.left(12), 0, "ends inside its headers"},
      // A JPEG of 8000 x 8000 pixels in three components may be longer than
      // the file: its headers end at byte 21, where a marker must follow.
      {"the frame header of a large picture followed by a gigabyte of zeros",
       QByteArray("\xFF\xD8\xFF\xC0\x00\x11\x08\x1F\x40\x1F\x40\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 21),
       gigabyte, "no marker at byte 21"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QStringLiteral("background%1.jpg").arg(++index));
    ASSERT_TRUE(sparse_file::WriteSparseFile(path, c.start, c.start.size() + c.zeros));
    // Read as a project's background is: by its extension.
    TPicture picture;
    QString message;
    const long growth = peak_memory::PeakGrowthMb([&] {
      try {
        picture.LoadFromFile(path);
      } catch (const EInvalidGraphic& e) {
        message = QString::fromStdString(e.what());
      }
    });
    EXPECT_LT(growth, 100) << "megabytes to refuse the file";
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
    EXPECT_EQ(picture.Graphic(), nullptr);
    QFile::remove(path);
  }
}

}  // namespace ui_jpeg_image_test
