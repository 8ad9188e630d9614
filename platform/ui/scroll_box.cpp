/*
 * Sizes a scrolled surface to the furthest edges of the children shown on it. A watcher filters
 * the events of the surface, its children and the viewport, and passes changes to ChildChanged,
 * ChildGone or ViewportWidthChanged. These update the counted edges, for one child or in a whole
 * layout, and SizeSurface then takes the largest. Placing children and resizing the surface raise
 * such events again, so updating_ turns them away while a layout runs, and batch_ does so between
 * Begin and End.
 */
#include "platform/ui/scroll_box.h"

#include <QChildEvent>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

// Tells the box when its surface gets, moves or resizes a child, and when the
// visible width changes.
class TScrollBox::TSurfaceWatcher : public QObject {
public:
  TSurfaceWatcher(TScrollBox& box, QWidget* viewport) : box_(box), viewport_(viewport) {}
  // Returns false on every path: the watcher only observes, and the widgets still handle their
  // events.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == viewport_) {
      // A change of height alone needs no layout, since aligned children take only their width
      // from the viewport.
      if (event->type() == QEvent::Resize &&
          static_cast<QResizeEvent*>(event)->oldSize().width() != static_cast<QResizeEvent*>(event)->size().width())
        box_.ViewportWidthChanged();
      return false;
    }
    // The surface's own moves and resizes come from scrolling and from SizeSurface, so they are
    // not taken for a child's.
    const bool surface = watched == box_.ClientWidget();
    switch (event->type()) {
      case QEvent::ChildAdded:
        // Counted once it shows (SetParent shows it after placing it): until
        // then it stands where it was before it came.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
          child->installEventFilter(this);
        break;
      case QEvent::ChildRemoved:
        // The child may be half destroyed: only its address is used.
        box_.ChildGone(static_cast<QChildEvent*>(event)->child());
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        if (!surface) box_.ChildChanged(static_cast<QWidget*>(watched));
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
  // The watcher holds a reference to the box, so both widgets stop reporting to it before the
  // box's members go.
  if (QWidget* surface = Area()->widget()) surface->removeEventFilter(watcher_.get());
  Area()->viewport()->removeEventFilter(watcher_.get());
}

QScrollArea* TScrollBox::Area() const { return static_cast<QScrollArea*>(Widget()); }

QWidget* TScrollBox::ClientWidget() const { return Area()->widget(); }

int TScrollBox::ViewportWidth() const { return Area()->viewport()->width(); }
int TScrollBox::ViewportHeight() const { return Area()->viewport()->height(); }
int TScrollBox::SurfaceHeight() const { return Area()->widget()->height(); }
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
  // Only the End that brings the count to 0 lays out: after two Begins the first End leaves 1 and
  // does nothing. An End without a Begin is ignored.
  if (batch_ > 0 && --batch_ == 0) UpdateSurface();
}

void TScrollBox::UpdateSurface() { LayOutSurface(true); }

void TScrollBox::ViewportWidthChanged() { LayOutSurface(false); }

// Rebuilds the counted edges from nothing, so children that went or were hidden during a batch
// drop out. With clientAligned false a client-aligned child keeps its old width and is counted
// with it; clientBehind_ remembers this, and the next change of a child then runs a whole layout.
void TScrollBox::LayOutSurface(bool clientAligned) {
  if (updating_ || batch_ > 0) return;
  updating_ = true;
  const int width = AlignedWidth();
  counted_.clear();
  rights_.clear();
  bottoms_.clear();
  bool clientBehind = false;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    if (!child->Visible()) continue;
    if (child->Align() == alTop || (clientAligned && child->Align() == alClient))
      child->SetBounds(0, child->Top(), width, child->Height());
    else if (child->Align() == alClient)
      clientBehind = true;
    // Read after SetBounds, so the edges are those of the placed child.
    Count(child->Widget(), TEdges{child->Left() + child->Width(), child->Top() + child->Height()});
  }
  clientBehind_ = clientBehind;
  SizeSurface();
  updating_ = false;
}

void TScrollBox::ChildChanged(QWidget* child) {
  if (updating_ || batch_ > 0) return;
  if (clientBehind_) {
    LayOutSurface(true);
    return;
  }
  updating_ = true;
  // ChildAdded installs the filter for children of any watched widget, so widgets deeper down
  // report here too. The parent test keeps them from being counted, and Uncount finds nothing to
  // remove for them.
  TControl* control = child->parentWidget() == ClientWidget() ? FindControlOfWidget(child) : nullptr;
  if (control && control->Parent() == this && control->Widget() == child && control->Visible()) {
    if (control->Align() == alTop || control->Align() == alClient)
      control->SetBounds(0, control->Top(), AlignedWidth(), control->Height());
    Count(child, TEdges{control->Left() + control->Width(), control->Top() + control->Height()});
  } else {
    Uncount(child);
  }
  SizeSurface();
  updating_ = false;
}

void TScrollBox::ChildGone(const QObject* child) {
  // Comes before the guard, so that even in a batch or a layout no address of a gone widget stays
  // behind as a key.
  Uncount(child);
  if (updating_ || batch_ > 0) return;
  if (clientBehind_) {
    LayOutSurface(true);
    return;
  }
  updating_ = true;
  SizeSurface();
  updating_ = false;
}

// Keeps counted_ and the two sorted sets in step: each counted widget has exactly one entry in
// rights_ and one in bottoms_. Unchanged edges return early.
void TScrollBox::Count(const QObject* widget, TEdges edges) {
  const auto [at, added] = counted_.try_emplace(widget, edges);
  if (!added) {
    if (at->second.right == edges.right && at->second.bottom == edges.bottom) return;
    // Erasing by iterator removes a single entry. Erasing by value would also drop the edges of
    // other children that end at the same place, as rows of equal width do.
    rights_.erase(rights_.find(at->second.right));
    bottoms_.erase(bottoms_.find(at->second.bottom));
    at->second = edges;
  }
  rights_.insert(edges.right);
  bottoms_.insert(edges.bottom);
}

void TScrollBox::Uncount(const QObject* widget) {
  const auto at = counted_.find(widget);
  if (at == counted_.end()) return;
  rights_.erase(rights_.find(at->second.right));
  bottoms_.erase(bottoms_.find(at->second.bottom));
  counted_.erase(at);
}

// The last entry of each sorted set is the furthest edge. A child at Left 10 and 200 wide in a
// viewport of 180 makes the surface 210 wide. Without children or a vertical range the height is
// 1, never 0.
void TScrollBox::SizeSurface() {
  const int right = std::max(AlignedWidth(), rights_.empty() ? 0 : *rights_.rbegin());
  const int bottom = std::max({vertRange_, bottoms_.empty() ? 0 : *bottoms_.rbegin(), 1});
  QWidget* surface = ClientWidget();
  if (surface->width() != right || surface->height() != bottom) surface->resize(right, bottom);
}

// A viewport of 185 with a horizontal range of 400 gives 400; with range 0 it gives 185.
int TScrollBox::AlignedWidth() const { return std::max(Area()->viewport()->width(), horzRange_); }

TRect TScrollBox::AlignArea() const { return Rect(0, 0, AlignedWidth(), ClientHeight()); }

void TScrollBox::Resize() {
  UpdateSurface();
  TWinControl::Resize();
}

TCustomFrame::TCustomFrame(TComponent* AOwner) : TPanel(AOwner) { SetCaption(QString()); }
