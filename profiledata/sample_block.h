#pragma once
// TSampleBlock: a contiguous block of 32-bit samples, trace after trace, as a
// channel keeps its raw sums (RawData) and its working data (dezoData).
//
// The block is counted in bytes, as the record stores it; a byte count that is no
// multiple of 4 is padded with zeros to whole samples, so code that reads
// round(bytes / 4) samples never runs past the block. New blocks are zero-filled
// (large ones get their zero pages from the system only when first touched, so
// allocating the working block beside a freshly read raw block costs nothing until
// it is used). A block can also be made to share another's samples (ShareOf):
// both then read the same memory, and the first write access (the non-const
// Data()) of either gives that one a copy of its own, so a working block that
// starts as the raw samples costs no copy until one of the two is changed.
// Move-only (a share is asked for by name); not synchronised: two blocks that
// share are used from one thread at a time.

#include "profiledata/record_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

class TSampleBlock {
public:
  TSampleBlock() = default;
  TSampleBlock(TSampleBlock&&) noexcept = default;
  TSampleBlock& operator=(TSampleBlock&&) noexcept = default;
  TSampleBlock(const TSampleBlock&) = delete;
  TSampleBlock& operator=(const TSampleBlock&) = delete;

  // No channel holds more: every trace number with the longest trace.
  static constexpr int64_t MaxBytes = channel_record::MaxTraceCount * channel_record::MaxLongTrace * 4;

  // Replaces the block with `bytes` zero bytes (nothing for 0). std::bad_alloc
  // when memory cannot be had or the size is negative or beyond MaxBytes (a size
  // computed from damaged values is refused before the allocator is asked); the
  // block is then empty.
  void Allocate(int64_t bytes) {
    Reset();
    if (bytes == 0) return;
    if (bytes < 0 || bytes > MaxBytes) throw std::bad_alloc();
    const uint64_t samples = (static_cast<uint64_t>(bytes) + 3) / 4;
    void* memory = std::calloc(samples, sizeof(int32_t));
    if (!memory) throw std::bad_alloc();
    AdviseHugePages(memory, samples * sizeof(int32_t));
    data_ = TShared(static_cast<int32_t*>(memory), TFree{});
    bytes_ = bytes;
  }
  // Replaces the block with other's samples, shared until either is written
  // through Data(); an empty other empties the block.
  void ShareOf(const TSampleBlock& other) {
    if (&other == this) return;
    data_ = other.data_;
    bytes_ = other.bytes_;
  }
  void Reset() {
    data_.reset();
    bytes_ = 0;
  }

  bool Empty() const { return !data_; }
  int64_t Bytes() const { return bytes_; }
  // Whole and padded samples the block holds.
  int64_t Samples() const { return (bytes_ + 3) / 4; }
  // Write access: a block that shares its samples takes its own copy first
  // (std::bad_alloc when memory cannot be had; the block then still shares).
  int32_t* Data() {
    if (data_ && data_.use_count() > 1) Unshare();
    return data_.get();
  }
  const int32_t* Data() const { return data_.get(); }
  // Whether another block reads the same samples.
  bool Shared() const { return data_ && data_.use_count() > 1; }

private:
  struct TFree {
    void operator()(int32_t* p) const { std::free(p); }
  };
  using TShared = std::shared_ptr<int32_t[]>;
  static void AdviseHugePages(void* memory, size_t bytes);
  void Unshare() {
    const size_t size = static_cast<size_t>(Samples()) * sizeof(int32_t);
    void* memory = std::malloc(size);
    if (!memory) throw std::bad_alloc();
    AdviseHugePages(memory, size);
    std::memcpy(memory, data_.get(), size);
    data_ = TShared(static_cast<int32_t*>(memory), TFree{});
  }
  TShared data_;
  int64_t bytes_ = 0;
};
