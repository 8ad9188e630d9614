#include "plan/project_form.h"

#include "plan/gps_coordinates_dialogs.h"
#include "plan/marker_frames.h"
#include "plan/plan_paint_cache.h"
#include "plan/plan_picture.h"
#include "plan/plan_resources.h"
#include "plan/plan_windows.h"
#include "plan/profile_panels.h"
#include "plan/project_panel.h"
#include "plan/property_export_dxf_form.h"
#include "plan/scan_frames.h"
#include "plan/strip_image.h"
#include "platform/ui/actions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/splitter.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/termination_signals.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/channel_store_messages.h"
#include "profiledata/disk_stamp.h"
#include "profiledata/marker_colours.h"
#include "profiledata/setting_data.h"
#include "project/base_line.h"
#include "project/data_file_names.h"
#include "project/profile.h"
#include "project/progress_panel.h"
#include "project/program_startup.h"
#include "project/program_title.h"
#include "project/project_file.h"
#include "project/project_file_host.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

RESOURCESTRING(SCloseWaitsFor3DView, "The project closes once the 3D view's work has ended.");
RESOURCESTRING(SExitWaitsFor3DView, "The program exits once the 3D view's work has ended.");
RESOURCESTRING(SCloseWaitsForBatch, "The project closes once the batch processing has ended.");
RESOURCESTRING(SExitWaitsForBatch, "The program exits once the batch processing has ended.");

namespace {

// The batch processing has ended: a close that waited for it is given again.
constexpr UINT WM_GIVEWAITINGCLOSE = WM_USER + 441;

const QString kRestore = QStringLiteral("&Restore");

TMenuItem* NewItem(TComponent* owner, TMenuItem* parent, const QString& caption, const QString& name = QString()) {
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  if (!name.isEmpty()) item->SetName(name);
  parent->Add(item);
  return item;
}

TPanel* NewPanel(TComponent* owner, TWinControl* parent, const QString& name, TAlign align, int size) {
  auto* panel = new TPanel(owner);
  panel->SetName(name);
  panel->SetParent(parent);
  panel->SetCaption(QString());
  if (align == alLeft || align == alRight) {
    panel->SetWidth(size);
  } else if (align == alTop || align == alBottom) {
    panel->SetHeight(size);
  }
  panel->SetAlign(align);
  return panel;
}

TChart* NewAxisChart(TComponent* owner, TWinControl* parent, const QString& name) {
  auto* chart = new TChart(owner);
  chart->SetName(name);
  chart->SetParent(parent);
  for (TAxisKind kind : {akLeft, akTop, akRight, akBottom}) chart->Axis(kind)->SetAutomatic(false);
  return chart;
}

}  // namespace

QString StripAmpersands(const QString& caption) {
  QString s = caption;
  for (int removed = 0; removed < 2; ++removed) {
    const qsizetype at = s.indexOf(QLatin1Char('&'));
    if (at < 0) break;
    s.remove(at, 1);
  }
  return s;
}

// ---- construction -------------------------------------------------------------------------

TProjectForm::TProjectForm(TComponent* AOwner, TPlanningContext& context) : TForm(AOwner), context_(context) {
  SetFormStyle(fsMDIChild);
  // The window opens inside the main window's room for it, but never smaller
  // than its tree, plan and strips need: a smaller room scrolls to the rest.
  SetMinWidth(kLeastWindowWidth);
  SetMinHeight(kLeastWindowHeight);
  int width = kProjectWindowWidth, height = kProjectWindowHeight;
  if (const TForm* frame = MDIFrame(); frame && frame->MDIClientWidth() > 0 && frame->MDIClientHeight() > 0) {
    width = std::max(std::min(width, frame->MDIClientWidth()), kLeastWindowWidth);
    height = std::max(std::min(height, frame->MDIClientHeight()), kLeastWindowHeight);
  }
  SetBounds(0, 0, width, height);
  CreateActions();
  CreateControls();
  CreateMenus();
  CreatePlanDrawing();
  CreateTreeAndPanels();
  CreatePlanMouse();
  OnCreate = [this](TObject*) { StartCreate(); };
  OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
  OnResize = [this](TObject*) { FProgressPanel->SetPositionProgressPanel(Width()); };
  SetMessageHandler(WM_GIVEWAITINGCLOSE, [this](TMessage&) {
    if (!batchRuns_ && waitingClose_ != TWaitingClose::None) GiveWaitingClose();
  });
}

TProjectForm::~TProjectForm() = default;

void TProjectForm::CreateActions() {
  ActionList1 = new TActionList(this);
  ActionList1->SetName(QStringLiteral("ActionList1"));
  const auto action = [this](const QString& name, const QString& caption, const QString& hint,
                             std::function<void(TObject*)> execute) {
    auto* a = new TAction(this);
    a->SetName(name);
    a->SetCaption(caption);
    a->SetHint(hint);
    a->SetActionList(ActionList1);
    a->OnExecute = std::move(execute);
    return a;
  };
  // The plan actions show their names as captions and what they do as hints.
  ZoomMinus = action(QStringLiteral("ZoomMinus"), QStringLiteral("ZoomMinus"), QStringLiteral("Zoom Out"),
                     [this](TObject* Sender) { ZoomMinusExecute(Sender); });
  ZoomPlus = action(QStringLiteral("ZoomPlus"), QStringLiteral("ZoomPlus"), QStringLiteral("Zoom In"),
                    [this](TObject* Sender) { ZoomPlusExecute(Sender); });
  ZoomX = action(QStringLiteral("ZoomX"), QStringLiteral("ZoomX"), QStringLiteral("Zoom at Width"),
                 [this](TObject* Sender) { ZoomXExecute(Sender); });
  ZoomY = action(QStringLiteral("ZoomY"), QStringLiteral("ZoomY"), QStringLiteral("Zoom at Height"),
                 [this](TObject* Sender) { ZoomYExecute(Sender); });
  ZoomXY = action(QStringLiteral("ZoomXY"), QStringLiteral("ZoomXY"), QStringLiteral("Zoom at Screen"),
                  [this](TObject* Sender) { ZoomXYExecute(Sender); });
  ZoomCenter = action(QStringLiteral("ZoomCenter"), QStringLiteral("ZoomCenter"), QStringLiteral("Zoom at Selected"),
                      [this](TObject* Sender) { ZoomCenterExecute(Sender); });
  AxisSeriesResize = action(QStringLiteral("AxisSeriesResize"), QStringLiteral("AxisSeriesResize"),
                            QStringLiteral("Chart Axis Resize"), [this](TObject* Sender) { ResizeAxisMenuClick(Sender); });
  ExportToEMFaction = action(QStringLiteral("ExportToEMFaction"), QStringLiteral("Export To EMF"),
                             QStringLiteral("Export To EMF"),
                             [this](TObject* Sender) { ExportToEMFactionExecute(Sender); });
  ExportToDXFAction = action(QStringLiteral("ExportToDXFAction"), QStringLiteral("Export To DXF"),
                             QStringLiteral("Export To DXF"),
                             [this](TObject* Sender) { ExportToDXFActionExecute(Sender); });
  NewReportAction = action(QStringLiteral("NewReportAction"), QStringLiteral("New"), QStringLiteral("New report"),
                           [this](TObject* Sender) { NewReportActionExecute(Sender); });
  TreeDelAction = action(QStringLiteral("TreeDelAction"), QStringLiteral("Delete"), QStringLiteral("Delete"), nullptr);
  TreeSetEtalonAction = action(QStringLiteral("TreeSetEtalonAction"), QStringLiteral("Set as Etalon"),
                               QStringLiteral("Set as Etalon"), nullptr);
  TreeReloadProfileAction =
      action(QStringLiteral("TreeReloadProfileAction"), QStringLiteral("Reload"), QStringLiteral("Reload"), nullptr);
  OpenInTalvornAction = action(QStringLiteral("OpenInTalvornAction"), LoadResString(SOpenInTalvorn),
                               LoadResString(SOpenInTalvorn), nullptr);
  ChangeallToolsasEtalonAction =
      action(QStringLiteral("ChangeallToolsasEtalonAction"), QStringLiteral("Batch processing, all as selected"),
             QStringLiteral("Batch processing, all as selected"), nullptr);
  TreeVisibleAction =
      action(QStringLiteral("TreeVisibleAction"), QStringLiteral("Show/Hide"), QStringLiteral("Show/Hide"), nullptr);
  OpenInExplorerAction = action(QStringLiteral("OpenInExplorerAction"), QStringLiteral("Open in Explorer"),
                                QStringLiteral("Open in Explorer"), nullptr);
}

void TProjectForm::CreateControls() {
  FProgressPanel = new TProgressPanel(this);
  FProgressPanel->SetName(QStringLiteral("ProgressPanel"));
  FProgressPanel->SetParent(this);
  FProgressPanel->SetPositionProgressPanel(Width());
  FProgressPanel->HideProgress();

  StatusBar = new TStatusBar(this);
  StatusBar->SetName(QStringLiteral("StatusBar"));
  StatusBar->SetParent(this);
  StatusBar->SetHeight(20);
  StatusBar->SetAlign(alBottom);
  // One panel wider than any window: the note is cut only by the window's edge.
  StatusBar->AddPanel(4000, psText);

  LeftPanel = NewPanel(this, this, QStringLiteral("LeftPanel"), alLeft, 322);
  TreePanel = NewPanel(this, LeftPanel, QStringLiteral("TreePanel"), alLeft, 300);
  PrjTreeView = new TTreeView(this);
  PrjTreeView->SetName(QStringLiteral("PrjTreeView"));
  PrjTreeView->SetParent(TreePanel);
  PrjTreeView->SetHeight(260);
  PrjTreeView->SetAlign(alTop);
  PropertyScrollBox = new TScrollBox(this);
  PropertyScrollBox->SetName(QStringLiteral("PropertyScrollBox"));
  PropertyScrollBox->SetParent(TreePanel);
  PropertyScrollBox->SetAlign(alClient);
  PropertyScrollBox->Hide();

  Splitter1 = new TSplitter(this);
  Splitter1->SetName(QStringLiteral("Splitter1"));
  Splitter1->SetParent(this);
  Splitter1->SetBounds(LeftPanel->Width(), 0, 3, Height());
  Splitter1->SetAlign(alLeft);
  Splitter1->OnMoved = [this](TObject*) {
    if (VandrelProject && VandrelProject->SitesCount() > 0) {
      ResizeAllAxis();
      ResizeAxis();
    }
  };

  // The plan takes what the tree and the strips leave: it grows with the
  // window, and the splitters beside it move the tree's and the strips' edges.
  MainPanel = NewPanel(this, this, QStringLiteral("MainPanel"), alClient, 0);
  ChartPanel = NewPanel(this, MainPanel, QStringLiteral("ChartPanel"), alClient, 0);
  ToolPanel = NewPanel(this, ChartPanel, QStringLiteral("ToolPanel"), alTop, kToolPanelHeight);
  auto* toolBar = new TToolBar(this);
  toolBar->SetName(QStringLiteral("ChartToolBar"));
  toolBar->SetParent(ToolPanel);
  toolBar->SetAlign(alClient);
  ChartToolBar = toolBar;
  // The buttons show pictures; what they do is their hint.
  const auto button = [&](const QString& name, const QString& hint, TToolButtonStyle style, TButtonPicture picture) {
    auto* b = new TToolButton(this);
    b->SetName(name);
    b->SetParent(toolBar);
    b->SetStyle(style);
    b->SetHint(hint);
    SetButtonPicture(*b, picture);
    return b;
  };
  const auto actionButton = [&](const QString& name, TAction* a, TButtonPicture picture) {
    TToolButton* b = button(name, a->Hint(), tbsButton, picture);
    b->SetAction(a);
    return b;
  };
  ZoomMinusButton = actionButton(QStringLiteral("ZoomMinusButton"), ZoomMinus, pbZoomOut);
  ZoomPlusButton = actionButton(QStringLiteral("ZoomPlusButton"), ZoomPlus, pbZoomIn);
  ZoomXButton = actionButton(QStringLiteral("ZoomXButton"), ZoomX, pbZoomWidth);
  ZoomYButton = actionButton(QStringLiteral("ZoomYButton"), ZoomY, pbZoomHeight);
  ZoomXYButton = actionButton(QStringLiteral("ZoomXYButton"), ZoomXY, pbZoomAll);
  ZoomCenterButton = actionButton(QStringLiteral("ZoomCenterButton"), ZoomCenter, pbZoomSelected);
  AxisSeriesResizeButton = actionButton(QStringLiteral("AxisSeriesResizeButton"), AxisSeriesResize, pbAxisResize);
  SelectToolButton = button(QStringLiteral("SelectToolButton"), QStringLiteral("Select"), tbsCheck, pbSelect);
  AddObjectMarkerToolButton =
      button(QStringLiteral("AddObjectMarkerToolButton"), QStringLiteral("Add marker"), tbsCheck, pbAddObjectMarker);
  AddSurfaceMarkerToolButton = button(QStringLiteral("AddSurfaceMarkerToolButton"),
                                      QStringLiteral("Add Surface Marker"), tbsCheck, pbAddSurfaceMarker);
  DelMarkerToolButton =
      button(QStringLiteral("DelMarkerToolButton"), QStringLiteral("Delete Marker"), tbsCheck, pbDeleteMarker);
  AddPolyLineToolButton =
      button(QStringLiteral("AddPolyLineToolButton"), QStringLiteral("Add PolyLine Marker"), tbsCheck, pbAddPolyLine);
  for (TToolButton* b : MarkerToolButtons()) b->SetGrouped(true);
  SelectToolButton->SetDown(true);
  OpenInTalvornToolButton = button(QStringLiteral("OpenInTalvornToolButton"), QString(), tbsButton, pbRadargram);
  OpenInTalvornToolButton->SetAction(OpenInTalvornAction);
  ExportToEMFButton = actionButton(QStringLiteral("ExportToEMFButton"), ExportToEMFaction, pbExportMetafile);
  CreateEMFExport();
  toolBar->OnResize = [this](TObject*) { FitToolPanel(); };

  cbMarkColor = new TComboBox(this);
  cbMarkColor->SetName(QStringLiteral("cbMarkColor"));
  cbMarkColor->SetParent(ToolPanel);
  // The box shows each colour as the marker it gives, not its code.
  cbMarkColor->SetStyle(csOwnerDrawFixed);
  cbMarkColor->SetItems(marker_colours::PlanMarkColorItems());
  cbMarkColor->SetHint(QStringLiteral("Mark color"));
  cbMarkColor->SetWidth(90);
  cbMarkColor->SetAlign(alRight);
  cbMarkColor->Hide();
  cbGRP = new TComboBox(this);
  cbGRP->SetName(QStringLiteral("cbGRP"));
  cbGRP->SetParent(ToolPanel);
  cbGRP->SetStyle(csDropDownList);
  cbGRP->SetItems(MarkGroupTexts());
  cbGRP->SetHint(QStringLiteral("Mark group"));
  cbGRP->SetWidth(80);
  cbGRP->SetAlign(alRight);
  cbGRP->Hide();

  Chart = NewAxisChart(this, ChartPanel, QStringLiteral("Chart"));
  Chart->SetAlign(alClient);
  Chart->SetColor(clWhite);
  // Label bands of a fixed width: the plot keeps its place whatever the
  // ranges, so a view set for the plot's size keeps its scale.
  Chart->LeftAxis()->SetLabelsSize(56);
  Chart->RightAxis()->SetVisible(true);
  Chart->RightAxis()->SetLabels(true);
  Chart->RightAxis()->SetLabelsSize(56);
  Chart->TopAxis()->SetMinMax(-1, 11);
  Chart->BottomAxis()->SetMinMax(-1, 11);
  Chart->LeftAxis()->SetMinMax(-6, 6);
  Chart->RightAxis()->SetMinMax(-6, 6);
  Chart->OnResize = [this](TObject* Sender) { ChartResize(Sender); };
  // A drag with the right button moves the plan; its release prepares the
  // background picture for the new view (ChartMouseUp).
  Chart->SetAllowPanning(pmBoth);
  Chart->OnScroll = [this](TObject*) { CalcPlanTransform(); };
  Chart->OnAfterDraw = [this](TObject* Sender) { ChartAfterDraw(Sender); };
  FastLineSeries = new TFastLineSeries(this);
  FastLineSeries->SetName(QStringLiteral("FastLineSeries"));
  FastLineSeries->LinePen()->SetWidth(2);

  // Right-aligned controls stack from the right edge in the order of their
  // places: the strips first, the splitter left of them.
  const int stripsLeft = MainPanel->ClientWidth() - kStripPanelWidth;
  StripPanel = new TPanel(this);
  StripPanel->SetName(QStringLiteral("StripPanel"));
  StripPanel->SetParent(MainPanel);
  StripPanel->SetCaption(QString());
  StripPanel->SetBounds(stripsLeft, 0, kStripPanelWidth, MainPanel->ClientHeight());
  StripPanel->SetAlign(alRight);
  Splitter2 = new TSplitter(this);
  Splitter2->SetName(QStringLiteral("Splitter2"));
  Splitter2->SetParent(MainPanel);
  Splitter2->SetBounds(stripsLeft - 3, 0, 3, MainPanel->ClientHeight());
  Splitter2->SetAlign(alRight);
  Splitter2->OnMoved = [this](TObject*) {
    state_.stripsWidth_ = StripPanel->Width();
    ResizeAllAxis();
    RepaintWithoutAndWithBackground();
  };
  state_.stripsWidth_ = kStripPanelWidth;
  MainPanel->OnResize = [this](TObject*) { FitStripsWidth(); };
  FitStripsWidth();

  FTopChart = NewAxisChart(this, StripPanel, QStringLiteral("TopChart"));
  FTopChart->SetHeight(40);
  FTopChart->SetAlign(alTop);
  FTopChartTraces = NewAxisChart(this, StripPanel, QStringLiteral("TopChartTraces"));
  FTopChartTraces->SetHeight(40);
  FTopChartTraces->SetAlign(alTop);
  LeftRulerPanel = NewPanel(this, StripPanel, QStringLiteral("LeftRulerPanel"), alLeft, 50);
  RightRulerPanel = NewPanel(this, StripPanel, QStringLiteral("RightRulerPanel"), alRight, 50);
  FLeftChart = NewAxisChart(this, LeftRulerPanel, QStringLiteral("LeftChart"));
  FLeftChart->LeftAxis()->SetTitle(LoadResString(SRulerTime));
  FLeftChart->Hide();
  FRightChart = NewAxisChart(this, RightRulerPanel, QStringLiteral("RightChart"));
  FRightChart->RightAxis()->SetTitle(LoadResString(SRulerDepth));
  FRightChart->Hide();
  FDepthScrollBar = new TScrollBar(this);
  FDepthScrollBar->SetName(QStringLiteral("DepthScrollBar"));
  FDepthScrollBar->SetParent(StripPanel);
  FDepthScrollBar->SetKind(sbVertical);
  FDepthScrollBar->SetWidth(16);
  FDepthScrollBar->SetAlign(alRight);
  DepthLabel = new TLabel(this);
  DepthLabel->SetName(QStringLiteral("DepthLabel"));
  DepthLabel->SetParent(RightRulerPanel);
  // One line high until it shows a depth, as it is then.
  TBitmap measure;
  measure.Canvas()->Font()->Assign(*DepthLabel->Font());
  DepthLabel->SetBounds(0, 0, RightRulerPanel->Width(), measure.Canvas()->TextHeight(QStringLiteral("0")));
  DepthLabel->SetAlign(alTop);
  ProfileScrollBox = new TScrollBox(this);
  ProfileScrollBox->SetName(QStringLiteral("ProfileScrollBox"));
  ProfileScrollBox->SetParent(StripPanel);
  ProfileScrollBox->SetAlign(alClient);
  PB = new TDrawPanel(this);
  PB->SetName(QStringLiteral("PB"));
  PB->SetParent(ProfileScrollBox);
  PB->SetAlign(alClient);
}

void TProjectForm::FitStripsWidth() {
  // The strips keep the width they were given while the plan keeps its least
  // width beside them; in a narrower window they give way, and take their
  // width back when it grows again.
  const int room = MainPanel->ClientWidth() - Splitter2->Width() - kLeastPlanWidth;
  const int width = std::max(std::min(state_.stripsWidth_, room), Splitter2->MinSize());
  if (StripPanel->Width() != width) StripPanel->SetWidth(width);
}

void TProjectForm::FitToolPanel() {
  // A plan narrower than its buttons gets them in rows (more rows while the
  // marker boxes beside them show): the panel grows to show every row and
  // gives the room back when the plan widens. The rows change only with the
  // bar's width.
  if (ChartToolBar->Width() == state_.fittedToolBarWidth_) return;
  state_.fittedToolBarWidth_ = ChartToolBar->Width();
  int bottom = 0;
  for (int i = 0; i < ChartToolBar->ControlCount(); ++i)
    if (const TControl* button = ChartToolBar->Controls(i); button->Visible())
      bottom = std::max(bottom, button->Top() + button->Height());
  const int height = std::max(kToolPanelHeight, bottom + kToolPanelHeight - ChartToolBar->ButtonHeight());
  if (ToolPanel->Height() != height) ToolPanel->SetHeight(height);
}

void TProjectForm::CreateMenus() {
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName(QStringLiteral("MainMenu1"));
  TMenuItem* root = MainMenu1->Items();
  SitesMenu = NewItem(this, root, QStringLiteral("Sites && profiles"), QStringLiteral("SitesMenu"));
  SitesMenu->SetGroupIndex(150);
  AddSiteItem = NewItem(this, SitesMenu, QStringLiteral("Add Site"));
  AddSiteItem->OnClick = [this](TObject*) { AddSite(); };
  CreateProfileItem = NewItem(this, SitesMenu, QStringLiteral("Create Profile"));
  CreateCircleProfileItem = NewItem(this, SitesMenu, QStringLiteral("Create Circle Profile"));
  OpenProfileItem = NewItem(this, SitesMenu, QStringLiteral("Open Profile"));
  SaveProfileItem = NewItem(this, SitesMenu, QStringLiteral("Save Profile"));
  SaveProfileAsItem = NewItem(this, SitesMenu, QStringLiteral("Save Profile as"));
  SaveProfileAsItem->SetVisible(false);

  ReportsMenu = NewItem(this, root, QStringLiteral("Reports"), QStringLiteral("ReportsMenu"));
  ReportsMenu->SetGroupIndex(150);
  TMenuItem* newReport = NewItem(this, ReportsMenu, QStringLiteral("New"));
  newReport->SetAction(NewReportAction);
  NewItem(this, ReportsMenu, QStringLiteral("-"));

  D3ViewMenu = NewItem(this, root, QStringLiteral("3D View"), QStringLiteral("D3ViewMenu"));
  D3ViewMenu->SetGroupIndex(150);
  TMenuItem* new3d = NewItem(this, D3ViewMenu, QStringLiteral("New"));
  new3d->SetHint(QStringLiteral("New 3D View"));
  new3d->OnClick = [this](TObject* Sender) { New3dModelActionExecute(Sender); };
  NewItem(this, D3ViewMenu, QStringLiteral("-"));

  ResizeAxisMenu = NewItem(this, root, QStringLiteral("ResizeAxis"), QStringLiteral("ResizeAxis"));
  ResizeAxisMenu->SetGroupIndex(150);
  ResizeAxisMenu->SetVisible(false);
  ResizeAxisMenu->OnClick = [this](TObject* Sender) { ResizeAxisMenuClick(Sender); };
  SetMenu(MainMenu1);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  TMenuItem* popup = PopupMenu1->Items();
  NewItem(this, popup, QString())->SetAction(TreeVisibleAction);
  for (const char* caption : {"Show all", "Hide all", "Visible Channal 0", "Visible Channal 1", "-"})
    NewItem(this, popup, QString::fromLatin1(caption));
  NewItem(this, popup, QString())->SetAction(TreeDelAction);
  NewItem(this, popup, QString())->SetAction(TreeSetEtalonAction);
  MoveToItem = NewItem(this, popup, QStringLiteral("Move to"), QStringLiteral("MoveToItem"));
  NewItem(this, popup, QString())->SetAction(TreeReloadProfileAction);
  NewItem(this, popup, QString())->SetAction(OpenInExplorerAction);
  NewItem(this, popup, QString())->SetAction(OpenInTalvornAction);
  NewItem(this, popup, QString())->SetAction(ChangeallToolsasEtalonAction);
}

void TProjectForm::StartCreate() {
  IProjectWindowHost& host = Context().Host();
  state_.FisPrjOpen = false;
  state_.MovePolyRun = false;
  state_.ReleaseMarker();
  state_.cNumProfilesOnVivira = host.iniNumProfilesOnVivira();
  AfterChangeProportional(host.iniProportional());
  AfterChangeZoom(host.iniZoom());
  FTopChartTraces->TopAxis()->SetTitle(LoadResString(STraces));
  context_.SetSizeArrowGPS(2);
  // The Sites menu carries the main window's own commands.
  const std::pair<TMenuItem*, TShellAction> shellItems[] = {{AddSiteItem, TShellAction::AddSite},
                                                            {CreateProfileItem, TShellAction::CreateProfile},
                                                            {CreateCircleProfileItem, TShellAction::CreateCircleProfile},
                                                            {OpenProfileItem, TShellAction::OpenProfile},
                                                            {SaveProfileItem, TShellAction::SaveProfile}};
  for (const auto& [item, which] : shellItems) {
    if (TAction* a = host.ShellAction(which)) item->SetAction(a);
  }
  state_.EraserRect = Bounds(Chart->Left(), Chart->Top(), Chart->Width(), Chart->Height());
  state_.TpCursorAction = 0;
  VandrelProject = new TVandrelProject(this, TProjectWindowParts::Of(*this), &context_);
  state_.RangeWidth = 1;
  curFrame = nullptr;
  LoadPlanCursors();
  cbGRP->SetItemIndex(0);
  cbMarkColor->SetItemIndex(0);
  SetCaption(QStringLiteral("project%1.mpsgpr").arg(host.NextProjectWindowNumber()));
  MainMenu1->SetImages(host.MenuImages());
  UpdateAction();
  state_.Splitter_Left = Splitter2->Left();
  state_.ChartArrowsWidth = Chart->Width();
  state_.ChartArrowsHeight = Chart->Height();
  state_.arColorIconsIndxTreeImg.assign(1, TPlanWindowState::TColorIconsIndxTreeImg{});
  CreateSubMenuMoveTo();
  TakeInterfaceLanguage();
  CalcPlanTransform();
}

// ---- closing --------------------------------------------------------------------------------

void TProjectForm::FormCloseQuery(TObject*, bool& CanClose) {
  IProjectWindowHost& host = Context().Host();
  Context().ToolBarCorner().RepaintToolBar();
  // The 3D window's question comes first: a model saved there is listed in
  // the project, whose own question then covers it. A 3D window that stays
  // open (Cancel, a save that did not happen, or busy until its run ends)
  // keeps this window open; a program ending on a signal goes regardless.
  // On a signal the 3D window asks nothing: it keeps its changed model
  // itself, listed in the project before the project's unattended save.
  // The report editor that serves this window is asked next, in the same
  // way: a report it saves is listed in the project too.
  I3DViewWindow& view = The3DViewWindow(context_);
  IReportWindow& report = ReportWindow(context_);
  const bool unattended = Application && Application->ClosingForSignal();
  // What the unattended saves write on the standard error is this project's,
  // whichever window is in front: each line names it.
  std::optional<TProjectInTitle> thisProject;
  if (unattended) {
    thisProject.emplace(ProjectFileName());
    // A project never named has no file its next open could tell them at:
    // they are the program's own, told at its next start.
    if (isNewPrj()) SetToldSubject(QString());
  }
  // The batch processing holds the project's sites and profiles while it
  // serves the messages: the window stays until it has ended, even for a
  // signal (whose close is tried again; the batch sends no more files then).
  if (batchRuns_ && unattended) {
    CanClose = false;
    return;
  }
  // A 3D window still busy, or the batch processing, asks nothing yet: the
  // close waits for its end.
  CanClose = !(!unattended && CloseWaitsForWork(false)) &&
             (view.Owner_UnitForm() != this || view.CloseNow() || unattended) &&
             (report.Owner_UnitForm() != this || report.CloseNow() || unattended) && isSavedChangeFiles();
  if (!ProjectFileName().isEmpty()) host.UpdateReopenMenu(ProjectFileName());
}

bool TProjectForm::CloseWaitsForWork(bool programExit) {
  if (Application && Application->EndingForSignal()) return false;
  // One close waits at a time; the program's exit takes the place of this
  // window's close. The batch processing's end gives it again (and it waits
  // then for the 3D view's work, if any); else the 3D view's does.
  if (waitingClose_ == TWaitingClose::None && !batchRuns_) {
    I3DViewWindow& view = The3DViewWindow(context_);
    if (view.Owner_UnitForm() != this || !view.CallWhenIdle(this, [this] { GiveWaitingClose(); })) return false;
  }
  if (programExit || waitingClose_ == TWaitingClose::None)
    waitingClose_ = programExit ? TWaitingClose::Program : TWaitingClose::Window;
  const bool program = waitingClose_ == TWaitingClose::Program;
  waitingNote_ = LoadResString(batchRuns_ ? (program ? SExitWaitsForBatch : SCloseWaitsForBatch)
                                          : (program ? SExitWaitsFor3DView : SCloseWaitsFor3DView));
  ShowStatusNote(waitingNote_);
  return true;
}

void TProjectForm::BatchEnded() {
  batchRuns_ = false;
  if (waitingClose_ != TWaitingClose::None) PostMessage(Handle(), WM_GIVEWAITINGCLOSE, 0, 0);
}

void TProjectForm::GiveWaitingClose() {
  const TWaitingClose given = std::exchange(waitingClose_, TWaitingClose::None);
  // Nothing waits any more: the close comes now, with its questions.
  if (StatusBar->Panel(0).Text == waitingNote_) ShowStatusNote(QString());
  waitingNote_.clear();
  if (given == TWaitingClose::Window) {
    Close();
  } else if (given == TWaitingClose::Program) {
    if (TForm* frame = MDIFrame()) frame->Close();
  }
}

bool TProjectForm::isSavedChangeFiles() {
  if (!VandrelProject) return true;
  if (Application && Application->ClosingForSignal()) {
    // A file being read (its progress lets the signal in) is still as it was
    // on disk: nothing to save, and a half-read project must not be written.
    if (state_.readingFile_) return true;
    return SaveChangesUnattended();
  }
  bool result = true;
  const QString list = ChangedFilesList(*VandrelProject);
  if (!list.isEmpty()) {
    const int answer =
        MessageDlg(LoadResString(SSaveChangedFiles) + list, mtConfirmation, mbYesNoCancel, 0);
    // Cancel ends the close: the project's question would be one more about
    // a close that does not happen.
    if (answer == mrCancel) return false;
    if (answer == mrYes && !SaveChangedDataFiles()) result = false;
  }
  if (VandrelProject->isChange) {
    const int answer = MessageDlg(LoadResString(SSaveChangedFiles) + QStringLiteral("\n\r") + ProjectFileName(),
                                  mtConfirmation, mbYesNoCancel, 0);
    if (answer == mrCancel) {
      result = false;
    } else if (answer == mrYes && !ProjectSave(isNewPrj(), false)) {
      // A project never named (new, or read from a damaged file) is saved
      // where the user chooses, never into the working folder unasked. Not
      // written (the dialog cancelled, or its message said why): stay open.
      result = false;
    }
  }
  return result;
}

bool TProjectForm::SaveChangesUnattended() {
  // Every message of the saves goes to the standard error instead of a box.
  TUnattendedMessages unattended;
  // Data files that cannot be written in place go beside them (each one told).
  if (!ChangedFilesList(*VandrelProject).isEmpty()) SaveChangedDataFiles();
  // A project named at its creation and never written counts as changed:
  // closed by hand, an empty new project asks nothing and loses nothing, but
  // one the program ends on may be waiting for a recording, which finds it
  // at its next open only by its file.
  if (VandrelProject->isChange || (!everOnDisk_ && !isNewPrj())) KeepProjectUnattended();
  // The program ends whatever the writes brought: what went elsewhere, or
  // nowhere, the standard error has said.
  return true;
}

void TProjectForm::KeepProjectUnattended() {
  const QString own = ProjectFileName();
  const bool neverWritten = !everOnDisk_;
  const TBesideFiles picture = [](const QString& name) { return QStringList{BackPlanePictureName(name)}; };
  QString wanted = own;
  if (isNewPrj()) {
    // Never named: it goes into the project folder under the window's name
    // (the first fallback folder while there is none), beside (never over) a
    // file of that name.
    QString folder = Context().Host().ProjectFileShell().LastFolderPrj();
    if (folder.isEmpty()) folder = FallbackFolders().value(0);
    folder = IncludeTrailingPathDelimiter(folder);
    ForceDirectories(folder);
    const QString name = ChangeFileExt(ExtractFileName(own), QString());
    wanted = FreeFileNameBeside(folder + name, QStringLiteral(".mpsgpr"), picture);
  }
  // Where the file cannot be written (its name taken by a folder, a folder
  // that refuses it, a full disk, a background picture of its name that the
  // project did not write) the project goes to a free name beside it, else
  // to a fallback folder; each refusal is told as it happens.
  const QString written = WriteSomewhere(
      wanted,
      [this](const QString& name) {
        SetCaption(name);
        return ProjectSave(false, false);
      },
      picture);
  // What is told of the project is told at the next open of the file it is
  // in now; of one that has no file, at the program's next start.
  const auto tell = [](const QString& projectFile, const QString& text) {
    const QString subject = SetToldSubject(projectFile);
    TellUnattended(text);
    SetToldSubject(subject);
  };
  if (written.isEmpty()) {
    SetCaption(own);
    tell(neverWritten ? QString() : own, Format(LoadResString(SProjectKeptNowhere), {own}));
    return;
  }
  if (written == own)
    tell(written, Format(LoadResString(neverWritten ? SProjectKeptNew : SProjectKeptOwnFile), {written}));
  else
    tell(written, Format(LoadResString(neverWritten ? SProjectKeptNewBeside : SProjectKeptBeside), {own, written}));
  // The background picture goes with the project, beside it.
  const QString pictureFile = VandrelProject->BackBMPplaneFileName;
  if (VandrelProject->BackBMPplane && !VandrelProject->BackBMPplane->Empty() &&
      SameDataFile(pictureFile, BackPlanePictureName(written)))
    tell(written, Format(LoadResString(SProjectPictureKept), {written, pictureFile}));
}

bool TProjectForm::SaveChangedDataFiles() {
  if (!VandrelProject) return true;
  // Each file's turn of the message loop lets a termination signal in: its
  // close (which saves these very files) waits for this loop's end.
  const TApplication::TSignalCloseWaits signalWaits;
  QStringList failed;  // full names
  QStringList left;    // left as they are, asked or told already
  QString previous;
  // While the program ends on a signal a file that cannot be written in
  // place goes beside it or to a fallback folder: each place that refuses is
  // told as an attempt, and where the changes went (or that they went
  // nowhere) once it is known.
  std::optional<TFurtherAttempt> attempts;
  if (Application && Application->ClosingForSignal()) attempts.emplace(true);
  for (int s = 0; s < VandrelProject->SitesCount(); ++s) {
    TSite* site = VandrelProject->GetSite(s);
    if (FProgressPanel) {
      FProgressPanel->SetProgressMax(site->ProfilesCount());
      FProgressPanel->SetProgressPosition(0);
    }
    bool previousFailed = false;
    for (TProfile* p : site->Profiles()) {
      if (!p->D2view || !p->D2view->GetNeedForSave()) continue;
      const QString name = p->Settings()->GetFileName();
      if (IsMissingDataFile(name)) {
        // Never written, so never a change to save.
        p->D2view->SetNeedForSave(false);
        p->Settings()->SetNeedForSave(false);
        continue;
      }
      if (!SameDataFile(name, previous)) {
        previous = name;
        // A save in place puts a new file in the old one's place; one that
        // went beside it, or nowhere, leaves the file as it was.
        const TDiskStamp before = TDiskStamp::Of(name);
        TSaveOutcome saved = soFailed;
        try {
          saved = p->SaveProfileOutcome(QString());
        } catch (const std::exception&) {
          saved = soFailed;
        }
        const bool ending = Application && Application->ClosingForSignal();
        if (saved == soWritten && ending && TDiskStamp::Of(name) != before)
          TellUnattended(Format(LoadResString(SDataFileKeptOwnFile), {name}));
        // Nobody can choose another place while the program ends on a
        // signal: the file goes beside its own (or to a fallback folder). A
        // file left as it is holds what no copy can take either.
        if (saved == soFailed && ending && KeepDataFileUnattended(*site, *p)) saved = soWritten;
        if (saved == soLeft && ending) TellUnattended(Format(LoadResString(SDataFileKeptNowhere), {name}));
        previousFailed = saved != soWritten;
        if (saved == soFailed) failed << name;
        if (saved == soLeft) left << name;
      }
      // A file that was not written keeps its flags: its changes are still unsaved.
      if (!previousFailed) {
        p->D2view->SetNeedForSave(false);
        p->Settings()->SetNeedForSave(false);
      }
      if (FProgressPanel) {
        if (FProgressPanel->ProgressPosition() < FProgressPanel->ProgressMax() - 1) FProgressPanel->StepProgress();
        FProgressPanel->SetProgressText(name);
      }
      Application->ProcessMessages();
    }
  }
  if (failed.isEmpty() && left.isEmpty()) return true;
  // The further channels of a container that failed were unflagged by the
  // closing question: the whole file is unsaved again. Not so while the
  // program ends on a signal: each place was tried and the standard error
  // told the changes lost; the project's save must not try them all again.
  const bool ending = Application && Application->ClosingForSignal();
  for (int s = 0; s < VandrelProject->SitesCount(); ++s) {
    for (TProfile* p : VandrelProject->GetSite(s)->Profiles()) {
      const QString name = p->Settings()->GetFileName();
      if (p->D2view && (IndexOfDataFile(failed, name) >= 0 || IndexOfDataFile(left, name) >= 0)) {
        p->D2view->SetNeedForSave(!ending);
        if (ending) p->Settings()->SetNeedForSave(false);
      }
    }
  }
  // The user chose to leave those files, or was told why they are left.
  if (failed.isEmpty()) return false;
  QStringList names;
  for (const QString& name : failed) names << ExtractFileName(name);
  MessageDlg(Format(LoadResString(SDataFilesNotSaved), {QStringLiteral("\r\n") + names.join(QStringLiteral("\r\n"))}),
             mtError, TMsgDlgButtons{mbOK}, 0);
  return false;
}

void TProjectForm::FormClose(TObject*, TCloseAction& Action) {
  Action = caFree;
  ClearFileItems(D3ViewMenu);
  ClearFileItems(ReportsMenu);
}

void TProjectForm::FormDestroy(TObject*) {
  if (curFrame) {
    curFrame->Free();
    curFrame = nullptr;
  }
  // The report and 3D windows outlive this window: they must not call into it.
  if (ReportWindow(context_).Owner_UnitForm() == this) ReportWindow(context_).SetOwner_UnitForm(nullptr);
  if (The3DViewWindow(context_).Owner_UnitForm() == this) {
    The3DViewWindow(context_).SetOwner_UnitForm(nullptr);
    The3DViewWindow(context_).SetProject(nullptr);
  }
  if (VandrelProject) {
    TVandrelProject* project = VandrelProject;
    VandrelProject = nullptr;
    project->FreeObjects();
    project->Free();
  }
  // The main window must not keep a window that is going.
  Context().Host().ProjectWindowClosed(this);
}

// ---- project file ----------------------------------------------------------------------------

void TProjectForm::SetCaption(const QString& caption) {
  if (VandrelProject) VandrelProject->SetFileName(caption);
  SetText(caption);
}

QString TProjectForm::ProjectFileName() const { return VandrelProject ? VandrelProject->FileName() : Text(); }

bool TProjectForm::isNewPrj() const { return !VandrelProject || VandrelProject->isNewPrj(); }

void TProjectForm::SetNewPrj(bool value) {
  if (VandrelProject) VandrelProject->SetNewPrj(value);
}

bool TProjectForm::ProjectOpen(const QString& fileName) {
  if (!VandrelProject) return false;
  IProjectWindowHost& host = Context().Host();
  state_.readingFile_ = true;
  struct TReadEnd {
    bool& reading;
    ~TReadEnd() { reading = false; }
  } end{state_.readingFile_};
  HidePanels();
  const TProjectRead read =
      OpenProject(*VandrelProject, host.ProjectFileShell(), FProgressPanel, fileName, host.iniZoom());
  SetText(VandrelProject->FileName());
  if (read.FileName.isEmpty()) {
    // The choice of a file was cancelled: nothing was read.
    ShowPanels();
    return false;
  }
  state_.FisPrjOpen = true;
  everOnDisk_ = true;
  ShowProject(read);
  if (read.Damaged()) ShowMessage(read.DamageMessage);
  return read.Ok;
}

bool TProjectForm::ProjectSave(bool isNameDialog, bool isExport) {
  if (!VandrelProject) return false;
  TProjectFileWork work;
  work.Progress = FProgressPanel;
  work.SaveChangedDataFiles = [this] { SaveChangedDataFiles(); };
  return SaveProjectWith(work, isNameDialog, isExport);
}

bool TProjectForm::SaveProjectFileAlone() {
  if (!VandrelProject || VandrelProject->isNewPrj() || !FileExists(VandrelProject->FileName())) return false;
  TProjectFileWork work;
  work.Progress = FProgressPanel;
  return SaveProjectWith(work, false, false);
}

bool TProjectForm::SaveProjectWith(const TProjectFileWork& work, bool isNameDialog, bool isExport) {
  const bool saved = SaveProject(*VandrelProject, Context().Host().ProjectFileShell(), work, isNameDialog, isExport);
  // An export writes a copy: the project's own file is still to come.
  if (saved && !isExport) everOnDisk_ = true;
  SetText(VandrelProject->FileName());
  RenewProjectPanel();
  return saved;
}

void TProjectForm::ShowProject(const TProjectRead& read) {
  TVandrelProject& project = *VandrelProject;
  // What the project asks of the window while it is shown (its tree to follow
  // a sort, its "Move to" menu to follow the selection) is built once at the end.
  const bool wasReading = state_.readingFile_;
  state_.readingFile_ = true;
  struct TShowEnd {
    bool& reading;
    bool was;
    ~TShowEnd() { reading = was; }
  } end{state_.readingFile_, wasReading};
  if (read.ReportsRead) InsertSaveReportsSubMenu();
  if (read.ModelsRead) InsertSave3DModelsSubMenu();
  for (int s = 0; s < project.SitesCount(); ++s) ShowSiteOnPlan(*project.GetSite(s));
  // The plan is fitted to the project at the size it is shown at: with the
  // tree beside it again.
  LeftPanel->Show();
  MainPanel->Show();
  // Every site's profiles are drawn where the read placed them, not only the
  // selected site's.
  for (int s = 0; s < project.SitesCount(); ++s) RepaintSite(*project.GetSite(s));
  RepaintCurSite();
  CalcProjectExtents();
  ResizeAxis();
  ResizeAllAxis();
  // The selected site with its selected profile; a site without one is shown
  // selected all the same (its base line drawn bold), its stored profile
  // number kept.
  if (const TSite* site = project.SelectedSite()) {
    if (site->SelectedProfile())
      ChangeSelected(project.SelectedSiteIndex(), site->SelectedProfileIndex);
    else if (site->SelectedProfileIndex < 0)
      ChangeSelected(project.SelectedSiteIndex(), -1);
  }
  if (FProgressPanel) FProgressPanel->SetProgressText(LoadResString(STransformGPSCoordinates));
  SetSinhronizeGPSprofiles();
  // The sort asks the tree to follow, which is built next.
  for (int s = 0; s < project.SitesCount(); ++s) project.GetSite(s)->Sort();
  // The GPS profiles took their places from the project's origin only now: the
  // plan is fitted again, so that it takes in every track (3D View > New takes
  // the profiles inside it).
  CalcProjectExtents();
  ResizeAxis();
  ShowStoredSelectionNode();
  BuildSubMenuMoveTo();
  if (read.Ok) project.isChange = false;
  if (FProgressPanel) {
    FProgressPanel->FillProgress();
    FProgressPanel->SetProgressText(QString());
    FProgressPanel->HideProgress();
  }
  RepaintPlan();
}

void TProjectForm::ShowSiteOnPlan(TSite& site) {
  // The base line as read, in the site's colour; the series join the plan once.
  if (site.BaseLineSeries && site.BaseLine) {
    TLineSeries& line = *site.BaseLineSeries;
    const TBaseLine& b = *site.BaseLine;
    const TColor color = line.SeriesColor();
    line.Clear();
    line.AddXY(b.XBasePoint() / 100000.0, b.YBasePoint() / 100000.0, QString(), color);
    line.AddXY(b.XEndPoint() / 100000.0, b.YEndPoint() / 100000.0, QString(), color);
    if (line.ParentChart() != Chart) line.SetParentChart(Chart);
  }
  if (site.ArrowSeries && site.ArrowSeries->ParentChart() != Chart) site.ArrowSeries->SetParentChart(Chart);
}

void TProjectForm::HidePanels() {
  LeftPanel->Hide();
  MainPanel->Hide();
}

void TProjectForm::ShowPanels() {
  LeftPanel->Show();
  MainPanel->Show();
  RepaintPlan();
}

// ---- sites ------------------------------------------------------------------------------------

class TProjectForm::TSiteAddScope {
public:
  explicit TSiteAddScope(TProjectForm& form) : state_(form.state_), form_(form) {
    state_.addingSite_ = true;
    state_.sitesBeforeAdd_ = form.VandrelProject ? form.VandrelProject->SitesRevision() : 0;
  }
  ~TSiteAddScope() {
    state_.addingSite_ = false;
    state_.stripLayoutAsked_ = state_.sitesTransformAsked_ = state_.moveToAsked_ = false;
    state_.extentsOfAdd_ = false;
  }
  TSiteAddScope(const TSiteAddScope&) = delete;
  TSiteAddScope& operator=(const TSiteAddScope&) = delete;

  // The walks asked for while the site was added, in the order the add's last
  // steps leave them: the sites' transform, the menu, then the strips.
  void Finish() {
    state_.addingSite_ = false;
    state_.extentsOfAdd_ = false;
    if (std::exchange(state_.sitesTransformAsked_, false)) form_.GiveSitesPlanTransform();
    if (std::exchange(state_.moveToAsked_, false) && !state_.readingFile_) form_.SyncSubMenuMoveTo(state_.sitesBeforeAdd_);
    if (std::exchange(state_.stripLayoutAsked_, false)) form_.ResizeAllAxis();
  }

private:
  TPlanWindowState& state_;
  TProjectForm& form_;
};

void TProjectForm::AddSite() {
  if (!VandrelProject) return;
  TSiteAddScope adding(*this);
  // The previous selection is left (its profile saved, its strips taken
  // down); the new site's selection then marks every site and lays out.
  if (VandrelProject->SelectedSite()) ChangeSelectedMarking(VandrelProject->SelectedSiteIndex(), -1, false);
  const int index = VandrelProject->AddSite();
  TSite* site = VandrelProject->GetSite(index);
  if (site->BaseLineSeries && site->BaseLine) {
    const TBaseLine& b = *site->BaseLine;
    const TColor color = site->BaseLineSeries->SeriesColor();
    site->BaseLineSeries->AddXY(b.XBasePoint() / 100000.0, b.YBasePoint() / 100000.0, QString(), color);
    site->BaseLineSeries->AddXY(b.XEndPoint() / 100000.0, b.YEndPoint() / 100000.0, QString(), color);
    site->BaseLineSeries->SetParentChart(Chart);
  }
  ChangeSelected(index, -1);
  if (site->ArrowSeries) site->ArrowSeries->SetParentChart(Chart);
  CalcProjectExtents();
  ResizeAxis();
  ResizeAllAxis();
  if (!AppendSiteNode(index, state_.sitesBeforeAdd_)) ReCreateProfileTreeView();
  // The plan shows the whole project: painted once the sites added in a row
  // are all there, not after each of them.
  const bool backPlane = state_.ChartBMPBackPlanePaint;
  state_.ChartBMPBackPlanePaint = false;
  FitPlanToProject();
  state_.ChartBMPBackPlanePaint = backPlane;
  adding.Finish();
  RepaintPlan();
}

void TProjectForm::CreateSubMenuMoveTo() {
  if (state_.readingFile_) return;
  if (state_.addingSite_)
    state_.moveToAsked_ = true;
  else
    SyncSubMenuMoveTo();
}

void TProjectForm::BuildSubMenuMoveTo() {
  if (!MoveToItem || IsDestroying()) return;
  PrjTreeView->Hide();
  try {
    MoveToItem->Clear();
    state_.moveToItems_.clear();
    state_.moveToSelected_ = nullptr;
    state_.moveToRevision_ = 0;
    if (VandrelProject) {
      const int selected = VandrelProject->SelectedSiteIndex();
      state_.moveToSelected_ = VandrelProject->GetSite(selected);
      for (int i = 0; i < VandrelProject->SitesCount(); ++i) {
        if (i == selected) continue;
        InsertMoveToItem(MoveToItem->Count(), i);
      }
      state_.moveToRevision_ = VandrelProject->SitesRevision();
    }
  } catch (...) {
    PrjTreeView->Show();
    throw;
  }
  PrjTreeView->Show();
}

void TProjectForm::InsertMoveToItem(int at, int site) {
  const TSite* target = VandrelProject->GetSite(site);
  auto* item = new TMenuItem(this);
  item->SetCaption(QStringLiteral("%1 %2").arg(site + 1).arg(target->Title()));
  item->SetImageIndex(53);
  item->OnClick = [this](TObject* Sender) { ToSiteMenuClick(Sender); };
  MoveToItem->Insert(at, item);
  state_.moveToItems_.insert(state_.moveToItems_.begin() + at, TPlanWindowState::TMoveToItem{target, site, target->Title()});
}

void TProjectForm::SyncSubMenuMoveTo(uint64_t sitesBefore) {
  if (!MoveToItem || IsDestroying()) return;
  if (!VandrelProject || static_cast<int>(state_.moveToItems_.size()) != MoveToItem->Count()) {
    BuildSubMenuMoveTo();
    return;
  }
  // Sites added at the end and another site selected change the menu by an
  // item or two; anything else (a site deleted or renamed) builds it anew.
  const TVandrelProject& project = *VandrelProject;
  const int known = static_cast<int>(state_.moveToItems_.size()) + (state_.moveToSelected_ ? 1 : 0);
  int excluded = -1;
  if (known > project.SitesCount()) {
    BuildSubMenuMoveTo();
    return;
  }
  // Sites only appended since the menu matched the project: the items stand,
  // and the site left out is where it was.
  const bool appended = sitesBefore != 0 && sitesBefore == state_.moveToRevision_;
  if (appended && state_.moveToSelected_) excluded = state_.moveToSelected_->Index;
  for (int i = 0, j = 0; i < known && !appended; ++i) {
    const TSite* site = project.GetSite(i);
    if (site == state_.moveToSelected_ && excluded < 0) {
      excluded = i;
      continue;
    }
    // The site left out is gone when every site known has an item to match.
    if (j == static_cast<int>(state_.moveToItems_.size())) {
      BuildSubMenuMoveTo();
      return;
    }
    const TPlanWindowState::TMoveToItem& shown = state_.moveToItems_[static_cast<size_t>(j++)];
    if (shown.Site != site || shown.Number != i || shown.Title != site->Title()) {
      BuildSubMenuMoveTo();
      return;
    }
  }
  const int selected = project.SelectedSiteIndex();
  const TSite* selectedSite = project.GetSite(selected);
  // The site no longer selected takes its place again: the menu then holds
  // every site known, site i as item i, and the one selected now leaves it.
  if (excluded != selected) {
    if (excluded >= 0) InsertMoveToItem(excluded, excluded);
    if (selected >= 0 && selected < known) {
      MoveToItem->Items(selected)->Free();
      state_.moveToItems_.erase(state_.moveToItems_.begin() + selected);
    }
  }
  for (int i = known; i < project.SitesCount(); ++i)
    if (i != selected) InsertMoveToItem(MoveToItem->Count(), i);
  state_.moveToSelected_ = selectedSite;
  state_.moveToRevision_ = project.SitesRevision();
}

// ---- display choices ---------------------------------------------------------------------------

void TProjectForm::AfterChangeNumberProfiles(int32_t index) {
  state_.cNumProfilesOnVivira = index;
  if (TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr) {
    if (site->SelectedProfile()) ChangeSelected(VandrelProject->SelectedSiteIndex(), site->SelectedProfileIndex);
    site->PaintSite();
  }
  if (ProfileScrollBox->CanFocus()) ProfileScrollBox->SetFocus();
}

void TProjectForm::AfterChangeProportional(int32_t index) {
  state_.FProportional = ProportionalOfChoice(index);
  if (VandrelProject) {
    for (int s = 0; s < VandrelProject->SitesCount(); ++s) VandrelProject->GetSite(s)->SetRealResizeProfileBMP();
    AfterChangeZoom(Context().Host().iniZoom());
    ResizeAllAxis();
    DepthScrollBarChange(nullptr);
    ProfileScrollBoxResize(nullptr);
  }
  if (ProfileScrollBox->CanFocus()) ProfileScrollBox->SetFocus();
}

void TProjectForm::AfterChangeZoom(int32_t index) {
  if (!VandrelProject) return;
  for (int s = 0; s < VandrelProject->SitesCount(); ++s) {
    TSite* site = VandrelProject->GetSite(s);
    const int32_t old = site->ZoomFactor;
    site->ZoomFactor = ZoomFactorOfChoice(index);
    site->SetRealResizeProfileBMP();
    if (old > 10000) RepaintStrips();
  }
  ResizeAllAxis();
  DepthScrollBarChange(nullptr);
  ProfileScrollBoxResize(nullptr);
  if (ProfileScrollBox->CanFocus()) ProfileScrollBox->SetFocus();
}

void TProjectForm::ChangeSrollProc() {
  ProfileScrollBox->OnHorzScroll = [this](TObject*) {
    if (TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr) {
      site->GetMinMaxSizeTopAxisScroll();
      RepaintPlan();
    }
  };
  ProfileScrollBox->OnVertScroll = [this](TObject*) {
    if (TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr)
      site->GetMinMaxSizeLeftRightAxisScroll();
  };
}

// ---- actions -------------------------------------------------------------------------------------

void TProjectForm::SetActionEnabled(TProjectWindowAction action, bool enabled) {
  switch (action) {
    case TProjectWindowAction::ZoomOut: ZoomMinus->SetEnabled(enabled); break;
    case TProjectWindowAction::ZoomIn: ZoomPlus->SetEnabled(enabled); break;
    case TProjectWindowAction::ZoomAtWidth: ZoomX->SetEnabled(enabled); break;
    case TProjectWindowAction::ZoomAtHeight: ZoomY->SetEnabled(enabled); break;
    case TProjectWindowAction::ZoomAtScreen: ZoomXY->SetEnabled(enabled); break;
    case TProjectWindowAction::ZoomAtSelected: ZoomCenter->SetEnabled(enabled); break;
    case TProjectWindowAction::ChartAxisResize: AxisSeriesResize->SetEnabled(enabled); break;
    case TProjectWindowAction::AddObjectMarker: AddObjectMarkerToolButton->SetEnabled(enabled); break;
    case TProjectWindowAction::AddSurfaceMarker: AddSurfaceMarkerToolButton->SetEnabled(enabled); break;
    case TProjectWindowAction::DeleteMarker: DelMarkerToolButton->SetEnabled(enabled); break;
  }
}

void TProjectForm::UpdateAction() {
  if (!VandrelProject) return;
  const bool anySite = VandrelProject->SitesCount() > 0;
  for (TAction* a : {ExportToEMFaction, ExportToDXFAction, ZoomMinus, ZoomPlus, ZoomX, ZoomY, ZoomXY, AxisSeriesResize})
    a->SetEnabled(anySite);
  const TSite* site = VandrelProject->SelectedSite();
  const bool profile = site && site->SelectedProfileIndex >= 0 && site->SelectedProfileIndex < site->ProfilesCount();
  ZoomCenter->SetEnabled(profile);
  for (TToolButton* b : {AddSurfaceMarkerToolButton, AddObjectMarkerToolButton, DelMarkerToolButton})
    b->SetEnabled(profile);
  IProjectWindowHost& host = Context().Host();
  for (TShellAction which : {TShellAction::SaveProfile, TShellAction::SaveProfileAs, TShellAction::New3dModel}) {
    if (TAction* a = host.ShellAction(which)) a->SetEnabled(profile);
  }
  if (AddObjectMarkerToolButton->Enabled() && state_.TpCursorAction == 1) cbMarkColor->Show();
  UpdateTreeAction();
}

// ---- plan transform and view ---------------------------------------------------------------------

TRect TProjectForm::PlotRect() {
  return Rect(Chart->TopAxis()->IStartPos(), Chart->LeftAxis()->IStartPos(), Chart->TopAxis()->IEndPos(),
              Chart->LeftAxis()->IEndPos());
}

TPlanRange TProjectForm::PlanView() {
  return TPlanRange{Chart->TopAxis()->Minimum(), Chart->TopAxis()->Maximum(), Chart->LeftAxis()->Minimum(),
                    Chart->LeftAxis()->Maximum()};
}

void TProjectForm::SetPlanAxes(const TPlanRange& r) {
  Chart->TopAxis()->SetMinMax(static_cast<double>(r.Xmin), static_cast<double>(r.Xmax));
  Chart->BottomAxis()->SetMinMax(static_cast<double>(r.Xmin), static_cast<double>(r.Xmax));
  Chart->LeftAxis()->SetMinMax(static_cast<double>(r.Ymin), static_cast<double>(r.Ymax));
  Chart->RightAxis()->SetMinMax(static_cast<double>(r.Ymin), static_cast<double>(r.Ymax));
  CalcPlanTransform();
}

void TProjectForm::CalcPlanTransform() {
  TPlanTransform t;
  if (!CalcPlanTransformValues(PlotRect(), PlanView(), t)) return;
  state_.transform_ = t;
  state_.transformValid_ = true;
  if (!VandrelProject) return;
  if (state_.addingSite_)
    state_.sitesTransformAsked_ = true;
  else
    GiveSitesPlanTransform();
  VandrelProject->X00 = t.X0;
  VandrelProject->Y00 = t.Y0;
  VandrelProject->XSeriesLeftTop = t.Plot.Left;
  VandrelProject->YSeriesLeftTop = t.Plot.Top;
  VandrelProject->XSeriesRightBottom = t.Plot.Right;
  VandrelProject->YSeriesRightBottom = t.Plot.Bottom;
}

void TProjectForm::GiveSitesPlanTransform() {
  const TPlanTransform& t = state_.transform_;
  const auto give = [&t](TSite& site) {
    site.XSeriesKoefPxTo1M = t.kx;
    site.YSeriesKoefPxTo1M = t.ky;
    site.XSeriesLeftTop = t.Plot.Left;
    site.YSeriesLeftTop = t.Plot.Top;
    site.XSeriesRightBottom = t.Plot.Right;
    site.YSeriesRightBottom = t.Plot.Bottom;
    site.XSeries0 = t.X0;
    site.YSeries0 = t.Y0;
  };
  // Nothing but this gives a site the transform: the sites that were given
  // the same one with every other site still hold it.
  const TPlanTransform& given = state_.transformGiven_;
  const bool same = given.kx == t.kx && given.ky == t.ky && given.Plot == t.Plot && given.X0 == t.X0 && given.Y0 == t.Y0;
  const std::vector<TSite*>& sites = VandrelProject->SitesList();
  for (size_t k = same ? static_cast<size_t>(state_.transformMark_.FirstNew(*VandrelProject)) : 0; k < sites.size(); ++k)
    give(*sites[k]);
  if (TSite* selected = VandrelProject->SelectedSite()) give(*selected);
  state_.transformGiven_ = t;
  state_.transformMark_.Note(*VandrelProject);
}

const std::vector<int>& TProjectForm::SitesWithProfiles() {
  const TVandrelProject& project = *VandrelProject;
  const int from = state_.withProfilesMark_.FirstNew(project);
  if (from == 0) state_.withProfiles_.clear();
  for (int s = from; s < project.SitesCount(); ++s) {
    const TSite* site = project.GetSite(s);
    if (site->ProfilesCount() > 0 || (site->ArrowSeries && site->ArrowSeries->Count() > 0))
      state_.withProfiles_.push_back(s);
  }
  state_.withProfilesMark_.Note(project);
  return state_.withProfiles_;
}

void TProjectForm::CalcProjectExtents() {
  if (!VandrelProject || (state_.addingSite_ && state_.extentsOfAdd_)) return;
  state_.extentsOfAdd_ = state_.addingSite_;
  // The base lines' box grows by the sites added while no base line moves.
  const TVandrelProject& project = *VandrelProject;
  int from = state_.baseLinesMark_.FirstNew(project);
  if (state_.baseLineMoves_ != TBaseLine::Moves()) from = 0;
  if (from == 0) state_.baseLines_ = TBaseLineBox{};
  for (int s = from; s < project.SitesCount(); ++s) state_.baseLines_.Widen(*project.GetSite(s));
  state_.baseLinesMark_.Note(project);
  state_.baseLineMoves_ = TBaseLine::Moves();
  std::vector<const TSite*> withProfiles;
  for (int s : SitesWithProfiles()) withProfiles.push_back(project.GetSite(s));
  const TPlanRange r = ProjectExtentsOf(state_.baseLines_, withProfiles);
  state_.PrjXmin = r.Xmin;
  state_.PrjXmax = r.Xmax;
  state_.PrjYmin = r.Ymin;
  state_.PrjYmax = r.Ymax;
}

void TProjectForm::GetRectSeries(long double& left, long double& right, long double& bottom, long double& top) {
  if (!VandrelProject) return;
  const TPlanRange r = ::GetRectSeries(*VandrelProject);
  left = r.Xmin;
  right = r.Xmax;
  bottom = r.Ymin;
  top = r.Ymax;
}

bool TProjectForm::IsScaleAllowed(long double x1, long double x2, long double y1, long double y2) const {
  return ::IsScaleAllowed(x1, x2, y1, y2);
}

void TProjectForm::SetViewRect(TViewRectMode mode, long double x1, long double x2, long double y1, long double y2) {
  const TRect plot = PlotRect();
  TPlanRange r;
  if (!ViewRectFor(mode, x1, x2, y1, y2, plot.Width(), plot.Height(), r)) return;
  if (!IsScaleAllowed(r.Xmin, r.Xmax, r.Ymin, r.Ymax)) {
    ShowMessage(LoadResString(SScaleIsToBig));
    return;
  }
  const TPlanRange old = PlanView();
  if (!ProjectBMPprep((old.Xmax - old.Xmin) / (r.Xmax - r.Xmin), (old.Ymax - old.Ymin) / (r.Ymax - r.Ymin))) return;
  SetPlanAxes(r);
}

void TProjectForm::ResizeAxis() {
  const TRect plot = PlotRect();
  TPlanRange r;
  if (!FitView(TPlanRange{state_.PrjXmin, state_.PrjXmax, state_.PrjYmin, state_.PrjYmax}, plot.Width(), plot.Height(), r)) return;
  if (!IsScaleAllowed(r.Xmin, r.Xmax, r.Ymin, r.Ymax)) return;
  const TPlanRange old = PlanView();
  if (!ProjectBMPprep((old.Xmax - old.Xmin) / (r.Xmax - r.Xmin), (old.Ymax - old.Ymin) / (r.Ymax - r.Ymin))) return;
  SetPlanAxes(r);
}

bool TProjectForm::ProjectBMPprep(long double xScale, long double yScale) {
  if (!VandrelProject) return false;
  const TRect plot = PlotRect();
  return PrepareBackPicture(*VandrelProject, PlanView(), plot.Width(), plot.Height(), xScale, yScale);
}

void TProjectForm::CalcScale(long double D) {
  const TPlanRange r = ScaledView(PlanView(), D);
  if (IsScaleAllowed(r.Xmin, r.Xmax, r.Ymin, r.Ymax)) SetPlanAxes(r);
  Set_ciSizeArrowGPS();
}

void TProjectForm::ChartResize(TObject*) {
  const int w = Chart->Width(), h = Chart->Height();
  if (w != state_.ChartArrowsWidth || h != state_.ChartArrowsHeight) {
    const TPlanRange current = PlanView();
    // Axes set since the last resize are the area to keep, on the plot they
    // were last laid on (the transform's: the layout has the new size now).
    if (!state_.keptArea_ || !(current == state_.resizedView_)) {
      state_.keptArea_ = state_.transformValid_ && state_.transform_.Plot.Width() > 0 &&
                         state_.transform_.Plot.Height() > 0;
      state_.keptView_ = current;
      state_.keptPlot_ = state_.transform_.Plot;
    }
    // A plot of no extent shows nothing: its axes stay until it has one. The
    // plot's margins follow the labels of the axes set, so the axes are
    // worked out again until the plot they were worked out for stands.
    TRect plot = PlotRect();
    for (int pass = 0; state_.keptArea_ && pass < 3 && plot.Width() > 0 && plot.Height() > 0; ++pass) {
      const TPlanRange r = ResizedView(state_.keptView_, state_.keptPlot_.Width(), state_.keptPlot_.Height(),
                                       plot.Width(), plot.Height());
      if (!IsScaleAllowed(r.Xmin, r.Xmax, r.Ymin, r.Ymax)) break;
      SetPlanAxes(r);
      const TRect laid = PlotRect();
      if (laid.Width() == plot.Width() && laid.Height() == plot.Height()) break;
      plot = laid;
    }
    state_.resizedView_ = PlanView();
  }
  CalcPlanTransform();
  state_.ChartArrowsWidth = w;
  state_.ChartArrowsHeight = h;
  state_.StartChartMouseWheel = true;
  RepaintWithoutAndWithBackground();
}

int TProjectForm::XCalcPosValue(long double x) { return Chart->TopAxis()->CalcPosValue(static_cast<double>(x)); }
int TProjectForm::YCalcPosValue(long double y) { return Chart->LeftAxis()->CalcPosValue(static_cast<double>(y)); }

int TProjectForm::XCalcValue(long double d) {
  const TPlanRange v = PlanView();
  if (v.Xmax == v.Xmin) return RoundToInt32(d * 100);
  return RoundToInt32(d * std::fabs(PlotRect().Width() / (v.Xmax - v.Xmin)));
}

int TProjectForm::YCalcValue(long double d) {
  const TPlanRange v = PlanView();
  if (v.Ymax == v.Ymin) return RoundToInt32(d * 100);
  return RoundToInt32(d * std::fabs(PlotRect().Height() / (v.Ymax - v.Ymin)));
}

void TProjectForm::ResizeAllAxis() {
  if (!VandrelProject) return;
  if (state_.addingSite_) {
    state_.stripLayoutAsked_ = true;
    return;
  }
  TSite::GetMinMaxSizeAxisOfSites(*VandrelProject);
}

void TProjectForm::Set_ciSizeArrowGPS() {
  if (!VandrelProject) return;
  const TPlanRange v = PlanView();
  if (Chart->Width() > 0) {
    const long double size = (v.Xmax - v.Xmin) * 8 / Chart->Width();
    if (std::isfinite(size)) context_.SetSizeArrowGPS(size);
  }
  for (int s : SitesWithProfiles()) {
    TSite* site = VandrelProject->GetSite(s);
    for (int i = 0; i < site->ProfilesCount(); ++i) {
      TProfile* p = site->Profile(i);
      p->Recalculate();
      if (!p->isGPS()) continue;
      if (p->DualFrequenceGPRDevice && p->ModeRadar() != 1) continue;
      const TPlanArrow a = GpsArrowHead(p->Gps().xGPS(), p->Gps().yGPS(), context_.SizeArrowGPS());
      TArrowSeries* arrows = site->ArrowSeries;
      if (!arrows) continue;
      const auto put = [&](int at) {
        if (at < 0 || at >= arrows->Count()) return;
        arrows->SetXValue(at, static_cast<double>(a.X0));
        arrows->SetYValue(at, static_cast<double>(a.Y0));
        arrows->SetEndXValue(at, static_cast<double>(a.X1));
        arrows->SetEndYValue(at, static_cast<double>(a.Y1));
      };
      put(i);
      if (p->DualFrequenceGPRDevice) put(FindDualFrequencySlave(*site, i));
    }
  }
}

void TProjectForm::RepaintWithoutAndWithBackground() {
  state_.ChartBMPBackPlanePaint = false;
  Chart->Repaint();
  state_.ChartBMPBackPlanePaint = true;
  Chart->Repaint();
}

void TProjectForm::RunNewReportAction() {
  if (NewReportAction)
    NewReportAction->Execute();
  else
    NewReportActionExecute(this);
}

void TProjectForm::RepaintPlanWithBackground() {
  state_.ChartBMPBackPlanePaint = true;
  RepaintPlan();
}

void TProjectForm::ChartAfterDraw(TObject*) {
  CalcPlanTransform();
  if (VandrelProject) planPaintCache_->Markers.Draw(*VandrelProject, *Chart->DrawCanvas());
}

// ---- zoom commands ---------------------------------------------------------------------------------

void TProjectForm::ZoomXExecute(TObject*) {
  state_.ChartBMPBackPlanePaint = false;
  long double l = 0, r = 0, b = 0, t = 0;
  GetRectSeries(l, r, b, t);
  SetViewRect(vrX, l, r, b, t);
  ResizeAllAxis();
  Set_ciSizeArrowGPS();
  Chart->Repaint();
  state_.ChartBMPBackPlanePaint = true;
  Chart->Repaint();
}

void TProjectForm::ZoomYExecute(TObject*) {
  state_.ChartBMPBackPlanePaint = false;
  long double l = 0, r = 0, b = 0, t = 0;
  GetRectSeries(l, r, b, t);
  SetViewRect(vrY, l, r, b, t);
  ResizeAllAxis();
  Set_ciSizeArrowGPS();
  Chart->Repaint();
  state_.ChartBMPBackPlanePaint = true;
  Chart->Repaint();
}

void TProjectForm::ZoomXYExecute(TObject*) {
  state_.ChartBMPBackPlanePaint = false;
  FitPlanToProject();
  Chart->Repaint();
  state_.ChartBMPBackPlanePaint = true;
  Chart->Repaint();
}

void TProjectForm::FitPlanToProject() {
  ResizeAxisMenuClick(nullptr);
  ResizeAllAxis();
  ResizeAxisMenuClick(nullptr);
  Set_ciSizeArrowGPS();
}

void TProjectForm::ZoomCenterExecute(TObject*) {
  const TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  const TProfile* p = site ? site->SelectedProfile() : nullptr;
  if (!p) return;
  state_.ChartBMPBackPlanePaint = false;
  long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  if (p->isGPS()) {
    x1 = std::min(p->Gps().GPSXmin(), p->Gps().GPSXmax());
    x2 = std::max(p->Gps().GPSXmin(), p->Gps().GPSXmax());
    y1 = std::min(p->Gps().GPSYmin(), p->Gps().GPSYmax());
    y2 = std::max(p->Gps().GPSYmin(), p->Gps().GPSYmax());
  } else {
    x1 = std::min(p->XaStart(), p->XaStop());
    x2 = std::max(p->XaStart(), p->XaStop());
    y1 = std::min(p->YaStart(), p->YaStop());
    y2 = std::max(p->YaStart(), p->YaStop());
  }
  SetViewRect(vrXY, x1 - 1, x2 + 1, y1 - 1, y2 + 1);
  ResizeAllAxis();
  Set_ciSizeArrowGPS();
  Chart->Repaint();
  state_.ChartBMPBackPlanePaint = true;
  Chart->Repaint();
}

void TProjectForm::ZoomPlusExecute(TObject* Sender) {
  state_.ChartBMPBackPlanePaint = false;
  // A button zooms by a quarter, the mouse wheel (no sender) by a twentieth.
  const long double f = Sender ? 1.25L : 1.05L;
  if (ProjectBMPprep(f, f)) {
    CalcScale(1 / f);
    ResizeAllAxis();
  }
  Chart->Repaint();
  state_.ChartBMPBackPlanePaint = true;
  Chart->Repaint();
}

void TProjectForm::ZoomMinusExecute(TObject* Sender) {
  state_.ChartBMPBackPlanePaint = false;
  const long double f = Sender ? 1.25L : 1.05L;
  CalcScale(f);
  ResizeAllAxis();
  Chart->Repaint();
  state_.ChartBMPBackPlanePaint = true;
  Chart->Repaint();
}

void TProjectForm::ResizeAxisMenuClick(TObject*) {
  ResizeAxis();
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (site) site->Sort();
  RepaintCurSite();
  ResizeAllAxis();
  RepaintPlan();
  if (site) {
    site->SetRealResizeProfileBMP();
    site->Sort();
    site->PaintSite();
    ResizeAllAxis();
  }
}

// ---- reports and 3D views -------------------------------------------------------------------------

void TProjectForm::ClearFileItems(TMenuItem* menu) {
  while (menu && menu->Count() > 2) {
    TMenuItem* item = menu->Items(menu->Count() - 1);
    menu->Remove(item);
    item->Free();
  }
}

int TProjectForm::CountFiles(const QString& folder, const QString& extension) {
  if (folder.isEmpty()) return 0;
  QString ext = extension;
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  const QDir dir(folder);
  int count = 0;
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files)) {
    if (info.suffix().compare(ext, Qt::CaseInsensitive) == 0) ++count;
  }
  return count;
}

void TProjectForm::InsertSaveReportsSubMenu() {
  ClearFileItems(ReportsMenu);
  if (!VandrelProject) return;
  for (const QString& name : VandrelProject->SaveReports) {
    TMenuItem* item = NewItem(this, ReportsMenu, name);
    item->SetGroupIndex(11);
    item->OnClick = [this](TObject* Sender) { ReportLoad(Sender); };
  }
  RefreshProjectPanel();
}

void TProjectForm::InsertSave3DModelsSubMenu() {
  ClearFileItems(D3ViewMenu);
  if (!VandrelProject) return;
  for (const QString& name : VandrelProject->Save3dModel) {
    TMenuItem* item = NewItem(this, D3ViewMenu, name);
    item->SetGroupIndex(12);
    item->SetHint(QString());
    item->OnClick = [this](TObject* Sender) { D3ModelLoad(Sender); };
  }
  RefreshProjectPanel();
}

void TProjectForm::ReportLoad(TObject* Sender) {
  const auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  const QString name = StripAmpersands(item->Caption());
  if (name.size() > 2) ReportLoadName(name);
}

void TProjectForm::ReportLoadName(const QString& fileName) {
  IReportWindow& report = ReportWindow(context_);
  // A changed report is asked about first, as its close asks (Yes saves it,
  // No drops the changes); a Cancel, a cancelled save dialog or a failed save
  // keep it open as it is.
  if (!report.CloseNow()) return;
  report.SetOwner_UnitForm(this);
  report.LoadReport(fileName);
  report.Show();
}

void TProjectForm::PlanPicture(TBitmap& picture) {
  const int w = Chart->Width();
  const int h = std::max(0, Chart->Height() - ToolPanel->Height());
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(w, h);
  TCanvas* canvas = picture.Canvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(Rect(0, 0, w, h));
  Chart->PaintTo(*canvas, Rect(0, 0, w, h));
}

void TProjectForm::ShowStatusNote(const QString& text) { StatusBar->SetPanelText(0, text); }

QString TProjectForm::ReportsFolder() const {
  if (isNewPrj()) return Context().ProjectFolders().LastFolderReport();
  return ChangeFileExt(ProjectFileName(), QString()) + QStringLiteral("/REPORTS/");
}

void TProjectForm::NewReportActionExecute(TObject*) {
  IReportWindow& report = ReportWindow(context_);
  if (ReportsMenu->Items(0)->Caption() != kRestore && VandrelProject) {
    // The editor may hold another window's report: it closes with its
    // question first, and a Cancel keeps that report in it.
    if (!report.CloseNow()) return;
    const int selected = VandrelProject->SelectedSiteIndex();
    VandrelProject->SetSelectedSiteIndex(-1);
    RepaintPlan();
    TBitmap picture;
    PlanPicture(picture);
    report.SetPlanPicture(picture);
    VandrelProject->SetSelectedSiteIndex(selected);
    RepaintPlan();
    report.ClearShapes();
    report.SetCaption(LoadResString(SReportCaption) +
                      QString::number(CountFiles(ReportsFolder(), report.SaveExtension()) + 1));
    report.SetOwner_UnitForm(this);
  }
  report.Show();
}

void TProjectForm::D3ModelLoad(TObject* Sender) {
  const auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  const QString name = StripAmpersands(item->Caption());
  if (name.size() > 2) D3ModelLoadName(name);
}

void TProjectForm::D3ModelLoadName(const QString& fileName) {
  I3DViewWindow& view = The3DViewWindow(context_);
  if (view.Owner_UnitForm() == this) {
    view.Show();
    view.Close();
  }
  // Another project window's view closes first; kept, it stays as it is.
  if (!view.SetOwner_UnitForm(this)) return;
  long double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  if (VandrelProject && VandrelProject->GetD3ModelRect(fileName, xmin, xmax, ymin, ymax) && xmin != xmax &&
      ymin != ymax)
    ZoomToModelRect(xmin, xmax, ymin, ymax);
  HandPlanTo3DView();
  view.SetStartModel(fileName);
  view.Maximize();
  view.Show();
}

void TProjectForm::ZoomToModelRect(long double xmin, long double xmax, long double ymin, long double ymax) {
  state_.ChartBMPBackPlanePaint = false;
  SetViewRect(vrXY, xmin, xmax, ymin, ymax);
  ResizeAllAxis();
  Chart->Repaint();
  state_.ChartBMPBackPlanePaint = true;
  Chart->Repaint();
}

void TProjectForm::New3dModelActionExecute(TObject*) {
  I3DViewWindow& view = The3DViewWindow(context_);
  view.Maximize();
  TMenuItem* first = D3ViewMenu->Items(0);
  if (first->Caption() != kRestore) {
    // Another project window's view closes first; kept, it stays as it is.
    if (!view.SetOwner_UnitForm(this)) return;
    ShowWholeTracksFor3DView();
    HandPlanTo3DView();
    view.SetCaption(New3dModelCaption(view.SaveExtension()));
    view.Show();
  } else if (view.Owner_UnitForm()) {
    view.Show();
  } else {
    first->SetCaption(QStringLiteral("&New"));
  }
}

QString TProjectForm::New3dModelCaption(const QString& extension) {
  // Where the 3D window saves the model: the last folder used while the
  // project has no file, the "3DMODELS" folder beside a saved project's file.
  const QString folder = isNewPrj() ? Context().ProjectFolders().LastFolder3d()
                                    : ChangeFileExt(ProjectFileName(), QString()) + QStringLiteral("/3DMODELS/");
  QString ext = extension;
  if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
  const QString caption = LoadResString(S3DPlaneCaption);
  int number = CountFiles(folder, extension) + 1;
  // A number a model there already has is not proposed again.
  if (!folder.isEmpty())
    while (FileExists(IncludeTrailingPathDelimiter(folder) + caption + QString::number(number) + ext)) ++number;
  return caption + QString::number(number);
}

void TProjectForm::ShowWholeTracksFor3DView() {
  if (!VandrelProject) return;
  // A profile that came in or grew since the plan was last zoomed (a
  // recording the acquisition program saved again as it went on) may run
  // past the plan's edge, and the new view's box would end there. The
  // widest band a run fills around a track is the largest search radius the
  // 3D view proposes.
  constexpr long double kBand = 2;
  size_t profiles = 0;
  for (const TSite* site : VandrelProject->SitesList()) profiles += site->Profiles().size();
  // Each pass that widens the plan may show more profiles; it ends when no
  // track runs past the plan, or the plan can widen no further.
  for (size_t pass = 0; pass <= profiles; ++pass) {
    const TPlanRange view = PlanView();
    const TPlanRange tracks = TracksShownIn3DView(*VandrelProject, view);
    if (tracks.Xmin > tracks.Xmax) return;
    if (tracks.Xmin >= view.Xmin && tracks.Xmax <= view.Xmax && tracks.Ymin >= view.Ymin && tracks.Ymax <= view.Ymax)
      return;
    ZoomToModelRect(std::min(view.Xmin, tracks.Xmin - kBand), std::max(view.Xmax, tracks.Xmax + kBand),
                    std::min(view.Ymin, tracks.Ymin - kBand), std::max(view.Ymax, tracks.Ymax + kBand));
    if (PlanView() == view) return;
  }
}

void TProjectForm::HandPlanTo3DView() {
  if (!VandrelProject) return;
  I3DViewWindow& view = The3DViewWindow(context_);
  // Another project window's view closes first; kept, it stays as it is.
  if (!view.SetOwner_UnitForm(this)) return;
  const int selected = VandrelProject->SelectedSiteIndex();
  VandrelProject->SetSelectedSiteIndex(-1);
  RepaintPlan();
  TBitmap picture;
  PlanPicture(picture);
  view.SetPlanPicture(picture);
  VandrelProject->SetSelectedSiteIndex(selected);
  RepaintPlan();
  view.SetProject(VandrelProject);

  TChartAxis& top = *Chart->TopAxis();
  TChartAxis& left = *Chart->LeftAxis();
  T3DFrame f;
  f.Xmin = static_cast<float>(top.CalcPosPoint(0));
  f.Xmax = static_cast<float>(top.CalcPosPoint(Chart->Width()));
  f.Xstep = std::fabs(f.Xmax - f.Xmin) / 10;
  f.Zmax = static_cast<float>(left.CalcPosPoint(0));
  f.Zmin = static_cast<float>(left.CalcPosPoint(Chart->Height()));
  f.Zstep = std::fabs(f.Zmax - f.Zmin) / 10;
  f.Ymin = -10;
  f.Ymax = 0;
  f.Ystep = 1;
  f.XminAxis = static_cast<float>(top.Minimum());
  f.XmaxAxis = static_cast<float>(top.Maximum());
  f.ZminAxis = static_cast<float>(left.Minimum());
  f.ZmaxAxis = static_cast<float>(left.Maximum());
  f.X0 = (f.Xmin + f.Xmax) / 2;
  f.Y0 = (f.Ymin + f.Ymax) / 2;
  f.Z0 = (f.Zmin + f.Zmax) / 2;
  f.dXeye = f.X0 + 1;
  f.dYeye = f.Y0;
  f.dZeye = f.Z0 + 1;
  f.centerx = f.dXeye - 2;
  f.centery = (f.Ymax - f.Ymin) / 2 + f.dYeye;
  f.centerz = f.dZeye - 1;
  view.SetFrame(f);
}

// ---- small services ---------------------------------------------------------------------------------

void TProjectForm::RepaintPlan() { Chart->Invalidate(); }

void TProjectForm::RepaintSelectedSite() {
  RepaintCurSite();
  RepaintPlan();
  RepaintStrips();
}

void TProjectForm::FocusPlanChart() {
  if (Chart->CanFocus()) Chart->SetFocus();
}

// The plan transform (YSeries0) is taken in the chart's own pixels, the canvas
// the plan symbols are drawn on: no panel lies between the two.
int32_t TProjectForm::ChartPanelHeight() const { return 0; }

TCanvas* TProjectForm::StripCanvas() { return PB->Canvas(); }
int32_t TProjectForm::StripWidth() const { return PB->Width(); }
int32_t TProjectForm::StripHeight() const { return PB->Height(); }
int32_t TProjectForm::ProfileScrollPosition() const { return ProfileScrollBox->HorzScrollPosition(); }
int32_t TProjectForm::ProfileScrollWidth() const { return ProfileScrollBox->Width(); }
void TProjectForm::RepaintStrips() { PB->Invalidate(); }
void TProjectForm::SetProfileScrollRange(int32_t range) {
  // The strips' paint box is as wide as the range and draws through a picture
  // of its size. Strips laid out for a profile too large to show (which its
  // strip tells: a GPS track thousands of kilometres long) would make it a
  // picture of gigabytes: the range ends at four of the longest strip the
  // plan draws.
  constexpr int64_t kWidestStrips = 4 * kMaxStripPixels;
  ProfileScrollBox->SetHorzScrollRange(static_cast<int32_t>(std::min<int64_t>(range, kWidestStrips)));
}

TColor TProjectForm::MarkColor() const {
  if (cbMarkColor->ItemIndex() < 0) return 255;
  return marker_colours::MarkColorOfText(cbMarkColor->Items().value(cbMarkColor->ItemIndex()), 255);
}

int32_t TProjectForm::MarkGroup() const { return std::max(0, cbGRP->ItemIndex()); }

// ---- the maker -----------------------------------------------------------------------------------------

IProjectWindowCommands* TProjectFormFactory::CreateProjectWindow(TForm* owner, TPlanningContext& context) {
  return TComponent::Create<TProjectForm>(owner, context);
}

void RegisterProjectForms(TPlanningContext& context) {
  // Stateless: one serves every context.
  static TProjectFormFactory factory;
  context.SetProjectWindowFactory(&factory);
  // The DXF options and the two coordinate dialogs are made once, with the
  // start-up's other dialogs.
  RegisterStartupForm(TStartupForm::DxfOptions, [&context] { CreatePropertyExportDXFForm(Application, context); });
  RegisterStartupForm(TStartupForm::BaseLineCoordinates, [&context] { CreateGPS2CoordForm(Application, context); });
  RegisterStartupForm(TStartupForm::GpsCoordinates, [&context] { CreatePropertyGPSForm(Application, context); });
  RegisterProjectAndBaseLinePanels();
  RegisterScanPanels();
  RegisterMarkerPanels();
  RegisterProfilePanels();
}
