#include "tools/imaging/real_view_engine.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/worker_count.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <thread>

#include <unistd.h>

static_assert(std::numeric_limits<long double>::digits == 64);

namespace real_view_engine {
constexpr long double Pi = std::numbers::pi_v<long double>;

}  // namespace real_view_engine

ERealViewLimits::ERealViewLimits(int64_t halfWidth)
    : std::runtime_error("Hyperbola array limits " + std::to_string(halfWidth)), HalfWidth(halfWidth) {}

QString ERealViewLimits::Text() const { return QString::fromUtf8(what()); }

int32_t RealViewAlpha(int32_t minAmpSect) {
  const int32_t full = std::clamp(minAmpSect, 0, 180);
  return static_cast<int32_t>(Round(full / 2.0L));
}

long double RealViewSinA(int32_t alpha) { return std::sin(alpha * real_view_engine::Pi / 180); }

bool RealViewParamsUsable(const TRealViewParams& p) {
  return std::isfinite(p.XYProportional) && p.XYProportional > 0 && std::isfinite(p.dz) && p.dz > 0 &&
         std::isfinite(p.DistanceRecept) && std::isfinite(p.DecriseAmp);
}

long double ArcWeight(int32_t halfWidth, int32_t offset, long double decrease) {
  if (halfWidth == 0) return 1;
  return std::cos(static_cast<long double>(offset) / halfWidth * decrease * real_view_engine::Pi / 2);
}

namespace real_view_engine {
struct TArcGeometry {
  long double m, t;
  bool oneCell;
};
TArcGeometry Geometry(const TRealViewParams& p, int32_t y, int32_t& dR2) {
  const long double m = static_cast<long double>(p.dH) + y;
  const long double o = p.DistanceRecept / 2 / p.dz;
  const long double t = std::sqrt(o * o + m * m);
  dR2 = RoundToInt32(o / p.XYProportional);
  // Row 0 forms no arc of its own; its cells are their own rays.
  const bool oneCell = m < 0 || t == 0 || y == 0;
  if (oneCell) dR2 = 0;
  return {m, t, oneCell};
}
}  // namespace real_view_engine

TRealViewArcSize ArcSize(const TRealViewParams& p, long double sinA, int32_t y) {
  TRealViewArcSize s;
  const real_view_engine::TArcGeometry g = real_view_engine::Geometry(p, y, s.dR2);
  if (!g.oneCell) s.E = Round(g.t * sinA / p.XYProportional);
  return s;
}

TRealViewArc BuildArc(const TRealViewParams& p, long double sinA, int32_t y) {
  TRealViewArc arc;
  const real_view_engine::TArcGeometry g = real_view_engine::Geometry(p, y, arc.dR2);
  if (g.oneCell) {
    arc.Depth = {static_cast<long double>(y)};
    arc.Weight = {1};
    return arc;
  }
  const int64_t e = Round(g.t * sinA / p.XYProportional);
  if (e > RealViewMaxHalfWidth || e < -RealViewMaxHalfWidth) throw ERealViewLimits(e);
  arc.dXArc = static_cast<int32_t>(std::max<int64_t>(e, 0));
  const int32_t E = arc.dXArc;
  arc.Depth.resize(static_cast<size_t>(2 * E + 1));
  arc.Weight.resize(arc.Depth.size());
  for (int32_t i = -E; i <= E; ++i) {
    const long double r = i * p.XYProportional;
    const double z = static_cast<double>(g.m * std::sqrt(std::fabs(1 - r * r / (g.t * g.t))) - p.dH);
    arc.Depth[static_cast<size_t>(i + E)] = z < 0 ? 0 : z;
    arc.Weight[static_cast<size_t>(i + E)] = ArcWeight(E, std::abs(i), p.DecriseAmp);
  }
  return arc;
}

int64_t TRealViewRowArcs::HalfWidth(int32_t, int32_t y) const { return ArcSize(p_, sinA_, y).E; }

void TRealViewRowArcs::Arc(int32_t, int32_t y, TArcRows& arc) const {
  const TRealViewArc a = BuildArc(p_, sinA_, y);
  arc.dR2 = a.dR2;
  arc.E = a.dXArc;
  arc.Row.resize(static_cast<size_t>(2 * arc.E + 1));
  for (int32_t k = -arc.E; k <= arc.E; ++k) {
    const int64_t row = Round(a.DepthAt(k));
    // A row outside the profile would name a cell of the next column.
    arc.Row[static_cast<size_t>(k + arc.E)] = row < 0 || row >= countY_ ? -1 : static_cast<int32_t>(row);
  }
}

uint64_t TRealViewModel::DefaultMemoryCap() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return uint64_t{1} << 30;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) / 4;
}

namespace real_view_engine {
// The arcs' widest half-width and the ray entries they give at most; with
// `limits`, the first arc past 1000 columns (rows ascending, then columns) throws.
struct TArcMeasure {
  int64_t MaxE = 0;
  uint64_t Entries = 0;
};
TArcMeasure Measure(int32_t countX, int32_t countY, const TRealViewGeometry& arcs, bool limits) {
  TArcMeasure m;
  for (int32_t y = 0; y < countY; ++y) {
    const int32_t columns = arcs.PerCell() ? countX : 1;
    for (int32_t x = 0; x < columns; ++x) {
      const int64_t e = arcs.HalfWidth(x, y);
      if (limits && (e > RealViewMaxHalfWidth || e < -RealViewMaxHalfWidth)) throw ERealViewLimits(e);
      const int64_t width = std::max<int64_t>(e, 0);
      m.MaxE = std::max(m.MaxE, width);
      m.Entries += static_cast<uint64_t>(arcs.PerCell() ? 1 : countX) * static_cast<uint64_t>(2 * width + 1);
    }
  }
  return m;
}

// Runs body(part) for part 0 .. parts - 1, part 0 on the calling thread, the
// others on threads of their own; the first part's exception is rethrown once
// all have ended.
void RunParts(int parts, const std::function<void(int)>& body) {
  if (parts <= 1) {
    body(0);
    return;
  }
  std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
  {
    std::vector<std::jthread> threads;
    const auto guarded = [&](int t) {
      try {
        body(t);
      } catch (...) {
        errors[static_cast<size_t>(t)] = std::current_exception();
      }
    };
    for (int t = 1; t < parts; ++t) threads.emplace_back(guarded, t);
    guarded(0);
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

// Calls f(cell, |offset|) for the kept entries of the ray of column x, in column
// order: a column outside the profile is mirrored at the centre, and dropped
// when the mirror lies outside too.
template <class F>
void ForRay(const TArcRows& arc, int32_t x, int32_t countX, int32_t countY, F&& f) {
  const int64_t c = static_cast<int64_t>(x) + arc.dR2;
  const int32_t E = arc.E;
  for (int64_t j = c - E; j <= c + E; ++j) {
    int64_t col = j;
    if (col < 0 || col >= countX) col = 2 * c - j;
    if (col < 0 || col >= countX) continue;
    const int32_t row = arc.Row[static_cast<size_t>(col - c + E)];
    if (row < 0) continue;
    f(static_cast<int32_t>(row + static_cast<int64_t>(countY) * col), static_cast<uint16_t>(std::abs(col - c)));
  }
}
}  // namespace real_view_engine

uint64_t TRealViewModel::EstimateEntries(int32_t countX, int32_t countY, const TRealViewGeometry& arcs) {
  return real_view_engine::Measure(countX, countY, arcs, false).Entries;
}

uint64_t TRealViewModel::EstimateEntries(int32_t countX, int32_t countY, const TRealViewParams& p,
                                         long double sinA) {
  return EstimateEntries(countX, countY, TRealViewRowArcs(p, sinA, countY));
}

uint64_t TRealViewModel::EstimateBytes(int32_t countX, int32_t countY, const TRealViewGeometry& arcs) {
  const uint64_t cells = static_cast<uint64_t>(std::max(countX, 0)) * static_cast<uint64_t>(std::max(countY, 0));
  return EstimateEntries(countX, countY, arcs) * EntryBytes + cells * CellBytes;
}

uint64_t TRealViewModel::SharingBytes(uint64_t cells, uint64_t entries, int workers) {
  if (workers <= 1) return 0;
  const uint64_t threads = static_cast<uint64_t>(workers);
  return entries * (sizeof(int32_t) + sizeof(uint16_t)) + cells * threads * (sizeof(int64_t) + sizeof(int32_t));
}

int TRealViewModel::SharingThreads(int32_t countX, uint64_t cells, uint64_t entries, int workers) const {
  const int64_t perCell = cells == 0 ? 0 : static_cast<int64_t>(entries / cells);
  return WorkersFor(perCell, MinEntriesPerWorker, std::clamp(workers, 1, std::clamp(countX, 1, 16)));
}

uint64_t TRealViewModel::EstimateBytes(int32_t countX, int32_t countY, const TRealViewParams& p,
                                       long double sinA) {
  return EstimateBytes(countX, countY, TRealViewRowArcs(p, sinA, countY));
}

void TRealViewModel::Build(const int32_t* input, int32_t countX, int32_t countY, const TRealViewParams& p,
                           long double sinA, uint64_t memoryCap, int workers) {
  Build(input, countX, countY, TRealViewRowArcs(p, sinA, countY), memoryCap, workers);
}

void TRealViewModel::Build(const int32_t* measured, int32_t countX, int32_t countY, const TRealViewGeometry& arcs,
                           uint64_t memoryCap, int workers) {
  using real_view_engine::ForRay;
  using real_view_engine::RunParts;
  countX = std::max(countX, 0);
  countY = std::max(countY, 0);
  // The cells alone must fit before their arcs are measured; the first too-wide
  // arc is reported before anything is allocated.
  const uint64_t cells = static_cast<uint64_t>(countX) * static_cast<uint64_t>(countY);
  if (cells > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) || cells * CellBytes > memoryCap)
    throw ERealViewMemory();
  const real_view_engine::TArcMeasure size = real_view_engine::Measure(countX, countY, arcs, true);
  if (size.Entries * EntryBytes + cells * CellBytes +
          SharingBytes(cells, size.Entries, SharingThreads(countX, cells, size.Entries, workers)) >
      memoryCap)
    throw ERealViewMemory();

  CountX = countX;
  CountY = countY;
  CountAB = static_cast<int32_t>(cells);
  MaxHalfWidth = static_cast<int32_t>(size.MaxE);
  SingleDenominator = arcs.SingleDenominator();
  const size_t n = static_cast<size_t>(CountAB);
  Am.assign(measured, measured + n);
  AmNew.assign(n, 0);
  dAmPred.assign(n, 100000);
  dAmNew.assign(n, 0);
  Bm.assign(n, 0);
  Points.assign(n, {0, 0, 0});
  ListStart.assign(n + 1, 0);
  ThreadLists.reset();

  // The weight of offset a of an arc of half-width E, as a ray keeps it.
  const int64_t maxE = size.MaxE;
  Weights.resize(static_cast<size_t>((maxE + 1) * (maxE + 2) / 2));
  for (int32_t E = 0; E <= maxE; ++E)
    for (int32_t a = 0; a <= E; ++a)
      Weights[static_cast<size_t>(E * (E + 1) / 2 + a)] = static_cast<float>(ArcWeight(E, a, arcs.Decrease()));
  // The finest step of the weights: each is a whole multiple of 2^-SumScale.
  SumScale = 0;
  for (float w : Weights) {
    if (!std::isfinite(w)) {
      SumScale = -1;
      break;
    }
    if (w == 0) continue;
    int exponent = 0;
    std::frexp(w, &exponent);
    // 24 significant bits: w = M 2^(exponent - 24).
    SumScale = std::max(SumScale, 24 - exponent);
  }
  if (SumScale > 62) SumScale = -1;
  ScaledWeights.assign(Weights.size(), 0);
  if (SumScale >= 0)
    for (size_t i = 0; i < Weights.size(); ++i)
      ScaledWeights[i] = static_cast<int64_t>(std::ldexp(static_cast<long double>(Weights[i]), SumScale));
  // The model starts at zero, and so do its exact sums.
  RaySum.assign(SumScale >= 0 ? n : 0, 0);
  RayMagnitude.assign(RaySum.size(), 0);
  SumsBm = Bm;

  const int parts = PassWorkers(static_cast<int64_t>(size.Entries), std::min(workers, countY));
  // Each point's arc and ray length; rows taken one at a time by any part.
  std::atomic<int32_t> nextRow{0};
  RunParts(parts, [&](int) {
    TArcRows arc;
    for (int32_t y = nextRow++; y < countY; y = nextRow++) {
      if (!arcs.PerCell()) arcs.Arc(0, y, arc);
      for (int32_t x = 0; x < countX; ++x) {
        if (arcs.PerCell()) arcs.Arc(x, y, arc);
        const size_t p = static_cast<size_t>(x) * static_cast<size_t>(countY) + static_cast<size_t>(y);
        int32_t count = 0;
        ForRay(arc, x, countX, countY, [&](int32_t, uint16_t) { ++count; });
        Points[p].CountB = count;
        Points[p].WeightBase = arc.E * (arc.E + 1) / 2;
      }
    }
  });

  // Ray offsets in building order (rows, then columns), and contiguous blocks of
  // rows with about equal numbers of entries for the parts.
  std::vector<int64_t> rowFirst(static_cast<size_t>(countY) + 1, 0);
  int64_t total = 0;
  for (int32_t y = 0; y < countY; ++y) {
    rowFirst[static_cast<size_t>(y)] = total;
    for (int32_t x = 0; x < countX; ++x) {
      const size_t p = static_cast<size_t>(x) * static_cast<size_t>(countY) + static_cast<size_t>(y);
      Points[p].Start = total;
      total += Points[p].CountB;
    }
  }
  rowFirst[static_cast<size_t>(countY)] = total;
  std::vector<int32_t> blockRow(static_cast<size_t>(parts) + 1, countY);
  blockRow[0] = 0;
  for (int t = 1; t < parts; ++t) {
    const int64_t target = total * t / parts;
    blockRow[static_cast<size_t>(t)] = static_cast<int32_t>(
        std::lower_bound(rowFirst.begin(), rowFirst.end() - 1, target) - rowFirst.begin());
    blockRow[static_cast<size_t>(t)] = std::max(blockRow[static_cast<size_t>(t)], blockRow[static_cast<size_t>(t) - 1]);
  }
  // Every entry is written below, each by the part of its rows (which also
  // touches the memory first).
  RayCell.clear();
  RayOffset.clear();
  ListPoint.clear();
  ListOffset.clear();
  RayCell.resize(static_cast<size_t>(total));
  RayOffset.resize(static_cast<size_t>(total));
  ListPoint.resize(static_cast<size_t>(total));
  ListOffset.resize(static_cast<size_t>(total));

  // The rays, each part counting the entries of its rows per cell.
  std::vector<std::vector<int32_t>> hits(static_cast<size_t>(parts));
  const auto forPoints = [&](int t, auto&& f) {
    TArcRows arc;
    for (int32_t y = blockRow[static_cast<size_t>(t)]; y < blockRow[static_cast<size_t>(t) + 1]; ++y) {
      if (!arcs.PerCell()) arcs.Arc(0, y, arc);
      for (int32_t x = 0; x < countX; ++x) {
        if (arcs.PerCell()) arcs.Arc(x, y, arc);
        f(arc, x, y);
      }
    }
  };
  RunParts(parts, [&](int t) {
    std::vector<int32_t>& own = hits[static_cast<size_t>(t)];
    own.assign(n, 0);
    forPoints(t, [&](const TArcRows& arc, int32_t x, int32_t y) {
      int64_t e = Points[static_cast<size_t>(x) * static_cast<size_t>(countY) + static_cast<size_t>(y)].Start;
      ForRay(arc, x, countX, countY, [&](int32_t cell, uint16_t k) {
        RayCell[static_cast<size_t>(e)] = cell;
        RayOffset[static_cast<size_t>(e)] = k;
        ++e;
        ++own[static_cast<size_t>(cell)];
      });
    });
  });

  // Per cell, where each part's points start in its list (parts in order).
  RunParts(parts, [&](int t) {
    const size_t from = n * static_cast<size_t>(t) / static_cast<size_t>(parts);
    const size_t to = n * (static_cast<size_t>(t) + 1) / static_cast<size_t>(parts);
    for (size_t m = from; m < to; ++m) {
      int32_t offset = 0;
      for (std::vector<int32_t>& own : hits) {
        const int32_t count = own[m];
        own[m] = offset;
        offset += count;
      }
      ListStart[m + 1] = offset;
    }
  });
  for (size_t m = 0; m < n; ++m) ListStart[m + 1] += ListStart[m];

  // Lists: the points of the rays through each cell, in building order.
  RunParts(parts, [&](int t) {
    std::vector<int32_t>& own = hits[static_cast<size_t>(t)];
    for (int32_t y = blockRow[static_cast<size_t>(t)]; y < blockRow[static_cast<size_t>(t) + 1]; ++y)
      for (int32_t x = 0; x < countX; ++x) {
        const int32_t point = x * countY + y;
        for (int64_t e = RayBegin(point), end = RayEnd(point); e < end; ++e) {
          const auto cell = static_cast<size_t>(RayCell[static_cast<size_t>(e)]);
          const auto at = static_cast<size_t>(ListStart[cell] + own[cell]++);
          ListPoint[at] = point;
          ListOffset[at] = RayOffset[static_cast<size_t>(e)];
        }
      }
    std::vector<int32_t>().swap(own);
  });
  RunParts(parts, [&](int t) {
    const auto from = static_cast<int32_t>(static_cast<int64_t>(CountAB) * t / parts);
    const auto to = static_cast<int32_t>(static_cast<int64_t>(CountAB) * (t + 1) / parts);
    for (int32_t q = from; q < to; ++q) CalcSumA(q);
  });
}

void TRealViewModel::CalcSumA(int32_t p) { CalcSumAOn(p, Bm.data()); }

void TRealViewModel::CalcSumAOn(int32_t p, const int32_t* bm) {
  long double sum = 0;
  const TPointRay& ray = Points[static_cast<size_t>(p)];
  const float* weight = Weights.data() + ray.WeightBase;
  for (int64_t e = ray.Start, end = ray.Start + ray.CountB; e < end; ++e)
    sum += static_cast<long double>(bm[RayCell[static_cast<size_t>(e)]]) * weight[RayOffset[static_cast<size_t>(e)]];
  AmNew[p] = RoundToInt32Fast(sum);
  dAmPred[p] = dAmNew[p];
  dAmNew[p] = SaturateToInt32(static_cast<int64_t>(Am[p]) - AmNew[p]);
}

int TRealViewModel::PassWorkers(int64_t entries, int workers) const {
  return WorkersFor(entries, MinPassEntriesPerWorker, std::clamp(workers, 1, 16));
}

void TRealViewModel::PrepareSums(int workers) {
  if (SumScale < 0 || SumsBm == Bm) return;
  RaySum.assign(static_cast<size_t>(CountAB), 0);
  RayMagnitude.assign(RaySum.size(), 0);
  const int parts = PassWorkers(Entries(), workers);
  real_view_engine::RunParts(parts, [&](int t) {
    const auto from = static_cast<int32_t>(static_cast<int64_t>(CountAB) * t / parts);
    const auto to = static_cast<int32_t>(static_cast<int64_t>(CountAB) * (t + 1) / parts);
    for (int32_t p = from; p < to; ++p) {
      const TPointRay& ray = Points[static_cast<size_t>(p)];
      const int64_t* weight = ScaledWeights.data() + ray.WeightBase;
      TExactSum sum = 0, magnitude = 0;
      for (int64_t e = ray.Start, end = ray.Start + ray.CountB; e < end; ++e) {
        const int64_t value = Bm[static_cast<size_t>(RayCell[static_cast<size_t>(e)])];
        const int64_t w = weight[RayOffset[static_cast<size_t>(e)]];
        sum += static_cast<TExactSum>(value) * w;
        magnitude += static_cast<TExactSum>(value < 0 ? -value : value) * (w < 0 ? -w : w);
      }
      RaySum[static_cast<size_t>(p)] = sum;
      RayMagnitude[static_cast<size_t>(p)] = magnitude;
    }
  });
  SumsBm = Bm;
}

void TRealViewModel::ApplyChange(int32_t m, int32_t before, int64_t first, int64_t last) {
  ApplyChangeTo(m, before, ListPoint.data() + first, ListOffset.data() + first, last - first, Bm.data());
}

void TRealViewModel::ApplyChangeTo(int32_t m, int32_t before, const int32_t* point, const uint16_t* offset,
                                   int64_t count, const int32_t* bm) {
  if (SumScale < 0) {
    for (int64_t e = 0; e < count; ++e) CalcSumAOn(point[e], bm);
    return;
  }
  const int64_t after = bm[m];
  const int64_t diff = after - before;
  const int64_t grown = (after < 0 ? -after : after) - (before < 0 ? -int64_t{before} : int64_t{before});
  // Every entry's change first: a point listed twice is summed with both.
  for (int64_t e = 0; e < count; ++e) {
    const auto p = static_cast<size_t>(point[e]);
    const int64_t w = ScaledWeights[static_cast<size_t>(Points[p].WeightBase) + offset[e]];
    RaySum[p] += static_cast<TExactSum>(diff) * w;
    RayMagnitude[p] += static_cast<TExactSum>(grown) * (w < 0 ? -w : w);
  }
  const TExactSum bound = static_cast<TExactSum>(1) << 64;
  const long double unit = std::ldexp(1.0L, -SumScale);
  for (int64_t e = 0; e < count; ++e) {
    const int32_t p = point[e];
    if (RayMagnitude[static_cast<size_t>(p)] >= bound) {
      CalcSumAOn(p, bm);
      continue;
    }
    // Below 2^64 in magnitude: exact as a 64-bit magnitude and a sign.
    const TExactSum sum = RaySum[static_cast<size_t>(p)];
    const long double magnitude = static_cast<long double>(static_cast<uint64_t>(sum < 0 ? -sum : sum));
    AmNew[p] = RoundToInt32Fast((sum < 0 ? -magnitude : magnitude) * unit);
    dAmPred[p] = dAmNew[p];
    dAmNew[p] = SaturateToInt32(static_cast<int64_t>(Am[p]) - AmNew[p]);
  }
}

void TRealViewModel::UpdateCell(int32_t m) {
  const int64_t first = ListStart[static_cast<size_t>(m)], last = ListStart[static_cast<size_t>(m) + 1];
  int64_t delta = 0;
  for (int64_t e = first; e < last; ++e) delta += DeltaTerm(e);
  const int32_t d = SaturateToInt32(delta);
  if (d >= -1 && d <= 1) return;
  const int32_t before = Bm[m];
  Bm[m] = SaturateToInt32(static_cast<int64_t>(before) + d);
  ApplyChange(m, before, first, last);
}

int64_t TRealViewModel::DeltaTerm(int64_t e) const {
  return DeltaTermOf(ListPoint[static_cast<size_t>(e)], ListOffset[static_cast<size_t>(e)]);
}

int64_t TRealViewModel::DeltaTermOf(int32_t p, uint16_t offset) const {
  const TPointRay& ray = Points[static_cast<size_t>(p)];
  long double den = static_cast<long double>(ray.CountB) * Weights[static_cast<size_t>(ray.WeightBase) + offset];
  if (SingleDenominator) den = static_cast<float>(den);
  if (!(den > 0)) return 0;
  return RoundToInt32Fast(dAmNew[p] / den);
}

const TRealViewModel::TThreadLists& TRealViewModel::ThreadListsFor(int threads) {
  if (ThreadLists && ThreadLists->Threads == threads) return *ThreadLists;
  ThreadLists.reset();
  auto lists = std::make_shared<TThreadLists>();
  lists->Threads = threads;
  lists->Start.resize(static_cast<size_t>(threads));
  lists->Point.resize(static_cast<size_t>(threads));
  lists->Offset.resize(static_cast<size_t>(threads));
  // The owner of each point: its column modulo the thread count. Neighbouring
  // columns have arcs of about the same width, so every list is shared about
  // evenly.
  std::vector<uint8_t> owner(static_cast<size_t>(CountAB));
  for (int32_t x = 0; x < CountX; ++x)
    std::fill_n(owner.begin() + static_cast<ptrdiff_t>(x) * CountY, CountY, static_cast<uint8_t>(x % threads));
  real_view_engine::RunParts(threads, [&](int t) {
    const auto own = static_cast<uint8_t>(t);
    std::vector<int64_t>& start = lists->Start[static_cast<size_t>(t)];
    start.assign(static_cast<size_t>(CountAB) + 1, 0);
    int64_t count = 0;
    for (int32_t m = 0; m < CountAB; ++m) {
      start[static_cast<size_t>(m)] = count;
      for (int64_t e = ListStart[static_cast<size_t>(m)]; e < ListStart[static_cast<size_t>(m) + 1]; ++e)
        count += owner[static_cast<size_t>(ListPoint[static_cast<size_t>(e)])] == own;
    }
    start[static_cast<size_t>(CountAB)] = count;
    std::vector<int32_t>& point = lists->Point[static_cast<size_t>(t)];
    std::vector<uint16_t>& offset = lists->Offset[static_cast<size_t>(t)];
    point.resize(static_cast<size_t>(count));
    offset.resize(static_cast<size_t>(count));
    size_t at = 0;
    for (int64_t e = 0, end = ListStart[static_cast<size_t>(CountAB)]; e < end; ++e) {
      const int32_t p = ListPoint[static_cast<size_t>(e)];
      if (owner[static_cast<size_t>(p)] != own) continue;
      point[at] = p;
      offset[at] = ListOffset[static_cast<size_t>(e)];
      ++at;
    }
  });
  ThreadLists = std::move(lists);
  return *ThreadLists;
}

namespace real_view_engine {
// One worker's side of the per-cell exchange. Worker t publishes its sum of the
// k-th exchanged cell in Sum[k & 1] and then Seq = k; a worker that has read
// every sum of exchange k has published k + 1 before anyone can reach k + 2 and
// overwrite the slot it read. A waiting worker spins for a short while, then
// sleeps, so that on a busy machine the one it waits for gets the processor.
class alignas(64) TExchangeSlot {
public:
  // Sequentially consistent: a sleeper's count and its check of Seq are ordered
  // with the publisher's store and its check for sleepers, so one of the two
  // sees the other.
  void Publish(int64_t k, int64_t sum, bool stop) {
    sum_[k & 1] = sum;
    stop_[k & 1] = stop;
    seq_.store(k);
    if (sleepers_.load() > 0) seq_.notify_all();
  }
  // Waits for exchange k; gives whether the wait slept.
  bool Wait(int64_t k) {
    const auto start = std::chrono::steady_clock::now();
    for (int spins = 0; seq_.load(std::memory_order_acquire) < k; ++spins) {
      if (spins % 64 != 63 || std::chrono::steady_clock::now() - start < SpinTime) {
        CpuRelax();
        continue;
      }
      sleepers_.fetch_add(1);
      for (int64_t seen = seq_.load(); seen < k; seen = seq_.load()) seq_.wait(seen);
      sleepers_.fetch_sub(1);
      return true;
    }
    return false;
  }
  // Exchange k's values, after Wait(k) or from the worker itself.
  int64_t Sum(int64_t k) const { return sum_[k & 1]; }
  bool Stop(int64_t k) const { return stop_[k & 1]; }

private:
  static constexpr std::chrono::microseconds SpinTime{50};
  static void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::atomic<int64_t> seq_{-1};
  std::atomic<int32_t> sleepers_{0};
  int64_t sum_[2] = {0, 0};
  bool stop_[2] = {false, false};
};

// Waits after which a worker asks the others to stop sharing the sweep: each is
// a peer that did not answer within the spin time (not running, on a machine
// busy with other work), and every later exchange would wait as long again.
constexpr int SleepsBeforeStop = 8;
}  // namespace real_view_engine

void TRealViewModel::SweepSharingPoints(int workers, int64_t exchangesBeforeStop) {
  const int threads = SharingThreads(CountX, static_cast<uint64_t>(CountAB), static_cast<uint64_t>(Entries()), workers);
  if (threads == 1) {
    SweepSerial();
    return;
  }
  PrepareSums(threads);
  const TThreadLists& lists = ThreadListsFor(threads);
  // Every worker but the first takes the changes in a copy of its own, made here
  // so that nothing is allocated once the workers wait for each other.
  std::vector<std::vector<int32_t>> copies(static_cast<size_t>(threads) - 1, Bm);
  std::vector<real_view_engine::TExchangeSlot> exchange(static_cast<size_t>(threads));
  std::atomic<int> running{threads - 1};
  const int64_t cells = static_cast<int64_t>(CountX) * CountY;
  real_view_engine::RunParts(threads, [&](int t) {
    int32_t* bm = t == 0 ? Bm.data() : copies[static_cast<size_t>(t) - 1].data();
    const std::vector<int64_t>& start = lists.Start[static_cast<size_t>(t)];
    const int32_t* point = lists.Point[static_cast<size_t>(t)].data();
    const uint16_t* offset = lists.Offset[static_cast<size_t>(t)].data();
    real_view_engine::TExchangeSlot& own = exchange[static_cast<size_t>(t)];
    int64_t k = 0;
    int sleeps = 0;
    // Cells in sweep order: rows, then columns.
    for (int64_t order = 0; order < cells; ++order) {
      const auto m = static_cast<int32_t>((order % CountX) * CountY + order / CountX);
      // A cell without points changes nowhere: no worker exchanges it.
      if (ListStart[static_cast<size_t>(m)] == ListStart[static_cast<size_t>(m) + 1]) continue;
      const int64_t first = start[static_cast<size_t>(m)], last = start[static_cast<size_t>(m) + 1];
      int64_t sum = 0;
      for (int64_t e = first; e < last; ++e) sum += DeltaTermOf(point[e], offset[e]);
      own.Publish(k, sum, sleeps >= real_view_engine::SleepsBeforeStop || k + 1 >= exchangesBeforeStop);
      int64_t delta = 0;
      bool stop = false;
      for (int u = 0; u < threads; ++u) {
        real_view_engine::TExchangeSlot& slot = exchange[static_cast<size_t>(u)];
        // The first exchange waits for the workers to start.
        if (u != t && slot.Wait(k) && k > 0) ++sleeps;
        delta += slot.Sum(k);
        stop = stop || slot.Stop(k);
      }
      ++k;
      const int32_t d = SaturateToInt32(delta);
      if (d < -1 || d > 1) {
        const int32_t before = bm[m];
        bm[m] = SaturateToInt32(static_cast<int64_t>(before) + d);
        ApplyChangeTo(m, before, point + first, offset + first, last - first, bm);
      }
      if (!stop) continue;
      // Every worker saw the same request at this exchange and has finished
      // this cell: the first goes on alone with the model's own arrays.
      if (t != 0) {
        running.fetch_sub(1);
        running.notify_one();
        return;
      }
      for (int left = running.load(); left > 0; left = running.load()) running.wait(left);
      for (++order; order < cells; ++order)
        UpdateCell(static_cast<int32_t>((order % CountX) * CountY + order / CountX));
      return;
    }
  });
  if (SumScale >= 0) SumsBm = Bm;
}

void TRealViewModel::SweepSerial() {
  PrepareSums(1);
  for (int32_t y = 0; y < CountY; ++y)
    for (int32_t x = 0; x < CountX; ++x) UpdateCell(x * CountY + y);
  if (SumScale >= 0) SumsBm = Bm;
}

int TRealViewModel::StripeCount(int workers) const {
  const int64_t width = 2 * static_cast<int64_t>(MaxHalfWidth) + 1;
  const int64_t fit = CountX / width;
  // A stripe meets its neighbours after every row.
  const int64_t perRow = CountY > 0 ? Entries() / CountY : 0;
  const auto most = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(workers, fit), 1, 16));
  return WorkersFor(perRow, MinEntriesPerWorker, most);
}

int TRealViewModel::SweepWorkers(int workers) const {
  const int stripes = StripeCount(workers);
  if (stripes > 1) return stripes;
  return SharingThreads(CountX, static_cast<uint64_t>(CountAB), static_cast<uint64_t>(Entries()), workers);
}

void TRealViewModel::RunStripe(int s, int stripes, int32_t from, int32_t to,
                               std::vector<std::atomic<int32_t>>& rowsDone) {
  // Columns from `near` on lie within 2 E_max of the right neighbour's: only they
  // wait for its row y - 1. The rest of the row runs while it finishes that row.
  const int32_t near = std::max(from, static_cast<int32_t>(to - 2 * static_cast<int64_t>(MaxHalfWidth)));
  const auto waitFor = [&](int neighbour, int32_t rows) {
    for (int32_t seen = rowsDone[neighbour].load(std::memory_order_acquire); seen < rows;
         seen = rowsDone[neighbour].load(std::memory_order_acquire))
      rowsDone[neighbour].wait(seen, std::memory_order_acquire);
  };
  for (int32_t y = 0; y < CountY; ++y) {
    // Left neighbour past row y, right neighbour past row y - 1.
    if (s > 0) waitFor(s - 1, y + 1);
    for (int32_t x = from; x < near; ++x) UpdateCell(x * CountY + y);
    if (s + 1 < stripes) waitFor(s + 1, y);
    for (int32_t x = near; x < to; ++x) UpdateCell(x * CountY + y);
    rowsDone[s].store(y + 1, std::memory_order_release);
    rowsDone[s].notify_all();
  }
}

TStripeSweep::TStripeSweep(TRealViewModel& model, int workers)
    : Model(model), Workers(workers), Stripes(model.StripeCount(workers)), RowsDone(static_cast<size_t>(Stripes)) {
  for (auto& r : RowsDone) r.store(0);
}

int32_t TStripeSweep::StripeFrom(int s) const {
  return static_cast<int32_t>(static_cast<int64_t>(Model.CountX) * s / Stripes);
}

TCalcThread::TCalcThread(TStripeSweep& sweep, int stripe)
    : FFrom(sweep.StripeFrom(stripe)), FTo(sweep.StripeFrom(stripe + 1) - 1) {
  thread_ = std::jthread([this, &sweep, stripe] {
    // Too narrow a profile for two stripes: the one stripe shares its cells'
    // point recomputations.
    if (sweep.Stripes == 1 && sweep.Workers > 1)
      sweep.Model.SweepSharingPoints(sweep.Workers);
    else
      sweep.Model.RunStripe(stripe, sweep.Stripes, FFrom, FTo + 1, sweep.RowsDone);
    FIsDone.store(true, std::memory_order_release);
  });
}

void TRealViewModel::SweepParallel(int workers) {
  TStripeSweep sweep(*this, workers);
  if (sweep.Stripes <= 1) {
    SweepSharingPoints(workers);
    return;
  }
  PrepareSums(workers);
  std::vector<std::unique_ptr<TCalcThread>> threads;
  for (int s = 0; s < sweep.Stripes; ++s) threads.push_back(std::make_unique<TCalcThread>(sweep, s));
  threads.clear();
  if (SumScale >= 0) SumsBm = Bm;
}

int64_t TRealViewModel::SumResidual() const {
  long double s = 0;
  for (int32_t v : dAmNew) s += std::fabs(static_cast<long double>(v));
  return Round(s / 1000);
}

int64_t TRealViewModel::SumAmplitude() const {
  long double s = 0;
  for (int32_t v : Am) s += std::fabs(static_cast<long double>(v));
  return Round(s / 1000);
}

void TRealViewModel::ModelToView(int32_t* out) const { std::copy(Bm.begin(), Bm.end(), out); }

void RealViewSweep(TRealViewModel& model, int workers, const std::function<void()>& poll) {
  TStripeSweep sweep(model, workers);
  // One stripe on several workers shares its points, and prepares its sums itself.
  const bool stripes = sweep.Stripes > 1 || sweep.Workers <= 1;
  if (stripes) model.PrepareSums(workers);
  std::vector<std::unique_ptr<TCalcThread>> threads;
  for (int s = 0; s < sweep.Stripes; ++s) threads.push_back(std::make_unique<TCalcThread>(sweep, s));
  for (bool done = false; !done;) {
    done = true;
    for (const auto& t : threads) done = done && t->IsDone();
    if (done) break;
    if (poll) poll();
    std::this_thread::yield();
  }
  threads.clear();
  if (stripes && model.SumScale >= 0) model.SumsBm = model.Bm;
}

int RealViewIterate(TRealViewModel& model, int32_t iterations, int workers, const TRealViewIterations& hooks) {
  int completed = 0;
  for (int32_t n = 0; n < iterations; ++n) {
    if (hooks.before && !hooks.before(n)) break;
    RealViewSweep(model, workers, hooks.poll);
    ++completed;
    if (hooks.after) hooks.after(n);
    if (hooks.stopAfter && hooks.stopAfter()) break;
  }
  return completed;
}

QString RealViewResidualLine(const QString& label, const TRealViewModel& model) {
  const int64_t residual = model.SumResidual();
  const int64_t amplitude = model.SumAmplitude();
  const int64_t balance = amplitude == 0 ? 0 : Round(static_cast<long double>(residual) / amplitude * 100);
  return QStringLiteral("%1 dA=%2 dABal=%3%").arg(label).arg(residual).arg(balance);
}

TRealViewScanRange RealViewScanRange(int32_t type, const TRealViewScanValues& v, int64_t firstDecrease) {
  switch (type) {
    case 0: return {std::max<int64_t>(Round((v.XYProportional - 5) * 2), 1), Round((v.XYProportional + 5) * 2)};
    case 1: return {int64_t{v.dH} - 10, int64_t{v.dH} + 10};
    case 2: return {Round((v.DistanceRecept - 0.5L) * 20), Round((v.DistanceRecept + 0.5L) * 20)};
    case 3: return {4, 17};
    case 4: return {firstDecrease, 19};
    default: return {};
  }
}

QString RealViewScanCandidate(int32_t type, int64_t k, TRealViewScanValues& v) {
  switch (type) {
    case 0:
      v.XYProportional = k / 2.0L;
      return QStringLiteral("XY=%1").arg(static_cast<double>(v.XYProportional), 0, 'f', 1);
    case 1:
      v.dH = static_cast<int32_t>(k);
      return QStringLiteral("dH=%1").arg(k);
    case 2:
      v.DistanceRecept = k / 20.0L;
      return QStringLiteral("dRT=%1").arg(static_cast<double>(v.DistanceRecept), 0, 'f', 2);
    case 3:
      v.Alpha = static_cast<int32_t>(5 * k);
      return QStringLiteral("A=%1").arg(10 * k);
    default:
      v.DecriseAmp = 5 * k / 100.0L;
      return QStringLiteral("decA=%1%").arg(Round(v.DecriseAmp * 100));
  }
}
