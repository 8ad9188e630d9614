// Objects that store themselves: streams, signatures, strings, files (a failed
// save keeps the old file), assignment through a stream, and the data-file base.

#include "engine3d/application_file_io.h"
#include "engine3d/persistent_classes.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/file_guard.h"
#include "platform/rtl/sys_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace persistent_object_test {

// Stores small sample objects in strings, streams and files, loads them back and provokes the
// failures on the way. The samples build on one another: one writes a version and three values,
// its descendants add a signature or break off during the write, and a separate data file keeps a
// plain text. Each failing call is followed by a check that the target object or the old file is
// unchanged. File tests work in a temporary folder of their own, so they leave nothing behind and
// do not meet each other's files.
class TSample : public TPersistentObject {
public:
  static const TPersistentObjectClass& StaticClass() {
    static const TPersistentObjectClass info("TSample", &TPersistentObject::StaticClass(),
                                             &TPersistentObjectClass::Construct<TSample>);
    return info;
  }
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  void WriteToFiler(TVirtualWriter* writer) override {
    // The inherited call comes first and refuses a null writer, so the lines below can use it
    // without a check.
    TPersistentObject::WriteToFiler(writer);
    writer->WriteInteger(0);
    writer->WriteInteger(Number);
    writer->WriteString(Text);
    writer->WriteFloat(Value);
  }
  void ReadFromFiler(TVirtualReader* reader) override {
    TPersistentObject::ReadFromFiler(reader);
    const int32_t version = reader->ReadInteger();
    // Raised before any field is set, so an unknown version leaves the object as it was.
    if (version != 0) RaiseFilerException(version);
    // The same order as in WriteToFiler; the stream carries no field names, so swapping two reads
    // would mix up the values.
    Number = reader->ReadInteger();
    Text = reader->ReadString();
    Value = reader->ReadFloat();
  }

  int32_t Number = 0;
  QString Text;
  long double Value = 0;
};

// Stores the same values as its parent and differs only in the signature put before them when it
// is saved as a whole.
class TSigned : public TSample {
public:
  static const TPersistentObjectClass& StaticClass() {
    static const TPersistentObjectClass info("TSigned", &TSample::StaticClass(),
                                             &TPersistentObjectClass::Construct<TSigned>);
    return info;
  }
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }
  QString FileSignature() const override { return QStringLiteral("ABC"); }
};

// Writes part of its data, then fails: a save that breaks half-way.
class TBreaking : public TSample {
public:
  static const TPersistentObjectClass& StaticClass() {
    static const TPersistentObjectClass info("TBreaking", &TSample::StaticClass(),
                                             &TPersistentObjectClass::Construct<TBreaking>);
    return info;
  }
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }
  void WriteToFiler(TVirtualWriter* writer) override {
    writer->WriteInteger(0);
    // Some thousands of characters, so a good deal has been written when the exception comes.
    writer->WriteString(QString(5000, QChar(u'z')));
    throw std::runtime_error("disk gone");
  }
};

// Values that are easy to damage: a negative number beyond 16 bits, letters outside ASCII, and
// 1/7, which has no exact binary form and shows any loss of precision.
void Filled(TSample& sample) {
  sample.Number = -40000;
  sample.Text = QString::fromUtf8("Grüße");
  sample.Value = 1.0L / 7;
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives a marker text, so that it is not mistaken for an empty
  // file.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A failed ASSERT only returns from this helper, which therefore has to be void; the calling
  // test goes on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

TEST(PersistentObject, SavesAndLoadsThroughStringsWithItsSignature) {
  TSigned source;
  Filled(source);
  const QByteArray bytes = source.SaveToString();
  // The signature's bytes come raw, then the object's values.
  EXPECT_EQ(bytes.left(5).toHex(), QByteArray("4142430200"));
  TSigned copy;
  copy.LoadFromString(bytes);
  EXPECT_EQ(copy.Number, -40000);
  EXPECT_EQ(copy.Text, source.Text);
  EXPECT_EQ(copy.Value, source.Value);
}

TEST(PersistentObject, AnotherSignatureIsRefusedAndNothingIsRead) {
  TSigned source;
  Filled(source);
  QByteArray bytes = source.SaveToString();
  // A wrong last letter, a signature cut short and no data at all; all three must give the same
  // error.
  for (const QByteArray& damaged : {QByteArray("ABD") + bytes.mid(3), QByteArray("AB"), QByteArray()}) {
    TSigned target;
    // A value unlike the default and unlike the stored one, so that a partial load would show.
    target.Number = 7;
    TMemoryStream stream(damaged);
    try {
      target.LoadFromStream(stream);
      ADD_FAILURE() << "loaded " << damaged.toHex().constData();
    } catch (const EInvalidFileSignature& e) {
      EXPECT_STREQ(e.what(), "Invalid file signature");
    }
    EXPECT_EQ(target.Number, 7);
    // The limit is the length of the signature: a mismatch must not use up bytes that belong to
    // something else.
    EXPECT_LE(stream.Position(), 3) << "nothing after the signature is read";
  }
}

TEST(PersistentObject, AssignAndCloneCopyThroughAStream) {
  TSample source;
  Filled(source);
  TSample target;
  // Both objects have the same class, so the values are written to a stream and read back into the
  // target.
  target.Assign(&source);
  EXPECT_EQ(target.Number, source.Number);
  EXPECT_EQ(target.Text, source.Text);

  const std::unique_ptr<TPersistentObject> clone = source.CreateClone();
  // Must hold before the static_cast below, which does no check of its own.
  ASSERT_EQ(&clone->ClassType(), &TSample::StaticClass());
  EXPECT_NE(clone.get(), &source);
  EXPECT_EQ(static_cast<TSample*>(clone.get())->Text, source.Text);

  // Another class, even a descendant, takes the inherited refusal.
  TSigned other;
  try {
    other.Assign(&source);
    ADD_FAILURE() << "assigned across classes";
  } catch (const EConvertError& e) {
    // The source is named first and the target second, each by its actual class.
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a TSample to a TSigned."));
  }
  EXPECT_EQ(other.Number, 0);
}

TEST(PersistentObject, FilerErrorsNameTheClass) {
  TSample sample;
  try {
    // The text takes its class name from the object; the free function further down takes a class
    // instead, for use without an object.
    sample.RaiseFilerException(3);
    ADD_FAILURE();
  } catch (const EFilerException& e) {
    EXPECT_STREQ(e.what(), "TSample : unknown archive version 3");
  }
  try {
    RaiseFilerExceptionForClass(TPersistentObjectList::StaticClass(), -1);
    ADD_FAILURE();
  } catch (const EFilerException& e) {
    EXPECT_STREQ(e.what(), "TPersistentObjectList : unknown archive version -1");
  }
  // A version the reader does not know stops the load.
  TMemoryStream stream(QByteArray::fromHex("0205"));
  // The stream holds the version 5, while TSample knows only 0.
  EXPECT_THROW(sample.LoadFromStream(stream), EFilerException);
  try {
    sample.WriteToFiler(nullptr);
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    // Only the start of the text is compared, as more may follow it. A search backwards from
    // position 0 finds a match at the very beginning or not at all.
    EXPECT_EQ(std::string(e.what()).rfind("Assertion failure", 0), 0u) << e.what();
  }
  // The qualified name goes past the override in TSample, so this tests the check in the base
  // class itself.
  EXPECT_THROW(sample.TPersistentObject::ReadFromFiler(nullptr), EAssertionFailed);
}

TEST(PersistentObject, CreateFromFilerReadsANewObject) {
  TSample source;
  Filled(source);
  TMemoryStream stream(source.SaveToString());
  TBinaryReader reader(stream);
  // Creates an object of the given class and lets it read itself; the caller owns the result.
  const std::unique_ptr<TPersistentObject> read = TPersistentObject::CreateFromFiler(TSample::StaticClass(), &reader);
  ASSERT_EQ(&read->ClassType(), &TSample::StaticClass());
  EXPECT_EQ(static_cast<TSample*>(read.get())->Number, -40000);
  void* obj = nullptr;
  EXPECT_EQ(read->QueryInterface(IPersistentObject::IID, obj), S_OK);
  // The cast adjusts the pointer to the interface part of the object, which need not share the
  // object's own address.
  EXPECT_EQ(obj, static_cast<IPersistentObject*>(read.get()));
}

TEST(PersistentObject, FilesRoundTripAndAFailedSaveKeepsTheOldFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("object.bin"));
  TSigned source;
  Filled(source);
  source.SaveToFile(path);
  const QByteArray saved = FileBytes(path);
  // A file and a string hold the same bytes, signature included.
  EXPECT_EQ(saved, source.SaveToString());
  TSigned loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.Text, source.Text);

  TBreaking breaking;
  // The path already holds a good file, so a save that wrote straight into it would destroy those
  // bytes before failing.
  EXPECT_THROW(breaking.SaveToFile(path), std::runtime_error);
  EXPECT_EQ(FileBytes(path), saved);
  // Hidden files are listed as well, so a temporary file left over from the failed save would be
  // found.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("object.bin")});
}

TEST(PersistentObject, LoadingAMissingFileSaysSoAndCreatesNothing) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("absent.bin"));
  TSample sample;
  try {
    sample.LoadFromFile(path);
    ADD_FAILURE();
  } catch (const EDataFileNotFound& e) {
    EXPECT_EQ(QString::fromStdString(e.what()), "File not found: \"" + path + "\"");
  }
  // The failed load must not have created the file as a side effect of opening it.
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(FileStreamExists(path));
  // Opening for reading and writing does not create the file either; of the modes used here only
  // fmCreate does.
  EXPECT_THROW(OpenDataFileStream(path, fmOpenReadWrite), EDataFileNotFound);
  EXPECT_FALSE(QFileInfo::exists(path));
  OpenDataFileStream(path, fmCreate)->WriteValue<uint8_t>(42);
  EXPECT_TRUE(FileStreamExists(path));
  EXPECT_EQ(FileBytes(path).toHex(), "2a");
  EXPECT_FALSE(ApplicationFileIODefined());
}

// A data file that keeps a text.
class TTextFile : public TDataFile {
public:
  using TDataFile::TDataFile;
  static const TDataFileClass& StaticClass() {
    static const TDataFileClass info("TTextFile", &TDataFile::StaticClass(), &TDataFileClass::Construct<TTextFile>);
    return info;
  }
  const TDataFileClass& ClassType() const override { return StaticClass(); }
  // The base class offers reading only, so writing has to be declared here.
  TDataFileCapabilities Capabilities() const override { return {dfcRead, dfcWrite}; }
  void LoadFromStream(TStream& stream) override {
    // Made as long as the whole stream before the read, since ReadBuffer fills existing memory;
    // the stream is expected to stand at its start.
    Text = QByteArray(static_cast<qsizetype>(stream.Size()), '\0');
    stream.ReadBuffer(Text.data(), Text.size());
  }
  void SaveToStream(TStream& stream) override {
    // Written in two parts so that a failure can fall between them. The half is rounded down and
    // the second part takes the rest: 13 bytes go out as 6 and 7.
    stream.WriteBuffer(Text.constData(), Text.size() / 2);
    if (FailHalfWay) throw EWriteError();
    stream.WriteBuffer(Text.constData() + Text.size() / 2, Text.size() - Text.size() / 2);
  }
  QByteArray Text;
  bool FailHalfWay = false;
};

TEST(DataFile, TheBaseCanNeitherLoadNorSave) {
  TDataFile file(nullptr);
  EXPECT_EQ(file.Capabilities(), (TDataFileCapabilities{dfcRead}));
  EXPECT_FALSE(file.Capabilities().Contains(dfcWrite));
  TMemoryStream memory;
  struct Case {
    std::function<void()> call;
    const char* text;
  };
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("base.dat"));
  // The file must exist, or the load would stop with a missing-file error before it reached the
  // base class.
  WriteBytes(path, "x");
  // The messages name the data file's class and the stream's class. The last case names
  // TFileStream, which shows that loading a file passes through the stream method.
  const Case cases[] = {
      {[&] { file.LoadFromStream(memory); }, "Imaport for TDataFile to TMemoryStream not available."},
      {[&] { file.SaveToStream(memory); }, "Export for TDataFile to TMemoryStream not available."},
      {[&] { file.LoadFromFile(path); }, "Imaport for TDataFile to TFileStream not available."},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.text;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
    }
  }
  // The name without its folder, kept even though the load failed.
  EXPECT_EQ(file.ResourceName(), QStringLiteral("base.dat"));
  NoteReplaceConfirmed(path);  // chosen by the user: only the base class stops the save
  EXPECT_THROW(file.SaveToFile(path), EAssertionFailed);
  // The refused save went no further than the base class, and the old content is still there.
  EXPECT_EQ(FileBytes(path), QByteArray("x"));
}

TEST(DataFile, SavesLoadsAndKeepsTheOldFileWhenASaveFails) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("notes.txt"));
  TObject owner;
  TTextFile file(&owner);
  file.Text = "first version";
  file.SaveToFile(path);
  EXPECT_EQ(FileBytes(path), QByteArray("first version"));
  EXPECT_EQ(file.ResourceName(), QStringLiteral("notes.txt"));

  file.Text = "a second, longer version";
  file.FailHalfWay = true;
  // The new text has 24 bytes, so 12 of them are already written when the error comes.
  EXPECT_THROW(file.SaveToFile(path), EWriteError);
  EXPECT_EQ(FileBytes(path), QByteArray("first version"));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

  const std::unique_ptr<TDataFile> copy = file.CreateCopy(&owner);
  ASSERT_EQ(&copy->ClassType(), &TTextFile::StaticClass());
  EXPECT_EQ(copy->Owner(), &owner);
  // The copy has the same class and the given owner, but not the text; the content comes only with
  // the load below.
  EXPECT_TRUE(static_cast<TTextFile*>(copy.get())->Text.isEmpty());
  copy->LoadFromFile(path);
  EXPECT_EQ(static_cast<TTextFile*>(copy.get())->Text, QByteArray("first version"));
  // Loading through a data file raises the same missing-file error as loading a persistent object.
  EXPECT_THROW(copy->LoadFromFile(folder.filePath(QStringLiteral("none.txt"))), EDataFileNotFound);
}

}  // namespace persistent_object_test
