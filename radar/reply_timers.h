#pragma once
// One-shot reply timers that any thread may start and stop.
//
// A radar takes a timer for the command whose reply it awaits, on whichever thread
// sends the command (the user-interface thread or a reader thread), starts its
// time once the command has gone out, and the reader thread stops it when the
// reply arrives. The expiry always runs on the user-interface thread, from its
// message loop or ProcessMessages, through the toolkit's one-shot timers, which
// that thread sets for a time started on any thread. A stopped timer never
// fires.
//
// Ids are 1..65535 and unique among running timers.

#include <cstdint>
#include <functional>

using TReplyTimerProc = std::function<void(uint32_t id)>;

// A timer whose time has not begun: it runs (ReplyTimerRunning) and never fires
// until CountDownReplyTimer starts its time; onExpiry(id) then runs on expiry
// unless the timer was stopped first. 0 when every id is taken.
uint32_t AddReplyTimer(TReplyTimerProc onExpiry);
// Any thread. Starts the time of a running timer, or starts it again: it fires
// elapseMs from now (on the user-interface thread, once that thread gets to it)
// unless stopped first. A timer the toolkit cannot set expires at once, so that
// nobody waits for it forever. False when the timer was stopped.
bool CountDownReplyTimer(uint32_t id, uint32_t elapseMs);
// Any thread. True when the timer was running; it will not fire afterwards.
bool StopReplyTimer(uint32_t id);
bool ReplyTimerRunning(uint32_t id);
