// Opening a project file: 20 sites of 50 profiles each, the profiles referring
// to 50 data files of 30000 traces x 64 samples, read through ProjectOpen without
// a window in the planning program (which reads each profile's record header,
// never its samples), beside two yardsticks of the same 1000 profile loads:
//  - the loads alone (T2Dview::LoadFromFile of each profile's file): what the
//    open costs beyond them is the project file's own work (parsing, the
//    found-file check, the sites);
//  - a plain read of what those loads read, each file's record header, through
//    QFile and parsed by nobody.
// The files stay in the page cache between rounds, so all read from memory; the
// project file's own work should stay within a fifth of the loads.

#include "bench/bench_plain_reads.h"
#include "bench/bench_planning_scope.h"
#include "bench/bench_shared_fixtures.h"
#include "bench/bench_toolkit.h"
#include "profiledata/channel_store.h"
#include "project/planning_context.h"
#include "project/planning_shell.h"
#include "project/project_file.h"
#include "project/project_file_host.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixture_builders.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 50;
constexpr int kSites = 20;
constexpr int kTraces = 30000;
constexpr int kSamples = 64;

struct TProjectFiles {
  QTemporaryDir dir;
  QStringList data;
  QString project;

  TProjectFiles() {
    record_fixtures::TRecordFields f;
    f.longTrace = kSamples;
    f.minTrace = 0;
    f.maxTrace = kTraces;
    f.incl.clear();
    f.nmea.clear();
    f.raw = QByteArray(int64_t{kTraces} * kSamples * 4, '\1');
    const QByteArray record = record_fixtures::BuildWgpr(f, 42);
    for (int i = 0; i < kFiles; ++i) {
      data << dir.filePath(QStringLiteral("line%1.dezo").arg(i));
      Write(data.back(), record);
    }
    QString text = QStringLiteral("[MSGPRVERSION]\r\nVERSION=05\r\n[PROJECT]\r\nNAME=Project1\r\nSELECTEDSITEINDEX=0\r\n");
    for (int s = 0; s < kSites; ++s) {
      text += QStringLiteral("[SITE]\r\nINDX=%1\r\nTITLE=Site%2\r\nSELECTEDPROFILEINDEX=0\r\nSELECTED=0\r\n"
                             "SPEEDLIGHTFORALL=0\r\nETALONFILENAME=%3\r\nCOLOR=16711680\r\n[BASELINE]\r\n"
                             "LENGTH=1000000\r\nXBASEPOINT=0\r\nYBASEPOINT=%4\r\nXENDPOINT=1000000\r\nYENDPOINT=%4\r\n"
                             "AZIMUTHBASELINE=9000000\r\n")
                  .arg(s)
                  .arg(s + 1)
                  .arg(data[0])
                  .arg(s * 5000000);
      for (int p = 0; p < kFiles; ++p)
        text += QStringLiteral("[PROFILE]\r\nINDXPROFILE=%1\r\nFILENAME=%2\r\nNUMINPB=%1\r\nVISIBLE=1\r\n")
                    .arg(p)
                    .arg(data[p]);
    }
    text += QStringLiteral("[REPORTS]\r\n[3DMODELS]\r\n[SCANS]\r\n");
    QByteArray bytes;
    for (const QChar c : text) {
      bytes.append(static_cast<char>(c.unicode() & 0xFF));
      bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    project = dir.filePath(QStringLiteral("survey.mpsgpr"));
    Write(project, bytes);
  }

  static void Write(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }
};

TProjectFiles& Files() {
  return SharedFixture<TProjectFiles>();
}

void BM_ProjectFileOpen(benchmark::State& state) {
  BenchToolkit();
  const TPlanningScope planning;
  const QString project = Files().project;
  for (auto _ : state) {
    TVandrelProject read(nullptr);
    TNullProjectFileShell shell;
    if (!TProjectFile(read).Read(project, shell, read.Context().Shell().iniZoom()).Ok) state.SkipWithError("not read");
    if (read.SitesCount() != kSites || read.GetSite(kSites - 1)->ProfilesCount() != kFiles)
      state.SkipWithError("the profiles were not read");
  }
}
BENCHMARK(BM_ProjectFileOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectFileProfileLoadsAlone(benchmark::State& state) {
  BenchToolkit();
  const TPlanningScope planning;
  const QStringList& data = Files().data;
  for (auto _ : state) {
    for (int s = 0; s < kSites; ++s) {
      for (const QString& name : data) {
        T2Dview view(nullptr);
        if (!view.LoadFromFile(name)) state.SkipWithError("not loaded");
      }
    }
  }
}
BENCHMARK(BM_ProjectFileProfileLoadsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectFilePlainReadsOfTheLoads(benchmark::State& state) {
  const QStringList& data = Files().data;
  std::vector<std::vector<bench_plain_reads::TRange>> headers;
  for (const QString& name : data) {
    headers.push_back(bench_plain_reads::RecordHeaders(name));
    if (headers.back().size() != 1) state.SkipWithError("not a profile file");
  }
  std::vector<char> buffer;
  for (auto _ : state)
    for (int s = 0; s < kSites; ++s)
      for (int i = 0; i < kFiles; ++i)
        if (!bench_plain_reads::ReadRanges(data[i], headers[static_cast<size_t>(i)], buffer))
          state.SkipWithError("not read");
}
BENCHMARK(BM_ProjectFilePlainReadsOfTheLoads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
