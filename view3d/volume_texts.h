/*
 * Holds the messages about the volume's size and memory, the file dialog texts and errors for
 * model files, and the short status words, as named resource strings with %s placeholders.
 */
#pragma once
// The texts of the amplitude volume and of its model files.

#include "platform/rtl/resource_strings.h"

// ---- the volume and its grid
RESOURCESTRING(SVolumeNoMoreRam, "No more free RAM - RollBack operation.");
RESOURCESTRING(SVolumeReleaseFailed, "Error occurred while releasing memory.");
// The limit is spelled out in the text, so it has to change together with TVolumeGrid::MaxCount.
RESOURCESTRING(SVolumeGridTooLarge, "Grid too large: %s points along one axis (at most 32001).");
RESOURCESTRING(SVolumeInterpolationPoints, "Number of Interpolation points: %s millions");
RESOURCESTRING(SVolumeRamForInterpolation, "RAM for Interpolation: %s mb");
// Free memory fills the first placeholder, necessary memory the second.
RESOURCESTRING(SVolumeInsufficientMemory,
               "Insufficient memory to interpolation.\r\nFree RAM: %s MB.\r\nNecessary RAM: %s MB.");

// ---- model files
RESOURCESTRING(SModelFileFilter, "Vandrel 3d model|*.mp3dmodel|All|*.*");
RESOURCESTRING(SModelSaveTitle, "Save Vandrel 3d model");
RESOURCESTRING(SModelOpenTitle, "Open 3d model");
RESOURCESTRING(SModelFileNotFound, "File %s was not found.");
RESOURCESTRING(SModelVersionNotSupported, "Version of the file %s is not supported!");
RESOURCESTRING(SModelReadError, "Error while reading file %s");
RESOURCESTRING(SModelWriteError, "Error while writing file %s");

// ---- status words of the progress panel
RESOURCESTRING(SStatusOk, "Ok");
RESOURCESTRING(SStatusCancel, "Cancel");
RESOURCESTRING(SStatusLowRam, "LowRAM");
RESOURCESTRING(SStatusErrFile, "errFile");
