#pragma once
// Reads the line segments a recording GL table logged (glVertex3f inside
// GL_LINE_STRIP or GL_LINES), so a test can compare a drawn wire frame with
// the edges it should have.

#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace scene3d_test_support {

using TEdgePoint = std::array<float, 3>;
using TEdge = std::pair<TEdgePoint, TEdgePoint>;

inline TEdgePoint ParseVertex3f(const std::string& call) {
  TEdgePoint p{};
  EXPECT_EQ(std::sscanf(call.c_str(), "glVertex3f(%f, %f, %f)", &p[0], &p[1], &p[2]), 3) << call;
  return p;
}

// Every segment the log draws with GL_LINE_STRIP or GL_LINES, each with its
// end points in a fixed order, counted.
inline std::map<TEdge, int> DrawnEdges(const std::vector<std::string>& log) {
  std::map<TEdge, int> edges;
  auto add = [&](TEdgePoint a, TEdgePoint b) { ++edges[std::minmax(a, b)]; };
  const std::string beginStrip = "glBegin(" + RecordedEnumName(GL_LINE_STRIP) + ")";
  const std::string beginLines = "glBegin(" + RecordedEnumName(GL_LINES) + ")";
  for (size_t i = 0; i < log.size(); ++i) {
    const bool strip = log[i] == beginStrip;
    if (!strip && log[i] != beginLines) continue;
    std::vector<TEdgePoint> vertices;
    for (++i; i < log.size() && log[i] != "glEnd()"; ++i)
      if (log[i].rfind("glVertex3f(", 0) == 0) vertices.push_back(ParseVertex3f(log[i]));
    if (strip) {
      for (size_t v = 1; v < vertices.size(); ++v) add(vertices[v - 1], vertices[v]);
    } else {
      EXPECT_EQ(vertices.size() % 2, 0u);
      for (size_t v = 1; v < vertices.size(); v += 2) add(vertices[v - 1], vertices[v]);
    }
  }
  return edges;
}

// The twelve edges of the cube with corners at +-h, once each.
inline std::map<TEdge, int> CubeEdges(float h) {
  std::map<TEdge, int> edges;
  for (int a = 0; a < 8; ++a) {
    const TEdgePoint p{a & 1 ? h : -h, a & 2 ? h : -h, a & 4 ? h : -h};
    for (int axis = 0; axis < 3; ++axis) {
      if (a & (1 << axis)) continue;
      TEdgePoint q = p;
      q[static_cast<size_t>(axis)] = h;
      edges[std::minmax(p, q)] = 1;
    }
  }
  return edges;
}

}  // namespace scene3d_test_support
