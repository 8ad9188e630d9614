#pragma once
// The windows of the planning program that keep working state built from the
// interface texts and must drop it before a language switch and build it again
// afterwards: the report window, the background-measure window, the 3D palette
// window and the 3D window. The main window reaches them all through the one
// ILanguageDependents in the program's context (planning_context.h); whoever
// makes those windows puts it there.
//
// The null form (an empty place) has no such windows: both calls do nothing.
//
// User-interface thread only.

class ILanguageDependents {
public:
  virtual ~ILanguageDependents() = default;
  // Before the switch: the report and background-measure windows release their
  // working state.
  virtual void FreeCreate() = 0;
  // After the switch (whether or not the language changed), in this order and
  // each only when it exists: the 3D palette window, the 3D window, the report
  // window, the background-measure window run their one-time set-up again.
  virtual void StartCreate() = 0;
};
