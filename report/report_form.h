#pragma once
// The report library: the planning program's report editor and what plugs
// into it.
// - It owns the editor window (this header), the report shapes and their grips
//   (shape_mod.h, shape_mod_size.h), the report file (report_file.h), the
//   property panels, the default-properties dialog (property_*_frame.h,
//   shape_property_form.h), the "Background Properties" dialog
//   (measure_back_bmp_form.h) and the two windows' zoom (zoom_steps.h).
// - It asks of the project window a report belongs to only IChildWindowOwner
//   (plan/plan_windows.h); of the main window its last report folder
//   (IReportFolder, through the context) and its commands' pictures
//   (main_form_pictures.h); of the program its start-up list.
// - Its windows reach one another only through the program's context
//   (project/planning_context.h), where each takes its places when it is made
//   and leaves them when it goes: the editor as the report window and the
//   report editor, the "Background Properties" dialog as the background dialog
//   and the measuring dialog, the default-properties dialog as the shape
//   property dialog, and the editor's TReportLanguageDependents as the
//   language switch's windows.
// - It is called by the program's main, which registers its forms
//   (RegisterReportForm, ...) with the context; by the project windows, their
//   project panel and the 3D window through the interfaces its forms put in
//   the context: IReportWindow (plan/plan_windows.h) and
//   IBackgroundPropertiesDialog (plan/background_properties.h); and by the
//   main window's language switch (ILanguageDependents). Nothing outside it
//   reaches a control or a field of its windows.
//
// The report editor: one window of the planning program (made once at start
// by MakeReportForm) that edits one report at a time for one project window,
// its owner: a background picture (the plan, or a capture of the 3D view) with
// shapes drawn over it. It places, selects, moves and deletes
// shapes, edits polygon nodes, keeps a tree of the shapes, zooms, prints,
// exports the composed picture as a bitmap and saves and loads reports. Its
// controls and state are its own: the panels and dialogs of this library use
// the methods below, the test programs a view (tests/report/report_form_view.h).
//
// The shapes and the grips are children of the picture area (a scroll box) and
// sit on its scrolled surface, so their positions need no correction for the
// scroll positions: as a shape host the editor reports both as 0.
//
// Files: report_form.cpp (layout, life cycle, showing and closing, tools, keys,
// zoom), report_shapes.cpp (creating, selecting, dragging, deleting, copying,
// placing, the tree), report_form_files.cpp (saving, loading, deleting the
// report, the composed picture, printing), report_window_state.h (the state
// beside the controls).
//
// Threads: user-interface thread only.

#include "plan/plan_windows.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/language_forms.h"
#include "profiledata/disk_stamp.h"
#include "project/language_dependents.h"
#include "project/planning_context.h"
#include "report/report_window_state.h"
#include "report/shape_mod.h"
#include "report/shape_mod_size.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBitmap;
class TButton;
class TCustomFrame;
class TImage;
class TLabel;
class TMenuItem;
class TOpenDialog;
class TPanel;
class TPlanningContext;
class TPopupMenu;
struct TReportLoad;
class TSaveDialog;
class TScrollBox;
class TToolBar;
class TToolButton;
class TTreeNode;
class TTreeView;

RESOURCESTRING(SReportWasChanged, "Report was changed.\r\nSave report?");
RESOURCESTRING(SDeleteAllShapesKey, "Delete all Shapes ?");
RESOURCESTRING(SDeleteAllShapes, "Delete all Shapes?");
RESOURCESTRING(SSaveVandrelReport, "Save Vandrel Report");
RESOURCESTRING(SReportFileFilter, "Vandrel Report|*.mpreport|All|*.*");
RESOURCESTRING(SBitmapFileFilter, "Bitmaps (*.bmp)|*.bmp");
RESOURCESTRING(SFirstReportTitle, "Report1");
RESOURCESTRING(SReportRootNode, "Report");
RESOURCESTRING(SReportShapesFull, "A report holds at most %d shapes: no further shape can be added.");
RESOURCESTRING(SReportNotOpened, "The report %s cannot be opened.");
RESOURCESTRING(SNoSavePicture, "The picture %s cannot be written.");
RESOURCESTRING(SReportClose, "Close");
RESOURCESTRING(SReportKeptOwnFile, "The changed report was saved to %s.");
RESOURCESTRING(SReportKeptBeside, "The changed report %s was written to %s.");
RESOURCESTRING(SReportPictureKept, "The picture of the report %s was written to %s.");
RESOURCESTRING(SReportKeptNowhere, "The changed report %s could not be written anywhere: it is lost.");

// The tool bar's buttons, in their order on the bar.
enum TReportButton : uint8_t {
  rbOpenReport,
  rbSaveReport,
  rbSaveReportAs,
  rbDeleteReport,
  rbPrint,
  rbCreatePicture,
  rbZoomOut,
  rbZoomIn,
  rbFitToScreen,
  rbActualSize,
  rbProperty,
  rbPickTool,
  rbText,
  rbTextInRect,
  rbRectangle,
  rbRoundRectangle,
  rbEllipse,
  rbPoligone,
  rbPolyline
};
constexpr int ReportButtonCount = rbPolyline + 1;

// What a tree node carries: the shape, the type code (10 for a shape, 0 for the
// root) and the shape's index.
struct TReportTreeData {
  TShapeMod* Shape = nullptr;
  int Type = 0;
  int Index = 0;
};

// What a language switch reaches in this library: the report editor and the
// "Background Properties" dialog that hold their places in context, each while
// it does. Before the switch both drop their working state (FreeCreate), after
// it they build it again (StartCreate), the editor first. It keeps nothing but
// the context, so any number may serve one context.
class TReportLanguageDependents final : public ILanguageDependents {
public:
  explicit TReportLanguageDependents(const TPlanningContext& context) : context_(context) {}
  void FreeCreate() override;
  void StartCreate() override;

private:
  const TPlanningContext& context_;
};

class TReportForm : public TForm,
                    public IReportWindow,
                    public IClosingWindow,
                    public IShapeHost,
                    public IShapeGripHost,
                    public ILanguageForm,
                    public ILanguageDependents {
public:
  // The editor reaches the main window and the program's windows through
  // context, which outlives it.
  TReportForm(TComponent* AOwner, TPlanningContext& context);
  ~TReportForm() override;

  // The tool bar's hints, the tree menu, the dialogs' titles and filters, the
  // "Close" button, the zoom status and the tree's root in the current
  // language; the title too while the report has none of its own.
  void ReloadTexts() override;

  // ---- life cycle
  // Makes an unnamed, empty report (also after a language switch).
  void StartCreate() override;
  // Frees the shapes, the tree, the grips and the pictures.
  void FreeCreate() override;
  void ClearShapesMod();
  long double CalcPosPoint(int pixels) const;
  int CalcPosValue(long double units) const;

  // ---- showing and closing
  void FormShow(TObject* Sender);
  // Asks about a changed report (Yes saves it, a never-saved one through the
  // save dialog; Cancel, a cancelled dialog or a failed save keep it open; No
  // drops the changes). While the program ends on a termination signal it
  // asks nothing: KeepReportUnattended, and the editor closes.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // The close's question about a changed report before another report takes
  // its place (Open Report): true when it may go (unchanged, saved after Yes,
  // or No); false after Cancel, a cancelled save dialog or a failed save. Its
  // changes stay marked until another report replaces them.
  bool MayReplaceChangedReport();
  void FormClose(TObject* Sender, TCloseAction& Action);
  // The changed report written where nobody has to choose: its own file, a
  // never-saved one under its title in the folder its save dialog would open
  // (the first fallback folder when that is not known), beside (never over) a
  // file of that name; when that cannot be written, a free name beside it or
  // in a fallback folder (WriteSomewhere). The standard error names the file
  // it went to, or says it went nowhere.
  void KeepReportUnattended();
  // ---- IReportWindow, IClosingWindow
  bool CloseNow() override;
  // The editor is the program's active window.
  bool EditorActive() const { return active_; }
  // The language switch's windows of this library, as the editor's maker puts
  // them in the context.
  ILanguageDependents& LanguageDependents() { return languageDependents_; }

  // ---- tools
  void ChooseTool(TTypeShape tool, bool textInRect = false);
  // The picture's cursor, as a node-editing mode of the shape panel shows it.
  void SetPictureCursor(TCursor cursor);

  // ---- shapes
  // The number of shapes, and shape `index` of them in drawing order
  // (nullptr outside 0 .. ShapeCount() - 1).
  int ShapeCount() const { return CountShapeMod; }
  TShapeMod* ShapeAt(int index) const;
  // The report has changes that closing asks about (set by the shapes'
  // panels' edits as by the editor's own).
  bool Changed() const { return state_.isChange; }
  void NoteChange() { state_.isChange = true; }
  // A new shape of the current tool at picture-control pixel (X, Y); nullptr
  // when the report is full (after the message).
  TShapeMod* CreateShape(int X, int Y);
  void PictureMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void PictureMouseMove(TShiftState Shift, int X, int Y);
  void PictureMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  void ShapeMouseDown(TShapeMod& shape, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ShapeMouseMove(TShapeMod& shape, TShiftState Shift, int X, int Y);
  void ShapeMouseUp(TShapeMod& shape, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SelectShapeMod(int Xf, int Yf);
  void ShapesSetMoved(TShapeMod* shape);
  void DeselectShapeMod();
  void DeleteShape(int index);
  void CopyShape();
  void ToggleVisible();
  void PaintShapeMod(int index);
  void PlaceAllShapes();
  void ShapeRectResizeForInside(int index);
  // Moves shape `from` to index `to`, the shapes between shifting by one.
  void MoveShapeTo(int from, int to);
  int IndexOfShape(const TShapeMod* shape) const;

  // ---- the property panel under the tree (a shape's, the all-shapes one, or none)
  TCustomFrame* PropertyPanel() const { return curFrame; }
  // Shows frame there (nullptr: none), freeing the panel it replaces.
  void PlacePropertyPanel(TCustomFrame* frame);
  // Sizes the property area and its scroll range for the panel it holds and
  // the room the left column has.
  void FitPropertyArea();

  // ---- the tree
  void RebuildTree();
  TTreeNode* RootNode() const;
  TTreeNode* NodeOfShape(int index) const;
  void SelectTreeNode(TTreeNode* node);
  void TreeNodeClicked(TTreeNode* node);
  void TreeMenuDelete();

  // ---- keys
  void ApplicationKeyDown(TKeyHookMessage& message);

  // ---- zoom and status
  void ZoomOut();
  bool ZoomIn();
  void FitToScreen();
  void ActualSize();
  void SizePictureControl();

  // ---- pictures, printing, files
  void RestorePicture();
  void BurnShapesIntoPicture();
  bool CreatePicture();
  bool PrintReport();
  bool SaveReport(bool isDialog);
  // Writes the report (and its background picture beside it) to target; once
  // written the report is named so, unchanged, and listed in its project.
  // False after the message when it could not be written.
  bool WriteReport(const QString& target);
  void DeleteReport();

  // ---- IReportWindow: what the project windows and the 3D window use
  IChildWindowOwner* Owner_UnitForm() const override { return owner_; }
  void SetOwner_UnitForm(IChildWindowOwner* owner) override { owner_ = owner; }
  // An empty name asks for the file.
  bool LoadReport(const QString& fileName) override;
  void SetPlanPicture(const TBitmap& picture) override;
  void ClearShapes() override { ClearShapesMod(); }
  QString Caption() const override { return TForm::Caption(); }
  void SetCaption(const QString& caption) override { TForm::SetCaption(caption); }
  void Show() override;
  bool ChooseReportFile(const QString& title, const QString& initialFolder, QString& fileName) override;
  QString SaveExtension() const override;

  // ---- IShapeHost
  long double KMashtab() const override { return FKMashtab; }
  int HorzScrollPosition() const override { return 0; }
  int VertScrollPosition() const override { return 0; }
  void GripsFollow(TShapeMod& shape) override;
  // The node grid of every shape, new nodes' included: 1 when the editor is
  // made, 1 to 20 from the shape panel; a new report keeps it.
  int NodeGridStep() const override { return nodeGridStep_; }
  void SetNodeGridStep(int step) { nodeGridStep_ = step; }

  // ---- IShapeGripHost
  void GripChanged() override { NoteChange(); }
  void RepaintPicture() override;
  void FitTextShape(TShapeMod& shape) override;
  void GripReleased(TShapeMod& shape) override;

  // The tree text of a shape ("* " first while hidden); the shape panel
  // refreshes it.
  QString NodeText(const TShapeMod& shape) const;

private:
  // The test programs' and the benchmarks' view into the controls and the
  // state (tests/report/report_form_view.h).
  friend class TReportFormView;

  void CreateControls();
  void CreateToolBar();
  void CreateTreeMenu();
  void SetOwnerMenuCaption(const QString& caption);
  bool RoomForShape();
  TShapeMod* NewShapeControl(TShapeModType kind);
  void HookShape(TShapeMod& shape);
  // A new shape with the record rec under the next index, hooked to the editor
  // (a shape read from a file, or a copy).
  TShapeMod* NewShapeFromRecord(const TShapeRec& rec);
  void AddTreeNode(int index);
  void AfterZoom();
  void UpdateZoomLabel();
  void TreeDragOver(int X, int Y, bool& Accept);
  void TreeDragDrop(int X, int Y);
  void MoveSelectedBy(int dx, int dy);
  bool SelectionInNodeMode() const;
  // The shape panel's node buttons show the selection's node-editing mode,
  // its position edits where the selection's nodes lie now.
  void ShowNodeModeOnPanel();
  void LeaveNodeMode(TShapeMod& shape);
  void TakeLoadedReport(TReportLoad& loaded, const QString& title);

  // ---- state
  TReportWindowState state_;
  // The pictures beside reports that this editor read or wrote, as it left
  // them: a save writes over them unasked (files_not_named.h). Kept across
  // new reports, as the files stay.
  TKnownFiles knownPictures_;
  // The zoom: the background picture's size at 100 % and the factor K.
  int32_t Picture_Width = 1000, Picture_Height = 1000;
  long double FKMashtab = 1.0L;
  // The selected shape; nullptr: none.
  TShapeMod* MoveShape = nullptr;
  // The property panel under the tree (a shape's, the all-shapes one, or none).
  TCustomFrame* curFrame = nullptr;
  // The program's key handler while the editor shows and holds the hook.
  std::function<void(TKeyHookMessage&)> OldWndApplicationKeyDown;
  int32_t CountShapeMod = 0;
  int nodeGridStep_ = 1;
  // MaxReportShapes slots; slot i holds the shape whose Num is i.
  std::vector<TShapeMod*> ShapesMod;
  // The clean background picture at 100 %.
  std::unique_ptr<TBitmap> oldBackBMPplane;
  std::unique_ptr<TShapeModSizeAll> ShapeModSizeAll;
  // The title of an unnamed report in the language last applied.
  QString firstTitle_;
  TPlanningContext& context_;
  TReportLanguageDependents languageDependents_{context_};
  IChildWindowOwner* owner_ = nullptr;
  bool active_ = false;
  bool hookInstalled_ = false;
  bool treeUpdating_ = false;
  std::vector<std::unique_ptr<TReportTreeData>> treeData_;
  // The grip a new rectangle-like shape is being sized with, while the button
  // that made it stays down on the picture.
  TShapeModSize* creationGrip_ = nullptr;

  // ---- controls
  TToolBar* ToolBar = nullptr;
  std::array<TToolButton*, ReportButtonCount> Buttons{};
  TLabel* LabelX = nullptr;
  TLabel* LabelY = nullptr;
  TLabel* LabelZoom = nullptr;
  TPanel* LeftPanel = nullptr;
  TTreeView* TreeView = nullptr;
  // The property panel's place under the tree: it scrolls a panel taller
  // than the room the column leaves it.
  TScrollBox* PropertyArea = nullptr;
  TScrollBox* ScrollBox = nullptr;
  TImage* ImageBMP = nullptr;
  TPanel* BottomPanel = nullptr;
  TButton* CloseButton = nullptr;
  TSaveDialog* SaveDialog = nullptr;
  TOpenDialog* OpenDialog = nullptr;
  TSaveDialog* SavePictureDialog = nullptr;
  TPopupMenu* TreePopup = nullptr;
  TMenuItem* TreeDeleteItem = nullptr;
  TMenuItem* TreeCopyItem = nullptr;
  TMenuItem* TreeVisibleItem = nullptr;
};

// Makes the program's report editor and puts it in context as the report
// window and this library's editor, and its language dependents as those a
// language switch rebuilds. Freeing the editor takes it out again.
TReportForm* MakeReportForm(TPlanningContext& context);
// Registers MakeReportForm among the program's start-up forms, for context.
void RegisterReportForm(TPlanningContext& context);
// The language dependents of the editor in context; nullptr without one.
ILanguageDependents* ReportLanguageDependents(const TPlanningContext& context);
