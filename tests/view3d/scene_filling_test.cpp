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
#include "platform/ui/panels.h"
#include "platform/ui/picture.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/objects.h"
#include "scene3d/stage_viewer.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "view3d/profile_3d.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace scene_filling_test {
namespace {

using shown_profiles::Along;
using shown_profiles::TShownProject;

constexpr UINT WM_FILLINGWORK = WM_USER + 778;

class SceneFilling : public TView3dWindowTest {
protected:
  void SetUp() override {
    TView3dWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(StartWithProjectWindow(), nullptr);
  }
  void TearDown() override {
    if (gl3DForm) {
      gl3DForm->ClearSceneObjects();
      gl3DForm->arProfile.clear();
      gl3DForm->VandrelProject = nullptr;
    }
    TView3dWindowTest::TearDown();
  }

  // The box xMin .. xMax x yMin .. 0 x zMin .. zMax around its middle.
  static void SetBox(Tgl3DForm& view, float xMin, float xMax, float yMin, float zMin, float zMax) {
    view.Xmin = view.XminAxis = xMin, view.Xmax = view.XmaxAxis = xMax;
    view.Ymin = yMin, view.Ymax = 0;
    view.Zmin = view.ZminAxis = zMin, view.Zmax = view.ZmaxAxis = zMax;
    view.X0 = (xMin + xMax) / 2, view.Y0 = yMin / 2, view.Z0 = (zMin + zMax) / 2;
  }

  static TBitmap* TexturePicture(TGLCustomSceneObject& object) {
    auto* image = dynamic_cast<TGLPictureImage*>(object.Material()->Texture().Image());
    return image ? dynamic_cast<TBitmap*>(image->Picture()->Graphic()) : nullptr;
  }
};

TEST_F(SceneFilling, TheContainerTakesTheBoxAndAShallowBoxIsDrawnDeeper) {
  struct TCase {
    const char* name;
    float xMax, yMin, zMax;
    float cube, sx, sy, sz, exaggeration;
  };
  const TCase cases[] = {
      {"40 x 2 x 40 m", 40, -2, 40, 10, 1, 0.2f, 1, 4},
      {"10 x 6 x 10 m", 10, -6, 10, 2.5f, 1, 0.6f, 1, 1},
      {"10 x 20 x 5 m", 10, -20, 5, 5, 0.5f, 1, 0.25f, 1},
  };
  Tgl3DForm& view = *gl3DForm;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    view.ClearSceneObjects();
    SetBox(view, 0, c.xMax, c.yMin, 0, c.zMax);
    const int fixed = view.DummyCube1->Count();
    view.FillScene();
    EXPECT_EQ(view.DummyCube_ChuldNumStart, fixed);
    EXPECT_FLOAT_EQ(view.DummyCube1->CubeSize(), c.cube);
    EXPECT_FLOAT_EQ(view.DummyCube1->Scale()->X(), c.sx);
    EXPECT_FLOAT_EQ(view.DummyCube1->Scale()->Y(), c.sy);
    EXPECT_FLOAT_EQ(view.DummyCube1->Scale()->Z(), c.sz);
    EXPECT_FLOAT_EQ(view.CorrectScaleCubeY, c.exaggeration);
    EXPECT_FLOAT_EQ(view.DummyCube1->Position()->X(), view.X0);
    EXPECT_FLOAT_EQ(view.DummyCube1->Position()->Y(), view.Y0);
    EXPECT_FLOAT_EQ(view.DummyCube1->Position()->Z(), view.Z0);
    // Metres to scene units along each axis: the cube over the box.
    EXPECT_FLOAT_EQ(view.KxCube, c.cube / c.xMax);
    EXPECT_FLOAT_EQ(view.KyCube, c.cube / -c.yMin);
    EXPECT_FLOAT_EQ(view.KzCube, c.cube / c.zMax);
    // The marker template undoes the container's scale, and hides again.
    EXPECT_FLOAT_EQ(view.GLSphere1->Scale()->Y() * c.sy, 1);
    EXPECT_FLOAT_EQ(view.GLSphere1->Scale()->Z() * c.sz, 1);
    EXPECT_FALSE(view.GLSphere1->Visible());
    // The base plane covers the box top.
    EXPECT_FLOAT_EQ(view.GLPlane1->Position()->Y(), c.cube / 2);
    EXPECT_FLOAT_EQ(view.GLPlane1->Width(), c.cube);
    EXPECT_FLOAT_EQ(view.GLPlane1->Height(), c.cube);
  }
}

TEST_F(SceneFilling, TheBasePlaneShowsThePlanOnTopAndMirroredBelow) {
  Tgl3DForm& view = *gl3DForm;
  // A plan picture whose left half is red and right half white.
  TBitmap plan;
  plan.SetPixelFormat(pf24bit);
  plan.SetSize(8, 4);
  plan.Canvas()->Brush()->SetColor(clWhite);
  plan.Canvas()->FillRect(Rect(0, 0, 8, 4));
  plan.Canvas()->Brush()->SetColor(clRed);
  plan.Canvas()->FillRect(Rect(0, 0, 4, 4));
  view.SetPlanPicture(plan);
  SetBox(view, 0, 10, -2, 0, 10);
  view.FillScene();

  ASSERT_EQ(view.DummyCube1->Count(), view.DummyCube_ChuldNumStart + 1);
  auto* below = dynamic_cast<TGLPlane*>(view.DummyCube1->Children(view.DummyCube_ChuldNumStart));
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->Tag(), 1);
  EXPECT_FLOAT_EQ(below->Direction()->Y(), -view.GLPlane1->Direction()->Y());
  EXPECT_FLOAT_EQ(below->Width(), view.GLPlane1->Width());
  EXPECT_FLOAT_EQ(below->Position()->Y(), view.GLPlane1->Position()->Y());
  EXPECT_TRUE(below->Material()->Texture().Enabled());
  EXPECT_TRUE(view.GLPlane1->Material()->Texture().Enabled());
  EXPECT_EQ(below->Material()->BlendingMode(), view.GLPlane1->Material()->BlendingMode()) << "its material";

  TBitmap* top = TexturePicture(*view.GLPlane1);
  TBitmap* bottom = TexturePicture(*below);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(top->Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(top->Canvas()->Pixels(6, 1), clWhite);
  EXPECT_EQ(bottom->Canvas()->Pixels(1, 1), clWhite);
  EXPECT_EQ(bottom->Canvas()->Pixels(6, 1), clRed);
}

TEST_F(SceneFilling, ProfilesAreBuiltInOrderWithTheMessagesRunningBetweenThem) {
  Tgl3DForm& view = *gl3DForm;
  TShownProject shown;
  shown.Add(Along(2, 1, 0, 300));
  shown.AddGps(Along(0, 0, 0), {4, 5, 6}, {1, 1, 1});
  shown.Add(Along(8, 1, 0, 300));
  view.VandrelProject = &shown.Project();
  SetBox(view, 0, 10, -6, 0, 10);
  view.SelectProfiles();
  ASSERT_EQ(view.arProfile.size(), 3u);
  for (const auto& p : view.arProfile) p->CntAr[0] = 5;
  view.clbShow->SetChecked(siInterpolation, true);

  // Work posted before the filling runs once the first profile stands.
  bool ran = false, firstBuilt = false, secondBuilt = true;
  TPanel* poster = new TPanel(nullptr);
  poster->SetMessageHandler(WM_FILLINGWORK, [&](TMessage&) {
    ran = true;
    firstBuilt = view.arProfile[0]->GLProfile != nullptr;
    secondBuilt = view.arProfile[1]->PlaneGPSMesh[0] != nullptr;
  });
  PostMessage(poster->Handle(), WM_FILLINGWORK, 0, 0);
  view.FillScene();
  poster->Free();

  EXPECT_TRUE(ran);
  EXPECT_TRUE(firstBuilt);
  EXPECT_FALSE(secondBuilt);
  EXPECT_FALSE(view.arProfile[0]->isGPS);
  EXPECT_TRUE(view.arProfile[1]->isGPS);
  EXPECT_NE(view.arProfile[1]->PlaneGPSMesh[0], nullptr);
  EXPECT_NE(view.arProfile[2]->GLProfile, nullptr);
  for (const auto& p : view.arProfile) EXPECT_EQ(p->CntAr[0], 0) << "no interpolation points yet";
  EXPECT_TRUE(view.VisibleInterpolyacia()) << "the show list's Interpolation";
  view.clbShow->SetChecked(siInterpolation, false);
}

// ---- with the planning program's windows ------------------------------------------------------

class SceneFillingWindows : public TView3dWindowTest {};

TEST_F(SceneFillingWindows, TheProfilesOfThePlanRectangleAreChosenAndBuilt) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  // A project of two sites: profiles inside the view, hidden, beyond it on
  // either side.
  TVandrelProject& project = *window->Project();
  while (project.SitesCount() > 0) project.DelSite(0);
  TShownProject shown(&project);
  TSite* north = shown.NewSite(0, 5);
  shown.Add(Along(2, 5, 0, 500), north);
  shown.Add(Along(6, 5, 0, 500), north)->Visible = false;
  shown.Add(Along(200, 5, 0, 500), north);
  TSite* south = shown.NewSite(0, 12);
  shown.Add(Along(-300, 12, 0, 500), south);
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
  Tgl3DForm& view = *gl3DForm;
  ASSERT_TRUE(view.Visible());
  std::vector<std::pair<int, int>> chosen;
  for (const auto& p : view.arProfile) chosen.emplace_back(p->iSite, p->iProfile);
  EXPECT_EQ(chosen, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {1, 2}}));
  // Each stands as two planes below the container, and nothing else does.
  std::set<TGLBaseSceneObject*> planes;
  for (int i = view.DummyCube_ChuldNumStart; i < view.DummyCube1->Count(); ++i)
    if (view.DummyCube1->Children(i)->Tag() == 2) planes.insert(view.DummyCube1->Children(i));
  std::set<TGLBaseSceneObject*> built;
  for (const auto& p : view.arProfile) {
    built.insert(p->GLProfile);
    built.insert(p->GLProfileBack);
    EXPECT_TRUE(p->GLProfile->Visible()) << "the show list's Profiles";
  }
  EXPECT_EQ(planes, built);
  EXPECT_EQ(planes.size(), 6u);
  EXPECT_FLOAT_EQ(view.Ymin, -6) << "4.8 m below the surface";

  // A repaint after a box change draws a new frame.
  TGLStageViewer& viewer = *view.GLStageViewer1;
  ASSERT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > 0; }));
  const int presented = viewer.RenderDC()->Presented();
  view.RefreshProfilePlanes();
  EXPECT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC()->Presented() > presented; }));

  // Closing takes the profiles away down to the form's own objects.
  view.Close();
  Application->ProcessMessages();
  EXPECT_FALSE(view.Visible());
  EXPECT_TRUE(view.arProfile.empty());
  EXPECT_EQ(view.DummyCube1->Count(), view.DummyCube_ChuldNumStart);
}

}  // namespace
}  // namespace scene_filling_test
