// The acquisition program's start-up run in this process, as main runs it but
// without the message loop: the main window reachable by its endpoint, the
// long-lived dialogs, the captions, the command line's profile with its mark,
// and a file handed over by copy-data opening in a new window.

#include "acquisition/command_line.h"
#include "acquisition/main_form.h"
#include "acquisition/program_startup.h"
#include "acquisition/settings_form.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/graphics.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/list_box.h"
#include "profiledata/channel_store.h"
#include "radar/online_background_removal_form.h"
#include "radar/online_gain_form.h"
#include "radar/online_wavelet_form.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/program_tools.h"
#include "tests/acquisition/program_folders.h"
#include "tests/acquisition/startup_forms.h"
#include "tests/platform/refused_settings_files.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/support/qstring_print.h"
#include "tools/imaging/migration_adv_tool.h"
#include "tools/list_of_plugins_form.h"
#include "tools/list_of_tools.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace program_startup_test {

template <typename T>
std::vector<T*> ApplicationForms() {
  std::vector<T*> forms;
  for (int i = 0; i < Application->ComponentCount(); ++i)
    if (auto* form = dynamic_cast<T*>(Application->Components(i))) forms.push_back(form);
  return forms;
}

class ProgramStartup : public testing::Test, protected TProgramFolders {
protected:
  void SetUp() override {
    ASSERT_TRUE(EnterProgramFolders());
    profile = program.path() + QStringLiteral("/surveys/line 1.dezo");
    ASSERT_TRUE(QDir().mkpath(program.path() + QStringLiteral("/surveys")));
    record_fixtures::TRecordFields f;
    f.longTrace = 16;
    f.FillRaw();
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(record_fixtures::BuildWgpr(f, 42));
    // No Wi-Fi radar is looked for.
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QString());
    ini.UpdateFile();
  }
  void TearDown() override {
    if (MainWindow) MainWindow->Free();
    startup_forms::FreeStartupForms();
    TDialogScript::Reset();
    LeaveProgramFolders();
  }
  void Start(const QStringList& arguments) {
    program_tools::StartAsMain(arguments, 0);
    ASSERT_NE(MainWindow, nullptr);
  }

  QString profile;
};

TEST_F(ProgramStartup, TheMainWindowIsReachableAndTheDialogsExistHidden) {
  Start({});
  EXPECT_EQ(MainWindow->Caption(), QStringLiteral("Qel Ground Penetrating Radar"));
  EXPECT_EQ(Application->Title(), QStringLiteral("Talvorn"));
  EXPECT_TRUE(MainWindow->RadargramWindows().empty());
  EXPECT_TRUE(FindWindow(QStringLiteral("DUvova3DuruZuza")));
  EXPECT_TRUE(ActivateWindow(QStringLiteral("DUvova3DuruZuza")));
  EXPECT_EQ(ApplicationForms<TOnlineTVGCForm>().size(), 1u);
  EXPECT_EQ(ApplicationForms<TOnlineWindowedBackgroundRemovalForm>().size(), 1u);
  ASSERT_EQ(ApplicationForms<TOnlineWaveletForm>().size(), 1u);
  EXPECT_FALSE(ApplicationForms<TOnlineWaveletForm>()[0]->Visible());
  ASSERT_EQ(ApplicationForms<TSettingsForm>().size(), 1u);
  EXPECT_FALSE(ApplicationForms<TSettingsForm>()[0]->Visible());
  EXPECT_EQ(SettingsForm.load(), ApplicationForms<TSettingsForm>()[0]);
  MainWindow->Free();
  EXPECT_FALSE(FindWindow(QStringLiteral("DUvova3DuruZuza"))) << "the endpoint goes with the window";
}

// The start-up starts the imaging library: the registry creates the advanced
// migration for "Migration", and the List of Tools shows it among the converters.
TEST_F(ProgramStartup, TheRegistryCreatesTheMigrationOfTheImagingLibrary) {
  Start({});
  ASSERT_NE(TMainWindowProbe::ListOfTools(), nullptr);
  const std::unique_ptr<TCommonTool> tool = TMainWindowProbe::ListOfTools()->GetTool(QStringLiteral("Migration"), {});
  EXPECT_NE(dynamic_cast<TMigrationAdvTool*>(tool.get()), nullptr);
  TListOfPluginsForm* list = TComponent::Create<TListOfPluginsForm>(Application, *TMainWindowProbe::ListOfTools());
  EXPECT_TRUE(list->AdvancedPluginsListBox->Items().contains(QStringLiteral("Migration=8")));
  list->Free();
  MainWindow->Free();
}

TEST_F(ProgramStartup, TheCommandLinesProfileOpensWithItsMark) {
  struct TCase {
    QStringList arguments;
    int mark;
  };
  const TCase cases[] = {
      {{profile}, 0},
      {{QStringLiteral("reopen"), profile}, MarkReopen},
      {{QStringLiteral("reopensaveclose"), profile}, MarkReopenSaveClose},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    Start(c.arguments);
    const std::vector<TView2DForm*> windows = MainWindow->RadargramWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(TView2DFormProbe::LastCopydataMessage(*windows[0]), c.mark);
    EXPECT_EQ(windows[0]->Caption(), profile);
    EXPECT_EQ(windows[0]->GetView2DByIndx(0)->NumTraces(), 3);
    EXPECT_EQ(MainWindow->Settings.LastFolder, program.path() + QStringLiteral("/surveys/"));
    MainWindow->Free();
  }
}

// The profile is drawn into the radargram, not only read: the chart's back
// image holds pixels other than its background colour.
TEST_F(ProgramStartup, TheCommandLinesProfileIsDrawn) {
  Start({profile});
  // As the message loop shows it.
  MainWindow->Show();
  Application->ProcessMessages();
  const std::vector<TView2DForm*> windows = MainWindow->RadargramWindows();
  ASSERT_EQ(windows.size(), 1u);
  TChart* chart = windows[0]->GetChartByIndx(0);
  ASSERT_NE(chart, nullptr);
  TBitmap& back = *chart->BackImage();
  ASSERT_GT(back.Width(), 0);
  ASSERT_GT(back.Height(), 0);
  const uint32_t fill = static_cast<uint32_t>(ColorToRGB(chart->Color()));
  // TColor is 0x00BBGGRR, the bitmap's pixels 0xAARRGGBB.
  const uint32_t fillPixel = ((fill & 0xFFu) << 16) | (fill & 0xFF00u) | ((fill >> 16) & 0xFFu);
  int drawn = 0;
  for (int y = 0; y < back.Height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(back.ScanLine(y));
    for (int x = 0; x < back.Width(); ++x)
      if ((row[x] & 0xFFFFFFu) != fillPixel) ++drawn;
  }
  EXPECT_GT(drawn, 100) << "the radargram is empty";
  MainWindow->Free();
}

// The program's words open nothing and say nothing. A file the command line
// does not open is told, naming it: a plain name whose extension is not
// ".dezo" or ".frn" in lower case, or a name the planning program hands over
// that is no profile at all.
TEST_F(ProgramStartup, WordsOpenNothingAndAFileNotOpenedIsTold) {
  const QString upper = program.path() + QStringLiteral("/surveys/profile.DEZO");
  const QString text = program.path() + QStringLiteral("/surveys/notes.txt");
  ASSERT_TRUE(QFile::copy(profile, upper));
  ASSERT_TRUE(QFile::copy(profile, text));
  const struct {
    QStringList arguments;
    QString told;  // empty: nothing
  } cases[] = {
      {{QStringLiteral("reopen")}, {}},
      {{QStringLiteral("reopensaveclose")}, {}},
      {{QStringLiteral("open"), QString()}, {}},
      {{upper},
       upper + QStringLiteral(" is not opened: a file named on the command line is opened only when its name ends in "
                              "\".dezo\" or \".frn\", in lower case.")},
      {{text},
       text + QStringLiteral(" is not opened: a file named on the command line is opened only when its name ends in "
                             "\".dezo\" or \".frn\", in lower case.")},
      {{QStringLiteral("reopen"), text},
       text + QStringLiteral(" is not opened: only a profile whose name ends in \".dezo\" or \".frn\" is opened.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    TDialogScript::Reset();
    if (!c.told.isEmpty()) TDialogScript::QueueAnswer(mrOk);
    Start(c.arguments);
    EXPECT_TRUE(MainWindow->RadargramWindows().empty());
    EXPECT_NE(MainWindow->Settings.LastFolder, program.path() + QStringLiteral("/surveys/"));
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    if (c.told.isEmpty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].Text, c.told);
      EXPECT_EQ(shown[0].Buttons, TMsgDlgButtons{mbOK});
    }
    MainWindow->Free();
  }
}

// What the planning program hands over opens in any letter case of its
// extension, as every reader takes it: a profile and a container of two
// channels, each with its mark.
TEST_F(ProgramStartup, WhatThePlanningProgramHandsOverOpensInAnyLetterCase) {
  const QString upper = program.path() + QStringLiteral("/surveys/LINE.DEZO");
  const QString container = program.path() + QStringLiteral("/surveys/C.FRN");
  ASSERT_TRUE(QFile::copy(profile, upper));
  {
    // The container written by a window of the profile, its second channel
    // the profile again.
    Start({profile});
    ASSERT_EQ(MainWindow->RadargramWindows().size(), 1u);
    TView2DForm* source = MainWindow->RadargramWindows()[0];
    ASSERT_TRUE(source->GetView2DByIndx(1)->LoadFromFile(profile));
    TView2DFormProbe::CountChannalView(*source) = 2;
    ASSERT_TRUE(source->WriteToFileToFRNChannals(container));
    MainWindow->Free();
  }
  const struct {
    QStringList arguments;
    QString caption;
    int channels;
    int mark;
  } cases[] = {
      {{QStringLiteral("reopen"), upper}, upper, 1, MarkReopen},
      {{QStringLiteral("reopen"), container}, container, 2, MarkReopen},
      {{QStringLiteral("reopensaveclose"), container}, container, 2, MarkReopenSaveClose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    TDialogScript::Reset();
    Start(c.arguments);
    const std::vector<TView2DForm*> windows = MainWindow->RadargramWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->Caption(), c.caption);
    EXPECT_EQ(windows[0]->GetCountChannalWithData(), c.channels);
    EXPECT_EQ(windows[0]->GetView2DByIndx(0)->NumTraces(), 3);
    EXPECT_EQ(TView2DFormProbe::LastCopydataMessage(*windows[0]), c.mark);
    EXPECT_TRUE(TDialogScript::Shown().empty());
    MainWindow->Free();
  }
}

TEST_F(ProgramStartup, CreateMakesARecordingWindowMarkedForThePlanningProgram) {
  Start({QStringLiteral("create")});
  const std::vector<TView2DForm*> windows = MainWindow->RadargramWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(TView2DFormProbe::LastCopydataMessage(*windows[0]), MarkCreated);
  EXPECT_EQ(MainWindow->ActiveRadargramWindow(), windows[0]);
  EXPECT_FALSE(windows[0]->GetView2DByIndx(0)->WasOpen);
  EXPECT_EQ(windows[0]->Caption(), MainWindow->LastFolder() + MainWindow->GlobalPrefixFiles() + QStringLiteral("0.dezo"));
  EXPECT_EQ(MainWindow->GlobalCountFiles(), 1) << "the next window takes the next number";
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

TEST_F(ProgramStartup, AFileHandedOverOpensInANewWindow) {
  // Another profile than the one open (that one's window would come to the front).
  const QString handed = program.path() + QStringLiteral("/surveys/line 2.dezo");
  ASSERT_TRUE(QFile::copy(profile, handed));
  Start({QStringLiteral("reopen"), profile});
  ASSERT_EQ(MainWindow->RadargramWindows().size(), 1u);
  // A send from this thread is served while it waits, as another instance's is
  // by the loop.
  EXPECT_EQ(SendCopyData(QStringLiteral("DUvova3DuruZuza"), cdOpenFile, CopyDataTextBytes(handed)), 100);
  const std::vector<TView2DForm*> windows = MainWindow->RadargramWindows();
  ASSERT_EQ(windows.size(), 2u);
  TView2DForm* opened = TView2DFormProbe::LastCopydataMessage(*windows[0]) == MarkReopen ? windows[1] : windows[0];
  EXPECT_EQ(opened->Caption(), handed);
  EXPECT_EQ(opened->GetView2DByIndx(0)->NumTraces(), 3);
  EXPECT_NE(TView2DFormProbe::LastCopydataMessage(*opened), MarkReopen);
  // Codes this program does not take answer 0 and open nothing.
  EXPECT_EQ(SendCopyData(QStringLiteral("DUvova3DuruZuza"), 999, CopyDataTextBytes(profile)), 0);
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 2u);
}

// A settings file that cannot be read: the start names it and says why, in
// the one box of the run, and the program leaves it as it was when it ends.
TEST_F(ProgramStartup, ASettingsFileThatCannotBeReadIsToldAtStartAndKeptAtTheEnd) {
  refused_settings_files::RunOverEachCase(
      MainIniFileName(),
      [this] {
        Start({});
        // The defaults' Wi-Fi radar is not looked for.
        MainWindow->Settings.WiFiAddress.clear();
      },
      [] { MainWindow->Free(); });
}

}  // namespace program_startup_test
