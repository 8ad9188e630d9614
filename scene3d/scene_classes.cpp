/*
 * Keeps one program-wide table of scene classes, so that a class can be found from its name. The
 * public functions that touch the table hold its lock for their whole run, which makes check and
 * insert a single step. SceneUnitInitialization fills it with the basic scene classes and then
 * declares their published properties; other units add their own through RegisterSceneClass.
 */
#include "scene3d/scene_classes.h"

#include "engine3d/component_streams.h"
#include "engine3d/published_properties.h"
#include "platform/rtl/sys_utils.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/scene_stream.h"
#include "scene3d/stage.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace scene_classes_unit {

// The pointers are not owned: a registered class record must outlive its entry.
struct TSceneClassTable {
  std::mutex lock;
  std::vector<const TClassInfo*> classes;
};

// Created on first use, so registration works however early it is called.
TSceneClassTable& Table() {
  static TSceneClassTable table;
  return table;
}

// The caller must hold the table's lock. Registration and lookup share this name test, so two
// names that SameText takes as equal cannot both be registered.
const TClassInfo* FindIn(const std::vector<const TClassInfo*>& classes, const QString& name) {
  for (const TClassInfo* c : classes)
    if (SameText(c->ClassName(), name)) return c;
  return nullptr;
}

}  // namespace scene_classes_unit

void RegisterSceneClass(const TClassInfo& AClass) {
  scene_classes_unit::TSceneClassTable& table = scene_classes_unit::Table();
  std::lock_guard guard(table.lock);
  const TClassInfo* known = scene_classes_unit::FindIn(table.classes, AClass.ClassName());
  // Registering the same record again is harmless; a different record under a known name throws
  // and leaves the table unchanged.
  if (known == &AClass) return;
  if (known != nullptr) throw EFilerError(("A class named " + AClass.ClassName() + " already exists").toStdString());
  table.classes.push_back(&AClass);
}

const TClassInfo* FindSceneClass(const QString& AClassName) {
  scene_classes_unit::TSceneClassTable& table = scene_classes_unit::Table();
  std::lock_guard guard(table.lock);
  return scene_classes_unit::FindIn(table.classes, AClassName);
}

void UnregisterSceneClass(const TClassInfo& AClass) {
  scene_classes_unit::TSceneClassTable& table = scene_classes_unit::Table();
  std::lock_guard guard(table.lock);
  // Matches by address, not by name; a record that is not in the table changes nothing.
  table.classes.erase(std::remove(table.classes.begin(), table.classes.end(), &AClass), table.classes.end());
}

int SceneClassCount() {
  scene_classes_unit::TSceneClassTable& table = scene_classes_unit::Table();
  std::lock_guard guard(table.lock);
  return static_cast<int>(table.classes.size());
}

void SceneUnitInitialization() {
  static std::once_flag once;
  // If the body throws, the flag stays unset and the next call runs it again; classes already
  // registered then pass as known.
  std::call_once(once, [] {
    for (const TClassInfo* sceneClass :
         {static_cast<const TClassInfo*>(&TGLLightSource::StaticClass()),
          static_cast<const TClassInfo*>(&TGLCamera::StaticClass()),
          static_cast<const TClassInfo*>(&TGLProxyObject::StaticClass()),
          static_cast<const TClassInfo*>(&TGLStage::StaticClass()),
          static_cast<const TClassInfo*>(&TGLDirectOpenGL::StaticClass()),
          static_cast<const TClassInfo*>(&TGLRenderPoint::StaticClass())})
      RegisterSceneClass(*sceneClass);
    DeclareEnginePublishedProperties();
    DeclareScenePublishedProperties();
  });
}
