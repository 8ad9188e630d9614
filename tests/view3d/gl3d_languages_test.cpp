// A language switch in the planning program with its real 3D windows: the 3D
// palette dialog, then the 3D window, then the report windows are set up
// again.

#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/ui/menus.h"
#include "profiledata/pal_maker.h"
#include "project/languages.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/view3d_window_env.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/palette_dialog.h"

#include <QFile>

#include <vector>

namespace gl3d_languages_test {
namespace {

class LanguagesLater : public TView3dWindowTest {
protected:
  void TearDown() override {
    InstallFailingDialogHandler();
    if (PropertyPalMakerForm) PropertyPalMakerForm->Free();
    TView3dWindowTest::TearDown();
  }
};

// Each set-up of a palette library shows a box for a damaged library; when a
// box shows, the state of the windows tells which have been set up again:
// the 3D window's box corner goes back to -2, the report's picture width to
// 1000.
TEST_F(LanguagesLater, The3DWindowsAreSetUpAgainBeforeTheReportWindows) {
  {
    TMemIniFile ini(LanguageModuleFileName(25));
    ini.WriteString(QStringLiteral("Strings"), QStringLiteral("SMainLanguages"), QStringLiteral("Языки"));
    ini.UpdateFile();
  }
  TViviraMainForm& main = Start();
  MakeReportForm(context);
  MakeGl3DForm(context);
  MakePropertyPalMakerForm();
  main.Show();
  ASSERT_NE(ReportForm, nullptr);
  ASSERT_NE(gl3DForm, nullptr);
  ASSERT_NE(PropertyPalMakerForm, nullptr);
  gl3DForm->Xmin = 7;
  TReportFormView(*ReportForm).Picture_Width() = 5;
  // The library cut short in its second record.
  QByteArray bytes = volume_test_support::FileBytes(ProgramFolder() + QStringLiteral("palset"));
  ASSERT_FALSE(bytes.isEmpty());
  volume_test_support::Put<uint32_t>(bytes, 9);
  volume_test_support::WriteBytes(ProgramFolder() + QStringLiteral("palset"), bytes);

  struct TSeen {
    float xmin;
    int32_t pictureWidth;
  };
  std::vector<TSeen> seen;
  TDialogScript::Reset();
  TDialogScript::SetUnexpectedHandler([&](const QString&) { seen.push_back({gl3DForm->Xmin, TReportFormView(*ReportForm).Picture_Width()}); });
  main.SwitchLanguage(main.LanguageMenu[static_cast<size_t>(LanguageItemIndex(25))]);
  InstallFailingDialogHandler();

  // The dialog's box before the 3D window was set up, the window's after; the
  // report windows after both.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FLOAT_EQ(seen[0].xmin, 7);
  EXPECT_FLOAT_EQ(seen[1].xmin, -2);
  EXPECT_EQ(seen[0].pictureWidth, 5);
  EXPECT_EQ(seen[1].pictureWidth, 5);
  EXPECT_EQ(TReportFormView(*ReportForm).Picture_Width(), 1000);
  EXPECT_EQ(PropertyPalMakerForm->PalArray, std::vector<int32_t>{0});
  EXPECT_EQ(gl3DForm->PalArray, std::vector<int32_t>{0});
}

}  // namespace
}  // namespace gl3d_languages_test
