#pragma once
// The one question both programs ask before a save writes over files the user
// did not name: the record and tool chain of each channel of a window saved
// one file a channel, the tool chain beside a profile or a container, the
// picture beside a report or a project, the companions and series of files an
// export names itself. The save dialog asked about the name chosen only; a
// file of another name that is there already may be another recording's or
// another program's, and is not replaced unasked.
//
// A file the program read or wrote itself and that is on disk as it knows it
// (TFileStamp::Knows, TKnownFiles::Knows) is its own: a save writes over it
// without a question, as a later Save writes the files of the Save As before.
//
// No writes none of the save's files, the one named included: a profile
// beside another profile's chain, or a window's channels half in new and half
// in old files, would be a mixture that neither save made.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"

#include <QString>
#include <QStringList>

#include <functional>

RESOURCESTRING(SReplaceFilesNotNamed,
               "Saving %s writes over these files, which are there already and which this program did not read or "
               "write:\r\n%s\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and saves nothing.");
RESOURCESTRING(SReplaceFilesChangedSince,
               "Saving %s writes over these files, which another program changed since this program read or wrote "
               "them:\r\n%s\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and saves nothing.");
RESOURCESTRING(SReplaceFilesUnreadAndChanged,
               "Saving %s writes over these files, which are there already and which this program did not read or "
               "write:\r\n%s\r\n\r\nand over these, which another program changed since this program read or "
               "wrote them:\r\n%s\r\n\r\nReplace them?\r\n\r\nNo replaces none of them and saves nothing.");
// Files a save would write over that a window read only in part: never
// replaced, so nothing is asked.
RESOURCESTRING(SFilesHeldInPartNotReplaced,
               "%s was not saved: it would write over these files, which this program read only in part:\r\n%s");
// The end of a long list of files: how many are not named.
RESOURCESTRING(SFilesNotNamedMore, "and %d more");
// Told on the standard error while nobody can be asked: the save and the files in its way.
RESOURCESTRING(SFilesNotNamedNotWrittenOver,
               "%s was not saved there: that would write over %s, which this program did not read or write.");
RESOURCESTRING(SFilesChangedNotWrittenOver,
               "%s was not saved there: that would write over %s, which another program changed since this program "
               "read or wrote it.");

// The files of a save, other than the one the user named, that are in its
// way: each of `files` that is a file on disk now (a link to one too) and
// that `own` does not know as it is now (empty: none is known), or that any
// window holds in part (file_guard.h) by whichever name. In the order given,
// each once.
QStringList FilesInTheWay(const QStringList& files, const std::function<bool(const QString& name)>& own = {});

// The files as the question lists them, one a line: by their name alone when
// they lie in the folder of `named`, else by their path; after the first ten,
// one line with how many more there are.
QString FilesNotNamedText(const QString& named, const QStringList& files);

// Whether the save of `named` may write over inTheWay (FilesInTheWay): true
// when it is empty. `named` is the file the user named, or for a series of
// files the program names itself the folder they go to (ending in a
// delimiter). A file among them held in part is never replaced: that is told,
// naming it, and the answer is false. Otherwise the user is asked, naming
// them all, those another program changed since this program read or wrote
// them apart from those it never did; No, the default, and closing the box:
// false, and the caller writes nothing; Yes lets this save replace them as
// they are now (file_guard.h). With
// nobody to ask (NobodyToAskAboutChanges) false, told on the standard error;
// the caller then keeps the work under free names beside (FreeFileNameBeside,
// WriteSomewhere with the files of the save) and tells where.
bool MayReplaceFilesNotNamed(const QString& named, const QStringList& inTheWay);
