/*
 * Keeps a tree of TTreeNode objects in step with the items of a QTreeWidget: nodes own their
 * children, and nodeOfItem_ leads from a Qt item back to its node. Mouse input on the rows passes
 * an event filter first, which raises the mouse events and drives dragging before Qt selects
 * anything. The selection is Qt's current item, so clicks and program changes both arrive in
 * CurrentChanged, where OnChanging may refuse them. Nodes use the view's map and counters even
 * while being destroyed, so they must go before the view does.
 */
#include "platform/ui/tree_view.h"

#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <map>

// ---- TTreeNode ----------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeView& view, TTreeNode* parent, const QString& text)
    : view_(&view), parent_(parent), text_(text), item_(new QTreeWidgetItem(QStringList{text})) {
  // Entered in the map before the item joins the widget, so a signal raised by the insertion
  // already finds its node.
  view.nodeOfItem_.emplace(item_, this);
  ++view.shapeChanges_;
  if (parent)
    parent->item_->addChild(item_);
  else
    view.Tree()->addTopLevelItem(item_);
}

TTreeNode::~TTreeNode() {
  // Removing the item from the view may change the selection: the view sees
  // it and every item below it as a node that no longer exists. The item
  // takes the items below it along at once, without the view hearing of each.
  ForgetItems();
  // The children's item_ is null by now, so their destructors delete no item; a QTreeWidgetItem
  // deletes its own child items, and the next line takes them all.
  children_.clear();
  delete item_;
  ++view_->shapeChanges_;
}

// Clears the map for the whole subtree. A child's item_ is nulled after its own call, which still
// needs it as the key.
void TTreeNode::ForgetItems() {
  view_->nodeOfItem_.erase(item_);
  for (const auto& child : children_) {
    child->ForgetItems();
    child->item_ = nullptr;
  }
}

void TTreeNode::SetText(const QString& value) {
  ++view_->shapeChanges_;
  text_ = value;
  item_->setText(0, value);
}

void TTreeNode::SetData(void* value) {
  ++view_->shapeChanges_;
  data_ = value;
}

// Gives -1 while the node is in no list, as during its constructor or while Delete destroys it.
int TTreeNode::Index() const {
  const auto& siblings = view_->items_->SiblingsOf(parent_);
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

bool TTreeNode::Selected() const { return view_->Selected() == this; }

// Setting false clears the selection when this node holds it; on another node it changes nothing.
void TTreeNode::SetSelected(bool value) {
  if (value)
    view_->SetSelected(this);
  else if (Selected())
    view_->SetSelected(nullptr);
}

void TTreeNode::SetImageIndex(int value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  ShowIcon();
}

void TTreeNode::SetSelectedIndex(int value) {
  if (value == selectedIndex_) return;
  selectedIndex_ = value;
  ShowIcon();
}

void TTreeNode::SetStateIndex(int value) {
  if (value == stateIndex_) return;
  stateIndex_ = value;
  ShowIcon();
}

// The picture depends on whether the node is selected, so this must run again for both nodes when
// the selection moves.
void TTreeNode::ShowIcon() { item_->setIcon(0, view_->IconOf(Selected() ? selectedIndex_ : imageIndex_, stateIndex_)); }

struct TTreeView::TIcons {
  std::map<std::pair<int, int>, QIcon> made;
};

// The returned reference points into the cache and lasts until ShowIcons drops it. A pair without
// pictures is cached too, as an empty icon.
const QIcon& TTreeView::IconOf(int image, int state) {
  // Made once for each pair shown until the lists change: a tree shows a few
  // pictures on many nodes.
  if (!icons_) icons_ = std::make_unique<TIcons>();
  const auto key = std::make_pair(image, state);
  if (const auto made = icons_->made.find(key); made != icons_->made.end()) return made->second;
  const QImage picture = images_ ? images_->Image(image) : QImage();
  const QImage stateImage = stateImages_ ? stateImages_->Image(state) : QImage();
  QIcon icon;
  if (stateImage.isNull()) {
    if (!picture.isNull()) icon = QIcon(QPixmap::fromImage(picture));
  } else {
    // The state picture stands before the node's picture.
    QImage both(stateImage.width() + (picture.isNull() ? 0 : picture.width()),
                std::max(stateImage.height(), picture.height()), QImage::Format_ARGB32);
    // A new QImage has undefined pixels; the fill leaves the strip below the shorter picture
    // transparent.
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawImage(0, 0, stateImage);
    if (!picture.isNull()) painter.drawImage(stateImage.width(), 0, picture);
    // Painting must be finished before the image is turned into a pixmap.
    painter.end();
    icon = QIcon(QPixmap::fromImage(both));
  }
  return icons_->made.emplace(key, icon).first->second;
}

TRect TTreeNode::DisplayRect() const {
  const QRect rect = view_->Tree()->visualItemRect(item_);
  // Adds the width and height because QRect::right() is one less than the edge: left 0 and width
  // 100 give 99 there, but 100 here.
  return Rect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

TRect TTreeNode::ImageRect() const {
  const TImageList* images = view_->images_;
  if (!images || images->Image(imageIndex_).isNull()) return TRect{};
  QTreeWidget* tree = view_->Tree();
  const QRect row = tree->visualItemRect(item_);
  // Qt gives an empty rectangle for an item that is not laid out, such as one under a collapsed
  // parent.
  if (row.isEmpty()) return TRect{};
  // The icon (state picture first, then the picture) stands at the item's
  // left margin.
  const QImage state = view_->stateImages_ ? view_->stateImages_->Image(stateIndex_) : QImage();
  const int stateWidth = state.isNull() ? 0 : state.width();
  const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
  // With a row starting at 20, a margin of 3 and a state picture 16 wide, the picture starts at
  // 39.
  const int left = row.left() + margin + stateWidth;
  const int top = row.top() + (row.height() - images->Height()) / 2;
  return Rect(left, top, left + images->Width(), top + images->Height());
}

// A disabled node is drawn greyed but stays selectable: its commands (such as
// reloading a depth slice whose picture is missing) must remain reachable.
namespace {
constexpr int kNodeDisabledRole = Qt::UserRole + 0x4E44;
}

// The role stores "disabled", so an item that never had it set reads as enabled.
bool TTreeNode::Enabled() const { return !item_->data(0, kNodeDisabledRole).toBool(); }
void TTreeNode::SetEnabled(bool value) {
  if (Enabled() == value) return;
  item_->setData(0, kNodeDisabledRole, !value);
  // An empty QVariant takes the item's own colour away, so the widget's palette decides again. The
  // grey brush is taken once and does not follow a later palette change.
  if (value)
    item_->setData(0, Qt::ForegroundRole, QVariant());
  else
    item_->setForeground(0, QApplication::palette().brush(QPalette::Disabled, QPalette::Text));
}

bool TTreeNode::Expanded() const { return item_->isExpanded(); }
void TTreeNode::SetExpanded(bool value) {
  ++view_->shapeChanges_;
  // Collapsing from here also raises itemCollapsed, so OnCollapsing is asked and may open the node
  // again.
  item_->setExpanded(value);
}

void TTreeNode::Delete() {
  auto& siblings = view_->items_->SiblingsOf(parent_);
  // From the last: nodes are mostly deleted from the end (Clear).
  auto it = std::find_if(siblings.rbegin(), siblings.rend(), [this](const auto& n) { return n.get() == this; });
  if (it == siblings.rend()) return;
  // The cached order holds plain pointers, so it is dropped before the node goes.
  view_->items_->OrderChanged();
  // Held here until the function returns: the node leaves the list first and is destroyed after,
  // so a selection handler run by its destructor finds the siblings without it.
  std::unique_ptr<TTreeNode> self = std::move(*it);
  // Turns the reverse iterator into a forward one for the same element: for the last of three,
  // it.base() is the end and std::next(it).base() is index 2.
  siblings.erase(std::next(it).base());
}

// Puts the node directly before Destination, under the same parent; a null Destination means the
// end of the top level. The node list and the Qt items are changed in parallel and must end in the
// same order.
void TTreeNode::MoveTo(TTreeNode* Destination) {
  if (Destination == this) return;
  // Never into its own subtree.
  for (const TTreeNode* p = Destination ? Destination->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return;
  TTreeView& view = *view_;
  QTreeWidget* tree = view.Tree();
  auto& from = view.items_->SiblingsOf(parent_);
  auto it = std::find_if(from.begin(), from.end(), [this](const auto& n) { return n.get() == this; });
  if (it == from.end()) return;
  // Taking the item out moves Qt's current item elsewhere for a moment.
  QTreeWidgetItem* current = tree->currentItem();
  const bool expanded = Expanded();
  // Silences OnChanging, OnChange and OnCollapsing until the current item is back in place.
  view.moving_ = true;
  ++view.shapeChanges_;
  view.items_->OrderChanged();
  std::unique_ptr<TTreeNode> self = std::move(*it);
  from.erase(it);
  if (parent_)
    parent_->item_->removeChild(item_);
  else
    tree->takeTopLevelItem(tree->indexOfTopLevelItem(item_));
  TTreeNode* parent = Destination ? Destination->parent_ : nullptr;
  auto& to = view.items_->SiblingsOf(parent);
  auto at = Destination ? std::find_if(to.begin(), to.end(), [Destination](const auto& n) { return n.get() == Destination; })
                        : to.end();
  // Searched for after the node was taken out, so the index is right within one list too: moving A
  // before C in A, B, C leaves B, C, finds C at 1 and gives B, A, C. It is computed before the
  // insert, which invalidates the iterator.
  const int index = static_cast<int>(at - to.begin());
  to.insert(at, std::move(self));
  parent_ = parent;
  if (parent)
    parent->item_->insertChild(index, item_);
  else
    tree->insertTopLevelItem(index, item_);
  // Qt keeps the expanded state in the view, not in the item, so it is lost when the item is taken
  // out.
  item_->setExpanded(expanded);
  tree->setCurrentItem(current);
  view.moving_ = false;
  // CurrentChanged returned early during the move, so the icons are brought up to date here.
  view.ShowIcons();
}

// ---- TTreeNodes ---------------------------------------------------------------------

TTreeNodes::~TTreeNodes() {
  OrderChanged();
  top_.clear();
}

std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::SiblingsOf(TTreeNode* parent) {
  return parent ? parent->children_ : top_;
}

// The new node goes to the end of sibling's level, not directly after sibling; without a sibling
// it goes to the end of the top level.
TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const QString& text) {
  return AddChild(sibling ? sibling->Parent() : nullptr, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const QString& text) {
  // The constructor appends the Qt item, and push_back below appends the node, so both sides keep
  // the same order.
  auto node = std::unique_ptr<TTreeNode>(new TTreeNode(view_, parent, text));
  TTreeNode* raw = node.get();
  OrderChanged();
  SiblingsOf(parent).push_back(std::move(node));
  return raw;
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const QString& text, void* data) {
  TTreeNode* node = AddChild(parent, text);
  node->SetData(data);
  return node;
}

void TTreeNodes::Clear() {
  while (!top_.empty()) top_.back()->Delete();
}

// Lists every node with parents before their children: A with children A1 and A2, followed by B,
// gives A, A1, A2, B. The result is kept until OrderChanged; the reference shows the new order
// after the next rebuild, so do not hold it across changes.
const std::vector<TTreeNode*>& TTreeNodes::Order() const {
  if (orderKnown_) return order_;
  order_.clear();
  // Depth-first without recursion: a deep tree does not exhaust the stack.
  std::vector<std::pair<const std::vector<std::unique_ptr<TTreeNode>>*, size_t>> stack{{&top_, 0}};
  while (!stack.empty()) {
    auto& [siblings, next] = stack.back();
    if (next == siblings->size()) {
      stack.pop_back();
      continue;
    }
    // next is advanced before a level is pushed: emplace_back may move the stack's storage, after
    // which siblings and next refer to nothing.
    TTreeNode* node = (*siblings)[next++].get();
    order_.push_back(node);
    if (!node->children_.empty()) stack.emplace_back(&node->children_, 0);
  }
  orderKnown_ = true;
  return order_;
}

int TTreeNodes::Count() const { return static_cast<int>(Order().size()); }

// The index runs over all levels in the sequence of Order, not over the top nodes alone; outside
// the range it gives null.
TTreeNode* TTreeNodes::Item(int index) const {
  const std::vector<TTreeNode*>& order = Order();
  return index >= 0 && static_cast<size_t>(index) < order.size() ? order[static_cast<size_t>(index)] : nullptr;
}

// ---- TTreeView ----------------------------------------------------------------------

// Getting the focus selects nothing by itself: Selected stays empty until a
// click or the program chooses a node.
class TTreeWidget final : public QTreeWidget {
public:
  // The insertion line (y -1: none).
  int lineY = -1;
  QColor lineColor;
  int lineWidth = 1;
  // The band a line at y covers, with room for anti-aliasing.
  QRect LineBand(int y) const { return {0, y - 4 - lineWidth / 2, viewport()->width(), 8 + lineWidth}; }

protected:
  void focusInEvent(QFocusEvent* event) override {
    // Goes past the item view's own handler, which would make an item current when there is none.
    // The repaint that handler does is asked for below.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
  }
  void paintEvent(QPaintEvent* event) override {
    // The rows are painted first, so the line lies on top of them.
    QTreeWidget::paintEvent(event);
    if (lineY < 0) return;
    QPainter painter(viewport());
    painter.setPen(QPen(lineColor, lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(0, lineY, viewport()->width(), lineY);
  }
};

// The rows of a tree are its viewport: mouse input there is the tree's mouse
// input, in client coordinates, before the tree selects what was clicked.
// While a node is dragged the moves and the release are the drag's alone, so
// the selection stays on the dragged node.
//
// A left press and release on the rows that dragged nothing is a click, raised
// before the release's OnMouseUp as a tree control raises it: programs clear
// on OnClick what their OnMouseDown set for the selection change in between.
class TTreeViewport final : public QObject {
public:
  explicit TTreeViewport(TTreeView& view) : view_(view) {}
  // Returning true keeps the event from the tree. The second press of a double click has another
  // event type and passes through, so leftPressed_ stays false and the release after it raises no
  // Click here.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
      return false;
    // Ours first; the view's own handling (selecting, expanding) follows.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    const TShiftState shift = ShiftStateFromQt(mouse->modifiers(), mouse->buttons());
    TMouseButton button = mbLeft;
    if (mouse->button() == Qt::RightButton) button = mbRight;
    if (mouse->button() == Qt::MiddleButton) button = mbMiddle;
    // Kept apart from button, which falls back to mbLeft for moves and for extra buttons too.
    const bool left = mouse->button() == Qt::LeftButton;
    // A press whose OnMouseDown chose the selection itself has done the
    // press's work: the rows it rebuilt or moved may put another node under
    // the pointer, which the view's own press would select instead.
    bool selectedByProgram = false;
    if (type == QEvent::MouseButtonPress) {
      if (left) leftPressed_ = true;
      // The counter is compared, not the selected node, so a handler that cleared the selection
      // and chose the same node again is noticed as well.
      const unsigned changes = view_.selectionChanges_;
      view_.MouseDown(button, shift, pos.x(), pos.y());
      selectedByProgram = view_.selectionChanges_ != changes;
    }
    // Both drag states are read before ViewportMouse, which clears them on release; the release
    // that ends a drag would otherwise reach the tree and count as a click.
    const bool dragEvent = type != QEvent::MouseButtonPress && (view_.dragging_ || view_.dragPending_);
    const bool dragged = view_.dragging_;
    view_.ViewportMouse(type, pos.x(), pos.y(), left);
    if (type == QEvent::MouseMove) view_.MouseMove(shift, pos.x(), pos.y());
    if (type == QEvent::MouseButtonRelease) {
      if (left && leftPressed_) {
        leftPressed_ = false;
        const auto* rows = static_cast<QWidget*>(watched);
        if (!dragged && rows->rect().contains(pos)) view_.Click();
      }
      view_.MouseUp(button, shift, pos.x(), pos.y());
    }
    return dragEvent || selectedByProgram;
  }

private:
  TTreeView& view_;
  bool leftPressed_ = false;
};

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner, new TTreeWidget) {
  items_ = std::make_unique<TTreeNodes>(*this);
  Tree()->setHeaderHidden(true);
  Tree()->setColumnCount(1);
  changed_ = QObject::connect(Tree(), &QTreeWidget::currentItemChanged,
                              [this](QTreeWidgetItem* item, QTreeWidgetItem* previous) {
                                if (!IsDestroying()) CurrentChanged(item, previous);
                              });
  expanded_ = QObject::connect(Tree(), &QTreeWidget::itemExpanded, [this](QTreeWidgetItem*) { ++shapeChanges_; });
  collapsed_ = QObject::connect(Tree(), &QTreeWidget::itemCollapsed, [this](QTreeWidgetItem* item) {
    ++shapeChanges_;
    if (IsDestroying() || moving_ || !OnCollapsing) return;
    TTreeNode* node = NodeOfItem(item);
    bool allow = true;
    OnCollapsing(this, node, allow);
    // Qt reports a collapse after it has happened, so a refusal opens the node again.
    if (!allow && node) node->item_->setExpanded(true);
  });
  viewportFilter_ = std::make_unique<TTreeViewport>(*this);
  Tree()->viewport()->installEventFilter(viewportFilter_.get());
  // Without tracking, moves would arrive only while a button is held.
  Tree()->viewport()->setMouseTracking(true);
}

void TTreeView::CurrentChanged(QTreeWidgetItem* item, QTreeWidgetItem* previous) {
  // Counted before the early return, so moving the current node in an OnMouseDown handler also
  // counts as a change for the event filter.
  ++selectionChanges_;
  if (reverting_ || moving_) return;
  TTreeNode* node = NodeOfItem(item);
  if (OnChanging) {
    bool allow = true;
    OnChanging(this, node, allow);
    if (!allow) {
      // Setting the previous item enters this function again; the flag keeps that second call from
      // asking OnChanging or running OnChange.
      reverting_ = true;
      Tree()->setCurrentItem(previous);
      reverting_ = false;
      return;
    }
  }
  // The current item has already changed, so the old node now gets its normal picture and the new
  // one its selected picture. A previous item that is being deleted is no longer in the map and is
  // skipped.
  if (TTreeNode* old = NodeOfItem(previous)) old->ShowIcon();
  if (node) node->ShowIcon();
  if (OnChange) OnChange(this, node);
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const { return NodeOfItem(Tree()->itemAt(QPoint(x, y))); }

void TTreeView::SetImages(TImageList* value) { WatchImages(images_, value); }
void TTreeView::SetStateImages(TImageList* value) { WatchImages(stateImages_, value); }

void TTreeView::WatchImages(TImageList*& field, TImageList* value) {
  if (field == value) return;
  // One registration per list: both fields may name the same list.
  if (field && field != (&field == &images_ ? stateImages_ : images_)) field->UnRegisterChanges(this);
  field = value;
  for (TImageList* list : {images_, stateImages_})
    if (list)
      list->RegisterChanges(this, [this] { ShowIcons(); },
                            [this, list] {
                              // The callback checks both fields by the list itself, since the same
                              // list may stand in either or both.
                              if (images_ == list) images_ = nullptr;
                              if (stateImages_ == list) stateImages_ = nullptr;
                              ShowIcons();
                            });
  ShowIcons();
}

void TTreeView::ShowIcons() {
  // Cached icons were made from the lists as they were, so they go before any node asks again.
  icons_.reset();
  // Room for a state picture before the picture.
  const int width = (images_ ? images_->Width() : 0) + (stateImages_ ? stateImages_->Width() : 0);
  const int height = std::max(images_ ? images_->Height() : 0, stateImages_ ? stateImages_->Height() : 0);
  if (width > 0 && height > 0) Tree()->setIconSize(QSize(width, height));
  if (IsDestroying()) return;
  std::function<void(TTreeNode*)> walk = [&](TTreeNode* n) {
    n->ShowIcon();
    for (int i = 0; i < n->Count(); ++i) walk(n->Item(i));
  };
  for (int i = 0; i < items_->TopCount(); ++i) walk(items_->Top(i));
}

// Without immediate the drag is only armed; ViewportMouse starts it once the pointer has moved far
// enough.
void TTreeView::BeginDrag(bool immediate) {
  if (dragging_) return;
  if (!immediate) {
    dragPending_ = true;
    return;
  }
  dragPending_ = false;
  dragging_ = true;
  // Stays false until a DragMove asks OnDragOver, so a drop without any move is not taken.
  dragAccepted_ = false;
}

void TTreeView::EndDrag(bool drop) {
  if (!dragging_) {
    dragPending_ = false;
    return;
  }
  // Cleared before the handlers run, so a handler that calls EndDrag does not raise the events a
  // second time.
  dragging_ = false;
  const bool taken = drop && dragAccepted_;
  if (taken && OnDragDrop) OnDragDrop(this, this, dragX_, dragY_);
  // Runs for a refused or cancelled drag as well, then with a null target.
  if (OnEndDrag) OnEndDrag(this, taken ? this : nullptr, dragX_, dragY_);
}

void TTreeView::DragMove(int x, int y) {
  if (!dragging_) return;
  dragX_ = x;
  dragY_ = y;
  bool accept = false;
  if (OnDragOver) {
    // A handler that leaves accept alone accepts the position; with no handler nothing is
    // accepted.
    accept = true;
    OnDragOver(this, this, x, y, dsDragMove, accept);
  }
  dragAccepted_ = accept;
}

void TTreeView::ShowInsertionLine(int y, TColor color, int width) {
  auto* tree = static_cast<TTreeWidget*>(Tree());
  // The old band is marked before lineWidth changes, because LineBand depends on it: y 50 and
  // width 3 cover 11 pixels from 45.
  if (tree->lineY >= 0) tree->viewport()->update(tree->LineBand(tree->lineY));
  // Negative values are raised to 0, since -1 means that there is no line.
  tree->lineY = std::max(y, 0);
  tree->lineColor = ColorToQColor(color);
  tree->lineWidth = std::max(width, 1);
  tree->viewport()->update(tree->LineBand(tree->lineY));
}

void TTreeView::HideInsertionLine() {
  auto* tree = static_cast<TTreeWidget*>(Tree());
  if (tree->lineY < 0) return;
  tree->viewport()->update(tree->LineBand(tree->lineY));
  tree->lineY = -1;
}

int TTreeView::InsertionLineY() const { return static_cast<const TTreeWidget*>(Tree())->lineY; }

void TTreeView::ViewportMouse(int type, int x, int y, bool leftButton) {
  if (type == QEvent::MouseButtonPress && leftButton) {
    // The event filter calls MouseDown before this, so a BeginDrag(false) made there is measured
    // from this same press.
    dragStartX_ = x;
    dragStartY_ = y;
    if (dragMode_ == dmAutomatic && GetNodeAt(x, y)) dragPending_ = true;
    return;
  }
  if (type == QEvent::MouseMove) {
    // The distance must be exceeded in one direction: with a limit of 10, a move of 10 pixels
    // keeps waiting and 11 starts the drag.
    if (dragPending_ && (std::abs(x - dragStartX_) > QApplication::startDragDistance() ||
                         std::abs(y - dragStartY_) > QApplication::startDragDistance()))
      BeginDrag(true);
    DragMove(x, y);
    return;
  }
  if (type == QEvent::MouseButtonRelease && leftButton) {
    dragPending_ = false;
    if (dragging_) {
      // The drop point is where the button was released, while acceptance is still the answer to
      // the last move.
      dragX_ = x;
      dragY_ = y;
      EndDrag(true);
    }
  }
}

TTreeView::~TTreeView() {
  Destroying();
  if (images_) images_->UnRegisterChanges(this);
  if (stateImages_) stateImages_->UnRegisterChanges(this);
  Tree()->viewport()->removeEventFilter(viewportFilter_.get());
  QObject::disconnect(changed_);
  QObject::disconnect(expanded_);
  QObject::disconnect(collapsed_);
  // Done here while the map and the widget still exist, which the node destructors use, and after
  // the disconnects, so that removing items raises no events.
  items_.reset();
}

QTreeWidget* TTreeView::Tree() const { return static_cast<QTreeWidget*>(Widget()); }

// The item is used as a key and not read through, so one whose node is already forgotten simply
// gives null.
TTreeNode* TTreeView::NodeOfItem(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  const auto found = nodeOfItem_.find(item);
  return found == nodeOfItem_.end() ? nullptr : found->second;
}

TTreeNode* TTreeView::Selected() const { return NodeOfItem(Tree()->currentItem()); }

void TTreeView::SetSelected(TTreeNode* node) { Tree()->setCurrentItem(node ? node->item_ : nullptr); }


// The clone shares the image lists and gets copies of the handlers, which then receive the clone
// as sender. The walk copies text and the three picture indexes; data, expansion, the enabled
// state and the selection are not carried over.
TTreeView* TTreeView::CreateClone(TComponent* AOwner) const {
  auto* clone = new TTreeView(AOwner);
  clone->AssignControl(*this);
  clone->OnChange = OnChange;
  clone->OnChanging = OnChanging;
  clone->OnCollapsing = OnCollapsing;
  clone->OnDragOver = OnDragOver;
  clone->OnDragDrop = OnDragDrop;
  clone->OnEndDrag = OnEndDrag;
  clone->dragMode_ = dragMode_;
  clone->SetImages(images_);
  clone->SetStateImages(stateImages_);
  std::function<void(const TTreeNode*, TTreeNode*)> copy = [&](const TTreeNode* from, TTreeNode* toParent) {
    // Each parent is made before its children and AddChild appends, so the clone keeps the order
    // of the nodes.
    TTreeNode* to = clone->Items()->AddChild(toParent, from->Text());
    to->SetImageIndex(from->ImageIndex());
    to->SetSelectedIndex(from->SelectedIndex());
    to->SetStateIndex(from->StateIndex());
    for (int i = 0; i < from->Count(); ++i) copy(from->Item(i), to);
  };
  for (int i = 0; i < items_->TopCount(); ++i) copy(items_->Top(i), nullptr);
  return clone;
}
