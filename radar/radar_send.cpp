// Sending commands: the reply wait, the reply timer and its expiry.

#include "radar/radar.h"

#include "platform/ui/application.h"
#include "radar/comm_thread.h"
#include "radar/packet_codes.h"
#include "radar/parent_thread.h"
#include "radar/radar_hooks.h"
#include "radar/radar_link_state.h"
#include "radar/reply_timers.h"

#include <chrono>
#include <thread>

namespace {

// How long a reply wait serves messages at most before it looks at its reply again.
constexpr std::chrono::milliseconds kReplyWaitRound{50};

}  // namespace

bool TRadar::WaitForReply() {
  const std::shared_ptr<const std::atomic<bool>> alive = alive_;
  // Served messages may destroy the radar: look at the token before touching it.
  while (*alive && TimerId != 0 && !NeedBreak) {
    if (IsMainThread() && Application) {
      // A unit that streams faster than its traces are shown never leaves the
      // queue empty: the wait looks at its reply between rounds all the same.
      Application->ProcessMessages(kReplyWaitRound);
    } else {
      std::this_thread::yield();
    }
  }
  return *alive;
}

TRadar::TArmResult TRadar::ArmReplyTimer(uint8_t code) {
  std::lock_guard guard(timerLock_);
  if (TimerId != 0) return arBusy;
  const uint32_t id = AddReplyTimer([](uint32_t timerId) { RadarTimerProc(timerId); });
  if (id == 0) return arNoTimer;
  curCmd = code;
  TimerId = id;
  return arArmed;
}

TRadar::TReplyClaim TRadar::ClaimReplyWait(uint8_t code, bool waitForIdle, uint32_t* id) {
  for (;;) {
    if (waitForIdle && !WaitForReply()) return rcGone;
    if (NeedBreak) return rcUnarmed;
    switch (ArmReplyTimer(code)) {
      case arArmed:
        if (id) *id = TimerId;
        return rcArmed;
      case arNoTimer: return rcUnarmed;  // nobody could end the wait: the command goes without one
      case arBusy:
        // Another sender armed between the wait and this step: its reply comes first.
        if (!waitForIdle) return rcBusy;
        break;
    }
  }
}

void TRadar::CancelReplyWait() {
  std::lock_guard guard(timerLock_);
  if (TimerId == 0) return;
  StopReplyTimer(TimerId);
  TimerId = 0;
}

TReplyWaitEnd TRadar::EndReplyWait(uint8_t replyCode) {
  uint32_t id = 0;
  const TReplyWaitEnd end = StopReplyTimerFor(replyCode, true, &id);
  if (end == rwEnded) ReleaseReplyWait(id);
  return end;
}

TReplyWaitEnd TRadar::StopReplyTimerFor(uint8_t replyCode, bool timerMustRun, uint32_t* stoppedId) {
  std::lock_guard guard(timerLock_);
  const uint32_t id = TimerId;
  if (stoppedId) *stoppedId = id;
  if (static_cast<uint8_t>(curCmd + 1) != replyCode || !ReplyEndsWait(replyCode)) return rwOtherCommand;
  if (id == 0) return timerMustRun ? rwOtherCommand : rwTimerNotStopped;
  return StopReplyTimer(id) ? rwEnded : rwTimerNotStopped;
}

void TRadar::ReleaseReplyWait(uint32_t id) {
  std::lock_guard guard(timerLock_);
  if (TimerId == id) TimerId = 0;
}

void TRadar::ReplyTimedOut(uint32_t id) {
  const uint8_t command = curCmd;
  WriteStrToLog(QStringLiteral("%1\t Not received request #%2 %1").arg(id).arg(GetCommandName(command)));
  if (command == bcpGetMSmode) {
    // No answer to the mode query: the radar works alone.
    SetModeRadar(TRadarRole::single);
    NewViewChannalCount = 1;
    WriteStrToLog(QStringLiteral("ModeRadar=%1").arg(static_cast<int>(ModeRadar())));
  } else if (command == bcpGetMasterSlaveStt) {
    // No answer to the channel query: the radar numbers itself.
    const uint8_t channel = AutoNumChannalRadar.fetch_add(1);
    SetNumChannalRadar(channel);
    if (shell_.Flags) shell_.Flags->SetCountRadarFromMaster(static_cast<uint8_t>(channel + 1));
    SetCountRadarInArray(1);
    SetXshift(0);
    SetYshift(0);
    SetZeroOffset(0);
    WriteStrToLog(QStringLiteral("Auto NumChannalRadar=%1").arg(channel));
  } else if (command == bcpStart || command == bcpResumeTransfer) {
    // No answer to the start: the unit's traces are the start's from here.
    TraceNumbering.StartAnswered();
  }
  std::lock_guard guard(timerLock_);
  if (TimerId == id) TimerId = 0;
}

void RadarTimerProc(uint32_t id) {
  const IRadarSetView* set = RadarSetView();
  const TRadar* first = set ? set->SlotRadar(0) : nullptr;
  if (!StopReplyTimer(id)) {
    if (first) first->WriteStrToLog(QStringLiteral("Can not kill timer %1").arg(id));
    return;
  }
  TRadar* radar = FindRadarByTimerId(id);
  if (!radar) {
    // The radar went, or it gave the reply up (a failed write): nobody waits for this
    // timer, and the radar in slot 0 may well wait for its own.
    if (first) first->WriteStrToLog(QStringLiteral("No responsible timer %1").arg(id));
    return;
  }
  radar->ReplyTimedOut(id);
}

std::optional<std::vector<uint8_t>> TRadar::BuildCommandPacket(uint8_t code, uint8_t sizeParam, const void* param) {
  TPacketWriter packet(code);
  switch (code) {
    case bcpLoadData: LoadDataBlock(packet); break;
    case bcpLoad_Steck_Curve: LoadSteckingCurve(packet); break;
    case bcpLoadFileHeader: LoadFileHeader(packet); break;
    default: break;
  }
  AppendCommandParams(packet, sizeParam, param);
  // A settings container near 64 KiB would overflow the 16-bit length.
  std::optional<std::vector<uint8_t>> bytes = packet.Finish();
  if (!bytes) WriteStrToLog(QStringLiteral("Packet too long, not sent: ") + GetCommandName(code));
  return bytes;
}

bool TRadar::FrameAndQueue(uint8_t code, uint8_t sizeParam, const void* param, uint32_t waitId) {
  // The unit has its whole time to answer from when the command left: a sender
  // held up on its way to the port (a busy lock, a thread the machine did not
  // run) does not use it up. The serial transport has written the packet when
  // QueuePacket returns; the TCP reader starts the time again once it sent the
  // queue. Whatever happens on the way, the wait gets its time: nobody waits for
  // a reply forever.
  struct TCountDown {
    uint32_t id;
    ~TCountDown() {
      if (id != 0) CountDownReplyTimer(id, ReplyTimeoutMs);
    }
  } const countDown{waitId};
  const std::optional<std::vector<uint8_t>> packet = BuildCommandPacket(code, sizeParam, param);
  if (!packet) {
    // Nothing goes out, so no reply will come.
    if (waitId != 0) CancelReplyWait();
    return false;
  }
  if (waitId != 0) unsentWait_ = waitId;
  QueuePacket(*packet);
  return true;
}

void TRadar::QueueSent() {
  const uint32_t id = unsentWait_.exchange(0);
  if (id != 0 && TimerId == id) CountDownReplyTimer(id, ReplyTimeoutMs);
}

bool BuildAndSendPacket(uint8_t code, uint8_t sizeParam, const void* param, TRadar& radar, bool startsSlaveAnew) {
  uint32_t id = 0;
  if (!IsNoWaitCode(code) && radar.ClaimReplyWait(code, true, &id) == TRadar::rcGone) return false;
  // The master's traces released while the start waited for the reply before
  // it were measured before the slave runs.
  if (startsSlaveAnew) SlaveStartsAnew(radar);
  return radar.FrameAndQueue(code, sizeParam, param, id);
}

bool TRadar::SendIfIdle(uint8_t code) {
  // A radar that goes asks nothing more: the wait of its last command may have
  // ended without the reply.
  if (NeedBreak) return false;
  uint32_t id = 0;
  if (ClaimReplyWait(code, false, &id) != rcArmed) return false;
  return FrameAndQueue(code, 0, nullptr, id);
}

bool TRadar::StartSentLast() const {
  const uint8_t last = LastRunCommand;
  return last == bcpStart || last == bcpResumeTransfer;
}

void TRadar::SendFramedCommand(uint8_t CmdType, uint8_t sizeParam, const void* param) {
  const std::shared_ptr<const std::atomic<bool>> alive = alive_;
  // A slave started on its own (its set's start marks every unit awaiting it)
  // fills no place its master released before.
  const bool startsSlaveAnew = CmdType == bcpStart && ModeRadar() == TRadarRole::slave && !AwaitsStart;
  if (CmdType == bcpStart || CmdType == bcpResumeTransfer) {
    StopAnswered = false;
    AwaitsStart = false;
    noTraceCounter = SilenceCycles;
  }
  // A start begins the unit's count anew (a unit may number each start's
  // traces from its first): nothing numbered before belongs to its traces, and
  // its traces begin with its answer (what comes before was measured before
  // the start reached it). A resume goes on with the unit's run. Its load is
  // the one it runs with from here.
  if (CmdType == bcpStart) {
    TraceNumbering.StartSent(TTraceNumbering::TStart::Anew);
    LoadNotStarted = false;
  }
  if (CmdType == bcpResumeTransfer) TraceNumbering.StartSent(TTraceNumbering::TStart::Resume);
  if (CmdType == bcpLoadData) LoadNotStarted = true;
  if (CmdType == bcpStart || CmdType == bcpResumeTransfer || CmdType == bcpStop) LastRunCommand = CmdType;
  const bool sent = BuildAndSendPacket(CmdType, sizeParam, param, *this, startsSlaveAnew);
  if (!*alive) return;
  // A start that never went out arms no wait for its answer: the link does
  // not wait for one.
  if (!sent && (CmdType == bcpStart || CmdType == bcpResumeTransfer)) TraceNumbering.StartNotSent();
  IRadarUnitShell* shell = shell_.Unit;
  if (!shell) return;
  if (CmdType == bcpStop) shell->SetButtonInRunMode(false);
  if (CmdType == bcpStart) shell->SetWasOverFlow(false);
}
