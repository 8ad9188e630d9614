// TProfileMarks: the markers' symbols on the plan chart.
//
// A plan point (X, Y) in metres is drawn at the pixel
//   px = round(X * XSeriesKoefPxTo1M) + XSeries0,
//   py = YSeries0 + chart panel height - round(Y * YSeriesKoefPxTo1M)
// of the site's plan geometry. The work per marker is constant: a grouped
// marker finds its group's line among the site's few groups, never among other
// markers.

#include "platform/rtl/rounding.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/plan_marks.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/profile_marks.h"
#include "project/site.h"

#include <algorithm>

namespace {

// A rounded product brought within +-2^62, where adding the plan's 32-bit
// offsets cannot overflow; a product that large saturates the pixel either way.
int64_t PlanTerm(long double product) {
  constexpr int64_t kLimit = int64_t{1} << 62;
  return std::clamp(Round(product), -kLimit, kLimit);
}

}  // namespace

// Needs a site, which callers must have checked. Y is subtracted because plan metres grow upwards
// and pixel rows downwards: with YSeries0 = 5, a panel height of 300 and a factor of 2, Y = 10
// gives py = 285. Without a host the panel height counts as 0.
void TProfileMarks::PlanPoint(long double X, long double Y, int32_t& px, int32_t& py) const {
  const IPlanChartHost* host = PlanChartHost();
  const int64_t panel = host ? host->ChartPanelHeight() : 0;
  const TSite& site = *profile_.Site();
  px = SaturateToInt32(PlanTerm(X * site.XSeriesKoefPxTo1M) + site.XSeries0);
  py = SaturateToInt32(int64_t{site.YSeries0} + panel - PlanTerm(Y * site.YSeriesKoefPxTo1M));
}

// The gate for the symbol builders below: they go on only when it returns true, which also proves
// that the site and the chart exist. When the point misses the rectangle, px and py have already
// been written, so callers must not use them after false.
bool TProfileMarks::PlanPixel(long double X, long double Y, int32_t& px, int32_t& py) {
  IPlanChartHost* host = profile_.Site() ? PlanChartHost() : nullptr;
  TChart* chart = host ? host->PlanChart() : nullptr;
  if (!chart) return false;
  PlanPoint(X, Y, px, py);
  const TRect area = chart->ChartRect();
  // The tested point is the one AddGroupPoint stores. Left and top edges are inside, right and
  // bottom are not; 64 bits keep the additions from overflowing on a saturated pixel.
  const int64_t cx = int64_t{px} + 1, cy = int64_t{py} + 2;
  if (cx < area.Left || cx >= area.Right || cy < area.Top || cy >= area.Bottom) return false;
  // A square of 60 pixels centred on (px + 1, py + 2): for px = 100 and py = 200 it spans 71 to
  // 131 across and 172 to 232 down.
  host->SetEraserRect(Rect(px - 29, py - 28, px + 31, py + 32));
  return true;
}

void TProfileMarks::DrawOnPlan(const TPlanMark& mark) const {
  const IPlanChartHost* host = PlanChartHost();
  TChart* chart = host ? host->PlanChart() : nullptr;
  // The canvas is fetched for each symbol, and a missing host, chart or canvas means that nothing
  // is drawn.
  if (TCanvas* canvas = chart ? chart->DrawCanvas() : nullptr) DrawPlanMark(*canvas, mark);
}

void TProfileMarks::AddGroupPoint(TColor MColor, int32_t Grp, int32_t px, int32_t py) {
  // Uses the site unchecked, which holds because callers get here after PlanPixel succeeded. Group
  // 0 and below means ungrouped.
  if (Grp > 0) profile_.Site()->AddPointInLineMark(MColor, Grp, px + 1, py + 2);
}

namespace {

// What an object and a surface marker show on the plan beside their pixel.
void FillPointMark(TPlanMark& mark, TPlanMarkKind kind, TColor color, bool selected, int32_t dX, int32_t dY,
                   const TMarker* marker, bool showComment) {
  mark.Kind = kind;
  mark.Color = color;
  mark.Selected = selected;
  mark.dX = dX;
  mark.dY = dY;
  // A null marker gives a symbol without a label, so callers may pass null when there is no view
  // to look the marker up in.
  mark.Labelled = marker && showComment;
  if (mark.Labelled) mark.Label = marker->GetComment();
}

}  // namespace

// PlanPixel comes first so that an off-chart marker leaves the eraser and the group line
// untouched. Position, colour and group come from the arguments; the stored marker is looked up
// just for its comment.
bool TProfileMarks::ObjectPlanMark(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                   int32_t SelNumMarker, TPlanMark& mark) {
  if (!PlanPixel(X, Y, mark.X, mark.Y)) return false;
  const TObjectMarker* marker =
      profile_.D2view ? profile_.Settings()->ObjectMarkersArray->GetObjectMarker(iMark) : nullptr;
  FillPointMark(mark, pmkObject, MColor, iMark == SelNumMarker, profile_.dXMark(), profile_.dYMark(), marker,
                profile_.Site()->ShowMarkerComment);
  AddGroupPoint(MColor, Grp, mark.X, mark.Y);
  return true;
}

// Works as ObjectPlanMark does, but takes the comment from the surface list and obeys the surface
// comment switch.
bool TProfileMarks::SurfPlanMark(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                 int32_t SelNumMarker, TPlanMark& mark) {
  if (!PlanPixel(X, Y, mark.X, mark.Y)) return false;
  const TSurfaceMarker* marker =
      profile_.D2view ? profile_.Settings()->SurfaceMarkersArray->GetSurfaceMarker(iMark) : nullptr;
  FillPointMark(mark, pmkSurface, MColor, iMark == SelNumMarker, profile_.dXMark(), profile_.dYMark(), marker,
                profile_.Site()->ShowSurfaceMarkerComment);
  AddGroupPoint(MColor, Grp, mark.X, mark.Y);
  return true;
}

bool TProfileMarks::PolyLinePlanMark(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                     int32_t SelNumMarker, const QString& Comment, TPlanMark& mark) {
  if (!PlanPixel(X, Y, mark.X, mark.Y)) return false;
  mark.Kind = pmkPolyNode;
  mark.Color = MColor;
  mark.Selected = iMark == SelNumMarker;
  // The comment goes with node 0 alone, so a polyline is labelled at most once; if that node is
  // off the chart, no other node takes over the label.
  mark.Labelled = iMark == 0 && profile_.Site()->ShowPolyLineComment;
  if (mark.Labelled) mark.Label = Comment;
  AddGroupPoint(MColor, Grp, mark.X, mark.Y);
  return true;
}

// Builds the node symbol first, then turns it into a node with a segment. The node itself must be
// on the chart, otherwise the segment leading to it is dropped too.
bool TProfileMarks::PolyLineLinePlanMark(long double Xpred, long double Ypred, long double X, long double Y,
                                         int32_t iMark, TColor MColor, int32_t Grp, int32_t SelNumMarker,
                                         const QString& Comment, TPlanMark& mark) {
  if (!PolyLinePlanMark(X, Y, iMark, MColor, Grp, SelNumMarker, Comment, mark)) return false;
  mark.Kind = pmkPolyLineNode;
  mark.FromPrevious = iMark > 0;
  // PlanPoint makes no rectangle test, so a segment may start from a previous node that lies off
  // the chart. Node 0 has no predecessor, and Xpred and Ypred are then ignored.
  if (mark.FromPrevious) PlanPoint(Xpred, Ypred, mark.PrevX, mark.PrevY);
  return true;
}

void TProfileMarks::ReDrawMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                       int32_t SelNumMarker) {
  TPlanMark mark;
  // The builder has already set the eraser and the group point when it returns true; after false
  // the mark is incomplete and must not be drawn.
  if (ObjectPlanMark(X, Y, iMark, MColor, Grp, SelNumMarker, mark)) DrawOnPlan(mark);
}

void TProfileMarks::ReDrawSurfMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                           int32_t SelNumMarker) {
  TPlanMark mark;
  if (SurfPlanMark(X, Y, iMark, MColor, Grp, SelNumMarker, mark)) DrawOnPlan(mark);
}

void TProfileMarks::ReDrawPolyLineMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                               int32_t SelNumMarker, const QString& Comment) {
  TPlanMark mark;
  if (PolyLinePlanMark(X, Y, iMark, MColor, Grp, SelNumMarker, Comment, mark)) DrawOnPlan(mark);
}

void TProfileMarks::ReDrawPolyLineMarkLineInSeries(long double Xpred, long double Ypred, long double X, long double Y,
                                                   int32_t iMark, TColor MColor, int32_t Grp, int32_t SelNumMarker,
                                                   const QString& Comment) {
  TPlanMark mark;
  if (PolyLineLinePlanMark(Xpred, Ypred, X, Y, iMark, MColor, Grp, SelNumMarker, Comment, mark)) DrawOnPlan(mark);
}

void TProfileMarks::ReDrawSeriesMarks() {
  std::vector<TPlanMark> marks;
  // All symbols are worked out before the first is drawn, so the eraser and the group lines are
  // complete by the time drawing starts.
  PlanMarks(marks);
  for (const TPlanMark& mark : marks) DrawOnPlan(mark);
}

// Appends without clearing marks. Polylines come first, then object and surface markers, so
// markers are drawn over the lines. Markers carry stored plan coordinates, while polyline nodes
// hold traces that must be located here.
void TProfileMarks::PlanMarks(std::vector<TPlanMark>& marks) {
  if (!profile_.D2view || !profile_.Site()) return;
  const IPlanChartHost* host = PlanChartHost();
  if (!host || !host->PlanChart()) return;
  TSettingData* settings = profile_.Settings();
  const bool flipped = settings->GetWasFlip();
  const bool backward = settings->GetDirection() == back;

  if (profile_.Site()->ShowPolyLine) {
    const TPolyLineMarkersArray* polyLines = settings->PolyLineMarkersArray;
    // The shorter of the two tracks sets the limit, so one index is valid in both.
    const int64_t len = static_cast<int64_t>(std::min(profile_.Gps().xGPS().size(), profile_.Gps().yGPS().size()));
    for (int p = 0; p < polyLines->Count(); ++p) {
      const TPolyLineMarkersData* line = polyLines->GetPolyLineMarkersArray(p);
      long double prevX = 0, prevY = 0;
      // Counts the nodes that got coordinates, on the chart or not, and serves as the node number.
      // With GPS indices 3, -1 and 8 on a track of 10 points, node 3 becomes number 0, -1 is
      // skipped and 8 becomes number 1, joined straight to 3.
      int32_t placed = 0;
      for (const TPoint& node : line->Nodes()) {
        long double x = 0, y = 0;
        if (!profile_.isGPS()) {
          // With traces 0 to 100 and node.X = 10, t is 10 forward and 110 backward; a flipped
          // profile then takes off 100, giving -90 and 10.
          int64_t t = int64_t{node.X} + (backward ? profile_.D2view->MaxNumTraces() : profile_.D2view->MinNumTraces());
          if (flipped) t -= profile_.D2view->MaxNumTraces();
          profile_.RecalculateXY(settings->TraceToDist(t), 0, x, y);
        } else {
          int64_t index = node.X;
          // Maps the node's trace to a track index. Backward and unflipped, a minimum trace of -90
          // turns 10 into 100; backward and flipped, -10 becomes 10. Otherwise the trace is the
          // index.
          if (backward && !flipped) index -= settings->GetMinTrace();
          if (backward && flipped && index < 0) index = -index;
          // The track is read only within its points.
          if (index < 0 || index >= len) continue;
          x = profile_.Gps().xGPS()[static_cast<size_t>(index)];
          y = profile_.Gps().yGPS()[static_cast<size_t>(index)];
        }
        TPlanMark mark;
        // Group 0 keeps polylines out of the group lines, and -1 matches no node number, so no
        // node is shown selected on the plan.
        if (PolyLineLinePlanMark(prevX, prevY, x, y, placed, line->GetMarkColor(), 0, -1, line->GetComment(), mark))
          marks.push_back(std::move(mark));
        // Done even when the node was off the chart, so that the next segment starts from its true
        // position.
        prevX = x;
        prevY = y;
        ++placed;
      }
    }
  }
  if (profile_.Site()->ShowMarker) {
    const int32_t selected = SelectedMarker(tmObject);
    const TObjectMarkersData* objects = settings->ObjectMarkersArray;
    for (int i = 0; i < objects->Count(); ++i) {
      const TObjectMarker* m = objects->GetObjectMarker(i);
      TPlanMark mark;
      // Markers are visited in list order, so the points of a group's line are added in that order
      // too.
      if (ObjectPlanMark(m->XaMark, m->YaMark, i, m->GetColor(), m->Group, selected, mark))
        marks.push_back(std::move(mark));
    }
  }
  if (profile_.Site()->ShowSurfaceMarker) {
    const int32_t selected = SelectedMarker(tmSurf);
    const TSurfeMarkersData* surface = settings->SurfaceMarkersArray;
    for (int i = 0; i < surface->Count(); ++i) {
      const TSurfaceMarker* m = surface->GetSurfaceMarker(i);
      TPlanMark mark;
      // Yellow is passed as the marker's colour, so it also goes to the group line when the marker
      // has a group.
      if (SurfPlanMark(m->XaMark, m->YaMark, i, clYellow, m->GetGroup(), selected, mark))
        marks.push_back(std::move(mark));
    }
  }
}
