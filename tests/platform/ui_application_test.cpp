// The application object: title, message processing and termination signals.

#include "platform/rtl/file_guard.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/termination_signals.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <string>

namespace ui_application_test {
namespace {

struct TTitleCase {
  const char* path;
  const char* title;
};

void PrintTo(const TTitleCase& c, std::ostream* os) { *os << c.path; }

class UiApplicationTitle : public ::testing::TestWithParam<TTitleCase> {};

TEST_P(UiApplicationTitle, DefaultTitleComesFromTheExecutableName) {
  EXPECT_EQ(TApplication::DefaultTitle(GetParam().path), QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(Names, UiApplicationTitle,
                         ::testing::Values(TTitleCase{"/opt/gpr/Talvorn3", "Talvorn3"},
                                           TTitleCase{"/opt/gpr/Talvorn3.exe", "Talvorn3"},
                                           TTitleCase{"/opt/gpr/VANDREL.EXE", "Vandrel"},
                                           TTitleCase{"/opt/v1.2/my.tool.bin", "my"},
                                           TTitleCase{"/opt/gpr/x", "x"},
                                           TTitleCase{"/opt/gpr/ÉCHO", "Écho"}));

TEST(UiApplication, TitleStartsAsTheDefaultOfThisProgramAndCanBeSet) {
  EXPECT_EQ(Application->Title(), TApplication::DefaultTitle(QCoreApplication::applicationFilePath()));
  const QString saved = Application->Title();
  Application->SetTitle("Talvorn");
  EXPECT_EQ(Application->Title(), "Talvorn");
  Application->SetTitle(saved);
}

TEST(UiApplication, HandleIsAWindow) { EXPECT_TRUE(IsWindow(Application->Handle())); }

TEST(UiApplication, ProcessMessagesRunsQtEventsToo) {
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  EXPECT_TRUE(ProcessMessagesUntil([&] { return ran; }));
}

TEST(UiApplication, ProcessMessagesRunsWhatHandlersPostMeanwhile) {
  int chain = 0;
  HWND wnd = nullptr;
  wnd = AllocateHWnd([&](TMessage&) {
    if (++chain < 5) PostMessage(wnd, WM_USER, 0, 0);
  });
  PostMessage(wnd, WM_USER, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(chain, 5);
  DeallocateHWnd(wnd);
}

// Every signal that ends the program with its work kept: a shutdown or
// logout, Ctrl+C, Ctrl+\ and a closing terminal. The handler only wakes the
// loop, which makes the call; the handling ends with the object.
TEST(UiApplication, TerminationSignalsBecomeACallFromTheEventLoop) {
  for (const int signal : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    int calls = 0;
    {
      TTerminationSignals handling([&] { ++calls; });
      struct sigaction installed {};
      sigaction(signal, nullptr, &installed);
      EXPECT_NE(installed.sa_handler, before.sa_handler);
      raise(signal);
      EXPECT_EQ(calls, 0) << "the handler itself only wakes the loop";
      EXPECT_TRUE(ProcessMessagesUntil([&] { return calls > 0; }));
    }
    struct sigaction after {};
    sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

// While the signals are handled, a write past the process's file-size limit
// fails and says why, instead of ending the program (SIGXFSZ) with every
// window's work lost; the file there stays, and no temporary is left.
TEST(UiApplication, AWritePastTheFileSizeLimitFailsWithItsReasonWhileTheSignalsAreHandled) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("big.dezo"));
  // The signal's default, whatever this process had: it would end the test.
  struct sigaction before {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(SIGXFSZ, &byDefault, &before);
  std::string why;
  {
    TTerminationSignals handling([] {});
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
      const QByteArray bytes(10000, 'x');
      WriteFileReplacing(file, [&](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
    } catch (const EStreamError& e) {
      why = FailureReason(e).toStdString();
    }
    setrlimit(RLIMIT_FSIZE, &old);
  }
  EXPECT_EQ(why, std::strerror(EFBIG));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "a temporary file left";
  struct sigaction after {};
  sigaction(SIGXFSZ, &before, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL) << "the default again";
}

// While the signals are handled, a line written to a pipe nobody reads any
// more (the standard error's logger gone with the session) fails, instead of
// ending the program (SIGPIPE) in the middle of its saves.
TEST(UiApplication, AWriteToAPipeNobodyReadsFailsWhileTheSignalsAreHandled) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(close(ends[0]), 0);
  // The signal's default, whatever this process had: it would end the test.
  struct sigaction before {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &byDefault, &before);
  ssize_t written = 0;
  int error = 0;
  {
    TTerminationSignals handling([] {});
    written = write(ends[1], "a line", 6);
    error = errno;
  }
  close(ends[1]);
  EXPECT_EQ(written, -1);
  EXPECT_EQ(error, EPIPE);
  struct sigaction after {};
  sigaction(SIGPIPE, &before, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL) << "the default again";
}

// Another program's file, as the guard meets it: not read nor written here.
void PutForeign(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Bytes(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The guard's refusal of a write of fileName; empty when it was written.
std::string WriteRefusal(const QString& fileName, const QByteArray& bytes) {
  try {
    WriteFileReplacing(fileName, [&](TStream& stream) { stream.WriteBuffer(bytes.constData(), bytes.size()); });
  } catch (const EFileRefused& e) {
    return e.what();
  }
  return {};
}

// The user's Yes to replacing a file lasts for the command that asked, run by
// the application's loop as a key or a click is: its write replaces the file,
// also after a box it shows meanwhile (a loop of its own that waits for the
// user). A Yes no write followed (the save failed or was cancelled at a later
// question) is gone once the command has ended and the loop waits for input
// again: a later command's write of that file is refused, the file kept.
TEST(UiApplication, AYesToReplacingAFileLastsForTheCommandThatAsked) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString written = dir.filePath(QStringLiteral("written.dezo"));
  const QString left = dir.filePath(QStringLiteral("left.dezo"));
  ASSERT_NO_FATAL_FAILURE(PutForeign(written, "the user's file, to be replaced"));
  ASSERT_NO_FATAL_FAILURE(PutForeign(left, "the user's file, whose save did not come"));

  QEventLoop program;
  // The times a loop went back to waiting, by its level (1: the program's).
  std::map<int, int> waits;
  QObject counter;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &counter,
                   [&] { ++waits[QThread::currentThread()->loopLevel()]; });
  std::string firstWrite = "not run", laterWrite = "not run";
  int waitsAfterFirst = -1;
  QTimer::singleShot(0, &program, [&] {
    NoteReplaceConfirmed(written);
    NoteReplaceConfirmed(left);
    // A box shown after the Yes: its loop waits for the user before it goes.
    QEventLoop box;
    const int boxWaits = waits[2];
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &box, [&] {
      if (waits[2] > boxWaits) box.quit();
    });
    closer.start(1);
    box.exec();
    firstWrite = WriteRefusal(written, "replaced by the command that asked");
    waitsAfterFirst = waits[1];
  });
  QTimer later;
  QObject::connect(&later, &QTimer::timeout, &program, [&] {
    if (waitsAfterFirst < 0 || waits[1] <= waitsAfterFirst) return;
    later.stop();
    laterWrite = WriteRefusal(left, "a later command's write, not asked");
    program.quit();
  });
  later.start(1);
  QTimer::singleShot(std::chrono::minutes(2), &program, &QEventLoop::quit);
  program.exec();

  EXPECT_EQ(firstWrite, "");
  EXPECT_EQ(Bytes(written), "replaced by the command that asked");
  EXPECT_NE(laterWrite.find("this program did not read or write it, and replacing it was not confirmed"),
            std::string::npos)
      << laterWrite;
  EXPECT_EQ(Bytes(left), "the user's file, whose save did not come");
}

}  // namespace
}  // namespace ui_application_test
