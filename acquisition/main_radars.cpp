// The main window's radar discovery and acquisition control: the USB radars
// probed at start and when a radar device comes or goes, the radars dropped
// when the computer sleeps, the Wi-Fi radar probed by the ping timer until one
// answers, the radar status, and the command states a recording changes.

#include "acquisition/main_form.h"
#include "acquisition/settings_form.h"
#include "acquisition/general_pref_form.h"

#include "acquisition/link_loss_box.h"
#include "acquisition/main_radar_shell.h"
#include "acquisition/radar_discovery.h"
#include "platform/devices/device_events.h"
#include "platform/devices/power_events.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/timers.h"
#include "platform/ui/ui_queue.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/active_radar.h"
#include "radar/parent_thread.h"
#include "radar/radar_messages.h"
#include "radar/radar_set.h"
#include "radar/radar_set_param_reserving.h"
#include "radar/radar_usb.h"
#include "radar/radar_w.h"
#include "radar/tcp_probe.h"
#include "radargram/view2d_form.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

// Each text with a count has a form for one besides the form for any other
// count.
RESOURCESTRING(SRecordingCutSaved,
               "The connection to the GPR was lost and the recording was cut short.\r\n%d traces were kept in the "
               "file %s.");
RESOURCESTRING(SRecordingCutSavedOne,
               "The connection to the GPR was lost and the recording was cut short.\r\n%d trace was kept in the "
               "file %s.");
RESOURCESTRING(SRecordingCutNotSaved,
               "The connection to the GPR was lost and the recording was cut short.\r\n%d traces were recorded but "
               "could not be saved.");
RESOURCESTRING(SRecordingCutNotSavedOne,
               "The connection to the GPR was lost and the recording was cut short.\r\n%d trace was recorded but "
               "could not be saved.");

RESOURCESTRING(SLinkLostKept,
               "The connection to the GPR was lost. The %d traces recorded so far are kept in the file %s.\r\nThe "
               "recording resumes when the connection returns.");
RESOURCESTRING(SLinkLostKeptOne,
               "The connection to the GPR was lost. The %d trace recorded so far is kept in the file %s.\r\nThe "
               "recording resumes when the connection returns.");
RESOURCESTRING(SLinkLostNotSaved,
               "The connection to the GPR was lost. %d traces were recorded but could not be saved.\r\nThe recording "
               "resumes when the connection returns.");
RESOURCESTRING(SLinkLostNotSavedOne,
               "The connection to the GPR was lost. %d trace was recorded but could not be saved.\r\nThe recording "
               "resumes when the connection returns.");

RESOURCESTRING(SStoppedLinkLost, "The recording stopped: the connection to the GPR was lost.");

// A returned link whose unit cannot be made to hold the recording's settings.
RESOURCESTRING(SResumeRefused, "The connection to the GPR returned, but the recording does not resume: %s");
RESOURCESTRING(SResumeSettingsNotTaken,
               "the GPR no longer holds the recording's settings (it was restarted meanwhile) and did not take "
               "them again.");
RESOURCESTRING(SResumeOtherWindow,
               "the GPR that answered measures over another time window than the recording's traces were made "
               "over.");
RESOURCESTRING(SResumeRefusedKept, "\r\nThe %d traces recorded before are kept in the file %s.");
RESOURCESTRING(SResumeRefusedKeptOne, "\r\nThe %d trace recorded before is kept in the file %s.");
RESOURCESTRING(SResumeRefusedNotSaved, "\r\n%d traces were recorded before but could not be saved.");
RESOURCESTRING(SResumeRefusedNotSavedOne, "\r\n%d trace was recorded before but could not be saved.");
RESOURCESTRING(SResumeOtherType,
               "the GPR that answered is of another type than the one the recording's traces were made with.");
// The status line's forms of the three reasons above.
RESOURCESTRING(SStoppedSettingsLost, "The recording stopped: the GPR does not hold its settings.");
RESOURCESTRING(SStoppedOtherWindow, "The recording stopped: the GPR measures over another time window.");
RESOURCESTRING(SStoppedOtherType, "The recording stopped: the GPR is of another type.");
// A unit that restarted while its recording ran, its link up all along.
RESOURCESTRING(SStoppedUnitCannotGoOn, "The recording stopped: %s");
RESOURCESTRING(SUnitRestartedGoesOn, "The GPR restarted and took its settings again.");
RESOURCESTRING(SUnitRestartedLog,
               "The unit restarted during the recording: it was given the recording's parameters again and "
               "started anew; the recording goes on.");
RESOURCESTRING(SResumesWhenLinkReturns, "It resumes when the connection returns.");
RESOURCESTRING(SResumedWithGap,
               "The recording resumed: the profile has a gap of %d s after trace %d, while the connection was lost.");
RESOURCESTRING(SGapBlankTraces, "%d blank traces stand for it.");
RESOURCESTRING(SGapBlankTrace, "%d blank trace stands for it.");
RESOURCESTRING(SGapFillsProfile,
               "%d blank traces stand for it and take the profile's remaining room: the recording stops at its limit.");
RESOURCESTRING(SGapFillsProfileOne,
               "%d blank trace stands for it and takes the profile's remaining room: the recording stops at its limit.");
// The status line's forms of the three above.
RESOURCESTRING(SResumedShort, "Resumed after a %d s gap.");
RESOURCESTRING(SResumedShortBlanks, "Resumed: a %d s gap, %d blank traces.");
RESOURCESTRING(SResumedShortBlank, "Resumed: a %d s gap, %d blank trace.");
RESOURCESTRING(SResumedShortFilled, "Resumed: a %d s gap, %d blank traces filled the profile.");
RESOURCESTRING(SResumedShortFilledOne, "Resumed: a %d s gap, %d blank trace filled the profile.");
// A gap the unit's numbers cannot measure (a 7-bit sequence moved by the wheel).
RESOURCESTRING(SResumedNotAtDistance, "Resumed after a %d s gap; the traces after it do not stand at their distance.");
RESOURCESTRING(SGapNotMeasured,
               "The GPR's trace numbers do not tell how many traces it measured meanwhile: no blank traces stand for "
               "the gap, and the traces after it do not stand at their distance along the line.");
RESOURCESTRING(SNoTracesAfterResume,
               "The recording resumed, but no trace arrived within %d s. Check the GPR and its connection.");

// The status text's head before the radar list (a resource: a language switch re-texts it).
RESOURCESTRING(SGprStatus, "GPR ");

namespace {

// Posted by the main window to itself after a recording was cut by a lost link.
constexpr UINT WM_RECORDINGCUT = WM_USER + 431;

// Clears a re-entry guard however the guarded work ends.
class TGuardReset {
public:
  explicit TGuardReset(std::atomic<bool>& guard) : guard_(guard) {}
  ~TGuardReset() { guard_ = false; }
  TGuardReset(const TGuardReset&) = delete;
  TGuardReset& operator=(const TGuardReset&) = delete;

private:
  std::atomic<bool>& guard_;
};

// Runs a step at the end of a scope, however it ends.
template <typename F>
class TFinally {
public:
  explicit TFinally(F f) : f_(std::move(f)) {}
  ~TFinally() { f_(); }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

private:
  F f_;
};

}  // namespace

void DUvova3DuruZuza::Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- Notifications --------------------------------------------------------------------

void DUvova3DuruZuza::StartDeviceNotifications() {
  SetMessageHandler(WM_POWERBROADCAST, [this](TMessage& m) { WMPowerBroadcast(m); });
  SetMessageHandler(WM_GPRSTATUS, [this](TMessage& m) { WMGprStatus(m); });
  SetMessageHandler(WM_WIFIERROR, [this](TMessage& m) { WMWiFiError(m); });
  // A serial port that failed is a radar gone, also where no removal event
  // comes (a container, an event lost): the removal's steps run.
  SetMessageHandler(WM_SERIALPORTLOST,
                    [this](TMessage&) { WMDeviceChange(DBT_DEVICEREMOVECOMPLETE, Settings.strUID); });
  SetMessageHandler(WM_RECORDINGCUT, [this](TMessage& m) { WMRecordingCut(m); });
  SetMessageHandler(WM_UNITLOADLOST, [this](TMessage& m) { WMUnitLoadLost(m); });
  // A device's name travels with its notification: the notification is queued
  // as a call on the user-interface thread, dropped when the window goes first.
  deviceEvents_ = std::make_unique<TDeviceEventSource>(
      DeviceRoots(), Settings.strUID, [this](const TDeviceEvent& event) {
        const UINT kind = event.Kind == dekArrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
        ui_detail::TUiQueue::Instance().Queue(this, [this, kind, name = event.Name] { WMDeviceChange(kind, name); });
      });
  const HWND handle = Handle();
  powerEvents_ = std::make_unique<TPowerEventSource>(
      [handle](TPowerEvent event) { PostMessage(handle, WM_POWERBROADCAST, event, 0); });
}

// ---- USB radars -------------------------------------------------------------------------

int DUvova3DuruZuza::CountPortDevices(const QUuid& /*classGuid*/) {
  const TUsbEnumeration found = EnumerateUsbRadars(DeviceRoots(), Settings.strUID);
  if (!found.RadarPorts.isEmpty()) strComNumber = found.RadarPorts.back();
  return found.Count;
}

void DUvova3DuruZuza::ProbeUsbRadars(const QUuid& classGuid) {
  if (isCheckDeviceRunned_) return;
  isCheckDeviceRunned_ = true;
  TFinally atEnd([this] {
    isCheckDeviceRunned_ = false;
    TView2DForm* child = ActiveRadargramWindow();
    const T2Dview* first = child ? child->GetView2DByIndx(0) : nullptr;
    if (first && !first->WasOpen && !first->Settings()->GetWasOpen()) child->RefreshSettingsRadar();
  });
  if (!radarSet_) return;
  CountUSBdevices = CountPortDevices(classGuid);
  if (CountUSBdevices == PredCountUSBdevices) return;
  const TUsbEnumeration found = EnumerateUsbRadars(DeviceRoots(), Settings.strUID);
  for (const QString& port : found.RadarPorts) {
    if (!radarSet_->ActiveRadar.CreateRadar(port)) {
      Pause(1);
      break;
    }
  }
  PredCountUSBdevices = CountUSBdevices;
  radarSet_->ActiveRadar.CreateArChannalSerNum();
  radarSet_->ActiveRadar.CreateArControlRadar();
  radarSet_->ControlRadar.CreateXYZOffsetFromRadar();
  SetAllGlobalChannalVisible();
  AfterChangeRadar();
}

void DUvova3DuruZuza::DropUsbRadars() {
  if (isDeleteDeviceRunned) return;
  isDeleteDeviceRunned = true;
  TGuardReset reset(isDeleteDeviceRunned);
  ResetAutoNumChannalRadar();
  if (radarSet_) {
    ForgetSetRadarsInWindows();
    CountRadarFromMaster_ = 0;
    radarSet_->ActiveRadar.RadarFree();
    radarSet_->ControlRadar.RadarNil();
    radar_ = nullptr;
    modeSystemRadars_ = msrSingle;
  }
  // The preferences dialog and a shown settings window take the set as it is now.
  if (TGeneralPreferensesForm* preferences = GeneralPreferensesForm)
    PostMessage(preferences->Handle(), WM_RADARSLOADED, 0, 0);
  if (TSettingsForm* settings = SettingsForm; settings && settings->Visible())
    PostMessage(settings->Handle(), WM_RADARSLOADED, 0, 0);
  StatusGprText_ = LoadResString(SGprNotAvailable);
  RefreshStatusBar();
  if (TView2DForm* child = ActiveRadargramWindow())
    for (int i = 0; i < kChannelSlots; ++i)
      if (T2Dview* store = child->GetView2DByIndx(i)) store->Settings()->SetSettingRadar(nullptr);
}

void DUvova3DuruZuza::DelDeviceAndNil() {
  TFinally atEnd([this] {
    if (radarSet_) radarSet_->ControlRadar.SetCompleteList(true);
    SendMessage(Handle(), WM_GPRSTATUS, 0, 0);
    PredCountUSBdevices = 0;
    if (TGeneralPreferensesForm* preferences = GeneralPreferensesForm)
      PostMessage(preferences->Handle(), WM_DEVICELISTCHANGED, 0, 0);
    if (TSettingsForm* settings = SettingsForm; settings && settings->Visible())
      PostMessage(settings->Handle(), WM_DEVICELISTCHANGED, 0, 0);
  });
  DropUsbRadars();
}

void DUvova3DuruZuza::ReCheckDevice() {
  TFinally atEnd([this] {
    if (radarSet_) radarSet_->ControlRadar.SetCompleteList(true);
    SendMessage(Handle(), WM_GPRSTATUS, 0, 0);
  });
  if (radarSet_) {
    radarSet_->ControlRadar.SetCompleteList(false);
    radarSet_->ControlRadar.RadarNil();
  }
  isCheckDeviceRunned_ = false;
  isDeleteDeviceRunned = false;
  DropUsbRadars();
  // The devices are what they were: a re-check probes in full, or the radars
  // just dropped would not be found again.
  PredCountUSBdevices = 0;
  if (!startDEVICEREMOVECOMPLETE) ProbeUsbRadars(Settings.gprGUID);
  Pause(100);
}

void DUvova3DuruZuza::SetAllGlobalChannalVisible() { GlobalChannalVisible().fill(true); }

void DUvova3DuruZuza::AfterChangeRadar() {
  // The settings window follows the radar set.
  if (TSettingsForm* settings = SettingsForm) PostMessage(settings->Handle(), WM_DEVICELISTCHANGED, 0, 0);
  TRadar* current = radar_;
  if (!current && !ResultCheckingTCP && TimerPing) TimerPing->SetEnabled(true);
  TView2DForm* child = ActiveRadargramWindow();
  if (!current || !child || !radarSet_ || !radarSet_->ControlRadar.isPresentRadar(current)) return;
  for (int i = 0; i < kChannelSlots; ++i) {
    T2Dview* store = child->GetView2DByIndx(i);
    if (store && !store->WasOpen) store->Settings()->SetAdvanceStacking(current->FirmwareVer() > 6);
  }
}

// ---- Status --------------------------------------------------------------------------------

void DUvova3DuruZuza::ShowStatusGPR() {
  TRadar* current = radar_;
  if (isClosedMain_ || !current || !radarSet_ || !radarSet_->ControlRadar.isPresentRadar(current)) return;
  if (current->RadarType() != unknown)
    StatusGprText_ = LoadResString(SGprStatus) + radarSet_->ControlRadar.GetListRadar() + strErrorCreateRadar;
  else
    StatusGprText_ = LoadResString(SGprNotAvailable);
  RefreshStatusBar();
}

void DUvova3DuruZuza::WMGprStatus(TMessage& /*message*/) {
  TRadar* current = radar_;
  if (!current || !radarSet_ || !radarSet_->ControlRadar.isPresentRadar(current)) return;
  {
    std::lock_guard paint(current->SectPaint);
    StatusGprText_ = LoadResString(SGprStatus) + radarSet_->ControlRadar.GetListRadar() + strErrorCreateRadar;
  }
  // The recording window's button panel shows the radar's state too.
  if (TView2DForm* recording = RunChild_) recording->InvalidateButtonPanel();
  RefreshStatusBar();
}

// ---- Power and devices ------------------------------------------------------------------------

void DUvova3DuruZuza::WMPowerBroadcast(TMessage& message) {
  switch (message.WParam) {
    case PBT_APMSUSPEND:
      DelDeviceAndNil();
      break;
    case PBT_APMRESUMEAUTOMATIC:
      PredCountUSBdevices = 0;
      ShowStatusGPR();
      if (!radar_ && TimerPing) TimerPing->SetEnabled(true);
      Updatemenu();
      break;
    default:
      break;
  }
}

void DUvova3DuruZuza::WMDeviceChange(UINT event, const QString& name) {
  if (!DeviceNameMatches(name, Settings.strUID)) return;
  if (event == DBT_DEVICEARRIVAL) {
    // The USB radar takes over from a Wi-Fi radar.
    if (dynamic_cast<TRadarW*>(radar_.load())) {
      TMessage wifiLost{WM_WIFIERROR, 0, 0, 0};
      WMWiFiError(wifiLost);
    }
    if (radarSet_ && !radarSet_->ControlRadar.isPresentRadarNotNil()) PredCountUSBdevices = 0;
    if (!startDEVICEREMOVECOMPLETE) ProbeUsbRadars(Settings.gprGUID);
  } else if (event == DBT_DEVICEREMOVECOMPLETE) {
    if (!radar_ && radarSet_ && radarSet_->ControlRadar.isPresentRadarNotNil())
      radar_ = radarSet_->ControlRadar.GetPresentRadarNotNil();
    if (dynamic_cast<TRadarUsb*>(radar_.load()) && radarSet_) {
      startDEVICEREMOVECOMPLETE = true;
      std::array<std::optional<bool>, kChannelSlots> wasOpen{};
      // The recording window's states: its stop saves it, which clears them.
      TView2DForm* child = RunChild_ ? RunChild_.load() : ActiveRadargramWindow();
      const std::shared_ptr<const bool> alive = child ? child->WindowAlive() : std::make_shared<const bool>(false);
      for (int i = 0; i < kChannelSlots; ++i)
        if (const T2Dview* store = child ? child->GetView2DByIndx(i) : nullptr)
          wasOpen[static_cast<size_t>(i)] = store->Settings()->GetWasOpen();
      {
        TFinally atEnd([&] {
          // The window may have gone meanwhile.
          if (child && *alive)
            for (int i = 0; i < kChannelSlots; ++i)
              if (T2Dview* store = child->GetView2DByIndx(i); store && wasOpen[static_cast<size_t>(i)])
                store->Settings()->SetWasOpen(*wasOpen[static_cast<size_t>(i)]);
          AfterChangeRadar();
          startDEVICEREMOVECOMPLETE = false;
          ProbeUsbRadars(Settings.gprGUID);
        });
        DropUsbRadars();
        // The recording the radar was making is stopped and saved, and the
        // user is told why, as after a lost Wi-Fi link.
        if (RecordingRuns()) {
          Commands.RunChecked = false;
          RunActionExecute();
          ReportRecordingCut(child, false);
        }
      }
      // Only a serial radar's removal ends a run: a Wi-Fi radar that records
      // on keeps its Run command as it is.
      Commands.ShowRunStopped();
      RefreshCommandStates();
      ShowRunCommand();
    }
  }
  if (!startDEVICEREMOVECOMPLETE) {
    ShowStatusGPR();
    Updatemenu();
  }
}

// ---- Wi-Fi radar ---------------------------------------------------------------------------------

void DUvova3DuruZuza::TimerPingTimer() {
  if (stoppingAfterLoss_) {
    lookDueAfterStop_ = true;
    return;
  }
  if (isClosedMain_ || !radarSet_ || makingTcpRadar_) return;
  if (const TRadar* current = radar_; current && current->RadarType() != unknown) return;
  const QString address = Settings.WiFiAddress.trimmed();
  const uint16_t port = radarShell_->WiFiPort();
  if (address.isEmpty() || Settings.WiFiPort.trimmed().isEmpty()) return;
  TResultCheckingTCP* result = CheckTcpRadar(address, port);
  if (!result) return;
  TimerPing->SetEnabled(false);
  // Making the radar and resuming its recording serve messages: a loss of the
  // new link meanwhile is taken up once they are done (LinkLostWhileMaking).
  makingTcpRadar_ = true;
  lostWhileMaking_ = false;
  {
    TFinally making([this] { makingTcpRadar_ = false; });
    ResetAutoNumChannalRadar();
    // A link that died before the radar told what it is made no radar: the
    // look for it starts again at once, without a set built around nothing.
    if (!radarSet_->ActiveRadar.CreateRadar(result->TypeWiFiRadar == TRRasberry ? RaspRadarName : WiFiRadarName)) {
      ForgetTcpRadarMade();
      return;
    }
    radarSet_->ActiveRadar.CreateArChannalSerNum();
    radarSet_->ActiveRadar.CreateArControlRadar();
    radarSet_->ControlRadar.CreateXYZOffsetFromRadar();
    SetAllGlobalChannalVisible();
    // The window the radar serves: the recording's, when it waits to resume.
    if (TView2DForm* child = RadarsWindow()) child->RefreshSettingsRadar();
    // A link that died while its radar was made, or a unit that told nothing
    // of itself on it, is no radar: it is let go and looked for again.
    const TRadar* made = radarSet_->ControlRadar.SlotRadar(0);
    if (lostWhileMaking_ || !made || made->RadarType() == unknown) {
      ForgetTcpRadarMade();
      return;
    }
    // The radar that was lost comes back to the window it recorded into: the
    // recording goes on there.
    bool resume = (RadarStarted_ || resumeAfterWiFiLoss_) && RunChild_ && ReserverRadarParam &&
                  ReserverRadarParam->ReservRunChild == static_cast<IRecordingWindow*>(RunChild_.load());
    const bool awaited = std::exchange(resumeAfterWiFiLoss_, false);
    // The recording the loss stopped is no longer there to go on (its window
    // was closed, or another took its place).
    if (awaited && !resume) WaitingRecordingGone();
    // The recording goes on only with its own parameters in the unit: a unit
    // that restarted meanwhile (its power lost and back) holds its defaults.
    TResumeCheck check;
    bool resumeRefused = false;
    if (resume) {
      // A unit given its load again whose link was lost before the start has
      // no run to resume.
      TUnitFlags notStarted{};
      if (ReserverRadarParam) notStarted[0] = ReserverRadarParam->ReservLoadNotStarted;
      check = radarSet_->ControlRadar.MakeSureOfRecordingParameters(GivenLoadsOfLostLink(), notStarted);
      if (check.Outcome == TResumeCheck::rcLinkLost || lostWhileMaking_) {
        // The link went again while the unit was asked: the recording waits
        // for the next return, as after any loss.
        resumeAfterWiFiLoss_ = true;
        resume = false;
        resumeRefused = true;
      } else if (!RunChild_.load()) {
        // The asking served messages: the recording's window was closed meanwhile.
        WaitingRecordingGone();
        resume = false;
        resumeRefused = true;
      } else if (check.Outcome != TResumeCheck::rcReady) {
        RefuseResume(check);
        resume = false;
        resumeRefused = true;
      }
    }
    if (resume) {
      // Taken before the readers store again: traces may come in before the
      // resume is reported, and a block of them may fill the profile at once.
      TView2DForm* window = RunChild_;
      const T2Dview* first = window->GetView2DByIndx(0);
      const int64_t stored = first ? first->NumTraces() : 0;
      const int64_t handed = window->TracesHandedOver();
      handedAtResume_ = handed;
      // The first trace stored after the resume settles its report: with the
      // block of blank traces it brought, or as the resume told it.
      window->TellNextStoredTrace();
      Commands.RunChecked = true;
      // The first block may be stored while the resume is under way, before
      // the resume is told: it is told with it.
      resuming_ = true;
      blanksBeforeReport_.reset();
      ActionsInResume(check);
      // The window is prepared: the reader hands over what it set aside
      // while the recording waited, before anything after it.
      resumePending_ = false;
      resuming_ = false;
      // "Resumed" is told only of a link that still stands.
      if (!lostWhileMaking_) ReportResumedGap(stored, handed);
      blanksBeforeReport_.reset();
    }
    Updatemenu();
    // A run the loss did not belong to starts afresh; a resumed one is not
    // started a second time.
    if (RadarStarted_ && !resume && !resumeRefused && !lostWhileMaking_) {
      Commands.RunChecked = true;
      RunActionExecute();
    }
  }
  // The new link was lost while it was being set up: as any loss.
  if (std::exchange(lostWhileMaking_, false)) LinkLost();
}

void DUvova3DuruZuza::WaitingRecordingGone() {
  // Nothing resumes, and nothing says it will; what the link's reader set
  // aside for it is given up.
  resumePending_ = false;
  resumeAfterWiFiLoss_ = false;
  StopReport_ = LoadResString(SStoppedLinkLost);
  RefreshStatusBar();
  if (linkLossBox_) linkLossBox_->Withdraw();
}

TGivenLoads DUvova3DuruZuza::GivenLoadsOfLostLink() const {
  TGivenLoads given;
  given.fill(PcLoadingNotLoaded);
  // A TCP link carries one unit, in slot 0.
  if (ReserverRadarParam) given[0] = ReserverRadarParam->ReservPcLoading;
  return given;
}

void DUvova3DuruZuza::RefuseResume(const TResumeCheck& check) {
  // What the link's reader set aside for the recording is given up with it;
  // the recording stays as the loss's stop saved it.
  resumePending_ = false;
  if (linkLossBox_) linkLossBox_->Withdraw();
  TellUnitCannotGoOn(check, RunChild_, SResumeRefused);
}

void DUvova3DuruZuza::WMUnitLoadLost(TMessage& /*message*/) {
  // Only a recording that runs with its units started: a start, a stop, a
  // parameter re-send or a resume under way gives the units their parameters
  // itself, or stops them.
  TView2DForm* recording = RunChild_;
  if (checkingUnitsLoad_) {
    unitsLoadAskedAgain_ = true;
    return;
  }
  // A unit whose count began anew has its traces held for this check. The
  // check releases each unit's itself, where the unit kept the recording's
  // load, and drops them where it did not; a check not to be done (what is
  // under way gives the units their parameters, or stops them) leaves each
  // unit to go on with its new count, its held traces stored.
  bool checkDone = false;
  TFinally released([this, &checkDone] {
    if (checkDone || !radarSet_) return;
    for (int k = 0; k < kChannelSlots; ++k)
      if (TRadar* unit = radarSet_->ControlRadar.SlotRadar(k)) unit->TraceNumbering.LoadChecked(true);
  });
  if (isClosedMain_ || !radarSet_ || !recording || !Commands.RunChecked || !RadarStarted_ || makingTcpRadar_ ||
      resumePending_)
    return;
  TControlRadar& units = radarSet_->ControlRadar;
  for (int k = 0; k < kChannelSlots; ++k)
    if (const TRadar* unit = units.SlotRadar(k); unit && (!unit->StartSentLast() || !unit->NotBlocked)) return;
  checkingUnitsLoad_ = true;
  checkDone = true;
  unitsLoadAskedAgain_ = false;
  TFinally checked([this] {
    checkingUnitsLoad_ = false;
    if (std::exchange(unitsLoadAskedAgain_, false)) PostMessage(Handle(), WM_UNITLOADLOST, 0, 0);
  });
  // What a resume on a returned link does: each unit is asked which load it
  // holds, and one that lost the recording's is given it again.
  const TResumeCheck check = units.MakeSureOfRecordingParameters();
  // The asking served messages: the recording may have stopped meanwhile. A
  // link that died is the loss of its port or connection, handled as such.
  if (!Commands.RunChecked || RunChild_ != recording || check.Outcome == TResumeCheck::rcLinkLost) return;
  const bool restarted =
      std::find(check.GivenAgain.begin(), check.GivenAgain.end(), true) != check.GivenAgain.end();
  if (check.Outcome == TResumeCheck::rcReady) {
    if (!restarted) return;  // every unit still held its load after all
    // Only the units given their load again start; the others kept running.
    units.StartUnitsGivenAgain(check);
    unitRestartedInRecording_ = true;
    for (int k = 0; k < kChannelSlots; ++k)
      if (TRadar* unit = check.GivenAgain[static_cast<size_t>(k)] ? units.SlotRadar(k) : nullptr)
        unit->WriteStrToLog(LoadResString(SUnitRestartedLog));
    StopReport_ = LoadResString(SUnitRestartedGoesOn);
    RefreshStatusBar();
    return;
  }
  // The unit cannot record on with the recording's parameters: the recording
  // stops as F2 stops it, and keeps what it holds.
  StopRecording();
  TellUnitCannotGoOn(check, recording, SStoppedUnitCannotGoOn);
}

void DUvova3DuruZuza::TellUnitCannotGoOn(const TResumeCheck& check, const TView2DForm* recording,
                                          const TResourceString& head) {
  const bool otherWindow = check.Outcome == TResumeCheck::rcOtherUnit;
  const bool otherType = check.Outcome == TResumeCheck::rcOtherType;
  const TResourceString& why =
      otherWindow ? SResumeOtherWindow : otherType ? SResumeOtherType : SResumeSettingsNotTaken;
  // The status line names the box's reason in its short form.
  const TResourceString& shortWhy =
      otherWindow ? SStoppedOtherWindow : otherType ? SStoppedOtherType : SStoppedSettingsLost;
  const QString reason = LoadResString(why);
  const std::vector<TView2DForm*> windows = RadargramWindows();
  const T2Dview* first = std::find(windows.begin(), windows.end(), recording) != windows.end()
                             ? recording->GetView2DByIndx(0)
                             : nullptr;
  QString kept;
  if (first) {
    const int64_t traces = first->NumTraces();
    const bool one = traces == 1;
    kept = traces > 0 && !first->GetNeedForSave()
               ? Format(LoadResString(one ? SResumeRefusedKeptOne : SResumeRefusedKept), {traces, recording->Caption()})
               : Format(LoadResString(one ? SResumeRefusedNotSavedOne : SResumeRefusedNotSaved), {traces});
  }
  const QString notice = Format(LoadResString(head), {reason}) + kept;
  if (TRadar* unit = radarSet_ ? radarSet_->ControlRadar.SlotRadar(std::max(check.Slot, 0)) : nullptr)
    unit->WriteStrToLog(notice);
  StopReport_ = LoadResString(shortWhy);
  RefreshStatusBar();
  recordingCutNotice_ = notice;
  recordingCutResumes_ = false;
  PostMessage(Handle(), WM_RECORDINGCUT, 0, 0);
}

void DUvova3DuruZuza::ForgetTcpRadarMade() {
  lostWhileMaking_ = false;
  if (TRadar* made = radarSet_->ControlRadar.SlotRadar(0)) {
    made->WriteStrToLog(QStringLiteral("WiFi:: the link was lost while the radar was set up: looking for it again"));
    // What the unit handed over on the link goes on to the next one.
    if (ReserverRadarParam) {
      if (TParentThread* reader = made->GetCommThread()) StopReaderThread(*reader, ReaderStopLimit);
      ReserverRadarParam->KeepNumberingOf(*made);
    }
  }
  LetTcpRadarGo();
  Updatemenu();
  if (TimerPing) TimerPing->SetEnabled(true);
}

void DUvova3DuruZuza::LetTcpRadarGo() {
  if (radarSet_) {
    // The channels bound to the radars that go forget them: a channel that
    // kept its radar would reach a freed object when the recording stops.
    ForgetSetRadarsInWindows();
    CountRadarFromMaster_ = 0;
    radarSet_->ActiveRadar.RadarFree();
    radarSet_->ControlRadar.RadarNil();
  }
  ResultCheckingTCP.reset();
  radar_ = nullptr;
  StatusGprText_ = LoadResString(SGprNotAvailable);
  RefreshStatusBar();
  ResetAutoNumChannalRadar();
}

void DUvova3DuruZuza::WMWiFiError(TMessage& /*message*/) {
  if (makingTcpRadar_) {
    lostWhileMaking_ = true;
    return;
  }
  if (!dynamic_cast<TRadarW*>(radar_.load())) return;
  LinkLost();
}

void DUvova3DuruZuza::LinkLost() {
  // Into the log of the radar the resume was told on, before it goes.
  LogPendingResume();
  if (radarSet_) {
    if (!ReserverRadarParam) ReserverRadarParam = std::make_unique<TRadarParamReserving>();
    Application->ProcessMessages();
    // The parameters are kept as the readers left them: each has ended (a
    // lost link's reader ends itself) and handed over what it took.
    for (int i = 0; i < kChannelSlots; ++i)
      if (TRadar* radar = radarSet_->ActiveRadar.SlotRadar(i))
        if (TParentThread* reader = radar->GetCommThread()) StopReaderThread(*reader, ReaderStopLimit);
    ReserverRadarParam->SaveParam(radarSet_->ActiveRadar);
  }
  LetTcpRadarGo();
  // The look for the radar runs from the loss on: a link that is back before
  // the save ends is found as soon as it has ended, not a whole interval after.
  if (TimerPing) TimerPing->SetEnabled(true);
  stoppingAfterLoss_ = true;
  TFinally stopped([this] {
    stoppingAfterLoss_ = false;
    if (std::exchange(lookDueAfterStop_, false))
      ui_detail::TUiQueue::Instance().Queue(this, [this] { TimerPingTimer(); });
  });
  PostMessage(Handle(), WM_GPRSTATUS, 0, 0);
  // A running recording is stopped and saved; the radar's return resumes it.
  if (RecordingRuns()) {
    TView2DForm* recording = RunChild_.load() ? RunChild_.load() : ActiveRadargramWindow();
    // The gap runs from the recording's last trace: a loss is noticed late (a
    // link that falls silent only once its watchdog gives up on it), and a
    // link lost again before the resumed recording stored a trace goes on
    // with the same gap.
    linkLostAt_ = std::max(recordingStartedAt_, recording->LastTraceStoredAt());
    resumeAfterWiFiLoss_ = true;
    resumePending_ = true;
    if (ResumeWatch) ResumeWatch->SetEnabled(false);
    Commands.RunChecked = false;
    RunActionExecute();
    ReportRecordingCut(recording, true);
  }
  Updatemenu();
}

void DUvova3DuruZuza::ReportRecordingCut(const TView2DForm* recording, bool resumes) {
  LogPendingResume();
  // The save is done (or has said why not): only now is the user told, and by
  // a posted message, so that no box waits for a click inside the stop or
  // keeps the program from looking for the radar.
  const std::vector<TView2DForm*> windows = RadargramWindows();
  const T2Dview* first = std::find(windows.begin(), windows.end(), recording) != windows.end()
                             ? recording->GetView2DByIndx(0)
                             : nullptr;
  if (first) {
    const int64_t traces = first->NumTraces();
    const bool saved = traces > 0 && !first->GetNeedForSave();
    const bool one = traces == 1;
    if (resumes) {
      recordingCutNotice_ =
          saved ? Format(LoadResString(one ? SLinkLostKeptOne : SLinkLostKept), {traces, recording->Caption()})
                : Format(LoadResString(one ? SLinkLostNotSavedOne : SLinkLostNotSaved), {traces});
    } else {
      recordingCutNotice_ =
          saved ? Format(LoadResString(one ? SRecordingCutSavedOne : SRecordingCutSaved), {traces, recording->Caption()})
                : Format(LoadResString(one ? SRecordingCutNotSavedOne : SRecordingCutNotSaved), {traces});
    }
    recordingCutResumes_ = resumes;
    PostMessage(Handle(), WM_RECORDINGCUT, 0, 0);
  }
  StopReport_ = LoadResString(SStoppedLinkLost);
  if (resumes) StopReport_ += u' ' + LoadResString(SResumesWhenLinkReturns);
  RefreshStatusBar();
}

int64_t DUvova3DuruZuza::GapSeconds(std::chrono::steady_clock::time_point end) const {
  return Round(std::chrono::duration<long double>(end - linkLostAt_).count());
}

QString DUvova3DuruZuza::GapLogSentence(int64_t seconds) const {
  return Format(LoadResString(SResumedWithGap), {seconds, resumedAfterTrace_});
}

void DUvova3DuruZuza::ReportResumedGap(int64_t stored, int64_t handed) {
  TView2DForm* window = RunChild_;
  const T2Dview* first = window ? window->GetView2DByIndx(0) : nullptr;
  if (!first || !Commands.RunChecked) return;
  handedAtResume_ = handed;
  resumedAfterTrace_ = stored;
  // Told before the first trace after the resume: the gap up to the resume.
  const int64_t seconds = GapSeconds(std::chrono::steady_clock::now());
  // The log keeps the whole sentence, with the trace the gap follows; the
  // status line, which has the room of some forty characters after the radar
  // status at the window's default size, the short form.
  StopReport_ = Format(LoadResString(SResumedShort), {seconds});
  resumedGapReport_ = StopReport_;
  RefreshStatusBar();
  resumeLogPending_ = GapLogSentence(seconds);
  if (blanksBeforeReport_) ReportGapBlock(*blanksBeforeReport_);
  // The notice of the loss would tell of a recording that no longer waits.
  if (linkLossBox_) linkLossBox_->Withdraw();
  ResumeWatch->SetEnabled(false);
  ResumeWatch->SetEnabled(true);
}

void DUvova3DuruZuza::LogPendingResume() {
  const QString sentence = std::exchange(resumeLogPending_, QString());
  if (sentence.isEmpty()) return;
  if (TRadar* current = radar_) current->WriteStrToLog(sentence);
}

void DUvova3DuruZuza::ReportBlankTraces(int64_t traces, bool filledProfile) {
  // The window that stored the block knows when its trace came.
  const TView2DForm* window = RunChild_;
  TGapBlock block{traces, filledProfile, window ? window->ToldBlockAt() : std::chrono::steady_clock::time_point{}};
  if (block.EndsAt == std::chrono::steady_clock::time_point{}) block.EndsAt = std::chrono::steady_clock::now();
  if (resuming_) {
    blanksBeforeReport_ = block;
    return;
  }
  ReportGapBlock(block);
}

void DUvova3DuruZuza::ReportGapBlock(const TGapBlock& block) {
  // The first block after a resume stands for the gap the resume reported,
  // while that report is still the one shown (a new start clears it).
  if (resumedGapReport_.isEmpty() || StopReport_ != resumedGapReport_ || !Commands.RunChecked) return;
  if (block.Traces <= 0) {
    // The first trace after the resume brought none: the report stands as
    // the resume told it, unless the unit's numbers could not measure the gap.
    resumedGapReport_.clear();
    if (GapNotMeasured()) {
      resumeLogPending_.clear();
      const int64_t seconds = GapSeconds(block.EndsAt);
      StopReport_ = Format(LoadResString(SResumedNotAtDistance), {seconds});
      RefreshStatusBar();
      if (TRadar* current = radar_)
        current->WriteStrToLog(GapLogSentence(seconds) + u' ' + LoadResString(SGapNotMeasured));
      return;
    }
    LogPendingResume();
    return;
  }
  resumeLogPending_.clear();
  // The gap ends with the first trace after it.
  const int64_t seconds = GapSeconds(block.EndsAt);
  const bool one = block.Traces == 1;
  const TResourceString& status = block.FilledProfile ? (one ? SResumedShortFilledOne : SResumedShortFilled)
                                                      : (one ? SResumedShortBlank : SResumedShortBlanks);
  const TResourceString& logged = block.FilledProfile ? (one ? SGapFillsProfileOne : SGapFillsProfile)
                                                      : (one ? SGapBlankTrace : SGapBlankTraces);
  StopReport_ = Format(LoadResString(status), {seconds, block.Traces});
  resumedGapReport_.clear();
  RefreshStatusBar();
  if (TRadar* current = radar_)
    current->WriteStrToLog(GapLogSentence(seconds) + u' ' + Format(LoadResString(logged), {block.Traces}));
}

bool DUvova3DuruZuza::GapNotMeasured() const {
  if (!radarSet_) return false;
  for (int k = 0; k < kChannelSlots; ++k)
    if (const TRadar* unit = radarSet_->ControlRadar.SlotRadar(k); unit && unit->TraceNumbering.GapNotKnown())
      return true;
  return false;
}

void DUvova3DuruZuza::ResumeWatchTimer() {
  ResumeWatch->SetEnabled(false);
  TView2DForm* window = RunChild_;
  const T2Dview* first = window ? window->GetView2DByIndx(0) : nullptr;
  // A trace that came counts, stored or not: a profile its gap filled takes
  // no more, and its stop may take a while on a busy machine.
  if (!first || !Commands.RunChecked || isClosedMain_ || window->TracesHandedOver() != handedAtResume_) return;
  const QString notice = Format(LoadResString(SNoTracesAfterResume), {static_cast<int>(ResumeWatchMs / 1000)});
  LogPendingResume();
  if (TRadar* current = radar_) current->WriteStrToLog(notice);
  StopReport_ = notice;
  RefreshStatusBar();
  MessageDlg(notice, mtWarning, TMsgDlgButtons{mbOK}, 0);
}

void DUvova3DuruZuza::WMRecordingCut(TMessage& /*message*/) {
  if (recordingCutNotice_.isEmpty() || isClosedMain_) return;
  const QString notice = std::exchange(recordingCutNotice_, QString());
  if (!recordingCutResumes_) {
    MessageDlg(notice, mtWarning, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  // A link back before the notice came up resumed the recording already: the
  // status line tells the resume and its gap.
  if (Commands.RunChecked) return;
  // One box about the link at a time: one still up tells of this loss.
  if (linkLossBox_) {
    linkLossBox_->Renew(notice);
    return;
  }
  auto* box = TComponent::Create<TLinkLossBox>(nullptr);
  linkLossBox_ = box;
  TFinally atEnd([this, box] {
    linkLossBox_ = nullptr;
    box->Free();
  });
  box->ShowNotice(notice);
}

void DUvova3DuruZuza::ForgetSetRadarsInWindows() {
  if (!radarSet_) return;
  std::array<const ISettingsRadar*, kChannelSlots> going{};
  for (int i = 0; i < kChannelSlots; ++i) going[static_cast<size_t>(i)] = radarSet_->ActiveRadar.GetRadarByIndex(i);
  for (TView2DForm* window : RadargramWindows())
    for (int i = 0; i < kChannelSlots; ++i)
      if (T2Dview* store = window->GetView2DByIndx(i); store && store->Settings()->GetSettingRadar())
        if (std::find(going.begin(), going.end(), store->Settings()->GetSettingRadar()) != going.end())
          store->Settings()->SetSettingRadar(nullptr);
}

bool DUvova3DuruZuza::RecordingRuns() const {
  // The window that records, whichever window is active.
  const TView2DForm* child = RunChild_ ? RunChild_.load() : ActiveRadargramWindow();
  const T2Dview* first = child ? child->GetView2DByIndx(0) : nullptr;
  return first && !first->WasOpen && Commands.RunChecked;
}

// ---- Commands --------------------------------------------------------------------------------------

void DUvova3DuruZuza::SetButtonInRunMode(bool running) {
  radarsRunning_ = running;
  RefreshCommandStates();
  UpdateInfoPanel();
}

void DUvova3DuruZuza::SetButtonDirect() {
  TView2DForm* child = ActiveRadargramWindow();
  // A current window that is no longer among the windows is being destroyed
  // (or has just cleared itself away), and the window activated in its place
  // is the current one.
  const std::vector<TView2DForm*> windows = RadargramWindows();
  if (!child || std::find(windows.begin(), windows.end(), child) == windows.end())
    child = TakeActiveRadargramWindow();
  const T2Dview* first = child ? child->GetView2DByIndx(0) : nullptr;
  if (first) Commands.ShowDirection(first->Settings()->GetDirection());
  ShowToolBarStates();
}

void DUvova3DuruZuza::ActionDirectExecute() {
  TView2DForm* window = RunChild_ ? RunChild_.load() : ActiveRadargramWindow();
  const T2Dview* first = window ? window->GetView2DByIndx(0) : nullptr;
  if (!first || first->HoldsTraces()) return;
  const TDirection direction = first->Settings()->GetDirection() == back ? forth : back;
  // The window's own change, which keeps the direction as its default too.
  window->SetDirection(direction == back ? 1 : 0);
  Commands.ShowDirection(direction);
  ShowToolBarStates();
}
