#pragma once
// Map projections of the planning program: geographic to UTM on WGS 84, and the
// inverse and local scale of the Gauss-Krueger projection (Krasovsky ellipsoid, 6
// degree zones) that the GPS tracks are placed in. The forward Gauss-Krueger
// projection is the profile data's GaussKrugerFromGeo.
//
// Angles in decimal degrees, distances in metres. Stateless; any thread.

#include <cstdint>

// UTM on WGS 84 by the Krueger series to the third order of n. Zone =
// trunc((longitude + 180) / 6 + 1) (longitude 180 gives 61), false easting 500000 m,
// false northing 10000000 m south of the equator. No exception zones.
void UtmFromGeo(long double longitude, long double latitude, long double& easting, long double& northing,
                int32_t& zone);

// A closed search interval of one coordinate.
struct TGeoSearchBracket {
  long double Lo = 0;
  long double Hi = 0;
};

// One narrowing step of the inverse: the 11 values Lo + i x (Hi - Lo) / 10 are
// projected with the other coordinate held, and the one whose easting (longitude
// step, easting with its zone prefix) or northing (latitude step) lies nearest to
// the target becomes `best`; the bracket shrinks to the two steps around it (kept
// inside the old bracket), which hold the root while the projection is monotonic
// there. Returns the best value's error in metres. A bracket of zero width keeps
// its one value and returns that value's error.
long double GeoSearchLongitudeStep(TGeoSearchBracket& longitude, long double latitude, long double Y,
                                   long double& best);
long double GeoSearchLatitudeStep(TGeoSearchBracket& latitude, long double longitude, long double X,
                                  long double& best);

// The geographic position whose Gauss-Krueger projection is (X northing, Y easting
// with its zone number x 1000000 + 500000 in front). The longitude is searched in
// the zone that Y's prefix names, each coordinate at the other's current value, in
// four stages: the whole zone and latitudes -90..90 to 1 m, then the current values
// +-2 degrees to 0.01 m, +-0.5 to 0.001 m and +-0.1 to 0.0001 m. A stage repeats
// (a bounded number of rounds) until both errors meet its threshold. Returns whether
// the last stage met its threshold; longitude and latitude hold the best values
// found either way.
bool GeoFromGaussKruger(long double& longitude, long double& latitude, long double X, long double Y);

// Degrees of latitude per metre of northing and of longitude per metre of easting
// near (longitude, latitude), whose projection is (X, Y): 0.1 degree over the
// projected distance of a 0.1 degree step north, and east (west when the step east
// would enter the next zone). A step that moves the projection by nothing gives 0.
void GaussKrugerScaleFactors(long double longitude, long double latitude, long double X, long double Y,
                             long double& lonPerMetre, long double& latPerMetre);

// The exact inverse of GaussKrugerFromGeo for many positions near one point, as
// fast as a track of a trace per position needs: Newton steps on the forward
// projection itself, in the zone the easting's prefix names, until the position
// projects within 0.01 mm of the target. The first guess and the steps use the
// inverse derivatives at the point (a chord method); a step that gains little
// takes the derivatives at its own position, so far positions converge too.
//
// Immutable once made; any thread.
class TGaussKrugerInverse {
public:
  // Around the point whose projection is (X northing, Y easting with its zone
  // prefix). Valid() is false when no position projects onto it (numbers that are
  // not finite, or no convergence).
  TGaussKrugerInverse(long double X, long double Y);

  bool Valid() const { return valid_; }
  // The geographic position of the point itself.
  long double Longitude() const { return lon0_; }
  long double Latitude() const { return lat0_; }

  // The position whose projection is (X, Y); false, with the best position found,
  // when the steps did not converge.
  bool Geo(long double X, long double Y, long double& longitude, long double& latitude) const;

  // Projection misses at or below this count as met, in metres.
  static constexpr long double Tolerance = 1e-5L;

private:
  // Degrees of latitude and longitude per metre of northing and easting at a
  // position: the inverse of the projection's derivatives there.
  struct TInverseDerivatives {
    long double LatX = 0, LatY = 0, LonX = 0, LonY = 0;
  };
  TInverseDerivatives DerivativesAt(long double longitude, long double latitude, long double zone) const;
  bool Solve(long double X, long double Y, long double zone, TInverseDerivatives d, long double& longitude,
             long double& latitude) const;

  long double X0_ = 0, Y0_ = 0;
  long double lon0_ = 0, lat0_ = 0;
  long double zone0_ = 0;
  TInverseDerivatives d0_;
  bool valid_ = false;
};
