// TEvent freed by its waiter the moment the wait returns, while the signalling
// thread may still be inside SetEvent: the pattern of a caller that queues work
// with an event of its own on its stack and returns once it is signalled. A
// signaller that still touches the event after the waiter could see the flag
// writes into freed memory; the thread sanitizer build reports it.

#include "platform/ui/messages.h"
#include "platform/ui/sync_objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace ui_sync_objects_test {
namespace {

// One signalling thread sets each event handed to it; the waiting thread
// creates the event, hands it over, waits and frees it at once.
void SignalAndFree(bool servingCalls, int rounds) {
  std::atomic<TEvent*> handed = nullptr;
  std::atomic<bool> done = false;
  std::thread signaller([&] {
    while (!done.load()) {
      TEvent* event = handed.exchange(nullptr);
      if (event) {
        event->SetEvent();
      } else {
        std::this_thread::yield();
      }
    }
  });
  int signalled = 0;
  for (int i = 0; i < rounds; ++i) {
    auto event = std::make_unique<TEvent>(false, false);
    handed.store(event.get());
    const TWaitResult result = servingCalls ? event->WaitForServingCalls(10000) : event->WaitFor(10000);
    signalled += result == wrSignaled;
  }
  done = true;
  signaller.join();
  EXPECT_EQ(signalled, rounds);
}

TEST(UiEvent, AWaiterFreesTheEventAsSoonAsItIsSignalled) { SignalAndFree(false, 2000); }

TEST(UiEvent, TheUserInterfaceThreadFreesTheEventAsSoonAsItIsSignalled) {
  ASSERT_TRUE(IsMainThread());
  SignalAndFree(true, 2000);
}

}  // namespace
}  // namespace ui_sync_objects_test
