/*
 * Keeps two values between two limits, draws them as thumbs and a bar, and turns mouse movement
 * and typed numbers into new values. A changed limit or end goes through LayoutAndPaint, which
 * recomputes the rectangles before drawing; HitTest compares the mouse with those same rectangles,
 * so they must follow every change. FState carries a drag from message to message: MouseDown sets
 * it, MouseMove chooses by it which end to move, and MouseUp works it out afresh. Drags and typed
 * values reach the ends through SetSelStart and SetSelEnd, so the range checks and OnChange apply
 * to them as well.
 */
#include "view3d/range_selector.h"

#include "platform/rtl/resource_strings.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/track_bar_parts.h"

#include <cmath>
#include <exception>

RESOURCESTRING(SRangeInitialValueCaption, "Initial value");
RESOURCESTRING(SRangeInitialValuePrompt, "Enter new initial value:");
RESOURCESTRING(SRangeFinalValueCaption, "Final value");
RESOURCESTRING(SRangeFinalValuePrompt, "Enter new final value:");

namespace range_selector_unit {

constexpr int kDefaultThumbWidth = 12;
constexpr int kDefaultThumbHeight = 20;

// lrint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives 4.
int Round(double value) { return static_cast<int>(std::lrint(value)); }

}  // namespace range_selector_unit

TRangeSelector::TRangeSelector(TComponent* AOwner) : TCustomControl(AOwner), FBuffer(std::make_unique<TBitmap>()) {
  namespace rsu = range_selector_unit;
  const TTrackBarThumbSize thumb = TrackBarThumbSize();
  // Width and height come from the same source: a style that gives 11 x 0 yields 12 x 20, not 11 x
  // 20.
  FThumbWidth = thumb.Width > 0 && thumb.Height > 0 ? thumb.Width : rsu::kDefaultThumbWidth;
  FThumbHeight = thumb.Width > 0 && thumb.Height > 0 ? thumb.Height : rsu::kDefaultThumbHeight;
  // Paint covers every pixel from the buffer.
  SetEraseBackground(false);
  // A hover look would otherwise stay on after the mouse has gone.
  SetMessageHandler(CM_MOUSELEAVE, [this](TMessage& message) {
    // While the button is down the pressed state stays, so a drag goes on when the pointer leaves
    // the control.
    if (!FDown && FState != rssDisabled) SetState(rssNormal);
    DefaultHandler(message);
  });
  // A button-up sent by the program (a question that interrupts a drag) ends
  // the drag as the mouse's own would.
  SetMessageHandler(WM_LBUTTONUP, [this](TMessage& message) {
    // Each coordinate is a signed 16-bit half of LParam; without the cast, a release one pixel
    // left of the control would read as 65535 instead of -1.
    MouseUp(mbLeft, TShiftState{}, static_cast<int16_t>(message.LParam & 0xFFFF),
            static_cast<int16_t>((message.LParam >> 16) & 0xFFFF));
  });
  SetBounds(Left(), Top(), 150, 45);
  // Layout uses the buffer and the thumb sizes, so both must be set before it runs.
  Layout();
}

TRangeSelector::~TRangeSelector() = default;

// ---- Values ---------------------------------------------------------------------------

bool TRangeSelector::Scaled() const { return FMax != FMin && Width() > 2 * FThumbWidth; }

double TRangeSelector::ValueToPixel(double value) const {
  if (!Scaled()) return FThumbWidth;
  return (value - FMin) * (Width() - 2 * FThumbWidth) / (FMax - FMin) + FThumbWidth;
}

void TRangeSelector::SetMin(double value) {
  if (value == FMin) return;
  // The ends are not pulled inside: with Min raised to 50, Max 100 and a start of 20, the start's
  // pixel becomes -63.6, left of the track.
  FMin = value;
  LayoutAndPaint();
}

void TRangeSelector::SetMax(double value) {
  if (value == FMax) return;
  FMax = value;
  LayoutAndPaint();
}

void TRangeSelector::SetSelStart(double value) {
  // Written so that a NaN is outside too.
  if (value == FSelStart || !(value >= FMin && value <= FMax)) return;
  FSelStart = value;
  // Both ends are settled before the layout and the event, so a handler sees start <= end: from 20
  // .. 80, a start of 90 gives 90 .. 90.
  if (value > FSelEnd) FSelEnd = value;
  LayoutAndPaint();
  Changed();
}

void TRangeSelector::SetSelEnd(double value) {
  if (value == FSelEnd || !(value >= FMin && value <= FMax)) return;
  FSelEnd = value;
  if (value < FSelStart) FSelStart = value;
  LayoutAndPaint();
  Changed();
}

// Runs last in a setter. A handler that sets the same value again returns at the setter's equality
// test, so it does not recurse.
void TRangeSelector::Changed() {
  if (OnChange) OnChange(this);
}

void TRangeSelector::SetEnabled(bool value) {
  // The base goes first because SetState may paint, and Paint asks Enabled() for the look.
  TCustomControl::SetEnabled(value);
  SetState(value ? rssNormal : rssDisabled);
}

// ---- Layout and painting -------------------------------------------------------------------

void TRangeSelector::Layout() {
  namespace rsu = range_selector_unit;
  const int width = Width();
  const int height = Height();
  FBuffer->SetSize(width, height);
  // At 150 x 45 with 12 x 20 thumbs the track is (12, 22) to (138, 23), two pixels clear of both
  // thumbs.
  FTrackPos = Rect(FThumbWidth, FThumbHeight + 2, width - FThumbWidth, height - FThumbHeight - 2);
  const double start = ValueToPixel(FSelStart);
  const double end = ValueToPixel(FSelEnd);
  FSelPos = Rect(rsu::Round(start), FTrackPos.Top, rsu::Round(end), FTrackPos.Bottom);
  // A thumb is centred on its value, and the bar's edge lies at that centre: a start at 37.2 puts
  // the bar's left at 37 and the thumb's left at 31.
  FThumbPos1 = Bounds(rsu::Round(start - FThumbWidth / 2.0), 0, FThumbWidth, FThumbHeight);
  FThumbPos2 = Bounds(rsu::Round(end - FThumbWidth / 2.0), height - FThumbHeight, FThumbWidth, FThumbHeight);
}

void TRangeSelector::LayoutAndPaint() {
  Layout();
  // A hold delays only the drawing; the rectangles are already new, so hit tests and a Paint from
  // elsewhere use the current values.
  if (FDrawingHolds > 0)
    FDrawingHeld = true;
  else
    Paint();
}

void TRangeSelector::HoldDrawing() { ++FDrawingHolds; }

void TRangeSelector::ReleaseDrawing() {
  // Holds nest, and a release without a hold is ignored before the count can go below zero. After
  // two holds the first release leaves one and draws nothing.
  if (FDrawingHolds == 0 || --FDrawingHolds > 0 || !FDrawingHeld) return;
  FDrawingHeld = false;
  Paint();
}

void TRangeSelector::Resize() {
  Layout();
  TCustomControl::Resize();
}

void TRangeSelector::Paint() {
  if (FBuffer->Empty()) return;
  TCanvas& buffer = *FBuffer->Canvas();
  buffer.Brush()->SetColor(Color());
  buffer.FillRect(Rect(0, 0, FBuffer->Width(), FBuffer->Height()));
  // A part's look from the control's state: hovered, pressed or neither.
  const auto partState = [this](TRangeSelectorState hover, TRangeSelectorState down) {
    if (FState == rssDisabled || !Enabled()) return tpsDisabled;
    if (FState == hover) return tpsHot;
    if (FState == down) return tpsPressed;
    return tpsNormal;
  };
  // The bar lies on the track, so the track is drawn first.
  DrawTrackBarTrack(buffer, FTrackPos);
  DrawTrackBarThumb(buffer, FSelPos, tbtPlain, partState(rssBlockHover, rssBlockDown));
  DrawTrackBarThumb(buffer, FThumbPos1, tbtPointingDown, partState(rssThumb1Hover, rssThumb1Down));
  DrawTrackBarThumb(buffer, FThumbPos2, tbtPointingUp, partState(rssThumb2Hover, rssThumb2Down));
  Canvas()->Draw(0, 0, *FBuffer);
}

// ---- Mouse ------------------------------------------------------------------------------

namespace range_selector_unit {

// Right and bottom edges are outside: a thumb 12 wide at 31 takes x from 31 to 42.
bool Inside(const TRect& rect, int x, int y) {
  return x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
}

}  // namespace range_selector_unit

TRangeSelectorState TRangeSelector::HitTest(int x, int y, bool leftDown) const {
  namespace rsu = range_selector_unit;
  if (!Enabled()) return rssDisabled;
  // Where the thumbs overlap, as in a control 30 high with thumbs 20 high, the start thumb wins.
  if (rsu::Inside(FThumbPos1, x, y)) return leftDown ? rssThumb1Down : rssThumb1Hover;
  if (rsu::Inside(FThumbPos2, x, y)) return leftDown ? rssThumb2Down : rssThumb2Hover;
  if (rsu::Inside(FSelPos, x, y)) return leftDown ? rssBlockDown : rssBlockHover;
  return rssNormal;
}

void TRangeSelector::SetState(TRangeSelectorState value) {
  if (value == FState) return;
  FState = value;
  Paint();
}

void TRangeSelector::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  // The press that comes with a double click belongs to it.
  if (FDblClicked) {
    FDblClicked = false;
    return;
  }
  FDown = button == mbLeft;
  // A drag measures from here, even when no move came before the press.
  FPrevX = x;
  FPrevY = y;
  // Another button gives at most a hover state, which MouseMove does not treat as a drag.
  SetState(HitTest(x, y, FDown));
}

void TRangeSelector::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  // The inverse of ValueToPixel's scale, for the distance since the last message: 10 pixels over
  // 126 with limits 0 .. 100 are about 7.94.
  const double step = Scaled() ? (FMax - FMin) * (x - FPrevX) / (Width() - 2 * FThumbWidth) : 0;
  switch (FState) {
    case rssThumb1Down:
      if (step != 0) SetSelStart(FSelStart + step);
      break;
    case rssThumb2Down:
      if (step != 0) SetSelEnd(FSelEnd + step);
      break;
    case rssBlockDown: {
      // The bar keeps its length: at Min or Max it stops.
      const double start = FSelStart + step;
      const double end = FSelEnd + step;
      if (step != 0 && start >= FMin && start <= FMax && end >= FMin && end <= FMax) {
        // Both targets were checked first, so neither call is refused. Even a step longer than the
        // bar keeps its length: 20 .. 22 moved by 5 becomes 25 .. 25, then 25 .. 27. An OnChange
        // handler can see the range between the two calls.
        SetSelStart(start);
        SetSelEnd(end);
      }
      break;
    }
    default:
      // Moving onto a thumb or the bar with the left button held gives its pressed state, so the
      // next move drags it.
      SetState(HitTest(x, y, shift.Contains(ssLeft)));
  }
  FPrevX = x;
  FPrevY = y;
}

void TRangeSelector::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  FDown = false;
  // Passing false turns a pressed state into hover or normal, which ends the drag; a disabled
  // control stays disabled.
  SetState(HitTest(x, y, false));
}

void TRangeSelector::DblClick() {
  TCustomControl::DblClick();
  // Set before the early return, so the press that follows is swallowed wherever the double click
  // fell.
  FDblClicked = true;
  const bool start = FState == rssThumb1Hover || FState == rssThumb1Down;
  const bool end = FState == rssThumb2Hover || FState == rssThumb2Down;
  if (!start && !end) return;
  // Nothing may leave a mouse handler: a text that is no number shows the
  // conversion's message, and the selection stays.
  try {
    QString text = FloatToStr(start ? FSelStart : FSelEnd);
    const bool ok = start ? InputQuery(LoadResString(SRangeInitialValueCaption),
                                       LoadResString(SRangeInitialValuePrompt), text)
                          : InputQuery(LoadResString(SRangeFinalValueCaption), LoadResString(SRangeFinalValuePrompt),
                                       text);
    if (!ok) return;
    // A number outside the limits passes here and is then ignored by the setter.
    const auto value = static_cast<double>(StrToFloat(text));
    if (start)
      SetSelStart(value);
    else
      SetSelEnd(value);
  } catch (...) {
    if (Application) Application->HandleException(this, std::current_exception());
  }
}
