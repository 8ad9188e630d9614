// Chart series clicks: a press on a line's segment, an arrow's shaft or a
// point names the series and the point, the last drawn series first; a double
// click names the point of the press before it.

#include "platform/ui/application.h"
#include "platform/ui/chart.h"
#include "platform/ui/forms.h"
#include "tests/platform/ui_input.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_chart_click_test {
namespace {

class UiChartClick : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 400);
    chart = new TChart(form);
    chart->SetParent(form);
    chart->SetBounds(0, 0, 400, 400);
    for (TAxisKind k : {akLeft, akBottom}) chart->Axis(k)->SetMinMax(0, 100);
    line = new TLineSeries(form);
    line->AddXY(10, 10);
    line->AddXY(50, 10);
    line->AddXY(50, 60);
    line->SetParentChart(chart);
    arrows = new TArrowSeries(form);
    arrows->AddArrow(20, 80, 40, 80);
    arrows->AddArrow(30, 0, 30, 100);  // crosses the line's first segment
    arrows->SetParentChart(chart);
    chart->OnClickSeries = [this](TChart*, TChartSeries* s, int i, TMouseButton, TShiftState, int, int) {
      events.push_back(std::string(s == line ? "line " : "arrows ") + std::to_string(i));
    };
    chart->OnDblClickSeries = [this](TChart*, TChartSeries* s, int i, TMouseButton, TShiftState, int, int) {
      events.push_back(std::string(s == line ? "double line " : "double arrows ") + std::to_string(i));
    };
    chart->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("down"); };
    line->OnClick = [this](TObject*) { events.push_back("line's own"); };
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override { form->Free(); }
  QPoint At(double x, double y) {
    return {chart->BottomAxis()->CalcPosValue(x), chart->LeftAxis()->CalcPosValue(y)};
  }
  std::vector<std::string> ClickAt(QPoint p) {
    events.clear();
    ui_input::Click(chart->Widget(), p);
    return events;
  }

  TForm* form = nullptr;
  TChart* chart = nullptr;
  TLineSeries* line = nullptr;
  TArrowSeries* arrows = nullptr;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(UiChartClick, APressNamesTheSeriesAndThePointItHits) {
  struct Case {
    const char* what;
    QPoint at;
    Events expected;
  };
  const QPoint mid = At(40, 10);
  const Case cases[] = {
      {"a line's first segment", mid, {"line's own", "line 0", "down"}},
      {"3 pixels off it", mid + QPoint(0, 3), {"line's own", "line 0", "down"}},
      {"4 pixels off it", mid + QPoint(0, 4), {"down"}},
      {"its second segment", At(50, 40), {"line's own", "line 1", "down"}},
      {"an arrow's shaft", At(25, 80), {"arrows 0", "down"}},
      {"nothing", At(80, 40), {"down"}},
      // Where the second arrow crosses the line the arrows, drawn last, win.
      {"a crossing", At(30, 10), {"arrows 1", "down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClickAt(c.at), c.expected);
  }
  arrows->SetActive(false);
  EXPECT_EQ(ClickAt(At(30, 10)), (Events{"line's own", "line 0", "down"}));
}

TEST_F(UiChartClick, ADoubleClickNamesThePointOfItsPress) {
  const QPoint p = At(50, 30);
  ui_input::Click(chart->Widget(), p);
  events.clear();
  ui_input::Mouse(chart->Widget(), QEvent::MouseButtonDblClick, p);
  ui_input::Mouse(chart->Widget(), QEvent::MouseButtonRelease, p);
  // The double click comes with a second press, as the system gives it.
  EXPECT_EQ(events, (Events{"double line 1", "line's own", "line 1", "down"}));
}

// A drag with the right button pans the axes the chart allows by the values
// the pointer passed over, keeping their scale. A left drag,
// a drag from outside the plotting area and a chart that allows no panning
// move nothing; the moves and the release still reach the chart's events.
TEST_F(UiChartClick, ARightDragPansTheAllowedAxesWithThePointer) {
  struct Case {
    const char* what;
    TPanningMode mode;
    TMouseButton button;
    bool fromLabels;  // pressed left of the plotting area
    bool horizontal, vertical;  // what moves
  };
  const Case cases[] = {
      {"both", pmBoth, mbRight, false, true, true},
      {"horizontal only", pmHorizontal, mbRight, false, true, false},
      {"vertical only", pmVertical, mbRight, false, false, true},
      {"no panning", pmNone, mbRight, false, false, false},
      {"a left drag", pmBoth, mbLeft, false, false, false},
      {"from the labels", pmBoth, mbRight, true, false, false},
  };
  // Label bands of a fixed size: the plotting area keeps its width whatever
  // the labels read.
  chart->LeftAxis()->SetLabelsSize(50);
  chart->BottomAxis()->SetLabelsSize(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (TAxisKind k : {akLeft, akBottom}) chart->Axis(k)->SetMinMax(0, 100);
    chart->SetAllowPanning(c.mode);
    int scrolls = 0, ups = 0, moves = 0;
    chart->OnScroll = [&](TObject* sender) {
      EXPECT_EQ(sender, chart);
      ++scrolls;
    };
    chart->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    chart->OnMouseMove = [&](TObject*, TShiftState, int, int) { ++moves; };
    const TRect plot = chart->ChartRect();
    // Values per pixel along each axis, from the plotting area's size.
    const double perX = 100.0 / (chart->BottomAxis()->IEndPos() - chart->BottomAxis()->IStartPos());
    const double perY = 100.0 / (chart->LeftAxis()->IEndPos() - chart->LeftAxis()->IStartPos());
    const QPoint from = c.fromLabels ? QPoint(plot.Left - 10, At(50, 50).y()) : At(50, 50);
    const TShiftState held = c.button == mbRight ? TShiftState{ssRight} : TShiftState{ssLeft};
    SendMouseShift(*chart, maPress, c.button, {}, from.x(), from.y());
    SendMouseShift(*chart, maMove, c.button, held, from.x() + 20, from.y() - 10);
    SendMouseShift(*chart, maMove, c.button, held, from.x() + 40, from.y() - 20);
    SendMouseShift(*chart, maRelease, c.button, {}, from.x() + 40, from.y() - 20);
    EXPECT_FALSE(chart->Panning());
    // Dragged right and up: the view shows what lay to the left and below,
    // by as much as the pointer passed over, and keeps its scale.
    const double dx = c.horizontal ? 40 * perX : 0, dy = c.vertical ? 20 * perY : 0;
    EXPECT_NEAR(chart->BottomAxis()->Minimum(), -dx, perX);
    EXPECT_NEAR(chart->BottomAxis()->Maximum() - chart->BottomAxis()->Minimum(), 100, 1e-9);
    EXPECT_NEAR(chart->LeftAxis()->Minimum(), -dy, perY);
    EXPECT_NEAR(chart->LeftAxis()->Maximum() - chart->LeftAxis()->Minimum(), 100, 1e-9);
    EXPECT_EQ(scrolls, c.horizontal || c.vertical ? 2 : 0);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(ups, 1);
  }
}

}  // namespace
}  // namespace ui_chart_click_test
