// TProjectForm: what the plan chart paints under its grids and series (the
// highlight of the strips' range, the background piece, the depth slices, the
// white margins), the visible piece of a GPS track, and the plan graphics of
// the selected site's profiles.

#include "plan/plan_drawing.h"
#include "plan/plan_paint_cache.h"
#include "plan/project_form.h"

#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/scroll_box.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/planning_context.h"
#include "project/profile.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "raster/bitmap32.h"

#include <algorithm>
#include <cmath>

namespace {

// TColor keeps red in its low byte and TColor32 keeps blue there, so the outer two bytes swap,
// green stays, and alpha is set to opaque. For example 0xC0FFFF, the pale yellow used for the
// highlight, becomes 0xFFFFFFC0. The mask drops the top byte of c before the shifts.
TColor32 Color32Of(TColor c) {
  const uint32_t v = static_cast<uint32_t>(c) & 0xFFFFFFu;
  return 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

}  // namespace

// The cache is made before the handlers are hooked up, because ChartBeforeDrawChart dereferences
// planPaintCache_ without a check and a paint may come as soon as the chart has its handler.
void TProjectForm::CreatePlanDrawing() {
  planPaintCache_ = std::make_shared<TPlanPaintCache>();
  Chart->OnBeforeDrawGrids = [this](TObject* Sender) { ChartBeforeDrawChart(Sender); };
  PB->OnPaint = [this](TObject* Sender) { PBPaint(Sender); };
  ProfileScrollBox->OnResize = [this](TObject* Sender) { ProfileScrollBoxResize(Sender); };
  FDepthScrollBar->OnChange = [this](TObject* Sender) { DepthScrollBarChange(Sender); };
  PanelButton = new TButton(this);
  PanelButton->SetName(QStringLiteral("PanelButton"));
  PanelButton->SetParent(LeftPanel);
  PanelButton->SetWidth(22);
  PanelButton->SetAlign(alRight);
  PanelButton->SetText(QStringLiteral("\u00AB"));
  PanelButton->OnClick = [this](TObject* Sender) { PanelButtonClick(Sender); };
}

// Runs before the chart draws its grids, so everything painted here lies under them. The order
// matters: the transform comes first, then the highlight and the composition that are placed by
// it, and last the margins, which cover whatever ran over the plot's edge.
void TProjectForm::ChartBeforeDrawChart(TObject*) {
  if (!VandrelProject) return;
  TVandrelProject& project = *VandrelProject;
  CalcPlanTransform();
  // A copy, so that the quad and the slices of one paint are all placed by the same transform.
  const TPlanTransform t = state_.transform_;
  TCanvas* canvas = Chart->DrawCanvas();
  TPlanPaintCache& cache = *planPaintCache_;

  TSite* site = project.SelectedSite();
  TProfile* selected = site ? site->SelectedProfile() : nullptr;
  bool haveQuad = false;
  std::array<TPoint, 4> quad{};
  if (selected && site->ProfilesCount() > 0 && site->BaseLine && state_.transformValid_) {
    // The range shown on the top axis of the strips' chart, turned into four plan corners along
    // the site's base line.
    const long double smin = FTopChart->TopAxis()->Minimum(), smax = FTopChart->TopAxis()->Maximum();
    quad = StripWindowQuad(*site->BaseLine, smin, smax, t);
    haveQuad = true;
    // Drops the points left by an earlier paint; for a GPS profile FillGPSVisibleTrack puts the
    // current ones in again.
    if (project.GPSVisibleTrack) project.GPSVisibleTrack->Clear();
    // The highlight is drawn straight on the canvas only while the project has no prepared
    // background piece. Otherwise the quad reaches the plan through the composition below.
    if (!project.BackBMPplaneInChart) {
      if (selected->isGPS()) {
        FillGPSVisibleTrack();
      } else {
        canvas->Pen()->SetColor(0xC0FFFF);
        canvas->Pen()->SetStyle(psSolid);
        canvas->Pen()->SetWidth(1);
        canvas->Brush()->SetColor(0xC0FFFF);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Polygon(std::vector<TPoint>(quad.begin(), quad.end()));
      }
    }
  }

  const bool anyScan = project.GetScansCount() > 0;
  // Scans alone are enough for a composition: without a picture the background pointer is simply
  // null.
  if (state_.ChartBMPBackPlanePaint && (project.BackBMPplane || anyScan)) {
    const TRect plot = PlotRect();
    const TPlanPaintKey key = TPlanPaintCache::KeyOf(project, PlanView(), plot);
    // The piece is kept while nothing it is made from has changed.
    if (!cache.BackgroundValid(key, project.BackBMPplaneInChart.get())) {
      ProjectBMPprep(0, 0);
      // Must follow ProjectBMPprep, which may replace the project's piece; the cache has to
      // remember the new pointer and copy the new pixels.
      cache.TakeBackground(key, project.BackBMPplaneInChart.get());
    }
    TPlanComposition c;
    c.Width = Chart->Width();
    c.Height = Chart->Height();
    c.Plot = plot;
    c.BackColor = Color32Of(Chart->BackColor());
    c.Background = cache.Background();
    if (project.ScansVisible) {
      for (int i = 0; i < project.GetScansCount(); ++i) {
        TScan* scan = project.GetScan(i);
        if (!scan || !scan->Visible || !scan->ScanBMP || scan->ScanBMP->Empty()) continue;
        TPlanSliceLayer layer;
        layer.Picture = scan->ScanBMP.get();
        // The scan owns this working bitmap and keeps it between paints. The layer holds raw
        // pointers only, so the scan's pictures must outlive the ComposePlan call.
        if (!scan->ScanBMPAutoSize) scan->ScanBMPAutoSize = std::make_unique<TBitmap32>();
        layer.AutoSize = scan->ScanBMPAutoSize.get();
        layer.Rect = ScanPixelRect(t, scan->X00m, scan->Y00m, scan->XWidthm, scan->YHeightm);
        layer.Transparent = HasTransparentPixels(*scan->ScanBMP);
        c.Slices.push_back(layer);
      }
    }
    c.HasQuad = haveQuad;
    c.Quad = quad;
    // A GPS profile shows its visible part as a track series, so the overlay blend is asked for
    // only when another kind of profile is selected.
    if (selected && selected->isGPS()) {
      FillGPSVisibleTrack();
    } else {
      c.BlendOverlay = selected != nullptr;
    }
    ComposePlan(c, cache.Base, cache.Overlay);
    // Drawn from the canvas origin at the chart's full size, so it also covers the margins; they
    // have to be painted after it.
    cache.Base.DrawTo(canvas, 0, 0);
  }

  // The margins round the plot are white whatever lies under them.
  const int L = project.XSeriesLeftTop, T = project.YSeriesLeftTop;
  const int R = project.XSeriesRightBottom, B = project.YSeriesRightBottom;
  canvas->Pen()->SetColor(clWhite);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Brush()->SetColor(clWhite);
  canvas->Brush()->SetStyle(bsSolid);
  // Four white rectangles frame the plot, reaching 50 pixels past its right and bottom edges. With
  // L=40, T=20, R=640, B=420 the left one spans 0..40 by 0..470 and the right one 640..690 by
  // 0..470.
  canvas->Rectangle(0, 0, L, B + 50);
  canvas->Rectangle(R, 0, R + 50, B + 50);
  canvas->Rectangle(0, 0, R + 50, T);
  canvas->Rectangle(0, B, R + 50, B + 50);
  Set_ciSizeArrowGPS();
}

// Copies to the track series the GPS points whose traces the strips' trace axis currently shows.
// If there is no visible range the series is left as it was, so a caller wanting it empty clears
// it first.
void TProjectForm::FillGPSVisibleTrack() {
  if (!VandrelProject || !VandrelProject->GPSVisibleTrack) return;
  TSite* site = VandrelProject->SelectedSite();
  TProfile* p = site ? site->SelectedProfile() : nullptr;
  if (!p || !p->D2view) return;
  // The shorter of the two coordinate lists bounds the range, so one index is valid in both.
  const size_t points = std::min(p->Gps().xGPS().size(), p->Gps().yGPS().size());
  size_t a = 0, b = 0;
  if (!VisibleTrackRange(FTopChartTraces->TopAxis()->Minimum(), FTopChartTraces->TopAxis()->Maximum(),
                         p->D2view->NumTraces(), points, a, b))
    return;
  TFastLineSeries& track = *VandrelProject->GPSVisibleTrack;
  track.BeginUpdate();
  track.Clear();
  // The range includes b.
  for (size_t i = a; i <= b; ++i) track.AddXY(p->Gps().xGPS()[i], p->Gps().yGPS()[i]);
  track.EndUpdate();
}

// ---- plan graphics of the profiles -------------------------------------------------------

void TProjectForm::RepaintCurSite() {
  if (!VandrelProject) return;
  TSite* site = VandrelProject->SelectedSite();
  if (!site) return;
  // The highlighted track follows the arrows: it is hidden with them, and also when no profile is
  // selected.
  if (TFastLineSeries* track = VandrelProject->GPSVisibleTrack)
    track->SetActive(site->ShowArrow && site->SelectedProfileIndex >= 0);
  RepaintSite(*site);
}

void TProjectForm::RepaintSite(TSite& shown) {
  TSite* site = &shown;
  // Arrow i belongs to profile i, so the sorting has to be done before the arrows are filled by
  // index.
  site->Sort();
  const bool show = site->ShowArrow;
  if (site->BaseLineSeries) site->BaseLineSeries->SetActive(show);
  if (site->ArrowSeries) site->ArrowSeries->SetActive(show);
  if (site->BaseLineSeries && site->BaseLine) {
    TLineSeries& line = *site->BaseLineSeries;
    const TBaseLine& b = *site->BaseLine;
    line.BeginUpdate();
    line.Clear();
    // The base line's coordinates are divided by 100000 for the chart: 1250000 is plotted at 12.5.
    line.AddXY(b.XBasePoint() / 100000.0, b.YBasePoint() / 100000.0);
    line.AddXY(b.XEndPoint() / 100000.0, b.YEndPoint() / 100000.0);
    line.LinePen()->SetColor(line.SeriesColor());
    for (int i = 0; i < line.Count(); ++i) line.SetValueColor(i, line.SeriesColor());
    line.EndUpdate();
  }
  TArrowSeries* arrows = site->ArrowSeries;
  if (arrows) arrows->BeginUpdate();
  for (int i = 0; i < site->ProfilesCount(); ++i) {
    TProfile* p = site->Profile(i);
    p->Recalculate();
    if (p->Gps().GPStrack()) p->Gps().GPStrack()->SetActive(show);
    // A profile that has no arrow yet is still recalculated, since the extents found at the end
    // depend on it.
    if (!arrows || i >= arrows->Count()) continue;
    const long double x0 = p->XaStart(), y0 = p->YaStart();
    long double x1 = p->XaStop(), y1 = p->YaStop();
    // A GPS profile's arrow is only a marker: it stands upright at the start point, SizeArrowGPS
    // long, whatever the stop point is.
    if (p->isGPS()) {
      x1 = x0;
      y1 = y0 + context_.SizeArrowGPS();
    } else if (x0 == x1 && y0 == y1) {
      // A profile of no length still shows an arrow.
      y1 += 0.1L;
    }
    arrows->SetXValue(i, static_cast<double>(x0));
    arrows->SetYValue(i, static_cast<double>(y0));
    arrows->SetEndXValue(i, static_cast<double>(x1));
    arrows->SetEndYValue(i, static_cast<double>(y1));
  }
  if (arrows) arrows->EndUpdate();
  // Comes last because Recalculate may have moved the profiles.
  CalcProjectExtents();
}

// A negative index means the selected profile and repaints the strips of the whole site; any other
// index repaints that one strip. ResizeAllAxis runs even when no profile is found.
void TProjectForm::RepaintCurProfile(int32_t index) {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (!site) return;
  const int i = index < 0 ? site->SelectedProfileIndex : index;
  if (TProfile* p = site->Profile(i)) {
    if (TArrowSeries* arrows = site->ArrowSeries; arrows && i < arrows->Count()) {
      arrows->BeginUpdate();
      arrows->SetXValue(i, static_cast<double>(p->XaStart()));
      arrows->SetYValue(i, static_cast<double>(p->YaStart()));
      arrows->SetEndXValue(i, static_cast<double>(p->XaStop()));
      arrows->SetEndYValue(i, static_cast<double>(p->YaStop()));
      arrows->EndUpdate();
    }
    RepaintPlan();
    if (index < 0) {
      site->SetRealResizeProfileBMP();
      site->PaintSite();
    } else {
      // The flag is set before PaintProfile so that this paint already sees it.
      p->Strip().SetRealResizeBMP(true);
      PaintProfile(VandrelProject->SelectedSiteIndex(), i);
    }
  }
  ResizeAllAxis();
}

void TProjectForm::AddProfileLine(int32_t index) {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  TProfile* p = site ? site->Profile(index) : nullptr;
  if (!p) return;
  if (p->isGPS() && p->Gps().GPStrack()) {
    p->Gps().GPStrack()->SetParentChart(Chart);
    p->Gps().RefillSeries();
  }
  // The arrow is added with zero coordinates to keep one arrow per profile; RepaintSite gives it
  // its real ends later.
  if (site->ArrowSeries) site->ArrowSeries->AddArrow(0, 0, 0, 0);
}
