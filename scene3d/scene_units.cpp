/*
 * Drives one static table of modules, each row holding its start-up, its shut-down, the classes to
 * register and a running counter. The public functions take the lock in the shared state, walk the
 * table or look up one row by name, and leave the work to Start and Stop. Start-up functions write
 * the frequencies and the NT flag into that same state, where the getters read them. The helpers
 * do not lock, so a new entry point must take the lock itself.
 */
#include "scene3d/scene_units.h"

#include "engine3d/cross_platform.h"
#include "engine3d/fpu_control.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/bitmap_font.h"
#include "scene3d/cadencer.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/extrusion.h"
#include "scene3d/flat_text.h"
#include "scene3d/font_manager.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/geometry_solids.h"
#include "scene3d/graph.h"
#include "scene3d/gui/gui_controls.h"
#include "scene3d/hud_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/lines.h"
#include "scene3d/memory_viewer.h"
#include "scene3d/mesh.h"
#include "scene3d/mirror.h"
#include "scene3d/movement_behaviours.h"
#include "scene3d/multi_polygon.h"
#include "scene3d/objects.h"
#include "scene3d/particles.h"
#include "scene3d/scene_classes.h"
#include "scene3d/space_text.h"
#include "scene3d/stage.h"
#include "scene3d/stage_viewer.h"
#include "scene3d/windows_bitmap_font.h"

#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace scene_units_unit {

struct TSceneGraphState {
  // Recursive because start-up functions and the frequency reader run while it is held: one that
  // calls a public function here on the same thread re-enters instead of deadlocking.
  std::recursive_mutex lock;
  // Start and Stop append and nothing clears it, so a restarted module shows up again: "6
  // cadencer", "~6 cadencer", "6 cadencer".
  QStringList trace;
  int64_t sceneFrequency = 0;
  int64_t cadencerFrequency = 0;
  bool ntFamily = false;
  TCounterFrequencyReader frequencyReader;
};

TSceneGraphState& State() {
  static TSceneGraphState state;
  return state;
}

// The clock's frequency, 0 when it is reported unavailable.
int64_t ReadFrequency() {
  TSceneGraphState& state = State();
  int64_t frequency = 0;
  const bool available = state.frequencyReader ? state.frequencyReader(frequency) : ReadPerformanceFrequency(frequency);
  // A reader that returns true with -5 and one that returns false with 1000 both end as 0, so
  // callers have a single value to test before dividing.
  return available && frequency > 0 ? frequency : 0;
}

void Nothing() {}

void StartScene() {
  SceneUnitInitialization();
  // Read once per start of the module: a reader installed later changes this value only after the
  // module is stopped and started again.
  State().sceneFrequency = ReadFrequency();
}

// Asks the clock itself instead of copying sceneFrequency, so the module also works when started
// alone. The two values can differ if the reader was replaced in between.
void StartCadencer() {
  CadencerUnitInitialization();
  TickCadencerMessage();
  State().cadencerFrequency = ReadFrequency();
}

void StartSpaceText() {
  SpaceTextUnitStartup();
  FontManagerMessage();
}

void StartWindowsFont() { State().ntFamily = true; }

struct TSceneModule {
  int step;
  const char* name;
  // Start and Stop call these pointers without a null test, so a module with nothing to undo names
  // Nothing, and one without classes names NoClasses.
  void (*startup)();
  void (*shutdown)();
  // What the module registers by name, read when the module starts.
  std::vector<const TClassInfo*> (*classes)();
  // 0 or 1, not a nesting depth: two start-ups are undone by one shut-down.
  int counter = 0;
};

// The cast brings differing class-info types to their common base, so that one list can hold them
// all.
template <class... TClass>
std::vector<const TClassInfo*> ClassList() {
  return {static_cast<const TClassInfo*>(&TClass::StaticClass())...};
}

std::vector<const TClassInfo*> NoClasses() { return {}; }

// The modules in start-up order.
std::span<TSceneModule> Modules() {
  // Static because the running counters live in these rows. The order of the rows decides the
  // start-up order; the step number only goes into the trace.
  static TSceneModule modules[] = {
      {1, "scene", StartScene, Nothing,
       ClassList<TGLLightSource, TGLCamera, TGLProxyObject, TGLStage, TGLDirectOpenGL, TGLRenderPoint,
                 TGLMemoryViewer>},
      {2, "basic objects", ObjectsUnitInitialization, Nothing,
       ClassList<TGLSphere, TGLCube, TGLPlane, TGLSprite, TGLPoints, TGLDummyCube, TGLLines, TGLSuperellipsoid>},
      {3, "viewer", ViewerUnitInitialization, Nothing, ClassList<TGLStageViewer>},
      {4, "OpenGL binding", SetEngineFloatingPointControl, Nothing, NoClasses},
      {5, "mesh", MeshUnitInitialization, Nothing, ClassList<TGLMesh>},
      {6, "cadencer", StartCadencer, CadencerUnitFinalization, ClassList<TGLCadencer>},
      {7, "geometric objects", GeometrySolidsUnitInitialization, Nothing,
       ClassList<TGLCylinder, TGLCone, TGLTorus, TGLDisk, TGLArrowLine, TGLAnnulus, TGLFrustrum, TGLPolygon,
                 TGLCapsule, TGLArrowArc>},
      {8, "multi-polygon", MultiPolygonUnitInitialization, Nothing, ClassList<TGLMultiPolygon>},
      {9, "extrusion", ExtrusionUnitInitialization, Nothing, ClassList<TGLRevolutionSolid, TGLExtrusionSolid, TGLPipe>},
      {10, "graph", GraphUnitInitialization, Nothing, ClassList<TGLHeightField, TGLXYZGrid>},
      {11, "mirror", MirrorUnitInitialization, Nothing, ClassList<TGLMirror>},
      {12, "3D text", StartSpaceText, Nothing, ClassList<TGLSpaceText>},
      {13, "bitmap font", BitmapFontUnitInitialization, Nothing, ClassList<TGLBitmapFont, TGLFlatText>},
      {14, "Windows font", StartWindowsFont, Nothing, ClassList<TGLWindowsBitmapFont>},
      {15, "behaviours", MovementBehavioursUnitInitialization, MovementBehavioursUnitFinalization, NoClasses},
      {16, "particles", ParticlesUnitInitialization, Nothing, ClassList<TGLParticles>},
      {17, "HUD objects", HUDObjectsUnitInitialization, Nothing,
       ClassList<TGLHUDText, TGLHUDSprite, TGLResolutionIndependantHUDText, TGLAbsoluteHUDText>},
      {18, "in-scene GUI", GuiConcreteControlsUnitInitialization, Nothing,
       ClassList<TGLBaseControl, TGLPopupMenu, TGLForm, TGLPanel, TGLButton, TGLCheckBox, TGLEdit, TGLLabel,
                 TGLAdvancedLabel, TGLScrollbar, TGLStringGrid, TGLCustomControl>},
  };
  return modules;
}

QString StepText(const TSceneModule& module) {
  return QString::number(module.step) + u' ' + QString::fromUtf8(module.name);
}

void Start(TSceneModule& module) {
  if (module.counter != 0) return;
  module.startup();
  for (const TClassInfo* sceneClass : module.classes()) RegisterSceneClass(*sceneClass);
  // Set after the start-up and the registrations: if one of them throws, the module still counts
  // as stopped, leaves no trace entry, and the next start runs it from the beginning.
  module.counter = 1;
  State().trace << StepText(module);
}

// Runs the module's own shut-down only; the classes Start registered are not taken out here.
void Stop(TSceneModule& module) {
  if (module.counter == 0) return;
  module.shutdown();
  module.counter = 0;
  State().trace << u'~' + StepText(module);
}

TSceneModule* FindModule(const QString& name) {
  // The comparison is exact, case included: "cadencer" is found, "Cadencer" is not.
  for (TSceneModule& module : Modules())
    if (name == QString::fromUtf8(module.name)) return &module;
  return nullptr;
}

}  // namespace scene_units_unit

void SceneGraphStartup() {
  namespace su = scene_units_unit;
  std::lock_guard guard(su::State().lock);
  for (su::TSceneModule& module : su::Modules()) su::Start(module);
}

void SceneGraphShutdown() {
  namespace su = scene_units_unit;
  std::lock_guard guard(su::State().lock);
  const std::span<su::TSceneModule> modules = su::Modules();
  for (auto module = modules.rbegin(); module != modules.rend(); ++module) su::Stop(*module);
}

bool SceneGraphStarted() {
  namespace su = scene_units_unit;
  std::lock_guard guard(su::State().lock);
  for (const su::TSceneModule& module : su::Modules())
    if (module.counter == 0) return false;
  return true;
}

QStringList SceneGraphStartupTrace() {
  namespace su = scene_units_unit;
  std::lock_guard guard(su::State().lock);
  return su::State().trace;
}

// Starts this module alone, not the ones before it in the table. True means that the name is
// known, also when the module was already running.
bool SceneModuleStartup(const QString& module) {
  namespace su = scene_units_unit;
  std::lock_guard guard(su::State().lock);
  su::TSceneModule* found = su::FindModule(module);
  if (found != nullptr) su::Start(*found);
  return found != nullptr;
}

// Later modules keep running. SceneGraphStarted is then false, and a following SceneGraphStartup
// runs just the stopped module again.
bool SceneModuleShutdown(const QString& module) {
  namespace su = scene_units_unit;
  std::lock_guard guard(su::State().lock);
  su::TSceneModule* found = su::FindModule(module);
  if (found != nullptr) su::Stop(*found);
  return found != nullptr;
}

// A shut-down does not reset the value; it stays until the scene module's next start reads the
// clock again.
int64_t SceneCounterFrequency() {
  namespace su = scene_units_unit;
  std::lock_guard guard(su::State().lock);
  return su::State().sceneFrequency;
}

int64_t CadencerCounterFrequency() {
  namespace su = scene_units_unit;
  std::lock_guard guard(su::State().lock);
  return su::State().cadencerFrequency;
}

bool NTFamilySystem() {
  namespace su = scene_units_unit;
  std::lock_guard guard(su::State().lock);
  return su::State().ntFamily;
}

TCounterFrequencyReader SetCounterFrequencyReader(TCounterFrequencyReader reader) {
  namespace su = scene_units_unit;
  std::lock_guard guard(su::State().lock);
  // The old reader is handed back in the same locked step, so a caller can restore it afterwards.
  return std::exchange(su::State().frequencyReader, std::move(reader));
}
