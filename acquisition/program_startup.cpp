#include "acquisition/program_startup.h"

#include "acquisition/command_line.h"
#include "acquisition/instance_handover.h"
#include "acquisition/main_form.h"
#include "acquisition/settings_form.h"
#include "platform/ipc/one_instance.h"
#include "platform/ipc/program_link.h"
#include "platform/ui/application.h"
#include "platform/ui/kept_recordings.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/termination_signals.h"
#include "radar/online_background_removal_form.h"
#include "radar/online_gain_form.h"
#include "radar/online_stages.h"
#include "radar/online_wavelet_form.h"
#include "radargram/view2d_form.h"
#include "shell/answer_wait_signals.h"
#include "shell/splash_form.h"
#include "raster/raster_library.h"

#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <system_error>

RESOURCESTRING(SKeptAtSignalCaption, "Kept at a termination signal");
RESOURCESTRING(SKeptAtSignalIntro, "When Talvorn3 last ended on a termination signal, it kept its work:");
RESOURCESTRING(SKeptRecordingInNoProject,
               "The recording %s was asked for by Vandrel, which did not take it back: it is in no project.");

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

void TellWhatASignalKept() {
  const std::vector<TKeptNote> notes = ReadKeptNotes();
  const QString program = SignalNotesProgram();
  // A recording the planning program asked for is its own to tell when it
  // noted a request that the recording answers (at its next open of that
  // project); here the profile's write is told all the same.
  std::vector<bool> claimed(notes.size(), false);
  for (const auto& [request, answer] : PairKeptRecordings(notes)) claimed[answer] = true;
  std::vector<TKeptNote> told;
  QStringList lines;
  for (size_t i = 0; i < notes.size(); ++i) {
    const TKeptNote& note = notes[i];
    if (note.Program != program) continue;
    if (note.Kind == knToldAtSignal) {
      lines << note.Text;
      told.push_back(note);
    } else if (note.Kind == knRecordingNotTaken && !claimed[i]) {
      lines << Format(LoadResString(SKeptRecordingInNoProject), {note.Subject});
      told.push_back(note);
    }
  }
  if (lines.isEmpty()) return;
  const QString text = LoadResString(SKeptAtSignalIntro) + QStringLiteral("\n\n") + lines.join(u'\n');
  // The log keeps what the box says.
  for (const QString& line : lines) TellUnattended(line);
  MessageBox(text, LoadResString(SKeptAtSignalCaption), MB_OK | MB_ICONINFORMATION);
  // Told once: the notes go, whatever was noted meanwhile stays.
  TakeKeptNotes(told);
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
    // A wait for the other program's answer sees a termination signal: the
    // other program may never answer, and the signal must end this one.
    const TSignalsInAnswerWaits signalsInWaits;
    // What an earlier end on a termination signal kept is noted for this
    // program's next start, and told once its window is up.
    KeepSignalNotes(QStringLiteral("Talvorn3"));
    StartAcquisitionProgram(arguments);
    QTimer::singleShot(0, [] { TellWhatASignalKept(); });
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
