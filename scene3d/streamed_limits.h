#pragma once
// How much one object read from a scene stream may ask to draw. A damaged
// byte can turn a count or a range into a drawing that takes all memory or
// never ends; the scene reader refuses a stream beyond these limits with its
// read error naming the property, and the scene keeps what it had. Values a
// program sets at run time are not bound by them.

#include "engine3d/published_properties.h"

#include <cstdint>
#include <utility>

// Slices, stacks, loops, rings, sides, divisions and tiles of one object.
constexpr int64_t kMostStreamedDivisions = 1024;
// Values along one axis of a grid or a height field, or steps around a solid
// of revolution.
constexpr int64_t kMostSamplingValues = int64_t{1} << 20;
// Rows of one string grid.
constexpr int64_t kMostStreamedRows = 65536;
// Vertices one grid, height field or solid of revolution sends.
constexpr int64_t kMostStreamedVertices = int64_t{1} << 22;

// The property p, with a reader refusing values outside least .. most.
inline TPublishedProperty StreamedRange(TPublishedProperty p, long double least, long double most) {
  p.AcceptsValue = [least, most](long double value) { return value >= least && value <= most; };
  return p;
}

// The count property p, with a reader refusing values below 0 or above most.
inline TPublishedProperty StreamedCount(TPublishedProperty p, int64_t most = kMostStreamedDivisions) {
  return StreamedRange(std::move(p), 0, static_cast<long double>(most));
}
