#pragma once
// TProgressBar: a horizontal bar that fills from Min to Max (over a QProgressBar).
//
// Threads: user-interface thread only.

#include "platform/ui/controls.h"

class QProgressBar;

class TProgressBar : public TWinControl {
public:
  explicit TProgressBar(TComponent* AOwner);

  int Min() const;
  int Max() const;
  // Min above Max moves Max up to it, and the other way round; Position is kept
  // inside.
  void SetMin(int value);
  void SetMax(int value);
  int Position() const;
  // Clamped to Min .. Max.
  void SetPosition(int value);

private:
  QProgressBar* Bar() const;
};
