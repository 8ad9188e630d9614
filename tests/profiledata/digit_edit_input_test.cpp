// TDigitEdit under the user's hands: keys, the mouse and the wheel go through the
// toolkit's event path (Qt events sent to the widget), focus leaves for another
// edit of the form. OnChangeFinish is counted everywhere: it must fire exactly
// once per confirmation.

#include "profiledata/digit_edit.h"

#include "platform/ui/forms.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// Each test changes one edit through the fixture's helpers, then reads back its text, its held
// value, its background colour and the count in finishes_. A number that parses is held at once,
// unclamped, and the box takes the colour below until the change is confirmed by Enter, by a step
// or by leaving the box. Leaving also clamps, and replaces text that is no number. Drag and wheel
// share two pieces of state in the edit: the last mouse row, read as YWheel, and the value that
// steps are measured from. Counts add up through a test unless it resets them, so the order of the
// actions matters.
constexpr TColor kModifiedColor = 0xB0FFFF;

// GoogleTest builds a new fixture object for each test, so the form, both edits and the counter
// start afresh. Only the cursor set on the global Screen would outlive a test.
class DigitEditInput : public ::testing::Test {
protected:
  void SetUp() override {
    form_ = TComponent::Create<TForm>(nullptr);
    form_->SetBounds(0, 0, 300, 200);
    edit_ = new TDigitEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 10, 120, 24);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(10, 60, 120, 24);
    // Qt gives keyboard focus only to widgets that are shown, so Enter and Leave depend on this
    // call.
    form_->Show();
    edit_->OnChangeFinish = [this](TObject* sender) {
      EXPECT_EQ(sender, edit_);
      ++finishes_;
    };
  }
  // The handler is dropped before the form goes, so nothing that happens during Free can reach the
  // fixture or a test's finished locals. The cursor is reset because a test that stops in mid-drag
  // would pass its cursor on to the next one.
  void TearDown() override {
    edit_->OnChangeFinish = nullptr;
    form_->Free();
    Screen->SetCursor(crDefault);
  }

  QWidget* W() const { return edit_->Widget(); }

  // Waits until the focus has really arrived, since it may need messages to be processed. A failed
  // ASSERT here returns from the helper only; the calling test is marked failed but runs on.
  void Enter() {
    edit_->SetFocus();
    ASSERT_TRUE(ProcessMessagesUntil([&] { return edit_->Focused(); }));
  }
  // Moving the focus to the second edit is what makes edit_ run its leaving logic: filling in,
  // clamping and reporting.
  void Leave() {
    other_->SetFocus();
    ASSERT_TRUE(ProcessMessagesUntil([&] { return other_->Focused(); }));
  }

  // sendEvent delivers before it returns, so a test can check the edit right after the call
  // without processing messages. Keys that type nothing, such as the arrows, go with an empty
  // text.
  void Key(int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(W(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(W(), &release);
  }
  // Printable ASCII, '\b' and '\r', one key each.
  void Type(const QString& chars) {
    // Qt key codes for letters are those of the capitals, while the text keeps the case typed: 'a'
    // is sent as code 0x41 with the text "a". Digits and punctuation are their own codes.
    for (QChar c : chars) {
      if (c == u'\b')
        Key(Qt::Key_Backspace, "\b");
      else if (c == u'\r')
        Key(Qt::Key_Return, "\r");
      else
        Key(c.toUpper().unicode(), QString(c));
    }
  }
  // Goes through the key path rather than SetText(""), so the edit sees a user emptying the box:
  // one backspace removes the whole selection.
  void ClearByKeys() {
    edit_->SelectAll();
    Type("\b");
  }
  // The row is relative to the edit, so it is negative above the box and greater than the height
  // below it. A move names no button as its cause but reports the left one as held, even when no
  // press came before; a release no longer counts its own button as held.
  void Mouse(QEvent::Type type, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const QPointF pos(20, y);
    QMouseEvent event(type, pos, W()->mapToGlobal(pos), button, held, modifiers);
    QApplication::sendEvent(W(), &event);
  }
  // Returns whether the widget took the turn (no scrolling of its parents).
  bool Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF pos(20, 5);
    // The turn is passed as an angle delta, where 120 is one notch of a common wheel and a
    // positive value turns it away from the user.
    QWheelEvent event(pos, W()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // Qt events start out accepted. Clearing the flag first makes the result show that the edit
    // took the turn.
    event.setAccepted(false);
    QApplication::sendEvent(W(), &event);
    return event.isAccepted();
  }
  // The colour stands for the unconfirmed state here, so a test sees what the user sees.
  bool Modified() const { return edit_->Color() == kModifiedColor; }

  TForm* form_ = nullptr;
  TDigitEdit* edit_ = nullptr;
  TEdit* other_ = nullptr;
  // Confirmations since the test began or since it last set this to 0. Tests that loop over a
  // table reset it just before the action they count.
  int finishes_ = 0;
};

// The rows share one edit, so each sets every option again before its text; otherwise a row would
// inherit the separator or sign setting of the one before.
TEST_F(DigitEditInput, CharacterFilter) {
  const struct {
    bool decimal;
    bool sign;
    QChar separator;  // '\0': the system's
    const char* start;
    const char* typed;
    const char* result;
  } cases[] = {
      {false, false, {}, "12", "3", "123"},
      {false, false, {}, "12", "a", "12"},
      {false, false, {}, "12", " ", "12"},
      {false, false, {}, "12", ".", "12"},  // no decimals: no separator
      {false, false, {}, "12", "-", "12"},  // no sign: no minus
      {false, false, {}, "12", "\b", "1"},
      {true, false, {}, "12", ".", "12."},
      {true, false, {}, "12", ",", "12."},  // either key types the separator
      {true, false, {}, "1.2", ".", "1.2"},
      {true, false, u',', "12", ".", "12,"},
      {true, false, u',', "1,2", ",", "1,2"},
      {true, false, u',', "1,2", ".", "1,2"},
      {true, true, {}, "12", "-", "12"},  // typed at the end: a minus inside is taken out again
      {true, true, {}, "-12", "-", "-12"},
      {true, true, {}, "12", "e", "12"},
  };
  Enter();
  for (const auto& c : cases) {
    edit_->SetAvailableDecimal(c.decimal);
    edit_->SetAvailableSign(c.sign);
    // A null separator in the row selects the system's. The rows that expect "12." therefore need
    // a system separator of '.'.
    edit_->SetDecSepFromSys(c.separator.isNull());
    if (!c.separator.isNull()) edit_->SetDigDecimalSeparator(c.separator);
    edit_->SetText(c.start);
    // The caret goes to the end so that the key is typed after the start text. For "1.2" this
    // tests a second separator, which must be refused although one is allowed.
    edit_->SetSelStart(static_cast<int>(edit_->Text().size()));
    Type(c.typed);
    EXPECT_EQ(edit_->Text(), QString(c.result)) << c.start << " + '" << c.typed << "'";
  }
  EXPECT_EQ(finishes_, 0);
}

TEST_F(DigitEditInput, MinusGoesInFrontOnlyAndAnyOtherIsTakenOut) {
  edit_->SetAvailableSign(true);
  edit_->SetMinVal(-1000);
  Enter();
  edit_->SetText("12");
  // Between '1' and '2': the minus is taken out again, and the caret must not drift while the text
  // is corrected.
  edit_->SetSelStart(1);
  Type("-");
  EXPECT_EQ(edit_->Text(), "12");
  EXPECT_EQ(edit_->SelStart(), 1) << "the caret stays where the minus was typed";
  EXPECT_EQ(edit_->ValueReal(), 12.0L);
  edit_->SetSelStart(0);
  Type("-");
  EXPECT_EQ(edit_->Text(), "-12");
  EXPECT_EQ(edit_->ValueReal(), -12.0L);
  // Text set by code gets the same correction as typed text: neither minus of "5-3-" is in front,
  // so both go and "53" is parsed.
  edit_->SetText("5-3-");
  EXPECT_EQ(edit_->Text(), "53");
  EXPECT_EQ(edit_->ValueReal(), 53.0L);
}

TEST_F(DigitEditInput, HalfTypedNumbersLeaveValueAndColoursAlone) {
  edit_->SetAvailableDecimal(true);
  edit_->SetAvailableSign(true);
  // A fixed ',' makes the steps below independent of the system's separator.
  edit_->SetDecSepFromSys(false);
  edit_->SetDigDecimalSeparator(u',');
  edit_->SetMinVal(-100);
  edit_->SetValueReal(7);
  Enter();
  edit_->SelectAll();
  // The text grows from "-" to "-0" to "-0,". Each counts as unfinished, even "-0", which could be
  // read as zero, so the 7 set before stays and the box keeps its confirmed colours.
  for (const char* step : {"-", "0", ","}) {
    Type(step);
    EXPECT_EQ(edit_->ValueReal(), 7.0L) << edit_->Text().toStdString();
    EXPECT_FALSE(Modified()) << edit_->Text().toStdString();
  }
  Type("5");
  EXPECT_EQ(edit_->Text(), "-0,5");
  EXPECT_EQ(edit_->ValueReal(), -0.5L);
  EXPECT_TRUE(Modified());

  ClearByKeys();
  Type("12");
  ASSERT_EQ(edit_->ValueReal(), 12.0L);
  // "12," has no new number in it: the value stays 12 until the next digit makes it 12.5. Unlike
  // above, the box was already marked by "12", and the mark must survive.
  Type(",");
  EXPECT_EQ(edit_->ValueReal(), 12.0L);
  EXPECT_TRUE(Modified()) << "the colours of \"12\" stay";
  Type("5");
  EXPECT_EQ(edit_->ValueReal(), 12.5L);
  EXPECT_EQ(finishes_, 0);
}

TEST_F(DigitEditInput, ClearingTheTextTakesTheValueOfTheRangeClosestToZero) {
  // While the box is empty the value is 0 if the range contains it, otherwise the limit nearer to
  // 0; leaving then takes MinVal instead. For -10..10 the value is 0 while empty and -10 after
  // leaving.
  const struct {
    long double min;
    long double max;
    long double cleared;
    const char* onLeaving;  // an empty box shows MinVal when left
  } cases[] = {
      {5, 300, 5, "5"},
      {-10, -1, -1, "-10"},
      {-10, 10, 0, "-10"},
      {0, 300, 0, "0"},
      {0.5L, 2.5L, 0.5L, "0.5"},
  };
  edit_->SetAvailableDecimal(true);
  edit_->SetAvailableSign(true);
  for (const auto& c : cases) {
    edit_->SetMinVal(c.min);
    edit_->SetMaxVal(c.max);
    // Set after both limits, because the limit setters do not touch the value while this call
    // clamps to them. In the row -10..-1 it already equals the cleared value -1, and leaving must
    // report all the same.
    edit_->SetValueReal(c.max);
    Enter();
    ClearByKeys();
    EXPECT_EQ(edit_->Text(), "") << "typing never fills the box in";
    EXPECT_EQ(edit_->ValueReal(), c.cleared) << static_cast<double>(c.min) << ".." << static_cast<double>(c.max);
    // Reset after the typing, so that the 1 expected below belongs to leaving alone.
    finishes_ = 0;
    Leave();
    EXPECT_EQ(edit_->Text(), QString(c.onLeaving));
    EXPECT_EQ(edit_->ValueReal(), c.min);
    EXPECT_EQ(finishes_, 1);
    EXPECT_FALSE(Modified());
  }
}

TEST_F(DigitEditInput, TypingIsNotClampedButLeavingTheBoxIs) {
  // Each typed number lies outside its range on one side. "500" in 0..300 is held as 500 while the
  // box has the focus, and leaving turns both text and value into 300; "3" in 10..300 goes up to
  // 10 in the same way.
  const struct {
    bool decimal;
    long double min;
    long double max;
    const char* typed;
    long double whileTyping;
    const char* shown;
    long double held;
  } cases[] = {
      {false, 0, 300, "500", 500, "300", 300},
      {false, 10, 300, "3", 3, "10", 10},
      {true, 0, 2.5L, "7.25", 7.25L, "2.5", 2.5L},
      {true, 0.125L, 2.5L, "0.1", 0.1L, "0.125", 0.125L},
  };
  for (const auto& c : cases) {
    edit_->SetAvailableDecimal(c.decimal);
    edit_->SetMinVal(c.min);
    edit_->SetMaxVal(c.max);
    edit_->SetValueReal(c.min);
    Enter();
    edit_->SelectAll();
    Type(c.typed);
    EXPECT_EQ(edit_->ValueReal(), c.whileTyping) << c.typed;
    EXPECT_TRUE(Modified());
    finishes_ = 0;
    Leave();
    EXPECT_EQ(edit_->Text(), QString(c.shown)) << c.typed;
    EXPECT_EQ(edit_->ValueReal(), c.held) << c.typed;
    EXPECT_EQ(finishes_, 1) << c.typed;
    EXPECT_FALSE(Modified());
  }
}

// The first half types a key that the filter refuses, so nothing is pending on leaving. The second
// changes the number and changes it back, which leaves a pending report although the value is 40
// again.
TEST_F(DigitEditInput, LeavingReportsOnlyAnUnconfirmedChange) {
  edit_->SetValueReal(40);
  Enter();
  Type("a");  // refused: no change at all
  Leave();
  EXPECT_EQ(finishes_, 0);
  EXPECT_EQ(edit_->Text(), "40");

  // Typing back to the old number is still a change: the colours compare with
  // the value before the last keystroke, not with the last confirmed one.
  Enter();
  Type("5\b");
  ASSERT_EQ(edit_->ValueReal(), 40.0L);
  EXPECT_TRUE(Modified());
  Leave();
  EXPECT_EQ(finishes_, 1);
  EXPECT_FALSE(Modified());
}

// Keystrokes that end a number without changing it ("2" -> "2." -> "2.0")
// leave the change typed before them unconfirmed: leaving the box reports
// the number typed, with the value the form reads there.
TEST_F(DigitEditInput, TrailingKeystrokesThatKeepTheNumberStillReportTheChangeOnLeaving) {
  // In the first row "2" already sets the value to 2, and "2." and "2.0" keep it. The last row
  // ends as "7." after the backspace, still 7. The mark set by the first digit must outlast these
  // keys, or leaving would report nothing.
  const struct {
    long double start;
    const char* typed;
    long double taken;
  } cases[] = {
      {0.6L, "2.0", 2},
      {6.66L, "1.0", 1},
      {0.6L, "2.00", 2},
      {3, "1.50", 1.5L},
      {12, "7.0\b", 7},
  };
  edit_->SetAvailableDecimal(true);
  long double reported = -1;
  // Replaces the fixture's handler to read the value from inside the event, as a form would. It
  // refers to a local of this test, so it must not be called after the test body ends; TearDown
  // clears it first.
  edit_->OnChangeFinish = [&](TObject*) {
    ++finishes_;
    reported = edit_->ValueReal();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    edit_->SetValueReal(c.start);
    finishes_ = 0;
    // No row takes -1, so a report that never came cannot pass for a right one.
    reported = -1;
    Enter();
    edit_->SelectAll();
    Type(c.typed);
    EXPECT_EQ(edit_->ValueReal(), c.taken);
    EXPECT_TRUE(Modified()) << "the number typed is not confirmed yet";
    Leave();
    EXPECT_EQ(finishes_, 1);
    EXPECT_EQ(reported, c.taken);
    EXPECT_FALSE(Modified());
  }
  // Typing what the box holds already is no change to report.
  edit_->SetValueReal(2);
  finishes_ = 0;
  Enter();
  // Behind the '2', so that the keys make "2.0". The number equals the confirmed one and no other
  // was typed on the way, so the box stays unmarked.
  edit_->SetSelStart(1);
  Type(".0");
  EXPECT_FALSE(Modified());
  Leave();
  EXPECT_EQ(finishes_, 0);
}

TEST_F(DigitEditInput, EnterConfirmsOnceWithoutClampingAndLeavingClampsLater) {
  Enter();
  edit_->SelectAll();
  Type("42\r");
  EXPECT_EQ(edit_->Text(), "42") << "Enter is not a character of the text";
  EXPECT_EQ(edit_->ValueReal(), 42.0L);
  EXPECT_EQ(finishes_, 1);
  EXPECT_FALSE(Modified());

  Type("0\r");  // 420 > MaxVal 300
  EXPECT_EQ(edit_->ValueReal(), 420.0L);
  EXPECT_EQ(finishes_, 2);
  // Enter has already confirmed 420, so no typed change is pending. Clamping it to 300 changes the
  // value once more, and that gets a report of its own.
  Leave();
  EXPECT_EQ(edit_->Text(), "300");
  EXPECT_EQ(finishes_, 3);

  // A half-typed number is confirmed as the value parsed before it.
  edit_->SetAvailableDecimal(true);
  Enter();
  edit_->SelectAll();
  // The value is 12 from the second key on, and the separator leaves it there. Enter accepts that
  // value although the text is unfinished.
  Type("12.");
  ASSERT_TRUE(Modified());
  Type("\r");
  EXPECT_FALSE(Modified());
  EXPECT_EQ(edit_->ValueReal(), 12.0L);
  EXPECT_EQ(finishes_, 4);
}

TEST_F(DigitEditInput, ArrowKeysStepAndConfirmEachTime) {
  edit_->SetAvailableDecimal(true);
  edit_->SetStep(0.5L);
  edit_->SetValueReal(100);
  Enter();
  // Shift makes a step ten times as large: with the step 0.5, 100.5 goes to 105.5. Each row starts
  // from the result of the row before.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    long double value;
  } steps[] = {
      {Qt::Key_Up, Qt::NoModifier, 100.5L},    {Qt::Key_Up, Qt::ShiftModifier, 105.5L},
      {Qt::Key_Down, Qt::NoModifier, 105.0L},  {Qt::Key_Down, Qt::ShiftModifier, 100.0L},
  };
  int expectedFinishes = 0;
  for (const auto& s : steps) {
    Key(s.key, QString(), s.modifiers);
    EXPECT_EQ(edit_->ValueReal(), s.value);
    EXPECT_EQ(finishes_, ++expectedFinishes);
  }

  edit_->SetValueReal(299);
  // Ten steps of 0.5 would give 304, so the step is clamped to the default MaxVal of 300 at once,
  // without waiting for the box to be left.
  Key(Qt::Key_Up, QString(), Qt::ShiftModifier);
  EXPECT_EQ(edit_->ValueReal(), 300.0L);
  EXPECT_EQ(edit_->Text(), "300");
  Key(Qt::Key_Up);
  EXPECT_EQ(edit_->ValueReal(), 300.0L) << "stays at MaxVal";
  EXPECT_EQ(finishes_, expectedFinishes + 2) << "and still reports the step";

  edit_->SelectAll();
  Type("7");
  ASSERT_TRUE(Modified());
  // The step goes from the unconfirmed 7 to 6.5 and confirms in the same move, so the mark goes
  // away.
  Key(Qt::Key_Down);
  EXPECT_EQ(edit_->ValueReal(), 6.5L) << "steps from the typed value";
  EXPECT_FALSE(Modified());
}

TEST_F(DigitEditInput, VerticalDragStepsPerPixelOutsideTheBox) {
  edit_->SetStep(1);
  edit_->SetValueReal(100);
  const int h = edit_->Height();
  Mouse(QEvent::MouseButtonPress, 5);
  EXPECT_EQ(Screen->Cursor(), crDigitEditStartMove);
  EXPECT_EQ(edit_->YWheel(), 5);

  // Each value is worked out anew from the 100 held at the press, not from the move before. Row -3
  // gives 100 + 3 = 103, the same row with Shift gives 100 + 30 = 130 rather than 133, and row h +
  // 2 gives 100 - 2 = 98. The finishes column is a running total.
  const struct {
    int row;
    Qt::KeyboardModifiers modifiers;
    long double value;  // from the press value 100
    TCursor cursor;
    int finishes;
  } moves[] = {
      {10, Qt::NoModifier, 100, crDigitEditStartMove, 0},   // inside: nothing
      {h, Qt::NoModifier, 100, crDigitEditStartMove, 0},    // the bottom row is inside
      {0, Qt::NoModifier, 100, crDigitEditUpMove, 1},       // the top edge counts as above
      {-3, Qt::NoModifier, 103, crDigitEditUpMove, 2},      // 3 pixels above: 3 steps up
      {-3, Qt::ShiftModifier, 130, crDigitEditUpMove, 3},   // ten steps per pixel
      {h + 2, Qt::NoModifier, 98, crDigitEditDownMove, 4},  // 2 pixels below
      {12, Qt::NoModifier, 98, crDigitEditStartMove, 4},    // back inside: the value stays
  };
  for (const auto& m : moves) {
    Mouse(QEvent::MouseMove, m.row, m.modifiers);
    EXPECT_EQ(edit_->ValueReal(), m.value) << m.row;
    EXPECT_EQ(Screen->Cursor(), m.cursor) << m.row;
    EXPECT_EQ(finishes_, m.finishes) << m.row;
    EXPECT_EQ(edit_->YWheel(), m.row);
    // Rows inside the box make no step, so the caret is checked only where one was made.
    if (m.cursor != crDigitEditStartMove) {
      EXPECT_EQ(edit_->SelStart(), 0) << "a step shows the start of the number";
      EXPECT_EQ(edit_->SelLength(), 0);
    }
  }

  Mouse(QEvent::MouseButtonRelease, 12);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  // The helper still reports the left button as held, so this shows that the drag hangs on a press
  // seen by the edit and not on the button state of the move.
  Mouse(QEvent::MouseMove, -20);
  EXPECT_EQ(edit_->ValueReal(), 98.0L) << "no drag without a press";
  EXPECT_EQ(finishes_, 4);
}

TEST_F(DigitEditInput, AWheelNotchIsADragOfOnePixelFromTheLastMouseRow) {
  edit_->SetStep(1);
  edit_->SetValueReal(50);
  const int h = edit_->Height();
  // This pair sets the state the notches use: row 3 and the base value 50. The release ends the
  // drag but keeps both.
  Mouse(QEvent::MouseButtonPress, 3);
  Mouse(QEvent::MouseButtonRelease, 3);
  edit_->SetValueReal(70);  // the notches step from the value at the last press

  // Up notches move the virtual row up: rows 2 and 1 are inside, 0 is the top edge.
  const long double upValues[] = {70, 70, 50, 51, 52};
  for (long double expected : upValues) {
    EXPECT_TRUE(Wheel(120)) << "a notch is taken, the parent does not scroll";
    EXPECT_EQ(edit_->ValueReal(), expected) << "row " << edit_->YWheel();
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
  EXPECT_EQ(edit_->YWheel(), -2);
  EXPECT_EQ(finishes_, 3);

  // The rows go from -2 to -4, and the base 50 plus 4 * 10 gives 90. Both notches are reported
  // separately, which brings the count from 3 to 5.
  Wheel(240, Qt::ShiftModifier);  // two notches at once, ten steps per pixel
  EXPECT_EQ(edit_->YWheel(), -4);
  EXPECT_EQ(edit_->ValueReal(), 90.0L);
  EXPECT_EQ(finishes_, 5);

  // Parts of a notch are added up: the second 60 completes the 120, the row becomes -5 and the
  // value 50 + 5 = 55.
  Wheel(60);  // half a notch does nothing yet
  EXPECT_EQ(edit_->YWheel(), -4);
  Wheel(60);
  EXPECT_EQ(edit_->YWheel(), -5);
  EXPECT_EQ(edit_->ValueReal(), 55.0L);

  // From a row next to the bottom: one notch down is inside, the next is below.
  Mouse(QEvent::MouseMove, h - 1);
  // The move above changed the row but not the base. Row h is still inside, row h + 1 gives 50 - 1
  // = 49 and row h + 2 gives 48.
  Wheel(-120);
  EXPECT_EQ(edit_->ValueReal(), 55.0L);
  Wheel(-120);
  EXPECT_EQ(edit_->YWheel(), h + 1);
  EXPECT_EQ(edit_->ValueReal(), 49.0L);
  Wheel(-120);
  EXPECT_EQ(edit_->ValueReal(), 48.0L);
}

TEST_F(DigitEditInput, WheelBeforeAnyPressStepsFromTheValueItFinds) {
  edit_->SetStep(2);
  edit_->SetValueReal(10);
  // Sets only the row, with no press to fix a base value.
  Mouse(QEvent::MouseMove, 1);
  Wheel(120);
  EXPECT_EQ(edit_->ValueReal(), 10.0L);  // row 0: the start value itself
  Wheel(120);
  // The base must stay at the 10 found first. Row -2 then gives 10 + 2 * 2 = 14; a base taken anew
  // from the 12 of the notch before would give 16.
  Wheel(120);
  EXPECT_EQ(edit_->ValueReal(), 14.0L);
}

TEST_F(DigitEditInput, ALoneMinusIsPutBackToTheLastNumberWhenLeaving) {
  edit_->SetAvailableSign(true);
  edit_->SetMinVal(-50);
  edit_->SetValueReal(7);
  Enter();
  edit_->SelectAll();
  Type("-");
  ASSERT_EQ(edit_->Text(), "-");
  Leave();  // the test main fails on any message box
  EXPECT_EQ(edit_->Text(), "7");
  EXPECT_EQ(edit_->ValueReal(), 7.0L);
  EXPECT_EQ(finishes_, 0);

  // A minus after a typed change: the typed number is what comes back, confirmed.
  Enter();
  edit_->SelectAll();
  Type("500");
  // The minus replaces the whole text, but 500 stays the held value because "-" is no number.
  // Leaving writes it back, clamps it to 300 and reports once.
  edit_->SelectAll();
  Type("-");
  Leave();
  EXPECT_EQ(edit_->Text(), "300") << "the number put back is clamped as any other";
  EXPECT_EQ(edit_->ValueReal(), 300.0L);
  EXPECT_EQ(finishes_, 1);
}

TEST_F(DigitEditInput, PastedTextThatIsNoNumberIsPutBack) {
  edit_->SetAvailableDecimal(true);
  Enter();
  edit_->SelectAll();
  Type("12.5");
  ASSERT_TRUE(Modified());
  // The order of the rows matters, since refused text gives way to what the box held before. The
  // first four fall back to the typed 12.5; "8.25" then replaces it, and "3-4" loses its minus and
  // becomes 34.
  const struct {
    const char* pasted;
    const char* result;
    long double value;
  } cases[] = {
      {"abc", "12.5", 12.5L}, {"1x", "12.5", 12.5L},    {"NAN", "12.5", 12.5L},
      {"1,5", "12.5", 12.5L}, {"8.25", "8.25", 8.25L},  {"3-4", "34", 34.0L},
  };
  for (const auto& c : cases) {
    QGuiApplication::clipboard()->setText(c.pasted);
    edit_->SelectAll();
    // Ctrl+V goes with its control character 0x16 as the text, as a keyboard would send it, so
    // that the edit's key filter meets it too.
    Key(Qt::Key_V, "\x16", Qt::ControlModifier);
    EXPECT_EQ(edit_->Text(), QString(c.result)) << c.pasted;
    EXPECT_EQ(edit_->ValueReal(), c.value) << c.pasted;
  }
  EXPECT_TRUE(Modified()) << "putting text back confirms nothing";

  // With ',' as the separator a '.' makes no number.
  edit_->SetDecSepFromSys(false);
  edit_->SetDigDecimalSeparator(u',');
  // "2,5" is accepted first so that the refused "2.5" has a text to fall back to that differs only
  // in the separator.
  QGuiApplication::clipboard()->setText("2,5");
  edit_->SelectAll();
  Key(Qt::Key_V, "\x16", Qt::ControlModifier);
  ASSERT_EQ(edit_->Text(), "2,5");
  EXPECT_EQ(edit_->ValueReal(), 2.5L);
  QGuiApplication::clipboard()->setText("2.5");
  edit_->SelectAll();
  Key(Qt::Key_V, "\x16", Qt::ControlModifier);
  EXPECT_EQ(edit_->Text(), "2,5");
  EXPECT_EQ(finishes_, 0);
}

}  // namespace
