/*
 * Picks the dialog that asks for a new project's properties: a registered one first, then the
 * program's form behind an adapter, and otherwise the planning context's own.
 */
#include "project/new_project_dialog.h"

#include "project/new_project_form.h"
#include "project/planning_context.h"

namespace {

// The program's dialog (TNewProjectPropertyForm) behind the interface.
class TNewProjectFormDialog final : public INewProjectDialog {
public:
  TNewProjectPropertyForm* Form = nullptr;
  void SetCreateMode() override { Form->isPrjOpen = false; }
  void SetAddMode(const QString& projectName) override {
    Form->isPrjOpen = true;
    Form->PrjOpenName = projectName;
  }
  bool Execute() override { return Form->ShowModal() == mrOk; }
  QString ProjectFolder() const override { return Form->Project_LastFolder; }
  QString ProjectName() const override { return Form->ProjectName(); }
  QString DataFolder() const override { return Form->Ferun3_LastFolder; }
};

INewProjectDialog* RegisteredDialog = nullptr;

}  // namespace

// The pointer is only stored, so the dialog must outlive its registration. Passing null returns to
// the other choices.
void SetNewProjectDialog(INewProjectDialog* dialog) { RegisteredDialog = dialog; }

INewProjectDialog& NewProjectDialog() {
  // Static, because the reference returned may belong to it.
  static TPlanningContext noProgram;
  INewProjectDialog& none = noProgram.NewProjectDialog();
  static TNewProjectFormDialog program;
  if (RegisteredDialog) return *RegisteredDialog;
  if (!NewProjectPropertyForm) return none;
  // Set on each call, so the adapter follows the current form.
  program.Form = NewProjectPropertyForm;
  return program;
}
