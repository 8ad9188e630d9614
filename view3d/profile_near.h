#pragma once
// Which shown profiles lie near a vertical column of the volume, and a bucket
// index over the plan that answers it without walking every profile.
//
// Plan coordinates here are the volume's: Xa = plan py, Za = plan px (metres).
// A profile is near a point (x, z) = (Xa, Za) within radius r when
// - GPS: one of its positions (X = px, Y = py) has
//   sqrt((Y - x)^2 + (X - z)^2) <= r;
// - straight, with ends (Xa1, Za1), (Xa2, Za2) and length aDForProfileNear:
//   the distance d from the line through the ends is below r
//   (d = |(Za1 - Za2) x + (Xa2 - Xa1) z + (Za2 Xa1 - Za1 Xa2)| / aDForProfileNear,
//   the distance to the start point for a profile of length 0), and the point
//   lies inside the ends' bounding rectangle widened by 2r on every side.
//
// TProfileBuckets splits the plan into cells of about the radius and enters
// each profile in the cells its near region touches: the widened segment of a
// straight profile, the circles around a GPS profile's positions (with only
// the positions whose circle touches the cell). A query tests the profiles of
// its cell only, in list order, by the same test, so it answers as the walk
// over every profile does. The index reads the profile list it was made from
// (which must outlive it and stay as it was) and never changes; any number of
// threads may query it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// A GPS position of a trace: plan px (X) and py (Y), metres.
struct TGpsPlanPoint {
  double X = 0, Y = 0;
};

// What the nearness test needs of a shown profile.
struct TProfileNearShape {
  bool isGPS = false;
  // The ends: Xa = plan py, Za = plan px.
  float Xa1 = 0, Za1 = 0, Xa2 = 0, Za2 = 0;
  // The plan length of the straight line.
  float aDForProfileNear = 0;
  // GPS positions in trace order (those the profile model gives).
  std::vector<TGpsPlanPoint> Positions;
};

// The position lies within r of the point (x, z).
inline bool IsGpsPositionNear(const TGpsPlanPoint& p, float r, float x, float z) {
  const double dy = p.Y - static_cast<double>(x);
  const double dx = p.X - static_cast<double>(z);
  return std::sqrt(dy * dy + dx * dx) <= static_cast<double>(r);
}

bool IsProfileNear(const TProfileNearShape& profile, float r, float x, float z);

// The plan area queries come from: Xa in xMin .. xMax, Za in zMin .. zMax.
struct TPlanArea {
  float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
};

class TProfileBuckets {
public:
  // An index of profiles for radius r over area (queries elsewhere walk every
  // profile).
  TProfileBuckets(const std::vector<TProfileNearShape>& profiles, float r, const TPlanArea& area);

  float Radius() const { return radius_; }
  // Some profile is near (x, z).
  bool AnyNear(float x, float z) const;
  // The profiles near (x, z), in list order, at most maxCount of them, into list
  // (emptied first).
  void NearList(float x, float z, std::vector<int32_t>& list, size_t maxCount) const;

  // The same answers by walking every profile.
  static bool AnyNearByWalk(const std::vector<TProfileNearShape>& profiles, float r, float x, float z);
  static void NearListByWalk(const std::vector<TProfileNearShape>& profiles, float r, float x, float z,
                             std::vector<int32_t>& list, size_t maxCount);

private:
  // One profile in one cell: a straight profile, or a GPS profile's positions
  // Positions[First .. First + Count) that may lie near the cell.
  struct TEntry {
    int32_t Profile = 0;
    int32_t First = 0;
    int32_t Count = 0;
  };
  // The cell of a point, or -1 outside the index.
  int64_t CellOf(double x, double z) const;
  bool EntryNear(const TEntry& entry, float x, float z) const;
  void AddStraight(int32_t index, const TProfileNearShape& p, std::vector<std::pair<int64_t, TEntry>>& entries) const;
  void AddGps(int32_t index, const TProfileNearShape& p, std::vector<std::pair<int64_t, TEntry>>& entries);

  const std::vector<TProfileNearShape>& profiles_;
  float radius_ = 0;
  // Cell (ix, iz) covers Xa from x0_ + ix cellX_, Za from z0_ + iz cellZ_.
  double x0_ = 0, z0_ = 0, cellX_ = 1, cellZ_ = 1;
  int64_t cellsX_ = 0, cellsZ_ = 0;
  // How far a region is widened against rounding.
  double slack_ = 0;
  // Entries of cell c: entries_[offsets_[c] .. offsets_[c + 1]).
  std::vector<int64_t> offsets_;
  std::vector<TEntry> entries_;
  std::vector<TGpsPlanPoint> positions_;
};
