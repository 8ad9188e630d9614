// The KMZ export of a large GPS survey: 50 profiles of 30000 traces, each with
// an NMEA line per trace, the globe viewer's offset added (positions from the
// lines): the KML text, the radargram pictures, the deflate of the archive.
// The rate is track positions written per second.

#include "bench/bench_planning_scope.h"
#include "bench/bench_toolkit.h"
#include "plan/kml_export.h"
#include "platform/rtl/streams.h"
#include "profiledata/channel_store.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr int kProfiles = 50;
constexpr int kTraces = 30000;

struct TSurvey {
  TPlanningScope planning;
  TVandrelProject project{nullptr};

  TSurvey() {
    BenchToolkit();
    TSite* site = project.GetSite(project.AddSite());
    long double north = 0, east = 0;
    GaussKrugerFromGeo(50.5L, 30.5L, north, east);
    project.X00GPS = static_cast<double>(north);
    project.Y00GPS = static_cast<double>(east);
    project.Xgr00GPS = 30.5;
    project.Ygr00GPS = 50.5;
    project.Xgr00GPS_GoogleEarth = 30.501;
    project.Ygr00GPS_GoogleEarth = 50.502;
    for (int i = 0; i < kProfiles; ++i) {
      // A profile whose file is not read: its channel, lines and track are set here.
      auto* p = new TProfile(QStringLiteral("/nonexistent/line%1.dezo").arg(i), site, nullptr);
      site->AddProfile(p);
      QStringList& lines = p->Settings()->NMEIStrings;
      lines.reserve(kTraces);
      p->xGPS.resize(kTraces);
      p->yGPS.resize(kTraces);
      for (int t = 0; t < kTraces; ++t) {
        lines << QStringLiteral("%1=$GPGGA,120526.00,%2,N,%3,E,1,08,1.0,120.0,M,0.0,M,,*48")
                     .arg(t)
                     .arg(5030.0 + i * 0.01 + t * 0.00002, 0, 'f', 5)
                     .arg(3030.0 + t * 0.00001, 10, 'f', 5, QLatin1Char('0'));
        p->xGPS[static_cast<size_t>(t)] = t * 0.012;
        p->yGPS[static_cast<size_t>(t)] = i * 18.5 + t * 0.037;
      }
      p->D2view->SetMinNumTraces(0);
      p->D2view->SetMaxNumTraces(kTraces);
      p->isGPS = true;
    }
  }
};

TSurvey& Survey() {
  static TSurvey survey;
  return survey;
}

// The whole export: files, archive, folder removed.
void BM_KmzExportGpsSurvey(benchmark::State& state) {
  TSurvey& s = Survey();
  QTemporaryDir dir;
  const TGeoFrame frame = GetGeoOrigin(s.project);
  const TKmzFiles files = KmzFilesFor(QDir(dir.path()).filePath(QStringLiteral("survey.kmz")));
  for (auto _ : state) WriteKmz(s.project, frame, files);
  state.counters["positions/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kProfiles *
                                                         (kTraces - 1),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KmzExportGpsSurvey)->Unit(benchmark::kMillisecond)->UseRealTime();

// The KML text alone, into memory.
void BM_KmlTextGpsSurvey(benchmark::State& state) {
  TSurvey& s = Survey();
  const TGeoFrame frame = GetGeoOrigin(s.project);
  for (auto _ : state) {
    TMemoryStream out;
    TKmlExport e(s.project, frame);
    TKmlText text(out);
    KmlWriteDocument(text, e);
    benchmark::DoNotOptimize(out.Bytes().size());
  }
  state.counters["positions/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kProfiles *
                                                         (kTraces - 1),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KmlTextGpsSurvey)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
