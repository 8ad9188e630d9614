#pragma once
// The recordings the planning program asks of the acquisition program, as the
// notes a termination signal keeps (termination_signals.h, with the kinds of
// platform/ipc/program_link.h) tie each one to the request it answers.
//
// What ties them is the folder the acquisition program was told to record
// into when the request was made (talvorn3.ini's LastFolder, which the new
// project's and the add-to-project dialogs set): the request names it, the
// recording lies in it. A recording answers the oldest request of its folder,
// noted before it, that no other recording answered; so two projects waiting
// at one signal each get their own, in whatever order the recordings were
// kept, and a recording made elsewhere answers no request.

#include "platform/ui/termination_signals.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// A request's text: the site selected when it was made, and the folder.
struct TRecordingRequest {
  int32_t Site = -1;
  QString Folder;
};
QString RecordingRequestText(const TRecordingRequest& request);
// A text that names no folder (or no site: -1) ties no recording.
TRecordingRequest ParseRecordingRequestText(const QString& text);

// Whether the file lies in the folder itself (one place, however written:
// another spelling of the path, a link to the folder).
bool RecordingInFolder(const QString& file, const QString& folder);

// The requests (knRecordingAwaited, the folder in the text) and the kept
// recordings (knRecordingNotTaken, the file as the subject) that answer them,
// as (request, answer) indices of notes.
std::vector<std::pair<size_t, size_t>> PairKeptRecordings(const std::vector<TKeptNote>& notes);
