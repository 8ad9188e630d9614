#include "profiledata/sample_block.h"

#include <sys/mman.h>

#include <cstdint>

void TSampleBlock::AdviseHugePages(void* memory, size_t bytes) {
  // Large blocks come from their own mapping: asking for huge pages there
  // turns the block's first touch from one page fault per 4 KiB into one per
  // 2 MiB, most of the cost of filling a fresh block (a read file, a copy).
  constexpr size_t kLarge = size_t{4} << 20;
  constexpr uintptr_t kPage = 4096;
  if (bytes < kLarge) return;
  const auto start = (reinterpret_cast<uintptr_t>(memory) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(kPage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
