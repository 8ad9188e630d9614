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
inline constexpr uint64_t cdReloadSaveClose = 103;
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
