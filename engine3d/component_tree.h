#pragma once
// The component stream as a tree: what a "TPF0" stream holds, read whole and
// checked before anything is built from it, written back byte for byte, and
// turned into its text form and back.
//
// Binary form: the signature "TPF0", then one object: its class name and its
// name (each a 1-byte length and Latin-1 bytes), its properties as (name,
// tagged value) pairs ended by a 0 byte, its child objects, a 0 byte. Values
// (tags of component_streams.h): integers 2-4, extended 5 (10 bytes), strings
// 6, 12, 18, 20, identifier 7, false 8, true 9, binary 10 (4-byte length and
// bytes), set 11 (names ended by an empty one), nil 13, collection 14 (each
// item a property list between 1 and 0, the collection ended by 0), single 15,
// list 1 (tagged values ended by 0; a string list is a list of strings).
//
// Text form:
//   object Name: TClass          (object TClass for a nameless object)
//     Property = value
//     object Child: TChildClass
//     end
//   end
// with numbers (a single carries the suffix s, an extended always shows a
// point or an exponent), 'quoted' strings (#nnn for a character outside
// printable ASCII), identifiers, True, False, nil, [a, b] sets, binary data as
// upper-case hex in braces, collections as <item ... end> and lists as
// (value value ...), one value a line. Binary -> text ->
// binary gives back the same bytes for every stream this engine writes.
//
// Failures raise EReadError naming what was wrong: "Stream read error" for a
// short stream, "Invalid stream format" for a wrong signature, "Invalid
// property value" for an unknown tag, "Line n: ..." for text that does not
// parse. A length longer than what is left of the stream is refused before
// anything is allocated for it; nesting deeper than 256 levels is refused.

#include "engine3d/component_streams.h"
#include "platform/rtl/streams.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct TStreamProperty;

struct TStreamValue {
  TValueType Type = vaNull;
  int32_t Integer = 0;             // vaInt8, vaInt16, vaInt32
  long double Extended = 0;        // vaExtended
  float Single = 0;                // vaSingle
  QString Text;                    // the string forms and vaIdent
  QByteArray Bytes;                // vaBinary
  QStringList Names;               // vaSet
  std::vector<std::vector<TStreamProperty>> Items;  // vaCollection
  std::vector<TStreamValue> List;                   // vaList

  static TStreamValue OfInteger(int32_t v);
  static TStreamValue OfSingle(float v);
  static TStreamValue OfExtended(long double v);
  static TStreamValue OfBoolean(bool v);
  // The string form the writer would choose for the text (TWriter::WriteString).
  static TStreamValue OfString(const QString& v);
  static TStreamValue OfIdent(const QString& v);
  static TStreamValue OfSet(const QStringList& v);
  static TStreamValue OfBinary(const QByteArray& v);
  static TStreamValue OfNil();

  bool IsInteger() const { return Type == vaInt8 || Type == vaInt16 || Type == vaInt32; }
  bool IsString() const { return Type == vaString || Type == vaLString || Type == vaWString || Type == vaUTF8String; }
  bool IsFloat() const { return Type == vaSingle || Type == vaExtended; }
  long double AsFloat() const { return Type == vaSingle ? Single : Type == vaExtended ? Extended : Integer; }
};

struct TStreamProperty {
  QString Name;
  TStreamValue Value;
};

struct TStreamObject {
  QString ClassName;
  QString Name;
  std::vector<TStreamProperty> Properties;
  std::vector<TStreamObject> Children;
};

// One tagged value.
TStreamValue ReadStreamValue(TStream& Stream);
void WriteStreamValue(TStream& Stream, const TStreamValue& Value);
// The value's stream bytes: two values are the same when these are.
QByteArray StreamValueBytes(const TStreamValue& Value);

// The object after the signature; the stream is left after the object.
TStreamObject ReadStreamObject(TStream& Stream);
void WriteStreamObject(TStream& Stream, const TStreamObject& Object);
// The signature, then the object.
TStreamObject ReadComponentStream(TStream& Stream);
void WriteComponentStream(TStream& Stream, const TStreamObject& Object);

QString StreamObjectToText(const TStreamObject& Object);
TStreamObject TextToStreamObject(const QString& Text);

// Whether the text form can write name as an identifier and read it back (an
// object's or a class's name, a property path, an enumeration or a reference):
// an ASCII letter or '_', then ASCII letters, digits, '_' and '.'. A reader that
// takes names from a binary stream refuses others, or the text form of what it
// read would not parse.
bool IsTextIdentifier(const QString& name);

// Stream to stream, from the input's position to the output's; the text is
// UTF-8.
void ObjectBinaryToText(TStream& Input, TStream& Output);
void ObjectTextToBinary(TStream& Input, TStream& Output);
