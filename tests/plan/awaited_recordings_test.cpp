// The recordings Create Profile asks the acquisition program for, as the
// planning program's real main window and project windows (offscreen) take
// them back. A project made by Create Project asks, in front at the time; the
// folder the acquisition program records into is the one its dialog left in
// talvorn3.ini. The save's report (code 300, sent by the peer program as the
// acquisition program sends it) adds the recording to the project that asked,
// whichever window is in front. A termination signal writes a project that
// was never saved, and notes what each project awaits, so that the
// recordings the acquisition program kept (noted as it notes them) each join
// their own project at its next open, in whatever order they were kept.

#include "plan/project_form.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/kept_recordings.h"
#include "platform/ui/termination_signals.h"
#include "profiledata/setting_data.h"
#include "project/main_form.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/acquisition_report.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/project/main_window_probe.h"
#include "tests/project/profile_fields.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <csignal>
#include <vector>

namespace awaited_recordings_test {

// What the next open of the project says of a recording it takes.
QString AddedNow(const QString& recording) {
  return QStringLiteral("The profile ") + recording +
         QStringLiteral(", recorded for this project, is added to it now: save the project to keep it there.");
}

class AwaitedRecordings : public TRealProjectWindowsTest {
protected:
  void SetUp() override {
    TRealProjectWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    context.SetNewProjectDialog(&dialog);
    projects = root.filePath(QStringLiteral("projects/"));
    ASSERT_TRUE(QDir().mkpath(projects));
    // The notes a signal keeps, as the program's own start turns them on.
    KeepSignalNotes(QStringLiteral("Vandrel"));
  }
  void TearDown() override {
    TRealProjectWindowsTest::TearDown();
    KeepSignalNotes(QString());
    // A signal ended this application object's loop: the next test gets a
    // fresh one (and the previous signal handlers back).
    RecreateApplication();
  }

  // The main window shown, reachable by the acquisition program.
  TViviraMainForm& StartShown() {
    TViviraMainForm& main = Start();
    main.Show();
    EXPECT_TRUE(main.BindEndpoint());
    return main;
  }
  // Create Project as its dialog's OK leaves it: a window named
  // projects/<name>.mpsgpr, its data folder projects/<name>/ made, and that
  // folder in talvorn3.ini for the acquisition program's next recordings.
  TProjectForm* CreateProject(TViviraMainForm& main, const QString& name) {
    dialog.projectFolder = projects;
    dialog.projectName = name;
    dialog.dataFolder = DataFolder(name);
    EXPECT_TRUE(QDir().mkpath(dialog.dataFolder));
    TMemIniFile ini(programFolder + QStringLiteral("talvorn3.ini"));
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), dialog.dataFolder);
    ini.UpdateFile();
    main.ExecuteCommand(TMainCommand::CreateProject, &main);
    auto* window = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
    EXPECT_NE(window, nullptr);
    if (window) {
      EXPECT_EQ(window->Caption(), ProjectFile(name));
    }
    return window;
  }
  // Create Profile in the window in front. No acquisition program is there
  // to start: the start says so, and the request stands all the same.
  static void CreateProfile(TViviraMainForm& main) {
    TDialogScript::QueueAnswer(mrOk);
    main.ExecuteCommand(TMainCommand::CreateProfile,
                        MainProbe(main).Actions[static_cast<int>(TMainCommand::CreateProfile)]);
  }
  // The program ends on SIGTERM.
  static void Signal() {
    Application->Initialize();
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(ProcessMessagesUntil([] { return Application->Terminated(); })) << "the program did not end";
  }
  // The program's next start, after the signal ended it.
  void NextStart() {
    CloseMainWindow();
    RecreateApplication();
    Start().Show();
  }
  // The project opened; the box that tells what the signal kept is answered.
  static TProjectForm* Open(const QString& project) {
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    ProgramMainWindow()->OpenPoject(project);
    return dynamic_cast<TProjectForm*>(ProgramMainWindow()->ActiveProjectWindow());
  }
  // A recording of the acquisition program's in folder.
  static QString Recording(const QString& folder, const QString& name) {
    EXPECT_TRUE(QDir().mkpath(folder));
    return profile_fields::WriteProfileFile(QDir(folder), name, profile_fields::PlacedProfileFields(16));
  }
  // The acquisition program kept the recording at its own signal, and the
  // planning program did not take it: noted as it notes it.
  static void KeptByTheAcquisitionProgram(const QString& recording) {
    ASSERT_TRUE(AppendKeptNotes(
        {TKeptNote{QStringLiteral("Talvorn3"), knRecordingNotTaken, QDateTime::currentDateTimeUtc(), recording, {}}}));
  }
  // The data files of the window's project, site by site.
  static QStringList Profiles(TProjectForm* window) {
    QStringList files;
    for (int s = 0; window && s < window->Project()->SitesCount(); ++s)
      for (const TProfile* p : window->Project()->GetSite(s)->Profiles()) files << p->Settings()->GetFileName();
    return files;
  }
  // The text the box at the open showed; empty when none showed.
  static QString KeptBox() {
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Caption == QStringLiteral("Kept at a termination signal")) return shown.Text;
    return {};
  }
  QString DataFolder(const QString& name) const { return projects + name + u'/'; }
  QString ProjectFile(const QString& name) const { return projects + name + QStringLiteral(".mpsgpr"); }

  TFakeNewProjectDialog dialog;
  QString projects;
};

// Project A asks for a profile with its second site selected, its first
// site is selected afterwards, then project B is made and comes to the
// front: A's recording goes to the site of A that asked, B is left as it
// was. A report no open project awaits (A's request answered) goes to the
// window in front, as ever.
TEST_F(AwaitedRecordings, ARecordingGoesToTheProjectThatAskedForItWhicheverWindowIsInFront) {
  TViviraMainForm& main = StartShown();
  TProjectForm* a = CreateProject(main, QStringLiteral("a"));
  ASSERT_NE(a, nullptr);
  a->AddSite();
  ASSERT_EQ(a->Project()->SitesCount(), 2);
  ASSERT_EQ(a->Project()->SelectedSiteIndex(), 1);
  CreateProfile(main);
  a->Project()->SetSelectedSiteIndex(0);
  TProjectForm* b = CreateProject(main, QStringLiteral("b"));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(main.ActiveProjectWindow(), b);
  ASSERT_FALSE(b->Project()->isChange);

  const QString first = Recording(DataFolder(QStringLiteral("a")), QStringLiteral("line_1.dezo"));
  ASSERT_NO_FATAL_FAILURE(ReportFromAcquisition(runtime.path(), cdFilesSaved, first));
  EXPECT_EQ(Profiles(a), QStringList{first});
  ASSERT_EQ(a->Project()->GetSite(1)->Profiles().size(), 1u) << "the site selected when A asked takes it";
  EXPECT_TRUE(a->Project()->isChange);
  EXPECT_EQ(Profiles(b), QStringList{});
  EXPECT_FALSE(b->Project()->isChange) << "the project in front is left as it was";

  const QString second = Recording(DataFolder(QStringLiteral("a")), QStringLiteral("line_2.dezo"));
  ASSERT_NO_FATAL_FAILURE(ReportFromAcquisition(runtime.path(), cdFilesSaved, second));
  EXPECT_EQ(Profiles(a), QStringList{first});
  EXPECT_EQ(Profiles(b), QStringList{second}) << "no project awaits it: the window in front takes it";
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, QStringLiteral("Unable to start ") + programFolder + QStringLiteral("Talvorn3"));
}

// Projects A and B each wait for a recording when the signal ends the
// program; the acquisition program then kept three: first one of a folder
// no project asked to record into, then B's, then A's. Each project's next
// open takes its own; the stray one is left for the acquisition program to
// tell.
TEST_F(AwaitedRecordings, TwoProjectsWaitingAtOneSignalEachTakeTheirOwnRecordingAtTheirNextOpen) {
  TViviraMainForm& main = StartShown();
  for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
    TProjectForm* window = CreateProject(main, name);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->ProjectSave(false, false));
    CreateProfile(main);
  }
  ASSERT_NO_FATAL_FAILURE(Signal());
  std::vector<TKeptNote> notes = ReadKeptNotes();
  ASSERT_EQ(notes.size(), 2u);
  for (size_t i = 0; i < notes.size(); ++i) {
    const QString name = i == 0 ? QStringLiteral("a") : QStringLiteral("b");
    EXPECT_EQ(notes[i].Kind, knRecordingAwaited);
    EXPECT_EQ(notes[i].Subject, ProjectFile(name));
    EXPECT_EQ(ParseRecordingRequestText(notes[i].Text).Folder, DataFolder(name));
  }

  const QString stray = Recording(root.filePath(QStringLiteral("elsewhere")), QStringLiteral("line_9.dezo"));
  const QString ofB = Recording(DataFolder(QStringLiteral("b")), QStringLiteral("line_2.dezo"));
  const QString ofA = Recording(DataFolder(QStringLiteral("a")), QStringLiteral("line_1.dezo"));
  for (const QString& kept : {stray, ofB, ofA}) ASSERT_NO_FATAL_FAILURE(KeptByTheAcquisitionProgram(kept));

  NextStart();
  const struct {
    QString name, own;
  } opens[] = {{QStringLiteral("a"), ofA}, {QStringLiteral("b"), ofB}};
  for (const auto& open : opens) {
    SCOPED_TRACE(open.name.toStdString());
    TProjectForm* window = Open(ProjectFile(open.name));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Profiles(window), QStringList{open.own});
    EXPECT_EQ(KeptBox(),
              QStringLiteral("When Vandrel and Talvorn3 last ended on a termination signal, they kept this work of "
                             "the project ") +
                  ProjectFile(open.name) + QStringLiteral(":\n\n") + AddedNow(open.own));
  }
  notes = ReadKeptNotes();
  ASSERT_EQ(notes.size(), 1u) << "the recordings taken and the requests told are taken out";
  EXPECT_EQ(notes[0].Subject, stray);
}

// Project A, made by Create Project and never saved, asks for a profile:
// the signal writes it under the name Create Project gave it, and its next
// open takes the recording the acquisition program kept. A project made and
// closed by hand without a change asks nothing and leaves no file, as ever.
TEST_F(AwaitedRecordings, ANewProjectNeverSavedIsWrittenAtTheSignalAndTakesItsRecordingAtItsNextOpen) {
  TViviraMainForm& main = StartShown();
  TProjectForm* spare = CreateProject(main, QStringLiteral("spare"));
  ASSERT_NE(spare, nullptr);
  TDialogScript::Reset();
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  ASSERT_TRUE(main.ProjectWindows().empty());

  TProjectForm* a = CreateProject(main, QStringLiteral("a"));
  ASSERT_NE(a, nullptr);
  ASSERT_FALSE(a->Project()->isChange);
  CreateProfile(main);
  ASSERT_FALSE(QFile::exists(ProjectFile(QStringLiteral("a"))));

  ASSERT_NO_FATAL_FAILURE(Signal());
  const QString file = ProjectFile(QStringLiteral("a"));
  EXPECT_TRUE(QFile::exists(file)) << "the signal wrote no project file";
  EXPECT_EQ(a->Caption(), file);
  EXPECT_FALSE(QFile::exists(ProjectFile(QStringLiteral("spare"))));
  const QString recording = Recording(DataFolder(QStringLiteral("a")), QStringLiteral("line_1.dezo"));
  ASSERT_NO_FATAL_FAILURE(KeptByTheAcquisitionProgram(recording));

  NextStart();
  TProjectForm* window = Open(file);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Project()->SitesCount(), 1) << "the project as Create Project made it";
  EXPECT_EQ(Profiles(window), QStringList{recording});
  EXPECT_EQ(KeptBox(), QStringLiteral("When Vandrel and Talvorn3 last ended on a termination signal, they kept "
                                      "this work of the project ") +
                           file + QStringLiteral(":\n\nThe new project, never saved before, was saved to ") + file +
                           QStringLiteral(".\n") + AddedNow(recording));
  EXPECT_TRUE(ReadKeptNotes().empty());
}

// ---- a project closed while its recording runs ------------------------------------------------

class ClosedWhileRecording : public AwaitedRecordings {
protected:
  // Project <name> made, saved when `saved`, asks for a profile, and is
  // closed by hand (unchanged, it asks nothing).
  void AskAndClose(TViviraMainForm& main, const QString& name, bool saved) {
    TProjectForm* window = CreateProject(main, name);
    ASSERT_NE(window, nullptr);
    if (saved) {
      ASSERT_TRUE(window->ProjectSave(false, false));
    }
    CreateProfile(main);
    TDialogScript::Reset();
    window->Project()->isChange = false;
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    ASSERT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  }
  // The text of the box captioned so; empty when none showed.
  static QString BoxCaptioned(const QString& caption) {
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Caption == caption) return shown.Text;
    return {};
  }
  static QString Told() {
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    return shown.empty() ? QString() : shown.back().Text;
  }
};

// Project A asks for a profile and is closed; B is made and in front when
// the recording comes back. The recording is A's, not B's: the box says it
// joins A at its next open, and A's next open adds it, into the site that
// asked, and says so. The same when the program ends on a signal before A
// is opened again: the signal notes what A still awaits, and the recording
// the acquisition program kept joins A at its next open.
TEST_F(ClosedWhileRecording, TheRecordingJoinsTheProjectAtItsNextOpenNotTheWindowInFront) {
  for (const bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "the program ended on a signal" : "the program runs on");
    TViviraMainForm& main = StartShown();
    const QString name = signal ? QStringLiteral("c") : QStringLiteral("a");
    ASSERT_NO_FATAL_FAILURE(AskAndClose(main, name, true));
    TProjectForm* b = CreateProject(main, name + QStringLiteral("_b"));
    ASSERT_NE(b, nullptr);
    const QString recording = Recording(DataFolder(name), QStringLiteral("line_1.dezo"));
    if (signal) {
      ASSERT_NO_FATAL_FAILURE(Signal());
      ASSERT_NO_FATAL_FAILURE(KeptByTheAcquisitionProgram(recording));
    } else {
      TDialogScript::Reset();
      TDialogScript::QueueAnswer(mrOk);
      ASSERT_NO_FATAL_FAILURE(ReportFromAcquisition(runtime.path(), cdFilesSaved, recording));
      EXPECT_EQ(Told(), QStringLiteral("The profile ") + recording + QStringLiteral(", recorded for the project ") +
                            ProjectFile(name) +
                            QStringLiteral(", was saved after that project was closed: it is added to the project "
                                           "at its next open."));
      EXPECT_EQ(Profiles(b), QStringList{}) << "the window in front took another project's recording";
      EXPECT_FALSE(b->Project()->isChange);
    }
    NextStart();
    TProjectForm* window = Open(ProjectFile(name));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Profiles(window), QStringList{recording});
    if (signal) {
      EXPECT_EQ(KeptBox(), QStringLiteral("When Vandrel and Talvorn3 last ended on a termination signal, they kept "
                                          "this work of the project ") +
                               ProjectFile(name) + QStringLiteral(":\n\n") + AddedNow(recording));
    } else {
      EXPECT_EQ(BoxCaptioned(QStringLiteral("Recorded for this project")),
                QStringLiteral("Talvorn3 saved this recording for the project ") + ProjectFile(name) +
                    QStringLiteral(" while it was closed:\n\n") + AddedNow(recording));
    }
    EXPECT_TRUE(window->Project()->isChange) << "the added profile is a change to save";
    // Told once: nothing of the project is left to tell (what the signal
    // kept of the project in front is that project's).
    for (const TKeptNote& note : ReadKeptNotes()) EXPECT_NE(note.Subject, ProjectFile(name)) << note.Text.toStdString();
    window->Project()->isChange = false;
    CloseMainWindow();
    RecreateApplication();
  }
}

// A project closed while its recording runs and opened again before the
// recording comes back takes it at once, into the site that asked; a project
// closed without ever being saved has no file to join: the box says the
// recording is in no project, and the window in front does not take it.
TEST_F(ClosedWhileRecording, AProjectOpenAgainTakesItAtOnceAndOneNeverSavedIsToldOfIt) {
  TViviraMainForm& main = StartShown();
  ASSERT_NO_FATAL_FAILURE(AskAndClose(main, QStringLiteral("a"), true));
  TProjectForm* again = Open(ProjectFile(QStringLiteral("a")));
  ASSERT_NE(again, nullptr);
  TDialogScript::Reset();
  const QString ofA = Recording(DataFolder(QStringLiteral("a")), QStringLiteral("line_1.dezo"));
  ASSERT_NO_FATAL_FAILURE(ReportFromAcquisition(runtime.path(), cdFilesSaved, ofA));
  EXPECT_EQ(Profiles(again), QStringList{ofA});
  EXPECT_TRUE(TDialogScript::Shown().empty()) << Told().toStdString();
  again->Project()->isChange = false;

  ASSERT_NO_FATAL_FAILURE(AskAndClose(main, QStringLiteral("n"), false));
  ASSERT_FALSE(QFile::exists(ProjectFile(QStringLiteral("n"))));
  TProjectForm* front = CreateProject(main, QStringLiteral("front"));
  ASSERT_NE(front, nullptr);
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  const QString ofN = Recording(DataFolder(QStringLiteral("n")), QStringLiteral("line_1.dezo"));
  ASSERT_NO_FATAL_FAILURE(ReportFromAcquisition(runtime.path(), cdFilesSaved, ofN));
  EXPECT_EQ(Told(), QStringLiteral("The profile ") + ofN +
                        QStringLiteral(" was recorded for a project that was closed without being saved: it is in "
                                       "no project."));
  EXPECT_EQ(Profiles(front), QStringList{});
  EXPECT_TRUE(ReadKeptNotes().empty());
}

}  // namespace awaited_recordings_test
