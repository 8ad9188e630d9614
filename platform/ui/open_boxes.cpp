/*
 * Keeps the list of boxes now waiting for a user, so that all of them can be ended together. A
 * TOpenBox joins the list when constructed and leaves it when destroyed; ExecBox and
 * RunWhileScriptedBoxUp hold one around the wait, then read Cancelled() to tell a forced end from
 * an answer.
 */
#include "platform/ui/open_boxes.h"

#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

// Outermost first. User-interface thread only: no lock.
std::vector<TOpenBox*> openBoxes;

bool StillOpen(const TOpenBox* box) { return std::find(openBoxes.begin(), openBoxes.end(), box) != openBoxes.end(); }

}  // namespace

TOpenBox::TOpenBox(std::function<void()> cancel, bool runsUnattended)
    : cancel_(std::move(cancel)),
      cancelled_(NobodyToAnswer() && !runsUnattended),
      spared_(NobodyToAnswer() && runsUnattended) {
  openBoxes.push_back(this);
}

TOpenBox::~TOpenBox() { std::erase(openBoxes, this); }

bool TOpenBox::AnyUp() { return !openBoxes.empty(); }

void TOpenBox::CancelAll() {
  // Walks a copy, since a cancel callback may end other boxes and so change openBoxes; StillOpen
  // then skips pointers to boxes already gone.
  const std::vector<TOpenBox*> boxes = openBoxes;
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    TOpenBox* box = *it;
    if (!StillOpen(box) || box->spared_) continue;
    box->cancelled_ = true;
    if (box->cancel_) box->cancel_();
  }
  // A dialog of Qt's own runs a loop of its own above ours: ours cannot
  // return before it does.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
}

bool NobodyToAnswer() { return Application && Application->EndingForSignal(); }

std::optional<int> ExecBox(QDialog& dialog) {
  if (NobodyToAnswer()) return std::nullopt;
  QPointer<QDialog> shown(&dialog);
  const TOpenBox box([shown] {
    if (shown) shown->reject();
  });
  const int result = dialog.exec();
  // The flag outranks the result, so an answer given just before the cancel is dropped.
  if (box.Cancelled()) return std::nullopt;
  return result;
}

bool RunWhileScriptedBoxUp(const std::function<void()>& whileShown) {
  TDialogScript::BeginDialogUp();
  // Ends the scripted state even when whileShown throws; box, declared later, leaves the list
  // first.
  struct TDown {
    ~TDown() { TDialogScript::EndDialogUp(); }
  } down;
  const TOpenBox box;
  whileShown();
  return box.Cancelled();
}
