// The project window's plan recorded as an enhanced metafile and written to
// memory, beside the same plan painted into a bitmap of the same size: one site
// with 1000 profile arrows and four GPS tracks of 30000 points each.

#include "bench/bench_planning_scope.h"
#include "bench/bench_shared_fixtures.h"
#include "bench/bench_toolkit.h"
#include "plan/project_form.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/forms.h"
#include "platform/ui/metafile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kProfiles = 1000;
constexpr int kTracks = 4;
constexpr int kTrackPoints = 30000;

// The main window that project windows live in.
class TPlanFrame : public TForm {
public:
  explicit TPlanFrame(TComponent* owner) : TForm(owner) { SetFormStyle(fsMDIForm); }
};

struct TPlanFixture {
  TPlanFrame* frame = nullptr;
  TPlanningContext context;
  TProjectForm* window = nullptr;

  TPlanFixture() {
    const TPlanningScope planning;
    BenchToolkit();
    Application->CreateForm(frame);
    // The frame the window opens in, whatever other benchmarks made first.
    const TMainFormScope mainForm(frame);
    frame->SetBounds(0, 0, 1600, 1000);
    frame->Show();
    window = TComponent::Create<TProjectForm>(frame, context);
    window->Show();
    window->AddSite();
    TSite& site = *window->Project()->GetSite(0);
    // Profiles 0.5 m apart across a 500 m base line, 40 m long.
    for (int i = 0; i < kProfiles; ++i) {
      const double x = i * 0.5;
      site.ArrowSeries->AddArrow(x, 0, x, 40, QString(), i % 7 == 0 ? clRed : clBlack);
    }
    // Walks wandering over the site, a few centimetres a fix.
    for (int t = 0; t < kTracks; ++t) {
      auto* track = new TFastLineSeries(window);
      track->SetSeriesColor(clGreen);
      for (int k = 0; k < kTrackPoints; ++k) {
        const double s = k * 0.016;
        track->AddXY(t * 120 + s * 0.25 + 10 * std::sin(s / 9), 20 + 18 * std::sin(s / 31 + t));
      }
      track->SetParentChart(window->PlanChart());
    }
    window->SetViewRect(vrXY, -10, 510, -20, 60);
  }
  ~TPlanFixture() {
    const TPlanningScope planning;
    FreeBenchForm(frame);
  }
};

TPlanFixture& Fixture() { return SharedFixture<TPlanFixture>(); }

void BM_PlanToMetafile(benchmark::State& state) {
  TPlanFixture& f = Fixture();
  const TPlanningScope planning;
  int64_t bytes = 0;
  for (auto _ : state) {
    const QByteArray file = f.window->PaintChartToMetafile()->Bytes();
    bytes = file.size();
    benchmark::DoNotOptimize(file.constData());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PlanToMetafile)->Unit(benchmark::kMillisecond);

void BM_PlanToBitmap(benchmark::State& state) {
  TPlanFixture& f = Fixture();
  const TPlanningScope planning;
  const int w = f.window->PlanChart()->ClientWidth(), h = f.window->PlanChart()->ClientHeight();
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(w, h);
  for (auto _ : state) {
    f.window->PlanChart()->PaintTo(*picture.Canvas(), Rect(0, 0, w, h));
    benchmark::DoNotOptimize(picture.Canvas());
  }
}
BENCHMARK(BM_PlanToBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
