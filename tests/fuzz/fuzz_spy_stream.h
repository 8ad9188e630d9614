#pragma once
// A memory stream that notes every byte a reader took: read, or stepped over
// forward (a reader passing over reserved bytes takes them as well). A byte no
// read and no step reached was left out by the reader.

#include "platform/rtl/streams.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <vector>

class TSpyStream : public TMemoryStream {
public:
  explicit TSpyStream(const QByteArray& bytes) : TMemoryStream(bytes), taken_(static_cast<size_t>(bytes.size())) {}

  int64_t Read(void* buffer, int64_t count) override {
    const int64_t from = Position();
    const int64_t n = TMemoryStream::Read(buffer, count);
    Take(from, from + n);
    return n;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    // Position() asks Seek itself.
    const int64_t from = TMemoryStream::Seek(0, soCurrent);
    const int64_t to = TMemoryStream::Seek(offset, origin);
    if (origin == soCurrent && to > from) Take(from, to);
    return to;
  }

  // The first byte of [from, to) that was not taken; to when every one was.
  int64_t FirstLeftOut(int64_t from, int64_t to) const {
    for (int64_t at = std::max<int64_t>(from, 0); at < to; ++at)
      if (at >= static_cast<int64_t>(taken_.size()) || !taken_[static_cast<size_t>(at)]) return at;
    return to;
  }
  // The furthest byte taken, plus one.
  int64_t Furthest() const { return furthest_; }
  void Forget() {
    std::fill(taken_.begin(), taken_.end(), false);
    furthest_ = 0;
  }

private:
  void Take(int64_t from, int64_t to) {
    furthest_ = std::max(furthest_, to);
    for (int64_t at = std::max<int64_t>(from, 0); at < to && at < static_cast<int64_t>(taken_.size()); ++at)
      taken_[static_cast<size_t>(at)] = true;
  }
  std::vector<bool> taken_;
  int64_t furthest_ = 0;
};
