// Scenes in the component stream: the scene classes' published properties,
// and TGLStage's stream and file operations.
//
// Reading runs in three steps so that a damaged stream changes nothing: the
// whole stream is parsed into a tree (signature, complete values, lengths
// within the stream); the objects are built detached from the scene, every
// property applied (every single finite, every count and range within what
// one object may draw, streamed_limits.h) and every reference checked; only
// then are the lights shut and the old objects replaced.

#include "engine3d/application_file_io.h"
#include "engine3d/color.h"
#include "engine3d/component_tree.h"
#include "engine3d/coordinates.h"
#include "engine3d/material_library.h"
#include "engine3d/published_properties.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap_stream.h"
#include "scene3d/camera.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/direct_objects.h"
#include "scene3d/light_source.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_stream.h"
#include "scene3d/stage.h"
#include "scene3d/stream_objects.h"
#include "scene3d/streamed_limits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace scene_stream_unit {

// SetPublished turns a streamed name into its index in this list, so "osRenderBlendedLast" becomes
// 3. Inserting or reordering names therefore changes the value that existing names stand for.
// Scene objects and the stage share both lists but give different defaults.
const QStringList kSortingNames = {"osInherited", "osNone", "osRenderFarthestFirst", "osRenderBlendedLast",
                                   "osRenderNearestFirst"};
const QStringList kCullingNames = {"vcInherited", "vcNone", "vcObjectBased", "vcHierarchical"};

// ---- Declarations ------------------------------------------------------------------------

std::vector<TPublishedProperty> PlacementProperties() {
  using TNode = TGLBaseSceneObject;
  // The last argument of a valued property is the default that CollectProperties leaves out of the
  // stream. On reading, a missing value keeps whatever a new object holds, so each default has to
  // equal the value a new object starts with. The object properties have none: their parts are
  // compared one by one.
  return {
      published::Enum<TNode, TGLObjectsSorting>("ObjectsSorting", kSortingNames, &TNode::ObjectsSorting,
                                                &TNode::SetObjectsSorting, osInherited),
      published::Enum<TNode, TGLVisibilityCulling>("VisibilityCulling", kCullingNames, &TNode::VisibilityCulling,
                                                   &TNode::SetVisibilityCulling, vcInherited),
      published::Object<TNode>("Direction", [](TNode& o) { return o.Direction(); }),
      published::Single<TNode>("PitchAngle", &TNode::PitchAngle, &TNode::SetPitchAngle, 0.0f),
      published::Object<TNode>("Position", [](TNode& o) { return o.Position(); }),
      published::Single<TNode>("RollAngle", &TNode::RollAngle, &TNode::SetRollAngle, 0.0f),
      published::Object<TNode>("Scale", [](TNode& o) { return o.Scale(); }),
      published::Boolean<TNode>("ShowAxes", &TNode::ShowAxes, &TNode::SetShowAxes, false),
      published::Single<TNode>("TurnAngle", &TNode::TurnAngle, &TNode::SetTurnAngle, 0.0f),
      published::Object<TNode>("Up", [](TNode& o) { return o.Up(); }),
      published::Boolean<TNode>("Visible", &TNode::GetVisible, &TNode::SetVisible, true),
      published::Boolean<TNode>("Pickable", &TNode::GetPickable, &TNode::SetPickable, true),
  };
}

// Kept apart from PlacementProperties because the proxy's list takes the placement properties
// without a hint.
TPublishedProperty HintProperty() {
  return published::String<TGLCustomSceneObject>("Hint", &TGLCustomSceneObject::Hint, &TGLCustomSceneObject::SetHint);
}

// Builds a reference property from a getter and a setter. It fills neither Get, Set nor Default,
// because CollectProperties and SetPublished handle pkReference in branches of their own before
// those would be used.
template <class T>
TPublishedProperty Reference(const char* name, TGLBaseSceneObject* (T::*get)() const,
                             void (T::*set)(TGLBaseSceneObject*)) {
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkReference;
  p.GetReference = [get](TObject& o) -> TComponent* { return (published::As<T>(o).*get)(); };
  // A null target stays null through the cast, which is how a streamed nil clears the reference.
  p.SetReference = [set](TObject& o, TComponent* target) {
    (published::As<T>(o).*set)(dynamic_cast<TGLBaseSceneObject*>(target));
  };
  return p;
}

// ---- Values defined in DefineProperties ----------------------------------------------------

// Collects what an object declares in DefineProperties, to write or read it
// under a path of our own.
class TDefinitionFiler : private TMemoryStream, public TFiler {
public:
  // binary tells which pair of callbacks counts: readBinary and writeBinary when it is set, read
  // and write otherwise. The other pair stays empty.
  struct TDefinition {
    QString name;
    bool binary = false;
    TReaderProc read;
    TWriterProc write;
    TStreamProc readBinary;
    TStreamProc writeBinary;
    bool hasData = false;
  };

  // TMemoryStream comes first among the bases so that it is already constructed when TFiler
  // receives it. The overrides below never write to it; it is there because TFiler's constructor
  // wants a stream.
  TDefinitionFiler() : TFiler(static_cast<TMemoryStream&>(*this)) {}

  void DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override {
    // The callbacks are only recorded here. DefinedValue and ApplyDefinedValue run them later, so
    // the object that declared them has to outlive the collected list.
    definitions.push_back({Name, false, ReadData, WriteData, {}, {}, HasData});
  }
  void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override {
    definitions.push_back({Name, true, {}, {}, ReadData, WriteData, HasData});
  }

  std::vector<TDefinition> definitions;
};

using TDefiner = std::function<void(TFiler&)>;

// Returns a call that makes the object declare its values on a filer. Scene objects are tried
// before TPersistent, so a node goes through its own DefinePropertiesOn. An object of neither type
// gets a call that does nothing, which yields an empty list of definitions.
TDefiner DefinerOf(TObject& object) {
  if (auto* node = dynamic_cast<TGLBaseSceneObject*>(&object))
    return [node](TFiler& filer) { node->DefinePropertiesOn(filer); };
  if (auto* persistent = dynamic_cast<TPersistent*>(&object))
    return [persistent](TFiler& filer) { persistent->DefinePropertiesOn(filer); };
  return [](TFiler&) {};
}

std::vector<TDefinitionFiler::TDefinition> DefinitionsOf(TObject& object) {
  TDefinitionFiler filer;
  DefinerOf(object)(filer);
  // The explicit move is needed: a member of a local object is not moved implicitly on return, so
  // the vector would be copied.
  return std::move(filer.definitions);
}

// Gets the value by running the object's own writer into memory. For a binary definition all the
// bytes written become one binary value; otherwise the output is parsed back into a stream value,
// which can then be compared or written like a published one.
TStreamValue DefinedValue(const TDefinitionFiler::TDefinition& definition) {
  TMemoryStream data;
  if (definition.binary) {
    if (definition.writeBinary) definition.writeBinary(data);
    return TStreamValue::OfBinary(data.Bytes());
  }
  TWriter writer(data);
  if (definition.write) definition.write(writer);
  // The writer leaves the position behind its output; without the rewind ReadStreamValue would
  // start at the end.
  data.SetPosition(0);
  return ReadStreamValue(data);
}

// Must not return: the pkObject case of SetPublished ends with this call and has no break, so a
// return would run on into the collection case.
[[noreturn]] void InvalidValue(const QString& property) {
  throw EReadError(("Invalid property value: " + property).toStdString());
}

// A value of another kind than the definition reads (the filers' EFilerError)
// is refused under the property's path, with the filer's own reason when it
// says more (a nested archive's unknown property).
void ApplyDefinedValue(const TDefinitionFiler::TDefinition& definition, const TStreamValue& value,
                       const QString& path) {
  try {
    if (definition.binary) {
      if (value.Type != vaBinary) InvalidValue(path);
      TMemoryStream data(value.Bytes);
      if (definition.readBinary) definition.readBinary(data);
      return;
    }
    // The reverse of DefinedValue: the parsed value is encoded again so that the object's own read
    // callback can take it from a TReader.
    TMemoryStream data;
    WriteStreamValue(data, value);
    data.SetPosition(0);
    TReader reader(data);
    if (definition.read) definition.read(reader);
  } catch (const EFilerError& error) {
    // The bare text "Invalid property value" adds nothing to the path, so only the path is
    // reported. Other reasons follow the path in brackets.
    const QString reason = QString::fromUtf8(error.what());
    if (reason == QLatin1String("Invalid property value")) InvalidValue(path);
    InvalidValue(path + QStringLiteral(" (") + reason + u')');
  } catch (const EInvalidGraphic&) {
    InvalidValue(path);
  }
}

// The singles the engine keeps in binary values (coordinates, colours) are
// finite, as every single of a scene must be.
void CheckFiniteBinaryValues(TObject& object, const QString& path) {
  // Runs after the value has been applied, because only the object's own callback turns the bytes
  // into numbers. By then the object may hold a bad value, so whoever catches the error has to
  // discard it.
  const TVector4f* values = nullptr;
  if (auto* coordinates = dynamic_cast<TGLCustomCoordinates*>(&object))
    values = &coordinates->AsVector();
  else if (auto* color = dynamic_cast<TGLColor*>(&object))
    values = &color->Color();
  // Objects that are neither coordinates nor a colour pass unchecked.
  if (values == nullptr) return;
  for (const float value : values->V)
    if (!std::isfinite(value)) InvalidValue(path);
}

// ---- Writing -----------------------------------------------------------------------------

const TClassInfo& ClassOf(TObject& object) {
  // The class is asked of the concrete branch an object belongs to, with TPersistent as the last
  // resort. That last cast is to a reference, so an object of none of these types throws
  // std::bad_cast instead of giving a null class.
  if (auto* node = dynamic_cast<TGLBaseSceneObject*>(&object)) return node->ClassType();
  if (auto* scene = dynamic_cast<TGLStage*>(&object)) return scene->ClassType();
  if (auto* library = dynamic_cast<TGLAbstractMaterialLibrary*>(&object)) return library->ClassType();
  return dynamic_cast<TPersistent&>(object).ClassType();
}

// The properties of object that differ from their defaults, under prefix. A
// value defined in DefineProperties is written when it has data and differs
// from that of fresh, a newly made object of the same class (when known).
void CollectProperties(TObject& object, TObject* fresh, const QString& prefix, std::vector<TStreamProperty>& out) {
  for (const TPublishedProperty* p : PublishedPropertiesOf(ClassOf(object))) {
    // The prefix grows with the nesting: a part of Material is collected under "Material." plus
    // its own name, the form that ApplyProperty later splits at the dots.
    const QString name = prefix + p->Name;
    switch (p->Kind) {
      case pkObject: {
        TPersistent* sub = p->SubObject(object, false);
        // A part the object does not have writes nothing. The reader passes true instead of false
        // when it needs the part.
        if (sub == nullptr) break;
        CollectProperties(*sub, fresh != nullptr ? p->SubObject(*fresh, false) : nullptr, name + u'.', out);
        break;
      }
      case pkCollection: {
        if (p->Stored && !p->Stored(object)) break;
        TCollection* collection = p->Collection(object, false);
        // An empty collection is left out altogether, so on reading the new object's own
        // collection stays as it was created.
        if (collection == nullptr || collection->Count() == 0) break;
        TStreamValue items;
        items.Type = vaCollection;
        // Each item's defined values are compared with a new item's, as an
        // object's are with a new object's.
        const TCollectionItemClass& itemClass = collection->ItemClass();
        // An abstract item class cannot be instantiated, so there is no item to compare with; each
        // defined value that has data is then written.
        const std::unique_ptr<TCollectionItem> freshItem(itemClass.IsAbstract() ? nullptr : itemClass.Create(nullptr));
        for (int i = 0; i < collection->Count(); ++i) {
          items.Items.emplace_back();
          // Items start again with an empty prefix, since each has a property list of its own
          // within the collection value.
          CollectProperties(*collection->Items(i), freshItem.get(), QString(), items.Items.back());
        }
        out.push_back({name, std::move(items)});
        break;
      }
      case pkReference: {
        // References are stored by component name, so a target without a name cannot be expressed
        // and is left out.
        TComponent* target = p->GetReference(object);
        if (target != nullptr && !target->Name().isEmpty())
          out.push_back({name, TStreamValue::OfIdent(target->Name())});
        break;
      }
      default: {
        if (p->Stored && !p->Stored(object)) break;
        TStreamValue value = p->Get(object);
        // Comparing the encoded bytes serves all value kinds with one test. A property without a
        // default is written whenever Stored allows it.
        if (p->Default && StreamValueBytes(value) == StreamValueBytes(*p->Default)) break;
        out.push_back({name, std::move(value)});
      }
    }
  }
  std::vector<TDefinitionFiler::TDefinition> freshDefinitions;
  if (fresh != nullptr) freshDefinitions = DefinitionsOf(*fresh);
  for (const auto& definition : DefinitionsOf(object)) {
    if (!definition.hasData) continue;
    TStreamValue value = DefinedValue(definition);
    bool asFresh = false;
    // The value is dropped only if the new object has data under the same name and it encodes to
    // the same bytes. If the new object has no data there, the value is written.
    for (const auto& other : freshDefinitions)
      if (other.name == definition.name && other.hasData)
        asFresh = StreamValueBytes(DefinedValue(other)) == StreamValueBytes(value);
    if (!asFresh) out.push_back({prefix + definition.name, std::move(value)});
  }
}

// Components are released through Free. unique_ptr does not call the deleter for null, so the
// empty entries that Fresh makes for abstract classes need no check.
struct TFreeComponent {
  void operator()(TComponent* component) const { component->Free(); }
};
using TOwnedComponent = std::unique_ptr<TComponent, TFreeComponent>;

// Turns scene objects into stream trees, depth first. The writer keeps one new object per class
// for comparison, so a scene with a hundred objects of one class creates just one extra object for
// them.
class TSceneWriter {
public:
  TStreamObject ObjectTree(TGLBaseSceneObject& node) {
    TStreamObject tree;
    tree.ClassName = node.ClassName();
    tree.Name = node.Name();
    CollectProperties(node, Fresh(node.ClassType()), QString(), tree.Properties);
    // Children are added in the order GetChildren reports them, which becomes their order in the
    // stream. The static_cast requires that it reports scene objects only.
    node.GetChildren(
        [&](TComponent* child) { tree.Children.push_back(ObjectTree(*static_cast<TGLBaseSceneObject*>(child))); },
        nullptr);
    return tree;
  }

private:
  // Returns the comparison object for a class, creating it on first use. Null for an abstract
  // class is cached too. The map keeps ownership, so the pointer is good only while the writer
  // lives.
  TObject* Fresh(const TGLSceneObjectClass& sceneClass) {
    auto known = fresh_.find(&sceneClass);
    if (known != fresh_.end()) return known->second.get();
    TComponent* made = sceneClass.IsAbstract() ? nullptr : sceneClass.Create(nullptr);
    return fresh_.emplace(&sceneClass, TOwnedComponent(made)).first->second.get();
  }

  std::map<const TGLSceneObjectClass*, TOwnedComponent> fresh_;
};

// ---- Reading -----------------------------------------------------------------------------

void ApplyProperties(TObject& object, const std::vector<TStreamProperty>& properties,
                     std::vector<TStreamReference>& references);

// Checks value against the property's kind and hands it to the setter.
void SetPublished(TObject& object, const TPublishedProperty& p, const QString& path, const TStreamValue& value,
                  std::vector<TStreamReference>& references) {
  // The copy is what reaches the setter. Only enumerations and sets change it, by putting the
  // number that their names stand for into Integer.
  TStreamValue checked = value;
  switch (p.Kind) {
    case pkInteger:
      if (!value.IsInteger()) InvalidValue(path);
      break;
    case pkSingle:
      if (!value.IsInteger() && !value.IsFloat()) InvalidValue(path);
      // Tested after narrowing to a single: 1e39 is finite as a double but exceeds the largest
      // single, about 3.4e38, and becomes infinite. Integers are accepted as well, so 2 is as good
      // as 2.0.
      if (!std::isfinite(static_cast<float>(value.AsFloat()))) InvalidValue(path);
      break;
    case pkBoolean:
      if (value.Type != vaTrue && value.Type != vaFalse) InvalidValue(path);
      break;
    case pkString:
      if (!value.IsString()) InvalidValue(path);
      break;
    case pkEnum: {
      if (value.Type != vaIdent) InvalidValue(path);
      const auto at = std::find_if(p.Names.begin(), p.Names.end(),
                                   [&](const QString& n) { return SameText(n, value.Text); });
      if (at == p.Names.end()) InvalidValue(path);
      // The index of the name is the value: "vcObjectBased" is the third culling name and gives 2.
      // Case does not matter in the comparison.
      checked.Integer = static_cast<int32_t>(at - p.Names.begin());
      break;
    }
    case pkSet: {
      if (value.Type != vaSet) InvalidValue(path);
      // Each name sets the bit of its index, so pooEffects and pooTransformation give 1 + 4 = 5. A
      // repeated name sets the same bit again and changes nothing; an empty set gives 0.
      uint32_t bits = 0;
      for (const QString& name : value.Names) {
        const auto at =
            std::find_if(p.Names.begin(), p.Names.end(), [&](const QString& n) { return SameText(n, name); });
        if (at == p.Names.end()) InvalidValue(path);
        bits |= 1u << (at - p.Names.begin());
      }
      checked.Integer = static_cast<int32_t>(bits);
      break;
    }
    case pkReference:
      // Nil needs no lookup, so it is applied at once.
      if (value.Type == vaNil) {
        p.SetReference(object, nullptr);
        return;
      }
      if (value.Type != vaIdent) InvalidValue(path);
      // The target may come later in the stream or lie outside it, so only its name is noted. The
      // entry keeps the address of the object, which must therefore stay alive until the reference
      // is set.
      references.push_back({&object, &p, value.Text, path});
      return;
    case pkObject:
      // An object property has no value of its own; only dotted names reach its parts, through
      // ApplyProperty.
      InvalidValue(path);
    case pkCollection: {
      if (value.Type != vaCollection) InvalidValue(path);
      TCollection* collection = p.Collection(object, true);
      collection->BeginUpdate();
      try {
        // The streamed items replace those the object made for itself; without this they would be
        // added behind them.
        collection->Clear();
        for (const std::vector<TStreamProperty>& item : value.Items)
          ApplyProperties(*collection->Add(), item, references);
      } catch (...) {
        // EndUpdate has to match BeginUpdate on the failing path too, or the collection would
        // remain in its update state.
        collection->EndUpdate();
        throw;
      }
      collection->EndUpdate();
      return;
    }
  }
  // The limits are tested on the value as streamed, before the setter could alter it. A
  // SpotExponent of 200, outside 0 .. 128, is refused here and the setter is not called.
  if (p.AcceptsValue && (p.Kind == pkInteger || p.Kind == pkSingle) && !p.AcceptsValue(value.AsFloat()))
    InvalidValue(path);
  try {
    p.Set(object, checked);
  } catch (const EAssertionFailed&) {
    // A setter that refuses a value with the others read so far.
    InvalidValue(path);
  }
}

void ApplyProperty(TObject& object, const QString& path, const QString& fullPath, const TStreamValue& value,
                   std::vector<TStreamReference>& references) {
  // Follows a dotted name one part at a time: "Material.Part" finds Material on this object, then
  // continues with "Part" on the object behind it. path shrinks on the way while fullPath stays
  // whole for error messages.
  const qsizetype dot = path.indexOf(u'.');
  if (dot > 0) {
    const TPublishedProperty* p = FindPublishedProperty(ClassOf(object), path.left(dot));
    if (p != nullptr && p->Kind == pkObject) {
      if (TPersistent* sub = p->SubObject(object, true)) {
        ApplyProperty(*sub, path.mid(dot + 1), fullPath, value, references);
        return;
      }
    }
  } else if (const TPublishedProperty* p = FindPublishedProperty(ClassOf(object), path)) {
    SetPublished(object, *p, fullPath, value, references);
    return;
  }
  // Reached by names that are not published here, including a dotted name whose first part is no
  // object property. The remaining path must then match a defined value as a whole, ignoring case.
  for (const auto& definition : DefinitionsOf(object))
    if (definition.name.compare(path, Qt::CaseInsensitive) == 0) {
      ApplyDefinedValue(definition, value, fullPath);
      CheckFiniteBinaryValues(object, fullPath);
      return;
    }
  // An unknown name is an error, not skipped, so a stream is never applied with parts of it
  // silently lost.
  throw EReadError(("Property " + fullPath + " does not exist").toStdString());
}

void ApplyProperties(TObject& object, const std::vector<TStreamProperty>& properties,
                     std::vector<TStreamReference>& references) {
  // Properties are applied in stream order, so a setter sees the values that came before its own.
  // If one fails, the earlier ones remain set, and the caller has to throw the object away.
  for (const TStreamProperty& property : properties)
    ApplyProperty(object, property.Name, property.Name, property.Value, references);
}

// The stream's objects built apart from the scene; freed unless taken.
class TSceneReader {
public:
  ~TSceneReader() {
    // Only the top objects are freed, as the nested ones go with their parents. Freeing the
    // entries of all would release the children twice.
    for (TGLBaseSceneObject* top : tops) top->Free();
  }

  // Builds one object and then its children, recursively. A null parent marks a top object.
  void Build(const TStreamObject& tree, TGLBaseSceneObject* parent) {
    const TClassInfo* known = FindSceneClass(tree.ClassName);
    const auto* sceneClass = dynamic_cast<const TGLSceneObjectClass*>(known);
    // A registered class that does not describe a scene object fails the cast and is refused like
    // an unknown one, as is an abstract class.
    if (sceneClass == nullptr || sceneClass->IsAbstract())
      throw EReadError(("Class " + tree.ClassName + " not found").toStdString());
    TGLBaseSceneObject* node = sceneClass->Create(nullptr);
    // The node gets an owner before anything below can throw, either its parent or tops, so that
    // the destructor frees it after a failure.
    if (parent != nullptr)
      parent->AddChild(node);
    else
      tops.push_back(node);
    // Stays set until Place has put in the references and calls Loaded.
    node->SetLoading(true);
    all.push_back(node);
    if (!tree.Name.isEmpty()) {
      if (!IsTextIdentifier(tree.Name))
        throw EReadError(("Invalid component name " + tree.Name).toStdString());
      // The map is keyed in lower case, so "Lamp" and "lamp" count as the same name. Objects
      // without a name are allowed and do not appear in it.
      if (names.count(tree.Name.toLower()) != 0)
        throw EReadError(("A component named " + tree.Name + " already exists").toStdString());
      names[tree.Name.toLower()] = node;
      node->SetName(tree.Name);
    }
    ApplyProperties(*node, tree.Properties, references);
    // Asked only when all the object's properties are in, so the answer covers the final
    // combination of values and not a passing state between two setters.
    const QString oversized = node->OversizedProperty();
    if (!oversized.isEmpty()) InvalidValue(oversized);
    for (const TStreamObject& child : tree.Children) Build(child, node);
  }

  // Owned by the reader until Place hands them to the scene and clears the list.
  std::vector<TGLBaseSceneObject*> tops;
  // Every object built, each parent before its children. It does not own them; Place uses this
  // order for InsertComponent and Loaded.
  std::vector<TGLBaseSceneObject*> all;
  std::map<QString, TGLBaseSceneObject*> names;
  // Collected over the whole tree. TState::resolved points at these elements, so nothing may be
  // added once Resolve has run.
  std::vector<TStreamReference> references;
};

// Adds the node itself and everything below it. LoadFromStream uses the set to tell the components
// that will be gone from those that stay.
void CollectTree(TGLBaseSceneObject* node, std::set<const TComponent*>& into) {
  into.insert(node);
  for (int32_t i = 0; i < node->Count(); ++i) CollectTree(node->Children(i), into);
}

void SkipResourceHeader(TStream& stream) {
  // An empty stream passes through untouched and is left for the component reader to judge.
  if (stream.Size() - stream.Position() < 1) return;
  const uint8_t first = stream.ReadValue<uint8_t>();
  if (first != 0xFF) {
    // The byte belongs to the component stream itself, so it is put back and the stream is read
    // from its start.
    stream.Seek(-1, soCurrent);
    return;
  }
  if (stream.ReadValue<uint16_t>() != 10) throw EReadError("Invalid stream format");
  // The resource name has no length; it is read byte by byte up to its terminating zero.
  while (stream.ReadValue<uint8_t>() != 0) {
  }
  // Flags and size are read only to move past them, to the first byte of the component data.
  stream.ReadValue<uint16_t>();  // flags
  stream.ReadValue<uint32_t>();  // size
}

// Writes to a temporary name and replaces the file only after everything has been written. If
// write throws, Commit is not reached.
void WriteReplacing(const QString& fileName, const std::function<void(TStream&)>& write) {
  TReplacingFile file(fileName);
  {
    // The inner block closes the stream before Commit, so the data is written out and the handle
    // released when the file is put in place.
    std::unique_ptr<TStream> stream = OpenDataFileStream(file.TempName(), fmCreate);
    write(*stream);
  }
  file.Commit();
}

QByteArray ReadWholeFile(const QString& fileName) {
  std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, fmOpenRead);
  QByteArray bytes(static_cast<qsizetype>(stream->Size()), '\0');
  stream->ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace scene_stream_unit

// ---- Declarations ------------------------------------------------------------------------

void DeclareScenePublishedProperties() {
  namespace su = scene_stream_unit;
  using TNode = TGLBaseSceneObject;
  // Filled in by hand, since Tag is converted to a 32-bit integer for the stream value.
  TPublishedProperty tag;
  tag.Name = QStringLiteral("Tag");
  tag.Kind = pkInteger;
  tag.Default = TStreamValue::OfInteger(0);
  tag.Get = [](TObject& o) { return TStreamValue::OfInteger(static_cast<int32_t>(published::As<TNode>(o).Tag())); };
  tag.Set = [](TObject& o, const TStreamValue& v) { published::As<TNode>(o).SetTag(v.Integer); };
  DeclarePublishedProperties(TNode::StaticClass(),
                             {tag, published::Single<TNode>("TagFloat", &TNode::TagFloat, &TNode::SetTagFloat, 0.0f)});

  std::vector<TPublishedProperty> immaterial = su::PlacementProperties();
  immaterial.push_back(su::HintProperty());
  DeclarePublishedProperties(TGLImmaterialSceneObject::StaticClass(), immaterial);
  // Copied at this point: a property added to immaterial further down would not reach the stage
  // objects.
  std::vector<TPublishedProperty> material = immaterial;
  material.push_back(published::Object<TGLCustomSceneObject>(
      "Material", [](TGLCustomSceneObject& o) { return o.Material(); }));
  DeclarePublishedProperties(TGLStageObject::StaticClass(), material);

  using TLight = TGLLightSource;
  // What GL takes of a light: attenuations of 0 or more, a spot exponent of
  // 0 .. 128; any other value fails every frame.
  const auto attenuation = [](TPublishedProperty p) {
    // Wraps a property so that SetPublished refuses a streamed value outside the range: a
    // ConstAttenuation of -0.5 fails the whole load, while 0 passes.
    return StreamedRange(std::move(p), 0, std::numeric_limits<float>::max());
  };
  DeclarePublishedProperties(
      TLight::StaticClass(),
      {published::Object<TLight>("Ambient", [](TLight& l) { return l.Ambient(); }),
       attenuation(published::Single<TLight>("ConstAttenuation", &TLight::ConstAttenuation,
                                             &TLight::SetConstAttenuation, 1.0f)),
       published::Object<TLight>("Diffuse", [](TLight& l) { return l.Diffuse(); }),
       attenuation(published::Single<TLight>("LinearAttenuation", &TLight::LinearAttenuation,
                                             &TLight::SetLinearAttenuation, 0.0f)),
       attenuation(published::Single<TLight>("QuadraticAttenuation", &TLight::QuadraticAttenuation,
                                             &TLight::SetQuadraticAttenuation, 0.0f)),
       published::Object<TLight>("Position", [](TLight& l) { return l.Position(); }),
       published::Enum<TLight, TLightStyle>("LightStyle", {"lsSpot", "lsOmni", "lsParallel", "lsParallelSpot"},
                                            &TLight::LightStyle, &TLight::SetLightStyle, lsSpot),
       published::Boolean<TLight>("Shining", &TLight::Shining, &TLight::SetShining, true),
       published::Object<TLight>("Specular", [](TLight& l) { return l.Specular(); }),
       published::Single<TLight>("SpotCutOff", &TLight::SpotCutOff, &TLight::SetSpotCutOff, 180.0f),
       published::Object<TLight>("SpotDirection", [](TLight& l) { return l.SpotDirection(); }),
       StreamedRange(published::Single<TLight>("SpotExponent", &TLight::SpotExponent, &TLight::SetSpotExponent, 0.0f),
                     0, 128)});

  TPublishedProperty sceneScale = published::Single<TGLCamera>("SceneScale", &TGLCamera::SceneScale,
                                                               &TGLCamera::SetSceneScale, 1.0f);
  TPublishedProperty nearPlaneBias = published::Single<TGLCamera>("NearPlaneBias", &TGLCamera::NearPlaneBias,
                                                                  &TGLCamera::SetNearPlaneBias, 1.0f);
  // DepthOfView and FocalLength are declared without a default, so they are written even when a
  // new camera would have the same values.
  DeclarePublishedProperties(
      TGLCamera::StaticClass(),
      {published::Single<TGLCamera>("DepthOfView", &TGLCamera::DepthOfView, &TGLCamera::SetDepthOfView,
                                    std::nullopt),
       published::Single<TGLCamera>("FocalLength", &TGLCamera::FocalLength, &TGLCamera::SetFocalLength,
                                    std::nullopt),
       sceneScale, nearPlaneBias,
       su::Reference<TGLCamera>("TargetObject", &TGLCamera::TargetObject, &TGLCamera::SetTargetObject),
       published::Enum<TGLCamera, TGLCameraStyle>("CameraStyle",
                                                  {"csPerspective", "csOrthogonal", "csOrtho2D", "csCustom",
                                                   "csInfinitePerspective", "csPerspectiveKeepFOV"},
                                                  &TGLCamera::CameraStyle, &TGLCamera::SetCameraStyle, csPerspective),
       published::Enum<TGLCamera, TGLCameraKeepFOVMode>("KeepFOVMode", {"ckmHorizontalFOV", "ckmVerticalFOV"},
                                                        &TGLCamera::KeepFOVMode, &TGLCamera::SetKeepFOVMode,
                                                        ckmHorizontalFOV),
       published::Object<TGLCamera>("Position", [](TGLCamera& c) { return c.Position(); }),
       published::Object<TGLCamera>("Direction", [](TGLCamera& c) { return c.Direction(); }),
       published::Object<TGLCamera>("Up", [](TGLCamera& c) { return c.Up(); })});

  DeclarePublishedProperties(
      TGLDirectOpenGL::StaticClass(),
      {published::Boolean<TGLDirectOpenGL>("UseBuildList", &TGLDirectOpenGL::UseBuildList,
                                           &TGLDirectOpenGL::SetUseBuildList, false),
       published::Boolean<TGLDirectOpenGL>("Blend", &TGLDirectOpenGL::Blend, &TGLDirectOpenGL::SetBlend, false)});

  std::vector<TPublishedProperty> proxy = {
      su::Reference<TGLProxyObject>("MasterObject", &TGLProxyObject::MasterObject, &TGLProxyObject::SetMasterObject),
      published::Set<TGLProxyObject, TGLProxyObjectOption>(
          "ProxyOptions", {"pooEffects", "pooObjects", "pooTransformation"}, &TGLProxyObject::ProxyOptions,
          &TGLProxyObject::SetProxyOptions, TGLProxyObjectOptions{pooEffects, pooObjects, pooTransformation})};
  // PlacementProperties returns a new vector on each call, so its elements can be moved out
  // without affecting the lists declared above.
  for (TPublishedProperty& p : su::PlacementProperties()) proxy.push_back(std::move(p));
  DeclarePublishedProperties(TGLProxyObject::StaticClass(), proxy);

  // The stage publishes only enumerations and no references. Place relies on this when it applies
  // the scene's values with an empty reference list.
  DeclarePublishedProperties(
      TGLStage::StaticClass(),
      {published::Enum<TGLStage, TGLObjectsSorting>("ObjectsSorting", su::kSortingNames, &TGLStage::ObjectsSorting,
                                                    &TGLStage::SetObjectsSorting, osRenderBlendedLast),
       published::Enum<TGLStage, TGLVisibilityCulling>("VisibilityCulling", su::kCullingNames,
                                                       &TGLStage::VisibilityCulling, &TGLStage::SetVisibilityCulling,
                                                       vcNone)});
}

// ---- Shared with the form stream -----------------------------------------------------------

void CollectStreamProperties(TObject& object, TObject* fresh, std::vector<TStreamProperty>& out) {
  // The fresh object may be null; then no defined value is compared, and each one that has data is
  // written.
  scene_stream_unit::CollectProperties(object, fresh, QString(), out);
}

void ApplyStreamProperties(TObject& object, const std::vector<TStreamProperty>& properties,
                           std::vector<TStreamReference>& references) {
  // References are only noted, not set. The caller has to pass each through ResolveStreamReference
  // and then call the property's SetReference, with the object still alive.
  scene_stream_unit::ApplyProperties(object, properties, references);
}

TComponent* ResolveStreamReference(const TStreamReference& reference, const TStreamNameLookup& lookup) {
  TComponent* target = lookup(reference.name);
  if (target == nullptr) throw EReadError(("Unresolved reference to " + reference.name).toStdString());
  // The check on the target is optional; a property without AcceptsReference takes what the lookup
  // finds.
  if (reference.property->AcceptsReference && !reference.property->AcceptsReference(target))
    scene_stream_unit::InvalidValue(reference.path);
  return target;
}

TStreamObject SceneStreamObject(TGLStage& scene) {
  TStreamObject tree;
  tree.ClassName = scene.ClassType().ClassName();
  tree.Name = scene.Name();
  // No new stage is made for comparison, so the stage's defined values are written whenever they
  // have data.
  scene_stream_unit::CollectProperties(scene, nullptr, QString(), tree.Properties);
  // One writer serves all the top objects, so they share its comparison objects.
  scene_stream_unit::TSceneWriter writer;
  // Only the children of the root object are written, not the root. Place does the matching step
  // and adds the top objects to the root that the scene already has.
  scene.Objects()->GetChildren(
      [&](TComponent* child) { tree.Children.push_back(writer.ObjectTree(*static_cast<TGLBaseSceneObject*>(child))); },
      nullptr);
  return tree;
}

struct TSceneObjectsLoad::TState {
  // A copy, because Place applies these values again, to the real scene, when the caller's tree
  // may be gone.
  std::vector<TStreamProperty> sceneProperties;
  // The scene's own references: it declares none, so any is unresolved.
  std::vector<TStreamReference> sceneReferences;
  scene_stream_unit::TSceneReader reader;
  // Filled by Resolve and used by Place. The first pointer refers to an element of
  // reader.references, the second to a component that must live until Place.
  std::vector<std::pair<const TStreamReference*, TComponent*>> resolved;
};

TSceneObjectsLoad::TSceneObjectsLoad(const TStreamObject& sceneObject) : state_(std::make_unique<TState>()) {
  state_->sceneProperties = sceneObject.Properties;
  // The scene's own values, checked on a stand-in first.
  {
    TGLStage standIn(nullptr);
    scene_stream_unit::ApplyProperties(standIn, sceneObject.Properties, state_->sceneReferences);
  }
  // If Build throws, state_ is already a complete member and is destroyed, which frees the objects
  // built so far.
  for (const TStreamObject& child : sceneObject.Children) state_->reader.Build(child, nullptr);
}

// Defined here because the unique_ptr can delete TState only where the type is complete. Objects
// that Place has not taken are freed with it.
TSceneObjectsLoad::~TSceneObjectsLoad() = default;

const std::map<QString, TGLBaseSceneObject*>& TSceneObjectsLoad::Names() const { return state_->reader.names; }

void TSceneObjectsLoad::Resolve(const TStreamNameLookup& lookup) {
  const auto& names = state_->reader.names;
  // Names from the stream win over those of the caller's lookup. The map's keys are lower case, so
  // the name is converted for it, while the caller gets the original spelling.
  const TStreamNameLookup withOwn = [&](const QString& name) -> TComponent* {
    const auto made = names.find(name.toLower());
    return made != names.end() ? made->second : lookup(name);
  };
  // Allows a second call with another lookup without leaving earlier results behind.
  state_->resolved.clear();
  // All targets are found before any is set, so a failure leaves the built objects without half of
  // their references.
  for (const TStreamReference& reference : state_->reader.references)
    state_->resolved.emplace_back(&reference, ResolveStreamReference(reference, withOwn));
  if (!state_->sceneReferences.empty())
    throw EReadError(("Unresolved reference to " + state_->sceneReferences[0].name).toStdString());
}

// Needs a preceding Resolve: references that were not resolved are not set here, and no error is
// raised for them.
void TSceneObjectsLoad::Place(TGLStage& scene, TComponent& owner) {
  scene_stream_unit::TSceneReader& reader = state_->reader;
  scene.SetLoading(true);
  // Comes before the old objects are deleted, while the light sources still exist.
  scene.ShutdownAllLights();
  scene.Objects()->DeleteChildren();
  std::vector<TStreamReference> none;
  scene_stream_unit::ApplyProperties(scene, state_->sceneProperties, none);
  // Each object, nested ones included, gets the owner, so that FindComponent can find it by name.
  for (TGLBaseSceneObject* node : reader.all) owner.InsertComponent(node);
  for (TGLBaseSceneObject* top : reader.tops) scene.Objects()->AddChild(top);
  // The scene owns the objects now. Without this the reader's destructor would free them while
  // they are in use.
  reader.tops.clear();
  for (const auto& [reference, target] : state_->resolved)
    reference->property->SetReference(*reference->object, target);
  // Loaded runs only when every object is in the scene and every reference is set, so it can rely
  // on both. Parents are told before their children.
  for (TGLBaseSceneObject* node : reader.all) {
    node->SetLoading(false);
    node->Loaded();
  }
  scene.SetLoading(false);
  // Sent once, after the loading flag is cleared and the scene is complete.
  scene.NotifyChange(&scene);
}

// ---- TGLStage ------------------------------------------------------------------------------

void TGLStage::SaveToStream(TStream& aStream) { WriteComponentStream(aStream, SceneStreamObject(*this)); }

void TGLStage::LoadFromStream(TStream& aStream) {
  const TStreamObject tree = ReadComponentStream(aStream);
  const TClassInfo* streamed = FindSceneClass(tree.ClassName);
  // A stage class derived from TGLStage is accepted too, not just TGLStage itself.
  if (streamed == nullptr || !streamed->InheritsFrom(&TGLStage::StaticClass()))
    throw EReadError(("Class " + tree.ClassName + " not found").toStdString());
  TSceneObjectsLoad load(tree);

  // Names and references are checked against what stays: the new objects and
  // the owner's components outside this scene's tree.
  TComponent* owner = Owner() != nullptr ? Owner() : this;
  std::set<const TComponent*> leaving;
  scene_stream_unit::CollectTree(FObjects, leaving);
  const TStreamNameLookup staying = [&](const QString& name) -> TComponent* {
    TComponent* found = owner->FindComponent(name);
    // A component about to be deleted counts as not found. Its name is therefore free for a new
    // object, so a scene can be loaded over a copy of itself, and no new reference can point to
    // it.
    return found != nullptr && leaving.count(found) == 0 ? found : nullptr;
  };
  for (const auto& [name, node] : load.Names())
    if (staying(node->Name()) != nullptr)
      throw EReadError(("A component named " + node->Name() + " already exists").toStdString());
  // The last step that may refuse the stream; the old scene is still untouched here.
  load.Resolve(staying);

  // From here on nothing can fail: the old objects make way for the new.
  load.Place(*this, *owner);
}

void TGLStage::SaveToFile(const QString& fileName) {
  scene_stream_unit::WriteReplacing(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TGLStage::LoadFromFile(const QString& fileName) {
  std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, fmOpenRead);
  // Lets the same call read both a plain component stream and one wrapped in a resource header.
  scene_stream_unit::SkipResourceHeader(*stream);
  LoadFromStream(*stream);
}

void TGLStage::SaveToTextFile(const QString& fileName) {
  TMemoryStream binary;
  // The whole scene is collected in memory first, so a failure here happens before the temporary
  // file is created.
  SaveToStream(binary);
  binary.SetPosition(0);
  scene_stream_unit::WriteReplacing(fileName, [&binary](TStream& stream) { ObjectBinaryToText(binary, stream); });
}

void TGLStage::LoadFromTextFile(const QString& fileName) {
  TMemoryStream text(scene_stream_unit::ReadWholeFile(fileName));
  TMemoryStream binary;
  // The text is only converted; the result then goes through LoadFromStream and meets the same
  // checks as a binary file.
  ObjectTextToBinary(text, binary);
  binary.SetPosition(0);
  LoadFromStream(binary);
}
