// The cadencer: time steps on a test clock, its modes through the message
// loop and the idle event, subscribers, and the faults it must survive.

#include "platform/rtl/date_time.h"
#include "platform/ui/application.h"
#include "platform/ui/messages.h"
#include "platform/ui/timers.h"
#include "scene3d/cadencer.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/support/expect_assertion.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

namespace cadencer_test {

// A clock the test moves by hand, in place of the monotonic clock.
class TTestClock {
public:
  // The installed function holds this object's address, which is why copying is deleted and, with
  // it, moving. The destructor puts the former clock back. Declare the clock before the cadencer,
  // so that the cadencer takes its start time from it.
  TTestClock() { former_ = SetCadencerClock([this] { return now; }); }
  ~TTestClock() { SetCadencerClock(former_); }
  TTestClock(const TTestClock&) = delete;
  TTestClock& operator=(const TTestClock&) = delete;
  // Starts well away from zero, so a cadencer that took the raw clock for scene time would be off
  // by 1000 seconds.
  double now = 1000.0;

private:
  TCadencerClock former_;
};

struct TStep {
  double deltaTime;
  double newTime;
};

// Records what a cadencer hands out.
struct TStepLog {
  // Filled by OnProgress, once for each step handed out.
  std::vector<TStep> steps;
  // Filled by OnTotalProgress, which reports a whole Progress call however many fixed steps it was
  // split into.
  std::vector<TStep> totals;
  // The handlers keep a pointer to this log, so the log must outlive the cadencer. A test that
  // assigns its own OnProgress afterwards replaces the first handler and keeps the second.
  void Attach(TGLCadencer& cadencer) {
    cadencer.OnProgress = [this](TObject*, double d, double t) { steps.push_back({d, t}); };
    cadencer.OnTotalProgress = [this](TObject*, double d, double t) { totals.push_back({d, t}); };
  }
};

// A subscriber that records the times it is given.
class TRecordingComponent : public TGLCadenceAbleComponent {
public:
  using TGLCadenceAbleComponent::TGLCadenceAbleComponent;
  // Records the times before running the hook, so the entry is there even if the hook changes the
  // list of subscribers.
  void DoProgress(const TProgressTimes& progressTime) override {
    times.push_back({progressTime.deltaTime, progressTime.newTime});
    if (onProgress) onProgress();
  }
  std::vector<TStep> times;
  std::function<void()> onProgress;
};

// Runs the loop for a while whatever happens.
void LoopFor(std::chrono::milliseconds span) {
  // The condition is never met, so the loop runs for the full span. The false result is expected
  // and dropped.
  HandleMessagesUntil([] { return false; }, span);
}

// Returns a cadencer without an owner; the caller frees it. Manual mode keeps the message loop
// from advancing it, so time moves just when a test calls Progress.
TGLCadencer* ManualCadencer(TStepLog& log) {
  auto* cadencer = new TGLCadencer(nullptr);
  cadencer->SetMode(cmManual);
  log.Attach(*cadencer);
  return cadencer;
}

}  // namespace cadencer_test

namespace cdt = cadencer_test;

TEST(Cadencer, StartsWithThePublishedDefaultsAndStoresOnlyWhatDiffers) {
  TGLCadencer cadencer(nullptr);
  EXPECT_TRUE(cadencer.Enabled());
  EXPECT_EQ(cadencer.Mode(), cmASAP);
  EXPECT_EQ(cadencer.TimeReference(), cmPerformanceCounter);
  EXPECT_EQ(cadencer.TimeMultiplier(), 1.0);
  EXPECT_EQ(cadencer.SleepLength(), -1);
  EXPECT_EQ(cadencer.Scene(), nullptr);
  EXPECT_FALSE(cadencer.IsBusy());
  EXPECT_EQ(cadencer.StoredProperties(), QStringList());
  EXPECT_EQ(cadencer.ClassType().ClassName(), QStringLiteral("TGLCadencer"));

  cadencer.SetTimeMultiplier(0.5);
  cadencer.SetSleepLength(1);
  cadencer.SetMode(cmManual);
  cadencer.SetEnabled(false);
  cadencer.SetFixedDeltaTime(0.01);
  // The names come in a fixed order and not in the order of the calls above: Enabled was set
  // fourth and is listed first.
  EXPECT_EQ(cadencer.StoredProperties(),
            QStringList({"Enabled", "TimeMultiplier", "FixedDeltaTime", "Mode", "SleepLength"}));
}

TEST(Cadencer, AFixedStepHandsOutWholeStepsAndKeepsTheRemainder) {
  cdt::TTestClock clock;
  cdt::TStepLog log;
  TGLCadencer* cadencer = cdt::ManualCadencer(log);
  cdt::TRecordingComponent subscriber(nullptr);
  cadencer->Subscribe(&subscriber);
  cadencer->SetFixedDeltaTime(0.01);

  // 0.035 holds three whole steps of 0.01 and leaves 0.005 for the next call.
  clock.now += 0.035;
  cadencer->Progress();
  ASSERT_EQ(log.steps.size(), 3u);
  for (const cdt::TStep& step : log.steps) {
    EXPECT_DOUBLE_EQ(step.deltaTime, 0.01);
    // OnProgress is given the time of the whole advance on each of the three steps, while the
    // subscriber below sees 0.01, 0.02 and 0.03. Code that needs the time of a single step cannot
    // take it from this handler.
    EXPECT_NEAR(step.newTime, 0.035, 1e-9);
  }
  ASSERT_EQ(subscriber.times.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(subscriber.times[i].newTime, 0.01 * static_cast<double>(i + 1), 1e-9);
  ASSERT_EQ(log.totals.size(), 1u);
  // The total is reported once and covers the full 0.035, including the part not yet handed out as
  // a step.
  EXPECT_NEAR(log.totals[0].deltaTime, 0.035, 1e-9);
  EXPECT_EQ(log.totals[0].newTime, 0.0);

  // The 0.005 left over and 0.006 more make one whole step (0.006 alone would not).
  clock.now += 0.006;
  cadencer->Progress();
  ASSERT_EQ(log.steps.size(), 4u);
  EXPECT_DOUBLE_EQ(log.steps[3].deltaTime, 0.01);
  // The fourth step ends at 0.04 although the clock has reached 0.041; the remaining 0.001 is
  // carried on.
  EXPECT_NEAR(subscriber.times[3].newTime, 0.04, 1e-9);
  cadencer->Free();
}

TEST(Cadencer, MaxDeltaDropsTheExcessAndMinDeltaWaitsForEnough) {
  cdt::TTestClock clock;
  {
    cdt::TStepLog log;
    TGLCadencer* cadencer = cdt::ManualCadencer(log);
    // Of the 2 seconds that pass, 0.1 is handed out and 1.9 is lost for good. Otherwise the next
    // call would have to catch up and would hit the limit again.
    cadencer->SetMaxDeltaTime(0.1);
    clock.now += 2.0;
    cadencer->Progress();
    ASSERT_EQ(log.steps.size(), 1u);
    EXPECT_NEAR(log.steps[0].deltaTime, 0.1, 1e-9);
    EXPECT_NEAR(log.steps[0].newTime, 0.1, 1e-9);
    // Scene time advanced by 0.1 only, and runs on from there.
    EXPECT_NEAR(cadencer->GetCurrenttime(), 0.1, 1e-9);
    clock.now += 0.05;
    cadencer->Progress();
    ASSERT_EQ(log.steps.size(), 2u);
    EXPECT_NEAR(log.steps[1].deltaTime, 0.05, 1e-9);
    // 0.1 + 0.05: the second step is below the limit and passes unchanged, with nothing of the
    // lost time added.
    EXPECT_NEAR(log.steps[1].newTime, 0.15, 1e-9);
    cadencer->Free();
  }
  {
    cdt::TStepLog log;
    // A second cadencer on the same clock, which has moved on by 2.05 by now. Its own time still
    // starts at zero.
    TGLCadencer* cadencer = cdt::ManualCadencer(log);
    cadencer->SetMinDeltaTime(0.02);
    clock.now += 0.015;
    cadencer->Progress();
    // 0.015 is below the minimum of 0.02, so neither event fires. The time is held back and not
    // dropped: with 0.01 more, the next step is the full 0.025.
    EXPECT_TRUE(log.steps.empty());
    EXPECT_TRUE(log.totals.empty());
    clock.now += 0.01;
    cadencer->Progress();
    ASSERT_EQ(log.steps.size(), 1u);
    EXPECT_NEAR(log.steps[0].deltaTime, 0.025, 1e-9);
    cadencer->Free();
  }
}

TEST(Cadencer, SceneTimeContinuesOverAPauseADisabledSpanAndASpeedChange) {
  cdt::TTestClock clock;
  cdt::TStepLog log;
  TGLCadencer* cadencer = cdt::ManualCadencer(log);

  clock.now += 3.0;
  cadencer->Progress();
  EXPECT_NEAR(cadencer->CurrentTime(), 3.0, 1e-9);

  // Multiplier 0: paused, nothing handed out however long.
  cadencer->SetTimeMultiplier(0);
  // A multiplier of 0 disables the cadencer as well, and a later value other than 0 enables it
  // again.
  EXPECT_FALSE(cadencer->Enabled());
  clock.now += 7.0;
  cadencer->Progress();
  EXPECT_EQ(log.steps.size(), 1u);
  EXPECT_NEAR(cadencer->CurrentTime(), 3.0, 1e-9);

  // Multiplier 2: resumes at the paused time, twice as fast.
  cadencer->SetTimeMultiplier(2);
  EXPECT_TRUE(cadencer->Enabled());
  // Checked before the clock moves: neither the 7 seconds of the pause nor the new factor may
  // shift the scene time at the moment of resuming.
  EXPECT_NEAR(cadencer->GetCurrenttime(), 3.0, 1e-9);
  clock.now += 1.0;
  cadencer->Progress();
  ASSERT_EQ(log.steps.size(), 2u);
  // One second on the clock at factor 2 gives a step of 2, from 3 to 5.
  EXPECT_NEAR(log.steps[1].deltaTime, 2.0, 1e-9);
  EXPECT_NEAR(log.steps[1].newTime, 5.0, 1e-9);

  // Disabled for 5 s: the span does not count.
  cadencer->SetEnabled(false);
  clock.now += 5.0;
  cadencer->Progress();
  EXPECT_EQ(log.steps.size(), 2u);
  cadencer->SetEnabled(true);
  // The 5 seconds spent disabled must not show up at the moment of enabling, or the next step
  // would jump by 10 at this speed.
  EXPECT_NEAR(cadencer->GetCurrenttime(), 5.0, 1e-9);
  clock.now += 0.5;
  cadencer->Progress();
  ASSERT_EQ(log.steps.size(), 3u);
  // Half a second at factor 2 gives 1, so the multiplier also survives disabling and enabling.
  EXPECT_NEAR(log.steps[2].deltaTime, 1.0, 1e-9);
  EXPECT_NEAR(log.steps[2].newTime, 6.0, 1e-9);
  cadencer->Free();
}

TEST(Cadencer, SettingTheTimeKeepsThePendingStepAndResetStartsAgain) {
  cdt::TTestClock clock;
  cdt::TStepLog log;
  TGLCadencer* cadencer = cdt::ManualCadencer(log);
  clock.now += 1.0;
  cadencer->Progress();
  clock.now += 0.25;
  // The getter reads the clock and already includes the 0.25 that no Progress call has handed out
  // yet.
  EXPECT_NEAR(cadencer->GetCurrenttime(), 1.25, 1e-9);
  cadencer->SetCurrentTime(10.0);
  EXPECT_NEAR(cadencer->GetCurrenttime(), 10.0, 1e-9);
  cadencer->Progress();
  ASSERT_EQ(log.steps.size(), 2u);
  EXPECT_NEAR(log.steps[1].deltaTime, 0.25, 1e-9) << "the step pending before the jump";
  // The step ends at the new time of 10 and is still 0.25 long, as if it had begun at 9.75.
  // Objects moved by the delta do not feel the jump of 8.75.
  EXPECT_NEAR(log.steps[1].newTime, 10.0, 1e-9);

  cadencer->Reset();
  // After a reset both the scene time and the start of the next step are at zero, so half a second
  // later delta and time agree.
  EXPECT_NEAR(cadencer->GetCurrenttime(), 0.0, 1e-9);
  clock.now += 0.5;
  cadencer->Progress();
  ASSERT_EQ(log.steps.size(), 3u);
  EXPECT_NEAR(log.steps[2].deltaTime, 0.5, 1e-9);
  EXPECT_NEAR(log.steps[2].newTime, 0.5, 1e-9);
  cadencer->Free();
}

TEST(Cadencer, EachTimeReferenceReadsItsOwnClock) {
  cdt::TTestClock clock;
  TGLCadencer cadencer(nullptr);
  cadencer.SetMode(cmManual);
  clock.now = 42.5;
  // The raw time is the clock's own reading, before the start time is taken off.
  EXPECT_DOUBLE_EQ(cadencer.RawTime(), 42.5);

  cadencer.SetTimeReference(cmRTC);
  const double rtc = cadencer.RawTime();
  // Now() counts in days, and 86400 seconds make a day. The two readings are taken one after the
  // other, so a tolerance of 2 seconds allows for the time between them.
  EXPECT_NEAR(rtc, Now() * 86400.0, 2.0);

  // External: the clock is whatever CurrentTime was set to.
  cadencer.SetTimeReference(cmExternal);
  cadencer.SetCurrentTime(7.0);
  EXPECT_DOUBLE_EQ(cadencer.RawTime(), 7.0);
}

TEST(Cadencer, SubscribersAreProgressedInOrderAndLeaveWhenFreedOrUnsubscribed) {
  cdt::TTestClock clock;
  cdt::TStepLog log;
  TGLCadencer* cadencer = cdt::ManualCadencer(log);
  auto* first = new cdt::TRecordingComponent(nullptr);
  auto* second = new cdt::TRecordingComponent(nullptr);
  auto* third = new cdt::TRecordingComponent(nullptr);
  std::vector<cdt::TRecordingComponent*> order;
  first->onProgress = [&] { order.push_back(first); };
  second->onProgress = [&] { order.push_back(second); };
  third->onProgress = [&] { order.push_back(third); };
  cadencer->Subscribe(first);
  cadencer->Subscribe(second);
  // Had this added a second entry, first would appear twice in the order below.
  cadencer->Subscribe(first);  // once only
  cadencer->Subscribe(third);
  clock.now += 0.1;
  cadencer->Progress();
  EXPECT_EQ(order, (std::vector<cdt::TRecordingComponent*>{first, second, third}));

  // A subscriber that takes the next one out: that one is not progressed.
  order.clear();
  first->onProgress = [&] {
    order.push_back(first);
    // Changes the list while the cadencer is walking through it. The walk must drop second without
    // stepping over third, which moves up into its place. The hook stays on, so later rounds ask
    // again for a component that has already left.
    cadencer->UnSubscribe(second);
  };
  clock.now += 0.1;
  cadencer->Progress();
  EXPECT_EQ(order, (std::vector<cdt::TRecordingComponent*>{first, third}));

  // A freed subscriber leaves the list.
  order.clear();
  // No UnSubscribe is called here; freeing the component must take it off the list, or the next
  // Progress would call into freed memory.
  third->Free();
  clock.now += 0.1;
  cadencer->Progress();
  EXPECT_EQ(order, (std::vector<cdt::TRecordingComponent*>{first}));
  // The cadencer goes while first is still subscribed, so freeing first afterwards must not depend
  // on it.
  cadencer->Free();
  second->Free();
  first->Free();
}

TEST(Cadencer, FreeingTheCadencerFromItsOwnProgressFailsAndLaterSucceeds) {
  cdt::TTestClock clock;
  cdt::TStepLog log;
  TGLCadencer* cadencer = cdt::ManualCadencer(log);
  int attempts = 0;
  cadencer->OnProgress = [&](TObject*, double, double) {
    ++attempts;
    EXPECT_TRUE(cadencer->IsBusy());
    // Progress is still running on this object, and freeing it here would leave the caller working
    // on freed memory. The attempt must be refused before anything is taken apart.
    test_support::ExpectAssertion([&] { cadencer->Free(); }, "Assertion failure");
  };
  clock.now += 0.1;
  cadencer->Progress();
  EXPECT_EQ(attempts, 1);
  EXPECT_FALSE(cadencer->IsBusy());
  // The failed attempt left a working cadencer, and a failing handler leaves it idle.
  cadencer->OnProgress = [](TObject*, double, double) { throw std::runtime_error("step failed"); };
  clock.now += 0.1;
  // A direct call passes the handler's exception on to its caller. The busy mark has to be cleared
  // on this way out too; left set, it would block later steps and the Free below.
  EXPECT_THROW(cadencer->Progress(), std::runtime_error);
  EXPECT_FALSE(cadencer->IsBusy());
  cadencer->Free();
}

// Works on the real clock, since the message loop has to run for a real span. The scene is set, so
// it is the manual mode and not a missing scene that keeps the cadencer still.
TEST(Cadencer, AManualCadencerAdvancesOnlyWhenAsked) {
  TGLStage scene(nullptr);
  cdt::TStepLog log;
  TGLCadencer* cadencer = cdt::ManualCadencer(log);
  cadencer->SetScene(&scene);
  cdt::LoopFor(std::chrono::milliseconds(60));
  EXPECT_TRUE(log.steps.empty());
  EXPECT_EQ(ASAPHandler(), nullptr);
  cadencer->Progress();
  EXPECT_EQ(log.steps.size(), 1u);
  // The loop ran for 60 ms without handing out a step, so this single step covers the waiting
  // time. The bound of 0.05 leaves a margin for the timing.
  EXPECT_GT(log.steps[0].deltaTime, 0.05);
  cadencer->Free();
}

TEST(Cadencer, TwoASAPCadencersRunWithTheLoopBesideMessagesAndTimers) {
  TGLStage scene(nullptr);
  cdt::TStepLog logA, logB;
  auto* a = new TGLCadencer(nullptr);
  auto* b = new TGLCadencer(nullptr);
  logA.Attach(*a);
  logB.Attach(*b);
  // Each tick records which cadencer ran since the last message or timer.
  std::vector<char> trace;
  // These handlers replace the ones Attach set for OnProgress; they fill the same log and add the
  // trace. The totals still go through the handlers from Attach.
  a->OnProgress = [&](TObject*, double d, double t) {
    logA.steps.push_back({d, t});
    trace.push_back('a');
  };
  b->OnProgress = [&](TObject*, double d, double t) {
    logB.steps.push_back({d, t});
    trace.push_back('b');
  };
  a->SetScene(&scene);
  b->SetScene(&scene);
  ASSERT_NE(ASAPHandler(), nullptr);
  // Kept as a plain handle, because the handler object will be gone when the test asks whether its
  // window still exists.
  const HWND handlerWindow = ASAPHandler()->WindowHandle();

  int timerRuns = 0;
  int messages = 0;
  // A window of the test's own, standing for any other receiver in the program. Its messages show
  // whether the constant ticks leave room for others in the queue.
  HWND other = AllocateHWnd([&](TMessage&) {
    ++messages;
    trace.push_back('m');
  });
  // Each run of the timer posts one message, so both ways into the loop are exercised while the
  // cadencers keep it busy.
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, [&](HWND, UINT, UINT_PTR, uint32_t) {
    ++timerRuns;
    trace.push_back('t');
    PostMessage(other, WM_USER, 0, 0);
  });
  // Until each has run a few times, however seldom a busy machine lets the loop run.
  EXPECT_TRUE(HandleMessagesUntil([&] {
    const auto firstTimer = std::find(trace.begin(), trace.end(), 't');
    // The last part asks for a tick of the first cadencer after the first timer. Counts alone
    // could be met by ticks that all came before it.
    return timerRuns >= 3 && messages >= 3 && logA.steps.size() > 3 && logB.steps.size() > 3 &&
           std::find(firstTimer, trace.end(), 'a') != trace.end();
  }));
  KillTimer(nullptr, timer);
  DeallocateHWnd(other);

  EXPECT_GT(logA.steps.size(), 3u);
  EXPECT_GT(logB.steps.size(), 3u);
  // Ticks before and after the messages and timers: they interleave.
  const auto firstTimer = std::find(trace.begin(), trace.end(), 't');
  ASSERT_NE(firstTimer, trace.end());
  EXPECT_NE(std::find(trace.begin(), firstTimer, 'a'), firstTimer);
  EXPECT_NE(std::find(firstTimer, trace.end(), 'a'), trace.end());
  // Each cadencer's scene time only grows.
  for (size_t i = 1; i < logA.steps.size(); ++i) EXPECT_GE(logA.steps[i].newTime, logA.steps[i - 1].newTime);

  a->SetEnabled(false);
  b->SetEnabled(false);
  // The counts are taken before the loop runs again. A tick already waiting in the queue must not
  // lead to a further step once the cadencers are disabled.
  const size_t stepsA = logA.steps.size(), stepsB = logB.steps.size();
  // Disabling does not have to remove the handler at once, so the test keeps the loop running
  // until it has gone.
  EXPECT_TRUE(HandleMessagesUntil([&] { return ASAPHandler() == nullptr; }));
  EXPECT_FALSE(IsWindow(handlerWindow));
  EXPECT_EQ(logA.steps.size(), stepsA);
  EXPECT_EQ(logB.steps.size(), stepsB);
  a->Free();
  b->Free();
}

TEST(Cadencer, AFailingASAPCadencerIsReportedOnceAndDisabledWhileTheOtherRuns) {
  TGLStage scene(nullptr);
  auto* failing = new TGLCadencer(nullptr);
  auto* running = new TGLCadencer(nullptr);
  int runningSteps = 0;
  failing->OnProgress = [](TObject*, double, double) { throw std::runtime_error("cadencer step failed"); };
  running->OnProgress = [&](TObject*, double, double) { ++runningSteps; };

  std::vector<QString> reports;
  std::vector<TObject*> senders;
  // The application's handler is shared by the whole test program. It is put back before the first
  // ASSERT, which could leave the test early while the replacement still refers to locals.
  auto savedException = Application->OnException;
  Application->OnException = [&](TObject* Sender, std::exception_ptr error) {
    senders.push_back(Sender);
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reports.push_back(QString::fromUtf8(e.what()));
    }
  };
  failing->SetScene(&scene);
  running->SetScene(&scene);
  // Twenty steps of the healthy cadencer give the failing one many chances to be ticked again; a
  // single report in the end shows that it was taken out after the first failure.
  EXPECT_TRUE(HandleMessagesUntil([&] { return runningSteps >= 20; }));
  Application->OnException = savedException;

  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], QStringLiteral("cadencer step failed"));
  // The report names the cadencer that failed, not the handler that ticked it, so the receiver can
  // tell which one was disabled.
  EXPECT_EQ(senders[0], failing);
  EXPECT_FALSE(failing->Enabled());
  EXPECT_TRUE(running->Enabled());
  running->Free();
  failing->Free();
  EXPECT_TRUE(HandleMessagesUntil([&] { return ASAPHandler() == nullptr; }));
}

TEST(Cadencer, TheViewFormsCadencerPostsNoTick) {
  TGLStage scene(nullptr);
  // As the 3D view's form makes it: disabled, slowed down, sleeping 1 ms.
  auto* cadencer = new TGLCadencer(nullptr);
  // Properties are set in the loading state and take effect with Loaded(), as when a form is read
  // in. Neither the scene nor the end of loading may start a cadencer whose Enabled is false.
  cadencer->SetLoading(true);
  cadencer->SetEnabled(false);
  cadencer->SetTimeMultiplier(0.5);
  cadencer->SetSleepLength(1);
  cadencer->SetScene(&scene);
  cadencer->Loaded();
  int steps = 0;
  cadencer->OnProgress = [&](TObject*, double, double) { ++steps; };
  EXPECT_EQ(ASAPHandler(), nullptr);
  cdt::LoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(steps, 0);
  // Asked again after the loop has run, since a handler created late would not have shown in the
  // first check.
  EXPECT_EQ(ASAPHandler(), nullptr);
  cadencer->Free();
}

TEST(Cadencer, AnIdleCadencerAdvancesWhileTheLoopIsIdleAndLeavesOthersIdleEvent) {
  TGLStage scene(nullptr);
  auto* cadencer = new TGLCadencer(nullptr);
  int steps = 0;
  cadencer->OnProgress = [&](TObject*, double, double) { ++steps; };
  cadencer->SetMode(cmApplicationIdle);
  cadencer->SetScene(&scene);
  // In idle mode the steps come from Application->OnIdle, so no handler for tick messages is
  // needed.
  EXPECT_EQ(ASAPHandler(), nullptr);
  EXPECT_TRUE(HandleMessagesUntil([&] { return steps >= 10; }));

  // Another cadencer takes the idle event; the first leaving must not silence it.
  auto* second = new TGLCadencer(nullptr);
  int secondSteps = 0;
  second->OnProgress = [&](TObject*, double, double) { ++secondSteps; };
  second->SetMode(cmApplicationIdle);
  second->SetScene(&scene);
  // The first cadencer no longer owns the event when it leaves idle mode. Clearing it without
  // checking the owner would stop the second one, which the wait below would show.
  cadencer->SetMode(cmManual);
  EXPECT_TRUE(static_cast<bool>(Application->OnIdle));
  EXPECT_TRUE(HandleMessagesUntil([&] { return secondSteps >= 10; }));

  // The owner leaving clears it; cadencers that do not own it leave an event
  // somebody else set alone, even when they go.
  second->SetEnabled(false);
  EXPECT_FALSE(static_cast<bool>(Application->OnIdle));
  bool othersIdle = false;
  // A handler that belongs to neither cadencer. Both are freed while it is set and have to
  // recognise that it is not theirs.
  Application->OnIdle = [&](TObject*, bool&) { othersIdle = true; };
  second->Free();
  cadencer->Free();
  ASSERT_TRUE(static_cast<bool>(Application->OnIdle)) << "a cadencer that did not own the idle event cleared it";
  EXPECT_TRUE(HandleMessagesUntil([&] { return othersIdle; }));
  // The handler refers to a local variable, so it must not stay installed after the test.
  Application->OnIdle = nullptr;
}

TEST(Cadencer, AFreedCadencerOrOneWhoseSceneIsFreedIsNeverTickedAgain) {
  auto* sceneA = new TGLStage(nullptr);
  TGLStage sceneB(nullptr);
  // Listed first, so the handler (last to first) reaches them after the killer.
  auto* victim = new TGLCadencer(nullptr);
  auto* orphan = new TGLCadencer(nullptr);
  auto* killer = new TGLCadencer(nullptr);
  int victimSteps = 0, orphanSteps = 0, killerSteps = 0;
  victim->OnProgress = [&](TObject*, double, double) { ++victimSteps; };
  orphan->OnProgress = [&](TObject*, double, double) { ++orphanSteps; };
  killer->OnProgress = [&](TObject*, double, double) {
    // The handler walks from last to first, so the killer runs ahead of the other two in each
    // round. They get rounds 1 and 2; in round 3 they are removed before their turn, which makes
    // two steps each.
    if (++killerSteps != 3) return;
    victim->Free();
    victim = nullptr;
    // Frees the scene while a cadencer in the round still refers to it. The orphan must be told,
    // so that its Scene() becomes null and it is passed over from then on.
    delete sceneA;
    sceneA = nullptr;
  };
  victim->SetScene(&sceneB);
  orphan->SetScene(sceneA);
  killer->SetScene(&sceneB);
  // Seven more rounds after the removal, enough for a leftover entry to be ticked and to show up
  // in the counts.
  EXPECT_TRUE(HandleMessagesUntil([&] { return killerSteps >= 10; }));
  EXPECT_EQ(victimSteps, 2);
  EXPECT_EQ(orphanSteps, 2);
  EXPECT_EQ(orphan->Scene(), nullptr);
  killer->Free();
  orphan->Free();
  EXPECT_TRUE(HandleMessagesUntil([&] { return ASAPHandler() == nullptr; }));
}

TEST(Cadencer, TheModulesShutDownFreesTheHandler) {
  TGLStage scene(nullptr);
  auto* cadencer = new TGLCadencer(nullptr);
  int steps = 0;
  cadencer->OnProgress = [&](TObject*, double, double) { ++steps; };
  cadencer->SetScene(&scene);
  ASSERT_NE(ASAPHandler(), nullptr);
  const HWND handlerWindow = ASAPHandler()->WindowHandle();
  // Ends the module while a cadencer is still enabled and has a scene. The loop has not run yet,
  // so a tick that was already posted must find no receiver, and the step count stays at 0.
  CadencerUnitFinalization();
  EXPECT_EQ(ASAPHandler(), nullptr);
  EXPECT_FALSE(IsWindow(handlerWindow));
  cdt::LoopFor(std::chrono::milliseconds(30));
  EXPECT_EQ(steps, 0);
  // Freeing the cadencer after the handler has gone must work as well, since objects may outlive
  // the module's shutdown.
  cadencer->Free();
}

TEST(Cadencer, IsRegisteredByName) {
  CadencerUnitInitialization();
  // Windows gives the same number for the same text, so registering the name again is a way to
  // check the value.
  EXPECT_EQ(TickCadencerMessage(), RegisterWindowMessage(QStringLiteral("TickGLCadencer")));
  // The name is looked up in lower case and still finds the class, so upper and lower case make no
  // difference here.
  EXPECT_EQ(FindSceneClass(QStringLiteral("tglcadencer")), &TGLCadencer::StaticClass());
}

TEST(Cadencer, TheSceneIsProgressedAndAProgressFromInThereIsIgnored) {
  cdt::TTestClock clock;
  TGLStage scene(nullptr);
  cdt::TStepLog log;
  TGLCadencer* cadencer = cdt::ManualCadencer(log);
  cadencer->SetScene(&scene);
  std::vector<cdt::TStep> sceneSteps;
  scene.OnProgress = [&](TObject*, double deltaTime, double newTime) {
    sceneSteps.push_back({deltaTime, newTime});
    // The outer Progress is still running at this point. Without the guard this call would lead
    // back into the scene and from there into itself again.
    cadencer->Progress();  // ignored: no step of its own
  };
  clock.now += 0.25;
  cadencer->Progress();
  ASSERT_EQ(sceneSteps.size(), 1u);
  EXPECT_NEAR(sceneSteps[0].deltaTime, 0.25, 1e-9);
  EXPECT_NEAR(sceneSteps[0].newTime, 0.25, 1e-9);
  EXPECT_EQ(log.steps.size(), 1u);
  // One total and one step for the outer call: the inner one leaves no trace in either log.
  EXPECT_EQ(log.totals.size(), 1u);

  // With a fixed step the scene sees each step's own time.
  sceneSteps.clear();
  cadencer->SetFixedDeltaTime(0.1);
  clock.now += 0.25;
  cadencer->Progress();
  // 0.25 holds two steps of 0.1, ending at 0.25 + 0.1 = 0.35 and at 0.45; 0.05 remains. The scene
  // is thus treated like a subscriber and not like OnProgress, which is given the time of the
  // whole advance.
  ASSERT_EQ(sceneSteps.size(), 2u);
  EXPECT_NEAR(sceneSteps[0].newTime, 0.35, 1e-9);
  EXPECT_NEAR(sceneSteps[1].newTime, 0.45, 1e-9);
  cadencer->Free();
}
