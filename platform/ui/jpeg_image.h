#pragma once
// TJPEGImage: a JPEG picture read from a file or a stream and drawn into a
// bitmap, as the programs open photographs and scanned plans.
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

private:
  QImage image_;
};
