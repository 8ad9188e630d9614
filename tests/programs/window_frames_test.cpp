// Windows placed by their frames, as on a desktop: the real Talvorn3 on a
// virtual X server whose window manager (frame_wm) gives each top-level window
// a title bar. GPR Settings, kept by the last session at the screen's top-left
// corner, opens with its frame there, its title bar on the screen, and comes
// back to the same place after it was closed.

#include "tests/programs/xvfb_program_fixture.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <optional>

namespace window_frames_test {

using virtual_display::WaitFor;

struct TFramePlace {
  int X = 0, Y = 0;
};

class WindowFrames : public programs_test_support::TXvfbProgramTest {
protected:
  void SetUp() override {
#ifndef FRAME_WM_EXE
    GTEST_SKIP() << "frame_wm was not built (Xlib's development files are missing)";
#else
    ASSERT_NO_FATAL_FAILURE(StartDisplay(false));
    if (IsSkipped()) return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    manager.setProcessEnvironment(env);
    manager.start(QStringLiteral(FRAME_WM_EXE), {});
    ASSERT_TRUE(manager.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([this] { return Said().contains("ready\n"); }, std::chrono::seconds(10)))
        << "the window manager did not start";
#endif
  }
  void TearDown() override {
    // The program goes first, then its window manager, then the display.
    if (program.state() == QProcess::Running) {
      program.kill();
      program.waitForFinished(5000);
    }
    if (manager.state() == QProcess::Running) {
      manager.kill();
      manager.waitForFinished(5000);
    }
    TXvfbProgramTest::TearDown();
  }

  // Everything the window manager said so far.
  const QByteArray& Said() {
    manager.waitForReadyRead(50);
    said += manager.readAllStandardOutput();
    return said;
  }
  // Where the window manager put the frame of the window with this id last.
  std::optional<TFramePlace> FrameOf(const QString& id) {
    std::optional<TFramePlace> place;
    for (const QByteArray& line : Said().split('\n')) {
      const QList<QByteArray> f = line.split(' ');
      if (f.size() == 4 && f[0] == "frame" && f[1] == id.toLatin1()) place = TFramePlace{f[2].toInt(), f[3].toInt()};
    }
    return place;
  }
  // Shift+F3 (GPR Settings) into the main window until the settings window
  // shows; its id, empty when it never did.
  QString OpenSettings(const QString& caption) {
    QString id;
    WaitFor(
        [&] {
          Keys(WaitWindow(QStringLiteral("Qel Ground Penetrating Radar")), {QStringLiteral("shift+F3")});
          return !(id = WaitWindow(caption, std::chrono::seconds(2))).isEmpty();
        },
        std::chrono::seconds(60));
    return id;
  }

  QProcess manager;
  QByteArray said;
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
  StartProgram(executable, {QStringLiteral("create")});
  ASSERT_TRUE(program.waitForStarted(30000));
  ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, std::chrono::seconds(30))) << "never connected";

  const QString caption = QStringLiteral("GPR Settings, Profile: ") + data + QStringLiteral("line_1.dezo");
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    const QString id = OpenSettings(caption);
    ASSERT_FALSE(id.isEmpty()) << "GPR Settings did not open";
    std::optional<TFramePlace> place;
    ASSERT_TRUE(WaitFor([&] { return (place = FrameOf(id)).has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(place->X, 0);
    EXPECT_EQ(place->Y, 0) << "the frame's top, title bar and all, at the screen's top";
    // Escape closes it; the next opening finds the place it kept.
    ASSERT_TRUE(Keys(id, {QStringLiteral("Escape")}));
    ASSERT_TRUE(WaitGone(caption)) << "GPR Settings did not close";
  }
}

}  // namespace window_frames_test
