// The planning program's key hook: the keys typed into the 3D window drive it
// and never the project window; Space and the arrows typed into the main or
// the project window act on the active project window's profile and
// base-line panels, whether the 3D window shows or not; none of them acts on
// the keys typed into a pop-up menu.

#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "tests/project/main_window_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace main_form_keys_test {

using Strings = std::vector<std::string>;

class MainWindowKeys : public TMainWindowTest {
protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    main = &Start();
    main->OpenPoject(QStringLiteral("/p/a.mpsgpr"));
    ASSERT_EQ(factory.windows.size(), 1u);
    window = &factory.Last();
  }
  TViviraMainForm* main = nullptr;
  TFakeProjectWindowCommands* window = nullptr;
};

TEST_F(MainWindowKeys, WithTheAxisKeyHeldTheArrowsMoveItsPlane) {
  view3d.showing = true;
  struct TCase {
    WORD held;
    WORD key;
    Strings log;
  };
  const TCase cases[] = {
      {'X', VK_UP, {"grid 88", "move 88 up"}},
      {'X', VK_DOWN, {"grid 88", "move 88 down"}},
      {'Z', VK_LEFT, {"grid 90", "switch 90"}},
      {'Y', VK_RIGHT, {"grid 89", "switch 89"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(Key(c.held));
    view3d.log.clear();
    EXPECT_TRUE(Key(c.key)) << "handled";
    EXPECT_EQ(view3d.log, c.log);
    Key(c.held, true);
  }
  // X before Z before Y when several are held.
  Key('Y');
  Key('Z');
  view3d.log.clear();
  Key(VK_UP);
  EXPECT_EQ(view3d.log, (Strings{"grid 90", "move 90 up"}));
  Key('X');
  view3d.log.clear();
  Key(VK_UP);
  EXPECT_EQ(view3d.log, (Strings{"grid 88", "move 88 up"}));
  EXPECT_TRUE(window->keys.log.empty()) << "the project window never hears the keys";
}

TEST_F(MainWindowKeys, ReleasingAnAxisKeyHidesThePlaneGridsUnlessTheyAreShownForGood) {
  view3d.showing = true;
  Key('X');
  view3d.log.clear();
  Key('X', true);
  EXPECT_EQ(view3d.log, (Strings{"hide grids"}));
  view3d.gridsShown = true;
  Key('Z');
  view3d.log.clear();
  Key('Z', true);
  EXPECT_TRUE(view3d.log.empty());
}

TEST_F(MainWindowKeys, CameraCutGridAndAbortKeys) {
  view3d.showing = true;
  struct TCase {
    WORD key;
    TShiftState shift;
    bool handled;
    Strings log;
  };
  const TCase cases[] = {
      {'M', TShiftState{ssCtrl}, true, {"cut grid"}},
      {'V', TShiftState{ssCtrl}, true, {"grid to profiles"}},
      {'A', TShiftState{ssCtrl}, true, {"axis to grid"}},
      {'M', {}, false, {}},
      {VK_ESCAPE, {}, true, {}},
      {VK_UP, {}, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.key);
    view3d.log.clear();
    EXPECT_EQ(Key(c.key, false, c.shift), c.handled);
    EXPECT_EQ(view3d.log, c.log);
  }
  view3d.abortVisible = true;
  view3d.log.clear();
  EXPECT_TRUE(Key(VK_ESCAPE));
  EXPECT_EQ(view3d.log, (Strings{"abort"}));

  // C held: the camera moves with the key; with Shift its mode switches too.
  Key('C');
  view3d.log.clear();
  EXPECT_TRUE(Key(VK_PRIOR));
  EXPECT_EQ(view3d.log, (Strings{"camera 33"}));
  view3d.log.clear();
  Key(VK_LEFT, false, TShiftState{ssShift});
  EXPECT_EQ(view3d.log, (Strings{"camera mode", "camera 37"}));
  EXPECT_TRUE(window->keys.log.empty());
}

// The 3D window shows beside the main window: the keys typed into the main
// window are the project window's, those typed into the 3D window its own.
TEST_F(MainWindowKeys, EachWindowTakesTheKeysTypedIntoIt) {
  auto* view = TComponent::Create<TForm>(nullptr);
  struct TFree {
    TForm* form;
    ~TFree() { form->Free(); }
  } freeView{view};
  view->SetBounds(700, 100, 300, 200);
  view->Show();
  view3d.showing = true;
  view3d.form = view;
  window->keys.kind = TPropertyPanelKind::Profile;
  const auto typeKeys = [&] {
    Key('C');
    Key(VK_LEFT);
    Key('C', true);
    Key('X');
    Key(VK_UP);
    Key('X', true);
    Key(VK_SPACE);
  };

  main->Show();
  ASSERT_TRUE(ActivateWindow(*main));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return KeyboardFocusForm() == main; }));
  view3d.log.clear();
  typeKeys();
  EXPECT_TRUE(view3d.log.empty());
  EXPECT_EQ(window->keys.log, (Strings{"tree up", "visible"}));

  ASSERT_TRUE(ActivateWindow(*view));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return KeyboardFocusForm() == view; }));
  window->keys.log.clear();
  typeKeys();
  // C steps the camera by itself and with Left; X shows its plane's grid, Up
  // moves the plane, and X let go hides the grids again.
  EXPECT_EQ(view3d.log, (Strings{"camera 67", "camera 37", "grid 88", "grid 88", "move 88 up", "hide grids"}));
  EXPECT_TRUE(window->keys.log.empty());
}

// A pop-up menu has the keyboard while it is up: the arrows typed into it
// move through its items, not the tree's selection behind it (whose node its
// command would then act on).
TEST_F(MainWindowKeys, KeysTypedIntoAPopUpMenuAreTheMenus) {
  window->keys.kind = TPropertyPanelKind::Profile;
  main->Show();
  ASSERT_TRUE(ActivateWindow(*main));
  auto* popup = new TPopupMenu(main);
  for (const char* caption : {"Delete", "Reload"}) {
    auto* item = new TMenuItem(main);
    item->SetCaption(QString::fromLatin1(caption));
    popup->Items()->Add(item);
  }
  popup->Popup(100, 100);
  ASSERT_TRUE(ProcessMessagesUntil([] { return PopupMenuUp(); }));
  Key(VK_DOWN);
  Key(VK_UP);
  Key(VK_SPACE);
  EXPECT_TRUE(window->keys.log.empty());

  ASSERT_TRUE(EscapeTopPopupMenu());
  ASSERT_TRUE(ProcessMessagesUntil([] { return !PopupMenuUp(); }));
  Key(VK_DOWN);
  EXPECT_EQ(window->keys.log, (Strings{"tree down"})) << "closed, the menu leaves the keys to the tree";
}

TEST_F(MainWindowKeys, OnAProfilePanelSpaceAndTheArrowsWorkTheTree) {
  window->keys.kind = TPropertyPanelKind::Profile;
  Key(VK_SPACE);
  Key(VK_UP);
  Key(VK_DOWN);
  Key(VK_LEFT);
  Key('Q');
  EXPECT_EQ(window->keys.log, (Strings{"visible", "tree up", "tree down"}));
  window->keys.log.clear();
  window->keys.editFocused = true;
  Key(VK_DOWN);
  Key(VK_SPACE);
  EXPECT_EQ(window->keys.log, (Strings{"visible"})) << "an edit with the focus keeps its arrows";
}

TEST_F(MainWindowKeys, CtrlArrowsNudgeTheBasePointUnlessAnEditHasTheFocus) {
  window->keys.kind = TPropertyPanelKind::BaseLine;
  EXPECT_TRUE(Key(VK_LEFT, false, TShiftState{ssCtrl}));
  EXPECT_EQ(window->keys.baseX, -0.1L);
  EXPECT_EQ(window->keys.log, (Strings{"nudge", "repaint"}));
  Key(VK_UP, false, TShiftState{ssCtrl});
  Key(VK_UP, false, TShiftState{ssCtrl});
  Key(VK_DOWN, false, TShiftState{ssCtrl});
  Key(VK_RIGHT, false, TShiftState{ssCtrl});
  EXPECT_EQ(window->keys.baseX, 0);
  EXPECT_EQ(window->keys.baseY, 0.1L);

  window->keys.log.clear();
  EXPECT_FALSE(Key(VK_LEFT)) << "without Ctrl";
  window->keys.editFocused = true;
  EXPECT_FALSE(Key(VK_LEFT, false, TShiftState{ssCtrl}));
  EXPECT_EQ(window->keys.baseX, 0);
  EXPECT_EQ(window->keys.log, (Strings{"repaint"})) << "the plan is repainted in any case";
}

TEST_F(MainWindowKeys, NoActiveProjectNoPanelWork) {
  window->keys.kind = TPropertyPanelKind::Profile;
  window->Close();
  Key(VK_SPACE);
  EXPECT_TRUE(window->keys.log.empty());
}

}  // namespace main_form_keys_test
