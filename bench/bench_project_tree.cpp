// The project window's tree and selection on a large project: 20 sites of 50
// profiles with 5 object markers each (about 6000 nodes), every profile read
// from a data file of 3000 traces x 256 samples with its 8-bit picture (profile
// i of each site from the i-th of 50 files). The tree is rebuilt after every
// sort of a site; a selection moves to a neighbour with seven strips, each
// resampled from its profile's picture, and their rulers shown.

#include "bench/bench_planning_scope.h"
#include "bench/bench_shared_fixtures.h"
#include "bench/bench_toolkit.h"
#include "plan/project_form.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/tree_view.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "raster/raster_library.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/profile_fields.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSites = 20;
constexpr int kProfiles = 50;
constexpr int kMarkers = 5;
constexpr int kTraces = 3000;
constexpr int kSamples = 256;

// A profile data file of kTraces x kSamples with its picture: bands that
// change along the profile, as a radargram's do.
QString WriteProfile(const QDir& folder, int index) {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(kSamples);
  f.maxTrace = kTraces;
  f.incl.resize(kTraces);
  f.FillRaw();
  TBitmap picture;
  picture.SetPixelFormat(pf8bit);
  picture.SetSize(kTraces, kSamples);
  for (int y = 0; y < kSamples; ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < kTraces; ++x) row[x] = static_cast<uint8_t>((y * 3 + x / 7 + index * 11) & 0xFF);
  }
  TMemoryStream bytes;
  picture.SaveToStream(bytes);
  f.picture = bytes.Bytes();
  return profile_fields::WriteProfileFile(folder, QStringLiteral("line%1.dezo").arg(index), f);
}

class TBenchMdiFrame : public TForm {
public:
  explicit TBenchMdiFrame(TComponent* owner) : TForm(owner) { SetFormStyle(fsMDIForm); }
};

struct TLargeProject {
  QTemporaryDir dir;
  TPlanningContext context;
  TBenchMdiFrame* frame = nullptr;
  TProjectForm* form = nullptr;

  TLargeProject() {
    const TPlanningScope planning;
    BenchToolkit();
    RasterLibraryStartup();
    QStringList files;
    for (int i = 0; i < kProfiles; ++i) files << WriteProfile(QDir(dir.path()), i);
    // A project window lives in the program's MDI main form: a frame of its
    // own, shown at a size of its own, whatever other benchmarks made before.
    Application->CreateForm(frame);
    frame->SetBounds(0, 0, 1200, 800);
    frame->Show();
    const TMainFormScope mainForm(frame);
    form = TComponent::Create<TProjectForm>(frame, context);
    const TColor colours[kMarkers] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF};
    for (int s = 0; s < kSites; ++s) {
      form->AddSite();
      TSite* site = form->Project()->GetSite(s);
      for (int i = 0; i < kProfiles; ++i) {
        auto* p = new TProfile(files[i], site);
        p->Settings()->SetStartYShift(i * 40000);
        site->AddProfile(p);
        for (int m = 0; m < kMarkers; ++m)
          p->Settings()->ObjectMarkersArray->Add(m, colours[m], QStringLiteral("marker %1").arg(m), 10 * m, 100 * m);
        // Nothing to save when a selection leaves it.
        p->Settings()->SetNeedForSave(false);
      }
    }
    FormProbe(*form).State.cNumProfilesOnVivira = 3;
    form->CreatePrjTreeView(nullptr);
  }
  ~TLargeProject() {
    const TPlanningScope planning;
    FreeBenchForm(frame);
  }
};

TLargeProject& Project() { return SharedFixture<TLargeProject>(); }

void BM_CreatePrjTreeView(benchmark::State& state) {
  const TPlanningScope planning;
  TProjectForm& form = *Project().form;
  for (auto _ : state) form.CreatePrjTreeView(nullptr);
  state.counters["nodes"] = form.ProjectTree()->Items()->Count();
  state.SetItemsProcessed(state.iterations() * form.ProjectTree()->Items()->Count());
}
BENCHMARK(BM_CreatePrjTreeView)->Unit(benchmark::kMillisecond);

void BM_ChangeSelectedToANeighbour(benchmark::State& state) {
  const TPlanningScope planning;
  TProjectForm& form = *Project().form;
  form.ChangeSelected(0, 20);
  int next = 21;
  for (auto _ : state) {
    form.ChangeSelected(0, next);
    next = next == 21 ? 20 : 21;
  }
  // The strips shown: profiles with a place in the strip box and a picture.
  int strips = 0;
  double pixels = 0;
  for (TProfile* p : form.Project()->GetSite(0)->Profiles()) {
    if (p->Strip().NumInPB() < 0) continue;
    const TBitmap* picture = p->Strip().BmpAfterZoom();
    const double area = picture ? double(picture->Width()) * picture->Height() : 0.0;
    if (area == 0) state.SkipWithError("a strip without a picture");
    ++strips;
    pixels += area;
  }
  if (strips != 7) state.SkipWithError("not seven strips");
  state.counters["strips"] = strips;
  state.counters["strip_pixels"] = pixels;
}
BENCHMARK(BM_ChangeSelectedToANeighbour)->Unit(benchmark::kMillisecond);

}  // namespace
