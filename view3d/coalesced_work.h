#pragma once
// Work that user input asks for faster than it can be done (a slider dragged
// over a long volume, a key held on an up-down): each request only marks what
// it changes and asks once for a later turn; that turn does the marked work
// once, reading the controls as they stand then. Requests that arrive
// meanwhile (the moves queued while the work ran) mark again and are done
// together in the next turn, so a drag costs one pass per turn of the message
// loop however many moves it sent, and its last position is always applied.
//
// Threads: user-interface thread only. The turn is asked for through post
// (a posted message); the owner calls Run from that message.

#include <cstdint>
#include <functional>
#include <utility>

class TCoalescedWork {
public:
  using TMask = uint32_t;
  // post asks for a later call of Run; apply does the work of a mask.
  TCoalescedWork(std::function<void()> post, std::function<void(TMask)> apply)
      : post_(std::move(post)), apply_(std::move(apply)) {}

  // Marks what; the first mark since the last turn asks for a turn.
  void Request(TMask what) {
    pending_ |= what;
    if (what == 0 || posted_ || running_) return;
    posted_ = true;
    if (post_) post_();
  }
  // The asked-for turn (also a caller that needs the result at once): does
  // everything marked, including what its own work marks.
  void Run() {
    posted_ = false;
    if (running_) return;
    running_ = true;
    while (pending_ != 0) {
      const TMask what = pending_;
      pending_ = 0;
      if (apply_) apply_(what);
    }
    running_ = false;
  }
  // Forgets marks that a complete piece of work made needless.
  void Drop(TMask what) { pending_ &= ~what; }
  TMask Pending() const { return pending_; }
  bool Running() const { return running_; }

private:
  std::function<void()> post_;
  std::function<void(TMask)> apply_;
  TMask pending_ = 0;
  bool posted_ = false;
  bool running_ = false;
};
