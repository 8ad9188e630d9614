// The project window's tree and selection on a large project: 20 sites of 50
// profiles with 5 object markers each (about 6000 nodes). The tree is rebuilt
// after every sort of a site; a selection moves to a neighbour with seven
// strips and their rulers shown.

#include "bench/bench_planning_scope.h"
#include "bench/bench_toolkit.h"
#include "plan/project_form.h"
#include "platform/ui/application.h"
#include "platform/ui/tree_view.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSites = 20;
constexpr int kProfiles = 50;
constexpr int kMarkers = 5;

class TBenchMdiFrame : public TForm {
public:
  explicit TBenchMdiFrame(TComponent* owner) : TForm(owner) { SetFormStyle(fsMDIForm); }
};

struct TLargeProject {
  TPlanningScope planning;
  TProjectForm* form = nullptr;

  TLargeProject() {
    BenchToolkit();
    // A project window lives in the program's MDI main form.
    TForm* frame = Application->MainForm();
    if (!frame || frame->FormStyle() != fsMDIForm) {
      TBenchMdiFrame* own = nullptr;
      Application->CreateForm(own);
      own->SetBounds(0, 0, 1200, 800);
      own->Show();
      frame = own;
    }
    form = TComponent::Create<TProjectForm>(frame);
    const TColor colours[kMarkers] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF};
    for (int s = 0; s < kSites; ++s) {
      form->AddSite();
      TSite* site = form->VandrelProject->GetSite(s);
      for (int i = 0; i < kProfiles; ++i) {
        // A profile whose file is not read: its markers are set here.
        auto* p = new TProfile(QStringLiteral("/nonexistent/s%1/line%2.dezo").arg(s).arg(i), site, form);
        site->AddProfile(p);
        for (int m = 0; m < kMarkers; ++m)
          p->Settings()->ObjectMarkersArray->Add(m, colours[m], QStringLiteral("marker %1").arg(m), 10 * m, 100 * m);
        // Nothing to save when a selection leaves it.
        p->Settings()->SetNeedForSave(false);
      }
    }
    form->cNumProfilesOnVivira = 3;
    form->CreatePrjTreeView(nullptr);
  }
};

TLargeProject& Project() {
  static TLargeProject* project = new TLargeProject();
  return *project;
}

void BM_CreatePrjTreeView(benchmark::State& state) {
  TProjectForm& form = *Project().form;
  for (auto _ : state) form.CreatePrjTreeView(nullptr);
  state.counters["nodes"] = form.PrjTreeView->Items()->Count();
  state.SetItemsProcessed(state.iterations() * form.PrjTreeView->Items()->Count());
}
BENCHMARK(BM_CreatePrjTreeView)->Unit(benchmark::kMillisecond);

void BM_ChangeSelectedToANeighbour(benchmark::State& state) {
  TProjectForm& form = *Project().form;
  form.ChangeSelected(0, 20);
  int next = 21;
  for (auto _ : state) {
    form.ChangeSelected(0, next);
    next = next == 21 ? 20 : 21;
  }
  state.counters["strips"] = static_cast<double>(form.RightRulers().size());
}
BENCHMARK(BM_ChangeSelectedToANeighbour)->Unit(benchmark::kMillisecond);

}  // namespace
