/*
 * Grabs a control's widget, encodes it as PNG in memory and only then writes the file, so a failed
 * grab or encoding leaves an existing file untouched.
 */
#include "platform/ui/form_image.h"

#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/controls.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QWidget>

bool SaveControlImagePng(TWinControl& control, const QString& fileName) {
  QWidget* widget = control.Widget();
  if (!widget) return false;
  const QImage image = widget->grab().toImage();
  if (image.isNull()) return false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  try {
    WriteFileReplacing(fileName, [&bytes](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
  } catch (const EStreamError&) {
    // Only stream errors become false; exceptions of unrelated types reach the caller.
    return false;
  }
  return true;
}
