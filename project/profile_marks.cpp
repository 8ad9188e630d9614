// TProfileMarks: the marker tools of the strip panel: adding object markers,
// surface markers and polyline nodes, what lies under the cursor, and deleting.

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/open_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/profile_marks.h"
#include "project/site.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

RESOURCESTRING(SDeletePolyLine, "Delete PolyLine ?");

// The hit box of a marker around its column and row.
constexpr int32_t MarkReachX = 8;
// Both reaches are inclusive and measured to either side, so a marker drawn at column 100, row 50
// is hit from columns 92 to 108 and rows 43 to 57.
constexpr int32_t MarkReachY = 7;
// Measured down from the chart's top row and tested on one side only: with the top at row 20,
// every row up to 36 passes, including those above the chart.
constexpr int32_t SurfaceReachY = 16;
// How near a polyline node must lie to be deleted, in traces and samples.
constexpr int32_t NodeReachTraces = 8;
// Nodes are compared in trace and sample numbers, not pixels, so this reach covers more or fewer
// screen pixels as the strip's scale changes.
constexpr int32_t NodeReachSamples = 7;

// One operand is widened before the subtraction, so two far-apart 32-bit coordinates cannot
// overflow.
int64_t Distance(int32_t a, int32_t b) { return std::abs(int64_t{a} - b); }

}  // namespace

TProfileMarks::TProfileMarks(TProfile& profile) : profile_(profile) {}

// ---- What the markers ask of the program ------------------------------------------------

const TProjectWindowParts& TProfileMarks::Window() const { return profile_.Window(); }

// Ask this before MarkerPanels() wherever a window without panels is possible, as
// PolyLineForNewNode does.
bool TProfileMarks::HasMarkerPanels() const { return Window().MarkerPanels != nullptr; }

IStripPanelHost& TProfileMarks::StripPanel() const { return Window().StripPanelHost(); }

IMarkerPanelHost& TProfileMarks::MarkerPanels() const { return Window().MarkerPanelHost(); }

// May be null, as may WindowShell(); callers test the pointer and skip that part of the refresh.
IPlanChartHost* TProfileMarks::PlanChartHost() const { return Window().PlanChart; }

IProjectWindowShell* TProfileMarks::WindowShell() const { return Window().Shell; }

// True for an explicit Yes only. False covers both a No and a question that ended unanswered,
// which DelMark tells apart with NobodyToAnswer().
bool TProfileMarks::AskDeletePolyLine() {
  return MessageDlg(LoadResString(SDeletePolyLine), mtConfirmation, mbYesNo, 0) == mrYes;
}

// ---- Shared steps ---------------------------------------------------------------------------

TProfileStrip& TProfileMarks::Strip() const { return profile_.Strip(); }

// -1 for a profile without a site; SetPositionMarkPrjTreeView relies on that to stop before it
// reads the site.
int32_t TProfileMarks::IndexInSite() const {
  return profile_.Site() ? profile_.Site()->GetIndexProfile(&profile_) : -1;
}

// On false, value is left as it was, so the adders return before using it.
bool TProfileMarks::RulerDistanceAt(int32_t X, long double& value) const {
  const TSite* site = profile_.Site();
  if (!site || !StripPanel().TopChart()) return false;
  // What the distance ruler shows over column X, from the scale the ruler is
  // laid out with rather than from the ruler's pixels: behind the traces
  // ruler the distance ruler is hidden, and a hidden chart keeps the width it
  // had when last shown.
  const TProfile* ruled = site->SelectedProfile() ? site->SelectedProfile() : &profile_;
  // The length per pixel comes from the selected profile, or from this one when none is selected,
  // while the window proportion and zoom are this strip's. The axis minimum is added because
  // column lengths count from the ruler's left end.
  value = site->minTopAxis + ruled->PxToLength(X, Strip().WindowProportional(), Strip().Zoom());
  return true;
}

// The counterpart of RulerDistanceAt for GPS profiles: the adders call one or the other, and both
// refuse when the strip panel has no top chart.
bool TProfileMarks::TraceUnderPointer(int32_t X, int32_t Y, int32_t& trace) const {
  if (!StripPanel().TopChart()) return false;
  // Where the strip draws each trace, which the status line reports and a
  // dragged marker follows: a GPS profile's traces lie along its track, not at
  // a distance from the base line.
  int32_t sample = 0;
  Strip().GetTraceSampleForXYscreen(X, Y, trace, sample);
  return true;
}

// Turns a distance from the base line into a length along a profile that crosses it at an angle,
// by dividing by the sine. The angle is in 1e-5 degrees: 3000000 is 30 degrees, its sine 0.5, so 2
// m from the base line is 4 m along the profile.
long double TProfileMarks::AlongProfile(long double fromBaseLine) const {
  const int32_t angle = profile_.Settings()->GetAngle();
  // A negative angle mirrors the direction, so the sign moves to the distance and the sine is
  // taken as an absolute value: -2 m at -30 degrees also gives 4 m.
  const long double d = angle < 0 ? -fromBaseLine : fromBaseLine;
  const long double s = std::fabs(std::sin(angle * std::numbers::pi_v<long double> / 1.8e7L));
  // At angle 0 the sine is 0 and no length along the profile matches the distance; 0 is returned
  // instead of dividing by zero.
  return s == 0 ? 0 : d / s;
}

// The common last step of AddMark and AddMarkSurf, run once the marker is in its array, so that
// the recalculation, the tree nodes and the plan all take it in. Polyline nodes go through
// NodeAdded instead.
void TProfileMarks::MarkAdded() {
  profile_.Recalculate();
  // Only the profile's own nodes are made anew: the node selected (the
  // profile's, where the user put the marker) stays selected, and the
  // commands on it stay at hand.
  if (IProjectWindowShell* shell = WindowShell()) shell->ReCreateProfileNodes(&profile_);
  ReDrawSeriesMarks();
  if (IPlanChartHost* plan = PlanChartHost()) plan->RepaintPlan();
}

// Converts the click to a depth and a position along the profile, stores the marker, then draws it
// at once. All refusals come before the marker is stored, so a rejected click adds nothing.
void TProfileMarks::AddMark(int32_t X, int32_t Y) {
  if (!profile_.D2view || !profile_.Site()) return;
  TSettingData* settings = profile_.Settings();
  IStripPanelHost& strip = StripPanel();
  const IMarkerPanelHost& panels = MarkerPanels();
  const int32_t z = Strip().Zoom();
  const int32_t scroll = strip.DepthScrollPosition();
  // The scroll turns the panel row into an image row; the chart's top and the zero-time rows are
  // then taken off. Y 120, scroll 50, top 20 and 10 zero-time rows leave 140 rows to convert. The
  // sum is made in 64 bits.
  const long double depth =
      Strip().PxToLength(int64_t{Y} + scroll - Strip().ProfileChart_StartY() - Strip().NullShiftRows(z), PropInM11, z);
  // The call works on a copy of the axis ranges, which is stored back afterwards so that a changed
  // right-axis minimum reaches the strip. This happens even when the click is refused below.
  int32_t selected = -1;
  TStripAxisRanges axes = Strip().AxisRanges();
  const int32_t r = Strip().GetYforProfileStartY(Y, -1000, -1, axes.RightAxis_Minimum, selected);
  Strip().SetAxisRanges(axes);
  if (X < Strip().BackImage_StartX() || X > Strip().BackImage_EndX()) return;
  // The scroll counts by its absolute value, so a click below the image's last row is refused
  // whichever sign the scroll position has.
  if (int64_t{r} + std::abs(int64_t{scroll}) > Strip().BackImage_Height()) return;
  long double axis = 0;
  int32_t trace = 0;
  // Only one of the two is filled: trace for a GPS profile, axis for the others. The branch that
  // stores the marker must test isGPS() the same way.
  if (profile_.isGPS() ? !TraceUnderPointer(X, Y, trace) : !RulerDistanceAt(X, axis)) return;

  // Numbered from the current count: with three markers stored, the new one is M4. Labels
  // therefore do not identify a marker; deleting goes by index.
  const QString label = QStringLiteral("M") + QString::number(settings->ObjectMarkersArray->Count() + 1);
  const TColor color = panels.MarkColor();
  const int32_t group = panels.MarkGroup();
  if (!profile_.isGPS())
    settings->ObjectMarkersArray->AddinMerters(group, color, label, depth, AlongProfile(axis));
  else
    settings->ObjectMarkersArray->Add(group, color, label, settings->DepthToSample(depth), trace);

  // Drawn at the clicked point itself, for immediate feedback. Pen colour, width, style and dash
  // pattern are all set because the canvas keeps whatever the previous drawing left.
  if (TCanvas* canvas = strip.StripCanvas()) {
    canvas->Pen()->SetColor(color);
    canvas->Pen()->SetWidth(2);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetDashPattern({});
    canvas->MoveTo(X - 6, Y);
    canvas->LineTo(X + 5, Y);
    canvas->MoveTo(X, Y - 5);
    canvas->LineTo(X, Y + 5);
    if (profile_.Site()->ShowMarkerComment) {
      canvas->Brush()->SetStyle(bsClear);
      canvas->Font()->SetColor(color);
      canvas->TextOut(X + 5, Y, label);
    }
  }
  MarkAdded();
}

// Like AddMark but without a depth: Y serves only to find the trace of a GPS profile, and no row
// is refused.
void TProfileMarks::AddMarkSurf(int32_t X, int32_t Y) {
  if (!profile_.D2view || !profile_.Site()) return;
  TSettingData* settings = profile_.Settings();
  IStripPanelHost& strip = StripPanel();
  const IMarkerPanelHost& panels = MarkerPanels();
  // The depth of the row just under the chart's top. It is turned back into a row when the symbol
  // is drawn, so the triangle sits at the top wherever the user clicked.
  const long double topDepth = Strip().GetY_MetrSurf(Strip().ProfileChart_StartY() + 1, -1000, -1);
  if (X < Strip().BackImage_StartX() || X > Strip().BackImage_EndX()) return;
  long double axis = 0;
  int32_t trace = 0;
  if (profile_.isGPS() ? !TraceUnderPointer(X, Y, trace) : !RulerDistanceAt(X, axis)) return;

  const QString label = QStringLiteral("S") + QString::number(settings->SurfaceMarkersArray->Count() + 1);
  const int32_t group = panels.MarkGroup();
  if (profile_.isGPS())
    settings->SurfaceMarkersArray->Add(group, trace, label);
  else
    settings->SurfaceMarkersArray->AddInMeters(group, label, AlongProfile(axis));

  if (TCanvas* canvas = strip.StripCanvas()) {
    const int32_t yt = Strip().GetYchartSurf(topDepth, -1000, -1);
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetDashPattern({});
    canvas->Brush()->SetColor(clYellow);
    canvas->Brush()->SetStyle(bsSolid);
    // The tip is on the marker's column and the base 7 rows lower: X 100 and yt 20 give (100, 20),
    // (93, 27) and (107, 27).
    canvas->Polygon({TPoint{X, yt}, TPoint{X - 7, yt + 7}, TPoint{X + 7, yt + 7}});
    if (profile_.Site()->ShowSurfaceMarkerComment) {
      canvas->Brush()->SetStyle(bsClear);
      canvas->Font()->SetColor(panels.MarkColor());
      canvas->TextOut(X + 9, yt + 3, label);
    }
  }
  MarkAdded();
}

// With the polyline panel open, the node goes to the polyline selected there and the comment is
// unused. Otherwise a new polyline is started and its panel shown. The result may be null, so
// callers must test it before adding a node.
TPolyLineMarkersData* TProfileMarks::PolyLineForNewNode(int32_t iSelProfile, const QString& comment) {
  // Without a window's panels no polyline is started: no panel could take its nodes.
  if (!HasMarkerPanels()) return nullptr;
  IMarkerPanelHost& panels = MarkerPanels();
  IPolyLinePanel* panel = panels.PolyLinePanel();
  if (!panel) {
    TPolyLineMarkersArray* polyLines = profile_.Settings()->PolyLineMarkersArray;
    polyLines->AddPolyLine(panels.MarkColor(), comment);
    if (IProjectWindowShell* shell = WindowShell()) shell->ReCreateProfileTreeView();
    // The count is read after AddPolyLine, so the index is that of the last polyline in the list.
    panels.ShowPolyLineFrame(iSelProfile, polyLines->Count() - 1);
    // Asked for again because the first answer was null; showing the frame is what may have
    // brought the panel into being, and it can still be missing.
    panel = panels.PolyLinePanel();
    if (panel) panel->SetPolyLineButtonIndex(1);
  }
  return panel ? panel->SelectPolyLineMarkersData() : nullptr;
}

void TProfileMarks::NodeAdded(TPolyLineMarkersData* polyLine) {
  IMarkerPanelHost& panels = MarkerPanels();
  if (IPolyLinePanel* panel = panels.PolyLinePanel()) {
    const TPolyLineMarkersArray* polyLines = profile_.Settings()->PolyLineMarkersArray;
    const TPolyLineMarkersData* last = polyLines->GetPolyLineMarkersArray(polyLines->Count() - 1);
    panel->SetSelectNode(last ? last->Count() - 1 : -1);
    panel->SetSelectDownNode();
    panel->UpdateParameters(polyLine);
  }
  // Outside the panel test, so the strips show the new node even when no panel is open.
  StripPanel().RepaintStrips();
}

// For a caller that already knows the trace and sample: there is no pointer conversion and no test
// against the image's bounds.
void TProfileMarks::AddPolyLineMarkTrSample(int32_t X_tr, int32_t Y_sample, int32_t iSelProfile) {
  if (!profile_.D2view || !profile_.Site()) return;
  const QString comment = QString::number(profile_.Settings()->PolyLineMarkersArray->Count() + 1);
  if (TPolyLineMarkersData* polyLine = PolyLineForNewNode(iSelProfile, comment)) {
    // The index is that of the last node, after which the new one goes; a polyline without nodes
    // passes -1.
    polyLine->AddMark(polyLine->Count() - 1, X_tr, Y_sample);
    NodeAdded(polyLine);
  }
}

void TProfileMarks::AddPolyLineMark(int32_t X, int32_t Y) {
  if (!profile_.D2view || !profile_.Site()) return;
  TSettingData* settings = profile_.Settings();
  const IStripPanelHost& strip = StripPanel();
  // The zoom divides the zero-time shift below, hence the test for z > 0: a shift of 30 at zoom
  // 500 gives 60 rows, and a zoom of 0 gives none.
  const int32_t z = Strip().Zoom();
  const int32_t scroll = strip.DepthScrollPosition();
  // The zero-time rows at the profile's own scale.
  const int32_t nullRows =
      z > 0 ? RoundToInt32(static_cast<long double>(settings->GetNullShift()) * 1000 / z) : 0;
  const long double depth =
      Strip().PxToLength(int64_t{Y} + scroll - Strip().ProfileChart_StartY() - nullRows, PropInM11, z);
  int32_t selected = -1;
  TStripAxisRanges axes = Strip().AxisRanges();
  const int32_t r = Strip().GetYforProfileStartY(Y, -1000, -1, axes.RightAxis_Minimum, selected);
  Strip().SetAxisRanges(axes);
  if (X < Strip().BackImage_StartX() || X > Strip().BackImage_EndX()) return;
  if (int64_t{r} + std::abs(int64_t{scroll}) > Strip().BackImage_Height()) return;
  long double axis = 0;
  int32_t trace = 0;
  if (profile_.isGPS() ? !TraceUnderPointer(X, Y, trace) : !RulerDistanceAt(X, axis)) return;

  const QString label = QStringLiteral("P") + QString::number(settings->PolyLineMarkersArray->Count() + 1);
  // Must stay after every refusal above: this call may create a polyline and open its panel, and
  // returning later would leave a polyline without a node.
  TPolyLineMarkersData* polyLine = PolyLineForNewNode(IndexInSite(), label);
  if (!polyLine) return;
  const int after = polyLine->Count() - 1;
  if (!profile_.isGPS())
    polyLine->AddinMerters(after, label, depth, AlongProfile(axis));
  else
    polyLine->AddMark(after, trace, settings->DepthToSample(depth));
  NodeAdded(polyLine);
}

// ---- Hit test and deleting --------------------------------------------------------------

TTypeMarker TProfileMarks::isArroundMark(int32_t X, int32_t Y, int32_t& indxSelObj) const {
  // Kinds are tried in the order object, surface, polyline, and the first marker in list order
  // whose box holds the point wins, even if another is nearer. DelMark looks for the nearest
  // instead, so the two can pick different markers where boxes overlap.
  indxSelObj = -1;
  if (!profile_.D2view) return tmNoObject;
  const TSettingData* settings = profile_.Settings();
  const bool flip = Strip().isFlipHorz();
  const TObjectMarkersData* objects = settings->ObjectMarkersArray;
  for (int i = 0; i < objects->Count(); ++i) {
    const TObjectMarker* m = objects->GetObjectMarker(i);
    if (Distance(X, Strip().GetXchart(m->GetXMark(), -1000, -1, flip)) <= MarkReachX &&
        Distance(Y, Strip().GetYchart(m->GetYMark(), -1000, -1)) <= MarkReachY) {
      indxSelObj = i;
      return tmObject;
    }
  }
  const TSurfeMarkersData* surface = settings->SurfaceMarkersArray;
  for (int i = 0; i < surface->Count(); ++i) {
    const TSurfaceMarker* m = surface->GetSurfaceMarker(i);
    if (Distance(X, Strip().GetXchart(m->GetXMark(), -1000, -1, flip)) <= MarkReachX &&
        int64_t{Y} - Strip().ProfileChart_StartY() <= SurfaceReachY) {
      indxSelObj = i;
      return tmSurf;
    }
  }
  const TPolyLineMarkersArray* polyLines = settings->PolyLineMarkersArray;
  if (polyLines->Count() > 0) {
    int32_t trace = 0, sample = 0, kind = pcNone, node = -1, polyLine = -1;
    Strip().GetTraceSampleForXYscreen(X, Y, trace, sample);
    if (polyLines->GetRegimeCursorForAll(trace, sample, kind, node, polyLine) > 0) {
      // The index of the polyline, not of the node under the cursor; the node found is not passed
      // on.
      indxSelObj = polyLine;
      return tmPolyLine;
    }
  }
  return tmNoObject;
}

// Searches first and deletes afterwards, so one click can remove an object marker, a surface
// marker and a polyline node together. Deleting a whole polyline in step 2 returns early and
// leaves markers at the same spot in place.
void TProfileMarks::DelMark(int32_t X, int32_t Y) {
  if (!profile_.D2view) return;
  TSettingData* settings = profile_.Settings();
  IProjectWindowShell* shell = WindowShell();
  const auto rebuildNodes = [&] {
    if (shell) shell->ReCreateProfileNodes(&profile_);
  };
  const bool flip = Strip().isFlipHorz();

  // 1. The nearest object marker and surface marker in their hit boxes.
  int iObject = -1, iSurface = -1;
  // Larger than any distance inside the hit box, whose corner is about 10.6 away, so the first
  // marker in reach is always taken. The strict comparison below lets the earlier of two equally
  // near markers win.
  long double best = 1000;
  for (int i = 0; i < settings->ObjectMarkersArray->Count(); ++i) {
    const TObjectMarker* m = settings->ObjectMarkersArray->GetObjectMarker(i);
    const int64_t dx = int64_t{X} - Strip().GetXchart(m->GetXMark(), -1000, -1, flip);
    const int64_t dy = int64_t{Y} - Strip().GetYchart(m->GetYMark(), -1000, -1);
    if (std::abs(dx) > MarkReachX || std::abs(dy) > MarkReachY) continue;
    const long double d = std::sqrt(static_cast<long double>(dx * dx + dy * dy));
    if (d < best) {
      best = d;
      iObject = i;
    }
  }
  // Reset because surface markers are searched on their own; a near object marker must not shut
  // them out.
  best = 1000;
  for (int i = 0; i < settings->SurfaceMarkersArray->Count(); ++i) {
    const TSurfaceMarker* m = settings->SurfaceMarkersArray->GetSurfaceMarker(i);
    const int64_t dx = std::abs(int64_t{X} - Strip().GetXchart(m->GetXMark(), -1000, -1, flip));
    if (dx > MarkReachX || int64_t{Y} - Strip().ProfileChart_StartY() > SurfaceReachY) continue;
    // Only the column distance ranks surface markers, since they all sit at the chart's top.
    if (dx < best) {
      best = static_cast<long double>(dx);
      iSurface = i;
    }
  }

  // 2. The polyline or node under the point.
  TPolyLineMarkersArray* polyLines = settings->PolyLineMarkersArray;
  TPolyLineMarkersData* nodeLine = nullptr;
  int nodeIndex = -1;
  if (polyLines->Count() > 0) {
    int32_t trace = 0, sample = 0, kind = pcNone, node = -1, polyLine = -1;
    Strip().GetTraceSampleForXYscreen(X, Y, trace, sample);
    // The result is read from kind, which stays usable as pcNone when nothing is hit.
    polyLines->GetRegimeCursorForAll(trace, sample, kind, node, polyLine);
    const bool panelShown = MarkerPanels().PolyLinePanel() != nullptr;
    // Without the polyline's panel a node stands for its whole polyline.
    if (!panelShown && kind == pcNode) kind = pcSegment;
    if (kind == pcSegment) {
      TPolyLineMarkersData* hit = polyLines->GetPolyLineMarkersArray(polyLine);
      if (hit && AskDeletePolyLine()) {
        delete hit;
        rebuildNodes();
        profile_.D2view->SetNeedForSave(true);
        return;
      }
      // A termination signal left the question: the program ends, and
      // nothing of the click's delete is done.
      if (hit && NobodyToAnswer()) return;
    }
    if (kind == pcNode || panelShown) {
      // Negative means no node found yet. Traces and samples weigh the same in the distance: 3
      // traces and 4 samples off is 5, nearer than 6 traces on the same sample.
      long double nearest = -1;
      for (int p = 0; p < polyLines->Count(); ++p) {
        TPolyLineMarkersData* line = polyLines->GetPolyLineMarkersArray(p);
        for (int n = 0; n < line->Count(); ++n) {
          const TPoint& at = line->Nodes()[static_cast<size_t>(n)];
          const int64_t dx = int64_t{trace} - at.X, dy = int64_t{sample} - at.Y;
          if (std::abs(dx) > NodeReachTraces || std::abs(dy) > NodeReachSamples) continue;
          const long double d = std::sqrt(static_cast<long double>(dx * dx + dy * dy));
          if (nearest < 0 || d < nearest) {
            nearest = d;
            nodeLine = line;
            nodeIndex = n;
          }
        }
      }
    }
  }

  // 3. Delete what was found.
  const bool markerDeleted = iObject >= 0 || iSurface >= 0;
  // The two indices belong to separate arrays, so the first deletion does not shift the second
  // index.
  if (iObject >= 0) settings->ObjectMarkersArray->DeleteMark(iObject);
  if (iSurface >= 0) settings->SurfaceMarkersArray->DeleteMark(iSurface);
  if (nodeLine) {
    // A polyline of three or more nodes loses the node without a question. With two or fewer, the
    // whole polyline is offered for deletion: Yes frees it, No removes just the node, and an
    // unanswered question removes nothing.
    if (nodeLine->Count() > 2) {
      nodeLine->DeleteMark(nodeIndex);
    } else if (AskDeletePolyLine()) {
      delete nodeLine;
      rebuildNodes();
    } else if (!NobodyToAnswer()) {
      nodeLine->DeleteMark(nodeIndex);
    }
    profile_.D2view->SetNeedForSave(true);
  }
  // 4.
  if (markerDeleted) {
    rebuildNodes();
    profile_.D2view->SetNeedForSave(true);
  }
}

// An index out of range is ignored. Unlike DelMark, nothing here rebuilds the tree nodes or sets
// the save flag.
void TProfileMarks::DelMarks(int32_t iDelMark) {
  if (!profile_.D2view) return;
  TObjectMarkersData* objects = profile_.Settings()->ObjectMarkersArray;
  if (iDelMark >= 0 && iDelMark < objects->Count()) objects->DeleteMark(iDelMark);
}

void TProfileMarks::DelSurfMarks(int32_t iDelMark) {
  if (!profile_.D2view) return;
  TSurfeMarkersData* surface = profile_.Settings()->SurfaceMarkersArray;
  if (iDelMark >= 0 && iDelMark < surface->Count()) surface->DeleteMark(iDelMark);
}

void TProfileMarks::DelPolyLineMarks(int32_t iDelMark) {
  if (!profile_.D2view) return;
  // The channel store owns its polylines: freeing one takes it out of the list.
  delete profile_.Settings()->PolyLineMarkersArray->GetPolyLineMarkersArray(iDelMark);
}

// Both marker indices are ignored: the tree is moved to the profile itself, with -1 as the last
// argument.
void TProfileMarks::SetPositionMarkPrjTreeView(int32_t /*iDelMark*/, int32_t /*iDelSurfMark*/) {
  const int32_t index = IndexInSite();
  if (index < 0) return;
  if (IProjectWindowShell* shell = WindowShell()) shell->TreeChangeProfile(profile_.Site()->Index, index, -1);
}
