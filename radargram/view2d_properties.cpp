// The radargram window's Properties page: the property list of a channel, its
// comment, the wave speed and the refresh while recording; the GPS page's list
// before a position arrives. Which rows the list holds is property_rows.h.

#include "radargram/view2d_form.h"

#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/memo.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/radar.h"
#include "radargram/property_rows.h"

namespace {

// A sentence shorter than this is no position worth showing.
constexpr int kShownNmeaLength = 40;
// Offsets and angles are stored in 10^-5 m and 10^-5 degree.
constexpr long double kFieldScale = 100000.0L;
// FilValueList replaces this value with tdUnknown before it builds the rows, so PropertyRows never
// receives 255 as a device type.
constexpr TTypeGPRDevice kNoDeviceBox = static_cast<TTypeGPRDevice>(255);
// Cells drawn by the window itself sit on this background.
constexpr TColor kHighlightedRowColor = clBtnFace;
constexpr int kCellMargin = 2;

// Rebuilds the whole list: the true argument appends, so the grid keeps the order of the vector.
// Values that EditValueList wrote in place are lost here.
void ShowRows(TValueListEditor& list, const std::vector<TPropertyRow>& rows) {
  list.Clear();
  for (const TPropertyRow& row : rows) list.InsertRow(row.Key, row.Value, true);
}

// The owner frees the list, so callers keep the returned pointer without deleting it. The two
// columns take 120 + 100 = 220 of the 226 width.
TValueListEditor* NewValueList(TComponent* owner, TWinControl* parent, const char* name, int top) {
  auto* list = new TValueListEditor(owner);
  list->SetName(QString::fromLatin1(name));
  list->SetParent(parent);
  list->SetBounds(4, top, 226, 460);
  list->SetColWidths(0, 120);
  list->SetColWidths(1, 100);
  return list;
}

}  // namespace

// Creates the controls and ties their events to this window. SimpleSpeedDigitEdit is not created
// here but is used in the loop below, so it must exist before this call.
void TView2DForm::BuildPropertyControls() {
  ValueListEditor = NewValueList(this, PropertyTabSheet, "ValueListEditor", 4);
  ValueListEditor->OnDrawCell = [this](TObject* sender, int col, int row, const TRect& rect, TGridDrawState state) {
    ValueListEditorDrawCell(sender, col, row, rect, state);
  };
  MemoComments = new TMemo(this);
  MemoComments->SetName(QStringLiteral("MemoComments"));
  MemoComments->SetParent(PropertyTabSheet);
  MemoComments->SetBounds(4, 470, 226, 60);
  MemoComments->SetScrollBars(ssVertical);
  MemoComments->OnChange = [this](TObject* sender) { MemoCommentsChange(sender); };
  SpeedDigitEdit = new TDigitEdit(this);
  SpeedDigitEdit->SetName(QStringLiteral("SpeedDigitEdit"));
  SpeedDigitEdit->SetParent(PropertyTabSheet);
  SpeedDigitEdit->SetBounds(4, 536, 80, 22);
  // The number alone says nothing: its name and unit stand beside it.
  SpeedLabel = new TLabel(this);
  SpeedLabel->SetName(QStringLiteral("SpeedLabel"));
  SpeedLabel->SetParent(PropertyTabSheet);
  SpeedLabel->SetBounds(90, 539, 136, 16);
  SpeedLabel->SetCaption(LoadResString(SWaveSpeedLabel));
  // Both speed edits share one range and one handler. The handler does not look at the sender; it
  // tells by the active page which edit was used.
  for (TDigitEdit* edit : {SpeedDigitEdit, SimpleSpeedDigitEdit}) {
    edit->SetMinVal(10);
    edit->SetMaxVal(299);
    edit->OnChangeFinish = [this](TObject* sender) { SpeedDigitEditChangeFinish(sender); };
  }
  GPSValueListEditor = NewValueList(this, GPSTabSheet, "GPSValueListEditor", 40);
}

// Fills the page from the channel NumRadar, but takes the angle and the Active settings from the
// active view. Does nothing when that channel has no store or the list is not built yet.
void TView2DForm::FilValueList(int NumRadar) {
  T2Dview* store = GetView2DByIndx(NumRadar);
  if (!store || !ValueListEditor) return;
  TSettingData& c = *store->Settings();
  TControlRadar* set = shell_.Radars->ControlRadar();
  const TRadar* masterRadar = set ? set->GetMasterRadar() : nullptr;

  if (!store->WasOpen) {
    // The caption counts as single-channel only if the active child shows one channel and the
    // device is not a multi-channel one.
    const bool single =
        shell_.ActiveChild->isActiveMDIChild_OneChannal() && !IsMultiChannelGPRDevice(file_.TypeGPRDevice);
    SetCaption(CaptionForFileKind(Caption(), single));
  }

  // The replacement is written back to file_, so it outlasts this fill.
  if (file_.TypeGPRDevice == kNoDeviceBox) file_.TypeGPRDevice = tdUnknown;
  const T2Dview* activeStore = GetView2DByIndx(channels_.NumActiveView);
  // Without an active store the filled channel stands in, so Active is never null.
  const TSettingData& a = activeStore ? *activeStore->Settings() : c;
  const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  TPropertySource source;
  source.Channel = &c;
  source.Active = &a;
  source.NumTraces = store->NumTraces();
  source.TypeGPRDevice = file_.TypeGPRDevice;
  source.SerNumDevice = file_.SerNumDevice;
  // Each part has a fallback: no master radar counts as no GPS, and no master channel as ttNil
  // with no NMEA strings.
  source.ShowDeviceOffsets =
      DeviceOffsetRowsShown(masterRadar && masterRadar->GPSstate() != gpsNone,
                            master ? master->Settings()->GetTopoType() : ttNil,
                            master ? master->Settings()->NMEIStrings.size() : 0);
  source.DeviceX = deviceX_;
  source.DeviceY = deviceY_;
  source.DeviceZ = deviceZ_;
  source.HasActiveWindow = shell_.ActiveChild->HasActiveMDIChild();
  ShowRows(*ValueListEditor, PropertyRows(source));

  if (TChart* chart = GetChartByIndx(channels_.MasterChannal))
    for (TChartAxis* axis : {chart->LeftAxis(), chart->RightAxis()})
      axis->LabelsFont()->SetStyle(axis->LabelsFont()->Style() | fsBold);

  {
    // Setting the text can raise OnChange, and MemoCommentsChange writes to the active view's
    // store. Without the flag, filling the page for another channel could put that channel's
    // comment into the active one.
    fillingProperties_ = true;
    MemoComments->SetText(c.GetComments());
    fillingProperties_ = false;
  }
  FlipSpeedButton->SetDown(c.GetWasFlip());
  const T2Dview* first = View2D_[0];
  // Channel 0 speaks for all channels, because SpeedDigitEditChangeFinish gives every store the
  // same speed. The filled channel is asked only when channel 0 has no store.
  const int32_t speed = first ? first->Settings()->GetSpeedLight() : c.GetSpeedLight();
  for (TDigitEdit* edit : {SpeedDigitEdit, SimpleSpeedDigitEdit}) {
    edit->SetValueInt(speed);
    edit->SetColor(clWindow);
    edit->Font()->SetColor(clWindowText);
  }
  // The long double divisor keeps the fraction: a stored 1250000 is shown as 12.5 degrees.
  AngleDigitEdit->SetValueReal(a.GetAngle() / kFieldScale);
  XOffsetDigitEdit->SetValueReal(deviceX_ / kFieldScale);
  YOffsetDigitEdit->SetValueReal(deviceY_ / kFieldScale);
  ZOffsetDigitEdit->SetValueReal(deviceZ_ / kFieldScale);

  // Puts the GPS list back to its empty rows; EditValueList calls ShowGPSData once the master
  // radar has a long enough sentence.
  ShowRows(*GPSValueListEditor, EmptyGpsRows());
  GetLocationDataButton->SetEnabled(!store->WasOpen && set && set->isPresentRadarNotNil());
  SetTitleTopAxes();
}

// The light counterpart of FilValueList while recording: it overwrites the values of the recording
// rows by key instead of rebuilding the list. A negative active view is read as channel 0.
void TView2DForm::EditValueList() {
  const T2Dview* store = GetView2DByIndx(channels_.NumActiveView < 0 ? 0 : channels_.NumActiveView);
  if (!store || !ValueListEditor) return;
  for (const TPropertyRow& row : RecordingRows(*store->Settings(), store->NumTraces()))
    ValueListEditor->SetValues(row.Key, row.Value);
  TControlRadar* set = shell_.Radars->ControlRadar();
  const TRadar* master = set ? set->GetMasterRadar() : nullptr;
  if (!master) return;
  const QString nmea = master->LastNMEA();
  // The comparison is strict, so 41 characters is the shortest sentence passed on.
  if (nmea.size() > kShownNmeaLength) ShowGPSData(nmea);
}

// Stores each edit at once in the active view's settings, except while FilValueList is setting the
// text itself.
void TView2DForm::MemoCommentsChange(TObject* /*Sender*/) {
  if (fillingProperties_) return;
  if (T2Dview* store = GetView2DByIndx(channels_.NumActiveView)) store->Settings()->SetComments(MemoComments->Text());
}

// Spreads a finished speed edit to all channels. The settings must be written first, since the
// window depth and the axes updated afterwards are worked out from them.
void TView2DForm::SpeedDigitEditChangeFinish(TObject* /*Sender*/) {
  // On the simple page the value typed there is copied over first, so SpeedDigitEdit is the one
  // source read below.
  if (LeftPageControl->ActivePage() == SimpleTabSheet) SpeedDigitEdit->SetValueReal(SimpleSpeedDigitEdit->ValueReal());
  const int32_t speed = SpeedDigitEdit->ValueInt();
  for (T2Dview* store : View2D_)
    if (store) store->Settings()->SetSpeedLight(speed);
  UpdateWindowDepth();
  ResizeAxis();
  HyperbolaScroll();
  SaveDefault();
}

// The proportions are applied even when there is no active store; the list row is then left alone.
// Otherwise the one depth row is changed in place.
void TView2DForm::UpdateWindowDepth() {
  ApplyProportional(false);
  const T2Dview* store = GetView2DByIndx(channels_.NumActiveView);
  if (!store || !ValueListEditor) return;
  ValueListEditor->SetValues(LoadResString(SPropWindowDepth),
                             store->Settings()->GetSpanDepth() + LoadResString(SSuffixMetres));
}

void TView2DForm::ValueListEditorDrawCell(TObject* Sender, int ACol, int ARow, const TRect& Rect,
                                          TGridDrawState /*State*/) {
  auto* list = dynamic_cast<TValueListEditor*>(Sender);
  if (!list) return;
  // Rows that return here keep the grid's own drawing. Row 0 is tested first, so the title row's
  // key is never looked up.
  if (ARow != 0 && list->Keys(ARow) != LoadResString(SPropChannelModel)) return;
  TCanvas& canvas = *list->Canvas();
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(kHighlightedRowColor);
  // The fill has to come before the text: it covers what the cell already shows, so the bold text
  // does not lie over the plain one.
  canvas.FillRect(Rect);
  canvas.Font()->SetStyle(canvas.Font()->Style() | fsBold);
  canvas.TextOut(Rect.Left + kCellMargin, Rect.Top + kCellMargin, list->Cells(ACol, ARow));
}
