// The project file fuzz harness in the normal suite: a project of two sites,
// two lost data files (one a container), a marker block, reports, models and
// a slice, read as it is and then cut, flipped and mutated.

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/project_file_fuzz_target.h"

#include "project/planning_shell.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace project_file_fuzz_test {

// Every line as the writer writes it (the container's block without
// VISIBLE), and keys older versions wrote.
QByteArray ValidProject() {
  const QStringList lines = {
      "[MSGPRVERSION]", "VERSION=05", "[PROJECT]", "NAME=Project1", "SELECTEDSITEINDEX=1", "BACKPLANESCALE=25000",
      "BACKPLANEANGLE=-12500000", "X00GPS=612345678", "XGR00GPS=5598765432", "[SITE]", "INDX=0", "TITLE=North",
      "SELECTEDPROFILEINDEX=-1", "SELECTED=0", "SPEEDLIGHTFORALL=100", "ETALONFILENAME=\\p\\a.dezo", "COLOR=255",
      "ETALONPXTO1M=2.5", "[BASELINE]", "LENGTH=500000", "XBASEPOINT=0", "YBASEPOINT=0", "XENDPOINT=353553",
      "YENDPOINT=353553", "AZIMUTHBASELINE=4500000", "[PROFILE]", "INDXPROFILE=0", "FILENAME=\\p\\a.dezo",
      "NUMINPB=0", "VISIBLE=1", "STARTXSHIFT=100", "[MARKER]", "X=1", "[PROFILE]", "INDXPROFILE=1",
      "FILENAME=\\p\\b.frn", "NUMINPB=-1", "[SITE]", "INDX=1", "TITLE=South", "SELECTEDPROFILEINDEX=-1",
      "SELECTED=-1", "SPEEDLIGHTFORALL=0", "ETALONFILENAME=", "COLOR=16711680", "[BASELINE]", "LENGTH=1000000",
      "XBASEPOINT=-200000", "YBASEPOINT=0", "XENDPOINT=-1200000", "YENDPOINT=0", "AZIMUTHBASELINE=63000000",
      "[REPORTS]", "REPORT=\\REPORTS\\r.mpreport", "[3DMODELS]", "3DMODEL=m.gl3d", "XMIN=1000000",
      "XMAX=3000000", "YMIN=-500000", "YMAX=2000000", "3DMODEL=n.gl3d", "[SCANS]", "SLICE=SLICE_X=0_Y=0_Z=50_W=100_H=200_.png"};
  QByteArray bytes;
  for (const QChar c : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

TEST(ProjectFileFuzz, DamagedFilesAreReadOrRefusedWithOneMessage) {
  TDialogScript::Reset();
  TUnexpectedDialogRecorder messages;
  const QByteArray valid = ValidProject();
  bool damaged = true;
  const std::string whole = ReadProjectFileOnce(reinterpret_cast<const uint8_t*>(valid.constData()),
                                                static_cast<size_t>(valid.size()), &damaged);
  ASSERT_TRUE(whole.empty()) << whole;
  ASSERT_TRUE(TDialogScript::Shown().empty()) << "the valid project is read without a message";
  ASSERT_FALSE(damaged) << "the valid project is read whole";
  // The fuzzer starts from the same file (found from this source file's folder).
  QFile seed(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fuzz/seeds/project_file/two_sites")));
  ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
  EXPECT_TRUE(seed.readAll() == valid) << "tests/fuzz/seeds/project_file/two_sites is not the valid project";
  for (const QByteArray& input : JunkInputs(valid, 0x9F1u, 60)) {
    const std::string broken =
        ReadProjectFileOnce(reinterpret_cast<const uint8_t*>(input.constData()), static_cast<size_t>(input.size()));
    ASSERT_TRUE(broken.empty()) << broken << "\n" << input.toHex().constData();
    TDialogScript::Reset();
  }
}

}  // namespace project_file_fuzz_test
