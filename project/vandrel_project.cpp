/*
 * Holds the state of one open project in lists addressed by position, and changes them so that
 * positions and numbers handed out earlier stay meaningful. Each change to the list of sites takes
 * a fresh revision, and a TSitesMark compares revisions to tell whether a walk can go on from the
 * first appended site or must start over. Channel groups are looked up by data file name, added on
 * first use and never erased one by one, because profiles keep their numbers. Background pictures
 * go one way: read and checked first, then copied into the three bitmaps, then noted as known
 * files.
 */
#include "project/vandrel_project.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/bitmap_stream.h"
#include "platform/ui/chart.h"
#include "platform/ui/picture.h"
#include "project/data_file_names.h"
#include "project/planning_context.h"
#include "project/profile_watcher.h"
#include "project/project_routines.h"
#include "project/scan.h"
#include "project/site.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

TVandrelProject::TVandrelProject(TComponent* AOwner, const TProjectWindowParts& window, TPlanningContext* context)
    : TComponent(AOwner), window_(window) {
  // context_ points at the caller's context or at the one made here, so Context() can dereference
  // it without a test. A context passed in is not owned and must outlive the project.
  if (!context) ownContext_ = std::make_unique<TPlanningContext>();
  context_ = context ? context : ownContext_.get();
  // Takes the first revision, so even a project with no sites has one that is not 0, the value
  // SitesAppendedSince refuses.
  SitesChanged();
  GPSVisibleTrack = new TFastLineSeries(this);
  GPSVisibleTrack->SetSeriesColor(static_cast<TColor>(0xC0FFFF));
  GPSVisibleTrack->LinePen()->SetWidth(9);
  GPSVisibleTrack->SetHorizAxis(aBottomAxis);
  GPSVisibleTrack->SetVertAxis(aLeftAxis);
  GPSVisibleTrack->SetXValuesOrder(loNone);
  GPSVisibleTrack->SetYValuesOrder(loNone);
  GPSVisibleTrack->SetTag(reinterpret_cast<intptr_t>(this));
  if (window_.PlanChart) GPSVisibleTrack->SetParentChart(window_.PlanChart->PlanChart());
}

TVandrelProject::~TVandrelProject() {
  // The sites go while the watchers are still registered, so a ProfileGoing call made during the
  // freeing still reaches them. By the time ProjectGoing is called the project has no sites left.
  FreeObjects();
  // A watcher may leave while it is told.
  for (IProfileWatcher* watcher : std::vector<IProfileWatcher*>(watchers_)) watcher->ProjectGoing(*this);
}

void TVandrelProject::FreeObjects() {
  // Dropped before the sites, so that SelectedSite() gives nullptr throughout the freeing.
  FSelectedSiteIndex = -1;
  while (!Sites.empty()) {
    TSite* site = Sites.back();
    // Out of the list before it is freed: code that walks the project's sites meanwhile does not
    // meet the one being torn down.
    Sites.pop_back();
    site->FreeObjects();
    delete site;
  }
  SitesChanged();
  Scans.clear();
  SaveReports.clear();
  Save3dModel.clear();
  SaveScan.clear();
  D3ModelRect.clear();
  BackBMPplane.reset();
  BackBMPplaneLow.reset();
  BackBMPplaneInChart.reset();
  GroupFrn.clear();
  delete GPSVisibleTrack;
  // The destructor runs FreeObjects again after an explicit call; with the pointer cleared, the
  // second delete does nothing.
  GPSVisibleTrack = nullptr;
}

TSite* TVandrelProject::GetSite(int i) const {
  if (i < 0 || i >= SitesCount()) return nullptr;
  return Sites[static_cast<size_t>(i)];
}

namespace {

// One counter serves all projects, which is what keeps their revisions distinct. It is raised
// before it is returned, so the first value is 1.
uint64_t NextSitesRevision() {
  static uint64_t revisions = 0;
  return ++revisions;
}

}  // namespace

// Where a repeated walk may start. A mark noted at 3 sites gives 3 after two calls of AddSite, so
// only sites 3 and 4 are visited; after a DelSite, or for another project, it gives 0 and every
// site is visited.
int TSitesMark::FirstNew(const TVandrelProject& project) const {
  return Project == &project && project.SitesAppendedSince(Revision) && Count <= project.SitesCount() ? Count : 0;
}

void TSitesMark::Note(const TVandrelProject& project) {
  Project = &project;
  Revision = project.SitesRevision();
  Count = project.SitesCount();
}

void TVandrelProject::SitesChanged() {
  // Raising the base as well outdates every earlier mark. With base and revision at 5, AddSite
  // makes the revision 6 and a mark of 5 still holds; SitesChanged then sets both to 7, and marks
  // of 5 and 6 both fail.
  FSitesRevision = FSitesBaseRevision = NextSitesRevision();
  FOnlySelectedFlagged = false;
}

int TVandrelProject::AddSite() {
  auto* site = new TSite(this);
  Sites.push_back(site);
  // The base revision stays as it is, which is what marks this change as an append.
  FSitesRevision = NextSitesRevision();
  const int index = SitesCount() - 1;
  site->Index = index;
  // Selected: the site selected before is the only one flagged (a file's site
  // lines may flag others until the read selects its site, flagging anew).
  if (TSite* previous = GetSite(FSelectedSiteIndex)) previous->selected = false;
  FSelectedSiteIndex = index;
  site->selected = true;
  SubMenuMoveToChanged();
  isChange = true;
  SubMenuMoveToChanged();
  return index;
}

// Moves the flag between two sites when the flags are known to be in order, and walks all sites
// otherwise. With -1 GetSite gives nullptr, so the old flag is cleared and none is set.
void TVandrelProject::SetSelectedSiteIndex(int value) {
  if (value < SitesCount()) {
    if (FOnlySelectedFlagged) {
      // Only the site selected before carries the flag: it moves.
      if (TSite* previous = GetSite(FSelectedSiteIndex)) previous->selected = false;
      if (TSite* site = GetSite(value)) site->selected = true;
    } else {
      // Goes by each site's Index, so Index must equal the position in the list; AddSite and
      // DelSite keep it so.
      for (TSite* site : Sites) site->selected = value >= 0 && site->Index == value;
    }
    FSelectedSiteIndex = value;
    FOnlySelectedFlagged = true;
  }
  SubMenuMoveToChanged();
}

void TVandrelProject::SelectionFlagsRead() { FOnlySelectedFlagged = false; }

TSite* TVandrelProject::SelectedSite() const { return GetSite(FSelectedSiteIndex); }

void TVandrelProject::DelSite(int i) {
  TSite* site = GetSite(i);
  if (!site) return;
  site->FreeObjects();
  delete site;
  Sites.erase(Sites.begin() + i);
  SitesChanged();
  // Deleting site 1 of four leaves the sites numbered 2 and 3 at positions 1 and 2, and each is
  // lowered by one to match.
  for (size_t k = static_cast<size_t>(i); k < Sites.size(); ++k) --Sites[k]->Index;
  isChange = true;
}

// An indSite that is no valid position, such as -1, excludes nothing and tests the title against
// every site.
bool TVandrelProject::isPresentSiteTitle(int indSite, const QString& sTitle) const {
  for (int i = 0; i < SitesCount(); ++i)
    if (i != indSite && Sites[static_cast<size_t>(i)]->Title() == sTitle) return true;
  return false;
}

// ---- Depth-slice scans --------------------------------------------------------------------

TScan* TVandrelProject::GetScan(int i) const {
  if (i < 0 || i >= GetScansCount()) return nullptr;
  return Scans[static_cast<size_t>(i)].get();
}

int TVandrelProject::AddScan(const QString& FileNameScan_) {
  // The scan reads its place from the name first: a refused name must leave the
  // name list and the scans matching.
  return AddScan(std::make_unique<TScan>(FileNameScan_));
}

int TVandrelProject::AddScan(std::unique_ptr<TScan> scan) {
  const QString FileNameScan_ = scan->FilenameScan;
  isChange = true;
  // A file written again (a slice saved anew over its old file) is one scan:
  // it takes the new picture in its place.
  for (size_t i = 0; i < Scans.size(); ++i)
    if (Scans[i]->FilenameScan == FileNameScan_) {
      // The index stays the same but the old scan is freed here, so a pointer obtained from
      // GetScan for it is no longer valid.
      Scans[i] = std::move(scan);
      return static_cast<int>(i);
    }
  // DelScan leaves the name in the list, so a file added again after a deletion must not be listed
  // twice. For the same reason a scan's index is not an index into SaveScan.
  if (!SaveScan.contains(FileNameScan_)) SaveScan.append(FileNameScan_);
  Scans.push_back(std::move(scan));
  return GetScansCount() - 1;
}

void TVandrelProject::DelScan(int i) {
  if (i < 0 || i >= GetScansCount()) return;
  // Later scans move down by one, so indices held for them must be lowered too.
  Scans.erase(Scans.begin() + i);
  isChange = true;
}

// ---- Watchers ------------------------------------------------------------------------------

void TVandrelProject::AddProfileWatcher(IProfileWatcher* watcher) {
  if (watcher && std::find(watchers_.begin(), watchers_.end(), watcher) == watchers_.end())
    watchers_.push_back(watcher);
}

void TVandrelProject::RemoveProfileWatcher(IProfileWatcher* watcher) { std::erase(watchers_, watcher); }

void TVandrelProject::ProfileGoing(const TProfile& profile) {
  // Runs over a copy, since a watcher that removes itself during the call would otherwise
  // invalidate the loop. One added during the round is first told in the next.
  for (IProfileWatcher* watcher : std::vector<IProfileWatcher*>(watchers_)) watcher->ProfileGoing(profile);
}

// ---- 3D-model rectangles --------------------------------------------------------------------

void TVandrelProject::AddD3ModelRect(const QString& FileName3d, long double _Xmin, long double _Xmax,
                                     long double _Ymin, long double _Ymax) {
  // A name already present is not replaced: both entries stay, and the search from the end finds
  // the newer one.
  D3ModelRect.push_back(TRectExtended{_Xmin, _Xmax, _Ymin, _Ymax, FileName3d});
}

int TVandrelProject::FindD3ModelRect(const QString& name) const {
  // Names are stored in upper case by the reader but as given by others, and a
  // query may come in either case: compare without case.
  for (int i = static_cast<int>(D3ModelRect.size()) - 1; i >= 0; --i)
    if (D3ModelRect[static_cast<size_t>(i)].NameFile3dModel.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool TVandrelProject::GetD3ModelRect(const QString& FileName3d, long double& _Xmin, long double& _Xmax,
                                     long double& _Ymin, long double& _Ymax) const {
  const int i = FindD3ModelRect(FileName3d);
  if (i < 0) return false;
  const TRectExtended& r = D3ModelRect[static_cast<size_t>(i)];
  _Xmin = r.Xmin;
  _Xmax = r.Xmax;
  _Ymin = r.Ymin;
  _Ymax = r.Ymax;
  return true;
}

bool TVandrelProject::ChangeNameD3ModelRect(const QString& FileName3dOld, const QString& FileName3dNew) {
  const int i = FindD3ModelRect(FileName3dOld);
  if (i < 0) return false;
  // Only the last match is renamed. An earlier entry of the old name keeps it and is what a search
  // for that name finds from then on.
  D3ModelRect[static_cast<size_t>(i)].NameFile3dModel = FileName3dNew.toUpper();
  return true;
}

// ---- Project file -----------------------------------------------------------------------------

bool TVandrelProject::SetSaveParams(const QString& SParams) {
  QString key, value;
  SplitKeyValue(SParams, key, value);
  if (key == u"BACKPLANEFILENAME") {
    // Resolves against the project's file name, so SetFileName must come before this key is
    // applied.
    BackBMPplaneFileName = ResolveProjectPath(fileName_, value);
    LoadBackground(BackBMPplaneFileName);
  } else if (key == u"BACKPLANESCALE") {
    // The conversion raises before the assignment takes place, so a bad number leaves the field as
    // it was; the other numeric keys rely on this too.
    MashtabBMPplane = MicroStrToFloat(value);
  } else if (key == u"BACKPLANEANGLE") {
    AngleBackBMP = MicroStrToFloat(value);
  } else if (key == u"BACKPLANEX") {
    XReper = StrToDecimalInt32(value);
  } else if (key == u"BACKPLANEY") {
    YReper = StrToDecimalInt32(value);
  } else if (key == u"SELECTEDSITEINDEX") {
    // An index beyond the sites present is ignored, so the sites must exist before this key is
    // applied.
    SetSelectedSiteIndex(StrToDecimalInt32(value));
  } else if (key == u"MEASUREPOINT1_X") {
    MeasurePoint1_X = StrToDecimalInt32(value);
  } else if (key == u"MEASUREPOINT1_Y") {
    MeasurePoint1_Y = StrToDecimalInt32(value);
  } else if (key == u"MEASUREPOINT2_X") {
    MeasurePoint2_X = StrToDecimalInt32(value);
  } else if (key == u"MEASUREPOINT2_Y") {
    MeasurePoint2_Y = StrToDecimalInt32(value);
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<TBitmap> TVandrelProject::ReadBackgroundPicture(const QString& fileName, QString* reason,
                                                                TDiskStamp* read) {
  // Gives every failure the same form: the reason stored if the caller wants it, and a null
  // picture returned.
  const auto refuse = [reason](const QString& why) {
    if (reason) *reason = why;
    return std::unique_ptr<TBitmap>();
  };
  auto picture = std::make_unique<TBitmap>();
  try {
    // Any picture the toolkit reads by its extension: BMP, JPEG, PNG.
    TPicture file;
    file.LoadFromFile(fileName);
    if (!file.Graphic()) return refuse(LoadResString(SBackgroundPictureEmpty));
    // Filled before the size checks below, so it may be set although the picture is then refused;
    // callers go by the result or the reason first.
    if (read) *read = file.Graphic()->LoadedFrom();
    picture->Assign(*file.Graphic());
  } catch (const EFOpenError& e) {
    // The bare reason is preferred to the full message, which stands in only when there is no
    // reason.
    return refuse(QString::fromStdString(e.Reason().empty() ? std::string(e.what()) : e.Reason()));
  } catch (const EInvalidGraphic& e) {
    return refuse(QString::fromStdString(e.Reason().empty() ? std::string(e.what()) : e.Reason()));
  } catch (const std::exception& e) {
    // Handlers are tried in order, so this one gets only what the two more specific ones above did
    // not take.
    return refuse(FailureReason(e));
  }
  if (picture->Empty()) return refuse(LoadResString(SBackgroundPictureEmpty));
  if (!IsBitmapSizeAllowed(picture->Width(), picture->Height()))
    return refuse(Format(LoadResString(SBackgroundPictureTooLarge), {picture->Width(), picture->Height()}));
  return picture;
}

void TVandrelProject::ReleaseBackground() {
  BackBMPplane.reset();
  BackBMPplaneLow.reset();
  BackBMPplaneInChart.reset();
}

// A null picture just clears the background. The copies are built in locals and stored together at
// the end, so an exception while copying leaves no background rather than an incomplete set.
void TVandrelProject::SetBackground(std::unique_ptr<TBitmap> picture) {
  ReleaseBackground();
  if (!picture) return;
  auto inChart = std::make_unique<TBitmap>();
  inChart->Assign(*picture);
  auto low = std::make_unique<TBitmap>();
  // Integer halves: 1001 x 601 becomes 500 x 300. A side of 1 pixel becomes 0, which leaves
  // nothing to draw into.
  low->SetSize(picture->Width() / 2, picture->Height() / 2);
  if (!low->Empty()) low->Canvas()->StretchDraw(Rect(0, 0, low->Width(), low->Height()), *picture);
  // Moved only after both copies are made, since they read from it.
  BackBMPplane = std::move(picture);
  BackBMPplaneInChart = std::move(inChart);
  BackBMPplaneLow = std::move(low);
}

void TVandrelProject::LoadBackground(const QString& fileName) {
  // A file that cannot be opened or decoded leaves the project without a
  // picture, and says why.
  BackBMPplaneRefusal.clear();
  TDiskStamp read;
  // A refused file gives a null picture, which also removes the background shown before.
  SetBackground(ReadBackgroundPicture(fileName, &BackBMPplaneRefusal, &read));
  // The file read, not one put under its name since.
  if (BackBMPplaneRefusal.isEmpty()) {
    if (read.Exists)
      KnownBackPictures.Take(fileName, read);
    else
      KnownBackPictures.Take(fileName);
  }
}

void TVandrelProject::SubMenuMoveToChanged() const {
  if (window_.Shell) window_.Shell->CreateSubMenuMoveTo();
}

// indStr is written only on success, so callers that go on after a failure must set it themselves.
bool TVandrelProject::GroupFrnFind(const QString& FName, int& indStr) const {
  for (size_t i = 0; i < GroupFrn.size(); ++i) {
    if (SameDataFile(GroupFrn[i].FileNameFrn, FName)) {
      indStr = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

void TVandrelProject::GroupFrnAdd(const QString& FName) {
  int found = 0;
  if (GroupFrnFind(FName, found)) return;
  TGroupFrn group;
  // Taken before the append, so it is the new group's own position: the third file gets 2 here,
  // while its profiles' group number is 3.
  group.NumGroup = static_cast<int32_t>(GroupFrn.size());
  group.FileNameFrn = FName;
  GroupFrn.push_back(group);
}

int TVandrelProject::GroupOf(const QString& FName) {
  int index = 0;
  if (!GroupFrnFind(FName, index)) {
    GroupFrnAdd(FName);
    index = static_cast<int>(GroupFrn.size()) - 1;
  }
  return index;
}

void TVandrelProject::SetFrnDeviceXYZ(int32_t DeviceX, int32_t DeviceY, int32_t DeviceZ, const QString& FName,
                                      int32_t& NumGroup) {
  const int index = GroupOf(FName);
  // The reference lasts only until another group is appended, which may move the vector's storage;
  // the group is therefore found or added first.
  TGroupFrn& group = GroupFrn[static_cast<size_t>(index)];
  group.DeviceX = DeviceX;
  group.DeviceY = DeviceY;
  group.DeviceZ = DeviceZ;
  NumGroup = index + 1;
}

void TVandrelProject::GetFrnDeviceXYZ(const QString& FName, int32_t /*NumGroup*/, int32_t& DeviceX,
                                      int32_t& DeviceY, int32_t& DeviceZ) const {
  DeviceX = DeviceY = DeviceZ = 0;
  int index = 0;
  if (!GroupFrnFind(FName, index)) return;
  const TGroupFrn& group = GroupFrn[static_cast<size_t>(index)];
  DeviceX = group.DeviceX;
  DeviceY = group.DeviceY;
  DeviceZ = group.DeviceZ;
}

void TVandrelProject::SetFrnGPRDeviceParam(int32_t TypeGPRDevice, int32_t SerNumDevice, const QString& FName,
                                           int32_t /*NumGroup*/) {
  // The group goes by file name alone, and a file not met before gets one here.
  TGroupFrn& group = GroupFrn[static_cast<size_t>(GroupOf(FName))];
  group.TypeGPRDevice = TypeGPRDevice;
  group.SerNumDevice = SerNumDevice;
}

void TVandrelProject::GetFrnGPRDeviceParam(const QString& FName, int32_t /*NumGroup*/, int32_t& TypeGPRDevice,
                                           int32_t& SerNumDevice) const {
  TypeGPRDevice = SerNumDevice = 0;
  int index = 0;
  if (!GroupFrnFind(FName, index)) return;
  TypeGPRDevice = GroupFrn[static_cast<size_t>(index)].TypeGPRDevice;
  SerNumDevice = GroupFrn[static_cast<size_t>(index)].SerNumDevice;
}

void TVandrelProject::RenameFrnGroup(const QString& from, const QString& to) {
  int index = 0;
  if (!GroupFrnFind(from, index)) return;
  // A group that already has the new name is blanked, not erased, as erasing would shift the
  // numbers profiles hold. With B as group 1 and A as group 2, renaming A to B leaves group 1
  // nameless and group 2 as B; otherwise a search for B would stop at group 1.
  for (TGroupFrn& group : GroupFrn)
    if (SameDataFile(group.FileNameFrn, to)) group.FileNameFrn.clear();
  // Set after the loop, which also blanks this group when both names mean the same file.
  GroupFrn[static_cast<size_t>(index)].FileNameFrn = to;
}

QString TVandrelProject::GetFileNameFRN(int32_t NumGroup) const {
  if (NumGroup < 1 || NumGroup > static_cast<int32_t>(GroupFrn.size())) return {};
  return GroupFrn[static_cast<size_t>(NumGroup - 1)].FileNameFrn;
}
