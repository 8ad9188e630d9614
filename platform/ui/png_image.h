#pragma once
// TPngImage: a PNG picture kept as the file's lines, read and written with
// libpng.
//
// Lines by colour type (Header().ColorType), rows top row first:
//   COLOR_RGB, COLOR_RGBALPHA       3 bytes a pixel: blue, green, red
//   COLOR_GRAYSCALE, COLOR_PALETTE  the file's packed samples (BitDepth 1, 2, 4
//                                   or 8 bits a pixel, the first pixel in the
//                                   most significant bits)
//   COLOR_GRAYSCALEALPHA            1 byte a pixel: the grey value
// The types with alpha keep it apart: one alpha line per row, a byte a pixel
// (AlphaScanline). 16-bit samples are read as 8 bits; a grey or RGB picture
// with one transparent colour is read with an alpha line. A palette picture
// has a transparency per entry (the file's tRNS), 255 where none is given.
//
// Threads: whichever thread owns the picture.

#include "platform/rtl/streams.h"
#include "platform/ui/control_types.h"
#include "platform/ui/graphic.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TBitmap;

inline constexpr uint8_t COLOR_GRAYSCALE = 0;
inline constexpr uint8_t COLOR_RGB = 2;
inline constexpr uint8_t COLOR_PALETTE = 3;
inline constexpr uint8_t COLOR_GRAYSCALEALPHA = 4;
inline constexpr uint8_t COLOR_RGBALPHA = 6;

// True when data starts with the PNG file signature.
bool StartsAsPng(const char* data, size_t size);

// A PNG file's chunks, walked before any decoder sees them. Each chunk states
// its length, and a decoder takes memory for what a chunk claims before it
// finds the bytes missing: a file of a few dozen bytes whose text chunk claimed
// 2^31 - 1 bytes took 2 GB and seconds. Every chunk up to IEND must lie whole
// (its data and its check sum) in the bytes there are. What is wrong, naming
// the chunk; empty when the chunks hold or the bytes are no PNG file at all.
std::string PngChunkFault(const char* data, size_t size);

// The bytes a PNG file's head takes: the signature and the whole first chunk,
// which must be the picture's header (IHDR).
inline constexpr size_t PngHeadBytes = 8 + 8 + 13 + 4;

// A PNG file's head, looked at before anything else of it is read: head holds
// its first headSize bytes, fileBytes is how long the file (the PNG data) is.
// The first chunk must be the header, 13 bytes long, of a picture of a kind
// there is (colour type, bit depth, compression, filter and interlace methods)
// and of a size there can be (1 pixel at least, four bytes a pixel within
// MaxPictureBytes), and the file no longer than a PNG of that picture can be
// (LargestPngBytes). What is wrong, naming it; empty when the head holds or the
// bytes are no PNG file at all.
std::string PngHeadFault(const char* head, size_t headSize, int64_t fileBytes);
// The same for the PNG data at the stream's position, fileBytes long: the head
// is read and the stream set back.
std::string PngHeadFault(TStream& stream, int64_t fileBytes);

// The most bytes a PNG file of a picture of width x height pixels of bitsPerPixel
// bits can take, generously: its filtered lines (interlaced, with their extra
// filter bytes) stored without compression, twice over for the blocks and
// chunks they are split into, and 16 MiB of other chunks (text, colour
// profiles, thumbnails).
int64_t LargestPngBytes(int64_t width, int64_t height, int bitsPerPixel);

struct TPngHeader {
  int Width = 0;
  int Height = 0;
  uint8_t ColorType = COLOR_RGB;
  uint8_t BitDepth = 8;
};

struct TPngPaletteEntry {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  bool operator==(const TPngPaletteEntry&) const = default;
};

class TPngImage : public TGraphic {
public:
  // Empty (0 x 0), RGB, 8 bits.
  TPngImage() = default;

  static const TGraphicClass& StaticClass();
  const TGraphicClass& ClassType() const override { return StaticClass(); }

  const TPngHeader& Header() const { return header_; }
  int Width() const override { return header_.Width; }
  int Height() const override { return header_.Height; }
  bool Empty() const override { return header_.Width == 0 || header_.Height == 0; }

  // A picture of the type, every sample and alpha 0, no palette. Bit depths:
  // 1, 2, 4 or 8 for grey and palette pictures, 8 for the others; anything
  // else, or a picture past MaxPictureBytes, throws EInvalidGraphic.
  void CreateBlank(uint8_t colorType, int bitDepth, int width, int height);

  // Bytes of one line (see above).
  int RowBytes() const;
  // The line of row (0 = top); EInvalidGraphicOperation outside the picture.
  uint8_t* ScanLine(int row);
  // The alpha line of row; nullptr for a type without alpha.
  uint8_t* AlphaScanline(int row);
  // The colour at (x, y) as 0x00BBGGRR (red in the low byte); grey scaled to
  // 0..255; clNone outside the picture.
  TColor Pixels(int x, int y) const;

  // The palette of a COLOR_PALETTE picture (at most 256 entries); setting it
  // drops transparencies past its end.
  const std::vector<TPngPaletteEntry>& Palette() const { return palette_; }
  void SetPalette(std::vector<TPngPaletteEntry> palette);
  // 255 for an entry without one.
  uint8_t TransparencyForEntry(int index) const;
  // Ignored for an index outside the palette.
  void SetTransparencyForEntry(int index, uint8_t alpha);

  // The picture becomes width x height; what stays inside is kept, the new
  // pixels are transparent black (samples and alpha 0).
  void Resize(int width, int height);

  // The PNG file at the stream's position (to the stream's end). Its head is
  // looked at before the rest is read (PngHeadFault): data that does not start
  // with the PNG signature and the picture's header, a picture past
  // MaxPictureBytes or more bytes than a PNG of its picture can take are
  // refused at once. A stream that is not a valid PNG, is cut short, has a
  // chunk claiming more bytes than follow (PngChunkFault, checked before
  // decoding), or cannot be held in memory throws EInvalidGraphic; the picture
  // stays as it was.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;

  // Another PNG is copied; a bitmap becomes an RGB picture of its colours.
  void Assign(const TGraphic& source) override;
  QImage DrawingImage() override;

protected:
  // A bitmap becomes a 24-bit picture of the colours (alpha dropped).
  bool AssignTo(TGraphic& dest) const override;

private:
  TPngHeader header_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> alpha_;
  std::vector<TPngPaletteEntry> palette_;
  std::vector<uint8_t> transparency_;
};
