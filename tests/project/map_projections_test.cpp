// Map projections of the planning program: UTM checked against PROJ's cs2cs, the
// Gauss-Krueger inverse checked by projecting its answers forward again, and the
// local scale factors by the distances they predict.

#include "project/map_projections.h"

#include "profiledata/gauss_kruger.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace map_projections_test {

struct GeoPoint {
  double lon, lat;
};

// cs2cs (EPSG:4326, latitude first, to the zone's EPSG:326zz or 327zz) for each
// group of points of one zone and hemisphere; the groups run side by side.
std::vector<std::pair<double, double>> Cs2csUtm(const std::vector<GeoPoint>& points, const std::vector<int>& zones) {
  const QString cs2cs = QStandardPaths::findExecutable(QStringLiteral("cs2cs"));
  if (cs2cs.isEmpty()) {
    ADD_FAILURE() << "cs2cs not found: scripts/setup.sh installs it (Debian package proj-bin)";
    return {};
  }
  std::map<int, std::vector<size_t>> groups;  // EPSG code -> point indices
  for (size_t i = 0; i < points.size(); ++i) groups[(points[i].lat < 0 ? 32700 : 32600) + zones[i]].push_back(i);

  std::vector<std::pair<double, double>> result(points.size(), {NAN, NAN});
  std::vector<std::pair<std::unique_ptr<QProcess>, const std::vector<size_t>*>> running;
  auto finish = [&] {
    for (auto& [process, indices] : running) {
      EXPECT_TRUE(process->waitForFinished(kPatienceMs)) << "cs2cs did not finish";
      const QStringList lines = QString::fromLatin1(process->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
      EXPECT_EQ(size_t(lines.size()), indices->size()) << process->readAllStandardError().toStdString();
      for (qsizetype k = 0; k < lines.size() && size_t(k) < indices->size(); ++k) {
        const QStringList fields = lines[k].simplified().split(u' ');
        result[(*indices)[size_t(k)]] = {fields.value(0).toDouble(), fields.value(1).toDouble()};
      }
    }
    running.clear();
  };
  for (const auto& [epsg, indices] : groups) {
    auto process = std::make_unique<QProcess>();
    process->start(cs2cs, {QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("EPSG:4326"),
                           QStringLiteral("EPSG:%1").arg(epsg)});
    if (!process->waitForStarted(kPatienceMs)) {
      ADD_FAILURE() << "cs2cs did not start";
      return {};
    }
    QByteArray input;
    for (size_t i : indices)
      input += QByteArray::number(points[i].lat, 'f', 12) + ' ' + QByteArray::number(points[i].lon, 'f', 12) + '\n';
    process->write(input);
    process->closeWriteChannel();
    running.emplace_back(std::move(process), &indices);
    if (running.size() == 16) finish();
  }
  finish();
  return result;
}

TEST(MapProjections, UtmAgreesWithProjWithinAMillimetre) {
  std::mt19937_64 rng(20260512);
  std::uniform_real_distribution<double> lat(-80, 84), lon(-180, 180);
  std::vector<GeoPoint> points;
  for (int i = 0; i < 200; ++i) points.push_back({lon(rng), lat(rng)});
  points.push_back({3, 0});
  points.push_back({3, -0.000001});
  points.push_back({-179.999, 12.5});

  std::vector<int> zones;
  std::vector<std::pair<long double, long double>> ours;
  for (const GeoPoint& p : points) {
    long double e = 0, n = 0;
    int32_t zone = 0;
    UtmFromGeo(p.lon, p.lat, e, n, zone);
    zones.push_back(zone);
    ours.emplace_back(e, n);
    ASSERT_EQ(zone, int(std::floor((p.lon + 180) / 6)) + 1) << p.lon;
  }
  const auto reference = Cs2csUtm(points, zones);
  ASSERT_EQ(reference.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(double(ours[i].first), reference[i].first, 0.001) << points[i].lon << ", " << points[i].lat;
    EXPECT_NEAR(double(ours[i].second), reference[i].second, 0.001) << points[i].lon << ", " << points[i].lat;
  }
}

TEST(MapProjections, UtmZonesAndFalseOrigins) {
  const struct {
    long double lon, lat;
    int32_t zone;
  } cases[] = {{-180, 10, 1}, {180, 10, 61}, {3, 0, 31}, {-0.000001L, 45, 30}, {0, 45, 31}, {179.99L, -5, 60}};
  for (const auto& c : cases) {
    long double e = 0, n = 0;
    int32_t zone = 0;
    UtmFromGeo(c.lon, c.lat, e, n, zone);
    EXPECT_EQ(zone, c.zone) << double(c.lon);
  }
  long double e = 0, n = 0;
  int32_t zone = 0;
  UtmFromGeo(3, 0, e, n, zone);
  EXPECT_NEAR(double(e), 500000, 1e-6);
  EXPECT_NEAR(double(n), 0, 1e-6);
  UtmFromGeo(3, -0.000001L, e, n, zone);
  EXPECT_NEAR(double(n), 10000000 - 0.11053, 1e-4);  // just south of the equator
}

// Points anywhere, and some within 0.01 degree of a zone's edge on either side,
// come back to where they project within a millimetre.
TEST(MapProjections, GaussKrugerInverseProjectsBackWithinAMillimetre) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> lat(-80, 84), lon(-180, 180), edge(-0.01, 0.01);
  std::uniform_int_distribution<int> zoneEdge(-29, 30);
  std::vector<GeoPoint> points;
  for (int i = 0; i < 150; ++i) points.push_back({lon(rng), lat(rng)});
  for (int i = 0; i < 50; ++i) points.push_back({6.0 * zoneEdge(rng) + edge(rng), lat(rng)});
  points.push_back({23.9999999, 60});  // a hair inside a zone's upper edge
  points.push_back({24, 60});           // the next zone's first longitude

  for (const GeoPoint& p : points) {
    long double X = 0, Y = 0;
    GaussKrugerFromGeo(p.lat, p.lon, X, Y);
    long double lonFound = 1000, latFound = 1000;
    EXPECT_TRUE(GeoFromGaussKruger(lonFound, latFound, X, Y)) << p.lon << ", " << p.lat;
    long double x = 0, y = 0;
    GaussKrugerFromGeo(latFound, lonFound, x, y);
    EXPECT_NEAR(double(x), double(X), 0.001) << p.lon << ", " << p.lat;
    EXPECT_NEAR(double(y), double(Y), 0.001) << p.lon << ", " << p.lat;
    EXPECT_NEAR(double(lonFound), p.lon, 1e-6) << p.lon << ", " << p.lat;
    EXPECT_NEAR(double(latFound), p.lat, 1e-6) << p.lon << ", " << p.lat;
  }
}

TEST(MapProjections, GaussKrugerInverseSaysWhenItFailed) {
  long double lon = 0, lat = 0;
  EXPECT_FALSE(GeoFromGaussKruger(lon, lat, 4.0e7, 7500000));  // no latitude has that northing
  EXPECT_TRUE(std::isfinite(lon));
  EXPECT_TRUE(std::isfinite(lat));
  EXPECT_GE(lon, 36);  // still inside the zone that the easting names
  EXPECT_LE(lon, 42);
}

// The inverse for many positions: points of its zone up to 300 km north or
// south of where it was made, and points beside a zone's edge taken back in
// their own zone, return to the
// longitude and latitude they were projected from within 1e-9 degree (0.1 mm).
TEST(MapProjections, TheBulkInverseReturnsEveryProjectedPointToItsPosition) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180), unit(0, 1), edge(-0.01, 0.01);
  for (int k = 0; k < 40; ++k) {
    const GeoPoint origin{lon(rng), lat(rng)};
    long double X0 = 0, Y0 = 0;
    GaussKrugerFromGeo(origin.lat, origin.lon, X0, Y0);
    const TGaussKrugerInverse inverse(X0, Y0);
    ASSERT_TRUE(inverse.Valid()) << origin.lon << ", " << origin.lat;
    EXPECT_NEAR(double(inverse.Longitude()), origin.lon, 1e-9);
    EXPECT_NEAR(double(inverse.Latitude()), origin.lat, 1e-9);
    // Points up to 2.7 degrees (300 km) north or south and anywhere in the zone.
    const double zoneWest = 6 * std::floor(origin.lon / 6);
    std::vector<GeoPoint> points;
    for (int i = 0; i < 20; ++i)
      points.push_back({zoneWest + 6 * unit(rng), std::clamp(origin.lat + 5.4 * (unit(rng) - 0.5), -84.0, 84.0)});
    const double edgeLon = 6 * std::round(origin.lon / 6) + edge(rng);
    points.push_back({edgeLon < -180 ? edgeLon + 360 : edgeLon, origin.lat});
    for (const GeoPoint& p : points) {
      long double X = 0, Y = 0;
      GaussKrugerFromGeo(p.lat, p.lon, X, Y);
      long double lonFound = 1000, latFound = 1000;
      EXPECT_TRUE(inverse.Geo(X, Y, lonFound, latFound)) << p.lon << ", " << p.lat;
      EXPECT_NEAR(double(lonFound), p.lon, 1e-9) << p.lon << ", " << p.lat;
      EXPECT_NEAR(double(latFound), p.lat, 1e-9) << p.lon << ", " << p.lat;
    }
  }
}

TEST(MapProjections, TheBulkInverseSaysWhenItFailed) {
  EXPECT_FALSE(TGaussKrugerInverse(std::nan(""), 6500000).Valid());
  long double X0 = 0, Y0 = 0;
  GaussKrugerFromGeo(50.5L, 30.5L, X0, Y0);
  const TGaussKrugerInverse inverse(X0, Y0);
  long double lon = 0, lat = 0;
  EXPECT_FALSE(inverse.Geo(4.0e7, Y0, lon, lat));  // no latitude has that northing
  EXPECT_FALSE(inverse.Geo(X0, std::numeric_limits<long double>::infinity(), lon, lat));
}

// One step keeps the two sample steps around the best sample, which hold the root.
TEST(MapProjections, SearchStepsNarrowAroundTheBestSample) {
  long double X = 0, Y = 0;
  GaussKrugerFromGeo(50, 2.37L, X, Y);
  TGeoSearchBracket lonBracket{0, 6};
  long double best = 0;
  const long double lonError = GeoSearchLongitudeStep(lonBracket, 50, Y, best);
  EXPECT_NEAR(double(best), 2.4, 1e-15);
  EXPECT_NEAR(double(lonBracket.Lo), 1.8, 1e-15);
  EXPECT_NEAR(double(lonBracket.Hi), 3.0, 1e-15);
  EXPECT_NEAR(double(lonError), 0.03 * 71700, 100);  // 0.03 degree east at 50 degrees north

  TGeoSearchBracket latBracket{-90, 90};
  const long double latError = GeoSearchLatitudeStep(latBracket, 2.37L, X, best);
  EXPECT_NEAR(double(best), 54, 1e-15);
  EXPECT_NEAR(double(latBracket.Lo), 36, 1e-15);
  EXPECT_NEAR(double(latBracket.Hi), 72, 1e-15);
  EXPECT_NEAR(double(latError), 4 * 111200, 1000);

  // The best sample at an end keeps the bracket inside.
  TGeoSearchBracket low{2.37L, 3};
  GeoSearchLongitudeStep(low, 50, Y, best);
  EXPECT_EQ(low.Lo, 2.37L);
  EXPECT_NEAR(double(low.Hi), 2.433, 1e-12);
  TGeoSearchBracket point{2.37L, 2.37L};
  EXPECT_LT(GeoSearchLongitudeStep(point, 50, Y, best), 1e-6);
  EXPECT_EQ(best, 2.37L);
}

// A step of lonPerMetre x 500 degrees east (latPerMetre x 500 north) moves the
// projection by about 500 m, also beside a zone's eastern edge.
TEST(MapProjections, ScaleFactorsPredictDistances) {
  const GeoPoint points[] = {{37.6, 55.75}, {41.95, 55.75}, {2.0, -33.9}, {-70.1, 10.5}, {11.99, 0}};
  for (const GeoPoint& p : points) {
    long double X = 0, Y = 0;
    GaussKrugerFromGeo(p.lat, p.lon, X, Y);
    long double lonPerMetre = 0, latPerMetre = 0;
    GaussKrugerScaleFactors(p.lon, p.lat, X, Y, lonPerMetre, latPerMetre);
    long double x = 0, y = 0;
    GaussKrugerFromGeo(p.lat, p.lon + lonPerMetre * 500, x, y);
    EXPECT_NEAR(double(y - Y), 500, 2) << p.lon << ", " << p.lat;
    GaussKrugerFromGeo(p.lat + latPerMetre * 500, p.lon, x, y);
    EXPECT_NEAR(double(x - X), 500, 2) << p.lon << ", " << p.lat;
  }
  // A target the step lands on exactly gives 0, not a division by zero.
  long double X = 0, Y = 0;
  GaussKrugerFromGeo(55.85L, 37.6L, X, Y);
  long double lonPerMetre = 1, latPerMetre = 1;
  GaussKrugerScaleFactors(37.6L, 55.75L, X, Y, lonPerMetre, latPerMetre);
  EXPECT_EQ(latPerMetre, 0);
}

}  // namespace map_projections_test
