/*
 * Turns mouse events on the plan chart and the strip box into read-outs in the tool bar corner,
 * cursors, zooming and marker editing. A press in the strip box hit-tests the profile under it and
 * records the marker found in state_; later moves use that record to keep dragging the same marker
 * through the open panel, and the release drops it. Moves also convert the pointer to metres,
 * depth and trace number, and draw a mark on the plan. The corner is sized for the widest possible
 * read-out before anything is written into it.
 */
#include "plan/plan_mouse.h"

#include "plan/project_form.h"
#include "plan/property_panel.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/project_windows.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

// ---- what needs no window ----------------------------------------------------------------

QString StatusNumber(long double value) { return FloatToStrF(value, ffFixed, 5, 2); }

QString StatusText(const QString& format, const QString& value) { return Format(format, {value}); }

TStatusCornerLayout StatusCornerLayout(TCanvas& canvas, int32_t height, const QStringList& lines) {
  TStatusCornerLayout layout;
  // At least 1, because the height is divided by it.
  const int32_t pitch = std::max(1, canvas.TextHeight(QStringLiteral("0")));
  const auto rows = static_cast<qsizetype>(std::max(1, height / pitch));
  // A list shorter than one column is centred by its own number of lines. A single row taller than
  // the corner starts at 0 instead of above it.
  const int32_t top = std::max(0, (height - static_cast<int32_t>(std::min(rows, lines.size())) * pitch) / 2);
  int32_t x = 10, widest = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0 && i % rows == 0) {
      x += widest + 12;
      widest = 0;
    }
    layout.Positions.push_back(TPoint{x, top + static_cast<int32_t>(i % rows) * pitch});
    widest = std::max(widest, canvas.TextWidth(lines[i]));
  }
  layout.Width = x + widest + 10;
  return layout;
}

// The given width is what gets painted white; the result is the width the text needs, which can
// differ from it.
int32_t DrawStatusCorner(TCanvas& canvas, int32_t width, int32_t height, const QStringList& lines) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(clWhite);
  canvas.FillRect(Rect(0, 0, width, height));
  canvas.Font()->SetColor(clBlack);
  const TStatusCornerLayout layout = StatusCornerLayout(canvas, height, lines);
  for (qsizetype i = 0; i < lines.size(); ++i)
    canvas.TextOut(layout.Positions[static_cast<size_t>(i)].X, layout.Positions[static_cast<size_t>(i)].Y, lines[i]);
  return layout.Width;
}

// Only the select and delete tools look at the marker under the pointer. For delete, ToolCursor
// has a cursor of its own, which PBMouseMove shows where no profile lies under the pointer.
TCursor StripCursor(int32_t tool, TTypeMarker kind) {
  switch (tool) {
    case stSelect:
      return kind == tmObject ? scOverObject
             : kind == tmSurf ? scOverSurface
             : kind == tmPolyLine ? scOverPolyLine
                                  : scSelectOverStrip;
    case stDelete:
      return kind == tmObject ? scDelOverObject
             : kind == tmSurf ? scDelOverSurface
             : kind == tmPolyLine ? scDelOverPolyLine
                                  : scDelOverStrip;
    default: return ToolCursor(tool);
  }
}

TCursor ToolCursor(int32_t tool) {
  switch (tool) {
    case stAddObject: return scAddObject;
    case stDelete: return scDelToolChosen;
    case stAddSurface: return scAddSurface;
    case stAddPolyLine: return scAddPolyLine;
    default: return crDefault;
  }
}

// ---- the window's handlers ---------------------------------------------------------------

namespace {

constexpr TColor kCursorMarkGrey = 0x808080;

TPolyLineMarkersData* PolyLineOf(const TProfile* p, int32_t index) {
  const TSettingData* settings = p ? p->Settings() : nullptr;
  return settings ? settings->PolyLineMarkersArray->GetPolyLineMarkersArray(index) : nullptr;
}

// The number of markers of kind in the profile's lists.
int MarkerCount(const TProfile& p, TTypeMarker kind) {
  // A count of 0 makes DragStateValid refuse any held index, so a profile without settings cannot
  // be dragged on.
  const TSettingData* settings = p.Settings();
  if (!settings) return 0;
  switch (kind) {
    case tmObject: return settings->ObjectMarkersArray->Count();
    case tmSurf: return settings->SurfaceMarkersArray->Count();
    case tmPolyLine: return settings->PolyLineMarkersArray->Count();
    default: return 0;
  }
}

}  // namespace

// Hooks the handlers to the controls; leaving the chart arrives as a message and not as an event.
// The corner is fitted at the end, so it has its width before the first read-out.
void TProjectForm::CreatePlanMouse() {
  Chart->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) { ChartMouseMove(Sender, Shift, X, Y); };
  Chart->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    ChartMouseUp(Sender, Button, Shift, X, Y);
  };
  Chart->OnMouseWheel = [this](TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled) {
    ChartMouseWheel(Sender, Shift, WheelDelta, MousePos, Handled);
  };
  Chart->SetMessageHandler(CM_MOUSELEAVE, [this](TMessage&) { ChartMouseLeave(Chart); });
  PB->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    PBMouseDown(Sender, Button, Shift, X, Y);
  };
  PB->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) { PBMouseMove(Sender, Shift, X, Y); };
  PB->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    PBMouseUp(Sender, Button, Shift, X, Y);
  };
  FitToolBarCorner();
}

namespace {

// The widest text a number of the corner can take at the canvas's font: the
// fixed-point form at its longest and the exponent form of larger values.
QString WidestStatusNumber(TCanvas& canvas) {
  QString widest;
  // The candidates are measured, not counted in characters, since in a proportional font the
  // longest text need not be the widest.
  for (long double v : {-88888.888L, -8.88888e8L, -8.88888e88L, -8.88888e888L}) {
    const QString text = StatusNumber(v);
    if (canvas.TextWidth(text) > canvas.TextWidth(widest)) widest = text;
  }
  return widest;
}

int32_t WidestLineWidth(TCanvas& canvas, const std::vector<QStringList>& readOuts) {
  int32_t widest = 0;
  for (const QStringList& lines : readOuts)
    for (const QString& line : lines) widest = std::max(widest, canvas.TextWidth(line));
  return widest;
}

// The read-outs of the plan and of the strips with the widest numbers (and
// the widest trace number) their coordinates can take; the strips' file name
// line, cut to the widest of those lines, is as wide as that one.
std::vector<QStringList> WidestStatusReadOuts(TCanvas& canvas) {
  const QString number = WidestStatusNumber(canvas);
  // The smallest 32-bit integer has ten digits and a sign, the longest a trace number of that type
  // can be.
  std::vector<QStringList> readOuts{
      {StatusText(LoadResString(SPlanXDistance), number), StatusText(LoadResString(SPlanYDistance), number)},
      {StatusText(LoadResString(SStripTrace), QString::number(std::numeric_limits<int32_t>::min())),
       StatusText(LoadResString(SStripDistance), number), StatusText(LoadResString(SStripDepth), number),
       StatusText(LoadResString(SStripTime), number)}};
  QString widest;
  for (const QStringList& lines : readOuts)
    for (const QString& line : lines)
      if (canvas.TextWidth(line) > canvas.TextWidth(widest)) widest = line;
  // The file name takes a row of its own, and the number of rows decides how many columns the
  // layout needs. Measuring four lines instead of five could leave the corner one column short.
  readOuts[1].prepend(widest);
  return readOuts;
}

// The line shortened at its end, with an ellipsis, to at most `width` pixels.
QString CutToWidth(TCanvas& canvas, const QString& line, int32_t width) {
  // A line that fits comes back unchanged. Otherwise characters go from the end until the rest and
  // the ellipsis fit together; the shortest result is the ellipsis alone.
  if (canvas.TextWidth(line) <= width) return line;
  const QString ellipsis = QStringLiteral("\u2026");
  QString cut = line;
  while (!cut.isEmpty() && canvas.TextWidth(cut + ellipsis) > width) cut.chop(1);
  return cut + ellipsis;
}

}  // namespace

// Takes the larger of the plan's and the strips' layouts. The height matters too: a lower bar
// holds fewer rows, so the same lines need more columns and more width.
int32_t StatusCornerWidth(TCanvas& canvas, int32_t height) {
  int32_t width = 0;
  for (const QStringList& lines : WidestStatusReadOuts(canvas))
    width = std::max(width, StatusCornerLayout(canvas, height, lines).Width);
  return width;
}

// Does nothing while the host has no canvas to measure with. Every read-out calls this, so the
// host is told of a width only when it differs from the present one.
void TProjectForm::FitToolBarCorner() {
  IToolBarCorner& host = Context().ToolBarCorner();
  TCanvas* canvas = host.ToolBarCornerCanvas();
  if (!canvas) return;
  const int32_t width = StatusCornerWidth(*canvas, host.ToolBarCornerHeight());
  if (host.ToolBarCornerWidth() != width) host.SetToolBarCornerWidth(width);
}

void TProjectForm::WriteToolBarStatus(const QStringList& lines) {
  // The corner keeps the width of the widest read-out, so the bar's buttons
  // beside it never move; a line wider than any coordinate (a long file name)
  // is cut to fit.
  FitToolBarCorner();
  IToolBarCorner& host = Context().ToolBarCorner();
  TCanvas* canvas = host.ToolBarCornerCanvas();
  if (!canvas) return;
  // The limit is the widest single line, not the corner's width, because the corner may hold
  // several columns side by side.
  const int32_t widest = WidestLineWidth(*canvas, WidestStatusReadOuts(*canvas));
  QStringList shown;
  for (const QString& line : lines) shown << CutToWidth(*canvas, line, widest);
  DrawStatusCorner(*canvas, host.ToolBarCornerWidth(), host.ToolBarCornerHeight(), shown);
}

// ---- plan chart ---------------------------------------------------------------------------------

void TProjectForm::ChartMouseMove(TObject*, TShiftState, int X, int Y) {
  const TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (site) {
    const long double kx = site->XSeriesKoefPxTo1M, ky = site->YSeriesKoefPxTo1M;
    // Both scales are divided by: a view not yet laid out gives no status.
    if (kx > 0 && std::isfinite(kx) && ky > 0 && std::isfinite(ky)) {
      // The plan transform backwards: with the origin at pixel 50 and 2 pixels per metre, pixel
      // 250 is (250 - 50) / 2 = 100 m.
      const long double x = (static_cast<long double>(X) - site->XSeries0) / kx;
      // Rows of the panel that holds the tool panel above the chart.
      const long double y =
          (static_cast<long double>(site->YSeries0) + ToolPanel->Height() - (int64_t{Y} + Chart->Top())) / ky;
      WriteToolBarStatus({StatusText(LoadResString(SPlanXDistance), StatusNumber(x)),
                          StatusText(LoadResString(SPlanYDistance), StatusNumber(y))});
    }
  }
  // The flag is cleared before painting, so one setting of it costs one repaint however many moves
  // follow.
  if (state_.StartChartMouseWheel) {
    state_.StartChartMouseWheel = false;
    Chart->Repaint();
  }
  state_.ChartBMPBackPlanePaint = true;
}

void TProjectForm::ChartMouseLeave(TObject*) { Context().ToolBarCorner().RepaintToolBar(); }

void TProjectForm::ChartMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  if (ProjectBMPprep(0, 0)) Chart->Repaint();
}

void TProjectForm::ChartMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled) {
  // The wheel reaches the control under the pointer: turned over the plan it
  // gives the plan the focus, which the zoom asks for.
  if (!Chart->Focused() && Chart->CanFocus()) Chart->SetFocus();
  // Asked again because the focus may have been refused. Handled then keeps its value and no zoom
  // takes place.
  if (!Chart->Focused()) return;
  Handled = true;
  // Only the sign counts: deltas of 120 and 240 both zoom in by one step, while 0 counts as
  // zooming out.
  if (WheelDelta < 1)
    ZoomMinusExecute(nullptr);
  else
    ZoomPlusExecute(nullptr);
}

// ---- strip box -------------------------------------------------------------------------------------

void TProjectForm::PBMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (!site || site->ProfilesCount() == 0) return;
  const int32_t strip = StripProfileAtY(*site, Y);
  TProfile* p = site->Profile(strip);
  if (!p || Button != mbLeft || !Shift.Contains(ssLeft)) return;
  // Dropped on every accepted press, so a whole-line drag has to be started anew by the cases
  // below or by PolyLineMouseDown.
  state_.isSelectPoly = false;
  switch (state_.TpCursorAction) {
    case stSelect: {
      int32_t index = -1;
      const TTypeMarker kind = p->isArroundMark(X, Y, index);
      // Recorded before a panel is opened. PBMouseMove drags by this strip and index, not by
      // whatever the pointer passes over later.
      state_.HoldMarker(kind, strip, index);
      if (kind == tmObject) {
        ShowObjMarkerFrame(strip, index);
      } else if (kind == tmSurf) {
        ShowSurfMarkerFrame(strip, index);
      } else if (kind == tmPolyLine) {
        const IPolyLinePanel* panel = PolyLinePanel();
        const TPolyLineMarkersData* line = PolyLineOf(p, index);
        // The first press on a polyline opens its panel and lets the whole line be dragged. Once
        // the panel holds that line, a press is tested against its nodes and segments instead.
        if (panel && line && panel->SelectPolyLineMarkersData() == line) {
          PolyLineMouseDown(X, Y, strip);
        } else {
          ShowPolyLineFrame(strip, index);
          state_.isSelectPoly = true;
        }
      } else {
        ShowProfileFrame(strip);
      }
      state_.flArrowsClick = false;
      break;
    }
    case stAddObject: p->AddMark(X, Y); break;
    case stDelete:
      p->DelMark(X, Y);
      // The marker is shown on the strip and on the plan, so both have to be painted again.
      PaintProfile(VandrelProject->SelectedSiteIndex(), strip);
      Chart->Repaint();
      break;
    case stAddSurface: p->AddMarkSurf(X, Y); break;
    case stAddPolyLine: {
      int32_t trace = 0, sample = 0, kind = pcNone, node = -1, line = -1;
      p->GetTraceSampleForXYscreen(X, Y, trace, sample);
      // A press away from all lines starts a new one, and a press on a segment goes on to insert a
      // node there. Any other result, such as a press on an existing node, adds nothing.
      const int32_t regime = p->Settings()->PolyLineMarkersArray->GetRegimeCursorForAll(trace, sample, kind, node, line);
      if (regime == pcNone)
        p->AddPolyLineMarkTrSample(trace, sample, strip);
      else if (regime == pcSegment)
        PolyLineMouseDown(X, Y, strip);
      break;
    }
    default: break;
  }
}

void TProjectForm::PolyLineMouseDown(int X, int Y, int32_t strip) {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (!site || !site->SelectedProfile()) return;
  TProfile* p = site->Profile(strip);
  if (!p || !p->Settings()) return;
  int32_t trace = 0, sample = 0;
  p->GetTraceSampleForXYscreen(X, Y, trace, sample);
  IPolyLinePanel* panel = PolyLinePanel();
  int32_t regime = pcNone;
  // With a panel open its own hit test is used, as the calls below work on the node that test
  // selected. Without one, the profile's lines are searched.
  if (panel) {
    panel->GetRegimeCursor(trace, sample);
    regime = panel->PolyLineButtonIndex();
  } else {
    int32_t kind = pcNone, node = -1, line = -1;
    regime = p->Settings()->PolyLineMarkersArray->GetRegimeCursorForAll(trace, sample, kind, node, line);
  }
  // With the add tool every press takes the node branch, even one the hit test called a segment.
  // Without a panel that branch has nothing to edit.
  if (state_.TpCursorAction == stAddPolyLine) regime = pcNode;
  if (state_.TpCursorAction == stDelete) return;
  if (regime == pcNode) {
    if (panel) {
      if (state_.TpCursorAction == stAddPolyLine) {
        // The new node lies after the one the hit test selected, so a press on a
        // segment puts it between that segment's ends.
        panel->AddNode(trace, sample);
        panel->SetSelectDownNode();
      } else {
        panel->SetSelectDownNode();
        PB->SetCursor(scMove);
        TPoint node;
        const TPolyLineMarkersData* data = panel->SelectPolyLineMarkersData();
        // Keeps the distance between the press and the node, so the node does not jump to the
        // pointer. A press at trace 105 on a node at 100 stores 5; moving to trace 120 then puts
        // the node at 115. If the node cannot be read, the offset is 0.
        if (data && data->GetPolyLineMarker(panel->SelectDownNode(), node))
          state_.dCurMoveNode = TPoint{trace - node.X, sample - node.Y};
        else
          state_.dCurMoveNode = TPoint{0, 0};
      }
      panel->UpdateParameters(panel->SelectPolyLineMarkersData());
    }
  } else if (regime == pcSegment) {
    state_.isSelectPoly = true;
  }
  RepaintStrips();
}

void TProjectForm::PBMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  state_.ReleaseMarker();
}

// The marker lists can change between the press and a later move, so strip and index are checked
// again each time. An index of 3 is refused once only 3 markers remain.
bool TProjectForm::DragStateValid() const {
  if (!state_.HoldsMarker()) return false;
  const TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  const TProfile* p = site ? site->Profile(state_.MoveIndxProfObj) : nullptr;
  return p && state_.MoveIndxSelObj < MarkerCount(*p, state_.MoveObj);
}

void TProjectForm::PBMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  // Tool codes outside 0 to 4 get neither cursor nor read-out.
  if (!site || state_.TpCursorAction < 0 || state_.TpCursorAction >= 5) return;
  // The margins of the strip box: nothing near its edges or under the rulers.
  const int64_t scroll = ProfileScrollBox->HorzScrollPosition();
  // X counts from the left end of the scrolled content, so the visible part starts at the scroll
  // position. With a scroll of 200 and a client width of 800, X is accepted from 205 to 977.
  const int64_t visibleWidth = int64_t{ProfileScrollBox->ClientWidth()} + scroll;
  if (X < scroll + 5 || Y < 5 || Y > PB->Height() - 5 || X > visibleWidth - 23) return;

  const TProfile* selected = site->SelectedProfile();
  const int32_t strip = StripProfileAtY(*site, Y);
  TProfile* hovered = site->Profile(strip);
  if (!hovered) {
    PB->SetCursor(ToolCursor(state_.TpCursorAction));
    return;
  }
  const bool left = Shift.Contains(ssLeft);

  // 1. The column at the selected profile's aspect; the cursor's distance,
  // depth and plan point.
  int32_t column = X;
  // A factor of 2 turns X 300 into column 150. A zero or infinite factor leaves X as it is, as
  // does having no selected profile.
  if (selected) {
    const long double g = selected->GetProportional(state_.FProportional);
    if (g != 0 && std::isfinite(g)) column = RoundToInt32(X / g);
  }
  const long double distance = hovered->GetX_Metr(column);
  const long double depth = hovered->GetY_Metr(Y, -1000, -1);
  long double top = 0;
  int32_t under = -1;
  hovered->GetYforProfileStartY(Y, -1000, -1, top, under);
  long double planX = 0, planY = 0;
  hovered->RecalculateXY(distance, depth, planX, planY);

  // 2. The plan without the last cursor mark, then this one.
  Chart->Repaint();
  // Has to follow the repaint, which would wipe the mark. A GPS profile gets its mark in step 3,
  // on a recorded track point.
  if (!hovered->isGPS()) hovered->ReDrawMarkInSeries(planX, planY, -1, kCursorMarkGrey, 0, 0);

  // 3. The trace under the cursor.
  bool status = true;
  int64_t traceShown = 0;
  // A leading underscore marks a missing data file. The bar is repainted in place of a read-out
  // and step 7 is skipped, but the tool's work still runs.
  if (selected && hovered->Settings()->GetFileName().startsWith(u'_')) {
    Context().ToolBarCorner().RepaintToolBar();
    status = false;
  } else if (!hovered->isGPS()) {
    long double axis = 0;
    // The ruler's plotting area starts over the strip box's first visible column.
    if (FTopChart) {
      const TChartAxis* ruler = FTopChart->TopAxis();
      // X includes the scrolled-off part and the ruler does not, so the scroll is taken away:
      // start 40, X 500 and scroll 200 give ruler pixel 340. The sum is formed in 64 bits and then
      // limited to the 32-bit range.
      axis = ruler->CalcPosPoint(SaturateToInt32(int64_t{ruler->IStartPos()} + X - scroll));
    }
    const int32_t angle = hovered->Settings()->GetAngle();
    // Dividing by 1.8e7 means 18000000 units make 180 degrees. At 9000000 the sine is 1 and the
    // ruler value is used as it is; at 3000000 the sine is 0.5 and the distance doubles. An angle
    // of 0 would divide by zero, so it gives 0.
    const long double m =
        angle == 0 ? 0 : axis / std::sin(static_cast<long double>(angle) * std::numbers::pi_v<long double> / 1.8e7L);
    // A distance the profile cannot hold (a profile along the base line, a
    // ruler not laid out) has no trace.
    traceShown = std::isfinite(m) && std::fabs(m) <= 1e8L ? hovered->ProfileDistToTraceWithShift(m) : 0;
  } else {
    int32_t trace = 0, sample = 0;
    hovered->GetTraceSampleForXYscreen(X, Y, trace, sample);
    int64_t t = trace;
    // A profile recorded backwards has the view's smallest trace count taken off, and the sign is
    // then dropped: trace 30 with a count of 100 gives -70, hence 70.
    if (hovered->Settings()->GetDirection() == back && hovered->D2view) t -= hovered->D2view->MinNumTraces();
    t = t < 0 ? -t : t;
    // The shorter of the two lists sets the limit, so one index is valid in both.
    const auto points = static_cast<int64_t>(std::min(hovered->Gps().xGPS().size(), hovered->Gps().yGPS().size()));
    // An empty track has no point to mark.
    if (points > 0) {
      // Traces past the end of the track use its last point: trace 500 on a track of 400 points
      // becomes 399, in the read-out as well.
      t = std::min(t, points - 1);
      traceShown = t;
      hovered->ReDrawMarkInSeries(hovered->Gps().xGPS()[static_cast<size_t>(t)],
                                  hovered->Gps().yGPS()[static_cast<size_t>(t)], -1, kCursorMarkGrey, 0, 0);
    }
  }

  // 4. What lies under the cursor, or what is being dragged.
  int32_t trace = 0, sample = 0;
  hovered->GetTraceSampleForXYscreen(X, Y, trace, sample);
  int32_t index = -1;
  TTypeMarker kind = hovered->isArroundMark(X, Y, index);
  TProfile* owner = hovered;
  const bool dragging = DragStateValid();
  // The held marker replaces the hit test's result, so a drag goes on when the pointer slips off
  // the marker or crosses another. Trace and sample still come from the profile under the pointer.
  if (dragging) {
    kind = state_.MoveObj;
    index = state_.MoveIndxSelObj;
    owner = site->Profile(state_.MoveIndxProfObj);
  }
  TCursor cursor = StripCursor(state_.TpCursorAction, kind);

  // 5. The tool's work.
  IPolyLinePanel* polyPanel = PolyLinePanel();
  const TPropertyPanel* panel = CurPanel();
  // Null unless the open panel is of the wanted kind; the drag then moves nothing and the cursor
  // keeps its hover form.
  const auto movePanel = [&](TPanelKind wanted) -> IMarkerMovePanel* {
    return panel && panel->Kind() == wanted ? dynamic_cast<IMarkerMovePanel*>(CurPanel()) : nullptr;
  };
  if (state_.TpCursorAction == stSelect) {
    if (kind == tmObject && left) {
      if (IMarkerMovePanel* m = movePanel(TPanelKind::ObjMarker)) {
        m->MoveNode(trace, sample);
        cursor = scMove;
      }
    } else if (kind == tmSurf && left) {
      if (IMarkerMovePanel* m = movePanel(TPanelKind::SurfMarker)) {
        m->MoveNode(trace, sample);
        cursor = scMove;
      }
    } else if (kind == tmPolyLine && polyPanel) {
      // The line moves by the step since the last mouse move: from trace 100 to 103 it shifts by
      // 3. This path returns early, so it stores the new position itself instead of leaving that
      // to step 6, and writes no read-out.
      if (state_.isSelectPoly && left) {
        polyPanel->MovePolyLine(trace - state_.X_tr_Move, sample - state_.Y_sample_Move);
        state_.X_tr_Move = trace;
        state_.Y_sample_Move = sample;
        PB->SetCursor(scMove);
        RepaintStrips();
        polyPanel->UpdateParameters(polyPanel->SelectPolyLineMarkersData());
        return;
      }
      if (polyPanel->SelectPolyLineMarkersData() == PolyLineOf(owner, index)) {
        // Not repeated during a drag: a quick move can leave the node behind, and a new test would
        // then lose it.
        if (!dragging) polyPanel->GetRegimeCursor(trace, sample);
        int32_t regime = polyPanel->PolyLineButtonIndex();
        // When the hit test finds nothing, being near the selected node still counts as being on
        // it.
        if (regime == pcNone && polyPanel->isSelectNodeNearAtCursor(trace, sample)) {
          regime = pcNode;
          polyPanel->SetSelectNode(polyPanel->SelectDownNode());
        }
        if (regime == pcNode) {
          cursor = polyPanel->SelectNode() == polyPanel->SelectDownNode() ? scMove : scOverOtherNode;
          if (left) {
            // Takes off the offset stored at the press, so the node keeps its distance from the
            // pointer.
            polyPanel->MoveNode(trace - state_.dCurMoveNode.X, sample - state_.dCurMoveNode.Y);
            cursor = scMove;
            RepaintStrips();
            polyPanel->UpdateParameters(polyPanel->SelectPolyLineMarkersData());
          }
        }
      }
    }
  } else if (state_.TpCursorAction == stDelete && polyPanel) {
    polyPanel->GetRegimeCursor(trace, sample);
    // Read before the node selection is cleared below, so the cursor still shows what the hit test
    // found.
    const int32_t regime = polyPanel->PolyLineButtonIndex();
    if (polyPanel->SelectDownNode() >= 0) {
      polyPanel->SetSelectNode(-1);
      polyPanel->SetSelectDownNode();
      polyPanel->UpdateParameters(polyPanel->SelectPolyLineMarkersData());
      RepaintStrips();
    }
    cursor = regime == pcNode ? scDelOverNode : regime == pcSegment ? scDelOverPolyLine : scDelOverStrip;
  } else if (state_.TpCursorAction == stAddPolyLine && polyPanel) {
    polyPanel->GetRegimeCursor(trace, sample);
    const int32_t regime = polyPanel->PolyLineButtonIndex();
    if (regime == pcSegment) cursor = scAddPolyLineNode;
    // Unlike the select tool, no press offset is taken off here: the node goes right to the
    // pointer's trace and sample.
    if (left && regime == pcNode) {
      polyPanel->MoveNode(trace, sample);
      RepaintStrips();
      polyPanel->UpdateParameters(polyPanel->SelectPolyLineMarkersData());
    }
  }
  PB->SetCursor(cursor);

  // 6.
  state_.X_tr_Move = trace;
  state_.Y_sample_Move = sample;

  // 7. The status block.
  if (!status) return;
  // Depth is shown relative to the profile's null shift, converted here to the same length unit: a
  // depth of 3.20 with a shift of 0.45 reads 2.75.
  const long double nullShift = hovered->PxToLength(hovered->Settings()->GetNullShift(), PropInM11, 1000);
  WriteToolBarStatus({
      ExtractFileName(hovered->Settings()->GetFileName()),
      StatusText(LoadResString(SStripTrace), QString::number(traceShown)),
      StatusText(LoadResString(SStripDistance), StatusNumber(distance)),
      StatusText(LoadResString(SStripDepth), StatusNumber(depth - nullShift)),
      StatusText(LoadResString(SStripTime), StatusNumber(hovered->GetY_Time(Y, -1000, -1))),
  });
}
