#include "project/new_project_dialog.h"

namespace {

class TNullNewProjectDialog final : public INewProjectDialog {
public:
  void SetCreateMode() override {}
  void SetAddMode(const QString&) override {}
  bool Execute() override { return false; }
  QString ProjectFolder() const override { return {}; }
  QString ProjectName() const override { return {}; }
  QString DataFolder() const override { return {}; }
};

INewProjectDialog* RegisteredDialog = nullptr;

}  // namespace

void SetNewProjectDialog(INewProjectDialog* dialog) { RegisteredDialog = dialog; }

INewProjectDialog& NewProjectDialog() {
  static TNullNewProjectDialog none;
  return RegisteredDialog ? *RegisteredDialog : none;
}
