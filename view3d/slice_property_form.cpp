/*
 * Builds the dialog, keeps its combo and three buttons on the same kind, and keeps upper depth,
 * bottom depth and step consistent while they are edited. A choice of kind by button or combo ends
 * in cbRegimeSlicesChange, which shows one of two panels and fits the height. Edits of the range
 * end in CountSlices, which shows the number of cuts and leaves CountSteps for FormClose to place
 * the bottom depth on the last cut. flRefreshDepth mutes the bottom edit's handler until the first
 * show and while closing writes that edit.
 */
#include "view3d/slice_property_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/memo.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "view3d/depth_slices.h"
#include "view3d/text_room.h"
#include "view3d/view3d_texts.h"

#include <algorithm>

RESOURCESTRING(SSliceDialogCaption, "Slice Property");
RESOURCESTRING(SSliceRegimeOne, "One");
RESOURCESTRING(SSliceRegimeMany, "Meny");
RESOURCESTRING(SSliceRegimeSet, "Set");
RESOURCESTRING(SSliceCurrentDepth, "Current Depth");
RESOURCESTRING(SSliceFromTo, "From to ..");
RESOURCESTRING(SSliceSet, "Set of Depth Slices");
RESOURCESTRING(SSliceUpper, "Upper slice, m");
RESOURCESTRING(SSliceBottom, "Bottom slice, m");
RESOURCESTRING(SSliceStep, "Slicing step, m");
RESOURCESTRING(SSliceCount, "Number of slices");
RESOURCESTRING(SSlicePath, "Path slice");
RESOURCESTRING(SSliceOk, "Ok");
RESOURCESTRING(SSliceCancel, "Cancel");

TSlicePropertyForm* SlicePropertyForm = nullptr;

namespace slice_property_form {
namespace {

// The group of the three kind buttons.
constexpr int kRegimeGroup = 1;
// What the kind panels leave below them.
constexpr int kHeightMargin = 30;

// The three range edits differ only in place and minimum: a depth may be 0, but the step starts at
// 0.01, since a step of 0 cannot divide a range.
TDigitEdit* DepthEdit(TComponent* owner, TWinControl* parent, int top, long double minimum) {
  auto* edit = Place<TDigitEdit>(owner, parent, 130, top, 80, 21);
  edit->SetAvailableDecimal(true);
  edit->SetMinVal(minimum);
  edit->SetMaxVal(200);
  edit->SetStep(0.01L);
  return edit;
}

// The kind buttons' least width (their captions may ask for more).
constexpr int kRegimeButtonWidth = 110;

TSpeedButton* RegimeButton(TComponent* owner, TWinControl* parent, int left) {
  auto* button = Place<TSpeedButton>(owner, parent, left, 32, kRegimeButtonWidth, 25);
  // In one group a pressed button releases the others, so cbRegimeSlicesChange only has to press
  // the right one.
  button->SetGroupIndex(kRegimeGroup);
  return button;
}

}  // namespace
}  // namespace slice_property_form

TSlicePropertyForm::TSlicePropertyForm(TComponent* AOwner) : TForm(AOwner) {
  using namespace slice_property_form;
  SetName(QStringLiteral("SlicePropertyForm"));
  SetBorderStyle(bsToolWindow);
  SetPosition(poMainFormCenter);
  SetClientWidth(350);

  RegimePanel = Place<TPanel>(this, this, 0, 0, 350, 62);
  RegimePanel->SetAlign(alTop);
  cbRegimeSlices = Place<TComboBox>(this, RegimePanel, 8, 4, 110, 22);
  cbRegimeSlices->SetStyle(csDropDownList);
  CurrentDepthButton = RegimeButton(this, RegimePanel, 4);
  FromToButton = RegimeButton(this, RegimePanel, 118);
  SetButton = RegimeButton(this, RegimePanel, 232);
  for (TSpeedButton* button : {CurrentDepthButton, FromToButton, SetButton})
    button->OnClick = [this](TObject* Sender) { OneButtonClick(Sender); };
  cbRegimeSlices->OnChange = [this](TObject* Sender) { cbRegimeSlicesChange(Sender); };

  // Placed at the same top as RangePanel, right under the kind buttons, because only one of the
  // two is visible at a time.
  DepthPanel = Place<TPanel>(this, this, 0, 62, 350, 40);
  DepthCaption = Place<TLabel>(this, DepthPanel, 8, 12, 110, 16);
  DepthLabel = Place<TLabel>(this, DepthPanel, 130, 12, 80, 16);

  RangePanel = Place<TPanel>(this, this, 0, 62, 350, 190);
  UpSliceCaption = Place<TLabel>(this, RangePanel, 8, 10, 120, 16);
  UpSliceDigitEdit = DepthEdit(this, RangePanel, 8, 0);
  DownSliceCaption = Place<TLabel>(this, RangePanel, 8, 36, 120, 16);
  DownSliceDigitEdit = DepthEdit(this, RangePanel, 34, 0);
  StepSliceCaption = Place<TLabel>(this, RangePanel, 8, 62, 120, 16);
  StepSliceDigitEdit = DepthEdit(this, RangePanel, 60, 0.01L);
  CountSlicesCaption = Place<TLabel>(this, RangePanel, 8, 88, 120, 16);
  CountSlicesLabel = Place<TLabel>(this, RangePanel, 130, 88, 80, 16);
  PathSliceCaption = Place<TLabel>(this, RangePanel, 8, 112, 120, 16);
  PathSliceMemo = Place<TMemo>(this, RangePanel, 8, 130, 334, 54);
  PathSliceMemo->SetReadOnly(true);
  UpSliceDigitEdit->OnChangeFinish = [this](TObject* Sender) { UpSliceDigitEditChangeFinish(Sender); };
  DownSliceDigitEdit->OnChangeFinish = [this](TObject* Sender) { DownSliceDigitEditChangeFinish(Sender); };
  StepSliceDigitEdit->OnChangeFinish = [this](TObject* Sender) { StepSliceDigitEditChangeFinish(Sender); };

  ButtonPanel = Place<TPanel>(this, this, 0, 252, 350, 40);
  ButtonPanel->SetAlign(alBottom);
  OkButton = Place<TButton>(this, ButtonPanel, 180, 8, 75, 25);
  OkButton->SetModalResult(mrOk);
  CancelButton = Place<TButton>(this, ButtonPanel, 264, 8, 75, 25);
  CancelButton->SetModalResult(mrCancel);

  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  ReloadTexts();
  // The combo has its items only after ReloadTexts, so the first kind is chosen here and not
  // earlier.
  cbRegimeSlices->SetItemIndex(srOne);
  CurrentDepthButton->SetDown(true);
  // Called directly so that the panels, the height and the buttons agree with the kind from the
  // start.
  cbRegimeSlicesChange(cbRegimeSlices);
}

void TSlicePropertyForm::BeforeDestruction() {
  // Only the form the pointer refers to clears it; destroying another instance leaves the pointer
  // alone.
  if (SlicePropertyForm == this) SlicePropertyForm = nullptr;
  TForm::BeforeDestruction();
}

void TSlicePropertyForm::ReloadTexts() {
  SetCaption(LoadResString(SSliceDialogCaption));
  // The index is kept across the replacement of the items, so a language switch does not change
  // the chosen kind.
  const int kind = cbRegimeSlices->ItemIndex();
  cbRegimeSlices->SetItems(
      {LoadResString(SSliceRegimeOne), LoadResString(SSliceRegimeMany), LoadResString(SSliceRegimeSet)});
  cbRegimeSlices->SetItemIndex(kind);
  CurrentDepthButton->SetCaption(LoadResString(SSliceCurrentDepth));
  FromToButton->SetCaption(LoadResString(SSliceFromTo));
  SetButton->SetCaption(LoadResString(SSliceSet));
  // The three kind buttons are as wide as the widest caption needs at their
  // font, side by side; the dialog grows to hold them.
  int buttonWidth = slice_property_form::kRegimeButtonWidth;
  for (TSpeedButton* button : {CurrentDepthButton, FromToButton, SetButton})
    buttonWidth = std::max(buttonWidth, ControlTextWidth(*button, button->Caption()) + 16);
  int left = 4;
  for (TSpeedButton* button : {CurrentDepthButton, FromToButton, SetButton}) {
    button->SetBounds(left, button->Top(), buttonWidth, button->Height());
    left += buttonWidth + 4;
  }
  // At the least width the row ends at 4 + 3 * 114 = 346 and fits into 350. A caption of 130
  // pixels makes each button 146 wide and the dialog 454. The dialog is only widened here, so
  // shorter captions later do not narrow it again.
  if (ClientWidth() < left) SetClientWidth(left);
  DepthCaption->SetCaption(LoadResString(S3DDepthM));
  UpSliceCaption->SetCaption(LoadResString(SSliceUpper));
  DownSliceCaption->SetCaption(LoadResString(SSliceBottom));
  StepSliceCaption->SetCaption(LoadResString(SSliceStep));
  CountSlicesCaption->SetCaption(LoadResString(SSliceCount));
  PathSliceCaption->SetCaption(LoadResString(SSlicePath));
  OkButton->SetCaption(LoadResString(SSliceOk));
  CancelButton->SetCaption(LoadResString(SSliceCancel));
}

TSliceRegime TSlicePropertyForm::Regime() const {
  const int kind = cbRegimeSlices->ItemIndex();
  // An index without a kind, such as -1 for no selection, counts as srOne, so the result can index
  // the three buttons.
  return kind == srMany || kind == srSet ? static_cast<TSliceRegime>(kind) : srOne;
}

void TSlicePropertyForm::FormShow(TObject*) {
  // From here on a changed bottom depth may move the upper one and recount.
  flRefreshDepth = true;
  // Comes before the recount at the end of this method, which must already use the replaced step.
  if (StepSliceDigitEdit->ValueReal() == 1) StepSliceDigitEdit->SetValueReal(0.1L);
  // The single cut has no edit of its own: its depth is the upper edit's value, taken at the show.
  // Later edits of the range do not change this label until the next show.
  DepthLabel->SetCaption(FloatToStrF(UpSliceDigitEdit->ValueReal(), ffFixed, 15, 2));
  cbRegimeSlicesChange(cbRegimeSlices);
}

void TSlicePropertyForm::FormClose(TObject*, TCloseAction&) {
  // The fields as they stand: a value typed into one that has not been left
  // is the one the user sees and means.
  CountSlices();
  // While this is false the bottom edit's handler returns at once, so the write below can neither
  // move the upper depth nor recount.
  flRefreshDepth = false;
  // Upper 1, bottom 2.3 and step 0.5 give cuts at 1, 1.5 and 2, so CountSteps is 2 and the bottom
  // becomes 2 * 0.5 + 1 = 2. This happens for each kind and whichever button closed the dialog.
  DownSliceDigitEdit->SetValueReal(CountSteps * StepSliceDigitEdit->ValueReal() + UpSliceDigitEdit->ValueReal());
  flRefreshDepth = true;
}

void TSlicePropertyForm::OneButtonClick(TObject* Sender) {
  const TSliceRegime kind = Sender == SetButton ? srSet : Sender == FromToButton ? srMany : srOne;
  // The combo holds the kind that Regime reads, so it is set before the shared update runs.
  cbRegimeSlices->SetItemIndex(kind);
  cbRegimeSlicesChange(cbRegimeSlices);
}

void TSlicePropertyForm::cbRegimeSlicesChange(TObject*) {
  const TSliceRegime kind = Regime();
  // The order must match TSliceRegime, since the kind is the index.
  std::array<TSpeedButton*, 3> buttons{CurrentDepthButton, FromToButton, SetButton};
  // Needed when the kind came from the combo; after a click the button is normally down already.
  if (!buttons[kind]->Down()) buttons[kind]->SetDown(true);
  DepthPanel->SetVisible(kind == srOne);
  RangePanel->SetVisible(kind != srOne);
  TPanel* shown = kind == srOne ? DepthPanel : RangePanel;
  // With the panels' heights as built this is 40 + 62 + 40 + 30 = 172 for one cut and 40 + 62 +
  // 190 + 30 = 322 for a range.
  SetHeight(ButtonPanel->Height() + RegimePanel->Height() + shown->Height() + slice_property_form::kHeightMargin);
  if (kind != srOne) CountSlices();
}

void TSlicePropertyForm::CountSlices() {
  // A step of 0 or less is not passed to SliceCount; it counts as the one cut at the upper depth.
  const long double step = StepSliceDigitEdit->ValueReal();
  // The cuts written: one at the upper depth and one after each step that
  // does not pass the bottom; closing puts the bottom on the last of them.
  const int32_t count = step > 0 ? SliceCount(UpSliceDigitEdit->ValueReal(), DownSliceDigitEdit->ValueReal(), step) : 1;
  // The cut at the upper depth needs no step: 3 cuts are 2 steps, and a single cut leaves 0, which
  // makes the bottom equal the upper depth on closing.
  CountSteps = count - 1;
  CountSlicesLabel->SetCaption(QString::number(count));
}

void TSlicePropertyForm::UpSliceDigitEditChangeFinish(TObject*) {
  const long double upper = UpSliceDigitEdit->ValueReal();
  // An upper depth moved below the bottom pushes the bottom one step further down: upper 5, bottom
  // 3 and step 0.5 give a bottom of 5.5. Equal depths stay as they are and mean one cut.
  if (upper > DownSliceDigitEdit->ValueReal())
    DownSliceDigitEdit->SetValueReal(upper + StepSliceDigitEdit->ValueReal());
  CountSlices();
}

void TSlicePropertyForm::DownSliceDigitEditChangeFinish(TObject*) {
  if (!flRefreshDepth) return;
  const long double bottom = DownSliceDigitEdit->ValueReal();
  // The opposite case moves the upper depth: bottom 3, upper 5 and step 0.5 give an upper depth of
  // 2.5.
  if (UpSliceDigitEdit->ValueReal() > bottom) UpSliceDigitEdit->SetValueReal(bottom - StepSliceDigitEdit->ValueReal());
  CountSlices();
}

// A new step changes only the count; the bottom moves onto a whole step when the dialog closes.
void TSlicePropertyForm::StepSliceDigitEditChangeFinish(TObject*) { CountSlices(); }

// Makes a new form at each call and overwrites the pointer, so a caller tests SlicePropertyForm
// first.
void MakeSlicePropertyForm() { SlicePropertyForm = TComponent::Create<TSlicePropertyForm>(Application); }
