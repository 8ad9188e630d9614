// The runtime object model: class references, assignment refusals, name paths,
// collections and the component stream's value encoding.

#include "engine3d/component_streams.h"
#include "engine3d/runtime_classes.h"
#include "platform/rtl/sys_utils.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <vector>

namespace runtime_classes_test {

// Exercises the runtime class model and the component stream with small classes made for the
// purpose. Shapes show class references and refused assignments; a named item and a collection
// that records its Update calls show notification, batching and copying. The stream tests write
// values with TWriter, compare the bytes, rewind and read them back with TReader, then feed in
// mismatched and truncated input. TBlob finally sends named properties through the same path in
// both directions.
class TShape : public TPersistent {
public:
  // The static local is built on first use and keeps one address, so class references can be
  // compared by pointer. Its initialiser calls the parent's StaticClass, which guarantees that the
  // parent's record exists first.
  static const TClassInfo& StaticClass() {
    static const TClassInfo info("TShape", &TPersistent::StaticClass());
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

class TCircle : public TShape {
public:
  static const TClassInfo& StaticClass() {
    static const TClassInfo info("TCircle", &TShape::StaticClass());
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  int Radius = 0;
  // Copies from a TCircle or a descendant. A null or unrelated source fails the cast and goes on
  // to the inherited Assign, which ends in the EConvertError the tests expect.
  void Assign(TPersistent* Source) override {
    if (auto* circle = dynamic_cast<TCircle*>(Source)) {
      Radius = circle->Radius;
      return;
    }
    TShape::Assign(Source);
  }
};

class TNamedItem : public TCollectionItem {
public:
  explicit TNamedItem(TCollection* Collection) : TCollectionItem(Collection) {}
  // Besides name and parent, this reference carries a construct function. It lets the collection's
  // Add create a TNamedItem, which the static_casts in the tests rely on.
  static const TCollectionItemClass& Class() {
    static const TCollectionItemClass info("TNamedItem", &TCollectionItem::StaticClass(),
                                           &TCollectionItemClass::Construct<TNamedItem>);
    return info;
  }
  const TClassInfo& ClassType() const override { return Class(); }
  void Assign(TPersistent* Source) override {
    if (auto* item = dynamic_cast<TNamedItem*>(Source)) {
      Text = item->Text;
      // Reports a change of this item alone, so outside a batch Update receives the item and not
      // null. Text is set first so that whoever is notified sees the new value.
      Changed(false);
      return;
    }
    TCollectionItem::Assign(Source);
  }
  // Notifies even when the text is unchanged. Writing Text directly would notify nobody.
  void SetText(const QString& value) {
    Text = value;
    Changed(false);
  }
  QString Text;
};

class TRecordingCollection : public TOwnedCollection {
public:
  using TOwnedCollection::TOwnedCollection;
  static const TClassInfo& StaticClass() {
    static const TClassInfo info("TRecordingCollection", &TOwnedCollection::StaticClass());
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  // Recorded in call order; a null entry stands for a change to the whole list. The pointers do
  // not own the items and dangle once an item is deleted.
  std::vector<TCollectionItem*> Updates;

protected:
  void Update(TCollectionItem* Item) override { Updates.push_back(Item); }
};

// Turns the refusal into a string that can be compared. Exceptions other than EConvertError pass
// through and fail the test.
QString AssignErrorOf(TPersistent& dest, TPersistent* source) {
  try {
    dest.Assign(source);
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "no error";
}

TEST(RuntimeClasses, ClassReferencesNameTheirClassAndAncestors) {
  TCircle circle;
  EXPECT_EQ(circle.ClassName(), "TCircle");
  EXPECT_TRUE(circle.InheritsFrom(TShape::StaticClass()));
  EXPECT_TRUE(circle.InheritsFrom(TPersistent::StaticClass()));
  TShape shape;
  EXPECT_FALSE(shape.InheritsFrom(TCircle::StaticClass()));
  EXPECT_EQ(TCircle::StaticClass().ClassParent(), &TShape::StaticClass());
}

TEST(RuntimeClasses, UnrelatedAssignmentIsRefusedWithBothClassNames) {
  TCircle circle;
  TShape shape;
  EXPECT_EQ(AssignErrorOf(circle, &shape), "Cannot assign a TShape to a TCircle.");
  // A circle is a shape, yet this is refused: TShape has no Assign of its own, so the call goes
  // straight to the inherited refusal.
  EXPECT_EQ(AssignErrorOf(shape, &circle), "Cannot assign a TCircle to a TShape.");
  EXPECT_EQ(AssignErrorOf(shape, nullptr), "Cannot assign a nil to a TShape.");
  TCircle other;
  other.Radius = 7;
  circle.Assign(&other);
  EXPECT_EQ(circle.Radius, 7);
}

TEST(RuntimeClasses, CollectionNotifiesItsUpdatesAndBatchesThem) {
  // Declared before the collection, so it is destroyed after it. Its name becomes the first part
  // of the item's name path below.
  TComponent owner(nullptr);
  owner.SetName("Scene");
  TRecordingCollection collection(&owner, TNamedItem::Class());
  auto* first = static_cast<TNamedItem*>(collection.Add());
  EXPECT_EQ(first->ClassName(), "TNamedItem");
  // ASSERT, because the next line reads element 0.
  ASSERT_EQ(collection.Updates.size(), 1u);
  EXPECT_EQ(collection.Updates[0], nullptr);  // a new item changes the whole list

  collection.Updates.clear();
  first->SetText("a");
  ASSERT_EQ(collection.Updates.size(), 1u);
  EXPECT_EQ(collection.Updates[0], first);

  collection.Updates.clear();
  // Inside the batch one item changes and another is added, yet nothing is recorded until
  // EndUpdate, which reports both as a single null update.
  collection.BeginUpdate();
  first->SetText("b");
  collection.Add();
  EXPECT_TRUE(collection.Updates.empty());
  collection.EndUpdate();
  EXPECT_EQ(collection.Updates, std::vector<TCollectionItem*>{nullptr});

  EXPECT_EQ(first->GetNamePath(), "Scene.TRecordingCollection[0]");
  EXPECT_EQ(collection.Items(1)->Index(), 1);
  // Moving the second item to the front pushes the first one from index 0 to 1.
  collection.Items(1)->SetIndex(0);
  EXPECT_EQ(first->Index(), 1);
  // Deleting an item also takes it out of its collection, so the count falls from 2 to 1.
  delete first;
  EXPECT_EQ(collection.Count(), 1);
}

TEST(RuntimeClasses, CollectionAssignCopiesItemsOfTheSameClass) {
  TRecordingCollection source(nullptr, TNamedItem::Class());
  static_cast<TNamedItem*>(source.Add())->SetText("x");
  static_cast<TNamedItem*>(source.Add())->SetText("y");
  TRecordingCollection copy(nullptr, TNamedItem::Class());
  // Three items against the source's two, so Assign must also drop the surplus one.
  copy.Add();
  copy.Add();
  copy.Add();
  // Discards the updates from the three Add calls, leaving just what Assign causes: one null
  // update, although several items change.
  copy.Updates.clear();
  copy.Assign(&source);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(static_cast<TNamedItem*>(copy.Items(0))->Text, "x");
  EXPECT_EQ(static_cast<TNamedItem*>(copy.Items(1))->Text, "y");
  EXPECT_EQ(copy.Updates, std::vector<TCollectionItem*>{nullptr});
  TShape shape;
  EXPECT_EQ(AssignErrorOf(copy, &shape), "Cannot assign a TShape to a TRecordingCollection.");
}

QByteArray Written(void (*write)(TWriter&)) {
  TMemoryStream stream;
  TWriter writer(stream);
  write(writer);
  return stream.Bytes();
}

struct TIntegerCase {
  int32_t value;
  QByteArray bytes;
};

TEST(ComponentStreams, IntegersTakeTheShortestTaggedForm) {
  // The values sit on both sides of each size limit. Tag 02 takes one signed byte, 03 two and 04
  // four, low byte first: 127 is 02 7f, while 128 no longer fits and becomes 03 80 00.
  const std::vector<TIntegerCase> cases = {
      {0, QByteArray::fromHex("0200")},
      {-128, QByteArray::fromHex("0280")},
      {127, QByteArray::fromHex("027f")},
      {128, QByteArray::fromHex("038000")},
      {-32768, QByteArray::fromHex("030080")},
      {32768, QByteArray::fromHex("0400800000")},
      {0x4C4F4358, QByteArray::fromHex("0458434f4c")},  // the four bytes "XCOL"
      {INT32_MIN, QByteArray::fromHex("0400000080")},
  };
  for (const auto& c : cases) {
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteInteger(c.value);
    EXPECT_EQ(stream.Bytes().toHex(), c.bytes.toHex()) << c.value;
    stream.SetPosition(0);
    TReader reader(stream);
    // NextValue looks at the tag without consuming it; ReadInteger still needs that byte.
    EXPECT_EQ(reader.NextValue(), static_cast<TValueType>(c.bytes[0]));
    EXPECT_EQ(reader.ReadInteger(), c.value);
    // Reading must end exactly at the end of the stream, or the next value would start at the
    // wrong byte.
    EXPECT_EQ(stream.Position(), stream.Size());
  }
}

// The unit of length depends on the tag: bytes for the UTF-8 form, characters for the wide one, so
// three Cyrillic letters count as 3.
struct TStringCase {
  QString value;
  uint8_t tag;
  int lengthBytes;
  int64_t length;
};

TEST(ComponentStreams, StringsTakeTheTagOfTheirCharacters) {
  const std::vector<TStringCase> cases = {
      {"TGLColor", vaString, 1, 8},
      {QString(300, 'a'), vaLString, 4, 300},
      {QString::fromUtf8("Grüße"), vaUTF8String, 4, 7},         // 7 UTF-8 bytes < 10
      {QString::fromUtf8("\u0416\u0416\u0416"), vaWString, 4, 3},  // 6 UTF-8 bytes, not shorter
      {QString(), vaWString, 4, 0},
  };
  for (const auto& c : cases) {
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteString(c.value);
    const QByteArray bytes = stream.Bytes();
    // Guards the memcpy below against reading past a short result.
    ASSERT_GE(bytes.size(), 1 + c.lengthBytes);
    EXPECT_EQ(uint8_t(bytes[0]), c.tag) << c.value.toStdString();
    // Zeroed first because just 1 or 4 of its 8 bytes are overwritten. This gives the right number
    // on a little-endian machine, where the copied bytes are the low ones.
    int64_t length = 0;
    std::memcpy(&length, bytes.constData() + 1, size_t(c.lengthBytes));
    EXPECT_EQ(length, c.length) << c.value.toStdString();
    stream.SetPosition(0);
    TReader reader(stream);
    EXPECT_EQ(reader.ReadString(), c.value);
    EXPECT_EQ(stream.Position(), stream.Size());
  }
}

TEST(ComponentStreams, WrongKindsAndShortStreamsAreReadErrors) {
  TMemoryStream text(QByteArray::fromHex("0641"));
  TReader textReader(text);
  EXPECT_THROW(textReader.ReadInteger(), EFilerError);

  // This is the integer 1 in its shortest form, so ReadString has to refuse it by its tag.
  TMemoryStream number(QByteArray::fromHex("0201"));
  TReader numberReader(number);
  EXPECT_THROW(numberReader.ReadString(), EFilerError);

  // Tag 03 promises two bytes but one follows, so the kind is right and the data runs out.
  TMemoryStream cut(QByteArray::fromHex("0380"));
  TReader cutReader(cut);
  EXPECT_THROW(cutReader.ReadInteger(), EReadError);

  // A length far past the end asks for nothing: the read fails at once.
  TMemoryStream huge(QByteArray::fromHex("14ffffff7f41"));
  TReader hugeReader(huge);
  // The length bytes ff ff ff 7f mean 2147483647, with a single byte behind them.
  EXPECT_THROW(hugeReader.ReadString(), EReadError);

  TMemoryStream empty;
  TReader emptyReader(empty);
  EXPECT_THROW(emptyReader.NextValue(), EReadError);
}

class TBlob : public TPersistent {
public:
  QByteArray Data;
  int Count = 0;

protected:
  // One definition serves both directions: the reader calls the first function of a pair and the
  // writer the second. The functions capture this, so they must not outlive the object.
  void DefineProperties(TFiler& Filer) override {
    // The last argument says whether there is anything to write. A zero Count is left out, and a
    // reader then leaves the target's Count as it was.
    Filer.DefineProperty(
        "Count", [this](TReader& r) { Count = r.ReadInteger(); }, [this](TWriter& w) { w.WriteInteger(Count); },
        Count != 0);
    // The buffer is sized from the stream before the comma and filled after it, so ReadBuffer has
    // room for the whole block.
    Filer.DefineBinaryProperty(
        "Data", [this](TStream& s) { Data = QByteArray(int(s.Size()), '\0'), s.ReadBuffer(Data.data(), s.Size()); },
        [this](TStream& s) { s.WriteBuffer(Data.constData(), Data.size()); }, true);
  }
};

TEST(ComponentStreams, DefinedPropertiesWriteNameAndValueAndReadBack) {
  TBlob blob;
  blob.Data = QByteArray::fromHex("010203");
  TMemoryStream stream;
  TWriter writer(stream);
  writer.WriteDefinedProperties(blob);
  // Count has no data and is left out; Data is name, tag 10, length 3, bytes.
  EXPECT_EQ(stream.Bytes().toHex(), QByteArray::fromHex("0444617461" "0a03000000" "010203").toHex());

  blob.Count = 5;
  TMemoryStream both;
  TWriter bothWriter(both);
  bothWriter.WriteDefinedProperties(blob);
  both.SetPosition(0);
  TBlob copy;
  TReader reader(both);
  // Each call reads one property. Two are needed because a Count of 5 is now written ahead of
  // Data.
  reader.ReadProperty(copy);
  reader.ReadProperty(copy);
  EXPECT_EQ(copy.Count, 5);
  EXPECT_EQ(copy.Data, blob.Data);

  // Length 3, the name "Abc", then the integer 0: well formed, but TBlob defines no such property.
  TMemoryStream unknown(QByteArray::fromHex("034162630200"));
  TReader unknownReader(unknown);
  try {
    unknownReader.ReadProperty(copy);
    ADD_FAILURE() << "an unknown property was accepted";
  } catch (const EFilerError& e) {
    EXPECT_STREQ(e.what(), "Property Abc does not exist");
  }
}

}  // namespace runtime_classes_test
