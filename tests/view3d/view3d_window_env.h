#pragma once
// The 3D window with the planning program's real main window, project windows
// and report editor (offscreen), made in the start-up's order: main window,
// report editor, 3D window.

#include "plan/plan_windows.h"
#include "plan/project_form.h"
#include "platform/rtl/language_files.h"
#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/dialog_script.h"
#include "project/main_form.h"
#include "project/vandrel_project.h"
#include "report/report_form.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/report/report_form_view.h"
#include "tests/support/ui_test_support.h"
#include "view3d/gl3d_form.h"
#include "view3d/range_selector.h"
#include "view3d/view3d_registration.h"

#include <gtest/gtest.h>

class TView3dWindowTest : public TRealProjectWindowsTest {
protected:
  void TearDown() override {
    if (gl3DForm) {
      gl3DForm->isChange = false;
      gl3DForm->Free();
    }
    if (TReportForm* editor = context.ReportEditor()) {
      TReportFormView(*editor).State().isChange = false;
      editor->Free();
    }
    TRealProjectWindowsTest::TearDown();
    SetResourceLanguage(EnglishLocaleId);
  }

  // The program's windows as the start-up makes them, and a blank project
  // window.
  TProjectForm* StartWithProjectWindow() {
    TViviraMainForm& main = Start();
    MakeReportForm(context);
    MakeGl3DForm(context);
    main.Show();
    return NewWindow(main);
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

  // A box 10 x 2 x 4 m around (5, -1, 2), as a project window hands it over.
  static T3DFrame Box() {
    T3DFrame f;
    f.Xmin = 0, f.Xmax = 10, f.Ymin = -2, f.Ymax = 0, f.Zmin = 0, f.Zmax = 4;
    f.XminAxis = 0, f.XmaxAxis = 10, f.ZminAxis = 0, f.ZmaxAxis = 4;
    f.X0 = 5, f.Y0 = -1, f.Z0 = 2;
    return f;
  }

  // What a project window's binding does, with this box, then showing.
  static void BindAndShow(TProjectForm& owner, const T3DFrame& frame, const QString& caption = QStringLiteral("3DPlane1")) {
    Tgl3DForm& view = *gl3DForm;
    view.SetOwner_UnitForm(&owner);
    view.SetProject(owner.Project());
    TBitmap plan;
    plan.SetSize(64, 48);
    view.SetPlanPicture(plan);
    view.SetFrame(frame);
    view.SetCaption(caption);
    view.Show();
    Application->ProcessMessages();
  }
};
