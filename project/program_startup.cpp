#include "project/program_startup.h"

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/one_instance.h"
#include "platform/ipc/program_link.h"
#include "platform/ui/application.h"
#include "platform/ui/panels.h"
#include "platform/ui/termination_signals.h"
#include "project/main_form.h"
#include "project/new_project_form.h"
#include "raster/raster_library.h"
#include "shell/answer_wait_signals.h"
#include "shell/splash_form.h"

#include <QFileInfo>
#include <QTimer>

#include <array>
#include <chrono>
#include <thread>

namespace {

const QString kPlanningTitle = QStringLiteral("Vandrel");

constexpr size_t StartupFormCount = static_cast<size_t>(TStartupForm::NewProjectDialog) + 1;

std::array<std::function<void()>, StartupFormCount>& StartupForms() {
  static std::array<std::function<void()>, StartupFormCount> makers;
  return makers;
}

void MakeStartupForm(TStartupForm form) {
  if (const auto& make = StartupForms()[static_cast<size_t>(form)]) make();
}

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

}  // namespace

void RegisterStartupForm(TStartupForm form, std::function<void()> make) {
  StartupForms()[static_cast<size_t>(form)] = std::move(make);
}

void RegisterPlanningSplash() {
#ifdef VANDREL_FILE_VERSION
  const QString version = QStringLiteral(VANDREL_FILE_VERSION);
#else
  const QString version;
#endif
  SetSplashProgram({LoadResString(SPlanningProductName), version});
}

std::optional<QString> PlanningHandOverText(const QStringList& arguments) {
  if (arguments.isEmpty() || arguments.front().isEmpty()) return std::nullopt;
  return QFileInfo(arguments.front()).absoluteFilePath();
}

std::optional<int64_t> HandOverToPlanningInstance(const QStringList& arguments, bool* taken) {
  const QString className = PlanningWindowClass();
  std::optional<int64_t> result;
  if (const std::optional<QString> text = PlanningHandOverText(arguments); text && FindWindow(className))
    result = SendCopyData(className, cdOpenFile, CopyDataTextBytes(*text));
  const bool activated = ActivateWindow(className);
  if (taken) *taken = result.has_value() || activated;
  return result;
}

bool PlanningFirstInstance(const QStringList& arguments) {
  if (IsFirstInstance(kPlanningTitle)) return true;
  bool taken = false;
  HandOverToPlanningInstance(arguments, &taken);
  if (taken) return false;
  // No running instance took it: the holder is ending (it lets go of its
  // window and its lock together) or still starting (it holds on).
  return IsFirstInstance(kPlanningTitle);
}

TViviraMainForm& StartPlanningProgram(const QStringList& arguments, TPlanningContext& context,
                                      int splashMilliseconds) {
  // Idempotent: the program made it before its application object, and
  // in-process runs of this routine get it here.
  RasterLibraryStartup();
  RegisterPlanningSplash();
  Application->SetTitle(QStringLiteral("Vandrel"));
  TViviraMainForm& main = CreateViviraMainWindow(context);
  // Reachable before the splash: a second instance started meanwhile waits
  // for its answer instead of finding no window.
  main.BindEndpoint();

  auto* splash = new TSplashForm(Application);
  for (size_t i = 0; i < StartupFormCount - 1; ++i) MakeStartupForm(static_cast<TStartupForm>(i));
  splash->Show();
  splash->Panel1->Repaint();
  std::this_thread::sleep_for(std::chrono::milliseconds(splashMilliseconds));
  splash->Hide();
  splash->Free();

  if (StartupForms()[static_cast<size_t>(TStartupForm::NewProjectDialog)])
    MakeStartupForm(TStartupForm::NewProjectDialog);
  else
    context.SetNewProjectDialog(TComponent::Create<TNewProjectPropertyForm>(Application, context));
  if (!arguments.isEmpty() && !arguments.front().isEmpty()) main.SetFileNameOpenProject(arguments.front());
  return main;
}

int RunPlanningProgram(int argc, char** argv, TPlanningContext& context, const TPlanningRunHooks& hooks) {
  const QStringList arguments = ArgumentsOf(argc, argv);
  if (!PlanningFirstInstance(arguments)) return 0;
  TToolkitSession toolkit(argc, argv);
  // The raster library's tables and routine bindings are set up before any of
  // the program's own start-up code, and released after its windows are gone.
  RasterLibraryStartup();
  if (hooks.BeforeApplication) hooks.BeforeApplication();
  {
    TApplication application;
    Application->Initialize();
    // A wait for the other program's answer sees a termination signal: the
    // other program may never answer, and the signal must end this one.
    const TSignalsInAnswerWaits signalsInWaits;
    if (hooks.WithApplication) hooks.WithApplication();
    // What an earlier end on a termination signal kept is noted for this
    // program's next start, or the next open of the project it belongs to.
    KeepSignalNotes(QStringLiteral("Vandrel"));
    TViviraMainForm& main = StartPlanningProgram(arguments, context);
    QTimer::singleShot(0, [&main] { main.TellWhatASignalKept(nullptr); });
    Application->Run();
    // Ending: a start from now on runs on its own instead of handing its
    // project to a program that is going.
    LeaveFirstInstance(kPlanningTitle, [&main] { main.UnbindEndpoint(); });
  }
  if (hooks.AfterApplication) hooks.AfterApplication();
  RasterLibraryShutdown();
  return 0;
}
