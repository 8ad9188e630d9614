#pragma once
// TSplitter: a thin bar between two aligned controls that the user drags to
// share the room between them. Dragging a splitter aligned left (or right)
// changes the width of the control aligned the same way just before it (its
// neighbour), one aligned top or bottom the height; the neighbour never gets
// narrower than MinSize. OnMoved runs once the drag ends with a change.
//
// Threads: user-interface thread only.

#include "platform/ui/controls.h"

class TSplitter : public TControl {
public:
  explicit TSplitter(TComponent* AOwner);

  // The least size of the neighbour in pixels (30 by default).
  int MinSize() const { return minSize_; }
  void SetMinSize(int value) { minSize_ = value; }
  // The control that the splitter resizes: the visible control aligned the
  // same way whose edge touches the splitter's; nullptr when there is none.
  TControl* Neighbour() const;
  // Moves the splitter by delta pixels (positive: right or down) as a drag
  // would, then runs OnMoved when anything changed.
  void MoveBy(int delta);

  TNotifyEvent OnMoved;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  // Resizes the neighbour by delta; true when its size changed.
  bool Resize(int delta);
  bool Vertical() const { return Align() == alLeft || Align() == alRight; }

  int minSize_ = 30;
  bool dragging_ = false;
  bool moved_ = false;
  int start_ = 0;
};
