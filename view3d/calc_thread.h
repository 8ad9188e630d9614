#pragma once
// The interpolation's workers: TCalcThread fills every existing column of a
// range of X rows of the amplitude volume (interpol_volume.h) from the samples
// of the nearby profiles, by one of three modes:
//   miTurboInterpolation  a modified Shepard interpolation inside an ellipsoid
//                         of radii R (across) and Rv (up), the middle stretch
//                         of a column taken from the points of one reference
//                         voxel shifted up the profiles' rows;
//   miMigration3Dtime     the time-domain 3D migration: the sum of the samples
//                         whose slant distance reaches the voxel;
//   miInterpolationGrid   the smoothing pass after a run: a weighted mean over
//                         a window of neighbouring columns.
//
// A run (TInterpolJob) is set up on the user-interface thread and read by the
// workers only. Each worker writes only the columns of its own rows, its own
// point lists and its own histogram and extremes, merged into the run's
// (TInterpolShared) under its lock when the worker ends; progress is counted
// atomically. The smoothing pass reads a copy of the volume taken before it
// (TVolumeCopy), never a column another worker is writing. So nothing in the
// result depends on timing or on how the rows were split.
//
// Heights: Ya(j) = a2s + j dStepYa is the voxel's elevation (up positive);
// picture row r of a profile lies lower as r grows.

#include "view3d/interpolation_mode.h"
#include "view3d/profile_3d.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class T3DInterpol;
class TProfileBuckets;
struct TProfileNearShape;

// ---- the weight table ------------------------------------------------------------------------

// Entries 0 .. 10002 of table: 1 up to entry 6000, then falling by 0.00025 a
// step from entry 6001 (1) to 9999, 0 from 10000 on.
void BuildWeightTable(float* table);
// 0 for u > 1, else the entry at u / 0.0001 rounded.
float WeightAt(const float* table, double u);

// ---- what the workers read --------------------------------------------------------------------

// A shown profile as the workers read it. Its rows are the picture rows that
// hold points (at most 4000); a row holds Width points, one per trace that
// has a place on the ground: of a GPS profile the traces from its first fix
// to its last, so that trace 0 here is the first fix's. With
// point arrays (Points) the points are read from them; without, from the
// per-row heights, the per-trace plan points and the picture's rows, which give
// the same values.
struct TInterpolProfile {
  bool isGPS = false;
  // The picture's bottom elevation, m.
  float Ya1 = 0;
  float DepthBetweenTwoSamples = 0;
  int32_t Rows = 0, Width = 0;
  // The point arrays (the profile's PntAr, one block per row), or nullptr.
  const std::unique_ptr<T3DProfilePoint[]>* Points = nullptr;
  // Without point arrays: elevation of each row, plan point of each trace,
  // the picture's rows and the bytes between two pixels.
  std::vector<float> RowY, TraceXa, TraceZa;
  std::vector<const uint8_t*> Scan;
  int32_t PixelBytes = 1;
  // Depth (m) to sample: round(m LongTrace / Depth + NullShift); NullShift is
  // also the zero-line row.
  long double Depth = 0;
  int32_t LongTrace = 0, NullShift = 0;
  // The last row the migration reads (MigrationStopRow).
  int32_t DownStop = 0;
  // SlantRowStart[r]: the smallest slant (m) whose sample row is r or more,
  // r = 0 .. DownStop + 1 (+inf where none is). The row of a slant grows with
  // it, so the table gives a slant's row by comparisons, the same row the
  // long double sum gives. Empty until TakeMigrationTables, and where the
  // depth or the samples per trace are not positive.
  std::vector<float> SlantRowStart;
  // The samples of rows 0 .. DownStop trace by trace (Width x (DownStop + 1)),
  // so that a column's walk, whose rows move a little from voxel to voxel,
  // reads few cache lines. Filled with SlantRowStart.
  std::vector<uint8_t> TraceSamples;
  void TakeMigrationTables();
  // The samples of every row trace by trace (Width x Rows), so that the
  // Turbo middle stretch, which walks a point's trace up row by row, reads
  // few cache lines. Empty until TakeTraceColumns; without it the samples
  // are read by SampleAt, to the same values.
  std::vector<uint8_t> TraceColumns;
  void TakeTraceColumns();
  // Trace t's samples of rows 0 .. Rows - 1, or nullptr (no table, or t
  // beside the picture).
  const uint8_t* TraceColumn(int32_t t) const {
    if (TraceColumns.empty() || t < 0 || t >= Width) return nullptr;
    return TraceColumns.data() + static_cast<size_t>(t) * static_cast<size_t>(Rows);
  }

  int32_t RowCount(int32_t r) const { return r >= 0 && r < Rows ? Width : 0; }
  T3DProfilePoint PointAt(int32_t r, int32_t t) const {
    if (Points) return Points[r][t];
    return {TraceXa[static_cast<size_t>(t)], RowY[static_cast<size_t>(r)], TraceZa[static_cast<size_t>(t)],
            Scan[static_cast<size_t>(r)][static_cast<size_t>(t) * static_cast<size_t>(PixelBytes)]};
  }
  // The amplitude at (row, trace); 127 above, below or beside the picture.
  uint8_t SampleAt(int32_t r, int32_t t) const {
    if (r < 0 || r >= Rows || t < 0 || t >= Width) return 127;
    if (Points) return Points[r][t].Amplitude;
    return Scan[static_cast<size_t>(r)][static_cast<size_t>(t) * static_cast<size_t>(PixelBytes)];
  }
  int32_t DepthToSample(long double m) const;
};

// The sample index of a slant distance, less the zero-line row.
int32_t SlantSampleIndex(const TInterpolProfile& profile, float slant);
// The row (0 .. Rows - 2) whose height at trace 0 is closest to a2s, + 4, at
// most Rows - 1.
int32_t MigrationStopRow(const TInterpolProfile& profile, float a2s);

// What the workers write together.
struct TInterpolShared {
  std::atomic<bool> Abort{false};
  std::atomic<int64_t> CellsDone{0};
  std::mutex Lock;  // guards the fields below
  std::array<int32_t, 256> AreaCountAmp{};
  // Raw sample values used, and voxel values produced (inner columns and the
  // smoothing pass).
  float MaxInColor = 0, MinInColor = 255, MaxOutColor = 0, MinOutColor = 255;
  // The workers that have ended, told through WorkerEnded: the dispatcher
  // hands out the next rows as soon as one ends, not at its next poll.
  int64_t WorkersEnded = 0;
  std::condition_variable WorkerEnded;
};

// The voxels of a volume as they were before a pass: column (i, k) at
// Offset[i CountZ + k], -1 where it is absent.
struct TVolumeCopy {
  std::vector<int64_t> Offset;
  std::vector<uint8_t> Bytes;
  void Take(const T3DInterpol& volume);
  const uint8_t* Column(int32_t countZ, int32_t i, int32_t k) const {
    const int64_t at = Offset[static_cast<size_t>(i) * static_cast<size_t>(countZ) + static_cast<size_t>(k)];
    return at < 0 ? nullptr : Bytes.data() + at;
  }
};

// One run of the workers, read-only while they run.
struct TInterpolJob {
  int32_t CountX = 1, CountY = 1, CountZ = 1;
  float dStepXa = 1, dStepYa = 1, dStepZa = 1;
  // The box's start corner (a1 = plan px, a2 = elevation, a3 = plan py).
  float a1s = 0, a2s = 0, a3s = 0;
  // R, Rv (m) and the wanted number of points per voxel N.
  float R = 0.4f, Rv = 0.04f;
  int32_t N = 50;
  TModeInterpolation Mode = miTurboInterpolation;
  // Profiles are near a column within this (R, or the depth in the migration).
  float SearchRadius = 0.4f;
  int32_t d_XSmooth = 3, d_YSmooth = 3, d_ZSmooth = 0;
  const float* FnArray = nullptr;
  const std::vector<TInterpolProfile>* Profiles = nullptr;
  // The near lists: from the index when it was made for SearchRadius, else by
  // walking the shapes.
  const TProfileBuckets* Index = nullptr;
  const std::vector<TProfileNearShape>* Shapes = nullptr;
  T3DInterpol* Volume = nullptr;
  // The smoothing pass's source.
  const TVolumeCopy* Before = nullptr;
  TInterpolShared* Shared = nullptr;
  // Called after every cell, from the worker's thread; may be empty.
  std::function<void()> StepProgress;

  // Ya(j), Xa(l), Za(k).
  float HeightAt(int32_t j) const;
  float PlanX(int32_t l) const;
  float PlanZ(int32_t k) const;
};

// A record of the near-point list.
struct TNearPoint {
  int16_t Profile = 0;
  int16_t Pass = 0;
  int16_t Amplitude = 0;  // amplitude - 127
  float u = 0;            // distance / the ellipsoid's radius in its direction
  int32_t Trace = 0, Row = 0;
};

// A point the reference voxel used, with its weight.
struct TPointSec {
  int32_t iProf = -1, iiXp = 0, iiYp = 0;
  float Fnp = 0;
};

// The points of a profile that the ellipsoid of radii R and Rv finds around
// a voxel lying on it: pi R Rv x its traces a metre along its track x its
// rows a metre of depth (from its point arrays); 0 when it has fewer than
// two traces or rows, or they do not spread.
double EllipsoidPointCount(const TInterpolProfile& profile, float R, float Rv);

// The kernels with one worker's scratch: the near list, the selection, the
// reference voxel's points, the histogram and the extremes of its voxels.
// One thread only; the job is read, the volume written only through
// ComputeColumn.
class TVoxelKernels {
public:
  static constexpr int32_t MaxNearProfiles = 500;
  static constexpr int32_t NearPointCapacity = 4000;
  static constexpr int32_t PointsSecCapacity = 32001;
  static constexpr int32_t MaxRows = 4000;

  explicit TVoxelKernels(const TInterpolJob& job);

  // The bytes a worker's kernels hold from the start whatever its rows: the
  // reference voxel's points, the near-point list, the near list and a few
  // figures per profile of the run.
  static int64_t FixedBytes(size_t profiles);

  // The profiles near the column at plan (Xa, Za), in list order, at most 500;
  // ya = the largest bottom elevation among them, -1000 when none.
  void TakeNearList(float Xa, float Za);
  void SetNearList(std::vector<int32_t> list);
  const std::vector<int32_t>& NearList() const { return near_; }
  float NearBottom() const { return ya_; }
  // The points a voxel of the column is measured against: N, or half of
  // what the ellipsoid holds of the densest near profile when that is less.
  double WantedPoints() const { return wanted_; }

  // Fills column (l, k) by the job's mode and counts its voxels. Answers the
  // Turbo column's reference voxel, -1 when it has none.
  int32_t ComputeColumn(int32_t l, int32_t k, uint8_t* column);

  // The Turbo voxel at P from the near list's points; collect leaves the
  // points it used in PointsSec.
  uint8_t InterpolateVoxel(bool collect, float Xa, float Ya, float Za);
  // The voxel offset voxels above the reference one, from PointsSec.
  uint8_t FastVoxelShepard(int32_t offset, bool inner);
  // The voxels offset .. offset + count - 1 above the reference one into
  // out, each as FastVoxelShepard gives it: the sums of a voxel still run
  // over PointsSec in order, but each point's trace is walked once for all.
  void FastVoxelsShepard(int32_t offset, int32_t count, bool inner, uint8_t* out);
  // The migration's sum at P.
  int32_t MigrateVoxelTime(float Xa, float Ya, float Za);
  // The migration's sums of the column at plan (Xa, Za), the same as
  // MigrateVoxelTime's voxel by voxel: the plan distances of the near
  // profiles' traces are taken once a column, the rows found from the
  // profiles' SlantRowStart (voxel by voxel where a profile has none), and a
  // block of traces that no slant from a voxel can reach is passed over.
  void MigrateColumn(float Xa, float Za, uint8_t* column);
  // The smoothed voxel (l, k, j) from the job's copy: the window's columns
  // and weights depend on (l, k) only, so a column takes them once.
  uint8_t SmoothVoxel(int32_t l, int32_t k, int32_t j);
  void TakeSmoothingWindow(int32_t l, int32_t k);
  uint8_t SmoothFromWindow(int32_t j);

  // The near points of the last InterpolateVoxel (at most 4000) and its total.
  int32_t NearPointCount() const { return static_cast<int32_t>(pntDist_.size()); }
  const std::vector<TNearPoint>& NearPoints() const { return pntDist_; }
  // Appends to the selection up to q of profile p's near points, nearest first,
  // spread over its passes.
  void SelectNearestPerProfile(int32_t p, int32_t q);
  const std::vector<TNearPoint>& Selection() const { return selection_; }

  int32_t MaxPointsSec = -1;
  std::vector<TPointSec> PointsSec;

  // What this worker produced, merged into the run's when it ends.
  std::array<int32_t, 256> AreaCountAmp{};
  float MaxInColor = 0, MinInColor = 255, MaxOutColor = 0, MinOutColor = 255;
  void MergeInto(TInterpolShared& shared) const;

private:
  void TakeIn(float v);
  void TakeOut(float v);
  const TInterpolJob& job_;
  const std::vector<TInterpolProfile>& profiles_;
  float e_ = 0;
  std::vector<int32_t> near_;
  float ya_ = -1000;
  // Per profile what the ellipsoid holds of it (EllipsoidPointCount), and
  // the points the column's voxels are measured against.
  std::vector<double> holds_;
  double wanted_ = 1;
  std::vector<TNearPoint> pntDist_;
  std::vector<int32_t> perProfile_;
  // Each near profile's records in pntDist_ as it listed them: [first, second).
  std::vector<std::pair<size_t, size_t>> listed_;
  int64_t total_ = 0;
  // The plan distance of every trace of the near profiles to the column at
  // (planXa_, planZa_), profile pi's from planFirst_[pi]: a trace's plan
  // point is the same in every row, so its distance is worked out once a
  // column, not once a voxel and row.
  void TakePlanDistances(float Xa, float Za);
  bool planValid_ = false;
  float planXa_ = 0, planZa_ = 0;
  std::vector<float> planDistance_;
  std::vector<size_t> planFirst_;
  std::vector<TNearPoint> selection_;
  // A record of the near list a pick may take: its u and its place.
  struct TCandidate {
    float u = 0;
    int32_t index = 0;
  };
  std::vector<TCandidate> candidates_;
  // FastVoxelsShepard's shift of a profile's rows for one offset: the
  // sample Rows rows up and the one above it, the fraction f of the way.
  struct TRowShift {
    int32_t Rows = 0;
    double f = 0;
  };
  // A profile's shifts for the call's offsets, from First in shiftPool_,
  // valid while Stamp is the call's.
  struct TProfileShifts {
    uint64_t Stamp = 0;
    bool Skip = false;
    size_t First = 0;
  };
  std::vector<TProfileShifts> shifts_;
  std::vector<TRowShift> shiftPool_;
  std::vector<double> sums_;
  std::vector<std::pair<const uint8_t*, double>> window_;
  // MigrateColumn's traces of the near profiles, one block a profile: plan
  // distance to the column and height of the zero-line row; and per block of
  // kSlantBlock traces the least and greatest plan distance and the lowest
  // and highest height, from FirstBlock in blockBounds_.
  struct TMigrationProfile {
    size_t First = 0;
    int32_t Count = 0;
    float Nearest = 0;
    size_t FirstBlock = 0;
  };
  struct TBlockBound {
    float Dh = 0, FarDh = 0, LowY = 0, HighY = 0;
  };
  std::vector<TMigrationProfile> migration_;
  std::vector<TBlockBound> blockBounds_;
  static constexpr int32_t kSlantBlock = 32;
  std::vector<float> traceDh_, traceY_, slants_;
  std::vector<int32_t> guesses_;
  // Per voxel of the column: its height, its sum and hits so far, and its
  // walk along the profile at hand (first trace, state, the block's bound).
  std::vector<float> heights_, blockReach_;
  std::vector<int64_t> voxelSum_;
  std::vector<int32_t> voxelHits_, walkFrom_;
  std::vector<uint8_t> walkState_;
  double windowTop_ = 0;
  uint64_t shiftStamp_ = 0;
};

// A worker: starts at once and walks the rows FFrom .. FTo (none when FTo <
// FFrom); FIsDone once it has merged its results. The destructor asks nothing
// of the run's abort flag: it waits for the walk's end.
class TCalcThread {
public:
  TCalcThread(const TInterpolJob& job, int32_t AFrom, int32_t ATo);
  ~TCalcThread();
  TCalcThread(const TCalcThread&) = delete;
  TCalcThread& operator=(const TCalcThread&) = delete;

  bool Done() const { return FIsDone.load(std::memory_order_acquire); }
  int32_t FFrom, FTo;
  std::atomic<bool> FIsDone{false};

private:
  void Execute();
  const TInterpolJob& job_;
  std::unique_ptr<TVoxelKernels> kernels_;
  std::thread thread_;
};
