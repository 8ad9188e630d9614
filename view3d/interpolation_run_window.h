#pragma once
// The 3D window as an interpolation run meets it beside the controls a user
// sees, in two parts:
// - IInterpolationRunWindow, the run itself: the memory figures its gates
//   compare with, the progress its workers step from their threads, its
//   workers and whether it is under way;
// - IVolumeColumns, what it works on: the column map of the grid over the
//   shown profiles, the nearness of a profile, the points a voxel takes and
//   the voxels made.
// Tgl3DForm implements both; the window in the planning context's 3D slot is
// one.
//
// Threads: StepCalcProgress and ShowCalcProgress from any thread (the
// user-interface thread shows the progress soon after); the rest on the
// user-interface thread.

#include "view3d/interpol_volume.h"
#include "view3d/profile_near.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class IMemoryStatus;

class IInterpolationRunWindow {
public:
  virtual ~IInterpolationRunWindow() = default;

  // The memory figures the gates read from now on; status outlives their use.
  virtual void SetMemoryStatus(IMemoryStatus& status) = 0;
  // The gate before a run makes the map: false after the memory message when
  // the map of the grid would not fit.
  virtual bool MapFitsMemory() = 0;

  // Progress of a loop over cells: CalcPercent from 0 by 100 / cells a step.
  virtual void ResetCalcProgress(int64_t cells) = 0;
  virtual void StepCalcProgress(int64_t cells) = 0;
  virtual void ShowCalcProgress() = 0;
  virtual double CalcPercent() const = 0;

  // How the window asks the machine's processor count, which each showing
  // turns into its workers (1 .. 16); the workers it took at its last showing.
  virtual void SetProcessorCountQuery(std::function<unsigned()> query) = 0;
  virtual int32_t Workers() const = 0;
  // The workers the next runs start (the start takes the processors the
  // system reports, 1 to 16).
  virtual void SetWorkerCount(int32_t workers) = 0;
  // A run is under way: from the press of "Start interpolation" to the end of
  // its finish.
  virtual bool InterpolationRunning() const = 0;
};

class IVolumeColumns {
public:
  virtual ~IVolumeColumns() = default;

  // Makes the volume's column map of the grid's counts over the shown
  // profiles and shows the memory it needs; its cells far from and near a
  // profile, none without a volume or when the map cannot be made.
  virtual std::optional<T3DInterpol::TMapCounts> MapColumns() = 0;
  // Cell (i, k) of the map made last lies near a shown profile.
  virtual bool ColumnNearProfile(int32_t i, int32_t k) const = 0;
  // The shown profiles as the nearness test sees them, taken anew.
  virtual std::vector<TProfileNearShape> TakeNearShapes() = 0;
  // Shape p of the last take lies within r of the plan point (Xa, Za).
  virtual bool IsProfileNear(int32_t p, float r, float Xa, float Za) const = 0;
  // The volume holds its columns (made just before the workers' first pass).
  virtual bool VolumeHasColumns() const = 0;
  // The points near a voxel a run takes: a finished radius edit estimates it
  // from the radii and the first shown profile's pixels, 40 to 400.
  virtual int32_t NearPointCount() const = 0;
  // A copy of the voxels the volume holds now: its existing columns' CountY
  // bytes each, rows i then k ascending (the order a model file keeps them);
  // empty without columns.
  virtual std::vector<uint8_t> ColumnVoxels() const = 0;
};
