// The radargram window keeps its picture and its axes through every change of
// its layout and zoom: after each, what a shown channel's chart holds equals a
// fresh paint of the same state, and its axes are those ResizeAxis computes.

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "tests/radargram/radargram_env.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace view2d_layout_repaint_test {

// What a channel shows: its back image and its three axis ranges.
struct TShown {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  std::array<double, 6> axes{};
};

std::array<double, 6> AxesOf(TChart& chart) {
  return {chart.LeftAxis()->Minimum(),  chart.LeftAxis()->Maximum(), chart.RightAxis()->Minimum(),
          chart.RightAxis()->Maximum(), chart.TopAxis()->Minimum(),  chart.TopAxis()->Maximum()};
}

TShown ShownOf(TChart& chart) {
  TShown shown;
  TBitmap& back = *chart.BackImage();
  shown.width = back.Width();
  shown.height = back.Height();
  shown.pixels.resize(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height));
  for (int y = 0; y < shown.height; ++y)
    std::memcpy(shown.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(shown.width), back.ScanLine(y),
                static_cast<size_t>(shown.width) * sizeof(uint32_t));
  shown.axes = AxesOf(chart);
  return shown;
}

// The first pixel where two pictures differ, as text; empty when they agree.
std::string FirstDifference(const TShown& got, const TShown& fresh) {
  if (got.width != fresh.width || got.height != fresh.height) return "the back images differ in size";
  for (size_t i = 0; i < got.pixels.size(); ++i)
    if ((got.pixels[i] & 0xFFFFFFu) != (fresh.pixels[i] & 0xFFFFFFu))
      return "pixel (" + std::to_string(i % static_cast<size_t>(got.width)) + ", " +
             std::to_string(i / static_cast<size_t>(got.width)) + ") differs";
  return {};
}

// The channels the window shows: the one alone, or every visible one.
std::vector<int> ShownChannels(const TView2DForm& w) {
  std::vector<int> shown;
  for (int i = 0; i < TView2DFormProbe::CountChannalView(w); ++i)
    if (TView2DFormProbe::NumChartSizeToWindow(w) >= 0 ? i == TView2DFormProbe::NumChartSizeToWindow(w)
                                                       : TView2DFormProbe::arChannalVisible(w)[static_cast<size_t>(i)])
      shown.push_back(i);
  return shown;
}

uint32_t Rgb(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

// Checks each shown channel of w: the axes as ResizeAxis gives them, the
// picture as a fresh paint (zoom bitmaps rebuilt, axes resized, every channel
// painted) gives it, and that picture is not blank.
void ExpectPictureAndAxesKept(TView2DForm& w, const std::string& step) {
  SCOPED_TRACE(step);
  const std::vector<int> channels = ShownChannels(w);
  ASSERT_FALSE(channels.empty());
  std::vector<TShown> got;
  for (int i : channels) got.push_back(ShownOf(*w.GetChartByIndx(i)));

  w.ResizeAxis();
  for (size_t k = 0; k < channels.size(); ++k)
    EXPECT_EQ(got[k].axes, AxesOf(*w.GetChartByIndx(channels[k]))) << "channel " << channels[k] << ": stale axes";

  for (int i : channels) {
    w.GetChartByIndx(i)->ClearBackImage();
    w.MakeZoomBmp(i);
  }
  TView2DFormProbe::WasPaint(w) = false;
  w.PaintAllScreen();
  for (size_t k = 0; k < channels.size(); ++k) {
    const int i = channels[k];
    TChart& chart = *w.GetChartByIndx(i);
    const TShown fresh = ShownOf(chart);
    EXPECT_EQ(FirstDifference(got[k], fresh), "") << "channel " << i;
    // The probe: the data's first bright column where the picture starts, not
    // the chart's colour.
    const int x = static_cast<int>(TView2DFormProbe::HorScrollBar(w)->Position() / 100),
        y = static_cast<int>(TView2DFormProbe::VertScrollBar(w)->Position() / 100);
    const uint32_t probe = got[k].pixels[static_cast<size_t>(5 * got[k].width + 5)] & 0xFFFFFFu;
    EXPECT_NE(probe, Rgb(chart.Color())) << "channel " << i << " is blank";
    EXPECT_EQ(probe, TView2DFormProbe::BmpAfterZoom_(w)[static_cast<size_t>(i)]->Pixel(x + 5, y + 5) & 0xFFFFFFu)
        << "channel " << i;
  }
}

class View2DLayoutRepaint : public ::testing::Test {
protected:
  // Two channels of 300 traces x 200 samples in bands of 10 traces, painted.
  TView2DForm* PaintedWindow() {
    TView2DForm* w = env.Create(2);
    for (int c = 0; c < 2; ++c) {
      T2Dview& store = *w->GetView2DByIndx(c);
      store.Settings()->SetAdvanceStacking(false);
      store.Settings()->SetStacking(1);
      FillRawSums(store, 300, 200, [c](int t, int s) { return ((t / 10 + s / 25 + c) % 2) ? 1000 : -1000; });
    }
    w->Paint2D(0);
    w->ResizeAxis();
    w->SetScrollBars();
    TView2DFormProbe::WasPaint(*w) = false;
    w->PaintAllScreen();
    return w;
  }

  TRadargramEnv env;
};

struct TLayoutStep {
  const char* name;
  std::function<void(TView2DForm&, FakeRadargramShell&)> run;
};

TEST_F(View2DLayoutRepaint, EveryLayoutChangeKeepsThePictureAndFitsTheAxes) {
  const auto doubleClick = [](int channel) {
    return [channel](TView2DForm& w, FakeRadargramShell&) {
      w.ChartViewDblClick(TView2DFormProbe::Chart_(w)[static_cast<size_t>(channel)]);
    };
  };
  const auto columns = [](bool two) {
    return [two](TView2DForm& w, FakeRadargramShell&) {
      TView2DFormProbe::View2ColSpeedButton(w)->SetDown(two);
      w.View2ColSpeedButtonClick(TView2DFormProbe::View2ColSpeedButton(w));
    };
  };
  const std::vector<std::vector<TLayoutStep>> cases = {
      {{"pages opened",
        [](TView2DForm& w, FakeRadargramShell&) { w.ButtonPanelClick(TView2DFormProbe::ButtonPanel(w)); }},
       {"pages closed",
        [](TView2DForm& w, FakeRadargramShell&) { w.ButtonPanelClick(TView2DFormProbe::ButtonPanel(w)); }}},
      {{"window resized",
        [](TView2DForm& w, FakeRadargramShell& shell) {
          shell.childAreaWidth = 760;
          shell.childAreaHeight = 560;
          w.FormResize(&w);
        }}},
      {{"pages opened",
        [](TView2DForm& w, FakeRadargramShell&) { w.ButtonPanelClick(TView2DFormProbe::ButtonPanel(w)); }},
       {"GPS page",
        [](TView2DForm& w, FakeRadargramShell&) {
          TView2DFormProbe::LeftPageControl(w)->SetActivePage(TView2DFormProbe::GPSTabSheet(w));
        }},
       {"first page",
        [](TView2DForm& w, FakeRadargramShell&) { TView2DFormProbe::LeftPageControl(w)->SetActivePageIndex(0); }}},
      {{"channel 1 alone", doubleClick(1)}, {"both again", doubleClick(1)}},
      {{"two columns", columns(true)}, {"one column", columns(false)}},
      {{"channel 1 hidden",
        [](TView2DForm& w, FakeRadargramShell&) {
          TView2DFormProbe::arChannalVisible(w)[1] = false;
          w.ReCreateViewInterface();
        }},
       {"channel 1 shown again",
        [](TView2DForm& w, FakeRadargramShell&) {
          TView2DFormProbe::arChannalVisible(w)[1] = true;
          w.ReCreateViewInterface();
        }}},
  };
  for (const std::vector<TLayoutStep>& steps : cases) {
    TView2DForm* w = PaintedWindow();
    for (const TLayoutStep& step : steps) {
      const int before = TView2DFormProbe::Chart_(*w)[1]->Height();
      step.run(*w, env.shell);
      ExpectPictureAndAxesKept(*w, step.name);
      if (std::string(step.name) == "channel 1 alone") {
        EXPECT_GT(TView2DFormProbe::Chart_(*w)[1]->Height(), before + 100) << "the channel alone takes the column";
      }
    }
    w->Free();
  }
}

TEST_F(View2DLayoutRepaint, ZoomingInAndOutKeepsThePicture) {
  TView2DForm* w = PaintedWindow();
  const std::vector<TLayoutStep> steps = {
      {"zoom out button", [](TView2DForm& v, FakeRadargramShell&) { TView2DFormProbe::ZoomOutBitBtn(v)->Click(); }},
      {"zoom out key", [](TView2DForm& v, FakeRadargramShell&) { v.Zooming(false); }},
      {"wheel backward",
       [](TView2DForm& v, FakeRadargramShell&) {
         SendMessage(v.Handle(), WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
       }},
      {"zoom in button", [](TView2DForm& v, FakeRadargramShell&) { TView2DFormProbe::BitBtn1(v)->Click(); }},
      {"zoom in twice more",
       [](TView2DForm& v, FakeRadargramShell&) {
         v.Zooming(true);
         v.Zooming(true);
       }},
      {"zoom list 50",
       [](TView2DForm& v, FakeRadargramShell&) {
         TView2DFormProbe::ZoomComboBox(v)->SetText(QStringLiteral("50"));
         WORD key = VK_RETURN;
         v.ZoomComboBoxKeyDown(TView2DFormProbe::ZoomComboBox(v), key, {});
       }},
  };
  int previous = TView2DFormProbe::ZoomFactor(*w);
  for (const TLayoutStep& step : steps) {
    step.run(*w, env.shell);
    EXPECT_NE(TView2DFormProbe::ZoomFactor(*w), previous) << step.name;
    previous = TView2DFormProbe::ZoomFactor(*w);
    ExpectPictureAndAxesKept(*w, step.name);
  }
}

// Where the screen first differs from a fresh paint of the window; empty when
// they agree.
std::string FirstDifferentPixel(const TShownPixels& screen, const TShownPixels& fresh) {
  if (screen.Width != fresh.Width || screen.Height != fresh.Height) return "the pictures differ in size";
  for (qsizetype i = 0; i + 3 < screen.Pixels.size(); i += 4)
    if (std::memcmp(screen.Pixels.constData() + i, fresh.Pixels.constData() + i, 4) != 0)
      return "pixel (" + std::to_string(i / 4 % screen.Width) + ", " + std::to_string(i / 4 / screen.Width) + ")";
  return {};
}

// Where the screen, once the pending paints are done, still differs from a
// fresh paint of the frame: a stale part that no paint will come for.
std::string FirstStalePixel(TForm& frame) {
  std::string difference;
  ProcessMessagesUntil([&] {
    difference = FirstDifferentPixel(ScreenPixels(frame), ShownPixels(frame));
    return difference.empty();
  });
  return difference;
}

// A window dragged smaller over another leaves what it uncovered to the window
// behind and to the background: the screen holds what a fresh paint gives, with
// no copies of its old title bar, scroll bars or strips. Maximised, it fills the
// child area to the status bar.
TEST_F(View2DLayoutRepaint, ResizingAWindowRepaintsWhatItUncoveredAndAMaximisedOneFillsTheChildArea) {
  env.frame->SetBounds(0, 0, 1200, 850);
  TView2DForm* behind = PaintedWindow();
  behind->SetWindowState(wsNormal);
  behind->SetBounds(0, 0, 700, 450);
  TView2DForm* front = PaintedWindow();
  front->SetWindowState(wsNormal);
  front->SetBounds(120, 40, 600, 660);
  Application->ProcessMessages();
  ASSERT_EQ(FirstStalePixel(*env.frame), "") << "before the drag";

  UserFrameDrag(*front, SC_SIZE, -150, -180);
  Application->ProcessMessages();
  ASSERT_EQ(front->Width(), 450) << "the drag resized the window";
  ASSERT_EQ(front->Height(), 480);
  EXPECT_EQ(FirstStalePixel(*env.frame), "");
  UserFrameDrag(*front, SC_SIZE, 200, 100);
  Application->ProcessMessages();
  EXPECT_EQ(FirstStalePixel(*env.frame), "") << "and larger again";

  env.shell.childAreaWidth = env.frame->MDIClientWidth();
  env.shell.childAreaHeight = env.frame->MDIClientHeight();
  front->SetWindowState(wsMaximized);
  front->FormResize(front);
  Application->ProcessMessages();
  EXPECT_EQ(front->Width(), env.frame->MDIClientWidth());
  EXPECT_EQ(front->Height(), env.frame->MDIClientHeight()) << "no strip above the status bar";
  EXPECT_EQ(FirstStalePixel(*env.frame), "");
  front->Free();
  behind->Free();
}

}  // namespace view2d_layout_repaint_test
