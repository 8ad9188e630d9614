// The main window's tool bar (order, sizes, "Many buttons", pictures that follow
// the command states), the presets popup, the window messages it handles
// itself, Save resting the paint thread, and Save and presets with a radar on a
// pseudo-terminal.

#include "acquisition/main_form.h"
#include "acquisition/main_tool_bar.h"

#include "platform/rtl/paths.h"
#include "platform/ui/adv_popup_menu.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/online_paint_thread.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_fixture.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"
#include "tools/common_tool.h"
#include "tools/list_of_tools.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace main_tool_bar_test {

// Gives clNone when the button shows no picture, so a missing picture fails a comparison with a
// real colour and no pixel of an empty bitmap is read.
TColor ShownPixel(const TToolButton& button, int x, int y) {
  TBitmap shown;
  button.GetShownPicture(shown);
  return shown.Empty() ? clNone : shown.Canvas()->Pixels(x, y);
}

TColor ListPixel(const TImageList& list, int index, int x, int y) {
  TBitmap picture;
  return list.GetBitmap(index, picture) ? picture.Canvas()->Pixels(x, y) : clNone;
}

class ToolBar : public TMainWindowTest {
protected:
  // Asks the probe on each call, because a test may free the main window and build another. A
  // reference kept from before then refers to a tool bar that is gone.
  TMainToolBar& Bar() { return *TMainWindowProbe::ToolBar(); }
};

TEST_F(ToolBar, ButtonsStandInTheirOrderAndManyButtonsShowsOpenAndSave) {
  TMainToolBar& bar = Bar();
  // Buttons 71 x 70 from the left, separators 8 wide; the last button hidden.
  struct TPlace {
    TToolButton* button;
    int left;
    int picture;
  };
  const int sep = TToolBar::SeparatorWidth;
  // Each left edge is 71 times the number of buttons before it plus the separators before it. Run
  // has six buttons and two separators ahead of it: 426 + 16 = 442.
  const TPlace places[] = {{bar.CreateButton, 0, ToolPictureCreate},
                           {bar.OpenButton, 71, ToolPictureOpen},
                           {bar.SaveButton, 142, ToolPictureSave},
                           {bar.DirectionButton, 213 + sep, DirectionPictureForward},
                           {bar.GprSettingsButton, 284 + sep, ToolPictureGprSettings},
                           {bar.PresetsButton, 355 + sep, ToolPicturePresets},
                           {bar.RunButton, 426 + 2 * sep, RunPictureStart},
                           {bar.BindingButton, 497 + 3 * sep, ToolPictureBinding}};
  for (const TPlace& p : places) {
    SCOPED_TRACE(p.left);
    EXPECT_TRUE(p.button->Visible());
    EXPECT_EQ(p.button->Left(), p.left);
    EXPECT_EQ(p.button->Width(), 71);
    EXPECT_EQ(p.button->Height(), 70);
    EXPECT_EQ(p.button->ImageIndex(), p.picture);
  }
  EXPECT_EQ(bar.RunButton->Style(), tbsCheck);
  EXPECT_FALSE(bar.SaveToVandrelButton->Visible());
  EXPECT_EQ(bar.SaveToVandrelButton->Hint(), QStringLiteral("Save To Vandrel"));
  EXPECT_EQ(bar.Images->Width(), 64);
  // One index picks the same command's picture from either list, so the lists must stay equally
  // long.
  EXPECT_EQ(bar.GreyImages->Count(), bar.Images->Count());

  // The toggle sits after General Preferences and is checked by default.
  TMenuItem* toggle = TMainWindowProbe::ToolBarSizeMenuItem();
  // MenuIndex counts within one parent, so the comparison of positions that follows means
  // something only if both items are in the same menu.
  ASSERT_EQ(toggle->Parent(), TMainWindowProbe::PreferencesMenu());
  EXPECT_EQ(toggle->MenuIndex(), TMainWindowProbe::GeneralPreferencesMenuItem()->MenuIndex() + 1);
  EXPECT_TRUE(toggle->Checked());
  EXPECT_EQ(toggle->Caption(), QStringLiteral("Standard button panel"));
  // A single click has to move four things together: the stored setting, the caption, the two
  // buttons' visibility and the positions of the buttons after them.
  toggle->Click();
  EXPECT_FALSE(MainWindow->Settings.BitToolbar);
  EXPECT_EQ(toggle->Caption(), QStringLiteral("Enlarged button panel"));
  EXPECT_FALSE(bar.OpenButton->Visible());
  EXPECT_FALSE(bar.SaveButton->Visible());
  // Two hidden buttons take away 2 x 71 = 142, so 213 becomes 71. The separator stays.
  EXPECT_EQ(bar.DirectionButton->Left(), 71 + sep) << "the buttons after them move up";
  EXPECT_EQ(bar.DirectionButton->Width(), 71);

  // Kept in the settings file and read at the next start.
  MainWindow->Free();
  // From here on bar and toggle refer to the freed window, so the checks below fetch the tool bar
  // and the menu item anew.
  CreateMainWindow();
  ASSERT_NE(MainWindow, nullptr);
  EXPECT_FALSE(TMainWindowProbe::ToolBarSizeMenuItem()->Checked());
  EXPECT_FALSE(Bar().OpenButton->Visible());
  // The click on the new window's item brings both buttons back, and Direction returns to 213 + 8
  // = 221.
  TMainWindowProbe::ToolBarSizeMenuItem()->Click();
  EXPECT_TRUE(Bar().OpenButton->Visible());
  EXPECT_EQ(Bar().DirectionButton->Left(), 213 + sep);
}

TEST_F(ToolBar, ButtonsShowTheCommandStatesWithTheGreyPicturesWhileDisabled) {
  TMainToolBar& bar = Bar();
  // A pixel of the floppy's body, and one of the arrow heads.
  const int bx = 12, by = 40;
  const TColor normalSave = ListPixel(*bar.Images, ToolPictureSave, bx, by);
  const TColor greySave = ListPixel(*bar.GreyImages, ToolPictureSave, bx, by);
  // If the two colours were equal, the checks below could not tell an enabled button from a
  // disabled one. This also stops the test when both pictures are missing, as both would then be
  // clNone.
  ASSERT_NE(normalSave, greySave);

  // No window: nothing to save.
  MainWindow->Updatemenu();
  EXPECT_FALSE(bar.SaveButton->Enabled());
  EXPECT_EQ(ShownPixel(*bar.SaveButton, bx, by), greySave);
  EXPECT_FALSE(bar.DirectionButton->Enabled());
  EXPECT_FALSE(bar.RunButton->Enabled()) << "no radar";

  // A recording window: Save and Direction may run.
  TView2DForm* window = Recording(0);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(bar.SaveButton->Enabled());
  EXPECT_EQ(ShownPixel(*bar.SaveButton, bx, by), normalSave);
  ASSERT_TRUE(bar.DirectionButton->Enabled());
  EXPECT_EQ(bar.DirectionButton->ImageIndex(), DirectionPictureForward);
  // (44, 20) lies in the forward arrow's head, (20, 20) in the backward one's.
  const TColor head = ListPixel(*bar.Images, DirectionPictureForward, 44, 20);
  EXPECT_EQ(ShownPixel(*bar.DirectionButton, 44, 20), head);
  // The click must reach the first view's settings as well as the button, whose picture and hint
  // then follow the new direction.
  bar.DirectionButton->Click();
  EXPECT_EQ(window->GetView2DByIndx(0)->Settings()->GetDirection(), back);
  EXPECT_EQ(bar.DirectionButton->ImageIndex(), DirectionPictureBackward);
  EXPECT_EQ(bar.DirectionButton->Hint(), QStringLiteral("Backward"));
  EXPECT_NE(ShownPixel(*bar.DirectionButton, 44, 20), head) << "the head points the other way";
  EXPECT_EQ(ShownPixel(*bar.DirectionButton, 20, 20), ListPixel(*bar.Images, DirectionPictureBackward, 20, 20));

  // A tool dialog holds back the radar's commands.
  MainWindow->SetToolDialogActionsEnabled(false);
  EXPECT_FALSE(bar.GprSettingsButton->Enabled());
  EXPECT_FALSE(bar.PresetsButton->Enabled());
  EXPECT_FALSE(bar.BindingButton->Enabled());
  // Undone before the next step, so that simple mode is judged with the commands available again.
  MainWindow->SetToolDialogActionsEnabled(true);

  // Simple mode hides Direction, GPR settings and Binding; the rest move up.
  MainWindow->Settings.SimpleMode = true;
  // The setting is only a flag until Updatemenu carries it to the buttons, so the call follows
  // both the change and its reversal.
  MainWindow->Updatemenu();
  EXPECT_FALSE(bar.DirectionButton->Visible());
  EXPECT_FALSE(bar.GprSettingsButton->Visible());
  EXPECT_FALSE(bar.BindingButton->Visible());
  EXPECT_TRUE(bar.PresetsButton->Visible());
  // Create, Open and Save still stand before it with one separator, so Presets takes the place
  // Direction had: 213 + 8 = 221.
  EXPECT_EQ(bar.PresetsButton->Left(), 213 + TToolBar::SeparatorWidth);
  MainWindow->Settings.SimpleMode = false;
  MainWindow->Updatemenu();
  EXPECT_TRUE(bar.DirectionButton->Visible());

  // A profile with traces keeps its direction.
  window->Free();
  // Two traces are enough to lock the direction, while Save stays enabled. The old window was
  // freed first, so the pointer is simply reused.
  window = Recording(2);
  MainWindow->Updatemenu();
  EXPECT_TRUE(bar.SaveButton->Enabled());
  EXPECT_FALSE(bar.DirectionButton->Enabled());
}

// Each resource is loaded separately and compared pixel by pixel with what the lists hold at its
// index, the normal picture in one list and the _GRAY one in the other.
TEST_F(ToolBar, TheRadarAndPresetPicturesReplaceTheirPlacesInBothLists) {
  TMainToolBar& bar = Bar();
  struct TCase {
    int index;
    const char* name;
  };
  for (const TCase& c : {TCase{ToolPictureGprSettings, "RADAR_QEL"}, TCase{ToolPicturePresets, "PRESET_QEL"}}) {
    SCOPED_TRACE(c.name);
    TBitmap normal, grey;
    ASSERT_TRUE(LoadToolBitmapResource(QString::fromLatin1(c.name), normal));
    ASSERT_TRUE(LoadToolBitmapResource(QString::fromLatin1(c.name) + QStringLiteral("_GRAY"), grey));
    TBitmap shown, shownGrey, plain;
    ASSERT_TRUE(bar.Images->GetBitmap(c.index, shown));
    ASSERT_TRUE(bar.GreyImages->GetBitmap(c.index, shownGrey));
    // The picture the form draws for itself serves as a contrast. Without it the test would also
    // pass if the resource merely repeated that drawing.
    DrawToolPicture(c.index, plain);
    int differing = 0;
    for (int y = 0; y < ToolPictureSize; ++y)
      for (int x = 0; x < ToolPictureSize; ++x) {
        const TColor n = normal.Canvas()->Pixels(x, y);
        // Silver is the face of the button: transparent (black in the list's bitmap).
        const TColor expected = n == ToolPictureMask ? clBlack : n;
        // Fatal on purpose: the first wrong pixel ends the test, where a wrong picture would
        // otherwise report nearly every pixel.
        ASSERT_EQ(shown.Canvas()->Pixels(x, y), expected) << x << "," << y;
        const TColor g = grey.Canvas()->Pixels(x, y);
        ASSERT_EQ(shownGrey.Canvas()->Pixels(x, y), g == ToolPictureMask ? clBlack : g) << x << "," << y;
        if (plain.Canvas()->Pixels(x, y) != n) ++differing;
      }
    EXPECT_GT(differing, 100) << "the resource is not the form's own picture";
  }
  TBitmap unknown;
  EXPECT_FALSE(LoadToolBitmapResource(QStringLiteral("NOTHING"), unknown));
}

TEST_F(ToolBar, ThePresetsMenuOpensAtItsButton) {
  TMainToolBar& bar = Bar();
  MainWindow->ActionPresetsExecute();
  TAdvPopupMenu* menu = TMainWindowProbe::PresetsPopupMenu();
  ASSERT_NE(menu, nullptr);
  // The menu opens 20 pixels right of and below the button's top left corner. PopupPoint is in
  // screen coordinates, so the offset has to be converted before comparing.
  const TPoint expected = bar.PresetsButton->ClientToScreen({20, 20});
  EXPECT_EQ(menu->PopupPoint().X, expected.X);
  EXPECT_EQ(menu->PopupPoint().Y, expected.Y);
  EXPECT_EQ(menu->PopupComponent(), bar.PresetsButton);
  // The menu still opens without a radar, only with nothing in it.
  EXPECT_EQ(menu->Items()->Count(), 0) << "no radar, no presets";
}

TEST_F(ToolBar, TheStatusBarsItemIsDrawnEvenWhenTakenForAMenusItem) {
  std::vector<int> drawn;
  // The original handler is kept and called from the wrapper, so the panel is still drawn while
  // the index is recorded.
  auto own = TMainWindowProbe::StatusBar()->OnDrawPanel;
  TMainWindowProbe::StatusBar()->OnDrawPanel = [&](TStatusBar& bar, int index, const TRect& rect) {
    drawn.push_back(index);
    own(bar, index, rect);
  };
  TDrawItemStruct item;
  // The type says menu but the handle is the status bar's. The window has to go by the handle,
  // correct the type and pass panel 2 on to be drawn.
  item.CtlType = ODT_MENU;
  item.hwndItem = TMainWindowProbe::StatusBar()->Handle();
  item.itemID = 2;
  item.rcItem = TMainWindowProbe::StatusBar()->PanelRect(2);
  MainWindow->Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(drawn, (std::vector<int>{2}));
  // The message carries the structure's address, so the correction made by the window is visible
  // in the test's own item.
  EXPECT_EQ(item.CtlType, ODT_STATIC);
  // Another control's menu item stays one.
  TDrawItemStruct other = item;
  // The copy was taken after the correction and holds ODT_STATIC, so the menu type has to be set
  // again.
  other.CtlType = ODT_MENU;
  other.hwndItem = Bar().Bar->Handle();
  MainWindow->Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(other.CtlType, ODT_MENU);
  EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(ToolBar, AWindowIsDestroyedOnlyWhileNoLayoutChangeHoldsIt) {
  TView2DForm* window = Recording(0);
  ASSERT_NE(window, nullptr);
  const auto handle = reinterpret_cast<WPARAM>(window->Handle());
  MainWindow->SetStartResize(true);
  MainWindow->Perform(WM_MDIDESTROY, handle, 0);
  // Gives a destruction that was merely postponed the chance to run. Only then does the surviving
  // window show that the message was refused.
  Application->ProcessMessages();
  ASSERT_EQ(MainWindow->RadargramWindows().size(), 1u);
  MainWindow->SetStartResize(false);
  // Sent a second time, so the test does not depend on the refused message being remembered.
  MainWindow->Perform(WM_MDIDESTROY, handle, 0);
  // The window may go only once messages are served, so the test waits for the empty list instead
  // of checking at once.
  EXPECT_TRUE(ServeUntil([] { return MainWindow->RadargramWindows().empty(); }));
}

// isClosedMain has to be true before the save question appears and false again once the close is
// refused. A flag left set would make a running program look as if it were closing.
TEST_F(ToolBar, ARefusedCloseAsksKnowingTheProgramClosesAndLeavesItWorking) {
  TView2DForm* window = Recording(3);
  ASSERT_NE(window, nullptr);
  // The save question finds no answer: it is read while the close runs and
  // answered as cancelled.
  std::vector<bool> closingWhenAsked;
  TDialogScript::SetUnexpectedHandler([&](const QString&) { closingWhenAsked.push_back(MainWindow->isClosedMain()); });
  MainWindow->Perform(WM_CLOSE, 0, 0);
  // Puts back the handler that fails on unexpected dialogs, and drops the lambda that refers to
  // this test's local vector.
  InstallFailingDialogHandler();
  // Comparing the whole vector also proves that the question came exactly once.
  EXPECT_EQ(closingWhenAsked, (std::vector<bool>{true}));
  EXPECT_FALSE(MainWindow->isClosedMain());
  EXPECT_EQ(MainWindow->RadargramWindows().size(), 1u);
}

TEST_F(ToolBar, SaveRestsThePaintThreadWhileItWritesAndAfterwards) {
  TView2DForm* window = Recording(3);
  ASSERT_NE(window, nullptr);
  TOnlinePaintThread* painter = TView2DFormProbe::OnlinePaintThread(*window).get();
  ASSERT_NE(painter, nullptr);
  painter->SleepTm = 20;
  // The thread has to be running first, otherwise finding it suspended in the dialog would prove
  // nothing.
  painter->Resume();
  // A new file makes Save ask for a name, and that dialog is the moment at which the handler can
  // look at the thread.
  ASSERT_TRUE(window->GetView2DByIndx(0)->Settings()->NewFile);
  // Cancelled: the Save As dialog ran with the thread resting; it runs on after.
  std::vector<bool> restingInDialog;
  TDialogScript::SetUnexpectedHandler([&](const QString&) { restingInDialog.push_back(painter->Suspended()); });
  EXPECT_FALSE(MainWindow->SaveActionExecute(MainWindow));
  InstallFailingDialogHandler();
  EXPECT_EQ(restingInDialog, (std::vector<bool>{true}));
  EXPECT_FALSE(painter->Suspended());
  // Saved: it rests from then on.
  TDialogScript::QueueFiles({{}, std::vector<QString>{data + QStringLiteral("rest.dezo")}});
  // The queued file name answers the dialog this time, so the save completes and, unlike after the
  // cancelled one, the thread is not resumed.
  EXPECT_TRUE(MainWindow->SaveActionExecute(MainWindow));
  EXPECT_TRUE(painter->Suspended());
}

// ---- With a radar on a pseudo-terminal --------------------------------------------------

class RadarOnPty : public TMainWindowTest {
protected:
  // The order matters. The simulator must exist before the USB tree can name its terminal, and the
  // tree must list the device before the base SetUp brings up the main window that looks for it. A
  // derived fixture changes config before calling this, because the simulator is built from it.
  void SetUp() override {
    sim = std::make_unique<radarsim::TPtyRadarSim>(config);
    ASSERT_TRUE(sim->Ok());
    tree.AddUsbSerial(1, QStringLiteral("ttyACM0"), 0xc251, 0x9705, QStringLiteral("Radar"),
                      QString::fromStdString(sim->SlavePath()));
    TMainWindowTest::SetUp();
    // The radar connects while messages are served. The tests use CurrentRadar() without a null
    // check, so a radar that never gets ready must fail here, which keeps the test body from
    // running.
    ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() && MainWindow->CurrentRadar()->ready; }));
  }
  // The reverse of SetUp: the window goes first, while the simulator still holds the other end of
  // the line.
  void TearDown() override {
    TMainWindowTest::TearDown();
    sim.reset();
  }
  // Saves a recording window with traces in place and waits until the radar has
  // heard a ping sent after it: what it got from the save is in by then.
  size_t WheelStopsOnSave() {
    TView2DForm* window = Recording(3);
    if (!window) return 0;
    // With a file that is no longer new, Save writes without asking for a name, so no dialog has
    // to be answered.
    window->GetView2DByIndx(0)->Settings()->NewFile = false;
    const size_t before = sim->Engine().CountReceived(bcpWheelRotate_Stop);
    const size_t pings = sim->Engine().CountReceived(bcpPing2);
    EXPECT_TRUE(MainWindow->SaveActionExecute(MainWindow));
    MainWindow->CurrentRadar()->SendCommand(bcpPing2, 0, nullptr);
    EXPECT_TRUE(ServeUntil([&] { return sim->Engine().CountReceived(bcpPing2) > pings; }));
    // The simulator's counters run on for its whole life, so only the difference belongs to this
    // save. If the count stands at 1 after a first save, a second one without a stop gives 1 - 1 =
    // 0.
    return sim->Engine().CountReceived(bcpWheelRotate_Stop) - before;
  }

  radarsim::TSimConfig config;
  std::unique_ptr<radarsim::TPtyRadarSim> sim;
};

TEST_F(RadarOnPty, SaveStopsTheWheelOfARadarInCursorMode) {
  TRadar* radar = MainWindow->CurrentRadar();
  // The stop is expected from firmware 5 on; the fixture with firmware 4 below covers the other
  // side of the limit.
  ASSERT_GE(radar->FirmwareVer(), 5);
  radar->SetCurMode(cmCursor);
  EXPECT_EQ(WheelStopsOnSave(), 1u);
  radar->SetCurMode(cmStop);
  EXPECT_EQ(WheelStopsOnSave(), 0u) << "not in cursor mode";
}

class OldFirmwareRadar : public RadarOnPty {
protected:
  void SetUp() override {
    // Has to come before the base SetUp, which builds the simulator from config and connects to
    // it.
    config.Firmware = 4;
    RadarOnPty::SetUp();
  }
};

TEST_F(OldFirmwareRadar, SaveLeavesTheWheelOfAnOlderRadarAlone) {
  TRadar* radar = MainWindow->CurrentRadar();
  // Makes sure that version 4 really arrived over the connection; otherwise a count of 0 could not
  // be put down to the old firmware.
  ASSERT_EQ(radar->FirmwareVer(), 4);
  radar->SetCurMode(cmCursor);
  EXPECT_EQ(WheelStopsOnSave(), 0u);
}

// The preset's files as written on this disk, or in upper case as a FAT stick
// lists them: listed and loaded alike.
class PresetFiles : public RadarOnPty, public testing::WithParamInterface<std::pair<const char*, const char*>> {};

// Each pair holds the settings file's extension and the tool chain's, so the whole test runs once
// per spelling.
INSTANTIATE_TEST_SUITE_P(Spellings, PresetFiles,
                         testing::Values(std::make_pair(".bstt", ".bstcl"), std::make_pair(".BSTT", ".BSTCL")));

TEST_P(PresetFiles, APresetOfTheRadarsTypeIsListedDrawnAndLoaded) {
  const QString settingsExtension = QString::fromLatin1(GetParam().first);
  const QString chainExtension = QString::fromLatin1(GetParam().second);
  const QString folder = program.path() + QStringLiteral("/setofpresets/");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString type = MainWindow->GetRadarTypeStrForPresets();
  // The type fills exactly the first 16 characters of the file name and the preset's own name
  // follows. That is how "Sand" alone becomes the caption.
  ASSERT_EQ(type.size(), 16);
  const QString base = folder + type + QStringLiteral("Sand");

  // The preset: a settings container with its own stacking and a tool set of one tool.
  TView2DForm* source = Recording(0);
  ASSERT_NE(source, nullptr);
  // Stacking is 7 in the preset and 2 in the window that loads it, so reading 7 after the click
  // can only come from the file.
  source->GetView2DByIndx(0)->Settings()->SetStacking(7);
  std::array<T2Dview*, 5> views{};
  for (int c = 0; c < 5; ++c) views[static_cast<size_t>(c)] = source->GetView2DByIndx(c);
  source->AppendToolNode(TMainWindowProbe::ListOfTools()->GetTool(QStringLiteral("Abs"), views));
  ASSERT_TRUE(source->SaveBSTT(base + settingsExtension));
  ASSERT_TRUE(source->SaveToolsFRN(base + chainExtension));
  // The next window takes this one's place without a question.
  source->ClearSetOfTools();
  source->GetView2DByIndx(0)->Settings()->SetNeedForSave(false);
  source->GetView2DByIndx(0)->SetNeedForSave(false);
  // Another radar type's preset is not offered.
  QFile other(folder + QStringLiteral("Other 9999").leftJustified(16, u' ') + QStringLiteral("Clay.bstt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();

  TView2DForm* window = Recording(0);
  ASSERT_NE(window, nullptr);
  T2Dview* first = window->GetView2DByIndx(0);
  first->Settings()->SetStacking(2);
  // Cleared so that the true found after the click must have been set by loading the preset.
  first->Settings()->NewFile = false;
  const QString fileName = first->Settings()->GetFileName();
  // With an empty tool set beforehand, the single top node counted after the click must come from
  // the preset's chain file.
  window->ClearSetOfTools();

  MainWindow->ActionPresetsExecute();
  TAdvPopupMenu* menu = TMainWindowProbe::PresetsPopupMenu();
  // Fatal, because Items(0) on the next line needs an entry. The count of 1 also shows that the
  // other type's file was left out.
  ASSERT_EQ(menu->Items()->Count(), 1);
  TMenuItem* item = menu->Items()->Items(0);
  EXPECT_EQ(item->Caption(), QStringLiteral("Sand"));
  // Drawn by the menu itself: the caption after three blanks, in its large font.
  EXPECT_EQ(TAdvPopupMenu::DrawnText(item), QStringLiteral("   Sand"));
  TBitmap row;
  row.SetSize(200, 30);
  row.Canvas()->Brush()->SetColor(clWhite);
  // The row is painted white first, so every pixel of another colour counted below was put there
  // by the menu's drawing.
  row.Canvas()->FillRect(Rect(0, 0, 200, 30));
  menu->AdvancedDrawItem(item, *row.Canvas(), Rect(0, 0, 200, 30), {});
  int inked = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x) inked += row.Canvas()->Pixels(x, y) != clWhite;
  EXPECT_GT(inked, 20);

  // One click loads both files of the preset, the settings and the tool chain. The window keeps
  // its own file name and counts as new, so a preset is never taken for an opened recording.
  item->Click();
  EXPECT_EQ(first->Settings()->GetStacking(), 7);
  EXPECT_EQ(TView2DFormProbe::ToolsTreeView(*window)->Items()->TopCount(), 1);
  EXPECT_TRUE(first->Settings()->NewFile) << "the next save names the file";
  EXPECT_FALSE(first->Settings()->GetWasOpen());
  EXPECT_EQ(first->Settings()->GetFileName(), fileName);
}

}  // namespace main_tool_bar_test
