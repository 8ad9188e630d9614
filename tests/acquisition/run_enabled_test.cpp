// The Run command (F2, the Acquisition menu's item and the tool bar's button)
// is offered only where it can start a recording: a window made for recording
// in front and a radar that is ready. A window opened from a file, or no radar
// at all, shows it disabled (its picture faded), and F2 reaches nothing.

#include "acquisition/main_form.h"
#include "acquisition/main_tool_bar.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/settings_window_fixture.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace run_enabled_test {

// A profile of a few traces written to path.
void WriteProfile(const QString& path) {
  T2Dview store(nullptr);
  std::vector<int32_t> samples(static_cast<size_t>(store.Settings()->GetLongTrace()), 9);
  for (int i = 0; i < 4; ++i) store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
  store.PackTraces();
  ASSERT_TRUE(store.WriteToFile(path));
}

void OpenByDialog(const QString& path) {
  TDialogScript::QueueFiles({{}, std::vector<QString>{path}});
  TMainWindowProbe::OpenMenuItem()->Click();
}

// What the user sees of Run: the menu item, the button, and whether F2 reaches it.
struct TRunShown {
  bool Item = false;
  bool Button = false;
  bool F2 = false;
};
TRunShown RunShown() {
  return {TMainWindowProbe::RunMenuItem()->Enabled(), TMainWindowProbe::ToolBar()->RunButton->Enabled(),
          TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 1, {})) != nullptr};
}

// The darkest brightness (0 black .. 255 white) of the Run button's picture as
// it is shown: an offered command draws in strong ink, a disabled one faded.
int DarkestOfRunPicture() {
  TBitmap picture;
  TMainWindowProbe::ToolBar()->RunButton->GetShownPicture(picture);
  int darkest = 255;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const TColor c = picture.Canvas()->Pixels(x, y);
      const int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
      darkest = std::min(darkest, (r * 77 + g * 151 + b * 28) >> 8);
    }
  return darkest;
}

// Below this the picture reads as pressable.
constexpr int kFaded = 0x80;

void ExpectRun(bool offered, const char* where) {
  const TRunShown shown = RunShown();
  EXPECT_EQ(shown.Item, offered) << where << ": the menu item";
  EXPECT_EQ(shown.Button, offered) << where << ": the tool button";
  EXPECT_EQ(shown.F2, offered) << where << ": F2";
  if (offered) {
    EXPECT_LT(DarkestOfRunPicture(), kFaded) << where << ": the button looks disabled";
  } else {
    EXPECT_GT(DarkestOfRunPicture(), kFaded) << where << ": the button looks pressable";
  }
}

using RunWithoutRadar = TMainWindowTest;

TEST_F(RunWithoutRadar, RunIsDisabledForAFileAndForANewWindow) {
  const QString file = data + QStringLiteral("read.dezo");
  ASSERT_NO_FATAL_FAILURE(WriteProfile(file));
  OpenByDialog(file);
  ASSERT_EQ(MainWindow->ActiveMDIChild()->Caption(), file);
  ExpectRun(false, "a file without a radar");
  // F2 does nothing: no recording starts.
  MainWindow->RunActionClick();
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  ExpectRun(false, "after F2");

  MainWindow->CreateActionExecute();
  ASSERT_NE(MainWindow->ActiveRadargramWindow(), nullptr);
  ExpectRun(false, "a new window without a radar");
}

class RunWithRadar : public settings_window_fixture::TSettingsWindowTest {};

TEST_F(RunWithRadar, RunFollowsTheWindowInFront) {
  radarsim::TSimConfig unit;
  unit.DeviceType = 8;
  ASSERT_NO_FATAL_FAILURE(PlugRadar(unit));
  ASSERT_NO_FATAL_FAILURE(Start());
  ExpectRun(true, "the recording window with a ready radar");

  const QString file = data + QStringLiteral("read.dezo");
  ASSERT_NO_FATAL_FAILURE(WriteProfile(file));
  OpenByDialog(file);
  ASSERT_EQ(MainWindow->ActiveMDIChild()->Caption(), file);
  ExpectRun(false, "a file in front");
  // The radar's wheel moves the cursor of the recording window meanwhile.
  window->RefreshAndPaintWheelHandler();
  ExpectRun(false, "a file in front after a wheel step");

  window->Show();
  ASSERT_EQ(MainWindow->ActiveMDIChild(), window);
  ExpectRun(true, "the recording window in front again");
}

}  // namespace run_enabled_test
