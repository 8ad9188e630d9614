/*
 * Reads a PNG into lines, alpha, palette and transparencies held in memory, gives them out as
 * pixels, bitmaps or a drawing image, and writes them back. Loading runs in stages: the head is
 * judged, then the chunk lengths, then libpng decodes into plain containers, and only a whole
 * result replaces the picture. Saving goes the other way, through a buffer in memory. All
 * per-pixel code relies on one line layout, so the buffer sizes, the header and the libpng
 * transforms chosen while decoding must be changed together.
 */
#include "platform/ui/png_image.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/bitmap_stream.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

// libpng reports errors by a long jump back into the function that set it up.
// The functions that do so keep only plain values in their own frames; every
// container they fill belongs to their caller, so the jump skips no destructor.

struct TPngSource {
  // The bytes are borrowed: the caller keeps them alive for the whole decode. pos never passes
  // size, which ReadBytes needs for its subtraction.
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

// Filled by RaiseError before the jump; it lives in the caller of the codec function, so its text
// outlasts the destroyed libpng structs. It stays empty when libpng could not be set up at all.
struct TPngError {
  char text[160] = {};
};

// Asking what is left, rather than adding count to pos, cannot overflow. With 100 bytes and pos
// 90, a request for 20 raises an error and nothing is copied; png_error does not return.
void ReadBytes(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->pos) png_error(png, "the picture ends early");
  std::memcpy(out, source->data + source->pos, count);
  source->pos += count;
}

void WriteBytes(png_structp png, png_bytep data, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

// libpng given a null flush function would fall back on its own, which takes the io pointer for a
// FILE; here that pointer is a vector.
void FlushNothing(png_structp) {}

// libpng requires that its error handler never returns. The text is cut to 159 characters and a
// terminator, and goes through "%s" so that a percent sign in it is not read as a format.
[[noreturn]] void RaiseError(png_structp png, png_const_charp message) {
  auto* error = static_cast<TPngError*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

// Without a handler libpng would print its warnings to the standard error stream.
void IgnoreWarning(png_structp, png_const_charp) {}

// What libpng delivers after its transforms.
struct TPngDecoded {
  TPngHeader header;
  int channels = 0;
  size_t rowBytes = 0;
  std::vector<uint8_t> rows;
  std::vector<png_bytep> rowPointers;
  std::vector<TPngPaletteEntry> palette;
  std::vector<uint8_t> transparency;
};

// Returns false after any libpng error, with the text in error; out may then be partly filled and
// must be thrown away. On success source->pos stands just behind the end chunk, which
// LoadFromStream uses to place the stream.
bool DecodePng(TPngSource* source, TPngDecoded* out, TPngError* error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, RaiseError, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // setjmp gives 0 on the first pass and 1 when RaiseError jumps here. png and info were set
  // before it and do not change until the final destroy, so their values still hold after a jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, source, ReadBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  // Four bytes a pixel at most, as drawn; checked before anything is allocated.
  if (width > static_cast<png_uint_32>(std::numeric_limits<int32_t>::max()) ||
      height > static_cast<png_uint_32>(std::numeric_limits<int32_t>::max()) ||
      int64_t{width} * int64_t{height} > MaxPictureBytes / 4)
    png_error(png, "Picture too large");
  // Keeps the high byte of each sample. The lines have no 16-bit layout: LineBytes counts 8 bits
  // for colour, and Sample would divide by 8 / 16, which is 0.
  if (bitDepth == 16) png_set_strip_16(png);
  // Palette pictures stay as packed indices with their tables beside them; expanding them here
  // would lose the palette that Palette() gives out and saving writes back.
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) != 0)
      for (int i = 0; i < count; ++i) out->palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
    // The transparency table may be shorter than the palette but is cut so it is never longer, a
    // rule the setters keep as well.
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0 && alpha)
      out->transparency.assign(alpha, alpha + std::min(alphaCount, count));
  } else if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
    // One transparent colour cannot be held as such, so the picture gains an alpha channel: grey
    // turns into grey with alpha, RGB into RGB with alpha. Grey below 8 bits must also grow to
    // whole bytes, since a grey-alpha line is one byte a pixel.
    png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  }
  // The lines hold blue first while the file holds red first. Alpha, if there is any, stays the
  // last byte of the pixel, where LoadFromStream looks for it.
  if ((colorType & PNG_COLOR_MASK_COLOR) != 0 && colorType != PNG_COLOR_TYPE_PALETTE) png_set_bgr(png);
  // Must come before the update below. The number of passes it returns is not needed, because
  // png_read_image runs them all itself.
  png_set_interlace_handling(png);
  // Applies the transforms to info. The type, depth, channels and row size read after this call
  // describe the delivered rows; asked before it, they would still describe the file and the
  // buffer could be too small.
  png_read_update_info(png, info);
  out->header.Width = static_cast<int>(width);
  out->header.Height = static_cast<int>(height);
  out->header.ColorType = png_get_color_type(png, info);
  out->header.BitDepth = png_get_bit_depth(png, info);
  out->channels = png_get_channels(png, info);
  out->rowBytes = png_get_rowbytes(png, info);
  out->rows.assign(out->rowBytes * height, 0);
  out->rowPointers.resize(height);
  // The pointers lead into rows, so rows must not be resized from here on.
  for (png_uint_32 y = 0; y < height; ++y) out->rowPointers[y] = out->rows.data() + out->rowBytes * y;
  png_read_image(png, out->rowPointers.data());
  // Reads on to the end chunk, so a file cut off behind its pixels still fails, and source->pos
  // covers the whole picture.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// All that EncodePng needs, prepared by the caller. rowPointers lead into lines that the caller
// owns and must keep until the encoding is done.
struct TPngEncoding {
  TPngHeader header;
  std::vector<png_color> palette;
  std::vector<uint8_t> transparency;
  std::vector<png_bytep> rowPointers;
};

// The mirror of DecodePng, with the same rule for setjmp. After a false return, out may hold the
// first part of a file and is not to be used.
bool EncodePng(const TPngEncoding* in, std::vector<uint8_t>* out, TPngError* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, RaiseError, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, WriteBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(in->header.Width), static_cast<png_uint_32>(in->header.Height),
               in->header.BitDepth, in->header.ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The palette and its transparencies have to be set before png_write_info, which writes the
  // chunks that stand ahead of the pixels.
  if (in->header.ColorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, in->palette.data(), static_cast<int>(in->palette.size()));
    if (!in->transparency.empty())
      png_set_tRNS(png, info, in->transparency.data(), static_cast<int>(in->transparency.size()), nullptr);
  }
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(in->rowPointers.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The alpha mask is 4, so types 4 and 6 have it while 0, 2 and 3 do not.
bool HasAlpha(uint8_t colorType) { return (colorType & PNG_COLOR_MASK_ALPHA) != 0; }

// Alpha is not counted, as it has its own buffer. Packed lines round up to whole bytes: 10 pixels
// of 1 bit take (10 + 7) / 8 = 2 bytes. The 64-bit width keeps the product from overflowing an
// int.
int64_t LineBytes(uint8_t colorType, int bitDepth, int64_t width) {
  switch (colorType) {
    case COLOR_RGB:
    case COLOR_RGBALPHA: return 3 * width;
    case COLOR_GRAYSCALEALPHA: return width;
    default: return (width * bitDepth + 7) / 8;
  }
}

// The packed sample of pixel x in a grey or palette line.
unsigned Sample(const uint8_t* line, int x, int bitDepth) {
  // Works for depths 1, 2, 4 and 8 only. For x = 5 at 2 bits there are 4 pixels a byte, so the
  // sample is in byte 1, the shift is 8 - 2 * (1 + 1) = 4 and the mask is 3.
  const int perByte = 8 / bitDepth;
  const int shift = 8 - bitDepth * (x % perByte + 1);
  return (line[x / perByte] >> shift) & ((1u << bitDepth) - 1);
}

// Needs four readable bytes. They are read as unsigned, since a plain char of 0x80 or more could
// be negative and spread its sign over the higher bits. The bytes 00 00 00 0D give 13.
uint32_t BigEndian32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

constexpr size_t kPngSignatureSize = 8;

}  // namespace

bool StartsAsPng(const char* data, size_t size) {
  return size >= kPngSignatureSize && std::memcmp(data, "\x89PNG\r\n\x1a\n", kPngSignatureSize) == 0;
}

// For 100 x 100 pixels of 24 bits a line is 300 + 1 bytes, lines come to 30100 + 432 + 64 = 30596,
// and the answer is 16777216 + 61192 = 16838408. The products are not checked here; PngHeadFault
// limits the picture's size before it calls.
int64_t LargestPngBytes(int64_t width, int64_t height, int bitsPerPixel) {
  constexpr int64_t otherChunks = int64_t{16} << 20;
  // A filter byte a line, and for an interlaced picture up to 15 lines more
  // in every 8, each with its filter byte and a part byte.
  const int64_t line = (width * bitsPerPixel + 7) / 8 + 1;
  const int64_t lines = height * line + 2 * (2 * height + 16) + 64;
  return otherChunks + 2 * lines;
}

// An empty answer also covers bytes that are no PNG, so a caller that needs one must ask
// StartsAsPng as well. The checks run in an order that matters: each later one uses fields that
// the earlier ones have found present and in range.
std::string PngHeadFault(const char* head, size_t headSize, int64_t fileBytes) {
  if (!StartsAsPng(head, headSize)) return {};
  const std::string damaged = "The PNG picture is damaged: ";
  // Both lengths count: the head may have been read from a longer stream in which the PNG data
  // itself ends sooner.
  if (headSize < PngHeadBytes || fileBytes < static_cast<int64_t>(PngHeadBytes))
    return damaged + "it ends (at byte " + std::to_string(std::min<int64_t>(fileBytes, headSize)) +
           ") before its header chunk does.";
  // Behind the 8 signature bytes come the chunk's length at 8, its type at 12, and then its data:
  // width at 16, height at 20, and five single bytes from 24 to 28.
  const uint32_t length = BigEndian32(head + 8);
  if (std::memcmp(head + 12, "IHDR", 4) != 0 || length != 13) {
    // The type as its four bytes in hexadecimal: a damaged one is no text.
    char type[12] = {};
    std::snprintf(type, sizeof type, "%02X %02X %02X %02X", static_cast<unsigned char>(head[12]),
                  static_cast<unsigned char>(head[13]), static_cast<unsigned char>(head[14]),
                  static_cast<unsigned char>(head[15]));
    return damaged + "its first chunk, at byte 8, is of type " + type + " and " + std::to_string(length) +
           " bytes, not the picture's header (IHDR, 13 bytes).";
  }
  const uint32_t width = BigEndian32(head + 16);
  const uint32_t height = BigEndian32(head + 20);
  const auto depth = static_cast<uint8_t>(head[24]);
  const auto colour = static_cast<uint8_t>(head[25]);
  // Stays 0 for a colour type the switch does not know, which the test after it turns into a
  // fault. For known types it also gives the bits a pixel: RGB with alpha at 16 bits has 4 * 16 =
  // 64.
  int channels = 0;
  bool depthValid = false;
  switch (colour) {
    case COLOR_GRAYSCALE:
      channels = 1, depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case COLOR_RGB: channels = 3, depthValid = depth == 8 || depth == 16; break;
    case COLOR_PALETTE: channels = 1, depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case COLOR_GRAYSCALEALPHA: channels = 2, depthValid = depth == 8 || depth == 16; break;
    case COLOR_RGBALPHA: channels = 4, depthValid = depth == 8 || depth == 16; break;
    default: break;
  }
  if (channels == 0 || !depthValid)
    return damaged + "its header gives colour type " + std::to_string(colour) + " with bit depth " +
           std::to_string(depth) + ", which no PNG picture has.";
  const int compression = static_cast<uint8_t>(head[26]), filter = static_cast<uint8_t>(head[27]),
            interlace = static_cast<uint8_t>(head[28]);
  if (compression != 0 || filter != 0 || interlace > 1)
    return damaged + "its header gives compression, filter and interlace methods " + std::to_string(compression) +
           ", " + std::to_string(filter) + " and " + std::to_string(interlace) + ", which no PNG picture has.";
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  // Besides refusing an empty picture, the upper bound keeps the product in the next test within
  // 64 signed bits.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
    return damaged + "its header gives a picture of " + size + " pixels.";
  // The same limit as in DecodePng, found here before the rest of the data is read. The text does
  // not call the file damaged, as such a picture may be well formed.
  if (int64_t{width} * int64_t{height} > MaxPictureBytes / 4)
    return "The PNG picture of " + size + " pixels is larger than a picture may be (" +
           std::to_string(MaxPictureBytes) + " bytes at four bytes a pixel).";
  const int64_t most = LargestPngBytes(width, height, channels * depth);
  if (fileBytes > most)
    return damaged + "its " + std::to_string(fileBytes) + " bytes are more than a PNG picture of " + size +
           " pixels can take (" + std::to_string(most) + ").";
  return {};
}

std::string PngHeadFault(TStream& stream, int64_t fileBytes) {
  const int64_t start = stream.Position();
  char head[PngHeadBytes] = {};
  const int64_t got = stream.Read(head, static_cast<int64_t>(sizeof head));
  // Set back before judging, so the caller finds the stream where it was whatever the answer. A
  // short read is told by got, not by the zeros left in head.
  stream.SetPosition(start);
  return PngHeadFault(head, static_cast<size_t>(std::max<int64_t>(got, 0)), fileBytes);
}

// Checks where chunks begin and end, not their check sums or contents. Data that stops exactly
// after a chunk without an IEND passes here; DecodePng then fails when it asks for more.
std::string PngChunkFault(const char* data, size_t size) {
  if (!StartsAsPng(data, size)) return {};
  size_t at = kPngSignatureSize;
  while (at < size) {
    // The length and the type come first, the data and a 4-byte check sum after them.
    if (size - at < 8) return "The PNG picture ends inside the chunk at byte " + std::to_string(at) + ".";
    const uint32_t length = BigEndian32(data + at);
    const size_t follow = size - at - 8;
    // Added in 64 bits: in 32 bits a length of 0xFFFFFFFF plus 4 would wrap to 3 and pass.
    if (uint64_t{length} + 4 > uint64_t{follow})
      return "The PNG picture is damaged: the chunk at byte " + std::to_string(at) + " claims " +
             std::to_string(length) + " bytes and its check sum, and only " + std::to_string(follow) +
             " bytes follow.";
    // Bytes behind the end chunk are not looked at, so other data may follow the picture in the
    // stream.
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return {};
    // The 12 are the length, type and check sum, 4 bytes each. The header chunk at 8 with 13 bytes
    // of data leads to 8 + 12 + 13 = 33. The test above has shown that these bytes exist, so at
    // never passes size.
    at += 12 + size_t{length};
  }
  return {};
}

const TGraphicClass& TPngImage::StaticClass() {
  static const TGraphicClass info{QStringLiteral("TPngImage"), [] { return std::unique_ptr<TGraphic>(new TPngImage); }};
  return info;
}

// The type and size are checked before any field changes. A new palette picture has no entries:
// its pixels read as black, and SaveToStream refuses it until SetPalette has been called.
void TPngImage::CreateBlank(uint8_t colorType, int bitDepth, int width, int height) {
  const bool lowDepth = bitDepth == 1 || bitDepth == 2 || bitDepth == 4;
  const bool valid = (colorType == COLOR_GRAYSCALE || colorType == COLOR_PALETTE) ? (lowDepth || bitDepth == 8)
                     : (colorType == COLOR_RGB || colorType == COLOR_RGBALPHA || colorType == COLOR_GRAYSCALEALPHA)
                         ? bitDepth == 8
                         : false;
  if (!valid)
    throw EInvalidGraphic("Invalid PNG colour type " + std::to_string(colorType) + " with bit depth " +
                          std::to_string(bitDepth));
  CheckPictureSize(width, height, 4);
  header_ = {width, height, colorType, static_cast<uint8_t>(bitDepth)};
  pixels_.assign(static_cast<size_t>(LineBytes(colorType, bitDepth, width) * height), 0);
  alpha_.assign(HasAlpha(colorType) ? static_cast<size_t>(int64_t{width} * height) : 0, 0);
  palette_.clear();
  transparency_.clear();
  NotifyChanged();
}

int TPngImage::RowBytes() const { return static_cast<int>(LineBytes(header_.ColorType, header_.BitDepth, header_.Width)); }

// The pointer leads into pixels_ and must not be kept across a call that replaces the picture,
// such as Resize or LoadFromStream. Writing through it does not call NotifyChanged.
uint8_t* TPngImage::ScanLine(int row) {
  if (row < 0 || row >= header_.Height) throw EInvalidGraphicOperation("Scan line index out of range");
  return pixels_.data() + static_cast<size_t>(RowBytes()) * row;
}

// The type is asked first, so a picture without alpha gives nullptr for any row, even one outside
// it.
uint8_t* TPngImage::AlphaScanline(int row) {
  if (!HasAlpha(header_.ColorType)) return nullptr;
  if (row < 0 || row >= header_.Height) throw EInvalidGraphicOperation("Scan line index out of range");
  return alpha_.data() + static_cast<size_t>(header_.Width) * row;
}

TColor TPngImage::Pixels(int x, int y) const {
  if (x < 0 || y < 0 || x >= header_.Width || y >= header_.Height) return clNone;
  const uint8_t* line = pixels_.data() + static_cast<size_t>(RowBytes()) * y;
  switch (header_.ColorType) {
    case COLOR_RGB:
    case COLOR_RGBALPHA: return RGB(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
    case COLOR_GRAYSCALEALPHA: return RGB(line[x], line[x], line[x]);
    case COLOR_GRAYSCALE: {
      // The largest sample the depth allows, which maps to 255. At 2 bits it is 3, so a sample of
      // 2 becomes 2 * 255 / 3 = 170.
      const unsigned top = (1u << header_.BitDepth) - 1;
      const auto grey = static_cast<uint8_t>(Sample(line, x, header_.BitDepth) * 255 / top);
      return RGB(grey, grey, grey);
    }
    default: {
      const unsigned index = Sample(line, x, header_.BitDepth);
      // A sample can name an entry the palette does not have, because neither SetPalette nor
      // writing to a scan line checks one against the other.
      if (index >= palette_.size()) return clBlack;
      return RGB(palette_[index].Red, palette_[index].Green, palette_[index].Blue);
    }
  }
}

// The entries are taken whatever the colour type. Cutting the transparencies keeps them no longer
// than the palette, as SaveToStream hands both tables to libpng.
void TPngImage::SetPalette(std::vector<TPngPaletteEntry> palette) {
  if (palette.size() > 256) palette.resize(256);
  palette_ = std::move(palette);
  if (transparency_.size() > palette_.size()) transparency_.resize(palette_.size());
  NotifyChanged();
}

uint8_t TPngImage::TransparencyForEntry(int index) const {
  return index >= 0 && static_cast<size_t>(index) < transparency_.size() ? transparency_[index] : 255;
}

void TPngImage::SetTransparencyForEntry(int index, uint8_t alpha) {
  if (index < 0 || static_cast<size_t>(index) >= palette_.size()) return;
  // The table grows only as far as needed, and the gap is filled as opaque: setting entry 3 of an
  // empty table gives entries 0 to 2 the value 255.
  if (transparency_.size() <= static_cast<size_t>(index)) transparency_.resize(index + 1, 255);
  transparency_[index] = alpha;
  NotifyChanged();
}

// The new buffers are built aside while header_ still describes the old ones; header and buffers
// change together at the end. The palette and its transparencies are untouched.
void TPngImage::Resize(int width, int height) {
  CheckPictureSize(width, height, 4);
  const int64_t oldLine = RowBytes();
  const int64_t newLine = LineBytes(header_.ColorType, header_.BitDepth, width);
  std::vector<uint8_t> pixels(static_cast<size_t>(newLine * height), 0);
  std::vector<uint8_t> alpha(HasAlpha(header_.ColorType) ? static_cast<size_t>(int64_t{width} * height) : 0, 0);
  const int keepRows = std::min(height, header_.Height);
  const int keepColumns = std::min(width, header_.Width);
  for (int y = 0; y < keepRows; ++y) {
    const uint8_t* from = pixels_.data() + oldLine * y;
    uint8_t* to = pixels.data() + newLine * y;
    const int64_t whole = LineBytes(header_.ColorType, header_.BitDepth, keepColumns);
    std::copy(from, from + whole, to);
    // A packed line's last byte may hold pixels past the kept columns: clear them.
    const int64_t bits = int64_t{keepColumns} * header_.BitDepth;
    // Keeping 10 pixels of 1 bit copies 2 bytes, with 2 bits wanted in the last. 0xFF00 >> 2 is
    // 0x3FC0, whose low byte 0xC0 keeps just the top two. Otherwise old pixels would show up in a
    // widened picture.
    if ((header_.ColorType == COLOR_GRAYSCALE || header_.ColorType == COLOR_PALETTE) && bits % 8 != 0)
      to[whole - 1] = static_cast<uint8_t>(to[whole - 1] & (0xFF00u >> (bits % 8)));
    if (!alpha.empty())
      std::copy(alpha_.data() + int64_t{header_.Width} * y, alpha_.data() + int64_t{header_.Width} * y + keepColumns,
                alpha.data() + int64_t{width} * y);
  }
  header_.Width = width;
  header_.Height = height;
  pixels_ = std::move(pixels);
  alpha_ = std::move(alpha);
  NotifyChanged();
}

// Works on locals until the picture is complete, so a throw at any stage leaves the fields alone.
// The stream, though, may by then have moved.
void TPngImage::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const int64_t left = stream.Size() - start;
  // The head before the rest: data that does not start as a PNG, or that
  // cannot be the picture its header gives (a large file of zeros behind a
  // signature), is refused before it is read whole.
  char head[PngHeadBytes] = {};
  const int64_t headRead = stream.Read(head, static_cast<int64_t>(sizeof head));
  // Back to the signature, since the full read below takes the head again and the decoder needs
  // it.
  stream.SetPosition(start);
  if (!StartsAsPng(head, static_cast<size_t>(std::max<int64_t>(headRead, 0))))
    throw EInvalidGraphic("PNG error: not a PNG picture");
  if (const std::string fault = PngHeadFault(head, static_cast<size_t>(headRead), left); !fault.empty())
    throw EInvalidGraphic(fault);
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(std::max<int64_t>(left, 0)));
  } catch (const std::bad_alloc&) {
    throw EInvalidGraphic("PNG error: there is not enough memory for its " + std::to_string(left) + " bytes");
  }
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), left);
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  // Has to come before DecodePng, which would let libpng act on the lengths the chunks claim.
  if (const std::string fault = PngChunkFault(data, bytes.size()); !fault.empty()) throw EInvalidGraphic(fault);
  TPngSource source{bytes.data(), bytes.size(), 0};
  TPngDecoded decoded;
  TPngError error;
  bool decodedWhole = false;
  // The containers DecodePng fills can run out of memory with a C++ exception, apart from libpng's
  // own errors; both end as EInvalidGraphic.
  try {
    decodedWhole = DecodePng(&source, &decoded, &error);
  } catch (const std::bad_alloc&) {
    throw EInvalidGraphic("PNG error: there is not enough memory for its picture");
  }
  if (!decodedWhole) throw EInvalidGraphic(std::string("PNG error: ") + error.text);
  // Unread bytes behind the picture stay in the stream.
  stream.SetPosition(stream.Position() - static_cast<int64_t>(bytes.size() - source.pos));

  const TPngHeader& header = decoded.header;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> alpha;
  // One channel means grey or palette samples, and RGB has no alpha: in these cases the decoded
  // rows already have the layout of pixels_ and are moved, not copied.
  if (decoded.channels == 1 || header.ColorType == COLOR_RGB) {
    pixels = std::move(decoded.rows);
  } else {
    // Colour or grey with alpha: the colour bytes to the line, alpha apart.
    const int colour = decoded.channels - 1;
    const size_t count = static_cast<size_t>(header.Width) * header.Height;
    pixels.resize(count * colour);
    alpha.resize(count);
    // With 4 channels, pixel 2 starts at byte 8 of the rows: its three colour bytes go to byte 6
    // of pixels and byte 11 becomes alpha[2]. Rows of 8-bit samples have no padding, so one index
    // runs through the whole picture.
    for (size_t i = 0; i < count; ++i) {
      std::memcpy(pixels.data() + i * colour, decoded.rows.data() + i * decoded.channels, colour);
      alpha[i] = decoded.rows[i * decoded.channels + colour];
    }
  }
  // From here on nothing can fail before the fields agree: the vectors are only moved.
  header_ = header;
  pixels_ = std::move(pixels);
  alpha_ = std::move(alpha);
  palette_ = std::move(decoded.palette);
  transparency_ = std::move(decoded.transparency);
  NotifyChanged();
}

// Writes what the fields hold and no more: other chunks of a loaded file, such as text, are not
// kept, and the result is not interlaced.
void TPngImage::SaveToStream(TStream& stream) {
  TPngEncoding encoding;
  encoding.header = header_;
  if (Empty()) throw EInvalidGraphic("PNG error: an empty picture cannot be saved");
  if (header_.ColorType == COLOR_PALETTE) {
    if (palette_.empty()) throw EInvalidGraphic("PNG error: a palette picture without a palette");
    for (const TPngPaletteEntry& entry : palette_) encoding.palette.push_back({entry.Red, entry.Green, entry.Blue});
    encoding.transparency = transparency_;
  }
  // The lines in the file's order: red first, alpha beside its colour.
  const int channels = header_.ColorType == COLOR_RGB ? 3
                       : header_.ColorType == COLOR_RGBALPHA ? 4
                       : header_.ColorType == COLOR_GRAYSCALEALPHA ? 2
                                                                    : 0;
  std::vector<uint8_t> lines;
  const size_t count = static_cast<size_t>(header_.Width) * header_.Height;
  size_t lineBytes = static_cast<size_t>(RowBytes());
  // Grey and palette lines are already packed as the file wants them.
  if (channels == 0) {
    lines = pixels_;
  } else {
    const int colour = HasAlpha(header_.ColorType) ? channels - 1 : channels;
    lines.resize(count * channels);
    // Undoes the split made on loading. colour is 3 or 1, and where a channel is left over, the
    // alpha byte goes right behind the colour.
    for (size_t i = 0; i < count; ++i) {
      uint8_t* to = lines.data() + i * channels;
      const uint8_t* from = pixels_.data() + i * colour;
      if (colour == 3) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
      } else {
        to[0] = from[0];
      }
      if (colour != channels) to[colour] = alpha_[i];
    }
    lineBytes = static_cast<size_t>(header_.Width) * channels;
  }
  // Taken only now that lines has its final size; a later change to it would leave these pointers
  // dangling.
  for (int y = 0; y < header_.Height; ++y) encoding.rowPointers.push_back(lines.data() + lineBytes * y);
  std::vector<uint8_t> file;
  TPngError error;
  // The whole file is built in memory first, so an encoding error puts nothing into the stream.
  if (!EncodePng(&encoding, &file, &error)) throw EInvalidGraphic(std::string("PNG error: ") + error.text);
  stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
}

void TPngImage::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* png = dynamic_cast<const TPngImage*>(&source)) {
    header_ = png->header_;
    pixels_ = png->pixels_;
    alpha_ = png->alpha_;
    palette_ = png->palette_;
    transparency_ = png->transparency_;
    NotifyChanged();
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    TBitmap copy;
    copy.Assign(*bitmap);
    const QImage image = copy.Image().convertToFormat(QImage::Format_RGB32);
    TPngImage made;
    // Built aside in a picture of its own; the Assign(made) below then takes the PNG branch, which
    // copies the fields and notifies once.
    made.CreateBlank(COLOR_RGB, 8, copy.Width(), copy.Height());
    for (int y = 0; y < made.Height(); ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      uint8_t* out = made.ScanLine(y);
      for (int x = 0; x < made.Width(); ++x) {
        out[3 * x] = static_cast<uint8_t>(qBlue(in[x]));
        out[3 * x + 1] = static_cast<uint8_t>(qGreen(in[x]));
        out[3 * x + 2] = static_cast<uint8_t>(qRed(in[x]));
      }
    }
    Assign(made);
    return;
  }
  TGraphic::Assign(source);
}

// Answers false for any target but a bitmap. Pixels does the conversion, so grey, palette and
// colour pictures all arrive as 24-bit colour, written blue first.
bool TPngImage::AssignTo(TGraphic& dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (!bitmap) return false;
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(header_.Width, header_.Height);
  for (int y = 0; y < header_.Height; ++y) {
    uint8_t* out = bitmap->ScanLine(y);
    for (int x = 0; x < header_.Width; ++x) {
      const TColor colour = Pixels(x, y);
      out[3 * x] = GetBValue(colour);
      out[3 * x + 1] = GetGValue(colour);
      out[3 * x + 2] = GetRValue(colour);
    }
  }
  return true;
}

// An empty picture gives a null image. ARGB32 takes colours not multiplied by alpha, so the values
// from Pixels go in as they are.
QImage TPngImage::DrawingImage() {
  if (Empty()) return {};
  QImage image(header_.Width, header_.Height, QImage::Format_ARGB32);
  for (int y = 0; y < header_.Height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    const uint8_t* line = pixels_.data() + static_cast<size_t>(RowBytes()) * y;
    for (int x = 0; x < header_.Width; ++x) {
      const TColor colour = Pixels(x, y);
      // Stays 255 for plain RGB and grey. A palette picture needs its sample once more, because
      // Pixels returns the colour and not the index that the transparency hangs on.
      int alpha = 255;
      if (HasAlpha(header_.ColorType))
        alpha = alpha_[static_cast<size_t>(header_.Width) * y + x];
      else if (header_.ColorType == COLOR_PALETTE)
        alpha = TransparencyForEntry(static_cast<int>(Sample(line, x, header_.BitDepth)));
      out[x] = qRgba(GetRValue(colour), GetGValue(colour), GetBValue(colour), alpha);
    }
  }
  return image;
}
