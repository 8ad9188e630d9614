// The planning program on the screens it is used on (1280 x 800 and
// 1920 x 1080), run as a user runs it on a virtual X server (Xvfb) with keys
// and clicks through xdotool: the first start puts the main window on the
// screen with room for a project window and asks the window manager to place
// it by its frame; a saved project opened with Ctrl+O answers every click on
// its tree's nodes in turn; a drag with the right button moves the plan with
// the pointer; the maximised project window gives the plan the room.
//
// No window manager runs here (the machine's setup installs none): what lies
// on the screen is the windows' own geometry, and the frame's place is what
// the window asks of a window manager (its size hints' gravity).

#include "tests/programs/project_tree_pictures.h"
#include "tests/programs/virtual_display.h"
#include "tests/programs/xvfb_program_fixture.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace plan_window_screen_test {

using programs_test_support::ScreenName;
using programs_test_support::TGeometry;
using programs_test_support::TScreenSize;
using project_tree_pictures::AnyPixel;
using project_tree_pictures::kLeftNeighbour;
using project_tree_pictures::kPlainProfile;
using project_tree_pictures::kRightNeighbour;
using project_tree_pictures::kSelectedProfile;
using project_tree_pictures::kSelectedRuler;
using project_tree_pictures::Shows;
using project_tree_pictures::TNodePicture;
using project_tree_pictures::TTree;

const QString kPlanningWindow = QStringLiteral("Qel Ground Penetrating Radar :: Vandrel");
const QString kOpenDialog = QStringLiteral("Open DEZO Vivira Project");
// A site's base line on the plan, 0xRRGGBB.
constexpr uint32_t kBaseLine = 0x0000FF;

// The screen points of a colour within the columns [left, right).
std::set<std::pair<int, int>> PointsOf(const virtual_display::TScreenPixels& s, uint32_t color, int left, int right) {
  std::set<std::pair<int, int>> points;
  for (int y = 0; y < s.Height; ++y)
    for (int x = std::max(left, 0); x < std::min(right, s.Width); ++x)
      if (project_tree_pictures::Pixel(s, x, y) == color) points.insert({x, y});
  return points;
}

class PlanWindowOnScreen : public programs_test_support::TXvfbProgramTest,
                           public testing::WithParamInterface<TScreenSize> {
protected:
  void SetUp() override {
    StartDisplay(/*keepScreen=*/true, QStringLiteral("%1x%2").arg(GetParam().Width).arg(GetParam().Height));
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(surveys.isValid());
  }


  // What the window asks of a window manager for its place (ICCCM size
  // hints); empty when xprop is not installed.
  QString SizeHints(const QString& window) const {
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty()) return {};
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    run.setProcessEnvironment(env);
    run.start(xprop, {QStringLiteral("-id"), window, QStringLiteral("WM_NORMAL_HINTS")});
    run.waitForFinished(kPatienceMs);
    return QString::fromUtf8(run.readAllStandardOutput());
  }

  TTree WaitTree(const std::function<bool(const TTree&)>& shows) const {
    return project_tree_pictures::WaitTree(*screen, shows);
  }

  // The screen as a PNG named after the screen and the step, in the folder
  // GPR_SCREENSHOT_DIR names (none taken without it).
  void Screenshot(const char* step) const {
    const QString folderName = qEnvironmentVariable("GPR_SCREENSHOT_DIR");
    if (folderName.isEmpty()) return;
    QProcess run;
    run.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(XWD_TO_PNG_SCRIPT), screen->ScreenFile(),
               QDir(folderName).filePath(QStringLiteral("vandrel_%1x%2_%3.png")
                                             .arg(GetParam().Width)
                                             .arg(GetParam().Height)
                                             .arg(QString::fromLatin1(step)))});
    run.waitForFinished(kPatienceMs);
  }

  // The distance between the plot's left and right lines on the plan, the
  // outermost columns in [left, right) that hold a black line over most of
  // the screen's height; 0 when there are not two.
  int PlotWidth(int left, int right) const {
    const virtual_display::TScreenPixels s = screen->Screen();
    std::vector<int> lines;
    for (int x = std::max(left, 0); x < std::min(right, s.Width); ++x) {
      int run = 0, longest = 0;
      for (int y = 0; y < s.Height; ++y) {
        run = project_tree_pictures::Pixel(s, x, y) == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      if (longest * 2 > s.Height) lines.push_back(x);
    }
    return lines.size() < 2 ? 0 : lines.back() - lines.front();
  }

  // The first row in screen column x that shows the active title bar of a
  // window inside the main window; -1 when none does.
  int TitleRow(int x) const { return project_tree_pictures::ActiveTitleRow(screen->Screen(), x); }

  bool ClickAt(int x, int y, int button = 1) const {
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y)}) &&
           Xdo({QStringLiteral("click"), QString::number(button)});
  }

  QTemporaryDir surveys;
  QString projectFile;
  QString executable;
};

TEST_P(PlanWindowOnScreen, TheWindowsFitTheScreenTheTreeAnswersEveryClickAndThePlanPansAndGrows) {
  const TScreenSize size = GetParam();
  projectFile = surveys.filePath(QStringLiteral("south_and_north.mpsgpr"));
  ASSERT_NO_FATAL_FAILURE(project_tree_pictures::WriteSouthAndNorth(surveys.path(), projectFile));
  // Nothing of the main window's place in the settings: its first start.
  ASSERT_NO_FATAL_FAILURE(project_tree_pictures::InstallVandrel(folder.path(), surveys.path(), executable));
  StartProgram(executable, {});
  ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
  const QString main = WaitWindow(kPlanningWindow);
  ASSERT_FALSE(main.isEmpty()) << "Vandrel's main window never showed; " << screen->State();

  // 1. The first start: on the screen, in its middle, with room for a
  // project window of 1000 x 680 under the menu and the tool bar; placed by
  // its frame, so that a window manager keeps its title bar on the screen.
  const TGeometry placed = Geometry(main);
  EXPECT_GE(placed.X, 0);
  EXPECT_GE(placed.Y, 0);
  EXPECT_LE(placed.X + placed.Width, size.Width);
  EXPECT_LE(placed.Y + placed.Height, size.Height);
  EXPECT_GE(placed.Width, 1000);
  EXPECT_LT(placed.Width, 1000 + 40) << "sized for a project window, not for the screen";
  EXPECT_GT(placed.Height, 680 + 44);
  EXPECT_LT(placed.Height, 680 + 44 + 80) << "sized for a project window, not for the screen";
  EXPECT_NEAR(placed.X, (size.Width - placed.Width) / 2, 1) << "in the middle of the screen";
  EXPECT_NEAR(placed.Y, (size.Height - placed.Height) / 2, 1);
  Screenshot("first_start");
  const QString hints = SizeHints(main);
  if (hints.isEmpty())
    std::fprintf(stderr, "xprop is not installed: the frame's placement is not read\n");
  else
    EXPECT_TRUE(hints.contains(QStringLiteral("window gravity: NorthWest"))) << hints.toStdString();

  // 2. Ctrl+O, the project's name and Return.
  ASSERT_TRUE(ChooseFile(main, QStringLiteral("ctrl+o"), kOpenDialog, QFileInfo(projectFile).fileName()))
      << "Ctrl+O and the project's name did not open it";
  const std::vector<std::vector<uint32_t>> opened{{kSelectedProfile, kLeftNeighbour, kPlainProfile},
                                                  {kPlainProfile, kPlainProfile}};
  const TTree tree = WaitTree([&](const TTree& t) { return Shows(t, opened); });
  ASSERT_TRUE(Shows(tree, opened)) << "the tree shows " << project_tree_pictures::Describe(tree);
  Screenshot("opened");

  // 3. Click after click on the nodes' texts: each selects its profile, with
  // its strip, its rulers and its neighbours, or, for a site, the site alone
  // (its row highlighted, no profile selected and no strips). The tree lies
  // left of the plan.
  const int planLeft = tree.Sites[0].X + 330;
  struct Click {
    const char* what;
    TNodePicture at;
    std::vector<std::vector<uint32_t>> shows;  // none: no profile selected
    bool strips;
  };
  const auto& south = tree.Profiles[0];
  const auto& north = tree.Profiles[1];
  const Click clicks[] = {
      {"South's middle profile", south[1], {{kRightNeighbour, kSelectedProfile, kLeftNeighbour}, {kPlainProfile, kPlainProfile}}, true},
      {"South's last node", south[2], {{kPlainProfile, kRightNeighbour, kSelectedProfile}, {kPlainProfile, kPlainProfile}}, true},
      {"North's first node", north[0], {{kPlainProfile, kPlainProfile, kPlainProfile}, {kSelectedProfile, kLeftNeighbour}}, true},
      {"the North site", tree.Sites[1], {}, false},
      {"South's first node", south[0], {{kSelectedProfile, kLeftNeighbour, kPlainProfile}, {kPlainProfile, kPlainProfile}}, true},
      {"South's middle profile again", south[1], {{kRightNeighbour, kSelectedProfile, kLeftNeighbour}, {kPlainProfile, kPlainProfile}}, true},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.what);
    // The text of the node, right of its picture.
    ASSERT_TRUE(ClickAt(c.at.X + 12 + 14, c.at.Y + 2));
    if (c.shows.empty()) {
      EXPECT_TRUE(virtual_display::WaitFor(
          [&] { return PointsOf(screen->Screen(), kSelectedProfile, 0, planLeft).empty(); }, kPatience))
          << "a profile's picture stays selected";
    } else {
      const TTree after = WaitTree([&](const TTree& t) { return Shows(t, c.shows); });
      EXPECT_TRUE(Shows(after, c.shows)) << "the tree shows " << project_tree_pictures::Describe(after);
    }
    EXPECT_TRUE(virtual_display::WaitFor([&] { return AnyPixel(screen->Screen(), kSelectedRuler) == c.strips; },
                                         kPatience))
        << (c.strips ? "no ruler of the selected profile" : "a profile's ruler stays");
  }

  // 4. The plan lies between the tree and the strips, in the project window
  // that opens 1000 wide at the main window's left edge. A drag with the right
  // button inside the plot moves the plan with the pointer: the base line
  // moves by as much as the pointer.
  Screenshot("clicked");
  const int planRight = placed.X + 1000 - 405;
  std::set<std::pair<int, int>> before;
  virtual_display::WaitFor(
      [&] { return (before = PointsOf(screen->Screen(), kBaseLine, planLeft, planRight)).size() > 10; }, kPatience);
  ASSERT_GT(before.size(), 10u) << "the base line is not on the plan";
  int sumX = 0, sumY = 0;
  for (const auto& [x, y] : before) {
    sumX += x;
    sumY += y;
  }
  const int fromX = sumX / static_cast<int>(before.size()), fromY = sumY / static_cast<int>(before.size()) - 150;
  constexpr int dx = -6, dy = -40;
  ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(fromX),
                   QString::number(fromY)}));
  ASSERT_TRUE(Xdo({QStringLiteral("mousedown"), QStringLiteral("3")}));
  ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(fromX + dx / 2),
                   QString::number(fromY + dy / 2)}));
  ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(fromX + dx),
                   QString::number(fromY + dy)}));
  ASSERT_TRUE(Xdo({QStringLiteral("mouseup"), QStringLiteral("3")}));
  size_t moved = 0;
  virtual_display::WaitFor(
      [&] {
        const std::set<std::pair<int, int>> after = PointsOf(screen->Screen(), kBaseLine, planLeft, planRight);
        moved = 0;
        for (const auto& [x, y] : before) moved += after.count({x + dx, y + dy});
        return moved * 10 >= before.size() * 9;
      },
      kPatience);
  EXPECT_GE(moved * 10, before.size() * 9) << moved << " of the base line's " << before.size()
                                           << " pixels moved with the pointer";
  Screenshot("panned");

  // 5. The main window takes the whole screen (as a window manager maximises
  // it), then the project window is maximised by a double click on its title:
  // the plan takes the room, the tree and the strips keep their widths.
  int planWidth = 0;
  virtual_display::WaitFor([&] { return (planWidth = PlotWidth(planLeft, planRight)) > 100; }, kPatience);
  ASSERT_GT(planWidth, 100) << "no plot lines found on the plan";
  ASSERT_TRUE(Xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), main, QStringLiteral("0"),
                   QStringLiteral("0")}));
  ASSERT_TRUE(Xdo({QStringLiteral("windowsize"), QStringLiteral("--sync"), main, QString::number(size.Width),
                   QString::number(size.Height)}));
  int title = -1;
  ASSERT_TRUE(virtual_display::WaitFor([&] { return (title = TitleRow(400)) >= 0; }, kPatience))
      << "the project window's title is not on the screen";
  ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("400"),
                   QString::number(title + 4)}));
  ASSERT_TRUE(Xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")}));
  const int treeLeft = planLeft - placed.X;
  int grown = 0;
  virtual_display::WaitFor(
      [&] { return (grown = PlotWidth(treeLeft, size.Width - 405)) >= planWidth + (size.Width - 1010); }, kPatience);
  EXPECT_GE(grown, planWidth + (size.Width - 1010)) << "the plan was " << planWidth << " pixels wide";
  Screenshot("maximised");
}

INSTANTIATE_TEST_SUITE_P(Screens, PlanWindowOnScreen, testing::Values(TScreenSize{1280, 800}, TScreenSize{1920, 1080}),
                         ScreenName);

}  // namespace plan_window_screen_test
