// Polymorphic item collections: the registry of item classes, the rules of
// CanAdd, the "XCOL" archive through the component streams, and damaged
// archives that leave the collection as it was.

#include "engine3d/xcollection.h"
#include "platform/rtl/assertions.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <map>
#include <string>
#include <vector>

namespace xcollection_test {

// Counts destructor runs by object address. Entries outlive their objects and the map is shared by
// the tests in the process. Since a freed address can be handed out again, a test has to clear the
// map before it counts. The pointers serve as keys and are not dereferenced.
std::map<const TObject*, int>& Frees() {
  static std::map<const TObject*, int> frees;
  return frees;
}

// TItemA objects alive now.
int& LiveItems() {
  static int live = 0;
  return live;
}

class TItemA : public TXCollectionItem {
public:
  // When the base constructor refuses the item by throwing, neither this increment nor the
  // destructor runs, so the live count stays balanced.
  explicit TItemA(TXCollection* aOwner) : TXCollectionItem(aOwner, StaticClass()) { ++LiveItems(); }
  // Takes the class info of a descendant. While the base constructor runs, the virtual ClassType()
  // would not yet reach the descendant's override, so the class has to be passed in.
  TItemA(TXCollection* aOwner, const TXCollectionItemClass& ownClass) : TXCollectionItem(aOwner, ownClass) {
    ++LiveItems();
  }
  ~TItemA() override {
    ++Frees()[this];
    --LiveItems();
  }
  static const TXCollectionItemClass& StaticClass() {
    // A function-local static gives the class one info object with a fixed address, and the tests
    // compare classes by that address. The second argument links to the parent class, the third
    // makes an item when an archive names the class.
    static const TXCollectionItemClass info("TItemA", &TXCollectionItem::StaticClass(),
                                            &TXCollectionItemClass::Construct<TItemA>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
  // The base part goes first and Size last. ReadFromFiler must keep the same order, because the
  // fields carry no names in the stream.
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

// Adds no fields of its own, so its archive record ends after the name. It is not counted by
// LiveItems() or Frees().
class TItemB : public TXCollectionItem {
public:
  explicit TItemB(TXCollection* aOwner) : TXCollectionItem(aOwner, StaticClass()) {}
  static const TXCollectionItemClass& StaticClass() {
    static const TXCollectionItemClass info("TItemB", &TXCollectionItem::StaticClass(),
                                            &TXCollectionItemClass::Construct<TItemB>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
};

class TUniqueClass : public TXCollectionItemClass {
public:
  using TXCollectionItemClass::TXCollectionItemClass;
  // Uniqueness is a property of the class info object, not of the item, so an item class becomes
  // unique by building its StaticClass() from this type.
  bool UniqueItem() const override { return true; }
};

class TUniqueItem : public TItemA {
public:
  explicit TUniqueItem(TXCollection* aOwner) : TItemA(aOwner, StaticClass()) {}
  TUniqueItem(TXCollection* aOwner, const TXCollectionItemClass& ownClass) : TItemA(aOwner, ownClass) {}
  static const TXCollectionItemClass& StaticClass() {
    static const TUniqueClass info("TUniqueItem", &TItemA::StaticClass(), &TXCollectionItemClass::Construct<TUniqueItem>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
};

// Descends from a unique class without being unique itself.
class TUniqueChild : public TUniqueItem {
public:
  explicit TUniqueChild(TXCollection* aOwner) : TUniqueItem(aOwner, StaticClass()) {}
  static const TXCollectionItemClass& StaticClass() {
    static const TXCollectionItemClass info("TUniqueChild", &TUniqueItem::StaticClass(),
                                            &TXCollectionItemClass::Construct<TUniqueChild>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
};

class TRefusingClass : public TXCollectionItemClass {
public:
  using TXCollectionItemClass::TXCollectionItemClass;
  bool CanAddTo(TXCollection*) const override { return false; }
};

class TRefusing : public TXCollectionItem {
public:
  explicit TRefusing(TXCollection* aOwner) : TXCollectionItem(aOwner, StaticClass()) {}
  static const TXCollectionItemClass& StaticClass() {
    static const TRefusingClass info("TRefusing", &TXCollectionItem::StaticClass(),
                                     &TXCollectionItemClass::Construct<TRefusing>);
    return info;
  }
  const TXCollectionItemClass& ClassType() const override { return StaticClass(); }
};

void RegisterItems() {
  RegisterXCollectionItemClass(TItemA::StaticClass());
  RegisterXCollectionItemClass(TItemB::StaticClass());
}

QByteArray Archive(TXCollection& collection) {
  TMemoryStream stream;
  TWriter writer(stream);
  collection.WriteToFiler(writer);
  return stream.Bytes();
}

void ReadArchive(TXCollection& collection, const QByteArray& bytes) {
  TMemoryStream stream(bytes);
  TReader reader(stream);
  collection.ReadFromFiler(reader);
}

std::string AssertionText(const std::function<void()>& call) {
  try {
    call();
  } catch (const EAssertionFailed& e) {
    const std::string text = e.what();
    return text.substr(0, text.rfind(" (XCollection, line"));
  }
  return "<no assertion>";
}

TEST(XCollection, RegistryFindsClassesByExactName) {
  RegisterItems();
  // Registering the same class a second time must do no harm, since several tests call
  // RegisterItems() in one process.
  RegisterXCollectionItemClass(TItemA::StaticClass());
  EXPECT_EQ(FindXCollectionItemClass(QStringLiteral("TItemA")), &TItemA::StaticClass());
  EXPECT_EQ(FindXCollectionItemClass(QStringLiteral("titema")), nullptr);
  RegisterXCollectionItemClass(TRefusing::StaticClass());
  UnregisterXCollectionItemClass(TRefusing::StaticClass());
  EXPECT_EQ(FindXCollectionItemClass(QStringLiteral("TRefusing")), nullptr);
}

TEST(XCollection, ItemsOfSeveralClassesRoundTripWithEachClassNamedOnce) {
  RegisterItems();
  TXCollection source(nullptr);
  // The constructor adds the item to its owner, which then frees it, so the bare new does not
  // leak.
  auto* first = new TItemA(&source);
  first->SetName(QStringLiteral("one"));
  first->Size = 300;
  (new TItemB(&source))->SetName(QStringLiteral("two"));
  (new TItemA(&source))->SetName(QString::fromUtf8("drëi"));
  ASSERT_EQ(source.Count(), 3);
  const QByteArray archive = Archive(source);
  EXPECT_EQ(source.archiveVersion(), 1);

  // The expected archive is built by hand: marker, version 1, count 3, then for each item its
  // class, a 0, its name and the fields of its own class.
  TMemoryStream expected;
  TWriter writer(expected);
  writer.WriteInteger(0x4C4F4358);
  writer.WriteInteger(1);
  writer.WriteInteger(3);
  // A size of -1 means that the class writes no Size, as with TItemB.
  for (auto [cls, name, size] : {std::tuple{"TItemA", "one", 300}, std::tuple{"TItemB", "two", -1}}) {
    writer.WriteString(QString::fromLatin1(cls));
    writer.WriteInteger(0);
    writer.WriteString(QString::fromLatin1(name));
    if (size >= 0) writer.WriteInteger(size);
  }
  // A class already named in the archive is written as an integer index instead of a string;
  // TItemA came first, so it has index 0.
  writer.WriteInteger(0);  // the class index of TItemA
  writer.WriteInteger(0);
  writer.WriteString(QString::fromUtf8("drëi"));
  writer.WriteInteger(0);
  EXPECT_EQ(archive.toHex(), expected.Bytes().toHex());
  // Pins the raw bytes as well, because the expected stream comes from the same writer: a leading
  // 04, then 0x4C4F4358 with its low byte first, 58 43 4F 4C, which reads "XCOL".
  EXPECT_EQ(archive.left(5).toHex(), QByteArray("04584"
                                                "34f4c"));

  TXCollection read(nullptr);
  ReadArchive(read, archive);
  ASSERT_EQ(read.Count(), 3);
  const std::vector<const TClassInfo*> classes = {&read.Items(0)->ClassType(), &read.Items(1)->ClassType(),
                                                  &read.Items(2)->ClassType()};
  EXPECT_EQ(classes, (std::vector<const TClassInfo*>{&TItemA::StaticClass(), &TItemB::StaticClass(),
                                                     &TItemA::StaticClass()}));
  EXPECT_EQ(read.Items(0)->Name(), QStringLiteral("one"));
  EXPECT_EQ(static_cast<TItemA*>(read.Items(0))->Size, 300);
  EXPECT_EQ(read.Items(1)->Name(), QStringLiteral("two"));
  EXPECT_EQ(read.Items(2)->Name(), QString::fromUtf8("drëi"));
  EXPECT_EQ(read.Items(2)->Owner(), &read);
  EXPECT_EQ(read.archiveVersion(), 1);
}

TEST(XCollection, TheOlderArchiveStartsWithTheCount) {
  RegisterItems();
  TMemoryStream stream;
  TWriter writer(stream);
  // There is no marker here, so the first integer is itself the count, and the version reads as 0.
  writer.WriteInteger(2);
  writer.WriteString(QStringLiteral("TItemB"));
  writer.WriteInteger(0);
  writer.WriteString(QStringLiteral("x"));
  // This 0 is the index of TItemB, the first class named; the next 0 is the one that precedes an
  // item's name.
  writer.WriteInteger(0);
  writer.WriteInteger(0);
  writer.WriteString(QStringLiteral("y"));
  TXCollection read(nullptr);
  ReadArchive(read, stream.Bytes());
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.archiveVersion(), 0);
  EXPECT_EQ(read.Items(1)->Name(), QStringLiteral("y"));
  ReadArchive(read, QByteArray());  // nothing stored: no items
  EXPECT_EQ(read.Count(), 0);
}

TEST(XCollection, DamagedArchivesLeaveTheItemsAsTheyWere) {
  RegisterItems();
  TXCollection source(nullptr);
  (new TItemA(&source))->SetName(QStringLiteral("a"));
  (new TItemB(&source))->SetName(QStringLiteral("b"));
  (new TItemA(&source))->SetName(QStringLiteral("c"));
  const QByteArray archive = Archive(source);

  TXCollection target(nullptr);
  auto* kept = new TItemB(&target);
  kept->SetName(QStringLiteral("kept"));
  // A baseline rather than zero, because source still holds its two TItemA objects. Items made by
  // a failed read would raise it.
  const int live = LiveItems();
  // The same kept object must still be there, not an equal copy. A failed ASSERT_EQ leaves just
  // this lambda, which avoids Items(0) on an empty collection, and the calling loop goes on.
  auto expectUnchanged = [&](const std::string& what) {
    EXPECT_EQ(LiveItems(), live) << what << ": the items made for the read are freed";
    ASSERT_EQ(target.Count(), 1) << what;
    EXPECT_EQ(target.Items(0), kept) << what;
    EXPECT_EQ(kept->Owner(), &target);
    EXPECT_EQ(kept->Name(), QStringLiteral("kept"));
  };
  // Starts at 1 because an empty stream is a valid archive without items, and stops before the
  // full length, which would read successfully.
  for (qsizetype cut = 1; cut < archive.size(); ++cut) {
    EXPECT_ANY_THROW(ReadArchive(target, archive.left(cut))) << "cut at " << cut;
    expectUnchanged("cut at " + std::to_string(cut));
  }

  // Writes a valid header announcing one item, so that the failure comes from the item record
  // itself.
  auto withItem = [](const std::function<void(TWriter&)>& item) {
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteInteger(0x4C4F4358);
    writer.WriteInteger(1);
    writer.WriteInteger(1);
    item(writer);
    return stream.Bytes();
  };
  struct Case {
    QByteArray bytes;
    std::string message;
  };
  // In order: a class that is not registered, an index used before the archive has named a class,
  // and a 1 where valid items have 0.
  const Case cases[] = {
      {withItem([](TWriter& w) { w.WriteString(QStringLiteral("TNowhere")); }),
       "Class TNowhere unknown. Add the relevant unit to your \"uses\"."},
      {withItem([](TWriter& w) { w.WriteInteger(0); }), "Invalid classlistIndex: 0"},
      {withItem([](TWriter& w) {
         w.WriteString(QStringLiteral("TItemB"));
         w.WriteInteger(1);
       }),
       "Assertion failure"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssertionText([&] { ReadArchive(target, c.bytes); }), c.message);
    expectUnchanged(c.message);
  }
  // A count below zero.
  TMemoryStream negative;
  // Not being the marker, -3 is taken as the count of the older form.
  TWriter(negative).WriteInteger(-3);
  EXPECT_ANY_THROW(ReadArchive(target, negative.Bytes()));
  expectUnchanged("negative count");
}

TEST(XCollection, CanAddFollowsItsFourRules) {
  TXCollection collection(nullptr);
  new TUniqueItem(&collection);
  EXPECT_EQ(AssertionText([&] { new TUniqueItem(&collection); }),
            "Addition of TUniqueItem to TXCollection rejected.");
  // TUniqueChild is not unique itself, but the collection already holds an item of the unique
  // class it descends from.
  EXPECT_EQ(AssertionText([&] { new TUniqueChild(&collection); }),
            "Addition of TUniqueChild to TXCollection rejected.");
  EXPECT_EQ(AssertionText([&] { new TRefusing(&collection); }), "Addition of TRefusing to TXCollection rejected.");
  EXPECT_EQ(collection.Count(), 1);
  // The rule does not work upwards: TItemA is an ancestor of the unique class and may still be
  // added.
  EXPECT_TRUE(collection.CanAdd(TItemA::StaticClass()));
  EXPECT_FALSE(collection.CanAdd(TUniqueItem::StaticClass()));

  TXCollection other(nullptr);
  auto* loose = new TUniqueItem(&other);
  // The refusal must come before the item leaves its old owner, or it would end up in neither
  // collection.
  EXPECT_EQ(AssertionText([&] { collection.Add(loose); }), "Assertion failure");
  EXPECT_EQ(loose->Owner(), &other);
  auto* plain = new TItemB(&other);
  // An accepted item moves over: it gets index 1 behind the unique item, and other keeps just the
  // loose one.
  EXPECT_EQ(collection.Add(plain), 1);
  EXPECT_EQ(plain->Owner(), &collection);
  EXPECT_EQ(other.Count(), 1);
}

TEST(XCollection, LookupsAndGetOrCreate) {
  TXCollection collection(nullptr);
  auto* a = new TItemA(&collection);
  a->SetName(QStringLiteral("Alpha"));
  auto* b = new TItemB(&collection);
  b->SetName(QStringLiteral("Beta"));
  EXPECT_EQ(collection.GetOrCreate(TItemB::StaticClass()), b);
  EXPECT_EQ(collection.Count(), 2);
  // The TItemA already present does not satisfy the request, as it is an ancestor and not a
  // TUniqueItem, so a third item is made.
  TXCollectionItem* unique = collection.GetOrCreate(TUniqueItem::StaticClass());
  EXPECT_EQ(collection.Count(), 3);
  EXPECT_EQ(collection.GetOrCreate(TUniqueItem::StaticClass()), unique);
  EXPECT_EQ(collection.Count(), 3);
  EXPECT_EQ(collection.IndexOfClass(TItemA::StaticClass()), 0);  // TUniqueItem descends from it too
  EXPECT_EQ(collection.GetByClass(TRefusing::StaticClass()), nullptr);
  EXPECT_EQ(collection.IndexOfName(QStringLiteral("Beta")), 1);
  EXPECT_EQ(collection.IndexOfName(QStringLiteral("beta")), -1);
  EXPECT_EQ(collection.IndexOf(unique), 2);
  // The order goes from a, b, unique to a, unique, b, and after a->MoveDown() to unique, a, b.
  unique->MoveUp();
  EXPECT_EQ(unique->Index(), 1);
  a->MoveDown();
  EXPECT_EQ(collection.IndexOf(a), 1);
  // Count() is 3, one past the last index, so this and -1 test both bounds.
  EXPECT_EQ(AssertionText([&] { collection.Delete(collection.Count()); }), "Assertion failure");
  EXPECT_EQ(AssertionText([&] { collection.Delete(-1); }), "Assertion failure");
  EXPECT_EQ(collection.Count(), 3);
}

TEST(XCollection, ItemsLeaveOnDestructionAndClearFreesEachOnce) {
  TXCollection collection(nullptr);
  auto* a = new TItemA(&collection);
  auto* b = new TItemA(&collection);
  auto* c = new TItemA(&collection);
  Frees().clear();
  // Deleting an item directly also takes it out of its collection, so c moves from index 2 to 1.
  delete b;
  EXPECT_EQ(collection.Count(), 2);
  EXPECT_EQ(collection.IndexOf(c), 1);
  collection.Remove(a);
  EXPECT_EQ(Frees()[a], 1);
  collection.Clear();
  EXPECT_EQ(collection.Count(), 0);
  // One entry each for b, a and c. No item is created after the map is cleared, so no address can
  // be counted for two objects.
  EXPECT_EQ(Frees().size(), 3u);
  for (const auto& [item, count] : Frees()) EXPECT_EQ(count, 1);
}

TEST(XCollection, AssignCopiesItemsOfTheSameClasses) {
  RegisterItems();
  TXCollection source(nullptr);
  (new TItemB(&source))->SetName(QStringLiteral("b"));
  (new TItemA(&source))->SetName(QStringLiteral("a"));
  TXCollection target(nullptr);
  // This item shows that Assign replaces the old contents instead of appending: the count becomes
  // 2, not 3.
  new TItemA(&target);
  target.Assign(&source);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(&target.Items(0)->ClassType(), &TItemB::StaticClass());
  EXPECT_EQ(target.Items(1)->Name(), QStringLiteral("a"));
  // The target must own separate objects, or both collections would free the same item.
  EXPECT_NE(target.Items(1), source.Items(1));
  target.Assign(nullptr);
  EXPECT_EQ(target.Count(), 0);
  EXPECT_EQ(target.GetNamePath(), QStringLiteral("TXCollection"));
  EXPECT_EQ(source.Items(1)->GetNamePath(), QStringLiteral("TXCollection[1]"));
}

}  // namespace xcollection_test
