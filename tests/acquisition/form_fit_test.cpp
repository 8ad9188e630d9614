// The acquisition program's forms on the screens it is used on: every label,
// button and edit of the radargram window's pages, the GPR Settings window,
// General Preferences and every tool dialog shows its whole text, and no
// control lies outside its parent or under the main window's status bar; a
// maximised radargram window shows its horizontal scroll bar and its whole
// time window, also after the main window itself was maximised.
//
// A screen's size is fixed when the toolkit starts, so each screen gets a run
// of this program of its own (FormFit starts them); FormFitOnScreen holds what
// such a run checks and is passed over in any other run.

#include "acquisition/general_pref_form.h"
#include "acquisition/main_form.h"
#include "platform/ui/image.h"
#include "platform/ui/std_controls.h"
#include "acquisition/main_tool_bar.h"
#include "acquisition/main_info_panel.h"
#include "acquisition/program_startup.h"
#include "acquisition/settings_form.h"
#include "platform/rtl/ini_files.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/list_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/status_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/program_tools.h"
#include "tests/acquisition/program_folders.h"
#include "tests/acquisition/settings_window_fixture.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/ui_test_support.h"
#include "tools/common_tool.h"
#include "tools/list_of_plugins_form.h"
#include "tools/list_of_tools.h"
#include "tools/tool_form.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace form_fit_test {

// Set in the runs FormFit starts: the screen's size as "WIDTHxHEIGHT".
constexpr char kScreenVariable[] = "GPR_FORM_FIT_SCREEN";

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

constexpr int kScreenRunLimitMs = 800000;

// Runs this program's tests that `filter` names on an offscreen screen of
// width x height, in a process of their own, and expects them to pass.
void RunOnScreen(int width, int height, const QString& filter) {
  const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString config = dir.filePath(QStringLiteral("screen.json"));
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                            R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                 .arg(width)
                 .arg(height)
                 .toUtf8());
  file.close();

  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
  env.insert(QString::fromLatin1(kScreenVariable), size);
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  ASSERT_TRUE(run.waitForStarted(kPatienceMs));
  // A sanitizer's build on a busy machine takes minutes over the six tests.
  const bool finished = run.waitForFinished(kScreenRunLimitMs);
  if (!finished) run.kill();
  run.waitForFinished(5000);
  const QString output = QString::fromLocal8Bit(run.readAll());
  EXPECT_TRUE(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
      << "on a screen of " << size.toStdString() << ":\n"
      << output.right(30000).toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ]"))) << output.right(3000).toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.right(3000).toStdString();
}

// Every screen size a run is started for; a run for one size checks every form.
TEST(FormFit, EveryFormFitsTheScreensTheProgramIsUsedOn) {
  for (const auto& [width, height] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(width);
    RunOnScreen(width, height, QStringLiteral("FormFitOnScreen.*"));
  }
}

TEST(FormFit, AFirstStartShowsTheWholeReadoutOnTheScreensTheProgramIsUsedOn) {
  for (const auto& [width, height] : {std::pair{1280, 800}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(width);
    RunOnScreen(width, height, QStringLiteral("FirstStartOnScreen.*"));
  }
}

class FormFitOnScreen : public testing::Test, protected TProgramFolders {
protected:
  void SetUp() override {
    const QString size = qEnvironmentVariable(kScreenVariable);
    if (size.isEmpty()) GTEST_SKIP() << "checked in the runs FormFit starts, one per screen size";
    screenWidth = size.section(u'x', 0, 0).toInt();
    screenHeight = size.section(u'x', 1, 1).toInt();
    ASSERT_TRUE(EnterProgramFolders());
    data = program.path() + QStringLiteral("/surveys/");
    ASSERT_TRUE(QDir().mkpath(data));
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QString());
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), data);
    ini.UpdateFile();
    TDialogScript::Enable(true);
    program_tools::StartAsMain({QStringLiteral("create")}, 0);
    ASSERT_NE(MainWindow, nullptr);
    window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    // The message loop shows the main window when the program runs.
    MainWindow->Show();
    MainWindow->SetWindowState(wsMaximized);
    ProcessMessagesUntil([this] { return MainWindow->Width() == screenWidth; });
    ASSERT_EQ(MainWindow->Width(), screenWidth) << "the main window fills the screen";
  }
  void TearDown() override {
    if (MainWindow) MainWindow->Free();
    settings_window_fixture::FreeStartupForms();
    TDialogScript::Reset();
    LeaveProgramFolders();
  }

  // `traces` traces of a profile in channel 0 of the window, drawn.
  void Fill(int traces) {
    T2Dview* first = window->GetView2DByIndx(0);
    std::vector<int32_t> samples(static_cast<size_t>(first->Settings()->GetLongTrace()));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int32_t>((i * 37) % 2000) - 1000;
    for (int i = 0; i < traces; ++i) first->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    first->PackTraces();
    window->Paint2D(0);
    window->FormResize(nullptr);
    Application->ProcessMessages();
  }

  // The main window's status bar's top edge in its client coordinates.
  int StatusBarTop() { return VisibleRectIn(*TMainWindowProbe::StatusBar(), *MainWindow).Top; }

  // What a user would find wrong with the form, shown as it is now; names the
  // form. A window of its own also lies on the screen.
  void ExpectFits(TForm& form, const std::string& what) {
    const std::vector<std::string> faults = LayoutFaults(form);
    EXPECT_TRUE(faults.empty()) << what << ":" << Joined(faults);
    if (form.FormStyle() == fsMDIChild) return;
    EXPECT_GE(form.Left(), 0) << what;
    EXPECT_GE(form.Top(), 0) << what;
    EXPECT_LE(form.Left() + form.Width(), screenWidth) << what << " lies on the screen";
    EXPECT_LE(form.Top() + form.Height(), screenHeight) << what << " lies on the screen";
  }

  // The maximised radargram window shows all of its horizontal scroll bar and
  // the end of its time window above the status bar, and its layout fills the
  // room it has.
  void ExpectWholeRadargram(const std::string& when) {
    ASSERT_EQ(window->WindowState(), wsMaximized);
    const int statusTop = StatusBarTop();
    // Nothing of the window reaches under the status bar, shown or not.
    EXPECT_LE(PointIn(*window, TPoint{0, window->ClientHeight()}, *MainWindow).Y, statusTop) << when;
    ASSERT_TRUE(TView2DFormProbe::Panel4(*window)->Visible()) << when
        << ": a profile wider than the window has its scroll bar";
    const TRect bar = VisibleRectIn(*TView2DFormProbe::HorScrollBar(*window), *MainWindow);
    EXPECT_EQ(bar.Height(), TView2DFormProbe::HorScrollBar(*window)->Height()) << when
        << ": the scroll bar shows whole";
    EXPECT_EQ(bar.Width(), TView2DFormProbe::HorScrollBar(*window)->Width()) << when << ": the scroll bar shows whole";
    EXPECT_LE(bar.Bottom, statusTop) << when << ": the scroll bar lies above the status bar";
    // Its layout follows the room: the scroll bar sits at the bottom of it.
    EXPECT_GE(bar.Bottom, statusTop - 12) << when << ": the scroll bar sits at the bottom of the room";

    TChart& chart = *window->GetChartByIndx(0);
    const TRect shown = VisibleRectIn(chart, *MainWindow);
    const int end = chart.LeftAxis()->CalcPosValue(chart.LeftAxis()->Maximum());
    const TPoint last = PointIn(chart, TPoint{2, end}, *MainWindow);
    EXPECT_GE(last.Y, shown.Top) << when;
    EXPECT_LT(last.Y, shown.Bottom) << when << ": the time window's end shows";
    EXPECT_LT(last.Y, statusTop) << when << ": the time window's end lies above the status bar";
    EXPECT_GT(chart.LeftAxis()->Maximum(), chart.LeftAxis()->Minimum());
  }

  // Shows each page of the radargram window in turn and checks the window.
  void ExpectEveryPageFits(const std::string& when) {
    if (TView2DFormProbe::LeftPageControl(*window)->Width() <= 1)
      window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window));
    TPageControl& pages = *TView2DFormProbe::LeftPageControl(*window);
    for (TTabSheet* page : {TView2DFormProbe::PropertyTabSheet(*window), TView2DFormProbe::OperationsTabSheet(*window),
                            TView2DFormProbe::ToolsTabSheet(*window), TView2DFormProbe::PalTabSheet(*window),
                            TView2DFormProbe::MarkersTabSheet(*window), TView2DFormProbe::GPSTabSheet(*window)}) {
      pages.SetActivePage(page);
      window->LeftPageControlChange(&pages);
      // The GPS page widens the pages when they open.
      if (pages.Width() <= 1) window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window));
      Application->ProcessMessages();
      ExpectFits(*window, when + ", page " + page->Name().toStdString());
    }
  }

  int screenWidth = 0;
  int screenHeight = 0;
  QString data;
  TView2DForm* window = nullptr;
};

TEST_F(FormFitOnScreen, TheMaximisedRadargramShowsItsScrollBarAndWholeTimeWindow) {
  Fill(3000);
  ASSERT_NO_FATAL_FAILURE(ExpectWholeRadargram("maximised"));
  ExpectFits(*window, "the radargram window");

  // From a smaller main window to a maximised one: the child's layout follows
  // without a click.
  MainWindow->SetWindowState(wsNormal);
  MainWindow->SetBounds(0, 0, screenWidth * 3 / 4, screenHeight * 3 / 4);
  Application->ProcessMessages();
  ASSERT_NO_FATAL_FAILURE(ExpectWholeRadargram("in a smaller main window"));
  MainWindow->SetWindowState(wsMaximized);
  Application->ProcessMessages();
  ASSERT_NO_FATAL_FAILURE(ExpectWholeRadargram("after the main window was maximised"));
}

TEST_F(FormFitOnScreen, EveryPageOfTheRadargramWindowShowsItsTexts) {
  Fill(400);
  ExpectEveryPageFits("the radargram window");
}

TEST_F(FormFitOnScreen, TheGprSettingsWindowShowsItsTextsCollapsedAndExpanded) {
  TSettingsForm* form = SettingsForm;
  ASSERT_NE(form, nullptr);
  bool ran = false;
  TDialogScript::QueueModal([&](TForm& shown) {
    ran = true;
    ASSERT_EQ(&shown, form);
    Application->ProcessMessages();
    ExpectFits(*form, "GPR Settings at its size");
    // The strip that opens and closes the settings panel: both states.
    form->Panel3Click();
    Application->ProcessMessages();
    ExpectFits(*form, "GPR Settings, the settings panel switched");
    form->Panel3Click();
    Application->ProcessMessages();
    ExpectFits(*form, "GPR Settings, the settings panel switched back");
    // The dialogs of the online tools, opened from their "..." buttons.
    for (TSpeedButton* button : {form->sbWavelet, form->sbWindowedBackgroundRemoval, form->sbGain}) {
      bool opened = false;
      TDialogScript::QueueModal([&](TForm& dialog) {
        opened = true;
        Application->ProcessMessages();
        ExpectFits(dialog, "the online dialog " + dialog.Caption().toStdString());
        dialog.SetModalResult(mrCancel);
      });
      settings_window_fixture::UserClick(*button);
      EXPECT_TRUE(opened);
    }
    form->SetModalResult(mrOk);
  });
  TMainWindowProbe::GprSettingsMenuItem()->Click();
  EXPECT_TRUE(ran);
}

TEST_F(FormFitOnScreen, GeneralPreferencesShowsEveryPagesTexts) {
  bool ran = false;
  TDialogScript::QueueModal([&](TForm& shown) {
    ran = true;
    auto* dialog = dynamic_cast<TGeneralPreferensesForm*>(&shown);
    ASSERT_NE(dialog, nullptr);
    Application->ProcessMessages();
    TPageControl& pages = *dialog->GeneralPrefPageControl;
    for (int i = 0; i < pages.PageCount(); ++i) {
      if (!pages.Pages(i)->TabVisible()) continue;
      pages.SetActivePageIndex(i);
      Application->ProcessMessages();
      ExpectFits(*dialog, "General Preferences, page " + std::to_string(i));
    }
    dialog->SetModalResult(mrCancel);
  });
  TMainWindowProbe::GeneralPreferencesMenuItem()->Click();
  EXPECT_TRUE(ran);
}

TEST_F(FormFitOnScreen, TheListOfToolsAndEveryToolDialogShowTheirTexts) {
  Fill(200);
  window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window));
  TView2DFormProbe::LeftPageControl(*window)->SetActivePage(TView2DFormProbe::ToolsTabSheet(*window));
  // The captions the List of Tools offers, read the first time it shows.
  QStringList captions;
  TDialogScript::QueueModal([&](TForm& shown) {
    auto& dialog = dynamic_cast<TListOfPluginsForm&>(shown);
    Application->ProcessMessages();
    for (int page = 0; page < 2; ++page) {
      dialog.PageControl1->SetActivePageIndex(page);
      Application->ProcessMessages();
      ExpectFits(dialog, "the List of Tools, page " + std::to_string(page));
    }
    for (TListBox* list : {dialog.PluginsListBox, dialog.AdvancedPluginsListBox})
      for (const QString& item : list->Items()) captions << item.section(u'=', 0, 0);
    dialog.SetModalResult(mrCancel);
  });
  window->AddToolsBitBtnClick(TView2DFormProbe::AddToolsBitBtn(*window));
  ASSERT_FALSE(captions.isEmpty());

  for (const QString& caption : captions) {
    SCOPED_TRACE(caption.toStdString());
    program_tools::ChooseInListOfTools(caption);
    window->AddToolsBitBtnClick(TView2DFormProbe::AddToolsBitBtn(*window));
    auto* tool = dynamic_cast<TCommonTool*>(TView2DFormProbe::ToolChain(*window).CurTool);
    if (!tool || !tool->Form()) continue;  // a tool without a dialog
    TToolForm& form = *tool->Form();
    Application->ProcessMessages();
    ExpectFits(form, "the dialog of " + caption.toStdString());
    form.OKBitBtn->Click();
    ServeUntil([&] { return tool->Form() == nullptr; });
    window->RemoveBitBtnClick(TView2DFormProbe::RemoveBitBtn(*window));
    Application->ProcessMessages();
  }
}

// The tools the registry knows by name only come from a saved chain file; their
// dialogs open from the chain as the others' do, one tool in the chain at a time:
// a dialog that re-runs the chain when it shows would otherwise run every heavy
// reconstruction left in it before.
TEST_F(FormFitOnScreen, TheDialogsOfToolsKnownByNameOnlyShowTheirTexts) {
  Fill(200);
  window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window));
  TView2DFormProbe::LeftPageControl(*window)->SetActivePage(TView2DFormProbe::ToolsTabSheet(*window));
  std::array<T2Dview*, 5> views{};
  for (int c = 0; c < 5; ++c) views[static_cast<size_t>(c)] = window->GetView2DByIndx(c);
  // (The horizontal wavelet filter and the leveler are names the registry
  // knows but never makes.) A chain file's reader registers the others first.
  for (const char* key : {"Migration", "SearchObject", "RealView", "GridView", "GridTime", "ObjDetect", "GenTest",
                          "Spectrum", "CalcTraces"}) {
    SCOPED_TRACE(key);
    TMainWindowProbe::ListOfTools()->PutTool(QString::fromLatin1(key));
    std::unique_ptr<TCommonTool> made = TMainWindowProbe::ListOfTools()->GetTool(QString::fromLatin1(key), views);
    ASSERT_NE(made, nullptr);
    TCommonTool* tool = made.get();
    // The chain's node picked and its properties asked for, as a user does.
    TView2DFormProbe::ToolChain(*window).CurrentItem = window->AppendToolNode(std::move(made));
    TView2DFormProbe::PropertyBitBtn(*window)->Click();
    Application->ProcessMessages();
    ASSERT_NE(tool->Form(), nullptr) << "the tool's dialog opens";
    ExpectFits(*tool->Form(), std::string("the dialog of ") + key);
    tool->Form()->OKBitBtn->Click();
    ServeUntil([&] { return tool->Form() == nullptr; });
    EXPECT_EQ(tool->Form(), nullptr) << "the dialog closes";
    window->RemoveBitBtnClick(TView2DFormProbe::RemoveBitBtn(*window));
    Application->ProcessMessages();
  }
}

// A first start in a fresh program folder (no position or size stored): the
// window opens in its normal state, and a profile's cursor readout shows whole
// at the right of the tool bar, beside its buttons.
class FirstStartOnScreen : public testing::Test, protected TProgramFolders {
protected:
  void SetUp() override {
    const QString size = qEnvironmentVariable(kScreenVariable);
    if (size.isEmpty()) GTEST_SKIP() << "checked in the runs FormFit starts, one per screen size";
    screenWidth = size.section(u'x', 0, 0).toInt();
    ASSERT_TRUE(EnterProgramFolders());
    data = program.path() + QStringLiteral("/surveys/");
    ASSERT_TRUE(QDir().mkpath(data));
    // No Wi-Fi radar is looked for; nothing else is set.
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QString());
    ini.UpdateFile();
    TDialogScript::Enable(true);
    CreateMainWindow();
    ASSERT_NE(MainWindow, nullptr);
    MainWindow->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    if (MainWindow) MainWindow->Free();
    TDialogScript::Reset();
    LeaveProgramFolders();
  }
  static TRect OnScreen(const TControl& control) {
    const TPoint at = control.ClientToScreen(TPoint{0, 0});
    return Rect(at.X, at.Y, at.X + control.Width(), at.Y + control.Height());
  }
  static bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top &&
           inner.Bottom <= outer.Bottom;
  }
  int screenWidth = 0;
  QString data;
};

TEST_F(FirstStartOnScreen, TheWindowOpensWithTheWholeTraceReadoutInSight) {
  EXPECT_EQ(MainWindow->WindowState(), wsNormal);
  EXPECT_EQ(MainWindow->Left(), 20);
  EXPECT_EQ(MainWindow->Top(), 20);
  EXPECT_EQ(MainWindow->RestoredBounds().Height(), 442) << "the size inside the frame";
  EXPECT_GE(MainWindow->RestoredBounds().Width(), 725);
  EXPECT_LE(MainWindow->Left() + MainWindow->Width(), screenWidth) << "the window lies on the screen";

  // A profile of a long survey, opened through File > Open.
  const QString path = data + QStringLiteral("long.dezo");
  {
    T2Dview store(nullptr);
    std::vector<int32_t> samples(static_cast<size_t>(store.Settings()->GetLongTrace()), 5);
    for (int i = 0; i < 2000; ++i) store.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    store.PackTraces();
    ASSERT_TRUE(store.WriteToFile(path));
  }
  TDialogScript::QueueFiles({{}, std::vector<QString>{path}});
  TMainWindowProbe::OpenMenuItem()->Click();
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  window->GetView2DByIndx(0)->Settings()->SetTopoType(ttWheel);
  Application->ProcessMessages();
  TChart& chart = *TView2DFormProbe::ChartView(*window);
  const TRect plot = chart.ChartRect();
  SendMouse(chart, maMove, mbLeft, false, false, plot.Right - 2, (plot.Top + plot.Bottom) / 2);
  Application->ProcessMessages();

  TInfoPanel& info = *TMainWindowProbe::InfoPanel();
  ASSERT_FALSE(info.LabelX_trLarge->Text().trimmed().isEmpty()) << "no trace number under the cursor";
  // What the window shows of the tool bar's strip: its client area.
  const TControl& strip = *TMainWindowProbe::ToolBar()->Bar;
  const TPoint origin = strip.ClientToScreen(TPoint{0, 0});
  const TRect shown = Rect(origin.X, origin.Y, origin.X + strip.ClientWidth(), origin.Y + strip.ClientHeight());
  const TRect box = OnScreen(*info.InfoGroupBoxLarge);
  EXPECT_TRUE(Inside(box, OnScreen(*MainWindow))) << "the box is cut by the window";
  EXPECT_LE(box.Right, shown.Right) << "the box is cut by the tool bar's right edge";
  const std::pair<const char*, const TControl*> parts[] = {
      {"trace number", info.LabelX_trLarge}, {"its unit", info.UnitX_trLarge},  {"distance", info.LabelX_mLarge},
      {"its unit", info.UnitX_mLarge},       {"time", info.LabelY_nsLarge},     {"its unit", info.UnitY_nsLarge},
      {"depth", info.LabelY_mLarge},         {"its unit", info.UnitY_mLarge},   {"cursor unit", info.Label_m_tr},
      {"device picture", info.TopoDeviceImage}};
  for (const auto& [name, part] : parts) {
    SCOPED_TRACE(name);
    const TRect at = OnScreen(*part);
    EXPECT_TRUE(Inside(at, box)) << "cut by the box";
    EXPECT_LE(at.Right, shown.Right) << "past the window's right edge";
  }
  // Beside the buttons, none of them covered.
  const TMainToolBar& bar = *TMainWindowProbe::ToolBar();
  for (int i = 0; i < bar.Bar->ControlCount(); ++i) {
    const auto* button = dynamic_cast<const TToolButton*>(bar.Bar->Controls(i));
    if (!button || !button->Visible()) continue;
    EXPECT_GE(box.Left, OnScreen(*button).Right) << button->Hint().toStdString();
  }
}

}  // namespace form_fit_test
