/*
 * Reads and writes uncompressed Windows bitmap images on a TStream and moves them in and out of
 * TBitmap. WriteBmpImage and ReadBmpImage work on a TBmpImage, whose rows run top first, and turn
 * them to and from the file's bottom-up order. TBitmap::SaveToStream builds such an image from its
 * QImage; LoadFromStream decodes one completely before it replaces the bitmap's members. Numbers
 * are copied as they lie in memory, so the code relies on a little-endian machine.
 */
#include "platform/ui/bitmap_stream.h"

#include "platform/ui/bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
// BITMAPV5HEADER, the longest info header.
constexpr uint32_t kMaxInfoHeaderSize = 124;

// 16 bits per pixel is left out, so reader and writer both refuse it; the switches further down
// rest on these five depths.
bool SupportedBitCount(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

// Fixed fields of a BITMAPINFOHEADER, in file order.
struct TInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  // When reading, 0 stands for the full table of 2^biBitCount entries.
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
// The struct goes to and from the stream as one block, so padding would shift the file layout: 3 x
// 4 + 2 x 2 + 6 x 4 = 40 bytes.
static_assert(sizeof(TInfoHeader) == BmpInfoHeaderSize);

// Not usable as a block: alignment puts two bytes of padding behind bfType. The fields are
// therefore moved one at a time, at byte offsets 0, 2 and 10.
struct TFileHeader {
  uint16_t bfType = 0;
  uint32_t bfSize = 0;
  uint32_t bfOffBits = 0;  // the two reserved words before it are not kept
};

// Copies instead of casting the pointer, because offsets such as 2 and 10 are not aligned for a
// 32-bit read.
template <typename T>
T FieldAt(const uint8_t* bytes, int at) {
  T value;
  std::memcpy(&value, bytes + at, sizeof value);
  return value;
}

TFileHeader DecodeFileHeader(const uint8_t (&bytes)[BmpFileHeaderSize]) {
  return {FieldAt<uint16_t>(bytes, 0), FieldAt<uint32_t>(bytes, 2), FieldAt<uint32_t>(bytes, 10)};
}

void WriteFileHeader(TStream& stream, const TFileHeader& file) {
  // Zeroed so that the reserved words, bytes 6 to 9, are written as 0.
  uint8_t bytes[BmpFileHeaderSize] = {};
  std::memcpy(bytes, &file.bfType, 2);
  std::memcpy(bytes + 2, &file.bfSize, 4);
  std::memcpy(bytes + 10, &file.bfOffBits, 4);
  stream.WriteBuffer(bytes, sizeof bytes);
}

}  // namespace

// Rounds the bits up to whole 32-bit words. Three pixels of 24 bits: (72 + 31) / 32 = 3 words, 12
// bytes, of which 3 are padding. Width 0 gives 0.
int64_t BmpRowBytes(int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// All checks come before the first write, so a refused image puts nothing into the stream.
void WriteBmpImage(TStream& stream, const TBmpImage& image) {
  if (!SupportedBitCount(image.BitCount)) throw EInvalidGraphic("Unsupported bits per pixel");
  if (image.Width < 0 || image.Height < 0) throw EInvalidGraphic("Negative bitmap size");
  // 0 above 8 bits, so a colour table on a 24- or 32-bit image is refused.
  const size_t maxColors = image.BitCount <= 8 ? size_t{1} << image.BitCount : 0;
  if (image.Colors.size() > maxColors) throw EInvalidGraphic("Colour table too long");
  const int64_t rowBytes = BmpRowBytes(image.Width, image.BitCount);
  // rowBytes x Height may not fit 64 bits for a picture that cannot exist.
  if (rowBytes > 0 && image.Height > std::numeric_limits<int64_t>::max() / rowBytes)
    throw EInvalidGraphic("Bitmap too large");
  const int64_t pixelBytes = rowBytes * image.Height;
  if (static_cast<int64_t>(image.Pixels.size()) != pixelBytes) throw EInvalidGraphic("Pixel block of the wrong size");
  // With 256 colours the pixels start at 14 + 40 + 1024 = 1078.
  const int64_t offBits = BmpFileHeaderSize + BmpInfoHeaderSize + 4 * static_cast<int64_t>(image.Colors.size());
  const int64_t fileSize = offBits + pixelBytes;
  // The file header keeps the size in 32 bits; past this check the casts below lose nothing.
  if (fileSize > std::numeric_limits<uint32_t>::max()) throw EInvalidGraphic("Bitmap too large");

  const TFileHeader file{BmpSignature, static_cast<uint32_t>(fileSize), static_cast<uint32_t>(offBits)};
  TInfoHeader info{};
  info.biSize = BmpInfoHeaderSize;
  info.biWidth = image.Width;
  info.biHeight = image.Height;
  info.biPlanes = 1;
  info.biBitCount = image.BitCount;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<uint32_t>(pixelBytes);
  info.biClrUsed = static_cast<uint32_t>(image.Colors.size());
  WriteFileHeader(stream, file);
  stream.WriteBuffer(&info, sizeof info);
  if (!image.Colors.empty()) stream.WriteBuffer(image.Colors.data(), 4 * static_cast<int64_t>(image.Colors.size()));
  // Bottom-up: the last row first. A picture without columns has empty rows, as
  // many as its height says (up to 2^31 - 1): nothing to step through.
  if (rowBytes == 0) return;
  for (int64_t row = image.Height - 1; row >= 0; --row)
    stream.WriteBuffer(image.Pixels.data() + row * rowBytes, rowBytes);
}

// At 4 bytes a pixel the limit is 2^30 / 4 = 268435456 pixels, so 16384 x 16384 just passes. A
// bytesPerPixel below 1 counts as 1, which also keeps the division from dividing by zero.
void CheckPictureSize(int64_t width, int64_t height, int bytesPerPixel) {
  // Each factor is below 2^31, so the product of two fits 64 bits; the third is
  // applied by division.
  if (width < 0 || height < 0 || width > std::numeric_limits<int32_t>::max() ||
      height > std::numeric_limits<int32_t>::max() || width * height > MaxPictureBytes / std::max(bytesPerPixel, 1))
    throw EInvalidGraphic("Picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")");
}

TBmpImage ReadBmpImage(TStream& stream) {
  // The pixel offset counts from the start of the image, not of the stream, so an image may lie
  // inside a larger record.
  const int64_t start = stream.Position();
  uint8_t fileBytes[BmpFileHeaderSize];
  stream.ReadBuffer(fileBytes, sizeof fileBytes);
  const TFileHeader file = DecodeFileHeader(fileBytes);
  if (file.bfType != BmpSignature) throw EInvalidGraphic("Bitmap image is not valid");
  TInfoHeader info{};
  stream.ReadBuffer(&info, sizeof info);
  // The lower bound keeps extra from going negative, the upper one holds it to 124 - 40 = 84
  // bytes.
  if (info.biSize < BmpInfoHeaderSize || info.biSize > kMaxInfoHeaderSize)
    throw EInvalidGraphic("Unsupported bitmap info header");
  // The lowest int32 is refused as a height because its negation, needed for a top-down picture,
  // does not fit an int32.
  if (info.biPlanes != 1 || !SupportedBitCount(info.biBitCount) || info.biWidth < 0 ||
      info.biHeight == std::numeric_limits<int32_t>::min())
    throw EInvalidGraphic("Unsupported bitmap layout");

  // The longer headers (V4, V5) hold the bit-field masks right behind the 40
  // bytes; a 40-byte header with bit fields has them behind it.
  const int64_t extra = int64_t{info.biSize} - BmpInfoHeaderSize;
  std::vector<uint8_t> extraBytes(static_cast<size_t>(extra));
  stream.ReadBuffer(extraBytes.data(), extra);
  if (info.biCompression == BI_BITFIELDS) {
    uint32_t masks[3];
    if (extra >= 12) {
      std::memcpy(masks, extraBytes.data(), sizeof masks);
    } else {
      stream.ReadBuffer(masks, sizeof masks);
    }
    // These masks describe the byte order B, G, R that plain 32-bit pixels have, so the pixels
    // need no rearranging afterwards.
    if (info.biBitCount != 32 || masks[0] != 0x00FF0000u || masks[1] != 0x0000FF00u || masks[2] != 0x000000FFu)
      throw EInvalidGraphic("Unsupported bitmap bit fields");
  } else if (info.biCompression != BI_RGB) {
    throw EInvalidGraphic("Compressed bitmaps are not supported");
  }

  TBmpImage image;
  image.Width = info.biWidth;
  image.BitCount = info.biBitCount;
  const bool topDown = info.biHeight < 0;
  image.Height = topDown ? -info.biHeight : info.biHeight;

  if (image.BitCount <= 8) {
    const uint32_t maxColors = 1u << image.BitCount;
    const uint32_t count = info.biClrUsed == 0 ? maxColors : info.biClrUsed;
    // Checked before the resize, since the count comes from the file and could ask for billions of
    // entries.
    if (count > maxColors) throw EInvalidGraphic("Colour table too long");
    image.Colors.resize(count);
    // TRgbQuad has the file's byte order, so the entries are read straight into the vector.
    stream.ReadBuffer(image.Colors.data(), 4 * int64_t{count});
  }

  const int64_t headersEnd = stream.Position() - start;
  // A gap before the pixels is accepted, an offset inside the headers or colour table is not.
  if (int64_t{file.bfOffBits} < headersEnd) throw EInvalidGraphic("Pixels overlap the headers");
  const int64_t pixelStart = start + file.bfOffBits;
  const int64_t rowBytes = BmpRowBytes(image.Width, image.BitCount);
  // Negative when the offset points past the end of the stream. With 100 bytes left and rows of
  // 12, 100 / 12 = 8 rows fit and a ninth throws.
  const int64_t available = stream.Size() - pixelStart;
  // Checked by division: rowBytes x Height may not fit 64 bits.
  if (available < 0 || (rowBytes > 0 && image.Height > available / rowBytes)) throw EReadError();
  // Cannot overflow now: the product is at most available, or 0 for empty rows.
  const int64_t pixelBytes = rowBytes * image.Height;
  // The bitmap that takes the image keeps 4 bytes a pixel.
  CheckPictureSize(image.Width, image.Height, 4);
  // Stepped over, forward: what lies between the headers and the pixels (a
  // colour table a picture of more than 8 bits does not use) is no part of it.
  stream.Seek(pixelStart - stream.Position(), soCurrent);
  image.Pixels.resize(static_cast<size_t>(pixelBytes));
  stream.ReadBuffer(image.Pixels.data(), pixelBytes);
  // Turns bottom-up rows over in place by swapping from both ends: of 5 rows, 0 and 4, then 1 and
  // 3 change places, and row 2 stays.
  if (!topDown && image.Height > 1 && rowBytes > 0) {
    for (int64_t top = 0, bottom = image.Height - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(image.Pixels.begin() + top * rowBytes, image.Pixels.begin() + (top + 1) * rowBytes,
                       image.Pixels.begin() + bottom * rowBytes);
  }
  return image;
}

std::optional<uint32_t> PeekBmpFileSize(TStream& stream) {
  const int64_t start = stream.Position();
  uint8_t fileBytes[BmpFileHeaderSize] = {};
  // Read gives a count, so a short stream can be answered with nullopt; bytes that did not arrive
  // stay zero.
  const int64_t got = stream.Read(fileBytes, sizeof fileBytes);
  stream.SetPosition(start);
  const TFileHeader file = DecodeFileHeader(fileBytes);
  // Signature and size take the first 6 bytes, so a header cut off behind them still yields the
  // size.
  if (got < 6 || file.bfType != BmpSignature) return std::nullopt;
  return file.bfSize;
}

// ---- TBitmap's file image ------------------------------------------------------

namespace {

// A format without a case of its own is saved with 32 bits per pixel.
int BitCountOf(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf24bit: return 24;
    default: return 32;
  }
}

// BGR888 has the file's byte order, so 24-bit rows are copied unchanged. In memory, 1- and 4-bit
// pictures also hold one index per byte, hence Indexed8 for them.
QImage::Format QtFormatOf(TPixelFormat format) {
  switch (format) {
    case pf24bit: return QImage::Format_BGR888;
    case pf32bit: return QImage::Format_RGB32;
    default: return QImage::Format_Indexed8;
  }
}

TPixelFormat FormatOfBitCount(int bits) {
  switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    default: return pf32bit;
  }
}

// Packs one row of indices (one per byte) into the file's row of `bits` per pixel,
// the leftmost pixel in the most significant bits.
void PackIndices(const uint8_t* indices, int width, int bits, uint8_t* out) {
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (int x = 0; x < width; ++x) {
    // For 4 bits the shift is 4, then 0; for 1 bit it runs from 7 down to 0. Indices 3 and 10 at 4
    // bits give 0x3A.
    const int shift = 8 - bits * (x % perByte + 1);
    // ORs into the byte, so the caller must pass a zeroed row. The mask keeps an index that is too
    // large from spilling into its neighbour.
    out[x / perByte] = static_cast<uint8_t>(out[x / perByte] | ((indices[x] & mask) << shift));
  }
}

// The reverse of PackIndices: 0x3A at 4 bits gives 3 and 10. Spare bits after the last pixel are
// ignored.
void UnpackIndices(const uint8_t* packed, int width, int bits, uint8_t* indices) {
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (int x = 0; x < width; ++x) {
    const int shift = 8 - bits * (x % perByte + 1);
    indices[x] = static_cast<uint8_t>((packed[x / perByte] >> shift) & mask);
  }
}

}  // namespace

void TBitmap::SaveToStream(TStream& stream) {
  // Comes before image_ is read row by row below.
  FlushCanvas();
  TBmpImage bmp;
  bmp.Width = width_;
  bmp.Height = height_;
  bmp.BitCount = static_cast<uint16_t>(BitCountOf(format_));
  if (bmp.BitCount <= 8) {
    const size_t formatCount = size_t{1} << bmp.BitCount;
    // A palette of 10 entries on a pf4bit picture writes 10 colours rather than 16, and one of 300
    // on pf8bit is cut to 256. The table from ColorTable must hold at least this many entries.
    const size_t count =
        palette_ && !palette_->Entries.empty() ? std::min(palette_->Entries.size(), formatCount) : formatCount;
    const QList<QRgb> table = ColorTable(format_);
    for (size_t i = 0; i < count; ++i) {
      const QRgb c = table[static_cast<qsizetype>(i)];
      bmp.Colors.push_back(
          TRgbQuad{static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qRed(c)), 0});
    }
  }
  const int64_t rowBytes = BmpRowBytes(width_, bmp.BitCount);
  // The zeros serve as row padding, as the blank rows PackIndices needs, and as the whole picture
  // when image_ is null.
  bmp.Pixels.assign(static_cast<size_t>(rowBytes * height_), 0);
  if (!image_.isNull()) {
    for (int y = 0; y < height_; ++y) {
      const uint8_t* in = image_.constScanLine(y);
      uint8_t* out = bmp.Pixels.data() + y * rowBytes;
      // Copies by width and not by rowBytes, so that the padding stays zero whatever the QImage
      // holds behind its pixels.
      switch (bmp.BitCount) {
        case 1:
        case 4: PackIndices(in, width_, bmp.BitCount, out); break;
        case 8: std::memcpy(out, in, static_cast<size_t>(width_)); break;
        case 24: std::memcpy(out, in, static_cast<size_t>(width_) * 3); break;
        default:
          std::memcpy(out, in, static_cast<size_t>(width_) * 4);
          for (int x = 0; x < width_; ++x) out[4 * x + 3] = 0;  // the unused byte
          break;
      }
    }
  }
  WriteBmpImage(stream, bmp);
}

// Members change only after decoding and allocation have succeeded, so a failure there keeps the
// old picture.
void TBitmap::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  TBmpImage bmp;
  try {
    bmp = ReadBmpImage(stream);
  } catch (...) {
    // Back at the start, a caller can still use PeekBmpFileSize to step over the picture.
    stream.SetPosition(start);
    throw;
  }
  const TPixelFormat format = FormatOfBitCount(bmp.BitCount);
  // Stays empty for 24 and 32 bits, which drops any former palette below.
  HPALETTE palette;
  if (bmp.BitCount <= 8) {
    palette = std::make_unique<TPaletteObject>();
    for (const TRgbQuad& q : bmp.Colors) palette->Entries.push_back(TPaletteEntry{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
  }
  QImage next;
  // A picture without columns or rows gets no QImage, yet its width and height are still taken
  // over.
  if (bmp.Width > 0 && bmp.Height > 0) {
    next = QImage(bmp.Width, bmp.Height, QtFormatOf(format));
    // Qt answers a picture it cannot allocate with a null image.
    if (next.isNull()) {
      stream.SetPosition(start);
      throw EInvalidGraphic("Bitmap too large");
    }
  }
  FlushCanvas();
  // Set before ColorTable is called, which is given just the format.
  palette_ = std::move(palette);
  if (!next.isNull()) {
    if (bmp.BitCount <= 8) next.setColorTable(ColorTable(format));
    const int64_t rowBytes = BmpRowBytes(bmp.Width, bmp.BitCount);
    for (int y = 0; y < bmp.Height; ++y) {
      const uint8_t* in = bmp.Pixels.data() + y * rowBytes;
      uint8_t* out = next.scanLine(y);
      switch (bmp.BitCount) {
        case 1:
        case 4: UnpackIndices(in, bmp.Width, bmp.BitCount, out); break;
        case 8: std::memcpy(out, in, static_cast<size_t>(bmp.Width)); break;
        case 24: std::memcpy(out, in, static_cast<size_t>(bmp.Width) * 3); break;
        default:
          std::memcpy(out, in, static_cast<size_t>(bmp.Width) * 4);
          // The picture is opaque: Qt's 32-bit RGB format expects the top byte set.
          for (int x = 0; x < bmp.Width; ++x) out[4 * x + 3] = 0xFF;
          break;
      }
    }
  }
  image_ = next;
  width_ = bmp.Width;
  height_ = bmp.Height;
  format_ = format;
  // Called last, when image, palette, size and format belong together again.
  Changed();
}
