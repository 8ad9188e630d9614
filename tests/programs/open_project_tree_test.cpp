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
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/project_file.h"
#include "project/project_file_host.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/programs/virtual_display.h"
#include "tests/programs/xvfb_program_fixture.h"
#include "tests/project/profile_fields.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace open_project_tree_test {

const QString kPlanningWindow = QStringLiteral("Qel Ground Penetrating Radar :: Vandrel");
const QString kOpenDialog = QStringLiteral("Open DEZO Vivira Project");

// The tree's pictures, 0xRRGGBB: a site's filled box, and a profile's arrow in
// the colour of its role.
constexpr uint32_t kSitePicture = 0x804000;
constexpr uint32_t kPlainProfile = 0x404040;
constexpr uint32_t kSelectedProfile = 0xFF0000;
constexpr uint32_t kLeftNeighbour = 0x0000FF;
constexpr uint32_t kRightNeighbour = 0x00DB1A;
// The rulers' backgrounds, 0xRRGGBB.
constexpr uint32_t kLeftRuler = 0xD6DAFF;
constexpr uint32_t kSelectedRuler = 0xFFD1D1;
constexpr uint32_t kRightRuler = 0xD0FFD0;

// A picture of the tree as found on the screen: its top left pixel, or its
// arrow's first pixel, and its colour; Highlighted on the selected row, where
// the tree draws it tinted with the highlight.
struct TNodePicture {
  int X = 0;
  int Y = 0;
  uint32_t Color = 0;
  bool Highlighted = false;
};

uint32_t Pixel(const virtual_display::TScreenPixels& s, int x, int y) {
  return s.Rgb[static_cast<size_t>(y) * static_cast<size_t>(s.Width) + static_cast<size_t>(x)];
}

// A picture's pixel on a selected row: 70 % its own colour, 30 % the
// highlight's.
bool TintedBy(uint32_t pixel, uint32_t color, uint32_t highlight) {
  for (int shift : {16, 8, 0}) {
    const int own = static_cast<int>((color >> shift) & 0xFF), tint = static_cast<int>((highlight >> shift) & 0xFF);
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - (7 * own + 3 * tint) / 10) > 3) return false;
  }
  return true;
}

// The site pictures: boxes of 12 x 10 pixels in the site colour, top first.
std::vector<TNodePicture> SitePictures(const virtual_display::TScreenPixels& s) {
  std::vector<TNodePicture> found;
  for (int y = 1; y + 10 <= s.Height; ++y)
    for (int x = 1; x + 12 <= s.Width; ++x) {
      if (Pixel(s, x, y) != kSitePicture || Pixel(s, x - 1, y) == kSitePicture || Pixel(s, x, y - 1) == kSitePicture)
        continue;
      bool box = true;
      for (int dy = 0; dy < 10 && box; ++dy)
        for (int dx = 0; dx < 12 && box; ++dx) box = Pixel(s, x + dx, y + dy) == kSitePicture;
      if (box) found.push_back({x, y, kSitePicture, false});
    }
  return found;
}

// The profile pictures in the column of pictures one level right of the site
// pictures at siteX, below row top: an arrow's shaft is a run of at least 8
// pixels of a profile colour (tinted on the selected row), two rows high.
// Top first.
std::vector<TNodePicture> ProfilePictures(const virtual_display::TScreenPixels& s, int siteX, int top) {
  std::vector<TNodePicture> found;
  const int right = std::min(s.Width, siteX + 52);
  for (int y = top; y < s.Height; ++y) {
    for (int x = siteX + 14; x < right; ++x) {
      const uint32_t c = Pixel(s, x, y), background = Pixel(s, x - 1, y);
      std::optional<TNodePicture> picture;
      for (uint32_t role : {kPlainProfile, kSelectedProfile, kLeftNeighbour, kRightNeighbour}) {
        if (c == role) picture = TNodePicture{x, y, role, false};
        else if (TintedBy(c, role, background)) picture = TNodePicture{x, y, role, true};
        if (picture) break;
      }
      if (!picture) continue;
      int run = 1;
      while (x + run < right && Pixel(s, x + run, y) == c) ++run;
      if (run < 8) {
        x += run - 1;
        continue;
      }
      // The shaft's second row continues the picture found on the row above.
      const bool continues = !found.empty() && found.back().Color == picture->Color && y - found.back().Y <= 2 &&
                             std::abs(found.back().X - x) <= 1;
      if (!continues) found.push_back(*picture);
      break;
    }
  }
  return found;
}

// The tree as the user sees it: each site's profile pictures, top first.
struct TTree {
  std::vector<TNodePicture> Sites;
  std::vector<std::vector<TNodePicture>> Profiles;
};

TTree ReadTree(const virtual_display::TScreenPixels& s) {
  TTree tree;
  tree.Sites = SitePictures(s);
  for (size_t i = 0; i < tree.Sites.size(); ++i) {
    std::vector<TNodePicture> below = ProfilePictures(s, tree.Sites[i].X, tree.Sites[i].Y);
    std::vector<TNodePicture> mine;
    for (const TNodePicture& p : below)
      if (i + 1 == tree.Sites.size() || p.Y < tree.Sites[i + 1].Y) mine.push_back(p);
    tree.Profiles.push_back(mine);
  }
  return tree;
}

std::string ColorName(uint32_t c) {
  switch (c) {
    case kPlainProfile: return "plain";
    case kSelectedProfile: return "selected";
    case kLeftNeighbour: return "left";
    case kRightNeighbour: return "right";
    default: return "other";
  }
}

// "site: selected* left plain | site: plain plain" (* the highlighted row) for
// a failure's message.
std::string Describe(const TTree& tree) {
  std::string text;
  for (size_t i = 0; i < tree.Profiles.size(); ++i) {
    if (i) text += " | ";
    text += "site:";
    for (const TNodePicture& p : tree.Profiles[i]) text += " " + ColorName(p.Color) + (p.Highlighted ? "*" : "");
  }
  return text;
}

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

bool AnyPixel(const virtual_display::TScreenPixels& s, uint32_t color) {
  return std::find(s.Rgb.begin(), s.Rgb.end(), color) != s.Rgb.end();
}

class OpenProjectTree : public programs_test_support::TXvfbProgramTest {
protected:
  void SetUp() override {
    StartDisplay(/*keepScreen=*/true);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(surveys.isValid());
  }

  // The saved project of two sites: South with p0 .. p2, North with n0 and n1,
  // each profile a real data file beside the project file. Within a site each
  // later file lies further to the side, so the site keeps them in the order
  // written.
  void WriteProject() {
    const QDir data(surveys.filePath(QStringLiteral("data")));
    ASSERT_TRUE(QDir().mkpath(data.path()));
    projectFile = surveys.filePath(QStringLiteral("south_and_north.mpsgpr"));
    TVandrelProject project(nullptr);
    TNullProjectFileWindow window(project);
    TNullProjectFileShell shell;
    project.AddSite();
    project.AddSite();
    const auto fill = [&](TSite* site, const QString& title, const QString& prefix, int count) {
      site->SetTitle(title);
      QStringList names;
      for (int i = 0; i < count; ++i)
        names << profile_fields::WriteProfileFile(data, QStringLiteral("%1%2.dezo").arg(prefix).arg(i),
                                                  profile_fields::PlacedProfileFields(16));
      site->AddProfilesNoSort(QString(), names, nullptr, nullptr);
      ASSERT_EQ(site->ProfilesCount(), count);
      for (int i = 0; i < count; ++i) site->Profile(i)->Settings()->SetStartYShift(100 * (count - i));
      site->SetEtalonParamProfile(0);
    };
    ASSERT_NO_FATAL_FAILURE(fill(project.GetSite(0), QStringLiteral("South"), QStringLiteral("p"), 3));
    ASSERT_NO_FATAL_FAILURE(fill(project.GetSite(1), QStringLiteral("North"), QStringLiteral("n"), 2));
    window.SetCaption(projectFile);
    project.isChange = true;
    ASSERT_TRUE(TProjectFile(project, window, shell).ProjectSave(false, false));
  }

  // The program folder: a copy of Vandrel and its settings. Every folder it
  // proposes is the surveys folder; the main window fills the screen; a
  // selected profile shows one neighbour on each side.
  void InstallVandrel() {
    const QFileInfo original(QStringLiteral(VANDREL_EXE));
    executable = folder.filePath(original.fileName());
    ASSERT_TRUE(QFile::copy(original.filePath(), executable));
    TMemIniFile ini(folder.filePath(QStringLiteral("vandrel.ini")));
    for (const char* key : {"LastFolderPrj", "LastOpenFolderPrj", "LastFolderDEZO", "LastFolder3d", "LastFolderScan",
                            "LastFolderReport", "LastFolderDXF"})
      ini.WriteString(QStringLiteral("General"), QString::fromLatin1(key), surveys.path() + u'/');
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("NumProfilesOnVivira"), 1);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("left"), 0);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("top"), 0);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("width"), 1280);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("height"), 900);
    ini.WriteInteger(QStringLiteral("Position"), QStringLiteral("WindowState"), 0);
    ini.UpdateFile();
  }

  // Waits until the screen shows a tree that passes the check; the last tree
  // seen.
  TTree WaitTree(const std::function<bool(const TTree&)>& shows) const {
    TTree tree;
    virtual_display::WaitFor(
        [&] {
          tree = ReadTree(screen->Screen());
          return shows(tree);
        },
        std::chrono::seconds(30));
    return tree;
  }

  QTemporaryDir surveys;
  QString projectFile;
  QString executable;
};

bool Shows(const TTree& tree, const std::vector<std::vector<uint32_t>>& expected) {
  if (tree.Profiles.size() != expected.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (tree.Profiles[i].size() != expected[i].size()) return false;
    for (size_t k = 0; k < expected[i].size(); ++k) {
      const TNodePicture& p = tree.Profiles[i][k];
      // The selected profile's node is the tree's selected row.
      if (p.Color != expected[i][k] || p.Highlighted != (p.Color == kSelectedProfile)) return false;
    }
  }
  return true;
}

TEST_F(OpenProjectTree, TheOpenedProjectShowsItsTreeAndAClickedProfileShowsWithItsNeighboursAndRulers) {
  ASSERT_NO_FATAL_FAILURE(WriteProject());
  ASSERT_NO_FATAL_FAILURE(InstallVandrel());
  StartProgram(executable, {});
  ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
  const QString main = WaitWindow(kPlanningWindow, std::chrono::seconds(60));
  ASSERT_FALSE(main.isEmpty()) << "Vandrel's main window never showed; " << screen->State();

  // No project yet: no tree, no rulers.
  {
    const virtual_display::TScreenPixels before = screen->Screen();
    ASSERT_GT(before.Width, 0) << "the screen cannot be read";
    EXPECT_TRUE(SitePictures(before).empty());
    EXPECT_FALSE(AnyPixel(before, kSelectedRuler));
  }

  // Ctrl+O: the open dialog, which starts in the folder the settings name;
  // the project's name typed and Return. A key that reaches the window before
  // it has the focus is lost: the user presses it again.
  QString dialog;
  for (int attempt = 0; attempt < 3 && dialog.isEmpty(); ++attempt) {
    ASSERT_TRUE(Keys(main, {QStringLiteral("ctrl+o")}));
    dialog = WaitWindow(kOpenDialog, std::chrono::seconds(10));
  }
  ASSERT_FALSE(dialog.isEmpty()) << "Ctrl+O showed no open dialog";
  ASSERT_TRUE(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog}));
  ASSERT_TRUE(Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                   QFileInfo(projectFile).fileName()}));
  ASSERT_TRUE(Keys(dialog, {QStringLiteral("Return")}));
  ASSERT_TRUE(WaitGone(kOpenDialog)) << "Return did not open the project";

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
  {
    const virtual_display::TScreenPixels shown = screen->Screen();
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
  virtual_display::WaitFor([&] { return (columns = RulerColumns(screen->Screen())).size() >= 20; },
                           std::chrono::seconds(30));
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
