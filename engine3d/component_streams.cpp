/*
 * Writes and reads self-describing values, choosing compact forms on output and accepting any form
 * of the requested kind on input. Objects describe their stored data once, through
 * DefinePropertiesOn, which calls back into the filer: the writer emits each definition that has
 * data, while the reader lets through only the one matching the name it has just read. That
 * pending name is the reader's sole state besides the stream position.
 */
#include "engine3d/component_streams.h"

#include <QByteArray>

#include <limits>

// ---- TWriter -----------------------------------------------------------------------

void TWriter::WriteValue(TValueType Value) { Stream().WriteValue<uint8_t>(Value); }

void TWriter::Write(const void* Buffer, int64_t Count) { Stream().WriteBuffer(Buffer, Count); }

// The narrowest signed type that holds the value wins: 127 takes one byte after the tag, 128 takes
// two and 32768 takes four.
void WriteTaggedInteger(TStream& Stream, int32_t Value) {
  if (Value >= std::numeric_limits<int8_t>::min() && Value <= std::numeric_limits<int8_t>::max()) {
    Stream.WriteValue<uint8_t>(vaInt8);
    Stream.WriteValue<int8_t>(static_cast<int8_t>(Value));
  } else if (Value >= std::numeric_limits<int16_t>::min() && Value <= std::numeric_limits<int16_t>::max()) {
    Stream.WriteValue<uint8_t>(vaInt16);
    Stream.WriteValue<int16_t>(static_cast<int16_t>(Value));
  } else {
    Stream.WriteValue<uint8_t>(vaInt32);
    Stream.WriteValue<int32_t>(Value);
  }
}

// The tag must already be consumed. Reading through the signed type restores negative values, and
// a foreign tag leaves both Value and the stream untouched.
bool ReadTaggedInteger(TStream& Stream, TValueType Tag, int32_t& Value) {
  switch (Tag) {
    case vaInt8:
      Value = Stream.ReadValue<int8_t>();
      return true;
    case vaInt16:
      Value = Stream.ReadValue<int16_t>();
      return true;
    case vaInt32:
      Value = Stream.ReadValue<int32_t>();
      return true;
    default:
      return false;
  }
}

void TWriter::WriteInteger(int32_t Value) { WriteTaggedInteger(Stream(), Value); }

void TWriter::WriteString(const QString& Value) {
  const QByteArray utf8 = Value.toUtf8();
  // UTF-8 is used only if it beats two bytes per UTF-16 unit, and a byte count equal to the unit
  // count means plain ASCII. "né" has 3 bytes for 2 units and goes out as UTF-8; "é" alone has 2
  // for 1 and goes out wide. An empty string also fails the test and becomes a wide string of
  // count 0.
  if (utf8.size() < Value.size() * 2) {
    if (utf8.size() != Value.size()) {
      WriteValue(vaUTF8String);
      Stream().WriteValue<int32_t>(static_cast<int32_t>(utf8.size()));
    } else if (utf8.size() <= 255) {
      WriteValue(vaString);
      Stream().WriteValue<uint8_t>(static_cast<uint8_t>(utf8.size()));
    } else {
      WriteValue(vaLString);
      Stream().WriteValue<int32_t>(static_cast<int32_t>(utf8.size()));
    }
    Write(utf8.constData(), utf8.size());
    return;
  }
  WriteValue(vaWString);
  Stream().WriteValue<int32_t>(static_cast<int32_t>(Value.size()));
  Write(Value.utf16(), Value.size() * 2);
}

void TWriter::WritePropName(const QString& Name) {
  // Cut to 255 bytes so that the length fits its single byte.
  const QByteArray latin = Name.toLatin1().left(255);
  Stream().WriteValue<uint8_t>(static_cast<uint8_t>(latin.size()));
  Write(latin.constData(), latin.size());
}

// No end mark follows the last property, so the reading side must know when to stop calling
// ReadProperty.
void TWriter::WriteDefinedProperties(TPersistent& Instance) { Instance.DefinePropertiesOn(*this); }

void TWriter::DefineProperty(const QString& Name, const TReaderProc& /*ReadData*/, const TWriterProc& WriteData,
                             bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  // No length surrounds the value, so WriteData must write exactly what the matching ReadData
  // consumes.
  WriteData(*this);
}

void TWriter::DefineBinaryProperty(const QString& Name, const TStreamProc& /*ReadData*/,
                                   const TStreamProc& WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  // The length precedes the bytes but is known only after WriteData has run, hence the detour
  // through memory.
  TMemoryStream data;
  WriteData(data);
  WriteValue(vaBinary);
  Stream().WriteValue<int32_t>(static_cast<int32_t>(data.Size()));
  Write(data.Bytes().constData(), data.Size());
}

// ---- TReader -----------------------------------------------------------------------

void TReader::PropValueError() { throw EFilerError("Invalid property value"); }

// The byte is not checked against the known tags; callers reject what they do not handle.
TValueType TReader::ReadValue() { return static_cast<TValueType>(Stream().ReadValue<uint8_t>()); }

TValueType TReader::NextValue() {
  const TValueType value = ReadValue();
  // Stepping back over the tag needs a stream that can seek.
  Stream().Seek(-1, soCurrent);
  return value;
}

void TReader::Read(void* Buffer, int64_t Count) { Stream().ReadBuffer(Buffer, Count); }

int32_t TReader::ReadInteger() {
  int32_t value = 0;
  if (!ReadTaggedInteger(Stream(), ReadValue(), value)) PropValueError();
  return value;
}

QString TReader::ReadString() {
  const TValueType kind = ReadValue();
  int64_t count = 0;
  switch (kind) {
    case vaString:
      count = Stream().ReadValue<uint8_t>();
      break;
    case vaLString:
    case vaUTF8String:
    case vaWString:
      count = Stream().ReadValue<int32_t>();
      break;
    default:
      PropValueError();
  }
  // A negative length or one past the stream's end is a damaged value, not a
  // request for that much memory.
  if (count < 0) PropValueError();
  // Wide strings count UTF-16 units, so a count of 3 needs 6 bytes. The 64-bit product cannot
  // overflow, as count comes from at most 32 bits.
  const int64_t unit = kind == vaWString ? 2 : 1;
  if (count * unit > Stream().Size() - Stream().Position()) throw EReadError();
  if (kind == vaWString) {
    QString text(static_cast<qsizetype>(count), QChar());
    Read(text.data(), count * 2);
    return text;
  }
  QByteArray bytes(static_cast<qsizetype>(count), '\0');
  Read(bytes.data(), count);
  // The single-byte forms hold ASCII as written here; older writers put the
  // code page's bytes there, which Latin-1 keeps one to one.
  return kind == vaUTF8String ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QString TReader::ReadPropName() {
  const uint8_t length = Stream().ReadValue<uint8_t>();
  QByteArray bytes(length, '\0');
  Read(bytes.data(), length);
  return QString::fromLatin1(bytes);
}

void TReader::ReadProperty(TPersistent& Instance) {
  // The pending name is a handshake: the definition that claims it clears it, so a name still
  // present after DefinePropertiesOn was claimed by nobody.
  prop_name_ = ReadPropName();
  const QString name = prop_name_;
  Instance.DefinePropertiesOn(*this);
  if (!prop_name_.isEmpty()) {
    prop_name_.clear();
    throw EFilerError(("Property " + name + " does not exist").toStdString());
  }
}

void TReader::DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc& /*WriteData*/,
                             bool /*HasData*/) {
  if (prop_name_.isEmpty() || Name.compare(prop_name_, Qt::CaseInsensitive) != 0 || !ReadData) return;
  // Cleared before the callback runs, so that a later definition of the same name does not read
  // again and ReadData may itself call ReadProperty on this reader.
  prop_name_.clear();
  ReadData(*this);
}

void TReader::DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData,
                                   const TStreamProc& /*WriteData*/, bool /*HasData*/) {
  if (prop_name_.isEmpty() || Name.compare(prop_name_, Qt::CaseInsensitive) != 0 || !ReadData) return;
  prop_name_.clear();
  if (ReadValue() != vaBinary) PropValueError();
  const int32_t count = Stream().ReadValue<int32_t>();
  if (count < 0) PropValueError();
  // Checked before the buffer is allocated, so a damaged length cannot request more memory than
  // the stream has bytes left.
  if (count > Stream().Size() - Stream().Position()) throw EReadError();
  QByteArray bytes(count, '\0');
  Read(bytes.data(), count);
  // ReadData sees only its own block. Even if it reads less than that, the main stream already
  // stands at the next item.
  TMemoryStream data(bytes);
  ReadData(data);
}
