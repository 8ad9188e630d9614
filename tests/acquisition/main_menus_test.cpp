// The main window's menus: which commands the open windows, the active one and
// the radar allow (and that this follows a change of the active window by
// itself), the Language menu, the window commands and zoom.

#include "acquisition/main_form.h"

#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/radar.h"
#include "radargram/view2d_form.h"
#include "raster/raster_library.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/support/fake_device_tree.h"
#include "tests/support/qstring_print.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace main_menus_test {

// Runs a real main window in a temporary program folder and reads its menus through
// TMainWindowProbe. Start writes the settings file and creates the window; SavedProfile then
// records and saves a small profile and returns a copy that can be opened like any other file.
// Shown gathers the command states into one row while checking that the menu items agree with
// them, and ExpectShown compares that row with the expected one. The program folder, the runtime
// folder, the device roots and MainWindow are process-wide, so they are set before the window
// exists and put back after it is gone.
class MainMenus : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(runtime.isValid());
    RasterLibraryStartup();
    SetProgramFolder(dir.path() + u'/');
    SetIpcRuntimeFolder(runtime.path());
    SetDeviceRoots(tree.Roots());
    data = dir.path() + QStringLiteral("/data/");
    ASSERT_TRUE(QDir().mkpath(data));
  }
  void TearDown() override {
    // The window goes first, while the folders and device roots it was started with are still in
    // place. It may be null when SetUp or Start failed.
    if (MainWindow) MainWindow->Free();
    TDialogScript::Reset();
    SetDeviceRoots({});
    SetIpcRuntimeFolder({});
    SetProgramFolder(QString());
  }
  // The main window with its own settings; a Wi-Fi radar at `port` when given.
  void Start(const QString& port = QString()) {
    TMemIniFile ini(MainIniFileName());
    // Without a port the address is left empty too, so the window has no Wi-Fi radar to look for.
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), port.isEmpty() ? QString() : QStringLiteral("127.0.0.1"));
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("port"), port);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), data);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), QStringLiteral("m_"));
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("CountFiles"), 1);
    // The settings have to be on disk before the window is created, since it works with its own
    // object on this file.
    ini.UpdateFile();
    CreateMainWindow();
    // A fatal assertion only leaves this helper, so callers wrap Start in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    ASSERT_NE(MainWindow, nullptr);
  }
  // A recording window with three traces, saved; its file.
  QString SavedProfile() {
    MainWindow->CreateActionExecute();
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    // ASSERT_NE needs a function returning void, so this one records the failure and returns an
    // empty name, which the callers check.
    EXPECT_NE(window, nullptr);
    if (!window) return {};
    T2Dview* first = window->GetView2DByIndx(0);
    // A trace must be as long as the channel's settings say; the value 5 is arbitrary.
    std::vector<int32_t> samples(static_cast<size_t>(first->Settings()->GetLongTrace()), 5);
    for (int i = 0; i < 3; ++i) first->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    first->PackTraces();
    first->SetNeedForSave(true);
    first->Settings()->NewFile = false;
    EXPECT_TRUE(MainWindow->SaveActionExecute());
    // The saved file's own window is the recording's: a copy is a file no
    // window shows yet.
    const QString copy = ChangeFileExt(window->Caption(), QString()) + QStringLiteral("_saved.dezo");
    // QFile::copy refuses to overwrite, so a second call that met the same caption would fail
    // here.
    EXPECT_TRUE(QFile::copy(window->Caption(), copy));
    return copy;
  }
  // Null when no child window is active, and also when the active one is not a radargram window.
  static TView2DForm* Active() { return dynamic_cast<TView2DForm*>(MainWindow->ActiveMDIChild()); }

  QTemporaryDir dir;
  QTemporaryDir runtime;
  TFakeDeviceTree tree;
  QString data;
};

// The states the menus show, for one situation.
struct TShown {
  // The field save stands for four commands together: save, save as, print and export. It is true
  // only when all four are enabled.
  bool save, zoom, direction, language, settings, presets, start, binding;
};

// Each call also compares the menu items with the command states, so a state that changed without
// its menu item fails in whichever situation is being checked.
TShown Shown() {
  using w = TMainWindowProbe;
  const TMainCommands& c = w::Commands();
  // The menu items show the command states.
  EXPECT_EQ(w::SaveMenuItem()->Enabled(), c.SaveEnabled);
  EXPECT_EQ(w::SaveAsMenuItem()->Enabled(), c.SaveAsEnabled);
  EXPECT_EQ(w::PrintMenuItem()->Enabled(), c.PrintEnabled);
  EXPECT_EQ(w::ExportMenu()->Enabled(), c.ExportEnabled);
  EXPECT_EQ(w::ZoomInMenuItem()->Enabled(), c.ZoomEnabled);
  EXPECT_EQ(w::ZoomOutMenuItem()->Enabled(), c.ZoomEnabled);
  EXPECT_EQ(w::GprSettingsMenuItem()->Enabled(), c.GprSettingsEnabled);
  EXPECT_EQ(w::RunMenuItem()->Enabled(), c.RunEnabled);
  // Binding has its own action outside TMainCommands, so its state is asked for separately.
  EXPECT_EQ(w::SnapMenuItem()->Enabled(), w::BindingActionEnabled());
  // The Language menu is hidden rather than disabled, hence Visible here.
  EXPECT_EQ(w::LanguageMenu()->Visible(), c.LanguageVisible);
  return {c.SaveEnabled && c.SaveAsEnabled && c.PrintEnabled && c.ExportEnabled,
          c.ZoomEnabled,
          c.DirectionEnabled,
          c.LanguageVisible,
          c.GprSettingsEnabled,
          c.GprPresetsEnabled,
          c.RunEnabled,
          w::BindingActionEnabled()};
}

void ExpectShown(const TShown& want, const char* situation) {
  // The trace adds the situation to each failure below, including those raised inside Shown.
  SCOPED_TRACE(situation);
  const TShown got = Shown();
  EXPECT_EQ(got.save, want.save);
  EXPECT_EQ(got.zoom, want.zoom);
  EXPECT_EQ(got.direction, want.direction);
  EXPECT_EQ(got.language, want.language);
  EXPECT_EQ(got.settings, want.settings);
  EXPECT_EQ(got.presets, want.presets);
  EXPECT_EQ(got.start, want.start);
  EXPECT_EQ(got.binding, want.binding);
}

// Moves one window set through its situations in order, each step building on the one before. A
// radar is present throughout, so the differences between the rows come from the windows.
TEST_F(MainMenus, CommandStatesFollowTheWindowsTheActiveOneAndTheRadar) {
  radarsim::TSimConfig config;
  config.TraceLimit = 0;
  config.SerialNumber = 4242;
  config.DeviceType = 8;
  radarsim::TTcpRadarSim sim(config);
  ASSERT_TRUE(sim.Ok());
  ASSERT_NO_FATAL_FAILURE(Start(QString::number(sim.Port())));
  // The radar is found by the ping timer, which runs only while messages are served; ServeUntil
  // does that until the radar is ready.
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() && MainWindow->CurrentRadar()->ready; }));
  MainWindow->Updatemenu();
  //                  save   zoom   direct lang   settng preset start  bind
  ExpectShown({false, false, false, true, false, false, false, false}, "no window");

  // A window opened from a file, then a new recording window (no trace yet).
  const QString file = SavedProfile();
  ASSERT_FALSE(file.isEmpty());
  MainWindow->OpenFiles({file});
  TView2DForm* opened = Active();
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->GetView2DByIndx(0)->WasOpen);
  // Opening ran the update; the active window is the file's.
  EXPECT_EQ(MainWindow->ActiveRadargramWindow(), opened);
  // The radar is ready, yet a window opened from a file allows neither start nor radar settings.
  // The Language menu is gone as soon as a window is open.
  ExpectShown({true, true, false, false, false, false, false, false}, "a window opened from a file");
  MainWindow->CreateActionExecute();
  TView2DForm* recording = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(recording, nullptr);
  ASSERT_NE(recording, opened);
  // The recording window is still empty here, and the row below expects its save commands to be
  // enabled all the same.
  ASSERT_FALSE(recording->GetView2DByIndx(0)->HoldsTraces());
  opened->Show();
  ASSERT_EQ(Active(), opened);

  // Activating the other window updates the menus by itself.
  recording->Show();
  ASSERT_EQ(Active(), recording);
  EXPECT_EQ(MainWindow->ActiveRadargramWindow(), recording);
  ExpectShown({true, true, true, false, true, true, true, true}, "a recording window");
  // Out of range: no start and no binding.
  TView2DFormProbe::AutOfRange(*recording) = true;
  // The flag was set behind the window's back through the probe, so nothing has triggered an
  // update and it must be asked for.
  MainWindow->Updatemenu();
  ExpectShown({true, true, true, false, true, true, false, false}, "a recording window out of range");
  TView2DFormProbe::AutOfRange(*recording) = false;

  opened->Show();
  ASSERT_EQ(Active(), opened);
  EXPECT_EQ(MainWindow->ActiveRadargramWindow(), opened);
  ExpectShown({true, true, false, false, false, false, false, false}, "the file's window active again");
  for (TView2DForm* w : MainWindow->RadargramWindows()) w->Free();
  EXPECT_EQ(MainWindow->ActiveRadargramWindow(), nullptr) << "the last window gone updates the menus";
  // The row is the same as the first one, with the Language menu visible again.
  ExpectShown({false, false, false, true, false, false, false, false}, "every window closed");
}

// A choice takes effect only if the language's module can be loaded. The test supplies one for 25
// alone, with a single string in it, and then tries a language without a module, 25, and English.
TEST_F(MainMenus, TheLanguageMenuSwitchesAndChecksOnlyALanguageThatLoads) {
  {
    TMemIniFile module(LanguageModuleFileName(25));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("SPreferencesMenu"), QString::fromUtf8("Настройки"));
    module.UpdateFile();
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  // The order of the tags is the order of the menu items, so the index used for a click below can
  // be looked up here.
  const int tags[] = {1033, 16, 7, 12, 34, 21, 1034, 2052, 1055, 25};
  ASSERT_EQ(TMainWindowProbe::LanguageMenu()->Count(), 10);
  // Collects all the checked tags, so both a missing check mark and a second one would show.
  auto checked = [] {
    std::vector<intptr_t> ids;
    for (TMenuItem* item : TMainWindowProbe::LanguageItems())
      if (item->Checked()) ids.push_back(item->Tag());
    return ids;
  };
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(TMainWindowProbe::LanguageMenu()->Items(i), TMainWindowProbe::LanguageItems()[static_cast<size_t>(i)]);
    EXPECT_EQ(TMainWindowProbe::LanguageItems()[static_cast<size_t>(i)]->Tag(), tags[i]);
  }
  EXPECT_EQ(checked(), std::vector<intptr_t>{1033});
  EXPECT_EQ(TMainWindowProbe::PreferencesMenu()->Caption(), QStringLiteral("Preferences"));
  EXPECT_TRUE(TMainWindowProbe::GeneralPreferencesMenuItem()->Enabled());

  // German has no module: nothing changes.
  TMainWindowProbe::LanguageItems()[2]->Click();
  // The item at index 2 carries tag 7. The failed load must leave the language, and the check mark
  // with it, on English.
  EXPECT_EQ(MainWindow->Language(), EnglishLocaleId);
  EXPECT_EQ(checked(), std::vector<intptr_t>{1033});

  TMainWindowProbe::LanguageItems()[9]->Click();
  EXPECT_EQ(MainWindow->Language(), 25);
  EXPECT_EQ(checked(), std::vector<intptr_t>{25});
  EXPECT_EQ(TMainWindowProbe::PreferencesMenu()->Caption(), QString::fromUtf8("Настройки"));
  // The choice is also stored, so that it can be read back independently of the window.
  EXPECT_EQ(ReadLanguageFile(), std::optional<int>(25));

  // English needs no module file: none was written for 1033, yet the original caption returns.
  TMainWindowProbe::LanguageItems()[0]->Click();
  EXPECT_EQ(checked(), std::vector<intptr_t>{1033});
  EXPECT_EQ(TMainWindowProbe::PreferencesMenu()->Caption(), QStringLiteral("Preferences"));
}

TEST_F(MainMenus, WindowCommandsArrangeTheWindowsAndZoomStepsTheActiveOne) {
  ASSERT_NO_FATAL_FAILURE(Start());
  MainWindow->Show();
  MainWindow->SetBounds(0, 0, 1200, 900);
  // Lets the show and the resize be handled before any window is arranged in the area.
  Application->ProcessMessages();
  const QString file = SavedProfile();
  ASSERT_FALSE(file.isEmpty());
  // Two files: a file already open would bring its window to the front instead.
  const QString copy = ChangeFileExt(file, QString()) + QStringLiteral("_copy.dezo");
  ASSERT_TRUE(QFile::copy(file, copy));
  MainWindow->OpenFiles({file, copy});
  const std::vector<TView2DForm*> windows = MainWindow->RadargramWindows();
  // The two files and the recording window that SavedProfile left open.
  ASSERT_EQ(windows.size(), 3u);
  // The Window menu lists them, the active one checked.
  ASSERT_EQ(TMainWindowProbe::WindowListItems().size(), 3u);
  int checkedItems = 0;
  for (TMenuItem* item : TMainWindowProbe::WindowListItems()) {
    // A bool adds as 0 or 1, so the sum is the number of checked items.
    checkedItems += item->Checked();
    if (item->Checked()) { EXPECT_EQ(item->Caption(), Active()->Caption()); }
  }
  EXPECT_EQ(checkedItems, 1);

  // Side by side: as high as the area, adjacent, equally wide; one above the
  // other: as wide as the area, adjacent, equally high.
  struct TSpan {
    // One window's extent along the direction in which the windows are lined up.
    int start, length;
  };
  // Takes the spans by value, so sorting leaves the caller's list alone. They must start at 0 and
  // follow one another without gap or overlap. Lengths may differ by one pixel, because an area of
  // 1000 divided among three windows gives 334, 333 and 333. The sum returned is the extent of the
  // whole area.
  auto adjacent = [](std::vector<TSpan> spans) {
    std::sort(spans.begin(), spans.end(), [](const TSpan& x, const TSpan& y) { return x.start < y.start; });
    EXPECT_EQ(spans.front().start, 0);
    int total = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
      if (i > 0) { EXPECT_EQ(spans[i].start, spans[i - 1].start + spans[i - 1].length); }
      EXPECT_NEAR(spans[i].length, spans[0].length, 1);
      total += spans[i].length;
    }
    return total;
  };
  MainWindow->TiledVerticalActionExecute();
  std::vector<TSpan> columns;
  // Any window's height will do, as they must all match; it is also the height that the rows must
  // add up to later.
  const int height = windows[0]->Height();
  for (TView2DForm* w : windows) {
    columns.push_back({w->Left(), w->Width()});
    EXPECT_EQ(w->Top(), 0);
    EXPECT_EQ(w->Height(), height);
  }
  const int width = adjacent(columns);
  // Half the main window's 1200 pixels is a lower bound showing that the columns really fill the
  // area.
  EXPECT_GT(width, 600);
  MainWindow->TiledHorizontalActionExecute();
  std::vector<TSpan> rows;
  for (TView2DForm* w : windows) {
    rows.push_back({w->Top(), w->Height()});
    EXPECT_EQ(w->Left(), 0);
    EXPECT_EQ(w->Width(), width);
  }
  // Each arrangement checks the other: the rows are as wide as the columns were together, and
  // together as high as one column.
  EXPECT_EQ(adjacent(rows), height);

  // Zoom: the active window one step in, then one step out again.
  TView2DForm* active = Active();
  ASSERT_NE(active, nullptr);
  std::vector<int> factors;
  // Taken before the zoom, in the order of windows, to show afterwards which factors stayed the
  // same.
  for (TView2DForm* w : windows) factors.push_back(TView2DFormProbe::ZoomFactor(*w));
  const int before = TView2DFormProbe::ZoomFactor(*active);
  MainWindow->ZoomInActionExecute();
  // A step in lowers the factor.
  EXPECT_LT(TView2DFormProbe::ZoomFactor(*active), before);
  for (size_t i = 0; i < windows.size(); ++i)
    if (windows[i] != active) {
      EXPECT_EQ(TView2DFormProbe::ZoomFactor(*windows[i]), factors[i]) << "only the active window zooms";
    }
  MainWindow->ZoomOutActionExecute();
  // The factor is an integer, so a step in and a step out may miss the starting value by one
  // through rounding.
  EXPECT_NEAR(TView2DFormProbe::ZoomFactor(*active), before, 1);

  MainWindow->MinimizeAllActionExecute();
  for (size_t i = 0; i < windows.size(); ++i)
    EXPECT_EQ(windows[i]->WindowState(), wsMinimized) << i << (windows[i] == Active() ? " active" : "");
}

}  // namespace main_menus_test
