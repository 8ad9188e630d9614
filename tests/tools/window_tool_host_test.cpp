// A radargram window as its tools' host: the resolver the tools library registers
// finds the window of a channel-0 view, tools reach its break flag, zoom and
// progress through it, and the window's chain driver recomputes a channel from the
// top when a restarted tool has lost its saved input.

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/image.h"
#include "platform/ui/panels.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/tool_messages.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/tools/tool_test_support.h"
#include "tools/abs_tool.h"
#include "tools/window_tool_host.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

namespace window_tool_host_test {

// Each test builds a small window with known samples, drives it through IToolHost or the tool
// chain, and compares the result with window internals read through TView2DFormProbe or with the
// processed samples from Dezo. The tests never delete the window or its tools.
class WindowToolHost : public ::testing::Test {
protected:
  // Must run before a test calls ToolHostOf, because the resolver registered here is what leads
  // from a view to its window.
  void SetUp() override { ToolsLibraryStartup(); }
  // An empty resolver replaces the registered one while env is still alive, since gtest calls
  // TearDown before it destroys the fixture's members.
  void TearDown() override { SetToolHostResolver({}); }

  // A window of `channels` channels of 3 traces x 4 samples (stacking 1).
  TView2DForm* Window(int channels) {
    TView2DForm* window = env.Create(channels);
    for (int c = 0; c < channels; ++c) {
      T2Dview& store = *window->GetView2DByIndx(c);
      store.Settings()->SetAdvanceStacking(false);
      store.Settings()->SetStacking(1);
      // Laid out trace by trace, so trace 1, sample 2 is raw[1 * 4 + 2] = -3. Mixed signs and a
      // zero make the three rectifier modes give different results.
      static constexpr int32_t raw[12] = {3, -5, 0, 7, -1, 2, -3, 4, 9, -9, 8, -8};
      FillRawSums(store, 3, 4, [](int t, int s) { return raw[t * 4 + s]; });
    }
    return window;
  }
  // A rectifier in the window's chain, bound to its five channels.
  TAbsTool* AddRectifier(TView2DForm& window, TRectifierMode mode) {
    // Ownership moves to the window with AppendToolNode, so the plain pointer is taken first and
    // is only borrowed by the test. The order of calls is the order in the chain: the first tool
    // added has index 0.
    auto tool = std::make_unique<TAbsTool>();
    for (int c = 0; c < kChannelSlots; ++c) tool->SetView_(c, window.GetView2DByIndx(c));
    TAbsParam p{true, mode};
    for (int c = 0; c < kChannelSlots; ++c) tool->SetParam(c, &p);
    TAbsTool* raw = tool.get();
    window.AppendToolNode(std::move(tool));
    return raw;
  }
  // Returns a copy of the channel's processed samples, so later repaints do not alter it.
  // SizeDat() counts bytes, and dividing by 4 gives 32-bit samples: 3 x 4 samples are 48 bytes,
  // hence 12 values.
  static std::vector<int32_t> Dezo(TView2DForm& window, int channel) {
    const T2Dview& store = *window.GetView2DByIndx(channel);
    return {store.dezoData.Data(), store.dezoData.Data() + store.SizeDat() / 4};
  }

  TRadargramEnv env;
  PoolThreadsScope threads{1};
};

TEST_F(WindowToolHost, AToolReachesItsWindowThroughTheHost) {
  TView2DForm* w = Window(3);
  TAbsTool* tool = AddRectifier(*w, TRectifierMode::FullWave);
  IToolHost& host = tool->Host();
  EXPECT_EQ(&host, &ToolHostOf(w->GetView2DByIndx(1))) << "one host per window";
  EXPECT_EQ(host.Handle(), w->Handle());
  EXPECT_FALSE(host.Br());
  // Set after the host was obtained, so the next check passes only if the host reads the window's
  // current state and not a snapshot.
  TView2DFormProbe::ToolChain(*w).Br = true;
  EXPECT_TRUE(host.Br());
  TView2DFormProbe::ZoomFactor(*w) = 640;
  EXPECT_EQ(host.ZoomFactor(), 640);
  EXPECT_EQ(host.ChannelIndexOf(w->GetView2DByIndx(2)), 2);
  EXPECT_EQ(host.ProgressFullWidth(), TView2DFormProbe::ProgressPanel(*w)->Width());
  host.SetProgressWidth(0, 77);
  EXPECT_EQ(TView2DFormProbe::ProgressImage(*w)->Width(), 77);
  TView2DFormProbe::ToolChain(*w).CurTool = tool;
  host.ClearCurTool();
  EXPECT_EQ(TView2DFormProbe::ToolChain(*w).CurTool, nullptr);
  const TRect chart = host.ChartScreenRect(0);
  EXPECT_EQ(chart.Width(), TView2DFormProbe::ChartView(*w)->ChartRect().Width());
  EXPECT_EQ(host.ChartScreenRect(7).Width(), 0) << "no such channel";
  // The plot area lies inside the chart's client area, whose origin dialogs
  // are placed by.
  const TPoint origin = host.ChartClientOrigin(0);
  EXPECT_EQ(origin, TView2DFormProbe::ChartView(*w)->ClientToScreen(TPoint{0, 0}));
  // ChartScreenRect is in screen coordinates and ChartRect in client ones. Subtracting the client
  // origin converts between them: a left edge at 140 with the origin at 100 gives 40.
  EXPECT_EQ(chart.Left - origin.X, TView2DFormProbe::ChartView(*w)->ChartRect().Left);
  EXPECT_EQ(chart.Top - origin.Y, TView2DFormProbe::ChartView(*w)->ChartRect().Top);
  EXPECT_EQ(host.ChartClientOrigin(7), TPoint{}) << "no such channel";
  // The gain dialog lines its curve up with the rows through these.
  EXPECT_EQ(host.PanelClientOrigin(1), w->GetPanelByIndx(1)->ClientToScreen(TPoint{0, 0}));
  EXPECT_EQ(host.PanelHeight(1), w->GetPanelByIndx(1)->ClientHeight());
  EXPECT_EQ(host.ChartPlotArea(0), TView2DFormProbe::ChartView(*w)->ChartRect());
  EXPECT_EQ(host.PanelClientOrigin(7), TPoint{});
  EXPECT_EQ(host.PanelHeight(7), 0);
  EXPECT_EQ(host.ChartPlotArea(7), TRect{});
}

TEST_F(WindowToolHost, TheSurfaceLineGoesToSeriesFiveOfChannelZerosChart) {
  TView2DForm* w = Window(2);
  IToolHost& host = ToolHostOf(w->GetView2DByIndx(0));
  TChartSeries* series = TView2DFormProbe::ChartView(*w)->Series(5);
  EXPECT_EQ(series, TView2DFormProbe::SeriesDepth(*w));
  // The series starts hidden and with one stale point, so the checks below show that
  // ShowSurfaceLine activates it and replaces its points: a count of 4 would mean the old point
  // was kept.
  series->SetActive(false);
  series->AddXY(0, 0);
  // Each value becomes a Y and its index the X, giving (0, 1.5), (1, 2.5) and (2, 4).
  host.ShowSurfaceLine({1.5, 2.5, 4});
  EXPECT_TRUE(series->Active());
  ASSERT_EQ(series->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(series->XValue(i), i);
    EXPECT_EQ(series->ValueColor(i), clRed);
  }
  EXPECT_EQ(series->YValue(1), 2.5);
}

TEST_F(WindowToolHost, PrepareBmpRedrawsAChannelFromItsDisplayBuffer) {
  TView2DForm* w = Window(2);
  IToolHost& host = ToolHostOf(w->GetView2DByIndx(0));
  // Fetches the channel's picture into a fresh bitmap and flattens it row by row, so two pictures
  // can be compared as plain vectors.
  const auto picture = [&](int channel) {
    TBitmap bitmap;
    TToolChannelPicture p;
    p.Bitmap = &bitmap;
    EXPECT_TRUE(host.ChannelPicture(channel, p));
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Canvas()->Pixels(x, y));
    return pixels;
  };
  host.PrepareBmp(1);
  const std::vector<TColor> before = picture(1);
  ASSERT_FALSE(before.empty());
  T2Dview& store = *w->GetView2DByIndx(1);
  // Large values of alternating sign, -30000 at even indices and 30000 at odd ones, make the
  // rebuilt picture differ clearly from the first.
  for (int64_t i = 0; i < store.SizeDat() / 4; ++i) store.dezoData.Data()[i] = i % 2 ? 30000 : -30000;
  EXPECT_EQ(picture(1), before) << "the picture is the window's until it is rebuilt";
  host.PrepareBmp(1);
  EXPECT_NE(picture(1), before);
  host.PrepareBmp(7);  // no such channel: nothing
}

TEST_F(WindowToolHost, AViewOfNoWindowGetsTheNullHost) {
  // This channel is made on its own and belongs to no window, so the resolver finds nothing and
  // ToolHostOf still returns a usable reference with fixed answers.
  auto loose = MakeChannel(2, 4);
  IToolHost& host = ToolHostOf(loose.get());
  EXPECT_EQ(host.Handle(), nullptr);
  EXPECT_EQ(host.ZoomFactor(), 1000);
  EXPECT_EQ(host.ProgressFullWidth(), 0);
}

TEST_F(WindowToolHost, APreviewPostsARecomputationOfItsChannelToTheWindow) {
  TView2DForm* w = Window(2);
  TAbsTool* tool = AddRectifier(*w, TRectifierMode::Positive);
  TView2DFormProbe::ToolChain(*w).CurrentItem = TView2DFormProbe::ToolsTreeView(*w)->Items()->Top(0);
  // PaintPreview takes no channel argument, so the channel has to be chosen before the call.
  tool->SetCurrentNumberView(1);
  tool->PaintPreview(false, true);
  // The preview only posts its request, so the queue must be pumped before the samples are read.
  Application->ProcessMessages();
  EXPECT_EQ(Dezo(*w, 1), (std::vector<int32_t>{3, 0, 0, 7, 0, 2, 0, 4, 9, 0, 8, 0}));
  EXPECT_EQ(Dezo(*w, 0), std::vector<int32_t>(12, 0)) << "channel 0 was not asked for";
}

TEST_F(WindowToolHost, ARestartWithoutTheSavedInputRecomputesFromTheTop) {
  TView2DForm* w = Window(1);
  TAbsTool* first = AddRectifier(*w, TRectifierMode::Negative);
  TAbsTool* second = AddRectifier(*w, TRectifierMode::FullWave);
  // This full run also leaves the second tool a saved copy of its input. For the sample -5, the
  // first tool gives 5 and the second keeps 5.
  w->Paint2D(0);
  EXPECT_EQ(Dezo(*w, 0), (std::vector<int32_t>{0, 5, 0, 0, 1, 0, 3, 0, 0, 9, 0, 8}));
  // The first tool changes, and the second has lost its copy (the budget).
  TAbsParam positive{true, TRectifierMode::Positive};
  first->SetParam(0, &positive);
  second->SetLocDataByIndx(0, 0);
  ASSERT_FALSE(second->HasSavedInput(0));
  // Asks for a restart at tool 1 on channel 0. With no saved input there, the chain has to begin
  // at tool 0, so the new Positive mode takes effect and -5 becomes 0.
  w->Paint2D_Radar(1, 0);
  EXPECT_EQ(Dezo(*w, 0), (std::vector<int32_t>{3, 0, 0, 7, 0, 2, 0, 4, 9, 0, 8, 0}))
      << "the first tool ran again on the raw data";
  // With its copy the restart begins at the second tool and keeps the first's result.
  TAbsParam negative{true, TRectifierMode::Negative};
  first->SetParam(0, &negative);
  // The recomputation above saved the second tool's input again, this time the Positive result.
  ASSERT_TRUE(second->HasSavedInput(0));
  w->Paint2D_Radar(1, 0);
  // The first tool's change to Negative must not show here. Had it run again, the values would
  // start 0, 5, 0, 0 instead of 3, 0, 0, 7.
  EXPECT_EQ(Dezo(*w, 0), (std::vector<int32_t>{3, 0, 0, 7, 0, 2, 0, 4, 9, 0, 8, 0}));
}

}  // namespace window_tool_host_test
