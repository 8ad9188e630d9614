#pragma once
// The one rule for what the main window's commands may do: from the run state,
// the open radargram windows, the active one and the radar, which menu items,
// tool buttons and actions are enabled. Updatemenu gathers the facts and shows
// the result; the start, stop and resume of a recording and every activation
// of a window run it, so no command keeps a state another path gave it.
//
// While a recording runs nothing may open, create, import or replace a window
// nor write, print or re-set a profile: the recording must end in its own file
// with every trace it received.
//
// Threads: user-interface thread only.

#include "acquisition/main_commands.h"

// What the command states depend on.
struct TCommandStateInput {
  // The Run command is checked: a recording runs.
  bool Recording = false;
  // The radar link reports the radars running (SetButtonInRunMode).
  bool RadarsRunning = false;
  // The file commands are held back (while the start-up looks for radars).
  bool FileCommandsHeld = false;
  // A tool dialog of a radargram window is shown.
  bool ToolDialogShown = false;
  // A run of the active window's chain is on the stack (its tools serve the
  // messages): what re-sets that window's channels waits for its end.
  bool ActiveChainRuns = false;
  // At least one radargram window is open.
  bool AnyWindow = false;
  // The active radargram window: channel 0 exists and was not opened from a
  // file (a window made for recording), it holds traces, its cursor is outside
  // the recorded range.
  bool ActiveMadeForRecording = false;
  bool ActiveHoldsTraces = false;
  bool ActiveOutOfRange = false;
  // Channel 0 of the active window holds as many traces as a profile may: a
  // start would only add to a profile the recording stops at once.
  bool ActiveFull = false;
  // The current radar exists; it is ready; the set's radar types match the
  // active window's channels; channel 0's radar type is unknown.
  bool RadarPresent = false;
  bool RadarReady = false;
  bool TypesMatch = false;
  bool TypeUnknown = false;
};

// Sets every enabled state of commands (and bindingEnabled, "Binding to the
// baseline") from input. The Run check, caption and pictures stay as they are.
void ComputeCommandStates(const TCommandStateInput& input, TMainCommands& commands, bool& bindingEnabled);
