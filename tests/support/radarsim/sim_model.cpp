/*
 * Computes what a simulated antenna would record over a modelled ground, and parses the options
 * that shape that ground. Samples calls Trace, which asks Arrivals for the time and amplitude of
 * each event, adds one wavelet per event and then the filtered noise; Samples then scales the sum
 * by AmplitudeBound to integers. No state is kept between traces: the noise is hashed from seed,
 * trace index and sample position, so traces may be computed in any order and repeat exactly.
 */
#include "tests/support/radarsim/sim_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace radarsim {

namespace {

// A reproducible uniform value in [-1, 1) for (seed, trace, sample): splitmix64.
double NoiseValue(uint64_t seed, uint32_t index, int64_t j) {
  // Unsigned arithmetic wraps, so a negative j, used for the samples ahead of the trace, is well
  // defined too.
  uint64_t z = seed * 0x9E3779B97F4A7C15ULL + uint64_t{index} * 0xBF58476D1CE4E5B9ULL +
               static_cast<uint64_t>(j) * 0x94D049BB133111EBULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  // The top 53 bits fit a double exactly: a value in [0, 2^53) over 2^52 lies in [0, 2), and less
  // 1 in [-1, 1). z = 2^63 gives 0.
  return static_cast<double>(z >> 11) / static_cast<double>(uint64_t{1} << 52) - 1.0;
}

// Geometric spreading (reference 1 m, never a gain) and attenuation over a path.
double PathLoss(const TSubsurfaceModel& m, double pathM) {
  // A path of 4 m gives 0.25; a path of 0.5 m counts as 1 m and gives 1.
  const double spreading = 1.0 / std::max(pathM, 1.0);
  // The divisor is 20 because the factor is an amplitude, not a power: 1 dB/m over 20 m gives 0.1.
  return spreading * std::pow(10.0, -m.AttenuationDbPerM * pathM / 20.0);
}

// "a,b,c" as numbers; false unless every part is a finite number and there are
// between least and most of them.
bool ParseNumbers(const std::string& text, size_t least, size_t most, std::vector<double>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    double v = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    // from_chars stops at the first character it can't use, so the end check refuses "1.5m"; it
    // also reads "inf" and "nan", which isfinite refuses. A trailing comma leaves an empty last
    // part, refused as well.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || !std::isfinite(v)) return false;
    out.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out.size() >= least && out.size() <= most;
}

}  // namespace

// True means that the option was recognised, even with a bad value, so callers must look at Error
// too. A bad value leaves Model as it was, and a later good option doesn't clear Error.
bool TModelOptions::Apply(const std::string& option, const std::string& value) {
  std::vector<double> v;
  const auto bad = [&] {
    Error = "bad value for " + option + ": " + value;
    return true;
  };
  if (option == "--model") {
    if (value != "ground" && value != "stripes") return bad();
    Stripes = value == "stripes";
    return true;
  }
  if (option == "--layer" || option == "--pipe") {
    const bool layer = option == "--layer";
    // The depth, first for a layer and second for a pipe, must be above zero. The count is checked
    // first, so the index into v is in range.
    if (!ParseNumbers(value, layer ? 3 : 2, 3, v) || v[layer ? 0 : 1] <= 0) return bad();
    if (layer) {
      if (!layersGiven_) Model.Layers.clear();
      layersGiven_ = true;
      Model.Layers.push_back({v[0], v[1], v[2]});
    } else {
      if (!pipesGiven_) Model.Diffractors.clear();
      pipesGiven_ = true;
      Model.Diffractors.push_back({v[0], v[1], v.size() > 2 ? v[2] : 1.0});
    }
    return true;
  }
  struct TScalar {
    const char* Name;
    double TSubsurfaceModel::*Field;
    double Least;     // the smallest value taken
    bool LeastTaken;  // false: only values above Least
  };
  constexpr double kAny = -1e300;
  static constexpr TScalar kScalars[] = {
      {"--speed", &TSubsurfaceModel::SpeedMPerNs, 0, false},
      {"--frequency", &TSubsurfaceModel::CentreFrequencyMHz, 0, false},
      {"--time-zero", &TSubsurfaceModel::TimeZeroNs, kAny, true},
      {"--spacing", &TSubsurfaceModel::AntennaSpacingM, 0, true},
      // A negative attenuation would grow with the path, past the amplitude bound.
      {"--attenuation", &TSubsurfaceModel::AttenuationDbPerM, 0, true},
      {"--direct", &TSubsurfaceModel::DirectWave, kAny, true},
      {"--noise", &TSubsurfaceModel::Noise, 0, true},
  };
  for (const TScalar& s : kScalars) {
    if (option != s.Name) continue;
    // Speed and frequency are divisors later, so 0 is refused for them, while a spacing of 0 is
    // taken.
    if (!ParseNumbers(value, 1, 1, v) || v[0] < s.Least || (v[0] == s.Least && !s.LeastTaken)) return bad();
    Model.*(s.Field) = v[0];
    return true;
  }
  if (option == "--seed") {
    uint64_t seed = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
    // An unsigned parse takes no minus sign, so "-1" is refused, as is a number past 64 bits.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size()) return bad();
    Model.Seed = seed;
    return true;
  }
  return false;
}

double Ricker(double frequencyMHz, double tNs) {
  // The 1e-3 turns MHz times ns into cycles: 300 MHz at 1 ns is 0.3 of a cycle, a is about 0.94
  // and the result about -0.32.
  const double a = std::numbers::pi * frequencyMHz * 1e-3 * tNs;
  const double a2 = a * a;
  return (1.0 - 2.0 * a2) * std::exp(-a2);
}

TSubsurfaceModel TSubsurfaceModel::DefaultProfile() {
  TSubsurfaceModel m;
  m.Layers = {{1.25, 0.02, 0.5}, {2.45, -0.04, -0.6}};
  m.Diffractors = {{1.6, 0.45, 0.6}, {3.2, 0.9, 0.6}, {4.8, 1.7, 0.6}};
  return m;
}

std::vector<TSubsurfaceModel::TArrival> TSubsurfaceModel::Arrivals(double x) const {
  std::vector<TArrival> out;
  out.push_back({TimeZeroNs, DirectWave});
  const double half = AntennaSpacingM / 2;
  const double tx = x - half;
  const double rx = x + half;
  for (const TModelLayer& layer : Layers) {
    // Plane z = D + S x with unit normal n = (-S, 1) / sqrt(1 + S^2); the receiver
    // (rx, 0) mirrored in it is R' = R - 2 ((R - P0) . n) n, P0 = (0, D).
    const double norm = std::sqrt(1.0 + layer.Slope * layer.Slope);
    const double nx = -layer.Slope / norm;
    const double nz = 1.0 / norm;
    const double depthHere = layer.DepthM + layer.Slope * x;
    // A layer that has reached the surface here still gets an entry, of amplitude 0, so that the
    // later events keep their index.
    if (depthHere <= 0) {
      out.push_back({TimeZeroNs, 0});
      continue;
    }
    // Signed distance, negative for a receiver above the plane. A flat layer at 1.25 m gives
    // -1.25, an image 2.5 m down and, with 0.315 m spacing, a path of about 2.52 m: 25.2 ns at 0.1
    // m/ns.
    const double dist = rx * nx + (0.0 - layer.DepthM) * nz;
    const double mx = rx - 2 * dist * nx;
    const double mz = -2 * dist * nz;
    const double path = std::hypot(tx - mx, mz);
    out.push_back({TimeZeroNs + path / SpeedMPerNs, layer.Coefficient * PathLoss(*this, path)});
  }
  for (const TModelDiffractor& point : Diffractors) {
    const double down = std::hypot(point.PositionM - tx, point.DepthM);
    const double up = std::hypot(point.PositionM - rx, point.DepthM);
    const double path = down + up;
    // The floor avoids 0 / 0 for a point of depth 0 right under the antenna.
    const double directivity = point.DepthM / std::max(std::hypot(point.PositionM - x, point.DepthM), 1e-9);
    out.push_back({TimeZeroNs + path / SpeedMPerNs, point.Amplitude * PathLoss(*this, path) * directivity});
  }
  return out;
}

double TSubsurfaceModel::AmplitudeBound() const {
  // Events may coincide, so their sizes add up regardless of sign. The default profile gives 0.5 +
  // 0.01 + 1.1 + 1.8 = 3.41.
  double bound = std::abs(DirectWave) + std::abs(Noise);
  for (const TModelLayer& layer : Layers) bound += std::abs(layer.Coefficient);
  for (const TModelDiffractor& point : Diffractors) bound += std::abs(point.Amplitude);
  return bound;
}

std::vector<double> TSubsurfaceModel::Trace(uint32_t index, double x, int samples, double stepNs) const {
  std::vector<double> trace(static_cast<size_t>(std::max(samples, 0)), 0.0);
  for (const TArrival& a : Arrivals(x)) {
    if (a.Amplitude == 0) continue;
    // The wavelet is added over the whole trace, so an event just outside the window still leaves
    // its flank in it.
    for (int k = 0; k < samples; ++k) trace[static_cast<size_t>(k)] += a.Amplitude * Ricker(CentreFrequencyMHz, k * stepNs - a.TimeNs);
  }
  if (Noise != 0 && samples > 0) {
    // White noise through the wavelet, divided by the wavelet's absolute sum so
    // that it never exceeds Noise.
    const int reach = std::max(1, static_cast<int>(std::ceil(2.0e3 / CentreFrequencyMHz / stepNs)));
    // The half width spans two periods of the centre frequency: at 300 MHz and 0.5 ns that is 14
    // samples, so w holds 29.
    std::vector<double> w(static_cast<size_t>(2 * reach + 1));
    double sum = 0;
    for (int m = -reach; m <= reach; ++m) {
      w[static_cast<size_t>(m + reach)] = Ricker(CentreFrequencyMHz, m * stepNs);
      sum += std::abs(w[static_cast<size_t>(m + reach)]);
    }
    // The white noise runs past both ends of the trace by reach, so the first and last samples get
    // a full sum as well.
    std::vector<double> white(static_cast<size_t>(samples + 2 * reach));
    for (int j = -reach; j < samples + reach; ++j) white[static_cast<size_t>(j + reach)] = NoiseValue(Seed, index, j);
    for (int k = 0; k < samples; ++k) {
      double v = 0;
      for (int m = -reach; m <= reach; ++m) v += white[static_cast<size_t>(k - m + reach)] * w[static_cast<size_t>(m + reach)];
      trace[static_cast<size_t>(k)] += Noise * v / sum;
    }
  }
  return trace;
}

std::vector<int32_t> TSubsurfaceModel::Samples(uint32_t index, double x, int samples, double stepNs,
                                               int32_t fullScale) const {
  const std::vector<double> trace = Trace(index, x, samples, stepNs);
  const double bound = AmplitudeBound();
  // A model with no amplitude at all gives zeros instead of a division by zero.
  const double scale = bound > 0 ? fullScale / bound : 0.0;
  std::vector<int32_t> out;
  out.reserve(trace.size());
  for (double v : trace) {
    const long r = std::lrint(v * scale);
    out.push_back(static_cast<int32_t>(std::clamp<long>(r, -fullScale, fullScale)));
  }
  return out;
}

}  // namespace radarsim
