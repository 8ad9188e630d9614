// The radargram window's file names (a new recording's, the caption's, an
// export's) and the packing of a finished recording into the channels' blocks.

#include "radargram/view2d_form.h"

#include "platform/rtl/file_guard.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "profiledata/channel_store.h"
#include "profiledata/files_not_named.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radargram/profile_names.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <new>

void TView2DForm::CreateNewFileName() {
  IRadargramFilesShell& files = *shell_.Files;
  const QString name = NewRecordFileName(files.LastFolder(), filePrefix_, fileCount_);
  for (T2Dview* store : View2D_)
    if (store) store->Settings()->SetFileName(name);
  if (View2D_[0]) files.SetLastFile(ExtractFileName(View2D_[0]->Settings()->GetFileName()));
}

void TView2DForm::GetCaptionFromView2D_0() {
  const T2Dview* first = View2D_[0];
  if (!first) return;
  const bool container = channels_.CountChannalVisible != 1 || IsMultiChannelGPRDevice(file_.TypeGPRDevice);
  SetCaption(CaptionFromFileName(first->Settings()->GetFileName(), container));
}

bool TView2DForm::isPresentFileIndex(const QString& S, const QStringList& companionExtensions) {
  QStringList others;
  bool named = false;
  for (const QString& name : ExportFileNames(S, channels_.CountChannalView, channels_.NumChartSizeToWindow)) {
    if (name == S)
      named = true;
    else
      others << name;
    // A file's companion under its own name (an export named "x.gps") is
    // that file, asked about once, as the file.
    for (const QString& extension : companionExtensions)
      if (const QString companion = ChangeFileExt(name, extension); companion != name) others << companion;
  }
  // The name chosen is asked about as the save dialog would have; the export
  // does not let the dialog ask, as it writes other names for several channels.
  // The default keeps the file; Yes lets this export replace it as it is now.
  if (named && FileExists(S)) {
    // A file read only in part is never replaced: refused at once, not after a Yes.
    if (FileHeldInPart(S)) {
      MessageDlg(Format(LoadResString(SFileRefusedInPart), {S}), mtError, TMsgDlgButtons{mbOK}, 0);
      return false;
    }
    if (MessageDlg(Format(LoadResString(SFileAlreadyExistsReplace), {S}), mtConfirmation, mbYesNo, 0, mbNo) != mrYes)
      return false;
    NoteReplaceConfirmed(S);
  }
  return MayReplaceFilesNotNamed(S, FilesInTheWay(others, [this](const QString& f) { return OwnsFile(f); }));
}

bool TView2DForm::OwnsFile(const QString& fileName) const {
  if (file_.KnownFiles.Knows(fileName)) return true;
  if (!chainState_.UnreadSideFile.isEmpty() &&
      QDir::cleanPath(QFileInfo(chainState_.UnreadSideFile).absoluteFilePath()) ==
          QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()))
    return true;
  return std::any_of(View2D_.begin(), View2D_.end(),
                     [&](const T2Dview* store) { return store && store->FileStamp.Knows(fileName); });
}

std::vector<int> TView2DForm::PackRecordedTraces() {
  std::vector<int> failed;
  for (int i = 0; i < kChannelSlots; ++i) {
    T2Dview* store = View2D_[static_cast<size_t>(i)];
    // Data read from a file are in the blocks already and have no buffers to
    // pack: packing would leave zeros in their place.
    if (!store || store->NumTraces() <= 0 || store->IndexTraces.Count() == 0) continue;
    try {
      store->PackTraces();
    } catch (const std::bad_alloc&) {
      failed.push_back(i);
    }
  }
  // Reported after the loop, so that a slow answer holds up no channel.
  for (int channel : failed) ShowMessage(Format(LoadResString(SChannelNotPacked), {channel}));
  return failed;
}
