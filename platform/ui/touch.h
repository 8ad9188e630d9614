#pragma once
// Touch input of windowed controls, as the window system hands it over: a
// control registered for touch gets WM_TOUCH with every contact point of one
// touch frame, and decodes it into its touch events.
//
// Qt's touch events become WM_TOUCH only for a registered control (Qt delivers
// touch only to widgets that accept it); the message is handled on the
// user-interface thread, inside the event dispatch, so an exception from a
// handler goes to the application's exception handling there.
//
// Threads: user-interface thread only.

#include "platform/ui/component.h"
#include "platform/ui/messages.h"

#include <cstdint>
#include <functional>

class TControl;

// WParam: the number of points; LParam: a const TTouchInput* to that many.
constexpr UINT WM_TOUCH = 0x0240;
// Flags of a point: what happened to that contact in this frame.
constexpr uint32_t TOUCHEVENTF_MOVE = 0x0001;
constexpr uint32_t TOUCHEVENTF_DOWN = 0x0002;
constexpr uint32_t TOUCHEVENTF_UP = 0x0004;
constexpr uint32_t TOUCHEVENTF_PRIMARY = 0x0010;

// One contact point: client position of the control that gets the message, the
// contact's width and height in pixels (0 when the device does not measure
// them), an id that stays the same while the contact lasts, and its flags.
struct TTouchInput {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  uint32_t ID = 0;
  uint32_t Flags = 0;
};

using TTouchEvent = std::function<void(TObject* Sender, int X, int Y, int TouchWidth, int TouchHeight,
                                       uint32_t TouchID, bool MultiTouch)>;

// Touch frames reach the control of handle wnd as WM_TOUCH from now on /
// no longer. Nothing for a handle that is not a windowed control.
void RegisterTouchWindow(HWND wnd);
void UnregisterTouchWindow(HWND wnd);
bool IsTouchWindow(HWND wnd);

// Raises the events of a WM_TOUCH message for every point in order: for each
// point OnTouchMove, OnTouchDown and OnTouchUp as its flags say, in that order,
// each only when assigned; MultiTouch is true when the frame has more than one
// point. When a handler raises, control's DefaultHandler gets the message
// before the exception goes on.
void DispatchTouchMessage(TControl& control, TMessage& message, const TTouchEvent& onTouchMove,
                          const TTouchEvent& onTouchDown, const TTouchEvent& onTouchUp);
