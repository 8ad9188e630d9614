// The report editor's shapes: creating them, selecting and dragging them with
// the mouse, node editing, deleting, copying, placing from their records and
// the tree of shapes.

#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/image.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "project/planning_context.h"
#include "report/report_file.h"
#include "report/report_form.h"
#include "report/property_report_frame.h"
#include "report/property_shape_frame.h"
#include "report/shape_property_form.h"
#include "report/zoom_steps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Turns mouse presses, tree clicks and menu commands into changes of the report's shapes. Shape i
// sits in slot i of ShapesMod, carries Num i and is child i of the tree's root, so adding,
// deleting and reordering must keep the three in step. Records hold positions in picture units at
// zoom 1; the controls' bounds are those times FKMashtab. Selection runs through the tree:
// SelectTreeNode calls TreeNodeClicked, which sets MoveShape, goes back to the shpMove tool, makes
// the grips and shows the panel. MoveShape and the tree's data point at shape controls without
// owning them, so DeselectShapeMod comes before a shape is freed or reordered.
constexpr int kShapeTreeType = 10;

bool ReportPolyKind(TShapeModType type) { return type == stPoligon || type == stPolyline; }

// The tools whose new shape is sized by dragging on after the press. Texts take their size from
// their text and the poly kinds from their nodes, so they are left out.
bool ReportBoxTool(TTypeShape tool) {
  return tool == shpRectangle || tool == shpRoundrect || tool == shpEllipse;
}

// The default also takes in tools that draw nothing; CreateShape has turned away shpNone and
// shpMove before it asks.
TShapeModType KindOfTool(TTypeShape tool) {
  switch (tool) {
    case shpText: return stText;
    case shpRoundrect: return stRoundRect;
    case shpEllipse: return stEllipse;
    case shpPoligon: return stPoligon;
    case shpPolyline: return stPolyline;
    default: return stRectangle;
  }
}

int TreeImageOf(const TShapeRec& rec) {
  switch (rec.ShapeType) {
    case stText: return rec.SizeTextInRect ? 33 : 27;
    case stRoundRect: return 29;
    case stEllipse: return 30;
    case stPoligon: return 31;
    case stPolyline: return 32;
    default: return 28;
  }
}

}  // namespace

// ---- making shapes ----------------------------------------------------------------------

bool TReportForm::RoomForShape() {
  if (CountShapeMod < MaxReportShapes) return true;
  ShowMessage(Format(LoadResString(SReportShapesFull), {MaxReportShapes}));
  return false;
}

// The handlers hold the shape's address and pass that shape on, but the editor then mostly acts on
// MoveShape, which may be another one. The shape is made visible here, so a caller that wants it
// hidden must say so afterwards, as loading a report does.
void TReportForm::HookShape(TShapeMod& shape) {
  shape.SetEnabled(true);
  shape.SetVisible(true);
  shape.SetCursor(crDrag);
  TShapeMod* s = &shape;
  shape.OnMouseDown = [this, s](TObject*, TMouseButton b, TShiftState sh, int x, int y) {
    ShapeMouseDown(*s, b, sh, x, y);
  };
  shape.OnMouseMove = [this, s](TObject*, TShiftState sh, int x, int y) { ShapeMouseMove(*s, sh, x, y); };
  shape.OnMouseUp = [this, s](TObject*, TMouseButton b, TShiftState sh, int x, int y) {
    ShapeMouseUp(*s, b, sh, x, y);
  };
  shape.SetParent(ScrollBox);
}

// Takes the next free slot and raises the count without testing for room, so callers compare
// CountShapeMod with MaxReportShapes first. The shape has no handlers and no parent until
// HookShape.
TShapeMod* TReportForm::NewShapeControl(TShapeModType kind) {
  auto* shape = new TShapeMod(this, this);
  const int index = CountShapeMod++;
  ShapesMod[static_cast<size_t>(index)] = shape;
  shape->ShapeRec.Num = index;
  shape->ShapeRec.ShapeType = kind;
  shape->SetShape(kind);
  return shape;
}

// Adds neither a tree node nor a change mark: loading rebuilds the tree once for all its shapes,
// CopyShape does both itself.
TShapeMod* TReportForm::NewShapeFromRecord(const TShapeRec& rec) {
  TShapeMod* shape = NewShapeControl(rec.ShapeType);
  const int index = shape->ShapeRec.Num;
  shape->ShapeRec = rec;
  // The record brings the Num of the place it came from; the slot just taken must win, or Num and
  // slot would differ.
  shape->ShapeRec.Num = index;
  shape->RefreshPropertyCanvas();
  HookShape(*shape);
  return shape;
}

// X and Y are pixels of the zoomed picture. The control gets pixels, the record the same place
// divided by the zoom: at zoom 2 a press at X = 100 gives Lm = 50.
TShapeMod* TReportForm::CreateShape(int X, int Y) {
  const TScrollBoxBatch batch(*ScrollBox);
  // RoomForShape stands last because it shows a message when the report is full; without a drawing
  // tool nothing is asked or told.
  if (state_.CurTypeShape == shpNone || state_.CurTypeShape == shpMove || !RoomForShape()) return nullptr;
  const TShapeModType kind = KindOfTool(state_.CurTypeShape);
  // Read now, because selecting the new shape further down changes the tool to shpMove.
  const bool sizedByGrip = ReportBoxTool(state_.CurTypeShape);
  const long double k = FKMashtab;
  TShapeMod* shape = NewShapeControl(kind);
  const int index = shape->ShapeRec.Num;
  NoteChange();

  const TNewShapeDefaults& made = state_.NewShapes;
  TShapeRec rec = made.CurShapeRec;
  // The whole record is assigned to the shape below, so the index and kind that NewShapeControl
  // set have to be repeated in this copy of the defaults.
  rec.Num = index;
  rec.ShapeType = kind;
  if (ReportPolyKind(kind)) {
    // A poly shape starts as large as the picture less a margin of 32 pixels on each side, since
    // its nodes are still to come: a picture 1000 pixels wide gives a control 936 wide.
    // LeaveNodeMode fits it to the nodes later.
    shape->SetBounds(32, 32, ImageBMP->Width() - 64, ImageBMP->Height() - 64);
  } else {
    int w = RoundToInt32(made.ShapeRect_With * k), h = RoundToInt32(made.ShapeRect_Height * k);
    if (kind == stText) {
      // This is a first size, 6 times the default width and 3 times the default height;
      // ShapeRectResizeForInside replaces it with the text's own size once the shape is selected.
      w = RoundToInt32(k * made.ShapeRect_With * 6);
      h = RoundToInt32(made.ShapeRect_Height * 3 * k);
    }
    shape->SetBounds(SnapToGrid(X, made.ShapeRect_Alignment), SnapToGrid(Y, made.ShapeRect_Alignment), w, h);
    rec.Lm = X / k;
    rec.Tm = Y / k;
    rec.Rm = (X + w) / k;
    rec.Bm = (Y + h) / k;
  }
  if (kind == stText) {
    rec.BrushStyle = bsSolid;
    // An opaque text's background is the one chosen for texts in the
    // default-properties dialog, not the fill of the other shapes.
    if (const IShapePropertyDialog* dialog = context_.ShapePropertyDialog())
      rec.BrushColor = dialog->TextBackColor(rec.BrushColor);
  }
  if (ReportPolyKind(kind)) {
    rec.PPoly.clear();
    rec.CountPoly = 0;
    rec.Poly_Width = shape->Width();
    rec.Poly_Height = shape->Height();
  }
  shape->ShapeRec = rec;
  // Must follow the assignment of the record, which would overwrite what it works out; the width
  // and height below are then taken from the record's edges.
  if (ReportPolyKind(kind)) shape->ReCalcM();
  shape->ShapeRec.Wm = std::abs(shape->ShapeRec.Rm - shape->ShapeRec.Lm);
  shape->ShapeRec.Hm = std::abs(shape->ShapeRec.Bm - shape->ShapeRec.Tm);
  shape->RefreshPropertyCanvas();
  HookShape(*shape);

  AddTreeNode(index);
  // The node has to exist before it can be selected. From here on MoveShape is the new shape, and
  // the grips and the shape panel used below are there.
  SelectTreeNode(NodeOfShape(index));
  if (kind == stText) ShapeRectResizeForInside(index);
  // The press that made the shape is also its first node. Mode 1 stays on, so later presses go to
  // RunEditPolyPoint instead of making another shape.
  if (ReportPolyKind(kind)) {
    shape->EditingPolyPoint = 1;
    shape->ShapeRec.PPoly.push_back(TPoint{RoundToInt32(SnapToGrid(X - 31, nodeGridStep_) / k),
                                           RoundToInt32(SnapToGrid(Y - 30, nodeGridStep_) / k)});
    shape->ShapeRec.CountPoly = static_cast<int32_t>(shape->ShapeRec.PPoly.size());
    ShowNodeModeOnPanel();
    shape->Invalidate();
  }
  if (sizedByGrip) {
    // The button that made the shape is still down: its moves size the shape
    // through the bottom-right grip, as if it had been pressed there.
    // The pointer stays where it was pressed instead of jumping into the
    // grip: the grab point is that press, so the pointer's way from there
    // grows the shape as it would from the grip.
    if (TShapeModSize* grip = ShapeModSizeAll->ModSize(smsRightBottom)) {
      // The offset may be negative. With the picture at 0, a press at 100 and the grip at 140 it
      // is -40; a move to 110 arrives as -30, so the shape grows by 10.
      grip->XOffset = X + ImageBMP->Left() - grip->Left();
      grip->YOffset = Y + ImageBMP->Top() - grip->Top();
      grip->LBdown = true;
      creationGrip_ = grip;
    }
  }
  return shape;
}

// ---- the picture's mouse ----------------------------------------------------------------

void TReportForm::PictureMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != mbLeft || Shift.Contains(ssRight) || Shift.Contains(ssMiddle)) return;
  if (state_.CurTypeShape == shpMove) {
    if (!MoveShape) return;
    if (SelectionInNodeMode()) {
      const TShapeRec& r = MoveShape->ShapeRec;
      // Turns the pixel into the shape's own units. At zoom 1, with the shape's corner at 32, 32,
      // a press at 131, 130 gives 100, 100, which is also what CreateShape works out for a first
      // node there.
      const int xm = RoundToInt32(X / FKMashtab - r.Lm + 1), ym = RoundToInt32(Y / FKMashtab - r.Tm + 2);
      MoveShape->SelectNearPoint(xm, ym);
      MoveShape->RunEditPolyPoint(xm, ym);
      ShowNodeModeOnPanel();
      // A node added, deleted or moved from the picture is as much a change
      // as one made on the shape: closing must not drop it unasked.
      NoteChange();
    } else {
      DeselectShapeMod();
    }
    return;
  }
  CreateShape(X, Y);
}

void TReportForm::PictureMouseMove(TShiftState Shift, int X, int Y) {
  LabelX->SetCaption(QStringLiteral("X: ") + QString::number(PictureCoordinate(X, FKMashtab)));
  LabelY->SetCaption(QStringLiteral("Y: ") + QString::number(PictureCoordinate(Y, FKMashtab)));
  UpdateZoomLabel();
  // The grips are made anew with each selection, so the remembered one may be gone. It is compared
  // with the present bottom-right grip before anything is read through it.
  if (creationGrip_ && ShapeModSizeAll->ModSize(smsRightBottom) == creationGrip_) {
    TShapeModSize& grip = *creationGrip_;
    // The grip moves as the shape grows, so the pointer is converted with the grip's position of
    // this moment.
    grip.GripMouseMove(Shift, X + ImageBMP->Left() - grip.Left(), Y + ImageBMP->Top() - grip.Top());
  }
}

void TReportForm::PictureMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!creationGrip_) return;
  TShapeModSize* grip = creationGrip_;
  // Cleared before the grip's handlers run and even when the grip is gone: the shapes' mouse
  // handlers pass their events to the picture as long as it is set.
  creationGrip_ = nullptr;
  if (ShapeModSizeAll->ModSize(smsRightBottom) != grip) return;
  // A quick drag may bring no move between press and release (the window
  // system merges them): the shape reaches where the button came up all the
  // same.
  grip->GripMouseMove(Shift | TShiftState{ssLeft}, X + ImageBMP->Left() - grip->Left(), Y + ImageBMP->Top() - grip->Top());
  grip->GripMouseUp(Button, Shift, X + ImageBMP->Left() - grip->Left(), Y + ImageBMP->Top() - grip->Top());
}

// ---- the shapes' mouse ------------------------------------------------------------------

void TReportForm::SelectShapeMod(int Xf, int Yf) {
  // While nodes are edited the selection stays, even when another shape lies nearer.
  if (SelectionInNodeMode()) return;
  // A shape at a distance of 1000 or more is not picked. On a tie the lower index wins: distances
  // 5, 3, 3 choose index 1. When nothing is near enough the former selection stays.
  int best = 1000;
  TShapeMod* nearest = nullptr;
  for (int i = 0; i < CountShapeMod; ++i) {
    TShapeMod* shape = ShapesMod[static_cast<size_t>(i)];
    const int d = shape->GetDeltaToShape(Xf, Yf);
    if (d < best) {
      best = d;
      nearest = shape;
    }
  }
  if (nearest) MoveShape = nearest;
}

// The pressed control need not be the shape that gets selected: the point is turned into picture
// units and SelectShapeMod looks for the nearest shape. At zoom 2, a press at X = 20 in a shape
// with Lm = 50 is the point 60.
void TReportForm::ShapeMouseDown(TShapeMod& shape, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != mbLeft) return;
  const long double k = FKMashtab;
  const int Xf = RoundToInt32(X / k + shape.ShapeRec.Lm), Yf = RoundToInt32(Y / k + shape.ShapeRec.Tm);
  if (state_.CurTypeShape == shpMove) {
    SelectShapeMod(Xf, Yf);
    if (MoveShape && ReportPolyKind(MoveShape->ShapeRec.ShapeType)) {
      const TPoint inside = MoveShape->GetInsideCoord(Xf, Yf);
      const int xin = RoundToInt32(inside.X / k), yin = RoundToInt32(inside.Y / k);
      if (Shift.Contains(ssCtrl)) MoveShape->EditingPolyPoint = 2;
      if (Shift.Contains(ssAlt)) MoveShape->EditingPolyPoint = 4;
      if (MoveShape->EditingPolyPoint != 0) {
        if (Shift.Contains(ssShift)) MoveShape->SetModeEditPolyPoint(xin, yin, Shift.Contains(ssAlt));
        // Set once more after SetModeEditPolyPoint, so that with Alt held mode 4 is in force when
        // the edit runs.
        if (Shift.Contains(ssAlt)) MoveShape->EditingPolyPoint = 4;
        MoveShape->RunEditPolyPoint(xin, yin);
        ShowNodeModeOnPanel();
        MoveShape->Invalidate();
        NoteChange();
        // Drag stays off here, so a press that edits a node does not also move the whole shape.
        return;
      }
    }
    if (!MoveShape) return;
    state_.Drag = true;
    const TPoint grab = MoveShape->GetInsideCoord(Xf, Yf);
    // The grab point inside the shape; ShapeMouseMove moves the shape by the pointer's distance
    // from it.
    state_.XOffset = grab.X;
    state_.YOffset = grab.Y;
    MoveShape->SetVisibleRect(true);
    SelectTreeNode(NodeOfShape(IndexOfShape(MoveShape)));
    return;
  }
  if (state_.CurTypeShape == shpNone) return;
  DeselectShapeMod();
  // CreateShape expects pixels of the zoomed picture, so the point is multiplied by the zoom
  // again.
  CreateShape(RoundToInt32(Xf * k), RoundToInt32(Yf * k));
  NoteChange();
}

void TReportForm::ShapeMouseMove(TShapeMod& shape, TShiftState Shift, int X, int Y) {
  if (creationGrip_) {
    // The new shape lies under the pointer that sizes it.
    PictureMouseMove(Shift, X + shape.Left() - ImageBMP->Left(), Y + shape.Top() - ImageBMP->Top());
    return;
  }
  if (state_.CurTypeShape != shpMove || !MoveShape) return;
  const long double k = FKMashtab;
  const int Xf = RoundToInt32(X / k + shape.ShapeRec.Lm), Yf = RoundToInt32(Y / k + shape.ShapeRec.Tm);
  if (ReportPolyKind(MoveShape->ShapeRec.ShapeType)) {
    if (Shift.Contains(ssShift) && MoveShape->EditingPolyPoint != 3) {
      MoveShape->EditingPolyPoint = 3;
      ShowNodeModeOnPanel();
    }
    if (MoveShape->EditingPolyPoint != 0) {
      const TPoint inside = MoveShape->GetInsideCoord(Xf, Yf);
      const int xin = RoundToInt32(inside.X / k), yin = RoundToInt32(inside.Y / k);
      // In mode 4 a node follows the pointer while the left button is held; otherwise a move just
      // picks the node nearest to the pointer and changes nothing in the report.
      if (MoveShape->EditingPolyPoint == 4 && Shift.Contains(ssLeft)) {
        MoveShape->RunEditPolyPoint(xin, yin);
        ShowNodeModeOnPanel();
        NoteChange();
      } else {
        MoveShape->SelectNearPoint(xin, yin);
      }
      MoveShape->Invalidate();
      return;
    }
  }
  if (!state_.Drag) return;
  const TPoint inside = MoveShape->GetInsideCoord(Xf, Yf);
  // Keeps the grabbed spot under the pointer: grabbed at 10 and now at 25, the shape moves 15
  // pixels to the right.
  MoveShape->SetBounds(MoveShape->Left() + inside.X - state_.XOffset, MoveShape->Top() + inside.Y - state_.YOffset,
                       MoveShape->Width(), MoveShape->Height());
  MoveShape->ReCalcM();
  NoteChange();
  ShapeModSizeAll->Resize();
}

void TReportForm::ShapeMouseUp(TShapeMod& shape, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (creationGrip_) {
    PictureMouseUp(Button, Shift, X + shape.Left() - ImageBMP->Left(), Y + shape.Top() - ImageBMP->Top());
    return;
  }
  if (Button != mbLeft || !MoveShape) return;
  if (state_.Drag) {
    // The place of the release counts as one more move, so Drag must still be on; it goes off
    // right after.
    ShapeMouseMove(shape, Shift, X, Y);
    state_.Drag = false;
    const int a = state_.NewShapes.ShapeRect_Alignment;
    // Position and size meet the grid at the release, so the drag itself runs freely. This happens
    // after a plain click too. With an alignment of 10, a width that snaps to 0 becomes 10.
    MoveShape->SetBounds(SnapToGrid(MoveShape->Left(), a), SnapToGrid(MoveShape->Top(), a),
                         std::max(a, SnapToGrid(MoveShape->Width(), a)),
                         std::max(a, SnapToGrid(MoveShape->Height(), a)));
    MoveShape->ReCalcM();
    ShapeModSizeAll->Resize();
  }
  // Refreshes the node's text and the panel. It is left out while nodes are edited because
  // TreeNodeClicked would end that mode.
  if (!SelectionInNodeMode()) TreeNodeClicked(TreeView->Selected());
}

// ---- selection --------------------------------------------------------------------------

void TReportForm::ShapesSetMoved(TShapeMod* shape) {
  const TScrollBoxBatch batch(*ScrollBox);
  MoveShape = shape;
  for (int i = 0; i < CountShapeMod; ++i) {
    TShapeMod* s = ShapesMod[static_cast<size_t>(i)];
    if (s->VisibleRect() != (s == shape)) s->SetVisibleRect(s == shape);
  }
  // After a new shape this puts the drawing tool away, so the next press selects instead of
  // drawing again.
  if (state_.CurTypeShape != shpMove) ChooseTool(shpMove);
  ShapeModSizeAll->CreateShapeModSize(shape);
  RepaintPicture();
}

// Shrinks the control to its nodes and moves it by as much as the nodes' smallest coordinates, so
// they stay where they were seen. With MinX = 5 at zoom 2, a left edge of 100 becomes 110. Neither
// side ends below 16 pixels, which leaves even a single node something to be clicked on.
void TReportForm::LeaveNodeMode(TShapeMod& shape) {
  shape.EditingPolyPoint = 0;
  const TPolyExtremes e = shape.ResizeRectForPolyPoint();
  const long double k = FKMashtab;
  shape.SetBounds(shape.Left() + RoundToInt32(e.MinX * k), shape.Top() + RoundToInt32(e.MinY * k),
                  std::max(16, shape.Width()), std::max(16, shape.Height()));
  shape.ReCalcM();
  shape.SetCursor(crDefault);
}

// May be called with nothing selected, and before the grips' holder exists. It also ends a drag or
// a sizing in progress, as both work on the selected shape.
void TReportForm::DeselectShapeMod() {
  const TScrollBoxBatch batch(*ScrollBox);
  state_.Drag = false;
  creationGrip_ = nullptr;
  if (MoveShape) {
    TShapeMod& shape = *MoveShape;
    shape.SetVisibleRect(false);
    if (ShapeModSizeAll) ShapeModSizeAll->DestroyShapeModSize();
    shape.Invalidate();
    if (ReportPolyKind(shape.ShapeRec.ShapeType) && shape.EditingPolyPoint != 0) LeaveNodeMode(shape);
  } else if (ShapeModSizeAll) {
    ShapeModSizeAll->DestroyShapeModSize();
  }
  MoveShape = nullptr;
  // The shape panel names a shape and its tree node, which a later delete,
  // reorder or load takes away: it goes with the selection. The all-shapes
  // panel names none and stays.
  if (dynamic_cast<TPropertyShapeFrame*>(curFrame)) PlacePropertyPanel(nullptr);
}

// Does nothing while the all-shapes panel or none is shown.
void TReportForm::ShowNodeModeOnPanel() {
  if (auto* panel = dynamic_cast<TPropertyShapeFrame*>(curFrame); panel && MoveShape) {
    panel->ShowNodeMode(MoveShape->EditingPolyPoint);
    panel->ShowPosition();
  }
}

// Gives -1 for nullptr or a shape not in the report; NodeOfShape answers that with nullptr, so the
// two can be chained without a test between them.
int TReportForm::IndexOfShape(const TShapeMod* shape) const {
  for (int i = 0; i < CountShapeMod; ++i)
    if (ShapesMod[static_cast<size_t>(i)] == shape) return i;
  return -1;
}

// ---- deleting, copying, visibility ------------------------------------------------------

void TReportForm::DeleteShape(int index) {
  const TScrollBoxBatch batch(*ScrollBox);
  if (index < 0 || index >= CountShapeMod) return;
  // The shape may be the selected one; its grips and its panel have to go while it still exists.
  DeselectShapeMod();
  TShapeMod* going = ShapesMod[static_cast<size_t>(index)];
  // Closes the gap: with five shapes, deleting index 1 moves 2, 3 and 4 to 1, 2 and 3 and leaves
  // slot 4 empty.
  for (int i = index; i < CountShapeMod - 1; ++i) {
    TShapeMod* next = ShapesMod[static_cast<size_t>(i + 1)];
    ShapesMod[static_cast<size_t>(i)] = next;
    next->ShapeRec.Num = i;
  }
  ShapesMod[static_cast<size_t>(--CountShapeMod)] = nullptr;
  going->Free();
  // The nodes after the deleted one still carry their old indexes, so the whole tree is made
  // again. Marking the report as changed is left to the caller, as in TreeMenuDelete.
  RebuildTree();
  RepaintPicture();
}

void TReportForm::CopyShape() {
  const TScrollBoxBatch batch(*ScrollBox);
  if (!MoveShape || !RoomForShape()) return;
  TShapeMod* copy = NewShapeFromRecord(MoveShape->ShapeRec);
  const int index = copy->ShapeRec.Num;
  // All four edges move by 20 picture units, so the size stays; at zoom 2 the copy lies 40 pixels
  // away. The copy becomes the selection, so copying again steps on from there.
  copy->ShapeRec.Lm += 20;
  copy->ShapeRec.Tm += 20;
  copy->ShapeRec.Rm += 20;
  copy->ShapeRec.Bm += 20;
  PaintShapeMod(index);
  NoteChange();
  AddTreeNode(index);
  SelectTreeNode(NodeOfShape(index));
  if (copy->ShapeRec.ShapeType == stText) ShapeRectResizeForInside(index);
}

void TReportForm::ToggleVisible() {
  if (MoveShape) {
    MoveShape->SetVisible(!MoveShape->Visible());
    if (TTreeNode* node = NodeOfShape(IndexOfShape(MoveShape))) node->SetText(NodeText(*MoveShape));
  } else {
    // Without a selection each shape flips its own state: in a mixed report the hidden ones appear
    // and the shown ones vanish.
    for (int i = 0; i < CountShapeMod; ++i) {
      TShapeMod* shape = ShapesMod[static_cast<size_t>(i)];
      shape->SetVisible(!shape->Visible());
    }
    RebuildTree();
  }
  RepaintPicture();
}

// ---- placing ----------------------------------------------------------------------------

void TReportForm::PaintShapeMod(int index) {
  // Places the control from its record and draws nothing. Bounds are worked out from the unscaled
  // edges each time, so zooming in and out adds up no rounding: Lm = 10 and Rm = 50 at zoom 1.5
  // give a left of 15 and a width of 60.
  if (index < 0 || index >= CountShapeMod) return;
  TShapeMod& shape = *ShapesMod[static_cast<size_t>(index)];
  TShapeRec& r = shape.ShapeRec;
  const long double k = FKMashtab;
  // Keeps the size from before this placing, so it must be read ahead of SetBounds.
  shape.PredWidth = shape.Width();
  shape.PredHeight = shape.Height();
  r.Wm = std::abs(r.Rm - r.Lm);
  r.Hm = std::abs(r.Tm - r.Bm);
  shape.SetBounds(RoundToInt32(r.Lm * k), RoundToInt32(r.Tm * k), RoundToInt32(r.Wm * k), RoundToInt32(r.Hm * k));
}

void TReportForm::PlaceAllShapes() {
  const TScrollBoxBatch batch(*ScrollBox);
  for (int i = 0; i < CountShapeMod; ++i) PaintShapeMod(i);
}

void TReportForm::ShapeRectResizeForInside(int index) {
  // A negative index means the selected shape. For an index past the end, or a shape that is no
  // text, just the grips are placed again.
  TShapeMod* shape = index < 0 ? MoveShape : (index < CountShapeMod ? ShapesMod[static_cast<size_t>(index)] : nullptr);
  if (shape && shape->ShapeRec.ShapeType == stText) {
    // The text's size is known once it is drawn: draw it aside first.
    TBitmap scratch;
    scratch.SetSize(std::max(1, shape->Width()), std::max(1, shape->Height()));
    shape->PaintOnCanvas(*scratch.Canvas());
    TShapeRec& r = shape->ShapeRec;
    const long double a = r.FontEscapement * std::numbers::pi_v<long double> / 180;
    const long double c = std::cos(a), s = std::sin(a);
    // The upright box around the turned text: 100 by 20 at 30 degrees needs 97 by 67, at 90
    // degrees 20 by 100.
    const int w = std::abs(RoundToInt32(std::abs(c * r.Text_W) + std::abs(s * r.Text_H)));
    const int h = std::abs(RoundToInt32(std::abs(r.Text_W * s) + std::abs(r.Text_H * c)));
    shape->SetBounds(shape->Left(), shape->Top(), w, h);
    // The top left corner stays and the far edges follow; the size in pixels goes back to picture
    // units, so 97 pixels at zoom 2 are 48.5.
    r.Rm = r.Lm + w / FKMashtab;
    r.Bm = r.Tm + h / FKMashtab;
    r.Wm = std::abs(r.Rm - r.Lm);
    r.Hm = std::abs(r.Bm - r.Tm);
    shape->Invalidate();
  }
  ShapeModSizeAll->Resize();
}

void TReportForm::MoveShapeTo(int from, int to) {
  const TScrollBoxBatch batch(*ScrollBox);
  if (from < 0 || to < 0 || from >= CountShapeMod || to >= CountShapeMod || from == to) return;
  DeselectShapeMod();
  // The controls keep their stacking; their contents move so that slot i
  // holds the shape of index i and draws in that place.
  std::vector<TReportShape> contents;
  contents.reserve(static_cast<size_t>(CountShapeMod));
  for (int i = 0; i < CountShapeMod; ++i) {
    const TShapeMod& s = *ShapesMod[static_cast<size_t>(i)];
    contents.push_back({s.ShapeRec, s.Visible()});
  }
  const auto first = contents.begin();
  // The direction decides which part is rotated. Of A B C D, moving 0 to 2 gives B C A D, and
  // moving 2 to 0 gives C A B D.
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
  for (int i = 0; i < CountShapeMod; ++i) {
    TShapeMod& s = *ShapesMod[static_cast<size_t>(i)];
    s.ShapeRec = contents[static_cast<size_t>(i)].ShapeRec;
    // The record arrives with the Num of its former slot.
    s.ShapeRec.Num = i;
    s.SetShape(s.ShapeRec.ShapeType);
    s.SetVisible(contents[static_cast<size_t>(i)].Visible);
    s.RefreshPropertyCanvas();
  }
  // Until now the controls still have the bounds of their former contents.
  PlaceAllShapes();
  RebuildTree();
  RepaintPicture();
}

// ---- the tree ---------------------------------------------------------------------------

QString TReportForm::NodeText(const TShapeMod& shape) const {
  const TShapeRec& r = shape.ShapeRec;
  // These are picture units rounded to whole numbers, so the text stays the same when the zoom
  // changes.
  QString text = QStringLiteral("X=") + QString::number(RoundToInt32(r.Lm)) + QStringLiteral("  Y=") +
                 QString::number(RoundToInt32(r.Tm));
  if (r.ShapeType == stText) text += QStringLiteral("  ") + r.FontStroka;
  if (!shape.Visible()) text.prepend(QStringLiteral("* "));
  return text;
}

TTreeNode* TReportForm::RootNode() const { return TreeView->Items()->GetFirstNode(); }

TTreeNode* TReportForm::NodeOfShape(int index) const {
  TTreeNode* root = RootNode();
  return root && index >= 0 && index < root->Count() ? root->Item(index) : nullptr;
}

void TReportForm::AddTreeNode(int index) {
  TTreeNode* root = RootNode();
  if (!root) return;
  TShapeMod* shape = ShapesMod[static_cast<size_t>(index)];
  // The node keeps a bare pointer to this data and treeData_ owns it. The data lies on the heap,
  // so the pointer stays good when the vector grows.
  auto data = std::make_unique<TReportTreeData>(TReportTreeData{shape, kShapeTreeType, index});
  treeUpdating_ = true;
  TTreeNode* node = TreeView->Items()->AddChildObject(root, NodeText(*shape), data.get());
  const int image = TreeImageOf(shape->ShapeRec);
  node->SetImageIndex(image);
  node->SetSelectedIndex(image);
  root->SetExpanded(true);
  treeUpdating_ = false;
  treeData_.push_back(std::move(data));
}

void TReportForm::RebuildTree() {
  treeUpdating_ = true;
  TreeView->Items()->Clear();
  // Cleared after the nodes, which point into it.
  treeData_.clear();
  // Its Type stays 0, which is how drag and drop tell the root from a shape.
  auto rootData = std::make_unique<TReportTreeData>();
  TTreeNode* root = TreeView->Items()->AddChildObject(nullptr, LoadResString(SReportRootNode), rootData.get());
  root->SetImageIndex(1);
  root->SetSelectedIndex(1);
  treeData_.push_back(std::move(rootData));
  // Lowered before the loop, as AddTreeNode raises and lowers the flag itself.
  treeUpdating_ = false;
  for (int i = 0; i < CountShapeMod; ++i) AddTreeNode(i);
  root->SetExpanded(true);
}

void TReportForm::SelectTreeNode(TTreeNode* node) {
  if (!node) return;
  treeUpdating_ = true;
  TreeView->SetSelected(node);
  treeUpdating_ = false;
  TreeNodeClicked(node);
}

void TReportForm::TreeNodeClicked(TTreeNode* node) {
  if (MoveShape && ReportPolyKind(MoveShape->ShapeRec.ShapeType) && MoveShape->EditingPolyPoint != 0) {
    // A node of the tree ends the node editing, as a press on the picture does.
    TShapeMod& shape = *MoveShape;
    LeaveNodeMode(shape);
    if (TTreeNode* n = NodeOfShape(IndexOfShape(&shape))) n->SetText(NodeText(shape));
  }
  // A null node still ends node editing above, but selects nothing.
  if (!node) return;
  const auto* data = static_cast<const TReportTreeData*>(node->Data());
  // The index is tested against the count before it is used as a slot.
  if (data && data->Type == kShapeTreeType && data->Index < CountShapeMod) {
    TShapeMod* shape = ShapesMod[static_cast<size_t>(data->Index)];
    node->SetText(NodeText(*shape));
    ShapesSetMoved(shape);
    ShowShapePropertyFrame(*this, data->Index, node);
  } else if (node == RootNode()) {
    DeselectShapeMod();
    ShowReportPropertyFrame(*this);
  }
}

void TReportForm::TreeDragOver(int X, int Y, bool& Accept) {
  TTreeNode* target = TreeView->GetNodeAt(X, Y);
  TTreeNode* dragged = TreeView->Selected();
  const auto* data = target ? static_cast<const TReportTreeData*>(target->Data()) : nullptr;
  // Dropping on the root or on the dragged node itself is refused. Whether the dragged node is a
  // shape is tested at the drop.
  Accept = target && dragged && target != dragged && data && data->Type == kShapeTreeType;
}

void TReportForm::TreeDragDrop(int X, int Y) {
  TTreeNode* target = TreeView->GetNodeAt(X, Y);
  TTreeNode* dragged = TreeView->Selected();
  if (!target || !dragged || target == dragged) return;
  const auto* to = static_cast<const TReportTreeData*>(target->Data());
  const auto* from = static_cast<const TReportTreeData*>(dragged->Data());
  if (!to || !from || to->Type != kShapeTreeType || from->Type != kShapeTreeType) return;
  // MoveShapeTo rebuilds the tree and so frees the data behind both pointers; the indexes go in as
  // plain numbers and neither pointer is read afterwards.
  MoveShapeTo(from->Index, to->Index);
}

void TReportForm::TreeMenuDelete() {
  // While nodes are edited the command does nothing, so it cannot take the whole shape away.
  if (SelectionInNodeMode()) return;
  if (MoveShape) {
    const int index = IndexOfShape(MoveShape);
    DeleteShape(index);
    NoteChange();
    return;
  }
  // With nothing selected the command means all shapes, and asks first; an empty report brings up
  // no question.
  if (CountShapeMod > 0 &&
      MessageDlg(LoadResString(SDeleteAllShapes), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes) {
    ClearShapesMod();
    state_.isChange = false;
  }
}

// ---- the host's side --------------------------------------------------------------------

void TReportForm::GripsFollow(TShapeMod&) {
  if (ShapeModSizeAll) ShapeModSizeAll->Resize();
}

// The shapes lie over the picture and show again with it; each draws itself
// anew only when it changed.
void TReportForm::RepaintPicture() { ImageBMP->Invalidate(); }

void TReportForm::FitTextShape(TShapeMod& shape) { ShapeRectResizeForInside(IndexOfShape(&shape)); }

// The tree click's refresh without its selecting: that would make the grips
// anew while the released one is still in its handler.
void TReportForm::GripReleased(TShapeMod& shape) {
  const int index = IndexOfShape(&shape);
  TTreeNode* node = NodeOfShape(index);
  if (node) node->SetText(NodeText(shape));
  // The panel in place is filled again rather than replaced, so it shows the size the grip has
  // just given.
  if (auto* panel = dynamic_cast<TPropertyShapeFrame*>(curFrame); panel && node) panel->init(index, node);
  if (MoveShape == &shape) ShapeModSizeAll->Resize();
}
