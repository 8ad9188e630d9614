// The 3D window beside the project window it serves, when that window goes
// (planning program's real windows, offscreen): the project window's close
// asks the 3D window first and a Cancel there keeps both open; a model saved
// at that question is in the project file then saved; a project window freed
// while the 3D window is idle or in any phase of a run leaves the 3D window
// nothing of its profiles to read, and another project window's "3D View"
// then shows only its own.

#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace gl3d_owner_going_test {
namespace {

using volume_test_support::FileBytes;

const QString kChangedQuestion = QStringLiteral("3D View was changed.\r\nSave 3D View?");

class Gl3DOwnerGoing : public TView3dRunTest {
protected:
  QString Percent() const { return Caption("lbPercent"); }
  void StartRun() const {
    Control<TButton>("btnRunInterpol").Click();
    Application->ProcessMessages();
  }
  void Type(const char* edit, const char* text) const {
    view3d_user::TypeValue(Control<TDigitEdit>(edit), QString::fromLatin1(text));
  }
  void CtrlV() const {
    SendWindowKey(View(), 'V', TShiftState{ssCtrl});
    Application->ProcessMessages();
  }

  // The run went to its end: the status line tells its time and profiles.
  bool Finished() const {
    const TStatusBar& bar = Control<TStatusBar>("StatusBar1");
    static const QRegularExpression finished(QStringLiteral("^Interpolation finished in \\d+:\\d\\d:\\d\\d; "));
    return finished.match(bar.Panel(bar.PanelCount() - 1).Text).hasMatch();
  }

  // What the scene shows of profiles: their planes and walls (tag 2), their
  // markers and lines (tags from 100 on).
  size_t ProfileObjects() const {
    return view3d_user::ChildrenOf<TGLBaseSceneObject>(SceneObject<TGLBaseSceneObject>("DummyCube1"),
                                                       [](intptr_t tag) { return tag == 2 || tag >= 100; })
        .size();
  }

  // The interpolation box's ends in metres as its captions show them: px,
  // py, depth.
  std::array<double, 6> BoxCaptions() const {
    std::array<double, 6> ends{};
    const std::array<const char*, 6> labels{"lbx1i", "lbx2i", "lby1i", "lby2i", "lbz1i", "lbz2i"};
    for (size_t i = 0; i < labels.size(); ++i) ends[i] = Caption(labels[i]).toDouble();
    return ends;
  }

  // Project window A: two straight profiles 3 m along py at px 2 and 3 (the
  // first with an object marker and a polyline) and a GPS track across
  // them, their pictures filled.
  TProjectForm& ProjectA() {
    TProjectForm& a = NewProject();
    shownA_ = std::make_unique<shown_profiles::TShownProject>(a.Project());
    shown_profiles::TProfileSpec first = shown_profiles::Along(2, 1, 0, 300);
    first.objects = {record_fixtures::TObjectFields{150, 40, QStringLiteral("pipe"), 0x0000FF, 0, 0}};
    first.polylines = {record_fixtures::TPolylineFields{0x00FF00, 2, QStringLiteral("layer"), {{10, 50}, {200, 60}}}};
    for (TProfile* p : {shownA_->Add(first), shownA_->Add(shown_profiles::Along(3, 1, 0, 300))})
      view3d_user::FillPicture(*p);
    std::vector<double> xs, ys;
    for (int t = 0; t < 300; ++t) {
      xs.push_back(1.5 + t * 0.007);
      ys.push_back(1.2 + 2.5 * std::sin(t * 0.01));
    }
    view3d_user::FillPicture(*shownA_->AddGps(shown_profiles::Along(1.5, 1.2, 90), xs, ys));
    return a;
  }

  // The interpolation box's selections (thousandths of a scene unit) along
  // px, py and down.
  std::array<std::pair<double, double>, 3> BoxSelections() const {
    std::array<std::pair<double, double>, 3> box{};
    const std::array<const char*, 3> names{"TBYZPosition", "TBXYPosition", "TBXZPosition"};
    for (size_t i = 0; i < names.size(); ++i) {
      const TRangeSelector& s = Control<TRangeSelector>(names[i]);
      box[i] = {s.SelStart(), s.SelEnd()};
    }
    return box;
  }

  // Project window B: one straight profile 2 m along px from (1, 2).
  TProjectForm& ProjectB() {
    TProjectForm& b = NewProject();
    shownB_ = std::make_unique<shown_profiles::TShownProject>(b.Project());
    view3d_user::FillPicture(*shownB_->Add(shown_profiles::Along(1, 2, 90, 200)));
    return b;
  }

  // The project window's profiles shown through its "3D View" > "New" over a
  // plan of 5 x 5 m; steps 0.2 m along the plan and 0.1 m down, radii 0.3
  // and 0.15 m, typed as the user does (fine: steps of 0.05 and 0.02 m along
  // the plan and one worker, so a run takes several polls).
  void ShowIn3D(TProjectForm& window, bool fine = false) {
    window.CreatePrjTreeView(nullptr);
    window.ZoomToModelRect(0, 5, 0, 5);
    FormProbe(window).D3ViewMenu->Items(0)->Click();
    Application->ProcessMessages();
    Run().SetMemoryStatus(plenty_);
    Type("dStepXEdit", fine ? "0.05" : "0.2");
    Type("dStepZEdit", fine ? "0.02" : "0.2");
    Type("dStepYEdit", "0.1");
    Type("REdit", "0.3");
    Type("RvDigitEdit", "0.15");
    if (fine) Run().SetWorkerCount(1);
  }

  // The dialogs shown since the last reset: message texts, or the kind of a
  // file dialog.
  static std::vector<QString> Asked() {
    std::vector<QString> asked;
    for (const TShownDialog& d : TDialogScript::Shown())
      asked.push_back(d.Kind == dkMessageBox ? d.Text : d.Kind == dkSaveFile ? QStringLiteral("<save dialog>")
                                                                           : QStringLiteral("<other dialog>"));
    return asked;
  }

  volume_test_support::TFixedMemory plenty_{8000, 0};
  std::unique_ptr<shown_profiles::TShownProject> shownA_, shownB_;
  QTemporaryDir folder_;
};

// ---- a Cancel at the 3D window's question ---------------------------------------------------------

struct TKeeping {
  const char* name;
  int answer;
  bool saveDialog;
};
void PrintTo(const TKeeping& keeping, std::ostream* os) { *os << keeping.name; }

class Gl3DOwnerKept : public Gl3DOwnerGoing, public ::testing::WithParamInterface<TKeeping> {};

// A finished run left the model unsaved; the user closes the project window
// (its project unchanged) and keeps the model at the 3D window's question:
// Cancel, or Yes and then Cancel in the save dialog. Nothing else is asked;
// the project window stays open with its project, and the 3D window keeps
// serving it: Ctrl+V fits the box (whole until then) to its profiles and
// "Start interpolation" runs to its end again.
TEST_P(Gl3DOwnerKept, TheProjectWindowStaysOpenAndThe3DWindowServesIt) {
  const TKeeping& c = GetParam();
  ASSERT_NE(StartWithProjectWindow(), nullptr);
  TProjectForm& a = ProjectA();
  ShowIn3D(a);
  // The box, fitted to the profiles when shown, dragged open to the whole
  // range.
  for (const char* name : {"TBYZPosition", "TBXYPosition", "TBXZPosition"}) {
    TRangeSelector& selector = Control<TRangeSelector>(name);
    view3d_user::MoveRange(selector, selector.Min(), selector.Max());
  }
  const std::array<std::pair<double, double>, 3> whole = BoxSelections();
  StartRun();
  ASSERT_TRUE(Finished());
  const size_t shownObjects = ProfileObjects();
  ASSERT_EQ(shownObjects, 6u + 2u) << "two planes or walls a profile, a marker and a line";
  a.Project()->isChange = false;
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(c.answer);
  if (c.saveDialog) TDialogScript::QueueFiles({{}, std::nullopt});
  a.Close();
  Application->ProcessMessages();
  Application->ProcessMessages();
  std::vector<QString> expected{kChangedQuestion};
  if (c.saveDialog) expected.push_back(QStringLiteral("<save dialog>"));
  EXPECT_EQ(Asked(), expected);
  const std::vector<IProjectWindowCommands*>& open = ProgramMainWindow()->ProjectWindows();
  ASSERT_TRUE(std::find(open.begin(), open.end(), &a) != open.end()) << "the project window closed";
  EXPECT_TRUE(a.Visible());
  EXPECT_EQ(a.Project()->SitesCount(), 3);
  EXPECT_TRUE(View().Visible());
  EXPECT_EQ(FormProbe(a).D3ViewMenu->Items(0)->Caption(), QStringLiteral("&Restore")) << "still its 3D view";
  EXPECT_EQ(ProfileObjects(), shownObjects);

  // Ctrl+V: the box, whole before, narrows to the profiles (after the
  // question of the changed model, answered No); the straight profiles'
  // planes stand inside it.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrNo);
  CtrlV();
  EXPECT_EQ(Asked(), std::vector<QString>{kChangedQuestion});
  const std::array<std::pair<double, double>, 3> fitted = BoxSelections();
  for (size_t axis = 0; axis < 3; ++axis) {
    EXPECT_GE(fitted[axis].first, whole[axis].first - 0.01) << axis;
    EXPECT_LE(fitted[axis].second, whole[axis].second + 0.01) << axis;
  }
  for (size_t axis : {0u, 1u})
    EXPECT_LT(fitted[axis].second - fitted[axis].first, (whole[axis].second - whole[axis].first) / 2) << axis;
  const std::vector<TGLPlane*> planes = view3d_user::BoxChildren<TGLPlane>(View(), 2);
  ASSERT_EQ(planes.size(), 4u) << "front and back of the two straight profiles";
  for (const TGLPlane* plane : planes) {
    const double x = 1000 * plane->Position()->X(), z = 1000 * plane->Position()->Z();
    EXPECT_TRUE(x >= fitted[0].first - 0.01 && x <= fitted[0].second + 0.01) << x;
    EXPECT_TRUE(z >= fitted[1].first - 0.01 && z <= fitted[1].second + 0.01) << z;
  }
  StartRun();
  EXPECT_TRUE(Finished());
  EXPECT_EQ(Columns().TakeNearShapes().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Answers, Gl3DOwnerKept,
                         ::testing::Values(TKeeping{"Cancel", mrCancel, false},
                                           TKeeping{"YesThenTheSaveDialogCancelled", mrYes, true}),
                         [](const ::testing::TestParamInfo<TKeeping>& info) { return std::string(info.param.name); });

// ---- the order of the questions ------------------------------------------------------------------

// A saved project's window closes with an unsaved model: Yes to the 3D
// window's question saves the model (named in the save dialog), which the
// project lists, so the project's own question comes next, for the project
// file only. Yes writes the model's entry: the reopened project lists it in
// its "3D View" menu. No leaves the file as it was saved.
TEST_F(Gl3DOwnerGoing, AModelSavedAtThe3DQuestionIsInTheProjectFileSavedAfterIt) {
  struct TCase {
    const char* name;
    int projectAnswer;
    bool listed;
  };
  const TCase cases[] = {{"Yes to the project", mrYes, true}, {"No to the project", mrNo, false}};
  ASSERT_NE(StartWithProjectWindow(), nullptr);
  TViviraMainForm& main = *ProgramMainWindow();
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;
    TProjectForm& a = ProjectA();
    const QString project = folder_.filePath(QStringLiteral("survey%1.mpsgpr").arg(n));
    TDialogScript::Reset();
    TDialogScript::QueueFiles({{}, std::vector<QString>{project}});
    main.ExecuteCommand(TMainCommand::SaveProjectAs, &main);
    ASSERT_TRUE(QFileInfo::exists(project));
    ASSERT_FALSE(a.Project()->isChange);
    const QByteArray saved = FileBytes(project);
    ShowIn3D(a);
    StartRun();
    ASSERT_TRUE(Finished());

    const QString model = folder_.filePath(QStringLiteral("model%1.mp3dmodel").arg(n));
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrYes);
    TDialogScript::QueueFiles({{}, std::vector<QString>{model}});
    TDialogScript::QueueAnswer(c.projectAnswer);
    a.Close();
    Application->ProcessMessages();
    Application->ProcessMessages();
    EXPECT_EQ(Asked(), (std::vector<QString>{kChangedQuestion, QStringLiteral("<save dialog>"),
                                             QStringLiteral("Save changed files?\n\r") + project}));
    EXPECT_TRUE(main.ProjectWindows().size() == 1u) << "the project window closed, the blank one stays";
    EXPECT_FALSE(View().Visible());
    EXPECT_TRUE(QFileInfo::exists(model));
    if (!c.listed) {
      EXPECT_EQ(FileBytes(project), saved) << "the project file as it was saved";
    }

    main.OpenPoject(project);
    Application->ProcessMessages();
    auto* reopened = dynamic_cast<TProjectForm*>(main.ActiveProjectWindow());
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->ProjectFileName(), project);
    std::vector<QString> models;
    TMenuItem& menu = *FormProbe(*reopened).D3ViewMenu;
    for (int i = 2; i < menu.Count(); ++i) models.push_back(StripAmpersands(menu.Items(i)->Caption()));
    EXPECT_EQ(models, c.listed ? std::vector<QString>{model} : std::vector<QString>{});
    reopened->Project()->isChange = false;
    reopened->Free();
  }
}

// ---- the project window freed -----------------------------------------------------------------------

// The phases of the 3D window in which its project window is freed.
enum TPhase : uint8_t { phIdle, phWorkers, phSmoothing, phEndHold };

struct TGoing {
  const char* name;
  TPhase phase;
};
void PrintTo(const TGoing& going, std::ostream* os) { *os << going.name; }

class Gl3DOwnerFreed : public Gl3DOwnerGoing, public ::testing::WithParamInterface<TGoing> {
protected:
  // Starts a run and calls work once, at the first tick in phase: while the
  // workers write the volume's columns (its progress growing), in the
  // smoothing pass (the progress counts from 0 again) or in the hold after the
  // end (the progress label tells the run's time). Answers whether it came.
  bool OnceIn(TPhase phase, const std::function<void()>& work) {
    static const QRegularExpression elapsed(QStringLiteral("^\\d+:\\d\\d:\\d\\d$"));
    IInterpolationRunWindow& run = Run();
    bool came = false, again = false;
    double last = -1;
    view3d_user::TTicker ticker([&] {
      if (came || !run.InterpolationRunning() || !Columns().VolumeHasColumns()) return;
      const double percent = run.CalcPercent();
      if (percent < last) again = true;
      last = percent;
      const bool now = phase == phWorkers     ? !again && percent > 0
                       : phase == phSmoothing ? again && percent > 0 && percent < 100
                                              : elapsed.match(Percent()).hasMatch();
      if (!now) return;
      came = true;
      work();
    });
    StartRun();
    return came;
  }
};

// Project window A is freed (without its closing questions) while the 3D
// window shows its three profiles: idle after a finished run, or in a phase
// of a run. The 3D window stays open and shows nothing of them; Ctrl+V finds
// no profile to fit the box to and a run is refused: there is no profile to
// take. Project window B's "3D View" > "New" then asks about a model a run
// finished, and shows B's one profile only: Ctrl+V fits the box to the band
// of radius R around it and a run takes it.
TEST_P(Gl3DOwnerFreed, NothingOfItsProfilesStaysAndAnotherWindowsViewShowsOnlyItsOwn) {
  const TGoing& c = GetParam();
  ASSERT_NE(StartWithProjectWindow(), nullptr);
  TProjectForm* a = &ProjectA();
  ShowIn3D(*a, c.phase != phIdle);
  ASSERT_EQ(ProfileObjects(), 6u + 2u);
  const auto freeA = [&a] {
    a->Free();
    a = nullptr;
  };
  if (c.phase == phIdle) {
    StartRun();
    ASSERT_TRUE(Finished());
    freeA();
  } else {
    ASSERT_TRUE(OnceIn(c.phase, freeA)) << "the phase did not come";
  }
  Application->ProcessMessages();
  ASSERT_FALSE(Run().InterpolationRunning());
  EXPECT_TRUE(View().Visible());
  ASSERT_EQ(ProfileObjects(), 0u) << "the profiles' planes, walls, markers and lines";
  EXPECT_TRUE(Columns().TakeNearShapes().empty());
  const std::array<double, 6> box = BoxCaptions();
  CtrlV();
  EXPECT_EQ(BoxCaptions(), box) << "no profile to fit the box to";
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  StartRun();
  EXPECT_EQ(Asked(), std::vector<QString>{
                         QStringLiteral("No profile with data is shown in the 3D View: there is nothing to interpolate.")});
  const std::optional<T3DInterpol::TMapCounts> none = Columns().MapColumns();
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->Count1map, 0) << "no column lies near a profile";

  // A run that reached its finish changed the model; one stopped before
  // left it as it was.
  const bool changed = c.phase == phIdle || c.phase == phEndHold;
  TProjectForm& b = ProjectB();
  TDialogScript::Reset();
  if (changed) TDialogScript::QueueAnswer(mrNo);
  ShowIn3D(b);
  EXPECT_EQ(Asked(), changed ? std::vector<QString>{kChangedQuestion} : std::vector<QString>{});
  EXPECT_EQ(FormProbe(b).D3ViewMenu->Items(0)->Caption(), QStringLiteral("&Restore"));
  EXPECT_EQ(ProfileObjects(), 2u) << "the two planes of B's profile, nothing of A's";
  EXPECT_EQ(Columns().TakeNearShapes().size(), 1u);
  // B's profile runs along px 1 .. 3 at py 2: the box fits it along px,
  // with the band of the radius R of the edit.
  CtrlV();
  const double R = static_cast<double>(Control<TDigitEdit>("REdit").ValueReal());
  EXPECT_NEAR(BoxCaptions()[0], 1.0 - R, 0.006);
  EXPECT_NEAR(BoxCaptions()[1], 3.0 + R, 0.006);
  StartRun();
  EXPECT_TRUE(Finished());
  const std::optional<T3DInterpol::TMapCounts> near = Columns().MapColumns();
  ASSERT_TRUE(near.has_value());
  EXPECT_GT(near->Count1map, 0);
}

INSTANTIATE_TEST_SUITE_P(Phases, Gl3DOwnerFreed,
                         ::testing::Values(TGoing{"Idle", phIdle}, TGoing{"WorkersPass", phWorkers},
                                           TGoing{"SmoothingPass", phSmoothing}, TGoing{"EndHold", phEndHold}),
                         [](const ::testing::TestParamInfo<TGoing>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gl3d_owner_going_test
