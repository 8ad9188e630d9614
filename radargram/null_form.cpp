// The "Set zero depth level" dialog (null_form.h).

#include "radargram/null_form.h"

#include "platform/ui/buttons.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/time_zero.h"

namespace {

// Set by the constructor and cleared by the destructor; a dialog created while another exists
// takes its place here.
TNullForm* gNullForm = nullptr;

}  // namespace

TNullForm* NullForm() { return gNullForm; }

// Builds the controls and hooks the handlers up but reads nothing from the window; channel, range
// and position are filled in by FormShow each time the dialog is shown.
TNullForm::TNullForm(TComponent* AOwner, IZeroLevelWindow& window) : TForm(AOwner), window_(window) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(LoadResString(SSetZeroDepthLevel));
  SetClientWidth(190);
  SetClientHeight(330);

  TrackBarNullDepth = new TTrackBar(this);
  TrackBarNullDepth->SetName(QStringLiteral("TrackBarNullDepth"));
  TrackBarNullDepth->SetParent(this);
  TrackBarNullDepth->SetOrientation(trVertical);
  TrackBarNullDepth->SetBounds(8, 8, 45, 310);
  TrackBarNullDepth->SetPageSize(20);
  TrackBarNullDepth->SetFrequency(110);
  TrackBarNullDepth->OnChange = [this](TObject*) { TrackBarNullDepthChange(); };

  ShiftLabel = new TLabel(this);
  ShiftLabel->SetParent(this);
  ShiftLabel->SetBounds(64, 16, 110, 16);
  ShiftLabel->SetCaption(LoadResString(SShiftM));
  LabelNullDepth = new TLabel(this);
  LabelNullDepth->SetName(QStringLiteral("LabelNullDepth"));
  LabelNullDepth->SetParent(this);
  LabelNullDepth->SetBounds(64, 36, 110, 16);

  BitBtnAutomatic = new TBitBtn(this);
  BitBtnAutomatic->SetName(QStringLiteral("BitBtnAutomatic"));
  BitBtnAutomatic->SetParent(this);
  BitBtnAutomatic->SetBounds(64, 250, 110, 26);
  BitBtnAutomatic->SetCaption(LoadResString(SAutoZero));
  BitBtnAutomatic->OnClick = [this](TObject*) { BitBtnAutomaticClick(); };
  OKBitBtn = new TBitBtn(this);
  OKBitBtn->SetName(QStringLiteral("OKBitBtn"));
  OKBitBtn->SetParent(this);
  OKBitBtn->SetBounds(64, 290, 110, 26);
  OKBitBtn->SetCaption(LoadResString(SOkZero));
  OKBitBtn->SetModalResult(mrOk);

  OnShow = [this](TObject*) { FormShow(); };
  gNullForm = this;
}

TNullForm::~TNullForm() {
  // A later dialog may have registered itself meanwhile; its registration must survive this one's
  // end.
  if (gNullForm == this) gNullForm = nullptr;
  OnShow = nullptr;
  // The handlers capture this, so the track bar must not call back into a dialog that is being
  // destroyed.
  if (TrackBarNullDepth) TrackBarNullDepth->OnChange = nullptr;
}

// Fixes the channel in NumEditView, which the track bar's handler writes to from then on. Without
// a store for it the controls stay as they were.
void TNullForm::FormShow() {
  NumEditView = window_.ZeroLevelChannel();
  const T2Dview* store = window_.ZeroLevelStore(NumEditView);
  if (!store) return;
  const TSettingData& settings = *store->Settings();
  // Setting the limits or the position can raise OnChange; with the flag up, a position forced by
  // a new limit is not written back as the channel's NullShift.
  filling_ = true;
  TrackBarNullDepth->SetMin(0);
  TrackBarNullDepth->SetMax(settings.GetLongTrace());
  TrackBarNullDepth->SetPosition(settings.GetNullShift());
  filling_ = false;
  // The change handler returned early while the bar was filled, so the depth text is set here.
  LabelNullDepth->SetCaption(time_zero::ZeroLevelDepthText(window_.ZeroTimeOf(NumEditView, settings.GetNullShift()),
                                                           settings.GetSpeedLight()));
  BitBtnAutomatic->SetEnabled(store->RawData.Bytes() > 4);
}

// Applies a move at once: depth text, stored NullShift, then the zero line. It also serves moves
// made by code, such as SetZeroPosition.
void TNullForm::TrackBarNullDepthChange() {
  if (filling_) return;
  T2Dview* store = window_.ZeroLevelStore(NumEditView);
  if (!store) return;
  TSettingData& settings = *store->Settings();
  const int position = TrackBarNullDepth->Position();
  LabelNullDepth->SetCaption(
      time_zero::ZeroLevelDepthText(window_.ZeroTimeOf(NumEditView, position), settings.GetSpeedLight()));
  // Stored before the repaint, because RepaintNull is given only the channel and not the new
  // position.
  settings.SetNullShift(position);
  window_.RepaintNull(NumEditView);
}

void TNullForm::BitBtnAutomaticClick() {
  const int channel = window_.ZeroLevelChannel();
  window_.AutomaticNull(channel);
  // The bar is set from the stored NullShift, so it ends at the channel's zero even if the search
  // did not move it.
  if (const T2Dview* store = window_.ZeroLevelStore(channel))
    TrackBarNullDepth->SetPosition(store->Settings()->GetNullShift());
}

// Stores nothing itself: the resulting change event carries the sample through
// TrackBarNullDepthChange, which updates text, settings and radargram together.
void TNullForm::SetZeroPosition(int sample) { TrackBarNullDepth->SetPosition(sample); }
