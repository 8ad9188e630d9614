#pragma once
// A test that runs a program as a user does on a desktop: on a virtual X
// server of its own whose window manager (frame_wm) frames every top-level
// window with a title bar, and says where it put each frame. The program goes
// first at the end, then the window manager, then the server.

#include "tests/programs/xvfb_program_fixture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <optional>

namespace programs_test_support {

// A window's frame as the window manager placed it last: its corner on the
// screen and its outer size, title bar and edges included.
struct TWindowFrame {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

class TFramedProgramTest : public TXvfbProgramTest {
protected:
  // The display of this size with its window manager; the caller checks
  // IsSkipped() and HasFatalFailure() after it (frame_wm is built only with
  // Xlib's development files).
  void StartFramedDisplay(bool keepScreen, const QString& size = QStringLiteral("1280x900")) {
#ifndef FRAME_WM_EXE
    (void)keepScreen;
    (void)size;
    required_tools::Missing(false, "frame_wm (built with Xlib's development files)");
#else
    StartDisplay(keepScreen, size);
    if (IsSkipped() || HasFatalFailure()) return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    manager.setProcessEnvironment(env);
    manager.start(QStringLiteral(FRAME_WM_EXE), {});
    ASSERT_TRUE(manager.waitForStarted(kPatienceMs));
    ASSERT_TRUE(virtual_display::WaitFor([this] { return Said().contains("ready\n"); }, kPatience))
        << "the window manager did not start";
#endif
  }

  // Everything the window manager said so far.
  const QByteArray& Said() {
    manager.waitForReadyRead(50);
    said += manager.readAllStandardOutput();
    return said;
  }
  // Where the window manager put the frame of the window with this id last;
  // none while it framed no such window.
  std::optional<TWindowFrame> FrameOf(const QString& id) {
    std::optional<TWindowFrame> frame;
    for (const QByteArray& line : Said().split('\n')) {
      const QList<QByteArray> f = line.split(' ');
      if (f.size() == 6 && f[0] == "frame" && f[1] == id.toLatin1())
        frame = TWindowFrame{f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt()};
    }
    return frame;
  }

  QByteArray said;
};

}  // namespace programs_test_support
