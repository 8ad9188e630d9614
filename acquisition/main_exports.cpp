// The main window's Export and Import commands: the active radargram window's
// channels as SEG-Y files, text files (each with its ".gps" companion) or
// bitmaps, and a SEG-Y file imported into a new recording window. The writing
// itself is in channel_export.h.

#include "acquisition/main_form.h"

#include "acquisition/channel_export.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/chain_runner.h"
#include "radargram/profile_names.h"
#include "radargram/view2d_form.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

RESOURCESTRING(SSaveAsSegYFile, "Save as SEG-Y File");
RESOURCESTRING(SSaveAsTextFile, "Save as Text File");
RESOURCESTRING(SSaveAsBitmapFile, "Save as Bitmap File");
RESOURCESTRING(SOpenSegYFile, "Open SEG-Y File");

namespace {

// A dialog's filter, default extension, title and options, put back when a
// command ends.
class TDialogSettingsKeeper {
public:
  explicit TDialogSettingsKeeper(TOpenDialog& dialog)
      : dialog_(dialog),
        filter_(dialog.Filter()),
        defaultExt_(dialog.DefaultExt()),
        title_(dialog.Title()),
        options_(dialog.Options()) {}
  ~TDialogSettingsKeeper() {
    dialog_.SetFilter(filter_);
    dialog_.SetDefaultExt(defaultExt_);
    dialog_.SetTitle(title_);
    dialog_.SetOptions(options_);
  }
  TDialogSettingsKeeper(const TDialogSettingsKeeper&) = delete;
  TDialogSettingsKeeper& operator=(const TDialogSettingsKeeper&) = delete;

private:
  TOpenDialog& dialog_;
  QString filter_, defaultExt_, title_;
  TOpenOptions options_;
};

// The dialog starts in the folder of the window's caption and proposes its
// name with the command's extension.
void ProposeFromCaption(TOpenDialog& dialog, const QString& caption, const QString& extension) {
  dialog.SetInitialDir(ExtractFilePath(caption));
  dialog.SetFileName(ChangeFileExt(ExtractFileName(caption), extension));
}

// Told in a box; after a termination signal that came while the export wrote
// (one that waited for a pipe's reader until the signal ended the wait),
// nobody may be there to read a box: it is told on the standard error, and
// the program goes on to end.
void ReportFailure(const QString& error) {
  if (Application) Application->TakePendingTerminationSignal();
  MessageDlg(error, mtError, TMsgDlgButtons{mbOK}, 0);
}

}  // namespace

// No chain starts while an export writes what the window holds: the text
// export serves the messages between its traces, and a run started there
// would change the samples under the write (or move them). A run asked for
// meanwhile comes once the write has ended, and so does a close, the exit or
// another command given meanwhile, which wait for it as for a run.
class DUvova3DuruZuza::TRunsHeld {
public:
  explicit TRunsHeld(DUvova3DuruZuza& main) : main_(main) {}
  ~TRunsHeld() {
    running_.reset();
    batch_.reset();
    main_.PostGiveWaitingCommands();
  }
  TRunsHeld(const TRunsHeld&) = delete;
  TRunsHeld& operator=(const TRunsHeld&) = delete;

private:
  DUvova3DuruZuza& main_;
  // The runs asked for meanwhile are carried out when the batch ends.
  std::optional<TChainRunner::TBatchScope> batch_{std::in_place};
  std::optional<TChainRunner::TRunScope> running_{std::in_place};
};

TSaveDialog* DUvova3DuruZuza::SaveDialog() {
  if (!saveDialog_) saveDialog_ = TComponent::Create<TSaveDialog>(this);
  return saveDialog_;
}

TOpenDialog* DUvova3DuruZuza::OpenDialog() {
  if (!openDialog_) openDialog_ = TComponent::Create<TOpenDialog>(this);
  return openDialog_;
}

TSaveDialog* DUvova3DuruZuza::SavePictureDialog() {
  if (!savePictureDialog_) savePictureDialog_ = TComponent::Create<TSaveDialog>(this);
  return savePictureDialog_;
}

void DUvova3DuruZuza::ToSEGYExportViewMenuClick() { ExportActiveWindow(TExportKind::SegY); }

void DUvova3DuruZuza::ToMatExportViewMenuClick() { ExportActiveWindow(TExportKind::Text); }

void DUvova3DuruZuza::ToBMPExportViewMenuClick() { ExportActiveWindow(TExportKind::Bitmap); }

void DUvova3DuruZuza::ExportActiveWindow(TExportKind kind) {
  if (TView2DForm* window = ActiveRadargramWindow()) ExportWindow(*window, kind);
}

void DUvova3DuruZuza::ExportWindow(TView2DForm& window, TExportKind kind) {
  // Given while a run or a topographic correction is on (their messages are
  // served), the samples and pictures are partly processed: the export waits
  // for the end, its dialog with it.
  if (window.WorkRuns()) {
    WaitForWork({TWaitingKind::Export, &window, kind});
    return;
  }
  if (kind == TExportKind::Bitmap) {
    ExportBitmap(window);
  } else {
    ExportSamples(&window, kind);
  }
}

void DUvova3DuruZuza::ExportSamples(TView2DForm* window, TExportKind kind) {
  // The processed samples exist once channel 0 was painted.
  if (window->IsFirstPaintAfterOpen()) window->Paint2D(0);
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  const bool segy = kind == TExportKind::SegY;
  const QString extension = segy ? QStringLiteral(".seg") : QStringLiteral(".dat");
  TSaveDialog& dialog = *SaveDialog();
  QString chosen;
  {
    const TDialogSettingsKeeper keep(dialog);
    dialog.SetFilter(segy ? QStringLiteral("SEG-Y files (*.seg)|*.seg") : QStringLiteral("Text files (*.dat)|*.dat"));
    dialog.SetDefaultExt(extension);
    dialog.SetTitle(LoadResString(segy ? SSaveAsSegYFile : SSaveAsTextFile));
    // The window asks about every file the export writes (one per channel):
    // the dialog's own question about the name typed would be a second one.
    dialog.SetOptions(dialog.Options() - TOpenOptions{ofOverwritePrompt});
    ProposeFromCaption(dialog, window->Caption(), extension);
    if (!dialog.Execute()) return;
    chosen = dialog.FileName();
  }
  // The dialog served the messages: the window may have gone.
  if (!*alive || !window->isPresentFileIndex(chosen, {QStringLiteral(".gps")}) || !*alive) return;

  const std::vector<QString> targets = ExportFileNames(chosen, window->ChannelViewCount(), window->ChannelShownAlone());
  const TRunsHeld held(*this);
  size_t next = 0;
  for (int i = 0; i < window->ChannelViewCount() && next < targets.size(); ++i) {
    if (window->ChannelShownAlone() >= 0 && window->ChannelShownAlone() != i) continue;
    const QString& target = targets[next++];
    T2Dview* store = window->GetView2DByIndx(i);
    if (!store) continue;
    const TExportChannel channel = ExportChannelOf(*store);
    QString error = segy ? SegYRefusal(channel) : QString();
    const auto serve = [] {
      if (Application) Application->ProcessMessages();
    };
    // The file and its companion go in place together, or neither does.
    const bool written =
        error.isEmpty() &&
        WriteExportFiles({{target,
                           [&](QFile& file) {
                             return segy ? WriteSegYBytes(channel, file) : WriteTextExportBytes(channel, file, serve);
                           }},
                          {ChangeFileExt(target, QStringLiteral(".gps")),
                           [&](QFile& file) { return WriteGpsCompanionBytes(channel, file); }}},
                         &error);
    // The message loop ran: the window may have gone.
    if (written && *alive) {
      window->TakeOwnFile(target);
      window->TakeOwnFile(ChangeFileExt(target, QStringLiteral(".gps")));
    }
    if (!written) {
      ReportFailure(error);
      return;
    }
    if (!*alive) return;
  }
}

void DUvova3DuruZuza::ExportBitmap(TView2DForm& window) {
  TSaveDialog& dialog = *SavePictureDialog();
  dialog.SetFilter(QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
  dialog.SetDefaultExt(QStringLiteral(".bmp"));
  dialog.SetTitle(LoadResString(SSaveAsBitmapFile));
  // The window asks about every file the export writes (one per channel), the
  // name chosen among them: the dialog asking too would ask twice.
  dialog.SetOptions(dialog.Options() - TOpenOptions{ofOverwritePrompt});
  ProposeFromCaption(dialog, window.Caption(), QStringLiteral(".bmp"));
  // The dialog serves the messages: the window may go meanwhile.
  const std::shared_ptr<const bool> alive = window.WindowAlive();
  if (dialog.Execute() && *alive && window.isPresentFileIndex(dialog.FileName()) && *alive) {
    const TRunsHeld held(*this);
    window.SaveToBmp(dialog.FileName());
  }
  dialog.SetFileName(QString());
}

bool DUvova3DuruZuza::ImportSegY() {
  if (RecordingRefusesFileCommands()) return false;
  TOpenDialog& dialog = *OpenDialog();
  QString fileName;
  {
    const TDialogSettingsKeeper keep(dialog);
    dialog.SetFilter(QStringLiteral("SEG-Y files (*.*)|*.*"));
    dialog.SetDefaultExt(QStringLiteral("*.*"));
    dialog.SetTitle(LoadResString(SOpenSegYFile));
    dialog.SetFileName(QString());
    // Imports come from where the data are, not from the program folder.
    dialog.SetInitialDir(LastFolder());
    if (!dialog.Execute()) return false;
    fileName = dialog.FileName();
  }
  GlobalTypeProfiles_ = tpLinear;
  // The import goes only into the window the Create command makes: when that
  // stops (the last recording kept unsaved) no other window is written over.
  std::vector<std::pair<TView2DForm*, std::shared_ptr<const bool>>> before;
  for (TView2DForm* existing : RadargramWindows()) before.emplace_back(existing, existing->WindowAlive());
  // A file that gives no profile takes no number of the new files.
  const int32_t countBefore = Settings.CountFiles;
  CreateActionExecute();
  TView2DForm* window = ActiveRadargramWindow();
  const bool created = window && std::none_of(before.begin(), before.end(), [window](const auto& old) {
                         return old.first == window && *old.second;
                       });
  T2Dview* first = created ? window->GetView2DByIndx(0) : nullptr;
  if (!first) return false;
  window->ShowOneChannel();
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  const bool imported = first->Settings()->ImportFromSEGA(fileName);
  if (!*alive) return imported;
  // A file that gave no traces leaves no empty window behind (it would count as
  // an opened profile).
  if (!imported && FreeUnreadWindow(window)) {
    Settings.CountFiles = countBefore;
    Updatemenu();
    UpdateInterface();
    return false;
  }
  first->WasOpen = true;
  first->Settings()->SetWasOpen(true);
  const bool track = first->Settings()->NMEIStrings.size() >= 2;
  window->SetDistanceMenuChecked(!track);
  window->SetTracesMenuChecked(track);
  window->FilValueList(0);
  window->SetFirstPaintAfterOpen(true);
  window->ZoomAt(1000);
  window->Paint2D(0);
  window->PaintAllScreen();
  window->SetProp11Down();
  window->SetPropButtonAsProportional();
  window->GPSarrayToMetres();
  // An imported profile records nothing: Run and the radar settings follow it.
  Updatemenu();
  return imported;
}
