// The application-wide key hook (it sees key-downs and key-ups before any
// control and may drop them; it knows which keys are held) and the screen's
// active-form-change event.

#include "platform/ui/application.h"
#include "platform/ui/cursors.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace ui_key_hook_test {

// Sends made-up Qt key events straight to a form's widget and compares what the application's key
// hook saw with what the form's own handlers recorded. Further on it counts how often the screen's
// event runs as MDI children and a separate window become active. The hook, the held keys and the
// screen's event are shared by the whole process, so each test has to leave them cleared for the
// next.
void Send(QWidget* widget, QEvent::Type type, int key, bool autoRepeat = false) {
  QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
  QApplication::sendEvent(widget, &event);
}

class UiKeyHook : public ::testing::Test {
protected:
  void SetUp() override {
    form_ = TComponent::Create<TForm>(nullptr);
    form_->SetBounds(0, 0, 300, 200);
    form_->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { formKeys_.push_back("down " + std::to_string(key)); };
    form_->OnKeyUp = [this](TObject*, WORD& key, TShiftState) { formKeys_.push_back("up " + std::to_string(key)); };
    form_->Show();
  }
  // The hook goes first, because its lambda refers to locals of a test body that has already
  // ended. Keys a test pressed without releasing, such as the Space of the passed-on message,
  // would otherwise still count as held in the next test.
  void TearDown() override {
    Application->OnKeyHook = {};
    Application->ReleaseHeldKeys();
    form_->Free();
  }

  TForm* form_ = nullptr;
  std::vector<std::string> formKeys_;
};

TEST_F(UiKeyHook, SeesKeysFirstAndDropsOnlyThoseItHandles) {
  std::vector<std::string> hooked;
  Application->OnKeyHook = [&](TKeyHookMessage& message) {
    // The suffix tells whether the form had recorded a key before this call. Key 40 gives "down 40
    // first" while formKeys_ is empty, then "up 40 later" because the form has its key-down by
    // then.
    hooked.push_back((message.KeyUp ? "up " : "down ") + std::to_string(message.Key) +
                     (formKeys_.empty() ? " first" : " later"));
    message.Handled = message.Key == VK_UP;
  };
  Send(form_->Widget(), QEvent::KeyPress, Qt::Key_Up);
  Send(form_->Widget(), QEvent::KeyRelease, Qt::Key_Up);
  EXPECT_TRUE(formKeys_.empty()) << "a handled key reaches no control";
  Send(form_->Widget(), QEvent::KeyPress, Qt::Key_Down);
  Send(form_->Widget(), QEvent::KeyRelease, Qt::Key_Down);
  EXPECT_EQ(hooked, (std::vector<std::string>{"down 38 first", "up 38 first", "down 40 first", "up 40 later"}));
  EXPECT_EQ(formKeys_, (std::vector<std::string>{"down 40", "up 40"}));
}

// A widget of its own that ignores the key passes it on to its parent: the
// hook still sees the message once.
TEST_F(UiKeyHook, AMessagePassedOnToTheParentIsHookedOnce) {
  int hooked = 0;
  Application->OnKeyHook = [&](TKeyHookMessage&) { ++hooked; };
  // A plain QWidget ignores key presses, so Qt offers the same event to the parent form next.
  auto* inner = new QWidget(form_->Widget());
  Send(inner, QEvent::KeyPress, Qt::Key_Space);
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(formKeys_, (std::vector<std::string>{"down 32"})) << "the parent form got it";
  // The same key again with no release between: counting by key instead of by message would stay
  // at 1.
  Send(inner, QEvent::KeyPress, Qt::Key_Space);
  EXPECT_EQ(hooked, 2) << "the next message is another one";
}

TEST_F(UiKeyHook, KnowsWhichKeysAreHeld) {
  std::vector<bool> heldWhenHooked;
  Application->OnKeyHook = [&](TKeyHookMessage& message) { heldWhenHooked.push_back(Application->KeyHeld(message.Key)); };
  EXPECT_FALSE(Application->KeyHeld('X'));
  Send(form_->Widget(), QEvent::KeyPress, Qt::Key_X);
  EXPECT_TRUE(Application->KeyHeld('X'));
  EXPECT_FALSE(Application->KeyHeld('Z'));
  // Qt marks both halves of a repeat, the release too, so only a release without that mark may end
  // the hold.
  Send(form_->Widget(), QEvent::KeyPress, Qt::Key_X, true);
  Send(form_->Widget(), QEvent::KeyRelease, Qt::Key_X, true);
  EXPECT_TRUE(Application->KeyHeld('X')) << "auto-repeat keeps the key down";
  Send(form_->Widget(), QEvent::KeyRelease, Qt::Key_X);
  EXPECT_FALSE(Application->KeyHeld('X'));
  EXPECT_EQ(heldWhenHooked, (std::vector<bool>{true, true, true, false})) << "the hook sees the state after the message";
  // Z gets no release event, which leaves ReleaseHeldKeys alone to clear it.
  Send(form_->Widget(), QEvent::KeyPress, Qt::Key_Z);
  Application->ReleaseHeldKeys();
  EXPECT_FALSE(Application->KeyHeld('Z'));
}

TEST(UiActiveFormChange, RunsWhenAnotherChildOrWindowBecomesActive) {
  TMdiFrameForm* frame = nullptr;
  Application->CreateForm(frame);
  frame->Show();
  int changes = 0;
  Screen->OnActiveFormChange = [&] { ++changes; };
  TMdiChildForm* first = nullptr;
  TMdiChildForm* second = nullptr;
  Application->CreateForm(first);
  // Later steps compare with a count taken just before them, so a step may raise the event more
  // than once.
  const int afterFirst = changes;
  EXPECT_GE(afterFirst, 1);
  Application->CreateForm(second);
  EXPECT_GT(changes, afterFirst);
  const int afterSecond = changes;
  first->Show();
  EXPECT_GT(changes, afterSecond) << "the first child active again";
  const int beforeWindow = changes;
  auto* other = TComponent::Create<TForm>(nullptr);
  other->Show();
  // Activating a top-level window may be reported only later, so messages are processed until the
  // count rises.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return changes > beforeWindow; })) << "a top-level window activated";
  // Cleared while the forms still exist: the Show below would otherwise count, as first->Show()
  // did, and freeing the forms could still call a lambda that uses the local counter.
  Screen->OnActiveFormChange = {};
  const int beforeClear = changes;
  second->Show();
  EXPECT_EQ(changes, beforeClear);
  other->Free();
  second->Free();
  first->Free();
  frame->Free();
}

}  // namespace ui_key_hook_test
