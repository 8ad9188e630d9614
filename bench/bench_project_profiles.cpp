// The planning program's profiles: creating 1000 profiles from one data file of
// 30000 traces x 512 samples against reading its header 1000 times (the samples
// are skipped, so the two should be close), and building the GPS track of a
// 30000-trace profile with a fix every 5 traces against parsing and projecting
// its 6000 sentences alone (nothing in the build grows faster than the traces).

#include "bench/bench_shared_fixtures.h"
#include "bench/bench_toolkit.h"
#include "platform/rtl/streams.h"
#include "profiledata/channel_store.h"
#include "profiledata/nmea_track.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "bench/bench_planning_scope.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// 30000 traces with a fix every 5 give 6000 sentences, the last at trace index 29995. Keep kTraces
// a multiple of kFixEvery so that the fixes stay evenly spread to the end.
constexpr int kTraces = 30000;
constexpr int kSamples = 512;
constexpr int kFixEvery = 5;


// Position moves with the trace in NMEA's degrees-and-minutes form: t = 5 gives latitude
// 5030.50010, t = 29995 gives 5031.09990. The minutes never reach 60 over the whole run, so the
// plain addition needs no carry into degrees.
QByteArray Sentence(int t) {
  return QStringLiteral("$GPGGA,120526.00,%1,N,%2,E,1,08,1.0,120.0,M,0.0,M,,*48")
      .arg(5030.5 + t * 0.00002, 0, 'f', 5)
      .arg(3930.0 + t * 0.00001, 10, 'f', 5, QLatin1Char('0'))
      .toLatin1();
}

// Both files come from the same fields and differ only in their NMEA text. The temporary directory
// goes with the struct, so the struct must live as long as a benchmark still opens the files.
struct TProfileFile {
  QTemporaryDir dir;
  QString plain;
  QString gps;
  QStringList sentences;

  TProfileFile() {
    record_fixtures::TRecordFields f;
    f.longTrace = kSamples;
    f.minTrace = 0;
    f.maxTrace = kTraces;
    f.incl.clear();
    f.nmea.clear();
    f.wasFlip = false;
    // Four bytes a sample: 30000 x 512 x 4 = 61,440,000 bytes, large enough that reading the
    // samples would show plainly against a header read.
    f.raw = QByteArray(int64_t{kTraces} * kSamples * 4, '\1');
    plain = dir.filePath(QStringLiteral("plain.dezo"));
    Write(plain, record_fixtures::BuildWgpr(f, 42));

    QList<QByteArray> lines;
    for (int t = 0; t < kTraces; t += kFixEvery) {
      // Each line is keyed by its trace counted from 1: t = 0 is written under 1, t = 5 under 6.
      lines << QByteArray::number(t + 1) + "=" + Sentence(t);
      // The same text without its key, so that the parse-only benchmark works on exactly the
      // sentences the track is built from.
      sentences << QString::fromLatin1(Sentence(t));
    }
    // Set only after the plain file is written, which therefore holds no track.
    f.nmea = lines.join("\r\n");
    gps = dir.filePath(QStringLiteral("gps.dezo"));
    Write(gps, record_fixtures::BuildWgpr(f, 42));
  }

  static void Write(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }
};

TProfileFile& Files() {
  return SharedFixture<TProfileFile>();
}

void BM_ProjectProfilesFromOneFile(benchmark::State& state) {
  BenchToolkit();
  TPlanningScope planning;
  const QString file = Files().plain;
  for (auto _ : state) {
    // Made inside the timed loop, so a round covers building the project with its 1000 profiles
    // and tearing it down again.
    TVandrelProject project(nullptr);
    TSite* site = project.GetSite(project.AddSite());
    for (int i = 0; i < 1000; ++i) site->AddProfile(new TProfile(file, site));
    // Index 999 is the last profile added; its trace count shows that the header was really read.
    if (site->Profile(999)->D2view->NumTraces() != kTraces) state.SkipWithError("not loaded");
  }
}
BENCHMARK(BM_ProjectProfilesFromOneFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectProfileHeaderReads(benchmark::State& state) {
  BenchToolkit();
  TPlanningScope planning;
  const QString file = Files().plain;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      // A new view and a newly opened stream for each read, so that nothing carries over from the
      // read before and the cost of opening the file is counted.
      T2Dview view(nullptr);
      TFileStream stream(file, fmOpenRead | fmShareDenyNone);
      int64_t recordEnd = stream.Size();
      if (!view.Settings()->ReadSetValue(file, stream, 0, recordEnd, 0)) state.SkipWithError("no header");
    }
  }
}
BENCHMARK(BM_ProjectProfileHeaderReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectGpsTrack(benchmark::State& state) {
  BenchToolkit();
  TPlanningScope planning;
  TVandrelProject project(nullptr);
  TSite* site = project.GetSite(project.AddSite());
  // Loaded once before the loop: the rounds time the track alone, not the file.
  auto* profile = new TProfile(Files().gps, site);
  site->AddProfile(profile);
  int32_t shift = 0;
  for (auto _ : state) {
    // A new offset makes the track stale: every round is a whole build.
    shift += 1000;  // 1 cm: above the 1 mm a track is kept for
    profile->D2view->Settings()->SetStartYShift(shift);
    profile->GPSarrayToMetres();
    benchmark::DoNotOptimize(profile->Gps().xGPS().data());
  }
  // The track holds a point for every trace, 30000, and not just one for each of the 6000 fixes.
  if (profile->Gps().xGPS().size() != kTraces) state.SkipWithError("no track");
  state.SetItemsProcessed(int64_t(state.iterations()) * kTraces);
}
BENCHMARK(BM_ProjectGpsTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectGpsSentencesAlone(benchmark::State& state) {
  const QStringList& sentences = Files().sentences;
  for (auto _ : state) {
    long double sum = 0;
    for (const QString& s : sentences) {
      // Cleared for each sentence; one that is refused adds nothing to the sum.
      long double north = 0, east = 0, lat = 0, lon = 0;
      if (NmeaLinePosition(s, north, east, lat, lon)) sum += north + east;
    }
    benchmark::DoNotOptimize(sum);
  }
  // Items here are sentences, while the track benchmark counts traces. Compare the two by time per
  // round, not by items per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * sentences.size());
}
BENCHMARK(BM_ProjectGpsSentencesAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
