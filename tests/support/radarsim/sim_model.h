#pragma once
// The ground under a simulated radar unit: what its traces hold. A profile is a
// line along the ground surface (x in metres); the transmitter and the receiver
// stand AntennaSpacingM apart on the surface, centred on the antenna position.
// Each trace is the sum of one Ricker wavelet per event, at the event's travel
// time from the emission:
//   - the direct wave at time zero;
//   - one reflection per layer, a plane z = DepthM + Slope x (z down, metres):
//     its path is the distance from the transmitter to the receiver's mirror
//     image in the plane;
//   - one diffraction per point diffractor: transmitter -> point -> receiver;
// plus band-limited noise (white noise of a fixed seed filtered by the wavelet).
// Amplitudes fall with the path (geometric spreading, reference 1 m), with
// attenuation (dB per metre of path) and, for diffractions, with the antenna's
// directivity (cosine of the angle from the vertical).
//
// Every trace is a pure function of the model, the trace index, the sample step
// and the trace step: the same inputs give the same samples.

#include <cstdint>
#include <string>
#include <vector>

namespace radarsim {

struct TModelLayer {
  double DepthM = 1.0;   // depth below the surface at x = 0
  double Slope = 0.0;    // depth change per metre along the profile (a gentle dip: |Slope| < 0.2)
  double Coefficient = 0.3;  // reflection coefficient, signed
};

struct TModelDiffractor {
  double PositionM = 0.0;  // along the profile
  double DepthM = 1.0;
  double Amplitude = 1.0;  // scattering strength, signed
};

struct TSubsurfaceModel {
  double SpeedMPerNs = 0.1;          // wave speed of the ground
  double CentreFrequencyMHz = 300;   // of the antenna's Ricker wavelet
  double TimeZeroNs = 0;             // where time zero lies in the window
  double AntennaSpacingM = 0.315;    // transmitter to receiver
  double DirectWave = 0.5;           // amplitude of the direct wave
  double AttenuationDbPerM = 1.0;
  double Noise = 0.01;               // the noise's largest amplitude
  uint64_t Seed = 1;
  std::vector<TModelLayer> Layers;
  std::vector<TModelDiffractor> Diffractors;

  // The profile the run command records: two layers and three pipes at
  // different depths along a 6.3 m line.
  static TSubsurfaceModel DefaultProfile();

  // Travel time from the emission (ns) and amplitude of each event for the
  // antenna at position x; index 0 is the direct wave, then the layers, then the
  // diffractors, in their order.
  struct TArrival {
    double TimeNs = 0;
    double Amplitude = 0;
  };
  std::vector<TArrival> Arrivals(double x) const;
  // The largest amplitude a trace can reach: the sum of every event's largest
  // amplitude and the noise's (the wavelet never exceeds 1).
  double AmplitudeBound() const;
  // The trace at position x, `samples` samples `stepNs` apart, as real amplitudes.
  std::vector<double> Trace(uint32_t index, double x, int samples, double stepNs) const;
  // The same trace scaled so that AmplitudeBound maps to fullScale and rounded:
  // never beyond ±fullScale.
  std::vector<int32_t> Samples(uint32_t index, double x, int samples, double stepNs, int32_t fullScale) const;
};

// The simulator program's options for the model:
//   --model ground|stripes   the modelled ground (default) or the test signal
//   --speed M_PER_NS  --frequency MHZ  --time-zero NS  --spacing M
//   --attenuation DB_PER_M  --direct AMPLITUDE  --noise AMPLITUDE  --seed N
//   --layer DEPTH,SLOPE,COEFFICIENT        (repeated: the first replaces the default layers)
//   --pipe POSITION,DEPTH[,AMPLITUDE]      (repeated: the first replaces the default pipes)
struct TModelOptions {
  TSubsurfaceModel Model = TSubsurfaceModel::DefaultProfile();
  bool Stripes = false;
  // Applies one option; false when the option is not one of these. A bad value
  // sets Error.
  bool Apply(const std::string& option, const std::string& value);
  std::string Error;

private:
  bool layersGiven_ = false;
  bool pipesGiven_ = false;
};

// The Ricker wavelet of centre frequency f (MHz) at t ns from its peak; 1 at t = 0.
double Ricker(double frequencyMHz, double tNs);

}  // namespace radarsim
