// The radargram window's axes, scroll bars, zoom and proportions, and the view
// switches of the View page (grids, flip, wave-speed medium). The arithmetic is
// axes_arithmetic.h; this file reads the window's state into it and applies the
// result to the charts, bars and strips.

#include "radargram/view2d_form.h"

#include "radargram/form_controls.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/radar.h"
#include "radargram/axes_arithmetic.h"
#include "radargram/tool_messages.h"
#include "raster/bitmap32.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace aa = axes_arithmetic;

RESOURCESTRING(SZoomFitHeight, "Fit Height");
RESOURCESTRING(SZoomFitWidth, "Fit Width");
RESOURCESTRING(SZoomIn, "Zoom In");
RESOURCESTRING(SZoomOut, "Zoom Out");
RESOURCESTRING(SPropN11, "1:1");
RESOURCESTRING(SPropN13, "1:3");
RESOURCESTRING(SPropN15, "1:5");
RESOURCESTRING(SVGrid, "V Grid");
RESOURCESTRING(SHGrid, "H Grid");
RESOURCESTRING(SProfileTooLarge, "The GPR profile is too large to display in this mode.");
RESOURCESTRING(SChangeDirection, "Are you that sure you want to change the direction?");
RESOURCESTRING(STimeNs, "Time, ns");
RESOURCESTRING(SSamples, "Samples");
RESOURCESTRING(SDistanceM, "Distance, m");
RESOURCESTRING(SGPSDataTitle, "GPS Data");
RESOURCESTRING(STracesTitle, "Traces");
RESOURCESTRING(SUnitMetres, ", m");
RESOURCESTRING(SUnitTraces, " trace");

namespace {

// MeasureAxisSize records this height for a slot whose top axis is visible and 0 for the others.
constexpr int kTopAxisHeight = 34;
// Width of Panel2 while the vertical bar is shown, and the side of the square corner panel. A
// Panel2 width of 1 stands for the hidden state, so this value has to stay above 1.
constexpr int kStripWidth = 18;
// Room for the turned GPS labels. SetTitleTopAxes also stores it in HeightChartAxis, from where
// ZoomToWH takes it as the allowance of slot 0.
constexpr int kGpsLabelArea = 150;
// The horizontal scroll bar's height the fit leaves free (the system metric).
constexpr int kHorScrollBarHeight = 18;

// These follow the two fit entries in the combo box, so "400" is item 2. ZoomComboBoxChange reads
// them as text and not by index, which lets the list grow without a change there.
const char* const kZoomPercents[] = {"400", "300", "200", "100", "75", "50", "25", "12"};

// The braces fill TChannelScale by position, so the order here has to follow the order of its
// fields.
aa::TChannelScale ScaleOf(const TSettingData& s) {
  return {static_cast<long double>(s.GetSpanWidth()), s.GetOverStep(), s.GetNullShift(), s.GetSpeedLight()};
}

// Traces placed by distance along the profile: a wheel or trolley, not GPS.
bool PlacedByDistance(const TSettingData& s) {
  // ResizeAxis_Radar and SetTitleTopAxes share this test, which keeps the numbers on the top axis
  // and its title in the same unit. The step must be positive because metres are traces times the
  // step.
  return s.GetTopoType() != ttNil && s.GetTopoType() != ttGPS && s.GetMeasureStep() > 0;
}

}  // namespace

// ---- Controls --------------------------------------------------------------------------------

void TView2DForm::BuildAxesControls() {
  TTabSheet* view = OperationsTabSheet;
  PropN11SpeedButton = NewSpeedButton(this, view, "PropN11SpeedButton", LoadResString(SPropN11), 134, 40, 40);
  PropN13SpeedButton = NewSpeedButton(this, view, "PropN13SpeedButton", LoadResString(SPropN13), 176, 40, 40);
  PropN15SpeedButton = NewSpeedButton(this, view, "PropN15SpeedButton", LoadResString(SPropN15), 218, 40, 40);
  // Ties each button to its mode. Three of the buttons are made just above; the other three must
  // exist before this method runs, since the loop dereferences all six.
  const std::pair<TSpeedButton*, TProportional> props[] = {
      {PropN11SpeedButton, PropInSamples11}, {PropN13SpeedButton, PropInSamples13},
      {PropN15SpeedButton, PropInSamples15}, {Prop21SpeedButton, PropInM21},
      {Prop11SpeedButton, PropInM11},         {Prop12SpeedButton, PropInM12}};
  for (const auto& [button, mode] : props) {
    // One common group makes the buttons exclusive: pressing one releases the rest.
    button->SetGroupIndex(10);
    // The init-capture copies the mode into the handler, which outlives both the loop variable and
    // the local table.
    button->OnClick = [this, mode = mode](TObject*) { PropButtonClick(mode); };
  }
  PropN11SpeedButton->SetDown(true);

  ZoomComboBox = new TComboBox(this);
  ZoomComboBox->SetName(QStringLiteral("ZoomComboBox"));
  ZoomComboBox->SetParent(view);
  ZoomComboBox->SetBounds(8, 200, 110, 24);
  // The fit entries must stay items 0 and 1, because ZoomComboBoxChange tells them from the
  // percentages by these indexes.
  QStringList items{LoadResString(SZoomFitHeight), LoadResString(SZoomFitWidth)};
  for (const char* percent : kZoomPercents) items.push_back(QString::fromLatin1(percent));
  ZoomComboBox->SetItems(items);
  // The text is set before OnChange is assigned, so the initial value cannot start a zoom while
  // the controls are still being built.
  ZoomComboBox->SetText(QStringLiteral("100"));
  ZoomComboBox->OnChange = [this](TObject*) { ZoomComboBoxChange(); };
  ZoomComboBox->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
    ZoomComboBoxKeyDown(sender, key, shift);
  };
  BitBtn1 = new TBitBtn(this);
  BitBtn1->SetName(QStringLiteral("BitBtn1"));
  BitBtn1->SetParent(view);
  BitBtn1->SetBounds(122, 200, 70, 24);
  BitBtn1->SetCaption(LoadResString(SZoomIn));
  BitBtn1->OnClick = [this](TObject*) { Zooming(true); };
  ZoomOutBitBtn = new TBitBtn(this);
  ZoomOutBitBtn->SetName(QStringLiteral("ZoomOutBitBtn"));
  ZoomOutBitBtn->SetParent(view);
  ZoomOutBitBtn->SetBounds(194, 200, 70, 24);
  ZoomOutBitBtn->SetCaption(LoadResString(SZoomOut));
  ZoomOutBitBtn->OnClick = [this](TObject*) { Zooming(false); };

  SpeedButtonShowVertGrid = NewSpeedButton(this, view, "SpeedButtonShowVertGrid", LoadResString(SVGrid), 8, 232, 80);
  SpeedButtonShowVertGrid->OnClick = [this](TObject* sender) { SpeedButtonShowVertGridClick(sender); };
  ShowHorGridSpeedButton = NewSpeedButton(this, view, "ShowHorGridSpeedButton", LoadResString(SHGrid), 92, 232, 80);
  ShowHorGridSpeedButton->OnClick = [this](TObject* sender) { ShowHorGridSpeedButtonClick(sender); };
  FlipSpeedButton->OnClick = [this](TObject* sender) { FlipSpeedButtonClick(sender); };

  MediumPopupMenu = new TPopupMenu(this);
  MediumPopupMenu->SetName(QStringLiteral("MediumPopupMenu"));
  // Without the axes service the popup menu is still created but stays empty, so the medium
  // buttons can use the pointer.
  if (shell_.Axes) {
    const std::vector<TMediumProperty> media = shell_.Axes->GetListOfMedium();
    for (size_t i = 0; i < media.size(); ++i) {
      auto* item = new TMenuItem(this);
      item->SetCaption(media[i].Title);
      // The tag carries the index into the medium list. N11Click fetches the list again and looks
      // the speed up by this index, so both calls must give the media in the same order.
      item->SetTag(static_cast<intptr_t>(i));
      item->OnClick = [this](TObject* sender) { N11Click(sender); };
      MediumPopupMenu->Items()->Add(item);
    }
  }
  MeniumButton->OnClick = [this](TObject* sender) { MeniumButtonClick(sender); };
  SimpleMeniumButton->OnClick = [this](TObject* sender) { MeniumButtonClick(sender); };

  for (TMenuItem* item : {DistanceMenu, TracesMenu, GPSdataMenu})
    item->OnClick = [this, item](TObject*) { DistanceMenuClick(item); };

  // The corner under the vertical strip, at the right end of the horizontal one.
  Panel3 = new TPanel(this);
  Panel3->SetName(QStringLiteral("Panel3"));
  Panel3->SetBounds(0, 0, kStripWidth, kStripWidth);
  Panel3->SetParent(Panel4);
  Panel3->SetAlign(alRight);
  Panel3->Hide();

  // SetScrollBars and ApplyProportional raise scrollBarsUpdating_ while they move the bars
  // themselves; without the test their half-finished state would already refresh the axes and the
  // picture.
  HorScrollBar->OnChange = [this](TObject*) {
    if (!scrollBarsUpdating_) RunAfterChangeScrollBars();
  };
  // A copy of the handler above, so the vertical bar obeys the same guard.
  VertScrollBar->OnChange = HorScrollBar->OnChange;

  ChartView->OnBeforeDrawAxes = [this](TObject* sender) { ChartViewBeforeDrawAxes(sender); };
  SizeSeries->OnBeforeDrawValues = [this](TObject* sender) { SizeSeriesBeforeDrawValues(sender); };
  SetMessageHandler(WM_ZOOMTOHEIGHT, [this](TMessage&) { ZoomToWH(ZoomToHeight); });
  SetMessageHandler(WM_MOUSEWHEEL, [this](TMessage& message) {
    // The wheel steps the wave speed while its edit or the medium button has the focus.
    if (SpeedDigitEdit->Focused() || MeniumButton->Focused()) return;
    // The high word of WParam is a signed wheel distance. The cast through 16 bits keeps its sign:
    // 0x0078 is 120 and zooms in, 0xFF88 becomes -120 and zooms out.
    const auto delta = static_cast<int16_t>(static_cast<uint16_t>(message.WParam >> 16));
    Zooming(delta > 0);
  });
}

// ---- Proportions ------------------------------------------------------------------------------

void TView2DForm::SetProportionalCoefic(const T2Dview* store) {
  // Writes the coefficient into display_, which all channels share, so the last call wins. Callers
  // that work channel by channel set it again before each channel. A null store counts as
  // coefficient 1.
  display_.ProportionalCoefic = aa::ProportionalCoefic(proportional_, store ? store->GetProportionalCoefic() : 1);
  if (!TControlRadar::isDualFrequenceGPRDevice(file_.TypeGPRDevice)) return;
  const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  const long double masterDepth = master ? master->Settings()->GetDepth() : 0;
  for (int i = 0; i < kChannelSlots; ++i) {
    const T2Dview* channel = View2D_[static_cast<size_t>(i)];
    // The ratio stays 1 for the master, for an empty slot, in the sample modes and when the master
    // has no depth. Otherwise it is channel depth over master depth: 5 against 10 gives 0.5.
    long double ratio = 1;
    if (channel && i != channels_.MasterChannal && aa::IsDistanceMode(proportional_) && masterDepth > 0)
      ratio = channel->Settings()->GetDepth() / masterDepth;
    // ResizeAxis_Radar divides axis ranges by this value, so a zero, negative, infinite or NaN
    // ratio is replaced by 1.
    display_.ZoomToMasterDistance_[static_cast<size_t>(i)] = ratio > 0 && std::isfinite(ratio) ? ratio : 1;
  }
}

// Takes slot 0 and not the master, and gives 1 while that slot is empty. Nothing is stored here,
// unlike in SetProportionalCoefic.
long double TView2DForm::GetWidthProportional() const {
  const T2Dview* first = View2D_[0];
  return first ? aa::ProportionalCoefic(proportional_, first->GetProportionalCoefic()) : 1;
}

// Applies the mode already held in proportional_. The width check comes first and may replace the
// mode, so what is passed to the shell and used for the bitmaps is the mode finally kept.
void TView2DForm::ApplyProportional(bool resetScroll) {
  if (const T2Dview* first = View2D_[0]) {
    const long double factor = aa::WidthLimitFactor(proportional_, first->GetProportionalCoefic());
    if (aa::TooWideForMode(first->NumTraces(), factor)) {
      MessageDlg(LoadResString(SProfileTooLarge), mtWarning, {mbOK}, 0);
      // Falls back to one pixel per sample mode and moves the pressed button along with it, since
      // the button of the refused mode is already down at this point.
      proportional_ = PropInSamples11;
      SetPropButtonAsProportional();
    }
  }
  if (shell_.Axes) shell_.Axes->SetGlobalProportional(proportional_);
  if (resetScroll) {
    // The guard holds back the bar's OnChange, which would refresh the picture from bitmaps still
    // built for the previous proportion. Zoom below does the full rebuild.
    scrollBarsUpdating_ = true;
    HorScrollBar->SetPosition(0);
    scrollBarsUpdating_ = false;
  }
  // The zoom bitmaps take the new width, then the axes and bars follow.
  Zoom();
  HyperbolaScroll();
  CreateBMPSectOfDeep();
}

void TView2DForm::SetPropButtonAsProportional() {
  // Stays null for the modes that have no button on the page; the buttons then keep their state.
  TSpeedButton* button = nullptr;
  switch (proportional_) {
    case PropInSamples11: button = PropN11SpeedButton; break;
    case PropInSamples13: button = PropN13SpeedButton; break;
    case PropInSamples15: button = PropN15SpeedButton; break;
    case PropInM21: button = Prop21SpeedButton; break;
    case PropInM11: button = Prop11SpeedButton; break;
    case PropInM12: button = Prop12SpeedButton; break;
    case PropInM31:
    case PropInM41: break;
  }
  if (button) button->SetDown(true);
}

// The mode is stored before ApplyProportional, which reads it from the member. The horizontal bar
// goes back to 0 because a position in the old image width means another trace in the new one.
void TView2DForm::PropButtonClick(TProportional mode) {
  proportional_ = mode;
  ApplyProportional(true);
}

// ---- Axes ---------------------------------------------------------------------------------------

void TView2DForm::MeasureAxisSize() {
  // Run before the ranges are computed and again before each chart draws its axes, so display_
  // follows a top axis that was shown or hidden in between.
  display_.AxisWidth = display_.WidthChartAxis;
  for (int i = 0; i < kChannelSlots; ++i) {
    TChart* chart = Chart_[static_cast<size_t>(i)];
    display_.AxisHeight_[static_cast<size_t>(i)] = chart && chart->TopAxis()->Visible() ? kTopAxisHeight : 0;
  }
}

void TView2DForm::ResizeAxis() {
  MeasureAxisSize();
  for (int i = 0; i < kChannelSlots; ++i) ResizeAxis_Radar(i);
  // Each ResizeAxis_Radar call leaves its own channel's coefficient in display_. This last call
  // puts the master's back, or 1 if there is no master store.
  SetProportionalCoefic(GetView2DByIndx(channels_.MasterChannal));
}

// Computes the ranges of one channel from its plotting height, the bar positions and the zoom.
// ResizeAxis passes all slot indexes, so the bounds test is what skips the slots beyond
// CountChannalView. The left axis is set before the zero line and the position line are placed,
// because both read its new limits.
void TView2DForm::ResizeAxis_Radar(int NumRadar) {
  if (shell_.Layout->isCloseChild() || NumRadar < 0 || NumRadar >= channels_.CountChannalView) return;
  T2Dview* store = GetView2DByIndx(NumRadar);
  TChart* chart = GetChartByIndx(NumRadar);
  if (!store || !chart) return;
  // Must come before h.Proportion is read below, otherwise the top axis would be scaled with the
  // coefficient of the channel handled before.
  SetProportionalCoefic(store);
  const TSettingData& s = *store->Settings();
  const aa::TChannelScale scale = ScaleOf(s);
  TChartAxis* left = chart->LeftAxis();
  TChartAxis* right = chart->RightAxis();
  TChartAxis* top = chart->TopAxis();

  aa::TVerticalInput v;
  // The rows the rulers span are the rows the plotting area shows: the picture
  // is drawn there one row to a pixel (at zoom 1), and the axes map their
  // range from its top pixel to its bottom one. A channel under the top axis
  // has its own plotting height (the axis band is not exactly the room the
  // layout gives it, and the others keep half a label clear at their top), so
  // every channel takes its own, and the same samples read the same on all.
  const TRect plot = chart->ChartRect();
  // The range runs from the first pixel row to the last one, so 400 rows make 399 steps.
  v.ChartHeight = plot.Height() - 1;
  // ChartRect already leaves the axis band out, so no further allowance is passed.
  v.TopAxisHeight = 0;
  v.VertPosition = VertScrollBar->Position();
  v.ZoomFactor = display_.ZoomFactor;
  // The current limits go in because VerticalRanges may decide to leave the left axis alone;
  // LeftSet below tells which.
  v.LeftMinimum = left->Minimum();
  v.LeftMaximum = left->Maximum();
  v.Scale = scale;
  aa::TVerticalRanges vr = aa::VerticalRanges(v);
  const long double ztm = display_.ZoomToMasterDistance_[static_cast<size_t>(NumRadar)];
  // In a distance mode a dual-frequency channel shares the depth scale of the master. With half
  // the master's depth the ratio is 0.5, and a range of 0 to 100 becomes 0 to 200, so the same
  // pixel rows stand for the same depth on both.
  if (TControlRadar::isDualFrequenceGPRDevice(file_.TypeGPRDevice) && aa::IsDistanceMode(proportional_) &&
      NumRadar != channels_.MasterChannal && ztm > 0) {
    vr.LeftMin /= ztm;
    vr.LeftMax /= ztm;
    vr.RightMin /= ztm;
    vr.RightMax /= ztm;
  }
  if (vr.LeftSet) left->SetMinMax(static_cast<double>(vr.LeftMin), static_cast<double>(vr.LeftMax));
  right->SetMinMax(static_cast<double>(vr.RightMin), static_cast<double>(vr.RightMax));

  aa::THorizontalInput h;
  h.ChartWidth = chart->ClientWidth();
  h.AxisWidth = display_.AxisWidth;
  h.HorPosition = HorScrollBar->Position();
  h.ZoomFactor = display_.ZoomFactor;
  h.Proportion = display_.ProportionalCoefic;
  h.ZoomToMaster = ztm;
  h.MinNumTraces = store->MinNumTraces();
  h.MaxNumTraces = store->MaxNumTraces();
  h.Flipped = s.GetWasFlip();
  // The menu choice alone is not enough: a channel without a distance device or a step stays in
  // traces, and SetTitleTopAxes names it so by the same condition.
  h.Distance = DistanceMenu->Checked() && PlacedByDistance(s);
  h.MeasureStep = s.GetMeasureStep();
  h.DeviceX = deviceX_;
  h.SettingsVersion = s.GetVersion();
  h.Scale = scale;
  h.Recording = shell_.Recording->RadarStarted();
  const aa::TTopRange tr = aa::TopRange(h);
  top->SetMinMax(static_cast<double>(tr.Min), static_cast<double>(tr.Max));

  if (TLineSeries* zero = SeriesNull_[static_cast<size_t>(NumRadar)]) {
    zero->SetActive(true);
    // While the corrected image is shown, the points of the zero line are left as they are, here
    // and in ResizeAxisForDualFrequence.
    if (!TopoCorrectionShown()) {
      // Keeps the line at the top edge once the zero time is scrolled out of view: with the zero
      // at 10 and an axis starting at 25, it is drawn at 25.
      const double y = std::max(static_cast<double>(aa::SampleTime(s.GetNullShift(), scale)), left->Minimum());
      // The left end is point 0 and the right end point 1. ResizeAxisForDualFrequence moves point
      // 1 by its index, so this order must stay.
      zero->Clear();
      zero->AddXY(top->Minimum(), y, QString(), clBlue);
      zero->AddXY(top->Maximum(), y, QString(), clBlue);
    }
  }
  if (TLineSeries* position = PositionSeries_[static_cast<size_t>(NumRadar)]) {
    // The end of the data on the top axis.
    const long double end = h.Distance ? deviceX_ / 100000.0L + store->MaxNumTraces() * h.MeasureStep / 1000.0L
                                       : static_cast<long double>(store->MaxNumTraces());
    // With WasOpen set the line is put at 0; for other stores PositionLineX places it from the end
    // of the data and the new top range.
    const double x =
        store->WasOpen ? 0 : static_cast<double>(aa::PositionLineX(end, tr.Min, tr.Max, h.Recording));
    position->Clear();
    position->AddXY(x, left->Maximum());
    position->AddXY(x, left->Minimum());
  }
}

// Copies the top range of one channel to the other charts of a dual-frequency device. A negative
// argument picks the source itself: the chart with a store whose top axis starts lowest. For
// starts of 12 and 5 that is the second one, and on a tie the lower slot wins.
void TView2DForm::ResizeAxisForDualFrequence(int fromNumRadar) {
  if (!TControlRadar::isDualFrequenceGPRDevice(file_.TypeGPRDevice)) return;
  if (fromNumRadar < 0) {
    double smallest = 1000000;
    for (int i = 0; i < kChannelSlots; ++i) {
      TChart* chart = Chart_[static_cast<size_t>(i)];
      if (chart && View2D_[static_cast<size_t>(i)] && chart->TopAxis()->Minimum() < smallest) {
        smallest = chart->TopAxis()->Minimum();
        fromNumRadar = i;
      }
    }
    // No slot had both a chart and a store with a start below the initial limit, so there is no
    // range to copy.
    if (fromNumRadar < 0) return;
  }
  TChart* from = GetChartByIndx(fromNumRadar);
  if (!from) return;
  const double min = from->TopAxis()->Minimum(), max = from->TopAxis()->Maximum();
  const TLineSeries* masterPosition = GetPositionSeriesByIndx(channels_.MasterChannal);
  for (int i = 0; i < kChannelSlots; ++i) {
    TChart* chart = Chart_[static_cast<size_t>(i)];
    if (!chart || i == fromNumRadar) continue;
    chart->TopAxis()->SetMinMax(min, max);
    TLineSeries* zero = SeriesNull_[static_cast<size_t>(i)];
    // Point 1 is the right end of the zero line. The count test covers a series that
    // ResizeAxis_Radar has not filled yet.
    if (zero && !TopoCorrectionShown() && zero->Count() > 1) zero->SetXValue(1, max);
  }
  for (int i = 0; i < kChannelSlots; ++i) {
    TLineSeries* position = PositionSeries_[static_cast<size_t>(i)];
    // Only the x values are taken from the master; each channel keeps the y values of its own left
    // axis. The loop stops at the shorter series, so an empty one on either side is harmless.
    if (!position || i == channels_.MasterChannal || !masterPosition) continue;
    for (int k = 0; k < std::min(position->Count(), masterPosition->Count()); ++k)
      position->SetXValue(k, masterPosition->XValue(k));
  }
}

int TView2DForm::GetViewMaxDepth() const {
  int deepest = 0;
  // Starting below zero lets a channel of depth 0 still be chosen. The strict comparison keeps the
  // first of equals: depths of 5, 8 and 8 give slot 1. Without a store the result is 0, so the
  // caller must check that slot, as SetScrollBars does.
  long double depth = -1;
  for (int i = 0; i < channels_.CountChannalView && i < kChannelSlots; ++i) {
    const T2Dview* store = View2D_[static_cast<size_t>(i)];
    if (store && store->Settings()->GetDepth() > depth) {
      depth = store->Settings()->GetDepth();
      deepest = i;
    }
  }
  return deepest;
}

void TView2DForm::SetLeftAxisCaption() {
  // Time is the default when there is no axes service to ask.
  const bool time = !shell_.Axes || shell_.Axes->DataLeftLabelIsTime();
  const QString unit = LoadResString(time ? STimeNs : SSamples);
  for (int i = 0; i < kChannelSlots; ++i) {
    const T2Dview* store = View2D_[static_cast<size_t>(i)];
    TChart* chart = Chart_[static_cast<size_t>(i)];
    if (!store || !chart) continue;
    QString title = unit;
    // With several channels the title is led by slot and serial number, for example "#1 [57] Time,
    // ns". The master's title is set in bold below.
    if (channels_.CountChannalView != 1)
      title = QStringLiteral("#%1 [%2] ").arg(i).arg(store->Settings()->GetSerNum()) + unit;
    chart->LeftAxis()->SetTitle(title);
    chart->LeftAxis()->TitleFont()->SetStyle(i == channels_.MasterChannal ? TFontStyles{fsBold} : TFontStyles{});
  }
}

void TView2DForm::SetTitleTopAxes() {
  // The unit labels follow the menu alone, while each chart's title below also depends on whether
  // that channel can be placed by distance.
  if (shell_.Axes)
    shell_.Axes->SetUnitLabels(LoadResString(DistanceMenu->Checked() ? SUnitMetres : SUnitTraces));
  for (int i = 0; i < kChannelSlots; ++i) {
    T2Dview* store = View2D_[static_cast<size_t>(i)];
    TChart* chart = Chart_[static_cast<size_t>(i)];
    if (!store || !chart) continue;
    TSettingData& s = *store->Settings();
    // A recording channel is bound to its slot's radar.
    if (!store->WasOpen) {
      const auto* radar = dynamic_cast<const TRadar*>(s.GetSettingRadar());
      // A store whose setting radar is not a TRadar gets serial number 0, so SetLeftAxisCaption,
      // which prints the number, should run after this to show the current one.
      s.SetSerNum(radar ? radar->SerNum() : 0);
    }
    TChartAxis* top = chart->TopAxis();
    // The title names what ResizeAxis puts on the axis: metres exactly when it
    // places the traces by distance, whatever the run mode.
    if (DistanceMenu->Checked() && PlacedByDistance(s)) {
      top->SetTitle(LoadResString(SDistanceM));
      top->SetAutomaticLabels(true);
      // Takes back the label area that the GPS titles reserve; the trace branch does the same.
      top->SetLabelsSize(0);
      display_.HeightChartAxis = 0;
    } else if (GPSdataMenu->Checked()) {
      // Automatic labels are switched off because Custom_DrowAxisLabels draws the sentences into
      // the reserved area.
      top->SetTitle(LoadResString(SGPSDataTitle));
      top->SetAutomaticLabels(false);
      top->SetLabelsSize(kGpsLabelArea);
      display_.HeightChartAxis = kGpsLabelArea;
    } else {
      top->SetTitle(LoadResString(STracesTitle));
      top->SetAutomaticLabels(true);
      top->SetLabelsSize(0);
      display_.HeightChartAxis = 0;
    }
  }
}

// The order matters: the titles set HeightChartAxis, the axes are then ranged, and SetScrollBars
// may show, hide or move the bars. Its changes do not fire OnChange, so the axes are ranged a
// second time from the final positions. A null item repeats the layout without changing the
// choice.
void TView2DForm::DistanceMenuClick(TMenuItem* item) {
  if (item) item->SetChecked(true);
  SetTitleTopAxes();
  ResizeAxis();
  SetScrollBars();
  ResizeAxis();
  FormResize(nullptr);
  if (WiggleShown())
    for (int i = 0; i < kChannelSlots; ++i) RedrawWiggleTrace(i);
}

// Labels the top axis from lines of the form trace=sentence. Each label starts at the pixel of its
// trace, with a short tick down to the plotting area. Lines that cannot be read are skipped.
void TView2DForm::Custom_DrowAxisLabels(TChart& chart) {
  const T2Dview* store = View2D_[0];
  if (!store) return;
  TCanvas& canvas = *chart.DrawCanvas();
  TChartAxis* top = chart.TopAxis();
  canvas.Pen()->SetColor(top->AxisPen()->Color());
  canvas.Pen()->SetWidth(top->AxisPen()->Width());
  canvas.Pen()->SetStyle(top->AxisPen()->Style());
  canvas.Brush()->SetColor(chart.Color());
  canvas.Font()->Assign(*top->LabelsFont());
  const TRect area = chart.ChartRect();
  const int labelLine = top->PosLabels();
  const TSettingData& s = *store->Settings();
  // For a profile recorded backwards the stored trace numbers are moved by MinNumTraces: 40 with a
  // minimum of 100 is drawn at trace 140.
  const int64_t backShift = s.GetDirection() == back ? store->MinNumTraces() : 0;
  // Right edge of the last label drawn. The lowest int lets the first label through wherever it
  // falls.
  int end = std::numeric_limits<int>::min();
  for (const QString& line : s.NMEIStrings) {
    const qsizetype eq = line.indexOf(u'=');
    // Drops a line without an equals sign and one with nothing before it. The split is at the
    // first sign, so later ones stay in the sentence.
    if (eq <= 0) continue;
    bool ok = false;
    const qlonglong trace = line.left(eq).trimmed().toLongLong(&ok);
    if (!ok) continue;
    const QString sentence = line.mid(eq + 1);
    const int x = top->CalcPosValue(static_cast<double>(trace + backShift));
    // Avoids overlapping labels: one at x = 100 with a text width of 60 ends at 165, so a trace at
    // 150 is passed over and one at 170 is drawn. Labels right of the plotting area are left out
    // as well.
    if (x <= end || x >= area.Right) continue;
    TChart::TextOutTurned(canvas, x + 5, labelLine, sentence, chart.Color());
    canvas.MoveTo(x, labelLine);
    canvas.LineTo(x, area.Top);
    end = x + 5 + canvas.TextWidth(sentence);
  }
  // The other charts take the range of the first one here, so their traces line up with the
  // sentences drawn above it.
  for (int i = 1; i < kChannelSlots; ++i)
    if (TChart* other = Chart_[static_cast<size_t>(i)]) other->TopAxis()->SetMinMax(top->Minimum(), top->Maximum());
}

void TView2DForm::ChartViewBeforeDrawAxes(TObject* Sender) {
  auto* chart = dynamic_cast<TChart*>(Sender);
  // The sentences come from the store of slot 0, so they are drawn on its chart and no other.
  if (chart && chart == Chart_[0] && GPSdataMenu->Checked()) Custom_DrowAxisLabels(*chart);
  MeasureAxisSize();
}

void TView2DForm::SizeSeriesBeforeDrawValues(TObject* Sender) {
  const int indx = GetIndxBySizeSeries(dynamic_cast<TChartSeries*>(Sender));
  if (indx < 0) return;
  // SetScrollBars clears WasPaint, which makes the next drawing of the series paint the picture
  // again. During recording this path stays out of the way.
  if (!display_.WasPaint && !shell_.Recording->RadarStarted()) PaintToScreen(indx);
  // The depth section is rebuilt when the series of the last slot draws, not once for each
  // channel.
  if (indx == kChannelSlots - 1 && Chart_SectOfDeep) CreateBMPSectOfDeep();
}

// ---- Scroll bars --------------------------------------------------------------------------------

void TView2DForm::SetScrollBars() {
  // The deepest channel decides for all, as both bars are shared. Its zoom bitmap has to exist,
  // which is why Zoom builds the bitmaps before it calls this method; without one the bars stay as
  // they are.
  const int deepest = GetViewMaxDepth();
  TChart* chart = GetChartByIndx(deepest);
  const TBitmap32* zoom = BmpAfterZoom_[static_cast<size_t>(deepest)].get();
  if (!GetView2DByIndx(deepest) || !chart || !zoom) return;
  aa::TScrollInput in;
  in.ZoomWidth = zoom->Width();
  in.ZoomHeight = zoom->Height();
  in.DrawWidth = chart->ClientWidth() - display_.WidthChartAxis;
  in.ChartHeight = chart->ClientHeight();
  in.HorStripHeight = Panel4->Height();
  in.HorStripVisible = Panel4->Visible();
  in.VertStripWidth = kStripWidth;
  // A width of 1 is what the hidden branch below sets, so anything wider means the strip is on
  // screen.
  in.VertStripShown = Panel2->Width() > 1;
  in.Maximised = WindowState() == wsMaximized;
  in.VertPosition = VertScrollBar->Position();
  in.HorPosition = HorScrollBar->Position();
  const aa::TScrollLayout layout = aa::ScrollLayout(in);

  // Covers the changes to both bars, so no OnChange handler sees one bar updated and the other
  // not.
  scrollBarsUpdating_ = true;
  if (!layout.Vert.Shown) {
    Panel2->SetWidth(1);
    Panel3->Hide();
    VertScrollBar->SetPageSize(0);
    VertScrollBar->SetParams(0, 0, 0);
  } else {
    Panel2->SetWidth(kStripWidth);
    Panel3->Show();
    VertScrollBar->SetHeight(Panel2->Height());
    VertScrollBar->SetParams(layout.Vert.Position, 0, layout.Vert.Max);
    // A computed step of 0 would leave the bar standing still when its track or arrows are
    // clicked, so each step is at least 1.
    VertScrollBar->SetLargeChange(std::max(1, layout.Vert.LargeChange));
    VertScrollBar->SetSmallChange(std::max(1, layout.Vert.SmallChange));
  }
  if (!layout.Hor.Shown) {
    Panel4->Hide();
    HorScrollBar->SetParams(0, 0, 0);
  } else {
    Panel4->Show();
    HorScrollBar->SetParams(layout.Hor.Position, 0, layout.Hor.Max);
    HorScrollBar->SetLargeChange(std::max(1, layout.Hor.LargeChange));
    HorScrollBar->SetSmallChange(std::max(1, layout.Hor.SmallChange));
  }
  scrollBarsUpdating_ = false;
  // Position and layout may have changed, so the next SizeSeriesBeforeDrawValues must paint
  // afresh.
  display_.WasPaint = false;
  if (HyperbolaCheckButton->Checked()) DrawHyperbolaAll(mouseState_.HyperbolaY, mouseState_.HyperbolaX);
}

void TView2DForm::MoveScrollBarPositionToPosTrace() {
  const T2Dview* first = View2D_[0];
  // An empty range has no position to compute, which is the state SetScrollBars leaves when the
  // bar is hidden.
  if (!first || HorScrollBar->Min() >= HorScrollBar->Max()) return;
  // Set without scrollBarsUpdating_, so the bar's change handler can bring the axes and the
  // picture along.
  HorScrollBar->SetPosition(aa::PositionOfTrace(HorScrollBar->Min(), HorScrollBar->Max(), first->PosTraces(),
                                                first->MinNumTraces(), first->NumTraces()));
}

void TView2DForm::RunAfterChangeScrollBars() { RefreshAxesAndScreen(); }

// ---- Zoom -----------------------------------------------------------------------------------------

void TView2DForm::ShowInfo() { ZoomComboBox->SetText(QString::number(aa::ZoomPercent(display_.ZoomFactor))); }

// Rebuilds the zoom bitmaps of all channels, then the axes and bars that depend on their size. A
// failed bitmap does not stop the loop; the result is false if one or more failed, and
// SetZoomFactor uses it to go back.
bool TView2DForm::Zoom() {
  bool built = true;
  for (int i = 0; i < kChannelSlots; ++i) {
    const T2Dview* store = View2D_[static_cast<size_t>(i)];
    if (!store || !Chart_[static_cast<size_t>(i)]) continue;
    // Comes before MakeZoomBmp so that display_ holds this channel's coefficient while its bitmap
    // is made.
    SetProportionalCoefic(store);
    ClearBackImage(i);
    if (!MakeZoomBmp(i)) built = false;
  }
  display_.ProportionalCoefic = GetWidthProportional();
  ResizeAxis();
  SetScrollBars();
  for (TChart* chart : Chart_)
    if (chart) chart->Invalidate();
  ResizeWithBuiltZoomBitmaps();
  return built;
}

void TView2DForm::SetZoomFactor(int factor) {
  const int previous = display_.ZoomFactor;
  display_.ZoomFactor = factor;
  // If a bitmap cannot be built at the new factor, the old factor is restored and everything is
  // rebuilt with it. An unchanged factor is not tried twice. ShowInfo then writes the factor
  // really in force into the combo box.
  if (!Zoom() && factor != previous) {
    display_.ZoomFactor = previous;
    Zoom();
  }
  ShowInfo();
}

void TView2DForm::Zooming(bool zoomIn) {
  SetZoomFactor(aa::ZoomStep(display_.ZoomFactor, zoomIn));
  ResizeWithBuiltZoomBitmaps();
  SetScrollBars();
  // The bars may have moved: the axes and the picture follow them.
  RefreshAxesAndScreen();
}

void TView2DForm::ZoomToWH(TZoomingWH z) {
  // The height available to the window, less the scroll bar and a small margin: a child area of
  // 800 leaves 800 - 18 - 4 = 778. Wd below does the same for the width, less the button panel and
  // the left pages.
  const int H = shell_.Layout->ChildAreaHeight() - kHorScrollBarHeight - 4;
  const int Wd = shell_.Layout->ChildAreaWidth() - ButtonPanel->Width() - LeftPageControl->Width() - 4;
  const bool maximised = WindowState() == wsMaximized;
  // Number of visible channels, which ShareOfHeight uses to split H when no single chart fills the
  // window.
  int shown = 0;
  for (int i = 0; i < channels_.CountChannalView && i < kChannelSlots; ++i)
    shown += channels_.arChannalVisible[static_cast<size_t>(i)];
  for (int i = 0; i < kChannelSlots; ++i) {
    // A NumChartSizeToWindow of 0 or more selects that one chart; a negative value takes the
    // visible ones.
    if (channels_.NumChartSizeToWindow >= 0 ? i != channels_.NumChartSizeToWindow
                                            : !channels_.arChannalVisible[static_cast<size_t>(i)])
      continue;
    const T2Dview* store = View2D_[static_cast<size_t>(i)];
    if (!store || !Chart_[static_cast<size_t>(i)]) continue;
    SetProportionalCoefic(store);
    const int allowance = i == 0 ? display_.HeightChartAxis : 0;
    // ZoomFactor is shared, so with several panels slot 0 alone sets it for the height. It is
    // handled first, and the later slots build their bitmaps with the new factor.
    if (z == ZoomToHeight && (channels_.NumChartSizeToWindow >= 0 || i == 0)) {
      const int room = channels_.NumChartSizeToWindow >= 0 ? H : aa::ShareOfHeight(H, shown);
      // ClientHeight less Height is the window frame as a negative number: 760 in a window of 800
      // gives -40. Without a result the current factor stays.
      if (const std::optional<int> factor =
              aa::FitHeightFactor(store->Settings()->GetLongTrace(), room, ClientHeight() - Height(), allowance)) {
        display_.ZoomFactor = *factor;
        if (!maximised) {
          SetBounds(Left(), 0, Width(), H);
          // Below 1000 the picture is reduced, so the window is widened by the inverse: a width of
          // 600 at factor 500 becomes 1200, but never more than Wd. A maximised window keeps its
          // bounds.
          if (display_.ZoomFactor < 1000)
            SetBounds(0, Top(), std::min(RoundToInt32(Width() * 1000.0L / display_.ZoomFactor), Wd), Height());
        }
      }
    }
    // Profiles of 100 traces or fewer are not fitted to the width and keep the current factor.
    if (z == ZoomToWidth && store->NumTraces() > 100) {
      const int room = Wd + (ClientWidth() - Width()) - display_.WidthChartAxis;
      if (const std::optional<int> factor = aa::FitWidthFactor(store->NumTraces(), display_.ProportionalCoefic, room)) {
        display_.ZoomFactor = *factor;
        // The window is sized once, by slot 0. Below factor 1000 it also grows in height by the
        // inverse, up to H: 400 at factor 500 becomes 800.
        if (i == 0) {
          SetBounds(0, Top(), maximised ? Width() : Wd, Height());
          if (!maximised && display_.ZoomFactor < 1000)
            SetBounds(Left(), 0, Width(), std::min(RoundToInt32(Height() * 1000.0L / display_.ZoomFactor), H));
        }
      }
    }
    ClearBackImage(i);
    MakeZoomBmp(i);
  }
  SetScrollBars();
  FormResize(nullptr);
  ResizeAxis();
}

void TView2DForm::ZoomComboBoxChange() {
  const int item = ZoomComboBox->ItemIndex();
  if (item == 0 || item == 1) {
    ZoomToWH(item == 0 ? ZoomToHeight : ZoomToWidth);
    // ZoomToWH may change the shared factor from slot to slot, so applying the final one again
    // rebuilds all bitmaps with the same value and shows it as a percentage in the combo box.
    SetZoomFactor(display_.ZoomFactor);
    return;
  }
  // Text that gives no factor changes nothing; ShowInfo replaces it with the current percentage.
  if (const std::optional<int> factor = aa::ZoomFactorOfPercentText(ZoomComboBox->Text()))
    SetZoomFactor(*factor);
  else
    ShowInfo();
}

void TView2DForm::ZoomComboBoxKeyDown(TObject* /*Sender*/, WORD& Key, TShiftState /*Shift*/) {
  // Other keys pass through unchanged, so a value can be typed and is applied with Enter.
  if (Key != VK_RETURN) return;
  if (const std::optional<int> factor = aa::ZoomFactorOfPercentText(ZoomComboBox->Text()))
    SetZoomFactor(*factor);
  else
    ShowInfo();
}

// ---- View switches ----------------------------------------------------------------------------

void TView2DForm::SpeedButtonShowVertGridClick(TObject* /*Sender*/) {
  // Pressed, each channel's chart gets its own top axis with grid, not just the first panel of a
  // column.
  const bool down = SpeedButtonShowVertGrid->Down();
  for (int i = 0; i < channels_.CountChannalView && i < kChannelSlots; ++i) {
    TChart* chart = Chart_[static_cast<size_t>(i)];
    if (!chart) continue;
    chart->TopAxis()->SetVisible(down);
    chart->TopAxis()->SetGrid(down);
  }
  // Released: the panels are laid out again, which gives the top axis back to
  // the first panel of each column.
  if (!down) ReCreateViewInterface();
}

void TView2DForm::ShowHorGridSpeedButtonClick(TObject* /*Sender*/) {
  // The vertical ruler's grid hangs on the right axis of the channel charts but on the left axis
  // of the depth section.
  const bool down = ShowHorGridSpeedButton->Down();
  for (int i = 0; i < channels_.CountChannalView && i < kChannelSlots; ++i)
    if (TChart* chart = Chart_[static_cast<size_t>(i)]) chart->RightAxis()->SetGrid(down);
  if (Chart_SectOfDeep) Chart_SectOfDeep->LeftAxis()->SetGrid(down);
}

void TView2DForm::FlipSpeedButtonClick(TObject* /*Sender*/) {
  const T2Dview* first = View2D_[0];
  if (!first) return;
  // The flags of slot 0 decide for the whole profile: a new file is turned at once, an existing
  // one after a confirmation, and any answer but Yes leaves everything as it was.
  if (!first->Settings()->NewFile &&
      MessageDlg(LoadResString(SChangeDirection), mtConfirmation, mbYesNo, 0) != mrYes)
    return;
  // Each channel's own flag is inverted, so channels that differ before still differ afterwards.
  // This has to precede the steps below, as ResizeAxis_Radar reads the flag for the top range.
  for (T2Dview* store : View2D_)
    if (store) store->Settings()->SetWasFlip(!store->Settings()->GetWasFlip());
  if (TopoCorrectionShown()) RefreshTopoAfterFlip();
  ResizeAxis();
  for (int i = 0; i < kChannelSlots; ++i)
    if (View2D_[static_cast<size_t>(i)] && Chart_[static_cast<size_t>(i)]) MakeZoomBmp(i);
  CreateBMPSectOfDeep();
}

void TView2DForm::MeniumButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TSpeedButton*>(Sender);
  // A sender that is not a speed button is treated as a press of the main medium button.
  if (!button) button = MeniumButton;
  // In a depth pick the button confirms it, by the same rule as Enter.
  if (button->ImageIndex() == kMediumConfirmImage) {
    if (ConfirmDepthPick()) FinishDepthPick();
    return;
  }
  const TPoint at = button->ClientToScreen(TPoint{20, 20});
  MediumPopupMenu->SetPopupComponent(button);
  MediumPopupMenu->Popup(at.X, at.Y);
  // Focus goes to the speed edit of the page in view. With SpeedDigitEdit focused, the mouse wheel
  // no longer zooms, as the wheel handler tests for it.
  TDigitEdit* edit = LeftPageControl->ActivePage() == SimpleTabSheet ? SimpleSpeedDigitEdit : SpeedDigitEdit;
  if (edit->CanFocus()) edit->SetFocus();
}

void TView2DForm::N11Click(TObject* Sender) {
  const auto* item = dynamic_cast<const TMenuItem*>(Sender);
  if (!item || !shell_.Axes) return;
  const std::vector<TMediumProperty> media = shell_.Axes->GetListOfMedium();
  // The conversion to an unsigned type turns a negative tag into a huge index, so the single range
  // test below rejects both ends.
  const auto index = static_cast<size_t>(item->Tag());
  if (index >= media.size()) return;
  for (T2Dview* store : View2D_)
    if (store) store->Settings()->SetSpeedLight(media[index].Speed);
  // The edits show the speed read back from the first store, not the list entry, so they agree
  // with what the settings hold.
  if (const T2Dview* first = View2D_[0]) {
    SpeedDigitEdit->SetValueInt(first->Settings()->GetSpeedLight());
    SimpleSpeedDigitEdit->SetValueInt(first->Settings()->GetSpeedLight());
  }
  // Finishes as if the speed had been entered in the edit, so a chosen medium and a typed speed
  // take the same path.
  SpeedDigitEditChangeFinish(SpeedDigitEdit);
}
