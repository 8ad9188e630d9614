#include "scene3d/form_stream.h"

#include "engine3d/class_registry.h"
#include "engine3d/component_tree.h"
#include "engine3d/material_library.h"
#include "engine3d/published_properties.h"
#include "platform/rtl/sys_utils.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "scene3d/stream_objects.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace form_stream_unit {

struct TFreeComponent {
  void operator()(TComponent* component) const { component->Free(); }
};
using TOwnedComponent = std::unique_ptr<TComponent, TFreeComponent>;

[[noreturn]] void Fail(const QString& message) { throw EReadError(message.toStdString()); }

[[noreturn]] void NameTaken(const QString& name) { Fail("A component named " + name + " already exists"); }

// A component a form stream carries, as it is in the stream and as it becomes.
struct TStreamedComponent {
  const TStreamObject* tree = nullptr;
  // The form's component of that name and class, read into.
  TComponent* existing = nullptr;
  // Made for a name the form does not have yet; the form's once placed.
  TOwnedComponent made;
  // Where a library read into has its values checked first.
  TOwnedComponent standIn;
  TGLStage* scene = nullptr;
  TGLAbstractMaterialLibrary* library = nullptr;
  std::unique_ptr<TSceneObjectsLoad> sceneLoad;
  // A library's references, found while its values were checked.
  std::vector<TStreamReference> references;

  TComponent* Target() const { return existing != nullptr ? existing : made.get(); }
};

// A new component of the class a stream names, when it is a scene or a
// material library class; nullptr for any other name.
TComponent* MakeComponent(const QString& className) {
  const TClassInfo* sceneClass = FindSceneClass(className);
  if (const auto* stage = dynamic_cast<const TGLStageClass*>(sceneClass); stage != nullptr && !stage->IsAbstract())
    return stage->Create(nullptr);
  const auto* library = dynamic_cast<const TGLMaterialLibraryClass*>(GetClass(className));
  if (library != nullptr && !library->IsAbstract()) return library->Create(nullptr);
  return nullptr;
}

QString ClassNameOf(TComponent* component) {
  if (auto* scene = dynamic_cast<TGLStage*>(component)) return scene->ClassType().ClassName();
  if (auto* library = dynamic_cast<TGLAbstractMaterialLibrary*>(component)) return library->ClassName();
  return QString();
}

// A library's values as a form's loading gives them: item names as the
// stream has them.
void ApplyLibraryValues(TComponent& library, const std::vector<TStreamProperty>& properties,
                        std::vector<TStreamReference>& references) {
  library.SetLoading(true);
  try {
    ApplyStreamProperties(library, properties, references);
  } catch (...) {
    library.SetLoading(false);
    throw;
  }
  library.SetLoading(false);
}

void CollectTree(TGLBaseSceneObject* node, std::set<const TComponent*>& into) {
  into.insert(node);
  for (int32_t i = 0; i < node->Count(); ++i) CollectTree(node->Children(i), into);
}

}  // namespace form_stream_unit

void WriteFormStream(TStream& stream, TComponent& form, const QString& formClassName) {
  TStreamObject root;
  root.ClassName = formClassName;
  root.Name = form.Name();
  for (int i = 0; i < form.ComponentCount(); ++i) {
    TComponent* component = form.Components(i);
    if (component->Name().isEmpty()) continue;
    if (auto* scene = dynamic_cast<TGLStage*>(component)) {
      root.Children.push_back(SceneStreamObject(*scene));
    } else if (auto* library = dynamic_cast<TGLAbstractMaterialLibrary*>(component)) {
      TStreamObject object;
      object.ClassName = library->ClassName();
      object.Name = library->Name();
      CollectStreamProperties(*library, nullptr, object.Properties);
      root.Children.push_back(std::move(object));
    }
  }
  WriteComponentStream(stream, root);
}

void ReadFormStream(TStream& stream, TComponent& form, const QString& formClassName) {
  namespace fsu = form_stream_unit;
  const TStreamObject root = ReadComponentStream(stream);
  if (!SameText(root.ClassName, formClassName)) fsu::Fail(QStringLiteral("Invalid stream format"));
  // The form's own values are not the engine's.
  if (!root.Properties.empty()) fsu::Fail("Property " + root.Properties.front().Name + " does not exist");

  // Every component built or checked apart from the form.
  std::vector<fsu::TStreamedComponent> streamed;
  std::map<QString, TComponent*> components;
  std::set<const TComponent*> leaving;
  for (const TStreamObject& object : root.Children) {
    if (!IsTextIdentifier(object.Name)) fsu::Fail("Invalid component name " + object.Name);
    const QString key = object.Name.toLower();
    if (components.count(key) != 0) fsu::NameTaken(object.Name);
    fsu::TStreamedComponent& entry = streamed.emplace_back();
    entry.tree = &object;
    fsu::TOwnedComponent made(fsu::MakeComponent(object.ClassName));
    if (!made) fsu::Fail("Class " + object.ClassName + " not found");
    if (TComponent* present = form.FindComponent(object.Name)) {
      if (!SameText(fsu::ClassNameOf(present), object.ClassName)) fsu::NameTaken(object.Name);
      entry.existing = present;
      entry.standIn = std::move(made);
    } else {
      made->SetName(object.Name);
      entry.made = std::move(made);
    }
    if (auto* scene = dynamic_cast<TGLStage*>(entry.Target())) {
      entry.scene = scene;
      entry.sceneLoad = std::make_unique<TSceneObjectsLoad>(object);
      if (entry.existing != nullptr) fsu::CollectTree(scene->Objects(), leaving);
    } else {
      entry.library = dynamic_cast<TGLAbstractMaterialLibrary*>(entry.Target());
      // A library read into takes its values only when the whole stream
      // holds: they are checked on the stand-in.
      fsu::ApplyLibraryValues(entry.existing != nullptr ? *entry.standIn : *entry.made, object.Properties,
                              entry.references);
    }
    components[key] = entry.Target();
  }
  // Scenes read into lose their objects; their names are free for the new ones.
  for (const auto& [key, component] : components)
    if (leaving.count(component) != 0) fsu::NameTaken(component->Name());

  // Every new name once, and none of the form's components that stay.
  std::map<QString, TComponent*> objects;
  const auto staying = [&](const QString& name) -> TComponent* {
    TComponent* found = form.FindComponent(name);
    return found != nullptr && leaving.count(found) == 0 ? found : nullptr;
  };
  for (const fsu::TStreamedComponent& entry : streamed) {
    if (!entry.sceneLoad) continue;
    for (const auto& [key, node] : entry.sceneLoad->Names()) {
      if (components.count(key) != 0 || objects.count(key) != 0 || staying(node->Name()) != nullptr)
        fsu::NameTaken(node->Name());
      objects[key] = node;
    }
  }
  const TStreamNameLookup lookup = [&](const QString& name) -> TComponent* {
    const QString key = name.toLower();
    if (const auto found = components.find(key); found != components.end()) return found->second;
    if (const auto found = objects.find(key); found != objects.end()) return found->second;
    return staying(name);
  };
  std::map<QString, TComponent*> libraryTargets;
  for (fsu::TStreamedComponent& entry : streamed) {
    if (entry.sceneLoad) entry.sceneLoad->Resolve(lookup);
    for (const TStreamReference& reference : entry.references)
      libraryTargets[reference.name.toLower()] = ResolveStreamReference(reference, lookup);
  }

  // From here on nothing can fail. The old scene objects go first, so that no
  // name is taken twice while the new ones come in.
  for (const fsu::TStreamedComponent& entry : streamed)
    if (entry.existing != nullptr && entry.scene != nullptr) {
      entry.scene->ShutdownAllLights();
      entry.scene->Objects()->DeleteChildren();
    }
  for (fsu::TStreamedComponent& entry : streamed)
    if (entry.made) form.InsertComponent(entry.made.release());
  const TStreamNameLookup resolved = [&](const QString& name) { return libraryTargets.at(name.toLower()); };
  for (fsu::TStreamedComponent& entry : streamed) {
    if (entry.library == nullptr) continue;
    if (entry.existing != nullptr) {
      entry.references.clear();
      fsu::ApplyLibraryValues(*entry.library, entry.tree->Properties, entry.references);
    }
    for (const TStreamReference& reference : entry.references)
      reference.property->SetReference(*reference.object, ResolveStreamReference(reference, resolved));
    entry.library->Loaded();
  }
  for (fsu::TStreamedComponent& entry : streamed)
    if (entry.sceneLoad) entry.sceneLoad->Place(*entry.scene, form);
}
