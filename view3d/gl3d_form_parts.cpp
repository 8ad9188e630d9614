// The window's calls into the units that set its radii, colour it (palettes,
// faces), move its box (box controls and keys) and turn its camera (view
// buttons and axes).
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

// ---- camera and axes ----------------------------------------------------------------------------------

void Tgl3DForm::ForgetPickedObject() { oldPick = nullptr; }
void Tgl3DForm::ApplyIsometricView() {}
void Tgl3DForm::DummyCubeInterpolAreaRefresh() {}
void Tgl3DForm::FreeAxisObject() {}
void Tgl3DForm::SwitchCamera() {}
void Tgl3DForm::MovedCamera(int32_t) {}
void Tgl3DForm::AxisMovedToGrid() {}
void Tgl3DForm::SetAxisObjectVisible(bool) {}
