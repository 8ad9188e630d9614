// The SEG-Y import's fuzz harness in the normal suite: small files of either
// byte order, integer and float samples, revision 1 and 2 headers, each imported
// as built and then cut, flipped and mutated. Every import either refuses the
// file with one message and keeps nothing, or keeps traces the file holds.

#include "platform/ui/dialog_script.h"
#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/segy_import_fuzz_target.h"
#include "tests/profiledata/segy_file_builder.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

namespace segy_import_fuzz_test {

using segy_file_builder::FileOf;
using segy_file_builder::TSegyFile;

struct TValidCase {
  const char* what;
  QByteArray bytes;
  int64_t traces;
};

std::vector<TValidCase> ValidCases() {
  TSegyFile revision1 = FileOf(3, 8, /*format=*/3);
  revision1.revision[0] = 1;
  // Revision 2, little-endian floats below 1 (scaled, with a note), each trace
  // behind an additional header, and a trailer record.
  TSegyFile revision2 = FileOf(2, 4, /*format=*/5, /*bigEndian=*/false);
  revision2.revision[0] = 2;
  revision2.additional = 1;
  revision2.trailerCount = 1;
  revision2.trailers = 1;
  for (segy_file_builder::TSegyTrace& t : revision2.traces) t.samples = {0.25, -0.5, 0.125, 0};
  return {{"revision 1, 16-bit samples", revision1.Build(), 3}, {"revision 2, floats", revision2.Build(), 2}};
}

TEST(SegyImportFuzz, ValidFilesImportWhole) {
  for (const TValidCase& c : ValidCases()) {
    SCOPED_TRACE(c.what);
    TDialogScript::Reset();
    TUnexpectedDialogRecorder notes;
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.constData());
    EXPECT_EQ(ImportSegYOnce(data, static_cast<size_t>(c.bytes.size())), "");
    // The same import, looked at from outside.
    FakeRadar radar;
    FakeShell shell;
    shell.radar = &radar;
    const ShellScope scope(&shell);
    T2Dview store(nullptr);
    TMemoryStream stream(c.bytes);
    const TSegyImportResult result =
        ImportSegYStream(stream, QStringLiteral("/d/in.sgy"), *store.Settings(), store, nullptr);
    EXPECT_EQ(result.Status, siImported);
    EXPECT_EQ(result.Traces, c.traces);
    EXPECT_EQ(store.NumTraces(), c.traces);
  }
}

TEST(SegyImportFuzz, DamagedFilesAreRefusedOrReadSafely) {
  TUnexpectedDialogRecorder messages;  // refusals and notes show their message
  uint32_t seed = 5300;
  for (const TValidCase& c : ValidCases())
    for (const QByteArray& input : JunkInputs(c.bytes, ++seed, 120)) {
      TDialogScript::Reset();
      const std::string broken =
          ImportSegYOnce(reinterpret_cast<const uint8_t*>(input.constData()), static_cast<size_t>(input.size()));
      ASSERT_TRUE(broken.empty()) << c.what << ": " << broken << "\n" << input.toHex().constData();
    }
}

}  // namespace segy_import_fuzz_test
