// TProfileMarks: the markers and polylines drawn over the profile's strip, and
// the base line's column.

#include "platform/rtl/rounding.h"
#include "platform/ui/canvas.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/profile_marks.h"
#include "project/site.h"

#include <algorithm>
#include <vector>

namespace {

// Clears the dash pattern as well as setting the style, because the canvas keeps its pen between
// calls and dashes left by a selected polyline would otherwise carry over. A caller that wants
// dashes must set them after this call, as usePen does.
void SolidPen(TCanvas& canvas, TColor color, int width) {
  canvas.Pen()->SetColor(color);
  canvas.Pen()->SetWidth(width);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetDashPattern({});
}

// Leaves the canvas brush clear so that no box is painted behind the text. Code that fills a shape
// afterwards has to set the brush style again.
void Label(TCanvas& canvas, int x, int y, const QString& text, TColor color) {
  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->SetColor(color);
  canvas.TextOut(x, y, text);
}

// A polyline node on the strip: its column, its depth and its row unclipped.
struct TStripNode {
  int32_t x = 0;
  // Kept beside the row because GetYchartLineCorrect takes a segment's start as a row but its end
  // as a depth, and each node can serve as either.
  long double depth = 0;
  int32_t row = 0;
};

}  // namespace

// Kind, site and profile must all match, since a marker number means something only within its own
// list. The result -1 equals no loop index, so callers can compare it with i directly and
// highlight nothing.
int32_t TProfileMarks::SelectedMarker(TTypeMarker kind) const {
  TMarkerPanelSelection selection;
  if (!profile_.Site() || !MarkerPanels().ShownMarkerPanel(selection)) return -1;
  if (selection.Kind != kind || selection.indxSite != profile_.Site()->Index || selection.indxProfile != IndexInSite())
    return -1;
  return selection.NumMarker;
}

// Paints in layers: object markers, surface markers, polylines, then the base line, so later ones
// lie on top. The object and surface passes also call the ReDraw...InSeries methods, which draw
// the plan symbol, set the eraser and add group points; the polyline pass touches the strip alone.
// Nothing happens without a view, a site or a canvas.
void TProfileMarks::ReDrawMarks() {
  if (!profile_.D2view || !profile_.Site()) return;
  IStripPanelHost& strip = StripPanel();
  TCanvas* canvas = strip.StripCanvas();
  if (!canvas) return;
  const TSettingData* settings = profile_.Settings();
  const bool flip = Strip().isFlipHorz();

  // Object markers: a cross; the one the marker panel shows gets a circle. A
  // marker whose row lies outside the strip stays off it.
  if (profile_.Site()->ShowMarker) {
    const int32_t selected = SelectedMarker(tmObject);
    const TObjectMarkersData* objects = settings->ObjectMarkersArray;
    for (int i = 0; i < objects->Count(); ++i) {
      const TObjectMarker* m = objects->GetObjectMarker(i);
      const int32_t x = Strip().GetXchart(m->GetXMark(), -1000, -1, flip);
      const int32_t y = Strip().GetYchart(m->GetYMark(), -1000, -1);
      // The value -1000 handed to GetYchart comes back for a row outside the strip, so it serves
      // here as the off-strip mark.
      if (y != -1000) {
        SolidPen(*canvas, m->GetColor(), 2);
        canvas->MoveTo(x - 6, y);
        canvas->LineTo(x + 5, y);
        canvas->MoveTo(x, y - 5);
        canvas->LineTo(x, y + 5);
        if (i == selected) {
          canvas->Brush()->SetStyle(bsClear);
          canvas->Ellipse(x - 7, y - 7, x + 7, y + 7);
        }
        if (profile_.Site()->ShowMarkerComment) Label(*canvas, x + 5, y, m->GetComment(), m->GetColor());
      }
      // Stands outside the row test: a marker scrolled off the strip still needs its plan symbol
      // and its point in the group line.
      ReDrawMarkInSeries(m->XaMark, m->YaMark, i, m->GetColor(), m->Group, selected);
    }
  }

  // Surface markers: a yellow triangle at the strip's top.
  if (profile_.Site()->ShowSurfaceMarker) {
    const int32_t selected = SelectedMarker(tmSurf);
    // One row serves all surface markers: the pixel just below the strip's start is converted to a
    // surface value and back to a row. If that gives -1000, no triangle is drawn, but the plan
    // symbols still are.
    const int32_t yt =
        Strip().GetYchartSurf(Strip().GetY_MetrSurf(Strip().ProfileChart_StartY() + 1, -1000, -1), -1000, -1);
    const TSurfeMarkersData* surface = settings->SurfaceMarkersArray;
    for (int i = 0; i < surface->Count(); ++i) {
      const TSurfaceMarker* m = surface->GetSurfaceMarker(i);
      const int32_t x = Strip().GetXchart(m->GetXMark(), -1000, -1, flip);
      if (yt != -1000) {
        SolidPen(*canvas, clBlack, 1);
        // The brush is set anew for each marker because the selection circle and the label of the
        // previous one leave it clear.
        canvas->Brush()->SetColor(clYellow);
        canvas->Brush()->SetStyle(bsSolid);
        // With x = 100 and yt = 10 the tip is at (100, 10) and the base runs from (93, 17) to
        // (107, 17).
        canvas->Polygon({TPoint{x, yt}, TPoint{x - 7, yt + 7}, TPoint{x + 7, yt + 7}});
        if (i == selected) {
          canvas->Brush()->SetStyle(bsClear);
          canvas->Ellipse(x - 8, yt, x + 8, yt + 16);
        }
        if (profile_.Site()->ShowSurfaceMarkerComment) Label(*canvas, x + 9, yt + 3, m->GetComment(), clBlack);
      }
      ReDrawSurfMarkInSeries(m->XaMark, m->YaMark, i, clYellow, m->GetGroup(), selected);
    }
  }

  // Polylines: each segment clipped to the strip; the polyline of the panel
  // dashed, with its nodes marked.
  if (profile_.Site()->ShowPolyLine) {
    const IPolyLinePanel* panel = MarkerPanels().PolyLinePanel();
    // The selected polyline is recognised by its address, so one belonging to another profile
    // matches nothing here. Without a panel the pointer stays null and no polyline is treated as
    // selected.
    const TPolyLineMarkersData* selectedLine = panel ? panel->SelectPolyLineMarkersData() : nullptr;
    const int32_t selectedNode = panel ? panel->SelectNode() : -1;
    const TPolyLineMarkersArray* polyLines = settings->PolyLineMarkersArray;
    std::vector<TStripNode> nodes;
    for (int p = 0; p < polyLines->Count(); ++p) {
      const TPolyLineMarkersData* line = polyLines->GetPolyLineMarkersArray(p);
      const bool selected = line == selectedLine;
      // The lower bound of 1 also keeps the dash lengths, computed as 2 * width, above zero.
      const int width = std::max(1, line->GetWeight());
      nodes.clear();
      for (const TPoint& node : line->Nodes()) {
        TStripNode n;
        n.x = Strip().GetXchart(settings->TraceToDist(node.X), -1000, -1, flip);
        n.depth = settings->SampleToDepth(node.Y);
        int32_t xs = 0, ys = 0;
        bool outside = true;
        // A vertical line at the node's column is used just to obtain its row from the return
        // value; the clipped point and the flag are ignored. The row may lie off the strip, which
        // the segment tests below rely on.
        n.row = Strip().GetYchartLineCorrect(n.x, 0, n.x, n.depth, -1000, -1, xs, ys, outside);
        nodes.push_back(n);
      }
      const auto inside = [&](const TStripNode& n) {
        // Both edges count as inside: with a start of 20 and a height of 400, rows 20 to 420 pass.
        // The sum is taken in 64 bits so it cannot overflow.
        return n.row >= Strip().ProfileChart_StartY() &&
               int64_t{n.row} <= int64_t{Strip().ProfileChart_StartY()} + Strip().ProfileChart_Height();
      };
      const auto usePen = [&] {
        SolidPen(*canvas, line->GetMarkColor(), width);
        if (selected) canvas->Pen()->SetDashPattern({2 * width, 2 * width});
      };
      usePen();
      // A lone node has no segment, so it is shown as a vertical stroke down to the next sample's
      // row, or one pixel long when that row is off the strip.
      if (nodes.size() == 1) {
        const TPoint& node = line->Nodes().front();
        const int32_t below = Strip().GetYchart(settings->SampleToDepth(node.Y + 1), -1000, -1);
        if (inside(nodes[0])) {
          canvas->MoveTo(nodes[0].x, nodes[0].row);
          canvas->LineTo(nodes[0].x, below == -1000 ? nodes[0].row + 1 : below);
        }
      }
      const int64_t top = Strip().ProfileChart_StartY(), bottom = top + Strip().ProfileChart_Height();
      for (size_t i = 1; i < nodes.size(); ++i) {
        const TStripNode& a = nodes[i - 1];
        const TStripNode& b = nodes[i];
        // Both ends beyond the same edge: nothing of the segment is on the strip.
        if ((a.row < top && b.row < top) || (a.row > bottom && b.row > bottom)) continue;
        int32_t xa = 0, ya = 0, xb = 0, yb = 0;
        bool cut = false;
        // Each call clips the far end of the line it is given, so the segment is run both ways:
        // from a to b for b's end, then from b to a for a's end.
        Strip().GetYchartLineCorrect(a.x, a.row, b.x, b.depth, -1000, -1, xb, yb, cut);
        Strip().GetYchartLineCorrect(b.x, b.row, a.x, a.depth, -1000, -1, xa, ya, cut);
        canvas->MoveTo(xa, ya);
        canvas->LineTo(xb, yb);
      }
      if (selected) {
        SolidPen(*canvas, line->GetMarkColor(), 1);
        canvas->Brush()->SetStyle(bsClear);
        for (size_t i = 0; i < nodes.size(); ++i) {
          // Skipping by continue keeps i equal to the node's index in the whole polyline, which
          // the comparison with selectedNode needs.
          if (!inside(nodes[i])) continue;
          const int32_t x = nodes[i].x, y = nodes[i].row;
          canvas->Rectangle(x - 2, y - 2, x + 2, y + 2);
          if (static_cast<int32_t>(i) == selectedNode) canvas->Ellipse(x - 5, y - 5, x + 5, y + 5);
        }
      }
      if (profile_.Site()->ShowPolyLineComment && !nodes.empty() && inside(nodes[0])) {
        // The selected polyline's comment stands on an opaque silver box.
        canvas->Brush()->SetColor(clSilver);
        canvas->Brush()->SetStyle(selected ? bsSolid : bsClear);
        canvas->Font()->SetColor(line->GetMarkColor());
        canvas->TextOut(nodes[0].x, nodes[0].row, line->GetComment());
      }
    }
  }

  // The base line: the column of distance 0 from it.
  const long double minTop = profile_.Site()->minTopAxis;
  long double distance = -minTop;
  // A GPS arc measures from a shifted start, and a flipped one from its other end. With minTop =
  // -5, a length of 100 and a stored shift of 200000 (2 after division), the distance is 3
  // unflipped and 107 flipped.
  if (profile_.isGPS() && profile_.TypeProfiles == tpArc) {
    const long double shift = static_cast<long double>(settings->GetStartXShift()) / 100000;
    distance = settings->GetWasFlip() ? -minTop + profile_.D2view->ProfileLength() + shift : -minTop - shift;
  }
  const int32_t column = Strip().LengthToPx(distance, Strip().WindowProportional(), Strip().Zoom());
  // A negative column means the base line lies before the strip's first column, so it is left out.
  if (column >= 0) {
    SolidPen(*canvas, clBlue, 2);
    canvas->MoveTo(column, Strip().ProfileChart_StartY());
    canvas->LineTo(column, SaturateToInt32(int64_t{Strip().ProfileChart_StartY()} + Strip().ProfileChart_Height()));
  }
}
