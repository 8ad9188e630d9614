/*
 * Puts both occasions for a preview, showing the dialog and changing Apply, behind a check of
 * channel 0. If that channel passes IsWheelProfile, the base dialog's behaviour is kept. Otherwise
 * ApplyWheelModeRule clears Apply in the tool and in the box and reveals the notice.
 */
#include "tools/imaging/wheel_tool_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/std_controls.h"
#include "tools/common_tool.h"
#include "tools/imaging/migration_run.h"

RESOURCESTRING(SWheelOnlyNotice, "This tool applies only to profiles obtained with the measuring wheel");

TWheelToolForm::TWheelToolForm(TComponent* AOwner, TToolFormOptions options)
    : TToolForm(AOwner, [&options] {
        options.PreviewOnShow = false;
        return options;
      }()) {
  StaticText = new TLabel(this);
  StaticText->SetParent(this);
  StaticText->SetWordWrap(true);
  StaticText->SetCaption(LoadResString(SWheelOnlyNotice));
  StaticText->Font()->SetColor(clRed);
  StaticText->SetVisible(false);

  OnShow = [this](TObject* sender) { WheelFormShow(sender); };
  OnDblClick = [this](TObject*) {
    if (RebuildDiagram) RebuildDiagram();
  };
}

void TWheelToolForm::ApplyWheelModeRule() {
  // Tested again although PreviewChange has just done so: WheelFormShow calls this without a test,
  // and both callers process messages first, which may change the state the test depends on.
  if (!Tool || IsWheelProfile(Tool->GetViewByIndx(0))) return;
  Tool->AExecuting = false;
  // Not the user's change: the box's handler must not store it.
  const bool live = Vsbl;
  Vsbl = false;
  ExecCheckBox->SetChecked(false);
  Vsbl = live;
  StaticText->SetVisible(true);
}

void TWheelToolForm::WheelFormShow(TObject* Sender) {
  FormShow(Sender);
  if (!Tool) return;
  Application->ProcessMessages();
  ApplyWheelModeRule();
}

void TWheelToolForm::PreviewChange(bool toAll, bool apply) {
  if (!Tool || IsWheelProfile(Tool->GetViewByIndx(0))) {
    Preview(toAll, apply);
    return;
  }
  Application->ProcessMessages();
  ApplyWheelModeRule();
}
