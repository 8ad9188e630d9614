// The two-thumb range selector as a user works it and as the program sets it:
// the setters' rules, drags of the thumbs and of the bar, the double click
// that types a value, and the thumbs painted where the value-to-pixel rule
// puts them, also when that rule has nothing to divide by.

#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/input_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "view3d/range_selector.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace range_selector_test {

// A selector on a shown form, 200 pixels between its thumbs: with the range
// 0 .. 100 a value unit is 2 pixels.
class RangeSelector : public ::testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 200);
    selector = new TRangeSelector(form.get());
    selector->SetParent(form.get());
    tw = selector->ThumbWidth();
    th = selector->ThumbHeight();
    selector->SetBounds(10, 10, 2 * tw + 200, 2 * th + 16);
    selector->OnChange = [this](TObject*) { ++changes; };
    // A face colour no style paints with, so that every painted pixel shows.
    selector->SetColor(0x00FF00FF);
    form->Show();
  }
  void TearDown() override { form.reset(); }

  // The rule's pixel of a value.
  double X(double value) const {
    return (value - selector->Min()) * (selector->Width() - 2 * tw) / (selector->Max() - selector->Min()) + tw;
  }
  int Round(double value) const { return static_cast<int>(std::lrint(value)); }
  // Rows through the middle of the start thumb, the track and the end thumb.
  int StartRow() const { return th / 2; }
  int TrackRow() const { return selector->Height() / 2; }
  int EndRow() const { return selector->Height() - th / 2 - 1; }

  void Move(int x, int y, bool held) { SendMouse(*selector, maMove, mbLeft, held, false, x, y); }
  // Presses at (x, y), moves the mouse by dx in each step, releases.
  void Drag(int x, int y, const std::vector<int>& steps) {
    Move(x, y, false);
    SendMouse(*selector, maPress, mbLeft, true, false, x, y);
    for (int dx : steps) {
      x += dx;
      Move(x, y, true);
    }
    SendMouse(*selector, maRelease, mbLeft, false, false, x, y);
  }

  std::unique_ptr<TForm> form;
  TRangeSelector* selector = nullptr;
  int tw = 0, th = 0;
  int changes = 0;
};

// What an input box showed, and the answer typed into it (none: cancelled).
struct TAsked {
  bool asked = false;
  QString caption, prompt, value;
};

void QueueInput(TAsked& shown, std::optional<QString> answer) {
  TDialogScript::QueueModal([&shown, answer](TForm& form) {
    auto& box = dynamic_cast<TInputBoxForm&>(form);
    shown.asked = true;
    shown.caption = box.Caption();
    shown.prompt = box.Prompt->Caption();
    shown.value = box.Edit->Text();
    if (!answer) return;
    box.Edit->SetText(*answer);
    box.SetModalResult(mrOk);
  });
}

uint32_t PixelAt(const TShownPixels& shown, int x, int y) {
  uint32_t pixel = 0;
  std::memcpy(&pixel, shown.Pixels.constData() + (static_cast<qsizetype>(y) * shown.Width + x) * 4, 4);
  return pixel;
}

// The run of pixels in row y that differ from the control's face (the
// colour at the row's first pixel, where no thumb reaches): its middle, or
// nullopt when the row shows none or more than one run.
std::optional<double> PaintedMiddle(const TShownPixels& shown, int y) {
  const uint32_t face = PixelAt(shown, 0, y);
  int first = -1, last = -1, runs = 0;
  for (int x = 0; x < shown.Width; ++x) {
    if (PixelAt(shown, x, y) == face) continue;
    if (last != x - 1 || first < 0) ++runs;
    if (first < 0) first = x;
    last = x;
  }
  if (runs != 1) return std::nullopt;
  return (first + last + 1) / 2.0;
}

}  // namespace range_selector_test

namespace rst = range_selector_test;
using rst::RangeSelector;

TEST_F(RangeSelector, StartsAtItsDefaultsAndSetsAnEndPastTheOtherBothEndsWithOneChange) {
  EXPECT_EQ(selector->Min(), 0);
  EXPECT_EQ(selector->Max(), 100);
  EXPECT_EQ(selector->SelStart(), 20);
  EXPECT_EQ(selector->SelEnd(), 80);
  EXPECT_EQ(selector->SelLength(), 60);

  struct TCase {
    bool start;
    double value;
    double selStart, selEnd;
    int changes;
  };
  // Each from 20 .. 80.
  for (const TCase& c : {TCase{true, 90, 90, 90, 1}, TCase{true, 80, 80, 80, 1}, TCase{true, 35.5, 35.5, 80, 1},
                         TCase{true, 20, 20, 80, 0}, TCase{false, 5, 5, 5, 1}, TCase{false, 20, 20, 20, 1},
                         TCase{false, 100, 20, 100, 1}, TCase{false, 80, 20, 80, 0}}) {
    SCOPED_TRACE(::testing::Message() << (c.start ? "start " : "end ") << c.value);
    selector->SetSelStart(20);
    selector->SetSelEnd(80);
    changes = 0;
    if (c.start)
      selector->SetSelStart(c.value);
    else
      selector->SetSelEnd(c.value);
    EXPECT_EQ(selector->SelStart(), c.selStart);
    EXPECT_EQ(selector->SelEnd(), c.selEnd);
    EXPECT_EQ(changes, c.changes);
  }
}

TEST_F(RangeSelector, ValuesOutsideTheRangeAreIgnoredAndNewLimitsLeaveTheSelection) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double value : {-0.001, -1000.0, 100.001, 1e9, nan, inf, -inf}) {
    SCOPED_TRACE(value);
    selector->SetSelStart(value);
    selector->SetSelEnd(value);
    EXPECT_EQ(selector->SelStart(), 20);
    EXPECT_EQ(selector->SelEnd(), 80);
  }
  EXPECT_EQ(changes, 0);

  // The limits move without touching the selection or telling anyone.
  selector->SetMax(50);
  selector->SetMin(30);
  EXPECT_EQ(selector->SelStart(), 20);
  EXPECT_EQ(selector->SelEnd(), 80);
  EXPECT_EQ(changes, 0);
  // Inside the new limits only.
  selector->SetSelEnd(60);
  selector->SetSelStart(25);
  EXPECT_EQ(selector->SelEnd(), 80);
  EXPECT_EQ(selector->SelStart(), 20);
  selector->SetSelEnd(45);
  EXPECT_EQ(selector->SelEnd(), 45);
  EXPECT_EQ(changes, 1);
}

TEST_F(RangeSelector, TheMouseShowsWhatItIsOverAndDragsTheThumbItPressed) {
  struct TCase {
    const char* target;
    int x, y;
    TRangeSelectorState hover, down;
  };
  const int start = Round(X(20)), end = Round(X(80)), middle = Round(X(50));
  for (const TCase& c : {TCase{"start thumb", start, StartRow(), rssThumb1Hover, rssThumb1Down},
                         TCase{"end thumb", end, EndRow(), rssThumb2Hover, rssThumb2Down},
                         TCase{"bar", middle, TrackRow(), rssBlockHover, rssBlockDown},
                         TCase{"track beside the bar", Round(X(10)), TrackRow(), rssNormal, rssNormal},
                         TCase{"corner", 1, 1, rssNormal, rssNormal}}) {
    SCOPED_TRACE(c.target);
    Move(c.x, c.y, false);
    EXPECT_EQ(selector->State(), c.hover);
    SendMouse(*selector, maPress, mbLeft, true, false, c.x, c.y);
    EXPECT_EQ(selector->State(), c.down);
    SendMouse(*selector, maRelease, mbLeft, false, false, c.x, c.y);
    EXPECT_EQ(selector->State(), c.hover);
  }

  // 2 pixels a unit: 20 pixels right moves the start by 10, 30 left the end
  // by 15; each step of the mouse is one change.
  Drag(start, StartRow(), {8, 12});
  EXPECT_DOUBLE_EQ(selector->SelStart(), 30);
  EXPECT_DOUBLE_EQ(selector->SelEnd(), 80);
  EXPECT_EQ(changes, 2);
  Drag(end, EndRow(), {-30});
  EXPECT_DOUBLE_EQ(selector->SelEnd(), 65);
  EXPECT_DOUBLE_EQ(selector->SelStart(), 30);
  // The start thumb dragged past Min stays where it was.
  changes = 0;
  Drag(Round(X(30)), StartRow(), {-61});
  EXPECT_DOUBLE_EQ(selector->SelStart(), 30);
  EXPECT_EQ(changes, 0);
}

TEST_F(RangeSelector, TheBarDraggedAgainstMaxStopsWithoutShrinking) {
  const int y = TrackRow();
  int x = Round(X(50));
  Move(x, y, false);
  SendMouse(*selector, maPress, mbLeft, true, false, x, y);
  ASSERT_EQ(selector->State(), rssBlockDown);
  // 10 pixels are 5 units: 20 .. 80 reaches 40 .. 100 in four steps.
  for (int step = 1; step <= 7; ++step) {
    x += 10;
    Move(x, y, true);
    SCOPED_TRACE(step);
    const double start = std::min(20.0 + 5 * step, 40.0);
    EXPECT_DOUBLE_EQ(selector->SelStart(), start);
    EXPECT_DOUBLE_EQ(selector->SelEnd(), start + 60);
  }
  // Both ends moved in each of the four steps.
  EXPECT_EQ(changes, 8);
  // Back to the left it follows again.
  x -= 10;
  Move(x, y, true);
  EXPECT_DOUBLE_EQ(selector->SelStart(), 35);
  EXPECT_DOUBLE_EQ(selector->SelEnd(), 95);
  // A leap far past Min is one step that would leave the range: ignored.
  Move(x - 500, y, true);
  EXPECT_DOUBLE_EQ(selector->SelStart(), 35);
  EXPECT_DOUBLE_EQ(selector->SelLength(), 60);
  SendMouse(*selector, maRelease, mbLeft, false, false, x - 500, y);
}

TEST_F(RangeSelector, ADoubleClickedThumbTakesATypedValue) {
  rst::TAsked asked;
  rst::QueueInput(asked, QStringLiteral("1.5"));
  SendMouseDoubleClick(*selector, Round(X(20)), StartRow());
  EXPECT_TRUE(asked.asked);
  EXPECT_EQ(asked.caption, QStringLiteral("Initial value"));
  EXPECT_EQ(asked.prompt, QStringLiteral("Enter new initial value:"));
  EXPECT_EQ(asked.value, QStringLiteral("20"));
  EXPECT_EQ(selector->SelStart(), 1.5);
  EXPECT_EQ(selector->SelEnd(), 80);
  EXPECT_EQ(changes, 1);

  rst::TAsked final;
  rst::QueueInput(final, QStringLiteral("99.25"));
  SendMouseDoubleClick(*selector, Round(X(80)), EndRow());
  EXPECT_EQ(final.caption, QStringLiteral("Final value"));
  EXPECT_EQ(final.prompt, QStringLiteral("Enter new final value:"));
  EXPECT_EQ(final.value, QStringLiteral("80"));
  EXPECT_EQ(selector->SelEnd(), 99.25);

  // Cancelled, or a double click on the bar: nothing is asked or changed.
  rst::TAsked cancelled;
  rst::QueueInput(cancelled, std::nullopt);
  SendMouseDoubleClick(*selector, Round(X(1.5)), StartRow());
  EXPECT_TRUE(cancelled.asked);
  EXPECT_EQ(cancelled.value, QStringLiteral("1.5"));
  SendMouseDoubleClick(*selector, Round(X(50)), TrackRow());
  EXPECT_EQ(selector->SelStart(), 1.5);
  EXPECT_EQ(selector->SelEnd(), 99.25);
  EXPECT_EQ(changes, 2);
}

TEST_F(RangeSelector, ATypedValueThatIsNoNumberShowsTheConversionErrorAndKeepsTheSelection) {
  for (const char* typed : {"abc", "1,5", ""}) {
    SCOPED_TRACE(typed);
    TDialogScript::Reset();
    rst::TAsked asked;
    rst::QueueInput(asked, QString::fromLatin1(typed));
    TDialogScript::QueueAnswer(IDOK);
    SendMouseDoubleClick(*selector, Round(X(20)), StartRow());
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].Kind, dkMessageBox);
    EXPECT_EQ(shown[1].Text,
              QStringLiteral("'%1' is not a valid floating point value.").arg(QString::fromLatin1(typed)));
    EXPECT_EQ(shown[1].Icon, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(selector->SelStart(), 20);
    EXPECT_EQ(selector->SelEnd(), 80);
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(RangeSelector, TheThumbsArePaintedWhereTheRulePutsTheirValues) {
  struct TCase {
    double selStart, selEnd;
  };
  for (const TCase& c : {TCase{25, 75}, TCase{0, 100}, TCase{50, 50}, TCase{12.5, 33.25}}) {
    SCOPED_TRACE(::testing::Message() << c.selStart << " .. " << c.selEnd);
    selector->SetSelStart(0);
    selector->SetSelEnd(100);
    selector->SetSelStart(c.selStart);
    selector->SetSelEnd(c.selEnd);
    const TShownPixels shown = ShownPixels(*selector);
    const std::optional<double> start = rst::PaintedMiddle(shown, StartRow());
    const std::optional<double> end = rst::PaintedMiddle(shown, EndRow());
    ASSERT_TRUE(start && end);
    EXPECT_NEAR(*start, X(c.selStart), 1.0);
    EXPECT_NEAR(*end, X(c.selEnd), 1.0);
  }
}

TEST_F(RangeSelector, WithNothingToDivideByTheThumbsSitAtTheFirstThumbPlaceAndDragsChangeNothing) {
  struct TCase {
    const char* what;
    double min, max;
    int width;
  };
  for (const TCase& c : {TCase{"Min = Max", 50, 50, 2 * tw + 200}, TCase{"two thumbs wide", 0, 100, 2 * tw},
                         TCase{"narrower", 0, 100, 2 * tw - 1}}) {
    SCOPED_TRACE(c.what);
    selector->SetBounds(10, 10, c.width, selector->Height());
    selector->SetMin(c.min);
    selector->SetMax(c.max);
    selector->SetSelStart(c.min);
    selector->SetSelEnd(c.max);
    const double selStart = selector->SelStart(), selEnd = selector->SelEnd();
    const TShownPixels shown = ShownPixels(*selector);
    // Both thumbs centre on the first thumb's place, one thumb width in.
    const std::optional<double> start = rst::PaintedMiddle(shown, StartRow());
    const std::optional<double> end = rst::PaintedMiddle(shown, EndRow());
    ASSERT_TRUE(start && end);
    EXPECT_NEAR(*start, tw, 1.0);
    EXPECT_NEAR(*end, tw, 1.0);

    changes = 0;
    Drag(tw, StartRow(), {5, 7});
    Drag(tw, EndRow(), {-3, 9});
    EXPECT_EQ(selector->SelStart(), selStart);
    EXPECT_EQ(selector->SelEnd(), selEnd);
    EXPECT_EQ(changes, 0);
    selector->SetMin(0);
    selector->SetMax(100);
  }
}

TEST_F(RangeSelector, AThumbUnderTheMousePressedOrDisabledLooksDifferent) {
  const int x = Round(X(20));
  const QByteArray normal = ShownPixels(*selector).Pixels;
  Move(x, StartRow(), false);
  const QByteArray hot = ShownPixels(*selector).Pixels;
  SendMouse(*selector, maPress, mbLeft, true, false, x, StartRow());
  const QByteArray pressed = ShownPixels(*selector).Pixels;
  SendMouse(*selector, maRelease, mbLeft, false, false, x, StartRow());
  // The mouse leaves: the thumb looks as it did.
  SendMouseLeave(*selector);
  EXPECT_EQ(selector->State(), rssNormal);
  EXPECT_EQ(ShownPixels(*selector).Pixels, normal);
  selector->SetEnabled(false);
  EXPECT_EQ(selector->State(), rssDisabled);
  const QByteArray disabled = ShownPixels(*selector).Pixels;
  EXPECT_NE(hot, normal);
  EXPECT_NE(pressed, normal);
  EXPECT_NE(pressed, hot);
  EXPECT_NE(disabled, normal);
  selector->SetEnabled(true);
  EXPECT_EQ(selector->State(), rssNormal);
  EXPECT_EQ(ShownPixels(*selector).Pixels, normal);
}

TEST_F(RangeSelector, AnchoredLeftAndRightItWidensWithItsParent) {
  // Anchored to its form's left, top and right edges, the selector keeps its
  // distance to the right edge as the form grows by 100 pixels, so its width
  // grows by 100, and a selection of 25 .. 75 shows its thumbs where the
  // value-to-pixel rule puts them for the new width.
  selector->SetAnchors({akLeft, akTop, akRight});
  const int width = selector->Width();
  const int rightGap = form->ClientWidth() - selector->Left() - selector->Width();
  selector->SetSelStart(25);
  selector->SetSelEnd(75);
  form->SetWidth(form->Width() + 100);
  ASSERT_EQ(form->ClientWidth() - selector->Left() - selector->Width(), rightGap);
  EXPECT_EQ(selector->Width(), width + 100);
  EXPECT_EQ(selector->Left(), 10);
  // 300 pixels between the thumbs now: a unit is 3 pixels.
  EXPECT_DOUBLE_EQ(X(75) - X(25), 150.0);
  const TShownPixels shown = ShownPixels(*selector);
  ASSERT_EQ(shown.Width, width + 100);
  const std::optional<double> start = rst::PaintedMiddle(shown, StartRow());
  const std::optional<double> end = rst::PaintedMiddle(shown, EndRow());
  ASSERT_TRUE(start && end);
  EXPECT_NEAR(*start, X(25), 1.0);
  EXPECT_NEAR(*end, X(75), 1.0);
}

TEST_F(RangeSelector, HeldDrawingKeepsThePictureUntilTheReleaseThenShowsWhatTheSettersGiveUnheld) {
  Application->ProcessMessages();
  const QByteArray before = ScreenPixels(*selector).Pixels;

  selector->HoldDrawing();
  selector->HoldDrawing();
  selector->SetSelStart(30);
  selector->SetSelEnd(60);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(selector->SelStart(), 30);
  EXPECT_EQ(selector->SelEnd(), 60);
  Application->ProcessMessages();
  EXPECT_EQ(ScreenPixels(*selector).Pixels, before);
  // The inner release leaves the outer hold.
  selector->ReleaseDrawing();
  Application->ProcessMessages();
  EXPECT_EQ(ScreenPixels(*selector).Pixels, before);
  selector->ReleaseDrawing();
  Application->ProcessMessages();
  const QByteArray released = ScreenPixels(*selector).Pixels;
  EXPECT_NE(released, before);

  // The same moves without a hold.
  selector->SetSelStart(20);
  selector->SetSelEnd(80);
  Application->ProcessMessages();
  ASSERT_EQ(ScreenPixels(*selector).Pixels, before);
  selector->SetSelStart(30);
  selector->SetSelEnd(60);
  Application->ProcessMessages();
  EXPECT_EQ(ScreenPixels(*selector).Pixels, released);
  // A release without a hold draws nothing and holds nothing back.
  selector->ReleaseDrawing();
  selector->SetSelEnd(70);
  Application->ProcessMessages();
  EXPECT_NE(ScreenPixels(*selector).Pixels, released);
}
