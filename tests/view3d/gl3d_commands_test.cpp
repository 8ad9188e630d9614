// The 3D window's commands: "Delete 3D View" with a listed, an unlisted and an
// undeletable model, "Create Report" seen in the report editor, the question
// before a model's parameters change, panning the camera and the whole-metre
// start grids.

#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/image.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "scene3d/camera.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/graph.h"
#include "scene3d/objects.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "view3d/range_selector.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace gl3d_commands_test {
namespace {

// The show list's items, in their order.
enum TShown { kProfiles, kInterpolation, kXYZGrid, kAxis, kPlane, kShownItems };

// A project window as the 3D window reaches it, counting what it is asked.
class TCountingOwner final : public IChildWindowOwner {
public:
  TCountingOwner() : project(std::make_unique<TVandrelProject>(nullptr)) {}
  QString Caption() const override { return QStringLiteral("/survey/site.mpsgpr"); }
  QString ProjectFileName() const override { return Caption(); }
  bool isNewPrj() const override { return newProject; }
  TVandrelProject* Project() override { return project.get(); }
  TPlanRange PlanView() override { return {}; }
  bool ProjectSave(bool isNameDialog, bool isExport) override {
    saves.push_back({isNameDialog, isExport});
    savedModels = project->Save3dModel;
    return true;
  }
  // As the project window does: only a project written before has a file.
  bool SaveProjectFileAlone() override { return !newProject && ProjectSave(false, false); }
  void CreatePrjTreeView() override {}
  void RepaintPlan() override {}
  void SetReportsMenuEntry(const QString&, const QString&) override {}
  QString ReportsFolder() const override { return {}; }
  void AddProjectReport(const QString&) override {}
  void RemoveProjectReport(const QString&) override {}
  void InsertSaveReportsSubMenu() override {}
  void Set3DViewMenuEntry(const QString& caption, const QString& hint) override {
    entryCaption = caption;
    entryHint = hint;
  }
  void InsertSave3DModelsSubMenu() override { ++menuRebuilds; }

  std::unique_ptr<TVandrelProject> project;
  bool newProject = false;
  std::vector<std::pair<bool, bool>> saves;
  QStringList savedModels;
  int menuRebuilds = 0;
  QString entryCaption, entryHint;
};

class Gl3DCommands : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The program's main window comes first: closing the 3D window hides it.
    RecreateApplication();
    Application->CreateForm(mainWindow);
    MakeGl3DForm(context);
  }
  void TearDown() override {
    if (TForm* window = view3d_user::Window(context)) window->Free();
    RecreateApplication();
  }
  // The window as the user and its callers meet it.
  TForm& View() const { return *view3d_user::Window(context); }
  template <typename T>
  T& Control(const char* name) const {
    return view3d_user::Control<T>(View(), name);
  }
  template <typename T>
  T& SceneObject(const char* name) const {
    return view3d_user::SceneObject<T>(View(), name);
  }
  void ClickDelete() {
    Control<TToolButton>("Delete3DToolButton").Click();
    Application->ProcessMessages();
  }

  // A box 10 x 2 x 4 m around (5, -1, 2); the plan's range the profiles are
  // chosen from is the box's.
  static T3DFrame Box() {
    T3DFrame f;
    f.Xmin = 0, f.Xmax = 10, f.Ymin = -2, f.Ymax = 0, f.Zmin = 0, f.Zmax = 4, f.X0 = 5, f.Y0 = -1, f.Z0 = 2;
    f.XminAxis = 0, f.XmaxAxis = 10, f.ZminAxis = 0, f.ZmaxAxis = 4;
    return f;
  }
  // Bound to the counting owner (through the project windows' interface of
  // the window) with frame and shown, its caption a model file.
  I3DViewWindow& Bound(const QString& caption, const T3DFrame& frame = Box()) {
    I3DViewWindow& view = *context.View3DWindowSlot();
    view.SetOwner_UnitForm(&owner);
    view.SetProject(owner.Project());
    view.SetFrame(frame);
    view.SetCaption(caption);
    view.Show();
    Application->ProcessMessages();
    return view;
  }
  QString ModelFile(const QString& name) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("model");
    return path;
  }

  QTemporaryDir dir;
  TCountingOwner owner;
  TForm* mainWindow = nullptr;
  // The 3D window takes its places here; it goes in TearDown, before the context.
  TPlanningContext context;
};

// ---- Delete 3D View -----------------------------------------------------------------------------

TEST_F(Gl3DCommands, DeleteAnsweredNoChangesNothing) {
  const QString model = ModelFile(QStringLiteral("a.mp3dmodel"));
  owner.project->Save3dModel = {model};
  I3DViewWindow& view = Bound(model);
  TDialogScript::QueueAnswer(mrNo);
  ClickDelete();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Delete 3D View ") + model);
  EXPECT_EQ(TDialogScript::Shown()[0].Buttons, mbYesNo);
  EXPECT_TRUE(QFile::exists(model));
  EXPECT_EQ(owner.project->Save3dModel, QStringList{model});
  EXPECT_TRUE(owner.saves.empty());
  EXPECT_EQ(owner.menuRebuilds, 0);
  EXPECT_TRUE(View().Visible());
  EXPECT_EQ(view.Owner_UnitForm(), &owner);
}

TEST_F(Gl3DCommands, DeleteOfAListedModelRemovesEntryAndFileSavesOnceAndCloses) {
  const QString model = ModelFile(QStringLiteral("Site.mp3dmodel"));
  const QString other = ModelFile(QStringLiteral("other.mp3dmodel"));
  // The list holds menu captions: the first two "&" do not count; letter
  // case does (the upper-cased name is another file).
  QString listed = model;
  listed.insert(1, QLatin1Char('&'));
  listed.insert(5, QLatin1Char('&'));
  owner.project->Save3dModel = {other, model.toUpper(), listed, model};
  owner.project->isChange = false;
  I3DViewWindow& view = Bound(model);
  TDialogScript::QueueAnswer(mrYes);
  ClickDelete();
  EXPECT_FALSE(QFile::exists(model));
  EXPECT_TRUE(QFile::exists(other));
  EXPECT_EQ(owner.project->Save3dModel, (QStringList{other, model.toUpper(), model})) << "only the first match goes";
  EXPECT_TRUE(owner.project->isChange);
  ASSERT_EQ(owner.saves.size(), 1u);
  EXPECT_EQ(owner.saves[0], (std::pair{false, false})) << "saved without a dialog";
  EXPECT_EQ(owner.savedModels, (QStringList{other, model.toUpper(), model})) << "saved after the entry left";
  EXPECT_EQ(owner.menuRebuilds, 1);
  EXPECT_FALSE(View().Visible());
  EXPECT_EQ(view.Owner_UnitForm(), nullptr);
  EXPECT_EQ(owner.entryCaption, QStringLiteral("&New"));
}

// A project never saved has no file to take the entry out of: the delete
// leaves it changed, for its save to ask where (never written unasked under
// the name a new window proposes).
TEST_F(Gl3DCommands, DeleteInAProjectNeverSavedLeavesItChangedWithoutASave) {
  const QString model = ModelFile(QStringLiteral("new.mp3dmodel"));
  owner.newProject = true;
  owner.project->Save3dModel = {model};
  owner.project->isChange = false;
  Bound(model);
  TDialogScript::QueueAnswer(mrYes);
  ClickDelete();
  EXPECT_FALSE(QFile::exists(model));
  EXPECT_TRUE(owner.project->Save3dModel.isEmpty());
  EXPECT_TRUE(owner.project->isChange);
  EXPECT_TRUE(owner.saves.empty());
  EXPECT_EQ(owner.menuRebuilds, 1);
}

TEST_F(Gl3DCommands, DeleteOfAnUnlistedModelKeepsFileAndListAndCloses) {
  const QString model = ModelFile(QStringLiteral("unlisted.mp3dmodel"));
  const QString other = ModelFile(QStringLiteral("other.mp3dmodel"));
  owner.project->Save3dModel = {other};
  Bound(model);
  TDialogScript::QueueAnswer(mrYes);
  ClickDelete();
  EXPECT_TRUE(QFile::exists(model));
  EXPECT_EQ(owner.project->Save3dModel, QStringList{other});
  EXPECT_TRUE(owner.saves.empty());
  EXPECT_EQ(owner.menuRebuilds, 1);
  EXPECT_FALSE(View().Visible());
}

TEST_F(Gl3DCommands, AModelFileThatCannotBeDeletedIsNamedAndEverythingStays) {
  // A folder of the model's name, with something in it, cannot be removed as a file.
  const QString model = QDir(dir.path()).filePath(QStringLiteral("stuck.mp3dmodel"));
  ASSERT_TRUE(QDir().mkpath(model + QStringLiteral("/inside")));
  owner.project->Save3dModel = {model};
  owner.project->isChange = false;
  I3DViewWindow& view = Bound(model);
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrOk);
  ClickDelete();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Shown()[1].Text, QStringLiteral("The 3D View file %1 cannot be deleted.").arg(model));
  EXPECT_EQ(owner.project->Save3dModel, QStringList{model});
  EXPECT_FALSE(owner.project->isChange);
  EXPECT_TRUE(owner.saves.empty());
  EXPECT_TRUE(View().Visible());
  EXPECT_EQ(view.Owner_UnitForm(), &owner);
}

// ---- the question before a change ------------------------------------------------------------------

TEST_F(Gl3DCommands, TheQuestionBeforeAChangeComesOnlyForAChangedModelAndResetsTheShowList) {
  // One profile shown, 2 m along px, for a run to change the model.
  while (owner.project->SitesCount() > 0) owner.project->DelSite(0);
  shown_profiles::TShownProject shown(owner.project.get());
  shown.Add(shown_profiles::Deep(shown_profiles::Along(4, 2, 90, 200), 100, 1.0, 0));
  Bound(QStringLiteral("3DPlane1"));
  auto& list = Control<TCheckListBox>("clbShow");
  auto& stepX = Control<TDigitEdit>("dStepXEdit");
  auto& stepZ = Control<TDigitEdit>("dStepZEdit");
  auto& boxX = Control<TRangeSelector>("TBYZPosition");
  const auto allChecked = [&] {
    for (int i = 0; i < kShownItems; ++i) view3d_user::CheckItem(list, i, true);
  };
  const auto resetState = [&] {
    return list.Checked(kProfiles) && !list.Checked(kInterpolation) && !list.Checked(kXYZGrid) &&
           list.Checked(kAxis) && list.Checked(kPlane);
  };
  allChecked();
  view3d_user::TypeValue(stepX, QStringLiteral("0.25"));
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "nothing to save";
  EXPECT_TRUE(list.Checked(kXYZGrid)) << "nothing reset either";

  // A run to its end changes the model.
  Control<TButton>("btnRunInterpol").Click();
  Application->ProcessMessages();
  const QString ended = Control<TLabel>("lbPercent").Caption();
  ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\d+:\\d\\d:\\d\\d$")).match(ended).hasMatch())
      << "the run ended with its time: " << ended.toStdString();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "the run asked nothing";

  const QString question = QStringLiteral("3D View was changed.\r\nSave 3D View?");
  double start = boxX.SelStart();
  for (const auto& [answer, stillChanged] : {std::pair{mrCancel, true}, std::pair{mrNo, false}}) {
    SCOPED_TRACE(answer);
    allChecked();
    TDialogScript::QueueAnswer(answer);
    // The user drags the start of the interpolation box's X selector inwards.
    start += 10;
    boxX.SetSelStart(start);
    Application->ProcessMessages();
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    EXPECT_EQ(TDialogScript::Shown().back().Text, question);
    EXPECT_TRUE(resetState());
    TDialogScript::Reset();

    // The model is still changed only when the answer kept it: the next
    // change asks again (and is cancelled again).
    TDialogScript::QueueAnswer(mrCancel);
    view3d_user::TypeValue(stepZ, stillChanged ? QStringLiteral("0.25") : QStringLiteral("0.3"));
    EXPECT_EQ(TDialogScript::Shown().size(), stillChanged ? 1u : 0u);
    TDialogScript::Reset();
  }
}

// ---- Create Report ------------------------------------------------------------------------------

class Gl3DReport : public TView3dUserTest {};

TEST_F(Gl3DReport, CreateReportHandsTheEditorAPictureOfTheViewOnItsBackground) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  ProgramMainWindow()->SetBackgroundColor3d(clRed);
  // A box 100 m wide: the axis texts, a metre high, stay small beside it.
  T3DFrame f = Box();
  f.Xmin = 0, f.Xmax = 100, f.Zmin = 0, f.Zmax = 40;
  f.X0 = 50, f.Z0 = 20;
  BindAndShow(*window, f);
  auto& viewer = Control<TGLStageViewer>("GLStageViewer1");
  ASSERT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > 0; }));
  ASSERT_NE(context.ReportEditor(), nullptr);
  ReportEditorOf(context)->ClearShapesMod();
  Control<TToolButton>("ReportToolButton").Click();
  Application->ProcessMessages();

  TReportForm& report = *ReportEditorOf(context);
  EXPECT_TRUE(report.Visible());
  EXPECT_EQ(report.Caption(), QStringLiteral("Report1"));
  EXPECT_EQ(report.ShapeCount(), 0);
  EXPECT_EQ(report.Owner_UnitForm(), window);
  TBitmap& picture = *TReportFormView(report).ImageBMP()->Picture();
  EXPECT_EQ(picture.PixelFormat(), pf24bit);
  ASSERT_EQ(picture.Width(), viewer.Width());
  ASSERT_EQ(picture.Height(), viewer.Height());
  // Nothing of the scene reaches the corners: the background shows there.
  for (const auto& [x, y] : {std::pair{1, 1}, std::pair{picture.Width() - 2, 1}, std::pair{1, picture.Height() - 2}})
    EXPECT_EQ(picture.Canvas()->Pixels(x, y), clRed) << x << ", " << y;
  // The scene is drawn: the middle is not all background.
  int drawn = 0;
  for (int y = picture.Height() / 4; y < picture.Height() * 3 / 4; y += 4)
    for (int x = picture.Width() / 4; x < picture.Width() * 3 / 4; x += 4)
      if (picture.Canvas()->Pixels(x, y) != clRed) ++drawn;
  EXPECT_GT(drawn, 0);
}

// ---- the camera and the grids ------------------------------------------------------------------------

struct TVec {
  double x, y, z;
};
TVec Sub(TVec a, TVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TVec Cross(TVec a, TVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
TVec Unit(TVec a) {
  const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / l, a.y / l, a.z / l};
}
TVec At(TGLBaseSceneObject& o) {
  const TVector4f p = o.AbsolutePosition();
  return {p.X, p.Y, p.Z};
}
void ExpectMoved(TVec before, TVec after, TVec by, const char* what) {
  EXPECT_NEAR(after.x - before.x, by.x, 1e-5) << what;
  EXPECT_NEAR(after.y - before.y, by.y, 1e-5) << what;
  EXPECT_NEAR(after.z - before.z, by.z, 1e-5) << what;
}

TEST_F(Gl3DCommands, PanningMovesCameraAndTargetTogetherInTheCamerasFrame) {
  auto& camera = SceneObject<TGLCamera>("GLCamera1");
  auto& box = SceneObject<TGLDummyCube>("DummyCube1");
  auto& marker = SceneObject<TGLDummyCube>("DummyCubeInterpolArea");
  auto& viewer = Control<TGLStageViewer>("GLStageViewer1");
  camera.Position()->SetPoint(1, -1, 4);
  // The box marker the camera turns to takes DummyCube1's place.
  box.Position()->SetPoint(0.5f, 0, 0);
  ASSERT_EQ(camera.TargetObject(), &box) << "the camera circles the box";

  // Right of the view from the camera to the box marker it turns to, up as
  // the camera's up allows.
  const TVec camera0 = At(camera), target0 = At(box);
  const TVec forward = Unit(Sub(target0, camera0));
  const TVec right = Unit(Cross(forward, TVec{0, 1, 0}));
  const TVec up = Cross(right, forward);

  // "Move" down: a drag pans. The mouse 10 pixels to the left.
  Control<TToolButton>("ToolButton5").Click();
  SendMouse(viewer, maPress, mbLeft, false, false, 300, 300);
  SendMouse(viewer, maMove, mbLeft, true, false, 290, 300);
  EXPECT_EQ(camera.TargetObject(), &marker) << "the circling mode is off: the camera turns to the box marker";
  const TVec camera1 = At(camera), target1 = At(marker);
  ExpectMoved(camera0, camera1, {0.1 * right.x, 0.1 * right.y, 0.1 * right.z}, "camera right");
  ExpectMoved(target0, target1, {0.1 * right.x, 0.1 * right.y, 0.1 * right.z}, "target right");

  // 10 pixels up.
  SendMouse(viewer, maMove, mbLeft, true, false, 290, 290);
  const TVec camera2 = At(camera), target2 = At(marker);
  ExpectMoved(camera1, camera2, {-0.1 * up.x, -0.1 * up.y, -0.1 * up.z}, "camera down");
  ExpectMoved(target1, target2, {-0.1 * up.x, -0.1 * up.y, -0.1 * up.z}, "target down");
  // The marker shows, with its axes, while the drag lasts.
  EXPECT_TRUE(marker.Visible());
  EXPECT_TRUE(marker.ShowAxes());
  SendMouse(viewer, maRelease, mbLeft, false, false, 290, 290);
  EXPECT_FALSE(marker.Visible()) << "the button released";
  ExpectMoved(camera2, At(camera), {0, 0, 0}, "the camera stays where the drag left it");
}

TEST_F(Gl3DCommands, TheStartGridsMoveOntoWholeMetresOfTheBox) {
  // A box 7.4 m along X from -2.7 (the whole metre: -2) and 3.7 m along Z
  // from 2.3 (the whole metre above: 3), centred on (1, ., 4.15).
  T3DFrame f = Box();
  f.Xmin = -2.7f, f.Xmax = 4.7f, f.X0 = 1;
  f.Zmin = 2.3f, f.Zmax = 6.0f, f.Z0 = 4.15f;
  Bound(QStringLiteral("3DPlane1"), f);
  auto& box = SceneObject<TGLDummyCube>("DummyCube1");
  ASSERT_FLOAT_EQ(box.Position()->X(), f.X0);
  ASSERT_FLOAT_EQ(box.Position()->Z(), f.Z0);
  // Scene units per metre: the cube's edge over the box's extent.
  const double c = box.CubeSize();
  const double kx = c / (f.Xmax - f.Xmin), kz = c / (f.Zmax - f.Zmin);
  // The arrows stand at their start places when the grids move: the X arrow
  // half an edge along x, the Z arrow half an edge back along z.
  const double xArrow = 0.5 * c, zArrow = -0.5 * c;
  // A grid's last line lies (2 - lines x step) x scale short of its edge.
  const auto shortOfEdge = [](const TGLSamplingScale& sampling, double scale) {
    return (2 - (sampling.MaxStepCount() - 1) * static_cast<double>(sampling.Step())) * scale;
  };
  auto& xzStart = SceneObject<TGLXYZGrid>("XZGridStart");
  auto& xyStart = SceneObject<TGLXYZGrid>("XYGridStart");
  const double rz = shortOfEdge(*xzStart.ZSamplingScale(), xzStart.Scale()->Z());
  const double rx = shortOfEdge(*xyStart.XSamplingScale(), xyStart.Scale()->X());
  ASSERT_GT(std::fabs(rz), 1e-3) << "a box whose grid lines miss its edge";
  ASSERT_GT(std::fabs(rx), 1e-3) << "a box whose grid lines miss its edge";

  // z: the scene z of 3 m, less the arrow's.
  const double z = (3 - f.Z0) * kz - zArrow;
  EXPECT_NEAR(SceneObject<TGLXYZGrid>("YZGridStart").Position()->Z(), z, 1e-5);
  EXPECT_NEAR(SceneObject<TGLXYZGrid>("YZGridEnd").Position()->Z(), z, 1e-5);
  EXPECT_NEAR(xzStart.Position()->Z(), z - rz, 1e-5);
  EXPECT_NEAR(SceneObject<TGLXYZGrid>("XZGridEnd").Position()->Z(), z - rz, 1e-5);
  // x: the scene x of -2 m (scene x runs against X), less the arrow's; the XY
  // grids shifted by their last line's gap.
  const double x = (f.X0 - -2) * kx - xArrow;
  EXPECT_NEAR(xyStart.Position()->X(), x + rx, 1e-5);
  EXPECT_NEAR(SceneObject<TGLXYZGrid>("XYGridEnd").Position()->X(), x + rx, 1e-5);
  EXPECT_NEAR(xzStart.Position()->X(), x, 1e-5);
  EXPECT_NEAR(SceneObject<TGLXYZGrid>("XZGridEnd").Position()->X(), x, 1e-5);
}

TEST_F(Gl3DCommands, TheDepthStepFollowsTheSmallestSampleStep) {
  struct TCase {
    double depth;  // of a window of 1000 samples: 0 m a sample, then 4 mm
    long double edit, editMin, radiusMin;
    float rvfn;
  };
  const TCase cases[] = {{0.0, 0.01L, 0.01L, 0.01L, 0.03f}, {4.0, 0.004L, 0.004L, 0.001L, 0.012f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.depth);
    // The one profile shown, its window depth metres deep.
    while (owner.project->SitesCount() > 0) owner.project->DelSite(0);
    shown_profiles::TShownProject shown(owner.project.get());
    shown.Add(shown_profiles::Deep(shown_profiles::Along(1, 1, 90, 100), 1000, c.depth, 0));
    Bound(QStringLiteral("3DPlane1"));
    auto& depthStep = Control<TDigitEdit>("dStepYEdit");
    auto& radius = Control<TDigitEdit>("RvDigitEdit");
    EXPECT_NEAR(static_cast<double>(depthStep.ValueReal()), static_cast<double>(c.edit), 1e-9);
    EXPECT_NEAR(static_cast<double>(depthStep.MinVal()), static_cast<double>(c.editMin), 1e-9);
    EXPECT_NEAR(static_cast<double>(depthStep.Step()), static_cast<double>(c.editMin), 1e-9);
    EXPECT_NEAR(static_cast<double>(radius.MinVal()), static_cast<double>(c.radiusMin), 1e-9);
    EXPECT_NEAR(static_cast<double>(radius.ValueReal()), c.rvfn, 1e-6);
    context.View3DWindowSlot()->Close();
    Application->ProcessMessages();
  }
}

}  // namespace
}  // namespace gl3d_commands_test
