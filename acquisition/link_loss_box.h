#pragma once
// The notice of a Wi-Fi link lost while it recorded: a small modal box with a
// warning's caption, what happened and an OK button, which Return and Escape
// click. The recording resumes by itself when the link returns, and the box
// then goes away by itself (Withdraw): no notice of the loss stays up over a
// recording that runs on, and no later notice stacks on it: a later loss
// renews the box still up.
//
// Tests answer it through TDialogScript::QueueModal: the callback gets the
// shown TLinkLossBox (window class "TLinkLossBox"), may read Notice, serve
// messages while it is up, and ends it with mrOk or sees it withdrawn
// (ModalResult mrOk without a click).
//
// Threads: user-interface thread only.

#include "platform/ui/forms.h"

#include <QString>

class TButton;
class TLabel;

class TLinkLossBox : public TForm {
public:
  explicit TLinkLossBox(TComponent* AOwner);
  QString WindowClassName() const override { return QStringLiteral("TLinkLossBox"); }

  // Shows `text` until the user answers or the box is withdrawn.
  void ShowNotice(const QString& text);
  // The box shown goes away as if answered.
  void Withdraw();
  // The box shown (withdrawn or not, while it has not gone yet) tells `text`
  // instead and stays up: the link was lost again.
  void Renew(const QString& text);
  QString Notice() const;

  TLabel* NoticeLabel = nullptr;
  TButton* OkButton = nullptr;

private:
  void SetNotice(const QString& text);
};
