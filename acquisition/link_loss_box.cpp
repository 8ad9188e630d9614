#include "acquisition/link_loss_box.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/buttons.h"
#include "platform/ui/std_controls.h"

namespace {

RESOURCESTRING(SLinkLossCaption, "Warning");
RESOURCESTRING(SLinkLossOK, "OK");

constexpr int kMargin = 12;
constexpr int kTextWidth = 420;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

}  // namespace

TLinkLossBox::TLinkLossBox(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(LoadResString(SLinkLossCaption));

  NoticeLabel = new TLabel(this);
  NoticeLabel->SetParent(this);
  NoticeLabel->SetWordWrap(true);
  NoticeLabel->SetBounds(kMargin, kMargin, kTextWidth, 0);

  OkButton = new TButton(this);
  OkButton->SetParent(this);
  OkButton->SetCaption(LoadResString(SLinkLossOK));
  OkButton->SetModalResult(mrOk);
  // Return and Escape answer it, as they answer every box with an OK button
  // alone.
  OkButton->SetDefault(true);
  OkButton->SetCancel(true);
  SetClientWidth(kTextWidth + 2 * kMargin);
}

void TLinkLossBox::SetNotice(const QString& text) {
  NoticeLabel->SetText(text);
  const int buttonTop = NoticeLabel->Top() + NoticeLabel->Height() + kMargin;
  OkButton->SetBounds((ClientWidth() - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight);
  SetClientHeight(buttonTop + kButtonHeight + kMargin);
}

void TLinkLossBox::ShowNotice(const QString& text) {
  SetNotice(text);
  ShowModal();
}

void TLinkLossBox::Withdraw() {
  if (IsModal()) SetModalResult(mrOk);
}

void TLinkLossBox::Renew(const QString& text) {
  SetNotice(text);
  // A modal loop told to end runs on while its result is taken back before it
  // looked at it.
  if (IsModal()) SetModalResult(mrNone);
}

QString TLinkLossBox::Notice() const { return NoticeLabel->Text(); }
