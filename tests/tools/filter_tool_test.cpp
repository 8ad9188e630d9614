// The low/high-pass filter on real channel stores: the hand-worked constant
// responses, the pass count and its coefficient, a break, every thread count,
// the frequency snapped to whole MHz, the record and the filter's spectrum line.

#include "radargram/tool_messages.h"
#include "tests/tools/frequency_filter_test_support.h"
#include "tests/tools/tool_test_support.h"
#include "tools/filter_spectrum.h"
#include "tools/filter_tool.h"
#include "tools/frequency_filter_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace filter_tool_test {

using namespace frequency_filter_test_support;
using TTrace = std::vector<int32_t>;
// Kept in long double because the tests compare AOmega0 and Coefficient with it by EXPECT_EQ, with
// no tolerance. A double here would differ in the last bits wherever the platform's long double is
// wider.
constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;

// Derives the angular frequency from the same MHz value, so the two can't disagree: 250 MHz gives
// 2 pi x 250 rad/us. The closing 3000 is the upper frequency that
// TheFilterLineIsItsOwnResponseNeverNegated passes to SpectrumLineCount.
TFilterParam Set(TTypeFilter type, int32_t frequency, int32_t range, bool apply = true) {
  return {apply, type, frequency, range, kTwoPi * frequency, 1, 3000};
}

// Member order matters: scope refers to host, so host is declared first and destroyed last. The
// tool receives a bare pointer to the view, whose ownership stays with the fixture.
class FilterToolTest : public ::testing::Test {
protected:
  FakeToolHost host;
  HostScope scope{host};
  PoolThreadsScope threads{1};
  TFilter tool;
  // 8 samples in 0.8 ns: dt = 0.0001 us.
  std::unique_ptr<T2Dview> view = MakeFilterChannel(2, 8, 0.8, unknown, TTrace(16, 1000));

  void SetUp() override { tool.SetView_(0, view.get()); }
  void Use(const TFilterParam& set, int channel = 0) { tool.SetParam(channel, &set); }
};

// With c = 1 / (2 pi 250 x 0.0001) = 6.366, the low pass starts at 1000 / (c + 1) = 136, and the
// high pass at 1000 c / (c + 1) = 864. From there the high pass of a constant shrinks by c / (c +
// 1) = 0.864 per sample: 864, 747, 646. At every sample the two outputs add up to 1000.
TEST_F(FilterToolTest, DefaultsAndAConstantThroughBothTypes) {
  EXPECT_EQ(tool.GetCaption(), "LPF/HPF");
  EXPECT_EQ(tool.AToolName, "Filter");
  EXPECT_EQ(tool.Frequency(), 250);
  EXPECT_EQ(tool.TypeFilter(), LowPassFilter);
  EXPECT_EQ(tool.Range(), 1);

  Use(Set(LowPassFilter, 250, 1));
  tool.execute(false, 0);
  EXPECT_EQ(ChannelSamples(*view), Repeat({136, 253, 354, 442, 518, 583, 640, 689}, 2));
  Use(Set(HighPassFilter, 250, 1));
  // By now the channel holds the low pass output. The argument true makes the run start again from
  // the kept input, so the result is the high pass of 1000s and not of 136, 253 and so on.
  tool.execute(true, 0);
  EXPECT_EQ(ChannelSamples(*view), Repeat({864, 747, 646, 558, 482, 417, 360, 311}, 2));
  EXPECT_EQ(BlockSamples(tool.OutputCopy(0)), ChannelSamples(*view));
}

TEST_F(FilterToolTest, FourPassesUseHalfTheCoefficientEach) {
  const long double dt = 0.0001L, omega0 = kTwoPi * 250;
  for (TTypeFilter type : {LowPassFilter, HighPassFilter}) {
    SCOPED_TRACE(static_cast<int>(type));
    // The factor 2 is the square root of the four passes. It divides the low pass coefficient,
    // 6.366 to 3.183, but multiplies the high pass one, 6.366 to 12.73.
    const long double c = type == LowPassFilter ? 1 / (2 * omega0 * dt) : 2 / (dt * omega0);
    TTrace expected(8, 1000);
    // Works in place, so a pass reads the already rounded integers of the pass before. Applying
    // one combined response and rounding once could give other last digits.
    for (int pass = 0; pass < 4; ++pass)
      (type == LowPassFilter ? LowPassTrace : HighPassTrace)(expected.data(), expected.data(), 8, c);
    Use(Set(type, 250, 4));
    // The run for the previous type left its output in the channel, so the constant has to be put
    // back before a run that starts with false.
    SetSamples(*view, TTrace(16, 1000));
    tool.execute(false, 0);
    EXPECT_EQ(ChannelSamples(*view), Repeat(expected, 2));
    // An exact comparison: the expression for c must round just as the tool's does, so reordering
    // its factors can break the test.
    EXPECT_EQ(tool.Coefficient(dt), c);
  }
}

TEST_F(FilterToolTest, ABreakOrNoPassesLeaveWhatTheyShould) {
  Use(Set(LowPassFilter, 250, 0));
  tool.execute(false, 0);
  EXPECT_EQ(ChannelSamples(*view), TTrace(16, 1000)) << "no pass: the input";

  Use(Set(LowPassFilter, 250, 2));
  // The -3 marks a channel nobody rewrote: it is neither the input nor the last output. A finished
  // two-pass filter would show too, as its first pass alone starts near 182 instead of 1000.
  SetSamples(*view, TTrace(16, -3));
  host.br = true;
  tool.execute(true, 0);
  EXPECT_EQ(ChannelSamples(*view), TTrace(16, 1000)) << "the restart gives the tool's last output, not a stale channel";
  EXPECT_EQ(BlockSamples(tool.OutputCopy(0)), TTrace(16, 1000)) << "the output copy of the run before";
}

TEST_F(FilterToolTest, EveryThreadCountGivesTheSerialResult) {
  // 211 traces don't divide evenly among 2 or 8 threads, so blocks of unequal length are covered
  // as well.
  const TTrace input = TestTraces(211, 53);
  auto big = MakeFilterChannel(211, 53, 30.0, unknown, input);
  tool.SetView_(3, big.get());
  for (TTypeFilter type : {LowPassFilter, HighPassFilter}) {
    Use(Set(type, 420, 3), 3);
    TTrace expected = input;
    // Here c is the pass count, held as long double so that std::sqrt works in that precision. The
    // step dt is in microseconds: 30 ns over 53 samples, divided by 1000.
    const long double c = tool.Param[3].Range, dt = 30.0L / 53000;
    const long double coefficient =
        type == LowPassFilter ? 1 / (std::sqrt(c) * kTwoPi * 420 * dt) : std::sqrt(c) / (dt * kTwoPi * 420);
    for (int t = 0; t < 211; ++t)
      for (int pass = 0; pass < 3; ++pass)
        (type == LowPassFilter ? LowPassTrace : HighPassTrace)(&expected[t * 53], &expected[t * 53], 53, coefficient);
    for (int threadCount : {1, 2, 8}) {
      SCOPED_TRACE(testing::Message() << "type " << int{type} << ", threads " << threadCount);
      PoolThreadsScope scope(threadCount);
      SetSamples(*big, input);
      tool.execute(false, 3);
      EXPECT_EQ(ChannelSamples(*big), expected);
    }
  }
}

TEST_F(FilterToolTest, OmegaZeroReadsAs250AndAStoredOmegaSnapsToWholeMHz) {
  tool.AOmega0 = 0;
  tool.SetRange(3);
  tool.SetTypeFilter(HighPassFilter);
  TMemoryStream zero = WrittenBody(tool);
  TFilter reader;
  reader.ReadFromUniStream(zero, 1);
  // ReadFromUniStream fills the channel's set; GetParam then brings that set into the working
  // fields which AOmega0, Range() and TypeFilter() show.
  reader.GetParam(1);
  EXPECT_EQ(reader.AOmega0, kTwoPi * 250);
  EXPECT_EQ(reader.Range(), 3);
  EXPECT_EQ(reader.TypeFilter(), HighPassFilter);

  tool.AOmega0 = kTwoPi * 250.4L;
  TMemoryStream odd = WrittenBody(tool);
  reader.ReadFromUniStream(odd, 2);
  EXPECT_EQ(reader.Param[2].Frequency, 250);
  reader.GetParam(2);
  EXPECT_EQ(reader.AOmega0, kTwoPi * 250) << "loaded as 2 pi x 250";

  // A format of 31 or less keeps what the antenna gives.
  auto channel = MakeFilterChannel(2, 8, 8.0, Unit16);
  // The view must be in slot 4 before the record is read, because the 500 and 1000 MHz expected
  // below come from its antenna unit. The record itself is just the format byte, 31.
  reader.SetView_(4, channel.get());
  TMemoryStream old(QByteArray("\x1f", 1));
  reader.ReadFromUniStream(old, 4);
  EXPECT_EQ(reader.Param[4].Frequency, 500);
  EXPECT_EQ(reader.Param[4].MaxFr, 1000);
}

// An omega that snaps to 0 MHz is no frequency, as 0 is: read, written back
// and read again, the record gives the same frequency each time.
TEST_F(FilterToolTest, AnOmegaSnappingToZeroReadsAsZeroDoesAndWritesBackTheSame) {
  // 0.4 MHz rounds to 0 from either side, and -1e-70 is not zero yet rounds to it, so comparing
  // the stored omega with 0 before rounding would miss three of these four.
  for (const long double stored : {0.0L, kTwoPi * 0.4L, -kTwoPi * 0.4L, -1e-70L}) {
    SCOPED_TRACE(static_cast<double>(stored));
    tool.AOmega0 = stored;
    TMemoryStream once = WrittenBody(tool);
    TFilter first;
    first.ReadFromUniStream(once, 1);
    EXPECT_EQ(first.Param[1].Frequency, 250);
    first.GetParam(1);
    TMemoryStream twice = WrittenBody(first);
    TFilter second;
    second.ReadFromUniStream(twice, 1);
    EXPECT_EQ(second.Param[1].Frequency, 250);
  }
}

// A set no record filled (a channel a chain file does not hold) is written
// and read back as it was.
TEST_F(FilterToolTest, ASetNoRecordFilledReadsBackAsItWasWritten) {
  TFilter unread;
  for (int channel = 0; channel < ToolChannels; ++channel) {
    SCOPED_TRACE(channel);
    // SaveToStream writes the working fields, so the channel's set has to be loaded before it can
    // be written.
    unread.GetParam(channel);
    TMemoryStream written = WrittenBody(unread);
    TFilter reader;
    reader.ReadFromUniStream(written, channel);
    EXPECT_EQ(reader.Param[static_cast<size_t>(channel)].Frequency, unread.Param[static_cast<size_t>(channel)].Frequency);
    EXPECT_EQ(reader.Param[static_cast<size_t>(channel)].Apply, unread.Param[static_cast<size_t>(channel)].Apply);
  }
}

TEST_F(FilterToolTest, TheRecordCarriesTauItNeverSets) {
  TMemoryStream stream;
  tool.SaveToStream(stream);
  const QByteArray bytes = stream.Bytes();
  // frame: end (4), name "Filter" (7), format, caption "LPF/HPF" (1 + 14), Apply
  const int body = 4 + 7 + 1 + 15 + 1;
  EXPECT_EQ(static_cast<uint8_t>(bytes[11]), 32);
  // The body starts at byte 28. Ten bytes are skipped, the next ten are tau, and the type and pass
  // count take one byte each, which makes the 22 checked at the end.
  EXPECT_EQ(bytes.mid(body + 10, 10), QByteArray(10, '\0')) << "tau 0";
  EXPECT_EQ(bytes.mid(body + 20), QByteArray("\x01\x01", 2)) << "low pass, one pass";
  EXPECT_EQ(bytes.size(), body + 22);
}

TEST_F(FilterToolTest, ToolInitTakesEachChannelsAntenna) {
  std::vector<std::unique_ptr<T2Dview>> channels;
  const TTypeGPR units[5] = {Unit01, Unit03, unknown, Unit16, Unit01};
  for (int c = 0; c < 5; ++c) {
    channels.push_back(MakeFilterChannel(2, 8, 8.0, units[c]));
    tool.SetView_(c, channels.back().get());
  }
  // Must follow the SetView_ calls, since the frequencies come from the views' units. An unknown
  // antenna gives 300 here, not the 250 a new tool starts with.
  tool.ToolInit();
  const int32_t frequencies[5] = {125, 700, 300, 500, 125};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(tool.Param[static_cast<size_t>(c)].Frequency, frequencies[c]) << c;
  EXPECT_EQ(tool.Frequency(), 125);
  EXPECT_EQ(tool.Range(), 1);
}

TEST_F(FilterToolTest, TheFilterLineIsItsOwnResponseNeverNegated) {
  auto channel = MakeFilterChannel(9, 32, 16.0, unknown, TestTraces(9, 32));
  tool.SetView_(0, channel.get());
  Use(Set(HighPassFilter, 600, 3));
  tool.execute(false, 0);
  SendMessage(tool.GetHandle(), WM_TOOLTRACECHANGED, 2, 0);
  EXPECT_EQ(tool.CurrentTrace, 2);
  // 16 ns x 3000 MHz / 1000 would be 48 lines, but the count stops at the trace length, 32.
  const int lines = SpectrumLineCount(16.0, 3000, 32);
  ASSERT_EQ(tool.LineFilter.size(), static_cast<size_t>(lines) + 1);
  TTrace impulse(32, 0);
  // The spectrum divides by the sample count, so this impulse has lines of 32000000 / 32 = 1000000
  // before filtering. That height keeps integer rounding small beside the 1e-6 relative tolerance.
  impulse[3] = 32000000;
  const long double dt = 16.0L / 32000, c = std::sqrt(3.0L) / (dt * kTwoPi * 600);
  for (int pass = 0; pass < 3; ++pass) HighPassTrace(impulse.data(), impulse.data(), 32, c);
  const std::vector<double> response = AmplitudeSpectrum(impulse.data(), 32, lines);
  for (int k = 1; k <= lines; ++k) {
    EXPECT_GT(tool.LineFilter[static_cast<size_t>(k)], 0.0);
    EXPECT_NEAR(tool.LineFilter[static_cast<size_t>(k)], response[static_cast<size_t>(k)], 1e-6 * response[static_cast<size_t>(k)]);
  }
}

}  // namespace filter_tool_test
