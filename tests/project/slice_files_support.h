#pragma once
// Picture and slice-container files for the project tests: PNGs through the
// toolkit's encoder, containers laid out byte by byte, and the pixels a bitmap
// shows.

#include "raster/bitmap32.h"
#include "tests/platform/png_claims.h"
#include "tests/support/ui_test_support.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

namespace slice_files {

// A PNG of opaque pixels (0xAARRGGBB, rows top first).
inline QByteArray Png(int width, int height, const std::vector<uint32_t>& argb) {
  return EncodedPicture(width, height, argb, "PNG");
}

// A PNG of one pixel whose first chunk after the header is a text chunk that
// claims `claimed` bytes, followed by the picture's own chunks (a few dozen
// bytes in all). The decoder takes memory for a text chunk's claim before it
// finds the bytes missing: 2^31 - 1 made it take 2 GB.
inline QByteArray PngClaiming(uint32_t claimed) {
  return png_claims::WithChunkAfterHeader(Png(1, 1, {0xFF00FF00u}), claimed, "tEXt");
}

inline bool WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void PutInt64(QByteArray& bytes, int64_t at, int64_t value) {
  std::memcpy(bytes.data() + at, &value, 8);
}

inline int64_t Int64At(const QByteArray& bytes, int64_t at) {
  int64_t value = 0;
  std::memcpy(&value, bytes.constData() + at, 8);
  return value;
}

// The position of table entry i.
constexpr int64_t EntryAt(int i) { return 12 + 8 * int64_t{i}; }

// "SPNG", the count, count + 11 offsets, then the images in order; an empty image
// is not stored and its entry stays 0.
inline QByteArray Container(const std::vector<QByteArray>& images) {
  const int64_t count = int64_t(images.size());
  QByteArray bytes("SPNG");
  bytes.append(8 + 8 * (count + 11), '\0');
  PutInt64(bytes, 4, count);
  for (size_t i = 0; i < images.size(); ++i) {
    if (images[i].isEmpty()) continue;
    PutInt64(bytes, EntryAt(int(i)), bytes.size());
    bytes.append(images[i]);
  }
  return bytes;
}

inline std::vector<uint32_t> PixelsOf(const TCustomBitmap32& bitmap) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Pixel(x, y));
  return pixels;
}

}  // namespace slice_files
