#pragma once
// How the geometry routines compute: operands widened to double, results
// rounded to single only when stored.

namespace geometry_precision {

inline double Wide(float x) { return static_cast<double>(x); }
inline float ToSingle(double x) { return static_cast<float>(x); }

}  // namespace geometry_precision
