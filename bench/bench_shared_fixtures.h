#pragma once
// The data a file's benchmarks share (a synthetic channel, a survey, files on
// disk), built on first use and freed when the benchmark that used it ends:
// the program's reporter frees every shared fixture between benchmarks
// (bench_main.cpp). Each benchmark so starts as a run of it alone starts,
// whatever ran before it in the same process: no gigabytes of earlier
// fixtures in the heap (which a product's memory check counts), no files of
// theirs in the page cache's way.
//
// User-interface thread only, as the benchmarks run.

#include <functional>
#include <memory>

// Frees every shared fixture built since the last call.
void ReleaseSharedFixtures();
// Calls release at the next ReleaseSharedFixtures.
void ReleaseAtBenchmarkEnd(std::function<void()> release);

// The one fixture of type T, built now if it is not there.
template <typename T>
T& SharedFixture() {
  static std::unique_ptr<T> fixture;
  if (!fixture) {
    fixture = std::make_unique<T>();
    ReleaseAtBenchmarkEnd([] { fixture.reset(); });
  }
  return *fixture;
}
