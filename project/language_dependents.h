#pragma once
// The windows of the planning program that keep working state built from the
// interface texts and must drop it before a language switch and build it again
// afterwards: the report window, the background-measure window, the 3D palette
// window and the 3D window. The main window reaches them all through the one
// registered ILanguageDependents; whoever makes those windows registers it.
//
// The null form (nothing registered) has no such windows: both calls do nothing.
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

// Registers the dependent windows (nullptr: none). Not owned.
void SetLanguageDependents(ILanguageDependents* dependents);
// The registered windows, or the null form.
ILanguageDependents& LanguageDependents();
