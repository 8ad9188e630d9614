#pragma once
// The box that shows a wait for the other program's lock (replacing_file.h,
// TMergeLock): a write, a merge or a delete of the user-interface thread finds
// the folder of its file locked by the other program, which is in the middle
// of a write there (or stopped in it). The box names the file and the program
// that holds the lock, the windows under it keep painting and the program's
// messages are served while the lock is tried again at short intervals; it
// closes by itself once the wait is over, and Stop Waiting (or Escape) gives
// the write up, unwritten. A termination signal ends the box; the wait then
// goes on as short as a signal allows.
//
// Tests: with TDialogScript on, the box is a message box of the script (its
// caption SLockWaitCaption, its text, the button Cancel): the answer's
// WhileShown runs while it is up; then the wait is over if the lock can be
// had, and otherwise the answer (Cancel) stops it.
//
// Threads: user-interface thread only.

#include "platform/rtl/replacing_file.h"
#include "platform/rtl/resource_strings.h"

#include <QString>

#include <functional>

RESOURCESTRING(SLockWaitCaption, "Waiting for another program");
RESOURCESTRING(SLockWaitText,
               "\"%s\" is written once %s has finished writing in the same folder: it holds that folder's lock.\n"
               "Stop Waiting leaves the file unwritten.");
RESOURCESTRING(SLockWaitHolderUnknown, "another program");
RESOURCESTRING(SLockWaitStop, "&Stop Waiting");

// The shower of TMergeLock's waits (SetLockWaitShower): nothing is shown, and
// the wait goes on unseen, where nobody can answer a box (a termination
// signal, unattended messages).
TLockShown ShowLockWait(const QString& fileName, const QString& holder, const std::function<TLockPoll()>& poll);
