#include "view3d/profile_3d.h"

void T3DProfile::FreePoints() {
  for (int j = 0; j < PointRows - 1; ++j) {
    if (CntAr[static_cast<size_t>(j)] <= 0) break;
    PntAr[static_cast<size_t>(j)].reset();
    CntAr[static_cast<size_t>(j)] = 0;
  }
}
