// What a chart paints under its grids through OnBeforeDrawGrids, and a long
// fast-line track drawn as polylines that skip points adding no pixel.

#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/forms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ui_chart_layers_test {

class UiChartLayers : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    chart = new TChart(form);
    chart->SetParent(form);
    chart->SetBounds(0, 0, 320, 240);
    chart->LeftAxis()->SetMinMax(0, 100);
    chart->BottomAxis()->SetMinMax(0, 100);
  }
  void TearDown() override { form->Free(); }
  void Paint(TBitmap& bitmap) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(320, 240);
    chart->PaintTo(*bitmap.Canvas(), Rect(0, 0, 320, 240));
  }
  // Pixels of colour in the plotting area.
  int Count(TBitmap& bitmap, TColor colour) {
    const TRect r = chart->ChartRect();
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (bitmap.Canvas()->Pixels(x, y) == colour) ++n;
    return n;
  }

  TForm* form = nullptr;
  TChart* chart = nullptr;
};

TEST_F(UiChartLayers, BeforeDrawGridsPaintsOverTheBackgroundAndUnderGridsAndSeries) {
  std::vector<std::string> order;
  chart->OnBeforeDrawChart = [&](TObject*) { order.push_back("chart"); };
  chart->OnBeforeDrawGrids = [&](TObject*) {
    order.push_back("grids");
    TCanvas* c = chart->DrawCanvas();
    c->Brush()->SetColor(clRed);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(Rect(0, 0, 320, 240));
  };
  chart->OnBeforeDrawAxes = [&](TObject*) { order.push_back("axes"); };
  auto* line = new TLineSeries(form);
  line->SetSeriesColor(clBlue);
  line->AddXY(0, 50);
  line->AddXY(100, 50);
  line->SetParentChart(chart);
  line->OnBeforeDrawValues = [&](TObject*) { order.push_back("series"); };
  TBitmap bitmap;
  Paint(bitmap);
  EXPECT_EQ(order, (std::vector<std::string>{"chart", "grids", "axes", "series"}));
  const TRect r = chart->ChartRect();
  EXPECT_GT(Count(bitmap, clRed), r.Width() * r.Height() / 2) << "the back colour lies under it";
  EXPECT_GT(Count(bitmap, clSilver), 20) << "grid dots over it";
  EXPECT_GT(Count(bitmap, clBlue), r.Width() / 2) << "the series over it";
}

TEST_F(UiChartLayers, LongFastLineDrawsTheSamePixelsAsItsDistinctPoints) {
  for (TAxisKind kind : {akLeft, akTop, akRight, akBottom}) chart->Axis(kind)->SetGrid(false);
  // A spiral of 60000 points, most of which share a pixel with their neighbour,
  // partly outside the plotting area (clipped, and entering again).
  auto* track = new TFastLineSeries(form);
  track->BeginUpdate();
  for (int i = 0; i < 60000; ++i) {
    const double a = i * 0.0005, radius = 10 + i * 0.001;
    track->AddXY(50 + radius * std::cos(a), 50 + radius * std::sin(a));
  }
  track->EndUpdate();
  track->SetSeriesColor(clBlack);
  track->SetParentChart(chart);
  TBitmap whole;
  Paint(whole);
  ASSERT_GT(Count(whole, clBlack), 200);

  // The same track with only the points that reach a new pixel, drawn as
  // single segments by a plain line series.
  auto* reference = new TLineSeries(form);
  reference->SetSeriesColor(clBlack);
  int lastX = track->CalcXPos(0), lastY = track->CalcYPos(0);
  reference->AddXY(track->XValue(0), track->YValue(0));
  for (int i = 1; i < track->Count(); ++i) {
    const int x = track->CalcXPos(i), y = track->CalcYPos(i);
    if ((x == lastX && y == lastY) && i != track->Count() - 1) continue;
    reference->AddXY(track->XValue(i), track->YValue(i));
    lastX = x;
    lastY = y;
  }
  ASSERT_LT(reference->Count(), track->Count() / 10) << "most points add no pixel";
  track->SetParentChart(nullptr);
  reference->SetParentChart(chart);
  TBitmap distinct;
  Paint(distinct);
  const TRect r = chart->ChartRect();
  // Joined segments and single segments may set a corner pixel differently:
  // every line pixel of one lies within a pixel of a line pixel of the other.
  const auto strays = [&](TBitmap& a, TBitmap& b) {
    int n = 0;
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (int x = r.Left + 1; x < r.Right - 1; ++x) {
        if (a.Canvas()->Pixels(x, y) != clBlack) continue;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) near = b.Canvas()->Pixels(x + dx, y + dy) == clBlack;
        if (!near) ++n;
      }
    return n;
  };
  EXPECT_EQ(strays(whole, distinct), 0);
  EXPECT_EQ(strays(distinct, whole), 0);
  // Nothing is drawn outside the plotting area.
  EXPECT_EQ(whole.Canvas()->Pixels(r.Left - 3, r.Top + 3), distinct.Canvas()->Pixels(r.Left - 3, r.Top + 3));
}

}  // namespace ui_chart_layers_test
