// The planning program's main window: its settings file, the reopen list, the
// display choices, the commands' states and what they forward to the project
// windows, Create Project, and the copy-data hand-over of a project file.

#include "platform/ipc/copy_data.h"
#include "platform/ipc/endpoint.h"
#include "platform/rtl/ini_files.h"
#include "platform/ui/actions.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/cursors.h"
#include "platform/ui/graphics.h"
#include "platform/ui/image.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "tests/project/main_window_fixture.h"
#include "project/display_choices.h"
#include "tests/project/main_window_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <set>

namespace main_form_test {

using MainWindow = TMainWindowTest;

// Skips the two-byte mark at the front and reads the rest as UTF-16 in the machine's own byte
// order; a file of 24 bytes gives (24 - 2) / 2 = 11 code units. The bytes must hold at least the
// mark, so a caller checks for it first. Empty lines are dropped, which leaves section headers and
// key lines.
QStringList Lines(const QByteArray& utf16) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData() + 2), (utf16.size() - 2) / 2)
      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

TEST_F(MainWindow, CreatedAsMdiFrameWithCaptionAndTitle) {
  TViviraMainForm& main = Start();
  EXPECT_EQ(Application->MainForm(), &main);
  EXPECT_EQ(main.WindowClassName(), QStringLiteral("TViviraMainForm"));
  EXPECT_EQ(main.FormStyle(), fsMDIForm);
  EXPECT_EQ(main.Caption(), QStringLiteral("Qel Ground Penetrating Radar :: Vandrel"));
  EXPECT_EQ(Application->Title(), QStringLiteral("Vandrel"));
  EXPECT_EQ(MainProbe(main).ProjectMenu->GroupIndex(), 100);
  // These three share one group number, above the Project menu's 100, so the numbers 101 to 199
  // stay free between them for menus that sort by group.
  for (TMenuItem* menu : {MainProbe(main).PreferencesMenu, MainProbe(main).WindowMenu, MainProbe(main).HelpMenu}) EXPECT_EQ(menu->GroupIndex(), 200);
  // The menu items lie in an array indexed by the command's number, so the enumeration's order and
  // the array must agree. A shortcut is the modifier bits joined with the key's letter.
  EXPECT_EQ(MainProbe(main).CommandItems[static_cast<int>(TMainCommand::CreateProject)]->ShortCut(), scCtrl | 'N');
  EXPECT_EQ(MainProbe(main).CommandItems[static_cast<int>(TMainCommand::OpenProject)]->ShortCut(), scCtrl | 'O');
  EXPECT_EQ(MainProbe(main).CommandItems[static_cast<int>(TMainCommand::SaveProject)]->ShortCut(), scCtrl | 'S');
  // The fixture's folder ends in a delimiter, as the plain joining of names to it in these tests
  // needs; the window keeps its own copy without one.
  EXPECT_EQ(MainProbe(main).ProgramFolder, ExcludeTrailingPathDelimiter(programFolder));
  EXPECT_EQ(main.ProjectWindowCounter(), 0);
}

TEST_F(MainWindow, WithoutASettingsFileTheDefaultsAndTheirCaptions) {
  TViviraMainForm& main = Start();
  // With a program folder of /x/bin/ this makes /x/bin/../data, which cleanPath turns into
  // /x/data. The slash it leaves off is put back, because the settings keep folders with a
  // trailing one.
  const QString data = QDir::cleanPath(programFolder + QStringLiteral("../data")) + u'/';
  EXPECT_EQ(MainProbe(main).Settings.LastFolderPrj, data) << "resolved against the program folder";
  EXPECT_EQ(MainProbe(main).Settings.LastOpenFolderPrj, data);
  EXPECT_EQ(MainProbe(main).Settings.LastFolderDEZO, data);
  EXPECT_EQ(MainProbe(main).Settings.LastFolder3d, data + QStringLiteral("3DMODELS/"));
  EXPECT_EQ(MainProbe(main).Settings.LastFolderScan, data + QStringLiteral("SLICES/"));
  EXPECT_EQ(MainProbe(main).Settings.LastFolderReport, data + QStringLiteral("REPORTS/"));
  EXPECT_EQ(MainProbe(main).Settings.LastFolderDXF, data + QStringLiteral("DXF/"));
  EXPECT_TRUE(main.SwitchGPS());
  EXPECT_EQ(MainProbe(main).Settings.BackgroundColor3d, 0u);
  EXPECT_EQ(MainProbe(main).Settings.GeneralCountSumPixelLayer, 1);
  // Captions and check marks come from the same stored index, so both are checked. Index 2 for the
  // profiles reads 2 * 2 + 1 = 5, index 2 for the zoom reads (2 + 1) * 10 = 30%, and index 1 for
  // the proportion is the second entry, 3:1.
  EXPECT_EQ(MainProbe(main).ProfileNumberSpeedButton->Caption(), QStringLiteral("Display up to\r\n5 profiles"));
  EXPECT_EQ(MainProbe(main).ProportionalSpeedButton->Caption(), QStringLiteral("X:Y\r\nDistance 3:1"));
  EXPECT_EQ(MainProbe(main).ZoomSpeedButton->Caption(), QStringLiteral("Zoom\r\n30%"));
  EXPECT_TRUE(MainProbe(main).ProfileNumberPopup->Items()->Items(2)->Checked());
  EXPECT_TRUE(MainProbe(main).ProportionalPopup->Items()->Items(1)->Checked());
  EXPECT_TRUE(MainProbe(main).ZoomPopup->Items()->Items(2)->Checked());
  EXPECT_TRUE(main.ReopenFiles().isEmpty());
  EXPECT_FALSE(QFile::exists(IniFile())) << "nothing written before the end";
}

// Each caller reaches the main window's settings through its own place in the
// context while the window lives, and the null host's defaults once it went.
TEST_F(MainWindow, EachCallerReachesTheMainWindowThroughItsOwnPlaceUntilItGoes) {
  TViviraMainForm& main = Start();
  main.SetLastFolderReport(QStringLiteral("/reports/"));
  main.SetLastFolder3d(QStringLiteral("/models/"));
  main.SetLastFolderDXF(QStringLiteral("/dxf/"));
  main.SetLastFolderDEZO(QStringLiteral("/data/"));
  main.SetLastFolderScan(QStringLiteral("/slices/"));
  main.SetBackgroundColor3d(0x123456);
  // Moves the counter from 0 to 1, which is read back below through the naming place.
  main.NextProjectWindowNumber();
  // The places as the project windows, the new-project dialog, the report
  // editor and the 3D window see them.
  EXPECT_EQ(&context.Host(), static_cast<IProjectWindowHost*>(&main));
  EXPECT_EQ(context.Host().iniZoom(), 2);
  EXPECT_NE(context.ToolBarCorner().ToolBarCornerCanvas(), nullptr);
  EXPECT_GT(context.ToolBarCorner().ToolBarCornerHeight(), 0);
  // Kept as a reference across the later changes: the second round of checks reads through it
  // again, so a place that handed out a copy of the folders would still show the old ones.
  IProjectFolders& folders = context.ProjectFolders();
  EXPECT_EQ(folders.LastFolderReport(), QStringLiteral("/reports/"));
  EXPECT_EQ(folders.LastFolder3d(), QStringLiteral("/models/"));
  EXPECT_EQ(folders.LastFolderDXF(), QStringLiteral("/dxf/"));
  EXPECT_EQ(folders.LastFolderDEZO(), QStringLiteral("/data/"));
  EXPECT_EQ(context.ProjectNaming().ProjectWindowCounter(), 1);
  EXPECT_EQ(context.ReportFolder().LastFolderReport(), QStringLiteral("/reports/"));
  I3DWindowHost& host3D = context.Window3DHost();
  EXPECT_EQ(host3D.LastFolder3d(), QStringLiteral("/models/"));
  EXPECT_EQ(host3D.LastFolderScan(), QStringLiteral("/slices/"));
  EXPECT_EQ(host3D.BackgroundColor3d(), 0x123456u);
  // A change through one caller's place is what another caller sees.
  context.ReportFolder().SetLastFolderReport(QStringLiteral("/other reports/"));
  EXPECT_EQ(folders.LastFolderReport(), QStringLiteral("/other reports/"));
  context.Window3DHost().SetLastFolder3d(QStringLiteral("/other models/"));
  EXPECT_EQ(folders.LastFolder3d(), QStringLiteral("/other models/"));

  // The references taken above may point into the window that goes here, so from now on each check
  // asks the context again instead of using them.
  CloseMainWindow();
  // A null canvas is a regular answer once the window is gone, so code that draws into the corner
  // has to be ready for it.
  EXPECT_EQ(context.ToolBarCorner().ToolBarCornerCanvas(), nullptr);
  EXPECT_EQ(context.ProjectFolders().LastFolderReport(), QString());
  EXPECT_EQ(context.ProjectFolders().LastFolderDEZO(), QString());
  EXPECT_EQ(context.ProjectNaming().ProjectWindowCounter(), 0);
  EXPECT_EQ(context.ReportFolder().LastFolderReport(), QString());
  EXPECT_EQ(context.Window3DHost().LastFolderScan(), QString());
  EXPECT_EQ(context.Window3DHost().BackgroundColor3d(), 0u);
}

TEST_F(MainWindow, ClosingWritesPositionGeneralAndHistoryAsUtf16InTheProgramFolder) {
  TViviraMainForm& main = Start();
  // Four different numbers, so that a mixed-up pair of keys in the file would show.
  main.SetBounds(5, 40, 790, 500);
  // The size inside the window's frame is what is kept.
  const int frameWidth = main.Width() - main.ClientWidth(), frameHeight = main.Height() - main.ClientHeight();
  // The later file goes to the front of the list, so b ends up under key 0 and a under key 1.
  main.UpdateReopenMenu(QStringLiteral("/surveys/a.mpsgpr"));
  main.UpdateReopenMenu(QStringLiteral("/surveys/b.mpsgpr"));
  CloseMainWindow();
  EXPECT_TRUE(QFile::exists(programFolder + QStringLiteral("project_tests.ini")))
      << "the program folder keeps its capitals";
  const QByteArray bytes = IniBytes();
  // FF FE is the byte order mark of little-endian UTF-16. It is checked on the raw bytes, since
  // the ini reader used below gives back only keys and values.
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  TMemIniFile ini(IniFile());
  // The fallback of -1 tells a missing key from a written one; 0 would not do, as it is a real
  // value for WindowState.
  EXPECT_EQ(ini.ReadInteger("Position", "left", -1), 5);
  EXPECT_EQ(ini.ReadInteger("Position", "top", -1), 40);
  // With a frame 8 wide the file would hold 782. The next start adds the frame again and is back
  // at 790, which is what the checks on the second window rely on.
  EXPECT_EQ(ini.ReadInteger("Position", "width", -1), 790 - frameWidth);
  EXPECT_EQ(ini.ReadInteger("Position", "height", -1), 500 - frameHeight);
  EXPECT_EQ(ini.ReadInteger("Position", "WindowState", -1), 0);
  EXPECT_EQ(ini.ReadInteger("General", "NumProfilesOnVivira", -1), 2);
  EXPECT_EQ(ini.ReadInteger("General", "Proportional", -1), 1);
  EXPECT_EQ(ini.ReadInteger("General", "Zoom", -1), 2);
  EXPECT_EQ(ini.ReadInteger("General", "Count3DSumPixelLayer", -1), 1);
  EXPECT_EQ(ini.ReadInteger("General", "SwitchGPS", -1), 1);
  // The folder was not changed in this run, yet it is written out in full: the default is stored
  // as resolved against the program folder, not as a relative path.
  EXPECT_EQ(ini.ReadString("General", "LastFolderDXF", {}),
            QDir::cleanPath(programFolder + QStringLiteral("../data/DXF")) + u'/');
  EXPECT_EQ(ini.ReadString("History", "0", {}), QStringLiteral("/surveys/b.mpsgpr"));
  EXPECT_EQ(ini.ReadString("History", "1", {}), QStringLiteral("/surveys/a.mpsgpr"));
  // Places of the list that hold no file get no key at all, rather than an empty value.
  EXPECT_FALSE(ini.ValueExists("History", "2"));

  // The next start puts the window back where the user left it, the reopen
  // list in the same order.
  TViviraMainForm& again = Start();
  EXPECT_EQ(again.Left(), 5);
  EXPECT_EQ(again.Top(), 40);
  EXPECT_EQ(again.Width(), 790);
  EXPECT_EQ(again.Height(), 500);
  EXPECT_EQ(again.ReopenFiles(), QStringList({"/surveys/b.mpsgpr", "/surveys/a.mpsgpr"}));
}

// The first start makes room for a project window of its designed size on
// the screen's work area, as much as the screen has, in its middle; a place
// kept from a larger screen is brought back onto this one.
TEST_F(MainWindow, TheWindowLiesOnTheScreenSizedForAProjectWindowOnTheFirstStart) {
  const TRect area = Screen->WorkAreaRect();
  ASSERT_GT(area.Width(), 0);
  // Right and Bottom lie just past the last pixel, so a window that ends exactly at the edge of
  // the work area still counts as being on it.
  const auto expectOnScreen = [&](TViviraMainForm& main) {
    EXPECT_GE(main.Left(), area.Left);
    EXPECT_GE(main.Top(), area.Top);
    EXPECT_LE(main.Left() + main.Width(), area.Right);
    EXPECT_LE(main.Top() + main.Height(), area.Bottom);
  };
  {
    SCOPED_TRACE("first start");
    TViviraMainForm& main = Start();
    main.Show();
    // The client area has no width until the window's messages have run, and the room measured
    // below would then be 0. The assertion stops the test in that case.
    ASSERT_TRUE(ProcessMessagesUntil([&] { return main.MDIClientWidth() > 0; }));
    expectOnScreen(main);
    // Room for the project window, or the whole work area where it has less.
    EXPECT_EQ(main.MDIClientWidth() >= kProjectWindowWidth || main.Width() == area.Width(), true)
        << main.MDIClientWidth() << " wide in " << main.Width();
    // Either the client area holds the project window, or the main window already takes the full
    // height and can give no more. The comparison with true lets both conditions share one message
    // with the measured sizes.
    EXPECT_EQ(main.MDIClientHeight() >= kProjectWindowHeight || main.Height() == area.Height(), true)
        << main.MDIClientHeight() << " high in " << main.Height();
    // The frame, menu and tool bar only add to the outer size, so it is at least the project
    // window's. On a screen narrower than that, the work area's width is the bound instead.
    EXPECT_GE(main.Width(), std::min(kProjectWindowWidth, area.Width()));
    EXPECT_GE(main.Height(), std::min(kProjectWindowHeight, area.Height()));
    // Equal margins on both sides: on a work area from 0 to 1920, a window 1200 wide has 360 left
    // and 360 right of it.
    EXPECT_EQ(main.Left() - area.Left, area.Right - (main.Left() + main.Width())) << "in the middle";
    CloseMainWindow();
  }
  struct Place {
    const char* what;
    int left, top, width, height;
  };
  // Each place breaks the work area's bounds in another way: past the right edge, above the top,
  // and over every edge at once. On a 1920 by 1080 area from 0, the last is 2320 by 1380 at -50,
  // -20.
  const Place places[] = {{"right of the screen", area.Right + 300, 100, 790, 450},
                          {"title bar above the screen", 40, area.Top - 30, 790, 450},
                          {"larger than the screen", -50, -20, area.Width() + 400, area.Height() + 300}};
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    {
      // The values stay in memory until UpdateFile writes them, and the window reads its settings
      // from the file, so the file must be complete before Start. In the first round it also still
      // holds what closing the first window wrote.
      TMemIniFile ini(IniFile());
      ini.WriteInteger("Position", "left", p.left);
      ini.WriteInteger("Position", "top", p.top);
      ini.WriteInteger("Position", "width", p.width);
      ini.WriteInteger("Position", "height", p.height);
      ini.UpdateFile();
    }
    TViviraMainForm& main = Start();
    expectOnScreen(main);
    // The size kept is the one inside the frame.
    EXPECT_EQ(main.Width(), std::min(p.width + main.Width() - main.ClientWidth(), area.Width()));
    // The frame is added to the kept inner size and the sum is then cut to the work area: 450 kept
    // with 40 of frame gives 490, while 300 more than the screen gives just the screen's height.
    EXPECT_EQ(main.Height(), std::min(p.height + main.Height() - main.ClientHeight(), area.Height()));
    // Closing writes a settings file of its own, so the file is removed once more afterwards. The
    // next place then starts from nothing but the four keys written for it.
    QFile::remove(IniFile());
    CloseMainWindow();
    QFile::remove(IniFile());
  }
}

// Under a window manager a window learns its frame only once it shows. Each
// start gives the window back the size it had when the program ended (the
// settings keep it unchanged), and a window kept taller or wider than the
// screen comes back within the work area, frame and all.
TEST_F(MainWindow, TheWindowKeepsItsSizeAcrossStartsAndComesBackWithinTheScreen) {
  // Has a name so that it lives to the end of the test; an unnamed temporary would be gone before
  // the first start.
  const TFramesKnownOnlyOnceShown framesOnceShown;
  const TRect area = Screen->WorkAreaRect();
  ASSERT_GT(area.Width(), 300);
  ASSERT_GT(area.Height(), 300);
  // Writes the position as an earlier run would have left it, with the size being the one inside
  // the frame.
  const auto keep = [&](int width, int height) {
    TMemIniFile ini(IniFile());
    ini.WriteInteger("Position", "left", area.Left + 4);
    ini.WriteInteger("Position", "top", area.Top + 30);
    ini.WriteInteger("Position", "width", width);
    ini.WriteInteger("Position", "height", height);
    ini.UpdateFile();
  };
  // Gives left, top, width and height in that fixed order, so that one comparison of two arrays
  // covers the whole rectangle. A missing key reads as -1.
  const auto kept = [&] {
    TMemIniFile ini(IniFile());
    return std::array<int, 4>{ini.ReadInteger("Position", "left", -1), ini.ReadInteger("Position", "top", -1),
                              ini.ReadInteger("Position", "width", -1), ini.ReadInteger("Position", "height", -1)};
  };
  // A start shown until its frame is known, as the user sees it.
  const auto start = [&]() -> TViviraMainForm& {
    TViviraMainForm& main = Start();
    main.Show();
    // An outer size larger than the client size in both directions is the sign that the frame is
    // known. The extra pass through the messages afterwards lets what is still waiting run before
    // anything is measured.
    EXPECT_TRUE(ProcessMessagesUntil([&] { return main.Width() > main.ClientWidth() && main.Height() > main.ClientHeight(); }));
    Application->ProcessMessages();
    return main;
  };
  // Nearly as wide as the screen (the window's least width is large), room for
  // a few frames beside it.
  const int width = area.Width() - 12, height = area.Height() - 100;
  // The numbers leave room for the frame. Starting 4 in and 12 short leaves 8 across, and starting
  // 30 down and 100 short leaves 70 in height. A larger frame would not fit on the work area at
  // this place, and the kept rectangle could not stay as it is.
  keep(width, height);
  const std::array<int, 4> first = kept();
  // Filled in the first round and compared in the later ones. If a frame of 8 were counted twice
  // at each start, the width would grow by 8 in every round, which is why one restart is not
  // enough to trust.
  int shownWidth = -1, shownHeight = -1;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TViviraMainForm& main = start();
    if (round == 0) {
      shownWidth = main.Width();
      shownHeight = main.Height();
    }
    EXPECT_EQ(main.Width(), shownWidth);
    EXPECT_EQ(main.Height(), shownHeight);
    CloseMainWindow();
    // The file must come back unchanged after every close, position included, so that errors in
    // the opening and the closing cannot cancel each other out on the screen unnoticed.
    EXPECT_EQ(kept(), first);
  }

  // Kept larger than the screen.
  keep(area.Width() + 200, area.Height() + 300);
  TViviraMainForm& large = start();
  EXPECT_GE(large.Left(), area.Left);
  EXPECT_GE(large.Top(), area.Top);
  EXPECT_LE(large.Left() + large.Width(), area.Right);
  EXPECT_LE(large.Top() + large.Height(), area.Bottom);
}

TEST_F(MainWindow, ClosingMaximisedKeepsTheLastNormalRectangle) {
  {
    // The rectangle is given through the file, so the window has a normal place before it is
    // maximised. Its width and height count inside the frame, which is why the very same 913 and
    // 514 are expected back.
    TMemIniFile ini(IniFile());
    ini.WriteInteger("Position", "left", 11);
    ini.WriteInteger("Position", "top", 12);
    ini.WriteInteger("Position", "width", 913);
    ini.WriteInteger("Position", "height", 514);
    ini.UpdateFile();
  }
  TViviraMainForm& main = Start();
  main.Show();
  main.SetWindowState(wsMaximized);
  ASSERT_EQ(main.WindowState(), wsMaximized);
  CloseMainWindow();
  TMemIniFile ini(IniFile());
  // The state is stored as a number: 2 for maximised here, 0 for the normal window in the test of
  // closing above. The rectangle beside it is the normal one, so that leaving the maximised state
  // in a later run has a place to go back to.
  EXPECT_EQ(ini.ReadInteger("Position", "WindowState", -1), 2);
  EXPECT_EQ(ini.ReadInteger("Position", "left", -1), 11);
  EXPECT_EQ(ini.ReadInteger("Position", "top", -1), 12);
  EXPECT_EQ(ini.ReadInteger("Position", "width", -1), 913);
  EXPECT_EQ(ini.ReadInteger("Position", "height", -1), 514);
}

// An older program wrote its settings in 8 bits: every key and value comes
// back, written as UTF-16; History keys outside 0..8 are not taken.
TEST_F(MainWindow, AnEightBitSettingsFileComesBackAsUtf16WithEveryKey) {
  // The letter ü is the point of this name: one byte in the old file, another form in UTF-16, so a
  // wrong decoding shows at once.
  const QString folder = QStringLiteral("/data/Prüfung/");
  {
    QFile file(IniFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // \xFC is ü in the 8-bit Western code page. The literal is split after it because f is a hex
    // digit too, and "\xFCfung" would be read as the escape \xFCf. Key 1 stands after the refused
    // keys 9 and -1, which shows that they do not end the reading of the section.
    file.write("[General]\r\nLastFolderPrj=/data/Pr\xFC" "fung/\r\nZoom=4\r\nSwitchGPS=0\r\nOwnKey=kept\r\n"
               "[History]\r\n0=/data/Pr\xFC" "fung/one.mpsgpr\r\n9=/data/nine.mpsgpr\r\n-1=/data/minus.mpsgpr\r\n"
               "1=/data/two.mpsgpr\r\n[WIFI]\r\nIP address=127.0.0.1\r\n");
  }
  TViviraMainForm& main = Start();
  EXPECT_EQ(MainProbe(main).Settings.LastFolderPrj, folder);
  EXPECT_EQ(MainProbe(main).Settings.iniZoom, 4);
  EXPECT_FALSE(main.SwitchGPS());
  // Index 4 reads (4 + 1) * 10 = 50%, so the value from the file has reached the button as well as
  // the settings.
  EXPECT_EQ(MainProbe(main).ZoomSpeedButton->Caption(), QStringLiteral("Zoom\r\n50%"));
  EXPECT_EQ(main.ReopenFiles(), QStringList({folder + "one.mpsgpr", "/data/two.mpsgpr"}));
  CloseMainWindow();

  // Has to hold before the text is split: Lines skips the first two bytes without looking at them.
  ASSERT_TRUE(IniBytes().startsWith("\xFF\xFE"));
  const QStringList lines = Lines(IniBytes());
  // Whole lines are compared, so "Zoom=4" would not be satisfied by "Zoom=40". Neither the order
  // nor the section of a line is checked here.
  for (const QString& expected : {QStringLiteral("LastFolderPrj=") + folder, QStringLiteral("Zoom=4"),
                                  QStringLiteral("SwitchGPS=0"), QStringLiteral("OwnKey=kept"),
                                  QStringLiteral("0=") + folder + "one.mpsgpr", QStringLiteral("1=/data/two.mpsgpr"),
                                  QStringLiteral("IP address=127.0.0.1")})
    EXPECT_TRUE(lines.contains(expected)) << expected.toStdString();
}

TEST_F(MainWindow, TheReopenListKeepsNineAndMovesAReopenedProjectToTheTop) {
  TViviraMainForm& main = Start();
  QStringList files;
  // Ten files for nine places, each put in front of the one before. Afterwards place i holds
  // project 10 - i: place 0 has project10, place 8 has project2, and project1 has fallen off the
  // end.
  for (int i = 1; i <= 10; ++i) {
    files << QStringLiteral("/p/project%1.mpsgpr").arg(i);
    main.UpdateReopenMenu(files.back());
  }
  EXPECT_EQ(MainProbe(main).ReopenMenu[0]->Caption(), QStringLiteral("&1 /p/project10.mpsgpr"));
  EXPECT_EQ(MainProbe(main).ReopenMenu[8]->Caption(), QStringLiteral("&9 /p/project2.mpsgpr"));
  EXPECT_FALSE(main.ReopenFiles().contains(files[0])) << "the first is gone";
  EXPECT_EQ(main.ReopenFiles().size(), 9);

  // The fifth entry (project6) again, in other letters: to the top, the four
  // above it one down, those below it where they were.
  main.UpdateReopenMenu(QStringLiteral("/P/PROJECT6.mpsgpr"));
  // The new spelling replaces the old one and the list stays at nine. If the names were compared
  // with their case, project6 would be in the list twice and project2 would have been pushed out.
  QStringList captions;
  for (TMenuItem* item : MainProbe(main).ReopenMenu) captions << item->Caption();
  EXPECT_EQ(captions, QStringList({"&1 /P/PROJECT6.mpsgpr", "&2 /p/project10.mpsgpr", "&3 /p/project9.mpsgpr",
                                   "&4 /p/project8.mpsgpr", "&5 /p/project7.mpsgpr", "&6 /p/project5.mpsgpr",
                                   "&7 /p/project4.mpsgpr", "&8 /p/project3.mpsgpr", "&9 /p/project2.mpsgpr"}));
}

TEST_F(MainWindow, AReopenItemOpensItsProjectOrSaysTheFileIsGone) {
  TViviraMainForm& main = Start();
  const QString present = root.filePath(QStringLiteral("site a.mpsgpr"));
  {
    // An empty file is enough: the item only needs it to exist, and the project window here is a
    // fake that does not read it. The block closes the file before it is used.
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QString gone = root.filePath(QStringLiteral("gone.mpsgpr"));
  // The order matters for the clicks below: the file added last is item 0, so that is the missing
  // one, and the existing one is item 1.
  main.UpdateReopenMenu(present);
  main.UpdateReopenMenu(gone);

  // Queued before the click, because the message is shown and answered while Click is still
  // running.
  TDialogScript::QueueAnswer(IDOK);
  MainProbe(main).ReopenMenu[0]->Click();
  auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  // Only %1 is filled in; the "&1 " before it is expected literally. The message thus carries the
  // item's caption with its number, not just the path.
  EXPECT_EQ(shown[0].Text, QStringLiteral("File &1 %1 was not found.").arg(gone));
  EXPECT_TRUE(factory.windows.empty());
  EXPECT_EQ(main.ReopenFiles(), QStringList({gone, present})) << "the item stays";

  // Still index 1: the failed attempt neither removed the missing file nor moved anything.
  MainProbe(main).ReopenMenu[1]->Click();
  ASSERT_EQ(factory.windows.size(), 1u);
  EXPECT_TRUE(factory.Last().Logged("open " + present.toStdString()));
  EXPECT_EQ(factory.Last().project->SitesCount(), 1) << "opened in a window with one site";
  // The title takes the file's name without its folder, after the program's name.
  EXPECT_EQ(Application->Title(), QStringLiteral("Vandrel site a.mpsgpr"));
}

TEST_F(MainWindow, AProjectThatCannotBeReadHasItsWindowClosed) {
  TViviraMainForm& main = Start();
  // Set once for the whole test: the second opening below counts on it still being false.
  factory.nextOpenSucceeds = false;
  main.OpenPoject(QStringLiteral("/nowhere/broken.mpsgpr"));
  // The window is made before the file is read, so a failed reading leaves one to close. The
  // factory keeps its fake for the checks, while the main window's own list must be empty again.
  ASSERT_EQ(factory.windows.size(), 1u);
  EXPECT_TRUE(factory.Last().Logged("close"));
  EXPECT_TRUE(main.ProjectWindows().empty());
  EXPECT_FALSE(main.CommandEnabled(TMainCommand::SaveProject));

  // A file chosen in Open Project that cannot be read: nothing kept either.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{QStringLiteral("/surveys/x/broken.mpsgpr")}});
  main.ExecuteCommand(TMainCommand::OpenProject, &main);
  ASSERT_EQ(factory.windows.size(), 2u);
  EXPECT_TRUE(factory.Last().Logged("open /surveys/x/broken.mpsgpr"));
  EXPECT_TRUE(factory.Last().Logged("close"));
  EXPECT_TRUE(main.ProjectWindows().empty());
}

// Open Project asks for the file before any window exists: a cancelled choice
// makes no window at all, a chosen file opens in a new one and its folder is
// where the next choice starts.
TEST_F(MainWindow, OpenProjectAsksForTheFileBeforeMakingAWindow) {
  // The test counts the dialogs shown, so it begins with an empty record.
  TDialogScript::Reset();
  TViviraMainForm& main = Start();
  // Taken before the first choice, since a successful one replaces this setting.
  const QString startFolder = MainProbe(main).Settings.LastOpenFolderPrj;
  // A missing list of files stands for a cancelled dialog, as opposed to a list with a chosen file
  // in it.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  main.ExecuteCommand(TMainCommand::OpenProject, &main);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Kind, dkOpenFile);
  EXPECT_EQ(TDialogScript::Shown()[0].InitialFolder, startFolder);
  EXPECT_TRUE(factory.windows.empty()) << "no window was made for a cancelled choice";

  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{QStringLiteral("/surveys/x/north.mpsgpr")}});
  main.ExecuteCommand(TMainCommand::OpenProject, &main);
  ASSERT_EQ(factory.windows.size(), 1u);
  EXPECT_TRUE(factory.Last().Logged("open /surveys/x/north.mpsgpr"));
  EXPECT_FALSE(factory.Last().Logged("close"));
  EXPECT_EQ(main.ProjectWindows().size(), 1u);
  EXPECT_EQ(MainProbe(main).Settings.LastOpenFolderPrj, QStringLiteral("/surveys/x/"));
  TDialogScript::QueueFiles(TFileAnswer{{}, std::nullopt});
  main.ExecuteCommand(TMainCommand::OpenProject, &main);
  // The record grows with every dialog, so the newest is at the back. Its folder comes from the
  // previous choice, not from the default.
  EXPECT_EQ(TDialogScript::Shown().back().InitialFolder, QStringLiteral("/surveys/x/"));
  // Cancelling with a window open neither makes another one nor closes the one that is there.
  EXPECT_EQ(factory.windows.size(), 1u);
}

TEST_F(MainWindow, CopyDataOpenFileOpensTheProjectAndTitlesTheProgram) {
  TViviraMainForm& main = Start();
  // The message below is addressed to the window by its class name, so the endpoint has to be
  // bound before anything is sent.
  ASSERT_TRUE(main.BindEndpoint());
  const QString file = QStringLiteral("/surveys/field 2/p.mpsgpr");
  // Code 100 hands over a file to open and is answered with 100; a code the window does not take
  // is answered with 0, as seen below. The space in the folder's name shows that the path arrives
  // as one piece.
  EXPECT_EQ(SendCopyData(QStringLiteral("TViviraMainForm"), 100, CopyDataTextBytes(file)), 100);
  ASSERT_EQ(factory.windows.size(), 1u);
  EXPECT_TRUE(factory.Last().Logged("open " + file.toStdString()));
  EXPECT_EQ(Application->Title(), QStringLiteral("Vandrel p.mpsgpr"));
  EXPECT_EQ(SendCopyData(QStringLiteral("TViviraMainForm"), 999, CopyDataTextBytes(file)), 0);
  EXPECT_EQ(factory.windows.size(), 1u) << "other codes are not this window's";
}

TEST_F(MainWindow, TheCommandLinesProjectOpensAtTheFirstResize) {
  TViviraMainForm& main = Start();
  // Put in place before the window is shown, as the resize that follows is what picks it up.
  MainProbe(main).FileNameOpenProject = QStringLiteral("/surveys/p.mpsgpr");
  main.Show();
  main.SetBounds(0, 0, 1000, 700);
  // The opening runs from the message loop and not inside SetBounds, so the test has to wait for
  // it.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !factory.windows.empty(); }));
  EXPECT_TRUE(factory.Last().Logged("open /surveys/p.mpsgpr"));
  // Emptying the name is what keeps later resizes from opening the project again.
  EXPECT_TRUE(MainProbe(main).FileNameOpenProject.isEmpty());
  main.SetBounds(0, 0, 1100, 700);
  EXPECT_EQ(factory.windows.size(), 1u) << "only once";
}

TEST_F(MainWindow, DisplayChoicesReachEveryProjectWindowAndAreKept) {
  TViviraMainForm& main = Start();
  // Both windows are open before the choices are made, so the choices must be passed on to windows
  // that already exist, the inactive one too.
  main.OpenPoject(QStringLiteral("/p/a.mpsgpr"));
  main.OpenPoject(QStringLiteral("/p/b.mpsgpr"));
  ASSERT_EQ(factory.windows.size(), 2u);
  // The items are picked by index, and the index is what gets stored. Profiles 3 reads 2 * 3 + 1 =
  // 7, proportion 4 is the first entry past 1:1, and zoom 9 reads (9 + 1) * 10 = 100%.
  MainProbe(main).ProfileNumberPopup->Items()->Items(3)->Click();
  MainProbe(main).ProportionalPopup->Items()->Items(4)->Click();
  MainProbe(main).ZoomPopup->Items()->Items(9)->Click();
  EXPECT_EQ(MainProbe(main).ProfileNumberSpeedButton->Caption(), QStringLiteral("Display up to\r\n7 profiles"));
  EXPECT_EQ(MainProbe(main).ProportionalSpeedButton->Caption(), QStringLiteral("X:Y\r\nDistance 1:2"));
  EXPECT_EQ(MainProbe(main).ZoomSpeedButton->Caption(), QStringLiteral("Zoom\r\n100%"));
  EXPECT_TRUE(MainProbe(main).ZoomPopup->Items()->Items(9)->Checked());
  // Item 2 is the default, checked at the start; a new choice has to take the mark away from it.
  EXPECT_FALSE(MainProbe(main).ZoomPopup->Items()->Items(2)->Checked());
  // The windows are told the index, not the number in the caption: "zoom 9" stands for 100%.
  for (const auto& window : factory.windows) {
    EXPECT_TRUE(window->Logged("profiles 3"));
    EXPECT_TRUE(window->Logged("proportional 4"));
    EXPECT_TRUE(window->Logged("zoom 9"));
  }
  EXPECT_EQ(main.iniZoom(), 9);
  EXPECT_EQ(context.Shell().iniZoom(), 9) << "the project model reads the main window's choice";
  CloseMainWindow();
  TMemIniFile ini(IniFile());
  EXPECT_EQ(ini.ReadInteger("General", "NumProfilesOnVivira", -1), 3);
  EXPECT_EQ(ini.ReadInteger("General", "Proportional", -1), 4);
  EXPECT_EQ(ini.ReadInteger("General", "Zoom", -1), 9);
}

TEST(DisplayChoiceCaptions, EveryIndexAndTheOnesOutside) {
  EXPECT_EQ(ProfilesOnViviraCaption(0), QStringLiteral("Display up to\r\n1 profiles"));
  EXPECT_EQ(ProfilesOnViviraCaption(3), QStringLiteral("Display up to\r\n7 profiles"));
  // Outside 0 to 3 there is no caption at all, and the caller has to handle the empty result. The
  // proportion differs: an index it does not know, such as 7 below, reads 1:1.
  EXPECT_EQ(ProfilesOnViviraCaption(4), std::nullopt);
  EXPECT_EQ(ProfilesOnViviraCaption(-1), std::nullopt);
  EXPECT_EQ(ProportionalCaption(0), QStringLiteral("X:Y\r\nDistance 4:1"));
  EXPECT_EQ(ProportionalCaption(2), QStringLiteral("X:Y\r\nDistance 2:1"));
  EXPECT_EQ(ProportionalCaption(3), QStringLiteral("X:Y\r\nDistance 1:1"));
  EXPECT_EQ(ProportionalCaption(7), QStringLiteral("X:Y\r\nDistance 1:1"));
  EXPECT_EQ(ZoomCaption(0), QStringLiteral("Zoom\r\n10%"));
  // The largest int gives (2147483647 + 1) * 10 = 21474836480. Both the sum and the product are
  // beyond 32 bits, so the calculation has to be done in a wider type.
  EXPECT_EQ(ZoomCaption(2147483647), QStringLiteral("Zoom\r\n21474836480%"));
}

TEST_F(MainWindow, CommandStatesFollowTheProjectWindows) {
  TViviraMainForm& main = Start();
  // The commands that need a project window. Some of them also need a site in its project, which
  // the steps below tell apart.
  const TMainCommand windowCommands[] = {
      TMainCommand::OpenProfile, TMainCommand::CreateProfile, TMainCommand::CreateCircleProfile,
      TMainCommand::SaveProject, TMainCommand::SaveProjectAs, TMainCommand::CloseProject,
      TMainCommand::CopyProject, TMainCommand::ToDXF,         TMainCommand::ToKMZ,
      TMainCommand::MarkersToCSV, TMainCommand::New3dView};
  for (TMainCommand c : windowCommands) EXPECT_FALSE(main.CommandEnabled(c)) << static_cast<int>(c);
  // The language can be changed only while no project window is open, so this item runs opposite
  // to the commands above.
  EXPECT_TRUE(MainProbe(main).LanguagesItem->Enabled());
  EXPECT_TRUE(main.CommandEnabled(TMainCommand::CreateProject));

  // A window whose project has no site.
  main.OpenPoject(QStringLiteral("/p/a.mpsgpr"));
  TFakeProjectWindowCommands& window = factory.Last();
  // An opened project has one site, so removing index 0 leaves it with none. The change is made
  // behind the main window's back, so Updatemenu has to be called before the states are read.
  window.project->DelSite(0);
  main.Updatemenu();
  EXPECT_FALSE(MainProbe(main).LanguagesItem->Enabled());
  // Saving and exporting to KMZ need just a window; opening or creating a profile needs a site as
  // well.
  EXPECT_TRUE(main.CommandEnabled(TMainCommand::SaveProject));
  EXPECT_TRUE(main.CommandEnabled(TMainCommand::ToKMZ));
  EXPECT_FALSE(main.CommandEnabled(TMainCommand::OpenProfile));
  EXPECT_FALSE(main.CommandEnabled(TMainCommand::CreateProfile));
  EXPECT_FALSE(window.ActionEnabled(TProjectWindowAction::ZoomIn));
  EXPECT_FALSE(window.ActionEnabled(TProjectWindowAction::ChartAxisResize));
  EXPECT_FALSE(window.ActionEnabled(TProjectWindowAction::ZoomAtSelected));
  EXPECT_TRUE(window.Logged("update action"));

  // A site, no profile selected; then a selected profile.
  window.project->AddSite();
  main.Updatemenu();
  EXPECT_TRUE(main.CommandEnabled(TMainCommand::OpenProfile));
  EXPECT_TRUE(main.CommandEnabled(TMainCommand::CreateCircleProfile));
  EXPECT_TRUE(window.ActionEnabled(TProjectWindowAction::ZoomAtScreen));
  // Zooming at the selection and adding an object marker need one thing more, a selected profile.
  // A site alone enables only the zoom at the screen.
  EXPECT_FALSE(window.ActionEnabled(TProjectWindowAction::ZoomAtSelected));
  EXPECT_FALSE(window.ActionEnabled(TProjectWindowAction::AddObjectMarker));
  window.SelectAProfile();
  main.Updatemenu();
  EXPECT_TRUE(window.ActionEnabled(TProjectWindowAction::ZoomAtSelected));
  EXPECT_TRUE(window.ActionEnabled(TProjectWindowAction::AddObjectMarker));
  EXPECT_TRUE(window.ActionEnabled(TProjectWindowAction::DeleteMarker));
  // A selected profile alone is not enough for a surface marker.
  EXPECT_FALSE(window.ActionEnabled(TProjectWindowAction::AddSurfaceMarker));

  // Closing the last window: the program's state again.
  main.ExecuteCommand(TMainCommand::CloseProject, &main);
  // The fake is still there to be asked after its window has closed, because the factory holds on
  // to it. No Updatemenu is called here: closing brings the states up to date by itself.
  EXPECT_TRUE(window.Logged("close"));
  EXPECT_TRUE(MainProbe(main).LanguagesItem->Enabled());
  EXPECT_FALSE(main.CommandEnabled(TMainCommand::SaveProject));
}

TEST_F(MainWindow, ProjectCommandsGoToTheActiveWindow) {
  TViviraMainForm& main = Start();
  main.OpenPoject(QStringLiteral("/p/a.mpsgpr"));
  main.OpenPoject(QStringLiteral("/p/b.mpsgpr"));
  TFakeProjectWindowCommands& first = *factory.windows[0];
  TFakeProjectWindowCommands& second = *factory.windows[1];
  // b was opened last, so a has to be brought to the front. Otherwise the commands below would go
  // to the other window.
  first.form->Show();
  ASSERT_EQ(main.ActiveProjectWindow(), &first);
  // With the mark cleared, Save Project writes without asking, which is the plain "save" in the
  // table; the end of the test sets it again.
  first.newPrj = false;
  struct TCase {
    TMainCommand command;
    std::string logged;
  };
  const TCase cases[] = {
      {TMainCommand::SaveProject, "save"},           {TMainCommand::SaveProjectAs, "save ask"},
      {TMainCommand::CopyProject, "save ask export"}, {TMainCommand::SaveProfile, "save profile"},
      {TMainCommand::SaveProfileAs, "save profile as"}, {TMainCommand::ToDXF, "dxf"},
      {TMainCommand::ToKMZ, "kml"},                  {TMainCommand::MarkersToCSV, "csv"},
      {TMainCommand::New3dView, "3d"},               {TMainCommand::OpenProfile, "add profile"},
      {TMainCommand::AddSite, "focus plan"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.logged);
    // Cleared for each case, so that an entry left by an earlier command cannot satisfy the check
    // for this one.
    first.log.clear();
    main.ExecuteCommand(c.command, &main);
    EXPECT_TRUE(first.Logged(c.logged));
  }
  // The opened project had one site, and the table runs Add Site once: 1 + 1 = 2.
  EXPECT_EQ(first.project->SitesCount(), 2) << "Add Site added one";
  EXPECT_FALSE(second.Logged("dxf"));

  // A new project asks for its name only once it has one: isNewPrj.
  first.log.clear();
  first.newPrj = true;
  main.ExecuteCommand(TMainCommand::SaveProject, &main);
  // The same entry as Save Project As gave in the table: for a project marked as new, Save takes
  // the way that asks for a name.
  EXPECT_TRUE(first.Logged("save ask"));
}

TEST_F(MainWindow, CreateProjectNamesTheWindowAndWritesTheFoldersAtOnce) {
  TFakeNewProjectDialog dialog;
  context.SetNewProjectDialog(&dialog);
  TViviraMainForm& main = Start();
  dialog.confirm = false;
  // The first attempt goes through the menu item, the second through the tool button, so both are
  // shown to reach the same dialog.
  MainProbe(main).CommandItems[static_cast<int>(TMainCommand::CreateProject)]->Click();
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_EQ(dialog.mode, "create");
  EXPECT_TRUE(factory.windows.empty()) << "not confirmed: nothing made";

  dialog.confirm = true;
  dialog.projectFolder = QStringLiteral("/surveys/2024/");
  dialog.projectName = QStringLiteral("bridge");
  dialog.dataFolder = QStringLiteral("/surveys/2024/bridge/");
  MainProbe(main).CommandButtons[static_cast<int>(TMainCommand::CreateProject)]->Click();
  ASSERT_EQ(factory.windows.size(), 1u);
  TFakeProjectWindowCommands& window = factory.Last();
  // The caption is put together from the answers: the folder with its trailing slash, the name,
  // then the extension.
  EXPECT_EQ(window.caption, QStringLiteral("/surveys/2024/bridge.mpsgpr"));
  // The project already has its name from the dialog, so a later Save need not ask for one.
  EXPECT_FALSE(window.newPrj);
  EXPECT_EQ(window.project->SitesCount(), 1);
  EXPECT_TRUE(window.Logged("scroll hook"));
  EXPECT_TRUE(main.CommandEnabled(TMainCommand::SaveProject));

  // Written before the end of the program.
  TMemIniFile ini(IniFile());
  EXPECT_EQ(ini.ReadString("General", "LastFolderPrj", {}), QStringLiteral("/surveys/2024/"));
  EXPECT_EQ(ini.ReadString("General", "LastFolderDEZO", {}), QStringLiteral("/surveys/2024/bridge/"));
  // The four working folders are the data folder with a fixed name added, so /surveys/2024/bridge/
  // gives /surveys/2024/bridge/3DMODELS/. Only the data folder itself comes from the dialog.
  EXPECT_EQ(ini.ReadString("General", "LastFolder3d", {}), QStringLiteral("/surveys/2024/bridge/3DMODELS/"));
  EXPECT_EQ(ini.ReadString("General", "LastFolderScan", {}), QStringLiteral("/surveys/2024/bridge/SLICES/"));
  EXPECT_EQ(ini.ReadString("General", "LastFolderReport", {}), QStringLiteral("/surveys/2024/bridge/REPORTS/"));
  EXPECT_EQ(ini.ReadString("General", "LastFolderDXF", {}), QStringLiteral("/surveys/2024/bridge/DXF/"));
  EXPECT_EQ(ini.ReadInteger("General", "SwitchGPS", -1), 1);
  EXPECT_FALSE(ini.ValueExists("General", "LastOpenFolderPrj")) << "only the new project's folders";
  EXPECT_EQ(main.LastFolderReport(), QStringLiteral("/surveys/2024/bridge/REPORTS/"));
}

TEST_F(MainWindow, TheShellActionsAProjectWindowCarriesRunOnTheActiveWindow) {
  TViviraMainForm& main = Start();
  // The same action object is used again after a window has opened, so a shell action must stay
  // valid while its state changes.
  TAction* addSite = main.ShellAction(TShellAction::AddSite);
  ASSERT_NE(addSite, nullptr);
  EXPECT_EQ(addSite->Caption(), QStringLiteral("Add Site"));
  EXPECT_EQ(main.ShellAction(TShellAction::SaveProfile)->Caption(), QStringLiteral("Save Profile"));
  EXPECT_FALSE(main.ShellAction(TShellAction::OpenProfile)->Enabled()) << "no project window";
  main.OpenPoject(QStringLiteral("/p/a.mpsgpr"));
  EXPECT_TRUE(main.ShellAction(TShellAction::OpenProfile)->Enabled());
  EXPECT_TRUE(main.ShellAction(TShellAction::CreateCircleProfile)->Enabled());
  // The action runs on whichever project window is active when it is executed, not on one fixed
  // when it was fetched. The project goes from one site to two.
  EXPECT_TRUE(addSite->Execute());
  EXPECT_EQ(factory.Last().project->SitesCount(), 2);
  EXPECT_TRUE(main.ShellAction(TShellAction::SaveProfile)->Execute());
  EXPECT_TRUE(factory.Last().Logged("save profile"));
  // The tool buttons show their actions: New 3d View stays hidden.
  EXPECT_FALSE(MainProbe(main).CommandButtons[static_cast<int>(TMainCommand::New3dView)]->Visible());
  EXPECT_TRUE(MainProbe(main).CommandButtons[static_cast<int>(TMainCommand::SaveProject)]->Enabled());
}

TEST_F(MainWindow, WithoutAProjectWindowMakerTheCommandsDoNothing) {
  // Removed before the window is created, so the main window has no factory to turn to at any time
  // in this test.
  context.SetProjectWindowFactory(nullptr);
  TFakeNewProjectDialog dialog;
  context.SetNewProjectDialog(&dialog);
  TViviraMainForm& main = Start();
  main.OpenPoject(QStringLiteral("/p/a.mpsgpr"));
  // Open Project asks for its file first; the file chosen opens nowhere.
  TDialogScript::QueueFiles(TFileAnswer{{}, std::vector<QString>{QStringLiteral("/p/b.mpsgpr")}});
  // Goes through the commands by number, which needs the enumeration to run from 0 without gaps.
  // The single queued file is used up by Open Project on the way.
  for (int c = 0; c < MainCommandCount; ++c)
    if (static_cast<TMainCommand>(c) != TMainCommand::About) main.ExecuteCommand(static_cast<TMainCommand>(c), &main);
  EXPECT_TRUE(main.ProjectWindows().empty());
  EXPECT_EQ(dialog.shown, 1) << "Create Project asked, and made nothing";
  EXPECT_FALSE(main.CommandEnabled(TMainCommand::CloseProject));
}

// A project window whose form goes without saying so is forgotten all the same.
TEST_F(MainWindow, AProjectWindowWhoseFormIsFreedIsForgotten) {
  TViviraMainForm& main = Start();
  main.Show();
  main.OpenPoject(QStringLiteral("/p/a.mpsgpr"));
  main.OpenPoject(QStringLiteral("/p/b.mpsgpr"));
  ASSERT_EQ(main.ProjectWindows().size(), 2u);
  // Frees the form directly, without the close command. The fake around it stays in the factory's
  // list, so only the main window has to forget it, and at once.
  factory.windows[1]->form->Free();
  EXPECT_EQ(main.ProjectWindows().size(), 1u);
  // With the active window gone, the remaining one takes its place, and the command that follows
  // must reach it and not the freed one.
  EXPECT_EQ(main.ActiveProjectWindow(), factory.windows[0].get());
  main.ExecuteCommand(TMainCommand::ToDXF, &main);
  EXPECT_TRUE(factory.windows[0]->Logged("dxf"));
  factory.windows[0]->form->Free();
  // The list of windows is right at once, but the states follow only when messages are processed,
  // so they are waited for.
  EXPECT_TRUE(ProcessMessagesUntil([&] { return MainProbe(main).LanguagesItem->Enabled(); })) << "the states follow";
  EXPECT_FALSE(main.CommandEnabled(TMainCommand::SaveProject));
  EXPECT_EQ(main.ActiveProjectWindow(), nullptr);
}

// What a picture of the list shows over a background: the colours of its 16 x
// 16 pixels, row by row.
std::vector<TColor> PictureOver(const TImageList& images, int index, TColor background) {
  TBitmap shown;
  // 24 bits leave no room for transparency in the result, so wherever the picture is transparent
  // the background painted first can be seen.
  shown.SetPixelFormat(pf24bit);
  shown.SetSize(16, 16);
  shown.Canvas()->Brush()->SetColor(background);
  shown.Canvas()->FillRect(Rect(0, 0, 16, 16));
  images.Draw(*shown.Canvas(), 0, 0, index);
  std::vector<TColor> pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) pixels.push_back(shown.Canvas()->Pixels(x, y));
  return pixels;
}

// Every command shows a picture of its own from the 16-pixel list, drawn over
// part of it and transparent elsewhere: its menu item here, or the item of a
// project window's menu that carries its action. The tool bar shows the
// program's logo.
TEST_F(MainWindow, TheMenusShowAPictureOfEveryCommandAndTheToolBarTheLogo) {
  TViviraMainForm& main = Start();
  TImageList* images = main.MenuImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(MainProbe(main).MainMenu1->Images(), images);
  EXPECT_EQ(images->Width(), 16);
  EXPECT_EQ(images->Height(), 16);
  std::set<std::vector<TColor>> pictures;
  for (int c = 0; c < MainCommandCount; ++c) {
    const int index = MainProbe(main).Actions[c]->ImageIndex();
    // Not every command has an item in this window's menu; a missing one is null and is passed
    // over. The action itself must still have a picture.
    if (const TMenuItem* item = MainProbe(main).CommandItems[c]) {
      EXPECT_EQ(item->ImageIndex(), index) << "command " << c;
    }
    ASSERT_GE(index, 0) << "command " << c << " shows no picture";
    ASSERT_LT(index, images->Count()) << "command " << c;
    // Drawing over two backgrounds tells the pixels apart. One that looks the same over white and
    // over black was drawn, one that follows the background is transparent, and a half-transparent
    // one counts as neither. A white pixel in the picture is white both times and so counts as
    // drawn.
    const std::vector<TColor> overWhite = PictureOver(*images, index, clWhite);
    const std::vector<TColor> overBlack = PictureOver(*images, index, clBlack);
    int drawn = 0, transparent = 0;
    for (size_t i = 0; i < overWhite.size(); ++i) {
      if (overWhite[i] == clWhite && overBlack[i] == clBlack) ++transparent;
      if (overWhite[i] == overBlack[i]) ++drawn;
    }
    EXPECT_GE(drawn, 10) << "command " << c << ": too little is drawn";
    EXPECT_GE(transparent, 10) << "command " << c << ": no transparent background";
    pictures.insert(overWhite);
  }
  // Equal pictures fall together in the set, so two commands sharing one would leave it one short.
  EXPECT_EQ(pictures.size(), static_cast<size_t>(MainCommandCount)) << "each command has a picture of its own";

  ASSERT_NE(MainProbe(main).LogoImage, nullptr);
  EXPECT_EQ(MainProbe(main).LogoImage->Parent(), MainProbe(main).ToolBar1);
  TBitmap* logo = MainProbe(main).LogoImage->Picture();
  ASSERT_GT(logo->Width(), 0);
  ASSERT_GT(logo->Height(), 0);
  std::set<TColor> colours;
  // Every second pixel both ways is sampled, a quarter of the area, which is plenty for counting
  // colours.
  for (int y = 0; y < logo->Height(); y += 2)
    for (int x = 0; x < logo->Width(); x += 2) colours.insert(logo->Canvas()->Pixels(x, y));
  EXPECT_GE(colours.size(), 4u) << "the logo is a picture, not a plain area";
}

TEST_F(MainWindow, MinimizeAllMinimisesEveryProjectWindow) {
  TViviraMainForm& main = Start();
  main.Show();
  main.OpenPoject(QStringLiteral("/p/a.mpsgpr"));
  main.OpenPoject(QStringLiteral("/p/b.mpsgpr"));
  ASSERT_EQ(main.MDIChildCount(), 2);
  main.ExecuteCommand(TMainCommand::MinimizeAll, &main);
  for (const auto& window : factory.windows) EXPECT_EQ(window->form->WindowState(), wsMinimized);
}

// The project windows write the cursor's position into the status corner at
// the tool bar's right end; a repaint of the bar clears it.
TEST_F(MainWindow, TheToolBarsStatusCornerShowsWhatIsDrawnUntilTheBarRepaints) {
  TViviraMainForm& main = Start();
  main.Show();
  // The corner is placed when the bar is laid out, so the messages have to run before its edges
  // are measured.
  Application->ProcessMessages();
  EXPECT_EQ(MainProbe(main).ToolBarCorner->Left() + MainProbe(main).ToolBarCorner->Width(), MainProbe(main).ToolBar1->ClientWidth());
  TCanvas* canvas = main.ToolBarCornerCanvas();
  ASSERT_NE(canvas, nullptr);
  const int barWidth = MainProbe(main).ToolBar1->ClientWidth();
  const int height = main.ToolBarCornerHeight();
  EXPECT_EQ(height, MainProbe(main).ToolBar1->ClientHeight());
  canvas->Brush()->SetColor(clWhite);
  // The corner has a canvas of its own that starts at 0, 0. The fill stops before its right and
  // bottom edges, so its last column is kToolBarCornerWidth - 1 and its last row height - 1.
  canvas->FillRect(Rect(0, 0, kToolBarCornerWidth, height));
  canvas->Pen()->SetColor(clRed);
  canvas->MoveTo(0, 20);
  // A line leaves out its end point, so going to kToolBarCornerWidth colours the columns up to
  // kToolBarCornerWidth - 1. That is the bar's last column, where the red is looked for below.
  canvas->LineTo(kToolBarCornerWidth, 20);
  Application->ProcessMessages();
  // In the bar's own coordinates: the corner's first and last columns, and the
  // column just left of it untouched.
  EXPECT_EQ(ShownColor(*MainProbe(main).ToolBar1, barWidth - kToolBarCornerWidth, 5), clWhite);
  EXPECT_EQ(ShownColor(*MainProbe(main).ToolBar1, barWidth - 1, height - 1), clWhite);
  EXPECT_EQ(ShownColor(*MainProbe(main).ToolBar1, barWidth - 1, 20), clRed);
  // On a bar 1000 wide with a corner of 200, the corner covers columns 800 to 999; column 799 must
  // keep the bar's own colour.
  EXPECT_NE(ShownColor(*MainProbe(main).ToolBar1, barWidth - kToolBarCornerWidth - 1, 5), clWhite);
  main.RepaintToolBar();
  // Row 20 held the red line and row 5 only the white fill. Equal colours show that the line is
  // gone, and the next check, not white, that the fill has gone too.
  EXPECT_EQ(ShownColor(*MainProbe(main).ToolBar1, barWidth - 1, 20), ShownColor(*MainProbe(main).ToolBar1, barWidth - 1, 5));
  EXPECT_NE(ShownColor(*MainProbe(main).ToolBar1, barWidth - 1, 5), clWhite);
}

}  // namespace main_form_test
