#include "report/shape_mod.h"

void ResetShapeRec(TShapeRec& rec, int32_t num) {
  const bool bold = rec.FontBold;
  rec = TShapeRec{};
  rec.Num = num;
  rec.PenSize = 1;
  rec.PenColor = clBlack;
  rec.PenStyle = 0;
  rec.BrushColor = clWhite;
  rec.BrushStyle = 0;
  rec.FontHeight = 12;
  rec.FontWidth = 6;
  rec.FontWeight = 300;
  rec.FontBKMode = true;
  rec.FontFaceName = QStringLiteral("Tahoma");
  rec.FontBold = bold;
}
