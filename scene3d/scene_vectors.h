#pragma once
// Small by-value vector helpers for the scene objects' placement arithmetic
// (the engine's routines take output references; these read as formulas).

#include "engine3d/vector_geometry.h"
#include "engine3d/vector_types.h"

#include <cmath>

namespace scene3d_vectors {

inline TVector3f Affine(const TVector4f& v) { return TVector3f{{{v.X, v.Y, v.Z}}}; }
inline TVector4f Hmg(const TVector3f& v, float w) { return TVector4f{{{v.X, v.Y, v.Z, w}}}; }
inline TVector4f WithW(TVector4f v, float w) {
  v.W = w;
  return v;
}
inline TVector4f Sub(const TVector4f& a, const TVector4f& b) {
  return TVector4f{{{a.X - b.X, a.Y - b.Y, a.Z - b.Z, a.W - b.W}}};
}
inline TVector4f Add(const TVector4f& a, const TVector4f& b) {
  return TVector4f{{{a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.W + b.W}}};
}
inline TVector4f Scaled(const TVector4f& v, float f) { return TVector4f{{{v.X * f, v.Y * f, v.Z * f, v.W * f}}}; }
// x, y, z of a x b; w = 0.
inline TVector4f Cross(const TVector4f& a, const TVector4f& b) {
  return TVector4f{{{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X, 0}}};
}
inline float Dot3(const TVector4f& a, const TVector4f& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline float Length3(const TVector4f& v) { return std::sqrt(Dot3(v, v)); }
// x, y, z to unit length (zero stays zero), w = 0.
inline TVector4f Normalized(TVector4f v) {
  NormalizeHmgVector(v);
  v.W = 0;
  return v;
}
inline TVector4f Transformed(const TVector4f& v, const TMatrix4f& m) {
  TVector4f out;
  TransformHmgVector(v, m, out);
  return out;
}
inline TVector4f Rotated(TVector4f v, const TVector4f& axis, float angle) {
  RotateHmgVectorAroundAxis(v, axis, angle);
  return v;
}

}  // namespace scene3d_vectors
