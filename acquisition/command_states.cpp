#include "acquisition/command_states.h"

void ComputeCommandStates(const TCommandStateInput& in, TMainCommands& out, bool& bindingEnabled) {
  // The radars send into a window: nothing writes or re-sets a profile meanwhile.
  const bool busy = in.Recording || in.RadarsRunning;
  const bool fileCommands = !in.Recording && !in.FileCommandsHeld;
  out.CreateEnabled = fileCommands;
  out.OpenEnabled = fileCommands;
  out.ImportEnabled = fileCommands;
  out.GeneralPreferencesEnabled = fileCommands;
  out.ExportEnabled = in.AnyWindow && !in.Recording;
  out.SaveEnabled = out.SaveAsEnabled = out.PrintEnabled = in.AnyWindow && !busy;
  out.ZoomEnabled = in.AnyWindow;
  // The direction of a profile with traces is fixed.
  out.DirectionEnabled = in.AnyWindow && !busy && !in.ActiveHoldsTraces;
  out.LanguageVisible = !in.AnyWindow;

  const bool typesFit = in.TypesMatch || in.TypeUnknown;
  const bool settings = !busy && !in.ActiveChainRuns && in.ActiveMadeForRecording && in.RadarPresent && typesFit;
  const bool presets = !in.Recording && !in.ActiveChainRuns && in.ActiveMadeForRecording && !in.ActiveHoldsTraces &&
                       in.RadarPresent && in.TypesMatch;
  // A running recording can always be stopped, whichever window is active. A
  // unit of another type than the profile's traces is no reason to grey the
  // start out: the start itself refuses it and says why, on every link.
  const bool run = in.Recording || (in.RadarReady && in.ActiveMadeForRecording && !in.ActiveOutOfRange &&
                                    !in.ActiveFull && !in.ActiveChainRuns);
  bindingEnabled = in.RadarReady && in.ActiveMadeForRecording && !in.ActiveOutOfRange;
  out.ToolDialogShown = in.ToolDialogShown;
  if (in.ToolDialogShown) {
    // No recording starts and no radar setting changes while a tool dialog is
    // shown; a stop stays possible.
    out.GprSettingsEnabled = false;
    out.GprPresetsEnabled = false;
    out.RunEnabled = in.Recording;
  } else {
    out.GprSettingsEnabled = settings;
    out.GprPresetsEnabled = presets;
    out.RunEnabled = run;
  }
}
