#pragma once
// TRangeSelector: a horizontal control that selects a range SelStart ..
// SelEnd inside Min .. Max with two thumbs, the start thumb on the top edge
// pointing down, the end thumb on the bottom edge pointing up, and the bar of
// the selection on the track between them.
//
// The user drags a thumb to move one end, or the bar to move both (it stops
// at Min and Max without shrinking), and double-clicks a thumb to type its
// value. The program sets the ends with SetSelStart / SetSelEnd; a value
// outside Min .. Max is ignored, not clamped, and a start above the end
// (an end below the start) takes the other end along. OnChange follows every
// change of an end, once per setter.
//
// Value to pixel: x = (v - Min) * (Width - 2 * thumb width) / (Max - Min) +
// thumb width. With Min = Max, or a control no wider than two thumbs, every
// value lies at the first thumb's place and drags change nothing.
//
// The control paints into a picture of its own and copies it to the screen
// in one block, so a drag does not flicker.
//
// Anchors, Enabled and Visible are the control's own (TControl): anchored to
// both sides of its parent it widens with it, and a new width lays the
// thumbs out again by the rule above.
//
// Threads: user-interface thread only.

#include "platform/ui/bitmap.h"
#include "platform/ui/custom_control.h"
#include "platform/ui/graphics.h"

#include <cstdint>
#include <memory>

enum TRangeSelectorState : uint8_t {
  rssNormal,
  rssDisabled,
  rssThumb1Hover,
  rssThumb1Down,
  rssThumb2Hover,
  rssThumb2Down,
  rssBlockHover,
  rssBlockDown
};

class TRangeSelector : public TCustomControl {
public:
  explicit TRangeSelector(TComponent* AOwner);
  ~TRangeSelector() override;

  double Min() const { return FMin; }
  double Max() const { return FMax; }
  double SelStart() const { return FSelStart; }
  double SelEnd() const { return FSelEnd; }
  double SelLength() const { return FSelEnd - FSelStart; }
  // A changed limit lays out and repaints; the selection stays as it is and
  // no event fires.
  void SetMin(double value);
  void SetMax(double value);
  // Nothing when value is the start already or lies outside Min .. Max. A
  // start above SelEnd moves the end to it too; then OnChange once.
  void SetSelStart(double value);
  // The mirror image: an end below SelStart moves the start down to it.
  void SetSelEnd(double value);

  // A series of moves by the program can hold the drawing back: while held,
  // the setters change the ends and limits and fire OnChange as ever, and the
  // control keeps the picture it had; the release that ends the last hold
  // draws it once as it then stands. A repaint the screen asks for meanwhile
  // still draws the control as it stands.
  void HoldDrawing();
  void ReleaseDrawing();

  // Disabling shows the disabled look at once.
  void SetEnabled(bool value) override;

  TRangeSelectorState State() const { return FState; }
  // Width and height of a thumb: the style's, or 12 x 20 when it gives none.
  int ThumbWidth() const { return FThumbWidth; }
  int ThumbHeight() const { return FThumbHeight; }

  TNotifyEvent OnChange;

protected:
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick() override;

private:
  // The pixels per value unit are defined (Max > Min and room between the
  // thumbs).
  bool Scaled() const;
  double ValueToPixel(double value) const;
  void Layout();
  void LayoutAndPaint();
  // The state at (x, y) with the left button down or up.
  TRangeSelectorState HitTest(int x, int y, bool leftDown) const;
  void SetState(TRangeSelectorState value);
  void Changed();

  std::unique_ptr<TBitmap> FBuffer;
  double FMin = 0;
  double FMax = 100;
  double FSelStart = 20;
  double FSelEnd = 80;
  TRect FTrackPos, FSelPos, FThumbPos1, FThumbPos2;
  TRangeSelectorState FState = rssNormal;
  bool FDown = false;
  int FPrevX = -1;
  int FPrevY = -1;
  bool FDblClicked = false;
  int FThumbWidth = 12;
  int FThumbHeight = 20;
  int FDrawingHolds = 0;
  bool FDrawingHeld = false;
};
