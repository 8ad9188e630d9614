#pragma once
// TGraphic: a picture of some file format (bitmap, JPEG, PNG) that can be read
// from and written to its format's file bytes, copied into another graphic and
// drawn on a canvas. TGraphicClass names a graphic class and makes empty ones;
// picture_formats.h keeps the registered formats.
//
// Threads: whichever thread owns the graphic.

#include "platform/ui/component.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"

#include <QImage>
#include <QString>

#include <memory>

class TGraphic;

// A graphic class: its name (as TPicture's data stores it) and its maker.
struct TGraphicClass {
  QString Name;
  std::unique_ptr<TGraphic> (*Create)() = nullptr;
};

class TGraphic : public TObject {
public:
  virtual const TGraphicClass& ClassType() const = 0;
  QString ClassName() const { return ClassType().Name; }

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;

  // The format's file bytes from the stream's position. Data that is not a
  // valid picture of the format throws EInvalidGraphic (a stream that ends
  // early may throw EReadError); the graphic then stays as it was.
  virtual void LoadFromStream(TStream& stream) = 0;
  // The format's file bytes at the stream's position.
  virtual void SaveToStream(TStream& stream) = 0;
  // The same for a whole file. A file that cannot be opened throws EFOpenError;
  // an invalid picture throws EInvalidGraphic whose text names the file, with
  // the reason alone in its Reason().
  void LoadFromFile(const QString& fileName);
  // Writes through a replacing file: a failed save keeps the old file.
  void SaveToFile(const QString& fileName);

  // Takes the picture of source: a graphic of the same class copies it, another
  // class converts it when either side knows how (AssignTo), else EConvertError
  // "Cannot assign a <source class> to a <this class>." (RaiseAssignError).
  virtual void Assign(const TGraphic& source);

  // The picture as drawn on a canvas, alpha included (a null image when empty).
  virtual QImage DrawingImage() = 0;

  // After every change of the picture.
  TNotifyEvent OnChange;
  // The file LoadFromFile last read the picture from, as its open file showed
  // it (whatever its name leads to by now); Exists false before any.
  const TDiskStamp& LoadedFrom() const { return loadedFrom_; }

protected:
  // Puts this picture into dest when this class knows dest's class; false when not.
  virtual bool AssignTo(TGraphic& dest) const;
  // Copies a graphic of the same class; false when this class cannot.
  virtual bool AssignSame(const TGraphic& source);
  void NotifyChanged() {
    if (OnChange) OnChange(this);
  }

private:
  TDiskStamp loadedFrom_;
};
