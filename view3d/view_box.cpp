/*
 * Computes scales, steps, limits and worker counts for the 3D window from plain numbers, keeping
 * no state between calls. Zero extents and zero sample distances are replaced before they can
 * become divisors.
 */
#include "view3d/view_box.h"

#include <algorithm>
#include <cmath>

float CubeScale(float cubeSize, float minimum, float maximum) {
  const float extent = std::fabs(maximum - minimum);
  return extent > 0 ? cubeSize / extent : cubeSize;
}

TDepthStepChoice ChooseDepthStep(float minDepthBetweenTwoSamples) {
  TDepthStepChoice c;
  c.Step = minDepthBetweenTwoSamples == 0 ? 0.01f : minDepthBetweenTwoSamples;
  c.Fine = c.Step <= 0.005f;
  const float unit = c.Fine ? 0.001f : 0.01f;
  // With d = 0.006 the unit is 0.01, 1.67 rounds to 2 and the edit gets 0.012; with d = 0.004 the
  // unit is 0.001, 0.25 rounds to 0, n becomes 1 and the edit gets 0.004.
  long n = std::lrint(unit / c.Step);
  if (n == 0) n = 1;
  c.EditValue = static_cast<float>(n) * c.Step;
  c.RadiusMin = unit;
  return c;
}

float VerticalRadiusFor(long double depthStepEditValue, bool fine) {
  if (fine) return static_cast<float>(std::nearbyintl(depthStepEditValue * 3 * 1000) / 1000);
  return static_cast<float>(depthStepEditValue * 3);
}

float GridLineStep(float largestExtent, float depthExtent) {
  float g = 10;
  if (largestExtent <= 3)
    g = 0.5f;
  else if (largestExtent <= 50)
    g = 1;
  else if (largestExtent <= 100)
    g = 2;
  else if (largestExtent <= 200)
    g = 5;
  const float depth = std::fabs(depthExtent);
  // A largest extent of 150 gives 5, but a depth of 8 holds only 1.6 such steps, so the step
  // becomes 4.
  if (depth / g < 2) g = depth / 2;
  return g;
}

int32_t WholeMetreAbove(float v) {
  const auto whole = static_cast<int32_t>(std::trunc(v));
  // A positive whole number still moves up: 3.0 gives 4, while -2.5 gives -2.
  return v > 0 ? whole + 1 : whole;
}

TSelectorLimits SelectorLimits(float cubeSize) { return {-500.0 * cubeSize, 500.0 * cubeSize}; }

int32_t WorkerCount(unsigned reportedProcessors) {
  return static_cast<int32_t>(std::clamp(reportedProcessors, 1u, 16u));
}
