#pragma once
// One fuzz input through the engine's archive readers, shared by the libFuzzer
// target and the normal suite (tests/engine3d/engine_archives_fuzz_test.cpp).
//
// Input: byte 0 picks the reader (mod 3); the rest is the stream.
//   0  the binary filer: every value read by the tag NextValue shows
//   1  an object-list archive, into a list that holds one item already
//   2  an "XCOL" item-collection archive, into a collection with one item
// Checked for every input:
// - the binary reader fails only with EReadError, and a text it reads is
//   written and read back unchanged;
// - a failed archive leaves the list or collection with its one old item;
// - an archive that reads is written again, and that reads and writes to the
//   same bytes.

#include "engine3d/class_registry.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/xcollection.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace engine_archives_fuzz {

class TFuzzPoint : public TPersistentObject {
public:
  static const TPersistentObjectClass& StaticClass() {
    static const TPersistentObjectClass info("TFuzzPoint", &TPersistentObject::StaticClass(),
                                             &TPersistentObjectClass::Construct<TFuzzPoint>);
    return info;
  }
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }
  void WriteToFiler(TVirtualWriter* writer) override { writer->WriteInteger(X); }
  void ReadFromFiler(TVirtualReader* reader) override { X = reader->ReadInteger(); }
  int32_t X = 0;
};

class TFuzzLabel : public TPersistentObject {
public:
  static const TPersistentObjectClass& StaticClass() {
    static const TPersistentObjectClass info("TFuzzLabel", &TPersistentObject::StaticClass(),
                                             &TPersistentObjectClass::Construct<TFuzzLabel>);
    return info;
  }
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }
  void WriteToFiler(TVirtualWriter* writer) override { writer->WriteString(Text); }
  void ReadFromFiler(TVirtualReader* reader) override { Text = reader->ReadString(); }
  QString Text;
};

class TFuzzItemA : public TXCollectionItem {
public:
  explicit TFuzzItemA(TXCollection* aOwner) : TXCollectionItem(aOwner, StaticClass()) {}
  static const TXCollectionItemClass& StaticClass() {
    static const TXCollectionItemClass info("TFuzzItemA", &TXCollectionItem::StaticClass(),
                                            &TXCollectionItemClass::Construct<TFuzzItemA>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
  void WriteToFiler(TWriter& writer) override {
    TXCollectionItem::WriteToFiler(writer);
    writer.WriteInteger(Size);
  }
  void ReadFromFiler(TReader& reader) override {
    TXCollectionItem::ReadFromFiler(reader);
    Size = reader.ReadInteger();
  }
  int32_t Size = 0;
};

class TFuzzItemB : public TXCollectionItem {
public:
  explicit TFuzzItemB(TXCollection* aOwner) : TXCollectionItem(aOwner, StaticClass()) {}
  static const TXCollectionItemClass& StaticClass() {
    static const TXCollectionItemClass info("TFuzzItemB", &TXCollectionItem::StaticClass(),
                                            &TXCollectionItemClass::Construct<TFuzzItemB>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
};

inline void RegisterFuzzClasses() {
  RegisterClass(TFuzzPoint::StaticClass());
  RegisterClass(TFuzzLabel::StaticClass());
  RegisterXCollectionItemClass(TFuzzItemA::StaticClass());
  RegisterXCollectionItemClass(TFuzzItemB::StaticClass());
}

inline std::string ReadValues(const QByteArray& bytes) {
  TMemoryStream stream(bytes);
  TBinaryReader reader(stream);
  try {
    while (stream.Position() < stream.Size()) {
      switch (reader.NextValue()) {
        case vaInt8:
        case vaInt16:
        case vaInt32:
          reader.ReadInteger();
          break;
        case vaExtended:
          reader.ReadFloat();
          break;
        case vaFalse:
        case vaTrue:
          reader.ReadBoolean();
          break;
        case vaList:
          reader.ReadListBegin();
          break;
        case vaNull:
          reader.ReadListEnd();
          break;
        default: {
          const QString text = reader.ReadString();
          TMemoryStream copy;
          TBinaryWriter(copy).WriteString(text);
          copy.SetPosition(0);
          if (TBinaryReader(copy).ReadString() != text) return "a text does not read back as written";
        }
      }
      if (stream.Position() > stream.Size()) return "the reader went past the stream's end";
    }
  } catch (const EReadError&) {
    return {};
  } catch (const std::exception& e) {
    return std::string("the binary reader failed with another error: ") + e.what();
  }
  return {};
}

inline std::string ReadObjectList(const QByteArray& bytes) {
  // A read that succeeds frees the old item, as the list's reading does.
  auto* old = new TFuzzPoint;
  TPersistentObjectList list;
  list.Add(old);
  try {
    list.LoadFromString(bytes);
  } catch (const std::exception&) {
    const bool kept = list.Count() == 1 && list.Get(0) == old;
    if (!kept) return "a failed read changed the list";
    list.Clean();
    return {};
  }
  std::string broken;
  TPersistentObjectList again;
  try {
    const QByteArray written = list.SaveToString();
    again.LoadFromString(written);
    if (again.SaveToString() != written) broken = "a list written again reads differently";
  } catch (const std::exception& e) {
    broken = std::string("a list that read does not write and read again: ") + e.what();
  }
  again.Clean();
  list.Clean();
  return broken;
}

inline QByteArray WrittenCollection(TXCollection& collection) {
  TMemoryStream stream;
  TWriter writer(stream);
  collection.WriteToFiler(writer);
  return stream.Bytes();
}

inline std::string ReadXCollection(const QByteArray& bytes) {
  TXCollection collection(nullptr);
  auto* old = new TFuzzItemB(&collection);
  try {
    TMemoryStream stream(bytes);
    TReader reader(stream);
    collection.ReadFromFiler(reader);
  } catch (const std::exception&) {
    return collection.Count() == 1 && collection.Items(0) == old ? std::string() : "a failed read changed the collection";
  }
  try {
    const QByteArray written = WrittenCollection(collection);
    TXCollection again(nullptr);
    TMemoryStream stream(written);
    TReader reader(stream);
    again.ReadFromFiler(reader);
    if (WrittenCollection(again) != written) return "a collection written again reads differently";
  } catch (const std::exception& e) {
    return std::string("a collection that read does not write and read again: ") + e.what();
  }
  return {};
}

}  // namespace engine_archives_fuzz

// Empty when every guarantee held, else the first that did not.
inline std::string ReadEngineArchiveOnce(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  engine_archives_fuzz::RegisterFuzzClasses();
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  switch (data[0] % 3) {
    case 0:
      return engine_archives_fuzz::ReadValues(bytes);
    case 1:
      return engine_archives_fuzz::ReadObjectList(bytes);
    default:
      return engine_archives_fuzz::ReadXCollection(bytes);
  }
}
