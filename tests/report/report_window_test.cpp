// The report editor with the planning program's real main window and project
// windows (offscreen): a new report shows the plan's picture and turns the
// Reports menu's first item into "&Restore"; a rectangle and a text saved under
// a chosen name give the report file and its picture, enter the project's
// report list once and the Reports menu; closed and reopened from the menu the
// report shows the same shapes; "Delete Report" removes both files and the
// list entry; a language switch frees and remakes the editor and re-texts the
// report windows.

#include "plan/background_properties.h"
#include "plan/project_form.h"
#include "plan/project_panel.h"
#include "plan/property_panel.h"
#include "platform/ipc/copy_data.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/actions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "project/language_dependents.h"
#include "project/languages.h"
#include "project/main_form.h"
#include "project/new_project_form.h"
#include "project/project_windows.h"
#include "project/vandrel_project.h"
#include "report/report_file.h"
#include "report/measure_back_bmp_form.h"
#include "report/property_shape_frame.h"
#include "report/report_form.h"
#include "report/shape_property_form.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/project/context_forms.h"
#include "tests/project/main_window_fixture.h"
#include "tests/project/main_window_probe.h"
#include "tests/report/measure_back_bmp_form_view.h"
#include "tests/report/report_form_view.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/support/fallback_folders_in.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace report_window_test {
namespace {

constexpr int kReportRussian = 25;

// What the report windows show of their interface texts, and their
// character sets (editor, default-properties dialog, background dialog).
struct TShownTexts {
  QString title, close, printHint, root, properties, pen, background, ok;
  std::vector<int> charsets;
  bool operator==(const TShownTexts&) const = default;
};
void PrintTo(const TShownTexts& t, std::ostream* os) {
  *os << QStringList{t.title, t.close, t.printHint, t.root, t.properties, t.pen, t.background, t.ok}
             .join(QStringLiteral(" | "))
             .toStdString();
  for (int c : t.charsets) *os << ' ' << c;
}

class ReportWithProjectWindow : public TRealProjectWindowsTest {
protected:
  void TearDown() override {
    if (TReportForm* editor = ReportEditorOf(context)) {
      TReportFormView(*editor).State().isChange = false;
      editor->Free();
    }
    if (TForm* dialog = FormOf(context.ShapePropertyDialog())) dialog->Free();
    if (TForm* dialog = FormOf(context.MeasureBackBMPDialog())) dialog->Free();
    ForgetProjectChanges();
    TMainWindowTest::TearDown();
    SetResourceLanguage(EnglishLocaleId);
    TDialogScript::Reset();
  }
  TProjectForm* StartWithProjectWindow() {
    TViviraMainForm& main = Start();
    MakeReportForm(context);
    main.Show();
    return NewWindow(main);
  }
  // The Reports menu's entries after its first item (the saved reports).
  static QStringList ListedReports(TProjectForm& window) {
    QStringList names;
    TMenuItem* reports = FormProbe(window).ReportsMenu;
    for (int i = 0; i < reports->Count(); ++i)
      if (reports->Items(i)->GroupIndex() == 11) names << reports->Items(i)->Caption();
    return names;
  }

};

TEST_F(ReportWithProjectWindow, ANewReportIsSavedListedReopenedAndDeleted) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TVandrelProject* project = window->Project();
  ASSERT_NE(project, nullptr);
  project->isChange = false;

  window->NewReportActionExecute(nullptr);
  TReportForm& report = *ReportEditorOf(context);
  const TReportFormView view(report);
  ASSERT_TRUE(report.Visible());
  EXPECT_EQ(report.Owner_UnitForm(), window);
  EXPECT_TRUE(report.Caption().startsWith(QStringLiteral("Report")));
  EXPECT_EQ(FormProbe(*window).ReportsMenu->Items(0)->Caption(), QStringLiteral("&Restore"));
  EXPECT_EQ(FormProbe(*window).NewReportAction->Hint(), QStringLiteral("Restore report"));
  // The editor shows the plan as the window draws it.
  TBitmap plan;
  window->PlanPicture(plan);
  ASSERT_FALSE(plan.Empty());
  TBitmap& shown = *view.ImageBMP()->Picture();
  ASSERT_EQ(shown.Width(), plan.Width());
  ASSERT_EQ(shown.Height(), plan.Height());
  int differing = 0, drawn = 0;
  for (int y = 0; y < plan.Height(); y += 3)
    for (int x = 0; x < plan.Width(); x += 3) {
      const TColor c = plan.Canvas()->Pixels(x, y);
      if (c != clWhite) ++drawn;
      if (shown.Canvas()->Pixels(x, y) != c) ++differing;
    }
  EXPECT_GT(drawn, 0) << "the plan shows its axes";
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(view.ImageBMP()->Width(), plan.Width());

  report.ChooseTool(shpRectangle);
  SendMouse(*view.ImageBMP(), maPress, mbLeft, true, false, 60, 40);
  SendMouse(*view.ImageBMP(), maMove, mbLeft, true, false, 100, 70);
  SendMouse(*view.ImageBMP(), maRelease, mbLeft, false, false, 100, 70);
  report.ChooseTool(shpText);
  SendMouse(*view.ImageBMP(), maPress, mbLeft, true, false, 150, 90);
  SendMouse(*view.ImageBMP(), maRelease, mbLeft, false, false, 150, 90);
  ASSERT_EQ(report.ShapeCount(), 2);
  const TShapeRec rectangle = report.ShapeAt(0)->ShapeRec;

  const QString target = root.filePath(QStringLiteral("plan survey.mpreport"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  view.Button(rbSaveReport)->Click();
  ASSERT_TRUE(QFileInfo::exists(target));
  ASSERT_TRUE(QFileInfo::exists(ReportPictureName(target)));
  EXPECT_EQ(project->SaveReports, QStringList{target});
  EXPECT_TRUE(project->isChange);
  EXPECT_EQ(ListedReports(*window), QStringList{target});

  // Saved again: written in place, listed once.
  TDialogScript::Reset();
  project->isChange = false;
  view.Button(rbSaveReport)->Click();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(project->SaveReports, QStringList{target});
  EXPECT_FALSE(project->isChange);

  view.CloseButton()->Click();
  Application->ProcessMessages();
  EXPECT_FALSE(report.Visible());
  EXPECT_EQ(report.Owner_UnitForm(), nullptr);
  EXPECT_EQ(FormProbe(*window).ReportsMenu->Items(0)->Caption(), QStringLiteral("&New"));
  EXPECT_EQ(FormProbe(*window).NewReportAction->Hint(), QStringLiteral("New report"));

  // Reopened from the menu: the same shapes.
  report.ClearShapesMod();
  TMenuItem* listed = nullptr;
  for (int i = 0; i < FormProbe(*window).ReportsMenu->Count(); ++i)
    if (FormProbe(*window).ReportsMenu->Items(i)->GroupIndex() == 11) listed = FormProbe(*window).ReportsMenu->Items(i);
  ASSERT_NE(listed, nullptr);
  listed->Click();
  ASSERT_TRUE(report.Visible());
  EXPECT_EQ(report.Caption(), target);
  ASSERT_EQ(report.ShapeCount(), 2);
  EXPECT_EQ(report.ShapeAt(0)->Shape(), stRectangle);
  EXPECT_EQ(report.ShapeAt(0)->ShapeRec.Lm, rectangle.Lm);
  EXPECT_EQ(report.ShapeAt(0)->ShapeRec.Rm, rectangle.Rm);
  EXPECT_EQ(report.ShapeAt(0)->Width(), 10 + 40);
  EXPECT_EQ(report.ShapeAt(1)->Shape(), stText);
  EXPECT_EQ(report.ShapeAt(1)->ShapeRec.FontStroka, QStringLiteral("Text"));

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  view.Button(rbDeleteReport)->Click();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Delete Report %1?").arg(target));
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_FALSE(QFileInfo::exists(ReportPictureName(target)));
  EXPECT_TRUE(project->SaveReports.isEmpty());
  EXPECT_TRUE(ListedReports(*window).isEmpty());
  EXPECT_TRUE(project->isChange);
  EXPECT_FALSE(report.Visible());
  EXPECT_EQ(report.Caption(), QStringLiteral("Report1"));
  EXPECT_EQ(report.ShapeCount(), 0);
}

// "Delete Report" in the editor of a saved project's report takes the report
// out of the project file at once, as the project panel's and the 3D
// window's deletes do: once the report is gone, no project file names it,
// and the project has nothing left to save. A report whose picture this
// program may not delete (read only in part) is told, and stays: its file,
// its picture, its entry and the editor showing it.
TEST_F(ReportWithProjectWindow, DeletingASavedProjectsReportTakesItOutOfTheProjectFileAtOnce) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  TVandrelProject* project = window->Project();
  const QString projectFile = root.filePath(QStringLiteral("survey.mpsgpr"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{projectFile}});
  main.ExecuteCommand(TMainCommand::SaveProjectAs, &main);
  ASSERT_TRUE(QFileInfo::exists(projectFile));

  for (const bool pictureHeldInPart : {true, false}) {
    SCOPED_TRACE(pictureHeldInPart ? "its picture read in part" : "deleted");
    TDialogScript::Reset();
    window->NewReportActionExecute(nullptr);
    TReportForm& report = *ReportEditorOf(context);
    const TReportFormView view(report);
    report.ChooseTool(shpRectangle);
    SendMouse(*view.ImageBMP(), maPress, mbLeft, true, false, 60, 40);
    SendMouse(*view.ImageBMP(), maRelease, mbLeft, false, false, 100, 70);
    const QString target = root.filePath(pictureHeldInPart ? QStringLiteral("held survey.mpreport")
                                                           : QStringLiteral("plan survey.mpreport"));
    TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
    view.Button(rbSaveReport)->Click();
    ASSERT_TRUE(QFileInfo::exists(target));
    main.ExecuteCommand(TMainCommand::SaveProject, &main);
    const auto projectLines = [&projectFile] {
      QFile file(projectFile);
      const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
          .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    ASSERT_TRUE(projectLines().contains("REPORT=" + target));
    ASSERT_FALSE(project->isChange);
    const QString picture = ReportPictureName(target);
    ASSERT_TRUE(QFileInfo::exists(picture));

    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    if (pictureHeldInPart) {
      NoteFileHeldInPart(picture);
      TDialogScript::QueueAnswer(mrOk);
      view.Button(rbDeleteReport)->Click();
      Application->ProcessMessages();
      EXPECT_EQ(TDialogScript::Pending(), 0);
      ASSERT_EQ(TDialogScript::Shown().size(), 2u);
      EXPECT_EQ(TDialogScript::Shown()[1].Text, QStringLiteral("\"%1\" was not replaced: this program read only a part "
                                                               "of it, and what it did not read would be lost.")
                                                    .arg(picture));
      EXPECT_TRUE(QFileInfo::exists(target));
      EXPECT_TRUE(QFileInfo::exists(picture));
      EXPECT_TRUE(projectLines().contains("REPORT=" + target));
      EXPECT_EQ(ListedReports(*window), QStringList{target});
      EXPECT_TRUE(report.Visible());
      EXPECT_EQ(report.Caption(), target);
      EXPECT_EQ(report.ShapeCount(), 1);
      // The next round's report goes in its place.
      project->SaveReports.clear();
      report.Close();
      Application->ProcessMessages();
      continue;
    }
    view.Button(rbDeleteReport)->Click();
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(picture));
    const QStringList lines = projectLines();
    EXPECT_FALSE(lines.filter(QStringLiteral("REPORT=")).size() > 0) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("[REPORTS]"))) << "the project file is whole";
    EXPECT_FALSE(project->isChange) << "nothing left to save";
    EXPECT_TRUE(ListedReports(*window).isEmpty());
  }
}

// Open Report while the editor holds a changed report: the project panel's
// Open Report and the editor's own Open button ask first, as the editor's
// close does. Cancel keeps the report open and changed; No opens the other
// report and leaves the changed one's file as it was; Yes writes the changes
// to its file, then opens the other.
TEST_F(ReportWithProjectWindow, OpenReportAsksAboutTheChangedReportFirst) {
  // The project panel as the program registers it, for this test only.
  RegisterProjectAndBaseLinePanels();
  struct TPanelsGo {
    ~TPanelsGo() {
      for (TPanelKind kind : {TPanelKind::Project, TPanelKind::BaseLine}) RegisterPanelMaker(kind, nullptr);
    }
  } panelsGo;
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TVandrelProject* project = window->Project();
  ASSERT_NE(project, nullptr);
  window->NewReportActionExecute(nullptr);
  TReportForm& report = *ReportEditorOf(context);
  const TReportFormView view(report);
  const auto place = [&](int x, int y) {
    report.ChooseTool(shpRectangle);
    SendMouse(*view.ImageBMP(), maPress, mbLeft, true, false, x, y);
    SendMouse(*view.ImageBMP(), maRelease, mbLeft, false, false, x, y);
  };
  // The report being edited, saved with one shape, and another of two.
  const QString other = root.filePath(QStringLiteral("other.mpreport"));
  place(20, 20);
  place(60, 20);
  TDialogScript::QueueFiles({{}, std::vector<QString>{other}});
  ASSERT_TRUE(report.SaveReport(false));
  report.ClearShapesMod();
  report.SetCaption(QStringLiteral("Report2"));
  place(20, 20);
  const QString edited = root.filePath(QStringLiteral("edited.mpreport"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{edited}});
  ASSERT_TRUE(report.SaveReport(false));
  ASSERT_EQ(project->SaveReports, (QStringList{other, edited}));
  QFile editedFile(edited);
  ASSERT_TRUE(editedFile.open(QIODevice::ReadOnly));
  const QByteArray editedBytes = editedFile.readAll();
  editedFile.close();
  const auto shapesIn = [](const QString& file) {
    const TReportLoad read = LoadReportFile(file);
    return read.Status == rlLoaded ? static_cast<int>(read.Shapes.size()) : -1;
  };

  const struct {
    const char* way;
    bool panel;  // the project panel's Open Report, else the editor's Open button
  } ways[] = {{"the project panel's Open Report", true}, {"the editor's Open button", false}};
  const struct {
    const char* what;
    int answer;
  } answers[] = {{"Cancel", mrCancel}, {"No", mrNo}, {"Yes", mrYes}};
  for (const auto& w : ways) {
    for (const auto& a : answers) {
      SCOPED_TRACE(std::string(w.way) + ", " + a.what);
      // The edited report, changed by a second shape.
      TDialogScript::Reset();
      TReportFormView(report).State().isChange = false;
      ASSERT_TRUE(report.LoadReport(edited));
      if (!report.Visible()) report.Show();
      ASSERT_EQ(report.ShapeCount(), 1);
      place(100, 60);
      ASSERT_TRUE(report.Changed());
      ASSERT_EQ(shapesIn(edited), 1);

      TDialogScript::Reset();
      TDialogScript::QueueAnswer(a.answer);
      if (w.panel) {
        window->ShowProjectFrame();
        auto* panel = dynamic_cast<TProjectPropertyFrame*>(FormProbe(*window).curFrame);
        ASSERT_NE(panel, nullptr);
        TTreeNode* root = panel->TreeViewReport->Items()->GetFirstNode();
        ASSERT_NE(root, nullptr);
        TTreeNode* entry = nullptr;
        for (int i = 0; i < root->Count(); ++i)
          if (root->Item(i)->Text() == other) entry = root->Item(i);
        ASSERT_NE(entry, nullptr);
        panel->TreeViewReport->SetSelected(entry);
        panel->UpdateTreeActions();
        panel->TreeOpenReportAction->Execute();
      } else {
        if (a.answer != mrCancel) TDialogScript::QueueFiles({{}, std::vector<QString>{other}});
        view.Button(rbOpenReport)->Click();
      }
      Application->ProcessMessages();
      EXPECT_EQ(TDialogScript::Pending(), 0);
      const std::vector<TShownDialog> shown = TDialogScript::Shown();
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown[0].Kind, dkMessageBox);
      EXPECT_EQ(shown[0].Text, QStringLiteral("Report was changed.\r\nSave report?"));
      EXPECT_EQ(shown[0].Buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel}));
      EXPECT_EQ(shown.size(), a.answer == mrCancel || w.panel ? 1u : 2u) << "the open dialog follows the answer";
      EXPECT_TRUE(report.Visible());
      if (a.answer == mrCancel) {
        EXPECT_EQ(report.Caption(), edited);
        EXPECT_EQ(report.ShapeCount(), 2);
        EXPECT_TRUE(report.Changed());
      } else {
        EXPECT_EQ(report.Caption(), other);
        EXPECT_EQ(report.ShapeCount(), 2);
        EXPECT_FALSE(report.Changed());
      }
      EXPECT_EQ(shapesIn(edited), a.answer == mrYes ? 2 : 1) << "the edited report's file";
      EXPECT_EQ(shapesIn(other), 2);
      // The edited report's file as it was, for the next round.
      QFile restored(edited);
      ASSERT_TRUE(restored.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(restored.write(editedBytes), editedBytes.size());
    }
  }
}

// Two projects made one after the other: a report of the first is proposed,
// counted and saved in the first project's own REPORTS folder, not in the
// folder the second project's creation left as the last one.
TEST_F(ReportWithProjectWindow, AReportIsProposedInItsOwnProjectsReportsFolder) {
  TViviraMainForm& main = Start();
  MakeReportForm(context);
  main.Show();
  const QString north = root.filePath(QStringLiteral("north/"));
  const QString south = root.filePath(QStringLiteral("south/"));
  ASSERT_TRUE(QDir().mkpath(north));
  ASSERT_TRUE(QDir().mkpath(south));
  std::unique_ptr<TNewProjectPropertyForm> dialog = std::make_unique<TNewProjectPropertyForm>(nullptr, context);
  context.SetNewProjectDialog(dialog.get());
  const auto create = [&](const QString& folder) {
    main.SetLastFolderPrj(folder);
    TDialogScript::QueueModal([](TForm& form) { form.SetModalResult(mrOk); });
    main.ExecuteCommand(TMainCommand::CreateProject, &main);
    Application->ProcessMessages();
    return dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
  };
  TProjectForm* first = create(north);
  ASSERT_NE(first, nullptr);
  TProjectForm* second = create(south);
  ASSERT_NE(second, nullptr);
  context.SetNewProjectDialog(nullptr);
  ASSERT_NE(first, second);
  const QString firstReports = ChangeFileExt(first->Caption(), QString()) + QStringLiteral("/REPORTS/");
  ASSERT_FALSE(QDir::cleanPath(main.LastFolderReport()).startsWith(QDir::cleanPath(north)))
      << main.LastFolderReport().toStdString();
  // One report is there already: the new one is numbered after it.
  ASSERT_TRUE(QDir().mkpath(firstReports));
  QFile existing(firstReports + QStringLiteral("old.mpreport"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();

  first->NewReportActionExecute(nullptr);
  TReportForm& report = *ReportEditorOf(context);
  const TReportFormView view(report);
  EXPECT_EQ(report.Caption(), QStringLiteral("Report2"));
  const QString target = firstReports + QStringLiteral("Report2.mpreport");
  TDialogScript::Reset();
  TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
  view.Button(rbSaveReport)->Click();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(QDir::cleanPath(shown[0].InitialFolder), QDir::cleanPath(firstReports));
  EXPECT_EQ(shown[0].FileName, QStringLiteral("Report2"));
  EXPECT_EQ(first->Project()->SaveReports, QStringList{target});
  EXPECT_TRUE(second->Project()->SaveReports.isEmpty());
}

// The keys of the Project menu as a user presses them, through the window's
// short cuts: Ctrl+N, Ctrl+S and Ctrl+O keep working while projects are made,
// closed, opened again and the language switched, and Qt never finds a key
// claimed twice.
TEST_F(ReportWithProjectWindow, ProjectKeysWorkThroughClosedAndReopenedProjectsAndALanguageSwitch) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
  TViviraMainForm& main = Start();
  MakeReportForm(context);
  main.Show();
  const QString folder = root.filePath(QStringLiteral("projects/"));
  ASSERT_TRUE(QDir().mkpath(folder));
  main.SetLastFolderPrj(folder);
  std::unique_ptr<TNewProjectPropertyForm> dialog = std::make_unique<TNewProjectPropertyForm>(nullptr, context);
  context.SetNewProjectDialog(dialog.get());
  const auto press = [&main](WORD key) {
    SendWindowKey(main, key, TShiftState{ssCtrl});
    Application->ProcessMessages();
  };
  const auto closeAll = [&main] {
    for (IProjectWindowCommands* window : main.ProjectWindows()) {
      window->Project()->isChange = false;
      dynamic_cast<TForm*>(window)->Close();
    }
    Application->ProcessMessages();
    ASSERT_TRUE(main.ProjectWindows().empty());
  };
  // Made with Ctrl+N and saved with Ctrl+S.
  TDialogScript::QueueModal([](TForm& form) { form.SetModalResult(mrOk); });
  press('N');
  ASSERT_EQ(main.ProjectWindows().size(), 1u);
  const QString file = main.ProjectWindows()[0]->Caption();
  main.ProjectWindows()[0]->Project()->isChange = true;
  press('S');
  ASSERT_TRUE(QFileInfo::exists(file));
  closeAll();
  // Opened again, twice, with Ctrl+O.
  for (int round = 0; round < 2; ++round) {
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{file}});
    press('O');
    ASSERT_EQ(main.ProjectWindows().size(), 1u) << round;
    EXPECT_EQ(main.ProjectWindows()[0]->Caption(), file);
    closeAll();
  }
  // Another language, then both keys once more: each shows its dialog.
  {
    TMemIniFile module(LanguageModuleFileName(kReportRussian));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("SMainLanguages"), QStringLiteral("Языки"));
    module.UpdateFile();
  }
  MainProbe(main).LanguageMenu[static_cast<size_t>(LanguageItemIndex(kReportRussian))]->Click();
  Application->ProcessMessages();
  ASSERT_EQ(MainProbe(main).Language, kReportRussian);
  TDialogScript::Reset();
  TDialogScript::QueueModal([](TForm& form) { form.SetModalResult(mrCancel); });
  press('N');
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  press('O');
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Kind, dkModal);
  EXPECT_EQ(shown[1].Kind, dkOpenFile);
  context.SetNewProjectDialog(nullptr);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.filter(QStringLiteral("Ambiguous")).isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// A language switch rebuilds the program's windows around it: the main window
// frees the editor's contents before and makes them anew after, through the
// language dependents the editor registered, so the editor comes back empty,
// registered and working.
TEST_F(ReportWithProjectWindow, ALanguageSwitchFreesAndRecreatesTheEditor) {
  TViviraMainForm& main = Start();
  TReportForm& editor = *MakeReportForm(context);
  ASSERT_EQ(context.ReportEditor(), &editor);
  ASSERT_EQ(&context.LanguageDependents(), ReportLanguageDependents(context));
  main.Show();
  editor.ChooseTool(shpRectangle);
  ASSERT_NE(editor.CreateShape(20, 20), nullptr);
  editor.ChooseTool(shpEllipse);
  ASSERT_NE(editor.CreateShape(60, 20), nullptr);
  editor.ZoomIn();
  ASSERT_EQ(TReportFormView(editor).TreeView()->Items()->Count(), 3);
  // A language whose texts lie beside the program.
  {
    TMemIniFile module(LanguageModuleFileName(kReportRussian));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("SMainLanguages"), QStringLiteral("Языки"));
    module.UpdateFile();
  }
  TMenuItem* russian = MainProbe(main).LanguageMenu[static_cast<size_t>(LanguageItemIndex(kReportRussian))];
  ASSERT_TRUE(russian->Enabled());
  russian->Click();
  Application->ProcessMessages();
  ASSERT_EQ(MainProbe(main).Language, kReportRussian);
  EXPECT_EQ(&ReportWindow(context), static_cast<IReportWindow*>(&editor));
  EXPECT_EQ(editor.ShapeCount(), 0);
  EXPECT_EQ(editor.KMashtab(), 1.0L);
  EXPECT_EQ(TReportFormView(editor).State().CurTypeShape, shpMove);
  ASSERT_EQ(TReportFormView(editor).TreeView()->Items()->Count(), 1);
  editor.ChooseTool(shpEllipse);
  TShapeMod* shape = editor.CreateShape(30, 30);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(TReportFormView(editor).MoveShape(), shape);
  EXPECT_NE(TReportFormView(editor).ShapeModSizeAll()->ModSize(smsRight), nullptr);
}

// After a switch the report windows speak the chosen language, in its
// character set: the editor's title, "Close", hints, tree root, its dialogs
// and the panels it makes; the default-properties dialog; the background
// dialog. A language without its module changes none of it.
TEST_F(ReportWithProjectWindow, ASwitchRetextsTheReportWindows) {
  TViviraMainForm& main = Start();
  MakeReportForm(context);
  if (!context.ShapePropertyDialog()) MakeShapePropertyForm(context);
  if (!context.MeasureBackBMPDialog()) MakeMeasureBackBMPForm(context);
  main.Show();
  TReportForm& report = *ReportEditorOf(context);
  const TReportFormView view(report);
  TShapePropertyForm& shapeProperties = *FormOf<TShapePropertyForm>(context.ShapePropertyDialog());
  TMeasureBackBMPForm& measure = *FormOf<TMeasureBackBMPForm>(context.MeasureBackBMPDialog());
  TMenuItem* russian = MainProbe(main).LanguageMenu[static_cast<size_t>(LanguageItemIndex(kReportRussian))];
  const auto shown = [&] {
    return TShownTexts{report.Caption(),
                  view.CloseButton()->Caption(),
                  view.Button(rbPrint)->Hint(),
                  report.RootNode() ? report.RootNode()->Text() : QString(),
                  shapeProperties.Caption(),
                  shapeProperties.PenGroup->Caption(),
                  measure.Caption(),
                  TMeasureBackBMPFormView(measure).OkButton()->Caption(),
                  {report.Font()->Charset(), shapeProperties.Font()->Charset(),
                   measure.Font()->Charset()}};
  };
  const TShownTexts english{"Report1", "Close", "Print", "Report", "Property graphic objects", "Pen",
                       "Background Properties", "Ok", {1, 1, 1}};
  ASSERT_EQ(shown(), english);

  TDialogScript::QueueAnswer(mrOk);
  russian->Click();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u) << "the missing module is reported";
  EXPECT_EQ(shown(), english);
  TDialogScript::Reset();

  {
    TMemIniFile module(LanguageModuleFileName(kReportRussian));
    const std::pair<const char*, const char*> texts[] = {
        {"SFirstReportTitle", "Отчёт1"},
        {"SReportClose", "Закрыть"},
        {"SReportPrintHint", "Печать"},
        {"SReportRootNode", "Отчёт"},
        {"SShapePropertyCaption", "Свойства графических объектов"},
        {"SReportPen", "Перо"},
        {"SBackgroundPropertiesCaption", "Свойства фона"},
        {"SReportOk", "Ок"},
        {"SShapePanelRectangle", "Свойства ПРЯМОУГОЛЬНИКА"},
        {"SSaveVandrelReport", "Сохранить отчёт"},
        {"SReportFileFilter", "Отчёт|*.mpreport|Все|*.*"},
    };
    for (const auto& [name, text] : texts)
      module.WriteString(QStringLiteral("Strings"), QString::fromLatin1(name), QString::fromUtf8(text));
    module.UpdateFile();
  }
  russian->Click();
  Application->ProcessMessages();
  ASSERT_EQ(MainProbe(main).Language, kReportRussian);
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(shown(), (TShownTexts{"Отчёт1", "Закрыть", "Печать", "Отчёт", "Свойства графических объектов", "Перо",
                             "Свойства фона", "Ок", {204, 204, 204}}));

  // What the user meets next: a shape's panel and the save dialog.
  report.ChooseTool(shpRectangle);
  ASSERT_NE(report.CreateShape(40, 40), nullptr);
  auto* panel = dynamic_cast<TPropertyShapeFrame*>(report.PropertyPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->TitleLabel->Caption(), QStringLiteral("Свойства ПРЯМОУГОЛЬНИКА"));
  EXPECT_EQ(panel->PenGroup->Caption(), QStringLiteral("Перо"));
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(report.SaveReport(false));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Title, QStringLiteral("Сохранить отчёт"));
  EXPECT_EQ(TDialogScript::Shown()[0].Filter, QStringLiteral("Отчёт|*.mpreport|Все|*.*"));
  EXPECT_EQ(TDialogScript::Shown()[0].FileName, QStringLiteral("Отчёт1"));

  // Told by the acquisition program, the windows change language without
  // being made anew: a report with a name of its own keeps it.
  const QString named = root.filePath(QStringLiteral("survey.mpreport"));
  report.SetCaption(named);
  WriteLanguageFile(EnglishLocaleId);
  main.WMCopyData(400, CopyDataTextBytes(QStringLiteral("1033")));
  ASSERT_EQ(MainProbe(main).Language, EnglishLocaleId);
  EXPECT_EQ(report.Caption(), named);
  EXPECT_EQ(report.ShapeCount(), 1);
  EXPECT_EQ(view.CloseButton()->Caption(), QStringLiteral("Close"));
  EXPECT_EQ(shapeProperties.Caption(), QStringLiteral("Property graphic objects"));
  view.State().isChange = false;
}

// Freed, the editor leaves neither registration behind.
TEST_F(ReportWithProjectWindow, AFreedEditorIsNoLongerReached) {
  Start();
  MakeReportForm(context)->Free();
  EXPECT_EQ(context.ReportEditor(), nullptr);
  EXPECT_EQ(ReportLanguageDependents(context), nullptr);
  EXPECT_EQ(ReportWindow(context).Owner_UnitForm(), nullptr);
  EXPECT_FALSE(ReportWindow(context).LoadReport(QStringLiteral("anything.mpreport")));
  context.LanguageDependents().FreeCreate();
  context.LanguageDependents().StartCreate();
}

TEST_F(ReportWithProjectWindow, TheEditorAndBackgroundPropertiesOpenCentredOnTheMainWindowThenWhereTheyWereLeft) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  main.SetBounds(200, 100, 1200, 800);
  const auto middle = [](const TForm& f) {
    return std::vector<int>{f.Left() + f.Width() / 2, f.Top() + f.Height() / 2};
  };
  const std::vector<int> mainMiddle{200 + 1200 / 2, 100 + 800 / 2};

  // The editor: centred the first time; moved by the user, closed, and
  // opened again (the main window moved meanwhile), where it was left.
  window->NewReportActionExecute(nullptr);
  TReportForm& report = *ReportEditorOf(context);
  ASSERT_TRUE(report.Visible());
  const std::vector<int> shown = middle(report);
  EXPECT_NEAR(shown[0], mainMiddle[0], 1);
  EXPECT_NEAR(shown[1], mainMiddle[1], 1);
  report.SetBounds(30, 40, report.Width(), report.Height());
  report.Close();
  main.SetBounds(300, 150, 1200, 800);
  window->NewReportActionExecute(nullptr);
  EXPECT_EQ((std::vector<int>{report.Left(), report.Top()}), (std::vector<int>{30, 40}));
  report.Close();

  // Background Properties, the same way.
  MakeMeasureBackBMPForm(context);
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(300, 200);
  TBackgroundRequest request;
  request.Picture = &picture;
  std::vector<std::vector<int>> places;
  for (int opening = 0; opening < 2; ++opening) {
    TDialogScript::QueueModal([&](TForm& dialog) {
      places.push_back(opening == 0 ? middle(dialog) : std::vector<int>{dialog.Left(), dialog.Top()});
      if (opening == 0) dialog.SetBounds(20, 30, dialog.Width(), dialog.Height());
      dialog.SetModalResult(mrCancel);
    });
    EXPECT_EQ(context.BackgroundDialog()->Execute(request), nullptr);
  }
  ASSERT_EQ(places.size(), 2u);
  EXPECT_NEAR(places[0][0], 300 + 1200 / 2, 1);
  EXPECT_NEAR(places[0][1], 150 + 800 / 2, 1);
  EXPECT_EQ(places[1], (std::vector<int>{20, 30}));
}


// ---- a changed report at the program's close, Close Project and a signal ------------------

// How the report's question is answered at a close: the main window's close
// (the window manager's close box) or Close Project of the report's project
// window, for a report never saved or one saved and changed since.
struct TReportCloseCase {
  const char* name;
  bool mainWindow;  // false: Close Project
  bool savedBefore;
  int answer;  // to "Report was changed. Save report?"
  // After Yes, the save dialog of a report never saved is cancelled.
  bool dialogCancelled = false;
};

void PrintTo(const TReportCloseCase& c, std::ostream* os) { *os << c.name; }

class ReportWithShapes : public ReportWithProjectWindow {
protected:
  // A shape of `tool` drawn by dragging the mouse over the picture.
  static void Draw(TReportForm& report, TTypeShape tool, int x, int y) {
    const TReportFormView view(report);
    report.ChooseTool(tool);
    SendMouse(*view.ImageBMP(), maPress, mbLeft, true, false, x, y);
    SendMouse(*view.ImageBMP(), maMove, mbLeft, true, false, x + 40, y + 30);
    SendMouse(*view.ImageBMP(), maRelease, mbLeft, false, false, x + 40, y + 30);
    report.ChooseTool(shpMove);
  }
  // The shapes' kinds of a report file as read back.
  static std::vector<TShapeModType> ShapesInFile(const QString& file) {
    std::vector<TShapeModType> kinds;
    for (const TReportShape& shape : LoadReportFile(file).Shapes) kinds.push_back(shape.ShapeRec.ShapeType);
    return kinds;
  }
  // The report files anywhere under the test's folder.
  QStringList ReportFiles() const {
    QStringList found;
    QDirIterator it(root.path(), {QStringLiteral("*.mpreport")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    return found;
  }
};

class ReportAtAClose : public ReportWithShapes, public ::testing::WithParamInterface<TReportCloseCase> {};

TEST_P(ReportAtAClose, TheQuestionSavesDropsOrKeepsTheReportWithTheProgramOpen) {
  const TReportCloseCase& c = GetParam();
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  window->Project()->isChange = false;
  window->NewReportActionExecute(nullptr);
  TReportForm& report = *ReportEditorOf(context);
  const TReportFormView view(report);
  const QString target = root.filePath(QStringLiteral("survey report.mpreport"));
  std::vector<TShapeModType> drawn{stRectangle};
  Draw(report, shpRectangle, 60, 40);
  if (c.savedBefore) {
    TDialogScript::QueueFiles({{}, std::vector<QString>{target}});
    view.Button(rbSaveReport)->Click();
    ASSERT_EQ(ShapesInFile(target), drawn);
    window->Project()->isChange = false;
    // Changed since it was saved.
    Draw(report, shpEllipse, 150, 90);
    drawn.push_back(stEllipse);
  }
  ASSERT_TRUE(report.Changed());
  const int shapes = report.ShapeCount();
  TDialogScript::Reset();

  TDialogScript::QueueAnswer(c.answer);
  const bool asksForName = c.answer == mrYes && !c.savedBefore;
  if (asksForName)
    TDialogScript::QueueFiles(c.dialogCancelled ? TFileAnswer{{}, std::nullopt}
                                                : TFileAnswer{{}, std::vector<QString>{target}});
  const bool written = c.answer == mrYes && !c.dialogCancelled;
  // A report saved for the first time enters the project's list: the
  // project's own question follows, answered No.
  if (written && !c.savedBefore) TDialogScript::QueueAnswer(mrNo);
  const auto windowOpen = [&] {
    const std::vector<IProjectWindowCommands*>& open = main.ProjectWindows();
    return std::find(open.begin(), open.end(), static_cast<IProjectWindowCommands*>(window)) != open.end();
  };
  if (c.mainWindow)
    main.Close();
  else
    main.ExecuteCommand(TMainCommand::CloseProject, nullptr);
  Application->ProcessMessages();

  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_FALSE(shown.empty()) << "the close asked nothing";
  EXPECT_EQ(shown[0].Text, QStringLiteral("Report was changed.\r\nSave report?"));
  EXPECT_EQ(shown[0].Buttons, mbYesNoCancel);
  if (asksForName) {
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1].Kind, dkSaveFile);
  }
  EXPECT_EQ(TDialogScript::Pending(), 0);

  const bool kept = c.answer == mrCancel || c.dialogCancelled;
  if (kept) {
    EXPECT_FALSE(Application->Terminated()) << "the program closed under the report";
    EXPECT_TRUE(windowOpen());
    EXPECT_TRUE(report.Visible());
    EXPECT_EQ(report.ShapeCount(), shapes);
    EXPECT_TRUE(report.Changed());
  } else if (c.mainWindow) {
    EXPECT_TRUE(Application->Terminated()) << "the program did not close";
  } else {
    EXPECT_TRUE(ProcessMessagesUntil([&] { return !windowOpen(); })) << "the project window did not close";
  }
  if (written) {
    EXPECT_EQ(ShapesInFile(target), drawn);
  } else if (c.savedBefore) {
    EXPECT_EQ(ShapesInFile(target), std::vector<TShapeModType>{stRectangle}) << "the saved report was written again";
  } else {
    EXPECT_TRUE(ReportFiles().isEmpty()) << ReportFiles().join(u' ').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReportAtAClose,
    ::testing::Values(TReportCloseCase{"NewYes", true, false, mrYes}, TReportCloseCase{"NewNo", true, false, mrNo},
                      TReportCloseCase{"NewCancel", true, false, mrCancel},
                      TReportCloseCase{"NewYesDialogCancelled", true, false, mrYes, true},
                      TReportCloseCase{"SavedYes", true, true, mrYes}, TReportCloseCase{"SavedNo", true, true, mrNo},
                      TReportCloseCase{"SavedCancel", true, true, mrCancel},
                      TReportCloseCase{"CloseProjectNewYes", false, false, mrYes},
                      TReportCloseCase{"CloseProjectSavedCancel", false, true, mrCancel}),
    [](const ::testing::TestParamInfo<TReportCloseCase>& info) { return info.param.name; });

// A termination signal: nobody answers. The changed report is written where
// it can be, and the standard error names the file.
struct TReportSignalCase {
  const char* name;
  bool savedBefore;
  // The saved report's file was replaced by a folder of its name.
  bool ownNameTaken = false;
  // The user closed the main window and the report's question is up when the
  // signal comes.
  bool questionUp = false;
};

void PrintTo(const TReportSignalCase& c, std::ostream* os) { *os << c.name; }

class ReportAtASignal : public ReportWithShapes, public ::testing::WithParamInterface<TReportSignalCase> {
protected:
  void SetUp() override {
    ReportWithShapes::SetUp();
    fallback = std::make_unique<TFallbackFoldersIn>(root.filePath(QStringLiteral("fallback")));
  }
  void TearDown() override {
    stderrCapture.reset();
    ReportWithShapes::TearDown();
    fallback.reset();
  }
  std::unique_ptr<TFallbackFoldersIn> fallback;
  std::unique_ptr<TStderrCapture> stderrCapture;
};

TEST_P(ReportAtASignal, TheReportIsWrittenAndNamedOnTheStandardError) {
  const TReportSignalCase& c = GetParam();
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  main.SetLastFolderReport(root.filePath(QStringLiteral("reports/")));
  window->NewReportActionExecute(nullptr);
  TReportForm& report = *ReportEditorOf(context);
  const TReportFormView view(report);
  // A never-saved report goes under its title into the folder its save
  // dialog opens: the main window's report folder for a new project (made
  // when missing).
  ASSERT_EQ(report.Caption(), QStringLiteral("Report1"));
  QString expected = root.filePath(QStringLiteral("reports/Report1.mpreport"));
  std::vector<TShapeModType> drawn{stRectangle};
  Draw(report, shpRectangle, 60, 40);
  if (c.savedBefore) {
    expected = root.filePath(QStringLiteral("survey report.mpreport"));
    TDialogScript::QueueFiles({{}, std::vector<QString>{expected}});
    view.Button(rbSaveReport)->Click();
    ASSERT_EQ(ShapesInFile(expected), drawn);
    Draw(report, shpEllipse, 150, 90);
    drawn.push_back(stEllipse);
  }
  const QString own = expected;
  if (c.ownNameTaken) {
    ASSERT_TRUE(QFile::remove(own));
    ASSERT_TRUE(QDir().mkpath(own));
    expected = root.filePath(QStringLiteral("survey report_2.mpreport"));
  }
  ASSERT_TRUE(report.Changed());
  TDialogScript::Reset();
  stderrCapture = std::make_unique<TStderrCapture>(root.filePath(QStringLiteral("stderr")));
  Application->Initialize();
  if (c.questionUp) {
    bool tookTheSignal = false;
    TDialogScript::QueueAnswer({mrYes, [&] {
                                  raise(SIGTERM);
                                  tookTheSignal = ProcessMessagesUntil([] { return Application->EndingForSignal(); });
                                }});
    main.Close();
    EXPECT_TRUE(tookTheSignal);
  } else {
    ASSERT_EQ(raise(SIGTERM), 0);
  }
  ASSERT_TRUE(ProcessMessagesUntil([] { return Application->Terminated(); })) << "the program did not end";

  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), c.questionUp ? 1u : 0u) << shown.back().Text.toStdString();
  EXPECT_EQ(ShapesInFile(expected), drawn);
  EXPECT_FALSE(stderrCapture->LinesWith(expected).isEmpty())
      << "the standard error does not name " << expected.toStdString();
  if (c.ownNameTaken) {
    EXPECT_TRUE(QFileInfo(own).isDir());
    // The write that failed reads as a failure, as the project's does.
    const QStringList failed = stderrCapture->LinesWith(QStringLiteral(" is not saved: "));
    ASSERT_EQ(failed.size(), 1) << stderrCapture->LinesWith(own).join(u'\n').toStdString();
    EXPECT_TRUE(failed[0].section(QStringLiteral(": "), 1).startsWith(QStringLiteral("Report ") + own))
        << failed[0].toStdString();
  }
  EXPECT_FALSE(report.Changed());
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportAtASignal,
                         ::testing::Values(TReportSignalCase{"NeverSaved", false},
                                           TReportSignalCase{"SavedAndChanged", true},
                                           TReportSignalCase{"OwnNameTakenByAFolder", true, true},
                                           TReportSignalCase{"QuestionUp", true, false, true}),
                         [](const ::testing::TestParamInfo<TReportSignalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace report_window_test
