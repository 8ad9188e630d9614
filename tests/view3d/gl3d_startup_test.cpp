// The 3D window as the planning program's start-up makes it: once, hidden,
// owned by the application, registered as the project windows' and the key
// hook's 3D window and among a language switch's windows, and set up a second
// time at the 3D palette's step, after the palette dialog is made.

#include "plan/plan_windows.h"
#include "platform/ui/application.h"
#include "profiledata/digit_edit.h"
#include "project/language_dependents.h"
#include "project/new_project_form.h"
#include "project/program_startup.h"
#include "report/report_form.h"
#include "platform/ui/button_group.h"
#include "tests/project/main_window_fixture.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/palette_dialog.h"
#include "view3d/view3d_registration.h"

#include <gtest/gtest.h>

namespace gl3d_startup_test {
namespace {

class View3dStartUp : public TMainWindowTest {
protected:
  void TearDown() override {
    for (int i = 0; i <= static_cast<int>(TStartupForm::NewProjectDialog); ++i)
      RegisterStartupForm(static_cast<TStartupForm>(i), {});
    for (TForm* f : {view3d_user::Window(context), static_cast<TForm*>(PropertyPalMakerForm),
                     static_cast<TForm*>(ReportEditorOf(context)),
                     static_cast<TForm*>(ProgramNewProjectDialog())})
      if (f) f->Free();
    TMainWindowTest::TearDown();
  }
};

TEST_F(View3dStartUp, MakesTheWindowOnceAndSetsItUpAgainAtThePalettesStep) {
  RegisterReportForm(context);
  RegisterView3dForms(context);
  // What the window's first set-up gave is changed before the palette's step.
  int made = 0;
  RegisterStartupForm(TStartupForm::View3d, [&] {
    MakeGl3DForm(context);
    ++made;
    view3d_user::Control<TDigitEdit>(*view3d_user::Window(context), "dStepXEdit").SetValueReal(0.5L);
  });
  StartPlanningProgram({}, context, 0);
  TForm* view = view3d_user::Window(context);
  ASSERT_NE(view, nullptr);
  auto& stepX = view3d_user::Control<TDigitEdit>(*view, "dStepXEdit");
  EXPECT_EQ(made, 1);
  EXPECT_EQ(view->Owner(), Application);
  EXPECT_FALSE(view->Visible());
  EXPECT_EQ(stepX.ValueReal(), 0.2L) << "set up again";
  EXPECT_EQ(&The3DViewWindow(context), dynamic_cast<I3DViewWindow*>(view));
  EXPECT_EQ(&context.Window3DKeys(), dynamic_cast<I3DWindowKeys*>(view));
  EXPECT_EQ(&context.LanguageDependents(), &View3dLanguageDependents());
  // The palette dialog, made at its step, hidden, with the library it made.
  ASSERT_NE(PropertyPalMakerForm, nullptr);
  EXPECT_EQ(PropertyPalMakerForm->Owner(), Application);
  EXPECT_FALSE(PropertyPalMakerForm->Visible());
  EXPECT_EQ(PropertyPalMakerForm->PalArray, std::vector<int32_t>{0});
  // The window's palette tab offers the library's one palette.
  EXPECT_EQ(view3d_user::Control<TButtonGroup>(*view, "PalButtonGroup").Count(), 1);

  // A language switch's set-up reaches the window; its release does not.
  stepX.SetValueReal(0.7L);
  context.LanguageDependents().FreeCreate();
  EXPECT_EQ(stepX.ValueReal(), 0.7L);
  context.LanguageDependents().StartCreate();
  EXPECT_EQ(stepX.ValueReal(), 0.2L);

  // Freed, it leaves the report windows as the switch's windows.
  view->Free();
  EXPECT_EQ(view3d_user::Window(context), nullptr);
  ASSERT_NE(ReportLanguageDependents(context), nullptr);
  EXPECT_EQ(&context.LanguageDependents(), ReportLanguageDependents(context));
  EXPECT_FALSE(context.Window3DKeys().Showing());
}

}  // namespace
}  // namespace gl3d_startup_test
