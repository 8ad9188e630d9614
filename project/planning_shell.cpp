#include "project/planning_shell.h"

#include "platform/ui/component.h"

namespace {

class TNullPlanningShell final : public IPlanningShell {
public:
  bool SwitchGPS() const override { return true; }
  int32_t iniZoom() const override { return 2; }
};

IPlanningShell* RegisteredShell = nullptr;
long double ciSizeArrowGPS = 2;

}  // namespace

void SetPlanningShell(IPlanningShell* shell) { RegisteredShell = shell; }

IPlanningShell& PlanningShell() {
  static TNullPlanningShell none;
  return RegisteredShell ? *RegisteredShell : none;
}

IPlanChartHost* PlanChartHostOf(const TComponent* window) {
  return dynamic_cast<IPlanChartHost*>(const_cast<TComponent*>(window));
}

IProjectWindowShell* ProjectWindowShellOf(const TComponent* window) {
  return dynamic_cast<IProjectWindowShell*>(const_cast<TComponent*>(window));
}

long double GetSizeArrowGPS() { return ciSizeArrowGPS; }
void SetSizeArrowGPS(long double metres) { ciSizeArrowGPS = metres; }
