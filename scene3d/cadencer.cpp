/*
 * Turns elapsed real time into scene time and hands it out in steps to a stage, to subscribed
 * components and to event handlers. Scene time is (raw time - FOriginTime) x FTimeMultiplier, and
 * lastTime marks how far it has been handed out; pausing, rescaling and capping shift the origin.
 * UpdateRegistration picks what drives a cadencer: a shared list served by a window that posts
 * messages to itself, the application's idle event, or the caller by hand. Whichever it is, the
 * work goes through Progress, which guards against re-entry and leaves the stepping to
 * ProgressSteps.
 */
#include "scene3d/cadencer.h"

#include "platform/rtl/assertions.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/application.h"
#include "platform/ui/timers.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace cadencer_unit {

// The cmASAP cadencers; an entry of a cadencer that left is nil until the
// handler packs the list.
std::unique_ptr<std::vector<TGLCadencer*>>& ASAPList() {
  static std::unique_ptr<std::vector<TGLCadencer*>> list;
  return list;
}

std::unique_ptr<TASAPHandler>& Handler() {
  static std::unique_ptr<TASAPHandler> handler;
  return handler;
}

// Set while the handler progresses its cadencers: a tick that arrives from a
// message pump inside a progress is dropped.
bool& WndProcInLoop() {
  static bool inLoop = false;
  return inLoop;
}

TCadencerClock& TestClock() {
  static TCadencerClock clock;
  return clock;
}

double PerformanceCounterSeconds() {
  if (TestClock()) return TestClock()();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

// Compares addresses without touching the object, so it may be asked about a cadencer that has
// already been destroyed.
bool IsListed(const TGLCadencer* cadencer) {
  const auto& list = ASAPList();
  return list && std::find(list->begin(), list->end(), cadencer) != list->end();
}

// What the application's idle event runs for the cadencer that owns it.
struct TCadencerIdleHandler {
  TGLCadencer* cadencer;
  void operator()(TObject* /*Sender*/, bool& Done) const {
    cadencer->Progress();
    // Reports that idle work remains, so that the application asks again instead of waiting for
    // the next message.
    Done = false;
  }
};

// target() gives null unless OnIdle holds exactly this handler type, so an idle event set by other
// code is never mistaken for ours.
bool OwnsIdleEvent(const TGLCadencer* cadencer) {
  if (!Application) return false;
  const auto* handler = Application->OnIdle.target<TCadencerIdleHandler>();
  return handler != nullptr && handler->cadencer == cadencer;
}

// The scene's own time step: the one place the cadencer reaches into the scene.
void ProgressScene(TGLStage* scene, double deltaTime, double newTime) { scene->Progress(deltaTime, newTime); }

// Ticks in a row whose posting time equals the current tick count; the 5001st starts the fallback
// timer.
constexpr int32_t TooFastLimit = 5000;
constexpr UINT_PTR FallbackTimerID = 1;

}  // namespace cadencer_unit

namespace cu = cadencer_unit;

// ---- TGLCadencer ----------------------------------------------------------------

TGLCadencer::TGLCadencer(TComponent* AOwner) : TComponent(AOwner) {
  // The time reference comes first because RawTime switches on it. Origin and downTime then share
  // one reading, so scene time starts at 0.
  SetTimeReference(cmPerformanceCounter);
  downTime = RawTime();
  FOriginTime = downTime;
  SetTimeMultiplier(1);
  SetSleepLength(-1);
  SetMode(cmASAP);
  SetEnabled(true);
}

TGLCadencer::~TGLCadencer() {
  Destroying();
  // Covers a registration made since BeforeDestruction; a pointer left in the list or in the idle
  // event would be called after the object is gone.
  UnregisterFrom(FMode);
}

void TGLCadencer::BeforeDestruction() {
  // Progress still uses its members after the scene, a subscriber or an event returns, so none of
  // these may free the cadencer. Messages pumped in Progress before the counter rises may do so.
  if (FProgressing != 0) RaiseAssertion("Assertion failure", "cadencer", __LINE__);
  // Nothing may tick a cadencer that is going, whoever frees it.
  UnregisterFrom(FMode);
}

const TGLCadencerClass& TGLCadencer::StaticClass() {
  static const TGLCadencerClass info("TGLCadencer", nullptr, &TGLCadencerClass::Construct<TGLCadencer>);
  return info;
}

void TGLCadencer::Subscribe(TGLCadenceAbleComponent* aComponent) {
  if (!aComponent) return;
  if (!FSubscribedCadenceableComponents)
    FSubscribedCadenceableComponents = std::make_unique<std::vector<TGLCadenceAbleComponent*>>();
  auto& list = *FSubscribedCadenceableComponents;
  if (std::find(list.begin(), list.end(), aComponent) != list.end()) return;
  list.push_back(aComponent);
  // One removal notice is asked for per component, as duplicates have returned above; Notification
  // then drops the pointer when the component dies.
  aComponent->FreeNotification(this);
}

void TGLCadencer::UnSubscribe(TGLCadenceAbleComponent* aComponent) {
  if (!FSubscribedCadenceableComponents || !aComponent) return;
  auto& list = *FSubscribedCadenceableComponents;
  auto it = std::find(list.begin(), list.end(), aComponent);
  if (it == list.end()) return;
  list.erase(it);
  // The scene keeps its own link when it is subscribed as well.
  if (static_cast<TComponent*>(aComponent) != static_cast<TComponent*>(FScene)) aComponent->RemoveFreeNotification(this);
}

void TGLCadencer::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    if (AComponent == static_cast<TComponent*>(FScene)) SetScene(nullptr);
    if (FSubscribedCadenceableComponents) {
      auto& list = *FSubscribedCadenceableComponents;
      list.erase(std::remove_if(list.begin(), list.end(),
                                [AComponent](TGLCadenceAbleComponent* c) { return static_cast<TComponent*>(c) == AComponent; }),
                 list.end());
    }
  }
  TComponent::Notification(AComponent, Operation);
}

void TGLCadencer::Loaded() {
  // The loading state has to end first, since UpdateRegistration does nothing while it lasts.
  // Properties read from a stream therefore take effect here together.
  SetLoading(false);
  UpdateRegistration();
}

void TGLCadencer::SetScene(TGLStage* Value) {
  if (FScene == Value) return;
  if (FScene) {
    const auto* subscribed = FSubscribedCadenceableComponents.get();
    const bool alsoSubscribed =
        subscribed && std::find(subscribed->begin(), subscribed->end(), FScene) != subscribed->end();
    // The scene and the subscriber list share one removal notice. Dropping it while the scene is
    // still subscribed would leave a dangling pointer in the list.
    if (!alsoSubscribed) FScene->RemoveFreeNotification(this);
  }
  FScene = Value;
  if (FScene) FScene->FreeNotification(this);
  UpdateRegistration();
}

void TGLCadencer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  // With multiplier 1 and origin 4, disabling at raw time 10 stops scene time at 6. Enabling at 15
  // moves the origin to 15 + 4 - 10 = 9, and 15 - 9 is 6 again.
  FEnabled = Value;
  // The disabled span does not count: scene time resumes where it stopped.
  if (FEnabled)
    FOriginTime = RawTime() + FOriginTime - downTime;
  else
    downTime = RawTime();
  UpdateRegistration();
}

void TGLCadencer::SetMode(TGLCadencerMode Value) {
  if (FMode == Value) return;
  // Must run before FMode changes, because UpdateRegistration knows only the new mode and would
  // leave the old registration in place.
  if (FMode != cmManual) UnregisterFrom(FMode);
  FMode = Value;
  UpdateRegistration();
}

void TGLCadencer::SetTimeMultiplier(double Value) {
  if (Value == FTimeMultiplier) return;
  if (Value == 0) {
    // Zero cannot be a divisor in the origin formula below, so it pauses the cadencer instead, and
    // the former multiplier is kept for the change back.
    lastMultiplier = FTimeMultiplier;
    SetEnabled(false);
  } else {
    const double rawRef = RawTime();
    double old = FTimeMultiplier;
    if (FTimeMultiplier == 0) {
      SetEnabled(true);
      old = lastMultiplier;
    }
    // (rawRef - newOrigin) x Value = (rawRef - FOriginTime) x old: no jump.
    FOriginTime = rawRef - (rawRef - FOriginTime) * old / Value;
  }
  FTimeMultiplier = Value;
}

double TGLCadencer::RawTime() {
  switch (FTimeReference) {
    case cmRTC:
      // Now() counts in days, and 86400 turns that into seconds, the unit of the performance
      // counter. This source follows the system clock, so setting that clock moves scene time.
      return Now() * 86400.0;
    case cmPerformanceCounter:
      return cu::PerformanceCounterSeconds();
    case cmExternal:
      return FCurrentTime;
  }
  RaiseAssertion("Assertion failure", "cadencer", __LINE__);
}

// Reading has a side effect: it refreshes FCurrentTime, the value SetCurrentTime works from.
double TGLCadencer::GetCurrenttime() {
  FCurrentTime = (RawTime() - FOriginTime) * FTimeMultiplier;
  return FCurrentTime;
}

void TGLCadencer::SetCurrentTime(double Value) {
  // Keeps the span not yet handed out: with current time 6 and lastTime 5, setting 20 gives
  // lastTime 19, so the jump itself is not progressed.
  lastTime = Value - (FCurrentTime - lastTime);
  FOriginTime = FOriginTime + FCurrentTime - Value;
  FCurrentTime = Value;
}

void TGLCadencer::Reset() {
  lastTime = 0;
  // downTime moves too, so that a cadencer reset while disabled starts from 0 when it is enabled,
  // however long that takes.
  downTime = RawTime();
  FOriginTime = downTime;
}

// The values compared here are the defaults that the constructor sets for mode, multiplier, sleep
// length, time reference and enabled state; change both together, or a stream will omit a value
// that the constructor no longer supplies.
QStringList TGLCadencer::StoredProperties() const {
  QStringList stored;
  if (FScene) stored << QStringLiteral("Scene");
  if (!FEnabled) stored << QStringLiteral("Enabled");
  if (FTimeReference != cmPerformanceCounter) stored << QStringLiteral("TimeReference");
  if (FTimeMultiplier != 1) stored << QStringLiteral("TimeMultiplier");
  if (FMaxDeltaTime != 0) stored << QStringLiteral("MaxDeltaTime");
  if (FMinDeltaTime != 0) stored << QStringLiteral("MinDeltaTime");
  if (FFixedDeltaTime != 0) stored << QStringLiteral("FixedDeltaTime");
  if (FMode != cmASAP) stored << QStringLiteral("Mode");
  if (FSleepLength != -1) stored << QStringLiteral("SleepLength");
  if (OnProgress) stored << QStringLiteral("OnProgress");
  if (OnTotalProgress) stored << QStringLiteral("OnTotalProgress");
  return stored;
}

void TGLCadencer::UpdateRegistration() {
  if (IsLoading()) return;
  if (FMode == cmManual || !FScene || !FEnabled || IsDestroying()) {
    UnregisterFrom(FMode);
    return;
  }
  if (FMode == cmASAP) {
    auto& list = cu::ASAPList();
    if (!list) list = std::make_unique<std::vector<TGLCadencer*>>();
    // Adding to the list is enough for a running handler, whose next tick reads it; only a new
    // handler posts a first tick.
    if (!cu::IsListed(this)) list->push_back(this);
    if (!cu::Handler()) cu::Handler() = std::make_unique<TASAPHandler>();
  } else if (FMode == cmApplicationIdle) {
    if (Application) Application->OnIdle = cu::TCadencerIdleHandler{this};
  }
}

void TGLCadencer::UnregisterFrom(TGLCadencerMode mode) {
  if (mode == cmASAP) {
    // The entry is blanked, not erased, because WndProc may be walking the list by index at this
    // moment.
    if (auto& list = cu::ASAPList())
      std::replace(list->begin(), list->end(), this, static_cast<TGLCadencer*>(nullptr));
  } else if (mode == cmApplicationIdle) {
    // Another cadencer (or anybody else) may have taken the idle event since.
    if (cu::OwnsIdleEvent(this)) Application->OnIdle = nullptr;
  }
}

void TGLCadencer::Progress() {
  // A call from inside the scene's progress.
  if (FProgressing < 0) return;
  if (FEnabled) {
    if (FSleepLength >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(FSleepLength));
    if (FMode == cmASAP) {
      if (Application) Application->ProcessMessages();
      // The pumped messages may have disabled or even destroyed this cadencer, so no member is
      // read before this check. It also makes a direct call do nothing for an enabled cmASAP
      // cadencer without a scene.
      if (!cu::IsListed(this)) return;
    }
  }
  // Nested calls from subscribers or events count upwards and are let through; the guard restores
  // the count even when an exception leaves.
  ++FProgressing;
  struct TProgressingGuard {
    int32_t& progressing;
    ~TProgressingGuard() { --progressing; }
  } guard{FProgressing};
  if (FEnabled) ProgressSteps();
}

void TGLCadencer::ProgressSteps() {
  double newTime = GetCurrenttime();
  double deltaTime = newTime - lastTime;
  if (deltaTime < FMinDeltaTime || deltaTime < FFixedDeltaTime) return;
  if (FMaxDeltaTime > 0 && deltaTime > FMaxDeltaTime) {
    // The excess is dropped from scene time.
    FOriginTime += (deltaTime - FMaxDeltaTime) / FTimeMultiplier;
    // With multiplier 2, a delta of 0.5 and a maximum of 0.1, the excess 0.4 is 0.2 raw seconds of
    // origin shift. Without the shift the excess would come back at the next call.
    deltaTime = FMaxDeltaTime;
    newTime = lastTime + deltaTime;
  }
  double totalDelta = deltaTime;
  const double firstTotalDelta = totalDelta;
  const double firstLastTime = lastTime;
  if (FFixedDeltaTime > 0) deltaTime = FFixedDeltaTime;
  // With a fixed step of 0.02 and a delta of 0.05, two steps run and lastTime advances by 0.04;
  // the remaining 0.01 is still in the next delta. Without a fixed step the loop runs once.
  while (totalDelta >= deltaTime) {
    lastTime += deltaTime;
    if (FScene && deltaTime != 0) {
      // Negative while the scene progresses: a Progress from in there is ignored.
      FProgressing = -FProgressing;
      struct TNegationGuard {
        int32_t& progressing;
        ~TNegationGuard() { progressing = -progressing; }
      } negation{FProgressing};
      cu::ProgressScene(FScene, deltaTime, lastTime);
    }
    if (FSubscribedCadenceableComponents) {
      const TProgressTimes times{deltaTime, lastTime};
      // A subscriber may change the list: it is read again after each one.
      for (size_t i = 0; FSubscribedCadenceableComponents && i < FSubscribedCadenceableComponents->size(); ++i)
        (*FSubscribedCadenceableComponents)[i]->DoProgress(times);
    }
    if (OnProgress) OnProgress(this, deltaTime, newTime);
    // A zero delta still reaches subscribers and OnProgress once, but would never bring totalDelta
    // below the step.
    if (deltaTime <= 0) break;
    totalDelta -= deltaTime;
  }
  if (OnTotalProgress) OnTotalProgress(this, firstTotalDelta, firstLastTime);
}

// ---- TASAPHandler ---------------------------------------------------------------

TASAPHandler::TASAPHandler() {
  FWindowHandle = AllocateHWnd([this](TMessage& Msg) { WndProc(Msg); });
  PostMessage(FWindowHandle, TickCadencerMessage(), 0, 0);
}

TASAPHandler::~TASAPHandler() {
  if (FTimer != 0) KillTimer(FWindowHandle, FTimer);
  DeallocateHWnd(FWindowHandle);
}

void TASAPHandler::WndProc(TMessage& Msg) {
  Msg.Result = 0;
  if (Msg.Msg == WM_TIMER) {
    // Windows timers repeat until killed; this one is to fire once, and its message then serves as
    // the tick that restarts the chain.
    KillTimer(FWindowHandle, FTimer);
    FTimer = 0;
  }
  // Ticks that come faster than the millisecond clock: after too many, one
  // short timer lets everything else in the queue run.
  if (Msg.Msg == WM_TIMER || GetMessageTime() != GetTickCount()) {
    FTooFastCounter = 0;
  } else if (++FTooFastCounter > cu::TooFastLimit) {
    if (FTimer == 0) FTimer = SetTimer(FWindowHandle, cu::FallbackTimerID, 1, nullptr);
    FTooFastCounter = 0;
  }
  // A tick dropped here does not end the chain: the pending timer or the outer loop brings the
  // next one.
  if (FTimer != 0 || cu::WndProcInLoop()) return;
  if (Msg.Msg != TickCadencerMessage() && Msg.Msg != WM_TIMER) return;

  cu::WndProcInLoop() = true;
  struct TLoopGuard {
    ~TLoopGuard() { cu::WndProcInLoop() = false; }
  } loopGuard;
  // Walking from last to first keeps the remaining indices valid when a progress appends
  // cadencers; those wait for the next tick.
  for (size_t i = cu::ASAPList() ? cu::ASAPList()->size() : 0; i-- > 0;) {
    auto& list = cu::ASAPList();
    if (!list || i >= list->size()) continue;
    TGLCadencer* cadencer = (*list)[i];
    if (!cadencer || cadencer->Mode() != cmASAP || !cadencer->Enabled() || cadencer->FProgressing != 0) continue;
    if (Application && Application->Terminated()) {
      // Disabling blanks the entry, so at shutdown the list empties and the handler releases
      // itself below.
      cadencer->SetEnabled(false);
      continue;
    }
    try {
      cadencer->Progress();
    } catch (...) {
      if (Application) Application->HandleException(cadencer, std::current_exception());
      // The cadencer may have gone while its exception was reported.
      if (cu::IsListed(cadencer)) cadencer->SetEnabled(false);
    }
  }

  auto& list = cu::ASAPList();
  if (list) list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
  if (list && !list->empty()) {
    PostMessage(FWindowHandle, TickCadencerMessage(), 0, 0);
    return;
  }
  // The last cadencer left: the list and this handler go (the window may be
  // released from inside its own procedure).
  list.reset();
  // Emptying the global pointer first lets a later registration create a new handler. This object
  // dies when self leaves scope, so no member may be used after this line.
  std::unique_ptr<TASAPHandler> self = std::move(cu::Handler());
}

TASAPHandler* ASAPHandler() { return cu::Handler().get(); }

UINT TickCadencerMessage() {
  static const UINT message = RegisterWindowMessage(QStringLiteral("TickGLCadencer"));
  return message;
}

// Hands back the former clock so that the caller can restore it; an empty one selects the steady
// clock. Existing cadencers keep origins read from the former clock until Reset.
TCadencerClock SetCadencerClock(TCadencerClock clock) {
  TCadencerClock former = std::move(cu::TestClock());
  cu::TestClock() = std::move(clock);
  return former;
}

void CadencerUnitInitialization() {
  static std::once_flag once;
  std::call_once(once, [] {
    TickCadencerMessage();
    RegisterSceneClass(TGLCadencer::StaticClass());
  });
}

// Cadencers that outlive this call can still unregister, as the list is tested for null wherever
// it is used.
void CadencerUnitFinalization() {
  cu::Handler().reset();
  cu::ASAPList().reset();
}
