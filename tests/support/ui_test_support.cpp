#include "tests/support/ui_test_support.h"

#include "platform/ui/application.h"
#include "platform/ui/control_types.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/page_control.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QMdiSubWindow>
#include <QMenu>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <thread>

bool ProcessMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Application->ProcessMessages();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const bool reached = ProcessMessagesUntil(done, limit);
  Application->ProcessMessages();
  return reached;
}

TUnexpectedDialogRecorder::TUnexpectedDialogRecorder() {
  TDialogScript::SetUnexpectedHandler([this](const QString& description) { descriptions_.push_back(description); });
}

TUnexpectedDialogRecorder::~TUnexpectedDialogRecorder() { InstallFailingDialogHandler(); }

void RecreateApplication() {
  delete Application;
  new TApplication();
}

void InstallFailingDialogHandler() {
  TDialogScript::SetUnexpectedHandler(
      [](const QString& description) { ADD_FAILURE() << description.toStdString(); });
}

TColor ShownColor(TControl& control, int x, int y) {
  const QImage image = control.Widget()->grab().toImage();
  return QColorToColor(image.pixelColor(x, y));
}

TShownPixels ShownPixels(TControl& control) {
  const QImage image = control.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  TShownPixels shown;
  shown.Width = image.width();
  shown.Height = image.height();
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    shown.Pixels.append(reinterpret_cast<const char*>(row), static_cast<qsizetype>(image.width()) * 4);
    for (int x = 0; x < image.width(); ++x) colours.insert(row[x]);
  }
  shown.Colours = static_cast<int>(colours.size());
  return shown;
}

void SendMouse(TControl& control, TTestMouseAction action, TMouseButton button, bool held, bool ctrl, int x, int y) {
  QWidget* widget = control.Widget();
  const Qt::MouseButton qtButton = button == mbRight ? Qt::RightButton : button == mbMiddle ? Qt::MiddleButton
                                                                                            : Qt::LeftButton;
  const QEvent::Type type = action == maPress     ? QEvent::MouseButtonPress
                            : action == maRelease ? QEvent::MouseButtonRelease
                                                  : QEvent::MouseMove;
  const Qt::MouseButtons buttons = action == maRelease || !held ? Qt::NoButton : Qt::MouseButtons(qtButton);
  const QPointF pos(x, y);
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), action == maMove ? Qt::NoButton : qtButton, buttons,
                    ctrl ? Qt::ControlModifier : Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void UserTitleDoubleClick(TForm& form) {
  QWidget* window = form.FormStyle() == fsMDIChild ? form.Widget()->parentWidget() : form.Widget();
  const int titleHeight = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  const QPointF pos(window->width() / 3.0, titleHeight / 2.0);
  // As a mouse gives it: press, release, the double click, release.
  const QEvent::Type steps[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                QEvent::MouseButtonRelease};
  for (const QEvent::Type type : steps) {
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, pos, window->mapToGlobal(pos), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window, &event);
  }
}

bool UserWindowMenuMoveOrSize(TForm& form, WPARAM command, int dx, int dy) {
  auto* frame = qobject_cast<QMdiSubWindow*>(form.Widget()->parentWidget());
  if (!frame) return false;
  QMenu* menu = frame->systemMenu();
  // What the menu shows is settled as it opens.
  emit menu->aboutToShow();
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
  const QPointF to = from + QPointF(dx, dy);
  QMouseEvent move(QEvent::MouseMove, to, frame->mapToGlobal(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &move);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(frame, &enter);
  if (QWidget::mouseGrabber() == frame) frame->releaseMouse();
  return true;
}

void UserFrameDrag(TForm& form, WPARAM command, int dx, int dy) {
  QWidget* frame = form.Widget()->parentWidget();
  const int titleHeight = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
  const QPointF from = command == SC_MOVE ? QPointF(frame->width() / 3.0, titleHeight / 2.0)
                                          : QPointF(frame->width() - 2.0, frame->height() - 2.0);
  // The frame moves under the mouse: each event is given where the frame is now.
  auto send = [frame](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    const QPointF local = frame->mapFromGlobal(global);
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(frame, &event);
  };
  const QPointF start = frame->mapToGlobal(from);
  // The mouse comes over the place first, as the frame expects.
  QMouseEvent hover(QEvent::MouseMove, from, start, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &hover);
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  for (int step = 1; step <= 4; ++step)
    send(QEvent::MouseMove, start + QPointF(dx * step / 4.0, dy * step / 4.0), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start + QPointF(dx, dy), Qt::NoButton);
}

void SendText(TControl& control, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(control.Widget(), &press);
  }
}

bool SendKeyBeforeShortCuts(TControl& control, WORD key) {
  const int qtKey = QtKeyFromVirtualKey(key);
  QKeyEvent override(QEvent::ShortcutOverride, qtKey, Qt::NoModifier);
  override.ignore();
  QApplication::sendEvent(control.Widget(), &override);
  if (!override.isAccepted()) return false;
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
  QApplication::sendEvent(control.Widget(), &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
  QApplication::sendEvent(control.Widget(), &release);
  return true;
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

std::vector<TShownTab> ShownTabs(TPageControl& pages, int iconSize) {
  std::vector<TShownTab> result;
  auto* tabs = dynamic_cast<QTabWidget*>(pages.Widget());
  if (!tabs) return result;
  QTabBar* bar = tabs->tabBar();
  const QImage strip = bar->grab().toImage();
  for (int i = 0; i < tabs->count(); ++i) {
    TShownTab tab;
    tab.ToolTip = tabs->tabToolTip(i);
    tab.Visible = tabs->isTabVisible(i);
    tab.LeftStrip = tabs->tabPosition() == QTabWidget::West;
    const QImage icon = tabs->tabIcon(i).pixmap(iconSize, iconSize).toImage();
    tab.Icon = PixelBytes(icon);
    for (int y = 0; y < icon.height() && !tab.IconDrawn; ++y)
      for (int x = 0; x < icon.width() && !tab.IconDrawn; ++x) tab.IconDrawn = icon.pixel(x, y) != icon.pixel(0, 0);
    const QRect rect = bar->tabRect(i).intersected(strip.rect());
    tab.Width = rect.width();
    tab.Height = rect.height();
    if (!rect.isEmpty()) tab.Drawn = PixelBytes(strip.copy(rect));
    result.push_back(std::move(tab));
  }
  return result;
}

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
