// The 3D window's life with the planning program's real windows (offscreen):
// "3D View" then "New" binds and shows it, the start places the fixed scene,
// closing asks about a changed model and empties the scene, a closing project
// window takes it along, a language switch sets it up again, and whatever
// arrives while the scene is being built waits for the build's end.

#include "platform/rtl/ini_files.h"
#include "platform/rtl/language_files.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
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
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/profile_3d.h"
#include "view3d/range_selector.h"

#include <QDir>
#include <QTemporaryDir>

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

// The tags of DummyCube1's children in their order: 0 the window's own
// objects, 1 the base plane's extra faces, 2 profile planes, 3 the axes'
// ticks and labels, 4 the volume's faces.
std::vector<intptr_t> TagsInTheBox(const TForm& view) {
  auto& box = view3d_user::SceneObject<TGLBaseSceneObject>(view, "DummyCube1");
  std::vector<intptr_t> tags;
  for (int i = 0; i < box.Count(); ++i) tags.push_back(box.Children(i)->Tag());
  return tags;
}
int Tagged(const TForm& view, intptr_t tag) {
  const std::vector<intptr_t> tags = TagsInTheBox(view);
  return static_cast<int>(std::count(tags.begin(), tags.end(), tag));
}

class Gl3DLife : public TView3dUserTest {
protected:
  I3DViewWindow& Bound() const {
    I3DViewWindow* view = context.View3DWindowSlot();
    if (!view) throw std::logic_error("the program has no 3D window");
    return *view;
  }
  // The "3D View" menu's first item of a project window.
  static TMenuItem& NewOrRestore(TProjectForm& window) { return *FormProbe(window).D3ViewMenu->Items(0); }
};

// ---- binding and showing ------------------------------------------------------------------------

TEST_F(Gl3DLife, NewFromThe3DViewMenuOpensTheBoundWindowAndRestoreOnlyBringsItForward) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TMenuItem& first = NewOrRestore(*window);
  first.Click();
  Application->ProcessMessages();

  TForm& view = View();
  I3DViewWindow& bound = Bound();
  EXPECT_TRUE(view.Visible());
  EXPECT_TRUE(The3DViewWindow(context).Showing());
  EXPECT_TRUE(context.Window3DKeys().Showing());
  EXPECT_EQ(view.Caption(), QStringLiteral("3DPlane1")) << "no model in the last 3D folder";
  EXPECT_EQ(bound.Owner_UnitForm(), window);
  EXPECT_EQ(bound.Project(), window->Project());
  // The plan's picture lies on the base plane.
  TBitmap* plan = view3d_user::TexturePicture(SceneObject<TGLPlane>("GLPlane1"));
  ASSERT_NE(plan, nullptr) << "the plan's picture";
  EXPECT_FALSE(plan->Empty()) << "the plan's picture";
  EXPECT_EQ(first.Caption(), QStringLiteral("&Restore"));
  EXPECT_EQ(first.Hint(), QStringLiteral("Restore 3D model"));
  // No profile in the rectangle: the fixed scene only, with the base plane's
  // back face after the window's own objects (and the axes' ticks after it).
  std::vector<intptr_t> beside;
  for (intptr_t tag : TagsInTheBox(view))
    if (tag != 3) beside.push_back(tag);
  const int own = Tagged(view, 0);
  ASSERT_GT(own, 0);
  ASSERT_EQ(beside.size(), static_cast<size_t>(own + 1));
  EXPECT_EQ(beside.back(), 1);
  EXPECT_EQ(Tagged(view, 2), 0) << "no profile planes";
  EXPECT_EQ(Screen->Cursor(), crDefault);

  // Chosen again while bound: brought forward, not started again (a start
  // selects the whole box again): the depth boundaries the user moved since
  // stay where they are.
  auto& boundaries = Control<TRangeSelector>("TBXZViewPosition");
  view3d_user::MoveRange(boundaries, boundaries.SelStart() / 2, boundaries.SelEnd() / 2);
  const double start = boundaries.SelStart(), end = boundaries.SelEnd();
  first.Click();
  Application->ProcessMessages();
  EXPECT_DOUBLE_EQ(boundaries.SelStart(), start) << "showing again would have set the boundaries anew";
  EXPECT_DOUBLE_EQ(boundaries.SelEnd(), end) << "showing again would have set the boundaries anew";
  EXPECT_EQ(bound.Owner_UnitForm(), window);

  // The project window closing takes the 3D window along.
  window->Project()->isChange = false;
  window->Close();
  ProcessMessagesUntil([&] { return !view.Visible(); });
  EXPECT_FALSE(view.Visible());
  EXPECT_FALSE(context.Window3DKeys().Showing());
  EXPECT_EQ(bound.Owner_UnitForm(), nullptr);
}

TEST_F(Gl3DLife, TheStartPlacesCameraGridsSelectorsArrowsAndTextsForTheBox) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  // A profile 1 m deep keeps the box 2 m deep: 10 x 2 x 4 m, so the scene
  // filling makes the cube 2.5 (10 / 4) with the scale (1, 0.2, 0.4).
  shown_profiles::TShownProject shown(window->Project());
  shown.Add(shown_profiles::Deep(shown_profiles::Along(5, 1, 0, 200), 100, 1.0, 0));
  BindAndShow(*window, Box());
  const TForm& view = View();
  EXPECT_EQ(Tagged(view, 2), 2) << "the profile's front and back planes";
  auto& box = SceneObject<TGLDummyCube>("DummyCube1");
  // The box stands at its centre, halfway down its 2 m.
  ExpectAt(*box.Position(), 5, -1, 2, "DummyCube1");
  const float c = 2.5f;
  EXPECT_FLOAT_EQ(box.CubeSize(), c);
  ExpectAt(*box.Scale(), 1, 0.2f, 0.4f, "DummyCube1 scale");

  // The camera circles DummyCube1; camera and light at the box centre + C.
  auto& camera = SceneObject<TGLCamera>("GLCamera1");
  EXPECT_EQ(camera.TargetObject(), &box);
  EXPECT_EQ(camera.CameraStyle(), csPerspective);
  // The camera was placed there too, then took the isometric view: the box's
  // corner beside it at the largest absolute Z (x scale 1).
  ExpectAt(*camera.Position(), 5 + c, -1 + c, 2 - c, "camera");
  EXPECT_EQ(Control<TTrackBar>("TrackBarScale").Position(), 200);
  ExpectAt(*SceneObject<TGLLightSource>("GLLightSource1").Position(), 5 + c, -1 + c, 2 + c, "light");
  EXPECT_FALSE(SceneObject<TGLDummyCube>("DummyCubeInterpolArea").VisibleAtRunTime());
  EXPECT_TRUE(box.VisibleAtRunTime());

  // Boundary grids on the faces of the cube, scaled over it; then the fit to
  // the profile (px 5, py 1 .. 3, 1 m deep) with the band of the proposed
  // radius R around it moves those of y and depth: py 1 - R .. 3 + R is
  // scene z -(1 + R) 0.625 .. (1 + R) 0.625 (KzCube 0.625), the profile's
  // bottom (-1 m) scene y 0, and the depth end goes to the selector's Max,
  // the surface (c / 2).
  // The cross sections of the last step move the slices, not the grids.
  const auto grid = [this](const char* name) -> TGLXYZGrid& { return SceneObject<TGLXYZGrid>(name); };
  const float R = static_cast<float>(Control<TDigitEdit>("REdit").ValueReal());
  EXPECT_FLOAT_EQ(grid("YZGridEnd").XSamplingScale()->Origin(), c / 2);
  EXPECT_FLOAT_EQ(grid("XZGridEnd").YSamplingScale()->Origin(), c / 2);
  EXPECT_FLOAT_EQ(grid("XYGridEnd").ZSamplingScale()->Origin(), (1 + R) * 0.625f);
  EXPECT_FLOAT_EQ(grid("YZGridStart").XSamplingScale()->Origin(), -c / 2);
  EXPECT_FLOAT_EQ(grid("XZGridStart").YSamplingScale()->Origin(), 0);
  EXPECT_FLOAT_EQ(grid("XYGridStart").ZSamplingScale()->Origin(), -(1 + R) * 0.625f);
  for (const char* g : {"YZGridEnd", "YZGridStart"}) ExpectAt(*grid(g).Scale(), 1, c / 2, c / 2, "YZ scale");
  for (const char* g : {"XZGridEnd", "XZGridStart"}) ExpectAt(*grid(g).Scale(), c / 2, 1, c / 2, "XZ scale");

  // Selectors: ranges in thousandths of a scene unit, each the cube's faces;
  // the selections as the fit left them (x: the profile has no extent, so
  // -1000 .. 1000 m is asked and ignored); the boundaries hold the fit too.
  struct TSelectorCase {
    const char* selector;
    double min, max, start, end;
  };
  const double band = (1 + R) * 625;
  const TSelectorCase selectors[] = {{"TBYZPosition", -1250, 1250, -1250, 1250},
                                     {"TBXZPosition", -1250, 1250, 0, 1250},
                                     {"TBXYPosition", -1250, 1250, -band, band},
                                     {"TBYZViewPosition", -1250, 1250, -1250, 1250},
                                     {"TBXZViewPosition", -1250, 1250, 0, 1250},
                                     {"TBXYViewPosition", -1250, 1250, -band, band}};
  for (const TSelectorCase& s : selectors) {
    SCOPED_TRACE(s.selector);
    const TRangeSelector& selector = Control<TRangeSelector>(s.selector);
    EXPECT_DOUBLE_EQ(selector.Min(), s.min);
    EXPECT_DOUBLE_EQ(selector.Max(), s.max);
    EXPECT_NEAR(selector.SelStart(), s.start, 1e-3);
    EXPECT_NEAR(selector.SelEnd(), s.end, 1e-3);
  }

  // Lines 1 m apart (largest extent 10 m) in grid units of half the box.
  EXPECT_FLOAT_EQ(grid("YZGridEnd").YSamplingScale()->Step(), 1.0f);  // 2 x 1 / 2 m
  EXPECT_FLOAT_EQ(grid("YZGridEnd").ZSamplingScale()->Step(), 0.5f);  // 2 x 1 / 4 m
  EXPECT_FLOAT_EQ(grid("XZGridEnd").XSamplingScale()->Step(), 0.2f);  // 2 x 1 / 10 m
  EXPECT_FLOAT_EQ(grid("XYGridEnd").YSamplingScale()->Step(), 1.0f);
  EXPECT_FLOAT_EQ(grid("XYGridStart").XSamplingScale()->Step(), grid("XYGridEnd").XSamplingScale()->Step());
  EXPECT_FLOAT_EQ(grid("XZGridStart").ZSamplingScale()->Step(), 0.5f);

  // Arrows: scales that undo (1, 0.2, 0.4), radii from the scene's scale
  // (0.008 x the largest extent, 10 m: 0.08; a radius is 0.05 of it), heads
  // by each arrow's own scale along its axis.
  auto& xArrow = SceneObject<TGLArrowLine>("XArrow");
  auto& yArrow = SceneObject<TGLArrowLine>("YArrow");
  auto& zArrow = SceneObject<TGLArrowLine>("ZArrow");
  ExpectAt(*zArrow.Scale(), 1, 5, 2.5f, "ZArrow scale");
  ExpectAt(*xArrow.Scale(), 5, 1, 2.5f, "XArrow scale");
  ExpectAt(*yArrow.Scale(), 1, 2.5f, 5, "YArrow scale");
  for (TGLArrowLine* a : {&xArrow, &yArrow, &zArrow}) {
    EXPECT_FLOAT_EQ(a->BottomRadius(), 0.004f);
    EXPECT_FLOAT_EQ(a->TopRadius(), 0.004f);
    EXPECT_FLOAT_EQ(a->BottomArrowHeadRadius(), 0.008f);
    EXPECT_FLOAT_EQ(a->TopArrowHeadRadius(), 0.016f);
  }
  EXPECT_FLOAT_EQ(zArrow.BottomArrowHeadHeight(), 0.08f);  // 1 x 0.008 x 10
  EXPECT_FLOAT_EQ(zArrow.TopArrowHeadHeight(), 0.16f);
  EXPECT_FLOAT_EQ(yArrow.BottomArrowHeadHeight(), 0.2f);  // 2.5 x 0.008 x 10
  EXPECT_FLOAT_EQ(xArrow.TopArrowHeadHeight(), 0.4f);     // 2.5 x 0.016 x 10
  // Their lengths and places are then the axes object's, for the grid box.

  // Axis titles and their faces.
  auto& txtX = SceneObject<TGLSpaceText>("TxtX");
  auto& txtY = SceneObject<TGLSpaceText>("TxtY");
  auto& txtZ = SceneObject<TGLSpaceText>("TxtZ");
  EXPECT_EQ(txtX.Text(), QStringLiteral("Y Distance, m"));
  EXPECT_EQ(txtY.Text(), QStringLiteral("Z Depth, m"));
  EXPECT_EQ(txtZ.Text(), QStringLiteral("X Distance, m"));
  ExpectAt(*txtX.Direction(), 0, 1, 0, "TxtX direction");
  ExpectAt(*txtY.Direction(), -1, 0, 0, "TxtY direction");
  ExpectAt(*txtZ.Direction(), 0, 1, 0, "TxtZ direction");
  // The axes then roll each title a quarter turn about its direction (TxtX
  // and TxtY by 90 degrees, TxtZ by -90) from the ups (0, 0, 1), (0, 1, 0)
  // and (1, 0, 0).
  ExpectAt(*txtX.Up(), 1, 0, 0, "TxtX up");
  ExpectAt(*txtY.Up(), 0, 0, -1, "TxtY up");
  ExpectAt(*txtZ.Up(), 0, 0, 1, "TxtZ up");

  // The start's own settings.
  EXPECT_FALSE(Control<TToolButton>("Delete3DToolButton").Enabled());
  EXPECT_FALSE(Control<TToolButton>("LayerCutInterpolToolButton").Enabled());
  EXPECT_EQ(Control<TTrackBar>("TrackBarSizeMarkers").Position(), 30);
  EXPECT_EQ(Control<TPageControl>("PageControl1").ActivePageIndex(), 0) << "no model to open";
  auto& show = Control<TCheckListBox>("clbShow");
  EXPECT_FALSE(show.Checked(view3d_user::ItemOf(show, QStringLiteral("Interpolation"))));
  EXPECT_TRUE(Control<TCheckBox>("ch3plane").Checked());
  EXPECT_TRUE(Control<TGLStageViewer>("GLStageViewer1").Buffer()->DepthTest());
  // The grid follows its step edits (a model loading would hold it): a new
  // step along the plan's X recounts the grid.
  auto& counts = Control<TLabel>("CountXYZLabel");
  const QString before = counts.Caption();
  view3d_user::TypeValue(Control<TDigitEdit>("dStepXEdit"), QStringLiteral("0.5"));
  EXPECT_NE(counts.Caption(), before);
  // Nothing changed the model: closing asks nothing.
  Bound().Close();
  Application->ProcessMessages();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_FALSE(View().Visible());
}

TEST_F(Gl3DLife, ABoxAHundredMetresWideAndOneDeepHasLinesHalfAMetreApart) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  T3DFrame f = Box();
  f.Xmin = 0, f.Xmax = 100, f.Ymin = -1, f.Ymax = 0, f.Zmin = 0, f.Zmax = 50;
  f.X0 = 50, f.Y0 = -0.5f, f.Z0 = 25;
  BindAndShow(*window, f);
  // g = 2 m for 100 m, but a 1 m deep box holds two lines only at 0.5 m.
  EXPECT_FLOAT_EQ(SceneObject<TGLXYZGrid>("XYGridEnd").XSamplingScale()->Step(), 2 * 0.5f / 100);
  EXPECT_FLOAT_EQ(SceneObject<TGLXYZGrid>("XYGridEnd").YSamplingScale()->Step(), 2 * 0.5f / 1);
  EXPECT_FLOAT_EQ(SceneObject<TGLXYZGrid>("YZGridEnd").ZSamplingScale()->Step(), 2 * 0.5f / 50);
  EXPECT_FLOAT_EQ(SceneObject<TGLXYZGrid>("XZGridStart").XSamplingScale()->Step(), 2 * 0.5f / 100);
  // The scene's scale 0.008 x 100 m: the arrows' radius 0.05 of it.
  EXPECT_FLOAT_EQ(SceneObject<TGLArrowLine>("XArrow").BottomRadius(), 0.8f * 0.05f);
}

TEST_F(Gl3DLife, TheWorkersAreTheReportedProcessorsAtMostSixteen) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  IInterpolationRunWindow& run = view3d_user::RunWindow(context);
  for (const auto& [reported, workers] : {std::pair{32u, 16}, std::pair{6u, 6}, std::pair{0u, 1}}) {
    run.SetProcessorCountQuery([n = reported] { return n; });
    BindAndShow(*window, Box());
    EXPECT_EQ(run.Workers(), workers) << reported;
    Bound().Close();
    Application->ProcessMessages();
  }
}

TEST_F(Gl3DLife, TheStartTakesTheMainWindowsBackgroundAndSummedLayers) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  ProgramMainWindow()->SetBackgroundColor3d(0x123456);
  MainProbe(*ProgramMainWindow()).Settings.GeneralCountSumPixelLayer = 3;
  BindAndShow(*window, Box());
  EXPECT_EQ(Control<TGLStageViewer>("GLStageViewer1").Buffer()->BackgroundColor(), static_cast<TColor>(0x123456));
  // Three summed layers: the top face shows the sample that deviates most
  // from 127 among the layer at the top boundary and its neighbours. A
  // volume 2 x 3 x 2 whose middle layer holds 30, the rest 127, cut at its
  // top layer, shows 30 there (one layer would show 127).
  auto& show = Control<TCheckListBox>("clbShow");
  view3d_user::CheckItem(show, view3d_user::ItemOf(show, QStringLiteral("Interpolation")), true);
  QTemporaryDir models;
  ASSERT_TRUE(models.isValid());
  view3d_user::TVolumeFile v;
  v.CountX = 2, v.CountY = 3, v.CountZ = 2;
  v.StepX = 1, v.StepY = 0.5f, v.StepZ = 2;
  v.Start = {{{7, -1.5f, 1}}};
  v.End = {{{3, 0, 3}}};
  v.Voxel = [](int, int j, int) { return static_cast<uint8_t>(j == 1 ? 30 : 127); };
  ASSERT_TRUE(view3d_user::OpenVolume(View(), models.filePath(QStringLiteral("layers.mp3dmodel")), v));
  auto& threePlanes = Control<TCheckBox>("ch3plane");
  if (threePlanes.Checked()) threePlanes.SetChecked(false);
  auto& depth = Control<TRangeSelector>("TBXZViewPosition");
  view3d_user::MoveRange(depth, depth.Min(), depth.Max());
  Application->ProcessMessages();
  const std::vector<TBitmap*> faces = view3d_user::FacePictures(View());
  ASSERT_EQ(faces.size(), 6u);
  TBitmap& top = *faces[5];
  ASSERT_EQ(top.Width(), 2);
  ASSERT_EQ(top.Height(), 2);
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(top.ScanLine(row)[x], 30) << x << ", " << row;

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
  // A profile 1 m deep shown: its planes below the container; a run to its
  // end over it changes the model.
  shown_profiles::TShownProject shown(window->Project());
  shown.Add(shown_profiles::Deep(shown_profiles::Along(5, 1, 0, 200), 100, 1.0, 0));
  BindAndShow(*window, Box());
  TForm& view = View();
  I3DViewWindow& bound = Bound();
  const int own = Tagged(view, 0);
  ASSERT_EQ(Tagged(view, 2), 2) << "the profile's planes";
  volume_test_support::TFixedMemory plenty(8000, 0);
  view3d_user::RunWindow(context).SetMemoryStatus(plenty);
  view3d_user::TypeValue(Control<TDigitEdit>("dStepYEdit"), QStringLiteral("0.1"));
  Control<TButton>("btnRunInterpol").Click();
  Application->ProcessMessages();
  auto& show = Control<TCheckListBox>("clbShow");
  const int interpolation = view3d_user::ItemOf(show, QStringLiteral("Interpolation"));
  for (int i = 0; i < show.Items().size(); ++i) view3d_user::CheckItem(show, i, i == interpolation);
  // A model to open at the next showing, which the close forgets.
  QTemporaryDir models;
  ASSERT_TRUE(models.isValid());
  bound.SetStartModel(models.filePath(QStringLiteral("none.mp3dmodel")));
  ASSERT_TRUE(TDialogScript::Shown().empty());

  TDialogScript::QueueAnswer(mrCancel);
  bound.Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  const TShownDialog question = TDialogScript::Shown()[0];
  EXPECT_EQ(question.Text, QStringLiteral("3D View was changed.\r\nSave 3D View?"));
  EXPECT_EQ(question.Buttons, mbYesNoCancel);
  EXPECT_TRUE(view.Visible());
  EXPECT_EQ(bound.Owner_UnitForm(), window);
  EXPECT_EQ(Tagged(view, 2), 2) << "the profile's planes";
  EXPECT_EQ(Tagged(view, 1), 1) << "the base plane's back face";
  EXPECT_EQ(Tagged(view, 0), own);
  EXPECT_EQ(NewOrRestore(*window).Caption(), QStringLiteral("&Restore"));

  // Still changed: the next close asks again.
  TDialogScript::QueueAnswer(mrNo);
  bound.Close();
  Application->ProcessMessages();
  EXPECT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_FALSE(view.Visible());
  EXPECT_EQ(bound.Owner_UnitForm(), nullptr);
  EXPECT_EQ(TagsInTheBox(view), std::vector<intptr_t>(static_cast<size_t>(own), 0)) << "only the window's objects";
  std::vector<bool> checks;
  for (int i = 0; i < show.Items().size(); ++i) checks.push_back(show.Checked(i));
  EXPECT_EQ(checks, (std::vector<bool>{true, false, false, true, true})) << "the show list's reset state";
  EXPECT_EQ(NewOrRestore(*window).Caption(), QStringLiteral("&New"));
  EXPECT_EQ(NewOrRestore(*window).Hint(), QStringLiteral("New 3D model"));

  // No longer changed: the next close asks nothing; bound and shown again,
  // it opens no model.
  BindAndShow(*window, Box());
  EXPECT_FALSE(show.Checked(interpolation)) << "the start model was forgotten";
  EXPECT_EQ(Control<TPageControl>("PageControl1").ActivePageIndex(), 0) << "the start model was forgotten";
  bound.Close();
  Application->ProcessMessages();
  EXPECT_EQ(TDialogScript::Shown().size(), 2u);
}

TEST_F(Gl3DLife, AnUnchangedModelClosesWithoutAQuestion) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  BindAndShow(*window, Box());
  Bound().Close();
  Application->ProcessMessages();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_FALSE(View().Visible());
  // Bound and shown again, it starts a fresh scene.
  BindAndShow(*window, Box());
  EXPECT_TRUE(View().Visible());
  EXPECT_EQ(NewOrRestore(*window).Caption(), QStringLiteral("&Restore"));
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
  auto& stepX = Control<TDigitEdit>("dStepXEdit");
  auto& radius = Control<TDigitEdit>("RvDigitEdit");
  view3d_user::TypeValue(stepX, QStringLiteral("0.5"));
  view3d_user::TypeValue(radius, QStringLiteral("0.5"));
  ASSERT_EQ(stepX.ValueReal(), 0.5L);
  ASSERT_EQ(radius.ValueReal(), 0.5L);
  MainProbe(*ProgramMainWindow()).LanguageMenu[static_cast<size_t>(LanguageItemIndex(kRussian))]->Click();
  Application->ProcessMessages();
  ASSERT_EQ(MainProbe(*ProgramMainWindow()).Language, kRussian);
  EXPECT_EQ(stepX.ValueReal(), 0.2L) << "set up again";
  EXPECT_EQ(radius.ValueReal(), 0.04L) << "the radii set up again";
  for (const char* text : {"TxtX", "TxtY", "TxtZ"})
    EXPECT_EQ(SceneObject<TGLSpaceText>(text).Font()->Charset(), 204) << text;
  EXPECT_EQ(Control<TToolButton>("SaveToolButton").Hint(), QStringLiteral("Сохранить 3D вид"));
}

// ---- what arrives while the scene is built --------------------------------------------------------

TEST_F(Gl3DLife, ACloseDuringTheBuildWaitsForItsEnd) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TPostedWork work;
  // The build shows the hourglass until its end.
  bool buildingWhenClosed = false;
  work.Post([&] {
    buildingWhenClosed = Screen->Cursor() == crHourGlass;
    Bound().Close();
  });
  BindAndShow(*window, Box());
  ASSERT_TRUE(work.Ran());
  EXPECT_TRUE(buildingWhenClosed);
  // The build ran to its end; the close came after it.
  EXPECT_FALSE(View().Visible());
  EXPECT_EQ(Bound().Owner_UnitForm(), nullptr);
  EXPECT_EQ(NewOrRestore(*window).Caption(), QStringLiteral("&New"));
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(Gl3DLife, DeleteDuringTheBuildAsksOnlyAfterIt) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  TPostedWork work;
  work.Post([&] { Control<TToolButton>("Delete3DToolButton").Click(); });
  size_t askedDuringBuild = 99;
  I3DViewWindow& bound = Bound();
  bound.SetOwner_UnitForm(window);
  bound.SetProject(window->Project());
  bound.SetFrame(Box());
  bound.SetCaption(QStringLiteral("3DPlane1"));
  TDialogScript::QueueAnswer(mrNo);
  TForm& view = View();
  view.OnShow = [&, show = view.OnShow](TObject* sender) {
    show(sender);
    askedDuringBuild = TDialogScript::Shown().size();
  };
  bound.Show();
  Application->ProcessMessages();
  EXPECT_EQ(askedDuringBuild, 0u);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Delete 3D View 3DPlane1"));
  EXPECT_TRUE(view.Visible()) << "answered No";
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
    ownerDuringBuild = Bound().Owner_UnitForm();
  });
  BindAndShow(*first, Box());
  EXPECT_EQ(ownerDuringBuild, first) << "the build kept its owner";
  ProcessMessagesUntil([&] { return Bound().Owner_UnitForm() == second; });
  EXPECT_EQ(Bound().Owner_UnitForm(), second);
  EXPECT_EQ(Bound().Project(), second->Project());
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
  EXPECT_EQ(Bound().Owner_UnitForm(), nullptr);
  EXPECT_EQ(Bound().Project(), nullptr);
  // Nothing that waited calls into either window: the going window's close
  // runs unbound, the other's binding went with it.
  Application->ProcessMessages();
  Application->ProcessMessages();
  EXPECT_EQ(Bound().Owner_UnitForm(), nullptr);
  EXPECT_EQ(Bound().Project(), nullptr);
  EXPECT_FALSE(View().Visible());
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

}  // namespace
}  // namespace gl3d_life_test
