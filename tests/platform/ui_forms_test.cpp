// TForm: show and hide, Close with its questions and actions, the main form and
// Application->Run.

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/timers.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// The form events in the order they fire.
struct TFormLog {
  // The attached handlers capture this log by pointer, so it has to outlive the form: OnDestroy
  // still writes to it during Free.
  std::vector<std::string> events;
  void Attach(TForm& form) {
    form.OnCreate = [this](TObject*) { events.push_back("create"); };
    form.OnShow = [this](TObject*) { events.push_back("show"); };
    form.OnHide = [this](TObject*) { events.push_back("hide"); };
    form.OnClose = [this](TObject*, TCloseAction&) { events.push_back("close"); };
    form.OnDestroy = [this](TObject*) { events.push_back("destroy"); };
  }
};

class TLoggedForm : public TForm {
public:
  // Attaching in the constructor is early enough to catch OnCreate; handlers set on the form that
  // Create returns would miss it.
  TLoggedForm(TComponent* owner, TFormLog& log) : TForm(owner) { log.Attach(*this); }
};

TEST(UiForms, EventsOfALifeCycle) {
  TFormLog log;
  auto* form = TComponent::Create<TLoggedForm>(nullptr, log);
  EXPECT_FALSE(form->Visible());
  form->Show();
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(form->Widget()->isVisible());
  form->Show();  // already visible: no second OnShow
  form->Close();
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->Widget()->isVisible());
  form->Free();
  // Compared only after Free, so that "destroy" is included. "close" precedes "hide" because
  // OnClose runs before the form is hidden.
  EXPECT_EQ(log.events, (std::vector<std::string>{"create", "show", "close", "hide", "destroy"}));
}

TEST(UiForms, CaptionIsTheWindowTitle) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->SetCaption("Settings");
  EXPECT_EQ(form->Caption(), "Settings");
  EXPECT_EQ(form->Text(), "Settings");
  EXPECT_EQ(form->Widget()->windowTitle(), "Settings");
  form->Free();
}

TEST(UiForms, CloseQueryCanRefuse) {
  auto* form = TComponent::Create<TForm>(nullptr);
  bool allow = false;
  int closes = 0;
  form->OnCloseQuery = [&](TObject* sender, bool& canClose) {
    EXPECT_EQ(sender, form);
    canClose = allow;
  };
  form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  form->Show();
  // The refusal ends Close before OnClose is reached, so closes stays 0; the allowed Close further
  // down brings it to 1.
  form->Close();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(closes, 0);
  allow = true;
  form->Close();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(closes, 1);
  form->Free();
}

TEST(UiForms, UserCloseOfTheWindowGoesThroughClose) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
  form->Show();
  // Closes the Qt widget directly, and the form's OnCloseQuery must still be asked, or the window
  // would vanish while the form believed itself visible.
  form->Widget()->close();
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(form->Widget()->isVisible());
  // With no handler set, nothing refuses and the close goes through.
  form->OnCloseQuery = nullptr;
  form->Widget()->close();
  EXPECT_FALSE(form->Visible());
  form->Free();
}

// An action that OnClose picks and the state it must leave the form in. A minimized form still
// counts as visible, so caMinimize expects true for both.
struct TCloseActionCase {
  TCloseAction action;
  bool visibleAfter;
  bool minimizedAfter;
};

// GoogleTest finds this overload by the parameter's type and uses it to print the case; without it
// the struct would be shown as raw bytes.
void PrintTo(const TCloseActionCase& c, std::ostream* os) { *os << "action " << int(c.action); }

class UiFormCloseAction : public ::testing::TestWithParam<TCloseActionCase> {};

TEST_P(UiFormCloseAction, DecidesWhatHappensToTheForm) {
  const TCloseActionCase c = GetParam();
  auto* form = TComponent::Create<TForm>(nullptr);
  // The action arrives holding the default, and whatever the handler leaves in it is what Close
  // carries out.
  form->OnClose = [&](TObject*, TCloseAction& action) {
    EXPECT_EQ(action, caHide) << "a normal form hides by default";
    action = c.action;
  };
  QPointer<QWidget> widget = form->Widget();
  form->Show();
  form->Close();
  if (c.action == caFree) {
    // Freed only once the queue runs, so the caller may still use it now.
    EXPECT_TRUE(widget);
    Application->ProcessMessages();
    EXPECT_FALSE(widget);
    // The form is already gone here, so falling through to Free would release it twice.
    return;
  }
  EXPECT_EQ(form->Visible(), c.visibleAfter);
  EXPECT_EQ(form->WindowState() == wsMinimized, c.minimizedAfter);
  // Runs the queue to show that the other actions left no delayed release behind.
  Application->ProcessMessages();
  EXPECT_TRUE(widget);
  form->Free();
}

INSTANTIATE_TEST_SUITE_P(Actions, UiFormCloseAction,
                         ::testing::Values(TCloseActionCase{caNone, true, false},
                                           TCloseActionCase{caHide, false, false},
                                           TCloseActionCase{caMinimize, true, true},
                                           TCloseActionCase{caFree, false, false}));

class TFormCheckingReference;
// Global so that the form's own OnCreate handler can compare it with this while CreateForm is
// still running.
TFormCheckingReference* gCheckedForm = nullptr;

class TFormCheckingReference : public TForm {
public:
  explicit TFormCheckingReference(TComponent* owner) : TForm(owner) {
    // True only if CreateForm stores the new form in the variable before OnCreate fires, which
    // lets the handler use that variable.
    OnCreate = [this](TObject*) { referenceSetInOnCreate = gCheckedForm == this; };
  }
  bool referenceSetInOnCreate = false;
};

TEST(UiForms, ApplicationOwnsCreatedFormsAndTheFirstIsTheMainForm) {
  // The first form created becomes the main form only if there is none yet, so one left by an
  // earlier test would spoil the checks below.
  ASSERT_EQ(Application->MainForm(), nullptr);
  Application->CreateForm(gCheckedForm);
  EXPECT_TRUE(gCheckedForm->referenceSetInOnCreate);
  EXPECT_EQ(gCheckedForm->Owner(), Application);
  EXPECT_EQ(Application->MainForm(), gCheckedForm);
  TForm* second = nullptr;
  Application->CreateForm(second);
  EXPECT_EQ(Application->MainForm(), gCheckedForm);
  EXPECT_EQ(Application->ComponentCount(), 2);

  gCheckedForm->Free();
  // The second form still exists at this point, but it is not promoted to main form.
  EXPECT_EQ(Application->MainForm(), nullptr);
  second->Free();
  EXPECT_EQ(Application->ComponentCount(), 0);
}

// Run needs a main form; each test that runs it makes one and frees it.
class UiRun : public ::testing::Test {
protected:
  void SetUp() override {
    Application->CreateForm(mainForm_);
    ASSERT_EQ(Application->MainForm(), mainForm_);
  }
  void TearDown() override {
    mainForm_->Free();
    // Terminate cannot be undone; the next test gets a fresh application.
    if (Application->Terminated()) RecreateApplication();
  }
  TForm* mainForm_ = nullptr;
};

TEST_F(UiRun, RunShowsTheMainFormAndReturnsWhenItCloses) {
  bool shownInLoop = false;
  // Set before Run, which blocks, so the handler is served from inside the loop.
  SetOneShotTimer(nullptr, 0, 1, [&](HWND, UINT, UINT_PTR, uint32_t) {
    shownInLoop = mainForm_->Visible();
    // PostMessage only queues WM_CLOSE, so the form closes from the loop after this handler has
    // returned.
    PostMessage(mainForm_->Handle(), WM_CLOSE, 0, 0);
  });
  Application->Run();
  EXPECT_TRUE(shownInLoop);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(UiRun, MainFormThatRefusesToCloseKeepsTheLoopRunning) {
  int queries = 0;
  // Query 1 gives 1 > 1 and refuses, query 2 gives 2 > 1 and allows.
  mainForm_->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
  SetOneShotTimer(nullptr, 0, 1, [&](HWND, UINT, UINT_PTR, uint32_t) {
    mainForm_->Close();
    // Checked between the two calls, because after the second one the application is meant to be
    // terminated.
    EXPECT_FALSE(Application->Terminated());
    mainForm_->Close();
  });
  Application->Run();
  EXPECT_EQ(queries, 2);
}

TEST_F(UiRun, CloseActionNoneOfTheMainFormKeepsTheLoopRunning) {
  int closes = 0;
  mainForm_->OnClose = [&](TObject*, TCloseAction& action) {
    // Only the first Close is turned into caNone; the second keeps the main form's default action,
    // which ends the loop.
    if (++closes == 1) action = caNone;
  };
  SetOneShotTimer(nullptr, 0, 1, [&](HWND, UINT, UINT_PTR, uint32_t) {
    mainForm_->Close();
    EXPECT_FALSE(Application->Terminated());
    mainForm_->Close();
  });
  Application->Run();
  EXPECT_EQ(closes, 2);
}

TEST_F(UiRun, TerminateEndsRunFromAnEventHandler) {
  SetOneShotTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, uint32_t) { Application->Terminate(); });
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(mainForm_->Visible()) << "Terminate does not close the main form";
}

TEST(UiForms, RunWithoutAMainFormReturnsAtOnce) {
  ASSERT_EQ(Application->MainForm(), nullptr);
  // Returning without a main form does not count as termination, so the application needs no
  // replacement afterwards.
  Application->Run();
  EXPECT_FALSE(Application->Terminated());
}

TEST(UiForms, ShowAppliesScreenCentrePosition) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(0, 0, 200, 100);
  form->SetPosition(poScreenCenter);
  // The position takes effect in Show and replaces the corner given to SetBounds. On an area 1920
  // wide starting at 0, a form 200 wide lands at (1920 - 200) / 2 = 860.
  form->Show();
  const QRect screen = form->Widget()->screen()->availableGeometry();
  EXPECT_EQ(form->Left(), screen.left() + (screen.width() - form->Width()) / 2);
  EXPECT_EQ(form->Top(), screen.top() + (screen.height() - form->Height()) / 2);
  form->Free();
}

// Centred on a window at the screen's corner, a taller and wider window
// keeps its corner (the title bar) on the screen.
TEST(UiForms, AWindowCentredOnAnotherAtTheScreensEdgeStaysOnTheScreen) {
  auto* owner = TComponent::Create<TForm>(nullptr);
  const QRect screen = owner->Widget()->screen()->availableGeometry();
  // Plain centring would put the 400 x 300 form at 100 - 200 = -100 across and 50 - 150 = -100
  // down from this corner, off the screen both ways, so it is moved back to the corner with its
  // size unchanged.
  owner->SetBounds(screen.left(), screen.top(), 200, 100);
  owner->Show();
  auto* form = TComponent::Create<TForm>(owner);
  form->SetBounds(0, 0, 400, 300);
  form->SetPosition(poOwnerFormCenter);
  form->Show();
  EXPECT_EQ(form->Left(), screen.left());
  EXPECT_EQ(form->Top(), screen.top());
  EXPECT_EQ(form->Width(), 400);
  EXPECT_EQ(form->Height(), 300);
  form->Free();
  owner->Free();
}

TEST(UiForms, ActivatingAWindowRunsOnActivateAndOnDeactivate) {
  auto* first = TComponent::Create<TForm>(nullptr);
  auto* second = TComponent::Create<TForm>(nullptr);
  std::vector<std::string> events;
  first->OnActivate = [&](TObject*) { events.push_back("first+"); };
  first->OnDeactivate = [&](TObject*) { events.push_back("first-"); };
  second->OnActivate = [&](TObject*) { events.push_back("second+"); };
  first->Show();
  // Activation may arrive only with later messages, so the test waits for the event instead of
  // expecting it right after Show.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return !events.empty(); }));
  second->Show();
  // Waits for three events in total, since the switch adds two: the first form's deactivation,
  // then the second's activation.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return events.size() >= 3; }));
  EXPECT_EQ(events, (std::vector<std::string>{"first+", "first-", "second+"}));
  second->Free();
  first->Free();
}

TEST(UiForms, ClientSizeIsTheInsideOfTheWindow) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->SetClientWidth(300);
  form->SetClientHeight(150);
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->ClientHeight(), 150);
  // The Qt widget's width is the client width, while Width may add a frame, so the check below
  // allows 300 or more.
  EXPECT_EQ(form->Widget()->width(), 300);
  EXPECT_GE(form->Width(), 300);
  form->Free();
}

}  // namespace

namespace ui_forms_min_width_test {

TEST(UiForms, MinWidthWidensANarrowWindowAndLimitsLaterSizes) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(10, 10, 600, 300);
  // The minimum applies at once, widening 600 to 800. Later sizes are held to it as well: 500
  // becomes 800, while 1000 passes unchanged.
  form->SetMinWidth(800);
  EXPECT_EQ(form->MinWidth(), 800);
  EXPECT_EQ(form->Width(), 800);
  form->SetBounds(10, 10, 500, 300);
  EXPECT_EQ(form->Width(), 800);
  form->SetBounds(10, 10, 1000, 300);
  EXPECT_EQ(form->Width(), 1000);
  form->Free();
}

TEST(UiForms, MinHeightHeightensALowWindowAndLimitsLaterSizes) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(10, 10, 600, 300);
  // Works like the minimum width: 300 grows to 640 at once, a later 400 is raised to 640 and 700
  // is kept. The width stays at 600 throughout.
  form->SetMinHeight(640);
  EXPECT_EQ(form->MinHeight(), 640);
  EXPECT_EQ(form->Height(), 640);
  form->SetBounds(10, 10, 600, 400);
  EXPECT_EQ(form->Height(), 640);
  form->SetBounds(10, 10, 600, 700);
  EXPECT_EQ(form->Height(), 700);
  EXPECT_EQ(form->Width(), 600);
  form->Free();
}

}  // namespace ui_forms_min_width_test
