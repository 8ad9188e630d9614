#pragma once
// TProgressPanel: the progress panel of the planning program's long file work
// (saving and opening a project file, the export, the work with the acquisition
// program): a panel holding a progress bar and a read-only text field beneath
// it. Every call that changes what it shows lets the message loop run, so the
// window repaints while the work goes on.
//
// Ownership: the owner given frees it; the caller sets its parent.
// User-interface thread only.

#include "platform/ui/panels.h"

#include <QString>

class TEdit;
class TProgressBar;

class TProgressPanel : public TPanel {
public:
  explicit TProgressPanel(TComponent* AOwner);

  // Lays the panel out for a window of the given width: panel width = window
  // width - 100 at left 42, bar width = panel width - 50 at left 17, the text
  // field as wide as the bar and at its left.
  void SetPositionProgressPanel(int windowWidth);

  // Shows the panel with the bar at 0.
  void ShowProgress();
  // The bar's maximum (the position is kept within it).
  void SetProgressMax(int maximum);
  int ProgressMax() const;
  void SetProgressPosition(int position);
  int ProgressPosition() const;
  // One step forward, never past maximum - 1: the last step belongs to the end
  // of the work.
  void StepProgress();
  // The bar at its maximum.
  void FillProgress();
  void SetProgressText(const QString& text);
  QString ProgressText() const;
  void HideProgress();

  TProgressBar* Bar() const { return bar_; }
  TEdit* TextField() const { return text_; }

private:
  TProgressBar* bar_;
  TEdit* text_;
};
