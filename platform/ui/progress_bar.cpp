#include "platform/ui/progress_bar.h"

#include <QProgressBar>

#include <algorithm>

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner, new QProgressBar) {
  QProgressBar* bar = Bar();
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
}

QProgressBar* TProgressBar::Bar() const { return static_cast<QProgressBar*>(Widget()); }

int TProgressBar::Min() const { return Bar()->minimum(); }
int TProgressBar::Max() const { return Bar()->maximum(); }

// QProgressBar ignores a value outside its range and resets a value that a new
// range excludes; the position is clamped instead.
void TProgressBar::SetMin(int value) {
  const int position = Position();
  Bar()->setRange(value, std::max(value, Max()));
  SetPosition(position);
}

void TProgressBar::SetMax(int value) {
  const int position = Position();
  Bar()->setRange(std::min(Min(), value), value);
  SetPosition(position);
}

int TProgressBar::Position() const { return std::max(Bar()->value(), Min()); }

void TProgressBar::SetPosition(int value) { Bar()->setValue(std::clamp(value, Min(), Max())); }
