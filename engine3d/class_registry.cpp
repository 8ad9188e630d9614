/*
 * Keeps one process-wide list of class descriptors, searched in order by name under a single
 * mutex. Registration refuses a second descriptor of the same name, so a lookup has at most one
 * match.
 */
#include "engine3d/class_registry.h"

#include "platform/rtl/sys_utils.h"

#include <mutex>
#include <vector>

namespace {

struct TClassRegistry {
  std::mutex lock;
  // Stores addresses only, so a registered TClassInfo must outlive its use here.
  std::vector<const TClassInfo*> classes;
};

TClassRegistry& Registry() {
  static TClassRegistry registry;
  return registry;
}

// The caller must hold the registry lock.
const TClassInfo* FindRegistered(const std::vector<const TClassInfo*>& classes, const QString& name) {
  for (const TClassInfo* c : classes)
    if (SameText(c->ClassName(), name)) return c;
  return nullptr;
}

}  // namespace

void RegisterClass(const TClassInfo& AClass) {
  TClassRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  // Search and insertion share one lock, so two threads cannot both add the same name.
  const TClassInfo* known = FindRegistered(registry.classes, AClass.ClassName());
  if (known == &AClass) return;
  if (known != nullptr) throw EFilerError(("A class named " + AClass.ClassName() + " already exists").toStdString());
  registry.classes.push_back(&AClass);
}

const TClassInfo* GetClass(const QString& AClassName) {
  TClassRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  return FindRegistered(registry.classes, AClassName);
}

const TClassInfo& FindClass(const QString& AClassName) {
  // GetClass takes the non-recursive lock itself, so it must not be held here.
  const TClassInfo* found = GetClass(AClassName);
  if (found == nullptr) throw EClassNotFound(Format("Class %s not found", {AClassName}).toStdString());
  return *found;
}

int RegisteredClassCount() {
  TClassRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  return static_cast<int>(registry.classes.size());
}
