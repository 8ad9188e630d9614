// The radargram window's visual tree, creation, channel bookkeeping and what its
// channel stores ask of it. The channel panels' creation and layout are in
// view2d_layout.cpp.

#include "radargram/view2d_form.h"

#include "radargram/form_controls.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/image.h"
#include "platform/ui/menus.h"
#include "platform/ui/colored_tab_sheet.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/pal_maker.h"
#include "raster/bitmap32.h"

#include <algorithm>

namespace {

// One set of flags for all windows: CopyChannalVisibleToGlobal stores a window's flags here and
// CopyGlobalChannalVisibleToLocal takes them over. It starts all false, so a window that copies it
// before anything was stored shows no channel until RecountVisible turns channel 0 on.
std::array<bool, kChannelSlots> gGlobalChannalVisible{};

// The largest offset the 32-bit field of 10^-5 m holds, in metres.
constexpr long double kMaxOffsetMetres = 2147483647.0L / 100000.0L;

// Must be asked before an index is cast to size_t: -1, the answer for "not found", would become a
// huge index.
bool InSlots(int indx) { return indx >= 0 && indx < kChannelSlots; }

// Works for arrays of pointers alone, since a bad index answers nullptr. Callers then need a
// single null test for both an empty slot and an index outside the slots.
template <typename T>
T At(const std::array<T, kChannelSlots>& slotArray, int indx) {
  return InSlots(indx) ? slotArray[static_cast<size_t>(indx)] : nullptr;
}

// The caller chooses what "not found" returns, and the choices differ: 0 for stores and object
// trees, -1 for charts and size series. A null element is turned away before the search, as it
// would otherwise match the first empty slot.
template <typename T>
int IndexOf(const std::array<T*, kChannelSlots>& slotArray, const void* element, int none) {
  if (!element) return none;
  for (int i = 0; i < kChannelSlots; ++i)
    if (slotArray[static_cast<size_t>(i)] == element) return i;
  return none;
}

// The owner frees the series, the chart only draws it; the plain pointer returned here is
// therefore never deleted by the caller.
TLineSeries* NewSeries(TComponent* owner, TChart* chart, const char* name, THorizAxis horiz, TColor color) {
  auto* series = new TLineSeries(owner);
  series->SetName(QString::fromLatin1(name));
  series->SetHorizAxis(horiz);
  series->SetSeriesColor(color);
  series->SetParentChart(chart);
  return series;
}

}  // namespace

// The height is fixed at 24 pixels; the rows of buttons below are spaced with that in mind.
TSpeedButton* NewSpeedButton(TComponent* owner, TWinControl* parent, const char* name, const QString& caption,
                             int left, int top, int width) {
  auto* button = new TSpeedButton(owner);
  button->SetName(QString::fromLatin1(name));
  button->SetParent(parent);
  button->SetBounds(left, top, width, 24);
  button->SetCaption(caption);
  return button;
}

namespace view2d_detail {
int LoadNewViewChannalCount();
void StoreNewViewChannalCount(int value);
}  // namespace view2d_detail

int NewViewChannalCount() { return view2d_detail::LoadNewViewChannalCount(); }
void SetNewViewChannalCount(int value) { view2d_detail::StoreNewViewChannalCount(value); }
std::array<bool, kChannelSlots>& GlobalChannalVisible() { return gGlobalChannalVisible; }

bool isType1GPRDevice(TTypeGPRDevice type) { return type == static_cast<TTypeGPRDevice>(1); }

// Fills a half-open rectangle (Right and Bottom are not painted) after clipping it to the bitmap:
// a rect from -5 to 10 on a bitmap 8 wide fills columns 0 to 7. The index counts for 8-bit bitmaps
// only; other formats are filled through the canvas with whatever brush it has at the time, so the
// caller sets that first.
void FillBitmapRect8(TBitmap& bitmap, const TRect& rect, uint8_t index) {
  if (bitmap.Empty()) return;
  const int left = std::max(rect.Left, 0), right = std::min(rect.Right, bitmap.Width());
  const int top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, bitmap.Height());
  // A rectangle wholly outside the bitmap ends with left >= right or top >= bottom; going on would
  // hand std::fill a reversed range.
  if (left >= right || top >= bottom) return;
  if (bitmap.PixelFormat() != pf8bit) {
    bitmap.Canvas()->FillRect(Rect(left, top, right, bottom));
    return;
  }
  for (int y = top; y < bottom; ++y) std::fill(bitmap.ScanLine(y) + left, bitmap.ScanLine(y) + right, index);
  // Writing to the scan lines bypasses the canvas, so the change is reported by hand, once for the
  // whole rectangle and not per line.
  if (bitmap.OnChange) bitmap.OnChange(&bitmap);
}

// ---- Creation ----------------------------------------------------------------------------

TView2DForm::TView2DForm(TComponent* AOwner, const TRadargramShell& shell) : TForm(AOwner), shell_(shell) {
  // Every window of a program has the same owner: later ones are numbered as
  // the toolkit numbers a second instance of a form.
  QString name = QStringLiteral("View2DForm");
  // The first window is View2DForm, the second View2DForm_1, the third View2DForm_2; a number
  // freed by a closed window is used again. Without an owner the loop does not run and the plain
  // name stays.
  for (int i = 1; AOwner && AOwner->FindComponent(name) && AOwner->FindComponent(name) != this; ++i)
    name = QStringLiteral("View2DForm_%1").arg(i);
  SetName(name);
  SetFormStyle(fsMDIChild);
  SetKeyPreview(true);
  SetClientWidth(1056);
  SetClientHeight(649);
  // The client size is set before this call because the page control and the button panel take
  // their height from ClientHeight. The handlers are set after it, so a resize while the controls
  // are being built does not reach FormResize with half of them still missing.
  BuildVisualTree();
  OnCreate = [this](TObject*) { FormCreate(); };
  OnResize = [this](TObject* sender) { FormResize(sender); };
}

// Takes the window down in a fixed order: the alive flag first, then the online painting, the
// overlays, the controls and stores, and last the slots that pointed at them. Moving a step up or
// down can leave one part working on another that is already freed.
TView2DForm::~TView2DForm() {
  *windowAlive_ = false;
  // Ended before anything else is freed, while the charts, bitmaps and stores that online painting
  // works with still exist.
  FreeOnlinePaint();
  Destroying();
  // The overlay frame lies in the window's controls and the overlays work on
  // them: both go before the controls.
  PostProcCurFrame.reset();
  for (auto& overlay : PostProc_) overlay.reset();
  // The controls and stores go while the slots they are reached through exist.
  OnResize = nullptr;
  // Frees what was created with this window as owner. Left to the base class, it would run after
  // the members of this class, View2D_ among them, were destroyed, and an UnregisterChannel call
  // from a store would walk a dead array.
  DestroyComponents();
  // The slots do not own the stores, so they would now dangle. With empty slots and a count of 0
  // any later lookup during the base class's teardown finds no channel.
  View2D_.fill(nullptr);
  channels_.CountChannalView = 0;
}

// Creates the controls with the window as owner, which frees them, and keeps plain pointers in the
// fields. Parents are created before their children, and controls that share an edge are added in
// the order in which they are to take their room. The pages and panels made here are what the
// Build calls at the end put their controls on.
void TView2DForm::BuildVisualTree() {
  LeftPageControl = new TPageControl(this);
  LeftPageControl->SetName(QStringLiteral("LeftPageControl"));
  LeftPageControl->SetBounds(0, 0, 270, ClientHeight());
  LeftPageControl->SetParent(this);
  LeftPageControl->SetTabPosition(tpLeft);
  LeftPageControl->SetAlign(alLeft);
  // Each row carries the address of the field that receives the sheet, so that one loop both
  // creates the sheets and stores them. The order of the rows is the order in which the sheets
  // join the page control.
  struct TPage {
    TTabSheet** sheet;
    const char* name;
    QString caption;
  };
  const TPage pages[] = {
      {&PropertyTabSheet, "PropertyTabSheet", QString()},
      {&OperationsTabSheet, "OperationsTabSheet", LoadResString(SViewPage)},
      {&ToolsTabSheet, "ToolsTabSheet", LoadResString(SToolsPage)},
      {&PalTabSheet, "PalTabSheet", LoadResString(SPalettesPage)},
      {&MarkersTabSheet, "MarkersTabSheet", LoadResString(SObjectsPage)},
      {&GPSTabSheet, "GPSTabSheet", LoadResString(SGPSPage)},
      {&PostProcessTabSheet, "PostProcessTabSheet", QString()},
      {&SimpleTabSheet, "SimpleTabSheet", QString()},
  };
  for (const TPage& page : pages) {
    *page.sheet = new TColoredTabSheet(this);
    (*page.sheet)->SetName(QString::fromLatin1(page.name));
    (*page.sheet)->SetPageControl(LeftPageControl);
    (*page.sheet)->SetCaption(page.caption);
  }
  // This sheet has an empty caption, so the hint is the text that tells the user what the page
  // holds.
  PropertyTabSheet->SetHintText(LoadResString(SProfileProperties));
  OperationsTabSheet->SetHintText(LoadResString(SViewPage));
  // The sheet and its controls exist all the same, so code may use them while the tab is hidden.
  SimpleTabSheet->SetTabVisible(false);

  ObjectsTreeView = new TTreeView(this);
  ObjectsTreeView->SetName(QStringLiteral("ObjectsTreeView"));
  ObjectsTreeView->SetParent(MarkersTabSheet);
  ObjectsTreeView->SetAlign(alClient);

  View2ColSpeedButton = new TSpeedButton(this);
  View2ColSpeedButton->SetName(QStringLiteral("View2ColSpeedButton"));
  View2ColSpeedButton->SetParent(OperationsTabSheet);
  View2ColSpeedButton->SetBounds(8, 8, 120, 24);
  View2ColSpeedButton->SetCaption(LoadResString(STwoColumns));
  View2ColSpeedButton->OnClick = [this](TObject* sender) { View2ColSpeedButtonClick(sender); };

  PalMaker1 = new TPalMaker(this);
  PalMaker1->SetName(QStringLiteral("PalMaker1"));
  PalMaker1->SetParent(PalTabSheet);
  PalMaker1->SetBounds(4, 17, 200, 39);

  ButtonPanel = new TPanel(this);
  ButtonPanel->SetName(QStringLiteral("ButtonPanel"));
  // Starts at 270, where the page control's width ends: both are aligned left, and the position
  // puts this strip to the right of the pages.
  ButtonPanel->SetBounds(270, 0, 12, ClientHeight());
  ButtonPanel->SetParent(this);
  ButtonPanel->SetAlign(alLeft);
  ButtonPanel->SetCaption(LoadResString(SCollapsePages));
  ButtonPanel->OnClick = [this](TObject* sender) { ButtonPanelClick(sender); };

  // Panel6 takes the room the pages leave. Panel4 cuts a strip 18 pixels high off its bottom,
  // Panel2 one 18 wide and Panel5_1 one 1 wide off its right side, and Panel5 fills the rest with
  // the channel panels' area. The other sizes given in the bounds do not last, as the alignment
  // replaces them.
  Panel6 = new TPanel(this);
  Panel6->SetName(QStringLiteral("Panel6"));
  Panel6->SetParent(this);
  Panel6->SetAlign(alClient);
  Panel4 = new TPanel(this);
  Panel4->SetName(QStringLiteral("Panel4"));
  Panel4->SetBounds(0, 0, 100, 18);
  Panel4->SetParent(Panel6);
  Panel4->SetAlign(alBottom);
  Panel2 = new TPanel(this);
  Panel2->SetName(QStringLiteral("Panel2"));
  Panel2->SetBounds(0, 0, 18, 100);
  Panel2->SetParent(Panel6);
  Panel2->SetAlign(alRight);
  Panel5_1 = new TPanel(this);
  Panel5_1->SetName(QStringLiteral("Panel5_1"));
  Panel5_1->SetBounds(0, 0, 1, 100);
  Panel5_1->SetParent(Panel6);
  Panel5_1->SetAlign(alRight);
  Panel5 = new TPanel(this);
  Panel5->SetName(QStringLiteral("Panel5"));
  Panel5->SetParent(Panel6);
  Panel5->SetAlign(alClient);

  Panel = new TPanel(this);
  Panel->SetName(QStringLiteral("Panel"));
  Panel->SetBounds(0, 0, 400, 300);
  Panel->SetParent(Panel5);
  Panel->SetAlign(alTop);
  ChartView = new TChart(this);
  ChartView->SetName(QStringLiteral("ChartView"));
  ChartView->SetParent(Panel);
  ChartView->SetAlign(alClient);
  ChartView->SetMargin(0);
  ChartView->BottomAxis()->SetVisible(false);
  TChartAxis* left = ChartView->LeftAxis();
  // Values grow downwards on the left axis, and on the right one too, so that zero lies at the top
  // edge of the picture.
  left->SetInverted(true);
  left->SetTitle(LoadResString(SLeftAxisTitle0));
  left->SetLabelFormat(QStringLiteral("###0.###"));
  left->SetMinMax(0, 0);
  TChartAxis* right = ChartView->RightAxis();
  right->SetVisible(true);
  right->SetInverted(true);
  right->SetTitle(LoadResString(SDepthAxisTitle));
  right->SetLabelFormat(QStringLiteral("0.00"));
  right->SetIncrement(0.1);
  TChartAxis* top = ChartView->TopAxis();
  top->SetVisible(true);
  top->SetLabelFormat(QStringLiteral("###0.###"));
  top->SetLabelsSeparation(70);
  top->SetIncrement(0.1);
  // Grid lines would be drawn across the channel's picture, which lies behind the series as the
  // back image.
  for (TAxisKind kind : {akLeft, akTop, akRight, akBottom}) ChartView->Axis(kind)->SetGrid(false);
  ChartView->SetBackImageMode(pbmCustom);
  ChartView->SetBackImageInside(true);
  ChartView->OnDblClick = [this](TObject* sender) { ChartViewDblClick(sender); };

  // The size series draws nothing: its before-draw-values event paints the
  // channel's picture into the back image.
  SizeSeries = NewSeries(this, ChartView, "SizeSeries", aTopAxis, clNone);
  SizeSeries->SetLineVisible(false);
  SeriesNull = NewSeries(this, ChartView, "SeriesNull", aTopAxis, clBlue);
  // Lets each point show the colour AddZeroLevelPoint passes for it; without this the whole series
  // would be drawn in its one blue.
  SeriesNull->SetColorEachPoint(true);
  HyperbolaSeries = NewSeries(this, ChartView, "HyperbolaSeries", aTopAxis, clRed);
  SliceSeries = NewSeries(this, ChartView, "SliceSeries", aBottomAxis, clBlack);
  PositionSeries = NewSeries(this, ChartView, "PositionSeries", aTopAxis, clGreen);
  SeriesDepth = NewSeries(this, ChartView, "SeriesDepth", aTopAxis, clYellow);

  ProgressPanel = new TPanel(this);
  ProgressPanel->SetName(QStringLiteral("ProgressPanel"));
  ProgressPanel->SetBounds(40, 40, 350, 46);
  ProgressPanel->SetParent(Panel);
  ProgressPanel->Hide();
  ProgressImage = new TImage(this);
  ProgressImage->SetName(QStringLiteral("ProgressImage"));
  ProgressImage->SetParent(ProgressPanel);
  ProgressImage->SetBounds(8, 8, 240, 30);
  ProgressImage->SetFrames(RunningBarFrames(240, 30));
  Cansel = new TBitBtn(this);
  Cansel->SetName(QStringLiteral("Cansel"));
  Cansel->SetParent(ProgressPanel);
  Cansel->SetBounds(260, 10, 80, 26);
  Cansel->SetCaption(LoadResString(SCancel));

  // The position is provisional: when channel 0 has a chart, RecoverBackupOfSlot centres the panel
  // across that chart's plot before showing it. Its parent is Panel6, not a channel's panel, since
  // the backup concerns the window as a whole.
  PanelProgressFtp = new TPanel(this);
  PanelProgressFtp->SetName(QStringLiteral("PanelProgressFtp"));
  PanelProgressFtp->SetBounds(40, 100, 350, 46);
  PanelProgressFtp->SetParent(Panel6);
  PanelProgressFtp->Hide();
  FTPProgressImage = new TImage(this);
  FTPProgressImage->SetName(QStringLiteral("FTPProgressImage"));
  FTPProgressImage->SetParent(PanelProgressFtp);
  FTPProgressImage->SetBounds(8, 22, 240, 18);
  FTPProgressImage->SetFrames(RunningBarFrames(240, 18));
  LabelFtpLoad = new TLabel(this);
  LabelFtpLoad->SetName(QStringLiteral("LabelFtpLoad"));
  LabelFtpLoad->SetParent(PanelProgressFtp);
  LabelFtpLoad->SetBounds(8, 4, 200, 16);
  // Only the starting text: RecoverBackupOfSlot changes it to the recovery text after a download
  // and sets this one again before the next.
  LabelFtpLoad->SetCaption(LoadResString(SDownloadingOfBackup));

  // A child of the window itself, so it lies over the pages and charts and not inside one of them.
  // Its labels, edits and images are added by BuildPageControls, which therefore has to run after
  // this.
  OffsetPanel = new TPanel(this);
  OffsetPanel->SetName(QStringLiteral("OffsetPanel"));
  OffsetPanel->SetBounds(345, 45, 300, 200);
  OffsetPanel->SetParent(this);
  OffsetPanel->SetCaption(LoadResString(SProfileOffset));
  OffsetPanel->Hide();
  BitBtn2 = new TBitBtn(this);
  BitBtn2->SetName(QStringLiteral("BitBtn2"));
  BitBtn2->SetParent(OffsetPanel);
  BitBtn2->SetBounds(210, 160, 80, 26);
  BitBtn2->SetCaption(LoadResString(SOK));
  BitBtn2->OnClick = [this](TObject* sender) { BitBtn2Click(sender); };
  BuildPageControls();
  BuildPropertyControls();
  BuildPipelineControls();
  BuildAxesControls();
  BuildGpsControls();
  BuildMarkerControls();
  BuildMouseControls();
  BuildTopoControls();
  BuildHyperbolaControls();
  BuildPaletteControls();
  BuildSimpleToolButtons();
  BuildPostProcControls();
  // Comes last, when the pages have all the controls the calls above put on them.
  LayOutPages();
}

namespace {

// The width is fixed at 110: a box at 8 ends at 118, which leaves 4 pixels before the second
// column at 122.
TCheckBox* NewCheckBox(TComponent* owner, TWinControl* parent, const char* name, const QString& caption, int left,
                       int top) {
  auto* box = new TCheckBox(owner);
  box->SetName(QString::fromLatin1(name));
  box->SetParent(parent);
  box->SetBounds(left, top, 110, 24);
  box->SetCaption(caption);
  return box;
}

// The limits keep the value times 100000 within a signed 32-bit integer: 21474.83647 m gives
// 2147483647. The lower limit is the same number negated, so changing the sign of an accepted
// offset cannot overflow.
TDigitEdit* NewOffsetEdit(TComponent* owner, TWinControl* parent, const char* name, int top) {
  auto* edit = new TDigitEdit(owner);
  edit->SetName(QString::fromLatin1(name));
  edit->SetParent(parent);
  edit->SetBounds(120, top, 90, 22);
  edit->SetAvailableDecimal(true);
  edit->SetAvailableSign(true);
  edit->SetMinVal(-kMaxOffsetMetres);
  edit->SetMaxVal(kMaxOffsetMetres);
  edit->SetStep(0.1L);
  return edit;
}

// The calls below drop the returned pointer; the label lives on through its owner and parent.
TLabel* NewLabel(TComponent* owner, TWinControl* parent, const QString& caption, int left, int top) {
  auto* label = new TLabel(owner);
  label->SetParent(parent);
  label->SetBounds(left, top, 100, 16);
  label->SetCaption(caption);
  return label;
}

}  // namespace

// Fills the view, GPS and simple pages and the offset panel, and creates the axis menu. The sheets
// and OffsetPanel must exist already, as they are passed on as parents.
void TView2DForm::BuildPageControls() {
  TTabSheet* view = OperationsTabSheet;
  Prop21SpeedButton = NewSpeedButton(this, view, "Prop21SpeedButton", LoadResString(SProp21), 8, 40, 40);
  Prop11SpeedButton = NewSpeedButton(this, view, "Prop11SpeedButton", LoadResString(SProp11), 50, 40, 40);
  Prop12SpeedButton = NewSpeedButton(this, view, "Prop12SpeedButton", LoadResString(SProp12), 92, 40, 40);
  // One shared group makes the three exclude each other: pressing one releases the other two, and
  // the pressed one cannot be released by a second click.
  for (TSpeedButton* button : {Prop21SpeedButton, Prop11SpeedButton, Prop12SpeedButton}) button->SetGroupIndex(1);
  HyperbolaCheckButton = NewCheckBox(this, view, "HyperbolaCheckButton", LoadResString(SHyperbola), 8, 72);
  DepthCheckButton = NewCheckBox(this, view, "DepthCheckButton", LoadResString(SDepth), 122, 72);
  TopoCorrSpeedButton =
      NewSpeedButton(this, view, "TopoCorrSpeedButton", LoadResString(STopographicCorrection), 8, 104, 200);
  // Alone in its group and allowed to come up, the button works as an on/off switch. Its group
  // number must differ from 1, or pressing it would release the Prop buttons on the same page.
  TopoCorrSpeedButton->SetAllowAllUp(true);
  TopoCorrSpeedButton->SetGroupIndex(2);
  FlipSpeedButton = NewSpeedButton(this, view, "FlipSpeedButton", LoadResString(SFlipHorisontally), 8, 136, 200);
  MeniumButton = NewSpeedButton(this, view, "MeniumButton", QString(), 8, 168, 24);
  DepthDigitEdit = new TDigitEdit(this);
  DepthDigitEdit->SetName(QStringLiteral("DepthDigitEdit"));
  DepthDigitEdit->SetParent(view);
  DepthDigitEdit->SetBounds(40, 168, 80, 22);

  opAxis1 = new TPopupMenu(this);
  opAxis1->SetName(QStringLiteral("opAxis1"));
  const std::pair<TMenuItem**, TResourceString> axisItems[] = {
      {&DistanceMenu, SDistance}, {&TracesMenu, STraces}, {&GPSdataMenu, SGPSdata}};
  for (const auto& [item, caption] : axisItems) {
    *item = new TMenuItem(this);
    (*item)->SetCaption(LoadResString(caption));
    (*item)->SetRadioItem(true);
    opAxis1->Items()->Add(*item);
  }
  // The three are radio items of one menu, so one is checked at a time; the axis choice starts
  // with traces.
  TracesMenu->SetChecked(true);

  GetLocationDataButton =
      NewSpeedButton(this, GPSTabSheet, "GetLocationDataButton", LoadResString(SShowGPSData), 8, 8, 200);
  // An on/off switch like TopoCorrSpeedButton, with a group of its own.
  GetLocationDataButton->SetAllowAllUp(true);
  GetLocationDataButton->SetGroupIndex(3);

  TTabSheet* simple = SimpleTabSheet;
  const std::pair<TSpeedButton**, const char*> simpleButtons[] = {
      {&SimpleBackgroundRemovalSpeedButton, "SimpleBackgroundRemovalSpeedButton"},
      {&SimpleGainSpeedButton, "SimpleGainSpeedButton"},
      {&SimplePalettesSpeedButton, "SimplePalettesSpeedButton"},
      {&SimpleZoomSpeedButton, "SimpleZoomSpeedButton"},
      {&SimpleStretchSpeedButton, "SimpleStretchSpeedButton"},
  };
  // Carries the next free row through the loop and beyond it: the five buttons lie at 8, 38, 68,
  // 98 and 128, and top is then 158. The marker buttons take 158, the menu button 188, the check
  // boxes 218 and the speed panel 248, so a button added to the table moves all of these down.
  int top = 8;
  for (const auto& [button, name] : simpleButtons) {
    *button = NewSpeedButton(this, simple, name, QString(), 8, top, 200);
    top += 30;
  }
  SimpleSurfMarkerSpeedButton =
      NewSpeedButton(this, simple, "SimpleSurfMarkerSpeedButton", LoadResString(SAddMarker), 8, top, 98);
  SimpleDelSurfMarkerSpeedButton =
      NewSpeedButton(this, simple, "SimpleDelSurfMarkerSpeedButton", LoadResString(SDeleteMarker), 110, top, 98);
  SimpleMeniumButton = NewSpeedButton(this, simple, "SimpleMeniumButton", QString(), 8, top + 30, 24);
  SimpleHyperbolaCheckBox =
      NewCheckBox(this, simple, "SimpleHyperbolaCheckBox", LoadResString(SHyperbola), 8, top + 60);
  SimpleDepthCheckBox = NewCheckBox(this, simple, "SimpleDepthCheckBox", LoadResString(SDepth), 122, top + 60);
  SimpleSpeedPanel = new TPanel(this);
  SimpleSpeedPanel->SetName(QStringLiteral("SimpleSpeedPanel"));
  SimpleSpeedPanel->SetParent(simple);
  SimpleSpeedPanel->SetBounds(8, top + 90, 200, 30);
  SimpleSpeedDigitEdit = new TDigitEdit(this);
  SimpleSpeedDigitEdit->SetName(QStringLiteral("SimpleSpeedDigitEdit"));
  SimpleSpeedDigitEdit->SetParent(SimpleSpeedPanel);
  SimpleSpeedDigitEdit->SetBounds(4, 4, 80, 22);

  // Labels and edits form rows 28 pixels apart, each edit 2 pixels above its label so that their
  // texts line up.
  NewLabel(this, OffsetPanel, LoadResString(SByCourse), 8, 24);
  NewLabel(this, OffsetPanel, LoadResString(SAside), 8, 52);
  NewLabel(this, OffsetPanel, LoadResString(SByHeight), 8, 80);
  NewLabel(this, OffsetPanel, LoadResString(SAngle), 8, 108);
  XOffsetDigitEdit = NewOffsetEdit(this, OffsetPanel, "XOffsetDigitEdit", 22);
  YOffsetDigitEdit = NewOffsetEdit(this, OffsetPanel, "YOffsetDigitEdit", 50);
  ZOffsetDigitEdit = NewOffsetEdit(this, OffsetPanel, "ZOffsetDigitEdit", 78);
  AngleDigitEdit = NewOffsetEdit(this, OffsetPanel, "AngleDigitEdit", 106);
  // Replaces the limits in metres NewOffsetEdit has set: this edit holds an angle, up to one full
  // turn either way.
  AngleDigitEdit->SetMinVal(-360);
  AngleDigitEdit->SetMaxVal(360);
  // The pointer is captured by value because the handler outlives the loop variable. The angle
  // edit is not in the list, so OffsetEditFinished is not called for it from here.
  for (TDigitEdit* edit : {XOffsetDigitEdit, YOffsetDigitEdit, ZOffsetDigitEdit})
    edit->OnChangeFinish = [this, edit](TObject*) { OffsetEditFinished(edit); };
  LinearProfileImage = new TImage(this);
  LinearProfileImage->SetName(QStringLiteral("LinearProfileImage"));
  LinearProfileImage->SetParent(OffsetPanel);
  LinearProfileImage->SetBounds(220, 24, 70, 100);
  // Lies on exactly the same place as LinearProfileImage, so only one of the two may be visible;
  // the linear one is at the start.
  ArcProfileImage = new TImage(this);
  ArcProfileImage->SetName(QStringLiteral("ArcProfileImage"));
  ArcProfileImage->SetParent(OffsetPanel);
  ArcProfileImage->SetBounds(220, 24, 70, 100);
  ArcProfileImage->Hide();
}

// ---- Bookkeeping -------------------------------------------------------------------------

T2Dview* TView2DForm::GetView2DByIndx(int indx) const { return At(View2D_, indx); }

// An unknown or null store answers 0, which cannot be told from the store in slot 0. Where the
// difference matters, ChannelIndex answers -1.
int TView2DForm::GetIndxByView2D(const T2Dview* aView2D) const { return IndexOf(View2D_, aView2D, 0); }

// Returns the store's slot, giving it the first empty one if it has none. The whole array is
// searched for the store before a gap is filled: with slots {empty, A}, A gets 1 and is not
// entered a second time at 0. When all slots are taken the answer is 0 and nothing is stored.
int TView2DForm::GetNextFreeIndxByView2D(T2Dview* aView2D) {
  for (int i = 0; i < kChannelSlots; ++i)
    if (View2D_[static_cast<size_t>(i)] == aView2D) return i;
  for (int i = 0; i < kChannelSlots; ++i)
    if (!View2D_[static_cast<size_t>(i)]) {
      View2D_[static_cast<size_t>(i)] = aView2D;
      return i;
    }
  return 0;
}

// A store without a slot gets channel 0's bitmap, through the fallback of GetIndxByView2D. The
// bitmap stays owned by Bmp_, and the result is null while the slot has none.
TBitmap* TView2DForm::GetBmpByView2D(const T2Dview* aView2D) const {
  return Bmp_[static_cast<size_t>(GetIndxByView2D(aView2D))].get();
}

TChart* TView2DForm::GetChartByIndx(int indx) const { return At(Chart_, indx); }
TPanel* TView2DForm::GetPanelByIndx(int indx) const { return At(Panel_, indx); }
TPanel* TView2DForm::GetProgressPanelByIndx(int indx) const { return At(ProgressPanel_, indx); }
TImage* TView2DForm::GetProgressImageByIndx(int indx) const { return At(ProgressImage_, indx); }
TTreeView* TView2DForm::GetObjectsTreeViewByIndx(int indx) const { return At(ObjectsTreeView_, indx); }
// Unlike the lookup by store, this one answers -1 for a chart no slot holds, so the result must be
// checked before it is used as an index.
int TView2DForm::GetIndxByChart(const TChart* aChart) const { return IndexOf(Chart_, aChart, -1); }
int TView2DForm::GetIndxBySizeSeries(const TChartSeries* aSizeSeries) const {
  return IndexOf(SizeSeries_, aSizeSeries, -1);
}
int TView2DForm::GetIndxByObjectsTreeView(const TTreeView* aObjectsTreeView) const {
  return IndexOf(ObjectsTreeView_, aObjectsTreeView, 0);
}
int TView2DForm::GetAxisHeightByIndx(int indx) const {
  return InSlots(indx) ? display_.AxisHeight_[static_cast<size_t>(indx)] : 0;
}
TLineSeries* TView2DForm::GetPositionSeriesByIndx(int indx) const { return At(PositionSeries_, indx); }
TLineSeries* TView2DForm::GetSizeSeriesByIndx(int indx) const { return At(SizeSeries_, indx); }
TLineSeries* TView2DForm::GetSeriesNullByIndx(int indx) const { return At(SeriesNull_, indx); }
TLineSeries* TView2DForm::GetSeriesDepthByIndx(int indx) const { return At(SeriesDepth_, indx); }
TLineSeries* TView2DForm::GetSliceSeriesByIndx(int indx) const { return At(SliceSeries_, indx); }

// Five bitmaps per channel lie one after the other: channel 2, process 3 is entry 2 * 5 + 3 = 13.
// NumProcess needs its own check, as channel 0 with process 5 would otherwise reach entry 5, the
// first bitmap of channel 1.
TBitmap32* TView2DForm::GetBmpPostProcByIndx(int indx, int NumProcess) const {
  if (!InSlots(indx) || NumProcess < 0 || NumProcess >= 5) return nullptr;
  return BmpPostProc_[static_cast<size_t>(indx * 5 + NumProcess)].get();
}

// Takes the bitmap over and frees the one it replaces, so a pointer got earlier from
// GetBmpPostProcByIndx for this entry is dead afterwards. With an index out of range the new
// bitmap is freed and nothing changes. Passing null empties the entry.
void TView2DForm::SetBmpPostProcByIndx(int indx, int NumProcess, std::unique_ptr<TBitmap32> Bmp) {
  if (!InSlots(indx) || NumProcess < 0 || NumProcess >= 5) return;
  BmpPostProc_[static_cast<size_t>(indx * 5 + NumProcess)] = std::move(Bmp);
}

int TView2DForm::GetNumAtWin(int NumChartWindow) const { return channels_.NumAtWin(NumChartWindow); }

// More than a read: the recount stores the new count and shows channel 0 when no channel is shown,
// which is why the method is not const.
int TView2DForm::GetCountChannalVisible() { return channels_.RecountVisible(); }

void TView2DForm::SetAllChannalVisible() {
  const T2Dview* first = View2D_[0];
  // Before channel 0 has opened or started a profile, the count comes from the setting for new
  // windows. The flags set next follow CountChannalView instead, and the two meet again at the
  // next RecountVisible.
  if (!first || (!first->WasOpen && !first->WasStarted)) channels_.CountChannalVisible = NewViewChannalCount();
  channels_.ShowHeldChannels();
}

void TView2DForm::AllProgressPanelOff() {
  for (TPanel* panel : ProgressPanel_)
    if (panel) panel->Hide();
}

namespace {
// Channel 0's series is the model the others are copied from. Slots without a series are passed
// over, and without a series in slot 0 nothing is copied.
void AssignSeriesToOthers(std::array<TLineSeries*, kChannelSlots>& series) {
  for (int i = 1; i < kChannelSlots; ++i)
    if (series[static_cast<size_t>(i)] && series[0]) series[static_cast<size_t>(i)]->Assign(*series[0]);
}
}  // namespace

void TView2DForm::AssignHyperbolaSeries() { AssignSeriesToOthers(HyperbolaSeries_); }
void TView2DForm::AssignSeriesNull() { AssignSeriesToOthers(SeriesNull_); }
void TView2DForm::AssignSliceSeries() { AssignSeriesToOthers(SliceSeries_); }

// The before-draw-values event is what paints a channel's picture, so it is handed on explicitly
// and not left to Assign.
void TView2DForm::AssignSizeSeries() {
  AssignSeriesToOthers(SizeSeries_);
  for (int i = 1; i < kChannelSlots; ++i)
    if (SizeSeries_[static_cast<size_t>(i)] && SizeSeries_[0])
      SizeSeries_[static_cast<size_t>(i)]->OnBeforeDrawValues = SizeSeries_[0]->OnBeforeDrawValues;
}

// Starts at 1: channel 0 keeps the position it has.
void TView2DForm::SetPosXforWeegleAll(double pos) {
  for (int i = 1; i < kChannelSlots; ++i) display_.PosXforWeegle_[static_cast<size_t>(i)] = pos;
}

void TView2DForm::CopyChannalVisibleToGlobal() { GlobalChannalVisible() = channels_.arChannalVisible; }
// Brings in the flags alone; CountChannalVisible keeps its old value until RecountVisible runs.
void TView2DForm::CopyGlobalChannalVisibleToLocal() { channels_.arChannalVisible = GlobalChannalVisible(); }

// ---- IChannelWindow ----------------------------------------------------------------------

int TView2DForm::ChannelIndex(const IChannelStore* store) const {
  // Each slot is converted to the interface before the comparison, since a base class may lie at
  // another address than the object. Empty slots are skipped first, so a null store gives -1 and
  // does not match one of them.
  for (int i = 0; i < kChannelSlots; ++i)
    if (View2D_[static_cast<size_t>(i)] && static_cast<const IChannelStore*>(View2D_[static_cast<size_t>(i)]) == store)
      return i;
  return -1;
}

bool TView2DForm::IsActiveChannel(const IChannelStore* store) const {
  const int indx = ChannelIndex(store);
  // The check for -1 keeps a store without a slot from counting as active, whatever NumActiveView
  // holds.
  return indx >= 0 && indx == channels_.NumActiveView;
}

// Each tool is told of a change while keeping the view number it already has, so that it takes up
// the new radar without switching channel.
void TView2DForm::ChangeRadarInTools() {
  for (const auto& tool : tools_)
    if (tool) tool->AfterChange(tool->GetCurrentNumberView());
}

void TView2DForm::SetDeviceOffsets(int32_t x, int32_t y, int32_t z) {
  deviceX_ = x;
  deviceY_ = y;
  deviceZ_ = z;
}

// The bitmap remains the window's; null means either an index outside the slots or a channel
// without a picture yet.
TBitmap* TView2DForm::DisplayBitmap(int channel) {
  return InSlots(channel) ? Bmp_[static_cast<size_t>(channel)].get() : nullptr;
}

// The points are copies, so changing them does not move the line. To replace it, a caller uses
// ClearZeroLevel and then AddZeroLevelPoint for each point. A channel without a series gives an
// empty list.
std::vector<TZeroLevelPoint> TView2DForm::ZeroLevelPoints(int channel) const {
  std::vector<TZeroLevelPoint> points;
  if (const TLineSeries* series = At(SeriesNull_, channel))
    for (int i = 0; i < series->Count(); ++i) points.push_back({series->XValue(i), series->YValue(i)});
  return points;
}

void TView2DForm::ClearZeroLevel(int channel) {
  if (TLineSeries* series = At(SeriesNull_, channel)) series->Clear();
}

void TView2DForm::AddZeroLevelPoint(int channel, TZeroLevelPoint point, TColor color) {
  if (TLineSeries* series = At(SeriesNull_, channel)) series->AddXY(point.X, point.Y, QString(), color);
}

// Returns the slot the store now has, or -1 when it is not a T2Dview, the type the slots hold, or
// finds no slot. The window keeps a plain pointer, so the store has to call UnregisterChannel
// before it goes.
int TView2DForm::RegisterChannel(IChannelStore* store) {
  auto* view = dynamic_cast<T2Dview*>(store);
  if (!view) return -1;
  for (int i = 0; i < kChannelSlots; ++i)
    if (View2D_[static_cast<size_t>(i)] == view || !View2D_[static_cast<size_t>(i)]) {
      View2D_[static_cast<size_t>(i)] = view;
      return i;
    }
  return -1;
}

// Only empties the slot: the store is not freed, and the stores behind it do not move up, so their
// indexes still match their charts and bitmaps. CountChannalView is not lowered here.
void TView2DForm::UnregisterChannel(IChannelStore* store) {
  for (T2Dview*& slot : View2D_)
    if (slot && static_cast<IChannelStore*>(slot) == store) slot = nullptr;
}
