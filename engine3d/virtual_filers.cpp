/*
 * Writes values to a stream as a tag byte plus payload and reads them back, checking tags and
 * lengths on the way in. The string list code uses only the virtual read and write calls, so it
 * works over whichever format a derived class supplies. In the binary reader each typed read first
 * consumes the tag, then the payload that tag selects, so reads must follow the order of the
 * writes. Nothing is buffered here: the stream's position is the only state that carries over
 * between calls.
 */
#include "engine3d/virtual_filers.h"

#include "platform/rtl/ansi.h"
#include "platform/rtl/extended.h"
#include "platform/rtl/sys_utils.h"

#include <limits>

// ---- Class references ------------------------------------------------------------

const TVirtualReaderClass& TVirtualReader::StaticClass() {
  // Built on the first call and shared afterwards, so its address can serve as the parent link of
  // derived classes. The null constructor entry fits an abstract class, which cannot be
  // instantiated.
  static const TVirtualReaderClass info("TVirtualReader", nullptr, nullptr);
  return info;
}

const TVirtualWriterClass& TVirtualWriter::StaticClass() {
  static const TVirtualWriterClass info("TVirtualWriter", nullptr, nullptr);
  return info;
}

const TVirtualReaderClass& TBinaryReader::StaticClass() {
  // Calling the parent's StaticClass here makes sure the parent's record exists before this one
  // refers to it.
  static const TVirtualReaderClass info("TBinaryReader", &TVirtualReader::StaticClass(),
                                        &TVirtualReaderClass::Construct<TBinaryReader>);
  return info;
}

const TVirtualWriterClass& TBinaryWriter::StaticClass() {
  static const TVirtualWriterClass info("TBinaryWriter", &TVirtualWriter::StaticClass(),
                                        &TVirtualWriterClass::Construct<TBinaryWriter>);
  return info;
}

// ---- TVirtualReader / TVirtualWriter ---------------------------------------------

void TVirtualReader::ReadTypeError() const {
  // ClassName goes through the virtual ClassType, so the message names the derived reader actually
  // in use.
  throw EReadError(Format("%s, read type error", {ClassName()}).toStdString());
}

void TVirtualReader::ReadTStrings(TStringsLines& Strings) {
  const bool storeObjects = ReadBoolean();
  const int32_t count = ReadInteger();
  // Must come before the cast to size_t below, which would turn -1 into an enormous reservation.
  if (count < 0) throw EReadError();
  // Every line takes at least one byte, so a count past the stream's end is
  // damage, not a reason to reserve memory.
  if (count > Stream().Size() - Stream().Position()) throw EReadError();
  // Lines collect in a local list and move out only at the end, so an exception halfway leaves the
  // caller's Strings unchanged.
  TStringsLines lines;
  lines.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TStringsLine line;
    line.Text = ReadString();
    if (storeObjects) line.Object = ReadInteger();
    lines.push_back(std::move(line));
  }
  Strings = std::move(lines);
}

void TVirtualWriter::WriteTStrings(const TStringsLines* Strings, bool storeObjects) {
  WriteBoolean(storeObjects);
  // A null list still gets its flag and a zero count, so it reads back as an empty list.
  if (Strings == nullptr) {
    WriteInteger(0);
    return;
  }
  WriteInteger(static_cast<int32_t>(Strings->size()));
  for (const TStringsLine& line : *Strings) {
    WriteString(line.Text);
    if (storeObjects) WriteInteger(line.Object);
  }
}

// ---- TBinaryReader ---------------------------------------------------------------

void TBinaryReader::Read(void* Buffer, int64_t Count) { Stream().ReadBuffer(Buffer, Count); }

TValueType TBinaryReader::ReadTag() { return static_cast<TValueType>(Stream().ReadValue<uint8_t>()); }

TValueType TBinaryReader::NextValue() {
  const TValueType tag = ReadTag();
  // Stepping back over the tag needs a stream that can seek.
  Stream().Seek(-1, soCurrent);
  return tag;
}

int32_t TBinaryReader::ReadInteger() {
  int32_t value = 0;
  if (!ReadTaggedInteger(Stream(), ReadTag(), value)) ReadTypeError();
  return value;
}

bool TBinaryReader::ReadBoolean() {
  switch (ReadTag()) {
    case vaTrue:
      return true;
    case vaFalse:
      return false;
    default:
      ReadTypeError();
  }
}

int64_t TBinaryReader::ReadLength(int Size, int64_t UnitSize) {
  const int64_t length = Size == 1 ? Stream().ReadValue<uint8_t>() : Stream().ReadValue<int32_t>();
  // Tested after the length field is consumed and before the caller allocates. With UnitSize 2, a
  // length of 5 needs 10 bytes and fails if 9 remain. The product is 64-bit, so a large 32-bit
  // length cannot overflow it.
  if (length < 0 || length * UnitSize > Stream().Size() - Stream().Position()) throw EReadError();
  return length;
}

QString TBinaryReader::ReadString() {
  const TValueType tag = ReadTag();
  switch (tag) {
    case vaString:
    case vaLString: {
      QByteArray bytes(static_cast<qsizetype>(ReadLength(tag == vaString ? 1 : 4, 1)), '\0');
      Read(bytes.data(), bytes.size());
      return AnsiToString(bytes);
    }
    case vaWString: {
      // The length counts UTF-16 units, hence twice as many bytes are read straight into the
      // string's storage.
      QString text(static_cast<qsizetype>(ReadLength(4, 2)), QChar());
      Read(text.data(), text.size() * 2);
      return text;
    }
    case vaUTF8String: {
      QByteArray bytes(static_cast<qsizetype>(ReadLength(4, 1)), '\0');
      Read(bytes.data(), bytes.size());
      return DecodeFilerUtf8(bytes);
    }
    default:
      ReadTypeError();
  }
}

long double TBinaryReader::ReadFloat() {
  if (ReadTag() != vaExtended) ReadTypeError();
  return ReadExtended(Stream());
}

void TBinaryReader::ReadListBegin() {
  if (ReadTag() != vaList) ReadTypeError();
}

void TBinaryReader::ReadListEnd() {
  if (ReadTag() != vaNull) ReadTypeError();
}

// Only peeks: after a true result the end tag is still in the stream and ReadListEnd must consume
// it.
bool TBinaryReader::EndOfList() { return NextValue() == vaNull; }

// ---- TBinaryWriter ---------------------------------------------------------------

void TBinaryWriter::Write(const void* Buffer, int64_t Count) { Stream().WriteBuffer(Buffer, Count); }

void TBinaryWriter::WriteTag(TValueType Tag) { Stream().WriteValue<uint8_t>(Tag); }

void TBinaryWriter::WriteInteger(int32_t anInteger) { WriteTaggedInteger(Stream(), anInteger); }

// The tag is the whole value; no payload follows.
void TBinaryWriter::WriteBoolean(bool aBoolean) { WriteTag(aBoolean ? vaTrue : vaFalse); }

void TBinaryWriter::WriteString(const QString& aString) { WriteWideString(aString); }

void TBinaryWriter::WriteFloat(long double aFloat) {
  WriteTag(vaExtended);
  WriteExtended(Stream(), aFloat);
}

void TBinaryWriter::WriteListBegin() { WriteTag(vaList); }

void TBinaryWriter::WriteListEnd() { WriteTag(vaNull); }

void TBinaryWriter::WriteAnsiString(const QByteArray& aString) {
  // 255 is the largest size the one-byte length field can hold.
  if (aString.size() < 256) {
    WriteTag(vaString);
    Stream().WriteValue<uint8_t>(static_cast<uint8_t>(aString.size()));
  } else {
    WriteTag(vaLString);
    Stream().WriteValue<int32_t>(static_cast<int32_t>(aString.size()));
  }
  Write(aString.constData(), aString.size());
}

void TBinaryWriter::WriteWideString(const QString& aString) {
  WriteTag(vaWString);
  // Counts UTF-16 units, so a surrogate pair counts as two. A text of 3 units takes 1 + 4 + 6 = 11
  // bytes.
  Stream().WriteValue<int32_t>(static_cast<int32_t>(aString.size()));
  Write(aString.utf16(), aString.size() * 2);
}

// ---- UTF-8 -----------------------------------------------------------------------

QString DecodeFilerUtf8(const QByteArray& Bytes) {
  constexpr char16_t kReplacement = 0xFFFD;
  const auto* bytes = reinterpret_cast<const uint8_t*>(Bytes.constData());
  const qsizetype size = Bytes.size();
  QString text;
  // Enough for the whole result: no sequence yields more units than it has bytes, four bytes
  // giving at most two.
  text.reserve(size);
  qsizetype i = 0;
  while (i < size) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      text.append(QChar(lead));
      ++i;
      continue;
    }
    // Lead bytes announce up to six bytes; five and six can only hold code
    // points past U+10FFFF and so always become U+FFFD.
    int length = 0;
    uint32_t code = 0;
    if (lead >= 0xC0 && lead <= 0xDF) length = 2, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF7) length = 4, code = lead & 0x07u;
    else if (lead >= 0xF8 && lead <= 0xFB) length = 5, code = lead & 0x03u;
    else if (lead >= 0xFC && lead <= 0xFD) length = 6, code = lead & 0x01u;
    if (length == 0) {  // a stray continuation byte, FE or FF
      text.append(QChar(kReplacement));
      ++i;
      continue;
    }
    int taken = 1;
    // Stops at the first byte that is not a continuation and leaves it for the next round, so E2
    // 82 41 gives one U+FFFD and then "A". For E2 82 AC the code grows from 2 to 0x82 to 0x20AC.
    while (taken < length && i + taken < size && (bytes[i + taken] & 0xC0u) == 0x80u) {
      code = (code << 6) | (bytes[i + taken] & 0x3Fu);
      ++taken;
    }
    i += taken;
    static constexpr uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The length > 4 test must precede the table lookup, which has entries only up to index 4. The
    // table holds the smallest code each length may encode: C0 80 decodes to 0, below 0x80, and is
    // replaced.
    if (taken < length || length > 4 || code < kShortest[length] || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      text.append(QChar(kReplacement));
      continue;
    }
    // Codes past 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits
    // 0x3D give D83D and lower ten bits 0x200 give DE00.
    if (code > 0xFFFF) {
      text.append(QChar(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10))));
      text.append(QChar(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF))));
    } else {
      text.append(QChar(static_cast<char16_t>(code)));
    }
  }
  return text;
}
