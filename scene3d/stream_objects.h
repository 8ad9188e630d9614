#pragma once
// What the scene stream and the form stream share: an object's stored
// properties collected for writing and applied with their checks when
// reading, references held back until every name is known, and a scene's
// stream object read apart from the scene before it replaces the scene's own.
//
// Failures raise EReadError naming what was wrong (component_tree.h's words:
// "Invalid property value: <path>", "Property <path> does not exist",
// "Unresolved reference to <name>", "Class <name> not found", "A component
// named <name> already exists").
//
// Threads: user-interface thread only.

#include "engine3d/component_tree.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TComponent;
class TGLBaseSceneObject;
class TGLStage;
class TObject;
struct TPublishedProperty;

// A reference read from a stream: set once the name is resolved.
struct TStreamReference {
  TObject* object = nullptr;
  const TPublishedProperty* property = nullptr;
  QString name;
  QString path;
};

// The component a stream name stands for, or nullptr.
using TStreamNameLookup = std::function<TComponent*(const QString& name)>;

// The properties of object that differ from their defaults; a value defined
// in DefineProperties is written when it differs from fresh's (a new object
// of the same class, or nullptr).
void CollectStreamProperties(TObject& object, TObject* fresh, std::vector<TStreamProperty>& out);
// Applies the properties with every check; the references are collected into
// references, not set.
void ApplyStreamProperties(TObject& object, const std::vector<TStreamProperty>& properties,
                           std::vector<TStreamReference>& references);
// The target of a reference; EReadError when lookup finds none or the
// property does not take it.
TComponent* ResolveStreamReference(const TStreamReference& reference, const TStreamNameLookup& lookup);

// The scene's stream object: its class and name, its own properties and the
// root object's children with their subtrees.
TStreamObject SceneStreamObject(TGLStage& scene);

// A scene's stream object built apart from any scene: its objects made
// detached, named and given their properties, and the scene's own properties
// checked on a stand-in. What is not placed is freed.
class TSceneObjectsLoad {
public:
  // EReadError for a class that is no scene object, a bad or repeated name, or
  // a property that does not take its value.
  explicit TSceneObjectsLoad(const TStreamObject& sceneObject);
  ~TSceneObjectsLoad();
  TSceneObjectsLoad(const TSceneObjectsLoad&) = delete;
  TSceneObjectsLoad& operator=(const TSceneObjectsLoad&) = delete;

  // The new objects by their names in lower case.
  const std::map<QString, TGLBaseSceneObject*>& Names() const;
  // Finds every reference's target: the new objects first, then lookup.
  void Resolve(const TStreamNameLookup& lookup);
  // After Resolve: the lights are shut, the scene's objects replaced by the
  // new ones (owned by owner), the references set and the objects loaded.
  // Cannot fail.
  void Place(TGLStage& scene, TComponent& owner);

private:
  struct TState;
  std::unique_ptr<TState> state_;
};
