// The project file fuzz harness in the normal suite: a project of two sites, a
// lost data file, a marker block, reports, models and a slice, read as it is
// and then cut, flipped and mutated.

#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/project_file_fuzz_target.h"

#include "project/planning_shell.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

namespace project_file_fuzz_test {

QByteArray ValidProject() {
  const QStringList lines = {
      "[MSGPRVERSION]", "VERSION=05", "[PROJECT]", "NAME=Project1", "SELECTEDSITEINDEX=1", "BACKPLANESCALE=25000",
      "BACKPLANEANGLE=-12500000", "X00GPS=612345678", "XGR00GPS=5598765432", "[SITE]", "INDX=0", "TITLE=North",
      "SELECTEDPROFILEINDEX=-1", "SELECTED=0", "SPEEDLIGHTFORALL=100", "ETALONFILENAME=\\p\\a.dezo", "COLOR=255",
      "[BASELINE]", "LENGTH=500000", "AZIMUTHBASELINE=4500000", "[PROFILE]", "INDXPROFILE=0", "FILENAME=\\p\\a.dezo",
      "NUMINPB=0", "VISIBLE=1", "[MARKER]", "X=1", "[SITE]", "INDX=1", "TITLE=South", "ETALONFILENAME=", "[REPORTS]",
      "REPORT=\\REPORTS\\r.mpreport", "[3DMODELS]", "3DMODEL=m.gl3d", "XMIN=1000000", "3DMODEL=n.gl3d", "[SCANS]",
      "SLICE=SLICE_X=0_Y=0_Z=50_W=100_H=200_.png"};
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
  const std::string whole =
      ReadProjectFileOnce(reinterpret_cast<const uint8_t*>(valid.constData()), static_cast<size_t>(valid.size()));
  ASSERT_TRUE(whole.empty()) << whole;
  ASSERT_TRUE(TDialogScript::Shown().empty()) << "the valid project is read without a message";
  for (const QByteArray& input : JunkInputs(valid, 0x9F1u, 60)) {
    const std::string broken =
        ReadProjectFileOnce(reinterpret_cast<const uint8_t*>(input.constData()), static_cast<size_t>(input.size()));
    ASSERT_TRUE(broken.empty()) << broken << "\n" << input.toHex().constData();
    TDialogScript::Reset();
  }
}

}  // namespace project_file_fuzz_test
