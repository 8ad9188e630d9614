// The report file fuzz harness in the normal suite: a report of every tail
// (rectangle-like, text with a face of blanks, polygon, polyline), read as it
// is and then cut, flipped and mutated.

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/report_file_fuzz_target.h"

#include <gtest/gtest.h>

namespace report_file_fuzz_test {

// Builds the file's bytes by hand, independent of the report writer: UTF-16 with the low byte
// first, no byte-order mark, and CR LF after each line, the last included. The polygon's line, for
// example, ends in a node box of 60 x 40, the count 3 and the nodes (0, 0), (60, 0), (60, 40).
QByteArray ValidReport() {
  const QStringList lines = {
      "[MPREPORTVERSION]", "VERSION=01", "[SHAPES]",
      "     0   0     0 1    10000    20000   110000    70000  1           0    0    16777215    0",
      "     1   6     0 1     3000     4000    93000    24000 1    12648430       33023  21   9 700 315 1 0 1 1 0 15 "
      "Times New Roman   6 Pipe A",
      "     2   7     0 0   100000    50000   160000    90000  3     1193046    2     6636321    6   60   40    3    0"
      "    0   60    0   60   40",
      "     3   8     0 1   100000    50000   160000    90000  3     1193046    2   60   40    2    0    0   60   40"};
  QByteArray bytes;
  for (const QChar c : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

TEST(ReportFileFuzz, DamagedFilesAreReadOrRefusedWithAMessage) {
  const QByteArray valid = ValidReport();
  const TReportLoad whole = LoadReportFile([&] {
    const QString name = FuzzScratchFolder().filePath(QStringLiteral("valid.mpreport"));
    EXPECT_TRUE(WriteReportFuzzFile(name, valid));
    // The picture goes beside the report under the name derived from it, so that this first read
    // finds both files.
    EXPECT_TRUE(WriteReportFuzzFile(ReportPictureName(name), ReportFuzzPicture()));
    return name;
  }());
  // The undamaged report must load whole first; otherwise the damaged inputs would start from one
  // that is refused anyway.
  ASSERT_EQ(whole.Status, rlLoaded) << whole.Message.toStdString();
  ASSERT_EQ(whole.Shapes.size(), 4u);
  EXPECT_EQ(whole.Shapes[1].ShapeRec.FontFaceName, QStringLiteral("Times New Roman"));
  const std::string first =
      ReadReportFileOnce(reinterpret_cast<const uint8_t*>(valid.constData()), static_cast<size_t>(valid.size()));
  ASSERT_TRUE(first.empty()) << first;
  for (const QByteArray& input : JunkInputs(valid, 0x5A7u, 60)) {
    const std::string broken =
        ReadReportFileOnce(reinterpret_cast<const uint8_t*>(input.constData()), static_cast<size_t>(input.size()));
    // An empty result means the read went well; otherwise it tells what broke, and the input is
    // printed in hex so that it can be repeated.
    ASSERT_TRUE(broken.empty()) << broken << "\n" << input.toHex().constData();
  }
}

}  // namespace report_file_fuzz_test
