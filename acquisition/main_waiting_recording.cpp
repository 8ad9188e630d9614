// A recording a lost link stopped waits in its own window for the link to
// return, and resumes there. Nothing gives it up unasked: a command that would
// close or replace that window (Create and its tool button, Shift+F10, the
// import, File > Close, the close button, Ctrl+F4, the exit, the planning
// program's profile handed over), or make it a profile of its own (Save, the
// planning program's report of a save read into it), asks first, as the exit
// during a running recording does. The recording is given up only once its
// window is no longer the recording one: a command taken back after the
// question (a Cancel of its own later question) leaves it waiting.

#include "acquisition/main_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/message_boxes.h"
#include "radargram/view2d_form.h"

RESOURCESTRING(SGiveUpWaitingRecording,
               "The recording in %s stopped when the connection to the GPR was lost, and resumes when the "
               "connection returns.\r\nGive the recording up?");

void DUvova3DuruZuza::SetRunChild(TView2DForm* window) {
  TView2DForm* was = RunChild_.exchange(window);
  if (was && was != window && resumePending_) WaitingRecordingGone();
}

bool DUvova3DuruZuza::MayGiveUpWaitingRecording(const TView2DForm* window) {
  const TView2DForm* waiting = WaitingRecordingWindow();
  if (!waiting || (window && window != waiting)) return true;
  // A termination signal keeps the work without a question.
  if (Application && Application->EndingForSignal()) return true;
  const bool yes = MessageDlg(Format(LoadResString(SGiveUpWaitingRecording), {waiting->ShownFileName()}),
                              mtConfirmation, mbYesNo, 0, mbNo) == mrYes;
  // The question served messages: the link may have returned meanwhile and
  // the recording run again, which no such command interrupts.
  return yes && !Commands.RunChecked;
}
