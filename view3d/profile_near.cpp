#include "view3d/profile_near.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// At most this many cells along an axis: a small radius over a wide plan gets
// wider cells instead of an index larger than the volume.
constexpr double kMaxCellsPerAxis = 1024;

double MaxAbs(double a, double b) { return std::max(std::fabs(a), std::fabs(b)); }

}  // namespace

bool IsProfileNear(const TProfileNearShape& p, float r, float x, float z) {
  if (p.isGPS) {
    for (const TGpsPlanPoint& position : p.Positions)
      if (IsGpsPositionNear(position, r, x, z)) return true;
    return false;
  }
  const double xa1 = p.Xa1, za1 = p.Za1, xa2 = p.Xa2, za2 = p.Za2, px = x, pz = z, rr = r;
  double d = 0;
  if (p.aDForProfileNear > 0) {
    d = std::fabs((za1 - za2) * px + (xa2 - xa1) * pz + (za2 * xa1 - za1 * xa2)) / p.aDForProfileNear;
  } else {
    // Coincident ends: no line, the distance to the start.
    d = std::sqrt((px - xa1) * (px - xa1) + (pz - za1) * (pz - za1));
  }
  if (!(d < rr)) return false;
  return px + 2 * rr >= std::min(xa1, xa2) && px - 2 * rr <= std::max(xa1, xa2) && pz + 2 * rr >= std::min(za1, za2) &&
         pz - 2 * rr <= std::max(za1, za2);
}

// ---- the plain walk -------------------------------------------------------------------------------

bool TProfileBuckets::AnyNearByWalk(const std::vector<TProfileNearShape>& profiles, float r, float x, float z) {
  return std::any_of(profiles.begin(), profiles.end(),
                     [&](const TProfileNearShape& p) { return IsProfileNear(p, r, x, z); });
}

void TProfileBuckets::NearListByWalk(const std::vector<TProfileNearShape>& profiles, float r, float x, float z,
                                     std::vector<int32_t>& list, size_t maxCount) {
  list.clear();
  for (size_t i = 0; i < profiles.size() && list.size() < maxCount; ++i)
    if (IsProfileNear(profiles[i], r, x, z)) list.push_back(static_cast<int32_t>(i));
}

// ---- the index ------------------------------------------------------------------------------------

TProfileBuckets::TProfileBuckets(const std::vector<TProfileNearShape>& profiles, float r, const TPlanArea& area)
    : profiles_(profiles), radius_(r) {
  const double xMin = area.xMin, xMax = area.xMax, zMin = area.zMin, zMax = area.zMax;
  const bool usable = std::isfinite(xMin) && std::isfinite(xMax) && std::isfinite(zMin) && std::isfinite(zMax) &&
                      xMin <= xMax && zMin <= zMax && std::isfinite(r);
  if (!usable) return;  // every query walks
  const double rr = std::max(0.0, static_cast<double>(r));
  cellX_ = std::max({rr, (xMax - xMin) / kMaxCellsPerAxis, 1e-6});
  cellZ_ = std::max({rr, (zMax - zMin) / kMaxCellsPerAxis, 1e-6});
  // One cell of margin on each side: a query a rounding step outside the area
  // still finds its cell.
  x0_ = xMin - cellX_;
  z0_ = zMin - cellZ_;
  cellsX_ = static_cast<int64_t>(std::floor((xMax - xMin) / cellX_)) + 3;
  cellsZ_ = static_cast<int64_t>(std::floor((zMax - zMin) / cellZ_)) + 3;

  // Rounding of the tests grows with the size of the coordinates.
  double largest = std::max(MaxAbs(xMin, xMax), MaxAbs(zMin, zMax));
  for (const TProfileNearShape& p : profiles) {
    if (p.isGPS) {
      for (const TGpsPlanPoint& q : p.Positions)
        if (std::isfinite(q.X) && std::isfinite(q.Y)) largest = std::max(largest, MaxAbs(q.X, q.Y));
    } else {
      largest = std::max({largest, MaxAbs(p.Xa1, p.Za1), MaxAbs(p.Xa2, p.Za2)});
    }
  }
  slack_ = 1e-3 * rr + 1e-12 * (1 + largest);

  std::vector<std::pair<int64_t, TEntry>> entries;
  for (size_t i = 0; i < profiles.size(); ++i) {
    if (profiles[i].isGPS)
      AddGps(static_cast<int32_t>(i), profiles[i], entries);
    else
      AddStraight(static_cast<int32_t>(i), profiles[i], entries);
  }
  // Stable by cell, so each cell keeps the list order.
  const int64_t cells = cellsX_ * cellsZ_;
  offsets_.assign(static_cast<size_t>(cells) + 1, 0);
  for (const auto& [cell, entry] : entries) ++offsets_[static_cast<size_t>(cell) + 1];
  for (size_t c = 1; c < offsets_.size(); ++c) offsets_[c] += offsets_[c - 1];
  entries_.resize(entries.size());
  std::vector<int64_t> next(offsets_.begin(), offsets_.end() - 1);
  for (const auto& [cell, entry] : entries) entries_[static_cast<size_t>(next[static_cast<size_t>(cell)]++)] = entry;
}

int64_t TProfileBuckets::CellOf(double x, double z) const {
  if (cellsX_ == 0) return -1;
  const double fx = std::floor((x - x0_) / cellX_), fz = std::floor((z - z0_) / cellZ_);
  if (!(fx >= 0 && fx < static_cast<double>(cellsX_) && fz >= 0 && fz < static_cast<double>(cellsZ_))) return -1;
  return static_cast<int64_t>(fx) * cellsZ_ + static_cast<int64_t>(fz);
}

namespace {

// The cells [first, last] that cover lo .. hi along an axis of n cells from
// origin in steps of size; empty (first > last) when they lie outside.
std::pair<int64_t, int64_t> CellRange(double lo, double hi, double origin, double size, int64_t n) {
  const double a = std::floor((lo - origin) / size), b = std::floor((hi - origin) / size);
  if (!(a <= b) || b < 0 || a >= static_cast<double>(n)) return {1, 0};
  return {static_cast<int64_t>(std::max(a, 0.0)), static_cast<int64_t>(std::min(b, static_cast<double>(n - 1)))};
}

}  // namespace

void TProfileBuckets::AddGps(int32_t index, const TProfileNearShape& p,
                             std::vector<std::pair<int64_t, TEntry>>& entries) {
  const double reach = std::max(0.0, static_cast<double>(radius_)) + slack_;
  std::vector<std::pair<int64_t, int32_t>> hits;  // (cell, position)
  for (size_t t = 0; t < p.Positions.size(); ++t) {
    const TGpsPlanPoint& q = p.Positions[t];
    // The test compares py with Xa and px with Za.
    const auto [x1, x2] = CellRange(q.Y - reach, q.Y + reach, x0_, cellX_, cellsX_);
    const auto [z1, z2] = CellRange(q.X - reach, q.X + reach, z0_, cellZ_, cellsZ_);
    for (int64_t ix = x1; ix <= x2; ++ix)
      for (int64_t iz = z1; iz <= z2; ++iz) hits.emplace_back(ix * cellsZ_ + iz, static_cast<int32_t>(t));
  }
  std::sort(hits.begin(), hits.end());
  for (size_t h = 0; h < hits.size();) {
    TEntry entry{index, static_cast<int32_t>(positions_.size()), 0};
    const int64_t cell = hits[h].first;
    for (; h < hits.size() && hits[h].first == cell; ++h) {
      positions_.push_back(p.Positions[static_cast<size_t>(hits[h].second)]);
      ++entry.Count;
    }
    entries.emplace_back(cell, entry);
  }
}

void TProfileBuckets::AddStraight(int32_t index, const TProfileNearShape& p,
                                  std::vector<std::pair<int64_t, TEntry>>& entries) const {
  const double rr = radius_;
  if (!(rr > 0)) return;  // d < r never holds
  const double xa1 = p.Xa1, za1 = p.Za1, xa2 = p.Xa2, za2 = p.Za2;
  // The widened rectangle holds every point the test can accept.
  const double widen = 2 * rr + slack_;
  const double xLo = std::min(xa1, xa2) - widen, xHi = std::max(xa1, xa2) + widen;
  const double zLo = std::min(za1, za2) - widen, zHi = std::max(za1, za2) + widen;
  const auto add = [&](int64_t ix, int64_t iz) { entries.emplace_back(ix * cellsZ_ + iz, TEntry{index, 0, 0}); };
  const auto [x1, x2] = CellRange(xLo, xHi, x0_, cellX_, cellsX_);
  const auto [z1, z2] = CellRange(zLo, zHi, z0_, cellZ_, cellsZ_);
  const auto addRectangle = [&] {
    for (int64_t ix = x1; ix <= x2; ++ix)
      for (int64_t iz = z1; iz <= z2; ++iz) add(ix, iz);
  };
  const double length = p.aDForProfileNear;
  // A short line: its whole rectangle (a few cells).
  if (!(length > 0) || length < rr) return addRectangle();
  // The strip |A x + B z + C| < (r + margin) length around the line, walked in
  // slabs across the line's longer direction; each slab holds an interval of
  // cells along the other axis.
  const double a = za1 - za2, b = xa2 - xa1, c = za2 * xa1 - za1 * xa2;
  const double largest = std::max({MaxAbs(xa1, za1), MaxAbs(xa2, za2), 1.0});
  const double margin = slack_ + 1e-14 * largest * largest / length;
  const double band = (rr + margin) * length;
  const bool alongX = std::fabs(b) >= std::fabs(a);
  // A stored length that does not fit the ends leaves the walk in slabs
  // ill-conditioned: the whole rectangle then.
  if (!(std::max(std::fabs(a), std::fabs(b)) >= 0.5 * length)) return addRectangle();
  // Along the slab axis (coefficient ps) the strip holds, on the other axis
  // (coefficient po), o = (-(ps s + c) +- band) / po for s across the slab.
  struct TAxis {
    int64_t first, last;
    double origin, size;
    int64_t cells;
    double lo, hi;
  };
  const auto walk = [&](const TAxis& slab, double ps, const TAxis& other, double po, auto addCell) {
    for (int64_t i = slab.first; i <= slab.last; ++i) {
      const double s1 = slab.origin + i * slab.size - margin, s2 = slab.origin + (i + 1) * slab.size + margin;
      const double v[4] = {(-(ps * s1 + c) - band) / po, (-(ps * s1 + c) + band) / po, (-(ps * s2 + c) - band) / po,
                           (-(ps * s2 + c) + band) / po};
      const double lo = std::max(*std::min_element(v, v + 4) - margin, other.lo);
      const double hi = std::min(*std::max_element(v, v + 4) + margin, other.hi);
      const auto [from, to] = CellRange(lo, hi, other.origin, other.size, other.cells);
      for (int64_t j = from; j <= to; ++j) addCell(i, j);
    }
  };
  const TAxis alongXa{x1, x2, x0_, cellX_, cellsX_, xLo, xHi};
  const TAxis alongZa{z1, z2, z0_, cellZ_, cellsZ_, zLo, zHi};
  if (alongX)
    walk(alongXa, a, alongZa, b, [&](int64_t ix, int64_t iz) { add(ix, iz); });
  else
    walk(alongZa, b, alongXa, a, [&](int64_t iz, int64_t ix) { add(ix, iz); });
}

bool TProfileBuckets::EntryNear(const TEntry& entry, float x, float z) const {
  const TProfileNearShape& p = profiles_[static_cast<size_t>(entry.Profile)];
  if (!p.isGPS) return IsProfileNear(p, radius_, x, z);
  const TGpsPlanPoint* first = positions_.data() + entry.First;
  return std::any_of(first, first + entry.Count,
                     [&](const TGpsPlanPoint& q) { return IsGpsPositionNear(q, radius_, x, z); });
}

bool TProfileBuckets::AnyNear(float x, float z) const {
  const int64_t cell = CellOf(x, z);
  if (cell < 0) return AnyNearByWalk(profiles_, radius_, x, z);
  const auto from = static_cast<size_t>(offsets_[static_cast<size_t>(cell)]);
  const auto to = static_cast<size_t>(offsets_[static_cast<size_t>(cell) + 1]);
  for (size_t e = from; e < to; ++e)
    if (EntryNear(entries_[e], x, z)) return true;
  return false;
}

void TProfileBuckets::NearList(float x, float z, std::vector<int32_t>& list, size_t maxCount) const {
  const int64_t cell = CellOf(x, z);
  if (cell < 0) {
    NearListByWalk(profiles_, radius_, x, z, list, maxCount);
    return;
  }
  list.clear();
  const auto from = static_cast<size_t>(offsets_[static_cast<size_t>(cell)]);
  const auto to = static_cast<size_t>(offsets_[static_cast<size_t>(cell) + 1]);
  for (size_t e = from; e < to && list.size() < maxCount; ++e)
    if (EntryNear(entries_[e], x, z)) list.push_back(entries_[e].Profile);
}
