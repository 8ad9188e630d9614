// The leveler: the line arithmetic on small lines worked out by hand, the
// search and the flattening shift on real channel stores, the manual line from
// a polyline, the line shown on the chart, a break, the chain record in its
// field order, and the dialog that redraws the line without a run.

#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "profiledata/hilbert.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/utilits.h"
#include "radargram/tool_messages.h"
#include "tests/tools/tool_test_support.h"
#include "tools/leveler_form.h"
#include "tools/leveler_kernel.h"
#include "tools/leveler_tool.h"
#include "tools/tool_icons.h"
#include "tools/tool_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace leveler_tool_test {

TEST(LevelerLine, PeakIndex) {
  const std::vector<int32_t> zero(6, 0);
  EXPECT_EQ(PeakIndex(zero.data(), 6), -1);
  // INT32_MIN is in the line because its magnitude, 2147483648, does not fit an int32. The search
  // has to compare magnitudes in a wider type to pick index 4 over the 7s.
  const std::vector<int32_t> x{3, -7, 7, 1, INT32_MIN, 5};
  EXPECT_EQ(PeakIndex(x.data(), 4), 1) << "the first of equal magnitudes";
  EXPECT_EQ(PeakIndex(x.data(), 6), 4);
}

TEST(LevelerLine, MovingAverageSumsExactlyAndLeavesOutTheLastPosition) {
  std::vector<int32_t> v{0, 10, 20, 31};
  BloorProc(v.data(), 4, 1);
  // (0+10)/2, (0+10+20)/3, (10+20)/2, 20/1: the last value never counts.
  EXPECT_EQ(v, (std::vector<int32_t>{5, 10, 15, 20}));
  std::vector<int32_t> halves{1, 2, 4, 9};
  BloorProc(halves.data(), 4, 1);
  // 1.5 -> 2, 7/3 -> 2, 6/2 = 3, 4: half to even.
  EXPECT_EQ(halves, (std::vector<int32_t>{2, 2, 3, 4}));
  std::vector<int32_t> one{42};
  BloorProc(one.data(), 1, 5);
  EXPECT_EQ(one, std::vector<int32_t>{42}) << "a one-trace line keeps its value";
  // The first two positions each sum two values, 4294967294, which is twice what an int32 holds.
  // The last position sees only its left neighbour and returns that unchanged.
  std::vector<int32_t> big{INT32_MAX, INT32_MAX, INT32_MAX};
  BloorProc(big.data(), 3, 1);
  EXPECT_EQ(big, (std::vector<int32_t>(3, INT32_MAX))) << "no int32 overflow in the sums";
}

TEST(LevelerLine, MedianKeepsACentreLargerThanEverythingAfterIt) {
  // The plain median of (1, 9, 3) would be 3. The filter keeps a centre that exceeds all later
  // values of its window, so a peak of 9 survives, while the centre 1 of (9, 1, 3) gives way to
  // the sorted middle.
  EXPECT_EQ(MedianFilterLine({1, 9, 3}, 1)[1], 9);
  EXPECT_EQ(MedianFilterLine({9, 1, 3}, 1)[1], 3);
  // Positions outside the line are 0: the first value 5 sees (0, 5, 2).
  EXPECT_EQ(MedianFilterLine({5, 2, 8}, 1), (std::vector<int32_t>{5, 5, 8}));
  EXPECT_EQ(MedianFilterLine({5, 2, 8}, 0), (std::vector<int32_t>{5, 2, 8}));
}

TEST(LevelerLine, ManualLineInterpolatesBetweenNodesInAnyDrawingOrder) {
  for (const std::vector<TPoint>& drawn :
       {std::vector<TPoint>{{40, 100}, {10, 40}}, std::vector<TPoint>{{10, 40}, {40, 100}}}) {
    const std::vector<TPoint> nodes = ManualNodes(drawn);
    // Left of the first node and right of the last the line runs flat, so trace 5 takes 40 and
    // trace 50 takes 100. In between it climbs 2 samples per trace: 40 + 2 * (25 - 10) = 70.
    EXPECT_EQ(ManualSurface(nodes, 5), 40);
    EXPECT_EQ(ManualSurface(nodes, 10), 40);
    EXPECT_EQ(ManualSurface(nodes, 20), 60);
    EXPECT_EQ(ManualSurface(nodes, 25), 70);
    EXPECT_EQ(ManualSurface(nodes, 39), 98);
    EXPECT_EQ(ManualSurface(nodes, 50), 100);
  }
  // Two nodes on one trace: the first drawn stands for the traces right of it.
  const std::vector<TPoint> same = ManualNodes({{20, 7}, {20, 9}, {0, 1}});
  EXPECT_EQ(ManualSurface(same, 20), 7);
  // The stretch to the left ends at the other node of trace 20, the one at 9: 1 + (9 - 1) * 10 /
  // 20 = 5. Ending it at 7 would give 4.
  EXPECT_EQ(ManualSurface(same, 10), 5);
}

TEST(LevelerLine, ShiftTrace) {
  const std::vector<int32_t> x{1, 2, 3, 4, 5};
  std::vector<int32_t> y(5);
  // A positive shift moves samples towards the start of the trace, y[i] = x[i + 2], and a negative
  // one moves them away from it. Because y is reused by the calls below, each call must also write
  // the zeros and not leave old values standing.
  ShiftTrace(x.data(), y.data(), 5, 2);
  EXPECT_EQ(y, (std::vector<int32_t>{3, 4, 5, 0, 0}));
  ShiftTrace(x.data(), y.data(), 5, -1);
  EXPECT_EQ(y, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  ShiftTrace(x.data(), y.data(), 5, -5);
  EXPECT_EQ(y, std::vector<int32_t>(5, 0));
  // Adding an index to this shift would overflow even int64, so a shift of a whole trace or more
  // has to be recognised before any index is computed.
  ShiftTrace(x.data(), y.data(), 5, INT64_MAX);
  EXPECT_EQ(y, std::vector<int32_t>(5, 0));
}

constexpr int L = 128;

// Traces with a single spike at the given samples (none for -1).
std::vector<int32_t> Spikes(const std::vector<int>& at) {
  // Each spike carries its trace number in its height, 1000 + t, so a comparison after a shift
  // also shows that no trace was swapped with another.
  std::vector<int32_t> x(at.size() * L, 0);
  for (size_t t = 0; t < at.size(); ++t)
    if (at[t] >= 0) x[t * L + static_cast<size_t>(at[t])] = 1000 + static_cast<int32_t>(t);
  return x;
}

// Holds one leveler on channel 0 of a fake host. A test sets the tool's fields, calls Load and
// then Run, and reads the lines the tool keeps and the curves the host recorded. The pool has one
// thread unless a test opens its own scope.
class LevelerToolTest : public ::testing::Test {
protected:
  FakeToolHost host;
  HostScope scope{host};
  PoolThreadsScope threads{1};
  TLeveler tool;
  std::unique_ptr<T2Dview> view;

  // The length of x must be a multiple of L. Each call makes a new channel, so nothing of an
  // earlier run is left in the samples.
  void Load(const std::vector<int32_t>& x) {
    view = MakeChannel(static_cast<int64_t>(x.size() / L), L);
    view->Settings()->RestoreSpanWidth(64.0);
    SetSamples(*view, x);
    tool.SetView_(0, view.get());
  }
  // A new tool has Apply off in its sets, so it is switched on here before the run. The run works
  // on the channel in place, which is why the result is read back from the view.
  std::vector<int32_t> Run() {
    const TLevelerParam on{true};
    tool.SetParam(0, &on);
    tool.execute(false, 0);
    return Samples(*view);
  }
};

TEST_F(LevelerToolTest, DefaultsAndNames) {
  EXPECT_EQ(tool.GetCaption(), "Leveler Filter");
  EXPECT_EQ(tool.AToolName, "Leveler Filter");
  EXPECT_EQ(tool.AToolDscr, "1D Filter. Leveler");
  EXPECT_EQ(tool.typeOfPlugin, advanced);
  EXPECT_EQ(tool.SearchType, stAmplitude);
  EXPECT_EQ(std::tuple(tool.BaseHilbertBloor, tool.BaseMedianF, tool.BaseBloorF), std::tuple(10, 20, 20));
  EXPECT_TRUE(tool.ApplyMedianF && tool.ApplyGlide);
  EXPECT_FALSE(tool.Transform || tool.ShowResult);
  for (const TLevelerParam& set : tool.Param) EXPECT_FALSE(set.Apply);
  EXPECT_EQ(tool.GetPluginArea(), (TRect{0, 0, 0, 0}));
}

TEST(SmoothingToolIcons, EveryIconHasAPicture) {
  for (const char* name : {"Median_ICON1", "Median_ICON2", "BLUR_ICON1", "BLUR_ICON2", "NORMALIZATION_ICON1",
                           "NORMALIZATION_ICON2", "LEVELER_ICON1", "LEVELER_ICON2"}) {
    TBitmap picture;
    EXPECT_TRUE(LoadToolIcon(QString::fromLatin1(name), picture)) << name;
  }
}

TEST_F(LevelerToolTest, TransformBringsTheSurfaceTenSamplesBelowTheShallowest) {
  // With both smoothing steps off the raw peaks drive the shift, which keeps the expected
  // positions exact.
  tool.ApplyMedianF = false;
  tool.ApplyGlide = false;
  tool.Transform = true;
  const std::vector<int32_t> x = Spikes({30, 60, 45});
  Load(x);
  // The shift is surface - m - 10: trace 0 gets 30 - 30 - 10 = -10 and moves down, trace 1 gets 20
  // and trace 2 gets 5, both moving up.
  const std::vector<int32_t> y = Run();
  EXPECT_EQ(tool.SurfaceLine, (std::vector<int32_t>{30, 60, 45}));
  // m = 30: every spike comes to sample 40.
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    // The whole trace is compared, so the samples vacated by the shift must be zero too.
    std::vector<int32_t> expected(L, 0);
    expected[40] = 1000 + t;
    EXPECT_EQ(std::vector<int32_t>(y.begin() + t * L, y.begin() + (t + 1) * L), expected);
  }
  // The line shown: one point per trace, in ns of channel 0.
  ASSERT_EQ(host.surfaceLines.size(), 1u);
  EXPECT_EQ(host.surfaceLines[0], (std::vector<double>{static_cast<double>(SampleToTimeOfView(0, 30)),
                                                       static_cast<double>(SampleToTimeOfView(0, 60)),
                                                       static_cast<double>(SampleToTimeOfView(0, 45))}));
  // Without Transform the data stay.
  tool.Transform = false;
  // The run above left flattened samples in the channel, so the input is put back first.
  SetSamples(*view, x);
  EXPECT_EQ(Run(), x);
}

TEST_F(LevelerToolTest, AZeroTraceGivesMinusOne) {
  tool.ApplyMedianF = false;
  tool.ApplyGlide = false;
  tool.Transform = true;
  // The -1 of the empty trace takes part in the minimum like any other surface, which changes the
  // shift of every other trace.
  Load(Spikes({-1, 20}));
  const std::vector<int32_t> y = Run();
  EXPECT_EQ(tool.SurfaceLine, (std::vector<int32_t>{-1, 20}));
  // m = -1: the spike at 20 moves up by 20 - (-1) - 10 = 11.
  EXPECT_EQ(y[L + 9], 1001);
}

TEST_F(LevelerToolTest, SmoothedLineIsTheMedianThenTheMovingAverage) {
  tool.BaseMedianF = 1;
  tool.BaseBloorF = 1;
  // Transform stays off, as only the three lines matter here. Each step keeps its own line: the
  // median reads SurfaceLine and the moving average reads MedianLine.
  Load(Spikes({10, 90, 12, 14, 16}));
  Run();
  EXPECT_EQ(tool.SurfaceLine, (std::vector<int32_t>{10, 90, 12, 14, 16}));
  // Windows (0 10 90), (10 90 12), (90 12 14), (12 14 16), (14 16 0): 90 and 16
  // are the last values not below themselves and stay; the others take the
  // sorted middle.
  EXPECT_EQ(tool.MedianLine, (std::vector<int32_t>{10, 90, 14, 14, 16}));
  // Means over positions 0 .. 3 only: 100/2, 114/3, 118/3, 28/2, 14/1.
  EXPECT_EQ(tool.BloorLine, (std::vector<int32_t>{50, 38, 39, 14, 14}));
}

// The Hilbert envelope written out from its definition: h[i] = sum over j != i
// of x[j] / (i - j) / pi, e = nearest(sqrt(x^2 + h^2)).
std::vector<int32_t> EnvelopeByDefinition(const int32_t* x, int n) {
  std::vector<int32_t> e(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // This direct double loop costs n * n steps per trace, which is fine for 128 samples, and
    // gives the tool's result something independent to be compared with.
    long double h = 0;
    for (int j = 0; j < n; ++j)
      if (j != i) h += static_cast<long double>(x[j]) / (i - j);
    h /= std::numbers::pi_v<long double>;
    e[static_cast<size_t>(i)] = static_cast<int32_t>(std::nearbyint(std::sqrt(static_cast<long double>(x[i]) * x[i] + h * h)));
  }
  return e;
}

// The mean over i - b .. i + b within 0 .. n - 2, nearest.
std::vector<int32_t> MeanByDefinition(const std::vector<int32_t>& v, int b) {
  const int n = static_cast<int>(v.size());
  std::vector<int32_t> out(v.size());
  for (int i = 0; i < n; ++i) {
    long double sum = 0;
    int taken = 0;
    // The upper limit n - 2 leaves out the last value, as BloorProc does. With n = 128 and b = 3,
    // position 0 averages 4 values and position 127 only the 3 at 124 to 126.
    for (int j = std::max(i - b, 0); j <= std::min(i + b, n - 2); ++j, ++taken) sum += v[static_cast<size_t>(j)];
    // An empty window, as in a line of one value, gives 0 here, whereas BloorProc keeps the value.
    // The traces of this test are too long to reach that case.
    out[static_cast<size_t>(i)] = static_cast<int32_t>(std::nearbyint(sum / std::max(taken, 1)));
  }
  return out;
}

TEST_F(LevelerToolTest, EnvelopeSearchesOnAnyThreadCount) {
  std::vector<int32_t> x(7 * L);
  // A fixed scatter of values from -1000 to 1000, the same on every run.
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int32_t>((i * 7919) % 2001) - 1000;
  for (auto type : {stHilbert, stMovingAverage}) {
    tool.SearchType = type;
    tool.BaseHilbertBloor = 3;
    std::vector<int32_t> expected;
    for (int t = 0; t < 7; ++t) {
      std::vector<int32_t> e = EnvelopeByDefinition(x.data() + t * L, L);
      // Only stHilbert averages the envelope, with BaseHilbertBloor as the half-width. Despite its
      // name, stMovingAverage is expected to take the peak of the envelope as it is.
      if (type == stHilbert) e = MeanByDefinition(e, 3);
      // The first sample of the largest envelope.
      expected.push_back(static_cast<int32_t>(std::max_element(e.begin(), e.end()) - e.begin()));
    }
    // The median and moving average are still on, but they write their own lines, so SurfaceLine
    // holds the bare search result for either thread count.
    for (int count : {1, 4}) {
      PoolThreadsScope pool(count);
      Load(x);
      Run();
      EXPECT_EQ(tool.SurfaceLine, expected) << int{type} << ", " << count;
    }
  }
}

TEST_F(LevelerToolTest, ManualLineFromTheFirstPolyline) {
  tool.SearchType = stManual;
  tool.ApplyMedianF = false;
  tool.ApplyGlide = false;
  tool.Transform = true;
  const std::vector<int32_t> x = Spikes({20, 30, 40});
  Load(x);
  // Without a polyline nothing changes.
  EXPECT_EQ(Run(), x);
  EXPECT_TRUE(host.surfaceLines.empty());

  TPolyLineMarkersData* line = view->Settings()->PolyLineMarkersArray->AddPolyLine(clBlue, QString());
  // The marks sit on the spikes of traces 0 and 2, and trace 1 gets (20 + 40) / 2 = 30 by
  // interpolation. With m = 20 all three spikes end at sample 30.
  line->AddMark(-1, 0, 20);
  line->AddMark(0, 2, 40);
  SetSamples(*view, x);
  const std::vector<int32_t> y = Run();
  EXPECT_EQ(tool.SurfaceLine, (std::vector<int32_t>{20, 30, 40}));
  for (int t = 0; t < 3; ++t) EXPECT_EQ(y[static_cast<size_t>(t * L + 30)], 1000 + t) << t;
}

TEST_F(LevelerToolTest, ABreakLeavesTheInput) {
  // Traces here have L / 4 = 32 samples, so Load, which assumes L, is not used.
  std::vector<int32_t> x(3000 * L / 4);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int32_t>(i % 77);
  view = MakeChannel(3000, L / 4);
  SetSamples(*view, x);
  tool.SetView_(0, view.get());
  tool.Transform = true;
  tool.SearchType = stMovingAverage;  // rounds of a few traces per thread
  int64_t now = 0;
  // Each reading of this clock is 100 later than the one before, so the run uses up its time
  // slices and yields however fast the machine is.
  SetToolSliceClock([&] { return now += 100; });
  host.breakAtYield = 1;
  EXPECT_EQ(Run(), x);
  // The clock refers to the local variable now and must be taken out before the test returns. The
  // check above is an EXPECT, so a failure there still reaches this line.
  SetToolSliceClock({});
  EXPECT_TRUE(host.br);
}

QByteArray Utf16(const QString& s) { return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }
QByteArray I32(int32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }

TEST_F(LevelerToolTest, RecordInTheFieldOrder) {
  // The values differ from the defaults and from each other, so two swapped fields would show in
  // the bytes.
  tool.ApplyGlide = false;
  tool.BaseMedianF = 7;
  tool.BaseBloorF = 9;
  tool.SearchType = stMovingAverage;
  tool.BaseHilbertBloor = 11;
  tool.Transform = true;
  TMemoryStream stream;
  tool.SaveToStream(stream);
  // The record opens with its own total length, these four bytes included.
  QByteArray expected = I32(static_cast<int32_t>(stream.Size()));
  expected.append("\x0e" "Leveler Filter\x21\x0e", 17).append(Utf16("Leveler Filter")).append("\x00", 1);
  // The glide flag comes before the median flag, yet the median's width comes before the moving
  // average's. The byte counts are passed explicitly because a literal with a zero byte would
  // otherwise end there.
  expected.append("\x00\x01", 2).append(I32(7)).append(I32(9)).append("\x02", 1).append(I32(11)).append("\x01\x00", 2);
  EXPECT_EQ(stream.Bytes(), expected);

  TLeveler other;
  // The reader expects the stream at the format byte, so the length and the tool name are passed
  // over first.
  stream.SetPosition(4);
  TCommonTool::ReadShortString(stream);
  other.ReadFromUniStream(stream, 3);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_FALSE(other.ApplyGlide);
  EXPECT_EQ(std::tuple(other.BaseMedianF, other.BaseBloorF, other.BaseHilbertBloor), std::tuple(7, 9, 11));
  EXPECT_EQ(other.SearchType, stMovingAverage);
  EXPECT_TRUE(other.Transform);

  // Format 32 holds nothing the tool reads.
  QByteArray f32("\x20\x01", 2);
  f32.append(Utf16("X")).append("\x01", 1);
  TMemoryStream s32(f32);
  s32.SetPosition(0);
  // Only the format byte is consumed: the caption X in the record is not taken over, and the
  // position stays at 1.
  other.ReadFromUniStream(s32, 0);
  EXPECT_EQ(other.GetCaption(), "Leveler Filter");
  EXPECT_EQ(s32.Position(), 1);
}

TEST_F(LevelerToolTest, DialogSmoothingRedrawsTheLineAndLeavesTheData) {
  const std::vector<int32_t> x = Spikes({10, 50, 12, 14, 16, 60, 18});
  Load(x);
  tool.Transform = true;
  // These already flattened samples are what the channel must still hold after all the dialog
  // changes below.
  const std::vector<int32_t> y = Run();
  ASSERT_EQ(host.surfaceLines.size(), 1u);
  tool.SetPropertyes(false);
  auto* form = dynamic_cast<TLevelerForm*>(tool.Form());
  ASSERT_NE(form, nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(form->Caption(), "Leveler Filter");
  EXPECT_EQ(form->RadioGroup1->Items(), (QStringList{"Amplitude", "Hilbert", "Moving Average", "Manual"}));
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(form->BaseMedianFDigitEdit->ValueInt(), 20);
  // Messages from opening the dialog are dropped, so the final check sees only what the edits
  // caused.
  host.messages.clear();

  form->ApplyMedianFCheckBox->SetChecked(false);
  ASSERT_EQ(host.surfaceLines.size(), 2u) << "redrawn at once";
  EXPECT_EQ(tool.MedianLine, tool.SurfaceLine);
  form->BaseBloorFDigitEdit->SetValueInt(2);
  // The handler for a finished edit is called by hand. The count going from 2 to 3 shows that
  // setting the value and finishing the edit redraw the line once together.
  form->BaseBloorFDigitEdit->OnChangeFinish(form->BaseBloorFDigitEdit);
  EXPECT_EQ(host.surfaceLines.size(), 3u);
  // The search type and Transform only set their fields.
  form->RadioGroup1->SetItemIndex(3);
  form->TransformCheckBox->SetChecked(false);
  EXPECT_EQ(tool.SearchType, stManual);
  EXPECT_FALSE(tool.Transform);
  EXPECT_EQ(host.surfaceLines.size(), 3u);
  // A run request could be waiting in the queue, so the queue is emptied before the data and
  // messages are checked.
  Application->ProcessMessages();
  EXPECT_EQ(Samples(*view), y) << "the data change at the next run only";
  EXPECT_EQ(host.messages, std::vector<TRecordedMessage>{}) << "no run asked for";
  form->CloseDialog();
  Application->ProcessMessages();
}

}  // namespace leveler_tool_test
