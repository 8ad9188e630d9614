#include "platform/ui/controls.h"

#include "platform/ui/control_event_bridge.h"
#include "platform/ui/forms.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>
#include <unordered_map>

namespace {
// Raises a flag for the length of a scope, however the scope is left.
class TFlagScope {
public:
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
};

std::unordered_map<const QWidget*, TControl*>& ControlsByWidget() {
  static std::unordered_map<const QWidget*, TControl*> controls;
  return controls;
}
}  // namespace

TControl* FindControlOfWidget(const QWidget* widget) {
  auto& controls = ControlsByWidget();
  for (; widget; widget = widget->parentWidget()) {
    auto it = controls.find(widget);
    if (it != controls.end()) return it->second;
  }
  return nullptr;
}

TControl::TControl(TComponent* AOwner) : TControl(AOwner, new QWidget) {}

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), widget_(widget) {
  ControlsByWidget()[widget_] = this;
  // Mouse input belongs to the control under the cursor, never to its parents.
  widget_->setAttribute(Qt::WA_NoMousePropagation);
  // Moves reach a control whether or not a button is held.
  widget_->setMouseTracking(true);
  bridge_ = std::make_unique<TControlEventBridge>(*this);
  widget_->installEventFilter(bridge_.get());
}

TControl::~TControl() {
  Destroying();
  bridge_.reset();
  if (parent_) std::erase(parent_->controls_, this);
  ControlsByWidget().erase(widget_);
  delete widget_;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_) std::erase(parent_->controls_, this);
  parent_ = parent;
  QWidget* frame = BoundsWidget();
  const QRect bounds = frame->geometry();
  frame->setParent(parent ? parent->ClientWidget() : nullptr);
  frame->setGeometry(bounds);
  if (parent) parent->controls_.push_back(this);
  // Qt hides a re-parented widget; the control keeps its Visible.
  if (visible_) ApplyVisible(true);
  TakeAnchorRules();
  RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
  if (value == anchors_) return;
  anchors_ = value;
  TakeAnchorRules();
}

void TControl::TakeAnchorRules() {
  // Left and top anchors alone leave the control where it is: no rules needed.
  if (!parent_ || anchors_ == TAnchors{akLeft, akTop}) return;
  const TRect area = parent_->AlignArea();
  anchorRules_ = TAnchorRules{Bounds(Left(), Top(), Width(), Height()), area.Right, area.Bottom, parent_->sized_};
}

namespace {

// One axis of an anchored control: start and size for the parent's extent
// from where the control was (ruleStart, ruleSize) within ruleExtent.
void AnchorAxis(bool nearEdge, bool farEdge, int ruleStart, int ruleSize, int ruleExtent, int extent, int& start,
                int& size) {
  if (nearEdge && farEdge) {
    start = ruleStart;
    size = std::max(0, ruleSize + extent - ruleExtent);
  } else if (farEdge) {
    start = ruleStart + extent - ruleExtent;
  } else if (!nearEdge && ruleExtent > 0) {
    // The centre keeps its fraction of the extent.
    const double centre = (ruleStart + ruleSize / 2.0) * extent / ruleExtent;
    start = static_cast<int>(std::lrint(centre - size / 2.0));
  }
}

}  // namespace

void TControl::PlaceByAnchors(int parentRight, int parentBottom) {
  const TAnchorRules& rules = anchorRules_;
  int left = Left(), top = Top(), width = Width(), height = Height();
  AnchorAxis(anchors_.Contains(akLeft), anchors_.Contains(akRight), rules.bounds.Left, rules.bounds.Width(),
             rules.parentRight, parentRight, left, width);
  AnchorAxis(anchors_.Contains(akTop), anchors_.Contains(akBottom), rules.bounds.Top, rules.bounds.Height(),
             rules.parentBottom, parentBottom, top, height);
  if (left == Left() && top == Top() && width == Width() && height == Height()) return;
  const TFlagScope placing{placingByAnchors_};
  SetBounds(left, top, width, height);
}

void TControl::SetAlign(TAlign value) {
  if (value == align_) return;
  const TAlign old = align_;
  align_ = value;
  if (old != alNone || value != alNone) {
    // The control moved away from an edge leaves its place to the others.
    if (value == alNone && parent_) {
      parent_->AlignControls(nullptr);
      return;
    }
    RequestAlign();
  }
}

void TControl::RequestAlign() {
  if (parent_ && align_ != alNone && !parent_->aligning_) parent_->AlignControls(this);
}

namespace {
bool framesKnownOnlyOnceShown = false;
}  // namespace

void SetWindowFramesKnownOnlyOnceShown(bool value) { framesKnownOnlyOnceShown = value; }

bool WindowFrameKnownBeforeShown() {
  // Only the offscreen platform of the tests and headless runs draws its own
  // frames; on X11 and Wayland the window manager does.
  return !framesKnownOnlyOnceShown && QGuiApplication::platformName() == QLatin1String("offscreen");
}

QWidget* TControl::MeasuredFrame() const {
  QWidget* frame = BoundsWidget();
  // A window's frame is known once its native window exists, where the
  // platform knows it then; elsewhere a window not yet shown keeps its
  // bounds as the frame's, which the window manager honours when it shows it.
  if (frame->isWindow() && ShowsAsWindow() && WindowFrameKnownBeforeShown()) frame->winId();
  return frame;
}

int TControl::Left() const { return MeasuredFrame()->pos().x(); }
int TControl::Top() const { return MeasuredFrame()->pos().y(); }

int TControl::Width() const {
  QWidget* frame = MeasuredFrame();
  return frame->isWindow() ? frame->frameGeometry().width() : frame->width();
}

int TControl::Height() const {
  QWidget* frame = MeasuredFrame();
  return frame->isWindow() ? frame->frameGeometry().height() : frame->height();
}

void TControl::PlaceFrame(QWidget* frame, int left, int top, int width, int height) {
  frame->move(left, top);
  frame->resize(width, height);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  QWidget* frame = MeasuredFrame();
  int extraWidth = 0;
  int extraHeight = 0;
  if (frame->isWindow()) {
    extraWidth = frame->frameGeometry().width() - frame->width();
    extraHeight = frame->frameGeometry().height() - frame->height();
  }
  const QSize oldSize = widget_->size();
  const bool firstSize = !sized_;
  sized_ = true;
  PlaceFrame(frame, left, top, std::max(0, width - extraWidth), std::max(0, height - extraHeight));
  if (!placingByAnchors_) TakeAnchorRules();
  RequestAlign();
  auto* self = dynamic_cast<TWinControl*>(this);
  // A hidden widget hears of its new size only when it is shown: its children
  // are placed now.
  if (widget_->size() != oldSize && self && !widget_->isVisible()) self->AlignControls(nullptr);
  // Children anchored before this control had a size measure their distances
  // from its first size, whether or not that changed it.
  if (firstSize && self) self->PlaceAnchoredControls();
}

int TControl::ClientWidth() const { return widget_->width(); }
int TControl::ClientHeight() const { return widget_->height(); }
TPoint TControl::ClientToScreen(TPoint point) const {
  const QPoint global = widget_->mapToGlobal(QPoint(point.X, point.Y));
  return TPoint{global.x(), global.y()};
}
void TControl::SetClientWidth(int value) { SetWidth(Width() - ClientWidth() + value); }
void TControl::SetClientHeight(int value) { SetHeight(Height() - ClientHeight() + value); }

void TControl::SendToBack() { widget_->lower(); }

void TControl::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  ApplyVisible(value);
  if (parent_ && align_ != alNone && !parent_->aligning_) parent_->AlignControls(value ? this : nullptr);
}

void TControl::ApplyVisible(bool value) {
  QWidget* frame = BoundsWidget();
  // A child shows with its parent; a parentless non-window control never shows.
  // Hidden, it is hidden for Qt too: placed on a parent later (a copy of a
  // designed part), it would otherwise show with that parent.
  if (frame->isWindow() && !parent_ && !ShowsAsWindow()) {
    if (!value) frame->hide();
    return;
  }
  frame->setVisible(value);
}

void TControl::AssignControl(const TControl& source) {
  SetBounds(source.Left(), source.Top(), source.Width(), source.Height());
  SetAlign(source.Align());
  SetAnchors(source.Anchors());
  SetVisible(source.Visible());
  SetEnabled(source.Enabled());
  SetText(source.Text());
  SetColor(source.Color());
  SetHint(source.Hint());
  if (source.font_) Font()->Assign(*source.font_);
  SetCursor(source.Cursor());
  SetTag(source.Tag());
  OnClick = source.OnClick;
  OnDblClick = source.OnDblClick;
  OnMouseDown = source.OnMouseDown;
  OnMouseMove = source.OnMouseMove;
  OnMouseUp = source.OnMouseUp;
  OnMouseWheel = source.OnMouseWheel;
  OnKeyDown = source.OnKeyDown;
  OnKeyUp = source.OnKeyUp;
  OnKeyPress = source.OnKeyPress;
  OnEnter = source.OnEnter;
  OnExit = source.OnExit;
  OnResize = source.OnResize;
  OnPaint = source.OnPaint;
}

void TControl::SetEnabled(bool value) {
  enabled_ = value;
  widget_->setEnabled(value);
}

void TControl::SetText(const QString& value) { text_ = value; }

void TControl::SetColor(TColor value) {
  color_ = value;
  if (value == clNone || value == clDefault || !FillsBackground()) {
    widget_->setAutoFillBackground(false);
    return;
  }
  QPalette palette = widget_->palette();
  palette.setColor(QPalette::Window, ColorToQColor(value));
  widget_->setPalette(palette);
  widget_->setAutoFillBackground(true);
}

void TControl::SetHint(const QString& value) {
  hint_ = value;
  widget_->setToolTip(value);
}

TFont* TControl::Font() {
  if (!font_) {
    font_ = std::make_unique<TFont>();
    font_->OnChange = [this](TObject*) { widget_->setFont(font_->ToQFont()); };
  }
  return font_.get();
}

void TControl::WndProc(TMessage& message) {
  auto it = handlers_.find(message.Msg);
  if (it == handlers_.end()) {
    DefaultHandler(message);
    return;
  }
  // A copy, so that a handler may replace or remove itself.
  auto handler = it->second;
  handler(message);
}

void TControl::DefaultHandler(TMessage& message) {
  message.Result = 0;
  if (message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) {
    const TNotifyEvent& event = message.Msg == CM_MOUSEENTER ? OnMouseEnter : OnMouseLeave;
    if (event) event(this);
    return;
  }
  if (message.Msg != WM_DRAWITEM || !message.LParam) return;
  auto* item = reinterpret_cast<TDrawItemStruct*>(message.LParam);
  // Menus draw their own items.
  if (item->CtlType == ODT_MENU) return;
  TMessage reflected{CN_DRAWITEM, message.WParam, message.LParam, 0};
  if (DeliverMessage(item->hwndItem, reflected)) message.Result = 1;
}

void TControl::SetMessageHandler(UINT msg, std::function<void(TMessage&)> handler) {
  if (handler)
    handlers_[msg] = std::move(handler);
  else
    handlers_.erase(msg);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  WndProc(message);
  return message.Result;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

bool TControl::MouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}

bool TControl::KeyDown(WORD& key, TShiftState shift) {
  TForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && !static_cast<TControl*>(form)->KeyDown(key, shift))
    return false;
  if (OnKeyDown) OnKeyDown(this, key, shift);
  return key != 0;
}

bool TControl::KeyUp(WORD& key, TShiftState shift) {
  TForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && !static_cast<TControl*>(form)->KeyUp(key, shift))
    return false;
  if (OnKeyUp) OnKeyUp(this, key, shift);
  return key != 0;
}

bool TControl::KeyPress(QChar& key) {
  TForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && !static_cast<TControl*>(form)->KeyPress(key)) return false;
  if (OnKeyPress) OnKeyPress(this, key);
  return !key.isNull();
}

void TControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::Paint() {
  if (OnPaint) OnPaint(this);
}

// ---- TWinControl ----------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {}

namespace {

// Windowed controls by handle, for IsChild (user-interface thread only).
std::map<HWND, TWinControl*>& WindowedControls() {
  static std::map<HWND, TWinControl*> controls;
  return controls;
}

std::map<int, std::function<void(HWND)>>& DestroyingListeners() {
  static std::map<int, std::function<void(HWND)>> listeners;
  return listeners;
}

int nextDestroyingListener = 1;

}  // namespace

bool IsChild(HWND parent, HWND child) {
  const auto found = WindowedControls().find(child);
  if (!parent || found == WindowedControls().end()) return false;
  for (TWinControl* above = found->second->Parent(); above; above = above->Parent())
    if (above->Handle() == parent) return true;
  return false;
}

int AddWindowDestroyingListener(std::function<void(HWND)> listener) {
  const int id = nextDestroyingListener++;
  DestroyingListeners().emplace(id, std::move(listener));
  return id;
}

void RemoveWindowDestroyingListener(int id) { DestroyingListeners().erase(id); }

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {
  handle_ = AllocateWindowHandle(*this);
  WindowedControls()[handle_] = this;
}

TWinControl* FindControl(HWND wnd) {
  const auto found = WindowedControls().find(wnd);
  return found == WindowedControls().end() ? nullptr : found->second;
}

void TWinControl::NotifyDestroying() {
  if (destroyingNotified_) return;
  destroyingNotified_ = true;
  TellDestroyingListeners();
}

void TWinControl::TellDestroyingListeners() {
  // Called by id: a listener may remove itself or others meanwhile.
  std::vector<int> ids;
  for (const auto& entry : DestroyingListeners()) ids.push_back(entry.first);
  for (const int id : ids) {
    const auto found = DestroyingListeners().find(id);
    if (found == DestroyingListeners().end()) continue;
    const std::function<void(HWND)> listener = found->second;
    listener(handle_);
  }
}

TWinControl::~TWinControl() {
  NotifyDestroying();
  Destroying();
  WindowedControls().erase(handle_);
  ReleaseWindowHandle(handle_);
  // Children go before the widget that holds theirs, the last placed first.
  while (!controls_.empty()) controls_.back()->Free();
}

void TWinControl::HandleNeeded() {
  if (windowCreated_ || IsDestroying()) return;
  CreateWnd();
  windowCreated_ = true;
}

void TWinControl::RecreateWnd() {
  if (!windowCreated_ || IsDestroying()) return;
  TellDestroyingListeners();
  windowCreated_ = false;
  DestroyWnd();
  HandleNeeded();
}

bool TWinControl::Focused() const { return Widget()->hasFocus(); }

bool TWinControl::CanFocus() const {
  return Widget()->isVisible() && Widget()->isEnabled() && Widget()->focusPolicy() != Qt::NoFocus;
}

void TWinControl::SetFocus() {
  Widget()->activateWindow();
  Widget()->setFocus(Qt::OtherFocusReason);
}

namespace {

// True when c1 goes before c2 among the controls of that alignment.
bool AlignsBefore(const TControl& c1, const TControl& c2, TAlign align) {
  switch (align) {
    case alTop: return c1.Top() < c2.Top();
    case alBottom: return c1.Top() + c1.Height() >= c2.Top() + c2.Height();
    case alLeft: return c1.Left() < c2.Left();
    case alRight: return c1.Left() + c1.Width() >= c2.Left() + c2.Width();
    default: return false;
  }
}

}  // namespace

TRect TWinControl::AlignArea() const { return Rect(0, ReservedTop(), ClientWidth(), ClientHeight()); }

void TWinControl::AlignControls(TControl* moved) {
  if (aligning_) {
    // The control itself was resized while it placed its children (a child
    // made it grow): they are placed again for the new size once this round
    // is over, as they would be had the change come later.
    realignPending_ = true;
    return;
  }
  const TFlagScope aligning{aligning_};
  // A bounded number of rounds: children that keep resizing their parent
  // cannot hold the user-interface thread.
  for (int round = 0; round < 3; ++round) {
    realignPending_ = false;
    PlaceAlignedControls(round == 0 ? moved : nullptr);
    if (!realignPending_) break;
  }
}

void TWinControl::PlaceAlignedControls(TControl* moved) {
  TRect rect = AlignArea();
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    if (moved && moved->Parent() == this && moved->Align() == align && moved->Visible()) list.push_back(moved);
    for (TControl* control : controls_) {
      if (control == moved || control->Align() != align || !control->Visible()) continue;
      auto at = std::find_if(list.begin(), list.end(),
                             [&](TControl* other) { return AlignsBefore(*control, *other, align); });
      list.insert(at, control);
    }
    for (TControl* control : list) {
      const int w = std::max(0, rect.Width()), h = std::max(0, rect.Height());
      switch (align) {
        case alTop:
          control->SetBounds(rect.Left, rect.Top, w, control->Height());
          rect.Top += control->Height();
          break;
        case alBottom:
          control->SetBounds(rect.Left, rect.Bottom - control->Height(), w, control->Height());
          rect.Bottom -= control->Height();
          break;
        case alLeft:
          control->SetBounds(rect.Left, rect.Top, control->Width(), h);
          rect.Left += control->Width();
          break;
        case alRight:
          control->SetBounds(rect.Right - control->Width(), rect.Top, control->Width(), h);
          rect.Right -= control->Width();
          break;
        default:
          control->SetBounds(rect.Left, rect.Top, w, h);
          break;
      }
    }
  }
  AlignedRest(rect);
  PlaceAnchoredControls();
}

void TWinControl::PlaceAnchoredControls() {
  const TRect area = AlignArea();
  // By index: a child's placement does not add or remove children, but a
  // handler it runs might.
  for (size_t i = 0; i < controls_.size(); ++i) {
    TControl* control = controls_[i];
    if (control->align_ != alNone || control->anchors_ == TAnchors{akLeft, akTop}) continue;
    if (!control->anchorRules_.parentSized && sized_)
      control->TakeAnchorRules();
    else
      control->PlaceByAnchors(area.Right, area.Bottom);
  }
}

void TWinControl::Resize() {
  AlignControls(nullptr);
  TControl::Resize();
}
