#pragma once
// What scene files store of the in-scene controls: the kinds of declaration
// the controls need beyond the engine's plain values.

#include "engine3d/component_streams.h"
#include "engine3d/published_properties.h"
#include "platform/ui/control_types.h"

#include <QStringList>

#include <functional>

namespace gui_published {

// A reference to another component of class Target, stored by its name.
template <class Owner, class Target, class Get, class Set>
TPublishedProperty ComponentReference(const char* name, Get get, Set set) {
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkReference;
  p.GetReference = [get](TObject& o) -> TComponent* { return get(published::As<Owner>(o)); };
  p.SetReference = [set](TObject& o, TComponent* target) {
    set(published::As<Owner>(o), dynamic_cast<Target*>(target));
  };
  p.AcceptsReference = [](TComponent* target) { return dynamic_cast<Target*>(target) != nullptr; };
  return p;
}

// A colour stored as its Windows colour value.
template <class Owner>
TPublishedProperty Colour(const char* name, TColor (Owner::*get)() const, void (Owner::*set)(TColor), TColor def) {
  TPublishedProperty p;
  p.Name = QString::fromLatin1(name);
  p.Kind = pkInteger;
  p.Default = TStreamValue::OfInteger(static_cast<int32_t>(def));
  p.Get = [get](TObject& o) { return TStreamValue::OfInteger(static_cast<int32_t>((published::As<Owner>(o).*get)())); };
  p.Set = [set](TObject& o, const TStreamValue& v) { (published::As<Owner>(o).*set)(static_cast<TColor>(v.Integer)); };
  return p;
}

// A string list stored as the value "<Name>.Strings": a list (tag 1) of its
// strings, ended by 0; an empty list is not written. Anything but a list of
// strings is refused with the filer's EFilerError before set is called.
inline void DefineStrings(TFiler& Filer, const QString& Name, const QStringList& Lines,
                          const std::function<void(const QStringList&)>& Set) {
  Filer.DefineProperty(
      Name + QStringLiteral(".Strings"),
      [Set](TReader& reader) {
        if (reader.ReadValue() != vaList) throw EFilerError("Invalid property value");
        QStringList read;
        while (reader.NextValue() != vaNull) read << reader.ReadString();
        reader.ReadValue();
        Set(read);
      },
      [Lines](TWriter& writer) {
        writer.WriteValue(vaList);
        for (const QString& line : Lines) writer.WriteString(line);
        writer.WriteValue(vaNull);
      },
      !Lines.isEmpty());
}

}  // namespace gui_published
