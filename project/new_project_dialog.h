#pragma once
// The new-project dialog as the main window's Create Project runs it: in its
// create mode (a new project) or its add mode (data for the open project), shown
// modally; once confirmed it names the project's folder, the project and the
// folder of its data files. The program's dialog (TNewProjectPropertyForm)
// takes its place in the program's context (planning_context.h) at start-up;
// the null form (an empty place) is never confirmed.
//
// User-interface thread only.

#include <QString>

class INewProjectDialog {
public:
  virtual ~INewProjectDialog() = default;
  // Create mode: no project is open.
  virtual void SetCreateMode() = 0;
  // Add mode: data for the open project `projectName`.
  virtual void SetAddMode(const QString& projectName) = 0;
  // True when the user confirmed it.
  virtual bool Execute() = 0;
  // With a trailing delimiter.
  virtual QString ProjectFolder() const = 0;
  virtual QString ProjectName() const = 0;
  // With a trailing delimiter.
  virtual QString DataFolder() const = 0;
};
