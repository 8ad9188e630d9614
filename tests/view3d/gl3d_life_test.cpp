// The 3D window's life with the planning program's real windows (offscreen):
// "3D View" then "New" binds and shows it, the start places the fixed scene,
// closing asks about a changed model and empties the scene, a closing project
// window takes it along, a language switch sets it up again, and whatever
// arrives while the scene is being built waits for the build's end.

#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/cursors.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/digit_edit.h"
#include "project/languages.h"
#include "scene3d/camera.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/graph.h"
#include "scene3d/light_source.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/plan/project_form_probe.h"
#include "tests/project/main_window_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "view3d/profile_3d.h"
#include "view3d/range_selector.h"

#include <QDir>

#include <functional>

namespace gl3d_life_test {
namespace {

constexpr UINT WM_TESTWORK = WM_USER + 777;

// Runs work from the message loop: the first ProcessMessages after Post.
class TPostedWork {
public:
  TPostedWork() : panel_(new TPanel(nullptr)) {
    panel_->SetMessageHandler(WM_TESTWORK, [this](TMessage&) {
      if (work_) std::exchange(work_, nullptr)();
    });
  }
  ~TPostedWork() { panel_->Free(); }
  void Post(std::function<void()> work) {
    work_ = std::move(work);
    PostMessage(panel_->Handle(), WM_TESTWORK, 0, 0);
  }
  bool Ran() const { return !work_; }

private:
  TPanel* panel_;
  std::function<void()> work_;
};

template <typename TCoords>
void ExpectAt(const TCoords& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.X(), x, 1e-5) << what;
  EXPECT_NEAR(v.Y(), y, 1e-5) << what;
  EXPECT_NEAR(v.Z(), z, 1e-5) << what;
}

// DummyCube1's children but the axes' ticks and labels (tag 3).
int BesideAxes(Tgl3DForm& view) {
  int count = 0;
  for (int i = 0; i < view.DummyCube1->Count(); ++i)
    if (view.DummyCube1->Children(i)->Tag() != 3) ++count;
  return count;
}

class Gl3DLife : public TView3dWindowTest {};

// ---- binding and showing ------------------------------------------------------------------------

TEST_F(Gl3DLife, NewFromThe3DViewMenuOpensTheBoundWindowAndRestoreOnlyBringsItForward) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TMenuItem* first = FormProbe(*window).D3ViewMenu->Items(0);
  first->Click();
  Application->ProcessMessages();

  Tgl3DForm& view = *gl3DForm;
  EXPECT_TRUE(view.Visible());
  EXPECT_TRUE(The3DViewWindow(context).Showing());
  EXPECT_TRUE(context.Window3DKeys().Showing());
  EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1")) << "no model in the last 3D folder";
  EXPECT_EQ(view.Owner_UnitForm(), window);
  EXPECT_EQ(view.VandrelProject, window->Project());
  ASSERT_NE(view.BMchart, nullptr);
  EXPECT_FALSE(view.BMchart->Empty()) << "the plan's picture";
  EXPECT_EQ(first->Caption(), QStringLiteral("&Restore"));
  EXPECT_EQ(first->Hint(), QStringLiteral("Restore 3D model"));
  // No profile in the rectangle: the fixed scene only, with the base plane's
  // back face (and the axes' ticks after it).
  ASSERT_EQ(BesideAxes(view), view.DummyCube_ChuldNumStart + 1);
  EXPECT_EQ(view.DummyCube1->Children(view.DummyCube_ChuldNumStart)->Tag(), 1);
  EXPECT_TRUE(view.arProfile.empty());
  EXPECT_EQ(Screen->Cursor(), crDefault);

  // Chosen again while bound: brought forward, not started again.
  view.isChange = true;
  first->Click();
  Application->ProcessMessages();
  EXPECT_TRUE(view.isChange) << "showing again would have cleared it";
  EXPECT_EQ(view.Owner_UnitForm(), window);

  // The project window closing takes the 3D window along.
  view.isChange = false;
  window->Project()->isChange = false;
  window->Close();
  ProcessMessagesUntil([&] { return !view.Visible(); });
  EXPECT_FALSE(view.Visible());
  EXPECT_FALSE(context.Window3DKeys().Showing());
  EXPECT_EQ(view.Owner_UnitForm(), nullptr);
}

TEST_F(Gl3DLife, TheStartPlacesCameraGridsSelectorsArrowsAndTextsForTheBox) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  Tgl3DForm& view = *gl3DForm;
  // A profile 1 m deep keeps the box 2 m deep: 10 x 2 x 4 m, so the scene
  // filling makes the cube 2.5 (10 / 4) with the scale (1, 0.2, 0.4).
  shown_profiles::TShownProject shown(window->Project());
  shown.Add(shown_profiles::Deep(shown_profiles::Along(5, 1, 0, 200), 100, 1.0, 0));
  BindAndShow(*window, Box());
  ASSERT_EQ(view.arProfile.size(), 1u);
  EXPECT_FLOAT_EQ(view.Ymin, -2);
  const float c = 2.5f;
  EXPECT_FLOAT_EQ(view.DummyCube1->CubeSize(), c);
  ExpectAt(*view.DummyCube1->Scale(), 1, 0.2f, 0.4f, "DummyCube1 scale");

  // The camera circles DummyCube1; camera and light at the box centre + C.
  EXPECT_TRUE(view.CameraArroundObj);
  EXPECT_EQ(view.GLCamera1->TargetObject(), view.DummyCube1);
  EXPECT_EQ(view.GLCamera1->CameraStyle(), csPerspective);
  // The camera was placed there too, then took the isometric view: the box's
  // corner beside it at the largest absolute Z (x scale 1).
  ExpectAt(*view.GLCamera1->Position(), 5 + c, -1 + c, 2 - c, "camera");
  EXPECT_EQ(view.TrackBarScale->Position(), 200);
  ExpectAt(*view.GLLightSource1->Position(), 5 + c, -1 + c, 2 + c, "light");
  EXPECT_FALSE(view.DummyCubeInterpolArea->VisibleAtRunTime());
  EXPECT_TRUE(view.DummyCube1->VisibleAtRunTime());

  // Boundary grids on the faces of the cube, scaled over it; then the fit to
  // the profile (px 5, py 1 .. 3, 1 m deep) moves those of y and depth: py
  // 1 .. 3 is scene z -0.625 .. 0.625 (KzCube 0.625), the profile's bottom
  // (-1 m) scene y 0, and the depth end goes to the selector's Max (1.2).
  // The cross sections of the last step move the slices, not the grids.
  EXPECT_FLOAT_EQ(view.YZGridEnd->XSamplingScale()->Origin(), c / 2);
  EXPECT_FLOAT_EQ(view.XZGridEnd->YSamplingScale()->Origin(), 1.2f);
  EXPECT_FLOAT_EQ(view.XYGridEnd->ZSamplingScale()->Origin(), 0.625f);
  EXPECT_FLOAT_EQ(view.YZGridStart->XSamplingScale()->Origin(), -c / 2);
  EXPECT_FLOAT_EQ(view.XZGridStart->YSamplingScale()->Origin(), 0);
  EXPECT_FLOAT_EQ(view.XYGridStart->ZSamplingScale()->Origin(), -0.625f);
  for (TGLXYZGrid* g : {view.YZGridEnd, view.YZGridStart}) ExpectAt(*g->Scale(), 1, c / 2, c / 2, "YZ scale");
  for (TGLXYZGrid* g : {view.XZGridEnd, view.XZGridStart}) ExpectAt(*g->Scale(), c / 2, 1, c / 2, "XZ scale");

  // Selectors: ranges in thousandths of a scene unit (Round(-12.5) is -12:
  // halves go to even); the selections as the fit left them (x: the profile
  // has no extent, so -1000 .. 1000 m is asked and ignored); the boundaries
  // hold the fit too.
  struct TSelectorCase {
    TRangeSelector* selector;
    double min, max, start, end;
  };
  const TSelectorCase selectors[] = {{view.TBYZPosition, -1250, 1250, -1250, 1250},
                                     {view.TBXZPosition, -1199.7, 1200, 0, 1200},
                                     {view.TBXYPosition, -1200, 1200, -625, 625},
                                     {view.TBYZViewPosition, -1250, 1250, -1250, 1250},
                                     {view.TBXZViewPosition, -1199.7, 1200, 0, 1200},
                                     {view.TBXYViewPosition, -1200, 1200, -625, 625}};
  for (const TSelectorCase& s : selectors) {
    EXPECT_DOUBLE_EQ(s.selector->Min(), s.min);
    EXPECT_DOUBLE_EQ(s.selector->Max(), s.max);
    EXPECT_NEAR(s.selector->SelStart(), s.start, 1e-3);
    EXPECT_NEAR(s.selector->SelEnd(), s.end, 1e-3);
  }
  // The snapshot of the boundaries taken at the end.
  EXPECT_NEAR(view.p6_TBXZViewPosition_SelStart, 0, 1e-3);
  EXPECT_DOUBLE_EQ(view.p6_TBYZViewPosition_SelEnd, 1250);
  EXPECT_TRUE(view.p6_ViewOutside);

  // Lines 1 m apart (largest extent 10 m) in grid units of half the box.
  EXPECT_FLOAT_EQ(view.KGlScale, 0.08f);
  ExpectAt(*view.nGlScale, 0.08f, 0.08f, 0.08f, "nGlScale");
  EXPECT_FLOAT_EQ(view.YZGridEnd->YSamplingScale()->Step(), 1.0f);   // 2 x 1 / 2 m
  EXPECT_FLOAT_EQ(view.YZGridEnd->ZSamplingScale()->Step(), 0.5f);   // 2 x 1 / 4 m
  EXPECT_FLOAT_EQ(view.XZGridEnd->XSamplingScale()->Step(), 0.2f);   // 2 x 1 / 10 m
  EXPECT_FLOAT_EQ(view.XYGridEnd->YSamplingScale()->Step(), 1.0f);
  EXPECT_FLOAT_EQ(view.XYGridStart->XSamplingScale()->Step(), view.XYGridEnd->XSamplingScale()->Step());
  EXPECT_FLOAT_EQ(view.XZGridStart->ZSamplingScale()->Step(), 0.5f);

  // Arrows: scales that undo (1, 0.2, 0.4), radii from KGlScale, heads by
  // each arrow's own scale along its axis.
  ExpectAt(*view.ZArrow->Scale(), 1, 5, 2.5f, "ZArrow scale");
  ExpectAt(*view.XArrow->Scale(), 5, 1, 2.5f, "XArrow scale");
  ExpectAt(*view.YArrow->Scale(), 1, 2.5f, 5, "YArrow scale");
  for (TGLArrowLine* a : {view.XArrow, view.YArrow, view.ZArrow}) {
    EXPECT_FLOAT_EQ(a->BottomRadius(), 0.004f);
    EXPECT_FLOAT_EQ(a->TopRadius(), 0.004f);
    EXPECT_FLOAT_EQ(a->BottomArrowHeadRadius(), 0.008f);
    EXPECT_FLOAT_EQ(a->TopArrowHeadRadius(), 0.016f);
  }
  EXPECT_FLOAT_EQ(view.ZArrow->BottomArrowHeadHeight(), 0.08f);  // 1 x 0.008 x 10
  EXPECT_FLOAT_EQ(view.ZArrow->TopArrowHeadHeight(), 0.16f);
  EXPECT_FLOAT_EQ(view.YArrow->BottomArrowHeadHeight(), 0.2f);  // 2.5 x 0.008 x 10
  EXPECT_FLOAT_EQ(view.XArrow->TopArrowHeadHeight(), 0.4f);     // 2.5 x 0.016 x 10
  // Their lengths and places are then the axes object's, for the grid box.

  // Axis titles and their faces.
  EXPECT_EQ(view.TxtX->Text(), QStringLiteral("Y Distance, m"));
  EXPECT_EQ(view.TxtY->Text(), QStringLiteral("Z Depth, m"));
  EXPECT_EQ(view.TxtZ->Text(), QStringLiteral("X Distance, m"));
  ExpectAt(*view.TxtX->Direction(), 0, 1, 0, "TxtX direction");
  ExpectAt(*view.TxtY->Direction(), -1, 0, 0, "TxtY direction");
  ExpectAt(*view.TxtZ->Direction(), 0, 1, 0, "TxtZ direction");
  // The axes then roll each title a quarter turn about its direction (TxtX
  // and TxtY by 90 degrees, TxtZ by -90) from the ups (0, 0, 1), (0, 1, 0)
  // and (1, 0, 0).
  ExpectAt(*view.TxtX->Up(), 1, 0, 0, "TxtX up");
  ExpectAt(*view.TxtY->Up(), 0, 0, -1, "TxtY up");
  ExpectAt(*view.TxtZ->Up(), 0, 0, 1, "TxtZ up");

  // The start's own settings.
  EXPECT_TRUE(view.ViewOutside);
  EXPECT_TRUE(view.Visible3plane);
  EXPECT_TRUE(view.NoLoad3D);
  EXPECT_FALSE(view.isChange);
  EXPECT_TRUE(view.flRepaintInterpolBMP);
  EXPECT_FALSE(view.Delete3DToolButton->Enabled());
  EXPECT_FALSE(view.LayerCutInterpolToolButton->Enabled());
  EXPECT_EQ(view.TrackBarSizeMarkers->Position(), 30);
  EXPECT_EQ(view.PageControl1->ActivePageIndex(), 0) << "no model to open";
  EXPECT_FALSE(view.clbShow->Checked(siInterpolation));
  EXPECT_TRUE(view.ch3plane->Checked());
  EXPECT_TRUE(view.GLStageViewer1->Buffer()->DepthTest());
  // The stored scene centre: DummyCube1's place, the camera box 0.1 around it.
  EXPECT_EQ(view.X0, view.DummyCube1->Position()->X());
  EXPECT_EQ(view.X0, 5) << "the box centre, where the filling put DummyCube1";
  EXPECT_NEAR(view.XCamera1 - view.XCamera0, 0.2f, 1e-5);
  EXPECT_FLOAT_EQ(view.ZCamera0, view.Z0 - 0.1f);
}

TEST_F(Gl3DLife, ABoxAHundredMetresWideAndOneDeepHasLinesHalfAMetreApart) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  T3DFrame f = Box();
  f.Xmin = 0, f.Xmax = 100, f.Ymin = -1, f.Ymax = 0, f.Zmin = 0, f.Zmax = 50;
  f.X0 = 50, f.Y0 = -0.5f, f.Z0 = 25;
  BindAndShow(*window, f);
  const Tgl3DForm& view = *gl3DForm;
  // g = 2 m for 100 m, but a 1 m deep box holds two lines only at 0.5 m.
  EXPECT_FLOAT_EQ(view.XYGridEnd->XSamplingScale()->Step(), 2 * 0.5f / 100);
  EXPECT_FLOAT_EQ(view.XYGridEnd->YSamplingScale()->Step(), 2 * 0.5f / 1);
  EXPECT_FLOAT_EQ(view.YZGridEnd->ZSamplingScale()->Step(), 2 * 0.5f / 50);
  EXPECT_FLOAT_EQ(view.XZGridStart->XSamplingScale()->Step(), 2 * 0.5f / 100);
  EXPECT_FLOAT_EQ(view.KGlScale, 0.8f);
}

TEST_F(Gl3DLife, TheWorkersAreTheReportedProcessorsAtMostSixteen) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  for (const auto& [reported, workers] : {std::pair{32u, 16}, std::pair{6u, 6}, std::pair{0u, 1}}) {
    gl3DForm->ProcessorCountQuery = [n = reported] { return n; };
    BindAndShow(*window, Box());
    EXPECT_EQ(gl3DForm->NumberOfProcessors, workers) << reported;
    gl3DForm->Close();
    Application->ProcessMessages();
  }
}

TEST_F(Gl3DLife, TheStartTakesTheMainWindowsBackgroundAndSummedLayers) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  ProgramMainWindow()->SetBackgroundColor3d(0x123456);
  MainProbe(*ProgramMainWindow()).Settings.GeneralCountSumPixelLayer = 3;
  BindAndShow(*window, Box());
  EXPECT_EQ(gl3DForm->GLStageViewer1->Buffer()->BackgroundColor(), static_cast<TColor>(0x123456));
  EXPECT_EQ(gl3DForm->CountSumPixelLayer, 3);
  EXPECT_EQ(MainProbe(*ProgramMainWindow()).Settings.BackgroundColor3d, 0x123456u);
  ProgramMainWindow()->SetLastFolderScan(QStringLiteral("/slices/"));
  EXPECT_EQ(MainProbe(*ProgramMainWindow()).Settings.LastFolderScan, QStringLiteral("/slices/"));
  EXPECT_EQ(ProgramMainWindow()->LastFolderScan(), QStringLiteral("/slices/"));
}

TEST(Gl3DHost, WithoutAMainWindowTheSettingsDefaultsAnswer) {
  // No main window took its place in the context: its null host answers.
  TPlanningContext context;
  I3DWindowHost& host = View3dHost(context);
  const TViviraSettings defaults;
  EXPECT_EQ(host.LastFolderScan(), defaults.LastFolderScan);
  EXPECT_EQ(host.BackgroundColor3d(), defaults.BackgroundColor3d);
  EXPECT_EQ(host.GeneralCountSumPixelLayer(), defaults.GeneralCountSumPixelLayer);
  host.SetLastFolderScan(QStringLiteral("/kept/nowhere/"));
  host.SetBackgroundColor3d(0xFF);
  EXPECT_EQ(host.LastFolderScan(), defaults.LastFolderScan);
  EXPECT_EQ(host.BackgroundColor3d(), defaults.BackgroundColor3d);
}

// ---- closing ------------------------------------------------------------------------------------

TEST_F(Gl3DLife, AChangedModelAsksOnCloseCancelKeepsItNoEmptiesTheScene) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  BindAndShow(*window, Box());
  Tgl3DForm& view = *gl3DForm;
  // What the profiles add: a plane below the container, a profile with points.
  auto* plane = new TGLPlane(&view);
  plane->SetTag(2);
  view.DummyCube1->AddChild(plane);
  auto profile = std::make_unique<T3DProfile>();
  profile->PntAr[0] = std::make_unique<T3DProfilePoint[]>(4);
  profile->CntAr[0] = 4;
  view.arProfile.push_back(std::move(profile));
  for (int i = 0; i < ShowItemCount; ++i) view.clbShow->SetChecked(i, i == siInterpolation);
  view.isChange = true;

  TDialogScript::QueueAnswer(mrCancel);
  view.Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  const TShownDialog question = TDialogScript::Shown()[0];
  EXPECT_EQ(question.Text, QStringLiteral("3D View was changed.\r\nSave 3D View?"));
  EXPECT_EQ(question.Buttons, mbYesNoCancel);
  EXPECT_TRUE(view.Visible());
  EXPECT_EQ(view.Owner_UnitForm(), window);
  EXPECT_TRUE(view.isChange);
  EXPECT_EQ(BesideAxes(view), view.DummyCube_ChuldNumStart + 2) << "the base plane's back face and the plane";
  EXPECT_EQ(FormProbe(*window).D3ViewMenu->Items(0)->Caption(), QStringLiteral("&Restore"));

  TDialogScript::QueueAnswer(mrNo);
  view.Close();
  Application->ProcessMessages();
  EXPECT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_FALSE(view.Visible());
  EXPECT_FALSE(view.isChange);
  EXPECT_EQ(view.Owner_UnitForm(), nullptr);
  EXPECT_EQ(view.DummyCube1->Count(), view.DummyCube_ChuldNumStart) << "only the form's objects";
  for (int i = 0; i < view.DummyCube1->Count(); ++i) EXPECT_EQ(view.DummyCube1->Children(i)->Tag(), 0);
  EXPECT_TRUE(view.arProfile.empty());
  EXPECT_TRUE(view.Name3dModelStart.isEmpty());
  std::vector<bool> checks;
  for (int i = 0; i < ShowItemCount; ++i) checks.push_back(view.clbShow->Checked(i));
  EXPECT_EQ(checks, (std::vector<bool>{true, false, false, true, true})) << "the show list's reset state";
  EXPECT_EQ(FormProbe(*window).D3ViewMenu->Items(0)->Caption(), QStringLiteral("&New"));
  EXPECT_EQ(FormProbe(*window).D3ViewMenu->Items(0)->Hint(), QStringLiteral("New 3D model"));
}

TEST_F(Gl3DLife, AnUnchangedModelClosesWithoutAQuestion) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  BindAndShow(*window, Box());
  gl3DForm->Close();
  Application->ProcessMessages();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_FALSE(gl3DForm->Visible());
  // Bound and shown again, it starts a fresh scene.
  BindAndShow(*window, Box());
  EXPECT_TRUE(gl3DForm->Visible());
  EXPECT_EQ(FormProbe(*window).D3ViewMenu->Items(0)->Caption(), QStringLiteral("&Restore"));
}

TEST(Gl3DProfilePoints, FreeingStopsAtTheFirstEmptyRow) {
  T3DProfile profile;
  for (int j : {0, 1, 3}) {
    profile.PntAr[static_cast<size_t>(j)] = std::make_unique<T3DProfilePoint[]>(2);
    profile.CntAr[static_cast<size_t>(j)] = 2;
  }
  profile.FreePoints();
  EXPECT_EQ(profile.PntAr[0], nullptr);
  EXPECT_EQ(profile.PntAr[1], nullptr);
  EXPECT_EQ(profile.CntAr[0], 0);
  EXPECT_EQ(profile.CntAr[1], 0);
  // Row 2 held no points: row 3 lies beyond the list's end.
  EXPECT_NE(profile.PntAr[3], nullptr);
  EXPECT_EQ(profile.CntAr[3], 2);
}

// ---- a language switch --------------------------------------------------------------------------

TEST_F(Gl3DLife, ALanguageSwitchSetsTheWindowUpAgainInTheNewCharacterSet) {
  constexpr int kRussian = 25;
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  {
    TMemIniFile module(LanguageModuleFileName(kRussian));
    module.WriteString(QStringLiteral("Strings"), QStringLiteral("S3DSaveView"), QStringLiteral("Сохранить 3D вид"));
    module.UpdateFile();
  }
  Tgl3DForm& view = *gl3DForm;
  view.dStepXEdit->SetValueReal(0.5L);
  view.Rfn = 3;
  MainProbe(*ProgramMainWindow()).LanguageMenu[static_cast<size_t>(LanguageItemIndex(kRussian))]->Click();
  Application->ProcessMessages();
  ASSERT_EQ(MainProbe(*ProgramMainWindow()).Language, kRussian);
  EXPECT_EQ(view.dStepXEdit->ValueReal(), 0.2L) << "set up again";
  EXPECT_FLOAT_EQ(view.Rfn, 0.4f);
  for (TGLSpaceText* text : {view.TxtX, view.TxtY, view.TxtZ}) EXPECT_EQ(text->Font()->Charset(), 204);
  EXPECT_EQ(view.SaveToolButton->Hint(), QStringLiteral("Сохранить 3D вид"));
}

// ---- what arrives while the scene is built --------------------------------------------------------

TEST_F(Gl3DLife, ACloseDuringTheBuildWaitsForItsEnd) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TPostedWork work;
  bool buildingWhenClosed = false;
  work.Post([&] {
    buildingWhenClosed = gl3DForm->Building();
    gl3DForm->Close();
  });
  BindAndShow(*window, Box());
  ASSERT_TRUE(work.Ran());
  EXPECT_TRUE(buildingWhenClosed);
  // The build ran to its end; the close came after it.
  EXPECT_FALSE(gl3DForm->Building());
  EXPECT_FALSE(gl3DForm->Visible());
  EXPECT_EQ(gl3DForm->Owner_UnitForm(), nullptr);
  EXPECT_EQ(FormProbe(*window).D3ViewMenu->Items(0)->Caption(), QStringLiteral("&New"));
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(Gl3DLife, DeleteDuringTheBuildAsksOnlyAfterIt) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TPostedWork work;
  work.Post([&] { gl3DForm->Delete3DModel(); });
  size_t askedDuringBuild = 99;
  gl3DForm->SetOwner_UnitForm(window);
  gl3DForm->SetProject(window->Project());
  gl3DForm->SetFrame(Box());
  gl3DForm->SetCaption(QStringLiteral("3DPlane1"));
  TDialogScript::QueueAnswer(mrNo);
  gl3DForm->OnShow = [&, show = gl3DForm->OnShow](TObject* sender) {
    show(sender);
    askedDuringBuild = TDialogScript::Shown().size();
  };
  gl3DForm->Show();
  Application->ProcessMessages();
  EXPECT_EQ(askedDuringBuild, 0u);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Delete 3D View 3DPlane1"));
  EXPECT_TRUE(gl3DForm->Visible()) << "answered No";
}

TEST_F(Gl3DLife, ANewBindingDuringTheBuildTakesEffectAfterIt) {
  TViviraMainForm& main = Start();
  MakeReportForm(context);
  MakeGl3DForm(context);
  main.Show();
  TProjectForm* first = NewWindow(main);
  TProjectForm* second = NewWindow(main);
  ASSERT_TRUE(first && second);
  TPostedWork work;
  IChildWindowOwner* ownerDuringBuild = nullptr;
  work.Post([&] {
    second->New3dModelActionExecute(nullptr);
    ownerDuringBuild = gl3DForm->Owner_UnitForm();
  });
  BindAndShow(*first, Box());
  EXPECT_EQ(ownerDuringBuild, first) << "the build kept its owner";
  ProcessMessagesUntil([&] { return gl3DForm->Owner_UnitForm() == second; });
  EXPECT_EQ(gl3DForm->Owner_UnitForm(), second);
  EXPECT_EQ(gl3DForm->VandrelProject, second->Project());
}

TEST_F(Gl3DLife, AProjectWindowGoingDuringTheBuildIsDroppedAtOnce) {
  TViviraMainForm& main = Start();
  MakeReportForm(context);
  MakeGl3DForm(context);
  main.Show();
  TProjectForm* bound = NewWindow(main);
  TProjectForm* binding = NewWindow(main);
  ASSERT_TRUE(bound && binding);
  TPostedWork work;
  // A second window starts binding and goes; the bound one goes too.
  work.Post([&] {
    binding->New3dModelActionExecute(nullptr);
    binding->Free();
    // What a closing project window does before it goes.
    The3DViewWindow(context).Close();
    bound->Free();
  });
  BindAndShow(*bound, Box());
  ASSERT_TRUE(work.Ran());
  EXPECT_EQ(gl3DForm->Owner_UnitForm(), nullptr);
  EXPECT_EQ(gl3DForm->VandrelProject, nullptr);
  // Nothing that waited calls into either window: the going window's close
  // runs unbound, the other's binding went with it.
  Application->ProcessMessages();
  Application->ProcessMessages();
  EXPECT_EQ(gl3DForm->Owner_UnitForm(), nullptr);
  EXPECT_EQ(gl3DForm->VandrelProject, nullptr);
  EXPECT_FALSE(gl3DForm->Visible());
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

}  // namespace
}  // namespace gl3d_life_test
