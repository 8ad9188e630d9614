#pragma once
// TParentThread: the reader thread of one radar, with the packet parser that both
// transports share. The subclasses (TCommThread for a serial radar, TWiFiThread for
// a TCP radar) read the port into the radar's receive buffer and call ParseProc.
//
// Threads and locks:
// - ParseProc and everything it calls run on this reader thread: the receive
//   buffer is parsed and consumed here without SectCom (only this thread changes
//   it), decoded traces are stored under the radar's SectPaint, and the
//   master/slave-mode reply is handled under SectParse.
// - The hand-over of a trace calls the recording window once per trace, with the
//   radar's SectPaint held so that the window reads LastArray in place: on this
//   thread, or, for firmware below 6, on the user-interface thread through
//   Synchronize while this thread waits. A slave's trace is handed over by its
//   own reader only, once its master released the position; RadarSect of the
//   radar set guards the released positions (FRun) and FRunPaintLastTrace.
// - Messages to windows are only posted.
// - Fields read by other threads (the radar's Get...Collision, the master) are
//   atomic; the rest belongs to the reader.
//
// Stopping: Terminate() ends the loop within one cycle; MaxCicle := 0 ends a
// hand-over that waits for a master or a slave. The owner waits for the end with
// StopReaderThread (bounded).

#include "platform/ui/threads.h"
#include "profiledata/gpr_constants.h"
#include "radar/packet.h"
#include "radar/trace_numbering.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

class IAcquisitionFlags;
class IRadarWindows;
class TRadar;
struct THeldTrace;
struct TTraceHeader;

class TParentThread : public TThread {
public:
  // Created suspended; the transport starts it once its own fields are set.
  explicit TParentThread(TRadar* owner);

  TRadar* Owner() const { return FOwner; }

  // Parses at most one packet from the start of the owner's receive buffer; returns
  // the bytes it removed (0: nothing complete yet).
  size_t ParseProc();
  // Up to 11 ParseProc calls while a whole packet may be held (8 bytes or more) and
  // the previous call made progress: a burst is drained without waiting for the
  // next read, and a short reply left behind a burst is not kept waiting.
  void ParseHeldPackets();
  // Every complete packet held, however many: for a link that has ended, whose
  // last bytes would otherwise never be parsed.
  void ParseAllHeldPackets();
  // The silence rule of both readers: while the owner's noDataCounter is negative the
  // radar counts as not connected and, when mayPing, is pinged unless a reply is
  // awaited. True while silent.
  bool SilenceStep(bool mayPing);

  // What a hand-over came to: the window stored the trace (what the unit may be
  // told), or at least gave it its position in the profile (over ground
  // already recorded); neither when no recording took it.
  struct THandedOver {
    bool Stored = false;
    bool Placed = false;
    // The position is a new one of the profile: what was missing before the
    // trace is dealt with. Not over ground already recorded.
    bool NewPlace = false;
  };
  // The hand-over of the decoded trace to the recording window (master, slave or
  // single radar). Reader thread, or the user-interface thread for firmware below 6,
  // or a master's reader for a late slave.
  THandedOver PaintLastTrace();
  // The traces the numbering kept, once the recording takes traces again and
  // the numbering holds them no more: in order, each with the positions
  // missing before it, before any trace after them. A trace set aside while
  // the recording waited to resume whose unit keeps it (it waits for the
  // acknowledgement only a stored trace gets) counts as missing, as any trace
  // that came unplaced; one held while the unit's load was checked is stored
  // and acknowledged. Given up with the recording: a resume that does not
  // come leaves them to count as missing. Nothing while the resume is still
  // awaited or the load checked. Reader thread.
  void SettleSetAside();
  // The kept traces settled before the trace being handed over, which then
  // stands after the positions they left missing (when the trace's blanks
  // count the unit's numbers).
  void SettleKeptFirst(bool countsMissing = true);

  std::atomic<int32_t> MaxCicle{0};
  std::atomic<int32_t> NumCollision{0};
  std::atomic<int32_t> SumCollision{0};
  std::atomic<int32_t> NumCollisionWiFi{0};
  // The unit of the trace being handed over keeps it unless it is acknowledged,
  // which only a stored trace is (a numbered trace of firmware 5 on, sent
  // awaiting acknowledgements); a trace acknowledged as it was read, or sent
  // without acknowledgements, the window alone holds.
  std::atomic<bool> UnitKeepsRefused{false};
  std::atomic<TDirectForCart> FDirectionForCart{dForward};
  std::atomic<uint8_t> numLastTrace{0};
  std::atomic<bool> FRunPaintLastTrace{false};

protected:
  // The reply handlers hand packets on to the decoders below.
  friend struct TReplyHandlers;

  // Reply and report effects (reply_dispatch.cpp): the handler of the packet's code.
  void DispatchPacket(const TFrame& frame, size_t startPos);
  void ParceWifiSettingsResponce(const TFrame& frame);
  // Trace packets 0x66 and 0xDA (trace_decode.cpp).
  void ParceLastTrace(size_t startPos, const TFrame& frame);
  void ParceLastTrace3(size_t startPos, const TFrame& frame);
  // Collision counts, accelerometer and GPS text of a decoded trace header;
  // arriving false for a trace set aside as it came, handed over now (its
  // collisions are summed and its GPS text taken already).
  void TakeTraceHeader(TRadar& radar, const TTraceHeader& header, bool arriving = true);
  // The unit-wide last sentence and the GPS state from a reported NMEA text.
  void TakeNmeaText(const QString& text);
  void SendAck(uint8_t sequence);
  // SumCollision += extra, saturating.
  void AddSumCollision(int32_t extra);
  // The master/slave waits of the hand-over: waits under the hand-over lock until
  // done() holds, at most limitMs, and past that for as long as lateButComing()
  // holds (the partner is only late: a loaded machine records later rather than
  // drop or repeat traces), at most HandOverLateLimit in all; MaxCicle := 0 (under
  // the lock, then a notify) ends it early. Woken by HandOverSignal, so a set of
  // radars moves on as soon as a flag changes instead of at the next poll. True
  // when done() held.
  bool WaitForHandOver(int32_t limitMs, const std::function<bool()>& done,
                       const std::function<bool()>& lateButComing = {});

  // A link that may come back (TCP): while the recording its loss stopped
  // waits to resume, what its unit hands over may be set aside.
  virtual bool ResumesAfterLoss() const { return false; }
  // The decoded trace, which no recording takes now, is set aside rather than
  // handed over: the recording waits to resume on this link (or is resuming,
  // and the unit keeps no copy of what it sent), and this is no slave, whose
  // traces follow its master's. unitKeeps: the unit keeps the trace until it
  // is acknowledged.
  bool SetsAside(bool unitKeeps) const;
  // Of a master: its traces that take no position (the one judged now, and
  // held ones dropped) are told to its slaves, whose traces measured with them
  // take none either.
  void TellSlavesOfTracesWithoutPosition(TTraceNumbering::TVerdict verdict);
  // Of a master: its traces held for a load check that its stop dropped are
  // told to its slaves at once (no trace of it comes after the stop to tell
  // them with).
  void TellSlavesOfDroppedHeld();
  // The trace as its numbering judges it: its number (of that width), when it
  // came, how the unit measures, and what the recording makes of it now.
  // unitKeeps: the unit keeps the trace until it is acknowledged.
  TTraceNumbering::TArrival ArrivalOf(uint16_t number, TTraceNumbering::TWidth width, bool unitKeeps) const;
  // The copy of the trace's packet the numbering keeps, when it keeps it
  // (valid while the frame is). numbered: a 0xDA trace.
  static TTraceNumbering::TPacketOf CopyOf(const TFrame& frame, bool numbered, uint8_t lowNumber);
  // Decodes a trace set aside by the firmware known now and hands it to the
  // recording window as PaintLastTrace hands the decoded one, lost traces
  // missing just before it. Nothing when the packet is no trace to that
  // firmware: nothing was handed over.
  std::optional<THandedOver> HandOverSetAside(const THeldTrace& trace, int32_t lost);

  // The reader's sleep granularity: logged by the constructors, refined by the
  // reader itself (the setting is per thread) when it starts.
  void LogTimerResolution();
  void RequestFinestResolution();

  TRadar* FOwner;
  // The main window's parts a reader asks on every trace (any thread), taken from the
  // owner: nullptr without a main window.
  IRadarWindows* windows_ = nullptr;
  IAcquisitionFlags* flags_ = nullptr;
  // When the trace being handed over reached the program; zero: as it is handed
  // over (a trace set aside came earlier). Own reader only.
  std::chrono::steady_clock::time_point handOverArrivedAt_{};
};

// The longest a hand-over waits for a partner that is late but still delivering,
// and how often it looks again whether the partner is still coming.
inline constexpr std::chrono::milliseconds HandOverLateLimit{10000};
inline constexpr std::chrono::milliseconds HandOverRecheck{5};

// The hand-over lock: the radar set's RadarSect, or a process-wide one without a set.
std::recursive_mutex& HandOverLock();
// Notified (notify_all) after a slave's FRun changed under HandOverLock and when a
// reader is told to stop: the waits of the hand-over end on it.
std::condition_variable_any& HandOverSignal();
// A slave is sent a start of its own, not as one of its set's starting units:
// the places its master released that it has not filled belong to the time it
// measured nothing, and stand blank before its next trace (MissedPlaces); its
// next trace waits for its master's next one. The sender's thread (the
// user-interface thread), as the start goes out; takes HandOverLock.
void SlaveStartsAnew(TRadar& slave);

// Asks the reader to stop (Terminate, MaxCicle := 0) and waits for its end at most
// limit, serving the user-interface thread's calls meanwhile (a reader may wait in
// Synchronize). True when it ended; the caller may then free it.
bool StopReaderThread(TParentThread& thread, std::chrono::milliseconds limit);
inline constexpr std::chrono::milliseconds ReaderStopLimit{10000};
