// The name of the next recording without a window: the index a chosen folder
// proposes, the profile count (nested folders, link loops, the depth bound),
// applying an index, and the file a preset is saved to.

#include "acquisition/file_commands.h"
#include "acquisition/record_file_naming.h"

#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace record_file_naming_test {

namespace rfn = record_file_naming;

// Creates a one-byte file, or cuts an existing one down to that byte. QFile makes no folders, so
// the parent must exist first. A failed open or a short write returns false, which lets the tests
// stop at the set-up instead of reporting a wrong count.
bool Touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("x", 1) == 1;
}

// Each row runs the two calls in sequence: the profiles are counted, then that count goes into the
// index search. The two results can differ: p_0.frn with p_1.btls counts 1, since the chain is not
// counted, yet proposes 2, since the chain still occupies number 1.
TEST(RecordFileNaming, AChosenFolderProposesTheFirstFreeIndexAfterPrefixZero) {
  const struct {
    const char* name;
    std::vector<const char*> files;
    int64_t count;
    // The number proposed for prefix "p_". With p_0 and p_2 present it is 1, the gap, not the
    // count of 2.
    int32_t index;
  } cases[] = {
      {"no profiles", {}, 0, 0},
      {"p_0..p_2", {"p_0.dezo", "p_1.dezo", "p_2.dezo"}, 3, 3},
      // Number 0 is looked at first: a free 0 is taken although 3 exists.
      {"only p_3", {"p_3.dezo"}, 1, 0},
      {"a gap after 0", {"p_0.dezo", "p_2.dezo"}, 2, 1},
      {"another prefix's profiles", {"q_0.dezo", "q_1.dezo"}, 2, 0},
      {"not profiles", {"p_0.txt", "p_0.dezo.bak"}, 0, 0},
      // Containers are profiles; a chain takes its recording's number.
      {"containers p_0..p_2", {"p_0.frn", "p_1.frn", "p_2.frn"}, 3, 3},
      {"a container, then a chain", {"p_0.frn", "p_1.btls"}, 1, 2},
      {"a chain at 0 and a profile elsewhere", {"p_0.tls", "q_5.dezo"}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, removed at the end of the pass, so no row's files take numbers in
    // the next one.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The slash matters: file names are appended to this string directly.
    const QString folder = dir.path() + u'/';
    for (const char* file : c.files) ASSERT_TRUE(Touch(folder + QString::fromLatin1(file)));
    const int64_t count = rfn::CountProfileFiles(folder);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(rfn::IndexForFolder(folder, QStringLiteral("p_"), count), c.index);
  }
}

TEST(RecordFileNaming, AFolderNamedLikeAProfileIsCountedInsteadAndEveryEntryYields) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + u'/';
  // Makes both nested folders in one call, before any file is put into them.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("old.dezo/inner.dezo")));
  ASSERT_TRUE(Touch(folder + QStringLiteral("a.dezo")));
  ASSERT_TRUE(Touch(folder + QStringLiteral("B.DEZO")));
  ASSERT_TRUE(Touch(folder + QStringLiteral(".hidden.dezo")));
  ASSERT_TRUE(Touch(folder + QStringLiteral("old.dezo/x.dezo")));
  ASSERT_TRUE(Touch(folder + QStringLiteral("old.dezo/y.dezo")));
  ASSERT_TRUE(Touch(folder + QStringLiteral("old.dezo/notes.txt")));
  ASSERT_TRUE(Touch(folder + QStringLiteral("old.dezo/inner.dezo/z.dezo")));
  int yields = 0;
  // a, B, .hidden, x, y, z; the two folders count what they hold.
  EXPECT_EQ(rfn::CountProfileFiles(folder, [&] { ++yields; }), 6);
  // Four matching entries at the top (a, B, .hidden, old), three in old.dezo (x, y, inner) and one
  // in inner.dezo (z) make 8. notes.txt does not match and yields nothing.
  EXPECT_EQ(yields, 8) << "each matching entry, folders included";
  // A folder that does not exist counts as empty.
  EXPECT_EQ(rfn::CountProfileFiles(folder + QStringLiteral("missing/")), 0);
}

TEST(RecordFileNaming, ALinkLoopAndADeepTreeEndTheCount) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + u'/';
  // a.dezo/back.dezo leads to the folder itself; a link to a profile file counts.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("a.dezo")));
  ASSERT_TRUE(Touch(folder + QStringLiteral("a.dezo/1.dezo")));
  // Following this link without noticing the return to the starting folder would count 1.dezo and
  // the alias over again.
  ASSERT_TRUE(QFile::link(folder, folder + QStringLiteral("a.dezo/back.dezo")));
  ASSERT_TRUE(QFile::link(folder + QStringLiteral("a.dezo/1.dezo"), folder + QStringLiteral("alias.dezo")));
  // 1.dezo and alias.dezo, one each; the link back adds nothing.
  EXPECT_EQ(rfn::CountProfileFiles(folder), 2);

  // Profiles below the depth bound are not reached; those above it are.
  QTemporaryDir deep;
  ASSERT_TRUE(deep.isValid());
  QString level = deep.path() + u'/';
  // One profile at each depth from 0 to the bound plus 2. The subfolders end in ".dezo" as well,
  // because the count descends only into folders named like profiles.
  for (int depth = 0; depth <= rfn::MaxProfileFolderDepth + 2; ++depth) {
    ASSERT_TRUE(Touch(level + QStringLiteral("p.dezo")));
    level += QStringLiteral("d.dezo/");
    ASSERT_TRUE(QDir().mkpath(level));
  }
  // Depths 0 up to and including the bound give bound + 1 profiles; the two deepest are left out.
  EXPECT_EQ(rfn::CountProfileFiles(deep.path() + u'/'), rfn::MaxProfileFolderDepth + 1);
}

TEST(RecordFileNaming, ApplyingAnIndexGivesTheNextCountAndWhetherItIsTaken) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + u'/';
  ASSERT_TRUE(Touch(folder + QStringLiteral("p_4.dezo")));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("p_5.dezo")));
  EXPECT_EQ(rfn::ProfileFileName(folder, QStringLiteral("p_"), 4), folder + QStringLiteral("p_4.dezo"));
  // The next count is the index plus one even when the index is taken: 4 gives 5.
  const auto taken = rfn::ApplyIndex(folder, QStringLiteral("p_"), 4);
  EXPECT_EQ(taken.NextCount, 5);
  EXPECT_TRUE(taken.Taken);
  EXPECT_FALSE(rfn::ApplyIndex(folder, QStringLiteral("p_"), 5).Taken) << "a folder is no profile";
  EXPECT_FALSE(rfn::ApplyIndex(folder, QStringLiteral("q_"), 4).Taken);
  // The container and the chains of a number take it too.
  for (const char* file : {"p_6.frn", "p_7.tls", "p_8.btls"}) {
    ASSERT_TRUE(Touch(folder + QString::fromLatin1(file)));
    // The digit after "p_" is the index, so "p_7.tls" asks for 7. No other file here has that
    // number, so each extension is tested by itself.
    EXPECT_TRUE(rfn::ApplyIndex(folder, QStringLiteral("p_"), QString::fromLatin1(file).mid(2, 1).toInt()).Taken)
        << file;
  }
  constexpr int32_t kLast = std::numeric_limits<int32_t>::max();
  // At the largest 32-bit value the next count stays where it is, as adding one would overflow.
  EXPECT_EQ(rfn::ApplyIndex(folder, QStringLiteral("p_"), kLast).NextCount, kLast);
}

// The saved name always lies in the preset folder and starts with the current type field, wherever
// the chosen file was. A name that already starts with that field does not get it twice, also when
// it appears only after another kind's field is removed. "Qel-sand.bstt" is shorter than 16
// characters and the lower-case "qel 1000" does not match, so both are kept whole behind the
// field.
TEST(RecordFileNaming, APresetIsSavedUnderTheTypeField) {
  // Pads with spaces to the field's fixed width, so the preset's own name begins at the same
  // column for each type.
  const auto field = [](const char* text) { return QString::fromLatin1(text).leftJustified(PresetTypeLength, u' '); };
  const QString type = field("Tx9 300");
  const QString folder = QStringLiteral("/prog/setofpresets");
  const struct {
    QString chosen;
    QString file;
  } cases[] = {
      {folder + u'/' + type + QStringLiteral("clay.bstt"), type + QStringLiteral("clay.bstt")},
      {QStringLiteral("/elsewhere/clay.bstt"), type + QStringLiteral("clay.bstt")},
      {folder + u'/' + field("Tx9 500") + QStringLiteral("clay.bstt"),
       type + field("Tx9 500") + QStringLiteral("clay.bstt")},
      // Another kind's preset name of 16 characters and more loses them first.
      {folder + u'/' + field("Qel 1000") + QStringLiteral("sand.bstt"), type + QStringLiteral("sand.bstt")},
      {folder + u'/' + field("Qel 1000") + type + QStringLiteral("sand.bstt"), type + QStringLiteral("sand.bstt")},
      {folder + u'/' + QStringLiteral("Qel-sand.bstt"), type + QStringLiteral("Qel-sand.bstt")},
      {folder + u'/' + QStringLiteral("qel 1000        sand.bstt"), type + QStringLiteral("qel 1000        sand.bstt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    EXPECT_EQ(PresetSettingsFileName(folder, type, c.chosen), folder + u'/' + c.file);
  }
  // Without the flag the type passes through and the device name is ignored.
  EXPECT_EQ(PresetTypeField(type, false, QStringLiteral("XYZ-4 BT")), type);
  // With the flag the field comes from the name's end: "XYZ-4 BT" loses its first three
  // characters, while the short "AB" stays whole. Twelve spaces follow in both cases.
  EXPECT_EQ(PresetTypeField(type, true, QStringLiteral("XYZ-4 BT")), QStringLiteral("-4 BT") + QString(12, u' '));
  EXPECT_EQ(PresetTypeField(type, true, QStringLiteral("AB")), QStringLiteral("AB") + QString(12, u' '));
}

}  // namespace record_file_naming_test
