#pragma once
// The arithmetic of the 3D window's choice of profiles that needs no window:
// the depth of the box, the neighbour distances between the middles of the
// chosen profiles and the interpolation's horizontal search radius. The
// window's SelectProfiles and FillScene (profile_selection.cpp) use them.
//
// Round is round-half-to-even.

#include <cstddef>
#include <vector>

// The plan middle (px, py) of a chosen profile's straight line, metres.
struct TProfileMiddle {
  float X = 0, Y = 0;
};

// The box's bottom for the deepest profile (depth less null-shift height):
// b = Round(Int(maxDepth) + 1), -b, and one metre more when that is odd and
// the profile is deeper than 1 m (an even number of metres).
float BoxBottomForDepth(float maxDepth);

// The smallest plan distance from middle i to any other middle; 1000 when
// there is no other.
float NearestMiddleDistance(const std::vector<TProfileMiddle>& middles, size_t i);

// The signed gap to the neighbours of middle i: every other middle k counts
// +d (d their distance) when i lies at a larger px than k, else -d; the
// smallest s >= 0 (from 1000) plus the largest s < 0 (from -1000). A profile
// with neighbours on both sides gets the difference of the two distances, one
// with neighbours on one side only a value near +-1000.
float SignedMiddleGap(const std::vector<TProfileMiddle>& middles, size_t i);

// The search radius for the walk's sum over `count` chosen profiles: 2.1
// times the mean, 0.1 for fewer than two (0.2 after the lower clamp), at most
// 2, at least 0.2, rounded to hundredths; 0.1 when none is chosen.
float SearchRadiusFor(float sum, size_t count);

// The vertical exaggeration of a box whose depth scale (depth over the
// largest extent) is below 0.2: 0.2 over that scale, else 1.
float DepthExaggeration(float depthScale);
