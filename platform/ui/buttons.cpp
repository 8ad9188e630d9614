/*
 * Wraps Qt push buttons as plain, picture, latching and tool buttons, and lays tool buttons out on
 * a bar. A user's click travels from Qt's clicked signal to the virtual Click(), which passes on
 * the modal result and then runs the linked action or the base click. For a latching button Qt
 * first asks TLatchButton for the next state, so the group rules have settled Down before handlers
 * run. Down has no field of its own: it is the widget's checked state. Glyph, image list and index
 * changes lead to ShowPicture, which rebuilds the icon. Image lists are plain pointers, kept valid
 * by registered callbacks.
 */
#include "platform/ui/buttons.h"

#include "platform/ui/actions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/forms.h"
#include "platform/ui/image_list.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

TButton::TButton(TComponent* AOwner) : TButton(AOwner, new QPushButton) {}

TButton::TButton(TComponent* AOwner, QPushButton* button) : TWinControl(AOwner, button) {
  clickEvents_ = false;
  // Qt turns autoDefault on for push buttons inside a QDialog, where taking the focus can make a
  // button the default. With it off, isDefault() reflects what SetDefault chose.
  Button()->setAutoDefault(false);
  clicked_ = QObject::connect(Button(), &QPushButton::clicked, Button(), [this] { Click(); });
}

// The widget is still there while this destructor runs, and both the action link and the
// connection hold lambdas capturing this, so both are cut before the button's members go.
TButton::~TButton() {
  actionLink_.reset();
  QObject::disconnect(clicked_);
}

bool TButton::Default() const { return Button()->isDefault(); }

void TButton::SetDefault(bool value) { Button()->setDefault(value); }

bool ClickDefaultButton(TControl& control) {
  QWidget* widget = control.Widget();
  if (!widget || qobject_cast<QPushButton*>(widget)) return false;
  if (auto* text = qobject_cast<QPlainTextEdit*>(widget); text && !text->isReadOnly()) return false;
  if (auto* text = qobject_cast<QTextEdit*>(widget); text && !text->isReadOnly()) return false;
  TForm* form = FormOfWidget(widget);
  if (!form || !form->Widget()) return false;
  for (QPushButton* push : form->Widget()->findChildren<QPushButton*>()) {
    // Qt's default flag alone is not enough: a hidden or disabled default button is passed over
    // and the search goes on.
    if (!push->isDefault() || !push->isVisible() || !push->isEnabled()) continue;
    auto* button = dynamic_cast<TButton*>(FindControlOfWidget(push));
    // findChildren descends through all levels, so this drops push buttons that are only part of
    // another control and those belonging to a form nested inside this one.
    if (!button || button->Widget() != push || FormOfWidget(push) != form) continue;
    button->Click();
    return true;
  }
  return false;
}

bool ClickCancelButton(TControl& control) {
  QWidget* widget = control.Widget();
  if (!widget) return false;
  TForm* form = FormOfWidget(widget);
  if (!form || !form->Widget()) return false;
  TButton* byResult = nullptr;
  for (QPushButton* push : form->Widget()->findChildren<QPushButton*>()) {
    if (!push->isVisible() || !push->isEnabled()) continue;
    auto* button = dynamic_cast<TButton*>(FindControlOfWidget(push));
    if (!button || button->Widget() != push || FormOfWidget(push) != form) continue;
    // A button marked Cancel wins at once, even when an mrCancel button came before it. With an
    // mrCancel button first and a Cancel button second, the second is clicked.
    if (button->Cancel()) {
      button->Click();
      return true;
    }
    // Only the first mrCancel button is remembered, and it is used after the whole form has been
    // searched. It is clicked rather than the form closed directly, so its own handler or action
    // runs too.
    if (!byResult && button->ModalResult() == mrCancel) byResult = button;
  }
  if (!byResult) return false;
  byResult->Click();
  return true;
}

TAction* TButton::LinkedAction() const { return actionLink_ ? actionLink_->Action() : nullptr; }

// The link is made on the first call and then kept; unlinking passes nullptr through it, so
// LinkedAction() has to allow for both no link and a link without an action. The callback goes
// through the virtual ShowLinkedAction, which lets derived buttons show more.
void TButton::SetAction(TAction* action) {
  if (!actionLink_)
    actionLink_ = std::make_unique<TActionLink>([this](const TAction& linked) { ShowLinkedAction(linked); });
  actionLink_->SetAction(action);
}

void TButton::ShowLinkedAction(const TAction& action) {
  SetText(action.Caption());
  SetHint(action.Hint());
  SetEnabled(action.Enabled());
  SetVisible(action.Visible());
}

QPushButton* TButton::Button() const { return static_cast<QPushButton*>(Widget()); }

QString TButton::Text() const { return Button()->text(); }

void TButton::SetText(const QString& value) {
  TControl::SetText(value);
  Button()->setText(value);
}

// The action link is not copied here: the copy takes over the source's properties without
// following its action.
void TButton::AssignButton(const TButton& source) {
  AssignControl(source);
  modalResult_ = source.modalResult_;
  cancel_ = source.cancel_;
}

TButton* TButton::CreateClone(TComponent* AOwner) const {
  auto* clone = new TButton(AOwner);
  clone->AssignButton(*this);
  return clone;
}

namespace {

// The first of numGlyphs pictures side by side in whole, with the colour of its
// bottom-left pixel made transparent.
QImage GlyphPicture(const QImage& whole, int numGlyphs) {
  // Integer division gives the width of one picture: a 64 x 16 strip with 4 glyphs yields 16 x 16.
  // The lower bound of 1 covers a strip narrower than its glyph count. The strip must have at
  // least one row, as the bottom-left pixel is read next; callers check Empty() first.
  const int width = std::max(1, whole.width() / numGlyphs);
  QImage picture = whole.copy(0, 0, width, whole.height()).convertToFormat(QImage::Format_ARGB32);
  // Alpha is masked off here and in the comparison, so pixels match by colour alone. Every pixel
  // of that colour is cleared, also inside the drawing, not just the surrounding background.
  const QRgb transparent = picture.pixel(0, picture.height() - 1) & 0x00FFFFFFu;
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      if ((row[x] & 0x00FFFFFFu) == transparent) row[x] = 0;
  }
  return picture;
}

// The button's icon as it is drawn now, over its face colour.
void ShownIcon(const QPushButton& button, TColor face, TBitmap& bitmap) {
  const QIcon icon = button.icon();
  if (icon.isNull()) {
    bitmap.SetSize(0, 0);
    return;
  }
  const QSize size = button.iconSize();
  QImage picture(size, QImage::Format_RGB32);
  // A new QImage has undefined pixels, and the icon's transparent parts let them show, so the face
  // colour has to go in before the icon.
  picture.fill(ColorToQColor(face));
  QPainter painter(&picture);
  painter.drawPixmap(0, 0, icon.pixmap(size, button.isEnabled() ? QIcon::Normal : QIcon::Disabled));
  // The painter must let go of the image before it is drawn onto the bitmap.
  painter.end();
  bitmap.SetSize(size.width(), size.height());
  bitmap.Canvas()->DrawImage(0, 0, picture);
}

}  // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {}

TBitBtn::~TBitBtn() = default;

// The bitmap is created on first use, with OnChange hooked up, so that drawing into it later
// refreshes the button's icon.
TBitmap* TBitBtn::Glyph() {
  if (!glyph_) {
    glyph_ = std::make_unique<TBitmap>();
    glyph_->OnChange = [this](TObject*) { ShowPicture(); };
  }
  return glyph_.get();
}

void TBitBtn::ShowPicture() {
  if (glyph_ && !glyph_->Empty()) {
    const QImage picture = GlyphPicture(glyph_->Image(), 1);
    Button()->setIcon(QIcon(QPixmap::fromImage(picture)));
    Button()->setIconSize(picture.size());
    return;
  }
  Button()->setIcon(QIcon());
}

void TBitBtn::GetShownPicture(TBitmap& bitmap) const { ShownIcon(*Button(), Color(), bitmap); }

TBitBtn* TBitBtn::CreateClone(TComponent* AOwner) const {
  auto* clone = new TBitBtn(AOwner);
  clone->AssignButton(*this);
  // Going through Glyph() gives the clone a bitmap with its change hook in place before the
  // content arrives; nothing here calls ShowPicture directly.
  if (glyph_) clone->Glyph()->Assign(*glyph_);
  return clone;
}

void TButton::Click() {
  if (modalResult_ != mrNone) {
    // The form gets the result before the action or handler runs, so these already find it set.
    if (TForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  }
  if (TAction* linked = LinkedAction()) {
    // The return keeps the base click, and with it OnClick, from running as well.
    linked->Execute(this);
    return;
  }
  TWinControl::Click();
}

// ---- TSpeedButton -----------------------------------------------------------------

// The push button of a speed button: a click by the user goes to the button's
// latch rules instead of Qt's own toggling.
class TLatchButton final : public QPushButton {
public:
  TSpeedButton* owner = nullptr;

protected:
  // Qt calls this on a user's click before it emits clicked; the inherited version would simply
  // flip the checked state and ignore the group. A direct call of Click() does not come through
  // here.
  void nextCheckState() override {
    if (owner) owner->UserToggle();
  }
};

TSpeedButton::TSpeedButton(TComponent* AOwner) : TButton(AOwner, new TLatchButton) {
  static_cast<TLatchButton*>(Button())->owner = this;
  Button()->setCheckable(true);
}

TSpeedButton::~TSpeedButton() {
  // The widget outlives this part of the object, so it must no longer call back into it.
  static_cast<TLatchButton*>(Button())->owner = nullptr;
  WatchImages(nullptr);
}

bool TSpeedButton::Down() const { return Button()->isChecked(); }

void TSpeedButton::SetDown(bool value) {
  if (value == Down()) return;
  // Without AllowAllUp a group member cannot be set up directly; it goes up when a peer goes down.
  // This also holds for an action whose Checked turns false.
  if (!value && InGroup() && !allowAllUp_) return;
  Button()->setChecked(value);
  if (value) ReleasePeers();
}

void TSpeedButton::ShowLinkedAction(const TAction& action) {
  TButton::ShowLinkedAction(action);
  SetImageIndex(action.ImageIndex());
  if (Latches()) SetDown(action.Checked());
}

// Clicking the down button of a group without AllowAllUp changes nothing, yet the click itself
// still goes on to Click(). A button that does not latch leaves at once.
void TSpeedButton::UserToggle() {
  if (!Latches()) return;
  if (Down()) {
    if (InGroup() && !allowAllUp_) return;
    Button()->setChecked(false);
    return;
  }
  Button()->setChecked(true);
  ReleasePeers();
}

void TSpeedButton::SetGroupIndex(int value) {
  // Negative values become 0, a lone button.
  groupIndex_ = std::max(0, value);
  // Joining a group with a button down already keeps that one down.
  if (Down()) ReleasePeers();
}

// The setting belongs to the group, so the present peers take it over too.
void TSpeedButton::SetAllowAllUp(bool value) {
  allowAllUp_ = value;
  for (TSpeedButton* peer : GroupPeers()) peer->allowAllUp_ = value;
}

std::vector<TSpeedButton*> TSpeedButton::GroupPeers() const {
  std::vector<TSpeedButton*> peers;
  if (groupIndex_ <= 0 || !Parent()) return peers;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
    // Tool buttons are left out because they group by adjacency, not by GroupIndex, even when they
    // share the parent.
    if (other && other != this && other->groupIndex_ == groupIndex_ && !dynamic_cast<TToolButton*>(other))
      peers.push_back(other);
  }
  return peers;
}

void TSpeedButton::ReleasePeers() {
  // Sets the widgets directly, since SetDown(false) would be refused for a group without
  // AllowAllUp.
  for (TSpeedButton* peer : GroupPeers()) peer->Button()->setChecked(false);
}

TBitmap* TSpeedButton::Glyph() {
  if (!glyph_) {
    glyph_ = std::make_unique<TBitmap>();
    glyph_->OnChange = [this](TObject*) { ShowPicture(); };
  }
  return glyph_.get();
}

void TSpeedButton::SetNumGlyphs(int value) {
  numGlyphs_ = std::clamp(value, 1, 4);
  ShowPicture();
}

void TSpeedButton::SetImages(TImageList* value) {
  if (value == images_) return;
  WatchImages(value);
  ShowPicture();
}

// Moves the registration from the old list to the new one and leaves the redraw to the caller;
// nullptr just unregisters.
void TSpeedButton::WatchImages(TImageList* list) {
  if (images_) images_->UnRegisterChanges(this);
  images_ = list;
  if (images_)
    images_->RegisterChanges(this, [this] { ShowPicture(); },
                             [this] {
                               // The pointer is dropped without unregistering, so neither the
                               // destructor nor a later change of list calls into this one again.
                               // The redraw then falls back to the glyph.
                               images_ = nullptr;
                               ShowPicture();
                             });
}

void TSpeedButton::SetImageIndex(int value) {
  imageIndex_ = value;
  ShowPicture();
}

void TSpeedButton::ShowPicture() {
  // An index outside the list, such as the initial -1, falls through to the glyph instead of
  // leaving the button blank.
  if (images_ && imageIndex_ >= 0 && imageIndex_ < images_->Count()) {
    Button()->setIcon(images_->Icon(imageIndex_));
    Button()->setIconSize(QSize(images_->Width(), images_->Height()));
    return;
  }
  if (glyph_ && !glyph_->Empty()) {
    const QImage picture = GlyphPicture(glyph_->Image(), numGlyphs_);
    Button()->setIcon(QIcon(QPixmap::fromImage(picture)));
    Button()->setIconSize(picture.size());
    return;
  }
  Button()->setIcon(QIcon());
}

void TSpeedButton::GetShownPicture(TBitmap& bitmap) const { ShownIcon(*Button(), Color(), bitmap); }

void TSpeedButton::AssignSpeedButton(const TSpeedButton& source) {
  AssignButton(source);
  groupIndex_ = source.groupIndex_;
  allowAllUp_ = source.allowAllUp_;
  // Set before the glyph is assigned, so that a redraw triggered by the assignment already cuts
  // the strip at the right width.
  numGlyphs_ = source.numGlyphs_;
  if (source.glyph_) Glyph()->Assign(*source.glyph_);
  imageIndex_ = source.imageIndex_;
  WatchImages(source.images_);
  ShowPicture();
  // A copy has no parent yet, so it has no group to release.
  Button()->setChecked(source.Down());
}

TSpeedButton* TSpeedButton::CreateClone(TComponent* AOwner) const {
  auto* clone = new TSpeedButton(AOwner);
  clone->AssignSpeedButton(*this);
  return clone;
}

// ---- TToolBar, TToolButton ---------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {}

void TToolBar::SetImages(TImageList* value) {
  images_ = value;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* button = dynamic_cast<TToolButton*>(Controls(i))) button->SetImages(value);
}

void TToolBar::SetDisabledImages(TImageList* value) {
  disabledImages_ = value;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* button = dynamic_cast<TToolButton*>(Controls(i))) button->SetDisabledImages(value);
}

void TToolBar::SetButtonSize(int width, int height) {
  buttonWidth_ = std::max(1, width);
  buttonHeight_ = std::max(1, height);
  ArrangeButtons();
}

void TToolBar::ArrangeButtons() {
  const int room = ClientWidth();
  int left = 0;
  int top = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    auto* button = dynamic_cast<TToolButton*>(Controls(i));
    if (!button || !button->Visible()) continue;
    const int width = button->Style() == tbsSeparator ? SeparatorWidth : buttonWidth_;
    // With 60 pixels of room and buttons 23 wide, two stand at 0 and 23; the third would end at 69
    // and goes to the next row. Testing left > 0 keeps a button wider than the bar at the start of
    // its row instead of adding an empty row before it.
    if (left > 0 && left + width > room) {
      left = 0;
      top += buttonHeight_;
    }
    button->SetBounds(left, top, width, buttonHeight_);
    left += width;
  }
}

void TToolBar::SetBounds(int left, int top, int width, int height) {
  const int before = Width();
  TWinControl::SetBounds(left, top, width, height);
  // Only a width that really changed can alter the row breaks, so moving the bar does not
  // rearrange it here.
  if (Width() != before) ArrangeButtons();
}

void TToolBar::Resize() {
  ArrangeButtons();
  TWinControl::Resize();
}

// The base constructor makes the widget checkable, but the initial style is tbsButton, which never
// latches.
TToolButton::TToolButton(TComponent* AOwner) : TSpeedButton(AOwner) { Button()->setCheckable(false); }

TToolButton::~TToolButton() {
  if (disabledImages_) disabledImages_->UnRegisterChanges(this);
}

void TToolButton::SetStyle(TToolButtonStyle value) {
  style_ = value;
  // Qt ignores setChecked on a widget that is not checkable, so the style must be set before a
  // Down state can take hold.
  Button()->setCheckable(value == tbsCheck);
  Button()->setFlat(value == tbsSeparator);
  Button()->setEnabled(value != tbsSeparator && Enabled());
  // A separator has another width than a button, so the buttons after it may move.
  ArrangeBar();
}

void TToolButton::ShowLinkedAction(const TAction& action) {
  // Calls TControl's version past TButton::SetText, which would put the caption on the widget.
  TControl::SetText(action.Caption());
  SetHint(action.Hint());
  SetEnabled(action.Enabled());
  SetVisible(action.Visible());
  SetImageIndex(action.ImageIndex());
  if (Latches()) SetDown(action.Checked());
}

void TToolButton::SetParent(TWinControl* parent) {
  TWinControl* old = Parent();
  TSpeedButton::SetParent(parent);
  if (auto* bar = dynamic_cast<TToolBar*>(parent)) {
    // A bar without a list leaves the button's own list alone.
    if (bar->Images()) SetImages(bar->Images());
    if (bar->DisabledImages()) SetDisabledImages(bar->DisabledImages());
    bar->ArrangeButtons();
  }
  // The old bar closes the gap; a button put on the same bar again has already been arranged
  // above.
  if (auto* bar = dynamic_cast<TToolBar*>(old); bar && bar != parent) bar->ArrangeButtons();
}

void TToolButton::SetVisible(bool value) {
  const bool changed = value != Visible();
  TSpeedButton::SetVisible(value);
  if (changed) ArrangeBar();
}

void TToolButton::SetEnabled(bool value) {
  TSpeedButton::SetEnabled(value);
  ShowPicture();
}

void TToolButton::ArrangeBar() const {
  if (auto* bar = dynamic_cast<TToolBar*>(Parent())) bar->ArrangeButtons();
}

void TToolButton::SetDisabledImages(TImageList* value) {
  if (value == disabledImages_) return;
  if (disabledImages_) disabledImages_->UnRegisterChanges(this);
  disabledImages_ = value;
  if (disabledImages_)
    disabledImages_->RegisterChanges(this, [this] { ShowPicture(); },
                                     [this] {
                                       disabledImages_ = nullptr;
                                       ShowPicture();
                                     });
  ShowPicture();
}

void TToolButton::ShowPicture() {
  TSpeedButton::ShowPicture();
  const int index = ImageIndex();
  // The grey picture is used only when the index exists in both lists. With index 5 and a grey
  // list of 4, the base class's icon stays, and Qt greys it.
  if (!Images() || !disabledImages_ || index < 0 || index >= Images()->Count() || index >= disabledImages_->Count())
    return;
  // The grey list's picture replaces the toolkit's own greying.
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(Images()->Image(index)), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(disabledImages_->Image(index)), QIcon::Disabled);
  Button()->setIcon(icon);
}

// Walks outwards from this button on both sides and stops at the first control that is not a
// grouped check button. In A, B, separator, C, with the three buttons grouped, B has only A as
// peer. Visibility is not tested, so a hidden member still joins its neighbours.
std::vector<TSpeedButton*> TToolButton::GroupPeers() const {
  std::vector<TSpeedButton*> peers;
  if (style_ != tbsCheck || !grouped_ || !Parent()) return peers;
  auto member = [](TControl* control) {
    auto* button = dynamic_cast<TToolButton*>(control);
    return button && button->style_ == tbsCheck && button->grouped_ ? button : nullptr;
  };
  const int count = Parent()->ControlCount();
  int self = 0;
  while (self < count && Parent()->Controls(self) != this) ++self;
  for (int i = self - 1; i >= 0 && member(Parent()->Controls(i)); --i) peers.push_back(member(Parent()->Controls(i)));
  for (int i = self + 1; i < count && member(Parent()->Controls(i)); ++i) peers.push_back(member(Parent()->Controls(i)));
  return peers;
}

TToolButton* TToolButton::CreateClone(TComponent* AOwner) const {
  auto* clone = new TToolButton(AOwner);
  // Must come before AssignSpeedButton, whose final setChecked would otherwise be lost on a widget
  // that is not yet checkable.
  clone->SetStyle(style_);
  clone->grouped_ = grouped_;
  clone->AssignSpeedButton(*this);
  clone->SetDisabledImages(disabledImages_);
  return clone;
}
