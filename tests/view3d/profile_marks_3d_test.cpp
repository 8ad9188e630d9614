// A shown profile's object markers and polylines in the 3D scene: where they
// stand below the profile, how they look, and what is left out.

#include "engine3d/material.h"
#include "platform/ui/track_bar.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "view3d/profile_3d.h"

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
    long double h, t;
  };
  // L = 10; a mirrored recording counts its distances negative.
  const TCase cases[] = {
      {false, false, 2.5L, 0.25L},
      {false, true, 2.5L, 0.75L},
      {true, false, -2.5L, 0.25L},
      {true, true, -2.5L, 0.75L},
  };
  for (const TCase& c : cases)
    EXPECT_DOUBLE_EQ(static_cast<double>(PositionFactor(c.h, 10, c.flip, c.back)), static_cast<double>(c.t))
        << c.flip << c.back;
}

std::vector<TPoint> Nodes(std::vector<TPoint> vertices) { return PolylineNodes(vertices); }

TEST(MarkRules, APolylineHasANodePerTraceAndReachesItsLastVertex) {
  struct TCase {
    const char* name;
    std::vector<TPoint> vertices, nodes;
  };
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

class ProfileMarks : public TView3dWindowTest {
protected:
  void SetUp() override {
    TView3dWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(StartWithProjectWindow(), nullptr);
  }
  void TearDown() override {
    Forget();
    TView3dWindowTest::TearDown();
  }
  void Forget() {
    if (!gl3DForm) return;
    gl3DForm->ClearSceneObjects();
    gl3DForm->arProfile.clear();
    gl3DForm->VandrelProject = nullptr;
  }

  // The profiles of the box 0 .. 10 x -5 .. 5 m, chosen and built.
  Tgl3DForm& Fill(TShownProject& shown) {
    Forget();
    Tgl3DForm& view = *gl3DForm;
    view.VandrelProject = &shown.Project();
    view.Xmin = view.XminAxis = 0, view.Xmax = view.XmaxAxis = 10;
    view.Zmin = view.ZminAxis = -5, view.Zmax = view.ZmaxAxis = 5;
    view.X0 = 5, view.Z0 = 0;
    view.SelectProfiles();
    view.FillScene();
    return view;
  }

  // Plan (px, py) and elevation back from a scene point.
  struct TPlanPoint {
    double px, py, elevation;
  };
  static TPlanPoint Plan(const Tgl3DForm& view, float x, float y, float z) {
    return {view.X0 - x / view.KxCube, z / view.KzCube + view.Z0, y / view.KyCube + view.Y0};
  }
  static void ExpectPlan(const Tgl3DForm& view, const TGLCoordinates3& at, TPlanPoint expected, const char* what) {
    const TPlanPoint p = Plan(view, at.X(), at.Y(), at.Z());
    EXPECT_NEAR(p.px, expected.px, 1e-4) << what;
    EXPECT_NEAR(p.py, expected.py, 1e-4) << what;
    EXPECT_NEAR(p.elevation, expected.elevation, 1e-4) << what;
  }

  // A profile from (0, 0) to (10, 0) of 1000 traces, 100 samples of 5 cm.
  static TProfileSpec Line(bool backward) {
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
  for (const TCase& c : {TCase{"forward", false, 2.5}, TCase{"recorded backwards", true, 7.5}}) {
    SCOPED_TRACE(c.name);
    TShownProject shown;
    TProfileSpec spec = Line(c.backward);
    // Trace 250 (2.5 m), sample 20 (1.0 m), red, object group 7.
    spec.objects = {TObjectFields{250, 20, QStringLiteral("pipe"), 0x0000FF, 7, 0},
                    TObjectFields{500, 60, QStringLiteral("void"), 0x804020, 3, 1}};
    const TProfile* p = shown.Add(spec);
    ASSERT_NEAR(p->XStart(), 0, 1e-9);
    ASSERT_NEAR(p->XStop(), 10, 1e-9);
    Tgl3DForm& view = Fill(shown);
    ASSERT_EQ(view.arProfile.size(), 1u);
    const T3DProfile& s = *view.arProfile[0];
    ASSERT_EQ(s.GLMarker.size(), 2u);
    const TGLSphere& red = *s.GLMarker[0];
    EXPECT_EQ(red.Parent(), view.DummyCube1);
    ExpectPlan(view, *red.Position(), {c.px, 0, -1.0}, "the red marker");
    ExpectPlan(view, *s.GLMarker[1]->Position(), {5, 0, -3.0}, "the second marker");
    EXPECT_EQ(red.Tag(), 107);
    EXPECT_EQ(s.GLMarker[1]->Tag(), 103);
    EXPECT_EQ(red.Hint(), QStringLiteral("pipe"));
    EXPECT_TRUE(red.Pickable());
    EXPECT_TRUE(red.Visible());
    EXPECT_FALSE(view.GLSphere1->Visible()) << "the template hides again";
    // The template's size and the scale that keeps it round in the container.
    EXPECT_FLOAT_EQ(red.Radius(), view.GLSphere1->Radius());
    EXPECT_FLOAT_EQ(red.Scale()->Y() * view.DummyCube1->Scale()->Y(), 1);
    EXPECT_FLOAT_EQ(red.Scale()->X() * view.DummyCube1->Scale()->X(), 1);

    const TGLMaterial& m = *red.Material();
    const TVector4f ambient = m.FrontProperties().Ambient().Color();
    const TVector4f diffuse = m.FrontProperties().Diffuse().Color();
    const TVector4f emission = m.FrontProperties().Emission().Color();
    EXPECT_EQ(std::vector<float>(ambient.V, ambient.V + 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(diffuse.V, diffuse.V + 4), (std::vector<float>{1, 0, 0, 0.5f}));
    EXPECT_EQ(std::vector<float>(emission.V, emission.V + 4), (std::vector<float>{0, 0, 0, 1}));
    TGLMaterial& mm = *s.GLMarker[0]->Material();
    const TVector4f backDiffuse = mm.BackProperties().Diffuse().Color();
    EXPECT_EQ(std::vector<float>(backDiffuse.V, backDiffuse.V + 4), (std::vector<float>{1, 0, 0, 0.5f}));
    const TVector4f other = s.GLMarker[1]->Material()->FrontProperties().Ambient().Color();
    EXPECT_NEAR(other.X, 0x20 / 255.0, 1e-6) << "red from the low byte";
    EXPECT_NEAR(other.Y, 0x40 / 255.0, 1e-6);
    EXPECT_NEAR(other.Z, 0x80 / 255.0, 1e-6);

    s.GLMarker.front()->SetVisible(true);
    view.arProfile[0]->SetVisibleMarkers(false);
    EXPECT_FALSE(s.GLMarker[0]->Visible());
    EXPECT_FALSE(s.GLMarker[1]->Visible());
  }
}

TEST_F(ProfileMarks, TheDepthIsCorrectedByTheReferenceRatioOfTheNullShift) {
  // Zero line 0.2 m up (sample 20 of 5 cm), marker at sample 40 (1.0 m deep).
  struct TCase {
    long double reference;  // the site's pixels per metre; the profile's are 100
    double elevation;       // -(D - NS + NS / k)
  };
  for (const TCase& c : {TCase{100, -1.0}, TCase{50, -0.9}, TCase{0, -1.0}}) {
    SCOPED_TRACE(static_cast<double>(c.reference));
    TShownProject shown;
    TProfileSpec spec = Deep(Line(false), 100, 5, 20);
    spec.objects = {TObjectFields{300, 40, QString(), 0x0000FF, 0, 0}};
    TProfile* p = shown.Add(spec);
    Tgl3DForm& view = Fill(shown);
    ASSERT_EQ(view.arProfile.size(), 1u);
    p->Site()->EtalonPxTo1M = c.reference;
    T3DProfile& s = *view.arProfile[0];
    s.CreateGLMarkers(view.ProfileScene(), 0, 0, false, false);
    ASSERT_EQ(s.GLMarker.size(), 1u);
    ExpectPlan(view, *s.GLMarker[0]->Position(), {3, 0, c.elevation}, "marker");
  }
}

TEST_F(ProfileMarks, APolylineRunsThroughItsTracesAtItsWeightTimesTheSizeBar) {
  TShownProject shown;
  TProfileSpec spec = Line(false);
  spec.polylines = {TPolylineFields{0x00FF00, 2, QStringLiteral("layer"), {{10, 50}, {14, 70}}},
                    TPolylineFields{0x0000FF, 0, QStringLiteral("thin"), {{100, 10}, {110, 10}}}};
  shown.Add(spec);
  Tgl3DForm& view = *gl3DForm;
  ASSERT_EQ(view.TrackBarSizePolyLines->Position(), 5);
  Fill(shown);
  ASSERT_EQ(view.arProfile.size(), 1u);
  const T3DProfile& s = *view.arProfile[0];
  ASSERT_EQ(s.GLLines.size(), 2u);
  const TGLLines& line = *s.GLLines[0];
  EXPECT_EQ(line.Parent(), view.DummyCube1);
  EXPECT_FLOAT_EQ(line.LineWidth(), 10);
  EXPECT_EQ(line.Tag(), 102);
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
    const TPlanPoint p = Plan(view, node.X(), node.Y(), node.Z());
    EXPECT_NEAR(p.px, expected[i].X * 0.01, 1e-4) << i;
    EXPECT_NEAR(p.py, 0, 1e-4) << i;
    EXPECT_NEAR(p.elevation, -expected[i].Y * 0.05, 1e-4) << i;
  }

  // Weight 0 draws nothing: a width of 0 would fail every frame.
  EXPECT_FALSE(s.GLLines[1]->Visible());
  EXPECT_FLOAT_EQ(s.GLLines[1]->LineWidth(), 0);

  // With the size bar at 0 every line hides.
  view.TrackBarSizePolyLines->SetPosition(0);
  Fill(shown);
  ASSERT_EQ(view.arProfile[0]->GLLines.size(), 2u);
  EXPECT_FALSE(view.arProfile[0]->GLLines[0]->Visible());
  view.TrackBarSizePolyLines->SetPosition(5);
}

TEST_F(ProfileMarks, OnAGPSProfileMarksFollowTheTrackAndTracesWithoutAPositionAreLeftOut) {
  TShownProject shown;
  TProfileSpec spec = Along(0, 0, 0);
  spec.objects = {TObjectFields{2, 20, QStringLiteral("on"), 0x0000FF, 0, 0},
                  TObjectFields{40, 20, QStringLiteral("off"), 0x0000FF, 0, 1}};
  spec.polylines = {TPolylineFields{0x00FF00, 1, QString(), {{1, 20}, {3, 40}, {6, 40}}}};
  // Four track points, 1 m apart eastwards, at py 2.
  shown.AddGps(spec, {1, 2, 3, 4}, {2, 2, 2, 2});
  Tgl3DForm& view = Fill(shown);
  ASSERT_EQ(view.arProfile.size(), 1u);
  const T3DProfile& s = *view.arProfile[0];
  ASSERT_EQ(s.GLMarker.size(), 1u) << "trace 40 has no position";
  ExpectPlan(view, *s.GLMarker[0]->Position(), {3, 2, -1.0}, "on the track");
  EXPECT_EQ(s.GLMarker[0]->Hint(), QStringLiteral("on"));
  // Nodes at traces 1, 1, 2, 3 (4 and 5 have no position), then the last vertex (6) has none.
  ASSERT_EQ(s.GLLines.size(), 1u);
  const TGLLines& line = *s.GLLines[0];
  ASSERT_EQ(line.Nodes()->Count(), 4);
  const TGLNode& third = *line.Nodes()->Items(3);
  const TPlanPoint last = Plan(view, third.X(), third.Y(), third.Z());
  EXPECT_NEAR(last.px, 4, 1e-4);
  EXPECT_NEAR(last.elevation, -2.0, 1e-4);
}

}  // namespace
}  // namespace profile_marks_3d_test
