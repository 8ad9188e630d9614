#pragma once
// Counts the calling thread's allocations through the global operator new,
// which the benchmark program replaces (bench_allocations.cpp): a benchmark
// whose aim is "no allocation" measures it instead of assuming it.

#include <cstdint>

namespace bench_allocations {

// Allocations the calling thread has made through operator new so far.
uint64_t ThreadAllocations();

// The calling thread's allocations since the counter was made.
class TAllocationCounter {
public:
  TAllocationCounter() : start_(ThreadAllocations()) {}
  uint64_t Count() const { return ThreadAllocations() - start_; }

private:
  uint64_t start_;
};

}  // namespace bench_allocations
