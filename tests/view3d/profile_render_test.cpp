// A shown profile as the viewer draws it (offscreen, Mesa): its picture runs
// along the plane from the profile's start to its end, seen from the front
// and, mirrored, from behind.

#include "platform/ui/bitmap.h"
#include "scene3d/camera.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace profile_render_test {
namespace {

using shown_profiles::Along;
using shown_profiles::Deep;
using shown_profiles::TShownProject;

class ProfileRendered : public TView3dUserTest {
protected:
  // Only the profile's planes (tag 2) are drawn.
  void HideAllButProfiles() {
    auto& box = SceneObject<TGLBaseSceneObject>("DummyCube1");
    for (int i = 0; i < box.Count(); ++i) {
      TGLBaseSceneObject* child = box.Children(i);
      if (child->Tag() != 2) child->SetVisible(false);
    }
  }

  // A frame drawn and presented since the scene last changed.
  std::unique_ptr<TBitmap> Frame() {
    auto& viewer = Control<TGLStageViewer>("GLStageViewer1");
    const int before = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
    viewer.Invalidate();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > before; }));
    return std::unique_ptr<TBitmap>(viewer.CreateSnapShotBitmap());
  }

  // The point of the front plane (in the box's scene) u along the profile
  // from its start (0) to its end (1), v up from its bottom (0) to its top
  // (1). The plane stands upright on the track: its normal turned a quarter
  // back about the vertical runs from the start to the end.
  static TVector3f OnPlaneLocal(TGLPlane& plane, float u, float v) {
    const TVector4f centre = plane.Position()->AsVector();
    const TVector4f normal = plane.Direction()->AsVector();
    const float w = plane.Width(), h = plane.Height();
    return TVector3f{{{centre.X + normal.Z * w * (u - 0.5f), centre.Y + h * (v - 0.5f),
                       centre.Z - normal.X * w * (u - 0.5f)}}};
  }
  // That point on the screen (x from the left, y from the top), through the
  // buffer's projection.
  TPoint OnPlane(TGLPlane& plane, float u, float v) {
    const TVector3f world = SceneObject<TGLBaseSceneObject>("DummyCube1").LocalToAbsolute(OnPlaneLocal(plane, u, v));
    auto& viewer = Control<TGLStageViewer>("GLStageViewer1");
    const TVector3f screen = viewer.Buffer()->WorldToScreen(world);
    return TPoint{static_cast<int32_t>(screen.X), viewer.Height() - 1 - static_cast<int32_t>(screen.Y)};
  }

  // The median red level of the 5 x 5 pixels around a point.
  static int Level(TBitmap& frame, TPoint at) {
    std::vector<int> levels;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        levels.push_back(static_cast<int>(frame.Canvas()->Pixels(at.X + dx, at.Y + dy) & 0xFF));
    std::nth_element(levels.begin(), levels.begin() + 12, levels.end());
    return levels[12];
  }

  // The camera 3 world units before (side +1) or behind (side -1) the
  // plane's middle, looking at it.
  void LookAt(TGLPlane& plane, float side) {
    const TVector4f centre = plane.AbsolutePosition();
    const TVector4f normal = plane.AbsoluteDirection();
    auto& camera = SceneObject<TGLCamera>("GLCamera1");
    camera.SetTargetObject(&plane);
    camera.Position()->SetPoint(centre.X + side * 3 * normal.X, centre.Y + side * 3 * normal.Y,
                                         centre.Z + side * 3 * normal.Z);
  }
};

TEST_F(ProfileRendered, ThePictureRunsFromTheStartToTheEndSeenFromEitherSide) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  ProgramMainWindow()->SetBackgroundColor3d(clBlue);
  // (0, 0) to (10, 0); the picture dark at trace 0, light at its last trace,
  // its top ten rows mid-grey.
  TShownProject shown(window->Project());
  TBitmap& picture = *shown.Add(Deep(Along(0, 0, 90), 100, 5, 20))->Settings()->Bmp;
  for (int y = 0; y < 10; ++y) std::fill_n(picture.ScanLine(y), picture.Width(), uint8_t{128});
  T3DFrame f = Box();
  f.Xmin = f.XminAxis = 0, f.Xmax = f.XmaxAxis = 10;
  f.Zmin = f.ZminAxis = -5, f.Zmax = f.ZmaxAxis = 5;
  f.X0 = 5, f.Z0 = 0;
  BindAndShow(*window, f);
  // One profile: its front plane and its back face.
  const auto profilePlane = [](intptr_t tag) { return tag == 2; };
  const std::vector<TGLPlane*> planes =
      view3d_user::ChildrenOf<TGLPlane>(SceneObject<TGLBaseSceneObject>("DummyCube1"), profilePlane);
  ASSERT_EQ(planes.size(), 2u);
  TGLPlane& front = *planes[0];
  // The track runs along +px and scene x runs against px: from its start to
  // its end the plane goes to smaller scene x at one scene z.
  const TVector3f trackStart = OnPlaneLocal(front, 0, 0.5f), trackEnd = OnPlaneLocal(front, 1, 0.5f);
  ASSERT_LT(trackEnd.X, trackStart.X);
  EXPECT_NEAR(trackEnd.Z, trackStart.Z, 1e-4);
  HideAllButProfiles();

  struct TSide {
    const char* name;
    float side;
  };
  int startXFront = 0, endXFront = 0;
  for (const TSide& s : {TSide{"from the front", 1}, TSide{"from behind", -1}}) {
    SCOPED_TRACE(s.name);
    LookAt(front, s.side);
    std::unique_ptr<TBitmap> frame = Frame();
    ASSERT_NE(frame, nullptr);
    const TPoint start = OnPlane(front, 0.08f, 0.5f), end = OnPlane(front, 0.92f, 0.5f);
    for (const TPoint& at : {start, end}) {
      ASSERT_GT(at.X, 2);
      ASSERT_LT(at.X, frame->Width() - 3);
      ASSERT_GT(at.Y, 2);
      ASSERT_LT(at.Y, frame->Height() - 3);
    }
    // Column 0.08 x 999 holds 20, column 0.92 x 999 holds 235.
    EXPECT_LT(Level(*frame, start), 50) << "dark near the start";
    EXPECT_GT(Level(*frame, end), 205) << "light near the end";
    // The picture's top row hangs at the top.
    for (float u : {0.08f, 0.92f}) EXPECT_NEAR(Level(*frame, OnPlane(front, u, 0.96f)), 128, 8) << u;
    // Above the plane's top only the background shows.
    const TPoint above = OnPlane(front, 0.5f, 1.3f);
    EXPECT_EQ(frame->Canvas()->Pixels(above.X, above.Y), clBlue);
    if (s.side > 0) {
      startXFront = start.X;
      endXFront = end.X;
    } else {
      // Seen from behind the picture is mirrored on the screen.
      EXPECT_EQ(start.X < end.X, endXFront < startXFront);
    }
  }
}

}  // namespace
}  // namespace profile_render_test
