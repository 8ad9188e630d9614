// The planning program's real main window with real project windows
// (offscreen) on its side of the link to the acquisition program: what it does
// with the data files the acquisition program reports (sent by the peer
// program, as the acquisition program sends them), Open In Talvorn's round
// trip through a stand-in that reports the file back as saved, and batch
// processing through a copy of the real acquisition program that the batch
// starts itself.

#include "plan/project_form.h"
#include "plan/property_panel.h"
#include "platform/ipc/copy_data.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/actions.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/graphics.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/main_form.h"
#include "project/planning_chain_reader.h"
#include "project/profile.h"
#include "project/progress_panel.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/kml_export_support.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/project/main_window_fixture.h"
#include "tests/project/main_window_probe.h"
#include "tests/project/profile_fields.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <unistd.h>

namespace acquisition_window_link_test {

constexpr TPanelKind kProfileKinds[] = {TPanelKind::Profile, TPanelKind::ProfileMaster, TPanelKind::ProfileSlave};

// A profile panel that tells which profile it was opened for.
class TFakeProfilePanel : public TPropertyPanel {
public:
  TFakeProfilePanel(TProjectForm* window, TPanelKind kind) : TPropertyPanel(window, kind) { SetHeight(40); }
  void InitPanel(const TPanelTarget& t) override { target = t; }
  TPanelTarget target;
};

// Serves the event loop until done() holds or the patience ran out.
bool Serving(const std::function<bool()>& done) { return ProcessMessagesUntil(done); }

// The acquisition program's stand-in (ipc_peer planning) and what it said.
struct TStandIn {
  QProcess Process;
  QByteArray Said;
  // Started with these arguments after "planning" and its window class.
  TStandIn(const QProcessEnvironment& environment, const QStringList& more) {
    Process.setProcessEnvironment(environment);
    Process.start(QStringLiteral(IPC_PEER_EXE),
                  QStringList{QStringLiteral("planning"), QStringLiteral("DUvova3DuruZuza")} + more);
  }
  // Serves the event loop until the stand-in said text (or ended).
  bool Until(const QByteArray& text) {
    return Serving([&] {
      Said += Process.readAllStandardOutput();
      return Said.contains(text) || Process.state() == QProcess::NotRunning;
    }) && Said.contains(text);
  }
  bool Finish() {
    Process.closeWriteChannel();
    return Process.waitForFinished(kPatienceMs);
  }
};

class AcquisitionWindowLink : public TRealProjectWindowsTest {
protected:
  void SetUp() override {
    TRealProjectWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    for (TPanelKind kind : kProfileKinds)
      RegisterPanelMaker(kind, [kind](TProjectForm* w) { return new TFakeProfilePanel(w, kind); });
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("data"))));
    data = QDir(root.filePath(QStringLiteral("data")));
  }
  void TearDown() override {
    TRealProjectWindowsTest::TearDown();
    SetResourceLanguage(EnglishLocaleId);
    for (TPanelKind kind : kProfileKinds) RegisterPanelMaker(kind, nullptr);
  }
  TViviraMainForm& StartBound() {
    TViviraMainForm& main = Start();
    EXPECT_TRUE(main.BindEndpoint());
    return main;
  }
  QProcessEnvironment PeerEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    return env;
  }
  // The peer sends code with the text to the main window, as the acquisition
  // program does; the window is served meanwhile. What the peer printed.
  QByteArray Send(uint64_t code, const QString& text) {
    QProcess peer;
    peer.setProcessEnvironment(PeerEnvironment());
    peer.start(QStringLiteral(IPC_PEER_EXE),
               {QStringLiteral("send"), QStringLiteral("TViviraMainForm"), QString::number(code), text});
    EXPECT_TRUE(peer.waitForStarted(kPatienceMs));
    EXPECT_TRUE(Serving([&] { return peer.state() == QProcess::NotRunning; }));
    return peer.readAllStandardOutput();
  }
  QString Dezo(const QString& name, const QString& comments = QStringLiteral("recorded")) {
    record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(16);
    f.comments = comments;
    return profile_fields::WriteProfileFile(data, name, f);
  }
  QString Frn(const QString& name, int channels) {
    frn_fixture::TContainerFields c;
    c.master = 0;
    for (int i = 0; i < channels; ++i) c.records.push_back(frn_fixture::ChannelFields(0, 50000 * i, 0));
    const QString path = data.filePath(name);
    EXPECT_TRUE(frn_fixture::WriteFile(path, c.Build()));
    return path;
  }
  static TFakeProfilePanel* Panel(TProjectForm* window) { return dynamic_cast<TFakeProfilePanel*>(FormProbe(*window).curFrame); }
  static int IndexOf(const TSite* site, const QString& file) {
    for (int i = 0; i < site->ProfilesCount(); ++i)
      if (site->Profile(i)->Settings()->GetFileName() == file) return i;
    return -1;
  }

  QDir data;
};

// ---- what the acquisition program reports ---------------------------------------------------

TEST_F(AcquisitionWindowLink, ANewRecordingJoinsTheSelectedSiteAndItsOnlyProfileShowsItsPanel) {
  TViviraMainForm& main = StartBound();
  TProjectForm* window = NewWindow(main);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  // A long name, so that every character of the text must arrive.
  const QString a = Dezo(QStringLiteral("a recording with a rather long name of many letters.dezo"));
  EXPECT_EQ(Send(300, a), "result 300\n");
  ASSERT_EQ(site->ProfilesCount(), 1);
  EXPECT_EQ(site->Profile(0)->Settings()->GetFileName(), a);
  ASSERT_NE(Panel(window), nullptr) << "the site's only profile opens its panel";
  EXPECT_EQ(Panel(window)->target.Profile, 0);

  const QString b = Dezo(QStringLiteral("b.dezo"));
  window->CloseCurFrame();
  EXPECT_EQ(Send(300, b), "result 300\n");
  EXPECT_EQ(site->ProfilesCount(), 2);
  EXPECT_NE(IndexOf(site, b), -1);
  EXPECT_EQ(Panel(window), nullptr) << "a second profile opens no panel";
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

// A site has one wave speed. A later recording of another speed is asked
// about: No leaves it out of the site and a message says so and where its
// file is, which stays as it was recorded; Yes gives it the site's speed.
TEST_F(AcquisitionWindowLink, ARecordingOfAnotherWaveSpeedLeftOutWithNoIsNamedAndItsFileKept) {
  TViviraMainForm& main = StartBound();
  TProjectForm* window = NewWindow(main);
  TSite* site = window->Project()->SelectedSite();
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(Send(300, Dezo(QStringLiteral("first.dezo"))), "result 300\n");
  ASSERT_EQ(site->ProfilesCount(), 1);
  ASSERT_EQ(site->SpeedLightForAll, 120);
  record_fixtures::TRecordFields slower = profile_fields::PlacedProfileFields(16);
  slower.speedLight = 100;
  const QString second = profile_fields::WriteProfileFile(data, QStringLiteral("second.dezo"), slower);
  const QString third = profile_fields::WriteProfileFile(data, QStringLiteral("third.dezo"), slower);
  const QByteArray recorded = frn_fixture::ReadFile(second);
  const QString question = QStringLiteral("\"Speed Wave\" differs.\n\rChange \"Speed wave\" 100 to 120 ?");

  TDialogScript::QueueAnswer(mrNo);
  TDialogScript::QueueAnswer(mrOk);
  EXPECT_EQ(Send(300, second), "result 300\n");
  std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, question);
  EXPECT_EQ(shown[1].Text, QStringLiteral("Not added to Site \"%1\", whose \"Speed wave\" is 120:\r\n%2\r\n"
                                          "The files keep their own \"Speed wave\" and stay on disk as they are; "
                                          "to work with them, add a Site and open them there.")
                               .arg(site->Title(), second));
  EXPECT_EQ(shown[1].Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(site->ProfilesCount(), 1);
  EXPECT_EQ(IndexOf(site, second), -1);
  EXPECT_EQ(frn_fixture::ReadFile(second), recorded);

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  EXPECT_EQ(Send(300, third), "result 300\n");
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, question);
  ASSERT_EQ(site->ProfilesCount(), 2);
  ASSERT_NE(IndexOf(site, third), -1);
  EXPECT_EQ(site->Profile(IndexOf(site, third))->Settings()->GetSpeedLight(), 120);
}

TEST_F(AcquisitionWindowLink, ANewGpsRecordingIsPlacedByItsTrack) {
  TViviraMainForm& main = StartBound();
  TProjectForm* window = NewWindow(main);
  TVandrelProject& project = *window->Project();
  ASSERT_EQ(project.X00GPS, 0);
  const QString gps = profile_fields::WriteProfileFile(data, QStringLiteral("gps.dezo"),
                                                       kml_export_support::GpsFields(40, {0, 10, 20, 30}));
  EXPECT_EQ(Send(300, gps), "result 300\n");
  ASSERT_EQ(project.SelectedSite()->ProfilesCount(), 1);
  const TProfile* p = project.SelectedSite()->Profile(0);
  ASSERT_TRUE(p->isGPS());
  // The project's origin is the track's first fix, and the recording stands on it.
  long double north = 0, east = 0;
  GaussKrugerFromGeo(50 + kml_export_support::LatMinutes(0) / 60, 30 + kml_export_support::LonMinutes(0) / 60, north,
                     east);
  EXPECT_NEAR(project.X00GPS, static_cast<double>(north), 1.0);
  EXPECT_NEAR(project.Y00GPS, static_cast<double>(east), 1.0);
  EXPECT_EQ(p->Settings()->GetStartXShift(), 0);
  EXPECT_EQ(p->Settings()->GetStartYShift(), 0);
}

TEST_F(AcquisitionWindowLink, AConfirmedAddToProjectDialogIsNotAskedAgainForTheSameProject) {
  TFakeNewProjectDialog dialog;
  dialog.projectFolder = root.filePath(QStringLiteral("site/"));
  dialog.dataFolder = root.filePath(QStringLiteral("site/data/"));
  context.SetNewProjectDialog(&dialog);
  TViviraMainForm& main = Start();
  TProjectForm* window = NewWindow(main);
  const auto createProfile = [&main] {
    // No acquisition program here: each start fails and says so.
    TDialogScript::QueueAnswer(mrOk);
    main.ExecuteCommand(TMainCommand::CreateProfile, MainProbe(main).Actions[static_cast<int>(TMainCommand::CreateProfile)]);
  };
  createProfile();
  EXPECT_EQ(dialog.shown, 0) << "a new project is not asked about";

  window->SetCaption(root.filePath(QStringLiteral("old/field.mpsgpr")));
  window->SetPrjOpen(true);
  createProfile();
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_EQ(dialog.mode, "add field");
  EXPECT_FALSE(window->isPrjOpen());
  const TMemIniFile ini(IniFile());
  const auto stored = [&ini](const char* key) {
    return ini.ReadString(QStringLiteral("General"), QString::fromLatin1(key), QString());
  };
  EXPECT_EQ(stored("LastFolderPrj"), dialog.projectFolder);
  EXPECT_EQ(stored("LastFolderDEZO"), dialog.dataFolder);
  EXPECT_EQ(stored("LastFolder3d"), dialog.dataFolder + QStringLiteral("3DMODELS/"));
  EXPECT_EQ(stored("LastFolderScan"), dialog.dataFolder + QStringLiteral("SLICES/"));
  EXPECT_EQ(stored("LastFolderReport"), dialog.dataFolder + QStringLiteral("REPORTS/"));
  EXPECT_EQ(stored("LastFolderDXF"), dialog.dataFolder + QStringLiteral("DXF/"));

  createProfile();
  EXPECT_EQ(dialog.shown, 1) << "the recordings now go to the confirmed folders";
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 3u) << "every Create Profile starts a recording";
  for (const TShownDialog& d : shown)
    EXPECT_EQ(d.Text, QStringLiteral("Unable to start ") + programFolder + QStringLiteral("Talvorn3"));
  CloseMainWindow();
}

TEST_F(AcquisitionWindowLink, AReportedFileAlreadyInTheProjectIsReadAgainInPlace) {
  struct TCase {
    uint64_t code;
    QString name;  // as the acquisition program writes it
  };
  for (const TCase& c : {TCase{300, QStringLiteral("line.dezo")}, TCase{102, QStringLiteral("line.dezo")}}) {
    SCOPED_TRACE(c.code);
    TViviraMainForm& main = StartBound();
    TProjectForm* window = NewWindow(main);
    TSite* site = window->Project()->SelectedSite();
    const QString line = Dezo(QStringLiteral("line.dezo"), QStringLiteral("before"));
    const QString other = Dezo(QStringLiteral("other.dezo"));
    ASSERT_EQ(Send(300, line), "result 300\n");
    ASSERT_EQ(Send(300, other), "result 300\n");
    ASSERT_EQ(site->ProfilesCount(), 2);
    window->ChangeSelected(site->Index, IndexOf(site, other));
    record_fixtures::TRecordFields changed = profile_fields::PlacedProfileFields(16);
    changed.comments = QStringLiteral("after");
    changed.surface = {{-1, QStringLiteral("valve"), 0}};
    profile_fields::WriteProfileFile(data, QStringLiteral("line.dezo"), changed);

    // What the window shows while the file is read: the progress panel alone,
    // its bar full, the file's name beneath.
    QString progressShown;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      TProgressPanel* progress = FormProbe(*window).FProgressPanel;
      if (progress->Visible() && !FormProbe(*window).LeftPanel->Visible() && !FormProbe(*window).MainPanel->Visible() &&
          progress->ProgressPosition() == progress->ProgressMax())
        progressShown = progress->ProgressText();
    });
    watch.start();
    EXPECT_EQ(Send(c.code, data.filePath(c.name)), "result " + QByteArray::number(c.code) + "\n");
    watch.stop();
    EXPECT_EQ(progressShown, c.code == 102 ? data.filePath(c.name) : QString());
    EXPECT_EQ(site->ProfilesCount(), 2) << "not added twice";
    const int at = IndexOf(site, line);
    ASSERT_NE(at, -1);
    EXPECT_EQ(site->Profile(at)->Settings()->GetComments(), QStringLiteral("after"));
    EXPECT_EQ(site->SelectedProfileIndex, at);
    // The project tree shows the profile read again, with the markers the file
    // holds now.
    TTreeNode* shown = nullptr;
    TTreeNodes& nodes = *FormProbe(*window).PrjTreeView->Items();
    for (int i = 0; i < nodes.Count(); ++i) {
      const TPrjNodeData* d = window->NodeData(nodes.Item(i));
      if (d && d->Kind == nkProfile && d->Object == site->Profile(at)) shown = nodes.Item(i);
    }
    ASSERT_NE(shown, nullptr) << "no node of the tree shows the profile read again";
    QStringList markers;
    for (int k = 0; k < shown->Count(); ++k) markers << shown->Item(k)->Text();
    EXPECT_EQ(markers, QStringList{QStringLiteral("valve")});
    EXPECT_FALSE(FormProbe(*window).FProgressPanel->Visible());
    EXPECT_TRUE(FormProbe(*window).LeftPanel->Visible());
    EXPECT_TRUE(FormProbe(*window).MainPanel->Visible());
    CloseMainWindow();
  }
}

TEST_F(AcquisitionWindowLink, AReportedNameThatDiffersOnlyInCaseIsAnotherFile) {
  TViviraMainForm& main = StartBound();
  TProjectForm* window = NewWindow(main);
  TSite* site = window->Project()->SelectedSite();
  const QString upper = Dezo(QStringLiteral("A.dezo"), QStringLiteral("before"));
  ASSERT_EQ(Send(300, upper), "result 300\n");
  ASSERT_EQ(site->ProfilesCount(), 1);
  const TProfile* held = site->Profile(0);
  // Both files change on disk; only the one reported may be read.
  Dezo(QStringLiteral("A.dezo"), QStringLiteral("after"));
  const QString lower = Dezo(QStringLiteral("a.dezo"), QStringLiteral("lower"));

  EXPECT_EQ(Send(102, lower), "result 102\n");
  ASSERT_EQ(site->ProfilesCount(), 1) << "102 only re-reads a file of the project";
  EXPECT_EQ(site->Profile(0), held);
  EXPECT_EQ(held->Settings()->GetComments(), QStringLiteral("before"));

  EXPECT_EQ(Send(300, lower), "result 300\n");
  ASSERT_EQ(site->ProfilesCount(), 2) << "a saved file the project does not hold joins it";
  const int at = IndexOf(site, upper);
  ASSERT_NE(at, -1);
  EXPECT_EQ(site->Profile(at), held);
  EXPECT_EQ(held->Settings()->GetComments(), QStringLiteral("before"));
  const int added = IndexOf(site, lower);
  ASSERT_NE(added, -1);
  EXPECT_EQ(site->Profile(added)->Settings()->GetComments(), QStringLiteral("lower"));
}

TEST_F(AcquisitionWindowLink, ReportsOfFilesItDoesNotKnowOrWithoutAProjectChangeNothing) {
  TViviraMainForm& main = StartBound();
  const QString a = Dezo(QStringLiteral("a.dezo"));
  EXPECT_EQ(Send(300, a), "result 300\n");
  EXPECT_TRUE(main.ProjectWindows().empty()) << "no window is made for it";
  TProjectForm* window = NewWindow(main);
  EXPECT_EQ(Send(102, a), "result 102\n");
  EXPECT_EQ(window->Project()->SelectedSite()->ProfilesCount(), 0) << "102 only re-reads";
  EXPECT_EQ(Send(999, a), "result 0\n");
  EXPECT_EQ(window->Project()->SelectedSite()->ProfilesCount(), 0);
}

// ---- Open In Talvorn and what comes back -----------------------------------------------------

TEST_F(AcquisitionWindowLink, OpenInTalvornSendsAChannelsContainerAndTakesItBackWhenSaved) {
  TViviraMainForm& main = StartBound();
  TProjectForm* window = NewWindow(main);
  TSite* site = window->Project()->SelectedSite();
  const QString frn = Frn(QStringLiteral("B.frn"), 3);
  ASSERT_EQ(Send(300, frn), "result 300\n");
  ASSERT_EQ(site->ProfilesCount(), 3);
  // The stand-in answers the file by first reporting it saved (102), as the
  // acquisition program does once the user saves it there.
  TStandIn standIn(PeerEnvironment(), {QStringLiteral("TViviraMainForm"), QStringLiteral("102")});
  QByteArray& said = standIn.Said;
  const auto until = [&](const QByteArray& text) { return standIn.Until(text); };
  ASSERT_TRUE(until("ready\n")) << said.toStdString();

  TTreeNode* channel2 = nullptr;
  for (int i = 0; i < FormProbe(*window).PrjTreeView->Items()->Count(); ++i) {
    TTreeNode* node = FormProbe(*window).PrjTreeView->Items()->Item(i);
    const TPrjNodeData* d = window->NodeData(node);
    if (d && d->Kind == nkProfile && static_cast<TProfile*>(d->Object)->NumChannal == 2) channel2 = node;
  }
  ASSERT_NE(channel2, nullptr);
  FormProbe(*window).PrjTreeView->SetSelected(channel2);
  window->UpdateTreeAction();
  ASSERT_TRUE(FormProbe(*window).OpenInTalvornAction->Enabled());
  FormProbe(*window).OpenInTalvornAction->Execute();

  ASSERT_TRUE(until("back ")) << said.toStdString();
  EXPECT_TRUE(said.contains("got 102 " + frn.toUtf8() + "\nbytes " + QByteArray::number(frn.size() * 2 + 1)))
      << said.toStdString();
  EXPECT_TRUE(said.contains("back 102\n")) << "the window took the file back: " << said.toStdString();
  EXPECT_EQ(site->ProfilesCount(), 3);
  EXPECT_TRUE(standIn.Finish());
}

TEST_F(AcquisitionWindowLink, OpenInTalvornWritesTheProjectsUnsavedEditsBeforeTheFileGoes) {
  TViviraMainForm& main = StartBound();
  TProjectForm* window = NewWindow(main);
  TSite* site = window->Project()->SelectedSite();
  const QString line = Dezo(QStringLiteral("line.dezo"));
  const QString other = Dezo(QStringLiteral("other.dezo"));
  for (const QString& f : {line, other}) ASSERT_EQ(Send(300, f), "result 300\n");
  ASSERT_EQ(site->ProfilesCount(), 2);
  window->SelectProfileNode(site->Index, IndexOf(site, line));
  // An edit of another profile, not saved yet.
  TProfile* edited = site->Profile(IndexOf(site, other));
  edited->Settings()->SetComments(QStringLiteral("edited here"));
  edited->Settings()->SetNeedForSave(true);

  TStandIn standIn(PeerEnvironment(), {});
  QByteArray& said = standIn.Said;
  const auto until = [&](const QByteArray& text) { return standIn.Until(text); };
  ASSERT_TRUE(until("ready\n")) << said.toStdString();
  FormProbe(*window).OpenInTalvornAction->Execute();

  ASSERT_TRUE(until("got 102 " + line.toUtf8() + "\n")) << said.toStdString();
  // The edit was written (and announced) before the file went.
  const qsizetype saved = said.indexOf("got 300 " + other.toUtf8() + "\n");
  EXPECT_NE(saved, -1) << said.toStdString();
  EXPECT_LT(saved, said.indexOf("got 102 ")) << said.toStdString();
  EXPECT_FALSE(edited->Settings()->GetNeedForSave());
  site->ReopenProfiles(QStringList{other}, window->LinkStripBox());
  EXPECT_EQ(site->Profile(IndexOf(site, other))->Settings()->GetComments(), QStringLiteral("edited here"));
  EXPECT_TRUE(standIn.Finish());
}

// ---- languages ----------------------------------------------------------------------------------

TEST_F(AcquisitionWindowLink, AProjectWindowOpenedAfterASwitchTakesTheLanguageInForce) {
  {
    TMemIniFile module(LanguageModuleFileName(25));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("SProjectTreeDelete"), QStringLiteral("Удалить"));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("SOpenInTalvorn"), QStringLiteral("Открыть в Talvorn3"));
    module.UpdateFile();
  }
  TViviraMainForm& main = Start();
  main.SwitchLanguage(MainProbe(main).LanguageMenu[static_cast<size_t>(LanguageItemIndex(25))]);
  TProjectForm* window = NewWindow(main);
  const QString deleteCaption = FormProbe(*window).TreeDelAction->Caption();
  const QString talvornHint = FormProbe(*window).OpenInTalvornAction->Hint();
  const int charset = window->Font()->Charset();
  SetResourceLanguage(EnglishLocaleId);
  EXPECT_EQ(deleteCaption, QStringLiteral("Удалить"));
  EXPECT_EQ(talvornHint, QStringLiteral("Открыть в Talvorn3"));
  EXPECT_EQ(charset, 204);
  EXPECT_EQ(FormProbe(*window).ZoomMinus->Hint(), QStringLiteral("Zoom Out")) << "a text the module lacks stays English";
}

TEST_F(AcquisitionWindowLink, TheAcquisitionProgramsLanguageIsTakenOnceNoProjectWindowIsOpen) {
  {
    TMemIniFile module(LanguageModuleFileName(25));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("SMainLanguages"), QStringLiteral("Языки"));
    module.UpdateFile();
  }
  TViviraMainForm& main = StartBound();
  TProjectForm* window = NewWindow(main);
  // The acquisition program switched: it wrote the file and tells this one.
  WriteLanguageFile(25);
  EXPECT_EQ(Send(400, QStringLiteral("25")), "result 0\n");
  EXPECT_EQ(MainProbe(main).Language, 1033) << "a project window is open";
  EXPECT_EQ(MainProbe(main).LanguagesItem->Caption(), QStringLiteral("Languages"));

  window->Project()->isChange = false;
  window->Close();
  ASSERT_TRUE(Serving([&main] { return main.ProjectWindows().empty(); }));
  EXPECT_EQ(Send(400, QStringLiteral("25")), "result 0\n");
  EXPECT_EQ(MainProbe(main).Language, 25);
  EXPECT_EQ(MainProbe(main).LanguagesItem->Caption(), QStringLiteral("Языки"));
  EXPECT_EQ(main.Font()->Charset(), 204);
}

// ---- batch processing through the real acquisition program -------------------------------------

// The real acquisition program as the batch starts it: a copy named
// "Talvorn3" in the program folder with its settings beside it, headless, on
// this test's runtime folder, its radar link kept on this machine.
class RealTalvorn3Batch : public AcquisitionWindowLink {
protected:
  void SetUp() override {
    AcquisitionWindowLink::SetUp();
    if (HasFatalFailure()) return;
    context.SetToolChainReader(&chainReader);
    program = programFolder + QStringLiteral("Talvorn3");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TALVORN3_EXE), program));
    TMemIniFile ini(programFolder + QStringLiteral("talvorn3.ini"));
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QStringLiteral("127.0.0.1"));
    ini.WriteInteger(QStringLiteral("WIFI"), QStringLiteral("port"), 1);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), data.path() + u'/');
    ini.UpdateFile();
    for (const char* name : {"XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "GPR_LOOPBACK_ONLY"})
      saved.emplace_back(name, qgetenv(name));
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("GPR_LOOPBACK_ONLY", "1");
  }
  void TearDown() override {
    // The started program is this test's own: the process whose executable is
    // the copy in this test's program folder.
    for (const qint64 pid : ProcessesOf(program)) {
      kill(static_cast<pid_t>(pid), SIGTERM);
      Serving([pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(pid)); });
    }
    for (const auto& [name, value] : saved) {
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
    AcquisitionWindowLink::TearDown();
  }
  static std::vector<qint64> ProcessesOf(const QString& executable) {
    std::vector<qint64> pids;
    const QString target = QFileInfo(executable).canonicalFilePath();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
      it.next();
      bool number = false;
      const qint64 pid = it.fileName().toLongLong(&number);
      if (number && QFileInfo(it.filePath() + QStringLiteral("/exe")).canonicalFilePath() == target) pids.push_back(pid);
    }
    return pids;
  }

  TPlanningChainReader chainReader;
  QString program;
  std::vector<std::pair<const char*, QByteArray>> saved;
};

// c.dezo's chain is a link to the program's settings file, which the batch
// neither writes through nor replaces: c.dezo is named and not sent.
TEST_F(RealTalvorn3Batch, EachFileIsResavedInPlaceAndTheSiteIsReadAgain) {
  const QString settings = programFolder + QStringLiteral("vandrel.ini");
  {
    TMemIniFile ini(settings);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), data.path() + u'/');
    ini.UpdateFile();
  }
  const QByteArray settingsBytes = frn_fixture::ReadFile(settings);
  TViviraMainForm& main = StartBound();
  TProjectForm* window = NewWindow(main);
  TSite* site = window->Project()->SelectedSite();
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString a = Dezo(QStringLiteral("a.dezo"));
  const QString b = Dezo(QStringLiteral("b.dezo"));
  const QString c = Dezo(QStringLiteral("c.dezo"));
  ASSERT_TRUE(QFile::link(settings, GetToolsFileName(c)));
  // The reference's tool chain: a single-channel chain of no tools, "ab".
  ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(r), QByteArray("TLS3U\x02" "ab\x10", 9)));
  // a.dezo has the chain an earlier run left beside it, which this program
  // never read (b.dezo has none): the batch replaces it all the same.
  const QByteArray earlier("TLS3U\x03" "old\x10", 10);
  ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(a), earlier));
  for (const QString& f : {r, a, b, c}) ASSERT_EQ(Send(300, f), "result 300\n");
  ASSERT_EQ(site->ProfilesCount(), 4);
  // Old enough that a rewrite shows.
  const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
  for (const QString& f : {a, b, c}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
  }
  // What the window holds of the two differs from their files until it reads
  // them again (unchanged as far as saving goes).
  for (const QString& f : {a, b}) {
    TProfile* p = site->Profile(IndexOf(site, f));
    p->Settings()->SetComments(QStringLiteral("stale"));
    p->Settings()->SetNeedForSave(false);
    p->D2view->SetNeedForSave(false);
  }
  window->ChangeSelected(site->Index, IndexOf(site, r));
  window->SelectProfileNode(site->Index, IndexOf(site, r));

  TDialogScript::QueueAnswer(mrOk);
  window->ResaveSiteWithReferenceTools();

  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, "These data files were not processed again:\r\n" + c + ": its tool chain " +
                                                GetToolsFileName(c) + " is a symbolic link, kept as it is.");
  EXPECT_EQ(frn_fixture::ReadFile(settings), settingsBytes);
  EXPECT_TRUE(QFileInfo(GetToolsFileName(c)).isSymLink());
  EXPECT_EQ(QFileInfo(c).lastModified(), old) << "not sent to be processed";
  for (const QString& f : {a, b}) {
    SCOPED_TRACE(f.toStdString());
    EXPECT_GT(QFileInfo(f).lastModified(), old) << "written again in place";
    EXPECT_TRUE(QFile::exists(GetToolsFileName(f))) << "with the reference's chain beside it";
    EXPECT_NE(frn_fixture::ReadFile(GetToolsFileName(f)), earlier);
    const int at = IndexOf(site, f);
    ASSERT_NE(at, -1);
    EXPECT_EQ(site->Profile(at)->Settings()->GetComments(), QStringLiteral("recorded")) << "read again";
  }
  EXPECT_EQ(site->ProfilesCount(), 4);
  EXPECT_EQ(ProcessesOf(program).size(), 1u) << "started once";
}

// ---- batch processing through a stand-in of the acquisition program ---------------------------

// The real link to a stand-in of the acquisition program (ipc_peer
// acquisition), started by the test under the acquisition program's class: for
// each re-save it asks the main window for the file's chain, then holds its
// answer until the file `go` exists. The batch runs from the project window of
// the real main window, with the application's own handling of signals.
class StandInBatch : public AcquisitionWindowLink {
protected:
  void SetUp() override {
    AcquisitionWindowLink::SetUp();
    if (HasFatalFailure()) return;
    context.SetToolChainReader(&chainReader);
    log = root.filePath(QStringLiteral("peer.log"));
    go = root.filePath(QStringLiteral("go"));
    peer.setProcessEnvironment(PeerEnvironment());
    peer.start(QStringLiteral(IPC_PEER_EXE), {QStringLiteral("acquisition"), QStringLiteral("DUvova3DuruZuza"), log,
                                               QStringLiteral("0"), QStringLiteral("TViviraMainForm"), go});
    ASSERT_TRUE(Serving([&] { return Said().contains(QStringLiteral("ready")); })) << "the stand-in did not come up";
  }
  void TearDown() override {
    peer.kill();
    peer.waitForFinished(kPatienceMs);
    AcquisitionWindowLink::TearDown();
    // A signal's handling stays with the application object that took it.
    RecreateApplication();
  }
  QStringList Said() const {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
  // The project window of main with r (its chain beside it) as the selected
  // reference and the other files after it.
  TProjectForm* Batch(TViviraMainForm& main, const QString& r, const QStringList& others) {
    TProjectForm* window = NewWindow(main);
    TSite* site = window->Project()->SelectedSite();
    EXPECT_TRUE(frn_fixture::WriteFile(GetToolsFileName(r), kReferenceChain));
    site->AddProfilesNoSort(QString(), QStringList{r} + others, nullptr);
    site->SetEtalonParamProfile(0);
    for (TProfile* p : site->Profiles()) {
      p->Settings()->SetNeedForSave(false);
      p->D2view->SetNeedForSave(false);
    }
    window->CreatePrjTreeView(nullptr);
    window->SelectProfileNode(site->Index, 0);
    return window;
  }

  static inline const QByteArray kReferenceChain = QByteArray("TLS3U\x02" "ab\x10", 9);
  static inline const QByteArray kEarlierChain = QByteArray("TLS3U\x03" "old\x10", 10);
  TPlanningChainReader chainReader;
  QProcess peer;
  QString log, go;
};

// A termination signal while the acquisition program processes the first
// file: no further file is sent, and the files after it keep their chains;
// the program then ends.
TEST_F(StandInBatch, ATerminationSignalDuringAFileSendsNoFurtherFile) {
  TViviraMainForm& main = StartBound();
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QStringList others{Dezo(QStringLiteral("a.dezo")), Dezo(QStringLiteral("b.dezo")), Dezo(QStringLiteral("c.dezo"))};
  for (const QString& f : others) ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(f), kEarlierChain));
  TProjectForm* window = Batch(main, r, others);
  Application->Initialize();
  // The signal comes once the first file's chain is given and the stand-in
  // holds its answer; then the stand-in is let go.
  std::thread signaller([this] {
    for (int i = 0; i < 1200 && Said().filter(QStringLiteral("chain 104")).isEmpty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(getpid(), SIGTERM);
    frn_fixture::WriteFile(go, QByteArray("go"));
  });
  window->ResaveSiteWithReferenceTools();
  signaller.join();

  const QStringList said = Said();
  const QStringList sent = said.filter(QRegularExpression(QStringLiteral("^got 103 ")));
  ASSERT_EQ(sent.size(), 1) << said.join(u'\n').toStdString();
  // The first file the site's tree shows was sent; the others keep their chains.
  int kept = 0;
  for (const QString& f : others) {
    if (sent[0].endsWith(u' ' + f)) continue;
    EXPECT_EQ(frn_fixture::ReadFile(GetToolsFileName(f)), kEarlierChain) << f.toStdString();
    ++kept;
  }
  EXPECT_EQ(kept, 2);
  EXPECT_TRUE(Serving([] { return Application->Terminated(); })) << "the program did not end";
}

// The acquisition program alone ends on a termination signal while it
// processes a file (it answers so, and ends): no further file is sent, and
// this program goes on. Its message says that Talvorn3 ended, of the file it
// was processing and of each file left, and keeps the own reason of a file
// that would not have been sent anyway (its chain's name a symbolic link);
// every file left, and the one not processed, keeps the chain it had.
TEST_F(StandInBatch, TheAcquisitionProgramEndingOnASignalIsNamedAndTheProgramGoesOn) {
  TViviraMainForm& main = StartBound();
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString a = Dezo(QStringLiteral("a.dezo"));
  const QString b = Dezo(QStringLiteral("b.dezo"));
  const QString c = Dezo(QStringLiteral("c.dezo"));
  // The tree shows them c, b, a: the file that keeps its own reason comes
  // after the one Talvorn3 ended on.
  for (const QString& f : {b, c}) ASSERT_TRUE(frn_fixture::WriteFile(GetToolsFileName(f), kEarlierChain));
  ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("elsewhere.tls")), GetToolsFileName(a)));
  ASSERT_TRUE(frn_fixture::WriteFile(go, QByteArray("ending")));
  TProjectForm* window = Batch(main, r, {a, b, c});
  Application->Initialize();
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  window->ResaveSiteWithReferenceTools();
  EXPECT_EQ(TDialogScript::Pending(), 0) << "no message named the files left";

  const QStringList said = Said();
  const QStringList sent = said.filter(QRegularExpression(QStringLiteral("^got 103 ")));
  ASSERT_EQ(sent.size(), 1) << said.join(u'\n').toStdString();
  const QString processed = sent[0].endsWith(u' ' + b) ? b : c;
  const QString left = processed == b ? c : b;
  ASSERT_TRUE(sent[0].endsWith(u' ' + processed)) << sent[0].toStdString();
  QString told;
  for (const TShownDialog& shown : TDialogScript::Shown())
    if (shown.Text.startsWith(QStringLiteral("These data files were not processed again:"))) told = shown.Text;
  const QStringList lines = told.split(QStringLiteral("\r\n")).mid(1);
  EXPECT_EQ(lines.size(), 3) << told.toStdString();
  EXPECT_TRUE(lines.contains(processed + QStringLiteral(": not processed: Talvorn3 ended on a termination signal.")))
      << told.toStdString();
  EXPECT_TRUE(lines.contains(left + QStringLiteral(": not sent: Talvorn3 ended on a termination signal.")))
      << told.toStdString();
  EXPECT_TRUE(lines.contains(a + QStringLiteral(": its tool chain ") + GetToolsFileName(a) +
                             QStringLiteral(" is a symbolic link, kept as it is.")))
      << told.toStdString();
  for (const QString& f : {b, c}) {
    EXPECT_EQ(frn_fixture::ReadFile(GetToolsFileName(f)), kEarlierChain) << f.toStdString();
  }
  // This program goes on: its window stays, and no close is on its way.
  Application->ProcessMessages();
  EXPECT_FALSE(Application->Terminated());
  EXPECT_FALSE(Application->EndingForSignal());
  EXPECT_EQ(main.ActiveProjectWindow(), window);
}

// While the acquisition program processes a file the project window is
// served: a timer runs, and Close Project given then is told at once on the
// status line; the close comes with its question once the batch has ended.
TEST_F(StandInBatch, TheWindowIsServedWhileAFileIsProcessed) {
  TViviraMainForm& main = StartBound();
  const QString r = Dezo(QStringLiteral("r.dezo"));
  const QString a = Dezo(QStringLiteral("a.dezo"));
  TProjectForm* window = Batch(main, r, {a});
  window->Project()->isChange = true;
  QString statusDuring;
  QStringList saidDuring;
  QTimer during;
  during.setInterval(20);
  QObject::connect(&during, &QTimer::timeout, [&] {
    const QStringList said = Said();
    if (said.filter(QStringLiteral("chain 104")).isEmpty() || !saidDuring.isEmpty()) return;
    saidDuring = said;
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    statusDuring = FormProbe(*window).StatusBar->Panel(0).Text;
    frn_fixture::WriteFile(go, QByteArray("go"));
  });
  during.start();
  window->ResaveSiteWithReferenceTools();
  during.stop();

  ASSERT_FALSE(saidDuring.isEmpty()) << "nothing was served while the file was processed";
  EXPECT_TRUE(saidDuring.filter(QStringLiteral("answered")).isEmpty()) << "served only after the file";
  EXPECT_EQ(statusDuring, QStringLiteral("The project closes once the batch processing has ended."));
  EXPECT_EQ(frn_fixture::ReadFile(GetToolsFileName(a)), kReferenceChain) << "processed";
  TDialogScript::QueueAnswer(mrCancel);
  ASSERT_TRUE(Serving([] { return !TDialogScript::Shown().empty(); })) << "the close never came";
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Save changed files?\n\r") + window->ProjectFileName());
}

}  // namespace acquisition_window_link_test
