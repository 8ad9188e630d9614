// The radargram window: its slots for fewer channels than five, the channel
// stores it owns, the copies of channel 0's controls, the bookkeeping, one
// channel alone, two columns with the depth slice, the maximised size and the
// collapsible page control.

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/image.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "tests/radargram/radargram_env.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

namespace {

// Checks how a radargram window builds, copies, lays out and looks up its per-channel parts, with
// the shell fields of a test environment playing the main window. A test has env.Create make a
// window for a channel count, then calls handlers directly or clicks controls, and reads the
// outcome through the public lookups and the probe. Order matters: newCreate and the channel count
// must be set before the window is made, since they decide which slots get controls and which are
// shown. Flags changed later take effect at the next layout call. The last test needs no window
// and covers the bitmap fill and the device-type check.
class View2DForm : public ::testing::Test {
protected:
  // googletest builds a new fixture for each test, so each has an env of its own and sets just the
  // shell flags it depends on.
  TRadargramEnv env;

  // Brings a channel into the alone state by the same handler that a double-click runs. The bitmap
  // gets a size first, because an empty one makes the handler do nothing. The handler toggles: for
  // a channel that is already alone this would restore the shared layout instead.
  static void ShowAlone(TView2DForm& window, int channel) {
    TView2DFormProbe::Bmp_(window)[static_cast<size_t>(channel)]->SetSize(10, 10);
    window.ChartViewDblClick(TView2DFormProbe::Chart_(window)[static_cast<size_t>(channel)]);
  }
};

TEST_F(View2DForm, AContainerOfThreeChannelsHasNoControlsInSlotsThreeAndFour) {
  // Clearing newCreate limits the controls to the three channels asked for. Tests that leave the
  // flag as it is get controls in all five slots, even with Create(0) or Create(2).
  env.shell.newCreate = false;
  TView2DForm* window = env.Create(3);
  EXPECT_FALSE(env.shell.errorNewCreate);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(window->GetPanelByIndx(i), nullptr) << i;
    EXPECT_NE(window->GetChartByIndx(i), nullptr) << i;
    EXPECT_NE(window->GetSizeSeriesByIndx(i), nullptr) << i;
    EXPECT_NE(window->GetObjectsTreeViewByIndx(i), nullptr) << i;
  }
  // Each lookup must answer null for these slots and not fall back to channel 0's part, which a
  // caller would then change by mistake.
  for (int i : {3, 4}) {
    EXPECT_EQ(window->GetPanelByIndx(i), nullptr) << i;
    EXPECT_EQ(window->GetChartByIndx(i), nullptr) << i;
    EXPECT_EQ(window->GetSeriesNullByIndx(i), nullptr) << i;
    EXPECT_EQ(window->GetSizeSeriesByIndx(i), nullptr) << i;
    EXPECT_EQ(TView2DFormProbe::HyperbolaSeries_(*window)[static_cast<size_t>(i)], nullptr) << i;
    EXPECT_EQ(window->GetSliceSeriesByIndx(i), nullptr) << i;
    EXPECT_EQ(window->GetPositionSeriesByIndx(i), nullptr) << i;
    EXPECT_EQ(window->GetSeriesDepthByIndx(i), nullptr) << i;
    EXPECT_EQ(window->GetProgressPanelByIndx(i), nullptr) << i;
    EXPECT_EQ(window->GetProgressImageByIndx(i), nullptr) << i;
    EXPECT_EQ(window->GetObjectsTreeViewByIndx(i), nullptr) << i;
    // The stores exist all the same, registered in their slots.
    ASSERT_NE(window->GetView2DByIndx(i), nullptr) << i;
    // A store must be able to find its own slot even where no panel or chart stands beside it.
    EXPECT_EQ(window->ChannelIndex(window->GetView2DByIndx(i)), i);
  }
  EXPECT_EQ(TView2DFormProbe::CountChannalView(*window), 3);
  EXPECT_EQ(TView2DFormProbe::CountChannalVisible(*window), 3);
  // The per-channel loops pass the empty slots by.
  window->AllProgressPanelOff();
  window->AssignSizeSeries();
  window->AssignSeriesNull();
  window->AssignHyperbolaSeries();
  window->AssignSliceSeries();
  window->ResizePanelsChart();
  window->ReCreateViewInterface();
  window->FormResize(window);
  // Showing channel 2 alone shrinks the other panels, so this also has to cope with slots 3 and 4,
  // where there is no panel to shrink.
  ShowAlone(*window, 2);
  EXPECT_EQ(TView2DFormProbe::NumChartSizeToWindow(*window), 2);
  // The stores' files are named from the main window's prefix and counter.
  EXPECT_EQ(window->GetView2DByIndx(4)->Settings()->GetFileName(), env.dir.path() + "/Prof7.dezo");
}

TEST_F(View2DForm, ANewRecordingWindowHasEveryChannelsControlsAsIndependentCopies) {
  TView2DForm* window = env.Create(2);
  // Two channels were asked for, yet all the slots are checked, because a recording window makes
  // all the controls up front. The loop starts at 1 since channel 0 uses the designed controls,
  // whose names carry no number.
  for (int i = 1; i < kChannelSlots; ++i) {
    ASSERT_NE(window->GetChartByIndx(i), nullptr) << i;
    EXPECT_EQ(window->GetChartByIndx(i)->Name(), QStringLiteral("ChartView_%1").arg(i));
    EXPECT_EQ(window->GetSeriesNullByIndx(i)->Name(), QStringLiteral("SeriesNull_%1").arg(i));
    EXPECT_EQ(window->GetPanelByIndx(i)->Name(), QStringLiteral("Panel_%1").arg(i));
    EXPECT_EQ(window->GetProgressPanelByIndx(i)->Name(), QStringLiteral("ProgressPanel_%1").arg(i));
    // The parent must be the copy's own panel; a chart that kept channel 0's parent would appear
    // inside channel 0's panel.
    EXPECT_EQ(window->GetChartByIndx(i)->Parent(), window->GetPanelByIndx(i));
    EXPECT_EQ(window->GetSeriesNullByIndx(i)->ParentChart(), window->GetChartByIndx(i));
  }
  EXPECT_EQ(window->FindComponent("ChartView_3"), window->GetChartByIndx(3));
  EXPECT_EQ(window->FindComponent("SeriesNull_3"), window->GetSeriesNullByIndx(3));
  // Channel 0's chart keeps its own six series.
  EXPECT_EQ(TView2DFormProbe::ChartView(*window)->SeriesCount(), 6);
  // Six here as well shows that a copied chart has series of its own. Had they been added to
  // channel 0's chart, that one would now hold more than six.
  EXPECT_EQ(window->GetChartByIndx(3)->SeriesCount(), 6);
  // Charts 1..4 have channel 0's properties, top axis hidden, each its own
  // left-axis caption; the zero line its two blue points.
  EXPECT_EQ(window->GetChartByIndx(3)->LeftAxis()->Title(), "#3 [0] Time, ns");
  EXPECT_TRUE(window->GetChartByIndx(3)->LeftAxis()->Inverted());
  EXPECT_EQ(window->GetSeriesNullByIndx(3)->Count(), 2);
  EXPECT_EQ(window->GetSeriesNullByIndx(3)->ValueColor(1), clBlue);

  // Changing one copy changes no other.
  TLineSeries* zero3 = window->GetSeriesNullByIndx(3);
  // The changes touch different kinds of property: points, colour, axis title, back image and
  // visibility. The loop after them leaves out slot 3, because the other slots are the ones that
  // must have stayed as they were.
  zero3->Clear();
  zero3->SetSeriesColor(clRed);
  window->GetChartByIndx(3)->LeftAxis()->SetTitle("#3 Time, ns");
  window->GetChartByIndx(3)->BackImage()->SetSize(3, 3);
  window->GetProgressPanelByIndx(3)->Show();
  for (int i : {0, 1, 2, 4}) {
    EXPECT_EQ(window->GetSeriesNullByIndx(i)->Count(), 2) << i;
    EXPECT_EQ(window->GetSeriesNullByIndx(i)->SeriesColor(), clBlue) << i;
    EXPECT_EQ(window->GetChartByIndx(i)->LeftAxis()->Title(), QStringLiteral("#%1 [0] Time, ns").arg(i)) << i;
    EXPECT_NE(window->GetChartByIndx(i)->BackImage()->Width(), 3) << i;
    EXPECT_FALSE(window->GetProgressPanelByIndx(i)->Visible()) << i;
  }
  // Channel 0's copies of its handlers reach every channel.
  int drawn = 0;
  // The handler adds the index of the series that fired it, so one painting of chart 4 gives 0 + 4
  // = 4. If the copy reported channel 0's series as the sender, the sum would stay 0, and a series
  // of no channel would make it -1.
  TView2DFormProbe::SizeSeries(*window)->OnBeforeDrawValues = [&](TObject* sender) {
    drawn += window->GetIndxBySizeSeries(dynamic_cast<TChartSeries*>(sender));
  };
  // The handler was set after the copies were made, so it has to be passed on before chart 4 is
  // painted.
  window->AssignSizeSeries();
  window->GetChartByIndx(4)->PaintTo(*window->GetChartByIndx(4)->Canvas(), Rect(0, 0, 50, 50));
  EXPECT_EQ(drawn, 4);
  // The depth slice is a copy too, with its own controls.
  ASSERT_NE(TView2DFormProbe::Chart_SectOfDeep(*window), nullptr);
  EXPECT_EQ(TView2DFormProbe::Chart_SectOfDeep(*window)->Name(), "ChartView_99");
  EXPECT_EQ(TView2DFormProbe::Chart_SectOfDeep(*window)->LeftAxis()->Title(), "Channal");
  EXPECT_FALSE(TView2DFormProbe::Chart_SectOfDeep(*window)->RightAxis()->Labels());
  // An empty event tests as false: the slice's chart must run no handler before its axes are
  // drawn.
  EXPECT_FALSE(TView2DFormProbe::Chart_SectOfDeep(*window)->OnBeforeDrawAxes);
  EXPECT_TRUE(TView2DFormProbe::AutoDepthOnlineCheck(*window)->Checked());
  EXPECT_EQ(TView2DFormProbe::AutoDepthOnlineCheck(*window)->Parent(), TView2DFormProbe::Chart_SectOfDeep(*window));
}

TEST_F(View2DForm, ZeroChannelsShowOne) {
  TView2DForm* window = env.Create(0);
  // The raised count is written back to the global setting, so that reads 1 as well after a
  // request for 0.
  EXPECT_EQ(NewViewChannalCount(), 1);
  EXPECT_EQ(TView2DFormProbe::CountChannalView(*window), 1);
  EXPECT_EQ(TView2DFormProbe::CountChannalVisible(*window), 1);
  EXPECT_TRUE(TView2DFormProbe::arChannalVisible(*window)[0]);
  EXPECT_EQ(window->GetCountChannalVisible(), 1);
  EXPECT_GT(TView2DFormProbe::Panel(*window)->Height(), 0);
  EXPECT_TRUE(TView2DFormProbe::ChartView(*window)->TopAxis()->Visible());
  // The other slots do have panels, pressed down to height 0, so the lookup can be used here
  // without a null check.
  for (int i = 1; i < kChannelSlots; ++i) EXPECT_EQ(window->GetPanelByIndx(i)->Height(), 0) << i;
}

TEST_F(View2DForm, DoubleClickShowsAChannelAloneAndASecondRestores) {
  TView2DForm* window = env.Create(3);
  std::array<int, 3> before{};
  for (int i = 0; i < 3; ++i)
    before[static_cast<size_t>(i)] = TView2DFormProbe::Panel_(*window)[static_cast<size_t>(i)]->Height();
  EXPECT_GT(before[1], 0);
  const int column = TView2DFormProbe::Panel5(*window)->Height();

  // An empty display bitmap is not shown alone.
  window->ChartViewDblClick(TView2DFormProbe::Chart_(*window)[1]);
  EXPECT_EQ(TView2DFormProbe::NumChartSizeToWindow(*window), -1);

  ShowAlone(*window, 0);
  EXPECT_EQ(TView2DFormProbe::NumChartSizeToWindow(*window), 0);
  // With a single panel in the column 44 pixels come off, and the chart with the top axis gets 32
  // back: a column 644 high gives 644 - 44 + 32 = 632.
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[0]->Height(), column - 44 + 32);
  EXPECT_TRUE(TView2DFormProbe::Chart_(*window)[0]->TopAxis()->Visible());
  EXPECT_EQ(window->GetAxisHeightByIndx(0), 34);
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[1]->Height(), 1);
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[2]->Height(), 1);
  // The earlier height must be in the Tag by now, since Height itself has been overwritten with 1
  // and the restore needs the old value.
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[1]->Tag(), before[1]);

  window->ChartViewDblClick(TView2DFormProbe::Chart_(*window)[0]);
  EXPECT_EQ(TView2DFormProbe::NumChartSizeToWindow(*window), -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TView2DFormProbe::Panel_(*window)[static_cast<size_t>(i)]->Height(),
                                        before[static_cast<size_t>(i)]) << i;
  // In the shared column the top axis belongs to the first visible chart, so channel 1 must come
  // back without one.
  EXPECT_FALSE(TView2DFormProbe::Chart_(*window)[1]->TopAxis()->Visible());

  // Another channel alone keeps its top axis though it is not first.
  ShowAlone(*window, 2);
  EXPECT_TRUE(TView2DFormProbe::Chart_(*window)[2]->TopAxis()->Visible());
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[0]->Height(), 1);
  // A chart of another window is not one of these channels.
  window->ChartViewDblClick(nullptr);
  EXPECT_EQ(TView2DFormProbe::NumChartSizeToWindow(*window), 2);
}

TEST_F(View2DForm, TwoColumnsWithThreeChannelsAndTheDepthSlice) {
  TView2DForm* window = env.Create(3);
  TView2DFormProbe::ViewSectOfDeep(*window) = true;
  TView2DFormProbe::View2ColSpeedButton(*window)->SetDown(true);
  // The click runs the layout, so the slice flag and the down state both have to be in place by
  // now.
  TView2DFormProbe::View2ColSpeedButton(*window)->Click();
  EXPECT_TRUE(TView2DFormProbe::ViewTo2Col(*window));
  EXPECT_EQ(TView2DFormProbe::View2ColSpeedButton(*window)->Caption(), "One column");

  TPanel* first = TView2DFormProbe::Panel5(*window);
  TPanel* second = TView2DFormProbe::Panel5_1(*window);
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[0]->Parent(), first);
  // Three channels and the slice make four panels, two to a column: channels 0 and 1 in the first,
  // channel 2 and the slice in the second.
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[1]->Parent(), first);
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[2]->Parent(), second);
  EXPECT_EQ(TView2DFormProbe::Panel_SectOfDeep(*window)->Parent(), second);
  // Stacked in order, the first of each column at the top.
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[0]->Top(), 0);
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[1]->Top(), TView2DFormProbe::Panel_(*window)[0]->Height());
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[2]->Top(), 0);
  EXPECT_EQ(TView2DFormProbe::Panel_SectOfDeep(*window)->Top(), TView2DFormProbe::Panel_(*window)[2]->Height());

  // The rounding must match the layout's. By default nearbyint takes halves to the even neighbour:
  // a height of 645 gives 300.5 and so 300, while 647 gives 301.5 and so 302, where integer
  // division would give 301.
  const int c = static_cast<int>(std::nearbyint((TView2DFormProbe::Panel5(*window)->Height() - 44) / 2.0));
  // The first panel of a column is 34 pixels taller than the second, which leaves room for its top
  // axis: with c = 300 they are 332 and 298. A chart with the axis reports the same 34 through
  // GetAxisHeightByIndx.
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[0]->Height(), c + 32);
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[1]->Height(), c - 2);
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[2]->Height(), c + 32);
  EXPECT_EQ(TView2DFormProbe::Panel_SectOfDeep(*window)->Height(), c - 2);
  EXPECT_TRUE(TView2DFormProbe::Chart_(*window)[0]->TopAxis()->Visible());
  EXPECT_FALSE(TView2DFormProbe::Chart_(*window)[1]->TopAxis()->Visible());
  EXPECT_TRUE(TView2DFormProbe::Chart_(*window)[2]->TopAxis()->Visible());
  EXPECT_FALSE(TView2DFormProbe::Chart_SectOfDeep(*window)->TopAxis()->Visible());
  // The columns share the width beside the vertical scroll strip.
  EXPECT_EQ(TView2DFormProbe::Panel5_1(*window)->Width(),
            (TView2DFormProbe::Panel6(*window)->ClientWidth() - TView2DFormProbe::Panel2(*window)->Width()) / 2);
  // The strip must end flush with the right edge of the client area, so Left plus Width is
  // compared and not Left alone.
  EXPECT_EQ(TView2DFormProbe::Panel2(*window)->Left() + TView2DFormProbe::Panel2(*window)->Width(),
            TView2DFormProbe::Panel6(*window)->ClientWidth());
  // The depth lines show with the slice.
  EXPECT_TRUE(window->GetSeriesDepthByIndx(1)->Active());

  // Channel 2 alone: its column takes the whole width.
  ShowAlone(*window, 2);
  // The extra 1 leaves a pixel for the other column: a client width of 820 and a strip of 20 give
  // 820 - 20 - 1 = 799.
  EXPECT_EQ(TView2DFormProbe::Panel5_1(*window)->Width(),
            TView2DFormProbe::Panel6(*window)->ClientWidth() - TView2DFormProbe::Panel2(*window)->Width() - 1);

  // Back to one column: all in the first, in index order.
  window->ChartViewDblClick(TView2DFormProbe::Chart_(*window)[2]);
  // The alone state has been left by now, so the switch to one column lays out all the panels and
  // not channel 2 by itself.
  TView2DFormProbe::View2ColSpeedButton(*window)->SetDown(false);
  TView2DFormProbe::View2ColSpeedButton(*window)->Click();
  EXPECT_EQ(TView2DFormProbe::Panel5_1(*window)->Width(), 1);
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[2]->Parent(), first);
  EXPECT_EQ(TView2DFormProbe::Panel_SectOfDeep(*window)->Parent(), first);
  // Comparing the tops checks the stacking order without fixing exact positions: channel 2 returns
  // below channel 1, and the slice stays last.
  EXPECT_LT(TView2DFormProbe::Panel_(*window)[1]->Top(), TView2DFormProbe::Panel_(*window)[2]->Top());
  EXPECT_LT(TView2DFormProbe::Panel_(*window)[2]->Top(), TView2DFormProbe::Panel_SectOfDeep(*window)->Top());
}

TEST_F(View2DForm, AMaximisedWindowFillsTheMainClientArea) {
  TView2DForm* window = env.Create(1);
  // The sizes expected below hold only for a maximised window, so the test stops here if it is not
  // one.
  ASSERT_EQ(window->WindowState(), wsMaximized);
  env.shell.childAreaWidth = 800;
  env.shell.childAreaHeight = 600;
  window->FormResize(window);
  EXPECT_EQ(window->Width(), 800);
  EXPECT_EQ(window->Height(), 600);
  // The handler must leave startResize clear. If it stayed set, the next FormResize would be held
  // back, as the second half of the test shows.
  EXPECT_FALSE(env.shell.startResize);
  // Nothing while the main window holds resizing back.
  env.shell.startResize = true;
  env.shell.childAreaWidth = 700;
  // The new width of 700 must not be taken over: with startResize set, the window keeps the 800
  // from the call before.
  window->FormResize(window);
  EXPECT_EQ(window->Width(), 800);
}

TEST_F(View2DForm, LayoutWaitsWhileAChildIsClosing) {
  TView2DForm* window = env.Create(2);
  const int height = TView2DFormProbe::Panel_(*window)[1]->Height();
  env.shell.closeChild = true;
  TView2DFormProbe::arChannalVisible(*window)[1] = false;
  // The channel's flag is already false, but the panel must keep its height while closeChild is
  // set. The same call, repeated once closeChild is cleared, brings it to 0 with no other input
  // changed.
  window->ResizePanelsChart();
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[1]->Height(), height);
  env.shell.closeChild = false;
  window->ResizePanelsChart();
  EXPECT_EQ(TView2DFormProbe::Panel_(*window)[1]->Height(), 0);
}

TEST_F(View2DForm, ButtonPanelOpensAndClosesThePages) {
  TView2DForm* window = env.Create(1);
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*window)->Width(), 0);
  EXPECT_EQ(TView2DFormProbe::ButtonPanel(*window)->Caption(), ">");
  window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window));
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*window)->Width(), 270);
  EXPECT_EQ(TView2DFormProbe::ButtonPanel(*window)->Caption(), "<");
  window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window));
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*window)->Width(), 0);
  // The page is chosen while the pages are closed, and the next click then opens them to the width
  // that this page needs.
  TView2DFormProbe::LeftPageControl(*window)->SetActivePage(TView2DFormProbe::GPSTabSheet(*window));
  window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window));
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*window)->Width(), 463);
  // Simple mode always opens, to its own width.
  env.shell.simpleMode = true;
  // The pages stand open at 463 here, so outside simple mode this click would close them to 0. In
  // simple mode it sets 236, and a second click must leave them there.
  window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window));
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*window)->Width(), 236);
  window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window));
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*window)->Width(), 236);
  // The pages take the main window's colour; the post-processing tab is hidden.
  EXPECT_EQ(TView2DFormProbe::PalTabSheet(*window)->Color(), env.shell.pageColor);
  EXPECT_FALSE(TView2DFormProbe::PostProcessTabSheet(*window)->TabVisible());
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*window)->PageCount(), 8);
}

TEST_F(View2DForm, BookkeepingFindsEachChannelsParts) {
  TView2DForm* window = env.Create(3);
  // The loop covers all five slots although the window was made for three channels, since controls
  // and stores exist in each.
  for (int i = 0; i < kChannelSlots; ++i) {
    EXPECT_EQ(window->GetIndxByChart(window->GetChartByIndx(i)), i);
    EXPECT_EQ(window->GetIndxBySizeSeries(window->GetSizeSeriesByIndx(i)), i);
    EXPECT_EQ(window->GetIndxByObjectsTreeView(window->GetObjectsTreeViewByIndx(i)), i);
    EXPECT_EQ(window->GetIndxByView2D(window->GetView2DByIndx(i)), i);
    EXPECT_EQ(window->GetBmpByView2D(window->GetView2DByIndx(i)), window->DisplayBitmap(i));
  }
  // A miss does not look the same everywhere: the chart and series lookups give -1, but the tree
  // view lookup gives 0, which is also channel 0's index. A caller cannot tell a missing tree view
  // from channel 0's by the result.
  EXPECT_EQ(window->GetIndxByChart(nullptr), -1);
  EXPECT_EQ(window->GetIndxBySizeSeries(TView2DFormProbe::Chart_SectOfDeep(*window)->Series(0)), -1);
  EXPECT_EQ(window->GetIndxByObjectsTreeView(nullptr), 0);
  EXPECT_EQ(window->GetView2DByIndx(5), nullptr);
  EXPECT_EQ(window->GetView2DByIndx(-1), nullptr);
  EXPECT_EQ(window->DisplayBitmap(5), nullptr);

  // Slots: a store already there keeps its slot; a new one takes the first free.
  T2Dview* second = window->GetView2DByIndx(1);
  EXPECT_EQ(window->GetNextFreeIndxByView2D(second), 1);
  // All five slots are taken at this point and the answer is still 0, so a result of 0 does not
  // promise a free slot.
  EXPECT_EQ(window->GetNextFreeIndxByView2D(nullptr), 0);
  window->UnregisterChannel(second);
  EXPECT_EQ(window->GetView2DByIndx(1), nullptr);
  // A store that is not registered also reads as 0, so this lookup cannot tell whether a store is
  // registered.
  EXPECT_EQ(window->GetIndxByView2D(second), 0);
  // Unregistering empties the slot without destroying the store, so the same pointer can be
  // registered again. Slot 1 is the only free one, hence the 1.
  EXPECT_EQ(window->RegisterChannel(second), 1);
  EXPECT_EQ(window->RegisterChannel(nullptr), -1);

  // Shown positions and visibility.
  TView2DFormProbe::arChannalVisible(*window) = {true, false, true, false, false};
  // The result is the number of visible channels before the given one: before channel 2 only
  // channel 0 is visible, so 1. Channel 1 is hidden and gives 0, although channel 0 comes before
  // it.
  EXPECT_EQ(window->GetNumAtWin(2), 1);
  EXPECT_EQ(window->GetNumAtWin(1), 0);
  EXPECT_EQ(window->GetCountChannalVisible(), 2);
  TView2DFormProbe::arChannalVisible(*window) = {};
  // This getter also writes: with no flag set it turns channel 0 on and counts 1, as the next line
  // confirms.
  EXPECT_EQ(window->GetCountChannalVisible(), 1);
  EXPECT_TRUE(TView2DFormProbe::arChannalVisible(*window)[0]);
  TView2DFormProbe::arChannalVisible(*window) = {true, true, false, false, true};
  window->CopyChannalVisibleToGlobal();
  // The local flags are wiped between the two copies, so flag 4 can be true afterwards only if it
  // came back from the global ones.
  TView2DFormProbe::arChannalVisible(*window) = {};
  window->CopyGlobalChannalVisibleToLocal();
  EXPECT_TRUE(TView2DFormProbe::arChannalVisible(*window)[4]);

  // Overlay bitmaps: five per channel.
  auto overlay = std::make_unique<TBitmap32>();
  // The raw address is taken before the move, because overlay is null afterwards. From the next
  // call on the window owns the bitmap.
  TBitmap32* raw = overlay.get();
  window->SetBmpPostProcByIndx(2, 3, std::move(overlay));
  EXPECT_EQ(window->GetBmpPostProcByIndx(2, 3), raw);
  EXPECT_EQ(TView2DFormProbe::BmpPostProc_(*window)[13].get(), raw);
  EXPECT_EQ(window->GetBmpPostProcByIndx(2, 5), nullptr);

  // The zero-level line through the channel-store interface.
  window->ClearZeroLevel(1);
  // The zero line of a new window starts with two points. Without the clearing just before, this
  // would be the third, and the comparison with a single point would fail.
  window->AddZeroLevelPoint(1, {3, 4}, clLime);
  EXPECT_EQ(window->ZeroLevelPoints(1), (std::vector<TZeroLevelPoint>{{3, 4}}));
  EXPECT_EQ(window->GetSeriesNullByIndx(1)->ValueColor(0), clLime);
  EXPECT_TRUE(window->IsActiveChannel(window->GetView2DByIndx(0)));
  EXPECT_FALSE(window->IsActiveChannel(window->GetView2DByIndx(1)));
  window->SetPosXforWeegleAll(12.5);
  EXPECT_EQ(TView2DFormProbe::PosXforWeegle_(*window)[0], 0);
  EXPECT_EQ(TView2DFormProbe::PosXforWeegle_(*window)[4], 12.5);
}

// A window whose designed names clash with the copies cannot make its channels.
class TClashingView2DForm : public TView2DForm {
public:
  // The base constructor has finished when this body runs, and the channel copies are made only
  // later, during Create. In that gap the panel takes the name ChartView_2, so the copy of the
  // chart for channel 2 meets a name already in use.
  TClashingView2DForm(TComponent* owner, const TRadargramShell& shell) : TView2DForm(owner, shell) {
    auto* squatter = new TPanel(this);
    squatter->SetName("ChartView_2");
  }
};

TEST_F(View2DForm, FailedChannelControlsLeaveNoChannelZeroAndReportTheFailure) {
  // The count is set by hand, because env.Create takes care of it only for the plain window class.
  SetNewViewChannalCount(3);
  auto* window = TComponent::Create<TClashingView2DForm>(env.frame, env.shell.Parts());
  // Create still returns a window after the failure, so the shell's flag, not the pointer, tells
  // the caller that something went wrong.
  EXPECT_TRUE(env.shell.errorNewCreate);
  // The clash is over channel 2's chart, yet slot 0 is the one that is emptied, so an empty slot 0
  // marks the failure whichever copy caused it.
  EXPECT_EQ(window->GetView2DByIndx(0), nullptr);
  EXPECT_EQ(window->GetChartByIndx(0), nullptr);
  EXPECT_EQ(window->GetPanelByIndx(0), nullptr);
  // The window still lays out and resizes without channel 0.
  window->ResizePanelsChart();
  // No expectation follows these two calls: the check is that they return without touching channel
  // 0's null controls.
  window->FormResize(window);
}

// A plain TEST is enough, since these routines need neither a window nor the env.
TEST(View2DFormRoutines, FillBitmapRect8ClipsAndTheDeviceTypeTest) {
  TBitmap bitmap;
  FillBitmapRect8(bitmap, Rect(0, 0, 5, 5), 9);  // empty: nothing
  bitmap.SetPixelFormat(pf8bit);
  bitmap.SetSize(4, 3);
  // Clipped to the 4 by 3 bitmap, the rectangle covers columns 2 and 3 of rows 0 and 1. Right and
  // bottom are exclusive, so row 2 stays 0, and the negative top must not lead to a scan line
  // before the first.
  FillBitmapRect8(bitmap, Rect(2, -5, 10, 2), 127);
  EXPECT_EQ(bitmap.ScanLine(0)[1], 0);
  EXPECT_EQ(bitmap.ScanLine(0)[2], 127);
  EXPECT_EQ(bitmap.ScanLine(1)[3], 127);
  EXPECT_EQ(bitmap.ScanLine(2)[3], 0);
  TBitmap colour;
  colour.SetPixelFormat(pf32bit);
  colour.SetSize(4, 4);
  colour.Canvas()->Brush()->SetColor(clRed);
  // In a 32-bit bitmap the area takes the canvas brush's colour and not the value 127, so red is
  // expected. The rectangle is clipped to the 4 by 4 bitmap, which makes (3, 3) the last pixel
  // filled, while (0, 0) lies outside it.
  FillBitmapRect8(colour, Rect(1, 1, 9, 9), 127);
  EXPECT_EQ(colour.Canvas()->Pixels(3, 3), clRed);
  EXPECT_EQ(colour.Canvas()->Pixels(0, 0), clBlack);
  EXPECT_TRUE(isType1GPRDevice(static_cast<TTypeGPRDevice>(1)));
  EXPECT_FALSE(isType1GPRDevice(tdUnknown));
  EXPECT_FALSE(isType1GPRDevice(static_cast<TTypeGPRDevice>(7)));
}

}  // namespace
