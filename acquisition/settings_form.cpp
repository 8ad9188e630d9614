// The settings window's controls, its life cycle and its window messages. The
// operations on the settings and the radars are in settings_form_ops.cpp.

#include "acquisition/settings_form.h"

#include "acquisition/main_form.h"
#include "acquisition/settings_online.h"
#include "acquisition/topo_pictures.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/adv_popup_menu.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/component_clone.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"
#include "platform/ui/language_forms.h"
#include "platform/ui/list_box.h"
#include "platform/ui/memo.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/form_charset.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/radar.h"
#include "radar/radar_messages.h"
#include "radargram/view2d_form.h"

#include <algorithm>

// The window in use, or null. Being atomic it can be read from another thread without tearing, but
// it does not keep the window alive.
std::atomic<TSettingsForm*> SettingsForm{nullptr};

// A text shown in this window follows a language switch only if it is listed in kFixedTexts or set
// again by ReloadTexts; a new string here needs one of the two.
RESOURCESTRING(SSettingsFolder, "Folder");
RESOURCESTRING(SSettingsFilePrefix, "File name Prefix");
RESOURCESTRING(SSettingsFileIndex, "File name Index");
RESOURCESTRING(SSettingsNumSamples, "Number of Samples ");
RESOURCESTRING(SSettingsTraceStacking, "Trace Stacking ");
RESOURCESTRING(SSettingsCurvature, "Curvature");
RESOURCESTRING(SSettingsMax, "Max");
RESOURCESTRING(SSettingsAverageStacking, "Average Stacking");
RESOURCESTRING(SSettingsWaveSpeed, "Wave Speed , m/\u00B5s");
RESOURCESTRING(SSettingsTopoDevice, "Topo Device ");
RESOURCESTRING(SSettingsStepOfAcquisition, "Step of acquisition, mm/trace");
RESOURCESTRING(SSettingsDecimationGps, "Decimation of GPS Signal");
RESOURCESTRING(SSettingsSelectStep, "Select step of wheel");
RESOURCESTRING(SSettingsDirection, "Direction");
RESOURCESTRING(SSettingsForward, "Forward");
RESOURCESTRING(SSettingsProfileOffset, "Profile Offset ");
RESOURCESTRING(SSettingsByCourse, "By course, m");
RESOURCESTRING(SSettingsAside, "Aside, m");
RESOURCESTRING(SSettingsByHeight, "By height, m");
RESOURCESTRING(SSettingsLimits, "Limits ");
RESOURCESTRING(SSettingsTracePerSecond, "Trace/s");
RESOURCESTRING(SSettingsMovementSpeed, "Movement speed");
RESOURCESTRING(SSettingsModel, "Model of GPR ");
RESOURCESTRING(SSettingsComments, "Comments");
RESOURCESTRING(SSettingsStart, "Start");
RESOURCESTRING(SSettingsOk, "&OK");
RESOURCESTRING(SSettingsFile, "File");
RESOURCESTRING(SSettingsOpenSettings, "Open Settings");
RESOURCESTRING(SSettingsSaveSettings, "Save Settings");
RESOURCESTRING(SSettingsSavePreset, "Save Preset");
RESOURCESTRING(SSettingsGeneralPreferences, "General Preferences");

namespace {

// The section of the main settings file that WritePosition fills and FormCreate reads back.
const QString kSettingsPos = QStringLiteral("Settingspos");
constexpr int kColumnWidth = 180;
constexpr int kStripWidth = 14;
constexpr int kMaxComments = 250;

// The owner and the parent are separate: parent decides in which menu the item appears, owner in
// whose component list it stands. ReloadTexts finds the items through that list, so they are
// created with the window as owner.
TMenuItem* Item(TComponent* owner, TMenuItem* parent, const QString& caption) {
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

}  // namespace

TSettingsForm::TSettingsForm(TComponent* AOwner) : TSettingsForm(AOwner, MainWindow) {}

// The order of the steps is fixed. The charts are placed in ScrollBox1, which BuildLayout makes;
// WireEvents dereferences the menus, edits and buttons; and FormCreate clones the finished
// ChartAmp, with its series, for the other channels.
TSettingsForm::TSettingsForm(TComponent* AOwner, DUvova3DuruZuza* main) : TForm(AOwner), main_(main) {
  SetCaption(LoadResString(SGprSettingsCaption));
  SetClientWidth(880);
  SetClientHeight(586);
  SetMinWidth(806);
  SetMinHeight(640);
  // The window gets keys before the focused control does, which FormKeyDown relies on for its
  // function keys.
  SetKeyPreview(true);
  BuildMenus();
  BuildLayout();
  BuildCharts();
  BuildOnlineControls();
  WireEvents();
  // Set before FormCreate, so the pointer already leads here while the window is still filling its
  // controls.
  SettingsForm = this;
  FormCreate();
}

TSettingsForm::~TSettingsForm() {
  // Comes first, because it reads the window's state and bounds to store them.
  FormDestroy();
  if (OnlineDialogHost() == this) SetOnlineDialogHost(nullptr);
  // Cleared only while it still points here: if another settings window has been created since,
  // its pointer stays.
  TSettingsForm* self = this;
  SettingsForm.compare_exchange_strong(self, nullptr);
}

void TSettingsForm::BuildMenus() {
  MainMenu1 = new TMainMenu(this);
  MenuFile = Item(this, MainMenu1->Items(), LoadResString(SSettingsFile));
  MenuDefault = Item(this, MenuFile, LoadResString(SSettingsDefault));
  MenuOpenSettings = Item(this, MenuFile, LoadResString(SSettingsOpenSettings));
  MenuSaveSettings = Item(this, MenuFile, LoadResString(SSettingsSaveSettings));
  SavePreset1 = Item(this, MenuFile, LoadResString(SSettingsSavePreset));
  MenuRun = Item(this, MainMenu1->Items(), LoadResString(SSettingsStart));
  MenuGeneralPreferences = Item(this, MainMenu1->Items(), LoadResString(SSettingsGeneralPreferences));
  SetMenu(MainMenu1);

  DepthPopupMenu = new TAdvPopupMenu(this);
  for (int i = 0; i < 4; ++i) {
    SurveyWindow[static_cast<size_t>(i)] = Item(this, DepthPopupMenu->Items(), QString());
    SurveyWindow[static_cast<size_t>(i)]->SetRadioItem(true);
  }
  TriggerPopupMenu = new TAdvPopupMenu(this);
  SingleMenu = Item(this, TriggerPopupMenu->Items(), LoadResString(SSettingsSingle));
  InternalMenu = Item(this, TriggerPopupMenu->Items(), LoadResString(SSettingsInt));
  ExternalMenu = Item(this, TriggerPopupMenu->Items(), LoadResString(SSettingsExt));
  // Radio items show the chosen mode with a mark.
  for (TMenuItem* item : {SingleMenu, InternalMenu, ExternalMenu}) item->SetRadioItem(true);
  // F7, F8 and F9 reach them through the window's key handler.

  TopoTypePopupMenu = new TAdvPopupMenu(this);
  TopoTypeImages = new TImageList(this);
  FillTopoPictures(*TopoTypeImages);
  TopoTypePopupMenu->SetImages(TopoTypeImages);
  GeneralPreferencesMenu = Item(this, TopoTypePopupMenu->Items(), LoadResString(SSettingsGeneralPreferences));
  Item(this, TopoTypePopupMenu->Items(), QStringLiteral("-"));
  for (const TTopoType type : SettingsTopoMenuOrder) {
    TMenuItem* item = Item(this, TopoTypePopupMenu->Items(), TopoDeviceName(type));
    item->SetRadioItem(true);
    item->SetTag(type);
    // The type's number is used directly as the picture's index, so FillTopoPictures has to
    // deliver the pictures in the order of the TTopoType values.
    item->SetImageIndex(type);
    // Filled by type, not by menu position. WireEvents and ReloadTexts walk the same
    // SettingsTopoMenuOrder, so they meet no type without an item.
    TopoItems[type] = item;
  }
  MediumPopupMenu = new TAdvPopupMenu(this);
  TopoCalibrationPopupMenu = new TAdvPopupMenu(this);
}

void TSettingsForm::BuildLayout() {
  // 388 pixels hold both columns and the strip: the columns run from 4 to 184 and from 190 to 370,
  // and the strip takes the last 14 from 374.
  Panel1 = Place<TPanel>(this, this, 0, 0, 2 * kColumnWidth + 28, ClientHeight());
  Panel1->SetAlign(alLeft);
  Panel3 = Place<TPanel>(this, Panel1, Panel1->Width() - kStripWidth, 0, kStripWidth, Panel1->Height());
  Panel3->SetAlign(alRight);
  Panel3->SetCaption(QStringLiteral("<"));
  Panel3->SetHint(LoadResString(SHideSettingsPanel));
  Panel2 = Place<TPanel>(this, this, Panel1->Width(), 0, ClientWidth() - Panel1->Width(), ClientHeight());
  Panel2->SetAlign(alClient);

  // The first column: what a recording is set up with, and the comments.
  const int a = 4;
  WindowSurveyButton = Place<TSpeedButton>(this, Panel1, a, 4, kColumnWidth, 40);
  GroupBox2 = Place<TGroupBox>(this, Panel1, a, 48, kColumnWidth, 48);
  GroupBox2->SetCaption(LoadResString(SSettingsNumSamples));
  LabelNumSamples = LabelAt(this, GroupBox2, 10, 22, QStringLiteral("1000"));
  NumSamplesUp = Place<TSpeedButton>(this, GroupBox2, 100, 16, 32, 24);
  NumSamplesUp->SetCaption(QStringLiteral("+"));
  NumSamplesDown = Place<TSpeedButton>(this, GroupBox2, 138, 16, 32, 24);
  NumSamplesDown->SetCaption(QStringLiteral("-"));

  GroupBox3 = Place<TGroupBox>(this, Panel1, a, 100, kColumnWidth, 150);
  GroupBox3->SetCaption(LoadResString(SSettingsTraceStacking));
  // Shares its rectangle with AdvancedStackingPanel below. One of the two is meant to be visible
  // at a time; the window starts with the flat one.
  FlatSteckingPanel = Place<TPanel>(this, GroupBox3, 2, 14, kColumnWidth - 4, 132);
  TrackBarStacking = Place<TTrackBar>(this, FlatSteckingPanel, 4, 2, 30, 126);
  TrackBarStacking->SetOrientation(trVertical);
  TrackBarStacking->SetRange(settings_window::TrackBarStackingMin, settings_window::TrackBarStackingMax);
  LabelStacking = LabelAt(this, FlatSteckingPanel, 60, 56, QStringLiteral("1"));
  AdvancedStackingPanel = Place<TPanel>(this, GroupBox3, 2, 14, kColumnWidth - 4, 132);
  LabelAt(this, AdvancedStackingPanel, 6, 8, LoadResString(SSettingsCurvature));
  StackingCurveDigitEdit = Place<TDigitEdit>(this, AdvancedStackingPanel, 90, 4, 70, 22);
  StackingCurveDigitEdit->SetMinVal(1);
  StackingCurveDigitEdit->SetMaxVal(300);
  LabelAt(this, AdvancedStackingPanel, 6, 38, LoadResString(SSettingsMax));
  StackingVolumeDigitEdit = Place<TDigitEdit>(this, AdvancedStackingPanel, 90, 34, 70, 22);
  StackingVolumeDigitEdit->SetMinVal(1);
  StackingVolumeDigitEdit->SetMaxVal(255);
  LabelAt(this, AdvancedStackingPanel, 6, 70, LoadResString(SSettingsAverageStacking));
  AverageStackingLabel = LabelAt(this, AdvancedStackingPanel, 124, 70, QString());
  AdvancedStackingPanel->SetVisible(false);

  TriggerModeSpeedButton = Place<TSpeedButton>(this, Panel1, a, 254, kColumnWidth, 40);
  GroupBoxOdometer = Place<TGroupBox>(this, Panel1, a, 298, kColumnWidth, 118);
  GroupBoxOdometer->SetCaption(LoadResString(SSettingsTopoDevice));
  TopoTypeImage = Place<TImage>(this, GroupBoxOdometer, 6, 16, 32, 32);
  TopoTitleLabel = LabelAt(this, GroupBoxOdometer, 44, 18, QString());
  TopoDeviceButton = Place<TSpeedButton>(this, GroupBoxOdometer, 150, 16, 24, 24);
  TopoDeviceButton->SetCaption(QStringLiteral("..."));
  // Lies at the same place as GPSStaticText: the number below is either a step in millimetres or a
  // decimation of the GPS signal, and the visible label says which.
  OdometerStaticText = LabelAt(this, GroupBoxOdometer, 6, 54, LoadResString(SSettingsStepOfAcquisition));
  GPSStaticText = LabelAt(this, GroupBoxOdometer, 6, 54, LoadResString(SSettingsDecimationGps));
  GPSStaticText->SetVisible(false);
  LabelOdometer = LabelAt(this, GroupBoxOdometer, 10, 84, QString());
  MultOdometrUp = Place<TSpeedButton>(this, GroupBoxOdometer, 70, 78, 28, 24);
  MultOdometrUp->SetCaption(QStringLiteral("+"));
  MultOdometrDown = Place<TSpeedButton>(this, GroupBoxOdometer, 102, 78, 28, 24);
  MultOdometrDown->SetCaption(QStringLiteral("-"));
  TopoCalibrationButton = Place<TSpeedButton>(this, GroupBoxOdometer, 136, 78, 38, 24);
  TopoCalibrationButton->SetCaption(QStringLiteral("..."));
  TopoCalibrationButton->SetHint(LoadResString(SSettingsSelectStep));
  OdometerListBox = Place<TListBox>(this, GroupBoxOdometer, 0, 0, 1, 1);
  OdometerListBox->SetVisible(false);

  CommentsGroupBox = Place<TGroupBox>(this, Panel1, a, 420, kColumnWidth, 100);
  CommentsGroupBox->SetCaption(LoadResString(SSettingsComments));
  MemoComments = Place<TMemo>(this, CommentsGroupBox, 6, 16, kColumnWidth - 12, 78);

  // Start and Start calibration share the column's width, the longer caption
  // the larger part.
  SpeedButtonSwitchOn = Place<TSpeedButton>(this, Panel1, a, 526, 70, 25);
  // A group index makes the button stay down when clicked, and AllowAllUp lets this only member of
  // its group come up again. The down state then stands for a running preview: FormCloseQuery and
  // ReloadTexts read it.
  SpeedButtonSwitchOn->SetAllowAllUp(true);
  SpeedButtonSwitchOn->SetGroupIndex(1);
  SpeedButtonSwitchOn->SetCaption(LoadResString(SSettingsStart));
  StartCalibrationSpeedButton = Place<TSpeedButton>(this, Panel1, a + 74, 526, kColumnWidth - 74, 25);
  StartCalibrationSpeedButton->SetCaption(LoadResString(SSettingsStartCalibration));
  OKBitBtn = Place<TBitBtn>(this, Panel1, a, Panel1->Height() - 29, 85, 25);
  OKBitBtn->SetCaption(LoadResString(SSettingsOk));
  // The window's OK has always closed it with result 4.
  OKBitBtn->SetModalResult(mrRetry);

  // The second column, shown with the expanded panel: the file, the wave speed,
  // the direction, the offsets, the limits and the radar model.
  const int b = a + kColumnWidth + 6;
  FileGroupBox = Place<TGroupBox>(this, Panel1, b, 4, kColumnWidth, 134);
  FileGroupBox->SetCaption(LoadResString(SSettingsFolder));
  FilePathMemo = Place<TMemo>(this, FileGroupBox, 6, 16, 140, 40);
  FilePathMemo->SetReadOnly(true);
  ChangePathSB = Place<TSpeedButton>(this, FileGroupBox, 150, 16, 24, 24);
  ChangePathSB->SetCaption(QStringLiteral("..."));
  // Prefix and index one above the other: side by side their two labels need
  // more than the column's width. The prefix edit takes the whole width under
  // its label, the index edit stands right of its label.
  LabelAt(this, FileGroupBox, 6, 58, LoadResString(SSettingsFilePrefix));
  FilePrefixEdit = Place<TEdit>(this, FileGroupBox, 6, 74, kColumnWidth - 12, 22);
  TLabel* indexLabel = LabelAt(this, FileGroupBox, 6, 105, LoadResString(SSettingsFileIndex));
  // The edit starts where the measured label ends and always reaches to 174, so a longer label
  // narrows the edit instead of lying under it.
  const int indexLeft = indexLabel->Left() + indexLabel->Width() + 6;
  FileCountDigitEdit = Place<TDigitEdit>(this, FileGroupBox, indexLeft, 102, kColumnWidth - 6 - indexLeft, 22);
  FileCountDigitEdit->SetMinVal(0);
  FileCountDigitEdit->SetMaxVal(1000000);

  LightSpeedGroupBox = Place<TGroupBox>(this, Panel1, b, 142, kColumnWidth, 50);
  LightSpeedGroupBox->SetCaption(LoadResString(SSettingsWaveSpeed));
  SpeedDigitEdit = Place<TDigitEdit>(this, LightSpeedGroupBox, 6, 18, 90, 22);
  SpeedDigitEdit->SetMinVal(0);
  SpeedDigitEdit->SetMaxVal(300);
  SpeedDigitEdit->SetValueInt(300);
  MeniumButton = Place<TSpeedButton>(this, LightSpeedGroupBox, 104, 18, 70, 22);
  MeniumButton->SetCaption(QStringLiteral("..."));

  GroupBox4 = Place<TGroupBox>(this, Panel1, b, 196, kColumnWidth, 50);
  GroupBox4->SetCaption(LoadResString(SSettingsDirection));
  BitBtnDirection = Place<TBitBtn>(this, GroupBox4, 6, 18, kColumnWidth - 12, 25);
  BitBtnDirection->SetCaption(LoadResString(SSettingsForward));

  OffsetGroupBox = Place<TGroupBox>(this, Panel1, b, 250, kColumnWidth, 100);
  OffsetGroupBox->SetCaption(LoadResString(SSettingsProfileOffset));
  const QString offsetCaptions[] = {LoadResString(SSettingsByCourse), LoadResString(SSettingsAside),
                                    LoadResString(SSettingsByHeight)};
  // Addresses of the members, so that one loop can create the three edits. The order must match
  // offsetCaptions and the numbers 0, 1 and 2 that WireEvents passes to
  // OffsetDigitEditChangeFinish.
  TDigitEdit** offsets[] = {&XOffsetDigitEdit, &YOffsetDigitEdit, &ZOffsetDigitEdit};
  for (int i = 0; i < 3; ++i) {
    LabelAt(this, OffsetGroupBox, 6, 20 + 26 * i, offsetCaptions[i]);
    TDigitEdit* edit = Place<TDigitEdit>(this, OffsetGroupBox, 96, 16 + 26 * i, 78, 22);
    edit->SetAvailableDecimal(true);
    edit->SetAvailableSign(true);
    // The same limit OffsetToStored clamps to, so a value accepted here is stored as typed, apart
    // from rounding.
    edit->SetMinVal(-settings_window::OffsetLimitMetres);
    edit->SetMaxVal(settings_window::OffsetLimitMetres);
    edit->SetStep(0.1);
    edit->SetValueReal(0);
    *offsets[i] = edit;
  }

  SpeedGroupBox = Place<TGroupBox>(this, Panel1, b, 354, kColumnWidth, 70);
  SpeedGroupBox->SetCaption(LoadResString(SSettingsLimits));
  LabelAt(this, SpeedGroupBox, 6, 20, LoadResString(SSettingsTracePerSecond));
  PRFLabel = LabelAt(this, SpeedGroupBox, 110, 20, QString());
  Label6 = LabelAt(this, SpeedGroupBox, 6, 44, LoadResString(SSettingsMovementSpeed));
  MaxSpeedLabel = LabelAt(this, SpeedGroupBox, 110, 44, QString());

  GroupBox1 = Place<TGroupBox>(this, Panel1, b, 428, kColumnWidth, 48);
  GroupBox1->SetCaption(LoadResString(SSettingsModel));
  LabelRadarType = LabelAt(this, GroupBox1, 8, 20, LoadResString(SSettingsUnknown));

  // The right side: the amplitude charts and the stacking chart.
  ScrollBox1 = Place<TScrollBox>(this, Panel2, 0, 0, Panel2->Width(), Panel2->Height());
  ScrollBox1->SetAlign(alClient);
  // Centred over the charts for the size at creation; FormResize centres it again.
  ProgressPanel = Place<TPanel>(this, Panel2, (Panel2->Width() - 200) / 2, (Panel2->Height() - 80) / 2, 200, 80);
  ProgressPanel->SetCaption(LoadResString(SSettingsMoveAntenna));
  ProgressPanel->SetVisible(false);
}

void TSettingsForm::BuildCharts() {
  ChartStack0 = Place<TChart>(this, ScrollBox1, ScrollBox1->Width() - 120, 0, 120, ScrollBox1->Height());
  ChartStack0->SetAlign(alRight);
  ChartStack0->SetTitle(LoadResString(SSettingsStacking));
  // Turned over so that the first sample is at the top and depth grows downwards.
  ChartStack0->LeftAxis()->SetInverted(true);
  GainSeries = new TLineSeries(this);
  GainSeries->SetParentChart(ChartStack0);
  GainSeries->SetVertAxis(aLeftAxis);

  // The chart of channel 0 and the pattern for the others: what is set on it here, before
  // FormCreate clones it, does not have to be repeated for each channel.
  ChartAmp = Place<TChart>(this, ScrollBox1, 0, 0, 100, ScrollBox1->Height());
  // The names of the chart and its two series matter: FormCreate finds the series of a clone as
  // this name plus an underscore and the channel's number.
  ChartAmp->SetName(QStringLiteral("ChartAmp"));
  ChartAmp->SetAlign(alLeft);
  ChartAmp->LeftAxis()->SetInverted(true);
  ChartAmp->LeftAxis()->SetGrid(false);
  // The trace is drawn against this hidden bottom axis. The scale the user sees is the top axis,
  // which belongs to SizeSeries, so the labels do not depend on the units of the trace's values.
  ChartAmp->BottomAxis()->SetVisible(false);
  ChartAmp->TopAxis()->SetVisible(true);
  ChartAmp->TopAxis()->SetTitle(LoadResString(SSettingsAmplitude));
  ChartAmp->TopAxis()->SetLabelFormat(QStringLiteral("0.0##"));
  Series = new TLineSeries(this);
  Series->SetName(QStringLiteral("Series"));
  Series->SetParentChart(ChartAmp);
  Series->SetHorizAxis(aBottomAxis);
  Series->SetVertAxis(aLeftAxis);
  Series->SetSeriesColor(TraceColor);
  SizeSeries = new TPointSeries(this);
  SizeSeries->SetName(QStringLiteral("SizeSeries"));
  SizeSeries->SetParentChart(ChartAmp);
  SizeSeries->SetHorizAxis(aTopAxis);
  SizeSeries->SetVertAxis(aLeftAxis);
  ChartAmp->OnGetAxisLabel = [this](TChartAxis* axis, double value, QString& text) {
    ChartAmpGetAxisLabel(axis, value, text);
  };
  // Index 0 is the original chart and its series; FormCreate fills the indices from 1 with the
  // clones.
  ChartAmp_[0] = ChartAmp;
  Series_[0] = Series;
  SizeSeries_[0] = SizeSeries;
}

void TSettingsForm::WireEvents() {
  OnShow = [this](TObject*) { FormShow(); };
  OnHide = [this](TObject*) { FormHide(); };
  OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { FormKeyDown(key, shift); };
  OnResize = [this](TObject*) { FormResize(); };
  SpeedButtonSwitchOn->OnClick = [this](TObject* sender) { SpeedButtonSwitchOnClick(sender); };
  MenuRun->OnClick = [this](TObject* sender) { SpeedButtonSwitchOnClick(sender); };
  TrackBarStacking->OnChange = [this](TObject*) { TrackBarStackingChange(); };
  NumSamplesUp->OnClick = [this](TObject*) { NumSamplesUpClick(); };
  NumSamplesDown->OnClick = [this](TObject*) { NumSamplesDownClick(); };
  // The index is captured by value, as the loop variable is gone when the click comes. F3 to F6
  // reach the same handler with the same numbers.
  for (int i = 0; i < 4; ++i) SurveyWindow[static_cast<size_t>(i)]->OnClick = [this, i](TObject*) { SurveyWindowClick(i); };
  SingleMenu->OnClick = [this](TObject*) { TriggerModeClick(rmStep); };
  InternalMenu->OnClick = [this](TObject*) { TriggerModeClick(rmCont); };
  ExternalMenu->OnClick = [this](TObject*) { TriggerModeClick(rmWheel); };
  SpeedDigitEdit->OnChangeFinish = [this](TObject*) { SpeedDigitEditChangeFinish(); };
  BitBtnDirection->OnClick = [this](TObject*) { BitBtnDirectionClick(); };
  MemoComments->OnChange = [this](TObject*) { MemoCommentsChange(); };
  XOffsetDigitEdit->OnChangeFinish = [this](TObject*) { OffsetDigitEditChangeFinish(0); };
  YOffsetDigitEdit->OnChangeFinish = [this](TObject*) { OffsetDigitEditChangeFinish(1); };
  ZOffsetDigitEdit->OnChangeFinish = [this](TObject*) { OffsetDigitEditChangeFinish(2); };
  StackingCurveDigitEdit->OnChangeFinish = [this](TObject*) { StackingCurveDigitEditChangeFinish(); };
  StackingVolumeDigitEdit->OnChangeFinish = [this](TObject*) { StackingVolumeDigitEditChangeFinish(); };
  // The mouse-down event is used because it hands over the shift state, which the wheel handlers
  // take as an argument.
  MultOdometrUp->OnMouseDown = [this](TObject*, TMouseButton, TShiftState shift, int, int) {
    MultOdometrUpClick(shift);
  };
  MultOdometrDown->OnMouseDown = [this](TObject*, TMouseButton, TShiftState shift, int, int) {
    MultOdometrDownClick(shift);
  };
  for (const TTopoType type : SettingsTopoMenuOrder) {
    TopoItems[type]->OnClick = [this, type](TObject*) { type == ttGPS ? GPSMenuClick() : TopoItemClick(type); };
  }
  GeneralPreferencesMenu->OnClick = [this](TObject*) { GeneralPreferencesMenuClick(); };
  MenuGeneralPreferences->OnClick = [this](TObject*) {
    // Asked at the click, not captured, since the main window may have gone by then.
    if (Main()) Main()->GeneralPreferencesActionExecute();
  };
  OKBitBtn->OnClick = [this](TObject*) { OKBitBtnClick(); };
  Panel3->OnClick = [this](TObject*) { Panel3Click(); };
  // Each popup button opens its menu at its client point (20, 20).
  const auto popupAt = [](TSpeedButton* button, TAdvPopupMenu* menu) {
    // Button and menu are captured as pointer copies, because popupAt and its parameters no longer
    // exist when the click comes.
    button->OnClick = [button, menu](TObject*) {
      const TPoint at = button->ClientToScreen(TPoint{20, 20});
      menu->SetPopupComponent(button);
      menu->Popup(at.X, at.Y);
    };
  };
  popupAt(TriggerModeSpeedButton, TriggerPopupMenu);
  popupAt(TopoDeviceButton, TopoTypePopupMenu);
  popupAt(TopoCalibrationButton, TopoCalibrationPopupMenu);
  popupAt(MeniumButton, MediumPopupMenu);
  // Not wired through popupAt, because the view's SaveDefault has to run before this menu opens.
  WindowSurveyButton->OnClick = [this](TObject*) {
    if (TView2DForm* view = View()) view->SaveDefault();
    const TPoint at = WindowSurveyButton->ClientToScreen(TPoint{20, 20});
    DepthPopupMenu->Popup(at.X, at.Y);
  };
  // The group boxes of the edited values show which one holds the focus.
  const std::pair<TGroupBox*, std::vector<TWinControl*>> groups[] = {
      {GroupBox2, {}},
      {GroupBox3, {StackingCurveDigitEdit, StackingVolumeDigitEdit, TrackBarStacking}},
      {LightSpeedGroupBox, {SpeedDigitEdit}},
      {GroupBoxOdometer, {}},
      {GroupBox4, {BitBtnDirection}},
      {OffsetGroupBox, {XOffsetDigitEdit, YOffsetDigitEdit, ZOffsetDigitEdit}},
      {CommentsGroupBox, {MemoComments}},
  };
  // Boxes with an empty list get no focus handlers and stay in their normal colour.
  for (const auto& [group, controls] : groups)
    for (TWinControl* control : controls) {
      // Copies the pointer out of the local table, so the handler does not refer to an array that
      // ends with this method.
      TGroupBox* box = group;
      control->OnEnter = [this, box](TObject*) { GroupEnter(box); };
      control->OnExit = [this](TObject*) { ResetGroupColors(); };
    }
  WireFileEvents();
  // The paint message passes its two arguments on. The other two messages only signal that
  // something changed, and their handlers read the present state afresh.
  SetMessageHandler(WM_PAINTLASTTRACE, [this](TMessage& m) { PaintLastTrace(m.WParam, m.LParam); });
  SetMessageHandler(WM_RADARSLOADED, [this](TMessage&) { FinishAllLoadRadar(); });
  SetMessageHandler(WM_DEVICELISTCHANGED, [this](TMessage&) { DeviceListChanged(); });
}

void TSettingsForm::GroupEnter(TGroupBox* group) {
  // All boxes are reset first, so at most one is highlighted even if the exit event of the last
  // one did not arrive.
  ResetGroupColors();
  group->SetColor(clGradientActiveCaption);
}

void TSettingsForm::ResetGroupColors() {
  for (TGroupBox* group :
       {GroupBox2, GroupBox3, LightSpeedGroupBox, GroupBoxOdometer, GroupBox4, OffsetGroupBox, CommentsGroupBox})
    group->SetColor(clBtnFace);
}

// ---- Life cycle --------------------------------------------------------------------------------

void TSettingsForm::FormCreate() {
  // Main() may be null; the window then comes up without stored position and with empty media
  // titles.
  if (Main()) SetFormCharsetForLanguage(*this, Main()->Language());
  SetTriggerCaption();
  // The fixed text starts the first line, followed by a colon and a line break. ReloadTexts
  // depends on this shape: it translates each line by the fixed text it begins with and keeps the
  // remainder.
  WindowSurveyButton->SetCaption(LoadResString(SSettingsSurveyWindow) + QStringLiteral(":\n1,5 ns"));
  TriggerModeSpeedButton->SetCaption(LoadResString(SSettingsTriggerMode) + QStringLiteral(": \n") +
                                     LoadResString(SSettingsInternal));
  SelectNumRadar = 0;
  if (Main()) {
    if (const TCustomIniFile* ini = Main()->MainIni()) {
      const int left = ini->ReadInteger(kSettingsPos, QStringLiteral("left"), 20);
      const int top = ini->ReadInteger(kSettingsPos, QStringLiteral("top"), 20);
      const int width = ini->ReadInteger(kSettingsPos, QStringLiteral("width"), 550);
      const int height = ini->ReadInteger(kSettingsPos, QStringLiteral("height"), 440);
      // The size inside the frame, as WritePosition keeps it.
      SetRestoredBounds(Bounds(left, top, width, height));
      // Comes after the restored bounds, so that leaving the maximized state leads back to them.
      if (ini->ReadInteger(kSettingsPos, QStringLiteral("WindowState"), 0) == wsMaximized) SetWindowState(wsMaximized);
    }
  }
  // Starts at 1 because channel 0 uses the original chart made in BuildCharts.
  for (int i = 1; i < ChannelCount; ++i) {
    auto* clone = static_cast<TChart*>(CloneComponentWithIndex(i, nullptr, ChartAmp));
    ChartAmp_[static_cast<size_t>(i)] = clone;
    clone->TopAxis()->SetTitle(LoadResString(SSettingsAmplitudeN) + QString::number(i));
    // For channel 1 this looks up "Series_1". A name that is not found gives null.
    Series_[static_cast<size_t>(i)] =
        static_cast<TLineSeries*>(FindComponent(QStringLiteral("Series_") + QString::number(i)));
    SizeSeries_[static_cast<size_t>(i)] =
        static_cast<TPointSeries*>(FindComponent(QStringLiteral("SizeSeries_") + QString::number(i)));
  }
  for (int i = 0; i < ChannelCount; ++i) {
    TPointSeries* size = SizeSeries_[static_cast<size_t>(i)];
    if (size) {
      // The two points at -4.096 and 4.096 give the visible amplitude axis its span even when no
      // trace has been drawn.
      size->Clear();
      size->AddXY(-4.096, 0);
      size->AddXY(4.096, 0);
    }
    TChart* chart = ChartAmp_[static_cast<size_t>(i)];
    // One handler serves the charts of all channels; ChartAmpClick finds the channel by comparing
    // the sender.
    chart->OnClick = [this](TObject* sender) { ChartAmpClick(sender); };
  }
  // The media menu: 23 items sharing one handler.
  MediumPopupMenu->Items()->Clear();
  for (int i = 0; i < MediumCount; ++i) {
    // The main window's list of media must have at least MediumCount entries, as it is read by the
    // same index as the menu.
    TMenuItem* item = Item(this, MediumPopupMenu->Items(), Main() ? Main()->GetListOfMedium()[static_cast<size_t>(i)].Title : QString());
    item->OnClick = [this, i](TObject*) { MediumClick(i); };
  }
  // A trace runs along the vertical axis, so its points are ordered by depth. Ordering them by
  // amplitude would join them in the wrong sequence.
  Series->SetYValuesOrder(loAscending);
  Series->SetXValuesOrder(loNone);
  // Set before SelectChart, which first takes the highlight from the chart this number names.
  NumActiveView = 0;
  SelectChart(0);
  // Panel3Click treats a width different from the collapsed one as expanded. At 388 the new panel
  // is, so this one call collapses it.
  Panel1Width = Panel1->Width();
  Panel3Click();  // collapsed
}

// Compares the pointers without following main_, so the check itself is valid even if that window
// no longer exists. Callers must expect null and ask again each time instead of keeping the
// result.
DUvova3DuruZuza* TSettingsForm::Main() const { return main_ && main_ == MainWindow ? main_ : nullptr; }

void TSettingsForm::WritePosition(TCustomIniFile& ini) const {
  const TWindowState state = WindowState();
  ini.WriteInteger(kSettingsPos, QStringLiteral("WindowState"), state);
  // A maximized window leaves the four numbers in the file as they were, so the last normal size
  // survives a session that ends maximized.
  if (state == wsMaximized) return;
  // The size inside the frame: the frame is known only once the window shows,
  // and a size with it would come back larger at every start.
  const TRect kept = RestoredBounds();
  ini.WriteInteger(kSettingsPos, QStringLiteral("left"), kept.Left);
  ini.WriteInteger(kSettingsPos, QStringLiteral("top"), kept.Top);
  ini.WriteInteger(kSettingsPos, QStringLiteral("width"), kept.Width());
  ini.WriteInteger(kSettingsPos, QStringLiteral("height"), kept.Height());
}

void TSettingsForm::FormDestroy() {
  if (DUvova3DuruZuza* main = Main())
    if (TCustomIniFile* ini = main->MainIni()) WritePosition(*ini);
}

// Fills the controls afresh at each showing, because the view, its first channel or the media list
// may have changed while the window was hidden. Controls whose source is missing keep what they
// held.
void TSettingsForm::FormShow() {
  StartPaintLastTrace = false;
  // Cleared at each showing, so FormHide copies the online chain only after a change made during
  // this showing.
  flChangeOnLineFilter = false;
  TView2DForm* view = View();
  OldFileName = view ? view->Caption() : QString();
  if (Main()) {
    FilePathMemo->SetText(Main()->LastFolder());
    FilePathMemo->SetHint(Main()->LastFolder());
  }
  if (view) {
    FilePrefixEdit->SetText(view->FilePrefix());
    FileCountDigitEdit->SetValueInt(view->FileCount());
  }
  SelectChart(0);
  LayoutCharts();
  // Repeated for all channels here; FormCreate sets the order for the series of channel 0 alone.
  for (TLineSeries* series : Series_) {
    series->SetYValuesOrder(loAscending);
    series->SetXValuesOrder(loNone);
  }
  if (Main())
    for (int i = 0; i < MediumPopupMenu->Items()->Count() && i < MediumCount; ++i)
      MediumPopupMenu->Items()->Items(i)->SetCaption(Main()->GetListOfMedium()[static_cast<size_t>(i)].Title);
  const T2Dview* first = Channel(0);
  // Refreshed before the calls below that depend on the settings; null when there is no first
  // channel.
  st = first ? first->Settings() : nullptr;
  // A channel without a topo device takes the one kept in the main settings file, or type 1 when
  // the file has none.
  if (st && st->GetTopoType() == ttNil && Main() && Main()->MainIni())
    SetLastTopoType(static_cast<TTopoType>(Main()->MainIni()->ReadInteger(QStringLiteral("General"), QStringLiteral("TopoType"), 1)));
  FillCalibrationMenu();
  RefreshForm();
  EnableControls();
  // Set once the controls are filled, so a device message cannot count the window as shown half
  // way through.
  shown_ = true;
  if (view && first) {
    // The view's caption serves as the file name. If that file exists while the channel is still
    // empty, the name is taken and the index turns red. If it does not exist, an expanded panel is
    // folded up.
    if (FileExists(view->Caption())) {
      if (first->NumTraces() == 0) FileCountDigitEdit->Font()->SetColor(0xFF);
    } else if (Panel1->Width() != CollapsedPanelWidth()) {
      Panel3Click();
    }
  }
}

void TSettingsForm::FormHide() {
  shown_ = false;
  TView2DForm* view = View();
  // Without a view or settings there is nothing to hand the changes to.
  if (!view || !st) return;
  if (flChangeOnLineFilter) CopyOnlineToTools();
  // After the online chain is stored: the next recording must not silently replace a profile.
  CheckFileNameOnHide();
  if (st->GetRunMode() == rmCont) view->ClickPropN11();
  // From here on the view takes over what was changed in the window: zoom, buttons and scroll bars
  // are renewed and its pages are enabled again.
  view->ZoomComboBoxChange();
  view->PrepareButtons();
  view->SetScrollBars();
  view->PrepareForRunning();
  view->SetPagesEnabled(true);
  // Stands last, after the tools, the file name and the view have been brought up to date.
  view->SaveSTT();
}

void TSettingsForm::FormCloseQuery(bool& CanClose) {
  // A gain calibration with the preview button up holds the window open. In the other cases
  // StopOnClose runs and the window may close.
  if (StartCalibrationGain && !SpeedButtonSwitchOn->Down()) {
    CanClose = false;
    return;
  }
  StopOnClose();
  CanClose = true;
}

void TSettingsForm::FormClose() {
  if (!Main()) return;
  // Goes through every radargram window and channel, not just the current view, and renews the
  // settings of those stores that have a radar.
  for (TView2DForm* view : Main()->RadargramWindows())
    for (int i = 0; i < ChannelCount; ++i)
      if (T2Dview* store = view->GetView2DByIndx(i))
        if (store->Settings()->GetSettingRadar()) store->Settings()->InitSettingsByRadar();
  // FormCloseQuery refuses to close only while the preview button is up, so the flag is tested
  // once more here.
  if (StartCalibrationGain) AbandonGainCalibration();
  if (TView2DForm* view = View()) settings_online::WriteOnlineParameters(settings_online::ChannelsOf(view));
}

void TSettingsForm::FormKeyDown(WORD& Key, TShiftState /*Shift*/) {
  // Leaves Key untouched, so Enter, Escape and the function keys go on to the edit being typed in.
  if (EditingFocused()) return;
  switch (Key) {
    case VK_RETURN:
    case VK_ESCAPE:
      // A key set to 0 counts as used and does not reach the focused control.
      Key = 0;
      // Escape ends the window exactly as Enter does; neither takes back changes. The OK button
      // gives mrRetry instead, so a caller can tell the two ways apart.
      SetModalResult(mrOk);
      Close();
      return;
    // F2 starts or stops the preview just as the button and the Start menu item do.
    case VK_F1 + 1:
      Key = 0;
      SpeedButtonSwitchOnClick(nullptr);
      return;
    case VK_F1 + 2:
    case VK_F1 + 3:
    case VK_F1 + 4:
    case VK_F1 + 5: {
      // F3 to F6 select survey windows 0 to 3; F5, for instance, is VK_F1 + 4 and gives 2.
      const int index = Key - (VK_F1 + 2);
      Key = 0;
      SurveyWindowClick(index);
      return;
    }
    case VK_F1 + 6:
    case VK_F1 + 7:
    case VK_F1 + 8: {
      // F7 to F9 pass 0, 1 and 2 where the menu items pass rmStep, rmCont and rmWheel. Keys and
      // menu agree only while the constants have these values.
      const int index = Key - (VK_F1 + 6);
      Key = 0;
      TriggerModeClick(index);
      return;
    }
    default:
      return;
  }
}

// Lists the controls that take typed text. A new edit has to be added here, or Enter in it would
// close the window.
bool TSettingsForm::EditingFocused() const {
  for (const TWinControl* edit : std::initializer_list<const TWinControl*>{
           SpeedDigitEdit, MemoComments, StackingCurveDigitEdit, StackingVolumeDigitEdit, XOffsetDigitEdit,
           YOffsetDigitEdit, ZOffsetDigitEdit, FilePrefixEdit, FileCountDigitEdit})
    if (edit->Focused()) return true;
  return false;
}

void TSettingsForm::FormResize() {
  LayoutCharts();
  // Keeps the OK button 4 pixels above the panel's lower edge at any height.
  OKBitBtn->SetTop(Panel1->Height() - OKBitBtn->Height() - 4);
  ProgressPanel->SetLeft((Panel2->Width() - ProgressPanel->Width()) / 2);
  ProgressPanel->SetTop((Panel2->Height() - ProgressPanel->Height()) / 2);
}

void TSettingsForm::LayoutCharts() {
  const TView2DForm* view = View();
  // Without a view one chart is laid out; the clamp also keeps n from being 0 in the division
  // below.
  const int n = std::clamp(view ? view->ChannelViewCount() : 1, 1, ChannelCount);
  // Shares what the stacking chart leaves among the charts in use. With a box of 900, a stacking
  // chart of 120 and two channels, each gets (900 + 2 - 120 - 9) / 2 = 386 pixels.
  const int width = std::max(1, (ScrollBox1->Width() + n - ChartStack0->Width() - 9) / n);
  for (int i = 0; i < ChannelCount; ++i) {
    TChart* chart = ChartAmp_[static_cast<size_t>(i)];
    if (!chart) continue;
    const bool used = i < n;
    // An unused chart is not hidden but shrunk to one pixel, and its series is switched off.
    chart->SetWidth(used ? width : 1);
    if (Series_[static_cast<size_t>(i)]) Series_[static_cast<size_t>(i)]->SetActive(used);
  }
  // The width ends as it began; the two changes make the box arrange its aligned charts again with
  // their new widths.
  ScrollBox1->SetWidth(ScrollBox1->Width() - 1);
  ScrollBox1->SetWidth(ScrollBox1->Width() + 1);
}

// 14 + 180 + 8 = 202 pixels. It is both the width set when collapsing and the test for the
// collapsed state, so no other code may give the panel a slightly different narrow width.
int TSettingsForm::CollapsedPanelWidth() const { return Panel3->Width() + CommentsGroupBox->Width() + 8; }

void TSettingsForm::Panel3Click() {
  // The second column shows only in the expanded panel: the collapsed one
  // would cut it and lay it over the strip that expands it.
  const bool expanding = Panel1->Width() == CollapsedPanelWidth();
  for (TGroupBox* box : {FileGroupBox, LightSpeedGroupBox, GroupBox4, OffsetGroupBox, SpeedGroupBox, GroupBox1})
    box->SetVisible(expanding);
  if (expanding) {
    Panel1->SetWidth(Panel1Width);
    Panel3->SetHint(LoadResString(SHideSettingsPanel));
    Panel3->SetCaption(QStringLiteral("<"));
    // With the panel at 388 this is 388 - 14 - 180 + 742 = 936, against 750 when collapsed. The
    // difference of 186 is exactly what the panel gains, so the charts keep the same least space.
    SetMinWidth(Panel1->Width() - Panel3->Width() - CommentsGroupBox->Width() + 742);
  } else {
    // Remembered before the panel shrinks, since expanding restores this width.
    Panel1Width = Panel1->Width();
    Panel1->SetWidth(CollapsedPanelWidth());
    Panel3->SetHint(LoadResString(SShowSettingsPanel));
    Panel3->SetCaption(QStringLiteral(">"));
    SetMinWidth(750);
  }
}

void TSettingsForm::OKBitBtnClick() {
  // Closing is not done here: the button's modal result takes care of it.
  if (TView2DForm* view = View()) view->SaveDefault();
}

// Moves the highlight from the old chart to the new one. index must lie between 0 and ChannelCount
// - 1, because it is used directly to address the charts.
void TSettingsForm::SelectChart(int index) {
  if (NumActiveView >= 0 && NumActiveView < ChannelCount && ChartAmp_[static_cast<size_t>(NumActiveView)])
    ChartAmp_[static_cast<size_t>(NumActiveView)]->SetColor(clBtnFace);
  NumActiveView = index;
  SelectNumRadar = index;
  if (ChartAmp_[static_cast<size_t>(index)]) ChartAmp_[static_cast<size_t>(index)]->SetColor(SelectedChartColor);
}

void TSettingsForm::ChartAmpClick(TObject* Sender) {
  // A sender that is none of the charts selects channel 0.
  int index = 0;
  for (int i = 0; i < ChannelCount; ++i)
    if (ChartAmp_[static_cast<size_t>(i)] == Sender) index = i;
  SelectChart(index);
  if (TView2DForm* view = View()) {
    // The view keeps offsets in units of 10 µm, the edits show metres: 150000 appears as 1.5.
    XOffsetDigitEdit->SetValueReal(settings_window::StoredToOffset(view->DeviceX()));
    YOffsetDigitEdit->SetValueReal(settings_window::StoredToOffset(view->DeviceY()));
    ZOffsetDigitEdit->SetValueReal(settings_window::StoredToOffset(view->DeviceZ()));
  }
}

void TSettingsForm::ChartAmpGetAxisLabel(TChartAxis* Sender, double value, QString& LabelText) {
  // The other axes keep the text they come with; only the vertical one is changed from sample
  // numbers to time.
  if (!Sender || Sender->Kind() != akLeft) return;
  int channel = 0;
  for (int i = 0; i < ChannelCount; ++i)
    if (ChartAmp_[static_cast<size_t>(i)] && ChartAmp_[static_cast<size_t>(i)]->LeftAxis() == Sender) channel = i;
  const T2Dview* store = Channel(channel);
  // A chart whose channel has no store borrows the time scale of channel 0. Without that one
  // either, the label stays as it was.
  if (!store) store = Channel(0);
  if (!store) return;
  LabelText = FloatToStrF(store->Settings()->SampleToTime(RoundToInt32(value)), ffFixed, 15, 1);
}

// ---- Window messages ---------------------------------------------------------------------------

void TSettingsForm::FinishAllLoadRadar() {
  // Comes first because loading the radars may have changed the number of channels, and with it
  // the share of each chart.
  LayoutCharts();
  RefreshForm();
  EnableControls();
  TView2DForm* view = View();
  // The view is part of the loop condition, so without one the loop does not run. A channel
  // without a store or without online stages is passed over.
  for (int i = 0; view && i < ChannelCount; ++i)
    if (T2Dview* store = view->GetView2DByIndx(i))
      if (IOnlineStages* stages = store->OnlineStages()) stages->InitWavelet();
}

void TSettingsForm::DeviceListChanged() {
  // Without a radargram window or settings there is no preview to allow or refuse.
  if (!Main() || Main()->RadargramWindows().empty() || !st) return;
  SpeedButtonSwitchOn->SetEnabled(PreviewAllowed());
  MenuRun->SetEnabled(SpeedButtonSwitchOn->Enabled());
  if (Shown()) RefreshSurveyWindowCaptions();
  if (!SpeedButtonSwitchOn->Enabled()) {
    // A disabled button must not stay down, because its down state is read elsewhere as a running
    // preview. The captions go back with it.
    SpeedButtonSwitchOn->SetDown(false);
    SetPreviewCaptions(false);
  }
}

void TSettingsForm::EnableControls() {
  const T2Dview* first = Channel(0);
  st = first ? first->Settings() : nullptr;
  // Acquisition settings can be changed only for a channel that was neither opened from a file nor
  // started. The wave speed, offsets and comments are absent from the list below, so they stay
  // usable for a recorded profile.
  const bool editable = first && !first->WasOpen && !first->WasStarted;
  for (TControl* control : std::initializer_list<TControl*>{
           WindowSurveyButton, NumSamplesUp, NumSamplesDown, TrackBarStacking, GroupBoxOdometer, BitBtnDirection,
           FilePathMemo, ChangePathSB, FilePrefixEdit, FileCountDigitEdit, StackingCurveDigitEdit,
           StackingVolumeDigitEdit, TriggerModeSpeedButton, TopoDeviceButton})
    control->SetEnabled(editable);
  // The menu items are disabled too, as they are separate from the button that opens them.
  for (TMenuItem* item : {SingleMenu, InternalMenu, ExternalMenu}) item->SetEnabled(editable);
  for (TControl* control : std::initializer_list<TControl*>{sbWavelet, sbWindowedBackgroundRemoval, sbGain})
    control->SetEnabled(editable);
  // Has to come before the flag is cleared further down, or a calibration in progress would be
  // forgotten without being ended.
  if (StartCalibrationGain) AbandonGainCalibration();
  const bool preview = editable && PreviewAllowed();
  SpeedButtonSwitchOn->SetEnabled(preview);
  MenuRun->SetEnabled(preview);
  StartCalibrationSpeedButton->SetEnabled(preview);
  // Together with the caption and the hidden progress panel this puts the calibration controls
  // back to their starting state, whether or not one was going on.
  StartCalibrationGain = false;
  StartCalibrationSpeedButton->SetCaption(LoadResString(SSettingsStartCalibration));
  ProgressPanel->SetVisible(false);
}

// ---- Language switch -------------------------------------------------------------------------------

namespace settings_form_language {

// Texts the window's operations show by its state, by their resource names.
constexpr TResourceString kStop{"SSettingsStop", u"Stop"};
constexpr TResourceString kBackward{"SSettingsBackward", u"Backward"};

// The fixed texts: a shown text equal to one of them as it read before the
// switch (or starting with it, as "Survey window:\n1,5 ns" and "Amplitude #2"
// do) takes its text in the new language.
constexpr const TResourceString* kFixedTexts[] = {
    &SSettingsFolder,       &SSettingsFilePrefix,     &SSettingsFileIndex,       &SSettingsNumSamples,
    &SSettingsTraceStacking, &SSettingsCurvature,     &SSettingsMax,             &SSettingsAverageStacking,
    &SSettingsWaveSpeed,    &SSettingsTopoDevice,     &SSettingsStepOfAcquisition, &SSettingsDecimationGps,
    &SSettingsSelectStep,   &SSettingsDirection,      &SSettingsForward,         &SSettingsProfileOffset,
    &SSettingsByCourse,     &SSettingsAside,          &SSettingsByHeight,        &SSettingsLimits,
    &SSettingsTracePerSecond, &SSettingsMovementSpeed, &SSettingsModel,          &SSettingsComments,
    &SSettingsStart,        &SSettingsOk,             &SSettingsFile,            &SSettingsOpenSettings,
    &SSettingsSaveSettings, &SSettingsSavePreset,     &SSettingsGeneralPreferences, &SSettingsMoveAntenna,
    &SSettingsStartCalibration, &SSettingsStopCalibration, &SSettingsToolsOnline,  &SGprSettingsCaption,
    &SSettingsOnlineWaveletHint, &SSettingsOnlineBackgroundHint, &SSettingsOnlineGainHint,
    &SSettingsSingle,       &SSettingsInt,            &SSettingsExt,             &SSettingsInternal,
    &SSettingsTriggerMode,  &SSettingsSurveyWindow,   &SSettingsUnknown,         &SSettingsAmplitude,
    &SSettingsAmplitudeN,   &SSettingsStacking,       &SHideSettingsPanel,       &SShowSettingsPanel,
    &SSettingsDefault,      &kStop,                   &kBackward,                &SGprSettingsProfileCaption};

}  // namespace settings_form_language

// Gives the texts in the order of kFixedTexts. ReloadTexts pairs old and new texts by that
// position.
std::vector<QString> TSettingsForm::FixedTextsNow() {
  std::vector<QString> texts;
  for (const TResourceString* text : settings_form_language::kFixedTexts) texts.push_back(LoadResString(*text));
  return texts;
}

// Translates what is on screen by recognising it: each shown text is compared with TextsShown, the
// fixed texts of the language used so far, and replaced by the same entry in the new one. It must
// therefore run after the new language is in effect, while TextsShown still holds the old texts.
void TSettingsForm::ReloadTexts() {
  const auto& fixed = settings_form_language::kFixedTexts;
  const std::vector<QString> before = TextsShown;
  // A line's new text, or the line itself when it is none of the fixed texts.
  auto retextLine = [&](const QString& line) {
    size_t best = std::size(fixed);
    for (size_t i = 0; i < std::size(fixed); ++i) {
      // An exact match ends the search at once, ahead of any text that merely begins the line.
      if (line == before[i]) return LoadResString(*fixed[i]);
      // Of several fixed texts that begin the line the longest wins; with a shorter one the rest
      // of the phrase would stay in the old language. Empty texts are left out because every line
      // starts with them.
      if (!before[i].isEmpty() && line.startsWith(before[i]) &&
          (best == std::size(fixed) || before[i].size() > before[best].size()))
        best = i;
    }
    // The part after the fixed text, such as a channel number or a value, is carried over
    // unchanged.
    return best == std::size(fixed) ? line : LoadResString(*fixed[best]) + line.mid(before[best].size());
  };
  // Two-line captions ("Trigger Mode: \nInternal") line by line.
  auto retext = [&](const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) line = retextLine(line);
    return lines.join(u'\n');
  };
  // before.back() is the format of the caption with the profile's name, so
  // SGprSettingsProfileCaption must stay the last entry of kFixedTexts. The whole caption is
  // rebuilt, because the name in it must not be taken for a fixed text.
  if (TView2DForm* view = View(); view && Caption() == Format(before.back(), {view->Caption()}))
    SetCaption(Format(LoadResString(SGprSettingsProfileCaption), {view->Caption()}));
  else
    SetCaption(retext(Caption()));
  // Chart titles are not captions and need a pass of their own. The channel charts are entered
  // directly, so they are covered whether or not the walk over the components meets them.
  std::vector<TChart*> charts(ChartAmp_.begin(), ChartAmp_.end());
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* component = Components(i);
    // Menu items are not controls: they have a branch of their own, which renews just the caption.
    if (auto* item = dynamic_cast<TMenuItem*>(component)) {
      item->SetCaption(retext(item->Caption()));
    } else if (auto* control = dynamic_cast<TControl*>(component)) {
      // What the user typed or chose stays as it is.
      const bool userText = dynamic_cast<TCustomEdit*>(control) || dynamic_cast<TMemo*>(control) ||
                            dynamic_cast<TComboBox*>(control) || dynamic_cast<TListBox*>(control);
      if (!userText) control->SetCaption(retext(control->Caption()));
      // The hint is renewed for edits and lists as well, as it is not something the user typed.
      control->SetHint(retext(control->Hint()));
      if (auto* chart = dynamic_cast<TChart*>(control)) charts.push_back(chart);
    }
  }
  for (TChart* chart : charts) {
    // ChartAmp_ may hold a null entry.
    if (!chart) continue;
    chart->SetTitle(retext(chart->Title()));
    chart->TopAxis()->SetTitle(retext(chart->TopAxis()->Title()));
  }
  // Start and Stop of the preview have names of their own.
  SetPreviewCaptions(SpeedButtonSwitchOn->Down());
  // Names kept elsewhere: the topo devices and the online stages.
  for (const TTopoType type : SettingsTopoMenuOrder) TopoItems[type]->SetCaption(TopoDeviceName(type));
  // The list may not exist, in which case there are no stage names to show.
  if (OnlinePluginCheckListBox) ShowOnlineStageNames();
  // The calibration button has two captions, so the flag decides which of them is loaded.
  StartCalibrationSpeedButton->SetCaption(
      LoadResString(StartCalibrationGain ? SSettingsStopCalibration : SSettingsStartCalibration));
  // From now on the new texts are the ones on screen, and the next switch compares against them.
  TextsShown = FixedTextsNow();
}
