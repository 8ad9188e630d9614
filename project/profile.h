#pragma once
// TProfile: one GPR profile of a site: one channel of recorded data (a
// single-channel file, or one channel of a multichannel ".frn" container) placed
// on the site's plan. The profile keeps the data and the placement: it places
// the profile in plan metres from the site's base line and the channel's
// offsets, keeps the same points in the base line's frame, converts between
// traces and distances with the device offsets of its channel group, saves its
// data file and tells the acquisition program. Three classes it owns hold the
// rest; each is reached through its accessor, and the profile forwards their
// methods:
//   Gps()    TProfileGpsTrack: the GPS track of a profile recorded with NMEA
//            sentences (or of an arc profile) and its series on the plan;
//   Strip()  TProfileStrip: the strip on the strip panel, its scale and the
//            conversions between strip pixels and the profile;
//   Marks()  TProfileMarks: the marker tools of the strip panel and the
//            markers drawn on the strip and on the plan.
//
// Units: plan coordinates in m (long double); offsets in 1e-5 m and angles in
// 1e-5 degree (int32); azimuths clockwise from the plan's +Y axis.
//
// Ownership: the site owns its profiles; a profile owns its channel store (the
// store's owner, so the store's marker lists reach the profile as
// IProjectProfile). Its GPS track series is owned by the site and freed with the
// profile. A data file name that begins with '_' marks a missing file: such a
// profile lies at the plan origin and is never written.
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"
#include "platform/ui/component.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/gpr_constants.h"
#include "profiledata/unsaved_changes.h"
#include "project/profile_gps_track.h"
#include "project/profile_marks.h"
#include "project/profile_strip.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class T2Dview;
struct TPlanMark;
class TPlanningContext;
class TSettingData;
class TReplacingFile;
class TSite;
struct TProjectWindowParts;

// (x, y) turned by angle (1e-5 degree): x' = x cos a - y sin a, y' = x sin a + y cos a.
void RotateByAzimuth(long double& x, long double& y, long double angle);
void SwapExtended(long double& a, long double& b);
// Crossing point of the base line (bx1, by1)-(bx2, by2) and the profile line
// (px1, py1)-(px2, py2). Each pair is ordered by x; a vertical base line has the
// slope 1e9, a vertical profile line 1000000001, so that two vertical lines still
// cross. False (nothing stored) for equal slopes.
bool LinesCrossing(long double bx1, long double by1, long double bx2, long double by2, long double px1,
                   long double py1, long double px2, long double py2, long double& x, long double& y);
// +1 when b lies left of the direction a (cross product a x b > 0), -1 when right, 0 on it.
int TurnSign(long double ax, long double ay, long double bx, long double by);

// Why data file fileName cannot be opened for reading: empty when it opens, or
// when nothing is there by that name (a missing file is taken as one); else
// the open's refusal, naming the file (a folder, a named pipe, a device, a file
// that may not be read).
QString DataFileOpenRefusal(const QString& fileName);

// A data file the project holds only part of, refused as a target of its own
// save: which file.
RESOURCESTRING(SProfilePartOfFileNotSaved,
               "The file %s is not saved: the project holds only the part of it that could be read when it was "
               "opened, and writing that part back would lose the rest.");

class TProfile : public TComponent, public IProjectProfile {
public:
  // Builds the profile of data file s in site locSite, for the project window
  // of the site's project (none without one). A single-channel file is loaded
  // and placed; a ".frn" container's channel is left empty for the site to
  // fill. A file that cannot be opened or holds no readable record gives an
  // empty channel named "_" + s, as does a container that is no file (missing,
  // or a folder).
  TProfile(const QString& s, TSite* locSite);
  // Takes container s as missing: an empty channel in wheel mode named "_" + s,
  // never written (the site's reading of a container none of whose channels
  // could be read).
  void TakeAsMissingContainer(const QString& s);
  // Reads the single-channel data file again into the profile's view, in
  // place (batch processing), and takes what it holds as when the profile was
  // made: a GPS profile's track the start offsets and the step, so that the
  // profile stays where it lies. False when the file was not read.
  bool ReadDataFileAgain(const QString& fileName);
  ~TProfile() override;

  // Frees the channel store, the strip image and the track series.
  void FreeObjects();

  // False when the data file's extension is ".frn" (any letter case).
  bool isDEZO() const;

  // Plan and base-line-frame points, tick vector, marker plan positions.
  void Recalculate();
  // Near (X3, Y3) and far (X4, Y4) plan points of a profile from base point
  // (X2, Y2) along azimuth curAngle, reflected for a flipped recording and
  // exchanged for a negative angle and for direction back.
  void GetProfileCoordinates(long double X2, long double Y2, int32_t curAngle, long double& X3, long double& Y3,
                             long double& X4, long double& Y4) const;
  // The plan point at distance XMark along the profile (YMark is ignored); also
  // recomputes the tick vector.
  void RecalculateXY(long double XMark, long double YMark, long double& XaMark, long double& YaMark);
  long double GetLengthProfile() const;

  // Device offsets: the channel group's device offset + the channel's own
  // (1e-5 m, saturated); 0 without a site or project.
  int32_t GetStartDeviceXShift() const;
  int32_t GetStartDeviceYShift() const;
  int32_t GetStartDeviceZShift() const;

  // ---- IProjectProfile ------------------------------------------------------------------
  long double ProfileTraceToDistWithShift(int64_t i) const override;
  int32_t ProfileDistToTraceWithShift(long double e) const override;
  int32_t ProfDistToTrace(long double X) const override;

  // Does the profile touch the plan rectangle (bounds inclusive)? The track's
  // points for a GPS profile, else Start, Stop and 29 points between them.
  bool isTraceInRect(long double Xmin, long double Xmax, long double ZMin, long double Zmax) const;
  bool isGPSTraceInRect(long double Xmin, long double Xmax, long double ZMin, long double Zmax) const {
    return FGps.isGPSTraceInRect(Xmin, Xmax, ZMin, Zmax);
  }
  bool isVectorTraceInRect(long double Xmin, long double Xmax, long double ZMin, long double Zmax) const;

  // Writes the data file (NewNameFile, when not empty, becomes its name) and
  // sends its name to the acquisition program (copy-data 300). A GPS profile's
  // file gets the start shifts it was loaded with; a channel of a container is
  // written with the whole container by its site (TSite::SaveFRN, with the
  // channel count the window reads from the file). False, with nothing sent and
  // the unsaved-changes flags kept, when nothing was written (a missing file, a
  // profile without site, a failed or refused write, a file the profile holds
  // only part of, which is told).
  // Written in place, a file another program saved since the profile read it
  // is written over only when it still holds exactly the traces the profile's
  // header describes, and the user agrees (the writers ask, saying that the
  // traces are the file's as they are now); a file holding other traces is
  // told and left (TellTracesDiffer), as is a copy of such a file under a new
  // name. While nobody can be asked, such a file is not written over (told
  // on the standard error) and the save fails as a file its folder's lock
  // kept out does: at a termination signal the project window keeps the
  // changes in a copy beside it, which the profile holds from then on and the
  // project written at the signal names (TProjectForm's unattended save). A
  // file holding other traces is left as it is, with no copy either.
  bool SaveProfile(const QString& NewNameFile) { return SaveProfileOutcome(NewNameFile) == soWritten; }
  // The same, telling a file left as it is (the user's No, or told why) from
  // a failure. Under a new name, result (when given, made for NewNameFile)
  // holds a copy of the data file read: the record is written into that copy,
  // which then takes NewNameFile's place whole; until then, and on any
  // failure, NewNameFile holds what it held.
  TSaveOutcome SaveProfileOutcome(const QString& NewNameFile, TReplacingFile* result = nullptr);
  // One key=value line of the project file's profile block. An integer value that
  // is no 32-bit decimal number raises EConvertError; decimals are read with '.'.
  // False, with nothing changed, for a key the block does not hold here (the
  // index and the data file are the reader's), a "VISIBLE" other than "1" or
  // "0" and a scale factor that is no finite number.
  bool SetSaveParams(const QString& SParams);
  // The profile still has the value such a line sets (SetSaveParams would
  // change nothing). False for a line SetSaveParams does not take.
  bool HoldsSaveParams(const QString& SParams) const;
  // Setting such a line would change what a save writes into the data file.
  // False for a line the data file does not store: the project's own keys, a
  // container channel's start shifts and a GPS profile's (their records keep
  // the recording's own, TSite::WriteFRN and WriteDataFile), a container
  // channel's azimuth or angle that the record holds already or that is the
  // site's placement (written as the record's own), a container master's
  // angle (its record takes the angle that placed the channels,
  // ChannelsPlacedAtAngle), and a missing file's.
  bool ChangesDataFile(const QString& SParams) const;
  // A scale line of older project files ("PROFILEPXTO1M", "PROFILEPXTO1TIME",
  // "PROFILEPROPORTIONALCOEFIC"): what it sets is computed anew from the data
  // files at every read of the project.
  static bool IsScaleLine(const QString& SParams);
  // Marker lines of old project files: ignored.
  void SetSaveMarkParams(const QString& SParams);

  // The profile's arrow for a GPS profile: Stop lies the arrow's size north of Start.
  void SetCorrectGPSarrow();

  // ---- GPS track (profile_gps_track.h) --------------------------------------------------
  TProfileGpsTrack& Gps() { return FGps; }
  const TProfileGpsTrack& Gps() const { return FGps; }
  bool isGPS() const { return FGps.isGPS(); }
  void InitGPStrack() { FGps.InitGPStrack(); }
  void GPSarrayToMetres() { FGps.GPSarrayToMetres(); }
  void ARC_GPSarrayToMetres() { FGps.ARC_GPSarrayToMetres(); }
  void GPSarrayBlur(int CPntBlur, int CProhod) { FGps.GPSarrayBlur(CPntBlur, CProhod); }
  void AddParallelGPStrackWithEtalon(const TProfile& gpsMasterProfile) {
    FGps.AddParallelGPStrackWithEtalon(gpsMasterProfile);
  }
  void GetMinMaxGPSProfile() { FGps.GetMinMaxGPSProfile(); }
  bool GetXYcoordAtTraceGPS(int64_t nTrace, double& X_Trace, double& Y_Trace) const {
    return FGps.GetXYcoordAtTraceGPS(nTrace, X_Trace, Y_Trace);
  }
  void GetXYmetrStartGPStrack(long double& XStartGPS, long double& YStartGPS, long double& XgrStartGPS,
                              long double& YgrStartGPS) const {
    FGps.GetXYmetrStartGPStrack(XStartGPS, YStartGPS, XgrStartGPS, YgrStartGPS);
  }
  float GetMeasureStepForGPS() const { return FGps.GetMeasureStepForGPS(); }
  void GetMeasureStepForGPSandPxTo1M() { FGps.GetMeasureStepForGPSandPxTo1M(); }

  // ---- The strip on the strip panel (profile_strip.h) ---------------------------------
  TProfileStrip& Strip() { return FStrip; }
  const TProfileStrip& Strip() const { return FStrip; }
  void ComputeScaleFactors() { FStrip.ComputeScaleFactors(); }
  bool isFlipHorz() const { return FStrip.isFlipHorz(); }
  long double GetProportional(TProportional PropCf) const { return FStrip.GetProportional(PropCf); }
  long double PxToLength(int64_t i, TProportional PropCf, int32_t z) const { return FStrip.PxToLength(i, PropCf, z); }
  long double PxToLengthNoDivEtalon(int64_t i, TProportional PropCf, int32_t z) const {
    return FStrip.PxToLengthNoDivEtalon(i, PropCf, z);
  }
  int32_t LengthToPx(long double e, TProportional PropCf, int32_t z) const { return FStrip.LengthToPx(e, PropCf, z); }
  long double PxToTime(int64_t i, int32_t z) const { return FStrip.PxToTime(i, z); }
  int32_t GetXchart(long double X, int32_t iSite, int32_t iProfile, bool isFlipHorz) const {
    return FStrip.GetXchart(X, iSite, iProfile, isFlipHorz);
  }
  long double GetX_Metr(int32_t X) const { return FStrip.GetX_Metr(X); }
  int32_t GetMetr_X(long double XMetr) const { return FStrip.GetMetr_X(XMetr); }
  int32_t GetYchart(long double Y, int32_t iSite, int32_t iProfile) const {
    return FStrip.GetYchart(Y, iSite, iProfile);
  }
  int32_t GetYchartSurf(long double Y, int32_t iSite, int32_t iProfile) const {
    return FStrip.GetYchartSurf(Y, iSite, iProfile);
  }
  int32_t GetYchartLineCorrect(int32_t X_from, int32_t Y_from, int32_t X_to, long double Y, int32_t iSite,
                               int32_t iProfile, int32_t& X_toSEC, int32_t& Y_toSEC, bool& isCalcPoint) const {
    return FStrip.GetYchartLineCorrect(X_from, Y_from, X_to, Y, iSite, iProfile, X_toSEC, Y_toSEC, isCalcPoint);
  }
  int32_t GetYforProfileStartY(int32_t Y, int32_t iSite, int32_t iProfile, long double& RightAxis_Minimum,
                               int32_t& iSelProfile) const {
    return FStrip.GetYforProfileStartY(Y, iSite, iProfile, RightAxis_Minimum, iSelProfile);
  }
  int32_t GetProfileStartYforY(int32_t Y, int32_t iSite, int32_t iProfile, long double& RightAxis_Minimum,
                               int32_t& iSelProfile) const {
    return FStrip.GetProfileStartYforY(Y, iSite, iProfile, RightAxis_Minimum, iSelProfile);
  }
  long double GetY_Metr(int32_t Y, int32_t iSite, int32_t iProfile) const {
    return FStrip.GetY_Metr(Y, iSite, iProfile);
  }
  int32_t GetMetr_Y(long double YMetr) const { return FStrip.GetMetr_Y(YMetr); }
  long double GetY_MetrSurf(int32_t Y, int32_t iSite, int32_t iProfile) const {
    return FStrip.GetY_MetrSurf(Y, iSite, iProfile);
  }
  long double GetY_Time(int32_t Y, int32_t iSite, int32_t iProfile) const {
    return FStrip.GetY_Time(Y, iSite, iProfile);
  }
  void GetTraceSampleForXYscreen(int32_t X, int32_t Y, int32_t& X_tr, int32_t& Y_sample) const {
    FStrip.GetTraceSampleForXYscreen(X, Y, X_tr, Y_sample);
  }
  void GetXYscreenForTraceSample(int32_t X_tr, int32_t Y_sample, int32_t& X, int32_t& Y) const {
    FStrip.GetXYscreenForTraceSample(X_tr, Y_sample, X, Y);
  }
  void SetZoomToEtalon(int32_t& X3, int32_t& Y3, int32_t& X4, int32_t& Y4) const {
    FStrip.SetZoomToEtalon(X3, Y3, X4, Y4);
  }

  // ---- Markers on the strip and the plan (profile_marks.h) -------------------------------
  TProfileMarks& Marks() { return FMarks; }
  const TProfileMarks& Marks() const { return FMarks; }
  void AddMark(int32_t X, int32_t Y) { FMarks.AddMark(X, Y); }
  void AddMarkSurf(int32_t X, int32_t Y) { FMarks.AddMarkSurf(X, Y); }
  void AddPolyLineMark(int32_t X, int32_t Y) { FMarks.AddPolyLineMark(X, Y); }
  void AddPolyLineMarkTrSample(int32_t X_tr, int32_t Y_sample, int32_t iSelProfile) {
    FMarks.AddPolyLineMarkTrSample(X_tr, Y_sample, iSelProfile);
  }
  TTypeMarker isArroundMark(int32_t X, int32_t Y, int32_t& indxSelObj) const {
    return FMarks.isArroundMark(X, Y, indxSelObj);
  }
  void DelMark(int32_t X, int32_t Y) { FMarks.DelMark(X, Y); }
  void DelMarks(int32_t iDelMark) { FMarks.DelMarks(iDelMark); }
  void DelSurfMarks(int32_t iDelMark) { FMarks.DelSurfMarks(iDelMark); }
  void DelPolyLineMarks(int32_t iDelMark) { FMarks.DelPolyLineMarks(iDelMark); }
  void SetPositionMarkPrjTreeView(int32_t iDelMark, int32_t iDelSurfMark) {
    FMarks.SetPositionMarkPrjTreeView(iDelMark, iDelSurfMark);
  }
  void ReDrawMarks() { FMarks.ReDrawMarks(); }
  void ReDrawSeriesMarks() { FMarks.ReDrawSeriesMarks(); }
  void PlanMarks(std::vector<TPlanMark>& marks) { FMarks.PlanMarks(marks); }
  void ReDrawMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                          int32_t SelNumMarker) {
    FMarks.ReDrawMarkInSeries(X, Y, iMark, MColor, Grp, SelNumMarker);
  }
  void ReDrawSurfMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                              int32_t SelNumMarker) {
    FMarks.ReDrawSurfMarkInSeries(X, Y, iMark, MColor, Grp, SelNumMarker);
  }
  void ReDrawPolyLineMarkInSeries(long double X, long double Y, int32_t iMark, TColor MColor, int32_t Grp,
                                  int32_t SelNumMarker, const QString& Comment) {
    FMarks.ReDrawPolyLineMarkInSeries(X, Y, iMark, MColor, Grp, SelNumMarker, Comment);
  }
  void ReDrawPolyLineMarkLineInSeries(long double Xpred, long double Ypred, long double X, long double Y, int32_t iMark,
                                      TColor MColor, int32_t Grp, int32_t SelNumMarker, const QString& Comment) {
    FMarks.ReDrawPolyLineMarkLineInSeries(Xpred, Ypred, X, Y, iMark, MColor, Grp, SelNumMarker, Comment);
  }

  // ---- Properties ------------------------------------------------------------------------------
  long double XStart() const { return FXStart; }
  long double YStart() const { return FYStart; }
  long double XStop() const { return FXStop; }
  long double YStop() const { return FYStop; }
  long double XaStart() const { return FXaStart; }
  long double YaStart() const { return FYaStart; }
  long double XaStop() const { return FXaStop; }
  long double YaStop() const { return FYaStop; }
  int32_t dXMark() const { return FdXMark; }
  int32_t dYMark() const { return FdYMark; }
  uint8_t ModeRadar() const { return FModeRadar; }
  void SetModeRadar(uint8_t value) { FModeRadar = value; }
  int32_t GroupRadar() const { return FGroupRadar; }
  void SetGroupRadar(int32_t value) { FGroupRadar = value; }
  int32_t DistanceToMaster() const { return FDistanceToMaster; }
  void SetDistanceToMaster(int32_t value) { FDistanceToMaster = value; }
  TSite* Site() const { return FSite; }
  // The parts of the project window and the program's context, through the
  // site (TSite::Window, TSite::Context); none and empty without a site.
  const TProjectWindowParts& Window() const;
  const TPlanningContext& Context() const;
  TSettingData* Settings() const;

  T2Dview* D2view = nullptr;
  int32_t indImgTree = 3;
  int32_t NumChannal = 0, CountChannalFRN = 1, MasterChannal = 0;
  int32_t dDeviceX = 0, dDeviceY = 0, dDeviceZ = 0;
  // A container channel's azimuth and angle as its record holds them, and as
  // the site's placement of the container's channels gave them
  // (TSite::StartCoordForAngleFRN). The placement's values are the plan's, no
  // change of the recording: the container is written with the record's
  // own, unless the channel was given others since. Each write of the
  // container in place takes both anew (what it wrote, and what the channel
  // showed then), as a read of it would give them: the user's edits since
  // count from that save, an edit back to the first read's value too.
  int32_t RecordAzimuth = 0, RecordAngle = 0;
  int32_t PlacedAzimuth = 0, PlacedAngle = 0;
  // On a container's master channel: the angle (1e-5 degree) by which the
  // container's channels lie where they are, as the site's placement took it
  // from the master (TSite::StartCoordForAngleFRN) or the master's panel gave
  // it. The master's record is written with it, so that a read places every
  // channel there again, whatever angle the master shows since (a line of
  // the project file's block sets the master's own after the placement, and
  // stays the project file's). None: no placement by a master.
  std::optional<int32_t> ChannelsPlacedAtAngle;
  // What the data file holds of the value a project file's line sets (the
  // start shifts, the azimuth and the angle of a container channel's record);
  // false for any other key. Two reads of the file that give the same value
  // agree on it.
  bool RecordValueOf(const QString& line, int32_t& value) const;
  bool DualFrequenceGPRDevice = false;
  bool Visible = true;
  TTypeProfiles TypeProfiles = tpLinear;
  uint8_t VersionFRNLoad = 0;
  // The profile holds only part of its data file, as its reader told: a
  // container channel before one that is damaged or missing, or a record with
  // more bytes behind it. Nothing of this program writes that file back
  // (SaveProfile refuses, batch processing leaves it out): written, it would
  // lose what could not be read.
  bool PartOfFile = false;
  // The lines of the profile's block in the project file read, beyond the
  // index, the file, "NUMINPB" and "VISIBLE", which the writer makes itself:
  // the keys of older versions ("STARTXSHIFT", "AZIMUTH", ...) as read. The
  // writer writes them back, after its own lines, as KeptLineToWrite says.
  QStringList KeptBlockLines;
  // The line the project file's writer writes for kept, a line of
  // KeptBlockLines; empty: none. While the data file is missing, every line
  // as read (nothing else holds what they say); a scale line as read (what it
  // sets is computed anew at every read). A start shift of a container's
  // channel placed along its base line takes the channel's shift now, and
  // goes only where the container alone would place the channel otherwise
  // (ContainerPlacedShift): the device and the channel move with the user's
  // edits, and the line moves with them. Any other line only while the
  // profile still holds it (HoldsSaveParams): one whose value was changed
  // since would put the old value back at the next read.
  QString KeptLineToWrite(const QString& kept) const;
  // A start shift line (key "STARTXSHIFT", "STARTYSHIFT" or "STARTZSHIFT")
  // of a GPS profile: its track places it, the line sets nothing
  // (SetSaveParams takes it as it is, HoldsSaveParams holds it) and goes back
  // into the project file as read.
  bool TrackPlacesShiftLine(const QString& key) const;
  // A line of KeptBlockLines sets the start shift along axis (0 X, 1 Y, 2 Z)
  // of a container's channel placed along its base line: the project file,
  // not the record, says where it lies along that axis.
  bool BlockPlacesShift(int axis) const;
  // A container channel's start shifts (X, Y, Z; 1e-5 m) as the container
  // alone places it at a read, before any line of the project file: its
  // header's device offsets, its record's own shifts (dDeviceX ...) and its
  // master channel's angle (TSite::StartCoordForAngleFRN), as the container
  // was read or last written here.
  std::array<int32_t, 3> ContainerPlacedShift{};
  // The lines of the profile's block in the project file read set values the
  // data file does not hold (ChangesDataFile), marking the profile changed,
  // and no write of the file has taken them since. Only the user's save or
  // the closing question's Yes writes them: the selection moving on from the
  // profile does not.
  bool UnsavedFromProjectFile = false;
  // The "[MARKER]" blocks of older versions behind the block, each section
  // line with the lines under it, as read: nothing reads them, and the writer
  // writes them back behind the block's other lines.
  QStringList KeptMarkerLines;

private:
  // A GPS profile's track carries the start offsets its data file holds:
  // the settings' become 0.
  void TakeStartOffsetsIntoTrack();
  // The three offsets with the group's device offset (component 0, 1, 2).
  int32_t StartDeviceShift(int axis) const;
  // Step 9 of the placement: the marker tick across the profile.
  void TickVector();
  void PlaceMarkers();
  // What the profile asks of the program beyond its site: the channel count of
  // a container as the window reads it from the file, and the acquisition
  // program told of a saved data file.
  int32_t ContainerChannelCount(const QString& fileName) const;
  void TellFileSaved(const QString& fileName) const;
  // Saving (profile.cpp). Another program changed the data file on disk since
  // the profile (or, for a container, a channel of it) read or wrote it.
  bool ChangedOnDisk(const QString& fileName) const;
  // Writes the profile's record (a container: the site's channels) for data
  // file fileName into target, which holds that file's records already.
  // toldAs: the name what is told gives target (see T2Dview::WriteRecordFile).
  TSaveOutcome WriteDataFile(const QString& fileName, const QString& target, const QString& toldAs = {});
  // The same record written into result's copy of the file, which then
  // replaces fileName; a failed replacement keeps the profile as it was.
  TSaveOutcome WriteDataFileReplacing(const QString& fileName, TReplacingFile& result);
  // The unattended save of a file changed on disk: see SaveProfile.
  TSaveOutcome LeaveChangedFile(const QString& fileName);
  // What data file fileName (a container: the site's channels of it) holds
  // against what the profile read, where its header cannot go over it
  // (RecordTracesDiffer); empty when it can. wholeRecord: written in place.
  QString TracesOnDiskDiffer(const QString& fileName, bool wholeRecord) const;

  // A new empty channel store owned by the profile.
  void NewView();

  long double FXStart = 0, FYStart = 0, FXStop = 0, FYStop = 0;
  long double FXaStart = 0, FYaStart = 0, FXaStop = 0, FYaStop = 0;
  int32_t FdXMark = 0, FdYMark = 0;
  uint8_t FModeRadar = 0;
  int32_t FGroupRadar = 0;
  int32_t FDistanceToMaster = 0;
  TSite* FSite = nullptr;
  TProfileGpsTrack FGps{*this};
  TProfileStrip FStrip{*this};
  TProfileMarks FMarks{*this};
};
