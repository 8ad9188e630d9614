#include "platform/ui/scroll_box.h"

#include <QChildEvent>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace {

// Tells the box when its surface gets, moves or resizes a child.
class TSurfaceWatcher : public QObject {
public:
  TSurfaceWatcher(TScrollBox& box, QWidget* viewport) : box_(box), viewport_(viewport) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == viewport_) {
      if (event->type() == QEvent::Resize &&
          static_cast<QResizeEvent*>(event)->oldSize().width() != static_cast<QResizeEvent*>(event)->size().width())
        box_.ViewportWidthChanged();
      return false;
    }
    switch (event->type()) {
      case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
          child->installEventFilter(this);
        box_.UpdateSurface();
        break;
      case QEvent::ChildRemoved:
        box_.UpdateSurface();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        if (watched != box_.ClientWidget()) box_.UpdateSurface();
        break;
      default:
        break;
    }
    return false;
  }

private:
  TScrollBox& box_;
  QWidget* viewport_;
};

}  // namespace

TScrollBox::TScrollBox(TComponent* AOwner) : TWinControl(AOwner, new QScrollArea) {
  QScrollArea* area = Area();
  area->setWidgetResizable(false);
  area->setFrameShape(QFrame::NoFrame);
  auto* surface = new QWidget;
  area->setWidget(surface);
  watcher_ = std::make_unique<TSurfaceWatcher>(*this, area->viewport());
  surface->installEventFilter(watcher_.get());
  area->viewport()->installEventFilter(watcher_.get());
  area->resize(185, 41);
  QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, area, [this](int) {
    if (OnHorzScroll) OnHorzScroll(this);
  });
  QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area, [this](int) {
    if (OnVertScroll) OnVertScroll(this);
  });
  UpdateSurface();
}

TScrollBox::~TScrollBox() {
  if (QWidget* surface = Area()->widget()) surface->removeEventFilter(watcher_.get());
  Area()->viewport()->removeEventFilter(watcher_.get());
}

QScrollArea* TScrollBox::Area() const { return static_cast<QScrollArea*>(Widget()); }

QWidget* TScrollBox::ClientWidget() const { return Area()->widget(); }

int TScrollBox::ViewportWidth() const { return Area()->viewport()->width(); }
int TScrollBox::ViewportHeight() const { return Area()->viewport()->height(); }
int TScrollBox::VertScrollPosition() const { return Area()->verticalScrollBar()->value(); }
void TScrollBox::SetVertScrollPosition(int value) { Area()->verticalScrollBar()->setValue(value); }
int TScrollBox::HorzScrollPosition() const { return Area()->horizontalScrollBar()->value(); }
void TScrollBox::SetHorzScrollPosition(int value) { Area()->horizontalScrollBar()->setValue(value); }
int TScrollBox::HorzScrollMax() const { return Area()->horizontalScrollBar()->maximum(); }
int TScrollBox::VertScrollMax() const { return Area()->verticalScrollBar()->maximum(); }

void TScrollBox::SetHorzScrollRange(int range) {
  horzRange_ = std::max(0, range);
  UpdateSurface();
}

void TScrollBox::SetVertScrollRange(int range) {
  vertRange_ = std::max(0, range);
  UpdateSurface();
}

void TScrollBox::EndSurfaceUpdate() {
  if (batch_ > 0 && --batch_ == 0) UpdateSurface();
}

void TScrollBox::UpdateSurface() { LayOutSurface(true); }

void TScrollBox::ViewportWidthChanged() { LayOutSurface(false); }

void TScrollBox::LayOutSurface(bool clientAligned) {
  if (updating_ || batch_ > 0) return;
  updating_ = true;
  QWidget* surface = ClientWidget();
  const int width = AlignedWidth();
  int right = width;
  int bottom = vertRange_;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    if (!child->Visible()) continue;
    if (child->Align() == alTop || (clientAligned && child->Align() == alClient))
      child->SetBounds(0, child->Top(), width, child->Height());
    right = std::max(right, child->Left() + child->Width());
    bottom = std::max(bottom, child->Top() + child->Height());
  }
  surface->resize(right, std::max(bottom, 1));
  updating_ = false;
}

int TScrollBox::AlignedWidth() const { return std::max(ViewportWidth(), horzRange_); }

TRect TScrollBox::AlignArea() const { return Rect(0, 0, AlignedWidth(), ClientHeight()); }

void TScrollBox::Resize() {
  UpdateSurface();
  TWinControl::Resize();
}

TCustomFrame::TCustomFrame(TComponent* AOwner) : TPanel(AOwner) { SetCaption(QString()); }
