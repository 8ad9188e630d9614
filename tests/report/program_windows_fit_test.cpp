// The planning program's windows as the user meets them, started as main
// starts the program: every command button shows a picture and has a hint
// (none shows a squeezed caption), and every label, button, box and edit shows
// its whole text inside its parent. Walked on main windows of the screens'
// sizes: the main window with a project window as it opens and grown to the
// main window, each with every panel its tree opens (project, site, profile,
// object and surface marker, polyline, depth slices); the report editor with a
// shape's panel; Background Properties; About; and the dialogs the start-up
// makes. The windows are shown before they are sized, so that their controls
// are placed as a window manager's sizes place them.

#include "plan/gps_coordinates_dialogs.h"
#include "plan/project_form.h"
#include "plan/property_export_dxf_form.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/radio_group.h"
#include "project/main_form.h"
#include "project/new_project_form.h"
#include "project/profile.h"
#include "project/program_startup.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "plan/project_tree.h"
#include "plan/property_panel.h"
#include "platform/ui/tree_view.h"
#include "report/measure_back_bmp_form.h"
#include "report/report_form.h"
#include "report/shape_property_form.h"
#include "shell/splash_form.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/project/context_forms.h"
#include "tests/project/profile_fields.h"
#include "tests/report/measure_back_bmp_form_view.h"
#include "tests/report/report_form_view.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <string>
#include <vector>

namespace program_windows_fit_test {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

class ProgramWindows : public TRealProjectWindowsTest {
protected:
  void TearDown() override {
    ForgetProjectChanges();
    if (TReportForm* editor = ReportEditorOf(context)) TReportFormView(*editor).State().isChange = false;
    for (int i = 0; i <= static_cast<int>(TStartupForm::NewProjectDialog); ++i)
      RegisterStartupForm(static_cast<TStartupForm>(i), {});
    TRealProjectWindowsTest::TearDown();
    for (TForm* f : {FormOf(context.GpsDialog()), FormOf(context.BaseLineCoordDialog()),
                     FormOf(context.ExportDxfDialog()), FormOf(context.MeasureBackBMPDialog()),
                     FormOf(context.ShapePropertyDialog()), static_cast<TForm*>(ReportEditorOf(context))})
      if (f) f->Free();
    TDialogScript::Reset();
  }
  // The faults of both kinds under shown, as `what` shows it. An edit that
  // holds a profile's file path is the user's text, which scrolls.
  void ExpectShownWhole(TControl& shown, const std::string& what) {
    SCOPED_TRACE(what);
    Application->ProcessMessages();
    EXPECT_EQ(Joined(ButtonFaults(shown)), "") << what;
    std::vector<std::string> faults;
    for (const std::string& fault : LayoutFaults(shown))
      if (fault.find(".TEdit\"") == std::string::npos || fault.find(root.path().toStdString()) == std::string::npos)
        faults.push_back(fault);
    EXPECT_EQ(Joined(faults), "") << what;
  }

  // A user's click on the text of the tree's first node of this kind (its
  // parents unfolded first, as the user does).
  static void ClickNode(TProjectForm& window, int32_t kind) {
    TTreeNodes& nodes = *FormProbe(window).PrjTreeView->Items();
    TTreeNode* node = nullptr;
    for (int i = 0; i < nodes.Count() && !node; ++i)
      if (const TPrjNodeData* d = window.NodeData(nodes.Item(i)); d && d->Kind == kind) node = nodes.Item(i);
    ASSERT_NE(node, nullptr);
    for (TTreeNode* parent = node->Parent(); parent; parent = parent->Parent()) parent->SetExpanded(true);
    const TRect r = node->DisplayRect();
    ASSERT_GT(r.Height(), 0);
    SendTreeMouse(*FormProbe(window).PrjTreeView, maPress, mbLeft, node->ImageRect().Right + 10, (r.Top + r.Bottom) / 2);
    SendTreeMouse(*FormProbe(window).PrjTreeView, maRelease, mbLeft, node->ImageRect().Right + 10, (r.Top + r.Bottom) / 2);
  }

  // The program started, its windows opened on a main window of width x
  // height, each walked as it shows.
  void WalkTheWindows(int width, int height);
};

void ProgramWindows::WalkTheWindows(int width, int height) {
  RegisterProjectForms(context);
  RegisterMeasureBackBMPForm(context);
  RegisterShapePropertyForm(context);
  RegisterReportForm(context);
  StartPlanningProgram({}, context, 0);
  TViviraMainForm& main = *ProgramMainWindow();
  main.SetBounds(0, 0, width, height);
  main.Show();
  main.CreateActionExecute(nullptr);
  auto* window = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
  ASSERT_NE(window, nullptr);
  TSite* site = window->Project()->GetSite(0);
  // The first profile with a marker of each kind, so that their panels open.
  record_fixtures::TRecordFields marked = profile_fields::PlacedProfileFields(64);
  marked.objects = {{300, 20, QStringLiteral("void"), 0x0000FF, 0, 0}};
  marked.surface = {{200, QStringLiteral("kerb"), 0}};
  marked.polylines = {{0x123456, 3, QStringLiteral("layer"), {{10, 5}, {20, 9}}}};
  const QStringList files{
      profile_fields::WriteProfileFile(QDir(root.path()), QStringLiteral("north_line_1.dezo"), marked),
      profile_fields::WriteProfileFile(QDir(root.path()), QStringLiteral("north_line_2.dezo"),
                                       profile_fields::PlacedProfileFields(64))};
  site->AddProfiles(files, FormProbe(*window).PB, false);
  window->Project()->AddScan(QDir(root.path()).filePath(QStringLiteral("slice.png")));
  // A background copied beside a project in a deep folder: its name is
  // longer than the project panel.
  window->Project()->BackBMPplaneFileName =
      QStringLiteral("/home/surveyor/surveys/2026/bridge over the river/north approach_backplane.jpg");
  window->LinkRepaintAfterAddArrows();
  window->ChangeSelected(0, 0);
  window->CreatePrjTreeView(nullptr);

  struct TPanelCase {
    const char* what;
    int32_t node;  // the kind of the tree node that opens it
    TPanelKind kind;
  };
  const TPanelCase panels[] = {
      {"project panel", nkProject, TPanelKind::Project},
      {"site panel", nkSite, TPanelKind::BaseLine},
      {"profile panel", nkProfile, TPanelKind::Profile},
      {"object marker panel", nkObjMarker, TPanelKind::ObjMarker},
      {"surface marker panel", nkSurfMarker, TPanelKind::SurfMarker},
      {"polyline panel", nkPolyLine, TPanelKind::PolyLineMarker},
      {"depth slices panel", nkScans, TPanelKind::Scans},
  };
  struct TWindowSize {
    const char* what;
    bool grown;
  };
  for (const TWindowSize& size : {TWindowSize{"as it opens", false}, TWindowSize{"grown", true}}) {
    if (size.grown) window->SetBounds(0, 0, width - 80, height - 120);
    Application->ProcessMessages();
    ExpectShownWhole(main, std::string("main window with a profile selected, project window ") + size.what);
    for (const TPanelCase& panel : panels) {
      ASSERT_NO_FATAL_FAILURE(ClickNode(*window, panel.node)) << panel.what;
      ASSERT_NE(window->CurPanel(), nullptr) << panel.what;
      EXPECT_EQ(window->CurPanel()->Kind(), panel.kind) << panel.what;
      ExpectShownWhole(*window, std::string(panel.what) + ", project window " + size.what);
    }
  }

  window->NewReportActionExecute(nullptr);
  ASSERT_NE(context.ReportEditor(), nullptr);
  TReportForm& report = *ReportEditorOf(context);
  const TReportFormView view(report);
  ASSERT_TRUE(report.Visible());
  ExpectShownWhole(report, "report editor");
  report.ChooseTool(shpRectangle);
  SendMouse(*view.ImageBMP(), maPress, mbLeft, true, false, 60, 40);
  SendMouse(*view.ImageBMP(), maRelease, mbLeft, false, false, 120, 90);
  ASSERT_EQ(report.ShapeCount(), 1);
  ExpectShownWhole(report, "report editor with a rectangle's panel");
  view.State().isChange = false;
  report.Close();

  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(300, 200);
  TBackgroundRequest request;
  request.Picture = &picture;
  TDialogScript::QueueModal([this](TForm& dialog) {
    // The markers stand centred on their points, which may lie on the
    // picture's edge: they are not laid out, and are left out here.
    const TMeasureBackBMPFormView measure(dynamic_cast<TMeasureBackBMPForm&>(dialog));
    for (TControl* marker : {measure.StartShape(), measure.StopShape(), measure.ReperShape()}) marker->Hide();
    ExpectShownWhole(dialog, "Background Properties");
    dialog.SetModalResult(mrCancel);
  });
  ASSERT_NE(context.BackgroundDialog(), nullptr);
  context.BackgroundDialog()->Execute(request);

  auto* about = new TSplashForm(Application);
  about->Show();
  ExpectShownWhole(*about, "About");
  about->Free();

  for (TForm* dialog : {static_cast<TForm*>(ProgramNewProjectDialog()), FormOf(context.GpsDialog()),
                        FormOf(context.BaseLineCoordDialog()),
                        FormOf(context.ExportDxfDialog()), FormOf(context.ShapePropertyDialog())}) {
    ASSERT_NE(dialog, nullptr);
    // The coordinate system of the DXF export lies below its client area, out
    // of the user's sight by design.
    if (auto* dxf = FormOf<TPropertyExportDXFForm>(context.ExportDxfDialog()); dialog == dxf)
      dxf->CoordinatesGroup->Hide();
    dialog->Show();
    ExpectShownWhole(*dialog, dialog->Caption().toStdString());
    dialog->Hide();
  }
}

TEST_F(ProgramWindows, EveryButtonSaysWhatItDoesAndEveryTextShowsWholeIn1280By800) { WalkTheWindows(1280, 800); }

TEST_F(ProgramWindows, EveryButtonSaysWhatItDoesAndEveryTextShowsWholeIn1920By1080) { WalkTheWindows(1920, 1080); }

}  // namespace
}  // namespace program_windows_fit_test
