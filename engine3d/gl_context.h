#pragma once
// The engine's model of an OpenGL rendering context, and the thread variables
// through which the rest of the engine finds the calling thread's context and
// GL function table.
//
// TGLContext is abstract: a platform class (TGLWin32Context, on EGL) makes,
// activates, shares and destroys the real context. Activation nests per
// thread: a thread holds the context's lock from its first Activate to its
// last Deactivate, so a second thread's Activate waits until the first has
// released it. While a context is active on a thread, that thread's GL table
// is the context's GL; otherwise it is the placeholder, whose every entry
// raises EOpenGLError naming the call.
//
// Contexts that share lists list each other (SharedContexts, transitively);
// the GL names that TGLContextHandle keeps per context are shared along it.
//
// A failed platform activation is swallowed and remembered by that context
// alone (ActivationFailed): its own deactivation then skips the platform call,
// and handle names are not deleted through it. Another thread's contexts are
// not affected by it.
//
// Destruction: a platform class's destructor calls DestroyOnFree first (the
// base destructor can no longer reach the platform slots).
//
// Threads: Activate/Deactivate act on the calling thread; the property setters
// and creation are for the thread that owns the context.

#include "engine3d/runtime_classes.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/gl_functions.h"
#include "platform/gl/gl_output_device.h"
#include "platform/ui/enum_set.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

// A refused context operation: "Context not created", "Cannot alter an active context", ...
class EGLContext : public std::runtime_error {
public:
  explicit EGLContext(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The silent abort: raised to leave an operation whose failure was already
// reported (logged); callers that expect it swallow it.
class EAbort : public std::runtime_error {
public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

// The platform could not make an off-screen (pbuffer) context.
class EPBuffer : public std::runtime_error {
public:
  explicit EPBuffer(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum TGLAntiAliasing : uint8_t {
  aaDefault, aaNone, aa2x, aa2xHQ, aa4x, aa4xHQ, aa6x, aa8x, aa16x, csa8x, csa8xHQ, csa16x, csa16xHQ
};
enum TGLRCOption : uint8_t { rcoDoubleBuffered, rcoStereo, rcoDebug, rcoOGL_ES };
using TGLRCOptions = TEnumSet<TGLRCOption>;
enum TGLContextAcceleration : uint8_t { chaUnknown, chaHardware, chaSoftware };
enum TGLContextLayer : uint8_t { clUnderlay2, clUnderlay1, clMainPlane, clOverlay1, clOverlay2 };

// What a context renders for: a window or bitmap output (null: none, a
// surfaceless context).
using TGLOutputDevice = IGLOutputDevice*;

class TGLContext;
class TGLContextManager;
using TGLContextClass = TClassOf<TGLContext>;

// ---- Thread variables ----
// The calling thread's active context, or null.
TGLContext* ThreadCurrentContext();
// The same; EAbort when there is none.
TGLContext* RequireCurrentContext();
// The calling thread's GL table: the active context's, else the placeholder.
TGLExtensionsAndEntryPoints& ThreadGLFunctions();
// Makes table the calling thread's without changing its current context; null
// restores the placeholder.
void MakeThreadGLTable(TGLExtensionsAndEntryPoints* table);
// True only on the thread that ran the engine's start-up (the service thread
// clears it for itself).
bool ThreadIsMainThread();
void SetThreadIsMainThread(bool value);

// ---- Context classes ----
// Appends a context class; the manager's CreateContext without a class uses
// the last one.
void RegisterContextClass(const TGLContextClass& contextClass);
// The last registered class, or null.
const TGLContextClass* LastContextClass();
// Forgets every registered class (the engine's shut-down).
void FreeContextClasses();
// The manager's service context, or null.
TGLContext* GetServiceContext();

// ---- Multitexture coordinator ----
class TAbstractMultitextureCoordinator;
using TMultitextureCoordinatorClass = TClassOf<TAbstractMultitextureCoordinator, TGLContext*>;

class TAbstractMultitextureCoordinator : public TObject {
public:
  explicit TAbstractMultitextureCoordinator(TGLContext* AOwner) : FOwner(AOwner) {}
  static const TMultitextureCoordinatorClass& StaticClass();
  virtual const TMultitextureCoordinatorClass& ClassType() const { return StaticClass(); }
  TGLContext* Owner() const { return FOwner; }

protected:
  TGLContext* FOwner;
};

// The class TGLContext::MultitextureCoordinator instantiates; null until the
// engine's start-up installs one.
void SetMultitextureCoordinatorClass(const TMultitextureCoordinatorClass* coordinatorClass);
const TMultitextureCoordinatorClass* MultitextureCoordinatorClass();

class TGLContext : public TObject {
public:
  TGLContext();
  ~TGLContext() override;
  TGLContext(const TGLContext&) = delete;
  TGLContext& operator=(const TGLContext&) = delete;

  static const TGLContextClass& StaticClass();
  virtual const TGLContextClass& ClassType() const { return StaticClass(); }

  // ---- Pixel-format properties: EGLContext "Cannot alter an active context" while Active ----
  int32_t ColorBits() const { return FColorBits; }
  void SetColorBits(int32_t value);
  int32_t AlphaBits() const { return FAlphaBits; }
  void SetAlphaBits(int32_t value);
  // The surface has an alpha channel that AlphaBits did not ask for (a
  // window's context may take one because the driver reads such surfaces
  // back faster). Its values are whatever the frame wrote, and blending with
  // the destination's alpha sees them, as does a texture copied from the
  // frame; pictures read from it for callers come out opaque, as from a
  // surface without alpha.
  bool DefaultAlphaHidden() const { return FDefaultAlphaHidden; }
  int32_t DepthBits() const { return FDepthBits; }
  void SetDepthBits(int32_t value);
  int32_t StencilBits() const { return FStencilBits; }
  void SetStencilBits(int32_t value);
  int32_t AccumBits() const { return FAccumBits; }
  void SetAccumBits(int32_t value);
  int32_t AuxBuffers() const { return FAuxBuffers; }
  void SetAuxBuffers(int32_t value);
  TGLAntiAliasing AntiAliasing() const { return FAntiAliasing; }
  void SetAntiAliasing(TGLAntiAliasing value);
  TGLContextLayer Layer() const { return FLayer; }
  void SetLayer(TGLContextLayer value);
  TGLRCOptions Options() const { return FOptions; }
  void SetOptions(TGLRCOptions value);
  TGLContextAcceleration Acceleration() const { return FAcceleration; }
  void SetAcceleration(TGLContextAcceleration value);

  TNotifyEvent OnDestroyContext;
  TGLContextManager* Manager() const { return FManager; }
  void SetManager(TGLContextManager* manager) { FManager = manager; }

  // ---- Life ----
  // EGLContext "Context already created" when valid.
  void CreateContext(TGLOutputDevice outputDevice);
  void CreateMemoryContext(TGLOutputDevice outputDevice, int width, int height, int bufferCount = 1);
  // Shares lists with other when the platform can; both then list each other.
  void ShareLists(TGLContext* other);
  void PropagateSharedContexts();
  void DestroyContext();
  void Activate();
  // Activate, unless another thread holds the context: then false, and
  // nothing changed.
  bool TryActivate();
  void Deactivate();
  bool Active() const { return FActivationCount > 0; }
  // Activates or deactivates until Active is value: false unwinds every nesting.
  void SetActive(bool value);
  int32_t ActivationCount() const { return FActivationCount; }
  // The last platform activation of this context raised.
  bool ActivationFailed() const { return FActivationFailed; }

  void DestroyAllHandles();
  TGLContext* FindCompatibleContext();
  void PrepareHandlesData();
  bool IsPraparationNeed() const { return FIsPraparationNeed; }
  void SetPraparationNeed() { FIsPraparationNeed = true; }
  void MakeGLTableCurrent();

  TGLExtensionsAndEntryPoints& GL() { return *FGL; }
  TGLStateCache& GLStates() { return *FGLStates; }
  TGLTransformation& PipelineTransformation() { return *FTransformation; }
  // Created on first read from the installed coordinator class; null without one.
  TAbstractMultitextureCoordinator* MultitextureCoordinator();

  // The contexts sharing lists with this one, this one first. Read and changed
  // under SharedContextsLock, one lock for every context's list (sharing joins
  // two lists at a time, and one lock cannot be taken in two orders).
  static std::recursive_mutex& SharedContextsLock();
  const std::vector<TGLContext*>& SharedContexts() const { return FSharedContexts; }
  std::vector<TGLContext*> SharedContextsSnapshot() const;
  int32_t OwnedHandlesCount() const { return FOwnedHandlesCount; }
  void ChangeOwnedHandlesCount(int32_t delta) { FOwnedHandlesCount += delta; }

  // ---- Platform ----
  virtual bool IsValid() const = 0;
  virtual void SwapBuffers() = 0;
  virtual TGLOutputDevice RenderOutputDevice() const = 0;

protected:
  virtual void DoCreateContext(TGLOutputDevice outputDevice) = 0;
  virtual void DoCreateMemoryContext(TGLOutputDevice outputDevice, int width, int height, int bufferCount) = 0;
  virtual bool DoShareLists(TGLContext* other) = 0;
  virtual void DoDestroyContext() = 0;
  virtual void DoActivate() = 0;
  virtual void DoDeactivate() = 0;
  // Set by the platform context when it creates the surface.
  bool FDefaultAlphaHidden = false;

  // For the platform class's destructor: destroys the platform context while
  // the slots still reach it. Failures are swallowed.
  void DestroyOnFree() noexcept;

private:
  void CheckNotActive() const;
  // Activate's work once the calling thread holds FLock (released when it raises).
  void ActivateLocked();

  int32_t FColorBits = 32;
  int32_t FAlphaBits = 0;
  int32_t FDepthBits = 0;
  int32_t FStencilBits = 0;
  int32_t FAccumBits = 0;
  int32_t FAuxBuffers = 0;
  TGLAntiAliasing FAntiAliasing = aaDefault;
  TGLRCOptions FOptions;
  TGLContextManager* FManager = nullptr;
  std::atomic<int32_t> FActivationCount = 0;
  std::atomic<int32_t> FOwnedHandlesCount = 0;
  bool FIsPraparationNeed = true;
  std::unique_ptr<TGLExtensionsAndEntryPoints> FGL;
  std::unique_ptr<TAbstractMultitextureCoordinator> FXGL;
  std::unique_ptr<TGLStateCache> FGLStates;
  std::unique_ptr<TGLTransformation> FTransformation;
  TGLContextAcceleration FAcceleration = chaUnknown;
  TGLContextLayer FLayer = clMainPlane;
  std::vector<TGLContext*> FSharedContexts;
  std::recursive_mutex FLock;
  std::atomic<bool> FActivationFailed = false;
};

// Activates a context for the scope and deactivates it on every exit.
class TGLContextActivation {
public:
  explicit TGLContextActivation(TGLContext& context) : FContext(context) { FContext.Activate(); }
  // A deactivation that fails is logged (a destructor cannot raise).
  ~TGLContextActivation();
  TGLContextActivation(const TGLContextActivation&) = delete;
  TGLContextActivation& operator=(const TGLContextActivation&) = delete;

private:
  TGLContext& FContext;
};
