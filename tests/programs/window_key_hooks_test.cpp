// Vandrel's 3D window beside the project window, as a user meets them on a
// virtual X server with a window manager (openbox), keys and clicks through
// xdotool: the 3D window's keys (C, X, Y and Z held with another key) are the
// ones typed into it. Letters typed into a field of the project window while
// the 3D window is open stay in that field: "_cxyz" typed at the end of a
// site's title is what the saved project then names the site; C with Left
// typed into the 3D window then turns its view.

#include "platform/ui/button_pictures.h"
#include "tests/programs/button_pictures_on_screen.h"
#include "tests/programs/managed_program_fixture.h"
#include "tests/programs/project_tree_pictures.h"
#include "tests/programs/virtual_display.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace window_key_hooks_test {

using virtual_display::WaitFor;

const QString kPlanningWindow = QStringLiteral("Qel Ground Penetrating Radar :: Vandrel");
const QString kOpenDialog = QStringLiteral("Open DEZO Vivira Project");

// The site titles a project file names, in its order (the file is UTF-16).
QStringList SiteTitles(const QString& file) {
  QFile project(file);
  if (!project.open(QIODevice::ReadOnly)) return {};
  const QByteArray raw = project.readAll();
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
  QStringList titles;
  bool inSite = false;
  for (const QString& line : text.split(QStringLiteral("\r\n"))) {
    if (line.startsWith(u'[')) inSite = line == QStringLiteral("[SITE]");
    if (inSite && line.startsWith(QStringLiteral("TITLE="))) titles << line.mid(6);
  }
  return titles;
}

class WindowKeyHooks : public programs_test_support::TManagedProgramTest {
protected:
  void SetUp() override {
    StartManagedDisplay(/*keepScreen=*/true);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(surveys.isValid());
    projectFile = surveys.filePath(QStringLiteral("south_and_north.mpsgpr"));
    ASSERT_NO_FATAL_FAILURE(project_tree_pictures::WriteSouthAndNorth(surveys.path(), projectFile));
    QString executable;
    ASSERT_NO_FATAL_FAILURE(project_tree_pictures::InstallVandrel(folder.path(), surveys.path(), executable));
    StartProgram(executable, {});
    ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
    main = WaitWindow(kPlanningWindow);
    ASSERT_FALSE(main.isEmpty()) << "Vandrel's main window never showed; " << screen->State();
    ASSERT_TRUE(ChooseFile(main, QStringLiteral("ctrl+o"), kOpenDialog, QFileInfo(projectFile).fileName()))
        << "Ctrl+O and the project's name did not open it";
    tree = project_tree_pictures::WaitTree(
        *screen, [](const project_tree_pictures::TTree& t) { return t.Sites.size() == 2; });
    ASSERT_EQ(tree.Sites.size(), 2u) << "the project's tree does not show; " << project_tree_pictures::Describe(tree);
  }

  // A click at (x, y) on the screen, then the pointer out of the way (the
  // server draws it into the screen).
  bool ClickOnScreen(int x, int y) const {
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y)}) &&
           Xdo({QStringLiteral("click"), QStringLiteral("1")}) &&
           Xdo({QStringLiteral("mousemove"), QStringLiteral("1279"), QStringLiteral("899")});
  }
  // Keys into what has the keyboard now.
  bool Press(const QStringList& keys) const {
    return Xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} + keys);
  }

  QTemporaryDir surveys;
  QString projectFile;
  QString main;
  project_tree_pictures::TTree tree;
};

TEST_F(WindowKeyHooks, LettersTypedIntoTheSitesTitleWhileThe3DWindowIsOpenStayInTheTitle) {
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(SiteTitles(projectFile), (QStringList{QStringLiteral("South"), QStringLiteral("North")}));

  // South's node shows the site's panel: its title at the top, the button of
  // the base line's absolute coordinates below it, at the right.
  ASSERT_TRUE(ClickOnScreen(tree.Sites[0].X + 12 + 14, tree.Sites[0].Y + 2));
  const programs_test_support::TGeometry window = Geometry(main);
  std::optional<button_pictures_on_screen::TSpot> coordinates;
  ASSERT_TRUE(WaitFor(
      [&] {
        coordinates = button_pictures_on_screen::FindPicture(screen->Screen(), pbGeoReference, window.X, window.Y,
                                                             window.X + 460, window.Y + window.Height);
        return coordinates.has_value();
      },
      kPatience))
      << "the site's panel did not show";
  // The title's field: 104 pixels left of that button's middle and 88 up.
  ASSERT_TRUE(ClickOnScreen(coordinates->X - 104, coordinates->Y - 88));
  ASSERT_TRUE(Press({QStringLiteral("End")}));

  // 3D View > New: the 3D window opens and takes the keyboard.
  QString view;
  int tries = 0;
  ASSERT_TRUE(virtual_display::ActUntil(
      [&] {
        if (tries++ > 0) Press({QStringLiteral("Escape"), QStringLiteral("Escape")});
        return Keys(main, {QStringLiteral("alt+p"), QStringLiteral("Right"), QStringLiteral("Right"),
                           QStringLiteral("Right"), QStringLiteral("Return")},
                    150);
      },
      [&] { return !(view = WaitWindow(QStringLiteral("3DPlane[0-9]+"), std::chrono::seconds(0))).isEmpty(); }))
      << "3D View > New showed no 3D window";

  // Back in the main window, the title's field has the keyboard again: the
  // letters go to its end, and Tab leaves it, which takes the title.
  ASSERT_TRUE(Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), main}));
  ASSERT_TRUE(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main}));
  ASSERT_TRUE(Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("_cxyz")}));
  ASSERT_TRUE(Press({QStringLiteral("Tab")}));
  ASSERT_FALSE(WaitWindow(QStringLiteral("3DPlane[0-9]+"), std::chrono::seconds(0)).isEmpty())
      << "the 3D window closed";

  // Ctrl+S writes the project with the site's new title.
  QStringList titles;
  EXPECT_TRUE(virtual_display::ActUntil([&] { return Keys(main, {QStringLiteral("ctrl+s")}); },
                                        [&] {
                                          titles = SiteTitles(projectFile);
                                          return !titles.isEmpty() && titles[0] != QStringLiteral("South");
                                        }))
      << "Ctrl+S did not save the changed title";
  EXPECT_EQ(titles, (QStringList{QStringLiteral("South_cxyz"), QStringLiteral("North")}));

  // In front again, the 3D window takes its own keys: C held with Left turns
  // its camera, and the scene it draws turns with it.
  ASSERT_TRUE(Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), view}));
  const programs_test_support::TGeometry place = Geometry(view);
  ASSERT_GT(place.Width, 200);
  const auto drawn = [&] {
    const virtual_display::TScreenPixels s = screen->Screen();
    std::vector<uint32_t> pixels;
    for (int y = std::max(place.Y, 0); y < std::min(place.Y + place.Height, s.Height); ++y)
      for (int x = std::max(place.X, 0); x < std::min(place.X + place.Width, s.Width); ++x)
        pixels.push_back(project_tree_pictures::Pixel(s, x, y));
    return pixels;
  };
  // The window as it stays once drawn.
  std::vector<uint32_t> before = drawn();
  ASSERT_TRUE(WaitFor(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<uint32_t> now = drawn();
        return std::exchange(before, std::move(now)) == before;
      },
      kPatience))
      << "the 3D window never stopped drawing";
  EXPECT_TRUE(virtual_display::ActUntil([&] { return Keys(view, {QStringLiteral("c+Left")}); },
                                        [&] { return drawn() != before; }))
      << "C with Left did not turn the 3D view";
  EXPECT_EQ(program.state(), QProcess::Running);
}

}  // namespace window_key_hooks_test
