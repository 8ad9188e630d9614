#pragma once
// The interpolation modes of the volume's workers (their ordinals are the
// stored ones). Read by the workers and the 3D window alike, so it stands
// apart from both.

#include <cstdint>

enum TModeInterpolation : uint8_t {
  miInterpolation,
  miTurboInterpolation,
  miMigration3D,
  miMigration3Dtime,
  miInterpolationGrid
};
