/*
 * Reconstructs a model on a metric grid interpolated from a channel and shows it as an 8-bit image
 * while the channel's data pass on. A run in ProcessChannel and a parameter scan in
 * SearchXYProportional share one chain: SetGrid fixes the cell counts, BuildModel interpolates the
 * samples and builds the arcs, and Iterate sweeps the model. CountX, CountY and SinA are shared
 * state, so SetGrid and the angle must precede BuildModel, and PaintGrid uses the counts of the
 * latest grid. The dialog can close during the work, so it is looked up again at each use.
 */
#include "tools/imaging/grid_view_tool.h"

#include "platform/rtl/extended.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/channel_store.h"
#include "profiledata/pal_maker.h"
#include "profiledata/setting_data.h"
#include "tools/imaging/grid_view_form.h"
#include "tools/imaging/migration_run.h"
#include "tools/saved_copies.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace grid_view_tool {
// X/Y, spacing, MinAmpSect, SizeHyperbola, dH.
constexpr TReconstructionFields Defaults{6.6L, 0.2L, 120, 3, 0};
constexpr long double DefaultDecriseAmp = 0.9L;
// A run with fewer traces still passes its data on but builds no grid or model; the scan hands the
// same limit to ScanSavedInput.
constexpr int64_t MinTraces = 3;
// The arrival plot of a run is drawn with this X/Y, whatever the set's.
constexpr long double RunXYProportional = 2.0L;
// Decrease candidates of the scan: 60 .. 95 %.
constexpr int64_t FirstDecreaseCandidate = 12;
// The dialog previews the arcs of this grid column.
constexpr int32_t PreviewColumn = 10;
}  // namespace grid_view_tool

TGridViewTool::TGridViewTool(uint16_t w) : TSets(w, grid_view_tool::Defaults) {
  SetCaption(LoadResString(SGridViewCaption));
  AToolName = QString::fromUtf16(SGridViewToolName.english);
  AToolDscr = LoadResString(SGridViewDescription);
  AExecuting = true;
  typeOfPlugin = advanced;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("RealView_ICON1"), QStringLiteral("RealView_ICON2"));
  FillAllSets();
}

TGridViewTool::~TGridViewTool() = default;

TToolForm* TGridViewTool::CreateForm() { return TComponent::Create<TGridViewForm>(Application); }

// The cast also yields nullptr for a form of another class, so callers need to test just this one
// pointer.
TGridViewForm* TGridViewTool::LiveForm() const {
  return DialogLive() ? dynamic_cast<TGridViewForm*>(Form()) : nullptr;
}

void TGridViewTool::PreviewArcs(const TRealViewGeometry& arcs, const T2Dview& view) const {
  // Column 10 exists from 11 columns on; a narrower grid has nothing to preview.
  if (CountX <= grid_view_tool::PreviewColumn) return;
  TArcRows arc;
  for (int32_t y = 0; y < CountY; ++y) {
    // The preview processes messages: the dialog may have gone meanwhile.
    TGridViewForm* form = LiveForm();
    if (!form) return;
    // The width is tested before Arc fills the rows, so an arc beyond the limit is never expanded
    // here.
    if (arcs.HalfWidth(grid_view_tool::PreviewColumn, y) > RealViewMaxHalfWidth) return;
    arcs.Arc(grid_view_tool::PreviewColumn, y, arc);
    form->ShowArc(y, arc, view);
  }
}

void TGridViewTool::ToolInit() {
  // Each channel's starting values pass through the working fields: they are set for that channel,
  // then stored as its set. DecriseAmp is not part of a set and stays one value for all channels.
  for (int32_t channel = 0; channel < ToolChannels; ++channel) {
    InitReconstructionFields(*this, grid_view_tool::Defaults, GetViewByIndx(channel));
    DecriseAmp = grid_view_tool::DefaultDecriseAmp;
    SaveParamPlugin(channel);
  }
}

TGridViewSteps TGridViewTool::Steps(const T2Dview& view) const {
  TGridViewSteps s;
  s.StepRecept = StepRecept;
  s.iXStep = iXStep;
  s.iYStep = iYStep;
  // The difference of two depths cancels any constant offset in the depth scale and leaves metres
  // per sample.
  s.dz = view.SampleToDepth(1) - view.SampleToDepth(0);
  return s;
}

void TGridViewTool::PaintGrid(const TRealViewModel* model) {
  if (!BmpGrid) {
    BmpGrid = std::make_unique<TBitmap>();
    BmpGrid->SetPixelFormat(pf8bit);
    // The radargram window's palette, taken once.
    const T2Dview* view = RunView() ? RunView() : GetViewByIndx(0);
    if (IChannelWindow* window = view ? view->Window() : nullptr)
      if (TPalMaker* palette = window->PaletteControl()) palette->SetPal(BmpGrid.get());
  }
  // An empty vector stands for the zero model, which paints index 128 in each cell. Both choices
  // below are const lvalues, so the model's cells are bound by reference and not copied.
  static const std::vector<int32_t> none;
  PaintGridPixels(model ? model->Bm : none, CountX, CountY, Kontrast, *BmpGrid);
}

void TGridViewTool::PaintOffsetArrivals(const T2Dview& view, long double xy) {
  // The trace count is 64-bit and AntenCount 32-bit, so it is limited before the cast; a negative
  // count becomes 0.
  AntenCount = static_cast<int32_t>(std::clamp<int64_t>(view.NumTraces(), 0, std::numeric_limits<int32_t>::max()));
  arAnten = OffsetArrivals(AntenCount, xy, StepRecept, DistanceRecept);
  const TSettingData* settings = view.Settings();
  // Cleared before the settings are tested, so a channel without settings shows no points left
  // from an earlier one. arAnten is already filled by then, as it needs no settings.
  ArrivalPlot.clear();
  if (!settings) return;
  const int longTrace = settings->GetLongTrace();
  ArrivalPlot = ArrivalPoints(arAnten, xy, StepRecept, DistanceRecept, settings->GetSpeedLight(),
                              settings->GetSpanWidth(), longTrace, settings->SampleToTime(longTrace));
}

void TGridViewTool::SetGrid(const T2Dview& view, int64_t traces, int longTrace) {
  // With 200 traces, StepRecept and iXStep 0.05 the grid has 200 columns; with 512 samples, dz
  // 0.01 and iYStep 0.0075 it has round(5.12 / 0.0075) = 683 rows. Both sides are tested against
  // the 32-bit limit before they are multiplied, so the 64-bit product cannot overflow.
  const TGridViewSize size = GridViewSize(traces, longTrace, Steps(view));
  // The grid steps come from the dialog, which does not bound the cell count:
  // the cells alone must fit before anything is allocated.
  if (size.X > std::numeric_limits<int32_t>::max() || size.Y > std::numeric_limits<int32_t>::max() ||
      size.Cells() > std::numeric_limits<int32_t>::max() ||
      static_cast<uint64_t>(size.Cells()) * TRealViewModel::CellBytes > MemoryCap)
    throw ERealViewMemory();
  // The members change only after the checks, so a refused grid leaves the previous counts in
  // place. The product CountAB fits 32 bits because Cells() was tested above.
  iXCount = static_cast<int32_t>(size.X);
  iYCount = static_cast<int32_t>(size.Y);
  CountX = iXCount;
  CountY = iYCount;
  CountAB = CountX * CountY;
}

void TGridViewTool::BuildModel(const int32_t* in, int64_t traces, int longTrace, const T2Dview& view,
                               TRealViewModel& model) {
  // One set of steps serves both the interpolation and the arcs; different steps would put a
  // cell's value and its arc at different positions.
  const TGridViewSteps steps = Steps(view);
  const std::vector<int32_t> measured = InterpolateGrid(in, traces, longTrace, CountX, CountY, steps);
  const TGridViewArcs arcs(steps, DistanceRecept, dH, SinA, DecriseAmp, CountY);
  PreviewArcs(arcs, view);
  model.Build(measured.data(), CountX, CountY, arcs, MemoryCap, TWorkerPool::Instance().ThreadCount());
}

int64_t TGridViewTool::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                      TRunYield& yield) {
  // The channel's data pass through; the model is only shown.
  const int64_t done = TSets::ProcessChannel(in, out, traces, longTrace, yield);
  // These tests come after the pass-through, so a channel that cannot be modelled still delivers
  // its output.
  if (traces < grid_view_tool::MinTraces || !RunView() || longTrace <= 0) return done;
  if (!std::isfinite(DistanceRecept) || !std::isfinite(DecriseAmp)) return done;

  SetGrid(*RunView(), traces, longTrace);
  // The plot is drawn with X/Y 2; the set's X/Y stays the tool's.
  PaintOffsetArrivals(*RunView(), grid_view_tool::RunXYProportional);
  if (TGridViewForm* form = LiveForm()) form->PaintOffsetArrivals(*RunView(), grid_view_tool::RunXYProportional);
  StartCalculationLog(CountX, CountY);
  // Alpha follows from MinAmpSect and SinA from Alpha; both must be current before BuildModel,
  // which hands SinA to the arcs.
  Alpha = RealViewAlpha(MinAmpSect);
  SinA = RealViewSinA(Alpha);
  TRealViewModel model;
  BuildModel(in, traces, longTrace, *RunView(), model);
  Log(QStringLiteral("Begin calculation"));
  const int completed = Iterate(model, SizeHyperbola, RunChannel(), SizeHyperbola - 1, [&](int32_t n) {
    PaintGrid(&model);
    Log(RealViewResidualLine(QString::number(n), model), true);
    ShowChannelInDialog(RunChannel());
  });
  // Without a completed sweep the callback has painted nothing, so the zero model replaces the
  // image of an earlier run.
  if (completed == 0) PaintGrid(nullptr);
  Log(QStringLiteral("End calculation"));
  // The count comes from the pass-through alone; stopping the sweeps early does not change it.
  return done;
}

void TGridViewTool::SearchXYProportional() {
  // A run uses the same grid counts and working parameters, so a scan must not start inside one.
  if (runing) return;
  // A flag left set by an earlier stop would end the scan after its first candidate.
  BreakExecute = false;
  ScanSavedInput(
      grid_view_tool::MinTraces, [this] { return std::isfinite(DistanceRecept); },
      [this](T2Dview& view, const int32_t* input, int64_t traces, int longTrace) {
        SetGrid(view, traces, longTrace);
        StartCalculationLog(CountX, CountY);
        const TRealViewScanRange range = RealViewScanRange(
            TypePodbor, {XYProportional, DistanceRecept, DecriseAmp, dH, 0}, grid_view_tool::FirstDecreaseCandidate);
        for (int64_t k = range.from; k <= range.to; ++k) {
          // The candidate is written back to the working fields because BuildModel reads them
          // there. Alpha is derived from MinAmpSect anew each time, so angle candidates do not
          // build on one another.
          TRealViewScanValues v{XYProportional, DistanceRecept, DecriseAmp, dH, RealViewAlpha(MinAmpSect)};
          const QString label = RealViewScanCandidate(TypePodbor, k, v);
          XYProportional = v.XYProportional;
          DistanceRecept = v.DistanceRecept;
          DecriseAmp = v.DecriseAmp;
          dH = v.dH;
          Alpha = v.Alpha;
          // The candidate's own angle: the cone of this candidate, not the set's.
          SinA = RealViewSinA(Alpha);
          TRealViewModel model;
          BuildModel(input, traces, longTrace, view, model);
          // The callback is empty: a candidate is painted and logged once, after its sweeps, not
          // after each of them.
          Iterate(model, 3, 0, 2, [](int32_t) {});
          const bool live = DialogLive();
          if (live) PaintGrid(&model);
          Log(RealViewResidualLine(label, model), true);
          if (live) ShowChannelInDialog(0);
          // Tested last, so a candidate under way when the stop arrives still gets its log line.
          if (BreakExecute) break;
        }
      });
}
