/*
 * Drives a bar and a text field that the panel owns as child components. The bar itself keeps the
 * maximum and position, so stepping and filling work from its current values.
 */
#include "project/progress_panel.h"

#include "platform/ui/application.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/progress_bar.h"

namespace {

constexpr int PanelLeft = 42;
constexpr int PanelMargin = 100;  // the window's width less the panel's
constexpr int BarLeft = 17;
constexpr int BarMargin = 50;  // the panel's width less the bar's
constexpr int PanelHeight = 72;
constexpr int BarTop = 12;
constexpr int BarHeight = 18;
constexpr int TextTop = 38;
constexpr int TextHeight = 22;

// Handlers of waiting messages run inside this call, so callers must expect other window events
// between two steps. Without an application object it does nothing.
void LetMessagesRun() {
  if (Application) Application->ProcessMessages();
}

}  // namespace

TProgressPanel::TProgressPanel(TComponent* AOwner) : TPanel(AOwner) {
  SetVisible(false);
  SetHeight(PanelHeight);
  bar_ = new TProgressBar(this);
  bar_->SetParent(this);
  // The width of 100 is provisional; SetPositionProgressPanel replaces it.
  bar_->SetBounds(BarLeft, BarTop, 100, BarHeight);
  text_ = new TEdit(this);
  text_->SetParent(this);
  text_->SetReadOnly(true);
  text_->SetBounds(BarLeft, TextTop, 100, TextHeight);
}

void TProgressPanel::SetPositionProgressPanel(int windowWidth) {
  SetLeft(PanelLeft);
  SetWidth(windowWidth - PanelMargin);
  bar_->SetLeft(BarLeft);
  // Reads the panel's width back, so it must follow SetWidth: a window 800 wide gives a panel of
  // 700 and a bar of 650.
  bar_->SetWidth(Width() - BarMargin);
  text_->SetLeft(bar_->Left());
  text_->SetWidth(bar_->Width());
}

void TProgressPanel::ShowProgress() {
  bar_->SetPosition(0);
  SetVisible(true);
  LetMessagesRun();
}

void TProgressPanel::SetProgressMax(int maximum) {
  bar_->SetMax(maximum);
  LetMessagesRun();
}

int TProgressPanel::ProgressMax() const { return bar_->Max(); }

void TProgressPanel::SetProgressPosition(int position) {
  bar_->SetPosition(position);
  LetMessagesRun();
}

int TProgressPanel::ProgressPosition() const { return bar_->Position(); }

void TProgressPanel::StepProgress() {
  // With a maximum of 10 the bar stops at 9; with 1 it stays at 0 until FillProgress.
  if (bar_->Position() < bar_->Max() - 1) bar_->SetPosition(bar_->Position() + 1);
  LetMessagesRun();
}

void TProgressPanel::FillProgress() {
  bar_->SetPosition(bar_->Max());
  LetMessagesRun();
}

void TProgressPanel::SetProgressText(const QString& text) {
  text_->SetText(text);
  LetMessagesRun();
}

QString TProgressPanel::ProgressText() const { return text_->Text(); }

void TProgressPanel::HideProgress() {
  SetVisible(false);
  LetMessagesRun();
}
