// The main window's side of the command line and of the program link: opening
// the profile a command line or another process names.

#include "acquisition/main_form.h"

#include "acquisition/command_line.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"
#include "radargram/view2d_form.h"

RESOURCESTRING(SCommandLineFileNotOpened,
               "%s is not opened: a file named on the command line is opened only when its name ends in "
               "\".dezo\" or \".frn\", in lower case.");
RESOURCESTRING(SHandedOverFileNotOpened,
               "%s is not opened: only a profile whose name ends in \".dezo\" or \".frn\" is opened.");

TView2DForm* DUvova3DuruZuza::NewView2DForm() { return TComponent::Create<TView2DForm>(this, Shell()); }

void DUvova3DuruZuza::OpenFile(const QStringList& arguments) {
  const TCommandLineFile file = CommandLineFile(arguments);
  // A name the program does not open is told, never passed over in silence:
  // the user (or the planning program's user) would wait for a window that
  // does not come.
  if (!file.FileName.isEmpty() && !IsCommandLineWord(file.FileName) &&
      !IsCommandLineProfile(file.FileName, file.Mark))
    MessageDlg(Format(LoadResString(file.Mark == 0 ? SCommandLineFileNotOpened : SHandedOverFileNotOpened),
                      {file.FileName}),
               mtWarning, TMsgDlgButtons{mbOK}, 0);
  if (IsCommandLineProfile(file.FileName, file.Mark) && !ActivateWindowOfFile(file.FileName)) {
    SetNewViewChannalCount(kChannelSlots);
    flNewCreate_ = false;
    TView2DForm* window = NewView2DForm();
    Updatemenu();
    // Opening processes messages: the window may be closed meanwhile.
    const std::shared_ptr<const bool> alive = window->WindowAlive();
    window->ReadFromFile(file.FileName);
    if (*alive && FreeUnreadWindow(window)) {
      Updatemenu();
      return;
    }
    Updatemenu();
    Settings.LastFolder = ExtractFilePath(file.FileName);
    if (*alive) window->RunPostProcess(nullptr);
    if (*alive && window->TopoCorrectionShown()) window->GetIdentForTopoCor(false);
  }
  if (file.Mark == 0) return;
  const std::vector<TView2DForm*> windows = RadargramWindows();
  if (windows.empty()) return;
  TView2DForm* active = ActiveRadargramWindow();
  (active ? active : windows.back())->SetCopydataMark(file.Mark);
}

bool DUvova3DuruZuza::BindEndpoint() {
  auto endpoint = std::make_unique<TIpcEndpoint>(WindowClassName());
  endpoint->OnCopyData = [this](uint64_t code, const QByteArray& bytes) { return WMCopyData(code, bytes); };
  endpoint->OnActivate = [this] { ActivateFromLink(); };
  if (!endpoint->Bind()) return false;
  endpoint_ = std::move(endpoint);
  return true;
}

void DUvova3DuruZuza::UnbindEndpoint() { endpoint_.reset(); }

void DUvova3DuruZuza::ActivateFromLink() {
  // Showing a shown window raises it.
  Show();
  SetFocus();
}
