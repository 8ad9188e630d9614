#include "platform/ui/jpeg_image.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/bitmap_stream.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

#include <limits>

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
  QImage decoded;
  if (!reader.read(&decoded) || decoded.isNull())
    throw EInvalidGraphic("JPEG error: " + reader.errorString().toStdString());
  image_ = decoded.convertToFormat(QImage::Format_RGB32);
}

void TJPEGImage::LoadFromFile(const QString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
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

void TJPEGImage::Assign(const TBitmap& bitmap) {
  TBitmap rgb;
  rgb.Assign(bitmap);
  rgb.SetPixelFormat(pf24bit);
  QImage image(rgb.Width(), rgb.Height(), QImage::Format_RGB32);
  for (int y = 0; y < rgb.Height(); ++y) {
    const uint8_t* in = rgb.ScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < rgb.Width(); ++x) out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
  }
  image_ = rgb.Empty() ? QImage() : image;
}

void TJPEGImage::SaveToStream(TStream& stream, int quality) const {
  if (image_.isNull()) throw EInvalidGraphic("JPEG error: no picture to write");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(std::clamp(quality, 1, 100));
  if (!writer.write(image_)) throw EInvalidGraphic("JPEG error: " + writer.errorString().toStdString());
  stream.WriteBuffer(bytes.constData(), bytes.size());
}
