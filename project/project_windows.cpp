/*
 * Keeps a pointer to the 3D window's keys without owning it; while none is set, callers get a
 * default context's.
 */
#include "project/project_windows.h"

#include "project/planning_context.h"

namespace {

I3DWindowKeys* Registered3DWindow = nullptr;

}  // namespace

void Set3DWindowKeys(I3DWindowKeys* window) { Registered3DWindow = window; }

I3DWindowKeys& The3DWindowKeys() {
  static TPlanningContext none;
  return Registered3DWindow ? *Registered3DWindow : none.Window3DKeys();
}
