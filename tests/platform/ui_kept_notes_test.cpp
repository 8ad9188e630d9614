// The notes of what an end on a termination signal kept, in the program
// folder's `kept_at_signal`: one line a note (program, kind, time, subject,
// text, tab-separated, each field with its backslashes, tabs and line breaks
// written as \\, \t, \n, \r), appended beside another program's; taken out
// once told, keeping every other line, those noted after they were read too;
// the lines told while the program ends on a signal noted under the subject
// in force; the pairing of requests with the answers noted after them, and of
// the planning program's requests for a recording with the recordings kept,
// by the folder each request was to be recorded into.

#include "platform/ipc/program_link.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/kept_recordings.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/termination_signals.h"
#include "platform/ui/timers.h"
#include "tests/acquisition/stderr_capture.h"
#include "tests/support/merging_peers.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace ui_kept_notes_test {
namespace {

QDateTime At(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

class KeptNotes : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    SetProgramFolder(folder.path() + u'/');
    KeepSignalNotes(QStringLiteral("Talvorn3"));
  }
  void TearDown() override {
    KeepSignalNotes(QString());
    SetToldSubject(QString());
    SetProgramFolder(QString());
  }
  QString File() const { return folder.path() + QStringLiteral("/kept_at_signal"); }
  QByteArray Bytes() const {
    QFile file(File());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // What another program appends, as that program writes its lines.
  void AppendAsAnotherProgram(const QByteArray& lines) const {
    QFile file(File());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(file.write(lines), lines.size());
  }

  QTemporaryDir folder;
};

const TKeptNote kRecording{QStringLiteral("Talvorn3"), QStringLiteral("recording"),
                           At("2024-05-06T07:08:09.010Z"), QStringLiteral("/surveys/a b/line_7.dezo"), QString()};
const TKeptNote kOdd{QStringLiteral("Talvorn3"), knToldAtSignal, At("2024-05-06T07:08:10.500Z"),
                     QStringLiteral("/p/\u00e9t\u00e9.mpsgpr"), QStringLiteral("a\tb\\c\nd\re\\t")};
const QByteArray kOddLine = "Talvorn3\ttold\t2024-05-06T07:08:10.500Z\t/p/\xc3\xa9t\xc3\xa9.mpsgpr\ta\\tb\\\\c\\nd\\re\\\\t\n";
const QByteArray kOtherProgram = "Vandrel\tawaits\t2024-05-06T07:08:00.000Z\t/p/x.mpsgpr\t2\n";

TEST_F(KeptNotes, AreAppendedAsLinesBesideAnotherProgramsAndReadBackFieldForField) {
  EXPECT_TRUE(ReadKeptNotes().empty()) << "no file, no note";
  ASSERT_TRUE(AppendKeptNotes({kRecording}));
  ASSERT_NO_FATAL_FAILURE(AppendAsAnotherProgram(kOtherProgram + "not a note\n"));
  ASSERT_TRUE(AppendKeptNotes({kOdd}));
  EXPECT_EQ(Bytes(), "Talvorn3\trecording\t2024-05-06T07:08:09.010Z\t/surveys/a b/line_7.dezo\t\n" + kOtherProgram +
                         "not a note\n" + kOddLine);
  const std::vector<TKeptNote> notes = ReadKeptNotes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], kRecording);
  EXPECT_EQ(notes[1], (TKeptNote{QStringLiteral("Vandrel"), QStringLiteral("awaits"),
                                 At("2024-05-06T07:08:00.000Z"), QStringLiteral("/p/x.mpsgpr"), QStringLiteral("2")}));
  EXPECT_EQ(notes[2], kOdd);
  EXPECT_EQ(notes[2].Time.toMSecsSinceEpoch(), kOdd.Time.toMSecsSinceEpoch());
}

TEST_F(KeptNotes, TakenOutOnceToldKeepEveryOtherLineThoseAddedSinceTheReadToo) {
  ASSERT_TRUE(AppendKeptNotes({kRecording, kOdd}));
  const std::vector<TKeptNote> read = ReadKeptNotes();
  ASSERT_EQ(read.size(), 2u);
  // The other program notes its own after this one read the file.
  ASSERT_NO_FATAL_FAILURE(AppendAsAnotherProgram("not a note\n" + kOtherProgram));
  ASSERT_TRUE(TakeKeptNotes({read[0]}));
  EXPECT_EQ(Bytes(), kOddLine + "not a note\n" + kOtherProgram);
  // A note the file no longer holds takes nothing else out.
  ASSERT_TRUE(TakeKeptNotes({read[0], read[1]}));
  EXPECT_EQ(Bytes(), "not a note\n" + kOtherProgram);
  ASSERT_TRUE(TakeKeptNotes(ReadKeptNotes()));
  EXPECT_EQ(Bytes(), QByteArray("not a note\n")) << "a line that is no note stays";
  // Once nothing is left the file goes.
  ASSERT_TRUE(QFile::remove(File()));
  ASSERT_TRUE(AppendKeptNotes({kRecording, kOdd}));
  ASSERT_TRUE(TakeKeptNotes(ReadKeptNotes()));
  EXPECT_FALSE(QFile::exists(File()));
}

// Two programs at once: one notes what its end kept while the other, at its
// start, takes out the notes it told. Every note the first appended is there
// at the end, however the take's rewrite of the file falls between its
// appends.
constexpr int kPeerNotes = 400;

TKeptNote PeerNote(const QString& program, int i) {
  return TKeptNote{program, QStringLiteral("recording"), At("2024-05-06T07:08:09.010Z").addMSecs(i),
                   QStringLiteral("/surveys/line_%1.dezo").arg(i), QString()};
}

bool PlayedNotesRole() {
  const QStringList role = merging_peers::Role();
  if (role.isEmpty()) return false;
  SetProgramFolder(role[1] + u'/');
  KeepSignalNotes(role[2]);
  merging_peers::AwaitGo();
  for (int i = 0; i < kPeerNotes; ++i) {
    const bool done = AppendKeptNotes({PeerNote(role[2], i)}) &&
                      (role[0] != u"take" || TakeKeptNotes({PeerNote(role[2], i)}));
    merging_peers::Report(QStringLiteral("%1 %2").arg(done ? QStringLiteral("ok") : QStringLiteral("failed")).arg(i));
  }
  return true;
}

// A symbolic link stands at the notes' name, made by someone: to a user's
// file, to another folder's notes, or to nothing. The program neither writes
// nor reads nor takes out notes through it, nor removes it: what it leads to
// keeps its bytes (nothing is made where it leads to nothing), and the
// standard error says so once. Without the link the notes are kept again.
TEST_F(KeptNotes, ALinkAtTheNotesNameIsNeitherWrittenNorReadNorRemovedAndToldOnce) {
  const QString elsewhere = folder.path() + QStringLiteral("/elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  struct TCase {
    const char* what;
    QString leadsTo;
    QByteArray holds;  // empty: nothing there
  };
  const TCase cases[] = {
      {"a user's project file", elsewhere + QStringLiteral("/project1.mpsgpr"),
       QByteArray("\xFF\xFE[\x00P\x00]\x00\r\x00\n\x00", 12)},
      {"another folder's notes", elsewhere + QStringLiteral("/kept_at_signal"), kOtherProgram + kOddLine},
      {"nothing", elsewhere + QStringLiteral("/nothing"), QByteArray()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.holds.isEmpty()) {
      QFile target(c.leadsTo);
      ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(target.write(c.holds), c.holds.size());
    }
    ASSERT_TRUE(QFile::link(c.leadsTo, File()));
    const auto leadsToAsItWas = [&] {
      QFile target(c.leadsTo);
      EXPECT_EQ(target.open(QIODevice::ReadOnly) ? target.readAll() : QByteArray(), c.holds);
      EXPECT_EQ(QFileInfo::exists(c.leadsTo), !c.holds.isEmpty());
      EXPECT_TRUE(QFileInfo(File()).isSymLink());
      EXPECT_EQ(QFileInfo(File()).symLinkTarget(), c.leadsTo);
    };
    {
      TStderrCapture told(elsewhere + QStringLiteral("/told"));
      EXPECT_FALSE(AppendKeptNotes({kRecording}));
      EXPECT_FALSE(AppendKeptNotes({kOdd}));
      leadsToAsItWas();
      EXPECT_TRUE(ReadKeptNotes().empty());
      EXPECT_TRUE(TakeKeptNotes({kRecording, kOdd}));
      leadsToAsItWas();
      // Told once for the run and the name: at the first link found there.
      EXPECT_EQ(told.LinesWith(File() + QStringLiteral("\" is not written: that name is a symbolic link")).size(),
                &c == &cases[0] ? 1 : 0);
    }
    ASSERT_TRUE(QFile::remove(File()));
    EXPECT_TRUE(AppendKeptNotes({kRecording}));
    EXPECT_EQ(ReadKeptNotes(), std::vector<TKeptNote>{kRecording});
    ASSERT_TRUE(TakeKeptNotes({kRecording}));
    EXPECT_FALSE(QFile::exists(File()));
  }
}

// A named pipe at the notes' name that nothing reads (a program that waited
// in its open would hang there for good, holding the program folder's lock
// that every merge of the other program waits for): the notes are neither
// appended nor read nor taken out there, every call returns at once, the
// pipe stays and the standard error says so once. Without it the notes are
// kept again.
TEST_F(KeptNotes, ANamedPipeAtTheNotesNameIsNeitherWaitedOnNorWrittenAndToldOnce) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(File()).constData(), 0600), 0);
  {
    TStderrCapture told(folder.path() + QStringLiteral("/told"));
    EXPECT_FALSE(AppendKeptNotes({kRecording}));
    EXPECT_TRUE(ReadKeptNotes().empty());
    EXPECT_TRUE(TakeKeptNotes({kRecording}));
    EXPECT_FALSE(AppendKeptNotes({kOdd}));
    EXPECT_EQ(told.LinesWith(File() + QStringLiteral("\" is not written: that name is not a regular file")).size(), 1);
  }
  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(File()).constData(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_TRUE(QFile::remove(File()));
  EXPECT_TRUE(AppendKeptNotes({kRecording}));
  EXPECT_EQ(ReadKeptNotes(), std::vector<TKeptNote>{kRecording});
}


TEST(KeptNotesOfTwoPrograms, AnotherProgramsNotesAppendedWhileOneTakesItsOwnOutAreAllKept) {
  if (PlayedNotesRole()) return;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  std::vector<std::unique_ptr<merging_peers::TPeer>> peers;
  ASSERT_NO_FATAL_FAILURE(merging_peers::RunTogether(
      QStringLiteral("KeptNotesOfTwoPrograms.AnotherProgramsNotesAppendedWhileOneTakesItsOwnOutAreAllKept"),
      {{QStringLiteral("append"), folder.path(), QStringLiteral("Vandrel")},
       {QStringLiteral("take"), folder.path(), QStringLiteral("Talvorn3")}},
      peers));
  for (const auto& peer : peers)
    EXPECT_EQ(peer->Lines().filter(QStringLiteral("failed")).join(u' '), QString()) << peer->Errors().toStdString();
  SetProgramFolder(folder.path() + u'/');
  const std::vector<TKeptNote> left = ReadKeptNotes();
  SetProgramFolder(QString());
  std::vector<TKeptNote> expected;
  for (int i = 0; i < kPeerNotes; ++i) expected.push_back(PeerNote(QStringLiteral("Vandrel"), i));
  int lost = 0;
  for (const TKeptNote& note : expected)
    if (std::find(left.begin(), left.end(), note) == left.end()) ++lost;
  EXPECT_EQ(lost, 0) << "of " << kPeerNotes << " notes appended";
  EXPECT_EQ(left.size(), expected.size()) << "the taker's own notes are all taken out";
}

TEST(KeptNotePairs, EachRequestTakesTheOldestAnswerNotedAtOrAfterItThatNoEarlierRequestTook) {
  const auto note = [](const char* kind, const char* time) {
    return TKeptNote{QStringLiteral("P"), QString::fromLatin1(kind), At(time), QString(), QString()};
  };
  struct TCase {
    const char* name;
    std::vector<TKeptNote> notes;
    std::vector<std::pair<size_t, size_t>> pairs;
  };
  const TCase cases[] = {
      {"an answer before every request answers none",
       {note("answer", "2024-01-01T10:00:00.000Z"), note("request", "2024-01-01T10:00:01.000Z")},
       {}},
      {"the same moment answers",
       {note("request", "2024-01-01T10:00:00.000Z"), note("answer", "2024-01-01T10:00:00.000Z")},
       {{0, 1}}},
      {"requests oldest first, in any order of the lines",
       {note("answer", "2024-01-01T10:00:05.000Z"), note("request", "2024-01-01T10:00:03.000Z"),
        note("answer", "2024-01-01T10:00:02.000Z"), note("request", "2024-01-01T10:00:01.000Z"),
        note("other", "2024-01-01T10:00:04.000Z")},
       {{3, 2}, {1, 0}}},
      {"a request without an answer left",
       {note("request", "2024-01-01T10:00:01.000Z"), note("request", "2024-01-01T10:00:02.000Z"),
        note("answer", "2024-01-01T10:00:03.000Z")},
       {{0, 2}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PairKeptNotes(c.notes, QStringLiteral("request"), QStringLiteral("answer")), c.pairs);
  }
}

// A kept recording answers the oldest request, noted before it, of the folder
// it lies in (however that folder is written), that no other recording
// answered; the order the recordings were kept in does not matter.
TEST(KeptRecordingPairs, EachRecordingAnswersTheOldestRequestOfTheFolderItLiesIn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString a = dir.filePath(QStringLiteral("a/")), b = dir.filePath(QStringLiteral("b/"));
  const QString c = dir.filePath(QStringLiteral("c/"));
  for (const QString& folder : {a, b, c}) ASSERT_TRUE(QDir().mkpath(folder));
  const QString linkToA = dir.filePath(QStringLiteral("to-a"));
  ASSERT_TRUE(QFile::link(a, linkToA));
  const auto request = [](const char* time, const QString& folder) {
    return TKeptNote{QStringLiteral("Vandrel"), knRecordingAwaited, At(time), QStringLiteral("/p/x.mpsgpr"),
                     RecordingRequestText(TRecordingRequest{0, folder})};
  };
  const auto recording = [](const char* time, const QString& file) {
    return TKeptNote{QStringLiteral("Talvorn3"), knRecordingNotTaken, At(time), file, QString()};
  };
  struct TCase {
    const char* name;
    std::vector<TKeptNote> notes;
    std::vector<std::pair<size_t, size_t>> pairs;
  };
  const TCase cases[] = {
      {"kept in the other order than asked",
       {request("2024-01-01T10:00:01.000Z", a), request("2024-01-01T10:00:02.000Z", b),
        recording("2024-01-01T10:00:03.000Z", b + QStringLiteral("line_2.dezo")),
        recording("2024-01-01T10:00:04.000Z", a + QStringLiteral("line_1.dezo"))},
       {{0, 3}, {1, 2}}},
      {"a request that got none leaves the next recording to its own",
       {request("2024-01-01T10:00:01.000Z", a), request("2024-01-01T10:00:02.000Z", b),
        recording("2024-01-01T10:00:03.000Z", b + QStringLiteral("line_2.dezo"))},
       {{1, 2}}},
      {"a recording of a folder nobody asked to record into answers none",
       {request("2024-01-01T10:00:01.000Z", a), recording("2024-01-01T10:00:02.000Z", c + QStringLiteral("x.dezo")),
        recording("2024-01-01T10:00:03.000Z", a + QStringLiteral("sub/x.dezo"))},
       {}},
      {"the folder written otherwise: no closing slash, a '..', a link to it",
       {request("2024-01-01T10:00:01.000Z", dir.filePath(QStringLiteral("a"))),
        request("2024-01-01T10:00:02.000Z", dir.filePath(QStringLiteral("b/../a/"))),
        request("2024-01-01T10:00:03.000Z", linkToA),
        recording("2024-01-01T10:00:04.000Z", a + QStringLiteral("1.dezo")),
        recording("2024-01-01T10:00:05.000Z", a + QStringLiteral("2.dezo")),
        recording("2024-01-01T10:00:06.000Z", linkToA + QStringLiteral("/3.dezo"))},
       {{0, 3}, {1, 4}, {2, 5}}},
      {"two requests of one folder, the oldest first; one kept before both answers neither",
       {recording("2024-01-01T10:00:00.000Z", a + QStringLiteral("0.dezo")), request("2024-01-01T10:00:01.000Z", a),
        request("2024-01-01T10:00:02.000Z", a), recording("2024-01-01T10:00:03.000Z", a + QStringLiteral("1.dezo"))},
       {{1, 3}}},
      {"a request whose text names no folder ties none",
       {TKeptNote{QStringLiteral("Vandrel"), knRecordingAwaited, At("2024-01-01T10:00:01.000Z"),
                  QStringLiteral("/p/x.mpsgpr"), QStringLiteral("0")},
        recording("2024-01-01T10:00:02.000Z", a + QStringLiteral("1.dezo"))},
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PairKeptRecordings(c.notes), c.pairs);
  }
}

TEST(KeptRecordingPairs, ARequestsTextHoldsItsSiteAndFolder) {
  const TRecordingRequest written{3, QStringLiteral("/p/a b/é/")};
  EXPECT_EQ(RecordingRequestText(written), QStringLiteral("3\t/p/a b/é/"));
  const TRecordingRequest read = ParseRecordingRequestText(RecordingRequestText(written));
  EXPECT_EQ(read.Site, 3);
  EXPECT_EQ(read.Folder, written.Folder);
  for (const QString& text : {QStringLiteral("3"), QStringLiteral("x\t/p/")}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(ParseRecordingRequestText(text).Site, -1);
  }
  EXPECT_EQ(ParseRecordingRequestText(QStringLiteral("3")).Folder, QString());
}

// The program ends on SIGTERM, and its main form's close tells what its saves
// did: those lines are noted under the subject in force; a line told before
// the signal is not.
class KeptNotesAtSignal : public KeptNotes {
protected:
  void TearDown() override {
    KeptNotes::TearDown();
    // The signal ended this application object's loop: the next test gets a fresh one.
    RecreateApplication();
  }
};

TEST_F(KeptNotesAtSignal, AreTheLinesToldWhileTheProgramEndsUnderTheirSubject) {
  TForm* main = nullptr;
  Application->CreateForm(main);
  const QString project = folder.path() + QStringLiteral("/p.mpsgpr");
  main->OnCloseQuery = [&](TObject*, bool& canClose) {
    const QString before = SetToldSubject(project);
    TellUnattended(QStringLiteral("The changed project was saved to ") + project + u'.');
    SetToldSubject(before);
    TellUnattended(QStringLiteral("The set of tools was saved to /d/x.tls."));
    canClose = true;
  };
  Application->Initialize();
  TellUnattended(QStringLiteral("Told before any signal."));
  SetOneShotTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, uint32_t) { raise(SIGTERM); });
  Application->Run();
  ASSERT_TRUE(Application->Terminated());
  const std::vector<TKeptNote> notes = ReadKeptNotes();
  ASSERT_EQ(notes.size(), 2u) << Bytes().toStdString();
  EXPECT_EQ(notes[0].Program, QStringLiteral("Talvorn3"));
  EXPECT_EQ(notes[0].Kind, knToldAtSignal);
  EXPECT_EQ(notes[0].Subject, project);
  EXPECT_EQ(notes[0].Text, QStringLiteral("The changed project was saved to ") + project + u'.');
  EXPECT_EQ(notes[1].Subject, QString());
  EXPECT_EQ(notes[1].Text, QStringLiteral("The set of tools was saved to /d/x.tls."));
  EXPECT_LE(notes[0].Time, notes[1].Time);
  EXPECT_LE(qAbs(notes[1].Time.secsTo(QDateTime::currentDateTimeUtc())), 120);
}

}  // namespace
}  // namespace ui_kept_notes_test
