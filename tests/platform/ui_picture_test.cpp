// The toolkit's picture classes: PNG lines and palettes read and written with
// libpng and checked by outside readers, TPicture's stored form, the format
// registry, and damaged files refused without losing the picture held.

#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/bitmap_stream.h"
#include "platform/ui/jpeg_image.h"
#include "platform/ui/picture.h"
#include "platform/ui/picture_formats.h"
#include "platform/ui/png_image.h"
#include "tests/platform/peak_memory.h"
#include "tests/platform/png_claims.h"
#include "tests/support/ui_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace ui_picture_test {

// Checks the PNG, bitmap and JPEG classes and the TPicture that holds them, mostly by comparing
// bytes. Bytes saves a graphic to memory and LoadBytes reads one back, so equal Bytes before and
// after a call stand for an unchanged picture. Input comes from Qt's image writer or is built by
// hand, so the readers are not judged only by the toolkit's own writer. Damaged input is made by
// altering or cutting a good file; its refusal has to come as an exception that leaves the graphic
// as it was.
QByteArray Bytes(TGraphic& graphic) {
  TMemoryStream stream;
  graphic.SaveToStream(stream);
  return QByteArray(stream.Memory(), static_cast<qsizetype>(stream.Size()));
}

// Nothing is caught here: a refused picture leaves as the exception of LoadFromStream. The graphic
// can be loaded again and again, each load replacing the picture before it.
void LoadBytes(TGraphic& graphic, const QByteArray& bytes) {
  TMemoryStream stream(bytes);
  graphic.LoadFromStream(stream);
}

// The format of the QImage decides the colour type of the PNG, which is how the tests choose what
// they load: RGB888 gives RGB, ARGB32 RGB with alpha, Grayscale8 grey and Indexed8 a palette.
QByteArray PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A 3 x 2 picture: red, green, blue / white, black, grey 0x80.
const QRgb kColours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};

TEST(UiPngImage, ColourTypesLoadWithTheirLineLayout) {
  // RGB: lines of blue, green, red.
  QImage rgb(3, 2, QImage::Format_RGB888);
  // i runs through the picture row by row: i = 4 is column 1, row 1, the black pixel.
  for (int i = 0; i < 6; ++i) rgb.setPixel(i % 3, i / 3, kColours[i]);
  TPngImage png;
  LoadBytes(png, PngOf(rgb));
  EXPECT_EQ(png.Header().ColorType, COLOR_RGB);
  EXPECT_EQ(png.Header().BitDepth, 8);
  ASSERT_EQ(png.Width(), 3);
  ASSERT_EQ(png.Height(), 2);
  EXPECT_EQ(png.AlphaScanline(0), nullptr);
  // Red, green and blue, each with its blue byte first: 0000ff, 00ff00, ff0000.
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(png.ScanLine(0)), 9).toHex(), "0000ff00ff00ff0000");
  EXPECT_EQ(png.Pixels(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(png.Pixels(2, 1), RGB(0x80, 0x80, 0x80));
  // Column 3 is one past the last, and is answered with clNone.
  EXPECT_EQ(png.Pixels(3, 0), clNone);

  // RGBA: the same colour lines and one alpha line per row.
  QImage rgba(3, 2, QImage::Format_ARGB32);
  // The alphas are 0, 40, 80 in the first row and 120, 160, 200 in the second, in hex 00 28 50 and
  // 78 a0 c8. ARGB32 is not premultiplied, so the colours survive even where alpha is 0.
  for (int i = 0; i < 6; ++i) rgba.setPixel(i % 3, i / 3, (kColours[i] & 0x00FFFFFFu) | (uint32_t(i * 40) << 24));
  LoadBytes(png, PngOf(rgba));
  EXPECT_EQ(png.Header().ColorType, COLOR_RGBALPHA);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(png.ScanLine(1)), 9).toHex(), "ffffff000000808080");
  ASSERT_NE(png.AlphaScanline(0), nullptr);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(png.AlphaScanline(0)), 3).toHex(), "002850");
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(png.AlphaScanline(1)), 3).toHex(), "78a0c8");

  // Grey, 8 bits: one byte a pixel.
  QImage grey(3, 2, QImage::Format_Grayscale8);
  // The second row is 150, 200, 250, in hex 96 c8 fa.
  for (int i = 0; i < 6; ++i) grey.setPixel(i % 3, i / 3, qRgb(i * 50, i * 50, i * 50));
  LoadBytes(png, PngOf(grey));
  EXPECT_EQ(png.Header().ColorType, COLOR_GRAYSCALE);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(png.ScanLine(1)), 3).toHex(), "96c8fa");
  EXPECT_EQ(png.Pixels(1, 0), RGB(50, 50, 50));

  // Palette: indices, the palette and its per-entry transparency.
  QImage indexed(3, 2, QImage::Format_Indexed8);
  // The top byte of each entry is its alpha, which comes back as the entry's transparency: 255,
  // 0x80 and 0.
  indexed.setColorTable({0xFFFF0000u, 0x8000FF00u, 0x000000FFu});
  for (int i = 0; i < 6; ++i) indexed.setPixel(i % 3, i / 3, i % 3);
  LoadBytes(png, PngOf(indexed));
  EXPECT_EQ(png.Header().ColorType, COLOR_PALETTE);
  ASSERT_EQ(png.Palette().size(), 3u);
  EXPECT_EQ(png.Palette()[1], (TPngPaletteEntry{0, 255, 0}));
  EXPECT_EQ(png.TransparencyForEntry(0), 255);
  EXPECT_EQ(png.TransparencyForEntry(1), 0x80);
  EXPECT_EQ(png.TransparencyForEntry(2), 0);
  // Pixels gives the plain palette colour even for the fully transparent entry 2; the alpha shows
  // only in the drawing image.
  EXPECT_EQ(png.Pixels(2, 1), RGB(0, 0, 255));
  const QImage drawn = png.DrawingImage();
  EXPECT_EQ(qAlpha(drawn.pixel(1, 0)), 0x80);
  EXPECT_EQ(qAlpha(drawn.pixel(2, 0)), 0);
}

TEST(UiPngImage, PackedPalettePictureSavesForOutsideReaders) {
  TPngImage png;
  // Five pixels of two bits take 10 bits, so each line is two bytes, with six bits of the second
  // unused.
  png.CreateBlank(COLOR_PALETTE, 2, 5, 3);
  png.SetPalette({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}});
  // Entry 1 is skipped on purpose between 0 and 2: it has to be written as opaque, and nothing is
  // stored for entry 3, so the outside reader sees 0, 255, 64.
  png.SetTransparencyForEntry(0, 0);
  png.SetTransparencyForEntry(2, 0x40);
  // Index (x + y) mod 4, two bits a pixel from the high bits down.
  for (int y = 0; y < 3; ++y) {
    uint8_t* line = png.ScanLine(y);
    // The pixels are ORed in below, so the line has to start as zeros.
    std::memset(line, 0, png.RowBytes());
    // The shift goes 6, 4, 2, 0 within a byte. Row 0 has indices 0, 1, 2, 3 and 0: the first four
    // make 00 01 10 11, or 0x1B, and the fifth starts the next byte.
    for (int x = 0; x < 5; ++x) line[x / 4] = uint8_t(line[x / 4] | (((x + y) % 4) << (6 - 2 * (x % 4))));
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("palette.png"));
  png.SaveToFile(path);

  const QString pngcheck = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
  ASSERT_FALSE(pngcheck.isEmpty()) << "pngcheck is installed by scripts/setup.sh";
  QProcess check;
  // With -v pngcheck lists the chunks, which is what lets the report be searched for tRNS.
  check.start(pngcheck, {QStringLiteral("-v"), path});
  ASSERT_TRUE(check.waitForFinished(kPatienceMs));
  const QString report = QString::fromLocal8Bit(check.readAllStandardOutput());
  EXPECT_EQ(check.exitCode(), 0) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("tRNS"))) << report.toStdString();

  // Prints one line each for mode and size, the pixels row by row, the first four palette entries
  // and the transparency. For a palette picture getpixel gives the index, not the colour, so the
  // packing itself is checked.
  const char* script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "print(im.mode, im.size[0], im.size[1])\n"
      "print(' '.join(str(im.getpixel((x, y))) for y in range(im.size[1]) for x in range(im.size[0])))\n"
      "print(' '.join(str(v) for v in im.getpalette()[:12]))\n"
      "print(' '.join(str(v) for v in im.info['transparency']))\n";
  QProcess pil;
  pil.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
  ASSERT_TRUE(pil.waitForFinished(kPatienceMs));
  const QStringList lines = QString::fromLatin1(pil.readAllStandardOutput()).split(u'\n');
  // Guards the indexing below; if the script failed, its error output is shown instead.
  ASSERT_GE(lines.size(), 4) << pil.readAllStandardError().toStdString();
  EXPECT_EQ(lines[0], "P 5 3");
  // The rows are 0 1 2 3 0, then 1 2 3 0 1, then 2 3 0 1 2; at width 5 they happen to join into
  // one unbroken count.
  EXPECT_EQ(lines[1], "0 1 2 3 0 1 2 3 0 1 2 3 0 1 2");
  EXPECT_EQ(lines[2], "255 0 0 0 255 0 0 0 255 10 20 30");
  EXPECT_EQ(lines[3], "0 255 64");

  // And it reads back as itself.
  TPngImage again;
  again.LoadFromFile(path);
  EXPECT_EQ(again.Header().BitDepth, 2);
  // Comparing saved bytes covers palette, transparency and pixels at once, and needs saving to
  // give the same bytes for the same picture.
  EXPECT_EQ(Bytes(again), Bytes(png));
}

TEST(UiPngImage, ResizeAddsTransparentBlack) {
  TPngImage png;
  png.CreateBlank(COLOR_RGBALPHA, 8, 2, 2);
  for (int y = 0; y < 2; ++y) {
    std::memset(png.ScanLine(y), 0x7F, png.RowBytes());
    // Alpha lives in its own line with one byte a pixel, so two bytes cover the row; RowBytes
    // counts the colour line only.
    std::memset(png.AlphaScanline(y), 0xFF, 2);
  }
  // Wider and lower in one call: the two old pixels of the top row stay, the third is added as
  // colour 000000 with alpha 00, and the second row is dropped.
  png.Resize(3, 1);
  EXPECT_EQ(png.Width(), 3);
  EXPECT_EQ(png.Height(), 1);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(png.ScanLine(0)), 9).toHex(), "7f7f7f7f7f7f000000");
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(png.AlphaScanline(0)), 3).toHex(), "ffff00");

  // A packed line: pixels cut off at a byte's middle are cleared.
  png.CreateBlank(COLOR_GRAYSCALE, 1, 8, 1);
  png.ScanLine(0)[0] = 0xFF;
  png.Resize(3, 1);
  // Growing again shows what the cut left behind: 0xFF reduced to three pixels is 11100000, or
  // 0xE0. Without the clearing the five old pixels would reappear.
  png.Resize(8, 1);
  EXPECT_EQ(png.ScanLine(0)[0], 0xE0);
}

TEST(UiPngImage, BitmapsConvertBothWays) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(2, 1);
  uint8_t* line = bitmap.ScanLine(0);
  // Two pixels, blue first: RGB (3, 2, 1) and (50, 100, 200). All six values differ, so a swapped
  // channel or pixel would show.
  const uint8_t bgr[6] = {1, 2, 3, 200, 100, 50};
  std::memcpy(line, bgr, 6);
  TPngImage png;
  png.Assign(bitmap);
  EXPECT_EQ(png.Header().ColorType, COLOR_RGB);
  // Bitmap and PNG lines use the same byte order, so the pixels must match byte for byte. Only the
  // six pixel bytes are compared, not any padding of the bitmap's line.
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(png.ScanLine(0)), 6), QByteArray(reinterpret_cast<const char*>(bgr), 6));

  TBitmap back;
  back.Assign(png);
  EXPECT_EQ(back.PixelFormat(), pf24bit);
  ASSERT_EQ(back.Width(), 2);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(back.ScanLine(0)), 6), QByteArray(reinterpret_cast<const char*>(bgr), 6));

  TJPEGImage jpeg;
  EXPECT_THROW(png.Assign(jpeg), EConvertError);
}

TEST(UiPngImage, DamagedFilesChangeNothing) {
  QImage rgb(4, 4, QImage::Format_RGB888);
  rgb.fill(qRgb(9, 8, 7));
  const QByteArray good = PngOf(rgb);
  QByteArray badCrc = good;
  // The data of a chunk starts four bytes after its type begins, so this alters the third byte of
  // the compressed data while the stored CRC stays as it was.
  badCrc[good.indexOf("IDAT") + 6] = char(badCrc[good.indexOf("IDAT") + 6] ^ 0x55);
  // A header claiming 40000 x 40000 pixels (6.4 GB as drawn).
  QImage small(1, 1, QImage::Format_RGB888);
  QByteArray huge = PngOf(small);
  const char size[8] = {0, 0, char(0x9C), 0x40, 0, 0, char(0x9C), 0x40};
  // The 8 byte signature, the chunk's length and its type come first, so width and height stand at
  // bytes 16 to 23, high byte first; 0x9C40 is 40000.
  huge.replace(16, 8, QByteArray(size, 8));

  TPngImage png;
  // The held picture is 2 x 3, a size none of the damaged files has, so a load that got partway
  // would show in the width.
  LoadBytes(png, PngOf(QImage(2, 3, QImage::Format_RGB888)));
  const QByteArray before = Bytes(png);
  // In order: nothing at all, less than a signature, half a file, a file without its 12 byte end
  // chunk, a wrong CRC, a huge header and data that is no PNG.
  const QByteArray damaged[] = {QByteArray(), good.left(7), good.left(good.size() / 2), good.left(good.size() - 12),
                                badCrc, huge, QByteArray("BM not a picture at all")};
  for (const QByteArray& bytes : damaged) {
    TMemoryStream stream(bytes);
    EXPECT_THROW(png.LoadFromStream(stream), EInvalidGraphic) << bytes.size();
    EXPECT_EQ(png.Width(), 2);
    EXPECT_EQ(Bytes(png), before);
  }

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cut.png"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(good.left(good.size() / 2));
  file.close();
  // Caught by hand rather than with EXPECT_THROW because the message is checked too: loading from
  // a file has to name the path.
  try {
    png.LoadFromFile(path);
    ADD_FAILURE() << "a cut file loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_TRUE(QString::fromStdString(e.what()).contains(path)) << e.what();
  }
  EXPECT_EQ(Bytes(png), before);
}

// A PNG whose chunks claim more bytes than it holds is refused before libpng
// sees it, from a stream and as a ".png" file through the picture registry (as
// the 3D view's textures read it): at once, in little memory (a text chunk
// claiming 2^31 - 1 bytes took 2 GB and seconds), naming the chunk, and the
// picture held stays.
TEST(UiPngImage, ChunksClaimingMoreThanThereIsAreRefusedBeforeDecoding) {
  QImage rgb(3, 2, QImage::Format_RGB888);
  rgb.fill(qRgb(9, 8, 7));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("claims.png"));
  // Each case carries its altered bytes and the exact message expected for them.
  for (const png_claims::TCase& c : png_claims::Cases(PngOf(rgb))) {
    SCOPED_TRACE(c.what);
    {
      // The inner block closes the file before it is read, so no bytes are still waiting in a
      // buffer.
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(out.write(c.bytes), c.bytes.size());
    }
    TPngImage png;
    LoadBytes(png, PngOf(QImage(2, 3, QImage::Format_RGB888)));
    const QByteArray before = Bytes(png);
    TPicture picture;
    // SetGraphic copies, so png and picture hold separate pictures and the two loads below are
    // judged independently.
    picture.SetGraphic(&png);
    std::string fromStream, fromFile;
    const auto start = std::chrono::steady_clock::now();
    // Both loads run inside one measurement, and each catches its own exception so that a refusal
    // of the first does not skip the second. Should a load succeed, its string stays empty and the
    // comparison of messages fails.
    const long growth = peak_memory::PeakGrowthMb([&] {
      TMemoryStream stream(c.bytes);
      try {
        png.LoadFromStream(stream);
      } catch (const EInvalidGraphic& e) {
        fromStream = e.what();
      }
      try {
        picture.LoadFromFile(file);
      } catch (const EInvalidGraphic& e) {
        fromFile = e.what();
      }
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_LT(growth, 100) << "megabytes";
    EXPECT_EQ(fromStream, c.message);
    EXPECT_EQ(fromFile, file.toStdString() + ": " + c.message);
    EXPECT_EQ(Bytes(png), before);
    ASSERT_NE(dynamic_cast<TPngImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(Bytes(*picture.Graphic()), before);
  }
}

// A PNG's head (its signature and first chunk) and its size are looked at
// before the rest is read: a file whose first chunk is no picture header, one
// whose header gives a picture there cannot be, and one longer than any PNG of
// its picture (gigabytes behind a signature or a small picture's header, holes
// in a sparse file) are refused at once, in little memory, naming why, from a
// stream and as a ".png" file; the picture held stays.
TEST(UiPngImage, AHeadThatCannotBeThePictureIsRefusedBeforeTheRestIsRead) {
  const QByteArray good = PngOf(QImage(1, 1, QImage::Format_RGB888));
  // The cases below replace bytes at fixed places, which only works if the header chunk is first,
  // its type at byte 12 after signature and length.
  ASSERT_EQ(good.mid(12, 4), QByteArray("IHDR"));
  const QByteArray head = good.left(png_claims::kAfterHeader);
  // at counts from the start of the header's data, at byte 16: 0 is the width, 4 the height, 8 the
  // bit depth, 9 the colour type, 12 the interlace method. The chunk's CRC is not brought up to
  // date, so the expected messages also show that the values are judged before the CRC.
  const auto withHeader = [&](int at, const QByteArray& bytes) {
    QByteArray changed = head;
    changed.replace(16 + at, bytes.size(), bytes);
    return changed;
  };
  const std::string damaged = "The PNG picture is damaged: ";
  const qint64 gigabyte = qint64{1} << 30;
  struct TCase {
    const char* what;
    QByteArray start;
    qint64 size;  // zeros behind start up to this size (a hole)
    std::string message;
    bool prefix = false;  // message is the start of what is said
  };
  // Bytes that include zeros are given with their length, since a QByteArray made from the literal
  // alone would end at the first zero.
  const TCase cases[] = {
      {"40 GB behind a signature", head.left(8), 40 * gigabyte,
       damaged + "its first chunk, at byte 8, is of type 00 00 00 00 and 0 bytes, not the picture's header (IHDR, "
                 "13 bytes)."},
      {"another chunk first", head.left(8) + QByteArray("\0\0\0\x0dIDAT", 8) + head.mid(16), head.size(),
       damaged + "its first chunk, at byte 8, is of type 49 44 41 54 and 13 bytes, not the picture's header (IHDR, "
                 "13 bytes)."},
      {"ends inside its header", head.left(20), 20,
       damaged + "it ends (at byte 20) before its header chunk does."},
      {"colour type 5", withHeader(9, QByteArray("\x05", 1)), head.size(),
       damaged + "its header gives colour type 5 with bit depth 8, which no PNG picture has."},
      {"interlace method 2", withHeader(12, QByteArray("\x02", 1)), head.size(),
       damaged + "its header gives compression, filter and interlace methods 0, 0 and 2, which no PNG picture has."},
      {"no width", withHeader(0, QByteArray(4, '\0')), head.size(),
       damaged + "its header gives a picture of 0 x 1 pixels."},
      {"40000 x 40000 pixels", withHeader(0, QByteArray("\0\0\x9c\x40\0\0\x9c\x40", 8)), head.size(),
       "The PNG picture of 40000 x 40000 pixels is larger than a picture may be (1073741824 bytes at four bytes "
       "a pixel)."},
      {"a gigabyte behind a picture of one pixel", good, gigabyte,
       damaged + "its 1073741824 bytes are more than a PNG picture of 1 x 1 pixels can take (", true},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("head.png"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(out.write(c.start), c.start.size());
      // Stretches the file with zeros without writing them, so on a file system with sparse files
      // even the 40 GB case takes next to no disk space. Where size is the length of start,
      // nothing changes.
      ASSERT_TRUE(out.resize(c.size));
    }
    TPngImage png;
    LoadBytes(png, PngOf(QImage(2, 3, QImage::Format_RGB888)));
    const QByteArray before = Bytes(png);
    std::string fromStream, fromFile;
    const auto start = std::chrono::steady_clock::now();
    const long growth = peak_memory::PeakGrowthMb([&] {
      // A file stream, because the largest cases could not be held in a memory stream.
      TFileStream stream(file, fmOpenRead);
      try {
        png.LoadFromStream(stream);
      } catch (const EInvalidGraphic& e) {
        fromStream = e.what();
      }
      try {
        png.LoadFromFile(file);
      } catch (const EInvalidGraphic& e) {
        fromFile = e.what();
      }
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_LT(growth, 100) << "megabytes";
    // For the prefix case the message goes on with a limit that is not spelled out here, so only
    // its beginning is compared.
    if (c.prefix) {
      EXPECT_EQ(fromStream.substr(0, c.message.size()), c.message);
    } else {
      EXPECT_EQ(fromStream, c.message);
    }
    // Compared with what the stream load said rather than with c.message, so that it also holds
    // for the prefix case in full length.
    EXPECT_EQ(fromFile, file.toStdString() + ": " + fromStream);
    EXPECT_EQ(Bytes(png), before);
  }
  // The head of a picture that holds is no fault, whatever follows it.
  EXPECT_EQ(PngHeadFault(good.constData(), static_cast<size_t>(good.size()), good.size()), "");
  // An empty answer does not mean that the data is a PNG: bytes without the signature get it too,
  // so refusing those is up to the rest of the loading, as for the "BM" bytes in
  // DamagedFilesChangeNothing.
  EXPECT_EQ(PngHeadFault("GIF89a and more bytes than a PNG head", 37, 37), "");
}

TEST(UiPicture, PicturesPastTheSizeLimitAreRefusedBeforeDecoding) {
  // A complete 1-bit bitmap of 16384 x 16385 pixels: 33 MB of file, but more
  // than 1 GiB once held at four bytes a pixel.
  const int32_t width = 16384;
  // One row past the limit: 16384 x 16384 pixels at four bytes are exactly 1 GiB, and row 16385
  // adds 65536 bytes.
  const int32_t height = 16385;
  // 2048 bytes, already a multiple of four, so the lines need no padding.
  const uint32_t rowBytes = width / 8;
  // The pixels start at byte 62, after the file header, the info header and two palette entries of
  // four bytes.
  const uint32_t offset = 14 + 40 + 8;
  QByteArray bmp(static_cast<qsizetype>(offset + uint64_t{rowBytes} * height), '\0');
  // Copies the value in the machine's own byte order, which fits the format's low byte first on a
  // little-endian machine. memcpy is needed because offsets such as 2 and 10 are not aligned.
  const auto put32 = [&bmp](int at, uint32_t value) { std::memcpy(bmp.data() + at, &value, 4); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  // One plane and, at byte 28, one bit a pixel. Both fields are 16 bits wide; their high bytes are
  // already zero from the fill.
  bmp[26] = 1;
  bmp[28] = 1;
  put32(54 + 4, 0x00FFFFFFu);

  // A JPEG whose frame header claims 60000 x 60000 pixels.
  QByteArray jpeg = EncodedPicture(8, 8, std::vector<uint32_t>(64, 0xFF808080u), "JPG");
  // FF C0 marks a baseline frame header. Without it the size could not be replaced, hence the
  // assertion.
  const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(frame, 0);
  const char size[4] = {char(0xEA), 0x60, char(0xEA), 0x60};
  // The marker takes two bytes, the length two and the precision one; height and width follow at
  // frame + 5. 0xEA60 is 60000.
  jpeg.replace(frame + 5, 4, QByteArray(size, 4));

  TBitmap bitmap;
  TJPEGImage picture;
  const std::pair<TGraphic*, QByteArray> cases[] = {{&bitmap, bmp}, {&picture, jpeg}};
  for (const auto& [graphic, bytes] : cases) {
    TMemoryStream stream(bytes);
    try {
      graphic->LoadFromStream(stream);
      ADD_FAILURE() << graphic->ClassName().toStdString() << " loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(QString::fromLatin1(e.what()).contains(QStringLiteral("too large"))) << e.what();
    }
    // Both graphics started empty, so a refused load must not leave a size or a half-made picture
    // behind.
    EXPECT_TRUE(graphic->Empty());
  }
}

TEST(UiPicture, DataRoundTripsEachClass) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(3, 2);
  bitmap.Canvas()->SetPixels(1, 1, RGB(10, 20, 30));
  TJPEGImage jpeg;
  LoadBytes(jpeg, EncodedPicture(8, 8, std::vector<uint32_t>(64, 0xFF336699u), "JPG"));
  TPngImage png;
  png.CreateBlank(COLOR_GRAYSCALEALPHA, 8, 2, 2);
  png.ScanLine(1)[1] = 0x44;
  png.AlphaScanline(1)[1] = 0x99;

  TGraphic* graphics[] = {&bitmap, &jpeg, &png};
  for (TGraphic* graphic : graphics) {
    TPicture picture;
    picture.SetGraphic(graphic);
    ASSERT_NE(picture.Graphic(), graphic) << "the setter copies";
    TMemoryStream data;
    picture.WriteData(data);
    const QByteArray stored(data.Memory(), static_cast<qsizetype>(data.Size()));
    const QByteArray name = graphic->ClassName().toLatin1();
    const QByteArray file = Bytes(*graphic);
    // The stored form is one byte for the length of the class name, the name, a four byte count
    // and the graphic's own file. For TBitmap the file therefore starts at byte 1 + 7 + 4 = 12.
    ASSERT_EQ(stored.size(), 1 + name.size() + 4 + file.size());
    EXPECT_EQ(uint8_t(stored[0]), name.size());
    EXPECT_EQ(stored.mid(1, name.size()), name);
    uint32_t count = 0;
    std::memcpy(&count, stored.constData() + 1 + name.size(), 4);
    EXPECT_EQ(count, uint32_t(file.size()));
    EXPECT_EQ(stored.mid(5 + name.size()), file);

    TPicture read;
    int changes = 0;
    read.OnChange = [&changes](TObject*) { ++changes; };
    // Writing left the position at the end; reading starts at the current position.
    data.SetPosition(0);
    read.ReadData(data);
    // Replacing the graphic must be reported once, not again for steps within the load.
    EXPECT_EQ(changes, 1);
    ASSERT_NE(read.Graphic(), nullptr);
    EXPECT_EQ(&read.Graphic()->ClassType(), &graphic->ClassType());
    EXPECT_EQ(Bytes(*read.Graphic()), file) << name.constData();
    // Reading must stop exactly behind the file, or data stored after the picture would be
    // misread.
    EXPECT_EQ(data.Position(), data.Size());
  }

  // An empty picture stores an empty name and reads back empty.
  TPicture empty;
  TMemoryStream data;
  empty.WriteData(data);
  // Just the zero length of the name: no count and no file follow.
  EXPECT_EQ(QByteArray(data.Memory(), static_cast<qsizetype>(data.Size())).toHex(), "00");
  TPicture holder;
  // The holder starts with a picture so that reading the empty form is seen to remove it.
  holder.SetGraphic(&png);
  data.SetPosition(0);
  holder.ReadData(data);
  EXPECT_EQ(holder.Graphic(), nullptr);
}

TEST(UiPicture, ReadsABlobMadeByHandAndRefusesBadOnes) {
  TBitmap source;
  source.SetPixelFormat(pf24bit);
  source.SetSize(2, 2);
  source.ScanLine(1)[0] = 0xAB;
  const QByteArray bmp = Bytes(source);
  // The count is passed apart from the bytes, so that a blob can claim more than it carries.
  const auto blob = [](const QByteArray& name, uint32_t count, const QByteArray& bytes) {
    QByteArray made(1, char(name.size()));
    made += name;
    made += QByteArray(reinterpret_cast<const char*>(&count), 4);
    return made + bytes;
  };
  TPicture picture;
  TMemoryStream good(blob("TBitmap", uint32_t(bmp.size()), bmp));
  picture.ReadData(good);
  auto* read = dynamic_cast<TBitmap*>(picture.Graphic());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Width(), 2);
  EXPECT_EQ(read->ScanLine(1)[0], 0xAB);

  // A count one byte too high, a class name that is not registered, the highest possible count,
  // and a blob cut inside its name: the length byte says 7 but only "TBi" follows.
  const QByteArray bad[] = {blob("TBitmap", uint32_t(bmp.size() + 1), bmp), blob("TGifImage", uint32_t(bmp.size()), bmp),
                            blob("TBitmap", 0xFFFFFFFFu, bmp), blob("TBitmap", 0, QByteArray()).left(4)};
  for (const QByteArray& bytes : bad) {
    TMemoryStream stream(bytes);
    EXPECT_THROW(picture.ReadData(stream), EReadError) << bytes.toHex().constData();
    // The bitmap from the good blob has to survive every refusal, so the same picture object goes
    // through all of them.
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(Bytes(*picture.Graphic()), bmp);
  }
}

TEST(UiPicture, FilesByExtensionAndFormatRegistry) {
  const std::vector<TPictureFileFormat> formats = RegisteredFileFormats();
  ASSERT_GE(formats.size(), 4u);
  // The order of the registry is part of what is checked: bmp comes first and PNG is at index 3.
  EXPECT_EQ(formats[0].Extension, "bmp");
  EXPECT_EQ(formats[3].GraphicClass, &TPngImage::StaticClass());
  EXPECT_EQ(GraphicClassByName(QStringLiteral("TJPEGImage")), &TJPEGImage::StaticClass());
  // Class names are matched with their case, unlike the extension of "Plan.PNG" below, which finds
  // the PNG class in capitals.
  EXPECT_EQ(GraphicClassByName(QStringLiteral("tjpegimage")), nullptr);

  QTemporaryDir dir;
  TPngImage png;
  png.CreateBlank(COLOR_RGB, 8, 4, 3);
  // Byte 11 is the last of a line of four pixels: 3 * 3 + 2, the red of pixel 3, which is read
  // back as RGB(0xEE, 0, 0).
  png.ScanLine(2)[11] = 0xEE;
  const QString path = dir.filePath(QStringLiteral("Plan.PNG"));
  png.SaveToFile(path);
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&changes](TObject*) { ++changes; };
  picture.LoadFromFile(path);
  ASSERT_NE(dynamic_cast<TPngImage*>(picture.Graphic()), nullptr);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(picture.Width(), 4);
  EXPECT_EQ(dynamic_cast<TPngImage*>(picture.Graphic())->Pixels(3, 2), RGB(0xEE, 0, 0));
  // The graphic's own changes reach the picture's owner.
  dynamic_cast<TPngImage*>(picture.Graphic())->Resize(5, 5);
  EXPECT_EQ(changes, 2);

  const QString copy = dir.filePath(QStringLiteral("copy.png"));
  picture.SaveToFile(copy);
  QFile a(path), b(copy);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_NE(a.readAll(), b.readAll()) << "the resized picture was saved";

  // This file does not exist either, so EInvalidGraphic rather than EFOpenError shows that the
  // extension is judged before the file is opened.
  EXPECT_THROW(picture.LoadFromFile(dir.filePath(QStringLiteral("a.tga"))), EInvalidGraphic);
  EXPECT_THROW(picture.LoadFromFile(dir.filePath(QStringLiteral("absent.png"))), EFOpenError);
  // 5 is the width after the Resize above, not the 4 of the file, so neither failed load touched
  // the graphic.
  EXPECT_EQ(picture.Width(), 5) << "the picture stays";
}

TEST(UiPicture, CanvasDrawsGraphicsWithTheirAlpha) {
  TPngImage png;
  png.CreateBlank(COLOR_RGBALPHA, 8, 2, 1);
  uint8_t* line = png.ScanLine(0);
  line[2] = 255;  // red, opaque
  png.AlphaScanline(0)[0] = 255;
  line[3] = 255;  // blue, fully transparent
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(4, 2);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 4, 2));
  target.Canvas()->Draw(1, 1, png);
  // Drawn at (1, 1), the opaque pixel covers the white, and the blue one beside it at (2, 1)
  // leaves it as it was because its alpha is 0.
  EXPECT_EQ(target.Canvas()->Pixels(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(target.Canvas()->Pixels(2, 1), RGB(255, 255, 255));
  // Two pixels stretched over four columns: the red one covers columns 0 and 1, the transparent
  // one 2 and 3. Row 0 was not touched by the Draw above, so it is still white beneath.
  target.Canvas()->StretchDraw(Rect(0, 0, 4, 1), png);
  EXPECT_EQ(target.Canvas()->Pixels(1, 0), RGB(255, 0, 0));
  EXPECT_EQ(target.Canvas()->Pixels(3, 0), RGB(255, 255, 255));
}

}  // namespace ui_picture_test
