// TProjectForm: the distance and trace rulers above the strips. Their plotting
// area stands exactly over the strip box's visible columns, so the value a
// ruler shows above a column is the distance the strip pictures and the mouse
// tools give that column.

#include "plan/project_form.h"

#include "platform/ui/chart.h"
#include "platform/ui/scroll_box.h"

#include <algorithm>

void TProjectForm::AlignTopRulers() {
  const TPoint boxOrigin = ProfileScrollBox->ClientToScreen(TPoint{0, 0});
  for (TChart* ruler : {FTopChart, FTopChartTraces}) {
    ruler->SetMargin(0);
    // A ruler reads on its top axis alone.
    ruler->TopAxis()->SetVisible(true);
    ruler->BottomAxis()->SetVisible(false);
    // The side axes draw nothing; their label bands are what pads the
    // plotting area in from the ruler's edges to the strip box's.
    for (TChartAxis* side : {ruler->LeftAxis(), ruler->RightAxis()}) {
      side->SetVisible(true);
      side->SetLabels(true);
      side->SetAutomaticLabels(false);
      side->SetGrid(false);
      side->AxisPen()->SetStyle(psClear);
    }
    const int left = boxOrigin.X - ruler->ClientToScreen(TPoint{0, 0}).X;
    const int right = left + ProfileScrollBox->ClientWidth();
    // A band grows the padding pixel for pixel; it can not be less than one.
    const TRect plot = ruler->ChartRect();
    TChartAxis* leftAxis = ruler->LeftAxis();
    TChartAxis* rightAxis = ruler->RightAxis();
    leftAxis->SetLabelsSize(std::max(1, leftAxis->LabelsSize() + left - plot.Left));
    rightAxis->SetLabelsSize(std::max(1, rightAxis->LabelsSize() + plot.Right - right));
  }
}
