#pragma once
// The planning program's start-up, as main runs it and as the tests run it in
// their own process, with the program's context (planning_context.h), which
// main builds and the main window takes:
//
//   1. the single-instance test, before any application object exists; a
//      second instance hands its command line's project file (made absolute:
//      the running instance has another working folder) to the running one,
//      brings that one to the front and ends;
//   2. the application's title;
//   3. the main window, which binds its endpoint at once (a second instance's
//      request waits in the socket until the loop runs);
//   4. the program's other forms, made once, in the order of TStartupForm;
//   5. the splash, shown while the loop does not run;
//   6. the new-project dialog;
//   7. the command line's project, opened at the main window's first resize;
//   8. the message loop.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class TPlanningContext;
class TViviraMainForm;

RESOURCESTRING(SPlanningProductName, "Vandrel");

// How long the start-up splash stays up.
inline constexpr int PlanningSplashMilliseconds = 1500;

// The forms of step 4 (after the splash, which the start-up makes itself),
// and the new-project dialog of step 6, in the order they are made.
enum class TStartupForm : uint8_t {
  LostFileDialogs,
  DxfOptions,
  BackgroundMeasuring,
  ShapeProperties,
  Report,
  View3d,
  Palette3d,
  Area3d,
  SliceProperties,
  BaseLineCoordinates,
  GpsCoordinates,
  NewProjectDialog,
};
// Registers (or replaces; an empty maker removes) what makes one of them.
// The makers run once per start-up, in the enumeration's order. Without a
// maker of its own the new-project dialog is the program's
// TNewProjectPropertyForm, put in the context.
void RegisterStartupForm(TStartupForm form, std::function<void()> make);

// Names this program and its build's version on the splash and About window.
void RegisterPlanningSplash();

// What a second instance hands over: its first argument as an absolute file
// name; nothing without one.
std::optional<QString> PlanningHandOverText(const QStringList& arguments);
// The second instance's side: sends the hand-over text with code 100 when a
// planning main window answers, then activates it. The running instance's
// result, or nullopt when nothing was sent. *taken (when given) tells whether a
// running instance took the text or the activation.
std::optional<int64_t> HandOverToPlanningInstance(const QStringList& arguments, bool* taken = nullptr);

// Step 1, under the title "Vandrel". True in the first instance; in a second
// one the hand-over has run by the time this returns false. A start whose
// hand-over no instance took (the holder was ending) is the first once the
// holder let go of its lock.
bool PlanningFirstInstance(const QStringList& arguments);

// Steps 2 to 7, with the application object made and initialised; the main window.
TViviraMainForm& StartPlanningProgram(const QStringList& arguments, TPlanningContext& context,
                                      int splashMilliseconds = PlanningSplashMilliseconds);

// What the program runs around the start-up from the libraries this one may
// not call (the 3D engine and the scene graph): before the application object
// is made, while it exists, and after it is gone. Each may be empty.
struct TPlanningRunHooks {
  std::function<void()> BeforeApplication;
  std::function<void()> WithApplication;
  std::function<void()> AfterApplication;
};

// The whole program; main's exit code.
int RunPlanningProgram(int argc, char** argv, TPlanningContext& context, const TPlanningRunHooks& hooks = {});
