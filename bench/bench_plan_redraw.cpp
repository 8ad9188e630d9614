// The plan of a project window redrawn into a 1600 x 900 bitmap with the view
// unchanged: 20 sites of 50 profiles, 1000 arrows, each profile with three
// labelled object markers and two labelled surface markers (within 33 ms on
// one core); the same under a 4000 x 3000 background picture with four depth
// slices and 50 GPS tracks of 30000 points (within 50 ms on one core); one
// Zoom In with that background; and the strips beside the plan: one strip
// rebuilt from a 30000-trace 8-bit picture against a plain 8-to-32-bit copy and
// Lanczos resample of the same picture to the same size (both on one thread),
// and seven built strips repainted. The figures are for one core:
//
//   taskset -c 0 ./build-bench/bench/gpr_bench --benchmark_filter='PlanRedraw|PlanStrip'
//
// and the redraws take no longer when the same command runs without taskset
// on every core.

#include "bench/bench_one_core.h"
#include "bench/bench_planning_scope.h"
#include "bench/bench_shared_fixtures.h"
#include "bench/bench_toolkit.h"
#include "plan/project_form.h"
#include "plan/strip_image.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/forms.h"
#include "platform/ui/panels.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/scan.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "raster/bitmap32.h"
#include "raster/raster_library.h"
#include "raster/resampler_kernels.h"
#include "raster/resampler_transfer.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/profile_fields.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

class TBenchFrame : public TForm {
public:
  explicit TBenchFrame(TComponent* owner) : TForm(owner) { SetFormStyle(fsMDIForm); }
};

// A small profile data file: 100 traces of 16 samples, 1 cm apart.
QString WriteSmallProfile(const QString& folder) {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(16);
  f.maxTrace = 100;
  f.incl.resize(100);
  f.FillRaw();
  return profile_fields::WriteProfileFile(QDir(folder), QStringLiteral("bench.dezo"), f);
}

struct TPlanBench {
  QTemporaryDir dir;
  TPlanningContext context;
  TBenchFrame* frame = nullptr;
  TProjectForm* form = nullptr;
  TVandrelProject* project = nullptr;
  TBitmap picture;

  TPlanBench() {
    BenchToolkit();
    RasterLibraryStartup();
    // The frame the window opens in, whatever other benchmarks made first.
    Application->CreateForm(frame);
    const TMainFormScope mainForm(frame);
    form = TComponent::Create<TProjectForm>(frame, context);
    form->PlanChart()->SetAlign(alNone);
    form->PlanChart()->SetBounds(0, 0, 1600, 900);
    project = form->Project();
    const QString file = WriteSmallProfile(dir.path());
    for (int s = 0; s < 20; ++s) {
      TSite* site = project->GetSite(project->AddSite());
      site->BaseLine->SetXBasePoint(s * 2000000);
      site->BaseLineSeries->SetParentChart(form->PlanChart());
      site->ArrowSeries->SetParentChart(form->PlanChart());
      for (int i = 0; i < 50; ++i) {
        auto* p = new TProfile(file, site);
        TSettingData& st = *p->Settings();
        st.SetStartYShift(i * 40000);
        for (int m = 0; m < 3; ++m) st.ObjectMarkersArray->Add(0, clRed, QStringLiteral("M%1").arg(m), 4, 10 + m * 30);
        for (int m = 0; m < 2; ++m) st.SurfaceMarkersArray->AddInMetersWithoutShift(0, QStringLiteral("S%1").arg(m), 0.2 + m * 0.5);
        form->AddProfileLine(site->AddProfile(p));
      }
      form->RepaintCurSite();
    }
    TSite* first = project->GetSite(0);
    first->SelectedProfileIndex = 0;
    project->SetSelectedSiteIndex(0);
    form->PlanChart()->TopAxis()->SetMinMax(-5, 405);
    form->PlanChart()->BottomAxis()->SetMinMax(-5, 405);
    form->PlanChart()->LeftAxis()->SetMinMax(-5, 225);
    form->PlanChart()->RightAxis()->SetMinMax(-5, 225);
    form->TopChart()->TopAxis()->SetMinMax(0, 10);
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(1600, 900);
  }

  ~TPlanBench() {
    const TPlanningScope planning;
    FreeBenchForm(frame);
  }

  void Paint() { form->PlanChart()->PaintTo(*picture.Canvas(), Rect(0, 0, 1600, 900)); }

  void AddBackgroundAndTracks() {
    project->BackBMPplane = std::make_unique<TBitmap>();
    project->BackBMPplane->SetPixelFormat(pf24bit);
    project->BackBMPplane->SetSize(4000, 3000);
    for (int y = 0; y < 3000; ++y) {
      uint8_t* row = project->BackBMPplane->ScanLine(y);
      for (int x = 0; x < 4000 * 3; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
    }
    project->BackBMPplaneLow = std::make_unique<TBitmap>();
    project->BackBMPplaneLow->SetPixelFormat(pf24bit);
    project->BackBMPplaneLow->SetSize(2000, 1500);
    project->MashtabBMPplane = 0.1L;
    project->XReper = 100;
    project->YReper = 2600;
    // Four visible depth slices of 1000 x 1000 pixels, two of them with
    // transparency, each 40 x 40 m.
    for (int k = 0; k < 4; ++k) {
      const QString name = QDir(dir.path()).filePath(
          QStringLiteral("SLICE_X=%1_Y=%2_Z=100_W=4000_H=4000_.png").arg(2000 + k * 9000).arg(18000));
      TScan* scan = project->GetScan(project->AddScan(name));
      scan->ScanBMP = std::make_unique<TBitmap32>();
      scan->ScanBMP->SetSize(1000, 1000);
      scan->ScanBMP->Clear(k % 2 == 0 ? 0xFF3060A0u : 0x8060A030u);
      scan->ScanBMPAutoSize = std::make_unique<TBitmap32>();
      scan->Visible = true;
    }
    TSite* site = project->GetSite(1);
    for (int i = 0; i < 50; ++i) {
      TProfile* p = site->Profile(i);
      p->Gps().SetGPS(true);
      std::vector<double> x(30000), y(30000);
      for (int k = 0; k < 30000; ++k) {
        x[static_cast<size_t>(k)] = 40 + i * 0.8 + 3 * std::sin(k * 0.001);
        y[static_cast<size_t>(k)] = k * 0.007;
      }
      p->Gps().SetTrack(std::move(x), std::move(y));
      if (!p->Gps().GPStrack()) p->InitGPStrack();
      form->AddProfileLine(i);
      site->ArrowSeries->Delete(site->ArrowSeries->Count() - 1);
    }
  }
};

TPlanBench& Bench() { return SharedFixture<TPlanBench>(); }

void PlanRedraw_Arrows(benchmark::State& state) {
  TPlanningScope scope;
  TPlanBench& b = Bench();
  b.Paint();
  for (auto _ : state) b.Paint();
}
BENCHMARK(PlanRedraw_Arrows)->Unit(benchmark::kMillisecond);

void PlanRedraw_BackgroundAndTracks(benchmark::State& state) {
  TPlanningScope scope;
  TPlanBench& b = Bench();
  if (!b.project->BackBMPplane) b.AddBackgroundAndTracks();
  b.Paint();
  for (auto _ : state) b.Paint();
}
BENCHMARK(PlanRedraw_BackgroundAndTracks)->Unit(benchmark::kMillisecond);

void PlanRedraw_ZoomIn(benchmark::State& state) {
  TPlanningScope scope;
  TPlanBench& b = Bench();
  if (!b.project->BackBMPplane) b.AddBackgroundAndTracks();
  for (auto _ : state) {
    state.PauseTiming();
    b.form->PlanChart()->TopAxis()->SetMinMax(-5, 405);
    b.form->PlanChart()->BottomAxis()->SetMinMax(-5, 405);
    b.form->PlanChart()->LeftAxis()->SetMinMax(-5, 225);
    b.form->PlanChart()->RightAxis()->SetMinMax(-5, 225);
    b.Paint();
    state.ResumeTiming();
    // The zoom command prepares the piece; the paint shows it.
    if (b.form->ProjectBMPprep(1.25L, 1.25L)) b.form->CalcScale(1 / 1.25L);
    b.Paint();
  }
}
BENCHMARK(PlanRedraw_ZoomIn)->Unit(benchmark::kMillisecond);

// A 30000 x 1024 radargram picture, 8 bits a pixel.
struct TLongPicture {
  TBitmap picture;
  TLongPicture() {
    picture.SetPixelFormat(pf8bit);
    picture.SetSize(30000, 1024);
    for (int y = 0; y < 1024; ++y) {
      uint8_t* row = picture.ScanLine(y);
      for (int x = 0; x < 30000; ++x) row[x] = static_cast<uint8_t>((x + y * 5) & 0xFF);
    }
  }
};

TBitmap& LongPicture() { return SharedFixture<TLongPicture>().picture; }

constexpr int kStripWidth = 7500, kStripHeight = 1024;

void PlanStrip_Rebuild(benchmark::State& state) {
  const TOneCoreScope oneCore;
  RasterLibraryStartup();
  BenchToolkit();
  // The window keeps its working pictures from one rebuild to the next: the
  // picture and the first rebuild (which makes them) come before the clock.
  TBitmap& picture = LongPicture();
  TBitmap out;
  TStripScratch scratch;
  if (!ResampleStrip(picture, kStripWidth, kStripHeight, true, out, &scratch)) state.SkipWithError("not resampled");
  for (auto _ : state)
    benchmark::DoNotOptimize(ResampleStrip(picture, kStripWidth, kStripHeight, true, out, &scratch));
}
BENCHMARK(PlanStrip_Rebuild)->Unit(benchmark::kMillisecond);

void PlanStrip_PlainLanczos(benchmark::State& state) {
  const TOneCoreScope oneCore;
  RasterLibraryStartup();
  BenchToolkit();
  // As the rebuild, the 32-bit pictures are kept and the 8-bit picture is
  // converted at every round: a plain look-up of each pixel's colour on this
  // thread (the toolkit's own conversion hands rows to threads of its own).
  const QImage& picture = LongPicture().Image();
  TColor32 colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = i < picture.colorCount() ? picture.color(i) | 0xFF000000u : 0xFF000000u;
  TBitmap32 from;
  TBitmap32 to;
  to.SetSize(kStripWidth, kStripHeight);
  for (auto _ : state) {
    const int width = picture.width(), height = picture.height();
    from.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
      const uchar* row = picture.constScanLine(y);
      TColor32* line = from.ScanLine(y);
      for (int x = 0; x < width; ++x) line[x] = colours[row[x]];
    }
    TKernelResampler resampler;
    resampler.SetKernel(std::make_unique<TLanczosKernel>());
    ResampleTransfer(&to, to.BoundsRect(), to.BoundsRect(), &from, from.BoundsRect(), &resampler, dmOpaque, nullptr);
    benchmark::DoNotOptimize(to.Bits());
  }
}
BENCHMARK(PlanStrip_PlainLanczos)->Unit(benchmark::kMillisecond);

void PlanStrip_RepaintSeven(benchmark::State& state) {
  TPlanningScope scope;
  TPlanBench& b = Bench();
  TSite* site = b.project->GetSite(0);
  FormProbe(*b.form).PB->SetAlign(alNone);
  FormProbe(*b.form).PB->SetBounds(0, 0, 1200, 900);
  site->NumForVisible = 7;
  for (int i = 0; i < 7; ++i) {
    TProfile* p = site->Profile(i);
    p->Strip().SetNumInPB(i);
    p->Strip().SetProfileChart_Height(120);
    p->Strip().SetProfileChart_StartY((6 - i) * 120);
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf8bit);
    picture->SetSize(3000, 512);
    p->Settings()->Bmp = std::move(picture);
    p->Strip().SetRealResizeBMP(true);
    b.form->PaintProfile(0, i);
  }
  for (auto _ : state)
    for (int i = 0; i < 7; ++i) b.form->PaintProfile(0, i);
}
BENCHMARK(PlanStrip_RepaintSeven)->Unit(benchmark::kMillisecond);

}  // namespace
