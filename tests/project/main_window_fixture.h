#pragma once
// The planning program's main window in this process, as the start-up makes
// it, in a program folder of its own (a folder name with capitals and a blank,
// so that a settings name that changes the folder shows), with fake project
// windows and a fake 3D window.

#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "project/main_form.h"
#include "project/new_project_form.h"
#include "project/planning_context.h"
#include "project/vivira_settings.h"
#include "tests/project/project_window_commands_fake.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TMainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(runtime.isValid());
    programFolder = root.filePath(QStringLiteral("Program Files/Vandrel/"));
    ASSERT_TRUE(QDir().mkpath(programFolder));
    // The main window must be the application's main form (the MDI frame of
    // the project windows).
    if (Application->MainForm()) RecreateApplication();
    SetProgramFolder(programFolder);
    SetIpcRuntimeFolder(runtime.path());
    context.SetProjectWindowFactory(&factory);
    context.Set3DWindowKeys(&view3d);
    view3d.showing = false;
  }
  void TearDown() override {
    CloseMainWindow();
    Application->ReleaseHeldKeys();
    // The end of the program: the forms its start-up made go while the
    // context they took their places in still lives.
    RecreateApplication();
    SetIpcRuntimeFolder({});
    SetProgramFolder(QString());
  }

  // The program's main window: the application's main form.
  static TViviraMainForm* ProgramMainWindow() { return dynamic_cast<TViviraMainForm*>(Application->MainForm()); }
  // Step 3 of the start-up.
  TViviraMainForm& Start() { return CreateViviraMainWindow(context); }
  // The end of the program: the main window goes and writes its settings.
  void CloseMainWindow() {
    if (TViviraMainForm* main = ProgramMainWindow()) main->Free();
  }
  // The program's new-project dialog in the context, when the start-up made it
  // (asked while the test's own dialog, if any, is there).
  TNewProjectPropertyForm* ProgramNewProjectDialog() {
    return dynamic_cast<TNewProjectPropertyForm*>(&context.NewProjectDialog());
  }
  QString IniFile() const { return ViviraIniFileName(); }
  QByteArray IniBytes() const {
    QFile file(IniFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // A key message through the application's hook, as a key press gives it.
  static bool Key(WORD key, bool up = false, TShiftState shift = {}) {
    TKeyHookMessage message;
    message.KeyUp = up;
    message.Key = key;
    message.Shift = shift;
    return Application->HookKey(message, false);
  }

  QTemporaryDir root;
  QTemporaryDir runtime;
  QString programFolder;
  TFakeProjectWindowFactory factory;
  // The program's context: the main window takes its place in it.
  TPlanningContext context;
  TFake3DWindowKeys view3d;
};
