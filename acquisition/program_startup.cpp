#include "acquisition/program_startup.h"

#include "acquisition/command_line.h"
#include "acquisition/instance_handover.h"
#include "acquisition/main_form.h"
#include "acquisition/settings_form.h"
#include "platform/ipc/one_instance.h"
#include "platform/ui/application.h"
#include "radar/online_background_removal_form.h"
#include "radar/online_gain_form.h"
#include "radar/online_stages.h"
#include "radar/online_wavelet_form.h"
#include "radargram/view2d_form.h"
#include "shell/splash_form.h"
#include "raster/raster_library.h"

#include <filesystem>
#include <system_error>

namespace {

const QString kCreate = QStringLiteral("create");

// The running executable, as the application object will name it.
QString ExecutableFile(const char* argv0) {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? QString::fromLocal8Bit(argv0) : QString::fromStdString(path.string());
}

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// The dialogs the program keeps for its whole run, created hidden and owned by
// the application. The processing tools' dialogs are not among them: each tool
// makes its dialog when it is opened and frees it when it closes.
void CreateLongLivedDialogs() {
  TSettingsForm* settings = nullptr;
  Application->CreateForm(settings);
  TOnlineTVGCForm* gain = nullptr;
  Application->CreateForm(gain);
  TOnlineWindowedBackgroundRemovalForm* backgroundRemoval = nullptr;
  Application->CreateForm(backgroundRemoval);
  TOnlineWaveletForm* wavelet = nullptr;
  Application->CreateForm(wavelet);
}

}  // namespace

void RegisterAcquisitionSplash() {
#ifdef TALVORN3_FILE_VERSION
  const QString version = QStringLiteral(TALVORN3_FILE_VERSION);
#else
  const QString version;
#endif
  SetSplashProgram({LoadResString(SProductName), version});
}

bool AcquisitionFirstInstance(const QString& executablePath, const QStringList& arguments) {
  const QString title = TApplication::DefaultTitle(executablePath);
  if (IsFirstInstance(title)) return true;
  bool taken = false;
  HandOverToRunningInstance(arguments, &taken);
  if (taken) return false;
  // No running instance took it: the holder is ending, and lets go of its
  // window and its lock together (LeaveFirstInstance), or is still starting
  // and holds on. Once it let go this start is the first and runs on its own.
  return IsFirstInstance(title);
}

void StartAcquisitionProgram(const QStringList& arguments, int splashMilliseconds) {
  // The start-up is idempotent: the program made it before its application
  // object, and in-process runs of this routine get it here. The processing
  // tools are the program's main's to register.
  RasterLibraryStartup();
  // Every channel the program makes carries its online stages.
  RegisterOnlineStages();
  RegisterAcquisitionSplash();
  Application->CreateForm(MainWindow);
  // Reachable before the splash: a second instance started meanwhile waits
  // for its answer instead of finding no window.
  MainWindow->BindEndpoint();
  MainWindow->SetCaption(LoadResString(SQelGroundPenetratingRadar));
  CreateLongLivedDialogs();
  MainWindow->SetFocus();
  Application->SetTitle(QStringLiteral("Talvorn"));

  ShowSplash(splashMilliseconds);

  const QString& first = arguments.isEmpty() ? QString() : arguments.front();
  if (first.isEmpty()) return;
  if (first != kCreate) {
    // The profile is laid out and drawn for the window the user will see, as
    // File > Open does: a hidden main window has no size to draw it in yet.
    if (Application->ShowMainForm()) MainWindow->Show();
    MainWindow->OpenFile(arguments);
    return;
  }
  // A recording window the planning program asked for: its save is reported
  // back, and the window closes after the user saves it.
  MainWindow->CreateActionExecute();
  if (TView2DForm* window = MainWindow->ActiveRadargramWindow()) window->SetCopydataMark(MarkCreated);
}

int RunAcquisitionProgram(int argc, char** argv) {
  const QStringList arguments = ArgumentsOf(argc, argv);
  const QString executable = ExecutableFile(argc > 0 ? argv[0] : "");
  if (!AcquisitionFirstInstance(executable, arguments)) return 0;
  TToolkitSession toolkit(argc, argv);
  // The raster library's tables and routine bindings are set up before any of
  // the program's own start-up code, and released after its windows are gone.
  RasterLibraryStartup();
  {
    TApplication application;
    Application->Initialize();
    StartAcquisitionProgram(arguments);
    Application->Run();
    // Ending: a start from now on runs on its own instead of handing its
    // files to a program that is going.
    LeaveFirstInstance(TApplication::DefaultTitle(executable), [] {
      if (MainWindow) MainWindow->UnbindEndpoint();
    });
  }
  UnregisterOnlineStages();
  RasterLibraryShutdown();
  return 0;
}
