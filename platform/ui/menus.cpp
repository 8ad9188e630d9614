/*
 * Keeps a tree of menu items in step with the Qt actions, menus and bars that show it. Each item
 * owns one QAction; setters store the value and push it to that action. Changes to the tree go
 * through Insert and Delete, which update items_ and parent_ first and then the display: a
 * sub-menu of the item's own, or, for the hidden root item, the TMenu that holds it. Choosing an
 * action comes back as Click. Main menus rebuild their bar from BarItems, which mixes in a merged
 * menu, while pop-ups change by single items.
 */
#include "platform/ui/menus.h"

#include "platform/ui/actions.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

// Rebuilds the container from nothing. actions() returns a copy of the list, so removing inside
// the loop does not disturb it. The container is null once a bar has gone with its window.
void FillActions(QWidget* container, const std::vector<TMenuItem*>& items) {
  if (!container) return;
  for (QAction* action : container->actions()) container->removeAction(action);
  for (TMenuItem* item : items) container->addAction(item->Action());
}

// Item `index` of items shows in container before the item that follows it:
// one change of the container, whatever the number of items.
void InsertAction(QWidget* container, const std::vector<TMenuItem*>& items, int index) {
  if (!container) return;
  const auto at = static_cast<size_t>(index);
  // A null before appends, which is right for the last item. The item must already stand in items
  // at index.
  QAction* before = at + 1 < items.size() ? items[at + 1]->Action() : nullptr;
  container->insertAction(before, items[at]->Action());
}

QKeySequence ToKeySequence(TShortCut shortCut) {
  // Modifiers without a key, or a key Qt has no match for, give an empty sequence, which the
  // callers treat as no shortcut.
  if ((shortCut & 0xFF) == 0) return {};
  const int key = QtKeyFromVirtualKey(static_cast<WORD>(shortCut & 0xFF));
  if (key == Qt::Key_unknown) return {};
  int modifiers = 0;
  if (shortCut & scShift) modifiers |= Qt::SHIFT;
  if (shortCut & scCtrl) modifiers |= Qt::CTRL;
  if (shortCut & scAlt) modifiers |= Qt::ALT;
  return QKeySequence(key | modifiers);
}

}  // namespace

TShortCut ShortCut(WORD key, TShiftState shift) {
  // The low byte holds the key and the high bits the modifiers: S (0x53) with Ctrl gives 0x4053.
  TShortCut result = key & 0xFF;
  if (shift.Contains(ssShift)) result |= scShift;
  if (shift.Contains(ssCtrl)) result |= scCtrl;
  if (shift.Contains(ssAlt)) result |= scAlt;
  return result;
}

QString ShortCutToText(TShortCut shortCut) { return ToKeySequence(shortCut).toString(QKeySequence::PortableText); }

// ---- TMenuItem ----------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(std::make_unique<QAction>()) {
  QObject::connect(action_.get(), &QAction::triggered, action_.get(), [this] {
    // Qt flips a checkable action by itself; Checked follows only AutoCheck.
    action_->setChecked(checked_);
    Click();
  });
}

TMenuItem::~TMenuItem() {
  Destroying();
  actionLink_.reset();
  QObject::disconnect(action_.get(), nullptr, nullptr, nullptr);
  while (!items_.empty()) items_.back()->Free();
  // Comes last because the parent takes this item's action out of its menu, so the action must
  // still exist. It also shortens the parent's items_, which is what ends the loops that free
  // items_.back().
  if (parent_) parent_->Remove(this);
}

void TMenuItem::SetCaption(const QString& value) {
  caption_ = value;
  ShowState();
}

void TMenuItem::SetShortCut(TShortCut value) {
  shortCut_ = value;
  ShowShortCut();
}

bool TMenuItem::ShowsKeyAlone() const {
  const TAction* linked = LinkedAction();
  return linked && linked->HandlesShortCut();
}

void TMenuItem::ShowShortCut() {
  // The key of an action that a form answers is the action's alone: the item
  // shows it beside its caption and carries none. A second carrier of the key
  // in the window would cancel both out wherever both reach, as the menu bar
  // does once it has the keyboard (Alt alone, a menu left with Escape).
  action_->setShortcut(ShowsKeyAlone() ? QKeySequence() : ToKeySequence(shortCut_));
  action_->setShortcutContext(Qt::WindowShortcut);
  ShowState();
}

TAction* TMenuItem::LinkedAction() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TMenuItem::SetAction(TAction* action) {
  // A freed action leaves the item its key.
  if (!actionLink_)
    actionLink_ = std::make_unique<TActionLink>([this](const TAction& linked) { ShowLinkedAction(linked); },
                                                [this] { ShowShortCut(); });
  // Whatever the link has shown by now, the key is worked out again below, since ShowsKeyAlone
  // depends on which action is linked.
  actionLink_->SetAction(action);
  ShowShortCut();
}

void TMenuItem::ShowLinkedAction(const TAction& action) {
  caption_ = action.Caption();
  // Set directly rather than through SetChecked, so radio siblings are left alone; their state is
  // not this action's to change.
  checked_ = action.Checked();
  ShowState();
  SetHint(action.Hint());
  SetEnabled(action.Enabled());
  SetVisible(action.Visible());
  SetImageIndex(action.ImageIndex());
  SetShortCut(action.ShortCut());
}

void TMenuItem::SetChecked(bool value) {
  checked_ = value;
  // Only checking touches the siblings. With radio items A (checked) and B in one group, checking
  // B unchecks A, while unchecking B leaves both unchecked.
  if (value && radioItem_ && parent_)
    for (TMenuItem* sibling : parent_->items_)
      if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_ && sibling->checked_) {
        sibling->checked_ = false;
        sibling->ShowState();
      }
  ShowState();
}

void TMenuItem::SetRadioItem(bool value) {
  radioItem_ = value;
  ShowState();
}

void TMenuItem::SetGroupIndex(uint8_t value) {
  groupIndex_ = value;
  // Only a menu's top items are placed by group, so a change deeper in the tree needs no new
  // layout.
  if (parent_ && !parent_->parent_ && parent_->menu_) parent_->menu_->ItemsChanged();
}

void TMenuItem::SetEnabled(bool value) {
  enabled_ = value;
  action_->setEnabled(value);
}

void TMenuItem::SetVisible(bool value) {
  visible_ = value;
  action_->setVisible(value);
}

void TMenuItem::SetDefault(bool value) {
  default_ = value;
  QFont font = action_->font();
  font.setBold(value);
  action_->setFont(font);
}

void TMenuItem::SetImageIndex(int value) {
  imageIndex_ = value;
  ShowIcon();
}

void TMenuItem::SetHint(const QString& value) {
  hint_ = value;
  action_->setStatusTip(value);
  action_->setToolTip(value);
}

void TMenuItem::ShowState() {
  // A separator with a text is drawn as a titled section, "-" showing beside
  // the line: a line item has none.
  action_->setSeparator(IsLine());
  // A menu shows what follows a tab in an item's text as its key.
  QString text = IsLine() ? QString() : caption_;
  if (!IsLine() && ShowsKeyAlone())
    if (const QKeySequence keys = ToKeySequence(shortCut_); !keys.isEmpty())
      text += u'\t' + keys.toString(QKeySequence::NativeText);
  action_->setText(text);
  // A plain item is checkable only while it is checked; a radio item stays checkable throughout.
  action_->setCheckable(checked_ || radioItem_);
  action_->setChecked(checked_);
}

void TMenuItem::ShowIcon() {
  // The pictures belong to the menu at the top of the tree, so an item outside a menu has no icon.
  // The sub-items are done as well, because moving an item changes the menu of its whole branch.
  TMenu* menu = GetParentMenu();
  TImageList* images = menu ? menu->Images() : nullptr;
  action_->setIcon(images ? images->Icon(imageIndex_) : QIcon());
  for (TMenuItem* item : items_) item->ShowIcon();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  // From the last: a menu is mostly emptied from its end (Clear), which then
  // finds each item at once.
  auto it = std::find(items_.rbegin(), items_.rend(), item);
  // Turns the reverse position into an index: for the last of three items the distance to rend is
  // 3, giving 2. An absent item gives -1.
  return it == items_.rend() ? -1 : static_cast<int>(items_.rend() - it) - 1;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item == this) return;
  // Leaving the old parent comes before the clamp, as it may be this same item and Count then
  // drops. Moving A to 2 in A, B, C gives B, C, A.
  if (item->parent_) item->parent_->Remove(item);
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  item->ShowIcon();
  ShowInserted(index);
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  TMenuItem* item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  // Cleared before the display is updated, so the item is already free to join another parent or
  // be destroyed.
  item->parent_ = nullptr;
  ShowRemoved(item);
}

// An item that is not here has index -1, which Delete ignores.
void TMenuItem::Remove(TMenuItem* item) { Delete(IndexOf(item)); }

void TMenuItem::Clear() {
  // The sub-menu goes with its items at once rather than losing them one by one.
  if (!menu_ && subMenu_) {
    action_->setMenu(nullptr);
    subMenu_.reset();
  }
  while (!items_.empty()) items_.back()->Free();
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* item = this;
  while (item->parent_) item = item->parent_;
  return item->menu_;
}

QWidget* TMenuItem::Container() const {
  if (menu_) return menu_->ItemContainer();
  return subMenu_.get();
}

void TMenuItem::ShowInserted(int index) {
  if (menu_) {
    menu_->ItemInserted(index);
    return;
  }
  // The first sub-item creates the menu. It is filled from items_, which already holds the new
  // item, so nothing is left to insert.
  if (!subMenu_) {
    subMenu_ = std::make_unique<QMenu>();
    action_->setMenu(subMenu_.get());
    FillActions(subMenu_.get(), items_);
    return;
  }
  InsertAction(subMenu_.get(), items_, index);
}

void TMenuItem::ShowRemoved(TMenuItem* item) {
  if (menu_) {
    menu_->ItemRemoved(item);
    return;
  }
  if (items_.empty()) {
    action_->setMenu(nullptr);
    // Taken off the action first and then destroyed, so an item without sub-items behaves as a
    // plain entry again.
    subMenu_.reset();
    return;
  }
  if (subMenu_) subMenu_->removeAction(item->Action());
}

void TMenuItem::Click() {
  // For a linked item the action does all the work: neither AutoCheck nor OnClick applies.
  if (TAction* linked = LinkedAction()) {
    linked->Execute(this);
    return;
  }
  if (autoCheck_) SetChecked(!checked_);
  if (OnClick) OnClick(this);
}

// ---- TMenu --------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) { items_->menu_ = this; }

TMenu::~TMenu() {
  Destroying();
  // The callbacks registered with the image list capture this menu, so they are withdrawn before
  // it goes.
  WatchImages(nullptr);
  // The root frees the items; each leaves its owner as it goes.
  items_->menu_ = nullptr;
  // With menu_ cleared, the leaving items no longer call ItemRemoved, whose overrides belong to
  // derived classes already destroyed at this point.
  delete items_;
}

void TMenu::SetImages(TImageList* value) {
  WatchImages(value);
  items_->ShowIcon();
}

void TMenu::WatchImages(TImageList* list) {
  if (images_) images_->UnRegisterChanges(this);
  images_ = list;
  if (images_)
    images_->RegisterChanges(this, [this] { items_->ShowIcon(); },
                             [this] {
                               // The pointer is dropped before the icons are redrawn, so ShowIcon
                               // clears them instead of asking the list.
                               images_ = nullptr;
                               items_->ShowIcon();
                             });
}

TMenuItem* TMenu::FindItemByShortCut(TShortCut shortCut) const {
  if (shortCut == scNone) return nullptr;
  std::vector<TMenuItem*> pending{items_};
  while (!pending.empty()) {
    TMenuItem* item = pending.back();
    pending.pop_back();
    // Skips the whole branch: a key below a disabled or hidden item is not found, even if its own
    // item is enabled.
    if (item != items_ && (!item->Enabled() || !item->Visible())) continue;
    if (item->ShortCut() == shortCut && item != items_) return item;
    for (int i = 0; i < item->Count(); ++i) pending.push_back(item->Items(i));
  }
  return nullptr;
}

// ---- TMainMenu ----------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner), bar_(new QMenuBar) {}

QMenuBar* TMainMenu::Bar() const { return bar_; }

TMainMenu::~TMainMenu() {
  Destroying();
  // Done while the bar still exists, because Unmerge fills it with this menu's own items again.
  if (mergedInto_) mergedInto_->Unmerge(this);
  // The merged menu outlives this one here, so its pointer back is cleared; its destructor would
  // otherwise call Unmerge on a destroyed menu.
  if (merged_) merged_->mergedInto_ = nullptr;
  merged_ = nullptr;
  delete bar_.data();
}

QWidget* TMainMenu::ItemContainer() const { return bar_; }

std::vector<TMenuItem*> TMainMenu::BarItems() const {
  std::vector<TMenuItem*> shown;
  for (int i = 0; i < Items()->Count(); ++i) shown.push_back(Items()->Items(i));
  if (!merged_) return shown;
  TMenuItem* added = merged_->Items();
  for (int i = 0; i < added->Count(); ++i)
    std::erase_if(shown, [&](TMenuItem* own) { return own->GroupIndex() == added->Items(i)->GroupIndex(); });
  for (int i = 0; i < added->Count(); ++i) {
    TMenuItem* item = added->Items(i);
    // Looks only at this menu's own items, so merged ones of equal group keep their order. Own
    // groups 0, 1, 9 merged with A and B of group 1 lose their 1 and become 0, A, B, 9.
    auto at = std::find_if(shown.begin(), shown.end(), [&](TMenuItem* own) {
      return own->GroupIndex() > item->GroupIndex() && own->GetParentMenu() == this;
    });
    shown.insert(at, item);
  }
  return shown;
}

void TMainMenu::ItemsChanged() {
  if (bar_) FillActions(bar_, BarItems());
}

void TMainMenu::Merge(TMainMenu* child) {
  if (child == this || child == merged_) return;
  if (merged_) merged_->mergedInto_ = nullptr;
  merged_ = child;
  if (child) {
    // A menu is merged into one bar at a time, so the former host gives it up first.
    if (child->mergedInto_ && child->mergedInto_ != this) child->mergedInto_->Unmerge(child);
    child->mergedInto_ = this;
  }
  ItemsChanged();
}

void TMainMenu::Unmerge(TMainMenu* child) {
  if (!child || child != merged_) return;
  merged_ = nullptr;
  // Both links are cleared before either bar is filled, so BarItems no longer counts the child.
  child->mergedInto_ = nullptr;
  ItemsChanged();
  // The child's items go back to its own bar.
  child->ItemsChanged();
}

// ---- TPopupMenu ---------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner), menu_(std::make_unique<QMenu>()) {}

TPopupMenu::~TPopupMenu() {
  Destroying();
  menu_->close();
}

QWidget* TPopupMenu::ItemContainer() const { return menu_.get(); }

void TPopupMenu::ItemsChanged() {
  std::vector<TMenuItem*> items;
  for (int i = 0; i < Items()->Count(); ++i) items.push_back(Items()->Items(i));
  FillActions(menu_.get(), items);
}

// Overrides the full rebuild that TMenu does by default, so adding n items does not refill the
// menu n times.
void TPopupMenu::ItemInserted(int index) { InsertAction(menu_.get(), SubItems(*Items()), index); }

void TPopupMenu::ItemRemoved(TMenuItem* item) { menu_->removeAction(item->Action()); }

void TPopupMenu::Popup(int x, int y) {
  // Runs before the menu is shown, so items the handler adds, hides or disables appear that way.
  if (OnPopup) OnPopup(this);
  popupPoint_ = TPoint{x, y};
  menu_->popup(QPoint(x, y));
}
