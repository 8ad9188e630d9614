// The main window's Run command (F2): starting a recording in the current
// radargram window, resuming it after a Wi-Fi radar came back, and stopping it
// with the automatic save of what was recorded.

#include "acquisition/main_form.h"

#include "acquisition/radar_discovery.h"
#include "acquisition/settings_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/online_paint_thread.h"
#include "radar/parent_thread.h"
#include "radar/radar.h"
#include "radar/tcp_probe.h"
#include "radargram/online_strip.h"
#include "radargram/view2d_form.h"

#include <algorithm>
#include <chrono>
#include <thread>

RESOURCESTRING(SDataPartiallyLost,
               "Due to insufficient performance of the computer the data of current profile have been partially "
               "lost.\r\nPlease change settings of the GPR and try again.");
// The status line's forms of a refused start's reasons (the box names both units).
RESOURCESTRING(SNotStartedOtherType, "The recording does not start: the GPR is of another type.");
RESOURCESTRING(SNotStartedOtherWindow, "The recording does not start: the GPR measures over another time window.");
RESOURCESTRING(SAcquisitionMenu, "Acquisition");
RESOURCESTRING(SSnapToBaseline, "Binding to the baseline");

namespace {

// The GPS page of a radargram window.
constexpr int kGpsPage = 5;

// The refusal's reason as the status line says it.
QString WhyNotStarted(TUnitFit misfit) {
  switch (misfit) {
    case ufFits: break;
    case ufOtherType: return LoadResString(SNotStartedOtherType);
    case ufOtherWindow: return LoadResString(SNotStartedOtherWindow);
  }
  return {};
}

}  // namespace

// ---- The command and its menu item ------------------------------------------------------------

void DUvova3DuruZuza::CreateRunCommand() {
  if (!MainMenu) MainMenu = TComponent::Create<TMainMenu>(this);
  AcquisitionMenu = TComponent::Create<TMenuItem>(this);
  AcquisitionMenu->SetCaption(LoadResString(SAcquisitionMenu));
  MainMenu->Items()->Add(AcquisitionMenu);
  RunMenuItem = TComponent::Create<TMenuItem>(this);
  RunMenuItem->SetShortCut(ShortCut(VK_F1 + 1, {}));
  RunMenuItem->OnClick = [this](TObject*) { RunActionClick(); };
  AcquisitionMenu->Add(RunMenuItem);
  SnapMenuItem = TComponent::Create<TMenuItem>(this);
  SnapMenuItem->SetCaption(LoadResString(SSnapToBaseline));
  SnapMenuItem->SetShortCut(ShortCut(VK_INSERT, {}));
  SnapMenuItem->OnClick = [this](TObject*) { SnaptoPrincipalAxisActionExecute(); };
  AcquisitionMenu->Add(SnapMenuItem);
  SetMenu(MainMenu);
  ShowRunCommand();
}

void DUvova3DuruZuza::ShowRunCommand() {
  if (!RunMenuItem) return;
  RunMenuItem->SetCaption(Commands.RunCaption);
  RunMenuItem->SetChecked(Commands.RunChecked);
  RunMenuItem->SetImageIndex(Commands.RunPicture);
  ShowToolBarStates();
}

bool DUvova3DuruZuza::RunActionAllowed() const {
  if (!Commands.RunEnabled) return false;
  // Stopping is always possible; a start needs a ready radar and a window made
  // for recording.
  if (Commands.RunChecked) return true;
  const TRadar* current = radar_;
  const TView2DForm* child = ActiveRadargramWindow();
  const T2Dview* first = child ? child->GetView2DByIndx(0) : nullptr;
  // Nor while the window's chain runs: the recording would write its channels
  // under the tool.
  return current && current->RadarType() != unknown && first && !first->WasOpen && !child->OutOfRange() &&
         first->NumTraces() < online_strip::AutoStopTraces && !child->ChainRunOnStack();
}

void DUvova3DuruZuza::SetToolDialogActionsEnabled(bool enabled) {
  // No recording starts and no radar setting changes while a tool dialog is
  // shown; afterwards the commands are what the windows and the radar allow.
  Commands.ToolDialogShown = !enabled;
  RefreshCommandStates();
}

void DUvova3DuruZuza::ChainRunChanged(TView2DForm& window) {
  if (&window == ActiveRadargramWindow()) RefreshCommandStates();
}

void DUvova3DuruZuza::Sinchronize3ToolsToOnline(TView2DForm& window, bool OnAll) {
  if (TSettingsForm* settings = SettingsForm) {
    settings->Sinchronize3ToolsToOnline(window, OnAll);
    return;
  }
  window.CopyChainToOnlineStages();
}

void DUvova3DuruZuza::SnaptoPrincipalAxisActionExecute() {
  TView2DForm* window = RunChild_ ? RunChild_.load() : ActiveRadargramWindow();
  if (window) window->SetTopoZero();
}

void DUvova3DuruZuza::RunActionClick() {
  if (!RunActionAllowed()) return;
  if (Commands.RunChecked) {
    StopRecording();
    return;
  }
  Commands.RunChecked = true;
  RunActionExecute();
}

void DUvova3DuruZuza::StopRecording() {
  if (!Commands.RunChecked) return;
  StopRadarsKeepingTheirTraces();
  // The drain served messages: another stop may have come first.
  if (!Commands.RunChecked) return;
  Commands.RunChecked = false;
  RunActionExecute();
}

void DUvova3DuruZuza::StopRadarsKeepingTheirTraces() {
  TControlRadar* radars = ControlRadar();
  if (!radars || !RunChild_) return;
  // Each stop waits for the unit's stop reply (the next command waits for it), and
  // the reader hands every trace before that reply to the window first. The
  // master goes first: a slave's trace is stored at one of its master's
  // positions, and a slave stopped before its master would leave positions
  // without its traces. The stop of ActionsInStop then finds the radars stopped.
  const int master = radars->GetMasterChannal();
  if (radars->SlotRadar(master)) radars->StopRadarGetData(master);
  radars->StopAllRadarGetData();
  // On a loaded machine a stop reply may still sit behind traces a reader has
  // yet to take (the reply wait of the commands above is over sooner): the
  // recording goes on taking them while a reader that has not seen its unit's
  // stop still holds whole packets, served as the message loop serves it.
  constexpr size_t kWholePacket = 8;
  auto behind = [radars] {
    for (int slot = 0; slot < kChannelSlots; ++slot) {
      TRadar* radar = radars->SlotRadar(slot);
      const TParentThread* reader = radar ? radar->GetCommThread() : nullptr;
      if (reader && !reader->Finished() && !radar->StopAnswered &&
          static_cast<size_t>(radar->CommGlobBufEndPos()) >= kWholePacket)
        return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + kStopDrainLimit;
  while (behind() && std::chrono::steady_clock::now() < deadline) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TView2DForm* DUvova3DuruZuza::RadarsWindow() const {
  TView2DForm* recording = RunChild_;
  return recording && (RadarStarted_ || resumePending_) ? recording : ActiveRadargramWindow();
}

void DUvova3DuruZuza::RunActionExecute() {
  RadarPausedWithGPS_ = false;
  if (Commands.RunChecked) {
    // Traces a unit makes otherwise than the profile's were made would join
    // them under its header: such a start is refused before anything is sent.
    const TControlRadar* units = ControlRadar();
    TUnitFit misfit = ufFits;
    if (const QString why = units ? units->WhyUnitsCannotGoOn(&misfit) : QString(); !why.isEmpty()) {
      Commands.RunChecked = false;
      RadarStarted_ = false;
      ShowRunCommand();
      // The status line names the box's reason too.
      StopReport_ = WhyNotStarted(misfit);
      RefreshStatusBar();
      MessageDlg(why, mtWarning, TMsgDlgButtons{mbOK}, 0);
      return;
    }
    if (TView2DForm* child = ActiveRadargramWindow()) child->SetWheelHandlerEnabled(false);
    Pause(5);
    Commands.RunPicture = RunPictureStop;
    Commands.RunCaption = LoadResString(SStop);
    if (TControlRadar* radars = ControlRadar()) radars->CreateXYZOffsetFromRadar();
    ActionsInStart();
  } else {
    ActionsInStop(this);
  }
  RadarStarted_ = Commands.RunChecked.load();
  if (TView2DForm* child = ActiveRadargramWindow()) {
    child->SetLeftAxisCaption();
    child->UpdateInterface();
  }
  ShowRunCommand();
}

// ---- Start and resume ---------------------------------------------------------------------------

void DUvova3DuruZuza::PrepareWindowForRun(TView2DForm& window) {
  window.PrepareForRunning();
  window.SetScrollBars();
  window.ResizeAxis();
  window.SetPaintOnlineRunning(false);
  window.StopLocationDataGPS();
  window.EnableLocationData(false);
  window.SetPageEnabled(TView2DForm::vpTools, false);
  if (!Settings.SimpleMode)
    for (TView2DForm::TView2DPage page : {TView2DForm::vpView, TView2DForm::vpPalettes, TView2DForm::vpMarkers})
      window.SetPageEnabled(page, true);
  window.ScrollToRecordingEnd();
  window.SetScrollBarsEnabled(false);
}

void DUvova3DuruZuza::ShowGpsPageAndAxisForRun(TView2DForm& window) {
  const TControlRadar* radars = ControlRadar();
  const TRadar* master = radars ? radars->GetMasterRadar() : nullptr;
  if (!Settings.SimpleMode && master && master->GPSstate() == gpsPos) window.ShowPageWidened(kGpsPage, 250);
  window.SetLeftAxisCaption();
  window.SetTitleTopAxes();
}

void DUvova3DuruZuza::ActionsInStart() {
  // The last save's report and stop reason are not this recording's; a gap
  // of this recording starts no earlier than its start.
  LogPendingResume();
  SaveReport_.clear();
  StopReport_.clear();
  recordingStartedAt_ = std::chrono::steady_clock::now();
  // A new recording: none waits to resume any more.
  resumePending_ = false;
  unitRestartedInRecording_ = false;
  RefreshStatusBar();
  TControlRadar* radars = ControlRadar();
  if (radars) radars->SetAllRadarsToStopMode();
  TView2DForm* window = ActiveRadargramWindow();
  if (window) PrepareWindowForRun(*window);
  // The window the traces go to, whichever window the user activates later.
  RunChild_ = window;
  // Nothing that reads, writes or replaces a profile while it records.
  SetButtonInRunMode(true);
  if (!window) return;
  ShowGpsPageAndAxisForRun(*window);
  const T2Dview* first = window->GetView2DByIndx(0);
  if (radars) {
    if (!first || !first->HoldsTraces()) radars->ClearRadarLoading();
    radars->StartAllRadarGetData();
  }
  // The start's replies served messages: the window may have gone meanwhile.
  if (window == RunChild_.load() && window->OnlinePainter() && window->OnlinePainter()->Suspended())
    window->OnlinePainter()->Resume();
}

void DUvova3DuruZuza::ActionsInResume(const TResumeCheck& check) {
  // The recording goes on in its own window with that window's settings,
  // whichever window the user activated during the outage.
  TView2DForm* window = RunChild_;
  if (window) window->SetWheelHandlerEnabled(false);
  if (!Commands.RunChecked) {
    if (window) window->SetWheelHandlerEnabled(true);
    return;
  }
  RadarStarted_ = true;
  Commands.RunPicture = RunPictureStop;
  Commands.RunCaption = LoadResString(SStop);
  TControlRadar* radars = ControlRadar();
  if (radars) radars->CreateXYZOffsetFromRadar();
  if (window) PrepareWindowForRun(*window);
  Updatemenu();
  if (window) {
    ShowGpsPageAndAxisForRun(*window);
    if (window->OnlinePainter() && window->OnlinePainter()->Suspended()) window->OnlinePainter()->Resume();
  }
  if (radars) radars->ResumeAllRadarGetData(check);
  if (std::find(check.GivenAgain.begin(), check.GivenAgain.end(), true) != check.GivenAgain.end())
    unitRestartedInRecording_ = true;
  ShowRunCommand();
}

// ---- Stop -----------------------------------------------------------------------------------------

void DUvova3DuruZuza::ActionsInStop() {
  // The window calls it itself once the replay of a device backup ended: the
  // replayed profile is the user's to save.
  TView2DForm* window = RunChild_ ? RunChild_.load() : ActiveRadargramWindow();
  ActionsInStop(window);
}

void DUvova3DuruZuza::ActionsInStop(TObject* Sender) {
  // Everything below acts on the window that recorded, whichever window the
  // user activated meanwhile.
  TView2DForm* window = RunChild_ ? RunChild_.load() : ActiveRadargramWindow();
  // The steps below serve messages (dialogs, the backup fetch): the window may
  // be closed meanwhile.
  const std::shared_ptr<const bool> alive = window ? window->WindowAlive() : std::make_shared<const bool>(false);
  // A resume whose first trace did not come before the stop is logged as it
  // was told.
  LogPendingResume();
  // 1. An offset being edited is taken.
  if (window) window->TakeOffsetEdit();
  // 2. and 3. The command states of a stopped recording.
  Commands.RunPicture = RunPictureStart;
  Commands.RunCaption = LoadResString(SStart);
  PostProcBaseValid() = false;
  // 4. The radars stop sending.
  TControlRadar* radars = ControlRadar();
  if (radars) radars->StopAllRadarGetData();
  SetButtonInRunMode(false);
  // 5. A single-board radar that lost traces over Wi-Fi keeps the whole
  // recording on its card: fetch it and replay it into the window. Not from
  // a unit that restarted during the recording: its card holds no more than
  // the run it was started anew with, and the replay replaces the channel.
  if (ResultCheckingTCP && ResultCheckingTCP->TypeWiFiRadar == TRRasberry && WiFiTracesWereLost() && *alive) {
    if (!unitRestartedInRecording_) {
      window->GetFtpFile();
    } else if (TRadar* unit = radar_) {
      unit->WriteStrToLog(QStringLiteral("The backup is not replayed: the unit restarted during the recording, and "
                                         "its backup no longer holds it"));
    }
  }
  // 6. The window finishes the recording.
  TRadar* current = radar_;
  // The traces that arrived are kept and saved all the same.
  if (window && *alive && WasOverFlow.exchange(false))
    MessageDlg(LoadResString(SDataPartiallyLost), mtWarning, TMsgDlgButtons{mbOK}, 0);
  if (window && *alive) {
    window->SetButtonPanelColor(clBtnFace);
    window->InvalidateButtonPanel();
    if (current && current->FirmwareVer() < 5) RunChild_ = nullptr;
    window->SetScrollBarsEnabled(true);
    window->SetPagesEnabled(true);
    window->PrepareDataAfterRun();
  }
  if (window && *alive) {
    for (TView2DForm::TView2DPage page :
         {TView2DForm::vpView, TView2DForm::vpTools, TView2DForm::vpPalettes, TView2DForm::vpMarkers})
      window->SetPageEnabled(page, true);
    window->ResizeAxis();
    for (int i = 0; i < kChannelSlots; ++i) {
      const T2Dview* store = window->GetView2DByIndx(i);
      if (!store) continue;
      if (store->SizeDat() >= 1) window->AutomaticNull(i);
      window->PaintToScreen(i);
    }
    window->ResizeAxis();
    window->RunPostProcess(nullptr);
    window->MoveScrollBarPositionToPosTrace();
    window->RunAfterChangeScrollBars();
    window->ResizeAxis();
    window->CreateBMPSectOfDeep();
    window->GetIdentForTopoCor(true);
    window->GPSarrayToMetres();
    const TRadar* master = radars ? radars->GetMasterRadar() : nullptr;
    if (radars && radars->GetCountPluginRadars() > 0 && radars->SlotRadar(0) && master &&
        master->GPSstate() == gpsPos) {
      RadarPausedWithGPS_ = true;
      window->ClickLocationData();
    }
  }
  // 7. The run state; the recording shown whole.
  RadarStarted_ = Commands.RunChecked.load();
  if (window && *alive) window->Paint2D(0);
  // 8. The automatic save, unless the window itself asked for the stop.
  if (window && *alive) {
    window->SetScrollBars();
    window->MoveScrollBarPositionToPosTrace();
    window->RunAfterChangeScrollBars();
    window->ResizeAxis();
  }
  if (window && *alive && !dynamic_cast<TView2DForm*>(Sender)) {
    // The recording goes to its own name; only a written profile is reported
    // to the planning program.
    QStringList files;
    const bool saved =
        WriteToFileChannal(*window, radars ? radars->GetCountPluginRadars() : 1, QString(), &files);
    if (*alive) {
      window->SaveToolsSTCL();
      for (int i = 0; i < kChannelSlots; ++i)
        if (T2Dview* store = window->GetView2DByIndx(i)) store->Settings()->SetWasOpen(false);
      // The stop of a program ending on a signal names what it wrote, as the
      // saves of the signal's other work do.
      if (saved && NobodyToAnswer())
        TellKeptAtSignal(*window, files);
      else if (saved)
        SendSaveMessToVandrel(*window);
    }
  }
  // The commands of a stopped recording: the file commands are back, Start
  // follows the active window, the Direction of a profile with traces stays fixed.
  Updatemenu();
}
