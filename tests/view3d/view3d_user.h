#pragma once
// The 3D window as its user and its callers meet it, without its class: the
// window is the form in the planning context's 3D slot (made by the start-up,
// MakeGl3DForm); its controls are found by name on the form, as a tool
// driving the window finds them; its scene objects by name in the stage its
// viewer shows; what a user does goes through the controls (a key on a list,
// a click on a button, a track bar moved, a value typed in an edit).
//
// The fixture TView3dUserTest starts the planning program's real main
// window, report editor and 3D window (offscreen), in the start-up's order.

#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "plan/plan_windows.h"
#include "plan/project_form.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timers.h"
#include "platform/ui/track_bar.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "project/main_form.h"
#include "project/planning_context.h"
#include "report/report_form.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/camera.h"
#include "scene3d/objects.h"
#include "scene3d/stage.h"
#include "scene3d/stage_viewer.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/report/report_form_view.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/support/ui_test_support.h"
#include "view3d/interpol_volume.h"
#include "view3d/interpolation_run_window.h"
#include "view3d/memory_status.h"
#include "view3d/model_file.h"
#include "view3d/profile_3d.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"
#include "view3d/volume_faces.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace view3d_user {

// The program's 3D window as a form, nullptr when there is none.
inline TForm* Window(const TPlanningContext& context) { return dynamic_cast<TForm*>(context.View3DWindowSlot()); }

// The 3D window's component of that name and class. A missing one fails the
// test with its name (the exception ends the test body).
template <typename T>
T& Control(const TForm& window, const char* name) {
  TComponent* found = window.FindComponent(QString::fromLatin1(name));
  auto* control = dynamic_cast<T*>(found);
  if (!control)
    throw std::logic_error(std::string("the 3D window has no ") + (found ? "such " : "") + "component \"" + name +
                           "\" of class " + typeid(T).name());
  return *control;
}

// The stage the window's viewer shows.
inline TGLStage& Stage(const TForm& window) {
  TGLCamera* camera = Control<TGLStageViewer>(window, "GLStageViewer1").Camera();
  if (!camera || !camera->Scene()) throw std::logic_error("the 3D window's viewer shows no stage");
  return *camera->Scene();
}

// The scene object of that name and class in the viewer's stage; a missing
// one fails the test with its name.
template <typename T>
T& SceneObject(const TForm& window, const char* name) {
  TGLBaseSceneObject* found = Stage(window).FindSceneObject(QString::fromLatin1(name));
  auto* object = dynamic_cast<T*>(found);
  if (!object)
    throw std::logic_error(std::string("the 3D scene has no object \"") + name + "\" of class " + typeid(T).name());
  return *object;
}

// The children of a scene object of class T whose tag passes the test, in
// their order (the profiles' planes, walls, markers and lines carry no names:
// they are known by their class and tag).
template <typename T, typename TagTest>
std::vector<T*> ChildrenOf(TGLBaseSceneObject& parent, TagTest tagTest) {
  std::vector<T*> found;
  for (int i = 0; i < parent.Count(); ++i)
    if (auto* child = dynamic_cast<T*>(parent.Children(i)); child && tagTest(child->Tag())) found.push_back(child);
  return found;
}

// The index of the check list's item that reads text, as the user finds it.
inline int ItemOf(const TCheckListBox& list, const QString& text) {
  const int index = static_cast<int>(list.Items().indexOf(text));
  if (index < 0)
    throw std::logic_error(list.Name().toStdString() + " has no item \"" + text.toStdString() + "\"");
  return index;
}

// The user turns item index of a check list to on (selects it and presses
// the space bar when it is not so already); the list's handler runs as for
// the user.
inline void CheckItem(TCheckListBox& list, int index, bool on) {
  if (list.Checked(index) == on) return;
  list.SetItemIndex(index);
  SendKey(list, VK_SPACE, QStringLiteral(" "));
  EXPECT_EQ(list.Checked(index), on) << "item " << index << " of " << list.Name().toStdString() << " did not turn";
}

// The user drags a track bar to position; the moves of a drag are applied
// once a turn of the message loop.
inline void MoveTrackBar(TTrackBar& bar, int position) {
  bar.SetPosition(position);
  Application->ProcessMessages();
}

// The user drags a range selector's two thumbs.
inline void MoveRange(TRangeSelector& selector, double start, double end) {
  selector.SetSelEnd(end);
  selector.SetSelStart(start);
  Application->ProcessMessages();
}

// The user types a value in a number edit (in place of its text) and
// confirms it with Enter.
inline void TypeValue(TDigitEdit& edit, const QString& text) {
  edit.SetText(text);
  // Enter with its character: the edit confirms a value on the character, as
  // a keyboard's Enter gives both.
  SendKey(edit, VK_RETURN, QStringLiteral("\r"));
  Application->ProcessMessages();
}

}  // namespace view3d_user

class TView3dUserTest : public TRealProjectWindowsTest {
protected:
  void TearDown() override {
    if (TForm* window = view3d_user::Window(context)) window->Free();
    if (TReportForm* editor = ReportEditorOf(context)) {
      TReportFormView(*editor).State().isChange = false;
      editor->Free();
    }
    TRealProjectWindowsTest::TearDown();
    SetResourceLanguage(EnglishLocaleId);
  }

  // The program's windows as the start-up makes them, and a blank project
  // window.
  TProjectForm* StartWithProjectWindow() {
    TViviraMainForm& main = Start();
    MakeReportForm(context);
    MakeGl3DForm(context);
    main.Show();
    return NewWindow(main);
  }

  // The 3D window; a test without one fails here.
  TForm& View() const {
    TForm* window = view3d_user::Window(context);
    if (!window) throw std::logic_error("the program has no 3D window");
    return *window;
  }
  template <typename T>
  T& Control(const char* name) const {
    return view3d_user::Control<T>(View(), name);
  }
  template <typename T>
  T& SceneObject(const char* name) const {
    return view3d_user::SceneObject<T>(View(), name);
  }

  // A box 10 x 2 x 4 m around (5, -1, 2), as a project window hands it over.
  static T3DFrame Box() {
    T3DFrame f;
    f.Xmin = 0, f.Xmax = 10, f.Ymin = -2, f.Ymax = 0, f.Zmin = 0, f.Zmax = 4;
    f.XminAxis = 0, f.XmaxAxis = 10, f.ZminAxis = 0, f.ZmaxAxis = 4;
    f.X0 = 5, f.Y0 = -1, f.Z0 = 2;
    return f;
  }

  // What a project window's binding does (through the window's interface of
  // the project windows), with this box, then showing.
  void BindAndShow(TProjectForm& owner, const T3DFrame& frame, const QString& caption = QStringLiteral("3DPlane1")) {
    I3DViewWindow* view = context.View3DWindowSlot();
    ASSERT_NE(view, nullptr);
    view->SetOwner_UnitForm(&owner);
    view->SetProject(owner.Project());
    TBitmap plan;
    plan.SetSize(64, 48);
    view->SetPlanPicture(plan);
    view->SetFrame(frame);
    view->SetCaption(caption);
    view->Show();
    Application->ProcessMessages();
  }

  // Profiles across a box (Box() unless said), added to owner's project
  // before the window is shown: along px over the box's whole px range, 1 m
  // inside its two py ends, 0.9 m deep (the box stays 1 m deep), their
  // pictures filled. A run over the box has their data to take; the band of
  // the radius the window proposes for them (2 m, at least 2 m apart) reaches
  // past the box along the plan, so the box it proposes is the whole box
  // there, and in depth ends at their bottom.
  void AddProfilesAcrossTheBox(TProjectForm& owner, const T3DFrame& box = Box());

  // The project window of a table's next case, its project without sites:
  // the program's windows started for the first case (window null), a new
  // project window for each one after it.
  TProjectForm& NextCaseWindow(TProjectForm*& window) {
    if (!window) {
      window = StartWithProjectWindow();
      if (!window) throw std::logic_error("no project window");
      TVandrelProject& project = *window->Project();
      while (project.SitesCount() > 0) project.DelSite(0);
      return *window;
    }
    return *(window = &NewProject());
  }

  // A project window of its own for a case's profiles; its project keeps the
  // sites a new project starts with only when keepSites.
  TProjectForm& NewProject(bool keepSites = false) {
    TProjectForm* window = NewWindow(*ProgramMainWindow());
    if (!window) throw std::logic_error("no new project window");
    TVandrelProject& project = *window->Project();
    while (!keepSites && project.SitesCount() > 0) project.DelSite(0);
    return *window;
  }

  std::unique_ptr<shown_profiles::TShownProject> acrossTheBox_;
};

// The program's windows started and a blank project window, for each test.
class TView3dStartedTest : public TView3dUserTest {
protected:
  void SetUp() override {
    TView3dUserTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(StartWithProjectWindow(), nullptr);
  }
};

// ---- a volume opened from a model file, the faces' pictures ----------------------------------

namespace view3d_user {

// A model file's volume: CountX x CountY x CountZ voxels (i, j, k), the steps
// in metres, the start and end corners (absolute x, depth, y), the voxels and
// the columns that exist (all without HasColumn).
struct TVolumeFile {
  int32_t CountX = 0, CountY = 0, CountZ = 0;
  float StepX = 0, StepY = 0, StepZ = 0;
  TVector3f Start{}, End{};
  std::function<uint8_t(int i, int j, int k)> Voxel;
  std::function<bool(int i, int k)> HasColumn;
};

// The user opens the volume written to file with the window's open button
// (the file dialog answered with it); true when the window took it (its
// caption names the file). The open dialog is recorded in TDialogScript.
inline bool OpenVolume(TForm& window, const QString& file, const TVolumeFile& v) {
  T3DInterpol volume;
  if (!volume.createiMap(v.CountX, v.CountZ)) return false;
  TModelHeader header;
  header.Caption = file;
  header.CountX = v.CountX, header.CountY = v.CountY, header.CountZ = v.CountZ;
  header.dStepXa = v.StepX, header.dStepYa = v.StepY, header.dStepZa = v.StepZ;
  header.Start = v.Start, header.End = v.End;
  for (int i = 0; i < v.CountX; ++i)
    for (int k = 0; k < v.CountZ; ++k) {
      const bool column = !v.HasColumn || v.HasColumn(i, k);
      volume.SetMapAt(i, k, column ? 1 : 0);
      ++(column ? header.Count1map : header.Count0map);
    }
  if (!volume.createiPnt(v.CountY)) return false;
  for (int i = 0; i < v.CountX; ++i)
    for (int k = 0; k < v.CountZ; ++k)
      if (uint8_t* column = volume.MapAt(i, k) ? volume.Column(i, k) : nullptr)
        for (int j = 0; j < v.CountY; ++j) ++header.AreaCountAmp[column[j] = v.Voxel(i, j, k)];
  {
    TFileStream stream(file, fmCreate);
    WriteModelFile(stream, header, &volume, {});
  }
  TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
  Control<TToolButton>(window, "OpenToolButton").Click();
  Application->ProcessMessages();
  return window.Caption() == file;
}

// The face planes (named by their faces, fcX0 .. fcY1 in order) that exist.
inline std::vector<TGLPlane*> FacePlanes(const TForm& window) {
  std::vector<TGLPlane*> planes;
  for (int code = 0; code < 6; ++code)
    if (auto* plane = dynamic_cast<TGLPlane*>(Stage(window).FindSceneObject(FaceName(code)))) planes.push_back(plane);
  return planes;
}

// The picture a plane shows as its texture (nullptr without one).
inline TBitmap* TexturePicture(TGLPlane& plane) {
  auto* image = dynamic_cast<TGLPictureImage*>(plane.Material()->Texture().Image());
  return image ? dynamic_cast<TBitmap*>(image->Picture()->Graphic()) : nullptr;
}

// The pictures the face planes show, fcX0 .. fcY1; empty while any face
// plane or its picture is missing.
inline std::vector<TBitmap*> FacePictures(const TForm& window) {
  std::vector<TBitmap*> pictures;
  for (TGLPlane* plane : FacePlanes(window))
    if (TBitmap* picture = TexturePicture(*plane)) pictures.push_back(picture);
  if (pictures.size() != 6) pictures.clear();
  return pictures;
}

}  // namespace view3d_user

// ---- the interpolation run's side of the window
namespace view3d_user {

// The 3D window as an interpolation run meets it (memory figures, progress
// from the workers, the column map); a test without a window fails here.
inline IInterpolationRunWindow& RunWindow(const TPlanningContext& context) {
  auto* run = dynamic_cast<IInterpolationRunWindow*>(context.View3DWindowSlot());
  if (!run) throw std::logic_error("the program has no 3D window to run an interpolation in");
  return *run;
}

// The volume's columns as an interpolation run makes and reads them (the
// column map, the nearness of the profiles, the points a voxel takes, the
// voxels made).
inline IVolumeColumns& Columns(const TPlanningContext& context) {
  auto* columns = dynamic_cast<IVolumeColumns*>(context.View3DWindowSlot());
  if (!columns) throw std::logic_error("the program has no 3D window to hold a volume");
  return *columns;
}

}  // namespace view3d_user

// The tests of runs, with the program's windows: the window as a run meets
// it, its volume's columns and its labels; a test's memory figures end with
// it.
class TView3dRunTest : public TView3dUserTest {
protected:
  void TearDown() override {
    if (view3d_user::Window(context)) Run().SetMemoryStatus(SystemMemoryStatus());
    TView3dUserTest::TearDown();
  }
  IInterpolationRunWindow& Run() const { return view3d_user::RunWindow(context); }
  IVolumeColumns& Columns() const { return view3d_user::Columns(context); }
  QString Caption(const char* label) const { return Control<TLabel>(label).Caption(); }
};

// ---- profiles in the scene ---------------------------------------------------------------------

namespace view3d_user {

// The box the scene shows, read back from its container DummyCube1 for a
// frame whose plan extents (px xMin .. xMax, py zMin .. zMax) the test handed
// over: the container stands at the box centre and its cube edge spans each
// extent; in depth the box runs from its bottom up to the surface (0), so its
// centre lies halfway down.
inline T3DSceneFrame SceneFrameOf(const TForm& window, float xMin, float xMax, float zMin, float zMax) {
  auto& box = SceneObject<TGLDummyCube>(window, "DummyCube1");
  T3DSceneFrame f;
  f.X0 = box.Position()->X(), f.Y0 = box.Position()->Y(), f.Z0 = box.Position()->Z();
  f.CubeSize = box.CubeSize();
  f.KxCube = f.CubeSize / std::fabs(xMax - xMin);
  f.KyCube = f.CubeSize / std::fabs(2 * f.Y0);
  f.KzCube = f.CubeSize / std::fabs(zMax - zMin);
  return f;
}

// The children of the container DummyCube1 of class T with tag `tag`, in
// their order.
template <typename T>
std::vector<T*> BoxChildren(const TForm& window, intptr_t tag) {
  return ChildrenOf<T>(SceneObject<TGLBaseSceneObject>(window, "DummyCube1"), [tag](intptr_t t) { return t == tag; });
}

}  // namespace view3d_user

// ---- runs: profiles' pictures, the counts line, a ticker -----------------------------------

namespace view3d_user {

// A radargram of waves for a run's profiles.
inline uint8_t Waves(int32_t r, int32_t t) {
  return static_cast<uint8_t>(127 + std::lround(110 * std::sin(r * 0.31) * std::cos(t * 0.07)));
}

// The profile's picture filled with fill(row, trace).
inline void FillPicture(TProfile& profile, const std::function<uint8_t(int32_t row, int32_t trace)>& fill = Waves) {
  TBitmap& picture = *profile.Settings()->Bmp;
  for (int32_t r = 0; r < picture.Height(); ++r) {
    uint8_t* row = picture.ScanLine(r);
    for (int32_t t = 0; t < picture.Width(); ++t) row[t] = fill(r, t);
  }
}

// The grid's counts as "CountZ * CountX * CountY = product" shows them in
// CountXYZLabel (px, py, depth).
struct TShownCounts {
  int32_t Z = 0, X = 0, Y = 0;
};

inline TShownCounts CountsOf(const QString& caption) {
  static const QRegularExpression shown(QStringLiteral("^(\\d+) \\* (\\d+) \\* (\\d+) = (\\d+)$"));
  const QRegularExpressionMatch m = shown.match(caption);
  EXPECT_TRUE(m.hasMatch()) << caption.toStdString();
  return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
}

// Calls work at every timer tick (1 ms) while messages run.
class TTicker {
public:
  explicit TTicker(std::function<void()> work) : timer_(std::make_unique<TTimer>(nullptr)) {
    timer_->SetInterval(1);
    timer_->OnTimer = [work = std::move(work)](TObject*) { work(); };
  }

private:
  std::unique_ptr<TTimer> timer_;
};

}  // namespace view3d_user

inline void TView3dUserTest::AddProfilesAcrossTheBox(TProjectForm& owner, const T3DFrame& box) {
  acrossTheBox_ = std::make_unique<shown_profiles::TShownProject>(owner.Project());
  // Traces of 1 cm.
  const auto traces = static_cast<int32_t>(std::lround((box.Xmax - box.Xmin) * 100));
  for (double py : {box.Zmin + 1.0, box.Zmax - 1.0})
    view3d_user::FillPicture(
        *acrossTheBox_->Add(shown_profiles::Deep(shown_profiles::Along(box.Xmin, py, 90, traces), 100, 0.9, 0)));
}
