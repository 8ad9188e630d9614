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

// Builds the window in two stages: the constructor creates, names and captions the controls, then
// StartCreate, reached through OnCreate, gives them and the run settings their starting values.
// Texts are kept apart from creation, so that ReloadTexts can fill them again without rebuilding a
// control. The binding calls act at once when the window is idle; while building_ is set they go
// into deferred_ as closures, in the order they came. EndBuild clears the flag and posts a
// message, and RunDeferred then plays the queue back. Each queued call carries its owner, so that
// a project window that goes away or is refused takes its waiting calls with it.
constexpr int kLeftPanelWidth = 250;
// Runs the calls that waited for the end of a build, once the showing that
// built has returned.
constexpr UINT WM_RUNDEFERRED3D = WM_USER + 430;
// The common width of the group boxes on the pages. Placed at left 4 they end at 240, which leaves
// 10 of the left panel's 250 pixels for borders; a change to one of the two widths has to keep
// that room.
constexpr int kBoxWidth = 236;

// The owner frees the control and the parent shows it, so the raw pointer returned is never
// deleted by hand. Bounds are relative to the parent: a control in a group box is placed from the
// box's corner, not the page's.
template <typename T>
T* Make(TComponent* owner, TWinControl* parent, int left, int top, int width, int height) {
  auto* control = new T(owner);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// Left and width are fixed, so that the edits of a group form one column beside their labels. The
// limits are in the order minimum, maximum, step.
TDigitEdit* MakeEdit(TComponent* owner, TWinControl* parent, int top, long double minimum, long double maximum,
                     long double step) {
  auto* edit = Make<TDigitEdit>(owner, parent, 140, top, 80, 21);
  edit->SetAvailableDecimal(true);
  edit->SetMinVal(minimum);
  edit->SetMaxVal(maximum);
  edit->SetStep(step);
  return edit;
}

// Takes no bounds: the place of a button follows from the bar, so the order of the calls is the
// order of the buttons.
TToolButton* MakeToolButton(TComponent* owner, TToolBar* bar, TToolButtonStyle style = tbsButton) {
  auto* button = new TToolButton(owner);
  button->SetStyle(style);
  button->SetParent(bar);
  return button;
}

// A row of a range group: the axis letter, the selector and the two values.
TRangeSelector* MakeSelectorRow(TComponent* owner, TGroupBox* box, int top, const QString& letter, TLabel*& first,
                                TLabel*& second) {
  // The row fills a box of kBoxWidth: the letter takes 8 to 20, the selector 22 to 172 and the
  // values 178 to 232, inside the 236 available. The two value labels are stacked 16 pixels apart,
  // within the 32 pixels of the selector, and go back to the caller through the reference
  // parameters.
  auto* name = Make<TLabel>(owner, box, 8, top + 8, 12, 15);
  name->SetCaption(letter);
  auto* selector = Make<TRangeSelector>(owner, box, 22, top, 150, 32);
  first = Make<TLabel>(owner, box, 178, top, 54, 15);
  second = Make<TLabel>(owner, box, 178, top + 16, 54, 15);
  return selector;
}

}  // namespace

// The order of the steps matters. NameControls and ReloadTexts call through the control pointers,
// so they come after the Create steps, and the event handlers are set only once the controls they
// work on exist.
Tgl3DForm::Tgl3DForm(TComponent* AOwner, TPlanningContext& context) : TForm(AOwner), context_(context) {
  SetBounds(0, 0, 1000, 700);
  SetPosition(poMainFormCenter);
  // Held as a function rather than a number, so the count can be supplied in another way. The
  // standard lets hardware_concurrency return 0 when the count cannot be told, so a caller must
  // not divide by it unchecked.
  run_.ProcessorCountQuery = [] { return std::thread::hardware_concurrency(); };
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
  // The receiving end of the message EndBuild posts. Without this handler the calls queued during
  // a build would stay in deferred_.
  SetMessageHandler(WM_RUNDEFERRED3D, [this](TMessage&) { RunDeferred(); });
  ReloadTexts();
}

Tgl3DForm::~Tgl3DForm() = default;

// The workers stop first, so that none is still running while the window lets go of its project
// and leaves the registration. The base class comes last, when nothing outside should still lead
// here.
void Tgl3DForm::BeforeDestruction() {
  StopInterpolationWorkers();
  WatchProject(nullptr);
  // Nobody may reach the window once it goes.
  UnregisterView3dWindow(context_, this);
  TForm::BeforeDestruction();
}

// ---- controls ---------------------------------------------------------------------------------

void Tgl3DForm::CreateControls() {
  // The aligned controls share out the form: the tool bar takes the top, the status bar the
  // bottom, the left panel its side, and the viewer, aligned alClient, what is left. The viewer
  // therefore needs no bounds of its own and follows a resize.
  CreateToolBar();

  progress_.StatusBar1 = new TStatusBar(this);
  progress_.StatusBar1->SetParent(this);
  progress_.StatusBar1->SetAlign(alBottom);
  // Panels 0 to 2 are for the X, Y and Z texts and panel 3 is for the run. ReloadTexts writes the
  // first three by index, so a panel added in front of them would shift the texts.
  for (int i = 0; i < 3; ++i) progress_.StatusBar1->AddPanel(160, psText);
  // What the last run did.
  progress_.StatusBar1->AddPanel(420, psText);

  pages_.LeftPanel = new TPanel(this);
  pages_.LeftPanel->SetParent(this);
  pages_.LeftPanel->SetCaption(QString());
  pages_.LeftPanel->SetWidth(kLeftPanelWidth);
  pages_.LeftPanel->SetAlign(alLeft);
  // The focus goes here while a question is asked over a dragged control.
  pages_.Panel8 = new TPanel(this);
  pages_.Panel8->SetParent(pages_.LeftPanel);
  pages_.Panel8->SetCaption(QString());
  pages_.Panel8->SetAlign(alClient);
  pages_.PageControl1 = new TPageControl(this);
  pages_.PageControl1->SetParent(pages_.Panel8);
  pages_.PageControl1->SetAlign(alClient);
  pages_.InterpolationsTabSheet = new TTabSheet(this);
  pages_.InterpolationsTabSheet->SetPageControl(pages_.PageControl1);
  pages_.VizualizationTabSheet = new TTabSheet(this);
  pages_.VizualizationTabSheet->SetPageControl(pages_.PageControl1);
  pages_.PalTabSheet = new TTabSheet(this);
  pages_.PalTabSheet->SetPageControl(pages_.PageControl1);
  // The three pages must already exist here, because each of these methods uses its tab sheet as
  // the parent of what it creates.
  CreateViewPage();
  CreateToolsPage();
  CreatePalettesPage();

  scene_.GLStageViewer1 = new TGLStageViewer(this);
  scene_.GLStageViewer1->SetParent(this);
  scene_.GLStageViewer1->SetAlign(alClient);
  scene_.GLStageViewer1->Buffer()->SetBackgroundColor(clGray);
  // Off only until StartCreate, which switches the depth test on when the form is created.
  scene_.GLStageViewer1->Buffer()->SetDepthTest(false);

  // The viewer is its parent, so it floats over the scene's top left corner instead of taking
  // space from it. The four lines start at 4, 20, 36 and 52; the last ends at 67, inside the
  // height of 72.
  marker_.PanelMarkerCoord = Make<TPanel>(this, scene_.GLStageViewer1, 4, 4, 200, 72);
  marker_.PanelMarkerCoord->SetCaption(QString());
  marker_.PanelMarkerCoord->SetVisible(false);
  marker_.LabelNameMarker = Make<TLabel>(this, marker_.PanelMarkerCoord, 6, 4, 190, 15);
  marker_.lbX1marker = Make<TLabel>(this, marker_.PanelMarkerCoord, 6, 20, 190, 15);
  marker_.lbY1marker = Make<TLabel>(this, marker_.PanelMarkerCoord, 6, 36, 190, 15);
  marker_.lbZ1marker = Make<TLabel>(this, marker_.PanelMarkerCoord, 6, 52, 190, 15);
}

// Buttons are created from left to right, with separators around the pair of mouse modes. Pictures
// are set here, while the hints come from ReloadTexts, so a new button needs an entry in both
// places and one in NameControls.
void Tgl3DForm::CreateToolBar() {
  toolBar_.ToolBar1 = new TToolBar(this);
  toolBar_.ToolBar1->SetParent(this);
  toolBar_.ToolBar1->SetAlign(alTop);
  toolBar_.ToolBar1->SetHeight(30);
  toolBar_.OpenToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  toolBar_.SaveToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  toolBar_.Delete3DToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  toolBar_.ReportToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  toolBar_.LayerCutInterpolToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  MakeToolButton(this, toolBar_.ToolBar1, tbsSeparator);
  toolBar_.ToolButton4 = MakeToolButton(this, toolBar_.ToolBar1, tbsCheck);
  // Grouped check buttons exclude each other, so pressing one of this pair releases the other. The
  // separators on both sides mark where the group ends.
  toolBar_.ToolButton4->SetGrouped(true);
  toolBar_.ToolButton5 = MakeToolButton(this, toolBar_.ToolBar1, tbsCheck);
  toolBar_.ToolButton5->SetGrouped(true);
  // The rotate button starts pressed, to agree with camera_.RotateView, which StartCreate sets to
  // true. If one of the two starting values changes, the other has to follow.
  toolBar_.ToolButton4->SetDown(true);
  MakeToolButton(this, toolBar_.ToolBar1, tbsSeparator);
  toolBar_.XStartToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  toolBar_.XEndToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  toolBar_.YStartToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  toolBar_.YEndToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  toolBar_.ZStartToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  toolBar_.ZEndToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  toolBar_.XYZViewToolButton = MakeToolButton(this, toolBar_.ToolBar1);
  SetMainCommandPicture(*toolBar_.OpenToolButton, TMainCommand::OpenProject);
  SetMainCommandPicture(*toolBar_.SaveToolButton, TMainCommand::SaveProject);
  SetMainCommandPicture(*toolBar_.Delete3DToolButton, TMainCommand::CloseProject);
  SetButtonPicture(*toolBar_.ReportToolButton, pbCreatePicture);
  // The count in the type is fixed at 10: a further pair needs a larger count, while a count
  // raised without a pair would leave a null button for the loop below to dereference.
  const std::array<std::pair<TToolButton*, T3DButtonPicture>, 10> own{
      {{toolBar_.LayerCutInterpolToolButton, p3DepthSlices},
       {toolBar_.ToolButton4, p3Rotate},
       {toolBar_.ToolButton5, p3Move},
       {toolBar_.XStartToolButton, p3ViewXStart},
       {toolBar_.XEndToolButton, p3ViewXEnd},
       {toolBar_.YStartToolButton, p3ViewYStart},
       {toolBar_.YEndToolButton, p3ViewYEnd},
       {toolBar_.ZStartToolButton, p3ViewZStart},
       {toolBar_.ZEndToolButton, p3ViewZEnd},
       {toolBar_.XYZViewToolButton, p3Isometric}}};
  for (const auto& [button, picture] : own) Set3DButtonPicture(*button, picture);
  toolBar_.ReportToolButton->OnClick = [this](TObject*) { RenderViewToReport(1); };
  toolBar_.Delete3DToolButton->OnClick = [this](TObject*) { Delete3DModel(); };
  toolBar_.LayerCutInterpolToolButton->OnClick = [this](TObject* Sender) { LayerCutInterpolToolButtonClick(Sender); };

  toolBar_.TrackBarScale = new TTrackBar(this);
  toolBar_.TrackBarScale->SetParent(toolBar_.ToolBar1);
  toolBar_.TrackBarScale->SetBounds(380, 2, 160, 26);
  // The range begins at 1, so a position read from the bar is never zero. The start of 200 lies
  // near the low end of the range.
  toolBar_.TrackBarScale->SetRange(1, 5000);
  toolBar_.TrackBarScale->SetPosition(200);
}

void Tgl3DForm::CreateViewPage() {
  TTabSheet* page = pages_.InterpolationsTabSheet;
  interpolBox_.GrBoxInterpolArea = Make<TGroupBox>(this, page, 4, 4, kBoxWidth, 130);
  // The selectors are named after the scene plane they move and lettered with the user's axis
  // across it. The YZ plane moves along X; the XY plane moves along scene z, which the user calls
  // Y; the XZ plane moves along scene y, which is the user's depth Z. The boundaries and
  // cross-sections on the tools page follow the same pairing.
  interpolBox_.TBYZPosition = MakeSelectorRow(this, interpolBox_.GrBoxInterpolArea, 18, QStringLiteral("X"),
                                              interpolBox_.lbx1i, interpolBox_.lbx2i);
  interpolBox_.TBXYPosition = MakeSelectorRow(this, interpolBox_.GrBoxInterpolArea, 54, QStringLiteral("Y"),
                                              interpolBox_.lby1i, interpolBox_.lby2i);
  interpolBox_.TBXZPosition = MakeSelectorRow(this, interpolBox_.GrBoxInterpolArea, 90, QStringLiteral("Z"),
                                              interpolBox_.lbz1i, interpolBox_.lbz2i);

  interpolation_.GrBoxInterpolation = Make<TGroupBox>(this, page, 4, 140, kBoxWidth, 250);
  // Creates a label without a text and keeps the address of its resource string in the tag, from
  // which ReloadTexts fetches the caption. The string must therefore outlive the form, which is
  // why it is taken by reference and never from a temporary. The extra 3 pixels bring the text
  // level with the edit beside it.
  const auto label = [&](int top, const TResourceString& text) {
    auto* l = Make<TLabel>(this, interpolation_.GrBoxInterpolation, 8, top + 3, 128, 15);
    l->SetTag(reinterpret_cast<intptr_t>(&text));
    return l;
  };
  // The steps in the user's axis names, as the rows and the status line give
  // them: dStepZ runs along X (scene x), dStepX along Y (scene z), dStepY in
  // depth (Z); the size line below counts in the same order.
  label(20, S3DStepX);
  interpolation_.dStepZEdit = MakeEdit(this, interpolation_.GrBoxInterpolation, 20, 0.01L, 1.0L, 0.01L);
  label(46, S3DStepY);
  interpolation_.dStepXEdit = MakeEdit(this, interpolation_.GrBoxInterpolation, 46, 0.01L, 1.0L, 0.01L);
  label(72, S3DStepZ);
  // The depth step may go down to 0.001, ten times finer than the 0.01 allowed along the two
  // horizontal axes, though its own increment stays 0.01.
  interpolation_.dStepYEdit = MakeEdit(this, interpolation_.GrBoxInterpolation, 72, 0.001L, 1.0L, 0.01L);
  // Gets no tag, unlike the labels around it, so ReloadTexts passes it by and the sizes written
  // into it are not replaced by a resource text.
  interpolation_.CountXYZLabel = Make<TLabel>(this, interpolation_.GrBoxInterpolation, 8, 100, 220, 15);
  label(122, S3DRadius);
  interpolation_.REdit = MakeEdit(this, interpolation_.GrBoxInterpolation, 122, 0.01L, 5.0L, 0.01L);
  label(148, S3DVerticalRadius);
  interpolation_.RvDigitEdit = MakeEdit(this, interpolation_.GrBoxInterpolation, 148, 0.01L, 1.0L, 0.01L);
  interpolation_.ch3DMigration = Make<TCheckBox>(this, interpolation_.GrBoxInterpolation, 8, 178, 220, 21);
  interpolation_.btnRunInterpol = Make<TButton>(this, interpolation_.GrBoxInterpolation, 8, 210, 220, 28);

  progress_.Panel3 = Make<TPanel>(this, page, 4, 396, kBoxWidth, 56);
  progress_.Panel3->SetCaption(QString());
  // The panel, the bar and the abort button are hidden one by one, so making the panel visible
  // does not bring up the other two. AbortCalculationVisible relies on the button having a state
  // of its own.
  progress_.Panel3->SetVisible(false);
  progress_.ProgressBar = Make<TProgressBar>(this, progress_.Panel3, 4, 4, kBoxWidth - 8, 16);
  progress_.ProgressBar->SetVisible(false);
  progress_.lbPercent = Make<TLabel>(this, progress_.Panel3, 4, 28, 100, 15);
  progress_.AbortCalculateBtn = Make<TButton>(this, progress_.Panel3, 110, 24, 120, 26);
  progress_.AbortCalculateBtn->SetVisible(false);
  progress_.AbortCalculateBtn->OnClick = [this](TObject*) { AbortCalculateBtnClick(); };
}

// The controls are stacked by hand at fixed tops: the boundaries end at 134 and the cross-sections
// start at 140, and so on down the page. Changing one height means moving all that lies below it.
void Tgl3DForm::CreateToolsPage() {
  TTabSheet* page = pages_.VizualizationTabSheet;
  boundaries_.GrBoxBoundaries = Make<TGroupBox>(this, page, 4, 4, kBoxWidth, 130);
  boundaries_.TBYZViewPosition =
      MakeSelectorRow(this, boundaries_.GrBoxBoundaries, 18, QStringLiteral("X"), boundaries_.lbX1, boundaries_.lbX2);
  boundaries_.TBXYViewPosition =
      MakeSelectorRow(this, boundaries_.GrBoxBoundaries, 54, QStringLiteral("Y"), boundaries_.lbY1, boundaries_.lbY2);
  boundaries_.TBXZViewPosition =
      MakeSelectorRow(this, boundaries_.GrBoxBoundaries, 90, QStringLiteral("Z"), boundaries_.lbZ1, boundaries_.lbZ2);

  crossSections_.GrBoxCrossSections = Make<TGroupBox>(this, page, 4, 140, kBoxWidth, 136);
  crossSections_.ch3plane = Make<TCheckBox>(this, crossSections_.GrBoxCrossSections, 8, 18, 200, 21);
  // Holds the addresses of the members rather than their values, which are not set yet. The loop
  // writes each new control through them, so three rows are made by the same lines.
  const std::array<std::pair<TTrackBar**, TCheckBox**>, 3> rows{
      {{&crossSections_.TBYZ3ViewPosition, &crossSections_.chYZ3visible},
       {&crossSections_.TBXY3ViewPosition, &crossSections_.chXY3visible},
       {&crossSections_.TBXZ3ViewPosition, &crossSections_.chXZ3visible}}};
  // The rows start at 44, 74 and 104, and the last bar ends at 130, inside the box height of 136.
  int top = 44;
  for (const auto& [bar, check] : rows) {
    *bar = Make<TTrackBar>(this, crossSections_.GrBoxCrossSections, 8, top, 170, 26);
    *check = Make<TCheckBox>(this, crossSections_.GrBoxCrossSections, 184, top + 2, 44, 21);
    top += 30;
  }
  crossSections_.chYZ3visible->SetCaption(QStringLiteral("X"));
  crossSections_.chXY3visible->SetCaption(QStringLiteral("Y"));
  crossSections_.chXZ3visible->SetCaption(QStringLiteral("Z"));

  showLists_.clbShow = Make<TCheckListBox>(this, page, 4, 282, kBoxWidth, 96);
  // The rows are added empty, but they must exist before ReloadTexts runs, as it reads the check
  // of each row before putting in the captions.
  for (int i = 0; i < ShowItemCount; ++i) showLists_.clbShow->AddItem(QString());
  showLists_.PopupMenu1 = new TPopupMenu(this);
  // These three have to be the first items of the menu: ReloadTexts takes items 0 to 2 and casts
  // their tags back to resource strings. An item put before them without such a tag would be read
  // as a null pointer.
  const std::array<std::pair<const TResourceString*, TShortCut>, 3> reminders{
      {{&S3DMoveAxis, ShortCut('A', TShiftState{ssCtrl})},
       {&S3DMoveBoundaries, ShortCut('V', TShiftState{ssCtrl})},
       {&S3DMoveCamera, ShortCut('C', TShiftState{ssShift})}}};
  for (const auto& [text, key] : reminders) {
    auto* item = new TMenuItem(this);
    item->SetTag(reinterpret_cast<intptr_t>(text));
    item->SetShortCut(key);
    showLists_.PopupMenu1->Items()->Add(item);
  }
  // The face items are added after the reminders and are also kept in ShowGridItems, so they are
  // reached by face number and not by their place in the menu. With auto-check, a click turns the
  // mark over by itself.
  for (int i = 0; i < FaceCount; ++i) {
    showLists_.ShowGridItems[static_cast<size_t>(i)] = new TMenuItem(this);
    showLists_.ShowGridItems[static_cast<size_t>(i)]->SetAutoCheck(true);
    showLists_.PopupMenu1->Items()->Add(showLists_.ShowGridItems[static_cast<size_t>(i)]);
  }

  // The face list is set by the cross-section check boxes, never by hand.
  showLists_.GrBoxXYZGrid = Make<TGroupBox>(this, page, 4, 282, kBoxWidth, 120);
  showLists_.GrBoxXYZGrid->SetVisible(false);
  // The order of these rows is the numbering of the faces: ReloadTexts builds the caption of
  // ShowGridItems from the row with the same index. There must be at least FaceCount rows, and
  // reordering them would put wrong names on the menu items.
  showLists_.clbXYZ = Make<TCheckListBox>(this, showLists_.GrBoxXYZGrid, 4, 16, kBoxWidth - 8, 100);
  for (const char* item : {"#X1", "#X2", "#Y1", "#Y2", "#Z1", "#Z2", "X1", "X2", "Y1", "Y2", "Z1", "Z2"})
    showLists_.clbXYZ->AddItem(QString::fromLatin1(item));

  showLists_.LabelSizeMarkers = Make<TLabel>(this, page, 4, 384, kBoxWidth, 15);
  showLists_.TrackBarSizeMarkers = Make<TTrackBar>(this, page, 4, 400, kBoxWidth, 26);
  showLists_.TrackBarSizeMarkers->SetRange(0, 500);
  showLists_.TrackBarSizeMarkers->SetPosition(30);
  showLists_.LabelSizePolyLines = Make<TLabel>(this, page, 4, 430, kBoxWidth, 15);
  showLists_.TrackBarSizePolyLines = Make<TTrackBar>(this, page, 4, 446, kBoxWidth, 26);
  showLists_.TrackBarSizePolyLines->SetRange(0, 5);
  showLists_.TrackBarSizePolyLines->SetPosition(5);

  boundaries_.btnCutXYZGrid = Make<TSpeedButton>(this, page, 4, 476, 120, 25);
  // A group of its own makes the button stay down when clicked, and AllowAllUp lets a second click
  // release it. Without the latter the only button of a group could not be raised again by the
  // user.
  boundaries_.btnCutXYZGrid->SetGroupIndex(1);
  boundaries_.btnCutXYZGrid->SetAllowAllUp(true);
  boundaries_.btnCutXYZGrid->SetVisible(false);
}

// The panel is 332 high and its button ends at 327; the colour panel is placed on the tab sheet at
// 338, just below. A taller palette panel would cover it.
void Tgl3DForm::CreatePalettesPage() {
  palTab_.PalPanel = new TPanel(this);
  palTab_.PalPanel->SetParent(pages_.PalTabSheet);
  palTab_.PalPanel->SetCaption(QString());
  palTab_.PalPanel->SetHeight(332);
  palTab_.PalPanel->SetAlign(alTop);
  palTab_.SavePaletteButton = Make<TButton>(this, palTab_.PalPanel, 70, 302, 110, 25);
  palTab_.ColorPanel = Make<TPanel>(this, pages_.PalTabSheet, 4, 338, 100, 24);
}

// Every control takes its member's name, so that a tool driving the window
// (a test, an automation script) finds it by that name on the form.
void Tgl3DForm::NameControls() {
  // The list copies the pointers as they stand at this moment, so it must be built after every
  // step that fills one of these members. An entry that is still null would be dereferenced in the
  // loop below. A renamed member needs its text changed here too, as the two are not tied
  // together.
  const std::initializer_list<std::pair<TComponent*, const char*>> controls{
      {interpolBox_.iXStartUpDown, "iXStartUpDown"},
      {interpolBox_.iXEndUpDown, "iXEndUpDown"},
      {interpolBox_.iZStartUpDown, "iZStartUpDown"},
      {interpolBox_.iZEndUpDown, "iZEndUpDown"},
      {interpolBox_.iYStartUpDown, "iYStartUpDown"},
      {interpolBox_.iYEndUpDown, "iYEndUpDown"},
      {boundaries_.iXStartViewUpDown, "iXStartViewUpDown"},
      {boundaries_.iXEndViewUpDown, "iXEndViewUpDown"},
      {boundaries_.iZStartViewUpDown, "iZStartViewUpDown"},
      {boundaries_.iZEndViewUpDown, "iZEndViewUpDown"},
      {boundaries_.iYStartViewUpDown, "iYStartViewUpDown"},
      {boundaries_.iYEndViewUpDown, "iYEndViewUpDown"},
      {crossSections_.iXStart3ViewUpDown, "iXStart3ViewUpDown"},
      {crossSections_.iZStart3ViewUpDown, "iZStart3ViewUpDown"},
      {crossSections_.iYStart3ViewUpDown, "iYStart3ViewUpDown"},
      {toolBar_.ToolBar1, "ToolBar1"},
      {toolBar_.OpenToolButton, "OpenToolButton"},
      {toolBar_.SaveToolButton, "SaveToolButton"},
      {toolBar_.Delete3DToolButton, "Delete3DToolButton"},
      {toolBar_.ReportToolButton, "ReportToolButton"},
      {toolBar_.LayerCutInterpolToolButton, "LayerCutInterpolToolButton"},
      {toolBar_.ToolButton4, "ToolButton4"},
      {toolBar_.ToolButton5, "ToolButton5"},
      {toolBar_.XStartToolButton, "XStartToolButton"},
      {toolBar_.XEndToolButton, "XEndToolButton"},
      {toolBar_.YStartToolButton, "YStartToolButton"},
      {toolBar_.YEndToolButton, "YEndToolButton"},
      {toolBar_.ZStartToolButton, "ZStartToolButton"},
      {toolBar_.ZEndToolButton, "ZEndToolButton"},
      {toolBar_.XYZViewToolButton, "XYZViewToolButton"},
      {toolBar_.TrackBarScale, "TrackBarScale"},
      {scene_.GLStageViewer1, "GLStageViewer1"},
      {pages_.LeftPanel, "LeftPanel"},
      {pages_.Panel8, "Panel8"},
      {pages_.PageControl1, "PageControl1"},
      {pages_.InterpolationsTabSheet, "InterpolationsTabSheet"},
      {pages_.VizualizationTabSheet, "VizualizationTabSheet"},
      {pages_.PalTabSheet, "PalTabSheet"},
      {interpolBox_.GrBoxInterpolArea, "GrBoxInterpolArea"},
      {interpolBox_.TBYZPosition, "TBYZPosition"},
      {interpolBox_.TBXYPosition, "TBXYPosition"},
      {interpolBox_.TBXZPosition, "TBXZPosition"},
      {interpolBox_.lbx1i, "lbx1i"},
      {interpolBox_.lbx2i, "lbx2i"},
      {interpolBox_.lby1i, "lby1i"},
      {interpolBox_.lby2i, "lby2i"},
      {interpolBox_.lbz1i, "lbz1i"},
      {interpolBox_.lbz2i, "lbz2i"},
      {interpolation_.GrBoxInterpolation, "GrBoxInterpolation"},
      {interpolation_.dStepXEdit, "dStepXEdit"},
      {interpolation_.dStepYEdit, "dStepYEdit"},
      {interpolation_.dStepZEdit, "dStepZEdit"},
      {interpolation_.CountXYZLabel, "CountXYZLabel"},
      {interpolation_.REdit, "REdit"},
      {interpolation_.RvDigitEdit, "RvDigitEdit"},
      {interpolation_.ch3DMigration, "ch3DMigration"},
      {interpolation_.btnRunInterpol, "btnRunInterpol"},
      {progress_.Panel3, "Panel3"},
      {progress_.ProgressBar, "ProgressBar"},
      {progress_.lbPercent, "lbPercent"},
      {progress_.AbortCalculateBtn, "AbortCalculateBtn"},
      {boundaries_.GrBoxBoundaries, "GrBoxBoundaries"},
      {boundaries_.TBYZViewPosition, "TBYZViewPosition"},
      {boundaries_.TBXYViewPosition, "TBXYViewPosition"},
      {boundaries_.TBXZViewPosition, "TBXZViewPosition"},
      {boundaries_.lbX1, "lbX1"},
      {boundaries_.lbX2, "lbX2"},
      {boundaries_.lbY1, "lbY1"},
      {boundaries_.lbY2, "lbY2"},
      {boundaries_.lbZ1, "lbZ1"},
      {boundaries_.lbZ2, "lbZ2"},
      {crossSections_.GrBoxCrossSections, "GrBoxCrossSections"},
      {crossSections_.ch3plane, "ch3plane"},
      {crossSections_.TBYZ3ViewPosition, "TBYZ3ViewPosition"},
      {crossSections_.TBXY3ViewPosition, "TBXY3ViewPosition"},
      {crossSections_.TBXZ3ViewPosition, "TBXZ3ViewPosition"},
      {crossSections_.chYZ3visible, "chYZ3visible"},
      {crossSections_.chXY3visible, "chXY3visible"},
      {crossSections_.chXZ3visible, "chXZ3visible"},
      {showLists_.clbShow, "clbShow"},
      {showLists_.GrBoxXYZGrid, "GrBoxXYZGrid"},
      {showLists_.clbXYZ, "clbXYZ"},
      {showLists_.PopupMenu1, "PopupMenu1"},
      {showLists_.LabelSizeMarkers, "LabelSizeMarkers"},
      {showLists_.TrackBarSizeMarkers, "TrackBarSizeMarkers"},
      {showLists_.LabelSizePolyLines, "LabelSizePolyLines"},
      {showLists_.TrackBarSizePolyLines, "TrackBarSizePolyLines"},
      {toolBar_.Open3dModelDialog, "Open3dModelDialog"},
      {toolBar_.Save3dModelDialog, "Save3dModelDialog"},
      {boundaries_.btnCutXYZGrid, "btnCutXYZGrid"},
      {palTab_.PalPanel, "PalPanel"},
      {palTab_.SavePaletteButton, "SavePaletteButton"},
      {palTab_.ColorPanel, "ColorPanel"},
      {marker_.PanelMarkerCoord, "PanelMarkerCoord"},
      {marker_.LabelNameMarker, "LabelNameMarker"},
      {marker_.lbX1marker, "lbX1marker"},
      {marker_.lbY1marker, "lbY1marker"},
      {marker_.lbZ1marker, "lbZ1marker"},
      {progress_.StatusBar1, "StatusBar1"},
  };
  for (const auto& [control, name] : controls) control->SetName(QString::fromLatin1(name));
  // These are elements of an array, so the index becomes part of the name: ShowGridItems0,
  // ShowGridItems1 and so on.
  for (int i = 0; i < FaceCount; ++i)
    showLists_.ShowGridItems[static_cast<size_t>(i)]->SetName(QStringLiteral("ShowGridItems%1").arg(i));
}

// ---- texts ------------------------------------------------------------------------------------

void Tgl3DForm::ReloadTexts() {
  // Only an empty caption gets the default one. A caption given by a project window through
  // SetCaption thus survives a reload of the texts.
  if (Caption().isEmpty()) TForm::SetCaption(LoadResString(S3DFormCaption));
  const std::array<std::pair<TToolButton*, const TResourceString*>, 14> hints{
      {{toolBar_.OpenToolButton, &S3DOpenView},
       {toolBar_.SaveToolButton, &S3DSaveView},
       {toolBar_.Delete3DToolButton, &S3DDeleteView},
       {toolBar_.ReportToolButton, &S3DCreateReport},
       {toolBar_.LayerCutInterpolToolButton, &S3DSaveDepthSlices},
       {toolBar_.ToolButton4, &S3DRotate},
       {toolBar_.ToolButton5, &S3DMove},
       {toolBar_.XStartToolButton, &S3DViewFromXStart},
       {toolBar_.XEndToolButton, &S3DViewFromXEnd},
       {toolBar_.YStartToolButton, &S3DViewFromYStart},
       {toolBar_.YEndToolButton, &S3DViewFromYEnd},
       {toolBar_.ZStartToolButton, &S3DViewFromZStart},
       {toolBar_.ZEndToolButton, &S3DViewFromZEnd},
       {toolBar_.XYZViewToolButton, &S3DIsometricView}}};
  // The bar shows pictures; the hints say in words what they do.
  for (const auto& [button, text] : hints) button->SetHint(LoadResString(*text));
  toolBar_.TrackBarScale->SetHint(LoadResString(S3DViewZoom));

  const std::array<std::pair<TTabSheet*, const TResourceString*>, 3> pages{
      {{pages_.InterpolationsTabSheet, &S3DPageView},
       {pages_.VizualizationTabSheet, &S3DPageTools},
       {pages_.PalTabSheet, &S3DPagePalettes}}};
  for (const auto& [page, text] : pages) {
    page->SetCaption(LoadResString(*text));
    page->SetHintText(LoadResString(*text));
  }
  interpolBox_.GrBoxInterpolArea->SetCaption(LoadResString(S3DInterpolationArea));
  interpolation_.GrBoxInterpolation->SetCaption(LoadResString(S3DInterpolation));
  // Finds the labels of CreateViewPage by their tags instead of by members. Controls of another
  // type and labels with a zero tag are skipped, so a tag on a label in this box must always be
  // the address of a resource string.
  for (int i = 0; i < interpolation_.GrBoxInterpolation->ControlCount(); ++i)
    if (auto* l = dynamic_cast<TLabel*>(interpolation_.GrBoxInterpolation->Controls(i)); l && l->Tag() != 0)
      l->SetCaption(LoadResString(*reinterpret_cast<const TResourceString*>(l->Tag())));
  interpolation_.ch3DMigration->SetCaption(LoadResString(S3DMigration));
  interpolation_.btnRunInterpol->SetCaption(LoadResString(S3DStartInterpolation));
  progress_.AbortCalculateBtn->SetCaption(LoadResString(S3DAbortCalculation));
  boundaries_.GrBoxBoundaries->SetCaption(LoadResString(S3DBoundaries));
  crossSections_.GrBoxCrossSections->SetCaption(LoadResString(S3DCrossSections));
  crossSections_.ch3plane->SetCaption(LoadResString(S3DThreePlane));

  // The captions must be in the order of the row indexes, such as siInterpolation and siXYZGrid,
  // because ResetShowList and GridsShown address the rows by those numbers. A swap here would
  // leave the program working on a row that is labelled as another.
  const std::array<const TResourceString*, ShowItemCount> shown{&S3DShowProfiles, &S3DShowInterpolation,
                                                                &S3DShowXYZGrid, &S3DShowAxis, &S3DShowPlane};
  QStringList items;
  for (const TResourceString* text : shown) items << LoadResString(*text);
  // The texts change, the checks stay.
  std::array<bool, ShowItemCount> checked{};
  for (int i = 0; i < ShowItemCount; ++i) checked[static_cast<size_t>(i)] = showLists_.clbShow->Checked(i);
  showLists_.clbShow->SetItems(items);
  for (int i = 0; i < ShowItemCount; ++i) showLists_.clbShow->SetChecked(i, checked[static_cast<size_t>(i)]);
  // Covers just the three reminders. The face items that follow carry no resource string in their
  // tags and get their captions in the next loop.
  for (int i = 0; i < 3; ++i) {
    TMenuItem* item = showLists_.PopupMenu1->Items()->Items(i);
    item->SetCaption(LoadResString(*reinterpret_cast<const TResourceString*>(item->Tag())));
  }
  // Joins the common text with the name of the face: item 0 ends in #X1 and item 6 in X1, so the
  // names themselves are not translated.
  for (int i = 0; i < FaceCount; ++i)
    showLists_.ShowGridItems[static_cast<size_t>(i)]->SetCaption(LoadResString(S3DShowGrid) +
                                                                 showLists_.clbXYZ->Items().at(i));
  showLists_.LabelSizeMarkers->SetCaption(LoadResString(S3DSizeOfMarkers));
  showLists_.LabelSizePolyLines->SetCaption(LoadResString(S3DSizeOfPolyLines));
  boundaries_.btnCutXYZGrid->SetCaption(LoadResString(S3DCutToBoundaries));
  boundaries_.btnCutXYZGrid->SetHint(LoadResString(S3DCutToXYZGrid));
  palTab_.SavePaletteButton->SetCaption(LoadResString(S3DSavePalette));
  palTab_.SavePaletteButton->SetHint(LoadResString(S3DSavePaletteHint));
  palTab_.ColorPanel->SetCaption(LoadResString(S3DBackground));
  // Panels 0 to 2 go back to their plain axis texts. Panel 3 is left alone, so what it says of the
  // last run stays through a reload.
  const QString distance = LoadResString(S3DDistanceM), depth = LoadResString(S3DDepthM);
  progress_.StatusBar1->SetPanelText(0, QStringLiteral("X ") + distance);
  progress_.StatusBar1->SetPanelText(1, QStringLiteral("Y ") + distance);
  progress_.StatusBar1->SetPanelText(2, QStringLiteral("Z ") + depth);
}

// ---- creation and set-up ----------------------------------------------------------------------

void Tgl3DForm::FormCreate(TObject*) {
  // Starting values for the interpolation settings that StartCreate does not assign itself. They
  // are in place before it runs, as it goes on to call other set-up methods.
  run_.iFnInterpol = 3;
  run_.CountSumPixelLayer = 1;
  run_.CountNearPnt = 50;
  run_.MethodRG = 1;
  run_.RGSmooth = 0;
  run_.d_XSmooth = 3;
  run_.d_YSmooth = 3;
  run_.d_ZSmooth = 0;
  StartCreate();
}

// Relies on the whole constructor having run: it writes to the step edits, the show list and the
// scene's axis texts without checking them for null.
void Tgl3DForm::StartCreate() {
  camera_.RotateView = true;
  run_.FastInterpolation = true;
  run_.ModeInterpolation = miTurboInterpolation;
  scene_.GLStageViewer1->Buffer()->SetDepthTest(true);
  model_.Name3dModelStart.clear();
  CreateGrayLogPalette();
  view_.isClipping = false;
  // A cube from -2 to 2 on each axis, so the box has a real extent before any project is bound.
  // SetFrame replaces all six limits.
  box_.Xmin = box_.Ymin = box_.Zmin = -2;
  box_.Xmax = box_.Ymax = box_.Zmax = 2;
  // In the user's terms these are steps of 0.2 along X and Y and of 0.01 in depth, because
  // dStepYEdit is the depth edit. All three lie within the limits set in CreateViewPage.
  interpolation_.dStepXEdit->SetValueReal(0.2L);
  interpolation_.dStepYEdit->SetValueReal(0.01L);
  interpolation_.dStepZEdit->SetValueReal(0.2L);
  grid_.dStepX = 1;
  grid_.dStepXa = 1;
  run_.Rfn = 0.4f;
  // The same 0.04 is put into RvDigitEdit on the next line, so that the edit shows the value in
  // use. The two have to be changed together.
  run_.Rvfn = 0.04f;
  interpolation_.RvDigitEdit->SetValueReal(0.04L);
  // Empties all three sets of face pictures, the copies and mirrored ones included, so that no set
  // is left holding a picture the others have dropped.
  for (auto* pictures : {&faces_.FaceBitmaps, &faces_.FaceBitmapCopies, &faces_.FaceBitmapsMirrored})
    for (auto& picture : *pictures) picture.reset();
  run_.FnArray.assign(FnArraySize, 0.0f);
  ResetShowList();
  palette_.CurrentPal = 0;
  // The axis texts have fonts of their own, so they take over the form's character set; otherwise
  // letters outside their default set could come out wrong in the scene.
  for (TGLSpaceText* text : {scene_.TxtX, scene_.TxtY, scene_.TxtZ}) text->Font()->SetCharset(Font()->Charset());
  interpolation_.ch3DMigration->SetChecked(false);
  InitPaletteTab();
}

// Checks every row and then clears two, so a row added to the list later starts as shown unless it
// is cleared here as well. Of the present five, profiles, axis and plane stay on.
void Tgl3DForm::ResetShowList() {
  for (int i = 0; i < ShowItemCount; ++i) showLists_.clbShow->SetChecked(i, true);
  showLists_.clbShow->SetChecked(siInterpolation, false);
  showLists_.clbShow->SetChecked(siXYZGrid, false);
}

// ---- the binding (I3DViewWindow) ----------------------------------------------------------------

bool Tgl3DForm::DeferWhileBuilding(std::function<void()> call, bool binding) {
  // A result of true means the call was queued and the caller must return without doing anything.
  // The closure normally calls the same method again; by then building_ is false, so it falls
  // through to the real work.
  if (!building_) return false;
  // The call is filed under the owner waiting to be bound, if there is one, and otherwise under
  // the present owner. SetOwner_UnitForm therefore sets deferredOwner_ before it queues itself, so
  // the project, frame and caption that follow are filed under the new owner too.
  deferred_.push_back({deferredOwner_ ? deferredOwner_ : Owner_UnitForm_, binding, std::move(call)});
  return true;
}

// Has to be reached at the end of every build: as long as building_ stays set, binding calls are
// only queued. The message is posted rather than sent, so this returns before any of them runs.
void Tgl3DForm::EndBuild() {
  building_ = false;
  if (!deferred_.empty()) PostMessage(Handle(), WM_RUNDEFERRED3D, 0, 0);
}

// Say window B binds during a build: its owner call, project and frame are queued under B. If the
// first of them is refused because the old view is kept, refusedOwner_ becomes B and the other two
// are skipped. A Close in the same queue still runs, since it is not marked as a binding call.
void Tgl3DForm::RunDeferred() {
  // The queue is moved out before anything runs. A call may start another build and queue new
  // calls; these go into the emptied deferred_ for the next round and cannot upset the loop over
  // this one.
  auto calls = std::move(deferred_);
  deferred_.clear();
  deferredOwner_ = nullptr;
  refusedOwner_ = nullptr;
  for (auto& entry : calls) {
    // A binding refused when it came takes the rest of its calls with it.
    if (refusedOwner_ && entry.Binding && entry.Owner == refusedOwner_) continue;
    entry.Call();
  }
  // A refusal counts for one round only, so the same project window may try again later.
  refusedOwner_ = nullptr;
}

// Asks to be told when the owner is destroyed, which arrives in Notification. An owner that is not
// a TComponent cannot be watched this way, and has to be unbound explicitly before it goes.
void Tgl3DForm::Watch(IChildWindowOwner* owner) {
  if (auto* component = dynamic_cast<TComponent*>(owner)) FreeNotification(component);
}

// Removes every trace of the owner: its waiting calls, whose closures may hold pointers into its
// project, its place as the next owner, and the binding itself. An owner that is only waiting
// leaves the view shown untouched, as the project is forgotten only for the present one.
void Tgl3DForm::DropOwner(IChildWindowOwner* owner) {
  if (!owner) return;
  std::erase_if(deferred_, [owner](const TDeferredCall& entry) { return entry.Binding && entry.Owner == owner; });
  if (deferredOwner_ == owner) deferredOwner_ = nullptr;
  if (Owner_UnitForm_ == owner) {
    Owner_UnitForm_ = nullptr;
    // Its project goes with it: the profiles go from the window first.
    ForgetProject();
  }
}

// Called for any component that goes, not just for owners. The cast gives null for the others, and
// DropOwner returns at once on null.
void Tgl3DForm::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) DropOwner(dynamic_cast<IChildWindowOwner*>(AComponent));
  TForm::Notification(AComponent, Operation);
}

// Null unbinds at once, even during a build, since the owner may be about to disappear. Any other
// owner is either bound now, refused because the view on show was not closed, or queued until the
// build ends.
bool Tgl3DForm::SetOwner_UnitForm(IChildWindowOwner* owner) {
  if (!owner) {
    DropOwner(Owner_UnitForm_);
    return true;
  }
  Watch(owner);
  if (building_) {
    // Binding the present owner again changes nothing, unless another owner is already waiting. In
    // that case the call must be queued behind it, so that the last one to ask is the one bound in
    // the end.
    if (owner == Owner_UnitForm_ && !deferredOwner_) return true;
    deferredOwner_ = owner;
    DeferWhileBuilding([this, owner] {
      if (!SetOwner_UnitForm(owner)) refusedOwner_ = owner;
    });
    // True here means only that the request was accepted for later. A refusal then shows up when
    // the queue runs, and is seen by RunDeferred through refusedOwner_, not by this caller.
    return true;
  }
  // The view shown is another project window's (or one's that went): it
  // closes first, asked about as any close; kept, it stays that view.
  if (owner != Owner_UnitForm_ && Visible() && !CloseNow()) return false;
  // Reached when the owner is unchanged, the window is hidden, or the old view agreed to close.
  Owner_UnitForm_ = owner;
  return true;
}

// Null is handled before the deferral, so a project is let go at once even in the middle of a
// build. A waiting call holds just the raw pointer; it stays valid because DropOwner throws the
// call away together with its owner.
void Tgl3DForm::SetProject(TVandrelProject* project) {
  if (!project) {
    ForgetProject();
    return;
  }
  if (DeferWhileBuilding([this, project] { SetProject(project); })) return;
  // A different project first clears what belongs to the old one. Setting the same project again
  // skips this and only renews the watch on it.
  if (project != model_.VandrelProject) ForgetProject();
  model_.VandrelProject = project;
  WatchProject(project);
}

void Tgl3DForm::SetPlanPicture(const TBitmap& picture) {
  // The picture is copied before it is known whether the call must wait, as the caller's bitmap
  // may be gone by the time the queue runs. The shared pointer keeps the closure copyable, which
  // std::function requires, without copying the bitmap again.
  auto copy = std::make_shared<TBitmap>();
  copy->Assign(picture);
  if (DeferWhileBuilding([this, copy] { SetPlanPicture(*copy); })) return;
  model_.BMchart = std::make_unique<TBitmap>();
  model_.BMchart->Assign(picture);
}

// The frame is captured by value, so a waiting call keeps the numbers as they were when it was
// made. The limits, steps and eye offsets go to box_, but the origin X0, Y0, Z0 goes to frame_.
void Tgl3DForm::SetFrame(const T3DFrame& f) {
  if (DeferWhileBuilding([this, f] { SetFrame(f); })) return;
  box_.Xmin = f.Xmin, box_.Xmax = f.Xmax, box_.Xstep = f.Xstep;
  box_.Ymin = f.Ymin, box_.Ymax = f.Ymax, box_.Ystep = f.Ystep;
  box_.Zmin = f.Zmin, box_.Zmax = f.Zmax, box_.Zstep = f.Zstep;
  box_.XminAxis = f.XminAxis, box_.XmaxAxis = f.XmaxAxis, box_.ZminAxis = f.ZminAxis, box_.ZmaxAxis = f.ZmaxAxis;
  frame_.X0 = f.X0, frame_.Y0 = f.Y0, frame_.Z0 = f.Z0;
  box_.dXeye = f.dXeye, box_.dYeye = f.dYeye, box_.dZeye = f.dZeye;
  box_.centerx = f.centerx, box_.centery = f.centery, box_.centerz = f.centerz;
}

void Tgl3DForm::SetStartModel(const QString& fileName) {
  if (DeferWhileBuilding([this, fileName] { SetStartModel(fileName); })) return;
  model_.Name3dModelStart = fileName;
}

// Hides the base class's method so that a new project's caption cannot appear over the old scene
// while that is still being built. The base version is named explicitly, as a plain call would
// come back here.
void Tgl3DForm::SetCaption(const QString& caption) {
  if (DeferWhileBuilding([this, caption] { SetCaption(caption); })) return;
  TForm::SetCaption(caption);
}

void Tgl3DForm::Maximize() {
  if (DeferWhileBuilding([this] { Maximize(); })) return;
  SetWindowState(wsMaximized);
}

// Waits behind the calls queued before it, so a window bound during a build is shown only after
// its new project and frame are in place.
void Tgl3DForm::Show() {
  if (DeferWhileBuilding([this] { Show(); })) return;
  // Shown again while bound it is only brought forward: the scene stays.
  TForm::Show();
}

// The break flag is raised before the deferral because a run counts as part of what is waited for:
// queued without it, the close would wait until the run had finished by itself. Passing false
// keeps the close in the queue even if an owner is dropped or refused.
void Tgl3DForm::Close() {
  // A run stops first; the close waits for its end.
  if (interpolRunning_) run_.isBreakInterpol = true;
  if (DeferWhileBuilding([this] { Close(); }, false)) return;
  TForm::Close();
}

// Tells whether the window is closed on return. During a build it can only request the close, so
// the answer is false. Otherwise the form's own close asks its question, and a window still
// visible afterwards means the answer was to keep it.
bool Tgl3DForm::CloseNow() {
  if (building_) {
    Close();
    return false;
  }
  if (!Visible()) return true;
  TForm::Close();
  return !Visible();
}

// False means the window is idle and the call was not taken, so the caller has to run it itself.
// True means it is queued, and it may still be dropped without running if its owner goes away or
// is refused first.
bool Tgl3DForm::CallWhenIdle(IChildWindowOwner* owner, std::function<void()> call) {
  if (!building_) return false;
  // A run stops first, as the window's close stops it.
  if (interpolRunning_) run_.isBreakInterpol = true;
  // The owner given here need not be the one bound to the window, so it is watched separately;
  // otherwise the queued call could outlive it.
  Watch(owner);
  // As a binding's: it goes with its owner.
  deferred_.push_back({owner, true, std::move(call)});
  return true;
}

// ---- I3DWindowKeys ------------------------------------------------------------------------------

bool Tgl3DForm::GridsShown() const { return showLists_.clbShow->Checked(siXYZGrid); }

// Reads the button's own state, which is hidden separately from the panel that holds it.
bool Tgl3DForm::AbortCalculationVisible() const { return progress_.AbortCalculateBtn->Visible(); }

// Only raises the flag, the same one that Close and CallWhenIdle use. The calculation has not
// stopped yet when this returns.
void Tgl3DForm::AbortCalculateBtnClick() { run_.isBreakInterpol = true; }
