// The X/Y readout at the right end of the main window's tool bar, as the user
// sees it: each number of the cursor's position with its unit beside it, the
// whole box below the menu bar, and never over the tool bar's buttons, also in
// a narrow main window.

#include "acquisition/main_form.h"
#include "acquisition/main_info_panel.h"
#include "acquisition/main_tool_bar.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace readout_test {

// A control's rectangle on the screen.
TRect OnScreen(const TControl& control) {
  const TPoint at = control.ClientToScreen(TPoint{0, 0});
  return Rect(at.X, at.Y, at.X + control.Width(), at.Y + control.Height());
}

bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top &&
         inner.Bottom <= outer.Bottom;
}

class CursorReadout : public TMainWindowTest {
protected:
  // A profile opened through File > Open, drawn in its window.
  TView2DForm* OpenProfile(const QString& name = QStringLiteral("readout.dezo")) {
    const QString path = data + name;
    {
      T2Dview store(nullptr);
      std::vector<int32_t> samples(static_cast<size_t>(store.Settings()->GetLongTrace()), 5);
      for (int i = 0; i < 300; ++i) store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
      store.PackTraces();
      EXPECT_TRUE(store.WriteToFile(path));
    }
    TDialogScript::QueueFiles({{}, std::vector<QString>{path}});
    TMainWindowProbe::OpenMenuItem()->Click();
    return MainWindow->ActiveRadargramWindow();
  }
  TInfoPanel& Info() { return *TMainWindowProbe::InfoPanel(); }
  struct TNumber {
    const char* name;
    TLabel* number;
    TLabel* unit;
    QString unitText;
  };
  std::vector<TNumber> Numbers() {
    TInfoPanel& i = Info();
    return {{"X in metres", i.LabelX_mLarge, i.UnitX_mLarge, QStringLiteral("m")},
            {"X in traces", i.LabelX_trLarge, i.UnitX_trLarge, QStringLiteral("trace")},
            {"Y in metres", i.LabelY_mLarge, i.UnitY_mLarge, QStringLiteral("m")},
            {"Y in ns", i.LabelY_nsLarge, i.UnitY_nsLarge, QStringLiteral("ns")}};
  }
};

TEST_F(CursorReadout, EachNumberUnderTheCursorShowsItsUnitBesideIt) {
  TView2DForm* window = OpenProfile();
  ASSERT_NE(window, nullptr);
  // The profile places its traces by the wheel: a distance too.
  window->GetView2DByIndx(0)->Settings()->SetTopoType(ttWheel);
  TChart& chart = *TView2DFormProbe::ChartView(*window);
  const TRect plot = chart.ChartRect();
  SendMouse(chart, maMove, mbLeft, false, false, (plot.Left + plot.Right) / 2, (plot.Top + plot.Bottom) / 2);
  const TRect box = OnScreen(*Info().InfoGroupBoxLarge);
  for (const TNumber& n : Numbers()) {
    SCOPED_TRACE(n.name);
    ASSERT_FALSE(n.number->Text().trimmed().isEmpty()) << "no number under the cursor";
    EXPECT_TRUE(n.unit->Visible());
    EXPECT_EQ(n.unit->Text(), n.unitText);
    const TRect number = OnScreen(*n.number), unit = OnScreen(*n.unit);
    EXPECT_GE(unit.Left, number.Right) << "the unit covers its number";
    EXPECT_EQ(unit.Bottom, number.Bottom) << "on the number's line";
    EXPECT_TRUE(Inside(number, box) && Inside(unit, box)) << "cut by the box";
  }
  // Outside the plot the numbers are blank, and so are their units.
  SendMouse(chart, maMove, mbLeft, false, false, 1, 1);
  for (const TNumber& n : Numbers()) {
    SCOPED_TRACE(n.name);
    EXPECT_TRUE(n.number->Text().trimmed().isEmpty());
    EXPECT_FALSE(n.unit->Visible());
  }
}

TEST_F(CursorReadout, TheBoxLiesBelowTheMenuBarAndBesideTheButtonsInAnyWidth) {
  MainWindow->Show();
  ASSERT_NE(OpenProfile(), nullptr);
  const TMainToolBar& bar = *TMainWindowProbe::ToolBar();
  // Wide, then as narrow as the window goes (it keeps a minimum width, at
  // which the buttons leave less room than the box needs).
  bool squeezed = false;
  for (const int width : {1400, 1000, 400}) {
    SCOPED_TRACE(width);
    MainWindow->SetBounds(0, 0, width, 600);
    Application->ProcessMessages();
    TGroupBox& large = *Info().InfoGroupBoxLarge;
    ASSERT_TRUE(large.Visible());
    const TRect box = OnScreen(large);
    const TRect strip = OnScreen(*bar.Bar);
    // Its first row and its caption are below the menu bar: in the tool bar's strip.
    EXPECT_GE(box.Top, strip.Top - 2);
    EXPECT_GE(OnScreen(*Info().LabelX_mLarge).Top, strip.Top);
    int buttonsEnd = strip.Left;
    for (int i = 0; i < bar.Bar->ControlCount(); ++i) {
      auto* button = dynamic_cast<TToolButton*>(bar.Bar->Controls(i));
      if (!button || !button->Visible()) continue;
      EXPECT_FALSE(Overlap(OnScreen(*button), box)) << button->Hint().toStdString() << " is covered";
      buttonsEnd = std::max(buttonsEnd, OnScreen(*button).Right);
    }
    // Room enough: at the right edge of the window.
    if (strip.Right - buttonsEnd >= large.Width()) {
      EXPECT_EQ(box.Right, strip.Right);
    } else {
      squeezed = true;
    }
  }
  EXPECT_TRUE(squeezed) << "no width left the box too little room";
}

// Long numbers (a trace far into a long profile) push the columns apart: no
// number touches the unit of the column on its left, and the box holds them all.
TEST_F(CursorReadout, EveryNumberAndUnitStandApartWhateverTheirLength) {
  MainWindow->Show();
  MainWindow->SetBounds(0, 0, 1400, 700);
  ASSERT_NE(OpenProfile(), nullptr);
  Application->ProcessMessages();
  const TRect box = OnScreen(*Info().InfoGroupBoxLarge);
  for (const auto& [ns, m, trace, distance] :
       {std::array<QString, 4>{"69.59", "3.48", "1829", "57.56"},
        std::array<QString, 4>{"-1069.59", "-53.48", "499829", "-15057.56"}}) {
    SCOPED_TRACE(trace.toStdString());
    MainWindow->DispInfo(ns, m, trace, distance);
    const TInfoPanel& i = Info();
    // Left to right on each row: X, its unit, Y, its unit, the cursor column.
    for (const auto& row : {std::array<TControl*, 5>{i.LabelX_mLarge, i.UnitX_mLarge, i.LabelY_mLarge, i.UnitY_mLarge,
                                                     i.LabelcmCursor_mLarge},
                            std::array<TControl*, 5>{i.LabelX_trLarge, i.UnitX_trLarge, i.LabelY_nsLarge,
                                                     i.UnitY_nsLarge, i.Label_m_tr}}) {
      for (size_t k = 0; k + 1 < row.size(); ++k)
        EXPECT_GT(OnScreen(*row[k + 1]).Left, OnScreen(*row[k]).Right) << "field " << k << " touches the next";
      const TRect shown = OnScreen(*Info().InfoGroupBoxLarge);
      for (TControl* field : row) EXPECT_TRUE(Inside(OnScreen(*field), shown)) << "cut by the box";
    }
    EXPECT_GT(OnScreen(*i.TopoDeviceImage).Left, OnScreen(*i.LabelcmCursor_mLarge).Right);
  }
  EXPECT_EQ(OnScreen(*Info().InfoGroupBoxLarge).Right, box.Right) << "still at the right edge";
}

// The numbers are the active window's: another window brought to the front
// blanks them until the mouse moves over it.
TEST_F(CursorReadout, TheNumbersFollowTheActiveWindow) {
  TView2DForm* first = OpenProfile(QStringLiteral("first.dezo"));
  ASSERT_NE(first, nullptr);
  TView2DForm* second = OpenProfile(QStringLiteral("second.dezo"));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  const auto moveOver = [](TView2DForm& window) {
    TChart& chart = *TView2DFormProbe::ChartView(window);
    const TRect plot = chart.ChartRect();
    SendMouse(chart, maMove, mbLeft, false, false, (plot.Left + plot.Right) / 2, (plot.Top + plot.Bottom) / 2);
  };
  // Through the Window menu, as the user brings a window to the front.
  const auto activate = [](const TView2DForm& target) {
    for (TMenuItem* item : TMainWindowProbe::WindowListItems())
      if (item->Caption() == target.Caption()) return item->Click();
    ADD_FAILURE() << "no Window menu item for " << target.Caption().toStdString();
  };
  activate(*first);
  ASSERT_EQ(MainWindow->ActiveMDIChild(), first);
  moveOver(*first);
  for (const TNumber& n : Numbers()) ASSERT_FALSE(n.number->Text().trimmed().isEmpty()) << n.name;

  activate(*second);
  ASSERT_EQ(MainWindow->ActiveMDIChild(), second);
  for (const TNumber& n : Numbers()) {
    EXPECT_TRUE(n.number->Text().trimmed().isEmpty()) << n.name << " still shows the other window's";
    EXPECT_FALSE(n.unit->Visible()) << n.name;
  }
  moveOver(*second);
  for (const TNumber& n : Numbers()) EXPECT_FALSE(n.number->Text().trimmed().isEmpty()) << n.name;
}

}  // namespace readout_test
