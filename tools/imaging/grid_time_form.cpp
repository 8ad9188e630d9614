/*
 * Builds the dialog of the time-grid tool and draws the tool's results over its grid image.
 * Handlers set in the constructor copy the controls into the tool through TakeEdits, then redraw,
 * rebuild the antennas or press the apply button; DisplayToolParam copies the other way with
 * filling_ set, which mutes the handlers. The paint methods share a few chart series, so what they
 * clear depends on the visualisation mode. Overlay heights start at the left axis minimum, which
 * PaintDirectWave moves to AMin, so the axis has to be set before the overlays are drawn.
 */
#include "tools/imaging/grid_time_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/memo.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "tools/imaging/grid_time_tool.h"

#include <algorithm>
#include <cmath>
#include <optional>

RESOURCESTRING(SGridTimeFormCaption, "Grid Time");
// This string and the next relabel the X/Y and dH controls inherited from the base form.
RESOURCESTRING(SGridTimeTdw, "Tdw, ns (0 ch)");
RESOURCESTRING(SGridTimeAirSpeed, "Wave speed Air");
RESOURCESTRING(SGridTimePositiv, "Positiv Max");
RESOURCESTRING(SGridTimeStepRecept, "Step Trns/Reciv : -/+");
RESOURCESTRING(SGridTimeXStep, "X step interpolyacia");
RESOURCESTRING(SGridTimeYStep, "Y step interpolyacia");
RESOURCESTRING(SGridTimeProbe, "Point at Elipse (Y to UP BMP) ( m )");
RESOURCESTRING(SGridTimeSectStep, "Grid step for sect, m");
RESOURCESTRING(SGridTimeVisible, "Vis");
RESOURCESTRING(SGridTimeWiggle, "Wiggle");
RESOURCESTRING(SGridTimeMaxIteration, "Max Iteration");
RESOURCESTRING(SGridTimeIterationMax, "Iteration -> max");
RESOURCESTRING(SGridTimeVisualisation, "Visulization");
RESOURCESTRING(SGridTimeNoPoint, "No point");
RESOURCESTRING(SGridTimeMaxPoint, "Max point");
RESOURCESTRING(SGridTimeSectPoint, "Sect point");
RESOURCESTRING(SGridTimeTestSect, "Test sect");
RESOURCESTRING(SGridTimeCountAnten, "Count anten");
RESOURCESTRING(SGridTimeCreateAnten, "Create Array Anten");
RESOURCESTRING(SGridTimeSaveAnten, "Save Array Anten");
RESOURCESTRING(SGridTimeLoadAnten, "Load Array Anten");
RESOURCESTRING(SGridTimeDepthAxis, "Y,m");
RESOURCESTRING(SGridTimeDistanceAxis, "X,m");
RESOURCESTRING(SGridTimeTimeAxis, "Time");

namespace grid_time_form {
// Bubbles of the probe point, of the "Test sect" picks and crossing.
constexpr double kProbeRadius = 0.05;
constexpr double kTestRadius = 0.02;
// The trial hyperbola spans the channel's traces in this many steps.
constexpr double kOverlaySteps = 200;

// The tool computes in long double and the chart takes double, so the narrowing is done here in
// one visible place.
double Dbl(long double v) { return static_cast<double>(v); }
}  // namespace grid_time_form

// The base constructor takes the layout, so a lambda called on the spot builds it before the body
// runs. The body then adjusts the inherited controls, adds rows down the left panel and attaches
// the handlers last. No tool is needed yet, because the handlers that use one test Tool first.
TGridTimeForm::TGridTimeForm(TComponent* AOwner)
    : TReconstructionForm(AOwner, [] {
        TReconstructionLayout layout;
        layout.Caption = LoadResString(SGridTimeFormCaption);
        layout.StartSpacing = true;
        layout.ScanControls = false;
        layout.XYLabel = LoadResString(SGridTimeTdw);
        layout.dHLabel = LoadResString(SGridTimeAirSpeed);
        // The grid is shown with Apply off too (then it is the input).
        layout.PreviewAlwaysApplied = true;
        return layout;
      }()) {
  SetFormStyle(fsStayOnTop);
  // The inherited dH edit holds the air speed here: 1 to 299 without a sign, starting at the upper
  // limit.
  dHDigitEdit->SetMinVal(1);
  dHDigitEdit->SetMaxVal(299);
  dHDigitEdit->SetAvailableSign(false);
  dHDigitEdit->SetValueInt(299);
  HyperbolaCheckButton->SetVisible(false);
  InfoMemo->SetVisible(false);
  PositivCheckBox = new TCheckBox(this);
  PositivCheckBox->SetParent(LeftPanel);
  PositivCheckBox->SetBounds(EditLeft, 36, 100, 17);
  PositivCheckBox->SetCaption(LoadResString(SGridTimePositiv));
  // Starting values are set before the handlers are attached further down, so building the dialog
  // neither stores nor applies anything.
  PositivCheckBox->SetChecked(true);

  // The form is the owner and the left panel the parent, so position and size are relative to the
  // panel.
  const auto box = [this](int left, int top, int width, const QString& caption) {
    auto* b = new TCheckBox(this);
    b->SetParent(LeftPanel);
    b->SetBounds(left, top, width, 17);
    b->SetCaption(caption);
    return b;
  };
  const auto button = [this](int left, int top, const QString& hint) {
    auto* b = new TBitBtn(this);
    b->SetParent(LeftPanel);
    b->SetBounds(left, top, 28, 21);
    b->SetHint(hint);
    return b;
  };

  // `top` is the running row position. Writing `top += RowHeight` inside a call moves to the next
  // row and passes the new position at once, so a row inserted in this chain shifts all the later
  // ones.
  int top = DistanceRowsTop;
  StepReceptDigitEdit = AddDigitEdit(top, LoadResString(SGridTimeStepRecept), -10, 10, 0.01L, true, true);
  StepReceptDigitEdit->SetValueReal(0.05L);
  XstepDigitEdit = AddDigitEdit(top += RowHeight, LoadResString(SGridTimeXStep), 0.001L, 100, 0.001L, true, false);
  XstepDigitEdit->SetValueReal(0.05L);
  YStepDigitEdit = AddDigitEdit(top += RowHeight, LoadResString(SGridTimeYStep), 0.001L, 10, 0.001L, true, false);
  YStepDigitEdit->SetValueReal(0.0075L);
  AddPanelLabel(LabelLeft, top += RowHeight, InnerWidth, LoadResString(SGridTimeProbe));
  // The caption line above takes only 16 units instead of a whole row, which keeps X close under
  // it.
  top += 16;
  XElipseDigitEdit = AddDigitEdit(top, QStringLiteral("X"), -10000, 10000, 0.05L, true, true);
  XElipseDigitEdit->SetValueReal(0.9L);
  YElipseDigitEdit = AddDigitEdit(top += RowHeight, QStringLiteral("Y"), 0, 10000, 0.001L, true, false);
  YElipseDigitEdit->SetValueReal(1.425L);
  GridStepSectDigitEdit =
      AddDigitEdit(top += RowHeight, LoadResString(SGridTimeSectStep), 0.01L, 10, 0.01L, true, false);
  GridStepSectDigitEdit->SetValueReal(0.01L);
  VisibleSectDigitEdit = AddDigitEdit(top += RowHeight, LoadResString(SGridTimeVisible), 0, 99, 1, false, false);
  VisibleSectDigitEdit->SetValueInt(10);
  MaxIterationDigitEdit =
      AddDigitEdit(top += RowHeight, LoadResString(SGridTimeMaxIteration), 0, 99, 1, false, false);
  MaxIterationDigitEdit->SetValueInt(10);
  // Two boxes share this row: the first is 96 wide and the second starts at offset 104, so `top`
  // advances only once.
  WiggleCheckBox = box(LabelLeft, top += RowHeight, 96, LoadResString(SGridTimeWiggle));
  MaximumAtIterationCheckBox =
      box(LabelLeft + 104, top, InnerWidth - 104, LoadResString(SGridTimeIterationMax));
  // The extra 4 lowers only the label towards the middle of the combo box; `top` itself stays at
  // the start of the row.
  AddPanelLabel(LabelLeft, (top += RowHeight) + 4, EditLeft - 12, LoadResString(SGridTimeVisualisation));
  PntComboBox = new TComboBox(this);
  PntComboBox->SetParent(LeftPanel);
  PntComboBox->SetBounds(EditLeft, top, 96, 21);
  PntComboBox->SetStyle(csDropDownList);
  // The item index is stored as PntVisual, so this order must follow the gt values that
  // PaintOverlays switches on.
  PntComboBox->SetItems({LoadResString(SGridTimeNoPoint), LoadResString(SGridTimeMaxPoint),
                         LoadResString(SGridTimeSectPoint), LoadResString(SGridTimeTestSect)});
  PntComboBox->SetItemIndex(0);
  AntenCountDigitEdit = AddDigitEdit(top += RowHeight, LoadResString(SGridTimeCountAnten), 1, 1000, 1, false, false);
  AntenCountDigitEdit->SetValueInt(1);
  CreateArAntenBitBtn = button(8, top += RowHeight, LoadResString(SGridTimeCreateAnten));
  SaveArAntenBitBtn = button(40, top, LoadResString(SGridTimeSaveAnten));
  LoadArAntenBitBtn = button(72, top, LoadResString(SGridTimeLoadAnten));
  AntenStringGrid = new TStringGrid(this);
  AntenStringGrid->SetParent(LeftPanel);
  // The grid fills the column down to the buttons below it.
  top += RowHeight;
  // The table reaches down to 591 but is never lower than 40: a top of 500 gives a height of 91,
  // while 560 would give 31 and is raised to 40.
  AntenStringGrid->SetBounds(LabelLeft, top, InnerWidth, std::max(40, 633 - 42 - top));
  AntenStringGrid->SetColCount(3);
  AntenStringGrid->SetRowCount(1);
  AntenStringGrid->SetColWidths(0, 24);
  AntenStringGrid->SetColWidths(1, 80);
  AntenStringGrid->SetColWidths(2, 80);

  // The directivity diagram's chart stays hidden.
  Chart1 = new TChart(this);
  Chart1->SetParent(this);
  Chart1->SetBounds(8, 8, 200, 150);
  Chart1->SetVisible(false);
  Series1 = new TLineSeries(this);
  Series1->SetParentChart(Chart1);
  Series2 = new TLineSeries(this);
  Series2->SetParentChart(Chart1);

  ChartMigration->SetBackImageInside(true);
  PntSeries = AddPictureSeries<TBubbleSeries>(this, ChartMigration, clRed);
  MaxSeries = AddPictureSeries<TBubbleSeries>(this, ChartMigration, clRed);
  TestMaxSeries0 = AddPictureSeries<TLineSeries>(this, ChartMigration, clGreen);
  TestMaxSeries1 = AddPictureSeries<TLineSeries>(this, ChartMigration, clBlue);
  TestMaxSeriesVertAxis = AddPictureSeries<TLineSeries>(this, ChartMigration, clBlack);
  TestMaxSeriesVertAxis->SetMarksVisible(true);
  // PaintWiggle passes a colour with each point of these two series.
  TestMaxSeries0->SetColorEachPoint(true);
  TestMaxSeries1->SetColorEachPoint(true);

  // ---- Events ------------------------------------------------------------------
  const auto live = [this] { return Tool && Vsbl && !filling_; };
  const auto storeAndRedraw = [this, live](TObject*) {
    if (!live()) return;
    TakeEdits();
    GridTimeTool().PaintArNullRadar();
  };
  for (TDigitEdit* e : {XYProportionalDigitEdit, dHDigitEdit, XElipseDigitEdit, YElipseDigitEdit})
    e->OnChange = storeAndRedraw;
  // The order counts. TakeEdits comes first because both the hyperbola and the antenna array are
  // computed from the stored spacing, and the apply click comes last so that the run sees the
  // rebuilt array.
  DistanceReceptDigitEdit->OnChange = [this, live](TObject*) {
    if (!live()) return;
    TakeEdits();
    PaintTrialHyperbola();
    CreateArAntenBitBtn->Click();
    ApplayBitBtn->Click();
  };
  StepReceptDigitEdit->OnChange = [this, live](TObject*) {
    if (!live()) return;
    TakeEdits();
    CreateArAntenBitBtn->Click();
    ApplayBitBtn->Click();
  };
  const auto store = [this, live](TObject*) {
    if (live()) TakeEdits();
  };
  for (TDigitEdit* e : {XstepDigitEdit, YStepDigitEdit, GridStepSectDigitEdit, VisibleSectDigitEdit,
                        MaxIterationDigitEdit})
    e->OnChange = store;
  MaximumAtIterationCheckBox->OnClick = store;
  // The count is its own: the table may list more antennas than the edit takes.
  AntenCountDigitEdit->OnChange = [this, live](TObject*) {
    if (live()) GridTimeTool().AntenCount = AntenCountDigitEdit->ValueInt();
  };
  const auto storeAndApply = [this, live](TObject*) {
    if (!live()) return;
    TakeEdits();
    ApplayBitBtn->Click();
  };
  PositivCheckBox->OnClick = storeAndApply;
  WiggleCheckBox->OnClick = storeAndApply;
  PntComboBox->OnChange = [this, live](TObject*) {
    if (!live()) return;
    // ItemIndex is -1 when nothing is selected; the lower bound turns that into 0, "No point".
    GridTimeTool().PntVisual = std::max(0, PntComboBox->ItemIndex());
    ApplayBitBtn->Click();
  };
  CreateArAntenBitBtn->OnClick = [this](TObject*) {
    if (Tool) GridTimeTool().CreateArAnten(GridTimeTool().Vstavka(), true);
  };
  // Keeping antenna arrays in files is not offered.
  SaveArAntenBitBtn->OnClick = [](TObject*) {};
  LoadArAntenBitBtn->OnClick = [](TObject*) {};
  OnDblClick = [this](TObject*) {
    if (Tool) GridTimeTool().PaintDiagram();
  };
  for (TDigitEdit* e : {StepReceptDigitEdit, XstepDigitEdit, YStepDigitEdit}) KeepEnterIn(e);
  // FormShow runs even without a tool; the rest needs one. The picture, the antennas and the axes
  // are prepared before the apply click, so the run draws into a chart that is already set up.
  // ProcessMessages then lets waiting events through before the handler returns.
  OnShow = [this](TObject* sender) {
    FormShow(sender);
    if (!Tool) return;
    GetBMPfromView(Tool->CurrentNumberView);
    GridTimeTool().CreateArAnten(GridTimeTool().Vstavka(), false);
    SetStartAxis();
    ApplayBitBtn->Click();
    Application->ProcessMessages();
  };
}

// The cast is unchecked and Tool is dereferenced, so callers must first know that a tool is
// attached, and it must be a TGridTimeTool.
TGridTimeTool& TGridTimeForm::GridTimeTool() const { return static_cast<TGridTimeTool&>(*Tool); }

// The counterpart of TakeEdits. A new parameter belongs in both, and its control has to be set
// between the two assignments of filling_.
void TGridTimeForm::DisplayToolParam() {
  const TGridTimeTool& t = GridTimeTool();
  filling_ = true;
  XYProportionalDigitEdit->SetValueReal(t.XYProportional);
  dHDigitEdit->SetValueInt(t.dH);
  DistanceReceptDigitEdit->SetValueReal(t.DistanceRecept);
  StepReceptDigitEdit->SetValueReal(t.StepRecept);
  XstepDigitEdit->SetValueReal(t.iXStep);
  YStepDigitEdit->SetValueReal(t.iYStep);
  XElipseDigitEdit->SetValueReal(t.XElipse);
  YElipseDigitEdit->SetValueReal(t.YElipse);
  GridStepSectDigitEdit->SetValueReal(t.GridStepSect);
  VisibleSectDigitEdit->SetValueInt(t.VisibleSect);
  MaxIterationDigitEdit->SetValueInt(t.MaxIteration);
  AntenCountDigitEdit->SetValueInt(t.AntenCount);
  PositivCheckBox->SetChecked(t.PositivMax);
  WiggleCheckBox->SetChecked(t.ShowWiggle);
  MaximumAtIterationCheckBox->SetChecked(t.MaximumAtIteration);
  PntComboBox->SetItemIndex(t.PntVisual);
  filling_ = false;
}

// Copies the whole dialog whichever control changed, so the tool's fields must match the controls
// before any handler runs. The antenna count is left out because it has its own handler.
void TGridTimeForm::TakeEdits() {
  if (!Tool) return;
  TGridTimeTool& t = GridTimeTool();
  t.XYProportional = XYProportionalDigitEdit->ValueReal();
  t.dH = dHDigitEdit->ValueInt();
  t.DistanceRecept = DistanceReceptDigitEdit->ValueReal();
  t.StepRecept = StepReceptDigitEdit->ValueReal();
  t.iXStep = XstepDigitEdit->ValueReal();
  t.iYStep = YStepDigitEdit->ValueReal();
  t.XElipse = XElipseDigitEdit->ValueReal();
  t.YElipse = YElipseDigitEdit->ValueReal();
  t.GridStepSect = GridStepSectDigitEdit->ValueReal();
  t.VisibleSect = VisibleSectDigitEdit->ValueInt();
  t.MaxIteration = MaxIterationDigitEdit->ValueInt();
  t.PositivMax = PositivCheckBox->Checked();
  t.ShowWiggle = WiggleCheckBox->Checked();
  t.MaximumAtIteration = MaximumAtIterationCheckBox->Checked();
  t.PntVisual = std::max(0, PntComboBox->ItemIndex());
}

TReconstructionForm::TOverlayValues TGridTimeForm::OverlayValues(const T2Dview& view) const {
  const TGridTimeTool& t = GridTimeTool();
  // The cast comes before the division to keep fractions: a view from trace 0 to 100 gives a step
  // of 0.5, and one from 0 to 1000 gives 5.
  const double step =
      static_cast<double>(view.MaxNumTraces() - view.MinNumTraces()) / grid_time_form::kOverlaySteps;
  return {t.XYProportional, t.DistanceRecept, step};
}

// Rebuilds the table from arAnten, one row per antenna under the title row, then shows the tool's
// count. It has to be called again after the array changes, since the cells hold text and not
// references.
void TGridTimeForm::ShowAntennas() {
  const TGridTimeTool& t = GridTimeTool();
  // The cap keeps the size within an int, and the added row is the title: 3 antennas give 4 rows.
  const int rows = static_cast<int>(std::min<size_t>(t.arAnten.size(), 1000000)) + 1;
  AntenStringGrid->SetRowCount(rows);
  AntenStringGrid->SetFixedRows(1);
  AntenStringGrid->SetCells(0, 0, QStringLiteral("N"));
  AntenStringGrid->SetCells(1, 0, QStringLiteral("dx"));
  AntenStringGrid->SetCells(2, 0, QStringLiteral("dy"));
  // The grid keeps one data row under its title: without antennas it is empty.
  for (int r = 1; r < AntenStringGrid->RowCount(); ++r) {
    // With no antennas `rows` is 1 while the grid still has row 1, so that row is blanked and
    // arAnten[0] is not read.
    if (r >= rows) {
      for (int c = 0; c < 3; ++c) AntenStringGrid->SetCells(c, r, QString());
      continue;
    }
    const TGridTimeAntenna& a = t.arAnten[static_cast<size_t>(r - 1)];
    AntenStringGrid->SetCells(0, r, QString::number(a.N));
    AntenStringGrid->SetCells(1, r, FloatToStrF(a.dx, ffFixed, 15, 2));
    AntenStringGrid->SetCells(2, r, FloatToStrF(a.dy, ffFixed, 15, 2));
  }
  // The edit goes up to 1000. Without the flag its change event could write a limited value back
  // over a larger AntenCount.
  filling_ = true;
  AntenCountDigitEdit->SetValueInt(t.AntenCount);
  filling_ = false;
}

void TGridTimeForm::SetTopAxis() {
  const TGridTimeTool& t = GridTimeTool();
  // The axis starts at the antenna spacing and spans the grid's columns: 100 columns of 0.05 with
  // a spacing of 0.32 run from 0.32 to 5.32. A result that is not finite leaves the old range in
  // place.
  const long double right = t.CountX * t.iXStep + t.DistanceRecept;
  if (std::isfinite(right)) ChartMigration->TopAxis()->SetMinMax(grid_time_form::Dbl(t.DistanceRecept), grid_time_form::Dbl(right));
}

// Needs a tool, as Tool is used without a test.
void TGridTimeForm::SetStartAxis() {
  const T2Dview* view = Tool->GetViewByIndx(Tool->CurrentNumberView);
  // A current channel without settings falls back to channel 0; if that has none either, the axes
  // and the line stay as they were.
  if (!view || !view->Settings()) view = Tool->GetViewByIndx(0);
  if (!view || !view->Settings()) return;
  const TSettingData& settings = *view->Settings();
  TChart& chart = *ChartMigration;
  const long double depth = settings.SampleToDepth(settings.GetLongTrace());
  chart.LeftAxis()->SetMinMax(0, std::isfinite(depth) ? grid_time_form::Dbl(depth) : 0);
  chart.LeftAxis()->SetTitle(LoadResString(SGridTimeDepthAxis));
  // The line drawn at the end takes its two ends from the top axis, so this range must be set
  // before it.
  SetTopAxis();
  chart.TopAxis()->SetTitle(LoadResString(SGridTimeDistanceAxis));
  // Depth on the left and time on the right are both taken at the full trace length, so the two
  // axes describe the same rows of the picture.
  const long double window = settings.SampleToTime(settings.GetLongTrace());
  chart.RightAxis()->SetMinMax(0, std::isfinite(window) ? grid_time_form::Dbl(window) : 0);
  chart.RightAxis()->SetTitle(LoadResString(SGridTimeTimeAxis));
  chart.SetBackImageMode(pbmStretch);
  SeriesNull->Clear();
  const int32_t z = settings.GetNullShift();
  SeriesNull->AddXY(chart.TopAxis()->Minimum(), z);
  SeriesNull->AddXY(chart.TopAxis()->Maximum(), z);
}

void TGridTimeForm::GetBMPfromView(int k) {
  if (!Tool || k != 0) return;
  const TGridTimeTool& t = GridTimeTool();
  TChart& chart = *ChartMigration;
  // Without a grid image the chart keeps the background it already has.
  if (t.BmpGrid) chart.BackImage()->Assign(*t.BmpGrid);
  chart.TopAxis()->SetVisible(true);
  chart.SetBackImageMode(pbmStretch);
  chart.Invalidate();
}

// The limits are read at the moment of the call; a range taken before the axes are changed no
// longer fits the chart.
TSectRange TGridTimeForm::ChartRange() {
  TChartAxis& top = *ChartMigration->TopAxis();
  TChartAxis& left = *ChartMigration->LeftAxis();
  return {top.Minimum(), top.Maximum(), left.Minimum(), left.Maximum()};
}

// The points are appended, so the caller clears the series first. A point that fails the check is
// reported but the curve is still drawn, so a result of true says only that the ellipse has
// extent.
bool TGridTimeForm::DrawEllipse(TLineSeries& series, const TEllipse& e, long double D, long double h) {
  if (!e.Valid()) return false;
  if (EllipseMisses(e, D, h))
    ShowMessage(QStringLiteral("Error ") + FloatToStr(EllipseCheck(e, D, h)) + QStringLiteral(" <> 1"));
  series.BeginUpdate();
  for (const TPoint2& p : EllipsePoints(e)) series.AddXY(grid_time_form::Dbl(p.x), grid_time_form::Dbl(p.y));
  series.EndUpdate();
  return true;
}

// Sets the left axis first, then draws the antenna span, the direct wave and, outside "Test sect",
// the probe. It reads arAnten, so the antennas must have been built before.
void TGridTimeForm::PaintDirectWave() {
  using grid_time_form::Dbl;
  TGridTimeTool& t = GridTimeTool();
  const TGridTimeAxis axis = t.AxisOf(Tool->CurrentNumberView);
  TChart& chart = *ChartMigration;
  const long double path = axis.SampleToPath(axis.LongTrace);
  // The time window (ns) of the channel: without one there is no line.
  const long double window = axis.SampleToTimeUs(axis.LongTrace) * 1000;
  // The left axis covers one full trace from AMin. If either value is not finite or the path is
  // not positive, the previous range stays.
  if (std::isfinite(t.AMin) && std::isfinite(path) && path > 0) chart.LeftAxis()->SetMinMax(Dbl(t.AMin), Dbl(t.AMin + path));
  PositionSeries->Clear();
  // The span is drawn at height 0: 10 antennas at a step of 0.05 with a spacing of 0.32 reach from
  // 0.32 to 0.82.
  PositionSeries->AddXY(Dbl(t.DistanceRecept), 0);
  PositionSeries->AddXY(Dbl(t.AntenCount * t.StepRecept + t.DistanceRecept), 0);
  HyperbolaSeries->Clear();
  // This also guards the division below, and a window that is NaN fails the test too.
  if (window > 0) {
    HyperbolaSeries->BeginUpdate();
    for (const TGridTimeAntenna& a : t.arAnten) {
      // Gives the sample number of the direct arrival: tDirect = 0.002 is 2 ns, and a window of
      // 100 ns over 500 samples is 0.2 ns per sample, so k = 10.
      const long double k = Round(a.tDirect * 1000 / (window / axis.LongTrace));
      // Converting a long double outside the range of int64_t is undefined, so k is limited before
      // the cast.
      HyperbolaSeries->AddXY(Dbl(a.dx), Dbl(t.AMin + axis.SampleToPath(static_cast<int64_t>(
                                                      std::clamp<long double>(k, -1e15L, 1e15L)))));
    }
    HyperbolaSeries->EndUpdate();
  }
  // In "Test sect" mode SeriesNull holds an ellipse drawn by PaintOverlays, which the probe would
  // replace.
  if (t.PntVisual >= gtTestSect) return;
  // The probe ellipse with its point.
  const long double h = t.AMin + t.YElipse;
  const TEllipse e = PickEllipse(t.XElipse, h);
  if (!e.Valid()) return;
  // Cleared only once the ellipse is known to be valid, so a probe point without one leaves the
  // former picture standing. This also removes the line that SetStartAxis put into the series.
  SeriesNull->Clear();
  DrawEllipse(*SeriesNull, e, t.XElipse, h);
  SeriesNull->AddXY(Dbl(e.c + e.a), 0);
  SeriesNull->AddXY(Dbl(e.c + e.a), 0);
  PntSeries->Clear();
  PntSeries->AddBubble(Dbl(t.XElipse), Dbl(h), grid_time_form::kProbeRadius);
}

// Adds one point per antenna: its position across and the GetYPoint value of the probe point for
// that position. In "Test sect" mode it returns early, because SliceSeries then holds the second
// pick's ellipse.
void TGridTimeForm::PaintSlice() {
  const TGridTimeTool& t = GridTimeTool();
  if (t.PntVisual >= gtTestSect) return;
  SliceSeries->Clear();
  SliceSeries->BeginUpdate();
  for (const TGridTimeAntenna& a : t.arAnten)
    SliceSeries->AddXY(grid_time_form::Dbl(a.dx), grid_time_form::Dbl(GetYPoint(t.XElipse, t.YElipse, a.dx)));
  SliceSeries->EndUpdate();
}

// MaxSeries is cleared in every mode, so "No point" leaves it empty. The other series are touched
// only when a "Test sect" result is drawn.
void TGridTimeForm::PaintOverlays() {
  using grid_time_form::Dbl;
  const TGridTimeTool& t = GridTimeTool();
  const TGridTimeAxis axis = t.AxisOf(Tool->CurrentNumberView);
  // Added to path lengths below, so that the picks follow the shifted axis: a path of 1.2 under a
  // minimum of 0.5 is drawn at 1.7.
  const double top = ChartMigration->LeftAxis()->Minimum();
  MaxSeries->Clear();
  // Only the section bubbles carry a text, their count, so marks are shown in that mode alone.
  MaxSeries->SetMarksVisible(t.PntVisual == gtSectPoint);
  MaxSeries->BeginUpdate();
  switch (t.PntVisual) {
    case gtMaxPoint:
      // Entry i of the picks belongs to antenna i; the shorter array sets the limit in case the
      // two differ in length.
      for (size_t i = 0; i < std::min(t.arMaxInTraces.size(), t.arAnten.size()); ++i)
        for (const TMaxSample& p : t.arMaxInTraces[i])
          MaxSeries->AddBubble(Dbl(t.arAnten[i].dx), Dbl(axis.SampleToPath(p.NumSampleMax)) + top,
                               Dbl(MaxPointRadius(p.AmplMax, t.GlobalExtremeE)), QString(), clRed);
      break;
    case gtSectPoint:
      // Cell indices become distances through the cell size: ix = 30 with a step of 0.01 lies at
      // 0.30. The colour depends on the count relative to SectMaxCount.
      for (const TSectBubble& b : t.SectBubbles)
        MaxSeries->AddBubble(Dbl(b.ix * t.GridStepSect), Dbl(b.iy * t.GridStepSect) + top, Dbl(t.GridStepSect),
                             QString::number(b.count), static_cast<TColor>(SectColour(b.count, t.SectMaxCount)));
      break;
    case gtTestSect:
      // Both the result and the choice behind it must be present, since the bubbles are looked up
      // through the choice.
      if (t.TestSectResult && t.TestSectChoice) {
        const TTestSectChoice& c = *t.TestSectChoice;
        // The indices are used without a bounds check, so the stored choice must belong to the
        // current picks and antennas; after either array is rebuilt an old choice no longer fits.
        const auto pickPoint = [&](int32_t antenna, int32_t index) {
          const TMaxSample& p = t.arMaxInTraces[static_cast<size_t>(antenna)][static_cast<size_t>(index)];
          return TPoint2{t.arAnten[static_cast<size_t>(antenna)].dx, axis.SampleToPath(p.NumSampleMax)};
        };
        const TPoint2 first = pickPoint(c.a, c.p), second = pickPoint(c.b, c.q);
        // These three series normally show the probe. Two of them are reused for the ellipses, and
        // the third is emptied so that no probe bubble remains.
        SeriesNull->Clear();
        SliceSeries->Clear();
        PntSeries->Clear();
        DrawEllipse(*SeriesNull, t.TestSectResult->first, first.x, first.y);
        DrawEllipse(*SliceSeries, t.TestSectResult->second, second.x, second.y);
        // The crossing is optional: when there is none, only the blue and green bubbles of the two
        // picks are drawn.
        if (const std::optional<TPoint2>& x = t.TestSectResult->cross)
          MaxSeries->AddBubble(Dbl(x->x), Dbl(x->y), grid_time_form::kTestRadius, QString(), clRed);
        MaxSeries->AddBubble(Dbl(first.x), Dbl(first.y), grid_time_form::kTestRadius, QString(), clBlue);
        MaxSeries->AddBubble(Dbl(second.x), Dbl(second.y), grid_time_form::kTestRadius, QString(), clGreen);
      }
      break;
    default:
      break;
  }
  MaxSeries->EndUpdate();
}

void TGridTimeForm::PaintWiggle(const std::vector<long double>& R, const std::vector<long double>& out,
                                int32_t passes, long double D) {
  using grid_time_form::Dbl;
  const TGridTimeAxis axis = GridTimeTool().AxisOf(Tool->CurrentNumberView);
  TestMaxSeries0->Clear();
  TestMaxSeries1->Clear();
  TestMaxSeriesVertAxis->Clear();
  // Starting at 1 prevents a division by zero for an all-zero trace and keeps values below 1 from
  // being blown up.
  long double m = 1;
  for (long double v : R) m = std::max(m, std::fabs(v));
  // The strongest value of R swings half a unit from D: with a peak of 4 the scale is 0.125, and 4
  // is drawn at D + 0.5. `out` uses the same scale, so the two curves can be compared, and it may
  // swing further.
  const long double scale = 0.5L / m;
  TChartAxis& left = *ChartMigration->LeftAxis();
  const QString label = QString::number(passes);
  TestMaxSeriesVertAxis->AddXY(Dbl(D), left.Minimum(), label);
  TestMaxSeriesVertAxis->AddXY(Dbl(D), left.Maximum(), label);
  TestMaxSeries0->BeginUpdate();
  TestMaxSeries1->BeginUpdate();
  // Stops at the shorter array, so inputs of unequal length are drawn only as far as both reach.
  for (size_t k = 0; k < R.size() && k < out.size(); ++k) {
    const double y = Dbl(axis.SampleToPath(static_cast<int64_t>(k))) + left.Minimum();
    TestMaxSeries0->AddXY(Dbl(D + scale * R[k]), y, QString(), clGreen);
    TestMaxSeries1->AddXY(Dbl(D + scale * out[k]), y, QString(), clBlue);
  }
  TestMaxSeries0->EndUpdate();
  TestMaxSeries1->EndUpdate();
}

// Steps through whole degrees with both ends included, so each series gets 2 * MaxAngle + 1
// points.
void TGridTimeForm::PaintDiagram() {
  const TDirectivityDiagram& d = GridTimeTool().Diagram;
  Series1->Clear();
  Series2->Clear();
  for (int theta = -TDirectivityDiagram::MaxAngle; theta <= TDirectivityDiagram::MaxAngle; ++theta) {
    const long double v = d.Weight(theta);
    // sin and cos need radians. Angle 0 points straight up: a weight of 0.5 at 30 degrees lands at
    // about (0.25, 0.43).
    const long double rad = theta * 3.14159265358979323846264338327950288L / 180;
    Series1->AddXY(theta, grid_time_form::Dbl(v));
    Series2->AddXY(grid_time_form::Dbl(v * std::sin(rad)), grid_time_form::Dbl(v * std::cos(rad)));
  }
}

// The series is cleared before the tests, so a missing tool or missing settings leaves no old
// curve behind. PaintDirectWave draws into the same series, so whichever ran last is the one
// shown.
void TGridTimeForm::PaintTrialHyperbola() {
  HyperbolaSeries->Clear();
  if (!Tool) return;
  const T2Dview* view = Tool->GetViewByIndx(Tool->CurrentNumberView);
  if (!view || !view->Settings()) return;
  const TGridTimeTool& t = GridTimeTool();
  // Taking the difference of two neighbouring samples gives the depth per sample without any
  // constant offset in SampleToDepth.
  const long double depthStep = view->SampleToDepth(1) - view->SampleToDepth(0);
  for (const TPoint2& p : TrialHyperbola(HyperbolaX, HyperbolaY, view->Settings()->GetNullShift(), t.XYProportional,
                                         view->MinNumTraces(), view->MaxNumTraces(), t.DistanceRecept, depthStep))
    HyperbolaSeries->AddXY(grid_time_form::Dbl(p.x), grid_time_form::Dbl(p.y));
}
