#pragma once
// TSite: one surveyed area of a project: its base line, its profiles (display
// order) and the plan-chart series that show them, with the plan and strip view
// state the project window keeps in it. One profile is the site's reference:
// every strip is drawn at its scale, and all profiles share one wave speed.
//
// Ownership: the project owns its sites; a site owns its base line, its profiles
// (freed last first), its plan series and the GPS track series of its profiles.
// The project window and the program are reached through the project.
//
// User-interface thread only.

#include "platform/ui/component.h"
#include "platform/ui/control_types.h"
#include "profiledata/disk_stamp.h"
#include "profiledata/gpr_constants.h"
#include "profiledata/unsaved_changes.h"
#include "project/base_line.h"
#include "project/planning_shell.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TArrowSeries;
class TControl;
class TLineSeries;
class TObject;
class TPlanningContext;
class TPointSeries;
class TProfile;
class TVandrelProject;

enum TTypeSite : uint8_t { tsRelative, tsAbsolute };
enum TTypeSiteCoordinates : uint8_t { tscDecart, tscLengthAzimuth };

struct TLineMarker {
  int32_t Grp = 0;
  std::vector<TPoint> arLine;
  TColor LineColor = clBlack;
  int32_t LineWidth = 1;
};

// The strips' zoom factor for the main window's zoom choice z:
// round(10000 / (z + offset)); a new site takes offset NewSiteZoomOffset, a
// site read from a project file ReadSiteZoomOffset. A negative choice, or one
// so large that the factor comes to 0 (a hand-edited settings file), gives
// 2000: every strip divides by the factor.
inline constexpr int32_t NewSiteZoomOffset = 1;
inline constexpr int32_t ReadSiteZoomOffset = 2;
int32_t SiteZoomFactor(int32_t zoomChoice, int32_t offset);

class TSite : public TComponent {
public:
  // Title "Site" + (sites of the owning project + 1); ZoomFactor from the main
  // window's zoom choice z: round(10000 / (z + 1)), 2000 when z is negative or
  // the result is 0. The plan series take the window's click handlers (the
  // base line those of its size series, the arrows those of its arrow series).
  explicit TSite(TComponent* AOwner);
  ~TSite() override;

  // Frees the profiles (last first) with their track series, the base line and
  // the series.
  void FreeObjects();

  // The owning project, nullptr when the owner is none.
  TVandrelProject* Project() const;
  // The parts of the project window the site and its profiles ask for, and
  // the program's context; a site without a project has no window and an
  // empty context.
  const TProjectWindowParts& Window() const;
  const TPlanningContext& Context() const;

  int ProfilesCount() const { return static_cast<int>(FProfiles.size()); }
  // The profiles in display order. The list changes only through the site's
  // operations (AddProfile, MoveProfile, ReloadProfile, DelProfiles, Sort ...).
  const std::vector<TProfile*>& Profiles() const { return FProfiles; }
  // Profile i; nullptr when i is out of range.
  TProfile* Profile(int i) const;
  // Index of P, -1 when it is not one of the site's.
  int GetIndexProfile(const TProfile* P) const;
  // Appends a profile the site now owns; its index.
  int AddProfile(TProfile* profile);
  // Moves profile from to place to of the display order; the profiles between
  // shift by one place. Nothing for an index out of range.
  void MoveProfile(int from, int to);
  // Appends (Xm, Ym) to the line of group Grp in LineMarker, starting that line
  // (colour LineColor, width 1) when the group has none yet.
  void AddPointInLineMark(TColor LineColor, int32_t Grp, int32_t Xm, int32_t Ym);

  // One key=value line of the project file's site section. A numeric key whose
  // value is no number raises EConvertError (nothing changed); "SELECTED" takes
  // "0" (false), any other integer (true), "True" or "False". False, with nothing
  // changed, for a key the section does not hold here (the title is the
  // reader's), a negative wave speed and a reference factor that is no finite
  // number.
  bool SetSaveParams(const QString& SParams);
  // A scale line of the site section of older project files ("ETALONPXTO1M",
  // "ETALONPXTO1TIME", "ETALONPROPORTIONALCOEFIC"): SetSaveParams takes it,
  // while the writer makes none, the scale coming from the reference
  // profile's data file.
  static bool IsScaleLine(const QString& line);
  // The scale lines the project file gave the site, as read. The writer
  // writes them back as read: a site whose reference data file is missing
  // keeps its scale through a save, and one whose reference is found takes
  // its scale from that file at every read, whatever they say.
  QStringList KeptScaleLines;

  // ---- Reference profile and wave speed ---------------------------------------------
  // The first profile whose data file is EtalonFileName (SameDataFile) and that is no
  // secondary channel (ModeRadar < 2); 0 when none.
  int GetindxEtalonProfile() const;
  // Makes profile indxProfile the reference: the site takes its wave speed, its
  // scale factors and its file name; then every profile's scale factors are
  // computed, it is recomputed with its plan marks, and every strip is marked
  // for rebuild. Nothing for an index out of range or a missing file ("_").
  void SetEtalonParamProfile(int indxProfile);
  // Gives every profile SpeedLightForAll (the reference first, whose factors
  // become the site's), recomputes factors and profiles, marks their data
  // changed (a missing file's never), fits the strip axes, paints the strips
  // and sets NeedForSave.
  void ChangeSpeedLightForAllProfiles();

  // ---- Profiles -----------------------------------------------------------------------
  // Puts NewProfile (its scale factors computed, recomputed with its plan marks)
  // at indxProfile and marks every strip for rebuild. The old profile is handed
  // back and the site no longer owns it; nullptr, with nothing changed and
  // NewProfile still the caller's, for an index out of range.
  std::unique_ptr<TProfile> ReloadProfile(int indxProfile, TProfile* NewProfile);
  // Frees profile i with its track series and removes its arrow; the project
  // has changed. Nothing for an index out of range.
  void DelProfiles(int i);
  // DelProfiles for every profile whose data file is FName (SameDataFile), last first.
  void DelProfilesAtFileName(const QString& FName);
  // Display order: profiles without a GPS track and arc profiles first, by key
  // descending (the settings' StartYShift; for a container's master in a channel
  // group or with a track, the group's device Y), equal keys by channel number
  // descending, equal key and channel in their old order; then the linear GPS
  // profiles in their old order: a site in that order keeps it. Without a
  // first kind nothing changes; else the window re-indexes its tree.
  void Sort();
  // Every strip bitmap is rebuilt at the next paint.
  void SetRealResizeProfileBMP();
  // For every GPS profile of type tpProf: recomputed, its GPS points converted to
  // metres and its track series refilled; then the window repaints the site.
  void RecalculeteGPSprofiles(TTypeProfiles tpProf);

  // ---- Strips ------------------------------------------------------------------------------
  // Clears the visible part of the strip paint box, has the window paint every
  // strip, takes the tallest strip bitmap into maxHeightForDepth and sets the
  // depth scroll bar's range and steps from it.
  void PaintSite();
  // The along-line, time and depth ranges of the shown strips (NumInPB >= 0) of
  // every site, each strip's width and the scroll box's range, then the axes of
  // the selected site. Nothing without the project, its window's strip panel or a selected site.
  void GetMinMaxSizeAxis();
  // GetMinMaxSizeAxis of every site of project, in one pass over the profiles:
  // each site takes the same ranges, and the strips keep the widths the last
  // site's zoom gives them, as calling it site by site leaves them.
  static void GetMinMaxSizeAxisOfSites(TVandrelProject& project);
  // The top axes (metres, and trace numbers for a GPS profile or a proportion in
  // samples) over the visible part of the strips. Nothing without a selected profile.
  void GetMinMaxSizeTopAxisScroll();
  // The rulers' time and depth axes over one strip frame from the depth scroll
  // position, and the rulers' heights. Nothing without a selected profile or with
  // HeightChartFrame 0.
  void GetMinMaxSizeLeftRightAxisScroll();

  // ---- Data files (site_data_files.cpp) -----------------------------------------------
  // Data files are told apart by their extension, in any letter case: ".frn"
  // is a multichannel container split into one profile per channel, anything
  // else a single-channel file. panel is the project window's strip box.

  // Adds the files of s as new profiles: nothing when a name is already the data
  // file of a profile (exact names; the message names it); a profile recorded
  // with neither odometer nor GPS track is refused (one message lists them); a
  // differing wave speed of a file of s is asked about, once a file (Yes: the
  // site's speed, No: its profiles are removed, and a message names it, left
  // on disk as it was) unless isReopenFromFerun, where the reference decides;
  // the site's other profiles are not asked about. Then the site is sorted,
  // the window fits its axes, rebuilds its tree and selects the profile added
  // last, and the project has changed. A container that does not exist adds
  // nothing; one whose header or records do not fit the file ("Format is not
  // correct") adds none of its channels. Returns the files a No left out.
  QStringList AddProfiles(const QStringList& s, TControl* panel, bool isReopenFromFerun);
  // What AddProfiles asks of a profile whose wave speed `own` is not the
  // site's: whether it takes the site's.
  QString SpeedWaveQuestion(int32_t own) const;
  // The lines of a data file's block in the project file that its profiles
  // keep (TProfile::KeptBlockLines and KeptMarkerLines), for each channel,
  // taken before those profiles go for a new read of the file or another
  // place: with the lines the channel still held, and what its data file
  // held of each of them (TProfile::RecordValueOf)...
  struct TKeptLines {
    struct TChannel {
      int32_t Number = 0;
      QStringList Block;
      QStringList Markers;
      // The lines of Block the channel held, each with what the data file
      // held of its value.
      std::vector<std::pair<QString, int32_t>> Held;
    };
    std::vector<TChannel> Channels;
  };
  TKeptLines KeptLinesOf(const QString& dataFile) const;
  // ...and given back to the same channel (a channel the file no longer
  // holds: to its first profile) once it is read again, as a read of the
  // project file gives them: a save writes back those it still agrees with.
  // A container's placement is the site's, made anew at every read: a line
  // its channel held is set again where the data file read anew still holds
  // what it held, which is no change of the file. Nothing when the site
  // holds no profile of the file.
  void GiveKeptLines(const QString& dataFile, const TKeptLines& lines);
  // The project reader's variant: no duplicate or wave-speed check, no sorting,
  // no window update, the project not marked changed; a missing file, or a
  // container none of whose channels can be read (one refused for lack of an
  // odometer aside), becomes a marked profile moved aside (StartYShift from
  // Aside_forGreyProf, which falls by 1 m: Sort keeps such profiles in the
  // order they are read, so that a project saved and read again keeps its
  // order). pathStart is not used.
  void AddProfilesNoSort(const QString& pathStart, const QStringList& s, TControl* panel);
  // Reads the data file named first in s again in every site of the project that
  // holds it (names compared by SameDataFile): a single-channel file takes
  // its old place, role and group in that site; a container is removed from that
  // site and added to it again. Nothing when s is empty. What the profiles held
  // unsaved goes with them: callers ask first (MayReadAgainDroppingChanges).
  void ReopenProfiles(const QStringList& s, TControl* panel);
  // Places the channels of the group of master profile MasterProfIndex from the
  // group's device offsets and the master's angle. A shift that a 32-bit count
  // of 1e-5 m cannot hold is reported and left as it was.
  void StartCoordForAngleFRN(int MasterProfIndex);
  // Where that placement puts a channel standing ownY (1e-5 m) across its
  // device when the master's angle is `angle` (1e-5 degree, as a record holds
  // it): aside of the device's offset and back along the profile from the
  // device's and the channel's own (1e-5 m). A channel moved from one angle to
  // another moves by the difference and keeps whatever else placed it.
  struct TPlaceAtAngle {
    int64_t aside = 0, along = 0;
  };
  static TPlaceAtAngle ChannelPlaceAtAngle(int32_t angle, int32_t ownY);
  // Writes channels 0 .. CountSaveChannal - 1 of container OldFileName (the
  // site's profiles of that file) to NewFileName, with the raw trace blocks of
  // the container ReadFrom holds (NewFileName when empty, whose file must hold
  // the container already; OldFileName for a copy under a new name, so that a
  // file there is replaced only by the whole new container). The new container
  // goes to a temporary file beside NewFileName that replaces it only when
  // everything was written; the tool-chain side file follows a new name. False,
  // with the old file as it was, the profiles' unsaved-changes flags kept and a
  // message, when anything fails or is refused; a tool chain that cannot follow
  // to a new name fails the save too (the message names the chain's file).
  // The header takes the group's device offsets and each record the own
  // shifts with which a read of the container places its channel where it
  // lies now (a shift a line of the project file's block places keeps the
  // record's own; a GPS channel's record keeps its own).
  // Every channel's raw block must be exactly the traces its header
  // describes (RecordTracesDiffer): a container holding other traces is told,
  // naming what it holds, and left as it is. A container another program
  // saved since it was read here is written over in place only when it still
  // holds the channels and traces read here, read whole, and the user agrees
  // (MayWriteHeaderOverChangedFile): the traces written are the ones it holds
  // now. A copy of such a container under a new name is written only when it
  // holds the channels and traces read here. Its callers ask MayCopyToolChain
  // before they write anything.
  bool SaveFRN(const QString& OldFileName, const QString& NewFileName, int32_t CountSaveChannal) {
    return WriteFRN(OldFileName, NewFileName, CountSaveChannal) == soWritten;
  }
  // The same, telling a container left as it is (the user's No, or told
  // why) from a failure. A copy under a new name is none of the channels'
  // files unless takeNewFile: then the channels are the new container's from
  // now on, as a read of it would give them (their file, their records, the
  // device offsets of its group), with nothing unsaved. Where another
  // profile of the project holds the new file already, the channels stay the
  // old file's, their changes unsaved (two containers of one name would be
  // one group of the project).
  TSaveOutcome WriteFRN(const QString& OldFileName, const QString& NewFileName, int32_t CountSaveChannal,
                        const QString& ReadFrom = QString(), bool takeNewFile = false);
  // Whether a profile of the project (of this site without one) other than
  // channels holds fileName.
  bool HeldByAnotherProfile(const QString& fileName, const std::vector<TProfile*>& channels) const;
  // What container fileName (container readFrom itself, or a copy of it)
  // holds now against the channels this site read from readFrom, where their
  // headers cannot go over it: another number of channels, a channel of other
  // traces than its header describes, and (with wholeRecord: written in
  // place) a container read only in part. Empty when they can.
  QString ContainerTracesDiffer(const QString& readFrom, const QString& fileName, bool wholeRecord) const;
  // Whether a save of container OldFileName to NewFileName may take its tool
  // chain along: true when the names are the same file, when the old file has
  // no chain (nothing is copied then), or when no chain is there under the new
  // name that this site did not write itself; otherwise the user is asked
  // (MayReplaceFilesNotNamed): No, or nobody to ask, gives false, and the
  // caller writes nothing.
  bool MayCopyToolChain(const QString& OldFileName, const QString& NewFileName);
  // Another program changed the data file on disk since a profile of the site
  // that holds it read or wrote it (TFileStamp::ChangedOnDisk).
  bool DataFileChangedOnDisk(const QString& fileName) const;

  TTypeSite TypeSite() const { return FTypeSite; }
  void SetTypeSite(TTypeSite value) { FTypeSite = value; }
  const QString& Title() const { return FTitle; }
  // A changed title or coordinate mode sets NeedForSave.
  void SetTitle(const QString& Value);
  TTypeSiteCoordinates TypeSiteCoordinates() const { return FTypeSiteCoordinates; }
  void SetTypeSiteCoordinates(TTypeSiteCoordinates Value);
  bool NeedForSave() const { return FNeedForSave; }
  // The profile at SelectedProfileIndex; nullptr when out of range.
  TProfile* SelectedProfile() const { return Profile(SelectedProfileIndex); }
  // Whether any profile has a GPS track.
  bool isPesentGPS() const;

  // Created and freed with the site; nothing is put in it.
  std::vector<TObject*> PointersArrowSeries;
  std::unique_ptr<TBaseLine> BaseLine;
  TArrowSeries* ArrowSeries = nullptr;
  TPointSeries* MarkSeries = nullptr;
  TLineSeries* BaseLineSeries = nullptr;
  int32_t Index = 0;
  // Set through the project's selection (or a file's site line, which the
  // site reports to its project).
  bool selected = false;
  int32_t SelectedProfileIndex = -1;
  long double minTopAxis = 0, maxTopAxis = 0;
  long double minLeftAxis = 0, maxLeftAxis = 0;
  long double minRightAxis = 0, maxRightAxis = 0;
  int32_t ZoomFactor = 1000;
  int32_t HeightChartFrame = 0, CountChartFrame = 0;
  int32_t SpeedLightForAll = 0;
  int32_t maxHeightForDepth = 0;
  long double EtalonPxTo1M = 0, EtalonPxTo1Time = 0, EtalonProportionalCoefic = 1;
  QString EtalonFileName;
  long double XSeriesKoefPxTo1M = 0, YSeriesKoefPxTo1M = 0;
  int32_t XSeriesLeftTop = 0, YSeriesLeftTop = 0, XSeriesRightBottom = 0, YSeriesRightBottom = 0;
  int32_t XSeries0 = 0, YSeries0 = 0;
  bool ShowArrow = true, ShowMarker = true, ShowSurfaceMarker = true, ShowMarkerComment = true;
  bool ShowSurfaceMarkerComment = true, ShowPolyLineComment = true, ShowPolyLine = true;
  int32_t NumForVisible = 0;
  std::vector<TLineMarker> LineMarker;
  int32_t Aside_forGreyProf = 0;

private:
  // GetMinMaxSizeAxis with this site's zoom; this site takes the ranges, or
  // every site of the project with everySite.
  void LayOutStripAxes(bool everySite);
  struct TDataFilesCall;
  // One container of an AddProfiles or AddProfilesNoSort call.
  void SplitContainer(const QString& name, TDataFilesCall& call);
  // Roles of a new profile (container: channel ch of a container whose master
  // channel is master); then AddProfiles appends it or refuses it.
  void PlaceChannel(TProfile* P, bool container, int32_t ch, int32_t master, TDataFilesCall& call);
  bool AppendPlaced(TProfile* P, const QString& givenName, bool container, int32_t ch, int32_t master,
                    TDataFilesCall& call);
  // The project reader's keeping of a new profile; false when refused.
  bool KeepProfile(TProfile* P, const QString& givenName, int32_t ch, int32_t master, TDataFilesCall& call);
  // The odometer message for the refused names of a call, when there are any.
  static void ReportRefused(const TDataFilesCall& call);

  std::vector<TProfile*> FProfiles;
  // The tool chains SaveFRN copied beside containers under new names, as it
  // left them: a later save writes over them unasked.
  TKnownFiles FCopiedChains;
  TTypeSite FTypeSite = tsRelative;
  QString FTitle;
  bool FNeedForSave = false;
  TTypeSiteCoordinates FTypeSiteCoordinates = tscDecart;
};
