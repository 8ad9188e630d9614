#pragma once
// TProfileMarks: a profile's markers as the project window shows and edits
// them: the marker tools of the strip panel (adding object markers, surface
// markers and polyline nodes, what lies under the cursor, deleting), and the
// drawing of the markers on the profile's strip and on the plan chart. The
// markers themselves live in the profile's channel settings.
//
// X, Y of the tools are strip-panel pixels. The tools read the window's strip
// panel and marker panels (planning_shell.h): without a window they add and
// draw nothing. Colour and group come from the window's marker controls.
//
// Owned by its TProfile, which forwards the marker methods to it.
//
// User-interface thread only.

#include "platform/ui/control_types.h"
#include "profiledata/gpr_constants.h"

#include <QString>

#include <cstdint>
#include <vector>

class IMarkerPanelHost;
class IPlanChartHost;
class IProjectWindowShell;
class IStripPanelHost;
class TPolyLineMarkersData;
class TProfile;
class TProfileStrip;
struct TPlanMark;
struct TProjectWindowParts;

class TProfileMarks {
public:
  explicit TProfileMarks(TProfile& profile);
  TProfileMarks(const TProfileMarks&) = delete;
  TProfileMarks& operator=(const TProfileMarks&) = delete;

  // ---- Tools (profile_marks.cpp) ---------------------------------------------------------
  // An object marker "M<n>" at the trace and sample under the point, when the
  // point lies on the profile's strip image; its cross is drawn at once.
  void AddMark(int32_t X, int32_t Y);
  // A surface marker "S<n>" at the trace under the point.
  void AddMarkSurf(int32_t X, int32_t Y);
  // A node at the point (or at trace X_tr, sample Y_sample) appended to the
  // polyline the polyline panel shows; without that panel a new polyline is
  // started and its panel shown first. iSelProfile: the profile's index in its site.
  void AddPolyLineMark(int32_t X, int32_t Y);
  void AddPolyLineMarkTrSample(int32_t X_tr, int32_t Y_sample, int32_t iSelProfile);
  // What lies under the point: the first object marker within 8 columns and 7
  // rows, else the first surface marker within 8 columns near the strip's top,
  // else a polyline's node or segment; indxSelObj its index (-1 for none).
  TTypeMarker isArroundMark(int32_t X, int32_t Y, int32_t& indxSelObj) const;
  // Deletes the nearest object and surface marker around the point and the
  // polyline node or polyline under it; a polyline goes whole only after the
  // question "Delete PolyLine ?".
  void DelMark(int32_t X, int32_t Y);
  // Delete entry i of their list; nothing outside it.
  void DelMarks(int32_t iDelMark);
  void DelSurfMarks(int32_t iDelMark);
  void DelPolyLineMarks(int32_t iDelMark);
  // Selects the profile's node in the project tree.
  void SetPositionMarkPrjTreeView(int32_t iDelMark, int32_t iDelSurfMark);

  // ---- On the strip (profile_marks_draw.cpp) ---------------------------------------------
  // Draws the markers and polylines on the strip panel's canvas, and the base
  // line's column.
  void ReDrawMarks();

  // ---- On the plan (profile_marks_plan.cpp) ----------------------------------------------
  // Draws the markers' symbols on the plan chart's canvas. X, Y are plan
  // metres. Each symbol is drawn only when its point lies in the chart's
  // plotting rectangle; it sets the window's EraserRect around itself, and a
  // marker of a group > 0 adds its point to the site's line of that group.
  void ReDrawSeriesMarks();
  // What ReDrawSeriesMarks does without drawing: the symbols appended to marks
  // in drawing order (plan_marks.h), the eraser and the group lines set.
  void PlanMarks(std::vector<TPlanMark>& marks);
  void ReDrawMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                          int32_t SelNumMarker);
  void ReDrawSurfMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                              int32_t SelNumMarker);
  void ReDrawPolyLineMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                  int32_t SelNumMarker, const QString& Comment);
  void ReDrawPolyLineMarkLineInSeries(long double Xpred, long double Ypred, long double X, long double Y, int32_t iMark,
                                      TColor MColor, int32_t Grp, int32_t SelNumMarker, const QString& Comment);

private:
  // What the markers ask of the program beyond their profile: the project
  // window's strip panel, marker panels, plan chart and tree, and the user's
  // answer to the question before a polyline goes.
  const TProjectWindowParts& Window() const;
  bool HasMarkerPanels() const;
  IStripPanelHost& StripPanel() const;
  IMarkerPanelHost& MarkerPanels() const;
  IPlanChartHost* PlanChartHost() const;
  IProjectWindowShell* WindowShell() const;
  static bool AskDeletePolyLine();

  TProfileStrip& Strip() const;
  int32_t IndexInSite() const;
  // The distance from the base line that the distance ruler shows over strip
  // column X; false without a window's rulers.
  bool RulerDistanceAt(int32_t X, long double& value) const;
  // The trace the strip shows under the point (as the status line reports
  // it); false without a window's rulers.
  bool TraceUnderPointer(int32_t X, int32_t Y, int32_t& trace) const;
  // The distance along the profile of a distance from the base line.
  long double AlongProfile(long double fromBaseLine) const;
  // The polyline that takes a new node: the panel's, or a new one whose panel is shown.
  TPolyLineMarkersData* PolyLineForNewNode(int32_t iSelProfile, const QString& comment);
  void NodeAdded(TPolyLineMarkersData* polyLine);
  void MarkAdded();
  // The pixel of a plan point, false when (px + 1, py + 2) lies outside the plotting
  // rectangle; sets EraserRect around it.
  bool PlanPixel(long double X, long double Y, int32_t& px, int32_t& py);
  // The symbol of each ReDraw...InSeries: false, with nothing done, when its
  // point lies outside the plotting rectangle.
  bool ObjectPlanMark(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp, int32_t SelNumMarker,
                      TPlanMark& mark);
  bool SurfPlanMark(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp, int32_t SelNumMarker,
                    TPlanMark& mark);
  bool PolyLinePlanMark(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp, int32_t SelNumMarker,
                        const QString& Comment, TPlanMark& mark);
  bool PolyLineLinePlanMark(long double Xpred, long double Ypred, long double X, long double Y, int32_t iMark,
                            TColor MColor, int32_t Grp, int32_t SelNumMarker, const QString& Comment, TPlanMark& mark);
  // Draws the symbol on the plan chart's drawing canvas.
  void DrawOnPlan(const TPlanMark& mark) const;
  // The plan pixel of a plan point, with no test.
  void PlanPoint(long double X, long double Y, int32_t& px, int32_t& py) const;
  // The marker panel's selection when it shows a marker of this profile; -1 else.
  int32_t SelectedMarker(TTypeMarker kind) const;
  void AddGroupPoint(TColor MColor, int32_t Grp, int32_t px, int32_t py);

  TProfile& profile_;
};
