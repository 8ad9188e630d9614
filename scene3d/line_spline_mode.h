#pragma once
// How a node list becomes a curve: straight segments between the nodes or a
// curve through (or controlled by) them. Lines, pipes and contours share it.

#include <cstdint>

enum TLineSplineMode : uint8_t { lsmLines, lsmCubicSpline, lsmBezierSpline, lsmNURBSCurve, lsmSegments, lsmLoop };
