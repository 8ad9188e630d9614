#include "view3d/view3d_registration.h"

#include "platform/ui/application.h"
#include "project/program_startup.h"
#include "report/report_form.h"
#include "view3d/gl3d_form.h"

Tgl3DForm* gl3DForm = nullptr;

namespace {

// Before a switch the report windows drop their state; after it the 3D
// window is set up again before them.
class TView3dLanguageDependents final : public ILanguageDependents {
public:
  void FreeCreate() override { ReportLanguageDependents().FreeCreate(); }
  void StartCreate() override {
    if (gl3DForm) gl3DForm->StartCreate();
    ReportLanguageDependents().StartCreate();
  }
};

}  // namespace

ILanguageDependents& View3dLanguageDependents() {
  static TView3dLanguageDependents dependents;
  return dependents;
}

void RegisterView3dWindow(Tgl3DForm* window) {
  Set3DViewWindow(window);
  Set3DWindowKeys(window);
  SetLanguageDependents(&View3dLanguageDependents());
}

void UnregisterView3dWindow(Tgl3DForm* window) {
  if (&The3DViewWindow() == window) Set3DViewWindow(nullptr);
  if (&The3DWindowKeys() == window) Set3DWindowKeys(nullptr);
  if (gl3DForm == window) {
    gl3DForm = nullptr;
    if (&LanguageDependents() == &View3dLanguageDependents()) SetLanguageDependents(&ReportLanguageDependents());
  }
}

void MakeGl3DForm() {
  Application->CreateForm(gl3DForm);
  RegisterView3dWindow(gl3DForm);
}

void RegisterView3dForms() {
  RegisterStartupForm(TStartupForm::View3d, MakeGl3DForm);
  RegisterStartupForm(TStartupForm::Palette3d, [] {
    if (gl3DForm) gl3DForm->StartCreate();
  });
}

IProjectWindowHost& View3dHost() { return ProjectWindowHost(); }

IReportWindow& View3dReportWindow() { return ReportWindow(); }
