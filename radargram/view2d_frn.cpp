// The radargram window's multi-channel container: the data container (".frn"),
// the settings containers ("bstt", "dstt", ".bstt" presets), the container in a
// radar's ".trc" backup, the alignment of the channels to the master before a
// container is written, and the window's default settings files. The header
// layout is profiledata/frn_header.h; each channel record is its store's.

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/image.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/record_messages.h"
#include "platform/rtl/replacing_file.h"
#include "profiledata/setting_data.h"
#include "profiledata/unsaved_changes.h"
#include "radargram/view2d_form.h"

#include <algorithm>
#include <exception>
#include <tuple>

// A container of more channels than a window has slots: the file, its
// channels, the slots.
RESOURCESTRING(SFrnMoreChannelsThanWindow,
               "File \"%s\" holds %d channels, and a window shows the first %d: the file is not saved over, so "
               "that the others are kept.");

namespace {

// The settings a data container must hold alike in every channel of a type-1
// device box.
auto AlignedSettings(const TSettingData& s) {
  return std::make_tuple(s.GetSpanIndex(), s.GetSpanWidth(), s.GetSpanDepth(), s.GetSpeedLight(), s.GetOverStep(),
                         s.GetWasFlip(), s.GetWheelStep(), s.GetWheelMult(), s.GetStacking(), s.GetLongTrace(),
                         s.GetDirection());
}

// What writing records changes in a channel, to put back when the file is not
// written (or, for settings, because a settings file is no save of the channel).
struct TChannelWriteState {
  T2Dview* View = nullptr;
  TSettingData::TRecordWriteState Settings;
  bool NeedForSave = false;
};

std::vector<TChannelWriteState> WriteStates(const std::array<T2Dview*, kChannelSlots>& views) {
  std::vector<TChannelWriteState> states;
  for (T2Dview* view : views)
    if (view) states.push_back({view, view->Settings()->RecordWriteState(), view->GetNeedForSave()});
  return states;
}

void RestoreWriteStates(const std::vector<TChannelWriteState>& states, bool storeFlags) {
  for (const TChannelWriteState& state : states) {
    state.View->Settings()->RestoreRecordWriteState(state.Settings);
    // The store's own flag takes the store's whole state: nothing is lost.
    if (storeFlags) state.View->SetNeedForSave(state.NeedForSave);
  }
}

}  // namespace

// ---- Header fields ---------------------------------------------------------------------

TFrnWindowFields TView2DForm::FrnFields() const {
  TFrnWindowFields fields;
  fields.CountChannalView = channels_.CountChannalView;
  fields.MasterChannal = channels_.MasterChannal;
  fields.DeviceX = deviceX_;
  fields.DeviceY = deviceY_;
  fields.DeviceZ = deviceZ_;
  fields.TypeGPRDevice = file_.TypeGPRDevice;
  fields.SerNumDevice = file_.SerNumDevice;
  fields.TypeProfiles = file_.TypeProfiles;
  return fields;
}

void TView2DForm::SetFrnFields(const TFrnWindowFields& fields) {
  channels_.CountChannalView = fields.CountChannalView;
  channels_.MasterChannal = fields.MasterChannal;
  SetDeviceOffsets(fields.DeviceX, fields.DeviceY, fields.DeviceZ);
  file_.TypeGPRDevice = fields.TypeGPRDevice;
  file_.SerNumDevice = fields.SerNumDevice;
  file_.TypeProfiles = fields.TypeProfiles;
}

// ---- Channels ------------------------------------------------------------------------------

namespace {
std::array<std::optional<int64_t>, frn_container::SlotCount> TracesBySlot(
    const std::array<T2Dview*, kChannelSlots>& views) {
  std::array<std::optional<int64_t>, frn_container::SlotCount> traces;
  for (size_t i = 0; i < traces.size(); ++i)
    if (views[i]) traces[i] = views[i]->NumTraces();
  return traces;
}
}  // namespace

int TView2DForm::GetCountChannalWithData() const { return CountFrnDataChannels(TracesBySlot(View2D_)).Count; }

int TView2DForm::GetCountChannalInReadFileFRN(const QString& FileName) const { return FrnChannelCountOfFile(FileName); }

bool TView2DForm::isSettingsAllChannalsNoEqual() const {
  const int n = GetCountChannalWithData();
  if (channels_.MasterChannal >= n || !isType1GPRDevice(file_.TypeGPRDevice)) return false;
  const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  if (!master) return false;
  const auto wanted = AlignedSettings(*master->Settings());
  for (int i = 0; i < n; ++i) {
    const T2Dview* view = GetView2DByIndx(i);
    if (i == channels_.MasterChannal || !view) continue;
    if (AlignedSettings(*view->Settings()) != wanted) return true;
  }
  return false;
}

void TView2DForm::NormalizeNotEqualChannal(const QString& FileName) {
  T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  if (!master) return;
  const TSettingData& m = *master->Settings();
  if (!FileName.isEmpty()) master->Settings()->SetFileName(FileName);
  for (int i = 0; i < kChannelSlots; ++i) {
    T2Dview* view = View2D_[static_cast<size_t>(i)];
    if (!view) continue;
    TSettingData& s = *view->Settings();
    if (!s.GetSettingRadar() && shell_.Radars) {
      // The lookup answers nothing while the main window re-checks a device.
      IRadargramRadarsShell& radars = *shell_.Radars;
      const bool checking = radars.isCheckDeviceRunned();
      radars.SetCheckDeviceRunned(false);
      ISettingsRadar* radar = radars.GetRadarByIndex(i);
      radars.SetCheckDeviceRunned(checking);
      s.SetSettingRadar(radar);
    }
    if (view != master) {
      s.SetSpeedLight(m.GetSpeedLight());
      s.SetSpanIndex(m.GetSpanIndex());
      s.SetOverStep(m.GetOverStep());
      s.SetStacking(m.GetStacking());
      s.SetAdvanceStacking(m.GetAdvanceStacking());
      s.SetTopoType(m.GetTopoType());
      s.SteckingArray = m.SteckingArray;
      s.SetWheelMult(m.GetWheelMult());
      s.SetDirection(m.GetDirection());
      s.SetRunMode(m.GetRunMode());
      s.SetComments(m.GetComments());
      s.SetWheelStep(m.GetWheelStep());
      s.SetStackingCurve(m.GetStackingCurve());
      s.SetStackingVolume(m.GetStackingVolume());
      s.SetFileName(m.GetFileName());
    }
    s.InitSettingsByRadar();
  }
}

// ---- Data container --------------------------------------------------------------------

bool TView2DForm::WriteToFileToFRNChannals(const QString& FileName) {
  // Another program saved the container since a channel was read from it or
  // written to it: not written over unasked.
  const bool changedOnDisk = std::any_of(View2D_.begin(), View2D_.end(), [&](const T2Dview* view) {
    return view && view->FileStamp.ChangedOnDisk(FileName);
  });
  if (changedOnDisk && !MayWriteOverChangedFile(FileName)) return false;
  if (isSettingsAllChannalsNoEqual()) NormalizeNotEqualChannal(QString());
  TFrnWindowFields fields = FrnFields();
  T2Dview* master = channels_.MasterChannal >= 0 ? GetView2DByIndx(channels_.MasterChannal) : nullptr;
  PrepareFrnNmea(master ? &master->Settings()->NMEIStrings : nullptr, fields);
  SetFrnFields(fields);

  const TFrnDataChannels channels = CountFrnDataChannels(TracesBySlot(View2D_));
  const QString comment = View2D_[0] ? View2D_[0]->Settings()->GetComments() : QString();
  const std::vector<TChannelWriteState> before = WriteStates(View2D_);
  const bool hadFile = FileExists(FileName);
  try {
    WriteFileReplacing(FileName, [&](TStream& stream) {
      WriteFrnDataHeader(stream, fields, channels.Count, comment);
      for (int i = 0; i < channels.Count; ++i)
        if (T2Dview* view = View2D_[static_cast<size_t>(i)]) view->WriteToFileToStream(FileName, stream, stream.Position());
      FinishFrnDataContainer(stream, 0);
    });
  } catch (const std::exception& error) {
    RestoreWriteStates(before, /*storeFlags=*/true);
    ReportFileNotWritten(FileName, hadFile, error);
    return false;
  }
  for (int i = 0; i < channels.Count; ++i)
    if (T2Dview* view = View2D_[static_cast<size_t>(i)]) view->TookFile(FileName);
  if (!channels.LeftOut.empty()) {
    QStringList names;
    for (int slot : channels.LeftOut) names.push_back(QStringLiteral("#") + QString::number(slot));
    MessageDlg(Format(LoadResString(SFrnChannelsNotSaved), {names.join(QStringLiteral(", ")), FileName}), mtWarning,
               TMsgDlgButtons{mbOK}, 0);
  }
  return true;
}

// ---- Reading -------------------------------------------------------------------------------

namespace {

// A container whose header is not there or ends early is reported as a damaged
// channel record is, by whichever entry point it was read, naming the file.
TFrnHeaderStatus ReportDamagedContainer(const QString& fileName, TFrnHeaderStatus status) {
  if (status != fhOk)
    MessageDlg(RecordDestroyedText(Format(LoadResString(status == fhNoMagic ? SContainerNoMagic : SContainerEndsEarly),
                                          {fileName})),
               mtError, TMsgDlgButtons{mbCancel}, 0);
  return status;
}

}  // namespace

void TView2DForm::ReadFromFileToFRNChannals(const QString& FileName) { ReadFrnContainerFile(FileName); }

TFrnHeaderStatus TView2DForm::ReadFrnContainerFile(const QString& FileName) {
  if (!FileExists(FileName)) return fhNoMagic;
  const std::unique_ptr<TFileStream> stream = OpenFileForReading(FileName);
  if (!stream) return fhNoMagic;
  return ReportDamagedContainer(FileName, ReadFrnContainer(FileName, *stream));
}

bool TView2DForm::ReadFromStreamToFRNChannals(const QString& FileName, TStream& Stream) {
  return ReportDamagedContainer(FileName, ReadFrnContainer(FileName, Stream)) == fhOk;
}

bool TView2DForm::ReadFrnDataChannels(const QString& FileName, TStream& Stream) {
  bool cut = false;
  return ReportDamagedContainer(FileName, ReadFrnContainer(FileName, Stream, &cut)) == fhOk && !cut;
}

TFrnHeaderStatus TView2DForm::ReadFrnContainer(const QString& FileName, TStream& Stream, bool* channelsCut) {
  if (channelsCut) *channelsCut = false;
  const TFrnKind kind = FrnKindOf(FileName);
  TFrnWindowFields fields = FrnFields();
  const TFrnHeaderRead header = ReadFrnHeader(Stream, kind, fields);
  if (!header.Ok()) return header.Status;
  SetFrnFields(fields);
  // Only a data container holds a profile that could be saved back over it.
  bool readShort = false;
  // What is told of the first channel its record's reader read as part of
  // the file (a newer record version, traces beyond its header's count).
  QString partChannel;
  const auto cut = [&] {
    readShort = true;
    if (channelsCut && kind == fkData) *channelsCut = true;
  };
  // A header newer than this program writes was read without what that
  // version adds: written back, the file would become the older version.
  const bool newerHeader = kind == fkData && FrnHeaderNewer(header);
  if (newerHeader && channelsCut) *channelsCut = true;
  for (int i = 0; i < header.Channels; ++i) {
    T2Dview* view = GetView2DByIndx(i);
    if (!view) {
      // A window made with fewer slots than the file counts channels holds
      // the channels before: the others are the file's, not the window's.
      if (kind == fkData)
        MessageDlg(Format(LoadResString(SFrnMoreChannelsThanWindow), {FileName, header.StoredCount, i}), mtWarning,
                   TMsgDlgButtons{mbOK}, 0);
      cut();
      break;
    }
    const int64_t at = Stream.Position();
    if (at >= Stream.Size()) {
      // The header promises more channels than the file holds: the window
      // gets those before, and the user is told which are not there.
      if (kind == fkData)
        MessageDlg(RecordDestroyedText(Format(LoadResString(SRecordMissing),
                                              {RecordSubject(FileName, i), QString::number(Stream.Size())})),
                   mtError, TMsgDlgButtons{mbCancel}, 0);
      cut();
      break;
    }
    bool read = false;
    if (kind == fkData) {
      read = view->LoadFromFileStream(FileName, Stream, at, i);
    } else {
      int64_t recordEnd = Stream.Size();
      read = view->Settings()->ReadSetValue(FileName, Stream, header.RecordShift, recordEnd, at, i);
    }
    // Where a record that could not be read ends is unknown: the next would be
    // read from the wrong place.
    if (!read) {
      cut();
      break;
    }
    // The next record starts where this one ends, as its header says (the
    // reader of a record's traces may stop short of a part sample or trace).
    int64_t blockStart = 0, blockSize = 0, recordEnd = 0;
    if (kind == fkData && TSettingData::FindRawValue(Stream, blockStart, blockSize, recordEnd, at))
      Stream.SetPosition(recordEnd);
    // A channel without traces ends what the window shows of a container: it
    // was damaged (in a field its reader could not tell from a true one), and
    // it and what follows it would be lost by a save.
    if (kind == fkData && view->NumTraces() <= 0) {
      MessageDlg(RecordDestroyedText(Format(LoadResString(SRecordWithoutTraces), {RecordSubject(FileName, i)})),
                 mtError, TMsgDlgButtons{mbCancel}, 0);
      cut();
      break;
    }
    // A channel of a newer record version than this program knows lost what
    // that version adds in the read, one holding more than its header counts
    // what lies beyond: the window does not hold the file as it stands. Read
    // on: the others are whole.
    if (kind == fkData && view->ReadPartOfFile) {
      if (channelsCut) *channelsCut = true;
      if (partChannel.isEmpty()) partChannel = view->PartOfFileText(RecordSubject(FileName, i));
    }
  }
  // A window has five channel slots: the channels behind them are not in it.
  if (kind == fkData && !readShort && header.StoredCount > header.Channels) {
    MessageDlg(Format(LoadResString(SFrnMoreChannelsThanWindow), {FileName, header.StoredCount, header.Channels}),
               mtWarning, TMsgDlgButtons{mbOK}, 0);
    cut();
  }
  // Bytes behind the counted records (a count lowered by a damage, a record or
  // bytes appended) are no part of the window: a save in place would drop them.
  if (kind == fkData && !readShort && Stream.Position() < Stream.Size()) {
    const int64_t countedEnd = Stream.Position();
    const TFrnBytesBehind behind = FrnBytesBehind(Stream, countedEnd);
    MessageDlg(FrnBytesBehindText(FileName, behind, countedEnd, header.StoredCount),
               header.StoredCount < 0 ? mtError : mtWarning, TMsgDlgButtons{mbOK}, 0);
    cut();
  }
  // A container gives one message: a newer header, else a channel read as
  // part of the file, is told when nothing else was (anything else marks the
  // window as part of its file too).
  if (!readShort && newerHeader) {
    MessageDlg(FrnNewerVersionText(FileName, header), mtWarning, TMsgDlgButtons{mbOK}, 0);
  } else if (!readShort && !partChannel.isEmpty()) {
    MessageDlg(partChannel, mtWarning, TMsgDlgButtons{mbOK}, 0);
  }
  return fhOk;
}

// ---- Settings containers and default settings -------------------------------------------

bool TView2DForm::SaveBSTT(const QString& FileName) {
  TFrnWindowFields fields = FrnFields();
  // Settings hold no comment, as their records hold none (" "): the reader
  // takes none from the header, so channel 0's would not read back.
  const QString comment = QStringLiteral(" ");
  // A settings file is no save of the channels: their flags stay.
  const std::vector<TChannelWriteState> before = WriteStates(View2D_);
  bool written = true;
  bool told = false;
  QString failure;
  const bool hadFile = FileExists(FileName);
  try {
    WriteFileReplacing(FileName, [&](TStream& stream) {
      WriteFrnSettingsHeader(stream, fields, comment);
      for (T2Dview* view : View2D_)
        if (view) view->Settings()->WriteSetValue(stream, /*defaultMode=*/true, /*saveAsDezo=*/false, stream.Position());
    });
  } catch (const EOwnFileLink&) {
    // The program's own file under a link, a named pipe or anything else
    // that is no file of its own: said once for the run already.
    written = false;
    told = true;
  } catch (const std::exception& error) {
    written = false;
    failure = NotWrittenReason(error);
  }
  RestoreWriteStates(before, /*storeFlags=*/false);
  // The header's corrections of the device box hold whether or not the file was written.
  file_.TypeGPRDevice = fields.TypeGPRDevice;
  file_.SerNumDevice = fields.SerNumDevice;
  if (!written && !told) ReportFileNotWritten(FileName, hadFile, failure);
  return written;
}

void TView2DForm::SaveDefault() {
  if (T2Dview* view = View2D_[0]) view->Settings()->SaveDefault();
}

void TView2DForm::SaveSTT() { SaveDefault(); }

// ---- Progress in the channel panels -----------------------------------------------------

int TView2DForm::ProgressPanelWidth() const { return ProgressPanel->Width(); }

void TView2DForm::SetProgressWidth(int channel, int width) {
  if (TPanel* panel = GetProgressPanelByIndx(channel)) panel->Show();
  SetProgressImageWidth(channel, width);
}

void TView2DForm::SetProgressImageWidth(int channel, int width) {
  if (TImage* image = GetProgressImageByIndx(channel)) image->SetWidth(width);
}

void TView2DForm::HideProgress(int channel) {
  if (TPanel* panel = GetProgressPanelByIndx(channel)) panel->Hide();
}

bool TView2DForm::ProgressPanelVisible(int channel) const {
  const TPanel* panel = GetProgressPanelByIndx(channel);
  return panel && panel->Visible();
}
