/*
 * Builds the search dialog in code, moves values between its controls and the working parameters
 * of TSearchObjectTool, and draws overlays on the channel's picture. A change that needs a new
 * result passes through ApplyAndCopyPicture, which runs the tool's chain and fetches the picture
 * once the window has repainted. Overlays start from one shared point, HyperbolaX and HyperbolaY,
 * set by a press on the chart or by ticking an overlay box. The amplitude profile and the polyline
 * both write their text into AmpListBox, so the one painted last owns it. Handlers check Tool
 * before using it, and those that store a value also check Vsbl.
 */
#include "tools/imaging/search_object_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/list_box.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "tools/tool_host.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "tools/imaging/channel_chart_picture.h"
#include "tools/imaging/search_object_overlays.h"
#include "tools/imaging/search_object_tool.h"

#include <algorithm>
#include <cmath>
#include <optional>

RESOURCESTRING(SSearchObjectFormCaption, "Migration");
RESOURCESTRING(SSearchXup, "Xup");
RESOURCESTRING(SSearchYup, "Yup");
RESOURCESTRING(SSearchRxy, "Rxy");
RESOURCESTRING(SSearchdWave, "dWave");
RESOURCESTRING(SSearchMatrix, "Matrix");
RESOURCESTRING(SSearchShowWave, "Show Wave");
RESOURCESTRING(SSearchFilterMax, "Filter Max 3D");
RESOURCESTRING(SSearchPercent, "%");
RESOURCESTRING(SSearchPolyLine, "PolyLine");
RESOURCESTRING(SSearchCursor, "X=1000, Y=500");
RESOURCESTRING(SSearchHyperbola, "Hyperbola");
RESOURCESTRING(SSearchAmpHyperbola, "AmpHyperbola");
RESOURCESTRING(SSearchXY, "X/Y");
RESOURCESTRING(SSearchApplay, "Applay");
RESOURCESTRING(SSearchDistance, "Distance t/r anten");
RESOURCESTRING(SSearchDeltaAmp, "Delta amp, %");
RESOURCESTRING(SSearchSizeHiperbola, "Size 1/2 hiperbola");
RESOURCESTRING(SSearchCountPoint, "Count point curve, %");
RESOURCESTRING(SSearchDispersia, "Dispersia <, %");
RESOURCESTRING(SSearchDeleteDown, "Delete down points");
RESOURCESTRING(SSearchAmpComparator, "Amp >, %");
RESOURCESTRING(SSearchMaxAmpIn, "Max Amp in");
RESOURCESTRING(SSearchSimples, "Simples");

namespace {
constexpr int kRow = 24;
constexpr int kEditLeft = 136;

// The series still has the chart's default axes here; the constructor moves the whole set to the
// top and left axes in one loop.
TLineSeries* AddSeries(TComponent* owner, TChart* chart, TColor color, int width = 1) {
  auto* series = new TLineSeries(owner);
  series->SetParentChart(chart);
  series->SetSeriesColor(color);
  series->LinePen()->SetWidth(width);
  return series;
}

// Appends without clearing, so a caller that redraws must empty the series first or the old curve
// stays joined to the new one.
void Fill(TLineSeries* series, const TOverlayPoints& points) {
  for (const auto& [x, y] : points) series->AddXY(x, y);
}
}  // namespace

// The options are built by a lambda called on the spot because the base class needs them before
// the constructor's body runs.
TSearchObjectForm::TSearchObjectForm(TComponent* AOwner) : TToolForm(AOwner, [] {
  TToolFormOptions options;
  options.PreviewOnShow = false;
  // A change re-runs the channel with Apply on or off, since the dialog shows the tool's own
  // picture either way.
  options.PreviewAlwaysApplied = true;
  // The chain runs before the handler returns: a redraw-only run sees its flag,
  // and the overlays read the marks of the new run.
  options.BlockingPreview = true;
  return options;
}()) {
  SetCaption(LoadResString(SSearchObjectFormCaption));
  SetFormStyle(fsStayOnTop);
  SetClientWidth(1146);
  SetClientHeight(590);

  Panel3 = new TPanel(this);
  Panel3->SetParent(this);
  Panel3->SetBounds(0, 0, 217, 590);
  // The caption edit and the Apply box come from the base form; they are moved to this panel
  // first, so the bounds that follow count from its corner.
  PutProtocolControlsOn(*Panel3);
  EditCaption->SetBounds(8, 8, 204, 21);
  ExecCheckBox->SetBounds(8, 34, 97, 17);

  // `top` is the running row position: a row starts with top += kRow, and a second control on the
  // same row reuses top unchanged. Rows therefore go 56, 80, 104 and so on, and inserting one
  // shifts everything below it.
  int top = 56;
  XupDigitEdit = AddEdit(top, LoadResString(SSearchXup), 1, 10000, 1, false);
  YupDigitEdit = AddEdit(top += kRow, LoadResString(SSearchYup), 1, 10000, 1, false);
  RxyDigitEdit = AddEdit(top += kRow, LoadResString(SSearchRxy), 1, 10000, 1, false);
  dWaveDigitEdit = AddEdit(top += kRow, LoadResString(SSearchdWave), 1, 10000, 1, false);
  MatrixCh = new TCheckBox(this);
  MatrixCh->SetParent(Panel3);
  MatrixCh->SetBounds(8, top += kRow, 80, 17);
  MatrixCh->SetCaption(LoadResString(SSearchMatrix));
  MatrixCh->SetHint(LoadResString(SSearchMatrix));
  ShowWaveDigitEdit = AddEdit(top += kRow, LoadResString(SSearchShowWave), 1, 300, 1, false);
  OrigWave = new TLabel(this);
  OrigWave->SetParent(Panel3);
  // `top` already stands on the next row, so one row is taken off to put this label beside the
  // Matrix box: 176 - 24 + 2 = 154.
  OrigWave->SetBounds(100, top - kRow + 2, 30, 13);
  chFilterMax = new TCheckBox(this);
  chFilterMax->SetParent(Panel3);
  chFilterMax->SetBounds(8, top += kRow, 110, 17);
  chFilterMax->SetCaption(LoadResString(SSearchFilterMax));
  chFilterMax->SetHint(LoadResString(SSearchMatrix));
  // The "%" sits between the box and its edit.
  FilterMaxDigitEdit = AddEdit(top, LoadResString(SSearchPercent), 1, 100, 1, false, 120);
  cbPolyLine = new TCheckBox(this);
  cbPolyLine->SetParent(Panel3);
  cbPolyLine->SetBounds(8, top += kRow, 90, 17);
  cbPolyLine->SetCaption(LoadResString(SSearchPolyLine));
  // Neither DisplayToolParam nor a click handler deals with this box. Its state belongs to the
  // dialog alone and is read when the polyline is next painted.
  cbPolyLine->SetChecked(true);
  lbCursor = new TLabel(this);
  lbCursor->SetParent(Panel3);
  lbCursor->SetBounds(100, top + 2, 110, 13);
  lbCursor->SetCaption(LoadResString(SSearchCursor));
  HyperbolaCheckButton = new TCheckBox(this);
  HyperbolaCheckButton->SetParent(Panel3);
  HyperbolaCheckButton->SetBounds(8, top += kRow, 88, 17);
  HyperbolaCheckButton->SetCaption(LoadResString(SSearchHyperbola));
  AmpHyperbolaCheckBox = new TCheckBox(this);
  AmpHyperbolaCheckBox->SetParent(Panel3);
  AmpHyperbolaCheckBox->SetBounds(98, top, 118, 17);
  AmpHyperbolaCheckBox->SetCaption(LoadResString(SSearchAmpHyperbola));
  XYProportionalDigitEdit = AddEdit(top += kRow, LoadResString(SSearchXY), 0.1L, 100, 0.1L, true);
  ApplayBitBtn = new TBitBtn(this);
  ApplayBitBtn->SetParent(Panel3);
  ApplayBitBtn->SetBounds(60, top, 60, 21);
  ApplayBitBtn->SetCaption(LoadResString(SSearchApplay));
  ApplayBitBtn->SetHint(LoadResString(SSearchApplay));
  DistanceReceptDigitEdit = AddEdit(top += kRow, LoadResString(SSearchDistance), 0, 10, 0.01L, true);
  MinAmpDigitEdit = AddEdit(top += kRow, LoadResString(SSearchDeltaAmp), 1, 1000, 1, false);
  SizeHiperbolaDigitEdit = AddEdit(top += kRow, LoadResString(SSearchSizeHiperbola), 3, 50, 1, false);
  LEngthHiperbolaDigitEdit = AddEdit(top += kRow, LoadResString(SSearchCountPoint), 1, 100, 1, false);
  MaxSumNormAmpDigitEdit = AddEdit(top += kRow, LoadResString(SSearchDispersia), 1, 1000, 1, false);
  DeleteDownPointsCh = new TCheckBox(this);
  DeleteDownPointsCh->SetParent(Panel3);
  DeleteDownPointsCh->SetBounds(8, top += kRow, 150, 17);
  DeleteDownPointsCh->SetCaption(LoadResString(SSearchDeleteDown));
  // Receives the label that AddEdit makes, so that it can be hidden together with its edit.
  TLabel* ampComparatorLabel = nullptr;
  AmpComparatorDigitEdit =
      AddEdit(top += kRow, LoadResString(SSearchAmpComparator), 1, 1000, 1, false, 8, &ampComparatorLabel);
  // Hidden but still alive: the edit goes on being filled from the tool, and the "Max Amp in" list
  // takes its place on the same row.
  AmpComparatorDigitEdit->SetVisible(false);
  ampComparatorLabel->SetVisible(false);
  auto* maxAmpLabel = new TLabel(this);
  maxAmpLabel->SetParent(Panel3);
  maxAmpLabel->SetBounds(8, top + 4, 70, 13);
  maxAmpLabel->SetCaption(LoadResString(SSearchMaxAmpIn));
  cmMaxAmp = new TComboBox(this);
  cmMaxAmp->SetParent(Panel3);
  cmMaxAmp->SetStyle(csDropDownList);
  cmMaxAmp->SetBounds(kEditLeft - 40, top, 108, 21);
  // The item's index is what the tool gets as typeMaxAmp, so the order matters: "All" is 0 and
  // "5x5" is 3. New entries belong at the end.
  cmMaxAmp->SetItems({QStringLiteral("All"), QStringLiteral("current Depth"), QStringLiteral("current Trace"),
                      QStringLiteral("5x5"), QStringLiteral("5x7"), QStringLiteral("5x9"), QStringLiteral("5x11"),
                      QStringLiteral("5x13"), QStringLiteral("5x15")});
  AmpListBox = new TListBox(this);
  AmpListBox->SetParent(Panel3);
  top += kRow + 4;
  // The list takes the height left above the buttons. With top at 468 it is 590 - 468 - 44 = 78
  // high and ends at 546, 12 above the buttons at 558.
  AmpListBox->SetBounds(8, top, 204, 590 - top - 44);
  OKBitBtn->SetBounds(56, 558, 75, 25);
  CancelBitBtn->SetBounds(137, 558, 75, 25);

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetBounds(217, 0, 1146 - 217, 590);
  auto* scroll = new TScrollBox(this);
  scroll->SetParent(Panel1);
  scroll->SetBounds(0, 0, 1146 - 217, 590);
  PanelChartMigration = new TPanel(this);
  PanelChartMigration->SetParent(scroll);
  PanelChartMigration->SetBounds(0, 0, 1146 - 217, 590);
  ChartMigration = new TChart(this);
  ChartMigration->SetParent(PanelChartMigration);
  ChartMigration->SetBounds(0, 0, 1146 - 217, 590);
  ChartMigration->SetBackImageMode(pbmCustom);
  // Sample numbers grow downwards, so the start of a trace is at the top of the picture.
  ChartMigration->LeftAxis()->SetInverted(true);
  ChartMigration->LeftAxis()->SetTitle(LoadResString(SSearchSimples));
  ChartMigration->TopAxis()->SetVisible(true);
  SeriesNull = AddSeries(this, ChartMigration, clBlue);
  HyperbolaSeries = AddSeries(this, ChartMigration, clRed);
  SliceSeries = AddSeries(this, ChartMigration, clBlack);
  AmpHyperbolaSeries = AddSeries(this, ChartMigration, clRed);
  FreqSeries = AddSeries(this, ChartMigration, clBlue);
  SeriesD = AddSeries(this, ChartMigration, clLime);
  SelectPolyLineSeries = AddSeries(this, ChartMigration, clBlue, 2);
  // The mouse handlers convert pixels with the top and left axes, so the series must use the same
  // two or an overlay would not lie under the pressed point.
  for (TLineSeries* s : {SeriesNull, HyperbolaSeries, SliceSeries, AmpHyperbolaSeries, FreqSeries, SeriesD,
                         SelectPolyLineSeries}) {
    s->SetHorizAxis(aTopAxis);
    s->SetVertAxis(aLeftAxis);
  }

  // ---- Events: every change ends in the Apply handler ------------------------
  const auto store = [this](TDigitEdit* edit, int32_t TSearchObjectTool::*field, bool apply) {
    return [this, edit, field, apply](TObject* sender) {
      if (!Tool || !Vsbl) return;
      SearchTool().*field = edit->ValueInt();
      if (apply) ApplyAndCopyPicture(sender);
    };
  };
  // `store` is captured by value because the constructor's local is gone when the event fires. The
  // overlays are redrawn after the chain has run, so they show the new result and not the previous
  // one.
  XupDigitEdit->OnChangeFinish = [this, store](TObject* sender) {
    store(XupDigitEdit, &TSearchObjectTool::Xup, true)(sender);
    if (Tool) RedrawOverlays();
  };
  YupDigitEdit->OnChangeFinish = [this, store](TObject* sender) {
    store(YupDigitEdit, &TSearchObjectTool::Yup, true)(sender);
    if (Tool) RedrawOverlays();
  };
  RxyDigitEdit->OnChangeFinish = store(RxyDigitEdit, &TSearchObjectTool::Rxy, true);
  dWaveDigitEdit->OnChangeFinish = store(dWaveDigitEdit, &TSearchObjectTool::dWave, true);
  ShowWaveDigitEdit->OnChangeFinish = [this](TObject*) {
    if (!Tool || !Vsbl) return;
    SearchTool().ShowWave = ShowWaveDigitEdit->ValueInt();
    // The value is kept in any case, but a redraw is asked for only with Matrix on and no run in
    // progress; starting one from inside a run would nest the chain.
    if (!Tool->runing && SearchTool().Matrix) RedrawOnlyWave();
  };
  MatrixCh->OnClick = [this](TObject* sender) {
    if (!Tool || !Vsbl) return;
    SearchTool().Matrix = MatrixCh->Checked();
    ApplyAndCopyPicture(sender);
  };
  chFilterMax->OnClick = [this](TObject*) {
    if (!Tool || !Vsbl) return;
    SearchTool().FilterMax = chFilterMax->Checked();
    if (SearchTool().Matrix) RedrawOnlyWave();
  };
  FilterMaxDigitEdit->OnChangeFinish = [this](TObject* sender) {
    if (!Tool || !Vsbl) return;
    SearchTool().FilterMaxPorog = FilterMaxDigitEdit->ValueInt();
    // The threshold is stored first, then the box's own handler is called, so both controls share
    // one redraw path and the Matrix test is made there.
    chFilterMax->OnClick(sender);
  };
  DeleteDownPointsCh->OnClick = [this](TObject* sender) {
    if (!Tool || !Vsbl) return;
    SearchTool().DeleteDownPoints = DeleteDownPointsCh->Checked();
    ApplyAndCopyPicture(sender);
  };
  // For the values that shape the curves: the overlays follow the text while it is typed, and the
  // chain is not run. PaintHyperbola must come first, because it also clears the amplitude series
  // that PaintAmpHyperbola then fills.
  const auto changeRedraw = [this](TDigitEdit* edit, long double TSearchObjectTool::*field) {
    return [this, edit, field](TObject*) {
      if (!Tool || !Vsbl) return;
      SearchTool().*field = edit->ValueReal();
      PaintHyperbola(HyperbolaY, HyperbolaX);
      PaintAmpHyperbola(HyperbolaY, HyperbolaX);
    };
  };
  XYProportionalDigitEdit->OnChange = changeRedraw(XYProportionalDigitEdit, &TSearchObjectTool::XYProportional);
  DistanceReceptDigitEdit->OnChange = changeRedraw(DistanceReceptDigitEdit, &TSearchObjectTool::DistanceRecept);
  // These edits only store, so typing in them does not start a search; Apply or another applying
  // control picks the values up.
  MinAmpDigitEdit->OnChange = store(MinAmpDigitEdit, &TSearchObjectTool::MinAmpSect, false);
  SizeHiperbolaDigitEdit->OnChange = store(SizeHiperbolaDigitEdit, &TSearchObjectTool::SizeHyperbola, false);
  LEngthHiperbolaDigitEdit->OnChange = store(LEngthHiperbolaDigitEdit, &TSearchObjectTool::CountPointAtCurve, false);
  MaxSumNormAmpDigitEdit->OnChange = store(MaxSumNormAmpDigitEdit, &TSearchObjectTool::MaxSumNormAmp, false);
  AmpComparatorDigitEdit->OnChange = store(AmpComparatorDigitEdit, &TSearchObjectTool::AmpComparator, false);
  cmMaxAmp->OnChange = [this](TObject*) {
    if (!Tool || !Vsbl) return;
    // An index of -1, meaning no selection, is stored as 0, the "All" entry.
    SearchTool().typeMaxAmp = std::max(cmMaxAmp->ItemIndex(), 0);
  };
  ApplayBitBtn->OnClick = [this](TObject* sender) { ApplyAndCopyPicture(sender); };
  HyperbolaCheckButton->OnClick = [this](TObject*) {
    if (!Tool) return;
    // Ticking the box puts the point in the middle of the visible samples and of the channel's
    // traces. The sum is made a double before halving, so traces 0 and 501 give 250.5. Without a
    // view the former X stays.
    if (HyperbolaCheckButton->Checked()) {
      SliceSeries->Clear();
      HyperbolaY = (ChartMigration->LeftAxis()->Minimum() + ChartMigration->LeftAxis()->Maximum()) / 2;
      if (const T2Dview* view = Tool->GetViewByIndx(Tool->CurrentNumberView))
        HyperbolaX = static_cast<double>(view->MinNumTraces() + view->MaxNumTraces()) / 2;
      PaintHyperbola(HyperbolaY, HyperbolaX);
    } else {
      HyperbolaSeries->Clear();
    }
  };
  AmpHyperbolaCheckBox->OnClick = [this](TObject*) {
    if (!Tool) return;
    // Moves the same shared point as the "Hyperbola" box does, so a point picked earlier is
    // replaced for the other overlays too.
    if (AmpHyperbolaCheckBox->Checked()) {
      SliceSeries->Clear();
      HyperbolaY = (ChartMigration->LeftAxis()->Minimum() + ChartMigration->LeftAxis()->Maximum()) / 2;
      if (const T2Dview* view = Tool->GetViewByIndx(Tool->CurrentNumberView))
        HyperbolaX = static_cast<double>(view->MinNumTraces() + view->MaxNumTraces()) / 2;
      PaintAmpHyperbola(HyperbolaY, HyperbolaX);
    } else {
      AmpHyperbolaSeries->Clear();
    }
  };
  // Pixels become axis values here, so InspectPoint works in traces and samples and does not
  // depend on zoom or chart size.
  ChartMigration->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
    InspectPoint(ChartMigration->TopAxis()->CalcPosPoint(x), ChartMigration->LeftAxis()->CalcPosPoint(y));
  };
  ChartMigration->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
    lbCursor->SetCaption(QStringLiteral("X=%1,Y=%2")
                             .arg(Round(ChartMigration->TopAxis()->CalcPosPoint(x)))
                             .arg(Round(ChartMigration->LeftAxis()->CalcPosPoint(y))));
  };
  // Enter in a numeric edit finishes its entry; elsewhere it is OK.
  for (TDigitEdit* edit : {XupDigitEdit, YupDigitEdit, RxyDigitEdit, dWaveDigitEdit, ShowWaveDigitEdit,
                           FilterMaxDigitEdit, XYProportionalDigitEdit, DistanceReceptDigitEdit, MinAmpDigitEdit,
                           SizeHiperbolaDigitEdit, LEngthHiperbolaDigitEdit, MaxSumNormAmpDigitEdit,
                           AmpComparatorDigitEdit})
    KeepEnterIn(edit);
  // Takes the place of the plain click handler; ApplyAndCopyPicture calls ExecCheckBoxClick
  // itself, so the base behaviour is kept and the picture copy is added.
  ExecCheckBox->OnClick = [this](TObject* sender) { ApplyAndCopyPicture(sender); };
  // FormShow goes first so that the form is set up before the current channel's picture is
  // fetched; messages are then processed to let it appear at once.
  OnShow = [this](TObject* sender) {
    FormShow(sender);
    if (Tool) GetBMPfromView(Tool->CurrentNumberView);
    Application->ProcessMessages();
  };
}

// Callbacks still waiting in the host hold their own reference to this flag, so it outlives the
// form and tells them to do nothing.
TSearchObjectForm::~TSearchObjectForm() { *alive_ = false; }

// Runs the chain, then leaves the picture copy to the host's next repaint, because copying at once
// could show the bitmap from before the run. Tool and Vsbl are tested after the click handler,
// which may have changed them.
void TSearchObjectForm::ApplyAndCopyPicture(TObject* Sender) {
  ExecCheckBoxClick(Sender);
  if (!Tool || !Vsbl) return;
  const std::shared_ptr<bool> alive = alive_;
  Tool->Host().WhenRepainted([this, alive] {
    // The flag is tested before Tool: Tool is a member, and reading it through a destroyed form
    // would be invalid.
    if (*alive && Tool) GetBMPfromView(Tool->CurrentNumberView);
  });
}

// Places a label and its edit on one row. The label ends 4 pixels before the edit: from the
// default left of 8 it is 136 - 4 - 8 = 124 wide, from 120 only 12, enough for the "%". labelMade
// may be null; otherwise it receives the label, which the form owns.
TDigitEdit* TSearchObjectForm::AddEdit(int top, const QString& label, long double min, long double max,
                                       long double step, bool decimals, int labelLeft, TLabel** labelMade) {
  auto* caption = new TLabel(this);
  caption->SetParent(Panel3);
  caption->SetBounds(labelLeft, top + 4, kEditLeft - 4 - labelLeft, 13);
  caption->SetCaption(label);
  if (labelMade) *labelMade = caption;
  auto* edit = new TDigitEdit(this);
  edit->SetParent(Panel3);
  edit->SetBounds(kEditLeft, top, 72, 21);
  edit->SetMinVal(min);
  edit->SetMaxVal(max);
  edit->SetStep(step);
  edit->SetAvailableDecimal(decimals);
  return edit;
}

// The cast is unchecked, so Tool must be set and be a TSearchObjectTool; callers test Tool first.
TSearchObjectTool& TSearchObjectForm::SearchTool() const { return static_cast<TSearchObjectTool&>(*Tool); }

// The reverse of the change handlers: a parameter added to the dialog needs a line here as well as
// a handler, or the edit would show a stale value after a change of channel.
void TSearchObjectForm::DisplayToolParam() {
  const TSearchObjectTool& t = SearchTool();
  XupDigitEdit->SetValueInt(t.Xup);
  YupDigitEdit->SetValueInt(t.Yup);
  RxyDigitEdit->SetValueInt(t.Rxy);
  dWaveDigitEdit->SetValueInt(t.dWave);
  MatrixCh->SetChecked(t.Matrix);
  ShowWaveDigitEdit->SetValueInt(t.ShowWave);
  chFilterMax->SetChecked(t.FilterMax);
  FilterMaxDigitEdit->SetValueInt(t.FilterMaxPorog);
  XYProportionalDigitEdit->SetValueReal(t.XYProportional);
  DistanceReceptDigitEdit->SetValueReal(t.DistanceRecept);
  MinAmpDigitEdit->SetValueInt(t.MinAmpSect);
  SizeHiperbolaDigitEdit->SetValueInt(t.SizeHyperbola);
  LEngthHiperbolaDigitEdit->SetValueInt(t.CountPointAtCurve);
  MaxSumNormAmpDigitEdit->SetValueInt(t.MaxSumNormAmp);
  DeleteDownPointsCh->SetChecked(t.DeleteDownPoints);
  AmpComparatorDigitEdit->SetValueInt(t.AmpComparator);
  cmMaxAmp->SetItemIndex(t.typeMaxAmp);
}

// Puts the bitmap of channel `indx` behind the chart. Without a view the labels and series are
// left as they are. A hyperbola left from before is removed if its box is off; with the box on it
// stays over the new picture.
void TSearchObjectForm::GetBMPfromView(int indx) {
  if (!Tool) return;
  const T2Dview* view = ShowChannelOnChart(*Tool, indx, *PanelChartMigration, *ChartMigration, *SeriesNull);
  if (!view) return;
  if (!HyperbolaCheckButton->Checked()) HyperbolaSeries->Clear();
  OrigWave->SetCaption(QString::number(view->Settings()->GetSpeedLight()));
}

namespace {
// Collects what the curve calculations need, so that they depend on neither form nor tool. The
// view must have settings; both painters check that first. DepthStep is the depth between samples
// 0 and 1 and stands for the whole trace.
TOverlayGeometry OverlayGeometry(const TSearchObjectTool& t, const T2Dview& view) {
  TOverlayGeometry g;
  g.NullShift = view.Settings()->GetNullShift();
  g.DepthStep = view.SampleToDepth(1) - view.SampleToDepth(0);
  g.DistanceRecept = t.DistanceRecept;
  g.XYProportional = t.XYProportional;
  g.SizeHyperbola = t.SizeHyperbola;
  return g;
}
}  // namespace

// Both curves are cleared before any test, so an unticked box or a missing view leaves no old
// hyperbola behind. A caller that wants the amplitude curve as well must paint it afterwards.
void TSearchObjectForm::PaintHyperbola(double Ya, double X) {
  HyperbolaSeries->Clear();
  AmpHyperbolaSeries->Clear();
  if (!Tool || !HyperbolaCheckButton->Checked()) return;
  const T2Dview* view = Tool->GetViewByIndx(Tool->CurrentNumberView);
  if (!view || !view->Settings()) return;
  Fill(HyperbolaSeries, HyperbolaOverlay(OverlayGeometry(SearchTool(), *view), Ya, X));
}

void TSearchObjectForm::PaintAmpHyperbola(double Ya, double X) {
  // Leaves before clearing when the box is off, so the list keeps what the polyline wrote there.
  if (!Tool || !AmpHyperbolaCheckBox->Checked()) return;
  AmpHyperbolaSeries->Clear();
  AmpListBox->Clear();
  const T2Dview* view = Tool->GetViewByIndx(Tool->CurrentNumberView);
  if (!view || !view->Settings()) return;
  TSearchObjectTool& t = SearchTool();
  // Changes the tool's own value and not a local copy, so later users of MaxAmp see 1 in place of
  // 0 as well.
  if (t.MaxAmp == 0) t.MaxAmp = 1;
  const int32_t longTrace = view->Settings()->GetLongTrace();
  TOverlayChannel c;
  c.Data = view->dezoData.Data();
  c.LongTrace = longTrace;
  // The smaller of the view's trace count and the whole traces in the data block: 1,024,000 bytes
  // at 512 samples of 4 bytes give 500. A trace length of 0 gives no traces and avoids the
  // division.
  c.Traces = longTrace > 0 ? std::min(view->NumTraces(), view->dezoData.Bytes() / 4 / longTrace) : 0;
  c.MinNumTraces = view->MinNumTraces();
  // The profile is placed by the right end of the top axis and the middle of the left one, so it
  // follows the visible range and not the picked point.
  const double T = ChartMigration->TopAxis()->Maximum();
  const double M = (ChartMigration->LeftAxis()->Minimum() + ChartMigration->LeftAxis()->Maximum()) / 2;
  const TAmpProfile p = AmpHyperbolaProfile(OverlayGeometry(t, *view), c, Ya, X, t.MaxAmp, T, M);
  // The detector sees a profile only if one was computed. The list is filled either way, while the
  // curve and its guide lines need a computed profile.
  const bool detected = p.Computed && t.DetectDugis(p.Profile);
  if (p.Computed) FreqSeries->Clear();
  AmpListBox->SetItems(AmpProfileLines(p, Ya, X, detected));
  if (!p.Computed) return;
  Fill(AmpHyperbolaSeries, p.Points);
  SliceSeries->Clear();
  SliceSeries->AddXY(T - 400, M);
  SliceSeries->AddXY(T, M);
  SeriesD->SetActive(true);
  SeriesD->Clear();
  SeriesD->AddXY(T - 200, M - 100);
  SeriesD->AddXY(T - 200, M + 100);
}

void TSearchObjectForm::PaintSelectPolyLiny(double Ya, double X) {
  SelectPolyLineSeries->Clear();
  // With X/Y at 0 no chain is sought; the old polyline is already gone by then, but the list keeps
  // its text.
  if (!Tool || !cbPolyLine->Checked() || SearchTool().XYProportional == 0) return;
  TSearchObjectTool& t = SearchTool();
  // Rounding gives a 64-bit value; it is limited to the 32-bit range before the cast, so a point
  // far off the chart cannot wrap round to a false position.
  const int32_t x = static_cast<int32_t>(std::clamp<int64_t>(Round(X), INT32_MIN, INT32_MAX));
  const int32_t y = static_cast<int32_t>(std::clamp<int64_t>(Round(Ya), INT32_MIN, INT32_MAX));
  TChainPoints points;
  const TChainResult r = t.GetSelectPolyLine(false, x, y, points);
  AmpListBox->Clear();
  // Without planes there is nothing to describe, and the list stays empty while the line is still
  // drawn.
  if (const std::optional<TSearchPlanes> planes = t.DialogPlanes(false))
    AmpListBox->SetItems(ChainLines(r, points, *planes, x, y, t.SizeHyperbola, t.MiddleAmp));
  // Left and Right themselves are excluded: with Left = 3 and Right = 7 points 4, 5 and 6 are
  // drawn, and with Right = Left + 1 none. The indices must lie within `points`, as there is no
  // range check here.
  for (int32_t v = r.Left + 1; v <= r.Right - 1; ++v) {
    const TChainPoint& q = points[static_cast<size_t>(v)];
    SelectPolyLineSeries->AddXY(q.X, q.Y);
  }
}

// The point is remembered even with every overlay off, so that later redraws, such as after an
// edit of X/Y, use it again.
void TSearchObjectForm::InspectPoint(double x, double y) {
  HyperbolaX = x;
  HyperbolaY = y;
  RedrawOverlays();
}

// The order matters twice: PaintHyperbola clears the amplitude curve, so it goes before
// PaintAmpHyperbola, and the polyline goes last, so its lines replace the profile's in the shared
// list.
void TSearchObjectForm::RedrawOverlays() {
  if (HyperbolaCheckButton->Checked()) PaintHyperbola(HyperbolaY, HyperbolaX);
  if (AmpHyperbolaCheckBox->Checked()) PaintAmpHyperbola(HyperbolaY, HyperbolaX);
  if (cbPolyLine->Checked()) PaintSelectPolyLiny(HyperbolaY, HyperbolaX);
}

void TSearchObjectForm::RedrawOnlyWave() {
  TSearchObjectTool& t = SearchTool();
  // Resets the flag on leaving the method, also when the run throws; a flag left on would turn the
  // next full search into a mere redraw.
  struct TOnlyPaintScope {
    TSearchObjectTool& tool;
    ~TOnlyPaintScope() { tool.isOnlyPaintWave = false; }
  } scope{t};
  t.isOnlyPaintWave = true;
  ApplyAndCopyPicture(this);
}
