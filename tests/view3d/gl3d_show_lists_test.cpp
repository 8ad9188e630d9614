// What the 3D window's show lists show: the items of the show list hide and
// show the profiles, the grids, the axes and the base planes; the face list
// follows the grids; the popup menu's grid items are set from the grids; the
// size track bars size the markers and the polylines.

#include "platform/ui/check_list_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/track_bar.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/graph.h"
#include "scene3d/lines.h"
#include "scene3d/mesh.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "view3d/profile_3d.h"

#include <vector>

namespace gl3d_show_lists_test {
namespace {

using record_fixtures::TObjectFields;
using record_fixtures::TPolylineFields;

class Gl3DShowLists : public TView3dWindowTest {
protected:
  // A window showing a straight profile with two markers and three
  // polylines (weights 2, -1 and 1) and a GPS profile.
  Tgl3DForm& ShownWithProfiles() {
    TProjectForm* window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    shown = std::make_unique<shown_profiles::TShownProject>(window->Project());
    shown_profiles::TProfileSpec spec = shown_profiles::Along(1, 1, 90, 600);
    spec.objects = {TObjectFields{100, 20, QStringLiteral("a"), 0x0000FF, 0, 0},
                    TObjectFields{300, 40, QStringLiteral("b"), 0x00FF00, 0, 0}};
    spec.polylines = {TPolylineFields{0x00FF00, 2, QString(), {{10, 50}, {14, 70}}},
                      TPolylineFields{0x0000FF, -1, QString(), {{20, 10}, {30, 10}}},
                      TPolylineFields{0xFF0000, 1, QString(), {{40, 10}, {50, 10}}}};
    shown->Add(spec);
    shown->AddGps(shown_profiles::Along(0, 0, 0, 0), {2, 3, 4, 5}, {3, 3, 3.5, 3});
    BindAndShow(*window, Box());
    return *gl3DForm;
  }
  static void Show(Tgl3DForm& view, TShowItem item, bool on) {
    view.clbShow->SetChecked(item, on);
    view.clbShowClick(view.clbShow);
  }
  // Every profile's planes and GPS walls that exist are visible (or all hidden).
  static bool ProfilesShown(const Tgl3DForm& view, bool shownOrHidden) {
    int objects = 0;
    for (const auto& p : view.arProfile) {
      std::vector<TGLBaseSceneObject*> parts{p->GLProfile, p->GLProfileBack, p->PlaneGPSMesh[0], p->PlaneGPSMesh[1]};
      for (TGLBaseSceneObject* part : parts)
        if (part) {
          ++objects;
          if (part->Visible() != shownOrHidden) return false;
        }
    }
    return objects >= 3;  // two planes and at least one wall
  }
  static std::vector<TGLBaseSceneObject*> BasePlanes(Tgl3DForm& view) {
    std::vector<TGLBaseSceneObject*> planes{view.GLPlane1};
    for (int i = 0; i < view.DummyCube1->Count(); ++i)
      if (view.DummyCube1->Children(i)->Tag() == 1) planes.push_back(view.DummyCube1->Children(i));
    return planes;
  }

  std::unique_ptr<shown_profiles::TShownProject> shown;
};

TEST_F(Gl3DShowLists, EachItemOfTheShowListShowsAndHidesItsPartOfTheScene) {
  Tgl3DForm& view = ShownWithProfiles();
  ASSERT_EQ(view.arProfile.size(), 2u);
  ASSERT_TRUE(view.arProfile[1]->isGPS);
  EXPECT_TRUE(ProfilesShown(view, true));
  ASSERT_EQ(BasePlanes(view).size(), 2u) << "the base plane and its back face";

  Show(view, siProfiles, false);
  EXPECT_TRUE(ProfilesShown(view, false)) << "\"Profiles\" off hides planes and GPS walls";
  for (TGLSphere* marker : view.arProfile[0]->GLMarker) EXPECT_TRUE(marker->Visible()) << "markers stay";
  Show(view, siProfiles, true);
  EXPECT_TRUE(ProfilesShown(view, true));

  Show(view, siPlane, false);
  for (TGLBaseSceneObject* plane : BasePlanes(view)) EXPECT_FALSE(plane->Visible());
  Show(view, siPlane, true);
  for (TGLBaseSceneObject* plane : BasePlanes(view)) EXPECT_TRUE(plane->Visible());

  const std::vector<TGLBaseSceneObject*> axes{view.XArrow, view.YArrow, view.ZArrow, view.TxtX, view.TxtY, view.TxtZ};
  Show(view, siAxis, false);
  for (TGLBaseSceneObject* object : axes) EXPECT_FALSE(object->Visible()) << object->Name().toStdString();
  Show(view, siAxis, true);
  for (TGLBaseSceneObject* object : axes) EXPECT_TRUE(object->Visible()) << object->Name().toStdString();

  Show(view, siXYZGrid, true);
  EXPECT_TRUE(view.VisibleAllXYZGrid());
  for (TGLXYZGrid* grid : view.BoundaryGrids()) EXPECT_TRUE(grid->Visible());
  Show(view, siXYZGrid, false);
  for (TGLXYZGrid* grid : view.BoundaryGrids()) EXPECT_FALSE(grid->Visible());

  Show(view, siInterpolation, true);
  EXPECT_TRUE(view.VisibleInterpolyacia());
}

TEST_F(Gl3DShowLists, TheFaceListFollowsTheGridsAndSetsThem) {
  Tgl3DForm& view = ShownWithProfiles();
  // The start brought the list in line with the grids of that moment; no face
  // plane exists yet, so all six face items are checked.
  for (int i = 6; i < 12; ++i) EXPECT_TRUE(view.clbXYZ->Checked(i)) << i;
  view.HidePlaneGrids();
  view.YZGridEnd->SetVisible(true);
  view.XZGridStart->SetVisible(true);
  view.SyncShowXYZChecks();
  std::vector<bool> checks;
  for (int i = 0; i < 6; ++i) checks.push_back(view.clbXYZ->Checked(i));
  EXPECT_EQ(checks, (std::vector<bool>{false, true, false, false, true, false}));  // "#X2", "#Z1"

  for (int i = 0; i < 6; ++i) view.clbXYZ->SetChecked(i, i == 2);
  view.clbXYZClick(view.clbXYZ);
  std::vector<bool> shownGrids;
  for (TGLXYZGrid* grid : view.BoundaryGrids()) shownGrids.push_back(grid->Visible());
  EXPECT_EQ(shownGrids, (std::vector<bool>{false, false, true, false, false, false}));
  EXPECT_TRUE(view.XYGridStart->Visible()) << "\"#Y1\" is the start grid of user Y, the XY grid";
}

TEST_F(Gl3DShowLists, ThePopupMenuShowsTheGridsAndSwitchesOne) {
  Tgl3DForm& view = ShownWithProfiles();
  view.HidePlaneGrids();
  view.XYGridEnd->SetVisible(true);
  // A right click on the show list opens the menu, its grid items set from
  // the grids.
  SendMouse(*view.clbShow, maPress, mbRight, true, false, 10, 10);
  SendMouse(*view.clbShow, maRelease, mbRight, false, false, 10, 10);
  EXPECT_TRUE(EscapeTopPopupMenu()) << "the menu was shown";
  for (int i = 0; i < FaceCount; ++i) EXPECT_EQ(view.ShowGridItems[static_cast<size_t>(i)]->Checked(), i == 3) << i;
  view.ShowGridItems[0]->Click();  // "Show #X1"
  EXPECT_TRUE(view.YZGridStart->Visible());
  view.ShowGridItems[3]->Click();
  EXPECT_FALSE(view.XYGridEnd->Visible());
}

TEST_F(Gl3DShowLists, TheSizeBarsSizeMarkersAndPolylinesAndHideLinesThatWouldHaveNoWidth) {
  Tgl3DForm& view = ShownWithProfiles();
  const T3DProfile& p = *view.arProfile[0];
  ASSERT_EQ(p.GLMarker.size(), 2u);
  ASSERT_EQ(p.GLLines.size(), 3u);
  // A drag's moves are applied once a turn of the message loop, the latest.
  view.TrackBarSizeMarkers->SetPosition(500);
  Application->ProcessMessages();
  for (TGLSphere* marker : p.GLMarker) EXPECT_FLOAT_EQ(marker->Radius(), 0.5f);
  view.TrackBarSizeMarkers->SetPosition(7);
  Application->ProcessMessages();
  for (TGLSphere* marker : p.GLMarker) EXPECT_FLOAT_EQ(marker->Radius(), 0.007f);

  view.TrackBarSizePolyLines->SetPosition(3);
  EXPECT_TRUE(p.GLLines[0]->Visible());
  EXPECT_FLOAT_EQ(p.GLLines[0]->LineWidth(), 6);  // 3 x weight 2
  EXPECT_FALSE(p.GLLines[1]->Visible()) << "a negative weight gives no width";
  EXPECT_FLOAT_EQ(p.GLLines[2]->LineWidth(), 3);
  view.TrackBarSizePolyLines->SetPosition(0);
  for (TGLLines* line : p.GLLines) EXPECT_FALSE(line->Visible());
  view.TrackBarSizePolyLines->SetPosition(1);
  EXPECT_TRUE(p.GLLines[2]->Visible());
  EXPECT_FLOAT_EQ(p.GLLines[2]->LineWidth(), 1);
}

}  // namespace
}  // namespace gl3d_show_lists_test
