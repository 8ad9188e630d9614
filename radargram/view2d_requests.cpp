// The steps the main window, its dialogs and the tool host take on the window's
// display (the pages, the zoom, the scroll bars, the offsets, the top axis's
// unit), each as the caller took it on the controls.
#include "radargram/view2d_form.h"

#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "profiledata/unsaved_changes.h"
#include "raster/bitmap32.h"

#include <map>

// Carries out on the window's controls what its callers would otherwise do by hand, and reports
// what is unsaved. Steps on a control that does not exist yet do nothing, so callers need not know
// how far the window is built. Where setting a control is not enough, the matching handler or
// update is called straight after it, so the control must be set first. UnsavedChanges changes
// nothing: it sorts each channel's flags into traces, markers and settings and turns them into a
// text.
void TView2DForm::SetPageEnabled(TView2DPage page, bool enabled) {
  // The page value is the index, so this order must match the enumerators of TView2DPage, and the
  // value must lie within the eight entries.
  TTabSheet* const sheets[] = {PropertyTabSheet, OperationsTabSheet, ToolsTabSheet,       PalTabSheet,
                               MarkersTabSheet,  GPSTabSheet,        PostProcessTabSheet, SimpleTabSheet};
  if (TTabSheet* sheet = sheets[page]) sheet->SetEnabled(enabled);
}

// Switches the page control as a whole; the flags SetPageEnabled gave the single sheets are not
// touched.
void TView2DForm::SetPagesEnabled(bool enabled) {
  if (LeftPageControl) LeftPageControl->SetEnabled(enabled);
}

void TView2DForm::SetActivePage(int index) {
  if (LeftPageControl) LeftPageControl->SetActivePageIndex(index);
}

// The GPS page's index is asked from the sheet, so it stays right if the pages are reordered.
void TView2DForm::ShowGpsPageOrFirst(bool gps) {
  if (LeftPageControl && GPSTabSheet) LeftPageControl->SetActivePageIndex(gps ? GPSTabSheet->PageIndex() : 0);
}

// Returns at once if the page is already active, so a width set since then is kept. Otherwise the
// width only grows: with a minimum of 300, 200 becomes 300 and 350 stays.
void TView2DForm::ShowPageWidened(int index, int minWidth) {
  if (!LeftPageControl || LeftPageControl->ActivePageIndex() == index) return;
  LeftPageControl->SetActivePageIndex(index);
  if (LeftPageControl->Width() < minWidth) LeftPageControl->SetWidth(minWidth);
  FitLeftPageControl();
}

void TView2DForm::ChooseZoomItem(int index) {
  if (!ZoomComboBox) return;
  ZoomComboBox->SetItemIndex(index);
  ZoomComboBoxChange();
}

// Sets the factor directly and leaves the zoom box's chosen item as it was, unlike ChooseZoomItem.
void TView2DForm::ZoomAt(int factor) {
  display_.ZoomFactor = factor;
  Zoom();
}

void TView2DForm::SetScrollBarsEnabled(bool enabled) {
  if (HorScrollBar) HorScrollBar->SetEnabled(enabled);
  if (VertScrollBar) VertScrollBar->SetEnabled(enabled);
}

void TView2DForm::ScrollToRecordingEnd() {
  const T2Dview* first = GetView2DByIndx(0);
  if (!first || !HorScrollBar) return;
  const int64_t position = first->PosTraces();
  // Picks the nearer end of the trace range. With a range of 0 to 1000, position 800 gives 200 <
  // 800 and scrolls to the maximum; 300 gives 700 < 300, false, and scrolls to 0. The exact middle
  // also goes to 0.
  const bool nearUpper = first->MaxNumTraces() - position < position - first->MinNumTraces();
  HorScrollBar->SetPosition(nearUpper ? HorScrollBar->Max() : 0);
  RunAfterChangeScrollBars();
}

void TView2DForm::SetButtonPanelColor(TColor color) {
  if (ButtonPanel) ButtonPanel->SetColor(color);
}

void TView2DForm::InvalidateButtonPanel() {
  if (ButtonPanel) ButtonPanel->Invalidate();
}

// Acts as a press of BitBtn2, but only while the offset panel is showing.
void TView2DForm::TakeOffsetEdit() {
  if (OffsetPanel && OffsetPanel->Visible() && BitBtn2) BitBtn2Click(BitBtn2);
}

// Opens the offset panel with X and Y editable and Z and the angle locked. In simple mode the
// current page stays. The edits are set before UpdateOffsetPanel, and the panel is shown last.
void TView2DForm::OpenOffsetsForPlanning(bool simpleMode) {
  if (!simpleMode && LeftPageControl) {
    LeftPageControl->SetActivePageIndex(0);
    LeftPageControlChange(nullptr);
  }
  if (XOffsetDigitEdit) XOffsetDigitEdit->SetEnabled(true);
  if (YOffsetDigitEdit) YOffsetDigitEdit->SetEnabled(true);
  if (ZOffsetDigitEdit) ZOffsetDigitEdit->SetEnabled(false);
  if (AngleDigitEdit) AngleDigitEdit->SetEnabled(false);
  UpdateOffsetPanel();
  if (OffsetPanel) OffsetPanel->Show();
}

void TView2DForm::SetDistanceMenuChecked(bool checked) {
  if (DistanceMenu) DistanceMenu->SetChecked(checked);
}

void TView2DForm::SetTracesMenuChecked(bool checked) {
  if (TracesMenu) TracesMenu->SetChecked(checked);
}

bool TView2DForm::DistanceChosen() const { return DistanceMenu && DistanceMenu->Checked(); }

void TView2DForm::SetProp11Down() {
  if (Prop11SpeedButton) Prop11SpeedButton->SetDown(true);
}

void TView2DForm::ClickPropN11() {
  if (!PropN11SpeedButton) return;
  // The button is put down before the click, so its handler finds it in the pressed state.
  PropN11SpeedButton->SetDown(true);
  PropN11SpeedButton->Click();
}

void TView2DForm::ShowOneChannel() {
  channels_.CountChannalVisible = 1;
  ChartResizeAndVisible();
}

bool TView2DForm::ChannelShown(int channel) const { return channels_.Shown(channel); }

// The window keeps ownership of the bitmap. The result is null for a channel out of range and for
// one that has no zoomed bitmap.
TBitmap32* TView2DForm::ZoomBitmap(int channel) const {
  if (channel < 0 || channel >= kChannelSlots) return nullptr;
  return BmpAfterZoom_[static_cast<size_t>(channel)].get();
}

void TView2DForm::ShowFullSizeInTraces() {
  ChooseZoomItem(5);  // "100"
  if (TracesMenu) {
    TracesMenu->SetChecked(true);
    DistanceMenuClick(TracesMenu);
  }
}

QString TView2DForm::UnsavedChanges() const {
  // With a single channel the result is filed under -1 instead of a channel number.
  const bool byChannel = ShowsContainer() || GetCountChannalWithData() > 1;
  std::map<int32_t, TUnsavedKinds> changed;
  for (int i = 0; i < kChannelSlots; ++i) {
    const T2Dview* store = View2D_[static_cast<size_t>(i)];
    if (!store || !store->HoldsTraces()) continue;
    // The store's own flag follows its traces until they were read from a
    // file or written to one (a recording's stop saves it), and its markers
    // from then on, until a recording stores traces again.
    const bool inFile = !store->TracesOutsideFile() &&
                        (store->WasOpen || store->Settings()->GetWasOpen() || store->FileStamp.Taken());
    TUnsavedKinds kinds;
    kinds.Traces = store->OwnNeedForSave() && !inFile;
    kinds.Markers = store->OwnNeedForSave() && inFile;
    kinds.Settings = store->Settings()->GetNeedForSave();
    // Channels without changes get no entry, so the map holds just what the text has to name.
    if (kinds.Any()) changed[byChannel ? i : -1] = kinds;
  }
  // The tool chain belongs to the window and not to a channel, so its flag is passed beside the
  // map.
  return UnsavedChangesText(changed, chainState_.TlsNeedForSave);
}
