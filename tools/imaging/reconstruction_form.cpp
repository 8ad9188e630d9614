/*
 * Builds the dialog shared by the reconstruction tools and ties its controls to the tool. The
 * constructor stacks the parameter rows, creates the chart with its series and wires the events. A
 * changed edit goes to the tool through TakeEdits; Apply runs the inherited click handler and
 * fetches the new picture once the host has repainted; a scan button stores the sets and calls
 * RunScan. HyperbolaX and HyperbolaY hold the overlay's apex and are shared by the check box, the
 * mouse and the arc preview. Work that can outlast the form checks a shared flag before touching
 * it.
 */
#include "tools/imaging/reconstruction_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/memo.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "tools/common_tool.h"
#include "tools/imaging/search_object_overlays.h"
#include "tools/tool_host.h"

#include <chrono>
#include <thread>

RESOURCESTRING(SReconstructionHyperbola, "Hyperbola");
RESOURCESTRING(SReconstructionXY, "X/Y");
RESOURCESTRING(SReconstructionApplay, "Applay");
RESOURCESTRING(SReconstructiondH, "dH");
RESOURCESTRING(SReconstructionDistance, "Distance between transmitt and reception");
RESOURCESTRING(SReconstructionTransSide, "Trans:- before, + after");
RESOURCESTRING(SReconstructionStartSpacing, "Start Trns/Reciv: -/+");
RESOURCESTRING(SReconstructionAngle, "Angle transmitt");
RESOURCESTRING(SReconstructionDecrise, "Decrise on, %");
RESOURCESTRING(SReconstructionIteration, "Iteration");
RESOURCESTRING(SReconstructionSearchHint, "Search Angle");
RESOURCESTRING(SReconstructionTimeAxis, "#0 Time, ns");
RESOURCESTRING(SReconstructionDepthAxis, "Depth, m");

namespace reconstruction_layout {
constexpr int kWidth = 1146;
constexpr int kHeight = 633;
// The parameter panel is as wide as its longest labels need beside the edits and
// scan buttons in the toolkit's font; the picture takes the rest.
constexpr int kInnerLeft = TReconstructionForm::LabelLeft;
constexpr int kInnerWidth = TReconstructionForm::InnerWidth;
// The inner width plus the same margin on both sides.
constexpr int kPanel = kInnerWidth + 2 * kInnerLeft;
constexpr int kEditLeft = TReconstructionForm::EditLeft;
constexpr int kEditWidth = 64;
constexpr int kSearchLeft = kEditLeft + kEditWidth + 4;
// A heading that needs two lines of the panel's width.
constexpr int kTwoLineHeading = 28;
// The overlay's hyperbola: offsets -100 .. 100.
constexpr int32_t kOverlaySide = 100;

}  // namespace reconstruction_layout

TLabel* TReconstructionForm::AddPanelLabel(int left, int top, int width, const QString& text) {
  auto* label = new TLabel(this);
  label->SetParent(LeftPanel);
  label->SetBounds(left, top, width, 13);
  label->SetCaption(text);
  return label;
}

TDigitEdit* TReconstructionForm::AddDigitEdit(int top, const QString& label, long double min, long double max,
                                              long double step, bool decimals, bool sign) {
  // An empty label makes no control, for callers that place their own text. The offset of 4
  // centres a label 13 high on an edit 21 high.
  if (!label.isEmpty()) AddPanelLabel(LabelLeft, top + 4, EditLeft - 12, label);
  auto* e = new TDigitEdit(this);
  e->SetParent(LeftPanel);
  e->SetBounds(EditLeft, top, editWidth_, 21);
  e->SetMinVal(min);
  e->SetMaxVal(max);
  e->SetStep(step);
  e->SetAvailableDecimal(decimals);
  e->SetAvailableSign(sign);
  return e;
}

TReconstructionForm::TReconstructionForm(TComponent* AOwner, const TReconstructionLayout& layout)
    : TToolForm(AOwner, [&layout] {
        TToolFormOptions options;
        options.PreviewAlwaysApplied = layout.PreviewAlwaysApplied;
        // Shown, the dialog runs nothing; a change re-runs the dialog's channel (all
        // of them while adding or when Apply changes in every set).
        options.PreviewOnShow = false;
        options.PreviewAllChannels = false;
        return options;
      }()) {
  using reconstruction_layout::kEditLeft, reconstruction_layout::kHeight, reconstruction_layout::kInnerLeft,
      reconstruction_layout::kInnerWidth, reconstruction_layout::kPanel, reconstruction_layout::kSearchLeft,
      reconstruction_layout::kTwoLineHeading, reconstruction_layout::kWidth;
  constexpr int kRow = RowHeight;
  SetCaption(layout.Caption);
  // Must be set before the first AddDigitEdit, which reads it. Without scan buttons the edit takes
  // their space too and reaches the panel's inner right edge.
  editWidth_ = layout.ScanControls ? reconstruction_layout::kEditWidth : kInnerLeft + kInnerWidth - kEditLeft;
  SetClientWidth(kWidth);
  SetClientHeight(kHeight);

  LeftPanel = new TPanel(this);
  LeftPanel->SetParent(this);
  LeftPanel->SetBounds(0, 0, kPanel, kHeight);
  PutProtocolControlsOn(*LeftPanel);
  EditCaption->SetBounds(kInnerLeft, 8, kInnerWidth, 21);
  ExecCheckBox->SetBounds(kInnerLeft, 36, 60, 17);
  HyperbolaCheckButton = new TCheckBox(this);
  HyperbolaCheckButton->SetParent(LeftPanel);
  HyperbolaCheckButton->SetBounds(kEditLeft, 36, 100, 17);
  HyperbolaCheckButton->SetCaption(LoadResString(SReconstructionHyperbola));
  // "Applay" does what a click on Apply does: it sits beside the box.
  ApplayBitBtn = new TBitBtn(this);
  ApplayBitBtn->SetParent(LeftPanel);
  ApplayBitBtn->SetBounds(72, 34, 60, 21);
  ApplayBitBtn->SetCaption(LoadResString(SReconstructionApplay));
  ApplayBitBtn->SetHint(LoadResString(SReconstructionApplay));

  // Returns nullptr when the layout has no scan controls, so the button members may be null and
  // are tested before an event is attached.
  const auto search = [this, &layout](int top) -> TBitBtn* {
    if (!layout.ScanControls) return nullptr;
    auto* b = new TBitBtn(this);
    b->SetParent(LeftPanel);
    b->SetBounds(kSearchLeft, top, 28, 21);
    b->SetCaption(QStringLiteral("?"));
    b->SetHint(LoadResString(SReconstructionSearchHint));
    return b;
  };

  // The running y of the last row placed. Each AddDigitEdit call advances it inside its argument,
  // and the search call that follows reads the new value, which keeps button and edit on one line.
  int top = 62;
  const auto labelOr = [](const QString& own, const QString& shared) { return own.isEmpty() ? shared : own; };
  XYProportionalDigitEdit =
      AddDigitEdit(top, labelOr(layout.XYLabel, LoadResString(SReconstructionXY)), 0.1L, 100, 0.1L, true, false);
  XYProportionalDigitEdit->SetValueReal(1);
  SearchX_YBitBtn = search(top);
  dHDigitEdit = AddDigitEdit(top += kRow, labelOr(layout.dHLabel, LoadResString(SReconstructiondH)), -1000, 1000, 1,
                             false, true);
  dHDigitEdit->SetValueInt(0);
  SearchdHBitBtn = search(top);
  TLabel* heading = AddPanelLabel(kInnerLeft, top += kRow, kInnerWidth, LoadResString(SReconstructionDistance));
  heading->SetWordWrap(true);
  heading->SetBounds(kInnerLeft, top, kInnerWidth, kTwoLineHeading);
  // Leaves top 12 below the heading's own top, so both branches continue from there. With start
  // spacing the edit lands 30 below the heading's top, just under its 28 pixels; otherwise a
  // further label lands at 28 and the edit at 46.
  top += kTwoLineHeading - 16;
  if (layout.StartSpacing) {
    DistanceReceptDigitEdit = AddDigitEdit(top += 18, QString(), -10, 10, 0.01L, true, true);
    AddPanelLabel(kInnerLeft, top + 4, kEditLeft - 12, LoadResString(SReconstructionStartSpacing))
        ->Font()
        ->SetColor(clBlue);
  } else {
    AddPanelLabel(kInnerLeft, top += 16, kInnerWidth, LoadResString(SReconstructionTransSide));
    DistanceReceptDigitEdit = AddDigitEdit(top += 18, QString(), -10, 10, 0.01L, true, true);
  }
  DistanceReceptDigitEdit->SetValueReal(0);
  SearchDistRTBitBtn = search(top);
  // The y of the first row left empty after the distance. The next statement moves top past all
  // RowsAfterDistance rows, so the controls below make room for them.
  DistanceRowsTop = top + kRow;
  top += kRow * layout.RowsAfterDistance;
  // The angle, decrease and iteration edits are created in this branch alone; code that uses them
  // has to allow for a layout without scan controls.
  if (layout.ScanControls) {
    MinAmpDigitEdit = AddDigitEdit(top += kRow, LoadResString(SReconstructionAngle), 1, 1000, 1, false, false);
    MinAmpDigitEdit->SetValueInt(30);
    SearchBitBtn = search(top);
    ZatuhanieDigitEdit = AddDigitEdit(top += kRow, LoadResString(SReconstructionDecrise), 0, 99, 1, false, false);
    ZatuhanieDigitEdit->SetValueInt(75);
    SearchDecriseBitBtn = search(top);
    LEngthHiperbolaDigitEdit =
        AddDigitEdit(top += kRow, LoadResString(SReconstructionIteration), 0, 100, 1, false, false);
    LEngthHiperbolaDigitEdit->SetValueInt(6);
  }
  IterationRowsTop = top + kRow;
  top += kRow * layout.RowsAfterIteration;
  InfoMemo = new TMemo(this);
  InfoMemo->SetParent(LeftPanel);
  top += kRow + 4;
  // The log takes the height that is left: its bottom stays at 633 - 42 = 591, above the buttons
  // at 600, however many rows are reserved. Extra rows shorten the log and do not move the
  // buttons.
  InfoMemo->SetBounds(kInnerLeft, top, kInnerWidth, kHeight - top - 42);
  InfoMemo->SetReadOnly(true);
  InfoMemo->SetScrollBars(ssVertical);
  // Both buttons are placed from the panel's right margin: OK starts 156 before it and is 75 wide,
  // so it ends 81 before it and leaves 6 pixels to Cancel.
  OKBitBtn->SetBounds(kPanel - kInnerLeft - 156, kHeight - 33, 75, 25);
  CancelBitBtn->SetBounds(kPanel - kInnerLeft - 75, kHeight - 33, 75, 25);

  auto* right = new TPanel(this);
  right->SetParent(this);
  right->SetBounds(kPanel, 0, kWidth - kPanel, kHeight);
  auto* scroll = new TScrollBox(this);
  scroll->SetParent(right);
  scroll->SetBounds(0, 0, kWidth - kPanel, kHeight);
  PanelChartMigration = new TPanel(this);
  PanelChartMigration->SetParent(scroll);
  PanelChartMigration->SetBounds(0, 0, kWidth - kPanel, kHeight);
  ChartMigration = new TChart(this);
  ChartMigration->SetParent(PanelChartMigration);
  ChartMigration->SetBounds(0, 0, kWidth - kPanel, kHeight);
  ChartMigration->SetBackImageMode(pbmCustom);
  // Time grows downwards, as in the channel's picture.
  ChartMigration->LeftAxis()->SetInverted(true);
  ChartMigration->LeftAxis()->SetTitle(LoadResString(SReconstructionTimeAxis));
  ChartMigration->RightAxis()->SetTitle(LoadResString(SReconstructionDepthAxis));
  ChartMigration->TopAxis()->SetVisible(true);
  SeriesNull = AddPictureSeries<TLineSeries>(this, ChartMigration, clBlue);
  HyperbolaSeries = AddPictureSeries<TLineSeries>(this, ChartMigration, clRed);
  SliceSeries = AddPictureSeries<TLineSeries>(this, ChartMigration, clBlack);
  PositionSeries = AddPictureSeries<TLineSeries>(this, ChartMigration, clBlack);
  SeriesDepth = AddPictureSeries<TLineSeries>(this, ChartMigration, clBlack);
  // Tied to the right axis, so depth has a scale of its own beside the time on the left.
  SeriesDepth->SetVertAxis(aRightAxis);
  SizeSeries = AddPictureSeries<TLineSeries>(this, ChartMigration, clBlack);

  // ---- Events ------------------------------------------------------------------
  // The edits take their values as their text changes; nothing is stored in a set
  // and nothing re-runs until Apply.
  const auto take = [this](bool overlay) {
    return [this, overlay](TObject*) {
      if (!Tool || !Vsbl) return;
      TakeEdits();
      if (overlay) RepaintOverlay();
    };
  };
  XYProportionalDigitEdit->OnChange = take(true);
  dHDigitEdit->OnChange = take(true);
  DistanceReceptDigitEdit->OnChange = take(true);
  // PaintHyperbola reads none of these three values, so no redraw is needed.
  for (TDigitEdit* e : {MinAmpDigitEdit, ZatuhanieDigitEdit, LEngthHiperbolaDigitEdit})
    if (e) e->OnChange = take(false);
  ExecCheckBox->OnClick = [this](TObject* sender) { ApplyAndCopyPicture(sender); };
  ApplayBitBtn->OnClick = [this](TObject* sender) { ApplyAndCopyPicture(sender); };
  // The index in this array is the number handed to RunScan: 0 X/Y, 1 dH, 2 spacing, 3 angle, 4
  // decrease. A changed order would make the buttons scan the wrong parameter.
  TBitBtn* const scans[] = {SearchX_YBitBtn, SearchdHBitBtn, SearchDistRTBitBtn, SearchBitBtn, SearchDecriseBitBtn};
  for (int32_t k = 0; k < 5; ++k)
    if (scans[k]) scans[k]->OnClick = [this, k](TObject*) { Search(k); };
  HyperbolaCheckButton->OnClick = [this](TObject*) {
    if (!Tool) return;
    if (!HyperbolaCheckButton->Checked()) {
      HyperbolaSeries->Clear();
      return;
    }
    SliceSeries->Clear();
    // The apex starts in the middle of the visible time range and of the view's traces; an axis
    // from 0 to 400 puts it at 200. Without a view HyperbolaX keeps its last value.
    HyperbolaY = (ChartMigration->LeftAxis()->Minimum() + ChartMigration->LeftAxis()->Maximum()) / 2;
    if (const T2Dview* view = Tool->GetViewByIndx(Tool->CurrentNumberView))
      HyperbolaX = static_cast<double>(view->MinNumTraces() + view->MaxNumTraces()) / 2;
    PaintHyperbola(HyperbolaY, HyperbolaX);
  };
  ChartMigration->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
    // The axes of SizeSeries turn the mouse's pixels into chart coordinates, the units in which
    // the apex is kept.
    PickPoint(SizeSeries->GetHorizAxis()->CalcPosPoint(x), SizeSeries->GetVertAxis()->CalcPosPoint(y));
  };
  // Enter in these edits finishes the entry; elsewhere (the decrease included) it
  // is OK.
  for (TDigitEdit* e : {XYProportionalDigitEdit, dHDigitEdit, DistanceReceptDigitEdit, MinAmpDigitEdit,
                        LEngthHiperbolaDigitEdit})
    if (e) KeepEnterIn(e);
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
    // Read by a running reconstruction between its iterations.
    if (key == VK_SPACE && Tool) RequestStop();
    FormKeyDown(sender, key, shift);
  };
  OnShow = [this](TObject* sender) {
    FormShow(sender);
    if (Tool) GetBMPfromView(Tool->CurrentNumberView);
    Application->ProcessMessages();
  };
}

// Callbacks and scans hold their own reference to this flag, so it can still be read after the
// form has gone.
TReconstructionForm::~TReconstructionForm() { *alive_ = false; }

void TReconstructionForm::ApplyAndCopyPicture(TObject* Sender) {
  ExecCheckBoxClick(Sender);
  if (!Tool || !Vsbl) return;
  const std::shared_ptr<bool> alive = alive_;
  // The callback may run after the form's destruction. It holds the flag by value and tests it
  // before Tool, since Tool is itself a member of the form.
  Tool->Host().WhenRepainted([this, alive] {
    if (*alive && Tool) GetBMPfromView(Tool->CurrentNumberView);
  });
}

void TReconstructionForm::Search(int32_t typePodbor) {
  if (!Tool) return;
  // The edits are taken first, so that the sets stored below hold what the dialog shows.
  TakeEdits();
  // Stored here so that SetAllParamAs(0) below works from the current values of channel 0. With
  // another channel in the dialog the working values are not channel 0's, and its set is left
  // alone.
  if (Tool->CurrentNumberView == 0) Tool->SaveParamPlugin(0);
  if (adding) {
    Tool->SetAllParamAs(0);
  } else {
    Tool->SaveParamPlugin(Tool->CurrentNumberView);
  }
  // RunScan processes messages and the dialog may be destroyed meanwhile, so no member may be used
  // after it until this local copy has been tested.
  const std::shared_ptr<bool> alive = alive_;
  try {
    RunScan(typePodbor);
  } catch (...) {
    // The scan leaves the scanned parameter at its last candidate, an error too.
    if (*alive) TakeEditsAfterScan();
    Application->HandleException(std::current_exception());
    // Returning here keeps TakeEditsAfterScan from running a second time below.
    return;
  }
  if (*alive) TakeEditsAfterScan();
}

void TReconstructionForm::PaintHyperbola(double Y, double X) {
  // Pending messages come first: they may change the tool or its view, so both are read
  // afterwards.
  Application->ProcessMessages();
  HyperbolaSeries->Clear();
  if (!Tool) return;
  const T2Dview* view = Tool->GetViewByIndx(Tool->CurrentNumberView);
  if (!view || !view->Settings()) return;
  const TOverlayValues v = OverlayValues(*view);
  // Offset i lies i steps from the apex; the hyperbola's X/Y is per trace.
  TOverlayGeometry g;
  g.NullShift = view->Settings()->GetNullShift();
  g.DepthStep = view->SampleToDepth(1) - view->SampleToDepth(0);
  g.DistanceRecept = v.DistanceRecept;
  // The geometry counts in points, Step traces apart. An X/Y of 10 per trace with a Step of 0.5
  // becomes 5 per point.
  g.XYProportional = v.XYProportional * v.Step;
  g.SizeHyperbola = reconstruction_layout::kOverlaySide;
  g.SideLimit = reconstruction_layout::kOverlaySide;
  const TOverlayPoints points = HyperbolaOverlay(g, Y, X);
  for (size_t k = 0; k < points.size(); ++k) {
    // With a Step of 1 the point's own x is used. Otherwise x is worked out from the index, where
    // 100 is the apex: with X = 40 and Step = 0.5, index 120 lies at 40 + 20 * 0.5 = 50.
    const double x = v.Step == 1 ? points[k].first
                                 : X + (static_cast<double>(k) - reconstruction_layout::kOverlaySide) * v.Step;
    HyperbolaSeries->AddXY(x, points[k].second);
  }
}

void TReconstructionForm::RepaintOverlay() {
  if (HyperbolaCheckButton->Checked()) PaintHyperbola(HyperbolaY, HyperbolaX);
}

void TReconstructionForm::PickPoint(double x, double y) {
  // The point is kept even while the box is off, but checking the box moves the apex back to the
  // middle.
  HyperbolaX = x;
  HyperbolaY = y;
  RepaintOverlay();
}

void TReconstructionForm::ClearLog() { InfoMemo->Clear(); }

void TReconstructionForm::AddLog(const QString& line, bool focusMemo) {
  // CanFocus is asked first, because SetFocus needs a control that is able to take the focus.
  if (focusMemo && InfoMemo->CanFocus()) InfoMemo->SetFocus();
  InfoMemo->Append(line);
}

void TReconstructionForm::DrawArc(int32_t y, int32_t halfWidth, const std::function<double(int32_t)>& depth,
                                  const T2Dview& view) {
  HyperbolaSeries->Clear();
  const double centre = static_cast<double>(view.MinNumTraces() + view.MaxNumTraces()) / 2;
  // Draws 2 * halfWidth + 1 points: a half width of 3 about trace 50 covers 47 to 53. The depth
  // function is called only in this loop, before messages are processed, so it may refer to the
  // caller's data.
  for (int32_t i = -halfWidth; i <= halfWidth; ++i) HyperbolaSeries->AddXY(i + centre, depth(i));
  // The overlay's apex moves along with the arc, so a later RepaintOverlay draws at the last row
  // shown.
  HyperbolaX = centre;
  HyperbolaY = y;
  ChartMigration->Invalidate();
  // A message may close the dialog, so no member is used after this call.
  Application->ProcessMessages();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TReconstructionForm::ShowChannel(int channel) {
  if (!Tool) return;
  // The host prepares the channel's picture before GetBMPfromView puts it on the chart.
  Tool->Host().PrepareBmp(channel);
  GetBMPfromView(channel);
}

// Needs a layout with scan controls, since the angle, iteration and decrease edits are used
// without a null test.
void TReconstructionForm::ShowReconstructionFields(const TReconstructionFields& fields, long double decriseAmp) {
  XYProportionalDigitEdit->SetValueReal(fields.XYProportional);
  MinAmpDigitEdit->SetValueInt(fields.MinAmpSect);
  LEngthHiperbolaDigitEdit->SetValueInt(fields.SizeHyperbola);
  DistanceReceptDigitEdit->SetValueReal(fields.DistanceRecept);
  dHDigitEdit->SetValueInt(fields.dH);
  // The tool keeps a fraction and the edit shows whole percent: 0.75 becomes 75. Rounding keeps a
  // product slightly under a whole number from losing one percent.
  ZatuhanieDigitEdit->SetValueInt(RoundToInt32(decriseAmp * 100));
}

// The reverse of ShowReconstructionFields, with the same need for all six edits.
void TReconstructionForm::TakeReconstructionFields(TReconstructionFields& fields, long double& decriseAmp) const {
  fields.XYProportional = XYProportionalDigitEdit->ValueReal();
  fields.dH = dHDigitEdit->ValueInt();
  fields.DistanceRecept = DistanceReceptDigitEdit->ValueReal();
  fields.MinAmpSect = MinAmpDigitEdit->ValueInt();
  // The long double divisor matters: 75 / 100.0L gives 0.75, where an integer division would give
  // 0.
  decriseAmp = ZatuhanieDigitEdit->ValueInt() / 100.0L;
  fields.SizeHyperbola = LEngthHiperbolaDigitEdit->ValueInt();
}
