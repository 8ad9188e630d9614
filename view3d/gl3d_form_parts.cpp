// The window's calls into the units that colour it (palettes,
// faces), move its box (box controls and keys) and turn its camera (view
// buttons and axes).
// The window's own life cycle calls them at fixed steps; so far each of these
// leaves the window as it is.

#include "view3d/gl3d_form.h"

// ---- palettes and faces ---------------------------------------------------------------------------

void Tgl3DForm::TakeStartPalette() {}
void Tgl3DForm::CreateGrayLogPalette() {}
void Tgl3DForm::InitPaletteTab() {}
void Tgl3DForm::ch3planeClick(TObject*) {}
void Tgl3DForm::RebuildVolumeFaces() {}
void Tgl3DForm::ApplyVolumePalette() {}
void Tgl3DForm::SwitchThreePlaneMode(bool) {}

// ---- box controls and keys --------------------------------------------------------------------------

void Tgl3DForm::SyncShowXYZChecks() {}
void Tgl3DForm::CheckAllFacePlanes() {}
void Tgl3DForm::ResetInterpolUpDowns() {}
void Tgl3DForm::ApplyShowOptions() {}
void Tgl3DForm::ClampSelectorsToVolume() {}
void Tgl3DForm::HidePlaneGrids() {}
void Tgl3DForm::SetMovedVisibleGrid(int32_t) {}
void Tgl3DForm::MovedInterpol(int32_t, bool) {}
void Tgl3DForm::SwitchBeginEndMovedInterpol(int32_t) {}
void Tgl3DForm::ClickCutGrid() {}
void Tgl3DForm::MovedXYZGridToProfiles() {}

// ---- camera and axes ----------------------------------------------------------------------------------

void Tgl3DForm::ForgetPickedObject() { oldPick = nullptr; }
void Tgl3DForm::ApplyIsometricView() {}
void Tgl3DForm::DummyCubeInterpolAreaRefresh() {}
void Tgl3DForm::FreeAxisObject() {}
void Tgl3DForm::SwitchCamera() {}
void Tgl3DForm::MovedCamera(int32_t) {}
void Tgl3DForm::AxisMovedToGrid() {}
