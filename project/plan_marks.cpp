/*
 * Draws one plan marker from a ready-made record of pixels, colours and flags, without looking at
 * the profile behind it. DrawPlanMark picks the shape by kind; PlanPen resets the pen and clears
 * the brush first, so nothing from the previous mark carries over, and PlanLabel adds the text
 * last.
 */
#include "project/plan_marks.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/canvas.h"

namespace {

void PlanPen(TCanvas& canvas, TColor color, int width) {
  canvas.Pen()->SetColor(color);
  canvas.Pen()->SetWidth(width);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetDashPattern({});
  canvas.Brush()->SetStyle(bsClear);
}

void PlanLabel(TCanvas& canvas, const TPlanMark& mark, TColor color) {
  if (!mark.Labelled) return;
  // The surface symbol leaves a solid yellow brush, which would otherwise fill the text
  // background.
  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->SetColor(color);
  canvas.TextOut(mark.X + 8, mark.Y + 2, mark.Label);
}

}  // namespace

void DrawPlanMark(TCanvas& canvas, const TPlanMark& mark) {
  const int32_t px = mark.X, py = mark.Y;
  switch (mark.Kind) {
    case pmkObject:
      PlanPen(canvas, mark.Color, 2);
      if (mark.Selected)
        canvas.Ellipse(px - 4, py - 3, px + 6, py + 7);
      else
        canvas.Ellipse(px - 2, py - 1, px + 4, py + 5);
      canvas.MoveTo(px - mark.dX, py + 2 - mark.dY);
      canvas.LineTo(px + 1 + mark.dX, py + 2 + mark.dY);
      PlanLabel(canvas, mark, mark.Color);
      break;
    case pmkSurface: {
      if (mark.Selected) {
        PlanPen(canvas, clRed, 1);
        canvas.Brush()->SetColor(clRed);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Rectangle(px - 10, py - 9, px + 12, py + 13);
      }
      PlanPen(canvas, clBlack, 1);
      // PlanPen has just cleared the brush, so the fill is set after it.
      canvas.Brush()->SetColor(clYellow);
      canvas.Brush()->SetStyle(bsSolid);
      const int32_t dX = mark.dX, dY = mark.dY;
      // The tip sits on the marker and the base lies back along (dX, dY). With dX = 8 and dY = 0
      // the base corners are 8 pixels left, 8 above and 8 below.
      canvas.Polygon({TPoint{px + 1, py + 2}, TPoint{px + 1 + dY - dX, py + 2 - dY - dX},
                      TPoint{px + 1 - dX - dY, py + 2 + dX - dY}});
      PlanLabel(canvas, mark, clBlack);
      break;
    }
    case pmkPolyNode:
      PlanPen(canvas, mark.Color, 3);
      if (mark.Selected)
        canvas.Rectangle(px - 3, py - 2, px + 5, py + 6);
      else
        canvas.Rectangle(px, py, px + 4, py + 4);
      PlanLabel(canvas, mark, mark.Color);
      break;
    case pmkPolyLineNode:
      PlanPen(canvas, mark.Color, 3);
      if (mark.FromPrevious) {
        // The node before may lie far off the plan, its pixel saturated.
        canvas.MoveTo(SaturateToInt32(int64_t{mark.PrevX} + 1), SaturateToInt32(int64_t{mark.PrevY} + 2));
        canvas.LineTo(px + 1, py + 2);
      }
      if (mark.Selected) canvas.Rectangle(px - 3, py - 2, px + 5, py + 6);
      PlanLabel(canvas, mark, mark.Color);
      break;
  }
}
