// The settings window's operations: copying the settings to the channels,
// filling the controls, the survey window, samples and stacking with the restart
// of running radars, wave speed, trigger mode, topo device and wheel step,
// direction, comments, offsets, the live preview and the trace preview.

#include "acquisition/settings_form.h"

#include "acquisition/general_pref_form.h"
#include "acquisition/main_form.h"
#include "acquisition/topo_pictures.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/adv_popup_menu.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/list_box.h"
#include "platform/ui/memo.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/online_stages.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"
#include "radargram/view2d_form.h"

#include <algorithm>

// Edits one settings object, st, which RefreshForm points at channel 0's settings. Handlers change
// st and let SetRadarSettings copy it to the channels and save the window's defaults. Changes that
// running radars must learn of are framed by RunningRadars, which notes who runs before the
// change, and RestartRunningRadars, which stops, reloads and starts those radars. The Loading flag
// keeps controls filled by code from acting as user input. The preview runs from
// SpeedButtonSwitchOnClick to PaintLastTrace, which draws a processed copy of the radar's last
// trace.
RESOURCESTRING(SSettingsStop, "Stop");
RESOURCESTRING(SSettingsStartCaption, "Start");
RESOURCESTRING(SSettingsBackward, "Backward");
RESOURCESTRING(SSettingsForwardCaption, "Forward");

namespace sw = settings_window;

namespace {

// Clears a flag on every way out.
class TFlagGuard {
public:
  // The destructor restores the old value rather than false, so guards nest: when
  // PrepareStackingControls runs inside RefreshForm, its guard leaves Loading true for the rest of
  // the refresh.
  explicit TFlagGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~TFlagGuard() { flag_ = old_; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& flag_;
  bool old_;
};

}  // namespace

// ---- Where the window looks ---------------------------------------------------------------------

TView2DForm* TSettingsForm::View() const { return Main() ? Main()->ActiveRadargramWindow() : nullptr; }

T2Dview* TSettingsForm::Channel(int index) const {
  // Looked up afresh on each call, because the active window can change between two calls; the
  // result is null without a window.
  TView2DForm* view = View();
  return view ? view->GetView2DByIndx(index) : nullptr;
}

TRadar* TSettingsForm::CurrentRadar() const { return Main() ? Main()->CurrentRadar() : nullptr; }

bool TSettingsForm::PreviewAllowed() const {
  const TRadar* radar = CurrentRadar();
  const T2Dview* first = Channel(0);
  return radar && radar->ready && first && !first->WasOpen;
}

// Without a main form the wheel is reported and the setter does nothing.
TTopoType TSettingsForm::LastTopoType() const { return Main() ? Main()->Settings.TopoType : ttWheel; }
void TSettingsForm::SetLastTopoType(TTopoType type) {
  if (Main()) Main()->Settings.TopoType = type;
}

// ---- Copying the settings to the channels --------------------------------------------------------

void TSettingsForm::SetRadarSettings() {
  TView2DForm* view = View();
  if (!view || !st || !Main()) return;
  const bool noRadar = Main()->CurrentRadar() == nullptr;
  for (int i = 0; i < ChannelCount; ++i) {
    T2Dview* store = view->GetView2DByIndx(i);
    if (!store) continue;
    TSettingData& s = *store->Settings();
    // With no current radar, the channel's settings are detached from any radar before the values
    // are copied.
    if (noRadar) s.SetSettingRadar(nullptr);
    s.SetSpanIndex(st->GetSpanIndex());
    s.SetOverStep(st->GetOverStep());
    s.SetStacking(st->GetStacking());
    s.SetAdvanceStacking(st->GetAdvanceStacking());
    s.SetTopoType(st->GetTopoType());
    // After RefreshForm, st is channel 0's own object. The setters then write its values back to
    // itself, and the array copy is skipped.
    if (&s != st) s.SteckingArray = st->SteckingArray;
    s.SetWheelMult(st->GetWheelMult());
    s.SetDirection(st->GetDirection());
    s.SetRunMode(st->GetRunMode());
    s.SetComments(st->GetComments());
    s.SetWheelStep(st->GetWheelStep());
    s.SetStartXShift(st->GetStartXShift());
    s.SetStartYShift(st->GetStartYShift());
    s.SetStartZShift(st->GetStartZShift());
    s.SetSpeedLight(st->GetSpeedLight());
    s.SetStackingCurve(st->GetStackingCurve());
    s.SetStackingVolume(st->GetStackingVolume());
  }
  QString folder = FilePathMemo->Text().trimmed();
  // A missing separator is added, so that folder and prefix can simply be joined; an empty folder
  // stays empty and the name then has no path.
  if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\')) folder += u'/';
  Main()->Settings.LastFolder = folder;
  view->SetFilePrefix(FilePrefixEdit->Text());
  view->SetFileCount(FileCountDigitEdit->ValueInt());
  const QString extension = Main()->CountRadarFromMaster() > 1 ? QStringLiteral(".frn") : QStringLiteral(".dezo");
  // Folder D:/gpr, prefix Line and count 7 give D:/gpr/Line7.dezo with one radar, and the same
  // name with .frn with several.
  st->SetFileName(folder + FilePrefixEdit->Text() + QString::number(FileCountDigitEdit->ValueInt()) + extension);
  view->GetCaptionFromView2D_0();
  view->SaveDefault();
}

// ---- Filling the window --------------------------------------------------------------------------

void TSettingsForm::RefreshForm() {
  // Held to the end: the edit handlers return at once while Loading is set, so filling the
  // controls does not write back to st or restart radars from there.
  TFlagGuard loading(Loading);
  SpeedButtonSwitchOn->SetVisible(true);
  const T2Dview* first = Channel(0);
  // Becomes null when there is no window. The handlers test st first, so the form then stays inert
  // instead of editing settings that are gone.
  st = first ? first->Settings() : nullptr;
  TView2DForm* view = View();
  if (!st || !view) return;
  SingleMenu->SetCaption(LoadResString(SSettingsSingle));
  InternalMenu->SetCaption(LoadResString(SSettingsInt));
  ExternalMenu->SetCaption(LoadResString(SSettingsExt));
  SpeedDigitEdit->SetValueInt(st->GetSpeedLight());
  SpeedDigitEdit->SetColor(clWindow);
  SpeedDigitEdit->Font()->SetColor(clWindowText);

  // Must be set before the captions are refreshed, since RefreshSurveyWindowCaptions ends by
  // ticking this item and putting its text on the button.
  NumSurveyWindowSelect = std::clamp<int>(st->GetSpanIndex(), 0, 3);
  RefreshSurveyWindowCaptions();
  // Does more than show the choice: it copies the settings, rebuilds the gain and restarts radars
  // that are running, so a refresh during acquisition interrupts them.
  ApplySurveyWindow(NumSurveyWindowSelect);

  SetCaption(Format(LoadResString(SGprSettingsProfileCaption), {view->Caption()}));
  LabelNumSamples->SetCaption(QString::number(sw::SamplesFromOverStep(st->GetOverStep())));

  // The program's last chosen device replaces the one stored in the channel. A handler that picks
  // a device must therefore call SetLastTopoType before it refreshes the form.
  st->SetTopoType(LastTopoType());
  SetRadarSettings();
  const bool topo = st->GetTopoType() != ttNil;
  for (TControl* control : std::initializer_list<TControl*>{LabelOdometer, MultOdometrUp, MultOdometrDown})
    control->SetEnabled(topo);
  ShowStepLabel();
  // The type is used as an index into TopoItems, so it is checked against the array's range first.
  if (topo && st->GetTopoType() < TopoTypeCount) {
    if (TMenuItem* item = TopoItems[st->GetTopoType()]) {
      item->SetChecked(true);
      DrawTopoPicture(st->GetTopoType(), *TopoTypeImage->Picture());
      TopoTitleLabel->SetCaption(item->Caption());
    }
    const bool gps = st->GetTopoType() == ttGPS;
    OdometerStaticText->SetVisible(!gps);
    GPSStaticText->SetVisible(gps);
  }
  const bool backward = st->GetDirection() == back;
  BitBtnDirection->SetCaption(LoadResString(backward ? SSettingsBackward : SSettingsForwardCaption));

  NumTriggerModeSelect = std::clamp<int>(st->GetRunMode(), 0, 2);
  // May set the topo type to ttNil in continuous mode or bring a device back in wheel mode. With
  // Loading set it does not call RefreshForm again, which would otherwise recurse.
  TriggerModeClick(NumTriggerModeSelect);

  MemoComments->SetText(st->GetComments());
  view->FilValueList(0);
  const bool opened = first->WasOpen;
  ExternalMenu->SetEnabled(!opened);
  MenuDefault->SetEnabled(!opened);
  MenuOpenSettings->SetEnabled(!opened);
  XOffsetDigitEdit->SetValueReal(sw::StoredToOffset(view->DeviceX()));
  YOffsetDigitEdit->SetValueReal(sw::StoredToOffset(view->DeviceY()));
  ZOffsetDigitEdit->SetValueReal(sw::StoredToOffset(view->DeviceZ()));
  // Read again after TriggerModeClick, which can change the topo type. That method shows the speed
  // limit for each external trigger; here it is hidden again for GPS.
  const bool external = st->GetRunMode() == rmWheel;
  const bool gps = st->GetTopoType() == ttGPS;
  GroupBoxOdometer->SetVisible(external);
  MaxSpeedLabel->SetVisible(external && !gps);
  Label6->SetVisible(external && !gps);
  PrepareStackingControls();
  SetOnlinePluginChecked();
  PrepareGain();
  view->InitOnlinePlugin();
}

void TSettingsForm::RefreshSurveyWindowCaptions() {
  if (!st || !Main()) return;
  const TRadar* radar = CurrentRadar();
  const int32_t speed = st->GetSpeedLight();
  const TControlRadar* set = Main()->ControlRadar();
  // Implies a radar: the dual branch below relies on the pointer being valid when a slot is empty.
  const bool dual = radar && Main()->ModeSystemRadars() == msrDualFreqience;
  for (int i = 0; i < 4; ++i) {
    QString caption;
    if (!dual) {
      // With no radar connected, the windows of unit type 0 are listed.
      const TUnitParamExt& unit = UnitParams(radar ? radar->RadarType() : 0);
      caption = sw::SurveyWindowCaption(unit.WndWidth[static_cast<size_t>(i)], speed);
    } else {
      const TRadar* r0 = set ? set->GetRadarByIndex(0) : nullptr;
      const TRadar* r1 = set ? set->GetRadarByIndex(1) : nullptr;
      // An empty slot borrows the type of the current radar, so that both halves of the caption
      // can be built.
      const TUnitParamExt& u0 = UnitParams(r0 ? r0->RadarType() : radar->RadarType());
      const TUnitParamExt& u1 = UnitParams(r1 ? r1->RadarType() : radar->RadarType());
      caption = sw::DualSurveyWindowCaption(u0.WndWidth[static_cast<size_t>(i)], u1.WndWidth[static_cast<size_t>(i)],
                                            speed, Main()->Settings.SettingsHorizontalLabelMode == 2);
    }
    SurveyWindow[static_cast<size_t>(i)]->SetCaption(caption);
  }
  TView2DForm* view = View();
  if (!radar) {
    LabelRadarType->SetCaption(LoadResString(SSettingsUnknown));
  } else {
    const TTypeGPRDevice device = view ? view->GPRDevice() : tdUnknown;
    // A known device name is preferred to the radar's own type text.
    LabelRadarType->SetCaption(device != tdUnknown ? QString::fromLatin1(DeviceParams(device).DeviceName)
                                                   : radar->RadarTypeStr());
    const auto span = static_cast<uint8_t>(NumSurveyWindowSelect);
    for (int i = 0; view && i < ChannelCount; ++i) {
      // With two frequencies only channels 0 and 1 take the index of the survey window.
      if (dual && i > 1) break;
      if (T2Dview* store = view->GetView2DByIndx(i)) store->Settings()->SetSpanIndex(span);
    }
  }
  // Comes last, because the button repeats the caption of the selected menu item, which has just
  // been rewritten.
  SetSurveyCaption();
}

void TSettingsForm::SetSurveyCaption() {
  const int index = std::clamp(NumSurveyWindowSelect, 0, 3);
  TMenuItem* item = SurveyWindow[static_cast<size_t>(index)];
  item->SetChecked(true);
  WindowSurveyButton->SetCaption(LoadResString(SSettingsSurveyWindow) + QStringLiteral(":\n") + item->Caption());
}

void TSettingsForm::SetTriggerCaption() {
  // The array order is the numbering of the trigger modes: 0 single, 1 internal, 2 external.
  // TriggerModeClick uses the same order.
  const TMenuItem* items[] = {SingleMenu, InternalMenu, ExternalMenu};
  const TMenuItem* item = items[std::clamp(NumTriggerModeSelect, 0, 2)];
  TriggerModeSpeedButton->SetCaption(LoadResString(SSettingsTriggerMode) + QStringLiteral(":\n") + item->Caption());
}

// ---- Survey window, samples, stacking ------------------------------------------------------------

void TSettingsForm::SurveyWindowClick(int index) {
  // A wrong index from the menu is ignored here, while ApplySurveyWindow pulls it into 0..3.
  if (!st || index < 0 || index > 3) return;
  ApplySurveyWindow(index);
}

void TSettingsForm::ApplySurveyWindow(int index) {
  NumSurveyWindowSelect = std::clamp(index, 0, 3);
  SetSurveyCaption();
  if (!st) return;
  // Taken before anything changes: a channel's setter may restart a radar itself, and its mode
  // would then no longer tell whether it ran beforehand.
  const TRunningRadars running = RunningRadars();
  st->SetSpanIndex(static_cast<uint8_t>(NumSurveyWindowSelect));
  SetRadarSettings();
  PrepareGain();
  // The depth-dependent stacking is worked out anew for the changed window; this also rebuilds the
  // gain from the new segments.
  if (st->GetAdvanceStacking()) ApplyAdvancedStacking();
  RestartRunningRadars(running);
}

void TSettingsForm::NumSamplesDownClick() {
  if (st) SetOverStepFromButton(sw::OverStepAfterSamplesDown(st->GetOverStep()));
}

void TSettingsForm::NumSamplesUpClick() {
  if (st) SetOverStepFromButton(sw::OverStepAfterSamplesUp(st->GetOverStep()));
}

// At a limit the button changes nothing, and the running radars are left alone.
void TSettingsForm::SetOverStepFromButton(int next) {
  if (next == st->GetOverStep()) return;
  const TRunningRadars running = RunningRadars();
  st->SetOverStep(static_cast<uint8_t>(next));
  SetRadarSettings();
  // Shows what st holds after the setter, not the value that was asked for.
  LabelNumSamples->SetCaption(QString::number(sw::SamplesFromOverStep(st->GetOverStep())));
  PrepareGain();
  if (st->GetAdvanceStacking()) ApplyAdvancedStacking();
  ShowLimits();
  RestartRunningRadars(running);
}

void TSettingsForm::PrepareStackingControls() {
  if (!st || !Main()) return;
  TFlagGuard loading(Loading);
  // Starts from a single visible curve; further series are switched on below for the slots that
  // hold a radar.
  for (int i = 1; i < ChannelCount; ++i) Series_[static_cast<size_t>(i)]->SetActive(false);
  // The flat mode is set up completely first, so the form is consistent if the firmware check
  // below keeps it.
  st->SetAdvanceStacking(false);
  FlatSteckingPanel->SetBounds(2, 14, FlatSteckingPanel->Width(), FlatSteckingPanel->Height());
  FlatSteckingPanel->SetVisible(true);
  AdvancedStackingPanel->SetVisible(false);
  // Starting values for the two edits, replaced by channel 0's own when depth-dependent stacking
  // is chosen. Loading is set, so they do not reach st.
  StackingCurveDigitEdit->SetValueInt(130);
  StackingVolumeDigitEdit->SetValueInt(20);
  TrackBarStacking->SetPosition(sw::TrackPositionFromStacking(st->GetStacking()));
  LabelStacking->SetCaption(QString::number(st->GetStacking()));
  Series->SetActive(true);
  SetAllAmpRanges();
  ShowLimits();
  ChartAmp->TopAxis()->SetTitle(Main()->ModeSystemRadars() != msrSingle
                                    ? LoadResString(SSettingsAmplitude) + QStringLiteral(" #0")
                                    : LoadResString(SSettingsAmplitude));
  // The stacking mode follows the radars that are connected: flat when any of
  // them is older than firmware 7, depth-dependent otherwise (and without any).
  std::vector<uint16_t> firmwares;
  if (const TControlRadar* set = Main()->ControlRadar())
    for (int slot = 0; slot < ChannelCount; ++slot)
      if (const TRadar* radar = set->GetRadarByIndex(slot)) {
        firmwares.push_back(radar->FirmwareVer());
        Series_[static_cast<size_t>(slot)]->SetActive(true);
      }
  // One old radar is enough to keep all of them flat, since st carries one stacking mode for the
  // channels.
  if (sw::UseAdvancedStacking(firmwares)) {
    const T2Dview* first = Channel(0);
    st->SetAdvanceStacking(true);
    AdvancedStackingPanel->SetTop(14);
    AdvancedStackingPanel->SetVisible(true);
    FlatSteckingPanel->SetVisible(false);
    const TSettingData* channel0 = first ? first->Settings() : st;
    StackingCurveDigitEdit->SetValueInt(channel0->GetStackingCurve());
    StackingVolumeDigitEdit->SetValueInt(channel0->GetStackingVolume());
    st->PrepareStacking();
    ApplyAdvancedStacking();
  }
  // Both modes end here, so the channels also receive the flag when stacking stays flat.
  SetRadarSettings();
}

void TSettingsForm::TrackBarStackingChange() {
  if (Loading || !st) return;
  const TRunningRadars running = RunningRadars();
  // The track bar holds a position and not the stacking itself; TrackPositionFromStacking is the
  // way back, used when the form is filled.
  st->SetStacking(sw::StackingFromTrackPosition(TrackBarStacking->Position()));
  SetRadarSettings();
  LabelStacking->SetCaption(QString::number(st->GetStacking()));
  SetAllAmpRanges();
  ShowLimits();
  RestartRunningRadars(running);
}

void TSettingsForm::StackingCurveDigitEditChangeFinish() {
  if (Loading || !st) return;
  const int32_t value = sw::StackingEditValue(StackingCurveDigitEdit->ValueInt());
  // The adjusted value is written back, so the edit shows what is stored. This happens before the
  // radars are noted and the settings changed.
  StackingCurveDigitEdit->SetValueInt(value);
  const TRunningRadars running = RunningRadars();
  st->SetStackingCurve(value);
  SetRadarSettings();
  ApplyAdvancedStacking();
  RestartRunningRadars(running);
}

void TSettingsForm::StackingVolumeDigitEditChangeFinish() {
  if (Loading || !st) return;
  const int32_t value = sw::StackingEditValue(StackingVolumeDigitEdit->ValueInt());
  StackingVolumeDigitEdit->SetValueInt(value);
  const TRunningRadars running = RunningRadars();
  // The volume counts twice: it shapes the segments, and ApplyAdvancedStacking also makes it the
  // stacking count.
  st->SetStackingVolume(value);
  SetRadarSettings();
  ApplyAdvancedStacking();
  RestartRunningRadars(running);
}

void TSettingsForm::ApplyAdvancedStacking() {
  if (!st) return;
  // Stacking is stored in one byte, so the volume is limited before the cast: 300 becomes 255
  // instead of wrapping to 44, and 0 becomes 1.
  st->SetStacking(static_cast<uint8_t>(std::clamp(st->GetStackingVolume(), 1, 255)));
  // Needs the stacking set just above, and has to come before the copy to the channels, which
  // takes the segment array along.
  st->PrepareStacking();
  SetRadarSettings();
  GainSeries->Clear();
  for (int i = 0; i < st->GetSteckingLength(); ++i)
    GainSeries->AddXY(st->SteckingArray[static_cast<size_t>(i)].Start, st->SteckingArray[static_cast<size_t>(i)].Count);
  ShowLimits();
  SetAllAmpRanges();
  // Last, because the gain is filled from the segments that PrepareStacking has just made.
  PrepareGain();
}

void TSettingsForm::ShowLimits() {
  if (!st) return;
  long double prf = 0;
  // Both branches leave the pulse rate in prf, from which the speed limit is derived together with
  // the step distance. Depth-dependent stacking takes it from st, flat stacking from trace length
  // and count.
  if (st->GetAdvanceStacking()) {
    AverageStackingLabel->SetCaption(sw::LimitText(st->GetAverageStecking()));
    prf = st->GetPRF();
  } else {
    AverageStackingLabel->SetCaption(QString::number(st->GetStacking()));
    prf = sw::FlatStackingPRF(st->GetLongTrace(), st->GetStacking());
  }
  PRFLabel->SetCaption(sw::LimitText(prf));
  MaxSpeedLabel->SetCaption(sw::MaxSpeedText(prf, sw::StepDistanceMm(st->GetWheelMult(), st->GetWheelStep())));
}

void TSettingsForm::SetAmpRange(int channel, double minimum, double maximum) {
  if (channel < 0 || channel >= ChannelCount || !ChartAmp_[static_cast<size_t>(channel)]) return;
  ChartAmp_[static_cast<size_t>(channel)]->BottomAxis()->SetMinMax(minimum, maximum);
}

void TSettingsForm::SetAllAmpRanges() {
  if (!st) return;
  // The axis is symmetric about zero and follows the stacking, so it has to be set again after
  // each change of the count.
  const auto range = static_cast<double>(sw::AmplitudeRange(st->GetStacking()));
  for (int i = 0; i < ChannelCount; ++i) SetAmpRange(i, -range, range);
}

void TSettingsForm::PrepareGain() {
  // Without settings the curves get the full GainLength, and the gain is 1 throughout.
  const int samples = st ? sw::SamplesFromOverStep(st->GetOverStep()) : sw::GainLength;
  for (TLineSeries* series : Series_) {
    if (!series) continue;
    series->BeginUpdate();
    series->Clear();
    // Amplitude runs along x and the sample number along y, so this draws a straight zero line
    // until the next trace arrives.
    for (int j = 0; j < samples; ++j) series->AddXY(0, j);
    series->EndUpdate();
  }
  if (st) sw::FillGain(Gain, st->GetAdvanceStacking(), st->GetStacking(), st->SteckingArray, st->GetSteckingLength(),
                       samples);
  else Gain.fill(1);
}

TSettingsForm::TRunningRadars TSettingsForm::RunningRadars() const {
  // Starts with all slots null; a slot stays null when it is empty or its radar is stopped, and
  // the restart then passes it over.
  TRunningRadars running{};
  const TControlRadar* set = Main() ? Main()->ControlRadar() : nullptr;
  if (!set) return running;
  for (int slot = 0; slot < ChannelCount; ++slot)
    if (const TRadar* radar = set->GetRadarByIndex(slot); radar && radar->CurMode() != cmStop)
      running[static_cast<size_t>(slot)] = radar;
  return running;
}

void TSettingsForm::RestartRunningRadars(const TRunningRadars& running) {
  if (!st || !Main()) return;
  TControlRadar* set = Main()->ControlRadar();
  if (!set) return;
  const uint8_t runMode = st->GetRunMode();
  // Read after the caller's change, so the axes and the start command use the new settings.
  const auto range = static_cast<double>(sw::AmplitudeRange(st->GetStacking()));
  for (int slot = 0; slot < ChannelCount; ++slot) {
    TRadar* radar = set->GetRadarByIndex(slot);
    // The radar must be the very one that ran before the change. One that was idle, or has taken
    // the slot since, is not started.
    if (!radar || radar != running[static_cast<size_t>(slot)]) continue;
    // Every command waits for its reply and serves messages meanwhile: the radar
    // may have left its slot before the next one.
    const auto present = [&] { return set->GetRadarByIndex(slot) == radar; };
    if (!radar->WaitForReply() || !present()) continue;
    // A channel's setter may just have restarted the radar itself. On a slow link
    // the replies come after their waits gave up, and the radar may read as stopped
    // until its start is answered; it still is to run. A stop the user gave
    // meanwhile leaves it stopped.
    if (!radar->StartSentLast()) continue;
    // The order matters: stop, load the new data, then the stacking curve for firmware that knows
    // it, and start at the end. A radar that leaves in between ends the sequence for its slot
    // only.
    radar->SendCommand(bcpStop, 0, nullptr);
    if (!present()) continue;
    SetAmpRange(slot, -range, range);
    radar->SendCommand(bcpLoadData, 0, nullptr);
    if (!present()) continue;
    if (radar->FirmwareVer() >= sw::AdvancedStackingFirmware) {
      radar->SendCommand(bcpLoad_Steck_Curve, 0, nullptr);
      if (!present()) continue;
    }
    // The window is looked up again, because the waits above may have closed or changed it. The
    // stages are initialised before the radar starts, as when the preview is switched on.
    if (TView2DForm* view = View()) view->InitOnlinePlugin();
    // The start command carries one byte, the run mode.
    radar->SendCommand(bcpStart, 1, &runMode);
  }
}

// ---- Wave speed, trigger mode, topo device --------------------------------------------------------

void TSettingsForm::SpeedDigitEditChangeFinish() {
  if (Loading || !st) return;
  st->SetSpeedLight(SpeedDigitEdit->ValueInt());
  SetRadarSettings();
  // The captions are computed from the wave speed, so they are rebuilt after it changes.
  RefreshSurveyWindowCaptions();
}

void TSettingsForm::MediumClick(int index) {
  if (!st || !Main() || index < 0 || index >= MediumCount) return;
  st->SetSpeedLight(Main()->GetListOfMedium()[static_cast<size_t>(index)].Speed);
  SetRadarSettings();
  {
    // The guard stops the edit from reporting the medium's speed as typed input, which would apply
    // it a second time.
    TFlagGuard loading(Loading);
    SpeedDigitEdit->SetValueInt(st->GetSpeedLight());
    SpeedDigitEdit->SetColor(clWindow);
    SpeedDigitEdit->Font()->SetColor(clWindowText);
  }
  RefreshSurveyWindowCaptions();
}

void TSettingsForm::TriggerModeClick(int index) {
  if (index < 0 || index > 2) return;
  NumTriggerModeSelect = index;
  TMenuItem* items[] = {SingleMenu, InternalMenu, ExternalMenu};
  items[index]->SetChecked(true);
  SetTriggerCaption();
  if (!st) return;
  ResetGroupColors();
  // The menu index is cast straight to the run mode, so the enumeration must keep the order of the
  // items.
  st->SetRunMode(static_cast<TRunMode>(index));
  TView2DForm* view = View();
  if (index == rmCont) {
    // The device is remembered before it is cleared, which lets the wheel branch restore it. If it
    // is already ttNil, the older memory is kept.
    if (st->GetTopoType() != ttNil) SetLastTopoType(st->GetTopoType());
    st->SetTopoType(ttNil);
  } else if (index == rmWheel && st->GetTopoType() == ttNil) {
    // The topo device chosen before the trigger mode left "External" comes back.
    const TTopoType last = LastTopoType() == ttNil ? ttWheel : LastTopoType();
    st->SetTopoType(last);
    st->SetWheelStep(TopoWheelStep(last));
    SetLastTopoType(st->GetTopoType());
    // The menu is built for LastTopoType, so it can only be filled after that has been stored.
    FillCalibrationMenu();
    SetRadarSettings();
    // Only outside a refresh. The refresh calls this method once more, but by then the type is no
    // longer ttNil and this branch is skipped, so it goes one level deep.
    if (!Loading) RefreshForm();
    if (view) view->SaveDefault();
  }
  // Carries the run mode and a cleared topo type to the channels in the cases that did not pass
  // through the branch above.
  SetRadarSettings();
  const bool external = index == rmWheel;
  GroupBoxOdometer->SetVisible(external);
  MaxSpeedLabel->SetVisible(external);
  Label6->SetVisible(external);
  if (view) {
    if (external) view->SetDistanceMenuChecked(true);
    if (!external) view->SetTracesMenuChecked(true);
    view->SetTitleTopAxes();
    view->SaveDefault();
  }
}

void TSettingsForm::TopoItemClick(TTopoType type) {
  if (!st) return;
  // Stored first, because RefreshForm takes the topo type from there; otherwise the old device
  // would come back at the end.
  SetLastTopoType(type);
  st->SetWheelStep(TopoWheelStep(type));
  st->SetTopoType(type);
  FillCalibrationMenu();
  SetRadarSettings();
  RefreshForm();
  if (TView2DForm* view = View()) view->SaveSTT();
}

void TSettingsForm::GPSMenuClick() {
  if (!st) return;
  SetLastTopoType(ttGPS);
  st->SetTopoType(ttGPS);
  st->SetWheelStep(1);
  SetRadarSettings();
  FillCalibrationMenu();
  RefreshForm();
  TopoItemClick(ttGPS);
}

void TSettingsForm::GeneralPreferencesMenuClick() {
  ShowGeneralPreferences(Main());
  if (!st) return;
  // The step is read again after the dialog, since the preferences may have changed it for the
  // chosen device.
  st->SetWheelStep(TopoWheelStep(LastTopoType()));
  SetRadarSettings();
  FillCalibrationMenu();
  RefreshForm();
}

void TSettingsForm::FillCalibrationMenu() {
  // The menu items refer to this vector by index, so the vector and both lists are always rebuilt
  // together.
  calibrations_ = sw::WheelCalibrations(Main() ? Main()->MainIni() : nullptr, LastTopoType());
  OdometerListBox->Clear();
  TopoCalibrationPopupMenu->Items()->Clear();
  for (size_t i = 0; i < calibrations_.size(); ++i) {
    OdometerListBox->AddItem(calibrations_[i].Text);
    auto* item = new TMenuItem(this);
    item->SetCaption(calibrations_[i].Text);
    item->SetTag(static_cast<intptr_t>(i));
    // Captured by value, so each item keeps its own number after the loop has moved on.
    const int index = static_cast<int>(i);
    item->OnClick = [this, index](TObject*) { CalibrationItemClick(index); };
    TopoCalibrationPopupMenu->Items()->Add(item);
  }
  // With fewer than two calibrations there is nothing to choose.
  TopoCalibrationButton->SetVisible(calibrations_.size() >= 2);
}

void TSettingsForm::CalibrationItemClick(int index) {
  if (!st || index < 0 || index >= static_cast<int>(calibrations_.size())) return;
  st->SetWheelStep(calibrations_[static_cast<size_t>(index)].Step);
  // Also hands the new step to the channels, through the SetRadarSettings call inside it.
  RefreshForm();
}

void TSettingsForm::ShowStepLabel() {
  if (!st) return;
  // With GPS the multiplier itself is shown; for other devices it is turned into millimetres with
  // the wheel step.
  LabelOdometer->SetCaption(st->GetTopoType() == ttGPS
                                ? QString::number(st->GetWheelMult())
                                : QString::number(sw::StepDistanceMm(st->GetWheelMult(), st->GetWheelStep())));
}

void TSettingsForm::MultOdometrUpClick(TShiftState shift) {
  if (!st) return;
  // An empty result means that there is no further step: st and the channels are left alone and
  // only the labels are redrawn. Shift selects the other way of stepping.
  if (const auto next = sw::WheelMultUp(st->GetWheelMult(), shift.Contains(ssShift))) {
    st->SetWheelMult(*next);
    SetRadarSettings();
  }
  ShowStepLabel();
  ShowLimits();
}

void TSettingsForm::MultOdometrDownClick(TShiftState shift) {
  if (!st) return;
  if (const auto next = sw::WheelMultDown(st->GetWheelMult(), shift.Contains(ssShift))) {
    st->SetWheelMult(*next);
    SetRadarSettings();
  }
  ShowStepLabel();
  ShowLimits();
}

// ---- Direction, comments, offsets ----------------------------------------------------------------

void TSettingsForm::BitBtnDirectionClick() {
  if (!st) return;
  // Names the new direction: if the old one is forth, this is true and back is stored, with the
  // matching caption.
  const bool backward = st->GetDirection() == forth;
  st->SetDirection(backward ? back : forth);
  BitBtnDirection->SetCaption(LoadResString(backward ? SSettingsBackward : SSettingsForwardCaption));
  SetRadarSettings();
  if (Main()) Main()->SetButtonDirect();
}

void TSettingsForm::MemoCommentsChange() {
  if (Loading || !st) return;
  QString text = MemoComments->Text();
  if (text.size() > 250) {
    text.truncate(250);
    // Putting the shortened text back can call this handler again; the guard makes that inner call
    // return, and the outer one stores the 250 characters.
    TFlagGuard loading(Loading);
    MemoComments->SetText(text);
  }
  st->SetComments(text);
  SetRadarSettings();
}

void TSettingsForm::OffsetDigitEditChangeFinish(int axis) {
  TView2DForm* view = View();
  if (Loading || !st || !view) return;
  // The window takes all three offsets at once. Only the edited axis is converted from its field,
  // so the other two do not pass through the rounding of their display.
  int32_t xyz[] = {view->DeviceX(), view->DeviceY(), view->DeviceZ()};
  const TDigitEdit* edits[] = {XOffsetDigitEdit, YOffsetDigitEdit, ZOffsetDigitEdit};
  xyz[axis] = sw::OffsetToStored(edits[axis]->ValueReal());
  view->SetDeviceOffsets(xyz[0], xyz[1], xyz[2]);
  SetRadarSettings();
  if (view->ActiveChannel() == 0) view->FilValueList(0);
}

// ---- Live preview ---------------------------------------------------------------------------------

void TSettingsForm::SetPreviewCaptions(bool running) {
  const QString caption = LoadResString(running ? SSettingsStop : SSettingsStartCaption);
  SpeedButtonSwitchOn->SetCaption(caption);
  MenuRun->SetCaption(caption);
}

void TSettingsForm::SpeedButtonSwitchOnClick(TObject* Sender) {
  // A click has already moved the button. Any other sender, such as a call with nullptr, flips it
  // here, so those calls toggle and their callers test Down first.
  if (Sender != SpeedButtonSwitchOn) {
    SpeedButtonSwitchOn->SetDown(!SpeedButtonSwitchOn->Down());
    MenuRun->SetChecked(SpeedButtonSwitchOn->Down());
  }
  TControlRadar* set = Main() ? Main()->ControlRadar() : nullptr;
  TRadar* master = set ? set->GetMasterRadar() : nullptr;
  if (!master) {
    // Nothing runs without a radar: the button does not stay down.
    SpeedButtonSwitchOn->SetDown(false);
    MenuRun->SetChecked(false);
    SetPreviewCaptions(false);
    return;
  }
  if (SpeedButtonSwitchOn->Down()) {
    // If the master is already acquiring, nothing is started a second time; only the captions
    // follow the button.
    if (master->CurMode() == cmStop) {
      if (TView2DForm* view = View()) view->InitOnlinePlugin();
      set->StartAllRadarGetData();
    }
    SetPreviewCaptions(true);
  } else {
    set->StopAllRadarGetData();
    SetPreviewCaptions(false);
    // Set directly as well, so that later checks of CurMode see the master and the current radar
    // as stopped.
    master->SetCurMode(cmStop);
    if (TRadar* current = CurrentRadar()) current->SetCurMode(cmStop);
  }
}

// The reader thread writes the radar's last trace under SectPaint; the copy is
// taken under the same lock.
void TSettingsForm::PaintLastTrace(int64_t n, int64_t c) {
  // Processing a trace can end the calibration, which waits and serves further messages. A trace
  // that arrives meanwhile is dropped instead of entering here a second time.
  if (StartPaintLastTrace) return;
  if (c < 0 || c >= ChannelCount) return;
  TFlagGuard painting(StartPaintLastTrace);
  const size_t channel = static_cast<size_t>(c);
  TControlRadar* set = Main() ? Main()->ControlRadar() : nullptr;
  TRadar* radar = set ? set->GetRadarByIndex(static_cast<int>(c)) : nullptr;
  T2Dview* store = Channel(static_cast<int>(c));
  if (!radar || !store) return;
  const TLastArray trace = radar->CopyLastArray();
  // Derived from the announced length and the channel's trace length; the stages, the gain and the
  // curve all use this one count.
  const int count = sw::PreviewSampleCount(n, store->Settings()->GetLongTrace());
  TLastArray work = trace;
  // During calibration the device offset is handled before the trace is collected in
  // ProcessPreviewTrace.
  if (StartCalibrationGain)
    if (auto* stages = dynamic_cast<TOnlineStageSet*>(store->OnlineStages()))
      stages->DeviceOffset.ExecuteLastTrace(work.data(), count);
  ProcessPreviewTrace(work.data(), count, static_cast<int>(c));
  std::array<int32_t, sw::GainLength> values{};
  // Applied after the stages and into a separate array, so the display gain does not enter the
  // calibration's measurement.
  sw::ApplyGain(std::span<const int32_t>(work.data(), static_cast<size_t>(count)), Gain, count, values);
  if (TLineSeries* series = Series_[channel]) {
    // One repaint request per trace: the toolkit merges those of a burst into one paint.
    series->BeginUpdate();
    series->Clear();
    for (int j = 0; j < count; ++j) series->AddXY(values[static_cast<size_t>(j)], j, QString(), TraceColor);
    series->EndUpdate();
  }
  ++refills_[channel];
  // In step mode one trace ends the preview. Down is tested because the call toggles, and a
  // calibration that has just finished may already have switched the preview off.
  if (st && st->GetRunMode() == rmStep && SpeedButtonSwitchOn->Down()) SpeedButtonSwitchOnClick(nullptr);
}

// ---- Closing ---------------------------------------------------------------------------------------

void TSettingsForm::StopOnClose() {
  if (st) {
    // The sensor calibration is taken over before the preview is stopped, because the radar may be
    // gone after the stop.
    if (const TRadar* radar = CurrentRadar()) {
      st->GXmax = radar->GXmax;
      st->GXmin = radar->GXmin;
      st->GYmax = radar->GYmax;
      st->GYmin = radar->GYmin;
      st->GZmax = radar->GZmax;
      st->GZmin = radar->GZmin;
      st->CalibrationQuality = radar->CalibrationQuality;
      st->ZeroAngle = radar->ZeroAngle;
    }
  }
  if (SpeedButtonSwitchOn->Down()) SpeedButtonSwitchOnClick(nullptr);
  SpeedButtonSwitchOn->SetDown(false);
  MenuRun->SetChecked(false);
  if (st) {
    // Outside wheel mode the profile keeps no topo device. The user's choice survives in
    // LastTopoType and returns with the next refresh.
    if (st->GetRunMode() != rmWheel) st->SetTopoType(ttNil);
    SetRadarSettings();
  }
  // Catches radars that still run after the preview was switched off, or that ran while its button
  // was up.
  if (TControlRadar* set = Main() ? Main()->ControlRadar() : nullptr)
    for (int slot = 0; slot < ChannelCount; ++slot)
      if (TRadar* radar = set->GetRadarByIndex(slot); radar && radar->CurMode() != cmStop)
        radar->SendCommand(bcpStop, 0, nullptr);
}
