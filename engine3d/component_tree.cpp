/*
 * Converts between the tagged binary stream and a tree of objects, properties and values. Reading
 * and writing are two sets of mutually recursive functions that mirror each other: an object holds
 * a property list and child objects, a property holds a value, and a collection or list value
 * leads back to properties or values. Zero bytes end the open-ended sequences, so both sides must
 * agree on where each one stands. A value's Type selects which of its fields carries the data, and
 * the Of... functions set the two together. Reading limits nesting and checks 4-byte lengths
 * before allocating.
 */
#include "engine3d/component_tree.h"

#include "platform/rtl/extended.h"

#include <QChar>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace component_tree_unit {

constexpr int kMaxDepth = 256;
// Four characters without a terminating zero, so it is compared and written with an explicit
// length of 4.
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

[[noreturn]] void InvalidValue() { throw EReadError("Invalid property value"); }

int64_t Remaining(TStream& stream) { return stream.Size() - stream.Position(); }

// The root is at depth 0, so 256 still passes and 257 raises.
void CheckDepth(int depth) {
  if (depth > kMaxDepth) throw EReadError("Objects nested too deeply");
}

// The length is a single byte, so at most 255 bytes are allocated and no check against the rest of
// the stream is made first.
QString ReadShortString(TStream& stream) {
  const uint8_t length = stream.ReadValue<uint8_t>();
  QByteArray bytes(length, '\0');
  stream.ReadBuffer(bytes.data(), length);
  return QString::fromLatin1(bytes);
}

// Cuts the text to 255 bytes, the most the length byte can state. An empty text becomes a single 0
// byte, the same byte that ends a property list or a set.
void WriteShortString(TStream& stream, const QString& text) {
  const QByteArray latin = text.toLatin1().left(255);
  stream.WriteValue<uint8_t>(static_cast<uint8_t>(latin.size()));
  stream.WriteBuffer(latin.constData(), latin.size());
}

// A length read from the stream, refused when negative or longer than what
// is left: nothing is allocated for a damaged length.
int64_t ReadLength(TStream& stream, int64_t unit) {
  const int32_t count = stream.ReadValue<int32_t>();
  if (count < 0) InvalidValue();
  // Multiplied in 64 bits, so a large count cannot overflow. With unit 2, a count of 6 needs 12
  // bytes and is refused when 10 are left.
  if (static_cast<int64_t>(count) * unit > Remaining(stream)) throw EReadError();
  return count;
}

std::vector<TStreamProperty> ReadPropertyList(TStream& stream, int depth);

// Reads the tag, then the payload that belongs to it. The tag is kept as read, so writing the
// value back uses the same form. The depth is that of the owner and grows in collections and
// lists.
TStreamValue ReadValue(TStream& stream, int depth) {
  TStreamValue value;
  value.Type = static_cast<TValueType>(stream.ReadValue<uint8_t>());
  switch (value.Type) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
      ReadTaggedInteger(stream, value.Type, value.Integer);
      break;
    case vaExtended:
      value.Extended = ReadExtended(stream);
      break;
    case vaSingle:
      value.Single = stream.ReadValue<float>();
      break;
    case vaString: {
      const uint8_t length = stream.ReadValue<uint8_t>();
      QByteArray bytes(length, '\0');
      stream.ReadBuffer(bytes.data(), length);
      value.Text = QString::fromLatin1(bytes);
      break;
    }
    case vaLString:
    case vaUTF8String: {
      QByteArray bytes(static_cast<qsizetype>(ReadLength(stream, 1)), '\0');
      stream.ReadBuffer(bytes.data(), bytes.size());
      value.Text = value.Type == vaUTF8String ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
      break;
    }
    case vaWString: {
      // The count is in UTF-16 units, hence the unit of 2 here and the doubled byte count in the
      // read.
      QString text(static_cast<qsizetype>(ReadLength(stream, 2)), QChar());
      stream.ReadBuffer(text.data(), text.size() * 2);
      value.Text = text;
      break;
    }
    case vaIdent:
      value.Text = ReadShortString(stream);
      break;
    case vaFalse:
    case vaTrue:
    case vaNil:
      break;
    case vaBinary: {
      value.Bytes = QByteArray(static_cast<qsizetype>(ReadLength(stream, 1)), '\0');
      stream.ReadBuffer(value.Bytes.data(), value.Bytes.size());
      break;
    }
    case vaSet:
      // An empty name, a lone 0 byte, ends the set.
      for (;;) {
        const QString name = ReadShortString(stream);
        if (name.isEmpty()) break;
        value.Names << name;
      }
      break;
    case vaCollection:
      // Checked before descending, so nesting in the input cannot drive the recursion without
      // limit.
      CheckDepth(depth + 1);
      for (;;) {
        const auto marker = static_cast<TValueType>(stream.ReadValue<uint8_t>());
        if (marker == vaNull) break;
        // Each item must open with the vaList marker; its properties run to their own 0 byte, and
        // then the next marker or vaNull follows.
        if (marker != vaList) InvalidValue();
        value.Items.push_back(ReadPropertyList(stream, depth + 1));
      }
      break;
    case vaList:
      CheckDepth(depth + 1);
      for (;;) {
        if (stream.ReadValue<uint8_t>() == vaNull) break;
        // The byte just tested is the tag of the next element, so it is put back for ReadValue to
        // read again. This requires a stream that can seek.
        stream.Seek(-1, soCurrent);
        value.List.push_back(ReadValue(stream, depth + 1));
      }
      break;
    default:
      InvalidValue();
  }
  return value;
}

// Reads pairs until an empty name, which is why a property needs a name that is not empty.
std::vector<TStreamProperty> ReadPropertyList(TStream& stream, int depth) {
  std::vector<TStreamProperty> properties;
  for (;;) {
    QString name = ReadShortString(stream);
    if (name.isEmpty()) break;
    properties.push_back({std::move(name), ReadValue(stream, depth)});
  }
  return properties;
}

void WritePropertyList(TStream& stream, const std::vector<TStreamProperty>& properties);

// Writes the tag, then the field that the tag selects, so Type and field must match. The integer
// tags must also be wide enough: 300 under vaInt8 would be stored as 44. OfInteger picks a fitting
// tag.
void WriteValue(TStream& stream, const TStreamValue& value) {
  stream.WriteValue<uint8_t>(value.Type);
  switch (value.Type) {
    case vaInt8:
      stream.WriteValue<int8_t>(static_cast<int8_t>(value.Integer));
      break;
    case vaInt16:
      stream.WriteValue<int16_t>(static_cast<int16_t>(value.Integer));
      break;
    case vaInt32:
      stream.WriteValue<int32_t>(value.Integer);
      break;
    case vaExtended:
      WriteExtended(stream, value.Extended);
      break;
    case vaSingle:
      stream.WriteValue<float>(value.Single);
      break;
    case vaString: {
      const QByteArray bytes = value.Text.toLatin1().left(255);
      stream.WriteValue<uint8_t>(static_cast<uint8_t>(bytes.size()));
      stream.WriteBuffer(bytes.constData(), bytes.size());
      break;
    }
    case vaLString:
    case vaUTF8String: {
      // The length written is that of the encoded bytes, not of the characters: é counts as 2 in
      // UTF-8 and as 1 in Latin-1.
      const QByteArray bytes = value.Type == vaUTF8String ? value.Text.toUtf8() : value.Text.toLatin1();
      stream.WriteValue<int32_t>(static_cast<int32_t>(bytes.size()));
      stream.WriteBuffer(bytes.constData(), bytes.size());
      break;
    }
    case vaWString:
      stream.WriteValue<int32_t>(static_cast<int32_t>(value.Text.size()));
      stream.WriteBuffer(value.Text.utf16(), value.Text.size() * 2);
      break;
    case vaIdent:
      WriteShortString(stream, value.Text);
      break;
    case vaBinary:
      stream.WriteValue<int32_t>(static_cast<int32_t>(value.Bytes.size()));
      stream.WriteBuffer(value.Bytes.constData(), value.Bytes.size());
      break;
    case vaSet:
      for (const QString& name : value.Names) WriteShortString(stream, name);
      stream.WriteValue<uint8_t>(0);
      break;
    case vaCollection:
      for (const auto& item : value.Items) {
        // Opens the item with the marker ReadValue expects. An empty collection is just its tag
        // and vaNull.
        stream.WriteValue<uint8_t>(vaList);
        WritePropertyList(stream, item);
      }
      stream.WriteValue<uint8_t>(vaNull);
      break;
    case vaList:
      // Elements carry their own tags. An element of type vaNull would read back as the end of the
      // list.
      for (const TStreamValue& item : value.List) WriteValue(stream, item);
      stream.WriteValue<uint8_t>(vaNull);
      break;
    // False, true and nil arrive here: the tag already written is the whole value.
    default:
      break;
  }
}

void WritePropertyList(TStream& stream, const std::vector<TStreamProperty>& properties) {
  for (const TStreamProperty& property : properties) {
    WriteShortString(stream, property.Name);
    WriteValue(stream, property.Value);
  }
  stream.WriteValue<uint8_t>(0);
}

// Reads in the fixed order class, name, properties, children. An empty class name is refused,
// since its 0 byte is what marks the end of the children.
TStreamObject ReadObject(TStream& stream, int depth) {
  CheckDepth(depth);
  TStreamObject object;
  object.ClassName = ReadShortString(stream);
  if (object.ClassName.isEmpty()) InvalidValue();
  object.Name = ReadShortString(stream);
  object.Properties = ReadPropertyList(stream, depth);
  for (;;) {
    const uint8_t next = stream.ReadValue<uint8_t>();
    if (next == 0) break;
    // A byte other than 0 is the length of the next child's class name, 7 for TButton, so it is
    // put back for ReadObject.
    stream.Seek(-1, soCurrent);
    object.Children.push_back(ReadObject(stream, depth + 1));
  }
  return object;
}

// The mirror of ReadObject. A nameless TForm with no properties or children takes 9 bytes: 5 and
// the five letters, then a 0 each for the name, the properties and the children.
void WriteObject(TStream& stream, const TStreamObject& object) {
  WriteShortString(stream, object.ClassName);
  WriteShortString(stream, object.Name);
  WritePropertyList(stream, object.Properties);
  for (const TStreamObject& child : object.Children) WriteObject(stream, child);
  stream.WriteValue<uint8_t>(0);
}

}  // namespace component_tree_unit

// ---- Values -----------------------------------------------------------------------------

TStreamValue TStreamValue::OfInteger(int32_t v) {
  TStreamValue value;
  // Takes the narrowest tag that holds the value: 127 gives vaInt8, 128 vaInt16 and 40000 vaInt32.
  value.Type = v >= std::numeric_limits<int8_t>::min() && v <= std::numeric_limits<int8_t>::max()     ? vaInt8
               : v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max() ? vaInt16
                                                                                                       : vaInt32;
  value.Integer = v;
  return value;
}

TStreamValue TStreamValue::OfSingle(float v) {
  TStreamValue value;
  value.Type = vaSingle;
  value.Single = v;
  return value;
}

TStreamValue TStreamValue::OfExtended(long double v) {
  TStreamValue value;
  value.Type = vaExtended;
  value.Extended = v;
  return value;
}

// The tag alone carries the truth value; no other field is set.
TStreamValue TStreamValue::OfBoolean(bool v) {
  TStreamValue value;
  value.Type = v ? vaTrue : vaFalse;
  return value;
}

// Compares the UTF-8 size with the UTF-16 size in bytes. "abc" is 3 against 6 and pure ASCII, so
// vaString, or vaLString beyond 255 bytes. "né" is 3 against 4, so vaUTF8String. "é" is 2 against
// 2, so vaWString, and so is the empty text, at 0 against 0.
TStreamValue TStreamValue::OfString(const QString& v) {
  TStreamValue value;
  const QByteArray utf8 = v.toUtf8();
  if (utf8.size() < v.size() * 2)
    value.Type = utf8.size() != v.size() ? vaUTF8String : utf8.size() <= 255 ? vaString : vaLString;
  else
    value.Type = vaWString;
  value.Text = v;
  return value;
}

TStreamValue TStreamValue::OfIdent(const QString& v) {
  TStreamValue value;
  value.Type = vaIdent;
  value.Text = v;
  return value;
}

TStreamValue TStreamValue::OfSet(const QStringList& v) {
  TStreamValue value;
  value.Type = vaSet;
  value.Names = v;
  return value;
}

TStreamValue TStreamValue::OfBinary(const QByteArray& v) {
  TStreamValue value;
  value.Type = vaBinary;
  value.Bytes = v;
  return value;
}

TStreamValue TStreamValue::OfNil() {
  TStreamValue value;
  value.Type = vaNil;
  return value;
}

// ---- Binary form -----------------------------------------------------------------------

TStreamValue ReadStreamValue(TStream& Stream) { return component_tree_unit::ReadValue(Stream, 0); }

void WriteStreamValue(TStream& Stream, const TStreamValue& Value) { component_tree_unit::WriteValue(Stream, Value); }

// Serializes into memory, so a comparison covers the tag too: 5 stored as vaInt8 differs from 5
// stored as vaInt16.
QByteArray StreamValueBytes(const TStreamValue& Value) {
  TMemoryStream stream;
  WriteStreamValue(stream, Value);
  return stream.Bytes();
}

TStreamObject ReadStreamObject(TStream& Stream) { return component_tree_unit::ReadObject(Stream, 0); }

void WriteStreamObject(TStream& Stream, const TStreamObject& Object) {
  component_tree_unit::WriteObject(Stream, Object);
}

TStreamObject ReadComponentStream(TStream& Stream) {
  char signature[4] = {};
  // Read returns the number of bytes it got, so a stream shorter than the signature is reported as
  // a wrong format and not as a read error.
  if (Stream.Read(signature, 4) != 4 || std::memcmp(signature, component_tree_unit::kSignature, 4) != 0)
    throw EReadError("Invalid stream format");
  return ReadStreamObject(Stream);
}

void WriteComponentStream(TStream& Stream, const TStreamObject& Object) {
  Stream.WriteBuffer(component_tree_unit::kSignature, 4);
  WriteStreamObject(Stream, Object);
}
