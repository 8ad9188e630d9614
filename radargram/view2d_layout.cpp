// The radargram window's channel panels: their creation from channel 0's
// designed panel, and their layout in one or two columns, with the depth-slice
// panel, one channel shown alone and the collapsible page control; and the
// places of the View, GPS and Palettes pages' controls.

#include "radargram/view2d_form.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/button_group.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/component_clone.h"
#include "platform/ui/image.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "platform/ui/tree_view.h"
#include "profiledata/digit_edit.h"

#include <algorithm>

namespace {

// Divides the window's area among the channel panels, the depth-slice panel and the page control.
// CreateChannelControls must succeed first, as it fills the per-slot arrays the other methods
// index; a slot without a panel holds null. ReCreateViewInterface stacks the panels into Panel5
// and the second column Panel5_1, then calls FormResize, which ends in FinishResize and
// ResizePanelsChart, where the places from LayoutChannelPanels are applied. The choices of
// columns, shown channels and slice live in channels_ and slice_, and resizing_ keeps a resize
// from starting inside another.
constexpr int kTopAxisHeight = 34;
constexpr int kPageWidthSimple = 236;
constexpr int kPageWidthGps = 463;
constexpr int kPageWidth = 270;
// Lies between the simple page's 236 and the normal 270, so a control at the simple width counts
// as collapsed and one at the other widths as open.
constexpr int kPageWidthCollapseAbove = 250;

// Looks a copy up by the name cloning gave it, such as "ChartView_" and 3 for "ChartView_3". A
// missing copy or one of another type throws, so callers use the result without a null test.
template <typename T>
T* Named(TComponent& owner, const char* prefix, int index) {
  const QString name = QString::fromLatin1(prefix) + QString::number(index);
  auto* found = dynamic_cast<T*>(owner.FindComponent(name));
  if (!found) throw EComponentError("The copy " + name.toStdString() + " is missing");
  return found;
}

}  // namespace

// ---- The pages' controls -----------------------------------------------------------------

void TView2DForm::LayOutPages() {
  // The View page: rows of buttons within the page's client width (the page
  // control's width less the tabs at its side).
  constexpr int kLeft = 8;
  // Rows are 32 apart and the buttons 24 high, which leaves 8 between them.
  constexpr int kRow = 32;
  // Two halves and the gap make the full-width buttons: 2 * 110 + 6 = 226, ending at 234.
  constexpr int kHalf = 110;
  constexpr int kGap = 6;
  View2ColSpeedButton->SetBounds(kLeft, 8, 120, 24);
  // The proportions, "2:1" to "1:5", in one row.
  constexpr int kPropWidth = 35;
  TSpeedButton* const proportions[] = {Prop21SpeedButton,  Prop11SpeedButton,  Prop12SpeedButton,
                                       PropN11SpeedButton, PropN13SpeedButton, PropN15SpeedButton};
  // The step is 37, so the sixth button starts at 8 + 5 * 37 = 193 and ends at 228, inside the
  // width of the rows below.
  for (int i = 0; i < 6; ++i) proportions[i]->SetBounds(kLeft + i * (kPropWidth + 2), 8 + kRow, kPropWidth, 24);
  HyperbolaCheckButton->SetBounds(kLeft, 8 + 2 * kRow, kHalf, 24);
  DepthCheckButton->SetBounds(kLeft + kHalf + kGap, 8 + 2 * kRow, kHalf, 24);
  TopoCorrSpeedButton->SetBounds(kLeft, 8 + 3 * kRow, 2 * kHalf + kGap, 24);
  FlipSpeedButton->SetBounds(kLeft, 8 + 4 * kRow, 2 * kHalf + kGap, 24);
  MeniumButton->SetBounds(kLeft, 8 + 5 * kRow, 24, 24);
  // One pixel lower than the button beside it, which centres the 22-high edit in the 24-high row.
  DepthDigitEdit->SetBounds(kLeft + 32, 8 + 5 * kRow + 1, 80, 22);
  SetNullSpeedButton->SetBounds(kLeft, 8 + 6 * kRow, 2 * kHalf + kGap, 24);
  ZoomComboBox->SetBounds(kLeft, 8 + 7 * kRow, 2 * kHalf + kGap, 24);
  BitBtn1->SetBounds(kLeft, 8 + 8 * kRow, kHalf, 24);
  ZoomOutBitBtn->SetBounds(kLeft + kHalf + kGap, 8 + 8 * kRow, kHalf, 24);
  SpeedButtonShowVertGrid->SetBounds(kLeft, 8 + 9 * kRow, kHalf, 24);
  ShowHorGridSpeedButton->SetBounds(kLeft + kHalf + kGap, 8 + 9 * kRow, kHalf, 24);
  HandSpeedButton->SetBounds(kLeft, 8 + 10 * kRow, kHalf, 24);
  WiggleSpeedButton->SetBounds(kLeft + kHalf + kGap, 8 + 10 * kRow, kHalf, 24);

  // The GPS page: the track chart within the page's width.
  // The window's controls go one by one when it is freed: nothing is fitted then.
  const auto fitGps = [this] {
    if (IsDestroying()) return;
    // Leaves the chart's left margin on both sides: a client width of 435 with a margin of 4 gives
    // 427, the width of the table above it. A very narrow page still gets 1, not a negative width.
    GPSTrekChart->SetWidth(std::max(1, GPSTabSheet->ClientWidth() - 2 * GPSTrekChart->Left()));
  };
  // Fitted once by hand for the present size; the handler set next takes over for later changes.
  fitGps();
  GPSTabSheet->OnResize = [fitGps](TObject*) { fitGps(); };
  // The Palettes page: the palette buttons take what the page has below the
  // palette editor.
  const auto fitPalettes = [this] {
    if (IsDestroying()) return;
    // Keeps 4 pixels free at the bottom and does not go below 1 on a page too short for the
    // buttons.
    PalButtonGroup->SetHeight(std::max(1, PalTabSheet->ClientHeight() - PalButtonGroup->Top() - 4));
  };
  fitPalettes();
  PalTabSheet->OnResize = [fitPalettes](TObject*) { fitPalettes(); };
}

// While either flag is set, ResizePanelsChart and ReCreateViewInterface return at once and leave
// the panels as they are.
bool TView2DForm::LayoutSuspended() const {
  return shell_.Layout->isCloseChild() || shell_.Layout->isActivatedClosed();
}

// Lays the depth line flat across the chart at the left axis's minimum. It copies the axis limits
// as they are now, so it has to be called again when they change.
void TView2DForm::ResetDepthLine(int indx) {
  TLineSeries* depth = GetSeriesDepthByIndx(indx);
  TChart* chart = GetChartByIndx(indx);
  if (!depth || !chart) return;
  depth->Clear();
  depth->AddXY(chart->TopAxis()->Minimum(), chart->LeftAxis()->Minimum());
  depth->AddXY(chart->TopAxis()->Maximum(), chart->LeftAxis()->Minimum());
}

// Slot 0 takes the designed controls and the higher slots get copies of them. The result is false
// when a standard exception stops the work; slots filled before that stay filled.
bool TView2DForm::CreateChannelControls() {
  try {
    Panel_[0] = Panel;
    Chart_[0] = ChartView;
    HyperbolaSeries_[0] = HyperbolaSeries;
    SeriesNull_[0] = SeriesNull;
    SizeSeries_[0] = SizeSeries;
    SliceSeries_[0] = SliceSeries;
    PositionSeries_[0] = PositionSeries;
    SeriesDepth_[0] = SeriesDepth;
    ObjectsTreeView_[0] = ObjectsTreeView;
    ProgressPanel_[0] = ProgressPanel;
    ProgressImage_[0] = ProgressImage;
    ResetDepthLine(0);

    for (int i = 1; i < kChannelSlots; ++i) {
      const auto s = static_cast<size_t>(i);
      // Unless flNewCreate is set, slots from NewViewChannalCount() on get no controls. With a
      // count of 4, slot 4 and those above hold nulls, which is why the layout code tests a slot's
      // pointers before use.
      if (!shell_.Layout->flNewCreate() && i >= NewViewChannalCount()) {
        Panel_[s] = nullptr;
        Chart_[s] = nullptr;
        HyperbolaSeries_[s] = SeriesNull_[s] = SizeSeries_[s] = nullptr;
        SliceSeries_[s] = PositionSeries_[s] = SeriesDepth_[s] = nullptr;
        ObjectsTreeView_[s] = nullptr;
        ProgressPanel_[s] = nullptr;
        ProgressImage_[s] = nullptr;
        continue;
      }
      // The panel is copied before the lookups below, which find its chart, series and progress
      // controls by the same index.
      Panel_[s] = dynamic_cast<TPanel*>(CloneComponentWithIndex(i, nullptr, Panel));
      Chart_[s] = Named<TChart>(*this, "ChartView_", i);
      HyperbolaSeries_[s] = Named<TLineSeries>(*this, "HyperbolaSeries_", i);
      SeriesNull_[s] = Named<TLineSeries>(*this, "SeriesNull_", i);
      SizeSeries_[s] = Named<TLineSeries>(*this, "SizeSeries_", i);
      SliceSeries_[s] = Named<TLineSeries>(*this, "SliceSeries_", i);
      PositionSeries_[s] = Named<TLineSeries>(*this, "PositionSeries_", i);
      SeriesDepth_[s] = Named<TLineSeries>(*this, "SeriesDepth_", i);
      ProgressPanel_[s] = Named<TPanel>(*this, "ProgressPanel_", i);
      ProgressImage_[s] = Named<TImage>(*this, "ProgressImage_", i);
      // The tree is copied by a call of its own, not looked up like the panel's parts.
      ObjectsTreeView_[s] = dynamic_cast<TTreeView*>(CloneComponentWithIndex(i, nullptr, ObjectsTreeView));
      ResetDepthLine(i);
    }
    CreateSliceControls();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The slice panel is another copy of channel 0's panel, under the index 99; that number must stay
// clear of the channel slots, or the names would clash. Its chart then gets controls no channel
// has: a track bar, an edit and a check box.
void TView2DForm::CreateSliceControls() {
  Panel_SectOfDeep = dynamic_cast<TPanel*>(CloneComponentWithIndex(99, nullptr, Panel));
  Chart_SectOfDeep = Named<TChart>(*this, "ChartView_", 99);
  TChart& chart = *Chart_SectOfDeep;
  chart.OnBeforeDrawAxes = nullptr;
  chart.LeftAxis()->SetTitle(LoadResString(SChannalAxisTitle));
  // The left axis counts channels here, from 0 to the number in view.
  chart.LeftAxis()->SetMinMax(0, channels_.CountChannalView);
  chart.RightAxis()->SetLabels(false);

  SectOfDeepTrackBar = new TTrackBar(this);
  SectOfDeepTrackBar->SetName(QStringLiteral("SectOfDeepTrackBar"));
  SectOfDeepTrackBar->SetParent(&chart);
  SectOfDeepTrackBar->SetOrientation(trVertical);
  SectOfDeepTrackBar->SetBounds(chart.Width() - 44, 35, 30, std::max(0, chart.Height() - 50));
  // The track bar works in hundredths of the edit's unit: 0 to 1500 stands for 0 to 15, and the
  // starting position 50 for 0.5.
  SectOfDeepTrackBar->SetRange(0, 1500);
  SectOfDeepTrackBar->SetFrequency(100);
  SectOfDeepTrackBar->SetPageSize(10);
  SectOfDeepTrackBar->SetPosition(50);

  SectOfDeepDigitEdit = new TDigitEdit(this);
  SectOfDeepDigitEdit->SetName(QStringLiteral("SectOfDeepDigitEdit"));
  SectOfDeepDigitEdit->SetParent(&chart);
  // Sits directly under the track bar, so the bar's bounds must be set first.
  SectOfDeepDigitEdit->SetBounds(SectOfDeepTrackBar->Left(), SectOfDeepTrackBar->Top() + SectOfDeepTrackBar->Height(),
                                 40, 20);
  SectOfDeepDigitEdit->SetAvailableDecimal(true);
  // Limits and value are taken from the track bar, so a change to its range carries over to the
  // edit. The step of 0.02 equals two of the bar's units.
  SectOfDeepDigitEdit->SetMinVal(SectOfDeepTrackBar->Min() / 100.0L);
  SectOfDeepDigitEdit->SetMaxVal(SectOfDeepTrackBar->Max() / 100.0L);
  SectOfDeepDigitEdit->SetValueReal(SectOfDeepTrackBar->Position() / 100.0L);
  SectOfDeepDigitEdit->SetStep(0.02L);

  AutoDepthOnlineCheck = new TCheckBox(this);
  AutoDepthOnlineCheck->SetName(QStringLiteral("AutoDepthOnlineCheck"));
  AutoDepthOnlineCheck->SetParent(&chart);
  AutoDepthOnlineCheck->SetBounds(chart.Width() - 42, 2, 40, 20);
  AutoDepthOnlineCheck->SetCaption(LoadResString(SAuto));
  AutoDepthOnlineCheck->SetChecked(shell_.Layout->AutoDepthOnline());
  // Comes last, when the three controls exist and have their starting values.
  BindSliceControls();
}

void TView2DForm::PlacePanel(TPanel& panel, const TPanelPlace& place) {
  if (place.collapsed) {
    // A panel already at height 1 keeps its Tag. Collapsing a 200-high panel stores 200; without
    // this test a second collapse would overwrite that with 1.
    if (panel.Height() != 1) panel.SetTag(panel.Height());
    panel.SetHeight(1);
    return;
  }
  // Stores the height from before this call, so it must come ahead of the new height.
  panel.SetTag(panel.Height());
  panel.SetHeight(place.height);
}

void TView2DForm::ShowTopAxis(int indx, bool visible) {
  if (TChart* chart = GetChartByIndx(indx)) chart->TopAxis()->SetVisible(visible);
  // Records the room the axis takes, 34 or 0, alongside its visibility. The index is checked here
  // because the chart lookup above guards just its own line.
  if (indx >= 0 && indx < kChannelSlots) display_.AxisHeight_[static_cast<size_t>(indx)] = visible ? kTopAxisHeight : 0;
}

void TView2DForm::ClearBackImage(int indx) {
  if (TChart* chart = GetChartByIndx(indx)) chart->ClearBackImage();
}

// Puts the panel below those already stacked: aligned to the bottom it moves under them, and going
// back to the top alignment keeps that order. The order of calls is therefore the order on screen.
void TView2DForm::StackInColumn(TPanel& column, TPanel& panel) {
  if (panel.Parent() != &column) panel.SetParent(&column);
  panel.SetAlign(alBottom);
  column.Invalidate();
  panel.SetAlign(alTop);
}

void TView2DForm::ResizePanelsChart() {
  if (LayoutSuspended()) return;
  // The counts are brought into range before use, as CountChannalView bounds the loops over the
  // slot arrays. A single channel in view is forced visible, so the window is not left empty.
  channels_.CountChannalVisible = std::max(1, channels_.CountChannalVisible);
  channels_.CountChannalView = std::clamp(channels_.CountChannalView, 1, kChannelSlots);
  if (channels_.CountChannalView == 1) channels_.arChannalVisible[0] = true;

  TChannelLayoutInput input;
  input.columnHeight = Panel5->Height();
  input.slotCount = channels_.CountChannalView;
  for (int i = 0; i < channels_.CountChannalView; ++i) {
    const auto s = static_cast<size_t>(i);
    // A channel counts as shown when it is switched on and also has its panel and chart, so the
    // layout gives no height to an empty slot.
    input.shown[s] = channels_.arChannalVisible[s] && Panel_[s] && Chart_[s];
  }
  input.twoColumns = channels_.ViewTo2Col;
  input.slice = slice_.ViewSectOfDeep && Panel_SectOfDeep;
  // A negative value means no channel is shown alone.
  input.alone = channels_.NumChartSizeToWindow;
  const TChannelLayout layout = LayoutChannelPanels(input);

  // Panel5_1 is the second column. With 800 pixels to share, one column leaves it 1, two columns
  // give it 400, and a channel shown alone gives it 799 or 1, depending on which column holds that
  // channel.
  const int columns = Panel6->ClientWidth() - Panel2->Width();
  if (!channels_.ViewTo2Col)
    Panel5_1->SetWidth(1);
  else if (input.alone < 0)
    Panel5_1->SetWidth(columns / 2);
  else
    Panel5_1->SetWidth(layout.aloneColumn == 1 ? std::max(1, columns - 1) : 1);

  for (int i = 0; i < channels_.CountChannalView; ++i) {
    const auto s = static_cast<size_t>(i);
    if (!Panel_[s] || !Chart_[s]) continue;
    const TPanelPlace& place = layout.channels[s];
    PlacePanel(*Panel_[s], place);
    ShowTopAxis(i, place.topAxis);
    // The cleared back image gets the picture again at once; a channel that
    // is not shown alone keeps its old zoom bitmap (MakeZoomBmp passes it).
    ClearBackImage(i);
    // Once the zoom bitmaps are built, the picture is just painted again; otherwise the bitmap is
    // made anew for the new size. ResizeWithBuiltZoomBitmaps sets the flag for one pass.
    if (zoomBitmapsBuilt_)
      PaintToScreen(i);
    else
      MakeZoomBmp(i);
    // Tested again after each channel, so the remaining panels are left alone once the flag is
    // set.
    if (shell_.Layout->isActivatedClosed()) return;
  }

  if (Panel_SectOfDeep) {
    PlacePanel(*Panel_SectOfDeep, layout.slice);
    if (input.slice && input.alone < 0) {
      Panel_SectOfDeep->SetAlign(alTop);
      Chart_SectOfDeep->SetColor(clBtnFace);
      Chart_SectOfDeep->TopAxis()->SetVisible(layout.slice.topAxis);
    }
  }

  // Slots past the channels in view may still have panels from a larger count; they shrink to
  // nothing.
  for (int i = channels_.CountChannalView; i < kChannelSlots; ++i) {
    const auto s = static_cast<size_t>(i);
    if (!Panel_[s]) continue;
    Panel_[s]->SetHeight(0);
    Panel_[s]->SetAlign(alBottom);
    ClearBackImage(i);
  }

  for (int i = 0; i < kChannelSlots; ++i) {
    // Done after the panels are placed, so the line takes the current axis limits. It is active
    // just while the slice is in view.
    ResetDepthLine(i);
    if (TLineSeries* depth = GetSeriesDepthByIndx(i)) depth->SetActive(slice_.ViewSectOfDeep);
  }
  Panel5->Invalidate();
}

void TView2DForm::ReCreateViewInterface() {
  if (LayoutSuspended()) return;
  // The caption names the layout a press would bring, not the present one.
  View2ColSpeedButton->SetCaption(LoadResString(channels_.ViewTo2Col ? SOneColumn : STwoColumns));
  // Comes before CountChannalVisible is read for the rows and heights below.
  GetCountChannalVisible();
  const bool slice = slice_.ViewSectOfDeep && Panel_SectOfDeep;
  // One top axis is taken off before the division, since the first panel of a column gets that
  // height added back. With 650 left and 2 rows, a is 325. The division needs at least one row.
  const int inner = Panel6->ClientHeight() - Panel4->Height() - kTopAxisHeight;
  const int rows = ChannelRows(channels_.CountChannalVisible, slice, channels_.ViewTo2Col);
  const int a = inner / rows;
  // In a very low window a - 2 can fall below 0; such heights become 0.
  const auto height = [](int h) { return std::max(0, h); };

  for (int i = 0; i < kChannelSlots; ++i) {
    ResetDepthLine(i);
    if (TLineSeries* depth = GetSeriesDepthByIndx(i)) depth->SetActive(slice_.ViewSectOfDeep);
  }
  // Gives the panels a plain row height first, or 0 when hidden; the branches below then correct
  // those that open a column and stack them.
  if (Panel_SectOfDeep) Panel_SectOfDeep->SetHeight(slice ? height(a - 2) : 0);
  for (int i = 0; i < kChannelSlots; ++i)
    if (TPanel* panel = Panel_[static_cast<size_t>(i)])
      panel->SetHeight(channels_.arChannalVisible[static_cast<size_t>(i)] ? height(a - 2) : 0);
  Panel5_1->SetWidth((Panel6->ClientWidth() - Panel2->Width()) / 2);

  // A panel with the axis gets a + 32 and one without a - 2. The difference is the axis's 34, so
  // the plots come out equally high: with a = 325, 357 less 34 is 323, the same as 325 - 2.
  const auto place = [&](int i, int h, bool axis) {
    Panel_[static_cast<size_t>(i)]->SetHeight(height(h));
    ShowTopAxis(i, axis);
  };
  if (channels_.CountChannalVisible == 1) {
    for (int i = 0; i < kChannelSlots; ++i)
      if (Panel_[static_cast<size_t>(i)] && channels_.arChannalVisible[static_cast<size_t>(i)]) place(i, a + 32, true);
    if (slice) {
      // With one channel and two columns the slice has the second column to itself, so it gets its
      // own axis and the taller height.
      if (channels_.ViewTo2Col) {
        StackInColumn(*Panel5_1, *Panel_SectOfDeep);
        Panel_SectOfDeep->SetHeight(height(a + 32));
        Chart_SectOfDeep->TopAxis()->SetVisible(true);
      } else {
        StackInColumn(*Panel5, *Panel_SectOfDeep);
        Panel_SectOfDeep->SetHeight(height(a - 2));
        Chart_SectOfDeep->TopAxis()->SetVisible(false);
      }
    }
  } else if (channels_.ViewTo2Col) {
    // Counts shown channels, not slots, so hidden ones leave no gap. With 5 shown and 3 rows,
    // positions 0 to 2 go to the first column and 3 and 4 to the second; 0 and 3 carry the axis.
    int position = 0;
    for (int i = 0; i < kChannelSlots; ++i) {
      TPanel* panel = Panel_[static_cast<size_t>(i)];
      if (!panel || !channels_.arChannalVisible[static_cast<size_t>(i)]) continue;
      const bool opensColumn = position == 0 || position == rows;
      place(i, opensColumn ? a + 32 : a - 2, opensColumn);
      StackInColumn(position < rows ? *Panel5 : *Panel5_1, *panel);
      ++position;
    }
    if (slice) {
      // The slice comes after the shown channels: it opens the second column
      // when they fill the first.
      const bool opensColumn = channels_.CountChannalVisible == rows;
      Panel_SectOfDeep->SetHeight(height(opensColumn ? a + 32 : a - 2));
      Chart_SectOfDeep->TopAxis()->SetVisible(opensColumn);
      StackInColumn(*Panel5_1, *Panel_SectOfDeep);
    }
  } else {
    // In one column the slice takes a share like a channel. With 650 to divide among 3 channels
    // and the slice, 650 / 4 is 162 and b is 160; the first panel gets 194 with its axis.
    const int b = inner / (channels_.CountChannalVisible + (slice ? 1 : 0)) - 2;
    bool first = true;
    for (int i = 0; i < kChannelSlots; ++i) {
      TPanel* panel = Panel_[static_cast<size_t>(i)];
      if (!panel || !channels_.arChannalVisible[static_cast<size_t>(i)]) continue;
      place(i, first ? b + kTopAxisHeight : b, first);
      first = false;
      StackInColumn(*Panel5, *panel);
    }
    if (slice) {
      // Stacked after the channels, so it ends up at the bottom.
      StackInColumn(*Panel5, *Panel_SectOfDeep);
      Panel_SectOfDeep->SetHeight(height(b));
    }
    Panel5_1->SetWidth(1);
  }

  // The column goes left and then right again, which makes the parent align it anew; it finishes
  // on the right.
  Panel5_1->SetAlign(alLeft);
  Panel6->Invalidate();
  Panel5_1->SetAlign(alRight);
  Panel2->Invalidate();
  ResizeAxis();
  display_.WasPaint = false;
  // The null sender keeps FormResize from stopping at the first slot without a radar.
  FormResize(nullptr);
  CreateBMPSectOfDeep();
  PaintAllScreen();
}

void TView2DForm::ChartResizeAndVisible() {
  try {
    ResizePanelsChart();
    // The flag can be set by the time the layout returns, and the axes are then left alone.
    if (!shell_.Layout->isActivatedClosed()) ResizeAxis();
  } catch (const std::exception&) {
  }
}

void TView2DForm::ChartViewDblClick(TObject* Sender) {
  const int indx = GetIndxByChart(dynamic_cast<TChart*>(Sender));
  if (indx < 0) return;
  VertScrollBar->SetPosition(0);
  const TBitmap* bitmap = Bmp_[static_cast<size_t>(indx)].get();
  // A double click shows the channel alone if none is alone yet and it has a picture. In the other
  // cases it goes back to showing the channels together, whichever chart was clicked.
  if (channels_.NumChartSizeToWindow == -1 && bitmap && !bitmap->Empty())
    channels_.NumChartSizeToWindow = indx;
  else
    channels_.NumChartSizeToWindow = -1;
  ChartResizeAndVisible();
  // The value list follows the channel shown alone, or the active one when there is none.
  FilValueList(channels_.NumChartSizeToWindow < 0 ? channels_.NumActiveView : channels_.NumChartSizeToWindow);
  SetScrollBarsAndFit();
  PaintAllScreen();
  Panel5->Invalidate();
}

void TView2DForm::View2ColSpeedButtonClick(TObject* /*Sender*/) {
  channels_.ViewTo2Col = View2ColSpeedButton->Down();
  ReCreateViewInterface();
  display_.WasPaint = false;
  ResizeAxis();
  PaintAllScreen();
}

void TView2DForm::FormResize(TObject* Sender) {
  IRadargramLayoutShell& layout = *shell_.Layout;
  // Two guards: StartResize is the shell's flag and resizing_ this window's own. Setting the
  // bounds below can raise another resize, which then returns here.
  if (layout.StartResize() || resizing_) return;
  resizing_ = true;
  // Resizing is allowed again however the layout below ends.
  struct TRelease {
    // The destructor runs after FinishResize, also when that throws, so the guards hold through
    // the whole layout and are then cleared.
    TView2DForm& form;
    ~TRelease() {
      form.shell_.Layout->SetStartResize(false);
      form.resizing_ = false;
    }
  } release{*this};

  try {
    // The child area is the inside of the main window's client: no edge of its
    // own to leave free, so a maximised window fills it to the status bar.
    if (WindowState() == wsMaximized) SetBounds(Left(), Top(), layout.ChildAreaWidth(), layout.ChildAreaHeight());
    for (int i = 0; i < channels_.CountChannalView; ++i) {
      // A resize event stops at the first slot without a radar, while a direct call with a null
      // sender goes through the slots in view.
      if (Sender && !layout.SlotHasRadar(i)) break;
      if (!Bmp_[static_cast<size_t>(i)] || !Chart_[static_cast<size_t>(i)]) continue;
      layout.SetStartResize(true);
      Panel5->SetAlign(alClient);
      // The zoom bitmap is rebuilt by the panel layout below, which clears
      // the back image again.
      ClearBackImage(i);
    }
  } catch (...) {
    // The layout is finished before the exception goes on, so the cleared back images get their
    // pictures again.
    FinishResize();
    throw;
  }
  FinishResize();
}

void TView2DForm::ResizeWithBuiltZoomBitmaps() {
  // The old value is kept and put back, also on an exception, so a call made while the flag is
  // already set does not clear it early.
  const bool before = zoomBitmapsBuilt_;
  zoomBitmapsBuilt_ = true;
  struct TRestore {
    bool& flag;
    bool value;
    ~TRestore() { flag = value; }
  } restore{zoomBitmapsBuilt_, before};
  FormResize(nullptr);
}

void TView2DForm::SetScrollBarsAndFit() {
  // Both strips are measured before SetScrollBars, which can show or hide them. The panels are
  // laid out again at most once, so a strip that changes back cannot start a loop.
  const int vertStrip = Panel2->Width();
  const bool horStrip = Panel4->Visible();
  SetScrollBars();
  // A strip that appeared or went changed the room the panels were laid out in.
  if ((Panel2->Width() != vertStrip || Panel4->Visible() != horStrip) && !LayoutSuspended()) ResizePanelsChart();
  // The bars may also have moved, and the axes show where they stand.
  ResizeAxis();
}

// The order matters: panel sizes first, then the axes, then the slice bitmap and scroll bars that
// depend on them, and painting last. Without a chart in slot 0 there is nothing to lay out yet.
void TView2DForm::FinishResize() {
  if (!Chart_[0]) return;
  if (!shell_.Layout->isCloseChild()) ResizePanelsChart();
  ResizeAxis();
  CreateBMPSectOfDeep();
  SetScrollBarsAndFit();
  RefreshOnlineStrip();
  PaintAllScreen();
}

void TView2DForm::ButtonPanelClick(TObject* /*Sender*/) {
  const bool simple = shell_.Layout->SimpleMode();
  // In simple mode the width is forced to 236 first, which is below the threshold of 250, so a
  // click there opens the pages and does not collapse them.
  if (simple) LeftPageControl->SetWidth(kPageWidthSimple);
  if (LeftPageControl->Width() <= kPageWidthCollapseAbove) {
    // The GPS page gets 463 instead of 270, so its wide table and chart fit.
    const int width = simple                                       ? kPageWidthSimple
                      : LeftPageControl->ActivePage() == GPSTabSheet ? kPageWidthGps
                                                                     : kPageWidth;
    LeftPageControl->SetWidth(width);
    ButtonPanel->SetCaption(LoadResString(SCollapsePages));
  } else {
    // At width 0 the next click finds the control under the threshold and opens it again. The
    // caption names what that click will do.
    LeftPageControl->SetWidth(0);
    ButtonPanel->SetCaption(LoadResString(SExpandPages));
  }
  // The panels share the room the page control gave up or took, so the window is laid out again.
  FormResize(nullptr);
}
