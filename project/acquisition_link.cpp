#include "project/acquisition_link.h"

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/program_link.h"
#include "platform/ipc/start_program.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/settings_saver.h"

#include <QDir>
#include <QStringList>

#include <thread>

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
  ShowMessage(Format(LoadResString(SUnableToStart), {program}));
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
  if (!WriteProfileKind(circle)) return;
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

bool TAcquisitionLink::ResaveWithTools(const QString& fileName) {
  const QString acquisition = AcquisitionWindowClass();
  if (FindAcquisitionWindow().isEmpty()) {
    // A program that did not come up is not started again for every file of
    // the same run: it was reported once, the rest of the run goes on without.
    if (gaveUp_) return false;
    if (!StartAcquisitionProgram({QStringLiteral("open"), QString()})) {
      gaveUp_ = true;
      return false;
    }
    // The program needs a while before its window answers; until then the
    // planning program keeps serving its own messages.
    const auto deadline = std::chrono::steady_clock::now() + StartPatience;
    while (!FindWindow(acquisition)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ShowMessage(Format(LoadResString(SAcquisitionNotAnswering), {AcquisitionProgramFile()}));
        gaveUp_ = true;
        return false;
      }
      if (Application) Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!FindWindow(acquisition)) return false;
  ActivateWindow(acquisition);
  return SendCopyData(acquisition, cdReloadSaveClose, CopyDataTextBytes(fileName)) ==
         static_cast<int64_t>(cdReloadSaveClose);
}
