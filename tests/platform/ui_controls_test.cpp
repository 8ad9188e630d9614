// Qt input reaching the control events: mouse, keys with key preview, resize and
// paint.

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Sends the event straight to the given widget and returns when it has been handled. The position
// is local to the widget; the global one is worked out from it.
void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint pos,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Qt counts the pressed button among those held during a press, but no longer on its release. A
  // move sent with NoButton holds none.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, held, modifiers);
  QApplication::sendEvent(widget, &event);
}

// A full keystroke: the press is handled completely before the release is sent, and both carry the
// same text.
void SendKey(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

// A form with a paint box and an edit box on a panel.
class UiControls : public ::testing::Test {
protected:
  void SetUp() override {
    form_ = TComponent::Create<TForm>(nullptr);
    form_->SetBounds(0, 0, 400, 300);
    // The form owns all the controls here, whatever their parent is, so freeing the form in
    // TearDown is enough.
    panel_ = new TWinControl(form_);
    panel_->SetParent(form_);
    panel_->SetBounds(10, 10, 300, 200);
    box_ = new TControl(form_);
    box_->SetParent(panel_);
    box_->SetBounds(5, 5, 100, 50);
    edit_ = new TEditLike(form_);
    edit_->SetParent(panel_);
    edit_->SetBounds(5, 100, 100, 24);
    // Shown last, since focus, visibility and painting need a visible window.
    form_->Show();
  }
  void TearDown() override { form_->Free(); }

  // A windowed control over a line edit, as concrete controls will be.
  class TEditLike : public TWinControl {
  public:
    // Hands its own line edit to the base class, which then uses it as the control's widget.
    explicit TEditLike(TComponent* owner) : TWinControl(owner, new QLineEdit) {}
    // The static cast holds because the constructor supplies a QLineEdit in every case.
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(Widget()); }
  };

  TForm* form_ = nullptr;
  TWinControl* panel_ = nullptr;
  TControl* box_ = nullptr;
  TEditLike* edit_ = nullptr;
};

TEST_F(UiControls, PressAndReleaseInsideIsAClickBetweenDownAndUp) {
  std::vector<std::string> events;
  box_->OnMouseDown = [&](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
    EXPECT_EQ(s, box_);
    EXPECT_EQ(b, mbLeft);
    EXPECT_TRUE(shift.Contains(ssShift));
    // The button being pressed is itself part of the shift state, next to the Shift key.
    EXPECT_TRUE(shift.Contains(ssLeft));
    events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  };
  box_->OnClick = [&](TObject*) { events.push_back("click"); };
  box_->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  int panelDowns = 0;
  // Qt passes a mouse event that a widget does not accept on to its parent. The panel is the box's
  // parent, so a count here would mean the box let the press through.
  panel_->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++panelDowns; };

  SendMouse(box_->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, {7, 9}, Qt::ShiftModifier);
  SendMouse(box_->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, {8, 9});
  // The click is reported on release, ahead of the mouse-up event. Both points lie inside the 100
  // by 50 box.
  EXPECT_EQ(events, (std::vector<std::string>{"down 7,9", "click", "up 8,9"}));
  EXPECT_EQ(panelDowns, 0) << "mouse input belongs to the control under the cursor";
}

TEST_F(UiControls, ReleaseOutsideOrWithAnotherButtonIsNoClick) {
  int clicks = 0;
  std::vector<TMouseButton> downs;
  box_->OnClick = [&](TObject*) { ++clicks; };
  box_->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int, int) { downs.push_back(b); };
  SendMouse(box_->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, {7, 9});
  // The box is 100 wide, so x = 150 is outside and the left press ends without a click.
  SendMouse(box_->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, {150, 9});
  SendMouse(box_->Widget(), QEvent::MouseButtonPress, Qt::RightButton, {7, 9});
  // Released inside, yet still no click: only the left button makes one.
  SendMouse(box_->Widget(), QEvent::MouseButtonRelease, Qt::RightButton, {7, 9});
  SendMouse(box_->Widget(), QEvent::MouseButtonPress, Qt::MiddleButton, {7, 9});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(downs, (std::vector<TMouseButton>{mbLeft, mbRight, mbMiddle}));
}

TEST_F(UiControls, DoubleClickRunsOnDblClickThenADownWithDouble) {
  std::vector<std::string> events;
  box_->OnDblClick = [&](TObject*) { events.push_back("dblclick"); };
  box_->OnMouseDown = [&](TObject*, TMouseButton, TShiftState shift, int, int) {
    events.push_back(shift.Contains(ssDouble) ? "down double" : "down");
  };
  SendMouse(box_->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, {1, 1});
  SendMouse(box_->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, {1, 1});
  // Qt sends this event in place of the second press, so the control has to produce the second
  // mouse-down itself, marked with ssDouble.
  SendMouse(box_->Widget(), QEvent::MouseButtonDblClick, Qt::LeftButton, {1, 1});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "dblclick", "down double"}));
}

TEST_F(UiControls, MouseMoveAndWheel) {
  std::vector<std::string> events;
  box_->OnMouseMove = [&](TObject*, TShiftState shift, int x, int y) {
    events.push_back("move " + std::to_string(x) + "," + std::to_string(y) + (shift.Contains(ssCtrl) ? " ctrl" : ""));
  };
  box_->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint pos, bool& handled) {
    events.push_back("wheel " + std::to_string(delta));
    // The wheel position is given in screen coordinates, unlike the x and y of the other mouse
    // events, so (3, 4) is mapped to global first.
    EXPECT_EQ(pos, (TPoint{box_->Widget()->mapToGlobal(QPoint(3, 4)).x(), box_->Widget()->mapToGlobal(QPoint(3, 4)).y()}));
    // Setting handled is what makes the Qt event accepted, as checked below.
    handled = true;
  };
  SendMouse(box_->Widget(), QEvent::MouseMove, Qt::NoButton, {3, 4}, Qt::ControlModifier);
  // The pixel delta is left empty, so the -120 can only come from the angle delta, where 120 is
  // one notch of a common wheel.
  QWheelEvent wheel(QPointF(3, 4), box_->Widget()->mapToGlobal(QPointF(3, 4)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(box_->Widget(), &wheel);
  EXPECT_TRUE(wheel.isAccepted());
  EXPECT_EQ(events, (std::vector<std::string>{"move 3,4 ctrl", "wheel -120"}));
}

// The test helpers that give mouse input as a user does: every event arrives
// with the keys and buttons held, the wheel with its delta, the leave as the
// control's message.
TEST_F(UiControls, SynthesisedMouseInputCarriesTheShiftStateTheWheelAndTheLeave) {
  std::vector<std::string> events;
  // Writes the items in the fixed order of the table, not in the order they were given: ssCtrl
  // with ssAlt comes out as " alt ctrl".
  const auto text = [](TShiftState shift) {
    std::string t;
    const std::pair<TShiftStateItem, const char*> names[] = {{ssShift, " shift"}, {ssAlt, " alt"},   {ssCtrl, " ctrl"},
                                                             {ssLeft, " left"},   {ssRight, " right"}, {ssMiddle, " middle"}};
    for (const auto& [item, name] : names)
      if (shift.Contains(item)) t += name;
    return t;
  };
  box_->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState shift, int x, int y) {
    // The button goes in as its enum number; the expected strings are built from the same
    // constants, so no number is written out.
    events.push_back("down" + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) + text(shift));
  };
  box_->OnMouseMove = [&](TObject*, TShiftState shift, int x, int y) {
    events.push_back("move " + std::to_string(x) + "," + std::to_string(y) + text(shift));
  };
  box_->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState shift, int, int) {
    events.push_back("up" + std::to_string(b) + text(shift));
  };
  box_->OnMouseWheel = [&](TObject*, TShiftState shift, int delta, TPoint, bool& handled) {
    events.push_back("wheel " + std::to_string(delta) + text(shift));
    handled = true;
  };
  box_->SetMessageHandler(CM_MOUSELEAVE, [&](TMessage&) { events.push_back("leave"); });

  // Only ssShift is passed, but the event reports left as well, because the press adds its own
  // button.
  SendMouseShift(*box_, maPress, mbLeft, TShiftState{ssShift}, 7, 9);
  // For a move the held buttons come from the shift state and not from the button argument. The
  // call with an empty state further down passes mbLeft too and reports no button.
  SendMouseShift(*box_, maMove, mbLeft, TShiftState{ssShift, ssLeft}, 8, 10);
  // Here ssLeft is passed in, yet the expected text has no button: the one being released no
  // longer counts as held.
  SendMouseShift(*box_, maRelease, mbLeft, TShiftState{ssLeft}, 8, 10);
  SendMouseShift(*box_, maPress, mbRight, TShiftState{ssCtrl, ssAlt}, 1, 2);
  SendMouseShift(*box_, maMove, mbLeft, TShiftState{}, 3, 4);
  SendMouseWheel(*box_, -120, TShiftState{ssCtrl}, 3, 4);
  // The delta arrives unchanged, also when it is more than one notch.
  SendMouseWheel(*box_, 240, TShiftState{}, 3, 4);
  SendMouseLeave(*box_);
  const std::string left = std::to_string(mbLeft), right = std::to_string(mbRight);
  EXPECT_EQ(events, (std::vector<std::string>{"down" + left + " 7,9 shift left", "move 8,10 shift left",
                                              "up" + left, "down" + right + " 1,2 alt ctrl right", "move 3,4",
                                              "wheel -120 ctrl", "wheel 240", "leave"}));
}

TEST_F(UiControls, KeysReachTheFocusedControlAndCanBeSwallowed) {
  edit_->SetFocus();
  // Focus can arrive through the message loop, so the test waits for it before sending keys.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return edit_->Focused(); }));
  std::vector<std::string> events;
  edit_->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    events.push_back("down " + std::to_string(key));
    // The key is passed by reference, and setting it to 0 tells the control to swallow the
    // key-down.
    if (key == 'X') key = 0;
  };
  edit_->OnKeyPress = [&](TObject*, QChar& ch) {
    events.push_back(std::string("press ") + ch.toLatin1());
    // The character can be replaced too: the edit receives B although b was typed.
    if (ch == u'b') ch = u'B';
  };
  edit_->OnKeyUp = [&](TObject*, WORD& key, TShiftState) { events.push_back("up " + std::to_string(key)); };
  int panelKeys = 0;
  // Qt offers a key that a widget ignores to its parent. The panel must stay silent, even for the
  // swallowed X.
  panel_->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++panelKeys; };

  SendKey(edit_->Widget(), Qt::Key_A, "a");
  SendKey(edit_->Widget(), Qt::Key_B, "b");
  SendKey(edit_->Widget(), Qt::Key_X, "x");
  EXPECT_EQ(edit_->Edit()->text(), "aB") << "a swallowed key-down keeps x out of the edit";
  // Key codes are those of the capital letters, so a gives 65. Swallowing X stops neither its
  // key-press event nor its key-up; it only keeps the text out.
  EXPECT_EQ(events, (std::vector<std::string>{"down 65", "press a", "up 65", "down 66", "press b", "up 66",
                                              "down 88", "press x", "up 88"}));
  EXPECT_EQ(panelKeys, 0);
}

TEST_F(UiControls, KeyPreviewGivesTheFormTheKeysFirst) {
  edit_->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return edit_->Focused(); }));
  std::vector<std::string> events;
  form_->OnKeyDown = [&](TObject* s, WORD& key, TShiftState) {
    EXPECT_EQ(s, form_);
    events.push_back("form " + std::to_string(key));
    // Zeroing the key in the form's handler ends its journey, so the edit never hears of Escape.
    if (key == VK_ESCAPE) key = 0;
  };
  edit_->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { events.push_back("edit " + std::to_string(key)); };

  SendKey(edit_->Widget(), Qt::Key_Escape, "\x1b");
  EXPECT_EQ(events, (std::vector<std::string>{"edit 27"})) << "without key preview the form hears nothing";

  events.clear();
  form_->SetKeyPreview(true);
  SendKey(edit_->Widget(), Qt::Key_Escape, "\x1b");
  SendKey(edit_->Widget(), Qt::Key_F1, "");
  // Escape (27) stops at the form. F1 (112) is left alone there and goes on to the edit, which
  // gets it second.
  EXPECT_EQ(events, (std::vector<std::string>{"form 27", "form 112", "edit 112"}));
}

TEST_F(UiControls, PadKeysReachTheFormApartFromTheMainKeyboard) {
  edit_->SetFocus();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return edit_->Focused(); }));
  form_->SetKeyPreview(true);
  std::vector<WORD> keys;
  form_->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    keys.push_back(key);
    // The window zooms on the pad's + and -; the edit never sees those.
    if (key == VK_ADD || key == VK_SUBTRACT) key = 0;
  };
  SendKey(edit_->Widget(), Qt::Key_Plus, "+", Qt::KeypadModifier);
  SendKey(edit_->Widget(), Qt::Key_Minus, "-", Qt::KeypadModifier);
  // The same Qt key without the keypad modifier becomes VK_OEM_PLUS, which the handler lets
  // through.
  SendKey(edit_->Widget(), Qt::Key_Plus, "+");
  SendKey(edit_->Widget(), Qt::Key_5, "5", Qt::KeypadModifier);
  EXPECT_EQ(keys, (std::vector<WORD>{VK_ADD, VK_SUBTRACT, VK_OEM_PLUS, VK_NUMPAD0 + 5}));
  // The pad's + and - were swallowed. What remains is the + of the main keyboard and the 5 of the
  // pad, which still types.
  EXPECT_EQ(edit_->Edit()->text(), "+5");
}

TEST_F(UiControls, ResizeAndPaintEvents) {
  int resizes = 0;
  int paints = 0;
  box_->OnResize = [&](TObject*) { ++resizes; };
  box_->OnPaint = [&](TObject*) { ++paints; };
  // The width goes from 100 to 120, and OnResize has run exactly once by the time the call
  // returns.
  box_->SetWidth(120);
  EXPECT_EQ(box_->Width(), 120);
  EXPECT_EQ(resizes, 1);
  box_->Widget()->update();
  // An update only asks for a repaint, which comes later through the message loop. The number of
  // paints is not fixed, so one or more will do.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return paints > 0; }));
}

TEST_F(UiControls, VisibleAndEnabledFollowTheControl) {
  // Qt reports a widget as visible only when its parents are shown too, which SetUp has seen to.
  EXPECT_TRUE(box_->Widget()->isVisible());
  box_->Hide();
  EXPECT_FALSE(box_->Visible());
  EXPECT_FALSE(box_->Widget()->isVisible());
  box_->Show();
  EXPECT_TRUE(box_->Widget()->isVisible());
  edit_->SetEnabled(false);
  EXPECT_FALSE(edit_->Enabled());
  EXPECT_FALSE(edit_->Widget()->isEnabled());
  box_->SetHint("Depth");
  EXPECT_EQ(box_->Widget()->toolTip(), "Depth");
  box_->SetColor(clRed);
  // The colour is stored in the Window role of the widget's palette.
  EXPECT_EQ(box_->Widget()->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST(UiColours, TColorIsBlueGreenRed) {
  // The lowest byte is red: in 0x00336699 red is 0x99, green 0x66 and blue 0x33, the reverse of
  // QColor's argument order.
  EXPECT_EQ(ColorToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(QColorToColor(QColor(0x99, 0x66, 0x33)), 0x00336699);
}

// One row of the key table: a Qt key with its modifiers and the virtual key expected for it, where
// 0 means there is none.
struct TKeyCase {
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  WORD vk;
};

// GoogleTest finds this by its name and argument type, and prints it instead of the raw bytes when
// a case fails.
void PrintTo(const TKeyCase& c, std::ostream* os) { *os << "Qt key " << c.qtKey << " to " << c.vk; }

class UiVirtualKeys : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(UiVirtualKeys, TranslateFromQt) {
  const TKeyCase c = GetParam();
  EXPECT_EQ(VirtualKeyFromQt(c.qtKey, c.modifiers), c.vk);
  // Back to Qt: the same key; the pad keys come back without their modifier.
  if (c.vk != 0 && c.qtKey != Qt::Key_Enter && c.qtKey != Qt::Key_Equal && c.qtKey != Qt::Key_Comma) {
    // The modifiers are passed in again because the Qt key alone is ambiguous: Key_7 gives '7'
    // without the keypad modifier and VK_NUMPAD0 + 7 with it.
    EXPECT_EQ(VirtualKeyFromQt(QtKeyFromVirtualKey(c.vk), c.modifiers), c.vk);
  }
}

// Several keys appear both with and without the keypad modifier, since that flag alone decides the
// result. Home and Enter on the pad give the ordinary VK_HOME and VK_RETURN. Key_Eacute stands for
// keys without a virtual key.
INSTANTIATE_TEST_SUITE_P(Keys, UiVirtualKeys,
                         ::testing::Values(TKeyCase{Qt::Key_A, Qt::NoModifier, 'A'},
                                           TKeyCase{Qt::Key_7, Qt::NoModifier, '7'},
                                           TKeyCase{Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD0 + 7},
                                           TKeyCase{Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
                                           TKeyCase{Qt::Key_Plus, Qt::NoModifier, VK_OEM_PLUS},
                                           TKeyCase{Qt::Key_Equal, Qt::NoModifier, VK_OEM_PLUS},
                                           TKeyCase{Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
                                           TKeyCase{Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
                                           TKeyCase{Qt::Key_0, Qt::KeypadModifier, VK_NUMPAD0},
                                           TKeyCase{Qt::Key_0, Qt::NoModifier, '0'},
                                           TKeyCase{Qt::Key_Slash, Qt::KeypadModifier, VK_DIVIDE},
                                           TKeyCase{Qt::Key_Slash, Qt::NoModifier, VK_OEM_2},
                                           TKeyCase{Qt::Key_Period, Qt::KeypadModifier, VK_DECIMAL},
                                           TKeyCase{Qt::Key_Comma, Qt::KeypadModifier, VK_DECIMAL},
                                           TKeyCase{Qt::Key_Asterisk, Qt::KeypadModifier, VK_MULTIPLY},
                                           TKeyCase{Qt::Key_Home, Qt::KeypadModifier, VK_HOME},
                                           TKeyCase{Qt::Key_Clear, Qt::KeypadModifier, VK_CLEAR},
                                           TKeyCase{Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
                                           TKeyCase{Qt::Key_F12, Qt::NoModifier, VK_F1 + 11},
                                           TKeyCase{Qt::Key_PageDown, Qt::NoModifier, VK_NEXT},
                                           TKeyCase{Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
                                           TKeyCase{Qt::Key_Eacute, Qt::NoModifier, 0}));

}  // namespace
