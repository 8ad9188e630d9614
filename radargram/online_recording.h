#pragma once
// How a recording window stores one decoded trace in a channel store: the
// direction the channel goes by, the collision count, the traces lost on Wi-Fi,
// forward and backward growth of the profile, and traces over ground already
// recorded that are dropped. Without the window, so that it runs and is tested
// without a screen.
//
// Threads: the radar's reader thread (the user-interface thread for old
// firmware) under the radar's SectPaint, the lock the painter copies traces
// under. The store's range moves only after a trace's buffer is complete.

#include "profiledata/gpr_constants.h"
#include "profiledata/inclinometer_table.h"

#include <cstdint>
#include <span>

class T2Dview;
class TSettingData;

namespace online_recording {

// The largest trace the online display handles: the work buffers' length.
inline constexpr int32_t WorkSamples = 1024;

// The channel places its traces by distance (its topography type is neither
// ttNil nor ttGPS).
bool IsDistanceTopoType(TTopoType type);

// The direction byte as the channel goes: inverted for a distance channel whose
// Direction is back.
TDirectForCart ChannelDirection(const TSettingData& settings, TDirectForCart direction);

struct TTraceIn {
  // The radar's last trace; at most WorkSamples of it (and at most LongTrace)
  // are stored, the rest of a longer channel trace is zero.
  std::span<const int32_t> Samples;
  // The radar's accelerometer reading of the trace.
  TInclRecord Record;
  // Positions the trace stands for (0 counts as 1).
  int32_t NumCollision = 1;
  // Direction as the channel goes (ChannelDirection).
  TDirectForCart Direction = dForward;
  // Traces lost on Wi-Fi just before this one; each becomes a zero trace at
  // its own place, except before a recording's first trace and past the limit.
  int32_t NumCollisionWiFi = 0;
  // The unit keeps the trace when it is not stored (it waits for an
  // acknowledgement only a stored trace gets): past the limit it is refused.
  // A trace the unit no longer holds is stored past the limit, at its place,
  // unless zero traces would have to pass the limit before it.
  bool UnitKeepsRefused = true;
};

struct TTraceOut {
  // Traces stored (lost ones included).
  int32_t Stored = 0;
  // Zero traces stored for traces lost before this one.
  int32_t Blank = 0;
  // The zero traces took the profile's remaining room, up to the trace's own
  // copies at most: the profile stands at the limit, and lost traces and
  // copies past it have no place.
  bool BlankFilledProfile = false;
  // The trace itself is in the store (at least one of its copies): what the
  // reader may acknowledge to the unit.
  bool TraceStored = false;
  // The trace took its position: stored, or over ground already recorded.
  // Not when the profile had no room at its place.
  bool TracePlaced = false;
  // The trace took a new place, past the stored range, where the zero traces
  // for the traces lost before it went too. Over ground already recorded a
  // trace takes none, and stores none of them: they are lost before the next
  // trace still.
  bool TraceNewPlace = false;
  // Something had no room below the limit (zero traces, the trace or some of
  // its copies): the recording must stop; nothing of it was stored elsewhere.
  bool LimitReached = false;
  // A step-mode recording has its one step: it ends.
  bool StepEnded = false;
  // Repeated traces at an end of the profile: the device moved faster than it
  // measured.
  bool PlayBOOM = false;
  // The trace index range ended or memory ran out: the recording must stop;
  // what was stored before stays.
  bool RangeEnded = false;
  bool OutOfMemory = false;
};

// Stores the trace at the store's position: it stands for the places from
// PosTraces on by the collision count in its direction (PosTraces moves past
// them), and of those it takes the ones past MaxNumTraces forward, before
// MinNumTraces backward, one copy each; a place inside the stored range keeps
// what it holds. The zero traces for the lost traces come first, at the end
// the profile grows at, then the copies after them, each at its own place and
// only while the profile holds no more than online_strip::AutoStopTraces
// traces, the limit a recording stops at by itself: what has no room is not
// stored, and the position stays at the end of what was. Zero traces never pass the limit; a trace whose unit no
// longer holds it (UnitKeepsRefused false) has room at its place past the
// limit once every zero trace before it has its own. Clears FirstTrace. The
// unsaved-changes and recording-started flags are the caller's to set (on the
// user-interface thread) when something was stored.
TTraceOut StoreTrace(T2Dview& store, const TTraceIn& trace);

}  // namespace online_recording
