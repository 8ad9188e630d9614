#pragma once
// One fuzz input through the slice-container readers, shared by the libFuzzer
// target and the normal suite (tests/project/slice_container_fuzz_test.cpp).
//
// Input: byte 0 picks the image (mod 4, less 1: -1 to 2); the rest is the
// container file.
// Checked for every input:
// - LoadSpngImage and ExtractSpngImage agree on whether the image is there;
// - a refused image leaves the bitmap's size and pixels as they were and writes
//   no file;
// - a loaded image gives a bitmap with pixels, and the extracted file holds the
//   image's bytes as the container's table places them, every one of them:
//   from its start to the next image's start, or to the file's end when the
//   table holds no next one.
// The program writes no container from one it read: the extraction is the only
// writing of what was read.
//
// Needs the raster library started and a QApplication.

#include "project/slice_container.h"
#include "raster/bitmap32.h"
#include "tests/fuzz/fuzz_scratch_folder.h"

#include <QByteArray>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline std::string ReadSliceContainerOnce(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const int index = data[0] % 4 - 1;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const QString container = FuzzScratchFolder().filePath(QStringLiteral("input.spng"));
  const QString extracted = FuzzScratchFolder().filePath(QStringLiteral("extracted.png"));
  {
    QFile file(container);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return "the input could not be written";
  }
  QFile::remove(extracted);

  TBitmap32 bitmap;
  bitmap.SetSize(2, 1);
  const std::vector<TColor32> before{0x01020304u, 0x05060708u};
  bitmap.SetPixel(0, 0, before[0]);
  bitmap.SetPixel(1, 0, before[1]);
  const bool loaded = LoadSpngImage(bitmap, container, index);
  const bool written = ExtractSpngImage(container, index, extracted);
  if (loaded != written) return "loading and extracting disagree";
  if (!loaded) {
    if (bitmap.Width() != 2 || bitmap.Height() != 1 || bitmap.Pixel(0, 0) != before[0] || bitmap.Pixel(1, 0) != before[1])
      return "a refused image changed the bitmap";
    if (QFile::exists(extracted)) return "a refused image was written";
    return {};
  }
  if (bitmap.Empty()) return "a loaded image has no pixels";
  QFile file(extracted);
  if (!file.open(QIODevice::ReadOnly)) return "the extracted image is missing";
  const QByteArray image = file.readAll();
  if (!image.startsWith("\x89PNG\r\n\x1a\n")) return "the extracted image is no PNG";
  // The table's entries i and i + 1, little-endian 64-bit from byte 12.
  const auto entry = [&bytes](int64_t i) {
    const qsizetype at = static_cast<qsizetype>(12 + 8 * i);
    uint64_t value = 0;
    if (i >= 0 && at + 8 <= bytes.size()) std::memcpy(&value, bytes.constData() + at, 8);
    return static_cast<int64_t>(value);
  };
  const int64_t start = entry(index);
  const int64_t next = entry(int64_t{index} + 1);
  const int64_t end = next != 0 ? next : bytes.size();
  if (image != bytes.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start)))
    return "the extracted bytes are not the image's bytes as the table places them";
  return {};
}
