// MDI frames and their children.

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/forms.h"
#include "platform/ui/messages.h"
#include "platform/ui/panels.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Exercises MDI frames and child forms against the Qt windows behind them. The fixture creates and
// shows a frame, and children created afterwards attach to it, since a child needs an MDI main
// form. Tests act as the program, by calling methods, or as the user, through test helpers and the
// Qt sub-window, and check that the user's actions arrive as WM_SYSCOMMAND while the program's do
// not. State, move and size commands are read only after ProcessMessages has run. The later tests
// make their own frames, for the background picture and for a child freed under the pointer.
class UiMdi : public ::testing::Test {
protected:
  void SetUp() override {
    Application->CreateForm(frame_);
    frame_->Show();
  }
  void TearDown() override { frame_->Free(); }
  TMdiFrameForm* frame_ = nullptr;
};

TEST_F(UiMdi, ChildrenLiveInTheFrameAndShowWhenCreated) {
  TMdiChildForm* first = nullptr;
  TMdiChildForm* second = nullptr;
  Application->CreateForm(first);
  Application->CreateForm(second);
  EXPECT_TRUE(first->Visible());
  EXPECT_EQ(frame_->MDIChildCount(), 2);
  ASSERT_NE(frame_->MdiArea(), nullptr);
  EXPECT_TRUE(frame_->MdiArea()->isAncestorOf(first->Widget()));
  EXPECT_TRUE(frame_->MdiArea()->isAncestorOf(second->Widget()));
  // The child created last is the active one and comes first.
  EXPECT_EQ(frame_->ActiveMDIChild(), second);
  // MDIChildren is ordered front to back, not by creation, so the indexes shift when another child
  // is activated.
  EXPECT_EQ(frame_->MDIChildren(0), second);
  EXPECT_EQ(frame_->MDIChildren(1), first);

  first->Show();  // brings it to the front
  EXPECT_EQ(frame_->ActiveMDIChild(), first);
  EXPECT_EQ(frame_->MDIChildren(0), first);

  second->Free();
  EXPECT_EQ(frame_->MDIChildCount(), 1);
  EXPECT_EQ(frame_->MDIChildren(0), first);
  first->Free();
  EXPECT_EQ(frame_->MDIChildCount(), 0);
  EXPECT_EQ(frame_->ActiveMDIChild(), nullptr);
}

TEST_F(UiMdi, ChildBoundsAreThoseOfItsFrameWindow) {
  TMdiChildForm* child = nullptr;
  Application->CreateForm(child);
  child->SetBounds(10, 20, 300, 200);
  // The form's widget sits inside a QMdiSubWindow, and it is that outer window the bounds
  // describe; the client width is therefore below 300 by the borders.
  QWidget* subWindow = child->Widget()->parentWidget();
  ASSERT_NE(qobject_cast<QMdiSubWindow*>(subWindow), nullptr);
  EXPECT_EQ(subWindow->geometry(), QRect(10, 20, 300, 200));
  EXPECT_EQ(child->Left(), 10);
  EXPECT_EQ(child->Width(), 300);
  EXPECT_LT(child->ClientWidth(), 300);
  child->Free();
}

TEST_F(UiMdi, ActivatingAChildRunsItsOnActivate) {
  TMdiChildForm* first = nullptr;
  TMdiChildForm* second = nullptr;
  Application->CreateForm(first);
  Application->CreateForm(second);
  std::vector<std::string> events;
  first->OnActivate = [&](TObject*) { events.push_back("first+"); };
  first->OnDeactivate = [&](TObject*) { events.push_back("first-"); };
  second->OnDeactivate = [&](TObject*) { events.push_back("second-"); };
  // second is active at this point; it is told of losing the activation before first is told of
  // gaining it.
  first->Show();
  EXPECT_EQ(events, (std::vector<std::string>{"second-", "first+"}));
  second->Free();
  first->Free();
}

TEST_F(UiMdi, WindowCommandsTileCascadeAndStepThroughTheChildren) {
  frame_->SetBounds(0, 0, 800, 600);
  TMdiChildForm* first = nullptr;
  TMdiChildForm* second = nullptr;
  Application->CreateForm(first);
  Application->CreateForm(second);
  int changes = 0;
  frame_->OnActiveMDIChildChange = [&](TObject*) { ++changes; };
  const QRect area = frame_->MdiArea()->viewport()->rect();
  auto box = [](TMdiChildForm* child) { return child->Widget()->parentWidget()->geometry(); };

  // tbVertical puts the windows side by side and tbHorizontal stacks them; first takes the left
  // half, then the upper half.
  frame_->Tile(TForm::tbVertical);
  EXPECT_EQ(box(first), QRect(0, 0, area.width() / 2, area.height()));
  EXPECT_EQ(box(second).left(), area.width() / 2);
  EXPECT_EQ(box(second).height(), area.height());
  frame_->Tile(TForm::tbHorizontal);
  EXPECT_EQ(box(first), QRect(0, 0, area.width(), area.height() / 2));
  EXPECT_EQ(box(second).top(), area.height() / 2);
  EXPECT_EQ(box(second).width(), area.width());

  frame_->Cascade();
  EXPECT_NE(box(first).topLeft(), box(second).topLeft()) << "cascaded windows are offset";
  EXPECT_LT(box(first).width(), area.width());

  ASSERT_EQ(frame_->ActiveMDIChild(), second);
  frame_->Next();
  EXPECT_EQ(frame_->ActiveMDIChild(), first);
  frame_->Previous();
  EXPECT_EQ(frame_->ActiveMDIChild(), second);
  EXPECT_EQ(changes, 2);

  first->SetWindowState(wsMinimized);
  second->SetWindowState(wsMinimized);
  frame_->ArrangeIcons();
  EXPECT_EQ(box(first).bottom(), area.bottom()) << "icons line up along the bottom";
  EXPECT_EQ(box(second).bottom(), area.bottom());
  EXPECT_EQ(box(first).left(), 0);
  // QRect::right is the last column inside the rectangle, so the neighbour begins one further on.
  EXPECT_EQ(box(second).left(), box(first).right() + 1);
  const int before = changes;
  second->Free();
  first->Free();
  EXPECT_EQ(frame_->ActiveMDIChild(), nullptr);
  EXPECT_EQ(changes, before + 2) << "each freed active window is a change, the last one to none";
}

TEST_F(UiMdi, ChildCloseMinimizesByDefault) {
  TMdiChildForm* child = nullptr;
  Application->CreateForm(child);
  TCloseAction defaultAction = caNone;
  // The handler receives the action already set to a child's default and leaves it unchanged, so
  // Close goes on to minimise the child.
  child->OnClose = [&](TObject*, TCloseAction& action) { defaultAction = action; };
  child->Close();
  EXPECT_EQ(defaultAction, caMinimize);
  EXPECT_EQ(child->WindowState(), wsMinimized);
  child->Free();
}

TEST_F(UiMdi, FrameCloseQueryAsksEveryChildFirst) {
  TMdiChildForm* child = nullptr;
  Application->CreateForm(child);
  bool childAllows = false;
  int frameQueries = 0;
  child->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = childAllows; };
  frame_->OnCloseQuery = [&](TObject*, bool&) { ++frameQueries; };
  // The child's refusal ends the query before the frame's own handler is asked, so frameQueries
  // stays at 0.
  EXPECT_FALSE(frame_->CloseQuery());
  EXPECT_EQ(frameQueries, 0);
  childAllows = true;
  EXPECT_TRUE(frame_->CloseQuery());
  EXPECT_EQ(frameQueries, 1);
  child->Free();
}

TEST_F(UiMdi, FreeingTheFrameFreesItsChildren) {
  TMdiChildForm* child = nullptr;
  Application->CreateForm(child);
  bool childDestroyed = false;
  child->OnDestroy = [&](TObject*) { childDestroyed = true; };
  frame_->Free();
  // The old frame is gone, and TearDown calls Free on whatever frame_ holds, hence the new frame
  // made at the end.
  frame_ = nullptr;
  EXPECT_TRUE(childDestroyed);
  EXPECT_EQ(Application->ComponentCount(), 0);
  Application->CreateForm(frame_);  // for TearDown
}

// The user's double click on a child's title, as the frame carries it out.
struct TTitleCommandCase {
  const char* what;
  TWindowState from;
  WPARAM command;
  TWindowState to;
};

TEST_F(UiMdi, TheUsersStateCommandsReachTheChildAsSystemCommandsItMayRefuse) {
  const TTitleCommandCase cases[] = {
      {"maximise", wsNormal, SC_MAXIMIZE, wsMaximized},
      {"restore", wsMaximized, SC_RESTORE, wsNormal},
  };
  for (const TTitleCommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMdiChildForm* child = nullptr;
    Application->CreateForm(child);
    child->SetWindowState(c.from);
    Application->ProcessMessages();
    std::vector<WPARAM> commands;
    bool refuse = true;
    // A handler that does not call DefaultHandler refuses the command; passing the message on
    // carries it out.
    child->SetMessageHandler(WM_SYSCOMMAND, [&](TMessage& m) {
      commands.push_back(m.WParam);
      if (!refuse) child->DefaultHandler(m);
    });

    // The double click must not change the state by itself: the command waits in the queue, so the
    // state is checked once before and once after ProcessMessages.
    UserTitleDoubleClick(*child);
    EXPECT_EQ(child->WindowState(), c.from) << "taken back until the child decides";
    Application->ProcessMessages();
    EXPECT_EQ(commands, std::vector<WPARAM>{c.command});
    EXPECT_EQ(child->WindowState(), c.from) << "refused";

    refuse = false;
    UserTitleDoubleClick(*child);
    Application->ProcessMessages();
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_EQ(child->WindowState(), c.to) << "the default handling";
    child->Free();
  }
}

// Moving and sizing from the window menu and by dragging the frame are asked
// of the child first; a refusal leaves the window where and as large as it was.
TEST_F(UiMdi, TheUsersMoveAndSizeReachTheChildAsSystemCommandsItMayRefuse) {
  struct TMoveSizeCase {
    const char* what;
    WPARAM command;
    bool byMenu;
  };
  const TMoveSizeCase cases[] = {
      {"Move in the window menu", SC_MOVE, true},
      {"Size in the window menu", SC_SIZE, true},
      {"dragging the title bar", SC_MOVE, false},
      {"dragging the frame's corner", SC_SIZE, false},
  };
  for (const TMoveSizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMdiChildForm* child = nullptr;
    Application->CreateForm(child);
    child->SetWindowState(wsNormal);
    child->SetBounds(10, 10, 300, 200);
    Application->ProcessMessages();
    std::vector<WPARAM> commands;
    bool refuse = true;
    child->SetMessageHandler(WM_SYSCOMMAND, [&](TMessage& m) {
      // The system uses the low four bits of WParam in WM_SYSCOMMAND for itself, so they are
      // masked off before the value is compared with SC_MOVE or SC_SIZE.
      commands.push_back(m.WParam & 0xFFF0);
      if (!refuse) child->DefaultHandler(m);
    });
    // ASSERT_TRUE returns only from this lambda, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    auto user = [&] {
      if (c.byMenu) {
        ASSERT_TRUE(UserWindowMenuMoveOrSize(*child, c.command, 40, 30));
      } else {
        UserFrameDrag(*child, c.command, 40, 30);
      }
      Application->ProcessMessages();
    };
    const TRect before{child->Left(), child->Top(), child->Left() + child->Width(), child->Top() + child->Height()};

    ASSERT_NO_FATAL_FAILURE(user());
    EXPECT_EQ(commands, std::vector<WPARAM>{c.command});
    EXPECT_EQ(child->Left(), before.Left) << "refused";
    EXPECT_EQ(child->Top(), before.Top);
    EXPECT_EQ(child->Width(), before.Right - before.Left);
    EXPECT_EQ(child->Height(), before.Bottom - before.Top);

    refuse = false;
    ASSERT_NO_FATAL_FAILURE(user());
    EXPECT_EQ(commands.size(), 2u);
    // Only the direction of the change is checked, not an exact distance; a move must keep the
    // width, and sizing must keep the left edge.
    if (c.command == SC_MOVE) {
      EXPECT_GT(child->Left(), before.Left) << "moved by the default handling";
      EXPECT_GT(child->Top(), before.Top);
      EXPECT_EQ(child->Width(), before.Right - before.Left);
    } else {
      EXPECT_GT(child->Width(), before.Right - before.Left) << "sized by the default handling";
      EXPECT_GT(child->Height(), before.Bottom - before.Top);
      EXPECT_EQ(child->Left(), before.Left);
    }
    child->Free();
  }
}

TEST_F(UiMdi, StateChangesTheProgramOrTheAreaMakesAreNoCommands) {
  TMdiChildForm* child = nullptr;
  Application->CreateForm(child);
  int commands = 0;
  child->SetMessageHandler(WM_SYSCOMMAND, [&](TMessage&) { ++commands; });
  child->SetWindowState(wsMaximized);
  // Minimising through the Qt sub-window stands for a change the area makes: the form's state
  // follows it, but no system command is sent.
  child->Widget()->parentWidget()->showMinimized();
  Application->ProcessMessages();
  EXPECT_EQ(child->WindowState(), wsMinimized);
  EXPECT_EQ(commands, 0);
  child->Free();
}

TEST_F(UiMdi, TheUsersCloseIsASystemCommandWhoseDefaultCloses) {
  TMdiChildForm* child = nullptr;
  Application->CreateForm(child);
  bool refuse = true;
  int commands = 0;
  child->SetMessageHandler(WM_SYSCOMMAND, [&](TMessage& m) {
    ++commands;
    EXPECT_EQ(m.WParam, SC_CLOSE);
    if (!refuse) child->DefaultHandler(m);
  });
  int closes = 0;
  child->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  // Closing the sub-window is the user's route. It sends SC_CLOSE to the child at once, and
  // OnClose runs only if the handler passes the message on.
  child->Widget()->parentWidget()->close();
  EXPECT_EQ(commands, 1);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(child->WindowState(), wsNormal);
  refuse = false;
  child->Widget()->parentWidget()->close();
  EXPECT_EQ(commands, 2);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(child->WindowState(), wsMinimized);
  child->Free();
}

TEST_F(UiMdi, MdiDestroyFreesTheChildUnlessItsHandlerKeepsIt) {
  TMdiChildForm* child = nullptr;
  Application->CreateForm(child);
  bool keep = true;
  child->SetMessageHandler(WM_MDIDESTROY, [&](TMessage& m) {
    if (!keep) child->DefaultHandler(m);
  });
  SendMessage(child->Handle(), WM_MDIDESTROY, 0, 0);
  Application->ProcessMessages();
  ASSERT_EQ(frame_->MDIChildCount(), 1);
  keep = false;
  bool destroyed = false;
  child->OnDestroy = [&](TObject*) { destroyed = true; };
  // Freeing is put off until the queue runs, so the child still exists while its own message is
  // being handled.
  SendMessage(child->Handle(), WM_MDIDESTROY, 0, 0);
  EXPECT_FALSE(destroyed) << "freed once the messages queued before have run";
  Application->ProcessMessages();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(frame_->MDIChildCount(), 0);
}

TEST(UiMdiWithoutFrame, ChildNeedsAnMdiMainForm) {
  // Creation must fail both with no main form at all and, below, with a main form that is a plain
  // TForm.
  EXPECT_THROW(TComponent::Create<TMdiChildForm>(nullptr), EInvalidOperation);
  TForm* plainMain = nullptr;
  Application->CreateForm(plainMain);
  EXPECT_THROW(TComponent::Create<TMdiChildForm>(nullptr), EInvalidOperation);
  plainMain->Free();
}

}  // namespace

namespace ui_mdi_background_test {

TEST(UiMdiBackground, PictureShowsCentredBehindTheChildrenAndFollowsTheSize) {
  TMdiFrameForm* frame = nullptr;
  Application->CreateForm(frame);
  frame->SetBounds(0, 0, 400, 300);
  frame->Show();
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  // A solid red square of 20 by 20: red at the middle of the area shows it is centred, and the
  // point 5, 5 must stay free of it.
  picture.SetSize(20, 20);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(Rect(0, 0, 20, 20));
  frame->SetBackgroundPicture(&picture);
  Application->ProcessMessages();
  const int cx = frame->MdiArea()->width() / 2, cy = frame->MdiArea()->height() / 2;
  EXPECT_EQ(ShownColor(*frame, cx, cy), clRed);
  EXPECT_NE(ShownColor(*frame, 5, 5), clRed);

  frame->SetBounds(0, 0, 600, 500);
  Application->ProcessMessages();
  EXPECT_EQ(ShownColor(*frame, frame->MdiArea()->width() / 2, frame->MdiArea()->height() / 2), clRed);
  // The frame grew by 200 each way, so the centre moved by about 100, far more than the picture's
  // half width of 10, and the old centre must be bare.
  EXPECT_NE(ShownColor(*frame, cx, cy), clRed) << "the picture moved with the centre";

  frame->SetBackgroundPicture(nullptr);
  Application->ProcessMessages();
  EXPECT_NE(ShownColor(*frame, frame->MdiArea()->width() / 2, frame->MdiArea()->height() / 2), clRed);
  frame->Free();
}

}  // namespace ui_mdi_background_test

namespace ui_mdi_leaving_test {

// A child form whose panel's handler calls into the form, as a window's own
// handlers do; the form's destructor notes that its own part is gone.
struct TSeenLeaves {
  int WholeForm = 0;
  int FormPartGone = 0;
  bool DestructorRan = false;
};

// Takes the counters from outside, so they can still be read once the form is gone. The panel
// fills the client area, so the middle of the child is the middle of the panel.
class TLeaveChild final : public TForm {
public:
  TLeaveChild(TComponent* owner, TSeenLeaves& seen) : TForm(owner), seen_(seen) {
    SetFormStyle(fsMDIChild);
    SetBounds(0, 0, 300, 200);
    Pad = new TPanel(this);
    Pad->SetParent(this);
    Pad->SetAlign(alClient);
    // The lambda holds this, so a call arriving after the derived destructor would reach a form
    // already partly gone.
    Pad->SetMessageHandler(CM_MOUSELEAVE, [this](TMessage&) { PadLeft(); });
  }
  // Sets the flag before the base destructor starts, so a leave sent during the rest of the
  // teardown is counted as FormPartGone.
  ~TLeaveChild() override { seen_.DestructorRan = true; }
  TPanel* Pad = nullptr;

private:
  // The flag picks the counter: calls before the destructor add to WholeForm, calls after it to
  // FormPartGone.
  void PadLeft() { ++(seen_.DestructorRan ? seen_.FormPartGone : seen_.WholeForm); }
  TSeenLeaves& seen_;
};

// The pointer over a control of a child form that is freed: Qt hides the
// child's widgets on the way out and tells the control under the pointer that
// the pointer left. That must not reach handlers whose form is half destroyed.
TEST(UiMdiLeaving, FreeingAChildUnderThePointerCallsNoHandlerOfTheGoneForm) {
  TMdiFrameForm* frame = nullptr;
  Application->CreateForm(frame);
  frame->SetBounds(0, 0, 500, 400);
  frame->Show();
  TSeenLeaves seen;
  auto* child = new TLeaveChild(Application, seen);
  // The form is made with a plain new, which runs no more than the constructor, so this step is
  // called here.
  child->AfterConstruction();
  Application->ProcessMessages();
  QWidget* top = frame->Widget()->window();
  ASSERT_NE(top->windowHandle(), nullptr);
  // Moves the pointer through the window handle and does not send a leave event directly, so that
  // Qt itself works out which widget is entered or left. Local points are mapped to the top window
  // first.
  const auto pointAt = [&](const QWidget* widget, QPoint local) {
    QTest::mouseMove(top->windowHandle(), widget->mapTo(top, local));
    Application->ProcessMessages();
  };
  const QPoint middle = child->Pad->Widget()->rect().center();

  // The leave reaches the handler while the form is whole.
  pointAt(child->Pad->Widget(), middle);
  pointAt(top, QPoint(2, 2));
  // Without this check the zero expected at the end would prove nothing, as the handler might not
  // be reachable at all.
  ASSERT_GE(seen.WholeForm, 1) << "the pointer's leave never reached the panel";

  pointAt(child->Pad->Widget(), middle);
  // Taken with the pointer back on the panel; freeing the child must add to neither counter.
  const int beforeFree = seen.WholeForm;
  child->Free();
  Application->ProcessMessages();
  EXPECT_TRUE(seen.DestructorRan);
  EXPECT_EQ(seen.FormPartGone, 0) << "a handler ran after its form's destructor";
  EXPECT_EQ(seen.WholeForm, beforeFree);
  EXPECT_EQ(frame->MDIChildCount(), 0);
  frame->Free();
}

}  // namespace ui_mdi_leaving_test
