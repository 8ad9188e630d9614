#pragma once
// TJPEGImage: a JPEG picture read from a file or a stream and drawn into a
// bitmap, as the programs open photographs and scanned plans, or taken from a
// bitmap and written with a chosen quality.
//
// Threads: whichever thread owns the picture.

#include "platform/rtl/streams.h"

#include <QImage>
#include <QString>

class TBitmap;

class TJPEGImage {
public:
  // Empty (0 x 0).
  TJPEGImage() = default;

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  bool Empty() const { return image_.isNull(); }

  // Decodes the JPEG data from the stream's position to its end. Data that is
  // not a decodable JPEG throws EInvalidGraphic; the picture stays as it was.
  void LoadFromStream(TStream& stream);
  // The same for a whole file; a file that cannot be opened throws EFOpenError.
  void LoadFromFile(const QString& fileName);

  // The bitmap becomes the picture: its size, 24 bits per pixel.
  void AssignTo(TBitmap& bitmap) const;
  // The picture becomes the bitmap's pixels (any pixel format).
  void Assign(const TBitmap& bitmap);
  // Encodes the picture as baseline JPEG at quality 1 .. 100 (clamped) and
  // writes it from the stream's position. An empty picture throws
  // EInvalidGraphic; a short write throws EWriteError.
  void SaveToStream(TStream& stream, int quality) const;

private:
  QImage image_;
};
