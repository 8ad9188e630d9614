#pragma once
// Where a radargram window's profile comes from and how the window came to be
// and goes: the device box and profile type the container holds, whether the
// default settings are written, how the planning program had it opened,
// whether it was saved under its caption, and the closing flags. The window
// keeps one. User-interface thread only.

#include "profiledata/disk_stamp.h"
#include "profiledata/gpr_constants.h"

#include <QStringList>

struct TView2DFileState {
  TTypeGPRDevice TypeGPRDevice = tdUnknown;
  int SerNumDevice = 0;
  TTypeProfiles TypeProfiles = tpLinear;
  bool isSaveDefault = true;
  // How the window came to be: 102 reopened for the planning program, 103 reopened
  // to be saved and closed, 200 created on request; anything else none of these.
  int LastCopydataMessage = 0;
  // The profile was written to the file the caption names (a recording saved
  // under its name): the window shows that file as an opened one does.
  bool SavedToCaption = false;
  // The profile is what could be read of a damaged file (a container whose
  // channel records end early, bytes behind the records a file counts, samples
  // of a file without a header): the caption names that file, but the file is
  // more or other than the window holds, so the window's own Save asks where to
  // write.
  bool PartOfFile = false;
  // The files beside its profile that the window read whole or wrote itself
  // (its tool chains, its channels' records saved one file a channel, an
  // export's files), as it left them: a save writes over them unasked
  // (files_not_named.h).
  TKnownFiles KnownFiles;
  // The files whose writes failed (and were told) while the program ends on
  // a termination signal: the saves that keep the window's work then pass
  // over them, so that each place is named once.
  QStringList UnattendedFailed;
  bool StartClosing = false;
  // The window is closed with all others (the main window's CloseAllChilds).
  bool flCloseAllChilds = false;
};
