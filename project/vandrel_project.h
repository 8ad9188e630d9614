#pragma once
// TVandrelProject: the root of one open project: its sites, the selected site,
// its depth-slice scans, the names of its report, 3D-model and slice files, the
// plan rectangles of the 3D models, the background picture of the plan with its
// scale and reference point, the GPS reference point of the plan, the changed
// flag and the table of channel groups, one per multichannel data file, that
// ties the channel profiles of one container together. A profile's GroupRadar
// is its group's position + 1 (0: no group).
//
// Ownership: the project window creates the project with itself as owner,
// handing it the parts of the window the model asks for (planning_shell.h) and
// the program's context (planning_context.h); the sites and profiles reach
// both through the project. A project made without them (a batch tool, a test)
// has no window and a context of its own that nothing fills. The project owns
// its sites and frees them in FreeObjects (or when it goes).
//
// User-interface thread only.

#include "platform/rtl/resource_strings.h"
#include "platform/ui/component.h"
#include "profiledata/disk_stamp.h"
#include "project/planning_shell.h"
#include "project/sites_mark.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

RESOURCESTRING(SBackgroundPictureEmpty, "The picture holds no pixels.");
RESOURCESTRING(SBackgroundPictureTooLarge, "The picture of %d x %d pixels is larger than a background may be.");

class IProfileWatcher;
class TBitmap;
class TFastLineSeries;
class TProfile;
class TPlanningContext;
class TScan;
class TSite;

// The plan rectangle (metres) that a 3D model covers.
struct TRectExtended {
  long double Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
  QString NameFile3dModel;
};

struct TGroupFrn {
  int32_t NumGroup = 0;  // the record's 0-based position
  QString FileNameFrn;
  int32_t DeviceX = 0, DeviceY = 0, DeviceZ = 0;  // 1e-5 m
  int32_t TypeGPRDevice = 0;
  int32_t SerNumDevice = 0;
};

class TVandrelProject : public TComponent {
public:
  // The highlight series GPSVisibleTrack goes on the window's plan chart.
  // Without a context the project has one of its own, empty.
  explicit TVandrelProject(TComponent* AOwner, const TProjectWindowParts& window = {},
                           TPlanningContext* context = nullptr);
  ~TVandrelProject() override;

  // What the sites and profiles ask of the project window and of the rest of
  // the program.
  const TProjectWindowParts& Window() const { return window_; }
  TPlanningContext& Context() const { return *context_; }

  // Selects no site and frees every site (last first), every scan, the name
  // lists, the rectangles, the background pictures and the highlight series;
  // empties the group table.
  void FreeObjects();

  // ---- Sites ------------------------------------------------------------------------
  int SitesCount() const { return static_cast<int>(Sites.size()); }
  // Site i; nullptr when i is out of range.
  TSite* GetSite(int i) const;
  // Every site in order, for the walks over all of them.
  const std::vector<TSite*>& SitesList() const { return Sites; }
  // Changes whenever a site is added or deleted, a site's title changes or a
  // site is given a profile, and no two projects share a value: a view that
  // noted it knows, while it stays, that the sites and their titles are those
  // it showed.
  uint64_t SitesRevision() const { return FSitesRevision; }
  // Since `revision` of this project, sites were only appended: the sites
  // then are still its first ones, with their titles, and none of them has
  // been given a profile.
  bool SitesAppendedSince(uint64_t revision) const {
    return revision != 0 && revision >= FSitesBaseRevision && revision <= FSitesRevision;
  }
  // A change to the sites other than an append.
  void SitesChanged();
  // A new site owned by the project, appended and selected; the project is
  // changed and the window rebuilds its menu of target sites. Its index.
  int AddSite();
  int SelectedSiteIndex() const { return FSelectedSiteIndex; }
  // Value < 0: stored, no site flagged; a valid index: stored, only that site
  // flagged; beyond the sites: nothing stored. Then the window rebuilds its menu
  // of target sites.
  void SetSelectedSiteIndex(int value);
  // A site's selected flag was set from a file: the next selection flags
  // every site anew.
  void SelectionFlagsRead();
  // The selected site; nullptr when none is selected.
  TSite* SelectedSite() const;
  // Frees site i and renumbers the sites after it; the project has changed.
  // Nothing for an index out of range.
  void DelSite(int i);
  // Whether a site other than number indSite has exactly the title sTitle.
  bool isPresentSiteTitle(int indSite, const QString& sTitle) const;

  // ---- Depth-slice scans ----------------------------------------------------------
  int GetScansCount() const { return static_cast<int>(Scans.size()); }
  int ScansCount() const { return GetScansCount(); }
  // Scan i; nullptr when out of range.
  TScan* GetScan(int i) const;
  // A scan of the slice file, its name appended to SaveScan; the project has
  // changed. Its index. A file that has a scan already is registered once: its
  // scan is made anew from the file in its place. A name the scan refuses
  // raises EConvertError before anything changes.
  int AddScan(const QString& FileNameScan_);
  // The same for a scan made already (of its FilenameScan), as a caller that
  // looks at the scan's picture before taking it does.
  int AddScan(std::unique_ptr<TScan> scan);
  // Frees scan i (its name stays in SaveScan); the project has changed. Nothing
  // for an index out of range.
  void DelScan(int i);

  // ---- Who shows the profiles elsewhere (profile_watcher.h) ---------------------------
  // A watcher is told once per profile that goes, and when the project goes;
  // adding one twice keeps one entry, removing one not added does nothing.
  void AddProfileWatcher(IProfileWatcher* watcher);
  void RemoveProfileWatcher(IProfileWatcher* watcher);
  // profile (of this project) is about to go, be replaced or be read anew:
  // every watcher lets go of it now.
  void ProfileGoing(const TProfile& profile);

  // ---- 3D-model rectangles ----------------------------------------------------------
  // Appends a rectangle under the name as given.
  void AddD3ModelRect(const QString& FileName3d, long double _Xmin, long double _Xmax, long double _Ymin,
                      long double _Ymax);
  // The last rectangle whose name equals FileName3d, letter case ignored; false
  // (nothing stored) when none.
  bool GetD3ModelRect(const QString& FileName3d, long double& _Xmin, long double& _Xmax, long double& _Ymin,
                      long double& _Ymax) const;
  // The same search; the rectangle found takes the new name in upper case.
  bool ChangeNameD3ModelRect(const QString& FileName3dOld, const QString& FileName3dNew);

  // ---- Project file ----------------------------------------------------------------------
  // The full name of the project's file; relative names in the project resolve
  // against its folder. The window's caption shows it.
  const QString& FileName() const { return fileName_; }
  void SetFileName(const QString& name) { fileName_ = name; }
  // The project has no file of its own yet (a new project, or one read from a
  // damaged file): a save asks where to write.
  bool isNewPrj() const { return newPrj_; }
  void SetNewPrj(bool value) { newPrj_ = value; }
  // One key=value line of the project file's project section. A numeric key
  // whose value is no number raises EConvertError (nothing changed). False,
  // with nothing changed, for a key this does not apply (the project file's
  // reader applies "NAME" and the GPS reference itself). "BACKPLANEFILENAME" names the background picture (a name
  // that begins with "\" lies in the project file's folder) and loads it: ".BMP"
  // as a Windows bitmap, ".JPG" and ".JPEG" as JPEG (extension letter case
  // ignored), with its chart copy and its half-size copy. A picture that cannot
  // be read, or is too large a bitmap, keeps the name and gives no picture.
  bool SetSaveParams(const QString& SParams);

  bool isDrawChart = true;
  bool isChange = false;
  // How many profiles of the project's sites show a strip (NumInPB >= 0), kept
  // by the strips themselves: when all of them are the selected site's, laying
  // out the strips need not look at the other sites.
  int32_t ShownStripsCount = 0;
  // The strips' ranges last given to every site, and the sites they reached;
  // whatever gives one site ranges of its own forgets the mark.
  TSitesMark StripRangesMark;
  long double GivenStripRanges[6] = {};
  int32_t X00 = 0, Y00 = 0;
  // The GPS reference point of the plan: plane metres (0: none) and degrees.
  double X00GPS = 0, Y00GPS = 0, Xgr00GPS = 0, Ygr00GPS = 0;
  // The same pair of points for the KML export.
  double X00GPS_GoogleEarth = 0, Y00GPS_GoogleEarth = 0, Xgr00GPS_GoogleEarth = 0, Ygr00GPS_GoogleEarth = 0;
  bool MetrToGps_GoogleEarth = false;
  int32_t XSeriesLeftTop = 0, YSeriesLeftTop = 0, XSeriesRightBottom = 0, YSeriesRightBottom = 0;
  // The background picture: its reference point (picture pixels), the picture,
  // its half-size copy, the copy the plan chart draws, and its file.
  int32_t XReper = 50, YReper = 50;
  std::unique_ptr<TBitmap> BackBMPplane;
  std::unique_ptr<TBitmap> BackBMPplaneLow;
  std::unique_ptr<TBitmap> BackBMPplaneInChart;
  QString sourceBackBMPplaneFileName;
  QString BackBMPplaneFileName;
  // The background pictures the project read or wrote itself, as it left
  // them: a save writes over them unasked (files_not_named.h).
  TKnownFiles KnownBackPictures;
  // Why the background picture named last (BACKPLANEFILENAME) could not be
  // read; empty when it was.
  QString BackBMPplaneRefusal;
  long double MashtabBMPplane = 0.01L;  // metres per picture pixel
  long double AngleBackBMP = 0;         // degrees
  int32_t MeasurePoint1_X = 20, MeasurePoint1_Y = 20, MeasurePoint2_X = 60, MeasurePoint2_Y = 20;
  QStringList SaveReports, Save3dModel, SaveScan;
  int32_t BMP_XInChart = 0, BMP_YInChart = 0;
  std::vector<TRectExtended> D3ModelRect;
  bool ScansVisible = true;
  // The highlight line of the plan (owned): colour $C0FFFF, width 9, tag = the project.
  TFastLineSeries* GPSVisibleTrack = nullptr;

  // ---- Channel groups -----------------------------------------------------------------
  // Groups are numbered 1 .. CountGroupRadar(), one per container (or GPS
  // file) met; a profile's GroupRadar() is its group's number, 0 for none.
  int32_t CountGroupRadar() const { return static_cast<int32_t>(GroupFrn.size()); }
  std::vector<TGroupFrn> GroupFrn;
  int32_t SelectedGroupRadar = 0;

  // The position of the group of the data file FName (SameDataFile), searching
  // from the first; false when none.
  bool GroupFrnFind(const QString& FName, int& indStr) const;
  // Appends a group for FName unless one exists.
  void GroupFrnAdd(const QString& FName);
  // Finds or adds the group of FName and stores the device offsets; NumGroup =
  // its position + 1.
  void SetFrnDeviceXYZ(int32_t DeviceX, int32_t DeviceY, int32_t DeviceZ, const QString& FName, int32_t& NumGroup);
  // The stored offsets of the group of FName (NumGroup is not used); 0, 0, 0
  // when the file has no group.
  void GetFrnDeviceXYZ(const QString& FName, int32_t NumGroup, int32_t& DeviceX, int32_t& DeviceY,
                       int32_t& DeviceZ) const;
  void SetFrnGPRDeviceParam(int32_t TypeGPRDevice, int32_t SerNumDevice, const QString& FName, int32_t NumGroup);
  void GetFrnGPRDeviceParam(const QString& FName, int32_t NumGroup, int32_t& TypeGPRDevice,
                            int32_t& SerNumDevice) const;
  // The file of group NumGroup (1-based); empty outside 1 .. count.
  QString GetFileNameFRN(int32_t NumGroup) const;
  // The group of data file from is the group of data file to from now on
  // (its channels took that file, which no other profile holds): a group
  // left of an earlier file of that name names none. Nothing where from has
  // no group.
  void RenameFrnGroup(const QString& from, const QString& to);

  // A background picture file read into a bitmap by its extension (in any
  // letter case), as the toolkit reads pictures: ".BMP", ".JPG", ".JPEG",
  // ".PNG". nullptr when the file cannot be read, is of another kind or is
  // too large; reason, when given, then takes why, without the file's name.
  // read, when given, gets the file read as its open file showed it.
  static std::unique_ptr<TBitmap> ReadBackgroundPicture(const QString& fileName, QString* reason = nullptr,
                                                        TDiskStamp* read = nullptr);
  // Makes picture the background: the picture itself, its copy for the chart
  // and its half-size copy.
  void SetBackground(std::unique_ptr<TBitmap> picture);
  // Drops the three background pictures.
  void ReleaseBackground();

private:
  TProjectWindowParts window_;
  // A project made without a context holds its own.
  std::unique_ptr<TPlanningContext> ownContext_;
  TPlanningContext* context_ = nullptr;
  void SubMenuMoveToChanged() const;
  // Finds or adds the group of FName: its position.
  int GroupOf(const QString& FName);
  // Loads the background picture of fileName; no picture when it cannot.
  void LoadBackground(const QString& fileName);
  // The position of the last rectangle named name (letter case ignored); -1 when none.
  int FindD3ModelRect(const QString& name) const;

  std::vector<TSite*> Sites;
  std::vector<std::unique_ptr<TScan>> Scans;
  int FSelectedSiteIndex = -1;
  uint64_t FSitesRevision = 0;
  // The revision of the last change other than an append.
  uint64_t FSitesBaseRevision = 0;
  // Only the selected site (none for a negative index) carries the selected
  // flag: set by the walk that flags them all, kept by an append, lost when a
  // file's site line or a deletion may flag another.
  bool FOnlySelectedFlagged = true;
  QString fileName_;
  bool newPrj_ = true;
  std::vector<IProfileWatcher*> watchers_;
};
