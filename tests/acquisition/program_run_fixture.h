// A test that runs the acquisition program in this process as main starts it
// (StartAcquisitionProgram): folders of its own with a survey folder
// "surveys/" in the program folder, and at its end the program, its start-up's
// long-lived dialogs and the dialog script gone, the folders left.
#pragma once

#include "acquisition/main_form.h"
#include "platform/ui/dialog_script.h"
#include "tests/acquisition/program_folders.h"
#include "tests/acquisition/startup_forms.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

class TProgramRunTest : public testing::Test, protected TProgramFolders {
protected:
  void SetUp() override {
    ASSERT_TRUE(EnterProgramFolders());
    data = program.path() + QStringLiteral("/surveys/");
    ASSERT_TRUE(QDir().mkpath(data));
  }
  void TearDown() override {
    if (MainWindow) MainWindow->Free();
    startup_forms::FreeStartupForms();
    TDialogScript::Reset();
    LeaveProgramFolders();
  }

  QString data;
};
