#pragma once
// Reads what a recording GL table logged back into primitives whose vertices
// carry the normal, colour and texture coordinate current when each was sent,
// so a test of a swept solid can check rings, walls and their shading.

#include "tests/scene3d/recorded_triangles.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene3d_test_support {

struct TStripVertex {
  TRecordedPoint pos;
  TRecordedPoint normal;
  std::array<double, 4> colour{0, 0, 0, 0};
  double s = 0, t = 0;
  // Whether a glNormal3fv came inside the primitive before this vertex.
  bool normalSent = false;
};

struct TRecordedPrimitive {
  std::string mode;  // "GL_TRIANGLE_STRIP"
  std::vector<TStripVertex> vertices;
};

// glTexCoord2f and the coordinator's main-unit texture calls both count.
inline std::vector<TRecordedPrimitive> RecordedPrimitives(const std::vector<std::string>& log) {
  std::vector<TRecordedPrimitive> primitives;
  TStripVertex current;
  bool open = false;
  for (const std::string& call : log) {
    if (StartsWith(call, "glBegin(")) {
      if (open) throw std::runtime_error("glBegin inside glBegin");
      open = true;
      current.normalSent = false;
      primitives.push_back({call.substr(8, call.size() - 9), {}});
    } else if (call == "glEnd()") {
      if (!open) throw std::runtime_error("glEnd without glBegin");
      open = false;
    } else if (StartsWith(call, "glNormal3fv(")) {
      current.normal = ParseVector3(call);
      if (open) current.normalSent = true;
    } else if (StartsWith(call, "glColor4fv(")) {
      auto& c = current.colour;
      if (std::sscanf(call.c_str(), "glColor4fv((%lf, %lf, %lf, %lf))", &c[0], &c[1], &c[2], &c[3]) != 4)
        throw std::runtime_error("unreadable " + call);
    } else if (StartsWith(call, "glTexCoord2f(")) {
      if (std::sscanf(call.c_str(), "glTexCoord2f(%lf, %lf)", &current.s, &current.t) != 2)
        throw std::runtime_error("unreadable " + call);
    } else if (StartsWith(call, "glVertex3fv(")) {
      if (!open) throw std::runtime_error("vertex outside glBegin/glEnd");
      current.pos = ParseVector3(call);
      primitives.back().vertices.push_back(current);
    }
  }
  if (open) throw std::runtime_error("glBegin without glEnd");
  return primitives;
}

inline double Distance(const TRecordedPoint& a, const TRecordedPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

inline TRecordedPoint Minus(const TRecordedPoint& a, const TRecordedPoint& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline double DotProduct(const TRecordedPoint& a, const TRecordedPoint& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline TRecordedPoint CrossProduct(const TRecordedPoint& a, const TRecordedPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The front-face normal (not normalised) of a triangle GL draws counter-
// clockwise.
inline TRecordedPoint FaceNormal(const TRecordedTriangle& t) {
  return CrossProduct(Minus(t[1], t[0]), Minus(t[2], t[0]));
}

// The triangles of one strip, each turned as GL draws it.
inline std::vector<TRecordedTriangle> StripTriangles(const TRecordedPrimitive& strip) {
  std::vector<TRecordedTriangle> out;
  const auto& v = strip.vertices;
  for (size_t i = 0; i + 2 < v.size(); ++i)
    out.push_back(i % 2 == 0 ? TRecordedTriangle{v[i].pos, v[i + 1].pos, v[i + 2].pos}
                             : TRecordedTriangle{v[i + 1].pos, v[i].pos, v[i + 2].pos});
  return out;
}

}  // namespace scene3d_test_support
