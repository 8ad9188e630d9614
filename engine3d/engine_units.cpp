#include "engine3d/engine_units.h"

#include "engine3d/class_registry.h"
#include "engine3d/coordinates.h"
#include "engine3d/cross_platform.h"
#include "engine3d/number_lists.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/stage_log.h"
#include "engine3d/vector_geometry_feature.h"
#include "engine3d/vector_lists.h"

#include <mutex>

namespace {

std::mutex& EngineStartupLock() {
  static std::mutex lock;
  return lock;
}

bool engineStarted = false;

}  // namespace

void EngineStartup() {
  std::lock_guard guard(EngineStartupLock());
  if (engineStarted) return;
  InitializeVectorGeometry();
  StartElapsedMilliseconds();
  RegisterClass(TPersistentObjectList::StaticClass());
  // The lists that object-list archives name; TIntegerList and TByteList are
  // never stored by name.
  for (const TClassInfo* list : {&TAffineVectorList::StaticClass(), &TVectorList::StaticClass(),
                                 &TTexPointList::StaticClass(), &TSingleList::StaticClass(),
                                 &TDoubleList::StaticClass(), &T4ByteList::StaticClass(),
                                 &TLongWordList::StaticClass()})
    RegisterClass(*list);
  RegisterCoordinatesClasses();
  GLContextUnitInitialization();
  GLWin32ContextUnitInitialization();
  engineStarted = true;
}

void EngineStartServiceContext() {
  if (TGLContextManager* manager = GLContextManager()) manager->StartServiceContext();
}

void EngineShutdown() {
  std::lock_guard guard(EngineStartupLock());
  if (!engineStarted) return;
  // Joins the service thread (which destroys the service context) while the
  // log it reports to still exists.
  GLContextUnitFinalization();
  FreeEngineLog();
  engineStarted = false;
}

bool EngineStarted() {
  std::lock_guard guard(EngineStartupLock());
  return engineStarted;
}
