#pragma once
// TPlanMarkerLayer: the markers of every site of a project on the plan chart,
// kept drawn in an overlay (platform/ui/canvas_overlay.h) that each paint lays
// over the plan. The overlay is drawn again only when a mark changes (a marker
// added, moved, recoloured, relabelled or selected, its site placed
// elsewhere, the view zoomed or moved, the chart resized) or the canvas's
// font does; either way the plan gets the pixels of drawing every mark
// straight onto it. A canvas without pixels (a printer page, a metafile) has
// them drawn straight.
//
// Threads: user-interface thread only.

#include "platform/ui/canvas_overlay.h"
#include "platform/ui/graphics.h"
#include "project/plan_marks.h"

#include <vector>

class TCanvas;
class TVandrelProject;

class TPlanMarkerLayer {
public:
  // The marks of every profile of every site (TProfile::PlanMarks, each
  // site's group lines started afresh) onto canvas. The pen, the brush and the
  // font's colour are left as the last mark drawn left them.
  void Draw(TVandrelProject& project, TCanvas& canvas);

  // Off: every paint draws each mark straight onto the canvas.
  bool Kept() const { return kept_; }
  void SetKept(bool value) { kept_ = value; }
  // How many times the overlay has been drawn.
  int Redraws() const { return redraws_; }

private:
  void Redraw(TCanvas& canvas, int width, int height);
  void LeaveStateOn(TCanvas& canvas);

  TCanvasOverlay overlay_;
  std::vector<TPlanMark> marks_;
  // The canvas font the overlay was drawn with.
  TFont font_;
  bool drawn_ = false;
  bool kept_ = true;
  int redraws_ = 0;
};
