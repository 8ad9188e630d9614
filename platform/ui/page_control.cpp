/*
 * Keeps a page control's list of sheets in step with the tabs of a QTabWidget. A sheet's
 * SetPageControl drives both joining and leaving, through InsertPage and RemovePage, and the two
 * classes share the sheet's pageControl_ pointer and the control's pages_. Every change to a
 * sheet's look, or to the image list, ends in ShowTab, which writes the whole tab anew.
 */
#include "platform/ui/page_control.h"

#include "platform/ui/image_list.h"

#include <QTabWidget>

#include <algorithm>

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner, new QTabWidget) {
  changed_ = QObject::connect(Tabs(), &QTabWidget::currentChanged, [this](int) {
    if (OnChange) OnChange(this);
  });
}

TPageControl::~TPageControl() {
  Destroying();
  // The slot captures this, so it is cut before the pages and the tab widget are torn down.
  QObject::disconnect(changed_);
  WatchImages(nullptr);
  // A sheet that outlives the control must not call RemovePage on it from its own destructor.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
}

QTabWidget* TPageControl::Tabs() const { return static_cast<QTabWidget*>(Widget()); }

void TPageControl::InsertPage(TTabSheet* page) {
  // Listed before addTab, because adding the first tab emits currentChanged, and an OnChange
  // handler may ask for ActivePage.
  pages_.push_back(page);
  Tabs()->addTab(page->Widget(), page->Caption());
  page->ShowTab();
}

void TPageControl::RemovePage(TTabSheet* page) {
  const int index = Tabs()->indexOf(page->Widget());
  if (index >= 0) Tabs()->removeTab(index);
  std::erase(pages_, page);
}

TTabSheet* TPageControl::ActivePage() const {
  const int index = ActivePageIndex();
  return index >= 0 ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->pageControl_ == this) Tabs()->setCurrentWidget(page->Widget());
}

int TPageControl::ActivePageIndex() const {
  // Matched by widget, so the result is a position in pages_ and not a tab number; no current
  // widget gives -1.
  QWidget* current = Tabs()->currentWidget();
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i]->Widget() == current) return static_cast<int>(i);
  return -1;
}

void TPageControl::SetActivePageIndex(int index) {
  if (index >= 0 && index < PageCount()) SetActivePage(pages_[static_cast<size_t>(index)]);
}

void TPageControl::SetTabPosition(TTabPosition value) {
  tabPosition_ = value;
  // Indexed by TTabPosition, so the order must follow that enum: tpLeft is 2 and picks West.
  static constexpr QTabWidget::TabPosition kPositions[] = {QTabWidget::North, QTabWidget::South, QTabWidget::West,
                                                           QTabWidget::East};
  Tabs()->setTabPosition(kPositions[value]);
}

void TPageControl::SetImages(TImageList* value) {
  if (value == images_) return;
  WatchImages(value);
  for (TTabSheet* page : pages_) page->ShowTab();
}

void TPageControl::WatchImages(TImageList* list) {
  if (images_) images_->UnRegisterChanges(this);
  images_ = list;
  if (!images_) return;
  images_->RegisterChanges(this, [this] {
        for (TTabSheet* page : pages_) page->ShowTab();
      },
      [this] {
        // Cleared before the redraw, so ShowTab finds no list and takes the icons off.
        images_ = nullptr;
        for (TTabSheet* page : pages_) page->ShowTab();
      });
}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {}

TTabSheet::~TTabSheet() {
  Destroying();
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  if (pageControl == pageControl_) return;
  if (pageControl_) pageControl_->RemovePage(this);
  // Set before InsertPage, whose ShowTab returns at once while pageControl_ is null.
  pageControl_ = pageControl;
  SetParent(pageControl);
  if (pageControl_) pageControl_->InsertPage(this);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::ShowTab() {
  if (!pageControl_) return;
  QTabWidget* tabs = pageControl_->Tabs();
  const int index = tabs->indexOf(Widget());
  if (index < 0) return;
  tabs->setTabText(index, Caption());
  tabs->setTabToolTip(index, Hint());
  tabs->setTabVisible(index, tabVisible_);
  TImageList* images = pageControl_->images_;
  // With 3 images, indexes 0 to 2 give a picture; -1 or 3 clears the icon. The icon size set below
  // holds for all tabs of the control.
  const bool pictured = images && imageIndex_ >= 0 && imageIndex_ < images->Count();
  tabs->setTabIcon(index, pictured ? images->Icon(imageIndex_) : QIcon());
  if (pictured) tabs->setIconSize(QSize(images->Width(), images->Height()));
}

void TTabSheet::SetImageIndex(int value) {
  imageIndex_ = value;
  ShowTab();
}

void TTabSheet::SetTabVisible(bool value) {
  tabVisible_ = value;
  ShowTab();
}

void TTabSheet::SetText(const QString& value) {
  TWinControl::SetText(value);
  ShowTab();
}

void TTabSheet::SetHintText(const QString& value) {
  SetHint(value);
  ShowTab();
}
