// Giving a tool chain from one data file to another: the same-kind copy, the
// conversion between the single-channel and the multichannel layouts in both
// directions, and damaged or missing chains that must leave the target alone.

#include "platform/rtl/file_guard.h"
#include "project/planning_chain_reader.h"
#include "project/tool_chain_copy.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <optional>

namespace tool_chain_copy_test {
namespace {

void PutI32(QByteArray& bytes, int32_t v) {
  for (int k = 0; k < 4; ++k) bytes.append(static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF));
}

// Records after a header of headerSize bytes, each ending at the given absolute
// offset: the end offset, then filler bytes counting up from the record's number.
QByteArray Records(int headerSize, const std::vector<int32_t>& ends) {
  QByteArray bytes;
  int pos = headerSize;
  for (size_t r = 0; r < ends.size(); ++r) {
    PutI32(bytes, ends[r]);
    for (int k = pos + 4; k < ends[r]; ++k) bytes.append(static_cast<char>(r * 40 + k - pos));
    pos = ends[r];
  }
  return bytes;
}

QByteArray SingleHeader(const QByteArray& name, uint8_t format = 16) {
  return QByteArray("TLS3U") + static_cast<char>(name.size()) + name + static_cast<char>(format);
}

QByteArray MultiHeader(const QByteArray& name, int32_t count, uint8_t version = 1) {
  QByteArray bytes = QByteArray("BTLS5U") + static_cast<char>(name.size()) + name + static_cast<char>(version);
  PutI32(bytes, 1);
  PutI32(bytes, count);
  return bytes;
}

// The tools' own reader, as the program gives it.
IToolChainReader& Reader() {
  static TPlanningChainReader reader;
  return reader;
}

bool Convert(const QString& source, const QString& target) { return ConvertToolsFile(source, target, Reader()); }

// A rectifier's record at offset `at` of its file (format 33, caption, Apply
// on, mode 2), and what a tool of this version does not read behind it.
QByteArray AbsRecord(int32_t at, const QByteArray& behind = {}) {
  QByteArray body = QByteArray("\x03" "Abs\x21\x02", 6) + QByteArray("M\0e\0", 4) + QByteArray("\x01\x02", 2) + behind;
  QByteArray record;
  PutI32(record, at + 4 + static_cast<int32_t>(body.size()));
  return record + body;
}

// A single-channel chain "ab" whose three records end at 25, 60 and 100.
QByteArray SingleChain() { return SingleHeader("ab") + Records(9, {25, 60, 100}); }

class Files {
public:
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  void Write(const char* name, const QByteArray& bytes) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray Read(const char* name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
  }
  bool Exists(const char* name) const { return QFile::exists(Path(name)); }

  QTemporaryDir dir;
};

TEST(ToolChainCopy, SingleChainBecomesMultichannelAndBack) {
  Files f;
  f.Write("A.dezo", "data");
  f.Write("A.tls", SingleChain());
  f.Write("B.frn", "container");
  ASSERT_TRUE(Convert(f.Path("A.dezo"), f.Path("B.frn")));
  const QByteArray multi = f.Read("B.btls");
  EXPECT_EQ(multi.left(18).toHex(' '), QByteArray("42 54 4c 53 35 55 02 61 62 01 01 00 00 00 03 00 00 00"));
  // The same record bodies, each end offset 9 further on.
  EXPECT_EQ(multi, MultiHeader("ab", 3) + Records(18, {34, 69, 109}));
  // Back to a single-channel file: the original bytes.
  f.Write("C.dezo", "data");
  ASSERT_TRUE(Convert(f.Path("B.frn"), f.Path("C.dezo")));
  EXPECT_EQ(f.Read("C.tls"), SingleChain());
}

TEST(ToolChainCopy, RecordsLongerThanAnyBufferAreCopiedWhole) {
  Files f;
  const QByteArray single = SingleHeader("long") + Records(11, {11 + 5000, 11 + 5004, 11 + 9000});
  f.Write("A.dezo", "data");
  f.Write("A.tls", single);
  f.Write("B.frn", "container");
  ASSERT_TRUE(Convert(f.Path("A.dezo"), f.Path("B.frn")));
  f.Write("C.dezo", "data");
  ASSERT_TRUE(Convert(f.Path("B.frn"), f.Path("C.dezo")));
  EXPECT_EQ(f.Read("C.tls"), single);
}

TEST(ToolChainCopy, SameKindCopiesTheSideFileOver) {
  Files f;
  f.Write("A.dezo", "a");
  f.Write("A.tls", SingleChain());
  f.Write("P.dezo", "p");
  f.Write("P.tls", SingleHeader("old"));  // an earlier run's chain, of no tool
  f.Write("P.btls", "left alone");
  ASSERT_TRUE(Convert(f.Path("A.dezo"), f.Path("P.dezo")));
  EXPECT_EQ(f.Read("P.tls"), SingleChain());
  EXPECT_EQ(f.Read("P.btls"), QByteArray("left alone"));
  // Containers: the multichannel side file, whatever it holds.
  f.Write("B.btls", "any bytes");
  ASSERT_TRUE(Convert(f.Path("B.FRN"), f.Path("Q.frn")));
  EXPECT_EQ(f.Read("Q.btls"), QByteArray("any bytes"));
}

TEST(ToolChainCopy, DamagedChainsWriteNothingAndKeepTheTarget) {
  const QByteArray records = Records(9, {25, 60, 100});
  const struct {
    const char* what;
    QByteArray chain;
    bool toMulti;
  } cases[] = {
      {"wrong magic", QByteArray("TLS4U\x02" "ab\x10") + records, true},
      {"format byte other than 16", SingleHeader("ab", 15) + records, true},
      {"backward end offset", SingleHeader("ab") + Records(9, {25, 20, 100}), true},
      {"end offset at the record's start", SingleHeader("ab") + Records(9, {25, 25}), true},
      {"end offset inside the offset field", SingleHeader("ab") + Records(9, {11}), true},
      {"end offset past the file", SingleHeader("ab") + Records(9, {25, 60}).left(40), true},
      {"bytes after the last record", SingleChain() + "xy", true},
      {"name longer than the file", QByteArray("TLS3U\x09" "ab"), true},
      {"multichannel magic wrong", QByteArray("BTLS6U") + MultiHeader("ab", 0).mid(6), false},
      {"version 2", MultiHeader("ab", 3, 2) + Records(18, {34, 69, 109}), false},
      {"version 255", MultiHeader("ab", 3, 255) + Records(18, {34, 69, 109}), false},
      {"count above the records", MultiHeader("ab", 4) + Records(18, {34, 69, 109}), false},
      {"negative count", MultiHeader("ab", -1) + Records(18, {34}), false},
      {"backward multichannel offset", MultiHeader("ab", 2) + Records(18, {34, 30}), false},
      {"header cut short", MultiHeader("ab", 1).left(14), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Files f;
    f.Write("S.dezo", "s");
    f.Write("S.frn", "s");
    f.Write(c.toMulti ? "S.tls" : "S.btls", c.chain);
    const char* target = c.toMulti ? "T.frn" : "T.dezo";
    const char* targetSide = c.toMulti ? "T.btls" : "T.tls";
    EXPECT_FALSE(Convert(f.Path(c.toMulti ? "S.dezo" : "S.frn"), f.Path(target)));
    EXPECT_FALSE(f.Exists(targetSide));
    f.Write(targetSide, "existing chain");
    EXPECT_FALSE(Convert(f.Path(c.toMulti ? "S.dezo" : "S.frn"), f.Path(target)));
    EXPECT_EQ(f.Read(targetSide), QByteArray("existing chain"));
    EXPECT_EQ(c.toMulti ? SingleToMultiToolChain(c.chain) : MultiToSingleToolChain(c.chain), std::nullopt);
  }
}

TEST(ToolChainCopy, MissingSourcesAndNamesWithoutSideFilesDoNothing) {
  Files f;
  f.Write("T.tls", "kept");
  f.Write("T.btls", "kept too");
  // The source data file exists, its side file does not: the caller goes on.
  f.Write("S.frn", "s");
  EXPECT_FALSE(Convert(f.Path("S.frn"), f.Path("T.dezo")));
  // Different kinds ask for the source data file itself.
  f.Write("N.tls", SingleChain());
  EXPECT_FALSE(Convert(f.Path("N.dezo"), f.Path("T.frn")));
  // Same kind, no side file to copy.
  EXPECT_FALSE(Convert(f.Path("M.dezo"), f.Path("T.dezo")));
  EXPECT_EQ(f.Read("T.tls"), QByteArray("kept"));
  EXPECT_EQ(f.Read("T.btls"), QByteArray("kept too"));

  // Names without an extension have no side file: neither data file is
  // touched, though one name would be the other's side file by the old rule.
  f.Write("one", SingleChain());
  f.Write("two", "data of two");
  EXPECT_FALSE(Convert(f.Path("one"), f.Path("two")));
  EXPECT_FALSE(Convert(f.Path("one"), f.Path("T.dezo")));
  EXPECT_FALSE(Convert(f.Path("S.dezo"), f.Path("two")));
  EXPECT_EQ(f.Read("two"), QByteArray("data of two"));
  EXPECT_EQ(f.Read("T.tls"), QByteArray("kept"));
  // A dotted folder gives no extension either.
  ASSERT_TRUE(QDir(f.dir.path()).mkpath(QStringLiteral("site.v2")));
  f.Write("site.v2/line", "line data");
  f.Write("site.v2/S.tls", SingleChain());
  EXPECT_FALSE(Convert(f.Path("site.v2/S.dezo"), f.Path("site.v2/line")));
  EXPECT_EQ(f.Read("site.v2/line"), QByteArray("line data"));
  EXPECT_FALSE(f.Exists("site.v2.tls"));
}

TEST(ToolChainCopy, FailedWriteLeavesTheTargetChain) {
  Files f;
  f.Write("A.dezo", "a");
  f.Write("A.tls", SingleChain());
  f.Write("P.frn", "p");
  // An earlier run's chain, which the command may replace: the write fails.
  f.Write("P.btls", MultiHeader("old", 0));
  // A file-size limit below the converted chain (it holds as root too).
  std::optional<TFileSizeLimit> sizeLimit(std::in_place, 64);
  const bool written = Convert(f.Path("A.dezo"), f.Path("P.frn"));
  sizeLimit.reset();
  EXPECT_FALSE(written);
  EXPECT_EQ(f.Read("P.btls"), MultiHeader("old", 0));
  EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).size(), 4) << "no temporary file left";
  // A target in a folder that does not exist.
  EXPECT_FALSE(Convert(f.Path("A.dezo"), f.Path("none/P.dezo")));
}

// Every profile Talvorn3 saved has its chain beside it, which this program
// never read: giving the reference's chain replaces exactly that file, in
// either layout and from either kind, and an older version's chain too, when
// the tools read it whole. A chain held in part, a file under the chain's name
// that is no whole chain of its layout (cut short, holding values or records
// this version does not read), a link (to a chain elsewhere, to the
// reference's own chain, to nothing) and a folder stay as they are.
TEST(ToolChainCopy, TheTargetsEarlierChainIsReplacedAndNothingElse) {
  const QByteArray multiOfSingle = MultiHeader("ab", 3) + Records(18, {34, 69, 109});
  const QByteArray olderSingle = QByteArray("TLS_3\x03" "old\x10");
  const QByteArray earlierSingle = SingleHeader("old") + AbsRecord(10);
  enum TKind { kChainFile, kHeldInPart, kLinkElsewhere, kLinkToReference, kLinkToNothing, kFolder };
  const struct {
    const char* what;
    const char* source;  // S.dezo with SingleChain() beside it, or S.frn with multiOfSingle
    const char* target;
    const char* side;
    QByteArray earlier;
    TKind kind;
    bool replaced;
    QByteArray expected;  // what the side file holds afterwards when replaced
  } cases[] = {
      {"an earlier single chain", "S.dezo", "T.dezo", "T.tls", earlierSingle, kChainFile, true, SingleChain()},
      {"an older version's single chain", "S.dezo", "T.dezo", "T.tls", olderSingle, kChainFile, true, SingleChain()},
      {"an earlier container chain, converted to", "S.dezo", "T.frn", "T.btls", MultiHeader("old", 0), kChainFile,
       true, multiOfSingle},
      {"an earlier single chain, converted to", "S.frn", "T.dezo", "T.tls", earlierSingle, kChainFile, true,
       SingleChain()},
      {"an earlier container chain", "S.frn", "T.frn", "T.btls", MultiHeader("old", 1) + AbsRecord(19), kChainFile,
       true, multiOfSingle},
      {"a chain held in part", "S.dezo", "T.dezo", "T.tls", earlierSingle, kHeldInPart, false, {}},
      {"a file that is no chain", "S.dezo", "T.dezo", "T.tls", "the user's notes", kChainFile, false, {}},
      {"a chain cut inside its record", "S.dezo", "T.dezo", "T.tls", earlierSingle.chopped(1), kChainFile, false, {}},
      {"a chain holding values its tool does not read", "S.dezo", "T.dezo", "T.tls",
       SingleHeader("old") + AbsRecord(10, "\x7F"), kChainFile, false, {}},
      {"a record of a tool this version does not have", "S.dezo", "T.dezo", "T.tls",
       SingleHeader("old") + Records(10, {30}), kChainFile, false, {}},
      {"a container chain cut inside its header", "S.frn", "T.frn", "T.btls", MultiHeader("old", 0).left(12),
       kChainFile, false, {}},
      {"a container chain under the single chain's name", "S.dezo", "T.dezo", "T.tls", MultiHeader("old", 0),
       kChainFile, false, {}},
      {"a link to a chain elsewhere", "S.dezo", "T.dezo", "T.tls", earlierSingle, kLinkElsewhere, false, {}},
      {"a link to the reference's own chain", "S.dezo", "T.dezo", "T.tls", SingleChain(), kLinkToReference, false,
       {}},
      {"a link to nothing", "S.dezo", "T.dezo", "T.tls", {}, kLinkToNothing, false, {}},
      {"a folder", "S.dezo", "T.dezo", "T.tls", {}, kFolder, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Files f;
    f.Write("S.dezo", "s");
    f.Write("S.tls", SingleChain());
    f.Write("S.frn", "s");
    f.Write("S.btls", multiOfSingle);
    f.Write(c.target, "target data");
    ASSERT_TRUE(QDir(f.dir.path()).mkpath(QStringLiteral("other")));
    // The file the side file's name leads to.
    const char* held = c.kind == kLinkElsewhere   ? "other/chain.tls"
                       : c.kind == kLinkToReference ? "S.tls"
                       : c.kind == kLinkToNothing   ? "other/none.tls"
                                                    : c.side;
    if (c.kind == kFolder) {
      ASSERT_TRUE(QDir(f.dir.path()).mkpath(QString::fromLatin1(c.side)));
    } else if (c.kind != kLinkToNothing && c.kind != kLinkToReference) {
      f.Write(held, c.earlier);
    }
    if (c.kind == kLinkElsewhere || c.kind == kLinkToReference || c.kind == kLinkToNothing) {
      ASSERT_TRUE(QFile::link(f.Path(held), f.Path(c.side)));
    }
    if (c.kind == kHeldInPart) NoteFileHeldInPart(f.Path(c.side));
    EXPECT_EQ(Convert(f.Path(c.source), f.Path(c.target)), c.replaced);
    if (c.kind == kFolder) {
      EXPECT_TRUE(QFileInfo(f.Path(c.side)).isDir());
    } else if (c.kind == kLinkToNothing) {
      EXPECT_FALSE(f.Exists(held)) << "nothing made where the link leads";
    } else {
      EXPECT_EQ(f.Read(held), c.replaced ? c.expected : c.earlier);
    }
    EXPECT_EQ(f.Read(c.target), QByteArray("target data"));
    EXPECT_EQ(f.Read("S.tls"), SingleChain());
    EXPECT_EQ(f.Read("S.btls"), multiOfSingle);
    if (c.kind == kLinkElsewhere || c.kind == kLinkToReference || c.kind == kLinkToNothing) {
      EXPECT_TRUE(QFileInfo(f.Path(c.side)).isSymLink());
    }
    // The other layout's chain of the target is no file the command names.
    EXPECT_FALSE(f.Exists(std::string_view(c.side) == "T.tls" ? "T.btls" : "T.tls"));
  }
}

}  // namespace
}  // namespace tool_chain_copy_test
