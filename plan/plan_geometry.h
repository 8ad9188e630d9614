#pragma once
// The arithmetic of the plan view of a project window, free of any control so
// that it can be checked on its own: the pixel transform of the plan, the view
// rectangles of the zoom commands, the range check, the extents of a project,
// the piece of the background picture that the plot shows, the GPS arrow
// heads and the display-choice tables.
//
// Plan X runs along the chart's top and bottom axes, plan Y along its left and
// right axes; a plan point (x, y) in metres lies at pixel (X0 + x kx, Y0 - y ky).

#include "platform/ui/graphics.h"
#include "profiledata/gpr_constants.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

class TProfile;
class TSite;
class TVandrelProject;

// A view in plan metres.
struct TPlanRange {
  long double Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
  bool operator==(const TPlanRange&) const = default;
};

// Pixels per metre, the plot rectangle (pixels of the chart control) and the
// pixel of the plan origin.
struct TPlanTransform {
  long double kx = 0, ky = 0;
  TRect Plot;
  int32_t X0 = 0, Y0 = 0;
};

// The transform of view on plot. False, with out unchanged, when a range is
// empty or not finite or the plot has no extent: no infinity reaches a pixel.
bool CalcPlanTransformValues(const TRect& plot, const TPlanRange& view, TPlanTransform& out);

// Both spans lie between 1 and 40000 m inclusive.
bool IsScaleAllowed(long double x1, long double x2, long double y1, long double y2);

enum TViewRectMode : uint8_t { vrX, vrY, vrXY };

// The view that shows (x1..x2, y1..y2) on a plot of plotWidth x plotHeight
// pixels at equal scale: mode vrX keeps the X range, vrY the Y range, vrXY the
// whole rectangle. False when dy is 0 or the plot has no height.
bool ViewRectFor(TViewRectMode mode, long double x1, long double x2, long double y1, long double y2, int plotWidth,
                 int plotHeight, TPlanRange& out);

// The view that fits the extents at equal scale, widening one range about its
// centre. False when the Y extent is 0 or the plot has neither width nor height.
bool FitView(const TPlanRange& extents, int plotWidth, int plotHeight, TPlanRange& out);

// The ranges after the chart went from oldWidth x oldHeight to newWidth x
// newHeight pixels: the top and left edges keep their values and the metres per
// pixel stay. An old size of 0 keeps that range.
TPlanRange ResizedView(const TPlanRange& view, int oldWidth, int oldHeight, int newWidth, int newHeight);

// Each range about its centre with its half span times d.
TPlanRange ScaledView(const TPlanRange& view, long double d);

// Project extents: every profile's GPS track extents or start and stop points,
// every site's base and end point, then 1 m more on every side.
TPlanRange CalcProjectExtents(const TVandrelProject& project);

// The extremes of base lines' points, in hundred-thousandths of a metre as
// the points are kept (Xmin > Xmax while it holds none).
struct TBaseLineBox {
  int32_t Xmin = std::numeric_limits<int32_t>::max(), Xmax = std::numeric_limits<int32_t>::min();
  int32_t Ymin = std::numeric_limits<int32_t>::max(), Ymax = std::numeric_limits<int32_t>::min();
  void Widen(const TSite& site);
};
// CalcProjectExtents from the box of every site's base line and the profiles
// of `sites`, which must hold every site with profiles.
TPlanRange ProjectExtentsOf(const TBaseLineBox& baseLines, const std::vector<const TSite*>& sites);
// The rectangle of every profile (recalculated first), with a margin of 0.2 of
// the vertical extent on all four sides.
TPlanRange GetRectSeries(TVandrelProject& project);

// Whether a 3D window handed the plan rectangle rect shows the profile: it
// is visible, has a trace inside rect, a data file that is there ("_" marks
// a missing one) and traces.
bool ShownIn3DView(const TProfile& profile, const TPlanRange& rect);
// The rectangle of the whole tracks of the profiles a 3D window handed rect
// shows: every trace's position along a GPS track, a straight profile's
// start and stop; Xmin > Xmax when it shows none.
TPlanRange TracksShownIn3DView(const TVandrelProject& project, const TPlanRange& rect);

// The display-choice tables: the proportion code of the main window's choice
// and the strip zoom factor of a zoom choice; the zoom choice of a factor.
TProportional ProportionalOfChoice(int32_t choice);
int32_t ZoomFactorOfChoice(int32_t choice);
int32_t ZoomFactorToIndex(int32_t zoomFactor);

// A GPS arrow head: from the last track point along the track's last step,
// size metres long on the step's dominant axis. Fewer than two points: at
// (0, 1) towards +y.
struct TPlanArrow {
  long double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};
TPlanArrow GpsArrowHead(const std::vector<double>& xs, const std::vector<double>& ys, long double size);

// The first profile of the site that is the slave channel of a dual-frequency
// device in the same channel group as profile master; -1 when none.
int FindDualFrequencySlave(const TSite& site, int master);

// Which piece of the background picture the plot shows, and where it goes.
struct TBackPictureInput {
  int PictureWidth = 0, PictureHeight = 0;  // the full picture
  long double Mashtab = 0;                  // metres per picture pixel
  int32_t XReper = 0, YReper = 0;
  TPlanRange View;
  int PlotWidth = 0, PlotHeight = 0;
  long double XScale = 0, YScale = 0;  // both 0: no zoom pending
};
struct TBackPicturePiece {
  bool UseLow = false;  // the half-size copy is the source
  int32_t BMP_XInChart = 0, BMP_YInChart = 0;
  TRect Source;       // in the source picture, cut to it
  TRect Destination;  // in the plot-sized picture
};
// False (nothing to change) for a scale that is neither 0 nor positive and
// finite, a view or plot without extent, or a picture that would show
// 0 pixels wide or high without a zoom of at least 1.
bool PlanBackPicture(const TBackPictureInput& in, TBackPicturePiece& out);

// The changed data files of the project for the closing question: one line
// "\r\n" + name (without folder) per file that can be saved; a missing file
// ("_" mark) and a further channel of the same file have their need-for-save
// flags cleared instead. Within a site, once the list is longer than 200
// characters, "\r\n..." ends that site's part.
QString ChangedFilesList(TVandrelProject& project);
