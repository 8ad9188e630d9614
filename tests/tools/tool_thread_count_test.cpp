// The tools that run their traces in rounds on the worker pool give the same
// channel, byte for byte, on one thread and on several: the pieces a thread
// takes from the shared counter depend on timing, the result must not.

#include "radar/online_parameters.h"
#include "tests/tools/tool_test_support.h"
#include "tools/abs_tool.h"
#include "tools/compressor.h"
#include "tools/corelator.h"
#include "tools/horz_wavelet.h"
#include "tools/median_tool.h"
#include "tools/normalization_tool.h"
#include "tools/tvgc_tool.h"
#include "tools/wavelet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace tool_thread_count_test {

// Enough traces that a round holds several pieces on every thread count tried.
constexpr int64_t kTraces = 3001;
constexpr int kLongTrace = 40;

struct TThreadCase {
  std::string name;
  // Runs a new tool of the kind over channel 0 of the given view (first = false).
  std::function<void(T2Dview&)> run;
};

template <class TTool>
void RunDefault(T2Dview& view) {
  TTool tool;
  tool.SetView_(0, &view);
  tool.execute(false, 0);
}

std::vector<TThreadCase> Cases() {
  return {
      {"rectifier", RunDefault<TAbsTool>},
      {"nonlinear amplifier", RunDefault<TCompressor>},
      {"correlator", RunDefault<TCorelator>},
      {"median", RunDefault<TMedianTool>},
      {"normalisation",
       [](T2Dview& view) {
         TNormalizationTrace tool;
         tool.SetView_(0, &view);
         const TNormalizationParam p{true, 25};
         tool.SetParam(0, &p);
         tool.execute(false, 0);
       }},
      {"horizontal wavelet", RunDefault<THorzWavelet>},
      {"wavelet",
       [](T2Dview& view) {
         TWavelet tool;
         tool.SetView_(0, &view);
         TParametrsWavelet p;
         p.pApplay = true;
         p.pTimescale = 0.8L;
         p.pHarmonicCount = 2;
         p.pdHarmonic = 1.0L;
         tool.SetParam(0, &p);
         tool.execute(false, 0);
       }},
      {"gain",
       [](T2Dview& view) {
         TTVGC tool;
         tool.SetView_(0, &view);
         TListOfDots dots;
         dots.SetWidth(280);
         dots.SetHeight(tool.BoxHeight(0));
         dots.SetVal(0, TPoint{140, 0});
         dots.SetVal(1, TPoint{170, tool.BoxHeight(0) / 2});
         dots.SetVal(2, TPoint{200, tool.BoxHeight(0)});
         TTVGCParam p{true, TGainCurveHolder(dots)};
         tool.SetParam(0, &p);
         tool.execute(false, 0);
       }},
  };
}

class ToolThreadCountTest : public ::testing::TestWithParam<TThreadCase> {
protected:
  FakeToolHost host;
  HostScope scope{host};
};

TEST_P(ToolThreadCountTest, SeveralThreadsGiveTheOneThreadChannel) {
  const std::vector<int32_t> input = TestTraces(kTraces, kLongTrace);
  std::vector<int32_t> serial;
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    PoolThreadsScope pool(threads);
    auto view = MakeChannel(kTraces, kLongTrace);
    view->Settings()->RestoreSpanWidth(0.1 * kLongTrace);
    SetSamples(*view, input);
    GetParam().run(*view);
    const std::vector<int32_t> out = Samples(*view);
    if (threads == 1) {
      ASSERT_NE(out, input) << "the tool changed nothing";
      serial = out;
    }
    EXPECT_EQ(out, serial);
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolThreadCountTest, ::testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TThreadCase>& info) {
                           std::string name;
                           for (char c : info.param.name)
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

}  // namespace tool_thread_count_test
