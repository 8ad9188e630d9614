#pragma once
// How wide a text is in a control's font (pixels), for laying out controls
// whose texts must fit at the program's font and in any language.
//
// Threads: user-interface thread only.

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

#include <QString>

inline int ControlTextWidth(TControl& control, const QString& text) {
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->Font()->Assign(*control.Font());
  return measure.Canvas()->TextWidth(text);
}
