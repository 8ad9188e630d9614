#pragma once
// The arithmetic of the 3D window's box that needs no window: the scales from
// metres to scene units, the depth step of the interpolation and its vertical
// radius, the spacing of the boundary grids, the whole-metre alignment of the
// start grids, the ranges of the range selectors and the worker count.
//
// Round is round-half-to-even throughout.

#include <cstdint>

// Scene units per metre along an axis: the cube's edge over the box's extent.
// A box without extent on the axis counts as 1 m there, so the scene stays
// finite.
float CubeScale(float cubeSize, float minimum, float maximum);

// The depth step edit and the vertical radius for the smallest depth step
// between two samples of the shown profiles (0 counts as 0.01 m).
struct TDepthStepChoice {
  float Step = 0;          // the smallest depth step d: dStepYa, the edit's step and minimum
  float EditValue = 0;     // n x d, n := Round(0.001 / d) (fine) or Round(0.01 / d), 0 becoming 1
  bool Fine = false;       // d <= 0.005 m
  float RadiusMin = 0;     // the vertical radius edit's minimum and step: 0.001 fine, else 0.01
};
TDepthStepChoice ChooseDepthStep(float minDepthBetweenTwoSamples);
// The vertical search radius for the value the depth step edit holds: three
// steps, rounded to whole millimetres for a fine step.
float VerticalRadiusFor(long double depthStepEditValue, bool fine);

// The boundary grids' line step in metres for the largest box extent E and
// the depth extent: 0.5 up to 3 m, 1 up to 50, 2 up to 100, 5 up to 200, 10
// beyond; at least two lines deep (depth / 2 when fewer would fit).
float GridLineStep(float largestExtent, float depthExtent);

// The whole metre above v: Int(v) + 1 for v > 0, else Int(v) (Int truncates).
int32_t WholeMetreAbove(float v);

// A range selector's limits in thousandths of a scene unit.
struct TSelectorLimits {
  double Min = 0, Max = 0;
};
// For a cube of edge C, every selector's: -500 C .. 500 C, the cube's faces
// exactly, whatever the edge (whole hundreds or thousandths of it would stop
// short of a face, or pass it, on an edge such as 2.5).
TSelectorLimits SelectorLimits(float cubeSize);

// The interpolation's workers for the processors the system reports: at
// least 1, at most 16.
int32_t WorkerCount(unsigned reportedProcessors);
