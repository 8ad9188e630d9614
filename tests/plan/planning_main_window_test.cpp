// The planning program's real main window with its real project windows
// (offscreen): a project window that goes leaves the main window's list and
// command states, a project window's menu shows the main window's pictures,
// the DXF export of a new project starts in, and keeps, the main window's DXF
// folder, and a termination signal ends the program without a question and
// without losing the changed projects.

#include "plan/project_form.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/actions.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/forms.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "project/main_form.h"
#include "project/new_project_form.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/plan/side_rulers_shown.h"
#include "tests/project/main_window_fixture.h"
#include "tests/project/main_window_probe.h"
#include "tests/project/profile_fields.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/support/fallback_folders_in.h"
#include "tests/support/qstring_print.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/ui_test_support.h"
#include "tests/platform/read_only_folder.h"
#include "tests/project/frn_container_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <csignal>

namespace planning_main_window_test {

class RealProjectWindows : public TRealProjectWindowsTest {
protected:
  // Closes a project window as its close box does, saying No to the project's
  // question, and lets the frame free it.
  static void CloseWithoutSaving(TProjectForm* window) {
    TDialogScript::QueueAnswer(mrNo);
    window->Close();
    Application->ProcessMessages();
  }
  // The main window shown with a blank project window in it.
  TProjectForm* ShownWithBlankWindow() {
    TViviraMainForm& main = Start();
    main.Show();
    return NewWindow(main);
  }
  // The folder data/ of the test's folder, made.
  QDir DataFolder() const {
    EXPECT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("data"))));
    return QDir(root.filePath(QStringLiteral("data")));
  }
};

// A project window opens inside the main window's room for it, at most at
// its designed size; where the room is lower than the window's least size,
// the main window scrolls to the rest.
TEST_F(RealProjectWindows, AProjectWindowFitsTheMainWindowOrTheMainWindowScrollsToIt) {
  TViviraMainForm& main = Start();
  main.Show();
  main.SetBounds(0, 0, 800, 600);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return main.MDIClientHeight() > TProjectForm::kLeastWindowHeight; }));
  TProjectForm* fitting = NewWindow(main);
  ASSERT_NE(fitting, nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(fitting->Left(), 0);
  EXPECT_EQ(fitting->Top(), 0);
  EXPECT_EQ(fitting->Width(), std::min(kProjectWindowWidth, main.MDIClientWidth()));
  EXPECT_EQ(fitting->Height(), std::min(kProjectWindowHeight, main.MDIClientHeight()));
  EXPECT_FALSE(MdiScrollBarShown(main, true));
  EXPECT_FALSE(MdiScrollBarShown(main, false));
  CloseWithoutSaving(fitting);

  // The smallest main window is lower than a project window can be.
  main.SetBounds(0, 0, main.MinWidth(), main.MinHeight());
  ASSERT_TRUE(ProcessMessagesUntil([&] { return main.MDIClientHeight() < TProjectForm::kLeastWindowHeight; }));
  const int room = main.MDIClientWidth();
  TProjectForm* tall = NewWindow(main);
  ASSERT_NE(tall, nullptr);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return MdiScrollBarShown(main, false); }))
      << "the main window scrolls to the window's lower part";
  EXPECT_EQ(tall->Height(), TProjectForm::kLeastWindowHeight);
  EXPECT_EQ(tall->Width(), std::max(std::min(kProjectWindowWidth, room), TProjectForm::kLeastWindowWidth));
}

// A new project holds its first site and nothing of the user's: Close
// Project closes it without a question; once changed, the question comes.
TEST_F(RealProjectWindows, ClosingANewUnchangedProjectAsksNothing) {
  TViviraMainForm& main = Start();
  main.Show();
  ASSERT_NE(NewWindow(main), nullptr);
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Caption.toStdString();
  EXPECT_TRUE(main.ProjectWindows().empty());

  TProjectForm* changed = NewWindow(main);
  ASSERT_NE(changed, nullptr);
  changed->AddSite();
  TDialogScript::QueueAnswer(mrNo);
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Caption, QStringLiteral("Confirm"));
  EXPECT_TRUE(main.ProjectWindows().empty());
}

TEST_F(RealProjectWindows, AClosedWindowLeavesTheListAndTheCommandsFollowAtOnce) {
  TViviraMainForm& main = Start();
  main.Show();
  TProjectForm* first = NewWindow(main);
  TProjectForm* second = NewWindow(main);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(main.ProjectWindows().size(), 2u);
  // Each project is changed, so that closing it asks.
  first->AddSite();
  second->AddSite();

  CloseWithoutSaving(second);
  ASSERT_EQ(main.ProjectWindows().size(), 1u);
  EXPECT_EQ(main.ProjectWindows()[0], first);
  EXPECT_TRUE(MainProbe(main).CommandItems[static_cast<int>(TMainCommand::SaveProject)]->Enabled());

  CloseWithoutSaving(first);
  EXPECT_TRUE(main.ProjectWindows().empty());
  EXPECT_EQ(main.ActiveProjectWindow(), nullptr);
  // The menu the user sees, not only the window list.
  for (TMainCommand c : {TMainCommand::SaveProject, TMainCommand::CloseProject, TMainCommand::ToDXF})
    EXPECT_FALSE(MainProbe(main).CommandItems[static_cast<int>(c)]->Enabled()) << static_cast<int>(c);
  EXPECT_TRUE(MainProbe(main).CommandItems[static_cast<int>(TMainCommand::CreateProject)]->Enabled());
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u) << "each window asked about its changed project once";
}

// Freed without closing (as the frame frees it), a window still tells the
// main window, which then no longer reaches it.
TEST_F(RealProjectWindows, AWindowFreedDirectlyIsForgottenAndTheCommandsAreDisabled) {
  TViviraMainForm& main = Start();
  main.Show();
  TProjectForm* window = NewWindow(main);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(MainProbe(main).CommandItems[static_cast<int>(TMainCommand::CloseProject)]->Enabled());
  window->Project()->isChange = false;
  window->Free();
  EXPECT_FALSE(MainProbe(main).CommandItems[static_cast<int>(TMainCommand::CloseProject)]->Enabled());
  EXPECT_TRUE(main.ProjectWindows().empty());
  main.ExecuteCommand(TMainCommand::ToDXF, &main);
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "nothing reached a freed window";
}

TEST_F(RealProjectWindows, TheWindowMenuShowsTheMainWindowsPictures) {
  TViviraMainForm& main = Start();
  main.Show();
  TProjectForm* window = NewWindow(main);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(main.MenuImages(), nullptr);
  EXPECT_EQ(FormProbe(*window).MainMenu1->Images(), main.MenuImages());
  // The Sites menu's items carry the main window's actions and their pictures.
  const std::pair<TMenuItem*, TMainCommand> items[] = {{FormProbe(*window).AddSiteItem, TMainCommand::AddSite},
                                                       {FormProbe(*window).CreateProfileItem, TMainCommand::CreateProfile},
                                                       {FormProbe(*window).OpenProfileItem, TMainCommand::OpenProfile},
                                                       {FormProbe(*window).SaveProfileItem, TMainCommand::SaveProfile}};
  for (const auto& [item, command] : items) {
    EXPECT_EQ(item->ImageIndex(), MainProbe(main).Actions[static_cast<int>(command)]->ImageIndex()) << item->Caption().toStdString();
    EXPECT_GE(item->ImageIndex(), 0) << item->Caption().toStdString();
    EXPECT_LT(item->ImageIndex(), main.MenuImages()->Count()) << item->Caption().toStdString();
  }
}

TEST_F(RealProjectWindows, ANewProjectsDxfExportUsesAndKeepsTheStoredFolder) {
  const QString stored = root.filePath(QStringLiteral("drawings/"));
  const QString chosen = root.filePath(QStringLiteral("elsewhere/plan.dxf"));
  ASSERT_TRUE(QDir().mkpath(stored));
  ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("elsewhere"))));
  {
    TMemIniFile ini(IniFile());
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolderDXF"), stored);
    ini.UpdateFile();
  }
  TViviraMainForm& main = Start();
  main.Show();
  ASSERT_NE(NewWindow(main), nullptr);
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{chosen}});
  TDialogScript::QueueModal([](TForm&) {});  // the options dialog, cancelled
  main.ExecuteCommand(TMainCommand::ToDXF, &main);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(QDir(shown[0].InitialFolder), QDir(stored));
  // The drawing is proposed under the project's name, as the other exports are.
  EXPECT_EQ(shown[0].FileName, QStringLiteral("project1.dxf"));
  EXPECT_EQ(main.LastFolderDXF(), root.filePath(QStringLiteral("elsewhere/")));

  for (IProjectWindowCommands* window : main.ProjectWindows()) window->Project()->isChange = false;
  CloseMainWindow();
  TMemIniFile ini(IniFile());
  EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("LastFolderDXF"), {}),
            root.filePath(QStringLiteral("elsewhere/")));
}

TEST_F(RealProjectWindows, OpenProfileAndSaveProfileAsRunInTheActiveProjectWindow) {
  TProjectForm* window = ShownWithBlankWindow();
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  const QDir data = DataFolder();
  const QString a = profile_fields::WriteProfileFile(data, QStringLiteral("a.dezo"), profile_fields::PlacedProfileFields(16));
  const QString b = profile_fields::WriteProfileFile(data, QStringLiteral("b.dezo"), profile_fields::PlacedProfileFields(16));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{a, b}});
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 2);
  EXPECT_EQ(QDir(main.LastFolderDEZO()), data);

  window->ChangeSelected(site->Index, 0);
  const QString copy = root.filePath(QStringLiteral("copy.dezo"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{copy}});
  main.ExecuteCommand(TMainCommand::SaveProfileAs, &main);
  EXPECT_TRUE(QFile::exists(copy));
  EXPECT_EQ(site->Profile(0)->Settings()->GetFileName(), copy);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Title, QStringLiteral("Open GPR Files"));
  EXPECT_EQ(shown[1].Title, QStringLiteral("Save GPR File"));
}

// A project file of one site, "North"; with a reference profile, its data
// file (which does not exist).
bool WriteOneSiteProject(const QString& path, const QString& lostProfile = {}) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QString text = QStringLiteral(
      "[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n"
      "[SITE]\r\nINDX=0\r\nTITLE=North\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=-1\r\nSPEEDLIGHTFORALL=0\r\n"
      "ETALONFILENAME=%1\r\nCOLOR=0\r\n[BASELINE]\r\nLENGTH=1000000\r\nXBASEPOINT=0\r\nYBASEPOINT=0\r\n"
      "XENDPOINT=1000000\r\nYENDPOINT=0\r\nAZIMUTHBASELINE=9000000\r\n")
                     .arg(lostProfile);
  if (!lostProfile.isEmpty())
    text += QStringLiteral("[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=%1\r\nNUMINPB=-1\r\nVISIBLE=1\r\n").arg(lostProfile);
  text += QStringLiteral("[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n");
  file.write("\xFF\xFE");
  file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return true;
}

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file that cannot be read leaves no window, and closing that window does
// not offer to write a blank project over the file.
TEST_F(RealProjectWindows, AProjectThatCannotBeReadClosesWithoutOfferingToWriteOverIt) {
  const QString broken = root.filePath(QStringLiteral("broken.mpsgpr"));
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a project");
  }
  TViviraMainForm& main = Start();
  main.Show();
  TDialogScript::QueueAnswer(mrOk);
  main.OpenPoject(broken);
  Application->ProcessMessages();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u) << shown.back().Text.toStdString();
  EXPECT_EQ(shown[0].Text,
            broken + QStringLiteral("\r\nWrong file format: a project file starts with the line [MSGPRVERSION]."));
  EXPECT_TRUE(main.ProjectWindows().empty());
  EXPECT_EQ(main.MDIChildCount(), 0);
  EXPECT_EQ(Bytes(broken), QByteArray("not a project"));
}

// The number of sites a project file holds.
int SitesInFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray bytes = file.readAll();
  if (bytes.size() < 2) return 0;
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  return static_cast<int>(text.count(QStringLiteral("[SITE]\r\n")));
}

// Open Project and Save Project As run the main window's own project
// dialogs, and the folder a project was opened from is remembered.
TEST_F(RealProjectWindows, TheProjectCommandsUseTheMainWindowsDialogsAndFolders) {
  ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("surveys"))));
  const QString north = root.filePath(QStringLiteral("surveys/north.mpsgpr"));
  const QString copy = root.filePath(QStringLiteral("surveys/north2.mpsgpr"));
  ASSERT_TRUE(WriteOneSiteProject(north));
  TViviraMainForm& main = Start();
  main.Show();

  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{north}});
  main.ExecuteCommand(TMainCommand::OpenProject, &main);
  Application->ProcessMessages();
  std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, dkOpenFile);
  EXPECT_EQ(shown[0].Title, QStringLiteral("Open DEZO Vivira Project"));
  ASSERT_EQ(main.ProjectWindows().size(), 1u);
  IProjectWindowCommands* window = main.ProjectWindows()[0];
  EXPECT_EQ(window->Caption(), north);
  ASSERT_NE(window->Project(), nullptr);
  EXPECT_EQ(window->Project()->SitesCount(), 1);
  EXPECT_EQ(QDir(main.LastOpenFolderPrj()), QDir(root.filePath(QStringLiteral("surveys"))));

  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{copy}});
  main.ExecuteCommand(TMainCommand::SaveProjectAs, &main);
  shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].Kind, dkSaveFile);
  EXPECT_EQ(shown[1].Title, QStringLiteral("Save DEZO Vandrel Project"));
  EXPECT_EQ(SitesInFile(copy), 1);
  EXPECT_EQ(window->Caption(), copy);
}

// A Save As that cannot write (a full disk, a folder that is not there) says
// so and leaves the window the name of the project's own file, which keeps its
// bytes: Ctrl+S afterwards writes there, with the change, and asks nothing.
TEST_F(RealProjectWindows, AFailedSaveAsKeepsTheWindowsNameAndCtrlSWritesThere) {
  ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("surveys"))));
  const QString north = root.filePath(QStringLiteral("surveys/north.mpsgpr"));
  ASSERT_TRUE(WriteOneSiteProject(north));
  const QByteArray before = Bytes(north);
  const struct {
    const char* what;
    QString chosen;
    rlim_t sizeLimit;  // RLIM_INFINITY: none
    QString why;       // told behind the file's name
  } cases[] = {
      {"a full disk", root.filePath(QStringLiteral("surveys/copy.mpsgpr")), 600,
       "Cannot write file \"" + root.filePath(QStringLiteral("surveys/copy.mpsgpr")) + "\". " +
           QString::fromLocal8Bit(std::strerror(EFBIG))},
      {"a folder that is not there", root.filePath(QStringLiteral("gone/copy.mpsgpr")), RLIM_INFINITY,
       QString::fromLocal8Bit(std::strerror(ENOENT))},
  };
  TViviraMainForm& main = Start();
  main.Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    ASSERT_TRUE(WriteOneSiteProject(north));
    main.OpenPoject(north);
    Application->ProcessMessages();
    ASSERT_EQ(main.ProjectWindows().size(), 1u);
    IProjectWindowCommands* window = main.ProjectWindows()[0];
    ASSERT_EQ(window->Caption(), north);
    window->Project()->GetSite(0)->SetTitle(QStringLiteral("Renamed"));
    window->Project()->isChange = true;

    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{c.chosen}});
    TDialogScript::QueueAnswer(mrOk);
    {
      std::optional<TFileSizeLimit> full;
      if (c.sizeLimit != RLIM_INFINITY) full.emplace(c.sizeLimit);
      main.ExecuteCommand(TMainCommand::SaveProjectAs, &main);
    }
    std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].Text, "Project " + c.chosen + " is not saved: " + c.why);
    EXPECT_FALSE(QFileInfo::exists(c.chosen));
    EXPECT_EQ(Bytes(north), before);
    EXPECT_EQ(window->Caption(), north);
    EXPECT_EQ(Application->Title(), QStringLiteral("Vandrel north.mpsgpr"));

    SendWindowKey(main, 'S', TShiftState{ssCtrl});
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Shown().size(), 2u) << "Ctrl+S asked where";
    EXPECT_TRUE(Bytes(north).contains(QByteArray("T\0I\0T\0L\0E\0=\0R\0e\0n\0a\0m\0e\0d\0", 26)));
    EXPECT_FALSE(window->Project()->isChange);
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    ASSERT_TRUE(main.ProjectWindows().empty());
  }
}

// Message boxes are captioned with the application's title: it names the
// project in front, and no project once that one is closed.
TEST_F(RealProjectWindows, MessageBoxesNameTheProjectInFrontAndNoneAfterItClosed) {
  ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("surveys"))));
  const QString north = root.filePath(QStringLiteral("surveys/north.mpsgpr"));
  ASSERT_TRUE(WriteOneSiteProject(north));
  TViviraMainForm& main = Start();
  main.Show();
  main.UpdateReopenMenu(north);
  main.ReopenMenu1Click(MainProbe(main).ReopenMenu[0]);
  Application->ProcessMessages();
  ASSERT_EQ(main.ProjectWindows().size(), 1u);
  EXPECT_EQ(Application->Title(), QStringLiteral("Vandrel north.mpsgpr"));
  // A new project has no file to name.
  TProjectForm* other = NewWindow(main);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Application->Title(), QStringLiteral("Vandrel"));

  for (IProjectWindowCommands* window : main.ProjectWindows()) {
    window->Project()->isChange = false;
    dynamic_cast<TForm*>(window)->Close();
  }
  Application->ProcessMessages();
  ASSERT_TRUE(main.ProjectWindows().empty());
  // A message the user meets afterwards: a reopened file that is gone.
  main.UpdateReopenMenu(root.filePath(QStringLiteral("surveys/gone.mpsgpr")));
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  main.ReopenMenu1Click(MainProbe(main).ReopenMenu[0]);
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Caption, QStringLiteral("Vandrel"));
}

// Create Project in the program: the new-project dialog, then a window made
// by the registered maker with one site, captioned with the chosen folder and
// name; the display choices reach it.
TEST_F(RealProjectWindows, CreateProjectShowsAWindowWithOneSiteThatFollowsTheDisplayChoices) {
  const QString folder = root.filePath(QStringLiteral("projects/"));
  ASSERT_TRUE(QDir().mkpath(folder));
  TViviraMainForm& main = Start();
  main.Show();
  main.SetLastFolderPrj(folder);
  // The program's new-project dialog, as its start-up makes it.
  std::unique_ptr<TNewProjectPropertyForm> dialog = std::make_unique<TNewProjectPropertyForm>(nullptr, context);
  context.SetNewProjectDialog(dialog.get());
  TDialogScript::QueueModal([](TForm& form) { form.SetModalResult(mrOk); });
  main.ExecuteCommand(TMainCommand::CreateProject, &main);
  Application->ProcessMessages();
  context.SetNewProjectDialog(nullptr);
  ASSERT_EQ(main.ProjectWindows().size(), 1u);
  auto* window = dynamic_cast<TProjectForm*>(main.ProjectWindows()[0]);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Project()->SitesCount(), 1);
  EXPECT_EQ(QDir::cleanPath(window->Caption()), QDir::cleanPath(folder + QStringLiteral("project1.mpsgpr")));
  EXPECT_FALSE(window->isNewPrj());
  main.ZoomClick(9);
  EXPECT_EQ(window->Project()->GetSite(0)->ZoomFactor, 1000);
}

// The status corner at the tool bar's right keeps one width whatever read-out
// it shows, so the bar's buttons and display choices never move; a wide
// read-out still shows whole, its last column clear of the corner's edge.
TEST_F(RealProjectWindows, TheToolBarsButtonsStayPutWhateverTheStatusCornerShows) {
  TViviraMainForm& main = Start();
  main.Show();
  main.SetBounds(0, 0, 1100, 700);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return main.MDIClientHeight() > TProjectForm::kLeastWindowHeight; }));
  TProjectForm* window = NewWindow(main);
  ASSERT_NE(window, nullptr);
  Application->ProcessMessages();
  auto& bar = *MainProbe(main).ToolBar1;
  const auto buttons = [&] {
    return std::vector<int>{MainProbe(main).ButtonPanel->ClientToScreen(TPoint{0, 0}).X,
                            MainProbe(main).SeparatorButton->ClientToScreen(TPoint{0, 0}).X};
  };
  const std::vector<int> before = buttons();
  const QStringList readOuts[] = {
      {QStringLiteral("X Distance: 0.00 m"), QStringLiteral("Y Distance: 0.00 m")},
      {QStringLiteral("X Distance: -12345.67 m"), QStringLiteral("Y Distance: -98765.43 m")},
      {QStringLiteral("Bridge survey over the river, second day, channel 2.dezo"), QStringLiteral("Trace: 1234567"),
       QStringLiteral("Distance: -12345.67 m"), QStringLiteral("Depth: 12.35 m"), QStringLiteral("Time: 250.00 ns")},
      {QStringLiteral("p.dezo"), QStringLiteral("Trace: 1"), QStringLiteral("Distance: 0.00 m"),
       QStringLiteral("Depth: 0.00 m"), QStringLiteral("Time: 0.00 ns")},
  };
  for (const QStringList& lines : readOuts) {
    SCOPED_TRACE(lines.join(QLatin1Char('|')).toStdString());
    window->WriteToolBarStatus(lines);
    Application->ProcessMessages();
    EXPECT_EQ(buttons(), before);
    const int right = bar.ClientWidth() - 1;
    const int cornerLeft = MainProbe(main).ToolBarCorner->Left();
    bool dark = false;
    for (int x = cornerLeft; x <= right && !dark; ++x)
      for (int y = 0; y < bar.ClientHeight() && !dark; ++y) dark = ShownColor(bar, x, y) == clBlack;
    EXPECT_TRUE(dark) << "the read-out is shown";
    for (int y = 0; y < bar.ClientHeight(); ++y)
      for (int x = right - 4; x <= right; ++x) ASSERT_EQ(ShownColor(bar, x, y), clWhite) << x << "," << y;
  }
}

// A new project's first profiles, opened into it: the side rulers beside the
// strips are as high as the strips of the strip box as the window shows it,
// and stay so when the user maximises the window (a double click on its
// title) and restores it.
TEST_F(RealProjectWindows, TheSideRulersOfTheFirstProfilesAreAsHighAsTheirStrips) {
  TViviraMainForm& main = Start();
  main.Show();
  main.SetBounds(0, 0, 1300, 950);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return main.MDIClientHeight() > kProjectWindowHeight + 100; }));
  TProjectForm* window = NewWindow(main);
  ASSERT_NE(window, nullptr);
  Application->ProcessMessages();
  const QDir data(root.filePath(QStringLiteral("data")));
  ASSERT_TRUE(QDir().mkpath(data.path()));
  std::vector<QString> files;
  for (int i = 0; i < 3; ++i)
    files.push_back(profile_fields::WriteProfileFile(data, QStringLiteral("line%1.dezo").arg(i),
                                                     profile_fields::PlacedProfileFields(16)));
  TDialogScript::QueueFiles(TFileAnswer{{}, files});
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  Application->ProcessMessages();
  ASSERT_EQ(window->Project()->GetSite(0)->ProfilesCount(), 3);
  ASSERT_GE(window->Project()->GetSite(0)->SelectedProfileIndex, 0);

  // Each ruler's band of rows, top first, is a strip's height (two rulers of
  // one colour side by side make one band); the panel shows below them.
  const auto expectRulersOfTheBox = [&](const char* when) {
    SCOPED_TRACE(when);
    const int H = (FormProbe(*window).ProfileScrollBox->Height() - 20) / 3;
    ASSERT_EQ(window->RightRulers().size(), 3u);
    ASSERT_EQ(window->LeftRulers().size(), 3u);
    for (TPanel* panel : {FormProbe(*window).RightRulerPanel, FormProbe(*window).LeftRulerPanel}) {
      SCOPED_TRACE(panel->Name().toStdString());
      std::vector<TShownBand> expected;
      for (const TControl* ruler : panel == FormProbe(*window).RightRulerPanel ? window->RightRulers()
                                                                                : window->LeftRulers()) {
        if (expected.empty() || expected.back().Colour != ruler->Color())
          expected.push_back(TShownBand{ruler->Color(), expected.empty() ? 0 : expected.back().Top + expected.back().Rows, 0});
        expected.back().Rows += H;
      }
      std::vector<TShownBand> bands = ShownBands(*panel);
      ASSERT_EQ(bands.size(), expected.size() + 1);
      EXPECT_EQ(bands.back().Top, 3 * H);
      bands.pop_back();
      for (size_t i = 0; i < bands.size(); ++i) {
        EXPECT_EQ(bands[i].Colour, expected[i].Colour) << i;
        EXPECT_EQ(bands[i].Top, expected[i].Top) << i;
        EXPECT_EQ(bands[i].Rows, expected[i].Rows) << i;
      }
    }
  };
  expectRulersOfTheBox("opened");
  const int normal = FormProbe(*window).ProfileScrollBox->Height();
  UserTitleDoubleClick(*window);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return FormProbe(*window).ProfileScrollBox->Height() > normal; }));
  Application->ProcessMessages();
  expectRulersOfTheBox("maximised");
  UserTitleDoubleClick(*window);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return FormProbe(*window).ProfileScrollBox->Height() == normal; }));
  Application->ProcessMessages();
  expectRulersOfTheBox("restored");
  window->Project()->isChange = false;
}

// Two straight 10 m tracks crossing the base line 2 m and 40 m from its base
// point, opened into the window's site.
void OpenTwoTracks(TViviraMainForm& main, const QDir& data) {
  std::vector<QString> files;
  for (const int32_t offset : {200000, 4000000}) {
    record_fixtures::TRecordFields track = profile_fields::PlacedProfileFields(16);
    track.y = offset;
    files.push_back(profile_fields::WriteProfileFile(data, QStringLiteral("track%1.dezo").arg(files.size()), track));
  }
  TDialogScript::QueueFiles(TFileAnswer{{}, files});
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  Application->ProcessMessages();
}

// The main window made small and large again, as a user drags its corner:
// true when its maximised project window followed each size.
bool MakeSmallAndLargeAgain(TViviraMainForm& main, TProjectForm& window) {
  const int width = main.Width(), height = main.Height();
  const int fills = window.Height();
  main.SetBounds(0, 0, 641, 479);
  if (!ProcessMessagesUntil([&] { return window.Height() < fills; })) return false;
  Application->ProcessMessages();
  main.SetBounds(0, 0, width, height);
  if (!ProcessMessagesUntil([&] { return window.Height() == fills; })) return false;
  Application->ProcessMessages();
  return true;
}

// A plan zoomed to its project shows that area again once the main window
// is made small (641 x 479) and large again: its axes read the same ranges,
// and the tracks are drawn on the same pixels.
TEST_F(RealProjectWindows, ThePlanShowsTheSameAreaAfterTheMainWindowIsMadeSmallAndLargeAgain) {
  TViviraMainForm& main = Start();
  main.Show();
  main.SetBounds(0, 0, 1100, 800);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return main.MDIClientHeight() > kProjectWindowHeight; }));
  TProjectForm* window = NewWindow(main);
  ASSERT_NE(window, nullptr);
  OpenTwoTracks(main, DataFolder());
  ASSERT_EQ(window->Project()->GetSite(0)->ProfilesCount(), 2);
  UserTitleDoubleClick(*window);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window->WindowState() == wsMaximized; }));
  Application->ProcessMessages();
  FormProbe(*window).ZoomXY->Execute();
  Application->ProcessMessages();
  TChart& chart = *FormProbe(*window).Chart;
  const auto ranges = [&] {
    return std::vector<double>{chart.TopAxis()->Minimum(), chart.TopAxis()->Maximum(), chart.LeftAxis()->Minimum(),
                               chart.LeftAxis()->Maximum()};
  };
  const std::vector<double> fitted = ranges();
  // Both tracks lie on the plan as fitted.
  for (const TProfile* track : window->Project()->GetSite(0)->Profiles()) {
    for (const long double x : {track->XaStart(), track->XaStop()}) {
      EXPECT_GE(x, fitted[0]);
      EXPECT_LE(x, fitted[1]);
    }
    for (const long double y : {track->YaStart(), track->YaStop()}) {
      EXPECT_GE(y, fitted[2]);
      EXPECT_LE(y, fitted[3]);
    }
  }
  const TShownPixels before = ShownPixels(chart);

  ASSERT_TRUE(MakeSmallAndLargeAgain(main, *window));
  EXPECT_EQ(ranges(), fitted);
  const TShownPixels after = ShownPixels(chart);
  ASSERT_EQ(after.Width, before.Width);
  ASSERT_EQ(after.Height, before.Height);
  EXPECT_TRUE(after.Pixels == before.Pixels) << "the plan is drawn elsewhere";
}

// The application's own handling of SIGTERM, in this process.
class SignalledProgram : public RealProjectWindows {
protected:
  void TearDown() override {
    RealProjectWindows::TearDown();
    // The signal ended this application object's loop: the next test gets a
    // fresh one (and the previous signal handlers back).
    RecreateApplication();
  }
  static void Signal() {
    Application->Initialize();
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(ProcessMessagesUntil([] { return Application->Terminated(); })) << "the program did not end";
  }
  // The one-site project surveys/north.mpsgpr, written (empty when it could
  // not be).
  QString WriteNorth() const {
    const QString projects = root.filePath(QStringLiteral("surveys/"));
    const QString north = projects + QStringLiteral("north.mpsgpr");
    return QDir().mkpath(projects) && WriteOneSiteProject(north) ? north : QString();
  }
  // The main window shown, with the project file opened in a project window.
  TProjectForm* OpenInMainWindow(const QString& file) {
    TViviraMainForm& main = Start();
    main.Show();
    main.OpenPoject(file);
    return dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
  }
};

TEST_F(SignalledProgram, AnOpenedProjectIsNotChangedAndEndsWithoutAQuestion) {
  const QString north = WriteNorth();
  ASSERT_FALSE(north.isEmpty());
  TProjectForm* window = OpenInMainWindow(north);
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  EXPECT_EQ(window->Caption(), north);
  EXPECT_FALSE(window->Project()->isChange) << "opening a project changes nothing";
  const QByteArray before = Bytes(north);
  Signal();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(Bytes(north), before) << "an unchanged project is not written";
  EXPECT_EQ(main.ReopenFiles().value(0), north);
}

// Nobody answers a question: what Yes would save is saved; a project that was
// never named goes into the project folder under its window's name, beside an
// older file of that name.
TEST_F(SignalledProgram, ChangedProjectsAreSavedWithoutAQuestion) {
  const QString projects = root.filePath(QStringLiteral("surveys/"));
  ASSERT_TRUE(QDir().mkpath(projects));
  const QString north = projects + QStringLiteral("north.mpsgpr");
  ASSERT_TRUE(WriteOneSiteProject(north));
  {
    TMemIniFile ini(IniFile());
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolderPrj"), projects);
    ini.UpdateFile();
  }
  TViviraMainForm& main = Start();
  main.Show();
  main.OpenPoject(north);
  auto* opened = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
  ASSERT_NE(opened, nullptr);
  opened->AddSite();
  ASSERT_TRUE(opened->Project()->isChange);
  TProjectForm* blank = NewWindow(main);
  ASSERT_NE(blank, nullptr);
  ASSERT_TRUE(blank->isNewPrj());
  // A new project with a site added: changed, never named.
  blank->AddSite();
  const QString older = projects + blank->Caption();
  {
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("older");
  }

  Signal();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_EQ(SitesInFile(north), 2) << "the opened project kept its new site";
  EXPECT_EQ(Bytes(older), QByteArray("older"));
  const QString beside = ChangeFileExt(older, QString()) + QStringLiteral("_2.mpsgpr");
  EXPECT_EQ(SitesInFile(beside), 2);
  EXPECT_EQ(blank->Caption(), beside);
  EXPECT_FALSE(opened->Project()->isChange);
  EXPECT_FALSE(blank->Project()->isChange);
  EXPECT_TRUE(main.ReopenFiles().contains(north));
  EXPECT_TRUE(main.ReopenFiles().contains(beside));
}

// The signal arrives while a project is read (its dialogs and progress serve
// the message loop): the program ends without a question, and the project is
// not written over its file.
TEST_F(SignalledProgram, ASignalWhileAProjectIsReadLeavesItsFileAsItWas) {
  const QString north = root.filePath(QStringLiteral("north.mpsgpr"));
  ASSERT_TRUE(WriteOneSiteProject(north, root.filePath(QStringLiteral("gone.dezo"))));
  const QByteArray before = Bytes(north);
  TViviraMainForm& main = Start();
  main.Show();
  Application->Initialize();
  bool tookTheSignal = false;
  bool endedUnderTheDialog = true;
  // The lost-file dialog is open when the signal comes: it returns as
  // cancelled, and the program ends once the reading has unwound.
  TDialogScript::QueueModal([&](TForm&) {
    raise(SIGTERM);
    tookTheSignal = ProcessMessagesUntil([] { return Application->EndingForSignal(); });
    endedUnderTheDialog = Application->Terminated();
  });
  main.OpenPoject(north);
  EXPECT_TRUE(tookTheSignal);
  EXPECT_FALSE(endedUnderTheDialog) << "the program ended under the open dialog";
  EXPECT_TRUE(ProcessMessagesUntil([] { return Application->Terminated(); })) << "the program did not end";
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u) << shown.back().Text.toStdString();
  EXPECT_EQ(shown[0].Kind, dkModal);
  EXPECT_EQ(Bytes(north), before);
}

// The user closes a changed project's window, and its question "Save changed
// files?" is up when the signal comes: the scripted question, whose Yes comes
// after the signal, or the real box, which nobody answers. The question
// returns its Cancel (the window stays), and only then does the program's
// close save the project; no box is left.
struct TQuestionUpCase {
  const char* name;
  bool realBox;
};

void PrintTo(const TQuestionUpCase& c, std::ostream* os) { *os << c.name; }

class SignalledProgramQuestionUp : public SignalledProgram, public ::testing::WithParamInterface<TQuestionUpCase> {
protected:
  void TearDown() override {
    TDialogScript::Enable(true);
    SignalledProgram::TearDown();
  }
};

TEST_P(SignalledProgramQuestionUp, TheQuestionReturnsItsCancelThenTheProjectIsSavedAndTheProgramEnds) {
  const TQuestionUpCase& c = GetParam();
  const QString north = root.filePath(QStringLiteral("north.mpsgpr"));
  ASSERT_TRUE(WriteOneSiteProject(north));
  TViviraMainForm& main = Start();
  main.Show();
  main.OpenPoject(north);
  auto* window = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
  ASSERT_NE(window, nullptr);
  window->AddSite();
  ASSERT_TRUE(window->Project()->isChange);
  TDialogScript::Reset();
  Application->Initialize();
  const auto windowOpen = [&] {
    const std::vector<IProjectWindowCommands*>& open = main.ProjectWindows();
    return std::find(open.begin(), open.end(), static_cast<IProjectWindowCommands*>(window)) != open.end();
  };

  bool tookTheSignal = false;
  bool endedUnderTheBox = true;
  std::optional<TSignalAtShownBox> realBox;
  if (c.realBox) {
    TDialogScript::Enable(false);
    realBox.emplace();
  } else {
    TDialogScript::QueueAnswer({mrYes, [&] {
                                  raise(SIGTERM);
                                  tookTheSignal = ProcessMessagesUntil([] { return Application->EndingForSignal(); });
                                  endedUnderTheBox = Application->Terminated() || !windowOpen();
                                }});
  }
  window->Close();
  EXPECT_TRUE(ProcessMessagesUntil([] { return Application->Terminated(); })) << "the program did not end";
  const QString question = QStringLiteral("Save changed files?\n\r") + north;
  if (realBox) {
    EXPECT_EQ(realBox->BoxText(), question);
    EXPECT_FALSE(realBox->GaveUp()) << (realBox->ClosedUnderTheBox() ? "the program closed under the open box"
                                                                      : "the box stayed up");
    realBox.reset();
    TDialogScript::Enable(true);
  } else {
    EXPECT_TRUE(tookTheSignal);
    EXPECT_FALSE(endedUnderTheBox) << "the window closed while its question was up";
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u) << shown.back().Text.toStdString();
    EXPECT_EQ(shown[0].Text, question);
  }
  EXPECT_FALSE(ModalWindowUp()) << "a box outlived the program";
  EXPECT_EQ(SitesInFile(north), 2) << "the project saved with its new site";
  EXPECT_FALSE(window->Project()->isChange);
}

INSTANTIATE_TEST_SUITE_P(Boxes, SignalledProgramQuestionUp,
                         ::testing::Values(TQuestionUpCase{"Scripted", false}, TQuestionUpCase{"Real", true}),
                         [](const ::testing::TestParamInfo<TQuestionUpCase>& info) { return info.param.name; });


// Nobody answers, and a file the unattended save must write cannot be put
// in its place: the work goes to a free name beside it, the standard error
// names that file, and the program ends.
class SignalledProgramKeepingWork : public SignalledProgram {
protected:
  void SetUp() override {
    SignalledProgram::SetUp();
    fallback = std::make_unique<TFallbackFoldersIn>(root.filePath(QStringLiteral("fallback")));
  }
  void TearDown() override {
    stderrCapture.reset();
    SignalledProgram::TearDown();
    fallback.reset();
  }
  void CaptureStderr() { stderrCapture = std::make_unique<TStderrCapture>(root.filePath(QStringLiteral("stderr"))); }
  // line.dezo in data, with bytes behind its record: a profile the program
  // reads only in part and never saves over. Empty when it cannot be written.
  static QString PartlyReadProfile(const QDir& data) {
    const QString line =
        profile_fields::WriteProfileFile(data, QStringLiteral("line.dezo"), profile_fields::PlacedProfileFields(16));
    QFile file(line);
    if (!file.open(QIODevice::Append) || file.write("bytes behind the record") <= 0) return {};
    return line;
  }
  std::unique_ptr<TFallbackFoldersIn> fallback;
  std::unique_ptr<TStderrCapture> stderrCapture;
};

TEST_F(SignalledProgramKeepingWork, AProjectWhoseFileNameAFolderTookGoesBesideIt) {
  const QString north = WriteNorth();
  ASSERT_FALSE(north.isEmpty());
  TProjectForm* window = OpenInMainWindow(north);
  ASSERT_NE(window, nullptr);
  window->AddSite();
  ASSERT_TRUE(window->Project()->isChange);
  // The file's name is taken by a folder now.
  ASSERT_TRUE(QFile::remove(north));
  ASSERT_TRUE(QDir().mkpath(north));
  TDialogScript::Reset();
  CaptureStderr();

  Signal();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  const QString beside = root.filePath(QStringLiteral("surveys/north_2.mpsgpr"));
  EXPECT_EQ(SitesInFile(beside), 2) << "the new site is kept beside the project's file";
  EXPECT_TRUE(QFileInfo(north).isDir());
  EXPECT_FALSE(stderrCapture->LinesWith(beside).isEmpty())
      << "the standard error does not name " << beside.toStdString();
  EXPECT_EQ(window->Caption(), beside);
}

// The signal comes while the user's Save runs: its progress, and each data
// file it writes, serve the message loop. The program ends once that save is
// done, which left nothing changed: nothing is written at the signal, and
// nothing says the project was kept there.
TEST_F(SignalledProgramKeepingWork, ASignalDuringASaveEndsTheProgramOnceTheSaveIsDone) {
  TProjectForm* window = ShownWithBlankWindow();
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  const QDir data = DataFolder();
  const QString line =
      profile_fields::WriteProfileFile(data, QStringLiteral("line.dezo"), profile_fields::PlacedProfileFields(16));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{line}});
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 1);
  TProfile* p = site->Profile(0);
  p->Settings()->SurfaceMarkersArray->Add(0, 7, QStringLiteral("pipe"));
  p->D2view->SetNeedForSave(true);
  p->Settings()->SetNeedForSave(true);
  const QString project = root.filePath(QStringLiteral("north.mpsgpr"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{project}});
  main.ExecuteCommand(TMainCommand::SaveProject, &main);
  ASSERT_EQ(window->Caption(), project);
  window->AddSite();
  ASSERT_TRUE(window->Project()->isChange);
  TDialogScript::Reset();
  CaptureStderr();

  Application->Initialize();
  ASSERT_EQ(raise(SIGTERM), 0);
  main.ExecuteCommand(TMainCommand::SaveProject, &main);
  EXPECT_FALSE(Application->Terminated()) << "the program ended inside the save";
  ASSERT_TRUE(ProcessMessagesUntil([] { return Application->Terminated(); })) << "the program did not end";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_EQ(SitesInFile(project), 2);
  ASSERT_EQ(record_fixtures::ParseWgpr42(Bytes(line), 0).fields.surface.size(), 1u);
  EXPECT_TRUE(stderrCapture->LinesWith(QStringLiteral("saved to")).isEmpty())
      << stderrCapture->LinesWith(QStringLiteral("saved to")).join(u'\n').toStdString();
}

// Every signal that ends the program keeps the work: a marker the user put
// in a profile of the project is written into the profile's file whether a
// shutdown, Ctrl+C, Ctrl+\ or a closing terminal (a dropped remote session)
// ended it.
class SignalledProgramEverySignal : public SignalledProgram, public ::testing::WithParamInterface<int> {};

TEST_P(SignalledProgramEverySignal, AProfilesUnsavedMarkerIsWrittenIntoItsFile) {
  TProjectForm* window = ShownWithBlankWindow();
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  const QDir data = DataFolder();
  const QString line =
      profile_fields::WriteProfileFile(data, QStringLiteral("line.dezo"), profile_fields::PlacedProfileFields(16));
  ASSERT_TRUE(record_fixtures::ParseWgpr42(Bytes(line), 0).fields.surface.empty());
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{line}});
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 1);
  TProfile* p = site->Profile(0);
  p->Settings()->SurfaceMarkersArray->Add(0, 7, QStringLiteral("pipe"));
  p->D2view->SetNeedForSave(true);
  p->Settings()->SetNeedForSave(true);
  TDialogScript::Reset();

  Application->Initialize();
  ASSERT_EQ(raise(GetParam()), 0);
  ASSERT_TRUE(ProcessMessagesUntil([] { return Application->Terminated(); })) << "the program did not end";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  const record_fixtures::TRecordFields kept = record_fixtures::ParseWgpr42(Bytes(line), 0).fields;
  ASSERT_EQ(kept.surface.size(), 1u);
  EXPECT_EQ(kept.surface[0].trace, 7);
  EXPECT_EQ(kept.surface[0].comment, QStringLiteral("pipe"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledProgramEverySignal, ::testing::Values(SIGTERM, SIGINT, SIGQUIT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// A profile read only in part (its file holds bytes behind the record) with
// a marker the user put: its file is never written over, the marker goes
// into a copy beside it, which the project then holds.
TEST_F(SignalledProgramKeepingWork, AProfileReadOnlyInPartKeepsItsMarkerBesideItsFile) {
  TProjectForm* window = ShownWithBlankWindow();
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  const QDir data = DataFolder();
  const QString line = PartlyReadProfile(data);
  ASSERT_FALSE(line.isEmpty());
  const QByteArray before = Bytes(line);
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{line}});
  TDialogScript::QueueAnswer(mrOk);  // only the record is read, and the file is not saved over
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 1);
  TProfile* p = site->Profile(0);
  ASSERT_TRUE(p->PartOfFile);
  // The user's marker, not saved yet.
  p->Settings()->SurfaceMarkersArray->Add(0, 7, QStringLiteral("pipe"));
  p->D2view->SetNeedForSave(true);
  p->Settings()->SetNeedForSave(true);
  TDialogScript::Reset();
  CaptureStderr();

  Signal();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_EQ(Bytes(line), before) << "the file read only in part was written";
  const QString beside = data.filePath(QStringLiteral("line_2.dezo"));
  ASSERT_TRUE(QFileInfo::exists(beside));
  const record_fixtures::TRecordFields kept = record_fixtures::ParseWgpr42(Bytes(beside), 0).fields;
  ASSERT_EQ(kept.surface.size(), 1u);
  EXPECT_EQ(kept.surface[0].trace, 7);
  EXPECT_EQ(kept.surface[0].comment, QStringLiteral("pipe"));
  EXPECT_FALSE(stderrCapture->LinesWith(beside).isEmpty())
      << "the standard error does not name " << beside.toStdString();
  EXPECT_EQ(p->Settings()->GetFileName(), beside);
}

// A project whose one profile, the site's reference, is a file read only in
// part, and nothing else changed: the user's marker goes into a copy beside
// the file at a signal, and the project the signal writes names the copy,
// as its profile and as the site's reference, so that the next open shows
// the marker.
TEST_F(SignalledProgramKeepingWork, AProjectWhoseProfileWentBesideItsFileNamesTheCopy) {
  const QDir data = DataFolder();
  const QString line = PartlyReadProfile(data);
  ASSERT_FALSE(line.isEmpty());
  const QString north = root.filePath(QStringLiteral("north.mpsgpr"));
  ASSERT_TRUE(WriteOneSiteProject(north, line));
  TDialogScript::QueueAnswer(mrOk);  // only the record is read, and the file is not saved over
  TProjectForm* window = OpenInMainWindow(north);
  ASSERT_EQ(TDialogScript::Pending(), 0);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Caption(), north);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 1);
  TProfile* p = site->Profile(0);
  ASSERT_TRUE(p->PartOfFile);
  ASSERT_FALSE(window->Project()->isChange) << "the project as read";
  // The user's marker, not saved yet.
  p->Settings()->SurfaceMarkersArray->Add(0, 7, QStringLiteral("pipe"));
  p->D2view->SetNeedForSave(true);
  p->Settings()->SetNeedForSave(true);
  TDialogScript::Reset();
  CaptureStderr();

  Signal();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  const QString beside = data.filePath(QStringLiteral("line_2.dezo"));
  ASSERT_TRUE(QFileInfo::exists(beside));
  ASSERT_EQ(record_fixtures::ParseWgpr42(Bytes(beside), 0).fields.surface.size(), 1u);
  // The project file as the next open reads it.
  const QByteArray bytes = Bytes(north);
  ASSERT_GT(bytes.size(), 2);
  const QStringList lines =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2)
          .split(QStringLiteral("\r\n"));
  EXPECT_TRUE(lines.contains(QStringLiteral("FILENAME=") + beside)) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("ETALONFILENAME=") + beside)) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines.filter(QStringLiteral("line.dezo")).isEmpty()) << lines.join(u'\n').toStdString();
  EXPECT_FALSE(stderrCapture->LinesWith(north).isEmpty()) << "the standard error names the project written";
}

// A profile with a marker the user put, whose file the acquisition program
// saved meanwhile with other traces: the program holds the profile's header,
// not its traces, and a header over other traces would be a record of two
// versions. Nothing is written, over the file or beside it; the standard
// error says why, and that the changes are lost.
TEST_F(SignalledProgramKeepingWork, AProfileWhoseFileNowHoldsOtherTracesGetsNoCopyOfTwoVersions) {
  TProjectForm* window = ShownWithBlankWindow();
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  const QDir data = DataFolder();
  const QString line =
      profile_fields::WriteProfileFile(data, QStringLiteral("line.dezo"), profile_fields::PlacedProfileFields(16));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{line}});
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 1);
  TProfile* p = site->Profile(0);
  p->Settings()->SurfaceMarkersArray->Add(0, 7, QStringLiteral("pipe"));
  p->D2view->SetNeedForSave(true);
  // The acquisition program's save: twice the traces.
  record_fixtures::TRecordFields longer = profile_fields::PlacedProfileFields(16);
  longer.maxTrace = 2000;
  longer.incl.resize(2000);
  longer.FillRaw();
  const QByteArray saved = record_fixtures::BuildWgpr(longer, 42);
  WriteFileReplacing(line, [&](TStream& out) { out.WriteBuffer(saved.constData(), saved.size()); });
  TDialogScript::Reset();
  CaptureStderr();

  Signal();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_EQ(Bytes(line), saved) << "the acquisition program's save, byte for byte";
  EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("line_2.dezo")))) << "a copy beside it";
  EXPECT_FALSE(QFileInfo::exists(fallback->UserDataFolder() + QStringLiteral("line.dezo")));
  EXPECT_FALSE(QFileInfo::exists(fallback->TemporaryFolder() + QStringLiteral("line.dezo")));
  const QStringList why = stderrCapture->LinesWith(QStringLiteral("now holds"));
  ASSERT_EQ(why.size(), 1) << why.join(u'\n').toStdString();
  EXPECT_EQ(why[0].section(QStringLiteral(": "), 1),
            QStringLiteral("line.dezo was changed on disk since this program read or saved it (another program "
                           "saved it) and now holds 2000 traces of 16 samples, where this program read 1000 traces "
                           "of 16 samples: the changes made here are written neither over it nor beside it, where "
                           "with its traces they would make a record of two versions."));
  const QStringList lost = stderrCapture->LinesWith(QStringLiteral("could not be written anywhere"));
  ASSERT_EQ(lost.size(), 1) << lost.join(u'\n').toStdString();
  EXPECT_EQ(lost[0].section(QStringLiteral(": "), 1),
            QStringLiteral("The unsaved changes of ") + line +
                QStringLiteral(" could not be written anywhere: they are lost."));
}

// A project of a file read only in part, line.dezo, with the user's marker,
// and of line_2.dezo, whose file was missing at the open. At a signal the
// marker goes into a copy, never under line_2.dezo (free on disk, but that
// profile's name): the copy goes to the fallback folder, and the project the
// signal writes names each data file once, line_2.dezo as the missing
// profile's.
TEST_F(SignalledProgramKeepingWork, AProfileKeptAtASignalTakesNoNameAMissingProfileHolds) {
  const QDir data = DataFolder();
  const QString line = PartlyReadProfile(data);
  ASSERT_FALSE(line.isEmpty());
  const QString gone = data.filePath(QStringLiteral("line_2.dezo"));
  const QString north = root.filePath(QStringLiteral("north.mpsgpr"));
  {
    QString text = QStringLiteral(
        "[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n"
        "[SITE]\r\nINDX=0\r\nTITLE=North\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=-1\r\nSPEEDLIGHTFORALL=0\r\n"
        "ETALONFILENAME=%1\r\nCOLOR=0\r\n[BASELINE]\r\nLENGTH=1000000\r\nXBASEPOINT=0\r\nYBASEPOINT=0\r\n"
        "XENDPOINT=1000000\r\nYENDPOINT=0\r\nAZIMUTHBASELINE=9000000\r\n"
        "[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=%1\r\nNUMINPB=-1\r\nVISIBLE=1\r\n"
        "[PROFILE]\r\nINDXPROFILE=1\r\nFILENAME=%2\r\nNUMINPB=-1\r\nVISIBLE=1\r\n"
        "[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n")
                       .arg(line, gone);
    QFile file(north);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xFE");
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  }
  // The lost file's dialog closed (the file stays missing); only the record
  // of line.dezo is read, and the file is not saved over.
  TDialogScript::QueueModal([](TForm&) {});
  TDialogScript::QueueAnswer(mrOk);
  TProjectForm* window = OpenInMainWindow(north);
  ASSERT_EQ(TDialogScript::Pending(), 0);
  ASSERT_NE(window, nullptr);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 2);
  TProfile* p = nullptr;
  for (TProfile* q : site->Profiles())
    if (q->Settings()->GetFileName() == line) p = q;
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->PartOfFile);
  p->Settings()->SurfaceMarkersArray->Add(0, 7, QStringLiteral("pipe"));
  p->D2view->SetNeedForSave(true);
  p->Settings()->SetNeedForSave(true);
  TDialogScript::Reset();
  CaptureStderr();

  Signal();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(gone)) << "the copy took the missing profile's name";
  const QString kept = fallback->UserDataFolder() + QStringLiteral("line_2.dezo");
  ASSERT_TRUE(QFileInfo::exists(kept)) << stderrCapture->LinesWith(QString()).join(u'\n').toStdString();
  ASSERT_EQ(record_fixtures::ParseWgpr42(Bytes(kept), 0).fields.surface.size(), 1u);
  const QByteArray bytes = Bytes(north);
  ASSERT_GT(bytes.size(), 2);
  QStringList named;
  for (const QString& l : QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                             (bytes.size() - 2) / 2)
                              .split(QStringLiteral("\r\n")))
    if (l.startsWith(QStringLiteral("FILENAME="))) named << l.mid(9);
  named.sort();
  QStringList expected{kept, gone};
  expected.sort();
  EXPECT_EQ(named, expected);
}

// A container with the user's marker in a folder that refuses every write:
// the marker goes to a fallback folder. The standard error tells each place
// that refused as an attempt, naming it and why, and then where the changes
// went: no line says that a file was not saved, which would read as lost work.
TEST_F(SignalledProgramKeepingWork, AContainerInAReadOnlyFolderIsToldByItsAttemptsThenWhereItWent) {
  TProjectForm* window = ShownWithBlankWindow();
  ASSERT_NE(window, nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  const QDir data = DataFolder();
  frn_fixture::TContainerFields fields;
  for (int ch = 0; ch < 3; ++ch) fields.records.push_back(frn_fixture::ChannelFields(0, 50000 * ch, 0));
  const QString c3 = data.filePath(QStringLiteral("c3.frn"));
  ASSERT_TRUE(frn_fixture::WriteFile(c3, fields.Build()));
  const QByteArray before = Bytes(c3);
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{c3}});
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->ProfilesCount(), 3);
  TProfile* channel0 = nullptr;
  for (TProfile* p : site->Profiles())
    if (p->NumChannal == 0) channel0 = p;
  ASSERT_NE(channel0, nullptr);
  channel0->Settings()->SurfaceMarkersArray->Add(0, 7, QStringLiteral("pipe"));
  channel0->D2view->SetNeedForSave(true);
  TDialogScript::Reset();
  TReadOnlyFolder readOnly(data.path());
  if (!readOnly.Refuses()) GTEST_SKIP() << "the folder cannot be made read-only here";
  CaptureStderr();

  Signal();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_EQ(Bytes(c3), before);
  // Beside it the name is c3_2.frn; the fallback folder takes the same name.
  const QString kept = fallback->UserDataFolder() + QStringLiteral("c3_2.frn");
  const QStringList said = stderrCapture->LinesWith(QString());
  ASSERT_TRUE(QFileInfo::exists(kept)) << said.join(u'\n').toStdString();
  const std::vector<frn_fixture::TRecordSpan> records = frn_fixture::Records(Bytes(kept), 3);
  ASSERT_EQ(records.size(), 3u) << kept.toStdString();
  ASSERT_EQ(records[0].header.fields.surface.size(), 1u);
  EXPECT_EQ(records[0].header.fields.surface[0].comment, QStringLiteral("pipe"));

  // The lines of the container's save: its attempts, then where it went.
  qsizetype first = 0;
  while (first < said.size() && !said[first].contains(c3)) ++first;
  const QString went = QStringLiteral("The unsaved changes of ") + c3 + QStringLiteral(" were written to ") + kept +
                       QStringLiteral(".");
  qsizetype last = -1;
  for (qsizetype i = 0; i < said.size(); ++i)
    if (said[i].section(QStringLiteral(": "), 1) == went) last = i;
  ASSERT_GT(last, first) << said.join(u'\n').toStdString();
  int attempts = 0;
  for (qsizetype i = first; i < last; ++i) {
    // A box's text of several lines ends each but the last in CR.
    const QString line = said[i].trimmed();
    EXPECT_FALSE(line.contains(QStringLiteral("not saved"), Qt::CaseInsensitive)) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("Nothing was saved"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("lost"))) << line.toStdString();
    if (line.contains(QStringLiteral("Cannot write file \"") + data.path())) {
      ++attempts;
      EXPECT_TRUE(line.endsWith(QStringLiteral("Read-only file system")) || line.contains(QStringLiteral("ermission")))
          << "why: " << line.toStdString();
    } else {
      EXPECT_EQ(line, QStringLiteral("The previous file is kept.")) << line.toStdString();
    }
  }
  EXPECT_EQ(attempts, 2) << "its own place and the name beside it";
}

}  // namespace planning_main_window_test
