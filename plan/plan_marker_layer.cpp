/*
 * Gathers the plan marks of every profile afresh on each paint and compares them, the picture size
 * and the font with what the overlay was last drawn from. Redraw runs only on a difference, then
 * the overlay is laid on the canvas and the pen, brush and font state is copied over, as direct
 * drawing would have left it.
 */
#include "plan/plan_marker_layer.h"

#include "platform/ui/canvas.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

namespace {

// A colour no mark sets: what stays unset after drawing them.
constexpr TColor kUnset = clNone;

}  // namespace

void TPlanMarkerLayer::Draw(TVandrelProject& project, TCanvas& canvas) {
  std::vector<TPlanMark> marks;
  marks.reserve(marks_.size());
  for (int s = 0; s < project.SitesCount(); ++s) {
    TSite* site = project.GetSite(s);
    site->LineMarker.clear();
    for (TProfile* p : site->Profiles()) p->PlanMarks(marks);
  }
  // The overlay and its marks stay untouched here, so the same marks coming back later need no
  // redraw.
  if (marks.empty()) return;
  int width = 0, height = 0;
  if (kept_ && TCanvasOverlay::PictureSize(canvas, width, height)) {
    if (!drawn_ || width != overlay_.Width() || height != overlay_.Height() || marks != marks_ ||
        !canvas.Font()->DrawsLike(font_)) {
      marks_ = std::move(marks);
      Redraw(canvas, width, height);
    }
    if (overlay_.LayOn(canvas)) {
      LeaveStateOn(canvas);
      return;
    }
    // The list may have been moved into marks_ above, so it is copied back before the direct
    // drawing below.
    marks = marks_;
  }
  for (const TPlanMark& mark : marks) DrawPlanMark(canvas, mark);
}

void TPlanMarkerLayer::Redraw(TCanvas& canvas, int width, int height) {
  overlay_.Clear(width, height);
  TCanvas& layer = *overlay_.Canvas();
  font_.Assign(*canvas.Font());
  layer.Font()->Assign(font_);
  // Both colours start at the sentinel, so LeaveStateOn can tell a colour set by a mark from one
  // to leave alone.
  layer.Font()->SetColor(kUnset);
  layer.Brush()->SetColor(kUnset);
  for (const TPlanMark& mark : marks_) DrawPlanMark(layer, mark);
  drawn_ = true;
  ++redraws_;
}

void TPlanMarkerLayer::LeaveStateOn(TCanvas& canvas) {
  // Every mark sets the whole pen and the brush's style; the brush's and the
  // font's colours only some do.
  TCanvas& layer = *overlay_.Canvas();
  canvas.Pen()->SetColor(layer.Pen()->Color());
  canvas.Pen()->SetWidth(layer.Pen()->Width());
  canvas.Pen()->SetStyle(layer.Pen()->Style());
  canvas.Pen()->SetDashPattern(layer.Pen()->DashPattern());
  canvas.Brush()->SetStyle(layer.Brush()->Style());
  if (layer.Brush()->Color() != kUnset) canvas.Brush()->SetColor(layer.Brush()->Color());
  if (layer.Font()->Color() != kUnset) canvas.Font()->SetColor(layer.Font()->Color());
  canvas.SetPenPos(layer.PenPos());
}
