#pragma once
// SIGTERM, SIGINT, SIGQUIT and SIGHUP as a call on the user-interface thread: the
// signal handler only writes a byte into a pipe, and a socket notifier on the other
// end runs the call from the event loop. SIGXFSZ and SIGPIPE are ignored
// meanwhile, so that a write past the file-size limit or to a pipe nobody reads
// fails (EFBIG, EPIPE) instead of ending the program. One instance at a time; the
// destructor restores the previous handlers.

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSocketNotifier;

class TTerminationSignals {
public:
  explicit TTerminationSignals(std::function<void()> onSignal);
  ~TTerminationSignals();
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

  // The pipe's end a wait that serves no event loop watches (a wait for the
  // other program's answer): readable once a signal came; -1 without an
  // instance.
  static int WakeFd();
  // Takes the signals that came and were not yet taken, without the call:
  // true when there were any.
  bool TakePending();

private:
  void Drain();
  std::function<void()> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// ---- What an end on a termination signal kept ----------------------------------------------
//
// Nobody may read the standard error of a program that ends on a signal (a
// logout, a shutdown, a program started from the desktop), so what its end
// kept is noted in a file, told where a user sees it at the next start (or
// the next open of the project it belongs to), and taken out once told: the
// note file `kept_at_signal` in the program folder, which both programs share
// (they are installed in one folder). Each note is one UTF-8 line, appended
// in one write through the file guard, so that two programs ending at once
// both keep theirs; a note is taken out by replacing the file with the notes
// left, which the guard refuses when another program appended meanwhile (the
// take is then tried again on what the file holds now). Anything at the name
// that is no file of the notes' own (a symbolic link, a named pipe, a socket,
// a device, a folder) holds no notes: it is neither read nor written nor
// waited on, stays as it is and is told once on the standard error, so that
// a pipe nobody reads never holds a program that ends, nor the program
// folder's lock the append takes.
//
// Notes are kept only once a program's own start turned them on
// (KeepSignalNotes): code of the programs run inside a test's process leaves
// none in a folder other tests share.
//
// User-interface thread only.

struct TKeptNote {
  // The program that noted it ("Talvorn3", "Vandrel").
  QString Program;
  // What it notes: knToldAtSignal, the line the end told about a write (Text),
  // about the work of Subject (a project's file; empty: the program's own);
  // the others are the programs' own kinds.
  QString Kind;
  QDateTime Time;  // UTC, to the millisecond
  QString Subject;
  QString Text;
  bool operator==(const TKeptNote&) const = default;
};

inline const QString knToldAtSignal = QStringLiteral("told");

// Turns the notes on for this run, under the program's name.
void KeepSignalNotes(const QString& program);
bool SignalNotesKept();
QString SignalNotesProgram();
// The note file: the program folder's `kept_at_signal`.
QString KeptNotesFileName();
// The project (or other work) the lines told from now on belong to; the one
// it replaces is returned, to be given back.
QString SetToldSubject(const QString& subject);
// Called for each line an unattended save tells (TellUnattended): while the
// program ends on a termination signal, it is noted (knToldAtSignal).
void NoteToldAtSignal(const QString& text);

// Appends the notes in one write; false (the standard error told why) when
// the file could not take them.
bool AppendKeptNotes(const std::vector<TKeptNote>& notes);
// The notes the file holds, in the order they were noted; none without it.
// A line that is no note is passed over (and kept).
std::vector<TKeptNote> ReadKeptNotes();
// Takes the notes out that `taken` holds (each one once), keeping every
// other, those noted meanwhile too; the file goes once it holds none. False
// when it could not be written (the notes then stay, to be told again).
bool TakeKeptNotes(const std::vector<TKeptNote>& taken);
// Whether an answer is one to that request (what ties them besides their
// kinds); empty: any answer is.
using TKeptNotesTie = std::function<bool(const TKeptNote& request, const TKeptNote& answer)>;
// The notes of kind `answer` that answer those of kind `request`: each
// request, oldest first, takes the oldest answer tied to it, noted at or
// after it, that no earlier request took. The pairs, as (request, answer)
// indices of notes.
std::vector<std::pair<size_t, size_t>> PairKeptNotes(const std::vector<TKeptNote>& notes, const QString& request,
                                                      const QString& answer, const TKeptNotesTie& ties = {});
