#include "platform/ui/jpeg_image.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/bitmap_stream.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <limits>

const TGraphicClass& TJPEGImage::StaticClass() {
  static const TGraphicClass info{QStringLiteral("TJPEGImage"),
                                  [] { return std::unique_ptr<TGraphic>(new TJPEGImage); }};
  return info;
}

void TJPEGImage::SetCompressionQuality(int value) { quality_ = std::clamp(value, 1, 100); }

void TJPEGImage::LoadFromStream(TStream& stream) {
  const int64_t left = stream.Size() - stream.Position();
  if (left <= 0 || left > std::numeric_limits<int>::max()) throw EInvalidGraphic("JPEG error: no picture data");
  QByteArray bytes(static_cast<qsizetype>(left), Qt::Uninitialized);
  stream.ReadBuffer(bytes.data(), left);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The format is fixed: other picture data under a ".jpg" name is no JPEG.
  QImageReader reader(&buffer, "jpeg");
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (size.isValid()) CheckPictureSize(size.width(), size.height(), 4);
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
