#pragma once
// What the profiles of a data file hold that no save has written yet, and the
// one question asked before anything reads such a file from disk again in
// their place (the acquisition program's news of a saved file, Reload, batch
// processing): reading it drops those changes, so nothing does that unasked.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"
#include "profiledata/unsaved_changes.h"

#include <QString>

#include <vector>

class TProfile;
class TSite;
class TVandrelProject;

// The profiles read from dataFile: in every site of the project, or in one site.
std::vector<const TProfile*> ProfilesOfDataFile(const TVandrelProject& project, const QString& dataFile);
std::vector<const TProfile*> ProfilesOfDataFile(const TSite& site, const QString& dataFile);

// The changes the profiles hold and no save has written, as the question names
// them: "markers", "profile settings" or both for a single-channel file, each
// changed channel by its number, in their order, for a container. Empty when
// there are none (a profile of a missing file never has any: it can never be
// written).
QString UnsavedChangesText(const std::vector<const TProfile*>& profiles);

// What No keeps of profiles that hold only part of their file
// (TProfile::PartOfFile): no save writes that file back, so the question
// says where the changes can still go.
RESOURCESTRING(SUnsavedPartChangesSaveAs,
               "%s holds changes that are not saved: %s.\r\n\r\nRead %s from disk and lose these changes?\r\n\r\n"
               "No keeps the changes in the project, unsaved: the project holds only the part of %s that could be "
               "read, and no save writes that back over the file. Only Save Profile As writes them, to another file.");
RESOURCESTRING(SUnsavedPartChangesNowhere,
               "%s holds changes that are not saved: %s.\r\n\r\nRead %s from disk and lose these changes?\r\n\r\n"
               "No keeps the changes in the project, unsaved: the project holds only the part of %s that could be "
               "read, and no save of this program can write them, over the file or to another file.");

// Whether the profiles may be read again from readFrom (their own data file,
// or the one Reload puts in their place), dropping what they hold. Yes when
// they hold no unsaved change. Otherwise the user is asked, the changes named;
// No, the default, and closing the box keep the changes, which the next save
// writes; of profiles that hold only part of their file, the question says
// instead that only Save Profile As writes them (to another file), or that
// nothing can (a file read without a record, a container missing channels
// its header counts). While the program ends on a termination signal, or no
// box may be shown, nobody is asked and the changes are kept.
bool MayReadAgainDroppingChanges(const std::vector<const TProfile*>& profiles, const QString& readFrom);
