#pragma once
// What the 3D window's benchmarks share: the planning program's engine start
// and the radargram pictures of their surveys.

#include "bench/bench_toolkit.h"
#include "engine3d/engine_units.h"
#include "platform/ui/bitmap.h"
#include "raster/raster_library.h"
#include "scene3d/scene_units.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

// The planning program's start: raster routines, the engine, the scene graph
// and the engine's service context, once.
inline void StartPlanningEngine() {
  static const bool started = [] {
    BenchToolkit();
    RasterLibraryStartup();
    EngineStartup();
    SceneGraphStartup();
    EngineStartServiceContext();
    return true;
  }();
  benchmark::DoNotOptimize(started);
}

// A radargram-like picture: bands that bend along the profile.
inline void PaintRadargram(TBitmap& picture, int profile) {
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x)
      row[x] = static_cast<uint8_t>(128 + 120 * std::sin((y + 20 * std::sin((x + 37 * profile) * 0.02)) * 0.15));
  }
}
