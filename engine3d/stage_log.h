#pragma once
// The engine's log: TLogSession, a leveled text log with time stamps,
// buffering and file rotation, and GetEngineLog, the one global session the
// engine writes to. That global session is made without a file and discards
// every message.
//
// A working session (made with a file name) writes each line as
//   [TAB "Thread ID " id TAB] [time stamp TAB] marker text
// with the markers " (D)  ", " (i)  ", " (M)  ", " (W)  ", " (Er)  ", " (!!)  ".
// Unbuffered lines are appended at once; buffered ones wait in memory for the
// flush thread (every FlushBufferPeriod ms), FlushBuffer, or the end of
// buffering. With a maximum size a size-check thread (every
// CheckFileSizePeriod ms) continues in "name_1.ext", "name_2.ext", ... when the
// file has grown to it. A level that passes its message limit (warnings 500,
// errors 100, fatal errors 10) stops the logging or ends the program, as
// MessageLimitAction says.
//
// A session never raises into its caller: a file that cannot be written makes
// the operation answer false; a log folder that cannot be made leaves the
// session disabled.
//
// Tests shorten the periods through the properties, inject the clocks
// (SetLogClocks), catch the end of the program (SetLogHaltHook), catch the
// opening of the log through the toolkit's URL opener (SetUrlOpener), answer
// the rename question through the toolkit's scripted dialogs, and may install a
// working session as the engine log (SetEngineLog).
//
// Threads: any thread may log; the buffer and the file have a lock each (the
// file lock is taken first). The property setters are for the owning thread.

#include "engine3d/runtime_classes.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/enum_set.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

enum TLogLevel : uint8_t { lkDebug, lkInfo, lkNotice, lkWarning, lkError, lkFatalError };
using TLogLevels = TEnumSet<TLogLevel>;
inline constexpr TLogLevels llAll{lkDebug, lkInfo, lkNotice, lkWarning, lkError, lkFatalError};
enum TLogTimeFormat : uint8_t { lfNone, lfDate, lfTime, lfTimeExact, lfDateTime, lfElapsed };
enum TLogMessageLimitAction : uint8_t { mlaContinue, mlaStopLogging, mlaHalt };

// One argument of LogAdv and LogException.
class TLogArgument {
public:
  enum TKind : uint8_t { akInteger, akInt64, akFloat, akBoolean, akChar, akString, akPointer, akObject, akClass, akOther };

  TLogArgument(int value) : kind_(akInteger), int_(value) {}
  TLogArgument(int64_t value) : kind_(akInt64), int_(value) {}
  TLogArgument(double value) : kind_(akFloat), float_(value) {}
  TLogArgument(bool value) : kind_(akBoolean), int_(value ? 1 : 0) {}
  TLogArgument(char value) : kind_(akChar), text_(QChar::fromLatin1(value)) {}
  TLogArgument(QChar value) : kind_(akChar), text_(value) {}
  TLogArgument(const QString& value) : kind_(akString), text_(value) {}
  TLogArgument(const char* value) : kind_(akString), text_(QString::fromUtf8(value)) {}
  TLogArgument(const void* value) : kind_(akPointer), pointer_(value) {}
  TLogArgument(const TPersistent* value) : kind_(akObject), object_(value) {}
  TLogArgument(const TClassInfo& value) : kind_(akClass), class_(&value) {}
  // An argument of a kind without a text conversion, by its kind number.
  static TLogArgument OfKind(int kindNumber);

  // The argument's text as LogAdv writes it.
  QString Text() const;

private:
  TLogArgument() = default;
  TKind kind_ = akOther;
  int64_t int_ = 0;
  double float_ = 0;
  QString text_;
  const void* pointer_ = nullptr;
  const TPersistent* object_ = nullptr;
  const TClassInfo* class_ = nullptr;
};

// "(" + the arguments' texts joined by "; " + ");".
QString LogArgumentsText(std::initializer_list<TLogArgument> arguments);

// The clocks of every session: the time of day for time stamps and backup
// folder names, and the millisecond tick for elapsed times. Empty functions
// restore the system's.
void SetLogClocks(std::function<TDateTime()> now, std::function<uint64_t()> tickMs);
// What ends the program when a level passes its limit under mlaHalt; an empty
// function restores exiting the process.
void SetLogHaltHook(std::function<void()> halt);

class TLogSession : public TPersistent {
public:
  // The discarding session: no file, no levels, not enabled; every operation
  // returns at once.
  TLogSession();
  // A working session (see the file comment). backUpOldLogs moves the old logs
  // into a folder named after the current time beside the log; clearOldLogs
  // empties an existing log.
  TLogSession(const QString& fileName, TLogTimeFormat timeFormat, TLogLevels levels, bool logThreadId = false,
              bool buffered = false, int32_t maxSize = 0, bool backUpOldLogs = false, bool clearOldLogs = true,
              bool writeInternalMessages = true);
  ~TLogSession() override;
  TLogSession(const TLogSession&) = delete;
  TLogSession& operator=(const TLogSession&) = delete;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  void Log(const QString& text, TLogLevel level = lkInfo);
  void LogDebug(const QString& text) { Log(text, lkDebug); }
  void LogInfo(const QString& text) { Log(text, lkInfo); }
  void LogNotice(const QString& text) { Log(text, lkNotice); }
  void LogWarning(const QString& text) { Log(text, lkWarning); }
  void LogError(const QString& text) { Log(text, lkError); }
  void LogFatalError(const QString& text) { Log(text, lkFatalError); }
  void LogDebugFmt(const QString& format, std::initializer_list<TVarRec> args) { LogFmt(format, args, lkDebug); }
  void LogInfoFmt(const QString& format, std::initializer_list<TVarRec> args) { LogFmt(format, args, lkInfo); }
  void LogNoticeFmt(const QString& format, std::initializer_list<TVarRec> args) { LogFmt(format, args, lkNotice); }
  void LogWarningFmt(const QString& format, std::initializer_list<TVarRec> args) { LogFmt(format, args, lkWarning); }
  void LogErrorFmt(const QString& format, std::initializer_list<TVarRec> args) { LogFmt(format, args, lkError); }
  void LogFatalErrorFmt(const QString& format, std::initializer_list<TVarRec> args) {
    LogFmt(format, args, lkFatalError);
  }
  // An empty line: no time stamp, no marker.
  void LogEmtryLine();
  void LogAdv(std::initializer_list<TLogArgument> arguments, TLogLevel level = lkError);
  void LogException(const std::exception& exception, const QString& where,
                    std::initializer_list<TLogArgument> arguments, TLogLevel level = lkError);

  // Buffered mode: writes the buffer now.
  void FlushBuffer();
  // Opens the current log file with the desktop's handler.
  void DisplayLog();
  // One step of the size-check thread: continues in a new file when the current
  // one has reached LogFileMaxSize.
  void CheckLogFileSize();

  virtual bool WriteLineToFile(const QString& line);
  virtual bool FlushBufferToFile();
  virtual bool CreateEmptyLogFile();

  TLogLevels LogLevels() const { return levels_; }
  void SetLogLevels(TLogLevels value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Buffered() const { return buffered_; }
  void SetBuffered(bool value);
  int32_t FlushBufferPeriod() const { return flush_period_; }
  void SetFlushBufferPeriod(int32_t value) { flush_period_ = value; }
  bool LogThreadId() const { return log_thread_id_; }
  void SetLogThreadId(bool value) { log_thread_id_ = value; }
  bool DisplayErrorDialogs() const { return display_error_dialogs_; }
  void SetDisplayErrorDialogs(bool value) { display_error_dialogs_ = value; }
  TLogMessageLimitAction MessageLimitAction() const { return limit_action_; }
  void SetMessageLimitAction(TLogMessageLimitAction value) { limit_action_ = value; }
  bool WriteInternalMessages() const { return write_internal_messages_; }
  void SetWriteInternalMessages(bool value) { write_internal_messages_ = value; }
  TLogLevels DisplayLogOnExitIfItContains() const { return display_on_exit_; }
  void SetDisplayLogOnExitIfItContains(TLogLevels value) { display_on_exit_ = value; }
  int32_t LogFileMaxSize() const { return max_size_; }
  void SetLogFileMaxSize(int32_t value);
  int32_t CheckFileSizePeriod() const { return check_period_; }
  void SetCheckFileSizePeriod(int32_t value) { check_period_ = value; }

  QString CurrentLogFileName() const;
  QStringList UsedLogFileNames() const;
  int32_t LogKindCount(TLogLevel level) const { return counts_[level].load(); }

private:
  class TPeriodicThread;

  void LogFmt(const QString& format, std::initializer_list<TVarRec> args, TLogLevel level);
  QString LevelsLine() const;
  QString TimeStamp() const;
  void BackUpOldLogs();
  void DeleteOtherLogs();
  bool AppendLines(const QStringList& lines);

  bool working_ = false;
  std::atomic<bool> enabled_{false};
  std::atomic<bool> buffered_{false};
  bool destroying_ = false;
  QStringList buffer_;
  std::recursive_mutex buffer_lock_;
  mutable std::recursive_mutex file_lock_;
  std::unique_ptr<TPeriodicThread> flush_thread_;
  std::unique_ptr<TPeriodicThread> size_thread_;
  std::atomic<int32_t> flush_period_{5000};
  std::atomic<int32_t> check_period_{4000};
  QString original_file_name_;
  QString current_file_name_;
  QStringList used_file_names_;
  TLogLevels levels_;
  std::array<std::atomic<int32_t>, 6> counts_{};
  bool log_thread_id_ = false;
  TLogMessageLimitAction limit_action_ = mlaContinue;
  TLogTimeFormat time_format_ = lfNone;
  uint64_t started_ms_ = 0;
  int32_t max_size_ = 0;
  TLogLevels display_on_exit_;
  bool write_internal_messages_ = false;
  bool display_error_dialogs_ = false;
};

// The engine's global session, made on first use as the discarding session.
TLogSession* GetEngineLog();
// Installs a session as the engine log (nullptr: a discarding one on next use)
// and hands back the one it replaces.
std::unique_ptr<TLogSession> SetEngineLog(std::unique_ptr<TLogSession> session);
// Frees the engine log; the engine's shut-down runs it.
void FreeEngineLog();

// Logs an exception as an error of the engine log, "Exception in <where>:
// <text>" (an exception that is no std::exception has the text "unknown
// exception"). Never raises.
void LogEngineException(const char* where, const std::exception_ptr& exception) noexcept;

// For destructors and the other places that must not raise: runs action and
// logs what it raises (LogEngineException) instead of letting it out.
template <class TAction>
void RunLoggingExceptions(const char* where, TAction&& action) noexcept {
  try {
    action();
  } catch (...) {
    LogEngineException(where, std::current_exception());
  }
}
