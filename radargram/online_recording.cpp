#include "radargram/online_recording.h"

#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/online_strip.h"

#include <algorithm>
#include <array>
#include <new>

namespace online_recording {

bool IsDistanceTopoType(TTopoType type) { return type != ttNil && type != ttGPS; }

TDirectForCart ChannelDirection(const TSettingData& settings, TDirectForCart direction) {
  if (IsDistanceTopoType(settings.GetTopoType()) && settings.GetDirection() == back)
    return direction == dForward ? dBackward : dForward;
  return direction;
}

namespace {

// Stores count copies of samples (nullptr: zero traces) at the growing end.
// False when the index range ended.
bool StoreCopies(T2Dview& store, bool forward, const int32_t* samples, int32_t length, const TInclRecord& record,
                 int64_t count, TTraceOut& out) {
  for (int64_t k = 0; k < count; ++k) {
    const bool stored = forward ? store.AppendTrace(samples, length, record) : store.PrependTrace(samples, length, record);
    if (!stored) return false;
    ++out.Stored;
  }
  return true;
}

// What of a hand-over the profile takes: the zero traces for the traces lost
// just before the trace (none before a recording's first trace: nothing of
// this recording came before it), then the trace's copies, each at its own
// place and only up to the limit at which a recording stops by itself. A copy
// never stands where a lost trace belongs, so the copies have room only once
// every lost trace has its zero trace.
struct TRoom {
  int64_t Blank = 0;
  int64_t Copies = 0;
  bool Full = false;          // something had no room
  bool BlockFills = false;    // the block leaves no room past the trace's copies
};

TRoom RoomFor(const T2Dview& store, int32_t lost, int64_t copies, bool firstOfRecording, bool unitKeepsRefused) {
  const int64_t blocked = firstOfRecording ? 0 : std::max<int64_t>(lost, 0);
  const int64_t left = std::max<int64_t>(online_strip::AutoStopTraces - store.NumTraces(), 0);
  TRoom out;
  // Zero traces are the program's own making: they never pass the limit.
  out.Blank = std::min(blocked, left);
  // A trace its unit no longer holds (acknowledged as it was read, or sent
  // without waiting for an acknowledgement) is nowhere else: it is stored at
  // its place past the limit rather than lost, and the stop follows. Its
  // further copies for the wheel's positions are the program's own, as zero
  // traces are: they fill the room left, and only the trace itself passes
  // the limit. Behind a block cut at the limit it has no place: stored right
  // after the cut, it would stand where a lost trace belongs.
  if (out.Blank == blocked)
    out.Copies = std::min(copies, unitKeepsRefused ? left - out.Blank : std::max<int64_t>(left - out.Blank, 1));
  out.Full = out.Blank < blocked || out.Copies < copies;
  out.BlockFills = out.Blank > 0 && blocked + copies >= left;
  return out;
}

}  // namespace

TTraceOut StoreTrace(T2Dview& store, const TTraceIn& trace) {
  TTraceOut out;
  TSettingData& settings = *store.Settings();
  int64_t n = trace.NumCollision;
  // FirstTrace is cleared whatever the mode.
  const bool first = store.FirstTrace.exchange(false);
  if (n <= 0 || settings.GetRunMode() != rmWheel || first) n = 1;
  const bool forward = trace.Direction == dForward;

  // The trace takes the n places from where the position stands on in its
  // direction, and the position moves past them.
  int64_t pos = store.PosTraces() + (forward ? n : -n);
  store.SetPosTraces(pos);
  const bool outside = forward ? pos > store.MaxNumTraces() : pos < store.MinNumTraces();
  // Over ground already recorded the trace has its place without being stored.
  out.TracePlaced = !outside;
  if (outside) {
    // Of its places only those past the recorded range are new (a wheel that
    // stepped back and then moved on by several positions at once comes over
    // recorded ground first): each new place takes one copy, a recorded one
    // none, so that the profile's end is where the position stands.
    const int64_t fresh = forward ? pos - store.MaxNumTraces() : store.MinNumTraces() - pos;
    const int64_t copies = std::min(n, fresh);
    const TRoom room = RoomFor(store, trace.NumCollisionWiFi, copies, first, trace.UnitKeepsRefused);
    // The work buffer: never more than the online display handles, whatever the
    // channel's LongTrace says.
    std::array<int32_t, WorkSamples> work{};
    const int32_t length = static_cast<int32_t>(
        std::min<int64_t>({static_cast<int64_t>(trace.Samples.size()), int64_t{WorkSamples},
                           std::max<int64_t>(settings.GetLongTrace(), 0)}));
    std::copy_n(trace.Samples.begin(), length, work.begin());
    try {
      const bool blanksStored = StoreCopies(store, forward, nullptr, 0, TInclRecord{}, room.Blank, out);
      out.Blank = out.Stored;
      out.BlankFilledProfile = room.BlockFills && out.Blank > 0;
      if (!blanksStored) {
        out.RangeEnded = true;
      } else if (room.Copies > 0) {
        pos += forward ? room.Blank : -room.Blank;
        store.SetPosTraces(pos);
        const int32_t before = out.Stored;
        if (!StoreCopies(store, forward, work.data(), length, trace.Record, room.Copies, out)) out.RangeEnded = true;
        out.TraceStored = out.Stored > before;
      }
    } catch (const std::bad_alloc&) {
      out.RangeEnded = true;
      out.OutOfMemory = true;
    }
    out.LimitReached = room.Full && !out.RangeEnded;
    out.TracePlaced = out.TraceStored && !out.RangeEnded;
    out.TraceNewPlace = out.TracePlaced;
    if (out.RangeEnded || room.Full) {
      // The position stays at the end of what was stored.
      store.SetPosTraces(forward ? store.MaxNumTraces() : store.MinNumTraces());
    }
    if (settings.GetRunMode() == rmStep) out.StepEnded = true;
  }
  pos = store.PosTraces();
  if (n > 1 && (pos >= store.MaxNumTraces() || pos <= store.MinNumTraces())) out.PlayBOOM = true;
  return out;
}

}  // namespace online_recording
