/*
 * Steps a clamped position from mouse or program clicks and draws the two buttons. A left press
 * picks the half under the pointer, marks it held for painting, and goes through the same Click
 * that the program calls. The position is settled before OnClick runs, so a handler reads the new
 * value.
 */
#include "platform/ui/up_down.h"

#include "platform/ui/keys.h"

#include <algorithm>

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(Left(), Top(), 16, 24);
}

TUpDown::~TUpDown() = default;

void TUpDown::SetMin(int value) {
  FMin = value;
  // Max is raised before the clamp because std::clamp needs its lower bound not above its upper
  // one. With range 0 to 100, a Min of 120 gives Max 120 and Position 120.
  FMax = std::max(FMax, value);
  FPosition = std::clamp(FPosition, FMin, FMax);
}

void TUpDown::SetMax(int value) {
  FMax = value;
  FMin = std::min(FMin, value);
  FPosition = std::clamp(FPosition, FMin, FMax);
}

void TUpDown::SetPosition(int value) { FPosition = std::clamp(value, FMin, FMax); }

void TUpDown::Click(TUDBtnType button) { Click(button, KeyboardShiftState()); }

void TUpDown::Click(TUDBtnType button, TShiftState shift) {
  // In 64 bits: an increment near the integer limits must not wrap by itself.
  const int64_t moved = static_cast<int64_t>(FPosition) + (button == btNext ? FIncrement : -int64_t{FIncrement});
  // The overshoot is dropped, not carried round: in 0 to 100, position 98 with increment 5 reaches
  // 103 and becomes 100, or 0 with Wrap.
  if (moved > FMax)
    FPosition = FWrap ? FMin : FMax;
  else if (moved < FMin)
    FPosition = FWrap ? FMax : FMin;
  else
    FPosition = static_cast<int>(moved);
  FClickShift = shift;
  if (OnClick) OnClick(this, button);
}

void TUpDown::Paint() {
  TCanvas& canvas = *Canvas();
  // An odd height gives its spare row to the lower button, the same split ButtonAt uses for
  // clicks.
  const int w = Width(), h = Height(), half = h / 2;
  for (int part = 0; part < 2; ++part) {
    const TRect r = part == 0 ? Rect(0, 0, w, half) : Rect(0, half, w, h);
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(r);
    // Raised, or sunk while held.
    const bool pressed = FPressed == part;
    canvas.Pen()->SetColor(pressed ? clBtnShadow : clBtnHighlight);
    canvas.MoveTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(r.Right - 1, r.Top);
    // The pen carries on from the top right corner, so only the colour changes for the other two
    // edges.
    canvas.Pen()->SetColor(pressed ? clBtnHighlight : clBtnShadow);
    canvas.LineTo(r.Right - 1, r.Bottom - 1);
    canvas.LineTo(r.Left, r.Bottom - 1);
    // The arrow: a small triangle in the middle of the button.
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    // At 16 by 24 each button is 12 high, so a is 3 and the arrow spans 6 across and 2 down.
    const int a = std::max(1, std::min(w, r.Bottom - r.Top) / 4);
    canvas.Brush()->SetColor(Enabled() ? clBtnText : clBtnShadow);
    canvas.Pen()->SetColor(Enabled() ? clBtnText : clBtnShadow);
    if (part == 0)
      canvas.Polygon({TPoint{cx - a, cy + a / 2}, TPoint{cx + a, cy + a / 2}, TPoint{cx, cy - a / 2}});
    else
      canvas.Polygon({TPoint{cx - a, cy - a / 2}, TPoint{cx + a, cy - a / 2}, TPoint{cx, cy + a / 2}});
  }
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  const TUDBtnType pressed = ButtonAt(y);
  FPressed = pressed == btNext ? 0 : 1;
  Invalidate();
  Click(pressed, shift);
}

void TUpDown::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  FPressed = -1;
  Invalidate();
}
