#include "project/program_title.h"

#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/termination_signals.h"

QString ProgramTitleNaming(const QString& projectFile) {
  return projectFile.isEmpty() ? QStringLiteral("Vandrel") : QStringLiteral("Vandrel ") + ExtractFileName(projectFile);
}

TProjectInTitle::TProjectInTitle(const QString& projectFile) {
  // The lines told are noted as this project's, to be told at its next open.
  replacedSubject_ = SetToldSubject(projectFile);
  if (!Application) return;
  replaced_ = Application->Title();
  Application->SetTitle(ProgramTitleNaming(projectFile));
}

TProjectInTitle::~TProjectInTitle() {
  SetToldSubject(replacedSubject_);
  if (Application) Application->SetTitle(replaced_);
}
