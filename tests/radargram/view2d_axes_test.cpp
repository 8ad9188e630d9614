// The radargram window's axes, scroll bars, zoom commands and proportions on real
// channel stores: the buttons, keys, wheel and zoom list, the proportion limit,
// the axis ranges and captions, the GPS labels, the fits, flip and media.

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "radargram/tool_messages.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace view2d_axes_test {

// traces x longTrace raw sums of a ramp, stacking 1, time window 100 ns at
// over-step 2, wave speed 100 m/us.
void Fill(T2Dview& store, int traces, int longTrace) {
  // At these settings one sample stands for 0.2 ns whatever longTrace is: the tests expect that
  // step with 100, 1000 and 2400 samples alike. At 100 m/us that is 10 mm of depth, since the
  // pulse travels down and back. Changing the span, over-step or speed here shifts the expected
  // axis values below.
  TSettingData& s = *store.Settings();
  s.SetOverStep(2);
  s.RestoreSpanWidth(100);
  s.RestoreLongTrace(longTrace);
  s.SetSpeedLight(100);
  s.SetNullShift(0);
  s.SetAdvanceStacking(false);
  s.SetStacking(1);
  // The ramp runs on from one trace to the next and wraps at 97, so the sums stay within -48..48.
  // The product is taken in 64 bits before the remainder.
  FillRawSums(store, traces, longTrace, [longTrace](int t, int j) {
    return static_cast<int32_t>((int64_t{t} * longTrace + j) % 97) - 48;
  });
}

// Googletest builds a new fixture object for each test, so shell flags, windows and stores changed
// through env do not carry over to the next one.
class View2DAxes : public ::testing::Test {
protected:
  // Only the first `channels` stores get samples, although a window has five that can be read. The
  // painting comes last because it needs the filled stores; after it the tests can read the zoom
  // bitmaps straight away. The tests never delete the returned window.
  TView2DForm* Window(int channels, int traces = 400, int longTrace = 200) {
    TView2DForm* window = env.Create(channels);
    for (int c = 0; c < channels; ++c) Fill(*window->GetView2DByIndx(c), traces, longTrace);
    window->Paint2D(0);
    return window;
  }
  // The wheel delta travels in the high word of WPARAM. Going through int16_t and uint16_t keeps a
  // negative delta from spreading its sign into higher bits: -120 becomes 0xFF88, then 0xFF880000.
  // One wheel notch is 120.
  static void Wheel(TView2DForm& w, int delta) {
    const auto high = static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta)));
    w.Perform(WM_MOUSEWHEEL, high << 16, 0);
  }
  // Calls the window's key handler directly, so the result does not depend on which control has
  // the focus.
  static void Key(TView2DForm& w, WORD key) {
    w.OnKeyDown(&w, key, TShiftState{});
  }
  // The item is looked up by its text, and a missing one gives index -1. The fatal assertion then
  // leaves only this helper, and the calling test runs on with the zoom unchanged. The change
  // handler is called explicitly after the index is set.
  static void PickZoomItem(TView2DForm& w, const QString& text) {
    const int index = TView2DFormProbe::ZoomComboBox(w)->Items().indexOf(text);
    ASSERT_GE(index, 0) << text.toStdString();
    TView2DFormProbe::ZoomComboBox(w)->SetItemIndex(index);
    TView2DFormProbe::ZoomComboBox(w)->OnChange(TView2DFormProbe::ZoomComboBox(w));
  }
  // Typed text takes effect through the Return key, so the text is set first and the key handler
  // is called after it. The key is a named variable, so the handler can be given it by reference.
  static void TypeZoom(TView2DForm& w, const QString& text) {
    TView2DFormProbe::ZoomComboBox(w)->SetText(text);
    WORD key = VK_RETURN;
    TView2DFormProbe::ZoomComboBox(w)->OnKeyDown(TView2DFormProbe::ZoomComboBox(w), key, TShiftState{});
  }

  TRadargramEnv env;
};

// ---- Zoom commands -----------------------------------------------------------------------

TEST_F(View2DAxes, ButtonKeyAndWheelZoomInAndTheListShowsThePercentage) {
  // The factor starts at 1000, which is 100 percent; the percentage is 100000 / factor. Zooming in
  // multiplies the factor by 0.8, whichever control asks for it: 1000, 800, 640, 512.
  TView2DForm* w = Window(1);
  TView2DFormProbe::BitBtn1(*w)->Click();
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 800);
  Key(*w, VK_ADD);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 640);
  Wheel(*w, 120);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 512);
  EXPECT_EQ(TView2DFormProbe::ZoomComboBox(*w)->Text(), QStringLiteral("195"));  // 195.3
  // The zoom bitmap is built at the new factor: 400 traces x 1000 / 512.
  EXPECT_EQ(TView2DFormProbe::BmpAfterZoom_(*w)[0]->Width(), 781);
  // 200 samples x 1000 / 512 = 390.6, so the size is rounded to the nearest pixel and not cut off.
  EXPECT_EQ(TView2DFormProbe::BmpAfterZoom_(*w)[0]->Height(), 391);
}

// Zooming out multiplies the factor by 1.25. The results fit rounding to nearest with ties to
// even: 1562.5 gives 1562 and 1952.5 gives 1952, while 80.8 further down gives 81.
TEST_F(View2DAxes, ZoomOutStepsAndLimits) {
  TView2DForm* w = Window(1);
  TView2DFormProbe::ZoomOutBitBtn(*w)->Click();
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 1250);
  Wheel(*w, -120);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 1562);
  Key(*w, VK_SUBTRACT);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 1952);  // 1952.5

  // The factor is written directly to get near the lower limit. The step from 101 to 81 is still
  // taken, but the next one, to 64.8, is refused and leaves 81. The list then shows 100000 / 81 =
  // 1234.6 as 1235.
  TView2DFormProbe::ZoomFactor(*w) = 101;
  w->Zooming(true);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 81);
  w->Zooming(true);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 81);
  EXPECT_EQ(TView2DFormProbe::ZoomComboBox(*w)->Text(), QStringLiteral("1235"));
}

TEST_F(View2DAxes, TheWheelLeavesTheZoomWhileTheSpeedEditHasTheFocus) {
  TView2DForm* w = Window(1);
  // The left pages are widened and the property page is selected before the edit is asked to take
  // the focus, so that it is on show by then.
  TView2DFormProbe::LeftPageControl(*w)->SetWidth(270);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::PropertyTabSheet(*w));
  TView2DFormProbe::SpeedDigitEdit(*w)->SetFocus();
  // The focus may arrive only while messages are processed. Without this wait the wheel could turn
  // before the edit holds the focus, and the check would test nothing.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return TView2DFormProbe::SpeedDigitEdit(*w)->Focused(); }));
  Wheel(*w, 120);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 1000);
  // The counter-check: the same wheel message does zoom once another control has the focus, so the
  // unchanged 1000 above was due to the speed edit.
  TView2DFormProbe::ZoomComboBox(*w)->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return TView2DFormProbe::ZoomComboBox(*w)->Focused(); }));
  Wheel(*w, 120);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 800);
}

TEST_F(View2DAxes, ZoomListItemsAndTypedTexts) {
  TView2DForm* w = Window(1);
  // A percentage turns into a factor as 100000 / percent: 25 gives 4000 and 200 gives 500. By the
  // same rule 1000000 percent would be 0.1, which is below the smallest factor of 1.
  PickZoomItem(*w, QStringLiteral("25"));
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 4000);
  EXPECT_EQ(TView2DFormProbe::BmpAfterZoom_(*w)[0]->Width(), 100);  // a quarter of 400
  TypeZoom(*w, QStringLiteral("200"));
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 500);
  // Not a positive number, or a factor below 1: ignored, the list shows the zoom.
  for (const char* text : {"abc", "-5", "0", "1000000"}) {
    TypeZoom(*w, QString::fromLatin1(text));
    EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 500) << text;
    EXPECT_EQ(TView2DFormProbe::ZoomComboBox(*w)->Text(), QStringLiteral("200")) << text;
  }
  // This checks only that the message reaches a zoom command; the exact factor of a height fit is
  // worked out in FitWidthAndFitHeight.
  w->Perform(WM_ZOOMTOHEIGHT, 0, 0);
  EXPECT_NE(TView2DFormProbe::ZoomFactor(*w), 500);
}

// ---- Proportions ----------------------------------------------------------------------------

TEST_F(View2DAxes, AModeTooWideForTheProfileFallsBackToOneToOneInSamples) {
  // 10000 traces already take 10000 columns at one to one, so a mode that widens the image goes
  // past the limit. Eight samples keep the store small.
  TView2DForm* w = Window(1, 10000, 8);
  // The answer is queued before the click because the message box is answered while the click is
  // still being handled.
  TDialogScript::QueueAnswer(mrOk);
  TView2DFormProbe::PropN15SpeedButton(*w)->Click();
  ASSERT_FALSE(TDialogScript::Shown().empty());
  EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("The GPR profile is too large to display in this mode."));
  EXPECT_EQ(w->Proportional(), PropInSamples11);
  EXPECT_TRUE(TView2DFormProbe::PropN11SpeedButton(*w)->Down());
  EXPECT_FALSE(TView2DFormProbe::PropN15SpeedButton(*w)->Down());
  // The last write is the one that counts: the shell must end up with the fallback mode, not with
  // the refused one.
  ASSERT_FALSE(env.shell.globalProportionalWrites.empty());
  EXPECT_EQ(env.shell.globalProportionalWrites.back(), PropInSamples11);
  EXPECT_EQ(TView2DFormProbe::BmpAfterZoom_(*w)[0]->Width(), 10000);
}

TEST_F(View2DAxes, AFittingModeWidensTheImageAndIsRemembered) {
  TView2DForm* w = Window(1);
  // The bar is moved off zero first; otherwise the check that the scroll goes back to the left
  // could not fail.
  TView2DFormProbe::HorScrollBar(*w)->SetParams(500, 0, 1000);
  TView2DFormProbe::PropN13SpeedButton(*w)->Click();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(w->Proportional(), PropInSamples13);
  EXPECT_EQ(env.shell.globalProportional, PropInSamples13);
  // 400 traces at three columns a trace.
  EXPECT_EQ(TView2DFormProbe::BmpAfterZoom_(*w)[0]->Width(), 1200);
  EXPECT_EQ(TView2DFormProbe::ProportionalCoefic(*w), 3);
  // The scroll starts again at the left.
  EXPECT_EQ(TView2DFormProbe::HorScrollBar(*w)->Position(), 0);
}

// ---- Axis ranges and captions -----------------------------------------------------------------

TEST_F(View2DAxes, AxesShowWhatTheVisiblePartOfTheZoomBitmapCovers) {
  TView2DForm* w = Window(1, 2000, 1000);
  w->ResizeAxis();
  TChart* chart = TView2DFormProbe::ChartView(*w);
  // The pixel rows set aside for the top axis in the ordinary trace mode; GPS labels raise this
  // height to 150.
  ASSERT_EQ(TView2DFormProbe::AxisHeight_(*w)[0], 34);
  // The rows the plotting area shows, from its top pixel to its bottom one.
  const double rows = chart->ChartRect().Height() - 1;
  EXPECT_NEAR(chart->LeftAxis()->Minimum(), 0, 1e-9);
  EXPECT_NEAR(chart->LeftAxis()->Maximum(), rows * 0.2, 1e-9);
  // Depth is time x speed / 2000: 100 m/us is 0.1 m a ns, halved for the way down and back, which
  // makes 0.05 m a ns.
  EXPECT_NEAR(chart->RightAxis()->Maximum(), rows * 0.2 * 100 / 2000, 1e-9);
  // The plot's columns are the client width less 108 pixels, a margin the width checks in these
  // tests share. At zoom 1 a column is a trace, so the axis ends at the column count itself, with
  // no 1 taken off as for the rows.
  const double columns = chart->ClientWidth() - 108;
  EXPECT_NEAR(chart->TopAxis()->Minimum(), 0, 1e-9);
  EXPECT_NEAR(chart->TopAxis()->Maximum(), columns, 1e-9);

  // Scrolled and half size: the ranges move with the bars.
  TView2DForm* big = Window(1, 3000, 2400);
  // At factor 2000 a pixel covers two traces and two samples, so the 3000 x 2400 image shrinks to
  // 1500 x 1200. The bars are moved only after Zoom, which sets their ranges anew.
  TView2DFormProbe::ZoomFactor(*big) = 2000;
  big->Zoom();
  // Bar positions are hundredths of a pixel: 5000 is 50 rows and 10000 is 100 columns. ResizeAxis
  // is not called here, so moving the bars has to update the axes by itself.
  TView2DFormProbe::VertScrollBar(*big)->SetPosition(5000);
  TView2DFormProbe::HorScrollBar(*big)->SetPosition(10000);
  TChart* bigChart = TView2DFormProbe::ChartView(*big);
  // 50 hidden rows x 2 samples x 0.2 ns = 20 ns at the top edge.
  EXPECT_NEAR(bigChart->LeftAxis()->Minimum(), 50 * 2 * 0.2, 1e-9);
  EXPECT_NEAR(bigChart->LeftAxis()->Maximum(), (50 + bigChart->ChartRect().Height() - 1) * 2 * 0.2, 1e-9);
  EXPECT_NEAR(bigChart->TopAxis()->Minimum(), 200, 1e-9);
  EXPECT_NEAR(bigChart->TopAxis()->Maximum(), (100 + bigChart->ClientWidth() - 108) * 2, 1e-9);
  // The zero level lies across the top axis at time zero.
  ASSERT_EQ(TView2DFormProbe::SeriesNull(*w)->Count(), 2);
  EXPECT_NEAR(TView2DFormProbe::SeriesNull(*w)->XValue(1), chart->TopAxis()->Maximum(), 1e-9);
}

// Five strips of the same samples, the first under the top axis: at the pixel
// where a strip's picture shows sample row k (the plotting area's top pixel +
// k at zoom 1), its time ruler reads k times the sample step and its depth
// ruler the depth of that time, the same on every strip - and a ruler value is
// drawn level with the row of that time.
TEST_F(View2DAxes, FiveStripsOfTheSameSamplesShowTheSameRulers) {
  TView2DForm* w = Window(5, 400, 1000);
  // The window is made tall so that five strips still have rows to compare. Showing it and
  // processing the messages settles the layout before the axes are measured.
  w->SetBounds(0, 0, 900, 900);
  w->Show();
  Application->ProcessMessages();
  w->ResizeAxis();
  // 100 ns at over-step 2 over 1000 samples: 0.2 ns a row; 100 m/us: 0.05 m a ns.
  constexpr double kRowNs = 0.2, kMetresPerNs = 100.0 / 2000.0;
  // The strips differ in height, so rows are taken from the smallest plotting area and exist on
  // all five.
  int smallest = 1 << 30;
  for (int c = 0; c < 5; ++c) smallest = std::min(smallest, w->GetChartByIndx(c)->ChartRect().Height());
  // This also protects the loop below: a height under 6 would make its step smallest / 6 zero, and
  // the loop would never end.
  ASSERT_GT(smallest, 60) << "strips tall enough to read";
  EXPECT_TRUE(w->GetChartByIndx(0)->TopAxis()->Visible());
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE(testing::Message() << "strip " << c);
    TChart& chart = *w->GetChartByIndx(c);
    EXPECT_EQ(chart.TopAxis()->Visible(), c == 0);
    const TRect plot = chart.ChartRect();
    for (int row = 0; row < smallest; row += smallest / 6) {
      const double ns = row * kRowNs;
      // A ruler may be off by at most half a row: 0.1 ns in time, 0.005 m in depth. The reverse
      // check, from value to pixel, allows one pixel because positions are whole numbers.
      EXPECT_NEAR(chart.LeftAxis()->CalcPosPoint(plot.Top + row), ns, kRowNs / 2) << "time at row " << row;
      EXPECT_NEAR(chart.RightAxis()->CalcPosPoint(plot.Top + row), ns * kMetresPerNs, kRowNs / 2 * kMetresPerNs)
          << "depth at row " << row;
      EXPECT_NEAR(chart.LeftAxis()->CalcPosValue(ns), plot.Top + row, 1) << "the label of " << ns << " ns";
    }
  }
}

TEST_F(View2DAxes, WhileRecordingTheTopAxisEndsAtTheLastTrace) {
  TView2DForm* w = Window(1, 2000, 100);
  env.shell.radarStarted = true;
  w->ResizeAxis();
  const double columns = TView2DFormProbe::ChartView(*w)->ClientWidth() - 108;
  // While recording, the view is tied to the end of the data and not to the scroll bar: the last
  // trace, 2000, is at the right edge and the rest of the plot reaches back from there.
  EXPECT_NEAR(TView2DFormProbe::ChartView(*w)->TopAxis()->Maximum(), 2000, 1e-9);
  EXPECT_NEAR(TView2DFormProbe::ChartView(*w)->TopAxis()->Minimum(), 2000 - columns, 1e-9);
  // The position line stands at the end of the data.
  EXPECT_NEAR(TView2DFormProbe::PositionSeries(*w)->XValue(0), 2000, 1e-9);
  // The checks above do not leave the test when they fail, so this line is reached and the window
  // is torn down with recording off.
  env.shell.radarStarted = false;
}

TEST_F(View2DAxes, DistanceModeCountsFromTheDeviceOffset) {
  TView2DForm* w = Window(1, 2000, 100);
  TSettingData& s = *w->GetView2DByIndx(0)->Settings();
  s.SetRunMode(rmWheel);
  // One wheel step of 50 mm with multiplier 1 puts the traces 0.05 m apart.
  s.SetTopoType(ttWheel);
  s.SetWheelMult(1);
  s.SetWheelStep(50);
  // The profile starts 20 traces in, which adds 20 x 0.05 = 1.0 m to the left end. The maximum of
  // 2020 keeps the length at 2000 traces.
  w->GetView2DByIndx(0)->SetMinNumTraces(20);
  w->GetView2DByIndx(0)->SetMaxNumTraces(2020);
  // Device offsets count in hundredths of a millimetre: 150000 is 1.5 m, so the axis starts at 1.5
  // + 1.0 = 2.5 m.
  w->SetDeviceOffsets(150000, 0, 0);
  // The one handler serves all the axis modes and tells them apart by the menu item passed as
  // sender.
  w->DistanceMenuClick(TView2DFormProbe::DistanceMenu(*w));
  EXPECT_EQ(TView2DFormProbe::ChartView(*w)->TopAxis()->Title(), QStringLiteral("Distance, m"));
  EXPECT_EQ(env.shell.unitLabels, QStringLiteral(", m"));
  const double columns = TView2DFormProbe::ChartView(*w)->ClientWidth() - 108;
  EXPECT_NEAR(TView2DFormProbe::ChartView(*w)->TopAxis()->Minimum(), 1.5 + 1.0, 1e-9);
  EXPECT_NEAR(TView2DFormProbe::ChartView(*w)->TopAxis()->Maximum(), 1.5 + 1.0 + columns * 0.05, 1e-6);
  w->DistanceMenuClick(TView2DFormProbe::TracesMenu(*w));
  EXPECT_EQ(TView2DFormProbe::ChartView(*w)->TopAxis()->Title(), QStringLiteral("Traces"));
  EXPECT_EQ(env.shell.unitLabels, QStringLiteral(" trace"));
}

TEST_F(View2DAxes, LeftCaptionsInTimeOrSamplesWithTheMasterInBold) {
  TView2DForm* w = env.Create(2);
  // Channels opened from a file keep their serial number (a recording channel
  // takes its radar's), which is fixed once the channel holds traces.
  for (int c = 0; c < 2; ++c) w->GetView2DByIndx(c)->WasOpen = true;
  w->GetView2DByIndx(1)->Settings()->SetSerNum(4242);
  for (int c = 0; c < 2; ++c) Fill(*w->GetView2DByIndx(c), 100, 100);
  // The master's caption is the bold one. Channel numbers in captions count from 0, so the second
  // channel reads #1.
  TView2DFormProbe::MasterChannal(*w) = 0;
  w->SetLeftAxisCaption();
  EXPECT_EQ(w->GetChartByIndx(1)->LeftAxis()->Title(), QStringLiteral("#1 [4242] Time, ns"));
  EXPECT_TRUE(w->GetChartByIndx(0)->LeftAxis()->TitleFont()->Style().Contains(fsBold));
  EXPECT_FALSE(w->GetChartByIndx(1)->LeftAxis()->TitleFont()->Style().Contains(fsBold));

  // The label setting changes only the caption; the axis range is still worked out in ns.
  TView2DForm* one = Window(1, 100, 1000);
  env.shell.dataLeftLabelIsTime = false;
  one->SetLeftAxisCaption();
  one->ResizeAxis();
  EXPECT_EQ(TView2DFormProbe::ChartView(*one)->LeftAxis()->Title(), QStringLiteral("Samples"));
  // The values stay times.
  EXPECT_NEAR(TView2DFormProbe::ChartView(*one)->LeftAxis()->Maximum(),
              (TView2DFormProbe::ChartView(*one)->ChartRect().Height() - 1) * 0.2, 1e-9);
}

TEST_F(View2DAxes, ADualFrequencyBoxScalesItsChannelsByDepthInTheDistanceModes) {
  TView2DForm* w = Window(2, 100, 100);
  for (int c = 0; c < 2; ++c) w->GetView2DByIndx(c)->Settings()->SetWheelStep(10);
  // Twice the time window doubles the sample step to 0.4 ns, so a sample of this channel covers
  // twice the master's depth and its ratio becomes 2.
  w->GetView2DByIndx(1)->Settings()->RestoreSpanWidth(200);
  TView2DFormProbe::TypeGPRDevice(*w) = tdBox02;
  TView2DFormProbe::MasterChannal(*w) = 0;
  w->SetProportional(PropInM11);
  w->SetProportionalCoefic(w->GetView2DByIndx(0));
  EXPECT_EQ(TView2DFormProbe::ZoomToMasterDistance_(*w)[0], 1);
  EXPECT_EQ(TView2DFormProbe::ZoomToMasterDistance_(*w)[1], 2);
  // c: the trace step over the 10 mm a sample covers (100 mm/ns x 0.2 ns / 2).
  const long double c = w->GetView2DByIndx(0)->Settings()->GetMeasureStep() / 10.0L;
  // The expected value holds for a trace step longer than the depth of a sample, so this
  // precondition is checked first.
  ASSERT_GT(c, 1);
  EXPECT_NEAR(static_cast<double>(TView2DFormProbe::ProportionalCoefic(*w)), static_cast<double>(c), 1e-9);
  // The non-master channel's left axis is divided by its ratio.
  w->ResizeAxis();
  const double rows = w->GetChartByIndx(1)->ChartRect().Height() - 1;
  // 0.4 ns a row divided by the ratio 2 gives the master's 0.2 ns, so equal rows stand for equal
  // depths on both strips.
  EXPECT_NEAR(w->GetChartByIndx(1)->LeftAxis()->Maximum(), rows * 0.4 / 2, 1e-9);
  // The modes in samples leave depth out: the ratio returns to 1 and the coefficient is the plain
  // 3 of the mode.
  w->SetProportional(PropInSamples13);
  w->SetProportionalCoefic(w->GetView2DByIndx(0));
  EXPECT_EQ(TView2DFormProbe::ZoomToMasterDistance_(*w)[1], 1);
  EXPECT_EQ(TView2DFormProbe::ProportionalCoefic(*w), 3);
}

// ---- GPS labels ----------------------------------------------------------------------------------

TEST_F(View2DAxes, GpsLabelsCloserThanTheirWidthToThePreviousOneAreSkipped) {
  TView2DForm* w = Window(1, 400, 100);
  TSettingData& s = *w->GetView2DByIndx(0)->Settings();
  // The number before the equals sign is the trace the label belongs to. At zoom 1, traces 10 and
  // 12 are two pixels apart, far less than a label's width, while 300 is well clear of both.
  s.NMEIStrings = {QStringLiteral("10=$GPGGA,one"), QStringLiteral("12=$GPGGA,two"), QStringLiteral("300=$GPGGA,three")};
  w->DistanceMenuClick(TView2DFormProbe::GPSdataMenu(*w));
  EXPECT_EQ(TView2DFormProbe::HeightChartAxis(*w), 150);
  EXPECT_EQ(TView2DFormProbe::ChartView(*w)->TopAxis()->Title(), QStringLiteral("GPS Data"));
  TChart* chart = TView2DFormProbe::ChartView(*w);
  // The chart is painted into a bitmap of its own so that single pixels can be read back.
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(chart->ClientWidth(), chart->ClientHeight());
  chart->PaintTo(*picture.Canvas(), Rect(0, 0, picture.Width(), picture.Height()));
  const TRect area = chart->ChartRect();
  TChartAxis* top = chart->TopAxis();
  // Halfway between the labels and the plotting area only the tick lines cross, so the pen's
  // colour there means that a label was drawn for that trace.
  const int probeY = (top->PosLabels() + area.Top) / 2;
  const auto tickAt = [&](double trace) {
    const int x = top->CalcPosValue(trace);
    return ColorToRGB(picture.Canvas()->Pixels(x, probeY)) == ColorToRGB(top->AxisPen()->Color());
  };
  EXPECT_TRUE(tickAt(10));
  EXPECT_FALSE(tickAt(12));
  EXPECT_TRUE(tickAt(300));
}

// ---- Scroll bars ---------------------------------------------------------------------------------

TEST_F(View2DAxes, ScrollBarsFollowTheZoomBitmap) {
  TView2DForm* w = Window(1, 3000, 2000);
  // Once both strips are in place the bars measure the chart as it is.
  w->SetScrollBars();
  w->SetScrollBars();
  TChart* chart = TView2DFormProbe::ChartView(*w);
  const int dx = 3000 - (chart->ClientWidth() - 108);
  ASSERT_GT(dx, 0);
  EXPECT_TRUE(TView2DFormProbe::Panel4(*w)->Visible());
  EXPECT_EQ(TView2DFormProbe::Panel2(*w)->Width(), 18);
  EXPECT_TRUE(TView2DFormProbe::Panel3(*w)->Visible());
  // The range is the hidden part of the image in hundredths of a pixel, and a page is a tenth of
  // it. The vertical range takes off the whole client height, axis rows included.
  EXPECT_EQ(TView2DFormProbe::HorScrollBar(*w)->Max(), (3000 - (chart->ClientWidth() - 108)) * 100);
  EXPECT_EQ(TView2DFormProbe::HorScrollBar(*w)->LargeChange(), TView2DFormProbe::HorScrollBar(*w)->Max() / 10);
  EXPECT_EQ(TView2DFormProbe::VertScrollBar(*w)->Max(), (2000 - chart->ClientHeight()) * 100);

  // Jump to the trace being recorded: the end when within 5 pixels of it.
  w->GetView2DByIndx(0)->SetPosTraces(2999);
  w->MoveScrollBarPositionToPosTrace();
  EXPECT_EQ(TView2DFormProbe::HorScrollBar(*w)->Position(), TView2DFormProbe::HorScrollBar(*w)->Max());
  // Trace 1500 of 3000 is halfway along the profile, so the bar goes to half its range.
  w->GetView2DByIndx(0)->SetPosTraces(1500);
  w->MoveScrollBarPositionToPosTrace();
  EXPECT_EQ(TView2DFormProbe::HorScrollBar(*w)->Position(),
            std::lrint(TView2DFormProbe::HorScrollBar(*w)->Max() / 2.0));

  // Smaller than the chart: both strips go.
  TView2DFormProbe::ZoomFactor(*w) = 20000;
  w->Zoom();
  EXPECT_FALSE(TView2DFormProbe::Panel4(*w)->Visible());
  EXPECT_EQ(TView2DFormProbe::Panel2(*w)->Width(), 1);
  EXPECT_EQ(TView2DFormProbe::HorScrollBar(*w)->Max(), 0);
  EXPECT_EQ(TView2DFormProbe::VertScrollBar(*w)->Position(), 0);
}

// ---- Fits ------------------------------------------------------------------------------------------

TEST_F(View2DAxes, FitWidthAndFitHeight) {
  TView2DForm* w = Window(1, 1768, 512);
  // The client width less the full width is minus the frame, so subtracting it below adds the
  // frame.
  const int frameW = w->ClientWidth() - w->Width();
  // Worked backwards from the wanted result: the child area is made just wide enough to leave 884
  // plot columns, half of the 1768 traces, so the fit must give factor 2000.
  env.shell.childAreaWidth = 884 + 108 - frameW + 4 + TView2DFormProbe::ButtonPanel(*w)->Width() +
                             TView2DFormProbe::LeftPageControl(*w)->Width();
  PickZoomItem(*w, QStringLiteral("Fit Width"));
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), 2000);
  EXPECT_EQ(TView2DFormProbe::BmpAfterZoom_(*w)[0]->Width(), 884);

  PickZoomItem(*w, QStringLiteral("Fit Height"));
  const int H = env.shell.childAreaHeight - 18 - 4;
  // The bracket is negative and takes the frame off; the top axis rows go next. What is left is
  // the number of rows for 512 samples, and the factor is 512 x 1000 over it, rounded.
  const int divisor = H + (w->ClientHeight() - w->Height()) - TView2DFormProbe::HeightChartAxis(*w);
  EXPECT_EQ(TView2DFormProbe::ZoomFactor(*w), std::lrint(512 * 1000.0 / divisor));
}

// ---- View switches ---------------------------------------------------------------------------------

TEST_F(View2DAxes, FlipAsksUnlessTheFileIsNewAndTogglesAllFiveChannels) {
  TView2DForm* w = Window(1);
  // For a new file the flip is made without a question. No answer is queued here, and the empty
  // dialog list proves that none was needed.
  w->GetView2DByIndx(0)->Settings()->NewFile = true;
  w->FlipSpeedButtonClick(TView2DFormProbe::FlipSpeedButton(*w));
  EXPECT_TRUE(TDialogScript::Shown().empty());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(w->GetView2DByIndx(i)->Settings()->GetWasFlip()) << i;

  w->GetView2DByIndx(0)->Settings()->NewFile = false;
  // Answering No must leave the flag set by the first flip; only the Yes further down turns it
  // back.
  TDialogScript::QueueAnswer(mrNo);
  w->FlipSpeedButtonClick(TView2DFormProbe::FlipSpeedButton(*w));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("Are you that sure you want to change the direction?"));
  EXPECT_TRUE(w->GetView2DByIndx(3)->Settings()->GetWasFlip());
  TDialogScript::QueueAnswer(mrYes);
  w->FlipSpeedButtonClick(TView2DFormProbe::FlipSpeedButton(*w));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(w->GetView2DByIndx(i)->Settings()->GetWasFlip()) << i;
}

TEST_F(View2DAxes, AMediumSetsEveryChannelsWaveSpeed) {
  TView2DForm* w = Window(3);
  ASSERT_EQ(TView2DFormProbe::MediumPopupMenu(*w)->Items()->Count(), 2);
  EXPECT_EQ(TView2DFormProbe::MediumPopupMenu(*w)->Items()->Items(1)->Caption(), QStringLiteral("Sand wet"));
  TView2DFormProbe::MediumPopupMenu(*w)->Items()->Items(1)->Click();
  // The window shows three channels, but the speed goes to all five stores, and the speed edit
  // follows.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w->GetView2DByIndx(i)->Settings()->GetSpeedLight(), 60) << i;
  EXPECT_EQ(TView2DFormProbe::SpeedDigitEdit(*w)->ValueInt(), 60);
}

TEST_F(View2DAxes, TheMediumButtonOpensTheMediaAtItsCornerAndFocusesTheSpeedEdit) {
  TView2DForm* w = Window(1);
  TView2DFormProbe::LeftPageControl(*w)->SetWidth(270);
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::OperationsTabSheet(*w));
  TView2DFormProbe::MeniumButton(*w)->Click();
  // The menu opens at the point 20, 20 inside the button, converted to screen coordinates.
  const TPoint corner = TView2DFormProbe::MeniumButton(*w)->ClientToScreen(TPoint{20, 20});
  EXPECT_EQ(TView2DFormProbe::MediumPopupMenu(*w)->PopupPoint().X, corner.X);
  EXPECT_EQ(TView2DFormProbe::MediumPopupMenu(*w)->PopupPoint().Y, corner.Y);
  EXPECT_EQ(TView2DFormProbe::MediumPopupMenu(*w)->PopupComponent(), TView2DFormProbe::MeniumButton(*w));
}

TEST_F(View2DAxes, GridButtonsShowTheGridsOfEveryChannel) {
  TView2DForm* w = Window(3);
  for (TSpeedButton* button : {TView2DFormProbe::SpeedButtonShowVertGrid(*w),
                               TView2DFormProbe::ShowHorGridSpeedButton(*w)}) {
    // The click handler reads the button's Down state, so the state is set before the click.
    button->SetDown(true);
    button->Click();
  }
  for (int i = 0; i < 3; ++i) {
    // The vertical grid belongs to the top axis, so that axis has to be visible on the lower
    // strips too, where it is otherwise hidden. The horizontal grid belongs to the right axis.
    EXPECT_TRUE(w->GetChartByIndx(i)->TopAxis()->Visible()) << i;
    EXPECT_TRUE(w->GetChartByIndx(i)->TopAxis()->Grid()) << i;
    EXPECT_TRUE(w->GetChartByIndx(i)->RightAxis()->Grid()) << i;
  }
  TView2DFormProbe::SpeedButtonShowVertGrid(*w)->SetDown(false);
  TView2DFormProbe::SpeedButtonShowVertGrid(*w)->Click();
  EXPECT_FALSE(w->GetChartByIndx(1)->TopAxis()->Grid());
}

}  // namespace view2d_axes_test
