// Vandrel run from a program folder that takes no settings, as a user meets
// it: on a virtual X server (Xvfb), from a temporary program folder. The
// program starts, says once in a message box that its settings cannot be
// saved (the language file it writes at the first start), is ended, tries its
// settings file again without another box, and exits with code 0; the folder
// is as it was, but for the 3D view's palette library where a file can be
// made.
//
// Two folders that refuse: one read-only (its mode, or for root, whom no mode
// stops, a read-only bind mount of it onto itself) and one whose settings
// names are taken by folders, which stops every user.

#include "platform/rtl/ini_files.h"
#include "tests/platform/read_only_folder.h"
#include "tests/programs/virtual_display.h"
#include "tests/programs/xvfb_program_fixture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <memory>

#include <unistd.h>

namespace read_only_programFolder_test {

const QString kPlanningWindow = QStringLiteral("Qel Ground Penetrating Radar :: Vandrel");

// A file's bytes; empty when it cannot be read (a folder).
QByteArray Bytes(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum TRefusal : uint8_t { rfReadOnlyFolder, rfNamesTakenByFolders };

void PrintTo(TRefusal refusal, std::ostream* os) {
  *os << (refusal == rfReadOnlyFolder ? "read-only folder" : "names taken by folders");
}

class VandrelProgramFolder : public programs_test_support::TXvfbProgramTest,
                             public ::testing::WithParamInterface<TRefusal> {};

TEST_P(VandrelProgramFolder, ThatTakesNoSettingsIsToldOnceAndTheProgramRunsAndExitsWithCodeZero) {
  StartDisplay(/*keepScreen=*/false);
  if (IsSkipped() || HasFatalFailure()) return;
  const QString programFolder = folder.path();
  const QFileInfo original(QStringLiteral(VANDREL_EXE));
  const QString executable = folder.filePath(original.fileName());
  ASSERT_TRUE(QFile::copy(original.filePath(), executable));
  const QString settings = folder.filePath(QStringLiteral("vandrel.ini"));
  const QString language = folder.filePath(QStringLiteral("Language"));
  std::unique_ptr<TReadOnlyFolder> readOnly;
  if (GetParam() == rfReadOnlyFolder) {
    TMemIniFile ini(settings);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolderPrj"), programFolder + u'/');
    ini.UpdateFile();
    readOnly = std::make_unique<TReadOnlyFolder>(programFolder);
    if (!readOnly->Refuses()) GTEST_SKIP() << "the folder cannot be made read-only here (root without mounts)";
  } else {
    ASSERT_TRUE(QDir().mkpath(settings));
    ASSERT_TRUE(QDir().mkpath(language));
  }
  const QByteArray settingsBefore = Bytes(settings);
  const QStringList entriesBefore = QDir(programFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

  // Its error output is read; the rest goes to the test's own.
  StartProgram(executable, {}, QProcess::ForwardedOutputChannel);
  ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
  // The language file is written at the first start and cannot be: one box.
  const QString box = WaitWindowWhileRunning(QStringLiteral("Error"));
  ASSERT_EQ(program.state(), QProcess::Running) << "the program ended with code " << program.exitCode();
  ASSERT_FALSE(box.isEmpty()) << "no message that the settings cannot be saved; " << screen->State();
  ASSERT_TRUE(Keys(box, {QStringLiteral("Return")}));
  ASSERT_TRUE(WaitGone(QStringLiteral("Error"))) << "Return did not close the message";
  ASSERT_FALSE(WaitWindow(kPlanningWindow).isEmpty())
      << "the main window never showed; " << screen->State();
  EXPECT_EQ(program.state(), QProcess::Running);

  // The end of the run writes the settings file: it fails again, without a
  // box that would hold the program.
  ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
  const bool finished = program.waitForFinished(kPatienceMs);
  ASSERT_TRUE(finished) << "the program did not end"
                        << (WaitWindow(QStringLiteral("Error"), std::chrono::seconds(1)).isEmpty()
                                ? ""
                                : ": a second message holds it");
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_TRUE(errors.contains(QStringLiteral("Settings not saved to ") + settings)) << errors.toStdString();

  // Only the 3D view's palette library, where the folder takes a file: the
  // first start makes it with the palette the view starts with.
  QStringList entriesAfter = entriesBefore;
  if (GetParam() == rfNamesTakenByFolders) entriesAfter << QStringLiteral("palset");
  entriesAfter.sort(Qt::CaseInsensitive);
  EXPECT_EQ(QDir(programFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesAfter)
      << "nothing else was left in the folder";
  EXPECT_EQ(Bytes(settings), settingsBefore);
}

INSTANTIATE_TEST_SUITE_P(Refusals, VandrelProgramFolder, ::testing::Values(rfReadOnlyFolder, rfNamesTakenByFolders));

}  // namespace read_only_programFolder_test
