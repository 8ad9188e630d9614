#pragma once
// A trace a reader set aside while a recording waited to resume on a returned
// link (TTraceNumbering::SetAside): its packet as it came. It is decoded when it
// is handed over, by the unit's firmware as known then: the first traces of a
// link come before the unit's version does.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

struct THeldTrace {
  // The whole packet, from its magic through its checksum.
  std::vector<uint8_t> Packet;
  // A numbered trace (0xDA): its unit may keep it until it is acknowledged.
  bool Numbered = false;
  // When it reached the program: the end of the gap before it.
  std::chrono::steady_clock::time_point ArrivedAt{};
};

// Traces set aside on one link at most: past it they count as missing, as
// traces that came unplaced do (a unit that streams on through a long set-up
// would otherwise fill the memory).
inline constexpr size_t SetAsideLimit = 8192;
