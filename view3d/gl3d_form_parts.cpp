// The window's calls into the units that set its radii, colour it (palettes,
// faces) and move its box (box controls and keys).
// The window's own life cycle calls them at fixed steps; so far each of these
// leaves the window as it is.

#include "view3d/gl3d_form.h"

// ---- the volume's radii ----------------------------------------------------------------------------

void Tgl3DForm::REditChangeFinish(TObject*) {}
void Tgl3DForm::CountPointsFromRadius() {}

// ---- palettes and faces ---------------------------------------------------------------------------

void Tgl3DForm::TakeStartPalette() {}
void Tgl3DForm::CreateGrayLogPalette() {}
void Tgl3DForm::InitPaletteTab() {}
void Tgl3DForm::ch3planeClick(TObject*) {}
void Tgl3DForm::RebuildVolumeFaces() {}
void Tgl3DForm::ApplyVolumePalette() {}
void Tgl3DForm::ApplyFacePlaneChecks() {}

// ---- box controls and keys --------------------------------------------------------------------------

// gl3d_box_controls.cpp, gl3d_show_lists.cpp, gl3d_clipping.cpp.
