/*
 * Builds the median filter's dialog in code and carries the two half windows between its edits and
 * the tool. DisplayToolParam copies the tool's values into the edits; a confirmed edit writes its
 * value back and, unless the tool is running, calls the shared ExecCheckBoxClick. The constructor
 * creates the labels first and measures them, because the edits, buttons and form width all depend
 * on where the longer label ends.
 */
#include "tools/median_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "tools/median_tool.h"

#include <algorithm>

RESOURCESTRING(SMedianFormCaption, "Median");
RESOURCESTRING(SMedianWindowXCaption, "Half of of horizontal window, traces");
RESOURCESTRING(SMedianWindowYCaption, "Half of vertical window, samples");

namespace {
TDigitEdit* HalfWindowEdit(TToolForm* form, int top) {
  auto* edit = new TDigitEdit(form);
  edit->SetParent(form);
  edit->SetBounds(192, top, 49, 21);
  // A half window of h covers 2h + 1 positions: 0 means one, 15 means 31.
  edit->SetMinVal(0);
  edit->SetMaxVal(TMedianTool::MaxHalfWindow);
  edit->SetAvailableDecimal(false);
  edit->SetStep(1);
  return edit;
}

TLabel* HalfWindowLabel(TToolForm* form, int top, const QString& caption) {
  auto* label = new TLabel(form);
  label->SetParent(form);
  label->SetLeft(8);
  // Three pixels lower than the edit of the same row, to bring the label's text level with the
  // edit's.
  label->SetTop(top + 3);
  label->SetCaption(caption);
  return label;
}
}  // namespace

TMedianForm::TMedianForm(TComponent* AOwner) : TToolForm(AOwner) {
  SetCaption(LoadResString(SMedianFormCaption));
  SetClientWidth(249);
  SetClientHeight(155);

  EditCaption->SetBounds(8, 8, 233, 21);
  MedianWindowXLabel = HalfWindowLabel(this, 40, LoadResString(SMedianWindowXCaption));
  MedianWindowXDigitEdit = HalfWindowEdit(this, 40);
  MedianWindowYLabel = HalfWindowLabel(this, 68, LoadResString(SMedianWindowYCaption));
  MedianWindowYDigitEdit = HalfWindowEdit(this, 68);
  // The edits stand right of the longer label, wherever its text ends in the
  // font it is shown in; the dialog widens with them.
  const int labelsEnd = std::max(MedianWindowXLabel->Left() + MedianWindowXLabel->Width(),
                                 MedianWindowYLabel->Left() + MedianWindowYLabel->Width());
  // Labels ending at 186 or less keep the edits at 192 and the client width at 249; an end at 230
  // moves them to 236 and gives 293.
  const int editLeft = std::max(192, labelsEnd + 6);
  for (TDigitEdit* edit : {MedianWindowXDigitEdit, MedianWindowYDigitEdit}) edit->SetLeft(editLeft);
  const int right = editLeft + MedianWindowXDigitEdit->Width();
  SetClientWidth(right + 8);
  EditCaption->SetWidth(right - EditCaption->Left());
  ExecCheckBox->SetBounds(8, 98, 97, 17);
  OKBitBtn->SetBounds(right - 155, 122, 75, 25);
  CancelBitBtn->SetBounds(right - 75, 122, 75, 25);

  MedianWindowXDigitEdit->OnChangeFinish = [this](TObject* sender) { MedianWindowXDigitEditChangeFinish(sender); };
  MedianWindowYDigitEdit->OnChangeFinish = [this](TObject* sender) { MedianWindowYDigitEditChangeFinish(sender); };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { KeyDown(sender, key, shift); };
}

// The cast is unchecked: Tool must be set and be a TMedianTool, so the edit handlers test it for
// null first.
TMedianTool& TMedianForm::Median() const { return static_cast<TMedianTool&>(*Tool); }

void TMedianForm::DisplayToolParam() {
  MedianWindowXDigitEdit->SetValueInt(Median().MedianWindowX);
  MedianWindowYDigitEdit->SetValueInt(Median().MedianWindowY);
}

void TMedianForm::MedianWindowXDigitEditChangeFinish(TObject* Sender) {
  if (!Tool || !Vsbl) return;
  Median().MedianWindowX = MedianWindowXDigitEdit->ValueInt();
  // The value is stored before this call, so the handler works with the new window; during a run
  // it is only stored, and ProcessChannel reads it when next called.
  if (!Tool->runing) ExecCheckBoxClick(Sender);
}

void TMedianForm::MedianWindowYDigitEditChangeFinish(TObject* Sender) {
  if (!Tool || !Vsbl) return;
  Median().MedianWindowY = MedianWindowYDigitEdit->ValueInt();
  if (!Tool->runing) ExecCheckBoxClick(Sender);
}

void TMedianForm::KeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  if (Key != VK_RETURN) {
    // Keys other than Enter keep the shared form's handling.
    FormKeyDown(Sender, Key, Shift);
    return;
  }
  // Enter stays the focused edit's (it confirms a typed value).
  if (Tool && Tool->runing) Tool->NeedToClose = true;
}
