#include "platform/ui/disabled_windows.h"

#include "platform/ui/application.h"
#include "platform/ui/forms.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace disabled_windows {
namespace {

// The events a disabled control never takes: what the user does to it.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

class TInputGate final : public QObject {
protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsUserInput(event->type()) || !watched->isWidgetType()) return false;
    return TDisabledWindows::InDisabledWindow(static_cast<const QWidget*>(watched));
  }
};

bool TakesInput(const QWidget* window) {
  return window && window->isVisible() && !TDisabledWindows::InDisabledWindow(window);
}

// True when window is modal or held by it, where Qt's modality lets input through.
bool HeldBy(const QWidget* window, const QWidget* modal) {
  for (const QWidget* w = window; w; w = w->parentWidget())
    if (w == modal) return true;
  return false;
}

// Marks a window disabled or enabled without Qt's walk over its controls.
void MarkWindow(QWidget& window, bool enabled) { window.setAttribute(Qt::WA_Disabled, !enabled); }

// The window enabled again. What the program did to it and its controls while
// it was marked is settled the way Qt's own enable change would have: a window
// the program disabled meanwhile is disabled with its controls, and a control
// that took the window's state meanwhile (made or enabled by the program while
// the window was marked) is enabled.
void Restore(QWidget& window) {
  MarkWindow(window, true);
  if (window.testAttribute(Qt::WA_ForceDisabled)) {
    window.setEnabled(false);
    return;
  }
  for (QObject* child : window.children()) {
    if (!child->isWidgetType()) continue;
    auto* control = static_cast<QWidget*>(child);
    if (control->isWindow() || !control->testAttribute(Qt::WA_Disabled)) continue;
    if (!control->testAttribute(Qt::WA_ForceDisabled)) control->setEnabled(true);
  }
}

}  // namespace
}  // namespace disabled_windows

TDisabledWindows::TDisabledWindows(const QWidget* modal) {
  using namespace disabled_windows;
  // The modal window and every window it lives in.
  std::vector<const QWidget*> kept;
  for (const QWidget* widget = modal; widget; widget = widget->parentWidget())
    if (widget->isWindow()) kept.push_back(widget);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (std::find(kept.begin(), kept.end(), window) != kept.end()) continue;
    if (!window->isVisible() || !window->isEnabled()) continue;
    MarkWindow(*window, false);
    disabled_.emplace_back(window);
  }
  if (disabled_.empty()) return;
  inputGate_ = std::make_unique<TInputGate>();
  qApp->installEventFilter(inputGate_.get());
}

TDisabledWindows::~TDisabledWindows() {
  inputGate_.reset();
  for (const QPointer<QWidget>& window : disabled_)
    if (window && !window->isEnabled()) disabled_windows::Restore(*window);
}

bool TDisabledWindows::InDisabledWindow(const QWidget* widget) {
  for (const QWidget* window = widget ? widget->window() : nullptr; window;
       window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
    if (!window->isEnabled()) return true;
  return false;
}

QWidget* TDisabledWindows::OwnerOfNewBox() {
  using disabled_windows::TakesInput;
  QWidget* modal = QApplication::activeModalWidget();
  if (QWidget* active = QApplication::activeWindow();
      TakesInput(active) && (!modal || disabled_windows::HeldBy(active, modal)))
    return active;
  if (TakesInput(modal)) return modal;
  TForm* main = Application ? Application->MainForm() : nullptr;
  QWidget* frame = main && main->Visible() ? main->Widget()->window() : nullptr;
  return TakesInput(frame) ? frame : nullptr;
}
