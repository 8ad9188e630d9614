// A shown profile's object markers and polylines in the 3D scene: where they
// stand below the profile, how they look, and what is left out.

#include "engine3d/material.h"
#include "platform/ui/track_bar.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/lines.h"
#include "scene3d/mesh.h"
#include "scene3d/objects.h"
#include "scene3d/stage.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/profile_3d.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace profile_marks_3d_test {
namespace {

using record_fixtures::TObjectFields;
using record_fixtures::TPolylineFields;
using shown_profiles::Along;
using shown_profiles::Deep;
using shown_profiles::TProfileSpec;
using shown_profiles::TShownProject;

// ---- the rules ------------------------------------------------------------------------------

TEST(MarkRules, ThePositionFactorTurnsMirroredAndBackwardDistancesBack) {
  struct TCase {
    bool flip, back;
    // h is the distance handed in and t the expected share of L. With both flags set, h = -2.5
    // counts as 2.5 m, which is 0.25 of 10, and the backward recording measures it from the other
    // end: 1 - 0.25 = 0.75.
    long double h, t;
  };
  // L = 10; a mirrored recording counts its distances negative.
  const TCase cases[] = {
      {false, false, 2.5L, 0.25L},
      {false, true, 2.5L, 0.75L},
      {true, false, -2.5L, 0.25L},
      {true, true, -2.5L, 0.75L},
  };
  // EXPECT_DOUBLE_EQ compares doubles, so both long double values are narrowed first. The message
  // prints the two flags as digits, so 10 means flipped but not backward.
  for (const TCase& c : cases)
    EXPECT_DOUBLE_EQ(static_cast<double>(PositionFactor(c.h, 10, c.flip, c.back)), static_cast<double>(c.t))
        << c.flip << c.back;
}

// Takes its vertices by value, so PolylineNodes works on a copy and the rows of the const table
// stay as written.
std::vector<TPoint> Nodes(std::vector<TPoint> vertices) { return PolylineNodes(vertices); }

TEST(MarkRules, APolylineHasANodePerTraceAndReachesItsLastVertex) {
  struct TCase {
    const char* name;
    std::vector<TPoint> vertices, nodes;
  };
  // The expected lists fit one rule: the first vertex, then a node per trace from the start of a
  // segment up to but not including its end, then the last vertex. That is why the first vertex
  // appears twice in {10, 10, 11, 12, 13, 14}. A segment straight down spans no trace and adds
  // nothing of its own, so {10, 50}, {10, 80} stays at two nodes. For "halves to even", depths
  // 0.5, 1 and 1.5 at traces 1 to 3 round to 0, 1 and 2.
  const TCase cases[] = {
      {"two vertices", {{10, 50}, {14, 70}}, {{10, 50}, {10, 50}, {11, 55}, {12, 60}, {13, 65}, {14, 70}}},
      {"backwards", {{14, 70}, {12, 50}}, {{14, 70}, {14, 70}, {13, 60}, {12, 50}}},
      {"a vertex straight below", {{10, 50}, {10, 80}, {12, 90}}, {{10, 50}, {10, 80}, {11, 85}, {12, 90}}},
      {"ending straight below", {{10, 50}, {10, 80}}, {{10, 50}, {10, 80}}},
      {"halves to even", {{0, 0}, {4, 2}}, {{0, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}}},
      {"one vertex", {{7, 7}}, {{7, 7}}},
      {"none", {}, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Nodes(c.vertices), c.nodes) << c.name;
}

// ---- in the window's scene ---------------------------------------------------------------------

class ProfileMarks : public TView3dStartedTest {
protected:
  // The profiles of owner's project in the box 0 .. 10 x -5 .. 5 m, shown as
  // the user shows them (a window shown already closes first).
  void Show(TProjectForm& owner) {
    if (View().Visible()) {
      // The tests call Show several times, for new projects or to build the same one again. The
      // message loop runs once after the close, so work queued by it is handled before the next
      // binding.
      context.View3DWindowSlot()->Close();
      Application->ProcessMessages();
    }
    // Box() supplies the elevation range, which stays as it is; the lines below replace the plan
    // extents and their centre.
    T3DFrame f = Box();
    f.Xmin = f.XminAxis = 0, f.Xmax = f.XmaxAxis = 10;
    f.Zmin = f.ZminAxis = -5, f.Zmax = f.ZmaxAxis = 5;
    // The centre has to agree with the extents above: (0 + 10) / 2 = 5 and (-5 + 5) / 2 = 0.
    f.X0 = 5, f.Z0 = 0;
    BindAndShow(owner, f);
  }

  // The marker spheres of object group `group` and the polylines of weight
  // `weight` in the scene.
  std::vector<TGLSphere*> Markers(int group) const { return view3d_user::BoxChildren<TGLSphere>(View(), 100 + group); }
  // Group and weight share the tag range from 100 up, so a sphere of group 2 and a polyline of
  // weight 2 both carry tag 102. The element type tells them apart.
  std::vector<TGLLines*> Lines(int weight) const { return view3d_user::BoxChildren<TGLLines>(View(), 100 + weight); }
  // Every marker sphere and every polyline in the scene.
  size_t MarkerCount() const {
    // Counts by tag range instead of one exact tag, so a marker that landed in an unexpected group
    // still shows up in the total. The profile planes carry tag 2 and fall below the range.
    return view3d_user::ChildrenOf<TGLSphere>(SceneObject<TGLBaseSceneObject>("DummyCube1"),
                                              [](intptr_t t) { return t >= 100; })
        .size();
  }
  size_t LineCount() const {
    return view3d_user::ChildrenOf<TGLLines>(SceneObject<TGLBaseSceneObject>("DummyCube1"),
                                             [](intptr_t t) { return t >= 100; })
        .size();
  }

  // Plan (px, py) and elevation back from a scene point.
  struct TPlanPoint {
    // Metres on the plan and in height; elevation is negative below the surface, so a mark 1 m
    // deep has -1.
    double px, py, elevation;
  };
  TPlanPoint Plan(float x, float y, float z) const {
    // The four limits repeat the box set in Show. If one changes without the other, the positions
    // read back here are wrong although the scene is right.
    const T3DSceneFrame f = view3d_user::SceneFrameOf(View(), 0, 10, -5, 5);
    // Inverts the scene mapping. Scene x runs against px, hence the subtraction: px 2.5 with X0 =
    // 5 stands at scene x = 2.5 * KxCube, and 5 - 2.5 gives 2.5 again. The other two axes keep
    // their direction.
    return {f.X0 - x / f.KxCube, z / f.KzCube + f.Z0, y / f.KyCube + f.Y0};
  }
  // Compares in plan metres, not scene units, so the tolerance is a tenth of a millimetre whatever
  // the scale of the cube.
  void ExpectPlan(const TGLCoordinates3& at, TPlanPoint expected, const char* what) const {
    const TPlanPoint p = Plan(at.X(), at.Y(), at.Z());
    EXPECT_NEAR(p.px, expected.px, 1e-4) << what;
    EXPECT_NEAR(p.py, expected.py, 1e-4) << what;
    EXPECT_NEAR(p.elevation, expected.elevation, 1e-4) << what;
  }

  // A profile from (0, 0) to (10, 0) of 1000 traces, 100 samples of 5 cm.
  static TProfileSpec Line(bool backward) {
    // The backward recording starts at (10, 0) and heads 270 degrees, so it covers the same ground
    // as the forward one with its traces in the opposite order.
    TProfileSpec spec = backward ? Along(10, 0, 270) : Along(0, 0, 90);
    if (backward) spec.direction = back;
    return spec;
  }
};

TEST_F(ProfileMarks, AnObjectMarkerStandsAtItsDistanceAndDepthAsARoundColouredSphere) {
  struct TCase {
    const char* name;
    bool backward;
    double px;
  };
  // Trace 250 of 1000 over 10 m lies 2.5 m from where the recording began. That is px 2.5 going
  // forward and 10 - 2.5 = 7.5 for the recording begun at px 10.
  for (const TCase& c : {TCase{"forward", false, 2.5}, TCase{"recorded backwards", true, 7.5}}) {
    SCOPED_TRACE(c.name);
    TProjectForm& owner = NewProject(true);
    TShownProject shown(owner.Project());
    TProfileSpec spec = Line(c.backward);
    // Trace 250 (2.5 m), sample 20 (1.0 m), red, object group 7.
    spec.objects = {TObjectFields{250, 20, QStringLiteral("pipe"), 0x0000FF, 7, 0},
                    TObjectFields{500, 60, QStringLiteral("void"), 0x804020, 3, 1}};
    const TProfile* p = shown.Add(spec);
    // Both cases must end up on the same plan line from 0 to 10; otherwise a different px could
    // come from the line itself and not from the trace order.
    ASSERT_NEAR(p->XStart(), 0, 1e-9);
    ASSERT_NEAR(p->XStop(), 10, 1e-9);
    Show(owner);
    // One profile: its two planes.
    ASSERT_EQ(view3d_user::BoxChildren<TGLPlane>(View(), 2).size(), 2u);
    ASSERT_EQ(MarkerCount(), 2u);
    const std::vector<TGLSphere*> reds = Markers(7), seconds = Markers(3);
    ASSERT_EQ(reds.size(), 1u);
    ASSERT_EQ(seconds.size(), 1u);
    TGLSphere& red = *reds[0];
    TGLSphere& second = *seconds[0];
    ExpectPlan(*red.Position(), {c.px, 0, -1.0}, "the red marker");
    // Trace 500 is the middle of the line, so px is 5 in either direction. Its depth is 60 samples
    // of 5 cm, 3 m.
    ExpectPlan(*second.Position(), {5, 0, -3.0}, "the second marker");
    EXPECT_EQ(red.Hint(), QStringLiteral("pipe"));
    EXPECT_TRUE(red.Pickable());
    EXPECT_TRUE(red.Visible());
    EXPECT_TRUE(second.Visible());
    auto& sphereTemplate = SceneObject<TGLSphere>("GLSphere1");
    EXPECT_FALSE(sphereTemplate.Visible()) << "the template hides again";
    // The template's size and the scale that keeps it round in the container.
    const auto& box = SceneObject<TGLBaseSceneObject>("DummyCube1");
    EXPECT_FLOAT_EQ(red.Radius(), sphereTemplate.Radius());
    // The sphere inherits the container's scale, so its own scale has to be the reciprocal on each
    // axis checked. With unequal container scales it would otherwise be drawn as an ellipsoid.
    EXPECT_FLOAT_EQ(red.Scale()->Y() * box.Scale()->Y(), 1);
    EXPECT_FLOAT_EQ(red.Scale()->X() * box.Scale()->X(), 1);

    const TGLMaterial& m = *red.Material();
    const TVector4f ambient = m.FrontProperties().Ambient().Color();
    const TVector4f diffuse = m.FrontProperties().Diffuse().Color();
    const TVector4f emission = m.FrontProperties().Emission().Color();
    // The colour value keeps red in its low byte, so 0x0000FF becomes (1, 0, 0). Ambient is
    // opaque, while the diffuse colour of both faces has alpha 0.5.
    EXPECT_EQ(std::vector<float>(ambient.V, ambient.V + 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(diffuse.V, diffuse.V + 4), (std::vector<float>{1, 0, 0, 0.5f}));
    EXPECT_EQ(std::vector<float>(emission.V, emission.V + 4), (std::vector<float>{0, 0, 0, 1}));
    const TVector4f backDiffuse = red.Material()->BackProperties().Diffuse().Color();
    EXPECT_EQ(std::vector<float>(backDiffuse.V, backDiffuse.V + 4), (std::vector<float>{1, 0, 0, 0.5f}));
    const TVector4f other = second.Material()->FrontProperties().Ambient().Color();
    // The three bytes of 0x804020 differ, so swapped channels would show: red is 32 / 255, green
    // 64 / 255 and blue 128 / 255.
    EXPECT_NEAR(other.X, 0x20 / 255.0, 1e-6) << "red from the low byte";
    EXPECT_NEAR(other.Y, 0x40 / 255.0, 1e-6);
    EXPECT_NEAR(other.Z, 0x80 / 255.0, 1e-6);
  }
}

TEST_F(ProfileMarks, TheDepthIsCorrectedByTheReferenceRatioOfTheNullShift) {
  // Zero line 0.2 m up (sample 20 of 5 cm), marker at sample 40 (1.0 m deep).
  struct TCase {
    long double reference;  // the site's pixels per metre; the profile's are 100
    double elevation;       // -(D - NS + NS / k)
  };
  // Here D = 1.0 m, NS = 0.2 m and k is the profile's pixels per metre over the site's. A
  // reference of 100 gives k = 1 and the NS terms cancel; 50 gives k = 2 and -(1.0 - 0.2 + 0.1) =
  // -0.9. A reference of 0 yields no usable ratio, and the depth is expected uncorrected.
  for (const TCase& c : {TCase{100, -1.0}, TCase{50, -0.9}, TCase{0, -1.0}}) {
    SCOPED_TRACE(static_cast<double>(c.reference));
    TProjectForm& owner = NewProject(true);
    TShownProject shown(owner.Project());
    TProfileSpec spec = Deep(Line(false), 100, 5, 20);
    spec.objects = {TObjectFields{300, 40, QString(), 0x0000FF, 0, 0}};
    TProfile* p = shown.Add(spec);
    // Has to be set before Show, because the marker positions are computed when the scene is
    // built.
    p->Site()->EtalonPxTo1M = c.reference;
    Show(owner);
    const std::vector<TGLSphere*> markers = Markers(0);
    ASSERT_EQ(markers.size(), 1u);
    ExpectPlan(*markers[0]->Position(), {3, 0, c.elevation}, "marker");
  }
}

TEST_F(ProfileMarks, APolylineRunsThroughItsTracesAtItsWeightTimesTheSizeBar) {
  TProjectForm& owner = NewProject(true);
  TShownProject shown(owner.Project());
  TProfileSpec spec = Line(false);
  spec.polylines = {TPolylineFields{0x00FF00, 2, QStringLiteral("layer"), {{10, 50}, {14, 70}}},
                    TPolylineFields{0x0000FF, 0, QStringLiteral("thin"), {{100, 10}, {110, 10}}}};
  shown.Add(spec);
  auto& sizeBar = Control<TTrackBar>("TrackBarSizePolyLines");
  // The widths expected below are weight times this position, so the test stops here if the bar
  // starts anywhere else.
  ASSERT_EQ(sizeBar.Position(), 5);
  Show(owner);
  ASSERT_EQ(LineCount(), 2u);
  const std::vector<TGLLines*> layers = Lines(2), thins = Lines(0);
  ASSERT_EQ(layers.size(), 1u);
  ASSERT_EQ(thins.size(), 1u);
  const TGLLines& line = *layers[0];
  // Weight 2 times bar position 5.
  EXPECT_FLOAT_EQ(line.LineWidth(), 10);
  EXPECT_EQ(line.Hint(), QStringLiteral("layer"));
  EXPECT_FALSE(line.Pickable());
  EXPECT_TRUE(line.Visible());
  EXPECT_FALSE(line.ShowAxes());
  EXPECT_EQ(line.NodesAspect(), lnaInvisible);
  const TVector4f colour = line.LineColor()->Color();
  EXPECT_EQ(std::vector<float>(colour.V, colour.V + 4), (std::vector<float>{0, 1, 0, 0.3f}));

  // Traces 10, 10, 11, 12, 13, 14 of 1 cm; samples 50 .. 70 of 5 cm.
  const std::vector<TPoint> expected{{10, 50}, {10, 50}, {11, 55}, {12, 60}, {13, 65}, {14, 70}};
  ASSERT_EQ(line.Nodes()->Count(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const TGLNode& node = *line.Nodes()->Items(static_cast<int>(i));
    const TPlanPoint p = Plan(node.X(), node.Y(), node.Z());
    // Traces are 1 cm apart and samples 5 cm, so the node {11, 55} is expected at px 0.11 and
    // elevation -2.75.
    EXPECT_NEAR(p.px, expected[i].X * 0.01, 1e-4) << i;
    EXPECT_NEAR(p.py, 0, 1e-4) << i;
    EXPECT_NEAR(p.elevation, -expected[i].Y * 0.05, 1e-4) << i;
  }

  // Weight 0 draws nothing: a width of 0 would fail every frame.
  EXPECT_FALSE(thins[0]->Visible());
  EXPECT_FLOAT_EQ(thins[0]->LineWidth(), 0);

  // With the size bar at 0 every line hides, when the bar moves and when the
  // scene is built again.
  view3d_user::MoveTrackBar(sizeBar, 0);
  EXPECT_FALSE(Lines(2)[0]->Visible()) << "moved";
  Show(owner);
  // The lines are still created with the bar at 0, merely hidden, so moving the bar later can
  // bring them back without a rebuild. They are fetched anew because Show has closed the window
  // that held the earlier ones.
  ASSERT_EQ(LineCount(), 2u);
  ASSERT_EQ(Lines(2).size(), 1u);
  EXPECT_FALSE(Lines(2)[0]->Visible()) << "built again";
  view3d_user::MoveTrackBar(sizeBar, 5);
  EXPECT_TRUE(Lines(2)[0]->Visible());
  EXPECT_FLOAT_EQ(Lines(2)[0]->LineWidth(), 10);
}

TEST_F(ProfileMarks, OnAGPSProfileMarksFollowTheTrackAndTracesWithoutAPositionAreLeftOut) {
  TProjectForm& owner = NewProject(true);
  TShownProject shown(owner.Project());
  // The start and heading given here do not place the marks; their positions come from the track
  // points passed to AddGps.
  TProfileSpec spec = Along(0, 0, 0);
  // The trace number is a zero-based index into the track, so trace 2 is the third point, px 3.
  // With four points the last usable index is 3.
  spec.objects = {TObjectFields{2, 20, QStringLiteral("on"), 0x0000FF, 0, 0},
                  TObjectFields{40, 20, QStringLiteral("off"), 0x0000FF, 0, 1}};
  spec.polylines = {TPolylineFields{0x00FF00, 1, QString(), {{1, 20}, {3, 40}, {6, 40}}}};
  // Four track points, 1 m apart eastwards, at py 2.
  shown.AddGps(spec, {1, 2, 3, 4}, {2, 2, 2, 2});
  Show(owner);
  // The two walls of one GPS profile.
  ASSERT_EQ(view3d_user::BoxChildren<TGLMesh>(View(), 2).size(), 2u);
  ASSERT_EQ(MarkerCount(), 1u) << "trace 40 has no position";
  TGLSphere& marker = *Markers(0)[0];
  ExpectPlan(*marker.Position(), {3, 2, -1.0}, "on the track");
  EXPECT_EQ(marker.Hint(), QStringLiteral("on"));
  // Nodes at traces 1, 1, 2, 3 (4 and 5 have no position), then the last vertex (6) has none.
  ASSERT_EQ(LineCount(), 1u);
  const TGLLines& line = *Lines(1)[0];
  ASSERT_EQ(line.Nodes()->Count(), 4);
  // Index 3 is the fourth and last node. It belongs to trace 3, the track's fourth point at px 4,
  // and to sample 40, 2 m deep.
  const TGLNode& third = *line.Nodes()->Items(3);
  const TPlanPoint last = Plan(third.X(), third.Y(), third.Z());
  EXPECT_NEAR(last.px, 4, 1e-4);
  EXPECT_NEAR(last.elevation, -2.0, 1e-4);
}

// ---- a profile's markers on their own -------------------------------------------------------------

TEST(ProfileMarksAlone, HidingTheMarkersHidesEverySphere) {
  // Builds the profile straight into a bare stage without the window, so no show list or size bar
  // has a say in what is visible.
  TShownProject shown;
  TProfileSpec spec = Along(0, 0, 90);
  spec.objects = {TObjectFields{250, 20, QStringLiteral("pipe"), 0x0000FF, 7, 0},
                  TObjectFields{500, 60, QStringLiteral("void"), 0x804020, 3, 1}};
  TProfile* p = shown.Add(spec);
  TGLStage stage(nullptr);
  T3DProfileScene scene;
  scene.Project = &shown.Project();
  scene.Container = static_cast<TGLDummyCube*>(stage.Objects()->AddNewChild(TGLDummyCube::StaticClass()));
  scene.MarkerTemplate = static_cast<TGLSphere*>(stage.Objects()->AddNewChild(TGLSphere::StaticClass()));
  // The frame is filled by hand: its centre is the middle of the 10 m line, and the scale is 0.25
  // scene units per metre on all three axes.
  scene.Frame.X0 = 5, scene.Frame.Y0 = -3, scene.Frame.Z0 = 0;
  scene.Frame.KxCube = scene.Frame.KyCube = scene.Frame.KzCube = 0.25f;
  scene.Frame.CubeSize = 2.5f;
  // The profile is looked up by index, and its site is expected to be the last one. The assertion
  // below guards this, since a wrong index would build some other profile.
  const int32_t site = shown.Project().SitesCount() - 1;
  ASSERT_EQ(shown.Project().GetSite(site), p->Site());
  T3DProfile profile;
  profile.CreateGLProfileObj(scene, site, 0);
  ASSERT_EQ(profile.GLMarker.size(), 2u);
  for (TGLSphere* marker : profile.GLMarker) EXPECT_TRUE(marker->Visible());
  // Sets one sphere directly, behind the profile's back, so SetVisibleMarkers has to act on the
  // spheres themselves.
  profile.GLMarker.front()->SetVisible(true);
  profile.SetVisibleMarkers(false);
  EXPECT_FALSE(profile.GLMarker[0]->Visible());
  EXPECT_FALSE(profile.GLMarker[1]->Visible());
}

}  // namespace
}  // namespace profile_marks_3d_test
