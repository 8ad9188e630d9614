#pragma once
// The tests' view of a project window: its state and its controls, which the
// window keeps to itself, by their names. A test sets up the state a user's
// earlier steps would leave, reads what the user sees through the controls
// (captions, checks, enabled items, pixels) and works them as the user would.

#include "plan/project_form.h"

struct TProjectFormProbe {
  explicit TProjectFormProbe(TProjectForm& form) : State(form.state_) {}

  TPlanWindowState& State;
};

inline TProjectFormProbe FormProbe(TProjectForm& form) { return TProjectFormProbe(form); }
