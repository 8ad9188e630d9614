/*
 * Runs the modeless dialog of one tool, from binding and display through live changes to closing.
 * Start binds the tool and takes the undo copy, and showing the form then fills the controls and
 * sets Vsbl, which lets later control events count as user changes. Those changes meet in
 * ExecCheckBoxClick, which stores the values and asks for a preview. OK, Cancel and Esc either
 * close at once or, while the tool is running, leave a flag on it for later. Closing only hides
 * the form and posts messages, so the form outlives the handler that closed it.
 */
#include "tools/tool_form.h"

#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/open_boxes.h"
#include "platform/ui/std_controls.h"
#include "profiledata/form_charset.h"
#include "radargram/tool_messages.h"
#include "tools/common_tool.h"
#include "tools/tool_host.h"
#include "tools/tool_shell.h"
#include "tools/tool_strings.h"

#include <algorithm>

TToolForm::TToolForm(TComponent* AOwner, const TToolFormOptions& options) : TForm(AOwner), options_(options) {
  SetBorderStyle(bsSingle);
  SetFormStyle(fsStayOnTop);
  SetKeyPreview(true);
  if (options_.LanguageCharset) SetFormCharsetForLanguage(*this, ToolShell().Language());

  EditCaption = new TEdit(this);
  EditCaption->SetParent(this);
  ExecCheckBox = new TCheckBox(this);
  ExecCheckBox->SetParent(this);
  ExecCheckBox->SetCaption(LoadResString(SToolApplyCaption));
  OKBitBtn = new TBitBtn(this);
  OKBitBtn->SetParent(this);
  OKBitBtn->SetCaption(LoadResString(SToolOkCaption));
  CancelBitBtn = new TBitBtn(this);
  CancelBitBtn->SetParent(this);
  CancelBitBtn->SetEnabled(false);

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  EditCaption->OnChange = [this](TObject* sender) { EditCaptionChange(sender); };
  ExecCheckBox->OnClick = [this](TObject* sender) { ExecCheckBoxClick(sender); };
  OKBitBtn->OnClick = [this](TObject* sender) { OKBitBtnClick(sender); };
  CancelBitBtn->OnClick = [this](TObject* sender) { CancelBitBtnClick(sender); };
}

TToolForm::~TToolForm() {
  if (Tool) Tool->FormGone(this);
}

void TToolForm::Start(TCommonTool& tool, bool addingTool) {
  // Not live until FormShow has filled the controls, so no event before that writes to the tool.
  Vsbl = false;
  Tool = &tool;
  SetCaption(tool.GetCaption());
  adding = addingTool;
  if (adding) {
    OKBitBtn->SetCaption(LoadResString(SToolAddCaption));
    ShowCancel();
  } else {
    OKBitBtn->SetCaption(LoadResString(SToolYesCaption));
    CancelBitBtn->SetCaption(LoadResString(SToolRestoreCaption));
    CancelBitBtn->SetEnabled(false);
    cancelShowsCancel_ = false;
  }
  // Taken before the dialog is shown, so Restore returns to the state before any edit or preview.
  tool.SaveUndoSets();
  // The close runs from the queue: a box's cancel must not close it under
  // the caller that cancels the boxes.
  signalBox_ = std::make_unique<TOpenBox>([this] {
    if (signalClosePosted_) return;
    signalClosePosted_ = true;
    PostMessage(Handle(), WM_CLOSE, 0, 0);
  });
  Show();
}

void TToolForm::ShowCancel() {
  CancelBitBtn->SetCaption(LoadResString(SToolCancelCaption));
  CancelBitBtn->SetEnabled(true);
  cancelShowsCancel_ = true;
}

void TToolForm::ShowRestore() {
  CancelBitBtn->SetCaption(LoadResString(SToolRestoreCaption));
  CancelBitBtn->SetEnabled(true);
  cancelShowsCancel_ = false;
}

void TToolForm::PutProtocolControlsOn(TWinControl& panel) {
  EditCaption->SetParent(&panel);
  ExecCheckBox->SetParent(&panel);
  OKBitBtn->SetParent(&panel);
  CancelBitBtn->SetParent(&panel);
}

// With the chart at x = 500 and a dialog 320 wide, left becomes 180; with the chart at x = 200 the
// difference is negative and left becomes 2.
void TToolForm::PlaceBesideChart() {
  if (!Tool) return;
  const int channel = options_.PlaceBesideChannel0 ? 0 : Tool->CurrentNumberView;
  const TPoint origin = Tool->Host().ChartClientOrigin(channel);
  SetLeft(std::max(2, origin.X - Width()));
  if (options_.TopAtChart) SetTop(std::max(2, origin.Y));
}

void TToolForm::DisplayParam() {
  if (!Tool) return;
  // Filling the controls runs their handlers; none of it is the user's change.
  const bool live = Vsbl;
  Vsbl = false;
  EditCaption->SetText(Tool->GetCaption());
  ExecCheckBox->SetChecked(Tool->AExecuting);
  DisplayToolParam();
  Vsbl = live;
}

void TToolForm::FormShow(TObject*) {
  PlaceBesideChart();
  DisplayParam();
  Vsbl = true;
  if (adding && options_.PreviewOnShow && Tool) Preview(true, Tool->AExecuting);
}

void TToolForm::Preview(bool toAll, bool apply) {
  if (!Tool) return;
  if (options_.BlockingPreview) {
    Tool->PaintPreviewAndWait(toAll, apply);
  } else {
    Tool->PaintPreview(toAll, apply);
  }
}

// A new caption goes straight to the tool and the tree; no parameter set is stored and no preview
// is requested.
void TToolForm::EditCaptionChange(TObject*) {
  if (!Vsbl || !Tool) return;
  Tool->SetCaption(EditCaption->Text());
  ShowRestore();
  Tool->ChangeTreeView();
}

void TToolForm::ExecCheckBoxClick(TObject*) {
  if (!Tool) return;
  if (Vsbl) {
    // Read before the box is taken over, since spreading Apply and the choice of preview both
    // depend on whether it changed.
    const bool wasApplied = Tool->AExecuting;
    StoreToolParam();
    Tool->AExecuting = ExecCheckBox->Checked();
    const bool applyChanged = Tool->AExecuting != wasApplied;
    // Editing on channel 2 writes set 2 alone. Adding on channel 0 writes set 0 here, and
    // SetAllParamAs(0) then spreads it.
    if (Tool->CurrentNumberView == 0) Tool->SaveParamPlugin(0);
    if (adding) {
      Tool->SetAllParamAs(0);
    } else {
      Tool->SaveParamPlugin(Tool->CurrentNumberView);
    }
    if (applyChanged && options_.SpreadApply) Tool->SetAllApply(Tool->AExecuting);
    if (!(adding && options_.KeepCancelWhileAdding)) ShowRestore();
    // Switching Apply off still passes true for apply, because the chain has to run once more to
    // show the picture without the tool. If Apply was off already, false is passed unless
    // PreviewAlwaysApplied is set.
    PreviewChange(applyChanged || adding || options_.PreviewAllChannels,
                  applyChanged || options_.PreviewAlwaysApplied ? true : Tool->AExecuting);
  }
  // Runs even when the dialog is not live. It may close the dialog and clear Tool, so callers must
  // test Tool again afterwards.
  Tool->FinishDeferredRequests();
}

void TToolForm::OKBitBtnClick(TObject*) {
  if (!Tool) return;
  if (Tool->runing) {
    Tool->NeedToClose = true;
    return;
  }
  CloseAndNotify(false);
}

// Puts the undo sets back, loads the current channel's set into the working parameters and refills
// the controls while not live. The direct handler call then stores and previews the restored
// values as if the user had entered them.
void TToolForm::Restore() {
  Vsbl = false;
  Tool->RestoreUndoSets();
  Tool->GetParam(Tool->CurrentNumberView);
  DisplayParam();
  Vsbl = true;
  ExecCheckBoxClick(nullptr);
  if (!Tool) return;  // a deferred request closed the dialog meanwhile
  // Set after the handler call, which may have switched the button to an enabled "Restore".
  if (adding) {
    ShowCancel();
  } else {
    CancelBitBtn->SetEnabled(false);
  }
}

void TToolForm::CancelBitBtnClick(TObject*) {
  if (!Tool) return;
  if (!cancelShowsCancel_) {
    Restore();
    return;
  }
  // Deleting a tool in the middle of its run is put off: the flag is acted on later, and the
  // dialog stays open until then.
  if (Tool->runing) {
    Tool->NeedToDel = true;
    return;
  }
  CloseAndNotify(true);
}

void TToolForm::EscapePressed() {
  if (!Tool) return;
  // Deferred or not, Esc deletes only the tool being added ("Cancel" shown);
  // while editing it closes the dialog and keeps the tool.
  if (Tool->runing) {
    if (cancelShowsCancel_) {
      Tool->NeedToDel = true;
    } else {
      Tool->NeedToClose = true;
    }
    return;
  }
  CloseAndNotify(cancelShowsCancel_);
}

void TToolForm::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) {
    // Returning with Key unchanged leaves Enter to the focused control; setting it to 0 below
    // consumes the key.
    for (TWinControl* control : enterKeptIn_)
      if (control->Focused()) return;
    Key = 0;
    OKBitBtnClick(this);
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    EscapePressed();
  }
}

void TToolForm::CloseDialog() {
  // Lets FormCloseQuery accept this close. Without the flag the query would refuse it and call
  // EscapePressed, which would come back here.
  closing_ = true;
  Close();
  closing_ = false;
}

void TToolForm::CloseAndNotify(bool deleteTool) {
  // Kept in a local so that the posts below do not depend on the member after the close. They are
  // posted, not sent, because the tool frees this form on WM_TOOLFORMCLOSED, which must wait until
  // the current handler has returned. That message is queued ahead of the delete request.
  TCommonTool* tool = Tool;
  CloseDialog();
  PostMessage(tool->handle, WM_TOOLFORMCLOSED, 0, 0);
  if (deleteTool) PostMessage(tool->Host().Handle(), WM_TOOLDELETE, reinterpret_cast<WPARAM>(tool->handle), 0);
}

void TToolForm::FormCloseQuery(TObject*, bool& CanClose) {
  if (closing_ || !Tool) return;
  // Closed by its frame: as Esc, which closes the dialog itself (or defers).
  CanClose = false;
  EscapePressed();
}

void TToolForm::FormClose(TObject*, TCloseAction& Action) {
  Vsbl = false;
  signalBox_.reset();
  if (Tool) Tool->Host().ClearCurTool();
  // Hidden, not destroyed: the form must still exist when control returns to CloseAndNotify.
  Action = caHide;
}

void TToolForm::ChangeNumView(int32_t NumView) {
  if (!Tool || !Vsbl) return;
  adding = false;
  // Saved before the channel number changes; the other way round, the old channel's working values
  // would overwrite the new channel's set.
  Tool->SaveParamPlugin(Tool->CurrentNumberView);
  Tool->CurrentNumberView = NumView;
  Tool->GetParam(NumView);
  Tool->RefreshPropertyes();
}
