#include "raster/bitmap32.h"

#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"

#include "bitmap_test_support.h"
#include "tests/platform/bytes_read.h"
#include "tests/platform/peak_memory.h"
#include "tests/platform/png_claims.h"
#include "tests/platform/sparse_file.h"
#include "tests/support/ui_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <string>

namespace {

class Bitmap32Bmp : public RasterTest {};

// Top row: A B, bottom row: C D.
constexpr TColor32 A = 0x11223344u, B = 0x55667788u, C = 0x99AABBCCu, D = 0xDDEEFF00u;

QByteArray Saved(TCustomBitmap32& bitmap, bool saveTopDown) {
  TMemoryStream stream;
  bitmap.SaveToStream(stream, saveTopDown);
  return stream.Bytes();
}

void Load(TCustomBitmap32& bitmap, const QByteArray& bytes) {
  TMemoryStream stream(bytes);
  bitmap.LoadFromStream(stream);
}

TEST_F(Bitmap32Bmp, TwoByTwoInBothRowOrders) {
  TCustomBitmap32 bitmap;
  SetPixels(bitmap, 2, 2, {A, B, C, D});
  // SaveTopDown false: the height is negative and the rows follow top first.
  const QByteArray topFirst = BmpHeader(2, -2, 32, 54, 16, 70).Color(A).Color(B).Color(C).Color(D).Data();
  // SaveTopDown true: the height is positive and the last row comes first.
  const QByteArray bottomFirst = BmpHeader(2, 2, 32, 54, 16, 70).Color(C).Color(D).Color(A).Color(B).Data();
  ASSERT_EQ(topFirst.size(), 70);
  EXPECT_EQ(Saved(bitmap, false), topFirst);
  EXPECT_EQ(Saved(bitmap, true), bottomFirst);

  for (const QByteArray& file : {topFirst, bottomFirst}) {
    TCustomBitmap32 loaded;
    NotificationRecorder rec(loaded);
    Load(loaded, file);
    EXPECT_EQ(loaded.BoundsRect(), Rect(0, 0, 2, 2));
    EXPECT_EQ(PixelsOf(loaded), (std::vector<TColor32>{A, B, C, D}));
    EXPECT_GE(rec.changes, 1);
  }
}

TEST_F(Bitmap32Bmp, ReadsThePixelsAtTheOffsetTheHeaderGives) {
  // Six bytes between the headers and the pixels, and trailing bytes after them.
  const QByteArray file =
      BmpHeader(2, 1, 32, 60, 8, 68).Fill(6, 0xEE).Color(A).Color(B).Fill(3, 0x77).Data();
  TCustomBitmap32 bitmap;
  Load(bitmap, file);
  EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor32>{A, B}));

  // Read from the middle of a stream: the offset counts from the file's start.
  TMemoryStream stream;
  stream.WriteBuffer("prefix", 6);
  stream.WriteBuffer(file.constData(), file.size());
  stream.SetPosition(6);
  TCustomBitmap32 second;
  second.LoadFromStream(stream);
  EXPECT_EQ(PixelsOf(second), (std::vector<TColor32>{A, B}));
}

TEST_F(Bitmap32Bmp, BadSizesAndShortStreamsLeaveTheBitmapAsItWas) {
  struct Case {
    const char* what;
    QByteArray file;
  };
  const Case cases[] = {
      {"pixels beyond the stream", BmpHeader(2, 2, 32, 54, 16, 70).Color(A).Color(B).Color(C).Data()},
      {"width overflowing 32 bits x 4", BmpHeader(0x7FFFFFFF, 2, 32, 54, 0, 0).Color(A).Data()},
      {"height of -2^31", BmpHeader(1, INT32_MIN, 32, 54, 0, 0).Color(A).Data()},
      {"negative width", BmpHeader(-1, 1, 32, 54, 0, 0).Color(A).Data()},
      {"offset inside the headers", BmpHeader(1, 1, 32, 50, 4, 58).Color(A).Data()},
      {"offset beyond the stream", BmpHeader(1, 1, 32, 0xFFFFFFF0u, 4, 58).Color(A).Data()},
      {"header cut short", BmpHeader(1, 1, 32, 54, 4, 58).Data().left(40)},
      {"24-bit rows beyond the stream", BmpHeader(2, 300, 24, 54, 2400, 2454).Fill(16, 0x42).Data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCustomBitmap32 bitmap;
    SetPixels(bitmap, 3, 1, {A, B, C});
    NotificationRecorder rec(bitmap);
    EXPECT_THROW(Load(bitmap, c.file), EReadError);
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor32>{A, B, C}));
    EXPECT_EQ(rec.changes + rec.resizes, 0);
  }
}

TEST_F(Bitmap32Bmp, OtherBmpFormatsGoThroughTheToolkitWithAlpha255) {
  // 24 bits per pixel, bottom-up, rows padded to 4 bytes: bottom row first.
  const QByteArray file = BmpHeader(2, 2, 24, 54, 16, 70)
                              .U8(0x01).U8(0x02).U8(0x03).U8(0x04).U8(0x05).U8(0x06).Fill(2, 0)  // bottom row
                              .U8(0x10).U8(0x20).U8(0x30).U8(0x40).U8(0x50).U8(0x60).Fill(2, 0)  // top row
                              .Data();
  for (bool device : {false, true}) {
    SCOPED_TRACE(device ? "TBitmap32" : "TCustomBitmap32");
    std::unique_ptr<TCustomBitmap32> bitmap(device ? new TBitmap32 : new TCustomBitmap32);
    Load(*bitmap, file);
    EXPECT_EQ(PixelsOf(*bitmap), (std::vector<TColor32>{0xFF302010u, 0xFF605040u, 0xFF030201u, 0xFF060504u}));
  }
}

TEST_F(Bitmap32Bmp, AnythingButABmpFailsWithoutChangingTheBitmap) {
  TCustomBitmap32 bitmap;
  SetPixels(bitmap, 1, 1, {A});
  QByteArray junk(80, 'x');
  EXPECT_THROW(Load(bitmap, junk), EInvalidGraphic);
  EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor32>{A}));
}

TEST_F(Bitmap32Bmp, FilesRoundTripAndOtherPictureFormatsLoadOverWhite) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TCustomBitmap32 bitmap;
  SetPixels(bitmap, 2, 2, {A, B, C, D});
  for (bool topDown : {false, true}) {
    const QString name = dir.filePath(topDown ? "b.bmp" : "t.bmp");
    bitmap.SaveToFile(name, topDown);
    TCustomBitmap32 loaded;
    loaded.LoadFromFile(name);
    EXPECT_EQ(PixelsOf(loaded), PixelsOf(bitmap));
  }

  QImage picture(2, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, 0xFF0000FFu);  // opaque blue
  picture.setPixel(1, 0, 0x00FF0000u);  // fully transparent red: the white shows
  const QString png = dir.filePath("p.png");
  ASSERT_TRUE(picture.save(png, "PNG"));
  TCustomBitmap32 loaded;
  loaded.LoadFromFile(png);
  EXPECT_EQ(PixelsOf(loaded), (std::vector<TColor32>{0xFF0000FFu, 0xFFFFFFFFu}));
  EXPECT_THROW(loaded.LoadFromFile(dir.filePath("missing.bmp")), EFOpenError);
}

// Bytes in memory decode as a file of the same bytes does; bytes that are no
// picture leave the bitmap as it was.
TEST_F(Bitmap32Bmp, BytesInMemoryLoadAsTheirFileWould) {
  TCustomBitmap32 source;
  SetPixels(source, 2, 2, {A, B, C, D});
  TCustomBitmap32 bmp;
  bmp.LoadFromBytes(Saved(source, false));
  EXPECT_EQ(PixelsOf(bmp), PixelsOf(source));

  QImage picture(2, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, 0xFF00FF00u);
  picture.setPixel(1, 0, 0x00FF0000u);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
  }
  TCustomBitmap32 loaded;
  loaded.LoadFromBytes(png);
  EXPECT_EQ(PixelsOf(loaded), (std::vector<TColor32>{0xFF00FF00u, 0xFFFFFFFFu}));

  for (const QByteArray& junk : {QByteArray(), QByteArray(40, 'x'), png.left(png.size() / 2)}) {
    SetPixels(loaded, 1, 1, {A});
    EXPECT_THROW(loaded.LoadFromBytes(junk), EInvalidGraphicOperation) << junk.size();
    EXPECT_EQ(PixelsOf(loaded), (std::vector<TColor32>{A}));
  }
}

// A PNG whose chunks claim more bytes than it holds is refused before the
// decoder sees it (the decoder took 2 GB for a claim of 2^31 - 1 bytes and
// spent seconds on it), from memory and from a file, naming the chunk; the
// bitmap stays as it was.
TEST_F(Bitmap32Bmp, APngWhoseChunksClaimMoreThanItHoldsIsRefusedBeforeDecoding) {
  QImage picture(2, 1, QImage::Format_ARGB32);
  picture.fill(0xFF00FF00u);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const png_claims::TCase& c : png_claims::Cases(png)) {
    SCOPED_TRACE(c.what);
    const QString file = dir.filePath("damaged.png");
    {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(out.write(c.bytes), c.bytes.size());
    }
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "from a file" : "from memory");
      TCustomBitmap32 loaded;
      SetPixels(loaded, 1, 1, {A});
      const auto start = std::chrono::steady_clock::now();
      std::string message;
      const long growth = peak_memory::PeakGrowthMb([&] {
        try {
          if (fromFile)
            loaded.LoadFromFile(file);
          else
            loaded.LoadFromBytes(c.bytes);
        } catch (const EInvalidGraphicOperation& e) {
          message = e.what();
        }
      });
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
      EXPECT_LT(growth, 100) << "megabytes";
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(PixelsOf(loaded), (std::vector<TColor32>{A}));
    }
  }
}

// A file of a gigabyte that only starts as a picture is refused from its head,
// with the message a file of no known picture gets, having read a few bytes of
// it: the decoders would read it through to its end before refusing it. A
// real JPEG still loads.
TEST_F(Bitmap32Bmp, AFileThatOnlyStartsAsAPictureIsRefusedFromItsHead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  constexpr qint64 gigabyte = qint64{1} << 30;
  // A baseline frame header of 8000 x 8000 pixels in three components: a JPEG
  // of that picture may be longer than the whole file.
  const QByteArray largeFrame("\xFF\xD8\xFF\xC0\x00\x11\x08\x1F\x40\x1F\x40\x03"
                              "\x01\x22\x00\x02\x11\x01\x03\x11\x01",
                              21);
  const struct {
    const char* what;
    QByteArray start;
  } cases[] = {
      {"a JPEG's start and its JFIF segment", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20)},
      {"a JPEG's frame header of a large picture", largeFrame},
      {"an XPM picture's first lines", QByteArray("/* XPM */\nstatic char *x[] = {\n\"16 16 2 1\",\n")},
      {"a GIF picture's header", QByteArray("GIF89a\x10\x00\x10\x00\x00\x00\x00", 13)},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath(QStringLiteral("picture%1.jpg").arg(++index));
    ASSERT_TRUE(sparse_file::WriteSparseFile(path, c.start, gigabyte));
    TCustomBitmap32 loaded;
    SetPixels(loaded, 1, 1, {A});
    std::string message;
    const long read = bytes_read::BytesReadMb([&] {
      try {
        loaded.LoadFromFile(path);
      } catch (const EInvalidGraphicOperation& e) {
        message = e.what();
      }
    });
    EXPECT_EQ(message, "Unknown picture format: " + path.toStdString());
    EXPECT_LT(read, 16) << "megabytes read of the file";
    EXPECT_EQ(PixelsOf(loaded), (std::vector<TColor32>{A}));
    QFile::remove(path);
  }

  // One colour in blocks of 8 x 8 survives the compression nearly unchanged.
  const QString jpeg = dir.filePath(QStringLiteral("grey.jpg"));
  {
    QFile out(jpeg);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(EncodedPicture(16, 8, std::vector<uint32_t>(16 * 8, 0xFF808080u), "JPG"));
  }
  TCustomBitmap32 loaded;
  loaded.LoadFromFile(jpeg);
  ASSERT_EQ(loaded.BoundsRect(), Rect(0, 0, 16, 8));
  for (const TColor32 pixel : PixelsOf(loaded)) {
    EXPECT_EQ(pixel >> 24, 0xFFu);
    for (const int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), 0x80, 8);
  }
}

TEST_F(Bitmap32Bmp, DataPropertyRoundTripsAndRejectsBadData) {
  TCustomBitmap32 bitmap;
  SetPixels(bitmap, 3, 1, {A, B, C});
  TMemoryStream stream;
  bitmap.WriteData(stream);
  EXPECT_EQ(stream.Bytes(), Bytes().I32(3).I32(1).Color(A).Color(B).Color(C).Data());
  stream.SetPosition(0);
  TCustomBitmap32 copy;
  copy.ReadData(stream);
  EXPECT_EQ(PixelsOf(copy), PixelsOf(bitmap));

  const QByteArray bad[] = {Bytes().I32(-2).I32(-3).Data(), Bytes().I32(2).I32(1).Color(A).Data(),
                            Bytes().I32(0x40000000).I32(0x40000000).Color(A).Data(), Bytes().I32(1).Data()};
  for (const QByteArray& data : bad) {
    TCustomBitmap32 target;
    SetPixels(target, 1, 1, {D});
    NotificationRecorder rec(target);
    TMemoryStream in(data);
    EXPECT_THROW(target.ReadData(in), EReadError);
    EXPECT_EQ(PixelsOf(target), (std::vector<TColor32>{D}));
    EXPECT_EQ(rec.changes, 1);  // Changed also after the failure
  }
}

TEST_F(Bitmap32Bmp, DataPropertyIsStoredWhenItDiffersFromTheAncestor) {
  TCustomBitmap32 empty, content, same, different;
  TBitmap32 deviceTwin;
  SetPixels(content, 2, 1, {A, B});
  SetPixels(same, 2, 1, {A, B});
  SetPixels(different, 2, 1, {A, C});
  SetPixels(deviceTwin, 2, 1, {A, B});
  TFont notABitmap;
  struct Case {
    const char* what;
    const TCustomBitmap32& bitmap;
    const TObject* ancestor;
    bool stored;
  };
  const Case cases[] = {
      {"empty, no ancestor", empty, nullptr, false},
      {"content, no ancestor", content, nullptr, true},
      {"same content", content, &same, false},
      {"different pixels", content, &different, true},
      {"same pixels, other class", content, &deviceTwin, true},
      {"ancestor not a bitmap", content, &notABitmap, true},
      {"both empty", empty, &empty, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bitmap.DataPropertyStored(c.ancestor), c.stored) << c.what;
}

}  // namespace
