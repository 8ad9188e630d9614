// TSite: data files becoming profiles (single-channel files and the channels of
// a ".frn" container), read again after they changed on disk, and containers
// written back after their channels were edited.
//
// A container is checked before any of its channels is added: its magic, a
// channel count of 1 to 100 and record ends that lie inside the file. Records
// are read one after the other behind the header; the file ending before the
// count is reached ends the channels. Bytes behind the counted records, a
// header of a newer version than this program writes and a channel read in
// part (a newer record version, traces beyond its header's count) are told,
// one message for the container, and the channels read are marked as part of
// their file (PartOfFile), however the container is read.

#include "project/site.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/disk_stamp.h"
#include "profiledata/files_not_named.h"
#include "profiledata/frn_header.h"
#include "profiledata/record_messages.h"
#include "profiledata/record_traces.h"
#include "profiledata/setting_data.h"
#include "profiledata/unsaved_changes.h"
#include "project/data_file_names.h"
#include "project/file_copy.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/vandrel_project.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

RESOURCESTRING(SSpeedWaveDiffers, "\"Speed Wave\" differs.\n\rChange \"Speed wave\" ");
RESOURCESTRING(SSpeedWaveTo, " to ");
RESOURCESTRING(SSpeedWaveQuestionEnd, " ?");
RESOURCESTRING(SSpeedWaveKeptApart,
               "Not added to Site \"%s\", whose \"Speed wave\" is %d:%s\r\nThe files keep their own \"Speed wave\" "
               "and stay on disk as they are; to work with them, add a Site and open them there.");
RESOURCESTRING(SWithoutOdometer, "Files: %s\r\nwere obtained without odometer and will not be added in project");
RESOURCESTRING(SFormatNotCorrect, "Format is not correct");
RESOURCESTRING(SErrorTypeFile, "Error type file : ");
RESOURCESTRING(STrueType, "True type : ");
RESOURCESTRING(SErrorFile, "Error file ");
RESOURCESTRING(SFileNotSaved, "File not saved.");
RESOURCESTRING(SContainerCount, "it holds %d channels; a container holds 1 to %d.");
// A count below zero: the most channels a container holds.
RESOURCESTRING(SContainerCountBelowZeroRefused,
               "its header is damaged: its channel count is below zero; a container holds 1 to %d.");
RESOURCESTRING(SContainerChannelUnread, "%s could not be read: %s.");
// What a container holds where this program's headers cannot go over it
// (the phrases of SRecordTracesHeldAndRead).
RESOURCESTRING(SContainerHeldUnreadable, "holds no container this program can read");
RESOURCESTRING(SContainerHeldInPart, "holds a container this program can read only in part");
RESOURCESTRING(SContainerChannelsHeldAndRead, "holds %d channels, where this program read %d");
RESOURCESTRING(SContainerBytesBehindHeld, "holds %s bytes behind its channels");

namespace {

constexpr int32_t MaxContainerChannels = 100;
// The largest offset in metres that a signed 32-bit count of 1e-5 m holds.
constexpr long double LargestOffsetMetres = 21474.83647L;

bool IsContainerName(const QString& name) { return SameFileExt(name, QStringLiteral(".frn")); }

QString FileNameOf(const TProfile& p) { return p.Settings()->GetFileName(); }

void ShowFormatNotCorrect(const QString& name) {
  ShowMessage(name + QStringLiteral("\r\n") + LoadResString(SFormatNotCorrect));
}

// A container this reader cannot take apart, naming it and why.
void ShowContainerRefused(const QString& name, const QString& why) {
  ShowMessage(name + QStringLiteral("\r\n") + LoadResString(SFormatNotCorrect) + QStringLiteral(": ") + why);
}

// A profile recorded with neither a GPS track nor an odometer cannot be placed
// along its line; secondary channels follow their master.
bool RefusedWithoutOdometer(const TProfile& p) {
  return !p.isGPS() && p.Settings()->GetRunMode() != rmWheel && p.ModeRadar() != 2;
}

void MarkUnchanged(TProfile& p) {
  p.D2view->SetNeedForSave(false);
  p.Settings()->SetNeedForSave(false);
  p.UnsavedFromProjectFile = false;
}

int SignOf(long double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

bool Fits32(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max(); }

// The master's angle (1e-5 degree) as the placement of a container's channels
// takes it, in degrees: below 1 degree its sign, within 1 degree of 180 the
// sign times 179.
long double PlacementAngle(int32_t angle) {
  long double A = static_cast<long double>(angle) / 100000;
  if (std::fabs(A) < 1) A = SignOf(A);
  if (180 - std::fabs(A) < 1) A = SignOf(A) * 179.0L;
  return A;
}

// A channel standing ownY (1e-5 m) across the device, placed at angle A
// (degrees; 0 is taken as 0.1): on side s, v metres along the base line and c
// metres back along the profile from the device. v = |D| / sin A, computed
// as sin A |D| + cos² A |D| / sin A; c = |D| cot A.
struct TAcrossDevice {
  int s = 0;
  long double v = 0, c = 0;
};

TAcrossDevice AcrossDevice(long double A, int32_t ownY) {
  const long double radians = (A == 0 ? 0.1L : A) * std::numbers::pi_v<long double> / 180;
  const long double sinA = std::sin(radians), cosA = std::cos(radians);
  const long double D = static_cast<long double>(ownY) / 100000;
  const long double absD = std::fabs(D);
  return {SignOf(D), sinA * absD + cosA * cosA * absD / sinA, cosA * absD / sinA};
}

// The channel's shift aside (from the device's) and along (from the device's
// and the record's own), 1e-5 m, unsaturated.
int64_t AsideOfDevice(int32_t deviceY, const TAcrossDevice& a) { return Round(a.s * a.v * 100000 + deviceY); }
int64_t AlongFromDevice(const TAcrossDevice& a) { return Round(a.s * a.c * 100000); }

// How a read of a container places a channel before any line of the project
// file (components 0 X, 1 Y, 2 Z, 1e-5 m): at the header's device offsets
// plus the record's own shifts and, where the master channel is read, aside
// and along by the master's angle (TSite::StartCoordForAngleFRN).
struct TContainerPlacement {
  std::array<int32_t, 3> device{};
  bool byMaster = false;
  long double angle = 0;  // PlacementAngle of the master's record

  std::array<int32_t, 3> ShiftsOf(const std::array<int32_t, 3>& own) const {
    std::array<int32_t, 3> shifts{};
    for (size_t k = 0; k < 3; ++k) shifts[k] = SaturateToInt32(int64_t{device[k]} + own[k]);
    if (!byMaster) return shifts;
    const TAcrossDevice a = AcrossDevice(angle, own[1]);
    // A shift the field cannot hold stays as it was.
    if (const int64_t y = AsideOfDevice(device[1], a); Fits32(y)) shifts[1] = static_cast<int32_t>(y);
    if (const int64_t x = int64_t{device[0]} + own[0] - AlongFromDevice(a); Fits32(x))
      shifts[0] = static_cast<int32_t>(x);
    return shifts;
  }

  // The own shifts a record needs for a read to give its channel the shifts
  // `now`, from those it holds (own). It keeps its own along an axis a line of
  // the project file places (kept), and aside where the master places it:
  // that is the channel's offset across the device, of which the place along
  // the base line follows.
  std::array<int32_t, 3> OwnFor(const std::array<int32_t, 3>& now, std::array<int32_t, 3> own,
                                const std::array<bool, 3>& kept) const {
    const auto take = [&](size_t k, int64_t v) {
      if (!kept[k] && Fits32(v)) own[k] = static_cast<int32_t>(v);
    };
    if (!byMaster) take(1, int64_t{now[1]} - device[1]);
    take(2, int64_t{now[2]} - device[2]);
    const int64_t along = byMaster ? AlongFromDevice(AcrossDevice(angle, own[1])) : 0;
    take(0, int64_t{now[0]} - device[0] + along);
    return own;
  }
};

std::array<int32_t, 3> StartShifts(const TSettingData& settings) {
  return {settings.GetStartXShift(), settings.GetStartYShift(), settings.GetStartZShift()};
}

std::array<int32_t, 3> OwnShifts(const TProfile& p) { return {p.dDeviceX, p.dDeviceY, p.dDeviceZ}; }

void TakeOwnShifts(TProfile& p, const std::array<int32_t, 3>& own) {
  p.dDeviceX = own[0];
  p.dDeviceY = own[1];
  p.dDeviceZ = own[2];
}

// A container channel's azimuth and angle as its record gets them: the ones
// the site's placement gave it are the plan's, and the record keeps its own.
// The master's angle places every channel at the next read: its record gets
// the angle that placed them where they are.
int32_t RecordAzimuthToWrite(const TProfile& p) {
  const int32_t azimuth = p.Settings()->GetAzimuth();
  return azimuth == p.PlacedAzimuth ? p.RecordAzimuth : azimuth;
}
int32_t RecordAngleToWrite(const TProfile& p) {
  if (p.ModeRadar() == 1 && p.ChannelsPlacedAtAngle) return *p.ChannelsPlacedAtAngle;
  const int32_t angle = p.Settings()->GetAngle();
  return angle == p.PlacedAngle ? p.RecordAngle : angle;
}

// What the container in stream holds against `channels` (by number; null:
// a channel this program does not hold), where their headers cannot go over
// it; empty when they can. Each channel's raw block must be exactly its
// traces; countToo: the container must hold as many channels as were read;
// wholeRecord (written in place): nothing of it may be read only in part.
QString ContainerTracesDifferIn(const QString& fileName, TStream& stream, const std::vector<TProfile*>& channels,
                                bool countToo, bool wholeRecord) {
  stream.SetPosition(0);
  TFrnWindowFields fields;
  const TFrnHeaderRead header = ReadFrnHeader(stream, fkData, fields);
  if (!header.Ok()) return LoadResString(SContainerHeldUnreadable);
  if (wholeRecord && header.Version > frn_container::WrittenVersion) return LoadResString(SContainerHeldInPart);
  const auto read = static_cast<int32_t>(channels.size());
  if (countToo && header.StoredCount != read)
    return Format(LoadResString(SContainerChannelsHeldAndRead), {header.StoredCount, read});
  int64_t at = stream.Position();
  for (int32_t ch = 0; ch < read; ++ch) {
    const TRecordTraces onDisk = ReadRecordTraces(fileName, stream, at, ch);
    if (const TProfile* p = channels[static_cast<size_t>(ch)]) {
      const QString differs = RecordTracesDiffer(onDisk, *p->D2view, wholeRecord, ch);
      if (!differs.isEmpty()) return differs;
    }
    if (!onDisk.Read) return LoadResString(SContainerHeldUnreadable);
    at = onDisk.RecordEnd;
  }
  if (wholeRecord && countToo) {
    const TFrnBytesBehind behind = FrnBytesBehind(stream, at);
    if (behind.Bytes > 0) return Format(LoadResString(SContainerBytesBehindHeld), {QString::number(behind.Bytes)});
  }
  return QString();
}

// The container header and where its channel records lie, checked against the
// file. Records: the start of each record that lies before the end of the file,
// at most the stored count.
struct TContainerLayout {
  TFrnHeaderRead header;
  TFrnWindowFields fields;
  std::vector<int64_t> recordEnds;
  int64_t firstRecord = 0;
};

// Why the container is not one this reader can take apart safely, naming what
// is wrong; empty when it is.
QString ContainerLayoutFault(const QString& name, TStream& stream, TContainerLayout& layout) {
  stream.SetPosition(0);
  layout.header = ReadFrnHeader(stream, fkData, layout.fields);
  if (!layout.header.Ok())
    return RecordDestroyedText(
        Format(LoadResString(layout.header.Status == fhNoMagic ? SContainerNoMagic : SContainerEndsEarly), {name}));
  const int32_t count = layout.header.StoredCount;
  if (count < 0) return Format(LoadResString(SContainerCountBelowZeroRefused), {MaxContainerChannels});
  if (count < 1 || count > MaxContainerChannels)
    return Format(LoadResString(SContainerCount), {count, MaxContainerChannels});
  layout.firstRecord = stream.Position();
  const int64_t size = stream.Size();
  int64_t at = layout.firstRecord;
  for (int32_t ch = 0; ch < count && at < size; ++ch) {
    uint32_t end = 0;
    stream.SetPosition(at + 4);
    const QString subject = RecordSubject(name, ch);
    if (stream.Read(&end, sizeof end) != static_cast<int64_t>(sizeof end))
      return RecordDestroyedText(Format(LoadResString(SRecordHeaderBroken), {subject, QString::number(size)}));
    if (end <= at || end > size)
      return RecordDestroyedText(
          Format(LoadResString(SRecordEndsBeyondFile), {subject, QString::number(end), QString::number(size)}));
    layout.recordEnds.push_back(end);
    at = end;
  }
  stream.SetPosition(layout.firstRecord);
  return QString();
}

}  // namespace

// The working state of one AddProfiles or AddProfilesNoSort call.
struct TSite::TDataFilesCall {
  bool forProjectReader = false;
  // Names refused for lack of an odometer, without folder, in order of refusal.
  QStringList refused;
  // The index in the site's profiles of the master channel placed last; -1: none.
  int masterIndex = -1;
  // The device values of the container header read last in this call.
  int32_t deviceX = 0, deviceY = 0, deviceZ = 0;
  int32_t deviceType = 0, serNum = 0;
  // The container whose channels go because one of them was refused.
  QString containerToRemove;
  // The profile appended last (AddProfiles selects it).
  TProfile* lastAdded = nullptr;
};

void TSite::ReportRefused(const TDataFilesCall& call) {
  if (call.refused.isEmpty()) return;
  QString text;
  QString previous;
  for (qsizetype i = 0; i < call.refused.size(); ++i) {
    const QString& name = call.refused[i];
    if (i > 0 && name == previous) continue;
    text += QStringLiteral("\r\n") + name;
    previous = name;
  }
  ShowMessage(Format(LoadResString(SWithoutOdometer), {text}));
}

// ---- Placing a channel ------------------------------------------------------------------

void TSite::PlaceChannel(TProfile* P, bool container, int32_t ch, int32_t master, TDataFilesCall& call) {
  P->Strip().SetNumInPB(-1);
  if (!container || master < 0) {
    P->SetGroupRadar(0);
    P->SetModeRadar(0);
    P->SetDistanceToMaster(0);
    P->GetMeasureStepForGPSandPxTo1M();
    if (P->isGPS()) {
      int32_t group = 0;
      if (TVandrelProject* project = Project())
        project->SetFrnDeviceXYZ(call.deviceX, call.deviceY, call.deviceZ, FileNameOf(*P), group);
      P->SetGroupRadar(group);
    }
  } else {
    P->Gps().ResetStart();
    P->SetModeRadar(ch == master ? 1 : 2);
    P->SetDistanceToMaster(P->Settings()->GetStartYShift());
  }
}

bool TSite::AppendPlaced(TProfile* P, const QString& givenName, bool container, int32_t ch, int32_t master,
                         TDataFilesCall& call) {
  if (RefusedWithoutOdometer(*P)) {
    call.refused.append(ExtractFileName(givenName));
    if (container) call.containerToRemove = givenName;
    delete P;
    return false;
  }
  const int index = AddProfile(P);
  call.lastAdded = P;
  Window().SiteFilesHost().AddProfileLine(index);
  if (P->ModeRadar() == 1 && ch == master) call.masterIndex = index;
  MarkUnchanged(*P);
  return true;
}

bool TSite::KeepProfile(TProfile* P, const QString& givenName, int32_t ch, int32_t master, TDataFilesCall& call) {
  if (RefusedWithoutOdometer(*P)) {
    call.refused.append(ExtractFileName(givenName));
    // The channels that follow a refused master go with it, as when the
    // container is added to a site.
    if (IsContainerName(givenName)) call.containerToRemove = givenName;
    delete P;
    return false;
  }
  P->Settings()->SetNeedForSave(false);
  P->Strip().SetRealResizeBMP(true);
  // Each missing file goes 1 m below the one before: Sort, by this offset
  // descending, keeps them in the order the project file lists them.
  if (IsMissingDataFile(FileNameOf(*P))) {
    P->Settings()->SetStartYShift(Aside_forGreyProf);
    Aside_forGreyProf = SaturateToInt32(int64_t{Aside_forGreyProf} - 100000);
  }
  const int index = AddProfile(P);
  call.lastAdded = P;
  if (P->ModeRadar() == 1 && ch == master) call.masterIndex = index;
  Window().SiteFilesHost().AddProfileLine(index);
  return true;
}

// ---- Splitting a container ----------------------------------------------------------------

void TSite::SplitContainer(const QString& name, TDataFilesCall& call) {
  std::unique_ptr<TFileStream> stream;
  try {
    stream = std::make_unique<TFileStream>(name, fmOpenRead | fmShareDenyNone);
  } catch (const EStreamError& e) {
    ShowContainerRefused(name, FailureReason(e));
    return;
  }
  TContainerLayout layout;
  QString fault;
  try {
    fault = ContainerLayoutFault(name, *stream, layout);
  } catch (const std::exception& e) {
    fault = FailureReason(e);
  }
  if (!fault.isEmpty()) {
    ShowContainerRefused(name, fault);
    return;
  }

  call.containerToRemove.clear();
  const TFrnHeaderRead& header = layout.header;
  // A newer header is read as the newest this program knows: written back,
  // the file would become that version without what the newer one adds.
  const bool newerHeader = FrnHeaderNewer(header);
  call.deviceX = layout.fields.DeviceX;
  call.deviceY = layout.fields.DeviceY;
  call.deviceZ = layout.fields.DeviceZ;
  call.deviceType = header.StoredTypeGPRDevice;
  call.serNum = header.StoredSerNumDevice;
  const int32_t master = header.StoredMaster;

  int32_t group = 0;
  if (TVandrelProject* project = Project()) {
    project->SetFrnDeviceXYZ(call.deviceX, call.deviceY, call.deviceZ, name, group);
    project->SetFrnGPRDeviceParam(call.deviceType, call.serNum, name, group);
  }

  // The channels of the container this call adds to the site.
  std::vector<TProfile*> channels;
  bool damaged = false;
  // The file ends before the count: the channels before are all there is. They
  // are added, told as a part of the file.
  bool cut = false;
  // What is told of the first channel its record's reader read as part of
  // the file (without what its newer record version adds, or with traces
  // beyond its header's count); empty: none.
  QString partChannel;
  for (int32_t ch = 0; ch < header.StoredCount; ++ch) {
    if (static_cast<size_t>(ch) >= layout.recordEnds.size()) {
      MessageDlg(RecordDestroyedText(Format(LoadResString(SRecordMissing),
                                            {RecordSubject(name, ch), QString::number(stream->Size())})),
                 mtError, TMsgDlgButtons{mbCancel}, 0);
      cut = true;
      break;
    }
    auto* P = new TProfile(name, this);
    P->CountChannalFRN = header.StoredCount;
    P->DualFrequenceGPRDevice = call.deviceType == 2 || call.deviceType == 10;
    P->NumChannal = ch;
    P->MasterChannal = master;
    P->TypeProfiles = layout.fields.TypeProfiles;
    if (call.forProjectReader) P->VersionFRNLoad = header.Version;
    const int64_t recordStart = stream->Position();
    bool loaded = false;
    try {
      loaded = P->D2view->LoadFromFileStream(name, *stream, recordStart, ch);
    } catch (const std::exception& e) {
      MessageDlg(RecordDestroyedText(Format(LoadResString(SContainerChannelUnread),
                                            {RecordSubject(name, ch), FailureReason(e)})),
                 mtError, TMsgDlgButtons{mbCancel}, 0);
      loaded = false;
    }
    if (!loaded) {
      // The record's own reader has told what is wrong with it.
      delete P;
      damaged = true;
      break;
    }
    stream->SetPosition(layout.recordEnds[static_cast<size_t>(ch)]);
    // A record of a newer version than this program knows was read without
    // what that version adds, one holding more than its header counts as far
    // as counted.
    if (P->D2view->ReadPartOfFile && partChannel.isEmpty())
      partChannel = P->D2view->PartOfFileText(RecordSubject(name, ch));
    if (call.forProjectReader) P->ComputeScaleFactors();
    P->SetGroupRadar(group);
    TSettingData* settings = P->Settings();
    P->dDeviceX = settings->GetStartXShift();
    P->dDeviceY = settings->GetStartYShift();
    P->dDeviceZ = settings->GetStartZShift();
    P->RecordAzimuth = P->PlacedAzimuth = settings->GetAzimuth();
    P->RecordAngle = P->PlacedAngle = settings->GetAngle();
    settings->SetStartXShift(SaturateToInt32(int64_t{call.deviceX} + P->dDeviceX));
    settings->SetStartYShift(SaturateToInt32(int64_t{call.deviceY} + P->dDeviceY));
    settings->SetStartZShift(SaturateToInt32(int64_t{call.deviceZ} + P->dDeviceZ));
    P->Gps().SetGPS(false);
    PlaceChannel(P, /*container=*/true, ch, master, call);
    // The own shifts stay the record's, however the channels are placed: a
    // save writes them back beside the header's device offsets, which they
    // would otherwise count twice.
    if (call.forProjectReader) {
      if (master >= 0) P->SetGroupRadar(group);
      // Its track gives a GPS channel its own step.
      P->InitGPStrack();
      if (KeepProfile(P, name, ch, master, call)) {
        MarkUnchanged(*P);
        channels.push_back(P);
      }
    } else {
      P->InitGPStrack();
      if (AppendPlaced(P, name, /*container=*/true, ch, master, call)) channels.push_back(P);
    }
  }
  // Bytes behind the counted records (a count lowered by a damage, a record or
  // bytes appended) are no channel of the project: the file is only part read.
  bool bytesBehind = false;
  if (!damaged && !cut && !layout.recordEnds.empty() && layout.recordEnds.back() < stream->Size()) {
    const int64_t countedEnd = layout.recordEnds.back();
    const TFrnBytesBehind behind = FrnBytesBehind(*stream, countedEnd);
    MessageDlg(FrnBytesBehindText(name, behind, countedEnd, header.StoredCount), mtWarning, TMsgDlgButtons{mbOK}, 0);
    bytesBehind = true;
  }
  // A container gives one message: a newer header, else a channel read as
  // part of the file, is told when nothing else was.
  if (!damaged && !cut && !bytesBehind) {
    if (newerHeader) {
      MessageDlg(FrnNewerVersionText(name, header), mtWarning, TMsgDlgButtons{mbOK}, 0);
    } else if (!partChannel.isEmpty()) {
      MessageDlg(partChannel, mtWarning, TMsgDlgButtons{mbOK}, 0);
    }
  }
  const TDiskStamp read = stream->Opened();
  stream.reset();

  // The project keeps the channels read before the damage, or those the header
  // counts: they are only part of the file, which nothing may write back with
  // them alone.
  if (damaged || cut || bytesBehind || newerHeader || !partChannel.isEmpty()) {
    NoteFileHeldInPart(name, read);
    for (TProfile* p : FProfiles)
      if (SameDataFile(FileNameOf(*p), name)) p->PartOfFile = true;
  }
  if (damaged && !call.forProjectReader) call.containerToRemove = name;
  if (!call.containerToRemove.isEmpty()) {
    for (int i = ProfilesCount() - 1; i >= 0; --i)
      if (SameDataFile(FileNameOf(*FProfiles[static_cast<size_t>(i)]), call.containerToRemove)) DelProfiles(i);
    call.masterIndex = -1;
    return;
  }
  if (call.masterIndex >= 0 && Profile(call.masterIndex)) StartCoordForAngleFRN(call.masterIndex);
  for (TProfile* p : channels) p->ContainerPlacedShift = StartShifts(*p->Settings());
}

// ---- Adding data files --------------------------------------------------------------------

QStringList TSite::AddProfiles(const QStringList& s, TControl* /*panel*/, bool isReopenFromFerun) {
  // 1. A file that is already a profile of the site is not added twice, nor
  // one a profile missing at the open names (the project file would name it
  // twice).
  QString doubleName;
  for (const TProfile* p : FProfiles) {
    const QString held = DataFileNamed(FileNameOf(*p));
    for (const QString& name : s)
      if (SameDataFile(held, name)) doubleName = name;
  }
  if (!doubleName.isEmpty()) {
    QString text = LoadResString(SDoubleDestinationFile);
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    if (lineFeed >= 0) text.truncate(lineFeed + 1);
    ShowMessage(text + doubleName);
    return {};
  }

  // 2. Every file becomes its profiles.
  TDataFilesCall call;
  for (const QString& name : s) {
    const bool wasEmpty = FProfiles.empty();
    if (!IsContainerName(name)) {
      auto* P = new TProfile(name, this);
      // A file that is there but holds no profile has been told, naming it
      // and why: it is not added, where it would lie as a missing profile.
      if (IsMissingDataFile(FileNameOf(*P)) && QFileInfo::exists(name)) {
        delete P;
        continue;
      }
      PlaceChannel(P, /*container=*/false, 0, 0, call);
      AppendPlaced(P, name, /*container=*/false, 0, 0, call);
      if (wasEmpty) SetEtalonParamProfile(0);
    } else if (FileExists(name)) {
      call.masterIndex = -1;
      SplitContainer(name, call);
      if (wasEmpty && call.masterIndex >= 0) SetEtalonParamProfile(call.masterIndex);
    }
  }

  // 3-4. One wave speed for the site; the first profile with a scale is the reference.
  // A file the user would not give the site's speed stays out, and is named.
  QStringList keptApart;
  QHash<QString, bool> speedAnswers;
  Sort();
  TVandrelProject* project = Project();
  for (int i = ProfilesCount() - 1; i >= 0; --i) {
    TProfile* P = FProfiles[static_cast<size_t>(i)];
    TSettingData* settings = P->Settings();
    // Only the files of this call are asked about: the site's other profiles
    // were agreed on when they came, and a missing one holds no speed of its
    // own, so that an answer given here changes no other entry of the site.
    const QString file = FileNameOf(*P);
    const bool added = IndexOfDataFile(s, DataFileNamed(file)) >= 0;
    if (added && SpeedLightForAll == 0) SpeedLightForAll = settings->GetSpeedLight();
    if (added && SpeedLightForAll != settings->GetSpeedLight()) {
      if (isReopenFromFerun) {
        if (!SameDataFile(FileNameOf(*P), EtalonFileName)) {
          settings->SetSpeedLight(SpeedLightForAll);
        } else {
          SpeedLightForAll = settings->GetSpeedLight();
          ChangeSpeedLightForAllProfiles();
        }
      } else {
        // The speed is the file's: a container's channels take the one answer,
        // so that none of them stays apart from the others.
        if (!speedAnswers.contains(file))
          speedAnswers.insert(
              file, MessageDlg(SpeedWaveQuestion(settings->GetSpeedLight()), mtInformation, mbYesNo, 0) == mrYes);
        if (speedAnswers.value(file)) {
          settings->SetSpeedLight(SpeedLightForAll);
        } else {
          if (call.lastAdded == P) call.lastAdded = nullptr;
          if (!keptApart.contains(FileNameOf(*P))) keptApart << FileNameOf(*P);
          DelProfiles(i);
          continue;
        }
      }
    }
    if (EtalonPxTo1M == 0) {
      P->ComputeScaleFactors();
      EtalonPxTo1M = P->Strip().ProfilePxTo1M();
      EtalonPxTo1Time = P->Strip().ProfilePxTo1Time();
      EtalonProportionalCoefic = P->Strip().ProfileProportionalCoefic();
      EtalonFileName = FileNameOf(*P);
    }
    P->ComputeScaleFactors();
    P->Recalculate();
  }

  // 5. Order, strips, window.
  Sort();
  SetRealResizeProfileBMP();
  ISiteFilesHost& host = Window().SiteFilesHost();
  host.ResizeAllAxis();
  host.CreatePrjTreeView();
  const int selectedIndex = call.lastAdded ? GetIndexProfile(call.lastAdded) : -1;
  host.ChangeSelected(Index, selectedIndex);
  if (project) project->isChange = true;

  // 6.
  ReportRefused(call);
  if (!keptApart.isEmpty()) {
    QString files;
    for (const QString& name : keptApart) files += QStringLiteral("\r\n") + name;
    MessageDlg(Format(LoadResString(SSpeedWaveKeptApart), {Title(), SpeedLightForAll, files}), mtWarning,
               TMsgDlgButtons{mbOK}, 0);
  }
  return keptApart;
}

QString TSite::SpeedWaveQuestion(int32_t own) const {
  return LoadResString(SSpeedWaveDiffers) + IntToStr(own) + LoadResString(SSpeedWaveTo) + IntToStr(SpeedLightForAll) +
         LoadResString(SSpeedWaveQuestionEnd);
}

void TSite::AddProfilesNoSort(const QString& /*pathStart*/, const QStringList& s, TControl* /*panel*/) {
  TDataFilesCall call;
  call.forProjectReader = true;
  const auto keepMissing = [&](const QString& name, bool unreadable) {
    auto* P = new TProfile(name, this);
    if (unreadable) P->TakeAsMissingContainer(name);
    P->GetMeasureStepForGPSandPxTo1M();
    KeepProfile(P, name, P->NumChannal, P->MasterChannal, call);
  };
  for (const QString& name : s) {
    if (!IsContainerName(name)) {
      auto* P = new TProfile(name, this);
      P->GetMeasureStepForGPSandPxTo1M();
      if (P->isGPS()) {
        int32_t group = 0;
        if (TVandrelProject* project = Project()) {
          project->SetFrnDeviceXYZ(call.deviceX, call.deviceY, call.deviceZ, FileNameOf(*P), group);
          project->SetFrnGPRDeviceParam(call.deviceType, call.serNum, FileNameOf(*P), group);
        }
        P->SetGroupRadar(group);
      }
      KeepProfile(P, name, P->NumChannal, P->MasterChannal, call);
    } else if (FileExists(name)) {
      call.masterIndex = -1;
      const int kept = ProfilesCount();
      const qsizetype refused = call.refused.size();
      SplitContainer(name, call);
      // A container none of whose channels could be read stays as a missing
      // file, as a single-channel file does, so that the project still names it.
      if (ProfilesCount() == kept && call.refused.size() == refused) keepMissing(name, true);
    } else {
      // A container that is not there: one marked profile in wheel mode.
      keepMissing(name, false);
    }
  }
  ReportRefused(call);
}

// ---- Channel placement ----------------------------------------------------------------------

TSite::TPlaceAtAngle TSite::ChannelPlaceAtAngle(int32_t angle, int32_t ownY) {
  const TAcrossDevice across = AcrossDevice(PlacementAngle(angle), ownY);
  return {AsideOfDevice(0, across), AlongFromDevice(across)};
}

void TSite::StartCoordForAngleFRN(int MasterProfIndex) {
  const TProfile* m = Profile(MasterProfIndex);
  if (!m) return;
  const long double A = PlacementAngle(m->Settings()->GetAngle());
  const long double baseAzimuth = BaseLine ? static_cast<long double>(BaseLine->AzimuthBaseLine()) : 0;
  long double deviceAzimuth = baseAzimuth / 100000 - A;
  if (deviceAzimuth < 0) deviceAzimuth += 360;

  int32_t DeviceX = 0, DeviceY = 0, DeviceZ = 0;
  if (const TVandrelProject* project = Project())
    project->GetFrnDeviceXYZ(FileNameOf(*m), m->GroupRadar(), DeviceX, DeviceY, DeviceZ);
  const int32_t group = m->GroupRadar();
  if (group <= 0) return;
  Profile(MasterProfIndex)->ChannelsPlacedAtAngle = m->Settings()->GetAngle();

  for (int r = 0; r < ProfilesCount(); ++r) {
    TProfile* p = FProfiles[static_cast<size_t>(r)];
    if (p->GroupRadar() != group) continue;
    TSettingData* settings = p->Settings();
    const TAcrossDevice across = AcrossDevice(A, p->dDeviceY);
    const int s = across.s;
    const long double v = across.v, c = across.c;
    const QString prefix = QStringLiteral("Profile[") + QString::number(r);

    bool yReported = false;
    if (std::fabs(v) > LargestOffsetMetres) {
      ShowMessage(prefix + QStringLiteral("].Y=") + IntToStr(Round(v)));
      yReported = true;
    }
    const long double masterY = static_cast<long double>(m->Settings()->GetStartYShift()) / 100000;
    if (std::fabs(masterY + s * v) > LargestOffsetMetres) {
      ShowMessage(prefix + QStringLiteral("].StartYShift=") + IntToStr(Round(v)));
      yReported = true;
    }
    // A shift the field cannot hold stays as it was rather than wrap.
    const int64_t newY = AsideOfDevice(DeviceY, across);
    if (!Fits32(newY)) {
      if (!yReported) ShowMessage(prefix + QStringLiteral("].StartYShift=") + IntToStr(Round(v)));
    } else {
      settings->SetStartYShift(static_cast<int32_t>(newY));
    }

    const int64_t sc = Round(s * c);
    const bool xReported =
        std::fabs(static_cast<long double>(settings->GetStartXShift()) / 100000 - sc) > LargestOffsetMetres;
    if (xReported) ShowMessage(prefix + QStringLiteral("].StartXShift=") + IntToStr(sc));
    const int64_t newX = int64_t{DeviceX} + p->dDeviceX - AlongFromDevice(across);
    if (!Fits32(newX)) {
      if (!xReported) ShowMessage(prefix + QStringLiteral("].StartXShift=") + IntToStr(sc));
    } else {
      settings->SetStartXShift(static_cast<int32_t>(newX));
    }

    settings->SetAngle(SaturateToInt32(Round(A) * 100000));
    settings->SetAzimuth(SaturateToInt32(Round(deviceAzimuth * 100000)));
    p->PlacedAngle = settings->GetAngle();
    p->PlacedAzimuth = settings->GetAzimuth();
    p->Recalculate();
    MarkUnchanged(*p);
  }
}

// ---- Re-opening a data file -------------------------------------------------------------------

void TSite::ReopenProfiles(const QStringList& s, TControl* panel) {
  if (s.isEmpty()) return;
  const QString N = s.first();
  TVandrelProject* project = Project();
  std::vector<TSite*> sites;
  if (project) {
    for (int i = 0; i < project->SitesCount(); ++i) sites.push_back(project->GetSite(i));
  } else {
    sites.push_back(this);
  }
  ISiteFilesHost& host = Window().SiteFilesHost();
  bool readAgain = false;
  for (TSite* site : sites) {
    int j = -1;
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      if (SameDataFile(FileNameOf(*site->Profile(i)), N)) {
        j = i;
        break;
      }
    }
    if (j < 0) continue;
    // The profiles with changes not written yet, before the file is read again.
    std::vector<std::pair<const TProfile*, QString>> changedBefore;
    for (const TProfile* p : site->Profiles())
      if (p->D2view && p->D2view->GetNeedForSave()) changedBefore.emplace_back(p, FileNameOf(*p));
    // What the read gives the site's profiles of its own (the site's wave
    // speed in place of the one the other program saved, or a new reference's
    // speed for the others) is the project's, which their files do not hold:
    // it waits for the user's save or the closing question, never written by
    // the selection moving on.
    const auto keepForTheUser = [site, &changedBefore] {
      for (TProfile* p : site->Profiles()) {
        const bool before = std::any_of(changedBefore.begin(), changedBefore.end(), [p](const auto& c) {
          return c.first == p && c.second == FileNameOf(*p);
        });
        if (!before && p->D2view && p->D2view->GetNeedForSave() && !IsMissingDataFile(FileNameOf(*p)))
          p->UnsavedFromProjectFile = true;
      }
    };
    const TProfile* old = site->Profile(j);
    const uint8_t oldMode = old->ModeRadar();
    const int32_t oldDistance = old->DistanceToMaster();
    const int32_t oldGroup = old->GroupRadar();

    if (!IsContainerName(N)) {
      // The profile is read again into the site that holds it, at its old place.
      const TSite::TKeptLines kept = site->KeptLinesOf(N);
      site->DelProfiles(j);
      readAgain = true;
      auto* P = new TProfile(N, site);
      TSettingData* settings = P->Settings();
      P->dDeviceX = settings->GetStartXShift();
      P->dDeviceY = settings->GetStartYShift();
      P->dDeviceZ = settings->GetStartZShift();
      const int index = site->AddProfile(P);
      // The project file's lines stay the project's.
      site->GiveKeptLines(N, kept);
      host.AddProfileLine(index);
      P->SetModeRadar(oldMode);
      P->SetDistanceToMaster(oldDistance);
      P->SetGroupRadar(oldGroup);
      P->Gps().ResetStart();
      // Read anew, the file's own step stands again: a GPS profile takes its
      // track's before its scale is taken, as when it was first added.
      P->GetMeasureStepForGPSandPxTo1M();
      if (!SameDataFile(FileNameOf(*P), site->EtalonFileName)) {
        if (site->SpeedLightForAll != settings->GetSpeedLight()) settings->SetSpeedLight(site->SpeedLightForAll);
      } else {
        if (site->SpeedLightForAll != settings->GetSpeedLight()) {
          site->SpeedLightForAll = settings->GetSpeedLight();
          site->ChangeSpeedLightForAllProfiles();
        }
        P->ComputeScaleFactors();
        site->EtalonPxTo1M = P->Strip().ProfilePxTo1M();
        site->EtalonPxTo1Time = P->Strip().ProfilePxTo1Time();
        site->EtalonProportionalCoefic = P->Strip().ProfileProportionalCoefic();
        site->EtalonFileName = FileNameOf(*P);
      }
      P->ComputeScaleFactors();
      P->Recalculate();
      if (P->isDEZO() && site->GetIndexProfile(P) > j) site->MoveProfile(site->GetIndexProfile(P), j);
      host.SetSinhronizeGPSprofiles();
    } else {
      if (project) project->SetSelectedSiteIndex(site->Index);
      const TSite::TKeptLines kept = site->KeptLinesOf(N);
      for (int i = site->ProfilesCount() - 1; i >= 0; --i)
        if (SameDataFile(FileNameOf(*site->Profile(i)), N)) site->DelProfiles(i);
      site->AddProfiles(QStringList{N}, panel, /*isReopenFromFerun=*/true);
      site->GiveKeptLines(N, kept);
      host.SetSinhronizeGPSprofiles();
      site->Sort();
    }
    site->Sort();
    site->SetRealResizeProfileBMP();
    keepForTheUser();
  }
  // The project tree's nodes of a profile read again named the one that went
  // (a container's re-read builds the tree anew already).
  if (readAgain) host.CreatePrjTreeView();
  host.Set_ciSizeArrowGPS();
}

// ---- Writing a container back ------------------------------------------------------------------

bool TSite::HeldByAnotherProfile(const QString& fileName, const std::vector<TProfile*>& channels) const {
  const auto holds = [&](const TSite& site) {
    return std::any_of(site.FProfiles.begin(), site.FProfiles.end(), [&](const TProfile* p) {
      return std::find(channels.begin(), channels.end(), p) == channels.end() &&
             SameDataFile(FileNameOf(*p), fileName);
    });
  };
  const TVandrelProject* project = Project();
  if (!project) return holds(*this);
  for (int i = 0; i < project->SitesCount(); ++i)
    if (holds(*project->GetSite(i))) return true;
  return false;
}

TSaveOutcome TSite::WriteFRN(const QString& OldFileName, const QString& NewFileName, int32_t CountSaveChannal,
                             const QString& ReadFrom, bool takeNewFile) {
  const QString source = ReadFrom.isEmpty() ? NewFileName : ReadFrom;
  // The channels to write: for each number the last profile of the container.
  // A count outside 1..100 or a channel without a profile is no container this
  // site can write.
  std::vector<TProfile*> channels;
  if (CountSaveChannal >= 1 && CountSaveChannal <= MaxContainerChannels) {
    channels.assign(static_cast<size_t>(CountSaveChannal), nullptr);
    for (TProfile* p : FProfiles)
      if (p->D2view && SameDataFile(FileNameOf(*p), OldFileName) && p->NumChannal >= 0 &&
          p->NumChannal < CountSaveChannal)
        channels[static_cast<size_t>(p->NumChannal)] = p;
  }
  // A container the project holds only part of is never written back over
  // itself, by any of its names (another file put under its name once it was
  // renamed away is not it).
  for (const TProfile* p : FProfiles)
    if (p->PartOfFile && p->D2view && SameDataFile(FileNameOf(*p), OldFileName) &&
        p->D2view->FileStamp.IsFileAt(NewFileName)) {
      MessageDlg(Format(LoadResString(SProfilePartOfFileNotSaved), {OldFileName}), mtError, TMsgDlgButtons{mbOK}, 0);
      return soFailed;
    }
  // Another program saved the container since it was read here. What it
  // holds now is said first: the channel count given is the one it states
  // now, and this program's headers go only over the traces they describe
  // (asked about in place, as nothing else would be written).
  const bool inPlace = SameDataFile(OldFileName, NewFileName);
  const bool changedOnDisk = DataFileChangedOnDisk(OldFileName);
  if (changedOnDisk) {
    if (const QString differs = ContainerTracesDiffer(OldFileName, source, inPlace); !differs.isEmpty()) {
      TellTracesDiffer(OldFileName, differs, /*changedOnDisk=*/true);
      return soLeft;
    }
    if (inPlace && !MayWriteHeaderOverChangedFile(NewFileName)) return soLeft;
  }
  const bool complete = !channels.empty() && std::find(channels.begin(), channels.end(), nullptr) == channels.end();
  if (!complete) {
    ShowFormatNotCorrect(OldFileName);
    return soFailed;
  }

  const auto notSaved = [](const QString& file) {
    MessageDlg(LoadResString(SErrorFile) + file + QStringLiteral("\n\r") + LoadResString(SFileNotSaved), mtError,
               TMsgDlgButtons{mbOK}, 0);
  };
  // The container not written, and why: the file there before is kept.
  const bool hadFile = FileExists(NewFileName);
  std::unique_ptr<TFileStream> in;
  try {
    in = std::make_unique<TFileStream>(source, fmOpenRead | fmShareDenyNone);
  } catch (const EStreamError& error) {
    // Its words name the file that could not be read.
    ReportFileNotWritten(NewFileName, hadFile, FailureReason(error));
    return soFailed;
  }
  char magic[sizeof frn_container::Magic] = {};
  const int64_t got = in->Read(magic, sizeof magic);
  if (got != static_cast<int64_t>(sizeof magic) || std::memcmp(magic, frn_container::Magic, sizeof magic) != 0) {
    MessageDlg(LoadResString(SErrorTypeFile) + QString::fromLatin1(magic, static_cast<qsizetype>(got > 0 ? got : 0)) +
                   QStringLiteral("\n\r") + LoadResString(STrueType) + QStringLiteral("FRN05"),
               mtError, TMsgDlgButtons{mbOK}, 0);
    return soFailed;
  }
  // Channels read from a header newer than this program writes are not written back.
  for (const TProfile* p : channels) {
    if (p->VersionFRNLoad > frn_container::WrittenVersion) {
      ShowFormatNotCorrect(OldFileName);
      return soFailed;
    }
  }
  // The blocks copied are exactly the traces the headers describe, checked
  // on the opening they are copied from.
  if (const QString differs = ContainerTracesDifferIn(source, *in, channels, changedOnDisk,
                                                      changedOnDisk && inPlace);
      !differs.isEmpty()) {
    TellTracesDiffer(changedOnDisk ? OldFileName : source, differs, changedOnDisk);
    return soLeft;
  }

  const TProfile& first = *channels.front();
  TFrnWindowFields fields;
  fields.MasterChannal = first.MasterChannal;
  int32_t type = 0, serial = 0;
  if (const TVandrelProject* project = Project()) {
    project->GetFrnDeviceXYZ(OldFileName, first.GroupRadar(), fields.DeviceX, fields.DeviceY, fields.DeviceZ);
    project->GetFrnGPRDeviceParam(OldFileName, first.GroupRadar(), type, serial);
  }
  fields.TypeGPRDevice = static_cast<TTypeGPRDevice>(type);
  fields.SerNumDevice = serial;
  fields.TypeProfiles = first.TypeProfiles;
  const QString comment = first.Settings()->GetComments();

  // Each channel's record takes the own shifts with which a read of the
  // written container gives the channel the place it has now (its start
  // shifts, by the header's device offsets and the master's angle as
  // written): whatever moved it (the device, the angle, its own shift). A
  // shift the project file's block places keeps the record's own, the line
  // saying the rest (TProfile::KeptLineToWrite); a GPS channel lies where
  // its track puts it, and its record keeps its own.
  TContainerPlacement placement;
  placement.device = {fields.DeviceX, fields.DeviceY, fields.DeviceZ};
  if (Project() && first.MasterChannal >= 0 && first.MasterChannal < CountSaveChannal) {
    placement.byMaster = true;
    placement.angle = PlacementAngle(RecordAngleToWrite(*channels[static_cast<size_t>(first.MasterChannal)]));
  }
  std::vector<std::array<int32_t, 3>> own;
  for (const TProfile* p : channels) {
    own.push_back(OwnShifts(*p));
    if (p->isGPS()) continue;
    own.back() = placement.OwnFor(StartShifts(*p->Settings()), own.back(),
                                  {p->BlockPlacesShift(0), p->BlockPlacesShift(1), p->BlockPlacesShift(2)});
  }

  // What writing changes in each channel, put back when the new file is not kept.
  struct TChannelState {
    TSettingData::TRecordWriteState record;
    bool storeNeedForSave = false;
  };
  std::vector<TChannelState> before;
  for (const TProfile* p : channels) before.push_back({p->Settings()->RecordWriteState(), p->D2view->GetNeedForSave()});

  // The azimuth and angle each channel's record was written with.
  std::vector<std::pair<int32_t, int32_t>> recorded;
  bool written = false;
  QString failure;
  // The new container is put in place only once the chain has followed it.
  std::unique_ptr<TReplacingFile> result;
  try {
    uint32_t headerEnd = 0;
    in->SetPosition(frn_container::EndOfHeaderOffset);
    in->ReadBuffer(&headerEnd, sizeof headerEnd);
    result = std::make_unique<TReplacingFile>(NewFileName);
    // Nothing can confirm the file while it is written: refused at once.
    if (!result->Allowed()) GuardReplace(NewFileName);
    TFileStream out(result->TempName(), fmOpenReadWrite);
    WriteFrnDataHeader(out, fields, CountSaveChannal, comment);
    int64_t at = headerEnd;
    for (size_t i = 0; i < channels.size(); ++i) {
      TProfile* p = channels[i];
      TSettingData* settings = p->Settings();
      // The raw block is copied from the old file piece by piece, never held
      // whole: a channel can be as large as the memory.
      int64_t rawStart = 0, size = 0, recordEnd = 0;
      if (!settings->FindRawValue(*in, rawStart, size, recordEnd, at)) throw EReadError();
      at = recordEnd;
      // Inside the container a channel's shifts count from the device. The
      // record stores the recording's own trace step; a GPS channel goes on
      // at its track's.
      const int32_t x = settings->GetStartXShift(), y = settings->GetStartYShift(), z = settings->GetStartZShift();
      const int32_t azimuth = settings->GetAzimuth(), angle = settings->GetAngle();
      const double wheelStep = settings->GetWheelStep();
      const auto restore = [&] {
        settings->SetStartXShift(x);
        settings->SetStartYShift(y);
        settings->SetStartZShift(z);
        settings->SetAzimuth(azimuth);
        settings->SetAngle(angle);
        settings->SetWheelStep(wheelStep);
      };
      settings->SetStartXShift(own[i][0]);
      settings->SetStartYShift(own[i][1]);
      settings->SetStartZShift(own[i][2]);
      settings->SetAzimuth(RecordAzimuthToWrite(*p));
      settings->SetAngle(RecordAngleToWrite(*p));
      recorded.push_back({settings->GetAzimuth(), settings->GetAngle()});
      try {
        in->SetPosition(rawStart);
        p->D2view->WriteToFileToStream(FileNameOf(*p), out, out.Position(), *in, size);
      } catch (...) {
        restore();
        throw;
      }
      restore();
    }
    FinishFrnDataContainer(out, 0);
    written = true;
  } catch (const std::exception& error) {
    written = false;
    failure = NotWrittenReason(error);
  }
  in.reset();

  const auto keepUnsaved = [&] {
    for (size_t i = 0; i < channels.size(); ++i) {
      channels[i]->Settings()->RestoreRecordWriteState(before[i].record);
      channels[i]->D2view->SetNeedForSave(before[i].storeNeedForSave);
    }
  };
  if (!written) {
    keepUnsaved();
    ReportFileNotWritten(NewFileName, hadFile, failure);
    return soFailed;
  }
  // Under a new name the container is processed by the tool chain beside it:
  // one that cannot follow would leave the new file incomplete, so nothing is
  // saved and a file under the new name stays as it was.
  if (!inPlace) {
    const QString chain = GetMultiToolsFileName(NewFileName);
    const TCopyOutcome copied = CopyFileReplacing(GetMultiToolsFileName(OldFileName), chain);
    if (copied == coFailed) {
      keepUnsaved();
      notSaved(chain);
      return soFailed;
    }
    if (copied == coCopied) FCopiedChains.Take(chain);
  }
  try {
    result->Commit();
  } catch (const std::exception& error) {
    keepUnsaved();
    ReportFileNotWritten(NewFileName, hadFile, error);
    return soFailed;
  }
  // A copy the channels do not take leaves their changes where they were: in
  // the old file's channels, unsaved, so that a close asks about them. (Taken
  // by another profile of the project, the new name would make two
  // containers of one group.)
  const bool taken = inPlace || (takeNewFile && !HeldByAnotherProfile(NewFileName, channels));
  if (!inPlace && !taken) {
    keepUnsaved();
    return soWritten;
  }
  // The container as this program wrote it: its own file, or the copy the
  // channels took, whose group keeps the device offsets its header holds.
  if (!inPlace) {
    if (TVandrelProject* project = Project()) project->RenameFrnGroup(OldFileName, NewFileName);
    for (TProfile* p : channels) {
      p->Settings()->SetFileName(NewFileName);
      // The copy holds every trace the channel holds.
      p->PartOfFile = false;
    }
  }
  // Written whole, under its own name or the new one: nothing of the
  // channels is left to save (taking the new name is no change of them).
  for (TProfile* p : channels) MarkUnchanged(*p);
  if (taken)
    for (size_t i = 0; i < channels.size(); ++i) {
      channels[i]->D2view->FileStamp.Take(NewFileName);
      // The container is as a read would find it now: its record holds what
      // was written, and the channel shows what a read of it would show. An
      // edit back to an earlier value is an edit of what this save wrote.
      channels[i]->RecordAzimuth = recorded[i].first;
      channels[i]->RecordAngle = recorded[i].second;
      channels[i]->PlacedAzimuth = channels[i]->Settings()->GetAzimuth();
      channels[i]->PlacedAngle = channels[i]->Settings()->GetAngle();
      TakeOwnShifts(*channels[i], own[i]);
      channels[i]->ContainerPlacedShift = placement.ShiftsOf(own[i]);
    }
  return soWritten;
}

QString TSite::ContainerTracesDiffer(const QString& readFrom, const QString& fileName, bool wholeRecord) const {
  // The channels as read here, by number.
  std::vector<TProfile*> read;
  for (TProfile* p : FProfiles) {
    if (!p->D2view || !SameDataFile(FileNameOf(*p), readFrom) || p->NumChannal < 0 ||
        p->NumChannal >= MaxContainerChannels)
      continue;
    if (static_cast<size_t>(p->NumChannal) >= read.size()) read.resize(static_cast<size_t>(p->NumChannal) + 1);
    read[static_cast<size_t>(p->NumChannal)] = p;
  }
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    return ContainerTracesDifferIn(fileName, stream, read, /*countToo=*/true, wholeRecord);
  } catch (const std::exception&) {
    return LoadResString(SContainerHeldUnreadable);
  }
}

bool TSite::MayCopyToolChain(const QString& OldFileName, const QString& NewFileName) {
  if (SameDataFile(OldFileName, NewFileName) || !FileExists(GetMultiToolsFileName(OldFileName))) return true;
  return MayReplaceFilesNotNamed(NewFileName, FilesInTheWay({GetMultiToolsFileName(NewFileName)}, [this](const QString& f) {
                                   return FCopiedChains.Knows(f);
                                 }));
}

bool TSite::DataFileChangedOnDisk(const QString& fileName) const {
  return std::any_of(FProfiles.begin(), FProfiles.end(), [&](const TProfile* p) {
    return p->D2view && SameDataFile(FileNameOf(*p), fileName) && p->D2view->FileStamp.ChangedOnDisk(fileName);
  });
}
