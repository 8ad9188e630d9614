#pragma once
// The mouse on a radargram window's charts: the hand tool's drag, the wiggle
// trace's position, the hyperbola's apex and the depth pick's time, the cursor's
// trace and sample, and a polyline picked for a drag. The window's mouse
// handlers use it on the user-interface thread (the arithmetic is
// mouse_arithmetic.h).

struct TView2DMouseState {
  // The hand tool drags from the pixel DragX, DragY.
  bool Dragging = false;
  int DragX = 0, DragY = 0;
  // The wiggle trace's position on the top axis (the active channel's).
  double PosXforWeegle = 0;
  // The hyperbola's apex: the last click with "Hyperbola" or "Depth" checked
  // (top-axis value, ns).
  double HyperbolaX = 0, HyperbolaY = 0;
  // The time of the depth pick's click, ns.
  long double DepthTimeInCursorClick = 20;
  // The trace and sample under the cursor at its last move.
  int X_tr_Move = 0, Y_sample_Move = 0;
  // A polyline node or segment was picked: the move drags it.
  bool isSelectPoly = false;
};
