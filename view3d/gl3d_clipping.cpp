// "Cut to boundaries": the six GL clip planes at the boundary grids.
//
// The planes are set before anything of the scene is drawn (the buffer's
// InitiateRendering), with the view matrix alone as the model-view matrix and
// each plane in absolute coordinates, so that every object is cut at the
// grids wherever it sits in the tree and however its parents are moved or
// scaled. Once clipping is off, every frame disables all six.

#include "engine3d/gl_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/transformation.h"
#include "platform/ui/buttons.h"
#include "scene3d/direct_objects.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage_viewer.h"
#include "view3d/box_axes.h"
#include "view3d/gl3d_form.h"

#include <GL/gl.h>

namespace gl3d_clipping {
namespace {

// One clip plane of the table: its grid, the small offset e along one of the
// grid's axes (the other two points step C/3 along the remaining axes) and
// whether the equation is negated so that the box's inside is kept.
struct TClipRow {
  TGLXYZGrid* Grid;
  int Axis;      // 0 x, 1 y, 2 z: the axis across the plane
  float Offset;  // -e for a start grid, +e for an end grid
  bool Negated;
};

}  // namespace
}  // namespace gl3d_clipping

void Tgl3DForm::PlaneFromPoints(const TVector3f& P1, const TVector3f& P2, const TVector3f& P3, double& A, double& B,
                                double& C, double& D) {
  const double ux = P1.X - P3.X, uy = P1.Y - P3.Y, uz = P1.Z - P3.Z;
  const double vx = P2.X - P3.X, vy = P2.Y - P3.Y, vz = P2.Z - P3.Z;
  A = uy * vz - uz * vy;
  B = uz * vx - ux * vz;
  C = ux * vy - uy * vx;
  D = -(A * P1.X + B * P1.Y + C * P1.Z);
}

void Tgl3DForm::SetBoundaryClipPlanes(TRenderContextInfo& rci) {
  using gl3d_clipping::TClipRow;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  if (!view_.isClipping) {
    for (GLenum plane = GL_CLIP_PLANE0; plane <= GL_CLIP_PLANE5; ++plane) gl.Disable(plane);
    return;
  }
  if (!rci.PipelineTransformation) return;
  constexpr float e = 0.001f;
  const TClipRow rows[FaceCount] = {{scene_.YZGridStart, 0, -e, false}, {scene_.XYGridStart, 2, -e, true},
                                    {scene_.XZGridStart, 1, -e, true},  {scene_.YZGridEnd, 0, e, true},
                                    {scene_.XYGridEnd, 2, e, false},    {scene_.XZGridEnd, 1, e, false}};
  const float third = scene_.DummyCube1->CubeSize() / 3;
  // The planes are given in absolute coordinates: the model-view matrix is the
  // view matrix alone while they are set.
  gl.MatrixMode(GL_MODELVIEW);
  gl.PushMatrix();
  const TMatrix4f view = rci.PipelineTransformation->ViewMatrix();
  gl.LoadMatrixf(&view.X.X);
  gl.Enable(GL_CLIP_PLANE0);
  for (int i = 0; i < FaceCount; ++i) {
    const TClipRow& row = rows[i];
    TGLXYZGrid& grid = *row.Grid;
    TVector3f o{{{grid.XSamplingScale()->Origin(), grid.YSamplingScale()->Origin(), grid.ZSamplingScale()->Origin()}}};
    TVector3f p1 = o, p2 = o, p3 = o;
    // The table's points: P1 at the origin, P2 and P3 a third of the cube
    // along the two in-plane axes (in the table's order), all offset by e.
    auto at = [](TVector3f& v, int axis) -> float& { return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z; };
    for (TVector3f* p : {&p1, &p2, &p3}) at(*p, row.Axis) += row.Offset;
    switch (row.Axis) {
      case 0:  // YZ: P2 along y, P3 along z
        p2.Y += third;
        p3.Z += third;
        break;
      case 2:  // XY: P2 along y, P3 along x
        p2.Y += third;
        p3.X += third;
        break;
      default:  // XZ: P2 along x, P3 along z
        p2.X += third;
        p3.Z += third;
        break;
    }
    double equation[4];
    PlaneFromPoints(grid.LocalToAbsolute(p1), grid.LocalToAbsolute(p2), grid.LocalToAbsolute(p3), equation[0],
                    equation[1], equation[2], equation[3]);
    if (row.Negated)
      for (double& v : equation) v = -v;
    gl.ClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(i), equation);
    if (i + 1 < FaceCount) gl.Enable(GL_CLIP_PLANE0 + static_cast<GLenum>(i + 1));
  }
  gl.PopMatrix();
}

void Tgl3DForm::btnCutXYZGridClick(TObject*) {
  scene_.GLDirectOpenGL1->Position()->Assign(scene_.DummyCube1->Position());
  scene_.GLDirectOpenGL1->Direction()->Assign(scene_.DummyCube1->Direction());
  scene_.GLDirectOpenGL1->Up()->Assign(scene_.DummyCube1->Up());
  view_.CutXYZGrid = !view_.CutXYZGrid;
  view_.isClipping = !view_.isClipping;
  boundaries_.btnCutXYZGrid->SetDown(view_.CutXYZGrid);
  RebuildVolumeFaces();
  RefreshProfilePlanes();
  scene_.GLStageViewer1->Invalidate();
}

void Tgl3DForm::ClickCutGrid() {
  if (BoxControlsBusy()) return;
  btnCutXYZGridClick(boundaries_.btnCutXYZGrid);
}
