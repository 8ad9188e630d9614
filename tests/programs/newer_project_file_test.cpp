// The real Vandrel on a virtual X server (Xvfb), driven by keys through
// xdotool: a project is created (Ctrl+N, Return) and saved (Ctrl+S); a copy of
// its file from a newer version of the program (VERSION=06) is put beside it
// (the saved file itself is open: opening it again brings its window to the
// front). Project > Open Project of that copy, with every box answered by
// Return (Yes where the box asks), tells the user and leaves the file as it
// was.
//
// The program runs from a temporary program folder with its own settings and
// a temporary runtime folder.

#include "platform/rtl/ini_files.h"
#include "tests/programs/virtual_display.h"
#include "tests/programs/xvfb_program_fixture.h"
#include "tests/project/project_file_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <utility>

namespace newer_project_file_test {

const QString kPlanningWindow = QStringLiteral("Qel Ground Penetrating Radar :: Vandrel");
const QString kOpenDialog = QStringLiteral("Open DEZO Vivira Project");
// The captions of the program's message boxes: a plain message, a question.
const QString kMessageBox = QStringLiteral("Vandrel");
const QString kQuestionBox = QStringLiteral("Confirm");

class NewerProjectFile : public programs_test_support::TXvfbProgramTest {
protected:
  // The program folder: a copy of Vandrel whose settings propose the projects
  // folder for everything.
  void InstallVandrel() {
    const QFileInfo original(QStringLiteral(VANDREL_EXE));
    executable = folder.filePath(original.fileName());
    ASSERT_TRUE(QFile::copy(original.filePath(), executable));
    ASSERT_TRUE(projects.isValid());
    TMemIniFile ini(folder.filePath(QStringLiteral("vandrel.ini")));
    for (const char* key : {"LastFolderPrj", "LastOpenFolderPrj", "LastFolderDEZO", "LastFolder3d", "LastFolderScan",
                            "LastFolderReport", "LastFolderDXF"})
      ini.WriteString(QStringLiteral("General"), QString::fromLatin1(key), projects.path() + u'/');
    ini.UpdateFile();
  }
  // A key into the main window, pressed again (after Escape) until the window
  // of the caption shows: a key that comes before the window has the focus
  // is lost. That window's id.
  QString KeyUntil(const QString& main, const QString& key, const QString& shows) const {
    QString id;
    int presses = 0;
    virtual_display::ActUntil(
        [&] {
          if (presses++ > 0) Keys(main, {QStringLiteral("Escape")});
          return Keys(main, {key});
        },
        [&] { return !(id = WaitWindow(shows, std::chrono::seconds(0))).isEmpty(); }, std::chrono::seconds(10));
    return id;
  }
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir projects;
  QString executable;
};

TEST_F(NewerProjectFile, OpeningItAnsweredYesEverywhereLeavesItAsItWas) {
  ASSERT_NO_FATAL_FAILURE(StartDisplay(false));
  ASSERT_NO_FATAL_FAILURE(InstallVandrel());
  StartProgram(executable, {});
  ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
  const QString main = WaitWindow(kPlanningWindow);
  ASSERT_FALSE(main.isEmpty()) << "Vandrel's main window never showed; " << screen->State();

  // Ctrl+N, Return takes the proposed project1; Ctrl+S saves it.
  const QString create = KeyUntil(main, QStringLiteral("ctrl+n"), QStringLiteral("Create Project"));
  ASSERT_FALSE(create.isEmpty()) << "Ctrl+N showed no Create Project dialog";
  ASSERT_TRUE(Keys(create, {QStringLiteral("Return")}));
  ASSERT_TRUE(WaitGone(QStringLiteral("Create Project")));
  const QString project = projects.filePath(QStringLiteral("project1.mpsgpr"));
  ASSERT_TRUE(virtual_display::WaitFor(
      [&] {
        Keys(main, {QStringLiteral("ctrl+s")});
        return virtual_display::WaitFor([&] { return QFileInfo(project).size() > 0; }, std::chrono::seconds(2));
      },
      kPatience))
      << "Ctrl+S wrote no project file";

  // A newer program's copy beside it.
  QByteArray newer = Bytes(project);
  const QByteArray version = project_file_fixtures::Utf16LeBytes(QStringLiteral("\r\nVERSION=05\r\n"));
  ASSERT_TRUE(newer.contains(version));
  newer.replace(version, project_file_fixtures::Utf16LeBytes(QStringLiteral("\r\nVERSION=06\r\n")));
  const QString copy = QFileInfo(project).path() + QStringLiteral("/newer.mpsgpr");
  {
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(newer), newer.size());
  }

  // Ctrl+O, its name typed, Return.
  const QString open = KeyUntil(main, QStringLiteral("ctrl+o"), kOpenDialog);
  ASSERT_FALSE(open.isEmpty()) << "Ctrl+O showed no open dialog";
  ASSERT_TRUE(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), open}));
  ASSERT_TRUE(
      Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QFileInfo(copy).fileName()}));
  ASSERT_TRUE(Keys(open, {QStringLiteral("Return")}));
  ASSERT_TRUE(WaitGone(kOpenDialog)) << "Return did not take the file";

  // Every box the program shows is answered with Return, its default button
  // (Yes in a question), until none shows for a while. The first is awaited.
  int messages = 0, questions = 0;
  for (;;) {
    QString box;
    int* count = nullptr;
    virtual_display::WaitFor(
        [&] {
          for (auto [caption, boxes] : {std::pair{&kMessageBox, &messages}, std::pair{&kQuestionBox, &questions}})
            if (!(box = WaitWindow(*caption, std::chrono::seconds(0))).isEmpty()) {
              count = boxes;
              return true;
            }
          return false;
        },
        messages + questions == 0 ? std::chrono::milliseconds(kPatience) : std::chrono::seconds(6));
    if (box.isEmpty()) break;
    ++*count;
    ASSERT_LT(messages + questions, 10) << "the boxes do not end";
    ASSERT_TRUE(Keys(box, {QStringLiteral("Return")}));
    ASSERT_TRUE(virtual_display::WaitFor([&] { return ProgramWindows().indexOf(box) < 0; }, kPatience))
        << "Return did not close the box";
  }
  EXPECT_EQ(messages, 1) << "the file's version is named once";
  EXPECT_EQ(questions, 0) << "nothing is offered to be written";
  EXPECT_EQ(Bytes(copy), newer);
  EXPECT_EQ(program.state(), QProcess::Running);
}

}  // namespace newer_project_file_test
