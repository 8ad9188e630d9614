#pragma once
// A trace the numbering of its link keeps instead of having it handed over at
// once (TTraceNumbering::Trace): set aside while a recording waits to resume
// on a returned link, or held while the program checks the load of a unit
// whose count began anew. Its packet as it came: it is decoded when it is
// handed over, by the unit's firmware as known then (the first traces of a link
// come before the unit's version does).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

struct THeldTrace {
  // The whole packet, from its magic through its checksum.
  std::vector<uint8_t> Packet;
  // A numbered trace (0xDA): its unit may keep it until it is acknowledged.
  bool Numbered = false;
  // Held while the unit's load was checked (not set aside for a resume): once
  // the load is found good it is stored, and acknowledged, whatever its unit
  // keeps.
  bool AwaitsLoadCheck = false;
  // The low byte of its number, which its acknowledgement names.
  uint8_t LowNumber = 0;
  // When it reached the program: the end of the gap before it.
  std::chrono::steady_clock::time_point ArrivedAt{};
};

// Traces kept on one link at most: past it they count as missing, as traces
// that came unplaced do (a unit that streams on through a long set-up would
// otherwise fill the memory).
inline constexpr size_t SetAsideLimit = 8192;
