// The acquisition program's main window in a temporary program folder: first
// start, the settings file across a run, the arc start asked for by the planning
// program, the palette library, the language, the re-read of the naming keys
// and the close with radargram windows open.

#include "acquisition/main_form.h"

#include "acquisition/main_cursors.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/button_group.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image_list.h"
#include "profiledata/palette_stream_library.h"
#include "radargram/post_proc_overlays.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tools/list_of_tools.h"
#include "tools/tool_shell.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <array>

namespace main_form_test {

// Drives the real main window through start, use and end, and judges it by its live state and by
// what it leaves on disk. Each test runs on a fixture that points the program folder at a fresh
// temporary directory and fixes the date. A test that needs stored keys seeds the settings file
// before Start, since the window takes them while it is created; freeing the window in Exit writes
// them back, so results are read from a newly opened TMemIniFile afterwards. MainWindow,
// Application and the loaded language belong to the whole process and must be put back between
// tests. Probe classes give access to state the forms don't publish.
const QString kGeneral = QStringLiteral("General");

class MainWindowTest : public testing::Test {
protected:
  // The program folder has to be set before a window is created, because the settings and language
  // files are looked up there. The fixed date makes the default file prefix predictable. If the
  // directory is invalid, the fatal assertion keeps the test body from running, but TearDown still
  // runs.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetProgramFolder(dir_.path() + u'/');
    DUvova3DuruZuza::SetToday([] { return EncodeDate(2026, 4, 9); });
  }
  // The order matters: Exit writes the settings file, so the program folder must still point at
  // dir_ at that moment. English is loaded again because a loaded language module outlives the
  // window and would change the texts seen by the next test.
  void TearDown() override {
    Exit();
    DUvova3DuruZuza::SetToday({});
    SetProgramFolder(QString());
    LoadLanguageModule(EnglishLocaleId);
  }
  // The assertion leaves only this helper, not the calling test, as with any fatal gtest assertion
  // in a subroutine.
  void Start() {
    CreateMainWindow();
    ASSERT_NE(MainWindow, nullptr);
  }
  // The window goes as at the end of the program: its settings are written.
  void Exit() {
    // Without a window this does nothing, so a test may call Exit itself and TearDown can call it
    // again. MainWindow must be null afterwards; otherwise a second call would free the same
    // window twice.
    if (MainWindow) MainWindow->Free();
    ASSERT_EQ(MainWindow, nullptr);
  }
  QString IniPath() const { return MainIniFileName(); }
  // Opens the file with its present contents, so keys that fill does not touch are kept. This also
  // lets a test change the file behind a running window. The changes stay in memory until
  // UpdateFile.
  void WriteIni(const std::function<void(TMemIniFile&)>& fill) {
    TMemIniFile ini(IniPath());
    fill(ini);
    ini.UpdateFile();
  }
  // The frame frees its children; the windows carry one fixed component name,
  // so no component owns them (two under one owner would clash).
  TView2DForm* NewRadargramWindow() {
    // The channel count is not a constructor argument, so it has to be in place before Create.
    SetNewViewChannalCount(1);
    return TComponent::Create<TView2DForm>(nullptr, MainWindow->Shell());
  }
  // Destroyed with the fixture object, after TearDown, so the directory still exists when the last
  // Exit writes into it.
  QTemporaryDir dir_;
};

// Checks the defaults in three stages: no settings file before the start, none while the window
// lives, and a complete one after Exit.
TEST_F(MainWindowTest, FirstStartWithoutSettingsFile) {
  ASSERT_FALSE(FileExists(IniPath()));
  Start();
  EXPECT_EQ(Application->MainForm(), MainWindow);
  EXPECT_EQ(MainWindow->WindowClassName(), QStringLiteral("DUvova3DuruZuza"));
  EXPECT_EQ(MainWindow->FormStyle(), fsMDIForm);
  EXPECT_EQ(MainWindow->Caption(), QStringLiteral("Qel Ground Penetrating Radar"));
  EXPECT_EQ(Application->Title(), QStringLiteral("Talvorn"));
  EXPECT_EQ(MainWindow->Left(), 20);
  EXPECT_EQ(MainWindow->Top(), 20);
  // The size kept is the one inside the window's frame.
  EXPECT_EQ(MainWindow->RestoredBounds().Height(), 442);
  // The stored width is 725; the window keeps its minimum width.
  EXPECT_EQ(MainWindow->Settings.Width, 725);
  EXPECT_EQ(MainWindow->Width(), DUvova3DuruZuza::MinimumWidth);
  // Built from the date set in SetUp, without zero padding: 9 April 2026 gives 2026_4_9_.
  EXPECT_EQ(MainWindow->GlobalPrefixFiles(), QStringLiteral("2026_4_9_"));
  EXPECT_EQ(MainWindow->GlobalCountFiles(), 0);
  EXPECT_EQ(MainWindow->Language(), 1033);
  // No language file was prepared, so the start itself must have left a readable choice of English
  // behind.
  EXPECT_EQ(ReadLanguageFile(), 1033);
  EXPECT_EQ(AcquisitionShell(), MainWindow);
  EXPECT_EQ(MainWindow->CurrentTopoType(), ttWheel);
  EXPECT_EQ(MainWindow->OdometerMult(), 5);
  // "..\data\" from the program folder, by its clean name.
  EXPECT_EQ(MainWindow->LastFolder(), QDir::cleanPath(dir_.path() + QStringLiteral("/../data")) + u'/');
  EXPECT_EQ(Application->HintPause(), 100);
  EXPECT_NE(MainWindow->ActiveRadar(), nullptr);
  EXPECT_NE(MainWindow->ControlRadar(), nullptr);
  EXPECT_EQ(MainWindow->CurrentRadar(), nullptr);
  EXPECT_FALSE(MainWindow->RadarStarted());
  EXPECT_TRUE(MainWindow->flNewCreate());
  // The array holds a leading 0 even without a palette, so its size is one more than the number of
  // palettes.
  EXPECT_EQ(TMainWindowProbe::PalArray(), std::vector<int64_t>{0});
  EXPECT_EQ(TMainWindowProbe::PalImageList()->Count(), 0);
  EXPECT_EQ(TMainWindowProbe::ListOfMedium()[0].Title, QStringLiteral("299 (air)"));
  for (const TMainCursor& cursor : MainCursors)
    EXPECT_EQ(Screen->Cursors(cursor.Id), LoadCursor(QString::fromLatin1(cursor.Name))) << cursor.Name;
  // Nothing is written before the window goes.
  EXPECT_FALSE(FileExists(IniPath()));
  Exit();
  EXPECT_EQ(AcquisitionShell(), nullptr);
  const TMemIniFile ini(IniPath());
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Position"), QStringLiteral("left"), -1), 20);
  EXPECT_EQ(ini.ReadString(kGeneral, QStringLiteral("PrefixFiles"), QString()), QStringLiteral("2026_4_9_"));
  // The file keeps the relative form although LastFolder() returned the expanded path, so the
  // default still fits if the program folder moves.
  EXPECT_EQ(ini.ReadString(kGeneral, QStringLiteral("LastFolder"), QString()), QStringLiteral("..\\data\\"));
  // Hidden files are counted too, so a leftover temporary file from the write would be noticed.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "settings and language file only";
}

// The seeded values differ from the defaults where the first test shows them (left 33 against 20,
// CountFiles 12 against 0), so a key that was not read or not written back can't pass by chance.
TEST_F(MainWindowTest, EveryKeySurvivesARunAndTheFileKeepsOtherSections) {
  WriteIni([](TMemIniFile& ini) {
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("left"), 33);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("top"), 44);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("width"), 1000);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("height"), 600);
    // A decimal comma must be understood on reading, whereas writing uses a point: "0,8" becomes
    // 0.8f in Settings and "0.8" in the file.
    ini.WriteString(kGeneral, QStringLiteral("KoefArrMax"), QStringLiteral("0,8"));
    ini.WriteInteger(kGeneral, QStringLiteral("TopoType"), ttOdometerB);
    ini.WriteString(kGeneral, QStringLiteral("LastFolder"), QStringLiteral("/data/site/"));
    ini.WriteString(kGeneral, QStringLiteral("PrefixFiles"), QStringLiteral("x_"));
    ini.WriteInteger(kGeneral, QStringLiteral("CountFiles"), 12);
    // The stored flag and the field in memory are different things: IsTime 0 in the file is read
    // as SettingsHorizontalLabelMode 1.
    ini.WriteInteger(kGeneral, QStringLiteral("SettingsHorizontalLabelIsTime"), 0);
    ini.WriteInteger(kGeneral, QStringLiteral("DataLeftLabelIsTime"), 0);
    ini.WriteString(QStringLiteral("History"), QStringLiteral("0"), QStringLiteral("/data/site/a.frn"));
    // Given in lower case on purpose; the file must hold the same GUID in upper case after the
    // run.
    ini.WriteString(QStringLiteral("ADC"), QStringLiteral("strGUID"), QStringLiteral("{4d36e978-e325-11ce-bfc1-08002be10318}"));
    ini.WriteInteger(QStringLiteral("Hilbert"), QStringLiteral("WinAmpSizeH"), 9);
    // Stands for a section that is not the window's own: it has to come through the rewrite of the
    // file untouched.
    ini.WriteString(QStringLiteral("Settingspos"), QStringLiteral("left"), QStringLiteral("5"));
  });
  // Taken before Start, while the file still holds just the seeded keys. Keys that are absent get
  // their defaults here, and the run must write values that read back equal to them.
  const TMainIniSettings before = ReadAllMainSettings(TMemIniFile(IniPath()), EncodeDate(2026, 4, 9));
  Start();
  EXPECT_FLOAT_EQ(MainWindow->Settings.KoefArrMax, 0.8f);
  EXPECT_EQ(MainWindow->CurrentTopoType(), ttOdometerB);
  EXPECT_EQ(MainWindow->LastFolder(), QStringLiteral("/data/site/"));
  EXPECT_EQ(MainWindow->GlobalCountFiles(), 12);
  EXPECT_EQ(MainWindow->Settings.SettingsHorizontalLabelMode, 1);
  EXPECT_FALSE(MainWindow->Settings.DataLeftLabelIsTime);
  EXPECT_EQ(MainWindow->Settings.Hilbert.WinAmpSizeH, 9);
  EXPECT_EQ(MainWindow->Left(), 33);
  EXPECT_EQ(MainWindow->RestoredBounds().Width(), 1000);
  Exit();
  const TMemIniFile after(IniPath());
  // Read with another date than before: a prefix taken from the date instead of the stored "x_"
  // would make the two sides differ.
  EXPECT_EQ(ReadAllMainSettings(after, EncodeDate(2030, 1, 1)), before);
  EXPECT_EQ(after.ReadString(kGeneral, QStringLiteral("KoefArrMax"), QString()), QStringLiteral("0.8"));
  EXPECT_EQ(after.ReadString(QStringLiteral("ADC"), QStringLiteral("strGUID"), QString()),
            QStringLiteral("{4D36E978-E325-11CE-BFC1-08002BE10318}"));
  EXPECT_EQ(after.ReadString(QStringLiteral("Settingspos"), QStringLiteral("left"), QString()), QStringLiteral("5"));
}

// The arc request is good for one window. It is taken out of the settings at the start and then
// lives only in the main window until a radargram window picks it up.
TEST_F(MainWindowTest, AnArcStartIsTakenByTheFirstNewWindowAndResetInTheFile) {
  WriteIni([](TMemIniFile& ini) { ini.WriteInteger(kGeneral, QStringLiteral("TypeProfiles"), 1); });
  Start();
  EXPECT_EQ(MainWindow->GlobalTypeProfiles(), tpArc);
  // Already 0 while GlobalTypeProfiles still says tpArc, so the request can't be read from the
  // settings a second time.
  EXPECT_EQ(MainWindow->MainIni()->ReadInteger(kGeneral, QStringLiteral("TypeProfiles"), -1), 0);
  TView2DForm* first = NewRadargramWindow();
  // Creation order decides: the first window uses up the request, and this one falls back to
  // tpLinear.
  TView2DForm* second = NewRadargramWindow();
  EXPECT_EQ(TView2DFormProbe::TypeProfiles(*first), tpArc);
  EXPECT_EQ(TView2DFormProbe::TypeProfiles(*second), tpLinear);
  Exit();
  EXPECT_EQ(TMemIniFile(IniPath()).ReadInteger(kGeneral, QStringLiteral("TypeProfiles"), -1), 0);
}

TEST_F(MainWindowTest, AMaximisedWindowKeepsTheEarlierPositionKeys) {
  WriteIni([](TMemIniFile& ini) {
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("left"), 70);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("top"), 80);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("width"), 900);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("height"), 500);
  });
  Start();
  // Moves the window away from the seeded bounds first. If closing stored the current or the
  // restored bounds, left would come back as 0 instead of 70.
  MainWindow->SetBounds(0, 0, 1200, 900);
  MainWindow->SetWindowState(wsMaximized);
  ASSERT_EQ(MainWindow->WindowState(), wsMaximized);
  Exit();
  const TMemIniFile ini(IniPath());
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Position"), QStringLiteral("left"), -1), 70);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Position"), QStringLiteral("top"), -1), 80);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Position"), QStringLiteral("width"), -1), 900);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Position"), QStringLiteral("height"), -1), 500);
  // Only the state is renewed in this case; it is stored as a number, 2 for wsMaximized.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Position"), QStringLiteral("WindowState"), -1), 2);
}

// Under a window manager a window learns its frame only once it shows: each
// start gives the main window back the size it had when the program ended,
// and the settings file keeps it unchanged.
TEST_F(MainWindowTest, TheWindowKeepsItsSizeAcrossStarts) {
  // Held for the whole test and set up before the first Start, so that the window of each round
  // begins without knowing its frame.
  const TFramesKnownOnlyOnceShown framesOnceShown;
  WriteIni([](TMemIniFile& ini) {
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("left"), 30);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("top"), 40);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("width"), 1000);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("height"), 600);
  });
  // Opens the file anew on each call, so it sees what the last Exit wrote. A missing key shows up
  // as -1.
  const auto kept = [this] {
    const TMemIniFile ini(IniPath());
    return std::array<int, 4>{ini.ReadInteger(QStringLiteral("Position"), QStringLiteral("left"), -1),
                              ini.ReadInteger(QStringLiteral("Position"), QStringLiteral("top"), -1),
                              ini.ReadInteger(QStringLiteral("Position"), QStringLiteral("width"), -1),
                              ini.ReadInteger(QStringLiteral("Position"), QStringLiteral("height"), -1)};
  };
  const std::array<int, 4> first = kept();
  int shownWidth = -1, shownHeight = -1;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Start();
    MainWindow->Show();
    // The frame is known once the outer size exceeds the client size in both directions. Measuring
    // earlier would compare sizes without the frame.
    ASSERT_TRUE(ProcessMessagesUntil(
        [] { return MainWindow->Width() > MainWindow->ClientWidth() && MainWindow->Height() > MainWindow->ClientHeight(); }));
    // Lets size changes still waiting in the queue take effect before the size is measured.
    Application->ProcessMessages();
    // The first round supplies the reference, so the size comparison tells something from the
    // second round on. A frame added once too often per start would make the window grow from
    // round to round.
    if (round == 0) {
      shownWidth = MainWindow->Width();
      shownHeight = MainWindow->Height();
    }
    EXPECT_EQ(MainWindow->Width(), shownWidth);
    EXPECT_EQ(MainWindow->Height(), shownHeight);
    Exit();
    EXPECT_EQ(kept(), first);
  }
}

// The offsets follow from the palette lengths: the first, with two points, ends at 20, and the
// second, with three, takes 28 more and ends at 48, where the third begins. The library must be
// filled before Start, which reads it.
TEST_F(MainWindowTest, PaletteLibraryGivesOffsetsAndStrips) {
  const QString library = dir_.filePath(QStringLiteral("palset"));
  AppendPaletteToLibrary(library, {{0, 0x000000FF}, {256, 0x0000FF00}});
  AppendPaletteToLibrary(library, {{0, 0}, {100, 0x00FF0000}, {256, 0x00FFFFFF}});
  AppendPaletteToLibrary(library, {{0, 0x00FFFFFF}, {256, 0}});
  Start();
  EXPECT_EQ(TMainWindowProbe::PalArray(), (std::vector<int64_t>{0, 0, 20, 48}));
  EXPECT_EQ(TMainWindowProbe::PalImageList()->Count(), 3);
  EXPECT_EQ(TMainWindowProbe::PalImageList()->Width(), 180);
  EXPECT_EQ(TMainWindowProbe::PalImageList()->Height(), 16);
  // The windows see one offset and one preview per palette.
  const TRadargramShell parts = MainWindow->Shell();
  ASSERT_NE(parts.Palettes, nullptr);
  // The leading 0 of PalArray is left out here, so an index into these offsets is also the index
  // of the preview.
  EXPECT_EQ(parts.Palettes->PaletteOffsets(), (std::vector<int64_t>{0, 20, 48}));
  EXPECT_EQ(parts.Palettes->PalettePreviews(), TMainWindowProbe::PalImageList());
  TView2DForm* window = NewRadargramWindow();
  EXPECT_EQ(TView2DFormProbe::PalButtonGroup(*window)->Count(), 3);
  // The library changes while the program runs: re-read on demand, and every
  // window's buttons follow.
  QFile::remove(library);
  // A missing library counts as an empty one. The shell copy in parts was taken before this call
  // and must still show the new state, because it points at the palette source and holds no list
  // of its own.
  MainWindow->PalReadAll();
  EXPECT_EQ(TMainWindowProbe::PalArray(), std::vector<int64_t>{0});
  EXPECT_EQ(TMainWindowProbe::PalImageList()->Count(), 0);
  EXPECT_TRUE(parts.Palettes->PaletteOffsets().empty());
  EXPECT_EQ(TView2DFormProbe::PalButtonGroup(*window)->Count(), 0);
}

// The second WriteIni plays the other program, changing the file while the window is running.
TEST_F(MainWindowTest, ReopenTakesTheNamingKeysAnotherProgramWroteAndKeepsTheReset) {
  WriteIni([](TMemIniFile& ini) {
    ini.WriteInteger(kGeneral, QStringLiteral("TypeProfiles"), 1);
    ini.WriteString(kGeneral, QStringLiteral("PrefixFiles"), QStringLiteral("old_"));
    ini.WriteInteger(kGeneral, QStringLiteral("CountFiles"), 4);
  });
  Start();
  // TypeProfiles is not written here, so the re-read meets whatever the disk holds for it. The arc
  // request must not return that way; the check after Exit asks for 0.
  WriteIni([](TMemIniFile& ini) {
    ini.WriteString(kGeneral, QStringLiteral("LastFolder"), QStringLiteral("/planned/"));
    ini.WriteString(kGeneral, QStringLiteral("PrefixFiles"), QStringLiteral("plan_"));
    ini.WriteInteger(kGeneral, QStringLiteral("CountFiles"), 7);
  });
  MainWindow->ReadFileSettings(true);
  EXPECT_EQ(MainWindow->LastFolder(), QStringLiteral("/planned/"));
  EXPECT_EQ(MainWindow->GlobalPrefixFiles(), QStringLiteral("plan_"));
  EXPECT_EQ(MainWindow->GlobalCountFiles(), 7);
  Exit();
  const TMemIniFile ini(IniPath());
  EXPECT_EQ(ini.ReadInteger(kGeneral, QStringLiteral("TypeProfiles"), -1), 0) << "the next run must not start an arc";
  EXPECT_EQ(ini.ReadString(kGeneral, QStringLiteral("PrefixFiles"), QString()), QStringLiteral("plan_"));
  EXPECT_EQ(ini.ReadInteger(kGeneral, QStringLiteral("CountFiles"), -1), 7);
}

TEST_F(MainWindowTest, LanguageFromTheLanguageFile) {
  {
    // A language module is itself an ini file with its texts under Strings. Only two texts are
    // supplied, which is enough to tell a translated start from an English one.
    TMemIniFile module(LanguageModuleFileName(25));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("SMedium0"), QString::fromUtf8("299 (воздух)"));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("SQelGroundPenetratingRadar"), QString::fromUtf8("Георадар"));
    module.UpdateFile();
  }
  // The choice has to be on disk before Start, which picks the language.
  WriteLanguageFile(25);
  Start();
  EXPECT_EQ(MainWindow->Language(), 25);
  EXPECT_EQ(TMainWindowProbe::ListOfMedium()[0].Title, QString::fromUtf8("299 (воздух)"));
  // The translation replaces the title only; the speed stays the same number in any language.
  EXPECT_EQ(TMainWindowProbe::ListOfMedium()[0].Speed, 299);
  Exit();
  // Freeing the window does not unload the module. Without this, the next start could not show by
  // itself that it falls back to English.
  LoadLanguageModule(EnglishLocaleId);

  // An id the program does not offer selects English.
  WriteLanguageFile(9999);
  Start();
  EXPECT_EQ(MainWindow->Language(), 1033);
  EXPECT_EQ(TMainWindowProbe::ListOfMedium()[0].Title, QStringLiteral("299 (air)"));
  Exit();

  // A language without its module leaves the texts in English.
  WriteLanguageFile(7);
  Start();
  EXPECT_EQ(TMainWindowProbe::ListOfMedium()[0].Title, QStringLiteral("299 (air)"));
  EXPECT_EQ(ResourceLanguage(), 1033);
}

TEST_F(MainWindowTest, AFailedWriteOfTheSettingsFileIsReported) {
  // The window starts normally first; the folder that blocks the file is made afterwards, so only
  // the write at the end fails.
  Start();
  // The settings file's name is taken by a folder: the file cannot be replaced.
  ASSERT_TRUE(QDir().mkpath(IniPath()));
  TDialogScript::Reset();
  // The answer must be queued before Exit, since the message appears while the window is being
  // freed and nobody is there to press a button.
  TDialogScript::QueueAnswer(mrOk);
  Exit();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  // Exactly one message is expected, and it has to name the file that could not be written.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].Text.contains(IniPath())) << shown[0].Text.toStdString();
  TDialogScript::Reset();
}

// Close only begins the end: the main window object remains and can still be asked, while the
// radargram windows go as messages are processed. Freeing it is left to Exit.
TEST_F(MainWindowTest, ClosingClosesTheWindowsAndFreesTheRadars) {
  Start();
  TView2DForm* first = NewRadargramWindow();
  NewRadargramWindow();
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 2u);
  MainWindow->SetActiveRadargramWindow(first);
  EXPECT_EQ(MainWindow->ActiveChannelWindow(), first);
  EXPECT_FALSE(MainWindow->isActiveMDIChildWasOpen());
  MainWindow->Close();
  EXPECT_TRUE(MainWindow->isClosedMain());
  // The result of the wait is not used; the next check reports how many windows are left if it
  // runs out.
  ProcessMessagesUntil([] { return MainWindow->MDIChildCount() == 0; });
  EXPECT_EQ(MainWindow->MDIChildCount(), 0);
  EXPECT_EQ(MainWindow->ActiveRadar(), nullptr);
  EXPECT_EQ(MainWindow->ControlRadar(), nullptr);
  EXPECT_EQ(MainWindow->CurrentRadar(), nullptr);
  Exit();
  // Closing the main form ends the application, so the tests that follow in this process get a new
  // one.
  RecreateApplication();
  EXPECT_TRUE(FileExists(IniPath()));
}

// An empty caption marks a child that is being closed. With two children and a remembered count of
// 2, the child asked about is the last, index 1.
TEST_F(MainWindowTest, TheRememberedChildWithoutCaptionIsTheOneBeingClosed) {
  Start();
  NewRadargramWindow();
  NewRadargramWindow();
  ASSERT_EQ(MainWindow->MDIChildCount(), 2);
  TForm* remembered = MainWindow->MDIChildren(1);
  MainWindow->SetMDIChildCountOld(2);
  remembered->SetCaption(QString());
  EXPECT_TRUE(MainWindow->isActivatedClosed());
  remembered->SetCaption(QStringLiteral("profile.frn"));
  EXPECT_FALSE(MainWindow->isActivatedClosed());
  // The caption is emptied again so that the two answers below depend on the remembered count
  // alone; with a caption they would be false anyway.
  remembered->SetCaption(QString());
  MainWindow->SetMDIChildCountOld(1);  // a window was added since
  EXPECT_FALSE(MainWindow->isActivatedClosed());
  MainWindow->SetMDIChildCountOld(3);  // more than there are
  EXPECT_FALSE(MainWindow->isActivatedClosed());
}

TEST_F(MainWindowTest, RecentFilesAndAnswersOfCommandsNotBuiltYet) {
  Start();
  // Eleven different names go in, and the list must stay at HistoryCount. Adding 5.frn once more
  // has to put it in front without leaving a second entry.
  for (int i = 0; i < 11; ++i) MainWindow->AddToReopenList(QStringLiteral("/f/%1.frn").arg(i));
  MainWindow->AddToReopenList(QStringLiteral("/f/5.frn"));
  EXPECT_EQ(MainWindow->Settings.History.size(), HistoryCount);
  EXPECT_EQ(MainWindow->Settings.History.front(), QStringLiteral("/f/5.frn"));
  EXPECT_EQ(MainWindow->Settings.History.count(QStringLiteral("/f/5.frn")), 1);
  EXPECT_FALSE(MainWindow->SaveActionExecute()) << "nothing was saved";
  EXPECT_FALSE(MainWindow->RunButtonDown());
  EXPECT_EQ(MainWindow->GetRadarByIndex(0), nullptr);
  EXPECT_FALSE(MainWindow->SlotHasRadar(4));
}

TEST_F(MainWindowTest, ToolsSeeTheRegistryLanguageAndTheCurrentWindowsViews) {
  Start();
  ASSERT_NE(TMainWindowProbe::ListOfTools(), nullptr);
  EXPECT_EQ(TMainWindowProbe::ListOfTools()->Count(), 15) << "the start-up keys";
  EXPECT_EQ(TMainWindowProbe::ListOfTools()->Owner(), MainWindow);
  // The cast is needed because the interface part of the window may lie at another address than
  // the window object itself.
  EXPECT_EQ(&ToolShell(), static_cast<IToolShell*>(MainWindow));
  EXPECT_EQ(ToolShell().Language(), EnglishLocaleId);
  // Without a current window the result is five null pointers, so a tool has to check each one
  // before use.
  EXPECT_EQ(ToolShell().CurrentViews(), (std::array<T2Dview*, 5>{}));

  // Windows under one owner take numbered names.
  SetNewViewChannalCount(2);
  // Owned by Application, unlike the windows from NewRadargramWindow, because names are made
  // distinct within one owner: the second becomes View2DForm_1.
  auto* first = TComponent::Create<TView2DForm>(Application, MainWindow->Shell());
  auto* second = TComponent::Create<TView2DForm>(Application, MainWindow->Shell());
  EXPECT_EQ(first->Name(), QStringLiteral("View2DForm"));
  EXPECT_EQ(second->Name(), QStringLiteral("View2DForm_1"));
  MainWindow->SetActiveRadargramWindow(second);
  const std::array<T2Dview*, 5> views = ToolShell().CurrentViews();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(views[i], second->GetView2DByIndx(i)) << i;
  // Done before the windows are freed, so the main window does not keep a pointer to a deleted
  // one.
  MainWindow->SetActiveRadargramWindow(nullptr);
  first->Free();
  second->Free();

  Exit();
  EXPECT_EQ(ToolShell().Language(), EnglishLocaleId);
  EXPECT_EQ(ToolShell().CurrentViews(), (std::array<T2Dview*, 5>{})) << "the null shell once the window is gone";
}

// The tools work on the main window's Settings through the tool shell, so what they set reaches
// the file on Exit with no saving of their own.
TEST_F(MainWindowTest, ToolsReadAndWriteTheOverlayFieldsWhichTheFileKeeps) {
  WriteIni([](TMemIniFile& ini) {
    ini.WriteInteger(QStringLiteral("Comparator"), QStringLiteral("PosLevel"), 65);
    ini.WriteInteger(QStringLiteral("FreqHilbert"), QStringLiteral("WinFreqSize"), 9);
  });
  Start();
  EXPECT_EQ(ToolShell().PostProcDefaults(ppComparator).PosLevel, 65);
  // TColor keeps red in the lowest byte: 255 is pure red, and 0xFF0000 below is pure blue.
  EXPECT_EQ(ToolShell().PostProcDefaults(ppComparator).Color, 255);
  EXPECT_EQ(ToolShell().PostProcDefaults(ppHilbert).Color, 0xFF0000);
  EXPECT_EQ(ToolShell().PostProcDefaults(ppFrequency).WinFreqSize, 9);
  // This is a copy, so the two changes count only once SetPostProcDefaults hands it back.
  TPostProcDefaults hilbert = ToolShell().PostProcDefaults(ppHilbert);
  hilbert.MinPnt = 51;
  hilbert.WinAmpSizeW = 21;
  ToolShell().SetPostProcDefaults(ppHilbert, hilbert);
  EXPECT_EQ(MainWindow->Settings.Hilbert, hilbert);
  Exit();
  const TMemIniFile ini(IniPath());
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Hilbert"), QStringLiteral("MinPnt"), -1), 51);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Hilbert"), QStringLiteral("WinAmpSizeW"), -1), 21);
  // The values just written, such as MinPnt 51, are no longer visible here: with the window gone,
  // the shell answers with fixed defaults.
  EXPECT_EQ(ToolShell().PostProcDefaults(ppHilbert), NullPostProcDefaults(ppHilbert)) << "the null shell";
}

// Overlays that only count their runs, by channel.
class CountingOverlay final : public IPostProcOverlay {
public:
  // The list is shared because the window owns the overlay while the test reads the counts;
  // neither has to outlive the other.
  explicit CountingOverlay(std::shared_ptr<std::vector<int>> runs) : runs_(std::move(runs)) {}
  void RunPostProcMethod(int NumRadar, int) override { runs_->push_back(NumRadar); }
  // Both level accessors return the same array, which will do because nothing here looks at the
  // levels.
  std::array<int32_t, kChannelSlots>& MinLevel() override { return levels_; }
  std::array<int32_t, kChannelSlots>& Maxlevel() override { return levels_; }
  int32_t OldPosLevel() const override { return -1; }
  void SetOldPosLevel(int32_t) override {}
  TColor Color() const override { return 0xFF; }
  uint8_t AlphaBlend() const override { return 128; }
  // Returns a reference to an empty pointer that stays empty with CountingFactory, whose drawing
  // methods do nothing.
  std::unique_ptr<TBitmap32>& GodographBmp() override { return godograph_; }

private:
  std::shared_ptr<std::vector<int>> runs_;
  std::array<int32_t, kChannelSlots> levels_{};
  std::unique_ptr<TBitmap32> godograph_;
};

// Only comparator overlays write to the public list. The other kinds each get a list of their own
// that nobody reads, so the count is not mixed up with theirs.
class CountingFactory final : public IPostProcFactory {
public:
  std::unique_ptr<IPostProcOverlay> CreateOverlay(TPostProcKind kind, TView2DForm&) override {
    return std::make_unique<CountingOverlay>(kind == ppComparator ? runs : std::make_shared<std::vector<int>>());
  }
  std::unique_ptr<IPostProcFrame> CreateFrame(TPostProcKind, IPostProcOverlay&, std::function<void()>,
                                              TWinControl*) override {
    return nullptr;
  }
  void DrawAmplitudeGodograph(int, int, const int32_t*, std::unique_ptr<TBitmap32>&, int32_t, int64_t) override {}
  void DrawWindowRangeGodograph(int, int, const int32_t*, std::unique_ptr<TBitmap32>&, const T2Dview&, int, int32_t,
                                int64_t) override {}
  void DrawWindowContrastGodograph(int, int, const int32_t*, std::unique_ptr<TBitmap32>&, const T2Dview&, int, int32_t,
                                   int64_t) override {}
  std::shared_ptr<std::vector<int>> runs = std::make_shared<std::vector<int>>();
};

TEST_F(MainWindowTest, StoppingARecordingRunsTheCurrentWindowsOverlays) {
  CountingFactory factory;
  // Set before the window is created, so that its overlays come from this factory.
  SetPostProcFactory(&factory);
  Start();
  TView2DForm* window = NewRadargramWindow();
  // Entry 1 must be the comparator, since only that kind adds to factory.runs.
  TView2DFormProbe::PostProcCheckListBox(*window)->SetChecked(1, true);
  MainWindow->SetActiveRadargramWindow(window);
  MainWindow->ActionsInStop();
  // The overlays run for the window's one channel (again when the stopped
  // recording is repainted); a stop without a window runs none.
  ASSERT_FALSE(factory.runs->empty());
  // Channel numbers start at 0, so a window with one channel may report nothing else.
  EXPECT_THAT(*factory.runs, ::testing::Each(0));
  // The number of runs is not fixed, because repainting may add some; the second stop is therefore
  // compared with this count.
  const size_t runsAfterStop = factory.runs->size();
  MainWindow->SetActiveRadargramWindow(nullptr);
  MainWindow->ActionsInStop();
  EXPECT_EQ(factory.runs->size(), runsAfterStop);
  // The factory is a local that ends with the test body, before TearDown frees the window, so the
  // global pointer must be cleared here. The overlays hold their own share of the run list and
  // don't need the factory.
  SetPostProcFactory(nullptr);
}


}  // namespace main_form_test
