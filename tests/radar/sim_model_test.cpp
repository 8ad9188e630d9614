// The simulated radar's modelled ground: the same options give the same
// bytes, a trace never leaves the device's range, the unit places its samples
// on the time window the program asked for and its antenna one wheel step per
// trace, and the simulator program's model options are taken or refused.

#include "tests/radar/sim_expectations.h"
#include "tests/support/radarsim/sim_engine.h"
#include "tests/support/radarsim/sim_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace sim_model_test {

using radarsim::TBytes;
using radarsim::TSubsurfaceModel;
using radarsim::TTraceSpec;

TTraceSpec Spec(uint32_t index, std::shared_ptr<const TSubsurfaceModel> model, uint16_t firmware = 19) {
  TTraceSpec spec;
  spec.Index = index;
  spec.Firmware = firmware;
  spec.Samples = 500;
  spec.Model = std::move(model);
  return spec;
}

TEST(SimModel, TheSameOptionsGiveTheSameBytesAndTheSeedChangesOnlyTheNoise) {
  auto a = std::make_shared<const TSubsurfaceModel>(TSubsurfaceModel::DefaultProfile());
  auto b = std::make_shared<const TSubsurfaceModel>(TSubsurfaceModel::DefaultProfile());
  for (uint32_t index : {1u, 51u, 200u}) EXPECT_EQ(radarsim::EncodeTrace(Spec(index, a)), radarsim::EncodeTrace(Spec(index, b)));

  TSubsurfaceModel reseeded = TSubsurfaceModel::DefaultProfile();
  reseeded.Seed = 2;
  TSubsurfaceModel quiet = TSubsurfaceModel::DefaultProfile();
  quiet.Noise = 0;
  const std::vector<double> one = a->Trace(7, 0.2, 500, 0.2665);
  const std::vector<double> two = reseeded.Trace(7, 0.2, 500, 0.2665);
  const std::vector<double> none = quiet.Trace(7, 0.2, 500, 0.2665);
  double largestChange = 0;
  for (size_t k = 0; k < one.size(); ++k) {
    largestChange = std::max(largestChange, std::abs(one[k] - two[k]));
    EXPECT_LE(std::abs(one[k] - none[k]), a->Noise + 1e-12) << "sample " << k;
  }
  EXPECT_GT(largestChange, 0) << "another seed, other noise";
  EXPECT_LE(largestChange, 2 * a->Noise);
}

TEST(SimModel, TracesStayWithinTheDevicesRangeAndUseIt) {
  struct TCase {
    uint16_t firmware;
    int32_t limit;  // the largest sample that keeps the packet magic out of the samples
  };
  const TCase cases[] = {{19, 16000}, {16, 4000000}};
  // Everything at once under the antenna: the loudest trace the model can give.
  TSubsurfaceModel loud;
  loud.AttenuationDbPerM = 0;
  loud.Layers = {{0.05, 0, 0.9}, {0.06, 0, 0.9}};
  loud.Diffractors = {{0, 0.05, 1}, {0, 0.055, 1}};
  auto model = std::make_shared<const TSubsurfaceModel>(loud);
  for (const TCase& c : cases) {
    int32_t largest = 0;
    for (uint32_t index = 1; index <= 3; ++index) {
      const std::vector<int32_t> samples = radarsim::TraceSamples(Spec(index, model, c.firmware));
      for (int32_t v : samples) largest = std::max(largest, std::abs(v));
    }
    EXPECT_LE(largest, c.limit) << "firmware " << c.firmware;
    EXPECT_GE(largest, c.limit / 2) << "firmware " << c.firmware << ": the range is used";
  }
}

TEST(SimModel, TheUnitSamplesTheRequestedWindowAndMovesOneWheelStepPerTrace) {
  radarsim::TSimConfig config;
  config.Model = std::make_shared<const TSubsurfaceModel>(TSubsurfaceModel::DefaultProfile());
  radarsim::TRadarSimEngine unit(config);
  // Before any load-data command: 500 codes 16 apart.
  EXPECT_NEAR(unit.TraceSpecOf(1).TimeStepNs, 16 * 66.63 / 8 / 1000, 1e-12);
  EXPECT_NEAR(unit.TraceSpecOf(1).TraceStepM, 0.03147, 1e-12);

  // Load data: time, stacking 10, wheel multiplier 3, source 1, then 250 codes 40 apart.
  TBytes params(8, 0);
  params.push_back(10);
  params.push_back(0);
  params.push_back(3);
  params.push_back(1);
  for (int k = 0; k < 250; ++k) {
    const auto code = static_cast<uint16_t>(65535 - 32000 - k * 40);
    params.push_back(static_cast<uint8_t>(code >> 8));
    params.push_back(static_cast<uint8_t>(code));
  }
  unit.OnReceived(radarsim::EncodeFrame(0x52, params));
  const TTraceSpec spec = unit.TraceSpecOf(11);
  EXPECT_EQ(spec.Samples, 250);
  EXPECT_NEAR(spec.TimeStepNs, 40 * 66.63 / 8 / 1000, 1e-12);
  EXPECT_NEAR(spec.TraceStepM, 3 * 0.03147, 1e-12);

  // Trace 11 stands 10 steps on: the sent samples are the ground's there.
  const std::vector<int32_t> sent = radarsim::TraceSamples(spec);
  const std::vector<int32_t> there = config.Model->Samples(11, 10 * 3 * 0.03147, 250, spec.TimeStepNs, 16000);
  EXPECT_EQ(sent, there);
  // And the first pipe's apex (1.6 m along) lies in trace 1 + round(1.6 / step).
  const radarsim::TModelDiffractor& pipe = config.Model->Diffractors[0];
  const auto apexTrace = static_cast<uint32_t>(1 + std::lround(pipe.PositionM / spec.TraceStepM));
  const long apexSample = std::lround(DiffractionTime(*config.Model, pipe, pipe.PositionM) / spec.TimeStepNs);
  const std::vector<int32_t> atApex = radarsim::TraceSamples(unit.TraceSpecOf(apexTrace));
  const auto peak = std::max_element(atApex.begin() + apexSample - 5, atApex.begin() + apexSample + 6);
  EXPECT_NEAR(peak - atApex.begin(), apexSample, 1);
}

TEST(SimModel, TheProgramsModelOptionsAreTakenOrRefused) {
  struct TCase {
    const char* option;
    const char* value;
    bool known;
    bool taken;
  };
  const TCase cases[] = {
      {"--speed", "0.12", true, true},      {"--speed", "0", true, false},
      {"--speed", "fast", true, false},     {"--frequency", "500", true, true},
      {"--attenuation", "-1", true, false}, {"--noise", "0", true, true},
      {"--layer", "1.5,0.01,0.3", true, true}, {"--layer", "1.5,0.01", true, false},
      {"--layer", "-1,0,0.3", true, false}, {"--pipe", "2,0.7", true, true},
      {"--pipe", "2,0.7,0.5,9", true, false}, {"--pipe", "2,0", true, false},
      {"--model", "stripes", true, true},   {"--model", "sand", true, false},
      {"--seed", "42", true, true},         {"--seed", "-3", true, false},
      {"--colour", "red", false, false},
  };
  for (const TCase& c : cases) {
    radarsim::TModelOptions options;
    EXPECT_EQ(options.Apply(c.option, c.value), c.known) << c.option << ' ' << c.value;
    EXPECT_EQ(options.Error.empty(), c.taken || !c.known) << c.option << ' ' << c.value;
  }

  // The first layer or pipe given replaces the defaults, the next ones add to it.
  radarsim::TModelOptions options;
  ASSERT_TRUE(options.Apply("--pipe", "1,0.5"));
  ASSERT_TRUE(options.Apply("--pipe", "2,0.8,-0.4"));
  ASSERT_TRUE(options.Apply("--speed", "0.08"));
  ASSERT_EQ(options.Model.Diffractors.size(), 2u);
  EXPECT_EQ(options.Model.Diffractors[1].DepthM, 0.8);
  EXPECT_EQ(options.Model.Diffractors[1].Amplitude, -0.4);
  EXPECT_EQ(options.Model.Layers.size(), TSubsurfaceModel::DefaultProfile().Layers.size());
  EXPECT_EQ(options.Model.SpeedMPerNs, 0.08);
  EXPECT_FALSE(options.Stripes);
}

}  // namespace sim_model_test
