#pragma once
// TGLCadencer: the clock of the scene graph. It measures elapsed time and
// advances a scene and the components subscribed to it by the elapsed step:
// when asked (cmManual), as fast as the message loop allows (cmASAP: a hidden
// window posts itself the tick message, so input, painting and timers run
// between ticks) or whenever the application is idle (cmApplicationIdle).
//
// Scene time = (raw time - OriginTime) x TimeMultiplier. Disabling and
// re-enabling, or pausing through a zero multiplier, moves OriginTime so that
// scene time continues where it stopped.
//
// Ownership: the cadencer holds weak links (free notification) to its scene
// and to its subscribers. A cadencer freed or left without a scene is taken
// out of the ASAP list at once and never ticked again.
//
// Threads: user-interface thread only. The ASAP list, its handler and the
// re-entrancy flag are process-wide.

#include "engine3d/base_classes.h"
#include "engine3d/runtime_classes.h"
#include "platform/ui/component.h"
#include "platform/ui/messages.h"
#include "scene3d/base_scene_object.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TGLStage;
class TGLCadencer;

enum TGLCadencerMode : uint8_t { cmManual, cmASAP, cmApplicationIdle };
enum TGLCadencerTimeReference : uint8_t { cmRTC, cmPerformanceCounter, cmExternal };

using TGLCadencerClass = TClassOf<TGLCadencer, TComponent*>;

class TGLCadencer : public TComponent {
public:
  // Enabled, cmASAP, cmPerformanceCounter, TimeMultiplier 1, SleepLength -1;
  // scene time 0 now.
  explicit TGLCadencer(TComponent* AOwner);
  // Leaves its mode's registration. Freeing a cadencer while its Progress runs
  // fails (Free raises EAssertionFailed "Assertion failure" and the cadencer
  // stays).
  ~TGLCadencer() override;

  static const TGLCadencerClass& StaticClass();
  virtual const TGLCadencerClass& ClassType() const { return StaticClass(); }

  // Adds the component once; it is progressed after the scene, in subscription
  // order, until it unsubscribes or is freed.
  void Subscribe(TGLCadenceAbleComponent* aComponent);
  void UnSubscribe(TGLCadenceAbleComponent* aComponent);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The end of reading from a stream: the registration its mode asks for.
  void Loaded();

  // One time step; see the class comment and the source for the rules of
  // MinDeltaTime, MaxDeltaTime and FixedDeltaTime.
  void Progress();
  // Reads the clock: scene time now (also kept as CurrentTime).
  double GetCurrenttime();
  // The time reference's reading in seconds.
  double RawTime();
  // Scene time 0 now.
  void Reset();
  bool IsBusy() const { return FProgressing != 0; }

  TGLStage* Scene() const { return FScene; }
  void SetScene(TGLStage* Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TGLCadencerTimeReference TimeReference() const { return FTimeReference; }
  void SetTimeReference(TGLCadencerTimeReference Value) { FTimeReference = Value; }
  double TimeMultiplier() const { return FTimeMultiplier; }
  // Scene time continues without a jump; 0 pauses (and disables), a later
  // non-zero value resumes at the paused time.
  void SetTimeMultiplier(double Value);
  double MaxDeltaTime() const { return FMaxDeltaTime; }
  void SetMaxDeltaTime(double Value) { FMaxDeltaTime = Value; }
  double MinDeltaTime() const { return FMinDeltaTime; }
  void SetMinDeltaTime(double Value) { FMinDeltaTime = Value; }
  double FixedDeltaTime() const { return FFixedDeltaTime; }
  void SetFixedDeltaTime(double Value) { FFixedDeltaTime = Value; }
  TGLCadencerMode Mode() const { return FMode; }
  void SetMode(TGLCadencerMode Value);
  int32_t SleepLength() const { return FSleepLength; }
  void SetSleepLength(int32_t Value) { FSleepLength = Value; }

  double OriginTime() const { return FOriginTime; }
  void SetOriginTime(double Value) { FOriginTime = Value; }
  // The scene time of the last reading.
  double CurrentTime() const { return FCurrentTime; }
  // Moves the clock so that scene time reads Value now; the step pending since
  // the last progress is kept.
  void SetCurrentTime(double Value);

  // The published properties a component stream writes: those away from their
  // defaults (TimeMultiplier only when not 1).
  QStringList StoredProperties() const;

  // (Sender, deltaTime, newTime) after each step.
  TGLProgressEvent OnProgress;
  // (Sender, the whole time handed out, the scene time before it) after all
  // steps of one Progress.
  TGLProgressEvent OnTotalProgress;

protected:
  void BeforeDestruction() override;

private:
  friend class TASAPHandler;
  void UpdateRegistration();
  void UnregisterFrom(TGLCadencerMode mode);
  void ProgressSteps();

  std::unique_ptr<std::vector<TGLCadenceAbleComponent*>> FSubscribedCadenceableComponents;
  TGLStage* FScene = nullptr;
  double FTimeMultiplier = 1.0;
  double lastTime = 0;
  double downTime = 0;
  double lastMultiplier = 0;
  bool FEnabled = false;
  int32_t FSleepLength = 0;
  TGLCadencerMode FMode = cmManual;
  TGLCadencerTimeReference FTimeReference = cmRTC;
  double FCurrentTime = 0;
  double FOriginTime = 0;
  double FMaxDeltaTime = 0;
  double FMinDeltaTime = 0;
  double FFixedDeltaTime = 0;
  int32_t FProgressing = 0;
};

// The hidden window that drives the cmASAP cadencers. It exists while at least
// one cadencer is listed; each tick message it gets progresses every listed
// cadencer and posts the next one. When ticks come faster than the millisecond
// clock for more than 5000 of them, it waits for a short timer instead.
class TASAPHandler : public TObject {
public:
  TASAPHandler();
  ~TASAPHandler() override;
  TASAPHandler(const TASAPHandler&) = delete;
  TASAPHandler& operator=(const TASAPHandler&) = delete;

  HWND WindowHandle() const { return FWindowHandle; }

private:
  void WndProc(TMessage& Msg);

  int32_t FTooFastCounter = 0;
  UINT_PTR FTimer = 0;
  HWND FWindowHandle = nullptr;
};

// The handler while one exists, else nullptr.
TASAPHandler* ASAPHandler();
// The number of the registered message "TickGLCadencer".
UINT TickCadencerMessage();

// The clock behind cmPerformanceCounter, in seconds from an arbitrary start.
// Tests put a clock of their own in; an empty one restores the monotonic clock.
// Returns the clock it replaced.
using TCadencerClock = std::function<double()>;
TCadencerClock SetCadencerClock(TCadencerClock clock);

// The module's start-up: registers TGLCadencer by name. Later calls do nothing.
void CadencerUnitInitialization();
// The module's shut-down: frees the ASAP handler and the list (the cadencers
// still listed stop being ticked).
void CadencerUnitFinalization();
