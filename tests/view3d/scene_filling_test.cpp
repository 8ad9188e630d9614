// The 3D window fills its scene: the container sized to the box (a shallow
// box drawn deeper), the base plane with the plan's picture on both faces,
// the profiles built one by one with the messages running between them; and,
// with the planning program's real windows, "3D View" then "New" shows
// exactly the visible profiles inside the plan's view, and closing takes them
// away again.

#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/buttons.h"
#include "platform/ui/panels.h"
#include "platform/ui/picture.h"
#include "platform/ui/std_controls.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/mesh.h"
#include "scene3d/objects.h"
#include "scene3d/stage_viewer.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/profile_3d.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace scene_filling_test {
namespace {

using shown_profiles::Along;
using shown_profiles::TShownProject;

// The picture a scene object's texture holds.
TBitmap* TexturePicture(TGLCustomSceneObject& object) {
  auto* image = dynamic_cast<TGLPictureImage*>(object.Material()->Texture().Image());
  return image ? dynamic_cast<TBitmap*>(image->Picture()->Graphic()) : nullptr;
}

class SceneFilling : public TView3dUserTest {
protected:
  void SetUp() override {
    TView3dUserTest::SetUp();
    if (HasFatalFailure()) return;
    owner_ = StartWithProjectWindow();
    ASSERT_NE(owner_, nullptr);
    TVandrelProject& project = *owner_->Project();
    while (project.SitesCount() > 0) project.DelSite(0);
  }

  // The frame of the box 0 .. xMax (px) x 0 .. zMax (py) around its middle,
  // as a project window hands it over.
  static T3DFrame BoxFrame(float xMax, float zMax) {
    T3DFrame f;
    f.Xmin = f.XminAxis = 0, f.Xmax = f.XmaxAxis = xMax;
    f.Zmin = f.ZminAxis = 0, f.Zmax = f.ZmaxAxis = zMax;
    f.X0 = xMax / 2, f.Z0 = zMax / 2;
    return f;
  }

  // The owner's profiles in frame, with this plan picture, shown as the
  // project window's binding shows them (a window shown already closes first).
  void Show(const T3DFrame& frame, const TBitmap& plan) {
    I3DViewWindow* view = context.View3DWindowSlot();
    ASSERT_NE(view, nullptr);
    if (View().Visible()) {
      view->Close();
      Application->ProcessMessages();
    }
    view->SetOwner_UnitForm(owner_);
    view->SetProject(owner_->Project());
    view->SetPlanPicture(plan);
    view->SetFrame(frame);
    view->SetCaption(QStringLiteral("3DPlane1"));
    view->Show();
    Application->ProcessMessages();
  }
  void Show(const T3DFrame& frame) {
    TBitmap plan;
    plan.SetSize(64, 48);
    Show(frame, plan);
  }

  TProjectForm* owner_ = nullptr;
};

TEST_F(SceneFilling, TheContainerTakesTheBoxAndAShallowBoxIsDrawnDeeper) {
  struct TCase {
    const char* name;
    float xMax, depth, zMax;  // the profile's window `depth` m deep makes the box yMin deep
    float yMin;
    float cube, sx, sy, sz, exaggeration;
  };
  const TCase cases[] = {
      {"40 x 2 x 40 m", 40, 1.5f, 40, -2, 10, 1, 0.2f, 1, 4},
      {"10 x 6 x 10 m", 10, 5, 10, -6, 2.5f, 1, 0.6f, 1, 1},
      {"10 x 20 x 5 m", 10, 19, 5, -20, 5, 0.5f, 1, 0.25f, 1},
  };
  TShownProject shown(owner_->Project());
  const int fixed = SceneObject<TGLBaseSceneObject>("DummyCube1").Count();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One profile of 100 samples from (1, 1) to (3, 1), its window c.depth
    // deep: its middle (2, 1) shows where the metres fall in the scene.
    while (owner_->Project()->SitesCount() > 0) owner_->Project()->DelSite(0);
    shown.Add(shown_profiles::Deep(Along(1, 1, 90, 200), 100, c.depth, 0));
    const T3DFrame frame = BoxFrame(c.xMax, c.zMax);
    Show(frame);
    auto& box = SceneObject<TGLDummyCube>("DummyCube1");
    EXPECT_FLOAT_EQ(box.CubeSize(), c.cube);
    EXPECT_FLOAT_EQ(box.Scale()->X(), c.sx);
    EXPECT_FLOAT_EQ(box.Scale()->Y(), c.sy);
    EXPECT_FLOAT_EQ(box.Scale()->Z(), c.sz);
    EXPECT_FLOAT_EQ(box.Position()->X(), frame.X0);
    EXPECT_FLOAT_EQ(box.Position()->Y(), c.yMin / 2);
    EXPECT_FLOAT_EQ(box.Position()->Z(), frame.Z0);
    // The marker of the interpolation box draws its extents in proportion,
    // the depth times the exaggeration: against the extents its captions show.
    auto& area = SceneObject<TGLDummyCube>("DummyCubeInterpolArea");
    const auto extent = [this](const char* from, const char* to) {
      return std::fabs(Control<TLabel>(to).Caption().toDouble() - Control<TLabel>(from).Caption().toDouble());
    };
    const double alongPx = extent("lbx1i", "lbx2i"), deep = extent("lbz1i", "lbz2i");
    ASSERT_GT(alongPx, 0);
    ASSERT_GT(deep, 0);
    EXPECT_NEAR(area.Scale()->Y() / area.Scale()->X() * alongPx / deep, c.exaggeration, 0.01 * c.exaggeration);
    // Metres to scene units along each axis: the cube over the box (the
    // profile's plane, (2, 1) in the middle, c.depth m tall).
    const std::vector<TGLPlane*> planes = view3d_user::BoxChildren<TGLPlane>(View(), 2);
    ASSERT_EQ(planes.size(), 2u);
    EXPECT_NEAR(planes[0]->Position()->X(), (frame.X0 - 2) * c.cube / c.xMax, 1e-4);
    EXPECT_NEAR(planes[0]->Position()->Z(), (1 - frame.Z0) * c.cube / c.zMax, 1e-4);
    EXPECT_NEAR(planes[0]->Height(), c.depth * c.cube / -c.yMin, 1e-4);
    // The marker template undoes the container's scale, and hides again.
    auto& sphere = SceneObject<TGLSphere>("GLSphere1");
    EXPECT_FLOAT_EQ(sphere.Scale()->Y() * c.sy, 1);
    EXPECT_FLOAT_EQ(sphere.Scale()->Z() * c.sz, 1);
    EXPECT_FALSE(sphere.Visible());
    // The base plane covers the box top.
    auto& base = SceneObject<TGLPlane>("GLPlane1");
    EXPECT_FLOAT_EQ(base.Position()->Y(), c.cube / 2);
    EXPECT_FLOAT_EQ(base.Width(), c.cube);
    EXPECT_FLOAT_EQ(base.Height(), c.cube);
  }
  // Closing takes the profiles away down to the form's own objects.
  context.View3DWindowSlot()->Close();
  Application->ProcessMessages();
  EXPECT_EQ(SceneObject<TGLBaseSceneObject>("DummyCube1").Count(), fixed);
}

TEST_F(SceneFilling, TheBasePlaneShowsThePlanOnTopAndMirroredBelow) {
  // A plan picture whose left half is red and right half white.
  TBitmap plan;
  plan.SetPixelFormat(pf24bit);
  plan.SetSize(8, 4);
  plan.Canvas()->Brush()->SetColor(clWhite);
  plan.Canvas()->FillRect(Rect(0, 0, 8, 4));
  plan.Canvas()->Brush()->SetColor(clRed);
  plan.Canvas()->FillRect(Rect(0, 0, 4, 4));
  Show(BoxFrame(10, 10), plan);

  auto& base = SceneObject<TGLPlane>("GLPlane1");
  const std::vector<TGLPlane*> belows = view3d_user::BoxChildren<TGLPlane>(View(), 1);
  ASSERT_EQ(belows.size(), 1u);
  EXPECT_TRUE(view3d_user::BoxChildren<TGLPlane>(View(), 2).empty()) << "no profile";
  TGLPlane* below = belows[0];
  EXPECT_FLOAT_EQ(below->Direction()->Y(), -base.Direction()->Y());
  EXPECT_FLOAT_EQ(below->Width(), base.Width());
  EXPECT_FLOAT_EQ(below->Position()->Y(), base.Position()->Y());
  EXPECT_TRUE(below->Material()->Texture().Enabled());
  EXPECT_TRUE(base.Material()->Texture().Enabled());
  EXPECT_EQ(below->Material()->BlendingMode(), base.Material()->BlendingMode()) << "its material";

  TBitmap* top = TexturePicture(base);
  TBitmap* bottom = TexturePicture(*below);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(top->Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(top->Canvas()->Pixels(6, 1), clWhite);
  EXPECT_EQ(bottom->Canvas()->Pixels(1, 1), clWhite);
  EXPECT_EQ(bottom->Canvas()->Pixels(6, 1), clRed);
}

TEST_F(SceneFilling, ProfilesAreBuiltInOrderWithTheMessagesRunningBetweenThem) {
  TShownProject shown(owner_->Project());
  shown.Add(Along(2, 1, 0, 300));
  shown.AddGps(Along(0, 0, 0), {4, 5, 6}, {1, 1, 1});
  shown.Add(Along(8, 1, 0, 300));

  // Work posted while the window builds runs between the profiles: the first
  // time it finds a profile in the scene, that is the first one alone (its
  // two planes, no wall of the GPS profile yet). Until then it posts itself
  // again, to run at the next turn of the message loop, a bounded number of
  // times.
  TGLBaseSceneObject* box = &SceneObject<TGLBaseSceneObject>("DummyCube1");
  int posts = 0;
  bool seen = false;
  size_t planesSeen = 0, wallsSeen = 0;
  std::function<void()> work = [&] {
    const size_t planes = view3d_user::ChildrenOf<TGLPlane>(*box, [](intptr_t t) { return t == 2; }).size();
    const size_t walls = view3d_user::ChildrenOf<TGLMesh>(*box, [](intptr_t t) { return t == 2; }).size();
    if (planes + walls > 0) {
      seen = true;
      planesSeen = planes, wallsSeen = walls;
    } else if (++posts < 1000) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { work(); }, Qt::QueuedConnection);
    }
  };
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { work(); }, Qt::QueuedConnection);
  Show(BoxFrame(10, 10));
  posts = 1000;
  Application->ProcessMessages();

  ASSERT_TRUE(seen);
  EXPECT_EQ(planesSeen, 2u) << "the first profile stands";
  EXPECT_EQ(wallsSeen, 0u) << "the second not yet";
  // At the end: two straight profiles of two planes each, one GPS profile of
  // two walls.
  EXPECT_EQ(view3d_user::BoxChildren<TGLPlane>(View(), 2).size(), 4u);
  EXPECT_EQ(view3d_user::BoxChildren<TGLMesh>(View(), 2).size(), 2u);
}

// ---- with the planning program's windows ------------------------------------------------------

class SceneFillingWindows : public TView3dUserTest {};

TEST_F(SceneFillingWindows, TheProfilesOfThePlanRectangleAreChosenAndBuilt) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  const int fixed = SceneObject<TGLBaseSceneObject>("DummyCube1").Count();
  // A project of two sites: profiles inside the view, hidden, beyond it on
  // either side; each of its own length, so its picture (one column a trace)
  // tells it.
  TVandrelProject& project = *window->Project();
  while (project.SitesCount() > 0) project.DelSite(0);
  TShownProject shown(&project);
  TSite* north = shown.NewSite(0, 5);
  shown.Add(Along(2, 5, 0, 500), north);
  shown.Add(Along(6, 5, 0, 400), north)->Visible = false;
  shown.Add(Along(200, 5, 0, 450), north);
  TSite* south = shown.NewSite(0, 12);
  shown.Add(Along(-300, 12, 0, 350), south);
  shown.Add(Along(4, 12, 90, 300), south);
  shown.Add(Along(9, 12, 0, 200), south);
  ASSERT_EQ(project.SitesCount(), 2);
  window->CreatePrjTreeView(nullptr);
  window->ZoomToModelRect(0, 20, 0, 20);
  const double xMin = FormProbe(*window).Chart->TopAxis()->Minimum(), xMax = FormProbe(*window).Chart->TopAxis()->Maximum();
  ASSERT_LT(xMin, 2);
  ASSERT_GT(xMax, 9);
  ASSERT_LT(xMax, 200);
  ASSERT_GT(xMin, -300);

  FormProbe(*window).D3ViewMenu->Items(0)->Click();
  Application->ProcessMessages();
  ASSERT_TRUE(View().Visible());
  // Each chosen profile stands as two planes below the container carrying
  // its picture, and nothing else does: (0, 0), (1, 1) and (1, 2).
  const std::vector<TGLPlane*> planes = view3d_user::BoxChildren<TGLPlane>(View(), 2);
  std::multiset<int> traces;
  for (TGLPlane* plane : planes) {
    TBitmap* picture = TexturePicture(*plane);
    ASSERT_NE(picture, nullptr);
    traces.insert(picture->Width());
    EXPECT_TRUE(plane->Visible()) << "the show list's Profiles";
  }
  EXPECT_EQ(traces, (std::multiset<int>{200, 200, 300, 300, 500, 500}));
  EXPECT_FLOAT_EQ(SceneObject<TGLDummyCube>("DummyCube1").Position()->Y(), -3)
      << "the box centre halfway down to 6 m, 4.8 m below the surface";

  // A repaint after a box change draws a new frame (with the profiles cut
  // at the boundaries).
  auto& viewer = Control<TGLStageViewer>("GLStageViewer1");
  ASSERT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > 0; }));
  Control<TSpeedButton>("btnCutXYZGrid").Click();
  Application->ProcessMessages();
  const int presented = viewer.RenderDC()->Presented();
  auto& boundary = Control<TRangeSelector>("TBYZViewPosition");
  view3d_user::MoveRange(boundary, boundary.Min(), boundary.Max());
  EXPECT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC()->Presented() > presented; }));
  Control<TSpeedButton>("btnCutXYZGrid").Click();

  // Closing takes the profiles away down to the form's own objects.
  context.View3DWindowSlot()->Close();
  Application->ProcessMessages();
  EXPECT_FALSE(View().Visible());
  EXPECT_TRUE(view3d_user::BoxChildren<TGLPlane>(View(), 2).empty());
  EXPECT_EQ(SceneObject<TGLBaseSceneObject>("DummyCube1").Count(), fixed);
}

}  // namespace
}  // namespace scene_filling_test
