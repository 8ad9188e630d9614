#pragma once
// The numbers a Wi-Fi unit gives its traces (0xDA), as one link sees them: the
// last number that arrived, and how many traces the unit numbered that did not
// arrive since the recording window last took one. A trace that arrives but is
// not taken (the link is back, the recording not resumed yet) is no lost trace:
// it is not counted, however many come.
//
// A new link knows no number until its first trace; that trace counts nothing
// lost, unless the link continues a lost link's numbering (ContinueFrom), which
// it may learn before or after its first trace arrives. A number at or below the
// last (the unit counted anew, or its 16-bit count wrapped) counts nothing lost
// either: where the gap cannot be known, no trace is made up for it.
//
// Threads: the radar's reader thread (Arrived, Taken) and the user-interface
// thread (ContinueFrom, Last); the state is under a lock of its own.

#include <cstdint>
#include <mutex>

class TTraceNumbering {
public:
  // No number known yet.
  static constexpr int32_t Unknown = -1;

  // A trace numbered `number` arrived; returns the traces the unit numbered
  // between the last one known and this one.
  int32_t Arrived(uint16_t number);
  // The recording window (or a preview) took the trace that arrived last: what
  // was missing before it is dealt with.
  void Taken();
  // The traces missing before the trace that arrived last, since the last
  // trace taken.
  int32_t Missing() const;
  // This link goes on from a lost link whose last trace was `last` (Unknown:
  // nothing to go on from); returns the traces found missing between the two
  // links now (0 when this link has no trace yet: its first one will count them).
  int32_t ContinueFrom(int32_t last);
  // The last number known, or Unknown.
  int32_t Last() const;

private:
  void AddMissing(int64_t count);

  mutable std::mutex lock_;
  int32_t last_ = Unknown;
  int32_t first_ = Unknown;  // the first number this link saw
  int32_t missing_ = 0;
  bool continued_ = false;
};
