// Actions: linked menu items and buttons follow them and execute them, the
// shortcuts of a form's actions fire once and only while they may, whichever
// control of the window has the keyboard (its menu bar too, as after Alt alone
// or a menu left with Escape), and either side of a link may go first.

#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "tests/platform/ui_input.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace ui_actions_test {

// Brings the form's window to the front, as a user's click on it would.
void Activate(TForm& form) {
  QWidget* window = form.Widget()->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return QApplication::activeWindow() == window; }));
}

// A key as the window system delivers it to the focused window: shortcuts first.
void PressKey(TForm& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(form.Widget()->window(), key, modifiers);
}

// What a menu shows for the item: its text and, after a tab, its key, as the
// toolkit lays a menu's row out.
QString ShownInMenu(const TMenuItem& item) {
  class TMenuRow : public QMenu {
  public:
    QString Text(const QAction* action) const {
      QStyleOptionMenuItem option;
      initStyleOption(&option, action);
      return option.text;
    }
  };
  return TMenuRow().Text(item.Action());
}

// Alt pressed and let go alone in the form's window: its menu bar takes the
// keyboard (as it keeps it after a menu is left with Escape).
void AltAlone(TForm& form) {
  QTest::keyClick(form.Widget()->window(), Qt::Key_Alt, Qt::AltModifier);
}

// A shown form with a main menu holding one item, a tool bar with a check
// button and a push button, and an action list with one action.
class UiActions : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    menu = new TMainMenu(form);
    top = new TMenuItem(form);
    top->SetCaption("File");
    menu->Items()->Add(top);
    item = new TMenuItem(form);
    top->Add(item);
    form->SetMenu(menu);
    bar = new TToolBar(form);
    bar->SetParent(form);
    bar->SetAlign(alTop);
    toolButton = new TToolButton(form);
    toolButton->SetStyle(tbsCheck);
    toolButton->SetParent(bar);
    button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(10, 100, 80, 25);
    list = new TActionList(form);
    action = new TAction(form);
    action->SetName("SaveAction");
    action->SetActionList(list);
    action->SetCaption("Save");
    action->OnExecute = [this](TObject* sender) { senders.push_back(sender); };
    form->Show();
  }
  void TearDown() override { form->Free(); }

  TForm* form = nullptr;
  TMainMenu* menu = nullptr;
  TMenuItem* top = nullptr;
  TMenuItem* item = nullptr;
  TToolBar* bar = nullptr;
  TToolButton* toolButton = nullptr;
  TButton* button = nullptr;
  TActionList* list = nullptr;
  TAction* action = nullptr;
  std::vector<TObject*> senders;
};

TEST_F(UiActions, LinkedItemAndButtonsShowTheActionAtLinkTimeAndAfterEachChange) {
  action->SetHint("Saves the project");
  action->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
  action->SetEnabled(false);
  item->SetAction(action);
  toolButton->SetAction(action);
  button->SetAction(action);
  EXPECT_EQ(item->LinkedAction(), action);
  EXPECT_EQ(toolButton->LinkedAction(), action);
  // What linking shows at once.
  EXPECT_EQ(item->Caption(), "Save");
  EXPECT_EQ(item->Action()->statusTip(), "Saves the project");
  EXPECT_EQ(ShownInMenu(*item), "Save\tCtrl+S");
  EXPECT_FALSE(item->Action()->isEnabled());
  EXPECT_FALSE(toolButton->Widget()->isEnabled());
  EXPECT_EQ(toolButton->Widget()->toolTip(), "Saves the project");
  EXPECT_EQ(static_cast<QPushButton*>(button->Widget())->text(), "Save");
  EXPECT_FALSE(button->Widget()->isEnabled());

  struct TChange {
    const char* what;
    std::function<void()> change;
    std::function<void()> expect;
  };
  const std::vector<TChange> changes = {
      {"enabled", [&] { action->SetEnabled(true); },
       [&] {
         EXPECT_TRUE(item->Action()->isEnabled());
         EXPECT_TRUE(toolButton->Widget()->isEnabled());
         EXPECT_TRUE(button->Widget()->isEnabled());
       }},
      {"caption", [&] { action->SetCaption("Save as"); },
       [&] {
         EXPECT_EQ(ShownInMenu(*item), "Save as\tCtrl+S");
         EXPECT_EQ(item->Caption(), "Save as");
         EXPECT_EQ(static_cast<QPushButton*>(button->Widget())->text(), "Save as");
         // The bar shows pictures, not the caption.
         EXPECT_EQ(static_cast<QPushButton*>(toolButton->Widget())->text(), "");
       }},
      {"checked", [&] { action->SetChecked(true); },
       [&] {
         EXPECT_TRUE(item->Action()->isChecked());
         EXPECT_TRUE(toolButton->Down());
       }},
      {"unchecked", [&] { action->SetChecked(false); },
       [&] {
         EXPECT_FALSE(item->Action()->isChecked());
         EXPECT_FALSE(toolButton->Down());
       }},
      {"hidden", [&] { action->SetVisible(false); },
       [&] {
         EXPECT_FALSE(item->Action()->isVisible());
         EXPECT_FALSE(toolButton->Widget()->isVisible());
         EXPECT_FALSE(button->Widget()->isVisible());
       }},
      {"shown", [&] { action->SetVisible(true); },
       [&] {
         EXPECT_TRUE(item->Action()->isVisible());
         EXPECT_TRUE(toolButton->Widget()->isVisible());
       }},
      {"picture", [&] { action->SetImageIndex(3); },
       [&] {
         EXPECT_EQ(item->ImageIndex(), 3);
         EXPECT_EQ(toolButton->ImageIndex(), 3);
       }},
      {"shortcut", [&] { action->SetShortCut(ShortCut(VK_F1 + 4, {})); },
       [&] { EXPECT_EQ(ShownInMenu(*item), "Save as\tF5"); }},
  };
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.what);
    change.change();
    change.expect();
  }
}

TEST_F(UiActions, ClicksExecuteWithTheClientAsSenderAndCallsNameTheirs) {
  item->OnClick = [&](TObject*) { ADD_FAILURE() << "a linked item runs the action, not its OnClick"; };
  item->SetAction(action);
  toolButton->SetAction(action);
  button->SetAction(action);
  item->Action()->trigger();
  ui_input::Click(toolButton->Widget());
  ui_input::Click(button->Widget());
  EXPECT_TRUE(action->Execute());
  EXPECT_TRUE(action->Execute(nullptr));
  EXPECT_EQ(senders, (std::vector<TObject*>{item, toolButton, button, action, nullptr}));

  // A disabled action runs for nobody; its clients cannot be clicked either.
  senders.clear();
  action->SetEnabled(false);
  EXPECT_FALSE(action->Execute());
  EXPECT_FALSE(action->Execute(nullptr));
  item->Click();
  ui_input::Click(button->Widget());
  EXPECT_TRUE(senders.empty());
}

TEST_F(UiActions, AutoCheckFlipsAndAGroupKeepsOneChecked) {
  toolButton->SetAction(action);
  item->SetAction(action);
  action->SetAutoCheck(true);
  ui_input::Click(toolButton->Widget());
  EXPECT_TRUE(action->Checked());
  EXPECT_TRUE(item->Action()->isChecked());
  item->Action()->trigger();
  EXPECT_FALSE(action->Checked());
  EXPECT_FALSE(toolButton->Down());

  auto* other = new TAction(form);
  other->SetActionList(list);
  other->SetAutoCheck(true);
  action->SetGroupIndex(1);
  other->SetGroupIndex(1);
  action->Execute();
  EXPECT_TRUE(action->Checked());
  other->Execute();
  EXPECT_TRUE(other->Checked());
  EXPECT_FALSE(action->Checked());
  EXPECT_FALSE(toolButton->Down());
  // The checked one of a group stays checked when executed again.
  other->Execute();
  EXPECT_TRUE(other->Checked());
}

TEST_F(UiActions, TheListFindsItsActionsByName) {
  auto* other = new TAction(form);
  other->SetName("ZoomIn");
  other->SetActionList(list);
  EXPECT_EQ(list->FindAction("zoomin"), other);
  EXPECT_EQ(list->FindAction("SaveAction"), action);
  EXPECT_EQ(list->FindAction("Missing"), nullptr);
  EXPECT_EQ(list->ActionCount(), 2);
  EXPECT_EQ(other->Index(), 1);
  other->SetActionList(nullptr);
  EXPECT_EQ(list->FindAction("ZoomIn"), nullptr);
  EXPECT_EQ(other->Index(), -1);
}

TEST_F(UiActions, AShortCutRunsTheActionOnceAndNotWhileDisabled) {
  action->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
  // A linked item shows the same key: it must not take it a second time.
  item->SetAction(action);
  toolButton->SetAction(action);
  Activate(*form);
  PressKey(*form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(senders, (std::vector<TObject*>{action}));

  senders.clear();
  action->SetEnabled(false);
  PressKey(*form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(senders.empty());

  // A key changed later is the one that fires.
  action->SetEnabled(true);
  action->SetShortCut(ShortCut(VK_F1 + 1, {}));
  PressKey(*form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(senders.empty());
  PressKey(*form, Qt::Key_F2);
  EXPECT_EQ(senders.size(), 1u);
}

// The menu bar with the keyboard, after Alt alone: the item shows the key,
// the action takes it, once.
TEST_F(UiActions, TheKeyRunsTheActionOnceWhileTheMenuBarHasTheKeyboard) {
  action->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
  item->SetAction(action);
  Activate(*form);
  AltAlone(*form);
  ASSERT_TRUE(menu->Bar()->hasFocus()) << "Alt alone gave the menu bar no keyboard";
  PressKey(*form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(senders, (std::vector<TObject*>{action}));
  EXPECT_EQ(ShownInMenu(*item), "Save\tCtrl+S");

  // An item of no action takes its own key there too.
  int clicks = 0;
  auto* own = new TMenuItem(form);
  own->SetCaption("Print");
  own->SetShortCut(ShortCut('P', TShiftState{ssCtrl}));
  own->OnClick = [&](TObject*) { ++clicks; };
  top->Add(own);
  if (!menu->Bar()->hasFocus()) AltAlone(*form);
  ASSERT_TRUE(menu->Bar()->hasFocus());
  PressKey(*form, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ShownInMenu(*own), "Print\tCtrl+P");
}

TEST_F(UiActions, AnActionOutsideAFormsListFiresThroughItsLinkedItem) {
  auto* loose = new TAction(form);
  loose->SetShortCut(ShortCut('L', TShiftState{ssCtrl}));
  std::vector<TObject*> looseSenders;
  loose->OnExecute = [&](TObject* sender) { looseSenders.push_back(sender); };
  item->SetAction(loose);
  Activate(*form);
  PressKey(*form, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(looseSenders, (std::vector<TObject*>{item}));
}

TEST_F(UiActions, FreeingTheActionLeavesAWorkingItemAndButton) {
  action->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
  item->SetAction(action);
  toolButton->SetAction(action);
  action->Free();
  EXPECT_EQ(item->LinkedAction(), nullptr);
  EXPECT_EQ(toolButton->LinkedAction(), nullptr);
  EXPECT_EQ(item->Caption(), "Save");
  EXPECT_EQ(ShownInMenu(*item), "Save\tCtrl+S");
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  toolButton->OnClick = [&](TObject*) { ++clicks; };
  item->Action()->trigger();
  ui_input::Click(toolButton->Widget());
  EXPECT_EQ(clicks, 2);
  // The key the item showed is its own now.
  Activate(*form);
  PressKey(*form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(list->ActionCount(), 0);
}

TEST_F(UiActions, FreeingAClientLeavesAWorkingAction) {
  item->SetAction(action);
  toolButton->SetAction(action);
  item->Free();
  toolButton->Free();
  action->SetCaption("Still here");
  action->SetEnabled(false);
  action->SetEnabled(true);
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(senders, (std::vector<TObject*>{action}));
}

TEST_F(UiActions, FreeingTheListLeavesItsActions) {
  action->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
  item->SetAction(action);
  list->Free();
  EXPECT_EQ(action->ActionList(), nullptr);
  // Without the list the item takes the key again.
  Activate(*form);
  PressKey(*form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(senders, (std::vector<TObject*>{item}));
}

// MDI: the active child's actions have the key; the frame's keep theirs while
// a child is active, and give way to a child's action with the same key.
class UiActionsMdi : public ::testing::Test {
protected:
  void SetUp() override {
    Application->CreateForm(frame);
    frame->Show();
  }
  void TearDown() override { frame->Free(); }
  TAction* AddAction(TForm* form, TShortCut shortCut, std::string name) {
    auto* list = new TActionList(form);
    auto* action = new TAction(form);
    action->SetActionList(list);
    action->SetShortCut(shortCut);
    action->OnExecute = [this, name](TObject*) { ran.push_back(name); };
    return action;
  }
  TMdiFrameForm* frame = nullptr;
  std::vector<std::string> ran;
};

TEST_F(UiActionsMdi, TheActiveChildAndTheFrameHaveTheKeys) {
  TMdiChildForm* first = nullptr;
  TMdiChildForm* second = nullptr;
  Application->CreateForm(first);
  Application->CreateForm(second);
  const TShortCut ctrlR = ShortCut('R', TShiftState{ssCtrl});
  AddAction(first, ctrlR, "first");
  AddAction(second, ctrlR, "second");
  AddAction(frame, ShortCut(VK_F1 + 4, {}), "frame F5");
  TAction* frameCtrlR = AddAction(frame, ctrlR, "frame");
  Activate(*frame);

  ASSERT_EQ(frame->ActiveMDIChild(), second);
  PressKey(*frame, Qt::Key_R, Qt::ControlModifier);
  PressKey(*frame, Qt::Key_F5);
  first->Show();
  ASSERT_EQ(frame->ActiveMDIChild(), first);
  PressKey(*frame, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(ran, (std::vector<std::string>{"second", "frame F5", "first"}));

  // A child whose action is disabled leaves the key to the frame.
  ran.clear();
  for (int i = 0; i < first->ComponentCount(); ++i)
    if (auto* action = dynamic_cast<TAction*>(first->Components(i))) action->SetEnabled(false);
  PressKey(*frame, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(ran, (std::vector<std::string>{"frame"}));

  // Without children the frame's action has its key alone.
  ran.clear();
  second->Free();
  first->Free();
  PressKey(*frame, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(ran, (std::vector<std::string>{"frame"}));
  EXPECT_TRUE(frameCtrlR->Enabled());
}

// The active child's key wherever the keyboard is in the frame: in the
// child, in a control of the frame beside the children, or in the frame's
// menu bar, which shows the child's menu with the key.
TEST_F(UiActionsMdi, TheActiveChildsKeyWorksWhereverTheFrameHasTheKeyboard) {
  auto* bar = new TMainMenu(frame);
  auto* windowMenu = new TMenuItem(frame);
  windowMenu->SetCaption("Window");
  windowMenu->SetGroupIndex(200);
  bar->Items()->Add(windowMenu);
  auto* arrange = new TMenuItem(frame);
  arrange->SetCaption("Arrange");
  windowMenu->Add(arrange);
  frame->SetMenu(bar);
  auto* field = new TEdit(frame);
  field->SetParent(frame);
  field->SetAlign(alTop);

  TMdiChildForm* child = nullptr;
  Application->CreateForm(child);
  TAction* zoom = AddAction(child, ShortCut('R', TShiftState{ssCtrl}), "child");
  zoom->SetCaption("Zoom");
  auto* childMenu = new TMainMenu(child);
  auto* viewMenu = new TMenuItem(child);
  viewMenu->SetCaption("View");
  viewMenu->SetGroupIndex(100);
  childMenu->Items()->Add(viewMenu);
  auto* zoomItem = new TMenuItem(child);
  viewMenu->Add(zoomItem);
  zoomItem->SetAction(zoom);
  child->SetMenu(childMenu);
  Activate(*frame);
  ASSERT_EQ(frame->ActiveMDIChild(), child);
  EXPECT_EQ(ShownInMenu(*zoomItem), "Zoom\tCtrl+R");

  struct TPlace {
    const char* name;
    std::function<void()> focus;
    std::function<bool()> focused;
  };
  const std::vector<TPlace> places = {
      {"the child", [&] { child->Widget()->setFocus(); },
       [&] { return child->Widget()->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == child->Widget(); }},
      {"a field of the frame", [&] { field->SetFocus(); }, [&] { return field->Widget()->hasFocus(); }},
      {"the frame's menu bar", [&] { AltAlone(*frame); }, [&] { return bar->Bar()->hasFocus(); }},
  };
  for (const TPlace& place : places) {
    SCOPED_TRACE(place.name);
    ran.clear();
    place.focus();
    ASSERT_TRUE(ProcessMessagesUntil(place.focused));
    PressKey(*frame, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(ran, (std::vector<std::string>{"child"}));
  }
}

}  // namespace ui_actions_test
