#pragma once
// TPicture: holds at most one graphic of any registered class, loads it from a
// file by its extension and keeps it in a property's binary form.
//
// Data (ReadData / WriteData), little-endian:
//   class name   1-byte length, then that many 8-bit characters ("TBitmap",
//                "TJPEGImage", "TPngImage"); empty for an empty picture, and
//                then nothing follows
//   byte count   32-bit unsigned
//   bytes        the graphic's file bytes (SaveToStream)
//
// Threads: whichever thread owns the picture.

#include "platform/rtl/streams.h"
#include "platform/ui/component.h"

#include <QString>

#include <memory>

class TGraphic;

class TPicture : public TObject {
public:
  TPicture();
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // nullptr while empty.
  TGraphic* Graphic() const { return graphic_.get(); }
  // A copy of value (of value's class); nullptr empties the picture.
  void SetGraphic(const TGraphic* value);
  int Width() const;
  int Height() const;

  void Assign(const TPicture& source);

  // A graphic of the class registered for the file's extension (compared
  // regardless of letter case). An unknown extension throws EInvalidGraphic
  // "Unknown picture file extension (.ext)"; a file that cannot be read or
  // decoded throws what the graphic throws. The picture stays as it was.
  void LoadFromFile(const QString& fileName);
  // The graphic's SaveToFile; an empty picture writes nothing.
  void SaveToFile(const QString& fileName);

  void WriteData(TStream& stream) const;
  // An unknown class name, or a byte count past the stream's end, throws
  // EReadError; a graphic that cannot read its bytes throws its error. The
  // picture stays as it was.
  void ReadData(TStream& stream);

  // After every change of the picture or of its graphic.
  TNotifyEvent OnChange;

private:
  void Take(std::unique_ptr<TGraphic> graphic);
  void Changed();

  std::unique_ptr<TGraphic> graphic_;
};
