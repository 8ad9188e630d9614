// The benchmark program's global operator new: malloc with a per-thread count.
// The array and no-throw forms of the standard library call these, and its
// operator delete frees with free, so the pairs stay matched.
//
// The allocator's policy (heap only, nothing trimmed while a benchmark runs)
// is set in the benchmark program's main.

#include "bench/bench_allocations.h"

#include <cstdlib>
#include <new>

namespace {
thread_local uint64_t allocations = 0;
}  // namespace

uint64_t bench_allocations::ThreadAllocations() { return allocations; }

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  ++allocations;
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc takes a size that is a multiple of the alignment.
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return p;
  throw std::bad_alloc();
}
