// Menus: items and their state, radio groups, shortcuts, pictures, pop-ups and
// the MDI child's menu merged into the frame's bar.

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/forms.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds menus from items and compares them with the Qt actions and widgets that show them. The
// helper gives an item its caption and group before adding it, so the parent receives it complete.
// Tests then change items through their own methods or trigger their actions as a user would, and
// check that both sides agree. The later tests attach main menus to forms, where activating an MDI
// child decides which items the frame's bar holds.
TMenuItem* NewItem(TComponent* owner, TMenuItem* parent, const QString& caption, uint8_t group = 0) {
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  item->SetGroupIndex(group);
  parent->Add(item);
  return item;
}

std::vector<QString> Captions(const std::vector<TMenuItem*>& items) {
  std::vector<QString> captions;
  for (TMenuItem* item : items) captions.push_back(item->Caption());
  return captions;
}

TEST(UiMenus, ItemsCheckAsRadioGroupsAndRunTheirClicks) {
  TComponent owner(nullptr);
  // Declared after its owner and so destroyed before it; in the other order the owner would still
  // hold a component that lives on the stack.
  TPopupMenu popup(&owner);
  TMenuItem* axis = NewItem(&owner, popup.Items(), "Axis");
  std::vector<TMenuItem*> modes;
  std::vector<std::string> clicks;
  // The three items share group 1 and are radio items, so checking one must uncheck the others.
  for (const char* caption : {"Distance", "Traces", "GPS data"}) {
    TMenuItem* item = NewItem(&owner, axis, caption, 1);
    item->SetRadioItem(true);
    // The item pointer is captured by value, because the loop variable is gone when the click
    // comes. The handler does the checking itself, as these items are not AutoCheck.
    item->OnClick = [&clicks, item](TObject* sender) {
      EXPECT_EQ(sender, item);
      clicks.push_back(item->Caption().toStdString());
      item->SetChecked(true);
    };
    modes.push_back(item);
  }
  TMenuItem* line = NewItem(&owner, popup.Items(), "-");
  TMenuItem* apply = NewItem(&owner, popup.Items(), "Apply");
  apply->SetAutoCheck(true);

  ASSERT_NE(axis->SubMenu(), nullptr);
  EXPECT_EQ(axis->SubMenu()->actions().size(), 3);
  EXPECT_TRUE(line->Action()->isSeparator());
  EXPECT_EQ(modes[2]->MenuIndex(), 2);

  // "Traces" starts out checked so that choosing "Distance" has something to uncheck, in the items
  // and in their actions.
  modes[1]->SetChecked(true);
  modes[0]->Action()->trigger();  // as the user chooses it
  EXPECT_EQ(clicks, (std::vector<std::string>{"Distance"}));
  EXPECT_TRUE(modes[0]->Checked());
  EXPECT_FALSE(modes[1]->Checked());
  EXPECT_TRUE(modes[0]->Action()->isChecked());
  EXPECT_FALSE(modes[1]->Action()->isChecked());

  // A plain item does not check itself; an AutoCheck one flips on each click.
  TMenuItem* plain = NewItem(&owner, popup.Items(), "Remove");
  plain->Action()->trigger();
  EXPECT_FALSE(plain->Checked());
  EXPECT_FALSE(plain->Action()->isChecked());
  // Click from the program and a trigger of the action take the same path: the first checks the
  // item, the second unchecks it.
  apply->Click();
  EXPECT_TRUE(apply->Checked());
  apply->Action()->trigger();
  EXPECT_FALSE(apply->Checked());

  modes[2]->SetEnabled(false);
  modes[1]->SetVisible(false);
  EXPECT_FALSE(modes[2]->Action()->isEnabled());
  EXPECT_FALSE(modes[1]->Action()->isVisible());

  // A sub-item freed leaves its menu; Delete only takes it out.
  modes[2]->Free();
  // Three items less the freed one leave two; the hidden one still counts and keeps its action in
  // the sub-menu.
  EXPECT_EQ(axis->Count(), 2);
  EXPECT_EQ(axis->SubMenu()->actions().size(), 2);
  axis->Delete(0);
  EXPECT_EQ(modes[0]->Parent(), nullptr);
  EXPECT_EQ(axis->Count(), 1);
  // Delete left the item alive without a parent, so it can still be freed here.
  modes[0]->Free();
}

TEST(UiMenus, ALineItemIsDrawnAsAPlainSeparator) {
  // What the user sees: a menu with a "-" item looks exactly like the same menu
  // with the toolkit's own separator, with no "-" text beside the line.
  TComponent owner(nullptr);
  TPopupMenu popup(&owner);
  NewItem(&owner, popup.Items(), "Open");
  NewItem(&owner, popup.Items(), "-");
  NewItem(&owner, popup.Items(), "Exit");
  QMenu reference;
  reference.addAction(QStringLiteral("Open"));
  reference.addSeparator();
  reference.addAction(QStringLiteral("Exit"));
  QMenu& ours = *popup.Menu();
  // Both menus are polished and sized in the same way before they are compared, so that a
  // difference can only come from what they contain.
  ours.ensurePolished();
  reference.ensurePolished();
  ours.adjustSize();
  reference.adjustSize();
  // Stops here when the sizes differ, since the images could not be equal then and the size says
  // more about the cause.
  ASSERT_EQ(ours.sizeHint(), reference.sizeHint());
  EXPECT_EQ(ours.grab().toImage(), reference.grab().toImage());
}

// Counts the actions a menu widget is given and loses.
class TActionEvents : public QObject {
public:
  // Qt drops an event filter when the filter object is destroyed, so the counter may go out of
  // scope while the watched menu lives on.
  explicit TActionEvents(QWidget* watched) { watched->installEventFilter(this); }
  // Returning false lets the event go on to the menu; the filter only counts.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ActionAdded) ++added;
    if (event->type() == QEvent::ActionRemoved) ++removed;
    return false;
  }
  int added = 0, removed = 0;
};

// The texts a menu widget shows, in order.
std::vector<QString> Shown(const QWidget& menu) {
  std::vector<QString> texts;
  for (const QAction* action : menu.actions()) texts.push_back(action->text());
  return texts;
}

TEST(UiMenus, EachChangeReachesTheShownMenuAsThatItemAlone) {
  // A sub-menu and a pop-up's own items: whatever their length, adding,
  // inserting or deleting an item gives the shown menu that one action, in
  // its place, and takes no other away.
  TComponent owner(nullptr);
  TPopupMenu popup(&owner);
  TMenuItem* moveTo = NewItem(&owner, popup.Items(), "Move to");
  NewItem(&owner, moveTo, "1 North");
  ASSERT_NE(moveTo->SubMenu(), nullptr);
  struct TTarget {
    const char* name;
    TMenuItem* parent;
    QWidget* shown;
  };
  // The shown widgets are fetched once, before any change, so the checks hold only if a menu keeps
  // its widget while items come and go.
  for (const TTarget& target : {TTarget{"sub-menu", moveTo, moveTo->SubMenu()},
                                TTarget{"pop-up", popup.Items(), popup.Menu()}}) {
    SCOPED_TRACE(target.name);
    TActionEvents events(target.shown);
    // Neither menu starts empty: the sub-menu holds "1 North" and the pop-up holds "Move to". The
    // list expected is therefore built on what is shown now.
    std::vector<QString> expected = Shown(*target.shown);
    for (int i = 0; i < 200; ++i) {
      // arg fills both %1 marks with the same number, so i = 0 gives "2 Site2" and every caption
      // is different.
      const QString caption = QStringLiteral("%1 Site%1").arg(i + 2);
      NewItem(&owner, target.parent, caption);
      expected.push_back(caption);
    }
    EXPECT_EQ(events.added, 200);
    EXPECT_EQ(events.removed, 0);
    ASSERT_EQ(Shown(*target.shown), expected);

    // Runs one step with the counters at zero, then checks the events and the whole list. The step
    // must make the same change to the menu and to the expected list, or the comparison fails.
    const auto change = [&](const char* what, const std::function<void()>& act, int added, int removed) {
      SCOPED_TRACE(what);
      events.added = events.removed = 0;
      act();
      EXPECT_EQ(events.added, added);
      EXPECT_EQ(events.removed, removed);
      EXPECT_EQ(Shown(*target.shown), expected);
    };
    auto* first = new TMenuItem(&owner);
    first->SetCaption(QStringLiteral("first"));
    change("insert first", [&] { target.parent->Insert(0, first); expected.insert(expected.begin(), "first"); }, 1, 0);
    auto* middle = new TMenuItem(&owner);
    middle->SetCaption(QStringLiteral("middle"));
    // The menu holds 202 items at this point: one from the start, 200 from the loop and "first".
    // Index 100 is thus well inside it.
    change("insert in the middle", [&] { target.parent->Insert(100, middle); expected.insert(expected.begin() + 100, "middle"); }, 1, 0);
    change("delete from the middle", [&] { target.parent->Delete(50); expected.erase(expected.begin() + 50); }, 0, 1);
    change("remove the first", [&] { target.parent->Remove(first); expected.erase(expected.begin()); }, 0, 1);
    change("free the last", [&] { target.parent->Items(target.parent->Count() - 1)->Free(); expected.pop_back(); }, 0, 1);
    // Deleted and inserted again, an item stands in its new place.
    change("move", [&] {
      // Taking the item out and putting it back costs one removal and one addition. Its old place
      // has shifted through the steps above, so the expected list looks it up by its text.
      target.parent->Remove(middle);
      target.parent->Insert(3, middle);
      expected.erase(std::find(expected.begin(), expected.end(), QStringLiteral("middle")));
      expected.insert(expected.begin() + 3, "middle");
    }, 1, 1);
    // This item was taken out above and belongs to no menu, so freeing it changes nothing that is
    // shown.
    first->Free();
  }

  // A sub-menu cleared shows nothing; its first new item shows alone.
  moveTo->Clear();
  EXPECT_EQ(moveTo->Count(), 0);
  EXPECT_EQ(moveTo->SubMenu(), nullptr);
  EXPECT_EQ(moveTo->Action()->menu(), nullptr);
  NewItem(&owner, moveTo, "2 South");
  // The sub-menu is asked for again, because the emptied item had none and a pointer from before
  // Clear must not be used.
  ASSERT_NE(moveTo->SubMenu(), nullptr);
  EXPECT_EQ(Shown(*moveTo->SubMenu()), std::vector<QString>{"2 South"});
  EXPECT_EQ(moveTo->Action()->menu(), moveTo->SubMenu());
}

TEST(UiMenus, ShortcutsPicturesAndPopupPoint) {
  TComponent owner(nullptr);
  TPopupMenu popup(&owner);
  auto* images = new TImageList(&owner);
  images->SetSize(4, 4);
  TBitmap strip;
  // The strip is two pictures of 4 by 4 side by side. Only columns 4 to 7 are painted red, which
  // makes the picture at index 1 the red one.
  strip.SetSize(8, 4);
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(4, 0, 8, 4));
  images->Add(strip);
  popup.SetImages(images);

  TMenuItem* remove = NewItem(&owner, popup.Items(), "Remove");
  remove->SetShortCut(ShortCut(VK_DELETE, {}));
  TMenuItem* save = NewItem(&owner, popup.Items(), "Save Set");
  save->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
  save->SetImageIndex(1);
  EXPECT_EQ(ShortCutToText(save->ShortCut()), "Ctrl+S");
  EXPECT_EQ(remove->Action()->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(popup.FindItemByShortCut(ShortCut('S', TShiftState{ssCtrl})), save);
  // The shift state is part of the match: S without Ctrl finds nothing.
  EXPECT_EQ(popup.FindItemByShortCut(ShortCut('S', {})), nullptr);
  save->SetEnabled(false);
  // A disabled item is passed over, although its shortcut is still set.
  EXPECT_EQ(popup.FindItemByShortCut(ShortCut('S', TShiftState{ssCtrl})), nullptr);

  // A red pixel shows that index 1 took the second picture of the strip and not the first.
  EXPECT_EQ(save->Action()->icon().pixmap(4, 4).toImage().pixel(1, 1), QColor(255, 0, 0).rgba());
  EXPECT_TRUE(remove->Action()->icon().isNull());
  // The list is freed while the menu still refers to it; the menu must let go of it and the item
  // lose its icon.
  images->Free();
  EXPECT_TRUE(save->Action()->icon().isNull());

  std::vector<bool> popupSawApplyChecked;
  TMenuItem* apply = NewItem(&owner, popup.Items(), "Apply");
  // The handler changes an item while the menu is being opened, and the change must have reached
  // the action by the time the menu is visible.
  popup.OnPopup = [&](TObject*) {
    apply->SetChecked(true);
    popupSawApplyChecked.push_back(true);
  };
  popup.Popup(120, 80);
  EXPECT_EQ(popupSawApplyChecked.size(), 1u);
  EXPECT_EQ(popup.PopupPoint(), (TPoint{120, 80}));
  // Popup returns with the menu still open, so the test can look at it and has to close it itself.
  EXPECT_TRUE(popup.Menu()->isVisible());
  EXPECT_TRUE(apply->Action()->isChecked());
  popup.Menu()->close();
}

TEST(UiMainMenu, ABarAboveTheAlignedControlsAndTheChildMenuMergedWhileActive) {
  TMdiFrameForm* frame = nullptr;
  Application->CreateForm(frame);
  frame->SetBounds(0, 0, 600, 400);
  frame->Show();
  auto* menu = new TMainMenu(frame);
  NewItem(frame, menu->Items(), "File", 0);
  // Groups 0 and 9 leave room between them: the child's groups 1 and 2 go in there, which gives
  // File, Profile, View, Window.
  NewItem(frame, menu->Items(), "Window", 9);
  frame->SetMenu(menu);
  EXPECT_EQ(frame->Menu(), menu);
  EXPECT_TRUE(frame->Widget()->isAncestorOf(menu->Bar()));
  const int barHeight = menu->Bar()->height();
  EXPECT_GT(barHeight, 0);
  EXPECT_EQ(frame->MdiArea()->geometry().top(), barHeight);

  TMdiChildForm* child = nullptr;
  Application->CreateForm(child);
  auto* childMenu = new TMainMenu(child);
  NewItem(child, childMenu->Items(), "Profile", 1);
  NewItem(child, childMenu->Items(), "View", 2);
  child->SetMenu(childMenu);
  EXPECT_EQ(Captions(menu->BarItems()), (std::vector<QString>{"File", "Profile", "View", "Window"}));
  EXPECT_EQ(menu->Bar()->actions().size(), 4);
  // The bar holds the child item's own action and not a copy of it.
  EXPECT_EQ(menu->Bar()->actions()[1], childMenu->Items()->Items(0)->Action());

  // A second child without menu becomes active: the frame's own bar returns.
  TMdiChildForm* plain = nullptr;
  Application->CreateForm(plain);
  EXPECT_EQ(frame->ActiveMDIChild(), plain);
  EXPECT_EQ(Captions(menu->BarItems()), (std::vector<QString>{"File", "Window"}));
  child->Show();
  EXPECT_EQ(frame->ActiveMDIChild(), child);
  EXPECT_EQ(Captions(menu->BarItems()), (std::vector<QString>{"File", "Profile", "View", "Window"}));
  // An item of the same group replaces the frame's.
  childMenu->Items()->Items(1)->SetGroupIndex(9);
  // View moves from group 2 to 9 and takes the place of Window. The bar follows at once, without
  // SetMenu being called again.
  EXPECT_EQ(Captions(menu->BarItems()), (std::vector<QString>{"File", "Profile", "View"}));

  child->Free();
  // With the active child gone, its items must leave the bar too, and Window, which had been
  // replaced, comes back.
  EXPECT_EQ(Captions(menu->BarItems()), (std::vector<QString>{"File", "Window"}));
  EXPECT_EQ(menu->Bar()->actions().size(), 2);
  frame->Free();
}

TEST(UiMainMenu, AlignedControlsOfANormalFormSitBelowTheBar) {
  auto* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(0, 0, 300, 200);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetAlign(alClient);
  EXPECT_EQ(panel->Top(), 0);
  auto* menu = new TMainMenu(form);
  NewItem(form, menu->Items(), "Profile");
  form->SetMenu(menu);
  form->Show();
  // The panel was aligned before the form had a menu, so it must be moved down once the bar takes
  // its space.
  EXPECT_EQ(panel->Top(), menu->Bar()->height());
  // The client height includes the bar: the panel starts below it and still ends at the client
  // area's bottom edge.
  EXPECT_EQ(panel->Top() + panel->Height(), form->ClientHeight());
  // The menu freed first: the form has none and uses the whole client area.
  menu->Free();
  EXPECT_EQ(form->Menu(), nullptr);
  // A new height, 220 instead of 200, makes the form align its controls again.
  form->SetBounds(0, 0, 300, 220);
  EXPECT_EQ(panel->Top(), 0);
  form->Free();
}

}  // namespace
