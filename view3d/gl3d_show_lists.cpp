// What the 3D window shows: the show list (profiles, the volume, all grids,
// the axes, the base planes), the hidden face list that the cross-section
// boxes set (the six grids and the six face planes), the popup menu of the
// show list, and the sizes of markers and polylines.

#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/graph.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "view3d/box_axes.h"
#include "view3d/gl3d_form.h"
#include "view3d/profile_3d.h"

void Tgl3DForm::CreateShowListHandlers() {
  clbShow->OnClickCheck = [this](TObject* Sender) { clbShowClick(Sender); };
  clbXYZ->OnClickCheck = [this](TObject* Sender) { clbXYZClick(Sender); };
  // The popup menu of the show list opens on a right click.
  clbShow->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button != mbRight) return;
    const TPoint at = clbShow->ClientToScreen(TPoint{x, y});
    PopupMenu1->Popup(at.X, at.Y);
  };
  PopupMenu1->OnPopup = [this](TObject* Sender) { PopupMenu1Popup(Sender); };
  for (int i = 0; i < FaceCount; ++i)
    ShowGridItems[static_cast<size_t>(i)]->OnClick = [this, i](TObject*) { ShowGridItemClick(i); };
  TrackBarSizeMarkers->OnChange = [this](TObject*) { RequestViewUpdate(vuMarkers); };
  TrackBarSizePolyLines->OnChange = [this](TObject* Sender) { TrackBarSizePolyLinesChange(Sender); };
  btnCutXYZGrid->OnClick = [this](TObject* Sender) { btnCutXYZGridClick(Sender); };
}

// ---- the show list ------------------------------------------------------------------------------

void Tgl3DForm::clbShowClick(TObject*) { ApplyShowOptions(); }

void Tgl3DForm::ApplyShowOptions() {
  const bool profiles = clbShow->Checked(siProfiles);
  for (const auto& profile : arProfile) {
    profile->SetVisibleProfile(profiles);
    profile->SetVisibleMarkers(true);
  }

  const bool interpolation = clbShow->Checked(siInterpolation);
  if (interpolation != FVisibleInterpolyacia) {
    FVisibleInterpolyacia = interpolation;
    ClampSelectorsToVolume();
    HideFacePlanes();
    if (interpolation && VolumeHoldsData())
      for (TGLPlane* plane : FacePlanes)
        if (plane) plane->SetVisible(true);
  }

  FVisibleAllXYZGrid = clbShow->Checked(siXYZGrid);
  for (TGLXYZGrid* grid : BoundaryGrids()) grid->SetVisible(FVisibleAllXYZGrid);

  const bool axis = clbShow->Checked(siAxis);
  for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{XArrow, YArrow, ZArrow, TxtX, TxtY, TxtZ})
    object->SetVisible(axis);
  SetAxisObjectVisible(axis);

  const bool plane = clbShow->Checked(siPlane);
  GLPlane1->SetVisible(plane);
  for (int32_t i = 0; i < DummyCube1->Count(); ++i)
    if (TGLBaseSceneObject* child = DummyCube1->Children(i); child->Tag() == 1) child->SetVisible(plane);

  if (FVisibleInterpolyacia && D3Interpol) {
    RebuildVolumeFaces();
    GLStageViewer1->Buffer()->SetDepthTest(true);
  }
}

// ---- the face list ------------------------------------------------------------------------------

void Tgl3DForm::clbXYZClick(TObject*) {
  const auto grids = BoundaryGrids();
  for (int i = 0; i < FaceCount; ++i) grids[static_cast<size_t>(i)]->SetVisible(clbXYZ->Checked(i));
  ApplyFacePlaneChecks();
}

void Tgl3DForm::SyncShowXYZChecks() {
  const auto grids = BoundaryGrids();
  for (int i = 0; i < FaceCount; ++i) clbXYZ->SetChecked(i, grids[static_cast<size_t>(i)]->Visible());
  const bool anyPlane = std::any_of(FacePlanes.begin(), FacePlanes.end(), [](TGLPlane* p) { return p != nullptr; });
  if (!anyPlane) {
    CheckAllFacePlanes();
    return;
  }
  for (int i = 0; i < FaceCount; ++i) {
    TGLPlane* plane = FacePlanes[static_cast<size_t>(i)];
    clbXYZ->SetChecked(FaceCount + i, plane && plane->Visible());
  }
}

void Tgl3DForm::CheckAllFacePlanes() {
  for (int i = 0; i < FaceCount; ++i) clbXYZ->SetChecked(FaceCount + i, true);
}

// ---- the popup menu -----------------------------------------------------------------------------

void Tgl3DForm::PopupMenu1Popup(TObject*) {
  const auto grids = BoundaryGrids();
  for (size_t i = 0; i < grids.size(); ++i) ShowGridItems[i]->SetChecked(grids[i]->Visible());
}

void Tgl3DForm::ShowGridItemClick(int grid) {
  BoundaryGrids()[static_cast<size_t>(grid)]->SetVisible(ShowGridItems[static_cast<size_t>(grid)]->Checked());
}

// ---- sizes --------------------------------------------------------------------------------------

void Tgl3DForm::TrackBarSizeMarkersChange(TObject*) {
  const float radius = static_cast<float>(TrackBarSizeMarkers->Position()) / 1000;
  for (const auto& profile : arProfile)
    for (TGLSphere* sphere : profile->GLMarker) sphere->SetRadius(radius);
}

void Tgl3DForm::TrackBarSizePolyLinesChange(TObject*) {
  const int position = TrackBarSizePolyLines->Position();
  for (const auto& profile : arProfile)
    for (TGLLines* line : profile->GLLines) {
      const int64_t width = static_cast<int64_t>(position) * (line->Tag() - 100);
      // GL refuses widths of 0 or less (a line of negative weight): such a
      // line hides.
      line->SetVisible(width > 0);
      if (width > 0) line->SetLineWidth(static_cast<float>(width));
    }
}
