/*
 * Does the arithmetic of the plan's view: which metres are visible, how they map to pixels, and
 * which part of the background picture falls under them. Extents are gathered from profiles and
 * base lines; FitView and ViewRectFor give a rectangle the plot's proportions, and
 * CalcPlanTransformValues turns a view into a scale and a pixel origin. The functions that return
 * bool and fill an output write it only after their checks have passed, so a refusal leaves the
 * caller's old values. GetRectSeries and ChangedFilesList also change the project: one
 * recalculates profiles, the other clears save flags.
 */
#include "plan/plan_geometry.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Guards the divisions by b - a. A reversed span passes, so callers can meet negative scales.
bool FiniteSpan(long double a, long double b) { return std::isfinite(a) && std::isfinite(b) && a != b; }

long double Sign(long double v) { return v > 0 ? 1.0L : (v < 0 ? -1.0L : 0.0L); }

void Widen(TPlanRange& r, long double x, long double y) {
  r.Xmin = std::min(r.Xmin, x);
  r.Xmax = std::max(r.Xmax, x);
  r.Ymin = std::min(r.Ymin, y);
  r.Ymax = std::max(r.Ymax, y);
}

// A profile's own rectangle: its track extents for a GPS profile, else its
// start and stop points.
void WidenByProfile(TPlanRange& r, const TProfile& p) {
  // The track's extents are put in order first, so the lower corner and then the upper one widen
  // the range even if the stored minimum exceeds the maximum.
  if (p.isGPS()) {
    Widen(r, std::min(p.Gps().GPSXmin(), p.Gps().GPSXmax()), std::min(p.Gps().GPSYmin(), p.Gps().GPSYmax()));
    Widen(r, std::max(p.Gps().GPSXmin(), p.Gps().GPSXmax()), std::max(p.Gps().GPSYmin(), p.Gps().GPSYmax()));
  } else {
    Widen(r, p.XaStart(), p.YaStart());
    Widen(r, p.XaStop(), p.YaStop());
  }
}

}  // namespace

bool CalcPlanTransformValues(const TRect& plot, const TPlanRange& view, TPlanTransform& out) {
  if (!FiniteSpan(view.Xmin, view.Xmax) || !FiniteSpan(view.Ymin, view.Ymax)) return false;
  if (plot.Width() <= 0 || plot.Height() <= 0) return false;
  const long double kx = plot.Width() / (view.Xmax - view.Xmin);
  const long double ky = plot.Height() / (view.Ymax - view.Ymin);
  // The origin is chosen so that Xmin lands on the plot's left edge and Ymax on its top. A plot
  // from 0 to 800 showing 100 to 500 m has kx = 2 and x0 = -200, so x = 300 falls on pixel -200 +
  // 600 = 400, the middle.
  const long double x0 = plot.Left - std::nearbyintl(view.Xmin * kx);
  const long double y0 = plot.Top + std::nearbyintl(view.Ymax * ky);
  // A tiny but nonzero span can still push the quotient to infinity, so the results are tested as
  // well as the input.
  if (!std::isfinite(kx) || !std::isfinite(ky) || !std::isfinite(x0) || !std::isfinite(y0)) return false;
  // A pixel of the origin beyond 32 bits would wrap in the sites' fields.
  constexpr long double kLimit = 2147483647.0L;
  if (std::fabs(x0) > kLimit || std::fabs(y0) > kLimit) return false;
  out.kx = kx;
  out.ky = ky;
  out.Plot = plot;
  out.X0 = static_cast<int32_t>(x0);
  out.Y0 = static_cast<int32_t>(y0);
  return true;
}

bool IsScaleAllowed(long double x1, long double x2, long double y1, long double y2) {
  const long double dx = std::fabs(x1 - x2), dy = std::fabs(y1 - y2);
  // Both spans must lie between 1 and 40000 plan metres, limits included. A NaN fails the
  // comparisons and is refused.
  return dx >= 1 && dx <= 40000 && dy >= 1 && dy <= 40000;
}

bool ViewRectFor(TViewRectMode mode, long double x1, long double x2, long double y1, long double y2, int plotWidth,
                 int plotHeight, TPlanRange& out) {
  const long double dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
  if (dy == 0 || plotHeight <= 0) return false;
  const long double a = static_cast<long double>(plotWidth) / plotHeight;
  const long double r = dx / dy;
  const long double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  bool keepX = mode == vrX;
  // In vrXY the side that is larger for the plot's shape is kept and the other grows about its
  // centre, so the whole requested rectangle stays visible. A rectangle of 200 by 100 in a square
  // plot has r = 2 and a = 1: x is kept and y grows to 200. vrX keeps x regardless, and the
  // remaining mode keeps y.
  if (mode == vrXY) keepX = r >= a;
  if (keepX) {
    if (a <= 0) return false;
    y1 = cy - (dx / 2) / a;
    y2 = cy + (dx / 2) / a;
  } else {
    x1 = cx - (dy * a) / 2;
    x2 = cx + (dy * a) / 2;
  }
  out = TPlanRange{std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
  return true;
}

bool FitView(const TPlanRange& e, int plotWidth, int plotHeight, TPlanRange& out) {
  const long double ex = e.Xmax - e.Xmin, ey = e.Ymax - e.Ymin;
  if (ey == 0 || (plotWidth <= 0 && plotHeight <= 0) || plotHeight <= 0) return false;
  const long double a = plotWidth == plotHeight ? 1.0L : static_cast<long double>(plotWidth) / plotHeight;
  TPlanRange r = e;
  // One axis is widened about its centre and the other is left alone, so the extents stay inside
  // the view. Extents of 100 by 100 in a plot of 600 by 300 have a = 2, which makes half 100 and
  // the x span 200. The range must be in ascending order, as no absolute values are taken here.
  if (a > ex / ey) {
    const long double c = (e.Xmin + e.Xmax) / 2, half = ey * a / 2;
    r.Xmin = c - half;
    r.Xmax = c + half;
  } else {
    if (a <= 0) return false;
    const long double c = (e.Ymin + e.Ymax) / 2, half = ex / a / 2;
    r.Ymin = c - half;
    r.Ymax = c + half;
  }
  out = r;
  return true;
}

TPlanRange ResizedView(const TPlanRange& view, int oldWidth, int oldHeight, int newWidth, int newHeight) {
  TPlanRange r = view;
  if (oldHeight != 0 && newHeight != oldHeight) {
    // The metres per pixel stay the same and the top-left corner stays put, so the window uncovers
    // or hides plan at the bottom and right. With y from 0 to 300 on 600 pixels, growing to 800
    // lowers Ymin by 0.5 * 200 = 100. An old size of zero has no scale to keep and leaves that
    // axis alone.
    r.Ymin -= (view.Ymax - view.Ymin) / oldHeight * (newHeight - oldHeight);
  }
  if (oldWidth != 0 && newWidth != oldWidth) {
    r.Xmax += (view.Xmax - view.Xmin) / oldWidth * (newWidth - oldWidth);
  }
  return r;
}

TPlanRange ScaledView(const TPlanRange& view, long double d) {
  const long double cx = (view.Xmin + view.Xmax) / 2, hx = (view.Xmax - view.Xmin) / 2;
  const long double cy = (view.Ymin + view.Ymax) / 2, hy = (view.Ymax - view.Ymin) / 2;
  // d multiplies the visible span about its centre: 0.5 turns 0 to 100 into 25 to 75, and 2 turns
  // it into -50 to 150.
  return TPlanRange{cx - d * hx, cx + d * hx, cy - d * hy, cy + d * hy};
}

void TBaseLineBox::Widen(const TSite& site) {
  // Works in the base lines' own integer units, unlike the ranges in metres. A site without a base
  // line leaves the box as it was.
  if (const TBaseLine* b = site.BaseLine.get()) {
    Xmin = std::min({Xmin, b->XBasePoint(), b->XEndPoint()});
    Xmax = std::max({Xmax, b->XBasePoint(), b->XEndPoint()});
    Ymin = std::min({Ymin, b->YBasePoint(), b->YEndPoint()});
    Ymax = std::max({Ymax, b->YBasePoint(), b->YEndPoint()});
  }
}

TPlanRange ProjectExtentsOf(const TBaseLineBox& baseLines, const std::vector<const TSite*>& sites) {
  // The range starts inverted, and a project with no profiles or base lines returns it that way,
  // from 9999 to -9999 on both axes after the margin.
  TPlanRange r{10000, -10000, 10000, -10000};
  for (const TSite* site : sites)
    for (const TProfile* p : site->Profiles()) WidenByProfile(r, *p);
  // The base lines' ends are whole hundred-thousandths of a metre: their
  // extremes are found among the integers and divided once, which gives the
  // same metres as dividing each (the division keeps the order), at a fraction
  // of the cost on a project of thousands of sites.
  if (baseLines.Xmin <= baseLines.Xmax) {
    Widen(r, baseLines.Xmin / 100000.0L, baseLines.Ymin / 100000.0L);
    Widen(r, baseLines.Xmax / 100000.0L, baseLines.Ymax / 100000.0L);
  }
  // The metre on each side gives a single point at 50 a span from 49 to 51, so later divisions by
  // the span do not meet zero.
  r.Xmin -= 1;
  r.Ymin -= 1;
  r.Xmax += 1;
  r.Ymax += 1;
  return r;
}

TPlanRange CalcProjectExtents(const TVandrelProject& project) {
  TBaseLineBox box;
  for (const TSite* site : project.SitesList()) box.Widen(*site);
  const std::vector<const TSite*> sites(project.SitesList().begin(), project.SitesList().end());
  return ProjectExtentsOf(box, sites);
}

TPlanRange GetRectSeries(TVandrelProject& project) {
  TPlanRange r{100000, -100000, 100000, -100000};
  for (int s = 0; s < project.SitesCount(); ++s) {
    for (TProfile* p : project.GetSite(s)->Profiles()) {
      // Must come before the extents are read, since it may move the points they are taken from;
      // this is why the project is not const.
      p->Recalculate();
      WidenByProfile(r, *p);
    }
  }
  // A fifth of the height is added on all four sides, x included: y from 0 to 100 gives a margin
  // of 20.
  const long double m = 0.2L * std::fabs(r.Ymax - r.Ymin);
  r.Xmin -= m;
  r.Xmax += m;
  r.Ymin -= m;
  r.Ymax += m;
  return r;
}

bool ShownIn3DView(const TProfile& profile, const TPlanRange& rect) {
  if (!profile.Visible || !profile.isTraceInRect(rect.Xmin, rect.Xmax, rect.Ymin, rect.Ymax)) return false;
  const TSettingData* settings = profile.Settings();
  // A profile without settings is left out, and so is one whose file name begins with an
  // underscore, even if it has traces.
  if (!settings || settings->GetFileName().startsWith(QLatin1Char('_'))) return false;
  return profile.D2view && profile.D2view->NumTraces() > 0;
}

TPlanRange TracksShownIn3DView(const TVandrelProject& project, const TPlanRange& rect) {
  // Infinities let the first point set all four limits wherever it lies. If no profile is shown
  // they remain, and CalcPlanTransformValues refuses such a range.
  constexpr long double kNone = std::numeric_limits<long double>::infinity();
  TPlanRange r{kNone, -kNone, kNone, -kNone};
  for (const TSite* site : project.SitesList())
    for (const TProfile* p : site->Profiles()) {
      if (!ShownIn3DView(*p, rect)) continue;
      if (p->isGPS()) {
        // The positions the track's walls stand on, not the extents the
        // track keeps from its last conversion.
        double x = 0, y = 0;
        // The track's length is not asked for: the loop ends at the first trace for which no
        // position is returned.
        for (int64_t trace = 0; p->GetXYcoordAtTraceGPS(trace, x, y); ++trace) Widen(r, x, y);
      } else {
        Widen(r, p->XStart(), p->YStart());
        Widen(r, p->XStop(), p->YStop());
      }
    }
  return r;
}

TProportional ProportionalOfChoice(int32_t choice) {
  switch (choice) {
    case 0: return PropInM41;
    case 1: return PropInM31;
    case 2: return PropInM21;
    case 4: return PropInM12;
    // Choice 3 has no case of its own and shares this result with values outside the list.
    default: return PropInM11;
  }
}

// Choice 0 gives 10000, 1 gives 5000 and 3 gives 2500. The cast comes before the addition, so a
// large choice cannot overflow.
int32_t ZoomFactorOfChoice(int32_t choice) { return RoundToInt32(10000.0L / (static_cast<long double>(choice) + 1)); }

int32_t ZoomFactorToIndex(int32_t zoomFactor) {
  if (zoomFactor == 0) return 9;
  // Whole-number division drops the fraction: 5000 gives 1 and 2500 gives 3. Zero has to be caught
  // before it, and an index outside 0 to 9 becomes 0, as 500 does with its 19.
  const int64_t i = (int64_t{10000} - zoomFactor) / zoomFactor;
  return i < 0 || i > 9 ? 0 : static_cast<int32_t>(i);
}

TPlanArrow GpsArrowHead(const std::vector<double>& xs, const std::vector<double>& ys, long double size) {
  // Lists of unequal length are read only as far as both reach. With fewer than two points the
  // arrow starts at (0, 1) and points up the y axis.
  const size_t n = std::min(xs.size(), ys.size());
  long double px = 0, py = 1, qx = 0, qy = 0;
  if (n >= 2) {
    // Two points aim along the track too: from the first point to the last.
    px = xs[n - 1];
    py = ys[n - 1];
    qx = xs[n - 2];
    qy = ys[n - 2];
  }
  const long double dx = px - qx, dy = py - qy;
  long double ax = 0, ay = 0;
  // The larger component becomes exactly size and the other follows the slope, so size is not the
  // arrow's length: a step of (4, 3) with size 10 gives (10, 7.5). Dividing by the larger one
  // keeps the ratio within 1. Two equal points give an arrow of no length.
  if (std::fabs(dx) >= std::fabs(dy)) {
    ax = Sign(dx) * size;
    ay = dx == 0 ? 0 : Sign(dy) * std::fabs(dy / dx) * size;
  } else {
    ay = Sign(dy) * size;
    ax = Sign(dx) * std::fabs(dx / dy) * size;
  }
  return TPlanArrow{px, py, px + ax, py + ay};
}

int FindDualFrequencySlave(const TSite& site, int master) {
  const TProfile* m = site.Profile(master);
  if (!m) return -1;
  for (int i = 0; i < site.ProfilesCount(); ++i) {
    const TProfile* p = site.Profile(i);
    // The first match in list order wins; profiles of another radar group are passed over.
    if (p->ModeRadar() == 2 && p->DualFrequenceGPRDevice && p->GroupRadar() == m->GroupRadar()) return i;
  }
  return -1;
}

bool PlanBackPicture(const TBackPictureInput& in, TBackPicturePiece& out) {
  // Both scales at zero mean that no zoom is pending. A single zero, or a negative or non-finite
  // scale, is refused below.
  const bool noScale = in.XScale == 0 && in.YScale == 0;
  const bool scaleOk =
      std::isfinite(in.XScale) && std::isfinite(in.YScale) && in.XScale > 0 && in.YScale > 0;
  if (!noScale && !scaleOk) return false;
  const TPlanRange& v = in.View;
  if (!FiniteSpan(v.Xmin, v.Xmax) || !FiniteSpan(v.Ymin, v.Ymax)) return false;
  if (!(in.Mashtab > 0) || !std::isfinite(in.Mashtab) || in.PlotWidth <= 0 || in.PlotHeight <= 0) return false;
  if (in.PictureWidth <= 0 || in.PictureHeight <= 0) return false;

  // The picture's size on the plot; a zoom pending multiplies it.
  const long double spanX = std::fabs(v.Xmax - v.Xmin), spanY = std::fabs(v.Ymax - v.Ymin);
  long double onPlotW = std::nearbyintl(in.PictureWidth * in.Mashtab * in.PlotWidth / spanX);
  long double onPlotH = std::nearbyintl(in.PictureHeight * in.Mashtab * in.PlotHeight / spanY);
  if (scaleOk) {
    onPlotW *= in.XScale;
    onPlotH *= in.YScale;
  }
  const bool zoomIn = scaleOk && (in.XScale >= 1 || in.YScale >= 1);
  // A picture smaller than one pixel is refused, except while a zoom enlarges at least one axis.
  if (!zoomIn && (onPlotW < 1 || onPlotH < 1)) return false;

  const long double rangePx = spanX / in.Mashtab;
  // A view wider than a quarter of the picture reads from a copy of half the size, and source
  // coordinates are halved to match. For a picture 4000 wide the limit is 1000 pixels: 600 m at
  // Mashtab 0.5 make 1200, so sw becomes 600 and picW 2000.
  const bool useLow = rangePx > 0.25L * in.PictureWidth;
  const long double half = useLow ? 0.5L : 1.0L;
  // Dividing by Mashtab turns metres into picture pixels. XReper 100, Mashtab 0.5 and Xmin 50 give
  // 200 in the full picture and 100 in the half-size one.
  const long double bx = std::nearbyintl((in.XReper * in.Mashtab + v.Xmin) / in.Mashtab * half);
  const long double by = std::nearbyintl((in.YReper * in.Mashtab - v.Ymax) / in.Mashtab * half);
  long double sw = std::nearbyintl(spanX / in.Mashtab);
  long double sh = std::nearbyintl(spanY / in.Mashtab);
  if (useLow) {
    sw = std::trunc(sw / 2);
    sh = std::trunc(sh / 2);
  }
  const long double picW = useLow ? in.PictureWidth / 2 : in.PictureWidth;
  const long double picH = useLow ? in.PictureHeight / 2 : in.PictureHeight;
  if (sw < 1 || sh < 1 || picW < 1 || picH < 1) return false;
  constexpr long double kLimit = 1e9L;
  // Keeps the later casts to 32 bits in range, including the sums bx + sw and by + sh.
  if (std::fabs(bx) > kLimit || std::fabs(by) > kLimit || sw > kLimit || sh > kLimit) return false;

  // Cut the source at every edge of the picture; the destination shrinks by
  // the same ratios, so the picture keeps its scale and the rest stays white.
  long double sl = bx, st = by, sr = bx + sw, sb = by + sh;
  const long double kx = in.PlotWidth / sw, ky = in.PlotHeight / sh;
  long double dl = 0, dt = 0, dr = in.PlotWidth, db = in.PlotHeight;
  // With a plot 600 wide and sw = 300, kx is 2. A bx of -50 moves dl to 100, and sr = 250 against
  // picW = 200 moves dr to 500: 200 source pixels fill 400 plot pixels, still at scale 2.
  if (sl < 0) {
    dl = -sl * kx;
    sl = 0;
  }
  if (st < 0) {
    dt = -st * ky;
    st = 0;
  }
  if (sr > picW) {
    dr = in.PlotWidth - (sr - picW) * kx;
    sr = picW;
  }
  if (sb > picH) {
    db = in.PlotHeight - (sb - picH) * ky;
    sb = picH;
  }
  out.UseLow = useLow;
  // This is the corner before cutting, so it can be negative or lie beyond the picture.
  out.BMP_XInChart = static_cast<int32_t>(bx);
  out.BMP_YInChart = static_cast<int32_t>(by);
  if (sr <= sl || sb <= st) {
    out.Source = TRect{};
    out.Destination = TRect{};
    return true;  // the view misses the picture: all white
  }
  out.Source = Rect(static_cast<int>(sl), static_cast<int>(st), static_cast<int>(sr), static_cast<int>(sb));
  out.Destination = Rect(static_cast<int>(std::nearbyintl(dl)), static_cast<int>(std::nearbyintl(dt)),
                         static_cast<int>(std::nearbyintl(dr)), static_cast<int>(std::nearbyintl(db)));
  return true;
}

QString ChangedFilesList(TVandrelProject& project) {
  QString list;
  QString previous;
  for (int s = 0; s < project.SitesCount(); ++s) {
    for (TProfile* p : project.GetSite(s)->Profiles()) {
      if (!p->D2view || !p->D2view->GetNeedForSave()) continue;
      const QString name = p->Settings()->GetFileName();
      // Only the name listed last is compared, so the channels of a container are recognised when
      // they follow one another, across sites too.
      if (IsMissingDataFile(name) || SameDataFile(name, previous)) {
        // A missing file can never be written, and a further channel of the
        // same container is written with its first.
        p->D2view->SetNeedForSave(false);
        p->Settings()->SetNeedForSave(false);
      } else {
        // Each name brings its own line break, so the list can follow a heading directly; it is
        // empty when nothing needs saving.
        list += QStringLiteral("\r\n") + ExtractFileName(name);
        previous = name;
      }
      if (list.size() > 200) {
        list += QStringLiteral("\r\n...");
        break;
      }
    }
  }
  return list;
}
