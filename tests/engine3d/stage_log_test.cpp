// The engine log: working sessions in a temporary folder (lines, time forms,
// markers, buffering, rotation, backups, message limits, the texts of LogAdv
// and LogException, what destruction writes and opens), the discarding engine
// log, and the engine's start-up and shut-down around it.

#include "engine3d/color.h"
#include "engine3d/cross_platform.h"
#include "engine3d/engine_units.h"
#include "engine3d/stage_log.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/url_service.h"
#include "tests/acquisition/stderr_capture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace stage_log_test {

// Runs log sessions in a temporary folder and compares the files they leave with exact text. The
// fixture swaps the log's clocks, its opener and its halt hook for lambdas, so stamps, folder
// names and side effects are fixed and can be counted. Most sessions live in an inner block
// because their destructor still writes: buffered lines, closing messages and perhaps a request to
// open the log. A file read after the block is therefore final, while one read inside it shows
// what had been written so far. The wall clock stands at 14:03:07 and 42 ms.
const TDateTime kNow = EncodeDate(2026, 3, 4) + EncodeTime(14, 3, 7, 42);

// Fixed clocks, a recording opener and exit hook, scripted dialogs; all restored.
class EngineLog : public ::testing::Test {
protected:
  // The lambdas capture the fixture and read its members at each call, so a test moves the elapsed
  // clock just by assigning to tick. An invalid temporary folder ends the set-up here, and the
  // test body is then not run.
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    SetLogClocks([] { return kNow; }, [this] { return tick; });
    // Answers true without opening anything, so the log takes the opening as done and the test can
    // inspect the URL.
    SetUrlOpener([this](const QString& url) {
      opened.push_back(url);
      return true;
    });
    // Only counts, so the process lives on after a halt and the test can look at what the session
    // left.
    SetLogHaltHook([this] { ++halts; });
    TDialogScript::Reset();
  }
  // Runs after the test body, so sessions local to a test are destroyed while the hooks still
  // work. The hooks must go before the fixture does, since they hold its address.
  void TearDown() override {
    SetLogClocks({}, {});
    SetUrlOpener({});
    SetLogHaltHook({});
    TDialogScript::Reset();
  }

  QString Path(const QString& name) const { return folder.path() + "/" + name; }

  // The text for a file that can't be opened keeps an absent log distinct from an empty one; a
  // comparison with an empty text or list thus also proves that the file exists.
  static QString Content(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return QString::fromUtf8(file.readAll());
  }

  // Drops just the one empty piece that follows the final newline, so a logged empty line
  // survives: "a\n\n" gives "a" and "". An empty file gives an empty list.
  static QStringList Lines(const QString& fileName) {
    QStringList lines = Content(fileName).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }

  // A session without internal messages, so the file holds only what a test logs.
  std::unique_ptr<TLogSession> Quiet(const QString& name, TLogTimeFormat format, TLogLevels levels,
                                     bool threadId = false, bool buffered = false) {
    // The last four values are the maximum size (0), moving old logs to a backup folder (no),
    // clearing old logs (yes) and the internal start and end messages (no).
    return std::make_unique<TLogSession>(Path(name), format, levels, threadId, buffered, 0, false, true, false);
  }

  // Each test has its own fixture and so its own folder, which is removed with its contents when
  // the fixture is destroyed.
  QTemporaryDir folder;
  // Milliseconds returned by the elapsed clock. A session measures from the value it finds when it
  // is built, so the start value itself never shows in a stamp.
  uint64_t tick = 1000;
  std::vector<QString> opened;
  int halts = 0;
};

// The stamp includes the tab that parts it from the marker; it is empty for the form without a
// time.
struct TTimeFormCase {
  TLogTimeFormat format;
  QString stamp;
};

TEST_F(EngineLog, EachTimeFormStampsTheLine) {
  const QDateTime now(QDate(2026, 3, 4), QTime(14, 3, 7, 42));
  // The short date and time forms follow the system's locale, so the expected stamps are built
  // with the same locale instead of being spelled out.
  const QLocale locale = QLocale::system();
  const std::vector<TTimeFormCase> cases = {
      {lfNone, QString()},
      {lfTimeExact, "14:03:07 042 ms\t"},
      {lfElapsed, "250\t"},
      {lfDate, locale.toString(now.date(), QLocale::ShortFormat) + "\t"},
      {lfTime, locale.toString(now.time(), QLocale::ShortFormat) + "\t"},
      {lfDateTime, locale.toString(now, QLocale::ShortFormat) + "\t"},
  };
  for (const auto& c : cases) {
    const QString name = QString("form%1.log").arg(int(c.format));
    // Has to be set back before the session is built: the elapsed form then shows 1250 - 1000 =
    // 250 in every round, whatever the round before left in tick.
    tick = 1000;
    {
      auto log = Quiet(name, c.format, llAll);
      tick = 1250;
      log->LogInfo("hello");
      // With an empty set no kind of message makes the destructor open the log. The tests that
      // don't look at the opening use this to keep the end of a session quiet.
      log->SetDisplayLogOnExitIfItContains({});
    }
    EXPECT_EQ(Lines(Path(name)), QStringList{c.stamp + " (i)  hello"}) << int(c.format);
  }
}

TEST_F(EngineLog, MarkersAndTheLevelFilter) {
  {
    auto log = Quiet("all.log", lfNone, llAll);
    log->SetDisplayLogOnExitIfItContains({});
    log->LogDebug("a");
    log->LogInfo("b");
    log->LogNotice("c");
    log->LogWarning("d");
    log->LogError("e");
    log->LogFatalError("f");
    // An empty line carries no marker, which is why the expected list holds a plain empty string
    // between the fatal error and the formatted warning.
    log->LogEmtryLine();
    log->LogWarningFmt("%d of %s", {3, "x"});
  }
  EXPECT_EQ(Lines(Path("all.log")),
            (QStringList{" (D)  a", " (i)  b", " (M)  c", " (W)  d", " (Er)  e", " (!!)  f", "", " (W)  3 of x"}));
  {
    // Only two kinds pass. The formatted variants go through the same filter and get the same
    // markers as the plain ones.
    auto log = Quiet("some.log", lfNone, TLogLevels{lkWarning, lkFatalError});
    log->SetDisplayLogOnExitIfItContains({});
    log->LogDebug("a");
    log->LogInfo("b");
    log->LogWarning("d");
    log->LogError("e");
    log->LogFatalErrorFmt("%s!", {"f"});
    // A message held back by the filter isn't counted either, so the counts speak of what was
    // logged and not of what was asked for.
    EXPECT_EQ(log->LogKindCount(lkError), 0);
    EXPECT_EQ(log->LogKindCount(lkWarning), 1);
  }
  EXPECT_EQ(Lines(Path("some.log")), (QStringList{" (W)  d", " (!!)  f!"}));
}

TEST_F(EngineLog, ThreadIdPrefixNamesTheLoggingThread) {
  long id = 0;
  {
    // The session is built on the test's thread but used from the worker, so a prefix taken from
    // the creating thread would fail the comparison.
    auto log = Quiet("threads.log", lfTimeExact, llAll, true);
    std::thread worker([&] {
      // The kernel's thread number, the one the log prints. It is read only after the join, which
      // makes the worker's write visible here.
      id = long(syscall(SYS_gettid));
      log->LogNotice("from a worker");
    });
    worker.join();
  }
  EXPECT_EQ(Lines(Path("threads.log")),
            QStringList{"\tThread ID " + QString::number(id) + "\t14:03:07 042 ms\t (M)  from a worker"});
}

TEST_F(EngineLog, InternalMessagesAtStartAndDestructionAndTheLogOpenedAfterAnError) {
  {
    // The remaining arguments keep their defaults: the internal messages are on, and an error
    // makes destruction open the log.
    TLogSession log(Path("run.log"), lfNone, TLogLevels{lkInfo, lkError});
    log.LogError("bad");
    log.LogInfo("fine");
  }
  // The summary counts four infos: the three start lines and "fine". It is written before it could
  // count itself, and the shutdown line comes after it.
  EXPECT_EQ(Lines(Path("run.log")), (QStringList{
                                         " (i)  Log subsystem started in no timestamp mode.",
                                         " (i)  Logging [info (i), errors (Er)]",
                                         " (i)  Buffered mode: False",
                                         " (Er)  bad",
                                         " (i)  fine",
                                         " (i)  Logged fatal_errors: 0, errors: 1, warnings: 0, notices: 0, info: 4, debug: 0",
                                         " (i)  Log session shutdown",
                                     }));
  ASSERT_EQ(opened.size(), 1u);
  // The opener receives a URL, so it is turned back into a local path before the comparison.
  EXPECT_EQ(QUrl(opened[0]).toLocalFile(), QDir(folder.path()).absoluteFilePath("run.log"));

  opened.clear();
  { TLogSession log(Path("calm.log"), lfElapsed, TLogLevels{}); }
  // With no levels even the internal messages are filtered out, yet the file is made: an absent
  // one would give a line of its own here. Nothing was logged as an error, so nothing is opened.
  EXPECT_EQ(Lines(Path("calm.log")), QStringList{});
  EXPECT_TRUE(opened.empty());
  {
    // Switching off the internal start and end messages doesn't silence a change of levels. The
    // first change lets infos pass and is reported; the second leaves no level and so no line.
    TLogSession log(Path("levels.log"), lfNone, TLogLevels{lkInfo}, false, false, 0, false, true, false);
    log.SetLogLevels(TLogLevels{lkInfo, lkWarning});
    log.SetLogLevels(TLogLevels{});
  }
  EXPECT_EQ(Lines(Path("levels.log")), QStringList{" (i)  Logging [info (i), warnings (W)]"});
  EXPECT_TRUE(opened.empty());
}

TEST_F(EngineLog, BufferedLinesWaitForAFlushOrTheEnd) {
  {
    auto log = Quiet("buffered.log", lfNone, llAll, false, true);
    log->SetDisplayLogOnExitIfItContains({});
    log->LogInfo("one");
    log->LogWarning("two");
    // The file is there from the start but stays empty until the flush.
    EXPECT_EQ(Lines(Path("buffered.log")), QStringList{});
    log->FlushBuffer();
    EXPECT_EQ(Lines(Path("buffered.log")), (QStringList{" (i)  one", " (W)  two"}));
    log->LogInfo("three");
    // A flush empties the buffer once and doesn't end buffering: the third line waits again, and
    // destruction writes it.
    EXPECT_EQ(Lines(Path("buffered.log")).size(), 2);
  }
  EXPECT_EQ(Lines(Path("buffered.log")), (QStringList{" (i)  one", " (W)  two", " (i)  three"}));
}

TEST_F(EngineLog, TheFlushThreadWritesOnItsOwn) {
  auto log = Quiet("flushing.log", lfNone, llAll);
  // The short period is set before buffering is switched on, so the first wait of the flushing is
  // already short.
  log->SetFlushBufferPeriod(5);
  log->SetBuffered(true);
  log->LogInfo("later");
  // The loop ends when the line appears or after ten seconds, so a flush that never comes fails
  // the comparison below and doesn't hang the test.
  QElapsedTimer waited;
  waited.start();
  while (Lines(Path("flushing.log")).isEmpty() && waited.elapsed() < 10000) std::this_thread::yield();
  EXPECT_EQ(Lines(Path("flushing.log")), QStringList{" (i)  later"});
  // Once buffering is off, a line must be in the file when the logging call returns, so the next
  // check needs no wait.
  log->SetBuffered(false);
  log->LogInfo("direct");
  EXPECT_EQ(Lines(Path("flushing.log")).last(), " (i)  direct");
}

TEST_F(EngineLog, PassingTheMaximumSizeContinuesInNumberedFiles) {
  QFile stale(Path("big_7.log"));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  // The limit is 100 bytes, and the internal start messages go into the first file, which is why
  // only its last line is compared later.
  TLogSession log(Path("big.log"), lfNone, TLogLevels{lkInfo}, false, false, 100);
  EXPECT_FALSE(QFile::exists(Path("big_7.log")));  // old numbered logs are removed at start
  log.SetDisplayLogOnExitIfItContains({});
  // Six characters of marker, 120 of text and the newline make 127 bytes, past the limit by this
  // line alone.
  log.LogInfo(QString(120, 'x'));
  // Taken before the check because the check appends its own message to the old file; the message
  // quotes the size without itself.
  const qint64 size = QFileInfo(Path("big.log")).size();
  log.CheckLogFileSize();
  EXPECT_EQ(log.CurrentLogFileName(), QDir(folder.path()).absoluteFilePath("big_1.log"));
  EXPECT_EQ(Lines(Path("big.log")).last(),
            QString(" (i)  Creating new log file \"%1\" because old one became too big (%2 bytes)")
                .arg(QDir(folder.path()).absoluteFilePath("big_1.log"))
                .arg(size));
  // Six plus nine characters and a newline are 16 bytes, so the second file stays under the limit.
  // The start messages aren't repeated in it.
  log.LogInfo("continued");
  EXPECT_EQ(Lines(Path("big_1.log")), QStringList{" (i)  continued"});
  log.CheckLogFileSize();  // still small: nothing happens
  EXPECT_TRUE(log.CurrentLogFileName().endsWith("big_1.log"));
  // Now 16 + 127 = 143 bytes, so the next check moves on to the second number.
  log.LogInfo(QString(120, 'y'));
  log.CheckLogFileSize();
  EXPECT_TRUE(log.CurrentLogFileName().endsWith("big_2.log"));
  // The first file and the two numbered ones; a rotation adds to the list and doesn't replace the
  // earlier name.
  EXPECT_EQ(log.UsedLogFileNames().size(), 3);
}

// A session with a maximum size deletes the earlier logs of its name beside
// it, and only those: files of such a name that a session wrote (its lines,
// with or without a thread id and a time stamp, or nothing at all) go; a file
// of such a name holding anything else, and a symbolic link, whatever it
// leads to, stay as they are, and so does the file a link leads to. A
// rotation passes over a link of the name it would take, even one leading
// nowhere.
TEST_F(EngineLog, OnlyTheSessionsOwnOldLogsAreDeletedAndNoLinkIsFollowed) {
  // Writes a whole file and replaces one that exists, which the rotation part below relies on for
  // run_7.
  const auto put = [this](const QString& name, const QByteArray& bytes) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  };
  const auto bytes = [this](const QString& name) {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
  };
  ASSERT_TRUE(QDir().mkpath(Path("user")));
  // Text in the exact form of a log, so when the linked file survives, it is the link that
  // protects it and not its contents.
  const QByteArray earlierLines(" (i)  Log subsystem started in no timestamp mode.\n (W)  an earlier warning\n");
  put("user/kept elsewhere.txt", earlierLines);
  struct Case {
    const char* name;
    // Unused for the links, whose rows leave it empty.
    QByteArray bytes;  // what a file of that name holds
    const char* linkTo;  // or a link to this file of the folder (nullptr: none)
    bool deleted;
  };
  // run_4 and run_7 both start with an empty line and end with one in log form; the single foreign
  // line in run_7 is what keeps it. run_9 is a link to a file that doesn't exist.
  const Case cases[] = {
      {"run_1.log", earlierLines, nullptr, true},
      {"run_2.log", "\tThread ID 4242\t14:03:07 042 ms\t (Er)  an earlier error\n", nullptr, true},
      {"run_3.log", "1000\t (D)  elapsed form\n", nullptr, true},
      {"run_4.log", "\n\n (M)  after two empty lines\n", nullptr, true},
      {"run_5.log", "", nullptr, true},
      {"run_6.log", "\n\n", nullptr, true},
      {"run notes.log", "the user's notes of the run\n", nullptr, false},
      {"run_7.log", "\nmeasured 4.2 m\n (i)  a quoted log line\n", nullptr, false},
      {"run_8.log", "", "user/kept elsewhere.txt", false},
      {"run_9.log", "", "user/nothing here.txt", false},
  };
  for (const Case& c : cases) {
    if (c.linkTo) {
      ASSERT_TRUE(QFile::link(Path(c.linkTo), Path(c.name)));
    } else {
      put(c.name, c.bytes);
    }
  }
  // Not in the form of a log, but this is the session's own name and a plain file, so the start
  // empties it anyway.
  put("run.log", "the previous session's log\n");
  {
    // The maximum of 60 bytes has two uses here: it makes the start look for earlier numbered
    // logs, and it lets one line per file trigger a rotation.
    TLogSession log(Path("run.log"), lfNone, TLogLevels{lkInfo}, false, false, 60, false, true, false);
    log.SetDisplayLogOnExitIfItContains({});
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.deleted) {
        // Existence is judged through a link, so a link leading nowhere counts as not existing.
        // Asking for the link itself as well makes sure nothing is left under the name.
        EXPECT_FALSE(QFileInfo::exists(Path(c.name)) || QFileInfo(Path(c.name)).isSymLink());
      } else if (c.linkTo) {
        EXPECT_TRUE(QFileInfo(Path(c.name)).isSymLink());
        EXPECT_EQ(QFileInfo(Path(c.name)).symLinkTarget(), Path(c.linkTo));
      } else {
        EXPECT_EQ(bytes(c.name), c.bytes);
      }
    }
    EXPECT_EQ(bytes("user/kept elsewhere.txt"), earlierLines);
    EXPECT_EQ(bytes("run.log"), "") << "its own log is emptied as before";

    // The next free names past the kept ones: run_1 and run_2, then past the
    // links of run_8 and run_9.
    for (const char* next : {"run_1.log", "run_2.log", "run_10.log"}) {
      // 6 + 80 + 1 = 87 bytes against a limit of 60, so each round moves on by exactly one file.
      log.LogInfo(QString(80, 'x'));
      log.CheckLogFileSize();
      EXPECT_EQ(log.CurrentLogFileName(), QDir(folder.path()).absoluteFilePath(next));
      // The start deleted run_3 to run_6, so they would be the next free names. Filling 3 to 7
      // leaves the links at 8 and 9 as the last obstacles, and the following rotation must land on
      // run_10.
      if (QByteArray(next) == "run_2.log")
        for (int i = 3; i <= 7; ++i) put(QStringLiteral("run_%1.log").arg(i), "taken meanwhile\n");
    }
    log.LogInfo("past the links");
    EXPECT_EQ(Lines(Path("run_10.log")), QStringList{" (i)  past the links"});
  }
  // Opening the dangling link for writing would have created this file.
  EXPECT_FALSE(QFileInfo::exists(Path("user/nothing here.txt"))) << "no file is made where a link leads";
  EXPECT_EQ(bytes("user/kept elsewhere.txt"), earlierLines);
  EXPECT_TRUE(QFileInfo(Path("run_9.log")).isSymLink());
}

// A symbolic link at the log's own name, to a user's file: the session's
// start neither empties it nor writes its lines there, whether it clears old
// logs or appends to them; the link stays, and the standard error says once
// that nothing is logged there.
TEST_F(EngineLog, ALinkAtTheLogsNameIsNeverWrittenThrough) {
  ASSERT_TRUE(QDir().mkpath(Path("user")));
  // The second line has the log's form, so the notes must survive whatever a check of the contents
  // would say.
  const QByteArray notes = "the user's own notes\n (i)  even one that looks like a log line\n";
  for (const bool clear : {true, false}) {
    SCOPED_TRACE(clear);
    const QString target = Path(clear ? "user/cleared.txt" : "user/appended.txt");
    {
      QFile file(target);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(notes), notes.size());
    }
    const QString name = Path(clear ? "cleared.log" : "appended.log");
    ASSERT_TRUE(QFile::link(target, name));
    // Starts before the session is built, since the start is the first moment at which the message
    // can appear.
    TStderrCapture told(Path(clear ? "stderr-cleared" : "stderr-appended"));
    {
      // Thread id, time stamp and internal messages are all on, so the start and the end try to
      // write as well as the calls between them.
      TLogSession log(name, lfTimeExact, llAll, true, false, 0, false, clear, true);
      log.SetDisplayLogOnExitIfItContains({});
      log.LogInfo("a line");
      log.LogError("an error");
      // Switches to the buffered path, so that direct writing, flushing and emptying the file are
      // each tried against the link.
      log.SetBuffered(true);
      log.LogWarning("a buffered line");
      log.FlushBuffer();
      EXPECT_FALSE(log.CreateEmptyLogFile());
    }
    // Collected after the session's end, so the single line expected below covers start, direct
    // lines, flush, emptying and destruction together.
    const QStringList lines = told.LinesWith(QStringLiteral("The log \"") + QFileInfo(name).absoluteFilePath() + u'"');
    told.Restore();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), notes);
    EXPECT_TRUE(QFileInfo(name).isSymLink());
    EXPECT_EQ(QFileInfo(name).symLinkTarget(), target);
    EXPECT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
  }
}

TEST_F(EngineLog, TheSizeCheckThreadRotatesOnItsOwn) {
  // Built without a limit; period and limit follow through the setters, so this also shows that a
  // running session takes them up.
  TLogSession log(Path("auto.log"), lfNone, TLogLevels{lkInfo}, false, false, 0, false, true, false);
  log.SetCheckFileSizePeriod(5);
  log.SetLogFileMaxSize(50);
  // 87 bytes against a limit of 50. No call of the size check follows, so only the session's own
  // thread can rotate the file.
  log.LogInfo(QString(80, 'z'));
  QElapsedTimer waited;
  waited.start();
  while (!log.CurrentLogFileName().endsWith("auto_1.log") && waited.elapsed() < 10000) std::this_thread::yield();
  // Nothing is logged after the rotation, so the new file stays under the limit and the name can't
  // move on to a second number.
  EXPECT_TRUE(log.CurrentLogFileName().endsWith("auto_1.log"));
  log.SetLogFileMaxSize(0);
}

TEST_F(EngineLog, OldLogsAreMovedIntoTheDatedFolder) {
  for (const char* name : {"keep.log", "keep_1.log", "keepsake.log", "other.txt"}) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each file holds its own name, which lets the check below tell a moved file from a newly made
    // one.
    file.write(name);
  }
  {
    // Backup is on and clearing is off. With no levels the session writes nothing, so the new log
    // must end up empty.
    TLogSession log(Path("keep.log"), lfNone, TLogLevels{}, false, false, 0, true, false, false);
    EXPECT_TRUE(log.Enabled());
  }
  // The fixed wall clock as a folder name: date, two spaces, and the time with hyphens in place of
  // colons.
  const QString dated = Path("2026-03-04  14-03-07");
  // keepsake.log goes along because its name merely begins with the log's base name; other.txt
  // doesn't and stays.
  EXPECT_EQ(QDir(dated).entryList(QDir::Files), (QStringList{"keep.log", "keep_1.log", "keepsake.log"}));
  EXPECT_EQ(Content(dated + "/keep_1.log"), "keep_1.log");
  EXPECT_TRUE(QFile::exists(Path("other.txt")));
  EXPECT_EQ(Content(Path("keep.log")), "");  // a new, empty log
}

TEST_F(EngineLog, AFailedBackupRenameAsksAgainUntilDeclined) {
  // A plain file with the dated folder's name makes every move into that folder fail with ENOTDIR.
  for (const char* name : {"stuck.log", "2026-03-04  14-03-07"}) {  // a file where the folder should go
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Queued before the session exists because its constructor asks. Yes leads to one more attempt,
  // which fails alike, and No ends the asking: two dialogs in all.
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrNo);
  { TLogSession log(Path("stuck.log"), lfNone, TLogLevels{}, false, false, 0, true, false, false); }
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, QString("Renaming of \"%1\" failed with error : %2. Try again?")
                               .arg(QDir(folder.path()).absoluteFilePath("stuck.log"))
                               .arg(ENOTDIR));
  EXPECT_EQ(shown[0].Icon, UINT(MB_ICONWARNING));
  // Declining leaves the log where it was, and the constructor returns normally.
  EXPECT_TRUE(QFile::exists(Path("stuck.log")));
}

TEST_F(EngineLog, StopLoggingWritesTheLastErrorAndTheStopMessageThenNothing) {
  auto log = Quiet("stop.log", lfNone, TLogLevels{lkInfo, lkError});
  log->SetDisplayLogOnExitIfItContains({});
  // Replaces the default action, which the next test shows to be the halt.
  log->SetMessageLimitAction(mlaStopLogging);
  for (int i = 1; i <= 105; ++i) log->LogError(QString::number(i));
  log->LogInfo("after");
  const QStringList lines = Lines(Path("stop.log"));
  // The limit for errors is 100 and the one that passes it is still written: 101 errors and the
  // stop message make 102 lines. Errors 102 to 105 and the info afterwards are dropped.
  ASSERT_EQ(lines.size(), 102);
  EXPECT_EQ(lines[100], " (Er)  101");
  EXPECT_EQ(lines[101], " (i)  Logging stopped due to reaching message limit (errors = 101)");
  EXPECT_FALSE(log->Enabled());
  EXPECT_EQ(halts, 0);
}

TEST_F(EngineLog, HaltFlushesAndEndsTheProgramThroughTheHook) {
  // Buffered, so the lines reach the file before the halt only if the session flushes them itself.
  auto log = Quiet("halt.log", lfNone, TLogLevels{lkInfo, lkFatalError}, false, true);
  log->SetDisplayLogOnExitIfItContains({});
  QStringList atHalt;
  // Replaces the fixture's hook and reads the file at the moment of the halt, since a later read
  // couldn't tell whether the flush came first.
  SetLogHaltHook([&] {
    ++halts;
    atHalt = Lines(Path("halt.log"));
  });
  for (int i = 1; i <= 11; ++i) log->LogFatalError(QString::number(i));
  EXPECT_EQ(halts, 1);
  // Fatal errors have a limit of 10: the eleventh is written, then the halt message, which makes
  // 12 lines.
  ASSERT_EQ(atHalt.size(), 12);
  EXPECT_EQ(atHalt[10], " (!!)  11");
  EXPECT_EQ(atHalt[11], " (i)  Application halted due to reaching log message limit (fatal errors = 11)");
  EXPECT_FALSE(log->Buffered());
}

TEST_F(EngineLog, LogAdvAndLogExceptionTexts) {
  TGLColor colour(nullptr);
  int value = 0;
  {
    auto log = Quiet("adv.log", lfNone, llAll);
    log->SetDisplayLogOnExitIfItContains({});
    // An invented address that is only printed, in hexadecimal, and never followed.
    const void* pointer = reinterpret_cast<const void*>(quintptr(0xBEEF));
    // One argument of each kind. A null object prints as NIL, an object and a class both print the
    // class name, and an unknown kind prints its number instead of failing.
    log->LogAdv({42, int64_t(-7), 1.5, true, false, 'c', "two words", QString("s"), pointer,
                 static_cast<const TPersistent*>(nullptr), static_cast<const TPersistent*>(&colour),
                 TLogArgument(TGLColor::StaticClass()), TLogArgument::OfKind(99)},
                lkNotice);
    try {
      throw std::runtime_error("boom");
    } catch (const std::exception& e) {
      log->LogException(e, "Render", {value, "x"}, lkError);
    }
  }
  // The whole text is compared because the exception message contains line breaks of its own,
  // which a split into lines would tear apart.
  EXPECT_EQ(Content(Path("adv.log")),
            " (M)  (42; -7; 1.5; True; False; c; two words; s; ^(BEEF); ^(NIL); TGLColor; TGLColor; [#HLvrType(99)]);\n"
            " (Er)  Exception in Render: boom\r\nInput parameters:\r\n(0; x);\n");
}

TEST_F(EngineLog, FileTroubleNeverRaisesIntoTheCaller) {
  QFile blocker(Path("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The log's folder would have to be made inside a file.
  TLogSession noFolder(Path("blocker/sub/x.log"), lfNone, llAll);
  // A folder that can't be made switches the session off; logging to it afterwards is a call
  // without effect.
  EXPECT_FALSE(noFolder.Enabled());
  noFolder.LogError("nowhere");
  noFolder.SetDisplayLogOnExitIfItContains({});

  auto log = Quiet("moved.log", lfNone, llAll);
  log->SetDisplayLogOnExitIfItContains({});
  ASSERT_TRUE(QFile::remove(Path("moved.log")));
  ASSERT_TRUE(QDir().mkdir(Path("moved.log")));  // the file became a folder
  // A folder can't be opened for writing, so the write reports false. The plain logging call below
  // has no result and just has to return.
  EXPECT_FALSE(log->WriteLineToFile("line"));
  log->LogError("still running");
  EXPECT_FALSE(log->CreateEmptyLogFile());
  // The same trouble on the buffered path: the line is accepted into the buffer, and the flush
  // reports that it couldn't write.
  log->SetBuffered(true);
  log->LogError("buffered");
  EXPECT_FALSE(log->FlushBufferToFile());
  // The locks were released: another thread can still log.
  std::thread other([&] { log->LogInfo("other"); });
  other.join();
  log->SetBuffered(false);
}

TEST_F(EngineLog, TheEngineLogDiscardsEverythingUnlessAWorkingSessionIsInstalled) {
  const QString saved = QDir::currentPath();
  // The temporary folder becomes the current one, so a file made under a relative name would show
  // up in the listing below.
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  TLogSession* engine = GetEngineLog();
  EXPECT_EQ(GetEngineLog(), engine);
  // Everything a working session would obey is switched on first; the checks below show that none
  // of it took effect.
  engine->SetLogLevels(llAll);
  engine->SetEnabled(true);
  engine->SetBuffered(true);
  engine->SetLogFileMaxSize(10);
  engine->LogDebug("a");
  engine->LogInfo("b");
  engine->LogNotice("c");
  engine->LogWarning("d");
  engine->LogError("e");
  engine->LogErrorFmt("%d", {1});
  engine->LogFatalError("f");
  engine->LogEmtryLine();
  engine->LogAdv({1}, lkError);
  engine->FlushBuffer();
  engine->DisplayLog();
  EXPECT_TRUE(engine->LogLevels().Empty());
  EXPECT_FALSE(engine->Enabled());
  EXPECT_EQ(engine->LogKindCount(lkError), 0);
  EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_TRUE(opened.empty());
  // The current folder belongs to the whole process, so it is put back before the next test.
  QDir::setCurrent(saved);

  // The returned pointer owns the discarding log and must be kept, since it is needed to put that
  // log back.
  auto previous = SetEngineLog(Quiet("engine.log", lfNone, llAll));
  GetEngineLog()->SetDisplayLogOnExitIfItContains({});
  GetEngineLog()->LogWarning("seen");
  EXPECT_EQ(Lines(Path("engine.log")), QStringList{" (W)  seen"});
  // The working session comes back as the unused result and is destroyed at the end of this
  // statement, while the temporary folder still exists.
  SetEngineLog(std::move(previous));
}

TEST_F(EngineLog, EngineShutdownFreesTheEngineLogAndStartupRestartsTheClock) {
  EngineStartup();
  // The replaced log is held until the test ends, so the shutdown frees only the session installed
  // here.
  auto previous = SetEngineLog(std::make_unique<TLogSession>(Path("shut.log"), lfNone, TLogLevels{lkInfo}));
  EngineShutdown();
  EXPECT_FALSE(EngineStarted());
  // The shutdown line is written by the session's destructor, so finding it proves that the
  // session was destroyed and not just detached.
  EXPECT_EQ(Lines(Path("shut.log")).last(), " (i)  Log session shutdown");
  EngineStartup();
  EXPECT_TRUE(EngineStarted());
  // The clock counts from the start just made; the bound leaves up to a second for the checks in
  // between.
  EXPECT_LT(ElapsedMilliseconds(), 1000.0);
  EngineStartup();  // a second start changes nothing
  EXPECT_TRUE(EngineStarted());
}

}  // namespace stage_log_test
