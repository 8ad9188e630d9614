#pragma once
// The link between the acquisition and the planning program: the codes of the
// copy-data requests each sends to the other's main window, and the class
// names those windows are found by (endpoint.h).

#include <QString>

#include <cstdint>

// Open the file of the text in a new window; the acquisition program answers
// 100 once the file is open. Also what a second instance of either program
// hands to the running one.
inline constexpr uint64_t cdOpenFile = 100;
inline constexpr uint64_t cdOpenFileWithOffsets = 101;
inline constexpr uint64_t cdReloadFile = 102;
// Re-save the file of the text with the tool chain the planning program
// gives it: answered 103 once it is saved. The acquisition program first
// closes its windows (each asks what the user's close asks), then asks the
// planning program for the chain (cdChainForResave) and only then reads the
// file with it and saves it; else it answers one of the Resave... reasons
// below (0 from an older program), and the planning program takes back the
// chain it gave.
inline constexpr uint64_t cdReloadSaveClose = 103;
// The acquisition program, serving a re-save with no window of that file
// left: "put the chain now", the file as the text. The planning program
// answers 104 once the chain lies beside the file, 1 when it kept the chain
// there (the file is then not processed). An older planning program, which
// put the chain there before it asked for the re-save, answers 0.
inline constexpr uint64_t cdChainForResave = 104;
inline constexpr int64_t ChainForResaveKept = 1;
// Why a re-save was not carried out, as the acquisition program answers it.
inline constexpr int64_t ResaveWindowKept = -1;    // a window of the file stayed (its close was cancelled)
inline constexpr int64_t ResaveChainKept = -2;     // the planning program kept the file's chain
inline constexpr int64_t ResaveNotReadWhole = -3;  // the file could not be read, or only in part
inline constexpr int64_t ResaveNotWritten = -4;    // its save failed
inline constexpr int64_t ResaveEnding = -5;        // the program ends on a termination signal
inline constexpr uint64_t cdCreateProfile = 200;
inline constexpr uint64_t cdCreateArcProfile = 201;
inline constexpr uint64_t cdFilesSaved = 300;
inline constexpr uint64_t cdLanguageChanged = 400;

// The acquisition program's main window.
inline constexpr char16_t MainWindowClassName[] = u"DUvova3DuruZuza";
// The planning program's main window.
inline constexpr char16_t PlanningWindowClassName[] = u"TViviraMainForm";

inline QString AcquisitionWindowClass() { return QString::fromUtf16(MainWindowClassName); }
inline QString PlanningWindowClass() { return QString::fromUtf16(PlanningWindowClassName); }

// What one program notes for the other when a termination signal ends it
// (the kinds of the kept notes, platform/ui/termination_signals.h):
// - the acquisition program: a recording the planning program asked for
//   (code 200 or the word `create`) that the signal kept and the planning
//   program did not take (it did not answer the save's code 300): the file
//   as the subject;
// - the planning program: a project window that asked for a recording and
//   got none back, the project's file as the subject, the site to add it to
//   and the folder the acquisition program was told to record into as the
//   text ("<site>\t<folder>"); a recording noted after it in that folder is
//   its own, oldest request first (platform/ui/kept_recordings.h);
// - the planning program: a recording that came back (code 300) while the
//   signal was ending it, after its project was kept: the project's file as
//   the subject, the site and the recording as the text ("<site>\t<file>").
inline const QString knRecordingNotTaken = QStringLiteral("recording");
inline const QString knRecordingAwaited = QStringLiteral("awaits");
inline const QString knRecordingCameBack = QStringLiteral("came back");
