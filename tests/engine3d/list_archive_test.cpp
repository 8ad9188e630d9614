// The lists' archives: the filer layout with its version integers, every
// registered list carried through an object-list archive by class name,
// refused archives that leave the list as it was, and the "Items" hex text of
// component streams.

#include "engine3d/class_registry.h"
#include "engine3d/engine_units.h"
#include "engine3d/number_lists.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/vector_lists.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace list_archive_test {

QByteArray ItemBytes(const TBaseList& list) {
  return QByteArray(reinterpret_cast<const char*>(list.BaseList()), list.DataSize());
}

// Count items of the list's own size with a byte pattern that differs per class.
void FillPattern(TBaseList& list, int32_t count, uint8_t seed) {
  list.SetCount(count);
  for (int32_t i = 0; i < list.DataSize(); ++i) list.BaseList()[i] = static_cast<uint8_t>(seed + 7 * i);
}

// The archive header the binary writer produces: integers 0, count, item size.
QByteArray Header(int8_t version, int8_t count, int8_t itemSize) {
  QByteArray bytes;
  for (int8_t v : {version, count, itemSize}) {
    bytes.append(char(vaInt8));
    bytes.append(char(v));
  }
  return bytes;
}

TEST(ListArchive, VectorListsWriteASecondVersionExceptTexPoints) {
  TAffineVectorList vectors;
  vectors.Add(1.0f, 2.0f, 3.0f);
  vectors.Add(-4.0f, 5.5f, 0.0f);
  const QByteArray items = ItemBytes(vectors);
  EXPECT_EQ(vectors.SaveToString(), Header(0, 2, 12) + items + QByteArray::fromHex("0200"));

  TTexPointList points;
  points.Add(0.25f, 0.75f);
  EXPECT_EQ(points.SaveToString(), Header(0, 1, 8) + ItemBytes(points));

  TIntegerList integers;
  EXPECT_EQ(integers.SaveToString(), Header(0, 0, 4));

  TVectorList four;
  four.AddPoint(1, 2, 3);
  EXPECT_EQ(four.SaveToString(), Header(0, 1, 16) + ItemBytes(four) + QByteArray::fromHex("0200"));
}

TEST(ListArchive, RegisteredListsComeBackByClassNameInsideAnObjectList) {
  EngineStartup();
  const std::vector<const char*> registered = {"TAffineVectorList", "TVectorList", "TTexPointList", "TSingleList",
                                               "TDoubleList",       "T4ByteList",  "TLongWordList"};
  TPersistentObjectList source;
  uint8_t seed = 3;
  for (const char* name : registered) {
    const auto* listClass = dynamic_cast<const TPersistentObjectClass*>(GetClass(name));
    ASSERT_NE(listClass, nullptr) << name;
    auto* list = static_cast<TBaseList*>(listClass->Create());
    FillPattern(*list, 5, seed);
    seed += 40;
    source.Add(list);
  }
  // Never written by class name.
  EXPECT_EQ(GetClass("TIntegerList"), nullptr);
  EXPECT_EQ(GetClass("TByteList"), nullptr);

  const QByteArray archive = source.SaveToString();
  TPersistentObjectList copy;
  copy.LoadFromString(archive);
  ASSERT_EQ(copy.Count(), source.Count());
  for (int32_t i = 0; i < copy.Count(); ++i) {
    auto* read = dynamic_cast<TBaseList*>(copy.Get(i));
    auto* written = static_cast<TBaseList*>(source.Get(i));
    ASSERT_NE(read, nullptr) << registered[i];
    EXPECT_EQ(read->ClassName(), QString(registered[i]));
    EXPECT_EQ(read->Count(), 5);
    EXPECT_EQ(read->Capacity(), 5);
    EXPECT_EQ(ItemBytes(*read), ItemBytes(*written)) << registered[i];
  }
  copy.Clean();
  source.Clean();
}

TEST(ListArchive, RefusedArchivesLeaveTheListAsItWas) {
  const QByteArray twelve(12, '\x11');
  struct Case {
    const char* name;
    QByteArray archive;
    const char* message;  // the expected text, after the class name
  };
  const std::vector<Case> cases = {
      {"another item size", Header(0, 1, 16) + QByteArray(16, '\x22') + QByteArray::fromHex("0200"),
       "archive item size 16 differs from 12"},
      {"negative count", Header(0, -1, 12) + QByteArray::fromHex("0200"), "negative archive item count -1"},
      {"cut short", Header(0, 3, 12) + twelve + twelve, "archive of 3 items is cut short"},
      {"count beyond the stream", Header(0, 0, 12).left(2) + QByteArray::fromHex("04ffffff7f") + Header(0, 0, 12).mid(4),
       "archive of 2147483647 items is cut short"},
      {"unknown version", Header(1, 1, 12) + twelve + QByteArray::fromHex("0200"), "unknown archive version 1"},
      {"unknown second version", Header(0, 1, 12) + twelve + QByteArray::fromHex("0207"), "unknown archive version 7"},
  };
  for (const Case& c : cases) {
    TAffineVectorList list;
    list.Add(1.0f, 2.0f, 3.0f);
    list.Add(4.0f, 5.0f, 6.0f);
    const QByteArray before = ItemBytes(list);
    const uint32_t revision = list.Revision();
    try {
      list.LoadFromString(c.archive);
      ADD_FAILURE() << c.name;
    } catch (const EFilerException& e) {
      EXPECT_EQ(std::string(e.what()), std::string("TAffineVectorList : ") + c.message) << c.name;
    }
    EXPECT_EQ(ItemBytes(list), before) << c.name;
    EXPECT_EQ(list.Revision(), revision) << c.name;
  }

  // A stream that ends inside the trailing version is the stream's own error.
  TAffineVectorList list;
  list.Add(1.0f, 1.0f, 1.0f);
  EXPECT_THROW(list.LoadFromString(Header(0, 1, 12) + twelve), EReadError);
  EXPECT_EQ(list.Count(), 1);
}

TEST(ListArchive, ReadingReplacesTheItemsAndCountsOnce) {
  TSingleList source;
  source.AddSingles({1.5f, -2.0f, 1e30f});
  TSingleList target;
  target.AddSingles({9, 9, 9, 9, 9, 9, 9});
  const uint32_t revision = target.Revision();
  target.LoadFromString(source.SaveToString());
  EXPECT_EQ(ItemBytes(target), ItemBytes(source));
  EXPECT_EQ(target.Capacity(), 3);
  // SetCapacity (7 -> 3) and the read itself.
  EXPECT_EQ(target.Revision(), revision + 2);
}

// Writes the "Items" property of list and hands back the stream's bytes.
QByteArray ItemsProperty(TBaseList& list) {
  TMemoryStream stream;
  TWriter writer(stream);
  writer.WriteDefinedProperties(list);
  return stream.Bytes();
}

QByteArray ItemsPropertyOfText(const QString& hex) {
  TMemoryStream stream;
  TWriter writer(stream);
  writer.WritePropName("Items");
  writer.WriteString(hex);
  return stream.Bytes();
}

TEST(ListArchive, ItemsHexTextRoundTrips) {
  TDoubleList list;
  for (double v : {0.5, -3.25, 1e300}) list.Add(v);
  const QByteArray bytes = ItemsProperty(list);
  const QByteArray hex = list.SaveToString().toHex().toUpper();
  // "Items" bare, then the hex text as an 8-bit string (tag 6 below 256 bytes, else 12).
  EXPECT_EQ(bytes.left(6), QByteArray("\x05" "Items"));
  EXPECT_TRUE(bytes.endsWith(hex));
  EXPECT_EQ(hex, hex.toUpper());
  EXPECT_NE(hex, hex.toLower());

  TDoubleList copy;
  TMemoryStream stream(bytes);
  TReader reader(stream);
  reader.ReadProperty(copy);
  EXPECT_EQ(ItemBytes(copy), ItemBytes(list));

  // Lower-case digits are read as well.
  TDoubleList lower;
  TMemoryStream lowerStream(ItemsPropertyOfText(QString::fromLatin1(hex.toLower())));
  TReader lowerReader(lowerStream);
  lowerReader.ReadProperty(lower);
  EXPECT_EQ(ItemBytes(lower), ItemBytes(list));
}

TEST(ListArchive, BadItemsHexTextRaisesAndLeavesTheList) {
  TIntegerList source;
  source.AddIntegers({1, 2, 3});
  const QString hex = QString::fromLatin1(source.SaveToString().toHex().toUpper());
  const std::vector<std::pair<const char*, QString>> cases = {
      {"odd length", hex.left(hex.size() - 1)},
      // In the last item's byte, where a lax reader would take in a wrong value.
      {"non-hex character", hex.left(hex.size() - 2) + "0G"},
      {"space", hex.left(hex.size() - 2) + " 1"},
      {"archive cut short", hex.left(hex.size() - 2)},
  };
  for (const auto& [name, text] : cases) {
    TIntegerList list;
    list.AddIntegers({7, 8});
    TMemoryStream stream(ItemsPropertyOfText(text));
    TReader reader(stream);
    EXPECT_ANY_THROW(reader.ReadProperty(list)) << name;
    EXPECT_EQ(list.Count(), 2) << name;
    EXPECT_EQ(list.Get(0), 7) << name;
    EXPECT_EQ(list.Get(1), 8) << name;
  }
}

}  // namespace list_archive_test
