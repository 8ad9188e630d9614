// A termination signal (a logout, `kill`) while a program's message box is up
// and nobody answers it, as a user meets it: each program on a virtual X
// server (Xvfb), from a temporary program folder whose settings names are
// taken by folders, says at its start in a box that its settings cannot be
// saved; SIGTERM comes while that box is up. The box goes with the program,
// which ends with code 0, its settings tried once more without a box.

#include "tests/programs/virtual_display.h"
#include "tests/programs/xvfb_program_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <csignal>

namespace signal_box_test {

struct TProgramCase {
  const char* name;
  const char* executable;
  const char* settings;
};

void PrintTo(const TProgramCase& c, std::ostream* os) { *os << c.name; }

class SignalUnderABox : public programs_test_support::TXvfbProgramTest,
                        public ::testing::WithParamInterface<TProgramCase> {};

TEST_P(SignalUnderABox, TheBoxGoesAndTheProgramEndsWithCodeZero) {
  const TProgramCase& c = GetParam();
  StartDisplay(/*keepScreen=*/false);
  if (IsSkipped() || HasFatalFailure()) return;
  const QFileInfo original(QString::fromUtf8(c.executable));
  const QString executable = folder.filePath(original.fileName());
  ASSERT_TRUE(QFile::copy(original.filePath(), executable));
  const QString settings = folder.filePath(QString::fromUtf8(c.settings));
  ASSERT_TRUE(QDir().mkpath(settings));
  ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("Language"))));

  // Its error output is read; the rest goes to the test's own.
  StartProgram(executable, {}, QProcess::ForwardedOutputChannel);
  ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
  const QString box = WaitWindowWhileRunning(QStringLiteral("Error"));
  ASSERT_EQ(program.state(), QProcess::Running) << "the program ended with code " << program.exitCode();
  ASSERT_FALSE(box.isEmpty()) << "no message that the settings cannot be saved; " << screen->State();

  ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
  const bool finished = program.waitForFinished(kPatienceMs);
  ASSERT_TRUE(finished) << "the program did not end"
                        << (WaitWindow(QStringLiteral("Error"), std::chrono::seconds(1)).isEmpty()
                                ? ""
                                : ": its box holds it");
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_TRUE(errors.contains(QStringLiteral("Settings not saved to ") + settings)) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalUnderABox,
                         ::testing::Values(TProgramCase{"Talvorn3", TALVORN3_EXE, "talvorn3.ini"},
                                           TProgramCase{"Vandrel", VANDREL_EXE, "vandrel.ini"}),
                         [](const ::testing::TestParamInfo<TProgramCase>& info) { return info.param.name; });

}  // namespace signal_box_test
