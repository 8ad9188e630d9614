/*
 * Turns tilt readings into an antenna path and redraws the radargram along it. BuildAntennaPath
 * sums the tilts into DX, DY and the extents; BuildTopoImage then spreads each trace's samples
 * over the cells its beam covers, averages them and maps the averages to palette indices.
 * ReliefLine and TopoMarkPlace use the same path and extents, so the path has to be built first.
 * BuildTopoImageReference computes the image with the exact test alone, on one thread.
 */
#include "radargram/topo_correction.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/worker_count.h"
#include "profiledata/inclinometer_table.h"
#include "profiledata/setting_data.h"
#include "radargram/display_pipeline.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <new>
#include <numbers>
#include <thread>

namespace topo_correction {

namespace {

constexpr double kPi = std::numbers::pi;
// Rows computed between two progress reports (and Cancel tests).
constexpr int32_t kBandRows = 32;
// A beam tried against a row costs about a microsecond (its reach in columns).
constexpr int64_t kMinBeamRowsPerThread = 1024;

// The per-trace constants of the beam test.
struct TBeam {
  double XOrigin = 0;  // IdentXLeftM + DX[i]
  double YOrigin = 0;  // IdentYtopM - DY[i]
  double AsinTilt = 0;
  // The beam axis as a unit vector in (L, E): (sin a, cos a), a = arcsin(tilt).
  double AxisL = 0, AxisE = 1;
  // Points into the caller's Samples, which must outlive the beam.
  const int32_t* Trace = nullptr;
};

TBeam BeamOf(const TTopoImageInput& in, int64_t i) {
  TBeam b;
  b.XOrigin = in.IdentXLeftM + in.DX[i];
  b.YOrigin = in.IdentYtopM - in.DY[i];
  // Past 1 in size the arc sine is NaN, and then no cell would pass the beam test.
  b.AsinTilt = std::asin(std::clamp(in.Tilt[i], -1.0, 1.0));
  b.AxisL = std::sin(b.AsinTilt);
  b.AxisE = std::cos(b.AsinTilt);
  b.Trace = in.Samples + i * static_cast<int64_t>(in.LongTrace);
  return b;
}

// The beam test of one cell and one trace, shared by the full loop and the
// pruned one so that both add exactly the same values.
inline bool Contribution(const TTopoImageInput& in, const TBeam& b, double rowDepth, int32_t q, double pScale,
                         int64_t& v) {
  const double L = in.StepDistance * q - b.XOrigin;
  const double E = rowDepth - b.YOrigin;
  double M;
  // M is the direction of the cell seen from the antenna, counted from the L axis towards growing
  // depth; the branches extend the arc tangent to the full turn.
  if (L == 0)
    M = E >= 0 ? kPi / 2 : -kPi / 2;
  else if (L > 0)
    M = std::atan(E / L);
  else
    M = E >= 0 ? std::atan(E / L) + kPi : std::atan(E / L) - kPi;
  // The angle from the beam axis, wrapped into half a turn. Its sign may be lost: for an untilted
  // beam and M at -135 degrees, 225 becomes 135. Only its size and its cosine are used.
  double theta = kPi / 2 - M - b.AsinTilt;
  if (theta < -kPi)
    theta += 2 * kPi;
  else if (theta > kPi)
    theta = 2 * kPi - theta;
  // At this limit kBeamFactor x theta is a right angle, so the weight below has just fallen to
  // zero at the edge. The negated comparison also rejects NaN.
  if (!(std::fabs(theta) < kPi / (2 * kBeamFactor))) return false;
  const double P = std::sqrt(L * L + E * E) * pScale + in.NullShift;
  // Tested before P is cast to an index, because a NaN or a value outside the trace must not get
  // that far.
  if (!(P >= 0 && P < in.LongTrace)) return false;
  // The weight is 1 on the axis. With the factor 1.5, a cell 40 degrees off has cos 60 = 0.5,
  // squared 0.25, so a sample of 200 adds 50. Rounding each term keeps the sums whole numbers.
  const double c = std::cos(kBeamFactor * theta);
  v = Round(static_cast<long double>(c * c * b.Trace[static_cast<int64_t>(P)]));
  return true;
}

// The same result as Contribution, mostly without its arc tangent and cosine:
// the cosine of the angle to the beam axis comes from a dot product, and
// cos(1.5 theta)^2 = (1 + cos 3 theta) / 2. Where that decides the 60-degree test
// and the rounding with a wide margin, it is the answer; a cell near the beam's
// edge or a value near a rounding tie takes the exact test.
inline bool FastContribution(const TTopoImageInput& in, const TBeam& b, double rowDepth, int32_t q, double pScale,
                             int64_t& v) {
  const double L = in.StepDistance * q - b.XOrigin;
  const double E = rowDepth - b.YOrigin;
  const double rho = std::sqrt(L * L + E * E);
  // At zero distance there is no direction to divide out, so that cell is left to the exact test.
  if (rho > 0) {
    const double dot = L * b.AxisL + E * b.AxisE;
    // The cosine of 60 degrees is 0.5; within 1e-9 of it neither branch decides. This limit, the
    // cubic below and the rays in BeamsOf all assume a kBeamFactor of 1.5, so a change of the
    // factor must reach each of them.
    if (dot < (0.5 - 1e-9) * rho) return false;
    if (dot > (0.5 + 1e-9) * rho) {
      const double ct = dot / rho;
      const double P = rho * pScale + in.NullShift;
      if (!(P >= 0 && P < in.LongTrace)) return false;
      const double sample = b.Trace[static_cast<int64_t>(P)];
      // 4 ct^3 - 3 ct is cos 3 theta. On the axis ct is 1 and the weight 1; at 60 degrees ct is
      // 0.5, the cosine -1 and the weight 0.
      const double x = (1 + ct * (4 * ct * ct - 3)) / 2 * sample;
      const double f = x - std::floor(x);
      // The margin grows with the sample, as the rounding error of x does. Away from a tie,
      // floor(x + 0.5) is the nearest integer under any tie rule, so it agrees with Round.
      if (std::fabs(f - 0.5) > 1e-9 * (std::fabs(sample) + 1)) {
        v = static_cast<int64_t>(std::floor(x + 0.5));
        return true;
      }
    }
  }
  return Contribution(in, b, rowDepth, q, pScale, v);
}

// Keeps zero out of the later divisions. The array lengths cannot be tested here: DX, DY and Tilt
// need NumTraces entries, Samples NumTraces x LongTrace. Without traces the image comes out
// uniformly 127.
bool ValidInput(const TTopoImageInput& in) {
  return in.Height > 0 && in.Width > 0 && in.LongTrace > 0 && in.SpeedLight > 0 && in.SpanWidth > 0 &&
         (in.NumTraces == 0 || (in.DX && in.DY && in.Tilt && in.Samples));
}

// One row is one sample of the trace; the 2 is there because the wave travels down and back. Each
// depth is computed from r, not by adding up, so no error accumulates.
std::vector<double> RowDepths(const TTopoImageInput& in) {
  std::vector<double> depth(static_cast<size_t>(in.Height));
  for (int32_t r = 0; r < in.Height; ++r)
    depth[static_cast<size_t>(r)] = in.SpeedLight * r * in.SpanWidth / (2.0 * in.LongTrace);
  return depth;
}

// Samples per unit of distance, the inverse of the row spacing: SpeedLight 100, SpanWidth 200 and
// LongTrace 500 give rows 20 apart and a factor of 0.05, one sample per row straight down.
double PScale(const TTopoImageInput& in) { return in.LongTrace * 2.0 / (in.SpeedLight * in.SpanWidth); }

// Cells to palette indices: m the largest |cell| (at least 1).
void MapCells(const std::vector<double>& cells, double largest, std::vector<uint8_t>& image) {
  const double m = std::max(largest, 1.0);
  // High contrast around the middle index 127: cells beyond about a tenth of m saturate. With m =
  // 1000 the scale is 1.275, so 50 gives 191 and 200 is cut to 255. The minimum of 1 for m avoids
  // dividing by zero in an empty image.
  const double scale = 255 / (m / 5);
  image.resize(cells.size());
  for (size_t k = 0; k < cells.size(); ++k)
    image[k] = static_cast<uint8_t>(std::clamp<int64_t>(Round(static_cast<long double>(scale * cells[k] + 127)), 0, 255));
}

// Columns q whose L = step x q - origin may lie in [lo, hi], two columns wider.
void ColumnRange(double lo, double hi, double origin, double step, int32_t width, int32_t& from, int32_t& to) {
  from = 0;
  to = width - 1;
  // Without a positive step the bounds cannot be turned into columns, so the whole row is kept and
  // the cell test decides.
  if (!(step > 0)) return;
  const double a = std::floor((lo + origin) / step) - 2;
  const double b = std::ceil((hi + origin) / step) + 2;
  // Also taken for NaN bounds; from above to makes the caller's loop empty.
  if (!(a <= b)) {
    from = 1;
    to = 0;
    return;
  }
  // Clamped as doubles so that the casts stay in range. A range wholly left of the grid ends at -1
  // and one wholly right of it starts at width, and both are empty.
  from = static_cast<int32_t>(std::clamp(a, 0.0, static_cast<double>(width)));
  to = static_cast<int32_t>(std::clamp(b, -1.0, static_cast<double>(width - 1)));
}

// Rows [from, to) of the pruned build into sums and counts (row-major, from
// row `from`), every trace visiting only the cells its beam can reach.
// A trace's beam with its boundary rays at 60 degrees each side of the axis
// (F, sqrt(1 - F^2)): a cell (L, E) is inside when it lies left of the first
// and right of the second.
struct TBeamEdges {
  TBeam Beam;
  double B1x = 0, B1y = 0, B2x = 0, B2y = 0;
};

std::vector<TBeamEdges> BeamsOf(const TTopoImageInput& in) {
  // Worked out once before the threads start, which then only read them.
  std::vector<TBeamEdges> beams(static_cast<size_t>(in.NumTraces));
  for (int64_t i = 0; i < in.NumTraces; ++i) {
    TBeamEdges& e = beams[static_cast<size_t>(i)];
    e.Beam = BeamOf(in, i);
    // Angles count from the L axis: an untilted beam has its axis at 90 degrees and its rays at 30
    // and 150.
    const double axis = kPi / 2 - e.Beam.AsinTilt;
    e.B1x = std::cos(axis - kPi / 3);
    e.B1y = std::sin(axis - kPi / 3);
    e.B2x = std::cos(axis + kPi / 3);
    e.B2y = std::sin(axis + kPi / 3);
  }
  return beams;
}

// Adds to sums and counts without clearing them, so the caller passes zeroed buffers of (to -
// from) x Width cells. The limits on rows and columns only need to contain every cell of the beam;
// FastContribution decides each one.
void PrunedRows(const TTopoImageInput& in, const std::vector<double>& rowDepth, const std::vector<TBeamEdges>& beams,
                int32_t from, int32_t to, std::vector<int64_t>& sums, std::vector<int32_t>& counts) {
  const double pScale = PScale(in);
  const double ds = in.SpeedLight * in.SpanWidth / (2.0 * in.LongTrace);
  // Beyond this distance P passes LongTrace; one sample of slack.
  const double reach = (in.LongTrace - in.NullShift + 1.0) * ds;
  // Not positive when NullShift lies a sample or more past the trace's end; every P would then be
  // outside the trace.
  if (!(reach > 0)) return;
  for (const TBeamEdges& edges : beams) {
    const TBeam& b = edges.Beam;
    // The edges widened by a tolerance; the exact test decides.
    const double b1x = edges.B1x, b1y = edges.B1y, b2x = edges.B2x, b2y = edges.B2y;
    // Rows within reach of the antenna.
    const double rowLo = (b.YOrigin - reach) / ds - 2, rowHi = (b.YOrigin + reach) / ds + 2;
    // Clamped while still a double, since casting a value outside int32 is undefined.
    const int32_t r0 = std::max(from, static_cast<int32_t>(std::clamp(std::floor(rowLo), -1.0, 2.0e9)));
    const int32_t r1 = std::min(to, static_cast<int32_t>(std::clamp(std::ceil(rowHi) + 1, -1.0, 2.0e9)));
    for (int32_t r = r0; r < r1; ++r) {
      const double E = rowDepth[static_cast<size_t>(r)] - b.YOrigin;
      const double chord2 = reach * reach - E * E;
      if (chord2 < -4 * ds * reach) continue;
      // Half the width of the reach circle at this row: a reach of 100 and E = 60 give 80, plus
      // two samples of slack. The maximum with 0 covers rows just past the circle that the
      // tolerance above let through.
      const double half = std::sqrt(std::max(chord2, 0.0)) + 2 * ds;
      double lo = -half, hi = half;
      const double tol = 1e-9 * (std::fabs(E) + reach) + 1e-9;
      // Left of b1: b1y x L < b1x x E; right of b2: b2y x L > b2x x E.
      if (std::fabs(b1y) > 1e-12) {
        const double bound = (b1x * E) / b1y;
        const double slack = tol / std::fabs(b1y);
        // Dividing by a negative b1y turns the inequality round, so the ray then limits L from
        // below.
        if (b1y > 0)
          hi = std::min(hi, bound + slack);
        else
          lo = std::max(lo, bound - slack);
      }
      if (std::fabs(b2y) > 1e-12) {
        const double bound = (b2x * E) / b2y;
        const double slack = tol / std::fabs(b2y);
        if (b2y > 0)
          lo = std::max(lo, bound - slack);
        else
          hi = std::min(hi, bound + slack);
      }
      // For an untilted beam at E = 10 the limits are about -17.3 and 17.3; at E = -10, above the
      // antenna, they swap and the row is dropped.
      if (lo > hi) continue;
      int32_t q0, q1;
      ColumnRange(lo, hi, b.XOrigin, in.StepDistance, in.Width, q0, q1);
      const size_t rowBase = static_cast<size_t>(r - from) * static_cast<size_t>(in.Width);
      for (int32_t q = q0; q <= q1; ++q) {
        int64_t v;
        // v is set only when the test returns true.
        if (!FastContribution(in, b, rowDepth[static_cast<size_t>(r)], q, pScale, v)) continue;
        sums[rowBase + static_cast<size_t>(q)] += v;
        counts[rowBase + static_cast<size_t>(q)] += 1;
      }
    }
  }
}

// Runs work(from, to) over [0, n) split into contiguous parts on `threads`
// threads; the first exception is rethrown after all have ended.
template <typename Work>
void RunSplit(int32_t n, int threads, const Work& work) {
  // No more threads than items, so that no part is empty when n is positive.
  threads = std::clamp(threads, 1, std::max(n, 1));
  if (threads == 1) {
    work(0, n);
    return;
  }
  std::vector<std::thread> pool;
  std::exception_ptr error;
  std::mutex lock;
  for (int t = 0; t < threads; ++t) {
    // Multiplied in 64 bits to avoid overflow. Each part ends where the next begins: 32 rows on 3
    // threads give 0-10, 10-21 and 21-32.
    const int32_t a = static_cast<int32_t>(int64_t{n} * t / threads);
    const int32_t b = static_cast<int32_t>(int64_t{n} * (t + 1) / threads);
    // a and b are captured by value because they end with the loop pass; the other captures live
    // until the joins.
    pool.emplace_back([&, a, b] {
      // An exception leaving a thread's function would end the program, so it is carried to the
      // calling thread instead.
      try {
        work(a, b);
      } catch (...) {
        std::lock_guard guard(lock);
        if (!error) error = std::current_exception();
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  // With all threads joined, error can be read without the lock.
  if (error) std::rethrow_exception(error);
}

}  // namespace

bool CalibrationAccepted(const TSettingData& master) {
  // Versions below 18 pass whatever their quality. PathApplies is stricter and makes no such
  // exception: a quality of 0.85 is accepted here but gives no path there.
  return std::fabs(master.CalibrationQuality - 1) < 0.2 || master.GetVersion() < 18;
}

bool PathApplies(const TSettingData& s) {
  return s.Topocorrection && std::fabs(s.CalibrationQuality - 1) < 0.1 && s.GetTopoType() != ttNil &&
         s.GetMeasureStep() != 0;
}

bool TiltNegated(TTypeGPR type) { return type == Unit09 || type == Unit15 || type == Unit17 || type == Unit19; }

double TiltOfRecord(const TInclRecord* record, double GXmax, double GXmin, bool negated) {
  if (!record) return 0;
  const double range = GXmax - GXmin;
  // A calibration without range (or a damaged one) gives no tilt.
  if (range == 0 || !std::isfinite(range)) return 0;
  // Reduced to an unsigned 16-bit reading, so -1 would count as 65535.
  double X = static_cast<uint16_t>(record->Values[1]);
  // The limits are not negated along with X, so for these units GXmax and GXmin must belong to the
  // negated reading.
  if (negated) X = -X;
  // Maps GXmin to -1, the middle to 0 and GXmax to 1: with limits 1000 and 3000, a reading of 2500
  // gives 0.5.
  const double F = (X - (GXmax + GXmin) / 2) * 2 / range;
  // std::clamp would pass a NaN through.
  if (std::isnan(F)) return 0;
  return std::clamp(F, -1.0, 1.0);
}

// Sums the path step by step, asking sine once for each record from 0 to NumIncl inclusive, in
// rising order. IdentXLeftM and IdentXrightM are not among the values cleared: their maxima start
// from what ext holds on entry.
void BuildAntennaPath(const TPathInput& in, const std::function<long double(int64_t)>& sine, TTopoExtents& ext,
                      std::vector<double>& DX, std::vector<double>& DY) {
  const int64_t numIncl = std::max<int64_t>(in.NumIncl, -1);
  // Room for every trace and every record, whichever are more; entries past the last record stay
  // 0.
  const size_t size = static_cast<size_t>(std::max<int64_t>(std::max<int64_t>(in.NumTraces, 0), numIncl + 1));
  DX.assign(size, 0);
  DY.assign(size, 0);
  ext.Ysum = ext.Xsum = 0;
  ext.IdentYtopM = ext.IdentYBottomM = 0;
  ext.IdentYtopPx = ext.IdentYBottomPx = ext.IdentXLeftPx = ext.IdentXrightPx = 0;
  const double D = in.SpeedLight * in.SpanWidth / 2;
  for (int64_t t = 0; t <= numIncl; ++t) {
    const double s = static_cast<double>(std::clamp<long double>(sine(t), -1, 1));
    // The clamp above keeps the root's argument from going negative. With StepDistance 10, s = 0.6
    // gives c = 0.8: the path moves 6 in Y and 8 in X.
    const double c = std::sqrt(1 - s * s);
    ext.Ysum += in.StepDistance * s;
    ext.IdentYtopM = std::max(ext.IdentYtopM, ext.Ysum);
    ext.IdentYBottomM = std::max(ext.IdentYBottomM, -ext.Ysum);
    DY[static_cast<size_t>(t)] = ext.Ysum;
    ext.Xsum += in.StepDistance * c;
    // D is the depth of the full time window, so the end of the beam axis lies D x s to the side
    // of the antenna. With D = 1000, s = -0.6 and Xsum = 8 it lies 592 left of the start.
    ext.IdentXLeftM = std::max(ext.IdentXLeftM, -D * s - ext.Xsum);
    ext.IdentXrightM = std::max(ext.IdentXrightM, D * s + ext.Xsum);
    DX[static_cast<size_t>(t)] = ext.Xsum;
  }
  // Without a usable time scale the path and the distances stand, and the pixel extents stay 0.
  if (in.LongTrace <= 0) return;
  const long double ds = static_cast<long double>(in.SpeedLight) * in.SpanWidth / (2.0L * in.LongTrace);
  if (!(ds > 0)) return;
  // Rounded up so that the margin covers the whole extent, and saturated to fit int32.
  const auto ceilPx = [](long double v) { return SaturateToInt32(SaturateToInt64(std::ceil(v))); };
  ext.IdentYtopPx = ceilPx(ext.IdentYtopM / ds);
  ext.IdentYBottomPx = ceilPx(ext.IdentYBottomM / ds);
  const long double k = in.Proportion;
  if (!(k != 0) || !std::isfinite(static_cast<double>(k))) return;
  ext.IdentXLeftPx = ceilPx(ext.IdentXLeftM / ds / k);
  // Only the part beyond the profile's own length counts, so the value can be negative when the
  // path ends short of it.
  ext.IdentXrightPx =
      ceilPx((ext.IdentXrightM - static_cast<long double>(in.NumTraces) * in.StepDistance) / ds / k);
}

// Invalid input also returns tbNoMemory. The image is written only at the end, so a cancelled
// build leaves it as it was. A thread count below 1 selects DisplayThreads.
TTopoBuild BuildTopoImage(const TTopoImageInput& in, std::vector<uint8_t>& image, const TTopoProgress& progress,
                          int threads) {
  if (!ValidInput(in)) return tbNoMemory;
  if (threads < 1) threads = display_pipeline::DisplayThreads();
  try {
    const std::vector<double> rowDepth = RowDepths(in);
    const std::vector<TBeamEdges> beams = BeamsOf(in);
    std::vector<double> cells(static_cast<size_t>(in.Height) * static_cast<size_t>(in.Width), 0.0);
    double largest = 0;
    std::mutex largestLock;
    for (int32_t band = 0; band < in.Height; band += kBandRows) {
      const int32_t bandEnd = std::min(in.Height, band + kBandRows);
      // Every beam is tried against every row: a thread takes at least
      // kMinBeamRowsPerThread of those.
      const int used = WorkersFor(int64_t{bandEnd - band} * in.NumTraces, kMinBeamRowsPerThread, threads);
      // The parts write separate rows of cells; only largest is shared and needs the lock.
      RunSplit(bandEnd - band, used, [&](int32_t a, int32_t b) {
        if (a >= b) return;
        const int32_t from = band + a, to = band + b;
        const size_t n = static_cast<size_t>(to - from) * static_cast<size_t>(in.Width);
        // Whole-number sums do not depend on how rows are split, so the thread count cannot change
        // the image. Buffers for one part of a band also keep the extra memory small.
        std::vector<int64_t> sums(n, 0);
        std::vector<int32_t> counts(n, 0);
        PrunedRows(in, rowDepth, beams, from, to, sums, counts);
        double local = 0;
        double* out = cells.data() + static_cast<size_t>(from) * static_cast<size_t>(in.Width);
        for (size_t k = 0; k < n; ++k) {
          // Terms of 50 and 20 give 35; a cell that no beam reached stays 0.
          out[k] = counts[k] ? static_cast<double>(sums[k]) / counts[k] : 0.0;
          local = std::max(local, std::fabs(out[k]));
        }
        std::lock_guard guard(largestLock);
        largest = std::max(largest, local);
      });
      // Called on the calling thread, after the band's workers have ended.
      if (progress && !progress(bandEnd, in.Height)) return tbCancelled;
    }
    // The scale needs the largest cell of the whole image, so mapping waits for the last band.
    MapCells(cells, largest, image);
  } catch (const std::bad_alloc&) {
    return tbNoMemory;
  } catch (const std::system_error&) {
    return tbNoMemory;
  }
  return tbDone;
}

TTopoBuild BuildTopoImageReference(const TTopoImageInput& in, std::vector<uint8_t>& image,
                                   const TTopoProgress& progress) {
  if (!ValidInput(in)) return tbNoMemory;
  try {
    const std::vector<double> rowDepth = RowDepths(in);
    const double pScale = PScale(in);
    const size_t cellsCount = static_cast<size_t>(in.Height) * static_cast<size_t>(in.Width);
    std::vector<double> sums(cellsCount, 0.0);
    std::vector<int32_t> counts(cellsCount, 0);
    std::vector<TBeam> beams(static_cast<size_t>(in.NumTraces));
    for (int64_t i = 0; i < in.NumTraces; ++i) beams[static_cast<size_t>(i)] = BeamOf(in, i);
    for (int32_t r = 0; r < in.Height; ++r) {
      // Reports the rows already done, so it starts at 0 and does not reach Height.
      if (progress && !progress(r, in.Height)) return tbCancelled;
      for (int32_t q = 0; q < in.Width; ++q) {
        const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(in.Width) + static_cast<size_t>(q);
        for (const TBeam& b : beams) {
          int64_t v;
          if (!Contribution(in, b, rowDepth[static_cast<size_t>(r)], q, pScale, v)) continue;
          sums[cell] += static_cast<double>(v);
          counts[cell] += 1;
        }
      }
    }
    double largest = 0;
    for (size_t k = 0; k < cellsCount; ++k) {
      sums[k] = counts[k] ? sums[k] / counts[k] : 0.0;
      largest = std::max(largest, std::fabs(sums[k]));
    }
    MapCells(sums, largest, image);
  } catch (const std::bad_alloc&) {
    return tbNoMemory;
  }
  return tbDone;
}

std::vector<TReliefPoint> ReliefLine(const TReliefInput& in, const std::vector<double>& DX,
                                     const std::vector<double>& DY) {
  std::vector<TReliefPoint> points;
  if (in.SpeedLight == 0) return points;
  const int64_t n = std::min<int64_t>({in.NumTraces, static_cast<int64_t>(DX.size()), static_cast<int64_t>(DY.size())});
  if (n <= 0) return points;
  points.reserve(static_cast<size_t>(n));
  const double shift = in.StartDeviceXShift / 100000.0;
  const double start = static_cast<double>(in.MinNumTraces) * in.StepDistance / 1000;
  for (int64_t i = 0; i < n; ++i) {
    TReliefPoint p;
    // The drop from the highest point of the path as two-way travel time: IdentYtopM 6, DY 2 and
    // SpeedLight 100 give 0.08.
    p.Y = 2 * (in.IdentYtopM - DY[static_cast<size_t>(i)]) / in.SpeedLight;
    if (in.Flipped) {
      // Distances are taken back from the last trace: DX of 8, 16 and 24 gives 0, -8 and -16.
      const double dx = DX[static_cast<size_t>(n - 1 - i)] - DX[static_cast<size_t>(n - 1)];
      p.X = -start + dx / 1000 - shift;
    } else {
      p.X = start + DX[static_cast<size_t>(i)] / 1000 + shift;
    }
    points.push_back(p);
  }
  return points;
}

std::optional<TTopoMarkPlace> TopoMarkPlace(const TTopoMarkInput& in, int64_t index, int32_t sample, long double sine,
                                            bool turn) {
  if (!in.DX || !in.DY || in.LongTrace <= 0 || !(in.StepDistance > 0)) return std::nullopt;
  const long double ds = static_cast<long double>(in.SpeedLight) * in.SpanWidth / (2.0L * in.LongTrace);
  if (!(ds > 0)) return std::nullopt;
  const int64_t last = std::min({static_cast<int64_t>(in.DX->size()), static_cast<int64_t>(in.DY->size()),
                                 in.NumTraces}) - 1;
  if (last < 0) return std::nullopt;
  // An index outside the path uses its nearest end.
  const size_t i = static_cast<size_t>(std::clamp<int64_t>(index, 0, last));
  const long double s = std::clamp<long double>(sine, -1, 1);
  const long double step = in.StepDistance;
  // The same origins as in BeamOf, so a mark falls on the cell where the image has its antenna.
  int64_t column = Round((static_cast<long double>(in.IdentXLeftM) + (*in.DX)[i]) / step);
  int64_t row = Round((static_cast<long double>(in.IdentYtopM) - (*in.DY)[i]) / ds);
  if (turn) {
    // Follows the tilted beam axis d samples from the zero sample. With d = 100, s = 0.6, ds = 20
    // and step = 10 the mark moves 120 columns and 80 rows.
    const long double d = static_cast<long double>(sample) - in.NullShift;
    column += Round(d * s / (step / ds));
    row += Round(d * std::sqrt(1 - s * s));
  }
  if (in.Flipped) column = in.Width - column;
  return TTopoMarkPlace{column, row};
}

int32_t TopoZeroDeviceX(double measureStepMm, int64_t posTraces) {
  // Saturated because a long profile can exceed int32; a step of 50 and 10 traces give -50000.
  return SaturateToInt32(-Round(static_cast<long double>(measureStepMm) * posTraces * 100));
}

}  // namespace topo_correction
