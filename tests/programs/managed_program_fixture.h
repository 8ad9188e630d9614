#pragma once
// A test that runs a program as a user does on a desktop whose window manager
// gives the focus: on a virtual X server of its own, with openbox (Debian's
// light window manager; it focuses new windows, keeps a dialog over the window
// it belongs to, and hands the focus on when a window goes, each in its own
// time, as on a user's desktop). Its settings and caches go to a folder of
// the test, never the user's. The program goes first at the end, then the
// window manager, then the server.

#include "tests/programs/xvfb_program_fixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace programs_test_support {

class TManagedProgramTest : public TXvfbProgramTest {
protected:
  // The display with its window manager; the caller checks IsSkipped() and
  // HasFatalFailure() after it.
  void StartManagedDisplay(bool keepScreen, const QString& size = QStringLiteral("1280x900")) {
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (required_tools::Missing(!openbox.isEmpty() && !xprop.isEmpty(), "openbox or xprop")) return;
    StartDisplay(keepScreen, size);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(managerHome_.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("HOME", managerHome_.path());
    env.insert("XDG_CONFIG_HOME", managerHome_.filePath(QStringLiteral("config")));
    env.insert("XDG_CACHE_HOME", managerHome_.filePath(QStringLiteral("cache")));
    env.insert("XDG_DATA_HOME", managerHome_.filePath(QStringLiteral("data")));
    manager.setProcessEnvironment(env);
    manager.setProcessChannelMode(QProcess::MergedChannels);
    manager.setStandardOutputFile(managerHome_.filePath(QStringLiteral("openbox.log")));
    manager.start(openbox, {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.waitForStarted(kPatienceMs));
    // It manages the screen once it names itself on the root window.
    ASSERT_TRUE(virtual_display::WaitFor(
        [&] {
          QProcess look;
          look.setProcessEnvironment(env);
          look.start(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
          return look.waitForFinished(kPatienceMs) && look.readAllStandardOutput().contains("window id");
        },
        kPatience))
        << "the window manager did not start";
  }

  // A click with the left button at (x, y) inside the window.
  bool ClickAt(const QString& window, int x, int y) const {
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
                QStringLiteral("click"), QStringLiteral("1")});
  }


private:
  QTemporaryDir managerHome_;
};

}  // namespace programs_test_support
