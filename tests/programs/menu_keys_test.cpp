// The keys the programs' menus show, on the X server: the real programs on a
// virtual X server with a window manager (openbox), keys and clicks through
// xdotool.
//
// Talvorn3, recording from a simulated unit on loopback TCP: F2 starts and
// stops the recording. During it the close key of a radargram window,
// Ctrl+F4, is told why the window stays (the recording must be stopped
// first); once it has stopped, Ctrl+O shows its dialog, Ctrl+F4 closes the
// window (the main window's empty area shows where it was), Ctrl+N makes a new
// one and Ctrl+S says why that one, empty, is not saved. The box that tells of
// a connection lost during a recording is answered with Return, or Escape, as
// every box with an OK button alone.
//
// Vandrel: Ctrl+O and Ctrl+N show their dialogs whatever the user did with
// the menus before: nothing, a menu clicked open and left with Escape, one
// opened by its Alt key and left with Escape, or Alt pressed alone (the menu
// bar then has the keyboard).

#include "tests/programs/managed_program_fixture.h"
#include "tests/programs/project_tree_pictures.h"
#include "tests/support/radarsim/sim_links.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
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

// The notice of a connection lost while Talvorn3 records, answered from the
// keyboard: the unit falls quiet and closes its end, the recording stops and
// is saved, and the box says so until the user answers it.
class LinkLossBoxKeys : public MenuKeys, public testing::WithParamInterface<const char*> {};

TEST_P(LinkLossBoxKeys, TheBoxTakesTheKey) {
  if (IsSkipped() || HasFatalFailure()) return;
  radarsim::TSimConfig unit;
  unit.TraceIntervalMs = 5;
  unit.DeviceType = 8;
  std::optional<radarsim::TTcpRadarSim> sim(std::in_place, unit);
  ASSERT_TRUE(sim->Ok());
  const QString data = StartTalvorn3Creating(sim->Port());
  ASSERT_FALSE(data.isEmpty());
  ASSERT_TRUE(program.waitForStarted(kPatienceMs));
  const QString main = WaitWindow(kMainCaption);
  ASSERT_FALSE(main.isEmpty()) << "the main window never showed";
  ASSERT_TRUE(WaitFor([&] { return sim->Connections() >= 1; }, kPatience)) << "never connected";
  ASSERT_TRUE(virtual_display::ActUntil([&] { return Keys(main, {QStringLiteral("F2")}); },
                                        [&] { return sim->Engine().Streaming(); }, std::chrono::seconds(3)))
      << "F2 never started the unit";
  ASSERT_TRUE(sim->Engine().WaitUntil([](const radarsim::TRadarSimEngine& e) { return e.TracesSent() >= 50; },
                                      kPatience));

  // The unit goes (its end of the link closes, and nothing answers at its
  // address any more): the recording stops and is saved, and the box stays
  // up until the user answers it.
  sim.reset();
  const QString box = WaitWindow(QStringLiteral("Warning"));
  ASSERT_FALSE(box.isEmpty()) << "the lost connection was not told";
  EXPECT_GT(QFileInfo(data + QStringLiteral("line_1.dezo")).size(), 0) << "the cut recording was not saved";

  ASSERT_TRUE(Keys(box, {QString::fromLatin1(GetParam())}));
  EXPECT_TRUE(WaitGone(QStringLiteral("Warning"))) << GetParam() << " did not answer the box";
  EXPECT_EQ(program.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Keys, LinkLossBoxKeys, testing::Values("Return", "Escape"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Vandrel's Ctrl+O and Ctrl+N after the user did something with its menus.
struct TMenuTouch {
  const char* name;
  // What opens a menu first (a click on the Project menu's title, or keys),
  // and the keys that follow once it shows; none: no menu opened.
  enum TOpener { None, ClickProject, AltP } opener;
  std::vector<const char*> keys;
  // The menu key pressed after it, and the caption of the dialog it shows.
  const char* key;
  const char* dialog;
};

void PrintTo(const TMenuTouch& touch, std::ostream* os) { *os << touch.name; }

const char* const kOpenDialog = "Open DEZO Vivira Project";
const char* const kCreateDialog = "Create Project";
const QString kPlanningCaption = QStringLiteral("Qel Ground Penetrating Radar :: Vandrel");

class VandrelMenuKeys : public programs_test_support::TManagedProgramTest,
                        public testing::WithParamInterface<TMenuTouch> {
protected:
  void SetUp() override {
    StartManagedDisplay(/*keepScreen=*/false);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(surveys.isValid());
    QString executable;
    ASSERT_NO_FATAL_FAILURE(project_tree_pictures::InstallVandrel(folder.path(), surveys.path(), executable));
    StartProgram(executable, {});
    ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
    main = WaitWindow(kPlanningCaption);
    ASSERT_FALSE(main.isEmpty()) << "Vandrel's main window never showed; " << screen->State();
  }
  // Keys into what has the keyboard now, the main window's focus left as it is.
  bool Press(const QString& key) const {
    return Xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), key});
  }

  QTemporaryDir surveys;
  QString main;
};

TEST_P(VandrelMenuKeys, TheKeyShowsItsDialog) {
  if (IsSkipped() || HasFatalFailure()) return;
  const TMenuTouch& touch = GetParam();
  // The main window has the keyboard: a key of the program reaches it.
  ASSERT_TRUE(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main}));
  const qsizetype windows = ProgramWindows().size();
  if (touch.opener != TMenuTouch::None) {
    // The menu bar's first title, Project, lies at the window's top left.
    ASSERT_TRUE(virtual_display::ActUntil(
        [&] { return touch.opener == TMenuTouch::AltP ? Press(QStringLiteral("alt+p")) : ClickAt(main, 25, 10); },
        [&] { return ProgramWindows().size() > windows; }))
        << "no menu opened";
  }
  for (const char* key : touch.keys) ASSERT_TRUE(Press(QString::fromLatin1(key)));
  // Whatever opened has gone again.
  ASSERT_TRUE(WaitFor([&] { return ProgramWindows().size() == windows; }, kPatience)) << "a menu stayed open";

  // The key, again while it showed nothing (a key can come before the window
  // took it): never a second time once the dialog showed.
  QString dialog;
  EXPECT_TRUE(virtual_display::ActUntil(
      [&] { return Press(QString::fromLatin1(touch.key)); },
      [&] { return !(dialog = WaitWindow(QString::fromLatin1(touch.dialog), std::chrono::seconds(0))).isEmpty(); }))
      << touch.key << " showed no \"" << touch.dialog << "\"";
  if (!dialog.isEmpty()) {
    ASSERT_TRUE(Keys(dialog, {QStringLiteral("Escape")}));
    EXPECT_TRUE(WaitGone(QString::fromLatin1(touch.dialog)));
  }
  EXPECT_EQ(program.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(
    Touches, VandrelMenuKeys,
    testing::Values(TMenuTouch{"NoMenuTouched", TMenuTouch::None, {}, "ctrl+o", kOpenDialog},
                    TMenuTouch{"ProjectMenuClickedAndLeftWithEscape", TMenuTouch::ClickProject, {"Escape"}, "ctrl+o",
                               kOpenDialog},
                    TMenuTouch{"ProjectMenuOpenedWithAltPAndLeftWithEscape", TMenuTouch::AltP, {"Escape"}, "ctrl+n",
                               kCreateDialog},
                    TMenuTouch{"AltAlone", TMenuTouch::None, {"alt"}, "ctrl+n", kCreateDialog}),
    [](const testing::TestParamInfo<TMenuTouch>& info) { return std::string(info.param.name); });

}  // namespace menu_keys_test
