// Removing a folder tree: nested and dotted folders go, links are removed and
// never followed, and paths that must never be emptied are refused.

#include "project/folder_tree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace folder_tree_test {
namespace {

// Opening a file does not create its folders, so mkpath has to come before this call.
void Touch(const QString& fileName, const QByteArray& bytes = "x") {
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
  file.write(bytes);
}

TEST(DeleteFolderTree, RemovesNestedAndDottedFolders) {
  QTemporaryDir tmp;
  const QString top = tmp.filePath(QStringLiteral("Survey"));
  ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/1/deep.er/deepest")));
  // A dot in a folder's name must not make it pass for a file with an extension; "deep.er" above
  // tests the same one level down.
  ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/site.v2")));
  ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/.hidden")));
  ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/empty")));
  Touch(top + QStringLiteral("/a.dezo"));
  Touch(top + QStringLiteral("/1/b.frn"));
  Touch(top + QStringLiteral("/1/deep.er/c.tls"));
  Touch(top + QStringLiteral("/1/deep.er/deepest/no_extension"));
  Touch(top + QStringLiteral("/site.v2/d.btls"));
  Touch(top + QStringLiteral("/.hidden/.e"));
  // A file nobody may write is still removed: the folder decides.
  Touch(top + QStringLiteral("/1/read_only.jpg"));
  // The write permission is taken away only after Touch, which needs it to open the file.
  QFile::setPermissions(top + QStringLiteral("/1/read_only.jpg"), QFile::ReadOwner);

  EXPECT_TRUE(DeleteFolderTree(top));
  EXPECT_FALSE(QFileInfo::exists(top));
  EXPECT_TRUE(QDir(tmp.path()).isEmpty());
  // Nothing there any more: still gone.
  EXPECT_TRUE(DeleteFolderTree(top));
}

TEST(DeleteFolderTree, LinksAreRemovedNeverFollowed) {
  QTemporaryDir tmp;
  const QString outside = tmp.filePath(QStringLiteral("outside"));
  ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/sub")));
  Touch(outside + QStringLiteral("/keep.dezo"), "kept");
  // This file lies one level below the linked folder, so it would be lost if the removal went down
  // through the link.
  Touch(outside + QStringLiteral("/sub/keep.tls"), "kept too");
  const QString top = tmp.filePath(QStringLiteral("Out/Survey"));
  ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/1")));
  ASSERT_TRUE(QFile::link(outside, top + QStringLiteral("/1/linked_folder")));
  ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.dezo"), top + QStringLiteral("/linked_file.dezo")));
  // QFileInfo::exists follows links and answers false for this one. A removal that relied on it
  // would pass the link over, and the folder holding it could then not be removed.
  ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("nowhere")), top + QStringLiteral("/dangling")));

  EXPECT_TRUE(DeleteFolderTree(top));
  EXPECT_FALSE(QFileInfo::exists(top));
  QFile kept(outside + QStringLiteral("/keep.dezo"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("kept"));
  EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/sub/keep.tls")));

  // The folder named is itself a link: the link goes, the folder it names stays.
  const QString link = tmp.filePath(QStringLiteral("link_to_outside"));
  ASSERT_TRUE(QFile::link(outside, link));
  EXPECT_TRUE(DeleteFolderTree(link));
  // isSymLink asks about the link itself. Asking exists instead would also give false if the link
  // were still there and its folder had gone.
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.dezo")));
}

TEST(DeleteFolderTree, RefusesWhatIsNoFolderToRemove) {
  QTemporaryDir tmp;
  const QString file = tmp.filePath(QStringLiteral("Survey"));
  Touch(file, "a file, not a folder");
  // Qt takes an empty path for the current folder, so an empty name must be refused and not passed
  // on. The next three all spell the root; "/./" becomes "/" only after it is cleaned, so
  // comparing the text with "/" would miss it. The last path exists but is a plain file.
  const QString cases[] = {QString(), QStringLiteral("/"), QStringLiteral("//"), QStringLiteral("/./"), file};
  for (const QString& path : cases) EXPECT_FALSE(DeleteFolderTree(path)) << path.toStdString();
  // A refusal must also leave the file in place, not just return false.
  EXPECT_TRUE(QFileInfo(file).isFile());
}

}  // namespace
}  // namespace folder_tree_test
