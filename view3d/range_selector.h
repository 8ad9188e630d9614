#pragma once
// TRangeSelector: the two-thumb range control of the 3D window's box controls.
// A range Min .. Max (0 .. 100 at first) and a selection SelStart .. SelEnd
// inside it (20 .. 80 at first), in the window's thousandths of a scene unit.
//
// A selection end outside Min .. Max is ignored, not clamped; a start above
// the end pulls the end along (and an end below the start the start), and
// OnChange runs once per change. New limits leave the selection as it is.
//
// Threads: user-interface thread only.

#include "platform/ui/custom_control.h"

class TRangeSelector : public TCustomControl {
public:
  explicit TRangeSelector(TComponent* AOwner) : TCustomControl(AOwner) {}

  double Min() const { return FMin; }
  double Max() const { return FMax; }
  double SelStart() const { return FSelStart; }
  double SelEnd() const { return FSelEnd; }
  double SelLength() const { return FSelEnd - FSelStart; }

  void SetMin(double value) { FMin = value; }
  void SetMax(double value) { FMax = value; }
  void SetSelStart(double value) {
    if (value == FSelStart || value < FMin || value > FMax) return;
    FSelStart = value;
    if (value > FSelEnd) FSelEnd = value;
    if (OnChange) OnChange(this);
  }
  void SetSelEnd(double value) {
    if (value == FSelEnd || value < FMin || value > FMax) return;
    FSelEnd = value;
    if (value < FSelStart) FSelStart = value;
    if (OnChange) OnChange(this);
  }

  TNotifyEvent OnChange;

private:
  double FMin = 0, FMax = 100;
  double FSelStart = 20, FSelEnd = 80;
};
