// The benchmark program's global operator new: malloc with a per-thread count.
// The array and no-throw forms of the standard library call these, and its
// operator delete frees with free, so the pairs stay matched.
//
// The allocator's policy is fixed when the program starts. Left to itself,
// glibc raises the size above which a block gets pages of its own each time
// such a block is freed: a benchmark would then find fresh pages (and pay their
// faults) or reused ones depending on which benchmarks ran before it. Blocks up
// to 64 MiB come from the heap and 128 MiB of free heap are kept, whatever ran
// before; the channels of 30000 x 1024 samples still get pages of their own.

#include "bench/bench_allocations.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {
thread_local uint64_t allocations = 0;

struct TFixedPolicy {
  TFixedPolicy() {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
  }
} fixedPolicy;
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
