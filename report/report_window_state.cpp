/*
 * Fills the starting record field by field and leaves the other members as TShapeRec makes them;
 * each new TNewShapeDefaults begins with its own copy.
 */
#include "report/report_window_state.h"

TShapeRec FirstNewShapeRec() {
  TShapeRec r;
  r.PenSize = 1;
  r.PenColor = clBlack;
  r.PenStyle = psSolid;
  r.BrushColor = static_cast<TColor>(0xFFFFFF);
  r.BrushStyle = bsSolid;
  r.FontHeight = 18;
  r.FontWidth = 9;
  r.FontWeight = 300;
  r.FontEscapement = 0;
  r.FontBKMode = true;
  r.FontFaceName = QStringLiteral("Arial");
  r.FontStroka = QStringLiteral("Text");
  r.SizeTextInRect = false;
  return r;
}
