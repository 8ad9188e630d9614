#pragma once
// One axis of the 3D window's box as the box controls see it: its selectors,
// cross-section track bar, boundary grids, voxel step, volume extent, the
// fields that remember it and its up-downs (the window hands it out,
// Tgl3DForm::BoxAxis). Axis letters are the user's ('X'
// = scene x, 'Y' = scene z, 'Z' = depth, scene y).
//
// Threads: user-interface thread only.

#include <array>
#include <cstdint>

class TGLXYZGrid;
class TRangeSelector;
class TTrackBar;
class TUpDown;

struct TBoxAxis {
  char Letter = 'X';
  TRangeSelector* Interp = nullptr;
  TRangeSelector* View = nullptr;
  TTrackBar* Bar = nullptr;
  TGLXYZGrid* StartGrid = nullptr;
  TGLXYZGrid* EndGrid = nullptr;
  // The voxel step along the axis, scene units.
  float Step = 0;
  // The volume's extent along the axis, scene units.
  float VolumeStart = 0, VolumeEnd = 0;
  double* OldStart = nullptr;
  double* OldEnd = nullptr;
  // The keys move the start face (true) or the end face.
  bool* MovedStart = nullptr;
  // Interpolation start and end, boundaries start and end, cross section.
  std::array<TUpDown*, 5> UpDowns{};
};

// Places a grid along its own axis (the origin of that axis's scale).
void SetGridOrigin(TGLXYZGrid& grid, char axis, float origin);
