// The general preferences dialog: its controls, its life cycle, the radar list,
// the GPS tab, the options tab and its window messages. The Wi-Fi tab's handlers
// are in general_pref_wifi.cpp.

#include "acquisition/general_pref_form.h"

#include "acquisition/main_form.h"
#include "acquisition/radar_discovery.h"
#include "acquisition/record_file_controls.h"
#include "acquisition/settings_form.h"
#include "acquisition/topo_pictures.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image_list.h"
#include "platform/ui/image.h"
#include "platform/ui/mask_edit.h"
#include "platform/ui/memo.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"
#include "profiledata/digit_edit.h"
#include "profiledata/form_charset.h"
#include "radar/active_radar.h"
#include "radar/control_radar.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"
#include "radar/radar_messages.h"
#include "radargram/view2d_form.h"
#include "profiledata/channel_store.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

// Set by the constructor once the controls and events exist, and cleared by the destructor;
// ShowGeneralPreferences reads it to keep to one dialog at a time.
std::atomic<TGeneralPreferensesForm*> GeneralPreferensesForm{nullptr};

RESOURCESTRING(SPrefNumberOfChannels, "Number of channels");
RESOURCESTRING(SPrefViewSectOfDeep, "View Sect Of Deep");
RESOURCESTRING(SPrefAlphaScanDepth, "Alpha ScanDepth");
RESOURCESTRING(SPrefNormalizationAllTraces, "Normalization at All traces");
RESOURCESTRING(SPrefTopoDevice, "Topo Device");
RESOURCESTRING(SPrefNmeaDevice, "NMEI device");
RESOURCESTRING(SPrefInclinometers, "Inclinometers");
RESOURCESTRING(SPrefWiFi, "Wi-Fi");
RESOURCESTRING(SPrefOptions, "Options");
RESOURCESTRING(SPrefOk, "&OK");
RESOURCESTRING(SPrefChannel, "Channel");
RESOURCESTRING(SPrefModel, "Model");
RESOURCESTRING(SPrefFirmware, "Firmware");
RESOURCESTRING(SPrefSerial, "Serial");
RESOURCESTRING(SPrefShowOnly, "Show %s only");
RESOURCESTRING(SPrefUnknown, "Unknown");
RESOURCESTRING(SPrefGprModel, "GPR Model");
RESOURCESTRING(SPrefSerialNumber, "s/n");
RESOURCESTRING(SPrefTypeNmea, "Type NMEI string:");
RESOURCESTRING(SPrefBitsPerSecond, "Bits per second:");
RESOURCESTRING(SPrefSaveNmea, "Save NMEI Settings to GPR");
RESOURCESTRING(SPrefShowGpsData, "Show GPS Data");
RESOURCESTRING(SPrefGpsData, "GPS Data");
RESOURCESTRING(SPrefGpsTime, "Time");
RESOURCESTRING(SPrefGpsLatitude, "Latitude");
RESOURCESTRING(SPrefGpsLongitude, "Longitude");
RESOURCESTRING(SPrefGpsQuality, "Quality Indicator");
RESOURCESTRING(SPrefGpsSatellites, "Satellites");
RESOURCESTRING(SPrefGpsPrecision, "Precision");
RESOURCESTRING(SPrefSimpleMode, "Simplified user interface");
RESOURCESTRING(SPrefFastDrawing, "Fast Drawing");
RESOURCESTRING(SPrefTimeZero, "Time zero correction");
RESOURCESTRING(SPrefSettings, "Settings");
RESOURCESTRING(SPrefFolder, "Folder");
RESOURCESTRING(SPrefFilePrefix, "File name Prefix");
RESOURCESTRING(SPrefFileIndex, "File name Index");

// The pictures of the tab strip, drawn by the program on the topo pictures'
// white tile: the measuring wheel and the GPS receiver of the topo menu for
// the topo and NMEA tabs, a spirit level for the inclinometers, radio waves
// for Wi-Fi and a gear for the options.
namespace general_pref_tab_pictures {

constexpr TColor kInk = 0x00303030;
constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kFrame = 0x00A0A0A0;
constexpr TColor kBubbleGreen = 0x0030B040;
// Colours are written blue, green, red from the high byte down: this one is blue 0x40, green 0xC8
// and red 0xF0, which gives the yellow. Writing them in web order would swap red and blue.
constexpr TColor kLevelYellow = 0x0040C8F0;
constexpr TColor kWaveBlue = 0x00C06020;
constexpr TColor kGearGrey = 0x00707070;

// Gives the bitmap its format and size before the canvas is touched, then lays down a white tile
// with a one-pixel grey frame. Level, Waves and Gear draw over it and rely on this size for their
// fixed coordinates.
void Blank(TBitmap& bitmap) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(TopoPictureSize, TopoPictureSize);
  TCanvas& canvas = *bitmap.Canvas();
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(kWhite);
  canvas.Pen()->SetColor(kFrame);
  canvas.Pen()->SetWidth(1);
  canvas.Rectangle(0, 0, TopoPictureSize, TopoPictureSize);
}

// Sets all four properties, style and width included, because Waves leaves a clear brush and a pen
// two pixels wide on the canvas; a fill after that would otherwise not show.
void Brush(TCanvas& canvas, TColor fill, TColor pen) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(fill);
  canvas.Pen()->SetColor(pen);
  canvas.Pen()->SetWidth(1);
}

// A tilted spirit level: a yellow bar with its green bubble off centre.
void Level(TCanvas& canvas) {
  Brush(canvas, kLevelYellow, kInk);
  canvas.Polygon({{3, 20}, {27, 8}, {30, 14}, {6, 26}});
  Brush(canvas, kBubbleGreen, kInk);
  // The bubble's box is centred on about (20, 14) while the bar's corners average (16.5, 17), so
  // the bubble sits towards the raised right end, as in a real level.
  canvas.Ellipse(17, 11, 24, 18);
  Brush(canvas, kInk, kInk);
  canvas.FillRect({4, 28, 29, 30});
}

// A mast with three arcs of waves above it.
void Waves(TCanvas& canvas) {
  Brush(canvas, kInk, kInk);
  canvas.FillRect({15, 16, 18, 29});
  canvas.Ellipse(13, 13, 20, 20);
  canvas.Brush()->SetStyle(bsClear);
  canvas.Pen()->SetColor(kWaveBlue);
  // The wider pen is for the arcs alone; the mast and the ball at its top are already drawn with
  // the thin one.
  canvas.Pen()->SetWidth(2);
  // Upper arcs from 30 to 150 degrees around the mast's top.
  for (int r = 6; r <= 14; r += 4) {
    // The radii are 6, 10 and 14, and each arc is a polyline of 13 points, one every 10 degrees.
    std::vector<TPoint> arc;
    for (int deg = 30; deg <= 150; deg += 10) {
      const double a = deg * 3.14159265358979 / 180.0;
      // The y term is subtracted because canvas rows grow downwards. With r = 14, 90 degrees gives
      // (16, 2), straight above the mast, and 30 degrees gives (28, 9), to its right.
      arc.push_back({16 + static_cast<int>(std::lround(r * std::cos(a))),
                     16 - static_cast<int>(std::lround(r * std::sin(a)))});
    }
    canvas.Polyline(arc);
  }
}

// A gear: eight teeth around a wheel with a hole.
void Gear(TCanvas& canvas) {
  Brush(canvas, kGearGrey, kInk);
  // The order makes the shape: two straight bars and two diagonal ones cross to give eight ends,
  // the disc then covers their middle so that just the teeth stick out, and the white hole comes
  // last on top.
  canvas.FillRect({14, 3, 19, 29});
  canvas.FillRect({3, 14, 29, 19});
  canvas.Polygon({{7, 10}, {10, 7}, {26, 23}, {23, 26}});
  canvas.Polygon({{23, 7}, {26, 10}, {10, 26}, {7, 23}});
  canvas.Ellipse(7, 7, 26, 26);
  Brush(canvas, kWhite, kInk);
  canvas.Ellipse(13, 13, 20, 20);
}

// The topo and NMEA tabs return early, as DrawTopoPicture makes their whole picture; the other
// tabs start from Blank. A tab number outside the five gives the empty tile.
void Draw(int tab, TBitmap& bitmap) {
  switch (tab) {
    case TGeneralPreferensesForm::tabTopo: DrawTopoPicture(ttWheel, bitmap); return;
    case TGeneralPreferensesForm::tabNmea: DrawTopoPicture(ttGPS, bitmap); return;
    default: break;
  }
  Blank(bitmap);
  TCanvas& canvas = *bitmap.Canvas();
  if (tab == TGeneralPreferensesForm::tabInclinometers) Level(canvas);
  if (tab == TGeneralPreferensesForm::tabWiFi) Waves(canvas);
  if (tab == TGeneralPreferensesForm::tabOptions) Gear(canvas);
  // Drawing is flushed here, before BuildLayout hands the bitmap to the image list.
  canvas.Flush();
}

}  // namespace general_pref_tab_pictures

namespace {

// The NMEA speeds by index; 0 is not known.
const QStringList kNmeaSpeeds = {QStringLiteral("unknown"), QStringLiteral("1200"),  QStringLiteral("2400"),
                                 QStringLiteral("4800"),    QStringLiteral("9600"),  QStringLiteral("19200"),
                                 QStringLiteral("38400"),   QStringLiteral("57600")};
// Index 3 is "4800" in the list above. The positions in that list are the values exchanged with
// the radar (NMEISpeed), so inserting or sorting entries would change the meaning of each one
// after it.
constexpr int kDefaultSpeedIndex = 3;
// The wait for the last GPS reply after "Show GPS Data" is released by OK.
constexpr int kGpsReleaseWaitMs = 1000;

// Makes one page of the tab strip. Pages are numbered in the order in which they join the page
// control, so the order of the calls decides a page's index.
TTabSheet* Sheet(TComponent* owner, TPageControl* pages, const QString& hint, const QString& caption) {
  auto* sheet = new TTabSheet(owner);
  sheet->SetPageControl(pages);
  sheet->SetCaption(caption);
  // The tab strip shows the tab's hint under the pointer.
  sheet->SetHint(hint);
  sheet->SetHintText(hint);
  return sheet;
}

// Makes a whole-number field. The limits are set before the value, so the value is entered under
// its own range and not under the control's initial one.
TDigitEdit* DigitEdit(TComponent* owner, TWinControl* parent, int left, int top, int width, int minimum,
                      int maximum, int value) {
  auto* edit = Place<TDigitEdit>(owner, parent, left, top, width, 24);
  edit->SetAvailableDecimal(false);
  edit->SetMinVal(minimum);
  edit->SetMaxVal(maximum);
  edit->SetValueInt(value);
  return edit;
}

}  // namespace

TGeneralPreferensesForm::TGeneralPreferensesForm(TComponent* AOwner) : TGeneralPreferensesForm(AOwner, MainWindow) {}

// Accepts a null main window: the calibration host then answers with its neutral values, and the
// dialog's own methods test Main() before they use it.
TGeneralPreferensesForm::TGeneralPreferensesForm(TComponent* AOwner, DUvova3DuruZuza* main)
    : TForm(AOwner), main_(main), calibrationHost_(main) {
  SetCaption(LoadResString(SGeneralPreferencesCaption));
  SetBorderStyle(bsToolWindow);
  SetPosition(poMainFormCenter);
  SetClientWidth(ClientW);
  SetClientHeight(ClientH);
  // The order matters: WireEvents assigns handlers to controls that BuildLayout makes, and
  // FormCreate fills the radar list and picks a page, which needs both.
  BuildLayout();
  WireEvents();
  GeneralPreferensesForm = this;
  FormCreate();
}

TGeneralPreferensesForm::~TGeneralPreferensesForm() {
  // The handler the dialog replaced comes back with its going.
  if (Application) Application->OnException = previousException_;
  TGeneralPreferensesForm* self = this;
  // Clears the global pointer just when it still holds this dialog, so the going of one dialog
  // cannot wipe the pointer of another. The exchange needs a variable it may write to, hence the
  // local copy of `this`.
  GeneralPreferensesForm.compare_exchange_strong(self, nullptr);
}

void ShowGeneralPreferences(DUvova3DuruZuza* main) {
  // A second request while a dialog exists is dropped without a message, and so is one made before
  // there is an Application to own the dialog.
  if (GeneralPreferensesForm.load() || !Application) return;
  auto* dialog = new TGeneralPreferensesForm(Application, main);
  // ShowModal returns once the dialog has closed, so it can be freed right after; the destructor
  // then restores the exception handler and clears the global pointer.
  dialog->ShowModal();
  dialog->Free();
}

// ---- Layout ----------------------------------------------------------------------------------------

void TGeneralPreferensesForm::BuildLayout() {
  TopPanel = Place<TPanel>(this, this, 0, 0, ClientW, 96);
  TopPanel->SetAlign(alTop);
  GPRImage = Place<TImage>(this, TopPanel, 4, 4, 88, 88);
  Label27 = LabelAt(this, TopPanel, 100, 8, LoadResString(SPrefNumberOfChannels));
  // The range of 1 to 12 is provisional: FormShow narrows the maximum to 5. The field is disabled
  // because it reports the number of rows in the radar list and is not meant for input.
  CountChannalEd = DigitEdit(this, TopPanel, 240, 4, 48, 1, 12, 1);
  CountChannalEd->SetEnabled(false);
  GPRDeviceLabel = LabelAt(this, TopPanel, 100, 40, QString());
  GPRDeviceLabel->SetVisible(false);
  cbGlobalViewSectOfDeep = Place<TCheckBox>(this, TopPanel, 300, 4, 140, 20);
  cbGlobalViewSectOfDeep->SetCaption(LoadResString(SPrefViewSectOfDeep));
  cbAlphaScanDepth = Place<TCheckBox>(this, TopPanel, 300, 26, 140, 20);
  cbAlphaScanDepth->SetCaption(LoadResString(SPrefAlphaScanDepth));
  cbNormalizationAtAlltraces = Place<TCheckBox>(this, TopPanel, 300, 48, 140, 20);
  cbNormalizationAtAlltraces->SetCaption(LoadResString(SPrefNormalizationAllTraces));
  for (TCheckBox* box : {cbGlobalViewSectOfDeep, cbAlphaScanDepth, cbNormalizationAtAlltraces}) box->SetVisible(false);

  constexpr int listTop = 96, listHeight = 110;
  MiddlePanel = Place<TPanel>(this, this, 0, listTop, ClientW, listHeight);
  MiddlePanel->SetAlign(alTop);
  ChannelStringGrid = Place<TStringGrid>(this, MiddlePanel, 0, 0, ClientW, listHeight);
  ChannelStringGrid->SetAlign(alClient);
  ChannelStringGrid->SetColCount(5);
  // The title row and the five channels of a device box show whole in the list's
  // room (each row with its grid line), the last one not hidden under the tabs.
  ChannelStringGrid->SetDefaultRowHeight(listHeight / (1 + MaxCountChannal) - 1);

  // The pages start at 96 + 110 = 206 and stop 40 pixels above the bottom edge, which leaves the
  // strip that holds the OK button (28 high, 34 from the bottom).
  constexpr int pagesTop = listTop + listHeight;
  GeneralPrefPageControl = Place<TPageControl>(this, this, 0, pagesTop, ClientW, ClientH - pagesTop - 40);
  GeneralPrefPageControl->SetTabPosition(tpLeft);
  // These five calls must stay in the order of the tab constants: the picture loop below,
  // SetActivePageIndex and Draw all take a constant as the page's index. The captions are empty
  // because a picture and a hint stand in for them.
  TopoDeviceTabSheet = Sheet(this, GeneralPrefPageControl, LoadResString(SPrefTopoDevice), QString());
  NMEITabSheet = Sheet(this, GeneralPrefPageControl, LoadResString(SPrefNmeaDevice), QString());
  InclinometersTabSheet = Sheet(this, GeneralPrefPageControl, LoadResString(SPrefInclinometers), QString());
  WiFiTabSheet = Sheet(this, GeneralPrefPageControl, LoadResString(SPrefWiFi), QString());
  OptionsTabSheet = Sheet(this, GeneralPrefPageControl, LoadResString(SPrefOptions), QString());
  TabImages = new TImageList(this);
  TabImages->SetSize(TopoPictureSize, TopoPictureSize);
  for (int tab = tabTopo; tab <= tabOptions; ++tab) {
    TBitmap picture;
    general_pref_tab_pictures::Draw(tab, picture);
    TabImages->Add(picture);
    // The image index equals the page index because one picture is added per pass in the same
    // order; this holds as long as the tab constants run from 0 without gaps.
    GeneralPrefPageControl->Pages(tab)->SetImageIndex(tab);
  }
  GeneralPrefPageControl->SetImages(TabImages);
  // The topo and inclinometer tabs build their own controls on sheets made above, so the sheets
  // come first. WireEvents passes messages to both objects, so they must exist before it runs.
  TopoTab = std::make_unique<TTopoDeviceTab>(this, TopoDeviceTabSheet, calibrationHost_);
  BuildNmeaTab();
  InclinometerTab = std::make_unique<TInclinometerTab>(this, InclinometersTabSheet, calibrationHost_);
  BuildWiFiTab();
  BuildOptionsTab();

  BitBtn1 = Place<TBitBtn>(this, this, ClientW - 100, ClientH - 34, 92, 28);
  BitBtn1->SetCaption(LoadResString(SPrefOk));
}

void TGeneralPreferensesForm::BuildNmeaTab() {
  Label5 = LabelAt(this, NMEITabSheet, 8, 12, LoadResString(SPrefTypeNmea));
  NMEIMaskEdit = Place<TMaskEdit>(this, NMEITabSheet, 140, 8, 90, 24);
  // The mask turns letters to upper case and demands a literal dollar sign followed by five
  // letters, as in $GPGGA. Input that breaks it raises an exception, which ApplicationException
  // turns into a warning.
  NMEIMaskEdit->SetEditMask(QStringLiteral(">\\$LLLLL"));
  NMEIMaskEdit->SetText(QStringLiteral("$GPGGL"));
  Label7 = LabelAt(this, NMEITabSheet, 8, 44, LoadResString(SPrefBitsPerSecond));
  SpeedNMEIComboBox = Place<TComboBox>(this, NMEITabSheet, 140, 40, 90, 24);
  SpeedNMEIComboBox->SetStyle(csDropDownList);
  SpeedNMEIComboBox->SetItems(kNmeaSpeeds);
  // A starting choice until RefreshRadarState puts in the radar's own speed, or "unknown" when
  // there is no radar.
  SpeedNMEIComboBox->SetItemIndex(kDefaultSpeedIndex);
  // Wide enough for "Save NMEI Settings to GPR" in the dialog's font.
  SetHeaderGPSButton = Place<TBitBtn>(this, NMEITabSheet, 236, 8, 164, 28);
  SetHeaderGPSButton->SetCaption(LoadResString(SPrefSaveNmea));
  GetLastNMEIButton = Place<TSpeedButton>(this, NMEITabSheet, 236, 40, 164, 28);
  GetLastNMEIButton->SetCaption(LoadResString(SPrefShowGpsData));
  Label8 = LabelAt(this, NMEITabSheet, 8, 72, QString());
  Label8->SetVisible(false);
  GroupBoxLocationGPR = Place<TGroupBox>(this, NMEITabSheet, 4, 76, 395, 190);
  GroupBoxLocationGPR->SetCaption(LoadResString(SPrefGpsData));
  // Stays hidden until "Show GPS Data" is first pressed down (GetLastNMEIButtonClick).
  GroupBoxLocationGPR->SetVisible(false);
  NMEI_GPS_Edit = Place<TEdit>(this, GroupBoxLocationGPR, 6, 18, 380, 22);
  NMEI_GPS_Edit->SetReadOnly(true);
  NMEIListBox = Place<TStringGrid>(this, GroupBoxLocationGPR, 6, 44, 380, 140);
  NMEIListBox->SetColCount(general_pref::GpsColumnCount);
  // The header and one empty row, which the first sentence fills.
  NMEIListBox->SetRowCount(2);
  NMEIListBox->SetDefaultRowHeight(16);
}

void TGeneralPreferensesForm::BuildWiFiTab() {
  // Makes a label and also keeps it in WiFiLabels, so that the labels of this tab can be handled
  // as a group. Their texts are fixed Latin-1 and do not come from the resource strings.
  auto label = [this](int left, int top, const char* text) {
    WiFiLabels.push_back(LabelAt(this, WiFiTabSheet, left, top, QString::fromLatin1(text)));
  };
  label(8, 12, "SSID");
  SsidEdit = Place<TEdit>(this, WiFiTabSheet, 100, 8, 200, 24);
  label(8, 44, "Password");
  PassEdit = Place<TEdit>(this, WiFiTabSheet, 100, 40, 200, 24);
  label(8, 76, "GPR IP");
  label(8, 108, "Mask");
  for (size_t i = 0; i < 4; ++i) {
    // The four fields start at 100, 152, 204 and 256; each is 48 wide, which leaves gaps of 4. The
    // address starts as zeros and the mask as 255 in each part.
    const int left = 100 + static_cast<int>(i) * 52;
    IPDigitEdit[i] = DigitEdit(this, WiFiTabSheet, left, 72, 48, 0, 255, 0);
    NetMaskDigitEdit[i] = DigitEdit(this, WiFiTabSheet, left, 104, 48, 0, 255, 255);
  }
  label(8, 140, "GPR Port");
  PortDigitEdit = DigitEdit(this, WiFiTabSheet, 100, 136, 80, 256, 65000, 2000);
  ChannelLabel = LabelAt(this, WiFiTabSheet, 8, 172, QStringLiteral("Channel"));
  ChannelDigitEdit = DigitEdit(this, WiFiTabSheet, 100, 168, 48, 0, 14, wifi_settings::DefaultChannel);
  ToolBar1 = Place<TToolBar>(this, WiFiTabSheet, 310, 8, 80, 40);
  ToolBar1->SetButtonSize(40, 38);
  SoftAPToolButton = Place<TToolButton>(this, ToolBar1, 0, 0, 38, 38);
  InfraToolButton = Place<TToolButton>(this, ToolBar1, 40, 0, 38, 38);
  for (TToolButton* button : {SoftAPToolButton, InfraToolButton}) {
    button->SetStyle(tbsCheck);
    // Check style together with grouping makes the two buttons exclusive: pressing one releases
    // the other. "Without Router" is the one that starts pressed.
    button->SetGrouped(true);
  }
  SoftAPToolButton->SetHint(QStringLiteral("Without Router"));
  InfraToolButton->SetHint(QStringLiteral("With Router"));
  SoftAPToolButton->SetDown(true);
  SaveWiFiSettButton = Place<TBitBtn>(this, WiFiTabSheet, 310, 200, 80, 28);
  SaveWiFiSettButton->SetCaption(QStringLiteral("Save"));
  SaveWiFiSettButton->SetEnabled(false);
}

void TGeneralPreferensesForm::BuildOptionsTab() {
  SimpleModeCheckBox = Place<TCheckBox>(this, OptionsTabSheet, 8, 8, 200, 28);
  SimpleModeCheckBox->SetCaption(LoadResString(SPrefSimpleMode));
  SimplestretchPaintCheckBox = Place<TCheckBox>(this, OptionsTabSheet, 8, 40, 200, 28);
  SimplestretchPaintCheckBox->SetCaption(LoadResString(SPrefFastDrawing));
  EqNullCheckBox = Place<TCheckBox>(this, OptionsTabSheet, 8, 72, 200, 28);
  EqNullCheckBox->SetCaption(LoadResString(SPrefTimeZero));
  SettingsGroupBox = Place<TGroupBox>(this, OptionsTabSheet, 4, 104, 395, 150);
  SettingsGroupBox->SetCaption(LoadResString(SPrefSettings));
  LabelAt(this, SettingsGroupBox, 8, 20, LoadResString(SPrefFolder));
  FilePathMemo = Place<TMemo>(this, SettingsGroupBox, 8, 38, 340, 40);
  FilePathMemo->SetReadOnly(true);
  ChangePathSB = Place<TSpeedButton>(this, SettingsGroupBox, 352, 38, 32, 32);
  ChangePathSB->SetCaption(QStringLiteral("..."));
  LabelAt(this, SettingsGroupBox, 8, 86, LoadResString(SPrefFilePrefix));
  FilePrefixEdit = Place<TEdit>(this, SettingsGroupBox, 8, 104, 180, 24);
  LabelAt(this, SettingsGroupBox, 200, 86, LoadResString(SPrefFileIndex));
  FileCountDigitEdit = DigitEdit(this, SettingsGroupBox, 200, 104, 100, 0, 1000000, 0);
}

// Runs after BuildLayout, so the values set while building the controls reach none of these
// handlers. Each handler captures `this`, which is sound because the dialog owns the controls that
// hold them.
void TGeneralPreferensesForm::WireEvents() {
  OnShow = [this](TObject*) { FormShow(); };
  OnHide = [this](TObject*) { FormHide(); };
  OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
  SetHeaderGPSButton->OnClick = [this](TObject*) { SetHeaderGPSButtonClick(); };
  GetLastNMEIButton->OnClick = [this](TObject*) { GetLastNMEIButtonClick(); };
  SimpleModeCheckBox->OnClick = [this](TObject*) { SimpleModeCheckBoxClick(); };
  SimplestretchPaintCheckBox->OnClick = [this](TObject*) { SimplestretchPaintCheckBoxClick(); };
  EqNullCheckBox->OnClick = [this](TObject*) { EqNullCheckBoxClick(); };
  cbGlobalViewSectOfDeep->OnClick = [this](TObject*) { cbGlobalViewSectOfDeepClick(); };
  cbAlphaScanDepth->OnClick = [this](TObject*) {
    // Goes to the main window at the click and not at OK, so closing the dialog another way does
    // not take it back.
    if (Main()) Main()->SetAlphaScanDepth(cbAlphaScanDepth->Checked());
  };
  cbNormalizationAtAlltraces->OnClick = [this](TObject*) {
    if (Main()) Main()->SetNormalizationOnlineAllTraces(cbNormalizationAtAlltraces->Checked());
  };
  FilePrefixEdit->OnChange = [this](TObject*) { FilePrefixEditChange(); };
  FileCountDigitEdit->OnChangeFinish = [this](TObject*) { FileCountDigitEditChangeFinish(); };
  ChangePathSB->OnClick = [this](TObject*) { ChangePathSBClick(); };
  BitBtn1->OnClick = [this](TObject*) { BitBtn1Click(); };
  SaveWiFiSettButton->OnClick = [this](TObject*) { SaveWiFiSettButtonClick(); };
  // The button is captured by value, so the shared handler learns which of the two was pressed.
  for (TToolButton* button : {SoftAPToolButton, InfraToolButton})
    button->OnClick = [this, button](TObject*) { InfraToolButtonClick(button); };
  // The address, mask, port and channel fields share one handler, which runs when an edit is
  // finished and not at each key.
  for (TDigitEdit* edit : {IPDigitEdit[0], IPDigitEdit[1], IPDigitEdit[2], IPDigitEdit[3], NetMaskDigitEdit[0],
                           NetMaskDigitEdit[1], NetMaskDigitEdit[2], NetMaskDigitEdit[3], PortDigitEdit,
                           ChannelDigitEdit})
    edit->OnChangeFinish = [this](TObject*) { IPDigitEdit1ChangeFinish(); };
  // The radar side reports to the dialog through window messages, so this work is done by the
  // message loop. The wheel message carries its data in its two parameters; the others are plain
  // notices, after which the handler reads the current state itself.
  SetMessageHandler(WM_WHEELPULSE, [this](TMessage& m) { TopoTab->WheelPulse(m.WParam, m.LParam); });
  SetMessageHandler(WM_PAINTLASTTRACE, [this](TMessage&) { InclinometerTab->PaintLastTrace(); });
  SetMessageHandler(WM_DEVICELISTCHANGED, [this](TMessage&) { DeviceListChanged(); });
  SetMessageHandler(WM_RADARSLOADED, [this](TMessage&) { RadarsLoaded(); });
  SetMessageHandler(WM_GPSDATA, [this](TMessage&) { GpsData(); });
  SetMessageHandler(WM_WIFISETTINGS, [this](TMessage&) { WiFiSettings(); });
  SetMessageHandler(WM_WIFISETTINGSSTORED, [this](TMessage&) { WiFiSettingsStored(); });
}

// ---- Life cycle ------------------------------------------------------------------------------------

void TGeneralPreferensesForm::FormCreate() {
  if (Main()) SetFormCharsetForLanguage(*this, Main()->Language());
  // The inclinometer tab makes its own toggles push-like.
  for (TCheckBox* box : {SimpleModeCheckBox, SimplestretchPaintCheckBox, EqNullCheckBox}) box->SetPushLike(true);
  GpsDataRunning = false;
  HasError = false;
  if (Application) {
    // The replaced handler is kept for the destructor. The new one captures `this`, so leaving it
    // in place after the dialog is gone would call into a destroyed object.
    previousException_ = Application->OnException;
    Application->OnException = [this](TObject* sender, std::exception_ptr error) {
      ApplicationException(sender, error);
    };
  }
  ResetRadarList();
  GeneralPrefPageControl->SetActivePageIndex(tabTopo);
}

TRadar* TGeneralPreferensesForm::CurrentRadar() const { return Main() ? Main()->CurrentRadar() : nullptr; }

// Gives the radar of the active set's master channel, or nullptr without a main window or a set.
// It can differ from CurrentRadar, so FormShow and FormCloseQuery both set the current radar back
// to it.
TRadar* TGeneralPreferensesForm::MasterRadar() const {
  const TActiveRadar* set = Main() ? Main()->ActiveRadar() : nullptr;
  return set ? set->GetMasterRadar() : nullptr;
}

// Brings the controls in line with the program each time the dialog is shown. The master radar is
// made current first, then the radar is queried, the list is built, and the options are loaded
// last, since the start page depends on one of them.
void TGeneralPreferensesForm::FormShow() {
  shown_ = true;
  DUvova3DuruZuza* main = Main();
  GeneralPrefPageControl->SetActivePageIndex(tabTopo);
  if (main) {
    cbGlobalViewSectOfDeep->SetChecked(main->Settings.ViewSectOfDeep);
    // The two dependent boxes are shown just while the section view is on;
    // cbGlobalViewSectOfDeepClick keeps the same rule afterwards.
    const bool slices = cbGlobalViewSectOfDeep->Checked();
    cbAlphaScanDepth->SetVisible(slices);
    cbNormalizationAtAlltraces->SetVisible(slices);
    cbAlphaScanDepth->SetChecked(main->AlphaScanDepthOn());
    cbNormalizationAtAlltraces->SetChecked(main->NormalizationOnlineAllTraces());
  }
  ResetRadarList();
  CountChannalEd->SetMaxVal(5);
  CountChannalEd->SetValueInt(NewViewChannalCount());
  // Must come before the requests below, as they go to whichever radar is current. With no set
  // this makes the current radar null, and the block of commands is skipped.
  if (main) main->SetCurrentRadar(MasterRadar());
  RequestWiFiSettings();
  if (TRadar* radar = CurrentRadar()) {
    // Asks for the NMEA configuration, the serial number and a ping. If the speed is still 0 at
    // the next device list change, DeviceListChanged asks for the configuration again.
    radar->SendCommand(bcpGetNMEICfg, 0, nullptr);
    radar->SendCommand(bcpReadSerNum, 0, nullptr);
    radar->SendCommand(bcpPing2, 0, nullptr);
  }
  ResetRadarList();
  SetGpsHeader();
  AddAllLoadRadar();
  // The topo indicator came with the radar-dependent state (AddAllLoadRadar).
  TopoTab->OdometerPanel->SetVisible(calibrationHost_.LastTopoType() != ttGPS);
  TopoTab->LoadList();
  GeneralPrefPageControl->SetActivePageIndex(tabTopo);
  if (main) {
    SimpleModeCheckBox->SetChecked(main->Settings.SimpleMode);
    SimplestretchPaintCheckBox->SetChecked(main->Settings.SimpleStretchPaint);
    SimplestretchPaintCheckBox->SetCaption(LoadResString(SPrefFastDrawing));
    EqNullCheckBox->SetChecked(main->Settings.EqNull);
    EqNullCheckBox->SetCaption(LoadResString(SPrefTimeZero));
    EqNullCheckBox->SetVisible(false);
    // Overrides the page chosen above: the simplified interface opens on the options tab, the full
    // one on the topo tab.
    GeneralPrefPageControl->SetActivePageIndex(main->Settings.SimpleMode ? tabOptions : tabTopo);
    FilePathMemo->SetText(main->LastFolder());
    // The hint repeats the folder because a long path may not fit in the memo.
    FilePathMemo->SetHint(main->LastFolder());
    FilePrefixEdit->SetText(main->Settings.PrefixFiles);
    FileCountDigitEdit->SetValueInt(main->Settings.CountFiles);
  }
}

void TGeneralPreferensesForm::FormHide() { shown_ = false; }

void TGeneralPreferensesForm::FormCloseQuery(bool& CanClose) {
  // Whatever radar was selected while the dialog was open, the program goes on with the master
  // one.
  if (Main()) Main()->SetCurrentRadar(MasterRadar());
  // Written before the inclinometer tab gives its answer, so the list is stored even when the
  // closing is then refused, and again at the next attempt.
  TopoTab->WriteList();
  // An inclinometer step in progress keeps the dialog open; otherwise the tab
  // stores the calibration and stops a test run.
  CanClose = InclinometerTab->CloseQuery();
}

void TGeneralPreferensesForm::BitBtn1Click() {
  // With GPS display still on, OK first releases the button. From then on GpsData returns early,
  // so a late reply no longer touches the grid.
  if (GetLastNMEIButton->Down()) {
    GetLastNMEIButton->SetDown(false);
    GetLastNMEIButtonClick();
    QElapsedTimer waited;
    waited.start();
    // Waits the full second in steps of about 10 ms and does not end early when a reply comes.
    // Messages are served meanwhile, so other handlers of this dialog can run inside this loop.
    while (waited.elapsed() < kGpsReleaseWaitMs) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (DUvova3DuruZuza* main = Main()) {
    // Read after the wait, so an edit made while messages were being served is still taken over.
    main->Settings.LastFolder = FilePathMemo->Text();
    main->Settings.PrefixFiles = FilePrefixEdit->Text();
    main->Settings.CountFiles = FileCountDigitEdit->ValueInt();
  }
  // This asks for the dialog to close, but FormCloseQuery can still say no; the three settings
  // above are stored by then either way.
  SetModalResult(mrOk);
}

// ---- The radar list ----------------------------------------------------------------------------------

void TGeneralPreferensesForm::SetRadarRow(int row, const QString& channel, const QString& model,
                                          const QString& firmware, const QString& serial) {
  ChannelStringGrid->SetCells(0, row, channel);
  ChannelStringGrid->SetCells(1, row, model);
  ChannelStringGrid->SetCells(2, row, firmware);
  ChannelStringGrid->SetCells(3, row, serial);
  // Column 4 is the "Show only" mark that WriteChannelVisibility compares with "1". Writing a row
  // marks its channel as shown, so rebuilding the list resets any other mark.
  ChannelStringGrid->SetCells(4, row, QStringLiteral("1"));
}

// Brings the list back to its title row and one "Unknown" row, without asking the radars.
// AddAllLoadRadar starts from this state and counts on exactly two rows being there.
void TGeneralPreferensesForm::ResetRadarList() {
  const TActiveRadar* set = Main() ? Main()->ActiveRadar() : nullptr;
  // Two plug-in radars or more count as one device with a common name and serial number, shown in
  // the label above the list. Whether that label is visible also decides what AddAllLoadRadar
  // writes into the rows.
  const bool several = set && set->GetCountPluginRadars() >= 2;
  GPRDeviceLabel->SetVisible(several);
  if (several)
    GPRDeviceLabel->SetCaption(LoadResString(SPrefGprModel) + QStringLiteral(": ") + set->GetListRadar() +
                               QStringLiteral(" ,") + LoadResString(SPrefSerialNumber) + QStringLiteral(": ") +
                               QString::number(set->SerNumDevice()));
  // Pointers to the resource strings are kept, and the texts are loaded in the loop, so each reset
  // shows the titles as they read at that moment.
  const TResourceString* headers[] = {&SPrefChannel, &SPrefModel, &SPrefFirmware, &SPrefSerial, &SPrefShowOnly};
  ChannelStringGrid->SetColCount(5);
  for (int col = 0; col < 5; ++col) {
    ChannelStringGrid->SetCells(col, 0, LoadResString(*headers[col]));
    ChannelStringGrid->SetColWidths(col, RadarColumnWidths[static_cast<size_t>(col)]);
  }
  // The row count is set before the fixed row, because a grid needs at least one row more than its
  // fixed ones.
  ChannelStringGrid->SetRowCount(2);
  ChannelStringGrid->SetFixedRows(1);
  const QString unknown = LoadResString(SPrefUnknown);
  SetRadarRow(1, QStringLiteral("0"), unknown, unknown, unknown);
  GPRImage->Picture()->SetSize(0, 0);
  // Leaves no row selected.
  ChannelStringGrid->SetRow(-1);
}

void TGeneralPreferensesForm::AddAllLoadRadar() {
  ResetRadarList();
  DUvova3DuruZuza* main = Main();
  const TControlRadar* set = main ? main->ControlRadar() : nullptr;
  const TActiveRadar* active = main ? main->ActiveRadar() : nullptr;
  int row = 1;
  if (set) {
    // Implies that `active` is not null, which is what lets the row code below use it without
    // another check.
    const bool multi = active && TControlRadar::isGPRDeviceReverseInclinometr(active->TypeGPRDevice());
    for (int slot = 0; slot < set->CountRadars(); ++slot) {
      const TRadar* radar = set->SlotRadar(slot);
      // Empty slots take no row: with radars in slots 0 and 2 the list has rows 1 and 2. A row
      // number is therefore not a slot number.
      if (!radar) continue;
      // The first radar overwrites the "Unknown" row left by the reset; from the second on the
      // grid grows by one row each.
      if (row >= ChannelStringGrid->RowCount()) ChannelStringGrid->SetRowCount(row + 1);
      // A radar shows its own type and serial number, except in a multi-channel device whose label
      // is hidden. There the device's name and number go into the rows, as they would appear
      // nowhere else.
      const bool own = !multi || GPRDeviceLabel->Visible();
      SetRadarRow(row, QString::number(radar->NumChannalRadar()),
                  own ? radar->RadarTypeStr() : active->GetListRadar(), QString::number(radar->FirmwareVer()),
                  own ? QString::number(radar->SerNum()) : QString::number(active->SerNumDevice()));
      ++row;
    }
  }
  RefreshRadarState();
  // Without a master radar the first row is put back to "Unknown", even if the loop filled it.
  if (!MasterRadar()) {
    const QString unknown = LoadResString(SPrefUnknown);
    SetRadarRow(1, QStringLiteral("0"), unknown, unknown, unknown);
  }
  // At least 1, because the reset leaves a title row and one more; no radar therefore counts as
  // one channel, and the Wi-Fi tab and the GPS choice stay available.
  const int channels = ChannelStringGrid->RowCount() - 1;
  CountChannalEd->SetValueInt(channels);
  const bool one = channels == 1;
  WiFiTabSheet->SetTabVisible(one);
  const auto& items = TopoTab->TopoItems;
  items[ttGPS]->SetEnabled(one);
  // GPS has just been disabled for several channels, so a choice that rests on it moves to another
  // device instead of staying on a greyed item.
  if (!one && items[ttGPS]->Checked()) items[ttTrolleyA]->SetChecked(true);
  // A box the user cannot see counts as off.
  if (!cbGlobalViewSectOfDeep->Visible()) cbGlobalViewSectOfDeep->SetChecked(false);
}

// Brings the radar-dependent controls of all tabs in line with the current radar. The inclinometer
// and Wi-Fi tabs are told in both cases, so they also go back when the radar disappears.
void TGeneralPreferensesForm::RefreshRadarState() {
  TopoTab->RefreshIndicator();
  TRadar* radar = CurrentRadar();
  InclinometerTab->EnableControls(radar != nullptr);
  if (!radar) {
    // Index 0 is "unknown"; the sentence type falls back to a common default.
    SpeedNMEIComboBox->SetItemIndex(0);
    NMEIMaskEdit->SetText(QStringLiteral("$GPGGA"));
    EnableWiFiTab(nullptr);
    return;
  }
  // Main() needs no check here: a current radar was found, and it came from the main window.
  const TActiveRadar* set = Main()->ActiveRadar();
  // The NMEA settings are taken from the master channel alone. For any other current radar the
  // fields keep what they show.
  if (set && radar->NumChannalRadar() == set->GetMasterChannal()) {
    std::array<uint8_t, 5> letters{};
    {
      // The five letters are copied under the radar's lock, so they cannot change halfway through.
      // The inner block ends the lock before any control is touched, which keeps the user
      // interface from holding it.
      const std::lock_guard lock(radar->SectPaint);
      letters = radar->NMEIString;
    }
    QString type = QStringLiteral("$");
    // The bytes are character codes: 71, 80, 71, 71, 65 give "$GPGGA".
    for (uint8_t letter : letters) type += QChar::fromLatin1(static_cast<char>(letter));
    NMEIMaskEdit->SetText(type);
    // A speed number beyond the list is shown as its last entry: 9 becomes 7, "57600". Zero stays
    // "unknown".
    SpeedNMEIComboBox->SetItemIndex(std::min<int>(radar->NMEISpeed, kNmeaSpeeds.size() - 1));
    Label8->SetCaption(radar->LastNMEA());
    // Undoes the disabling in DeviceListChanged once a master radar is back.
    TopoTab->AddOdometer->SetEnabled(true);
  }
  EnableWiFiTab(radar);
}

// Copies the marks of the list's last column into the program-wide visibility flags.
void TGeneralPreferensesForm::WriteChannelVisibility() {
  TView2DForm* view = Main() ? Main()->ActiveRadargramWindow() : nullptr;
  const T2Dview* first = view ? view->GetView2DByIndx(0) : nullptr;
  // A profile opened from a file keeps its visibility, as its channels have nothing to do with the
  // connected radars. With no window open the flags are still written.
  if (first && first->WasOpen) return;
  const int count = NewViewChannalCount();
  auto& visible = GlobalChannalVisible();
  // Channel i stands in row i + 1, below the titles. Channels from `count` on are switched off
  // without a look at the grid, so no row beyond the list matters.
  for (int i = 0; i < static_cast<int>(visible.size()); ++i)
    visible[static_cast<size_t>(i)] = i < count && ChannelStringGrid->Cells(4, i + 1) == QStringLiteral("1");
}

// ---- Radar set messages -----------------------------------------------------------------------------------

void TGeneralPreferensesForm::DeviceListChanged() {
  if (TRadar* radar = CurrentRadar()) {
    radar->SendCommand(bcpReadSerNum, 0, nullptr);
    // A speed of 0 means the configuration has not arrived, so it is requested again; a known one
    // is not asked for twice.
    if (radar->NMEISpeed == 0) radar->SendCommand(bcpGetNMEICfg, 0, nullptr);
  } else if (TopoTab->MeasureOdometrPanel->Visible()) {
    // The radar of a wheel calibration went: the run is cancelled, and there
    // is nothing to add a calibration with.
    TopoTab->CancelSpeedButtonClick();
    TopoTab->AddOdometer->SetEnabled(false);
  }
  // Runs with or without a radar, after either branch above.
  RequestWiFiSettings();
}

void TGeneralPreferensesForm::RadarsLoaded() {
  DeviceListChanged();
  RefreshRadarState();
  // The list must be rebuilt before WriteChannelVisibility, which reads its rows; in the other
  // order the flags would follow the previous set of radars.
  AddAllLoadRadar();
  WriteChannelVisibility();
}

// ---- GPS ---------------------------------------------------------------------------------------------------

void TGeneralPreferensesForm::SetGpsHeader() {
  // The order of the titles is the order of the columns in a TGpsRow, and there must be one for
  // each of the GpsColumnCount columns.
  const TResourceString* headers[] = {&SPrefGpsTime,  &SPrefGpsLatitude,   &SPrefGpsLongitude,
                                      &SPrefGpsQuality, &SPrefGpsSatellites, &SPrefGpsPrecision};
  for (int col = 0; col < general_pref::GpsColumnCount; ++col) {
    NMEIListBox->SetCells(col, 0, LoadResString(*headers[col]));
    NMEIListBox->SetColWidths(col, general_pref::GpsColumnWidths[static_cast<size_t>(col)]);
  }
}

// Copies the whole grid, title row included, so index 0 is the titles and the row numbers agree
// with ShowGpsRows. The grid addresses cells as column, row; the result as row, column.
std::vector<general_pref::TGpsRow> TGeneralPreferensesForm::GpsRows() const {
  std::vector<general_pref::TGpsRow> rows(static_cast<size_t>(NMEIListBox->RowCount()));
  for (int row = 0; row < NMEIListBox->RowCount(); ++row)
    for (int col = 0; col < general_pref::GpsColumnCount; ++col)
      rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = NMEIListBox->Cells(col, row);
  return rows;
}

void TGeneralPreferensesForm::ShowGpsRows(const std::vector<general_pref::TGpsRow>& rows) {
  // The row count comes first, so that each row exists before its cells are set. The loop starts
  // at 1 and leaves the titles from SetGpsHeader alone.
  NMEIListBox->SetRowCount(static_cast<int>(rows.size()));
  for (int row = 1; row < static_cast<int>(rows.size()); ++row)
    for (int col = 0; col < general_pref::GpsColumnCount; ++col)
      NMEIListBox->SetCells(col, row, rows[static_cast<size_t>(row)][static_cast<size_t>(col)]);
  // The last row in view.
  NMEIListBox->SetTopRow(NMEIListBox->RowCount() - NMEIListBox->VisibleRowCount());
}

void TGeneralPreferensesForm::GetLastNMEIButtonClick() {
  // Releasing the button needs no work here: GpsData looks at its state on each message and stops
  // updating, while the last data stay on view.
  if (GetLastNMEIButton->Down()) GroupBoxLocationGPR->SetVisible(true);
}

void TGeneralPreferensesForm::GpsData() {
  // A message that arrives while an earlier one is still being handled is dropped, so the rows
  // read below are not overwritten by a nested call.
  if (GpsDataRunning) return;
  GpsDataRunning = true;
  // Resets the flag on every way out, early returns and exceptions included; a flag left set would
  // stop the GPS display for good.
  struct TClear {
    bool& flag;
    ~TClear() { flag = false; }
  } clear{GpsDataRunning};
  TRadar* radar = CurrentRadar();
  if (!radar || !GetLastNMEIButton->Down()) return;
  const QString text = LinkNmeaText();
  // Text too short to be a sentence leaves the previous one on view.
  if (text.size() > general_pref::GpsMinTextLength) NMEI_GPS_Edit->SetText(text);
  const QString sentence = radar->LastNMEA();
  if (sentence.size() > general_pref::GpsMinSentenceLength) {
    // The grid itself is the store of earlier rows: they are read out, the sentence is added to
    // the copy, and the result is shown as a whole.
    std::vector<general_pref::TGpsRow> rows = GpsRows();
    general_pref::AddGpsSentence(rows, sentence);
    ShowGpsRows(rows);
  }
}

// Sends the chosen sentence type and speed to the radar. Nothing is sent without a radar or once
// an invalid entry in the mask edit has set HasError.
void TGeneralPreferensesForm::SetHeaderGPSButtonClick() {
  TRadar* radar = CurrentRadar();
  if (!radar || HasError) return;
  const std::optional<std::array<uint8_t, 7>> params =
      general_pref::NmeaConfigFor(SpeedNMEIComboBox->ItemIndex(), NMEIMaskEdit->Text());
  // The type and speed did not make a valid configuration; the click then ends without a message.
  if (!params) return;
  // The length sent is the size of the array, seven bytes.
  radar->SendCommand(bcpLoadNMEICfg, static_cast<uint8_t>(params->size()), params->data());
  ShowMessage(LoadResString(SSaveNmeaRestart));
}

void TGeneralPreferensesForm::ApplicationException(TObject* Sender, std::exception_ptr error) {
  // An exception from a mask edit means that the typed sentence type breaks the mask, so a plain
  // warning replaces the technical message. The cast gives null for any other sender, including
  // none, and those errors are shown as usual.
  if (dynamic_cast<TMaskEdit*>(Sender)) {
    HasError = true;
    MessageDlg(LoadResString(SInvalidNmeaString), mtWarning, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  if (Application) Application->ShowException(error);
}

// ---- Options -------------------------------------------------------------------------------------------------

void TGeneralPreferensesForm::SimpleModeCheckBoxClick() {
  DUvova3DuruZuza* main = Main();
  if (!main) return;
  // Applied at the click: the setting is stored first, then the main window reloads and updates
  // itself. Leaving the dialog without OK does not undo it.
  main->Settings.SimpleMode = SimpleModeCheckBox->Checked();
  main->ReadDummyDSTT();
  main->UpdateInterface();
}

void TGeneralPreferensesForm::SimplestretchPaintCheckBoxClick() {
  if (Main()) Main()->Settings.SimpleStretchPaint = SimplestretchPaintCheckBox->Checked();
  SimplestretchPaintCheckBox->SetCaption(LoadResString(SPrefFastDrawing));
}

void TGeneralPreferensesForm::EqNullCheckBoxClick() {
  if (Main()) Main()->Settings.EqNull = EqNullCheckBox->Checked();
  EqNullCheckBox->SetCaption(LoadResString(SPrefTimeZero));
  // The repaint comes after the setting is stored, so the radargram windows are drawn with the new
  // value.
  if (Main()) Main()->RepaintChilds();
}

void TGeneralPreferensesForm::cbGlobalViewSectOfDeepClick() {
  const bool on = cbGlobalViewSectOfDeep->Checked();
  if (Main()) {
    Main()->Settings.ViewSectOfDeep = on;
    // Passes the new state on to the open child windows, after it is stored in the settings.
    Main()->SaveGlobalViewSectOfDeepInAllChild();
  }
  cbAlphaScanDepth->SetVisible(on);
  cbNormalizationAtAlltraces->SetVisible(on);
}

// Bundles the dialog and its four file controls for the functions of record_file_controls, which
// do the work of the three handlers below. The values are matched by position, so their order must
// follow the members of TRecordFileControls.
TRecordFileControls TGeneralPreferensesForm::RecordFileControls() {
  return {this, FilePathMemo, ChangePathSB, FilePrefixEdit, FileCountDigitEdit};
}

void TGeneralPreferensesForm::FilePrefixEditChange() {
  if (DUvova3DuruZuza* main = Main()) record_file_controls::PrefixChanged(*main, RecordFileControls());
}

void TGeneralPreferensesForm::FileCountDigitEditChangeFinish() {
  if (DUvova3DuruZuza* main = Main()) record_file_controls::IndexChanged(*main, RecordFileControls());
}

void TGeneralPreferensesForm::ChangePathSBClick() {
  if (DUvova3DuruZuza* main = Main()) record_file_controls::ChangeFolder(*main, RecordFileControls());
}
