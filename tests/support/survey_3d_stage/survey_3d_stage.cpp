// The recorded survey seen in 3D: after the road of one survey has ended, the
// planning program runs in this process, as its main runs it (the same form
// registrations and 3D hooks), on the road's project, in the road's program
// folder with the road's settings copied under this program's name, and is
// worked through its controls:
//   "3D View" > "New"; the vertical radius it proposes; "Radius, m" 1; "Start interpolation";
//   "Save 3D View" (the name proposed in the project's 3DMODELS folder); "Save Depth Slices"
//   "From to .." and "Set of Depth Slices", 0.1 m to 2.0 m by 0.1 m (at a wave
//   speed n times the simulated ground's, n times deeper and farther apart); "Plane",
//   "Axis" and the X and Y cross sections off, the isometric view moved and
//   zoomed onto the track's first metres where the pipes lie, then per
//   simulated pipe the depth cross section at the cut nearest its apex and the
//   window's picture; the project
//   saved, the window closed, the model reopened from the project window's
//   "3D View" entry.
// Dialogs are answered through the dialog script. It writes a JSON of the
// files, the pipes (plan place from the profile's own GPS track, apex depth
// from the simulated ground) and, per picture, the pipe's and quiet points
// (those the picture shows) projected into it; prints one line per result; and exits non-zero
// naming the step that failed.
//
// survey_3d_stage PROGRAM_FOLDER PROJECT_FILE OUTPUT_JSON

#include "plan/project_form.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/track_bar.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "scene3d/objects.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/form_image.h"
#include "platform/ui/std_controls.h"
#include "project/main_form.h"
#include "project/planning_3d_hooks.h"
#include "project/planning_context.h"
#include "project/profile.h"
#include "project/program_startup.h"
#include "project/scan.h"
#include "project/slice_container.h"
#include "raster/bitmap32.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "report/measure_back_bmp_form.h"
#include "report/report_form.h"
#include "report/shape_property_form.h"
#include "engine3d/material.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/mesh.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/radarsim/sim_engine.h"
#include "tests/support/radarsim/sim_model.h"
#include "view3d/interpolation_run_window.h"
#include "view3d/volume_faces.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/cursors.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "scene3d/camera.h"
#include "scene3d/stage.h"
#include "tests/support/ui_test_support.h"
#include "view3d/range_selector.h"
#include "view3d/slice_property_form.h"
#include "view3d/view3d_registration.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

namespace {

// A step that did not come out as the user would see it.
struct TStageFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Require(bool ok, const QString& step) {
  if (!ok) throw TStageFailure(step.toStdString());
}

// Lets the program run until done() holds, at most the limit.
bool RunUntil(const std::function<bool()>& done, int seconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > seconds * 1000LL) return false;
    Application->ProcessMessages();
  }
  return true;
}

// The item of that caption (its '&' marks aside) among the item's own.
TMenuItem* SubItem(TMenuItem* item, const QString& caption) {
  for (int i = 0; item && i < item->Count(); ++i)
    if (QString(item->Items(i)->Caption()).remove(u'&') == caption) return item->Items(i);
  return nullptr;
}

// SHA-256 of the existing columns' voxels, rows i then k ascending, as the
// model file keeps them.
QString VoxelDigest(const std::vector<uint8_t>& voxels) {
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(voxels.data()),
                                              static_cast<qsizetype>(voxels.size())),
                               QCryptographicHash::Sha256)
          .toHex());
}

// The 3D window's component of that name and class, as a tool driving the
// window finds it; a missing one fails the step naming it.
template <typename T>
T& Control(const TForm& window, const char* name) {
  auto* control = dynamic_cast<T*>(window.FindComponent(QString::fromLatin1(name)));
  if (!control) throw TStageFailure(std::string("the 3D window has no control \"") + name + "\" of its kind");
  return *control;
}

// The scene object of that name in the stage the window's viewer shows.
template <typename T>
T& SceneObject(const TForm& window, const QString& name) {
  TGLCamera* camera = Control<TGLStageViewer>(window, "GLStageViewer1").Camera();
  auto* object = camera && camera->Scene() ? dynamic_cast<T*>(camera->Scene()->FindSceneObject(name)) : nullptr;
  if (!object) throw TStageFailure("the 3D scene has no object \"" + name.toStdString() + "\" of its kind");
  return *object;
}

// The user turns the show list's item of that caption on or off: selects it
// and presses the space bar when it is not so already.
void CheckShowItem(const TForm& window, const QString& caption, bool on) {
  auto& list = Control<TCheckListBox>(window, "clbShow");
  const int index = static_cast<int>(list.Items().indexOf(caption));
  Require(index >= 0, QStringLiteral("the show list has no \"%1\"").arg(caption));
  if (list.Checked(index) == on) return;
  list.SetItemIndex(index);
  SendKey(list, VK_SPACE, QStringLiteral(" "));
  Require(list.Checked(index) == on, QStringLiteral("the show list's \"%1\" did not turn").arg(caption));
}

// The user types a value in a number edit and confirms it with Enter.
void TypeValue(TDigitEdit& edit, const QString& text) {
  edit.SetText(text);
  SendKey(edit, VK_RETURN, QStringLiteral("\r"));
  Application->ProcessMessages();
}

// The grid's counts as "CountZ * CountX * CountY = product" shows them.
std::array<int, 3> ShownCounts(const TForm& window) {
  const QString caption = Control<TLabel>(window, "CountXYZLabel").Caption();
  const QStringList parts = QString(caption).replace(u'=', u'*').split(u'*');
  std::array<int, 3> zxy{};
  bool ok = parts.size() == 4;
  for (int i = 0; ok && i < 3; ++i) zxy[static_cast<size_t>(i)] = parts[i].trimmed().toInt(&ok);
  Require(ok, QStringLiteral("the grid's counts read \"%1\"").arg(caption));
  return zxy;
}

// An axis of the scene as the boundary rows show it: the view selector's
// start and end (thousandths of the scene) and the metres its row labels
// show for them; the scene place of a metre found between them.
struct TSceneAxis {
  double Start = 0, End = 0, AtStart = 0, AtEnd = 0;
  float Scene(double metres) const {
    return static_cast<float>((Start + (metres - AtStart) / (AtEnd - AtStart) * (End - Start)) / 1000);
  }
};
TSceneAxis SceneAxis(const TForm& window, const char* selector, const char* atStart, const char* atEnd) {
  const auto& range = Control<TRangeSelector>(window, selector);
  TSceneAxis a{range.SelStart(), range.SelEnd(), Control<TLabel>(window, atStart).Caption().toDouble(),
               Control<TLabel>(window, atEnd).Caption().toDouble()};
  Require(a.Start != a.End && a.AtStart != a.AtEnd,
          QStringLiteral("the boundary rows of %1 show no extent").arg(QString::fromLatin1(selector)));
  return a;
}

QByteArray FileBytes(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Say(const QString& line) {
  std::fputs((line + u'\n').toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

// Depth cuts: from, to, step (m), at the simulated ground's wave speed; a
// recording at another speed shows its depths that many times deeper, and
// the cuts are taken so many times deeper and farther apart (whole times).
constexpr double kUpper = 0.1, kBottom = 2.0, kStep = 0.1;
double g_cutScale = 1;

// Metres of track past the last pipe that the pictures take in, for the quiet
// points (5 m or more from every pipe) they show.
constexpr double kQuietStretchM = 12;

// True when a point of the viewer (rows from its bottom) lies at least margin
// pixels inside it.
bool InsideViewer(const TForm& view, const TVector3f& at, float margin) {
  const auto& viewer = Control<TGLStageViewer>(view, "GLStageViewer1");
  return at.X >= margin && at.Y >= margin && at.X <= viewer.ClientWidth() - 1 - margin &&
         at.Y <= viewer.ClientHeight() - 1 - margin;
}

// Brings the points corners() returns (viewer pixels) into the viewer's middle
// as a user does: "Move" drags until the middle of their box lies at the
// viewer's middle, then the scale slider until the box fills the viewer but a
// margin. The camera keeps its direction: a drag moves it sideways and the
// slider scales the picture about its middle. True when every point then lies
// on the viewer.
template <class Corners>
bool FrameStretch(const TForm& view, const Corners& corners) {
  constexpr float kMargin = 40;
  auto& viewer = Control<TGLStageViewer>(view, "GLStageViewer1");
  const float cx = viewer.ClientWidth() / 2.0f, cy = viewer.ClientHeight() / 2.0f;
  struct TBox {
    float X0, Y0, X1, Y1;
  };
  const auto box = [&] {
    TBox b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const TVector3f& c : corners()) {
      b.X0 = std::min(b.X0, c.X);
      b.Y0 = std::min(b.Y0, c.Y);
      b.X1 = std::max(b.X1, c.X);
      b.Y1 = std::max(b.Y1, c.Y);
    }
    return b;
  };
  const auto middle = [&] {
    const TBox b = box();
    return std::pair<double, double>{(b.X0 + b.X1) / 2.0, (b.Y0 + b.Y1) / 2.0};
  };
  // A drag from the viewer's middle.
  const auto drag = [&](int dx, int dy) {
    const int x = static_cast<int>(cx), y = static_cast<int>(cy);
    SendMouse(viewer, maPress, mbLeft, true, false, x, y);
    SendMouse(viewer, maMove, mbLeft, true, false, x + dx, y + dy);
    SendMouse(viewer, maRelease, mbLeft, false, false, x + dx, y + dy);
  };
  Control<TToolButton>(view, "ToolButton5").Click();  // "Move"
  // How a drag moves the picture is measured, then the drag that brings the
  // middle home is solved; the projection is close to affine near the middle,
  // so a few rounds leave it within a pixel.
  for (int round = 0; round < 4; ++round) {
    const auto [x0, y0] = middle();
    if (std::hypot(cx - x0, cy - y0) < 1) break;
    drag(20, 0);
    const auto [x1, y1] = middle();
    drag(0, 20);
    const auto [x2, y2] = middle();
    const double a = (x1 - x0) / 20, c = (y1 - y0) / 20, b = (x2 - x1) / 20, d = (y2 - y1) / 20;
    const double det = a * d - b * c, ex = cx - x2, ey = cy - y2;
    if (std::abs(det) < 1e-9) return false;
    drag(static_cast<int>(std::lround((d * ex - b * ey) / det)), static_cast<int>(std::lround((-c * ex + a * ey) / det)));
  }
  const TBox b = box();
  const double halfWidth = std::max({cx - b.X0, b.X1 - cx, 1.0f}), halfHeight = std::max({cy - b.Y0, b.Y1 - cy, 1.0f});
  const double factor = std::min((cx - kMargin) / halfWidth, (cy - kMargin) / halfHeight);
  auto& scale = Control<TTrackBar>(view, "TrackBarScale");
  scale.SetPosition(static_cast<int>(std::floor(scale.Position() * factor)));
  Application->ProcessMessages();
  for (const TVector3f& c : corners())
    if (!InsideViewer(view, c, 0)) return false;
  return true;
}

struct TPipe {
  double AlongM = 0;  // along the profile, the simulator's x
  double DepthM = 0;
  double PlanX = 0, PlanY = 0;
  int32_t Trace = 0;
};

class TStage {
public:
  TStage(QString projectFile, QString output) : projectFile_(std::move(projectFile)), output_(std::move(output)) {}

  int Run() {
    try {
      Steps();
    } catch (const TStageFailure& failure) {
      std::fprintf(stderr, "FAILED: %s\n", failure.what());
      for (const QString& d : unexpected_) std::fprintf(stderr, "  unexpected dialog: %s\n", qPrintable(d));
      return 1;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "FAILED: %s\n", error.what());
      return 1;
    }
    for (const QString& d : unexpected_) std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(d));
    return 0;
  }

private:
  TProjectForm* ProjectWindow() const {
    auto* main = dynamic_cast<TViviraMainForm*>(&context_->Host());
    if (!main) return nullptr;
    for (IProjectWindowCommands* w : main->ProjectWindows())
      if (auto* form = dynamic_cast<TProjectForm*>(w->Form()); form && form->Project()) return form;
    return nullptr;
  }

  // What the main window holds, for the message of a project that did not open.
  QString OpenState() const {
    auto* main = dynamic_cast<TViviraMainForm*>(&context_->Host());
    if (!main) return QStringLiteral("no main window");
    QString state = QStringLiteral("main window %1, %2 project windows")
                        .arg(main->Visible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                        .arg(main->ProjectWindows().size());
    for (IProjectWindowCommands* w : main->ProjectWindows())
      if (TVandrelProject* p = w->Project())
        state += QStringLiteral("; %1: %2 sites").arg(w->Caption()).arg(p->SitesCount());
    return state;
  }

public:
  // The command line's project has been read into its window and the opening
  // has returned (it names the file in the program's title afterwards).
  bool ProjectReady() const {
    TProjectForm* w = ProjectWindow();
    return w && w->Project()->SelectedSite() && w->Project()->SelectedSite()->ProfilesCount() > 0 &&
           Application->Title().startsWith(QStringLiteral("Vandrel "));
  }

private:
  // The program's 3D window (the form in the planning context's 3D slot).
  TForm* Window() const { return dynamic_cast<TForm*>(context_->View3DWindowSlot()); }
  TForm& View() const {
    TForm* window = Window();
    Require(window != nullptr, QStringLiteral("the program has no 3D window"));
    return *window;
  }
  // The 3D window as an interpolation run meets it.
  IInterpolationRunWindow& RunWindow() const {
    auto* run = dynamic_cast<IInterpolationRunWindow*>(context_->View3DWindowSlot());
    Require(run != nullptr, QStringLiteral("the program has no 3D window to run an interpolation in"));
    return *run;
  }
  // The volume's columns as the run made them.
  IVolumeColumns& Columns() const {
    auto* columns = dynamic_cast<IVolumeColumns*>(context_->View3DWindowSlot());
    Require(columns != nullptr, QStringLiteral("the program has no 3D window to hold a volume"));
    return *columns;
  }

  // The window shows and its building has ended (the hourglass is gone).
  bool ViewReady() const { return Window() && Window()->Visible() && Screen->Cursor() != crHourGlass; }

  // The profiles' parts in the scene: planes (straight profiles) and walls
  // (GPS profiles), two of each a profile, tag 2 in the box's container.
  template <typename T>
  std::vector<T*> ProfileParts() const {
    auto& box = SceneObject<TGLBaseSceneObject>(View(), QStringLiteral("DummyCube1"));
    std::vector<T*> parts;
    for (int i = 0; i < box.Count(); ++i)
      if (auto* part = dynamic_cast<T*>(box.Children(i)); part && part->Tag() == 2) parts.push_back(part);
    return parts;
  }

  void Steps() {
    TDialogScript::Enable(true);
    TDialogScript::SetUnexpectedHandler([this](const QString& d) { unexpected_ << d; });
    // The project from the command line: its window holds the profile, and
    // the program's title names the file (ProjectReady).
    Require(ProjectReady(), QStringLiteral("the road's project did not open with its profile (%1)").arg(OpenState()));
    TProjectForm& window = *ProjectWindow();
    TVandrelProject& project = *window.Project();
    const TProfile* profile = project.SelectedSite()->Profile(0);
    Require(profile && profile->isGPS(), QStringLiteral("the road's profile is not placed by GPS"));
    g_cutScale = std::max(1.0, std::round(profile->Settings()->GetSpeedLight() /
                                          (radarsim::TSubsurfaceModel::DefaultProfile().SpeedMPerNs * 1000)));
    Say(QStringLiteral("Wave speed: %1 m/us").arg(profile->Settings()->GetSpeedLight()));

    // "3D View" > "New".
    TMenuItem* d3 = SubItem(window.Menu() ? window.Menu()->Items() : nullptr, QStringLiteral("3D View"));
    TMenuItem* create = SubItem(d3, QStringLiteral("New"));
    Require(create != nullptr, QStringLiteral("the project window has no \"3D View\" > \"New\""));
    create->Click();
    Require(RunUntil([this] { return ViewReady(); }, 120), QStringLiteral("\"3D View\" > \"New\" showed no 3D window"));
    TForm& view = View();
    const std::vector<TGLMesh*> walls = ProfileParts<TGLMesh>();
    const std::vector<TGLPlane*> planes = ProfileParts<TGLPlane>();
    const int gps = static_cast<int>(walls.size() / 2), shown = gps + static_cast<int>(planes.size() / 2);
    Say(QStringLiteral("3D profiles: %1 (GPS)").arg(gps));
    Require(gps == 1 && shown == 1 && walls.size() == 2 && planes.empty(),
            QStringLiteral("the 3D window shows %1 profiles, %2 of them GPS, not the road's one GPS profile")
                .arg(shown)
                .arg(gps));
    // The profile stands as two textured walls along its track: four vertices
    // a quad, one quad between every two of its 200 traces.
    const int traces = static_cast<int>(profile->Gps().xGPS().size());
    for (TGLMesh* wall : walls)
      Require(wall && wall->Vertices()->Count() == 4 * (traces - 1) && wall->Material()->Texture().Enabled(),
              QStringLiteral("the GPS profile's walls are not two textured meshes of 4 x %1 vertices (%2)")
                  .arg(traces - 1)
                  .arg(wall ? wall->Vertices()->Count() : -1));

    // The vertical radius the window proposes (three depth steps), then
    // "Radius, m" 1, as the README's user types it: the fixes lie 0.5 m
    // apart. "Start interpolation".
    TypeValue(Control<TDigitEdit>(view, "REdit"), QStringLiteral("1"));
    Say(QStringLiteral("Radii: %1 m, vertical %2 m")
            .arg(static_cast<double>(Control<TDigitEdit>(view, "REdit").ValueReal()))
            .arg(static_cast<double>(Control<TDigitEdit>(view, "RvDigitEdit").ValueReal())));
    auto& start = Control<TButton>(view, "btnRunInterpol");
    start.Click();
    // The run over, its button takes clicks again.
    Require(RunUntil([&] { return start.Enabled(); }, 600), QStringLiteral("the interpolation did not end"));
    const std::array<int, 3> zxy = ShownCounts(view);
    const std::vector<uint8_t> runVoxels = Columns().ColumnVoxels();
    const int columns = static_cast<int>(runVoxels.size() / static_cast<size_t>(std::max(zxy[2], 1)));
    // The top face's plane shows the volume's top.
    auto& top = SceneObject<TGLPlane>(view, FaceName(fcY1));
    auto* topImage = dynamic_cast<TGLPictureImage*>(top.Material()->Texture().Image());
    auto* topPicture = topImage ? dynamic_cast<TBitmap*>(topImage->Picture()->Graphic()) : nullptr;
    Require(columns > 0 && topPicture && !topPicture->Empty(),
            QStringLiteral("\"Start interpolation\" made no volume (columns %1)").arg(columns));
    Say(QStringLiteral("Volume: %1, columns %2").arg(Control<TLabel>(view, "CountXYZLabel").Caption()).arg(columns));
    const QString runDigest = VoxelDigest(runVoxels);

    // "Save 3D View": the name the dialog proposes, in the project's 3DMODELS.
    const QString data = ChangeFileExt(projectFile_, QString()) + u'/';
    const QString model = data + QStringLiteral("3DMODELS/") + view.Caption() + u'.' +
                          context_->View3DWindowSlot()->SaveExtension();
    TDialogScript::QueueFiles({{}, std::vector<QString>{model}});
    Control<TToolButton>(view, "SaveToolButton").Click();
    // Written, the window names its file.
    Require(RunUntil([&] { return QFileInfo(model).size() > 0 && view.Caption() == model; }, 120),
            QStringLiteral("\"Save 3D View\" wrote no %1").arg(model));
    Say(QStringLiteral("3D model: %1").arg(model));

    // "Save Depth Slices": "From to ..", then "Set of Depth Slices".
    const int before = project.ScansCount();
    SaveSlices(&TSlicePropertyForm::FromToButton);
    SaveSlices(&TSlicePropertyForm::SetButton);
    QString container;
    QStringList pngs;
    for (int i = before; i < project.ScansCount(); ++i) {
      const QString name = project.GetScan(i)->FilenameScan;
      if (name.endsWith(QStringLiteral(".spng"), Qt::CaseInsensitive))
        container = name;
      else
        pngs << name;
    }
    Require(pngs.size() == 20, QStringLiteral("\"From to ..\" registered %1 depth slices, not 20").arg(pngs.size()));
    Require(!container.isEmpty(), QStringLiteral("\"Set of Depth Slices\" registered no container"));
    Say(QStringLiteral("Depth slices: %1").arg(container));
    // The program's own container reader: every image loads, and image i is
    // byte for byte the PNG of the same depth.
    QTemporaryDir extracted;
    for (int i = 0; i < pngs.size(); ++i) {
      TBitmap32 image;
      Require(LoadSpngImage(image, container, i) && image.Width() > 0,
              QStringLiteral("the container reader did not load image %1").arg(i));
      const QString copy = extracted.filePath(QStringLiteral("%1.png").arg(i));
      Require(ExtractSpngImage(container, i, copy) && FileBytes(copy) == FileBytes(pngs[i]),
              QStringLiteral("the container's image %1 is not the PNG %2").arg(i).arg(pngs[i]));
    }
    for (const QString& png : pngs) Say(QStringLiteral("Depth slice: %1").arg(png));

    // The pipes: along the profile from the simulated ground, placed by the
    // profile's own track.
    const radarsim::TSubsurfaceModel ground = radarsim::TSubsurfaceModel::DefaultProfile();
    // The profile's depths are its times at its own wave speed.
    const double speedRatio = profile->Settings()->GetSpeedLight() / (ground.SpeedMPerNs * 1000);
    const auto& xs = profile->Gps().xGPS();
    const auto& ys = profile->Gps().yGPS();
    Require(!xs.empty() && xs.size() == ys.size(), QStringLiteral("the profile has no GPS track"));
    // The simulated unit advances along its model's line by its wheel's pulse
    // times the multiplier the recording asked of it, which the profile keeps
    // (its own wheel step is the track's, spread by the GPS); its first trace
    // stands at the line's start.
    const double traceStepM = radarsim::TSimConfig{}.WheelPulseMm * profile->Settings()->GetWheelMult() / 1000.0;
    Require(traceStepM > 0, QStringLiteral("the profile keeps no wheel multiplier"));
    std::vector<TPipe> pipes;
    for (const radarsim::TModelDiffractor& d : ground.Diffractors) {
      TPipe p;
      p.AlongM = d.PositionM;
      p.DepthM = d.DepthM * speedRatio;
      p.Trace = static_cast<int32_t>(std::lround(d.PositionM / traceStepM));
      const size_t t = std::min(static_cast<size_t>(p.Trace), xs.size() - 1);
      p.PlanX = xs[t];
      p.PlanY = ys[t];
      pipes.push_back(p);
    }
    // Quiet points: traces 5 m or more along the track from every pipe.
    std::vector<size_t> quiet;
    const auto along = [&](size_t a, size_t b) { return std::hypot(xs[a] - xs[b], ys[a] - ys[b]); };
    for (size_t t = 0; t < xs.size(); t += 4) {
      bool far = true;
      for (const TPipe& p : pipes) far = far && along(t, std::min<size_t>(p.Trace, xs.size() - 1)) >= 5;
      if (far) quiet.push_back(t);
    }
    // The stretch the pictures frame: from the track's start to the trace
    // kQuietStretchM along it past the last pipe.
    size_t stretchEnd = std::min<size_t>(pipes.back().Trace, xs.size() - 1);
    while (stretchEnd + 1 < xs.size() && along(stretchEnd, pipes.back().Trace) < kQuietStretchM) ++stretchEnd;

    // Pictures: "Plane" and the X and Y cross sections off, the isometric
    // view, the depth cross section at the cut nearest each apex.
    CheckShowItem(view, QStringLiteral("Plane"), false);
    Control<TCheckBox>(view, "chYZ3visible").SetChecked(false);
    Control<TCheckBox>(view, "chXY3visible").SetChecked(false);
    Control<TCheckBox>(view, "chXZ3visible").SetChecked(true);
    Control<TToolButton>(view, "XYZViewToolButton").Click();
    // The camera flies there: landed when it stays put over a few turns.
    auto& viewer = Control<TGLStageViewer>(view, "GLStageViewer1");
    {
      TVector3f last{}, now{};
      int still = 0;
      RunUntil(
          [&] {
            const TGLCoordinates3& p = *viewer.Camera()->Position();
            now = TVector3f{{{p.X(), p.Y(), p.Z()}}};
            still = now.X == last.X && now.Y == last.Y && now.Z == last.Z ? still + 1 : 0;
            last = now;
            if (still == 0) QThread::msleep(20);
            return still >= 10;
          },
          30);
    }
    // The isometric view frames the whole box, 99 m of track at a few pixels a
    // metre: the pipes' spots, a metre wide at the volume's edge, would be a
    // pixel or two, with the axes' labels drawn over them. As a user looking
    // at them would, the axes are hidden and the view is moved ("Move", a
    // drag) and zoomed (the scale slider) onto the stretch of track from its
    // start to some metres past the last pipe, keeping its direction.
    CheckShowItem(view, QStringLiteral("Axis"), false);
    // The scene's axes as the boundary rows show them: px against scene x,
    // height along scene y, py along scene z.
    const TSceneAxis sceneX = SceneAxis(view, "TBYZViewPosition", "lbX2", "lbX1");
    const TSceneAxis sceneY = SceneAxis(view, "TBXZViewPosition", "lbZ1", "lbZ2");
    const TSceneAxis sceneZ = SceneAxis(view, "TBXYViewPosition", "lbY1", "lbY2");
    const auto toScene = [&](double x, double height, double y) {
      return TVector3f{{{sceneX.Scene(x), sceneY.Scene(height), sceneZ.Scene(y)}}};
    };
    auto& box = SceneObject<TGLBaseSceneObject>(view, QStringLiteral("DummyCube1"));
    // A survey point (plan x and y, depth below the surface) on the viewer,
    // rows counted from its bottom as the buffer counts them.
    const auto viewerPoint = [&](double x, double depth, double y) {
      return viewer.Buffer()->WorldToScreen(box.LocalToAbsolute(toScene(x, -depth, y)));
    };
    const double shallow = pipes.front().DepthM, deep = pipes.back().DepthM;
    const auto frameCorners = [&] {
      return std::array<TVector3f, 4>{viewerPoint(xs[0], shallow, ys[0]), viewerPoint(xs[0], deep, ys[0]),
                                      viewerPoint(xs[stretchEnd], shallow, ys[stretchEnd]),
                                      viewerPoint(xs[stretchEnd], deep, ys[stretchEnd])};
    };
    Require(FrameStretch(view, frameCorners), QStringLiteral("the view could not be framed on the pipes"));
    std::fprintf(stderr, "Pictures: the isometric view at scale %d, the track from its start to %g m past the last pipe\n",
                 Control<TTrackBar>(view, "TrackBarScale").Position(), kQuietStretchM);
    QJsonArray pipeList, pictures;
    const int pictureWidth = view.ClientWidth(), pictureHeight = view.ClientHeight();
    int n = 0;
    for (const TPipe& p : pipes) {
      ++n;
      const double upper = kUpper * g_cutScale, step = kStep * g_cutScale;
      const double cut = upper + std::round((p.DepthM - upper) / step) * step;
      const TVector3f scene = toScene(p.PlanX, -cut, p.PlanY);
      Control<TTrackBar>(view, "TBXZ3ViewPosition").SetPosition(static_cast<int>(std::lround(scene.Y * 1000)));
      Application->ProcessMessages();
      viewer.Repaint();
      Application->ProcessMessages();
      const QString picture = data + QStringLiteral("pipe%1.png").arg(n);
      Require(SaveControlImagePng(view, picture), QStringLiteral("the picture %1 was not written").arg(picture));
      const auto toPicture = [&](double x, double depth, double y) {
        const TVector3f screen = viewerPoint(x, depth, y);
        // The picture is the form's client area, in which the viewer lies at
        // its offset.
        const TPoint at = viewer.ClientOrigin(), form = view.ClientOrigin();
        return QJsonArray{at.X - form.X + screen.X, at.Y - form.Y + viewer.ClientHeight() - screen.Y};
      };
      QJsonArray quietPoints;
      for (size_t t : quiet)
        if (InsideViewer(view, viewerPoint(xs[t], cut, ys[t]), 2)) quietPoints.append(toPicture(xs[t], cut, ys[t]));
      Require(quietPoints.size() >= 3 && InsideViewer(view, viewerPoint(p.PlanX, cut, p.PlanY), 2),
              QStringLiteral("the picture of pipe %1 does not show it and at least 3 quiet points (%2)")
                  .arg(n)
                  .arg(quietPoints.size()));
      pictures.append(QJsonObject{{QStringLiteral("file"), picture},
                                  {QStringLiteral("pipe"), n - 1},
                                  {QStringLiteral("cut"), cut},
                                  {QStringLiteral("point"), toPicture(p.PlanX, cut, p.PlanY)},
                                  {QStringLiteral("quiet"), quietPoints}});
      pipeList.append(QJsonObject{{QStringLiteral("x"), p.PlanX},
                                  {QStringLiteral("y"), p.PlanY},
                                  {QStringLiteral("depth"), p.DepthM},
                                  {QStringLiteral("trace"), p.Trace}});
      Say(QStringLiteral("3D picture: %1").arg(picture));
    }

    // The project saved, the window closed, the model reopened from the
    // project window's "3D View" entry.
    Require(window.ProjectSave(false, false), QStringLiteral("the project was not saved"));
    view.Close();
    Require(RunUntil([&] { return !view.Visible(); }, 60), QStringLiteral("the 3D window did not close"));
    TMenuItem* entry = nullptr;
    for (int i = 0; d3 && i < d3->Count(); ++i)
      if (d3->Items(i)->Caption().contains(QFileInfo(model).completeBaseName())) entry = d3->Items(i);
    Require(entry != nullptr, QStringLiteral("the project window's \"3D View\" menu does not list the model"));
    entry->Click();
    std::vector<uint8_t> reopened;
    Require(RunUntil(
                [&] {
                  if (!ViewReady()) return false;
                  reopened = Columns().ColumnVoxels();
                  return !reopened.empty();
                },
                120),
            QStringLiteral("the model did not reopen from the \"3D View\" entry"));
    const std::array<int, 3> reopenedZxy = ShownCounts(View());
    const int reopenedColumns = static_cast<int>(reopened.size() / static_cast<size_t>(std::max(reopenedZxy[2], 1)));
    Require(reopenedZxy == zxy && VoxelDigest(reopened) == runDigest,
            QStringLiteral("the reopened model's voxels are not those the run computed"));

    QJsonObject out{{QStringLiteral("project"), projectFile_},
                    {QStringLiteral("model"), model},
                    {QStringLiteral("container"), container},
                    {QStringLiteral("slices"), QJsonArray::fromStringList(pngs)},
                    {QStringLiteral("counts"), QJsonArray{zxy[1], zxy[2], zxy[0]}},
                    {QStringLiteral("count0map"), zxy[1] * zxy[0] - columns},
                    {QStringLiteral("count1map"), columns},
                    {QStringLiteral("reopened_count1map"), reopenedColumns},
                    {QStringLiteral("voxels_sha256"), runDigest},
                    {QStringLiteral("traces"), traces},
                    {QStringLiteral("window"), QJsonArray{pictureWidth, pictureHeight}},
                    {QStringLiteral("slice_depths"), [] {
                       QJsonArray d;
                       for (int i = 0; i < 20; ++i) d.append((kUpper + i * kStep) * g_cutScale);
                       return d;
                     }()},
                    {QStringLiteral("pipes"), pipeList},
                    {QStringLiteral("pictures"), pictures}};
    QFile file(output_);
    Require(file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(out).toJson()) > 0,
            QStringLiteral("the JSON %1 was not written").arg(output_));
    View().Close();
  }

  // "Save Depth Slices" with one of the range kinds, 0.1 m to 2.0 m by 0.1 m
  // (at another wave speed g_cutScale times that).
  void SaveSlices(TSpeedButton* TSlicePropertyForm::*kind) {
    TDialogScript::QueueModal([kind](TForm& form) {
      auto& d = static_cast<TSlicePropertyForm&>(form);
      (d.*kind)->Click();
      d.UpSliceDigitEdit->SetValueReal(kUpper * g_cutScale);
      d.UpSliceDigitEdit->OnChangeFinish(d.UpSliceDigitEdit);
      d.DownSliceDigitEdit->SetValueReal(kBottom * g_cutScale);
      d.DownSliceDigitEdit->OnChangeFinish(d.DownSliceDigitEdit);
      d.StepSliceDigitEdit->SetValueReal(kStep * g_cutScale);
      d.StepSliceDigitEdit->OnChangeFinish(d.StepSliceDigitEdit);
      d.OkButton->Click();
    });
    // The message that ends the run: "Saved" and the last name.
    TDialogScript::QueueAnswer(mrOk);
    const size_t shown = TDialogScript::Shown().size();
    Control<TToolButton>(View(), "LayerCutInterpolToolButton").Click();
    Application->ProcessMessages();
    bool saved = false;
    const std::vector<TShownDialog> all = TDialogScript::Shown();
    for (size_t i = shown; i < all.size(); ++i)
      saved = saved || (all[i].Kind == dkMessageBox && all[i].Text.startsWith(QStringLiteral("Saved")));
    Require(saved && TDialogScript::Pending() == 0, QStringLiteral("\"Save Depth Slices\" did not say \"Saved\""));
  }

  QString projectFile_, output_;
  QStringList unexpected_;

public:
  TPlanningContext* context_ = nullptr;
  int result_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: survey_3d_stage PROGRAM_FOLDER PROJECT_FILE OUTPUT_JSON\n");
    return 2;
  }
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
  const QString projectFile = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
  // Offscreen, in a runtime folder of its own: no lock or endpoint of
  // another session is met.
  QTemporaryDir runtime;
  if (!runtime.isValid()) return 2;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("GPR_LOOPBACK_ONLY", "1");
  SetProgramFolder(folder);
  // The road's planning settings under this program's name.
  const QString own = folder + QFileInfo(ExeName()).fileName().toLower() + QStringLiteral(".ini");
  QFile::remove(own);
  if (!QFile::copy(folder + QStringLiteral("vandrel.ini"), own)) {
    std::fprintf(stderr, "FAILED: the road's vandrel.ini was not found in %s\n", qPrintable(folder));
    return 1;
  }

  TPlanningContext context;
  RegisterProjectForms(context);
  RegisterMeasureBackBMPForm(context);
  RegisterShapePropertyForm(context);
  RegisterReportForm(context);
  RegisterView3dForms(context);
  TStage stage(projectFile, QString::fromLocal8Bit(argv[3]));
  stage.context_ = &context;
  TPlanningRunHooks hooks = Planning3DRunHooks();
  const auto withApplication = hooks.WithApplication;
  hooks.WithApplication = [&] {
    if (withApplication) withApplication();
    // The stage starts from the message loop once the opening has returned,
    // never from a message handled inside the start-up's own steps.
    auto* poll = new QTimer;
    QElapsedTimer* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [&stage, poll, clock] {
      if (!stage.ProjectReady() && clock->elapsed() < 120000) return;
      poll->stop();
      poll->deleteLater();
      delete clock;
      stage.result_ = stage.Run();
      Application->Terminate();
    });
    poll->start(250);
  };
  QByteArray absolute = projectFile.toLocal8Bit();
  std::vector<char*> arguments{argv[0], absolute.data(), nullptr};
  RunPlanningProgram(2, arguments.data(), context, hooks);
  return stage.result_;
}
