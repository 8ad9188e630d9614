#include "view3d/view3d_registration.h"

#include "platform/ui/application.h"
#include "project/planning_context.h"
#include "project/program_startup.h"
#include "report/report_form.h"
#include "view3d/gl3d_form.h"
#include "view3d/palette_dialog.h"
#include "view3d/slice_property_form.h"

namespace {

// The context's 3D window when it is this library's window (nullptr: none, or
// a stand-in).
Tgl3DForm* View3dWindow(const TPlanningContext& context) {
  return dynamic_cast<Tgl3DForm*>(context.View3DWindowSlot());
}

// Before a switch the report windows drop their state; after it the palette
// dialog and then the 3D window are set up again before them. The report
// windows are those of the context the 3D window was registered in.
class TView3dLanguageDependents final : public ILanguageDependents {
public:
  void FreeCreate() override {
    if (context) TReportLanguageDependents(*context).FreeCreate();
  }
  void StartCreate() override {
    if (PropertyPalMakerForm) PropertyPalMakerForm->StartCreate();
    if (context)
      if (Tgl3DForm* window = View3dWindow(*context)) window->StartCreate();
    if (context) TReportLanguageDependents(*context).StartCreate();
  }
  const TPlanningContext* context = nullptr;
};

TView3dLanguageDependents& View3dDependents() {
  static TView3dLanguageDependents dependents;
  return dependents;
}

}  // namespace

ILanguageDependents& View3dLanguageDependents() { return View3dDependents(); }

void RegisterView3dWindow(TPlanningContext& context, Tgl3DForm* window) {
  context.Set3DViewWindow(window);
  context.Set3DWindowKeys(window);
  View3dDependents().context = &context;
  context.SetLanguageDependents(&View3dLanguageDependents());
}

void UnregisterView3dWindow(TPlanningContext& context, Tgl3DForm* window) {
  const bool registered = context.View3DWindowSlot() == window || &context.Window3DKeys() == window;
  if (context.View3DWindowSlot() == window) context.Set3DViewWindow(nullptr);
  if (&context.Window3DKeys() == window) context.Set3DWindowKeys(nullptr);
  if (registered) {
    if (&context.LanguageDependents() == &View3dLanguageDependents()) {
      context.SetLanguageDependents(ReportLanguageDependents(context));
      View3dDependents().context = nullptr;
    }
  }
}

void MakeGl3DForm(TPlanningContext& context) {
  RegisterView3dWindow(context, TComponent::Create<Tgl3DForm>(Application, context));
}

void RegisterView3dForms(TPlanningContext& context) {
  RegisterStartupForm(TStartupForm::View3d, [&context] { MakeGl3DForm(context); });
  // The palette dialog is made (its set-up runs then) and set up once more,
  // then the 3D window takes its second set-up.
  RegisterStartupForm(TStartupForm::Palette3d, [&context] {
    if (!PropertyPalMakerForm) MakePropertyPalMakerForm();
    PropertyPalMakerForm->StartCreate();
    if (Tgl3DForm* window = View3dWindow(context)) window->StartCreate();
  });
  // The depth slices' dialog.
  RegisterStartupForm(TStartupForm::SliceProperties, [] {
    if (!SlicePropertyForm) MakeSlicePropertyForm();
  });
}

I3DWindowHost& View3dHost(const TPlanningContext& context) { return context.Window3DHost(); }

IReportWindow& View3dReportWindow(const TPlanningContext& context) { return ReportWindow(context); }
