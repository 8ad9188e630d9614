#include "platform/ui/termination_signals.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/ui/application.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace {

int gPipe[2] = {-1, -1};
// The signals that end the program with its work kept: a shutdown or logout
// (SIGTERM), Ctrl+C (SIGINT), Ctrl+\ (SIGQUIT, whose default would end the
// program at once with a core), and a closing terminal or a dropped remote
// session (SIGHUP).
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};
struct sigaction gOld[std::size(kSignals)];
// Signals whose default would end the program in the middle of a write,
// losing every window's work: a write past the process's file-size limit
// (RLIMIT_FSIZE, SIGXFSZ), and a line to a standard error or output that is
// a pipe nobody reads any more (SIGPIPE; its reader, a logger or a terminal's
// pager, may have ended with the session that sent SIGHUP). Ignored, the
// write fails (EFBIG, EPIPE): a save is told and kept as any failed save is,
// and a line nobody can read is dropped.
constexpr int kIgnored[] = {SIGXFSZ, SIGPIPE};
struct sigaction gOldIgnored[std::size(kIgnored)];

void OnSignal(int) {
  const int saved = errno;
  // Set here, not in the event loop: a wait for the other program's lock
  // may keep the loop from coming round for long.
  LockWaitsEndForSignal();
  const char byte = 1;
  // A full pipe already holds a wake-up; the byte may be dropped.
  [[maybe_unused]] ssize_t written = write(gPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
  if (gPipe[0] >= 0) throw std::logic_error("termination signals are already handled");
  if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
  notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Drain(); });

  // The ignored ones first: once any termination signal is handled, a
  // failed write no longer ends the program either.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (size_t i = 0; i < std::size(kIgnored); ++i) sigaction(kIgnored[i], &ignore, &gOldIgnored[i]);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &gOld[i]);
}

TTerminationSignals::~TTerminationSignals() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gOld[i], nullptr);
  for (size_t i = 0; i < std::size(kIgnored); ++i) sigaction(kIgnored[i], &gOldIgnored[i], nullptr);
  notifier_.reset();
  close(gPipe[0]);
  close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
  LockWaitsAsBeforeSignal();
}

void TTerminationSignals::Drain() {
  if (TakePending() && onSignal_) onSignal_();
}

int TTerminationSignals::WakeFd() { return gPipe[0]; }

bool TTerminationSignals::TakePending() {
  char buffer[64];
  bool signalled = false;
  while (read(gPipe[0], buffer, sizeof buffer) > 0) signalled = true;
  return signalled;
}

// ---- What an end on a termination signal kept ----------------------------------------------

namespace {

QString gNotesProgram;
QString gToldSubject;
// Tries of a take that another program's note overtook.
constexpr int kTakeTries = 5;
constexpr int kNoteFields = 5;

QString Escaped(const QString& field) {
  QString out;
  out.reserve(field.size());
  for (const QChar c : field) {
    if (c == u'\\') out += QStringLiteral("\\\\");
    else if (c == u'\t') out += QStringLiteral("\\t");
    else if (c == u'\n') out += QStringLiteral("\\n");
    else if (c == u'\r') out += QStringLiteral("\\r");
    else out += c;
  }
  return out;
}

QString Unescaped(const QString& field) {
  QString out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    const QChar c = field[i];
    if (c != u'\\' || i + 1 == field.size()) {
      out += c;
      continue;
    }
    const QChar next = field[++i];
    out += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
  }
  return out;
}

const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ");

QByteArray NoteLine(const TKeptNote& note) {
  const QStringList fields{note.Program, note.Kind, note.Time.toUTC().toString(kTimeFormat), note.Subject,
                           note.Text};
  QStringList escaped;
  for (const QString& field : fields) escaped << Escaped(field);
  return escaped.join(u'\t').toUtf8() + '\n';
}

std::optional<TKeptNote> ParseNote(const QByteArray& line) {
  const QStringList fields = QString::fromUtf8(line).split(u'\t');
  if (fields.size() != kNoteFields) return std::nullopt;
  TKeptNote note{Unescaped(fields[0]), Unescaped(fields[1]),
                 QDateTime::fromString(Unescaped(fields[2]), kTimeFormat), Unescaped(fields[3]),
                 Unescaped(fields[4])};
  if (note.Program.isEmpty() || note.Kind.isEmpty() || !note.Time.isValid()) return std::nullopt;
  note.Time.setTimeSpec(Qt::UTC);
  return note;
}

void SayNotesFailed(const QString& why) {
  std::fprintf(stderr, "%s: %s\n", gNotesProgram.toLocal8Bit().constData(), why.toLocal8Bit().constData());
}

// A symbolic link at the notes' name holds none of the program's notes: what
// it leads to is someone else's, and is neither read nor written (told once).
// Nor does anything else there that is no regular file: a named pipe is never
// waited on (nobody may ever read it), a device never opened.
bool NotesNameTaken(const QString& name) {
  if (!OwnFileNameTaken(name)) return false;
  try {
    GuardOwnFileName(name);
  } catch (const EOwnFileLink&) {
  }
  return true;
}

// The file's lines, read whole while it stayed as it was (and so known to
// the guard as read, by the descriptor that read it); nullopt when it changed
// meanwhile or could not be read.
std::optional<QList<QByteArray>> ReadNoteLines() {
  const QString name = KeptNotesFileName();
  if (NotesNameTaken(name)) return QList<QByteArray>{};
  // Not through a link made since the look, and not waiting at a pipe.
  const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return QList<QByteArray>{};
    if (errno == ELOOP && NotesNameTaken(name)) return QList<QByteArray>{};
    return std::nullopt;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  const TDiskStamp before = TDiskStamp::OfOpenFile(fd);
  // A folder or a pipe at the name holds no notes.
  if (!before.Exists) return QList<QByteArray>{};
  const QByteArray bytes = file.readAll();
  if (TDiskStamp::OfOpenFile(fd) != before || bytes.size() != before.Size) return std::nullopt;
  NoteFileKnown(name, before);
  QList<QByteArray> lines = bytes.split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

void KeepSignalNotes(const QString& program) { gNotesProgram = program; }
bool SignalNotesKept() { return !gNotesProgram.isEmpty(); }
QString SignalNotesProgram() { return gNotesProgram; }
QString KeptNotesFileName() {
  const QString name = ProgramFolder() + QStringLiteral("kept_at_signal");
  // Named by the program, never by a user: written only as a file of its own.
  NoteOwnFileName(name);
  return name;
}

QString SetToldSubject(const QString& subject) { return std::exchange(gToldSubject, subject); }

void NoteToldAtSignal(const QString& text) {
  if (!SignalNotesKept() || !Application || !Application->EndingForSignal()) return;
  AppendKeptNotes({TKeptNote{gNotesProgram, knToldAtSignal, QDateTime::currentDateTimeUtc(), gToldSubject, text}});
}

bool AppendKeptNotes(const std::vector<TKeptNote>& notes) {
  if (notes.empty()) return true;
  QByteArray bytes;
  for (const TKeptNote& note : notes) bytes += NoteLine(note);
  QFile file(KeptNotesFileName());
  // A link at the name is left as it is, with what it leads to, and so is a
  // named pipe, a socket or a device (told once): the lines said on the
  // standard error are all that tells them.
  if (NotesNameTaken(file.fileName())) return false;
  QString refused;
  // Appended in one write, a note of the other program's at the same moment
  // lands before or after it, never inside. The folder's merge lock keeps the
  // append out of a take's rewrite of the file: appended to the file the take
  // has just read and replaced, it would be lost with it. A lock kept out too
  // long is not waited for further: the note goes unlocked rather than not at all.
  std::optional<TMergeLock> lock;
  try {
    lock.emplace(file.fileName(), wlGoOn);
  } catch (const std::exception&) {
  }
  // Nor through one made since the look, nor into a pipe put there since:
  // the open does not wait, so the lock is held for no longer than a write.
  if (!OpenOwnFileToAppend(file, &refused)) {
    // A link or a pipe the guard told once already.
    if (!OwnFileNameTaken(file.fileName()))
      SayNotesFailed(refused.isEmpty() ? file.fileName() + QStringLiteral(": ") + file.errorString() : refused);
    return false;
  }
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    // Opened by its descriptor, the file keeps no name of its own.
    SayNotesFailed(KeptNotesFileName() + QStringLiteral(": ") + file.errorString());
    return false;
  }
  return true;
}

std::vector<TKeptNote> ReadKeptNotes() {
  std::vector<TKeptNote> notes;
  std::optional<QList<QByteArray>> lines;
  for (int i = 0; i < kTakeTries && !lines; ++i) lines = ReadNoteLines();
  if (!lines) return notes;
  for (const QByteArray& line : *lines)
    if (std::optional<TKeptNote> note = ParseNote(line)) notes.push_back(*note);
  return notes;
}

bool TakeKeptNotes(const std::vector<TKeptNote>& taken) {
  if (taken.empty()) return true;
  const QString name = KeptNotesFileName();
  // None of the program's notes is there to take out.
  if (NotesNameTaken(name)) return true;
  for (int i = 0; i < kTakeTries; ++i) {
    // From the read to the rewrite no note of either program is appended
    // (AppendKeptNotes takes the same lock): one appended in between would go
    // with the file the rewrite replaces.
    std::optional<TMergeLock> lock;
    try {
      lock.emplace(name, wlGoOn);
    } catch (const std::exception& error) {
      SayNotesFailed(QString::fromLocal8Bit(error.what()));
      return false;
    }
    const std::optional<QList<QByteArray>> lines = ReadNoteLines();
    if (!lines) continue;
    std::vector<TKeptNote> left = taken;
    QByteArray kept;
    for (const QByteArray& line : *lines) {
      const std::optional<TKeptNote> note = ParseNote(line);
      const auto it = note ? std::find(left.begin(), left.end(), *note) : left.end();
      if (it != left.end()) {
        left.erase(it);
        continue;
      }
      kept += line + '\n';
    }
    // The guard refuses both when a program that keeps no lock changed the
    // file since the read: the take goes again on what the file holds now.
    try {
      if (kept.isEmpty()) {
        if (lines->isEmpty() || DeleteFile(name)) return true;
        continue;
      }
      WriteFileReplacing(name, [&kept](TStream& stream) { stream.WriteBuffer(kept.constData(), kept.size()); });
      return true;
    } catch (const EFileRefused&) {
      continue;
    } catch (const std::exception& error) {
      SayNotesFailed(QString::fromLocal8Bit(error.what()));
      return false;
    }
  }
  SayNotesFailed(name + QStringLiteral(": the notes told could not be taken out."));
  return false;
}

std::vector<std::pair<size_t, size_t>> PairKeptNotes(const std::vector<TKeptNote>& notes, const QString& request,
                                                      const QString& answer, const TKeptNotesTie& ties) {
  std::vector<size_t> requests, answers;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (notes[i].Kind == request) requests.push_back(i);
    if (notes[i].Kind == answer) answers.push_back(i);
  }
  const auto byTime = [&notes](size_t a, size_t b) { return notes[a].Time < notes[b].Time; };
  std::stable_sort(requests.begin(), requests.end(), byTime);
  std::stable_sort(answers.begin(), answers.end(), byTime);
  std::vector<std::pair<size_t, size_t>> pairs;
  std::vector<bool> taken(answers.size(), false);
  for (const size_t r : requests) {
    for (size_t k = 0; k < answers.size(); ++k) {
      if (taken[k] || notes[answers[k]].Time < notes[r].Time) continue;
      if (ties && !ties(notes[r], notes[answers[k]])) continue;
      taken[k] = true;
      pairs.emplace_back(r, answers[k]);
      break;
    }
  }
  return pairs;
}
