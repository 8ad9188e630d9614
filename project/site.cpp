/*
 * Keeps one site of a project: an ordered list of profiles, the chart series drawn for them, and
 * the speed and scale factors taken from one reference profile. The profile list is the shared
 * state: adding, moving, sorting, reloading and deleting work on it by index, and a profile's
 * arrow sits at the same index in the arrow series. The project is looked up through the owner on
 * each use and may be absent, so calls to it are guarded or fall back to empty defaults. Saved
 * lines come in one at a time through SetSaveParams. Lines kept for a data file can be collected
 * from its profiles with KeptLinesOf and handed to their replacements with GiveKeptLines.
 */
#include "project/site.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/chart.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/data_file_names.h"
#include "project/planning_context.h"
#include "project/profile.h"
#include "project/project_routines.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace {

bool IsMissingFile(const TProfile& p) { return IsMissingDataFile(p.Settings()->GetFileName()); }

}  // namespace

// The result is 10000 divided by the sum of choice and offset, rounded: choice 4 with offset 1
// gives 2000, the same value a negative choice falls back to.
int32_t SiteZoomFactor(int32_t zoomChoice, int32_t offset) {
  if (zoomChoice < 0) return 2000;
  const int32_t factor = RoundToInt32(10000.0L / (static_cast<long double>(zoomChoice) + offset));
  // A hand-edited choice of 20000 or more would give a zoom of 0, which every
  // strip divides by.
  return factor == 0 ? 2000 : factor;
}

// The title number is the project's site count plus one, so a site made without a project is
// "Site1". Context() also answers without a project, so the zoom can be read either way.
TSite::TSite(TComponent* AOwner) : TComponent(AOwner), BaseLine(std::make_unique<TBaseLine>()) {
  const TVandrelProject* project = Project();
  FTitle = QStringLiteral("Site") + QString::number((project ? project->SitesCount() : 0) + 1);
  ZoomFactor = SiteZoomFactor(Context().Shell().iniZoom(), NewSiteZoomOffset);

  BaseLineSeries = new TLineSeries(this);
  BaseLineSeries->SetSeriesColor(static_cast<TColor>(0xFF0000));
  BaseLineSeries->LinePen()->SetWidth(1);
  TSeriesPointer pointer;
  pointer.Visible = true;
  pointer.Style = psDiamond;
  pointer.HorizSize = 2;
  pointer.VertSize = 2;
  BaseLineSeries->SetPointer(pointer);

  ArrowSeries = new TArrowSeries(this);
  ArrowSeries->SetSeriesColor(clBlack);
  ArrowSeries->SetArrowWidth(9);
  ArrowSeries->SetArrowHeight(12);
  ArrowSeries->ArrowPen()->SetWidth(2);
  ArrowSeries->SetColorEachPoint(true);
  ArrowSeries->SetTag(100);
  // Without sorting, the points stay in the order they were added. DelProfiles relies on this when
  // it removes the arrow by its profile's index.
  ArrowSeries->SetXValuesOrder(loNone);
  ArrowSeries->SetYValuesOrder(loNone);

  MarkSeries = new TPointSeries(this);
  MarkSeries->SetSeriesColor(static_cast<TColor>(255));
  MarkSeries->LinePen()->SetWidth(2);
  MarkSeries->SetColorEachPoint(true);
  MarkSeries->SetXValuesOrder(loNone);
  MarkSeries->SetYValuesOrder(loNone);

  // The window outlives its project and so its sites.
  if (IPlanChartHost* host = Window().PlanChart) {
    BaseLineSeries->OnClick = [host](TObject* sender) { host->SizeSeriesClick(sender); };
    BaseLineSeries->OnDblClick = [host](TObject* sender) { host->SizeSeriesDblClick(sender); };
    ArrowSeries->OnClick = [host](TObject* sender) { host->ArrowSeriesClick(sender); };
    ArrowSeries->OnDblClick = [host](TObject* sender) { host->ArrowSeriesDblClick(sender); };
  }
}

TSite::~TSite() { FreeObjects(); }

// Pointers are nulled and the list is emptied along the way, so a second call, such as the
// destructor's after an earlier one, finds nothing left to free.
void TSite::FreeObjects() {
  // The profiles go last made first, in the order of the site's list of what
  // it owns: each is then at the end of that list and let go of at once. In
  // the site's own order (Sort changed it) each would be looked for among all
  // the others, the square of their number for a long survey.
  std::vector<TProfile*> going;
  going.reserve(FProfiles.size());
  // The set gives a quick membership test and also folds duplicates, so a profile listed twice is
  // still deleted once.
  const std::unordered_set<TProfile*> listed(FProfiles.begin(), FProfiles.end());
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* profile = dynamic_cast<TProfile*>(Components(i)); profile && listed.contains(profile))
      going.push_back(profile);
  // A shortfall means some listed profiles are not among the site's components. They are added
  // here by their different owner, so they are freed too.
  if (going.size() != listed.size())
    for (TProfile* profile : listed)
      if (profile->Owner() != this) going.push_back(profile);
  // The list is emptied before the first delete, so code reached while a profile is being
  // destroyed cannot find a dangling pointer in it.
  FProfiles.clear();
  for (TProfile* profile : going) {
    profile->FreeObjects();
    delete profile;
  }
  PointersArrowSeries.clear();
  BaseLine.reset();
  delete ArrowSeries;
  ArrowSeries = nullptr;
  delete BaseLineSeries;
  BaseLineSeries = nullptr;
  delete MarkSeries;
  MarkSeries = nullptr;
}

TVandrelProject* TSite::Project() const { return dynamic_cast<TVandrelProject*>(Owner()); }

const TProjectWindowParts& TSite::Window() const {
  static const TProjectWindowParts none;
  const TVandrelProject* project = Project();
  return project ? project->Window() : none;
}

const TPlanningContext& TSite::Context() const {
  // Nothing fills it: it answers with the null forms only.
  static const TPlanningContext none;
  const TVandrelProject* project = Project();
  return project ? project->Context() : none;
}

// An index outside the list gives nullptr, which the other methods use as their range check.
TProfile* TSite::Profile(int i) const {
  if (i < 0 || i >= ProfilesCount()) return nullptr;
  return FProfiles[static_cast<size_t>(i)];
}

int TSite::GetIndexProfile(const TProfile* P) const {
  const auto it = std::find(FProfiles.begin(), FProfiles.end(), P);
  return it == FProfiles.end() ? -1 : static_cast<int>(it - FProfiles.begin());
}

// The pointer must not be null: the loops over the list dereference its entries unchecked.
// Duplicates are not looked for, and the returned index holds only until the list is next
// reordered or shortened.
int TSite::AddProfile(TProfile* profile) {
  FProfiles.push_back(profile);
  if (TVandrelProject* project = Project()) project->SitesChanged();
  return ProfilesCount() - 1;
}

// Rotating shifts the profiles in between by one place and keeps their order. In A B C D E, moving
// 3 to 1 gives A D B C E, and moving 1 to 3 gives A C D B E. An invalid index at either end
// changes nothing.
void TSite::MoveProfile(int from, int to) {
  if (!Profile(from) || !Profile(to)) return;
  const auto at = [this](int i) { return FProfiles.begin() + i; };
  if (from > to)
    std::rotate(at(to), at(from), at(from + 1));
  else
    std::rotate(at(from), at(from + 1), at(to + 1));
}

// The colour counts only for the first point of a group; later points join the existing line and
// their LineColor is ignored.
void TSite::AddPointInLineMark(TColor LineColor, int32_t Grp, int32_t Xm, int32_t Ym) {
  // A site has a few groups, each holding many points: the search runs over the
  // groups only.
  auto line = std::find_if(LineMarker.begin(), LineMarker.end(), [Grp](const TLineMarker& m) { return m.Grp == Grp; });
  if (line == LineMarker.end()) {
    TLineMarker added;
    added.Grp = Grp;
    added.LineColor = LineColor;
    added.LineWidth = 1;
    LineMarker.push_back(std::move(added));
    // push_back may move the vector's storage, so the iterator is taken anew rather than reused.
    line = LineMarker.end() - 1;
  }
  line->arLine.push_back(TPoint{Xm, Ym});
}

// Returns false for an unknown key, a negative speed or a scale that is not finite, leaving the
// site's fields as they were. Text that is no decimal integer makes StrToDecimalInt32 throw
// instead of returning false.
bool TSite::SetSaveParams(const QString& SParams) {
  QString key, value;
  SplitKeyValue(SParams, key, value);
  if (key == u"COLOR") {
    BaseLineSeries->SetSeriesColor(static_cast<TColor>(StrToDecimalInt32(value)));
  } else if (key == u"SELECTEDPROFILEINDEX") {
    SelectedProfileIndex = StrToDecimalInt32(value);
  } else if (key == u"SELECTED") {
    selected = StrToBoolValue(value);
    if (TVandrelProject* project = Project()) project->SelectionFlagsRead();
  } else if (key == u"SPEEDLIGHTFORALL") {
    // 0: not known yet; a wave speed is never below.
    const int32_t speed = StrToDecimalInt32(value);
    if (speed < 0) return false;
    SpeedLightForAll = speed;
  } else if (key == u"ETALONPXTO1M" || key == u"ETALONPXTO1TIME" || key == u"ETALONPROPORTIONALCOEFIC") {
    const long double factor = StrToFloat(value);
    if (!std::isfinite(factor)) return false;
    if (key == u"ETALONPXTO1M")
      EtalonPxTo1M = factor;
    else if (key == u"ETALONPXTO1TIME")
      EtalonPxTo1Time = factor;
    else
      EtalonProportionalCoefic = factor;
  } else if (key == u"ETALONFILENAME") {
    EtalonFileName = value;
  } else {
    return false;
  }
  return true;
}

namespace {

// The site's scale field a scale line's key sets; nullptr for any other key.
long double TSite::*ScaleFieldOf(const QString& key) {
  // These are the same three keys SetSaveParams reads as scale factors. A scale key added there
  // must be added here too, or IsScaleLine will not recognise its line.
  if (key == u"ETALONPXTO1M") return &TSite::EtalonPxTo1M;
  if (key == u"ETALONPXTO1TIME") return &TSite::EtalonPxTo1Time;
  if (key == u"ETALONPROPORTIONALCOEFIC") return &TSite::EtalonProportionalCoefic;
  return nullptr;
}

}  // namespace

// Only the key decides; the value is not parsed, so a scale line with an unreadable value still
// counts as one.
bool TSite::IsScaleLine(const QString& line) {
  QString key, value;
  SplitKeyValue(line, key, value);
  return ScaleFieldOf(key) != nullptr;
}

// Takes a copy per channel of the file's kept lines, so it outlives the profiles it came from.
// Held pairs each line the profile currently holds with the value on record for it, which
// GiveKeptLines later compares with the new record.
TSite::TKeptLines TSite::KeptLinesOf(const QString& dataFile) const {
  TKeptLines lines;
  for (const TProfile* p : FProfiles) {
    if (!SameDataFile(p->Settings()->GetFileName(), dataFile)) continue;
    TKeptLines::TChannel& channel = lines.Channels.emplace_back();
    channel.Number = p->NumChannal;
    channel.Block = p->KeptBlockLines;
    channel.Markers = p->KeptMarkerLines;
    int32_t recorded = 0;
    for (const QString& line : p->KeptBlockLines)
      if (p->HoldsSaveParams(line) && p->RecordValueOf(line, recorded)) channel.Held.emplace_back(line, recorded);
  }
  // Ascending channel numbers fix the order in which GiveKeptLines appends lines when several
  // channels end up on one profile; equal numbers stay in site order.
  std::stable_sort(lines.Channels.begin(), lines.Channels.end(),
                   [](const TKeptLines::TChannel& a, const TKeptLines::TChannel& b) { return a.Number < b.Number; });
  return lines;
}

// Replaces the kept lines of the file's profiles, dropping what they had. A channel that no longer
// exists hands its lines to the lowest-numbered one: with channels 1, 2 and 3 kept and only 1 and
// 2 present, the lines of 3 are appended to channel 1.
void TSite::GiveKeptLines(const QString& dataFile, const TKeptLines& lines) {
  TProfile* first = nullptr;
  for (TProfile* p : FProfiles) {
    if (!SameDataFile(p->Settings()->GetFileName(), dataFile)) continue;
    if (!first || p->NumChannal < first->NumChannal) first = p;
    p->KeptBlockLines.clear();
    p->KeptMarkerLines.clear();
  }
  if (!first) return;
  const bool container = SameFileExt(dataFile, QStringLiteral(".frn")) && !IsMissingFile(*first);
  for (const TKeptLines::TChannel& kept : lines.Channels) {
    TProfile* to = first;
    for (TProfile* p : FProfiles)
      if (p->NumChannal == kept.Number && SameDataFile(p->Settings()->GetFileName(), dataFile)) to = p;
    to->KeptBlockLines += kept.Block;
    to->KeptMarkerLines += kept.Markers;
    // Lines are applied as settings only for a container file that is present, and only on the
    // channel they came from. Lines that fell to another channel are merely kept as text.
    if (!container || to->NumChannal != kept.Number) continue;
    TSettingData* settings = to->Settings();
    // Applying the lines may mark the settings as changed, so the earlier state is remembered and
    // put back after the loop.
    const bool changed = settings->GetNeedForSave();
    bool placed = false;
    for (const auto& [line, recorded] : kept.Held) {
      int32_t now = 0;
      // A line is applied only if the record still has the value it had when the line was
      // collected; a different value means the file has changed underneath it. A line already in
      // force is skipped.
      if (!to->RecordValueOf(line, now) || now != recorded || to->HoldsSaveParams(line)) continue;
      // SetSaveParams stands first in the expression on purpose: with placed first, the short
      // circuit would skip every line after the first one placed.
      placed = to->SetSaveParams(line) || placed;
    }
    settings->SetNeedForSave(changed);
    if (placed) to->Recalculate();
  }
}

// Setting the same title again returns early, so it neither marks the site for saving nor notifies
// the project.
void TSite::SetTitle(const QString& Value) {
  if (Value == FTitle) return;
  FTitle = Value;
  FNeedForSave = true;
  if (TVandrelProject* project = Project()) project->SitesChanged();
}

void TSite::SetTypeSiteCoordinates(TTypeSiteCoordinates Value) {
  if (Value == FTypeSiteCoordinates) return;
  FTypeSiteCoordinates = Value;
  FNeedForSave = true;
}

bool TSite::isPesentGPS() const {
  return std::any_of(FProfiles.begin(), FProfiles.end(), [](const TProfile* p) { return p->isGPS(); });
}

// ---- Reference profile and wave speed ---------------------------------------------------

int TSite::GetindxEtalonProfile() const {
  for (int i = 0; i < ProfilesCount(); ++i) {
    const TProfile* p = FProfiles[static_cast<size_t>(i)];
    if (p->ModeRadar() < 2 && SameDataFile(p->Settings()->GetFileName(), EtalonFileName)) return i;
  }
  // Index 0 is also the answer when no profile matches or the site is empty, so the result still
  // has to go through Profile() before use.
  return 0;
}

// The reference computes its factors before they are copied, so the site stores current ones. An
// invalid index or a missing file leaves the former reference in place.
void TSite::SetEtalonParamProfile(int indxProfile) {
  TProfile* reference = Profile(indxProfile);
  if (!reference || IsMissingFile(*reference)) return;
  SpeedLightForAll = reference->Settings()->GetSpeedLight();
  reference->ComputeScaleFactors();
  EtalonPxTo1M = reference->Strip().ProfilePxTo1M();
  EtalonPxTo1Time = reference->Strip().ProfilePxTo1Time();
  EtalonProportionalCoefic = reference->Strip().ProfileProportionalCoefic();
  EtalonFileName = reference->Settings()->GetFileName();
  for (TProfile* p : FProfiles) {
    p->ComputeScaleFactors();
    p->Recalculate();
    p->ReDrawSeriesMarks();
  }
  SetRealResizeProfileBMP();
}

void TSite::ChangeSpeedLightForAllProfiles() {
  const auto giveSpeed = [this](TProfile& p) {
    // 0 means the site's speed is not known yet: a profile keeps its own rather
    // than taking the lowest speed the settings allow.
    if (SpeedLightForAll > 0) p.Settings()->SetSpeedLight(SpeedLightForAll);
    p.ComputeScaleFactors();
    p.Recalculate();
    // A missing file can never be written: marked changed, it would keep the
    // closing question asking for a save that cannot be made.
    if (IsMissingFile(p))
      p.Settings()->SetNeedForSave(false);
    else
      p.D2view->SetNeedForSave(true);
  };
  TProfile* reference = nullptr;
  for (TProfile* p : FProfiles) {
    if (SameDataFile(p->Settings()->GetFileName(), EtalonFileName)) {
      reference = p;
      break;
    }
  }
  // The reference goes first so that the site's scale fields are renewed before the other profiles
  // compute theirs. With no match, or with its file missing, the stored factors stay as they are.
  if (reference) {
    giveSpeed(*reference);
    if (!IsMissingFile(*reference)) {
      EtalonPxTo1M = reference->Strip().ProfilePxTo1M();
      EtalonPxTo1Time = reference->Strip().ProfilePxTo1Time();
      EtalonProportionalCoefic = reference->Strip().ProfileProportionalCoefic();
    }
  }
  for (TProfile* p : FProfiles)
    if (p != reference) giveSpeed(*p);
  SetRealResizeProfileBMP();
  GetMinMaxSizeAxis();
  PaintSite();
  FNeedForSave = true;
}

// ---- Profiles -------------------------------------------------------------------------------

std::unique_ptr<TProfile> TSite::ReloadProfile(int indxProfile, TProfile* NewProfile) {
  // Puts NewProfile in the old one's place and hands the old one to the caller, who then owns it.
  // A null result means nothing was replaced and NewProfile was not taken over.
  TProfile* old = Profile(indxProfile);
  if (!old || !NewProfile) return nullptr;
  if (NewProfile->Owner() != this) InsertComponent(NewProfile);
  // A GPS profile read from its file works at its track's step, as one added.
  NewProfile->GetMeasureStepForGPSandPxTo1M();
  NewProfile->ComputeScaleFactors();
  SetRealResizeProfileBMP();
  NewProfile->Recalculate();
  NewProfile->ReDrawSeriesMarks();
  FProfiles[static_cast<size_t>(indxProfile)] = NewProfile;
  // The old profile must leave the site's components, or both the site and the returned unique_ptr
  // would delete it.
  if (old->Owner() == this) RemoveComponent(old);
  return std::unique_ptr<TProfile>(old);
}

void TSite::DelProfiles(int i) {
  TProfile* p = Profile(i);
  if (!p) return;
  if (p->Gps().GPStrack()) p->Gps().GPStrack()->Clear();
  // The arrow is removed with the same index as the profile to keep the two lists aligned. The
  // count is checked because there may be fewer arrows than profiles.
  if (ArrowSeries && i < ArrowSeries->Count()) ArrowSeries->Delete(i);
  FProfiles.erase(FProfiles.begin() + i);
  // Nothing refers to a removed profile any more: it goes with its track.
  p->FreeObjects();
  delete p;
  if (TVandrelProject* project = Project()) project->isChange = true;
}

void TSite::DelProfilesAtFileName(const QString& FName) {
  // Runs backwards because each deletion shifts the later profiles down: with matches at 1 and 2,
  // going forwards would delete 1 and then step over the other.
  for (int i = ProfilesCount() - 1; i >= 0; --i)
    if (SameDataFile(FProfiles[static_cast<size_t>(i)]->Settings()->GetFileName(), FName)) DelProfiles(i);
}

void TSite::SetRealResizeProfileBMP() {
  for (TProfile* p : FProfiles) p->Strip().SetRealResizeBMP(true);
}

// The strips are repainted even when no profile matches the type.
void TSite::RecalculeteGPSprofiles(TTypeProfiles tpProf) {
  for (TProfile* p : FProfiles) {
    if (!p->isGPS() || p->TypeProfiles != tpProf) continue;
    p->Recalculate();
    p->GPSarrayToMetres();
    p->Gps().RefillSeries();
  }
  Window().StripRulersHost().RepaintCurSite();
}

// Orders by key, highest first, and equal keys by channel number, highest first: keys 100, 300
// (channel 1) and 300 (channel 2) become 300 (channel 2), 300 (channel 1), 100. GPS profiles not
// of type tpArc take no part and follow at the end in their present order.
void TSite::Sort() {
  struct TKeyed {
    TProfile* profile;
    int64_t key;
  };
  const TVandrelProject* project = Project();
  const auto keyOf = [project](const TProfile& p) -> int64_t {
    if (p.ModeRadar() == 1 && (p.GroupRadar() > 0 || p.isGPS())) {
      // A container's master stands for its channel group, placed by the device.
      int32_t x = 0, y = 0, z = 0;
      // Without a project the position stays 0, so such groups tie on the key and the channel
      // number decides.
      if (project) project->GetFrnDeviceXYZ(p.Settings()->GetFileName(), p.GroupRadar(), x, y, z);
      return y;
    }
    return p.Settings()->GetStartYShift();
  };
  std::vector<TKeyed> placed;
  std::vector<TProfile*> linearGPS;
  for (TProfile* p : FProfiles) {
    if (!p->isGPS() || p->TypeProfiles == tpArc)
      placed.push_back({p, keyOf(*p)});
    else
      linearGPS.push_back(p);
  }
  // With only linear GPS profiles the order cannot change, so the selection and the tree are left
  // alone.
  if (placed.empty()) return;
  // The selection stays with the selected profile, wherever the order puts it.
  const TProfile* selected = SelectedProfile();
  // Stable: a site read in the order it was saved in keeps it.
  std::stable_sort(placed.begin(), placed.end(), [](const TKeyed& a, const TKeyed& b) {
    if (a.key != b.key) return a.key > b.key;
    return a.profile->NumChannal > b.profile->NumChannal;
  });
  // Each profile went into exactly one of the two lists, so together they refill FProfiles
  // completely and i never passes its end.
  size_t i = 0;
  for (const TKeyed& k : placed) FProfiles[i++] = k.profile;
  for (TProfile* p : linearGPS) FProfiles[i++] = p;
  if (selected)
    for (int k = 0; k < ProfilesCount(); ++k)
      if (FProfiles[k] == selected) SelectedProfileIndex = k;
  if (IProjectWindowShell* shell = Window().Shell) shell->ReIndexTreeProfile();
}
