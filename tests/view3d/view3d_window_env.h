#pragma once
// The 3D window with the planning program's real main window, project windows
// and report editor (offscreen), made in the start-up's order: main window,
// report editor, 3D window; and the window's own class for the tests that
// still read it (view3d_user.h reaches it without).

#include "profiledata/digit_edit.h"
#include "scene3d/objects.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/gl3d_form.h"
#include "view3d/range_selector.h"

#include <gtest/gtest.h>

class TView3dWindowTest : public TView3dUserTest {
protected:
  void TearDown() override {
    if (gl3DForm) gl3DForm->isChange = false;
    TView3dUserTest::TearDown();
  }

  // The window starts in its cross-section mode, where the boundaries of
  // each axis hold one slice. Tests of the boundaries open them to the whole
  // range (their handlers move the grids) and hide the grids again.
  static void OpenBoundaries(Tgl3DForm& view) {
    for (TRangeSelector* s : {view.TBYZViewPosition, view.TBXZViewPosition, view.TBXYViewPosition}) {
      s->SetSelEnd(s->Max());
      s->SetSelStart(s->Min());
    }
    view.HidePlaneGrids();
  }
};

namespace volume_test_support {

// The window's frame and interpolation box made known, whatever the scene
// filling chose: the box 10 m (px) x 2 m deep x 4 m (py) around (5, -1, 2) on
// a cube of edge 1, all of it selected (the depth selector from 0.3
// thousandths above its end, as the start sets it), steps 0.2, 0.01 and 0.2 m:
// a grid of 20 x 200 x 50.
inline void SelectKnownBox(Tgl3DForm& view) {
  view.DummyCube1->SetCubeSize(1);
  view.Xmin = 0, view.Xmax = 10, view.Ymin = -2, view.Ymax = 0, view.Zmin = 0, view.Zmax = 4;
  view.X0 = 5, view.Y0 = -1, view.Z0 = 2;
  // The box centre is where the scene's container stands (the window reads
  // it back from there whenever the axes are rebuilt).
  view.DummyCube1->Position()->SetPoint(view.X0, view.Y0, view.Z0);
  view.GetKxyz();
  const auto select = [](TRangeSelector& selector, double from, double to) {
    selector.SetMin(from);
    selector.SetMax(to);
    selector.SetSelStart(from);
    selector.SetSelEnd(to);
  };
  select(*view.TBYZPosition, -500, 500);
  select(*view.TBXZPosition, -499.7, 500);
  select(*view.TBXYPosition, -500, 500);
  view.dStepYEdit->SetMinVal(0.001L);
  view.dStepXEdit->SetValueReal(0.2L);
  view.dStepYEdit->SetValueReal(0.01L);
  view.dStepZEdit->SetValueReal(0.2L);
  view.SetupInterpolationGrid();
}

}  // namespace volume_test_support
