#pragma once
// TUpDown: a pair of arrow buttons, the upper one stepping up (btNext), the
// lower one down (btPrev).
//
// A click moves Position by Increment inside Min .. Max (at a limit it
// stays, unless Wrap takes it round to the other limit) and then runs OnClick
// with the button, also at a limit: a handler that steps something else by
// the button's direction is called for every click. The click's Shift state
// (of the mouse event, or of the keyboard for a click made by the program)
// is ClickShift while OnClick runs.
//
// A click leaves the focus where it is, and the arrow keys do not click it
// (the program may still give it the focus). OnMouseEnter and OnMouseLeave
// come from the control (TControl).
//
// Threads: user-interface thread only.

#include "platform/ui/custom_control.h"

#include <cstdint>
#include <functional>

enum TUDBtnType : uint8_t { btNext, btPrev };

class TUpDown : public TCustomControl {
public:
  using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;

  int Min() const { return FMin; }
  int Max() const { return FMax; }
  // A Min above Max moves Max up to it, and the other way round; Position is
  // kept inside.
  void SetMin(int value);
  void SetMax(int value);
  void SetRange(int minimum, int maximum) {
    SetMin(minimum);
    SetMax(maximum);
  }
  int Position() const { return FPosition; }
  // Clamped to Min .. Max; runs no OnClick.
  void SetPosition(int value);
  int Increment() const { return FIncrement; }
  void SetIncrement(int value) { FIncrement = value; }
  bool Wrap() const { return FWrap; }
  void SetWrap(bool value) { FWrap = value; }

  // A click on the button, as the mouse gives it, with that Shift state.
  void Click(TUDBtnType button, TShiftState shift);
  // The same with the keyboard's Shift state now.
  void Click(TUDBtnType button);
  TShiftState ClickShift() const { return FClickShift; }

  TUDClickEvent OnClick;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  // The button under (x, y): the upper half is btNext.
  TUDBtnType ButtonAt(int y) const { return y < Height() / 2 ? btNext : btPrev; }

  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FIncrement = 1;
  bool FWrap = false;
  TShiftState FClickShift;
  // The button held down and drawn pressed, or -1.
  int FPressed = -1;
};
