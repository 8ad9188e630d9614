#pragma once
// The planning program's title, which captions its message boxes and heads
// each line an unattended save writes on the standard error: "Vandrel" and
// the file name of a project.
//
// User-interface thread only.

#include <QString>

// "Vandrel <file name of projectFile>"; "Vandrel" for an empty name.
QString ProgramTitleNaming(const QString& projectFile);

// While one lives, the application's title names the project given, so that
// what its saves write on the standard error is that project's whichever
// window is in front, and the lines are noted as that project's
// (SetToldSubject); the title and subject it replaced come back after.
class TProjectInTitle {
public:
  explicit TProjectInTitle(const QString& projectFile);
  ~TProjectInTitle();
  TProjectInTitle(const TProjectInTitle&) = delete;
  TProjectInTitle& operator=(const TProjectInTitle&) = delete;

private:
  QString replaced_;
  QString replacedSubject_;
};
