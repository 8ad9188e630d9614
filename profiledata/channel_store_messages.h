#pragma once
// What the channel store tells the user about its files.

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>

// A profile file that could not be opened for reading, and why.
RESOURCESTRING(SChannelFileNotOpened, "Cannot open file \"%s\". %s");
// A profile file that could not be written, and why; the file that was there
// is kept.
RESOURCESTRING(SChannelFileNotWritten, "Cannot write file \"%s\". %s\r\nThe previous file is kept.");
// A new profile file that could not be written, and why: there was no file to
// keep, and what was to be saved is still only in the program.
RESOURCESTRING(SChannelFileNotCreated,
               "Cannot write file \"%s\". %s\r\nNothing was saved: the data stays in the open window.");
// The same while another place is tried next: whether anything is saved is
// told once that is known.
RESOURCESTRING(SChannelFileNotCreatedHere, "Cannot write file \"%s\". %s");

// A file without a known magic that is larger than a profile without a header
// can be: its file name, its size in bytes, the trace limit and the samples per
// trace it would be cut into.
RESOURCESTRING(SHeaderlessTooLarge,
               "File \"%s\" is not a profile: it has no profile header, and its %s bytes are more than %d traces "
               "of %d 16-bit samples, the most a profile without a header holds. It is not read.");

// A profile file named by a folder: which.
RESOURCESTRING(SChannelFileIsFolder, "\"%s\" is a folder, not a profile file: it is not read.");

// Shows one of these texts, the file name in place of its %s, as an error.
inline void ReportFileError(const TResourceString& text, const QString& fileName) {
  MessageDlg(Format(LoadResString(text), {fileName}), mtError, TMsgDlgButtons{mbOK}, 0);
}

// A profile file that cannot be read because it is not a file: a folder is told
// as one, anything else (nothing there, a link to nothing) with notPresent,
// a text that names it by its %s.
inline void ReportNoProfileFile(const TResourceString& notPresent, const QString& fileName) {
  if (QFileInfo(fileName).isDir())
    ReportFileError(SChannelFileIsFolder, fileName);
  else
    ShowMessage(Format(LoadResString(notPresent), {fileName}));
}

// While one lives, a failed write is not the last word: the caller tries
// another place next and then tells where the work went, or that it went
// nowhere. The writers tell only what failed, not that nothing was saved.
// With `tried`, each file a write failed at (and told) is noted there, so
// that the places tried next pass over it (WriteSomewhere's triedBefore):
// the user is told of each place once.
// User-interface thread only.
class TFurtherAttempt {
public:
  explicit TFurtherAttempt(bool follows, QStringList* tried = nullptr)
      : previous_(follows_), previousTried_(tried_) {
    follows_ = follows;
    if (tried) tried_ = tried;
  }
  ~TFurtherAttempt() {
    follows_ = previous_;
    tried_ = previousTried_;
  }
  TFurtherAttempt(const TFurtherAttempt&) = delete;
  TFurtherAttempt& operator=(const TFurtherAttempt&) = delete;
  static bool Follows() { return follows_; }
  // A write of fileName failed and was told.
  static void NoteFailed(const QString& fileName) {
    if (follows_ && tried_ && !tried_->contains(fileName)) tried_->append(fileName);
  }

private:
  bool previous_;
  QStringList* previousTried_;
  static inline bool follows_ = false;
  static inline QStringList* tried_ = nullptr;
};

// A failed write of fileName, told with why (the system's reason, as
// FailureReason words it) and what happened to it: hadFile says whether a file
// was there before the write (it is then kept as it was).
inline void ReportFileNotWritten(const QString& fileName, bool hadFile, const QString& reason) {
  const TResourceString& text = hadFile                      ? SChannelFileNotWritten
                                : TFurtherAttempt::Follows() ? SChannelFileNotCreatedHere
                                                             : SChannelFileNotCreated;
  MessageDlg(Format(LoadResString(text), {fileName, reason}), mtError, TMsgDlgButtons{mbOK}, 0);
  TFurtherAttempt::NoteFailed(fileName);
}
// Why a write failed, for those texts: FailureReason, and of a file that would
// not open for the write (the texts name it already) the system's reason alone.
inline QString NotWrittenReason(const std::exception& error) {
  const auto* open = dynamic_cast<const EFOpenError*>(&error);
  return open && !open->Reason().empty() ? QString::fromStdString(open->Reason()) : FailureReason(error);
}
inline void ReportFileNotWritten(const QString& fileName, bool hadFile, const std::exception& error) {
  ReportFileNotWritten(fileName, hadFile, NotWrittenReason(error));
}

// Opens a file read-only (a file on a read-only medium or without write
// permission opens too); nullptr, reported with the reason, when it cannot be
// opened.
inline std::unique_ptr<TFileStream> OpenFileForReading(const QString& fileName) {
  try {
    return std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
  } catch (const EFOpenError& e) {
    const QString reason = QString::fromStdString(e.Reason().empty() ? std::string(e.what()) : e.Reason());
    MessageDlg(Format(LoadResString(SChannelFileNotOpened), {fileName, reason}), mtError, TMsgDlgButtons{mbOK}, 0);
    return nullptr;
  }
}
