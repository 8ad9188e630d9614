#pragma once
// The component streams: TWriter and TReader write and read tagged values over
// a stream, and as filers (TFiler) they carry the values an object declares in
// DefineProperties.
//
// Each value starts with a tag byte; numbers are little-endian:
//   integer   2 (1 signed byte), 3 (2 bytes) or 4 (4 bytes), the shortest that fits
//   string    ASCII only: 6 with a 1-byte length (up to 255 bytes) or 12 with a
//             4-byte length; other text: 20 with a 4-byte length of UTF-8 bytes
//             when that is shorter than two bytes per character, else 18 with a
//             4-byte count of UTF-16 units
//   binary    10, a 4-byte length and the bytes
// A property name is written bare: a 1-byte length and its ASCII characters.
//
// Failures: a short stream raises EReadError; a value of another kind than asked
// raises EFilerError "Invalid property value"; a property that no DefineProperty
// claims raises EFilerError "Property <name> does not exist".

#include "engine3d/runtime_classes.h"
#include "platform/rtl/streams.h"

#include <QString>

#include <cstdint>
#include <functional>

enum TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21
};

class EFilerError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class TReader;
class TWriter;

// An integer in its shortest tagged form (tag 2, 3 or 4 and its bytes), as both
// the component streams and the engine's binary filer store it.
void WriteTaggedInteger(TStream& Stream, int32_t Value);
// The bytes of an integer whose tag was read; false for a tag of another kind.
bool ReadTaggedInteger(TStream& Stream, TValueType Tag, int32_t& Value);

using TReaderProc = std::function<void(TReader& Reader)>;
using TWriterProc = std::function<void(TWriter& Writer)>;
using TStreamProc = std::function<void(TStream& Stream)>;

class TFiler {
public:
  explicit TFiler(TStream& Stream) : stream_(Stream) {}
  virtual ~TFiler() = default;
  TFiler(const TFiler&) = delete;
  TFiler& operator=(const TFiler&) = delete;

  TStream& Stream() const { return stream_; }

  // A value written through the writer's own calls (ReadData / WriteData).
  virtual void DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                              bool HasData) = 0;
  // A value written as a block of bytes (tag 10, length, bytes).
  virtual void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                                    bool HasData) = 0;

private:
  TStream& stream_;
};

class TWriter : public TFiler {
public:
  using TFiler::TFiler;

  void WriteInteger(int32_t Value);
  void WriteString(const QString& Value);
  void WriteValue(TValueType Value);
  // Bytes as they are, without a tag.
  void Write(const void* Buffer, int64_t Count);
  void WritePropName(const QString& Name);

  // Writes every value that Instance declares in DefineProperties and has data
  // for: its name, then its value.
  void WriteDefinedProperties(TPersistent& Instance);

  void DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;
};

class TReader : public TFiler {
public:
  using TFiler::TFiler;

  // The tag of the next value, left in the stream.
  TValueType NextValue();
  TValueType ReadValue();
  int32_t ReadInteger();
  QString ReadString();
  // Bytes as they are, without a tag.
  void Read(void* Buffer, int64_t Count);
  QString ReadPropName();

  // Reads one property name and hands its value to the DefineProperties of
  // Instance that claims it.
  void ReadProperty(TPersistent& Instance);

  void DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;

private:
  [[noreturn]] static void PropValueError();
  QString prop_name_;  // the name being read until a definition takes it
};
