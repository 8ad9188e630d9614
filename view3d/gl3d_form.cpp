// The 3D window's controls and texts, its creation and one-time set-up, and
// its side of the binding by a project window (I3DViewWindow), which waits
// while the scene is being built.

#include "view3d/gl3d_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "platform/ui/up_down.h"
#include "profiledata/digit_edit.h"
#include "scene3d/space_text.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "project/main_form.h"
#include "project/main_form_pictures.h"
#include "platform/ui/button_pictures.h"
#include "view3d/axis_obj.h"
#include "view3d/depth_slices.h"
#include "view3d/gl3d_pictures.h"
#include "view3d/calc_thread.h"
#include "view3d/interpol_volume.h"
#include "view3d/palette_library.h"
#include "view3d/profile_3d.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"
#include "view3d/view3d_texts.h"

#include <thread>

namespace {

constexpr int kLeftPanelWidth = 250;
// Runs the calls that waited for the end of a build, once the showing that
// built has returned.
constexpr UINT WM_RUNDEFERRED3D = WM_USER + 430;
constexpr int kBoxWidth = 236;

template <typename T>
T* Make(TComponent* owner, TWinControl* parent, int left, int top, int width, int height) {
  auto* control = new T(owner);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

TDigitEdit* MakeEdit(TComponent* owner, TWinControl* parent, int top, long double minimum, long double maximum,
                     long double step) {
  auto* edit = Make<TDigitEdit>(owner, parent, 140, top, 80, 21);
  edit->SetAvailableDecimal(true);
  edit->SetMinVal(minimum);
  edit->SetMaxVal(maximum);
  edit->SetStep(step);
  return edit;
}

TToolButton* MakeToolButton(TComponent* owner, TToolBar* bar, TToolButtonStyle style = tbsButton) {
  auto* button = new TToolButton(owner);
  button->SetStyle(style);
  button->SetParent(bar);
  return button;
}

// A row of a range group: the axis letter, the selector and the two values.
TRangeSelector* MakeSelectorRow(TComponent* owner, TGroupBox* box, int top, const QString& letter, TLabel*& first,
                                TLabel*& second) {
  auto* name = Make<TLabel>(owner, box, 8, top + 8, 12, 15);
  name->SetCaption(letter);
  auto* selector = Make<TRangeSelector>(owner, box, 22, top, 150, 32);
  first = Make<TLabel>(owner, box, 178, top, 54, 15);
  second = Make<TLabel>(owner, box, 178, top + 16, 54, 15);
  return selector;
}

}  // namespace

Tgl3DForm::Tgl3DForm(TComponent* AOwner, TPlanningContext& context) : TForm(AOwner), context_(context) {
  SetBounds(0, 0, 1000, 700);
  SetPosition(poMainFormCenter);
  ProcessorCountQuery = [] { return std::thread::hardware_concurrency(); };
  CreateControls();
  CreateVolumeControls();
  ConnectCrossSections();
  CreateInterpolationControls();
  CreateFixedScene();
  CreateCameraControls();
  CreateBoxControls();
  NameControls();
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
  OnResize = [this](TObject* Sender) { FormResize(Sender); };
  SetMessageHandler(WM_RUNDEFERRED3D, [this](TMessage&) { RunDeferred(); });
  ReloadTexts();
}

Tgl3DForm::~Tgl3DForm() = default;

void Tgl3DForm::BeforeDestruction() {
  StopInterpolationWorkers();
  WatchProject(nullptr);
  // Nobody may reach the window once it goes.
  UnregisterView3dWindow(context_, this);
  TForm::BeforeDestruction();
}

// ---- controls ---------------------------------------------------------------------------------

void Tgl3DForm::CreateControls() {
  CreateToolBar();

  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetParent(this);
  StatusBar1->SetAlign(alBottom);
  for (int i = 0; i < 3; ++i) StatusBar1->AddPanel(160, psText);
  // What the last run did.
  StatusBar1->AddPanel(420, psText);

  LeftPanel = new TPanel(this);
  LeftPanel->SetParent(this);
  LeftPanel->SetCaption(QString());
  LeftPanel->SetWidth(kLeftPanelWidth);
  LeftPanel->SetAlign(alLeft);
  // The focus goes here while a question is asked over a dragged control.
  Panel8 = new TPanel(this);
  Panel8->SetParent(LeftPanel);
  Panel8->SetCaption(QString());
  Panel8->SetAlign(alClient);
  PageControl1 = new TPageControl(this);
  PageControl1->SetParent(Panel8);
  PageControl1->SetAlign(alClient);
  InterpolationsTabSheet = new TTabSheet(this);
  InterpolationsTabSheet->SetPageControl(PageControl1);
  VizualizationTabSheet = new TTabSheet(this);
  VizualizationTabSheet->SetPageControl(PageControl1);
  PalTabSheet = new TTabSheet(this);
  PalTabSheet->SetPageControl(PageControl1);
  CreateViewPage();
  CreateToolsPage();
  CreatePalettesPage();

  GLStageViewer1 = new TGLStageViewer(this);
  GLStageViewer1->SetParent(this);
  GLStageViewer1->SetAlign(alClient);
  GLStageViewer1->Buffer()->SetBackgroundColor(clGray);
  GLStageViewer1->Buffer()->SetDepthTest(false);

  PanelMarkerCoord = Make<TPanel>(this, GLStageViewer1, 4, 4, 200, 72);
  PanelMarkerCoord->SetCaption(QString());
  PanelMarkerCoord->SetVisible(false);
  LabelNameMarker = Make<TLabel>(this, PanelMarkerCoord, 6, 4, 190, 15);
  lbX1marker = Make<TLabel>(this, PanelMarkerCoord, 6, 20, 190, 15);
  lbY1marker = Make<TLabel>(this, PanelMarkerCoord, 6, 36, 190, 15);
  lbZ1marker = Make<TLabel>(this, PanelMarkerCoord, 6, 52, 190, 15);
}

void Tgl3DForm::CreateToolBar() {
  ToolBar1 = new TToolBar(this);
  ToolBar1->SetParent(this);
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetHeight(30);
  OpenToolButton = MakeToolButton(this, ToolBar1);
  SaveToolButton = MakeToolButton(this, ToolBar1);
  Delete3DToolButton = MakeToolButton(this, ToolBar1);
  ReportToolButton = MakeToolButton(this, ToolBar1);
  LayerCutInterpolToolButton = MakeToolButton(this, ToolBar1);
  MakeToolButton(this, ToolBar1, tbsSeparator);
  ToolButton4 = MakeToolButton(this, ToolBar1, tbsCheck);
  ToolButton4->SetGrouped(true);
  ToolButton5 = MakeToolButton(this, ToolBar1, tbsCheck);
  ToolButton5->SetGrouped(true);
  ToolButton4->SetDown(true);
  MakeToolButton(this, ToolBar1, tbsSeparator);
  XStartToolButton = MakeToolButton(this, ToolBar1);
  XEndToolButton = MakeToolButton(this, ToolBar1);
  YStartToolButton = MakeToolButton(this, ToolBar1);
  YEndToolButton = MakeToolButton(this, ToolBar1);
  ZStartToolButton = MakeToolButton(this, ToolBar1);
  ZEndToolButton = MakeToolButton(this, ToolBar1);
  XYZViewToolButton = MakeToolButton(this, ToolBar1);
  SetMainCommandPicture(*OpenToolButton, TMainCommand::OpenProject);
  SetMainCommandPicture(*SaveToolButton, TMainCommand::SaveProject);
  SetMainCommandPicture(*Delete3DToolButton, TMainCommand::CloseProject);
  SetButtonPicture(*ReportToolButton, pbCreatePicture);
  const std::array<std::pair<TToolButton*, T3DButtonPicture>, 10> own{
      {{LayerCutInterpolToolButton, p3DepthSlices}, {ToolButton4, p3Rotate}, {ToolButton5, p3Move},
       {XStartToolButton, p3ViewXStart}, {XEndToolButton, p3ViewXEnd}, {YStartToolButton, p3ViewYStart},
       {YEndToolButton, p3ViewYEnd}, {ZStartToolButton, p3ViewZStart}, {ZEndToolButton, p3ViewZEnd},
       {XYZViewToolButton, p3Isometric}}};
  for (const auto& [button, picture] : own) Set3DButtonPicture(*button, picture);
  ReportToolButton->OnClick = [this](TObject*) { RenderViewToReport(1); };
  Delete3DToolButton->OnClick = [this](TObject*) { Delete3DModel(); };
  LayerCutInterpolToolButton->OnClick = [this](TObject* Sender) { LayerCutInterpolToolButtonClick(Sender); };

  TrackBarScale = new TTrackBar(this);
  TrackBarScale->SetParent(ToolBar1);
  TrackBarScale->SetBounds(380, 2, 160, 26);
  TrackBarScale->SetRange(1, 5000);
  TrackBarScale->SetPosition(200);
}

void Tgl3DForm::CreateViewPage() {
  TTabSheet* page = InterpolationsTabSheet;
  GrBoxInterpolArea = Make<TGroupBox>(this, page, 4, 4, kBoxWidth, 130);
  TBYZPosition = MakeSelectorRow(this, GrBoxInterpolArea, 18, QStringLiteral("X"), lbx1i, lbx2i);
  TBXYPosition = MakeSelectorRow(this, GrBoxInterpolArea, 54, QStringLiteral("Y"), lby1i, lby2i);
  TBXZPosition = MakeSelectorRow(this, GrBoxInterpolArea, 90, QStringLiteral("Z"), lbz1i, lbz2i);

  GrBoxInterpolation = Make<TGroupBox>(this, page, 4, 140, kBoxWidth, 250);
  const auto label = [&](int top, const TResourceString& text) {
    auto* l = Make<TLabel>(this, GrBoxInterpolation, 8, top + 3, 128, 15);
    l->SetTag(reinterpret_cast<intptr_t>(&text));
    return l;
  };
  // The steps in the user's axis names, as the rows and the status line give
  // them: dStepZ runs along X (scene x), dStepX along Y (scene z), dStepY in
  // depth (Z); the size line below counts in the same order.
  label(20, S3DStepX);
  dStepZEdit = MakeEdit(this, GrBoxInterpolation, 20, 0.01L, 1.0L, 0.01L);
  label(46, S3DStepY);
  dStepXEdit = MakeEdit(this, GrBoxInterpolation, 46, 0.01L, 1.0L, 0.01L);
  label(72, S3DStepZ);
  dStepYEdit = MakeEdit(this, GrBoxInterpolation, 72, 0.001L, 1.0L, 0.01L);
  CountXYZLabel = Make<TLabel>(this, GrBoxInterpolation, 8, 100, 220, 15);
  label(122, S3DRadius);
  REdit = MakeEdit(this, GrBoxInterpolation, 122, 0.01L, 5.0L, 0.01L);
  label(148, S3DVerticalRadius);
  RvDigitEdit = MakeEdit(this, GrBoxInterpolation, 148, 0.01L, 1.0L, 0.01L);
  ch3DMigration = Make<TCheckBox>(this, GrBoxInterpolation, 8, 178, 220, 21);
  btnRunInterpol = Make<TButton>(this, GrBoxInterpolation, 8, 210, 220, 28);

  Panel3 = Make<TPanel>(this, page, 4, 396, kBoxWidth, 56);
  Panel3->SetCaption(QString());
  Panel3->SetVisible(false);
  ProgressBar = Make<TProgressBar>(this, Panel3, 4, 4, kBoxWidth - 8, 16);
  ProgressBar->SetVisible(false);
  lbPercent = Make<TLabel>(this, Panel3, 4, 28, 100, 15);
  AbortCalculateBtn = Make<TButton>(this, Panel3, 110, 24, 120, 26);
  AbortCalculateBtn->SetVisible(false);
  AbortCalculateBtn->OnClick = [this](TObject*) { AbortCalculateBtnClick(); };
}

void Tgl3DForm::CreateToolsPage() {
  TTabSheet* page = VizualizationTabSheet;
  GrBoxBoundaries = Make<TGroupBox>(this, page, 4, 4, kBoxWidth, 130);
  TBYZViewPosition = MakeSelectorRow(this, GrBoxBoundaries, 18, QStringLiteral("X"), lbX1, lbX2);
  TBXYViewPosition = MakeSelectorRow(this, GrBoxBoundaries, 54, QStringLiteral("Y"), lbY1, lbY2);
  TBXZViewPosition = MakeSelectorRow(this, GrBoxBoundaries, 90, QStringLiteral("Z"), lbZ1, lbZ2);

  GrBoxCrossSections = Make<TGroupBox>(this, page, 4, 140, kBoxWidth, 136);
  ch3plane = Make<TCheckBox>(this, GrBoxCrossSections, 8, 18, 200, 21);
  const std::array<std::pair<TTrackBar**, TCheckBox**>, 3> rows{{{&TBYZ3ViewPosition, &chYZ3visible},
                                                                  {&TBXY3ViewPosition, &chXY3visible},
                                                                  {&TBXZ3ViewPosition, &chXZ3visible}}};
  int top = 44;
  for (const auto& [bar, check] : rows) {
    *bar = Make<TTrackBar>(this, GrBoxCrossSections, 8, top, 170, 26);
    *check = Make<TCheckBox>(this, GrBoxCrossSections, 184, top + 2, 44, 21);
    top += 30;
  }
  chYZ3visible->SetCaption(QStringLiteral("X"));
  chXY3visible->SetCaption(QStringLiteral("Y"));
  chXZ3visible->SetCaption(QStringLiteral("Z"));

  clbShow = Make<TCheckListBox>(this, page, 4, 282, kBoxWidth, 96);
  for (int i = 0; i < ShowItemCount; ++i) clbShow->AddItem(QString());
  PopupMenu1 = new TPopupMenu(this);
  const std::array<std::pair<const TResourceString*, TShortCut>, 3> reminders{
      {{&S3DMoveAxis, ShortCut('A', TShiftState{ssCtrl})},
       {&S3DMoveBoundaries, ShortCut('V', TShiftState{ssCtrl})},
       {&S3DMoveCamera, ShortCut('C', TShiftState{ssShift})}}};
  for (const auto& [text, key] : reminders) {
    auto* item = new TMenuItem(this);
    item->SetTag(reinterpret_cast<intptr_t>(text));
    item->SetShortCut(key);
    PopupMenu1->Items()->Add(item);
  }
  for (int i = 0; i < FaceCount; ++i) {
    ShowGridItems[static_cast<size_t>(i)] = new TMenuItem(this);
    ShowGridItems[static_cast<size_t>(i)]->SetAutoCheck(true);
    PopupMenu1->Items()->Add(ShowGridItems[static_cast<size_t>(i)]);
  }

  // The face list is set by the cross-section check boxes, never by hand.
  GrBoxXYZGrid = Make<TGroupBox>(this, page, 4, 282, kBoxWidth, 120);
  GrBoxXYZGrid->SetVisible(false);
  clbXYZ = Make<TCheckListBox>(this, GrBoxXYZGrid, 4, 16, kBoxWidth - 8, 100);
  for (const char* item : {"#X1", "#X2", "#Y1", "#Y2", "#Z1", "#Z2", "X1", "X2", "Y1", "Y2", "Z1", "Z2"})
    clbXYZ->AddItem(QString::fromLatin1(item));

  LabelSizeMarkers = Make<TLabel>(this, page, 4, 384, kBoxWidth, 15);
  TrackBarSizeMarkers = Make<TTrackBar>(this, page, 4, 400, kBoxWidth, 26);
  TrackBarSizeMarkers->SetRange(0, 500);
  TrackBarSizeMarkers->SetPosition(30);
  LabelSizePolyLines = Make<TLabel>(this, page, 4, 430, kBoxWidth, 15);
  TrackBarSizePolyLines = Make<TTrackBar>(this, page, 4, 446, kBoxWidth, 26);
  TrackBarSizePolyLines->SetRange(0, 5);
  TrackBarSizePolyLines->SetPosition(5);

  btnCutXYZGrid = Make<TSpeedButton>(this, page, 4, 476, 120, 25);
  btnCutXYZGrid->SetGroupIndex(1);
  btnCutXYZGrid->SetAllowAllUp(true);
  btnCutXYZGrid->SetVisible(false);
}

void Tgl3DForm::CreatePalettesPage() {
  PalPanel = new TPanel(this);
  PalPanel->SetParent(PalTabSheet);
  PalPanel->SetCaption(QString());
  PalPanel->SetHeight(332);
  PalPanel->SetAlign(alTop);
  SavePaletteButton = Make<TButton>(this, PalPanel, 70, 302, 110, 25);
  ColorPanel = Make<TPanel>(this, PalTabSheet, 4, 338, 100, 24);
}

// Every control takes its member's name, so that a tool driving the window
// (a test, an automation script) finds it by that name on the form.
void Tgl3DForm::NameControls() {
  const std::initializer_list<std::pair<TComponent*, const char*>> controls{
      {iXStartUpDown, "iXStartUpDown"}, {iXEndUpDown, "iXEndUpDown"}, {iZStartUpDown, "iZStartUpDown"},
      {iZEndUpDown, "iZEndUpDown"}, {iYStartUpDown, "iYStartUpDown"}, {iYEndUpDown, "iYEndUpDown"},
      {iXStartViewUpDown, "iXStartViewUpDown"}, {iXEndViewUpDown, "iXEndViewUpDown"},
      {iZStartViewUpDown, "iZStartViewUpDown"}, {iZEndViewUpDown, "iZEndViewUpDown"},
      {iYStartViewUpDown, "iYStartViewUpDown"}, {iYEndViewUpDown, "iYEndViewUpDown"},
      {iXStart3ViewUpDown, "iXStart3ViewUpDown"}, {iZStart3ViewUpDown, "iZStart3ViewUpDown"},
      {iYStart3ViewUpDown, "iYStart3ViewUpDown"}, {ToolBar1, "ToolBar1"}, {OpenToolButton, "OpenToolButton"},
      {SaveToolButton, "SaveToolButton"}, {Delete3DToolButton, "Delete3DToolButton"},
      {ReportToolButton, "ReportToolButton"}, {LayerCutInterpolToolButton, "LayerCutInterpolToolButton"},
      {ToolButton4, "ToolButton4"}, {ToolButton5, "ToolButton5"}, {XStartToolButton, "XStartToolButton"},
      {XEndToolButton, "XEndToolButton"}, {YStartToolButton, "YStartToolButton"}, {YEndToolButton, "YEndToolButton"},
      {ZStartToolButton, "ZStartToolButton"}, {ZEndToolButton, "ZEndToolButton"},
      {XYZViewToolButton, "XYZViewToolButton"}, {TrackBarScale, "TrackBarScale"}, {GLStageViewer1, "GLStageViewer1"},
      {LeftPanel, "LeftPanel"}, {Panel8, "Panel8"}, {PageControl1, "PageControl1"},
      {InterpolationsTabSheet, "InterpolationsTabSheet"}, {VizualizationTabSheet, "VizualizationTabSheet"},
      {PalTabSheet, "PalTabSheet"}, {GrBoxInterpolArea, "GrBoxInterpolArea"}, {TBYZPosition, "TBYZPosition"},
      {TBXYPosition, "TBXYPosition"}, {TBXZPosition, "TBXZPosition"}, {lbx1i, "lbx1i"}, {lbx2i, "lbx2i"},
      {lby1i, "lby1i"}, {lby2i, "lby2i"}, {lbz1i, "lbz1i"}, {lbz2i, "lbz2i"},
      {GrBoxInterpolation, "GrBoxInterpolation"}, {dStepXEdit, "dStepXEdit"}, {dStepYEdit, "dStepYEdit"},
      {dStepZEdit, "dStepZEdit"}, {CountXYZLabel, "CountXYZLabel"}, {REdit, "REdit"}, {RvDigitEdit, "RvDigitEdit"},
      {ch3DMigration, "ch3DMigration"}, {btnRunInterpol, "btnRunInterpol"}, {Panel3, "Panel3"},
      {ProgressBar, "ProgressBar"}, {lbPercent, "lbPercent"}, {AbortCalculateBtn, "AbortCalculateBtn"},
      {GrBoxBoundaries, "GrBoxBoundaries"}, {TBYZViewPosition, "TBYZViewPosition"},
      {TBXYViewPosition, "TBXYViewPosition"}, {TBXZViewPosition, "TBXZViewPosition"}, {lbX1, "lbX1"}, {lbX2, "lbX2"},
      {lbY1, "lbY1"}, {lbY2, "lbY2"}, {lbZ1, "lbZ1"}, {lbZ2, "lbZ2"}, {GrBoxCrossSections, "GrBoxCrossSections"},
      {ch3plane, "ch3plane"}, {TBYZ3ViewPosition, "TBYZ3ViewPosition"}, {TBXY3ViewPosition, "TBXY3ViewPosition"},
      {TBXZ3ViewPosition, "TBXZ3ViewPosition"}, {chYZ3visible, "chYZ3visible"}, {chXY3visible, "chXY3visible"},
      {chXZ3visible, "chXZ3visible"}, {clbShow, "clbShow"}, {GrBoxXYZGrid, "GrBoxXYZGrid"}, {clbXYZ, "clbXYZ"},
      {PopupMenu1, "PopupMenu1"}, {LabelSizeMarkers, "LabelSizeMarkers"},
      {TrackBarSizeMarkers, "TrackBarSizeMarkers"}, {LabelSizePolyLines, "LabelSizePolyLines"},
      {TrackBarSizePolyLines, "TrackBarSizePolyLines"}, {Open3dModelDialog, "Open3dModelDialog"},
      {Save3dModelDialog, "Save3dModelDialog"}, {btnCutXYZGrid, "btnCutXYZGrid"}, {PalPanel, "PalPanel"},
      {SavePaletteButton, "SavePaletteButton"}, {ColorPanel, "ColorPanel"}, {PanelMarkerCoord, "PanelMarkerCoord"},
      {LabelNameMarker, "LabelNameMarker"}, {lbX1marker, "lbX1marker"}, {lbY1marker, "lbY1marker"},
      {lbZ1marker, "lbZ1marker"}, {StatusBar1, "StatusBar1"},
  };
  for (const auto& [control, name] : controls) control->SetName(QString::fromLatin1(name));
  for (int i = 0; i < FaceCount; ++i)
    ShowGridItems[static_cast<size_t>(i)]->SetName(QStringLiteral("ShowGridItems%1").arg(i));
}

// ---- texts ------------------------------------------------------------------------------------

void Tgl3DForm::ReloadTexts() {
  if (Caption().isEmpty()) TForm::SetCaption(LoadResString(S3DFormCaption));
  const std::array<std::pair<TToolButton*, const TResourceString*>, 14> hints{
      {{OpenToolButton, &S3DOpenView},
       {SaveToolButton, &S3DSaveView},
       {Delete3DToolButton, &S3DDeleteView},
       {ReportToolButton, &S3DCreateReport},
       {LayerCutInterpolToolButton, &S3DSaveDepthSlices},
       {ToolButton4, &S3DRotate},
       {ToolButton5, &S3DMove},
       {XStartToolButton, &S3DViewFromXStart},
       {XEndToolButton, &S3DViewFromXEnd},
       {YStartToolButton, &S3DViewFromYStart},
       {YEndToolButton, &S3DViewFromYEnd},
       {ZStartToolButton, &S3DViewFromZStart},
       {ZEndToolButton, &S3DViewFromZEnd},
       {XYZViewToolButton, &S3DIsometricView}}};
  // The bar shows pictures; the hints say in words what they do.
  for (const auto& [button, text] : hints) button->SetHint(LoadResString(*text));
  TrackBarScale->SetHint(LoadResString(S3DViewZoom));

  const std::array<std::pair<TTabSheet*, const TResourceString*>, 3> pages{
      {{InterpolationsTabSheet, &S3DPageView}, {VizualizationTabSheet, &S3DPageTools}, {PalTabSheet, &S3DPagePalettes}}};
  for (const auto& [page, text] : pages) {
    page->SetCaption(LoadResString(*text));
    page->SetHintText(LoadResString(*text));
  }
  GrBoxInterpolArea->SetCaption(LoadResString(S3DInterpolationArea));
  GrBoxInterpolation->SetCaption(LoadResString(S3DInterpolation));
  for (int i = 0; i < GrBoxInterpolation->ControlCount(); ++i)
    if (auto* l = dynamic_cast<TLabel*>(GrBoxInterpolation->Controls(i)); l && l->Tag() != 0)
      l->SetCaption(LoadResString(*reinterpret_cast<const TResourceString*>(l->Tag())));
  ch3DMigration->SetCaption(LoadResString(S3DMigration));
  btnRunInterpol->SetCaption(LoadResString(S3DStartInterpolation));
  AbortCalculateBtn->SetCaption(LoadResString(S3DAbortCalculation));
  GrBoxBoundaries->SetCaption(LoadResString(S3DBoundaries));
  GrBoxCrossSections->SetCaption(LoadResString(S3DCrossSections));
  ch3plane->SetCaption(LoadResString(S3DThreePlane));

  const std::array<const TResourceString*, ShowItemCount> shown{&S3DShowProfiles, &S3DShowInterpolation,
                                                                &S3DShowXYZGrid, &S3DShowAxis, &S3DShowPlane};
  QStringList items;
  for (const TResourceString* text : shown) items << LoadResString(*text);
  // The texts change, the checks stay.
  std::array<bool, ShowItemCount> checked{};
  for (int i = 0; i < ShowItemCount; ++i) checked[static_cast<size_t>(i)] = clbShow->Checked(i);
  clbShow->SetItems(items);
  for (int i = 0; i < ShowItemCount; ++i) clbShow->SetChecked(i, checked[static_cast<size_t>(i)]);
  for (int i = 0; i < 3; ++i) {
    TMenuItem* item = PopupMenu1->Items()->Items(i);
    item->SetCaption(LoadResString(*reinterpret_cast<const TResourceString*>(item->Tag())));
  }
  for (int i = 0; i < FaceCount; ++i)
    ShowGridItems[static_cast<size_t>(i)]->SetCaption(LoadResString(S3DShowGrid) + clbXYZ->Items().at(i));
  LabelSizeMarkers->SetCaption(LoadResString(S3DSizeOfMarkers));
  LabelSizePolyLines->SetCaption(LoadResString(S3DSizeOfPolyLines));
  btnCutXYZGrid->SetCaption(LoadResString(S3DCutToBoundaries));
  btnCutXYZGrid->SetHint(LoadResString(S3DCutToXYZGrid));
  SavePaletteButton->SetCaption(LoadResString(S3DSavePalette));
  SavePaletteButton->SetHint(LoadResString(S3DSavePaletteHint));
  ColorPanel->SetCaption(LoadResString(S3DBackground));
  const QString distance = LoadResString(S3DDistanceM), depth = LoadResString(S3DDepthM);
  StatusBar1->SetPanelText(0, QStringLiteral("X ") + distance);
  StatusBar1->SetPanelText(1, QStringLiteral("Y ") + distance);
  StatusBar1->SetPanelText(2, QStringLiteral("Z ") + depth);
}

// ---- creation and set-up ----------------------------------------------------------------------

void Tgl3DForm::FormCreate(TObject*) {
  iFnInterpol = 3;
  CountSumPixelLayer = 1;
  CountNearPnt = 50;
  MethodRG = 1;
  RGSmooth = 0;
  d_XSmooth = 3;
  d_YSmooth = 3;
  d_ZSmooth = 0;
  StartCreate();
}

void Tgl3DForm::StartCreate() {
  RotateView = true;
  FastInterpolation = true;
  ModeInterpolation = miTurboInterpolation;
  GLStageViewer1->Buffer()->SetDepthTest(true);
  Name3dModelStart.clear();
  CreateGrayLogPalette();
  isClipping = false;
  Xmin = Ymin = Zmin = -2;
  Xmax = Ymax = Zmax = 2;
  dStepXEdit->SetValueReal(0.2L);
  dStepYEdit->SetValueReal(0.01L);
  dStepZEdit->SetValueReal(0.2L);
  dStepX = 1;
  dStepXa = 1;
  Rfn = 0.4f;
  Rvfn = 0.04f;
  RvDigitEdit->SetValueReal(0.04L);
  for (auto* pictures : {&FaceBitmaps, &FaceBitmapCopies, &FaceBitmapsMirrored})
    for (auto& picture : *pictures) picture.reset();
  FnArray.assign(FnArraySize, 0.0f);
  ResetShowList();
  CurrentPal = 0;
  for (TGLSpaceText* text : {TxtX, TxtY, TxtZ}) text->Font()->SetCharset(Font()->Charset());
  ch3DMigration->SetChecked(false);
  InitPaletteTab();
}

void Tgl3DForm::ResetShowList() {
  for (int i = 0; i < ShowItemCount; ++i) clbShow->SetChecked(i, true);
  clbShow->SetChecked(siInterpolation, false);
  clbShow->SetChecked(siXYZGrid, false);
}

// ---- the binding (I3DViewWindow) ----------------------------------------------------------------

bool Tgl3DForm::DeferWhileBuilding(std::function<void()> call, bool binding) {
  if (!building_) return false;
  deferred_.push_back({deferredOwner_ ? deferredOwner_ : Owner_UnitForm_, binding, std::move(call)});
  return true;
}

void Tgl3DForm::EndBuild() {
  building_ = false;
  if (!deferred_.empty()) PostMessage(Handle(), WM_RUNDEFERRED3D, 0, 0);
}

void Tgl3DForm::RunDeferred() {
  auto calls = std::move(deferred_);
  deferred_.clear();
  deferredOwner_ = nullptr;
  for (auto& entry : calls) entry.Call();
}

void Tgl3DForm::Watch(IChildWindowOwner* owner) {
  if (auto* component = dynamic_cast<TComponent*>(owner)) FreeNotification(component);
}

void Tgl3DForm::DropOwner(IChildWindowOwner* owner) {
  if (!owner) return;
  // The workers read the owner's profile pictures.
  if (owner == Owner_UnitForm_) StopInterpolationWorkers();
  std::erase_if(deferred_, [owner](const TDeferredCall& entry) { return entry.Binding && entry.Owner == owner; });
  if (deferredOwner_ == owner) deferredOwner_ = nullptr;
  if (Owner_UnitForm_ == owner) {
    Owner_UnitForm_ = nullptr;
    VandrelProject = nullptr;
    WatchProject(nullptr);
  }
}

void Tgl3DForm::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) DropOwner(dynamic_cast<IChildWindowOwner*>(AComponent));
  TForm::Notification(AComponent, Operation);
}

void Tgl3DForm::SetOwner_UnitForm(IChildWindowOwner* owner) {
  if (!owner) {
    DropOwner(Owner_UnitForm_);
    return;
  }
  Watch(owner);
  if (building_) {
    if (owner == Owner_UnitForm_ && !deferredOwner_) return;
    deferredOwner_ = owner;
    DeferWhileBuilding([this, owner] { SetOwner_UnitForm(owner); });
    return;
  }
  Owner_UnitForm_ = owner;
}

void Tgl3DForm::SetProject(TVandrelProject* project) {
  if (!project) {
    VandrelProject = nullptr;
    WatchProject(nullptr);
    return;
  }
  if (DeferWhileBuilding([this, project] { SetProject(project); })) return;
  VandrelProject = project;
  WatchProject(project);
}

void Tgl3DForm::SetPlanPicture(const TBitmap& picture) {
  auto copy = std::make_shared<TBitmap>();
  copy->Assign(picture);
  if (DeferWhileBuilding([this, copy] { SetPlanPicture(*copy); })) return;
  BMchart = std::make_unique<TBitmap>();
  BMchart->Assign(picture);
}

void Tgl3DForm::SetFrame(const T3DFrame& f) {
  if (DeferWhileBuilding([this, f] { SetFrame(f); })) return;
  Xmin = f.Xmin, Xmax = f.Xmax, Xstep = f.Xstep;
  Ymin = f.Ymin, Ymax = f.Ymax, Ystep = f.Ystep;
  Zmin = f.Zmin, Zmax = f.Zmax, Zstep = f.Zstep;
  XminAxis = f.XminAxis, XmaxAxis = f.XmaxAxis, ZminAxis = f.ZminAxis, ZmaxAxis = f.ZmaxAxis;
  X0 = f.X0, Y0 = f.Y0, Z0 = f.Z0;
  dXeye = f.dXeye, dYeye = f.dYeye, dZeye = f.dZeye;
  centerx = f.centerx, centery = f.centery, centerz = f.centerz;
}

void Tgl3DForm::SetStartModel(const QString& fileName) {
  if (DeferWhileBuilding([this, fileName] { SetStartModel(fileName); })) return;
  Name3dModelStart = fileName;
}

void Tgl3DForm::SetCaption(const QString& caption) {
  if (DeferWhileBuilding([this, caption] { SetCaption(caption); })) return;
  TForm::SetCaption(caption);
}

void Tgl3DForm::Maximize() {
  if (DeferWhileBuilding([this] { Maximize(); })) return;
  SetWindowState(wsMaximized);
}

void Tgl3DForm::Show() {
  if (DeferWhileBuilding([this] { Show(); })) return;
  // Shown again while bound it is only brought forward: the scene stays.
  TForm::Show();
}

void Tgl3DForm::Close() {
  // A run stops first; the close waits for its end.
  if (interpolRunning_) isBreakInterpol = true;
  if (DeferWhileBuilding([this] { Close(); }, false)) return;
  TForm::Close();
}

// ---- I3DWindowKeys ------------------------------------------------------------------------------

bool Tgl3DForm::GridsShown() const { return clbShow->Checked(siXYZGrid); }

bool Tgl3DForm::AbortCalculationVisible() const { return AbortCalculateBtn->Visible(); }

void Tgl3DForm::AbortCalculateBtnClick() { isBreakInterpol = true; }
