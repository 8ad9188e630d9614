// The keys Talvorn3's menus show, on the X server: the real program on a
// virtual X server with a window manager (openbox), keys through xdotool,
// recording from a simulated unit on loopback TCP. F2 starts and stops the
// recording. During it the close key of a radargram window, Ctrl+F4, is told
// why the window stays (the recording must be stopped first); once it has
// stopped, Ctrl+O shows its dialog, Ctrl+F4 closes the window (the main
// window's empty area shows where it was), Ctrl+N makes a new one and Ctrl+S
// says why that one, empty, is not saved.

#include "tests/programs/managed_program_fixture.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace menu_keys_test {

using virtual_display::WaitFor;

const QString kMainCaption = QStringLiteral("Qel Ground Penetrating Radar");

class MenuKeys : public programs_test_support::TManagedProgramTest {
protected:
  void SetUp() override { StartManagedDisplay(/*keepScreen=*/true); }

  // The pixels of a strip at the left of the main window's child area, below
  // its menu and tool bars and above its status bar, left of the logo the
  // empty area shows in its middle.
  std::vector<uint32_t> LeftStrip(const QString& main) const {
    const programs_test_support::TGeometry g = Geometry(main);
    const virtual_display::TScreenPixels s = screen->Screen();
    std::vector<uint32_t> pixels;
    if (g.Width < 400 || g.Height < 300) return pixels;
    for (int y = g.Y + g.Height * 2 / 5; y < g.Y + g.Height * 3 / 4; ++y)
      for (int x = g.X + 8; x < g.X + g.Width / 6; ++x)
        if (x >= 0 && y >= 0 && x < s.Width && y < s.Height)
          pixels.push_back(s.Rgb[static_cast<size_t>(y) * static_cast<size_t>(s.Width) + static_cast<size_t>(x)]);
    return pixels;
  }
  static bool OneColour(const std::vector<uint32_t>& pixels) {
    return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels[0]; });
  }
};

TEST_F(MenuKeys, CtrlF4IsToldDuringARecordingAndClosesTheWindowAfterItAndTheFileKeysWork) {
  if (IsSkipped() || HasFatalFailure()) return;
  radarsim::TSimConfig unit;
  unit.TraceIntervalMs = 5;
  unit.DeviceType = 8;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_TRUE(sim.Ok());
  const QString data = StartTalvorn3Creating(sim.Port());
  ASSERT_FALSE(data.isEmpty());
  ASSERT_TRUE(program.waitForStarted(kPatienceMs));
  const QString main = WaitWindow(kMainCaption);
  ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
  ASSERT_TRUE(WaitFor([&] { return sim.Connections() >= 1; }, kPatience)) << "never connected";

  // F2 starts the recording once the radar is ready.
  ASSERT_TRUE(virtual_display::ActUntil([&] { return Keys(main, {QStringLiteral("F2")}); },
                                        [&] { return sim.Engine().Streaming(); }, std::chrono::seconds(3)))
      << "F2 never started the unit";

  // Ctrl+F4 while it records: the box says why the window stays.
  QString box;
  ASSERT_TRUE(virtual_display::ActUntil(
      [&] { return Keys(main, {QStringLiteral("ctrl+F4")}); },
      [&] { return !(box = WaitWindow(QStringLiteral("Information"), std::chrono::seconds(0))).isEmpty(); },
      std::chrono::seconds(8)))
      << "Ctrl+F4 during the recording said nothing";
  ASSERT_TRUE(Keys(box, {QStringLiteral("Return")}));
  ASSERT_TRUE(WaitGone(QStringLiteral("Information")));
  EXPECT_TRUE(sim.Engine().Streaming()) << "the recording did not go on";

  // F2 stops it; the stop saves the profile.
  const size_t stops = sim.Engine().CountReceived(0x56);
  ASSERT_TRUE(virtual_display::ActUntil([&] { return Keys(main, {QStringLiteral("F2")}); },
                                        [&] { return sim.Engine().CountReceived(0x56) > stops; },
                                        std::chrono::seconds(3)))
      << "F2 did not stop the unit";
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(data + QStringLiteral("line_1.dezo")).size() > 0; }, kPatience))
      << "the stop saved nothing";

  // Ctrl+O shows the open dialog, left by Escape.
  QString open;
  ASSERT_TRUE(virtual_display::ActUntil(
      [&] { return Keys(main, {QStringLiteral("ctrl+o")}); },
      [&] { return !(open = WaitWindow(QStringLiteral("Open FERUN Files"), std::chrono::seconds(0))).isEmpty(); },
      std::chrono::seconds(8)))
      << "Ctrl+O showed no dialog";
  ASSERT_TRUE(Keys(open, {QStringLiteral("Escape")}));
  ASSERT_TRUE(WaitGone(QStringLiteral("Open FERUN Files")));

  // The recording window fills the child area: its strip is no plain colour.
  std::vector<uint32_t> before;
  ASSERT_TRUE(WaitFor([&] { return !(before = LeftStrip(main)).empty(); }, kPatience));
  ASSERT_FALSE(OneColour(before)) << "the strip shows no window to close";

  // Ctrl+F4 closes it: the empty area's one colour shows there.
  std::vector<uint32_t> after;
  EXPECT_TRUE(virtual_display::ActUntil([&] { return Keys(main, {QStringLiteral("ctrl+F4")}); },
                                        [&] { return OneColour(after = LeftStrip(main)); }, std::chrono::seconds(8)))
      << "Ctrl+F4 did not close the radargram window";
  EXPECT_EQ(program.state(), QProcess::Running);

  // Ctrl+N makes a new recording window in the empty area.
  EXPECT_TRUE(virtual_display::ActUntil([&] { return Keys(main, {QStringLiteral("ctrl+n")}); },
                                        [&] { return !OneColour(LeftStrip(main)); }, std::chrono::seconds(8)))
      << "Ctrl+N made no window";

  // Ctrl+S on the new window, which holds nothing: the save says why it writes nothing.
  QString warning;
  ASSERT_TRUE(virtual_display::ActUntil(
      [&] { return Keys(main, {QStringLiteral("ctrl+s")}); },
      [&] { return !(warning = WaitWindow(QStringLiteral("Warning"), std::chrono::seconds(0))).isEmpty(); },
      std::chrono::seconds(8)))
      << "Ctrl+S did nothing";
  ASSERT_TRUE(Keys(warning, {QStringLiteral("Return")}));
  EXPECT_TRUE(WaitGone(QStringLiteral("Warning")));
}

}  // namespace menu_keys_test
