// TForm::ShowModal: the modal loop, the disabled windows and the scripted path.

#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/disabled_windows.h"
#include "platform/ui/forms.h"
#include "platform/ui/open_boxes.h"

#include <QEventLoop>
#include <QWidget>

void TForm::SetModalResult(TModalResult value) {
  modalResult_ = value;
  if (modal_ && value != mrNone && modalLoop_) modalLoop_->exit(0);
}

void TForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone)
    modalResult_ = mrNone;
  else if (action == caFree)
    Release();
}

void TForm::CancelForSignal() {
  // As Cancel would: the form's close runs, with what it saves or stops; a
  // refusal cannot keep it up, as nobody is there to change its mind.
  modalResult_ = mrCancel;
  CloseModal();
  modalResult_ = mrCancel;
}

TModalResult TForm::ShowModal() {
  if (Visible() || !Enabled() || modal_ || formStyle_ == fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");
  if (NobodyToAnswer() && !closesItself_) {
    modalResult_ = mrCancel;
    return modalResult_;
  }
  modal_ = true;
  struct TModalEnd {
    TForm& form;
    ~TModalEnd() {
      form.Hide();
      form.modal_ = false;
    }
  };
  TDisabledWindows disabled(BoundsWidget()->window());
  TModalEnd end{*this};
  return TDialogScript::Enabled() ? RunScriptedModal() : RunModalLoop();
}

TModalResult TForm::RunModalLoop() {
  QWidget* frame = BoundsWidget();
  frame->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  // Up from its showing on: a signal while OnShow serves the messages leaves
  // it too, once the loop runs.
  const TOpenBox box([&loop] { loop.exit(0); }, closesItself_);
  Show();
  // What OnShow put into ModalResult does not end the loop.
  modalResult_ = mrNone;
  modalLoop_ = &loop;
  if (Application) Application->PushLoop(&loop);
  for (;;) {
    if (Application && Application->Terminated()) {
      modalResult_ = mrCancel;
      break;
    }
    if (box.Cancelled()) {
      CancelForSignal();
      break;
    }
    if (modalResult_ != mrNone) {
      CloseModal();
      if (modalResult_ != mrNone) break;
      continue;
    }
    loop.exec();
  }
  if (Application) Application->PopLoop(&loop);
  modalLoop_ = nullptr;
  const TModalResult result = modalResult_;
  Hide();
  frame->setWindowModality(Qt::NonModal);
  return result;
}

TModalResult TForm::RunScriptedModal() {
  // Up from its showing on, as the real loop.
  const TOpenBox box({}, closesItself_);
  Show();
  modalResult_ = mrNone;
  TShownDialog shown;
  shown.Kind = dkModal;
  shown.Caption = Caption();
  shown.FormClass = WindowClassName();
  if (auto work = TDialogScript::TakeModal(shown)) {
    TDialogScript::BeginDialogUp();
    struct TDown {
      ~TDown() { TDialogScript::EndDialogUp(); }
    } down;
    work(*this);
    if (!box.Cancelled() && modalResult_ != mrNone) CloseModal();
  }
  if (box.Cancelled()) CancelForSignal();
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  return modalResult_;
}
