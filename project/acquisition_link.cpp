#include "project/acquisition_link.h"

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/program_link.h"
#include "platform/ipc/start_program.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/settings_saver.h"
#include "project/data_file_names.h"

#include <QDir>
#include <QStringList>

#include <optional>
#include <thread>
#include <utility>

namespace {

// The class an older acquisition program answers under; looked for first.
const QString kFirstAcquisitionClass = QStringLiteral("TTalvorn3MainForm");

QStringList AcquisitionClasses() { return {kFirstAcquisitionClass, AcquisitionWindowClass()}; }

QString AcquisitionIniFileName() { return ProgramFolder() + QStringLiteral("talvorn3.ini"); }

// The acquisition program reads the profile kind of a new recording once at
// start, from talvorn3.ini only: 1 is a circle, anything else a line. A file
// that says so already is left as it is. False, with the user told, when the
// kind could not be written.
bool WriteProfileKind(bool circle) {
  TMemIniFile ini(AcquisitionIniFileName());
  const QString general = QStringLiteral("General");
  const QString key = QStringLiteral("TypeProfiles");
  if ((ini.ReadInteger(general, key, 0) == 1) == circle) return true;
  ini.WriteInteger(general, key, circle ? 1 : 0);
  try {
    ini.UpdateFile();
    return true;
  } catch (const std::exception& error) {
    TSettingsSaver::ShowNotSaved(ini.FileName(), error);
    return false;
  }
}

}  // namespace

QString FindAcquisitionWindow() {
  for (const QString& name : AcquisitionClasses())
    if (FindWindow(name)) return name;
  return {};
}

QString AcquisitionRecordingFolder() {
  const TMemIniFile ini(AcquisitionIniFileName());
  const QString stored =
      ini.ReadString(QStringLiteral("General"), QStringLiteral("LastFolder"), QStringLiteral("..\\data\\"));
  if (stored.isEmpty()) return {};
  QString folder = IncludeTrailingPathDelimiter(NativePath(stored));
  if (QDir::isRelativePath(folder)) folder = ProgramFolder() + folder;
  return IncludeTrailingPathDelimiter(CleanFileName(folder));
}

QString AcquisitionProgramFile() { return ProgramFolder() + QStringLiteral("Talvorn3"); }

QStringList AcquisitionOutputLogs() {
  // Named as the programs name their own logs beside them.
  const QString name = QStringLiteral("talvorn3_output.log");
  QStringList places{ProgramFolder() + name};
  for (const QString& folder : FallbackFolders()) places << folder + name;
  return places;
}

bool StartAcquisitionProgram(const QStringList& arguments) {
  const QString program = AcquisitionProgramFile();
  if (StartProgram(program, arguments, AcquisitionOutputLogs())) return true;
  // Ending on a termination signal, the program starts nothing and has
  // nothing to tell.
  if (!TerminationSignalCame()) ShowMessage(Format(LoadResString(SUnableToStart), {program}));
  return false;
}

void StartRecordingInAcquisition(bool circle) {
  const uint64_t code = circle ? cdCreateArcProfile : cdCreateProfile;
  if (const QString window = FindAcquisitionWindow(); !window.isEmpty()) {
    ActivateWindow(window);
    SendCopyData(window, code, {});
    return;
  }
  // A circle recording leaves the key at 1: a line must put it back, or the
  // next line would be recorded as a circle. Started without the right kind,
  // the program would record the other one.
  if (TerminationSignalCame() || !WriteProfileKind(circle)) return;
  StartAcquisitionProgram({QStringLiteral("create")});
}

void OpenInAcquisition(const QString& fileName) {
  const QByteArray text = CopyDataTextBytes(fileName);
  if (FindWindow(kFirstAcquisitionClass)) {
    SendCopyData(kFirstAcquisitionClass, cdReloadFile, text);
    ActivateWindow(kFirstAcquisitionClass);
    return;
  }
  if (FindWindow(AcquisitionWindowClass())) {
    ActivateWindow(AcquisitionWindowClass());
    SendCopyData(AcquisitionWindowClass(), cdReloadFile, text);
    return;
  }
  StartAcquisitionProgram({QStringLiteral("reopen"), fileName});
}

void ReportSavedToAcquisition(const QString& fileName) {
  if (fileName.startsWith(u'_')) return;
  const QString window = FindAcquisitionWindow();
  if (window.isEmpty()) return;
  SendCopyData(window, cdFilesSaved, CopyDataTextBytes(fileName));
}

void SendLanguageToTalvorn3(int32_t lcid) {
  const QByteArray text = CopyDataTextBytes(QString::number(lcid));
  for (const QString& name : AcquisitionClasses())
    if (FindWindow(name)) SendCopyData(name, cdLanguageChanged, text);
}

TResaveOutcome TAcquisitionLink::ResaveWithTools(const QString& fileName, const std::function<bool()>& giveChain) {
  const QString acquisition = AcquisitionWindowClass();
  if (FindAcquisitionWindow().isEmpty()) {
    // A program that did not come up is not started again for every file of
    // the same run: it was reported once, the rest of the run goes on without.
    if (gaveUp_) return roNotAnswered;
    if (!StartAcquisitionProgram({QStringLiteral("open"), QString()})) {
      gaveUp_ = true;
      return roNotAnswered;
    }
    // The program needs a while before its window answers; until then the
    // planning program keeps serving its own messages.
    const auto deadline = std::chrono::steady_clock::now() + StartPatience;
    while (!FindWindow(acquisition)) {
      if (Application && Application->TakePendingTerminationSignal()) return roEnding;
      if (std::chrono::steady_clock::now() >= deadline) {
        ShowMessage(Format(LoadResString(SAcquisitionNotAnswering), {AcquisitionProgramFile()}));
        gaveUp_ = true;
        return roNotAnswered;
      }
      if (Application) Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!FindWindow(acquisition)) return roNotAnswered;
  if (Application && Application->TakePendingTerminationSignal()) return roEnding;
  ActivateWindow(acquisition);
  // The program works on the file for a while: this one's windows paint and
  // its commands are taken meanwhile, a termination signal among them, after
  // which the answer is waited for a little longer at most.
  std::optional<std::chrono::steady_clock::time_point> giveUpAt;
  const auto serve = [&giveUpAt] {
    if (!Application) return true;
    Application->ProcessMessages();
    if (!Application->TakePendingTerminationSignal()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (!giveUpAt) giveUpAt = now + AnswerGraceAtSignal;
    return now < *giveUpAt;
  };
  struct TServing {
    TAcquisitionLink& link;
    ~TServing() {
      link.resaving_.clear();
      link.giveChain_ = nullptr;
    }
  } serving{*this};
  resaving_ = fileName;
  giveChain_ = &giveChain;
  const std::optional<int64_t> answer =
      SendCopyData(acquisition, cdReloadSaveClose, CopyDataTextBytes(fileName), serve);
  if (!answer) return Application && Application->EndingForSignal() ? roEnding : roNotAnswered;
  switch (*answer) {
    case static_cast<int64_t>(cdReloadSaveClose): return roResaved;
    case ResaveWindowKept: return roWindowKept;
    case ResaveChainKept: return roChainKept;
    case ResaveNotReadWhole: return roNotReadWhole;
    case ResaveNotWritten: return roNotWritten;
    case ResaveEnding: return roEnding;
    default: return roNotDone;
  }
}

int64_t TAcquisitionLink::ChainAsked(const QString& fileName) {
  // Only the file this program's re-save names gets its chain, once.
  if (!giveChain_ || resaving_.isEmpty() || !SameDataFile(resaving_, fileName)) return ChainForResaveKept;
  const std::function<bool()>* give = std::exchange(giveChain_, nullptr);
  return (*give && (*give)()) ? static_cast<int64_t>(cdChainForResave) : ChainForResaveKept;
}
