#include "view3d/calc_thread.h"

#include "view3d/interpol_volume.h"
#include "view3d/profile_near.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Round half to even, as everywhere in the volume's arithmetic.
// Saturated at +-2^62; NaN gives 0.
inline int64_t RoundHalfEven(double v) {
  const double r = __builtin_rint(v);
  if (!(r == r)) return 0;
  return static_cast<int64_t>(std::clamp(r, -4.6e18, 4.6e18));
}

// A voxel from an amplitude: clamped to -127 .. 128, + 127, rounded.
inline uint8_t VoxelOf(double val) {
  val = std::clamp(val, -127.0, 128.0) + 127.0;
  return static_cast<uint8_t>(RoundHalfEven(val));
}

// The migration's voxel from the sum S of hits samples (less 127).
inline uint8_t MigrationVoxel(int64_t S, int32_t hits) {
  int32_t v = 0;
  if (hits != 0) {
    const double factor = hits < 16 ? 2.0 : 8.0;
    v = static_cast<int32_t>(RoundHalfEven(static_cast<double>(S) * factor / hits));
  }
  return static_cast<uint8_t>(std::min(std::max(v, -127) + 127, 255));
}

// The row of slant s by the profile's SlantRowStart, from a guess within
// 0 .. down; start[0] <= s < start[down + 1].
inline int32_t SlantRow(const float* start, int32_t down, int32_t guess, float s) {
  int32_t r = std::clamp(guess, 0, down);
  while (start[r] > s) --r;
  while (start[r + 1] <= s) ++r;
  return r;
}

// The first trace a straight profile's migration walk looks at, from the
// slants of its traces 0 and 10: 0 unless both lie outside the rows used.
int32_t MigrationStart(const TInterpolProfile& prof, int32_t n, float slant0, float slant10) {
  const int32_t down = prof.DownStop;
  const int32_t s0 = SlantSampleIndex(prof, slant0);
  const int32_t s10 = SlantSampleIndex(prof, slant10);
  const bool out0 = s0 < 0 || s0 > down, out10 = s10 < 0 || s10 > down;
  if (!(out0 && out10)) return 0;
  // The slant index falls by (s0 - s10) / 10 a trace: start where it comes
  // down to the last row used.
  if (s10 < s0) return static_cast<int32_t>(RoundHalfEven(static_cast<double>(s0 - down) * 9 / (s0 - s10)));
  return s10 == s0 ? 0 : n;
}

// out[i] = the slant of trace i from plan distance dh[i] and height ys[i] to
// a voxel at height Ya, i < count; four at a time where the processor can,
// by the same IEEE operations (no fused multiply-add), so the same floats.
inline void SlantsOf(const float* dh, const float* ys, float Ya, float* out, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128 y = _mm_set1_ps(Ya);
  for (; i + 4 <= count; i += 4) {
    const __m128 h = _mm_loadu_ps(dh + i);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(ys + i), y);
    _mm_storeu_ps(out + i, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(h, h), _mm_mul_ps(dy, dy))));
  }
#endif
  for (; i < count; ++i) {
    const float dy = ys[i] - Ya;
    out[i] = std::sqrt(dh[i] * dh[i] + dy * dy);
  }
}

// out[j] = the shortest slant from a block of traces (least plan distance
// dh, points between heights lowY and highY) to a voxel at height ys[j], j <
// count: no trace of the block has a shorter one, by the same IEEE
// operations as SlantsOf (each of them is monotonic in its operands).
inline void BlockReachOf(float dh, float lowY, float highY, const float* ys, float* out, int32_t count) {
  int32_t j = 0;
  const float h2 = dh * dh;
#if defined(__SSE2__)
  const __m128 low = _mm_set1_ps(lowY), high = _mm_set1_ps(highY), hh = _mm_set1_ps(h2), zero = _mm_setzero_ps();
  for (; j + 4 <= count; j += 4) {
    const __m128 y = _mm_loadu_ps(ys + j);
    // Above the block's points the nearest is the lowest, below them the
    // highest; between them the height adds nothing.
    const __m128 above = _mm_sub_ps(low, y), below = _mm_sub_ps(high, y);
    const __m128 dy = _mm_or_ps(_mm_and_ps(_mm_cmpgt_ps(above, zero), above),
                                _mm_and_ps(_mm_cmplt_ps(below, zero), below));
    _mm_storeu_ps(out + j, _mm_sqrt_ps(_mm_add_ps(hh, _mm_mul_ps(dy, dy))));
  }
#endif
  for (; j < count; ++j) {
    const float above = lowY - ys[j], below = highY - ys[j];
    const float dy = above > 0 ? above : below < 0 ? below : 0.0f;
    out[j] = std::sqrt(h2 + dy * dy);
  }
}

// The longest slant from a block of traces (greatest plan distance farDh,
// points between heights lowY and highY) to a voxel at height Ya: no trace of
// the block has a longer one (as BlockReachOf, the other way round).
inline float BlockFarthestOf(float farDh, float lowY, float highY, float Ya) {
  const float dy = std::max(std::fabs(lowY - Ya), std::fabs(highY - Ya));
  return std::sqrt(farDh * farDh + dy * dy);
}

// out[i] = min(max(s[i] perMetre + half, 0), last), truncated (0 for a NaN),
// i < count: the first guess of a slant's row (SlantRow sets it right), four
// at a time where the processor can.
inline void GuessRows(const float* s, float perMetre, float half, float last, int32_t* out, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128 k = _mm_set1_ps(perMetre), h = _mm_set1_ps(half), top = _mm_set1_ps(last), zero = _mm_setzero_ps();
  for (; i + 4 <= count; i += 4) {
    const __m128 g = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(s + i), k), h), zero), top);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_cvttps_epi32(g));
  }
#endif
  for (; i < count; ++i) {
    const float g = s[i] * perMetre + half;
    out[i] = g > 0 ? static_cast<int32_t>(g < last ? g : last) : 0;
  }
}

// The samples of rows 0 .. rows - 1, trace by trace.
std::vector<uint8_t> TraceMajor(const TInterpolProfile& profile, int32_t rows) {
  const auto stride = static_cast<size_t>(std::max(rows, 0));
  std::vector<uint8_t> samples(static_cast<size_t>(std::max(profile.Width, 0)) * stride);
  for (int32_t t = 0; t < profile.Width; ++t)
    for (int32_t r = 0; r < rows; ++r)
      samples[static_cast<size_t>(t) * stride + static_cast<size_t>(r)] = profile.SampleAt(r, t);
  return samples;
}

}  // namespace

// ---- the weight table ------------------------------------------------------------------------

void BuildWeightTable(float* table) {
  table[0] = 1;
  for (int k = 1; k <= 6000; ++k) table[k] = 1;
  for (int k = 6001; k <= 9999; ++k) table[k] = static_cast<float>(1.0 - (k - 6001) * 0.00025);
  for (int k = 10000; k <= 10002; ++k) table[k] = 0;
}

float WeightAt(const float* table, double u) {
  if (u > 1) return 0;
  return table[RoundHalfEven(u / 0.0001)];
}

// ---- profiles --------------------------------------------------------------------------------

int32_t TInterpolProfile::DepthToSample(long double m) const {
  if (Depth == 0) return 0;
  const long double v = __builtin_rintl(m * LongTrace / Depth + NullShift);
  return static_cast<int32_t>(std::clamp(v, -2147483648.0L, 2147483647.0L));
}

void TInterpolProfile::TakeMigrationTables() {
  SlantRowStart.clear();
  TraceSamples.clear();
  if (!(Depth > 0) || LongTrace <= 0 || DownStop < 0) return;
  // Non-negative floats order as their bit patterns: search those for the
  // first one of each row. +inf reaches every row (the sample is clamped).
  constexpr uint32_t kInfinity = 0x7f800000u;
  const auto rowOf = [this](uint32_t bits) { return DepthToSample(std::bit_cast<float>(bits)); };
  SlantRowStart.reserve(static_cast<size_t>(DownStop) + 2);
  uint32_t from = 0;
  for (int32_t r = 0; r <= DownStop + 1; ++r) {
    uint32_t lo = from, hi = kInfinity;
    if (rowOf(hi) < r) {
      SlantRowStart.push_back(std::numeric_limits<float>::infinity());
      continue;
    }
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (rowOf(mid) >= r)
        hi = mid;
      else
        lo = mid + 1;
    }
    SlantRowStart.push_back(std::bit_cast<float>(lo));
    from = lo;
  }
  TraceSamples = TraceMajor(*this, DownStop + 1);
}

void TInterpolProfile::TakeTraceColumns() { TraceColumns = TraceMajor(*this, Rows); }

int32_t SlantSampleIndex(const TInterpolProfile& profile, float slant) {
  return profile.DepthToSample(slant) - profile.NullShift;
}

int32_t MigrationStopRow(const TInterpolProfile& profile, float a2s) {
  int32_t best = 0;
  float closest = 1000;
  for (int32_t r = 0; r <= profile.Rows - 2; ++r) {
    if (profile.RowCount(r) <= 0) break;
    const float d = std::fabs(profile.PointAt(r, 0).Ya - a2s);
    if (d < closest) closest = d, best = r;
  }
  return std::max(0, std::min(best + 4, profile.Rows - 1));
}

void TVolumeCopy::Take(const T3DInterpol& volume) {
  const int32_t cx = volume.CountX(), cz = volume.CountZ(), cy = volume.CountY();
  Offset.assign(static_cast<size_t>(cx) * static_cast<size_t>(cz), -1);
  Bytes.clear();
  size_t columns = 0;
  for (int32_t i = 0; i < cx; ++i)
    for (int32_t k = 0; k < cz; ++k) columns += volume.Column(i, k) ? 1 : 0;
  Bytes.resize(columns * static_cast<size_t>(cy));
  int64_t at = 0;
  for (int32_t i = 0; i < cx; ++i)
    for (int32_t k = 0; k < cz; ++k)
      if (const uint8_t* column = volume.Column(i, k)) {
        std::memcpy(Bytes.data() + at, column, static_cast<size_t>(cy));
        Offset[static_cast<size_t>(i) * static_cast<size_t>(cz) + static_cast<size_t>(k)] = at;
        at += cy;
      }
}

float TInterpolJob::HeightAt(int32_t j) const {
  return static_cast<float>(static_cast<double>(a2s) + j * static_cast<double>(dStepYa));
}
float TInterpolJob::PlanX(int32_t l) const {
  return static_cast<float>(static_cast<long double>(a3s) + l * static_cast<long double>(dStepXa));
}
float TInterpolJob::PlanZ(int32_t k) const {
  return static_cast<float>(static_cast<long double>(a1s) - k * static_cast<long double>(dStepZa));
}

// ---- the kernels -----------------------------------------------------------------------------

double EllipsoidPointCount(const TInterpolProfile& profile, float R, float Rv) {
  const int32_t n = profile.RowCount(0);
  if (n < 2 || profile.RowCount(1) <= 0 || !(R > 0) || !(Rv > 0)) return 0;
  double length = 0;
  T3DProfilePoint previous = profile.PointAt(0, 0);
  for (int32_t t = 1; t < n; ++t) {
    const T3DProfilePoint pt = profile.PointAt(0, t);
    length += std::hypot(static_cast<double>(pt.Xa) - previous.Xa, static_cast<double>(pt.Za) - previous.Za);
    previous = pt;
  }
  const double rowStep = std::fabs(static_cast<double>(profile.PointAt(0, 0).Ya) - profile.PointAt(1, 0).Ya);
  if (!(length > 0) || !(rowStep > 0)) return 0;
  // The ellipse the ellipsoid cuts from the profile's picture holds pi R Rv
  // square metres of it.
  return 3.14159265358979323846 * R * Rv * ((n - 1) / length) / rowStep;
}

TVoxelKernels::TVoxelKernels(const TInterpolJob& job) : job_(job), profiles_(*job.Profiles) {
  e_ = job.R != 0 ? 1.0f - job.Rv * job.Rv / (job.R * job.R) : 0.0f;
  wanted_ = std::max(job.N, 1);
  holds_.reserve(profiles_.size());
  for (const TInterpolProfile& p : profiles_) holds_.push_back(EllipsoidPointCount(p, job.R, job.Rv));
  PointsSec.resize(PointsSecCapacity);
  shifts_.resize(profiles_.size());
  pntDist_.reserve(NearPointCapacity);
  near_.reserve(MaxNearProfiles);
}

int64_t TVoxelKernels::FixedBytes(size_t profiles) {
  const int64_t perProfile = static_cast<int64_t>(sizeof(double) + sizeof(TProfileShifts));
  return int64_t{PointsSecCapacity} * static_cast<int64_t>(sizeof(TPointSec)) +
         int64_t{NearPointCapacity} * static_cast<int64_t>(sizeof(TNearPoint)) +
         int64_t{MaxNearProfiles} * static_cast<int64_t>(sizeof(int32_t)) +
         static_cast<int64_t>(profiles) * perProfile;
}

void TVoxelKernels::TakeIn(float v) {
  MaxInColor = std::max(MaxInColor, v);
  MinInColor = std::min(MinInColor, v);
}

void TVoxelKernels::TakeOut(float v) {
  MaxOutColor = std::max(MaxOutColor, v);
  MinOutColor = std::min(MinOutColor, v);
}

void TVoxelKernels::TakeNearList(float Xa, float Za) {
  if (job_.Index && job_.Index->Radius() == job_.SearchRadius)
    job_.Index->NearList(Xa, Za, near_, MaxNearProfiles);
  else if (job_.Shapes)
    TProfileBuckets::NearListByWalk(*job_.Shapes, job_.SearchRadius, Xa, Za, near_, MaxNearProfiles);
  else
    near_.clear();
  SetNearList(std::move(near_));
}

void TVoxelKernels::SetNearList(std::vector<int32_t> list) {
  near_ = std::move(list);
  planValid_ = false;
  if (near_.size() > static_cast<size_t>(MaxNearProfiles)) near_.resize(MaxNearProfiles);
  ya_ = -1000;
  for (int32_t p : near_) ya_ = std::max(ya_, profiles_[static_cast<size_t>(p)].Ya1);
  // The points a voxel finds are measured against N, or against half of
  // what the ellipsoid holds of the densest near profile when that is less:
  // a neighbour count above what the data can give would count every voxel
  // as lying at the edge of the data, scale every one down and leave the
  // columns without their samples. (The traces and rows an ellipse cuts
  // from a profile scatter around its area: half of it is a full
  // neighbourhood, fewer points lie toward the data's edge.)
  double holds = 0;
  for (int32_t p : near_)
    if (static_cast<size_t>(p) < holds_.size()) holds = std::max(holds, holds_[static_cast<size_t>(p)]);
  wanted_ = std::max(job_.N, 1);
  if (holds > 0) wanted_ = std::max(std::min(wanted_, holds / 2), 1.0);
}

int32_t TVoxelKernels::ComputeColumn(int32_t l, int32_t k, uint8_t* column) {
  const TInterpolJob& job = job_;
  const float Xa = job.PlanX(l), Za = job.PlanZ(k);
  const int32_t countY = job.CountY;
  int32_t reference = -1;
  switch (job.Mode) {
    case miMigration3Dtime:
      MigrateColumn(Xa, Za, column);
      break;
    case miInterpolationGrid:
      TakeSmoothingWindow(l, k);
      for (int32_t j = 0; j < countY; ++j) column[j] = SmoothFromWindow(j);
      break;
    default: {
      MaxPointsSec = -1;
      int32_t j = 0;
      // Below the deepest picture bottom (and a little above) the points lie
      // in few rows: each voxel is found on its own.
      float previous = job.a2s;
      while (j <= countY - 1 && previous < ya_ + 2 * job.Rv) {
        previous = job.HeightAt(j);
        column[j] = InterpolateVoxel(false, Xa, previous, Za);
        ++j;
      }
      if (j > countY - 1) break;
      reference = j;
      column[j] = InterpolateVoxel(true, Xa, job.HeightAt(j), Za);
      ++j;
      // Inner by the volume's edges, not the worker's rows: the result must
      // not depend on the split.
      const bool inner = 1 < l && l < job.CountX - 2 && 1 < k && k < job.CountZ - 2;
      // The middle stretch ends by the heights alone: found first, then
      // filled at once.
      int32_t end = j;
      float tested = job.HeightAt(reference + 1);
      while (end <= countY - 1 && tested < -2 * job.Rv) {
        tested = job.HeightAt(end);
        ++end;
      }
      FastVoxelsShepard(j - reference, end - j, inner, column + j);
      j = end;
      for (; j <= countY - 1; ++j) column[j] = InterpolateVoxel(false, Xa, job.HeightAt(j), Za);
      break;
    }
  }
  for (int32_t j = 0; j < countY; ++j) ++AreaCountAmp[column[j]];
  return reference;
}

uint8_t TVoxelKernels::InterpolateVoxel(bool collect, float Xa, float Ya, float Za) {
  const float R = job_.R, Rv = job_.Rv;
  const int32_t N = job_.N;
  pntDist_.clear();
  perProfile_.assign(near_.size(), 0);
  listed_.assign(near_.size(), {0, 0});
  total_ = 0;
  TakePlanDistances(Xa, Za);
  for (size_t pi = 0; pi < near_.size(); ++pi) {
    const int32_t p = near_[pi];
    const TInterpolProfile& prof = profiles_[static_cast<size_t>(p)];
    const float* planDistance = planDistance_.data() + planFirst_[pi];
    listed_[pi].first = pntDist_.size();
    // The rows that can reach P: from the first two rows' heights.
    int32_t first = 0, last = 1000;
    if (prof.RowCount(0) > 0 && prof.RowCount(1) > 0) {
      const float y0 = prof.PointAt(0, 0).Ya, y1 = prof.PointAt(1, 0).Ya;
      const float dy = y0 - y1;
      if (dy != 0) {
        first = static_cast<int32_t>(std::max<int64_t>(0, RoundHalfEven((y0 - (Ya + Rv)) / dy)));
        last = static_cast<int32_t>(std::max<int64_t>(0, RoundHalfEven((y0 - (Ya - Rv)) / dy)));
      } else {
        last = MaxRows;
      }
    }
    float best = 10000;
    int32_t pass = 0, referenceRow = first;
    for (int32_t r = first; r < MaxRows && prof.RowCount(r) > 0;) {
      const float prevBest = best;
      best = 10000;
      int32_t previousTrace = 0;
      float lastHd = -1;
      bool inside = false, skipped = false;
      int32_t outside = 0;
      const int32_t n = prof.RowCount(r);
      for (int32_t t = 0; t < n; ++t) {
        const float prevHd = lastHd;
        const float hd = planDistance[t];
        lastHd = hd;
        if (hd >= R) {
          if (inside) {
            ++outside;
            if (!prof.isGPS && outside > 1) break;
          } else if (prevHd > 0 && !skipped) {
            skipped = true;
            const float step = prevHd - hd;
            // The points come closer by step a trace: jump to shortly before
            // the first one within R.
            if (step > 0 && !prof.isGPS) {
              const int64_t jump = t + RoundHalfEven((hd - R) / step) - 2;
              if (jump > t) t = static_cast<int32_t>(std::min<int64_t>(jump, n)) - 1;
            }
          }
          continue;
        }
        const T3DProfilePoint pt = prof.PointAt(r, t);
        const float dy = pt.Ya - Ya;
        const float d = std::sqrt(hd * hd + dy * dy);
        if (d >= R) continue;
        inside = true;
        const float c = d > 0 ? hd / d : 1.0f;
        const float Reff = Rv / std::sqrt(1 - e_ * c * c);
        const float u = d / Reff;
        best = std::min(best, u);
        if (u > 1) continue;
        const uint8_t v = pt.Amplitude;
        TakeIn(v);
        if (prof.isGPS) {
          // A track that passes P again is a new pass.
          if (t > previousTrace + 1 && r == referenceRow) {
            ++pass;
            previousTrace = t;
          } else {
            previousTrace = t;
            referenceRow = r;
          }
        }
        const TNearPoint record{static_cast<int16_t>(pi), static_cast<int16_t>(std::min(pass, 32767)),
                                static_cast<int16_t>(v - 127), u, t, r};
        if (pntDist_.size() < static_cast<size_t>(NearPointCapacity))
          pntDist_.push_back(record);
        else
          pntDist_.back() = record;
        ++perProfile_[pi];
        ++total_;
      }
      ++r;
      if (r > last) break;
      if (best < 10000 && best > prevBest && best > 1) break;
    }
    listed_[pi].second = pntDist_.size();
  }
  const int32_t L = static_cast<int32_t>(pntDist_.size());
  const double wanted = wanted_;
  if (static_cast<double>(L) / wanted <= 0.1) return 127;

  selection_.clear();
  for (size_t pi = 0; pi < near_.size(); ++pi) {
    const int64_t q = RoundHalfEven(static_cast<double>(perProfile_[pi]) / static_cast<double>(total_) * N + 1);
    SelectNearestPerProfile(static_cast<int32_t>(pi), static_cast<int32_t>(q));
  }
  const int32_t m = std::min(static_cast<int32_t>(selection_.size()), N);
  double val = 0;
  if (static_cast<double>(m) / wanted > 0.01) {
    float U = 0;
    for (int32_t i = 0; i < m; ++i) U = std::max(U, selection_[static_cast<size_t>(i)].u);
    double sum = 0, weights = 0;
    for (int32_t i = 0; i < m; ++i) {
      const TNearPoint& s = selection_[static_cast<size_t>(i)];
      double w;
      if (s.u <= 0) {
        w = 1e3;
      } else {
        const double a = (static_cast<double>(U) - s.u) / (static_cast<double>(U) * s.u);
        w = a * a * a;
        if (w == 0) w = 1e-8;
      }
      if (collect && MaxPointsSec < PointsSecCapacity - 1)
        PointsSec[static_cast<size_t>(++MaxPointsSec)] = {near_[static_cast<size_t>(s.Profile)], s.Trace, s.Row,
                                                          static_cast<float>(w)};
      sum += w * s.Amplitude;
      weights += w;
    }
    val = weights != 0 ? sum / weights : 0;
    if (static_cast<double>(m) / wanted < 0.9) val *= 1 - (1.1 * wanted - L) / (1.1 * wanted);
  }
  return VoxelOf(val);
}

void TVoxelKernels::TakePlanDistances(float Xa, float Za) {
  if (planValid_ && Xa == planXa_ && Za == planZa_) return;
  planValid_ = true, planXa_ = Xa, planZa_ = Za;
  planDistance_.clear();
  planFirst_.clear();
  for (const int32_t p : near_) {
    const TInterpolProfile& prof = profiles_[static_cast<size_t>(p)];
    planFirst_.push_back(planDistance_.size());
    const int32_t n = prof.RowCount(0);
    for (int32_t t = 0; t < n; ++t) {
      const T3DProfilePoint pt = prof.PointAt(0, t);
      const float dx = pt.Xa - Xa, dz = pt.Za - Za;
      planDistance_.push_back(std::sqrt(dx * dx + dz * dz));
    }
  }
}

void TVoxelKernels::SelectNearestPerProfile(int32_t p, int32_t q) {
  constexpr int32_t kPasses = 101;
  const auto passOf = [](const TNearPoint& r) { return std::clamp<int32_t>(r.Pass, 0, kPasses - 1); };
  // The profile's records: those it listed (the last one of a full list may
  // have been taken by a later profile since), and the last of the list when
  // it took that.
  const size_t L = pntDist_.size();
  const auto [listedFrom, listedTo] = static_cast<size_t>(p) < listed_.size() ? listed_[static_cast<size_t>(p)]
                                                                               : std::pair<size_t, size_t>{0, L};
  const bool takesLast = L > 0 && !(listedFrom < L && L <= listedTo) && pntDist_[L - 1].Profile == p;
  const auto forEachOfProfile = [&](const auto& visit) {
    for (size_t i = listedFrom; i < listedTo; ++i)
      if (pntDist_[i].Profile == p) visit(i);
    if (takesLast) visit(L - 1);
  };
  std::array<int32_t, kPasses> perPass{};
  int32_t count = 0;
  forEachOfProfile([&](size_t i) { ++perPass[static_cast<size_t>(passOf(pntDist_[i]))], ++count; });
  if (count == 0) return;
  int32_t passes = 0;
  for (int32_t n : perPass) passes += n > 0 ? 1 : 0;
  // Picks of the nearest one again and again (a picked record moves 10 away)
  // take the candidates (u < 1.1) by ascending u, the earlier record first
  // among equals: sort the first `picks` of them.
  const auto pickNearest = [&](int32_t pass, int64_t picks) {
    if (picks <= 0) return;
    candidates_.clear();
    forEachOfProfile([&](size_t i) {
      const TNearPoint& r = pntDist_[i];
      if (r.u < 1.1f && (pass < 0 || passOf(r) == pass)) candidates_.push_back({r.u, static_cast<int32_t>(i)});
    });
    const auto nearer = [](const TCandidate& a, const TCandidate& b) {
      return a.u < b.u || (a.u == b.u && a.index < b.index);
    };
    // nearer is a strict total order (no two candidates are equal), so the
    // first `taken` after nth_element and a sort of them are those a partial
    // sort gives, in its order.
    const auto taken = static_cast<size_t>(std::min<int64_t>(picks, static_cast<int64_t>(candidates_.size())));
    const auto kept = candidates_.begin() + static_cast<std::ptrdiff_t>(taken);
    if (kept != candidates_.end()) std::nth_element(candidates_.begin(), kept, candidates_.end(), nearer);
    std::sort(candidates_.begin(), kept, nearer);
    for (size_t i = 0; i < taken; ++i) {
      TNearPoint& r = pntDist_[static_cast<size_t>(candidates_[i].index)];
      selection_.push_back(r);
      r.u += 10;
    }
  };
  if (passes > 1) {
    for (int32_t pass = 0; pass < kPasses; ++pass)
      if (perPass[static_cast<size_t>(pass)] > 0)
        pickNearest(pass, RoundHalfEven(static_cast<double>(perPass[static_cast<size_t>(pass)]) * q / count));
  } else {
    pickNearest(-1, q);
  }
}

uint8_t TVoxelKernels::FastVoxelShepard(int32_t offset, bool inner) {
  uint8_t voxel = 127;
  FastVoxelsShepard(offset, 1, inner, &voxel);
  return voxel;
}

void TVoxelKernels::FastVoxelsShepard(int32_t offset, int32_t count, bool inner, uint8_t* out) {
  if (count <= 0) return;
  const int32_t M = MaxPointsSec;
  const double N = wanted_;
  // The reference voxel's points counted as InterpolateVoxel counts its
  // near points (M is the last one's index): against a handful of wanted
  // points one less would scale a full neighbourhood down.
  const int32_t points = M + 1;
  if (static_cast<double>(points) / N <= 0.1) {
    std::fill(out, out + count, uint8_t{127});
    return;
  }
  const auto n = static_cast<size_t>(count);
  sums_.assign(n, 0);
  // Every voxel gives the extremes of its samples to the samples' extremes:
  // those of all the samples read are the same.
  double high = -1, low = 256;
  // The shift in rows depends on the profile and the offset only: worked out
  // once a call for each profile the points come from.
  ++shiftStamp_;
  shiftPool_.clear();
  double weights = 0;
  for (int32_t i = 0; i <= M; ++i) {
    const TPointSec& ps = PointsSec[static_cast<size_t>(i)];
    if (ps.iiYp < 0) continue;
    const auto p = static_cast<size_t>(ps.iProf);
    const TInterpolProfile& prof = profiles_[p];
    TProfileShifts& shifts = shifts_[p];
    if (shifts.Stamp != shiftStamp_) {
      shifts.Stamp = shiftStamp_;
      // A profile without a depth step gives no shifted sample.
      shifts.Skip = prof.DepthBetweenTwoSamples == 0;
      shifts.First = shiftPool_.size();
      // The nearest row is the upper one of a pair read with a fraction of
      // 0: the samples are whole numbers, so a + (b - a) x 0 is exactly a.
      for (int32_t o = 0; o < count && !shifts.Skip; ++o) {
        const double rows = (offset + o) * static_cast<double>(job_.dStepYa) / prof.DepthBetweenTwoSamples;
        const double whole = std::trunc(rows);
        const double f = rows - whole;
        if (std::fabs(f - 0.5) > 0.4)
          shiftPool_.push_back({static_cast<int32_t>(RoundHalfEven(rows)), 0.0});
        else
          shiftPool_.push_back({static_cast<int32_t>(whole), f});
      }
    }
    if (shifts.Skip) continue;
    const TRowShift* shift = shiftPool_.data() + shifts.First;
    const double w = ps.Fnp;
    weights += ps.Fnp;
    // Up the point's trace, one offset after the other.
    const auto walk = [&](const auto& sampleAt) {
      double* sums = sums_.data();
      double hi = high, lo = low;
      for (size_t o = 0; o < n; ++o) {
        const TRowShift& s = shift[o];
        const int32_t row = ps.iiYp - s.Rows;
        const double vA = sampleAt(row), vB = sampleAt(row - 1);
        const double v = vA + (vB - vA) * s.f;
        hi = std::max(hi, v);
        lo = std::min(lo, v);
        sums[o] += w * (v - 127);
      }
      high = hi, low = lo;
    };
    if (const uint8_t* trace = prof.TraceColumn(ps.iiXp)) {
      const auto rows = static_cast<uint32_t>(prof.Rows);
      walk([trace, rows](int32_t r) {
        return static_cast<uint32_t>(r) < rows ? static_cast<double>(trace[r]) : 127.0;
      });
    } else {
      walk([&prof, t = ps.iiXp](int32_t r) { return static_cast<double>(prof.SampleAt(r, t)); });
    }
  }
  if (high >= low) {
    TakeIn(static_cast<float>(high));
    TakeIn(static_cast<float>(low));
  }
  for (size_t o = 0; o < n; ++o) {
    double val = weights != 0 ? sums_[o] / weights : 0;
    if (static_cast<double>(points) / N < 0.9) val *= 1 - (1.1 * N - points) / (1.1 * N);
    val = std::clamp(val, -127.0, 128.0) + 127;
    if (inner) TakeOut(static_cast<float>(val));
    out[o] = static_cast<uint8_t>(RoundHalfEven(val));
  }
}

int32_t TVoxelKernels::MigrateVoxelTime(float Xa, float Ya, float Za) {
  int64_t S = 0;
  int32_t hits = 0;
  const auto slant = [&](const T3DProfilePoint& pt) {
    const float dx = pt.Xa - Xa, dz = pt.Za - Za, dy = pt.Ya - Ya;
    const float dh = std::sqrt(dx * dx + dz * dz);
    return std::sqrt(dh * dh + dy * dy);
  };
  for (int32_t p : near_) {
    const TInterpolProfile& prof = profiles_[static_cast<size_t>(p)];
    const int32_t down = prof.DownStop;
    const int32_t zero = prof.NullShift;
    const int32_t n = prof.RowCount(zero);
    if (n <= 0) continue;
    const int32_t start = !prof.isGPS && n > 10 ? MigrationStart(prof, n, slant(prof.PointAt(zero, 0)),
                                                                 slant(prof.PointAt(zero, 10)))
                                                : 0;
    bool found = false;
    for (int32_t t = std::max(start, 0); t < n; ++t) {
      const int32_t row = prof.DepthToSample(slant(prof.PointAt(zero, t)));
      if (row >= 0 && row <= down) {
        S += prof.SampleAt(row, t) - 127;
        ++hits;
        found = true;
      } else if (found && !prof.isGPS && row > down) {
        break;
      }
    }
  }
  if (hits == 0) return 0;
  const double factor = hits < 16 ? 2.0 : 8.0;
  return static_cast<int32_t>(RoundHalfEven(static_cast<double>(S) * factor / hits));
}

void TVoxelKernels::MigrateColumn(float Xa, float Za, uint8_t* column) {
  const int32_t countY = job_.CountY;
  bool tables = true;
  for (int32_t p : near_) {
    const TInterpolProfile& prof = profiles_[static_cast<size_t>(p)];
    tables = tables && (prof.RowCount(prof.NullShift) <= 0 ||
                        (prof.SlantRowStart.size() == static_cast<size_t>(prof.DownStop) + 2 &&
                         prof.TraceSamples.size() ==
                             static_cast<size_t>(prof.Width) * (static_cast<size_t>(prof.DownStop) + 1)));
  }
  if (!tables) {
    for (int32_t j = 0; j < countY; ++j) {
      const int32_t v = std::max(MigrateVoxelTime(Xa, job_.HeightAt(j), Za), -127);
      column[j] = static_cast<uint8_t>(std::min(v + 127, 255));
    }
    return;
  }
  // The plan distances do not change down the column; the slant below is
  // worked out as MigrateVoxelTime's, so it is the same float. Each block of
  // kSlantBlock traces keeps its least plan distance and its lowest and
  // highest point: no slant of the block is shorter than the one from those
  // (every step of the slant's arithmetic is monotonic), so a voxel that
  // bound does not reach passes the block over without a look at its traces.
  migration_.clear();
  traceDh_.clear();
  traceY_.clear();
  blockBounds_.clear();
  for (int32_t p : near_) {
    const TInterpolProfile& prof = profiles_[static_cast<size_t>(p)];
    const int32_t zero = prof.NullShift;
    TMigrationProfile m{traceDh_.size(), prof.RowCount(zero), std::numeric_limits<float>::infinity(),
                        blockBounds_.size()};
    for (int32_t t = 0; t < m.Count; ++t) {
      const T3DProfilePoint pt = prof.PointAt(zero, t);
      const float dx = pt.Xa - Xa, dz = pt.Za - Za;
      const float dh = std::sqrt(dx * dx + dz * dz);
      traceDh_.push_back(dh);
      traceY_.push_back(pt.Ya);
      m.Nearest = std::min(m.Nearest, dh);
      if (t % kSlantBlock == 0) blockBounds_.push_back({dh, dh, pt.Ya, pt.Ya});
      TBlockBound& b = blockBounds_.back();
      b.Dh = std::min(b.Dh, dh), b.FarDh = std::max(b.FarDh, dh);
      b.LowY = std::min(b.LowY, pt.Ya), b.HighY = std::max(b.HighY, pt.Ya);
    }
    migration_.push_back(m);
  }
  // The voxels' sums, and each voxel's walk along the profile at hand: the
  // walks go block by block for all voxels at once, so that the samples of a
  // block's traces are read while they are in the cache (the rows move a
  // little from voxel to voxel); a voxel's own walk keeps its order.
  const auto rowsY = static_cast<size_t>(countY);
  heights_.resize(rowsY);
  voxelSum_.assign(rowsY, 0);
  voxelHits_.assign(rowsY, 0);
  walkFrom_.resize(rowsY);
  walkState_.resize(rowsY);
  blockReach_.resize(rowsY);
  slants_.resize(kSlantBlock);
  guesses_.resize(kSlantBlock);
  for (size_t j = 0; j < rowsY; ++j) heights_[j] = job_.HeightAt(static_cast<int32_t>(j));
  enum : uint8_t { kLooking, kFound, kEnded };
  for (size_t pi = 0; pi < near_.size(); ++pi) {
    const TMigrationProfile& m = migration_[pi];
    const int32_t n = m.Count;
    if (n <= 0) continue;
    const TInterpolProfile& prof = profiles_[static_cast<size_t>(near_[pi])];
    const int32_t down = prof.DownStop;
    const float* rowStart = prof.SlantRowStart.data();
    const float beyond = rowStart[down + 1], before = rowStart[0];
    // A slant is never shorter than its plan distance (less a rounding):
    // a profile whose traces all lie beyond the last row adds nothing.
    if (m.Nearest * (1 - 1e-6f) >= beyond) continue;
    const float* dh = traceDh_.data() + m.First;
    const float* ys = traceY_.data() + m.First;
    const bool straight = !prof.isGPS;
    const float perMetre = static_cast<float>(static_cast<long double>(prof.LongTrace) / prof.Depth);
    const int32_t zeroRow = prof.NullShift;
    const uint8_t* samples = prof.TraceSamples.data();
    const auto rows = static_cast<size_t>(down) + 1;
    // The row of a slant within the rows used is guessed as the nearest to
    // the depth's own, which is mostly the one, then set right by the table.
    const float lastRow = static_cast<float>(down), half = static_cast<float>(zeroRow) + 0.5f;
    for (size_t j = 0; j < rowsY; ++j) {
      const float Ya = heights_[j];
      const auto slant = [&](int32_t t) {
        const float dy = ys[t] - Ya;
        return std::sqrt(dh[t] * dh[t] + dy * dy);
      };
      const int32_t start = straight && n > 10 ? MigrationStart(prof, n, slant(0), slant(10)) : 0;
      walkFrom_[j] = std::max(start, 0);
      walkState_[j] = walkFrom_[j] < n ? kLooking : kEnded;
    }
    for (int32_t from = 0, block = 0; from < n; from += kSlantBlock, ++block) {
      const int32_t to = std::min(n, from + kSlantBlock);
      const TBlockBound& bound = blockBounds_[m.FirstBlock + static_cast<size_t>(block)];
      BlockReachOf(bound.Dh, bound.LowY, bound.HighY, heights_.data(), blockReach_.data(), countY);
      for (size_t j = 0; j < rowsY; ++j) {
        if (walkState_[j] == kEnded || walkFrom_[j] >= to) continue;
        if (blockReach_[j] >= beyond) {
          // No trace of the block is reached: a walk that found samples ends
          // at its first one.
          if (walkState_[j] == kFound && straight) walkState_[j] = kEnded;
          continue;
        }
        const float Ya = heights_[j];
        const int32_t lo = std::max(from, walkFrom_[j]);
        SlantsOf(dh + lo, ys + lo, Ya, slants_.data(), to - lo);
        GuessRows(slants_.data(), perMetre, half, lastRow, guesses_.data(), to - lo);
        int64_t S = 0;
        int32_t hits = 0;
        uint8_t state = walkState_[j];
        if (blockReach_[j] >= before && BlockFarthestOf(bound.FarDh, bound.LowY, bound.HighY, Ya) < beyond) {
          // Every trace of the block is reached: all of them add their sample.
          const uint8_t* trace = samples + static_cast<size_t>(lo) * rows;
          for (int32_t i = 0; i < to - lo; ++i, trace += rows) {
            const auto k = static_cast<size_t>(i);
            S += trace[SlantRow(rowStart, down, guesses_[k], slants_[k])] - 127;
          }
          voxelSum_[j] += S;
          voxelHits_[j] += to - lo;
          walkState_[j] = kFound;
          continue;
        }
        for (int32_t t = lo; t < to; ++t) {
          const float s = slants_[static_cast<size_t>(t - lo)];
          if (s >= before && s < beyond) {
            const int32_t row = SlantRow(rowStart, down, guesses_[static_cast<size_t>(t - lo)], s);
            S += samples[static_cast<size_t>(t) * rows + static_cast<size_t>(row)] - 127;
            ++hits;
            state = kFound;
          } else if (state == kFound && straight && s >= beyond) {
            state = kEnded;
            break;
          }
        }
        voxelSum_[j] += S;
        voxelHits_[j] += hits;
        walkState_[j] = state;
      }
    }
  }
  for (size_t j = 0; j < rowsY; ++j) column[j] = MigrationVoxel(voxelSum_[j], voxelHits_[j]);
}

void TVoxelKernels::TakeSmoothingWindow(int32_t l, int32_t k) {
  const TInterpolJob& job = job_;
  const int32_t dx = job.d_XSmooth, dz = job.d_YSmooth;
  const int32_t l0 = std::max(0, l - dx), l1 = std::min(job.CountX - 1, l + dx);
  const int32_t k0 = std::max(0, k - dz), k1 = std::min(job.CountZ - 1, k + dz);
  window_.clear();
  windowTop_ = 0;
  for (int32_t li = l0; li <= l1; ++li) {
    const double a = dx != 0 ? static_cast<double>(l - li) / dx : 0;
    for (int32_t ki = k0; ki <= k1; ++ki) {
      const uint8_t* column = job.Before->Column(job.CountZ, li, ki);
      if (!column) continue;
      const double c = dz != 0 ? static_cast<double>(k - ki) / dz : 0;
      const double w = WeightAt(job.FnArray, std::sqrt(c * c + a * a));
      window_.push_back({column, w});
      windowTop_ = std::max(windowTop_, w);
    }
  }
}

uint8_t TVoxelKernels::SmoothFromWindow(int32_t j) {
  const int32_t dy = job_.d_ZSmooth;
  const int32_t j0 = std::max(0, j - dy), j1 = std::min(job_.CountY - 1, j + dy);
  double sum = 0, weights = 0;
  for (const auto& [column, w] : window_)
    for (int32_t ji = j0; ji <= j1; ++ji) {
      sum += w * (column[ji] - 127);
      weights += w;
    }
  double val = weights != 0 ? sum * windowTop_ / weights : 0;
  val = std::clamp(val, -127.0, 128.0) + 127;
  TakeOut(static_cast<float>(val));
  return static_cast<uint8_t>(RoundHalfEven(val));
}

uint8_t TVoxelKernels::SmoothVoxel(int32_t l, int32_t k, int32_t j) {
  TakeSmoothingWindow(l, k);
  return SmoothFromWindow(j);
}

void TVoxelKernels::MergeInto(TInterpolShared& shared) const {
  std::lock_guard guard(shared.Lock);
  for (size_t v = 0; v < AreaCountAmp.size(); ++v) shared.AreaCountAmp[v] += AreaCountAmp[v];
  shared.MaxInColor = std::max(shared.MaxInColor, MaxInColor);
  shared.MinInColor = std::min(shared.MinInColor, MinInColor);
  shared.MaxOutColor = std::max(shared.MaxOutColor, MaxOutColor);
  shared.MinOutColor = std::min(shared.MinOutColor, MinOutColor);
}

// ---- the worker ------------------------------------------------------------------------------

TCalcThread::TCalcThread(const TInterpolJob& job, int32_t AFrom, int32_t ATo)
    : FFrom(AFrom), FTo(ATo), job_(job), kernels_(std::make_unique<TVoxelKernels>(job)) {
  thread_ = std::thread([this] { Execute(); });
}

TCalcThread::~TCalcThread() {
  if (thread_.joinable()) thread_.join();
}

void TCalcThread::Execute() {
  const TInterpolJob& job = job_;
  TInterpolShared& shared = *job.Shared;
  for (int32_t l = FFrom; l <= FTo; ++l) {
    for (int32_t k = 0; k < job.CountZ; ++k) {
      if (shared.Abort.load(std::memory_order_relaxed)) break;
      if (job.Volume->MapAt(l, k) == 1) {
        if (uint8_t* column = job.Volume->Column(l, k)) {
          kernels_->TakeNearList(job.PlanX(l), job.PlanZ(k));
          kernels_->ComputeColumn(l, k, column);
        }
      }
      shared.CellsDone.fetch_add(1, std::memory_order_relaxed);
      if (job.StepProgress) job.StepProgress();
    }
  }
  kernels_->MergeInto(shared);
  {
    std::lock_guard guard(shared.Lock);
    FIsDone.store(true, std::memory_order_release);
    ++shared.WorkersEnded;
  }
  shared.WorkerEnded.notify_all();
}
