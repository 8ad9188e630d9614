// The project window as the report editor and the 3D window reach it back
// (IChildWindowOwner): the first items of its Reports and 3D View menus, and
// the project's report list.

#include "plan/project_form.h"
#include "platform/ui/actions.h"
#include "platform/ui/menus.h"
#include "project/vandrel_project.h"

#include <algorithm>

namespace {

// Menu captions carry accelerators: an entry names a report whatever "&" it holds.
bool SameReportEntry(const QString& entry, const QString& fileName) {
  return StripAmpersands(entry) == StripAmpersands(fileName);
}

}  // namespace

void TProjectForm::SetReportsMenuEntry(const QString& caption, const QString& hint) {
  if (ReportsMenu && ReportsMenu->Count() > 0) ReportsMenu->Items(0)->SetCaption(caption);
  if (NewReportAction) {
    NewReportAction->SetCaption(caption);
    NewReportAction->SetHint(hint);
  }
}

void TProjectForm::AddProjectReport(const QString& fileName) {
  if (!VandrelProject) return;
  QStringList& list = VandrelProject->SaveReports;
  if (std::any_of(list.begin(), list.end(), [&](const QString& e) { return SameReportEntry(e, fileName); })) return;
  list.append(fileName);
  VandrelProject->isChange = true;
}

void TProjectForm::RemoveProjectReport(const QString& fileName) {
  if (!VandrelProject) return;
  QStringList& list = VandrelProject->SaveReports;
  const auto entry =
      std::find_if(list.begin(), list.end(), [&](const QString& e) { return SameReportEntry(e, fileName); });
  if (entry != list.end()) list.erase(entry);
  VandrelProject->isChange = true;
}

void TProjectForm::Set3DViewMenuEntry(const QString& caption, const QString& hint) {
  if (!D3ViewMenu || D3ViewMenu->Count() == 0) return;
  TMenuItem* first = D3ViewMenu->Items(0);
  first->SetCaption(caption);
  first->SetHint(hint);
}
