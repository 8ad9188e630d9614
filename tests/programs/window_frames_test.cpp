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
};

TEST_F(WindowFrames, GprSettingsOpensWithItsFrameWhereItWasKeptAndItsTitleBarOnTheScreen) {
  radarsim::TSimConfig unit;
  unit.TraceLimit = 1;
  unit.DeviceType = 8;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_TRUE(sim.Ok());
  // The last session kept the settings window at the screen's corner.
  const QString data = StartTalvorn3Creating(
      sim.Port(), QStringLiteral("[Settingspos]\r\nleft=0\r\ntop=0\r\nwidth=550\r\nheight=440\r\n"));
  ASSERT_FALSE(data.isEmpty());
  ASSERT_TRUE(program.waitForStarted(kPatienceMs));
  ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, kPatience)) << "never connected";

  const QString caption = QStringLiteral("GPR Settings, Profile: ") + data + QStringLiteral("line_1.dezo");
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    const QString id = OpenTalvorn3Settings(caption);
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
