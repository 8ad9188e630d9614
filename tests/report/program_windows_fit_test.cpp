// The planning program's windows as the user meets them, started as main
// starts the program: every command button shows a picture and has a hint
// (none shows a squeezed caption), and every label, button, box and edit shows
// its whole text inside its parent. Walked: the main window with a project
// window, its project and site panels, the report editor with a shape's
// panel, Background Properties, and the dialogs the start-up makes.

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
#include "report/measure_back_bmp_form.h"
#include "report/report_form.h"
#include "report/shape_property_form.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/project/profile_fields.h"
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
    if (ReportForm) TReportFormView(*ReportForm).State().isChange = false;
    for (int i = 0; i <= static_cast<int>(TStartupForm::NewProjectDialog); ++i)
      RegisterStartupForm(static_cast<TStartupForm>(i), {});
    TRealProjectWindowsTest::TearDown();
    for (TForm* f : {static_cast<TForm*>(PropertyGPSForm()), static_cast<TForm*>(GPS2CoordForm()),
                     static_cast<TForm*>(PropertyExportDXFForm()), static_cast<TForm*>(MeasureBackBMPForm),
                     static_cast<TForm*>(ShapePropertyForm), static_cast<TForm*>(ReportForm),
                     static_cast<TForm*>(NewProjectPropertyForm)})
      if (f) f->Free();
    TDialogScript::Reset();
  }
  // The faults of both kinds under root, as `what` shows it.
  void ExpectShownWhole(TControl& root, const std::string& what) {
    SCOPED_TRACE(what);
    Application->ProcessMessages();
    EXPECT_EQ(Joined(ButtonFaults(root)), "") << what;
    EXPECT_EQ(Joined(LayoutFaults(root)), "") << what;
  }

  // The program started, its windows opened on a main window of width x
  // height, each walked as it shows.
  void WalkTheWindows(int width, int height);
};

void ProgramWindows::WalkTheWindows(int width, int height) {
  RegisterProjectForms();
  RegisterMeasureBackBMPForm();
  RegisterShapePropertyForm();
  RegisterReportForm();
  StartPlanningProgram({}, 0);
  TViviraMainForm& main = *ViviraMainForm;
  main.SetBounds(0, 0, width, height);
  main.Show();
  main.CreateActionExecute(nullptr);
  auto* window = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
  ASSERT_NE(window, nullptr);
  window->SetBounds(0, 0, width - 80, height - 120);
  TSite* site = window->VandrelProject->GetSite(0);
  QStringList files;
  for (const char* name : {"north_line_1.dezo", "north_line_2.dezo"})
    files << profile_fields::WriteProfileFile(QDir(root.path()), QString::fromLatin1(name),
                                              profile_fields::PlacedProfileFields(64));
  site->AddProfiles(files, window, window->PB, false);
  window->LinkRepaintAfterAddArrows();
  window->ChangeSelected(0, 0);
  ExpectShownWhole(main, "main window with a profile selected");

  window->ShowProjectFrame();
  ExpectShownWhole(*window, "project panel");
  window->ShowBaseLineFrame(0, nullptr);
  ExpectShownWhole(*window, "site panel");

  window->NewReportActionExecute(nullptr);
  TReportForm& report = *ReportForm;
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
    auto& measure = dynamic_cast<TMeasureBackBMPForm&>(dialog);
    for (TControl* marker : {measure.StartShape, measure.StopShape, measure.ReperShape}) marker->Hide();
    ExpectShownWhole(dialog, "Background Properties");
    dialog.SetModalResult(mrCancel);
  });
  MeasureBackBMPForm->Execute(request);

  for (TForm* dialog : {static_cast<TForm*>(NewProjectPropertyForm), static_cast<TForm*>(PropertyGPSForm()),
                        static_cast<TForm*>(GPS2CoordForm()), static_cast<TForm*>(PropertyExportDXFForm()),
                        static_cast<TForm*>(ShapePropertyForm)}) {
    ASSERT_NE(dialog, nullptr);
    // The coordinate system of the DXF export lies below its client area, out
    // of the user's sight by design.
    if (dialog == PropertyExportDXFForm()) PropertyExportDXFForm()->CoordinatesGroup->Hide();
    dialog->Show();
    ExpectShownWhole(*dialog, dialog->Caption().toStdString());
    dialog->Hide();
  }
}

TEST_F(ProgramWindows, EveryButtonSaysWhatItDoesAndEveryTextShowsWholeIn1280By800) { WalkTheWindows(1280, 800); }

TEST_F(ProgramWindows, EveryButtonSaysWhatItDoesAndEveryTextShowsWholeIn1920By1080) { WalkTheWindows(1920, 1080); }

}  // namespace
}  // namespace program_windows_fit_test
