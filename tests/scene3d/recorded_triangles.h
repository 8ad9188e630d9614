#pragma once
// Reads what a recording GL table logged between glBegin and glEnd back into
// triangles, so a test can check the area a tessellated polygon covers and
// the turning direction of its faces.

#include "tests/support/recording_gl/recording_gl.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene3d_test_support {

struct TRecordedPoint {
  double x = 0, y = 0, z = 0;
};
using TRecordedTriangle = std::array<TRecordedPoint, 3>;

// "glVertex3fv((1, 2.5, -3))" -> (1, 2.5, -3).
inline TRecordedPoint ParseVector3(const std::string& call) {
  const size_t open = call.find("((");
  if (open == std::string::npos) throw std::runtime_error("no vector in " + call);
  TRecordedPoint p;
  size_t pos = open + 2;
  double* fields[] = {&p.x, &p.y, &p.z};
  for (double* field : fields) {
    size_t used = 0;
    *field = std::stod(call.substr(pos), &used);
    pos += used + 2;  // ", "
  }
  return p;
}

inline bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Every triangle of the GL_TRIANGLES, GL_TRIANGLE_FAN and GL_TRIANGLE_STRIP
// primitives of the log, in the order GL would draw them (strips alternate so
// that every triangle keeps the strip's turning direction). Throws on an
// unbalanced glBegin/glEnd or another primitive.
inline std::vector<TRecordedTriangle> RecordedTriangles(const std::vector<std::string>& log) {
  std::vector<TRecordedTriangle> triangles;
  std::string mode;
  std::vector<TRecordedPoint> points;
  for (const std::string& call : log) {
    if (StartsWith(call, "glBegin(")) {
      if (!mode.empty()) throw std::runtime_error("glBegin inside glBegin");
      mode = call.substr(8, call.size() - 9);
      points.clear();
    } else if (call == "glEnd()") {
      if (mode.empty()) throw std::runtime_error("glEnd without glBegin");
      const size_t n = points.size();
      if (mode == RecordedEnumName(GL_TRIANGLES)) {
        if (n % 3 != 0) throw std::runtime_error("GL_TRIANGLES with a vertex count not a multiple of 3");
        for (size_t i = 0; i + 2 < n; i += 3) triangles.push_back({points[i], points[i + 1], points[i + 2]});
      } else if (mode == RecordedEnumName(GL_TRIANGLE_FAN)) {
        for (size_t i = 1; i + 1 < n; ++i) triangles.push_back({points[0], points[i], points[i + 1]});
      } else if (mode == RecordedEnumName(GL_TRIANGLE_STRIP)) {
        for (size_t i = 0; i + 2 < n; ++i)
          triangles.push_back(i % 2 == 0 ? TRecordedTriangle{points[i], points[i + 1], points[i + 2]}
                                         : TRecordedTriangle{points[i + 1], points[i], points[i + 2]});
      } else {
        throw std::runtime_error("unexpected primitive " + mode);
      }
      mode.clear();
    } else if (StartsWith(call, "glVertex3fv(")) {
      if (mode.empty()) throw std::runtime_error("vertex outside glBegin/glEnd");
      points.push_back(ParseVector3(call));
    }
  }
  if (!mode.empty()) throw std::runtime_error("glBegin without glEnd");
  return triangles;
}

// Twice the signed area of the triangle's projection on the xy plane:
// positive when it turns counter-clockwise seen from +z.
inline double SignedArea2(const TRecordedTriangle& t) {
  return (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
}

inline double TotalArea(const std::vector<TRecordedTriangle>& triangles) {
  double sum = 0;
  for (const TRecordedTriangle& t : triangles) sum += std::fabs(SignedArea2(t)) / 2;
  return sum;
}

}  // namespace scene3d_test_support
