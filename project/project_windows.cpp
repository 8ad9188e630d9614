#include "project/project_windows.h"

#include "project/planning_context.h"

namespace {

IProjectWindowHost* RegisteredHost = nullptr;
I3DWindowKeys* Registered3DWindow = nullptr;

}  // namespace

void SetProjectWindowHost(IProjectWindowHost* host) { RegisteredHost = host; }

IProjectWindowHost& ProjectWindowHost() {
  static TPlanningContext none;
  return RegisteredHost ? *RegisteredHost : none.Host();
}

void Set3DWindowKeys(I3DWindowKeys* window) { Registered3DWindow = window; }

I3DWindowKeys& The3DWindowKeys() {
  static TPlanningContext none;
  return Registered3DWindow ? *Registered3DWindow : none.Window3DKeys();
}
