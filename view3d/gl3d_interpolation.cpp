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

// The traces that have a place on the plan: every one of a straight
// profile; of a GPS profile those its track places (the track ends with the
// fixes: traces past its end have no position and give no points).
int32_t PlacedTracesOf(const T3DProfile& profile, int32_t width) {
  if (!profile.isGPS) return width;
  if (!profile.ProjectProfile) return 0;
  int32_t placed = 0;
  double x = 0, y = 0;
  while (placed < width && profile.ProjectProfile->GetXYcoordAtTraceGPS(placed, x, y)) ++placed;
  return placed;
}

// The plan point of every trace, as the profile gives it (a GPS trace
// without a position keeps the one before it).
void TracePoints(const T3DProfile& profile, int32_t width, std::vector<float>& xa, std::vector<float>& za) {
  xa.resize(static_cast<size_t>(width));
  za.resize(static_cast<size_t>(width));
  float x = profile.Xa1, z = profile.Za1;
  for (int32_t t = 0; t < width; ++t) {
    profile.AbsoluteCoordBMP_XZInAbsolute(t, x, z);
    xa[static_cast<size_t>(t)] = x;
    za[static_cast<size_t>(t)] = z;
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
  const int32_t width = PlacedTracesOf(profile, PictureWidthOf(profile));
  if (width < 2) return p;
  std::vector<float> xa, za;
  TracePoints(profile, width, xa, za);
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
  const int32_t rows = PointRowsOf(profile), width = PlacedTracesOf(profile, PictureWidthOf(profile));
  if (width <= 0) return;
  const int32_t pixel = PixelBytesOf(profile);
  std::vector<float> xa, za;
  TracePoints(profile, width, xa, za);
  const std::vector<float> heights = RowHeights(profile, rows);
  for (int32_t r = 0; r < rows; ++r) {
    profile.CntAr[static_cast<size_t>(r)] = width;
    if (!withPoints) continue;
    auto points = std::make_unique<T3DProfilePoint[]>(static_cast<size_t>(width));
    const uint8_t* line = profile.BMP_ScanLine[static_cast<size_t>(r)];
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
  p.Width = PlacedTracesOf(profile, PictureWidthOf(profile));
  p.Rows = p.Width > 0 ? PointRowsOf(profile) : 0;
  if (withPoints && p.Rows > 0 && profile.PntAr[0]) {
    p.Points = profile.PntAr.data();
  } else if (p.Rows > 0) {
    p.RowY = RowHeights(profile, p.Rows);
    TracePoints(profile, p.Width, p.TraceXa, p.TraceZa);
    p.Scan.assign(profile.BMP_ScanLine.begin(), profile.BMP_ScanLine.begin() + p.Rows);
    p.PixelBytes = PixelBytesOf(profile);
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
class TInterpolationRunScope {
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
            f.btnRunInterpol, f.dStepXEdit, f.dStepYEdit, f.dStepZEdit, f.REdit, f.RvDigitEdit, f.ch3DMigration,
            f.TBYZPosition, f.TBXYPosition, f.TBXZPosition, f.iXStartUpDown, f.iXEndUpDown, f.iZStartUpDown,
            f.iZEndUpDown, f.iYStartUpDown, f.iYEndUpDown,
            // The model's files.
            f.OpenToolButton, f.SaveToolButton, f.Delete3DToolButton, f.LayerCutInterpolToolButton,
            // What rebuilds the faces from the columns: the boundaries, the
            // cross sections, the show list and the palettes.
            f.TBYZViewPosition, f.TBXYViewPosition, f.TBXZViewPosition, f.iXStartViewUpDown, f.iXEndViewUpDown,
            f.iZStartViewUpDown, f.iZEndViewUpDown, f.iYStartViewUpDown, f.iYEndViewUpDown, f.ch3plane,
            f.TBYZ3ViewPosition, f.TBXY3ViewPosition, f.TBXZ3ViewPosition, f.iXStart3ViewUpDown,
            f.iZStart3ViewUpDown, f.iYStart3ViewUpDown, f.chYZ3visible, f.chXY3visible, f.chXZ3visible, f.clbShow,
            f.PalTabSheet};
  }
  Tgl3DForm& form_;
  bool owns_;
  std::vector<bool> enabled_;
};

// ---- handlers ----------------------------------------------------------------------------------

void Tgl3DForm::CreateInterpolationControls() {
  REdit->OnChangeFinish = [this](TObject* Sender) { REditChangeFinish(Sender); };
  RvDigitEdit->OnChangeFinish = [this](TObject* Sender) { RvDigitEditChangeFinish(Sender); };
  btnRunInterpol->OnClick = [this](TObject* Sender) { btnRunInterpolClick(Sender); };
  lbPercent->OnClick = [this](TObject* Sender) { lbPercentClick(Sender); };
  ch3DMigration->OnClick = [this](TObject*) {
    ModeInterpolation = ch3DMigration->Checked() ? miMigration3Dtime : miTurboInterpolation;
  };
}

void Tgl3DForm::TakeRadii(bool estimate) {
  Rfn = static_cast<float>(REdit->ValueReal());
  if (iFnInterpol >= 0) {
    RfnLocalX = Rfn * KxCube;
    RfnVertLocal = Rvfn * KyCube;
    RfnLocalZ = Rfn * KzCube;
    RfnLocal = std::sqrt(RfnLocalX * RfnLocalX + RfnLocalZ * RfnLocalZ) / 2;
  }
  if (estimate) CountPointsFromRadius();
}

void Tgl3DForm::REditChangeFinish(TObject* Sender) {
  QuerySaveChanged3DModel(REdit);
  TakeRadii(Sender == REdit);
}

void Tgl3DForm::RvDigitEditChangeFinish(TObject*) {
  QuerySaveChanged3DModel(RvDigitEdit);
  Rvfn = static_cast<float>(RvDigitEdit->ValueReal());
  TakeRadii(false);
}

void Tgl3DForm::CountPointsFromRadius() {
  if (arProfile.empty()) return;
  // Pixels a metre of the ground, whatever the scene's scale: the same
  // survey in a longer or a deeper box wants the same points.
  const TPixelsPerMetre first = PixelsPerMetreOf(*arProfile.front());
  const int64_t n = Round(static_cast<long double>(Rfn) * first.Along * Rvfn * first.Down);
  CountNearPnt = static_cast<int32_t>(std::clamp<int64_t>(n, 40, 400));
}

QStringList Tgl3DForm::RadiiTooSmall() const {
  QStringList problems;
  if (ModeInterpolation == miMigration3Dtime) return problems;
  const auto metres = [](double v) { return FloatToStrF(v, ffFixed, 15, 3); };
  for (const auto& profile : arProfile) {
    const TPixelsPerMetre p = PixelsPerMetreOf(*profile);
    if (!(p.Along > 0) || !(p.Down > 0)) continue;
    // A column midway between two traces, a voxel midway between two rows,
    // find none of them; an ellipsoid holding fewer than a tenth of the
    // wanted points leaves every voxel without data.
    const double holds = 3.14159265358979323846 * Rfn * Rvfn * p.Along * p.Down;
    if (Rfn <= p.TraceStep / 2 || Rvfn <= p.RowStep / 2 || holds <= 0.1 * std::max(CountNearPnt, 1)) {
      const double R = std::max<double>(Rfn, p.TraceStep), Rv = std::max<double>(Rvfn, p.RowStep);
      problems << Format(LoadResString(S3DRadiusTooSmallFor),
                         {profile->ProjectProfile ? ExtractFileName(profile->ProjectProfile->Settings()->GetFileName())
                                                  : QString(),
                          metres(p.TraceStep), metres(p.RowStep), metres(R),
                          metres(std::max(Rv, 0.1 * std::max(CountNearPnt, 1) / (3.14159265358979323846 * R * p.Along * p.Down)))});
    }
  }
  return problems;
}

void Tgl3DForm::lbPercentClick(TObject*) { isBreakInterpol = true; }

void Tgl3DForm::btnRunInterpolClick(TObject*) {
  ModeInterpolation = ch3DMigration->Checked() ? miMigration3Dtime : miTurboInterpolation;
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
  isBreakInterpol = true;
  if (runShared_) runShared_->Abort.store(true);
  for (auto& worker : ProcTread) worker.reset();
}

// ---- the run -----------------------------------------------------------------------------------

void Tgl3DForm::RunInterpolation() {
  if (interpolRunning_) return;
  TInterpolationRunScope running(*this);
  const auto hideControls = [this] {
    AbortCalculateBtn->SetVisible(false);
    ProgressBar->SetVisible(false);
    Panel3->SetVisible(false);
  };
  const auto cancel = [&] {
    isBreakInterpol = false;
    lbPercent->SetCaption(LoadResString(SStatusCancel));
    hideControls();
  };
  const auto lowRam = [&] {
    lbPercent->SetCaption(LoadResString(SStatusLowRam));
    hideControls();
  };

  // 1. Controls, frame, weights, grid.
  ClearRunStatus();
  Panel3->SetVisible(true);
  AbortCalculateBtn->SetVisible(true);
  lbPercent->SetVisible(true);
  Application->ProcessMessages();
  GetKxyz();
  const auto started = std::chrono::steady_clock::now();
  if (FnArray.size() < FnArraySize) FnArray.assign(FnArraySize, 0.0f);
  BuildWeightTable(FnArray.data());
  isBreakInterpol = false;
  if (!SetupInterpolationGrid()) {
    RefuseTooLargeGrid();
    cancel();
    return;
  }
  if (!isBreakInterpol) FastInterpolation = true;

  // 2. The profiles' point arrays, when those of these profiles are not made
  // yet; without the memory for them the run reads the pictures.
  if (!flSaveProfileCoord) {
    ResetCalcProgress(static_cast<int64_t>(arProfile.size()));
    long double pictureBytes = 0;
    for (const auto& profile : arProfile)
      pictureBytes += static_cast<long double>(PointRowsOf(*profile)) * PictureWidthOf(*profile) * 16;
    const int64_t needed = Round(pictureBytes / 1048576) +
                           Round(static_cast<long double>(CountY) * CountX * CountZ / 1048576) + 200;
    if (MemoryStatus->FreePhysicalMB() < needed) {
      ShowStatusFor(*lbPercent, LoadResString(SStatusLowRam), 500);
      ShowStatusFor(*lbPercent, LoadResString(SStatusRunSlow), 500);
      FastInterpolation = false;
      flSaveProfileCoord = false;
    }
    for (const auto& profile : arProfile) {
      BuildProfilePoints(*profile, FastInterpolation);
      StepCalcProgress();
      ShowCalcProgress();
    }
    lbPercent->SetCaption(QStringLiteral("100%"));
    if (FastInterpolation) flSaveProfileCoord = true;
  }

  // 3-4. The column map.
  ResetCalcProgress(0);
  if (!D3Interpol) D3Interpol = std::make_unique<T3DInterpol>(*VolumeAllocator);
  D3Interpol->FreePnt();
  if (!MapFitsMemory()) {
    cancel();
    return;
  }
  if (!D3Interpol->createiMap(CountX, CountZ)) {
    lowRam();
    return;
  }
  CalculateiMap();

  // 5. The memory gate, over what the run will hold at its peak: the
  // columns, their references, the smoothing pass's copy and the profiles'
  // tables (never less than the model file's figure).
  const int64_t available = AvailableMemoryMB(*MemoryStatus, RunMemoryLimitMB(*MemoryStatus));
  int64_t profileBytes = 0;
  for (const auto& profile : arProfile)
    profileBytes += WorkerProfileBytes(*profile, FastInterpolation, ModeInterpolation == miMigration3Dtime);
  const int64_t necessary = std::max(NecessaryRamMB(*this), RunPeakMB(*this, profileBytes));
  if (necessary > available) {
    ShowMessage(Format(LoadResString(SVolumeInsufficientMemory), {IntToStr(available), IntToStr(necessary)}));
    D3Interpol->FreePnt();
    cancel();
    return;
  }

  // 6. The radius, the columns.
  TakeRadii(false);
  if (!D3Interpol->createiPnt(CountY)) {
    lowRam();
    return;
  }

  // 7. What the workers read.
  std::vector<TInterpolProfile> profiles;
  profiles.reserve(arProfile.size());
  for (const auto& profile : arProfile) profiles.push_back(InterpolProfileOf(*profile, FastInterpolation));
  const TVector3f start = SceneToAbsolute(iXStart, iYStart, iZStart);
  arDownStopMigration.clear();
  if (ModeInterpolation == miMigration3Dtime)
    for (TInterpolProfile& p : profiles) {
      arDownStopMigration.push_back(p.DownStop = MigrationStopRow(p, start.Y));
      p.TakeMigrationTables();
    }
  else
    for (TInterpolProfile& p : profiles) p.TakeTraceColumns();
  TInterpolJob job;
  job.CountX = CountX, job.CountY = CountY, job.CountZ = CountZ;
  job.dStepXa = dStepXa, job.dStepYa = dStepYa, job.dStepZa = dStepZa;
  job.a1s = start.X, job.a2s = start.Y, job.a3s = start.Z;
  job.R = Rfn, job.Rv = Rvfn, job.N = std::max(CountNearPnt, 1);
  job.Mode = ModeInterpolation;
  job.SearchRadius = ModeInterpolation == miMigration3Dtime ? MaxDepth + MaxNullShift : Rfn;
  job.d_XSmooth = d_XSmooth, job.d_YSmooth = d_YSmooth, job.d_ZSmooth = d_ZSmooth;
  job.FnArray = FnArray.data();
  job.Profiles = &profiles;
  job.Index = ProfileIndex.get();
  job.Shapes = &ProfileShapes;
  job.Volume = D3Interpol.get();
  job.StepProgress = [this] { StepCalcProgress(); };

  // 8-9. The workers, then the smoothing pass over a copy of their result.
  MaxOutColor = 0, MinOutColor = 255, MaxInColor = 0, MinInColor = 255;
  const auto runWorkers = [&] {
    // The pass counts from 0, not from where the step before left the bar.
    ResetCalcProgress(int64_t{CountX} * CountZ);
    ShowCalcProgress();
    TInterpolShared shared;
    shared.Abort.store(isBreakInterpol);
    job.Shared = &shared;
    runShared_ = &shared;
    int polls = 0;
    RunCalcThreads(job, NumberOfProcessors, ProcTread, [&] {
      Application->ProcessMessages();
      if (isBreakInterpol) shared.Abort.store(true);
      if (++polls % 5 == 0) ShowCalcProgress();
    });
    runShared_ = nullptr;
    AreaCountAmp = shared.AreaCountAmp;
    MaxInColor = std::max(MaxInColor, shared.MaxInColor);
    MinInColor = std::min(MinInColor, shared.MinInColor);
    MaxOutColor = std::max(MaxOutColor, shared.MaxOutColor);
    MinOutColor = std::min(MinOutColor, shared.MinOutColor);
    if (shared.Abort.load()) isBreakInterpol = true;
  };
  runWorkers();
  if (!isBreakInterpol) {
    const TModeInterpolation mode = ModeInterpolation;
    TVolumeCopy before;
    before.Take(*D3Interpol);
    job.Before = &before;
    job.Mode = ModeInterpolation = miInterpolationGrid;
    runWorkers();
    ModeInterpolation = mode;
  }

  // 10. The end of the run: an abort keeps what was made as it is.
  StepCalcProgress();
  Application->ProcessMessages();
  ShowCalcProgress();
  if (isBreakInterpol) {
    Pause(1000);
    lbPercent->SetCaption(LoadResString(SStatusCancel));
  } else {
    // The volume is new from here on: whatever runs meanwhile sees a changed
    // model.
    isChange = true;
    const TContrastFactors k = ContrastFactors(MaxInColor, MinInColor, MaxOutColor, MinOutColor);
    if (k.E != 1 || k.F != 1) {
      lbPercent->SetCaption(QStringLiteral("99.50%"));
      StretchVolume(*D3Interpol, k, AreaCountAmp, [this] {
        Application->ProcessMessages();
        return !isBreakInterpol;
      });
    }
    // Nothing is left to abort.
    AbortCalculateBtn->SetVisible(false);
    running.ColumnsDone();
    CheckAllFacePlanes();
    RebuildVolumeFaces();
    flRepaintInterpolBMP = true;
    running.EnableAfterRun(SaveToolButton);
    running.EnableAfterRun(LayerCutInterpolToolButton);
    clbShow->SetChecked(siInterpolation, true);
    ProgressBar->SetPosition(ProgressBar->Max());
    ProgressBar->SetVisible(true);
    Application->ProcessMessages();
    lbPercent->SetCaption(ElapsedText(std::chrono::steady_clock::now() - started));
    ShowRunFinished(std::chrono::steady_clock::now() - started);
    for (int i = 0; i < 8; ++i) {
      Pause(300);
      Application->ProcessMessages();
    }
    clbShow->SetChecked(siProfiles, false);
    clbShow->SetChecked(siInterpolation, true);
    ApplyShowOptions();
  }

  // 11. Controls hidden; the view of a finished volume.
  hideControls();
  if (isBreakInterpol) {
    isBreakInterpol = false;
  } else {
    PageControl1->SetActivePageIndex(1);
    ApplyIsometricView();
    ShowVolumeExtentInBoundaries();
    SwitchThreePlaneMode(Visible3plane);
  }
}
