/*
 * Filters each message by level, turns it into a marked line and appends it to the session's file,
 * either at once or through a memory buffer that a background thread empties. The Log variants and
 * the session's own notices end in Log, which also counts messages per level and acts when a limit
 * is passed. A second background thread moves the session on to a numbered file. The two recursive
 * locks let these paths call one another while holding them. Clock and halt hooks are shared by
 * all sessions, and one slot holds the engine's session.
 */
#include "engine3d/stage_log.h"

#include "engine3d/cross_platform.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/url_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Indexed by TLogLevel, so the order must follow the enum, as in the two tables of limits and
// titles. WrittenAsSessionLog builds its pattern from these texts too: after a change here, logs
// written with the old markers are no longer recognised and stay undeleted.
constexpr std::array<const char*, 6> kMarkers = {" (D)  ", " (i)  ", " (M)  ", " (W)  ", " (Er)  ", " (!!)  "};
// The last count that is still accepted: the 10th fatal error passes, the 11th triggers the limit
// action. The first three are the largest int32_t, which a count cannot exceed, so those levels
// never reach a limit.
constexpr std::array<int32_t, 6> kLimits = {2147483647, 2147483647, 2147483647, 500, 100, 10};
constexpr std::array<const char*, 6> kTitles = {"debug info", "info", "notices", "warnings", "errors", "fatal errors"};
// Indexed by TLogTimeFormat, in the order of the enum.
constexpr std::array<const char*, 6> kModeNames = {"no timestamp mode.",           "date only mode.",
                                                   "time only mode.",              "time mode with milliseconds.",
                                                   "date and time mode.",          "elapsed time mode."};

struct TLogHooks {
  std::mutex lock;
  std::function<TDateTime()> now;
  std::function<uint64_t()> tickMs;
  std::function<void()> halt;
};

TLogHooks& Hooks() {
  static TLogHooks hooks;
  return hooks;
}

TDateTime LogNow() {
  std::function<TDateTime()> now;
  {
    // The hook is copied under the lock and called after it is released. The mutex is not
    // recursive, so a hook that itself set the clocks would otherwise deadlock.
    std::lock_guard guard(Hooks().lock);
    now = Hooks().now;
  }
  return now ? now() : Now();
}

uint64_t LogTickMs() {
  std::function<uint64_t()> tick;
  {
    std::lock_guard guard(Hooks().lock);
    tick = Hooks().tickMs;
  }
  return tick ? tick() : GetTickCountMs();
}

void Halt() {
  std::function<void()> halt;
  {
    std::lock_guard guard(Hooks().lock);
    halt = Hooks().halt;
  }
  if (halt) halt();
  else std::exit(0);
}

QDateTime ToQDateTime(TDateTime value) {
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, ms);
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

// Text after the first blank of a converted value is dropped.
QString UpToFirstBlank(const QString& text) {
  // The blank itself is kept: for "ab cd" the index is 2 and left(3) gives "ab " with its trailing
  // space.
  const qsizetype blank = text.indexOf(' ');
  return blank < 0 ? text : text.left(blank + 1);
}

int64_t FileSizeOf(const QString& fileName) {
  // A missing file answers -1, which is below any positive maximum size, so the size check leaves
  // it alone.
  QFileInfo info(fileName);
  return info.exists() ? info.size() : -1;
}

// The pattern of the log's file names: its name without extension, anything,
// its extension.
bool IsLogFileName(const QString& candidate, const QString& base, const QString& extension) {
  // The length test keeps the two parts from overlapping. With base "a.log" and extension ".log",
  // the name "a.log" passes both text tests, but its 5 characters are fewer than the 9 needed.
  return candidate.startsWith(base) && candidate.endsWith(extension) && candidate.size() >= base.size() + extension.size();
}

// Whether a file's first bytes are lines of a session's log: its first line
// that is not empty (an empty line is LogEmtryLine's) starts as Log writes a
// line, with the thread id and the time stamp a session may put before the
// level's marker. Bytes of empty lines alone, or none, are a log only when
// they are all of the file: nothing of anyone's is lost with it.
bool WrittenAsSessionLog(const QByteArray& start, bool whole) {
  // Built once, on first use. The markers contain parentheses and must be escaped. A line such as
  // TAB "Thread ID 12" TAB "10:00" TAB " (W)  text" matches, and so does one that begins directly
  // with " (W)  ".
  static const QRegularExpression head = [] {
    QStringList markers;
    for (const char* marker : kMarkers) markers << QRegularExpression::escape(QString::fromLatin1(marker));
    return QRegularExpression(QStringLiteral("^(\\tThread ID \\d+\\t)?([^\\t\\n]*\\t)?(") + markers.join(u'|') +
                              QStringLiteral(")"));
  }();
  for (const QByteArray& line : start.split('\n')) {
    if (line.isEmpty() || line == "\r") continue;
    return head.match(QString::fromUtf8(line)).hasMatch();
  }
  return whole;
}

}  // namespace

// ---- LogAdv arguments ------------------------------------------------------------------

TLogArgument TLogArgument::OfKind(int kindNumber) {
  TLogArgument argument;
  argument.kind_ = akOther;
  // The integer field carries the kind number here, and Text prints it: kind 7 becomes
  // "[#HLvrType(7)]".
  argument.int_ = kindNumber;
  return argument;
}

// Characters and strings are returned whole, while converted numbers, pointers and class names go
// through UpToFirstBlank. A pointer is written in upper-case hexadecimal, so address 255 gives
// "^(FF)". Only the object case needs a null test, because a class argument is built from a
// reference.
QString TLogArgument::Text() const {
  switch (kind_) {
    case akChar:
    case akString:
      return text_;
    case akInteger:
    case akInt64:
      return UpToFirstBlank(IntToStr(int_));
    case akFloat:
      return UpToFirstBlank(FloatToStr(float_));
    case akBoolean:
      return int_ != 0 ? "True" : "False";
    case akPointer:
      return UpToFirstBlank("^(" + QString::number(reinterpret_cast<quintptr>(pointer_), 16).toUpper() + ")");
    case akObject:
      return object_ == nullptr ? QStringLiteral("^(NIL)") : UpToFirstBlank(object_->ClassName());
    case akClass:
      return UpToFirstBlank(class_->ClassName());
    case akOther:
      break;
  }
  return QStringLiteral("[#HLvrType(%1)]").arg(int_);
}

// The arguments 1, "a" and true give "(1; a; True);", and an empty list gives "();".
QString LogArgumentsText(std::initializer_list<TLogArgument> arguments) {
  QStringList texts;
  for (const TLogArgument& argument : arguments) texts << argument.Text();
  return "(" + texts.join("; ") + ");";
}

// Both clocks are replaced together, so passing an empty function for one of them puts that one
// back to the system's even if only the other was meant to change.
void SetLogClocks(std::function<TDateTime()> now, std::function<uint64_t()> tickMs) {
  std::lock_guard guard(Hooks().lock);
  Hooks().now = std::move(now);
  Hooks().tickMs = std::move(tickMs);
}

void SetLogHaltHook(std::function<void()> halt) {
  std::lock_guard guard(Hooks().lock);
  Hooks().halt = std::move(halt);
}

// ---- The session's threads --------------------------------------------------------

// Runs a step every period until stopped; the stop wakes it at once.
class TLogSession::TPeriodicThread {
public:
  // The period is held by reference and read again before each wait, so a new value takes effect
  // from the next wait on. The atomic must therefore outlive this object.
  TPeriodicThread(std::function<void()> step, std::function<bool()> finished, const std::atomic<int32_t>& period)
      : step_(std::move(step)), finished_(std::move(finished)), period_(period) {
    thread_ = std::thread([this] { Run(); });
  }
  ~TPeriodicThread() { Stop(); }

  // The flag is set under the lock so that the thread cannot miss it between testing the condition
  // and going to sleep. Calling this again is harmless, as a joined thread is no longer joinable.
  // It must not be called from the step, since a thread cannot join itself.
  void Stop() {
    {
      std::lock_guard guard(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

private:
  // Waits a period, then runs the step; once stopped, runs it until finished.
  void Run() {
    for (;;) {
      {
        std::unique_lock guard(lock_);
        // The lower bound of 1 ms keeps a zero or negative period from turning the loop into a
        // busy one. Once stop_ is set the wait returns immediately, so the remaining steps follow
        // each other without a pause.
        wake_.wait_for(guard, std::chrono::milliseconds(std::max(1, period_.load())), [this] { return stop_; });
        if (stop_ && finished_()) return;
      }
      // Runs without the lock, so a slow step does not keep Stop from setting its flag; Stop then
      // waits for the step in join.
      step_();
    }
  }

  std::function<void()> step_;
  std::function<bool()> finished_;
  const std::atomic<int32_t>& period_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// ---- TLogSession ---------------------------------------------------------------------

const TClassInfo& TLogSession::StaticClass() {
  static const TClassInfo info("TLogSession", &TPersistent::StaticClass());
  return info;
}

TLogSession::TLogSession() = default;

TLogSession::TLogSession(const QString& fileName, TLogTimeFormat timeFormat, TLogLevels levels, bool logThreadId,
                         bool buffered, int32_t maxSize, bool backUpOldLogs, bool clearOldLogs,
                         bool writeInternalMessages)
    : working_(true),
      log_thread_id_(logThreadId),
      limit_action_(mlaHalt),
      time_format_(timeFormat),
      display_on_exit_{lkError, lkFatalError},
      write_internal_messages_(writeInternalMessages),
      display_error_dialogs_(true) {
  // Taken before anything is logged, since elapsed time stamps are counted from here.
  started_ms_ = LogTickMs();
  levels_ = levels;
  // Relative names are taken from the current directory.
  original_file_name_ = QFileInfo(NativePath(fileName)).absoluteFilePath();
  current_file_name_ = original_file_name_;
  used_file_names_ << current_file_name_;

  // Has to come before the file is created: an old log of the same name is moved away first, and
  // the session then starts a new one.
  if (backUpOldLogs) BackUpOldLogs();

  const QString folder = QFileInfo(current_file_name_).absolutePath();
  if (!ForceDirectories(folder)) {
    enabled_ = false;
  } else if (!QFileInfo::exists(current_file_name_) || clearOldLogs) {
    // A virtual call made while constructing runs this class's version, not an override in a
    // derived class.
    enabled_ = CreateEmptyLogFile();
  } else {
    enabled_ = true;
  }

  // Old logs are deleted only for a session with a size limit, and before its size thread starts,
  // so the numbered files this session adds cannot be among them.
  if (maxSize > 0) {
    DeleteOtherLogs();
    SetLogFileMaxSize(maxSize);
  }
  for (auto& count : counts_) count = 0;

  // Buffering is not on yet, so these lines go directly to the file. They pass through Log like
  // any others: they appear only if lkInfo is among the levels, and they count as info messages.
  if (write_internal_messages_) {
    LogInfo(QString("Log subsystem started in ") + kModeNames[time_format_]);
    LogInfo(LevelsLine());
    LogInfo(QString("Buffered mode: ") + (buffered ? "True" : "False"));
  }
  SetBuffered(buffered);
}

TLogSession::~TLogSession() {
  destroying_ = true;
  if (!working_) return;
  if (write_internal_messages_) {
    // The counts are read before this line is logged, so the info total includes neither this line
    // nor the shutdown line below.
    LogInfo(QStringLiteral("Logged fatal_errors: %1, errors: %2, warnings: %3, notices: %4, info: %5, debug: %6")
                .arg(counts_[lkFatalError].load())
                .arg(counts_[lkError].load())
                .arg(counts_[lkWarning].load())
                .arg(counts_[lkNotice].load())
                .arg(counts_[lkInfo].load())
                .arg(counts_[lkDebug].load()));
    LogInfo("Log session shutdown");
  }
  // Both threads use this object's members, so they must be joined before those are destroyed.
  // Ending the buffering first also brings the waiting lines into the file before it may be
  // displayed.
  SetBuffered(false);
  size_thread_.reset();
  bool show = false;
  for (int level = lkDebug; level <= lkFatalError; ++level)
    if (display_on_exit_.Contains(static_cast<TLogLevel>(level)) && counts_[size_t(level)] > 0) show = true;
  if (show) DisplayLog();
}

// Warnings and errors together give "Logging [warnings (W), errors (Er)]".
QString TLogSession::LevelsLine() const {
  QStringList titles;
  for (int level = lkDebug; level <= lkFatalError; ++level)
    if (levels_.Contains(static_cast<TLogLevel>(level)))
      titles << QString(kTitles[size_t(level)]) + " " + QString(kMarkers[size_t(level)]).trimmed();
  return titles.isEmpty() ? QStringLiteral("Logging nothing") : "Logging [" + titles.join(", ") + "]";
}

QString TLogSession::TimeStamp() const {
  switch (time_format_) {
    case lfNone:
      return QString();
    case lfDate:
      return QLocale::system().toString(ToQDateTime(LogNow()).date(), QLocale::ShortFormat);
    case lfTime:
      return QLocale::system().toString(ToQDateTime(LogNow()).time(), QLocale::ShortFormat);
    case lfTimeExact:
      return FormatDateTime("hh:nn:ss zzz", LogNow()) + " ms";
    case lfDateTime:
      return QLocale::system().toString(ToQDateTime(LogNow()), QLocale::ShortFormat);
    // Milliseconds since the session was constructed, as a plain number.
    case lfElapsed:
      return QString::number(LogTickMs() - started_ms_);
  }
  return QString();
}

// The prefix is built from the inside out: marker, then time stamp, then thread id. The stamp is
// taken before any lock, so lines from different threads may stand in the file slightly out of
// time order. Messages dropped by the first test are not counted.
void TLogSession::Log(const QString& text, TLogLevel level) {
  if (!working_ || !enabled_ || !levels_.Contains(level)) return;
  QString line = QString(kMarkers[level]) + text;
  if (time_format_ != lfNone) line = TimeStamp() + "\t" + line;
  if (log_thread_id_) line = "\tThread ID " + QString::number(long(syscall(SYS_gettid))) + "\t" + line;
  if (buffered_) {
    std::lock_guard guard(buffer_lock_);
    buffer_ << line;
  } else {
    // WriteLineToFile takes the same lock again, which works because it is recursive.
    std::lock_guard guard(file_lock_);
    WriteLineToFile(line);
  }
  // Counted after the line is stored, so the message that passes the limit is itself in the log,
  // followed by the notice. That notice is an info message, whose own limit cannot be passed, so
  // the nested Log call goes no deeper.
  const int32_t count = ++counts_[level];
  if (count <= kLimits[level]) return;
  const QString passed = QString(kTitles[level]) + " = " + QString::number(count) + ")";
  switch (limit_action_) {
    case mlaContinue:
      break;
    case mlaStopLogging:
      LogInfo("Logging stopped due to reaching message limit (" + passed);
      SetEnabled(false);
      break;
    case mlaHalt:
      LogInfo("Application halted due to reaching log message limit (" + passed);
      // Brings the buffered lines into the file before the program ends. If a halt hook returns
      // instead, the session goes on, and each further message of that level comes here again.
      SetBuffered(false);
      Halt();
      break;
  }
}

void TLogSession::LogFmt(const QString& format, std::initializer_list<TVarRec> args, TLogLevel level) {
  // The same test as in Log, made early so that a message that would be dropped is not formatted.
  if (!working_ || !enabled_ || !levels_.Contains(level)) return;
  QString text;
  try {
    text = Format(format, args);
  } catch (const EConvertError& e) {
    // A bad format string is the caller's fault; the log still says something.
    text = format + " [" + e.Message() + "]";
  }
  Log(text, level);
}

// Belongs to no level: it is written whatever levels are set, and it is not counted.
void TLogSession::LogEmtryLine() {
  if (!working_ || !enabled_) return;
  if (buffered_) {
    std::lock_guard guard(buffer_lock_);
    buffer_ << QString();
  } else {
    std::lock_guard guard(file_lock_);
    WriteLineToFile(QString());
  }
}

void TLogSession::LogAdv(std::initializer_list<TLogArgument> arguments, TLogLevel level) {
  if (!working_) return;
  Log(LogArgumentsText(arguments), level);
}

void TLogSession::LogException(const std::exception& exception, const QString& where,
                               std::initializer_list<TLogArgument> arguments, TLogLevel level) {
  if (!working_) return;
  // One message that spans several lines: only the first carries the marker and stamps, and it
  // counts once towards the limit.
  Log("Exception in " + where + ": " + QString::fromUtf8(exception.what()) + "\r\nInput parameters:\r\n" +
          LogArgumentsText(arguments),
      level);
}

// The caller must hold file_lock_, which guards the current file name. All lines go out in a
// single write.
bool TLogSession::AppendLines(const QStringList& lines) {
  QFile file(current_file_name_);
  if (!OpenLogToWrite(file, false)) return false;
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toUtf8() + '\n';
  const bool written = file.write(bytes) == bytes.size();
  file.close();
  // QFile buffers what it is given, so a failure may show only when close flushes it; the error is
  // therefore read after closing.
  return written && file.error() == QFileDevice::NoError;
}

bool TLogSession::WriteLineToFile(const QString& line) {
  if (!working_) return false;
  std::lock_guard guard(file_lock_);
  return AppendLines({line});
}

bool TLogSession::FlushBufferToFile() {
  if (!working_) return false;
  std::lock_guard fileGuard(file_lock_);
  // Held across both the write and the clear. A line added between the two would otherwise be
  // cleared without having been written.
  std::lock_guard bufferGuard(buffer_lock_);
  if (buffer_.isEmpty()) return true;
  const bool written = AppendLines(buffer_);
  // Lines that could not be written are dropped, not kept to grow without end.
  buffer_.clear();
  return written;
}

bool TLogSession::CreateEmptyLogFile() {
  if (!working_) return false;
  std::lock_guard guard(file_lock_);
  if (!ForceDirectories(QFileInfo(current_file_name_).absolutePath())) return false;
  QFile file(current_file_name_);
  if (!OpenLogToWrite(file, true)) return false;
  file.close();
  return true;
}

void TLogSession::FlushBuffer() {
  if (working_ && buffered_) FlushBufferToFile();
}

// Opens the file as it stands: lines still in the buffer are not in it until they are flushed.
void TLogSession::DisplayLog() {
  if (!working_) return;
  ShellOpenUrl(QUrl::fromLocalFile(CurrentLogFileName()).toString());
}

void TLogSession::CheckLogFileSize() {
  if (!working_ || max_size_ <= 0) return;
  // Held through the whole change of file, so a line another thread writes meanwhile waits and
  // lands in the new file.
  std::lock_guard guard(file_lock_);
  const int64_t size = FileSizeOf(current_file_name_);
  if (size < max_size_) return;
  // New names are always derived from the original one, so "/t/game.log" is followed by
  // "/t/game_1.log" and "/t/game_2.log", never by "game_1_2.log". A dot counts as an extension
  // only after the last slash: in "/a.b/log" the dot is at 2 and the slash at 4, so the next name
  // is "/a.b/log_1".
  const qsizetype dot = original_file_name_.lastIndexOf('.');
  const qsizetype slash = original_file_name_.lastIndexOf('/');
  const bool hasExtension = dot > slash;
  QString next;
  for (int n = 1;; ++n) {
    const QString suffix = "_" + QString::number(n);
    next = hasExtension ? original_file_name_.left(dot) + suffix + original_file_name_.mid(dot)
                        : original_file_name_ + suffix;
    // A link of that name, even one leading nowhere, is someone's.
    if (!QFileInfo::exists(next) && !QFileInfo(next).isSymLink()) break;
  }
  // Logged before the name changes, so the old file ends by naming its successor.
  if (write_internal_messages_)
    LogInfo(QStringLiteral("Creating new log file \"%1\" because old one became too big (%2 bytes)")
                .arg(next)
                .arg(size));
  // Lines still in the buffer belong to the old file.
  if (buffered_) FlushBufferToFile();
  current_file_name_ = next;
  used_file_names_ << next;
  CreateEmptyLogFile();
}

void TLogSession::BackUpOldLogs() {
  const QFileInfo log(original_file_name_);
  const QString folder = log.absolutePath();
  const QString backup = folder + "/" + FormatDateTime("yyyy-mm-dd  hh-nn-ss", LogNow());
  const QString base = log.completeBaseName();
  const QString extension = log.suffix().isEmpty() ? QString() : "." + log.suffix();
  const QStringList names = QDir(folder).entryList(QDir::Files);
  bool folderMade = false;
  for (const QString& name : names) {
    if (!IsLogFileName(name, base, extension)) continue;
    // The folder is made only when the first matching file turns up, so a start without old logs
    // leaves no empty folder behind.
    if (!folderMade) folderMade = ForceDirectories(backup);
    for (;;) {
      // Cleared before each attempt and copied right after it, so the number shown belongs to this
      // rename and not to an earlier or later call. Without dialogs, or when the answer is not
      // yes, the file stays where it is and the next one is tried.
      errno = 0;
      if (RenameFile(folder + "/" + name, backup + "/" + name)) break;
      const int error = errno;
      if (!display_error_dialogs_) break;
      const QString question = QStringLiteral("Renaming of \"%1\" failed with error : %2. Try again?")
                                   .arg(folder + "/" + name)
                                   .arg(error);
      if (MessageDlg(question, mtWarning, mbYesNo, 0) != mrYes) break;
    }
  }
}

void TLogSession::DeleteOtherLogs() {
  const QFileInfo log(original_file_name_);
  const QString base = log.completeBaseName();
  const QString extension = log.suffix().isEmpty() ? QString() : "." + log.suffix();
  const QDir folder(log.absolutePath());
  for (const QString& name : folder.entryList(QDir::Files)) {
    const QString path = folder.absoluteFilePath(name);
    // The name pattern is broad: for "game.log" it also accepts "gamepad.log". It only picks
    // candidates, and the content test below has its say as well.
    if (path == current_file_name_ || !IsLogFileName(name, base, extension)) continue;
    // A file of such a name that is no log of a session (someone's notes),
    // and a link, whatever it leads to, are not the program's to delete.
    DeleteOwnOldLog(path, WrittenAsSessionLog);
  }
}

void TLogSession::SetLogLevels(TLogLevels value) {
  if (!working_) return;
  levels_ = value;
  // The new levels already apply to this line, so it is written only if they include lkInfo.
  LogInfo(LevelsLine());
}

void TLogSession::SetEnabled(bool value) {
  if (!working_) return;
  enabled_ = value;
  LogInfo(value ? "Logging session resumed" : "Logging session paused");
}

void TLogSession::SetBuffered(bool value) {
  if (!working_) return;
  if (value) {
    // The thread's existence marks buffering as already on, so a second call does not start
    // another.
    if (flush_thread_) return;
    buffered_ = true;
    // The second function is asked only after a stop, and keeps the thread flushing until the
    // buffer is empty. This ends even when the file cannot be written, because a failed flush
    // empties the buffer too.
    flush_thread_ = std::make_unique<TPeriodicThread>(
        [this] { FlushBufferToFile(); },
        [this] {
          std::lock_guard guard(buffer_lock_);
          return buffer_.isEmpty();
        },
        flush_period_);
    return;
  }
  {
    // New lines go straight to the file only after the buffered ones.
    std::lock_guard guard(file_lock_);
    buffered_ = false;
    FlushBufferToFile();
  }
  // Joined only after file_lock_ is released: the thread's step takes that lock, so waiting for it
  // while holding the lock would deadlock.
  flush_thread_.reset();
}

void TLogSession::SetLogFileMaxSize(int32_t value) {
  if (!working_) return;
  max_size_ = value;
  if (value > 0) {
    // A running thread is kept and simply compares with the new size. Its finished test is always
    // true, so a stop ends it without another check.
    if (!size_thread_)
      size_thread_ = std::make_unique<TPeriodicThread>([this] { CheckLogFileSize(); }, [] { return true; },
                                                       check_period_);
  } else {
    size_thread_.reset();
  }
}

QString TLogSession::CurrentLogFileName() const {
  // The size thread may be changing the name at this moment, so the copy is made under the lock.
  std::lock_guard guard(file_lock_);
  return current_file_name_;
}

QStringList TLogSession::UsedLogFileNames() const {
  std::lock_guard guard(file_lock_);
  return used_file_names_;
}

// ---- The engine log ------------------------------------------------------------------

namespace {

struct TEngineLogSlot {
  std::mutex lock;
  std::unique_ptr<TLogSession> session;
};

TEngineLogSlot& EngineLogSlot() {
  static TEngineLogSlot slot;
  return slot;
}

}  // namespace

// The slot keeps ownership. The pointer is valid only until SetEngineLog or FreeEngineLog takes
// the session out and it is destroyed, so callers should fetch it anew rather than store it.
TLogSession* GetEngineLog() {
  TEngineLogSlot& slot = EngineLogSlot();
  std::lock_guard guard(slot.lock);
  if (!slot.session) slot.session = std::make_unique<TLogSession>();
  return slot.session.get();
}

std::unique_ptr<TLogSession> SetEngineLog(std::unique_ptr<TLogSession> session) {
  TEngineLogSlot& slot = EngineLogSlot();
  std::lock_guard guard(slot.lock);
  // The old session leaves through the parameter and is destroyed by the caller, after the slot's
  // lock is released. Its destructor writes and joins threads, and should not do so while others
  // wait for the slot.
  std::swap(slot.session, session);
  return session;
}

void FreeEngineLog() { SetEngineLog(nullptr).reset(); }

void LogEngineException(const char* where, const std::exception_ptr& exception) noexcept {
  try {
    QString text = QStringLiteral("unknown exception");
    try {
      // Rethrowing is the way to reach the type behind the pointer, which must not be null. For
      // anything not derived from std::exception the preset text stays.
      std::rethrow_exception(exception);
    } catch (const std::exception& error) {
      text = QString::fromUtf8(error.what());
    } catch (...) {
    }
    GetEngineLog()->LogError(QStringLiteral("Exception in ") + QString::fromUtf8(where) + QStringLiteral(": ") + text);
  } catch (...) {
    // Nothing is left to report it with.
  }
}
