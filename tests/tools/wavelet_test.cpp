// The wavelet filter tool: its run against the correlation written out (one and
// several harmonics, invert, an empty kernel), any thread count, a break, the
// simple mode and the online stage, the parameter sets and the chain records of
// every format.

#include "platform/rtl/extended.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "radar/online_parameters.h"
#include "radar/plugins_online.h"
#include "tests/profiledata/fake_hooks.h"
#include "tests/profiledata/fake_online_stages.h"
#include "tests/tools/tool_test_support.h"
#include "tools/tool_form.h"
#include "tools/tool_shell.h"
#include "tools/wavelet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace wavelet_test {

// The taps of harmonic h written out from the kernel's definition: c = (T + D h)
// / 3.4 (0.001 when 0; 0.001 and weight 0 when negative), the Ricker line
// 2 b (1 - x^2) exp(-x^2 / 2) / sqrt(3 c pi^(1/4)) at x = (j - 450) dt / c for
// j = 0 .. 899 (all 0 when c b < 0.05), trimmed to |line| >= 0.0001 and
// normalised to an absolute sum of 1.
std::vector<long double> TapsByDefinition(long double T, long double D, int h, int H, long double dt) {
  // A negative h can push the width below zero: T = 0.5, D = 1 and h = -1 give -0.5 / 3.4. Such a
  // harmonic keeps b = 0, fails the width test below and ends up without taps.
  long double c = (T + D * h) / 3.4L;
  long double b = 0;
  // A width of 0 is replaced to avoid dividing by it. As b is at most 1, c b stays at 0.001 or
  // less and the line remains zero.
  if (c == 0) c = 0.001L;
  if (c < 0) {
    c = 0.001L;
  } else {
    // The weight falls off more slowly the more harmonics there are. With H = 2, s is 1 and h = 2
    // weighs exp(-2), about 0.135; with H = 0 the single harmonic weighs 1.
    const long double s = (H + 1) / 3.0L;
    b = std::exp(-static_cast<long double>(h * h) / (2 * s * s));
  }
  std::vector<long double> line(900, 0.0L);
  // The limit applies to width times weight, so an outer harmonic can vanish although its width
  // alone would pass. For T = 1.3, D = 0.4, h = -2 and H = 2, c is 0.147 and b 0.135, and their
  // product 0.02 leaves the line at zero.
  if (c * b >= 0.05L)
    for (int j = 0; j < 900; ++j) {
      const long double x = (j - 450) * dt / c;
      line[static_cast<size_t>(j)] =
          2 * b * (1 - x * x) * std::exp(-x * x / 2) / std::sqrt(3 * c * std::pow(std::numbers::pi_v<long double>, 0.25L));
    }
  // The scans run inwards from both ends and stop at the first value large enough, so small values
  // near the zero crossings inside are kept. For T = 2 and dt = 0.1 the line is about 0.00016 at
  // 29 samples from the centre and 0.00007 at 30, which leaves 421 to 479, or 59 taps.
  int start = 0, stop = 899;
  while (start < 899 && std::fabs(line[static_cast<size_t>(start)]) < 0.0001L) ++start;
  while (stop > 0 && std::fabs(line[static_cast<size_t>(stop)]) < 0.0001L) --stop;
  // On a line of zeros start runs up to 899 and stop down to 0, so crossed bounds mean an empty
  // kernel. Returning here also avoids dividing by a sum of 0.
  if (stop < start) return {};
  // Absolute values are summed because the line has negative lobes that would cancel against the
  // peak. With the taps scaled this way, one harmonic cannot give a result larger in magnitude
  // than the largest input sample.
  long double sum = 0;
  for (int j = start; j <= stop; ++j) sum += std::fabs(line[static_cast<size_t>(j)]);
  std::vector<long double> taps;
  for (int j = start; j <= stop; ++j) taps.push_back(line[static_cast<size_t>(j)] / sum);
  return taps;
}

// The filter written out from its rules: every harmonic's taps from their
// definition, the correlation with p < 0 adding nothing and the end mirrored,
// the harmonics summed in order, then rounded (or subtracted from the input).
std::vector<int32_t> Reference(const std::vector<int32_t>& x, int64_t N, int L, const T2Dview& view, long double T,
                               int count, long double D, bool invert) {
  // The count is meant to be odd: 5 gives H = 2 and the harmonics -2 to 2.
  const int H = (count - 1) / 2;
  const long double dt = static_cast<long double>(view.Settings()->GetSpanWidth()) / L;
  std::vector<int32_t> out(x.size());
  std::vector<std::vector<long double>> kernels;
  for (int h = -H; h <= H; ++h) kernels.push_back(TapsByDefinition(T, D, h, H, dt));
  for (int64_t t = 0; t < N; ++t)
    for (int k = 0; k < L; ++k) {
      long double buf = 0;
      for (const auto& taps : kernels) {
        const int n = static_cast<int>(taps.size());
        // In the default rounding mode halves go to the even number: 59 taps give 29.5 and so 30,
        // while 57 give 28.5 and so 28. Plain integer division would shift the result by one
        // sample for 59.
        const int half = static_cast<int>(std::nearbyint(n / 2.0));
        // Each harmonic is summed on its own and then added to buf. Floating-point addition
        // depends on the order, and a differing last bit could tip a value near a half to another
        // integer in the exact comparison.
        long double sum = 0;
        for (int l = 0; l < n; ++l) {
          int p = k + l - half;
          if (p < 0) continue;
          if (p > L - 1) p = 2 * (L - 1) - p;
          // Reached when the kernel is longer than the trace: with L = 100, p = 205 mirrors to 198
          // - 205 = -7. A less distant position such as 102 mirrors to 96 and is used.
          if (p < 0) continue;
          sum += taps[static_cast<size_t>(l)] * x[static_cast<size_t>(t * L + p)];
        }
        buf += sum;
      }
      const int32_t xi = x[static_cast<size_t>(t * L + k)];
      // With no taps at all buf is 0, so the plain filter gives 0 and the inverted one gives back
      // the input.
      out[static_cast<size_t>(t * L + k)] = RoundToInt32(invert ? xi - buf : buf);
    }
  return out;
}

// A shell whose simple mode is on from the start. A test that installs it must remove it before
// the object goes out of scope.
class TSimpleShell : public IToolShell {
public:
  int32_t Language() const override { return 1033; }
  std::array<T2Dview*, 5> CurrentViews() const override { return {}; }
  bool SimpleMode() const override { return simple; }
  bool simple = true;
};

// The tool is declared last, so it is built with the host already in place and destroyed before
// the host is withdrawn. The pool starts with one thread, and a test may open an inner scope for
// another count.
class WaveletToolTest : public ::testing::Test {
protected:
  FakeToolHost host;
  HostScope scope{host};
  PoolThreadsScope threads{1};
  TWavelet tool;

  // A channel at dt = 0.1 ns.
  static std::unique_ptr<T2Dview> Channel(int64_t traces, int L) {
    // The span grows with L, so the sample interval is 0.1 ns for whatever length a test picks.
    auto view = MakeChannel(traces, L);
    view->Settings()->RestoreSpanWidth(0.1 * L);
    return view;
  }
  // Fills the external parameter struct and hands it over for one channel. The struct lives just
  // for this call, so the tool cannot go on using its address.
  void Set(int channel, long double T, int count = 1, long double D = 1.0L, bool invert = false, bool apply = true) {
    TParametrsWavelet p;
    p.pApplay = apply;
    p.pTimescale = T;
    p.pHarmonicCount = count;
    p.pdHarmonic = D;
    p.pisInvert = invert;
    tool.SetParam(channel, &p);
  }
};

struct TWaveletCase {
  long double T;
  int count;
  long double D;
  bool invert;
};

TEST_F(WaveletToolTest, RunsMatchTheCorrelationWrittenOut) {
  const int64_t N = 40;
  const int L = 100;
  auto view = Channel(N, L);
  const std::vector<int32_t> x = TestTraces(N, L);
  tool.SetView_(0, view.get());
  // The third case loses its outermost negative harmonic to the width limit, the fifth has a
  // negative width at h = -1, and the last needs the mirrored positions before the start to be
  // skipped.
  const std::vector<TWaveletCase> cases{
      {2.0L, 1, 1.0L, false}, {2.0L, 1, 1.0L, true},  {1.3L, 5, 0.4L, false},
      {3.0L, 9, 0.5L, true},  {0.5L, 3, 1.0L, false}, {20.0L, 1, 1.0L, false},  // longer than the trace
  };
  for (const TWaveletCase& c : cases) {
    const std::vector<int32_t> expected = Reference(x, N, L, *view, c.T, c.count, c.D, c.invert);
    for (int count : {1, 3, 8}) {
      SCOPED_TRACE(testing::Message() << "T " << static_cast<double>(c.T) << ", harmonics " << c.count << ", invert "
                                      << c.invert << ", threads " << count);
      // Overrides the fixture's single thread for this pass. The expected samples are computed
      // once per case, so they must come out the same for 1, 3 and 8 threads.
      PoolThreadsScope pool(count);
      Set(0, c.T, c.count, c.D, c.invert);
      // The run overwrites the channel's samples, so the input is put back before each pass;
      // otherwise the second pass would filter a filtered trace.
      SetSamples(*view, x);
      tool.execute(false, 0);
      EXPECT_EQ(Samples(*view), expected);
    }
  }
}

TEST_F(WaveletToolTest, TheKernelOfTwoNanoseconds) {
  auto view = Channel(2, 1000);
  tool.SetView_(0, view.get());
  tool.GetParam(0);
  // The kernel can be built without running the filter. Its bounds lie 29 samples either side of
  // the centre at 450.
  tool.PrepareLine(0);
  EXPECT_EQ(tool.Kernels.TapCount(0), 59);
  EXPECT_EQ(tool.Kernels.mstart, 421);
  EXPECT_EQ(tool.Kernels.mstop, 479);
}

TEST_F(WaveletToolTest, BelowTheSmallestWidthZerosOrTheInput) {
  auto view = Channel(3, 50);
  const std::vector<int32_t> x = TestTraces(3, 50);
  tool.SetView_(0, view.get());
  // 0.16 / 3.4 is about 0.047, just under the limit of 0.05, so the kernel is empty and the
  // correlation adds up to 0.
  Set(0, 0.16L);
  SetSamples(*view, x);
  tool.execute(false, 0);
  EXPECT_EQ(Samples(*view), std::vector<int32_t>(x.size(), 0));
  Set(0, 0.16L, 1, 1.0L, true);
  SetSamples(*view, x);
  tool.execute(false, 0);
  EXPECT_EQ(Samples(*view), x);
}

TEST_F(WaveletToolTest, ABreakLeavesTheInput) {
  auto view = Channel(3000, 64);
  const std::vector<int32_t> x = TestTraces(3000, 64);
  tool.SetView_(0, view.get());
  Set(0, 2.0L, 3, 0.5L);
  SetSamples(*view, x);
  int64_t now = 0;
  // Each reading is 100 further on than the last, so time passes for the tool without any real
  // waiting and the run comes to a yield, where the host asks for the break.
  SetToolSliceClock([&] { return now += 100; });
  host.breakAtYield = 1;
  tool.execute(false, 0);
  // The clock refers to the local counter and has to be removed before that counter goes out of
  // scope.
  SetToolSliceClock({});
  EXPECT_TRUE(host.br);
  // A partly filtered channel would fail here, so results may reach the view only when the run has
  // completed.
  EXPECT_EQ(Samples(*view), x);
}

TEST_F(WaveletToolTest, SimpleModeTakesTheAntennasTimeScale) {
  auto view = Channel(2, 50);
  view->Settings()->SetTypeGPR(Unit01);  // 7.0 ns
  tool.SetView_(1, view.get());
  Set(1, 2.0L);
  // The first run has no shell installed and must leave the set alone. The same call is repeated
  // below with the shell, so the mode alone makes the difference.
  tool.execute(false, 1);
  EXPECT_EQ(tool.Param[1].Timescale, 2.0L) << "not in simple mode";
  TSimpleShell shell;
  SetToolShell(&shell);
  tool.execute(false, 1);
  SetToolShell(nullptr);
  EXPECT_EQ(tool.Param[1].Timescale, 7.0L);
  // The antenna's value replaces both the channel's stored set and the working field.
  EXPECT_EQ(tool.Timescale, 7.0L);
}

TEST_F(WaveletToolTest, SetParamViewGivesTheOnlineStageTimeScaleAndApply) {
  FakeShell shell;
  ShellScope shellScope(&shell);
  // The factory has to be in place before the view is asked for its stages, because the cast below
  // relies on getting the fake ones.
  FakeStagesFactory factory;
  FactoryScope factoryScope(&factory);
  auto view = Channel(2, 10);
  // The view stands at index 1 of the host's list, matching the channel whose set is filled below.
  // The tool itself is not bound to it.
  host.views = {nullptr, view.get()};
  auto* stages = static_cast<FakeOnlineStages*>(view->OnlineStages());
  ASSERT_NE(stages, nullptr);
  Set(1, 4.5L, 5, 0.3L, true, true);
  tool.SetParamView(view.get());
  EXPECT_EQ(stages->timescale, 4.5L);
  EXPECT_TRUE(stages->waveletApplay);
  EXPECT_EQ(factory.log.waveletInits, 0) << "no rebuild is asked for";
}

TEST_F(WaveletToolTest, AddingTakesEachChannelsAntennaTimeScale) {
  std::vector<std::unique_ptr<T2Dview>> views;
  const TTypeGPR units[] = {Unit01, unknown, Unit02};
  for (int c = 0; c < 3; ++c) {
    views.push_back(Channel(2, 10));
    views.back()->Settings()->SetTypeGPR(units[c]);
    tool.SetView_(c, views.back().get());
  }
  tool.SetCurrentNumberView(0);
  tool.SetPropertyes(true);
  const long double unit01 = UnitParams(Unit01).TimeScaleForWavelet;
  const long double unit0 = UnitParams(unknown).TimeScaleForWavelet;
  const long double unit02 = UnitParams(Unit02).TimeScaleForWavelet;
  EXPECT_EQ(tool.Param[0].Timescale, unit01);
  EXPECT_EQ(tool.Param[1].Timescale, unit0);
  EXPECT_EQ(tool.Param[2].Timescale, unit02);
  // Channel 3 has no view to ask, so it repeats the value found for channel 2.
  EXPECT_EQ(tool.Param[3].Timescale, unit02) << "no view: the last time scale";
  // The working field belongs to the current channel 0 and not to the last channel visited.
  EXPECT_EQ(tool.Timescale, unit01);
  // Adding opened the dialog as well. It is closed and the queue emptied while the views, which
  // are locals of this test, still exist.
  tool.Form()->CloseDialog();
  Application->ProcessMessages();
}

TEST_F(WaveletToolTest, HarmonicStepBound) {
  tool.Timescale = 2.0L;
  tool.SetHarmonicCount(3);
  tool.dHarmonic = 1.0L;
  EXPECT_EQ(tool.ApplyHarmonicStepBound(), 1.3L);  // Int(10 x 2 / 1.5) / 10
  EXPECT_EQ(tool.dHarmonic, 1.0L);
  // The call returns the bound and also lowers a step above it: 1.4 becomes 1.3, while the 1.0
  // before was left as it was.
  tool.dHarmonic = 1.4L;
  tool.ApplyHarmonicStepBound();
  EXPECT_EQ(tool.dHarmonic, 1.3L);
}

// Two bytes per character in the machine's byte order, with no terminator and no length.
QByteArray Utf16(const QString& s) { return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }

// The readers expect the tool name to have been consumed already, so the bytes begin with what
// follows it, and the position is set back to the start.
TMemoryStream Body(const QByteArray& afterName) {
  TMemoryStream s(afterName);
  s.SetPosition(0);
  return s;
}

QByteArray Int32s(std::initializer_list<int32_t> values) {
  QByteArray b;
  for (int32_t v : values) b.append(reinterpret_cast<const char*>(&v), 4);
  return b;
}

// Packs the value into ExtendedSize bytes, as a long double in memory may take up more room than
// it does in a record.
QByteArray Extended(long double v) {
  uint8_t bytes[ExtendedSize];
  ExtendedToBytes(v, bytes);
  return QByteArray(reinterpret_cast<const char*>(bytes), ExtendedSize);
}

TEST_F(WaveletToolTest, RecordsOfEveryFormat) {
  tool.Timescale = 3.25L;
  tool.isInvert = true;
  tool.SetHarmonicCount(5);
  tool.dHarmonic = 0.7L;
  tool.SetExecuting(false);
  TMemoryStream stream;
  tool.SaveToStream(stream);
  // The name starts after the first four bytes. It has to be read before ReadFromUniStream, which
  // takes over right behind it.
  stream.SetPosition(4);
  ASSERT_EQ(TCommonTool::ReadShortString(stream), "Wavelet Filter");
  TWavelet other;
  other.ReadFromUniStream(stream, 2);
  // The record must be used up to its last byte, or a record following it in a chain would be read
  // from the wrong place.
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(other.Param[2].Timescale, 3.25L);
  EXPECT_TRUE(other.Param[2].isInvert);
  EXPECT_EQ(other.Param[2].HarmonicCount, 5);
  EXPECT_EQ(other.Param[2].dHarmonic, 0.7L);
  EXPECT_FALSE(other.Param[2].Apply);

  // Format 33: one harmonic, step 1.0, invert off.
  QByteArray f33("\x21\x01", 2);
  f33.append(Utf16("W")).append("\x01", 1).append(Extended(4.0L));
  auto s33 = Body(f33);
  other.ReadFromUniStream(s33, 3);
  EXPECT_EQ(other.Param[3].Timescale, 4.0L);
  EXPECT_EQ(other.Param[3].HarmonicCount, 1);
  EXPECT_EQ(other.Param[3].dHarmonic, 1.0L);
  EXPECT_FALSE(other.Param[3].isInvert);

  // Format 32: the fourth of ten values; the kernel behind it is skipped.
  QByteArray f32("\x20\x01", 2);
  // Only the 30 in fourth place counts; the 9s around it would give a different time scale if the
  // wrong one were picked.
  f32.append(Utf16("W")).append("\x01", 1).append(Int32s({9, 9, 9, 30, 9, 9, 9, 9, 9, 9, 2})).append(Extended(1));
  auto s32 = Body(f32);
  other.ReadFromUniStream(s32, 0);
  EXPECT_NEAR(static_cast<double>(other.Param[0].Timescale), 22.2222222222, 1e-9);
  QByteArray f32zero("\x20\x01", 2);
  // A fourth value of 0 leads to the fixed time scale 1.6, although the other nine values are not
  // 0.
  f32zero.append(Utf16("W")).append("\x01", 1).append(Int32s({1, 2, 3, 0, 5, 6, 7, 8, 9, 10}));
  auto s32zero = Body(f32zero);
  other.ReadFromUniStream(s32zero, 0);
  EXPECT_EQ(other.Param[0].Timescale, 1.6L);

  // The older form: an 8-bit caption, Apply and the ten values.
  QByteArray old("\x01" "W\x01", 3);
  // The same 30 in fourth place has to give the same time scale as in format 32, here read through
  // ReadFromStream.
  old.append(Int32s({0, 0, 0, 30, 0, 0, 0, 0, 0, 0}));
  auto sOld = Body(old);
  other.ReadFromStream(sOld, 4);
  EXPECT_NEAR(static_cast<double>(other.Param[4].Timescale), 22.2222222222, 1e-9);
}

TEST_F(WaveletToolTest, RecordValuesOutsideTheirRangeAreMended) {
  QByteArray f34("\x22\x01", 2);
  f34.append(Utf16("W")).append("\x01", 1);
  // The explicit length matters for the invert byte: without it the zero would end the string and
  // nothing would be appended, shifting the fields behind it.
  f34.append(Extended(std::numeric_limits<long double>::quiet_NaN())).append("\x00", 1);
  f34.append(Int32s({1000})).append(Extended(std::numeric_limits<long double>::infinity()));
  auto s = Body(f34);
  tool.ReadFromUniStream(s, 1);
  EXPECT_EQ(tool.Param[1].Timescale, 2.0L) << "not finite: kept";
  EXPECT_EQ(tool.Param[1].dHarmonic, 1.0L);
  // The count is clamped to 19, which makes the half (19 - 1) / 2 = 9.
  EXPECT_EQ(tool.Param[1].HarmonicCount, 19);
  EXPECT_EQ(tool.HarmonicHalf(), 9);
  QByteArray negative = f34;
  // The count starts at byte 16, after two leading bytes, two for the caption, one for Apply, ten
  // for the time scale and one for invert.
  negative.replace(2 + 2 + 1 + 10 + 1, 4, Int32s({-5}));
  auto s2 = Body(negative);
  tool.ReadFromUniStream(s2, 1);
  EXPECT_EQ(tool.Param[1].HarmonicCount, 1);
}

TEST_F(WaveletToolTest, Defaults) {
  EXPECT_EQ(tool.GetCaption(), "Wavelet Filter");
  EXPECT_EQ(tool.AToolName, "Wavelet Filter");
  EXPECT_EQ(tool.GetVersion(), 16);
  EXPECT_EQ(tool.GetPluginArea().Right, 100);
  // Every channel starts with the same set, not just the one shown first.
  for (const TWaveletParam& p : tool.Param) {
    EXPECT_TRUE(p.Apply);
    EXPECT_EQ(p.Timescale, 2.0L);
    EXPECT_EQ(p.HarmonicCount, 1);
    EXPECT_EQ(p.dHarmonic, 1.0L);
    EXPECT_FALSE(p.isInvert);
  }
}

}  // namespace wavelet_test
