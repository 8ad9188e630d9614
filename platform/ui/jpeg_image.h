#pragma once
// TJPEGImage: a JPEG picture read from a file or a stream and drawn into a
// bitmap, as the programs open photographs and scanned plans.
//
// A loaded picture keeps the file bytes it came from and writes them back
// unchanged; a picture taken from a bitmap is compressed at CompressionQuality.
//
// Threads: whichever thread owns the picture.

#include "platform/rtl/streams.h"
#include "platform/ui/graphic.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class TBitmap;

class TJPEGImage : public TGraphic {
public:
  // Empty (0 x 0), quality 90.
  TJPEGImage() = default;

  static const TGraphicClass& StaticClass();
  const TGraphicClass& ClassType() const override { return StaticClass(); }

  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  bool Empty() const override { return image_.isNull(); }

  // 1 (smallest) .. 100 (best); used when the picture is next compressed.
  int CompressionQuality() const { return quality_; }
  void SetCompressionQuality(int value);

  // Decodes the JPEG data from the stream's position to its end. The markers
  // up to the frame header are read first: data that does not start as a JPEG,
  // a picture past MaxPictureBytes, or more bytes than a JPEG of the frame's
  // size can take are refused before the rest is read. These, data cut before
  // its end marker, and data that does not decode throw EInvalidGraphic with
  // the reason; the picture stays as it was.
  void LoadFromStream(TStream& stream) override;
  // The JPEG file bytes; nothing for an empty picture.
  void SaveToStream(TStream& stream) override;

  // Another JPEG picture is copied (its bytes too); a bitmap is compressed.
  void Assign(const TGraphic& source) override;
  // The bitmap becomes the picture: its size, 24 bits per pixel.
  void AssignTo(TBitmap& bitmap) const;

  QImage DrawingImage() override { return image_; }

protected:
  bool AssignTo(TGraphic& dest) const override;

private:
  QImage image_;
  QByteArray bytes_;
  int quality_ = 90;
};
