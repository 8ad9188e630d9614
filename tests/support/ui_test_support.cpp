/*
 * Lets tests act as the user of a window and look at the result: it turns mouse, wheel, touch and
 * key actions into Qt events for a control's widget, serves messages until a condition holds, and
 * reads back pixels, tabs, visible areas and layout faults. Most senders deliver with sendEvent,
 * so the handlers have run when the call returns; what reaches the program through its message
 * queue needs one of the waiting functions afterwards. The fault collectors walk the control tree
 * from a root and return texts, empty when nothing was found. The dialog helpers share
 * TDialogScript's global state: real dialogs appear only while scripting is off, so those that
 * need them switch it off and on again around their work. Helpers for a dialog that is already
 * open act on the active modal widget and have to run from within its modal loop, for example from
 * a timer.
 */
#include "tests/support/ui_test_support.h"

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/control_types.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/timers.h"
#include "platform/ui/tree_view.h"
#include "tests/support/font_file.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QWheelEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QImage>
#include <QPainter>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QTabBar>
#include <QTest>
#include <QTabWidget>
#include <QTouchEvent>
#include <QWidget>

#include <csignal>
#include <memory>
#include <thread>
#include <typeinfo>

namespace {

// How long a wait serves messages at most before it looks at its condition
// again: a unit streaming faster than the program takes its traces never
// leaves the queue empty.
constexpr std::chrono::milliseconds kServeRound{100};

}  // namespace

// Holds the setting for the life of the object. The destructor sets false and not an earlier
// value, so the inner of two nested objects would end it for both.
TFramesKnownOnlyOnceShown::TFramesKnownOnlyOnceShown() { SetWindowFramesKnownOnlyOnceShown(true); }
TFramesKnownOnlyOnceShown::~TFramesKnownOnlyOnceShown() { SetWindowFramesKnownOnlyOnceShown(false); }

// Messages are served before the condition is looked at, so even a limit of zero gives one round
// and one check. The deadline is tested after the condition: a condition that comes true in the
// last round still counts as met. A call can therefore run past the limit by about one round.
bool ProcessMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Application->ProcessMessages(kServeRound);
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The short sleep leaves the processor to other threads whose work the condition may be
    // waiting for.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Serves one more round after the condition is met, so that messages posted by the step that met
// it are handled before the test looks. The result is still that of the wait, whatever the last
// round does.
bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const bool reached = ProcessMessagesUntil(done, limit);
  Application->ProcessMessages(kServeRound);
  return reached;
}

// Goes through HandleMessage, one call at a time, where ProcessMessagesUntil uses ProcessMessages.
// The condition is tested first, so nothing is handled when it already holds.
bool HandleMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // A wake-up, so that a HandleMessage waiting for a message never outlives the limit.
  const UINT_PTR wake = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, uint32_t) {});
  bool met = true;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      met = false;
      break;
    }
    Application->HandleMessage();
  }
  // Reached on both ways out of the loop, so the wake-up timer does not go on ticking in the rest
  // of the test.
  KillTimer(nullptr, wake);
  return met;
}

// The handler keeps a plain pointer to this object, so the object must stay where it is while it
// is installed. Descriptions are collected here in place of failing the test.
TUnexpectedDialogRecorder::TUnexpectedDialogRecorder() {
  TDialogScript::SetUnexpectedHandler([this](const QString& description) { descriptions_.push_back(description); });
}

// Puts the failing handler back, not whichever was there before. This also drops the pointer to
// this object before its list of descriptions goes.
TUnexpectedDialogRecorder::~TUnexpectedDialogRecorder() { InstallFailingDialogHandler(); }

// The old object goes first, so the two never exist together. Nothing keeps the result of new
// here: the rest of the program finds the object through the global Application, and main deletes
// it through that. A pointer to the old object taken before this call is dead afterwards.
void RecreateApplication() {
  delete Application;
  new TApplication();
}

// ADD_FAILURE marks the test as failed but does not leave it, so the code that asked for the
// dialog runs on.
void InstallFailingDialogHandler() {
  TDialogScript::SetUnexpectedHandler(
      [](const QString& description) { ADD_FAILURE() << description.toStdString(); });
}

// grab renders the widget and its children into a picture, so this works without the window being
// on the screen. The point counts in picture pixels, which are the widget's own coordinates as
// long as the device pixel ratio is 1, and must lie inside the picture.
TColor ShownColor(TControl& control, int x, int y) {
  const QImage image = control.Widget()->grab().toImage();
  return QColorToColor(image.pixelColor(x, y));
}

// Reads the grabbed picture as it is: a conversion to RGB32, as in ShownPixels, would make each
// pixel opaque and lose the answer.
int ShownAlpha(TControl& control, int x, int y) {
  return control.Widget()->grab().toImage().pixelColor(x, y).alpha();
}

namespace {

// Needs a picture with 32 bits a pixel, since the rows are read as QRgb; both callers convert to
// RGB32 first. Rows are joined from the top without gaps, so a picture of 3 x 2 gives 24 bytes,
// and two results can be compared byte for byte.
TShownPixels PixelsOf(const QImage& image) {
  TShownPixels shown;
  shown.Width = image.width();
  shown.Height = image.height();
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    shown.Pixels.append(reinterpret_cast<const char*>(row), static_cast<qsizetype>(image.width()) * 4);
    // A set keeps one entry for each colour, so its size is the number of different colours: a
    // plain surface gives 1, an empty picture 0.
    for (int x = 0; x < image.width(); ++x) colours.insert(row[x]);
  }
  shown.Colours = static_cast<int>(colours.size());
  return shown;
}

}  // namespace

TShownPixels ShownPixels(TControl& control) {
  return PixelsOf(control.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// Reads what the screen shows of the whole top-level window that holds the control, not the
// control alone, where ShownPixels has the control drawn afresh. Asking for winId creates the
// native window if there is none yet.
TShownPixels ScreenPixels(TControl& control) {
  QWidget* window = control.Widget()->window();
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return PixelsOf(screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32));
}

// The event goes straight to the control's widget: Qt does not look up which widget lies under the
// point, so a covered control gets it as well. The point is in the widget's coordinates.
void SendMouse(TControl& control, TTestMouseAction action, TMouseButton button, bool held, bool ctrl, int x, int y) {
  QWidget* widget = control.Widget();
  const Qt::MouseButton qtButton = button == mbRight ? Qt::RightButton : button == mbMiddle ? Qt::MiddleButton
                                                                                            : Qt::LeftButton;
  const QEvent::Type type = action == maPress     ? QEvent::MouseButtonPress
                            : action == maRelease ? QEvent::MouseButtonRelease
                                                  : QEvent::MouseMove;
  // Qt's buttons are those down after the event, so a release reports none. A move with held set
  // and mbLeft has no button of its own but the left one in this set, which is how a drag looks.
  const Qt::MouseButtons buttons = action == maRelease || !held ? Qt::NoButton : Qt::MouseButtons(qtButton);
  const QPointF pos(x, y);
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), action == maMove ? Qt::NoButton : qtButton, buttons,
                    ctrl ? Qt::ControlModifier : Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

namespace {

Qt::MouseButton QtButtonOf(TMouseButton button) {
  return button == mbRight ? Qt::RightButton : button == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}

// A TShiftState mixes keys and mouse buttons, which Qt keeps apart. This takes the keys out of it
// and QtButtonsHeld the buttons, so both are applied to the same value.
Qt::KeyboardModifiers QtModifiersOf(TShiftState shift) {
  Qt::KeyboardModifiers keys = Qt::NoModifier;
  if (shift.Contains(ssShift)) keys |= Qt::ShiftModifier;
  if (shift.Contains(ssAlt)) keys |= Qt::AltModifier;
  if (shift.Contains(ssCtrl)) keys |= Qt::ControlModifier;
  return keys;
}

Qt::MouseButtons QtButtonsHeld(TShiftState shift) {
  Qt::MouseButtons held = Qt::NoButton;
  if (shift.Contains(ssLeft)) held |= Qt::LeftButton;
  if (shift.Contains(ssRight)) held |= Qt::RightButton;
  if (shift.Contains(ssMiddle)) held |= Qt::MiddleButton;
  return held;
}

}  // namespace

// Unlike SendMouse, this takes the other held buttons and the keys from shift, so chords can be
// given.
void SendMouseShift(TControl& control, TTestMouseAction action, TMouseButton button, TShiftState shift, int x,
                    int y) {
  QWidget* widget = control.Widget();
  const Qt::MouseButton qtButton = QtButtonOf(button);
  Qt::MouseButtons held = QtButtonsHeld(shift);
  QEvent::Type type = QEvent::MouseMove;
  if (action == maPress) {
    type = QEvent::MouseButtonPress;
    // The pressed button belongs to the set even if the caller left it out of shift. With ssLeft
    // in shift, pressing the right button reports left and right, and releasing it at line's other
    // branch reports left alone.
    held |= qtButton;
  } else if (action == maRelease) {
    type = QEvent::MouseButtonRelease;
    held &= ~Qt::MouseButtons(qtButton);
  }
  const QPointF pos(x, y);
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), action == maMove ? Qt::NoButton : qtButton, held,
                    QtModifiersOf(shift));
  QApplication::sendEvent(widget, &event);
}

namespace {

// As a mouse gives it: press, release, the double click, release.
void SendDoubleClickEvents(QWidget* widget, const QPointF& pos) {
  const QEvent::Type steps[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                QEvent::MouseButtonRelease};
  for (const QEvent::Type type : steps) {
    // The double click event stands for the second press, so it too reports the button as down;
    // both releases report none.
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }
}

}  // namespace

void SendMouseDoubleClick(TControl& control, int x, int y) { SendDoubleClickEvents(control.Widget(), QPointF(x, y)); }

// The delta goes in as the vertical angle in eighths of a degree, so 120 is one notch of a common
// wheel and a positive value turns away from the user. The pixel delta stays empty, which leaves
// receivers the angle to go by.
void SendMouseWheel(TControl& control, int delta, TShiftState shift, int x, int y) {
  QWidget* widget = control.Widget();
  const QPointF pos(x, y);
  QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), QtButtonsHeld(shift),
                    QtModifiersOf(shift), Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

void SendTreeMouse(TTreeView& tree, TTestMouseAction action, TMouseButton button, int x, int y) {
  auto* view = qobject_cast<QAbstractScrollArea*>(tree.Widget());
  // A scroll area shows its rows in the viewport, a child widget, and takes mouse input there. The
  // point is therefore counted from the viewport's corner, without the frame or a header around
  // it.
  QWidget* rows = view ? view->viewport() : tree.Widget();
  const Qt::MouseButton qtButton = QtButtonOf(button);
  const QEvent::Type type = action == maPress     ? QEvent::MouseButtonPress
                            : action == maRelease ? QEvent::MouseButtonRelease
                                                  : QEvent::MouseMove;
  // Only a press reports a held button here, so a move sent this way is a hover and not a drag.
  const Qt::MouseButtons held = action == maPress ? Qt::MouseButtons(qtButton) : Qt::NoButton;
  const QPointF pos(x, y);
  QMouseEvent event(type, pos, rows->mapToGlobal(pos), action == maMove ? Qt::NoButton : qtButton, held,
                    Qt::NoModifier);
  QApplication::sendEvent(rows, &event);
}

// Only the event is sent. The real cursor stays where it was, so code that asks for QCursor::pos()
// sees no change.
void SendMouseLeave(TControl& control) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(control.Widget(), &event);
}

void SendMouseEnter(TControl& control, int x, int y) {
  QWidget* widget = control.Widget();
  const QPointF local(x, y);
  QEnterEvent event(local, local, widget->mapToGlobal(local));
  QApplication::sendEvent(widget, &event);
}

// Sends all the points as one event, as a touch screen reports its fingers together. The caller
// has to keep each finger's ID the same from down to up, since Qt tells the points apart by it.
void SendTouch(TControl& control, const std::vector<TTestTouchPoint>& points) {
  // Kept for the whole process: a device freed after the application object
  // at exit would take Qt's device list down with it.
  static QPointingDevice* screen =
      new QPointingDevice(QStringLiteral("test touch screen"), 7001, QInputDevice::DeviceType::TouchScreen,
                          QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
  QWidget* widget = control.Widget();
  QList<QEventPoint> list;
  // Both start true and are cleared by the first point that differs. An empty list leaves both
  // true and goes out as a TouchBegin, because that is tested first.
  bool allDown = true, allUp = true;
  for (const TTestTouchPoint& p : points) {
    const QEventPoint::State state = p.State == tsDown ? QEventPoint::Pressed
                                     : p.State == tsUp ? QEventPoint::Released
                                                       : QEventPoint::Updated;
    allDown = allDown && p.State == tsDown;
    allUp = allUp && p.State == tsUp;
    const QPointF local(p.X, p.Y);
    list.append(QEventPoint(p.ID, state, local, widget->mapToGlobal(local)));
  }
  // Begin and end are for the whole set of fingers. One finger already down while a second is
  // pressed makes a TouchUpdate, with the second point marked as pressed inside it.
  const QEvent::Type type = allDown ? QEvent::TouchBegin : allUp ? QEvent::TouchEnd : QEvent::TouchUpdate;
  QTouchEvent event(type, screen, Qt::NoModifier, list);
  QApplication::sendEvent(widget, &event);
}

// Acts on the popup that is active now, so with a submenu open one call is meant for that one
// level. A popup that is no QMenu, such as a combo box's list, gives false. True says that Escape
// was sent, not that the menu went.
bool EscapeTopPopupMenu() {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return false;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(menu, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(menu, &release);
  return true;
}

void UserTitleDoubleClick(TForm& form) {
  // An MDI child's title bar is drawn by the frame around it, which is the parent of the form's
  // widget; other forms take the events themselves.
  QWidget* window = form.FormStyle() == fsMDIChild ? form.Widget()->parentWidget() : form.Widget();
  const int titleHeight = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  // A third of the width keeps clear of the icon on one side and the buttons on the other. A
  // window 300 wide with a title 24 high is hit at (100, 12).
  SendDoubleClickEvents(window, QPointF(window->width() / 3.0, titleHeight / 2.0));
}

// close asks by a close event, which the form can refuse, so the window may still be there
// afterwards. For an MDI child the frame is asked, as its own close button would do.
void UserCloseWindow(TForm& form) {
  QWidget* window = form.FormStyle() == fsMDIChild ? form.Widget()->parentWidget() : form.Widget();
  window->close();
}

void ClickChildCloseButton(TForm& form, bool moved) {
  auto* frame = qobject_cast<QMdiSubWindow*>(form.Widget()->parentWidget());
  if (!frame) {
    ADD_FAILURE() << "no MDI child";
    return;
  }
  // The style works out where the close button lies from this option. Flags and state have to be
  // the frame's own, because they decide which buttons the title has and so where each one stands.
  QStyleOptionTitleBar options;
  options.initFrom(frame);
  options.subControls = QStyle::SC_All;
  options.titleBarFlags = frame->windowFlags();
  options.titleBarState = frame->windowState();
  options.rect = QRect(0, 0, frame->width(), frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &options, frame));
  const QPoint button =
      frame->style()->subControlRect(QStyle::CC_TitleBar, &options, QStyle::SC_TitleBarCloseButton, frame).center();
  // With moved false the press comes without a mouse move before it, as when a window appears
  // under a resting mouse.
  if (moved) QTest::mouseMove(frame, button);
  QTest::mousePress(frame, Qt::LeftButton, {}, button);
  QTest::mouseRelease(frame, Qt::LeftButton, {}, button);
}

// Defined ahead of the destructor below, because a unique_ptr can delete only a complete type.
struct TEscapedBoxes::TWatch {
  QTimer timer;
};

// Turns scripting off so that real message boxes come up. The call that shows a box blocks in its
// modal loop, and the timer fires inside that loop, notes the text and presses Escape.
TEscapedBoxes::TEscapedBoxes() : watch_(std::make_unique<TWatch>()) {
  TDialogScript::Enable(false);
  QObject::connect(&watch_->timer, &QTimer::timeout, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box can be the active modal widget before it is visible; it is left for a later tick.
    if (!box || !box->isVisible()) return;
    texts_.push_back(box->text());
    QTest::keyClick(box, Qt::Key_Escape);
  });
  watch_->timer.start(10);
}

// The timer stops first, so no box is escaped once scripting is on again. Scripting is switched on
// whatever it was before.
TEscapedBoxes::~TEscapedBoxes() {
  watch_->timer.stop();
  TDialogScript::Enable(true);
}

// Does what a user does with Move or Size in the system menu of an MDI child: choose the entry,
// move the mouse, press Enter. Any command but SC_MOVE means Size. False means that there is no
// frame or that the entry was hidden or disabled.
bool UserWindowMenuMoveOrSize(TForm& form, WPARAM command, int dx, int dy) {
  auto* frame = qobject_cast<QMdiSubWindow*>(form.Widget()->parentWidget());
  if (!frame) return false;
  QMenu* menu = frame->systemMenu();
  // What the menu shows is settled as it opens.
  emit menu->aboutToShow();
  // The entries are found by their text, translated in QMdiSubWindow's own context, so the
  // comparison holds in whatever language Qt's texts are loaded.
  const QString text = command == SC_MOVE ? QMdiSubWindow::tr("&Move") : QMdiSubWindow::tr("&Size");
  QAction* chosen = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == text && action->isVisible() && action->isEnabled()) {
      chosen = action;
      break;
    }
  emit menu->aboutToHide();
  if (!chosen) return false;
  chosen->trigger();
  // The frame follows the mouse until Enter ends the move or the resize.
  const QPointF from = frame->mapFromGlobal(QCursor::pos());
  // The distance counts from the cursor's present place, not from a corner of the frame, so dx and
  // dy are how far the mouse travels.
  const QPointF to = from + QPointF(dx, dy);
  QMouseEvent move(QEvent::MouseMove, to, frame->mapToGlobal(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &move);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(frame, &enter);
  // A grab left behind would draw the mouse events of later steps to this frame.
  if (QWidget::mouseGrabber() == frame) frame->releaseMouse();
  return true;
}

// Drags the frame by the mouse: SC_MOVE takes it by the title bar, anything else by its lower
// right corner, two pixels inside the edge so that the press lands on the border.
void UserFrameDrag(TForm& form, WPARAM command, int dx, int dy) {
  QWidget* frame = form.Widget()->parentWidget();
  const int titleHeight = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
  const QPointF from = command == SC_MOVE ? QPointF(frame->width() / 3.0, titleHeight / 2.0)
                                          : QPointF(frame->width() - 2.0, frame->height() - 2.0);
  // The frame moves under the mouse: each event is given where the frame is now.
  auto send = [frame](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    // The caller gives global places and the local one is worked out afresh for each event. A
    // local place computed before the drag would be off by as much as the frame has moved since.
    const QPointF local = frame->mapFromGlobal(global);
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(frame, &event);
  };
  // Taken once, before anything moves, and global, so the later steps keep a fixed origin.
  const QPointF start = frame->mapToGlobal(from);
  // The mouse comes over the place first, as the frame expects.
  QMouseEvent hover(QEvent::MouseMove, from, start, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &hover);
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  // The way is covered in quarters, each counted from the start so that no rounding adds up: a dx
  // of 10 gives 2.5, 5, 7.5 and 10. The last step is already at the end, so the release moves
  // nothing further.
  for (int step = 1; step <= 4; ++step)
    send(QEvent::MouseMove, start + QPointF(dx * step / 4.0, dy * step / 4.0), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start + QPointF(dx, dy), Qt::NoButton);
}

// The key is given as unknown, so a control can go only by the text. There are no releases;
// TypeKeys sends real keys with both halves.
void SendText(TControl& control, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(control.Widget(), &press);
  }
}

namespace {

// Goes directly to the control's widget, past Qt's shortcut handling: a menu shortcut does not
// fire on it. SendWindowKey is the way to test shortcuts.
void SendKeyEvent(TControl& control, QEvent::Type type, WORD key, TShiftState shift, const QString& text) {
  Qt::KeyboardModifiers modifiers;
  if (shift.Contains(ssShift)) modifiers |= Qt::ShiftModifier;
  if (shift.Contains(ssCtrl)) modifiers |= Qt::ControlModifier;
  if (shift.Contains(ssAlt)) modifiers |= Qt::AltModifier;
  QKeyEvent event(type, QtKeyFromVirtualKey(key), modifiers, text);
  QApplication::sendEvent(control.Widget(), &event);
}

}  // namespace

void SendKeyDown(TControl& control, WORD key, TShiftState shift, const QString& text) {
  SendKeyEvent(control, QEvent::KeyPress, key, shift, text);
}

void SendKeyUp(TControl& control, WORD key, TShiftState shift, const QString& text) {
  SendKeyEvent(control, QEvent::KeyRelease, key, shift, text);
}

void TypeKeys(TControl& control, const QString& text) {
  for (const QChar ch : text) {
    const QChar upper = ch.toUpper();
    WORD key = 0;
    // Virtual key codes of letters and digits are their capital ASCII codes. A character that is
    // none of these, nor a minus or underscore, goes with key 0 and only its text.
    if ((upper >= u'A' && upper <= u'Z') || (ch >= u'0' && ch <= u'9')) key = upper.unicode();
    if (ch == u'-' || ch == u'_') key = VK_OEM_MINUS;
    // Shift is reported where a keyboard would need it. For "a_B" the keys are A without Shift,
    // VK_OEM_MINUS with Shift and B with Shift, each carrying the character as typed.
    const TShiftState shift = ch == u'_' || (ch.isLetter() && ch.isUpper()) ? TShiftState{ssShift} : TShiftState{};
    SendKeyDown(control, key, shift, QString(ch));
    SendKeyUp(control, key, shift, QString(ch));
  }
}

// Answers for any popup of the program, a combo box's list as well as a menu, which is what
// DropDownList relies on.
bool PopupMenuUp() { return QApplication::activePopupWidget() != nullptr; }

// The cast is unchecked, so the combo's widget has to be a QComboBox. The result says whether the
// popup state came about within the default limit; another popup left open would count as the
// list.
bool DropDownList(TComboBox& combo, bool open) {
  auto* box = static_cast<QComboBox*>(combo.Widget());
  if (open)
    box->showPopup();
  else
    box->hidePopup();
  return ProcessMessagesUntil([open] { return PopupMenuUp() == open; });
}

void SendKey(TControl& control, WORD key, const QString& text) {
  const int qtKey = QtKeyFromVirtualKey(key);
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(control.Widget(), &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(control.Widget(), &release);
}

// Plays Qt's order for a key that may be a shortcut: the focused widget is first offered a
// ShortcutOverride, and only if it accepts does the key reach it as a normal press.
bool SendKeyBeforeShortCuts(TControl& control, WORD key) {
  const int qtKey = QtKeyFromVirtualKey(key);
  QKeyEvent override(QEvent::ShortcutOverride, qtKey, Qt::NoModifier);
  // The offer starts as refused, so an accepted one can only mean that the control claimed the
  // key.
  override.ignore();
  QApplication::sendEvent(control.Widget(), &override);
  // False means that the control leaves the key to the shortcuts; it then gets neither press nor
  // release.
  if (!override.isAccepted()) return false;
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
  QApplication::sendEvent(control.Widget(), &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
  QApplication::sendEvent(control.Widget(), &release);
  return true;
}

// Uses QTest::keyClick on the window, which takes the key through Qt's shortcut handling, unlike
// the senders above. Shortcuts belong to the active window, so the window is made active and
// waited for first.
void SendWindowKey(TForm& form, WORD key, TShiftState shift) {
  QWidget* window = form.Widget()->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  ProcessMessagesUntil([window] { return QApplication::activeWindow() == window; });
  Qt::KeyboardModifiers modifiers;
  if (shift.Contains(ssShift)) modifiers |= Qt::ShiftModifier;
  if (shift.Contains(ssCtrl)) modifiers |= Qt::ControlModifier;
  if (shift.Contains(ssAlt)) modifiers |= Qt::AltModifier;
  QTest::keyClick(window, static_cast<Qt::Key>(QtKeyFromVirtualKey(key)), modifiers);
}

namespace {

QByteArray PixelBytes(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  QByteArray bytes;
  for (int y = 0; y < rgb.height(); ++y)
    bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), static_cast<qsizetype>(rgb.width()) * 4);
  return bytes;
}

}  // namespace

// Gives one entry for each tab, hidden ones included, so an index here is the index of the page in
// the tab widget. A control that is no QTabWidget gives an empty list.
std::vector<TShownTab> ShownTabs(TPageControl& pages, int iconSize) {
  std::vector<TShownTab> result;
  auto* tabs = dynamic_cast<QTabWidget*>(pages.Widget());
  if (!tabs) return result;
  QTabBar* bar = tabs->tabBar();
  // The strip is drawn once and each tab is cut out of it, so the entries all show the same
  // moment.
  const QImage strip = bar->grab().toImage();
  for (int i = 0; i < tabs->count(); ++i) {
    TShownTab tab;
    tab.ToolTip = tabs->tabToolTip(i);
    tab.Visible = tabs->isTabVisible(i);
    tab.LeftStrip = tabs->tabPosition() == QTabWidget::West;
    const QImage icon = tabs->tabIcon(i).pixmap(iconSize, iconSize).toImage();
    tab.Icon = PixelBytes(icon);
    // An icon counts as drawn as soon as one pixel differs from its upper left one. A missing
    // icon, or one of a single colour, leaves the flag unset.
    for (int y = 0; y < icon.height() && !tab.IconDrawn; ++y)
      for (int x = 0; x < icon.width() && !tab.IconDrawn; ++x) tab.IconDrawn = icon.pixel(x, y) != icon.pixel(0, 0);
    // Cuts the tab down to the part inside the strip. A tab that starts at 80 and is 60 wide, in a
    // strip of 100, reports a width of 20; one scrolled out entirely reports 0 and has no picture.
    const QRect rect = bar->tabRect(i).intersected(strip.rect());
    tab.Width = rect.width();
    tab.Height = rect.height();
    if (!rect.isEmpty()) tab.Drawn = PixelBytes(strip.copy(rect));
    result.push_back(std::move(tab));
  }
  return result;
}

// The colours run row by row from the top: in a picture 3 wide, the pixel at x 1, y 2 is number 7.
// Fewer than width times height values make at() throw. A format that Qt cannot write gives an
// empty result.
QByteArray EncodedPicture(int width, int height, const std::vector<uint32_t>& argb, const char* format) {
  QImage picture(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, argb.at(size_t(y) * size_t(width) + size_t(x)));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, format)) return {};
  return bytes;
}

// ---- Layout faults ---------------------------------------------------------------------

namespace {

// Walks up to the topmost parent and puts each name in front, so the path reads from the outermost
// control inwards, joined by dots.
std::string ControlPath(TControl& control) {
  std::string path;
  for (TControl* c = &control; c; c = c->Parent()) {
    std::string name = c->Name().toStdString();
    if (name.empty()) {
      // An unnamed control by its class (without the mangled name's length) and text.
      name = typeid(*c).name();
      // A class name such as "7TButton" becomes "TButton". With the first 24 characters of the
      // caption this is usually enough to find an unnamed control.
      name.erase(0, name.find_first_not_of("0123456789"));
      if (!c->Caption().isEmpty()) name += "\"" + c->Caption().left(24).toStdString() + "\"";
    }
    path = path.empty() ? name : name + "." + path;
  }
  return path;
}

// The text as shown: a mnemonic's ampersand takes no room.
QSize TextSize(const QWidget& widget, const QString& text) {
  return QFontMetrics(widget.font()).size(Qt::TextShowMnemonic, text);
}

// The room the style gives a push button's text and icon.
int PushButtonTextRoom(QPushButton& button) {
  // The option is filled with the button's real features because a style may take a different
  // share of the width for them.
  QStyleOptionButton option;
  option.initFrom(&button);
  option.features = QStyleOptionButton::None;
  if (button.isFlat()) option.features |= QStyleOptionButton::Flat;
  if (button.menu()) option.features |= QStyleOptionButton::HasMenu;
  if (button.autoDefault() || button.isDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  if (button.isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  int room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
  // The menu's arrow stands inside the contents area, so its width is not available to the text.
  if (button.menu()) room -= button.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button);
  return room;
}

// What the text of one control needs and gets, or nothing when it fits.
std::string TextFault(TControl& control) {
  // The kind of widget decides how the need is measured, and the first match returns. Text that
  // needs exactly what it has fits. Controls without text, and kinds not listed, give no fault.
  QWidget& widget = *control.Widget();
  auto fault = [](const QString& text, int needs, int has, const char* dimension = "wide") {
    return "text \"" + text.toStdString() + "\" needs " + std::to_string(needs) + " px " + dimension + ", has " +
           std::to_string(has);
  };
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
    if (label->wordWrap()) {
      // Wrapped text can always grow downwards, so the height it takes at the present width is
      // what counts.
      const int needs = label->heightForWidth(label->width());
      return needs > label->height() ? fault(label->text(), needs, label->height(), "high") : std::string();
    }
    const QSize needs = label->sizeHint();
    if (needs.width() > label->width()) return fault(label->text(), needs.width(), label->width());
    // Two pixels of missing height are let pass: a label that needs 17 is fine at 15 and reported
    // at 14. The width has no such allowance.
    if (needs.height() > label->height() + 2) return fault(label->text(), needs.height(), label->height(), "high");
    return {};
  }
  if (auto* button = qobject_cast<QPushButton*>(&widget)) {
    if (button->text().isEmpty()) return {};
    int needs = TextSize(*button, button->text()).width();
    // The icon takes its width and a gap of 4 from the text: 40 for the text and an icon of 16
    // need 60.
    if (!button->icon().isNull()) needs += button->iconSize().width() + 4;
    const int has = PushButtonTextRoom(*button);
    return needs > has ? fault(button->text(), needs, has) : std::string();
  }
  if (qobject_cast<QCheckBox*>(&widget) || qobject_cast<QRadioButton*>(&widget)) {
    auto& button = static_cast<QAbstractButton&>(widget);
    if (button.text().isEmpty()) return {};
    // The size hint includes the box or circle and its gap, so it is compared with the whole
    // width.
    const int needs = button.sizeHint().width();
    return needs > button.width() ? fault(button.text(), needs, button.width()) : std::string();
  }
  if (auto* box = qobject_cast<QGroupBox*>(&widget)) {
    if (box->title().isEmpty()) return {};
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isFlat()) option.features |= QStyleOptionFrame::Flat;
    // Asks the style where the title lies, since it is indented and the indent takes room too.
    const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // right() is the last pixel covered, not the one after it. A title from 8 that is 93 wide ends
    // at 100, which a box 100 wide no longer has, so it is reported as needing 101.
    return title.right() >= box->width() ? fault(box->title(), title.right() + 1, box->width()) : std::string();
  }
  if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
    // Other echo modes do not show the text itself, so its width would say nothing.
    if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) return {};
    // A line edit keeps two pixels beside its text on each side.
    const QMargins margins = edit->textMargins();
    // A contents width of 100 with no text margins and a frame of 1 leaves 100 - 4 - 2 = 94 for
    // the text.
    const int has = edit->contentsRect().width() - margins.left() - margins.right() - 4 -
                    2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const int needs = QFontMetrics(edit->font()).horizontalAdvance(edit->text());
    return needs > has ? fault(edit->text(), needs, has) : std::string();
  }
  if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
    if (combo->currentText().isEmpty()) return {};
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = combo->currentText();
    option.subControls = QStyle::SC_All;
    // Only the edit field counts: the arrow and the frame take their part of the combo box's
    // width.
    const int has =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    const int needs = QFontMetrics(combo->font()).horizontalAdvance(combo->currentText());
    return needs > has ? fault(combo->currentText(), needs, has) : std::string();
  }
  // Tested by the control's class, as a panel is none of the Qt kinds above. Only the width is
  // checked.
  if (auto* panel = dynamic_cast<TPanel*>(&control)) {
    if (panel->Caption().isEmpty()) return {};
    const QSize needs = TextSize(widget, panel->Caption());
    return needs.width() > panel->ClientWidth() ? fault(panel->Caption(), needs.width(), panel->ClientWidth())
                                                : std::string();
  }
  return {};
}

// A label, button, check box, edit, combo box, group box or captioned panel.
bool ReadOrWorked(TControl& control) {
  QWidget* widget = control.Widget();
  if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
      qobject_cast<QComboBox*>(widget) || qobject_cast<QGroupBox*>(widget))
    return true;
  auto* panel = dynamic_cast<TPanel*>(&control);
  return panel && !panel->Caption().isEmpty();
}

// Checks the control, then its children by recursion, then whether shown siblings cover each
// other. The root is taken as it is: neither its visibility nor its bounds are looked at.
void CollectLayoutFaults(TControl& control, bool isRoot, std::vector<std::string>& faults) {
  QWidget& widget = *control.Widget();
  if (!isRoot) {
    // Leaving here skips all that the control holds as well. isHidden is used because isVisible
    // would be false for each child of a form that has not been shown, and nothing would be
    // checked.
    if (!control.Visible() || widget.isHidden()) return;
    // A collapsed panel hides what it holds.
    if (control.Width() <= 1 || control.Height() <= 1) return;
    // A widget that is a window of its own has its geometry in screen coordinates, which cannot be
    // compared with the parent's area.
    if (const QWidget* parent = widget.parentWidget(); parent && !widget.isWindow()) {
      const QRect bounds = widget.geometry();
      if (!parent->rect().contains(bounds))
        faults.push_back(ControlPath(control) + ": bounds (" + std::to_string(bounds.x()) + ", " +
                         std::to_string(bounds.y()) + ", " + std::to_string(bounds.width()) + " x " +
                         std::to_string(bounds.height()) + ") outside its parent's client area " +
                         std::to_string(parent->width()) + " x " + std::to_string(parent->height()));
    }
    if (std::string fault = TextFault(control); !fault.empty()) faults.push_back(ControlPath(control) + ": " + fault);
  }
  auto* parent = dynamic_cast<TWinControl*>(&control);
  if (!parent) return;
  for (int i = 0; i < parent->ControlCount(); ++i) CollectLayoutFaults(*parent->Controls(i), false, faults);
  // A control the user reads or works that another one shown above it covers
  // (a drawing surface may lie under controls).
  std::vector<TControl*> shown;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* child = parent->Controls(i);
    if (child->Visible() && !child->Widget()->isHidden() && !child->Widget()->isWindow() && child->Width() > 1 &&
        child->Height() > 1)
      shown.push_back(child);
  }
  // Qt keeps sibling widgets in stacking order in this list, the topmost last, so a higher index
  // means nearer to the user.
  const QObjectList& stacking = parent->ClientWidget()->children();
  auto level = [&stacking](TControl* c) { return stacking.indexOf(c->Widget()); };
  for (TControl* below : shown) {
    // Only the lower control has to be one the user reads or works; what lies over it may be
    // anything shown.
    if (!ReadOrWorked(*below)) continue;
    for (TControl* above : shown) {
      // Takes each pair from the lower control's side, so an overlap is reported as the upper one
      // covering the lower.
      if (above == below || level(above) < level(below)) continue;
      // Controls that only touch do not overlap: one over x 0 to 49 and one over 50 to 99 share no
      // pixel.
      const QRect overlap = below->Widget()->geometry() & above->Widget()->geometry();
      if (!overlap.isEmpty())
        faults.push_back(ControlPath(*below) + ": covered by " + ControlPath(*above) + " over " +
                         std::to_string(overlap.width()) + " x " + std::to_string(overlap.height()) + " px");
    }
  }
}

// Goes up parent by parent, moving the rectangle into the parent's coordinates and cutting it to
// the parent's area, the ancestor's included. A widget 50 wide at x 80 in a parent 100 wide keeps
// 20. Once nothing is left the rectangle is empty.
QRect WidgetRectIn(QWidget* widget, QWidget* ancestor, QRect rect) {
  for (QWidget* w = widget; w && w != ancestor; w = w->parentWidget()) {
    rect.translate(w->pos());
    if (QWidget* parent = w->parentWidget()) rect &= parent->rect();
  }
  return rect;
}

// The colours of a push button's picture as drawn over its face.
int PictureColours(const QPushButton& button) {
  const QIcon icon = button.icon();
  if (icon.isNull()) return 0;
  const QSize size = button.iconSize();
  QImage picture(size, QImage::Format_RGB32);
  // Starting from the button's face means that a transparent picture, or one in the face's own
  // colour, adds no colour: the count is then 1. No icon at all gives 0, so fewer than 2 means
  // that the user sees nothing.
  picture.fill(button.palette().button().color());
  QPainter painter(&picture);
  // A disabled button draws another version of its icon, so that version is judged.
  painter.drawPixmap(0, 0, icon.pixmap(size, button.isEnabled() ? QIcon::Normal : QIcon::Disabled));
  painter.end();
  QSet<QRgb> colours;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x) colours.insert(row[x]);
  }
  return static_cast<int>(colours.size());
}

// Passes over hidden and collapsed controls with all they hold, except that the root is always
// looked at. Unlike in CollectLayoutFaults, the root itself can be reported here.
void CollectButtonFaults(TControl& control, bool isRoot, std::vector<std::string>& faults) {
  QWidget& widget = *control.Widget();
  if (!isRoot && (!control.Visible() || widget.isHidden() || control.Width() <= 1 || control.Height() <= 1)) return;
  if (auto* push = qobject_cast<QPushButton*>(&widget)) {
    const auto* tool = dynamic_cast<TToolButton*>(&control);
    // A tool button is expected to have a picture unless it is a separator. Speed and bitmap
    // buttons are so only without text, and plain push buttons are not checked.
    const bool pictured = tool ? tool->Style() != tbsSeparator
                               : (dynamic_cast<TSpeedButton*>(&control) || dynamic_cast<TBitBtn*>(&control)) &&
                                     push->text().isEmpty();
    if (pictured) {
      if (PictureColours(*push) < 2) faults.push_back(ControlPath(control) + ": shows no picture");
      if (control.Hint().isEmpty()) faults.push_back(ControlPath(control) + ": has no hint");
      // For a tool button a caption is a fault of its own, because the picture and the hint are to
      // tell what it does.
      if (tool && !push->text().isEmpty())
        faults.push_back(ControlPath(control) + ": shows its caption \"" + push->text().toStdString() + "\"");
    }
  }
  if (auto* parent = dynamic_cast<TWinControl*>(&control))
    for (int i = 0; i < parent->ControlCount(); ++i) CollectButtonFaults(*parent->Controls(i), false, faults);
}

}  // namespace

std::vector<std::string> ButtonFaults(TControl& root) {
  std::vector<std::string> faults;
  CollectButtonFaults(root, true, faults);
  return faults;
}

std::vector<std::string> LayoutFaults(TControl& root) {
  std::vector<std::string> faults;
  CollectLayoutFaults(root, true, faults);
  return faults;
}

// What is left after clipping by the parents between the two, in the ancestor's coordinates.
// Siblings lying over the control are not taken off. A control with no part inside gives an empty
// TRect.
TRect VisibleRectIn(TControl& control, TControl& ancestor) {
  const QRect r = WidgetRectIn(control.Widget(), ancestor.Widget(), control.Widget()->rect());
  if (r.isEmpty()) return {};
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

// The ancestor's widget must really be a parent, near or far, of the control's, as mapTo demands.
// The point is not clipped and may lie outside the ancestor.
TPoint PointIn(TControl& control, TPoint point, TControl& ancestor) {
  const QPoint at = control.Widget()->mapTo(ancestor.Widget(), QPoint(point.X, point.Y));
  return TPoint{at.x(), at.y()};
}

// A bar that is visible but has no range cannot scroll, so it does not count. A form without an
// MDI area gives false.
bool MdiScrollBarShown(TForm& frame, bool horizontal) {
  QMdiArea* area = frame.MdiArea();
  if (!area) return false;
  const QScrollBar* bar = horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
  return bar && bar->isVisible() && bar->maximum() > bar->minimum();
}

bool ShownOnScreen(const TControl& control) { return control.Widget() && control.Widget()->isVisible(); }

// A widget can be visible to Qt and yet lie outside its parent's area or under others; its visible
// region is empty then.
bool ShowsAnyPart(const TControl& control) {
  return ShownOnScreen(control) && !control.Widget()->visibleRegion().isEmpty();
}

// Returns the name to ask for the font by, or an empty string on any failure. The font is not
// removed again, so it stays available to the rest of the test program.
QString LoadFontFile(const QString& path) {
  const int id = QFontDatabase::addApplicationFont(path);
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) return {};
  const QString& family = families.front();
  // Qt puts another font in place of one it cannot find, without an error. Comparing the family it
  // settled on with the one asked for shows whether the loaded font is really used.
  return QFontInfo(QFont(family)).family() == family ? family : QString();
}

// activateWindow is only a request, so the answer comes from waiting until Qt reports the window
// as active, or the limit runs out.
bool ActivateWindow(TForm& form) {
  QWidget* window = form.Widget() ? form.Widget()->window() : nullptr;
  if (!window) return false;
  window->activateWindow();
  return ProcessMessagesUntil([&] { return QApplication::activeWindow() == window; });
}

// open is expected to show a modal colour dialog and return when it closes. The timer runs inside
// the dialog's loop, notes what it sees and rejects the dialog, which lets open return.
TRealColourDialog RunRealColourDialog(const std::function<void()>& open, TForm& owner) {
  TRealColourDialog seen;
  QWidget* ownerWindow = owner.Widget() ? owner.Widget()->window() : nullptr;
  const bool scripted = TDialogScript::Enabled();
  TDialogScript::Enable(false);
  int ticks = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, [&](HWND, UINT, UINT_PTR, uint32_t) {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (!seen.Shown) {
      seen.Shown = true;
      const QWindow* parent = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
      // Ownership is read from the native windows: the dialog's transient parent has to be the
      // owner's window. If either has no native window the answer is false.
      seen.OwnedByForm = ownerWindow && parent && parent == ownerWindow->windowHandle();
    }
    // A dialog that does not go at once goes after a bound.
    if (seen.Shown || ++ticks > 500) dialog->reject();
  });
  open();
  // The callback refers to local variables of this function, so the timer must be gone before it
  // returns.
  KillTimer(nullptr, timer);
  TDialogScript::Enable(scripted);
  return seen;
}

namespace ui_test_support_file_dialog {
namespace {
QFileDialog* ShownFileDialog() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }
void KeyTo(QWidget* target, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}
}  // namespace
}  // namespace ui_test_support_file_dialog

// Gives nothing when no file dialog is open or when it lacks this edit, which Qt's own dialog has
// under that name and a native one does not. The further keys are Qt key codes, sent after the
// text. The result is what the edit holds at the end, which may differ from what was typed.
std::optional<QString> TypeIntoShownFileDialog(const QString& text, const std::vector<int>& keys) {
  using namespace ui_test_support_file_dialog;
  QFileDialog* dialog = ShownFileDialog();
  if (!dialog) return std::nullopt;
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!name) return std::nullopt;
  name->setFocus();
  name->clear();
  for (const QChar c : text) {
    // Qt's code for a Latin letter is that of its capital, so "a" and "A" are the same key and
    // only the text tells them apart.
    const int key = c == u' ' ? static_cast<int>(Qt::Key_Space) : static_cast<int>(c.toUpper().unicode());
    KeyTo(name, key, QString(c));
  }
  for (const int key : keys) KeyTo(name, key, QString());
  return name->text();
}

bool AcceptShownFileDialog(const QString& file) {
  QFileDialog* dialog = ui_test_support_file_dialog::ShownFileDialog();
  if (!dialog) return false;
  dialog->selectFile(file);
  // accept is a protected slot of QFileDialog, so it is called by name. The result says that the
  // call was made; the dialog may still refuse the file and stay open.
  return QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
}

TForm* ShownModalForm() { return FormOfWidget(QApplication::activeModalWidget()); }

// Picks the message boxes out of all dialogs the script has recorded and keeps their order.
std::vector<TShownDialog> ShownMessageBoxes() {
  std::vector<TShownDialog> boxes;
  for (const TShownDialog& d : TDialogScript::Shown())
    if (d.Kind == dkMessageBox) boxes.push_back(d);
  return boxes;
}

// Watches in steps, one look every 10 ms: wait for a message box, send SIGTERM once, then see
// whether the application ends while that box is still up. The time allowed runs from
// construction, so waiting for the box uses some of it.
TSignalAtShownBox::TSignalAtShownBox() {
  const auto start = std::chrono::steady_clock::now();
  // Shared by the callback, which runs on after this constructor has returned. The QPointer turns
  // null when the box is destroyed, so a later tick cannot touch a dead box.
  auto box = std::make_shared<QPointer<QMessageBox>>();
  timer_ = SetTimer(nullptr, 0, 10, [this, start, box](HWND, UINT, UINT_PTR, uint32_t) {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!signalled_) {
      if (!shown) return;
      // Set before the signal is raised, so it is sent only once. The box's text is taken first as
      // well, while the box is sure to be there.
      signalled_ = true;
      *box = shown;
      boxText_ = shown->text();
      raise(SIGTERM);
      return;
    }
    // Once given up, whatever box comes next goes the same way.
    if (gaveUp_) {
      if (shown) shown->reject();
      return;
    }
    // If the box has been closed some other way there is nothing left to judge, and the result
    // stays as it was.
    if (!*box || !(*box)->isVisible()) return;
    closedUnderTheBox_ = Application->Terminated();
    // The box is rejected in both cases, so a program that does not end under the box fails the
    // test without hanging it.
    if (closedUnderTheBox_ || std::chrono::steady_clock::now() - start > kPatience) {
      gaveUp_ = true;
      (*box)->reject();
    }
  });
}

// The callback holds a pointer to this object and must not run after it is gone.
TSignalAtShownBox::~TSignalAtShownBox() { KillTimer(nullptr, timer_); }

// Clears what was queued or recorded before, then queues the print answer and, if one is given,
// the answer to a dialog that follows. Leave it out when none is expected: an answer not used
// fails the test at its end.
void ScriptPrintIntoFile(const QString& file, std::optional<int> answer) {
  TDialogScript::Reset();
  TPrintAnswer toFile;
  toFile.OutputFile = file;
  TDialogScript::QueuePrint(toFile);
  if (answer) TDialogScript::QueueAnswer(*answer);
}

// No click is sent. The window is asked which child lies at the control's centre, and the control
// passes if that is itself or something inside it; a sibling lying over it, or no child at all,
// gives false.
bool TakesClickAtItsCentre(TControl& control) {
  QWidget* widget = control.Widget();
  QWidget* window = widget->window();
  QWidget* hit = window->childAt(widget->mapTo(window, widget->rect().center()));
  return hit && (hit == widget || widget->isAncestorOf(hit));
}
