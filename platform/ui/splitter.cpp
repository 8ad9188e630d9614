/*
 * Turns mouse drags and MoveBy calls into a new width or height for the neighbouring control. Both
 * go through Resize, which looks the neighbour up afresh and does not set the splitter's own
 * position. A drag runs from MouseDown through MouseMove to MouseUp and reports at its end, while
 * MoveBy reports at once.
 */
#include "platform/ui/splitter.h"

#include <algorithm>

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

// Edges must match exactly: with a left-aligned control at 0 and 120 wide, the splitter has to
// stand at 120. A gap of one pixel yields nullptr.
TControl* TSplitter::Neighbour() const {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    switch (Align()) {
      case alLeft:
        if (c->Left() + c->Width() == Left()) return c;
        break;
      case alRight:
        if (c->Left() == Left() + Width()) return c;
        break;
      case alTop:
        if (c->Top() + c->Height() == Top()) return c;
        break;
      case alBottom:
        if (c->Top() == Top() + Height()) return c;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

bool TSplitter::Resize(int delta) {
  TControl* n = Neighbour();
  if (!n || delta == 0) return false;
  // A splitter on the right or bottom grows its neighbour when moved back.
  const int grow = Align() == alRight || Align() == alBottom ? -delta : delta;
  const int old = Vertical() ? n->Width() : n->Height();
  // With a minimum of 30, a width of 35 and a grow of -20 give 30; the same move again changes
  // nothing and returns false.
  const int size = std::max(minSize_, old + grow);
  if (size == old) return false;
  if (Vertical()) {
    n->SetWidth(size);
  } else {
    n->SetHeight(size);
  }
  return true;
}

void TSplitter::MoveBy(int delta) {
  if (Resize(delta) && OnMoved) OnMoved(this);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    dragging_ = true;
    moved_ = false;
    start_ = Vertical() ? x : y;
  }
  TControl::MouseDown(button, shift, x, y);
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  if (dragging_) {
    // The splitter moves with the neighbour's edge: positions stay relative to it.
    const int pos = Vertical() ? x : y;
    // start_ stays where the button went down: grabbed at 1, a pointer at 6 gives 5, and once the
    // splitter has followed, the same pointer reads 1 again.
    if (Resize(pos - start_)) moved_ = true;
  }
  TControl::MouseMove(shift, x, y);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (dragging_ && button == mbLeft) {
    dragging_ = false;
    if (moved_ && OnMoved) OnMoved(this);
  }
  TControl::MouseUp(button, shift, x, y);
}
