/*
 * Builds the report editor's window and runs its tool bar, shape tree, property column, zoom, keys
 * and closing. Clicks, menu items and hooked keys end in methods that share the shape list
 * (ShapesMod up to CountShapeMod), the selected shape MoveShape, the zoom FKMashtab and the change
 * mark state_.isChange. The controls are made once by the constructor, while FreeCreate and
 * StartCreate drop and remake the content they show. A zoom change sets FKMashtab, then sizes the
 * picture control, then calls AfterZoom to bring the shapes along. Closing only hides the window;
 * the program-wide key hook is held from showing to closing.
 */
#include "report/report_form.h"

#include "plan/project_panel.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/actions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"
#include "platform/ui/buttons.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/image.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "project/main_form.h"
#include "project/main_form_pictures.h"
#include "project/planning_context.h"
#include "project/program_startup.h"
#include "report/measure_back_bmp_form.h"
#include "report/property_report_frame.h"
#include "report/property_shape_frame.h"
#include "report/report_file.h"
#include "report/report_texts.h"
#include "report/shape_property_form.h"
#include "report/zoom_steps.h"

#include <algorithm>
#include <variant>

namespace {

constexpr TColor kReportAreaGrey = static_cast<TColor>(0x808080);
constexpr int kReportLeftColumn = 254;
// Height the property area asks for while no panel is in it.
constexpr int kReportPropertyHeight = 280;
// What the shape tree keeps of the left column however tall the property
// panel is: the rest of the panel scrolls.
constexpr int kReportTreeLeast = 80;

// One row of the tool bar. Hint points at the resource string, not at a loaded text, so that
// ReloadTexts can fetch it again in another language.
struct TReportButtonText {
  const TResourceString* Hint;
  bool Check;
  // The file commands show the main window's pictures of the same commands.
  std::variant<TButtonPicture, TMainCommand> Picture;
};
// The tool bar, in order; the check buttons form the tool group.
const TReportButtonText kReportButtons[ReportButtonCount] = {
    {&SReportOpenHint, false, TMainCommand::OpenProject},
    {&SReportSaveHint, false, TMainCommand::SaveProject},
    {&SReportSaveAsHint, false, TMainCommand::SaveProjectAs},
    {&SReportDeleteHint, false, TMainCommand::CloseProject},
    {&SReportPrintHint, false, pbPrint},
    {&SReportPictureHint, false, pbCreatePicture},
    {&SReportZoomOutHint, false, pbZoomOut},
    {&SReportZoomInHint, false, pbZoomIn},
    {&SReportFitHint, false, pbZoomAll},
    {&SReportActualSizeHint, false, pbActualSize},
    {&SReportPropertyHint, false, pbToolProperties},
    {&SReportPickHint, true, pbSelect},
    {&SReportTextHint, true, pbText},
    {&SReportTextInRectHint, true, pbTextInRect},
    {&SReportRectangleHint, true, pbRectangle},
    {&SReportRoundRectHint, true, pbRoundRect},
    {&SReportEllipseHint, true, pbEllipse},
    {&SReportPoligoneHint, true, pbPolygon},
    {&SReportPolylineHint, true, pbPolyline},
};

// The variant has just two alternatives, so when get_if finds no TButtonPicture, the std::get of
// TMainCommand cannot throw.
void ShowReportButtonPicture(TToolButton& button, const std::variant<TButtonPicture, TMainCommand>& picture) {
  if (const auto* own = std::get_if<TButtonPicture>(&picture))
    SetButtonPicture(button, *own);
  else
    SetMainCommandPicture(button, std::get<TMainCommand>(picture));
}

}  // namespace

// The order at the end matters: ReloadTexts writes captions and hints into controls that
// CreateControls must have made, and StartCreate takes its title from firstTitle_.
TReportForm::TReportForm(TComponent* AOwner, TPlanningContext& context) : TForm(AOwner), context_(context) {
  SetBounds(0, 0, 1000, 700);
  SetPosition(poMainFormCenter);
  CreateControls();
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnActivate = [this](TObject*) { active_ = true; };
  OnDeactivate = [this](TObject*) { active_ = false; };
  firstTitle_ = LoadResString(SFirstReportTitle);
  ReloadTexts();
  StartCreate();
}

// The key hook goes back first, because the installed function captures this editor. Each pointer
// in the context is cleared only while it still names this editor, so that one registered by
// another editor stays.
TReportForm::~TReportForm() {
  if (hookInstalled_ && Application) {
    Application->OnKeyHook = OldWndApplicationKeyDown;
    hookInstalled_ = false;
  }
  FreeCreate();
  if (&context_.LanguageDependents() == &languageDependents_) context_.SetLanguageDependents(nullptr);
  if (context_.ReportEditorClosing() == this) context_.SetReportEditorClosing(nullptr);
  if (context_.ReportEditor() == this) {
    context_.SetReportEditor(nullptr);
    if (context_.ReportWindowSlot() == this) context_.SetReportWindow(nullptr);
  }
}

// ---- layout -----------------------------------------------------------------------------

void TReportForm::CreateControls() {
  CreateToolBar();

  BottomPanel = new TPanel(this);
  BottomPanel->SetParent(this);
  BottomPanel->SetCaption(QString());
  BottomPanel->SetHeight(36);
  BottomPanel->SetAlign(alBottom);
  CloseButton = new TButton(this);
  CloseButton->SetParent(BottomPanel);
  CloseButton->SetBounds(8, 6, 90, 25);
  CloseButton->OnClick = [this](TObject*) { Close(); };

  LeftPanel = new TPanel(this);
  LeftPanel->SetParent(this);
  LeftPanel->SetCaption(QString());
  LeftPanel->SetWidth(kReportLeftColumn);
  LeftPanel->SetAlign(alLeft);
  PropertyArea = new TScrollBox(this);
  PropertyArea->SetParent(LeftPanel);
  PropertyArea->SetHeight(kReportPropertyHeight);
  PropertyArea->SetAlign(alBottom);
  // Set only after PropertyArea exists, since FitPropertyArea writes its height and scroll range.
  LeftPanel->OnResize = [this](TObject*) { FitPropertyArea(); };
  TreeView = new TTreeView(this);
  TreeView->SetParent(LeftPanel);
  TreeView->SetAlign(alClient);
  TreeView->SetDragMode(dmAutomatic);
  TreeView->OnChange = [this](TObject*, TTreeNode* node) {
    // Changes the editor itself makes to the tree while treeUpdating_ is set must not count as the
    // user choosing a node.
    if (!treeUpdating_) TreeNodeClicked(node);
  };
  TreeView->OnDragOver = [this](TObject*, TObject* Source, int X, int Y, TDragState, bool& Accept) {
    // Only a drag begun in this tree is taken; TreeDragOver can still turn Accept off for the spot
    // under the pointer.
    Accept = Source == TreeView;
    if (Accept) TreeDragOver(X, Y, Accept);
  };
  TreeView->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) {
    if (Source == TreeView) TreeDragDrop(X, Y);
  };
  TreeView->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != mbRight) return;
    // A right click first selects the node under the pointer, so that the menu acts on what was
    // clicked. Beside the nodes the earlier selection stays and the menu acts on that.
    if (TTreeNode* node = TreeView->GetNodeAt(X, Y)) SelectTreeNode(node);
    TreeNodeClicked(TreeView->Selected());
    const TPoint at = TreeView->ClientToScreen({X, Y});
    TreePopup->Popup(at.X, at.Y);
  };
  CreateTreeMenu();

  ScrollBox = new TScrollBox(this);
  ScrollBox->SetParent(this);
  ScrollBox->SetColor(kReportAreaGrey);
  ScrollBox->SetAlign(alClient);
  ImageBMP = new TImage(this);
  ImageBMP->SetParent(ScrollBox);
  // The bitmap is stretched to the control's bounds, so zooming means resizing the control; the
  // bitmap keeps its own size.
  ImageBMP->SetStretch(true);
  ImageBMP->SetBounds(1, 2, Picture_Width, Picture_Height);
  ImageBMP->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    PictureMouseDown(b, s, x, y);
  };
  ImageBMP->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { PictureMouseMove(s, x, y); };
  ImageBMP->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    PictureMouseUp(b, s, x, y);
  };

  SaveDialog = new TSaveDialog(this);
  SaveDialog->SetDefaultExt(QStringLiteral("mpreport"));
  SaveDialog->SetOptions(SaveDialog->Options() | TOpenOptions{ofOverwritePrompt});
  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetDefaultExt(QStringLiteral("mpreport"));
  SavePictureDialog = new TSaveDialog(this);
  SavePictureDialog->SetDefaultExt(QStringLiteral("bmp"));
  SavePictureDialog->SetOptions(SavePictureDialog->Options() | TOpenOptions{ofOverwritePrompt});
}

// Loads the texts again in the current language without touching shapes or zoom. The constructor
// calls it before StartCreate has built the tree, hence the test for a root node at the end.
void TReportForm::ReloadTexts() {
  // A report's own title (its file, or the project window's numbering) is no
  // interface text; the title of a report not yet named is.
  const QString firstTitle = LoadResString(SFirstReportTitle);
  // firstTitle_ still holds the text as last loaded, so only a caption nobody has replaced matches
  // it. It takes the new text after this comparison; updated earlier, the old title would no
  // longer be recognised.
  if (TForm::Caption() == firstTitle_) TForm::SetCaption(firstTitle);
  firstTitle_ = firstTitle;
  CloseButton->SetCaption(LoadResString(SReportClose));
  for (int i = 0; i < ReportButtonCount; ++i)
    Buttons[static_cast<size_t>(i)]->SetHint(LoadResString(*kReportButtons[i].Hint));
  TreeDeleteItem->SetCaption(LoadResString(SReportTreeDelete));
  TreeCopyItem->SetCaption(LoadResString(SReportTreeCopy));
  TreeVisibleItem->SetCaption(LoadResString(SReportTreeVisible));
  SaveDialog->SetFilter(LoadResString(SReportFileFilter));
  SaveDialog->SetTitle(LoadResString(SSaveVandrelReport));
  OpenDialog->SetFilter(LoadResString(SReportFileFilter));
  OpenDialog->SetTitle(LoadResString(SOpenViviraReport));
  SavePictureDialog->SetFilter(LoadResString(SBitmapFileFilter));
  UpdateZoomLabel();
  // The root's text is the language's; the shapes' texts are their values.
  if (TTreeNode* root = RootNode()) root->SetText(LoadResString(SReportRootNode));
}

// The index i serves both kReportButtons and Buttons, and the handlers below use TReportButton
// values for the same index. The table's rows and that enumeration must therefore keep the same
// order.
void TReportForm::CreateToolBar() {
  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetHeight(28);
  ToolBar->SetAlign(alTop);
  for (int i = 0; i < ReportButtonCount; ++i) {
    auto* button = new TToolButton(this);
    if (kReportButtons[i].Check) {
      button->SetStyle(tbsCheck);
      button->SetGrouped(true);
    }
    button->SetParent(ToolBar);
    ShowReportButtonPicture(*button, kReportButtons[i].Picture);
    Buttons[static_cast<size_t>(i)] = button;
  }
  // Hidden, but it keeps its place in the table and in Buttons, so the indexes after it do not
  // shift.
  Buttons[rbTextInRect]->SetVisible(false);
  const auto on = [this](TReportButton b, std::function<void()> run) {
    Buttons[b]->OnClick = [run = std::move(run)](TObject*) { run(); };
  };
  on(rbOpenReport, [this] {
    // The question about unsaved changes comes before the load; a Cancel or a save that fails
    // leaves the present report in place.
    if (MayReplaceChangedReport()) LoadReport(QString());
  });
  on(rbSaveReport, [this] { SaveReport(false); });
  on(rbSaveReportAs, [this] { SaveReport(true); });
  on(rbDeleteReport, [this] { DeleteReport(); });
  on(rbPrint, [this] { PrintReport(); });
  on(rbCreatePicture, [this] { CreatePicture(); });
  on(rbZoomOut, [this] { ZoomOut(); });
  on(rbZoomIn, [this] { ZoomIn(); });
  on(rbFitToScreen, [this] { FitToScreen(); });
  on(rbActualSize, [this] { ActualSize(); });
  on(rbPickTool, [this] { ChooseTool(shpMove); });
  on(rbText, [this] { ChooseTool(shpText); });
  on(rbTextInRect, [this] { ChooseTool(shpText, true); });
  on(rbRectangle, [this] { ChooseTool(shpRectangle); });
  on(rbRoundRectangle, [this] { ChooseTool(shpRoundrect); });
  on(rbEllipse, [this] { ChooseTool(shpEllipse); });
  on(rbPoligone, [this] { ChooseTool(shpPoligon); });
  on(rbPolyline, [this] { ChooseTool(shpPolyline); });
  on(rbProperty, [this] { RunShapePropertyDialog(context_, state_.NewShapes, CountShapeMod); });

  // The status at the bar's right end.
  const auto label = [this](const QString& text, int left) {
    auto* l = new TLabel(this);
    l->SetParent(ToolBar);
    l->SetCaption(text);
    l->SetBounds(left, 6, 90, 16);
    return l;
  };
  // The hidden button is counted too. With the table's 19 rows and buttons 24 pixels wide, the
  // labels start at 19 * 24 + 16 = 472, then 562 and 652.
  const int statusLeft = ReportButtonCount * ToolBar->ButtonWidth() + 16;
  LabelX = label(QStringLiteral("X: 100"), statusLeft);
  LabelY = label(QStringLiteral("Y: 100"), statusLeft + 90);
  // Empty here; UpdateZoomLabel fills it when ReloadTexts runs.
  LabelZoom = label(QString(), statusLeft + 180);
}

void TReportForm::CreateTreeMenu() {
  TreePopup = new TPopupMenu(this);
  const auto item = [this](std::function<void()> run) {
    auto* i = new TMenuItem(this);
    i->OnClick = [run = std::move(run)](TObject*) { run(); };
    TreePopup->Items()->Add(i);
    return i;
  };
  TreeDeleteItem = item([this] { TreeMenuDelete(); });
  TreeCopyItem = item([this] { CopyShape(); });
  TreeVisibleItem = item([this] { ToggleVisible(); });
  // The items are enabled anew at each opening, because the selected shape can enter or leave node
  // mode between two openings.
  TreePopup->OnPopup = [this](TObject*) {
    const bool free = !SelectionInNodeMode();
    for (TMenuItem* i : {TreeDeleteItem, TreeCopyItem, TreeVisibleItem}) i->SetEnabled(free);
  };
}

// ---- life cycle -------------------------------------------------------------------------

void TReportForm::StartCreate() {
  // Expects a first start or a FreeCreate before it: the slots are overwritten with null without
  // freeing any shape they held. The fresh state_ also replaces the change mark, the current tool
  // and the settings for new shapes.
  owner_ = nullptr;
  // Made anew, the report is an unnamed one.
  TForm::SetCaption(firstTitle_);
  state_ = TReportWindowState{};
  Picture_Width = FirstReportPictureSide;
  Picture_Height = FirstReportPictureSide;
  FKMashtab = 1.0L;
  // The list has its full length from the start. Slots from CountShapeMod on are unused, so code
  // must go by the count and not by the vector's size.
  ShapesMod.assign(MaxReportShapes, nullptr);
  CountShapeMod = 0;
  // An empty bitmap tells FormShow that there is no picture yet, and the first size set above then
  // stays.
  oldBackBMPplane = std::make_unique<TBitmap>();
  RebuildTree();
  ShapeModSizeAll = std::make_unique<TShapeModSizeAll>(this, ScrollBox, this);
  ChooseTool(shpMove);
  MoveShape = nullptr;
}

// Undoes StartCreate: shapes, property panel, kept picture, ShapeModSizeAll and tree nodes go,
// while the window's controls stay for the next StartCreate. The selection is dropped first, while
// its shape still exists.
void TReportForm::FreeCreate() {
  const TScrollBoxBatch batch(*ScrollBox);
  DeselectShapeMod();
  // The all-shapes panel holds copies of the shapes' records: it goes with them.
  PlacePropertyPanel(nullptr);
  for (int i = CountShapeMod - 1; i >= 0; --i) {
    TShapeMod* shape = ShapesMod[static_cast<size_t>(i)];
    // The slot is emptied before the shape is freed, so that code reached from Free and looking
    // through the list finds null, not a shape being destroyed.
    ShapesMod[static_cast<size_t>(i)] = nullptr;
    if (shape) shape->Free();
  }
  CountShapeMod = 0;
  ShapesMod.clear();
  oldBackBMPplane.reset();
  ShapeModSizeAll.reset();
  creationGrip_ = nullptr;
  // Clearing the nodes can raise OnChange; the flag keeps that from reaching TreeNodeClicked when
  // the shapes are already gone.
  treeUpdating_ = true;
  if (TreeView) TreeView->Items()->Clear();
  treeUpdating_ = false;
  treeData_.clear();
}

// Removes the shapes but keeps the slots, the picture and the tool, so work can go on at once. It
// does not mark the report changed; the key handler calls NoteChange itself.
void TReportForm::ClearShapesMod() {
  const TScrollBoxBatch batch(*ScrollBox);
  DeselectShapeMod();
  for (int i = CountShapeMod - 1; i >= 0; --i) {
    TShapeMod* shape = ShapesMod[static_cast<size_t>(i)];
    ShapesMod[static_cast<size_t>(i)] = nullptr;
    if (shape) shape->Free();
  }
  CountShapeMod = 0;
  RebuildTree();
}

// Takes over the frame and frees the one shown before. Passing the frame already shown keeps it,
// and null leaves the area empty; the area is fitted again in each case.
void TReportForm::PlacePropertyPanel(TCustomFrame* frame) {
  if (curFrame && curFrame != frame) curFrame->Free();
  curFrame = frame;
  if (frame) {
    frame->SetParent(PropertyArea);
    frame->SetAlign(alTop);
  }
  FitPropertyArea();
}

void TReportForm::FitPropertyArea() {
  // The surface reaches 10 pixels past the panel; the area shows as much of
  // it as the column has room for beside the tree, and scrolls the rest.
  const int wanted = curFrame ? curFrame->Height() + 10 : kReportPropertyHeight;
  // For a panel 400 high, 410 is wanted. In a column 450 high the tree keeps 80, so the area gets
  // 370 and scrolls over 410. In a column lower than 80 the room is held at 0 instead of going
  // negative.
  PropertyArea->SetVertScrollRange(curFrame ? wanted : 0);
  const int room = std::max(0, LeftPanel->ClientHeight() - kReportTreeLeast);
  PropertyArea->SetHeight(std::min(wanted, room));
}

// Control pixels to picture units. FKMashtab is pixels per unit, so at zoom 2 a distance of 300
// pixels is 150 units. The result is not rounded, unlike that of CalcPosValue.
long double TReportForm::CalcPosPoint(int pixels) const { return pixels / FKMashtab; }

// The way back, rounded to whole pixels: at zoom 0.5, 150 units become 75 pixels.
int TReportForm::CalcPosValue(long double units) const { return RoundToInt32(units * FKMashtab); }

// ---- the project window's side ----------------------------------------------------------

void TReportForm::SetOwnerMenuCaption(const QString& caption) {
  // The hint reads "Restore report" or "New report": the caption without its
  // leading "&".
  if (owner_) owner_->SetReportsMenuEntry(caption, (caption + QStringLiteral(" report")).mid(1));
}

// Null for an index outside the shapes in use, including the empty slots past CountShapeMod, so
// callers must test the result.
TShapeMod* TReportForm::ShapeAt(int index) const {
  return index >= 0 && index < CountShapeMod ? ShapesMod[static_cast<size_t>(index)] : nullptr;
}

void TReportForm::SetPictureCursor(TCursor cursor) { ImageBMP->SetCursor(cursor); }

// Both the kept bitmap and the shown one take the picture: FormShow later reads the size from the
// kept one. The control is sized at the current zoom.
void TReportForm::SetPlanPicture(const TBitmap& picture) {
  oldBackBMPplane->Assign(picture);
  ImageBMP->Picture()->Assign(picture);
  Picture_Width = picture.Width();
  Picture_Height = picture.Height();
  SizePictureControl();
}

void TReportForm::Show() {
  TForm::Show();
  SetFocus();
}

// Lends the open dialog to a caller with its own title and puts the editor's title back whether or
// not a file was chosen. On Cancel fileName is left as it was.
bool TReportForm::ChooseReportFile(const QString& title, const QString& initialFolder, QString& fileName) {
  OpenDialog->SetTitle(title);
  OpenDialog->SetInitialDir(initialFolder);
  OpenDialog->SetFileName(QString());
  const bool chosen = OpenDialog->Execute();
  OpenDialog->SetTitle(LoadResString(SOpenViviraReport));
  if (!chosen) return false;
  fileName = OpenDialog->FileName();
  return true;
}

QString TReportForm::SaveExtension() const { return SaveDialog->DefaultExt(); }

// ---- showing and closing ----------------------------------------------------------------

void TReportForm::FormShow(TObject*) {
  // Centred on the main window the first time it shows; afterwards it opens
  // where the user left it.
  SetPosition(poDesigned);
  SetOwnerMenuCaption(QStringLiteral("&Restore"));
  // Shown again while it shows, the editor keeps the handler it saved first.
  if (!hookInstalled_ && Application) {
    // The earlier handler is kept for two uses: ApplicationKeyDown passes on the keys that are not
    // the editor's, and FormClose puts it back.
    OldWndApplicationKeyDown = Application->OnKeyHook;
    Application->OnKeyHook = [this](TKeyHookMessage& message) { ApplicationKeyDown(message); };
    hookInstalled_ = true;
  }
  if (!oldBackBMPplane->Empty()) {
    Picture_Width = oldBackBMPplane->Width();
    Picture_Height = oldBackBMPplane->Height();
  }
  // Each showing starts at actual size. The zoom must be set before the picture control is sized
  // and the shapes are placed, as both are worked out from it.
  FKMashtab = 1.0L;
  SizePictureControl();
  PlaceAllShapes();
  UpdateZoomLabel();
  ChooseTool(shpMove);
}

void TReportForm::FormCloseQuery(TObject*, bool& CanClose) {
  if (!state_.isChange) return;
  // Nobody is there to answer while the program ends on a signal, and the
  // program ends whatever the writes bring.
  if (Application && Application->ClosingForSignal()) {
    KeepReportUnattended();
    // With the mark gone, a further close query passes without a question.
    state_.isChange = false;
    return;
  }
  CanClose = MayReplaceChangedReport();
  // The mark is dropped after a No as well, or CloseNow would go on reporting the window as not
  // closed.
  if (CanClose) state_.isChange = false;
}

// True when nothing is unsaved, when the user answers No, or when Yes leads to a successful save.
// Cancel and a failed save give false. A No does not clear the change mark here; that is left to
// the caller.
bool TReportForm::MayReplaceChangedReport() {
  if (!state_.isChange) return true;
  const int answer = MessageDlg(LoadResString(SReportWasChanged), mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0);
  if (answer == mrNo) return true;
  return answer == mrYes && SaveReport(false);
}

// A hidden editor with unsaved changes still goes through Close, so that its question is asked.
// The answer is read from the window's state afterwards, because the query may have refused.
bool TReportForm::CloseNow() {
  if (!Visible() && !state_.isChange) return true;
  TForm::Close();
  return !Visible() && !state_.isChange;
}

void TReportForm::FormClose(TObject*, TCloseAction& Action) {
  // Hiding keeps the form and its shapes, so the report is there when the window is shown again.
  Action = caHide;
  DeselectShapeMod();
  if (hookInstalled_ && Application) {
    Application->OnKeyHook = OldWndApplicationKeyDown;
    OldWndApplicationKeyDown = nullptr;
    hookInstalled_ = false;
  }
  // Must come before owner_ is cleared: without an owner SetOwnerMenuCaption does nothing and the
  // menu entry would stay at Restore.
  SetOwnerMenuCaption(QStringLiteral("&New"));
  owner_ = nullptr;
  active_ = false;
}

// ---- tools ------------------------------------------------------------------------------

void TReportForm::ChooseTool(TTypeShape tool, bool textInRect) {
  state_.CurTypeShape = tool;
  // Set on each choice, so a text-in-rectangle setting does not linger when another tool, or plain
  // text, is picked.
  state_.NewShapes.CurShapeRec.SizeTextInRect = tool == shpText && textInRect;
  TReportButton button = rbPickTool;
  switch (tool) {
    case shpText: button = textInRect ? rbTextInRect : rbText; break;
    case shpRectangle: button = rbRectangle; break;
    case shpRoundrect: button = rbRoundRectangle; break;
    case shpEllipse: button = rbEllipse; break;
    case shpPoligon: button = rbPoligone; break;
    case shpPolyline: button = rbPolyline; break;
    default: break;
  }
  if (!Buttons[button]->Down()) Buttons[button]->SetDown(true);
  // The pick tool leaves the selection alone; a drawing tool drops it first, so that no shape
  // stays selected while a new one is drawn.
  if (tool == shpMove || tool == shpNone) {
    ImageBMP->SetCursor(crCross);
  } else {
    DeselectShapeMod();
    ImageBMP->SetCursor(101);
  }
}

// ---- keys -------------------------------------------------------------------------------

bool TReportForm::SelectionInNodeMode() const {
  // True only for a selected polygon or polyline whose EditingPolyPoint is not 0. The Delete key
  // and the tree's menu hold back while it is.
  return MoveShape &&
         (MoveShape->ShapeRec.ShapeType == stPoligon || MoveShape->ShapeRec.ShapeType == stPolyline) &&
         MoveShape->EditingPolyPoint != 0;
}

// dx and dy are control pixels at the current zoom, not picture units.
void TReportForm::MoveSelectedBy(int dx, int dy) {
  if (!MoveShape) return;
  MoveShape->SetBounds(MoveShape->Left() + dx, MoveShape->Top() + dy, MoveShape->Width(), MoveShape->Height());
  MoveShape->ReCalcM();
  NoteChange();
  ShapeModSizeAll->Resize();
}

// Without a selection, Backspace removes the last shape and Delete can clear the report; with one,
// the arrows move it, Insert deselects it and Delete removes it. Handled is set only at the end of
// the selected-shape branch, so every earlier return leaves it as it came.
void TReportForm::ApplicationKeyDown(TKeyHookMessage& message) {
  // The hook sees every key of the program; the editor acts only on the keys
  // typed into it (not into its pop-up menu that is up), the others go where
  // they would without it.
  if (!active_ || !KeysTypedInto(this)) {
    if (OldWndApplicationKeyDown) OldWndApplicationKeyDown(message);
    return;
  }
  // Releases are dropped, so that one press does not act twice.
  if (message.KeyUp) return;
  const WORD key = message.Key;
  if (!MoveShape) {
    if (CountShapeMod <= 0) return;
    if (key == VK_BACK) {
      DeleteShape(CountShapeMod - 1);
      NoteChange();
    } else if (key == VK_DELETE) {
      // Clearing everything needs the tree's root selected and a Yes; with any other node, or
      // none, Delete does nothing here.
      TTreeNode* node = TreeView->Selected();
      if (node && node == RootNode() &&
          MessageDlg(LoadResString(SDeleteAllShapesKey), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes) {
        ClearShapesMod();
        NoteChange();
      }
    }
    return;
  }
  // Typed into the shape panel's inputs, the keys edit the input: Backspace
  // and Delete in its text must not delete the shape.
  if (const auto* panel = dynamic_cast<const TPropertyShapeFrame*>(curFrame); panel && panel->InputFocused()) return;
  // One picture unit in pixels, so an arrow moves the shape equally far in the report at larger
  // zooms: 2 pixels at zoom 2, 3 at zoom 3.
  const int step = RoundToInt32(FKMashtab);
  switch (key) {
    case VK_LEFT: MoveSelectedBy(-step, 0); break;
    case VK_UP: MoveSelectedBy(0, -step); break;
    case VK_RIGHT: MoveSelectedBy(step, 0); break;
    case VK_DOWN: MoveSelectedBy(0, step); break;
    // Does nothing but still counts as handled, so that Backspace deletes no shape while one is
    // selected.
    case VK_BACK: break;
    case VK_INSERT: DeselectShapeMod(); break;
    case VK_DELETE: {
      if (SelectionInNodeMode()) return;
      // The index is looked up while MoveShape still names the shape, and the selection is dropped
      // before the shape is deleted.
      const int index = IndexOfShape(MoveShape);
      DeselectShapeMod();
      if (index >= 0) DeleteShape(index);
      NoteChange();
      break;
    }
    default: return;
  }
  message.Handled = true;
}

// ---- zoom -------------------------------------------------------------------------------

void TReportForm::SizePictureControl() {
  // Works from the unzoomed size and FKMashtab, so repeated zooming adds no rounding error to the
  // picture's size. Callers set the zoom first.
  const TZoomedSize size = ZoomedPictureSize(Picture_Width, Picture_Height, FKMashtab);
  ImageBMP->SetBounds(1, 2, size.Width, size.Height);
  ScrollBox->UpdateSurface();
}

void TReportForm::UpdateZoomLabel() {
  LabelZoom->SetCaption(ZoomCaption(LoadResString(SReportZoomStatus), FKMashtab));
}

// The common end of all four zoom commands. The shapes get their places before ShapeModSizeAll is
// resized and the polygons are recalculated.
void TReportForm::AfterZoom() {
  UpdateZoomLabel();
  PlaceAllShapes();
  ShapeModSizeAll->Resize();
  for (int i = 0; i < CountShapeMod; ++i) ShapesMod[static_cast<size_t>(i)]->ResizePoly(false);
}

void TReportForm::ZoomOut() {
  // Both positions are read before the control changes size, since a smaller surface can make the
  // scroll box move them. They are set again only once the new size is in force.
  const int h = ScrollBox->HorzScrollPosition(), v = ScrollBox->VertScrollPosition();
  FKMashtab = ZoomAfterStep(FKMashtab, ReportZoomOut);
  SizePictureControl();
  ScrollBox->SetVertScrollPosition(ScrollAfterStep(v, ScrollBox->ViewportHeight(), ReportZoomOut));
  ScrollBox->SetHorzScrollPosition(ScrollAfterStep(h, ScrollBox->ViewportWidth(), ReportZoomOut));
  AfterZoom();
}

bool TReportForm::ZoomIn() {
  const TZoomedSize doubled = ZoomedPictureSize(Picture_Width, Picture_Height, ZoomAfterStep(FKMashtab, ReportZoomIn));
  // The next step is tried before anything changes, so false leaves the view as it was. A 1000 x
  // 1000 picture at zoom 32 would measure 32000 x 32000: the sides are just allowed, but
  // 1,024,000,000 pixels exceed the 750,000,000 limit.
  if (!FitsLargestReportPicture(doubled.Width, doubled.Height)) return false;
  const int sh = ScrollBox->HorzScrollPosition(), sv = ScrollBox->VertScrollPosition();
  FKMashtab = ZoomAfterStep(FKMashtab, ReportZoomIn);
  SizePictureControl();
  ScrollBox->SetHorzScrollPosition(ScrollAfterStep(sh, ScrollBox->ViewportWidth(), ReportZoomIn));
  ScrollBox->SetVertScrollPosition(ScrollAfterStep(sv, ScrollBox->ViewportHeight(), ReportZoomIn));
  AfterZoom();
  return true;
}

void TReportForm::FitToScreen() {
  ScrollBox->SetHorzScrollPosition(0);
  ScrollBox->SetVertScrollPosition(0);
  // The fit is worked out from the picture's unzoomed size, so the zoom in force before does not
  // matter.
  FKMashtab = FitZoom(ScrollBox->ViewportWidth(), ScrollBox->ViewportHeight(), Picture_Width, Picture_Height);
  SizePictureControl();
  AfterZoom();
}

void TReportForm::ActualSize() {
  FKMashtab = 1.0L;
  SizePictureControl();
  AfterZoom();
}

// ---- start-up ---------------------------------------------------------------------------

TReportForm* MakeReportForm(TPlanningContext& context) {
  // Application owns the editor; the context only points to it. The four entries set here are the
  // ones the destructor takes back, so an entry added here needs its counterpart there.
  auto* editor = TComponent::Create<TReportForm>(Application, context);
  context.SetReportEditor(editor);
  context.SetReportWindow(editor);
  context.SetReportEditorClosing(editor);
  context.SetLanguageDependents(&editor->LanguageDependents());
  return editor;
}

// The function keeps a reference to the context, which must therefore outlive the start-up
// registration.
void RegisterReportForm(TPlanningContext& context) {
  RegisterStartupForm(TStartupForm::Report, [&context] { MakeReportForm(context); });
}

// Null when there is no editor or when the one registered is not a TReportForm; dynamic_cast gives
// null for both.
ILanguageDependents* ReportLanguageDependents(const TPlanningContext& context) {
  auto* editor = dynamic_cast<TReportForm*>(context.ReportEditor());
  return editor ? &editor->LanguageDependents() : nullptr;
}

// ---- the language switch ----------------------------------------------------------------

void TReportLanguageDependents::FreeCreate() {
  // Editor and dialog are looked up in the context at each call and skipped when absent, so
  // neither has to exist at a language switch.
  if (ILanguageDependents* editor = context_.ReportEditor()) editor->FreeCreate();
  if (ILanguageDependents* dialog = context_.MeasureBackBMPDialog()) dialog->FreeCreate();
}

// The second half of the switch, to be called after FreeCreate: the editor's StartCreate fills the
// shape slots anew without freeing what they hold.
void TReportLanguageDependents::StartCreate() {
  if (ILanguageDependents* editor = context_.ReportEditor()) editor->StartCreate();
  if (ILanguageDependents* dialog = context_.MeasureBackBMPDialog()) dialog->StartCreate();
}
