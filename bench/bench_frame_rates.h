#pragma once
// A scene viewer's frames against a memory viewer's on the same scene, timed
// in the same run under the same conditions: every iteration is a block of
// viewer frames (render, read back into the control's picture, paint the
// control: the whole road a user sees) followed by a block of memory-viewer
// frames (render, and wait for the pixels), so a change in the machine's load
// touches both alike. Reported are the medians over the blocks of the
// viewer's rate ("fps"), the memory viewer's rate ("memory_fps") and the
// ratio of the two within a block ("of_memory"); the iteration time is the
// viewer's time a frame.

#include "scene3d/memory_viewer.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench_frame_rates {

constexpr int kBlock = 8;

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 == 1) return *middle;
  return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

// One memory-viewer frame: rendered, and done only when its pixels can be read.
inline void MemoryViewerFrame(TGLMemoryViewer& viewer, int width, int height) {
  viewer.Render();
  benchmark::DoNotOptimize(viewer.Buffer()->GetPixelColor(width / 2, height / 2));
}

// The benchmark's loop over the two viewers; an error when a repaint did not
// present its frame.
inline void TimeViewerAgainstMemory(benchmark::State& state, TGLStageViewer& viewer, TGLMemoryViewer& memory,
                                    int width, int height) {
  std::vector<double> viewerRates, memoryRates, ratios;
  const int before = viewer.RenderDC()->Presented();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) viewer.Repaint();
    const auto between = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) MemoryViewerFrame(memory, width, height);
    const auto end = std::chrono::steady_clock::now();
    const double viewerTime = std::chrono::duration<double>(between - start).count();
    const double memoryTime = std::chrono::duration<double>(end - between).count();
    state.SetIterationTime(viewerTime / kBlock);
    viewerRates.push_back(kBlock / viewerTime);
    memoryRates.push_back(kBlock / memoryTime);
    ratios.push_back(memoryTime / viewerTime);
  }
  if (viewer.RenderDC()->Presented() - before < int(state.iterations()) * kBlock)
    state.SkipWithError("not every repaint presented a frame");
  state.counters["fps"] = Median(viewerRates);
  state.counters["memory_fps"] = Median(memoryRates);
  state.counters["of_memory"] = Median(ratios);
}

}  // namespace bench_frame_rates
