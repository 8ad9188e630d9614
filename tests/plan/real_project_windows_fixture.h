#pragma once
// The planning program's main window with its real project windows (instead
// of the fakes most window tests use): the start of the tests in which the
// main window, its project windows and their dialogs work together.

#include "plan/project_form.h"
#include "platform/ui/dialog_script.h"
#include "project/main_form.h"
#include "project/vandrel_project.h"
#include "tests/project/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

class TRealProjectWindowsTest : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    TDialogScript::Reset();
    context.SetProjectWindowFactory(&real);
  }
  void TearDown() override {
    ForgetProjectChanges();
    TMainWindowTest::TearDown();
    TDialogScript::Reset();
  }
  // A project the test changed (a blank window's got its site) asks nobody
  // when the frame goes.
  static void ForgetProjectChanges() {
    if (!ProgramMainWindow()) return;
    for (IProjectWindowCommands* window : ProgramMainWindow()->ProjectWindows())
      if (window->Project()) window->Project()->isChange = false;
  }
  // A blank project window, as Create Project makes it before it has a name.
  static TProjectForm* NewWindow(TViviraMainForm& main) {
    main.CreateActionExecute(nullptr);
    auto* window = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
    EXPECT_NE(window, nullptr);
    return window;
  }

  // The texts of the message boxes shown since the dialog script was reset.
  static std::vector<QString> MessagesShown() {
    std::vector<QString> texts;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) texts.push_back(shown.Text);
    return texts;
  }

  TProjectFormFactory real;
};
