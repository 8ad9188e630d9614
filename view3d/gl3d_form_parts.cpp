// The window's calls into the unit that sets its radii.
// The window's own life cycle calls them at fixed steps; so far each of these
// leaves the window as it is.

#include "view3d/gl3d_form.h"

// ---- the volume's radii ----------------------------------------------------------------------------

void Tgl3DForm::REditChangeFinish(TObject*) {}
void Tgl3DForm::CountPointsFromRadius() {}

