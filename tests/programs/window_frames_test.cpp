// Windows placed by their frames, as on a desktop: the real Talvorn3 on a
// virtual X server whose window manager (frame_wm) gives each top-level window
// a title bar. GPR Settings, kept by the last session at the screen's top-left
// corner, opens with its frame there, its title bar on the screen, and comes
// back to the same place after it was closed.

#include "tests/programs/framed_program_fixture.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <optional>

namespace window_frames_test {

using virtual_display::WaitFor;

class WindowFrames : public programs_test_support::TFramedProgramTest {
protected:
  void SetUp() override { StartFramedDisplay(false); }

  // Shift+F3 (GPR Settings) into the main window until the settings window
  // shows; its id, empty when it never did.
  QString OpenSettings(const QString& caption) {
    QString id;
    virtual_display::ActUntil(
        [&] { return Keys(WaitWindow(QStringLiteral("Qel Ground Penetrating Radar")), {QStringLiteral("shift+F3")}); },
        [&] { return !(id = WaitWindow(caption, std::chrono::seconds(0))).isEmpty(); });
    return id;
  }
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
  ASSERT_TRUE(program.waitForStarted(kPatienceMs));
  ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, kPatience)) << "never connected";

  const QString caption = QStringLiteral("GPR Settings, Profile: ") + data + QStringLiteral("line_1.dezo");
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    const QString id = OpenSettings(caption);
    ASSERT_FALSE(id.isEmpty()) << "GPR Settings did not open";
    std::optional<programs_test_support::TWindowFrame> place;
    ASSERT_TRUE(WaitFor([&] { return (place = FrameOf(id)).has_value(); }, kPatience));
    EXPECT_EQ(place->X, 0);
    EXPECT_EQ(place->Y, 0) << "the frame's top, title bar and all, at the screen's top";
    // Escape closes it; the next opening finds the place it kept.
    ASSERT_TRUE(Keys(id, {QStringLiteral("Escape")}));
    ASSERT_TRUE(WaitGone(caption)) << "GPR Settings did not close";
  }
}

}  // namespace window_frames_test
