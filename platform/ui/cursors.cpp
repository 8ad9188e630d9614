/*
 * Resolves cursor slot ids to Qt cursors and shows them at two levels: an application-wide
 * override for the screen cursor and a cursor on each control's widget. A lookup tries the
 * registered slots first, then the standard cursors, then crDefault. A widget carries its slot id
 * as a dynamic property, so replacing a slot's cursor can find and refresh the widgets showing it.
 * Pictures registered by name turn into cursors at their first load.
 */
#include "platform/ui/cursors.h"

#include "platform/rtl/sys_utils.h"
#include "platform/ui/controls.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <map>

namespace {

// The control's slot is kept on its widget, so that a slot that changes can find
// the widgets showing it.
constexpr char kCursorSlotProperty[] = "TControl.Cursor";
// The cursor the widget class sets for itself (a line edit's I-beam), which
// crDefault shows again.
constexpr char kOwnCursorProperty[] = "TControl.OwnCursor";

struct TCursorResource {
  TCursorImage image;
  HCURSOR loaded;  // made at the first load
};

// A function-local static is built at the first call, so a registration made while other globals
// are still being constructed finds a ready map.
std::map<QString, TCursorResource>& CursorResources() {
  static std::map<QString, TCursorResource> resources;
  return resources;
}

std::map<int, HCURSOR>& CursorSlots() {
  static std::map<int, HCURSOR> cursors;
  return cursors;
}

HCURSOR MakeCursor(Qt::CursorShape shape) { return std::make_shared<const QCursor>(shape); }

// The longest row sets the width, and shorter rows end in transparent pixels: the rows "#." and
// "#" give a 2 x 2 picture whose pixel (1, 1) stays transparent.
HCURSOR MakeCursor(const TCursorImage& image) {
  int width = 0;
  for (const QString& row : image.Rows) width = std::max(width, static_cast<int>(row.size()));
  // At least 1 x 1: an image without rows would otherwise give a null QImage.
  QImage picture(std::max(width, 1), std::max(static_cast<int>(image.Rows.size()), 1), QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  for (int y = 0; y < image.Rows.size(); ++y) {
    const QString& row = image.Rows[y];
    for (int x = 0; x < row.size(); ++x) {
      if (row[x] == u'#') picture.setPixel(x, y, qRgba(0, 0, 0, 255));
      else if (row[x] == u'.') picture.setPixel(x, y, qRgba(255, 255, 255, 255));
    }
  }
  return std::make_shared<const QCursor>(QPixmap::fromImage(picture), image.HotX, image.HotY);
}

// The toolkit's standard cursors, made on first use; null for an id that is none.
HCURSOR StandardCursor(int id) {
  static std::map<int, HCURSOR> made;
  if (auto it = made.find(id); it != made.end()) return it->second;
  Qt::CursorShape shape;
  switch (id) {
    case crDefault: case crArrow: shape = Qt::ArrowCursor; break;
    case crNone: shape = Qt::BlankCursor; break;
    case crCross: shape = Qt::CrossCursor; break;
    case crIBeam: shape = Qt::IBeamCursor; break;
    case crSizeNESW: shape = Qt::SizeBDiagCursor; break;
    case crSizeNS: shape = Qt::SizeVerCursor; break;
    case crSizeNWSE: shape = Qt::SizeFDiagCursor; break;
    case crSizeWE: shape = Qt::SizeHorCursor; break;
    case crUpArrow: shape = Qt::UpArrowCursor; break;
    case crHourGlass: case crSQLWait: shape = Qt::WaitCursor; break;
    case crDrag: shape = Qt::DragMoveCursor; break;
    case crMultiDrag: shape = Qt::DragCopyCursor; break;
    case crNoDrop: case crNo: shape = Qt::ForbiddenCursor; break;
    case crHSplit: shape = Qt::SplitHCursor; break;
    case crVSplit: shape = Qt::SplitVCursor; break;
    case crAppStart: shape = Qt::BusyCursor; break;
    case crHelp: shape = Qt::WhatsThisCursor; break;
    case crHandPoint: shape = Qt::PointingHandCursor; break;
    case crSizeAll: shape = Qt::SizeAllCursor; break;
    default: return nullptr;
  }
  // Unknown ids have returned above, so the map never holds a null cursor.
  return made[id] = MakeCursor(shape);
}

// Cursors never returns null, so its result can be dereferenced here. For crDefault the cursor
// saved by TControl::SetCursor comes back; without one, unsetCursor lets the widget follow its
// parent again.
void ShowSlotOn(QWidget* widget, TCursor id) {
  if (id != crDefault) {
    widget->setCursor(*Screen->Cursors(id));
    return;
  }
  const QVariant own = widget->property(kOwnCursorProperty);
  if (own.isValid())
    widget->setCursor(own.value<QCursor>());
  else
    widget->unsetCursor();
}

}  // namespace

TScreen* const Screen = new TScreen();

void RegisterCursorResource(const QString& name, const TCursorImage& image) {
  // Replacing a resource also drops its loaded cursor, so the next LoadCursor draws the new
  // picture. Slots filled earlier keep the old cursor alive through their shared pointer.
  CursorResources()[UpperCase(name)] = TCursorResource{image, nullptr};
}

HCURSOR LoadCursor(const QString& name) {
  auto it = CursorResources().find(UpperCase(name));
  if (it == CursorResources().end()) return nullptr;
  // QPixmap needs a running QGuiApplication, so the cursor is made here; registering stores only
  // text and works before the application exists.
  if (!it->second.loaded) it->second.loaded = MakeCursor(it->second.image);
  return it->second.loaded;
}

void TScreen::SetCursor(TCursor value) {
  cursor_ = value;
  ApplyScreenCursor();
}

// A registered cursor hides the standard one of the same id. The recursion ends after one step,
// because crDefault is either registered or the arrow: an empty slot 21 becomes Cursors(0).
HCURSOR TScreen::Cursors(int id) const {
  if (auto it = CursorSlots().find(id); it != CursorSlots().end()) return it->second;
  if (HCURSOR standard = StandardCursor(id)) return standard;
  return Cursors(crDefault);
}

void TScreen::SetCursors(int id, HCURSOR cursor) {
  if (cursor)
    CursorSlots()[id] = std::move(cursor);
  else
    CursorSlots().erase(id);
  // The override holds its own copy of the cursor, so a changed slot must be applied again.
  if (cursor_ == id) ApplyScreenCursor();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* widget : QApplication::allWidgets()) {
    // Without the isValid test, a widget that never got a Cursor would read as 0 and match
    // crDefault.
    const QVariant slot = widget->property(kCursorSlotProperty);
    if (slot.isValid() && slot.toInt() == id) ShowSlotOn(widget, static_cast<TCursor>(id));
  }
}

namespace {
QSize PrimaryScreenSize() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QSize();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize();
}

// Null without a GUI application or an attached screen; callers must supply their own fallback.
const QScreen* PrimaryScreen() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::primaryScreen();
}
}  // namespace

int TScreen::PixelsPerInch() const {
  const QScreen* screen = PrimaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

int TScreen::ColorDepth() const {
  const QScreen* screen = PrimaryScreen();
  return screen ? screen->depth() : 24;
}

TRect TScreen::WorkAreaRect() const {
  const QScreen* screen = PrimaryScreen();
  if (!screen) return TRect{};
  const QRect area = screen->availableGeometry();
  // TRect gets exclusive edges. QRect::right() is one less than left + width: for a width of 1920
  // from 0 it gives 1919, where this gives 1920.
  return Rect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
}

int TScreen::Width() const { return PrimaryScreenSize().width(); }
int TScreen::Height() const { return PrimaryScreenSize().height(); }

// Qt stacks override cursors. overridden_ records that this object has pushed one, so a change
// from one cursor to another replaces that entry, and a single restore on crDefault removes it.
void TScreen::ApplyScreenCursor() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (cursor_ == crDefault) {
    if (overridden_) QGuiApplication::restoreOverrideCursor();
    overridden_ = false;
    return;
  }
  const QCursor& cursor = *Cursors(cursor_);
  if (overridden_) {
    QGuiApplication::changeOverrideCursor(cursor);
  } else {
    QGuiApplication::setOverrideCursor(cursor);
    overridden_ = true;
  }
}

// ---- TControl::Cursor -----------------------------------------------------------

TCursor TControl::Cursor() const {
  const QVariant slot = Widget()->property(kCursorSlotProperty);
  return slot.isValid() ? static_cast<TCursor>(slot.toInt()) : crDefault;
}

void TControl::SetCursor(TCursor value) {
  QWidget* widget = Widget();
  // Must run before the slot property is written: from then on the widget may show a cursor set
  // here, not its own. WA_SetCursor tells a cursor set on the widget from one inherited from its
  // parent.
  if (!widget->property(kCursorSlotProperty).isValid() && widget->testAttribute(Qt::WA_SetCursor))
    widget->setProperty(kOwnCursorProperty, QVariant::fromValue(widget->cursor()));
  widget->setProperty(kCursorSlotProperty, static_cast<int>(value));
  ShowSlotOn(widget, value);
}
