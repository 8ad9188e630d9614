/*
 * Holds the arithmetic behind the grid view: it resamples traces onto a grid, finds the arc
 * belonging to a cell, turns values into grey levels and computes arrival curves. GridViewSize
 * comes first, since the interpolation divides by steps that only it checks. Grids are stored
 * column by column, cell (x, y) at x * countY + y, whereas the image is written row by row.
 * Arrival times from OffsetArrivals feed ArrivalPoints, which converts them into chart positions.
 * Nothing is kept between calls except the fixed parameters inside a TGridViewArcs.
 */
#include "tools/imaging/grid_view_kernel.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace grid_view_kernel {
// Rejects NaN and infinity as well as zero and negative values, so an accepted step can be divided
// by.
bool Positive(long double v) { return std::isfinite(v) && v > 0; }

// round(v), 0 below 0 and saturated above any grid a model can hold.
int64_t Count(long double v) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(v > 0)) return 0;
  // The cap lies above the 32-bit range, so a saturated count still fails a caller's test against
  // that range.
  constexpr long double Most = static_cast<long double>(std::numeric_limits<int32_t>::max()) * 4;
  return v >= Most ? static_cast<int64_t>(Most) : Round(v);
}
}  // namespace grid_view_kernel

// Each side is worked out on its own, and one with an unusable step or no data keeps its default.
// For example, 100 traces 0.05 apart on a 0.025 grid give 200 columns.
TGridViewSize GridViewSize(int64_t traces, int longTrace, const TGridViewSteps& s) {
  using grid_view_kernel::Count;
  using grid_view_kernel::Positive;
  TGridViewSize size;
  if (Positive(s.StepRecept) && Positive(s.iXStep) && traces > 0)
    size.X = Count(static_cast<long double>(traces) * s.StepRecept / s.iXStep);
  if (Positive(s.dz) && Positive(s.iYStep) && longTrace > 0)
    size.Y = Count(static_cast<long double>(longTrace) * s.dz / s.iYStep);
  return size;
}

// Bilinear interpolation between two traces and two samples. With iXStep 0.025 and StepRecept
// 0.05, column 3 lies at u = 1.5, halfway between traces 1 and 2, so values 10 and 20 give 15.
// StepRecept and dz must not be zero.
int32_t InterpolateSample(const int32_t* input, int64_t traces, int longTrace, int32_t x, int32_t y,
                          const TGridViewSteps& s) {
  const long double u = x * s.iXStep / s.StepRecept;
  const long double v = y * s.iYStep / s.dz;
  const long double tu = std::trunc(u), tv = std::trunc(v);
  // Compared in floating point before the cast, because a large value may not fit an integer. Past
  // the edge both neighbours become the last one, so the fraction has no effect and the edge value
  // repeats.
  const auto limit = [](long double i, int64_t last) {
    return i >= static_cast<long double>(last) ? last : std::max<int64_t>(static_cast<int64_t>(i), 0);
  };
  const int64_t t0 = limit(tu, traces - 1), t1 = limit(tu + 1, traces - 1);
  const int64_t s0 = limit(tv, longTrace - 1), s1 = limit(tv + 1, longTrace - 1);
  const long double fu = u - tu, fv = v - tv;
  const auto at = [&](int64_t t, int64_t k) { return static_cast<long double>(input[t * longTrace + k]); };
  const long double a = at(t0, s0), b = at(t1, s0), c = at(t0, s1), d = at(t1, s1);
  // m is the value at the upper sample; the return line forms the same blend at the lower sample
  // and mixes the two by fv.
  const long double m = fu * (b - a) + a;
  return RoundToInt32(m + fv * (fu * (d - c) + c - m));
}

std::vector<int32_t> InterpolateGrid(const int32_t* input, int64_t traces, int longTrace, int32_t countX,
                                     int32_t countY, const TGridViewSteps& s) {
  // Both counts must be non-negative, since a negative one would turn into a huge size in the
  // cast.
  std::vector<int32_t> grid(static_cast<size_t>(countX) * static_cast<size_t>(countY));
  for (int32_t x = 0; x < countX; ++x)
    for (int32_t y = 0; y < countY; ++y)
      grid[static_cast<size_t>(x) * static_cast<size_t>(countY) + static_cast<size_t>(y)] =
          InterpolateSample(input, traces, longTrace, x, y, s);
  return grid;
}

TGridViewArcs::TGridViewArcs(const TGridViewSteps& s, long double distanceRecept, int32_t dH, long double sinA,
                             long double decrease, int32_t countY)
    : s_(s), distance_(distanceRecept), dH_(dH), sinA_(sinA), decrease_(decrease), countY_(countY),
      r_(s.iXStep / s.iYStep) {}

// Lengths are in grid rows: h is the depth, o half the antenna distance and t the slant between
// them. With dH 299, y 101, x 8, distance 0.2, iXStep 0.05 and iYStep 0.001, h = 400, o = 300 and
// t = 500.
TGridViewArcs::TShape TGridViewArcs::Shape(int32_t x, int32_t y) const {
  const long double h = static_cast<long double>(dH_) + y;
  const long double o = (s_.iXStep * x + distance_) / 2 / s_.iYStep;
  const long double t = std::sqrt(o * o + h * h);
  // Row 0 forms no arc of its own; without a column step the arc has no width.
  const bool oneCell = h <= 0 || t == 0 || y == 0 || !grid_view_kernel::Positive(r_) || !std::isfinite(t);
  return {h, t, oneCell};
}

// Must round as Arc does, so that both report the same width. For t = 500, sinA 0.5 and r_ = 50 it
// gives 5 columns to each side.
int64_t TGridViewArcs::HalfWidth(int32_t x, int32_t y) const {
  const TShape g = Shape(x, y);
  return g.oneCell ? 0 : Round(g.t * sinA_ / r_);
}

void TGridViewArcs::Arc(int32_t x, int32_t y, TArcRows& arc) const {
  const TShape g = Shape(x, y);
  arc.dR2 = 0;
  if (g.oneCell) {
    arc.E = 0;
    arc.Row.assign(1, y);
    return;
  }
  arc.E = static_cast<int32_t>(std::max<int64_t>(Round(g.t * sinA_ / r_), 0));
  arc.Row.resize(static_cast<size_t>(2 * arc.E + 1));
  const double last = static_cast<double>(std::max(countY_ - 1, 0));
  const long double t2 = g.t * g.t;
  // (-i r)^2 is (i r)^2 to the bit: the row of offset -i is that of i.
  for (int32_t i = 0; i <= arc.E; ++i) {
    // The column offset in rows. For h = 400, t = 500 and r_ = 50, offset 5 gives q = 250 and row
    // 346, while offset 0 gives row 400, if the grid has that many rows.
    const long double q = i * r_;
    // The absolute value keeps the root defined when rounding the half width up takes q beyond t.
    const double z = static_cast<double>(g.h * std::sqrt(std::fabs(1 - q * q / t2)));
    // Clamping to the grid's first and last row makes each entry usable as a row index when the
    // grid has rows.
    const int32_t row = RoundToInt32Fast(std::clamp(z, 0.0, last));
    arc.Row[static_cast<size_t>(arc.E + i)] = row;
    arc.Row[static_cast<size_t>(arc.E - i)] = row;
  }
}

// Zero maps to the middle grey 128 and the largest magnitude to 127 steps from it: with kontrast
// 1, -maxAbs gives 1 and +maxAbs gives 255. With kontrast 2 they are cut off at 0 and 255.
uint8_t GridPixel(int32_t bm, int64_t maxAbs, long double kontrast) {
  if (maxAbs == 0) return 128;
  const long double v = static_cast<long double>(bm) * 127 / static_cast<long double>(maxAbs) * kontrast;
  // Limited before rounding so that a huge product converts to an integer; NaN becomes the middle
  // grey.
  const long double limited = std::isnan(v) ? 0 : std::clamp<long double>(v, -1e6L, 1e6L);
  return static_cast<uint8_t>(128 + std::clamp<int64_t>(Round(limited), -128, 127));
}

void PaintGridPixels(const std::vector<int32_t>& bm, int32_t countX, int32_t countY, long double kontrast,
                     TBitmap& image, TGridPixelRule pixel) {
  // A grid without columns or rows is an empty picture.
  if (countX <= 0 || countY <= 0) countX = countY = 0;
  if (image.Width() != countX || image.Height() != countY) image.SetSize(countX, countY);
  int64_t maxAbs = 0;
  // Widened first because the magnitude of the smallest 32-bit value does not fit in 32 bits.
  for (int32_t v : bm) maxAbs = std::max(maxAbs, std::abs(static_cast<int64_t>(v)));
  // Values that do not match the grid's dimensions are not indexed; the whole picture becomes
  // middle grey.
  const bool model = bm.size() == static_cast<size_t>(countX) * static_cast<size_t>(countY);
  for (int32_t y = 0; y < countY; ++y) {
    uint8_t* row = image.ScanLine(y);
    for (int32_t x = 0; x < countX; ++x)
      row[x] = model ? pixel(bm[static_cast<size_t>(x) * static_cast<size_t>(countY) + static_cast<size_t>(y)],
                                 maxAbs, kontrast)
                     : 128;
  }
}

std::vector<TOffsetArrival> OffsetArrivals(int64_t traces, long double xy, long double stepRecept,
                                           long double distanceRecept) {
  // Subtracting the first distance's travel makes trace 0 arrive at xy / 1000. For xy 2, distance
  // 0.2 and step 0.05, trace 0 arrives at 0.002 and trace 16, at distance 1.0, at 0.00644.
  const long double a = xy / 1000 - std::fabs(distanceRecept) / 180;
  std::vector<TOffsetArrival> arrivals(static_cast<size_t>(std::max<int64_t>(traces, 0)));
  for (size_t i = 0; i < arrivals.size(); ++i) {
    arrivals[i].d = std::fabs(static_cast<long double>(i) * stepRecept + distanceRecept) / 180;
    arrivals[i].T = a + arrivals[i].d;
  }
  return arrivals;
}

std::vector<TArrivalPoint> ArrivalPoints(const std::vector<TOffsetArrival>& arrivals, long double xy,
                                         long double stepRecept, long double distanceRecept, int32_t speedLight,
                                         long double spanWidth, int longTrace, long double timeWindowNs) {
  std::vector<TArrivalPoint> points;
  // Without a usable time window there is no sample length to divide by, so no points are
  // returned.
  if (!(timeWindowNs > 0) || longTrace <= 0 || !std::isfinite(timeWindowNs)) return points;
  const long double a = xy / 1000 - std::fabs(distanceRecept) / 180;
  const long double aMin = -a * speedLight / 2;
  const long double perSample = timeWindowNs / longTrace;
  points.reserve(arrivals.size());
  for (size_t i = 0; i < arrivals.size(); ++i) {
    // Arrivals snap to whole samples: with a window of 100 over 200 samples, T = 0.00644 is 6.44 /
    // 0.5 = 12.9 and becomes sample 13.
    const long double s = static_cast<long double>(Round(arrivals[i].T * 1000 / perSample));
    const long double depth = s * spanWidth / longTrace * speedLight / 2000;
    points.push_back({static_cast<double>(static_cast<long double>(i) * stepRecept + distanceRecept),
                      static_cast<double>(aMin + depth)});
  }
  return points;
}
