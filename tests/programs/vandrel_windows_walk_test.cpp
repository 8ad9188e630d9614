// The planning program's windows and dialogs as a user reaches them from its
// menus and buttons, on screens of 1280 x 800 and 1920 x 1080 with a window
// manager that frames every window with a title bar (frame_wm): the real
// Vandrel, from a temporary program folder with its own settings, driven by
// keys and clicks through xdotool. Each window that opens lies on the screen
// with its whole frame, title bar included; the report editor and Background
// Properties open centred on the main window and, opened again, where they
// were. The buttons the walk clicks are found on the screen by their pictures.
//
// Walked, in the order a user meets them: the main window; Help > About;
// Preferences > Languages (the message that a language's texts are missing);
// Project > Create Project (Escape cancels it); Project > Open Project, which
// opens a saved project; Reports > New (the report editor) and the editor's
// shape properties; the project panel's Open Picture (its file dialog) and
// Background Properties; its reference point's coordinates; a site panel's
// absolute coordinates; Project > Export > to DXF (the file dialog and the
// export's options), to KMZ and List of Markers to CSV; Project > Save Project
// As; Sites & profiles > Open Profile; Project > Close Project, which asks
// about the changed project; a project opened whose profile is lost (the
// lost files' dialog).
//
// Every screen taken is written as a PNG to a folder named in the output
// (GPR_SCREENSHOT_DIR, or a temporary folder kept only when the walk failed).

#include "platform/ui/bitmap.h"
#include "platform/ui/button_pictures.h"
#include "project/main_form.h"
#include "project/main_form_pictures.h"
#include "tests/programs/button_pictures_on_screen.h"
#include "tests/programs/framed_program_fixture.h"
#include "tests/programs/project_tree_pictures.h"
#include "tests/programs/virtual_display.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace vandrel_windows_walk_test {

using programs_test_support::ScreenName;
using programs_test_support::TScreenSize;
using programs_test_support::TWindowFrame;
using button_pictures_on_screen::FindPicture;
using button_pictures_on_screen::TShownPicture;
using button_pictures_on_screen::TSpot;
using virtual_display::WaitFor;

const QString kPlanningWindow = QStringLiteral("Qel Ground Penetrating Radar :: Vandrel");

struct TNamedPicture {
  const char* Name;
  TShownPicture Picture;
};

// The buttons of the plan's tool bar, of the report editor's and of
// Background Properties', as the windows make them.
const TNamedPicture kPlanButtons[] = {
    {"zoom out", pbZoomOut},          {"zoom in", pbZoomIn},
    {"zoom at width", pbZoomWidth},   {"zoom at height", pbZoomHeight},
    {"zoom at screen", pbZoomAll},    {"zoom at selected", pbZoomSelected},
    {"axis resize", pbAxisResize},    {"select", pbSelect},
    {"add marker", pbAddObjectMarker}, {"add surface marker", pbAddSurfaceMarker},
    {"delete marker", pbDeleteMarker}, {"add polyline", pbAddPolyLine},
    {"open in Talvorn3", pbRadargram}, {"export to EMF", pbExportMetafile},
};
const TNamedPicture kReportButtons[] = {
    {"open", TMainCommand::OpenProject},
    {"save", TMainCommand::SaveProject},
    {"save as", TMainCommand::SaveProjectAs},
    {"delete", TMainCommand::CloseProject},
    {"print", pbPrint},
    {"picture", pbCreatePicture},
    {"zoom out", pbZoomOut},
    {"zoom in", pbZoomIn},
    {"fit", pbZoomAll},
    {"actual size", pbActualSize},
    {"properties", pbToolProperties},
    {"pick", pbSelect},
    {"text", pbText},
    {"rectangle", pbRectangle},
    {"round rectangle", pbRoundRect},
    {"ellipse", pbEllipse},
    {"polygon", pbPolygon},
    {"polyline", pbPolyline},
};
const TNamedPicture kBackgroundButtons[] = {
    {"zoom out", pbZoomOut}, {"zoom in", pbZoomIn},           {"zoom at screen", pbZoomAll},
    {"1:1", pbActualSize},   {"reset points", pbResetMarkers},
};

class VandrelWindowsWalk : public programs_test_support::TFramedProgramTest,
                           public testing::WithParamInterface<TScreenSize> {
protected:
  void SetUp() override {
    StartFramedDisplay(/*keepScreen=*/true,
                       QStringLiteral("%1x%2").arg(GetParam().Width).arg(GetParam().Height));
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(surveys.isValid());
    shots = qEnvironmentVariable("GPR_SCREENSHOT_DIR");
    if (shots.isEmpty()) {
      ownShots.emplace(QDir(QDir::tempPath()).filePath(QStringLiteral("vandrel_windows_XXXXXX")));
      ASSERT_TRUE(ownShots->isValid());
      shots = ownShots->path();
    }
  }
  void TearDown() override {
    // Screenshots of a failed walk are kept to look at; a passing run leaves
    // nothing in the temporary folder, so only then, or when a folder was
    // asked for, are the screens kept along the walk made into pictures.
    if (ownShots && HasFailure()) ownShots->setAutoRemove(false);
    if (!ownShots || HasFailure()) ConvertScreenshots();
    if (!walked.empty())
      std::printf("Windows walked on %dx%d (frame: corner and outer size; screenshots in %s):\n", GetParam().Width,
                  GetParam().Height, shots.toLocal8Bit().constData());
    for (const std::string& line : walked) std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
    TFramedProgramTest::TearDown();
  }

  // The screen, named after the step: the path of the PNG it becomes. The
  // screen file is copied as it is now; the PNG is made at the end of the
  // walk, and only when it is kept (a conversion takes a Python start).
  QString Screenshot(const QString& step) {
    const QString file = QDir(shots).filePath(
        QStringLiteral("vandrel_%1x%2_%3_%4.png")
            .arg(GetParam().Width)
            .arg(GetParam().Height)
            .arg(++shotCount, 2, 10, QLatin1Char('0'))
            .arg(step));
    const QString screenCopy = file + QStringLiteral(".xwd");
    if (!QFile::copy(screen->ScreenFile(), screenCopy))
      return QStringLiteral("(no screenshot: the screen cannot be copied)");
    screenCopies.emplace_back(screenCopy, file);
    return file;
  }
  void ConvertScreenshots() {
    for (const auto& [screenCopy, file] : screenCopies) {
      QProcess run;
      run.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(XWD_TO_PNG_SCRIPT), screenCopy, file});
      run.waitForFinished(kPatienceMs);
      if (!QFileInfo::exists(file))
        std::printf("no screenshot %s: %s\n", file.toLocal8Bit().constData(), run.readAllStandardError().constData());
      QFile::remove(screenCopy);
    }
    screenCopies.clear();
  }

  // The program's windows the window manager framed: its top-level windows,
  // not its menus and tool tips.
  QStringList FramedWindows() {
    QStringList framed;
    for (const QString& id : ProgramWindows())
      if (FrameOf(id)) framed << id;
    return framed;
  }

  // Runs act (keys or clicks of the user) until a framed window of the
  // program shows that was not there before; its id, empty when none did. A
  // key can reach a window that has not taken the focus back yet and is lost:
  // the user then presses it again, and so does this, after Escape closes any
  // menu the first try left open.
  QString Opens(const std::function<bool()>& act) {
    const QStringList before = FramedWindows();
    QString opened;
    int acts = 0;
    virtual_display::ActUntil(
        [&] {
          if (acts++ > 0) Xdo({QStringLiteral("key"), QStringLiteral("Escape")});
          return act();
        },
        [&] {
          for (const QString& id : FramedWindows())
            if (!before.contains(id)) opened = id;
          return !opened.isEmpty();
        },
        std::chrono::seconds(15));
    return opened;
  }

  // The frame once it stays where the window manager put it (a window can be
  // moved again just after it was mapped).
  TWindowFrame SettledFrame(const QString& id) {
    std::optional<TWindowFrame> last = FrameOf(id);
    WaitFor(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          const std::optional<TWindowFrame> now = FrameOf(id);
          const bool same = now && last && now->X == last->X && now->Y == last->Y && now->Width == last->Width &&
                            now->Height == last->Height;
          last = now;
          return same;
        },
        kPatience);
    return last.value_or(TWindowFrame{});
  }

  QString Caption(const QString& id) const {
    QByteArray caption;
    Xdo({QStringLiteral("getwindowname"), id}, &caption);
    return QString::fromUtf8(caption.trimmed());
  }

  // The window's frame lies on the screen, title bar and all; noted with its
  // caption and a screenshot.
  TWindowFrame ExpectOnScreen(const QString& what, const QString& id) {
    const TWindowFrame f = SettledFrame(id);
    const QString shot = Screenshot(QString(what).replace(u' ', u'_'));
    walked.push_back(QStringLiteral("%1 \"%2\": (%3, %4) %5 x %6, %7")
                         .arg(what, Caption(id))
                         .arg(f.X)
                         .arg(f.Y)
                         .arg(f.Width)
                         .arg(f.Height)
                         .arg(shot)
                         .toStdString());
    SCOPED_TRACE(what.toStdString() + " (" + shot.toStdString() + ")");
    EXPECT_GT(f.Width, 0) << "no frame";
    EXPECT_GE(f.X, 0) << "the frame's left edge is off the screen";
    EXPECT_GE(f.Y, 0) << "the title bar is above the screen";
    EXPECT_LE(f.X + f.Width, GetParam().Width) << "the frame's right edge is off the screen";
    EXPECT_LE(f.Y + f.Height, GetParam().Height) << "the frame's bottom is off the screen";
    return f;
  }

  // Closes the window with a key and waits until it is gone.
  bool CloseWith(const QString& id, const QString& key) {
    return virtual_display::ActUntil([&] { return Keys(id, {key}); },
                                     [&] { return !ProgramWindows().contains(id); }, std::chrono::seconds(5));
  }

  // A click, then the pointer out of the way: the server draws it into the
  // screen, over the pictures the walk looks for.
  bool ClickAt(TSpot at) const {
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.X),
                QString::number(at.Y)}) &&
           Xdo({QStringLiteral("click"), QStringLiteral("1")}) &&
           Xdo({QStringLiteral("mousemove"), QString::number(GetParam().Width - 1),
                QString::number(GetParam().Height - 1)});
  }

  // A file named in the open or save dialog that shows, as the user types it.
  bool TypeInto(const QString& dialog, const QString& text) const {
    return Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog}) &&
           Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
  }

  // The window's inside on the screen, as xwininfo gives it (xdotool counts a
  // framed window's offset twice).
  TWindowFrame ClientArea(const QString& id) const {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    run.setProcessEnvironment(env);
    run.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    run.waitForFinished(kPatienceMs);
    TWindowFrame r;
    for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
      const QList<QByteArray> pair = line.split(':');
      if (pair.size() != 2) continue;
      const QByteArray key = pair[0].trimmed();
      const int value = pair[1].trimmed().toInt();
      if (key == "Absolute upper-left X") r.X = value;
      if (key == "Absolute upper-left Y") r.Y = value;
      if (key == "Width") r.Width = value;
      if (key == "Height") r.Height = value;
    }
    return r;
  }

  // Every picture shows within the area, pixel for pixel: no button of them
  // is blank, hidden or cut off.
  void ExpectPictures(const QString& what, const TNamedPicture* pictures, size_t count, const TWindowFrame& area) {
    std::string missing;
    WaitFor(
        [&] {
          const virtual_display::TScreenPixels s = screen->Screen();
          missing.clear();
          for (size_t i = 0; i < count; ++i)
            if (!FindPicture(s, pictures[i].Picture, area.X, area.Y, area.X + area.Width, area.Y + area.Height))
              missing += std::string(missing.empty() ? "" : ", ") + pictures[i].Name;
          return missing.empty();
        },
        kPatience);
    EXPECT_EQ(missing, "") << "buttons of the " << what.toStdString() << " whose pictures do not show ("
                           << Screenshot(QString(what).replace(u' ', u'_') + QStringLiteral("_pictures")).toStdString()
                           << ")";
  }
  template <size_t N>
  void ExpectPictures(const QString& what, const TNamedPicture (&pictures)[N], const TWindowFrame& area) {
    ExpectPictures(what, pictures, N, area);
  }

  // Clicks the button that shows the picture within the area; false when no
  // such picture shows there.
  bool ClickPicture(TShownPicture picture, const TWindowFrame& area) {
    std::optional<TSpot> at;
    WaitFor(
        [&] {
          return (at = FindPicture(screen->Screen(), picture, area.X, area.Y, area.X + area.Width,
                                   area.Y + area.Height))
              .has_value();
        },
        kPatience);
    return at && ClickAt(*at);
  }

  // The window opened twice by open (its id, empty when none showed) and
  // closed by close: the first time centred on the main window, where first
  // looks at it further; the second time where it was.
  void ExpectCentredThenWhereItWas(const QString& what, const TWindowFrame& mainFrame,
                                   const std::function<QString()>& open,
                                   const std::function<void(const QString&, const TWindowFrame&)>& first,
                                   const std::function<bool(const QString&)>& close) {
    TWindowFrame place;
    for (int opening = 1; opening <= 2; ++opening) {
      SCOPED_TRACE(what.toStdString() + ", opening " + std::to_string(opening));
      const QString id = open();
      ASSERT_FALSE(id.isEmpty()) << "nothing showed";
      const TWindowFrame frame = ExpectOnScreen(what, id);
      if (opening == 1) {
        constexpr int kFrameExtents = 16;
        EXPECT_NEAR(frame.X + frame.Width / 2, mainFrame.X + mainFrame.Width / 2, kFrameExtents)
            << "not centred on the main window";
        EXPECT_NEAR(frame.Y + frame.Height / 2, mainFrame.Y + mainFrame.Height / 2, kFrameExtents)
            << "not centred on the main window";
        place = frame;
        ASSERT_NO_FATAL_FAILURE(first(id, frame));
      } else {
        EXPECT_EQ(frame.X, place.X) << "did not open where it was";
        EXPECT_EQ(frame.Y, place.Y) << "did not open where it was";
      }
      ASSERT_TRUE(close(id)) << "does not close";
    }
  }

  QTemporaryDir surveys;
  QString shots;
  std::optional<QTemporaryDir> ownShots;
  int shotCount = 0;
  // The screens copied along the walk, each with the PNG it becomes.
  std::vector<std::pair<QString, QString>> screenCopies;
  std::vector<std::string> walked;
};

TEST_P(VandrelWindowsWalk, EveryWindowAndDialogOpensWithItsFrameOnTheScreen) {
  const QString projectFile = surveys.filePath(QStringLiteral("south_and_north.mpsgpr"));
  ASSERT_NO_FATAL_FAILURE(project_tree_pictures::WriteSouthAndNorth(surveys.path(), projectFile));
  // A background picture: blue with yellow lines, as PNG.
  const QString pictureFile = surveys.filePath(QStringLiteral("background.png"));
  {
    std::vector<uint32_t> argb(300 * 200, 0xFF1E78C8u);
    for (int y = 0; y < 200; y += 10)
      for (int x = 0; x < 300; ++x) argb[static_cast<size_t>(y * 300 + x)] = 0xFFFAFA00u;
    QFile picture(pictureFile);
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(EncodedPicture(300, 200, argb, "PNG"));
  }
  // The same project elsewhere without one of its profiles' files.
  const QString lostProject = QDir(surveys.filePath(QStringLiteral("lost"))).filePath(QStringLiteral("lost.mpsgpr"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(lostProject).path()));
  ASSERT_NO_FATAL_FAILURE(project_tree_pictures::WriteSouthAndNorth(QFileInfo(lostProject).path(), lostProject));
  ASSERT_TRUE(QFile::remove(QDir(QFileInfo(lostProject).path()).filePath(QStringLiteral("data/p1.dezo"))));
  QString executable;
  ASSERT_NO_FATAL_FAILURE(project_tree_pictures::InstallVandrel(folder.path(), surveys.path(), executable));
  StartProgram(executable, {});
  ASSERT_TRUE(program.waitForStarted(kPatienceMs)) << program.errorString().toStdString();
  const QString main = WaitWindow(kPlanningWindow);
  ASSERT_FALSE(main.isEmpty()) << "Vandrel's main window never showed; " << screen->State();
  const TWindowFrame mainFrame = ExpectOnScreen(QStringLiteral("main window"), main);
  // The pointer out of the way: the server draws it into the screen.
  ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QString::number(GetParam().Width - 1),
                   QString::number(GetParam().Height - 1)}));
  const auto menu = [&](const QStringList& keys) { return [this, main, keys] { return Keys(main, keys, 150); }; };
  const QString left = QStringLiteral("Left"), right = QStringLiteral("Right"), up = QStringLiteral("Up"),
                down = QStringLiteral("Down"), enter = QStringLiteral("Return"), escape = QStringLiteral("Escape"),
                project = QStringLiteral("alt+p");

  // Help (the last menu) > About; Escape closes it.
  QString id = Opens(menu({project, left, enter}));
  ASSERT_FALSE(id.isEmpty()) << "Help > About showed nothing";
  ExpectOnScreen(QStringLiteral("About"), id);
  ASSERT_TRUE(CloseWith(id, escape)) << "About stays";

  // Preferences > Languages > the second language, whose texts do not lie
  // beside the program: a message says so.
  id = Opens(menu({project, right, right, down, enter}));
  ASSERT_FALSE(id.isEmpty()) << "Preferences > Languages showed nothing";
  ExpectOnScreen(QStringLiteral("missing language message"), id);
  ASSERT_TRUE(CloseWith(id, enter));

  // Create Project; Escape cancels it.
  id = Opens(menu({QStringLiteral("ctrl+n")}));
  ASSERT_FALSE(id.isEmpty()) << "Ctrl+N showed nothing";
  ExpectOnScreen(QStringLiteral("Create Project"), id);
  ASSERT_TRUE(CloseWith(id, escape)) << "Escape does not cancel Create Project";

  // Open Project, and the saved project opened through it.
  id = Opens(menu({QStringLiteral("ctrl+o")}));
  ASSERT_FALSE(id.isEmpty()) << "Ctrl+O showed nothing";
  ExpectOnScreen(QStringLiteral("Open Project"), id);
  ASSERT_TRUE(TypeInto(id, QFileInfo(projectFile).fileName()));
  ASSERT_TRUE(CloseWith(id, enter)) << "the project's name did not open it";
  const project_tree_pictures::TTree tree = project_tree_pictures::WaitTree(
      *screen, [](const project_tree_pictures::TTree& t) { return t.Sites.size() == 2; });
  ASSERT_EQ(tree.Sites.size(), 2u) << "the project's tree does not show; " << project_tree_pictures::Describe(tree);
  ExpectOnScreen(QStringLiteral("main window with the project"), main);
  // The main tool bar's commands and the plan's tool bar (a profile is
  // selected, so that every button is enabled).
  const TNamedPicture mainButtons[] = {
      {"create project", TMainCommand::CreateProject}, {"open project", TMainCommand::OpenProject},
      {"save project", TMainCommand::SaveProject},     {"create profile", TMainCommand::CreateProfile},
      {"create circle profile", TMainCommand::CreateCircleProfile}, {"open profile", TMainCommand::OpenProfile},
  };
  ExpectPictures(QStringLiteral("main tool bar"), mainButtons, mainFrame);
  ExpectPictures(QStringLiteral("plan tool bar"), kPlanButtons, mainFrame);

  // Reports > New: the report editor, centred on the main window; its tool
  // bar's shape properties; its Close button (at the bottom left) closes it,
  // and it opens again where it was.
  const auto reportOpens = [&] { return Opens(menu({project, right, right, enter})); };
  const auto reportFirst = [&](const QString& editor, const TWindowFrame& report) {
    ExpectPictures(QStringLiteral("report editor"), kReportButtons, report);
    const TWindowFrame inside = ClientArea(editor);
    const QString properties =
        Opens([&] { return ClickPicture(pbToolProperties, {inside.X, inside.Y, inside.Width, 40}); });
    ASSERT_FALSE(properties.isEmpty()) << "the editor's Properties button showed nothing";
    ExpectOnScreen(QStringLiteral("shape properties"), properties);
    ASSERT_TRUE(CloseWith(properties, escape));
  };
  const auto reportCloses = [&](const QString& editor) {
    const TWindowFrame inside = ClientArea(editor);
    return ClickAt({inside.X + 50, inside.Y + inside.Height - 18}) &&
           WaitFor([&] { return !ProgramWindows().contains(editor); }, kPatience);
  };
  ASSERT_NO_FATAL_FAILURE(
      ExpectCentredThenWhereItWas(QStringLiteral("report editor"), mainFrame, reportOpens, reportFirst, reportCloses));

  // The project's node (the tree's first, Home from a site's) shows the
  // project panel; its Open Picture button, the picture's name, then its
  // picture properties: Background Properties, centred on the main window
  // and, opened again, where it was.
  const TWindowFrame leftColumn{mainFrame.X, mainFrame.Y, 460, mainFrame.Height};
  ASSERT_TRUE(ClickAt({tree.Sites[0].X + 12 + 14, tree.Sites[0].Y + 2}));
  ASSERT_TRUE(Keys(main, {QStringLiteral("Home")}));
  const TNamedPicture projectPanelButtons[] = {
      {"open picture", pbOpenPicture},       {"picture properties", pbPictureProperties},
      {"clear picture", pbClearPicture},     {"reference point", pbGeoReference},
      {"new 3D view", TMainCommand::New3dView}, {"new report", TMainCommand::CreateProject},
  };
  ExpectPictures(QStringLiteral("project panel"), projectPanelButtons, leftColumn);
  id = Opens([&] { return ClickPicture(pbOpenPicture, leftColumn); });
  ASSERT_FALSE(id.isEmpty()) << "the project panel's Open Picture showed nothing";
  ExpectOnScreen(QStringLiteral("open picture"), id);
  ASSERT_TRUE(TypeInto(id, pictureFile));
  ASSERT_TRUE(CloseWith(id, enter));
  ASSERT_NO_FATAL_FAILURE(ExpectCentredThenWhereItWas(
      QStringLiteral("Background Properties"), mainFrame,
      [&] { return Opens([&] { return ClickPicture(pbPictureProperties, leftColumn); }); },
      [&](const QString&, const TWindowFrame& background) {
        ExpectPictures(QStringLiteral("Background Properties"), kBackgroundButtons, background);
      },
      [&](const QString& dialog) { return CloseWith(dialog, escape); }));
  // The reference point's coordinates, typed into their dialog: the project
  // gets the place the map exports need.
  id = Opens([&] { return ClickPicture(pbGeoReference, leftColumn); });
  ASSERT_FALSE(id.isEmpty()) << "the reference point's button showed nothing";
  ExpectOnScreen(QStringLiteral("reference point coordinates"), id);
  ASSERT_TRUE(Keys(id, {QStringLiteral("End"), QStringLiteral("BackSpace")}));
  ASSERT_TRUE(TypeInto(id, QStringLiteral("48.1173")));
  ASSERT_TRUE(Keys(id, {QStringLiteral("Tab")}));
  ASSERT_TRUE(TypeInto(id, QStringLiteral("11.5167")));
  // Its Ok button, at (130, 264) inside, 90 x 28.
  const TWindowFrame inside = ClientArea(id);
  ASSERT_TRUE(ClickAt({inside.X + 175, inside.Y + 278}));
  ASSERT_TRUE(WaitFor([&] { return !ProgramWindows().contains(id); }, kPatience))
      << "Ok does not take the coordinates";

  // A site's node shows the site panel (the project panel goes); its
  // absolute coordinates.
  ASSERT_TRUE(ClickAt({tree.Sites[0].X + 12 + 14, tree.Sites[0].Y + 2}));
  ASSERT_TRUE(WaitFor(
      [&] {
        return !FindPicture(screen->Screen(), pbOpenPicture, leftColumn.X, leftColumn.Y,
                            leftColumn.X + leftColumn.Width, leftColumn.Y + leftColumn.Height);
      },
      kPatience))
      << "a click on the site left the project panel";
  id = Opens([&] { return ClickPicture(pbGeoReference, leftColumn); });
  ASSERT_FALSE(id.isEmpty()) << "the site panel's coordinates button showed nothing";
  ExpectOnScreen(QStringLiteral("base line coordinates"), id);
  ASSERT_TRUE(CloseWith(id, escape));

  // Project > Export > to DXF: the file, then the export's options.
  id = Opens(menu({project, up, up, right, enter}));
  ASSERT_FALSE(id.isEmpty()) << "Export > to DXF showed nothing";
  ExpectOnScreen(QStringLiteral("DXF file"), id);
  ASSERT_TRUE(TypeInto(id, QStringLiteral("south_and_north.dxf")));
  const QString dxfFile = id;
  const QString options = Opens([&] { return Keys(dxfFile, {enter}); });
  ASSERT_FALSE(options.isEmpty()) << "the DXF export showed no options";
  ExpectOnScreen(QStringLiteral("DXF options"), options);
  ASSERT_TRUE(CloseWith(options, escape));

  // Project > Export > to KMZ and List of Markers to CSV: their files.
  const struct {
    const char* what;
    QStringList keys;
    QString caption;
  } exports[] = {
      {"KMZ file", {project, up, up, right, down, enter}, QStringLiteral("Save As")},
      {"CSV file", {project, up, up, right, down, down, enter}, QStringLiteral("Export list of markers to CSF file")},
  };
  for (const auto& e : exports) {
    id = Opens(menu(e.keys));
    ASSERT_FALSE(id.isEmpty()) << e.what << " showed nothing";
    ExpectOnScreen(QString::fromLatin1(e.what), id);
    EXPECT_EQ(Caption(id), e.caption);
    ASSERT_TRUE(CloseWith(id, escape));
  }

  // Project > Save Project As (fourth from the end); Sites & profiles > Open
  // Profile (fourth).
  id = Opens(menu({project, up, up, up, up, enter}));
  ASSERT_FALSE(id.isEmpty()) << "Save Project As showed nothing";
  ExpectOnScreen(QStringLiteral("Save Project As"), id);
  ASSERT_TRUE(CloseWith(id, escape));
  id = Opens(menu({project, right, down, down, down, enter}));
  ASSERT_FALSE(id.isEmpty()) << "Open Profile showed nothing";
  ExpectOnScreen(QStringLiteral("Open Profile"), id);
  ASSERT_TRUE(CloseWith(id, escape));

  // Project > Close Project asks whether to save the changed project (its new
  // background); Escape keeps it open.
  id = Opens(menu({project, up, enter}));
  ASSERT_FALSE(id.isEmpty()) << "Close Project asked nothing";
  ExpectOnScreen(QStringLiteral("save changes question"), id);
  ASSERT_TRUE(CloseWith(id, escape));

  // Another project, one of whose profiles went: opening it asks where.
  id = Opens(menu({QStringLiteral("ctrl+o")}));
  ASSERT_FALSE(id.isEmpty()) << "Ctrl+O showed nothing";
  ASSERT_TRUE(TypeInto(id, lostProject));
  const QString openDialog = id;
  id = Opens([&] { return Keys(openDialog, {enter}); });
  ASSERT_FALSE(id.isEmpty()) << "a project with a lost profile asked nothing";
  ExpectOnScreen(QStringLiteral("lost profiles"), id);
}

// Each screen its own suite: a walk takes long enough on a busy machine.
INSTANTIATE_TEST_SUITE_P(Screen1280x800, VandrelWindowsWalk, testing::Values(TScreenSize{1280, 800}), ScreenName);
INSTANTIATE_TEST_SUITE_P(Screen1920x1080, VandrelWindowsWalk, testing::Values(TScreenSize{1920, 1080}), ScreenName);

}  // namespace vandrel_windows_walk_test
