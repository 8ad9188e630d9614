// The planning program's start-up in this process: the forms it makes and in
// which order, the endpoint bound, the command line's project kept for the
// first resize, and Create Project through the program's own new-project
// dialog.

#include "platform/ipc/endpoint.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/menus.h"
#include "project/new_project_form.h"
#include "project/program_startup.h"
#include "shell/splash_form.h"
#include "tests/project/main_window_fixture.h"
#include "tests/project/main_window_probe.h"
#include "tests/platform/refused_settings_files.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace program_startup_test {

class PlanningStartup : public TMainWindowTest {
protected:
  void TearDown() override {
    for (int i = 0; i <= static_cast<int>(TStartupForm::NewProjectDialog); ++i)
      RegisterStartupForm(static_cast<TStartupForm>(i), {});
    TMainWindowTest::TearDown();
  }
  static int Splashes() {
    int count = 0;
    for (int i = 0; i < Application->ComponentCount(); ++i)
      if (dynamic_cast<TSplashForm*>(Application->Components(i))) ++count;
    return count;
  }
};

TEST_F(PlanningStartup, FormsInTheirOrderTheSplashBetweenAndTheEndpointBound) {
  std::vector<std::string> made;
  // Registered out of order: they are made in the start-up's order.
  RegisterStartupForm(TStartupForm::GpsCoordinates, [&] { made.push_back("gps " + std::to_string(Splashes())); });
  RegisterStartupForm(TStartupForm::NewProjectDialog, [&] { made.push_back("new " + std::to_string(Splashes())); });
  RegisterStartupForm(TStartupForm::LostFileDialogs, [&] { made.push_back("lost " + std::to_string(Splashes())); });
  RegisterStartupForm(TStartupForm::View3d, [&] { made.push_back("3d " + std::to_string(Splashes())); });
  StartPlanningProgram({QStringLiteral("/surveys/p.mpsgpr")}, context, 0);
  ASSERT_NE(ProgramMainWindow(), nullptr);
  EXPECT_EQ(made, (std::vector<std::string>{"lost 1", "3d 1", "gps 1", "new 0"}))
      << "made while the splash is there; the new-project dialog after it is gone";
  EXPECT_EQ(Splashes(), 0);
  EXPECT_EQ(Application->Title(), QStringLiteral("Vandrel"));
  EXPECT_EQ(SplashProgram().ProductName, QStringLiteral("Vandrel"));
  EXPECT_FALSE(SplashProgram().Version.isEmpty()) << "the build embeds the program's version";
  EXPECT_TRUE(FindWindow(QStringLiteral("TViviraMainForm")));
  EXPECT_EQ(MainProbe(*ProgramMainWindow()).FileNameOpenProject, QStringLiteral("/surveys/p.mpsgpr"));
  EXPECT_EQ(ProgramNewProjectDialog(), nullptr) << "a registered maker replaces the program's dialog";
}

TEST_F(PlanningStartup, CreateProjectRunsTheProgramsNewProjectDialog) {
  StartPlanningProgram({}, context, 0);
  ASSERT_NE(ProgramNewProjectDialog(), nullptr);
  const QString projects = root.filePath(QStringLiteral("surveys/"));
  ASSERT_TRUE(QDir().mkpath(projects));
  ProgramMainWindow()->SetLastFolderPrj(projects);

  QString proposed;
  TDialogScript::QueueModal([&](TForm& shown) {
    auto& dialog = dynamic_cast<TNewProjectPropertyForm&>(shown);
    proposed = dialog.ProjectNameEdit->Text();
    dialog.ProjectNameEdit->SetText(QStringLiteral("bridge"));
    dialog.OkButton->Click();
  });
  MainProbe(*ProgramMainWindow()).CommandItems[static_cast<int>(TMainCommand::CreateProject)]->Click();
  EXPECT_EQ(proposed, QStringLiteral("project1"));
  ASSERT_EQ(factory.windows.size(), 1u);
  EXPECT_EQ(factory.Last().caption, projects + QStringLiteral("bridge.mpsgpr"));
  EXPECT_EQ(MainProbe(*ProgramMainWindow()).Settings.LastFolderDEZO, projects + QStringLiteral("bridge/"));
  EXPECT_TRUE(QDir(projects + QStringLiteral("bridge")).exists());

  // Cancelled: no window.
  TDialogScript::QueueModal([](TForm& shown) { dynamic_cast<TNewProjectPropertyForm&>(shown).CancelButton->Click(); });
  MainProbe(*ProgramMainWindow()).CommandItems[static_cast<int>(TMainCommand::CreateProject)]->Click();
  EXPECT_EQ(factory.windows.size(), 1u);
}

// A settings file that cannot be read: the start names it and says why, in
// the one box of the run, and the program leaves it as it was when it ends.
TEST_F(PlanningStartup, ASettingsFileThatCannotBeReadIsToldAtStartAndKeptAtTheEnd) {
  refused_settings_files::RunOverEachCase(
      IniFile(), [this] { StartPlanningProgram({}, context, 0); },
      [this] {
        CloseMainWindow();
        // The next start, as a new run of the program.
        RecreateApplication();
      });
}

}  // namespace program_startup_test
