#pragma once
// Published properties: what each class stores in a component stream, by
// name. A class declares its own; a class's list is its ancestors' followed by
// its own. Each declaration names the stream name, the kind, the default (a
// value equal to it is not written), an optional stored rule, and how the value
// is read from and written to an object.
//
//   pkInteger, pkSingle, pkBoolean, pkString   plain values
//   pkEnum, pkSet                              by the value names of Names, in
//                                              ordinal order
//   pkReference                                another component, stored by its
//                                              name (nil when none); resolved by
//                                              the reader once the stream is read
//   pkObject                                   a sub-object whose own properties
//                                              (and DefineProperties values) are
//                                              stored under "Name.Property"
//   pkCollection                               a collection: its items, each with
//                                              its own properties, in one value
//                                              (written only when not empty; a
//                                              reader replaces the items)
//
// Events are never declared: they are not stored.
//
// Threads: the declarations are made at start-up (DeclareEnginePublishedProperties
// for the engine's classes, each scene module for its own) and read afterwards.

#include "engine3d/component_tree.h"
#include "engine3d/runtime_classes.h"
#include "platform/ui/enum_set.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

enum TPublishedKind : uint8_t {
  pkInteger,
  pkSingle,
  pkBoolean,
  pkString,
  pkEnum,
  pkSet,
  pkReference,
  pkObject,
  pkCollection
};

struct TPublishedProperty {
  QString Name;
  TPublishedKind Kind = pkInteger;
  QStringList Names;
  std::optional<TStreamValue> Default;
  // Stored only when this answers true (and the value differs from Default).
  std::function<bool(TObject&)> Stored;
  std::function<TStreamValue(TObject&)> Get;
  // Receives a value already checked against the kind (enumeration names
  // turned into their ordinal in Integer, set names into bits in Integer).
  std::function<void(TObject&, const TStreamValue&)> Set;
  // pkReference.
  std::function<TComponent*(TObject&)> GetReference;
  std::function<void(TObject&, TComponent*)> SetReference;
  // pkReference: whether a component found by the name may be the target (a
  // reader refuses the stream otherwise); every component when unset.
  std::function<bool(TComponent*)> AcceptsReference;
  // pkInteger, pkSingle: whether a value read from a stream may be set (a
  // reader refuses the stream otherwise); every value when unset.
  std::function<bool(long double)> AcceptsValue;
  // pkObject: the sub-object and its class; create asks for one that is made
  // on first use (a reader), else nullptr may come back (nothing to write).
  std::function<TPersistent*(TObject&, bool create)> SubObject;
  // pkCollection: the collection (made on first use when create is true, else
  // nullptr when there is none).
  std::function<TCollection*(TObject&, bool create)> Collection;
};

// Adds (or replaces) the class's own declarations.
void DeclarePublishedProperties(const TClassInfo& Class, std::vector<TPublishedProperty> Properties);
// Ancestors' first, then the class's own; a class's own declaration of a
// name an ancestor declared replaces it in the ancestor's place.
std::vector<const TPublishedProperty*> PublishedPropertiesOf(const TClassInfo& Class);
// By name, without regard to case; nullptr when the class has none.
const TPublishedProperty* FindPublishedProperty(const TClassInfo& Class, const QString& Name);

// Declarations for the engine's stored classes: colours and coordinates (their
// values travel in "Color" and "Coordinates"), face, depth and blending
// properties, textures and their images, and materials (with their library
// link).
void DeclareEnginePublishedProperties();

// ---- Building declarations ---------------------------------------------------------------

namespace published {

template <class T>
T& As(TObject& object) {
  return dynamic_cast<T&>(object);
}

template <class T, class V>
TPublishedProperty Integer(const char* name, V (T::*get)() const, void (T::*set)(V), int32_t def) {
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkInteger;
  p.Default = TStreamValue::OfInteger(def);
  p.Get = [get](TObject& o) { return TStreamValue::OfInteger(static_cast<int32_t>((As<T>(o).*get)())); };
  p.Set = [set](TObject& o, const TStreamValue& v) { (As<T>(o).*set)(static_cast<V>(v.Integer)); };
  return p;
}

template <class T>
TPublishedProperty Single(const char* name, float (T::*get)() const, void (T::*set)(float),
                          std::optional<float> def) {
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkSingle;
  if (def) p.Default = TStreamValue::OfSingle(*def);
  p.Get = [get](TObject& o) { return TStreamValue::OfSingle((As<T>(o).*get)()); };
  p.Set = [set](TObject& o, const TStreamValue& v) { (As<T>(o).*set)(static_cast<float>(v.AsFloat())); };
  return p;
}

template <class T>
TPublishedProperty Boolean(const char* name, bool (T::*get)() const, void (T::*set)(bool), bool def) {
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkBoolean;
  p.Default = TStreamValue::OfBoolean(def);
  p.Get = [get](TObject& o) { return TStreamValue::OfBoolean((As<T>(o).*get)()); };
  p.Set = [set](TObject& o, const TStreamValue& v) { (As<T>(o).*set)(v.Type == vaTrue); };
  return p;
}

template <class T, class G, class S>
TPublishedProperty String(const char* name, G get, S set) {
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkString;
  p.Default = TStreamValue::OfString(QString());
  p.Get = [get](TObject& o) { return TStreamValue::OfString((As<T>(o).*get)()); };
  p.Set = [set](TObject& o, const TStreamValue& v) { (As<T>(o).*set)(v.Text); };
  return p;
}

template <class T, class E>
TPublishedProperty Enum(const char* name, QStringList names, E (T::*get)() const, void (T::*set)(E), E def) {
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkEnum;
  p.Default = TStreamValue::OfIdent(names.value(static_cast<int>(def)));
  p.Names = names;
  p.Get = [get, names](TObject& o) {
    return TStreamValue::OfIdent(names.value(static_cast<int>((As<T>(o).*get)())));
  };
  p.Set = [set](TObject& o, const TStreamValue& v) { (As<T>(o).*set)(static_cast<E>(v.Integer)); };
  return p;
}

template <class T, class E>
TPublishedProperty Set(const char* name, QStringList names, TEnumSet<E> (T::*get)() const,
                       void (T::*set)(TEnumSet<E>), TEnumSet<E> def) {
  auto namesOf = [names](TEnumSet<E> value) {
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
      if (value.Contains(static_cast<E>(i))) out << names[i];
    return out;
  };
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkSet;
  p.Default = TStreamValue::OfSet(namesOf(def));
  p.Names = names;
  p.Get = [get, namesOf](TObject& o) { return TStreamValue::OfSet(namesOf((As<T>(o).*get)())); };
  p.Set = [set](TObject& o, const TStreamValue& v) {
    (As<T>(o).*set)(TEnumSet<E>::FromBits(static_cast<uint64_t>(static_cast<uint32_t>(v.Integer))));
  };
  return p;
}

// Written only when the class's StoredProperties names it (and, for a plain
// value, it differs from the default).
template <class T>
std::function<bool(TObject&)> StoredIn(const char* name) {
  const QString property = QString::fromLatin1(name);
  return [property](TObject& o) { return As<T>(o).StoredProperties().contains(property); };
}

template <class T>
TPublishedProperty WhenStored(TPublishedProperty p) {
  p.Stored = StoredIn<T>(p.Name.toLatin1().constData());
  return p;
}

// A sub-object that always exists.
template <class T, class G>
TPublishedProperty Object(const char* name, G get) {
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkObject;
  p.SubObject = [get](TObject& o, bool) -> TPersistent* { return get(As<T>(o)); };
  return p;
}

// A sub-object a writer looks at only when the class's StoredProperties names
// it; a reader always gets one (made on first use where the getter makes it).
template <class T, class G>
TPublishedProperty StoredObject(const char* name, G get) {
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkObject;
  p.SubObject = [get, property = p.Name](TObject& o, bool create) -> TPersistent* {
    T& owner = As<T>(o);
    if (!create && !owner.StoredProperties().contains(property)) return nullptr;
    return get(owner);
  };
  return p;
}

}  // namespace published
