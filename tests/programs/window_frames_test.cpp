// Windows placed by their frames, as on a desktop: the real Talvorn3 on a
// virtual X server whose window manager (frame_wm) gives each top-level window
// a title bar. GPR Settings, kept by the last session at the screen's top-left
// corner, opens with its frame there, its title bar on the screen, and comes
// back to the same place after it was closed.

#include "tests/programs/virtual_display.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <optional>

namespace window_frames_test {

using virtual_display::WaitFor;
using virtual_display::XdoTool;

const QString kMainCaption = QStringLiteral("Qel Ground Penetrating Radar");

struct TFramePlace {
  int X = 0, Y = 0;
};

class WindowFrames : public testing::Test {
protected:
  void SetUp() override {
#ifndef FRAME_WM_EXE
    GTEST_SKIP() << "frame_wm was not built (Xlib's development files are missing)";
#else
    if (!virtual_display::ToolsInstalled()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(runtime.isValid());
    screen = std::make_unique<virtual_display::TVirtualDisplay>();
    display = screen->Display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    manager.setProcessEnvironment(env);
    manager.start(QStringLiteral(FRAME_WM_EXE), {});
    ASSERT_TRUE(manager.waitForStarted(10000));
    ASSERT_TRUE(WaitFor(
        [this] {
          manager.waitForReadyRead(50);
          said += manager.readAllStandardOutput();
          return said.contains("ready\n");
        },
        std::chrono::seconds(10)))
        << "the window manager did not start";
#endif
  }
  void TearDown() override {
    if (program.state() == QProcess::Running) {
      ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
      if (!program.waitForFinished(20000)) program.kill();
      program.waitForFinished(5000);
    }
    if (manager.state() == QProcess::Running) {
      manager.kill();
      manager.waitForFinished(5000);
    }
    screen.reset();
  }

  // Where the window manager put the frame of the window with this id last.
  std::optional<TFramePlace> FrameOf(const QByteArray& id) {
    manager.waitForReadyRead(50);
    said += manager.readAllStandardOutput();
    std::optional<TFramePlace> place;
    for (const QByteArray& line : said.split('\n')) {
      const QList<QByteArray> f = line.split(' ');
      if (f.size() == 4 && f[0] == "frame" && f[1] == id) place = TFramePlace{f[2].toInt(), f[3].toInt()};
    }
    return place;
  }
  // The id of the shown window whose caption starts so; empty when none.
  QByteArray ShownWindow(const QString& caption) {
    QByteArray found;
    if (!XdoTool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                           QStringLiteral("^") + caption},
                 &found))
      return {};
    return found.split('\n').value(0).trimmed();
  }
  // Shift+F3, GPR Settings, into the main window, until the settings window shows.
  QByteArray OpenSettings() {
    QByteArray id;
    WaitFor(
        [&] {
          XdoTool(display, {QStringLiteral("search"), QStringLiteral("--name"), kMainCaption,
                            QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("%1")});
          XdoTool(display, {QStringLiteral("key"), QStringLiteral("shift+F3")});
          return WaitFor([&] { return !(id = ShownWindow(QStringLiteral("GPR Settings"))).isEmpty(); },
                         std::chrono::seconds(2));
        },
        std::chrono::seconds(60));
    return id;
  }

  QTemporaryDir folder;
  QTemporaryDir runtime;
  std::unique_ptr<virtual_display::TVirtualDisplay> screen;
  QString display;
  QProcess manager;
  QByteArray said;
  QProcess program;
};

TEST_F(WindowFrames, GprSettingsOpensWithItsFrameWhereItWasKeptAndItsTitleBarOnTheScreen) {
  radarsim::TSimConfig unit;
  unit.TraceLimit = 1;
  unit.DeviceType = 8;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_TRUE(sim.Ok());
  const QString executable = folder.filePath(QFileInfo(QString::fromUtf8(TALVORN3_EXE)).fileName());
  ASSERT_TRUE(QFile::copy(QString::fromUtf8(TALVORN3_EXE), executable));
  const QString data = folder.filePath(QStringLiteral("surveys")) + u'/';
  ASSERT_TRUE(QDir().mkpath(data));
  {
    QFile ini(folder.filePath(QStringLiteral("talvorn3.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The last session kept the settings window at the screen's corner.
    ini.write(QStringLiteral("[WIFI]\r\nIP address=127.0.0.1\r\nport=%1\r\n[General]\r\nLastFolder=%2\r\n"
                             "PrefixFiles=line_\r\nCountFiles=1\r\n[Settingspos]\r\nleft=0\r\ntop=0\r\nwidth=550\r\n"
                             "height=440\r\n")
                  .arg(sim.Port())
                  .arg(data)
                  .toUtf8());
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("WAYLAND_DISPLAY");
  env.insert("DISPLAY", display);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("GPR_LOOPBACK_ONLY", "1");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.setWorkingDirectory(folder.path());
  program.start(executable, {QStringLiteral("create")});
  ASSERT_TRUE(program.waitForStarted(30000));
  ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, std::chrono::seconds(30))) << "never connected";

  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    const QByteArray id = OpenSettings();
    ASSERT_FALSE(id.isEmpty()) << "GPR Settings did not open";
    std::optional<TFramePlace> place;
    ASSERT_TRUE(WaitFor([&] { return (place = FrameOf(id)).has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(place->X, 0);
    EXPECT_EQ(place->Y, 0) << "the frame's top, title bar and all, at the screen's top";
    // Escape closes it; the next opening finds the place it kept.
    ASSERT_TRUE(XdoTool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(id)}));
    ASSERT_TRUE(XdoTool(display, {QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(WaitFor([&] { return ShownWindow(QStringLiteral("GPR Settings")).isEmpty(); }, std::chrono::seconds(20)))
        << "GPR Settings did not close";
  }
}

}  // namespace window_frames_test
