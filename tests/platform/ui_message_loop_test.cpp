// The message loop's finer points: the time a message carries, a window that
// keeps posting to itself beside timers and beside a wait that serves messages
// for a limited time, and the application's idle event.

#include "platform/ui/application.h"
#include "platform/ui/messages.h"
#include "platform/ui/timers.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <thread>

TEST(UiMessageLoop, APostedMessageCarriesTheTickCountOfItsPosting) {
  DWORD seen = 0;
  DWORD tickWhenHandled = 0;
  HWND wnd = AllocateHWnd([&](TMessage&) {
    seen = GetMessageTime();
    tickWhenHandled = GetTickCount();
  });
  const DWORD before = GetTickCount();
  ASSERT_TRUE(PostMessage(wnd, WM_USER, 0, 0));
  const DWORD after = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  Application->ProcessMessages();
  DeallocateHWnd(wnd);

  EXPECT_GE(seen, before);
  EXPECT_LE(seen, after);
  EXPECT_GE(tickWhenHandled - seen, 30u) << "the message time is the handling time, not the posting time";
}

TEST(UiMessageLoop, ATimerMessageCarriesTheTimeItFiredAndNestedMessagesGiveTheOuterTimeBack) {
  DWORD timerTime = 0;
  DWORD timerTick = 0;
  HWND timerWindow = AllocateHWnd([&](TMessage& message) {
    if (message.Msg != WM_TIMER) return;
    timerTime = GetMessageTime();
    timerTick = GetTickCount();
    KillTimer(timerWindow, 1);
  });
  ASSERT_NE(SetTimer(timerWindow, 1, 10, nullptr), 0u);
  ASSERT_TRUE(HandleMessagesUntil([&] { return timerTick != 0; }));
  DeallocateHWnd(timerWindow);
  EXPECT_LE(timerTick - timerTime, 2u);

  // The outer message handles an inner one that was posted later; afterwards
  // it reads its own time again.
  DWORD outerBefore = 0, inner = 0, outerAfter = 0;
  HWND innerWindow = AllocateHWnd([&](TMessage&) { inner = GetMessageTime(); });
  HWND outerWindow = AllocateHWnd([&](TMessage&) {
    outerBefore = GetMessageTime();
    PostMessage(innerWindow, WM_USER, 0, 0);
    Application->ProcessMessages();
    outerAfter = GetMessageTime();
  });
  PostMessage(outerWindow, WM_USER, 0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Application->ProcessMessages();
  DeallocateHWnd(outerWindow);
  DeallocateHWnd(innerWindow);
  EXPECT_GE(inner - outerBefore, 25u);
  EXPECT_EQ(outerAfter, outerBefore);
}

TEST(UiMessageLoop, AWindowPostingToItselfLeavesTimersTheirTurn) {
  // Before the loop served posted messages a round at a time, the whole chain
  // ran before any timer could fire.
  constexpr int chainLimit = 1000000;
  int chain = 0;
  int chainWhenTimerFired = -1;
  HWND wnd = nullptr;
  wnd = AllocateHWnd([&](TMessage&) {
    ++chain;
    if (chain < chainLimit && chainWhenTimerFired < 0) PostMessage(wnd, WM_USER, 0, 0);
  });
  SetOneShotTimer(nullptr, 0, 10, [&](HWND, UINT, UINT_PTR, uint32_t) { chainWhenTimerFired = chain; });
  PostMessage(wnd, WM_USER, 0, 0);
  EXPECT_TRUE(HandleMessagesUntil([&] { return chainWhenTimerFired >= 0 || chain >= chainLimit; }));
  DeallocateHWnd(wnd);
  EXPECT_GT(chainWhenTimerFired, 0) << "the timer fired only after the chain had ended";
  EXPECT_LT(chainWhenTimerFired, chainLimit);
}

TEST(UiMessageLoop, ServingWithALimitEndsWhileAWindowKeepsPostingToItselfAndSaysWhenNothingWasLeft) {
  // The chain ends by itself only after the patience, so that a serve that
  // needs an empty queue ends at all.
  const auto givesUpAt = std::chrono::steady_clock::now() + kPatience;
  bool stop = false;
  int chain = 0;
  HWND wnd = nullptr;
  wnd = AllocateHWnd([&](TMessage&) {
    ++chain;
    if (!stop && std::chrono::steady_clock::now() < givesUpAt) PostMessage(wnd, WM_USER, 0, 0);
  });
  PostMessage(wnd, WM_USER, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  const bool emptied = Application->ProcessMessages(std::chrono::milliseconds(50));
  const auto served = std::chrono::steady_clock::now() - start;
  const int chainAfterServe = chain;
  stop = true;
  Application->ProcessMessages();
  EXPECT_FALSE(emptied);
  EXPECT_LT(served, kPatience / 2) << "the serve lasted until the chain ended";
  EXPECT_GT(chainAfterServe, 0);
  // A message and the one it posts: the queue runs empty within the limit.
  int handled = 0;
  HWND once = nullptr;
  once = AllocateHWnd([&](TMessage& message) {
    ++handled;
    if (message.WParam == 0) PostMessage(once, WM_USER, 1, 0);
  });
  PostMessage(once, WM_USER, 0, 0);
  EXPECT_TRUE(Application->ProcessMessages(kPatience));
  EXPECT_EQ(handled, 2);
  DeallocateHWnd(once);
  DeallocateHWnd(wnd);
}

TEST(UiMessageLoop, IdleComesAgainAtOnceWhileNotDoneAndWaitsOnceDone) {
  int calls = 0;
  int handled = 0;
  bool fired = false;
  HWND wnd = AllocateHWnd([&](TMessage&) { ++handled; });
  Application->OnIdle = [&](TObject* Sender, bool& Done) {
    EXPECT_EQ(Sender, Application);
    EXPECT_TRUE(Done) << "Done starts true";
    ++calls;
    // A message posted while idle is handled before the next idle call.
    if (calls == 3) PostMessage(wnd, WM_USER, 0, 0);
    if (calls == 4) {
      EXPECT_EQ(handled, 1);
    }
    Done = calls >= 50;
    if (calls == 50) SetOneShotTimer(nullptr, 0, 60, [&](HWND, UINT, UINT_PTR, uint32_t) { fired = true; });
  };

  // ProcessMessages never waits, so it is never idle.
  Application->ProcessMessages();
  EXPECT_EQ(calls, 0);

  // Not done: without any timer or message the loop comes round again by
  // itself. Done: it waits for the timer before the next idle call.
  while (calls < 50) Application->HandleMessage();
  EXPECT_EQ(handled, 1);
  while (!fired) Application->HandleMessage();
  EXPECT_LE(calls, 53) << "idle came again although the handler was done";

  Application->OnIdle = nullptr;
  DeallocateHWnd(wnd);
}

TEST(UiMessageLoop, AnIdleHandlerThatThrowsReachesTheExceptionHandler) {
  int reported = 0;
  auto savedException = Application->OnException;
  Application->OnException = [&](TObject*, std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "idle failed");
      ++reported;
    }
  };
  Application->OnIdle = [&](TObject*, bool&) {
    Application->OnIdle = nullptr;
    throw std::runtime_error("idle failed");
  };
  SetOneShotTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, uint32_t) {});
  Application->HandleMessage();
  Application->OnException = savedException;
  Application->OnIdle = nullptr;
  EXPECT_EQ(reported, 1);
}
