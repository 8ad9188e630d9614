// TGLScrollbar, TGLStringGrid, TGLPopupMenu and TGLCustomControl, and the
// registration of the concrete controls.

#include "scene3d/gui/gui_controls.h"

#include "engine3d/class_registry.h"
#include "engine3d/color.h"
#include "engine3d/cross_platform.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_utils.h"
#include "engine3d/published_properties.h"
#include "engine3d/stage_log.h"
#include "engine3d/texture.h"
#include "platform/ui/canvas.h"
#include "scene3d/bitmap_font.h"
#include "scene3d/gui/gui_published.h"
#include "scene3d/scene_classes.h"
#include "scene3d/streamed_limits.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

namespace gui_compound_unit {

// Serves as the title of the message box and as the prefix of the log line, so both reports of a
// skin failure read alike.
const QString kCustomRenderErrorCaption = QStringLiteral("Exception in TGLCustomControl InternalRender function");

// All four edges count as inside, so a point on X2 or Y2 still hits. A rectangle with X2 below X1
// holds no point.
bool Inside(const TGUIRect& r, float x, float y) { return r.X1 <= x && x <= r.X2 && r.Y1 <= y && y <= r.Y2; }

// The copy is made first so that whatever else the rectangle carries comes along unchanged. Halves
// go to the even number in the default rounding mode: 2.5 becomes 2 and 3.5 becomes 4.
TGUIRect Rounded(const TGUIRect& r) {
  TGUIRect out = r;
  out.X1 = std::nearbyint(r.X1);
  out.Y1 = std::nearbyint(r.Y1);
  out.X2 = std::nearbyint(r.X2);
  out.Y2 = std::nearbyint(r.Y2);
  return out;
}

}  // namespace gui_compound_unit

namespace gcpu = gui_compound_unit;

// ---- TGLScrollbar ----------------------------------------------------------------------

TGLScrollbar::TGLScrollbar(TComponent* AOwner) : TGLFocusControl(AOwner) {}

// The descriptor is a function-local static: it is built on the first call, after the parent's, so
// it does not depend on the order in which static objects are set up. Later calls return the same
// object.
const TGLSceneObjectClass& TGLScrollbar::StaticClass() {
  static const TGLSceneObjectClass info("TGLScrollbar", &TGLFocusControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLScrollbar>);
  return info;
}

// The highest position at which a full page still ends on Max. With Min 1, Max 10 and page 3 it is
// 8, where the page covers 8, 9 and 10. With page 20 the sum is -9 and Min is returned instead.
float TGLScrollbar::TopPos() const { return std::max(FMax - FPageSize + 1, FMin); }

void TGLScrollbar::SetHorizontal(bool Value) {
  if (Value == FHorizontal) return;
  FHorizontal = Value;
  NotifyChange(this);
}

// The clamped value is compared, not the one passed in, so pushing against an end of the range
// reports nothing. OnChange fires from here; SetMin, SetMax and SetPageSize correct FPos without
// it.
void TGLScrollbar::SetPos(float Value) {
  // A page larger than the range leaves only Min.
  const float clamped = std::max(std::min(Value, TopPos()), FMin);
  if (clamped == FPos) return;
  FPos = clamped;
  NotifyChange(this);
  if (OnChange) OnChange(this);
}

// The position needs lifting at most. It cannot end above TopPos through this, because TopPos is
// never below Min.
void TGLScrollbar::SetMin(float Value) {
  if (Value == FMin) return;
  FMin = Value;
  if (FPos < FMin) FPos = FMin;
  NotifyChange(this);
}

// A value below Min is stored as Min. Lowering Max can leave the page hanging past the end, so the
// position is pulled back: with Min 1, page 3 and position 8, a new Max of 5 gives TopPos 3, and
// the position becomes 3.
void TGLScrollbar::SetMax(float Value) {
  const float stored = std::max(Value, FMin);
  if (stored == FMax) return;
  FMax = stored;
  if (FPos > TopPos()) FPos = TopPos();
  NotifyChange(this);
}

void TGLScrollbar::SetStep(float Value) {
  if (Value == FStep) return;
  FStep = Value;
  NotifyChange(this);
}

// A larger page lowers TopPos. With Min 1, Max 10 and position 8, going from page 3 to page 5
// moves the position to 6.
void TGLScrollbar::SetPageSize(float Value) {
  if (Value == FPageSize) return;
  FPageSize = Value;
  if (FPos > TopPos()) FPos = TopPos();
  NotifyChange(this);
}

// The name is kept even when no layout is set, and SetGuiLayout resolves it later.
// FGuiKnobComponent is a plain pointer into the layout's components, so it must be looked up again
// whenever the name or the layout changes.
void TGLScrollbar::SetGuiLayoutKnobName(const QString& Value) {
  if (Value == FGuiLayoutKnobName) return;
  FGuiLayoutKnobName = Value;
  FGuiKnobComponent = FGuiLayout ? FGuiLayout->GuiComponents()->FindItem(Value) : nullptr;
  NotifyChange(this);
}

// The knob is looked up before the base class takes the new layout, so no pointer into the
// previous layout is left while the base class works. Without a layout there is no knob, and
// InternalRender skips it.
void TGLScrollbar::SetGuiLayout(TGLGuiLayout* NewGui) {
  FGuiKnobComponent = NewGui ? NewGui->GuiComponents()->FindItem(FGuiLayoutKnobName) : nullptr;
  TGLFocusControl::SetGuiLayout(NewGui);
}

// A change reported by the layout may have replaced its components, which would leave the knob
// pointer stale, so the knob is found again by name. The block object ends with the inner braces,
// before the base class gets the notification.
void TGLScrollbar::NotifyChange(TObject* Sender) {
  if (Sender != nullptr && Sender == FGuiLayout) {
    TRenderBlock block(*this);
    FGuiKnobComponent = FGuiLayout->GuiComponents()->FindItem(FGuiLayoutKnobName);
  }
  TGLFocusControl::NotifyChange(Sender);
}

// Maps a place on the track to a value in a straight line. On a track from 20 to 200 with Min 1
// and Max 10, place 110 gives 1 + 90 / 180 * 9 = 5.5. The result is not clamped: a place beyond
// the track gives a value beyond the range, and SetPos does the limiting.
float TGLScrollbar::ValueAt(float T1, float T2, float t) const {
  // A range or a track of no length has one value.
  if (FMax == FMin || T2 == T1) return FMin;
  return FMin + (t - T1) / (T2 - T1) * (FMax - FMin);
}

// The inverse of ValueAt: with the same track and range, 5.5 gives 20 + 4.5 / 9 * 180 = 110. A
// track of no length needs no test here, since the formula then yields T1 by itself.
float TGLScrollbar::TrackAt(float T1, float T2, float v) const {
  if (FMax == FMin) return T1;
  return T1 + (v - FMin) / (FMax - FMin) * (T2 - T1);
}

// Y counts from the control's own corner, so callers subtract Position first, as InternalMouseMove
// does. The track is the centre region left in FRenderStatus by drawing; the X and the reverse
// functions rely on it too.
float TGLScrollbar::GetScrollPosY(float Y) const {
  const TGUIRect& c = FRenderStatus[GLAlCenter];
  return ValueAt(c.Y1, c.Y2, Y);
}

float TGLScrollbar::GetYFromPos(float Value) const {
  const TGUIRect& c = FRenderStatus[GLAlCenter];
  return TrackAt(c.Y1, c.Y2, Value);
}

float TGLScrollbar::GetScrollPosX(float X) const {
  const TGUIRect& c = FRenderStatus[GLAlCenter];
  return ValueAt(c.X1, c.X2, X);
}

float TGLScrollbar::GetXFromPos(float Value) const {
  const TGUIRect& c = FRenderStatus[GLAlCenter];
  return TrackAt(c.X1, c.X2, Value);
}

// The place of the press along the bar decides the action. Before or after the centre region it is
// a step; inside, it is a page when it misses the knob, and otherwise the start of a drag. A
// locked bar or another button does none of this, but the base class still gets the press.
void TGLScrollbar::InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  if (Button == mbLeft && !FLocked) {
    const float x = static_cast<float>(X) - Position()->X();
    const float y = static_cast<float>(Y) - Position()->Y();
    const TGUIRect& c = FRenderStatus[GLAlCenter];
    const float along = FHorizontal ? x : y;
    const float T1 = FHorizontal ? c.X1 : c.Y1;
    const float T2 = FHorizontal ? c.X2 : c.Y2;
    if (along < T1) {
      StepUp();
    } else if (along > T2) {
      StepDown();
    } else {
      // The knob covers the values from FPos to FPos + FPageSize - 1. With position 4 and page 3
      // that is 4 to 6: 3.5 pages up, 6.5 pages down, and 5 starts a drag.
      const float v = ValueAt(T1, T2, along);
      if (v < FPos) {
        PageUp();
      } else if (v > FPos + FPageSize - 1) {
        PageDown();
      } else {
        FScrolling = true;
        // Remembers where on the knob it was grabbed, so that it does not jump under the mouse.
        // Grabbed at 5 with position 4, the offset is 1; when the mouse reaches 7.2,
        // InternalMouseMove sets the position to 6.2 rounded, which is 6.
        FScrollOffs = v - FPos;
        // A bar that is its own root gets the moves without a capture.
        if (TGLBaseControl* root = GetRootControl(); root != this) root->SetActiveControl(this);
      }
    }
  }
  TGLFocusControl::InternalMouseDown(Shift, Button, X, Y);
}

// While dragging, the position follows the mouse in whole steps. SetPos clamps the result, so the
// mouse may run past either end of the track.
void TGLScrollbar::InternalMouseMove(TShiftState Shift, int X, int Y) {
  if (FScrolling) {
    const float value = FHorizontal ? GetScrollPosX(static_cast<float>(X) - Position()->X())
                                    : GetScrollPosY(static_cast<float>(Y) - Position()->Y());
    SetPos(std::nearbyint(value - FScrollOffs));
  }
  TGLFocusControl::InternalMouseMove(Shift, X, Y);
}

void TGLScrollbar::InternalMouseUp(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  if (FScrolling) {
    FScrolling = false;
    TGLBaseControl* root = GetRootControl();
    // The capture is given back only if this bar still holds it; another control may have become
    // active in the meantime, and it must not lose its place.
    if (root->ActiveControl() == this) root->SetActiveControl(nullptr);
  }
  TGLFocusControl::InternalMouseUp(Shift, Button, X, Y);
}

// During a drag the left button's release goes straight to InternalMouseUp, with no test of where
// the pointer is. Otherwise a release away from the bar could leave FScrolling set and the knob
// stuck to the mouse.
bool TGLScrollbar::MouseUp(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FScrolling && Button == mbLeft) {
    InternalMouseUp(Shift, Button, X, Y);
    return true;
  }
  return TGLFocusControl::MouseUp(Sender, Button, Shift, X, Y);
}

// As with MouseUp, a drag takes each move wherever the pointer is and reports it as handled.
bool TGLScrollbar::MouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (FScrolling) {
    InternalMouseMove(Shift, X, Y);
    return true;
  }
  return TGLFocusControl::MouseMove(Sender, Shift, X, Y);
}

// The base class draws the bar first, so the knob lies on top. The knob has its own
// FKnobRenderStatus, because writing its regions to FRenderStatus would overwrite the track that
// the mouse code measures against.
void TGLScrollbar::InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) {
  TGLFocusControl::InternalRender(rci, renderSelf, renderChildren);
  if (FGuiKnobComponent == nullptr) return;
  const TGUIRect& c = FRenderStatus[GLAlCenter];
  const float T1 = FHorizontal ? c.X1 : c.Y1;
  const float T2 = FHorizontal ? c.X2 : c.Y2;
  // Without a range the knob fills the whole track, and these starting values stand.
  float k1 = T1, length = T2 - T1;
  if (FMax != FMin) {
    k1 = std::nearbyint(TrackAt(T1, T2, FPos));
    // With Min 1, Max 10, page 3 and a track from 0 to 180, the length is TrackAt(3) = 40. At
    // position 4 the knob runs from 60 to 100, and at the last position, 8, from 140 to 180, flush
    // with the end. A page that reaches past Max + 1 gets the length of the whole track.
    length = FPos + FPageSize <= FMax + 1 ? std::nearbyint(TrackAt(T1, T2, FPageSize) - T1)
                                          : std::nearbyint(TrackAt(T1, T2, FMax) - T1);
  }
  if (FHorizontal)
    FGuiKnobComponent->RenderToArea(k1, c.Y1, k1 + length, c.Y2, FKnobRenderStatus, true, 1);
  else
    FGuiKnobComponent->RenderToArea(c.X1, k1, c.X2, k1 + length, FKnobRenderStatus, true, 1);
}

// ---- TGLStringGrid ---------------------------------------------------------------------

void TGLGridRow::Assign(const QStringList& Value) {
  // The cells are replaced before Changed is called, so code that runs from it already reads the
  // new ones. Add and Clear keep the same order.
  FStrings = Value;
  Changed();
}

int32_t TGLGridRow::Add(const QString& Value) {
  FStrings.append(Value);
  Changed();
  // The index of the new cell, counted from 0: the first Add to an empty row returns 0.
  return static_cast<int32_t>(FStrings.size()) - 1;
}

void TGLGridRow::Clear() {
  FStrings.clear();
  Changed();
}

TGLStringGrid::TGLStringGrid(TComponent* AOwner) : TGLFocusControl(AOwner) {}

// The scrollbar is not owned and may outlive the grid, so it must forget the grid here or it would
// later notify a destroyed object.
TGLStringGrid::~TGLStringGrid() {
  if (FScrollbar) FScrollbar->RemoveFreeNotification(this);
}

const TGLSceneObjectClass& TGLStringGrid::StaticClass() {
  static const TGLSceneObjectClass info("TGLStringGrid", &TGLFocusControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLStringGrid>);
  return info;
}

// Replaces the columns as a whole. Each one starts at the common FColumnSize, so widths set singly
// through SetColumnWidth are lost.
void TGLStringGrid::SetColumns(const QStringList& Titles) {
  FColumns.clear();
  for (const QString& title : Titles) FColumns.push_back(TColumn{title, FColumnSize});
  NotifyChange(this);
}

// The titles are stored but not the widths. Reading goes through SetColumns, which takes the width
// from FColumnSize; if ColumnSize arrives later, SetColumnSize gives it to the columns already
// there, so either order ends the same.
void TGLStringGrid::DefineProperties(TFiler& Filer) {
  TGLFocusControl::DefineProperties(Filer);
  QStringList titles;
  for (const TColumn& column : FColumns) titles << column.Title;
  gui_published::DefineStrings(Filer, QStringLiteral("Columns"), titles,
                               [this](const QStringList& read) { SetColumns(read); });
}

// An index outside the columns is ignored.
void TGLStringGrid::SetColumnWidth(int32_t Index, int32_t Width) {
  if (Index < 0 || Index >= static_cast<int32_t>(FColumns.size())) return;
  FColumns[static_cast<size_t>(Index)].Width = Width;
  SetGUIRedraw(true);
}

// A new common size overrides every width set singly. Passing the size already in force returns
// early and leaves those widths alone.
void TGLStringGrid::SetColumnSize(int32_t Value) {
  if (Value == FColumnSize) return;
  FColumnSize = Value;
  for (TColumn& column : FColumns) column.Width = Value;
  SetGUIRedraw(true);
}

void TGLStringGrid::SetMarginSize(int32_t Value) {
  if (Value == FMarginSize) return;
  FMarginSize = Value;
  SetGUIRedraw(true);
}

void TGLStringGrid::SetRowHeight(int32_t Value) {
  if (Value == FRowHeight) return;
  FRowHeight = Value;
  SetGUIRedraw(true);
}

TColor TGLStringGrid::HeaderColor() const { return ColorVectorToWinColor(FHeaderColor); }

// The colour is stored with alpha 1, so a header set this way is opaque.
void TGLStringGrid::SetHeaderColor(TColor Value) {
  FHeaderColor = WinColorToColorVector(Value, 1);
  SetGUIRedraw(true);
}

// The grid passes itself as the sender, so its NotifyChange does not mistake an edited row for a
// change of the scrollbar.
void TGLStringGrid::RowChanged() { NotifyChange(this); }

// Grows or cuts the list to the given count, with a negative count taken as 0. Rows are held by
// unique_ptr, so a pointer obtained from Row stays good while the list grows, but one to a row cut
// off here is left dangling.
void TGLStringGrid::SetRowCount(int32_t Value) {
  Value = std::max(Value, 0);
  while (RowCount() < Value) {
    auto row = std::make_unique<TGLGridRow>();
    // Each row reports its edits to the grid through this hook. Capturing the grid's pointer works
    // because the grid owns the row.
    row->OnChange = [this] { RowChanged(); };
    FRows.push_back(std::move(row));
  }
  if (RowCount() > Value) FRows.resize(static_cast<size_t>(Value));
  // The bar counts rows from 1, so its Max is the number of rows, not the last index.
  if (FScrollbar) FScrollbar->SetMaxDirect(static_cast<float>(Value));
  NotifyChange(this);
}

// The grid keeps ownership of the row. An index outside the list gives null, which callers must
// check.
TGLGridRow* TGLStringGrid::Row(int32_t Index) const {
  if (Index < 0 || Index >= RowCount()) return nullptr;
  return FRows[static_cast<size_t>(Index)].get();
}

// Writing past the end extends the grid: SetRow(5) on two rows makes six, with rows 2 to 4 left
// empty. A negative index is ignored.
void TGLStringGrid::SetRow(int32_t Index, const QStringList& Value) {
  if (Index < 0) return;
  if (Index >= RowCount()) SetRowCount(Index + 1);
  FRows[static_cast<size_t>(Index)]->Assign(Value);
}

int32_t TGLStringGrid::Add(const QStringList& Data) {
  // Taken before SetRow, which raises the count; the old count is the new row's index.
  const int32_t index = RowCount();
  SetRow(index, Data);
  return index;
}

// Unlike the overload taking a list, this one scrolls to keep the new row in view. The last row
// shown has index position + page - 2. With page 3 at position 1 that is 2, so adding row 2 moves
// nothing, while adding row 3 sets position 2, and rows 1 to 3 show.
int32_t TGLStringGrid::Add(const QString& Data) {
  const int32_t index = Add(QStringList{Data});
  if (FScrollbar != nullptr &&
      std::nearbyint(FScrollbar->PageSize() + FScrollbar->Pos() - 2) < static_cast<float>(index))
    FScrollbar->SetPos(static_cast<float>(index) - FScrollbar->PageSize() + 2);
  return index;
}

// Fills the grid with one row of one cell per line, replacing the old content. The text "a",
// break, "b", break splits into three parts, and dropping the empty last one leaves two rows. An
// empty text must return early, since splitting it would still yield one line. Just the pair of
// carriage return and line feed separates; a lone line feed stays in the cell.
void TGLStringGrid::SetText(const QString& Text) {
  Clear();
  if (Text.isEmpty()) return;
  QStringList lines = Text.split(QStringLiteral("\r\n"));
  // A line break ends the line before it; it starts no empty row.
  if (Text.endsWith(QStringLiteral("\r\n"))) lines.removeLast();
  for (const QString& line : lines) Add(QStringList{line});
}

// The notification moves with the link: the old bar drops the grid, and the new one will tell it
// when it is destroyed, so that Notification can clear FScrollbar.
void TGLStringGrid::SetScrollbar(TGLScrollbar* Value) {
  if (Value == FScrollbar) return;
  if (FScrollbar) FScrollbar->RemoveFreeNotification(this);
  FScrollbar = Value;
  if (FScrollbar) FScrollbar->FreeNotification(this);
  NotifyChange(this);
}

void TGLStringGrid::SetSelCol(int32_t Value) {
  if (Value == FSelCol) return;
  FSelCol = Value;
  NotifyChange(this);
}

void TGLStringGrid::SetSelRow(int32_t Value) {
  if (Value == FSelRow) return;
  FSelRow = Value;
  NotifyChange(this);
}

void TGLStringGrid::SetRowSelect(bool Value) {
  FRowSelect = Value;
  NotifyChange(this);
}

void TGLStringGrid::SetColSelect(bool Value) {
  FColSelect = Value;
  NotifyChange(this);
}

void TGLStringGrid::SetDrawHeader(bool Value) {
  FDrawHeader = Value;
  NotifyChange(this);
}

// With both flags set, the selected row and column light up together as a cross. One flag alone
// gives the whole row or the whole column, and neither gives the single cell where they meet.
bool TGLStringGrid::CellSelected(int32_t Col, int32_t RowIndex) const {
  if (FRowSelect && FColSelect) return RowIndex == FSelRow || Col == FSelCol;
  if (FRowSelect) return RowIndex == FSelRow;
  if (FColSelect) return Col == FSelCol;
  return RowIndex == FSelRow && Col == FSelCol;
}

// Finds the cell under a point given relative to the control, using the same origin, margin and
// row height as InternalRender; a change to the layout there must be repeated here. Col and
// RowIndex are written on success alone.
bool TGLStringGrid::CellAt(float X, float Y, int32_t& Col, int32_t& RowIndex) {
  // Without a row height no row has a place.
  if (BitmapFont() == nullptr || FRowHeight <= 0) return false;
  float left = 0, top = 0;
  if (FGuiComponent != nullptr) {
    left = std::nearbyint(FRenderStatus[GLAlCenter].X1);
    top = std::nearbyint(FRenderStatus[GLAlCenter].Y1);
  }
  if (FDrawHeader) top += static_cast<float>(FRowHeight);
  // Anything above the first row, the header included, is no cell, so pressing a title leaves the
  // selection alone.
  if (X < left || Y < top) return false;
  // The margin counts towards the first column. With left 0, margin 5 and widths 50 and 30, the
  // right edges are 55 and 85: X 3 falls in column 0 and X 60 in column 1, while X 90 is past the
  // last column and finds none.
  float right = left + static_cast<float>(FMarginSize);
  int32_t column = -1;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    right += static_cast<float>(FColumns[i].Width);
    if (right >= X) {
      column = static_cast<int32_t>(i);
      break;
    }
  }
  if (column < 0) return false;
  // With row height 20, the first row at 20 and Y 65, the place on screen is 45 / 20 = 2.25, so 2.
  // A bar at position 4 hides three rows, and the row becomes 5.
  auto row = static_cast<int32_t>(std::floor((Y - top) / static_cast<float>(FRowHeight)));
  if (FScrollbar != nullptr) row += static_cast<int32_t>(std::nearbyint(FScrollbar->Pos())) - 1;
  if (row < 0 || row >= RowCount()) return false;
  Col = column;
  RowIndex = row;
  return true;
}

// The selection moves before the base class handles the press, and a press that finds no cell
// keeps the old one. The focus is taken in either case.
void TGLStringGrid::InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  SetFocus();
  int32_t col = 0, row = 0;
  if (CellAt(static_cast<float>(X) - Position()->X(), static_cast<float>(Y) - Position()->Y(), col, row)) {
    SetSelCol(col);
    SetSelRow(row);
  }
  TGLFocusControl::InternalMouseDown(Shift, Button, X, Y);
}

// A bar that already has a skin follows the grid to the new layout; one without a layout is left
// so.
void TGLStringGrid::SetGuiLayout(TGLGuiLayout* NewGui) {
  TGLFocusControl::SetGuiLayout(NewGui);
  if (FScrollbar != nullptr && FScrollbar->GuiLayout() != nullptr) FScrollbar->SetGuiLayout(NewGui);
}

// When the linked bar reports a change, the rows on show may be different ones, so the grid is
// marked for rebuilding and redrawing before the base class passes the news on.
void TGLStringGrid::NotifyChange(TObject* Sender) {
  if (Sender != nullptr && Sender == FScrollbar) {
    FReBuildGui = true;
    SetGUIRedraw(true);
  }
  TGLFocusControl::NotifyChange(Sender);
}

// Clears the link when the bar is being destroyed; rendering, hit tests and the destructor all use
// FScrollbar whenever it is not null.
void TGLStringGrid::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr && AComponent == FScrollbar) FScrollbar = nullptr;
  TGLFocusControl::Notification(AComponent, Operation);
}

// The base class draws first, so the text lies on top. Besides drawing, this keeps the linked
// scrollbar fitted to the content: its place, height and page are set here on each render, and the
// visible rows follow from its position.
void TGLStringGrid::InternalRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) {
  TGLFocusControl::InternalRender(rci, renderSelf, renderChildren);
  if (BitmapFont() == nullptr) return;
  TGUIRect content;
  if (FGuiComponent != nullptr) {
    content = gcpu::Rounded(FRenderStatus[GLAlCenter]);
  } else {
    content.X2 = FWidth;
    content.Y2 = FHeight;
  }
  int32_t first = 0, last = RowCount() - 1;
  if (FRowHeight <= 0) {
    // Rows without height have no place: none is drawn.
    last = -1;
  } else if (FScrollbar != nullptr) {
    const float x = Position()->X() + content.X2 - FScrollbar->Width();
    const float y = Position()->Y() + content.Y1;
    // The bar is moved only when it is out of place, so a settled bar does not have its position
    // set again in every frame.
    if (FScrollbar->Position()->X() != x || FScrollbar->Position()->Y() != y)
      FScrollbar->Position()->SetPoint(x, y, FScrollbar->Position()->Z());
    FScrollbar->SetHeight(content.Y2 - content.Y1);
    // Counts whole rows, less one for the header: a height of 200 with rows of 20 gives 10, or 9
    // with a header. The integer division drops a row that would be cut off, and the branch above
    // keeps the divisor positive.
    const int32_t page =
        static_cast<int32_t>(content.Y2 - content.Y1) / FRowHeight - (FDrawHeader ? 1 : 0);
    // Must come before Pos is read below, since a larger page can pull the position back.
    FScrollbar->SetPageSize(static_cast<float>(page));
    // Positions count from 1 and rows from 0. Position 4 with page 9 shows rows 3 to 11, or fewer
    // when the list ends sooner.
    first = static_cast<int32_t>(std::nearbyint(FScrollbar->Pos() - 1));
    last = std::min(first + static_cast<int32_t>(std::nearbyint(FScrollbar->PageSize())) - 1, RowCount() - 1);
  }
  float x = content.X1 + static_cast<float>(FMarginSize);
  const auto rowStep = static_cast<float>(FRowHeight);
  for (size_t c = 0; c < FColumns.size(); ++c) {
    // Text is placed with y pointing up, while the content region counts downwards; hence the
    // minus sign here and the subtraction for each row.
    float y = -content.Y1;
    if (FDrawHeader) {
      RenderTextAt(rci, FColumns[c].Title, FHeaderColor, x, y);
      y -= rowStep;
    }
    // A bar at a position below 1 would give a negative first row, so drawing starts at row 0 at
    // the earliest.
    for (int32_t r = std::max(first, 0); r <= last; ++r) {
      const QString text = (*FRows[static_cast<size_t>(r)])[static_cast<int32_t>(c)];
      RenderTextAt(rci, text, CellSelected(static_cast<int32_t>(c), r) ? FFocusedColor : FDefaultColor, x, y);
      y -= rowStep;
    }
    x += static_cast<float>(FColumns[c].Width);
  }
}

// ---- TGLPopupMenu ----------------------------------------------------------------------

TGLPopupMenu::TGLPopupMenu(TComponent* AOwner) : TGLFocusControl(AOwner) {}

const TGLSceneObjectClass& TGLPopupMenu::StaticClass() {
  static const TGLSceneObjectClass info("TGLPopupMenu", &TGLFocusControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLPopupMenu>);
  return info;
}

// Returns 0 when there is no font. Callers take that as a height not known and skip sizing, hit
// tests and text.
int32_t TGLPopupMenu::CharHeight() {
  TGLCustomBitmapFont* font = BitmapFont();
  return font ? font->CharHeight() : 0;
}

// Once the skin has been drawn, the centre region is known and the height can be fitted at once.
// With height 100, a centre of 80 and five items of 20, the menu grows to 120. Before the first
// drawing the list is just stored, and InternalRender does the fitting.
void TGLPopupMenu::SetMenuItems(const QStringList& Value) {
  FMenuItems = Value;
  if (FRegionsKnown && CharHeight() > 0) {
    const TGUIRect& c = FRenderStatus[GLAlCenter];
    // Adding 0.499 before rounding takes fractions up but leaves whole numbers alone: 80.3 becomes
    // 81, and 80 stays 80.
    const float centreHeight = std::nearbyint(c.Y2 - c.Y1 + 0.499f);
    const float needed = static_cast<float>(FMenuItems.size() * CharHeight());
    if (centreHeight != needed) SetHeight(FHeight + needed - centreHeight);
  }
  NotifyChange(this);
}

void TGLPopupMenu::DefineProperties(TFiler& Filer) {
  TGLFocusControl::DefineProperties(Filer);
  gui_published::DefineStrings(Filer, QStringLiteral("MenuItems"), FMenuItems,
                               [this](const QStringList& read) { SetMenuItems(read); });
}

void TGLPopupMenu::SetMarginSize(float Value) {
  if (Value == FMarginSize) return;
  FMarginSize = Value;
  NotifyChange(this);
}

void TGLPopupMenu::SetSelIndex(int32_t Value) {
  if (Value == FSelIndex) return;
  FSelIndex = Value;
  NotifyChange(this);
}

// The menu takes both the focus and the root's active place. Losing the focus is what closes it,
// through SetFocused, and MouseDown relies on the active place to notice a press elsewhere.
void TGLPopupMenu::PopUp(int Px, int Py) {
  Position()->SetPoint(static_cast<float>(Px), static_cast<float>(Py), Position()->Z());
  SetVisible(true);
  SetFocus();
  // A control offered its own events as the active control would loop.
  if (TGLBaseControl* root = GetRootControl(); root != this) root->SetActiveControl(this);
}

// The menu hides whenever it loses the focus, however that comes about.
void TGLPopupMenu::SetFocused(bool Value) {
  TGLFocusControl::SetFocused(Value);
  if (!Value) SetVisible(false);
}

// A press that the menu does not take closes it. The active place is given up first, then the
// focus moves on, which hides the menu through SetFocused. The result stays false, so the press is
// not marked as used up by the menu.
bool TGLPopupMenu::MouseDown(TObject* Sender, TGLMouseButton Button, TShiftState Shift, int X, int Y) {
  const bool taken = TGLFocusControl::MouseDown(Sender, Button, Shift, X, Y);
  if (taken) return true;
  TGLBaseControl* root = GetRootControl();
  if (root != this && root->ActiveControl() == this) {
    root->SetActiveControl(nullptr);
    NextControl();
    // No other control took the focus: the menu gives it up all the same.
    if (root->FocusedControl() == this) root->SetFocusedControl(nullptr);
  }
  return false;
}

// Turns a point relative to the control into a line number: with the centre starting at 10 and a
// character height of 16, Y 45 gives 35 / 16, cut to 2. The index is not held against the list, so
// callers that read an item must test it, as InternalMouseDown does.
bool TGLPopupMenu::ItemAt(float X, float Y, int32_t& Index) {
  const int32_t charHeight = CharHeight();
  const TGUIRect& c = FRenderStatus[GLAlCenter];
  if (charHeight <= 0 || !gcpu::Inside(c, X, Y)) return false;
  Index = static_cast<int32_t>(std::nearbyint(std::trunc((Y - c.Y1) / static_cast<float>(charHeight))));
  return true;
}

// The highlight follows the mouse; outside the centre region the last one stays.
void TGLPopupMenu::InternalMouseMove(TShiftState Shift, int X, int Y) {
  int32_t index = 0;
  if (ItemAt(static_cast<float>(X) - Position()->X(), static_cast<float>(Y) - Position()->Y(), index))
    SetSelIndex(index);
  TGLFocusControl::InternalMouseMove(Shift, X, Y);
}

void TGLPopupMenu::InternalMouseDown(TShiftState Shift, TGLMouseButton Button, int X, int Y) {
  TGLFocusControl::InternalMouseDown(Shift, Button, X, Y);
  int32_t index = 0;
  if (Button != mbLeft ||
      !ItemAt(static_cast<float>(X) - Position()->X(), static_cast<float>(Y) - Position()->Y(), index))
    return;
  if (index < 0 || index >= FMenuItems.size()) return;
  // The handler runs while the menu is still visible, and the menu is used again right after, so a
  // handler must not destroy it.
  if (OnClick) OnClick(this, index, FMenuItems[index]);
  SetVisible(false);
}

// InternalRender leaves a wanted height in FNewHeight, and it takes effect here, after the drawing
// has finished. The value -1 means that none is waiting; it is restored before SetHeight, so
// nothing set off by that call sees the old request.
void TGLPopupMenu::DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren) {
  TGLFocusControl::DoRender(rci, renderSelf, renderChildren);
  if (FNewHeight != -1) {
    const float height = FNewHeight;
    FNewHeight = -1;
    SetHeight(height);
  }
}

// Draws the skin, then checks whether its centre holds the items exactly. If not, it works out the
// height that would fit, draws the skin again with it and leaves the height in FNewHeight for
// DoRender to apply. Without a skin the menu draws nothing, its items included.
void TGLPopupMenu::InternalRender(TRenderContextInfo& rci, bool /*renderSelf*/, bool /*renderChildren*/) {
  if (FGuiComponent == nullptr) return;
  auto drawSkin = [&](bool refresh) {
    FGuiComponent->RenderToArea(0, 0, FWidth, FNewHeight != -1 ? FNewHeight : FHeight, FRenderStatus, refresh, 1);
  };
  drawSkin(FReBuildGui);
  // From now on FRenderStatus holds real regions, and SetMenuItems may use them to fit the height.
  FRegionsKnown = true;
  const int32_t charHeight = CharHeight();
  if (charHeight <= 0 || FMenuItems.isEmpty()) return;
  // A pointer into FRenderStatus, not a copy: after the second drawing below, the text is placed
  // by the new centre.
  const TGUIRect* c = &FRenderStatus[GLAlCenter];
  const float centreHeight = std::nearbyint(c->Y2 - c->Y1 + 0.499f);
  const float needed = static_cast<float>(FMenuItems.size() * charHeight);
  if (centreHeight != needed) {
    // The borders keep their size and the centre takes up the difference: height 100 with a centre
    // of 80 and 100 needed gives 120.
    const float height = (FNewHeight != -1 ? FNewHeight : FHeight) + needed - centreHeight;
    // One new height per frame: the skin is drawn once more with it, and a
    // skin that cannot reach the height does not redraw without end.
    if (height != FNewHeight) {
      FNewHeight = height;
      drawSkin(true);
    }
  }
  const TGLCustomBitmapFont* font = BitmapFont();
  if (font == nullptr) return;
  for (qsizetype i = 0; i < FMenuItems.size(); ++i)
    RenderTextAt(rci, FMenuItems[i], i == FSelIndex ? FFocusedColor : FDefaultColor, c->X1 + FMarginSize,
                 -c->Y1 - static_cast<float>(i * charHeight));
}

// ---- TGLCustomControl ------------------------------------------------------------------

TGLCustomControl::TGLCustomControl(TComponent* AOwner)
    : TGLFocusControl(AOwner), FMaterial(std::make_unique<TGLMaterial>(this)), FBitmap(std::make_unique<TBitmap>()) {
  // A change to the bitmap just raises a flag; the upload waits for InternalRender.
  FBitmap->OnChange = [this](TObject*) { FBitmapChanged = true; };
}

// The handler captures this control, so it is removed before the members go, and the bitmap cannot
// call back into a control being destroyed.
TGLCustomControl::~TGLCustomControl() { FBitmap->OnChange = nullptr; }

const TGLSceneObjectClass& TGLCustomControl::StaticClass() {
  static const TGLSceneObjectClass info("TGLCustomControl", &TGLFocusControl::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLCustomControl>);
  return info;
}

void TGLCustomControl::SetMaterial(TGLMaterial* Value) { FMaterial->Assign(Value); }

// A new layout may draw properly, so its first failure may show a message box again. NotifyChange
// does the same when the present layout changes.
void TGLCustomControl::SetGuiLayout(TGLGuiLayout* NewGui) {
  FSkinErrorShown = false;
  TGLFocusControl::SetGuiLayout(NewGui);
}

void TGLCustomControl::NotifyChange(TObject* Sender) {
  if (Sender != nullptr && Sender == FGuiLayout) FSkinErrorShown = false;
  TGLFocusControl::NotifyChange(Sender);
}

// The pixels are copied into the control's own bitmap and the caller keeps Value. Null is ignored.
// The flag is set directly, so an upload follows whether or not the copy fires OnChange.
void TGLCustomControl::SetBitmap(TBitmap* Value) {
  if (Value == nullptr) return;
  FBitmap->Assign(*Value);
  FBitmapChanged = true;
}

// The value is a 32-bit byte count followed by the image, and the two functions must stay in step.
// The last argument keeps an empty bitmap from being stored.
void TGLCustomControl::DefineProperties(TFiler& Filer) {
  TGLFocusControl::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      QStringLiteral("Bitmap.Data"),
      [this](TStream& stream) {
        // A count that is not the rest of the value, or bytes that are no
        // bitmap image, leave the bitmap as it was.
        if (stream.Size() - stream.Position() < 4) throw EFilerError("Invalid property value");
        const uint32_t count = stream.ReadValue<uint32_t>();
        // The count is widened to 64 bits before the comparison, so a very large one stays
        // positive and fails the test.
        if (int64_t{count} != stream.Size() - stream.Position()) throw EFilerError("Invalid property value");
        // Loading goes into a local bitmap, and SetBitmap runs once that has succeeded. Errors
        // from the image or the stream become EFilerError, so a reader has one kind to handle.
        TBitmap read;
        try {
          read.LoadFromStream(stream);
        } catch (const EInvalidGraphic&) {
          throw EFilerError("Invalid property value");
        } catch (const EStreamError&) {
          throw EFilerError("Invalid property value");
        }
        SetBitmap(&read);
      },
      [this](TStream& stream) {
        // The image is written to memory first, because its size has to precede it in the stream.
        TMemoryStream image;
        FBitmap->SaveToStream(image);
        stream.WriteValue<uint32_t>(static_cast<uint32_t>(image.Size()));
        stream.WriteBuffer(image.Memory(), image.Size());
      },
      !FBitmap->Empty());
}

void TGLCustomControl::DestroyHandle() {
  TGLFocusControl::DestroyHandle();
  FMaterial->DestroyHandles();
}

// Copies the bitmap to the top left of one whose sides are powers of two and hands that to the
// material's texture. A bitmap of 100 by 60 goes into 128 by 64, and the texture coordinates
// 0.78125 and 0.9375 mark the part in use.
void TGLCustomControl::UploadBitmap() {
  if (!FInternalBitmap) FInternalBitmap = std::make_unique<TBitmap>();
  const int32_t width = FBitmap->Width(), height = FBitmap->Height();
  const auto internalWidth = static_cast<int32_t>(NextPowerOfTwo(width));
  const auto internalHeight = static_cast<int32_t>(NextPowerOfTwo(height));
  FInternalBitmap->SetPixelFormat(FBitmap->PixelFormat());
  FInternalBitmap->SetSize(internalWidth, internalHeight);
  if (!FBitmap->Empty()) FInternalBitmap->Canvas()->Draw(0, 0, *FBitmap);
  // Cleared here because the drawing above went to the internal copy; the next change to FBitmap
  // raises it again.
  FBitmapChanged = false;
  TGLTexture& texture = FMaterial->Texture();
  texture.SetDisabled(false);
  texture.Assign(FInternalBitmap.get());
  FXTexCoord = static_cast<float>(width) / static_cast<float>(internalWidth);
  FYTexCoord = static_cast<float>(height) / static_cast<float>(internalHeight);
}

void TGLCustomControl::InternalRender(TRenderContextInfo& rci, bool /*renderSelf*/, bool /*renderChildren*/) {
  // Comes before the flag is tested: a handler that paints on the bitmap raises FBitmapChanged
  // through OnChange, so its work can be uploaded in this same render.
  if (OnRender) OnRender(this, FBitmap.get());
  if (FBitmapChanged) {
    // Holds back uploads for a bitmap that changes often. With a maximum of 2, two renders with a
    // pending change are let pass and the third uploads; with 0, each render with a change
    // uploads. Renders without a change do not count.
    if (FInvalidRenderCount < FMaxInvalidRenderCount) {
      ++FInvalidRenderCount;
    } else {
      FInvalidRenderCount = 0;
      UploadBitmap();
    }
  }
  float x1 = 0, y1 = 0, x2 = FWidth, y2 = FHeight;
  // Puts the origin in the middle: a control of 100 by 60 then spans -50 to 50 and -30 to 30.
  if (FCentered) {
    x1 = -FWidth / 2;
    y1 = -FHeight / 2;
    x2 = FWidth / 2;
    y2 = FHeight / 2;
  }
  if (FGuiComponent != nullptr) {
    // Stays null unless an exception is caught. A failing skin does not end the render: the
    // message is reported below, and the bitmap is still drawn.
    QString failure;
    try {
      FGuiComponent->RenderToArea(x1, y1, x2, y2, FRenderStatus, FReBuildGui, 1);
    } catch (const std::exception& error) {
      failure = QString::fromStdString(error.what());
    } catch (...) {
      failure = QStringLiteral("Unknown exception");
    }
    if (!failure.isNull()) {
      // A box inside a paint would repaint and fail again: one box until the
      // look changes, the rest to the log.
      if (!FSkinErrorShown) {
        FSkinErrorShown = true;
        ShowMessageWithCaption(failure, gcpu::kCustomRenderErrorCaption);
      } else if (TLogSession* log = GetEngineLog()) {
        log->LogError(gcpu::kCustomRenderErrorCaption + QStringLiteral(": ") + failure);
      }
    }
    // With a skin, the bitmap fills the centre region, not the whole control.
    const TGUIRect& c = FRenderStatus[GLAlCenter];
    x1 = c.X1;
    y1 = c.Y1;
    x2 = c.X2;
    y2 = c.Y2;
  }
  TGLMaterial* layoutMaterial = FGuiLayout ? FGuiLayout->Material() : nullptr;
  // The layout's material is taken off while the control's own is in use and put back at the end,
  // so the caller gets it as it was.
  if (layoutMaterial) layoutMaterial->UnApply(rci);
  FMaterial->Apply(rci);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // The corners run counterclockwise from the top right, with y negated because the control counts
  // downwards. The horizontal coordinate stops at FXTexCoord, which keeps the padding on the right
  // out of the picture.
  gl.Begin(GL_QUADS);
  gl.TexCoord2f(FXTexCoord, -FYTexCoord);
  gl.Vertex2f(x2, -y1);
  gl.TexCoord2f(0, -FYTexCoord);
  gl.Vertex2f(x1, -y1);
  gl.TexCoord2f(0, 0);
  gl.Vertex2f(x1, -y2);
  gl.TexCoord2f(FXTexCoord, 0);
  gl.Vertex2f(x2, -y2);
  gl.End();
  FMaterial->UnApply(rci);
  if (layoutMaterial) layoutMaterial->Apply(rci);
}

// ---- Registration ----------------------------------------------------------------------

namespace gui_compound_unit {

// The lists (grid columns, menu items) and the custom control's bitmap are
// stored beside these, by the classes' DefineProperties.
void DeclareConcreteGuiPublishedProperties() {
  using gui_published::Colour;
  using gui_published::ComponentReference;

  using TBox = TGLCheckBox;
  DeclarePublishedProperties(
      TBox::StaticClass(),
      {published::Integer<TBox, int32_t>("Group", &TBox::Group, &TBox::SetGroup, -1),
       published::Boolean<TBox>("Checked", &TBox::Checked, &TBox::SetChecked, false),
       published::String<TBox>("GuiLayoutNameChecked", &TBox::GuiLayoutNameChecked,
                                &TBox::SetGuiLayoutNameChecked)});

  using TButton = TGLButton;
  DeclarePublishedProperties(
      TButton::StaticClass(),
      {published::Integer<TButton, int32_t>("Group", &TButton::Group, &TButton::SetGroup, -1),
       published::Object<TButton>("BitBtn", [](TButton& b) { return b.BitBtn(); }),
       published::Boolean<TButton>("Pressed", &TButton::Pressed, &TButton::SetPressed, false),
       published::String<TButton>("GuiLayoutNamePressed", &TButton::GuiLayoutNamePressed,
                                   &TButton::SetGuiLayoutNamePressed),
       published::Single<TButton>("LogicWidth", &TButton::LogicWidth, &TButton::SetLogicWidth, 0.0f),
       published::Single<TButton>("LogicHeight", &TButton::LogicHeight, &TButton::SetLogicHeight, 0.0f),
       published::Single<TButton>("XOffset", &TButton::XOffset, &TButton::SetXOffset, 0.0f),
       published::Single<TButton>("YOffset", &TButton::YOffset, &TButton::SetYOffset, 0.0f),
       published::Boolean<TButton>("AllowUp", &TButton::AllowUp, &TButton::SetAllowUp, false)});

  using TEdit = TGLEdit;
  // The EditChar entry is made without a default, so the asterisk is set on it by hand before it
  // joins the list.
  TPublishedProperty editChar = published::String<TEdit>("EditChar", &TEdit::EditChar, &TEdit::SetEditChar);
  editChar.Default = TStreamValue::OfString(QStringLiteral("*"));
  DeclarePublishedProperties(
      TEdit::StaticClass(),
      {editChar, published::Boolean<TEdit>("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly, false),
       published::Integer<TEdit, int32_t>("SelStart", &TEdit::SelStart, &TEdit::SetSelStart, 0)});

  using TLabel = TGLLabel;
  DeclarePublishedProperties(
      TLabel::StaticClass(),
      {published::Enum<TLabel, TAlignment>("Alignment", {"taLeftJustify", "taRightJustify", "taCenter"},
                                           &TLabel::Alignment, &TLabel::SetAlignment, taLeftJustify),
       published::Enum<TLabel, TGLTextLayout>("TextLayout", {"tlTop", "tlCenter", "tlBottom"}, &TLabel::TextLayout,
                                              &TLabel::SetTextLayout, tlCenter)});

  using TForm = TGLForm;
  DeclarePublishedProperties(
      TForm::StaticClass(),
      {Colour<TForm>("TitleColor", &TForm::TitleColor, &TForm::SetTitleColor, 0),
       published::Integer<TForm, int32_t>("TitleOffset", &TForm::TitleOffset, &TForm::SetTitleOffset, 2)});

  // The range and page come before the position, so that a reader clamps the
  // position to the stored range, not to the defaults.
  using TBar = TGLScrollbar;
  // Min also precedes Max, because SetMax raises anything below Min. For a stored range of -10 to
  // -5, reading Max first would lift it to the default Min of 1.
  DeclarePublishedProperties(
      TBar::StaticClass(),
      {published::Boolean<TBar>("Horizontal", &TBar::Horizontal, &TBar::SetHorizontal, false),
       published::Single<TBar>("Min", &TBar::Min, &TBar::SetMin, 1.0f),
       published::Single<TBar>("Max", &TBar::Max, &TBar::SetMax, 10.0f),
       published::Single<TBar>("Step", &TBar::Step, &TBar::SetStep, 1.0f),
       published::Single<TBar>("PageSize", &TBar::PageSize, &TBar::SetPageSize, 3.0f),
       published::Single<TBar>("Pos", &TBar::Pos, &TBar::SetPos, 1.0f),
       published::String<TBar>("GuiLayoutKnobName", &TBar::GuiLayoutKnobName, &TBar::SetGuiLayoutKnobName),
       published::Boolean<TBar>("Locked", &TBar::Locked, &TBar::SetLocked, false)});

  using TGrid = TGLStringGrid;
  // SetRowCount creates an object for each row, so a count read from a stream is tied to
  // kMostStreamedRows. Cell texts are neither listed here nor written by the grid's
  // DefineProperties; the rows made from RowCount start out empty.
  DeclarePublishedProperties(
      TGrid::StaticClass(),
      {Colour<TGrid>("HeaderColor", &TGrid::HeaderColor, &TGrid::SetHeaderColor, 0),
       published::Integer<TGrid, int32_t>("MarginSize", &TGrid::MarginSize, &TGrid::SetMarginSize, 0),
       published::Integer<TGrid, int32_t>("ColumnSize", &TGrid::ColumnSize, &TGrid::SetColumnSize, 0),
       published::Integer<TGrid, int32_t>("RowHeight", &TGrid::RowHeight, &TGrid::SetRowHeight, 0),
       StreamedCount(
           published::Integer<TGrid, int32_t>("RowCount", &TGrid::RowCount, &TGrid::SetRowCount, 0), kMostStreamedRows),
       published::Integer<TGrid, int32_t>("SelCol", &TGrid::SelCol, &TGrid::SetSelCol, 0),
       published::Integer<TGrid, int32_t>("SelRow", &TGrid::SelRow, &TGrid::SetSelRow, 0),
       published::Boolean<TGrid>("RowSelect", &TGrid::RowSelect, &TGrid::SetRowSelect, true),
       published::Boolean<TGrid>("ColSelect", &TGrid::ColSelect, &TGrid::SetColSelect, false),
       published::Boolean<TGrid>("DrawHeader", &TGrid::DrawHeader, &TGrid::SetDrawHeader, true),
       ComponentReference<TGrid, TGLScrollbar>(
           "Scrollbar", [](TGrid& g) { return g.Scrollbar(); },
           [](TGrid& g, TGLScrollbar* bar) { g.SetScrollbar(bar); })});

  using TMenu = TGLPopupMenu;
  DeclarePublishedProperties(
      TMenu::StaticClass(),
      {published::Single<TMenu>("MarginSize", &TMenu::MarginSize, &TMenu::SetMarginSize, 0.0f),
       published::Integer<TMenu, int32_t>("SelIndex", &TMenu::SelIndex, &TMenu::SetSelIndex, 0)});

  using TCustom = TGLCustomControl;
  DeclarePublishedProperties(
      TCustom::StaticClass(),
      {published::Boolean<TCustom>("Centered", &TCustom::Centered, &TCustom::SetCentered, false),
       published::Object<TCustom>("Material", [](TCustom& c) { return c.Material(); }),
       published::Integer<TCustom, int32_t>("MaxInvalidRenderCount", &TCustom::MaxInvalidRenderCount,
                                            &TCustom::SetMaxInvalidRenderCount, 0)});
}

}  // namespace gui_compound_unit

// May be called repeatedly and from several threads: call_once runs the body a single time, and
// other callers wait for it. The base controls' unit is set up first, then the concrete classes
// are registered, and their published properties are declared last. If the body throws, a later
// call tries again.
void GuiConcreteControlsUnitInitialization() {
  static std::once_flag once;
  std::call_once(once, [] {
    GuiControlsUnitInitialization();
    for (const TClassInfo* guiClass :
         {static_cast<const TClassInfo*>(&TGLCheckBox::StaticClass()),
          static_cast<const TClassInfo*>(&TGLButton::StaticClass()),
          static_cast<const TClassInfo*>(&TGLEdit::StaticClass()),
          static_cast<const TClassInfo*>(&TGLLabel::StaticClass()),
          static_cast<const TClassInfo*>(&TGLAdvancedLabel::StaticClass()),
          static_cast<const TClassInfo*>(&TGLForm::StaticClass()),
          static_cast<const TClassInfo*>(&TGLScrollbar::StaticClass()),
          static_cast<const TClassInfo*>(&TGLStringGrid::StaticClass()),
          static_cast<const TClassInfo*>(&TGLPopupMenu::StaticClass()),
          static_cast<const TClassInfo*>(&TGLCustomControl::StaticClass())}) {
      RegisterSceneClass(*guiClass);
      RegisterClass(*guiClass);
    }
    gcpu::DeclareConcreteGuiPublishedProperties();
  });
}
