#pragma once
// What the program must decode from a trace the simulator sent, worked out from the
// protocol's sample layouts (never from the decoder under test).

#include "radar/trace_layouts.h"
#include "tests/support/radarsim/sim_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The samples LastArray must start with.
//   0x66, firmware <= 16: the S 24-bit values as sent, then one more sample whose
//     bytes lie past the packet's parameters (stored as 0).
//   0x66, firmware >= 17: the S 16-bit values x 4, except the last, which repeats
//     the one before it (it is read two bytes early).
//   0xDA (firmware >= 17): the S 16-bit values x 4.
inline std::vector<int32_t> ExpectedSamples(const radarsim::TTraceSpec& spec) {
  const bool wide = radarsim::WideSamples(spec.Format, spec.Firmware);
  std::vector<int32_t> out;
  for (const int32_t v : radarsim::TraceSamples(spec)) out.push_back(wide ? v : v * 4);
  if (wide) {
    out.push_back(0);
  } else if (spec.Format == radarsim::tfReadydata2 && out.size() >= 2) {
    out.back() = out[out.size() - 2];
  }
  return out;
}

inline void ExpectTraceSamples(const TLastArray& stored, const radarsim::TTraceSpec& spec) {
  const std::vector<int32_t> expected = ExpectedSamples(spec);
  ASSERT_LE(expected.size(), stored.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    ASSERT_EQ(stored[k], expected[k]) << "trace " << spec.Index << ", sample " << k;
  }
}

// Two-way times (ns from the emission) of a modelled ground's events, worked out
// from the geometry rather than by the simulator's code: transmitter and
// receiver s apart around x on the surface.
inline double DiffractionTime(const radarsim::TSubsurfaceModel& g, const radarsim::TModelDiffractor& p, double x) {
  const double s = g.AntennaSpacingM;
  return (std::hypot(p.PositionM - (x - s / 2), p.DepthM) + std::hypot(p.PositionM - (x + s / 2), p.DepthM)) /
         g.SpeedMPerNs;
}
// A plane at perpendicular distance d from the antennas' midpoint, tilted by
// theta: the path is sqrt((2 d)^2 + (s cos theta)^2).
inline double LayerTime(const radarsim::TSubsurfaceModel& g, const radarsim::TModelLayer& l, double x) {
  const double norm = std::sqrt(1 + l.Slope * l.Slope);
  const double d = (l.DepthM + l.Slope * x) / norm;
  return std::hypot(2 * d, g.AntennaSpacingM / norm) / g.SpeedMPerNs;
}
