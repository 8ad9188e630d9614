#pragma once
// The engine's own value filers over a stream, apart from the component
// streams: TVirtualReader and TVirtualWriter are the abstract pair that
// persistent objects talk to; TBinaryReader and TBinaryWriter are the compact
// tagged form. Every value starts with a tag byte (TValueType); numbers are
// little-endian:
//   0 end of list, 1 begin of list
//   2/3/4 integer of 1, 2 or 4 signed bytes (the writer picks the shortest)
//   5 float: the 10-byte extended value
//   6 8-bit text, 1-byte length; 12 the same with a 4-byte length (code page text)
//   8 false, 9 true
//   18 UTF-16 text: 4-byte count of units, 2 bytes each (what WriteString writes)
//   20 UTF-8 text: 4-byte count of bytes (read only)
//
// Reading checks everything the stream delivers: a value cut by the stream's
// end raises EReadError before anything is kept, and so does a length that is
// negative or larger than what is left. A value of another kind than asked
// raises EReadError "<reader class>, read type error" with the stream past the
// tag. Malformed UTF-8 (a bad or missing continuation byte, an overlong or
// surrogate sequence, a code point past U+10FFFF) reads as U+FFFD.
//
// The stream is not owned. Threads: one thread at a time.

#include "engine3d/component_streams.h"
#include "engine3d/runtime_classes.h"
#include "platform/rtl/streams.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// A line of a string list and the integer that rides with it.
struct TStringsLine {
  QString Text;
  int32_t Object = 0;
  friend bool operator==(const TStringsLine&, const TStringsLine&) = default;
};
using TStringsLines = std::vector<TStringsLine>;

class TVirtualReader;
class TVirtualWriter;
using TVirtualReaderClass = TClassOf<TVirtualReader, TStream&>;
using TVirtualWriterClass = TClassOf<TVirtualWriter, TStream&>;

class TVirtualReader {
public:
  explicit TVirtualReader(TStream& Stream) : FStream(Stream) {}
  virtual ~TVirtualReader() = default;
  TVirtualReader(const TVirtualReader&) = delete;
  TVirtualReader& operator=(const TVirtualReader&) = delete;

  static const TVirtualReaderClass& StaticClass();
  virtual const TVirtualReaderClass& ClassType() const { return StaticClass(); }
  QString ClassName() const { return ClassType().ClassName(); }

  TStream& Stream() const { return FStream; }

  virtual void Read(void* Buffer, int64_t Count) = 0;
  // The tag of the next value; the stream stays where it was.
  virtual TValueType NextValue() = 0;
  virtual int32_t ReadInteger() = 0;
  virtual bool ReadBoolean() = 0;
  virtual QString ReadString() = 0;
  virtual long double ReadFloat() = 0;
  virtual void ReadListBegin() = 0;
  virtual void ReadListEnd() = 0;
  virtual bool EndOfList() = 0;

  // EReadError "<class name>, read type error".
  [[noreturn]] void ReadTypeError() const;
  // Replaces Strings with the lines WriteTStrings wrote (with their integers
  // when they were stored, else 0).
  void ReadTStrings(TStringsLines& Strings);

private:
  TStream& FStream;
};

class TVirtualWriter {
public:
  explicit TVirtualWriter(TStream& Stream) : FStream(Stream) {}
  virtual ~TVirtualWriter() = default;
  TVirtualWriter(const TVirtualWriter&) = delete;
  TVirtualWriter& operator=(const TVirtualWriter&) = delete;

  static const TVirtualWriterClass& StaticClass();
  virtual const TVirtualWriterClass& ClassType() const { return StaticClass(); }
  QString ClassName() const { return ClassType().ClassName(); }

  TStream& Stream() const { return FStream; }

  virtual void Write(const void* Buffer, int64_t Count) = 0;
  virtual void WriteInteger(int32_t anInteger) = 0;
  virtual void WriteBoolean(bool aBoolean) = 0;
  virtual void WriteString(const QString& aString) = 0;
  virtual void WriteFloat(long double aFloat) = 0;
  virtual void WriteListBegin() = 0;
  virtual void WriteListEnd() = 0;

  // Boolean storeObjects, the line count (0 for no list), then per line its
  // text and, with storeObjects, its integer.
  void WriteTStrings(const TStringsLines* Strings, bool storeObjects = true);

private:
  TStream& FStream;
};

class TBinaryReader : public TVirtualReader {
public:
  using TVirtualReader::TVirtualReader;
  static const TVirtualReaderClass& StaticClass();
  const TVirtualReaderClass& ClassType() const override { return StaticClass(); }

  void Read(void* Buffer, int64_t Count) override;
  TValueType NextValue() override;
  int32_t ReadInteger() override;
  bool ReadBoolean() override;
  // Tags 6 and 12 (code page text), 18 (UTF-16) and 20 (UTF-8).
  QString ReadString() override;
  long double ReadFloat() override;
  void ReadListBegin() override;
  void ReadListEnd() override;
  bool EndOfList() override;

private:
  TValueType ReadTag();
  // A length field of Size bytes, checked against what the stream has left
  // for UnitSize bytes per counted unit.
  int64_t ReadLength(int Size, int64_t UnitSize);
};

class TBinaryWriter : public TVirtualWriter {
public:
  using TVirtualWriter::TVirtualWriter;
  static const TVirtualWriterClass& StaticClass();
  const TVirtualWriterClass& ClassType() const override { return StaticClass(); }

  void Write(const void* Buffer, int64_t Count) override;
  void WriteInteger(int32_t anInteger) override;
  void WriteBoolean(bool aBoolean) override;
  // As UTF-16 (tag 18).
  void WriteString(const QString& aString) override;
  void WriteFloat(long double aFloat) override;
  void WriteListBegin() override;
  void WriteListEnd() override;

  // Tag 6 below 256 bytes, else tag 12.
  virtual void WriteAnsiString(const QByteArray& aString);
  // Tag 18.
  virtual void WriteWideString(const QString& aString);

private:
  void WriteTag(TValueType Tag);
};

// UTF-8 bytes as UTF-16, every malformed sequence as one U+FFFD.
QString DecodeFilerUtf8(const QByteArray& Bytes);
