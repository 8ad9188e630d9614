/*
 * Keeps a control's touch registration as an attribute of its Qt widget, with no list of its own,
 * and turns one WM_TOUCH frame into calls of the three touch events.
 */
#include "platform/ui/touch.h"

#include "platform/ui/controls.h"

#include <QWidget>

#include <exception>

void RegisterTouchWindow(HWND wnd) {
  if (TWinControl* control = FindControl(wnd)) control->Widget()->setAttribute(Qt::WA_AcceptTouchEvents, true);
}

void UnregisterTouchWindow(HWND wnd) {
  if (TWinControl* control = FindControl(wnd)) control->Widget()->setAttribute(Qt::WA_AcceptTouchEvents, false);
}

bool IsTouchWindow(HWND wnd) {
  TWinControl* control = FindControl(wnd);
  return control && control->Widget()->testAttribute(Qt::WA_AcceptTouchEvents);
}

void DispatchTouchMessage(TControl& control, TMessage& message, const TTouchEvent& onTouchMove,
                          const TTouchEvent& onTouchDown, const TTouchEvent& onTouchUp) {
  const auto* inputs = reinterpret_cast<const TTouchInput*>(message.LParam);
  // A null LParam counts as no points whatever WParam says, so the loop does not read through it.
  const size_t count = inputs ? static_cast<size_t>(message.WParam) : 0;
  const bool multiTouch = count > 1;
  try {
    for (size_t i = 0; i < count; ++i) {
      const TTouchInput& point = inputs[i];
      // Each flag is tested by itself, so a point with Flags 0x0005 (MOVE and UP) raises
      // onTouchMove and then onTouchUp.
      const auto raise = [&](uint32_t flag, const TTouchEvent& event) {
        if ((point.Flags & flag) != 0 && event)
          event(&control, point.X, point.Y, point.Width, point.Height, point.ID, multiTouch);
      };
      raise(TOUCHEVENTF_MOVE, onTouchMove);
      raise(TOUCHEVENTF_DOWN, onTouchDown);
      raise(TOUCHEVENTF_UP, onTouchUp);
    }
  } catch (...) {
    control.DefaultHandler(message);
    throw;
  }
}
