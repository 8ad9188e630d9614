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
#include "tests/view3d/view3d_user.h"

#include <string>
#include <vector>

namespace gl3d_show_lists_test {
namespace {

using record_fixtures::TObjectFields;
using record_fixtures::TPolylineFields;

// The show list's items, in their order.
enum TShown { kProfiles, kInterpolation, kXYZGrid, kAxis, kPlane };
// The boundary grids in the order of the face list ("#X1" .. "#Z2").
constexpr const char* kBoundaryGrids[] = {"YZGridStart", "YZGridEnd", "XYGridStart",
                                          "XYGridEnd",   "XZGridStart", "XZGridEnd"};

class Gl3DShowLists : public TView3dUserTest {
protected:
  // A window showing a straight profile with two markers and three
  // polylines (weights 2, -1 and 1) and a GPS profile.
  TForm& ShownWithProfiles() {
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
    return View();
  }
  void Show(TShown item, bool on) { view3d_user::CheckItem(Control<TCheckListBox>("clbShow"), item, on); }
  // The box that holds the profiles' parts.
  TGLBaseSceneObject& Box3D() { return SceneObject<TGLBaseSceneObject>("DummyCube1"); }
  // The profiles' planes (a front and a back each) and the GPS profiles'
  // walls (a front and a back mesh each).
  std::vector<TGLBaseSceneObject*> ProfilePlanes() {
    std::vector<TGLBaseSceneObject*> parts;
    for (TGLPlane* plane : view3d_user::ChildrenOf<TGLPlane>(Box3D(), [](intptr_t tag) { return tag == 2; }))
      parts.push_back(plane);
    return parts;
  }
  std::vector<TGLBaseSceneObject*> GpsWalls() {
    std::vector<TGLBaseSceneObject*> parts;
    for (TGLMesh* wall : view3d_user::ChildrenOf<TGLMesh>(Box3D(), [](intptr_t tag) { return tag == 2; }))
      parts.push_back(wall);
    return parts;
  }
  std::vector<TGLSphere*> Markers() {
    return view3d_user::ChildrenOf<TGLSphere>(Box3D(), [](intptr_t tag) { return tag >= 100; });
  }
  // The polylines carry 100 + their weight as tag (99 .. 102 here), the
  // lines of the axes small ones.
  std::vector<TGLLines*> Polylines() {
    return view3d_user::ChildrenOf<TGLLines>(Box3D(), [](intptr_t tag) { return tag >= 90; });
  }
  // Every profile's planes and GPS walls are visible (or all hidden).
  bool ProfilesShown(bool shownOrHidden) {
    std::vector<TGLBaseSceneObject*> parts = ProfilePlanes();
    for (TGLBaseSceneObject* wall : GpsWalls()) parts.push_back(wall);
    for (TGLBaseSceneObject* part : parts)
      if (part->Visible() != shownOrHidden) return false;
    return parts.size() >= 3;  // two planes and at least one wall
  }
  std::vector<TGLBaseSceneObject*> BasePlanes() {
    std::vector<TGLBaseSceneObject*> planes{&SceneObject<TGLBaseSceneObject>("GLPlane1")};
    const auto baseFaces = [](intptr_t tag) { return tag == 1; };
    for (TGLBaseSceneObject* plane : view3d_user::ChildrenOf<TGLBaseSceneObject>(Box3D(), baseFaces))
      planes.push_back(plane);
    return planes;
  }
  std::vector<bool> GridsShown() {
    std::vector<bool> shownGrids;
    for (const char* name : kBoundaryGrids) shownGrids.push_back(SceneObject<TGLXYZGrid>(name).Visible());
    return shownGrids;
  }
  void ShowGrids(const std::vector<bool>& on) {
    for (size_t i = 0; i < on.size(); ++i) SceneObject<TGLXYZGrid>(kBoundaryGrids[i]).SetVisible(on[i]);
  }

  std::unique_ptr<shown_profiles::TShownProject> shown;
};

TEST_F(Gl3DShowLists, EachItemOfTheShowListShowsAndHidesItsPartOfTheScene) {
  ShownWithProfiles();
  // The straight profile is a plane with its back face, the GPS profile a
  // wall of two meshes.
  ASSERT_EQ(ProfilePlanes().size(), 2u);
  ASSERT_EQ(GpsWalls().size(), 2u);
  EXPECT_TRUE(ProfilesShown(true));
  ASSERT_EQ(BasePlanes().size(), 2u) << "the base plane and its back face";

  Show(kProfiles, false);
  EXPECT_TRUE(ProfilesShown(false)) << "\"Profiles\" off hides planes and GPS walls";
  ASSERT_EQ(Markers().size(), 2u);
  for (TGLSphere* marker : Markers()) EXPECT_TRUE(marker->Visible()) << "markers stay";
  Show(kProfiles, true);
  EXPECT_TRUE(ProfilesShown(true));

  Show(kPlane, false);
  for (TGLBaseSceneObject* plane : BasePlanes()) EXPECT_FALSE(plane->Visible());
  Show(kPlane, true);
  for (TGLBaseSceneObject* plane : BasePlanes()) EXPECT_TRUE(plane->Visible());

  const std::vector<TGLBaseSceneObject*> axes{
      &SceneObject<TGLBaseSceneObject>("XArrow"), &SceneObject<TGLBaseSceneObject>("YArrow"),
      &SceneObject<TGLBaseSceneObject>("ZArrow"), &SceneObject<TGLBaseSceneObject>("TxtX"),
      &SceneObject<TGLBaseSceneObject>("TxtY"),   &SceneObject<TGLBaseSceneObject>("TxtZ")};
  Show(kAxis, false);
  for (TGLBaseSceneObject* object : axes) EXPECT_FALSE(object->Visible()) << object->Name().toStdString();
  Show(kAxis, true);
  for (TGLBaseSceneObject* object : axes) EXPECT_TRUE(object->Visible()) << object->Name().toStdString();

  Show(kXYZGrid, true);
  EXPECT_EQ(GridsShown(), std::vector<bool>(6, true));
  Show(kXYZGrid, false);
  EXPECT_EQ(GridsShown(), std::vector<bool>(6, false));

  // Without a volume "Interpolation" shows nothing more; its item keeps the check.
  Show(kInterpolation, true);
  EXPECT_TRUE(Control<TCheckListBox>("clbShow").Checked(kInterpolation));
}

TEST_F(Gl3DShowLists, TheFaceListFollowsTheGridsAndSetsThem) {
  ShownWithProfiles();
  auto& faces = Control<TCheckListBox>("clbXYZ");
  // A showing brings the list in line with the grids of that moment; no face
  // plane exists yet, so all six face items are checked.
  for (int i = 6; i < 12; ++i) EXPECT_TRUE(faces.Checked(i)) << i;
  ShowGrids({false, true, false, false, true, false});
  I3DViewWindow& view = *context.View3DWindowSlot();
  IChildWindowOwner* owner = view.Owner_UnitForm();
  ASSERT_NE(owner, nullptr);
  view.Close();
  Application->ProcessMessages();
  BindAndShow(*dynamic_cast<TProjectForm*>(owner), Box());
  std::vector<bool> checks;
  for (int i = 0; i < 6; ++i) checks.push_back(faces.Checked(i));
  EXPECT_EQ(checks, (std::vector<bool>{false, true, false, false, true, false}));  // "#X2", "#Z1"

  // The user's checks set the grids: "#Y1" is the start grid of user Y, the XY grid.
  for (int i = 0; i < 6; ++i) view3d_user::CheckItem(faces, i, i == 2);
  EXPECT_EQ(GridsShown(), (std::vector<bool>{false, false, true, false, false, false}));
  EXPECT_TRUE(SceneObject<TGLXYZGrid>("XYGridStart").Visible());
}

TEST_F(Gl3DShowLists, ThePopupMenuShowsTheGridsAndSwitchesOne) {
  ShownWithProfiles();
  ShowGrids({false, false, false, true, false, false});  // "#Y2", the XY end grid
  // A right click on the show list opens the menu, its grid items set from
  // the grids.
  auto& list = Control<TCheckListBox>("clbShow");
  SendMouse(list, maPress, mbRight, true, false, 10, 10);
  SendMouse(list, maRelease, mbRight, false, false, 10, 10);
  EXPECT_TRUE(EscapeTopPopupMenu()) << "the menu was shown";
  const auto item = [this](int i) -> TMenuItem& {
    return Control<TMenuItem>(("ShowGridItems" + std::to_string(i)).c_str());
  };
  for (int i = 0; i < 6; ++i) EXPECT_EQ(item(i).Checked(), i == 3) << i;
  item(0).Click();  // "Show #X1"
  EXPECT_TRUE(SceneObject<TGLXYZGrid>("YZGridStart").Visible());
  item(3).Click();
  EXPECT_FALSE(SceneObject<TGLXYZGrid>("XYGridEnd").Visible());
}

TEST_F(Gl3DShowLists, TheSizeBarsSizeMarkersAndPolylinesAndHideLinesThatWouldHaveNoWidth) {
  ShownWithProfiles();
  const std::vector<TGLSphere*> markers = Markers();
  const std::vector<TGLLines*> lines = Polylines();
  ASSERT_EQ(markers.size(), 2u);
  ASSERT_EQ(lines.size(), 3u);
  auto& markerSize = Control<TTrackBar>("TrackBarSizeMarkers");
  auto& lineSize = Control<TTrackBar>("TrackBarSizePolyLines");
  view3d_user::MoveTrackBar(markerSize, 500);
  for (TGLSphere* marker : markers) EXPECT_FLOAT_EQ(marker->Radius(), 0.5f);
  view3d_user::MoveTrackBar(markerSize, 7);
  for (TGLSphere* marker : markers) EXPECT_FLOAT_EQ(marker->Radius(), 0.007f);

  view3d_user::MoveTrackBar(lineSize, 3);
  EXPECT_TRUE(lines[0]->Visible());
  EXPECT_FLOAT_EQ(lines[0]->LineWidth(), 6);  // 3 x weight 2
  EXPECT_FALSE(lines[1]->Visible()) << "a negative weight gives no width";
  EXPECT_FLOAT_EQ(lines[2]->LineWidth(), 3);
  view3d_user::MoveTrackBar(lineSize, 0);
  for (TGLLines* line : lines) EXPECT_FALSE(line->Visible());
  view3d_user::MoveTrackBar(lineSize, 1);
  EXPECT_TRUE(lines[2]->Visible());
  EXPECT_FLOAT_EQ(lines[2]->LineWidth(), 1);
}

}  // namespace
}  // namespace gl3d_show_lists_test
