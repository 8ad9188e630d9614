// The radargram window's display pipeline on one channel of 30000 traces x 1024
// samples, each beside its yardstick in the same run:
//  - recomputing the channel with an empty chain (stacking division, display
//    maximum, palette bitmap, zoom bitmap at zoom 1000, painting) beside one read
//    pass over the raw sums, and the same with one post-processing overlay on
//    (its layers, the composed picture). The overlay stands in for the tools'
//    ones, whose own computation is theirs to measure: it marks a band of rows.
//    Each runs on one display thread and on the default count (argument 1 and
//    0), the read pass as the pipeline's own passes run (the largest magnitude,
//    one read of every sample), so each pair is timed on the same threads;
//  - the zoom bitmap at 1920 x 1080 (the 8-bit picture through the Lanczos
//    kernel) beside the raster library's plain stretch of the same picture to the
//    same size (the toolkit's own scaling stays in the raster benchmark, the one
//    place outside the toolkit layer allowed to use it);
//  - a 1920 x 1080 repaint after a scroll beside copying that rectangle.

#include "bench/bench_acquisition_shell.h"
#include "bench/bench_one_core.h"
#include "bench/bench_radargram_shell.h"
#include "bench/bench_shared_fixtures.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/scroll_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "platform/ui/check_list_box.h"
#include "radargram/display_pipeline.h"
#include "radargram/post_proc_overlays.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "raster/raster_library.h"
#include "tests/radargram/view2d_form_probe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>

namespace {

constexpr int kTraces = 30000;
constexpr int kSamples = 1024;
constexpr int64_t kBytes = int64_t{kTraces} * kSamples * 4;
constexpr int kScreenW = 1920;
constexpr int kScreenH = 1080;

// Hyperbolas over a noise floor, in raw sums of stacking 4.
int32_t RawSample(int64_t t, int s) {
  const double apex = 200.0 + 40.0 * std::sin(t * 0.001);
  const double d = (t % 3000) - 1500.0;
  const double arrival = std::sqrt(apex * apex + d * d * 0.04);
  const double wave = std::exp(-0.002 * (s - arrival) * (s - arrival)) * 4.0e5;
  const int noise = static_cast<int>((t * 7919 + s * 104729) % 2001) - 1000;
  return static_cast<int32_t>(wave) * ((s / 7) % 2 ? 1 : -1) + noise * 4;
}

// An overlay whose computation costs next to nothing: it writes every pixel of
// its layer as the overlays do, marking the rows of a band.
class TBandOverlay final : public IPostProcOverlay {
public:
  explicit TBandOverlay(TView2DForm& window) : window_(window) {}
  void RunPostProcMethod(int NumRadar, int NumProcess) override {
    TBitmap32* layer = window_.GetBmpPostProcByIndx(NumRadar, NumProcess);
    if (!layer) return;
    for (int y = 0; y < layer->Height(); ++y) {
      TColor32* row = layer->ScanLine(y);
      std::fill(row, row + layer->Width(), y >= 200 && y < 260 ? TColor32{0xFFFF0000u} : display_pipeline::OverlayClear);
    }
  }
  std::array<int32_t, kChannelSlots>& MinLevel() override { return levels_; }
  std::array<int32_t, kChannelSlots>& Maxlevel() override { return levels_; }
  int32_t OldPosLevel() const override { return -1; }
  void SetOldPosLevel(int32_t) override {}
  TColor Color() const override { return clRed; }
  uint8_t AlphaBlend() const override { return 128; }
  std::unique_ptr<TBitmap32>& GodographBmp() override { return godograph_; }

private:
  TView2DForm& window_;
  std::array<int32_t, kChannelSlots> levels_{};
  std::unique_ptr<TBitmap32> godograph_;
};

class TBandOverlayFactory final : public IPostProcFactory {
public:
  std::unique_ptr<IPostProcOverlay> CreateOverlay(TPostProcKind, TView2DForm& window) override {
    return std::make_unique<TBandOverlay>(window);
  }
  std::unique_ptr<IPostProcFrame> CreateFrame(TPostProcKind, IPostProcOverlay&, std::function<void()>,
                                              TWinControl*) override {
    return nullptr;
  }
  void DrawAmplitudeGodograph(int, int, const int32_t*, std::unique_ptr<TBitmap32>&, int32_t, int64_t) override {}
  void DrawWindowRangeGodograph(int, int, const int32_t*, std::unique_ptr<TBitmap32>&, const T2Dview&, int, int32_t,
                                int64_t) override {}
  void DrawWindowContrastGodograph(int, int, const int32_t*, std::unique_ptr<TBitmap32>&, const T2Dview&, int, int32_t,
                                   int64_t) override {}
};

struct TPipelineFixture {
  TBenchAcquisitionShell acquisition;
  TBenchShell shell;
  TMainFrame* frame = nullptr;
  TView2DForm* window = nullptr;

  TPipelineFixture() {
    BenchToolkit();
    RasterLibraryStartup();
    const TAcquisitionScope registered(&acquisition);
    Application->CreateForm(frame);
    // The frame the window opens in, whatever other benchmarks made first.
    const TMainFormScope mainForm(frame);
    SetNewViewChannalCount(1);
    // The window takes its overlay objects when it is created; what was
    // registered before is registered again afterwards.
    static TBandOverlayFactory overlays;
    IPostProcFactory* previous = PostProcFactory();
    SetPostProcFactory(&overlays);
    window = TComponent::Create<TView2DForm>(frame, shell.Parts());
    SetPostProcFactory(previous);
    T2Dview& view = *window->GetView2DByIndx(0);
    view.Settings()->RestoreLongTrace(kSamples);
    view.Settings()->SetAdvanceStacking(false);
    view.Settings()->SetStacking(4);
    view.RawData.Allocate(kBytes);
    view.dezoData.Allocate(kBytes);
    for (int64_t t = 0; t < kTraces; ++t)
      for (int s = 0; s < kSamples; ++s) view.RawData.Data()[t * kSamples + s] = RawSample(t, s);
    view.SetMinNumTraces(0);
    view.SetMaxNumTraces(kTraces);
    view.SetSizeDat(kBytes);
    // A screen-sized chart: 1920 x 1080 of picture right of the axis allowance.
    TChart& chart = *TView2DFormProbe::ChartView(*window);
    chart.SetAlign(alNone);
    chart.SetBounds(0, 0, kScreenW + TView2DFormProbe::WidthChartAxis(*window), kScreenH);
    TView2DFormProbe::HorScrollBar(*window)->SetMax(100000000);
    TView2DFormProbe::VertScrollBar(*window)->SetMax(100000000);
  }
  ~TPipelineFixture() {
    const TAcquisitionScope registered(&acquisition);
    FreeBenchForm(frame);
  }
  T2Dview& View() const { return *window->GetView2DByIndx(0); }
};

TPipelineFixture& Fixture() { return SharedFixture<TPipelineFixture>(); }

// The display threads for a benchmark's run (its argument: 1, or 0 for the
// default count), put back to the default after it. One thread is one core:
// no other job of the recomputation (the resampler's) spreads either.
class TDisplayThreads {
public:
  explicit TDisplayThreads(int64_t threads) {
    display_pipeline::SetDisplayThreads(static_cast<int>(threads));
    if (threads == 1) oneCore_.emplace();
  }
  ~TDisplayThreads() { display_pipeline::SetDisplayThreads(0); }
  TDisplayThreads(const TDisplayThreads&) = delete;
  TDisplayThreads& operator=(const TDisplayThreads&) = delete;

private:
  std::optional<TOneCoreScope> oneCore_;
};

void BM_RawDataReadPass(benchmark::State& state) {
  TPipelineFixture& f = Fixture();
  const TAcquisitionScope registered(&f.acquisition);
  const TDisplayThreads threads(state.range(0));
  const int32_t* raw = f.View().RawData.Data();
  for (auto _ : state) benchmark::DoNotOptimize(display_pipeline::MaxAbsolute(raw, kBytes / 4));
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
  state.counters["threads"] = display_pipeline::DisplayThreads();
}
BENCHMARK(BM_RawDataReadPass)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Paint2DRadarEmptyChain(benchmark::State& state) {
  TPipelineFixture& f = Fixture();
  const TAcquisitionScope registered(&f.acquisition);
  const TDisplayThreads threads(state.range(0));
  TView2DFormProbe::ZoomFactor(*f.window) = 1000;
  f.window->SetProportional(PropInSamples11);  // one column per trace
  // The first recomputation makes the window's pictures at this size: the
  // time is that of every one after it, whichever benchmark ran before.
  f.window->Paint2D_Radar(0, 0);
  for (auto _ : state) {
    f.window->Paint2D_Radar(0, 0);
    benchmark::DoNotOptimize(TView2DFormProbe::BmpAfterZoom_(*f.window)[0]->Bits());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
  state.counters["threads"] = display_pipeline::DisplayThreads();
}
BENCHMARK(BM_Paint2DRadarEmptyChain)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Paint2DRadarOneOverlay(benchmark::State& state) {
  TPipelineFixture& f = Fixture();
  const TAcquisitionScope registered(&f.acquisition);
  const TDisplayThreads threads(state.range(0));
  TView2DFormProbe::ZoomFactor(*f.window) = 1000;
  f.window->SetProportional(PropInSamples11);  // one column per trace
  // The first overlay checked, as the user checks it; the base image stays checked.
  TView2DFormProbe::PostProcCheckListBox(*f.window)->SetChecked(ppComparator, true);
  f.window->PostProcCheckListBoxClickCheck(TView2DFormProbe::PostProcCheckListBox(*f.window));
  if (!f.window->isPostProcCheckOn()) state.SkipWithError("no overlay on");
  // The first recomputation with the overlay makes its layers.
  f.window->Paint2D_Radar(0, 0);
  for (auto _ : state) {
    f.window->Paint2D_Radar(0, 0);
    benchmark::DoNotOptimize(TView2DFormProbe::BmpAfterZoom_(*f.window)[0]->Bits());
  }
  if (TView2DFormProbe::Bmp_(*f.window)[0]->PixelFormat() != pf32bit) state.SkipWithError("the overlay is not shown");
  TView2DFormProbe::PostProcCheckListBox(*f.window)->SetChecked(ppComparator, false);
  f.window->PostProcCheckListBoxClickCheck(TView2DFormProbe::PostProcCheckListBox(*f.window));
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
  state.counters["threads"] = display_pipeline::DisplayThreads();
}
BENCHMARK(BM_Paint2DRadarOneOverlay)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The recomputation's stages one by one, each over the whole channel, to show
// where its time goes: 0 the stacking division, 1 the display maximum, 2 the
// palette indices, 3 the 8-bit picture in 32-bit colours; on one thread and on
// the default count.
void BM_Paint2DStages(benchmark::State& state) {
  TPipelineFixture& f = Fixture();
  const TAcquisitionScope registered(&f.acquisition);
  TView2DFormProbe::ZoomFactor(*f.window) = 1000;
  f.window->SetProportional(PropInSamples11);
  f.window->PrepareBmp(0);
  T2Dview& view = f.View();
  const std::vector<int32_t> divisors = display_pipeline::StackingDivisors(*view.Settings(), kSamples);
  TBitmap& picture = *TView2DFormProbe::Bmp_(*f.window)[0];
  std::vector<uint8_t*> rows(kSamples);
  for (int s = 0; s < kSamples; ++s) rows[static_cast<size_t>(s)] = picture.ScanLine(s);
  TBitmap32 colours;
  const TDisplayThreads threads(state.range(1));
  const auto stage = [&] {
    switch (state.range(0)) {
      case 0: display_pipeline::DivideByStacking(view.RawData.Data(), view.dezoData.Data(), kBytes / 4, divisors); break;
      case 1: benchmark::DoNotOptimize(display_pipeline::DisplayMaximum(view.dezoData.Data(), kTraces, kSamples, 0.98)); break;
      case 2: display_pipeline::MapToPaletteIndices(view.dezoData.Data(), kTraces, kSamples, 127.0 / 1e5, rows); break;
      default: display_pipeline::PictureToBitmap32(picture, colours); break;
    }
    benchmark::ClobberMemory();
  };
  // Once untimed: the first pass over freshly allocated buffers is mostly
  // the kernel's page faults, which a run after other benchmarks of the
  // fixture does not pay and a run of this one alone would.
  stage();
  for (auto _ : state) stage();
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_Paint2DStages)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->ArgNames({"stage", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Zoom and proportion that take the 30000 x 1024 picture to 1920 x 1080.
// The window takes its proportion from the mode and the channel's step against
// its sample length: the step is chosen so that the metre mode gives the width.
void ScreenZoom(TView2DForm& window) {
  TView2DFormProbe::ZoomFactor(window) = 948;  // 1024 x 1000 / 948 = 1080.2
  const long double wanted = static_cast<long double>(kScreenW) * 948 / 1000 / kTraces;
  window.SetProportional(PropInM11);
  TSettingData& settings = *window.GetView2DByIndx(0)->Settings();
  settings.SetWheelMult(1);
  settings.SetWheelStep(50);
  const long double sampleMm = 50 / window.GetView2DByIndx(0)->GetProportionalCoefic();
  settings.SetWheelStep(static_cast<double>(wanted * sampleMm));
}

void BM_MakeZoomBmpToScreen(benchmark::State& state) {
  TPipelineFixture& f = Fixture();
  const TAcquisitionScope registered(&f.acquisition);
  TView2DFormProbe::ZoomFactor(*f.window) = 1000;
  f.window->SetProportional(PropInSamples11);  // one column per trace
  f.window->PrepareBmp(0);
  ScreenZoom(*f.window);
  for (auto _ : state) {
    if (!f.window->MakeZoomBmp(0)) state.SkipWithError("no zoom bitmap");
  }
  const TBitmap32& zoom = *TView2DFormProbe::BmpAfterZoom_(*f.window)[0];
  if (std::abs(zoom.Width() - kScreenW) > 2 || zoom.Height() != kScreenH) state.SkipWithError("not the screen size");
  state.SetItemsProcessed(int64_t(state.iterations()) * kScreenW * kScreenH);
}
BENCHMARK(BM_MakeZoomBmpToScreen)->Unit(benchmark::kMillisecond);

void BM_PlainStretchOfTheDisplayBitmap(benchmark::State& state) {
  TPipelineFixture& f = Fixture();
  const TAcquisitionScope registered(&f.acquisition);
  TView2DFormProbe::ZoomFactor(*f.window) = 1000;
  f.window->SetProportional(PropInSamples11);  // one column per trace
  f.window->PrepareBmp(0);
  TBitmap32 source;
  source.Assign(static_cast<TObject*>(TView2DFormProbe::Bmp_(*f.window)[0].get()));
  TBitmap32 target;
  target.SetSize(kScreenW, kScreenH);
  for (auto _ : state) {
    source.DrawTo(&target, target.BoundsRect());
    benchmark::DoNotOptimize(target.Bits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kScreenW * kScreenH);
}
BENCHMARK(BM_PlainStretchOfTheDisplayBitmap)->Unit(benchmark::kMillisecond);

// A zoom bitmap taller than the screen (zoom 900: 33333 x 1138) to scroll over.
void PrepareScrolling(TPipelineFixture& f) {
  TView2DFormProbe::ZoomFactor(*f.window) = 900;
  f.window->SetProportional(PropInSamples11);  // one column per trace
  f.window->PrepareBmp(0);
}

void BM_ScrollRepaint(benchmark::State& state) {
  TPipelineFixture& f = Fixture();
  const TAcquisitionScope registered(&f.acquisition);
  PrepareScrolling(f);
  TChart& chart = *TView2DFormProbe::ChartView(*f.window);
  if (chart.ClientWidth() - TView2DFormProbe::WidthChartAxis(*f.window) != kScreenW || chart.ClientHeight() != kScreenH)
    state.SkipWithError("the chart is not screen-sized");
  int step = 0;
  // Moving the scroll bar is the whole scroll: its handler repaints the charts.
  for (auto _ : state) TView2DFormProbe::HorScrollBar(*f.window)->SetPosition((step++ % 100) * 10000);
  state.SetItemsProcessed(int64_t(state.iterations()) * kScreenW * kScreenH);
}
BENCHMARK(BM_ScrollRepaint)->Unit(benchmark::kMillisecond);

void BM_CopyScreenRectangle(benchmark::State& state) {
  TPipelineFixture& f = Fixture();
  const TAcquisitionScope registered(&f.acquisition);
  PrepareScrolling(f);
  const TBitmap32& zoom = *TView2DFormProbe::BmpAfterZoom_(*f.window)[0];
  TBitmap& back = *TView2DFormProbe::ChartView(*f.window)->BackImage();
  if (zoom.Height() < kScreenH || zoom.Width() < kScreenW + 10000) state.SkipWithError("zoom bitmap too small");
  int step = 0;
  for (auto _ : state) {
    const int x = (step++ % 100) * 100;
    for (int y = 0; y < kScreenH; ++y)
      std::memcpy(back.ScanLine(y), zoom.ScanLine(y) + x, size_t{kScreenW} * sizeof(TColor32));
    benchmark::DoNotOptimize(back.ScanLine(0));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kScreenW * kScreenH);
}
BENCHMARK(BM_CopyScreenRectangle)->Unit(benchmark::kMillisecond);

}  // namespace
