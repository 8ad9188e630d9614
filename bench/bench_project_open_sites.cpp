// Opening a project of many sites in a project window: projects of 300 and of
// 3000 sites of one profile each (its own data file of 100 traces x 16
// samples, the sites' base lines spread over the plan), read through the
// window's Open (ProjectOpen: the file read into the model, then the plan,
// axes, selection, tree and "Move to" menu built once), both sizes in every
// round, each in a new window. The time of a project should grow with its
// sites: 3000 sites within 10x the time of 300 and under 10 s.
// Projects of 1000, 4000 and 16000 sites without profiles (only their base
// lines) are opened the same way: the time per site of the largest should stay
// within 2x that of the smallest.
//
//   gpr_bench --benchmark_filter=BM_OpenProjectOfManySites
//   gpr_bench --benchmark_filter=BM_OpenProjectOfSitesWithoutProfiles

#include "bench/bench_planning_scope.h"
#include "bench/bench_shared_fixtures.h"
#include "bench/bench_toolkit.h"
#include "plan/project_form.h"
#include "project/planning_context.h"
#include "platform/ui/menus.h"
#include "platform/ui/tree_view.h"
#include "project/vandrel_project.h"
#include "raster/raster_library.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/profile_fields.h"
#include "tests/project/project_file_fixtures.h"
#include "tests/support/ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kSmall = 300;
constexpr int kLarge = 3000;

// The data files of kLarge sites and the two project files naming the first
// kSmall and all of them; the frame the project windows open in.
struct TSiteProjects {
  QTemporaryDir dir;
  QString small, large;
  TMdiFrameForm* frame = nullptr;
  TPlanningContext context;

  TSiteProjects() {
    const TPlanningScope planning;
    BenchToolkit();
    RasterLibraryStartup();
    const QDir folder(dir.path());
    QDir().mkpath(folder.filePath(QStringLiteral("data")));
    record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(16);
    f.maxTrace = 100;
    f.incl.resize(100);
    f.FillRaw();
    QStringList files;
    for (int i = 0; i < kLarge; ++i)
      files << profile_fields::WriteProfileFile(QDir(folder.filePath(QStringLiteral("data"))),
                                                QStringLiteral("s%1.dezo").arg(i), f);
    small = Write(folder.filePath(QStringLiteral("small.mpsgpr")), files, kSmall);
    large = Write(folder.filePath(QStringLiteral("large.mpsgpr")), files, kLarge);
    Application->CreateForm(frame);
    frame->SetBounds(0, 0, 1200, 800);
    frame->Show();
  }
  ~TSiteProjects() { FreeBenchForm(frame); }

  // A project of the first `sites` files, one site each, on a grid of sites
  // 20 m apart.
  static QString Write(const QString& path, const QStringList& files, int sites) {
    QString text = QStringLiteral("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=p\r\nSELECTEDSITEINDEX=0\r\n");
    for (int i = 0; i < sites; ++i) {
      const int64_t x = (i % 60) * 2000000LL, y = (i / 60) * 2000000LL;
      text += QStringLiteral(
                  "[SITE]\r\nINDX=%1\r\nTITLE=Site%2\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=0\r\n"
                  "SPEEDLIGHTFORALL=0\r\nETALONFILENAME=%3\r\nCOLOR=255\r\n[BASELINE]\r\nLENGTH=1000000\r\n"
                  "XBASEPOINT=%4\r\nYBASEPOINT=%5\r\nXENDPOINT=%6\r\nYENDPOINT=%5\r\nAZIMUTHBASELINE=9000000\r\n"
                  "[PROFILE]\r\nINDXPROFILE=0\r\nFILENAME=%3\r\nNUMINPB=-1\r\nVISIBLE=1\r\n")
                  .arg(i)
                  .arg(i + 1)
                  .arg(files[i])
                  .arg(x)
                  .arg(y)
                  .arg(x + 1000000);
    }
    text += QStringLiteral("[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(project_file_fixtures::Utf16LeBytes(text));
    return path;
  }

  // A project of `sites` sites without profiles, on the same grid.
  static QString WriteWithoutProfiles(const QString& path, int sites) {
    QString text = QStringLiteral("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=p\r\nSELECTEDSITEINDEX=0\r\n");
    for (int i = 0; i < sites; ++i) {
      const int64_t x = (i % 60) * 2000000LL, y = (i / 60) * 2000000LL;
      text += QStringLiteral(
                  "[SITE]\r\nINDX=%1\r\nTITLE=Site%2\r\nSELECTEDPROFILEINDEX=-1\r\nSELECTED=0\r\n"
                  "SPEEDLIGHTFORALL=0\r\nETALONFILENAME=\r\nCOLOR=255\r\n[BASELINE]\r\nLENGTH=1000000\r\n"
                  "XBASEPOINT=%3\r\nYBASEPOINT=%4\r\nXENDPOINT=%5\r\nYENDPOINT=%4\r\nAZIMUTHBASELINE=9000000\r\n")
                  .arg(i)
                  .arg(i + 1)
                  .arg(x)
                  .arg(y)
                  .arg(x + 1000000);
    }
    text += QStringLiteral("[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(project_file_fixtures::Utf16LeBytes(text));
    return path;
  }

  // Seconds to open file in a new project window of one site, as Open Project
  // makes it; false in ok when the window does not show `sites` sites.
  double Open(const QString& file, int sites, bool& ok) {
    const TMainFormScope mainForm(frame);
    auto* form = TComponent::Create<TProjectForm>(frame, context);
    form->AddSite();
    const auto start = std::chrono::steady_clock::now();
    const bool read = form->ProjectOpen(file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // What the user sees: every site in the tree and every other one in "Move to".
    TTreeNode* root = form->ProjectTree()->Items()->GetFirstNode();
    ok = read && form->Project()->SitesCount() == sites && root && root->Count() == sites + 1 &&
         FormProbe(*form).MoveToItem->Count() == sites - 1;
    form->Project()->isChange = false;
    form->Free();
    Application->ProcessMessages();
    return seconds;
  }
};

TSiteProjects& Projects() { return SharedFixture<TSiteProjects>(); }

// The middle of the rounds' times: a round another process held up does not
// move it.
double Median(std::vector<double> times) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  const size_t mid = times.size() / 2;
  return times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
}

// Times `measure` (seconds for a number of sites; false in ok when the window
// does not show them) on 300 and on 3000 sites in every round, and reports
// the median of each with their ratio.
template <typename F>
void MeasureSmallAndLarge(benchmark::State& state, F measure) {
  const TPlanningScope planning;
  std::vector<double> small, large;
  for (auto _ : state) {
    bool ok = false;
    const double s = measure(kSmall, ok);
    if (!ok) state.SkipWithError("the 300 sites were not shown whole");
    const double l = measure(kLarge, ok);
    if (!ok) state.SkipWithError("the 3000 sites were not shown whole");
    small.push_back(s);
    large.push_back(l);
    state.SetIterationTime(s + l);
  }
  const double s = Median(small), l = Median(large);
  state.counters["ms_300_sites"] = s * 1000;
  state.counters["ms_3000_sites"] = l * 1000;
  state.counters["ratio_3000_to_300"] = s > 0 ? l / s : 0;
}

void BM_OpenProjectOfManySites(benchmark::State& state) {
  TSiteProjects& projects = Projects();
  MeasureSmallAndLarge(state, [&](int sites, bool& ok) {
    return projects.Open(sites == kSmall ? projects.small : projects.large, sites, ok);
  });
}
BENCHMARK(BM_OpenProjectOfManySites)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Sites without profiles: 1000, 4000 and 16000 of them, each size in every
// round; the counters give the median milliseconds per site of each size and
// the ratio of the largest's to the smallest's.
void BM_OpenProjectOfSitesWithoutProfiles(benchmark::State& state) {
  TSiteProjects& projects = Projects();
  const TPlanningScope planning;
  constexpr int kSizes[] = {1000, 4000, 16000};
  std::vector<QString> files;
  for (const int sites : kSizes)
    files.push_back(TSiteProjects::WriteWithoutProfiles(
        QDir(projects.dir.path()).filePath(QStringLiteral("bare%1.mpsgpr").arg(sites)), sites));
  std::vector<std::vector<double>> times(std::size(kSizes));
  for (auto _ : state) {
    double round = 0;
    for (size_t i = 0; i < std::size(kSizes); ++i) {
      bool ok = false;
      const double seconds = projects.Open(files[i], kSizes[i], ok);
      if (!ok) state.SkipWithError("the sites were not shown whole");
      times[i].push_back(seconds);
      round += seconds;
    }
    state.SetIterationTime(round);
  }
  std::vector<double> perSite;
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    perSite.push_back(Median(times[i]) * 1000 / kSizes[i]);
    state.counters["ms_per_site_" + std::to_string(kSizes[i])] = perSite.back();
  }
  state.counters["per_site_ratio_16000_to_1000"] = perSite.front() > 0 ? perSite.back() / perSite.front() : 0;
}
BENCHMARK(BM_OpenProjectOfSitesWithoutProfiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Seconds to add `sites` sites by hand (Add Site, one after the other) to a
// new project window; false in ok when the window does not show them all.
double AddSitesByHand(TSiteProjects& projects, int sites, bool& ok) {
  const TMainFormScope mainForm(projects.frame);
  auto* form = TComponent::Create<TProjectForm>(projects.frame, projects.context);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < sites; ++i) form->AddSite();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  TTreeNode* root = form->ProjectTree()->Items()->GetFirstNode();
  ok = form->Project()->SitesCount() == sites && root && root->Count() == sites + 1 &&
       FormProbe(*form).MoveToItem->Count() == sites - 1;
  form->Project()->isChange = false;
  form->Free();
  Application->ProcessMessages();
  return seconds;
}

void BM_AddManySitesByHand(benchmark::State& state) {
  TSiteProjects& projects = Projects();
  MeasureSmallAndLarge(state, [&](int sites, bool& ok) { return AddSitesByHand(projects, sites, ok); });
}
BENCHMARK(BM_AddManySitesByHand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
