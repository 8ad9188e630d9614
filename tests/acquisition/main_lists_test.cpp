// The wave-speed list and the simple-mode tool sets found in the program folder.

#include "acquisition/main_lists.h"

#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace main_lists_test {

// Checks two lists the main window offers: the built-in wave speeds, by sample rows and by their
// strictly falling order, and the tool-set files that ScanDSTCL finds under a given program
// folder.
TEST(MediumList, RowsHoldCaptionAndSpeed) {
  const TListOfMedium list = FillMediumList();
  struct Row {
    size_t index;
    const char* caption;
    int32_t speed;
  };
  for (const Row r : {Row{0, "299 (air)", 299}, Row{9, "150 (clay dry or sand dry or permafrost dry)", 150},
                      Row{22, "20", 20}}) {
    EXPECT_EQ(list[r.index].Title, QString::fromUtf8(r.caption)) << r.index;
    EXPECT_EQ(list[r.index].Speed, r.speed) << r.index;
  }
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i].Speed, list[i - 1].Speed) << i;
}

TEST(SimpleToolSets, NamesSortWithoutCaseWhateverTheFolderOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("setoftools")));
  // A.dstcl and a.dstcl are two files only where the file system respects case.
  for (const char* name : {"b.dstcl", "A.dstcl", "c.DSTCL", "a.dstcl", "d.stcl", "e.dstcl.bak", ".h.dstcl"}) {
    QFile f(dir.filePath(QStringLiteral("setoftools/") + QString::fromUtf8(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("setoftools/folder.dstcl")));
  // The extension matches in either case and a hidden file counts, but the .stcl file, the .bak
  // file and the folder named like a tool set do not. A and a tie when case is ignored, and the
  // capital comes first.
  EXPECT_EQ(ScanDSTCL(dir.path() + u'/'), QStringList({".h.dstcl", "A.dstcl", "a.dstcl", "b.dstcl", "c.DSTCL"}));
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(ScanDSTCL(dir.path() + QStringLiteral("/none/")).isEmpty());
}

}  // namespace main_lists_test
