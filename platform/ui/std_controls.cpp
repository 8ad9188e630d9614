/*
 * Keeps three controls in step with the Qt widgets they wrap. A label's full caption stays in
 * TControl while its QLabel holds only what is shown, so Text never reads the widget; the check
 * box and the group box do read theirs. For labels, text, width and mode depend on each other:
 * ShowText fits the text to the width, and AdjustSize fits the bounds to the text through
 * SetBounds.
 */
#include "platform/ui/std_controls.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new QLabel) {
  // A label shows its parent's background.
  SetColor(clNone);
  // Without this QLabel guesses the format, and a caption holding markup such as a bold tag would
  // be rendered instead of shown as typed.
  Label()->setTextFormat(Qt::PlainText);
}

QLabel* TLabel::Label() const { return static_cast<QLabel*>(Widget()); }

QString TLabel::Text() const { return TControl::Text(); }

void TLabel::SetText(const QString& value) {
  TControl::SetText(value);
  // The text goes to the QLabel before AdjustSize, which measures the QLabel and would otherwise
  // size it for the old text.
  ShowText();
  AdjustSize();
}

void TLabel::SetAutoSize(bool value) {
  autoSize_ = value;
  AdjustSize();
  ShowText();
}

void TLabel::SetEllipsisPosition(TEllipsisPosition value) {
  ellipsis_ = value;
  ShowText();
}

void TLabel::ShowText() {
  const QString& text = TControl::Text();
  if (ellipsis_ == epNone || autoSize_ || WordWrap()) {
    if (Label()->text() != text) Label()->setText(text);
    return;
  }
  const QFontMetrics metrics(Label()->font());
  const int room = Label()->contentsRect().width();
  // In a room of 120 pixels a text 200 wide loses its middle, while one of exactly 120 is shown
  // whole.
  const QString shown = metrics.horizontalAdvance(text) > room ? metrics.elidedText(text, Qt::ElideMiddle, room) : text;
  if (Label()->text() != shown) Label()->setText(shown);
  // A Hint of the label's own wins over the full text, even when the text is cut.
  Label()->setToolTip(shown != text && Hint().isEmpty() ? text : Hint());
}

TLabel* TLabel::CreateClone(TComponent* AOwner) const {
  auto* clone = new TLabel(AOwner);
  // Written straight to the fields, so no resize runs yet, and before AssignControl, so that any
  // SetText or SetBounds it leads to already works in the right mode.
  clone->autoSize_ = autoSize_;
  clone->ellipsis_ = ellipsis_;
  clone->SetWordWrap(WordWrap());
  clone->AssignControl(*this);
  return clone;
}

bool TLabel::WordWrap() const { return Label()->wordWrap(); }

void TLabel::SetWordWrap(bool value) {
  Label()->setWordWrap(value);
  // Moves the text to the top left for either value; turning wrapping off does not bring back
  // QLabel's vertical centring.
  Label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
  // The height passed in is replaced by what the wrapped lines need at this width, at least 1; an
  // empty text keeps the given height.
  if (autoSize_ && WordWrap() && !Text().isEmpty()) height = std::max(1, Label()->heightForWidth(width));
  TControl::SetBounds(left, top, width, height);
  // Follows the base call because the cut depends on the new width.
  if (ellipsis_ != epNone) ShowText();
}

void TLabel::AdjustSize() {
  if (!autoSize_) return;
  if (WordWrap()) {
    // The same bounds are passed again on purpose: SetBounds works out the height anew from the
    // current text.
    SetBounds(Left(), Top(), Width(), Height());
    return;
  }
  const QSize size = Label()->sizeHint();
  SetBounds(Left(), Top(), size.width(), size.height());
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new QCheckBox) {
  // The box reports its own state changes; a press and release is no click by itself.
  clickEvents_ = false;
  toggled_ = QObject::connect(Box(), &QCheckBox::toggled, Box(), [this] { Click(); });
}

// The lambda holds this, so the connection is cut first; a later toggle would call Click on a
// partly destroyed control.
TCheckBox::~TCheckBox() { QObject::disconnect(toggled_); }

QCheckBox* TCheckBox::Box() const { return static_cast<QCheckBox*>(Widget()); }

QString TCheckBox::Text() const { return Box()->text(); }

void TCheckBox::SetText(const QString& value) {
  TControl::SetText(value);
  Box()->setText(value);
}

bool TCheckBox::Checked() const { return Box()->isChecked(); }

void TCheckBox::SetChecked(bool value) { Box()->setChecked(value); }

void TCheckBox::SetPushLike(bool value) {
  if (value == pushLike_) return;
  pushLike_ = value;
  // A button frame that looks pressed while checked, and no check mark.
  Box()->setStyleSheet(value ? QStringLiteral("QCheckBox { border: 1px outset palette(mid); padding: 2px 6px; "
                                              "background: palette(button); }"
                                              "QCheckBox:checked { border-style: inset; background: palette(midlight); }"
                                              "QCheckBox::indicator { width: 0px; height: 0px; }")
                             : QString());
}

TCheckBox* TCheckBox::CreateClone(TComponent* AOwner) const {
  auto* clone = new TCheckBox(AOwner);
  clone->SetPushLike(PushLike());
  // Must come before AssignControl: a changed state emits toggled and so runs Click, and the new
  // box has no OnClick at this point.
  clone->SetChecked(Checked());
  clone->AssignControl(*this);
  return clone;
}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, new QGroupBox) {}

QGroupBox* TGroupBox::Box() const { return static_cast<QGroupBox*>(Widget()); }

QString TGroupBox::Text() const { return Box()->title(); }

void TGroupBox::SetText(const QString& value) {
  TWinControl::SetText(value);
  Box()->setTitle(value);
}
