#include "platform/ui/forms.h"

#include "platform/ui/actions.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QWindowStateChangeEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

// The widget of a form: a user's close request becomes TForm::Close, which
// decides whether the window hides, goes or stays. Activation changes reach the
// forms as OnDeactivate of the window left, then OnActivate of the new one.
class TFormWidget final : public QWidget {
public:
  TForm* form = nullptr;
  ~TFormWidget() override {
    if (Active() == this) Active() = nullptr;
  }

protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (form) form->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (!form || !form->fitOnceShown_) return;
    // The window manager tells the frame once the window is mapped.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!form || !form->fitOnceShown_) return;
          form->fitOnceShown_ = false;
          form->MakeFullyVisible();
        },
        Qt::QueuedConnection);
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (!form || event->type() != QEvent::ActivationChange || !isWindow()) return;
    QPointer<TFormWidget>& active = Active();
    if (isActiveWindow()) {
      if (active == this) return;
      if (active && active->form) active->form->Deactivate();
      active = this;
      form->Activate();
    } else if (active == this) {
      active = nullptr;
      form->Deactivate();
    }
  }

public:
  // The native window goes (it is made again when it is needed).
  void DropNativeWindow() { destroy(true, true); }

private:
  static QPointer<TFormWidget>& Active() {
    static QPointer<TFormWidget> active;
    return active;
  }
};

namespace {

// The keys that close the active child of an MDI frame: Ctrl+F4 on every
// platform, beside the platform's own close key (Ctrl+W under X11).
QList<QKeySequence> ChildCloseKeys() {
  const QKeySequence closeKey(Qt::CTRL | Qt::Key_F4);
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
  keys.removeAll(closeKey);
  keys.prepend(closeKey);
  return keys;
}

}  // namespace

// The frame of an MDI child. A change of its minimized or maximized state that
// the user makes on it (its title bar's buttons, a double click on the title,
// its window menu) is taken back and posted to the form as the system command.
// The area's own changes (a maximized child following the active one) pass.
// Moving and sizing, from the window menu's Move and Size or by dragging the
// title bar or the frame, are asked of the form first (SC_MOVE, SC_SIZE sent);
// they begin only when its handling lets them through to the default.
class TMdiChildFrame final : public QMdiSubWindow {
public:
  TMdiChildFrame() {
    QMenu* menu = systemMenu();
    // The menu hides before its command runs: the user's part ends after it.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] { menuOpen_ = true; });
    QObject::connect(menu, &QMenu::aboutToHide, this, [this] {
      QMetaObject::invokeMethod(this, [this] { menuOpen_ = false; }, Qt::QueuedConnection);
    });
    // The menu's own Move and Size give their places to items that ask
    // first; they stay the frame's (it keeps their states) and run once granted.
    for (QAction* original : menu->actions()) {
      WPARAM command = 0;
      if (original->text() == QMdiSubWindow::tr("&Move")) command = SC_MOVE;
      if (original->text() == QMdiSubWindow::tr("&Size")) command = SC_SIZE;
      if (command == 0) continue;
      auto* asking = new QAction(original->text(), menu);
      menu->insertAction(original, asking);
      menu->removeAction(original);
      QObject::connect(asking, &QAction::triggered, this, [this, original, command] {
        if (Granted(command)) original->trigger();
      });
      asking_.push_back({original, asking});
    }
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] {
      for (const auto& [original, asking] : asking_) {
        asking->setVisible(original->isVisible());
        asking->setEnabled(original->isEnabled());
      }
    });
    // The menu's Close shows the frame's close keys (ChildCloseKeys), Ctrl+F4
    // first, and leaves them to the frame, which takes them whichever of its
    // controls has the focus: the item's own would work only while the focus
    // is inside this window, and beside the frame's neither would work.
    for (QAction* action : menu->actions()) {
      if (action->text() != QMdiSubWindow::tr("&Close")) continue;
      action->setShortcuts(ChildCloseKeys());
      removeAction(action);
    }
  }
  TForm* form = nullptr;
  // The form's default handling of SC_MOVE or SC_SIZE lets the command run.
  void Grant(WPARAM command) { granted_ = command; }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    // A press on the title bar or the frame may begin a move or a resize.
    dragAsked_ = dragRefused_ = false;
    dragCommand_ = 0;
    if (event->button() == Qt::LeftButton && widget() && !isMaximized() && !isMinimized()) {
      const QPoint at = event->position().toPoint();
      const QRect content = widget()->geometry();
      if (!content.contains(at))
        dragCommand_ = at.y() < content.top() && at.x() >= content.left() && at.x() <= content.right() ? SC_MOVE
                                                                                                         : SC_SIZE;
    }
    // The frame knows which of its title bar's buttons a press is on only
    // from the pointer's last move over it, and forgets it when the pointer
    // leaves, as it does for the window system when a modal box comes up: a
    // press where the pointer rested since (on the close button once the
    // question of the close before was answered) would be on no button. It
    // learns the place from the press itself.
    if (event->button() == Qt::LeftButton) {
      QMouseEvent here(QEvent::MouseMove, event->position(), event->globalPosition(), Qt::NoButton, Qt::NoButton,
                       event->modifiers());
      QMdiSubWindow::mouseMoveEvent(&here);
    }
    ByUser([&] { QMdiSubWindow::mousePressEvent(event); });
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragCommand_ != 0 && (event->buttons() & Qt::LeftButton)) {
      if (!dragAsked_) {
        dragAsked_ = true;
        dragRefused_ = !Granted(dragCommand_);
      }
      if (dragRefused_) {
        event->accept();
        return;
      }
    }
    QMdiSubWindow::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    dragCommand_ = 0;
    ByUser([&] { QMdiSubWindow::mouseReleaseEvent(event); });
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    ByUser([&] { QMdiSubWindow::mouseDoubleClickEvent(event); });
  }
  void changeEvent(QEvent* event) override {
    QMdiSubWindow::changeEvent(event);
    if (!form || form->settingState_ || (!userInput_ && !menuOpen_) || event->type() != QEvent::WindowStateChange)
      return;
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    const WPARAM command = CommandOf(old, windowState());
    if (command == 0) return;
    form->settingState_ = true;
    setWindowState(old);
    form->settingState_ = false;
    PostMessage(form->Handle(), WM_SYSCOMMAND, command, 0);
  }

private:
  template <typename F>
  void ByUser(F&& handle) {
    const bool outer = userInput_;
    userInput_ = true;
    handle();
    userInput_ = outer;
  }
  static WPARAM CommandOf(Qt::WindowStates old, Qt::WindowStates now) {
    constexpr Qt::WindowStates sized = Qt::WindowMinimized | Qt::WindowMaximized;
    if ((old & sized) == (now & sized)) return 0;
    if (now & Qt::WindowMinimized) return SC_MINIMIZE;
    if (now & Qt::WindowMaximized) return SC_MAXIMIZE;
    return SC_RESTORE;
  }
  // Sends the command to the form; true when its handling granted it.
  bool Granted(WPARAM command) {
    if (!form) return true;
    granted_ = 0;
    form->Perform(WM_SYSCOMMAND, command, 0);
    return granted_ == command;
  }
  bool userInput_ = false;
  bool menuOpen_ = false;
  // The frame's own Move and Size, and the items shown in their places.
  std::vector<std::pair<QAction*, QAction*>> asking_;
  WPARAM granted_ = 0;
  WPARAM dragCommand_ = 0;
  bool dragAsked_ = false;
  bool dragRefused_ = false;
};

TForm* GetParentForm(TControl* control) {
  if (!control) return nullptr;
  while (control->Parent()) control = control->Parent();
  return dynamic_cast<TForm*>(control);
}

TForm* FormOfWidget(const QWidget* widget) {
  for (TControl* c = FindControlOfWidget(widget); c; c = FindControlOfWidget(c->Widget()->parentWidget()))
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
  return nullptr;
}

bool ModalWindowUp() {
  if (TDialogScript::DialogUp()) return true;
  return QApplication::activeModalWidget() != nullptr;
}

namespace {
QWidget* KeyboardFocusWidget() {
  // A pop-up menu takes the keys while it is up; the focus stays where it was
  // behind it.
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  if (QWidget* focus = QApplication::focusWidget()) return focus;
  return QApplication::activeWindow();
}
}  // namespace

TForm* KeyboardFocusForm() { return FormOfWidget(KeyboardFocusWidget()); }

bool ProgramHasKeyboardFocus() { return KeyboardFocusWidget() != nullptr; }

bool KeysTypedInto(const TForm* form) {
  if (!ProgramHasKeyboardFocus()) return true;
  // A pop-up (a menu, a drop-down list, even one opened inside form) takes
  // the keys while it is up: they choose in it.
  if (!form || QApplication::activePopupWidget()) return false;
  for (TForm* focused = KeyboardFocusForm(); focused; focused = GetParentForm(focused->Parent()))
    if (focused == form) return true;
  return false;
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, new TFormWidget) {
  static_cast<TFormWidget*>(Widget())->form = this;
  SetVisibleFlag(false);
}

TForm::~TForm() {
  NotifyDestroying();
  Destroying();
  static_cast<TFormWidget*>(Widget())->form = nullptr;
  if (auto* childFrame = dynamic_cast<TMdiChildFrame*>(subWindow_.data())) childFrame->form = nullptr;
  if (Application) Application->FormDestroyed(this);
  if (mdiArea_) {
    // The children's windows live in this frame's area, so they go first.
    while (MDIChildCount() > 0) MDIChildren(MDIChildCount() - 1)->Free();
  }
  // The menu may outlive the window its bar sits in.
  if (TMainMenu* menu = Menu(); menu && formStyle_ != fsMDIChild) menu->Bar()->setParent(nullptr);
  const bool wasActive = mdiFrame_ && mdiFrame_->activeChild_ == this;
  if (wasActive) {
    mdiFrame_->activeChild_ = nullptr;
    mdiFrame_->ShowMenu();
  }
  if (subWindow_) {
    subWindow_->setWidget(nullptr);
    delete subWindow_.data();
  }
  if (wasActive && !mdiFrame_->IsDestroying()) UpdateActionShortCuts(mdiFrame_);
  // The area activates another child on its own; when none is left the frame
  // still learns that the active one is gone.
  if (wasActive && !mdiFrame_->activeChild_ && !mdiFrame_->IsDestroying() && mdiFrame_->OnActiveMDIChildChange)
    mdiFrame_->OnActiveMDIChildChange(mdiFrame_);
}

void TForm::AfterConstruction() {
  if (OnCreate) OnCreate(this);
  if (formStyle_ == fsMDIChild) Show();
}

void TForm::BeforeDestruction() {
  if (OnDestroy) OnDestroy(this);
}

void TForm::SetFormStyle(TFormStyle value) {
  if (value == formStyle_) return;
  if (formStyle_ == fsMDIChild || formStyle_ == fsMDIForm)
    throw EInvalidOperation("Cannot change the style of an MDI form");
  if (value == fsMDIChild) {
    TForm* frame = Application ? Application->MainForm() : nullptr;
    if (!frame || frame == this || frame->formStyle_ != fsMDIForm)
      throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
    formStyle_ = value;
    mdiFrame_ = frame;
    auto* childFrame = new TMdiChildFrame;
    childFrame->form = this;
    childFrame->setWidget(Widget());
    subWindow_ = frame->mdiArea_->addSubWindow(childFrame);
    subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
    Widget()->setVisible(true);
    subWindow_->setVisible(Visible());
    UpdateActionShortCuts(this);
    return;
  }
  formStyle_ = value;
  if (value == fsMDIForm) {
    mdiArea_ = new QMdiArea(Widget());
    // The area scrolls to the parts of children that reach beyond it.
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setGeometry(Widget()->rect());
    mdiArea_->show();
    QObject::connect(mdiArea_, &QMdiArea::subWindowActivated, mdiArea_,
                     [this](QMdiSubWindow* window) { MdiChildActivated(window); });
    // The close keys the children's menus show close the active child, as its
    // menu's Close does, wherever the focus is in the frame.
    auto* closeChild = new QAction(Widget());
    closeChild->setShortcuts(ChildCloseKeys());
    closeChild->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(closeChild, &QAction::triggered, Widget(), [this] {
      if (TForm* child = ActiveMDIChild()) child->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    Widget()->addAction(closeChild);
  }
  UpdateActionShortCuts(this);
  ApplyWindowFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
  QWidget* widget = Widget();
  if (formStyle_ == fsMDIChild || !widget->isWindow()) return;
  Qt::WindowFlags flags = Qt::Window;
  switch (borderStyle_) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint; break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
  }
  if (formStyle_ == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  if (widget->windowFlags() == flags) return;
  const bool shown = widget->isVisible();
  widget->setWindowFlags(flags);  // hides the window
  if (shown) widget->show();
}

void TForm::PlaceFrame(QWidget* frame, int left, int top, int width, int height) {
  // The toolkit takes the position of a window as its frame's only until its
  // native window is made; one made already (to learn the frame's size) for a
  // window not shown yet is let go, so that the window system puts the frame
  // where asked and not the inside, with the title bar above (off the screen
  // for a window at its top). It is made again on the next query or at Show.
  if (frame == Widget() && frame->isWindow() && !frame->isVisible() && frame->testAttribute(Qt::WA_WState_Created))
    static_cast<TFormWidget*>(Widget())->DropNativeWindow();
  TWinControl::PlaceFrame(frame, left, top, width, height);
}

QWidget* TForm::BoundsWidget() const {
  if (subWindow_) return subWindow_.data();
  return Widget();
}

TWindowState TForm::WindowState() const {
  const Qt::WindowStates state = BoundsWidget()->windowState();
  if (state & Qt::WindowMinimized) return wsMinimized;
  if (state & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TForm::SetMinWidth(int value) {
  minWidth_ = std::max(value, 0);
  // Width counts the window's frame; the toolkit's limit is on the inside.
  QWidget* frame = BoundsWidget();
  // The frame is known once the native window exists (where it is known before the window shows).
  if (frame->isWindow() && WindowFrameKnownBeforeShown()) frame->winId();
  const int frameExtra = frame->isWindow() ? frame->frameGeometry().width() - frame->width() : 0;
  frame->setMinimumWidth(std::max(minWidth_ - frameExtra, 0));
}

void TForm::SetMinHeight(int value) {
  minHeight_ = std::max(value, 0);
  QWidget* frame = BoundsWidget();
  if (frame->isWindow() && WindowFrameKnownBeforeShown()) frame->winId();
  const int frameExtra = frame->isWindow() ? frame->frameGeometry().height() - frame->height() : 0;
  frame->setMinimumHeight(std::max(minHeight_ - frameExtra, 0));
}

void TForm::SetWindowState(TWindowState value) {
  QWidget* frame = BoundsWidget();
  Qt::WindowStates state = frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (value == wsMinimized) state |= Qt::WindowMinimized;
  if (value == wsMaximized) state |= Qt::WindowMaximized;
  const bool setting = settingState_;
  settingState_ = true;
  frame->setWindowState(state);
  settingState_ = setting;
}

void TForm::SetText(const QString& value) {
  TWinControl::SetText(value);
  Widget()->setWindowTitle(value);
}

void TForm::SetVisible(bool value) {
  if (value == Visible()) {
    if (value) BringToFront();
    return;
  }
  if (value) {
    ApplyPosition();
    DoShow();
  } else {
    DoHide();
  }
  TWinControl::SetVisible(value);
  if (value) BringToFront();
}

void TForm::BringToFront() {
  QWidget* frame = BoundsWidget();
  // The offscreen platform cannot raise windows and says so on every call.
  if (!frame->isWindow() || QGuiApplication::platformName() != QLatin1String("offscreen")) frame->raise();
  if (subWindow_ && mdiFrame_)
    mdiFrame_->mdiArea_->setActiveSubWindow(subWindow_.data());
  else if (frame->isWindow())
    frame->activateWindow();
}

namespace {
// The work area of the screen that shows the middle of bounds, else of the
// screen the window is on, else of the primary screen; empty without one.
QRect WorkAreaAt(const QWidget* frame, const QRect& bounds) {
  QScreen* screen = QGuiApplication::screenAt(bounds.center());
  if (!screen) screen = frame->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}
}  // namespace

void TForm::MakeFullyVisible() {
  QWidget* frame = BoundsWidget();
  if (!frame->isWindow()) return;
  fitOnceShown_ = !frame->isVisible() && !WindowFrameKnownBeforeShown();
  const QRect bounds(Left(), Top(), Width(), Height());
  const QRect area = WorkAreaAt(frame, bounds);
  if (area.isEmpty()) return;
  const int width = std::min(bounds.width(), area.width());
  const int height = std::min(bounds.height(), area.height());
  const int left = std::clamp(bounds.left(), area.left(), area.left() + area.width() - width);
  const int top = std::clamp(bounds.top(), area.top(), area.top() + area.height() - height);
  if (QRect(left, top, width, height) != bounds) SetBounds(left, top, width, height);
}

TRect TForm::RestoredBounds() const {
  QWidget* frame = BoundsWidget();
  if (!frame->isWindow()) return Bounds(Left(), Top(), Width(), Height());
  if (WindowFrameKnownBeforeShown()) frame->winId();
  const bool normal = !(frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
  if (normal || !frame->normalGeometry().isValid())
    return Bounds(frame->pos().x(), frame->pos().y(), frame->width(), frame->height());
  // The frame's corner lies above and left of the contents by as much as it does now.
  const QRect inner = frame->normalGeometry();
  const QPoint corner = inner.topLeft() - (frame->geometry().topLeft() - frame->pos());
  return Bounds(corner.x(), corner.y(), inner.width(), inner.height());
}

void TForm::SetRestoredBounds(const TRect& bounds) {
  QWidget* frame = BoundsWidget();
  if (!frame->isWindow()) {
    SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return;
  }
  // SetBounds takes off the frame as far as it is known now: the same is added.
  if (WindowFrameKnownBeforeShown()) frame->winId();
  const int frameWidth = frame->frameGeometry().width() - frame->width();
  const int frameHeight = frame->frameGeometry().height() - frame->height();
  SetBounds(bounds.Left, bounds.Top, bounds.Width() + frameWidth, bounds.Height() + frameHeight);
}

void TForm::ApplyPosition() {
  QWidget* frame = BoundsWidget();
  if (!frame->isWindow() || position_ == poDesigned || position_ == poDefault) return;
  auto screenArea = [this, frame] { return WorkAreaAt(frame, QRect(Left(), Top(), Width(), Height())); };
  TForm* mainForm = Application ? Application->MainForm() : nullptr;
  QRect area;
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: area = screenArea(); break;
    case poOwnerFormCenter:
      if (auto* owner = dynamic_cast<TForm*>(Owner()); owner && owner->Visible()) {
        area = owner->BoundsWidget()->frameGeometry();
        break;
      }
      [[fallthrough]];
    case poMainFormCenter:
      area = mainForm && mainForm != this && mainForm->Visible() ? mainForm->BoundsWidget()->frameGeometry()
                                                                  : screenArea();
      break;
    default: return;
  }
  if (area.isEmpty()) return;
  SetBounds(area.left() + (area.width() - Width()) / 2, area.top() + (area.height() - Height()) / 2, Width(),
            Height());
  // Centred on a window near the screen's edge, a larger window would stand
  // partly above or left of the screen, its title bar out of reach: its
  // corner is kept on the screen.
  const QRect work = WorkAreaAt(frame, QRect(Left(), Top(), Width(), Height()));
  if (!work.isEmpty() && (Left() < work.left() || Top() < work.top()))
    SetBounds(std::max(Left(), work.left()), std::max(Top(), work.top()), Width(), Height());
}

void TForm::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = formStyle_ == fsMDIChild ? caMinimize : caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

bool TForm::CloseQuery() {
  if (formStyle_ == fsMDIForm) {
    for (int i = 0; i < MDIChildCount(); ++i)
      if (!MDIChildren(i)->CloseQuery()) return false;
  }
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TForm::DefaultHandler(TMessage& message) {
  switch (message.Msg) {
    case WM_CLOSE: Close(); break;
    case CM_RELEASE: Free(); break;  // nothing of this form may be touched after this
    case WM_SYSCOMMAND:
      switch (message.WParam & 0xFFF0) {
        case SC_MINIMIZE: SetWindowState(wsMinimized); break;
        case SC_MAXIMIZE: SetWindowState(wsMaximized); break;
        case SC_RESTORE: SetWindowState(wsNormal); break;
        case SC_CLOSE: Close(); break;
        case SC_MOVE:
        case SC_SIZE:
          // An MDI child's frame moves or sizes itself once the command gets here.
          if (auto* frame = dynamic_cast<TMdiChildFrame*>(subWindow_.data())) frame->Grant(message.WParam & 0xFFF0);
          break;
        default: break;
      }
      break;
    case WM_MDIDESTROY:
      if (formStyle_ == fsMDIChild) Release();
      // The frame passes it to the child WParam names.
      if (formStyle_ == fsMDIForm) {
        for (int i = 0; i < MDIChildCount(); ++i)
          if (MDIChildren(i)->Handle() == reinterpret_cast<HWND>(message.WParam)) {
            TMessage destroy{WM_MDIDESTROY, message.WParam, message.LParam, 0};
            DeliverMessage(MDIChildren(i)->Handle(), destroy);
            break;
          }
      }
      break;
    default: TWinControl::DefaultHandler(message); break;
  }
}

void TForm::SetBackgroundPicture(TBitmap* picture) {
  backgroundPicture_ = picture && !picture->Empty() ? picture->Image().copy() : QImage();
  ApplyBackgroundPicture();
}

void TForm::ApplyBackgroundPicture() {
  if (!mdiArea_) return;
  const QColor face = mdiArea_->palette().color(QPalette::Dark);
  if (backgroundPicture_.isNull()) {
    mdiArea_->setBackground(face);
    return;
  }
  // The area's brush tiles its texture: one tile of the area's size holds the
  // picture at its centre.
  const QSize size = mdiArea_->size().expandedTo(QSize(1, 1));
  QImage tile(size, QImage::Format_RGB32);
  tile.fill(face);
  QPainter painter(&tile);
  painter.drawImage((size.width() - backgroundPicture_.width()) / 2, (size.height() - backgroundPicture_.height()) / 2,
                    backgroundPicture_);
  painter.end();
  mdiArea_->setBackground(QBrush(tile));
}

void TForm::Resize() {
  ShowMenu();
  TWinControl::Resize();
  // The area resizes a maximised child inside the frame's own resize. Where
  // the window system resized the frame (a drag, a window manager), the part
  // of the child beyond its old size is not painted again and shows the
  // area's grey: the child is painted again once the resize is done.
  if (subWindow_)
    QMetaObject::invokeMethod(
        Widget(),
        [widget = QPointer<QWidget>(Widget())] {
          if (widget) widget->update();
        },
        Qt::QueuedConnection);
}

TMainMenu* TForm::Menu() const { return menuBar_ ? menu_ : nullptr; }

void TForm::SetMenu(TMainMenu* value) {
  TMainMenu* old = Menu();
  if (old == value) return;
  if (old && formStyle_ != fsMDIChild) {
    old->Bar()->hide();
    old->Bar()->setParent(nullptr);
  }
  if (old && mdiFrame_ && mdiFrame_->Menu()) mdiFrame_->Menu()->Unmerge(old);
  menu_ = value;
  menuBar_ = value ? value->Bar() : nullptr;
  if (value && formStyle_ != fsMDIChild) {
    value->Bar()->setParent(Widget());
    value->Bar()->show();
  }
  ShowMenu();
  AlignControls(nullptr);
  if (mdiFrame_ && mdiFrame_->activeChild_ == this) mdiFrame_->ShowMenu();
}

int TForm::ReservedTop() const {
  TMainMenu* menu = Menu();
  return menu && formStyle_ != fsMDIChild ? menu->Bar()->sizeHint().height() : 0;
}

void TForm::ShowMenu() {
  const int top = ReservedTop();
  if (TMainMenu* menu = Menu(); menu && formStyle_ != fsMDIChild) {
    menu->Bar()->setGeometry(0, 0, Widget()->width(), top);
    if (TMainMenu* merged = menu->Merged(); merged && (!activeChild_ || activeChild_->Menu() != merged))
      menu->Unmerge(merged);
    if (activeChild_ && activeChild_->Menu() && menu->Merged() != activeChild_->Menu())
      menu->Merge(activeChild_->Menu());
  }
  if (mdiArea_) AlignControls(nullptr);
}

void TForm::AlignedRest(const TRect& rest) {
  if (!mdiArea_) return;
  mdiArea_->setGeometry(rest.Left, rest.Top, std::max(0, rest.Width()), std::max(0, rest.Height()));
  ApplyBackgroundPicture();
}

void TForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

// ---- MDI ---------------------------------------------------------------------------

namespace {
std::vector<TForm*> ChildrenTopFirst(QMdiArea* area) {
  std::vector<TForm*> forms;
  if (!area) return forms;
  const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::StackingOrder);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (TForm* form = FormOfWidget((*it)->widget())) forms.push_back(form);
  return forms;
}
}  // namespace

int TForm::MDIChildCount() const { return static_cast<int>(ChildrenTopFirst(mdiArea_).size()); }

TForm* TForm::MDIChildren(int index) const {
  const std::vector<TForm*> forms = ChildrenTopFirst(mdiArea_);
  return forms.at(static_cast<size_t>(index));
}

// A hidden area lays out its viewport only when it shows: until then the
// room is what the area's size leaves inside its frame.
int TForm::MDIClientWidth() const {
  if (!mdiArea_) return 0;
  return mdiArea_->isVisible() ? mdiArea_->viewport()->width() : mdiArea_->maximumViewportSize().width();
}

int TForm::MDIClientHeight() const {
  if (!mdiArea_) return 0;
  return mdiArea_->isVisible() ? mdiArea_->viewport()->height() : mdiArea_->maximumViewportSize().height();
}

TForm* TForm::ActiveMDIChild() const {
  if (!mdiArea_) return nullptr;
  QMdiSubWindow* window = mdiArea_->currentSubWindow();
  // While the frame is not in front the area may know no current child: the
  // one it last activated still is.
  return window ? FormOfWidget(window->widget()) : activeChild_;
}

void TForm::MdiChildActivated(QMdiSubWindow* window) {
  TForm* active = window ? FormOfWidget(window->widget()) : nullptr;
  // The area deactivates its child whenever the frame loses the activation:
  // another of the program's windows comes to the front, or none does (one
  // closed with no window manager to activate the next). The child stays the
  // frame's active one, its menu merged, until another child takes its place.
  if (!active && activeChild_ && !Widget()->isActiveWindow() && activeChild_->subWindow_ &&
      activeChild_->subWindow_->isVisible())
    return;
  if (active == activeChild_) return;
  TForm* previous = activeChild_;
  activeChild_ = active;
  ShowMenu();
  // Only the active child's shortcuts are live.
  UpdateActionShortCuts(previous);
  UpdateActionShortCuts(active);
  UpdateActionShortCuts(this);
  if (previous) previous->Deactivate();
  if (active) active->Activate();
  if (OnActiveMDIChildChange) OnActiveMDIChildChange(this);
  Screen->ActiveFormChanged();
}

void TForm::Cascade() {
  if (mdiArea_) mdiArea_->cascadeSubWindows();
}

void TForm::Tile(TTileMode mode) {
  if (!mdiArea_) return;
  // Only the visible, not minimised children share the area.
  std::vector<QMdiSubWindow*> shown;
  for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder))
    if (window->isVisible() && !window->isMinimized()) shown.push_back(window);
  if (shown.empty()) return;
  const QRect area = mdiArea_->viewport()->rect();
  const int n = static_cast<int>(shown.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* window = shown[static_cast<size_t>(i)];
    if (window->isMaximized()) window->showNormal();
    if (mode == tbVertical) {
      const int left = area.width() * i / n;
      window->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
    } else {
      const int top = area.height() * i / n;
      window->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
    }
  }
}

void TForm::ArrangeIcons() {
  if (!mdiArea_) return;
  const QRect area = mdiArea_->viewport()->rect();
  int left = 0;
  int bottom = area.height();
  for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    if (!window->isVisible() || !window->isMinimized()) continue;
    const QSize size = window->size();
    if (left > 0 && left + size.width() > area.width()) {
      left = 0;
      bottom -= size.height();
    }
    window->move(left, bottom - size.height());
    left += size.width();
  }
}

void TForm::Next() {
  if (mdiArea_) mdiArea_->activateNextSubWindow();
}

void TForm::Previous() {
  if (mdiArea_) mdiArea_->activatePreviousSubWindow();
}
