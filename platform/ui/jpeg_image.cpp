#include "platform/ui/jpeg_image.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/bitmap_stream.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// The frame header of a JPEG: the picture's size and components, and the
// stream position just past the header.
struct TJpegFrame {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  int64_t End = 0;  // from the start of the JPEG data
};

// Bytes read from a stream a block at a time, so that the markers are walked
// without a call per byte; a skip past the block seeks.
class TJpegMarkerReader {
public:
  explicit TJpegMarkerReader(TStream& stream) : stream_(stream), start_(stream.Position()) {}

  // The offset from the start of the JPEG data.
  int64_t Offset() const { return consumed_ + pos_; }
  uint8_t Byte() {
    if (pos_ == count_) Fill();
    return block_[pos_++];
  }
  int Word() {
    const int high = Byte();
    return (high << 8) | Byte();
  }
  void Skip(int64_t count) {
    if (count <= count_ - pos_) {
      pos_ += static_cast<int>(count);
      return;
    }
    const int64_t to = Offset() + count;
    consumed_ = to;
    pos_ = count_ = 0;
    stream_.SetPosition(start_ + to);
  }

private:
  void Fill() {
    consumed_ += count_;
    pos_ = 0;
    count_ = static_cast<int>(stream_.Read(block_, sizeof block_));
    if (count_ <= 0) {
      count_ = 0;
      throw EInvalidGraphic("JPEG error: the picture ends inside its headers");
    }
  }

  TStream& stream_;
  int64_t start_;
  int64_t consumed_ = 0;
  uint8_t block_[4096];
  int pos_ = 0;
  int count_ = 0;
};

// Walks the segments from the start-of-image marker through the frame header
// to the start of the first scan: a marker must stand wherever one segment
// ends, so that a file whose headers are followed by anything else (a body of
// zeros) is refused from its head, before its bulk is read.
TJpegFrame ReadJpegFrame(TStream& stream) {
  TJpegMarkerReader in(stream);
  if (in.Byte() != 0xFF || in.Byte() != 0xD8) throw EInvalidGraphic("JPEG error: not a JPEG picture");
  std::optional<TJpegFrame> frame;
  for (;;) {
    if (in.Byte() != 0xFF)
      throw EInvalidGraphic("JPEG error: no marker at byte " + std::to_string(in.Offset() - 1));
    uint8_t marker = in.Byte();
    while (marker == 0xFF) marker = in.Byte();  // fill bytes
    // Markers without a length.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker == 0xD9 || marker == 0xDA) {
      if (!frame) throw EInvalidGraphic("JPEG error: no frame header before the picture data");
      if (marker == 0xDA) return *frame;
      throw EInvalidGraphic("JPEG error: the picture ends before its picture data");
    }
    const int length = in.Word();
    if (length < 2) throw EInvalidGraphic("JPEG error: a segment of length " + std::to_string(length));
    // Start of frame: every 0xCn but the tables (C4, CC) and the reserved C8.
    if (!frame && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (length < 8) throw EInvalidGraphic("JPEG error: a frame header of length " + std::to_string(length));
      in.Byte();  // sample precision
      TJpegFrame read;
      read.Height = in.Word();
      read.Width = in.Word();
      read.Components = in.Byte();
      if (read.Width == 0 || read.Height == 0 || read.Components == 0)
        throw EInvalidGraphic("JPEG error: a picture of " + std::to_string(read.Width) + " x " +
                              std::to_string(read.Height) + " with " + std::to_string(read.Components) +
                              " components");
      in.Skip(length - 8);
      read.End = in.Offset();
      frame = read;
      continue;
    }
    in.Skip(length - 2);
  }
}

// The most bytes a JPEG of the frame's picture can take, generously: every
// 8 x 8 block of every component (its lines and columns padded to a whole
// unit of the largest sampling) coded at its longest, a 16-bit code and a
// 16-bit value for each coefficient with every byte an escaped 0xFF, each
// coefficient refined once per bit of a progressive picture; and 16 MiB of
// headers, tables and metadata (colour profiles, thumbnails).
int64_t LargestJpegBytes(const TJpegFrame& frame) {
  constexpr int64_t headerBytes = int64_t{16} << 20;
  constexpr int64_t blockBytes = 64 * 4 * 2 * 16;
  const int64_t blocks = (int64_t{frame.Width} + 31) / 32 * 4 * ((int64_t{frame.Height} + 31) / 32 * 4);
  return headerBytes + std::min<int64_t>(blocks * frame.Components * blockBytes, MaxPictureBytes);
}

}  // namespace

const TGraphicClass& TJPEGImage::StaticClass() {
  static const TGraphicClass info{QStringLiteral("TJPEGImage"),
                                  [] { return std::unique_ptr<TGraphic>(new TJPEGImage); }};
  return info;
}

void TJPEGImage::SetCompressionQuality(int value) { quality_ = std::clamp(value, 1, 100); }

void TJPEGImage::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const int64_t left = stream.Size() - start;
  if (left <= 0) throw EInvalidGraphic("JPEG error: no picture data");
  // The markers first: what is no JPEG, or holds more bytes than its picture
  // can, is refused before its data is read.
  const TJpegFrame frame = ReadJpegFrame(stream);
  CheckPictureSize(frame.Width, frame.Height, 4);
  const int64_t most = LargestJpegBytes(frame);
  if (left > most)
    throw EInvalidGraphic("JPEG error: " + std::to_string(left) + " bytes, more than a picture of " +
                          std::to_string(frame.Width) + " x " + std::to_string(frame.Height) + " can hold (" +
                          std::to_string(most) + ")");
  stream.SetPosition(start);
  QByteArray bytes(static_cast<qsizetype>(left), Qt::Uninitialized);
  stream.ReadBuffer(bytes.data(), left);
  // The decoder fills a cut picture with grey and calls it read; the end
  // marker tells. No compressed data holds its bytes (an 0xFF there is
  // followed by 0 or a restart number), nor do the headers after the frame.
  if (bytes.indexOf(QByteArrayView("\xFF\xD9", 2), static_cast<qsizetype>(frame.End)) < 0)
    throw EInvalidGraphic("JPEG error: the picture ends before its end marker");
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The format is fixed: other picture data under a ".jpg" name is no JPEG.
  QImageReader reader(&buffer, "jpeg");
  reader.setDecideFormatFromContent(false);
  QImage decoded;
  if (!reader.read(&decoded) || decoded.isNull())
    throw EInvalidGraphic("JPEG error: " + reader.errorString().toStdString());
  image_ = decoded.convertToFormat(QImage::Format_RGB32);
  bytes_ = bytes;
  NotifyChanged();
}

void TJPEGImage::SaveToStream(TStream& stream) {
  if (!bytes_.isEmpty()) stream.WriteBuffer(bytes_.constData(), bytes_.size());
}

void TJPEGImage::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&source)) {
    image_ = jpeg->image_;
    bytes_ = jpeg->bytes_;
    quality_ = jpeg->quality_;
    NotifyChanged();
    return;
  }
  if (auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    TBitmap copy;
    copy.Assign(*bitmap);
    QImage image = copy.Image().convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    if (!image.isNull()) {
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "jpeg");
      writer.setQuality(quality_);
      if (!writer.write(image)) throw EInvalidGraphic("JPEG error: " + writer.errorString().toStdString());
    }
    image_ = std::move(image);
    bytes_ = std::move(bytes);
    NotifyChanged();
    return;
  }
  TGraphic::Assign(source);
}

bool TJPEGImage::AssignTo(TGraphic& dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (!bitmap) return false;
  AssignTo(*bitmap);
  return true;
}

void TJPEGImage::AssignTo(TBitmap& bitmap) const {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(image_.width(), image_.height());
  for (int y = 0; y < image_.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < image_.width(); ++x) {
      out[3 * x] = static_cast<uint8_t>(qBlue(in[x]));
      out[3 * x + 1] = static_cast<uint8_t>(qGreen(in[x]));
      out[3 * x + 2] = static_cast<uint8_t>(qRed(in[x]));
    }
  }
}
