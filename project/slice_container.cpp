#include "project/slice_container.h"

#include "platform/rtl/replacing_file.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/png_image.h"
#include "raster/bitmap32.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

RESOURCESTRING(SSliceSetNoHeader, "It is no slice set: it does not start with SPNG and its picture count.");
RESOURCESTRING(SSliceSetTableDamaged, "The slice set is damaged: its table of pictures does not fit in the file.");
RESOURCESTRING(SSliceSetNoPicture, "The slice set holds no picture %d.");
RESOURCESTRING(SSliceSetPictureDamaged, "The slice set is damaged: picture %d does not lie inside the file.");
RESOURCESTRING(SSliceNotPng, "It is no PNG picture.");

namespace {

// Tells why, when the caller asks.
void Refuse(QString* refusal, const QString& why) {
  if (refusal) *refusal = why;
}

constexpr int64_t SpngTableStart = 12;
// The table holds this many entries beyond the image count.
constexpr int64_t SpngSpareEntries = 11;

constexpr char PngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int64_t PngSignatureSize = 8;

bool IsPngData(const QByteArray& data) {
  return data.size() > PngSignatureSize && data.startsWith(QByteArray::fromRawData(PngSignature, PngSignatureSize));
}

// The picture of `size` bytes at the stream's position, read only once its
// head shows a PNG of a picture it can be (a file of zeros, with or without a
// signature, is not read whole to learn that it is none); nothing, and why,
// otherwise.
std::optional<QByteArray> ReadPngBytes(TStream& stream, int64_t size, QString* refusal) {
  char head[PngHeadBytes] = {};
  const int64_t got = size <= PngSignatureSize ? 0 : stream.Read(head, std::min<int64_t>(size, sizeof head));
  if (got < PngSignatureSize ||
      QByteArray::fromRawData(head, PngSignatureSize) != QByteArray::fromRawData(PngSignature, PngSignatureSize)) {
    Refuse(refusal, LoadResString(SSliceNotPng));
    return std::nullopt;
  }
  if (const std::string fault = PngHeadFault(head, static_cast<size_t>(got), size); !fault.empty()) {
    Refuse(refusal, QString::fromStdString(fault));
    return std::nullopt;
  }
  QByteArray bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc& e) {
    Refuse(refusal, FailureReason(e));
    return std::nullopt;
  }
  std::memcpy(bytes.data(), head, static_cast<size_t>(got));
  stream.ReadBuffer(bytes.data() + got, size - got);
  return bytes;
}

// The container's picture count once its header and table check out; nothing,
// and why, otherwise. The stream is left past the count.
std::optional<int64_t> ReadSpngCount(TStream& stream, QString* refusal) {
  const int64_t size = stream.Size();
  char magic[4] = {};
  if (size >= SpngTableStart) stream.ReadBuffer(magic, 4);
  if (size < SpngTableStart || QByteArray(magic, 4) != "SPNG") {
    Refuse(refusal, LoadResString(SSliceSetNoHeader));
    return std::nullopt;
  }
  const int64_t count = stream.ReadValue<int64_t>();
  // The whole table inside the file, without overflow: 12 + 8 (count + 11) <= size.
  if (count < 1 || count > (size - SpngTableStart) / 8 - SpngSpareEntries) {
    Refuse(refusal, LoadResString(SSliceSetTableDamaged));
    return std::nullopt;
  }
  return count;
}

// The checked bytes of image `index`, or nothing (and why).
std::optional<QByteArray> ReadSpngImageBytes(const QString& fileName, int index, QString* refusal) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = stream.Size();
    const std::optional<int64_t> count = ReadSpngCount(stream, refusal);
    if (!count) return std::nullopt;
    if (index < 0 || index >= *count) {
      Refuse(refusal, Format(LoadResString(SSliceSetNoPicture), {index}));
      return std::nullopt;
    }
    const int64_t tableEnd = SpngTableStart + 8 * (*count + SpngSpareEntries);

    stream.SetPosition(SpngTableStart + 8 * int64_t{index});
    const int64_t start = stream.ReadValue<int64_t>();
    const int64_t next = stream.ReadValue<int64_t>();
    const int64_t end = next == 0 ? size : next;
    if (start < tableEnd || end <= start || end > size) {
      Refuse(refusal, Format(LoadResString(SSliceSetPictureDamaged), {index}));
      return std::nullopt;
    }
    stream.SetPosition(start);
    return ReadPngBytes(stream, end - start, refusal);
  } catch (const std::exception& e) {  // cannot be opened, ends early, or too large to hold
    Refuse(refusal, FailureReason(e));
    return std::nullopt;
  }
}

bool DecodePng(TCustomBitmap32& bitmap, const QByteArray& bytes, QString* refusal) {
  if (!IsPngData(bytes)) {
    Refuse(refusal, LoadResString(SSliceNotPng));
    return false;
  }
  try {
    bitmap.LoadFromBytes(bytes);
    return true;
  } catch (const std::exception& e) {  // not decodable, or too large to hold
    Refuse(refusal, FailureReason(e));
    return false;
  }
}

}  // namespace

bool LoadSpngImage(TCustomBitmap32& bitmap, const QString& fileName, int index, QString* refusal) {
  const std::optional<QByteArray> bytes = ReadSpngImageBytes(fileName, index, refusal);
  return bytes && DecodePng(bitmap, *bytes, refusal);
}

bool ExtractSpngImage(const QString& fileName, int index, const QString& pngFileName) {
  const std::optional<QByteArray> bytes = ReadSpngImageBytes(fileName, index, nullptr);
  if (!bytes) return false;
  TBitmap32 check;
  if (!DecodePng(check, *bytes, nullptr)) return false;
  try {
    WriteFileReplacing(pngFileName, [&](TStream& out) { out.WriteBuffer(bytes->constData(), bytes->size()); });
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

bool LoadPngImage(TCustomBitmap32& bitmap, const QString& fileName, QString* refusal) {
  std::optional<QByteArray> bytes;
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    bytes = ReadPngBytes(stream, stream.Size(), refusal);
  } catch (const std::exception& e) {  // cannot be opened, ends early, or too large to hold
    Refuse(refusal, FailureReason(e));
    return false;
  }
  return bytes && DecodePng(bitmap, *bytes, refusal);
}

std::optional<int64_t> SpngImageCount(const QString& fileName) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    return ReadSpngCount(stream, nullptr);
  } catch (const EStreamError&) {
    return std::nullopt;
  }
}
