// The DXF export from a real project window (offscreen): the file and options
// dialogs answered by the test, as the main window's "to DXF" runs it.

#include "plan/dxf_export.h"
#include "plan/project_form.h"
#include "plan/property_export_dxf_form.h"
#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "project/main_form.h"
#include "project/new_project_form.h"
#include "project/program_startup.h"
#include "project/profile.h"
#include "project/project_windows.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/dxf_fixture.h"
#include "tests/project/context_forms.h"
#include "tests/project/main_window_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace dxf_export_window_test {

// A project window of an MDI frame, its project with one site of one profile
// (2 m along the base line, 5 m long) when asked for.
struct TWindowEnv {
  QTemporaryDir dir;
  TMdiFrameForm* frame = nullptr;
  TPlanningContext context;
  TProjectForm* window = nullptr;

  // The frame is the application's main form, as the main window is.
  explicit TWindowEnv(bool withSite = true) {
    Application->CreateForm(frame);
    window = TComponent::Create<TProjectForm>(frame, context);
    if (!withSite) return;
    TSite* site = window->Project()->GetSite(window->Project()->AddSite());
    record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(16);
    f.maxTrace = 500;
    f.incl.resize(500);
    f.FillRaw();
    const QString path = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("p.dezo"), f);
    site->AddProfile(new TProfile(path, site));
  }
  ~TWindowEnv() {
    frame->Free();
    // The options dialog the export made for the run goes before the context.
    if (TForm* dialog = FormOf(context.ExportDxfDialog())) dialog->Free();
  }
  TWindowEnv(const TWindowEnv&) = delete;
  TWindowEnv& operator=(const TWindowEnv&) = delete;

  QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
  // The main window drives the window through this interface.
  IProjectWindowCommands& Commands() { return *window; }
};

TEST(DxfExportWindow, MainWindowsCommandExportsWithTheDialogsAnswered) {
  TWindowEnv env;
  const QString path = env.Path(QStringLiteral("plan.dxf"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{path}});
  bool worked = false;
  TDialogScript::QueueModal([&](TForm& form) {
    auto* dialog = dynamic_cast<TPropertyExportDXFForm*>(&form);
    ASSERT_NE(dialog, nullptr);
    worked = true;
    // Filled from the site's base line (0, 0) - (10, 0) m.
    EXPECT_EQ(dialog->XAbsoluteDigitEdit->ValueReal(), 0);
    EXPECT_EQ(dialog->X2AbsoluteDigitEdit->ValueReal(), 10);
    EXPECT_EQ(dialog->VandrelProject, env.window->Project());
    dialog->cbGroupItems->SetItemIndex(dgNotGrouped);
    dialog->XAbsoluteDigitEdit->SetValueReal(100);
    dialog->YAbsoluteDigitEdit->SetValueReal(200);
    dialog->X2AbsoluteDigitEdit->SetValueReal(110);
    dialog->Y2AbsoluteDigitEdit->SetValueReal(200);
    dialog->OkButton->Click();
  });
  env.Commands().FileCommands().ExportToDXF();
  EXPECT_TRUE(worked);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[0].DefaultExt, QStringLiteral("dxf"));
  EXPECT_EQ(shown[1].Kind, dkModal);
  EXPECT_EQ(shown[1].Caption, QStringLiteral("Export to DXF"));

  const dxf_fixture::TDxfRead read = dxf_fixture::ReadWithEzdxf(path);
  ASSERT_EQ(read.ExitCode, 0) << read.Errors.toStdString();
  EXPECT_EQ(read.Counts(), (QStringList{"COUNT ENTITIES LINE 0 1", "COUNT ENTITIES LINE 1 1"}));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::vector<dxf_fixture::TDxfRecord> lines = dxf_fixture::OfType(dxf_fixture::ParseDxf(file.readAll()), "LINE");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[1].Real(10), 102, 1e-6);
  EXPECT_NEAR(lines[1].Real(21), 205, 1e-6);
}

TEST(DxfExportWindow, CancelInEitherDialogWritesNothing) {
  for (bool cancelFile : {true, false}) {
    SCOPED_TRACE(cancelFile ? "file dialog" : "options dialog");
    TDialogScript::Reset();
    TWindowEnv env;
    const QString path = env.Path(QStringLiteral("plan.dxf"));
    if (cancelFile) {
      TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
    } else {
      TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{path}});
      TDialogScript::QueueModal([](TForm& form) { dynamic_cast<TPropertyExportDXFForm&>(form).CancelButton->Click(); });
    }
    env.Commands().FileCommands().ExportToDXF();
    EXPECT_EQ(TDialogScript::Shown().size(), cancelFile ? 1u : 2u);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(env.dir.path()).entryList(QDir::Files), QStringList{"p.dezo"});
  }
}

TEST(DxfExportWindow, WithoutSitesOnlyTheMessage) {
  TWindowEnv env(false);
  TDialogScript::QueueAnswer(mrOk);
  env.Commands().FileCommands().ExportToDXF();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, dkMessageBox);
  EXPECT_EQ(shown[0].Text, QStringLiteral("The project has no sites."));
}

TEST(DxfExportWindow, SavedProjectStartsInItsDxfFolder) {
  TWindowEnv env;
  env.Commands().SetNewPrj(false);
  env.Commands().SetCaption(env.Path(QStringLiteral("survey.mpsgpr")));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  env.Commands().FileCommands().ExportToDXF();
  const QString folder = env.Path(QStringLiteral("survey/DXF/"));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(QDir(TDialogScript::Shown()[0].InitialFolder), QDir(folder));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A saved project's export that fails (a full disk) leaves none of the
// folders it made for the dialog; a project folder that was there stays.
TEST(DxfExportWindow, AFailedExportLeavesNoFolderBehind) {
  for (const bool projectFolderThere : {false, true}) {
    SCOPED_TRACE(projectFolderThere ? "the project folder there" : "no project folder");
    TDialogScript::Reset();
    TWindowEnv env;
    env.Commands().SetNewPrj(false);
    env.Commands().SetCaption(env.Path(QStringLiteral("survey.mpsgpr")));
    const QString projectFolder = env.Path(QStringLiteral("survey"));
    if (projectFolderThere) {
      ASSERT_TRUE(QDir().mkpath(projectFolder));
    }
    const QString path = env.Path(QStringLiteral("survey/DXF/plan.dxf"));
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{path}});
    TDialogScript::QueueModal([](TForm& form) { dynamic_cast<TPropertyExportDXFForm&>(form).OkButton->Click(); });
    TDialogScript::QueueAnswer(mrOk);
    {
      const TFileSizeLimit limit(64);
      env.Commands().FileCommands().ExportToDXF();
    }
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].Text, "The file " + path + " could not be written:\r\nCannot write file \"" + path +
                                 "\". " + QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_FALSE(QFileInfo::exists(env.Path(QStringLiteral("survey/DXF"))));
    EXPECT_EQ(QFileInfo(projectFolder).isDir(), projectFolderThere);
  }
}

// The window's Export To DXF action runs the export and is enabled only while
// the project has a site.
TEST(DxfExportWindow, ActionEnabledOnlyWithASite) {
  TWindowEnv env(false);
  auto* action = dynamic_cast<TAction*>(env.window->FindComponent(QStringLiteral("ExportToDXFAction")));
  ASSERT_NE(action, nullptr);
  env.window->UpdateAction();
  EXPECT_FALSE(action->Enabled());
  env.window->Project()->AddSite();
  env.window->UpdateAction();
  EXPECT_TRUE(action->Enabled());
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  action->Execute();
  EXPECT_EQ(TDialogScript::Shown().size(), 1u);
}

// The program's start-up, as main registers the plan's forms, in a program
// folder of its own.
class DxfExportStartUp : public TMainWindowTest {
protected:
  void TearDown() override {
    for (int i = 0; i <= static_cast<int>(TStartupForm::NewProjectDialog); ++i)
      RegisterStartupForm(static_cast<TStartupForm>(i), {});
    if (TForm* dialog = FormOf(context.ExportDxfDialog())) dialog->Free();
    TMainWindowTest::TearDown();
  }
};

// The start-up creates the options dialog once, with the other long-lived
// dialogs of its form list: after the lost-file dialogs, before the
// background measuring window.
TEST_F(DxfExportStartUp, OptionsDialogCreatedAtStartUp) {
  ASSERT_EQ(context.ExportDxfDialog(), nullptr);
  RegisterProjectForms(context);
  std::vector<bool> madeBefore;
  for (TStartupForm neighbour : {TStartupForm::LostFileDialogs, TStartupForm::BackgroundMeasuring})
    RegisterStartupForm(neighbour, [&] { madeBefore.push_back(context.ExportDxfDialog() != nullptr); });
  StartPlanningProgram({}, context, 0);
  EXPECT_EQ(madeBefore, (std::vector<bool>{false, true}));
  TPropertyExportDXFForm* dialog = FormOf<TPropertyExportDXFForm>(context.ExportDxfDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Owner(), Application);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_EQ(dialog->Caption(), QStringLiteral("Export to DXF"));
}

}  // namespace dxf_export_window_test
