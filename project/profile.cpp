// TProfile: creation, placement on the plan, trace and distance conversions,
// saving and the project file's keys. The GPS track is in profile_gps.cpp.

#include "project/profile.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/message_boxes.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/disk_stamp.h"
#include "profiledata/markers_data.h"
#include "profiledata/record_traces.h"
#include "profiledata/setting_data.h"
#include "profiledata/unsaved_changes.h"
#include "project/acquisition_link.h"
#include "project/data_file_names.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/project_routines.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace {

// Angles in 1e-5 degree to radians.
long double Radians(long double angle) { return angle * 2 * std::numbers::pi_v<long double> / 100000 / 360; }

bool IsFrn(const QString& fileName) { return ExtractFileExt(fileName).toLower() == u".frn"; }

bool IsMissing(const QString& fileName) { return fileName.startsWith(QLatin1Char('_')); }

// A data file is opened once before it is read: one that does not open
// (missing, unreadable, or no regular file: a named pipe would hold the open
// until a writer came, which may be never) is taken as a lost file. Why it
// does not open, naming it; nothing when it opens.
std::optional<QString> OpenRefusal(const QString& fileName) {
  try {
    TFileStream probe(fileName, fmOpenRead | fmShareDenyNone);
    return std::nullopt;
  } catch (const EStreamError& e) {
    return QString::fromStdString(e.what());
  }
}

}  // namespace

QString DataFileOpenRefusal(const QString& fileName) {
  if (!QFileInfo::exists(fileName)) return QString();
  return OpenRefusal(fileName).value_or(QString());
}

void RotateByAzimuth(long double& x, long double& y, long double angle) {
  const long double a = Radians(angle);
  const long double x0 = x, y0 = y;
  x = x0 * std::cos(a) - y0 * std::sin(a);
  y = x0 * std::sin(a) + y0 * std::cos(a);
}

void SwapExtended(long double& a, long double& b) { std::swap(a, b); }

bool LinesCrossing(long double bx1, long double by1, long double bx2, long double by2, long double px1,
                   long double py1, long double px2, long double py2, long double& x, long double& y) {
  if (bx2 < bx1) {
    SwapExtended(bx1, bx2);
    SwapExtended(by1, by2);
  }
  if (px2 < px1) {
    SwapExtended(px1, px2);
    SwapExtended(py1, py2);
  }
  const long double k1 = bx2 == bx1 ? 1e9L : (by2 - by1) / (bx2 - bx1);
  const long double k2 = px2 == px1 ? 1000000001.0L : (py2 - py1) / (px2 - px1);
  if (k1 == k2) return false;
  const long double b1 = by1 - k1 * bx1;
  x = (py1 - k2 * px1 - b1) / (k1 - k2);
  y = b1 + k1 * x;
  return true;
}

int TurnSign(long double ax, long double ay, long double bx, long double by) {
  const long double cross = ax * by - ay * bx;
  return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

// ---- Creation ----------------------------------------------------------------------

TProfile::TProfile(const QString& s, TSite* locSite) : TComponent(locSite) {
  if (!IsFrn(s)) {
    NewView();
    const bool opens = !OpenRefusal(s);
    const bool loaded = opens && D2view->LoadFromFile(s);
    if (loaded) {
      indImgTree = 3;
      PartOfFile = D2view->ReadPartOfFile;
    } else {
      // A file without a readable record is as good as missing: whatever part
      // of it was read must not be written back over it. One that did not
      // open left the view as it was made (a project of many missing files
      // makes one view each, not two).
      if (opens) NewView();
      indImgTree = 21;
      Settings()->SetRunMode(rmWheel);
    }
    if (!loaded || Settings()->GetFileName() == DefaultProfileFileName) Settings()->SetFileName(QStringLiteral("_") + s);
    FSite = locSite;
    Recalculate();
    FStrip.SetDefaults();
    FGps.SetGPS(FGps.TrackFromNmea());
    TSettingData* settings = Settings();
    if (FGps.isGPS()) {
      TakeStartOffsetsIntoTrack();
    } else {
      dDeviceX = settings->GetStartXShift();
      dDeviceY = settings->GetStartYShift();
      dDeviceZ = settings->GetStartZShift();
    }
    InitGPStrack();
  } else {
    NewView();
    indImgTree = 3;
    FSite = locSite;
    FStrip.SetDefaults();
    FGps.SetGPS(false);
    if (!FileExists(s)) TakeAsMissingContainer(s);
  }
}

void TProfile::TakeStartOffsetsIntoTrack() {
  TSettingData* settings = Settings();
  FGps.SetGPSDevice(settings->GetStartXShift(), settings->GetStartYShift(), settings->GetStartZShift());
  dDeviceX = dDeviceY = dDeviceZ = 0;
  // The file keeps them (SaveProfile), so the loaded channel is not changed by this.
  const bool needForSave = settings->GetNeedForSave();
  settings->SetStartXShift(0);
  settings->SetStartYShift(0);
  settings->SetStartZShift(0);
  settings->SetNeedForSave(needForSave);
}

bool TProfile::ReadDataFileAgain(const QString& fileName) {
  if (!D2view || !D2view->LoadFromFile(fileName)) return false;
  PartOfFile = D2view->ReadPartOfFile;
  // The record put its start offsets back into the settings. A GPS profile's
  // track carries them: else one whose lines give no fix would move by them
  // on the plan, and every one would show them as its Z offset.
  if (FGps.isGPS()) TakeStartOffsetsIntoTrack();
  // The file's own trace step stands again: a GPS profile takes its track's.
  GetMeasureStepForGPSandPxTo1M();
  return true;
}

void TProfile::TakeAsMissingContainer(const QString& s) {
  Settings()->SetRunMode(rmWheel);
  Settings()->SetFileName(QStringLiteral("_") + s);
  indImgTree = 47;
}

TProfile::~TProfile() { FreeObjects(); }

int32_t TProfile::ContainerChannelCount(const QString& fileName) const {
  return Window().SiteFilesHost().GetCountChannalFile(fileName);
}

void TProfile::TellFileSaved(const QString& fileName) const { Context().AcquisitionLink().FileSaved(fileName); }

const TProjectWindowParts& TProfile::Window() const {
  static const TProjectWindowParts none;
  return FSite ? FSite->Window() : none;
}

const TPlanningContext& TProfile::Context() const {
  // Nothing fills it: it answers with the null forms only.
  static const TPlanningContext none;
  return FSite ? FSite->Context() : none;
}

void TProfile::NewView() {
  delete D2view;
  D2view = new T2Dview(this);
}

void TProfile::FreeObjects() {
  // Whoever shows the profile outside the project lets go of its picture
  // before it goes.
  if (D2view && FSite)
    if (TVandrelProject* project = FSite->Project()) project->ProfileGoing(*this);
  delete D2view;
  D2view = nullptr;
  FStrip.FreeBmpAfterZoom();
  FGps.FreeSeries();
}

TSettingData* TProfile::Settings() const { return D2view ? D2view->Settings() : nullptr; }

bool TProfile::isDEZO() const { return !D2view || !IsFrn(Settings()->GetFileName()); }

// ---- Placement -----------------------------------------------------------------------

void TProfile::SetCorrectGPSarrow() {
  FXStop = FXStart;
  FYStop = FYStart + Context().SizeArrowGPS();
}

void TProfile::GetProfileCoordinates(long double X2, long double Y2, int32_t curAngle, long double& X3,
                                     long double& Y3, long double& X4, long double& Y4) const {
  const TSettingData* settings = Settings();
  const long double d0 = static_cast<long double>(settings->GetMeasureStep()) * D2view->MinNumTraces() / 1000 +
                         static_cast<long double>(settings->GetStartXShift()) / 100000;
  const long double L = D2view->ProfileLength();
  const long double c = Radians(curAngle);
  X3 = X2 + std::sin(c) * d0;
  Y3 = Y2 + std::cos(c) * d0;
  X4 = X2 + std::sin(c) * (L + d0);
  Y4 = Y2 + std::cos(c) * (L + d0);
  if (settings->GetWasFlip()) {
    const long double x3 = X3, y3 = Y3;
    X3 = 2 * X2 - X4;
    Y3 = 2 * Y2 - Y4;
    X4 = 2 * X2 - x3;
    Y4 = 2 * Y2 - y3;
  }
  if (settings->GetAngle() < 0) {
    SwapExtended(X3, X4);
    SwapExtended(Y3, Y4);
  }
  if (settings->GetDirection() == back) {
    SwapExtended(X3, X4);
    SwapExtended(Y3, Y4);
  }
}

void TProfile::Recalculate() {
  if (!D2view) return;
  const TSettingData* settings = Settings();
  static const TBaseLine defaultBaseLine;
  const TBaseLine& base = FSite && FSite->BaseLine ? *FSite->BaseLine : defaultBaseLine;
  const bool absolute = FSite && FSite->TypeSite() == tsAbsolute;

  // 1-2: the profile's azimuth and its point on the base line.
  const long double curAngle = absolute ? static_cast<long double>(settings->GetAzimuth())
                                        : static_cast<long double>(base.AzimuthBaseLine()) - settings->GetAngle();
  const long double A = Radians(base.AzimuthBaseLine());
  const long double shiftY = static_cast<long double>(settings->GetStartYShift()) / 100000;
  const long double X2 = static_cast<long double>(base.XBasePoint()) / 100000 + std::sin(A) * shiftY;
  const long double Y2 = static_cast<long double>(base.YBasePoint()) / 100000 + std::cos(A) * shiftY;

  // 3-4: near and far points; Start is the near one (reflected when flipped)
  // for direction forth.
  long double X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
  GetProfileCoordinates(X2, Y2, SaturateToInt32(static_cast<int64_t>(curAngle)), X3, Y3, X4, Y4);
  if (settings->GetWasFlip() != (settings->GetAngle() < 0)) {
    FXStart = X4, FYStart = Y4, FXStop = X3, FYStop = Y3;
  } else {
    FXStart = X3, FYStart = Y3, FXStop = X4, FYStop = Y4;
  }
  // 5: a missing file lies at the origin.
  if (IsMissing(settings->GetFileName())) {
    FXStart = 0, FYStart = 0, FXStop = 0, FYStop = 0.1L;
  }

  // 6-7: the base line's frame, Ya measured from the base line.
  const long double theta = static_cast<long double>(base.AzimuthBaseLine()) - 9000000;
  FXaStart = FXStart, FYaStart = FYStart;
  RotateByAzimuth(FXaStart, FYaStart, theta);
  FXaStop = FXStop, FYaStop = FYStop;
  RotateByAzimuth(FXaStop, FYaStop, theta);
  long double cx = static_cast<long double>(base.XBasePoint()) / 100000;
  long double cy = static_cast<long double>(base.YBasePoint()) / 100000;
  LinesCrossing(static_cast<long double>(base.XBasePoint()) / 100000,
                static_cast<long double>(base.YBasePoint()) / 100000,
                static_cast<long double>(base.XEndPoint()) / 100000,
                static_cast<long double>(base.YEndPoint()) / 100000, FXStart, FYStart, FXStop, FYStop, cx, cy);
  RotateByAzimuth(cx, cy, theta);
  FYaStart -= cy;
  FYaStop -= cy;

  // 8: a GPS profile's strip runs along its track.
  if (FGps.isGPS()) {
    FYaStart = 0;
    FYaStop = static_cast<long double>(D2view->NumTraces()) * settings->GetMeasureStep() / 1000;
  }
  TickVector();
  if (FGps.isGPS())
    FGps.PlaceMarkersOnTrack();
  else
    PlaceMarkers();
}

void TProfile::TickVector() {
  const long double dX = FXStop - FXStart;
  const long double dY = FYStop - FYStart;
  const long double beta = dY == 0 ? std::atan(dX / 1e-6L) : std::atan(dX / dY);
  FdXMark = RoundToInt32(std::cos(beta) * 7);
  FdYMark = RoundToInt32(std::sin(beta) * 7);
  if (dY < 0) {
    FdXMark = -FdXMark;
    FdYMark = -FdYMark;
  }
}

namespace {

// The unit vector from (x1, y1) to (x2, y2); 0 for a profile of no length.
void UnitVector(long double x1, long double y1, long double x2, long double y2, long double& ux, long double& uy) {
  const long double len = std::hypot(x2 - x1, y2 - y1);
  ux = len == 0 ? 0 : (x2 - x1) / len;
  uy = len == 0 ? 0 : (y2 - y1) / len;
}

}  // namespace

void TProfile::PlaceMarkers() {
  const TSettingData* settings = Settings();
  long double ux = 0, uy = 0;
  UnitVector(FXStart, FYStart, FXStop, FYStop, ux, uy);
  const bool flipped = settings->GetWasFlip();
  const bool forward = settings->GetDirection() == forth;
  // Forth: from Start (backwards along u when flipped); back: from Stop.
  const long double ox = forward ? FXStart : FXStop;
  const long double oy = forward ? FYStart : FYStop;
  const long double sign = (forward != flipped) ? 1 : -1;
  const auto place = [&](TMarker& marker) {
    const long double X = marker.GetXMark();
    marker.XaMark = ox + sign * X * ux;
    marker.YaMark = oy + sign * X * uy;
  };
  for (int i = 0; i < settings->ObjectMarkersArray->Count(); ++i) place(*settings->ObjectMarkersArray->GetObjectMarker(i));
  for (int i = 0; i < settings->SurfaceMarkersArray->Count(); ++i) place(*settings->SurfaceMarkersArray->GetSurfaceMarker(i));
}

void TProfile::RecalculateXY(long double XMark, long double /*YMark*/, long double& XaMark, long double& YaMark) {
  TickVector();
  long double ux = 0, uy = 0;
  UnitVector(FXStart, FYStart, FXStop, FYStop, ux, uy);
  const TSettingData* settings = Settings();
  const bool flipped = settings->GetWasFlip();
  const bool forward = settings->GetDirection() == forth;
  // Not flipped: forth from Start, back from Stop; flipped the other way round.
  const bool fromStart = forward != flipped;
  const long double ox = fromStart ? FXStart : FXStop;
  const long double oy = fromStart ? FYStart : FYStop;
  const long double sign = fromStart ? 1 : -1;
  XaMark = ox + sign * XMark * ux;
  YaMark = oy + sign * XMark * uy;
}

long double TProfile::GetLengthProfile() const { return std::hypot(FXStop - FXStart, FYStop - FYStart); }

// ---- Offsets and conversions -------------------------------------------------------------

int32_t TProfile::StartDeviceShift(int axis) const {
  const TVandrelProject* project = FSite ? FSite->Project() : nullptr;
  if (!project || !D2view) return 0;
  int32_t group[3] = {0, 0, 0};
  project->GetFrnDeviceXYZ(Settings()->GetFileName(), FGroupRadar, group[0], group[1], group[2]);
  const int32_t own[3] = {dDeviceX, dDeviceY, dDeviceZ};
  return SaturateToInt32(static_cast<int64_t>(group[axis]) + own[axis]);
}

int32_t TProfile::GetStartDeviceXShift() const { return StartDeviceShift(0); }
int32_t TProfile::GetStartDeviceYShift() const { return StartDeviceShift(1); }
int32_t TProfile::GetStartDeviceZShift() const { return StartDeviceShift(2); }

long double TProfile::ProfileTraceToDistWithShift(int64_t i) const {
  const TSettingData* settings = Settings();
  if (!settings) return 0;
  const long double dist = static_cast<long double>(settings->GetMeasureStep()) * i / 1000 +
                           static_cast<long double>(GetStartDeviceXShift()) / 100000;
  return settings->GetWasFlip() ? -dist : dist;
}

int32_t TProfile::ProfileDistToTraceWithShift(long double e) const {
  const TSettingData* settings = Settings();
  if (!settings) return 0;
  const long double step = static_cast<long double>(settings->GetMeasureStep()) * 100;
  if (step == 0) return 0;
  const long double shift = GetStartDeviceXShift();
  return RoundToInt32((settings->GetWasFlip() ? -shift - e * 100000 : e * 100000 - shift) / step);
}

int32_t TProfile::ProfDistToTrace(long double X) const {
  const TSettingData* settings = Settings();
  if (!settings) return 0;
  if (TypeProfiles == tpArc)
    return SaturateToInt32(static_cast<int64_t>(settings->DistToTrace(X)) + settings->GetMinTrace());
  const int32_t A = settings->GetAngle();
  X = A == 0 ? 0 : X / std::sin(static_cast<long double>(A) * std::numbers::pi_v<long double> / 1.8e7L);
  if (X > 1e8L) return 0;
  return ProfileDistToTraceWithShift(X);
}

bool TProfile::isTraceInRect(long double Xmin, long double Xmax, long double ZMin, long double Zmax) const {
  return FGps.isGPS() ? isGPSTraceInRect(Xmin, Xmax, ZMin, Zmax) : isVectorTraceInRect(Xmin, Xmax, ZMin, Zmax);
}

bool TProfile::isVectorTraceInRect(long double Xmin, long double Xmax, long double ZMin, long double Zmax) const {
  const auto inside = [&](double x, double y) { return Xmin <= x && x <= Xmax && ZMin <= y && y <= Zmax; };
  const auto x1 = static_cast<double>(FXStart), y1 = static_cast<double>(FYStart);
  const auto x2 = static_cast<double>(FXStop), y2 = static_cast<double>(FYStop);
  if (inside(x1, y1) || inside(x2, y2)) return true;
  for (int i = 1; i <= 29; ++i) {
    const double f = i / 30.0;
    if (inside(x1 + f * (x2 - x1), y1 + f * (y2 - y1))) return true;
  }
  return false;
}

// ---- Saving ---------------------------------------------------------------------------------

TSaveOutcome TProfile::SaveProfileOutcome(const QString& NewNameFile, TReplacingFile* result) {
  if (!D2view) return soFailed;
  TSettingData* settings = Settings();
  const QString read = settings->GetFileName();
  if (!NewNameFile.isEmpty()) settings->SetFileName(NewNameFile);
  const QString fileName = settings->GetFileName();
  if (IsMissing(fileName)) return soFailed;
  const bool inPlace = SameDataFile(fileName, read);
  // Written over the file it came from, a profile that holds only part of it
  // would lose the rest; another file takes the part alone. Another path, a
  // link to it or another link of it is that file as well; another file put
  // under its name once it was renamed away is not (it is asked about as a
  // file this program did not read).
  if (PartOfFile && D2view->FileStamp.IsFileAt(fileName)) {
    MessageDlg(Format(LoadResString(SProfilePartOfFileNotSaved), {fileName}), mtError, TMsgDlgButtons{mbOK}, 0);
    return soFailed;
  }
  // Another program saved the file since it was read here, and nobody is
  // there to say whether to write over it: neither its save nor this
  // program's changes are lost.
  if (inPlace && NobodyToAskAboutChanges() && ChangedOnDisk(fileName)) return LeaveChangedFile(fileName);
  // A copy under a new name holds what the file read holds now: after
  // another program's save, traces this profile's header may not describe.
  // Told as that file's change (a container's site tells it itself).
  if (!inPlace && !IsFrn(fileName) && D2view->FileStamp.ChangedOnDisk(read)) {
    const QString differs = TracesOnDiskDiffer(result ? result->TempName() : fileName, /*wholeRecord=*/false);
    if (!differs.isEmpty()) {
      TellTracesDiffer(read, differs, /*changedOnDisk=*/true);
      return soLeft;
    }
  }
  const TSaveOutcome written = result ? WriteDataFileReplacing(fileName, *result) : WriteDataFile(fileName, fileName);
  if (written != soWritten) return written;
  D2view->SetNeedForSave(false);
  settings->SetNeedForSave(false);
  UnsavedFromProjectFile = false;
  // The file written holds all the profile holds.
  if (!inPlace) PartOfFile = false;

  TellFileSaved(fileName);
  return soWritten;
}

bool TProfile::ChangedOnDisk(const QString& fileName) const {
  return FSite ? FSite->DataFileChangedOnDisk(fileName) : D2view->FileStamp.ChangedOnDisk(fileName);
}

QString TProfile::TracesOnDiskDiffer(const QString& fileName, bool wholeRecord) const {
  if (IsFrn(fileName)) return FSite ? FSite->ContainerTracesDiffer(fileName, fileName, wholeRecord) : QString();
  return RecordTracesDiffer(ReadFileRecordTraces(fileName), *D2view, wholeRecord, -1,
                            /*copyOfPartRead=*/D2view->ReadPartOfFile && !D2view->FileStamp.Is(fileName));
}

TSaveOutcome TProfile::WriteDataFile(const QString& fileName, const QString& target, const QString& toldAs) {
  TSettingData* settings = Settings();
  if (IsFrn(fileName)) {
    // A container holds other channels beside this one and is rewritten whole
    // by its site, with the channel count the window reads from its header.
    return FSite ? FSite->WriteFRN(fileName, target, ContainerChannelCount(fileName)) : soFailed;
  }
  if (!FGps.isGPS()) return D2view->WriteRecordFile(target, toldAs);
  const bool needForSave = settings->GetNeedForSave();
  const int32_t x = settings->GetStartXShift(), y = settings->GetStartYShift(), z = settings->GetStartZShift();
  // The record stores the recording's own trace step; the profile goes on
  // at its track's.
  const double wheelStep = settings->GetWheelStep();
  settings->SetStartXShift(FGps.GPSDeviceX());
  settings->SetStartYShift(FGps.GPSDeviceY());
  settings->SetStartZShift(FGps.GPSDeviceZ());
  const TSaveOutcome written = D2view->WriteRecordFile(target, toldAs);
  settings->SetStartXShift(x);
  settings->SetStartYShift(y);
  settings->SetStartZShift(z);
  settings->SetWheelStep(wheelStep);
  // Putting the track's offsets and step back is no change of the channel.
  settings->SetNeedForSave(written != soWritten && needForSave);
  return written;
}

TSaveOutcome TProfile::WriteDataFileReplacing(const QString& fileName, TReplacingFile& result) {
  TSettingData* settings = Settings();
  const TSettingData::TRecordWriteState state = settings->RecordWriteState();
  const bool needForSave = D2view->OwnNeedForSave();
  const TFileStamp stamp = D2view->FileStamp;
  const TSaveOutcome written = WriteDataFile(fileName, result.TempName(), fileName);
  if (written != soWritten) return written;
  try {
    result.Commit();
  } catch (const EStreamError& error) {
    // The record is in no file under the profile's name: it is as before the write.
    settings->RestoreRecordWriteState(state);
    D2view->SetNeedForSave(needForSave);
    D2view->FileStamp = stamp;
    ReportFileNotWritten(fileName, FileExists(fileName), error);
    return soFailed;
  }
  // Written under the copy's name, the record is the file's now.
  settings->SetFileName(fileName);
  D2view->TookFile(fileName);
  return soWritten;
}

TSaveOutcome TProfile::LeaveChangedFile(const QString& fileName) {
  // A copy would take the traces the file holds now and the profile's record
  // over them, as Save Profile as does, only where they are the ones its
  // header describes: no copy at all beats one of two versions.
  if (const QString differs = TracesOnDiskDiffer(fileName, /*wholeRecord=*/false); !differs.isEmpty()) {
    TellTracesDiffer(fileName, differs, /*changedOnDisk=*/true);
    return soLeft;
  }
  // Not written over, as a file its folder's lock keeps out is not: the
  // unattended save that follows keeps the changes beside it (or in a
  // fallback folder), the profile takes that copy, and the project written
  // at the signal names it, whatever kept the file from being written.
  TellUnattended(Format(LoadResString(SChangedOnDiskNotWrittenOver), {fileName}));
  return soFailed;
}

bool TProfile::SetSaveParams(const QString& SParams) {
  QString key, value;
  SplitKeyValue(SParams, key, value);
  TSettingData* settings = Settings();
  if (!settings) return false;
  if (TrackPlacesShiftLine(key)) {
    // Its track and the fixes place a GPS profile: an older version's start
    // shift places none of its channels (a GPS master would move its group
    // by it at every read until a save dropped it). The line stays the
    // project file's, written back as read.
    static_cast<void>(StrToDecimalInt32(value));
  } else if (key == u"STARTXSHIFT") {
    settings->SetStartXShift(StrToDecimalInt32(value));
  } else if (key == u"STARTYSHIFT") {
    settings->SetStartYShift(StrToDecimalInt32(value));
  } else if (key == u"STARTZSHIFT") {
    settings->SetStartZShift(StrToDecimalInt32(value));
  } else if (key == u"AZIMUTH") {
    settings->SetAzimuth(StrToDecimalInt32(value));
  } else if (key == u"ANGLE") {
    settings->SetAngle(StrToDecimalInt32(value));
  } else if (key == u"NUMINPB") {
    FStrip.SetNumInPB(StrToDecimalInt32(value));
  } else if (key == u"VISIBLE") {
    // The writer writes "1" or "0"; anything else says nothing of the profile.
    if (value != u"1" && value != u"0") return false;
    Visible = value == u"1";
  } else if (key == u"PROFILEPXTO1M" || key == u"PROFILEPXTO1TIME" || key == u"PROFILEPROPORTIONALCOEFIC") {
    const long double factor = StrToFloat(value);
    if (!std::isfinite(factor)) return false;
    if (key == u"PROFILEPXTO1M")
      FStrip.SetProfilePxTo1M(factor);
    else if (key == u"PROFILEPXTO1TIME")
      FStrip.SetProfilePxTo1Time(factor);
    else
      FStrip.SetProfileProportionalCoefic(factor);
  } else {
    return false;
  }
  return true;
}

bool TProfile::HoldsSaveParams(const QString& SParams) const {
  QString key, value;
  SplitKeyValue(SParams, key, value);
  const TSettingData* settings = Settings();
  if (!settings) return false;
  try {
    if (TrackPlacesShiftLine(key)) {
      static_cast<void>(StrToDecimalInt32(value));
      return true;
    }
    if (key == u"STARTXSHIFT") return settings->GetStartXShift() == StrToDecimalInt32(value);
    if (key == u"STARTYSHIFT") return settings->GetStartYShift() == StrToDecimalInt32(value);
    if (key == u"STARTZSHIFT") return settings->GetStartZShift() == StrToDecimalInt32(value);
    if (key == u"AZIMUTH") return settings->GetAzimuth() == StrToDecimalInt32(value);
    if (key == u"ANGLE") return settings->GetAngle() == StrToDecimalInt32(value);
    if (key == u"NUMINPB") return FStrip.NumInPB() == StrToDecimalInt32(value);
    if (key == u"VISIBLE") return (value == u"1" || value == u"0") && Visible == (value == u"1");
    if (key == u"PROFILEPXTO1M") return StrToFloat(value) == FStrip.ProfilePxTo1M();
    if (key == u"PROFILEPXTO1TIME") return StrToFloat(value) == FStrip.ProfilePxTo1Time();
    if (key == u"PROFILEPROPORTIONALCOEFIC") return StrToFloat(value) == FStrip.ProfileProportionalCoefic();
  } catch (const EConvertError&) {
  }
  return false;
}

bool TProfile::ChangesDataFile(const QString& SParams) const {
  QString key, text;
  SplitKeyValue(SParams, key, text);
  const TSettingData* settings = Settings();
  if (!settings || IsMissing(settings->GetFileName())) return false;
  const bool shift = key == u"STARTXSHIFT" || key == u"STARTYSHIFT" || key == u"STARTZSHIFT";
  const bool azimuth = key == u"AZIMUTH", angle = key == u"ANGLE";
  if (!shift && !azimuth && !angle) return false;
  int32_t value = 0;
  try {
    value = StrToDecimalInt32(text);
  } catch (const EConvertError&) {
    return false;
  }
  const bool container = IsFrn(settings->GetFileName());
  if (shift) {
    if (container || FGps.isGPS()) return false;
    const int32_t now = key == u"STARTXSHIFT"   ? settings->GetStartXShift()
                        : key == u"STARTYSHIFT" ? settings->GetStartYShift()
                                                : settings->GetStartZShift();
    return value != now;
  }
  const int32_t now = azimuth ? settings->GetAzimuth() : settings->GetAngle();
  if (!container) return value != now;
  // A master's record gets the angle that placed the channels, whatever the
  // master's own.
  if (angle && ModeRadar() == 1 && ChannelsPlacedAtAngle) return false;
  // What the container's record gets for a channel value (TSite::WriteFRN).
  const int32_t placed = azimuth ? PlacedAzimuth : PlacedAngle, recorded = azimuth ? RecordAzimuth : RecordAngle;
  const auto written = [&](int32_t v) { return v == placed ? recorded : v; };
  return written(value) != written(now);
}

namespace {

// The start shift a project file's key sets: 0 X, 1 Y, 2 Z; -1 for any other key.
int ShiftAxisOfKey(const QString& key) {
  if (key == u"STARTXSHIFT") return 0;
  if (key == u"STARTYSHIFT") return 1;
  if (key == u"STARTZSHIFT") return 2;
  return -1;
}

int32_t StartShiftAlong(const TSettingData& settings, int axis) {
  return axis == 0 ? settings.GetStartXShift() : axis == 1 ? settings.GetStartYShift() : settings.GetStartZShift();
}

}  // namespace

bool TProfile::TrackPlacesShiftLine(const QString& key) const {
  const TSettingData* settings = Settings();
  return settings && FGps.isGPS() && !IsMissing(settings->GetFileName()) && ShiftAxisOfKey(key) >= 0;
}

bool TProfile::BlockPlacesShift(int axis) const {
  const TSettingData* settings = Settings();
  if (!settings || !IsFrn(settings->GetFileName()) || IsMissing(settings->GetFileName()) || FGps.isGPS())
    return false;
  return std::any_of(KeptBlockLines.begin(), KeptBlockLines.end(), [axis](const QString& line) {
    QString key, value;
    SplitKeyValue(line, key, value);
    return ShiftAxisOfKey(key) == axis;
  });
}

QString TProfile::KeptLineToWrite(const QString& kept) const {
  const TSettingData* settings = Settings();
  if (!settings || IsMissing(settings->GetFileName()) || IsScaleLine(kept)) return kept;
  QString key, value;
  SplitKeyValue(kept, key, value);
  const int axis = ShiftAxisOfKey(key);
  if (axis >= 0 && BlockPlacesShift(axis)) {
    const int32_t now = StartShiftAlong(*settings, axis);
    if (now == ContainerPlacedShift[static_cast<size_t>(axis)]) return QString();
    return key + u'=' + QString::number(now);
  }
  return HoldsSaveParams(kept) ? kept : QString();
}

bool TProfile::IsScaleLine(const QString& SParams) {
  QString key, value;
  SplitKeyValue(SParams, key, value);
  return key == u"PROFILEPXTO1M" || key == u"PROFILEPXTO1TIME" || key == u"PROFILEPROPORTIONALCOEFIC";
}

bool TProfile::RecordValueOf(const QString& line, int32_t& value) const {
  QString key, text;
  SplitKeyValue(line, key, text);
  if (key == u"STARTXSHIFT") value = dDeviceX;
  else if (key == u"STARTYSHIFT") value = dDeviceY;
  else if (key == u"STARTZSHIFT") value = dDeviceZ;
  else if (key == u"AZIMUTH") value = RecordAzimuth;
  else if (key == u"ANGLE") value = RecordAngle;
  else return false;
  return true;
}

void TProfile::SetSaveMarkParams(const QString& SParams) {
  QString key, value;
  SplitKeyValue(SParams, key, value);
}
