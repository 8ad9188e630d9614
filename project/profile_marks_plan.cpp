// TProfile: the markers' symbols on the plan chart.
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
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"

#include <algorithm>

namespace {

void PlanPen(TCanvas& canvas, TColor color, int width) {
  canvas.Pen()->SetColor(color);
  canvas.Pen()->SetWidth(width);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetDashPattern({});
  canvas.Brush()->SetStyle(bsClear);
}

// A rounded product brought within +-2^62, where adding the plan's 32-bit
// offsets cannot overflow; a product that large saturates the pixel either way.
int64_t PlanTerm(long double product) {
  constexpr int64_t kLimit = int64_t{1} << 62;
  return std::clamp(Round(product), -kLimit, kLimit);
}

void PlanLabel(TCanvas& canvas, int32_t x, int32_t y, const QString& text, TColor color) {
  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->SetColor(color);
  canvas.TextOut(x, y, text);
}

}  // namespace

void TProfile::PlanPoint(long double X, long double Y, int32_t& px, int32_t& py) const {
  const IPlanChartHost* host = PlanChartHostOf(Window());
  const int64_t panel = host ? host->ChartPanelHeight() : 0;
  px = SaturateToInt32(PlanTerm(X * FSite->XSeriesKoefPxTo1M) + FSite->XSeries0);
  py = SaturateToInt32(int64_t{FSite->YSeries0} + panel - PlanTerm(Y * FSite->YSeriesKoefPxTo1M));
}

bool TProfile::PlanPixel(long double X, long double Y, int32_t& px, int32_t& py, TCanvas*& canvas) {
  IPlanChartHost* host = FSite ? PlanChartHostOf(Window()) : nullptr;
  TChart* chart = host ? host->PlanChart() : nullptr;
  if (!chart) return false;
  PlanPoint(X, Y, px, py);
  const TRect area = chart->ChartRect();
  const int64_t cx = int64_t{px} + 1, cy = int64_t{py} + 2;
  if (cx < area.Left || cx >= area.Right || cy < area.Top || cy >= area.Bottom) return false;
  host->SetEraserRect(Rect(px - 29, py - 28, px + 31, py + 32));
  canvas = chart->DrawCanvas();
  return canvas != nullptr;
}

void TProfile::AddGroupPoint(TColor MColor, int32_t Grp, int32_t px, int32_t py) {
  if (Grp > 0) FSite->AddPointInLineMark(MColor, Grp, px + 1, py + 2);
}

void TProfile::ReDrawMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                  int32_t SelNumMarker) {
  int32_t px = 0, py = 0;
  TCanvas* canvas = nullptr;
  if (!PlanPixel(X, Y, px, py, canvas)) return;
  PlanPen(*canvas, MColor, 2);
  if (iMark == SelNumMarker)
    canvas->Ellipse(px - 4, py - 3, px + 6, py + 7);
  else
    canvas->Ellipse(px - 2, py - 1, px + 4, py + 5);
  canvas->MoveTo(px - FdXMark, py + 2 - FdYMark);
  canvas->LineTo(px + 1 + FdXMark, py + 2 + FdYMark);
  const TObjectMarker* marker = D2view ? Settings()->ObjectMarkersArray->GetObjectMarker(iMark) : nullptr;
  if (marker && FSite->ShowMarkerComment) PlanLabel(*canvas, px + 8, py + 2, marker->GetComment(), MColor);
  AddGroupPoint(MColor, Grp, px, py);
}

void TProfile::ReDrawSurfMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                      int32_t SelNumMarker) {
  int32_t px = 0, py = 0;
  TCanvas* canvas = nullptr;
  if (!PlanPixel(X, Y, px, py, canvas)) return;
  if (iMark == SelNumMarker) {
    PlanPen(*canvas, clRed, 1);
    canvas->Brush()->SetColor(clRed);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Rectangle(px - 10, py - 9, px + 12, py + 13);
  }
  PlanPen(*canvas, clBlack, 1);
  canvas->Brush()->SetColor(clYellow);
  canvas->Brush()->SetStyle(bsSolid);
  const int32_t dX = FdXMark, dY = FdYMark;
  canvas->Polygon({TPoint{px + 1, py + 2}, TPoint{px + 1 + dY - dX, py + 2 - dY - dX},
                   TPoint{px + 1 - dX - dY, py + 2 + dX - dY}});
  const TSurfaceMarker* marker = D2view ? Settings()->SurfaceMarkersArray->GetSurfaceMarker(iMark) : nullptr;
  if (marker && FSite->ShowSurfaceMarkerComment) PlanLabel(*canvas, px + 8, py + 2, marker->GetComment(), clBlack);
  AddGroupPoint(MColor, Grp, px, py);
}

void TProfile::ReDrawPolyLineMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                          int32_t SelNumMarker, const QString& Comment) {
  int32_t px = 0, py = 0;
  TCanvas* canvas = nullptr;
  if (!PlanPixel(X, Y, px, py, canvas)) return;
  PlanPen(*canvas, MColor, 3);
  if (iMark == SelNumMarker)
    canvas->Rectangle(px - 3, py - 2, px + 5, py + 6);
  else
    canvas->Rectangle(px, py, px + 4, py + 4);
  if (iMark == 0 && FSite->ShowPolyLineComment) PlanLabel(*canvas, px + 8, py + 2, Comment, MColor);
  AddGroupPoint(MColor, Grp, px, py);
}

void TProfile::ReDrawPolyLineMarkLineInSeries(long double Xpred, long double Ypred, long double X, long double Y,
                                              int32_t iMark, TColor MColor, int32_t Grp, int32_t SelNumMarker,
                                              const QString& Comment) {
  int32_t px = 0, py = 0;
  TCanvas* canvas = nullptr;
  if (!PlanPixel(X, Y, px, py, canvas)) return;
  PlanPen(*canvas, MColor, 3);
  if (iMark > 0) {
    int32_t qx = 0, qy = 0;
    PlanPoint(Xpred, Ypred, qx, qy);
    // The node before may lie far off the plan, its pixel saturated.
    canvas->MoveTo(SaturateToInt32(int64_t{qx} + 1), SaturateToInt32(int64_t{qy} + 2));
    canvas->LineTo(px + 1, py + 2);
  }
  if (iMark == SelNumMarker) canvas->Rectangle(px - 3, py - 2, px + 5, py + 6);
  if (iMark == 0 && FSite->ShowPolyLineComment) PlanLabel(*canvas, px + 8, py + 2, Comment, MColor);
  AddGroupPoint(MColor, Grp, px, py);
}

void TProfile::ReDrawSeriesMarks() {
  if (!D2view || !FSite) return;
  const IPlanChartHost* host = PlanChartHostOf(Window());
  if (!host || !host->PlanChart()) return;
  TSettingData* settings = Settings();
  const bool flipped = settings->GetWasFlip();
  const bool backward = settings->GetDirection() == back;

  if (FSite->ShowPolyLine) {
    const TPolyLineMarkersArray* polyLines = settings->PolyLineMarkersArray;
    const int64_t len = static_cast<int64_t>(std::min(xGPS.size(), yGPS.size()));
    for (int p = 0; p < polyLines->Count(); ++p) {
      const TPolyLineMarkersData* line = polyLines->GetPolyLineMarkersArray(p);
      long double prevX = 0, prevY = 0;
      int32_t placed = 0;
      for (const TPoint& node : line->Nodes()) {
        long double x = 0, y = 0;
        if (!isGPS) {
          int64_t t = int64_t{node.X} + (backward ? D2view->MaxNumTraces() : D2view->MinNumTraces());
          if (flipped) t -= D2view->MaxNumTraces();
          RecalculateXY(settings->TraceToDist(t), 0, x, y);
        } else {
          int64_t index = node.X;
          if (backward && !flipped) index -= settings->GetMinTrace();
          if (backward && flipped && index < 0) index = -index;
          // The track is read only within its points.
          if (index < 0 || index >= len) continue;
          x = xGPS[static_cast<size_t>(index)];
          y = yGPS[static_cast<size_t>(index)];
        }
        ReDrawPolyLineMarkLineInSeries(prevX, prevY, x, y, placed, line->GetMarkColor(), 0, -1, line->GetComment());
        prevX = x;
        prevY = y;
        ++placed;
      }
    }
  }
  if (FSite->ShowMarker) {
    const int32_t selected = SelectedMarker(tmObject);
    const TObjectMarkersData* objects = settings->ObjectMarkersArray;
    for (int i = 0; i < objects->Count(); ++i) {
      const TObjectMarker* m = objects->GetObjectMarker(i);
      ReDrawMarkInSeries(m->XaMark, m->YaMark, i, m->GetColor(), m->Group, selected);
    }
  }
  if (FSite->ShowSurfaceMarker) {
    const int32_t selected = SelectedMarker(tmSurf);
    const TSurfeMarkersData* surface = settings->SurfaceMarkersArray;
    for (int i = 0; i < surface->Count(); ++i) {
      const TSurfaceMarker* m = surface->GetSurfaceMarker(i);
      ReDrawSurfMarkInSeries(m->XaMark, m->YaMark, i, clYellow, m->GetGroup(), selected);
    }
  }
}
