// The project's copies of the user's files (a data file's tool chain given to
// another, a file copied into an export folder) each refuse a named pipe in
// the source's place at once, as a failed copy, and leave the target as it was:
// opening a pipe to read waits for a writer, which may never come.

#include "platform/rtl/file_guard.h"
#include "project/file_copy.h"
#include "project/planning_chain_reader.h"
#include "project/tool_chain_copy.h"
#include "tests/platform/fifo_release.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <string>

namespace named_pipe_copies_test {
namespace {

QByteArray Read(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

bool Write(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(NamedPipeCopies, EachCopyRefusesAPipeAsItsSourceAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto path = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
  TPlanningChainReader reader;
  // A single-channel chain "ab" with one record ending at 20.
  const QByteArray chain = QByteArray("TLS3U\x02" "ab\x10", 9) + QByteArray("\x14\0\0\0", 4) + QByteArray(7, 'r');
  const struct {
    const char* copy;
    const char* pipe;    // the source made a pipe
    const char* target;  // the file the copy would write
    std::function<std::string()> run;  // the copy's outcome
    std::string refused;
    QByteArray existing;  // what the target holds, which a copy may replace
  } copies[] = {
      {"a tool chain to a data file of the same kind", "S.tls", "T.tls",
       [&] { return ConvertToolsFile(path("S.dezo"), path("T.dezo"), reader) ? "written" : "not written"; },
       "not written", QByteArray("TLS3U\x03" "old\x10", 10)},
      {"a tool chain converted to a container's", "S.tls", "T.btls",
       [&] { return ConvertToolsFile(path("S.dezo"), path("T.frn"), reader) ? "written" : "not written"; },
       "not written", QByteArray("BTLS5U\x03" "old\x01\x01\0\0\0\0\0\0\0", 19)},
      {"a file into the export folder", "S.dezo", "T.dezo",
       [&] {
         switch (CopyFileReplacing(path("S.dezo"), path("T.dezo"))) {
           case coCopied: return "copied";
           case coNoSource: return "no source";
           default: return "failed";
         }
       },
       "failed", "kept"},
  };
  for (const auto& c : copies) {
    SCOPED_TRACE(c.copy);
    QFile::remove(path("S.tls"));
    QFile::remove(path("S.dezo"));
    ASSERT_TRUE(Write(path("S.dezo"), "data"));
    ASSERT_TRUE(Write(path(c.target), c.existing));
    NoteReplaceConfirmed(path(c.target));  // the user's Yes to replacing it
    // Each copy works on a regular source, which the pipe then takes the place of.
    ASSERT_TRUE(Write(path("S.tls"), chain));
    EXPECT_NE(c.run(), c.refused);
    ASSERT_TRUE(Write(path(c.target), c.existing));
    NoteReplaceConfirmed(path(c.target));
    ASSERT_TRUE(QFile::remove(path(c.pipe)));
    ASSERT_TRUE(fifo_release::MakeFifo(path(c.pipe)));

    fifo_release::TFifoRelease guard(path(c.pipe), std::chrono::seconds(60));
    const auto start = std::chrono::steady_clock::now();
    const std::string outcome = c.run();
    guard.Done();
    EXPECT_FALSE(guard.Released()) << "the copy waited on the pipe";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(outcome, c.refused);
    EXPECT_EQ(Read(path(c.target)), c.existing);
  }
}

}  // namespace
}  // namespace named_pipe_copies_test
