// A saved project opened in the real Vandrel as a user opens it: the program
// runs on a virtual X server (Xvfb) from a temporary program folder with its
// own settings; Ctrl+O in the main window, the project's name typed into the
// open dialog and Return. The project window shows the tree of the project's
// two sites with their profiles; a click on a profile node shows that profile
// with a neighbour on each side, and the rulers beside the strips take the
// neighbours' and the selection's colours.
//
// What the user sees is read from the screen's pixels: the tree's pictures
// (one colour per role: site, plain profile, selected, left and right
// neighbour) and the rulers' background colours.

#include "platform/rtl/ini_files.h"
#include "tests/programs/project_tree_pictures.h"
#include "tests/programs/virtual_display.h"
#include "tests/programs/xvfb_program_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace open_project_tree_test {

using project_tree_pictures::kSitePicture;
using project_tree_pictures::kPlainProfile;
using project_tree_pictures::kSelectedProfile;
using project_tree_pictures::kLeftNeighbour;
using project_tree_pictures::kRightNeighbour;
using project_tree_pictures::kLeftRuler;
using project_tree_pictures::kSelectedRuler;
using project_tree_pictures::kRightRuler;
using project_tree_pictures::TNodePicture;
using project_tree_pictures::Pixel;
using project_tree_pictures::SitePictures;
using project_tree_pictures::TTree;
using project_tree_pictures::AnyPixel;
using project_tree_pictures::ReadTree;
using project_tree_pictures::Shows;
using project_tree_pictures::Describe;

const QString kPlanningWindow = QStringLiteral("Qel Ground Penetrating Radar :: Vandrel");
const QString kOpenDialog = QStringLiteral("Open DEZO Vivira Project");

// One screen column's rows of a ruler colour: first and last.
struct TExtent {
  int First = -1;
  int Last = -1;
  int Height() const { return First < 0 ? 0 : Last - First + 1; }
};

// A column beside the strips where the rulers stand: the rows of each ruler colour.
struct TRulerColumn {
  int X = 0;
  TExtent Right, Selected, Left;
};

// The columns that show all three ruler colours.
std::vector<TRulerColumn> RulerColumns(const virtual_display::TScreenPixels& s) {
  std::vector<TRulerColumn> columns;
  for (int x = 0; x < s.Width; ++x) {
    TRulerColumn column{x, {}, {}, {}};
    for (int y = 0; y < s.Height; ++y) {
      const uint32_t c = Pixel(s, x, y);
      TExtent* e = c == kRightRuler      ? &column.Right
                   : c == kSelectedRuler ? &column.Selected
                   : c == kLeftRuler     ? &column.Left
                                         : nullptr;
      if (!e) continue;
      if (e->First < 0) e->First = y;
      e->Last = y;
    }
    if (column.Right.Height() && column.Selected.Height() && column.Left.Height()) columns.push_back(column);
  }
  return columns;
}

class OpenProjectTree : public programs_test_support::TXvfbProgramTest {
protected:
  void SetUp() override {
    StartDisplay(/*keepScreen=*/true);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(surveys.isValid());
  }

  void WriteProject() {
    projectFile = surveys.filePath(QStringLiteral("south_and_north.mpsgpr"));
    ASSERT_NO_FATAL_FAILURE(project_tree_pictures::WriteSouthAndNorth(surveys.path(), projectFile));
  }

  // The program folder: a copy of Vandrel and its settings, in which the
  // main window fills the screen.
  void InstallVandrel() {
    ASSERT_NO_FATAL_FAILURE(project_tree_pictures::InstallVandrel(folder.path(), surveys.path(), executable));
    TMemIniFile ini(folder.filePath(QStringLiteral("vandrel.ini")));
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("left"), 0);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("top"), 0);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("width"), 1280);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("height"), 900);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("WindowState"), 0);
    ini.UpdateFile();
  }
  TTree WaitTree(const std::function<bool(const TTree&)>& shows) const {
    return project_tree_pictures::WaitTree(*screen, shows);
  }

  QTemporaryDir surveys;
  QString projectFile;
  QString executable;
};

TEST_F(OpenProjectTree, TheOpenedProjectShowsItsTreeAndAClickedProfileShowsWithItsNeighboursAndRulers) {
  ASSERT_NO_FATAL_FAILURE(WriteProject());
  ASSERT_NO_FATAL_FAILURE(InstallVandrel());
  StartProgram(executable, {});
  ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
  const QString main = WaitWindow(kPlanningWindow);
  ASSERT_FALSE(main.isEmpty()) << "Vandrel's main window never showed; " << screen->State();

  // No project yet: no tree, no rulers.
  {
    const virtual_display::TScreenPixels before = screen->Screen();
    ASSERT_GT(before.Width, 0) << "the screen cannot be read";
    EXPECT_TRUE(SitePictures(before).empty());
    EXPECT_FALSE(AnyPixel(before, kSelectedRuler));
  }

  // Ctrl+O: the open dialog, which starts in the folder the settings name;
  // the project's name typed and Return.
  ASSERT_TRUE(ChooseFile(main, QStringLiteral("ctrl+o"), kOpenDialog, QFileInfo(projectFile).fileName()))
      << "Ctrl+O and the project's name did not open it";

  // The tree: South's profiles last first, the first of them selected with its
  // left neighbour beside it; North's plain.
  const std::vector<std::vector<uint32_t>> opened{{kSelectedProfile, kLeftNeighbour, kPlainProfile},
                                                  {kPlainProfile, kPlainProfile}};
  const TTree tree = WaitTree([&](const TTree& t) { return Shows(t, opened); });
  ASSERT_TRUE(Shows(tree, opened)) << "the tree shows " << Describe(tree) << " after the open";
  ASSERT_EQ(tree.Sites.size(), 2u);
  EXPECT_EQ(tree.Sites[0].X, tree.Sites[1].X) << "both sites on one level of the tree";
  // One row per node: South, its three profiles, North.
  const int row = tree.Profiles[0][1].Y - tree.Profiles[0][0].Y;
  EXPECT_GT(row, 10);
  EXPECT_EQ(tree.Profiles[0][2].Y - tree.Profiles[0][1].Y, row);
  EXPECT_NEAR(tree.Sites[1].Y - tree.Sites[0].Y, 4 * row, 2);
  // The rulers are painted after the tree: waited for.
  {
    virtual_display::TScreenPixels shown;
    virtual_display::WaitFor(
        [&] {
          shown = screen->Screen();
          return AnyPixel(shown, kSelectedRuler) && AnyPixel(shown, kLeftRuler);
        },
        kPatience);
    EXPECT_TRUE(AnyPixel(shown, kSelectedRuler)) << "the selected profile's ruler";
    EXPECT_TRUE(AnyPixel(shown, kLeftRuler)) << "its left neighbour's ruler";
    EXPECT_FALSE(AnyPixel(shown, kRightRuler)) << "the first profile has no right neighbour";
  }

  // A click on the text of the middle profile's node, as the user clicks it.
  const TNodePicture middle = tree.Profiles[0][1];
  ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(middle.X + 12 + 10),
                   QString::number(middle.Y)}));
  ASSERT_TRUE(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
  const std::vector<std::vector<uint32_t>> clicked{{kRightNeighbour, kSelectedProfile, kLeftNeighbour},
                                                   {kPlainProfile, kPlainProfile}};
  const TTree after = WaitTree([&](const TTree& t) { return Shows(t, clicked); });
  ASSERT_TRUE(Shows(after, clicked)) << "the tree shows " << Describe(after) << " after the click";

  // The rulers left and right of the strips: from the top the right
  // neighbour's, the selected profile's and the left neighbour's, the first
  // two a strip high each, the last what the strip box has left below them.
  std::vector<TRulerColumn> columns;
  virtual_display::WaitFor([&] { return (columns = RulerColumns(screen->Screen())).size() >= 20; }, kPatience);
  ASSERT_GE(columns.size(), 20u) << "no column of the screen shows the three rulers";
  // A side's rulers: the rows each colour covers in any of its columns (the
  // rulers' titles and labels hide the colour in some columns).
  std::vector<TRulerColumn> sides{columns.front()};
  for (size_t i = 1; i < columns.size(); ++i) {
    if (columns[i].X - columns[i - 1].X > 50) sides.push_back(columns[i]);
    TRulerColumn& side = sides.back();
    for (auto [to, from] : {std::pair{&side.Right, &columns[i].Right}, std::pair{&side.Selected, &columns[i].Selected},
                            std::pair{&side.Left, &columns[i].Left}}) {
      to->First = std::min(to->First, from->First);
      to->Last = std::max(to->Last, from->Last);
    }
  }
  ASSERT_EQ(sides.size(), 2u) << "rulers on both sides of the strips";
  for (const TRulerColumn& side : sides) {
    SCOPED_TRACE("rulers from column " + std::to_string(side.X));
    EXPECT_EQ(side.Selected.First, side.Right.Last + 1) << "the selected ruler right below the right neighbour's";
    EXPECT_EQ(side.Left.First, side.Selected.Last + 1) << "the left neighbour's ruler right below the selected one";
    EXPECT_GT(side.Selected.Height(), 100) << "a strip high";
    EXPECT_EQ(side.Right.Height(), side.Selected.Height());
    EXPECT_GT(side.Left.Height(), 0);
  }
  EXPECT_EQ(sides[0].Right.First, sides[1].Right.First) << "the rulers of both sides side by side";
  EXPECT_EQ(sides[0].Left.Last, sides[1].Left.Last);
}

}  // namespace open_project_tree_test
