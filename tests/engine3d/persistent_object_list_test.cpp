// The persistent object list: its list operations, the archive that names each
// class once, the class registry it finds classes in, and damaged archives that
// leave the list as it was.

#include "engine3d/class_registry.h"
#include "engine3d/engine_units.h"
#include "engine3d/persistent_classes.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <set>
#include <vector>

namespace persistent_object_list_test {

// Every live item, so that a test sees exactly which ones were freed.
std::set<const TObject*>& Alive() {
  // Shared by all tests in the process, so they compare sizes with one taken earlier, or look for
  // single items, and never expect a fixed total.
  static std::set<const TObject*> alive;
  return alive;
}

// Descends from TObject alone, for tests where only lifetime and identity count. It cannot be
// stored in an archive, which one test relies on.
class TTracked : public TObject {
public:
  TTracked() { Alive().insert(this); }
  ~TTracked() override { Alive().erase(this); }
};

// Stores a single integer and enters the live set, so that objects created by a failed load can be
// counted.
class TPoint3 : public TPersistentObject {
public:
  TPoint3() { Alive().insert(this); }
  ~TPoint3() override { Alive().erase(this); }
  static const TPersistentObjectClass& StaticClass() {
    // One description per class, made on first use and kept. It is known by its address, which is
    // why the tests compare addresses and not names.
    static const TPersistentObjectClass info("TPoint3", &TPersistentObject::StaticClass(),
                                             &TPersistentObjectClass::Construct<TPoint3>);
    return info;
  }
  // Gives the class of the actual object. The archive takes the stored name from it, so a
  // descendant without its own override would be stored under its parent's name.
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }
  void WriteToFiler(TVirtualWriter* writer) override { writer->WriteInteger(X); }
  // Must read exactly what WriteToFiler wrote; one value more or less would shift everything that
  // follows in the archive.
  void ReadFromFiler(TVirtualReader* reader) override { X = reader->ReadInteger(); }
  int32_t X = 0;
};

// Does not enter the live set, so the live counts say nothing about labels.
class TLabel3 : public TPersistentObject {
public:
  static const TPersistentObjectClass& StaticClass() {
    static const TPersistentObjectClass info("TLabel3", &TPersistentObject::StaticClass(),
                                             &TPersistentObjectClass::Construct<TLabel3>);
    return info;
  }
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }
  void WriteToFiler(TVirtualWriter* writer) override { writer->WriteString(Text); }
  void ReadFromFiler(TVirtualReader* reader) override { Text = reader->ReadString(); }
  QString Text;
};

// Never registered.
class THidden3 : public TPoint3 {
public:
  static const TPersistentObjectClass& StaticClass() {
    static const TPersistentObjectClass info("THidden3", &TPoint3::StaticClass(),
                                             &TPersistentObjectClass::Construct<THidden3>);
    return info;
  }
  // Storage is inherited from TPoint3; only the class name differs, and that is what a load fails
  // to find.
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }
};

// An item that takes itself out of its list when freed.
class TLeaving : public TTracked {
public:
  // Keeps a reference, so the list must outlive the item.
  explicit TLeaving(TPersistentObjectList& list) : list_(list) {}
  ~TLeaving() override {
    const int32_t index = list_.IndexOf(this);
    // The list may have dropped the entry before freeing the item; the index is then -1 and there
    // is nothing to delete.
    if (index >= 0) list_.Delete(index);
  }

private:
  TPersistentObjectList& list_;
};

// Called at the start of each test that looks classes up, so the tests run alone or in any order;
// registering the same class again is harmless.
void RegisterTestClasses() {
  RegisterClass(TPoint3::StaticClass());
  RegisterClass(TLabel3::StaticClass());
}

std::vector<TObject*> Entries(const TPersistentObjectList& list) {
  return std::vector<TObject*>(list.List(), list.List() + list.Count());
}

// Lets the writer itself encode the text, so the expected archives below do not depend on how
// strings are laid out.
QByteArray WideName(const char* name) {
  TMemoryStream stream;
  TBinaryWriter(stream).WriteString(QString::fromLatin1(name));
  return stream.Bytes();
}

TEST(ClassRegistry, FindsRegisteredClassesByName) {
  RegisterTestClasses();
  RegisterClass(TPoint3::StaticClass());  // again: nothing changes
  EXPECT_EQ(&FindClass(QStringLiteral("TPoint3")), &TPoint3::StaticClass());
  // The lookup ignores case.
  EXPECT_EQ(GetClass(QStringLiteral("tlabel3")), &TLabel3::StaticClass());
  // GetClass answers an unknown name with null, where FindClass raises.
  EXPECT_EQ(GetClass(QStringLiteral("THidden3")), nullptr);
  try {
    FindClass(QStringLiteral("THidden3"));
    ADD_FAILURE();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Class THidden3 not found");
  }
  // Has the name of a registered class but is another object, so registering it is refused and the
  // first one stays in place. It is static so that it outlives the test.
  static const TPersistentObjectClass impostor("TPoint3", &TPersistentObject::StaticClass(), nullptr);
  EXPECT_THROW(RegisterClass(impostor), EFilerError);
  EXPECT_EQ(&FindClass(QStringLiteral("TPoint3")), &TPoint3::StaticClass());
  EngineStartup();
  // The list's own class is looked up after the startup call, which makes it known.
  EXPECT_EQ(GetClass(QStringLiteral("TPersistentObjectList")), &TPersistentObjectList::StaticClass());
}

TEST(PersistentObjectList, ArchiveNamesEachClassOnceAndReadsNewObjects) {
  RegisterTestClasses();
  TPoint3 a, b;
  a.X = 5;
  b.X = -300;
  TLabel3 label;
  label.Text = QStringLiteral("north");
  TPersistentObjectList list;
  list.Add(&a);
  list.Add(nullptr);
  list.Add(&b);
  list.Add(&label);
  const QByteArray archive = list.SaveToString();

  // The name TPoint3 appears once although two points are stored; the second refers back to it. As
  // a 16-bit number -300 is 0xFED4, which is stored low byte first as d4 fe.
  const QByteArray expected = QByteArray::fromHex("020001") + WideName("TPoint3") + QByteArray::fromHex("0205") +
                              QByteArray::fromHex("080200") + QByteArray::fromHex("0200") +
                              QByteArray::fromHex("03d4fe") + WideName("TLabel3") + WideName("north") +
                              QByteArray::fromHex("00");
  EXPECT_EQ(archive.toHex(), expected.toHex());

  TPersistentObjectList read;
  std::vector<TObject*> created;
  TMemoryStream stream(archive);
  TBinaryReader reader(stream);
  // The event comes once for each created object, in archive order, and not for the null entry:
  // three calls for four entries.
  read.ReadFromFilerWithEvent(&reader, [&](TObject* Sender) { created.push_back(Sender); });
  ASSERT_EQ(read.Count(), 4);
  EXPECT_EQ(read.Get(1), nullptr);
  auto* first = dynamic_cast<TPoint3*>(read.Get(0));
  auto* second = dynamic_cast<TPoint3*>(read.Get(2));
  auto* third = dynamic_cast<TLabel3*>(read.Get(3));
  // Stops the test here if a cast failed, since the lines below follow the pointers.
  ASSERT_TRUE(first && second && third);
  EXPECT_TRUE(first != &a && second != &b && third != &label);
  EXPECT_EQ(first->X, 5);
  EXPECT_EQ(second->X, -300);
  EXPECT_EQ(third->Text, QStringLiteral("north"));
  EXPECT_EQ(created, (std::vector<TObject*>{first, second, third}));
  // Only the list of newly read objects is cleaned. The first list points at objects on the stack,
  // which must not be freed.
  read.Clean();
}

TEST(PersistentObjectList, DamagedArchivesLeaveTheOldItems) {
  RegisterTestClasses();
  TPoint3 a, b;
  a.X = 1;
  b.X = 2;
  TLabel3 label;
  TPersistentObjectList source;
  source.Add(&a);
  source.Add(nullptr);
  source.Add(&label);
  source.Add(&b);
  const QByteArray archive = source.SaveToString();

  auto* old1 = new TPoint3;
  auto* old2 = new TPoint3;
  TPersistentObjectList list;
  list.Add(old1);
  list.Add(old2);
  // Taken once the old items and the source points exist, so any later difference comes from a
  // load.
  const size_t aliveBefore = Alive().size();
  auto expectUnchanged = [&](const char* what) {
    // Compares the pointers themselves: reloaded copies with equal values would not pass.
    EXPECT_EQ(Entries(list), (std::vector<TObject*>{old1, old2})) << what;
    EXPECT_EQ(Alive().size(), aliveBefore) << what << ": the new items are freed";
  };
  // Tries each proper prefix, from no bytes at all to one byte short, so the load fails at every
  // possible point, also after some objects have been created.
  for (qsizetype cut = 0; cut < archive.size(); ++cut) {
    EXPECT_ANY_THROW(list.LoadFromString(archive.left(cut))) << "cut at " << cut;
    expectUnchanged("cut");
  }

  struct Case {
    QByteArray bytes;
    const char* message;
  };
  const Case cases[] = {
      {QByteArray::fromHex("020001") + WideName("THidden3") + QByteArray::fromHex("020100"), "Class THidden3 not found"},
      {QByteArray::fromHex("020101"), "TPersistentObjectList : unknown archive version 1"},
      {QByteArray::fromHex("02000108020500"), "Broken ObjectList archive"},
      {QByteArray::fromHex("020001") + WideName("TPoint3") + QByteArray::fromHex("0201" "020100"),
       "Broken ObjectList archive"},  // class index 1 of one known class
      {QByteArray::fromHex("0200010500"), "Broken ObjectList archive"},
  };
  for (const Case& c : cases) {
    try {
      list.LoadFromString(c.bytes);
      ADD_FAILURE() << c.message;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Checked after each case, so a stray change or leak is reported with the archive that caused
    // it.
    expectUnchanged(c.message);
  }
  list.Clean();
}

TEST(PersistentObjectList, OnlyPersistentObjectsAreWritten) {
  TTracked plain;
  TPersistentObjectList list;
  list.Add(&plain);
  // A plain TObject has no way to write itself, so the save raises instead of skipping the entry.
  EXPECT_THROW(list.SaveToString(), EFilerException);
}

TEST(PersistentObjectList, ListOperationsMoveTheEntries) {
  TTracked a, b, c, d;
  using V = std::vector<TObject*>;
  TPersistentObjectList list;
  EXPECT_EQ(list.GrowthDelta(), 16);
  EXPECT_EQ(list.Pop(), nullptr);
  EXPECT_EQ(list.Add(&a), 0);
  // The first add to an empty list grows it by one growth step of 16.
  EXPECT_EQ(list.Capacity(), 16);
  list.Add(&b);
  list.Insert(1, &c);
  EXPECT_EQ(Entries(list), (V{&a, &c, &b}));
  list.InsertNils(0, 2);
  // A count of 0 inserts nothing.
  list.InsertNils(1, 0);
  EXPECT_EQ(Entries(list), (V{nullptr, nullptr, &a, &c, &b}));
  // Drops the null entries and keeps the others in order.
  list.Pack();
  EXPECT_EQ(Entries(list), (V{&a, &c, &b}));
  list.Exchange(0, 2);
  EXPECT_EQ(Entries(list), (V{&b, &c, &a}));
  // Takes the entry out first and then puts it at index 2, so the entries between move down by
  // one; the reverse move restores the order.
  list.Move(0, 2);
  EXPECT_EQ(Entries(list), (V{&c, &a, &b}));
  list.Move(2, 0);
  EXPECT_EQ(Entries(list), (V{&b, &c, &a}));
  EXPECT_EQ(list.IndexOf(&a), 2);
  EXPECT_EQ(list.IndexOf(&d), -1);
  EXPECT_EQ(list.Remove(&c), 1);
  // Returns the index the entry had, or -1 once it is gone.
  EXPECT_EQ(list.Remove(&c), -1);
  EXPECT_EQ(list.First(), &b);
  EXPECT_EQ(list.Last(), &a);
  list.Put(0, &d);
  list.AddNils(2);
  EXPECT_EQ(Entries(list), (V{&d, &a, nullptr, nullptr}));
  list.DeleteItems(1, 2);
  EXPECT_EQ(Entries(list), (V{&d, nullptr}));
  list.Delete(1);
  list.Push(&b);
  EXPECT_EQ(list.Pop(), &b);

  TPersistentObjectList other;
  other.Add(&a);
  other.Add(&c);
  // Returns the index of the first added entry: the list held one item, so 1. A null list gives 0
  // and changes nothing.
  EXPECT_EQ(list.AddObjects(&other), 1);
  EXPECT_EQ(list.AddObjects(nullptr), 0);
  EXPECT_EQ(list.AddObjects(&list), 3);
  EXPECT_EQ(Entries(list), (V{&d, &a, &c, &d, &a, &c}));
  // Removes one occurrence for each entry of the other list, the first it meets, so the second a
  // and c remain.
  list.RemoveObjects(&other);
  EXPECT_EQ(Entries(list), (V{&d, &d, &a, &c}));

  list.SetCount(6);
  EXPECT_EQ(Entries(list), (V{&d, &d, &a, &c, nullptr, nullptr}));
  // A capacity below the count cuts the list: the last four entries go.
  list.SetCapacity(2);
  EXPECT_EQ(Entries(list), (V{&d, &d}));
  // The list is full at 2, so it grows by the step of 16 to 18.
  EXPECT_EQ(list.Expand(), &list);
  EXPECT_EQ(list.Capacity(), 18);
  // Only ever raises the capacity; 18 already covers 10.
  list.RequiredCapacity(10);
  EXPECT_EQ(list.Capacity(), 18);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  list.AddNils(3);
  // Room is made for exactly the three nulls, not for a whole growth step.
  EXPECT_EQ(list.Capacity(), 3);
}

TEST(PersistentObjectList, FreeingOperationsFreeExactlyTheirItems) {
  std::vector<TTracked*> items;
  TPersistentObjectList list;
  for (int i = 0; i < 5; ++i) {
    items.push_back(new TTracked);
    list.Add(items.back());
  }
  list.DeleteAndFreeItems(1, 2);
  EXPECT_EQ(Entries(list), (std::vector<TObject*>{items[0], items[3], items[4]}));
  EXPECT_TRUE(Alive().count(items[0]) && Alive().count(items[3]) && Alive().count(items[4]));
  // Freed items are looked up by address only; the pointers are never followed.
  EXPECT_FALSE(Alive().count(items[1]) || Alive().count(items[2]));
  list.DeleteAndFree(0);
  EXPECT_FALSE(Alive().count(items[0]));
  // The list is {items[3], items[4]} by now, so the returned index is 1.
  EXPECT_EQ(list.RemoveAndFree(items[4]), 1);
  EXPECT_FALSE(Alive().count(items[4]));
  list.PopAndFree();
  EXPECT_FALSE(Alive().count(items[3]));
  EXPECT_EQ(list.Count(), 0);

  // An item that takes itself out of the list while being freed.
  auto* list2 = new TPersistentObjectList;
  list2->Add(new TTracked);
  // Holds a reference to the very list that will free it, so the list shrinks in the middle of
  // FreeItems.
  list2->Add(new TLeaving(*list2));
  list2->Add(new TTracked);
  const size_t before = Alive().size();
  list2->FreeItems();
  EXPECT_EQ(Alive().size(), before - 3);
  // Freeing the items does not empty the list: only the leaving item took its entry out. Clear has
  // to follow before the list is used again.
  EXPECT_EQ(list2->Count(), 2);
  list2->Clear();
  list2->Add(new TTracked);
  TPersistentObjectList::CleanFree(list2);
  // The item added last was freed too, which brings the count back to where it was.
  EXPECT_EQ(Alive().size(), before - 3);
  TPersistentObjectList::CleanFree(nullptr);
}

TEST(PersistentObjectList, SortOrdersByTheComparison) {
  // The vector owns the points and the list only borrows them, so the list must not free its items
  // here.
  std::vector<std::unique_ptr<TPoint3>> points;
  TPersistentObjectList list;
  for (int x : {5, -1, 9, 5, 0, 3, 3, 8, -7, 2}) {
    points.push_back(std::make_unique<TPoint3>());
    points.back()->X = x;
    list.Add(points.back().get());
  }
  list.Sort([](TObject* p, TObject* q) {
    // Negative, zero or positive for before, equal or after. The difference of such small values
    // cannot overflow.
    return static_cast<TPoint3*>(p)->X - static_cast<TPoint3*>(q)->X;
  });
  std::vector<int> xs;
  for (TObject* entry : Entries(list)) xs.push_back(static_cast<TPoint3*>(entry)->X);
  EXPECT_EQ(xs, (std::vector<int>{-7, -1, 0, 2, 3, 3, 5, 5, 8, 9}));
}

TEST(PersistentObjectList, CheckBuildRefusesIndexesOutsideTheList) {
#ifdef NDEBUG
  // Without the checks, a wrong index would reach memory outside the list, so the test must not
  // run there.
  GTEST_SKIP() << "indexes are checked in the Check build only";
#else
  TTracked a;
  TPersistentObjectList list;
  list.Add(&a);
  // The nearest wrong indexes on either side of the only valid one, 0.
  for (int32_t index : {-1, 1}) {
    try {
      list.Get(index);
      ADD_FAILURE() << index;
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), "Invalid list index");
    }
  }
  // Beyond even the end position, which is 1 for a list of one.
  EXPECT_THROW(list.Insert(2, &a), EListError);
  EXPECT_THROW(list.Delete(1), EListError);
  EXPECT_EQ(Entries(list), (std::vector<TObject*>{&a}));
#endif
}

}  // namespace persistent_object_list_test
