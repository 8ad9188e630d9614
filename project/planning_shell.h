#pragma once
// What the planning program's project model asks of windows that are built in
// their own units: the main window (the GPS switch and the zoom choice), and the
// project window that shows a project (its plan chart with the template track
// series, its strips and marker panels, its tree and its menu of target
// sites). Each has a null form for the absence of the window. The main window
// reaches the model through the program's context (planning_context.h); the
// project window hands the project it makes the parts it implements
// (TProjectWindowParts) with the context, and the sites and profiles reach
// both through their project.
//
// User-interface thread only.

#include "platform/ui/graphics.h"
#include "profiledata/gpr_constants.h"

#include <QString>

#include <cstdint>
#include <type_traits>
#include <vector>

class TCanvas;
class TChart;
class TFastLineSeries;
class TObject;
class TPolyLineMarkersData;
class TProfile;
class TScrollBar;
class TVandrelProject;

// The planning program's main window. The null form (no main window): GPS
// switched on, zoom choice 2, no active project.
class IPlanningShell {
public:
  virtual ~IPlanningShell() = default;
  // The main window's GPS switch: profiles with NMEA lines are placed by their track.
  virtual bool SwitchGPS() const = 0;
  // The main window's zoom choice (an index; new sites take their strip zoom from it).
  virtual int32_t iniZoom() const = 0;
  // The project of the active project window; nullptr when no project window is open.
  virtual TVandrelProject* ActiveProject() const = 0;
};

// The plan chart of a project window.
class IPlanChartHost {
public:
  virtual ~IPlanChartHost() = default;
  // The plan chart; nullptr while the window has none.
  virtual TChart* PlanChart() const = 0;
  // The series new GPS tracks copy (look and click handler); nullptr: none.
  virtual TFastLineSeries* TemplateTrackSeries() const = 0;
  // Height in pixels of the panel that holds the plan chart: plan rows count
  // upwards from its bottom.
  virtual int32_t ChartPanelHeight() const = 0;
  // The part of the plan chart that the next cursor move repaints.
  virtual void SetEraserRect(const TRect& rect) = 0;
  // Repaints the plan chart.
  virtual void RepaintPlan() = 0;
  // The click and double-click handlers of the window's size series: a site's
  // base-line series takes them.
  virtual void SizeSeriesClick(TObject* Sender) = 0;
  virtual void SizeSeriesDblClick(TObject* Sender) = 0;
  // The click and double-click handlers of the window's own arrow series: a
  // site's arrow series takes them.
  virtual void ArrowSeriesClick(TObject* Sender) = 0;
  virtual void ArrowSeriesDblClick(TObject* Sender) = 0;
};

// The strip panel of a project window: one strip per shown profile of the
// selected site, in the paint box PB inside a horizontally scrolled box, with
// the axis charts above it.
class IStripPanelHost {
public:
  virtual ~IStripPanelHost() = default;
  // The window's proportion code for the strips.
  virtual TProportional Proportional() const = 0;
  // The depth scroll bar's position (pixels).
  virtual int32_t DepthScrollPosition() const = 0;
  // The canvas and size of the paint box PB; nullptr while there is none.
  virtual TCanvas* StripCanvas() = 0;
  virtual int32_t StripWidth() const = 0;
  virtual int32_t StripHeight() const = 0;
  // ProfileScrollBox: its horizontal scroll position and its width (pixels).
  virtual int32_t ProfileScrollPosition() const = 0;
  virtual int32_t ProfileScrollWidth() const = 0;
  // The axis charts above the strips: distance from the base line (TopChart) and
  // trace numbers (TopChartTraces), each on its top axis, whose plotting area
  // stands over the box's visible columns (its first pixel over the first); nullptr: none.
  virtual TChart* TopChart() const = 0;
  virtual TChart* TopChartTraces() const = 0;
  // Repaints the strips.
  virtual void RepaintStrips() = 0;
};

// What the site asks of the same panel when it lays out its strips: the
// rulers beside them, the scroll ranges, and the painting of one strip.
class IStripRulersHost {
public:
  virtual ~IStripRulersHost() = default;
  // Sets the horizontal scroll range of ProfileScrollBox (pixels; 0: no scrolling).
  virtual void SetProfileScrollRange(int32_t range) = 0;
  // The template rulers beside the strips: time on the left chart's left axis,
  // depth on the right chart's right axis; nullptr: none.
  virtual TChart* LeftChart() const = 0;
  virtual TChart* RightChart() const = 0;
  // The rulers of the shown strips in the left and right ruler panels, one pair
  // per strip, top first.
  virtual std::vector<TChart*> LeftRulers() const = 0;
  virtual std::vector<TChart*> RightRulers() const = 0;
  // The depth scroll bar beside the strips; nullptr: none.
  virtual TScrollBar* DepthScrollBar() const = 0;
  // Paints the strip of profile `profile` of site `site` (-1: the selected one).
  virtual void PaintProfile(int32_t site, int32_t profile) = 0;
  // Redraws the selected site's plan graphics (base line, arrows, tracks).
  virtual void RepaintCurSite() = 0;
};

// The polyline property panel while it is shown.
class IPolyLinePanel {
public:
  virtual ~IPolyLinePanel() = default;
  // What the cursor hits: 0 nothing, 1 a node, 3 a segment.
  virtual int32_t PolyLineButtonIndex() const = 0;
  virtual void SetPolyLineButtonIndex(int32_t value) = 0;
  // The selected node (-1 none) and the node taken when the button went down.
  virtual int32_t SelectNode() const = 0;
  virtual void SetSelectNode(int32_t value) = 0;
  virtual int32_t SelectDownNode() const = 0;
  // SelectDownNode := SelectNode.
  virtual void SetSelectDownNode() = 0;
  // The polyline the panel shows; nullptr: none.
  virtual TPolyLineMarkersData* SelectPolyLineMarkersData() const = 0;
  // Shows the polyline's values again.
  virtual void UpdateParameters(TPolyLineMarkersData* data) = 0;
  // The strip tools' operations, in traces and samples.
  // PolyLineButtonIndex := 0, then the shown polyline's hit test at the point
  // sets PolyLineButtonIndex and SelectNode.
  virtual void GetRegimeCursor(int32_t trace, int32_t sample) = 0;
  // Inserts a node at the point after SelectNode (after the last node when none
  // is selected); SelectNode moves to it and SelectDownNode follows.
  virtual void AddNode(int32_t trace, int32_t sample) = 0;
  // Moves node SelectNode (negative: the last node) to the point.
  virtual void MoveNode(int32_t trace, int32_t sample) = 0;
  // Moves every node by the deltas; nothing when both are 0.
  virtual void MovePolyLine(int32_t dTrace, int32_t dSample) = 0;
  // True when a node is grabbed (SelectDownNode >= 0) and lies less than 10
  // (Euclidean, traces and samples) from the point.
  virtual bool isSelectNodeNearAtCursor(int32_t trace, int32_t sample) const = 0;
};

// Which object or surface marker a marker panel shows.
struct TMarkerPanelSelection {
  TTypeMarker Kind = tmNoObject;  // tmObject or tmSurf
  int32_t indxSite = -1;
  int32_t indxProfile = -1;
  int32_t NumMarker = -1;
};

// The marker controls and property panels of a project window, as the marker
// tools of a profile use them.
class IMarkerPanelHost {
public:
  virtual ~IMarkerPanelHost() = default;
  // The colour chosen in cbMarkColor; 255 when none is chosen.
  virtual TColor MarkColor() const = 0;
  // The group chosen in cbGRP (its item index).
  virtual int32_t MarkGroup() const = 0;
  // The polyline panel when it is the panel shown; nullptr otherwise.
  virtual IPolyLinePanel* PolyLinePanel() = 0;
  // True, with the marker, when the panel shown is an object or surface marker's.
  virtual bool ShownMarkerPanel(TMarkerPanelSelection& selection) const = 0;
  // Selects polyline `polyline` of profile `profile` of the selected site in the
  // project tree, which shows its panel.
  virtual void ShowPolyLineFrame(int32_t profile, int32_t polyline) = 0;
};

// The commands of a project window that the project model triggers.
class IProjectWindowShell {
public:
  virtual ~IProjectWindowShell() = default;
  // Rebuilds the menu of target sites for moving a profile.
  virtual void CreateSubMenuMoveTo() = 0;
  // Rebuilds the whole project tree.
  virtual void ReCreateProfileTreeView() = 0;
  // Selects the node of profile iProfile of site iSite (iMarker -1: the profile's own).
  virtual void TreeChangeProfile(int32_t iSite, int32_t iProfile, int32_t iMarker) = 0;
  // Rebuilds the tree nodes of one profile (its markers and polylines).
  virtual void ReCreateProfileNodes(TProfile* profile) = 0;
  // Rebuilds the project tree after the profiles of a site changed order.
  virtual void ReIndexTreeProfile() = 0;
};

// What a site asks of its project window while data files become profiles, are
// read again or are written back (site_data_files.cpp).
class ISiteFilesHost {
public:
  virtual ~ISiteFilesHost() = default;
  // Adds the plan arrow (and, for a GPS profile, the track) of profile
  // ProfileIndex of the selected site.
  virtual void AddProfileLine(int32_t ProfileIndex) = 0;
  // Rebuilds the project tree with no profile node kept expanded.
  virtual void CreatePrjTreeView() = 0;
  // Selects profile indexProfile (-1: the site only) of site indexSite.
  virtual void ChangeSelected(int32_t indexSite, int32_t indexProfile) = 0;
  // Fits every axis of the plan and of the strips.
  virtual void ResizeAllAxis() = 0;
  // Aligns the channel profiles of the GPS groups to their tracks.
  virtual void SetSinhronizeGPSprofiles() = 0;
  // Recomputes the length of the GPS profiles' arrows from the plan's scale.
  virtual void Set_ciSizeArrowGPS() = 0;
  // The channels of a data file as the window counts them for a save:
  // GetCountChannalFile below.
  virtual int32_t GetCountChannalFile(const QString& fileName) = 0;
};

// The channels of a data file: 1 unless its extension is ".frn" (any letter
// case); for an existing container GetCountChannalInReadFileFRN; 1 for a
// missing container.
int32_t GetCountChannalFile(const QString& fileName);
// The channel count stored in a container's header, as the container header
// reader reads it; 0 when the file cannot be read, does not start with the
// container's magic, ends inside its header or stores a count outside 1..100.
int32_t GetCountChannalInReadFileFRN(const QString& fileName);

// The parts of a project window that the model of the project it shows asks
// for; nullptr: the window has none (a project without a window has none at
// all). The window's interfaces stay valid while its project lives.
struct TProjectWindowParts {
  IPlanChartHost* PlanChart = nullptr;
  IProjectWindowShell* Shell = nullptr;
  IStripPanelHost* StripPanel = nullptr;
  IStripRulersHost* StripRulers = nullptr;
  IMarkerPanelHost* MarkerPanels = nullptr;
  ISiteFilesHost* SiteFiles = nullptr;

  // The parts window implements (decided by its type, never by a cast).
  template <class TWindow>
  static TProjectWindowParts Of(TWindow& window);

  // The site-files requests; the null ones when there are none: nothing is
  // drawn, rebuilt or selected, and channels are counted by
  // GetCountChannalFile.
  ISiteFilesHost& SiteFilesHost() const;
  // The strip panel (what the strips' drawing reads, and what the site's
  // layout of them asks) and the marker panels; the null ones when there are
  // none: proportion PropInM11, no scroll, no canvas, charts, rulers or scroll
  // bar (so tools add and draw nothing, and painting requests do nothing),
  // colour 255, group 0, no panel shown.
  IStripPanelHost& StripPanelHost() const;
  IStripRulersHost& StripRulersHost() const;
  IMarkerPanelHost& MarkerPanelHost() const;
};

template <class TWindow>
TProjectWindowParts TProjectWindowParts::Of(TWindow& window) {
  TProjectWindowParts parts;
  if constexpr (std::is_base_of_v<IPlanChartHost, TWindow>) parts.PlanChart = &window;
  if constexpr (std::is_base_of_v<IProjectWindowShell, TWindow>) parts.Shell = &window;
  if constexpr (std::is_base_of_v<IStripPanelHost, TWindow>) parts.StripPanel = &window;
  if constexpr (std::is_base_of_v<IStripRulersHost, TWindow>) parts.StripRulers = &window;
  if constexpr (std::is_base_of_v<IMarkerPanelHost, TWindow>) parts.MarkerPanels = &window;
  if constexpr (std::is_base_of_v<ISiteFilesHost, TWindow>) parts.SiteFiles = &window;
  return parts;
}
