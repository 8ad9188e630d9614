// What the toolkit gives windowed controls that own resources beside their
// window (a rendering context): the creation and destruction hooks and
// re-creation, touch frames as WM_TOUCH, the mouse entering and leaving as
// events, the client origin on the screen, frames copied into a custom
// control's picture and a background the control keeps itself.

#include "platform/ui/application.h"
#include "platform/ui/custom_control.h"
#include "platform/ui/forms.h"
#include "platform/ui/panels.h"
#include "platform/ui/touch.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ui_window_hooks_test {

// Logs its window hooks; CreateWnd fails while failCreate is set.
class THookedControl : public TCustomControl {
public:
  // Keeps only a reference, so the log has to outlive the control. The fixture ensures that by
  // freeing the form, and the control with it, while its members still exist.
  explicit THookedControl(TComponent* owner, std::vector<std::string>& log) : TCustomControl(owner), log_(log) {}
  bool failCreate = false;

protected:
  void CreateWnd() override {
    // Throws before logging, so a failed attempt leaves no "create" entry.
    if (failCreate) throw std::runtime_error("no resources");
    log_.push_back("create");
  }
  void DestroyWnd() override { log_.push_back("destroy"); }

private:
  std::vector<std::string>& log_;
};

// Holds a form that is not yet shown, the log shared with the hooked control and the id of a
// listener a test may register.
class UiWindowHooks : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(40, 30, 240, 160);
  }
  void TearDown() override {
    // Removed before the form goes, because the listener refers to locals of a test body that has
    // already ended. The value 0 stands for none registered.
    if (listener != 0) RemoveWindowDestroyingListener(listener);
    form->Free();
  }
  // The offset (10, 20) within the form is what the client origin test expects back.
  THookedControl* Hooked() {
    auto* control = new THookedControl(form, log);
    control->SetParent(form);
    control->SetBounds(10, 20, 60, 40);
    return control;
  }

  TForm* form = nullptr;
  std::vector<std::string> log;
  int listener = 0;
};

TEST_F(UiWindowHooks, TheWindowIsCreatedWhenFirstShownAndRecreatedAfterTheListenersHearOfIt) {
  THookedControl* control = Hooked();
  auto* inner = new TPanel(form);
  inner->SetParent(control);
  EXPECT_FALSE(control->WindowCreated());
  EXPECT_TRUE(log.empty()) << "nothing is made before the control shows";

  form->Show();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return control->WindowCreated(); }));
  // The window exists already, so this must not run CreateWnd a second time.
  control->HandleNeeded();
  EXPECT_EQ(log, std::vector<std::string>({"create"})) << "made once";

  listener = AddWindowDestroyingListener([&](HWND wnd) {
    // Notices for other windows, such as the inner panel's, are left out of the log.
    if (wnd == control->Handle()) log.push_back("listeners");
  });
  const HWND handle = control->Handle();
  control->RecreateWnd();
  // The listeners run before DestroyWnd, so they can still let go of what the control owns.
  // CreateWnd follows within the same RecreateWnd call.
  EXPECT_EQ(log, std::vector<std::string>({"create", "listeners", "destroy", "create"}));
  EXPECT_EQ(control->Handle(), handle);
  EXPECT_TRUE(IsChild(control->Handle(), inner->Handle())) << "the children stay in it";
}

TEST_F(UiWindowHooks, HandleNeededMakesAHiddenControlsWindowAndAFailureLeavesItNotCreated) {
  THookedControl* control = Hooked();
  control->RecreateWnd();
  EXPECT_TRUE(log.empty()) << "no window to re-create yet";
  control->failCreate = true;
  // The exception passes through to the caller and the control counts as not created, so the call
  // below can simply try again.
  EXPECT_THROW(control->HandleNeeded(), std::runtime_error);
  EXPECT_FALSE(control->WindowCreated());
  control->failCreate = false;
  control->HandleNeeded();
  EXPECT_TRUE(control->WindowCreated());
  EXPECT_EQ(log, std::vector<std::string>({"create"}));
}

TEST_F(UiWindowHooks, TheMouseEnteringAndLeavingRaisesTheEvents) {
  THookedControl* control = Hooked();
  form->Show();
  std::vector<std::string> events;
  // A wrong sender is logged with a question mark, which makes the comparison below fail.
  control->OnMouseEnter = [&](TObject* sender) { events.push_back(sender == control ? "enter" : "enter?"); };
  control->OnMouseLeave = [&](TObject* sender) { events.push_back(sender == control ? "leave" : "leave?"); };
  SendMouseEnter(*control, 5, 5);
  SendMouseLeave(*control);
  EXPECT_EQ(events, std::vector<std::string>({"enter", "leave"}));
  // A control's own handler of the message decides whether the event comes.
  control->SetMessageHandler(CM_MOUSEENTER, [](TMessage& message) { message.Result = 0; });
  // The replaced handler does not pass the message on, so OnMouseEnter stays silent and the count
  // remains 2.
  SendMouseEnter(*control, 5, 5);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(UiWindowHooks, TheClientOriginFollowsTheFormAcrossTheScreen) {
  THookedControl* control = Hooked();
  form->Show();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return control->WindowCreated(); }));
  const TPoint formOrigin = form->ClientOrigin();
  const TPoint before = control->ClientOrigin();
  EXPECT_EQ(before.X - formOrigin.X, 10);
  EXPECT_EQ(before.Y - formOrigin.Y, 20);
  // Moves the form by 25 and 7 without resizing it, so the control's origin has to shift by
  // exactly that much.
  form->SetBounds(form->Left() + 25, form->Top() + 7, form->Width(), form->Height());
  Application->ProcessMessages();
  const TPoint after = control->ClientOrigin();
  EXPECT_EQ(after.X - before.X, 25);
  EXPECT_EQ(after.Y - before.Y, 7);
}

// One recorded touch event. The defaulted comparison covers every field, so whole sequences can be
// compared in one step.
struct TTouchSeen {
  std::string Kind;
  int X, Y, Width, Height;
  uint32_t ID;
  bool MultiTouch;
  bool operator==(const TTouchSeen&) const = default;
};

// Collects the touch events a control's WM_TOUCH raises.
class TTouchControl : public TCustomControl {
public:
  explicit TTouchControl(TComponent* owner) : TCustomControl(owner) {
    // Builds one recording handler per kind, so the three events share the same code and differ
    // only in their label.
    const auto record = [this](const char* kind) {
      return [this, kind](TObject*, int x, int y, int width, int height, uint32_t id, bool multiTouch) {
        seen.push_back({kind, x, y, width, height, id, multiTouch});
        // The event is recorded before the exception, so the failing call still appears in the
        // list. An empty failOn matches none of the kinds.
        if (failOn == kind) throw std::runtime_error("handler failed");
      };
    };
    onMove = record("move");
    onDown = record("down");
    onUp = record("up");
    // The events are read from the members for each message, so a test can clear or replace one
    // after construction.
    SetMessageHandler(WM_TOUCH, [this](TMessage& message) { DispatchTouchMessage(*this, message, onMove, onDown, onUp); });
  }
  // Counts the touch messages left to the default handling, then passes every message on to the
  // base class.
  void DefaultHandler(TMessage& message) override {
    if (message.Msg == WM_TOUCH) ++defaultTouches;
    TCustomControl::DefaultHandler(message);
  }
  TTouchEvent onMove, onDown, onUp;
  std::vector<TTouchSeen> seen;
  std::string failOn;
  int defaultTouches = 0;
};

// Sends frames before, during and after registration. Only those sent while the window is
// registered raise events, with positions relative to the control and the ids given.
TEST_F(UiWindowHooks, TouchFramesReachOnlyARegisteredControlWithClientPositionsAndIds) {
  auto* control = new TTouchControl(form);
  control->SetParent(form);
  control->SetBounds(30, 20, 100, 80);
  form->Show();
  Application->ProcessMessages();
  SendTouch(*control, {{3, tsDown, 10, 12}});
  EXPECT_TRUE(control->seen.empty()) << "not registered for touch";

  RegisterTouchWindow(control->Handle());
  EXPECT_TRUE(IsTouchWindow(control->Handle()));
  SendTouch(*control, {{3, tsDown, 10, 12}, {4, tsDown, 50, 60}});
  SendTouch(*control, {{3, tsMove, 11, 13}, {4, tsUp, 50, 60}});
  SendTouch(*control, {{3, tsUp, 11, 14}});
  // The last column is true while a frame has two points and false for the closing frame of one.
  // An "up" point still counts in its own frame.
  const std::vector<TTouchSeen> expected{{"down", 10, 12, 0, 0, 3, true},  {"down", 50, 60, 0, 0, 4, true},
                                         {"move", 11, 13, 0, 0, 3, true},  {"up", 50, 60, 0, 0, 4, true},
                                         {"up", 11, 14, 0, 0, 3, false}};
  EXPECT_EQ(control->seen, expected);

  UnregisterTouchWindow(control->Handle());
  control->seen.clear();
  SendTouch(*control, {{5, tsDown, 1, 1}});
  EXPECT_TRUE(control->seen.empty());
}

TEST_F(UiWindowHooks, ATouchMessageRaisesMoveDownUpPerPointAndAFailingHandlerLeavesToTheDefault) {
  auto* control = new TTouchControl(form);
  control->SetParent(form);
  // One point with every flag, one moved: the events per point in the order
  // move, down, up, each with the contact size as delivered.
  const TTouchInput inputs[] = {
      {7, 8, 12, 9, 21, TOUCHEVENTF_UP | TOUCHEVENTF_DOWN | TOUCHEVENTF_MOVE | TOUCHEVENTF_PRIMARY},
      {30, 40, 5, 6, 22, TOUCHEVENTF_MOVE}};
  // The message carries the number of points and the address of the array. Perform returns only
  // after handling it, so the local array lives long enough.
  control->Perform(WM_TOUCH, 2, reinterpret_cast<LPARAM>(inputs));
  const std::vector<TTouchSeen> expected{{"move", 7, 8, 12, 9, 21, true},
                                         {"down", 7, 8, 12, 9, 21, true},
                                         {"up", 7, 8, 12, 9, 21, true},
                                         {"move", 30, 40, 5, 6, 22, true}};
  EXPECT_EQ(control->seen, expected);
  EXPECT_EQ(control->defaultTouches, 0);

  control->seen.clear();
  control->onDown = nullptr;
  control->failOn = "up";
  // For the first point, move is recorded, the cleared down is skipped and up is recorded and
  // throws. The second point is never reached, and the default handler gets the message once.
  EXPECT_THROW(control->Perform(WM_TOUCH, 2, reinterpret_cast<LPARAM>(inputs)), std::runtime_error);
  EXPECT_EQ(control->seen, std::vector<TTouchSeen>({{"move", 7, 8, 12, 9, 21, true}, {"up", 7, 8, 12, 9, 21, true}}))
      << "an unassigned event is skipped; the failure ends the message";
  EXPECT_EQ(control->defaultTouches, 1);
}

// Keeps its background through WM_ERASEBKGND while keep is set.
class TKeepingControl : public TCustomControl {
public:
  explicit TKeepingControl(TComponent* owner) : TCustomControl(owner) {
    SetMessageHandler(WM_ERASEBKGND, [this](TMessage& message) {
      // A result of 1 tells that the background needs no erasing, so the old picture stays;
      // otherwise the default handler fills it with the control's colour.
      if (keep) message.Result = 1;
      else DefaultHandler(message);
    });
  }
  bool keep = true;
  int paints = 0;

protected:
  // Only counts and draws nothing, so what a test reads back comes from erasing or from copied
  // frames.
  void Paint() override { ++paints; }
};

// A keeping control of width x height at the form's top-left corner, shown
// and painted once.
TKeepingControl* ShownKeepingControl(TForm* form, int width, int height) {
  auto* control = new TKeepingControl(form);
  control->SetParent(form);
  control->SetBounds(0, 0, width, height);
  form->Show();
  // A fatal assertion cannot be used in a function that returns a value, so callers check the
  // paint count themselves.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return control->paints > 0; }));
  return control;
}

// Copies a frame in both byte orders, then repaints with the background kept and with it erased.
TEST_F(UiWindowHooks, FramesCopiedIntoThePictureShowUntilAPaintErasesThem) {
  auto* control = new TKeepingControl(form);
  control->SetParent(form);
  control->SetBounds(0, 0, 4, 3);
  control->SetColor(0x00C0C0C0);
  form->Show();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return control->paints > 0; }));
  // A 5 x 2 frame, rows top first, on a 4 x 3 picture: clipped at the right.
  const std::vector<uint8_t> frame{255, 0, 0, 9,   0, 255, 0, 9, 0, 0, 255, 9, 1, 2, 3, 9, 7, 7, 7, 9,
                                   255, 255, 255, 9, 0, 0, 0, 9, 10, 20, 30, 9, 4, 5, 6, 9, 7, 7, 7, 9};
  // The rows are 5 pixels of 4 bytes. The fifth pixel (7, 7, 7) falls beyond the 4 columns, and
  // picture row 2 gets no data and keeps the grey.
  control->ShowPixels(frame.data(), 5, 2);
  Application->ProcessMessages();
  struct Case {
    int x, y;
    TColor colour;  // r + g * 256 + b * 65536
  };
  // Red sits in the lowest byte: the pixel 1, 2, 3 reads as 1 + 2 * 256 + 3 * 65536 = 0x030201.
  const std::vector<Case> shown{{0, 0, 0x0000FF}, {1, 0, 0x00FF00}, {2, 0, 0xFF0000}, {3, 0, 0x030201},
                                {0, 1, 0xFFFFFF}, {1, 1, 0x000000}, {2, 1, 0x1E140A}, {3, 1, 0x060504},
                                {0, 2, 0xC0C0C0}};
  for (const Case& c : shown) EXPECT_EQ(ShownColor(*control, c.x, c.y), c.colour) << c.x << ", " << c.y;

  // The same frame with blue first in each pixel, and a transparent alpha.
  std::vector<uint8_t> bgra = frame;
  for (size_t i = 0; i < bgra.size(); i += 4) {
    std::swap(bgra[i], bgra[i + 2]);
    bgra[i + 3] = 0;
  }
  control->ShowPixels(bgra.data(), 5, 2, poBGRA);
  Application->ProcessMessages();
  for (const Case& c : shown) EXPECT_EQ(ShownColor(*control, c.x, c.y), c.colour) << "BGRA " << c.x << ", " << c.y;

  // The count is noted before invalidating, so the wait ends only after a new painting.
  int paints = control->paints;
  control->Invalidate();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return control->paints > paints; }));
  EXPECT_EQ(ShownColor(*control, 0, 0), TColor(0x0000FF)) << "a kept background is not erased";
  // With the background no longer kept, the next painting erases the frame and the control's
  // colour comes back.
  control->keep = false;
  paints = control->paints;
  control->Invalidate();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return control->paints > paints; }));
  EXPECT_EQ(ShownColor(*control, 0, 0), TColor(0xC0C0C0));
}

// Fills a 7 x 3 frame from formulas, writes it in both byte orders and reads back every pixel.
TEST_F(UiWindowHooks, EveryPixelOfAFrameWiderThanAFewPixelsKeepsItsColourInBothOrders) {
  // 7 columns: whole groups of pixels and a remainder; every channel differs
  // from the others and the alpha is never opaque.
  constexpr int kColumns = 7, kRows = 3;
  TKeepingControl* control = ShownKeepingControl(form, kColumns, kRows);
  ASSERT_GT(control->paints, 0);
  // The formulas stay within a byte: red reaches 192 at most, green falls to 116 at least and blue
  // reaches 179.
  const auto red = [](int x, int y) { return uint8_t(10 + 30 * x + y); };
  const auto green = [](int x, int y) { return uint8_t(250 - 20 * x - 7 * y); };
  const auto blue = [](int x, int y) { return uint8_t(1 + 3 * x + 80 * y); };
  std::vector<uint8_t> rgba, bgra;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      const auto alpha = uint8_t(17 * x + y);
      rgba.insert(rgba.end(), {red(x, y), green(x, y), blue(x, y), alpha});
      bgra.insert(bgra.end(), {blue(x, y), green(x, y), red(x, y), alpha});
    }
  const struct {
    const char* name;
    // A reference, so the vectors must be filled and must outlive this table; both hold here.
    const std::vector<uint8_t>& frame;
    TPixelOrder order;
  } orders[] = {{"RGBA", rgba, poRGBA}, {"BGRA", bgra, poBGRA}};
  for (const auto& o : orders) {
    // A grey frame first, so that each order has to replace every pixel.
    const std::vector<uint8_t> grey(rgba.size(), 0x80);
    control->ShowPixels(grey.data(), kColumns, kRows, o.order);
    control->ShowPixels(o.frame.data(), kColumns, kRows, o.order);
    Application->ProcessMessages();
    // Pixel (2, 1), for example, has red 71, green 203 and blue 87, which gives the colour
    // 0x57CB47.
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kColumns; ++x)
        EXPECT_EQ(ShownColor(*control, x, y), TColor(red(x, y) | green(x, y) << 8 | blue(x, y) << 16))
            << o.name << " " << x << ", " << y;
  }
}

TEST_F(UiWindowHooks, AFrameWrittenIntoThePictureInPlaceShowsOpaqueAndOnlyAtThePicturesSize) {
  constexpr int kColumns = 6, kRows = 4;
  TKeepingControl* control = ShownKeepingControl(form, kColumns, kRows);
  ASSERT_GT(control->paints, 0);
  // Direct access demands exactly the picture's size; one column too many or one row too few gives
  // null and no clipped view.
  EXPECT_EQ(control->PicturePixels(kColumns + 1, kRows), nullptr);
  EXPECT_EQ(control->PicturePixels(kColumns, kRows - 1), nullptr);
  uint8_t* pixels = control->PicturePixels(kColumns, kRows);
  ASSERT_NE(pixels, nullptr);
  // B, G, R, A rows top first; the alpha bytes carry values a frame with an
  // unrequested alpha channel may leave there, transparent ones included.
  const auto colour = [](int x, int y) { return TColor((40 * x + y) | (200 - 9 * y) << 8 | (3 * x + 50 * y) << 16); };
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      const TColor c = colour(x, y);
      // Rows follow each other without padding: pixel (1, 2) starts at byte (2 * 6 + 1) * 4 = 52.
      uint8_t* pixel = pixels + (size_t(y) * kColumns + size_t(x)) * 4;
      // TColor has blue in its highest colour byte while the picture wants blue first, hence the
      // shifts by 16, 8 and 0.
      pixel[0] = uint8_t(c >> 16);
      pixel[1] = uint8_t(c >> 8);
      pixel[2] = uint8_t(c);
      // Runs from 0 in column 0 to 255 in column 5, so each row goes from fully transparent to
      // opaque.
      pixel[3] = uint8_t(x * 51);
    }
  // The bytes were written behind the control's back; this call makes them show.
  control->ShowPicturePixels();
  Application->ProcessMessages();
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      EXPECT_EQ(ShownColor(*control, x, y), colour(x, y)) << x << ", " << y;
      // Whatever alpha was written, the shown pixel has to be opaque, with its colour unchanged.
      EXPECT_EQ(ShownAlpha(*control, x, y), 255) << x << ", " << y;
    }
}

}  // namespace ui_window_hooks_test
