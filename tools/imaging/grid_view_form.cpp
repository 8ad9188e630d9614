/*
 * Extends the shared reconstruction dialog with four number edits and shows the grid tool's
 * results on its chart. Values travel both ways: DisplayToolParam fills the edits from the tool,
 * and TakeEdits writes them back, either on request or from the edits' change handlers while the
 * form is visible. Drawing only reads what the tool has left behind, such as its image, grid
 * counts and arrival plot. The methods that reach the tool through GridViewTool need one attached;
 * those that may be called without one test Tool first.
 */
#include "tools/imaging/grid_view_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "tools/imaging/grid_view_tool.h"

#include <algorithm>
#include <cmath>

RESOURCESTRING(SGridViewFormCaption, "Grid View");
RESOURCESTRING(SGridViewStepRecept, "Step Trns/Reciv : -/+ ");
RESOURCESTRING(SGridViewXStep, "X step interpolyacia");
RESOURCESTRING(SGridViewYStep, "Y step interpolyacia");
RESOURCESTRING(SGridViewKontrast, "Kontrast");
RESOURCESTRING(SGridViewRowsAxis, "Y discret interpolation");
RESOURCESTRING(SGridViewColumnsAxis, "X discret interpolation");
RESOURCESTRING(SGridViewTimeAxis, "Time");

namespace grid_view_form {
// The overlay spans the channel's traces in this many steps.
constexpr double kOverlaySteps = 200;
}  // namespace grid_view_form

TGridViewForm::TGridViewForm(TComponent* AOwner)
    : TReconstructionForm(AOwner, [] {
        // The base constructor takes the layout as an argument, so it is built by a lambda that
        // runs before any member of this class exists.
        TReconstructionLayout layout;
        layout.Caption = LoadResString(SGridViewFormCaption);
        layout.StartSpacing = true;
        // The reserved rows must match the edits placed below: one at DistanceRowsTop and three
        // from IterationRowsTop on. A further edit needs its row counted here too.
        layout.RowsAfterDistance = 1;
        layout.RowsAfterIteration = 3;
        return layout;
      }()) {
  // The caption is left empty because the label is added separately, which allows its font to be
  // coloured.
  StepReceptDigitEdit = AddDigitEdit(DistanceRowsTop, QString(), -10, 10, 0.01L, true, true);
  AddPanelLabel(LabelLeft, DistanceRowsTop + 4, EditLeft - 12, LoadResString(SGridViewStepRecept))
      ->Font()
      ->SetColor(clBlue);
  // The starting values are set before the change handlers are attached, so they cannot reach a
  // tool.
  StepReceptDigitEdit->SetValueReal(0);
  XstepDigitEdit = AddDigitEdit(IterationRowsTop, LoadResString(SGridViewXStep), 0.001L, 100, 0.001L, true, false);
  XstepDigitEdit->SetValueReal(1);
  YStepDigitEdit =
      AddDigitEdit(IterationRowsTop + RowHeight, LoadResString(SGridViewYStep), 0.001L, 10, 0.001L, true, false);
  YStepDigitEdit->SetValueReal(1);
  KontrastDigitEdit =
      AddDigitEdit(IterationRowsTop + 2 * RowHeight, LoadResString(SGridViewKontrast), 0.5L, 10, 0.1L, true, false);
  KontrastDigitEdit->SetValueReal(1);
  // Taken at once; the picture shows the last run's image until the next one.
  for (TDigitEdit* e : {StepReceptDigitEdit, XstepDigitEdit, YStepDigitEdit, KontrastDigitEdit})
    e->OnChange = [this](TObject*) {
      // Changes made before a tool is attached or while the form is not visible stay in the edits.
      if (Tool && Vsbl) TakeEdits();
    };
  for (TDigitEdit* e : {StepReceptDigitEdit, XstepDigitEdit, YStepDigitEdit}) KeepEnterIn(e);
}

// The cast is unchecked: Tool must be non-null and must be a TGridViewTool.
TGridViewTool& TGridViewForm::GridViewTool() const { return static_cast<TGridViewTool&>(*Tool); }

void TGridViewForm::DisplayToolParam() {
  const TGridViewTool& t = GridViewTool();
  ShowReconstructionFields(t, t.DecriseAmp);
  StepReceptDigitEdit->SetValueReal(t.StepRecept);
  XstepDigitEdit->SetValueReal(t.iXStep);
  YStepDigitEdit->SetValueReal(t.iYStep);
  KontrastDigitEdit->SetValueReal(t.Kontrast);
}

void TGridViewForm::TakeEditsAfterScan() {
  if (!Tool) return;
  TGridViewTool& t = GridViewTool();
  // TakeEdits overwrites all the tool's fields from the edits, so both grid steps are remembered
  // here and put back after it. The edits themselves keep their text.
  const long double x = t.iXStep, y = t.iYStep;
  TakeEdits();
  t.iXStep = x;
  t.iYStep = y;
}

void TGridViewForm::TakeEdits() {
  if (!Tool) return;
  TGridViewTool& t = GridViewTool();
  TakeReconstructionFields(t, t.DecriseAmp);
  t.StepRecept = StepReceptDigitEdit->ValueReal();
  t.iXStep = XstepDigitEdit->ValueReal();
  t.iYStep = YStepDigitEdit->ValueReal();
  t.Kontrast = KontrastDigitEdit->ValueReal();
}

void TGridViewForm::RunScan(int32_t typePodbor) {
  TGridViewTool& t = GridViewTool();
  // SearchXYProportional takes no argument, so the kind of search has to be stored in the tool
  // before the call.
  t.TypePodbor = typePodbor;
  t.SearchXYProportional();
}

// Only raises a flag and returns; the work ends once the running code reads it.
void TGridViewForm::RequestStop() { GridViewTool().BreakExecute = true; }

TReconstructionForm::TOverlayValues TGridViewForm::OverlayValues(const T2Dview& view) const {
  const TGridViewTool& t = GridViewTool();
  // The division is done in double: 1000 traces give a step of 5, and 100 traces give 0.5 rather
  // than 0.
  const double step =
      static_cast<double>(view.MaxNumTraces() - view.MinNumTraces()) / grid_view_form::kOverlaySteps;
  return {t.XYProportional, t.DistanceRecept, step};
}

void TGridViewForm::GetBMPfromView(int k) {
  if (!Tool) return;
  const T2Dview* view = Tool->GetViewByIndx(k);
  if (!view || !view->Settings()) return;
  const TGridViewTool& t = GridViewTool();
  const TSettingData& settings = *view->Settings();
  // The radargram window's display is left as it is: the picture is the tool's.
  TChart& chart = *ChartMigration;
  // An empty grid still gets an axis from 0 to 1, never one of zero length.
  chart.LeftAxis()->SetMinMax(0, std::max(t.CountY, 1));
  chart.LeftAxis()->SetTitle(LoadResString(SGridViewRowsAxis));
  chart.TopAxis()->SetMinMax(0, std::max(t.CountX, 1));
  chart.TopAxis()->SetTitle(LoadResString(SGridViewColumnsAxis));
  chart.TopAxis()->SetVisible(true);
  const long double window = settings.SampleToTime(settings.GetLongTrace());
  // A time window that is not finite or not positive falls back to 1, which keeps the axis range
  // valid.
  chart.RightAxis()->SetMinMax(0, std::isfinite(window) && window > 0 ? static_cast<double>(window) : 1);
  chart.RightAxis()->SetTitle(LoadResString(SGridViewTimeAxis));
  chart.SetBackImageMode(pbmStretch);
  if (t.BmpGrid) {
    chart.BackImage()->Assign(*t.BmpGrid);
  } else {
    chart.ClearBackImage();
  }
  if (!HyperbolaCheckButton->Checked()) HyperbolaSeries->Clear();
  SeriesNull->Clear();
  // The horizontal line spans the top axis, so it is drawn after that axis has received its new
  // range.
  const int32_t z = settings.GetNullShift();
  SeriesNull->AddXY(chart.TopAxis()->Minimum(), z);
  SeriesNull->AddXY(chart.TopAxis()->Maximum(), z);
  chart.Invalidate();
}

void TGridViewForm::PaintOffsetArrivals(const T2Dview& view, long double xy) {
  const TSettingData* settings = view.Settings();
  if (!Tool || !settings) return;
  const TGridViewTool& t = GridViewTool();
  // The same expression as in OffsetArrivals and ArrivalPoints; changing it in one place only
  // would shift the curve against the axis. For xy 2 and a distance of 0.2 it gives 0.002 -
  // 0.00111 = 0.00089.
  const long double a = xy / 1000 - std::fabs(t.DistanceRecept) / 180;
  const long double speed = settings->GetSpeedLight();
  const long double aMin = -a * speed / 2;
  const long double window = settings->SampleToTime(settings->GetLongTrace());
  // The range is the window's two-way path halved: a window of 100 adds 0.05 x speed to aMin.
  const long double aMax = aMin + window / 1000 * speed / 2;
  // An unusable or reversed range leaves the axis as it was.
  if (std::isfinite(aMin) && std::isfinite(aMax) && aMax > aMin)
    ChartMigration->LeftAxis()->SetMinMax(static_cast<double>(aMin), static_cast<double>(aMax));
  ChartMigration->Invalidate();
  PositionSeries->Clear();
  // Two points at depth 0 mark the antenna line: 40 antennas with a step of 0.05 and a distance of
  // 0.2 draw it from 0.2 to 2.2.
  PositionSeries->AddXY(static_cast<double>(t.DistanceRecept), 0);
  PositionSeries->AddXY(static_cast<double>(t.AntenCount * t.StepRecept + t.DistanceRecept), 0);
  HyperbolaSeries->Clear();
  for (const TArrivalPoint& p : t.ArrivalPlot) HyperbolaSeries->AddXY(p.x, p.y);
  ChartMigration->Invalidate();
}

// Row starts at offset -E, so E is added to turn an offset into an index; offsets from -E to E are
// valid. The lambda refers to arc, which must live as long as the lambda is used.
void TGridViewForm::ShowArc(int32_t y, const TArcRows& arc, const T2Dview& view) {
  DrawArc(y, arc.E, [&arc](int32_t i) { return static_cast<double>(arc.Row[static_cast<size_t>(i + arc.E)]); },
          view);
}
