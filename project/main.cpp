// Vandrel: the survey planning and mapping program.

#include "plan/project_form.h"
#include "project/planning_3d_hooks.h"
#include "project/planning_chain_reader.h"
#include "project/planning_context.h"
#include "project/program_startup.h"
#include "report/measure_back_bmp_form.h"
#include "report/report_form.h"
#include "report/shape_property_form.h"
#include "view3d/view3d_registration.h"

int main(int argc, char** argv) {
  // The program's windows, links and dialogs as they reach one another, for
  // the whole run.
  TPlanningContext context;
  RegisterProjectForms(context);
  RegisterMeasureBackBMPForm(context);
  RegisterShapePropertyForm(context);
  RegisterReportForm(context);
  RegisterView3dForms(context);
  TPlanningChainReader chainReader;
  context.SetToolChainReader(&chainReader);
  return RunPlanningProgram(argc, argv, context, Planning3DRunHooks());
}
