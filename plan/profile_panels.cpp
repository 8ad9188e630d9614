/*
 * Fills the property panels for one selected profile in three forms: a single channel, a master
 * channel and a slave channel. Each init reads integer offsets and angles from the profile's
 * settings and shows them as metres and degrees; the first two panels also take edits, while the
 * slave panel only shows values. A finished edit is turned back into integer units, compared with
 * the stored value, carried to the device record and the related profiles, and then marked for
 * saving, recalculated and repainted. Sums are checked against the 32-bit range before they are
 * stored. The master panel's edits need its init to have run first, because the device record is
 * stored under the file and group that init remembered.
 */
#include "plan/profile_panels.h"

#include "platform/rtl/format_float.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/place_controls.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "profiledata/gpr_constants.h"
#include "profiledata/setting_data.h"
#include "project/base_line.h"
#include "project/data_file_names.h"
#include "project/profile.h"
#include "project/project_file.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>

namespace {

constexpr long double kUnits = 100000.0L;  // model units (1e-5 m or degree) per metre or degree
constexpr TTopoType kFineStepTopo = ttUnitWheelA;  // topo device type 11: centimetre offsets

// Whether units (1e-5 m, unrounded) fit the channel's 32-bit field.
bool FitsShift(long double units) {
  // The limit is 2147483647 units, or 21474.83647 m either way. The isfinite test comes first, so
  // an infinity or a NaN is refused before anything is cast.
  return std::isfinite(units) && std::fabs(units) <= static_cast<long double>(std::numeric_limits<int32_t>::max());
}

int32_t RoundUnits(long double units) {
  // Callers have checked FitsShift or hold edit-bounded values.
  const long double r = std::nearbyintl(units);
  // The limits are applied before the cast, because casting a floating value outside the int32_t
  // range is undefined behaviour.
  if (r >= static_cast<long double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<long double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// A value of a range message: whole when it can be, else as it is.
QString RoundText(long double v) {
  // The bound lies just under the qint64 maximum of about 9.22e18, which keeps the cast defined.
  // Larger values, infinities and NaN go to FloatToStr instead.
  if (std::isfinite(v) && std::fabs(v) < 9e18L) return QString::number(static_cast<qint64>(std::nearbyintl(v)));
  return FloatToStr(v);
}

// The index is the profile's place in its own site, and the value is in metres, shown whole:
// 21475.2 for StartXShift of profile 3 reads "Profile[3].StartXShift=21475".
void RangeMessage(int i, const char* field, long double value) {
  ShowMessage(QStringLiteral("Profile[%1].%2=%3").arg(i).arg(QLatin1String(field), RoundText(value)));
}

long double Radians(long double degrees) { return degrees / 180 * std::numbers::pi_v<long double>; }

// The shift along the base line between two channels d metres apart across a
// profile at angle b to it: d / sin b, by the projections of d.
long double ShiftAlongBaseLine(long double d, long double b) {
  // For d = 1 and b = 30 the two terms are 0.5 and 1.5, which add up to 2 = 1 / sin 30. A negative
  // b gives a negative shift. An angle of zero would divide by zero, so b has to be kept away from
  // it.
  const long double rb = Radians(b);
  const long double r90 = Radians(90 - b);
  return d * std::cos(r90) + std::cos(rb) * d * std::sin(r90) / std::sin(rb);
}

// Times the distance between two channels, this is how far one runs ahead of the other along the
// course: 0 at 90 degrees, 1 at 45. Zero degrees would divide by zero, so the caller puts 0.1 in
// place of a stored zero.
long double Cot(long double degrees) {
  const long double r = Radians(degrees);
  return std::cos(r) / std::sin(r);
}

// The bounds are in the unit the user types, metres or degrees. At 2000 m a value is 200,000,000
// units, about a tenth of what the 32-bit field holds, so typed offsets fit once scaled.
TDigitEdit* OffsetEdit(TComponent* owner, TWinControl* parent, int left, int top, long double min, long double max,
                       long double step) {
  auto* e = Place<TDigitEdit>(owner, parent, left, top, 90, 24);
  e->SetAvailableDecimal(true);
  e->SetAvailableSign(true);
  e->SetDigDecimalSeparator(QLatin1Char('.'));
  e->SetMinVal(min);
  e->SetMaxVal(max);
  e->SetStep(step);
  return e;
}

// Only the empty value label, 100 pixels to the right of the caption, is returned, for a later
// init to fill.
TLabel* ValueLabel(TComponent* owner, TWinControl* parent, int left, int top, const QString& caption) {
  LabelAt(owner, parent, left, top, caption);
  return LabelAt(owner, parent, left + 100, top, QString());
}

// Selects a site for as long as it lives, then restores the selection on
// every way out.
class TSiteSelectionGuard {
public:
  explicit TSiteSelectionGuard(TVandrelProject& project) : project_(project), saved_(project.SelectedSiteIndex()) {}
  ~TSiteSelectionGuard() { project_.SetSelectedSiteIndex(saved_); }
  // A copy would restore the selection a second time, when the copy itself goes away.
  TSiteSelectionGuard(const TSiteSelectionGuard&) = delete;
  TSiteSelectionGuard& operator=(const TSiteSelectionGuard&) = delete;

private:
  // Held by reference, so the project has to outlive the guard.
  TVandrelProject& project_;
  int saved_;
};

// An edit moved p: a line of its block in the project file (an older
// version's start shift, azimuth or angle, TProfile::KeptBlockLines) follows
// the edit or stops holding, so the project file is written again too, and a
// close asks about it. Without such a line the data file alone changed.
void NoteBlockLines(TVandrelProject* project, const TProfile& p) {
  if (!project) return;
  // One line that is not a scale line is enough to mark the project, so the search stops there.
  // Scale lines do not count.
  for (const QString& line : p.KeptBlockLines)
    if (!TProfile::IsScaleLine(line)) {
      project->isChange = true;
      return;
    }
}

enum class TShiftAxis : uint8_t { X, Y };

// Adds delta (1e-5 m) to the X or Y offset of every profile of every site
// that match takes; each moved profile is recalculated, a GPS one gets its
// track rebuilt (repaintEach: and is repainted); each site is repainted while
// it is the selected site. A sum outside the 32-bit range is reported and not
// stored.
void ShiftMatching(IPanelWindow& window, const std::function<bool(const TProfile&)>& match, TShiftAxis axis,
                   int64_t delta, bool repaintEach) {
  // The project is dereferenced without a test, so this may only be called while the window has
  // one open.
  TVandrelProject& project = *window.Project();
  for (int k = 0; k < project.SitesCount(); ++k) {
    TSite* site = project.GetSite(k);
    // The guard lives for one pass of the loop: the site's repaint below still runs with the site
    // selected, and the user's selection is back before the next site is taken.
    TSiteSelectionGuard guard(project);
    project.SetSelectedSiteIndex(k);
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      TProfile* p = site->Profile(i);
      if (!match(*p)) continue;
      TSettingData* st = p->Settings();
      const int32_t old = axis == TShiftAxis::X ? st->GetStartXShift() : st->GetStartYShift();
      // The sum is made in long double, where two values near the 32-bit limits cannot overflow
      // before the range check sees them.
      const long double moved = static_cast<long double>(old) + static_cast<long double>(delta);
      if (!FitsShift(moved)) {
        RangeMessage(i, axis == TShiftAxis::X ? "StartXShift" : "StartYShift", moved / kUnits);
        // Only this profile is left as it was, neither marked nor recalculated; the rest still
        // move. An offset of 2147400000 moved by 100000 would be 2147500000, so it stays and 21475
        // is reported.
        continue;
      }
      if (axis == TShiftAxis::X)
        st->SetStartXShift(RoundUnits(moved));
      else
        st->SetStartYShift(RoundUnits(moved));
      st->SetNeedForSave(true);
      NoteBlockLines(&project, *p);
      p->Recalculate();
      // The track is rebuilt after the new offset is stored and recalculated, so that it is made
      // with the moved values.
      if (p->isGPS()) RebuildGPStrack(*p);
      if (repaintEach) window.RepaintCurProfile(i);
    }
    window.RepaintCurSite();
  }
}

// The device record of file's group, moved by f; not stored when a value
// leaves the 32-bit range.
void UpdateDevice(TVandrelProject& project, const QString& file, int32_t group,
                  const std::function<void(int64_t&, int64_t&, int64_t&)>& f) {
  int32_t x = 0, y = 0, z = 0;
  project.GetFrnDeviceXYZ(file, group, x, y, z);
  // The callback works on 64-bit copies, so adding a change to a coordinate cannot overflow before
  // the range check.
  int64_t nx = x, ny = y, nz = z;
  f(nx, ny, nz);
  // All three coordinates are checked before the record is written, so it is never stored half
  // moved.
  for (int64_t v : {nx, ny, nz})
    if (!FitsShift(static_cast<long double>(v))) return;
  int32_t num = group;
  project.SetFrnDeviceXYZ(static_cast<int32_t>(nx), static_cast<int32_t>(ny), static_cast<int32_t>(nz), file, num);
}

// The offset of s along axis becomes delta (1e-5 m) smaller on the single
// channel panel: the device offset of its group follows, and that offset of
// every profile of the group, or of every profile when s is a GPS one, moves
// with it (ShiftMatching).
void ShiftWithProfile(IPanelWindow& window, const TProfile& s, TShiftAxis axis, int64_t delta, bool repaintEach) {
  const int32_t group = s.GroupRadar();
  // A profile with neither a group nor a GPS track has nothing to carry along; the caller stores
  // its own offset.
  if (group <= 0 && !s.isGPS()) return;
  // delta is old minus new. Going from 1.50 to 2.00 m makes it -50000, so subtracting it moves the
  // device by +50000, and the profiles get the same +50000 through -delta below.
  if (group > 0)
    UpdateDevice(*window.Project(), s.Settings()->GetFileName(), group,
                 [axis, delta](int64_t& dx, int64_t& dy, int64_t&) { (axis == TShiftAxis::X ? dx : dy) -= delta; });
  const bool gps = s.isGPS();
  // The match also takes s itself, so s may already hold its new offset when this returns. A group
  // is matched by its number in every site, and a GPS profile takes all profiles with it.
  ShiftMatching(
      window, [group, gps](const TProfile& p) { return gps || (group > 0 && p.GroupRadar() == group); }, axis,
      -delta, repaintEach);
}

}  // namespace

// Arc profiles have a conversion to metres of their own. The series is refilled after the
// conversion, so that it shows the new positions. The callers in this unit check isGPS first.
void RebuildGPStrack(TProfile& profile) {
  if (profile.TypeProfiles == tpArc)
    profile.ARC_GPSarrayToMetres();
  else
    profile.GPSarrayToMetres();
  profile.Gps().RefillSeries();
}

// ---- shared ------------------------------------------------------------------------------

TProfilePanelBase::TProfilePanelBase(TProjectForm* window, TPanelKind kind) : TPropertyPanel(window, kind) {
  SetWidth(260);
  FileNameLabel = Place<TEdit>(this, this, 8, 6, 244, 22);
  FileNameLabel->SetReadOnly(true);
  PropertyLabel = LabelAt(this, this, 8, 32, QString());
  chProfileVisible = Place<TCheckBox>(this, this, 8, 52, 120, 20);
  chProfileVisible->SetCaption(QStringLiteral("Visible"));
  chProfileVisible->OnClick = [this](TObject* Sender) { chProfileVisibleClick(Sender); };
  chGroupChange = Place<TCheckBox>(this, this, 130, 52, 120, 20);
  chGroupChange->SetCaption(QStringLiteral("Group change"));
  chGroupChange->SetChecked(true);
  chGroupChange->SetVisible(false);
}

// Null while no project is open or no site is selected. Selected builds on this, and the handlers
// return early on either null.
TSite* TProfilePanelBase::Site() const {
  TVandrelProject* project = Window()->Project();
  return project ? project->SelectedSite() : nullptr;
}

TProfile* TProfilePanelBase::Selected() const {
  TSite* site = Site();
  return site ? site->SelectedProfile() : nullptr;
}

void TProfilePanelBase::ShowCommon(const TProfile& p) {
  FileNameLabel->SetText(p.Settings()->GetFileName());
  PropertyLabel->SetCaption(FormatFloat(LoadResString(SLengthOfProfile), p.GetLengthProfile()));
  chGroupChange->SetVisible(false);
  chGroupChange->SetChecked(true);
  // Lowered while the box is set from code, so that a click event raised by SetChecked is not
  // taken for the user's own and does not change the profile or the project.
  filled_ = false;
  chProfileVisible->SetChecked(p.Visible);
  filled_ = true;
}

QString TProfilePanelBase::OffsetText(const TProfile& p, int32_t units) {
  // 123400 units read 1.234 m with the fine step and 1.23 m otherwise.
  const bool fine = p.Settings()->GetTopoType() == kFineStepTopo;
  return FloatToStrF(units / kUnits, ffFixed, fine ? 6 : 4, fine ? 3 : 2);
}

// Three significant digits in all, not three decimals: 45.5 degrees stays 45.5, while 123.4 shows
// as 123.
QString TProfilePanelBase::AngleText(int32_t units) { return FloatToStrF(units / kUnits, ffGeneral, 3, 0); }

void TProfilePanelBase::chProfileVisibleClick(TObject*) {
  if (!filled_) return;
  TProfile* p = Selected();
  // A click that changes nothing ends here, so it neither marks the project nor updates the
  // window.
  if (!p || p->Visible == chProfileVisible->Checked()) return;
  p->Visible = chProfileVisible->Checked();
  // Where the project file stores it, a close asks, so that it is not lost.
  TVandrelProject* project = Window()->Project();
  if (project && p->Site() && ProjectFileStoresVisibility(*p->Site(), *p)) project->isChange = true;
  ProfileWindow()->SetVisibleSelectedProfile();
}

TProfileOffsetsPanel::TProfileOffsetsPanel(TProjectForm* window, TPanelKind kind, int top)
    : TProfilePanelBase(window, kind) {
  // top is where the rows start, which lets a derived panel keep room above them: 80 on the single
  // channel panel, 210 on the master one. The rows are 28 pixels apart.
  TWinControl* parent = this;
  LabelAt(this, parent, 8, top + 4, QStringLiteral("By course,m"));
  XOffsetDigitEdit = OffsetEdit(this, parent, 150, top, -2000, 2000, 0.1L);
  XOffsetDigitEdit->SetHint(
      QStringLiteral("The distance between the start of profile and the point of intersection with baseline, m"));
  LabelAt(this, parent, 8, top + 32, QStringLiteral("Aside, m"));
  YOffsetDigitEdit = OffsetEdit(this, parent, 150, top + 28, -2000, 2000, 0.1L);
  YOffsetDigitEdit->SetHint(
      QStringLiteral("The distance between the start of the baseline and the point of intersection with the profile, m"));
  LabelAt(this, parent, 8, top + 60, QStringLiteral("By height, m"));
  ZOffsetDigitEdit = OffsetEdit(this, parent, 150, top + 56, -2000, 2000, 0.1L);
  LabelAt(this, parent, 8, top + 88, QStringLiteral("Angle, °"));
  AngleDigitEdit = OffsetEdit(this, parent, 150, top + 84, -180, 180, 1);
  AngleDigitEdit->SetHint(QStringLiteral("The angle between the baseline and profile, °"));
  // Shows the computed azimuth; kept hidden with its caption.
  TLabel* azimuthLabel = LabelAt(this, parent, 8, top + 116, QStringLiteral("Azimuth, °"));
  azimuthLabel->SetVisible(false);
  AzimuthDigitEdit = OffsetEdit(this, parent, 150, top + 112, 0, 359.99L, 1);
  AzimuthDigitEdit->SetVisible(false);
  LabelAt(this, parent, 8, top + 144, QStringLiteral("Pnt inerpoljaciya"));
  CPntBlurDigitEdit = OffsetEdit(this, parent, 150, top + 140, -2000, 2000, 2);
  // This and the 4 below are starting values only. Showing another profile does not reset them, so
  // what the user types stays for as long as the panel lives.
  CPntBlurDigitEdit->SetValueInt(5);
  LabelAt(this, parent, 8, top + 172, QStringLiteral("Prohod"));
  CProhodDigitEdit = OffsetEdit(this, parent, 150, top + 168, -2000, 2000, 1);
  CProhodDigitEdit->SetValueInt(4);
  RunBlurGPSBitBtn = Place<TBitBtn>(this, parent, 8, top + 200, 120, 26);
  RunBlurGPSBitBtn->SetCaption(QStringLiteral("Blur GPS"));
  SaveBitBtn = Place<TBitBtn>(this, parent, 132, top + 200, 120, 26);
  SaveBitBtn->SetCaption(QStringLiteral("Save Profile"));
  SaveBitBtn->OnClick = [this](TObject* Sender) { SaveBitBtnClick(Sender); };
  // The derived constructors read this height to put their pictures right below the buttons: with
  // top at 80 it is 320, with top at 210 it is 450.
  SetHeight(top + 240);
  // The handlers are the panel's own; they run only once it is made.
  AngleDigitEdit->OnChangeFinish = [this](TObject* s) { AngleDigitEditChangeFinish(s); };
  // The lambdas call through this when the event comes, by which time the derived panel is
  // complete and its own handlers are the ones reached.
  XOffsetDigitEdit->OnChangeFinish = [this](TObject* s) { XOffsetDigitEditChangeFinish(s); };
  YOffsetDigitEdit->OnChangeFinish = [this](TObject* s) { YOffsetDigitEditChangeFinish(s); };
  ZOffsetDigitEdit->OnChangeFinish = [this](TObject* s) { ZOffsetDigitEditChangeFinish(s); };
  RunBlurGPSBitBtn->OnClick = [this](TObject* s) { RunBlurGPSBitBtnClick(s); };
}

bool TProfileOffsetsPanel::EditFocused() const {
  for (const TDigitEdit* e : {XOffsetDigitEdit, YOffsetDigitEdit, ZOffsetDigitEdit, AngleDigitEdit, AzimuthDigitEdit,
                              CPntBlurDigitEdit, CProhodDigitEdit})
    if (e->Focused()) return true;
  return false;
}

void TProfileOffsetsPanel::SaveBitBtnClick(TObject*) {
  if (!Selected()) return;
  // The main window's Save Profile command saves the active window's selected profile.
  ProfileWindow()->SaveProfile(false);
  // The selection is asked for again after the save instead of being kept across it. The button
  // follows the profile's flag, so it stays enabled if the flag is still set.
  if (TProfile* p = Selected()) SaveBitBtn->SetEnabled(p->Settings()->GetNeedForSave());
}

// Everything is enabled first and the rules after that only take away, so they add up. A GPS
// profile outside mode 2 keeps just its course and aside boxes; a mode 2 channel of a group keeps
// none.
void TProfileOffsetsPanel::ApplyEnableRules(const TSite& site, const TProfile& p) {
  for (TDigitEdit* e : {XOffsetDigitEdit, YOffsetDigitEdit, ZOffsetDigitEdit, AngleDigitEdit, AzimuthDigitEdit})
    e->SetEnabled(true);
  // An absolute site is placed by azimuth and the others by angle, so exactly one of the two boxes
  // passes this rule.
  const bool absolute = site.TypeSite() == tsAbsolute;
  AzimuthDigitEdit->SetEnabled(absolute);
  AngleDigitEdit->SetEnabled(!absolute);
  if (p.GroupRadar() > 0 && p.ModeRadar() == 2)
    for (TDigitEdit* e : {XOffsetDigitEdit, YOffsetDigitEdit, ZOffsetDigitEdit, AzimuthDigitEdit, AngleDigitEdit})
      e->SetEnabled(false);
  if (p.isGPS())
    for (TDigitEdit* e : {ZOffsetDigitEdit, AzimuthDigitEdit, AngleDigitEdit}) e->SetEnabled(false);
  SaveBitBtn->SetEnabled(p.Settings()->GetNeedForSave());
}

void TProfileOffsetsPanel::ShowOffsets(const TSite& site, const TProfile& p) {
  const TSettingData* st = p.Settings();
  XOffsetDigitEdit->SetValueReal(st->GetStartXShift() / kUnits);
  YOffsetDigitEdit->SetValueReal(st->GetStartYShift() / kUnits);
  ZOffsetDigitEdit->SetValueReal(st->GetStartZShift() / kUnits);
  AzimuthDigitEdit->SetValueReal(st->GetAzimuth() / kUnits);
  AngleDigitEdit->SetValueReal(st->GetAngle() / kUnits);
  ApplyEnableRules(site, p);
}

// Moves the height of every channel of the group in this one site, the selected channel included,
// so a caller must not add the change to that channel again. change is 64-bit because the
// difference of two 32-bit heights may not fit in 32 bits.
void TProfileOffsetsPanel::ShiftGroupZ(TSite& site, int32_t group, int64_t change) {
  for (int i = 0; i < site.ProfilesCount(); ++i) {
    TProfile* p = site.Profile(i);
    if (p->GroupRadar() != group) continue;
    const long double z = static_cast<long double>(p->Settings()->GetStartZShift()) + static_cast<long double>(change);
    if (!FitsShift(z)) {
      RangeMessage(i, "StartZShift", z / kUnits);
      // A channel whose height would leave the range keeps its old one, and the rest of the group
      // still moves.
      continue;
    }
    p->Settings()->SetStartZShift(RoundUnits(z));
    p->Recalculate();
    MarkChanged(*p);
    Window()->RepaintCurProfile(i);
  }
}

// Keeps the angle at least one degree away from 0 and 180, where the sine is zero and the shift
// between channels has no finite value. 0.4 becomes 1, -0.4 becomes -1, 179.6 becomes 179 and -180
// becomes -179. The result is written back to the box, so the user sees the value that is used.
long double TProfileOffsetsPanel::ClampedAngle() {
  long double a = AngleDigitEdit->ValueReal();
  if (std::fabs(a) < 1) a = a >= 0 ? 1 : -1;
  if (180 - std::fabs(a) < 1) a = a >= 0 ? 179 : -179;
  AngleDigitEdit->SetValueReal(a);
  return a;
}

// A site without a base line counts as having one at azimuth 0. With a base of 10 and an angle of
// 30 the difference is -20, which becomes 340.
long double TProfileOffsetsPanel::AzimuthFor(const TSite& site, long double a) {
  const long double base = site.BaseLine ? site.BaseLine->AzimuthBaseLine() / kUnits : 0;
  long double z = base - a;
  if (z < 0) z += 360;
  return z;
}

// Returns the profile whose track was blurred, or null when nothing is selected or it has no GPS
// track, so that a caller can go on to use that track as the model for others.
TProfile* TProfileOffsetsPanel::BlurSelectedTrack() {
  TProfile* s = Selected();
  if (!s || !s->isGPS()) return nullptr;
  s->GPSarrayBlur(CPntBlurDigitEdit->ValueInt(), CProhodDigitEdit->ValueInt());
  s->Gps().RefillSeries();
  return s;
}

void TProfileOffsetsPanel::RunBlurGPSBitBtnClick(TObject*) { BlurSelectedTrack(); }

// Sets both levels of saving: the flag of the data file, and through NoteBlockLines the project's
// own flag where a kept line depends on the edit.
void TProfileOffsetsPanel::MarkChanged(TProfile& p) {
  p.Settings()->SetNeedForSave(true);
  NoteBlockLines(Window()->Project(), p);
  SaveBitBtn->SetEnabled(true);
}

// ---- single channel ----------------------------------------------------------------------

TProfilePropertyFrame::TProfilePropertyFrame(TProjectForm* window)
    : TProfileOffsetsPanel(window, TPanelKind::Profile, 80) {
  // Height() is still the height the base constructor set, so the five pictures start just under
  // its buttons, and the panel then grows by 52 to take them in.
  Image1 = Place<TImage>(this, this, 8, Height(), 48, 48);
  Image2 = Place<TImage>(this, this, 58, Height(), 48, 48);
  Image3 = Place<TImage>(this, this, 108, Height(), 48, 48);
  Image4 = Place<TImage>(this, this, 158, Height(), 48, 48);
  Image5 = Place<TImage>(this, this, 208, Height(), 48, 48);
  SetHeight(Height() + 52);
}

void TProfilePropertyFrame::init() {
  TSite* site = Site();
  TProfile* p = Selected();
  if (!site || !p) return;
  const TSettingData* st = p->Settings();
  // The arrow step is one centimetre for the fine topo device and ten for the others.
  const long double step = st->GetTopoType() == kFineStepTopo ? 0.01L : 0.1L;
  for (TDigitEdit* e : {XOffsetDigitEdit, YOffsetDigitEdit, ZOffsetDigitEdit}) e->SetStep(step);
  ShowOffsets(*site, *p);
  ShowCommon(*p);
}

void TProfileOffsetsPanel::StoreSelectedAngle(TProfile& s, int32_t wholeAngle, long double z) {
  // A zero angle is stored as 0.1 degree (10000 units), which keeps later sines and cotangents
  // finite.
  s.Settings()->SetAngle(wholeAngle == 0 ? 10000 : wholeAngle);
  s.Settings()->SetAzimuth(RoundUnits(z * kUnits));
  AzimuthDigitEdit->SetValueReal(z);
  MarkChanged(s);
  s.Recalculate();
  Window()->RepaintCurProfile(-1);
  if (s.isGPS()) {
    Window()->RepaintCurSite();
    Window()->ResizeAllAxis();
  }
}

// Turns the whole group about the selected channel: the others are placed anew from its aside
// offset, while its own offsets stay. The distance between channels comes from their device
// offsets and is taken across the profile, so it has to be converted to a shift along the base
// line at the new angle.
void TProfilePropertyFrame::AngleDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  TProfile* s = Selected();
  if (!site || !s) return;
  const long double a = ClampedAngle();
  const long double z = AzimuthFor(*site, a);
  const int32_t wholeAngle = RoundUnits(std::nearbyintl(a) * kUnits);
  const int32_t azimuth = RoundUnits(z * kUnits);
  const int si = site->SelectedProfileIndex;
  if (s->GroupRadar() > 0) {
    const long double b = a == 0 ? 0.1L : a;
    // Read once before the loop, so each channel is placed from the selected one and errors do not
    // build up from channel to channel.
    const int32_t sY = s->Settings()->GetStartYShift();
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      TProfile* p = site->Profile(i);
      if (p->GroupRadar() != s->GroupRadar()) continue;
      TSettingData* st = p->Settings();
      // The side is taken from the order in the site: channels before the selected one get a
      // larger aside offset, those after it a smaller one.
      const long double sign = si - i >= 0 ? 1 : -1;
      const long double d =
          std::fabs(static_cast<long double>(p->dDeviceY) - static_cast<long double>(s->dDeviceY)) / kUnits;
      const long double A = ShiftAlongBaseLine(d, b);
      if (!FitsShift(A * kUnits)) RangeMessage(i, "Y", A);
      // With 0.5 m between channels and an angle of 30, A is 1 m: the channel before the selected
      // one stands at sY + 100000 and the one after it at sY - 100000.
      const long double newY = sY + sign * A * kUnits;
      const bool yFits = FitsShift(newY);
      if (!yFits) RangeMessage(i, "StartYShift", A);
      if (i != si && yFits) st->SetStartYShift(RoundUnits(newY));
      // This is the channel's previous angle, so it has to be read before the new one is stored
      // further down.
      const long double c = st->GetAngle() == 0 ? 0.1L : st->GetAngle() / kUnits;
      // Only the difference between the new and the old lead is applied, which keeps any other
      // course offset the channel has. For d = 1 m, going from 90 to 45 degrees changes the
      // cotangent from 0 to 1, so a channel before the selected one loses 100000 units.
      const long double change = sign * (d * Cot(b) - d * Cot(c));
      const long double newX = st->GetStartXShift() - std::nearbyintl(change * kUnits);
      const bool xFits = FitsShift(newX);
      if (!xFits) RangeMessage(i, "StartXShift", change);
      // The selected channel keeps its course offset; its angle is stored by StoreSelectedAngle
      // after the loop.
      if (i != si) {
        if (xFits) st->SetStartXShift(RoundUnits(newX));
        st->SetAngle(wholeAngle);
      }
      st->SetAzimuth(azimuth);
      st->SetNeedForSave(true);
      NoteBlockLines(Window()->Project(), *p);
      p->Recalculate();
      Window()->RepaintCurProfile(i);
    }
  }
  // For a profile outside a group this is the whole of the edit.
  StoreSelectedAngle(*s, wholeAngle, z);
}

void TProfilePropertyFrame::XOffsetDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  TProfile* s = Selected();
  if (!site || !s) return;
  const int32_t x = RoundUnits(XOffsetDigitEdit->ValueReal() * kUnits);
  // Taken before ShiftWithProfile, which may move s itself. It is 64-bit because the difference of
  // two 32-bit offsets may not fit in 32 bits.
  const int64_t delta = static_cast<int64_t>(s->Settings()->GetStartXShift()) - x;
  const QString file = s->Settings()->GetFileName();
  ShiftWithProfile(*Window(), *s, TShiftAxis::X, delta, true);
  // An absolute store, not another shift: if s was already moved with its group it ends at x all
  // the same, and a profile outside a group gets its new value here.
  s->Settings()->SetStartXShift(x);
  MarkChanged(*s);
  s->Recalculate();
  // Needed again although ShiftMatching rebuilds the tracks it moves, because s may have been
  // moved only by the store above.
  if (s->isGPS()) RebuildGPStrack(*s);
  Window()->RepaintCurProfile(-1);
  Window()->RepaintCurSite();
  Window()->ResizeAllAxis();
  site->PaintSite();
  ProfileWindow()->SelectTreeSelectProfile(file);
}

void TProfilePropertyFrame::YOffsetDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  TProfile* s = Selected();
  if (!site || !s) return;
  const int32_t y = RoundUnits(YOffsetDigitEdit->ValueReal() * kUnits);
  const int64_t delta = static_cast<int64_t>(s->Settings()->GetStartYShift()) - y;
  const QString file = s->Settings()->GetFileName();
  ShiftWithProfile(*Window(), *s, TShiftAxis::Y, delta, false);
  // As with the course offset, the typed value is stored outright, so s is not moved twice. This
  // has to come before the sort, which goes by this offset.
  s->Settings()->SetStartYShift(y);
  MarkChanged(*s);
  s->Recalculate();
  // The aside offset orders the profiles along the base line.
  site->Sort();
  // s is held by pointer, as its index in the site may have changed with the sort.
  if (s->isGPS()) RebuildGPStrack(*s);
  Window()->RepaintCurSite();
  Window()->ResizeAllAxis();
  site->PaintSite();
  // The tree is rebuilt because the order of the profiles may be new, and the row is then found by
  // the file name taken before the change.
  ProfileWindow()->CreatePrjTreeView(s);
  ProfileWindow()->SelectTreeSelectProfile(file);
  site->PaintSite();
  if (YOffsetDigitEdit->CanFocus()) YOffsetDigitEdit->SetFocus();
}

void TProfilePropertyFrame::ZOffsetDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  TProfile* s = Selected();
  if (!site || !s) return;
  const int32_t z = RoundUnits(ZOffsetDigitEdit->ValueReal() * kUnits);
  const int32_t group = s->GroupRadar();
  if (group > 0) {
    // New minus old, the sign ShiftGroupZ expects: from 0.2 to 0.5 m it is +30000, added to the
    // device record and to each channel.
    const int64_t change = static_cast<int64_t>(z) - s->Settings()->GetStartZShift();
    UpdateDevice(*Window()->Project(), s->Settings()->GetFileName(), group,
                 [change](int64_t&, int64_t&, int64_t& dz) { dz += change; });
    ShiftGroupZ(*site, group, change);
    // The group shift has already stored, marked and repainted the selected channel along with the
    // others.
    return;
  }
  s->Settings()->SetStartZShift(z);
  MarkChanged(*s);
  s->Recalculate();
  Window()->RepaintCurProfile(-1);
}

// ---- master channel ----------------------------------------------------------------------

TProfilePropertyMasterFrame::TProfilePropertyMasterFrame(TProjectForm* window)
    : TProfileOffsetsPanel(window, TPanelKind::ProfileMaster, 210) {
  // Spans 200 to 322, around the four rows of boxes that the base class put between 210 and 318.
  DeviceGroupBox = Place<TGroupBox>(this, this, 2, 200, 256, 122);
  DeviceGroupBox->SetCaption(QStringLiteral("Device"));
  // It frames the offsets' boxes, made before it: they take the clicks.
  DeviceGroupBox->SendToBack();
  ProfileGroupBox = Place<TGroupBox>(this, this, 2, 78, 256, 118);
  ProfileGroupBox->SetCaption(QStringLiteral("Profile"));
  XOffsetLabel = ValueLabel(this, ProfileGroupBox, 8, 20, QStringLiteral("By course,m"));
  YOffsetLabel = ValueLabel(this, ProfileGroupBox, 8, 42, QStringLiteral("Aside, m"));
  ZOffsetLabel = ValueLabel(this, ProfileGroupBox, 8, 64, QStringLiteral("By height, m"));
  AngleLabel = ValueLabel(this, ProfileGroupBox, 8, 86, QStringLiteral("Angle, °"));
  Image1 = Place<TImage>(this, this, 8, Height(), 120, 60);
  Image2 = Place<TImage>(this, this, 132, Height(), 120, 60);
  // The arc pictures share the places of the plain ones; init shows one pair and hides the other.
  Image1_ARC = Place<TImage>(this, this, 8, Height(), 120, 60);
  Image2_ARC = Place<TImage>(this, this, 132, Height(), 120, 60);
  SetHeight(Height() + 64);
}

// These labels show where the profile itself stands, while for a group the edit boxes show the
// device record, so they need refreshing after an edit has moved the profile.
void TProfilePropertyMasterFrame::RefreshProfileLabels(const TProfile& p) {
  const TSettingData* st = p.Settings();
  XOffsetLabel->SetCaption(OffsetText(p, st->GetStartXShift()));
  YOffsetLabel->SetCaption(OffsetText(p, st->GetStartYShift()));
  ZOffsetLabel->SetCaption(OffsetText(p, st->GetStartZShift()));
  AngleLabel->SetCaption(AngleText(st->GetAngle()));
}

// Reads all three coordinates into the fields. An edit of one coordinate calls this first, so that
// StoreDevice writes the other two back as they are in the project.
void TProfilePropertyMasterFrame::FetchDevice(const TProfile& p) {
  Window()->Project()->GetFrnDeviceXYZ(p.Settings()->GetFileName(), p.GroupRadar(), DeviceX, DeviceY, DeviceZ);
}

// Writes to the record named by DeviceFileName and DeviceGroup, which init took from the profile
// it showed.
void TProfilePropertyMasterFrame::StoreDevice() {
  int32_t num = DeviceGroup;
  Window()->Project()->SetFrnDeviceXYZ(DeviceX, DeviceY, DeviceZ, DeviceFileName, num);
}

void TProfilePropertyMasterFrame::init() {
  TSite* site = Site();
  TProfile* p = Selected();
  if (!site || !p) return;
  const bool arc = p->TypeProfiles == tpArc;
  Image1->SetVisible(!arc);
  Image2->SetVisible(!arc);
  Image1_ARC->SetVisible(arc);
  Image2_ARC->SetVisible(arc);
  const TSettingData* st = p->Settings();
  DeviceFileName = st->GetFileName();
  DeviceGroup = p->GroupRadar();
  DeviceMasterChannal = p->MasterChannal;
  for (TDigitEdit* e : {XOffsetDigitEdit, YOffsetDigitEdit, ZOffsetDigitEdit}) e->SetStep(0.1L);
  RefreshProfileLabels(*p);
  // Fills the boxes with the profile's own offsets and sets which are enabled. For a group outside
  // mode 2 the three offsets are then replaced by the device's, so the order matters.
  ShowOffsets(*site, *p);
  if (p->GroupRadar() > 0 && p->ModeRadar() != 2) {
    FetchDevice(*p);
    XOffsetDigitEdit->SetValueReal(DeviceX / kUnits);
    YOffsetDigitEdit->SetValueReal(DeviceY / kUnits);
    ZOffsetDigitEdit->SetValueReal(DeviceZ / kUnits);
  }
  ShowCommon(*p);
}

void TProfilePropertyMasterFrame::AngleDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  TProfile* s = Selected();
  if (!site || !s) return;
  // The angle is stored in whole degrees, and the next read places every
  // channel by the stored angle: they are placed by it now, and the box shows
  // it, so that what the user sees is what a save and a read give.
  const long double a = std::nearbyintl(ClampedAngle());
  AngleDigitEdit->SetValueReal(a);
  const long double z = AzimuthFor(*site, a);
  const int32_t wholeAngle = RoundUnits(a * kUnits);
  const int32_t azimuth = RoundUnits(z * kUnits);
  if (s->GroupRadar() > 0) {
    // The channels stand where the angle that placed them last put them (the
    // read's, or the one typed before), plus what else placed them: their
    // own offsets, the device's, a line of the project file. Each moves aside
    // and along by what the new angle changes of its place across the device,
    // so that typed back to an earlier angle every channel stands where it
    // stood, and a read at the new angle places it where it is shown now.
    const int32_t before = s->ChannelsPlacedAtAngle.value_or(s->Settings()->GetAngle());
    // Remembered before the loop, so that the next edit takes its differences from this angle.
    s->ChannelsPlacedAtAngle = wholeAngle;
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      TProfile* p = site->Profile(i);
      if (p->GroupRadar() != s->GroupRadar()) continue;
      TSettingData* st = p->Settings();
      const TSite::TPlaceAtAngle was = TSite::ChannelPlaceAtAngle(before, p->dDeviceY);
      const TSite::TPlaceAtAngle now = TSite::ChannelPlaceAtAngle(wholeAngle, p->dDeviceY);
      // Only the change of place is added, so offsets from other sources stay. If aside goes from
      // 50000 to 100000, an offset of 250000 becomes 300000, and typing the old angle again brings
      // back 250000.
      const long double newY = static_cast<long double>(st->GetStartYShift()) + static_cast<long double>(now.aside) -
                               static_cast<long double>(was.aside);
      if (FitsShift(newY))
        st->SetStartYShift(RoundUnits(newY));
      else
        RangeMessage(i, "StartYShift", static_cast<long double>(now.aside) / kUnits);
      // The signs are the reverse of those for the aside offset: a channel that comes to lie
      // further along has its course offset reduced by as much.
      const long double newX = static_cast<long double>(st->GetStartXShift()) - static_cast<long double>(now.along) +
                               static_cast<long double>(was.along);
      if (FitsShift(newX))
        st->SetStartXShift(RoundUnits(newX));
      else
        RangeMessage(i, "StartXShift", static_cast<long double>(now.along) / kUnits);
      st->SetAngle(wholeAngle);
      st->SetAzimuth(azimuth);
      st->SetNeedForSave(true);
      NoteBlockLines(Window()->Project(), *p);
      p->Recalculate();
      Window()->RepaintCurProfile(i);
    }
  }
  RefreshProfileLabels(*s);
  StoreSelectedAngle(*s, wholeAngle, z);
}

void TProfilePropertyMasterFrame::XOffsetDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  TProfile* s = Selected();
  if (!site || !s) return;
  const int32_t x = RoundUnits(XOffsetDigitEdit->ValueReal() * kUnits);
  if (s->GroupRadar() > 0) {
    FetchDevice(*s);
    // Old minus new, so it is passed on negated and the profiles move the same way as the device.
    const int64_t delta = static_cast<int64_t>(DeviceX) - x;
    DeviceX = x;
    StoreDevice();
    const int32_t group = s->GroupRadar();
    const bool gps = s->isGPS();
    // Takes the whole group, s included, and for a GPS profile every other GPS profile too;
    // profiles without GPS outside the group stay where they are.
    ShiftMatching(
        *Window(), [group, gps](const TProfile& p) { return p.GroupRadar() == group || (gps && p.isGPS()); },
        TShiftAxis::X, -delta, false);
  }
  MarkChanged(*s);
  s->Recalculate();
  if (s->isGPS()) RebuildGPStrack(*s);
  // Comes after the shift, so that the labels show the profile's moved offset and not the device
  // value just typed.
  RefreshProfileLabels(*s);
  Window()->RepaintCurProfile(-1);
  Window()->RepaintCurSite();
  Window()->ResizeAllAxis();
  ProfileWindow()->SetSinhronizeGPSprofiles();
  site->PaintSite();
}

void TProfilePropertyMasterFrame::YOffsetDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  TProfile* s = Selected();
  if (!site || !s) return;
  const int32_t y = RoundUnits(YOffsetDigitEdit->ValueReal() * kUnits);
  if (DeviceGroup > 0) {
    FetchDevice(*s);
    // New minus old here, so ShiftMatching gets it as it stands, without the minus sign of the
    // course handler.
    const int64_t change = static_cast<int64_t>(y) - DeviceY;
    DeviceY = y;
    StoreDevice();
    const int32_t group = DeviceGroup;
    const bool gps = s->isGPS();
    ShiftMatching(
        *Window(), [group, gps](const TProfile& p) { return p.GroupRadar() == group || (gps && p.isGPS()); },
        TShiftAxis::Y, change, false);
  }
  MarkChanged(*s);
  s->Recalculate();
  // Sorting can give the profiles new indexes, which is why the channel to select is searched for
  // again below.
  site->Sort();
  if (s->isGPS()) RebuildGPStrack(*s);
  Window()->RepaintCurSite();
  Window()->ResizeAllAxis();
  site->PaintSite();
  // The group's master channel, or for a file of its own any channel of the group.
  const bool container = DeviceFileName.endsWith(QStringLiteral(".frn"), Qt::CaseInsensitive);
  // The first match in the site's new order is taken, and it stays null when the group has no such
  // channel; the tree is then left as it is.
  TProfile* found = nullptr;
  int foundIndex = -1;
  for (int i = 0; i < site->ProfilesCount() && !found; ++i) {
    TProfile* p = site->Profile(i);
    if (p->GroupRadar() == DeviceGroup && (!container || p->ModeRadar() == 1)) {
      found = p;
      foundIndex = i;
    }
  }
  RefreshProfileLabels(*s);
  const int siteIndex = site->Index;
  if (found) {
    site->SelectedProfileIndex = foundIndex;
    Window()->ChangeSelected(siteIndex, foundIndex);
    ProfileWindow()->CreatePrjTreeView(found);
    // The index is looked up again after the tree has been rebuilt, instead of relying on the one
    // found before.
    Window()->ChangeSelected(siteIndex, site->GetIndexProfile(found));
  }
  ProfileWindow()->SetSinhronizeGPSprofiles();
  // Ends on the first profile of the edited data file, found by file name and not by group; for a
  // .frn file it must be the mode 1 channel.
  for (int i = 0; i < site->ProfilesCount(); ++i) {
    const TProfile* p = site->Profile(i);
    if (SameDataFile(p->Settings()->GetFileName(), DeviceFileName) && (!container || p->ModeRadar() == 1)) {
      Window()->ChangeSelected(siteIndex, i);
      break;
    }
  }
  site->PaintSite();
  if (YOffsetDigitEdit->CanFocus()) YOffsetDigitEdit->SetFocus();
}

void TProfilePropertyMasterFrame::ZOffsetDigitEditChangeFinish(TObject*) {
  TSite* site = Site();
  TProfile* s = Selected();
  if (!site || !s) return;
  if (s->GroupRadar() > 0) {
    FetchDevice(*s);
    const int32_t z = RoundUnits(ZOffsetDigitEdit->ValueReal() * kUnits);
    const int64_t change = static_cast<int64_t>(z) - DeviceZ;
    DeviceZ = z;
    StoreDevice();
    // Moves the selected channel as well and repaints each channel it moved, which leaves only the
    // labels to refresh.
    ShiftGroupZ(*site, s->GroupRadar(), change);
  }
  RefreshProfileLabels(*s);
}

// The selected track is blurred first, because the other GPS channels of the group are then laid
// parallel to the smoothed result instead of being blurred one by one. Only the selected site is
// gone through.
void TProfilePropertyMasterFrame::RunBlurGPSBitBtnClick(TObject*) {
  TProfile* s = BlurSelectedTrack();
  if (!s || s->GroupRadar() <= 0) return;
  TSite* site = Site();
  for (TProfile* p : site->Profiles()) {
    // s is left out, as it is the model for the others.
    if (p == s || !p->isGPS() || p->GroupRadar() != s->GroupRadar()) continue;
    p->AddParallelGPStrackWithEtalon(*s);
    p->Gps().RefillSeries();
  }
}

// ---- slave channel -----------------------------------------------------------------------

TProfilePropertySlaveFrame::TProfilePropertySlaveFrame(TProjectForm* window)
    : TProfilePanelBase(window, TPanelKind::ProfileSlave) {
  XOffsetLabel = ValueLabel(this, this, 8, 80, QStringLiteral("By course,m"));
  YOffsetLabel = ValueLabel(this, this, 8, 102, QStringLiteral("Aside, m"));
  ZOffsetLabel = ValueLabel(this, this, 8, 124, QStringLiteral("By height, m"));
  AngleLabel = ValueLabel(this, this, 8, 146, QStringLiteral("Angle, °"));
  SetHeight(172);
}

// Shows the values as labels only, since this panel has no edit boxes. With nothing selected it
// returns and leaves the earlier captions in place.
void TProfilePropertySlaveFrame::init() {
  TProfile* p = Selected();
  if (!Site() || !p) return;
  const TSettingData* st = p->Settings();
  XOffsetLabel->SetCaption(OffsetText(*p, st->GetStartXShift()));
  YOffsetLabel->SetCaption(OffsetText(*p, st->GetStartYShift()));
  ZOffsetLabel->SetCaption(OffsetText(*p, st->GetStartZShift()));
  AngleLabel->SetCaption(AngleText(st->GetAngle()));
  ShowCommon(*p);
}

// ---- registration ------------------------------------------------------------------------

void RegisterProfilePanels() {
  // Has to run before a window asks for one of these three kinds. The kind given here should match
  // the one the panel's constructor passes to its base.
  RegisterPanelMaker(TPanelKind::Profile, [](TProjectForm* window) { return new TProfilePropertyFrame(window); });
  RegisterPanelMaker(TPanelKind::ProfileMaster,
                     [](TProjectForm* window) { return new TProfilePropertyMasterFrame(window); });
  RegisterPanelMaker(TPanelKind::ProfileSlave,
                     [](TProjectForm* window) { return new TProfilePropertySlaveFrame(window); });
}
