// Vandrel's main window and the windows inside and beside it, run as a user
// runs it on a virtual X server (Xvfb, no window manager) with clicks and
// keys through xdotool: a maximised project window follows the main window
// as the window system makes it larger, drawn over all of the new room; and
// once the report editor (a window of its own) is closed with its button, the
// main window's menu bar still holds the project window's menus.

#include "tests/programs/project_tree_pictures.h"
#include "tests/programs/virtual_display.h"
#include "tests/programs/xvfb_program_fixture.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace main_window_children_test {

using programs_test_support::TGeometry;
using project_tree_pictures::Pixel;

const QString kPlanningWindow = QStringLiteral("Qel Ground Penetrating Radar :: Vandrel");
const QString kOpenDialog = QStringLiteral("Open DEZO Vivira Project");

class MainWindowChildren : public programs_test_support::TXvfbProgramTest {
protected:
  void SetUp() override {
    StartDisplay(/*keepScreen=*/true, QStringLiteral("1280x900"));
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(surveys.isValid());
    const QString project = surveys.filePath(QStringLiteral("south_and_north.mpsgpr"));
    ASSERT_NO_FATAL_FAILURE(project_tree_pictures::WriteSouthAndNorth(surveys.path(), project));
    QString executable;
    ASSERT_NO_FATAL_FAILURE(project_tree_pictures::InstallVandrel(folder.path(), surveys.path(), executable));
    StartProgram(executable, {});
    ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
    main = WaitWindow(kPlanningWindow);
    ASSERT_FALSE(main.isEmpty()) << "Vandrel's main window never showed; " << screen->State();
    ASSERT_TRUE(ChooseFile(main, QStringLiteral("ctrl+o"), kOpenDialog, QFileInfo(project).fileName()))
        << "Ctrl+O and the project's name did not open it";
    const std::vector<std::vector<uint32_t>> opened{
        {project_tree_pictures::kSelectedProfile, project_tree_pictures::kLeftNeighbour,
         project_tree_pictures::kPlainProfile},
        {project_tree_pictures::kPlainProfile, project_tree_pictures::kPlainProfile}};
    const project_tree_pictures::TTree tree = project_tree_pictures::WaitTree(
        *screen, [&](const project_tree_pictures::TTree& t) { return project_tree_pictures::Shows(t, opened); });
    ASSERT_TRUE(project_tree_pictures::Shows(tree, opened)) << "the project's tree never showed";
  }

  // The window system makes the main window this size, its corner staying.
  bool SizeMain(int width, int height) const {
    return Xdo({QStringLiteral("windowsize"), QStringLiteral("--sync"), main, QString::number(width),
                QString::number(height)});
  }
  bool ClickAt(int x, int y, int clicks = 1) const {
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y)}) &&
           Xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks), QStringLiteral("1")});
  }
  // The pixels of colour in the rectangle [left, right) x [top, bottom).
  static int CountOf(const virtual_display::TScreenPixels& s, uint32_t colour, int left, int top, int right,
                     int bottom) {
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, s.Height); ++y)
      for (int x = std::max(left, 0); x < std::min(right, s.Width); ++x) count += Pixel(s, x, y) == colour;
    return count;
  }

  QTemporaryDir surveys;
  QString main;
};

// The project window opens 1000 x 680 at the main window's left, filling its
// room; the main window made larger shows the room's grey beside it. Back at
// its first size, the project window is maximised by a double click on its
// title; the main window made larger again, the window takes the new room,
// drawn over all of it: no grey is left there.
TEST_F(MainWindowChildren, AMaximisedProjectWindowIsDrawnOverTheRoomTheMainWindowGrowsTo) {
  const TGeometry placed = Geometry(main);
  ASSERT_GT(placed.Width, 0);
  // The room's grey, right of the project window, half-way down: where the
  // screen's background showed before the main window grew over it.
  const int roomX = placed.X + 1050, roomY = placed.Y + 395;
  const uint32_t screenBackground = Pixel(screen->Screen(), roomX, roomY);
  ASSERT_TRUE(SizeMain(1100, 790));
  uint32_t grey = screenBackground;
  ASSERT_TRUE(virtual_display::WaitFor(
      [&] {
        const virtual_display::TScreenPixels s = screen->Screen();
        grey = Pixel(s, roomX, roomY);
        return grey != screenBackground &&
               CountOf(s, grey, placed.X + 1010, roomY - 50, placed.X + 1090, roomY + 50) == 80 * 100;
      },
      kPatience))
      << "the main window's room shows no grey right of the project window";

  // Maximised by a double click on its title, the project window takes the
  // room; it follows the main window back to its first size.
  const int title = project_tree_pictures::ActiveTitleRow(screen->Screen(), placed.X + 300);
  ASSERT_GE(title, 0) << "the project window's title is not on the screen";
  ASSERT_TRUE(ClickAt(placed.X + 300, title + 4, 2));
  ASSERT_TRUE(virtual_display::WaitFor([&] { return Pixel(screen->Screen(), roomX, roomY) != grey; }, kPatience))
      << "the double click did not maximise the project window";
  ASSERT_TRUE(SizeMain(placed.Width, placed.Height));

  // 130 columns and 70 rows more, the main window still on the screen.
  const int newRight = placed.X + placed.Width + 130, newBottom = placed.Y + placed.Height + 70;
  ASSERT_LE(newRight, 1280);
  ASSERT_LE(newBottom, 900);
  ASSERT_TRUE(SizeMain(placed.Width + 130, placed.Height + 70));
  const auto inTheNewRoom = [&](uint32_t colour) {
    const virtual_display::TScreenPixels s = screen->Screen();
    return CountOf(s, colour, placed.X + placed.Width, title, newRight, newBottom) +
           CountOf(s, colour, placed.X, placed.Y + placed.Height, placed.X + placed.Width, newBottom);
  };
  // The program has drawn the new room once its last corner shows no more
  // of the screen's background.
  ASSERT_TRUE(virtual_display::WaitFor(
      [&] {
        return CountOf(screen->Screen(), screenBackground, newRight - 10, newBottom - 10, newRight, newBottom) == 0;
      },
      kPatience))
      << "the main window did not draw the room it grew by";
  // A few pixels of the window's own drawing may be of that grey (a frame's
  // shade); the room's grey fills the new room where the window is not drawn.
  const int newRoom = 130 * (newBottom - title) + placed.Width * 70;
  int left = -1;
  virtual_display::WaitFor([&] { return (left = inTheNewRoom(grey)) < newRoom / 100; }, kPatience);
  EXPECT_LT(left, newRoom / 100) << "pixels of the room's grey where the main window grew, of " << newRoom;
}

// The report editor, opened from the Reports menu with the keys and closed
// with its Close button: the main window's menu bar shows what it showed
// before, the project window's Sites & profiles, Reports and 3D View menus
// among it.
TEST_F(MainWindowChildren, ClosingTheReportEditorLeavesTheProjectWindowsMenus) {
  const TGeometry placed = Geometry(main);
  ASSERT_GT(placed.Width, 0);
  // The menu bar: the main window's first rows.
  const auto menuBar = [&] {
    const virtual_display::TScreenPixels s = screen->Screen();
    std::vector<uint32_t> rows;
    for (int y = placed.Y; y < placed.Y + 16; ++y)
      for (int x = placed.X; x < placed.X + placed.Width; ++x) rows.push_back(Pixel(s, x, y));
    return rows;
  };
  const std::vector<uint32_t> withProject = menuBar();

  // Project, then two menus to the right: Reports, whose first item is New.
  ASSERT_TRUE(OpenMenu(main, QStringLiteral("alt+p"))) << "Alt+P opened no menu";
  ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("Right"),
                   QStringLiteral("Right"), QStringLiteral("Return")}));
  const QString report = WaitWindow(QStringLiteral("Report1"));
  ASSERT_FALSE(report.isEmpty()) << "the report editor never showed; " << screen->State();
  // Its Close button lies at its bottom left corner.
  const TGeometry editor = Geometry(report);
  ASSERT_TRUE(ClickAt(editor.X + 52, editor.Y + editor.Height - 18));
  ASSERT_TRUE(WaitGone(QStringLiteral("Report1"))) << "the Close button did not close the report editor";

  std::vector<uint32_t> shown;
  virtual_display::WaitFor([&] { return (shown = menuBar()) == withProject; }, kPatience);
  EXPECT_TRUE(shown == withProject) << "the menu bar changed when the report editor closed";
}

}  // namespace main_window_children_test
