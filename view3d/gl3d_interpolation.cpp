// The 3D window's interpolation run (RunInterpolation) and the handlers of
// the interpolation's parameters: the radii, the point count, the mode, the
// start, the abort.
//
// The run is a dispatcher on the user-interface thread: it builds the
// profiles' point arrays, the column map, checks the memory, allocates the
// volume, hands the X rows to the workers (calc_thread.h) and polls them as
// they end, at least every 50 ms, while messages run, smooths, stretches the
// contrast and shows the volume. Messages processed meanwhile cannot start a
// second run or change what the workers read: those controls are disabled,
// and a close, a deletion or a new binding waits for the run's end as it
// waits for a build's (a close aborts the run first). A window or project that goes stops the
// workers before anything is freed.

#include "platform/rtl/date_time.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/up_down.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/profile_gps_track.h"
#include "view3d/calc_thread.h"
#include "view3d/gl3d_form.h"
#include "view3d/interpol_volume.h"
#include "view3d/interpolation_run.h"
#include "view3d/interpolation_texts.h"
#include "view3d/memory_status.h"
#include "view3d/profile_3d.h"
#include "view3d/range_selector.h"
#include "view3d/volume_texts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Shows a status word in the progress caption for ms milliseconds, with
// messages processed meanwhile.
void ShowStatusFor(TLabel& label, const QString& text, int ms) {
  label.SetCaption(text);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    Application->ProcessMessages();
    Pause(10);
  } while (std::chrono::steady_clock::now() < end);
}

// The profile's picture rows that get points: at most 4000.
int32_t PointRowsOf(const T3DProfile& profile) {
  return static_cast<int32_t>(std::min<size_t>(profile.BMP_ScanLine.size(), TVoxelKernels::MaxRows));
}

int32_t PictureWidthOf(const T3DProfile& profile) {
  const TBitmap* picture = profile.Picture();
  return picture && !profile.BMP_ScanLine.empty() ? picture->Width() : 0;
}

int32_t PixelBytesOf(const T3DProfile& profile) {
  const TBitmap* picture = profile.Picture();
  if (!picture) return 1;
  switch (picture->PixelFormat()) {
    case pf24bit: return 3;
    case pf32bit: return 4;
    case pf15bit:
    case pf16bit: return 2;
    default: return 1;
  }
}

// The traces that have a place on the ground, [First, End): every one of a
// straight profile; of a GPS profile those its fixes place, from its first
// fix to its last (FirstPointByFixes .. PointsByFixes). The traces before the
// first fix, which the plan and the walls draw at that fix, and those after
// the last, which they draw on at 1 cm a trace, lie nowhere on the ground
// and give no points. What the workers read of a profile starts at First:
// their trace 0 is its picture's column First.
struct TPlacedTraces {
  int32_t First = 0, End = 0;
  int32_t Count() const { return End - First; }
};
TPlacedTraces PlacedTracesOf(const T3DProfile& profile, int32_t width) {
  if (!profile.isGPS) return {0, width};
  if (!profile.ProjectProfile || !profile.ProjectProfile->isGPS()) return {};
  const TProfileGpsTrack& track = profile.ProjectProfile->Gps();
  const auto end = static_cast<int32_t>(std::clamp<int64_t>(track.PointsByFixes(), 0, width));
  const auto first = static_cast<int32_t>(std::clamp<int64_t>(track.FirstPointByFixes(), 0, end));
  return {first, end};
}

// The plan point of each placed trace, as the profile gives it (a GPS trace
// without a position keeps the one before it): entry t is trace First + t.
void TracePoints(const T3DProfile& profile, const TPlacedTraces& placed, std::vector<float>& xa,
                 std::vector<float>& za) {
  const auto count = static_cast<size_t>(std::max(placed.Count(), 0));
  xa.resize(count);
  za.resize(count);
  float x = profile.Xa1, z = profile.Za1;
  for (size_t t = 0; t < count; ++t) {
    profile.AbsoluteCoordBMP_XZInAbsolute(placed.First + static_cast<int32_t>(t), x, z);
    xa[t] = x;
    za[t] = z;
  }
}

// The profile's picture in metres: its columns a metre along its track (its
// placed traces over the track's length) and its rows a metre of depth; 0
// where it has no extent.
struct TPixelsPerMetre {
  double Along = 0, Down = 0, TraceStep = 0, RowStep = 0;
};
TPixelsPerMetre PixelsPerMetreOf(const T3DProfile& profile) {
  TPixelsPerMetre p;
  const TPlacedTraces placed = PlacedTracesOf(profile, PictureWidthOf(profile));
  const int32_t width = placed.Count();
  if (width < 2) return p;
  std::vector<float> xa, za;
  TracePoints(profile, placed, xa, za);
  double length = 0;
  for (size_t t = 1; t < xa.size(); ++t)
    length += std::hypot(static_cast<double>(xa[t]) - xa[t - 1], static_cast<double>(za[t]) - za[t - 1]);
  const double depth = std::fabs(static_cast<double>(profile.Ya2) - profile.Ya1);
  if (length > 0) p.Along = width / length, p.TraceStep = length / (width - 1);
  if (depth > 0 && profile.Bmp_Height > 0) p.Down = profile.Bmp_Height / depth, p.RowStep = depth / profile.Bmp_Height;
  return p;
}

std::vector<float> RowHeights(const T3DProfile& profile, int32_t rows) {
  std::vector<float> heights(static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r) profile.AbsoluteCoordBMP_YInAbsolute(r, heights[static_cast<size_t>(r)]);
  return heights;
}

// The profile's point arrays: every picture row gets its count (the picture's
// width) and, withPoints, its points; the count after the last row is 0.
void BuildProfilePoints(T3DProfile& profile, bool withPoints) {
  profile.FreePoints();
  const TPlacedTraces placed = PlacedTracesOf(profile, PictureWidthOf(profile));
  const int32_t rows = PointRowsOf(profile), width = placed.Count();
  if (width <= 0) return;
  const int32_t pixel = PixelBytesOf(profile);
  std::vector<float> xa, za;
  TracePoints(profile, placed, xa, za);
  const std::vector<float> heights = RowHeights(profile, rows);
  for (int32_t r = 0; r < rows; ++r) {
    profile.CntAr[static_cast<size_t>(r)] = width;
    if (!withPoints) continue;
    auto points = std::make_unique<T3DProfilePoint[]>(static_cast<size_t>(width));
    const uint8_t* line =
        profile.BMP_ScanLine[static_cast<size_t>(r)] + static_cast<size_t>(placed.First) * static_cast<size_t>(pixel);
    for (int32_t t = 0; t < width; ++t)
      points[static_cast<size_t>(t)] = {xa[static_cast<size_t>(t)], heights[static_cast<size_t>(r)],
                                        za[static_cast<size_t>(t)],
                                        line[static_cast<size_t>(t) * static_cast<size_t>(pixel)]};
    profile.PntAr[static_cast<size_t>(r)] = std::move(points);
  }
  profile.CntAr[static_cast<size_t>(rows)] = 0;
}

// What the workers read of a shown profile.
TInterpolProfile InterpolProfileOf(const T3DProfile& profile, bool withPoints) {
  TInterpolProfile p;
  p.isGPS = profile.isGPS;
  p.Ya1 = profile.Ya1;
  p.DepthBetweenTwoSamples = profile.DepthBetweenTwoSamples;
  const TPlacedTraces placed = PlacedTracesOf(profile, PictureWidthOf(profile));
  p.Width = placed.Count();
  p.Rows = p.Width > 0 ? PointRowsOf(profile) : 0;
  if (withPoints && p.Rows > 0 && profile.PntAr[0]) {
    p.Points = profile.PntAr.data();
  } else if (p.Rows > 0) {
    p.RowY = RowHeights(profile, p.Rows);
    TracePoints(profile, placed, p.TraceXa, p.TraceZa);
    p.PixelBytes = PixelBytesOf(profile);
    // Each row from the column of the first placed trace.
    const size_t offset = static_cast<size_t>(placed.First) * static_cast<size_t>(p.PixelBytes);
    p.Scan.reserve(static_cast<size_t>(p.Rows));
    for (int32_t r = 0; r < p.Rows; ++r) p.Scan.push_back(profile.BMP_ScanLine[static_cast<size_t>(r)] + offset);
  }
  if (const TProfile* project = profile.ProjectProfile)
    if (const TSettingData* settings = project->Settings()) {
      p.Depth = settings->GetDepth();
      p.LongTrace = settings->GetLongTrace();
      p.NullShift = settings->GetNullShift();
    }
  return p;
}

// What the workers are handed of a shown profile beyond its point arrays:
// its samples trace by trace (at most a byte a pixel, with the migration's row
// starts) and, without point arrays, its row addresses, row heights and trace
// positions.
int64_t WorkerProfileBytes(const T3DProfile& profile, bool withPoints, bool migration) {
  const int64_t width = PictureWidthOf(profile);
  const int64_t rows = width > 0 ? PointRowsOf(profile) : 0;
  int64_t bytes = width * rows;
  if (migration) bytes += 4 * (rows + 2);
  if (!withPoints) bytes += 12 * rows + 8 * width;
  return bytes;
}

// Elapsed time as the system shows a time of day.
QString ElapsedText(std::chrono::steady_clock::duration elapsed) {
  const double days = std::chrono::duration<double>(elapsed).count() / SecsPerDay;
  return FormatDateTime(QStringLiteral("h:nn:ss"), days);
}

}  // namespace

// While a run is active: the window is busy as during a build (what arrives
// waits for the end), the controls that would change what the workers read,
// rebuild the faces from the columns or replace the volume are disabled until
// its last step, and every path out gives them back. A face rebuild asked for
// while the columns are being written waits for the run's end.
class Tgl3DForm::TInterpolationRunScope {
public:
  explicit TInterpolationRunScope(Tgl3DForm& form) : form_(form), owns_(!form.building_) {
    form_.building_ = true;
    form_.interpolRunning_ = true;
    form_.columnsBusy_ = true;
    form_.facesDeferred_ = false;
    for (TControl* control : Guarded()) {
      enabled_.push_back(control->Enabled());
      control->SetEnabled(false);
    }
  }
  ~TInterpolationRunScope() {
    ColumnsDone();
    const std::vector<TControl*> controls = Guarded();
    for (size_t i = 0; i < controls.size(); ++i) controls[i]->SetEnabled(enabled_[i]);
    form_.interpolRunning_ = false;
    form_.runShared_ = nullptr;
    if (form_.facesDeferred_) {
      form_.facesDeferred_ = false;
      form_.RebuildVolumeFaces();
    }
    if (owns_) form_.EndBuild();
  }
  // The columns are written: the faces may be built from them again.
  void ColumnsDone() { form_.columnsBusy_ = false; }
  // The control is enabled when the run gives the controls back.
  void EnableAfterRun(TControl* control) {
    const std::vector<TControl*> controls = Guarded();
    for (size_t i = 0; i < controls.size(); ++i)
      if (controls[i] == control) enabled_[i] = true;
  }
  TInterpolationRunScope(const TInterpolationRunScope&) = delete;
  TInterpolationRunScope& operator=(const TInterpolationRunScope&) = delete;

private:
  std::vector<TControl*> Guarded() const {
    const Tgl3DForm& f = form_;
    return {// A second run, the grid, the box, the steps and radii.
            f.interpolation_.btnRunInterpol, f.interpolation_.dStepXEdit, f.interpolation_.dStepYEdit,
            f.interpolation_.dStepZEdit, f.interpolation_.REdit, f.interpolation_.RvDigitEdit,
            f.interpolation_.ch3DMigration, f.interpolBox_.TBYZPosition, f.interpolBox_.TBXYPosition,
            f.interpolBox_.TBXZPosition, f.interpolBox_.iXStartUpDown, f.interpolBox_.iXEndUpDown,
            f.interpolBox_.iZStartUpDown, f.interpolBox_.iZEndUpDown, f.interpolBox_.iYStartUpDown,
            f.interpolBox_.iYEndUpDown,
            // The model's files.
            f.toolBar_.OpenToolButton, f.toolBar_.SaveToolButton, f.toolBar_.Delete3DToolButton,
            f.toolBar_.LayerCutInterpolToolButton,
            // What rebuilds the faces from the columns: the boundaries, the
            // cross sections, the show list and the palettes.
            f.boundaries_.TBYZViewPosition, f.boundaries_.TBXYViewPosition, f.boundaries_.TBXZViewPosition,
            f.boundaries_.iXStartViewUpDown, f.boundaries_.iXEndViewUpDown, f.boundaries_.iZStartViewUpDown,
            f.boundaries_.iZEndViewUpDown, f.boundaries_.iYStartViewUpDown, f.boundaries_.iYEndViewUpDown,
            f.crossSections_.ch3plane, f.crossSections_.TBYZ3ViewPosition, f.crossSections_.TBXY3ViewPosition,
            f.crossSections_.TBXZ3ViewPosition, f.crossSections_.iXStart3ViewUpDown,
            f.crossSections_.iZStart3ViewUpDown, f.crossSections_.iYStart3ViewUpDown, f.crossSections_.chYZ3visible,
            f.crossSections_.chXY3visible, f.crossSections_.chXZ3visible, f.showLists_.clbShow, f.pages_.PalTabSheet};
  }
  Tgl3DForm& form_;
  bool owns_;
  std::vector<bool> enabled_;
};

// ---- handlers ----------------------------------------------------------------------------------

void Tgl3DForm::CreateInterpolationControls() {
  interpolation_.REdit->OnChangeFinish = [this](TObject* Sender) { REditChangeFinish(Sender); };
  interpolation_.RvDigitEdit->OnChangeFinish = [this](TObject* Sender) { RvDigitEditChangeFinish(Sender); };
  interpolation_.btnRunInterpol->OnClick = [this](TObject* Sender) { btnRunInterpolClick(Sender); };
  progress_.lbPercent->OnClick = [this](TObject* Sender) { lbPercentClick(Sender); };
  interpolation_.ch3DMigration->OnClick = [this](TObject*) {
    run_.ModeInterpolation = interpolation_.ch3DMigration->Checked() ? miMigration3Dtime : miTurboInterpolation;
  };
}

void Tgl3DForm::TakeRadii(bool estimate) {
  run_.Rfn = static_cast<float>(interpolation_.REdit->ValueReal());
  if (run_.iFnInterpol >= 0) {
    run_.RfnLocalX = run_.Rfn * frame_.KxCube;
    run_.RfnVertLocal = run_.Rvfn * frame_.KyCube;
    run_.RfnLocalZ = run_.Rfn * frame_.KzCube;
    run_.RfnLocal = std::sqrt(run_.RfnLocalX * run_.RfnLocalX + run_.RfnLocalZ * run_.RfnLocalZ) / 2;
  }
  if (estimate) CountPointsFromRadius();
}

void Tgl3DForm::REditChangeFinish(TObject* Sender) {
  QuerySaveChanged3DModel(interpolation_.REdit);
  TakeRadii(Sender == interpolation_.REdit);
}

void Tgl3DForm::RvDigitEditChangeFinish(TObject*) {
  QuerySaveChanged3DModel(interpolation_.RvDigitEdit);
  run_.Rvfn = static_cast<float>(interpolation_.RvDigitEdit->ValueReal());
  TakeRadii(false);
}

void Tgl3DForm::CountPointsFromRadius() {
  if (model_.arProfile.empty()) return;
  // Pixels a metre of the ground, whatever the scene's scale: the same
  // survey in a longer or a deeper box wants the same points.
  const TPixelsPerMetre first = PixelsPerMetreOf(*model_.arProfile.front());
  const int64_t n = Round(static_cast<long double>(run_.Rfn) * first.Along * run_.Rvfn * first.Down);
  run_.CountNearPnt = static_cast<int32_t>(std::clamp<int64_t>(n, 40, 400));
}

namespace {

// What the radius check asks of one profile's radii R and Rv (m) with N
// points wanted near a voxel: a column midway between two traces, a voxel
// midway between two rows, find none of them; an ellipsoid holding fewer
// than a tenth of the wanted points leaves every voxel without data. When
// they are too small, the radii that do: at least a trace step, a row step,
// and a vertical radius whose ellipsoid holds that tenth.
struct TRadiiCheck {
  TPixelsPerMetre Pixels;
  bool TooSmall = false;
  double R = 0, Rv = 0;
};

TRadiiCheck CheckRadii(const T3DProfile& profile, double R, double Rv, int32_t N) {
  constexpr double kPi = 3.14159265358979323846;
  TRadiiCheck c;
  const TPixelsPerMetre& p = c.Pixels = PixelsPerMetreOf(profile);
  if (!(p.Along > 0) || !(p.Down > 0)) return c;
  const double tenth = 0.1 * std::max(N, 1);
  c.TooSmall = R <= p.TraceStep / 2 || Rv <= p.RowStep / 2 || kPi * R * Rv * p.Along * p.Down <= tenth;
  if (!c.TooSmall) return c;
  c.R = std::max(R, p.TraceStep);
  c.Rv = std::max({Rv, p.RowStep, tenth / (kPi * c.R * p.Along * p.Down)});
  return c;
}

// The smallest multiple of step at or above value (a value a rounding away
// from a whole step is that step).
long double StepAtOrAbove(long double value, long double step) {
  if (!(step > 0)) return value;
  const long double n = value / step, whole = std::nearbyint(n);
  return (std::fabs(n - whole) < 1e-6L ? whole : std::ceil(n)) * step;
}

}  // namespace

QStringList Tgl3DForm::RadiiTooSmall() const {
  QStringList problems;
  if (run_.ModeInterpolation == miMigration3Dtime) return problems;
  const auto metres = [](double v) { return FloatToStrF(v, ffFixed, 15, 3); };
  for (const auto& profile : model_.arProfile) {
    const TRadiiCheck c = CheckRadii(*profile, run_.Rfn, run_.Rvfn, run_.CountNearPnt);
    if (!c.TooSmall) continue;
    problems << Format(
        LoadResString(S3DRadiusTooSmallFor),
        {profile->ProjectProfile ? ExtractFileName(profile->ProjectProfile->Settings()->GetFileName()) : QString(),
         metres(c.Pixels.TraceStep), metres(c.Pixels.RowStep), metres(c.R), metres(c.Rv)});
  }
  return problems;
}

void Tgl3DForm::RaiseRadiiToTheirCheck() {
  TDigitEdit& rEdit = *interpolation_.REdit;
  TDigitEdit& rvEdit = *interpolation_.RvDigitEdit;
  // Each raise may raise the points wanted too (the estimate follows the
  // radii): a few rounds settle it, or the edits reach their ends.
  for (int round = 0; round < 32; ++round) {
    long double R = run_.Rfn, Rv = run_.Rvfn;
    bool tooSmall = false;
    for (const auto& profile : model_.arProfile) {
      const TRadiiCheck c = CheckRadii(*profile, run_.Rfn, run_.Rvfn, run_.CountNearPnt);
      if (!c.TooSmall) continue;
      tooSmall = true;
      R = std::max<long double>(R, c.R);
      Rv = std::max<long double>(Rv, c.Rv);
    }
    if (!tooSmall) return;
    // On the edits' own steps and within their ranges; a radius the check
    // holds at its very limit takes one step more.
    R = std::min(StepAtOrAbove(R, rEdit.Step()), rEdit.MaxVal());
    Rv = std::min(StepAtOrAbove(Rv, rvEdit.Step()), rvEdit.MaxVal());
    const auto same = [](long double edit, float field) { return static_cast<float>(edit) == field; };
    if (same(R, run_.Rfn) && same(Rv, run_.Rvfn)) {
      if (Rv + rvEdit.Step() <= rvEdit.MaxVal())
        Rv += rvEdit.Step();
      else if (R + rEdit.Step() <= rEdit.MaxVal())
        R += rEdit.Step();
      else
        return;
    }
    rEdit.SetValueReal(R);
    rvEdit.SetValueReal(Rv);
    run_.Rvfn = static_cast<float>(rvEdit.ValueReal());
    TakeRadii(true);
  }
}

void Tgl3DForm::lbPercentClick(TObject*) { run_.isBreakInterpol = true; }

void Tgl3DForm::btnRunInterpolClick(TObject*) {
  // Without a profile's data a run would only fill the box with one grey.
  if (ProfilesWithTraces() == 0) {
    ShowMessage(LoadResString(S3DNoProfileToInterpolate));
    return;
  }
  run_.ModeInterpolation = interpolation_.ch3DMigration->Checked() ? miMigration3Dtime : miTurboInterpolation;
  // Radii too small for the profiles' traces and samples leave the volume
  // without their data: the user hears so before the run and may stop.
  TakeRadii(false);
  const QStringList tooSmall = RadiiTooSmall();
  if (!tooSmall.isEmpty() &&
      MessageDlg(LoadResString(S3DRadiusTooSmall) + QStringLiteral("\r\n") + tooSmall.join(QStringLiteral("\r\n")) +
                     QStringLiteral("\r\n") + LoadResString(S3DRadiusStartAnyway),
                 mtWarning, mbYesNo, 0) != mrYes)
    return;
  RunInterpolation();
}

void Tgl3DForm::StopInterpolationWorkers() {
  if (!interpolRunning_) return;
  run_.isBreakInterpol = true;
  if (runShared_) runShared_->Abort.store(true);
  for (auto& worker : run_.ProcTread) worker.reset();
}

// ---- the run -----------------------------------------------------------------------------------

void Tgl3DForm::RunInterpolation() {
  if (interpolRunning_) return;
  TInterpolationRunScope running(*this);
  const auto hideControls = [this] {
    progress_.AbortCalculateBtn->SetVisible(false);
    progress_.ProgressBar->SetVisible(false);
    progress_.Panel3->SetVisible(false);
  };
  const auto cancel = [&] {
    run_.isBreakInterpol = false;
    progress_.lbPercent->SetCaption(LoadResString(SStatusCancel));
    hideControls();
  };
  const auto lowRam = [&] {
    progress_.lbPercent->SetCaption(LoadResString(SStatusLowRam));
    hideControls();
  };

  // 1. Controls, frame, weights, grid.
  ClearRunStatus();
  progress_.Panel3->SetVisible(true);
  progress_.AbortCalculateBtn->SetVisible(true);
  progress_.lbPercent->SetVisible(true);
  Application->ProcessMessages();
  GetKxyz();
  const auto started = std::chrono::steady_clock::now();
  if (run_.FnArray.size() < FnArraySize) run_.FnArray.assign(FnArraySize, 0.0f);
  BuildWeightTable(run_.FnArray.data());
  run_.isBreakInterpol = false;
  if (!SetupInterpolationGrid()) {
    RefuseTooLargeGrid();
    cancel();
    return;
  }
  if (!run_.isBreakInterpol) run_.FastInterpolation = true;

  // 2. The profiles' point arrays, when those of these profiles are not made
  // yet; without the memory for them the run reads the pictures.
  if (!model_.flSaveProfileCoord) {
    ResetCalcProgress(static_cast<int64_t>(model_.arProfile.size()));
    long double pictureBytes = 0;
    for (const auto& profile : model_.arProfile)
      pictureBytes += static_cast<long double>(PointRowsOf(*profile)) * PictureWidthOf(*profile) * 16;
    const int64_t needed = Round(pictureBytes / 1048576) +
                           Round(static_cast<long double>(grid_.CountY) * grid_.CountX * grid_.CountZ / 1048576) + 200;
    if (model_.MemoryStatus->FreePhysicalMB() < needed) {
      ShowStatusFor(*progress_.lbPercent, LoadResString(SStatusLowRam), 500);
      ShowStatusFor(*progress_.lbPercent, LoadResString(SStatusRunSlow), 500);
      run_.FastInterpolation = false;
      model_.flSaveProfileCoord = false;
    }
    for (const auto& profile : model_.arProfile) {
      BuildProfilePoints(*profile, run_.FastInterpolation);
      StepCalcProgress();
      ShowCalcProgress();
    }
    progress_.lbPercent->SetCaption(QStringLiteral("100%"));
    if (run_.FastInterpolation) model_.flSaveProfileCoord = true;
  }

  // 3-4. The column map.
  ResetCalcProgress(0);
  if (!model_.D3Interpol) model_.D3Interpol = std::make_unique<T3DInterpol>(*model_.VolumeAllocator);
  model_.D3Interpol->FreePnt();
  if (!MapFitsMemory()) {
    cancel();
    return;
  }
  if (!model_.D3Interpol->createiMap(grid_.CountX, grid_.CountZ)) {
    lowRam();
    return;
  }
  CalculateiMap();

  // 5. The memory gate, over what the run will hold at its peak: the
  // columns, their references, the smoothing pass's copy, the profiles'
  // tables and the workers' own buffers, as many as run at once (never less
  // than the model file's figure).
  const int64_t available = AvailableMemoryMB(*model_.MemoryStatus, RunMemoryLimitMB(*model_.MemoryStatus));
  int64_t profileBytes = 0;
  for (const auto& profile : model_.arProfile)
    profileBytes += WorkerProfileBytes(*profile, run_.FastInterpolation, run_.ModeInterpolation == miMigration3Dtime);
  const int64_t workerBytes =
      int64_t{RunningWorkers(run_.NumberOfProcessors)} * TVoxelKernels::FixedBytes(model_.arProfile.size());
  const int64_t necessary = std::max(NecessaryRamMB(grid_), RunPeakMB(grid_, profileBytes, workerBytes));
  if (necessary > available) {
    ShowMessage(Format(LoadResString(SVolumeInsufficientMemory), {IntToStr(available), IntToStr(necessary)}));
    model_.D3Interpol->FreePnt();
    cancel();
    return;
  }

  // 6. The radius, the columns.
  TakeRadii(false);
  if (!model_.D3Interpol->createiPnt(grid_.CountY)) {
    lowRam();
    return;
  }

  // 7. What the workers read.
  std::vector<TInterpolProfile> profiles;
  profiles.reserve(model_.arProfile.size());
  for (const auto& profile : model_.arProfile) profiles.push_back(InterpolProfileOf(*profile, run_.FastInterpolation));
  const TVector3f start = SceneToAbsolute(grid_.iXStart, grid_.iYStart, grid_.iZStart);
  run_.arDownStopMigration.clear();
  if (run_.ModeInterpolation == miMigration3Dtime)
    for (TInterpolProfile& p : profiles) {
      run_.arDownStopMigration.push_back(p.DownStop = MigrationStopRow(p, start.Y));
      p.TakeMigrationTables();
    }
  else
    for (TInterpolProfile& p : profiles) p.TakeTraceColumns();
  TInterpolJob job;
  job.CountX = grid_.CountX, job.CountY = grid_.CountY, job.CountZ = grid_.CountZ;
  job.dStepXa = grid_.dStepXa, job.dStepYa = grid_.dStepYa, job.dStepZa = grid_.dStepZa;
  job.a1s = start.X, job.a2s = start.Y, job.a3s = start.Z;
  job.R = run_.Rfn, job.Rv = run_.Rvfn, job.N = std::max(run_.CountNearPnt, 1);
  job.Mode = run_.ModeInterpolation;
  job.SearchRadius = run_.ModeInterpolation == miMigration3Dtime ? model_.MaxDepth + model_.MaxNullShift : run_.Rfn;
  job.d_XSmooth = run_.d_XSmooth, job.d_YSmooth = run_.d_YSmooth, job.d_ZSmooth = run_.d_ZSmooth;
  job.FnArray = run_.FnArray.data();
  job.Profiles = &profiles;
  job.Index = run_.ProfileIndex.get();
  job.Shapes = &run_.ProfileShapes;
  job.Volume = model_.D3Interpol.get();
  job.StepProgress = [this] { StepCalcProgress(); };

  // 8-9. The workers, then the smoothing pass over a copy of their result.
  run_.MaxOutColor = 0, run_.MinOutColor = 255, run_.MaxInColor = 0, run_.MinInColor = 255;
  const auto runWorkers = [&] {
    // The pass counts from 0, not from where the step before left the bar.
    ResetCalcProgress(int64_t{grid_.CountX} * grid_.CountZ);
    ShowCalcProgress();
    TInterpolShared shared;
    shared.Abort.store(run_.isBreakInterpol);
    job.Shared = &shared;
    runShared_ = &shared;
    int polls = 0;
    RunCalcThreads(job, run_.NumberOfProcessors, run_.ProcTread, [&] {
      Application->ProcessMessages();
      if (run_.isBreakInterpol) shared.Abort.store(true);
      if (++polls % 5 == 0) ShowCalcProgress();
    });
    runShared_ = nullptr;
    grid_.AreaCountAmp = shared.AreaCountAmp;
    run_.MaxInColor = std::max(run_.MaxInColor, shared.MaxInColor);
    run_.MinInColor = std::min(run_.MinInColor, shared.MinInColor);
    run_.MaxOutColor = std::max(run_.MaxOutColor, shared.MaxOutColor);
    run_.MinOutColor = std::min(run_.MinOutColor, shared.MinOutColor);
    if (shared.Abort.load()) run_.isBreakInterpol = true;
  };
  runWorkers();
  if (!run_.isBreakInterpol) {
    const TModeInterpolation mode = run_.ModeInterpolation;
    TVolumeCopy before;
    before.Take(*model_.D3Interpol);
    job.Before = &before;
    job.Mode = run_.ModeInterpolation = miInterpolationGrid;
    runWorkers();
    run_.ModeInterpolation = mode;
  }

  // 10. The end of the run: an abort keeps what was made as it is.
  StepCalcProgress();
  Application->ProcessMessages();
  ShowCalcProgress();
  if (run_.isBreakInterpol) {
    Pause(1000);
    progress_.lbPercent->SetCaption(LoadResString(SStatusCancel));
  } else {
    // The volume is new from here on: whatever runs meanwhile sees a changed
    // model.
    model_.isChange = true;
    const TContrastFactors k = ContrastFactors(run_.MaxInColor, run_.MinInColor, run_.MaxOutColor, run_.MinOutColor);
    if (k.E != 1 || k.F != 1) {
      progress_.lbPercent->SetCaption(QStringLiteral("99.50%"));
      StretchVolume(*model_.D3Interpol, k, grid_.AreaCountAmp, [this] {
        Application->ProcessMessages();
        return !run_.isBreakInterpol;
      });
    }
    // Nothing is left to abort.
    progress_.AbortCalculateBtn->SetVisible(false);
    running.ColumnsDone();
    CheckAllFacePlanes();
    RebuildVolumeFaces();
    faces_.flRepaintInterpolBMP = true;
    running.EnableAfterRun(toolBar_.SaveToolButton);
    running.EnableAfterRun(toolBar_.LayerCutInterpolToolButton);
    showLists_.clbShow->SetChecked(siInterpolation, true);
    progress_.ProgressBar->SetPosition(progress_.ProgressBar->Max());
    progress_.ProgressBar->SetVisible(true);
    Application->ProcessMessages();
    progress_.lbPercent->SetCaption(ElapsedText(std::chrono::steady_clock::now() - started));
    ShowRunFinished(std::chrono::steady_clock::now() - started);
    for (int i = 0; i < 8; ++i) {
      Pause(300);
      Application->ProcessMessages();
    }
    showLists_.clbShow->SetChecked(siProfiles, false);
    showLists_.clbShow->SetChecked(siInterpolation, true);
    ApplyShowOptions();
  }

  // 11. Controls hidden; the view of a finished volume.
  hideControls();
  if (run_.isBreakInterpol) {
    run_.isBreakInterpol = false;
  } else {
    pages_.PageControl1->SetActivePageIndex(1);
    ApplyIsometricView();
    ShowVolumeExtentInBoundaries();
    SwitchThreePlaneMode(view_.Visible3plane);
  }
}
