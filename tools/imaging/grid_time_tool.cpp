/*
 * Turns a channel's traces into a distance-depth picture and picks the strongest samples of each
 * trace on the way. A run reaches Run in one of two ways: from ProcessChannel when the base class
 * processes the channel, or from execute itself when that channel's Apply is off. Run then
 * rebuilds the antennas, derives the direct wave, makes the picks, computes B and paints it into
 * BmpGrid. The results stay in members shared with the dialog, so a result has to be in place
 * before the form call that shows it. The dialog may be absent: form calls are guarded and the
 * results are computed either way.
 */
#include "tools/imaging/grid_time_tool.h"

#include "platform/rtl/extended.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/channel_store.h"
#include "profiledata/pal_maker.h"
#include "profiledata/setting_data.h"
#include "tools/imaging/grid_time_form.h"
#include "tools/imaging/grid_view_kernel.h"
#include "tools/imaging/migration_run.h"
#include "tools/saved_copies.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"
#include "tools/worker_pool.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace grid_time_tool {
// X/Y, spacing, MinAmpSect, SizeHyperbola, dH.
constexpr TReconstructionFields Defaults{2.0L, 0.2L, 120, 3, 299};
// With fewer traces Run returns at once, so the grid, picks and image of the previous run stay as
// they were.
constexpr int64_t MinTraces = 3;
const QString GapRecording = QStringLiteral("cmp_4.dezo");
const QString StepRecording = QStringLiteral("cmp_1.dezo");

// Directories are dropped, so a recording is recognised wherever it is stored. A missing view or
// missing settings give an empty string, which matches neither of the two names above.
QString RecordingName(const T2Dview* view) {
  if (!view || !view->Settings()) return {};
  return QFileInfo(view->Settings()->GetFileName()).fileName();
}

// Taking the difference of two neighbouring samples cancels any constant offset in SampleToDepth.
// Without settings the step is 0.
long double DepthStep(const T2Dview& view) {
  const TSettingData* s = view.Settings();
  return s ? s->SampleToDepth(1) - s->SampleToDepth(0) : 0;
}
}  // namespace grid_time_tool

TGridTimeTool::TGridTimeTool(uint16_t w) : TSets(w, grid_time_tool::Defaults) {
  SetCaption(LoadResString(SGridTimeCaption));
  AToolName = QString::fromUtf16(SGridTimeToolName.english);
  AToolDscr = LoadResString(SGridTimeDescription);
  // PackParams stores this member as the channel's Apply, so a new tool starts with Apply on;
  // SetPropertyes clears it again.
  AExecuting = true;
  typeOfPlugin = advanced;
  PaintDiagram();
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("RealView_ICON1"), QStringLiteral("RealView_ICON2"));
  FillAllSets();
}

TGridTimeTool::~TGridTimeTool() = default;

TToolForm* TGridTimeTool::CreateForm() { return TComponent::Create<TGridTimeForm>(Application); }

TGridTimeForm* TGridTimeTool::GridTimeDialog() const { return dynamic_cast<TGridTimeForm*>(LiveDialog()); }

// When channel 0 has no settings either, the default axis is returned and ShiftTimeDepth is not
// copied into it.
TGridTimeAxis TGridTimeTool::AxisOf(int32_t k) const {
  TGridTimeAxis axis;
  const T2Dview* view = GetViewByIndx(k);
  if (!view || !view->Settings()) view = GetViewByIndx(0);
  if (!view || !view->Settings()) return axis;
  const TSettingData& settings = *view->Settings();
  axis.LongTrace = settings.GetLongTrace();
  axis.SpanWidth = settings.GetSpanWidth();
  axis.SpeedLight = settings.GetSpeedLight();
  axis.ShiftTimeDepth = ShiftTimeDepth;
  return axis;
}

void TGridTimeTool::PaintDiagram() {
  Diagram.PaintDiagram();
  if (auto* form = dynamic_cast<TGridTimeForm*>(Form())) form->PaintDiagram();
}

// The direct wave is refreshed before the dialog is looked up, so T0 and AMin follow the current
// parameters even when nothing is drawn.
void TGridTimeTool::PaintArNullRadar() {
  DirectWaveNow();
  if (TGridTimeForm* form = GridTimeDialog()) {
    form->PaintDirectWave();
    form->PaintSlice();
  }
}

void TGridTimeTool::ToolInit() {
  for (int32_t channel = 0; channel < ToolChannels; ++channel) {
    InitReconstructionFields(*this, grid_time_tool::Defaults, GetViewByIndx(channel));
    SaveParamPlugin(channel);
  }
}

// Channel 0 decides for the whole tool, whichever channel is being run.
bool TGridTimeTool::GapLayout() const {
  return grid_time_tool::RecordingName(GetViewByIndx(0)) == grid_time_tool::GapRecording;
}

int32_t TGridTimeTool::Vstavka() const { return GapLayout() ? GridTimeGapTraces : 0; }

// With isCreate false AntenCount is kept and only the antenna list is rebuilt. With it true, 48
// traces and a gap of 7 give 55 antennas; a missing channel 0 counts as no traces. The sum is
// formed in 64 bits and limited before it is narrowed.
void TGridTimeTool::CreateArAnten(int32_t vstavka, bool isCreate) {
  if (isCreate) {
    const T2Dview* view = GetViewByIndx(0);
    const int64_t traces = view ? std::max<int64_t>(view->NumTraces(), 0) : 0;
    // The count is one antenna per trace (and the gap); longer channels than
    // the dialog's limit still get an antenna per trace.
    AntenCount = static_cast<int32_t>(std::min<int64_t>(traces + vstavka, std::numeric_limits<int32_t>::max()));
  }
  arAnten = CreateAntennas(AntenCount, StepRecept, DistanceRecept);
  if (TGridTimeForm* form = GridTimeDialog()) form->ShowAntennas();
}

// The list is rebuilt here only when its length differs from AntenCount. After a change of
// StepRecept or DistanceRecept alone, the caller must recreate arAnten first, as Run does.
long double TGridTimeTool::DirectWaveNow() {
  if (static_cast<int64_t>(arAnten.size()) != AntenCount) arAnten = CreateAntennas(AntenCount, StepRecept, DistanceRecept);
  T0 = DirectWave(arAnten, XYProportional, DistanceRecept, dH);
  // During a run the speed is that of the channel being run, otherwise that of the channel on
  // display.
  AMin = -T0 * AxisOf(RunView() ? RunChannel() : CurrentNumberView).SpeedLight / 2;
  return T0;
}

int TGridTimeTool::SetPropertyes(bool adding) {
  AExecuting = false;
  PntVisual = gtNoPoint;
  DistanceRecept = 0.2L;
  // One grid row then spans the depth of one sample of channel 0.
  if (const T2Dview* view = GetViewByIndx(0)) iYStep = grid_time_tool::DepthStep(*view);
  const QString name = grid_time_tool::RecordingName(GetViewByIndx(0));
  if (name == grid_time_tool::GapRecording) {
    // Set before CreateArAnten, which places the antennas from it. Distances start at -1 and, with
    // a step of 0.05, reach zero at position 20.
    DistanceRecept = -1.0L;
    XYProportional = 4.0L;
    CreateArAnten(Vstavka(), true);
  } else if (name == grid_time_tool::StepRecording) {
    StepRecept = 0.1L;
    iXStep = 0.1L;
    CreateArAnten(Vstavka(), true);
  }
  return TSets::SetPropertyes(adding);
}

void TGridTimeTool::execute(bool first, int32_t NumberView) {
  if (runing) return;
  TSets::execute(first, NumberView);
  // Apply off passes the input through without the kernel; the grid then
  // shows the input traces.
  if (!Valid(NumberView) || Param[static_cast<size_t>(NumberView)].Apply || !RunView()) return;
  // The input is read from the saved copy, not from the view's own data.
  const TSampleBlock* input = TSavedCopyStore::Instance().Find(CopyOwner(), NumberView);
  const int longTrace = RunView()->Settings() ? RunView()->Settings()->GetLongTrace() : 0;
  // Equal byte counts tie the copy to the trace length and trace count taken from the view below;
  // a copy of another size ends the call without a run.
  if (!input || longTrace <= 0 || input->Bytes() != RunView()->SizeDat()) return;
  TCommonTool::BeginRun();
  // Ends the run on every way out, including the ERealViewMemory that Run can throw. It is created
  // after BeginRun, so EndRun is not called for a run that never began.
  struct TEnd {
    TGridTimeTool& tool;
    ~TEnd() { tool.EndRun(); }
  } end{*this};
  GetParam(NumberView);
  // Samples are 4 bytes: 40000 bytes with 100 samples per trace make 100 traces. The smaller of
  // the two counts keeps reads inside the copy.
  const int64_t traces = std::min<int64_t>(RunView()->NumTraces(), input->Bytes() / 4 / longTrace);
  Run(input->Data(), traces, longTrace);
}

// The bitmap and its palette are set up on the first painting only; later runs reuse both and
// change just the pixels and, if needed, the size.
void TGridTimeTool::PaintGrid() {
  if (!BmpGrid) {
    BmpGrid = std::make_unique<TBitmap>();
    BmpGrid->SetPixelFormat(pf8bit);
    const T2Dview* view = RunView() ? RunView() : GetViewByIndx(0);
    if (IChannelWindow* window = view ? view->Window() : nullptr)
      if (TPalMaker* palette = window->PaletteControl()) palette->SetPal(BmpGrid.get());
  }
  PaintGridPixels(B, CountX, CountY, Kontrast, *BmpGrid, TimeGridPixel);
}

// Both pick lists get one entry per antenna even where no trace exists, so an antenna number
// indexes them directly.
void TGridTimeTool::Picks(const std::vector<int32_t>& S, int64_t tracesS, const TGridTimeAxis& axis) {
  const int32_t L = axis.LongTrace;
  const auto antennas = static_cast<size_t>(std::max(AntenCount, 0));
  // Antennas past the copy's traces have no trace: no picks, no envelope.
  const int64_t present = std::min<int64_t>(AntenCount, tracesS);
  arMaxInTraces.assign(antennas, {});
  arMax2InTraces.assign(antennas, {});
  std::vector<long double> out;
  TGridTimeForm* form = GridTimeDialog();
  for (int64_t i = 0; i < present; ++i) {
    const int32_t* trace = S.data() + static_cast<size_t>(i) * static_cast<size_t>(L);
    arMaxInTraces[static_cast<size_t>(i)] = TracePicks(trace, L, PositivMax);
    const int32_t passes = EnergyEnvelope(trace, L, MaxIteration, out, arMax2InTraces[static_cast<size_t>(i)]);
    const long double D = i * StepRecept + DistanceRecept;
    // The chosen distance is matched to within 0.01: with a first distance of 0.2 and a step of
    // 0.05, XElipse 0.9 selects antenna 14.
    if (form && ShowWiggle && std::fabs(D - XElipse) < 0.01L) {
      std::vector<long double> R(static_cast<size_t>(L));
      // The square is formed in long double because the product of two 32-bit samples can exceed
      // 32 bits.
      for (size_t k = 0; k < R.size(); ++k) R[k] = static_cast<long double>(trace[k]) * trace[k];
      form->PaintWiggle(R, out, passes, D);
    }
    // Replaces the picks made from the raw trace above, so the section points and the test section
    // below use the envelope's extrema instead.
    if (MaximumAtIteration)
      arMaxInTraces[static_cast<size_t>(i)] = PicksFromEnvelope(arMax2InTraces[static_cast<size_t>(i)], PositivMax);
  }
  GlobalExtremeE = GlobalExtreme(S.data(), static_cast<int64_t>(S.size()), PositivMax);
  SectBubbles.clear();
  SectMaxCount = 1;
  if (PntVisual == gtSectPoint) {
    // The chart's ranges: the grid's width and the trace's depth from the
    // emission (the live chart's own).
    const TSectRange range = form ? form->ChartRange()
                                  : TSectRange{DistanceRecept, CountX * iXStep + DistanceRecept, AMin,
                                               AMin + axis.SampleToPath(L)};
    SectBubbles = SectPoints(arMaxInTraces, arAnten, axis, range, GridStepSect, VisibleSect, SectMaxCount,
                             TWorkerPool::Instance().ThreadCount());
  }
  // Cleared on every run, so a pair drawn earlier does not outlive a change of PntVisual.
  TestSectChoice.reset();
  TestSectResult.reset();
  if (PntVisual == gtTestSect) {
    TestSectChoice = ChooseTestSect(arMaxInTraces, TestSectSeed);
    // The generator is deterministic: each run in this mode draws with a new seed, yet the same
    // starting seed repeats the same sequence. The seed advances even when no pair was found.
    TestSectSeed = static_cast<uint32_t>(std::mt19937(TestSectSeed)());
    if (TestSectChoice) TestSectResult = TestSect(arMaxInTraces, arAnten, axis, *TestSectChoice);
  }
  if (form) form->PaintOverlays();
}

int64_t TGridTimeTool::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                      TRunYield& yield) {
  // The channel's data pass through; the grid is only shown.
  const int64_t done = TSets::ProcessChannel(in, out, traces, longTrace, yield);
  Run(in, traces, longTrace);
  return done;
}

void TGridTimeTool::Run(const int32_t* in, int64_t traces, int longTrace) {
  if (traces < grid_time_tool::MinTraces || !RunView() || longTrace <= 0 || !RunView()->Settings()) return;
  const TSettingData& settings = *RunView()->Settings();

  const bool gap = GapLayout();
  // Only the first run takes the antenna count from channel 0; later runs keep AntenCount as it
  // stands.
  if (FirstStart) CreateArAnten(gap ? GridTimeGapTraces : 0, true);
  FirstStart = false;
  // Size the grid before anything is allocated.
  const TGridTimeSize size =
      GridTimeSize(AntenCount, StepRecept, iXStep, longTrace, grid_time_tool::DepthStep(*RunView()), iYStep);
  // The 7 gap traces are counted whether or not this recording has the gap, so 100 traces of 500
  // samples count as 107 x 500 x 4 = 214000 bytes.
  const uint64_t copyBytes = static_cast<uint64_t>(traces + GridTimeGapTraces) * static_cast<uint64_t>(longTrace) * 4;
  // Thrown before the counts, B or BmpGrid are touched, which is what keeps the last image.
  if (size.X > std::numeric_limits<int32_t>::max() || size.Y > std::numeric_limits<int32_t>::max() ||
      size.Cells() > std::numeric_limits<int32_t>::max() ||
      static_cast<uint64_t>(size.Cells()) * sizeof(int32_t) + copyBytes > MemoryCap)
    throw ERealViewMemory();

  std::vector<int32_t> S;
  const int64_t tracesS = BuildWorkCopy(in, traces, longTrace, gap, S);
  iXCount = static_cast<int32_t>(size.X);
  iYCount = static_cast<int32_t>(size.Y);
  CountX = iXCount;
  CountY = iYCount;
  CountAB = CountX * CountY;

  TGridTimeAxis axis;
  axis.LongTrace = longTrace;
  axis.SpanWidth = settings.GetSpanWidth();
  axis.SpeedLight = settings.GetSpeedLight();
  axis.ShiftTimeDepth = ShiftTimeDepth;
  // Rebuilt unconditionally, because DirectWaveNow compares only the count and would not notice a
  // changed spacing.
  arAnten = CreateAntennas(AntenCount, StepRecept, DistanceRecept);
  DirectWaveNow();
  TGridTimeForm* form = GridTimeDialog();
  if (form) {
    // The axis is set before Picks, which asks the form for its chart range when section points
    // are shown.
    form->SetTopAxis();
    form->PaintDirectWave();
  }
  Picks(S, tracesS, axis);

  StartCalculationLog(CountX, CountY);
  TGridTimeImaging p;
  p.iXStep = iXStep;
  p.iYStep = iYStep;
  p.DistanceRecept = DistanceRecept;
  p.StepRecept = StepRecept;
  p.AntenCount = AntenCount;
  p.Apply = AExecuting;
  B = GridTimeImage(S.data(), tracesS, axis, p, CountX, CountY, TWorkerPool::Instance().ThreadCount());
  PaintGrid();
  // The dialog is looked up afresh after the calculation instead of reusing the pointer fetched
  // before it.
  if (GridTimeDialog()) ShowChannelInDialog(RunChannel());
  Log(QStringLiteral("End calculation"));
  if (GridTimeDialog()) GetParam(CurrentNumberView);
}
