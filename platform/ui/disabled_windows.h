#pragma once
// While a modal window runs, every other visible top-level window is disabled;
// the same windows are enabled again when it ends.
//
// Only the windows themselves are marked disabled, not their controls: Qt's
// own enable change walks every child, sends each a change event and repaints
// the whole window twice per modal run, so a message box over a large window
// cost more than the work it reported. The controls keep their looks and their
// own enabled state, as a disabled window's controls do on a desktop. Their
// input is held back instead: while a modal window runs, mouse, wheel, key and
// context-menu events for a control in a disabled window are dropped, whatever
// delivers them (the window system, where Qt's application modality blocks them
// too, or an event sent straight to the control).
//
// The modal window's ancestors stay enabled: a disabled parent's state reaches
// the windows it holds, so disabling the window a dialog was opened over would
// disable the dialog with it. Qt's application modality keeps the user's input
// away from those ancestors.
//
// Threads: the user-interface thread.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class TDisabledWindows {
public:
  // modal: the window that stays enabled (may be nullptr when it does not exist yet).
  explicit TDisabledWindows(const QWidget* modal);
  ~TDisabledWindows();
  TDisabledWindows(const TDisabledWindows&) = delete;
  TDisabledWindows& operator=(const TDisabledWindows&) = delete;

  // True when widget lies in a disabled window, or in a window held by one.
  static bool InDisabledWindow(const QWidget* widget);

  // The window a box or dialog about to run modally belongs to: the active
  // window, unless a modal window holds the input away from it; else the modal
  // window at the top; else the main form. Never a window a modal run
  // disabled, nor one held by it: a box takes its owner's disabled state and
  // the input of a window held by a disabled one is dropped, so it would wait
  // for an answer nobody can give. Right after a dialog closed the window
  // system may not have activated any window yet; the modal one is still there.
  // nullptr when no window qualifies: the box stands alone.
  static QWidget* OwnerOfNewBox();

private:
  std::vector<QPointer<QWidget>> disabled_;
  // Drops the input of controls in disabled windows while this runs.
  std::unique_ptr<QObject> inputGate_;
};
