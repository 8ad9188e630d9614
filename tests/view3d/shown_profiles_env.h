#pragma once
// A project of real profiles placed by hand on the plan, for the 3D window's
// tests: each profile reads its own data file (written from record fields),
// stands where the test says, and gets a view picture of its own.

#include "platform/ui/bitmap.h"
#include "profiledata/gpr_constants.h"
#include "profiledata/setting_data.h"
#include "project/base_line.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/profiledata/record_fixtures.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace shown_profiles {

// Pixels per metre of every profile and of every site's reference, so that a
// null shift of n samples stands n / 100 m above the surface.
constexpr long double kPxTo1M = 100;

struct TProfileSpec {
  // Plan start (m) and the azimuth of the line (degrees clockwise from +Y:
  // 90 runs along +px).
  double x = 0, y = 0, azimuth = 90;
  // Traces of wheelStep mm each (1 cm: 1000 make 10 m).
  int32_t traces = 1000;
  double wheelStep = 10;
  // Samples per trace; the time window is `depth` metres deep at the wave
  // speed `speed` (m/us), so a sample is depth / longTrace metres.
  int32_t longTrace = 100;
  double depth = 5;
  int32_t speed = 100;
  int32_t nullShift = 0;
  bool wasFlip = false;
  TDirection direction = forth;
  std::vector<record_fixtures::TObjectFields> objects;
  std::vector<record_fixtures::TPolylineFields> polylines;
  QString name;  // the data file's name; "p<n>.dezo" when empty
  // The record's NMEA lines ("<trace + 1>=<sentence>", CR LF between): a
  // profile of more than one is placed by the track its fixes give.
  QByteArray nmea;
  // The view picture: traces x longTrace, dark at trace 0 and light at the
  // last trace; false keeps the picture a new channel has (0 x 2).
  bool picture = true;
};

// A profile from (x, y) along azimuth (degrees) of traces traces.
inline TProfileSpec Along(double x, double y, double azimuth, int32_t traces = 1000) {
  TProfileSpec spec;
  spec.x = x;
  spec.y = y;
  spec.azimuth = azimuth;
  spec.traces = traces;
  return spec;
}

// The same, longTrace samples in a window depth metres deep, the zero line at
// sample nullShift.
inline TProfileSpec Deep(TProfileSpec spec, int32_t longTrace, double depth, int32_t nullShift) {
  spec.longTrace = longTrace;
  spec.depth = depth;
  spec.nullShift = nullShift;
  return spec;
}

// An 8-bit picture (grey ramp palette) whose column x holds x x 255 / (w - 1).
inline std::unique_ptr<TBitmap> ColumnRamp(int width, int height) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf8bit);
  picture->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture->ScanLine(y);
    for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
  }
  return picture;
}

class TShownProject {
public:
  TShownProject() : project_(std::make_unique<TVandrelProject>(nullptr)) {}
  // Profiles added to a project window's project.
  explicit TShownProject(TVandrelProject* project) : external_(project) {}
  ~TShownProject() {
    if (project_) project_->isChange = false;
  }

  TVandrelProject& Project() { return external_ ? *external_ : *project_; }

  // A new absolute site whose base line starts at (x, y) along +px: its
  // profiles start on the line y, each at its own x.
  TSite* NewSite(double x, double y) {
    TSite* site = Project().GetSite(Project().AddSite());
    site->SetTypeSite(tsAbsolute);
    site->BaseLine->SetXBasePoint(static_cast<int32_t>(std::lround(x * 100000)));
    site->BaseLine->SetYBasePoint(static_cast<int32_t>(std::lround(y * 100000)));
    site->BaseLine->SetAzimuthBaseLine(9000000);
    site->EtalonPxTo1M = kPxTo1M;
    return site;
  }

  // The profile of spec on site (a new site at its start when none); its
  // start lies on the site's base line.
  TProfile* Add(const TProfileSpec& spec, TSite* site = nullptr) {
    if (!site) site = NewSite(spec.x, spec.y);
    record_fixtures::TRecordFields f;
    f.longTrace = spec.longTrace;
    f.speedLight = spec.speed;
    // Two-way time of the window: depth x 2 / (speed in m/ns).
    f.spanWidth = spec.speed == 100 ? spec.depth * 20 : spec.depth * 2000 / spec.speed;
    f.nullShift = spec.nullShift;
    f.wheelStep = spec.wheelStep;
    f.wheelMult = 1;
    f.topoType = ttNil;
    f.wasFlip = spec.wasFlip;
    f.direction = spec.direction;
    f.minTrace = 0;
    f.maxTrace = spec.traces;
    f.incl.resize(static_cast<size_t>(spec.traces));
    f.x = 0;
    f.y = static_cast<int32_t>(std::lround((spec.x - site->BaseLine->XBasePoint() / 100000.0) * 100000));
    f.z = 0;
    f.angle = 0;
    f.azimuth = static_cast<int32_t>(std::lround(spec.azimuth * 100000));
    f.nmea = spec.nmea;
    f.topo.clear();
    f.surface.clear();
    f.objects = spec.objects;
    f.polylines = spec.polylines;
    f.FillRaw();
    const QString name = spec.name.isEmpty() ? QStringLiteral("p%1.dezo").arg(++files_) : spec.name;
    const QString path = QDir(dir_.path()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(record_fixtures::BuildWgpr(f, 42));
    file.close();

    auto* p = new TProfile(path, site);
    site->AddProfile(p);
    p->Strip().SetProfilePxTo1M(kPxTo1M);
    if (spec.picture) p->Settings()->Bmp = ColumnRamp(spec.traces, spec.longTrace);
    return p;
  }

  // A GPS profile following the track (one plan point per trace).
  TProfile* AddGps(TProfileSpec spec, std::vector<double> xs, std::vector<double> ys, TSite* site = nullptr) {
    spec.traces = static_cast<int32_t>(xs.size());
    if (!xs.empty()) spec.x = xs.front(), spec.y = ys.front();
    TProfile* p = Add(spec, site);
    p->Gps().SetGPS(true);
    p->Gps().SetTrack(std::move(xs), std::move(ys));
    return p;
  }

  QString Folder() const { return dir_.path(); }

private:
  QTemporaryDir dir_;
  std::unique_ptr<TVandrelProject> project_;
  TVandrelProject* external_ = nullptr;
  int files_ = 0;
};

}  // namespace shown_profiles
