/*
 * Walks a fixed table of units forwards to start the engine and backwards to stop it. One mutex
 * guards both passes, the started flag and the trace of steps. The flag changes only after a whole
 * pass, so a repeated start or stop returns at once, while a stop followed by a start runs every
 * step again. Starting the service context is a separate call that uses neither the lock nor the
 * flag.
 */
#include "engine3d/engine_units.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/class_registry.h"
#include "engine3d/coordinates.h"
#include "engine3d/cross_platform.h"
#include "engine3d/fpu_control.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/material_library.h"
#include "engine3d/number_lists.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/stage_log.h"
#include "engine3d/texture_images.h"
#include "engine3d/vector_geometry_feature.h"
#include "engine3d/vector_lists.h"

#include <mutex>

namespace {

std::mutex& EngineStartupLock() {
  static std::mutex lock;
  return lock;
}

bool engineStarted = false;

// Touch it only with the start-up lock held. It is never cleared: a start and a stop add 17 lines
// each.
QStringList& Trace() {
  static QStringList trace;
  return trace;
}

void Nothing() {}

void RegisterStreamedLists() {
  for (const TClassInfo* list : {&TAffineVectorList::StaticClass(), &TVectorList::StaticClass(),
                                 &TTexPointList::StaticClass(), &TSingleList::StaticClass(),
                                 &TDoubleList::StaticClass(), &T4ByteList::StaticClass(),
                                 &TLongWordList::StaticClass()})
    RegisterClass(*list);
}

// The step number serves the trace alone; the position in the table decides the order.
struct TEngineUnit {
  int step;
  const char* name;
  void (*initialization)();
  void (*finalization)();
};

// The units in start-up order.
const TEngineUnit kUnits[] = {
    {1, "declarations", SetEngineFloatingPointControl, Nothing},
    {2, "declarations", SetEngineFloatingPointControl, Nothing},
    {3, "vector geometry", InitializeVectorGeometry, Nothing},
    {4, "cross-platform", StartElapsedMilliseconds, Nothing},
    {5, "log", Nothing, FreeEngineLog},
    {6, "GL entry points", SetEngineFloatingPointControl, Nothing},
    {7, "persistence", [] { RegisterClass(TPersistentObjectList::StaticClass()); }, Nothing},
    {8, "colours", Nothing, Nothing},
    // Its finalisation joins the service thread while the log it reports to
    // still exists.
    {9, "contexts", GLContextUnitInitialization, GLContextUnitFinalization},
    {10, "XCollection", Nothing, Nothing},
    {11, "vector lists", RegisterStreamedLists, Nothing},
    {12, "images", Nothing, Nothing},
    {13, "coordinates", RegisterCoordinatesClasses, Nothing},
    {14, "multitexture", MultitextureUnitInitialization, Nothing},
    {15, "textures", TextureUnitInitialization, TextureUnitFinalization},
    {16, "materials", MaterialUnitInitialization, Nothing},
    {17, "platform context", GLWin32ContextUnitInitialization, GLWin32ContextUnitFinalization},
};

}  // namespace

void EngineStartup() {
  // The mutex is not recursive, so a unit's initialisation must not call EngineStarted or
  // EngineStartupTrace on this thread.
  std::lock_guard guard(EngineStartupLock());
  if (engineStarted) return;
  for (const TEngineUnit& unit : kUnits) {
    unit.initialization();
    // Added once the initialisation has returned, so if one throws, the last line names the unit
    // before it.
    Trace() << QString::number(unit.step) + u' ' + QLatin1String(unit.name);
  }
  engineStarted = true;
}

void EngineStartServiceContext() {
  if (TGLContextManager* manager = GLContextManager()) manager->StartServiceContext();
}

void EngineShutdown() {
  std::lock_guard guard(EngineStartupLock());
  if (!engineStarted) return;
  for (auto unit = std::rbegin(kUnits); unit != std::rend(kUnits); ++unit) {
    unit->finalization();
    Trace() << u'~' + QString::number(unit->step) + u' ' + QLatin1String(unit->name);
  }
  engineStarted = false;
}

bool EngineStarted() {
  std::lock_guard guard(EngineStartupLock());
  return engineStarted;
}

QStringList EngineStartupTrace() {
  // The lock covers the copying of the list, so the caller's copy is unaffected by later steps.
  std::lock_guard guard(EngineStartupLock());
  return Trace();
}
