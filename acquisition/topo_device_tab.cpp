/*
 * Lets the user pick a positioning device, keep a list of wheel calibrations for it and measure a
 * new one by counting wheel pulses over a known distance. The host holds the shared state: the
 * chosen device type, the main settings file and the current radar. LoadList fills the list for
 * that type, and edits and deletions go back through WriteList. A measurement runs from
 * AddOdometerClick through StartRun, the WheelPulse calls and StopRun, which offers the computed
 * step as a new row.
 */
#include "acquisition/topo_device_tab.h"

#include "acquisition/calibration_host.h"
#include "acquisition/topo_pictures.h"
#include "acquisition/wheel_calibration.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/adv_popup_menu.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/value_list_editor.h"
#include "profiledata/digit_edit.h"
#include "profiledata/number_text.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"

#include <memory>

namespace {

namespace wc = wheel_calibration;

RESOURCESTRING(STopoSelectDevice, "Select topo device");
RESOURCESTRING(STopoStepOfWheel, "Step of wheel");
RESOURCESTRING(STopoMm, "mm");
RESOURCESTRING(STopoAddCalibration, "Add calibration");
RESOURCESTRING(STopoDeleteCalibration, "Delete calibration");
RESOURCESTRING(STopoStepTitle, "Step of Wheel, mm");
RESOURCESTRING(STopoNameTitle, "Name of Calibration ");
RESOURCESTRING(STopoDistance, "Distance for calibration");
RESOURCESTRING(STopoMetres, "m");
RESOURCESTRING(STopoCalibrationName, "Calibration Name");
RESOURCESTRING(STopoStart, "Start");
RESOURCESTRING(STopoStop, "Stop");
RESOURCESTRING(STopoCancel, "Cancel");
// Ends in a space because AddOdometerClick puts a number straight after it.
RESOURCESTRING(STopoCalibrationN, "Calibration ");

// Sends a command without parameters; false when the radar went while its
// reply was awaited.
bool Send(TRadar& radar, uint8_t code) {
  // The token is taken before the command and shares ownership of the flag, so it can still be
  // read if the radar is destroyed during the wait. Reading it through the radar afterwards would
  // touch a dead object.
  const std::shared_ptr<const std::atomic<bool>> alive = radar.LifeToken();
  radar.SendCommand(code, 0, nullptr);
  return *alive;
}

}  // namespace

TTopoDeviceTab::TTopoDeviceTab(TComponent* owner, TWinControl* parent, ICalibrationHost& host) : host_(host) {
  BuildMenu(owner);
  BuildControls(owner, parent);
}

void TTopoDeviceTab::BuildMenu(TComponent* owner) {
  TopoTypePopupMenu = new TAdvPopupMenu(owner);
  TopoTypeImages = new TImageList(owner);
  FillTopoPictures(*TopoTypeImages);
  TopoTypePopupMenu->SetImages(TopoTypeImages);
  for (const TTopoType type : PreferencesTopoMenuOrder) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(TopoDeviceName(type));
    item->SetRadioItem(true);
    item->SetTag(type);
    // Pictures and TopoItems are indexed by the type's value, while the menu follows
    // PreferencesTopoMenuOrder, so the menu can be reordered without touching either.
    item->SetImageIndex(type);
    // The type is captured by value, since the loop variable is gone by the time the item is
    // clicked.
    item->OnClick = [this, type](TObject*) { TopoItemClick(type); };
    TopoTypePopupMenu->Items()->Add(item);
    TopoItems[type] = item;
  }
}

void TTopoDeviceTab::BuildControls(TComponent* owner, TWinControl* parent) {
  TopoTypeImage = Place<TImage>(owner, parent, 8, 8, TopoPictureSize, TopoPictureSize);
  TopoTypeImage->SetHint(LoadResString(STopoSelectDevice));
  TopoTitleLabel = LabelAt(owner, parent, 48, 16, QString());
  TopoDeviceButton = Place<TBitBtn>(owner, parent, 220, 10, 24, 24);
  TopoDeviceButton->SetCaption(QStringLiteral("..."));
  TopoDeviceButton->OnClick = [this](TObject*) {
    const TPoint at = TopoDeviceButton->ClientToScreen(TPoint{20, 20});
    TopoTypePopupMenu->SetPopupComponent(TopoDeviceButton);
    TopoTypePopupMenu->Popup(at.X, at.Y);
  };

  // The panel and its list fit the page under the device row.
  OdometerPanel = Place<TPanel>(owner, parent, 4, 48, 390, 264);
  Label14 = LabelAt(owner, OdometerPanel, 6, 10, LoadResString(STopoStepOfWheel));
  OdometerDigitEdit = Place<TDigitEdit>(owner, OdometerPanel, 110, 6, 80, 22);
  OdometerDigitEdit->SetMinVal(0);
  OdometerDigitEdit->SetMaxVal(1000);
  OdometerDigitEdit->SetAvailableDecimal(true);
  // The box only displays a step: its value comes from the selected row, an edited row or a
  // finished run.
  OdometerDigitEdit->SetReadOnly(true);
  Label6 = LabelAt(owner, OdometerPanel, 196, 10, LoadResString(STopoMm));
  AddOdometer = Place<TBitBtn>(owner, OdometerPanel, 300, 4, 26, 26);
  AddOdometer->SetCaption(QStringLiteral("+"));
  AddOdometer->SetHint(LoadResString(STopoAddCalibration));
  AddOdometer->OnClick = [this](TObject*) { AddOdometerClick(); };
  delOdometer = Place<TBitBtn>(owner, OdometerPanel, 330, 4, 26, 26);
  delOdometer->SetCaption(QStringLiteral("-"));
  delOdometer->SetHint(LoadResString(STopoDeleteCalibration));
  // Stays disabled until a row below the first calibration is selected.
  delOdometer->SetEnabled(false);
  delOdometer->OnClick = [this](TObject*) { delOdometerClick(); };

  OdometerList = Place<TValueListEditor>(owner, OdometerPanel, 6, 36, 376, 100);
  OdometerList->SetTitleCaptions(LoadResString(STopoStepTitle), LoadResString(STopoNameTitle));
  OdometerList->SetColWidths(0, 120);
  OdometerList->SetColWidths(1, 250);
  OdometerList->SetTabStop(true);
  // The flag is passed on by reference, so the handler can refuse the selection.
  OdometerList->OnSelectCell = [this](TObject*, int col, int row, bool& can) { OdometerListSelectCell(col, row, can); };
  OdometerList->OnSetEditText = [this](TObject*, int col, int row, const QString& value) {
    OdometerListSetEditText(col, row, value);
  };

  // Sits below the list, which ends at 36 + 100 = 136, and itself ends at 140 + 120 = 260, inside
  // the 264 high outer panel. It stays hidden until a calibration is added.
  MeasureOdometrPanel = Place<TPanel>(owner, OdometerPanel, 6, 140, 376, 120);
  MeasureOdometrPanel->SetVisible(false);
  Label23 = LabelAt(owner, MeasureOdometrPanel, 6, 10, LoadResString(STopoDistance));
  DistanceDigitEdit = Place<TDigitEdit>(owner, MeasureOdometrPanel, 170, 6, 70, 22);
  // The minimum of 0 also stands for "not entered": StartStopSpeedButtonClick refuses to go on
  // with it.
  DistanceDigitEdit->SetMinVal(0);
  DistanceDigitEdit->SetMaxVal(200);
  DistanceDigitEdit->SetAvailableDecimal(true);
  Label4 = LabelAt(owner, MeasureOdometrPanel, 246, 10, LoadResString(STopoMetres));
  Label24 = LabelAt(owner, MeasureOdometrPanel, 6, 38, LoadResString(STopoCalibrationName));
  NameMeasurEdit = Place<TEdit>(owner, MeasureOdometrPanel, 170, 34, 196, 22);
  StepLabel = LabelAt(owner, MeasureOdometrPanel, 6, 66, QString());
  StartStopSpeedButton = Place<TSpeedButton>(owner, MeasureOdometrPanel, 170, 88, 90, 26);
  StartStopSpeedButton->SetCaption(LoadResString(STopoStart));
  StartStopSpeedButton->OnClick = [this](TObject*) { StartStopSpeedButtonClick(); };
  CancelSpeedButton = Place<TBitBtn>(owner, MeasureOdometrPanel, 270, 88, 90, 26);
  CancelSpeedButton->SetCaption(LoadResString(STopoCancel));
  CancelSpeedButton->OnClick = [this](TObject*) { CancelSpeedButtonClick(); };
}

// ---- The list -----------------------------------------------------------------------------

void TTopoDeviceTab::LoadList() {
  // Adding needs a radar to count pulses. This is settled before the early return, so it also
  // holds when the type is ttGPS.
  AddOdometer->SetEnabled(host_.CurrentRadar() != nullptr);
  const TTopoType type = host_.LastTopoType();
  // The rows already in the list are left as they are for ttGPS, which has no wheel calibrations
  // to load.
  if (type == ttGPS) return;
  OdometerList->Clear();
  const std::vector<wc::TStoredCalibration> entries = wc::ReadStoredCalibrations(host_.MainIni(), type);
  for (const wc::TStoredCalibration& entry : entries) OdometerList->InsertRow(wc::StepText(entry.Step), entry.Name, true);
  // front() requires at least one entry, so ReadStoredCalibrations must not return an empty list.
  // The step takes the same way through StepText as the row, so the box and the list show the same
  // value.
  SetStep(static_cast<double>(StrToFloatAnySep(wc::StepText(entries.front().Step))));
  OdometerList->SelectCell(0, 1);
}

void TTopoDeviceTab::WriteList() {
  TCustomIniFile* ini = host_.MainIni();
  if (!ini) return;
  std::vector<wc::TCalibrationRow> rows;
  // Row 0 holds the column titles, so calibrations start at row 1; the key column is the step and
  // column 1 the name. The whole list is handed over each time, not just the changed row.
  for (int b = 1; b < OdometerList->RowCount(); ++b) rows.push_back({OdometerList->Keys(b), OdometerList->Cells(1, b)});
  wc::WriteCalibrations(*ini, host_.LastTopoType(), rows);
  host_.SaveMainIni();
}

void TTopoDeviceTab::RefreshIndicator() {
  const TTopoType type = host_.LastTopoType();
  // The range is checked before TopoItems is indexed, and a type that got no menu item leaves the
  // indicator unchanged.
  if (type < 1 || type >= TopoTypeCount || !TopoItems[type]) return;
  TopoItems[type]->SetChecked(true);
  DrawTopoPicture(type, *TopoTypeImage->Picture());
  TopoTypeImage->Invalidate();
  TopoTitleLabel->SetCaption(TopoItems[type]->Caption());
}

void TTopoDeviceTab::TopoItemClick(TTopoType type) {
  // Has to come first: LoadList and RefreshIndicator ask the host for the type and would otherwise
  // work with the previous device.
  host_.SetLastTopoType(type);
  if (type == ttGPS) {
    OdometerPanel->SetVisible(false);
  } else {
    OdometerPanel->SetVisible(true);
    // Shows the device's nominal step until LoadList puts the first stored calibration in its
    // place.
    SetStep(TopoWheelStep(type));
    LoadList();
  }
  RefreshIndicator();
}

void TTopoDeviceTab::SetStep(double step) { OdometerDigitEdit->SetValueReal(step); }

void TTopoDeviceTab::AppendRow(const QString& step, const QString& name) { OdometerList->InsertRow(step, name, true); }

void TTopoDeviceTab::OdometerListSelectCell(int /*ACol*/, int ARow, bool& CanSelect) {
  // Refuses the title row and anything past the end, before the row's key is read as a number.
  if (ARow < 1 || ARow >= OdometerList->RowCount()) {
    CanSelect = false;
    return;
  }
  SetStep(static_cast<double>(StrToFloatAnySep(OdometerList->Keys(ARow))));
  // The first calibration is the device's own: neither edited nor deleted.
  OdometerList->SetEditing(ARow > 1);
  // Deletion is also blocked while the measuring panel is open, whichever row is selected.
  delOdometer->SetEnabled(ARow > 1 && !MeasureOdometrPanel->Visible());
}

void TTopoDeviceTab::OdometerListSetEditText(int ACol, int ARow, const QString& Value) {
  // Ignores the titles and the device's own calibration, so neither can trigger a save.
  if (ARow <= 1) return;
  // Column 0 is the step, so the box follows while it is typed; a change to the name leaves the
  // box alone. Either one is saved at once.
  if (ACol == 0) SetStep(static_cast<double>(StrToFloatAnySep(Value)));
  WriteList();
}

void TTopoDeviceTab::delOdometerClick() {
  const int row = OdometerList->Row();
  // The check is needed although the button is normally disabled on row 1: StopRun enables it
  // without looking at the selected row.
  if (row <= 1) {
    ShowMessage(LoadResString(SWheelDefaultNotRemovable));
    return;
  }
  OdometerList->DeleteRow(row);
  WriteList();
  // The deleted row's number now belongs to the next row or to none, so the selection returns to
  // row 1, which cannot be deleted.
  OdometerList->SelectCell(0, 1);
}

void TTopoDeviceTab::AddOdometerClick() {
  MeasureOdometrPanel->SetVisible(true);
  // RowCount includes the title row, so with two calibrations it is 3 and the proposed name is
  // "Calibration 3", matching the row the new entry will take.
  NameMeasurEdit->SetText(LoadResString(STopoCalibrationN) + IntToStr(OdometerList->RowCount()));
  StepLabel->SetCaption(QString());
  // Stays off until the run is accepted or cancelled, so a second measurement cannot be opened
  // over this one.
  AddOdometer->SetEnabled(false);
  delOdometer->SetEnabled(false);
  WriteList();
}

// ---- The calibration run ----------------------------------------------------------------------

void TTopoDeviceTab::StartStopSpeedButtonClick() {
  if (OdometerList->CanFocus()) OdometerList->SetFocus();
  // Without a distance no step can be computed, so the button is released and its caption reset
  // before any command goes out.
  if (DistanceDigitEdit->ValueReal() == 0) {
    MessageDlg(LoadResString(SWheelEnterValidDistance), mtError, TMsgDlgButtons{mbOK}, 0);
    StartStopSpeedButton->SetDown(false);
    StartStopSpeedButton->SetCaption(LoadResString(STopoStart));
    return;
  }
  // The click has already changed the button's state: down means a run is to begin, up means it is
  // to end.
  const bool down = StartStopSpeedButton->Down();
  StartStopSpeedButton->SetCaption(LoadResString(down ? STopoStop : STopoStart));
  down ? StartRun() : StopRun();
}

void TTopoDeviceTab::StartRun() {
  // Reset before any command is sent, so pulses of an earlier run do not add to this one.
  WheelCalibrateTraces = 0;
  CalibrateDirection = forth;
  TRadar* radar = host_.CurrentRadar();
  if (!radar) return;
  // A radar that is in any mode but stop is stopped first. When Send returns false the radar
  // object is gone, so the pointer must not be used again and the start is abandoned.
  if (radar->CurMode() != cmStop && !Send(*radar, bcpWheelRotate_Stop)) return;
  if (Send(*radar, bcpLoadData)) Send(*radar, bcpWheelRotate_Start);
}

void TTopoDeviceTab::StopRun() {
  if (TRadar* radar = host_.CurrentRadar()) Send(*radar, bcpWheelRotate_Stop);
  // Keeps StepFromPulses from being given a count of zero when no pulse arrived; the label then
  // shows 1 as well.
  if (WheelCalibrateTraces == 0) WheelCalibrateTraces = 1;
  StepLabel->SetCaption(LoadResString(SWheelNumberOfPulses) + IntToStr(WheelCalibrateTraces));
  const double step = wc::StepFromPulses(DistanceDigitEdit->ValueReal(), WheelCalibrateTraces);
  const QString question = wc::CompletedQuestion(step, TopoWheelStep(host_.LastTopoType()));
  // Any answer but Yes leaves the panel open with its distance and name, so the user can measure
  // again or cancel.
  if (MessageDlg(question, mtConfirmation, mbYes | mbNo, 0) != mrYes) return;
  AppendRow(wc::StepText(step), NameMeasurEdit->Text());
  SetStep(step);
  MeasureOdometrPanel->SetVisible(false);
  AddOdometer->SetEnabled(true);
  delOdometer->SetEnabled(true);
}

void TTopoDeviceTab::CancelSpeedButtonClick() {
  // The stop command is needed only while a run is on; a panel that was opened but never started
  // just closes.
  if (StartStopSpeedButton->Down()) {
    if (TRadar* radar = host_.CurrentRadar()) Send(*radar, bcpWheelRotate_Stop);
  }
  StartStopSpeedButton->SetDown(false);
  StartStopSpeedButton->SetCaption(LoadResString(STopoStart));
  MeasureOdometrPanel->SetVisible(false);
  AddOdometer->SetEnabled(true);
  // The panel is hidden by now, so the usual rule applies again: everything below the first
  // calibration can be deleted.
  delOdometer->SetEnabled(OdometerList->Row() > 1);
}

void TTopoDeviceTab::WheelPulse(WPARAM /*wParam*/, LPARAM lParam) {
  // Nothing here checks that a run is on, so a pulse outside one also moves the count; StartRun's
  // reset discards it. The direction begins as forth for each run.
  WheelCalibrateTraces = wc::CountAfterPulse(WheelCalibrateTraces, static_cast<uintptr_t>(lParam), CalibrateDirection);
  StepLabel->SetCaption(LoadResString(SWheelNumberOfPulses) + IntToStr(WheelCalibrateTraces));
}
