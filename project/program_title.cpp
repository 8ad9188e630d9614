#include "project/program_title.h"

#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

QString ProgramTitleNaming(const QString& projectFile) {
  return projectFile.isEmpty() ? QStringLiteral("Vandrel") : QStringLiteral("Vandrel ") + ExtractFileName(projectFile);
}

TProjectInTitle::TProjectInTitle(const QString& projectFile) {
  if (!Application) return;
  replaced_ = Application->Title();
  Application->SetTitle(ProgramTitleNaming(projectFile));
}

TProjectInTitle::~TProjectInTitle() {
  if (Application) Application->SetTitle(replaced_);
}
