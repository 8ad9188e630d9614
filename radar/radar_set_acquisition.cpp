// Acquisition and inclinometer calibration of a radar set: the command sequences
// the main window's Run, Stop and resume actions and the preferences dialog send to
// every radar of the set.

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/packet_codes.h"
#include "radar/parent_thread.h"
#include "radar/radar.h"
#include "radar/radar_hooks.h"
#include "radar/radar_w.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

// A start on a profile whose traces the connected units cannot go on with.
RESOURCESTRING(SUnitsCannotGoOn,
               "The recording does not start: the GPR cannot record with this profile's settings.\r\n%s were "
               "recorded with %s over a time window of %s ns; the GPR connected is %s, which would measure over %s "
               "ns.\r\nCreate a new profile to record with this GPR.");
RESOURCESTRING(SProfilesTraces, "The profile's traces");
RESOURCESTRING(SChannelsTraces, "The traces of channel %d");

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void ShowViewNotCreated(int indx) {
  ShowMessage(QStringLiteral("View ") + QString::number(indx) + QStringLiteral(" not create"));
}

void ShowRadarNotFound(int indx) {
  ShowMessage(LoadResString(SGprNotAvailable) + QStringLiteral("\r\nRadar ") + QString::number(indx) +
              QStringLiteral(" not found"));
}

// Sends one command; false when the radar went while the send served messages (the
// caller must not touch it then).
bool Send(TRadar& radar, uint8_t code, uint8_t size = 0, const void* param = nullptr) {
  const std::shared_ptr<const std::atomic<bool>> alive = radar.LifeToken();
  radar.SendCommand(code, size, param);
  return *alive;
}

// The set starts (or resumes) its radars one after the other: until its turn
// has passed a radar awaits its start, and a master that streams meanwhile
// waits for it rather than take it for gone (trace_decode.cpp). A turn passes
// when the start went out or will not go (a message box may follow). A run
// starts with no position released: what an earlier run left owed to a slave
// is not this run's.
class TStartingSet {
public:
  explicit TStartingSet(const TControlRadar& set) : set_(set) {
    {
      std::lock_guard guard(HandOverLock());
      for (int k = 0; k < MaxCountChannal; ++k)
        if (TRadar* radar = set_.SlotRadar(k)) {
          radar->FRun = 0;
          radar->OwedPlaces = 0;
          radar->MissedPlaces = 0;
          radar->MasterSkips.clear();
          radar->ReleasedTotal = 0;
          radar->ClaimedTotal = 0;
        }
    }
    Mark(true);
  }
  ~TStartingSet() { Mark(false); }
  TStartingSet(const TStartingSet&) = delete;
  TStartingSet& operator=(const TStartingSet&) = delete;

  void Passed(int slot) const {
    if (TRadar* radar = set_.SlotRadar(slot)) radar->AwaitsStart = false;
  }
  void AllPassed() const { Mark(false); }

private:
  void Mark(bool awaits) const {
    for (int k = 0; k < MaxCountChannal; ++k)
      if (TRadar* radar = set_.SlotRadar(k)) radar->AwaitsStart = awaits;
  }
  const TControlRadar& set_;
};

// The stacking curve (firmware above 6) and, to a Wi-Fi radar, the file
// header that go to the unit after its load data.
bool SendCurveAndHeader(TRadar& radar) {
  if (radar.FirmwareVer() > 6 && !Send(radar, bcpLoad_Steck_Curve)) return false;
  return !dynamic_cast<TRadarW*>(&radar) || Send(radar, bcpLoadFileHeader);
}

// How often a unit is asked for its load before its silence counts: an answer
// may come late (its reader held up, its line busy with traces), and a late
// answer is no lost load.
constexpr int kLoadQuestions = 3;

// What a unit told of the load-data command it holds.
struct TUnitsLoad {
  enum TKind : uint8_t {
    ulAnswered,    // Load is the time stamp its ping answer carries
    ulUnanswered,  // no answer to any of the questions
    ulGone         // the radar went, or its link died, meanwhile
  } Kind = ulUnanswered;
  double Load = PcLoadingNotLoaded;
};

// Asks the unit which load-data command it holds: its ping answer carries the
// time stamp of that command. An answer that comes after its reply time still
// counts; what the unit reported before is kept when it does not answer.
TUnitsLoad AskUnitsLoad(TRadar& radar) {
  const std::shared_ptr<const std::atomic<bool>> alive = radar.LifeToken();
  // The answer to this question is no news of a lost load to the reader.
  const double before = radar.RadarLoading();
  radar.SetRadarLoading(PcLoadingNotLoaded);
  for (int question = 0; question < kLoadQuestions; ++question) {
    const uint32_t answers = radar.PongsReceived;
    radar.SendCommand(bcpPing2, 0, nullptr);
    if (!*alive || !radar.WaitForReply()) return {TUnitsLoad::ulGone};
    if (radar.LinkDead()) break;
    if (radar.PongsReceived != answers) return {TUnitsLoad::ulAnswered, radar.RadarLoading()};
  }
  radar.SetRadarLoading(before);
  return {radar.LinkDead() ? TUnitsLoad::ulGone : TUnitsLoad::ulUnanswered};
}

// The time window the unit measures over with the channel's span index.
double UnitWindowOf(const TRadar& radar, const TSettingData& channel) {
  return UnitParams(radar.RadarType()).WndWidth[std::min<size_t>(channel.GetSpanIndex(), 3)];
}

// The run mode a start gives the unit: a slave is triggered by its master and
// runs continuously, whatever its channel says.
uint8_t StartRunMode(const TRadar& radar, const TSettingData* channel) {
  if (radar.ModeRadar() == TRadarRole::slave) return rmCont;
  return channel ? channel->GetRunMode() : rmStep;
}

// Starts a unit given its load again, as the set's start starts it.
bool StartGivenAgain(TRadar& radar, const TSettingData* channel) {
  uint8_t runMode = StartRunMode(radar, channel);
  Pause(20);
  return Send(radar, bcpStart, 1, &runMode);
}

}  // namespace

TUnitFit UnitFitsChannel(const TRadar& radar, const TSettingData& channel) {
  // Later entries of the unit table that repeat a unit carry that unit's row.
  const TTypeGPR recordedWith = channel.GetTypeGPR();
  if (recordedWith != unknown && UnitParams(recordedWith).UnitTypeIndex != UnitParams(radar.RadarType()).UnitTypeIndex)
    return ufOtherType;
  return UnitWindowOf(radar, channel) == channel.GetSpanWidth() ? ufFits : ufOtherWindow;
}

// ---- Acquisition ------------------------------------------------------------------------

QString TControlRadar::WhyUnitsCannotGoOn(TUnitFit* misfit) const {
  if (misfit) *misfit = ufFits;
  const IRadarSetWindow* window = CurrentWindow();
  if (!window) return {};
  for (int k = 0; k < MaxCountChannal; ++k) {
    const TRadar* radar = SlotRadar(k);
    const TSettingData* channel = window->ChannelSettings(k);
    // A channel without traces records what its unit measures.
    if (!radar || !channel || !window->ChannelHoldsTraces(k)) continue;
    const TUnitFit fit = UnitFitsChannel(*radar, *channel);
    if (fit == ufFits) continue;
    if (misfit) *misfit = fit;
    const QString traces = k == 0 ? LoadResString(SProfilesTraces) : Format(LoadResString(SChannelsTraces), {k});
    return Format(LoadResString(SUnitsCannotGoOn),
                  {traces, channel->GetRadarTypeStr(), FloatToStr(channel->GetSpanWidth()), radar->RadarTypeStr(),
                   FloatToStr(UnitWindowOf(*radar, *channel))});
  }
  return {};
}

void TControlRadar::StartRadarGetData(int indx) {
  TRadar* radar = SlotRadar(indx);
  IRadarSetWindow* window = CurrentWindow();
  TSettingData* channel = window ? window->ChannelSettings(indx) : nullptr;
  if (!radar) {
    if (indx == 0) ShowRadarNotFound(0);
    return;
  }
  if (window && !channel) {
    radar->AwaitsStart = false;
    ShowViewNotCreated(indx);
    return;
  }
  uint8_t runMode = StartRunMode(*radar, channel);

  if (channel) {
    if (const TSettingData* first = window->ChannelSettings(0)) channel->SetStackingVolume(first->GetStackingVolume());
    if (!Send(*radar, bcpWheelRotate_Stop)) return;
    Pause(10);
    // A new channel records the window of this radar's unit. One that holds
    // traces goes on with the parameters its traces were made with, given to
    // the unit again: the unit may have restarted with its defaults since, or
    // recorded another profile.
    if (!window->ChannelHoldsTraces(indx)) channel->InitSettingsByRadar(*radar);
    if (!Send(*radar, bcpLoadData)) return;
  }
  if (!SendCurveAndHeader(*radar)) return;
  // The wait for replies served messages: the window may have gone meanwhile.
  if (channel && (window = CurrentWindow())) window->SetChannelFirstTrace(indx);
  if (radar->FirmwareVer() > 4 && radar->CurMode() == cmCursor) {
    if (!Send(*radar, bcpWheelRotate_Stop)) return;
    Pause(20);
  }
  if (!Send(*radar, bcpPing2)) return;
  Pause(20);
  Send(*radar, bcpStart, 1, &runMode);
}

void TControlRadar::StartAllRadarGetData() {
  const TStartingSet starting(*this);
  for (int k = 0; k < MaxCountChannal; ++k) {
    StartRadarGetData(k);
    starting.Passed(k);
  }
}

void TControlRadar::StopRadarGetData(int indx) {
  TRadar* radar = SlotRadar(indx);
  if (!radar) return;
  switch (radar->CurMode()) {
    case cmStep:
      if (Send(*radar, bcpStop)) Send(*radar, bcpPing2);
      break;
    case cmCont:
    case cmWheel:
    case cmGPS:
    case cmBiDirectionalWheel: {
      const TCurMode mode = radar->CurMode();
      if (!Send(*radar, bcpStop)) return;
      const IAcquisitionFlags* flags = Shell().Flags;
      const IRadarWindows* windows = Shell().Windows;
      const TRadar* master = GetMasterRadar();
      const bool noPosition = (flags && flags->SimpleMode()) || !master || master->GPSstate() == gpsNone;
      if (mode == cmBiDirectionalWheel && noPosition && radar->FirmwareVer() >= 5) {
        Pause(150);
        // The unit keeps counting wheel ticks in cursor mode, so the operator can
        // wheel back over the profile after the stop.
        if (!(windows && windows->SettingsWindowVisible()) && !Send(*radar, bcpWheelRotate_Start)) return;
      }
      Send(*radar, bcpPing2);
      break;
    }
    case cmStop:
    case cmCursor:
      // On a slow link the mode tells the start only with its reply: a unit sent a
      // start (or resume) since its last stop streams all the same.
      if (radar->StartSentLast() && Send(*radar, bcpStop)) Send(*radar, bcpPing2);
      break;
  }
}

void TControlRadar::StopAllRadarGetData() {
  for (int k = 0; k < MaxCountChannal; ++k) StopRadarGetData(k);
}

TResumeCheck TControlRadar::MakeSureOfRecordingParameters(const TGivenLoads& given, const TUnitFlags& notStarted) {
  TResumeCheck check;
  const auto notReady = [&check](TResumeCheck::TOutcome outcome, int slot) {
    check.Outcome = outcome;
    check.Slot = slot;
    return check;
  };
  // The units whose traces are held for this check, and no other: a count
  // that begins anew while the check runs (its unit may have answered before
  // it restarted) waits for the next check.
  TUnitFlags holding{};
  for (int k = 0; k < MaxCountChannal; ++k)
    if (const TRadar* radar = SlotRadar(k)) holding[static_cast<size_t>(k)] = radar->TraceNumbering.Holding();
  for (int k = 0; k < MaxCountChannal; ++k) {
    TRadar* radar = SlotRadar(k);
    IRadarSetWindow* window = CurrentWindow();
    if (!radar || (window && !window->ChannelSettings(k))) break;
    const std::shared_ptr<const std::atomic<bool>> alive = radar->LifeToken();
    const double load = given[static_cast<size_t>(k)];
    // A radar made on the returned link sent its unit nothing yet.
    if (radar->PcLoading() == PcLoadingNotLoaded) radar->TakeOverPcLoading(load);
    const TUnitsLoad held = AskUnitsLoad(*radar);
    if (held.Kind == TUnitsLoad::ulGone) return notReady(TResumeCheck::rcLinkLost, k);
    // A unit that does not answer tells nothing lost: it is left as it is.
    if (held.Kind == TUnitsLoad::ulUnanswered) {
      radar->WriteStrToLog(QStringLiteral("The unit did not tell which parameters it holds: it is left as it is"));
      if (holding[static_cast<size_t>(k)]) radar->TraceNumbering.LoadChecked(true);
      continue;
    }
    // The unit kept running with what it was given (its link alone was lost).
    // One given them again whose link was lost before its start holds them
    // with no run: it is started, not resumed.
    if (load != PcLoadingNotLoaded && held.Load == load) {
      if (notStarted[static_cast<size_t>(k)]) {
        check.GivenAgain[static_cast<size_t>(k)] = true;
      } else {
        // Its count went on (or began anew with the load): the traces its
        // numbering held for this are its own.
        if (holding[static_cast<size_t>(k)]) radar->TraceNumbering.LoadChecked(true);
      }
      continue;
    }
    // The unit lost the recording's parameters. They come from the channel the
    // recording stores into, never from the unit (InitSettingsByRadar would
    // take its window): a unit of another type, or one that would measure over
    // another window than the channel's traces were made over, cannot go on
    // with them.
    // The asking served messages: the window may have gone meanwhile.
    window = CurrentWindow();
    const TSettingData* channel = window ? window->ChannelSettings(k) : nullptr;
    const TUnitFit fit = channel ? UnitFitsChannel(*radar, *channel) : ufOtherWindow;
    // What it measured meanwhile was measured with its defaults.
    radar->TraceNumbering.LoadChecked(false);
    if (fit == ufOtherType) return notReady(TResumeCheck::rcOtherType, k);
    if (fit != ufFits) return notReady(TResumeCheck::rcOtherUnit, k);
    radar->WriteStrToLog(QStringLiteral("The unit holds no parameters of the recording: they are given again"));
    if (!Send(*radar, bcpWheelRotate_Stop)) return notReady(TResumeCheck::rcLinkLost, k);
    Pause(10);
    if (!Send(*radar, bcpLoadData) || !SendCurveAndHeader(*radar)) return notReady(TResumeCheck::rcLinkLost, k);
    const TUnitsLoad taken = AskUnitsLoad(*radar);
    if (taken.Kind == TUnitsLoad::ulGone || !*alive) return notReady(TResumeCheck::rcLinkLost, k);
    if (taken.Kind == TUnitsLoad::ulUnanswered || radar->PcLoading() == PcLoadingNotLoaded ||
        taken.Load != radar->PcLoading())
      return notReady(TResumeCheck::rcNotTaken, k);
    check.GivenAgain[static_cast<size_t>(k)] = true;
  }
  return check;
}

TResumeCheck TControlRadar::MakeSureOfRecordingParameters() {
  TGivenLoads given;
  TUnitFlags notStarted{};
  for (int k = 0; k < MaxCountChannal; ++k) {
    const TRadar* radar = SlotRadar(k);
    given[static_cast<size_t>(k)] = radar ? radar->PcLoading() : PcLoadingNotLoaded;
    notStarted[static_cast<size_t>(k)] = radar && radar->LoadNotStarted;
  }
  return MakeSureOfRecordingParameters(given, notStarted);
}

void TControlRadar::StartUnitsGivenAgain(const TResumeCheck& check) {
  if (check.Outcome != TResumeCheck::rcReady) return;
  for (int k = 0; k < MaxCountChannal; ++k) {
    TRadar* radar = SlotRadar(k);
    if (!radar || !check.GivenAgain[static_cast<size_t>(k)]) continue;
    const IRadarSetWindow* window = CurrentWindow();
    // A unit that cannot be sent its start leaves the others to be started.
    StartGivenAgain(*radar, window ? window->ChannelSettings(k) : nullptr);
  }
}

void TControlRadar::ResumeAllRadarGetData(const TResumeCheck& check) {
  if (check.Outcome != TResumeCheck::rcReady) return;
  const TStartingSet starting(*this);
  for (int k = 0; k < MaxCountChannal; ++k) {
    TRadar* radar = SlotRadar(k);
    if (!radar) {
      starting.AllPassed();
      if (k == 0) ShowRadarNotFound(0);
      return;
    }
    const IRadarSetWindow* window = CurrentWindow();
    const TSettingData* channel = window ? window->ChannelSettings(k) : nullptr;
    if (window && !channel) {
      starting.AllPassed();
      ShowViewNotCreated(k);
      return;
    }
    if (check.GivenAgain[static_cast<size_t>(k)]) {
      // A unit that restarted has no run to resume: it starts anew.
      StartGivenAgain(*radar, channel);
    } else {
      Send(*radar, bcpResumeTransfer);
    }
    starting.Passed(k);
  }
}

TResumeCheck TControlRadar::ResumeAllRadarGetData() {
  const TResumeCheck check = MakeSureOfRecordingParameters();
  ResumeAllRadarGetData(check);
  return check;
}

// ---- Inclinometer calibration -----------------------------------------------------------------

void TControlRadar::StartAllRadarsForInclinometr(bool isNulling) {
  const IRadarSetShell* shell = Shell().Set;
  for (int k = 0; k < MaxCountChannal; ++k) {
    TRadar* radar = SlotRadar(k);
    if (!radar) continue;
    if (isNulling) {
      // The preferences dialog reads and updates the extremes under the paint lock.
      std::lock_guard guard(radar->SectPaint);
      // A reversed inclinometer reads its X axis the other way round.
      const bool reversed = radar->InclinometersSett() == isReverce;
      radar->GXmin = reversed ? 0 : 1000;
      radar->GXmax = reversed ? 1000 : 0;
      radar->GYmin = radar->GZmin = 1000;
      radar->GYmax = radar->GZmax = 0;
      std::fill(radar->GXminArray.begin(), radar->GXminArray.end(), static_cast<int32_t>(radar->GXmin));
      std::fill(radar->GXmaxArray.begin(), radar->GXmaxArray.end(), static_cast<int32_t>(radar->GXmax));
      std::fill(radar->GYminArray.begin(), radar->GYminArray.end(), 1000);
      std::fill(radar->GYmaxArray.begin(), radar->GYmaxArray.end(), 0);
      std::fill(radar->GZminArray.begin(), radar->GZminArray.end(), 1000);
      std::fill(radar->GZmaxArray.begin(), radar->GZmaxArray.end(), 0);
      if (TRadar* current = shell ? shell->CurrentRadar() : nullptr) current->ZeroAngle = 0;
    }
  }
  for (int k = 0; k < MaxCountChannal; ++k) {
    TRadar* radar = SlotRadar(k);
    if (!radar || radar->CurMode() != cmStop) continue;
    const uint8_t runMode = rmCont;
    if (Send(*radar, bcpLoadData)) Send(*radar, bcpStart, 1, &runMode);
  }
}

void TControlRadar::StopAllRadarsForInclinometr() {
  for (int k = 0; k < MaxCountChannal; ++k) {
    TRadar* radar = SlotRadar(k);
    if (!radar || !Send(*radar, bcpStop)) continue;
    radar->NulingPcLoading();
  }
}

void TControlRadar::CopyAllRadarsInclinometrFromMaster() {
  const TRadar* master = GetMasterRadar();
  if (!master) return;
  for (int k = 0; k < MaxCountChannal; ++k) {
    TRadar* radar = SlotRadar(k);
    if (!radar || k == GetMasterChannal()) continue;
    radar->ZeroAngle = master->ZeroAngle;
    radar->CalibrationQuality = master->CalibrationQuality;
    radar->NulingPcLoading();
  }
}
