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

// Needs the lists, menu items and track bars to exist, as it sets handlers on them directly. The
// handlers hold the form's pointer, so they must not be called after the form is gone.
void Tgl3DForm::CreateShowListHandlers() {
  showLists_.clbShow->OnClickCheck = [this](TObject* Sender) { clbShowClick(Sender); };
  showLists_.clbXYZ->OnClickCheck = [this](TObject* Sender) { clbXYZClick(Sender); };
  // The popup menu of the show list opens on a right click.
  showLists_.clbShow->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button != mbRight) return;
    // The mouse position is relative to the list, while Popup is given screen coordinates.
    const TPoint at = showLists_.clbShow->ClientToScreen(TPoint{x, y});
    showLists_.PopupMenu1->Popup(at.X, at.Y);
  };
  showLists_.PopupMenu1->OnPopup = [this](TObject* Sender) { PopupMenu1Popup(Sender); };
  // The index is captured by value, so each menu item keeps the number of its own grid.
  for (int i = 0; i < FaceCount; ++i)
    showLists_.ShowGridItems[static_cast<size_t>(i)]->OnClick = [this, i](TObject*) { ShowGridItemClick(i); };
  // Marker sizes go through a view update request, while the polyline bar below changes its lines
  // directly.
  showLists_.TrackBarSizeMarkers->OnChange = [this](TObject*) { RequestViewUpdate(vuMarkers); };
  showLists_.TrackBarSizePolyLines->OnChange = [this](TObject* Sender) { TrackBarSizePolyLinesChange(Sender); };
  boundaries_.btnCutXYZGrid->OnClick = [this](TObject* Sender) { btnCutXYZGridClick(Sender); };
}

// ---- the show list ------------------------------------------------------------------------------

void Tgl3DForm::clbShowClick(TObject*) { ApplyShowOptions(); }

// Brings the scene in line with all checks of the list, whichever one was clicked. The volume's
// faces are rebuilt last, when the new visibility flags are set.
void Tgl3DForm::ApplyShowOptions() {
  const bool profiles = showLists_.clbShow->Checked(siProfiles);
  for (const auto& profile : model_.arProfile) {
    profile->SetVisibleProfile(profiles);
    profile->SetVisibleMarkers(true);
  }

  const bool interpolation = showLists_.clbShow->Checked(siInterpolation);
  // Runs only when the volume's check has changed. The planes are all hidden first and shown again
  // only if the volume holds data; empty slots are skipped.
  if (interpolation != view_.FVisibleInterpolyacia) {
    view_.FVisibleInterpolyacia = interpolation;
    ClampSelectorsToVolume();
    HideFacePlanes();
    if (interpolation && VolumeHoldsData())
      for (TGLPlane* plane : faces_.FacePlanes)
        if (plane) plane->SetVisible(true);
  }

  view_.FVisibleAllXYZGrid = showLists_.clbShow->Checked(siXYZGrid);
  // All six grids follow the one check, so a grid hidden singly through the popup menu or the face
  // list comes back at the next click in the show list while the grid check is set.
  for (TGLXYZGrid* grid : BoundaryGrids()) grid->SetVisible(view_.FVisibleAllXYZGrid);

  const bool axis = showLists_.clbShow->Checked(siAxis);
  for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{
           scene_.XArrow, scene_.YArrow, scene_.ZArrow, scene_.TxtX, scene_.TxtY, scene_.TxtZ})
    object->SetVisible(axis);
  SetAxisObjectVisible(axis);

  const bool plane = showLists_.clbShow->Checked(siPlane);
  scene_.GLPlane1->SetVisible(plane);
  // Besides GLPlane1, children of DummyCube1 with tag 1 follow the plane check, so a tag of 1 must
  // not be given to a child that is to stay visible without it.
  for (int32_t i = 0; i < scene_.DummyCube1->Count(); ++i)
    if (TGLBaseSceneObject* child = scene_.DummyCube1->Children(i); child->Tag() == 1) child->SetVisible(plane);

  if (view_.FVisibleInterpolyacia && model_.D3Interpol) {
    RebuildVolumeFaces();
    scene_.GLStageViewer1->Buffer()->SetDepthTest(true);
  }
}

// ---- the face list ------------------------------------------------------------------------------

void Tgl3DForm::clbXYZClick(TObject*) {
  // The list holds the grids in rows 0 to 5 and the face planes in rows 6 to 11, in the same
  // order: face 2 has its grid in row 2 and its plane in row 8.
  const auto grids = BoundaryGrids();
  for (int i = 0; i < FaceCount; ++i) grids[static_cast<size_t>(i)]->SetVisible(showLists_.clbXYZ->Checked(i));
  ApplyFacePlaneChecks();
}

// The opposite way to clbXYZClick: the checks are read from the objects, which the show list and
// the popup menu may have changed.
void Tgl3DForm::SyncShowXYZChecks() {
  const auto grids = BoundaryGrids();
  for (int i = 0; i < FaceCount; ++i) showLists_.clbXYZ->SetChecked(i, grids[static_cast<size_t>(i)]->Visible());
  const bool anyPlane =
      std::any_of(faces_.FacePlanes.begin(), faces_.FacePlanes.end(), [](TGLPlane* p) { return p != nullptr; });
  // With no plane at all there is nothing to read, so all plane rows are checked. If at least one
  // exists, a missing plane counts as hidden.
  if (!anyPlane) {
    CheckAllFacePlanes();
    return;
  }
  for (int i = 0; i < FaceCount; ++i) {
    TGLPlane* plane = faces_.FacePlanes[static_cast<size_t>(i)];
    showLists_.clbXYZ->SetChecked(FaceCount + i, plane && plane->Visible());
  }
}

void Tgl3DForm::CheckAllFacePlanes() {
  for (int i = 0; i < FaceCount; ++i) showLists_.clbXYZ->SetChecked(FaceCount + i, true);
}

// ---- the popup menu -----------------------------------------------------------------------------

void Tgl3DForm::PopupMenu1Popup(TObject*) {
  // The items are refreshed at each opening, because the lists change the same grids without
  // touching the menu.
  const auto grids = BoundaryGrids();
  for (size_t i = 0; i < grids.size(); ++i) showLists_.ShowGridItems[i]->SetChecked(grids[i]->Visible());
}

// Takes the item's check as the wanted state, so the check must have flipped before this runs.
void Tgl3DForm::ShowGridItemClick(int grid) {
  BoundaryGrids()[static_cast<size_t>(grid)]->SetVisible(
      showLists_.ShowGridItems[static_cast<size_t>(grid)]->Checked());
}

// ---- sizes --------------------------------------------------------------------------------------

void Tgl3DForm::TrackBarSizeMarkersChange(TObject*) {
  // The bar counts thousandths: position 30 gives 0.03, the radius the marker template starts
  // with. The cast comes before the division, which would otherwise drop the fraction.
  const float radius = static_cast<float>(showLists_.TrackBarSizeMarkers->Position()) / 1000;
  for (const auto& profile : model_.arProfile)
    for (TGLSphere* sphere : profile->GLMarker) sphere->SetRadius(radius);
}

void Tgl3DForm::TrackBarSizePolyLinesChange(TObject*) {
  const int position = showLists_.TrackBarSizePolyLines->Position();
  for (const auto& profile : model_.arProfile)
    for (TGLLines* line : profile->GLLines) {
      // The tag carries the line's weight plus 100. At position 3 a tag of 102 gives width 6; a
      // tag of 100 gives 0 and one of 99 gives -3, and both lines hide. The product is formed in
      // 64 bits so that it cannot overflow an int.
      const int64_t width = static_cast<int64_t>(position) * (line->Tag() - 100);
      // GL refuses widths of 0 or less (a line of negative weight): such a
      // line hides.
      line->SetVisible(width > 0);
      if (width > 0) line->SetLineWidth(static_cast<float>(width));
    }
}
