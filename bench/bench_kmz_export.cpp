// The KMZ export of a large GPS survey: 50 profiles of 30000 traces x 512
// samples, each with an NMEA line per trace and its radargram picture (8 bits a
// pixel), the globe viewer's offset added (positions from the lines).
//
// BM_KmzExportGpsSurvey is the whole export into a temporary folder: the KML
// text, the 50 radargram pictures scaled down to the archive's longest side
// (20000 x 341) and encoded as JPEG files, the archive (the text deflated, the
// JPEGs stored) and the folder removed; threads:1 makes the pictures on the
// calling thread after the text, threads:0 on one thread per processor (at most
// 8) beside it, as the program does.
//
// The yardstick, BM_RadargramJpegsAlone: the same 50 JPEGs encoded alone, one
// after another on one thread, into memory, from 32-bit pictures already at
// the archive's size (made beforehand and not timed); no scaling, no files, no
// archive. The export should stay within twice of it. BM_RadargramJpegsFromPictures
// adds the scaling down from the radargram pictures, on one thread, as the
// export makes each picture. The KML text is timed alone too, with every track
// point taken back from plan metres through the projection as well. The rates
// are track positions per second.

#include "bench/bench_planning_scope.h"
#include "bench/bench_shared_fixtures.h"
#include "bench/bench_toolkit.h"
#include "plan/kml_export.h"
#include "plan/strip_image.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/jpeg_image.h"
#include "profiledata/channel_store.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "raster/raster_library.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kProfiles = 50;
constexpr int kTraces = 30000;
constexpr int kSamples = 512;

// A radargram picture of a trace per column and a sample per row, 8 bits with
// a blue-white-red palette; each profile's layers lie a little differently.
std::unique_ptr<TBitmap> RadargramPicture(int profile) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf8bit);
  picture->SetSize(kTraces, kSamples);
  TMaxLogPalette log;
  log.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    const auto up = static_cast<uint8_t>(std::min(255, 2 * i)), down = static_cast<uint8_t>(std::min(255, 510 - 2 * i));
    log.palPalEntry[static_cast<size_t>(i)] = {up, static_cast<uint8_t>(std::min(up, down)), down, 0};
  }
  picture->SetPalette(CreatePalette(log));
  // Layers sin(0.15 y + bend(x)) fading with depth, from a table of a period.
  constexpr int kPeriod = 4096;
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<double> wave(kPeriod);
  for (int k = 0; k < kPeriod; ++k) wave[static_cast<size_t>(k)] = std::sin(kTwoPi * k / kPeriod);
  std::vector<double> bend(kTraces);
  for (int x = 0; x < kTraces; ++x) bend[static_cast<size_t>(x)] = std::sin(x * 0.002 + profile) * 3 + kTwoPi;
  for (int y = 0; y < kSamples; ++y) {
    uint8_t* row = picture->ScanLine(y);
    const double fade = 127 * std::exp(-y / 300.0);
    for (int x = 0; x < kTraces; ++x) {
      const auto k = static_cast<int>((y * 0.15 + bend[static_cast<size_t>(x)]) * (kPeriod / kTwoPi)) % kPeriod;
      row[x] = static_cast<uint8_t>(127.5 + fade * wave[static_cast<size_t>(k)]);
    }
  }
  return picture;
}

struct TSurvey {
  TPlanningScope planning;
  TVandrelProject project{nullptr};

  TSurvey() {
    BenchToolkit();
    // Pictures past the archive's longest side are resampled through it.
    RasterLibraryStartup();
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
      auto* p = new TProfile(QStringLiteral("/nonexistent/line%1.dezo").arg(i), site);
      site->AddProfile(p);
      QStringList& lines = p->Settings()->NMEIStrings;
      lines.reserve(kTraces);
      std::vector<double> x(kTraces), y(kTraces);
      for (int t = 0; t < kTraces; ++t) {
        // Trace t's line is named t + 1, as a recording names it.
        lines << QStringLiteral("%1=$GPGGA,120526.00,%2,N,%3,E,1,08,1.0,120.0,M,0.0,M,,*48")
                     .arg(t + 1)
                     .arg(5030.0 + i * 0.01 + t * 0.00002, 0, 'f', 5)
                     .arg(3030.0 + t * 0.00001, 10, 'f', 5, QLatin1Char('0'));
        x[static_cast<size_t>(t)] = t * 0.012;
        y[static_cast<size_t>(t)] = i * 18.5 + t * 0.037;
      }
      p->Gps().SetTrack(std::move(x), std::move(y));
      p->D2view->SetMinNumTraces(0);
      p->D2view->SetMaxNumTraces(kTraces);
      p->Gps().SetGPS(true);
      p->Settings()->Bmp = RadargramPicture(i);
    }
  }
};

TSurvey& Survey() {
  return SharedFixture<TSurvey>();
}

// The rate of track positions written, positionsPerProfile per profile and run.
void CountPositions(benchmark::State& state, int positionsPerProfile) {
  state.counters["positions/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kProfiles * positionsPerProfile, benchmark::Counter::kIsRate);
}

// The whole export: files, archive, folder removed; the pictures made on the
// threads given (0: one per processor, at most 8).
void BM_KmzExportGpsSurvey(benchmark::State& state) {
  TSurvey& s = Survey();
  QTemporaryDir dir;
  const TGeoFrame frame = GetGeoOrigin(s.project);
  const TKmzFiles files = KmzFilesFor(QDir(dir.path()).filePath(QStringLiteral("survey.kmz")));
  for (auto _ : state) WriteKmz(s.project, frame, files, static_cast<int>(state.range(0)));
  CountPositions(state, kTraces - 1);
}
BENCHMARK(BM_KmzExportGpsSurvey)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the 50 radargram JPEGs alone, encoded one after another into
// memory from 32-bit pictures already at the archive's size; counted as the
// export is, so that the rates compare.
struct TScaledPictures {
  std::vector<std::unique_ptr<TBitmap>> pictures;
};

void BM_RadargramJpegsAlone(benchmark::State& state) {
  TSurvey& s = Survey();
  std::vector<std::unique_ptr<TBitmap>>& pictures = SharedFixture<TScaledPictures>().pictures;
  if (pictures.empty()) {
    const int height = static_cast<int>(std::lround(static_cast<double>(kSamples) * kKmzMaxPictureSide / kTraces));
    for (TProfile* p : s.project.GetSite(0)->Profiles()) {
      auto scaled = std::make_unique<TBitmap>();
      if (!ResampleStrip(*p->Settings()->Bmp, kKmzMaxPictureSide, height, false, *scaled, nullptr, sfBlockAverage))
        state.SkipWithError("no memory");
      pictures.push_back(std::move(scaled));
    }
  }
  for (auto _ : state) {
    for (const auto& picture : pictures) {
      TJPEGImage jpeg;
      jpeg.Assign(*picture);
      TMemoryStream out;
      jpeg.SaveToStream(out);
      benchmark::DoNotOptimize(out.Size());
    }
  }
  CountPositions(state, kTraces - 1);
}
BENCHMARK(BM_RadargramJpegsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 50 JPEGs made from the radargram pictures as the export makes them: each
// scaled down to the archive's longest side, then encoded.
void BM_RadargramJpegsFromPictures(benchmark::State& state) {
  TSurvey& s = Survey();
  TKmzPictureScratch scratch;
  for (auto _ : state) {
    for (TProfile* p : s.project.GetSite(0)->Profiles()) {
      TJPEGImage jpeg;
      if (!KmzRadargramJpeg(*p->Settings()->Bmp, jpeg, &scratch)) state.SkipWithError("no memory");
      TMemoryStream out;
      jpeg.SaveToStream(out);
      benchmark::DoNotOptimize(out.Size());
    }
  }
  CountPositions(state, kTraces - 1);
}
BENCHMARK(BM_RadargramJpegsFromPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

// The KML text alone, into memory, in the frame given.
void WriteKmlText(benchmark::State& state, const TGeoFrame& frame, int positionsPerProfile) {
  TSurvey& s = Survey();
  for (auto _ : state) {
    TMemoryStream out;
    TKmlExport e(s.project, frame);
    TKmlText text(out);
    KmlWriteDocument(text, e);
    benchmark::DoNotOptimize(out.Bytes().size());
  }
  CountPositions(state, positionsPerProfile);
}

// Positions from the NMEA lines.
void BM_KmlTextGpsSurvey(benchmark::State& state) { WriteKmlText(state, GetGeoOrigin(Survey().project), kTraces - 1); }
BENCHMARK(BM_KmlTextGpsSurvey)->Unit(benchmark::kMillisecond)->UseRealTime();

// The corrected origin used directly: every track point is taken back from
// plan metres through the inverse projection.
void BM_KmlTextTrackPointsFromPlanMetres(benchmark::State& state) {
  TVandrelProject& project = Survey().project;
  project.MetrToGps_GoogleEarth = true;
  const TGeoFrame frame = GetGeoOrigin(project);
  project.MetrToGps_GoogleEarth = false;
  WriteKmlText(state, frame, kTraces);
}
BENCHMARK(BM_KmlTextTrackPointsFromPlanMetres)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
