#pragma once
// The project window's test fixtures: a project window in a context of fakes
// (the main window, the report window and the 3D window, tests/plan/
// plan_window_fakes.h). TProjectWindowTest is the fixture of the tests that
// drive the window in the test frame; TProjectFormEnv builds one with a site
// and profiles read from data files written to a temporary folder, in a frame
// of its own, with helpers that paint the plan chart into a bitmap and read it.

#include "plan/gps_coordinates_dialogs.h"
#include "plan/project_form.h"
#include "plan/property_export_dxf_form.h"
#include "plan/property_panel.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/component.h"
#include "platform/ui/dialog_script.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/planning_context.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "raster/raster_library.h"
#include "tests/plan/plan_window_fakes.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/context_forms.h"
#include "tests/project/profile_fields.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

// A project window, a child of the test frame, in a context of fakes, with a
// temporary folder for its files. The window has no site yet; a test's panel
// makers (UsePanelMaker) go with the window. When the window goes, nothing the
// test changed is asked about, and the dialogs made in the context go too.
class TProjectWindowTest : public ::testing::Test, public TFakePlanContext {
protected:
  void SetUp() override {
    TDialogScript::Reset();
    ASSERT_TRUE(dir.isValid());
    form = MakeWindow();
  }
  void TearDown() override {
    if (form) {
      ForgetChanges(*form);
      form->Free();
      form = nullptr;
    }
    TForm* const madeHere[] = {FormOf(context.GpsDialog()), FormOf(context.BaseLineCoordDialog()),
                               FormOf(context.ExportDxfDialog())};
    for (TForm* dialog : madeHere)
      if (dialog) dialog->Free();
    Application->ProcessMessages();
    for (TPanelKind kind : panelKinds_) RegisterPanelMaker(kind, nullptr);
    EXPECT_EQ(TDialogScript::Pending(), 0);
    TDialogScript::Reset();
  }

  // A new window in the fixture's context; a fixture of its own kind of window
  // makes that one.
  virtual TProjectForm* MakeWindow() { return TComponent::Create<TProjectForm>(PlanTestFrame(), context); }
  // Registers the maker of kind's panels for the test.
  void UsePanelMaker(TPanelKind kind, TPanelMaker maker) {
    RegisterPanelMaker(kind, std::move(maker));
    panelKinds_.push_back(kind);
  }
  // The test registered the makers of these kinds (through the program's own
  // registration): they go with the window as well.
  void PanelMakersGoAfterTheTest(std::initializer_list<TPanelKind> kinds) {
    panelKinds_.insert(panelKinds_.end(), kinds);
  }
  // The data files and the project of window count as saved.
  static void ForgetChanges(TProjectForm& window) {
    TVandrelProject* project = window.Project();
    if (!project) return;
    for (int s = 0; s < project->SitesCount(); ++s)
      for (TProfile* p : project->GetSite(s)->Profiles()) {
        if (p->D2view) p->D2view->SetNeedForSave(false);
        if (p->Settings()) p->Settings()->SetNeedForSave(false);
      }
    project->isChange = false;
  }

  TVandrelProject& Project() { return *form->Project(); }
  TSite* Site(int i = 0) { return Project().GetSite(i); }

  QTemporaryDir dir;
  TProjectForm* form = nullptr;

private:
  std::vector<TPanelKind> panelKinds_;
};

// Every point (x[i], y[i]) lies in the plan view v.
inline void ExpectViewShows(const TPlanRange& v, const std::vector<double>& x, const std::vector<double>& y) {
  int outside = 0;
  size_t first = 0;
  for (size_t i = x.size(); i-- > 0;)
    if (!(v.Xmin <= x[i] && x[i] <= v.Xmax && v.Ymin <= y[i] && y[i] <= v.Ymax)) ++outside, first = i;
  EXPECT_EQ(outside, 0) << "first: point " << first << " (" << x[first] << ", " << y[first] << ") outside x "
                        << static_cast<double>(v.Xmin) << ".." << static_cast<double>(v.Xmax) << ", y "
                        << static_cast<double>(v.Ymin) << ".." << static_cast<double>(v.Ymax);
}

namespace plan_env {

// A project window with one site, in a frame of its own (the application's
// main form) and a context of fakes whose main window shows two profiles at
// the strips' full size.
struct TProjectFormEnv : TFakePlanContext {
  QTemporaryDir dir;
  TMdiFrameForm* frame = nullptr;
  TProjectForm* form = nullptr;
  TVandrelProject* project = nullptr;
  TSite* site = nullptr;

  TProjectFormEnv() {
    RasterLibraryStartup();
    host.numProfiles = 2;
    host.zoom = 9;  // factor 1000
    // The project window is a child of the main window, an MDI frame.
    RecreateApplication();
    Application->CreateForm(frame);
    form = TComponent::Create<TProjectForm>(frame, context);
    project = form->Project();
    site = project->GetSite(project->AddSite());
    if (site->BaseLineSeries) site->BaseLineSeries->SetParentChart(FormProbe(*form).Chart);
    if (site->ArrowSeries) site->ArrowSeries->SetParentChart(FormProbe(*form).Chart);
  }
  ~TProjectFormEnv() { RecreateApplication(); }
  TProjectFormEnv(const TProjectFormEnv&) = delete;
  TProjectFormEnv& operator=(const TProjectFormEnv&) = delete;

  // A profile of the site from a data file with these fields; its arrow added.
  TProfile* Add(const record_fixtures::TRecordFields& f, const QString& name) {
    const QString path = profile_fields::WriteProfileFile(QDir(dir.path()), name, f);
    return AddFile(path);
  }
  TProfile* AddFile(const QString& path) {
    auto* p = new TProfile(path, site);
    const int index = site->AddProfile(p);
    form->AddProfileLine(index);
    return p;
  }

  void SetView(double xmin, double xmax, double ymin, double ymax) {
    FormProbe(*form).Chart->TopAxis()->SetMinMax(xmin, xmax);
    FormProbe(*form).Chart->BottomAxis()->SetMinMax(xmin, xmax);
    FormProbe(*form).Chart->LeftAxis()->SetMinMax(ymin, ymax);
    FormProbe(*form).Chart->RightAxis()->SetMinMax(ymin, ymax);
  }
  void Grids(bool on) {
    for (TAxisKind k : {akLeft, akTop, akRight, akBottom}) FormProbe(*form).Chart->Axis(k)->SetGrid(on);
  }
  // The chart painted into a 24-bit bitmap of its size.
  void Paint(TBitmap& picture) {
    const int w = FormProbe(*form).Chart->Width(), h = FormProbe(*form).Chart->Height();
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(w, h);
    FormProbe(*form).Chart->PaintTo(*picture.Canvas(), Rect(0, 0, w, h));
  }
  // The pixel of plan point (x, y) in the last paint.
  TPoint Pixel(long double x, long double y) const {
    const TPlanTransform& t = form->PlanTransform();
    return TPoint{t.X0 + static_cast<int>(std::nearbyintl(x * t.kx)), t.Y0 - static_cast<int>(std::nearbyintl(y * t.ky))};
  }
};

inline int R(TColor c) { return static_cast<int>(c & 0xFF); }
inline int G(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int B(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

}  // namespace plan_env
