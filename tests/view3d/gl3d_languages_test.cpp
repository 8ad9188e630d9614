// A language switch in the planning program with its real 3D windows: the 3D
// palette dialog, then the 3D window, then the report windows are set up
// again.

#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/ui/button_group.h"
#include "platform/ui/menus.h"
#include "profiledata/digit_edit.h"
#include "profiledata/pal_maker.h"
#include "project/languages.h"
#include "tests/project/main_window_probe.h"
#include "tests/report/report_form_view.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/palette_dialog.h"

#include <QFile>

#include <vector>

namespace gl3d_languages_test {
namespace {

class LanguagesLater : public TView3dUserTest {
protected:
  void TearDown() override {
    InstallFailingDialogHandler();
    if (PropertyPalMakerForm) PropertyPalMakerForm->Free();
    TView3dUserTest::TearDown();
  }
};

// Each set-up of a palette library shows a box for a damaged library; when a
// box shows, the state of the windows tells which have been set up again:
// the 3D window's step along X goes back to 0.2 m, the report's change mark
// is cleared.
TEST_F(LanguagesLater, The3DWindowsAreSetUpAgainBeforeTheReportWindows) {
  {
    TMemIniFile ini(LanguageModuleFileName(25));
    ini.WriteString(QStringLiteral("Strings"), QStringLiteral("SMainLanguages"), QStringLiteral("Языки"));
    ini.UpdateFile();
  }
  TViviraMainForm& main = Start();
  TReportForm* report = MakeReportForm(context);
  MakeGl3DForm(context);
  MakePropertyPalMakerForm();
  main.Show();
  ASSERT_NE(report, nullptr);
  ASSERT_NE(view3d_user::Window(context), nullptr);
  ASSERT_NE(PropertyPalMakerForm, nullptr);
  auto& stepX = Control<TDigitEdit>("dStepXEdit");
  view3d_user::TypeValue(stepX, QStringLiteral("0.5"));
  ASSERT_EQ(stepX.ValueReal(), 0.5L);
  TReportFormView(*report).State().isChange = true;
  // The library cut short in its second record.
  QByteArray bytes = volume_test_support::FileBytes(ProgramFolder() + QStringLiteral("palset"));
  ASSERT_FALSE(bytes.isEmpty());
  volume_test_support::Put<uint32_t>(bytes, 9);
  volume_test_support::WriteBytes(ProgramFolder() + QStringLiteral("palset"), bytes);

  struct TSeen {
    long double stepX;
    bool reportChanged;
  };
  std::vector<TSeen> seen;
  TDialogScript::Reset();
  TDialogScript::SetUnexpectedHandler(
      [&](const QString&) { seen.push_back({stepX.ValueReal(), TReportFormView(*report).State().isChange}); });
  main.SwitchLanguage(MainProbe(main).LanguageMenu[static_cast<size_t>(LanguageItemIndex(25))]);
  InstallFailingDialogHandler();

  // The dialog's box before the 3D window was set up, the window's after; the
  // report windows after both.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].stepX, 0.5L);
  EXPECT_EQ(seen[1].stepX, 0.2L);
  EXPECT_TRUE(seen[0].reportChanged);
  EXPECT_TRUE(seen[1].reportChanged);
  EXPECT_FALSE(TReportFormView(*report).State().isChange);
  EXPECT_EQ(PropertyPalMakerForm->PalArray, std::vector<int32_t>{0});
  EXPECT_EQ(Control<TButtonGroup>("PalButtonGroup").Count(), 1) << "the window's palette tab offers the one palette";
}

}  // namespace
}  // namespace gl3d_languages_test
