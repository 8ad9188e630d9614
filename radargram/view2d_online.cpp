// TView2DForm: the online display while a recording runs. The reader threads
// store traces (PaintLastTrace); the paint thread makes the user-interface
// thread paint the traces stored since its last pass (PaintOnlineThread), move
// the position cursor, show the speed indicator and stop the recording once a
// trace finds no room in a profile of 30000 traces. The arithmetic is in
// online_recording.h and online_strip.h.

#include "radargram/marker_glyphs.h"
#include "radargram/view2d_form.h"

#include "platform/rtl/format_float.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/sound.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/pal_maker.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/online_stages.h"
#include "radar/radar.h"
#include "radargram/axes_arithmetic.h"
#include "radargram/online_recording.h"
#include "radargram/online_strip.h"
#include "raster/bitmap32.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace dp = display_pipeline;
namespace os = online_strip;
namespace orec = online_recording;
namespace aa = axes_arithmetic;

// The text breaks its line with \r\n inside the message. The handler of WM_ONLINEGPSGUARD shows it
// as it stands, without arguments.
RESOURCESTRING(SGpsNotSynchronized, "GPS is not synchronized with GPR\r\nDecrease Number of Samples");
RESOURCESTRING(SStart, "Start");
// %d is the channel index that the reader thread passed in the message's WParam, counted from 0.
RESOURCESTRING(SRecordingRangeEnded,
               "The recording stopped: channel %d has no room for more traces. The traces recorded so far are kept.");
RESOURCESTRING(SRecordingOutOfMemory,
               "The recording stopped: not enough memory for channel %d. The traces recorded so far are kept.");
RESOURCESTRING(SProfileLimitReached,
               "The recording stopped: the profile reached its limit of %d traces. Create a new profile to record "
               "on.");
// The arguments are the limit and then the number of blank traces, in the order in which the
// WM_ONLINEAUTOSTOP handler passes them.
RESOURCESTRING(SProfileFilledByGap,
               "The recording stopped: the profile reached its limit of %d traces. %d blank traces, for traces the "
               "GPR measured while the connection was lost, took its remaining room. Create a new profile to record "
               "on.");
// The wording for exactly one blank trace. It takes the same two arguments as the plural text, so
// the handler can swap one for the other.
RESOURCESTRING(SProfileFilledByGapOne,
               "The recording stopped: the profile reached its limit of %d traces. %d blank trace, for a trace the "
               "GPR measured while the connection was lost, took its remaining room. Create a new profile to record "
               "on.");
// The same where traces the GPR keeps no copy of came past the limit before
// its stop: the profile holds them, at their places.
RESOURCESTRING(SProfileLimitPassed,
               "The recording stopped: the profile reached its limit of %d traces. It holds %d traces: %d past the "
               "limit, which the GPR sent before it stopped and keeps no copy of. Create a new profile to record on.");
// Four arguments in a fixed order: limit, blank traces, traces held, traces past the limit. With a
// limit of 30000, 12 blanks and 30003 held, they are 30000, 12, 30003 and 3.
RESOURCESTRING(SProfileFilledByGapPassed,
               "The recording stopped: the profile reached its limit of %d traces. %d blank traces, for traces the "
               "GPR measured while the connection was lost, took its remaining room. It holds %d traces: %d past the "
               "limit, which the GPR sent before it stopped and keeps no copy of. Create a new profile to record on.");
RESOURCESTRING(SProfileFilledByGapPassedOne,
               "The recording stopped: the profile reached its limit of %d traces. %d blank trace, for a trace the "
               "GPR measured while the connection was lost, took its remaining room. It holds %d traces: %d past the "
               "limit, which the GPR sent before it stopped and keeps no copy of. Create a new profile to record on.");

namespace {

// Posted by a reader thread to the recording window.
constexpr UINT WM_ONLINESTEPEND = WM_USER + 431;  // a step-mode recording has its step
// The message carries no data. The lines themselves wait in pendingNmea_, and one message takes
// all that have gathered there.
constexpr UINT WM_ONLINENMEA = WM_USER + 432;     // NMEA lines wait to be added
// WParam: the channel; LParam: 1 out of memory, 0 end of the trace range.
constexpr UINT WM_ONLINESTORESTOP = WM_USER + 433;
// Posted once per channel and recording, when the channel's bit in storedChannels_ is set for the
// first time.
constexpr UINT WM_ONLINESTORED = WM_USER + 434;  // a channel took its first traces
// Posted by the painter: positions and GPS disagree, or channel 0 is full; the
// recording stops outside the paint pass.
constexpr UINT WM_ONLINEGPSGUARD = WM_USER + 435;
// The handler calls StopRecording, which would otherwise run in the middle of a paint pass.
constexpr UINT WM_ONLINEAUTOSTOP = WM_USER + 436;
// Posted by a reader thread: channel 0 stored zero traces for lost traces.
constexpr UINT WM_ONLINEBLANKS = WM_USER + 437;

// A TColor holds blue, green and red from the high byte to the low one, so red plus green gives
// 0x00FFFF and pure red is 0x0000FF.
constexpr TColor kYellow = static_cast<TColor>(0x00FFFF);
constexpr TColor kGreen = static_cast<TColor>(0x00FF00);
constexpr TColor kRed = static_cast<TColor>(0x0000FF);
constexpr int kGpsPageIndex = 5;

// Both ends count as inside. A position can stand just after the newest trace: with traces 0 to 99
// the range ends are 0 and 100, and position 100 is still inside.
bool Outside(int64_t v, int64_t lo, int64_t hi) { return v < lo || v > hi; }

// The proportional modes in which TraceToDistView and DistToTraceView apply the proportional
// coefficient, and then only if their caller asks for it.
bool MetreMode(TProportional p) { return p == PropInM21 || p == PropInM11 || p == PropInM12; }

}  // namespace

// ---- Storing (reader threads) ---------------------------------------------------------------------

int32_t TView2DForm::Channel0LongTrace() const {
  // Without a channel 0 the length is 0.
  const T2Dview* store = View2D_[0];
  return store ? store->Settings()->GetLongTrace() : 0;
}

// A window whose shell has no Run command counts as not recording, so callers need no null check
// before they go on to use shell_.Run.
bool TView2DForm::RunChecked() const { return shell_.Run && shell_.Run->RunActionChecked(); }

// PostMessage queues the message and returns at once, so a reader thread does not wait for the
// user interface.
void TView2DForm::PostOnline(UINT msg) { PostMessage(Handle(), msg, 0, 0); }

// Takes one trace from a reader thread: finds the radar's channel, stores the trace while Run is
// checked, reports its position back, and leaves everything that touches the window to posted
// messages. When called on the user-interface thread, most of those steps run directly instead.
TTraceStored TView2DForm::PaintLastTrace(const TTraceHandOver& trace) {
  // Counts each call, also those that store nothing because no channel matches or Run is
  // unchecked.
  ++tracesHandedOver_;
  TTraceStored out = Unchanged(trace);
  TControlRadar* set = shell_.Radars->ControlRadar();
  // Without a radar set the index is -1. The check of store and chart below covers that case and a
  // radar without a channel alike.
  const int indx = set ? set->GetIndexRadar(&trace.Radar) : -1;
  T2Dview* store = GetView2DByIndx(indx);
  if (!store || !GetChartByIndx(indx)) return out;
  TSettingData& settings = *store->Settings();
  // The serial number and the direction are brought up to date even while Run is unchecked; only
  // the storing depends on it.
  settings.SetSerNum(trace.Radar.SerNum());
  out.Direction = orec::ChannelDirection(settings, trace.Direction);
  if (!RunChecked()) return out;

  orec::TTraceIn in;
  in.Samples = trace.Samples;
  {
    // The accelerometer values are shared with the radar's own code, so they are copied under its
    // lock. The lock is released before the trace is stored.
    std::lock_guard guard(trace.Radar.SectPaint);
    in.Record.Values = trace.Radar.AccelerometerValues;
  }
  in.NumCollision = trace.NumCollision;
  in.Direction = out.Direction;
  in.NumCollisionWiFi = trace.NumCollisionWiFi;
  in.UnitKeepsRefused = trace.UnitKeepsRefused;
  const orec::TTraceOut stored = orec::StoreTrace(*store, in);
  // A trace set aside while the recording waited to resume came earlier: the
  // gap before it ended then.
  const auto storedAt = trace.ArrivedAt != std::chrono::steady_clock::time_point{} ? trace.ArrivedAt
                                                                                 : std::chrono::steady_clock::now();

  {
    // The painter reads the positions under the same lock in OnlinePositionsOf.
    std::lock_guard guard(trace.Radar.SectPaint);
    out.LastRecived = store->PosTraces();
    out.LastDirect = out.Direction;
  }
  out.Stored = stored.TraceStored;
  out.Placed = stored.TracePlaced;
  out.NewPlace = stored.TraceNewPlace;
  // The painter stops the recording. A trace without room is not reported
  // stored: a unit that numbers its traces keeps it, unacknowledged.
  if (stored.LimitReached) profileFull_ = true;
  // Kept as a bare tick count of the steady clock, and for channel 0 alone. A trace that was set
  // aside counts with its arrival time.
  if (stored.TraceStored && store == View2D_[0]) lastTraceStoredAt_ = storedAt.time_since_epoch().count();
  // The exchange stands last on purpose: the request to be told of the next stored trace is used
  // up only when channel 0 really stored something. A trace of channel 1 leaves it standing.
  const bool tellStored =
      store == View2D_[0] && (stored.TraceStored || stored.Blank > 0) && tellNextStored_.exchange(false);
  if ((stored.Blank > 0 || tellStored) && store == View2D_[0]) {
    {
      // These counters are filled here and emptied by TellBlankTraces on the user-interface
      // thread, so both sides hold onlineLock_.
      std::lock_guard guard(onlineLock_);
      if (stored.Blank > 0) {
        // The gap a block stands for ends with the first trace after it.
        if (blankUntold_ == 0) blankUntoldAt_ = storedAt;
        // Blocks add up until they are told. If blocks of 3 and 5 come before the window handles
        // the message, it reports 8 traces with the time of the first block.
        blankUntold_ += stored.Blank;
        if (stored.BlankFilledProfile) {
          blankFilledUntold_ = true;
          blankFilledProfile_ = stored.Blank;
        }
      }
      if (tellStored) storedUntold_ = true;
    }
    // The report goes through shell_.Run, which belongs to the user interface, hence the message
    // when this is a reader thread.
    if (IsMainThread()) TellBlankTraces(); else PostOnline(WM_ONLINEBLANKS);
  }
  // The line is saved as the trace count after storing, an equals sign and the NMEA text, so a
  // line that came with the 120th trace starts with "120=".
  const QString nmea = trace.Radar.LastNMEA();
  if (!nmea.isEmpty()) {
    std::lock_guard guard(onlineLock_);
    pendingNmea_.emplace_back(indx, QString::number(store->NumTraces()) + u'=' + nmea);
  }
  if (stored.PlayBOOM) PlayBOOM = true;
  // fetch_or returns the mask from before the call. For channel 2 the bit is 4: if the old mask
  // was 1, the test passes and the message goes out; from then on the old mask holds 4 and the
  // channel stays quiet.
  if (stored.Stored > 0 && !(storedChannels_.fetch_or(1u << indx) & (1u << indx))) {
    if (IsMainThread()) MarkRecorded(); else PostOnline(WM_ONLINESTORED);
  }

  // The user interface is touched on its own thread only.
  const bool uiThread = IsMainThread();
  if (!nmea.isEmpty()) {
    if (uiThread) TakePendingNmea(); else PostOnline(WM_ONLINENMEA);
  }
  // The flag is shared by the channels, so the first one out of room posts the stop and the others
  // add nothing. The end of the range goes before the end of a step, because the else branch is
  // then skipped.
  if (stored.RangeEnded) {
    if (!storeStopPosted_.exchange(true)) PostMessage(Handle(), WM_ONLINESTORESTOP, static_cast<WPARAM>(indx), stored.OutOfMemory ? 1 : 0);
  } else if (stored.StepEnded) {
    if (uiThread) OnlineStepEnded(); else PostOnline(WM_ONLINESTEPEND);
  }
  return out;
}

// Moves the waiting NMEA lines into their channels' settings, in the order they came. Runs on the
// user-interface thread.
void TView2DForm::TakePendingNmea() {
  std::vector<std::pair<int, QString>> lines;
  {
    // The whole list is swapped out under the lock and appended after it is released, so a reader
    // thread waits no longer than the swap takes.
    std::lock_guard guard(onlineLock_);
    lines.swap(pendingNmea_);
  }
  // A line whose channel no longer exists is dropped.
  for (auto& [indx, line] : lines)
    if (T2Dview* store = GetView2DByIndx(indx)) store->Settings()->NMEIStrings.append(std::move(line));
}

// Reports the gathered blank traces, and the first trace stored after a request, to the Run
// command. Several messages may be queued for one batch: the first takes everything, and the later
// ones find zeros and report nothing.
void TView2DForm::TellBlankTraces() {
  int64_t traces = 0;
  bool filled = false;
  bool stored = false;
  {
    std::lock_guard guard(onlineLock_);
    traces = std::exchange(blankUntold_, 0);
    filled = std::exchange(blankFilledUntold_, false);
    stored = std::exchange(storedUntold_, false);
    // The time changes only when there are blanks to tell, so a call that merely tells of a stored
    // trace keeps the time of the last reported gap.
    if (traces > 0) blankToldAt_ = blankUntoldAt_;
  }
  // Called after the lock is released, so the report cannot hold up a reader thread that wants to
  // add more.
  if ((traces > 0 || stored) && shell_.Run) shell_.Run->ReportBlankTraces(traces, filled);
}

// Marks each channel in the mask as changed and started, not just the one that sent the message.
// Doing so twice sets the same values again, so a late message does no harm.
void TView2DForm::MarkRecorded() {
  const unsigned channels = storedChannels_.load();
  for (int i = 0; i < kChannelSlots; ++i) {
    T2Dview* store = GetView2DByIndx(i);
    if (!store || !(channels & (1u << i))) continue;
    store->SetNeedForSave(true);
    store->Settings()->WasStarted = true;
  }
}

// Puts the Run command back to its idle state after a step: unchecked, with the Start caption, and
// no radar counted as started. The menu and the interface are refreshed last, so that they show
// the new state.
void TView2DForm::OnlineStepEnded() {
  if (!shell_.Run) return;
  shell_.Run->SetRunActionChecked(false);
  shell_.Run->SetRunImage(6, LoadResString(SStart));
  shell_.Run->SetRadarStarted(false);
  shell_.Run->Updatemenu();
  UpdateInterface();
}

// ---- The painter ------------------------------------------------------------------------------

TRadar* TView2DForm::SlotRadarOf(int indx) const {
  // Null when no radar set exists; callers test the result.
  const TControlRadar* set = shell_.Radars->ControlRadar();
  return set ? set->GetRadarByIndex(indx) : nullptr;
}

void TView2DForm::PaintOnlineThread() {
  // The radars belong to the recording window: the painter of a window that
  // recorded before would read their positions against its own profile.
  if (shell_.Recording->RunChild() != this) return;
  PaintOnlinePass();
}

// One paint pass over the channels, followed by the check for a full profile and the indicator. An
// exception ends the channel loop but not the recording.
void TView2DForm::PaintOnlinePass() {
  TControlRadar* set = shell_.Radars->ControlRadar();
  // The exchange lets one pass run at a time. A call that arrives during a pass, for instance from
  // a nested message loop, skips the painting and goes straight to the indicator.
  if (!PaintOnlineRunning.exchange(true)) {
    OnlineStrips.PresentEmptyIndexTrace = false;
    try {
      // Several requests between two passes play the sound once, because the exchange clears them
      // together.
      if (PlayBOOM.exchange(false)) PlayWaveResource(QStringLiteral("BOOM"));
      if (set) {
        // The master channel is read before the loop, as each channel compares its position with
        // the master's range.
        channels_.MasterChannal = set->GetMasterChannal();
        for (int i = 0; i < kChannelSlots; ++i) PaintOnlineThreadRadar(i);
      }
      // Past the limit, or a trace found no room below it.
      const T2Dview* first = View2D_[0];
      // The count has to exceed the limit: a profile with exactly 30000 traces goes on until
      // another trace arrives, which then either raises the count or sets profileFull_.
      const bool full = first && (first->NumTraces() > os::AutoStopTraces || profileFull_.load());
      // The exchange is the last condition, so the flag is spent only when the stop is really
      // posted. Were it first, a pass with Run not yet down would use it up and the recording
      // would run past its limit.
      if (shell_.Recording->RadarStarted() && full && shell_.Recording->RunButtonDown() && shell_.Run &&
          !autoStopPosted_.exchange(true))
        PostOnline(WM_ONLINEAUTOSTOP);
    } catch (const std::exception&) {
      // The pass is given up; the next one starts afresh.
    }
    // Reached after an exception as well, since the handler above falls through. If the running
    // flag stayed set, later passes would paint nothing.
    OnlineStrips.PresentEmptyIndexTrace = false;
    PaintOnlineRunning = false;
  }
  if (set) PaintIndicator(set->GetMasterRadar());
}

// Brings one channel up to date: compares the painted position with the received one, paints the
// traces between them and then moves LastPaint up. When LastPaint is left alone, the next pass
// covers the same traces again.
void TView2DForm::PaintOnlineThreadRadar(int indx) {
  // While the device check runs, the channels are left unpainted.
  if (shell_.Radars->isCheckDeviceRunned()) return;
  if (indx < 0 || indx >= kChannelSlots || !channels_.arChannalVisible[static_cast<size_t>(indx)]) return;
  T2Dview* store = GetView2DByIndx(indx);
  const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  TChart* chart = GetChartByIndx(indx);
  TControlRadar* set = shell_.Radars->ControlRadar();
  if (!store || !master || !chart || !set || set->GetCountPluginRadars() == 0) return;
  TRadar* radar = set->GetRadarByIndex(indx);
  if (!radar) return;

  // A snapshot taken under the radars' locks. The reader may go on storing; what it adds after
  // this point belongs to the next pass.
  const TOnlinePositions at = OnlinePositionsOf(*radar, *store, *master);
  int64_t a = at.Painted;
  const int64_t s = at.Received;
  const TRadar* masterRadar = set->GetMasterRadar();
  const bool gps = masterRadar && masterRadar->GPSstate() != gpsNone;
  const bool sOutsideMaster = Outside(s, at.MasterMin, at.MasterMax);
  // The position must lie outside both the master's range and the channel's own before it counts
  // as a disagreement, because a channel may differ from the master for a while.
  if (gps && sOutsideMaster && Outside(s, at.Min, at.Max)) {
    // A real disagreement. The position stays the reader's, so that no stored
    // trace is given up; the recording stops once, outside this pass.
    if (!gpsGuardPosted_.exchange(true)) PostOnline(WM_ONLINEGPSGUARD);
    return;
  }
  // The received position lies in the channel's own range here, as the case above has returned
  // otherwise. A painted position outside it starts again at the lower end: with a range of 0 to
  // 200, a painted 250 becomes 0.
  if (gps && sOutsideMaster && Outside(a, at.Min, at.Max)) {
    radar->LastPaint = at.Min;
    a = at.Min;
  }

  bool waited = false;
  if (a != s) {
    TSettingData& settings = *store->Settings();
    // The side of the range the painted position was nearest to at the last
    // pass; with no range yet (both ends alike) the way the position moved.
    const int64_t toMax = std::llabs(a - settings.GetMaxTrace());
    // Must run before the range is overwritten below. With the last range 100 to 500 and a painted
    // position of 100, the distances are 400 to the maximum and 0 to the minimum, so the run
    // counts as backward.
    const int64_t toMin = std::llabs(a - settings.GetMinTrace());
    const bool backward = toMax == toMin ? s < a : toMax > toMin;
    settings.SetMinTrace(static_cast<int32_t>(at.Min));
    settings.SetMaxTrace(static_cast<int32_t>(at.Max));
    if (!chart->BackImageLocked()) {
      // A count cannot be negative, so RefreshPositionSeries cannot take it for its special value
      // -100. The cap in the call keeps it within int.
      const int64_t count = std::llabs(s - a + 1);
      PaintNewTraces(settings.GetLongTrace(), count, a, chart, store, radar, indx, s, backward);
      RefreshPositionSeries(indx, static_cast<int>(std::min<int64_t>(count, 1 << 30)), true);
    } else {
      // Another drawing holds the back image. Waiting leaves LastPaint where it is, so the traces
      // are painted by a later pass instead of being lost from the picture.
      waited = true;
    }
  }
  // A trace that was missing inside the range, or a locked image, holds the position back so that
  // those traces are tried again.
  if (!OnlineStrips.PresentEmptyIndexTrace && !waited) radar->LastPaint = s;
  // No new trace, but the picture was cleared since it was drawn (a palette, a
  // layout, a zoom): a unit that pauses would leave the chart blank until its
  // next trace.
  if (a == s && !chart->BackImageLocked() && (RunChecked() || radar->CurMode() == cmStep) &&
      onlineDrawnAtClears_[static_cast<size_t>(indx)] != chart->BackImageClears()) {
    // FollowNewestTrace fills both with strip columns, the form DrawOnlineImage expects.
    int64_t first = 0, last = 0;
    FollowNewestTrace(indx, *chart, *store, s, first, last);
    DrawOnlineImage(indx, *chart, *store, first, last);
  }

  // A replayed backup ends once its end has unchecked Run and every stored trace
  // is painted; a painter that catches up with a replay still running waits.
  if (OnlinePaintThread && OnlinePaintThread->IsBackup && !RunChecked() && a != 0 && a == s) {
    // Cleared before the stop actions run, so that they are started once per replay.
    OnlinePaintThread->IsBackup = false;
    if (shell_.Run) shell_.Run->ActionsInStop();
  }
}

// Collects the painted and received positions with the ranges of the channel and of the master, so
// that the painter decides everything in a pass from one set of values.
TView2DForm::TOnlinePositions TView2DForm::OnlinePositionsOf(TRadar& radar, const T2Dview& store,
                                                             const T2Dview& master) const {
  TOnlinePositions at;
  {
    // The reader stores a trace and then publishes the position after it while
    // it holds the radar's SectPaint: read under it, the two agree.
    std::lock_guard guard(radar.SectPaint);
    at.Painted = static_cast<int32_t>(radar.LastPaint.load());
    at.Received = static_cast<int32_t>(radar.LastRecived.load());
    at.Min = store.MinNumTraces();
    at.Max = store.MaxNumTraces();
  }
  // The master's range starts as the channel's own, which is the answer when the channel is the
  // master.
  at.MasterMin = at.Min;
  at.MasterMax = at.Max;
  if (&master != &store) {
    // The master channel grows under its own radar's lock, taken alone.
    TRadar* masterRadar = SlotRadarOf(channels_.MasterChannal);
    // The first lock was released at the end of its block, so this method does not hold two radar
    // locks together and cannot deadlock through their order. A master without a radar in its slot
    // is read without a lock.
    std::unique_lock<std::recursive_mutex> guard;
    if (masterRadar) guard = std::unique_lock(masterRadar->SectPaint);
    at.MasterMin = master.MinNumTraces();
    at.MasterMax = master.MaxNumTraces();
  }
  return at;
}

// Runs the channel's processing stages over the samples in place. A channel without a stage set
// leaves the trace as it is.
void TView2DForm::ExecuteOnlinePlugins(int32_t* trace, int32_t length, T2Dview* store) {
  if (!store || !trace || length <= 0) return;
  if (auto* stages = dynamic_cast<TOnlineStageSet*>(store->OnlineStages())) stages->ExecuteChain(trace, length);
}

// Draws the traces between the painted and the received position into the channel's strip, one
// column each, and passes them to the slice view. It then renews the zero line, adds a pending
// surface marker and copies the visible part to the chart.
void TView2DForm::PaintNewTraces(int LongTrace, int64_t /*count*/, int64_t a, TChart* chart, T2Dview* store,
                                 TRadar* radar, int indx, int64_t s, bool backward) {
  if (!chart || !store || !radar || indx < 0 || indx >= kChannelSlots) return;
  SetProportionalCoefic(store);
  TSettingData& settings = *store->Settings();
  const int64_t minTrace = settings.GetMinTrace();
  const int64_t maxTrace = settings.GetMaxTrace();
  // The distance that PaintRun turns into a run of traces: painted 10 and received 15 give 4,
  // painted 15 and received 10 give 6.
  int64_t k = std::llabs(s - a - 1);
  // True when the received position lies strictly between the range ends, so the device moves over
  // ground already recorded.
  bool inside = minTrace < s && s < maxTrace;
  // Step mode measures from the start of the range, so the run covers the recorded part anew: with
  // a minimum of 0 and a position of 50, the distance is 49. Clearing inside keeps the test below
  // from skipping it.
  if (radar->CurMode() == cmStep) {
    k = std::llabs(s - minTrace - 1);
    inside = false;
  }

  // The strips grow before the strip and its row pointers are fetched below, because resizing a
  // bitmap can move its rows.
  OnlineStrips.GrowFor(s);

  int64_t first = 0, last = 0;
  FollowNewestTrace(indx, *chart, *store, s, first, last);
  if (indx == channels_.NumActiveView) EditValueList();

  TBitmap* strip = OnlineStrips.Full[static_cast<size_t>(indx)].get();
  // L is the part that can be drawn and n the part that is processed. With 512 samples and a strip
  // 256 rows high, L is 256 and n is 512; without a strip L is 0 and the slice view still gets its
  // traces. Both stay within the work array.
  const int L = std::clamp(std::min(LongTrace, strip ? strip->Height() : 0), 0, orec::WorkSamples);
  const int n = std::clamp(LongTrace, 0, orec::WorkSamples);
  // Nothing is painted when the painted position already stands at or past the end and the
  // received one lies within the range: those traces are in the strip.
  if (!(inside && maxTrace <= a) && n > 0) {
    const os::TPaintRun run = os::PaintRun(s, k, backward);
    std::vector<uint8_t*> rows;
    if (strip) {
      rows.resize(static_cast<size_t>(L));
      for (int r = 0; r < L; ++r) rows[static_cast<size_t>(r)] = strip->ScanLine(r);
    }
    std::vector<int32_t> divisors(static_cast<size_t>(n));
    // The divisors depend on the sample and the settings, not on the trace, so they are worked out
    // once for the run.
    for (int i = 0; i < n; ++i) divisors[static_cast<size_t>(i)] = dp::GetStackingDivisor(i, settings);
    // When the received position lies outside the strip's range, no columns are drawn, but the
    // traces still reach the slice view.
    const bool drawn = OnlineStrips.Range.Begin <= s && s < OnlineStrips.Range.End;
    // The trace that carries the collision mark: the last of a backward run and the first of a
    // forward one. For a run of 5 from trace 10 these are 14 and 10.
    const int64_t stripedTrace = backward ? run.First + run.Count - 1 : run.First;
    std::array<int32_t, orec::WorkSamples> work{};
    for (int64_t j = 0; j < run.Count; ++j) {
      const int64_t w = run.First + j;
      {
        // Locked for each trace anew, so the reader can store in between. The samples are copied
        // out, and the slower division and stages work on the copy without the lock.
        std::lock_guard guard(radar->SectPaint);
        const int32_t* buffer = store->IndexTraces.Trace(w);
        if (!buffer) {
          // A missing trace inside the range may still be on its way, so the flag makes the pass
          // repeat it. Outside the range there is nothing to wait for, and the run just ends.
          if (w >= store->MinNumTraces() && w < store->MaxNumTraces()) OnlineStrips.PresentEmptyIndexTrace = true;
          break;
        }
        const int copied = std::min(n, store->IndexTraces.TraceLength(w));
        std::copy_n(buffer, copied, work.begin());
        // A stored trace can be shorter than n. The rest is zeroed, as the array still holds the
        // samples of the trace before.
        std::fill(work.begin() + copied, work.begin() + n, 0);
      }
      const std::span<int32_t> trace(work.data(), static_cast<size_t>(n));
      // A trace without signal, such as a blank one for a lost trace, goes past the division and
      // the stages and stays as stored.
      if (os::HoldsSignal(trace)) {
        os::DivideByDivisors(trace, divisors);
        ExecuteOnlinePlugins(work.data(), L, store);
      }
      // 1 when a forward run has reached the upper end of the range, -1 when a backward run has
      // reached the lower end, and 0 in between.
      const int endFlag = !backward && store->PosTraces() >= store->MaxNumTraces()   ? 1
                          : backward && store->PosTraces() <= store->MinNumTraces() ? -1
                                                                                    : 0;
      // Stands before the column tests, which can skip the rest of the loop for a trace the strip
      // does not show.
      AddOnlineSliceTrace(indx, work.data(), n, endFlag);
      const int64_t column = OnlineStrips.Column(indx, w);
      if (!strip || !drawn || column < 0 || column >= strip->Width()) continue;
      // The stripes take the place of the trace's own column, and clearing the sum keeps the mark
      // to one column per batch of collisions.
      if (w == stripedTrace && radar->GetSumCollision() > 0) {
        os::DrawStripedColumn(rows, static_cast<int>(column));
        radar->ClearSumCollision();
      } else {
        os::DrawColumn(rows, static_cast<int>(column), std::span<const int32_t>(work.data(), static_cast<size_t>(L)),
                       settings.NrmCoef);
      }
    }
  }

  // The line runs from edge to edge of the top axis, which FollowNewestTrace may just have moved,
  // so its two points are set again on each run. With the topographic correction shown, the series
  // is left alone.
  if (!TopoCorrectionShown()) {
    if (TLineSeries* zero = SeriesNull_[static_cast<size_t>(indx)]) {
      const aa::TChannelScale scale{static_cast<long double>(settings.GetSpanWidth()), settings.GetOverStep(),
                                    settings.GetNullShift(), settings.GetSpeedLight()};
      const double y = static_cast<double>(aa::SampleTime(settings.GetNullShift(), scale));
      zero->Clear();
      zero->AddXY(chart->TopAxis()->Minimum(), y, QString(), clBlue);
      zero->AddXY(chart->TopAxis()->Maximum(), y, QString(), clBlue);
    }
  }
  // AddOnlineSurfaceMarker clears the flag, so one request gives one marker.
  if (topoState_.ReadyTopo) AddOnlineSurfaceMarker(*store, s);
  if (channels_.arChannalVisible[static_cast<size_t>(indx)] && (RunChecked() || radar->CurMode() == cmStep))
    DrawOnlineImage(indx, *chart, *store, first, last);
}

void TView2DForm::FollowNewestTrace(int indx, TChart& chart, T2Dview& store, int64_t s, int64_t& first,
                                    int64_t& last) {
  // Moves the top axis as little as needed to keep the received position in view, then returns the
  // visible span as strip columns.
  TChartAxis* top = chart.TopAxis();
  // The zoom as a factor: a ZoomFactor of 500 gives 2. The lower bound of 1 prevents a division by
  // zero.
  const long double g = 1000.0L / std::max(display_.ZoomFactor, 1);
  long double from = top->Minimum();
  long double to = top->Maximum();
  if (DistanceMenu->Checked()) {
    const long double position = TraceToDistView(s, indx, false);
    const long double span = to - from;
    // The span is kept and the position lands on the edge it crossed: an axis from 0 to 50 with a
    // position of 60 becomes 10 to 60.
    if (position > to || position < from) {
      if (position > to) {
        from = position - span;
        to = position;
      } else {
        from = position;
        to = position + span;
      }
      top->SetMinMax(static_cast<double>(from), static_cast<double>(to));
      if (TControlRadar::isDualFrequenceGPRDevice(file_.TypeGPRDevice)) ResizeAxisForDualFrequence(indx);
    }
    // TraceToDistView adds this device offset to its result and DistToTraceView does not take it
    // off, so it is subtracted here before converting back.
    const long double shift = static_cast<long double>(deviceX_) / 100000.0L;
    first = DistToTraceView(indx, false, from - shift);
    last = DistToTraceView(indx, false, to - shift);
  } else {
    const long double scale = g * display_.ProportionalCoefic;
    // The number of traces that fit beside the axis: 1040 pixels less 40 for the axis, at 2 pixels
    // a trace, gives 500. A scale of 0 gives 0 rather than a division by zero.
    const long double width = scale > 0 ? (chart.ClientWidth() - display_.WidthChartAxis) / scale : 0;
    if (static_cast<long double>(s) > to) {
      to = static_cast<long double>(s);
      from = to - width;
      top->SetMinMax(static_cast<double>(from), static_cast<double>(to));
    } else if (static_cast<long double>(s) < from) {
      from = static_cast<long double>(s);
      to = from + width;
      top->SetMinMax(static_cast<double>(from), static_cast<double>(to));
    }
    // Rounded outward, so that a trace cut by either edge is still included.
    first = static_cast<int64_t>(std::floor(from));
    last = static_cast<int64_t>(std::ceil(to));
  }
  (void)store;
  // Both branches end with trace numbers; the strip is addressed by columns, which can differ from
  // them.
  first = OnlineStrips.Column(indx, first);
  last = OnlineStrips.Column(indx, last);
}

// Cuts the visible columns out of the strip, stretches them into the chart's back image and draws
// the markers on top.
void TView2DForm::DrawOnlineImage(int indx, TChart& chart, T2Dview& store, int64_t first, int64_t last) {
  TBitmap* strip = OnlineStrips.Full[static_cast<size_t>(indx)].get();
  TBitmap* visible = OnlineStrips.Visible[static_cast<size_t>(indx)].get();
  if (!strip || !visible || strip->Empty()) return;
  const int L = std::min(store.Settings()->GetLongTrace(), strip->Height());
  // The channel's start shift in traces of the master, which moves the image sideways in the
  // chart.
  const int64_t offset = DistToMasterTrace(GetStartXShiftSpan(indx));
  const os::TVisibleColumns columns = os::VisibleColumns(first, last, store.NumTraces(), offset, strip->Width());
  if (columns.Width <= 0 || L <= 0) return;
  os::CopyColumns(*strip, columns.First, columns.Width, L, *visible);
  if (!chart.TryLockBackImage()) {
    // The complement can never equal the counter itself, so the next pass sees a mismatch in
    // PaintOnlineThreadRadar and draws again, even without a new trace.
    onlineDrawnAtClears_[static_cast<size_t>(indx)] = ~chart.BackImageClears();
    return;
  }
  onlineDrawnAtClears_[static_cast<size_t>(indx)] = chart.BackImageClears();
  try {
    const long double g = 1000.0L / std::max(display_.ZoomFactor, 1);
    const long double ztm = display_.ZoomToMasterDistance_[static_cast<size_t>(indx)];
    // The left edge in pixels: an offset of 30 traces at a zoom factor of 2, with both other
    // factors 1, gives 60.
    const int x = RoundToInt32(g * display_.ProportionalCoefic * static_cast<long double>(offset) * ztm);
    const int width = RoundToInt32(ztm * display_.ProportionalCoefic * g * columns.Width);
    const int height = RoundToInt32(g * L * ztm);
    StretchOnlineBmp(*chart.BackImage(), x, width, height, *visible);
    // The markers get pixels per sample and per column from the rounded image size, so they stay
    // aligned with the stretched picture. 512 samples on 1024 pixels make 2.
    PaintMarkersOnline(indx, columns.First, static_cast<double>(height) / L, static_cast<double>(width) / columns.Width,
                       L, 0, columns.First + columns.Width);
  } catch (const std::exception&) {
    // A bitmap that could not be had: this pass shows the previous image, and
    // the next one tries again.
    onlineDrawnAtClears_[static_cast<size_t>(indx)] = ~chart.BackImageClears();
  }
  // Reached after an exception too, so the back image does not stay locked and block later passes.
  chart.UnlockBackImage();
  chart.Invalidate();
}

// The two work bitmaps are created at the first call and kept, which saves making them anew for
// each pass.
void TView2DForm::StretchOnlineBmp(TBitmap& target, int x, int width, int height, TBitmap& source) {
  if (!onlineScratch_) onlineScratch_ = std::make_unique<TBitmap32>();
  if (!onlineResampled_) onlineResampled_ = std::make_unique<TBitmap32>();
  const bool simple = shell_.Run && shell_.Run->SimpleStretchPaint();
  os::StretchOnline(source, target, x, width, height, simple, *onlineScratch_, *onlineResampled_);
}

// Draws the surface and object markers of one channel over the online image. first and right are
// strip columns, top and bottom are samples.
void TView2DForm::PaintMarkersOnline(int channel, int first, double scaleY, double scaleX, int bottom, int top,
                                     int right) {
  const T2Dview* store = GetView2DByIndx(channel);
  TChart* chart = GetChartByIndx(channel);
  if (!store || !chart) return;
  const TSettingData& settings = *store->Settings();
  TCanvas& canvas = *chart->BackImage()->Canvas();
  // The canvas belongs to the chart, so the brush colour is remembered here and put back at the
  // end.
  const TColor brush = canvas.Brush()->Color();
  // Surface markers are drawn near the top of the picture, and only when sample 10 lies within the
  // part shown.
  if (markerState_.ShowSurfaceMarkers && settings.SurfaceMarkersArray && top < 10 && 10 < bottom) {
    const TSurfeMarkersData& marks = *settings.SurfaceMarkersArray;
    for (int i = 0; i < marks.Count(); ++i) {
      const TSurfaceMarker* mark = marks.GetSurfaceMarker(i);
      const int64_t t = OnlineStrips.Column(channel, mark->GetNumTrace());
      // Both bounds are exclusive: a marker exactly on the first column is left out.
      if (!(first < t && t < right)) continue;
      // With first at 100, a marker at column 150 and 2 pixels a column, X is 100.
      const int X = RoundToInt32(static_cast<long double>(t - first) * scaleX);
      DrawSurfaceMarkerGlyph(canvas, X, mark->GetComment(), markerState_.ShowComentsSurfaceMarkers, false);
    }
  }
  if (markerState_.ShowObjectMarkers && settings.ObjectMarkersArray) {
    const TObjectMarkersData& marks = *settings.ObjectMarkersArray;
    for (int i = 0; i < marks.Count(); ++i) {
      const TObjectMarker* mark = marks.GetObjectMarker(i);
      const int64_t t = OnlineStrips.Column(channel, mark->GetNumTrace());
      const int sample = mark->GetNumSample();
      // An object marker has a depth as well, so its sample must also lie strictly between top and
      // bottom.
      if (!(first < t && t < right && top < sample && sample < bottom)) continue;
      const int X = RoundToInt32(static_cast<long double>(t - first) * scaleX);
      const int Y = RoundToInt32(static_cast<long double>(sample - top) * scaleY);
      DrawObjectMarkerGlyph(canvas, X, Y, mark->GetColor(), mark->GetComment(), markerState_.ShowComentsObjectMarkers,
                            false);
    }
  }
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(brush);
}

// Puts a surface marker at the received position and rebuilds what depends on the markers.
void TView2DForm::AddOnlineSurfaceMarker(T2Dview& store, int64_t s) {
  TSettingData& settings = *store.Settings();
  if (settings.SurfaceMarkersArray) {
    TSurfeMarkersData& marks = *settings.SurfaceMarkersArray;
    // The name uses the count before the marker is added, so the fourth marker is called "S3".
    marks.Add(0, static_cast<int32_t>(s), QStringLiteral("S") + QString::number(marks.Count()));
    // Sorted before the calls below, which work from the complete marker list.
    marks.Sort();
  }
  GPSarrayToMetres();
  RebuildObjectsTrees();
  topoState_.ReadyTopo = false;
}

// ---- Position cursor, indicator and wheel cursor ------------------------------------------------

void TView2DForm::RefreshPositionSeries(int NumRadar, int numCollision, bool PaintOnline) {
  // A closing window is left alone. The method places the position line of chart NumRadar at the
  // master channel's position, scrolling when that leaves the visible axis.
  if (shell_.Layout->isCloseChild()) return;
  if (NumRadar < 0 || NumRadar >= kChannelSlots || !channels_.arChannalVisible[static_cast<size_t>(NumRadar)]) return;
  if (const TControlRadar* set = shell_.Radars->ControlRadar()) channels_.MasterChannal = set->GetMasterChannal();
  const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  TChart* masterChart = GetChartByIndx(channels_.MasterChannal);
  if (!master || !masterChart) return;
  const int64_t pos = master->PosTraces();
  display_.predPosTraces = static_cast<int>(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX));

  // RefreshAndPaintWheelHandler passes -100. The painter passes a trace count, so the Run command
  // is not enabled or disabled from a paint pass.
  if (numCollision == -100 && shell_.Run) {
    display_.AutOfRange = Outside(pos, master->MinNumTraces(), master->MaxNumTraces());
    // The command's enabled state also serves as the memory of the last call: compared with the
    // new range test, it shows whether the cursor has just crossed an end. It must be read before
    // it is set below.
    const bool runEnabled = shell_.Run->RunActionEnabled();
    TFont* left = masterChart->LeftAxis()->LabelsFont();
    TFont* right = masterChart->RightAxis()->LabelsFont();
    if (!display_.AutOfRange && !runEnabled) {
      // The cursor has come back into the recorded range.
      const bool keepBold = SameFileExt(Caption(), QStringLiteral(".frn"));
      for (TFont* font : {left, right}) {
        font->SetColor(clBlack);
        if (!keepBold) font->SetStyle({});
      }
    } else if (display_.AutOfRange && runEnabled) {
      // The cursor has just left it: the axis on that side turns red.
      TFont* font = pos < master->MinNumTraces() ? left : right;
      // The font is changed and the sound played only while the axis is still black, so a cursor
      // that stays outside does not repeat them.
      if (font->Color() == clBlack) {
        font->SetColor(kRed);
        font->SetStyle(TFontStyles{fsBold});
        PlayWaveResource(QStringLiteral("SND2"));
      }
    }
    shell_.Run->SetRunActionEnabled(!display_.AutOfRange);
    shell_.Run->SetBindingActionEnabled(!display_.AutOfRange);
  }

  // The start shift divided by 100000 is in metres, and is turned into traces of the master.
  const int64_t o = DistToMasterTrace(static_cast<long double>(master->Settings()->GetStartXShift()) / 100000.0L);
  long double v = 0;
  if (DistanceMenu->Checked()) {
    v = TraceToDistView(pos - o, channels_.MasterChannal, false);
    if (shell_.Run) shell_.Run->DispCmCursor(FloatToStrF(v, ffFixed, 15, 2));
  } else {
    if (shell_.Run) shell_.Run->DispCmCursor(QString::number(pos));
    v = static_cast<long double>(pos - o);
  }

  TChartAxis* top = masterChart->TopAxis();
  const long double minimum = top->Minimum();
  const long double maximum = top->Maximum();
  // An overshoot below 0.1 nudges the scroll bar by two small steps; a larger one jumps to the
  // position. During online painting the follow-up redraw is left out.
  if (v < minimum) {
    if (minimum - v < 0.1L) {
      HorScrollBar->SetPosition(std::max(HorScrollBar->Min(), HorScrollBar->Position() - 2 * HorScrollBar->SmallChange()));
    } else {
      MoveScrollBarPositionToPosTrace();
    }
    if (!PaintOnline) RunAfterChangeScrollBars();
  } else if (v > maximum) {
    if (v - maximum < 0.1L) {
      HorScrollBar->SetPosition(std::min(HorScrollBar->Max(), HorScrollBar->Position() + 2 * HorScrollBar->SmallChange()));
      if (!PaintOnline && HorScrollBar->Position() == HorScrollBar->Max()) RunAfterChangeScrollBars();
    } else {
      MoveScrollBarPositionToPosTrace();
      if (!PaintOnline) RunAfterChangeScrollBars();
    }
  }
  // The axis limits are read again because the scrolling may have moved them. The clamp keeps the
  // line at the chart's edge when the position is still beyond it.
  v = std::clamp(v, static_cast<long double>(top->Minimum()), static_cast<long double>(top->Maximum()));
  if (TLineSeries* position = PositionSeries_[static_cast<size_t>(NumRadar)]) {
    TChart* chart = GetChartByIndx(NumRadar);
    position->Clear();
    position->AddXY(static_cast<double>(v), 0);
    position->AddXY(static_cast<double>(v), chart ? chart->LeftAxis()->Maximum() : 0);
    if (chart) chart->Invalidate();
  }
  // The simple page's marker buttons follow the position.
  if (shell_.Layout->SimpleMode()) UpdateSimpleMarkerButtons(false);
}

// Shows on the button panel that the recording is alive: a speed bar for wheel modes, a change of
// colour for continuous mode. In cursor mode it moves the position instead.
void TView2DForm::PaintIndicator(TRadar* Radar) {
  const TControlRadar* set = shell_.Radars->ControlRadar();
  TRadar* master = set ? set->GetMasterRadar() : nullptr;
  if (!master || !Radar) return;
  switch (master->CurMode()) {
    case cmWheel:
    case cmBiDirectionalWheel:
      if (Radar->ModeRadar() != TRadarRole::slave) {
        // The speed bar: full at 14, empty at 0.
        const int unit = ButtonPanel->Height() / 14;
        // With a panel 140 pixels high a unit is 10, so a speed of 5 puts the top at 90 and a
        // speed of 14 or more at 0. The bar is filled from there to the bottom.
        OnlineStrips.IndicatorTop = (14 - std::min<int>(Radar->MaxSpeedLimit(), 14)) * unit;
        ButtonPanel->SetColor(clBtnFace);
        ButtonPanel->Invalidate();
      }
      // The peak is kept and then reset, so each pass shows the highest speed since the one
      // before.
      Radar->LastMaxSpeedLimit = Radar->MaxSpeedLimit();
      Radar->SetMaxSpeedLimit(0);
      break;
    case cmCont: {
      const TColor colour = ButtonPanel->Color();
      // The neutral button colour and green turn yellow, and other colours turn green, so the
      // panel blinks from pass to pass.
      ButtonPanel->SetColor(colour == kGreen || colour == clBtnFace ? kYellow : kGreen);
      break;
    }
    case cmCursor: WheelHandler(); break;
    default: break;
  }
}

void TView2DForm::WheelHandler() {
  if (shell_.Layout->isCloseChild()) return;
  const TControlRadar* set = shell_.Radars->ControlRadar();
  TRadar* master = set ? set->GetMasterRadar() : nullptr;
  if (!master) return;
  // Taking and clearing the ticks in one step loses none that a reader thread adds meanwhile.
  const int32_t t = master->CurWheelTicks.exchange(0);
  // With GPS in use, no recording and the full layout, the ticks are taken but do not move the
  // channels.
  const bool held =
      !shell_.Recording->RadarStarted() && master->GPSstate() != gpsNone && !shell_.Layout->SimpleMode();
  if (!held) {
    for (int i = 0; i < kChannelSlots; ++i) {
      T2Dview* store = GetView2DByIndx(i);
      if (!channels_.arChannalVisible[static_cast<size_t>(i)] || !store || !GetChartByIndx(i)) continue;
      // The sign follows the channel's direction: 5 ticks move a channel at 40 to 45, or to 35
      // when it runs back.
      store->SetPosTraces(store->PosTraces() + (store->Settings()->GetDirection() == back ? -t : t));
    }
  }
  if (t != 0) RefreshAndPaintWheelHandler();
}

void TView2DForm::RefreshAndPaintWheelHandler() {
  const TControlRadar* set = shell_.Radars->ControlRadar();
  const TRadar* master = set ? set->GetMasterRadar() : nullptr;
  if (master && (master->CurMode() == cmCont || master->CurMode() == cmCursor)) {
    ButtonPanel->SetColor(ButtonPanel->Color() == kYellow ? kGreen : kYellow);
    ButtonPanel->Repaint();
  }
  for (int i = 0; i < kChannelSlots; ++i)
    if (channels_.arChannalVisible[static_cast<size_t>(i)]) RefreshPositionSeries(i, -100, false);
}

// Sets the painted position one trace off the received one, so that the next pass finds a
// difference and paints. Unpainted traces already make such a difference, so then nothing is
// changed.
void TView2DForm::ShiftLastPaint(int indx) {
  TRadar* radar = SlotRadarOf(indx);
  const T2Dview* store = GetView2DByIndx(indx);
  if (!radar || !store) return;
  const int64_t received = radar->LastRecived;
  if (radar->LastPaint != received) return;
  const int64_t lo = store->MinNumTraces(), hi = store->MaxNumTraces();
  // The neighbour depends on the direction, and the other side is used when the first lies outside
  // the range. With a range of 0 to 100, direction 1 and a received position of 100, 101 is
  // outside and 99 is taken.
  const int64_t preferred = GetDirection() == 1 ? received + 1 : received - 1;
  const int64_t other = GetDirection() == 1 ? received - 1 : received + 1;
  if (!Outside(preferred, lo, hi)) radar->LastPaint = preferred;
  else if (!Outside(other, lo, hi)) radar->LastPaint = other;
  else radar->LastPaint = received;
}

// Asks for a repaint of the visible channels by way of ShiftLastPaint; the drawing itself is done
// by the next paint pass.
void TView2DForm::RefreshOnlineStrip() {
  if (!shell_.Recording->RadarStarted()) return;
  for (int i = 0; i < kChannelSlots; ++i)
    if (channels_.arChannalVisible[static_cast<size_t>(i)]) ShiftLastPaint(i);
}

// ---- Preparing a recording ------------------------------------------------------------------------

void TView2DForm::PrepareForRunning() {
  TControlRadar* set = shell_.Radars->ControlRadar();
  const bool radars = set && set->GetCountPluginRadars() > 0;
  // These flags let each stop be posted once per recording. Left set from the last recording, they
  // would keep the new one from being stopped.
  storeStopPosted_ = false;
  gpsGuardPosted_ = false;
  autoStopPosted_ = false;
  storedChannels_ = 0;
  profileFull_ = false;
  {
    std::lock_guard guard(onlineLock_);
    blankUntold_ = 0;
    blankFilledUntold_ = false;
  }
  blankFilledProfile_ = 0;
  // A negative top means that no speed bar is painted until PaintIndicator sets one.
  OnlineStrips.IndicatorTop = -1;
  if (radars) {
    const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
    // Set before the loop, which copies channel 0's wheel step to the other channels.
    if (master && master->Settings()->GetTopoType() == ttGPS && View2D_[0]) View2D_[0]->Settings()->SetWheelStep(25);
  }
  const TSettingData* zero = View2D_[0] ? View2D_[0]->Settings() : nullptr;
  for (int indx = 0; indx < kChannelSlots; ++indx) {
    T2Dview* store = GetView2DByIndx(indx);
    TChart* chart = GetChartByIndx(indx);
    if (!store || !chart) continue;
    TSettingData& settings = *store->Settings();
    if (TRadar* radar = SlotRadarOf(indx)) {
      // Both positions start alike, so the first pass does not take the existing traces for new
      // ones.
      radar->LastPaint = store->PosTraces();
      radar->LastRecived = store->PosTraces();
    }
    // A resumed recording's reader takes the unit's traces while this runs and
    // reads the channel's topography type: it is written only where it changes.
    if (settings.GetRunMode() != rmWheel && settings.GetTopoType() != ttNil) settings.SetTopoType(ttNil);
    if (indx == 0) {
      const TRadar* radar = SlotRadarOf(0);
      // Must be read before the page is switched below. The panel is refitted only when the GPS
      // page is being left.
      const bool wasGpsPage = LeftPageControl->ActivePageIndex() == kGpsPageIndex;
      if (radar && radar->GPSstate() != gpsNone) {
        LeftPageControl->SetWidth(463);
        FormResize(nullptr);
        LeftPageControl->SetActivePageIndex(kGpsPageIndex);
        FitLeftPageControl();
      } else {
        LeftPageControl->SetActivePageIndex(0);
        if (wasGpsPage) FitLeftPageControl();
      }
    } else if (zero) {
      // The other channels take over channel 0's settings. The loop reaches channel 0 first, so
      // its topography type is already settled when it is copied.
      settings.SetRunMode(zero->GetRunMode());
      settings.SetTopoType(zero->GetTopoType());
      settings.SetWheelMult(zero->GetWheelMult());
      settings.SetWheelStep(zero->GetWheelStep());
      settings.SetSpanIndex(zero->GetSpanIndex());
      settings.SetSpeedLight(zero->GetSpeedLight());
      settings.SetOverStep(zero->GetOverStep());
      settings.SetDirection(zero->GetDirection());
      settings.SetComments(zero->GetComments());
    }
    auto& visible = OnlineStrips.Visible[static_cast<size_t>(indx)];
    // Created for the first recording and kept for later ones; the size and palette are renewed
    // below each time.
    if (!visible) {
      visible = std::make_unique<TBitmap>();
      visible->SetPixelFormat(pf8bit);
      visible->Canvas()->Pen()->SetStyle(psClear);
      visible->Canvas()->Brush()->SetColor(static_cast<TColor>(0x7F7F7F));
    }
    OnlineStrips.StripFor(indx, settings.GetLongTrace());
    HorScrollBar->SetEnabled(false);
    VertScrollBar->SetEnabled(false);
    // Waiting window messages are handled here, so other handlers of this window can run between
    // two channels.
    Application->ProcessMessages();
    PaintToScreen(indx);
    visible->SetSize(10, settings.GetLongTrace());
    visible->SetPalette(PalMaker1->GetPal());
    // The visible bitmap has 8-bit pixels that stand for palette entries, so strip and visible
    // part need the same palette to show the same colours.
    OnlineStrips.Full[static_cast<size_t>(indx)]->SetPalette(PalMaker1->GetPal());
  }
  if (View2D_[0] && View2D_[0]->NumTraces() < 20) Zoom();
  ShowInfo();
  Panel5->SetAlign(alClient);
  const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  // The distance axis is offered only when the master's topography type gives distances; otherwise
  // the axis counts traces.
  const bool byDistance = master && orec::IsDistanceTopoType(master->Settings()->GetTopoType());
  DistanceMenu->SetEnabled(byDistance);
  TracesMenu->SetChecked(!DistanceMenu->Enabled());
  SetTitleTopAxes();
  InitOnlinePlugin();
  ApplySimpleStretch();
}

// Prepares the stage chain of each channel in view, before ExecuteOnlinePlugins runs it on the
// first trace.
void TView2DForm::InitOnlinePlugin() {
  for (int i = 0; i < channels_.CountChannalView && i < kChannelSlots; ++i)
    if (T2Dview* store = GetView2DByIndx(i))
      if (auto* stages = dynamic_cast<TOnlineStageSet*>(store->OnlineStages())) stages->InitChain();
}

void TView2DForm::GetOnlinePlaginsParameters() {
  for (T2Dview* store : View2D_)
    if (store) store->ReadOnlinePlaginsParameters();
}

// ---- Conversions and small members -------------------------------------------------------------

int64_t TView2DForm::DistToMasterTrace(long double m) const {
  // Without a master channel the result is 0, so the shift drops out.
  const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  return master ? dp::MetresToTraces(m, master->Settings()->GetMeasureStep()) : 0;
}

// The measure step is in millimetres: trace 200 at a step of 50 is 10 metres, to which the device
// offset is added.
long double TView2DForm::TraceToDistView(int64_t trace, int channel, bool proportional) const {
  const T2Dview* store = GetView2DByIndx(channel);
  if (!store) return 0;
  long double m = static_cast<long double>(trace) * store->Settings()->GetMeasureStep() / 1000.0L;
  if (proportional && MetreMode(proportional_) && display_.ProportionalCoefic != 0) m /= display_.ProportionalCoefic;
  return m + static_cast<long double>(deviceX_) / 100000.0L;
}

// The way back from metres to a trace, without the device offset: 10 metres at a step of 50 give
// trace 200. A step of 0 gives 0 instead of a division by zero.
int64_t TView2DForm::DistToTraceView(int channel, bool proportional, long double m) const {
  const T2Dview* store = GetView2DByIndx(channel);
  if (!store) return 0;
  const long double step = store->Settings()->GetMeasureStep() / 1000.0L;
  if (!(step != 0)) return 0;
  if (proportional && MetreMode(proportional_)) m *= display_.ProportionalCoefic;
  return Round(m / step);
}

// Channel 0 speaks for the window, as PrepareForRunning copies its direction to the others.
int TView2DForm::GetDirection() const {
  const T2Dview* store = View2D_[0];
  return store ? static_cast<int>(store->Settings()->GetDirection()) : 0;
}

// 1 means back and any other value forth. The direction is set in each channel, so that they move
// together, and then saved.
void TView2DForm::SetDirection(int NewDirection) {
  for (T2Dview* store : View2D_)
    if (store) store->Settings()->SetDirection(NewDirection == 1 ? back : forth);
  SaveDefault();
}

void TView2DForm::FitLeftPageControl() {
  // A panel of zero width is hidden, and giving it a width would bring it back.
  if (LeftPageControl->Width() <= 0) return;
  LeftPageControl->SetWidth(LeftPageControl->ActivePage() == GPSTabSheet ? 463 : 270);
  FormResize(nullptr);
  ResizeAxis();
  // Cleared first, so that PaintAllScreen starts from a window that counts as not painted.
  display_.WasPaint = false;
  PaintAllScreen();
}

// ---- The paint thread and the reader threads' messages -----------------------------------------

void TView2DForm::WMSysCommand(TMessage& Message) {
  // Windows uses the low four bits of this parameter itself, so they are masked off before
  // comparing with the SC_ values.
  const WPARAM command = Message.WParam & 0xFFF0;
  // While a recording runs every window's frame stays as it is; the user's
  // close of one is told why.
  if (shell_.Recording->RadarStarted()) {
    if (command == SC_CLOSE && !(Application && Application->EndingForSignal())) TellNoCloseWhileRecording();
    return;
  }
  // The close button, Ctrl+F4 and the window menu's Close are the user's.
  if (command == SC_CLOSE) {
    CloseByUser();
    return;
  }
  // Commands other than close, minimize and maximize go to the default handler unchanged. The two
  // size commands are followed by a new zoom, as the chart's size has changed.
  if (command != SC_MINIMIZE && command != SC_MAXIMIZE) {
    DefaultHandler(Message);
    return;
  }
  if (!shell_.Layout->StartResize()) DefaultHandler(Message);
  if (!shell_.Layout->isCloseChild()) Zoom();
}

void TView2DForm::WMMdiDestroy(TMessage& Message) {
  if (!shell_.Layout->StartResize()) DefaultHandler(Message);
}

// Connects the messages of the reader and paint threads with their handlers, which run on the
// user-interface thread, and then starts the painter.
void TView2DForm::CreateOnlinePaint() {
  // A recording window keeps its place and size while it records.
  SetMessageHandler(WM_SYSCOMMAND, [this](TMessage& message) { WMSysCommand(message); });
  SetMessageHandler(WM_MDIDESTROY, [this](TMessage& message) { WMMdiDestroy(message); });
  SetMessageHandler(WM_ONLINESTEPEND, [this](TMessage&) { OnlineStepEnded(); });
  SetMessageHandler(WM_ONLINENMEA, [this](TMessage&) { TakePendingNmea(); });
  SetMessageHandler(WM_ONLINESTORED, [this](TMessage&) { MarkRecorded(); });
  SetMessageHandler(WM_ONLINESTORESTOP, [this](TMessage& message) {
    const int channel = static_cast<int>(message.WParam);
    ShowMessage(Format(LoadResString(message.LParam ? SRecordingOutOfMemory : SRecordingRangeEnded), {channel}));
    // Asked after the box has closed, as the recording may have ended while it was open.
    if (RunChecked()) shell_.Run->StopRecording();
  });
  // The painter's stops: the Run command's own, which takes every trace the
  // radars sent before their stop and saves the recording whole; the message
  // after it, so that no box waits for a click while the radars record on.
  SetMessageHandler(WM_ONLINEGPSGUARD, [this](TMessage&) {
    if (RunChecked()) shell_.Run->StopRecording();
    ShowMessage(LoadResString(SGpsNotSynchronized));
  });
  SetMessageHandler(WM_ONLINEBLANKS, [this](TMessage&) { TellBlankTraces(); });
  SetMessageHandler(WM_ONLINEAUTOSTOP, [this](TMessage&) {
    // A recording that ended before this message was handled needs neither a stop nor a report.
    if (!RunChecked()) return;
    shell_.Run->StopRecording();
    // Blank traces that took the room left: the user learns the stop is theirs.
    // The stop took every trace the units sent before it: what the profile
    // holds past the limit is told too.
    const int64_t blank = blankFilledProfile_.load();
    const int limit = static_cast<int>(os::AutoStopTraces);
    // Counted after the stop, which may have added traces: with 30003 held and a limit of 30000, 3
    // are past it.
    const int64_t held = View2D_[0] ? View2D_[0]->NumTraces() : 0;
    const int64_t past = held - os::AutoStopTraces;
    QString why;
    const bool oneBlank = blank == 1;
    if (past > 0)
      why = blank > 0 ? Format(LoadResString(oneBlank ? SProfileFilledByGapPassedOne : SProfileFilledByGapPassed),
                               {limit, blank, held, past})
                      : Format(LoadResString(SProfileLimitPassed), {limit, held, past});
    else
      why = blank > 0 ? Format(LoadResString(oneBlank ? SProfileFilledByGapOne : SProfileFilledByGap), {limit, blank})
                      : Format(LoadResString(SProfileLimitReached), {limit});
    shell_.Run->ReportRecordingStopped(why);
  });
  // The speed bar of a wheel recording: red from OnlineStrips.IndicatorTop to the bottom of
  // the "<" strip.
  ButtonPanel->OnPaint = [this](TObject*) {
    // PrepareForRunning sets -1, so the panel stays without a bar until the first wheel indicator.
    if (OnlineStrips.IndicatorTop < 0) return;
    TCanvas& canvas = *ButtonPanel->Canvas();
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(kRed);
    canvas.FillRect(Rect(0, OnlineStrips.IndicatorTop, ButtonPanel->Width(), ButtonPanel->Height()));
  };
  // The thread comes last, when the handlers for its messages are in place.
  OnlinePaintThread.reset(new TOnlinePaintThread(this));
  OnlinePaintThread->AfterConstruction();
}

void TView2DForm::FreeOnlinePaint() {
  // May be called without a painter, or a second time, and then does nothing.
  if (!OnlinePaintThread) return;
  // The owner is taken away before the thread is asked to end, so that it has no window to paint
  // while it is being shut down and released.
  OnlinePaintThread->SetOwner(nullptr);
  OnlinePaintThread->Terminate();
  OnlinePaintThread.reset();
}
