/*
 * Converts between geographic and projected coordinates. UtmFromGeo sums a series directly, while
 * the Gauss-Krueger inverses work backwards from the forward projection. GeoFromGaussKruger
 * narrows sampled brackets, longitude and latitude in turn. TGaussKrugerInverse takes Newton-like
 * steps instead: its constructor solves one reference point and keeps that position and its
 * derivatives, from which Geo starts for targets in the same zone. For Gauss-Krueger, X is the
 * northing and Y the easting with the zone number in its millions.
 */
#include "project/map_projections.h"

#include "profiledata/gauss_kruger.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr long double ProjectionPi = std::numbers::pi_v<long double>;

// The samples of one step and the bracket around the best of them.
template <typename Error>
long double NarrowBracket(TGeoSearchBracket& bracket, long double& best, Error error) {
  // For a bracket of 30..36 the step is 0.6. If sample 5, at 33, is the best, the new bracket is
  // 32.4..33.6, a fifth of the old width.
  const long double step = (bracket.Hi - bracket.Lo) / 10;
  if (step == 0) {
    best = bracket.Lo;
    return error(best);
  }
  long double values[11];
  int b = 0;
  long double smallest = 0;
  for (int i = 0; i <= 10; ++i) {
    // The last sample is Hi itself, so rounding in Lo + 10 * step cannot put it outside the
    // bracket.
    values[i] = i == 10 ? bracket.Hi : bracket.Lo + i * step;
    const long double e = error(values[i]);
    // The first sample seeds the minimum, and on a tie the lower coordinate stays.
    if (i == 0 || e < smallest) {
      smallest = e;
      b = i;
    }
  }
  best = values[b];
  // The indices are clamped, so a best sample at either end leaves a bracket one step wide.
  bracket = {values[std::max(b - 1, 0)], values[std::min(b + 1, 10)]};
  return smallest;
}

// Takes longitude first, whereas GaussKrugerFromGeo takes latitude first and returns the northing
// in x and the easting in y. Swapping either pair would still compile.
long double EastingError(long double longitude, long double latitude, long double Y) {
  long double x = 0, y = 0;
  GaussKrugerFromGeo(latitude, longitude, x, y);
  return std::fabs(y - Y);
}

long double NorthingError(long double longitude, long double latitude, long double X) {
  long double x = 0, y = 0;
  GaussKrugerFromGeo(latitude, longitude, x, y);
  return std::fabs(x - X);
}

// Steps until the error meets the threshold or the bracket stops shrinking; each
// step keeps a fifth of the bracket, so 80 steps go far below the extended
// resolution of any coordinate.
template <typename Step>
void SearchToThreshold(TGeoSearchBracket bracket, long double threshold, long double& value, Step step) {
  for (int i = 0; i < 80; ++i) {
    const long double width = bracket.Hi - bracket.Lo;
    // The step runs before either exit test, so value is set even when the threshold is not
    // reached. The bracket is this function's own copy.
    if (step(bracket, value) <= threshold) return;
    // Written as a negation so that a NaN width also ends the search.
    if (!(bracket.Hi - bracket.Lo < width)) return;
  }
}

// Cuts the window at the limits: 35.5 with h = 2 inside 30..36 gives 33.5..36.
TGeoSearchBracket Around(long double value, long double h, long double lo, long double hi) {
  return {std::max(value - h, lo), std::min(value + h, hi)};
}

}  // namespace

void UtmFromGeo(long double longitude, long double latitude, long double& easting, long double& northing,
                int32_t& zone) {
  constexpr long double a = 6378137.0L;
  constexpr long double f = 1 / 298.257223563L;
  constexpr long double k0 = 0.9996L;
  constexpr long double E0 = 500000;
  const long double N0 = latitude < 0 ? 10000000 : 0;

  // Longitude 37.6 gives 37.27 and so zone 37, whose central meridian is 37 * 6 - 183 = 39
  // degrees.
  zone = static_cast<int32_t>(std::trunc((longitude + 180) / 6 + 1));
  const long double lambda0 = (zone * 6 - 183) * ProjectionPi / 180;
  const long double phi = latitude * ProjectionPi / 180;
  const long double lambda = longitude * ProjectionPi / 180;

  // n is the third flattening, A the radius that gives true lengths along the meridian, and alpha
  // the series coefficients.
  constexpr long double n = f / (2 - f);
  constexpr long double n2 = n * n, n3 = n2 * n, n4 = n2 * n2;
  constexpr long double A = a / (1 + n) * (1 + n2 / 4 + n4 / 64);
  constexpr long double alpha[3] = {n / 2 - 2 * n2 / 3 + 5 * n3 / 16, 13 * n2 / 48 - 3 * n3 / 5, 61 * n3 / 240};

  // Here e is the ellipsoid's first eccentricity and t the tangent of the conformal latitude. With
  // that latitude the spherical formulas for xi and eta apply, and the sums below add the
  // ellipsoid's correction.
  const long double e = 2 * std::sqrt(n) / (1 + n);
  const long double s = std::sin(phi);
  const long double t = std::sinh(std::atanh(s) - e * std::atanh(e * s));
  const long double dl = lambda - lambda0;
  const long double xi = std::atan(t / std::cos(dl));
  const long double eta = std::atanh(std::sin(dl) / std::sqrt(1 + t * t));

  long double sumE = eta, sumN = xi;
  for (int j = 1; j <= 3; ++j) {
    sumE += alpha[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
    sumN += alpha[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
  }
  easting = E0 + k0 * A * sumE;
  northing = N0 + k0 * A * sumN;
}

long double GeoSearchLongitudeStep(TGeoSearchBracket& longitude, long double latitude, long double Y,
                                   long double& best) {
  return NarrowBracket(longitude, best, [&](long double v) { return EastingError(v, latitude, Y); });
}

long double GeoSearchLatitudeStep(TGeoSearchBracket& latitude, long double longitude, long double X,
                                  long double& best) {
  return NarrowBracket(latitude, best, [&](long double v) { return NorthingError(longitude, v, X); });
}

bool GeoFromGaussKruger(long double& longitude, long double& latitude, long double X, long double Y) {
  // The easting's prefix names the zone; its longitudes are [6 zone - 6, 6 zone).
  const long double zone = std::floor(Y / 1000000);
  // Y = 6500000 gives zone 6 and longitudes 30 to 36, so the search starts at 33.
  const long double zoneLo = 6 * zone - 6, zoneHi = 6 * zone;
  constexpr int MaxRounds = 20;
  const struct {
    long double halfWidth;  // 0: the whole zone and every latitude
    long double threshold;
  } stages[] = {{0, 1}, {2, 0.01L}, {0.5L, 0.001L}, {0.1L, 0.0001L}};

  long double lon = (zoneLo + zoneHi) / 2, lat = 0;
  bool met = false;
  for (const auto& stage : stages) {
    // Reset per stage, so the result speaks for the last stage alone. A stage that misses its
    // threshold still hands its position to the next.
    met = false;
    for (int round = 0; round < MaxRounds && !met; ++round) {
      const TGeoSearchBracket lonBracket =
          stage.halfWidth == 0 ? TGeoSearchBracket{zoneLo, zoneHi} : Around(lon, stage.halfWidth, zoneLo, zoneHi);
      // The lambda reads lat as it stands now, and the latitude search below then uses the
      // longitude found here. Each search disturbs the other's error, which is why rounds repeat.
      SearchToThreshold(lonBracket, stage.threshold, lon, [&](TGeoSearchBracket& b, long double& v) {
        return GeoSearchLongitudeStep(b, lat, Y, v);
      });
      const TGeoSearchBracket latBracket =
          stage.halfWidth == 0 ? TGeoSearchBracket{-90, 90} : Around(lat, stage.halfWidth, -90, 90);
      SearchToThreshold(latBracket, stage.threshold, lat, [&](TGeoSearchBracket& b, long double& v) {
        return GeoSearchLatitudeStep(b, lon, X, v);
      });
      // Both errors are measured again, because moving the latitude has changed the easting since
      // the longitude search.
      met = EastingError(lon, lat, Y) <= stage.threshold && NorthingError(lon, lat, X) <= stage.threshold;
    }
  }
  longitude = lon;
  latitude = lat;
  return met;
}

void GaussKrugerScaleFactors(long double longitude, long double latitude, long double X, long double Y,
                             long double& lonPerMetre, long double& latPerMetre) {
  constexpr long double step = 0.1L;
  long double x = 0, y = 0;
  GaussKrugerFromGeo(latitude + step, longitude, x, y);
  const long double dNorth = std::fabs(x - X);
  // Half of the pair guards against division by zero; the absolute distances also keep both
  // factors from being negative.
  latPerMetre = dNorth == 0 ? 0 : step / dNorth;

  // A step into the next zone would add the zone prefix's million metres.
  long double east = longitude + step;
  // From 35.95 a step east reaches 36.05, in the next zone, so 35.85 is used instead.
  if (std::floor(east / 6) != std::floor(longitude / 6)) east = longitude - step;
  GaussKrugerFromGeo(latitude, east, x, y);
  const long double dEast = std::fabs(y - Y);
  lonPerMetre = dEast == 0 ? 0 : step / dEast;
}

// ---- The inverse for many positions ----------------------------------------------------

namespace {

// Degrees per metre along a meridian and along the equator on the Krasovsky
// ellipsoid, near enough for a first guess.
constexpr long double kGuessMetresPerDegree = 111134.861L;
constexpr long double kGuessEquatorMetresPerDegree = 111321.377L;
// Steps before the inverse gives up; a converging one needs a handful.
constexpr int kInverseSteps = 60;
// The derivatives' difference step, degrees (about 10 m).
constexpr long double kDerivativeStep = 1e-4L;

long double ZoneOf(long double Y) { return std::floor(Y / 1000000); }

// A position near the one projected onto (X, Y) in zone: a sphere's answer.
void FirstGuess(long double X, long double Y, long double zone, long double& longitude, long double& latitude) {
  latitude = std::clamp(X / kGuessMetresPerDegree, -89.0L, 89.0L);
  // Metres from the central meridian: in zone 6, Y = 6600000 lies 100000 east of 33 degrees. The
  // latitude clamp above keeps the cosine in the next line away from zero.
  const long double east = Y - (zone * 1000000 + 500000);
  longitude = 6 * zone - 3 + east / (kGuessEquatorMetresPerDegree * std::cos(latitude * ProjectionPi / 180));
}

}  // namespace

TGaussKrugerInverse::TInverseDerivatives TGaussKrugerInverse::DerivativesAt(long double longitude,
                                                                           long double latitude,
                                                                           long double zone) const {
  constexpr long double h = kDerivativeStep;
  long double xn = 0, yn = 0, xs = 0, ys = 0, xe = 0, ye = 0, xw = 0, yw = 0;
  // Central differences around the position. The zone is passed in, so neighbours across a zone
  // edge keep the same prefix and the differences have no jump.
  GaussKrugerFromGeoInZone(latitude + h, longitude, zone, xn, yn);
  GaussKrugerFromGeoInZone(latitude - h, longitude, zone, xs, ys);
  GaussKrugerFromGeoInZone(latitude, longitude + h, zone, xe, ye);
  GaussKrugerFromGeoInZone(latitude, longitude - h, zone, xw, yw);
  // The projection's derivatives (metres per degree) and their inverse.
  const long double xLat = (xn - xs) / (2 * h), yLat = (yn - ys) / (2 * h);
  const long double xLon = (xe - xw) / (2 * h), yLon = (ye - yw) / (2 * h);
  const long double det = xLat * yLon - xLon * yLat;
  // The inverse of a 2 x 2 matrix, in the struct's order LatX, LatY, LonX, LonY. A zero
  // determinant gives values that are not finite, which Solve and the constructor check for.
  return {yLon / det, -xLon / det, -yLat / det, xLat / det};
}

// Longitude and latitude come in as the starting guess and go out as the last position tried, also
// on failure. The derivatives are a copy, so refreshing them leaves d0_ unchanged.
bool TGaussKrugerInverse::Solve(long double X, long double Y, long double zone, TInverseDerivatives d,
                                long double& longitude, long double& latitude) const {
  // Infinity lets the first step use the caller's derivatives. Later, a miss above an eighth of
  // the previous one refreshes them: after 80 m, 12 m does and 9 m does not.
  long double previous = std::numeric_limits<long double>::infinity();
  for (int step = 0; step < kInverseSteps; ++step) {
    long double x = 0, y = 0;
    GaussKrugerFromGeoInZone(latitude, longitude, zone, x, y);
    const long double rX = X - x, rY = Y - y;
    const long double miss = std::fabs(rX) + std::fabs(rY);
    // Ends a diverging run at once, as no later step could recover from NaN or infinity.
    if (!std::isfinite(miss)) return false;
    // The series go on past the poles: a latitude there is no answer.
    if (miss <= Tolerance) return std::fabs(latitude) <= 90;
    // The derivatives of the start serve while each step gains a lot; a slow
    // step takes its own position's (Newton's method).
    if (miss > previous / 8) d = DerivativesAt(longitude, latitude, zone);
    previous = miss;
    latitude += d.LatX * rX + d.LatY * rY;
    longitude += d.LonX * rX + d.LonY * rY;
  }
  return false;
}

TGaussKrugerInverse::TGaussKrugerInverse(long double X, long double Y) : X0_(X), Y0_(Y) {
  // Leaves valid_ false, so Geo refuses every target.
  if (!std::isfinite(X) || !std::isfinite(Y)) return;
  zone0_ = ZoneOf(Y);
  long double lon = 0, lat = 0;
  FirstGuess(X, Y, zone0_, lon, lat);
  valid_ = Solve(X, Y, zone0_, DerivativesAt(lon, lat, zone0_), lon, lat);
  lon0_ = lon;
  lat0_ = lat;
  // Taken again at the solved position, since those passed to Solve belonged to the rough guess.
  // Geo extrapolates from this point.
  d0_ = DerivativesAt(lon, lat, zone0_);
  // One infinite or NaN term makes the sum not finite, so a single test covers all four.
  valid_ = valid_ && std::isfinite(d0_.LatX + d0_.LatY + d0_.LonX + d0_.LonY);
}

bool TGaussKrugerInverse::Geo(long double X, long double Y, long double& longitude, long double& latitude) const {
  const long double zone = ZoneOf(Y);
  if (!valid_ || !std::isfinite(X) || !std::isfinite(Y)) {
    longitude = latitude = std::numeric_limits<long double>::quiet_NaN();
    return false;
  }
  // Both are whole numbers from floor, so exact comparison is sound.
  if (zone != zone0_) {
    // Another zone's easting: the point's derivatives say nothing there.
    FirstGuess(X, Y, zone, longitude, latitude);
    return Solve(X, Y, zone, DerivativesAt(longitude, latitude, zone), longitude, latitude);
  }
  // A linear step from the reference point gives the start, so near targets need few corrections.
  // Solve still checks the result against the projection.
  const long double dX = X - X0_, dY = Y - Y0_;
  latitude = lat0_ + d0_.LatX * dX + d0_.LatY * dY;
  longitude = lon0_ + d0_.LonX * dX + d0_.LonY * dY;
  return Solve(X, Y, zone, d0_, longitude, latitude);
}
