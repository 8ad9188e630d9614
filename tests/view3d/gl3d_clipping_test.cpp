// "Cut to boundaries": the six clip planes at the boundary grids, in
// absolute coordinates before anything is drawn. Recorded: off disables all
// six in every frame; on sends one plane per grid, in the table's order, each
// keeping the inside of the box, and enables all six. Drawn (offscreen,
// Mesa, under a moved and scaled DummyCube1): the part of a profile plane
// outside the boundaries shows the background.

#include "engine3d/render_context_info.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_types.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "scene3d/camera.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/recording_gl/recording_gl.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/range_selector.h"

#include <algorithm>
#include <array>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace gl3d_clipping_test {
namespace {

using TEquation = std::array<double, 4>;

// How the recording table writes the clip plane i's enumerant.
std::string ClipPlaneName(int i) {
  TRecordingGL scratch;
  scratch.Table.Disable(GL_CLIP_PLANE0 + static_cast<GLenum>(i));
  const std::string call = scratch.Log().at(0);
  return call.substr(call.find('(') + 1, call.size() - call.find('(') - 2);
}

// The equations of the glClipPlane calls, in order, with their plane names.
std::vector<std::pair<std::string, TEquation>> ClipPlanes(const TRecordingGL& gl) {
  std::vector<std::pair<std::string, TEquation>> planes;
  const std::regex call(R"(glClipPlane\(([^,]+), \(([^,]+), ([^,]+), ([^,]+), ([^)]+)\)\))");
  for (const std::string& line : gl.CallsOf("glClipPlane")) {
    std::smatch m;
    if (!std::regex_match(line, m, call)) {
      ADD_FAILURE() << line;
      continue;
    }
    planes.push_back({m[1], {std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5])}});
  }
  return planes;
}

double Side(const TEquation& e, const TVector3f& p) { return e[0] * p.X + e[1] * p.Y + e[2] * p.Z + e[3]; }

// The boundary grids, in the order of the boundaries' table.
constexpr const char* kBoundaryGrids[] = {"YZGridStart", "YZGridEnd", "XYGridStart",
                                          "XYGridEnd",   "XZGridStart", "XZGridEnd"};

class Gl3DClipping : public TView3dUserTest {
protected:
  // The buffer's hook as a frame runs it, with this view matrix.
  void RunFrameHook(const TMatrix4f& viewMatrix) {
    TGLTransformation transformation;
    transformation.SetViewMatrix(viewMatrix);
    TRenderContextInfo rci{};
    rci.PipelineTransformation = &transformation;
    TGLStageBuffer& buffer = *Control<TGLStageViewer>("GLStageViewer1").Buffer();
    ASSERT_TRUE(buffer.InitiateRendering);
    buffer.InitiateRendering(&buffer, rci);
  }
  TGLDummyCube& Box3D() { return SceneObject<TGLDummyCube>("DummyCube1"); }
  TGLXYZGrid& Grid(const char* name) { return SceneObject<TGLXYZGrid>(name); }
  // "Cut to boundaries" as the main window's Ctrl+M gives it; its button
  // shows whether the cut is on.
  void CutToBoundaries() { context.Window3DKeys().ClickCutGrid(); }
  bool CutShown() { return Control<TSpeedButton>("btnCutXYZGrid").Down(); }
};

TEST_F(Gl3DClipping, OffDisablesAllSixPlanesInEveryFrame) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  BindAndShow(*window, Box());
  std::vector<std::string> disabled;
  for (int i = 0; i < 6; ++i) disabled.push_back("glDisable(" + ClipPlaneName(i) + ")");
  TRecordingGL gl;
  for (int frame = 0; frame < 2; ++frame) {
    gl.ClearLog();
    RunFrameHook(IdentityHmgMatrix);
    EXPECT_EQ(gl.CallsOf("glDisable"), disabled);
    EXPECT_EQ(gl.CountOf("glClipPlane"), 0u);
    EXPECT_EQ(gl.CountOf("glEnable"), 0u);
  }
}

TEST_F(Gl3DClipping, OnSendsOnePlanePerGridKeepingTheBoxAndEnablesAllSix) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  BindAndShow(*window, Box());
  // The grids where the test puts them, in a container at the origin with
  // unit scale: absolute and scene coordinates agree.
  Box3D().Position()->SetPoint(0, 0, 0);
  Box3D().Scale()->SetVector(1, 1, 1);
  Box3D().SetCubeSize(1.5f);
  // The grids unscaled too: the table's points are in each grid's own frame.
  for (const char* name : kBoundaryGrids) {
    Grid(name).Position()->SetPoint(0, 0, 0);
    Grid(name).Scale()->SetVector(1, 1, 1);
  }
  const float x0 = -0.3f, x1 = 0.2f, y0 = -0.25f, y1 = 0.1f, z0 = -0.05f, z1 = 0.4f;
  Grid("YZGridStart").XSamplingScale()->SetOrigin(x0);
  Grid("YZGridEnd").XSamplingScale()->SetOrigin(x1);
  Grid("XZGridStart").YSamplingScale()->SetOrigin(y0);
  Grid("XZGridEnd").YSamplingScale()->SetOrigin(y1);
  Grid("XYGridStart").ZSamplingScale()->SetOrigin(z0);
  Grid("XYGridEnd").ZSamplingScale()->SetOrigin(z1);
  EXPECT_FALSE(CutShown());
  CutToBoundaries();
  ASSERT_TRUE(CutShown());

  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) names.push_back(ClipPlaneName(i));
  TRecordingGL gl;
  RunFrameHook(IdentityHmgMatrix);
  const auto planes = ClipPlanes(gl);
  ASSERT_EQ(planes.size(), 6u);
  for (size_t i = 0; i < planes.size(); ++i) EXPECT_EQ(planes[i].first, names[i]);
  // Enabled one by one, each before its plane is set; nothing disabled.
  std::vector<std::string> order;
  for (const std::string& line : gl.Log())
    if (line.rfind("glEnable(", 0) == 0 || line.rfind("glClipPlane(", 0) == 0)
      order.push_back(line.substr(0, line.find(',') == std::string::npos ? line.size() : line.find(',')));
  ASSERT_EQ(order.size(), 12u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(order[2 * i], "glEnable(" + names[i] + ")");
    EXPECT_EQ(order[2 * i + 1], "glClipPlane(" + names[i]);
  }
  EXPECT_EQ(gl.CountOf("glDisable"), 0u);

  // Plane 0 through (x0 - e, y, z), its normal (P1 - P3) x (P2 - P3) with the
  // two in-plane steps C/3: (C^2 / 9, 0, 0).
  const double c = 1.5, e = 0.001;
  EXPECT_NEAR(planes[0].second[0], c * c / 9, 1e-6);
  EXPECT_NEAR(planes[0].second[1], 0, 1e-6);
  EXPECT_NEAR(planes[0].second[2], 0, 1e-6);
  EXPECT_NEAR(planes[0].second[3], -c * c / 9 * (x0 - e), 1e-6);

  // Every plane keeps the box's inside (with the grids' own lines) and cuts
  // what lies 0.01 beyond its own face only.
  const TVector3f inside{{{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2}}};
  const std::array<TVector3f, 6> beyond{{{{{x0 - 0.01f, inside.Y, inside.Z}}},
                                         {{{inside.X, inside.Y, z0 - 0.01f}}},
                                         {{{inside.X, y0 - 0.01f, inside.Z}}},
                                         {{{x1 + 0.01f, inside.Y, inside.Z}}},
                                         {{{inside.X, inside.Y, z1 + 0.01f}}},
                                         {{{inside.X, y1 + 0.01f, inside.Z}}}}};
  const std::array<TVector3f, 2> onCorners{{{{{x0, y0, z0}}}, {{{x1, y1, z1}}}}};
  for (size_t i = 0; i < 6; ++i) {
    const TEquation& eq = planes[i].second;
    EXPECT_GT(Side(eq, inside), 0) << i;
    for (const TVector3f& corner : onCorners) EXPECT_GT(Side(eq, corner), 0) << i << " keeps the grid lines";
    for (size_t j = 0; j < 6; ++j)
      EXPECT_EQ(Side(eq, beyond[j]) < 0, i == j) << "plane " << i << ", point beyond face " << j;
  }

  // The planes are given with the view matrix alone as the model-view matrix.
  const auto& log = gl.Log();
  const auto push = std::find(log.begin(), log.end(), "glPushMatrix()");
  const auto firstPlane = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("glClipPlane", 0) == 0; });
  ASSERT_NE(push, log.end());
  EXPECT_LT(push, firstPlane);
  EXPECT_EQ(std::count(log.begin(), log.end(), "glPopMatrix()"), 1);
  EXPECT_EQ(gl.CountOf("glLoadMatrixf"), 1u);
}

// ---- drawn --------------------------------------------------------------------------------------

class Gl3DClippingDrawn : public Gl3DClipping {
protected:
  std::unique_ptr<TBitmap> Frame() {
    auto& viewer = Control<TGLStageViewer>("GLStageViewer1");
    const int before = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
    viewer.Invalidate();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > before; }));
    return std::unique_ptr<TBitmap>(viewer.CreateSnapShotBitmap());
  }
  // The point of the profile's front plane (DummyCube1's frame) u along the
  // profile from its start (0) to its end (1), at local height y. The plane
  // stands upright on the track: its normal turned a quarter back about the
  // vertical runs from the start to the end.
  static TVector3f OnPlaneLocal(TGLPlane& plane, float u, float y) {
    const TVector4f centre = plane.Position()->AsVector();
    const TVector4f normal = plane.Direction()->AsVector();
    const float w = plane.Width();
    return TVector3f{{{centre.X + normal.Z * w * (u - 0.5f), y, centre.Z - normal.X * w * (u - 0.5f)}}};
  }
  // That point on the screen (x from the left, y from the top).
  TPoint OnPlane(TGLPlane& plane, float u, float y) {
    auto& viewer = Control<TGLStageViewer>("GLStageViewer1");
    const TVector3f screen = viewer.Buffer()->WorldToScreen(Box3D().LocalToAbsolute(OnPlaneLocal(plane, u, y)));
    return TPoint{static_cast<int32_t>(screen.X), viewer.Height() - 1 - static_cast<int32_t>(screen.Y)};
  }
  static bool IsBackground(TBitmap& frame, TPoint at) {
    int background = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) background += frame.Canvas()->Pixels(at.X + dx, at.Y + dy) == clBlue;
    return background > 12;
  }
  // The boundaries opened to each axis's whole range (the window starts
  // with one slice each), the grids hidden again.
  void OpenBoundaries() {
    for (const char* name : {"TBYZViewPosition", "TBXZViewPosition", "TBXYViewPosition"}) {
      auto& selector = Control<TRangeSelector>(name);
      view3d_user::MoveRange(selector, selector.Min(), selector.Max());
    }
    context.Window3DKeys().HidePlaneGrids();
  }
};

TEST_F(Gl3DClippingDrawn, OutsideTheBoundariesAProfilePlaneShowsTheBackground) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  ProgramMainWindow()->SetBackgroundColor3d(clBlue);
  // (0, 0) to (10, 0), 5 m deep with its zero line 20 of 100 samples down:
  // the plane reaches a metre above the surface, the box's top.
  shown_profiles::TShownProject shown(window->Project());
  shown.Add(shown_profiles::Deep(shown_profiles::Along(0, 0, 90), 100, 5, 20));
  T3DFrame f = Box();
  f.Zmin = f.ZminAxis = -5, f.Zmax = f.ZmaxAxis = 5, f.Z0 = 0;
  BindAndShow(*window, f);
  OpenBoundaries();
  // One profile: its front plane and its back face.
  const std::vector<TGLPlane*> planes = view3d_user::ChildrenOf<TGLPlane>(Box3D(), [](intptr_t t) { return t == 2; });
  ASSERT_EQ(planes.size(), 2u);
  TGLPlane& p = *planes[0];
  // The track runs along +px and scene x runs against px: from its start to
  // its end the plane goes to smaller scene x.
  ASSERT_LT(OnPlaneLocal(p, 1, 0).X, OnPlaneLocal(p, 0, 0).X);
  // Only the profile's planes are drawn.
  for (int i = 0; i < Box3D().Count(); ++i)
    if (Box3D().Children(i)->Tag() != 2) Box3D().Children(i)->SetVisible(false);
  // A moved and scaled container: the planes must follow it.
  Box3D().Position()->SetPoint(0.4f, -0.2f, 0.3f);
  Box3D().Scale()->SetVector(1.4f, 0.8f, 1.2f);
  const TVector4f centre = p.AbsolutePosition();
  const TVector4f normal = p.AbsoluteDirection();
  auto& camera = SceneObject<TGLCamera>("GLCamera1");
  camera.SetTargetObject(&p);
  camera.Position()->SetPoint(centre.X + 3 * normal.X, centre.Y + 3 * normal.Y, centre.Z + 3 * normal.Z);

  const float top = Grid("XZGridEnd").YSamplingScale()->Origin() + Grid("XZGridEnd").Position()->Y();
  const float bottom = Grid("XZGridStart").YSamplingScale()->Origin() + Grid("XZGridStart").Position()->Y();
  const float planeCentre = p.Position()->Y();
  const float planeTop = planeCentre + p.Height() / 2, planeBottom = planeCentre - p.Height() / 2;
  ASSERT_GT(planeTop, top + 0.05f) << "the plane reaches above the box";
  const float middle = (std::max(bottom, planeBottom) + top) / 2;

  // Uncut, both ends and the top show the picture.
  std::unique_ptr<TBitmap> frame = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(IsBackground(*frame, OnPlane(p, 0.9f, middle)));
  EXPECT_FALSE(IsBackground(*frame, OnPlane(p, 0.5f, (top + planeTop) / 2)));

  // The boundaries on px 0 .. 5 (scene x 0 .. 0.5): the half from px 5 on
  // goes, and so does whatever lies above the top grid.
  auto& alongX = Control<TRangeSelector>("TBYZViewPosition");
  view3d_user::MoveRange(alongX, 0, alongX.SelEnd());
  CutToBoundaries();
  EXPECT_TRUE(CutShown());
  frame = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(IsBackground(*frame, OnPlane(p, 0.1f, middle))) << "px 1 stays";
  EXPECT_FALSE(IsBackground(*frame, OnPlane(p, 0.4f, middle))) << "px 4 stays";
  EXPECT_TRUE(IsBackground(*frame, OnPlane(p, 0.6f, middle))) << "px 6 is cut";
  EXPECT_TRUE(IsBackground(*frame, OnPlane(p, 0.9f, middle))) << "px 9 is cut";
  EXPECT_TRUE(IsBackground(*frame, OnPlane(p, 0.2f, top + (planeTop - top) * 0.6f))) << "above the top grid";
  EXPECT_FALSE(IsBackground(*frame, OnPlane(p, 0.2f, top - 0.03f))) << "just below it";

  // Off again: nothing stays cut.
  CutToBoundaries();
  EXPECT_FALSE(CutShown());
  frame = Frame();
  EXPECT_FALSE(IsBackground(*frame, OnPlane(p, 0.9f, middle)));
  EXPECT_FALSE(IsBackground(*frame, OnPlane(p, 0.2f, top + (planeTop - top) * 0.6f)));
}

}  // namespace
}  // namespace gl3d_clipping_test
