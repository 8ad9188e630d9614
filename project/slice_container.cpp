#include "project/slice_container.h"

#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/rtl/replacing_file.h"
#include "raster/bitmap32.h"

#include <QByteArray>

#include <cstdint>
#include <exception>
#include <optional>

namespace {

constexpr int64_t SpngTableStart = 12;
// The table holds this many entries beyond the image count.
constexpr int64_t SpngSpareEntries = 11;

bool IsPngData(const QByteArray& data) {
  static const char signature[] = "\x89PNG\r\n\x1a\n";
  return data.size() > 8 && data.startsWith(QByteArray::fromRawData(signature, 8));
}

// The checked bytes of image `index`, or nothing.
std::optional<QByteArray> ReadSpngImageBytes(const QString& fileName, int index) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = stream.Size();
    if (size < SpngTableStart) return std::nullopt;
    char magic[4];
    stream.ReadBuffer(magic, 4);
    if (QByteArray(magic, 4) != "SPNG") return std::nullopt;
    const int64_t count = stream.ReadValue<int64_t>();
    // The whole table inside the file, without overflow: 12 + 8 (count + 11) <= size.
    if (count < 1 || count > (size - SpngTableStart) / 8 - SpngSpareEntries) return std::nullopt;
    if (index < 0 || index >= count) return std::nullopt;
    const int64_t tableEnd = SpngTableStart + 8 * (count + SpngSpareEntries);

    stream.SetPosition(SpngTableStart + 8 * int64_t{index});
    const int64_t start = stream.ReadValue<int64_t>();
    const int64_t next = stream.ReadValue<int64_t>();
    const int64_t end = next == 0 ? size : next;
    if (start < tableEnd || end <= start || end > size) return std::nullopt;

    QByteArray bytes(end - start, Qt::Uninitialized);
    stream.SetPosition(start);
    stream.ReadBuffer(bytes.data(), bytes.size());
    if (!IsPngData(bytes)) return std::nullopt;
    return bytes;
  } catch (const EStreamError&) {
    return std::nullopt;
  }
}

bool DecodePng(TCustomBitmap32& bitmap, const QByteArray& bytes) {
  if (!IsPngData(bytes)) return false;
  try {
    bitmap.LoadFromBytes(bytes);
    return true;
  } catch (const std::exception&) {  // not decodable, or too large to hold
    return false;
  }
}

}  // namespace

bool LoadSpngImage(TCustomBitmap32& bitmap, const QString& fileName, int index) {
  const std::optional<QByteArray> bytes = ReadSpngImageBytes(fileName, index);
  return bytes && DecodePng(bitmap, *bytes);
}

bool ExtractSpngImage(const QString& fileName, int index, const QString& pngFileName) {
  const std::optional<QByteArray> bytes = ReadSpngImageBytes(fileName, index);
  if (!bytes) return false;
  TBitmap32 check;
  if (!DecodePng(check, *bytes)) return false;
  try {
    WriteFileReplacing(pngFileName, [&](TStream& out) { out.WriteBuffer(bytes->constData(), bytes->size()); });
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

bool LoadPngImage(TCustomBitmap32& bitmap, const QString& fileName) {
  TMemoryStream file;
  try {
    file.LoadFromFile(fileName);
  } catch (const EStreamError&) {
    return false;
  }
  return DecodePng(bitmap, file.Bytes());
}
