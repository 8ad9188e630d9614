/*
 * Builds the wording for unsaved work and decides whether it, or a file changed on disk, may be
 * overwritten. UnsavedChangesText turns the per-channel flags into the words that
 * MayReadAgainDroppingChanges shows in its question. Before a box opens, NobodyToAskAboutChanges
 * is consulted; with nobody there the answer is no, and matters about a file on disk go to
 * TellUnattended instead. Only mrYes counts as consent.
 */
#include "profiledata/unsaved_changes.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"

#include <QStringList>

namespace {

QStringList KindNames(const TUnsavedKinds& c) {
  QStringList kinds;
  if (c.Traces) kinds << LoadResString(SUnsavedTraces);
  if (c.Markers) kinds << LoadResString(SUnsavedMarkers);
  if (c.Settings) kinds << LoadResString(SUnsavedSettings);
  return kinds;
}

}  // namespace

QString UnsavedChangesText(const std::map<int32_t, TUnsavedKinds>& channels, bool toolChain) {
  QStringList parts;
  bool single = true;
  for (const auto& [channel, c] : channels) {
    if (!c.Any()) continue;
    // The same joining word stands between all kinds, so three flags read "recorded traces and
    // markers and profile settings".
    const QString what = KindNames(c).join(LoadResString(SUnsavedKindsJoin));
    if (channel < 0) {
      parts << what;
    } else {
      // Cleared only by a numbered channel that has changes, since clean channels were skipped
      // above. With no changed channel at all, parts is empty and the tool chain stands alone.
      single = false;
      parts << Format(LoadResString(SUnsavedChannel), {channel, what});
    }
  }
  if (toolChain) {
    // A single file's chain is one more of its kinds; a container's belongs
    // to no one channel.
    if (single && !parts.isEmpty())
      parts.back() += LoadResString(SUnsavedKindsJoin) + LoadResString(SUnsavedToolChain);
    else
      parts << LoadResString(SUnsavedToolChain);
  }
  return parts.join(QStringLiteral("; "));
}

bool NobodyToAskAboutChanges() {
  // Application may be null, so it is tested first; the unattended state counts even then.
  return (Application && (Application->ClosingForSignal() || Application->EndingForSignal())) ||
         TUnattendedMessages::Active();
}

bool MayReadAgainDroppingChanges(const QString& held, const QString& changes, const QString& readFrom) {
  // Tested before asking whether anybody is there, so an unattended run can still read again a
  // profile without changes.
  if (changes.isEmpty()) return true;
  // Nobody is there to answer: what the user did stays, for the saves that
  // end the program to write.
  if (NobodyToAskAboutChanges()) return false;
  // The default keeps the work: Enter pressed by habit must not throw it away.
  return MessageDlg(Format(LoadResString(SUnsavedProfileChanges), {held, changes, readFrom}), mtConfirmation,
                    mbYesNo, 0, mbNo) == mrYes;
}

bool MayWriteOverChangedFile(const QString& fileName) {
  const QString name = ExtractFileName(fileName);
  if (NobodyToAskAboutChanges()) {
    TellUnattended(Format(LoadResString(SChangedOnDiskNotWrittenOver), {name}));
    return false;
  }
  // The default keeps what the other program saved.
  if (MessageDlg(Format(LoadResString(SChangedOnDisk), {name}), mtConfirmation, mbYesNo, 0, mbNo) != mrYes)
    return false;
  // Reached only after a Yes, and given fileName as passed in, not the shortened name shown in the
  // box.
  NoteReplaceConfirmed(fileName);
  return true;
}

bool MayWriteHeaderOverChangedFile(const QString& fileName) {
  const QString name = ExtractFileName(fileName);
  if (NobodyToAskAboutChanges()) {
    TellUnattended(Format(LoadResString(SChangedOnDiskNotWrittenOver), {name}));
    return false;
  }
  // Unlike the question in MayWriteOverChangedFile, this one is about the header alone; the
  // unattended text is the same for both.
  if (MessageDlg(Format(LoadResString(SChangedOnDiskHeaderOverTraces), {name}), mtConfirmation, mbYesNo, 0,
                 mbNo) != mrYes)
    return false;
  NoteReplaceConfirmed(fileName);
  return true;
}

void TellTracesDiffer(const QString& fileName, const QString& differs, bool changedOnDisk) {
  const QString name = ExtractFileName(fileName);
  if (NobodyToAskAboutChanges()) {
    // Only the changed-on-disk case has a separate unattended wording; otherwise the box and this
    // path share one text.
    TellUnattended(Format(
        LoadResString(changedOnDisk ? SChangedOnDiskTracesDifferUnattended : STracesDifferNotSaved), {name, differs}));
    return;
  }
  MessageDlg(Format(LoadResString(changedOnDisk ? SChangedOnDiskTracesDiffer : STracesDifferNotSaved), {name, differs}),
             mtWarning, TMsgDlgButtons{mbOK}, 0);
}
