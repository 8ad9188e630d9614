// ShowModal: scripted callbacks, the real modal loop, and the other windows.

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/timers.h"
#include "tests/platform/ui_input.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <string>
#include <vector>

namespace {

// Reports its own window class name, so that the dialog log and the report of an unexpected dialog
// can be matched against a known string.
class TAskForm : public TForm {
public:
  using TForm::TForm;
  QString WindowClassName() const override { return QStringLiteral("TAskForm"); }
};

TEST(UiFormModal, ScriptedCallbackWorksTheFormAndItsModalResultIsReturned) {
  auto* form = TComponent::Create<TAskForm>(nullptr);
  form->SetCaption("Ask");
  std::vector<std::string> events;
  // The handlers and the callback push into one vector, so the final comparison also checks their
  // order against each other.
  form->OnShow = [&](TObject*) { events.push_back("show"); };
  form->OnHide = [&](TObject*) { events.push_back("hide"); };
  // Has to be queued before ShowModal, which runs the callback while the form is shown and returns
  // only afterwards. That is why capturing locals by reference works here.
  TDialogScript::QueueModal([&](TForm& shown) {
    EXPECT_EQ(&shown, form);
    EXPECT_TRUE(shown.Visible());
    EXPECT_TRUE(shown.IsModal());
    events.push_back("work");
    shown.SetModalResult(mrYes);
  });
  EXPECT_EQ(form->ShowModal(), mrYes);
  EXPECT_EQ(form->ModalResult(), mrYes);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->IsModal());
  EXPECT_EQ(events, (std::vector<std::string>{"show", "work", "hide"}));

  const auto shown = TDialogScript::Shown();
  // Stops the test when nothing was recorded, because shown[0] below would read past the end of an
  // empty list.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Kind, dkModal);
  EXPECT_EQ(shown[0].FormClass, "TAskForm");
  EXPECT_EQ(shown[0].Caption, "Ask");
  form->Free();
}

TEST(UiFormModal, CallbackThatLeavesModalResultUnsetGivesCancel) {
  auto* form = TComponent::Create<TForm>(nullptr);
  // The callback neither sets a result nor closes the form. No further input can come from a
  // script, so ShowModal answers mrCancel instead of waiting.
  TDialogScript::QueueModal([](TForm&) {});
  EXPECT_EQ(form->ShowModal(), mrCancel);
  form->Free();
}

TEST(UiFormModal, CloseInsideTheModalFormCancelsIt) {
  auto* form = TComponent::Create<TForm>(nullptr);
  TDialogScript::QueueModal([](TForm& f) { f.Close(); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  form->Free();
}

TEST(UiFormModal, RefusingCloseQueryKeepsTheModalResultFromEndingIt) {
  auto* form = TComponent::Create<TForm>(nullptr);
  // Refuses every query, so the mrOk set by the callback is never accepted. In the real loop a
  // refused form goes on running instead, as RefusedCloseQueryKeepsTheLoopRunningUntilAllowed
  // shows.
  form->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
  TDialogScript::QueueModal([](TForm& f) { f.SetModalResult(mrOk); });
  // The scripted form cannot be worked any further, so it counts as cancelled.
  EXPECT_EQ(form->ShowModal(), mrCancel);
  form->Free();
}

TEST(UiFormModal, CloseActionFreeReleasesTheFormAfterShowModal) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  // A QPointer turns null when its widget is destroyed, so the release can be observed without
  // touching form, which dangles by then.
  QPointer<QWidget> widget = form->Widget();
  TDialogScript::QueueModal([](TForm& f) { f.SetModalResult(mrOk); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_TRUE(widget);
  // The release waits in the message queue: the form is still there when ShowModal returns and
  // gone once the queue has run. For that reason this test does not call Free itself.
  Application->ProcessMessages();
  EXPECT_FALSE(widget);
}

TEST(UiFormModal, OtherWindowsAreDisabledWhileTheFormIsModal) {
  auto* other = TComponent::Create<TForm>(nullptr);
  auto* hiddenOther = TComponent::Create<TForm>(nullptr);
  auto* dialog = TComponent::Create<TForm>(nullptr);
  other->Show();
  // Both flags start at the opposite of the expected value, so the test also fails if the callback
  // never runs.
  bool otherEnabledDuring = true;
  bool dialogEnabledDuring = false;
  TDialogScript::QueueModal([&](TForm& f) {
    otherEnabledDuring = other->Widget()->isEnabled();
    dialogEnabledDuring = f.Widget()->isEnabled();
    f.SetModalResult(mrOk);
  });
  dialog->ShowModal();
  EXPECT_FALSE(otherEnabledDuring);
  EXPECT_TRUE(dialogEnabledDuring);
  EXPECT_TRUE(other->Widget()->isEnabled());
  // This window was never shown; the end of the modal run must not leave it disabled either.
  EXPECT_TRUE(hiddenOther->Widget()->isEnabled());
  dialog->Free();
  hiddenOther->Free();
  other->Free();
}

// Another shown window with a button and an edit, and what reached them.
class UiModalOtherWindow : public ::testing::Test {
protected:
  // The dialog is only created here, not shown, because ShowModal throws for a form that is
  // already visible.
  void SetUp() override {
    other = TComponent::Create<TForm>(nullptr);
    other->SetBounds(0, 0, 300, 200);
    button = new TButton(other);
    button->SetParent(other);
    button->SetBounds(10, 10, 100, 30);
    button->SetText("Apply");
    button->OnClick = [this](TObject*) { ++clicks; };
    edit = new TEdit(other);
    edit->SetParent(other);
    edit->SetBounds(10, 60, 150, 24);
    other->Show();
    dialog = TComponent::Create<TForm>(nullptr);
  }
  void TearDown() override {
    dialog->Free();
    other->Free();
    // RunModal may have left scripting off, and the switch is not part of the fixture, so it is
    // turned back on for the tests that follow.
    TDialogScript::Enable(true);
  }

  // What the user does to the other window: a click on the button, a key in the edit.
  void Work() {
    // The events go straight to the widgets through sendEvent, so the window system has no part in
    // holding them back; the program itself has to drop them.
    ui_input::Click(button->Widget());
    ui_input::Key(edit->Widget(), Qt::Key_Q, "q");
  }
  // Renders the window with its child widgets, so a control drawn greyed out would show up as a
  // difference.
  QImage Pixels() const { return other->Widget()->grab().toImage(); }

  // Runs the dialog modally, scripted or in its own loop, doing inModal inside.
  TModalResult RunModal(bool scripted, const std::function<void()>& inModal) {
    TDialogScript::Enable(scripted);
    if (scripted) {
      TDialogScript::QueueModal([&](TForm& f) {
        inModal();
        f.SetModalResult(mrOk);
      });
      return dialog->ShowModal();
    }
    // With scripting off the work has to come from a message served by the modal loop. The timer
    // is set before ShowModal because that call blocks, and it is one-shot so that inModal runs
    // once.
    SetOneShotTimer(nullptr, 0, 1, [&](HWND, UINT, UINT_PTR, uint32_t) {
      inModal();
      dialog->SetModalResult(mrOk);
    });
    return dialog->ShowModal();
  }

  TForm* other = nullptr;
  TForm* dialog = nullptr;
  TButton* button = nullptr;
  TEdit* edit = nullptr;
  int clicks = 0;
};

TEST_F(UiModalOtherWindow, InputToAnotherWindowIsDroppedWhileAFormIsModalAndTakenAfter) {
  for (const bool scripted : {true, false}) {
    SCOPED_TRACE(scripted ? "scripted" : "modal loop");
    clicks = 0;
    // The scripted pass ends with one click counted and "q" in the edit, so both are reset for the
    // second pass.
    edit->SetText("");
    Application->ProcessMessages();
    const QImage before = Pixels();
    QImage during;
    // Without this flag a callback that never ran would pass for dropped input, since clicks would
    // be 0 and the text empty either way.
    bool ran = false;
    EXPECT_EQ(RunModal(scripted, [&] {
                ran = true;
                Work();
                during = Pixels();
              }),
              mrOk);
    ASSERT_TRUE(ran);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(edit->Text(), "");
    // The controls keep their looks while their window waits, and after.
    EXPECT_EQ(during, before);
    Application->ProcessMessages();
    EXPECT_EQ(Pixels(), before);

    // The same input now arrives, once: a count of 1 and "q", not 2 and "qq", show that the
    // earlier input was discarded and not held back for later.
    Work();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->Text(), "q");
  }
}

// What the program does to the waiting window while the form is modal stands
// after it, as it would have without the form.
TEST_F(UiModalOtherWindow, ChangesToTheWaitingWindowDuringTheModalFormStandAfterIt) {
  struct TCase {
    const char* name;
    std::function<void()> before;
    std::function<void()> during;
    // What isEnabled of the two widgets must give after the run. Qt reports a child of a disabled
    // window as disabled, so the "window disabled" case expects false for both.
    bool buttonEnabled;
    bool windowEnabled;
  };
  TButton* made = nullptr;
  const TCase cases[] = {
      {"nothing", [] {}, [] {}, true, true},
      {"button enabled", [&] { button->SetEnabled(false); }, [&] { button->SetEnabled(true); }, true, true},
      {"button disabled", [] {}, [&] { button->SetEnabled(false); }, false, true},
      {"button made", [] {},
       [&] {
         // This button does not exist yet when the modal run begins, and must still come out
         // enabled and clickable.
         made = new TButton(other);
         made->SetParent(other);
         made->OnClick = [this](TObject*) { ++clicks; };
       },
       true, true},
      {"window disabled", [] {}, [&] { other->SetEnabled(false); }, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous pass deleted its button, so a stale pointer here would be picked as the click
    // target below.
    made = nullptr;
    c.before();
    RunModal(true, c.during);
    TButton* target = made ? made : button;
    EXPECT_EQ(other->Widget()->isEnabled(), c.windowEnabled);
    EXPECT_EQ(target->Widget()->isEnabled(), c.buttonEnabled);
    clicks = 0;
    ui_input::Click(target->Widget());
    EXPECT_EQ(clicks, c.buttonEnabled ? 1 : 0);
    // The cases share one window, so its enabled states are restored before the next one. Deleting
    // made is harmless when it is null.
    other->SetEnabled(true);
    button->SetEnabled(true);
    delete made;
  }
}

TEST(UiFormModal, UnscriptedModalFormIsReportedAndCancelled) {
  auto* form = TComponent::Create<TAskForm>(nullptr);
  form->SetCaption("Nobody expects");
  // Must exist before ShowModal to receive the report. With no callback queued, ShowModal does not
  // wait for a user.
  TUnexpectedDialogRecorder recorder;
  EXPECT_EQ(form->ShowModal(), mrCancel);
  ASSERT_EQ(recorder.Descriptions().size(), 1u);
  EXPECT_TRUE(recorder.Descriptions()[0].contains("TAskForm"));
  EXPECT_TRUE(recorder.Descriptions()[0].contains("Nobody expects"));
  form->Free();
}

TEST(UiFormModal, VisibleFormCannotBeShownModally) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->Show();
  EXPECT_THROW(form->ShowModal(), EInvalidOperation);
  form->Free();
}

// The modal loop itself, with scripting off: the form ends it by ModalResult.
class UiRealModalLoop : public ::testing::Test {
protected:
  // With scripting off each test has to arrange its own way out of the loop before calling
  // ShowModal, such as a posted message or a timer; otherwise the call would not return.
  void SetUp() override { TDialogScript::Enable(false); }
  void TearDown() override { TDialogScript::Enable(true); }
};

TEST_F(UiRealModalLoop, ModalResultSetFromAMessageEndsTheLoop) {
  auto* form = TComponent::Create<TForm>(nullptr);
  bool servedInLoop = false;
  HWND helper = AllocateHWnd([&](TMessage&) {
    servedInLoop = form->IsModal();
    form->SetModalResult(mrRetry);
  });
  // Posted before the loop exists, the message waits in the queue until ShowModal serves it;
  // servedInLoop confirms that the form was modal at that moment.
  PostMessage(helper, WM_USER, 0, 0);
  EXPECT_EQ(form->ShowModal(), mrRetry);
  EXPECT_TRUE(servedInLoop);
  EXPECT_FALSE(form->Visible());
  DeallocateHWnd(helper);
  form->Free();
}

TEST_F(UiRealModalLoop, RefusedCloseQueryKeepsTheLoopRunningUntilAllowed) {
  auto* form = TComponent::Create<TForm>(nullptr);
  int queries = 0;
  // The first query gives 1 >= 2 and refuses, the second gives 2 >= 2 and allows.
  form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries >= 2; };
  int ticks = 0;
  // A repeating timer, because a refused result has to be set again. Tick 1 leads to query 1,
  // which is refused, and tick 2 to query 2, which ends the loop, hence two of each.
  UINT_PTR timer = SetTimer(nullptr, 0, 1, [&](HWND, UINT, UINT_PTR, uint32_t) {
    ++ticks;
    form->SetModalResult(mrOk);
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  // The timer's handler refers to form and ticks, so it has to stop before either goes away.
  KillTimer(nullptr, timer);
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(ticks, 2);
  form->Free();
}

TEST_F(UiRealModalLoop, TerminateEndsTheModalLoopWithCancel) {
  auto* form = TComponent::Create<TForm>(nullptr);
  SetOneShotTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, uint32_t) { Application->Terminate(); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  form->Free();
  // Terminate has ended the shared application object, so later tests need a new one.
  RecreateApplication();
}

}  // namespace
