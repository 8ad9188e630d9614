/*
 * Keeps each action's state in step with the clients that show it and with a QAction that carries
 * its shortcut in a window. Setters skip equal values, store the new one and call Changed, which
 * runs the clients' callbacks; those that affect the key also call UpdateShortCutHost. That method
 * finds the window through the action list's form and decides whether the carrier is live, so it
 * has to run again when the form's style or active MDI child changes, through
 * UpdateActionShortCuts. A key press comes back through ShortCutPressed to Execute.
 */
#include "platform/ui/actions.h"

#include "platform/ui/forms.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include <algorithm>

namespace {

// The low byte holds the virtual key and the bits above it the modifiers. A value with modifiers
// but no key, or a key Qt doesn't know, gives an empty sequence, which UpdateShortCutHost treats
// as no shortcut.
QKeySequence ActionKeySequence(TShortCut shortCut) {
  if ((shortCut & 0xFF) == 0) return {};
  const int key = QtKeyFromVirtualKey(static_cast<WORD>(shortCut & 0xFF));
  if (key == Qt::Key_unknown) return {};
  int modifiers = 0;
  if (shortCut & scShift) modifiers |= Qt::SHIFT;
  if (shortCut & scCtrl) modifiers |= Qt::CTRL;
  if (shortCut & scAlt) modifiers |= Qt::ALT;
  return QKeySequence(key | modifiers);
}

// The action lists a form owns.
std::vector<TActionList*> OwnedActionLists(const TForm* form) {
  std::vector<TActionList*> lists;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TActionList*>(form->Components(i))) lists.push_back(list);
  return lists;
}

// Whether an enabled action of form's lists answers shortCut.
bool FormTakesShortCut(const TForm* form, TShortCut shortCut) {
  for (TActionList* list : OwnedActionLists(form))
    for (int i = 0; i < list->ActionCount(); ++i) {
      const TAction* action = list->Actions(i);
      // A disabled action doesn't count, so its key stays with the frame's action.
      if (action->ShortCut() == shortCut && action->Enabled()) return true;
    }
  return false;
}

}  // namespace

// ---- TAction ------------------------------------------------------------------------

TAction::TAction(TComponent* AOwner) : TComponent(AOwner) {}

TAction::~TAction() {
  Destroying();
  // A released client may unregister others: each link is taken out first.
  while (!clients_.empty()) {
    TClientLink link = std::move(clients_.back());
    clients_.pop_back();
    if (link.Released) link.Released();
  }
  // Deleting a QAction also takes it off the widgets it was added to.
  shortCutAction_.reset();
  if (actionList_) std::erase(actionList_->actions_, this);
  actionList_ = nullptr;
}

void TAction::SetCaption(const QString& value) {
  if (value == caption_) return;
  caption_ = value;
  Changed();
}

void TAction::SetHint(const QString& value) {
  if (value == hint_) return;
  hint_ = value;
  Changed();
}

void TAction::SetShortCut(TShortCut value) {
  if (value == shortCut_) return;
  shortCut_ = value;
  UpdateShortCutHost();
  Changed();
}

void TAction::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateShortCutHost();
  Changed();
}

void TAction::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Changed();
}

void TAction::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  // The others are unchecked directly, not through SetChecked, and each tells its own clients.
  // This action is already checked by then, so their callbacks see the group's new state.
  // Unchecking an action checks no other in its place.
  if (value && groupIndex_ > 0 && actionList_)
    for (TAction* other : actionList_->actions_)
      if (other != this && other->groupIndex_ == groupIndex_ && other->checked_) {
        other->checked_ = false;
        other->Changed();
      }
  Changed();
}

void TAction::SetGroupIndex(int value) {
  // Negative values become 0, which means no group.
  groupIndex_ = std::max(0, value);
  // Joining a group keeps one checked action in it.
  if (checked_ && groupIndex_ > 0) {
    // Cleared first because SetChecked(true) returns early on an action that is already checked.
    // For example, a checked action moved from group 0 to 3 unchecks the checked action of group 3
    // in its list.
    checked_ = false;
    SetChecked(true);
  }
}

void TAction::SetImageIndex(int value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  Changed();
}

void TAction::SetActionList(TActionList* list) {
  if (list == actionList_) return;
  if (actionList_) std::erase(actionList_->actions_, this);
  actionList_ = list;
  if (list) list->actions_.push_back(this);
  UpdateShortCutHost();
  // Whether linked menu items take the key themselves may have changed.
  Changed();
}

int TAction::Index() const {
  if (!actionList_) return -1;
  const auto& actions = actionList_->actions_;
  const auto it = std::find(actions.begin(), actions.end(), this);
  return it == actions.end() ? -1 : static_cast<int>(it - actions.begin());
}

bool TAction::Execute() { return Execute(this); }

bool TAction::Execute(TObject* sender) {
  if (!enabled_) return false;
  // Without a group each run flips the mark. In group 2 an unchecked action becomes checked and a
  // checked one stays so, yet OnExecute still runs. The mark changes before the handler, which
  // therefore reads the new state.
  if (autoCheck_ && (groupIndex_ == 0 || !checked_)) SetChecked(!checked_);
  if (OnExecute) OnExecute(sender);
  return true;
}

// Depends only on the list having a form, not on the action being enabled or the form having the
// key now.
bool TAction::HandlesShortCut() const { return actionList_ && actionList_->Form(); }

void TAction::RegisterClient(const void* client, std::function<void()> changed, std::function<void()> released) {
  // Dropping the old link first keeps one link per client, so Changed can look a client up by its
  // pointer.
  UnRegisterClient(client);
  clients_.push_back(TClientLink{client, std::move(changed), std::move(released)});
}

void TAction::UnRegisterClient(const void* client) {
  std::erase_if(clients_, [client](const TClientLink& link) { return link.Client == client; });
}

void TAction::Changed() {
  // Also keeps setters called during destruction from reaching clients.
  if (IsDestroying()) return;
  // A client's show may unlink it (or others): walk a copy of the clients.
  const std::vector<const void*> clients = [this] {
    std::vector<const void*> all;
    for (const TClientLink& link : clients_) all.push_back(link.Client);
    return all;
  }();
  // Each client is looked up again before its call: one unlinked by an earlier callback is
  // skipped, and one newly linked meanwhile waits for the next change.
  for (const void* client : clients) {
    const auto it = std::find_if(clients_.begin(), clients_.end(),
                                 [client](const TClientLink& link) { return link.Client == client; });
    if (it == clients_.end() || !it->Changed) continue;
    // The callback is copied because it may unregister its own client, which would destroy the
    // stored function while it runs.
    const std::function<void()> changed = it->Changed;
    changed();
  }
}

void TAction::UpdateShortCutHost() {
  if (IsDestroying()) return;
  TForm* form = actionList_ ? actionList_->Form() : nullptr;
  const QKeySequence keys = ActionKeySequence(shortCut_);
  if (!form || keys.isEmpty()) {
    // No form or no usable key: deleting the carrier removes it from its window.
    shortCutAction_.reset();
  } else {
    if (!shortCutAction_) {
      // Created once and reused, so later changes of key, window or live state only adjust it. It
      // is also the context object of the connection, which therefore ends with it.
      shortCutAction_ = std::make_unique<QAction>();
      shortCutAction_->setShortcutContext(Qt::WindowShortcut);
      QObject::connect(shortCutAction_.get(), &QAction::triggered, shortCutAction_.get(),
                       [this] { ShortCutPressed(); });
    }
    shortCutAction_->setShortcut(keys);
    // An MDI child's keys sit on its frame's window: there they reach the
    // child from every control of the frame (its menu bar too), which a key
    // on the child's own window does only from the child's controls.
    TForm* frame = form->FormStyle() == fsMDIChild ? form->MDIFrame() : nullptr;
    QWidget* host = frame && !frame->IsDestroying() ? frame->Widget() : form->Widget();
    // The form's style or frame may have changed since the last call, so the carrier leaves its
    // former window before joining the new one; it sits on one widget at a time.
    if (!host->actions().contains(shortCutAction_.get())) {
      for (QObject* other : shortCutAction_->associatedObjects())
        if (auto* widget = qobject_cast<QWidget*>(other)) widget->removeAction(shortCutAction_.get());
      host->addAction(shortCutAction_.get());
    }
    // Two live carriers of one key in a window cancel each other out: only
    // the one whose form has the key is live, and an MDI frame's gives way to
    // its active child's.
    bool live = enabled_ && actionList_->FormHasKeys();
    // If frame and active child both have an enabled action on the same key, the frame's carrier
    // is switched off and the child's fires. Once the child's action is disabled, the frame's
    // becomes live again.
    if (live && form->FormStyle() == fsMDIForm)
      if (TForm* child = form->ActiveMDIChild()) live = !FormTakesShortCut(child, shortCut_);
    shortCutAction_->setEnabled(live);
  }
  // The frame's carriers follow what its active child takes.
  if (form && form->FormStyle() == fsMDIChild)
    if (TForm* frame = form->MDIFrame(); frame && !frame->IsDestroying()) UpdateActionShortCuts(frame);
}

void TAction::ShortCutPressed() {
  // Asks again at the press, since the carrier's live state dates from the last update.
  if (actionList_ && actionList_->FormHasKeys()) Execute();
}

// ---- TActionList --------------------------------------------------------------------

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {}

TActionList::~TActionList() {
  Destroying();
  // Unregisters from the image list, whose callbacks capture this object.
  WatchImages(nullptr);
  while (!actions_.empty()) {
    // Each action is detached before its clients are told, so HandlesShortCut is already false
    // when linked menu items refresh.
    TAction* action = actions_.back();
    actions_.pop_back();
    action->actionList_ = nullptr;
    action->UpdateShortCutHost();
    action->Changed();
  }
}

TAction* TActionList::FindAction(const QString& name) const {
  // Without this, an empty name would match the first unnamed action.
  if (name.isEmpty()) return nullptr;
  for (TAction* action : actions_)
    if (action->Name().compare(name, Qt::CaseInsensitive) == 0) return action;
  return nullptr;
}

void TActionList::SetImages(TImageList* value) { WatchImages(value); }

void TActionList::WatchImages(TImageList* list) {
  if (images_) images_->UnRegisterChanges(this);
  images_ = list;
  // Only the release matters here: it clears the pointer when the image list goes.
  if (images_) images_->RegisterChanges(this, [] {}, [this] { images_ = nullptr; });
}

TForm* TActionList::Form() const {
  // A list being destroyed counts as having no form, so its actions give up their carriers.
  if (IsDestroying()) return nullptr;
  return dynamic_cast<TForm*>(Owner());
}

bool TActionList::FormHasKeys() const {
  TForm* form = Form();
  if (!form || form->IsDestroying()) return false;
  // Other styles need no test here, as the carrier's window context already limits the key to the
  // active window.
  if (form->FormStyle() != fsMDIChild) return true;
  TForm* frame = form->MDIFrame();
  return frame && frame->ActiveMDIChild() == form;
}

void TActionList::UpdateShortCuts() {
  for (TAction* action : actions_) action->UpdateShortCutHost();
}

void UpdateActionShortCuts(TForm* form) {
  if (!form) return;
  for (TActionList* list : OwnedActionLists(form)) list->UpdateShortCuts();
}

// ---- TActionLink --------------------------------------------------------------------

TActionLink::~TActionLink() {
  // The registered callbacks capture this object, so they must go with it. released_ does not run
  // here, only when the action goes first.
  if (action_) action_->UnRegisterClient(this);
}

void TActionLink::SetAction(TAction* action) {
  if (action == action_) return;
  // Unlinking from the old action comes first, so its later changes can't show in this client.
  // Passing nullptr ends here and leaves the client showing its last state.
  if (action_) action_->UnRegisterClient(this);
  action_ = action;
  if (!action_) return;
  action_->RegisterClient(
      this, [this] { show_(*action_); },
      [this] {
        // Cleared before released_ runs, so the client already finds itself unlinked.
        action_ = nullptr;
        if (released_) released_();
      });
  show_(*action_);
}
