#include "platform/ui/disabled_windows.h"

#include <QApplication>

#include <algorithm>

TDisabledWindows::TDisabledWindows(const QWidget* modal) {
  // The modal window and every window it lives in.
  std::vector<const QWidget*> kept;
  for (const QWidget* widget = modal; widget; widget = widget->parentWidget())
    if (widget->isWindow()) kept.push_back(widget);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (std::find(kept.begin(), kept.end(), window) != kept.end()) continue;
    if (!window->isVisible() || !window->isEnabled()) continue;
    window->setEnabled(false);
    disabled_.emplace_back(window);
  }
}

TDisabledWindows::~TDisabledWindows() {
  for (const QPointer<QWidget>& window : disabled_)
    if (window) window->setEnabled(true);
}
