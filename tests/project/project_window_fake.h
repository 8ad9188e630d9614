/*
 * Gives the project model a window whose charts, ruler axes and strip bitmap really exist, so that
 * drawing can be read back as pixels, while its notifications end up in counters and lists. The
 * constructor builds the controls under one form and the destructor frees that form. Values the
 * model asks for come from public fields that a test may change between calls. The polyline panel
 * is reachable once a polyline has been shown, and it then edits that polyline's own data, not a
 * copy. A test that shows polylines must first set the project pointer.
 */
#pragma once
// A project window for tests of the project model: a real plan chart with a
// template track series, a strip paint box drawn on a real bitmap canvas, the
// two axis charts above the strips, the marker controls and a polyline panel,
// and counters of the commands the model triggers.

#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/forms.h"
#include "platform/ui/scroll_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <cmath>
#include <utility>
#include <vector>

// Two node selections are kept: selectNode is the one edits work on, selectDownNode the one the
// nearness test measures from. SetSelectDownNode copies the first to the second, so it must come
// after the node has been found.
class TFakePolyLinePanel : public IPolyLinePanel {
public:
  int32_t PolyLineButtonIndex() const override { return buttonIndex; }
  void SetPolyLineButtonIndex(int32_t value) override { buttonIndex = value; }
  int32_t SelectNode() const override { return selectNode; }
  void SetSelectNode(int32_t value) override { selectNode = value; }
  int32_t SelectDownNode() const override { return selectDownNode; }
  void SetSelectDownNode() override { selectDownNode = selectNode; }
  TPolyLineMarkersData* SelectPolyLineMarkersData() const override { return data; }
  void UpdateParameters(TPolyLineMarkersData* shown) override {
    // The pointer is borrowed: the polyline must live as long as it is shown here. Null means that
    // no polyline is shown.
    data = shown;
    ++updates;
  }
  // The operations as the real panel does them on the polyline it shows, each
  // also logged.
  void GetRegimeCursor(int32_t trace, int32_t sample) override {
    // Logged before the check for a polyline, so a call on an empty panel is recorded too. Such a
    // call resets buttonIndex to 0 but keeps selectNode.
    calls.push_back({"GetRegimeCursor", trace, sample});
    buttonIndex = 0;
    if (!data) return;
    // Starting values for the two results that the polyline fills in; they are copied to
    // buttonIndex and selectNode afterwards.
    int32_t kind = pcNone, node = -1;
    data->GetRegimeCursor(trace, sample, kind, node);
    buttonIndex = kind;
    selectNode = node;
  }
  void AddNode(int32_t trace, int32_t sample) override {
    calls.push_back({"AddNode", trace, sample});
    if (!data) return;
    // The new node goes after the selected one, or at the end when the selection is out of range.
    // With 3 nodes, selectNode 0 makes the new node number 1, and selectNode -1 makes it number 3.
    // An empty polyline gives after = -1, and the new node becomes number 0.
    const int after = selectNode >= 0 && selectNode < data->Count() ? selectNode : data->Count() - 1;
    data->AddMark(after, trace, sample);
    selectNode = after + 1;
    // The new node also becomes the pressed one, so isSelectNodeNearAtCursor measures from it
    // straight away.
    selectDownNode = selectNode;
  }
  void MoveNode(int32_t trace, int32_t sample) override {
    calls.push_back({"MoveNode", trace, sample});
    if (data) data->MoveNode(selectNode, trace, sample);
  }
  void MovePolyLine(int32_t dTrace, int32_t dSample) override {
    calls.push_back({"MovePolyLine", dTrace, dSample});
    // A zero shift is logged but writes nothing to the polyline.
    if (!data || (dTrace == 0 && dSample == 0)) return;
    for (int i = 0; i < data->Count(); ++i) {
      TPoint p;
      data->GetPolyLineMarker(i, p);
      // Each node gets the same shift, so the shape is kept: with a shift of (5, -2), a node at
      // (10, 20) goes to (15, 18).
      data->SetPolyLineMarker(i, TPoint{p.X + dTrace, p.Y + dSample});
    }
  }
  bool isSelectNodeNearAtCursor(int32_t trace, int32_t sample) const override {
    TPoint p;
    // A missing polyline, no pressed node, or an index the polyline refuses all count as not near.
    if (!data || selectDownNode < 0 || !data->GetPolyLineMarker(selectDownNode, p)) return false;
    // Converted before subtracting, so that far apart coordinates cannot overflow 32 bits.
    const double dx = static_cast<double>(p.X) - trace, dy = static_cast<double>(p.Y) - sample;
    // The limit is exclusive: offsets of 6 and 8 give exactly 10 and are not near, while 6 and 7
    // give about 9.2 and are. Traces and samples weigh the same.
    return std::sqrt(dx * dx + dy * dy) < 10;
  }

  // name points to a string literal and needs no freeing; compare its text, not its address. The
  // two numbers are a trace and a sample, or the shifts in both for MovePolyLine.
  struct TCall {
    const char* name;
    int32_t a, b;
  };
  std::vector<TCall> calls;

  int32_t buttonIndex = 0;
  int32_t selectNode = -1;
  int32_t selectDownNode = -1;
  TPolyLineMarkersData* data = nullptr;
  int updates = 0;
};

class TFakeProjectWindow : public TComponent,
                           public IProjectWindowShell,
                           public IPlanChartHost,
                           public IStripPanelHost,
                           public IStripRulersHost,
                           public IMarkerPanelHost,
                           public ISiteFilesHost {
public:
  TFakeProjectWindow() : TComponent(nullptr) {
    // Must come first: the charts, the series and the scroll bar below are created with this form
    // as owner. The form itself has no owner, which is why the destructor frees it.
    form = TComponent::Create<TForm>(nullptr);
    chart = new TChart(form);
    chart->SetParent(form);
    pattern = new TFastLineSeries(form);
    pattern->LinePen()->SetWidth(3);
    // The handler holds this window's address, so the window must stay where it was built as long
    // as the series exists.
    pattern->OnClick = [this](TObject*) { ++clicks; };
    topChart = NewAxisChart();
    topChartTraces = NewAxisChart();
    leftChart = NewRuler(akLeft);
    rightChart = NewRuler(akRight);
    depthBar = new TScrollBar(form);
    depthBar->SetParent(form);
    depthBar->SetKind(sbVertical);
    // The size must be set before ClearStrip, which fills the bitmap by its current width and
    // height.
    strip.SetSize(400, 300);
    ClearStrip();
  }
  ~TFakeProjectWindow() override { form->Free(); }

  // What a project made for this window takes: its parts, and the context.
  TProjectWindowParts Parts() { return TProjectWindowParts::Of(*this); }

  // ---- IProjectWindowShell
  void CreateSubMenuMoveTo() override { ++menuBuilds; }
  void ReCreateProfileTreeView() override { ++treeBuilds; }
  void TreeChangeProfile(int32_t iSite, int32_t iProfile, int32_t iMarker) override {
    treeSelections.push_back({iSite, iProfile, iMarker});
  }
  void ReCreateProfileNodes(TProfile* profile) override { nodeRebuilds.push_back(profile); }
  void ReIndexTreeProfile() override { ++treeReIndexes; }

  // ---- IPlanChartHost
  TChart* PlanChart() const override { return chart; }
  TFastLineSeries* TemplateTrackSeries() const override { return pattern; }
  int32_t ChartPanelHeight() const override { return chartPanelHeight; }
  void SetEraserRect(const TRect& rect) override { eraserRect = rect; }
  void RepaintPlan() override { ++planRepaints; }
  void SizeSeriesClick(TObject*) override { ++sizeClicks; }
  void SizeSeriesDblClick(TObject*) override { ++sizeDblClicks; }
  void ArrowSeriesClick(TObject*) override { ++arrowClicks; }
  void ArrowSeriesDblClick(TObject*) override { ++arrowDblClicks; }

  // ---- IStripPanelHost
  TProportional Proportional() const override { return proportional; }
  int32_t DepthScrollPosition() const override { return depthScroll; }
  TCanvas* StripCanvas() override { return strip.Canvas(); }
  int32_t StripWidth() const override { return strip.Width(); }
  int32_t StripHeight() const override { return strip.Height(); }
  int32_t ProfileScrollPosition() const override { return scrollPosition; }
  int32_t ProfileScrollWidth() const override { return strip.Width(); }
  TChart* TopChart() const override { return topChart; }
  TChart* TopChartTraces() const override { return topChartTraces; }
  void RepaintStrips() override { ++stripRepaints; }

  // ---- IStripRulersHost
  void SetProfileScrollRange(int32_t range) override { scrollRange = range; }
  TChart* LeftChart() const override { return leftChart; }
  TChart* RightChart() const override { return rightChart; }
  std::vector<TChart*> LeftRulers() const override { return leftRulers; }
  std::vector<TChart*> RightRulers() const override { return rightRulers; }
  TScrollBar* DepthScrollBar() const override { return depthBar; }
  void PaintProfile(int32_t site, int32_t profile) override { paintedProfiles.push_back({site, profile}); }
  void RepaintCurSite() override { ++curSiteRepaints; }

  // ---- ISiteFilesHost
  void AddProfileLine(int32_t ProfileIndex) override { profileLines.push_back(ProfileIndex); }
  void CreatePrjTreeView() override { ++prjTreeViews; }
  void ChangeSelected(int32_t indexSite, int32_t indexProfile) override {
    selections.push_back({indexSite, indexProfile});
  }
  void ResizeAllAxis() override { ++allAxisResizes; }
  void SetSinhronizeGPSprofiles() override { ++gpsAlignments; }
  void Set_ciSizeArrowGPS() override { ++gpsArrowSizings; }
  int32_t GetCountChannalFile(const QString& fileName) override {
    countedFiles.push_back(fileName);
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::GetCountChannalFile(fileName);
  }

  // Adds a pair of rulers for one more strip, `height` pixels high.
  void AddRulers(int height) {
    // One pass per side, so both lists grow together and the same index in each means the same
    // strip.
    for (auto [kind, list] : {std::pair{akLeft, &leftRulers}, std::pair{akRight, &rightRulers}}) {
      TChart* ruler = NewRuler(kind);
      // Replaces the 300 pixels that NewRuler has given it.
      ruler->SetHeight(height);
      list->push_back(ruler);
    }
  }

  // ---- IMarkerPanelHost
  TColor MarkColor() const override { return markColor; }
  int32_t MarkGroup() const override { return markGroup; }
  // Null until ShowPolyLineFrame has run, or a test sets the flag; a caller must allow for that.
  IPolyLinePanel* PolyLinePanel() override { return polyLinePanelShown ? &polyLinePanel : nullptr; }
  bool ShownMarkerPanel(TMarkerPanelSelection& selection) const override {
    // With no marker panel, the caller's selection is left untouched.
    if (markerPanel.Kind == tmNoObject) return false;
    selection = markerPanel;
    return true;
  }
  // Opens the polyline panel on polyline `polyline` of profile `profile` of the
  // selected site of `project`, as the project tree would.
  void ShowPolyLineFrame(int32_t profile, int32_t polyline) override {
    shownPolyLines.push_back({profile, polyline});
    const TSite* site = project ? project->SelectedSite() : nullptr;
    const TProfile* p = site ? site->Profile(profile) : nullptr;
    // Without a project, a selected site or the profile, the panel still opens but shows no
    // polyline. The request is logged in either case, and the panel's node selections are not
    // reset.
    polyLinePanel.data = p ? p->Settings()->PolyLineMarkersArray->GetPolyLineMarkersArray(polyline) : nullptr;
    polyLinePanel.buttonIndex = 0;
    polyLinePanelShown = true;
  }

  // Sets the top axis of an axis chart so that the value at column c (of the
  // strips' visible part) is first + c * step: the plotting area's first pixel
  // stands over the first visible column.
  static void MapColumns(TChart& axisChart, double first, double step) {
    TChartAxis& axis = *axisChart.TopAxis();
    const int start = axis.IStartPos(), end = axis.IEndPos();
    // The range spans the axis length in pixels. From pixel 0 to 400 with first 10 and step 0.5,
    // the maximum is 210 and column 100 stands at 60. Resizing the chart afterwards breaks this
    // mapping, so it must then be set again.
    axis.SetMinMax(first, first + (end - start) * step);
  }

  void ClearStrip() {
    // White and solid stay set on the canvas after the fill, so later drawing starts with this
    // brush.
    strip.Canvas()->Brush()->SetColor(clWhite);
    strip.Canvas()->Brush()->SetStyle(bsSolid);
    strip.Canvas()->FillRect(Rect(0, 0, strip.Width(), strip.Height()));
  }
  TColor StripPixel(int x, int y) { return strip.Canvas()->Pixels(x, y); }

  struct TTreeSelection {
    int32_t site, profile, marker;
  };
  struct TPolyLineShown {
    int32_t profile, polyline;
  };
  struct TPaintedProfile {
    int32_t site, profile;
  };

  TForm* form = nullptr;
  TChart* chart = nullptr;
  TFastLineSeries* pattern = nullptr;
  TChart* topChart = nullptr;
  TChart* topChartTraces = nullptr;
  TChart* leftChart = nullptr;
  TChart* rightChart = nullptr;
  std::vector<TChart*> leftRulers, rightRulers;
  TScrollBar* depthBar = nullptr;
  // -1 means that no scroll range has been set yet.
  int32_t scrollRange = -1;
  TBitmap strip;
  int32_t chartPanelHeight = 0;
  TRect eraserRect;
  TProportional proportional = PropInM11;
  int32_t depthScroll = 0;
  int32_t scrollPosition = 0;
  TColor markColor = 255;
  int32_t markGroup = 0;
  TVandrelProject* project = nullptr;  // the project the tree shows; not owned
  // The program around the window: empty unless a test puts fakes in it.
  TPlanningContext context;
  TFakePolyLinePanel polyLinePanel;
  bool polyLinePanelShown = false;
  TMarkerPanelSelection markerPanel;
  int menuBuilds = 0;
  int treeBuilds = 0;
  int planRepaints = 0;
  int stripRepaints = 0;
  int clicks = 0;
  int sizeClicks = 0, sizeDblClicks = 0, arrowClicks = 0, arrowDblClicks = 0;
  int treeReIndexes = 0;
  int curSiteRepaints = 0;
  std::vector<TPaintedProfile> paintedProfiles;
  std::vector<TTreeSelection> treeSelections;
  // Kept for comparing addresses; the profiles are not owned and may be gone by the time the list
  // is read.
  std::vector<TProfile*> nodeRebuilds;
  std::vector<TPolyLineShown> shownPolyLines;
  struct TSelection {
    int32_t site, profile;
  };
  std::vector<int32_t> profileLines;
  std::vector<TSelection> selections;
  std::vector<QString> countedFiles;
  int prjTreeViews = 0;
  int allAxisResizes = 0;
  int gpsAlignments = 0;
  int gpsArrowSizings = 0;

private:
  // An axis chart with only its top axis, no labels, filling its parent.
  TChart* NewAxisChart() {
    auto* axisChart = new TChart(form);
    axisChart->SetParent(form);
    // As wide as the 400 pixel strip; with no margin, axis pixels and strip columns can line up as
    // MapColumns expects.
    axisChart->SetBounds(0, 0, 400, 40);
    axisChart->SetMargin(0);
    axisChart->TopAxis()->SetLabels(false);
    // Automatic scaling is off so that the axis keeps the range set by hand.
    axisChart->TopAxis()->SetAutomatic(false);
    return axisChart;
  }
  // A ruler chart with one vertical axis, fixed range.
  TChart* NewRuler(TAxisKind kind) {
    auto* ruler = new TChart(form);
    ruler->SetParent(form);
    // 300 high like the strip bitmap, so a ruler spans its full depth until AddRulers gives it
    // another height.
    ruler->SetBounds(0, 0, 40, 300);
    ruler->Axis(kind)->SetAutomatic(false);
    return ruler;
  }
};
