#pragma once
// Actions: TAction, one command of a window with its caption, hint, shortcut,
// states and OnExecute, and TActionList, the component that holds a window's
// actions.
//
// Clients (menu items, buttons) linked to an action through their SetAction
// show its caption, hint, enabled, visible, checked and image index (a menu
// item its shortcut too) from the moment they are linked and after every change
// of the action; the user's click on a client executes the action with the
// client as sender. A client's own setters still work, until the action's next
// change shows the action's state again.
//
// Execute() runs OnExecute with the action as sender, Execute(sender) with the
// sender given (nullptr for a call from code that names no sender); neither
// runs while the action is disabled. With AutoCheck the action flips Checked
// first; an AutoCheck action with a GroupIndex above 0 only goes checked, and
// unchecks the actions of its list with the same GroupIndex.
//
// Shortcuts: the shortcut of an action in a list owned by a form fires while
// that form has the key: a normal form while it is the active window, an MDI
// child while it is its frame's active child, an MDI frame while it or any of
// its children is active; whichever control of the window has the keyboard,
// the menu bar too (after Alt alone, or a menu left with Escape). A disabled
// action's shortcut does nothing. Linked menu items show the key beside their
// caption but carry none: the action alone has it, so it runs once. An action
// outside such a list has no shortcut of its own; its linked menu items take
// the key as unlinked items do.
//
// Lifetimes: a freed action unlinks its clients (they keep what they show, a
// menu item its key, which it then takes itself); a freed client unregisters
// itself. A freed list frees nothing of its actions but takes them out of it;
// the owner frees them.
//
// Threads: user-interface thread only.

#include "platform/ui/component.h"
#include "platform/ui/menus.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class TActionList;
class TForm;
class TImageList;

class TAction : public TComponent {
public:
  explicit TAction(TComponent* AOwner);
  ~TAction() override;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& value);
  QString Hint() const { return hint_; }
  void SetHint(const QString& value);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value) { autoCheck_ = value; }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);

  TActionList* ActionList() const { return actionList_; }
  // Moves the action into list (nullptr: out of any list).
  void SetActionList(TActionList* list);
  // The position in its list, -1 outside one.
  int Index() const;

  // Runs OnExecute with the action as sender when enabled; whether it ran.
  bool Execute();
  // The same with sender as the handler's Sender (nullptr allowed).
  bool Execute(TObject* sender);
  TNotifyEvent OnExecute;

  // Whether a form takes the shortcut through the action's list (linked menu
  // items then only show it).
  bool HandlesShortCut() const;

  // changed runs after every change of what clients show, released once when
  // the action goes; a client registers once (again: replaced) and unregisters
  // before it goes.
  void RegisterClient(const void* client, std::function<void()> changed, std::function<void()> released);
  void UnRegisterClient(const void* client);

private:
  friend class TActionList;
  struct TClientLink {
    const void* Client;
    std::function<void()> Changed;
    std::function<void()> Released;
  };
  void Changed();
  // Puts the shortcut on the window of the list's form, or takes it off.
  void UpdateShortCutHost();
  void ShortCutPressed();

  QString caption_;
  QString hint_;
  TShortCut shortCut_ = scNone;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  bool autoCheck_ = false;
  int groupIndex_ = 0;
  int imageIndex_ = -1;
  TActionList* actionList_ = nullptr;
  std::vector<TClientLink> clients_;
  // Carries the shortcut in the form's window.
  std::unique_ptr<QAction> shortCutAction_;
};

class TActionList : public TComponent {
public:
  explicit TActionList(TComponent* AOwner);
  ~TActionList() override;

  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TAction* Actions(int index) const { return actions_.at(static_cast<size_t>(index)); }
  // The action of that name (case-insensitive) in the list, or nullptr.
  TAction* FindAction(const QString& name) const;

  TImageList* Images() const { return images_; }
  void SetImages(TImageList* value);

  // The form whose keys the list's shortcuts answer: its owner when that is a
  // form, else nullptr.
  TForm* Form() const;
  // Whether that form has the key now (see the header's shortcut rules).
  bool FormHasKeys() const;
  // After the form's style or its active MDI child changed.
  void UpdateShortCuts();

private:
  friend class TAction;
  void WatchImages(TImageList* list);
  std::vector<TAction*> actions_;
  TImageList* images_ = nullptr;
};

// The action lists owned by form, shown again after its style or its active
// MDI child changed.
void UpdateActionShortCuts(TForm* form);

// A client's tie to an action: registers with it, shows its state through
// show (at link time and after each change), and forgets it when it goes,
// then runs released (if given).
class TActionLink {
public:
  explicit TActionLink(std::function<void(const TAction&)> show, std::function<void()> released = {})
      : show_(std::move(show)), released_(std::move(released)) {}
  ~TActionLink();
  TActionLink(const TActionLink&) = delete;
  TActionLink& operator=(const TActionLink&) = delete;

  TAction* Action() const { return action_; }
  void SetAction(TAction* action);
  // Executes the action with sender; false without one or when it did not run.
  bool Execute(TObject* sender) const { return action_ && action_->Execute(sender); }

private:
  std::function<void(const TAction&)> show_;
  std::function<void()> released_;
  TAction* action_ = nullptr;
};
