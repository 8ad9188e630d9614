#pragma once
// A project window with one site and profiles read from data files written to
// a temporary folder, a main window that records what the project window asks
// it to show, and helpers that paint the plan chart into a bitmap and read it.

#include "plan/project_form.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/component.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/project_file_host.h"
#include "project/project_windows.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "raster/raster_library.h"
#include "tests/project/profile_fields.h"
#include "tests/support/ui_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace plan_env {

// The main window as far as a project window reaches it: default choices,
// and every proportion and zoom it was told to show.
class TRecordingHost : public IProjectWindowHost {
public:
  int32_t iniNumProfilesOnVivira() const override { return 2; }
  int32_t iniProportional() const override { return 3; }  // PropInM11
  int32_t iniZoom() const override { return 9; }          // factor 1000
  int32_t ProjectWindowCounter() const override { return counter; }
  int32_t NextProjectWindowNumber() override { return ++counter; }
  TAction* ShellAction(TShellAction) override { return nullptr; }
  TImageList* MenuImages() override { return nullptr; }
  void UpdateReopenMenu(const QString&) override {}
  void RepaintToolBar() override {}
  void Updatemenu() override {}
  void ChangeProportional(int32_t index) override { proportions.push_back(index); }
  void ChangeZoom(int32_t index) override { zooms.push_back(index); }
  QString LastFolderReport() const override { return {}; }
  QString LastFolder3d() const override { return {}; }
  IProjectFileShell& ProjectFileShell() override { return shell; }

  int32_t counter = 0;
  std::vector<int32_t> proportions;
  std::vector<int32_t> zooms;
  TNullProjectFileShell shell;
};

struct TProjectFormEnv {
  QTemporaryDir dir;
  TRecordingHost host;
  TPlanningContext context;
  TMdiFrameForm* frame = nullptr;
  TProjectForm* form = nullptr;
  TVandrelProject* project = nullptr;
  TSite* site = nullptr;

  TProjectFormEnv() {
    RasterLibraryStartup();
    context.SetHost(&host);
    // The project window is a child of the main window, an MDI frame.
    RecreateApplication();
    Application->CreateForm(frame);
    form = TComponent::Create<TProjectForm>(frame, context);
    project = form->VandrelProject;
    site = project->GetSite(project->AddSite());
    if (site->BaseLineSeries) site->BaseLineSeries->SetParentChart(form->Chart);
    if (site->ArrowSeries) site->ArrowSeries->SetParentChart(form->Chart);
  }
  ~TProjectFormEnv() {
    RecreateApplication();
  }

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
    form->Chart->TopAxis()->SetMinMax(xmin, xmax);
    form->Chart->BottomAxis()->SetMinMax(xmin, xmax);
    form->Chart->LeftAxis()->SetMinMax(ymin, ymax);
    form->Chart->RightAxis()->SetMinMax(ymin, ymax);
  }
  void Grids(bool on) {
    for (TAxisKind k : {akLeft, akTop, akRight, akBottom}) form->Chart->Axis(k)->SetGrid(on);
  }
  // The chart painted into a 24-bit bitmap of its size.
  void Paint(TBitmap& picture) {
    const int w = form->Chart->Width(), h = form->Chart->Height();
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(w, h);
    form->Chart->PaintTo(*picture.Canvas(), Rect(0, 0, w, h));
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
