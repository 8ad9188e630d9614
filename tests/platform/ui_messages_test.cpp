// Window handles, PostMessage and SendMessage across threads.

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/messages.h"
#include "platform/ui/threads.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A hidden window that records what reaches it and on which thread.
struct TRecordingWindow {
  // Entry i here and entry i of onMainThread describe the same message, since the window procedure
  // appends to both.
  std::vector<TMessage> received;
  std::vector<bool> onMainThread;
  HWND wnd = nullptr;

  TRecordingWindow() {
    // The procedure captures this, so the struct must stay at one address while the window lives.
    // The tests therefore keep it as a local and never copy it.
    wnd = AllocateHWnd([this](TMessage& message) {
      received.push_back(message);
      onMainThread.push_back(IsMainThread());
      // The result depends on WParam, so a sender can tell that its own call was answered: WParam
      // 7 gives 70.
      message.Result = static_cast<LRESULT>(message.WParam) * 10;
    });
  }
  ~TRecordingWindow() {
    if (wnd) DeallocateHWnd(wnd);
  }
};

TEST(UiMessages, PostedFromWorkerRunOnUiThreadInOrderOnlyWhenTheQueueIsServed) {
  TRecordingWindow window;
  std::thread worker([&] {
    // LParam runs negative, so a value that lost its sign on the way through the queue would show:
    // message 3 carries -3.
    for (WPARAM i = 0; i < 50; ++i) EXPECT_TRUE(PostMessage(window.wnd, WM_USER + 1, i, -static_cast<LPARAM>(i)));
  });
  // After the join all 50 messages have been posted, so an empty list shows that posting alone
  // runs nothing.
  worker.join();
  EXPECT_TRUE(window.received.empty()) << "delivered before the message loop ran";

  Application->ProcessMessages();
  ASSERT_EQ(window.received.size(), 50u);
  for (size_t i = 0; i < window.received.size(); ++i) {
    EXPECT_EQ(window.received[i].Msg, WM_USER + 1u);
    EXPECT_EQ(window.received[i].WParam, i);
    EXPECT_EQ(window.received[i].LParam, -static_cast<LPARAM>(i));
    EXPECT_TRUE(window.onMainThread[i]);
  }
}

TEST(UiMessages, PostsFromSeveralThreadsKeepEachSendersOrder) {
  TRecordingWindow window;
  std::vector<std::thread> workers;
  for (WPARAM sender = 0; sender < 4; ++sender)
    workers.emplace_back([&, sender] {
      // WParam names the sender and LParam is its running number, which is all the check below
      // needs to tell the four sequences apart.
      for (LPARAM i = 0; i < 100; ++i) PostMessage(window.wnd, WM_USER, sender, i);
    });
  for (auto& w : workers) w.join();
  Application->ProcessMessages();
  ASSERT_EQ(window.received.size(), 400u);
  std::vector<LPARAM> next(4, 0);
  // next holds the number expected from each sender. Messages of different senders may interleave
  // freely, but a sender's 5 before its 4 fails.
  for (const TMessage& m : window.received) EXPECT_EQ(m.LParam, next[m.WParam]++);
}

TEST(UiMessages, MessageToAHandleDeallocatedBeforeDeliveryIsDropped) {
  int delivered = 0;
  HWND wnd = AllocateHWnd([&](TMessage&) { ++delivered; });
  ASSERT_TRUE(PostMessage(wnd, WM_USER, 0, 0));
  // The message is already queued here, so the check for a live window has to happen at delivery
  // and not only when posting.
  DeallocateHWnd(wnd);
  Application->ProcessMessages();
  EXPECT_EQ(delivered, 0);
  EXPECT_FALSE(IsWindow(wnd));
  EXPECT_FALSE(PostMessage(wnd, WM_USER, 0, 0));
}

TEST(UiMessages, UnknownHandlesAreRefused) {
  EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
  EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(uintptr_t{0x7FFFFFF0}), WM_USER, 0, 0));
  // SendMessage has no separate error result: a refused handle gives 0, the same as a procedure
  // that leaves Result at 0.
  EXPECT_EQ(SendMessage(nullptr, WM_USER, 1, 0), 0);
}

TEST(UiMessages, HandlesAreNotReused) {
  HWND first = AllocateHWnd([](TMessage&) {});
  DeallocateHWnd(first);
  // This allocation follows directly on the release, when a table that recycles its entries would
  // hand out the same value. A reused handle would let late messages reach the wrong window.
  HWND second = AllocateHWnd([](TMessage&) {});
  EXPECT_NE(first, second);
  DeallocateHWnd(second);
}

TEST(UiMessages, WindowMayDeallocateItselfWhileHandlingAMessage) {
  int calls = 0;
  HWND wnd = nullptr;
  // wnd is captured by reference because it gets its value only after AllocateHWnd has returned.
  wnd = AllocateHWnd([&calls, &wnd](TMessage& message) {
    ++calls;
    DeallocateHWnd(wnd);
    message.Result = 5;  // the procedure still runs on its own copy
  });
  PostMessage(wnd, WM_USER, 0, 0);
  // The second message is queued before the first one removes the window, so it must be dropped
  // and calls stays at 1.
  PostMessage(wnd, WM_USER, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(calls, 1);
}

TEST(UiMessages, SendMessageOnUiThreadCallsTheProcedureAtOnce) {
  TRecordingWindow window;
  // No queue is served in this test: the call itself runs the procedure and returns 4 * 10.
  EXPECT_EQ(SendMessage(window.wnd, WM_USER + 7, 4, 0), 40);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(window.received[0].Msg, WM_USER + 7u);
}

TEST(UiMessages, SendMessageFromWorkerWaitsForTheUiThreadAndReturnsTheResult) {
  TRecordingWindow window;
  // The procedure answers with multiples of ten, so -1 can only mean that no result has arrived.
  std::atomic<LRESULT> result = -1;
  std::atomic<bool> returned = false;
  std::thread worker([&] {
    result = SendMessage(window.wnd, WM_USER + 2, 7, 0);
    returned = true;
  });
  // The worker cannot return before the UI thread served the call.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned);
  // The queue has to be served before the join, because std::thread::join serves no messages and
  // would wait for a worker that is itself waiting for this thread.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(result, 70);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_TRUE(window.onMainThread[0]);
}

class TSendingThread : public TThread {
public:
  explicit TSendingThread(HWND target) : TThread(true), target_(target) {}
  std::atomic<LRESULT> result = -1;

protected:
  void Execute() override { result = SendMessage(target_, WM_USER + 3, 9, 0); }

private:
  HWND target_;
};

TEST(UiMessages, SendMessageFromWorkerDoesNotDeadlockWhileTheUiThreadWaitsForIt) {
  TRecordingWindow window;
  auto thread = std::make_unique<TSendingThread>(window.wnd);
  thread->Start();
  // Nothing else serves messages here, so WaitFor must run the worker's sent call on the UI thread
  // while it waits. Otherwise each thread would wait for the other.
  thread->WaitFor();
  EXPECT_EQ(thread->result, 90);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_TRUE(window.onMainThread[0]);
}

TEST(UiMessages, WaitForDoesNotRunPostedMessages) {
  TRecordingWindow window;
  // Posted before the worker sends, yet it is received second: WaitFor serves the sent call and
  // leaves the posted message for ProcessMessages.
  PostMessage(window.wnd, WM_USER, 1, 0);
  auto thread = std::make_unique<TSendingThread>(window.wnd);
  thread->Start();
  thread->WaitFor();
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(window.received[0].Msg, WM_USER + 3u);
  Application->ProcessMessages();
  EXPECT_EQ(window.received.size(), 2u);
}

TEST(UiMessages, SendMessageToAHandleGoneBeforeServiceReturnsZero) {
  int delivered = 0;
  HWND wnd = AllocateHWnd([&](TMessage& m) {
    ++delivered;
    m.Result = 1;
  });
  std::atomic<LRESULT> result = -1;
  std::thread worker([&] { result = SendMessage(wnd, WM_USER, 0, 0); });
  // The pause gives the worker time to queue its call before the window goes. The outcome does not
  // depend on it, as both orders give 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  DeallocateHWnd(wnd);
  // Any value other than -1 ends the wait, so a wrong result is reported below and does not run
  // into the time limit.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return result.load() != -1; }));
  worker.join();
  // Either the worker checked the handle after it went (0) or its call was queued
  // and found the window gone (0); the procedure never ran.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(delivered, 0);
}

// A form class with its own window procedure, as a subclass writes it.
class TCountingForm : public TForm {
public:
  using TForm::TForm;
  int userMessages = 0;
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_USER + 9) {
      ++userMessages;
      message.Result = 99;
      return;
    }
    // Messages this class does not handle go on to the base class. Without this call the form
    // would lose its normal handling.
    TForm::WndProc(message);
  }
};

TEST(UiMessages, FormHandleLeadsToItsWindowProcedureAndRegisteredHandlers) {
  auto* form = TComponent::Create<TCountingForm>(nullptr);
  LPARAM seen = 0;
  form->SetMessageHandler(WM_USER + 10, [&](TMessage& m) {
    seen = m.LParam;
    m.Result = 11;
  });
  ASSERT_TRUE(IsWindow(form->Handle()));
  EXPECT_EQ(SendMessage(form->Handle(), WM_USER + 9, 0, 0), 99);
  EXPECT_EQ(form->Perform(WM_USER + 10, 0, 123), 11);
  EXPECT_EQ(seen, 123);
  EXPECT_EQ(form->userMessages, 1);

  // Removing the handler gives the message back to the default procedure.
  form->SetMessageHandler(WM_USER + 10, nullptr);
  EXPECT_EQ(form->Perform(WM_USER + 10, 0, 0), 0);

  HWND wnd = form->Handle();
  // The form is freed while this message is still queued. Delivering it would call a procedure of
  // a destroyed object, so it has to be dropped with the handle.
  PostMessage(wnd, WM_USER + 9, 0, 0);
  form->Free();
  Application->ProcessMessages();
  EXPECT_FALSE(IsWindow(wnd));
}

TEST(UiMessages, PostedCloseClosesTheFormFromTheQueue) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->Show();
  ASSERT_TRUE(PostMessage(form->Handle(), WM_CLOSE, 0, 0));
  // Posting returns before the close is handled, so the form is still visible until the queue is
  // served.
  EXPECT_TRUE(form->Visible());
  Application->ProcessMessages();
  EXPECT_FALSE(form->Visible());
  form->Free();
}

TEST(UiMessages, ExceptionInAPostedMessageReachesTheApplicationHandler) {
  std::vector<std::string> errors;
  Application->OnException = [&](TObject*, std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      errors.emplace_back(ex.what());
    }
  };
  int after = 0;
  HWND wnd = AllocateHWnd([&](TMessage& m) {
    if (m.WParam == 1) throw std::runtime_error("broken handler");
    ++after;
  });
  PostMessage(wnd, WM_USER, 1, 0);
  PostMessage(wnd, WM_USER, 2, 0);
  Application->ProcessMessages();
  // The handler refers to the local errors list and must be removed before the test returns, as
  // Application outlives it.
  Application->OnException = nullptr;
  DeallocateHWnd(wnd);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "broken handler");
  EXPECT_EQ(after, 1) << "the queue stops at a failing message";
}

}  // namespace

TEST(UiMessages, RegisteredMessageNumbersAreOnePerNameFromC000) {
  const UINT first = RegisterWindowMessage(QStringLiteral("UiMessagesTest first"));
  const UINT second = RegisterWindowMessage(QStringLiteral("UiMessagesTest second"));
  EXPECT_GE(first, 0xC000u);
  EXPECT_LE(first, 0xFFFFu);
  EXPECT_GE(second, 0xC000u);
  EXPECT_NE(first, second);
  // The same name gives the same number again, which lets separate parts of a program agree on a
  // message by its name alone.
  EXPECT_EQ(RegisterWindowMessage(QStringLiteral("UiMessagesTest first")), first);
  UINT fromWorker = 0;
  std::thread worker([&] { fromWorker = RegisterWindowMessage(QStringLiteral("UiMessagesTest second")); });
  // The join comes before the read, so fromWorker needs no atomic.
  worker.join();
  EXPECT_EQ(fromWorker, second);
}
