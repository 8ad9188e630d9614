// The time-grid tool on real channel stores: the channel is never changed, the
// grid with the antennas' own steps is the input (Apply off) or the cells'
// means, the named recordings, steps without a grid, the memory cap, a long
// channel and the record.

#include "platform/rtl/extended.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "tests/tools/imaging/migration_test_support.h"
#include "tests/tools/imaging/reconstruction_test_support.h"
#include "tools/imaging/grid_time_kernel.h"
#include "tools/imaging/grid_time_tool.h"
#include "tools/tool_record.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace grid_time_tool_test {

using imaging_test_support::MakeWheelChannel;

using reconstruction_test_support::Channel;
using reconstruction_test_support::Pixels;

// The tests that build and run the tool use this fixture; the pixel test further down calls a
// plain function and does without it.
class GridTimeToolTest : public reconstruction_test_support::HostFixture {};

// Samples lie trace after trace: i % longTrace is the sample and i / longTrace the trace, so the
// value is 5000 x sin(0.4 x sample + trace), rounded. Sample 1 of trace 0 is 1947 and sample 0 of
// trace 1 is 4207. The shift of one radian per trace makes neighbours differ, so a swapped or
// shifted column shows up in a comparison.
std::vector<int32_t> Input(int64_t traces, int longTrace) {
  std::vector<int32_t> v(static_cast<size_t>(traces * longTrace));
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<int32_t>(std::lround(5000 * std::sin(static_cast<double>(i % static_cast<size_t>(longTrace)) * 0.4 +
                                                            static_cast<double>(i / static_cast<size_t>(longTrace)))));
  return v;
}

// Only the name in the view's settings changes; no file is written here. The name has to be set
// before SetPropertyes, whose results differ between cmp_4 and cmp_1.
void Name(T2Dview& view, const QString& folder, const char* name) {
  view.Settings()->SetFileName(folder + QStringLiteral("/") + QString::fromLatin1(name));
}

TEST_F(GridTimeToolTest, CreationValuesAndToolInit) {
  TGridTimeTool tool;
  EXPECT_EQ(tool.GetToolName(), "GridTime");
  EXPECT_EQ(tool.GetCaption(), "GridTime");
  EXPECT_EQ(tool.typeOfPlugin, advanced);
  for (const TGridTimeParam& p : tool.Param) {
    EXPECT_TRUE(p.Apply);
    EXPECT_EQ(p.XYProportional, 2.0L);
    EXPECT_EQ(p.MinAmpSect, 120);
    EXPECT_EQ(p.SizeHyperbola, 3);
    EXPECT_EQ(p.DistanceRecept, 0.2L);
    EXPECT_EQ(p.StepRecept, 0.05L);
  }
  EXPECT_EQ(tool.dH, 299);
  EXPECT_EQ(tool.iXStep, 0.05L);
  EXPECT_EQ(tool.iYStep, 0.0075L);
  EXPECT_EQ(tool.MaxIteration, 10);
  EXPECT_EQ(tool.AntenCount, 0);
  EXPECT_TRUE(tool.FirstStart);
  auto view = MakeWheelChannel(Channel(10, 30), {});
  tool.SetView_(0, view.get());
  // Both values are set off their defaults so that ToolInit has something to overwrite: dH must go
  // back to 299, and the proportion must come from the view, in channel 0's set alone.
  tool.dH = 9;
  tool.XYProportional = 7;
  tool.ToolInit();
  EXPECT_EQ(tool.Param[0].XYProportional, view->GetProportionalCoefic());
  EXPECT_EQ(tool.Param[1].XYProportional, 2.0L);
  EXPECT_EQ(tool.dH, 299);
}

TEST_F(GridTimeToolTest, TwoTracesReturnAtOnce) {
  const std::vector<int32_t> input = Input(2, 30);
  auto view = MakeWheelChannel(Channel(2, 30), input);
  TGridTimeTool tool;
  tool.SetView_(0, view.get());
  tool.execute(false, 0);
  EXPECT_EQ(Samples(*view), input);
  // A channel this short leaves no bitmap object at all, unlike a run with an unusable step, which
  // leaves an empty one.
  EXPECT_FALSE(tool.BmpGrid);
  EXPECT_EQ(tool.CountAB, 0);
  EXPECT_FALSE(tool.runing);
}

TEST_F(GridTimeToolTest, OwnStepsGiveACellPerSampleAndTheChannelIsNeverChanged) {
  // 12 traces of 40 samples, 0.05 m of depth per sample.
  const std::vector<int32_t> input = Input(12, 40);
  for (bool apply : {false, true}) {
    SCOPED_TRACE(apply);
    auto view = MakeWheelChannel(Channel(12, 40), input);
    TGridTimeTool tool;
    tool.SetView_(0, view.get());
    tool.AExecuting = apply;
    // With antennas 0.05 m apart, 12 x 0.05 / 0.05 gives 12 columns, and 2 m of depth / 0.05 gives
    // 40 rows, hence the 480 cells expected below.
    tool.iXStep = 0.05L;
    tool.iYStep = 0.05L;
    tool.SaveParamPlugin(0);
    std::vector<QString> log;
    tool.OnLog = [&](const QString& line) { log.push_back(line); };
    tool.execute(false, 0);
    EXPECT_EQ(Samples(*view), input);
    EXPECT_EQ(tool.AntenCount, 12);
    EXPECT_EQ(tool.CountX, 12);
    EXPECT_EQ(tool.CountY, 40);
    ASSERT_EQ(tool.B.size(), 480u);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Prepeare calculation");
    EXPECT_EQ(log[1], "X=12,Y=40");
    EXPECT_EQ(log[2], "End calculation");
    ASSERT_TRUE(tool.BmpGrid);
    ASSERT_EQ(tool.BmpGrid->Width(), 12);
    ASSERT_EQ(tool.BmpGrid->Height(), 40);
    // The vectors can be compared whole because B holds its cells column by column, just as the
    // channel holds its samples trace by trace.
    if (!apply) { EXPECT_EQ(tool.B, input) << "the grid shows the input"; }
    // Starting at 1 keeps the division below defined for a grid of zeros. The 64-bit cast comes
    // before abs because the lowest int32_t has no positive counterpart in 32 bits.
    int64_t m = 1;
    for (int32_t v : tool.B) m = std::max<int64_t>(m, std::abs(static_cast<int64_t>(v)));
    const std::vector<uint8_t> pixels = Pixels(*tool.BmpGrid);
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 12; ++c) {
        // B runs down the columns but the bitmap along the rows, so the indices are transposed:
        // row 5 of column 2 is B[85] and pixel 62.
        const long double v = 127.0L / m * tool.B[static_cast<size_t>(r + c * 40)];
        EXPECT_EQ(pixels[static_cast<size_t>(r * 12 + c)], std::clamp<int64_t>(Round(v), -128, 127) + 128);
      }
    if (apply) {
      EXPECT_NE(tool.B, input);
      EXPECT_EQ(tool.arMaxInTraces.size(), 12u);
      EXPECT_FALSE(tool.arMaxInTraces[3].empty());
    }
    // A restart shows the tool's saved input, whatever a later tool left.
    SetSamples(*view, std::vector<int32_t>(input.size(), 7));
    // The channel now holds only 7s, so getting the input back shows that the restart takes it
    // from the copy kept by the first run, not from the channel.
    tool.execute(true, 0);
    EXPECT_EQ(Samples(*view), input);
    EXPECT_FALSE(tool.runing);
  }
}

// The pixel is 127 / m x B x Kontrast in this order, in extended precision:
// B x 127 / m rounds the other way for some cells (m = 30, B = 15 gives
// 63.4999... here, 63.5 and so 64 there).
TEST(GridTimeToolPixels, ScaleIsTakenBeforeTheCellValue) {
  struct TCase {
    int32_t B;
    int64_t m;
    long double kontrast;
    int pixel;
  };
  // Full scale without contrast gives 1 and 255; 0 is reached only by clamping, as with -20 of 30
  // x 2, which is about -169 and is cut to -128. A zero m must not spoil the result: a zero cell
  // stays at 128, and a cell of 1 gives 255, as it would with m = 1.
  for (const TCase& c : {TCase{15, 30, 1, 128 + 63}, TCase{-15, 30, 1, 128 - 63}, TCase{23, 46, 1, 128 + 63},
                         TCase{30, 30, 1, 255}, TCase{-30, 30, 1, 1}, TCase{10, 30, 3, 255}, TCase{-20, 30, 2, 0}, TCase{0, 0, 1, 128},
                         TCase{1, 0, 1, 255}}) {
    SCOPED_TRACE(testing::Message() << c.B << " of " << c.m << " x " << static_cast<double>(c.kontrast));
    EXPECT_EQ(TimeGridPixel(c.B, c.m, c.kontrast), c.pixel);
  }
}

// Through the tool's picture: Apply off shows the input, whose cells run over
// -30 .. 30, so that 15 and -15 fall where the order matters.
TEST_F(GridTimeToolTest, PictureUsesTheTimeGridPixel) {
  std::vector<int32_t> input(12 * 40);
  // The 480 samples pass through all 61 values several times, so the largest magnitude is exactly
  // 30, the divisor used in the check below.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int32_t>(i % 61) - 30;
  auto view = MakeWheelChannel(Channel(12, 40), input);
  TGridTimeTool tool;
  tool.SetView_(0, view.get());
  tool.AExecuting = false;
  tool.iXStep = 0.05L;
  tool.iYStep = 0.05L;
  tool.SaveParamPlugin(0);
  tool.execute(false, 0);
  ASSERT_EQ(tool.B, input);
  ASSERT_TRUE(tool.BmpGrid);
  const std::vector<uint8_t> pixels = Pixels(*tool.BmpGrid);
  ASSERT_EQ(pixels.size(), input.size());
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 12; ++c) {
      const int32_t b = input[static_cast<size_t>(r + c * 40)];
      // No clamp is needed here, since the scaled cells stay within -127 .. 127. The check relies
      // on the contrast being 1 in a new tool.
      const long double scaled = 127.0L / 30 * b;
      SCOPED_TRACE(b);
      EXPECT_EQ(pixels[static_cast<size_t>(r * 12 + c)], Round(scaled) + 128);
    }
}

TEST_F(GridTimeToolTest, NamedRecordings) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (int64_t traces : {20, 10}) {
    SCOPED_TRACE(traces);
    const std::vector<int32_t> input = Input(traces, 30);
    auto view = MakeWheelChannel(Channel(traces, 30), input);
    Name(*view, folder.path(), "cmp_4.dezo");
    TGridTimeTool tool;
    tool.SetView_(0, view.get());
    tool.SetPropertyes(true);
    EXPECT_EQ(tool.DistanceRecept, -1.0L);
    EXPECT_EQ(tool.XYProportional, 4.0L);
    EXPECT_EQ(tool.AntenCount, traces + 7);
    EXPECT_FALSE(tool.AExecuting);
    // The 2 m of depth that 40 samples cover at 0.05 m each is split over 30 samples here: 2 / 30.
    EXPECT_NEAR(static_cast<double>(tool.iYStep), 0.0666666, 1e-6) << "channel 0's depth step";
    tool.AExecuting = false;
    tool.iXStep = 0.05L;
    tool.SaveParamPlugin(0);
    tool.execute(false, 0);
    EXPECT_EQ(Samples(*view), input);
    EXPECT_EQ(tool.AntenCount, traces + 7);
    // Apply off: the grid's columns are the work copy's traces.
    for (int64_t c = 0; c < std::min<int64_t>(tool.CountX, traces + 7); ++c) {
      // Columns 0 to 15 are the traces of the same number, 16 to 23 are blank, and from 24 on
      // column c is trace c - 7, so trace 16 is left out. Eight blanks less one trace make the 7
      // extra antennas. With 20 traces, columns 24 to 26 are traces 17 to 19; with 10, everything
      // from column 10 on is zero.
      const int64_t from = c < 16 ? c : (c < 24 ? -1 : c - 7);
      // Columns in B are CountY apart but traces in the input 30 apart; stopping at 30 keeps a
      // taller grid from being compared with the next trace.
      for (int r = 0; r < tool.CountY && r < 30; ++r)
        EXPECT_EQ(tool.B[static_cast<size_t>(r + c * tool.CountY)],
                  from < 0 || from >= traces ? 0 : input[static_cast<size_t>(from * 30 + r)])
            << c << " " << r;
    }
  }
  auto view = MakeWheelChannel(Channel(12, 30), Input(12, 30));
  Name(*view, folder.path(), "cmp_1.dezo");
  TGridTimeTool tool;
  tool.SetView_(0, view.get());
  tool.SetPropertyes(true);
  EXPECT_EQ(tool.StepRecept, 0.1L);
  EXPECT_EQ(tool.iXStep, 0.1L);
  EXPECT_EQ(tool.AntenCount, 12);
  EXPECT_EQ(tool.DistanceRecept, 0.2L);
}

TEST_F(GridTimeToolTest, StepsWithoutAGridTheMemoryCapAndALongChannel) {
  const std::vector<int32_t> input = Input(20, 40);
  // Neither step can divide the line into columns. The run must end normally with no cells and an
  // empty bitmap.
  for (long double step : {0.0L, -0.05L}) {
    auto view = MakeWheelChannel(Channel(20, 40), input);
    TGridTimeTool tool;
    tool.SetView_(0, view.get());
    tool.iXStep = step;
    EXPECT_NO_THROW(tool.execute(false, 0));
    EXPECT_EQ(tool.CountX, 0);
    EXPECT_TRUE(tool.B.empty());
    ASSERT_TRUE(tool.BmpGrid);
    EXPECT_TRUE(tool.BmpGrid->Empty());
    EXPECT_EQ(Samples(*view), input);
  }
  auto view = MakeWheelChannel(Channel(20, 40), input);
  TGridTimeTool tool;
  tool.SetView_(0, view.get());
  // Twenty antennas 10 m apart in 0.001 m columns make 200,000 columns, and 2 m of depth makes
  // 2,000 rows: 400 million cells, far over the cap of 67,108,864. The exception must still leave
  // the channel as it was and the running flag cleared.
  tool.StepRecept = 10;
  tool.iXStep = 0.001L;
  tool.iYStep = 0.001L;
  tool.SaveParamPlugin(0);
  tool.MemoryCap = uint64_t{1} << 26;
  EXPECT_THROW(tool.execute(false, 0), std::bad_alloc);
  EXPECT_EQ(Samples(*view), input);
  EXPECT_FALSE(tool.runing);

  // 1500 antennas: more than the dialog's 1000, each with its picks.
  const std::vector<int32_t> wide = Input(1500, 40);
  auto longView = MakeWheelChannel(Channel(1500, 40), wide);
  TGridTimeTool many;
  many.SetView_(0, longView.get());
  // 1500 antennas x 0.05 m make 75 m, so 0.5 m columns give 150, with ten antennas to a column.
  many.iXStep = 0.5L;
  many.iYStep = 0.05L;
  many.PntVisual = gtSectPoint;
  many.VisibleSect = 0;
  many.execute(false, 0);
  EXPECT_EQ(Samples(*longView), wide);
  EXPECT_EQ(many.AntenCount, 1500);
  EXPECT_EQ(many.CountX, 150);
  ASSERT_EQ(many.arMaxInTraces.size(), 1500u);
  EXPECT_FALSE(many.arMaxInTraces[1499].empty());
  // Every counted cell is a bubble (threshold 0); the largest count is the
  // largest bubble's, and the sine's repeating picks pile pair points up.
  ASSERT_FALSE(many.SectBubbles.empty());
  int32_t largest = 0;
  for (const TSectBubble& b : many.SectBubbles) largest = std::max(largest, b.count);
  EXPECT_EQ(many.SectMaxCount, largest);
  // Without this, a tool that counted each pair point singly would also pass the comparison above.
  EXPECT_GT(many.SectMaxCount, 1);
}

TEST_F(GridTimeToolTest, RecordCarriesSixFieldsAndOlderRecordsKeepTheStep) {
  TGridTimeTool reader;
  reconstruction_test_support::ExpectStepRecord(reader, "Time");

  // A channel run with the air speed read (dH -7): no air time, no pair points, no fault.
  auto view = MakeWheelChannel(Channel(6, 30), Input(6, 30));
  // The same tool goes on from the record check, because the run needs the dH that the record left
  // in it.
  reader.SetView_(0, view.get());
  reader.PntVisual = gtSectPoint;
  reader.execute(false, 0);
  EXPECT_TRUE(reader.SectBubbles.empty());
  for (const TGridTimeAntenna& a : reader.arAnten) EXPECT_EQ(a.tAir, 0);
}

}  // namespace grid_time_tool_test
