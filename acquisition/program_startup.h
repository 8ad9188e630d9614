#pragma once
// The acquisition program's start-up, as main runs it and as the tests run it in
// their own process:
//
//   1. the single-instance test, before any application object exists; a
//      second instance hands its command line's file to the running one, brings
//      that one to the front and ends;
//   2. the first instance creates its main window (which binds its endpoint at
//      once, so a second instance's request waits in the socket until the loop
//      runs), the long-lived dialogs, the captions;
//   3. the splash, shown while the loop does not run;
//   4. the command line;
//   5. the message loop.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"

#include <QString>
#include <QStringList>

RESOURCESTRING(SProductName, "Talvorn 3");

// How long the start-up splash stays up.
inline constexpr int StartupSplashMilliseconds = 1500;

// Names this program and its build's version on the splash and About window.
void RegisterAcquisitionSplash();

// Step 1. True in the first instance. In a second one the hand-over has run by
// the time this returns false; a start whose hand-over no instance took
// (the holder was ending) is the first once the holder let go of its lock. `executablePath` gives the application title the
// instance locks are named after ("Talvorn3" for ".../Talvorn3").
bool AcquisitionFirstInstance(const QString& executablePath, const QStringList& arguments);

// Steps 2 to 4, with the application object made and initialised. The word
// `create` runs the Create command and marks the new window 200.
void StartAcquisitionProgram(const QStringList& arguments, int splashMilliseconds = StartupSplashMilliseconds);

// Tells, in a box (and on the standard error), what the program's last end
// on a termination signal kept (termination_signals.h), and takes those notes
// out; nothing without any.
void TellWhatASignalKept();

// The whole program; main's exit code. What its end on a termination signal
// keeps is noted for the next start, which tells it. The processing tools the windows' chains
// create by name are registered before it (Talvorn3's main does).
int RunAcquisitionProgram(int argc, char** argv);
