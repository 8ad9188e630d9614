// Open Project in the planning program with its real project windows, beside
// a changed project: a file that cannot be read, or can be read only in part,
// stays as it was on disk whatever the user answers, and a cancelled open
// asks nothing and leaves nothing behind.

#include "plan/project_form.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "project/main_form.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "platform/ui/chart.h"
#include "tests/plan/kml_export_support.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/platform/fifo_release.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/profile_fields.h"
#include "tests/project/project_file_fixtures.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

namespace project_open_test {
namespace {

// Sites North, East and South without data files; East's wave speed as given.
QByteArray ThreeSites(const QString& version, const QString& eastSpeed) {
  QString text = "[MSGPRVERSION]\r\nVERSION=" + version + "\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n";
  const QString titles[] = {"North", "East", "South"};
  for (int i = 0; i < 3; ++i)
    text += QStringLiteral("[SITE]\r\nINDX=%1\r\nTITLE=%2\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=0\r\n"
                           "SPEEDLIGHTFORALL=%3\r\nETALONFILENAME=\r\nCOLOR=255\r\n[BASELINE]\r\nLENGTH=500000\r\n"
                           "XBASEPOINT=0\r\nYBASEPOINT=0\r\nXENDPOINT=500000\r\nYENDPOINT=0\r\n"
                           "AZIMUTHBASELINE=9000000\r\n")
                .arg(i)
                .arg(titles[i], i == 1 ? eastSpeed : QStringLiteral("0"));
  text += "[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n";
  return project_file_fixtures::Utf16LeBytes(text);
}

class OpenProjectCommand : public TRealProjectWindowsTest {
protected:
  QString Put(const QString& name, const QByteArray& bytes) {
    const QString path = root.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
  }
  // Beside a changed project, Open Project chooses path; the file's message
  // is answered OK and every question after it Yes.
  TProjectForm* OpenBesideAChangedProject(TViviraMainForm& main, const QString& path) {
    main.Show();
    TProjectForm* changed = NewWindow(main);
    if (!changed) return nullptr;
    changed->Project()->isChange = true;
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{path}});
    TDialogScript::QueueAnswer(mrOk);
    for (int i = 0; i < 4; ++i) TDialogScript::QueueAnswer(mrYes);
    main.ExecuteCommand(TMainCommand::OpenProject, &main);
    Application->ProcessMessages();
    return changed;
  }
  // A placed profile "line.dezo" written into folder data, made when
  // missing; empty when it could not be.
  static QString PlacedProfileIn(const QDir& data) {
    if (!QDir().mkpath(data.path())) return QString();
    return profile_fields::WriteProfileFile(data, QStringLiteral("line.dezo"), profile_fields::PlacedProfileFields(16));
  }
  // Closes the active project window, its changes forgotten.
  static void CloseUnchanged(TViviraMainForm& main) {
    main.ActiveProjectWindow()->Project()->isChange = false;
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    ASSERT_TRUE(main.ProjectWindows().empty());
  }
  // A new project window of the shown main window, with two placed profiles
  // opened into it from the data folder; nullptr when no window came.
  TProjectForm* WindowWithTwoProfiles(TViviraMainForm& main) {
    main.Show();
    TProjectForm* window = NewWindow(main);
    const QDir data(root.filePath(QStringLiteral("data")));
    if (!window || !QDir().mkpath(data.path())) return nullptr;
    std::vector<QString> files;
    for (int i = 0; i < 2; ++i)
      files.push_back(profile_fields::WriteProfileFile(data, QStringLiteral("line%1.dezo").arg(i),
                                                       profile_fields::PlacedProfileFields(16)));
    TDialogScript::QueueFiles(TFileAnswer{{}, files});
    main.ExecuteCommand(TMainCommand::OpenProfile, &main);
    return window;
  }
};

TEST_F(OpenProjectCommand, ANewerFileStaysAsItWasAndLeavesNoWindow) {
  const QByteArray bytes = ThreeSites("06", "0");
  const QString path = Put("newer.mpsgpr", bytes);
  TViviraMainForm& main = Start();
  TProjectForm* changed = OpenBesideAChangedProject(main, path);
  ASSERT_NE(changed, nullptr);

  EXPECT_EQ(MessagesShown(), std::vector<QString>{"Unable to open the project, the file format does not match.\r\n"
                                                  "Please update the Qel software package"});
  EXPECT_EQ(Bytes(path), bytes);
  ASSERT_EQ(main.ProjectWindows().size(), 1u);
  EXPECT_EQ(main.ProjectWindows()[0], changed);
  EXPECT_TRUE(changed->Project()->isChange) << "the other project keeps its change";
}

TEST_F(OpenProjectCommand, AFileWithABadValueInItsSecondSiteStaysAsItWas) {
  const QByteArray bytes = ThreeSites("05", "fast");
  const QString path = Put("damaged.mpsgpr", bytes);
  TViviraMainForm& main = Start();
  TProjectForm* changed = OpenBesideAChangedProject(main, path);
  ASSERT_NE(changed, nullptr);

  // Five lines before the sites, fifteen of North, then East's sixth line.
  EXPECT_EQ(MessagesShown(),
            std::vector<QString>{"The project file " + path +
                                 " is damaged; it was read without these lines:\r\nLine 26: SPEEDLIGHTFORALL=fast\r\n"
                                 "The project has no file name now: Save asks where to save it."});
  ASSERT_EQ(main.ProjectWindows().size(), 2u);
  IProjectWindowCommands* read = main.ActiveProjectWindow();
  ASSERT_NE(read, changed);
  ASSERT_NE(read->Project(), nullptr);
  EXPECT_EQ(read->Project()->SitesCount(), 3) << "every site is read";
  EXPECT_NE(read->Caption(), path);

  // Save asks where; the user cancels. Then the window is closed.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  main.ExecuteCommand(TMainCommand::SaveProject, &main);
  ASSERT_EQ(TDialogScript::Shown().back().Kind, dkSaveFile);
  EXPECT_EQ(TDialogScript::Shown().back().Title, QStringLiteral("Save DEZO Vandrel Project"));
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  EXPECT_EQ(main.ProjectWindows().size(), 1u);
  EXPECT_EQ(Bytes(path), bytes);
  EXPECT_EQ(MessagesShown().size(), 1u) << "nothing else was asked";
}

TEST_F(OpenProjectCommand, ACancelledOpenAsksNothing) {
  TViviraMainForm& main = Start();
  main.Show();
  TProjectForm* changed = NewWindow(main);
  ASSERT_NE(changed, nullptr);
  changed->Project()->isChange = true;

  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  main.ExecuteCommand(TMainCommand::OpenProject, &main);
  Application->ProcessMessages();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u) << shown.back().Text.toStdString();
  EXPECT_EQ(shown[0].Kind, dkOpenFile);
  EXPECT_EQ(main.ProjectWindows().size(), 1u);
  EXPECT_EQ(main.MDIChildCount(), 1) << "no window is left behind";
  // No window was made for the cancelled choice: the next one is the second
  // of the run.
  TProjectForm* next = NewWindow(main);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Caption(), QStringLiteral("project2.mpsgpr"));
}

// Open Project of a file a window holds, however its name is written, brings
// that window to the front: one window per file, and nothing is read again.
TEST_F(OpenProjectCommand, AFileOpenedTwiceHasOneWindowThatComesToTheFront) {
  const QByteArray bytes = ThreeSites("05", "0");
  const QString path = Put("survey.mpsgpr", bytes);
  TViviraMainForm& main = Start();
  main.Show();
  main.OpenPoject(path);
  ASSERT_EQ(main.ProjectWindows().size(), 1u);
  IProjectWindowCommands* first = main.ActiveProjectWindow();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->Caption(), path);
  first->Project()->GetSite(0)->SetTitle(QStringLiteral("North changed"));
  first->Project()->isChange = true;
  TProjectForm* other = NewWindow(main);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(main.ActiveProjectWindow(), other);

  // Through the open dialog, and by a name through another folder.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{path}});
  main.ExecuteCommand(TMainCommand::OpenProject, &main);
  Application->ProcessMessages();
  EXPECT_EQ(main.ProjectWindows().size(), 2u);
  EXPECT_EQ(main.MDIChildCount(), 2);
  EXPECT_EQ(main.ActiveProjectWindow(), first);
  EXPECT_EQ(first->Project()->GetSite(0)->Title(), QStringLiteral("North changed")) << "nothing was read again";

  other->Show();
  Application->ProcessMessages();
  ASSERT_EQ(main.ActiveProjectWindow(), other);
  main.OpenPoject(root.path() + QStringLiteral("/./sub/../survey.mpsgpr"));
  Application->ProcessMessages();
  EXPECT_EQ(main.ProjectWindows().size(), 2u);
  EXPECT_EQ(main.ActiveProjectWindow(), first);
  EXPECT_TRUE(MessagesShown().empty());
  EXPECT_EQ(Bytes(path), bytes);
}

// A project saved by the program, cut after each of its whole lines: each cut
// is named in a message, and none is written over without the save dialog.
TEST_F(OpenProjectCommand, EveryCutOfASavedProjectIsReportedAndNeverWrittenOver) {
  TViviraMainForm& main = Start();
  TProjectForm* window = WindowWithTwoProfiles(main);
  ASSERT_NE(window, nullptr);
  const QDir data(root.filePath(QStringLiteral("data")));
  window->AddSite();
  TVandrelProject& project = *window->Project();
  ASSERT_EQ(project.SitesCount(), 2);
  project.SaveReports << data.filePath(QStringLiteral("r1.mpreport"));
  project.Save3dModel << data.filePath(QStringLiteral("m1.mp3dmodel"));
  project.AddD3ModelRect(data.filePath(QStringLiteral("m1.mp3dmodel")).toUpper(), 0, 10, 0, 5);
  const QString saved = root.filePath(QStringLiteral("saved.mpsgpr"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{saved}});
  main.ExecuteCommand(TMainCommand::SaveProjectAs, &main);
  const QByteArray whole = Bytes(saved);
  ASSERT_TRUE(whole.endsWith(project_file_fixtures::Utf16LeBytes(QStringLiteral("[SCANS]\r\n"))));
  project.isChange = false;
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  ASSERT_TRUE(main.ProjectWindows().empty());

  // The whole file opens without a word.
  TDialogScript::Reset();
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{saved}});
  main.ExecuteCommand(TMainCommand::OpenProject, &main);
  Application->ProcessMessages();
  EXPECT_TRUE(MessagesShown().empty());
  ASSERT_EQ(main.ProjectWindows().size(), 1u);
  main.ProjectWindows()[0]->Project()->isChange = false;
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();

  // Each whole line ends in CR LF (four bytes in UTF-16).
  const QByteArray lineEnd("\r\0\n\0", 4);
  std::vector<qsizetype> cuts;
  for (qsizetype at = whole.indexOf(lineEnd); at >= 0 && at + 4 < whole.size(); at = whole.indexOf(lineEnd, at + 4))
    cuts.push_back(at + 4);
  ASSERT_GT(cuts.size(), 30u);
  int n = 0;
  for (const qsizetype cut : cuts) {
    const QByteArray bytes = whole.left(cut);
    const QString path = Put(QStringLiteral("cut%1.mpsgpr").arg(++n), bytes);
    SCOPED_TRACE(QStringLiteral("cut after line %1").arg(n).toStdString());
    TDialogScript::Reset();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{path}});
    TDialogScript::QueueAnswer(mrOk);
    main.ExecuteCommand(TMainCommand::OpenProject, &main);
    Application->ProcessMessages();
    const std::vector<QString> said = MessagesShown();
    ASSERT_EQ(said.size(), 1u) << "the cut is reported";
    EXPECT_EQ(TDialogScript::Pending(), 0);
    if (main.ProjectWindows().empty()) {
      // Refused: nothing was read.
      EXPECT_EQ(said[0], QStringLiteral("Project does not contain sites"));
    } else {
      EXPECT_TRUE(said[0].startsWith("The project file " + path + " is damaged")) << said[0].toStdString();
      EXPECT_TRUE(said[0].contains(QStringLiteral(": no [SCANS] line"))) << said[0].toStdString();
      IProjectWindowCommands* read = main.ActiveProjectWindow();
      ASSERT_NE(read, nullptr);
      EXPECT_NE(read->Caption(), path);
      // Save asks where; the user cancels.
      TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
      main.ExecuteCommand(TMainCommand::SaveProject, &main);
      EXPECT_EQ(TDialogScript::Shown().back().Kind, dkSaveFile);
      read->Project()->isChange = false;
      main.ExecuteCommand(TMainCommand::CloseProject, &main);
      Application->ProcessMessages();
    }
    EXPECT_EQ(Bytes(path), bytes);
    ASSERT_TRUE(main.ProjectWindows().empty());
  }
}

// A project saved by the program, one line of it damaged as the bits of a
// disk or a copy flip them: a key no block holds, a key the writer always
// writes gone, a value out of what the writer writes. Opened, each is named
// in a message, line by line; neither Ctrl+S nor Yes to saving the changes at
// close writes over the file: the save dialog asks where, and the file keeps
// its bytes.
TEST_F(OpenProjectCommand, EveryDamagedKeyIsToldAndItsFileNeverWrittenOver) {
  TViviraMainForm& main = Start();
  TProjectForm* window = WindowWithTwoProfiles(main);
  ASSERT_NE(window, nullptr);
  // The second profile hidden; a second site whose base line runs north.
  TVandrelProject& project = *window->Project();
  ASSERT_EQ(project.GetSite(0)->ProfilesCount(), 2);
  project.GetSite(0)->Profile(1)->Visible = false;
  window->AddSite();
  ASSERT_EQ(project.SitesCount(), 2);
  project.GetSite(1)->BaseLine->SetXEndPoint(0);
  project.GetSite(1)->BaseLine->SetYEndPoint(1000000);
  const QString saved = root.filePath(QStringLiteral("saved.mpsgpr"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{saved}});
  main.ExecuteCommand(TMainCommand::SaveProjectAs, &main);
  const QByteArray whole = Bytes(saved);
  project.isChange = false;
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  ASSERT_TRUE(main.ProjectWindows().empty());
  ASSERT_EQ(whole.size() % 2, 0);
  QStringList lines = QString::fromUtf16(reinterpret_cast<const char16_t*>(whole.constData()), whole.size() / 2)
                          .split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.takeLast(), QString());

  // The line of a key: the first in the site's block (site 1 from its
  // "INDX=1" on), or the second profile's VISIBLE line.
  const auto lineOf = [&lines](const QString& key, int site) {
    const qsizetype from = site == 0 ? 0 : lines.indexOf(QStringLiteral("INDX=1"));
    for (qsizetype i = from; i < lines.size(); ++i)
      if (lines[i].startsWith(key + QLatin1Char('='))) return static_cast<int>(i);
    return -1;
  };
  const int hidden = static_cast<int>(lines.indexOf(QStringLiteral("VISIBLE=0")));
  ASSERT_GT(hidden, 0);
  ASSERT_EQ(lines[lineOf(QStringLiteral("SPEEDLIGHTFORALL"), 0)], QStringLiteral("SPEEDLIGHTFORALL=120"));
  ASSERT_EQ(lines[lineOf(QStringLiteral("LENGTH"), 0)], QStringLiteral("LENGTH=1000000"));
  ASSERT_EQ(lines[lineOf(QStringLiteral("XENDPOINT"), 0)], QStringLiteral("XENDPOINT=1000000"));
  ASSERT_EQ(lines[lineOf(QStringLiteral("YENDPOINT"), 1)], QStringLiteral("YENDPOINT=1000000"));

  const struct {
    const char* name;
    int line;              // from 0
    const char* damaged;   // nullptr: the line is gone
    QStringList said;      // "%1" is the line's number (from 1)
  } cases[] = {
      {"a flipped bit in the wave speed's key", lineOf("SPEEDLIGHTFORALL", 0), "SPEEDLIGXTFORALL=120",
       {"Line %1: SPEEDLIGXTFORALL=120", "Line %1: no SPEEDLIGHTFORALL line"}},
      {"a flipped bit in the length's key", lineOf("LENGTH", 0), "LENGTX=1000000",
       {"Line %1: LENGTX=1000000", "Line %1: no LENGTH line"}},
      {"a flipped bit in a hidden profile's VISIBLE", hidden, "VISIBLX=0",
       {"Line %1: VISIBLX=0", "Line %1: no VISIBLE line"}},
      {"a site's colour gone", lineOf("COLOR", 1), nullptr, {"Line %1: no COLOR line"}},
      {"a base line's azimuth gone", lineOf("AZIMUTHBASELINE", 0), nullptr, {"Line %1: no AZIMUTHBASELINE line"}},
      {"VISIBLE not 0 or 1", hidden, "VISIBLE=abc", {"Line %1: VISIBLE=abc"}},
      {"a negative length", lineOf("LENGTH", 0), "LENGTH=-1000000", {"Line %1: LENGTH=-1000000"}},
      {"a negative wave speed", lineOf("SPEEDLIGHTFORALL", 0), "SPEEDLIGHTFORALL=-120",
       {"Line %1: SPEEDLIGHTFORALL=-120"}},
      {"an end point west of a line running east", lineOf("XENDPOINT", 0), "XENDPOINT=-1000000",
       {"Line %1: XENDPOINT=-1000000"}},
      {"an end point south of a line running north", lineOf("YENDPOINT", 1), "YENDPOINT=-1000000",
       {"Line %1: YENDPOINT=-1000000"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.line, 0);
    QStringList damagedLines = lines;
    if (c.damaged)
      damagedLines[c.line] = QString::fromLatin1(c.damaged);
    else
      damagedLines.removeAt(c.line);
    const QByteArray bytes = project_file_fixtures::Utf16LeBytes(damagedLines.join(QStringLiteral("\r\n")) + "\r\n");
    const QString path = Put(QStringLiteral("damaged%1.mpsgpr").arg(++n), bytes);
    QString said;
    for (const QString& line : c.said) said += QStringLiteral("\r\n") + line.arg(c.line + 1);

    TDialogScript::Reset();
    TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{path}});
    TDialogScript::QueueAnswer(mrOk);
    main.ExecuteCommand(TMainCommand::OpenProject, &main);
    Application->ProcessMessages();
    EXPECT_EQ(MessagesShown(), std::vector<QString>{"The project file " + path +
                                                    " is damaged; it was read without these lines:" + said +
                                                    "\r\nThe project has no file name now: Save asks where to save it."});
    ASSERT_EQ(main.ProjectWindows().size(), 1u);
    IProjectWindowCommands* read = main.ActiveProjectWindow();
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->Caption(), path);

    // Ctrl+S: the save dialog asks where; the user cancels.
    TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
    SendWindowKey(main, 'S', TShiftState{ssCtrl});
    Application->ProcessMessages();
    ASSERT_EQ(TDialogScript::Shown().back().Kind, dkSaveFile);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    EXPECT_EQ(Bytes(path), bytes);

    // A change, then Close: Yes to saving it asks where again; cancelled,
    // the window stays. Closed with No.
    main.ExecuteCommand(TMainCommand::AddSite, &main);
    ASSERT_TRUE(read->Project()->isChange);
    const size_t shownBefore = TDialogScript::Shown().size();
    TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    const std::vector<TShownDialog> atClose(shown.begin() + static_cast<std::ptrdiff_t>(shownBefore), shown.end());
    ASSERT_EQ(atClose.size(), 2u);
    EXPECT_EQ(atClose[0].Kind, dkMessageBox);
    EXPECT_EQ(atClose[1].Kind, dkSaveFile);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    ASSERT_EQ(main.ProjectWindows().size(), 1u) << "a save cancelled keeps the window";
    TDialogScript::QueueAnswer(mrNo);
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    EXPECT_TRUE(main.ProjectWindows().empty());
    EXPECT_EQ(Bytes(path), bytes);
    ASSERT_TRUE(main.ProjectWindows().empty());
  }
}

// The text of a project of one site holding profile `dezo` and container
// `frn`, each in its block as the writer writes it (a container's without
// VISIBLE).
QByteArray ProfileAndContainer(const QString& dezo, const QString& frn) {
  const QString text = "[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n"
                       "[SITE]\r\nINDX=0\r\nTITLE=North\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=-1\r\n"
                       "SPEEDLIGHTFORALL=0\r\nETALONFILENAME=" + dezo + "\r\nCOLOR=0\r\n[BASELINE]\r\nLENGTH=1000000\r\n"
                       "XBASEPOINT=0\r\nYBASEPOINT=0\r\nXENDPOINT=1000000\r\nYENDPOINT=0\r\nAZIMUTHBASELINE=9000000\r\n"
                       "[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=" + dezo + "\r\nNUMINPB=0\r\nVISIBLE=1\r\n"
                       "[PROFILE]\r\nINDXPROFILE=1\r\nFILENAME=" + frn + "\r\nNUMINPB=1\r\n"
                       "[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n";
  return project_file_fixtures::Utf16LeBytes(text);
}

// The lines of a project file the program wrote.
QStringList ProjectLinesOf(const QByteArray& bytes) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// A project names a container that is there but cannot be read: cut in the
// middle of its one channel, empty, a gigabyte of zeros, a named pipe, a
// folder. The project opens with the container told and kept as a missing
// profile under the project's own name, and Ctrl+S writes the project with the
// container's block still in it: the survey does not lose the profile, and the
// container keeps its bytes.
TEST_F(OpenProjectCommand, AContainerThatCannotBeReadStaysInTheProjectCtrlSWrites) {
  const QDir data(root.filePath(QStringLiteral("data")));
  ASSERT_TRUE(QDir().mkpath(data.path()));
  const QString dezo =
      profile_fields::WriteProfileFile(data, QStringLiteral("line.dezo"), profile_fields::PlacedProfileFields(16));
  frn_fixture::TContainerFields fields;
  fields.records.push_back(frn_fixture::ChannelFields(0, 0, 0));
  const QByteArray whole = fields.Build();
  const QString formatNotCorrect = QStringLiteral("\r\nFormat is not correct");
  const struct {
    const char* what;
    std::function<bool(const QString&)> make;
    bool regularFile;  // a file whose bytes must stay
    bool askedWhereItWent;  // no regular file: the lost-file dialog asks first
    bool told;  // "Format is not correct" names it
    // Why, behind "Format is not correct: ", of the file f.
    std::function<QString(const QString& f)> why = {};
  } cases[] = {
      {"cut in the middle of its channel", [&](const QString& f) { return frn_fixture::WriteFile(f, whole.left(whole.size() / 2)); },
       true, false, true,
       [&](const QString& f) {
         return "File is destroyed or format is not correct: the record of channel 0 of file \"" + f +
                "\" claims to end at byte " + QString::number(whole.size()) + ", and the file ends at byte " +
                QString::number(whole.size() / 2) + ".";
       }},
      {"empty", [](const QString& f) { return frn_fixture::WriteFile(f, QByteArray()); }, true, false, true,
       [](const QString& f) {
         return "File is destroyed or format is not correct: the container header of file \"" + f +
                "\" ends before its fields do.";
       }},
      {"a gigabyte of zeros", [](const QString& f) { QFile file(f); return file.open(QIODevice::WriteOnly) && file.resize(qint64{1} << 30); },
       true, false, true,
       [](const QString& f) {
         return "File is destroyed or format is not correct: the file \"" + f +
                "\" does not start with the container header FRN05.";
       }},
      {"a named pipe", [](const QString& f) { return fifo_release::MakeFifo(f); }, false, true, true,
       [](const QString& f) {
         return "Cannot open file \"" + f + "\". It is not a regular file (a pipe, a socket or a device).";
       }},
      {"a folder", [](const QString& f) { return QDir().mkdir(f); }, false, true, false},
  };
  TViviraMainForm& main = Start();
  main.Show();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    const QString frn = data.filePath(QStringLiteral("survey%1.frn").arg(++n));
    ASSERT_TRUE(c.make(frn));
    // The gigabyte is compared by its size: it is not read into the test.
    const qint64 frnSize = QFileInfo(frn).size();
    const QByteArray frnBytes = c.regularFile && frnSize < (1 << 20) ? Bytes(frn) : QByteArray();
    const QString path = Put(QStringLiteral("survey%1.mpsgpr").arg(n), ProfileAndContainer(dezo, frn));

    if (c.askedWhereItWent) TDialogScript::QueueModal([](TForm&) {});
    if (c.told) TDialogScript::QueueAnswer(mrOk);
    std::optional<fifo_release::TFifoRelease> guard;
    if (!c.regularFile && !QFileInfo(frn).isDir()) guard.emplace(frn, std::chrono::seconds(60));
    main.OpenPoject(path);
    Application->ProcessMessages();
    if (guard) {
      guard->Done();
      EXPECT_FALSE(guard->Released()) << "the open waited on the pipe";
    }
    EXPECT_EQ(TDialogScript::Pending(), 0);
    EXPECT_EQ(MessagesShown(),
              c.told ? std::vector<QString>{frn + formatNotCorrect + ": " + c.why(frn)} : std::vector<QString>{});
    ASSERT_EQ(main.ProjectWindows().size(), 1u);
    IProjectWindowCommands* read = main.ActiveProjectWindow();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Caption(), path) << "the project was read whole";
    ASSERT_EQ(read->Project()->GetSite(0)->ProfilesCount(), 2);

    // Ctrl+S writes in place, asking nothing.
    read->Project()->isChange = true;
    const size_t shownBefore = TDialogScript::Shown().size();
    SendWindowKey(main, 'S', TShiftState{ssCtrl});
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Shown().size(), shownBefore) << "the save asked something";
    const QStringList saved = ProjectLinesOf(Bytes(path));
    const qsizetype at = saved.indexOf("FILENAME=" + frn);
    ASSERT_GE(at, 2) << saved.join("\n").toStdString();
    EXPECT_EQ(saved[at - 2], QStringLiteral("[PROFILE]"));
    EXPECT_TRUE(saved[at - 1].startsWith(QStringLiteral("INDXPROFILE=")));
    EXPECT_EQ(saved.filter(QStringLiteral("[PROFILE]")).size(), 2);
    EXPECT_EQ(saved.count("FILENAME=" + dezo), 1);
    if (c.regularFile) {
      EXPECT_EQ(QFileInfo(frn).size(), frnSize) << "the container was written over";
      if (!frnBytes.isEmpty() || frnSize == 0) {
        EXPECT_EQ(Bytes(frn), frnBytes) << "the container was written over";
      }
    }

    read->Project()->isChange = false;
    main.ExecuteCommand(TMainCommand::CloseProject, &main);
    Application->ProcessMessages();
    ASSERT_TRUE(main.ProjectWindows().empty());
  }
}

// A container of three channels named as a FAT stick lists it, "C.FRN": Open
// Profile adds its three channels, so does Open Project of a project naming
// it, without a word, and Save Project keeps its block.
TEST_F(OpenProjectCommand, AContainerNamedInUpperCaseAddsItsChannelsAndSaveKeepsItsBlock) {
  const QDir data(root.filePath(QStringLiteral("data")));
  ASSERT_TRUE(QDir().mkpath(data.path()));
  const QString dezo =
      profile_fields::WriteProfileFile(data, QStringLiteral("line.dezo"), profile_fields::PlacedProfileFields(16));
  frn_fixture::TContainerFields fields;
  for (int c = 0; c < 3; ++c) {
    fields.records.push_back(frn_fixture::ChannelFields(0, 50000 * c, 0));
    // The single-channel file's wave speed: adding asks nothing.
    fields.records.back().speedLight = 120;
  }
  const QString frn = data.filePath(QStringLiteral("C.FRN"));
  ASSERT_TRUE(frn_fixture::WriteFile(frn, fields.Build()));
  const QByteArray frnBytes = Bytes(frn);
  // The profiles of the active window's first site read from the container.
  const auto channelsOfContainer = [&](TViviraMainForm& main) {
    int n = 0;
    for (const TProfile* p : main.ActiveProjectWindow()->Project()->GetSite(0)->Profiles())
      if (p->Settings()->GetFileName() == frn && p->D2view && p->D2view->NumTraces() == 200) ++n;
    return n;
  };
  TViviraMainForm& main = Start();
  main.Show();

  ASSERT_NE(NewWindow(main), nullptr);
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{dezo, frn}});
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  Application->ProcessMessages();
  EXPECT_EQ(MessagesShown(), std::vector<QString>{});
  EXPECT_EQ(main.ActiveProjectWindow()->Project()->GetSite(0)->ProfilesCount(), 4);
  EXPECT_EQ(channelsOfContainer(main), 3) << "Open Profile";
  main.ActiveProjectWindow()->Project()->isChange = false;
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  ASSERT_TRUE(main.ProjectWindows().empty());

  TDialogScript::Reset();
  const QString path = Put(QStringLiteral("stick.mpsgpr"), ProfileAndContainer(dezo, frn));
  main.OpenPoject(path);
  Application->ProcessMessages();
  EXPECT_EQ(MessagesShown(), std::vector<QString>{});
  ASSERT_EQ(main.ProjectWindows().size(), 1u);
  ASSERT_EQ(main.ActiveProjectWindow()->Caption(), path) << "the project was read whole";
  EXPECT_EQ(main.ActiveProjectWindow()->Project()->GetSite(0)->ProfilesCount(), 4);
  EXPECT_EQ(channelsOfContainer(main), 3) << "Open Project";

  // Ctrl+S: the container's one block, a master's (no VISIBLE line), beside
  // the single file's.
  main.ActiveProjectWindow()->Project()->isChange = true;
  SendWindowKey(main, 'S', TShiftState{ssCtrl});
  Application->ProcessMessages();
  const QStringList saved = ProjectLinesOf(Bytes(path));
  EXPECT_EQ(saved.filter(QStringLiteral("[PROFILE]")).size(), 2) << saved.join("\n").toStdString();
  EXPECT_EQ(saved.count("FILENAME=" + dezo), 1);
  ASSERT_EQ(saved.count("FILENAME=" + frn), 1) << saved.join("\n").toStdString();
  const qsizetype at = saved.indexOf("FILENAME=" + frn);
  ASSERT_GE(at, 2);
  ASSERT_LT(at + 2, saved.size());
  EXPECT_EQ(saved[at - 2], QStringLiteral("[PROFILE]"));
  EXPECT_TRUE(saved[at + 1].startsWith(QStringLiteral("NUMINPB="))) << saved[at + 1].toStdString();
  EXPECT_FALSE(saved[at + 2].startsWith(QStringLiteral("VISIBLE="))) << "a container's block";
  EXPECT_EQ(Bytes(frn), frnBytes) << "the container itself is not written";
  EXPECT_EQ(MessagesShown(), std::vector<QString>{});
}

// The text of a project of one site holding profile `dezo` and profile
// `gone`, whose block holds a start shift as older versions wrote it; the
// site's selection stored as `selected`.
QByteArray ProfileAndOlderBlock(const QString& dezo, const QString& gone, int selected) {
  const QString text = "[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n"
                       "[SITE]\r\nINDX=0\r\nTITLE=North\r\nSELECTEDPROFILEINDEX=" + QString::number(selected) +
                       "\r\nSELECTED=-1\r\nSPEEDLIGHTFORALL=0\r\nETALONFILENAME=" + dezo +
                       "\r\nCOLOR=0\r\n[BASELINE]\r\nLENGTH=1000000\r\nXBASEPOINT=0\r\nYBASEPOINT=0\r\n"
                       "XENDPOINT=1000000\r\nYENDPOINT=0\r\nAZIMUTHBASELINE=9000000\r\n"
                       "[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=" + dezo + "\r\nNUMINPB=0\r\nVISIBLE=1\r\n"
                       "[PROFILE]\r\nINDXPROFILE=1\r\nFILENAME=" + gone +
                       "\r\nNUMINPB=1\r\nVISIBLE=1\r\nSTARTXSHIFT=100\r\n"
                       "[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n";
  return project_file_fixtures::Utf16LeBytes(text);
}

// A project names a profile whose data file is gone, its block holding a
// line of an older version: opened with that profile selected, and the
// profile left by clicks in the tree, nothing is said and no file written
// (the missing file cannot be, and nothing else changed).
TEST_F(OpenProjectCommand, LeavingAMissingProfileWhoseBlockSetAValueSaysNothingAndWritesNothing) {
  const QDir data(root.filePath(QStringLiteral("data")));
  const QString dezo = PlacedProfileIn(data);
  ASSERT_FALSE(dezo.isEmpty());
  const QByteArray dezoBytes = Bytes(dezo);
  const QString gone = data.filePath(QStringLiteral("gone.dezo"));
  TViviraMainForm& main = Start();
  main.Show();
  for (int stored : {0, 1}) {
    SCOPED_TRACE(stored);
    TDialogScript::Reset();
    const QString path = Put(QStringLiteral("gone%1.mpsgpr").arg(stored), ProfileAndOlderBlock(dezo, gone, stored));
    const QByteArray bytes = Bytes(path);
    // The lost file's question: closed, the file stays missing.
    TDialogScript::QueueModal([](TForm&) {});
    main.OpenPoject(path);
    Application->ProcessMessages();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    EXPECT_EQ(MessagesShown(), std::vector<QString>{}) << "the open";
    ASSERT_EQ(main.ProjectWindows().size(), 1u);
    auto* window = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
    ASSERT_NE(window, nullptr);
    TSite* site = window->Project()->GetSite(0);
    ASSERT_EQ(site->ProfilesCount(), 2);
    const int missing = site->Profile(0)->Settings()->GetFileName() == "_" + gone ? 0 : 1;
    ASSERT_EQ(site->Profile(missing)->Settings()->GetFileName(), "_" + gone);

    // Clicks in the tree: to the missing profile, away, back and away again.
    TTreeView& tree = *FormProbe(*window).PrjTreeView;
    const auto click = [&](int index) {
      for (int i = 0; i < tree.Items()->Count(); ++i) {
        TTreeNode* node = tree.Items()->Item(i);
        const TPrjNodeData* d = window->NodeData(node);
        if (d && d->Kind == nkProfile && d->Index == index) {
          tree.SetSelected(node);
          window->PrjTreeView_Click(&tree);
          Application->ProcessMessages();
          return;
        }
      }
      ADD_FAILURE() << "no node of profile " << index;
    };
    for (int index : {missing, 1 - missing, missing, 1 - missing}) click(index);
    EXPECT_EQ(MessagesShown(), std::vector<QString>{}) << "the clicks";
    EXPECT_EQ(site->SelectedProfileIndex, 1 - missing);
    EXPECT_EQ(Bytes(path), bytes);
    EXPECT_EQ(Bytes(dezo), dezoBytes);
    EXPECT_FALSE(QFileInfo::exists(gone));

    ASSERT_NO_FATAL_FAILURE(CloseUnchanged(main));
  }
}

// A container recorded without an odometer, named in a project: told as not
// added, none of its channels is in the project window, and a save says
// nothing about it.
TEST_F(OpenProjectCommand, AContainerWithoutOdometerAddsNoChannelAndASaveSaysNothingOfIt) {
  const QDir data(root.filePath(QStringLiteral("data")));
  const QString dezo = PlacedProfileIn(data);
  ASSERT_FALSE(dezo.isEmpty());
  const QByteArray dezoBytes = Bytes(dezo);
  TViviraMainForm& main = Start();
  main.Show();
  for (int master : {0, 1}) {
    SCOPED_TRACE(master);
    TDialogScript::Reset();
    frn_fixture::TContainerFields fields;
    fields.master = master;
    for (int c = 0; c < 2; ++c) {
      fields.records.push_back(frn_fixture::ChannelFields(0, 50000 * c, 0));
      fields.records.back().speedLight = 120;
      fields.records.back().runMode = rmCont;
    }
    const QString frn = data.filePath(QStringLiteral("nowheel%1.frn").arg(master));
    ASSERT_TRUE(frn_fixture::WriteFile(frn, fields.Build()));
    const QByteArray frnBytes = Bytes(frn);
    const QString path = Put(QStringLiteral("nowheel%1.mpsgpr").arg(master), ProfileAndContainer(dezo, frn));
    TDialogScript::QueueAnswer(mrOk);
    main.OpenPoject(path);
    Application->ProcessMessages();
    EXPECT_EQ(MessagesShown(), std::vector<QString>{"Files: \r\nnowheel" + QString::number(master) +
                                                    ".frn\r\nwere obtained without odometer and will not be added "
                                                    "in project"});
    ASSERT_EQ(main.ProjectWindows().size(), 1u);
    auto* window = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
    ASSERT_NE(window, nullptr);
    TSite* site = window->Project()->GetSite(0);
    ASSERT_EQ(site->ProfilesCount(), 1);
    EXPECT_EQ(site->Profile(0)->Settings()->GetFileName(), dezo);
    TTreeView& tree = *FormProbe(*window).PrjTreeView;
    for (int i = 0; i < tree.Items()->Count(); ++i)
      EXPECT_FALSE(tree.Items()->Item(i)->Text().contains(QStringLiteral("nowheel")))
          << tree.Items()->Item(i)->Text().toStdString();

    // Ctrl+S, and a click in the tree, say nothing more.
    const size_t shownBefore = TDialogScript::Shown().size();
    window->Project()->isChange = true;
    SendWindowKey(main, 'S', TShiftState{ssCtrl});
    Application->ProcessMessages();
    window->ChangeSelected(0, 0);
    window->ChangeSelected(0, -1);
    EXPECT_EQ(TDialogScript::Shown().size(), shownBefore) << MessagesShown().back().toStdString();
    EXPECT_EQ(ProjectLinesOf(Bytes(path)).count("FILENAME=" + dezo), 1);
    EXPECT_EQ(Bytes(frn), frnBytes);
    EXPECT_EQ(Bytes(dezo), dezoBytes);

    ASSERT_NO_FATAL_FAILURE(CloseUnchanged(main));
  }
}

// Two GPS walks north, the first of 100 m from the project's origin, the
// second of 1200 m from 302 m north of it, beside a profile placed on the base
// line: once the project is saved and opened again, the plan's rectangle (what
// 3D View > New takes its profiles from, from the plan's axes) holds the track
// of every profile, trace by trace, up to 1502 m north.
TEST_F(OpenProjectCommand, AReopenedProjectsPlanHoldsEveryProfilesTrack) {
  constexpr long double kLat = 50.5L, kLon = 30.5L;
  constexpr long double rad = std::numbers::pi_v<long double> / 180, earth = 6371000;
  // A walk of `traces` fixes a metre apart, the first `from` metres north of
  // the origin.
  const auto walk = [&](int from, int traces) {
    QStringList nmea;
    for (int t = 0; t < traces; ++t) {
      const long double north = static_cast<long double>(from + t) / earth / rad;
      nmea << QString::number(t + 1) + QLatin1Char('=') +
                  QString::fromLatin1(kml_export_support::GgaSentence(kLat + north, kLon));
    }
    record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(4);
    f.wheelStep = 1000;
    f.maxTrace = traces;
    f.incl.resize(static_cast<size_t>(traces));
    f.nmea = nmea.join(QStringLiteral("\r\n")).toLatin1();
    f.FillRaw();
    return f;
  };
  const QDir data(root.filePath(QStringLiteral("data")));
  ASSERT_TRUE(QDir().mkpath(data.path()));
  struct TWalkOf {
    const char* name;
    int from, traces;
  };
  const TWalkOf walks[] = {{"near.dezo", 0, 101}, {"far.dezo", 302, 1201}};
  std::vector<QString> files;
  for (const TWalkOf& w : walks)
    files.push_back(profile_fields::WriteProfileFile(data, QString::fromLatin1(w.name), walk(w.from, w.traces)));
  files.push_back(
      profile_fields::WriteProfileFile(data, QStringLiteral("plain.dezo"), profile_fields::PlacedProfileFields(16)));

  TViviraMainForm& main = Start();
  main.Show();
  TProjectForm* window = NewWindow(main);
  ASSERT_NE(window, nullptr);
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{files[0]}});
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{files[1], files[2]}});
  main.ExecuteCommand(TMainCommand::OpenProfile, &main);
  const QString saved = root.filePath(QStringLiteral("walks.mpsgpr"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{saved}});
  main.ExecuteCommand(TMainCommand::SaveProjectAs, &main);
  window->Project()->isChange = false;
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  Application->ProcessMessages();
  ASSERT_TRUE(main.ProjectWindows().empty());

  main.OpenPoject(saved);
  Application->ProcessMessages();
  ASSERT_EQ(main.ProjectWindows().size(), 1u);
  auto* reopened = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(MessagesShown().empty());
  // The rectangle the plan shows, as 3D View > New takes it from the plan's
  // axes: from the chart's left to its right edge and bottom to top.
  TChart& chart = *FormProbe(*reopened).Chart;
  const long double xMin = chart.TopAxis()->CalcPosPoint(0), xMax = chart.TopAxis()->CalcPosPoint(chart.Width());
  const long double yMax = chart.LeftAxis()->CalcPosPoint(0), yMin = chart.LeftAxis()->CalcPosPoint(chart.Height());
  const auto inPlan = [&](long double x, long double y) { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; };
  const TSite& site = *reopened->Project()->GetSite(0);
  ASSERT_EQ(site.ProfilesCount(), 3);
  int gps = 0, placed = 0;
  long double north = 0;
  for (const TProfile* p : site.Profiles()) {
    SCOPED_TRACE(p->Settings()->GetFileName().toStdString());
    if (!p->isGPS()) {
      ++placed;
      EXPECT_TRUE(inPlan(p->XaStart(), p->YaStart()));
      EXPECT_TRUE(inPlan(p->XaStop(), p->YaStop()));
      continue;
    }
    ++gps;
    const int traces = static_cast<int>(p->Settings()->GetMaxTrace());
    for (int t = 0; t < traces; t += t + 25 < traces ? 25 : std::max(traces - 1 - t, 1)) {
      double x = 0, y = 0;
      ASSERT_TRUE(p->Gps().GetXYcoordAtTraceGPS(t, x, y));
      north = std::max<long double>(north, std::fabs(y));
      EXPECT_TRUE(inPlan(x, y)) << "trace " << t << " at (" << x << ", " << y << ") outside x " << xMin << ".."
                                << xMax << ", y " << yMin << ".." << yMax;
    }
  }
  EXPECT_EQ(gps, 2);
  EXPECT_EQ(placed, 1);
  // The far walk's end lies 1502 m from the origin.
  EXPECT_NEAR(north, 1502, 10);
}

}  // namespace
}  // namespace project_open_test
