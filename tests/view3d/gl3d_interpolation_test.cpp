// The 3D window's interpolation run with the planning program's real
// windows (offscreen) over three recorded profiles, one of them a GPS track:
// the same volume for any number of workers, the finish the user sees, the
// run without point arrays, the memory gate, an abort, a close and a second
// start while it runs, and the handlers of the radii. The window is reached
// as its user and the run's side meet it (view3d_user.h): its controls by
// name, its scene by object names, the run through IInterpolationRunWindow,
// the volume through the model file it saves.

#include "platform/rtl/streams.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timers.h"
#include "platform/ui/track_bar.h"
#include "platform/ui/up_down.h"
#include "profiledata/digit_edit.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_user.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/interpol_volume.h"
#include "view3d/memory_status.h"
#include "view3d/model_file.h"
#include "view3d/palette_dialog.h"
#include "view3d/range_selector.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace gl3d_interpolation_test {
namespace {

using volume_test_support::TFixedMemory;

using TFill = std::function<uint8_t(int32_t row, int32_t trace)>;

using view3d_user::FillPicture;
using view3d_user::TTicker;
using view3d_user::Waves;

// What a run left, as the model file the user saves holds it: the grid, the
// box the selectors show, the existing columns' voxels, the histogram and the
// map's counts.
struct TVolumeState {
  std::array<int32_t, 3> counts{};
  std::array<double, 6> box{};
  std::vector<uint8_t> voxels;
  std::array<int32_t, 256> histogram{};
  int32_t columns = 0, count1map = 0, count0map = 0;
  TModelHeader header;
  // The column (i, k) at i * CountZ + k, empty when it does not exist.
  std::vector<std::vector<uint8_t>> columnAt;
  bool operator==(const TVolumeState& o) const {
    return counts == o.counts && box == o.box && voxels == o.voxels && histogram == o.histogram &&
           columns == o.columns && count1map == o.count1map && count0map == o.count0map;
  }
};

using view3d_user::CountsOf;
using view3d_user::TShownCounts;

const QString kChangedQuestion = QStringLiteral("3D View was changed.\r\nSave 3D View?");

class Gl3DInterpolation : public TView3dRunTest {
protected:
  I3DViewWindow& Bound() const { return *context.View3DWindowSlot(); }
  QString Percent() const { return Caption("lbPercent"); }
  void StartRun() const { Control<TButton>("btnRunInterpol").Click(); }
  void Type(const char* edit, const char* text) const {
    view3d_user::TypeValue(Control<TDigitEdit>(edit), QString::fromLatin1(text));
  }

  // Two straight profiles 3 m along py at px 2 and 3, and a GPS track that
  // wanders across them, their pictures filled by fill, shown in the 3D
  // window from the project window's "3D View" menu over a plan of 10 x 4 m;
  // then (shortRuns) the steps 0.2 m along the plan and 0.1 m down, the radii
  // 0.3 and 0.15 m and 40 points near each voxel, typed as the user does.
  TForm& ShowThreeProfiles(const TFill& fill = Waves, bool shortRuns = true);

  // The box fitted to the profiles with the short runs' radius 0.3 m around
  // them (px 1.2 .. 3.89, py 0.7 .. 4.3, 5 m deep) at their steps.
  static constexpr const char* kShortGrid = "13 * 18 * 50 = 11700";

  // The status line's last panel: what a finished run tells.
  QString RunStatus() const {
    const TStatusBar& bar = Control<TStatusBar>("StatusBar1");
    return bar.Panel(bar.PanelCount() - 1).Text;
  }
  // The run went to its end: the status line tells its time and profiles
  // (a run clears it when it starts).
  bool Finished() const {
    static const QRegularExpression finished(QStringLiteral("^Interpolation finished in \\d+:\\d\\d:\\d\\d; "));
    return finished.match(RunStatus()).hasMatch();
  }

  // The model is marked changed: the open button asks first (answered
  // Cancel, which keeps it); unchanged, its file dialog (cancelled) comes at
  // once. The record of dialogs is cleared.
  bool ModelChanged() const {
    const size_t before = TDialogScript::Shown().size();
    TDialogScript::QueueAnswer(mrCancel);
    TDialogScript::QueueFiles({{}, std::nullopt});
    Control<TToolButton>("OpenToolButton").Click();
    Application->ProcessMessages();
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    const bool asked = std::any_of(shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end(),
                                   [](const TShownDialog& d) { return d.Text == kChangedQuestion; });
    TDialogScript::Reset();
    return asked;
  }

  // The user saves the model with the save button into a new file of the
  // test's folder; the file read back with the window-free reader.
  TVolumeState Saved() {
    const QString file = folder_.filePath(QStringLiteral("run%1.mp3dmodel").arg(++saves_));
    TDialogScript::QueueFiles({{}, std::vector<QString>{file}});
    Control<TToolButton>("SaveToolButton").Click();
    Application->ProcessMessages();
    TVolumeState s;
    for (const auto& [index, name] : std::array<std::pair<size_t, const char*>, 3>{
             {{0, "TBYZPosition"}, {2, "TBXYPosition"}, {4, "TBXZPosition"}}}) {
      s.box[index] = Control<TRangeSelector>(name).SelStart();
      s.box[index + 1] = Control<TRangeSelector>(name).SelEnd();
    }
    TFileStream stream(file, fmOpenRead);
    TModelHeader h;
    EXPECT_EQ(CheckModelFile(stream, h), mcOk) << file.toStdString();
    s.header = h;
    s.histogram = h.AreaCountAmp;
    s.count1map = h.Count1map, s.count0map = h.Count0map;
    s.counts = {h.CountX, h.CountY, h.CountZ};
    if (!h.HoldsVolume()) return s;
    T3DInterpol volume;
    EXPECT_TRUE(volume.createiMap(h.CountX, h.CountZ));
    EXPECT_TRUE(ReadModelMap(stream, volume, h.Count1map));
    EXPECT_TRUE(volume.createiPnt(h.CountY));
    EXPECT_TRUE(ReadModelColumns(stream, volume, {}));
    s.columnAt.resize(static_cast<size_t>(h.CountX) * h.CountZ);
    for (int32_t i = 0; i < h.CountX; ++i)
      for (int32_t k = 0; k < h.CountZ; ++k)
        if (const uint8_t* column = volume.MapAt(i, k) ? volume.Column(i, k) : nullptr) {
          ++s.columns;
          s.voxels.insert(s.voxels.end(), column, column + h.CountY);
          s.columnAt[static_cast<size_t>(i) * h.CountZ + k].assign(column, column + h.CountY);
        }
    return s;
  }

  // A finer grid (px 0.02, py 0.05 m) that one worker takes longer than a
  // poll over.
  void FineGrid() {
    Run().SetWorkerCount(1);
    Type("dStepXEdit", "0.05");
    Type("dStepZEdit", "0.02");
  }

  // Starts a run and calls work once, at the first tick after the workers
  // have done more than percent of the cells; answers whether it came.
  bool OnceDuringRun(double percent, const std::function<void()>& work) {
    bool came = false;
    IInterpolationRunWindow& run = Run();
    TTicker ticker([&] {
      if (came || !run.InterpolationRunning() || !Columns().VolumeHasColumns() || run.CalcPercent() <= percent) return;
      came = true;
      work();
    });
    StartRun();
    return came;
  }

  // The captions the progress label shows while work runs.
  std::vector<QString> CaptionsDuring(const std::function<void()>& work) {
    std::vector<QString> captions;
    TTicker record([&] {
      if (captions.empty() || captions.back() != Percent()) captions.push_back(Percent());
    });
    work();
    return captions;
  }

  TProjectForm* window = nullptr;
  std::unique_ptr<shown_profiles::TShownProject> shown_;
  std::vector<TProfile*> profiles_;
  TFixedMemory plenty_{8000, 0};
  QTemporaryDir folder_;
  int saves_ = 0;
};

// The suites by what they show, each its own entry of the test command (the
// runs take long on a busy machine): the volume a finished run leaves and what
// the window then shows; the memory a run needs and has; a run under way.
class Gl3DInterpolationVolume : public Gl3DInterpolation {};
class Gl3DInterpolationMemory : public Gl3DInterpolation {};
class Gl3DInterpolationDuringARun : public Gl3DInterpolation {
protected:
  // Gives a close (of the program when exit, else of the project window)
  // during a run of three changed profiles, and answers the project's
  // question after the run with answer.
  void CloseDuringARun(const std::function<void(TViviraMainForm&)>& give, bool exit, int answer);
};

TForm& Gl3DInterpolation::ShowThreeProfiles(const TFill& fill, bool shortRuns) {
  window = StartWithProjectWindow();
  if (!window) throw std::logic_error("no project window");
  TVandrelProject& project = *window->Project();
  while (project.SitesCount() > 0) project.DelSite(0);
  shown_ = std::make_unique<shown_profiles::TShownProject>(&project);
  profiles_.push_back(shown_->Add(shown_profiles::Along(2, 1, 0, 300)));
  profiles_.push_back(shown_->Add(shown_profiles::Along(3, 1, 0, 300)));
  std::vector<double> xs, ys;
  for (int t = 0; t < 300; ++t) {
    xs.push_back(1.5 + t * 0.007);
    ys.push_back(1.2 + 2.5 * std::sin(t * 0.01));
  }
  profiles_.push_back(shown_->AddGps(shown_profiles::Along(1.5, 1.2, 90), xs, ys));
  for (TProfile* profile : profiles_) FillPicture(*profile, fill);
  window->CreatePrjTreeView(nullptr);
  window->ZoomToModelRect(0, 5, 0, 5);
  FormProbe(*window).D3ViewMenu->Items(0)->Click();
  Application->ProcessMessages();
  EXPECT_EQ(Columns().TakeNearShapes().size(), 3u);
  Run().SetMemoryStatus(plenty_);
  if (!shortRuns) return View();
  // Steps 0.2 m along the plan and 0.1 m down; radii that keep a run short:
  // the vertical one typed small first, so that the horizontal one's
  // estimate gives the fewest points, 40 (0.3 m x 100 pixels a metre along x
  // 0.06 m x 20 a metre down = 36), then the vertical one typed as wanted
  // (it leaves the count be).
  Type("dStepXEdit", "0.2");
  Type("dStepZEdit", "0.2");
  Type("dStepYEdit", "0.1");
  Type("RvDigitEdit", "0.06");
  Type("REdit", "0.3");
  Type("RvDigitEdit", "0.15");
  // Ctrl+V fits the box to the profiles with the band of that radius around
  // them: px 1.2 .. 3.89 (the track's first and last points), py 0.7 .. 4.3
  // (the straight ones' ends), 5 m deep.
  SendWindowKey(View(), 'V', TShiftState{ssCtrl});
  Application->ProcessMessages();
  const std::array<std::pair<const char*, const char*>, 6> rows{{{"lbx1i", "1.20"},
                                                                 {"lbx2i", "3.89"},
                                                                 {"lby1i", "0.70"},
                                                                 {"lby2i", "4.30"},
                                                                 {"lbz1i", "-5.00"},
                                                                 {"lbz2i", "0.00"}}};
  for (const auto& [label, metres] : rows) EXPECT_EQ(Caption(label), QString::fromLatin1(metres)) << label;
  EXPECT_EQ(Caption("CountXYZLabel"), QString::fromLatin1(kShortGrid));
  EXPECT_EQ(Columns().NearPointCount(), 40);
  return View();
}

void Gl3DInterpolationDuringARun::CloseDuringARun(const std::function<void(TViviraMainForm&)>& give, bool exit,
                                                  int answer) {
  ShowThreeProfiles();
  FineGrid();
  TViviraMainForm& main = *ProgramMainWindow();
  window->Project()->isChange = true;
  const QString question = QStringLiteral("Save changed files?\n\r") + window->ProjectFileName();
  const QString told = exit ? QStringLiteral("The program exits once the 3D view's work has ended.")
                            : QStringLiteral("The project closes once the 3D view's work has ended.");
  const auto gone = [&] { return exit ? Application->Terminated() : main.ProjectWindows().empty(); };
  QString statusDuring;
  bool goneDuring = true;
  size_t askedDuring = 99;
  ASSERT_TRUE(OnceDuringRun(0, [&] {
    give(main);
    Application->ProcessMessages();
    statusDuring = FormProbe(*window).StatusBar->Panel(0).Text;
    askedDuring = TDialogScript::Shown().size();
    goneDuring = gone();
  }));
  EXPECT_FALSE(goneDuring) << "closed under the run";
  EXPECT_EQ(askedDuring, 0u) << "asked while the run went on";
  EXPECT_EQ(statusDuring, told);
  EXPECT_EQ(Percent(), QStringLiteral("Cancel")) << "the close stopped the run";
  // A close nobody remembered would never come: no use waiting for it.
  if (statusDuring != told) return;

  TDialogScript::QueueAnswer(answer);
  ASSERT_TRUE(ProcessMessagesUntil([] { return !TDialogScript::Shown().empty(); })) << "never asked";
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, question);
  if (answer == mrCancel) {
    Application->ProcessMessages();
    EXPECT_FALSE(gone()) << "Cancel took the close back";
    EXPECT_TRUE(window->Project()->isChange);
    EXPECT_EQ(FormProbe(*window).StatusBar->Panel(0).Text, QString()) << "nothing waits any more";
    return;
  }
  EXPECT_TRUE(ProcessMessagesUntil(gone)) << (exit ? "the program's loop went on" : "the window stayed");
  if (!exit) window = nullptr;
}

TEST_F(Gl3DInterpolationVolume, TheVolumeIsTheSameForOneTwoEightAndSixteenWorkersAndIsShownWhenDone) {
  ShowThreeProfiles();
  ASSERT_TRUE(Columns().TakeNearShapes()[2].isGPS);
  TCheckListBox& show = Control<TCheckListBox>("clbShow");
  // What the user sees after a run, before the save.
  const auto seenAfterRun = [&] {
    EXPECT_TRUE(ModelChanged());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+:\\d\\d:\\d\\d$")).match(Percent()).hasMatch())
        << Percent().toStdString();
    EXPECT_TRUE(Control<TToolButton>("SaveToolButton").Enabled());
    EXPECT_TRUE(Control<TToolButton>("LayerCutInterpolToolButton").Enabled());
    EXPECT_TRUE(Control<TButton>("btnRunInterpol").Enabled());
    EXPECT_TRUE(Control<TDigitEdit>("REdit").Enabled());
    EXPECT_FALSE(Control<TPanel>("Panel3").Visible());
    EXPECT_FALSE(Control<TButton>("AbortCalculateBtn").Visible());
    EXPECT_TRUE(show.Checked(view3d_user::ItemOf(show, QStringLiteral("Interpolation"))));
    EXPECT_FALSE(show.Checked(view3d_user::ItemOf(show, QStringLiteral("Profiles"))));
    EXPECT_EQ(Control<TPageControl>("PageControl1").ActivePageIndex(), 1);
  };
  for (const bool migration : {false, true}) {
    Control<TCheckBox>("ch3DMigration").SetChecked(migration);
    std::optional<TVolumeState> one;
    // Each run after the first is a second press of "Start interpolation" on
    // the box and steps the first one left.
    for (const int32_t workers : {8, 1, 2, 16}) {
      Run().SetWorkerCount(workers);
      StartRun();
      ASSERT_TRUE(Finished()) << RunStatus().toStdString();
      if (migration && workers == 16) seenAfterRun();
      const TVolumeState state = Saved();
      ASSERT_TRUE(state.header.HoldsVolume());
      if (!one) {
        one = state;
        int32_t data = 0;
        for (const uint8_t v : state.voxels) data += v != 127;
        EXPECT_GT(data, static_cast<int32_t>(state.voxels.size()) / 10) << "migration " << migration;
        EXPECT_EQ(std::accumulate(state.histogram.begin(), state.histogram.end(), 0),
                  state.count1map * state.counts[1])
            << "every voxel counted once";
        EXPECT_EQ(state.columns, state.count1map);
        EXPECT_GT(state.columns, 0);
      } else {
        EXPECT_TRUE(state == *one) << "migration " << migration << ", " << workers << " workers";
      }
    }
  }
  // The point arrays stay for the next run: a run with scarce memory makes
  // none (it tells of no low memory) and gives the same volume.
  TFixedMemory scarce(200, 0);
  Run().SetMemoryStatus(scarce);
  Control<TCheckBox>("ch3DMigration").SetChecked(false);
  const std::vector<QString> captions = CaptionsDuring([&] { StartRun(); });
  EXPECT_EQ(std::count(captions.begin(), captions.end(), QStringLiteral("LowRAM")), 0);
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(Saved().voxels.size() > 0);
}

TEST_F(Gl3DInterpolationVolume, AFinishedRunChecksAllFacePlanesAndShowsTheVolumeAsThreeCrossSections) {
  ShowThreeProfiles();
  // Whatever the user had unchecked before the run.
  TCheckListBox& xyz = Control<TCheckListBox>("clbXYZ");
  for (int item = 6; item < 12; ++item) view3d_user::CheckItem(xyz, item, false);
  for (const char* box : {"chYZ3visible", "chXY3visible", "chXZ3visible"}) Control<TCheckBox>(box).SetChecked(false);
  Control<TGroupBox>("GrBoxCrossSections").SetVisible(false);
  ASSERT_TRUE(Control<TCheckBox>("ch3plane").Checked());
  StartRun();
  ASSERT_TRUE(Finished());

  for (int item = 6; item < 12; ++item) EXPECT_TRUE(xyz.Checked(item)) << item;
  EXPECT_TRUE(Control<TGroupBox>("GrBoxCrossSections").Visible());
  for (const char* box : {"chYZ3visible", "chXY3visible", "chXZ3visible"})
    EXPECT_TRUE(Control<TCheckBox>(box).Checked()) << box;
  const std::vector<TGLPlane*> planes = view3d_user::FacePlanes(View());
  EXPECT_EQ(planes.size(), 6u);
  for (TGLPlane* plane : planes) EXPECT_TRUE(plane->Visible()) << plane->Name().toStdString();
  // Each track bar spans the boundaries in thousandths, lies inside them, and
  // the boundaries keep the volume's extent.
  for (const auto& [barName, boundariesName] : std::array<std::pair<const char*, const char*>, 3>{
           {{"TBYZ3ViewPosition", "TBYZViewPosition"},
            {"TBXY3ViewPosition", "TBXYViewPosition"},
            {"TBXZ3ViewPosition", "TBXZViewPosition"}}}) {
    SCOPED_TRACE(barName);
    const TTrackBar& bar = Control<TTrackBar>(barName);
    const TRangeSelector& boundaries = Control<TRangeSelector>(boundariesName);
    EXPECT_EQ(bar.Min(), std::lround(boundaries.SelStart()));
    EXPECT_EQ(bar.Max(), std::lround(boundaries.SelEnd()));
    EXPECT_GE(bar.Position(), boundaries.SelStart());
    EXPECT_LE(bar.Position(), boundaries.SelEnd());
  }
  // What the user reads: each boundaries row names the metres of the
  // volume's own row (the interpolation area's), two values, not one.
  const std::array<std::array<const char*, 4>, 3> rows{{{"lbX1", "lbX2", "lbx1i", "lbx2i"},
                                                         {"lbY1", "lbY2", "lby1i", "lby2i"},
                                                         {"lbZ1", "lbZ2", "lbz1i", "lbz2i"}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(Caption(row[2]).toStdString() + " .. " + Caption(row[3]).toStdString());
    EXPECT_NEAR(StrToFloat(Caption(row[0])), StrToFloat(Caption(row[2])), 0.006);
    EXPECT_NEAR(StrToFloat(Caption(row[1])), StrToFloat(Caption(row[3])), 0.006);
    EXPECT_GT(std::fabs(StrToFloat(Caption(row[0])) - StrToFloat(Caption(row[1]))), 0.1);
  }
  // The volume's corners as the saved model holds them (absolute px, depth,
  // py) are what the boundaries' rows name.
  const TVolumeState saved = Saved();
  ASSERT_TRUE(saved.header.HoldsVolume());
  const TVector3f a = saved.header.Start, b = saved.header.End;
  const std::array<std::array<float, 2>, 3> corners{{{std::min(a.X, b.X), std::max(a.X, b.X)},
                                                     {std::min(a.Z, b.Z), std::max(a.Z, b.Z)},
                                                     {std::min(a.Y, b.Y), std::max(a.Y, b.Y)}}};
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(rows[r][0]);
    EXPECT_NEAR(StrToFloat(Caption(rows[r][0])), corners[r][0], 0.006);
    EXPECT_NEAR(StrToFloat(Caption(rows[r][1])), corners[r][1], 0.006);
  }
}

// After a run the status line says that it finished, in what time and from
// how many profiles, and keeps saying it while the user works, until the next
// run starts.
TEST_F(Gl3DInterpolationVolume, TheStatusLineTellsTheFinishedRunsTimeAndProfilesUntilTheNextRun) {
  ShowThreeProfiles();
  EXPECT_EQ(RunStatus(), QString());
  StartRun();
  const QRegularExpression finished(QStringLiteral("^Interpolation finished in \\d+:\\d\\d:\\d\\d; profiles used: 3$"));
  EXPECT_TRUE(finished.match(RunStatus()).hasMatch()) << RunStatus().toStdString();
  // Seconds later, after the user moved a cross section: still there.
  const uint32_t until = GetTickCount() + 500;
  ProcessMessagesUntil([&] { return GetTickCount() > until; });
  TTrackBar& cross = Control<TTrackBar>("TBXY3ViewPosition");
  view3d_user::MoveTrackBar(cross, cross.Min());
  EXPECT_TRUE(finished.match(RunStatus()).hasMatch()) << RunStatus().toStdString();
  // The next run clears it while it works.
  QString during = QStringLiteral("not seen");
  EXPECT_TRUE(OnceDuringRun(10, [&] { during = RunStatus(); }));
  EXPECT_EQ(during, QString());
  EXPECT_TRUE(finished.match(RunStatus()).hasMatch()) << RunStatus().toStdString();
}

// Ctrl+M after a run cuts to the boundaries as the rows show them: the
// volume's extent, so the three cross sections stay on the screen.
TEST_F(Gl3DInterpolationVolume, CtrlMAfterARunLeavesTheVolumeOnTheScreen) {
  ShowThreeProfiles();
  ProgramMainWindow()->SetBackgroundColor3d(clBlack);
  StartRun();
  ASSERT_TRUE(Finished());
  // Only the volume is drawn: no axes, base plane or grids.
  TCheckListBox& show = Control<TCheckListBox>("clbShow");
  for (const QString& item : {QStringLiteral("Axis"), QStringLiteral("Plane"), QStringLiteral("XYZ Grid")})
    view3d_user::CheckItem(show, view3d_user::ItemOf(show, item), false);
  TGLStageViewer& viewer = Control<TGLStageViewer>("GLStageViewer1");
  const auto litPixels = [&] {
    const int before = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
    viewer.Invalidate();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > before; }));
    std::unique_ptr<TBitmap> frame(viewer.CreateSnapShotBitmap());
    int lit = 0;
    if (!frame) return lit;
    for (int y = 0; y < frame->Height(); y += 2)
      for (int x = 0; x < frame->Width(); x += 2) {
        // The volume's faces in the grey palette; the yellow frame of the
        // box around it (and its dim edges) is not the volume.
        const TColor c = frame->Canvas()->Pixels(x, y);
        const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        lit += r >= 16 && std::abs(r - g) <= 8 && std::abs(g - b) <= 8;
      }
    return lit;
  };
  const int uncut = litPixels();
  ASSERT_GT(uncut, 300) << "the volume is drawn";
  SendWindowKey(View(), 'M', TShiftState{ssCtrl});
  ASSERT_TRUE(Control<TSpeedButton>("btnCutXYZGrid").Down()) << "cut";
  EXPECT_GT(litPixels(), uncut * 9 / 10) << "the cut keeps the volume";
  SendWindowKey(View(), 'M', TShiftState{ssCtrl});
}

TEST_F(Gl3DInterpolationMemory, WithoutMemoryForThePointArraysTheRunReadsThePicturesToTheSameVolume) {
  ShowThreeProfiles();
  // Pictures of 3 x 100 x 300 points need 1 MB, the grid none: 201 MB.
  TFixedMemory scarce(200, 0);
  Run().SetMemoryStatus(scarce);
  const auto seen = [](const std::vector<QString>& captions, const char* text) {
    return std::find(captions.begin(), captions.end(), QString::fromLatin1(text)) != captions.end();
  };
  std::vector<QString> captions = CaptionsDuring([&] { StartRun(); });
  EXPECT_TRUE(seen(captions, "LowRAM"));
  EXPECT_TRUE(seen(captions, "RUN SLOW")) << "the pictures read, no point arrays";
  ASSERT_TRUE(Finished());
  const TVolumeState slow = Saved();
  // No point arrays were kept: the next run makes them anew (and tells of
  // the low memory again).
  captions = CaptionsDuring([&] { StartRun(); });
  EXPECT_TRUE(seen(captions, "LowRAM"));
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(Saved() == slow);

  // With the memory, the run makes them and keeps them: a run with scarce
  // memory after it makes none.
  Run().SetMemoryStatus(plenty_);
  StartRun();
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(Saved() == slow);
  Run().SetMemoryStatus(scarce);
  captions = CaptionsDuring([&] { StartRun(); });
  EXPECT_FALSE(seen(captions, "LowRAM"));
  EXPECT_FALSE(seen(captions, "RUN SLOW"));
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(Saved() == slow);
}

TEST_F(Gl3DInterpolationVolume, AllNoDataLeavesEveryVoxelOfTheMapInEntry127) {
  ShowThreeProfiles([](int32_t, int32_t) { return uint8_t{127}; });
  StartRun();
  ASSERT_TRUE(Finished());
  const TVolumeState saved = Saved();
  ASSERT_GT(saved.count1map, 0);
  EXPECT_EQ(saved.histogram[127], saved.counts[1] * saved.count1map);
  EXPECT_EQ(std::accumulate(saved.histogram.begin(), saved.histogram.end(), 0), saved.counts[1] * saved.count1map);
  EXPECT_TRUE(std::all_of(saved.voxels.begin(), saved.voxels.end(), [](uint8_t v) { return v == 127; }));
}

// What a worker holds of its own from its start, bytes: the points of its
// reference voxel (32001 records of a profile, a trace, a row and a weight,
// 4 bytes each), its near-point list (4000 records of three 16-bit values, a
// float and two 32-bit integers, 20 bytes with the float's alignment), its
// near list (500 profile numbers of 4 bytes), and per profile of the run
// what the ellipsoid holds of it (8 bytes) and its row shifts (a stamp, a
// flag and a place: 24 bytes).
long double WorkerBytes(size_t profiles) {
  return 32001.0L * 16 + 4000.0L * 20 + 500.0L * 4 + static_cast<long double>(profiles) * (8 + 24);
}

// What a run holds at its peak beside the map, whole MB up: the existing
// columns and the smoothing pass's copy of them (CountY bytes each, twice), a
// column reference and a copy offset of 8 bytes per map cell, a reference per
// map row, each profile's samples trace by trace (a byte a pixel, at most
// 4000 rows) for the workers, without point arrays (fast false) also each
// profile's row addresses and heights and its trace positions, and what the
// workers running at once hold of their own.
int64_t PeakMB(const TShownCounts& grid, int32_t count1map, const std::vector<TProfile*>& profiles, bool fast,
               int32_t workers) {
  long double bytes = 2.0L * grid.Y * count1map + 16.0L * grid.X * grid.Z + 8.0L * grid.X;
  for (TProfile* profile : profiles) {
    const TBitmap& picture = *profile->Settings()->Bmp;
    const long double rows = std::min(picture.Height(), 4000);
    bytes += picture.Width() * rows;
    if (!fast) bytes += 12 * rows + 8.0L * picture.Width();
  }
  bytes += workers * WorkerBytes(profiles.size());
  return static_cast<int64_t>(std::ceil(bytes / 1048576));
}

// The memory the interpolation box's hint names after the column map.
int64_t HintedRamMB(const QString& hint) {
  static const QRegularExpression ram(QStringLiteral("^RAM for Interpolation: (\\d+) mb$"));
  const QRegularExpressionMatch m = ram.match(hint);
  EXPECT_TRUE(m.hasMatch()) << hint.toStdString();
  return m.captured(1).toLongLong();
}

QString MemoryMessage(int64_t available, int64_t necessary) {
  return QStringLiteral("Insufficient memory to interpolation.\r\nFree RAM: %1 MB.\r\nNecessary RAM: %2 MB.")
      .arg(available)
      .arg(necessary);
}

// A volume the model file's figure fits in but whose run would not: the gate
// counts what the run holds, tells it, and allocates no column. The grid
// 360 x 125 x 269 (steps 0.01, 0.04 and 0.01 m) with most columns near a
// profile (R 1 m), four workers.
TEST_F(Gl3DInterpolationMemory, TheGateRefusesAVolumeWhoseEstimateFitsButWhosePeakDoesNot) {
  ShowThreeProfiles();
  Run().SetWorkerCount(4);
  Type("dStepXEdit", "0.01");
  Type("dStepZEdit", "0.01");
  Type("dStepYEdit", "0.04");
  Type("REdit", "1");
  const TShownCounts grid = CountsOf(Caption("CountXYZLabel"));
  ASSERT_EQ(grid.X, 360);
  ASSERT_EQ(grid.Y, 125);
  // A first refusal, on memory for the map alone; it reads the pictures
  // (too little memory for point arrays).
  TFixedMemory none(1, 0);
  Run().SetMemoryStatus(none);
  TDialogScript::QueueAnswer(mrOk);
  const std::vector<QString> captions = CaptionsDuring([&] { StartRun(); });
  ASSERT_NE(std::find(captions.begin(), captions.end(), QStringLiteral("RUN SLOW")), captions.end());
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  TDialogScript::Reset();
  // The map's counts and the model file's figure the hint names.
  const std::optional<T3DInterpol::TMapCounts> cells = Columns().MapColumns();
  ASSERT_TRUE(cells.has_value());
  const int64_t estimate =
      HintedRamMB(Control<TGroupBox>("GrBoxInterpolation").Hint()) -
      std::llround(static_cast<long double>(grid.Y) * cells->Count0map / 1048576);
  const int64_t peak = PeakMB(grid, cells->Count1map, profiles_, false, 4);
  ASSERT_GE(estimate, 5) << "a volume of some size";
  ASSERT_GT(peak, estimate + 2);

  TFixedMemory fits(estimate, 0);
  Run().SetMemoryStatus(fits);
  TDialogScript::QueueAnswer(mrOk);
  StartRun();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u) << "refused";
  EXPECT_EQ(TDialogScript::Shown()[0].Text, MemoryMessage(estimate, peak));
  TDialogScript::Reset();
  EXPECT_FALSE(Columns().VolumeHasColumns());
  EXPECT_EQ(Percent(), QStringLiteral("Cancel"));
  EXPECT_FALSE(Finished());
  EXPECT_FALSE(ModelChanged());

  // With the peak free, the same run passes the gate (and is aborted once
  // its workers write).
  TFixedMemory enough(peak, 0);
  Run().SetMemoryStatus(enough);
  bool columns = false;
  const bool ran = OnceDuringRun(0, [&] {
    columns = Columns().VolumeHasColumns();
    Control<TButton>("AbortCalculateBtn").Click();
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_TRUE(columns);
}

// Each worker running at once holds its own buffers: over the short runs'
// grid the gate asks for the run's peak with those of 1, 8 and 16 workers,
// refuses a megabyte less, and lets the run go with the whole figure free.
TEST_F(Gl3DInterpolationMemory, TheGateCountsTheBuffersOfEveryWorkerRunningAtOnce) {
  ShowThreeProfiles();
  const TShownCounts grid = CountsOf(Caption("CountXYZLabel"));
  const std::optional<T3DInterpol::TMapCounts> cells = Columns().MapColumns();
  ASSERT_TRUE(cells.has_value());
  // Without memory for point arrays the run reads the pictures.
  for (const int32_t workers : {1, 8, 16}) {
    SCOPED_TRACE(workers);
    Run().SetWorkerCount(workers);
    const int64_t peak = PeakMB(grid, cells->Count1map, profiles_, false, workers);
    TFixedMemory short1(peak - 1, 0);
    Run().SetMemoryStatus(short1);
    TDialogScript::QueueAnswer(mrOk);
    StartRun();
    ASSERT_EQ(TDialogScript::Shown().size(), 1u) << "refused";
    EXPECT_EQ(TDialogScript::Shown()[0].Text, MemoryMessage(peak - 1, peak));
    TDialogScript::Reset();
    EXPECT_FALSE(Columns().VolumeHasColumns());
    EXPECT_FALSE(Finished());
  }
  // Sixteen workers' buffers are some 9 MB of the figure.
  EXPECT_GE(PeakMB(grid, cells->Count1map, profiles_, false, 16) - PeakMB(grid, cells->Count1map, profiles_, false, 0),
            9);
  TFixedMemory whole(PeakMB(grid, cells->Count1map, profiles_, false, 16), 0);
  Run().SetMemoryStatus(whole);
  StartRun();
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_TRUE(Finished());
}

// The grid 360 x 250 x 269 (steps 0.01, 0.02 and 0.01 m) with every column
// near a profile (R 5 m) needs some 55 MB with two workers: refused by the
// free memory, and by the run's limit less the heap in use.
TEST_F(Gl3DInterpolationMemory, TheMemoryGateTellsBothFiguresAndAllocatesNothing) {
  ShowThreeProfiles();
  Run().SetWorkerCount(2);
  Type("dStepXEdit", "0.01");
  Type("dStepYEdit", "0.02");
  Type("dStepZEdit", "0.01");
  Type("REdit", "5");
  const TShownCounts grid = CountsOf(Caption("CountXYZLabel"));
  ASSERT_EQ(grid.X * grid.Z, 360 * 269);
  struct TCase {
    int64_t free, heap, available;
  };
  // The limit of a run, 2048 MB, less the heap and the reserve of 400 MB.
  for (const TCase c : {TCase{20, 100, 20}, TCase{1900, 1630, 18}}) {
    TFixedMemory memory(c.free, c.heap);
    Run().SetMemoryStatus(memory);
    TDialogScript::QueueAnswer(mrOk);
    StartRun();
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    const QString text = TDialogScript::Shown()[0].Text;
    TDialogScript::Reset();
    EXPECT_EQ(Percent(), QStringLiteral("Cancel"));
    EXPECT_FALSE(Control<TPanel>("Panel3").Visible());
    EXPECT_FALSE(Control<TProgressBar>("ProgressBar").Visible());
    EXPECT_FALSE(Control<TButton>("AbortCalculateBtn").Visible());
    EXPECT_FALSE(Columns().VolumeHasColumns());
    EXPECT_FALSE(Finished());
    EXPECT_FALSE(ModelChanged());
    // The map's counts, made anew as the run made them.
    const std::optional<T3DInterpol::TMapCounts> cells = Columns().MapColumns();
    ASSERT_TRUE(cells.has_value());
    EXPECT_EQ(cells->Count1map, grid.X * grid.Z) << "every column near";
    const int64_t necessary = PeakMB(grid, cells->Count1map, profiles_, false, 2);
    EXPECT_GT(necessary, c.available);
    EXPECT_EQ(text, MemoryMessage(c.available, necessary));
  }
  // The abort flag was left clear: the next run (with the memory) goes to
  // its end.
  Run().SetMemoryStatus(plenty_);
  Type("dStepXEdit", "0.2");
  Type("dStepZEdit", "0.2");
  Type("REdit", "0.3");
  StartRun();
  EXPECT_TRUE(Finished());
}

// While the workers fill the columns the caption and the bar tell how far
// they are, in the migration as in the Turbo mode: from 0, not from the 100 %
// of the step before, through values between that grow (the smoothing pass
// then counts from 0 again). The run cannot end before they are seen on a
// fast machine either: past the first 70 % of the rows the poll of the
// user-interface thread hands the worker its rows a few at a time (4, 2 for
// the last 16), and every fifth poll shows the progress. Over the 270 rows of
// a 0.01 m step that is some 25 chunks, so at least four captions below
// 100 %; each is recorded at the poll's pass of the message loop, as it is.
// Fewer columns a row (0.05 m) keep the run short.
TEST_F(Gl3DInterpolationDuringARun, TheProgressGrowsFromZeroWhileTheWorkersRunInEveryMode) {
  ShowThreeProfiles();
  FineGrid();
  Type("dStepXEdit", "0.01");
  Type("dStepZEdit", "0.05");
  const QRegularExpression percent(QStringLiteral("^(\\d+\\.\\d\\d)%$"));
  IInterpolationRunWindow& run = Run();
  const TProgressBar& bar = Control<TProgressBar>("ProgressBar");
  for (const bool migration : {false, true}) {
    SCOPED_TRACE(migration ? "migration" : "Turbo");
    Control<TCheckBox>("ch3DMigration").SetChecked(migration);
    // The captions and bar positions seen from the volume's columns on
    // (the workers' first pass) to the first step back.
    std::vector<double> captions;
    std::vector<int> positions;
    bool passEnded = false;
    {
      // At every pass of the message loop, which each poll of the run makes
      // (a timer of a millisecond may miss a quick one).
      QTimer record;
      QObject::connect(&record, &QTimer::timeout, [&] {
        if (passEnded || !run.InterpolationRunning() || !Columns().VolumeHasColumns()) return;
        const QRegularExpressionMatch m = percent.match(Percent());
        if (!m.hasMatch()) return;
        const double value = m.captured(1).toDouble();
        if (!captions.empty() && value < captions.back()) {
          passEnded = true;
          return;
        }
        if (captions.empty() || value != captions.back()) captions.push_back(value);
        if (positions.empty() || bar.Position() != positions.back()) positions.push_back(bar.Position());
      });
      record.start(0);
      StartRun();
    }
    ASSERT_TRUE(Finished()) << "the run went to its end";
    ASSERT_TRUE(passEnded) << "the smoothing pass counted anew";
    ASSERT_FALSE(captions.empty());
    EXPECT_LT(captions.front(), 1) << "the pass starts from 0";
    EXPECT_GE(std::count_if(captions.begin(), captions.end(), [](double v) { return v > 0 && v < 100; }), 3)
        << "captions seen: " << captions.size();
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 0);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(std::count_if(positions.begin(), positions.end(), [](int p) { return p > 0 && p < 100; }), 2);
  }
}

TEST_F(Gl3DInterpolationDuringARun, AnAbortKeepsTheRowsDoneAndShowsCancelASecondLater) {
  ShowThreeProfiles();
  FineGrid();
  std::chrono::steady_clock::time_point aborted{};
  bool wasVisible = false;
  TButton& abort = Control<TButton>("AbortCalculateBtn");
  std::vector<QString> captions = CaptionsDuring([&] {
    // The rows of the profiles (py 1 to 4 of 0 to 4) are reached after a
    // quarter of the cells.
    OnceDuringRun(40, [&] {
      wasVisible = abort.Visible();
      abort.Click();
      aborted = std::chrono::steady_clock::now();
    });
  });
  ASSERT_NE(aborted, std::chrono::steady_clock::time_point{}) << "the run reached its workers";
  EXPECT_TRUE(wasVisible);
  EXPECT_GE(std::chrono::steady_clock::now() - aborted, std::chrono::milliseconds(1000));
  EXPECT_EQ(Percent(), QStringLiteral("Cancel"));
  EXPECT_EQ(std::count(captions.begin(), captions.end(), QStringLiteral("99.50%")), 0) << "nothing stretched";
  EXPECT_FALSE(Finished());
  EXPECT_FALSE(Control<TPanel>("Panel3").Visible());
  EXPECT_FALSE(abort.Visible());
  EXPECT_FALSE(Control<TProgressBar>("ProgressBar").Visible());
  EXPECT_TRUE(Control<TButton>("btnRunInterpol").Enabled());
  EXPECT_FALSE(ModelChanged());
  // The columns done stay; those of the rows not reached are as made. The
  // abort flag is clear again: the save's loop ends with "Ok", not "Cancel".
  const TVolumeState state = Saved();
  EXPECT_EQ(Percent(), QStringLiteral("Ok"));
  ASSERT_TRUE(state.header.HoldsVolume());
  const auto data = std::count_if(state.voxels.begin(), state.voxels.end(), [](uint8_t v) { return v != 127; });
  EXPECT_GT(data, 0);
  int32_t untouched = 0;
  const int32_t countX = state.counts[0], countZ = state.counts[2];
  for (int32_t k = 0; k < countZ; ++k) {
    const std::vector<uint8_t>& column = state.columnAt[static_cast<size_t>(countX - 1) * countZ + k];
    untouched += !column.empty() && std::all_of(column.begin(), column.end(), [](uint8_t b) { return b == 127; });
  }
  EXPECT_GT(untouched, 0) << "the last row was not reached";
}

TEST_F(Gl3DInterpolationDuringARun, EscapeThroughTheMainWindowsKeyHookAbortsARun) {
  ShowThreeProfiles();
  FineGrid();
  const bool pressed = OnceDuringRun(0, [&] { SendWindowKey(View(), VK_ESCAPE, {}); });
  ASSERT_TRUE(pressed);
  EXPECT_EQ(Percent(), QStringLiteral("Cancel"));
  EXPECT_FALSE(Finished());
  EXPECT_FALSE(Control<TButton>("AbortCalculateBtn").Visible());
  EXPECT_FALSE(ModelChanged());
  // Without a run the abort button is hidden and Escape leaves the next
  // loop be: the save after it ends with "Ok".
  SendWindowKey(View(), VK_ESCAPE, {});
  EXPECT_TRUE(Saved().header.HoldsVolume());
  EXPECT_EQ(Percent(), QStringLiteral("Ok"));
}

TEST_F(Gl3DInterpolationDuringARun, ASecondStartAndTheGridControlsWaitForTheRun) {
  ShowThreeProfiles();
  FineGrid();
  IInterpolationRunWindow& run = Run();
  const bool checked = OnceDuringRun(0, [&] {
    for (const char* name : {"btnRunInterpol", "dStepXEdit", "dStepYEdit", "dStepZEdit", "REdit", "RvDigitEdit",
                             "ch3DMigration", "TBYZPosition", "TBXYPosition", "TBXZPosition", "OpenToolButton",
                             "SaveToolButton", "Delete3DToolButton", "LayerCutInterpolToolButton"})
      EXPECT_FALSE(Control<TControl>(name).Enabled()) << name;
    EXPECT_TRUE(Control<TButton>("AbortCalculateBtn").Enabled());
    // A second start (the button's click, as a program gives it) returns at
    // once and leaves the volume's columns.
    ASSERT_TRUE(Columns().VolumeHasColumns());
    Control<TButton>("btnRunInterpol").Click();
    EXPECT_TRUE(Columns().VolumeHasColumns());
    EXPECT_TRUE(run.InterpolationRunning());
  });
  EXPECT_TRUE(checked);
  EXPECT_TRUE(Finished()) << "the run went to its end";
  EXPECT_TRUE(Control<TButton>("btnRunInterpol").Enabled());
  EXPECT_TRUE(Control<TDigitEdit>("dStepXEdit").Enabled());
  EXPECT_TRUE(Control<TToolButton>("OpenToolButton").Enabled());
  EXPECT_TRUE(ModelChanged());
}

TEST_F(Gl3DInterpolationDuringARun, ClosingTheWindowDuringARunClosesItOnceTheWorkersEnded) {
  ShowThreeProfiles();
  FineGrid();
  const bool closed = OnceDuringRun(0, [&] {
    Bound().Close();
    EXPECT_TRUE(View().Visible()) << "the close waits for the run";
  });
  ASSERT_TRUE(closed);
  EXPECT_EQ(Percent(), QStringLiteral("Cancel")) << "the close aborted the run";
  EXPECT_FALSE(Finished());
  Application->ProcessMessages();
  EXPECT_FALSE(View().Visible());
  EXPECT_FALSE(Columns().MapColumns().has_value()) << "the volume went";
  EXPECT_TRUE(Columns().TakeNearShapes().empty()) << "the profiles went";
}

// A close given during a run, of the project window (Close Project, its close
// button) or of the program: nothing is asked while the run stops, the
// project window's status line says at once that the close waits, and the
// close comes then with the project's question: Cancel keeps the window with
// its changed project, No closes it, or ends the program.
TEST_F(Gl3DInterpolationDuringARun, CloseProjectDuringARunWaitsForItsEndAndCancelKeepsTheWindow) {
  CloseDuringARun([](TViviraMainForm& main) { main.ExecuteCommand(TMainCommand::CloseProject, &main); }, false,
                  mrCancel);
}

TEST_F(Gl3DInterpolationDuringARun, TheProjectWindowsCloseButtonDuringARunWaitsForItsEndAndNoClosesIt) {
  CloseDuringARun([this](TViviraMainForm&) { UserCloseWindow(*window); }, false, mrNo);
}

TEST_F(Gl3DInterpolationDuringARun, TheProgramsCloseDuringARunWaitsForItsEndAndNoEndsTheProgram) {
  CloseDuringARun([](TViviraMainForm& main) { UserCloseWindow(main); }, true, mrNo);
}

TEST_F(Gl3DInterpolationDuringARun, AProjectWindowGoingDuringARunStopsTheWorkersBeforeItsProfilesGo) {
  ShowThreeProfiles();
  FineGrid();
  const bool gone = OnceDuringRun(0, [&] {
    // What a closing project window does before it goes.
    The3DViewWindow(context).Close();
    window->Project()->isChange = false;
    window->Free();
    window = nullptr;
    EXPECT_EQ(Bound().Owner_UnitForm(), nullptr);
  });
  ASSERT_TRUE(gone);
  EXPECT_EQ(Percent(), QStringLiteral("Cancel"));
  EXPECT_FALSE(Finished());
  Application->ProcessMessages();
  EXPECT_FALSE(View().Visible());
  EXPECT_FALSE(Columns().MapColumns().has_value()) << "the volume went";
}

// Every control whose handler rebuilds the faces from the columns or reads
// them, by name.
const std::vector<const char*> kColumnReaders{
    "TBYZViewPosition",  "TBXYViewPosition",  "TBXZViewPosition",  "iXStartViewUpDown",  "iXEndViewUpDown",
    "iZStartViewUpDown", "iZEndViewUpDown",   "iYStartViewUpDown", "iYEndViewUpDown",    "ch3plane",
    "TBYZ3ViewPosition", "TBXY3ViewPosition", "TBXZ3ViewPosition", "iXStart3ViewUpDown", "iZStart3ViewUpDown",
    "iYStart3ViewUpDown", "chYZ3visible",     "chXY3visible",      "chXZ3visible",       "clbShow",
    "PalTabSheet",       "iXStartUpDown",     "iXEndUpDown",       "iZStartUpDown",      "iZEndUpDown",
    "iYStartUpDown",     "iYEndUpDown"};

// While the workers write the columns, the boundaries, their up-downs, the
// cross sections, "3 plane", the show list and the palettes are disabled;
// what still reaches the faces (the program moving a boundary or checking
// the show list's "Interpolation", the palette dialog, the main window's cut
// key) waits for the run's end, which builds the faces of the new volume.
TEST_F(Gl3DInterpolationDuringARun, DuringARunWhatReadsTheColumnsIsDisabledAndTheFacesWaitForItsEnd) {
  ShowThreeProfiles();
  FineGrid();
  // The boundaries opened to the whole range (their handlers move the
  // grids), the grids hidden again.
  for (const char* name : {"TBYZViewPosition", "TBXZViewPosition", "TBXYViewPosition"}) {
    TRangeSelector& s = Control<TRangeSelector>(name);
    view3d_user::MoveRange(s, s.Min(), s.Max());
  }
  context.Window3DKeys().HidePlaneGrids();
  MakePropertyPalMakerForm();
  std::vector<bool> before;
  for (const char* name : kColumnReaders) before.push_back(Control<TControl>(name).Enabled());
  const auto facePlanes = [&] { return view3d_user::BoxChildren<TGLBaseSceneObject>(View(), 4).size(); };
  size_t planesDuring = 99;
  const bool used = OnceDuringRun(5, [&] {
    for (const char* name : kColumnReaders) EXPECT_FALSE(Control<TControl>(name).Enabled()) << name;
    TRangeSelector& boundary = Control<TRangeSelector>("TBYZViewPosition");
    boundary.SetSelStart(boundary.SelStart() + 50);
    PropertyPalMakerForm->ChangeInterpolPal();
    TCheckListBox& show = Control<TCheckListBox>("clbShow");
    show.SetChecked(view3d_user::ItemOf(show, QStringLiteral("Interpolation")), true);
    show.OnClickCheck(&show);
    Control<TCheckBox>("ch3plane").Click();
    context.Window3DKeys().ClickCutGrid();
    for (int i = 0; i < 20; ++i) Application->ProcessMessages();
    planesDuring = facePlanes();
  });
  PropertyPalMakerForm->Free();
  ASSERT_TRUE(used);
  EXPECT_EQ(planesDuring, 0u) << "no face was built from the columns being written";
  EXPECT_TRUE(Finished());
  EXPECT_EQ(facePlanes(), 6u) << "the end built them";
  for (size_t i = 0; i < kColumnReaders.size(); ++i)
    EXPECT_EQ(Control<TControl>(kColumnReaders[i]).Enabled(), before[i]) << kColumnReaders[i];
}

// In the run's finish, while it shows the elapsed time and messages run, the
// model is already marked changed, the guarded controls are still disabled
// and "Abort calculation" is gone (Escape aborts nothing); the close
// question's Yes then saves the whole new volume over the model's file.
TEST_F(Gl3DInterpolationDuringARun, TheRunsEndKeepsItsControlsAndAClosesYesSavesTheWholeVolume) {
  ShowThreeProfiles();
  StartRun();
  ASSERT_TRUE(Finished());
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("run.mp3dmodel"));
  TDialogScript::QueueFiles({{}, std::vector<QString>{name}});
  Control<TToolButton>("SaveToolButton").Click();
  ASSERT_EQ(Bound().Caption(), name);
  const qint64 saved = QFileInfo(name).size();
  ASSERT_GT(saved, 1856);

  IInterpolationRunWindow& run = Run();
  const QRegularExpression elapsed(QStringLiteral("^\\d+:\\d\\d:\\d\\d$"));
  bool inFinish = false, changed = false, abortShown = true;
  std::vector<std::string> enabled;
  TTicker watch([&] {
    if (inFinish || !run.InterpolationRunning() || !elapsed.match(Percent()).hasMatch()) return;
    inFinish = true;
    // The open button's click, as the program gives it while the button
    // is disabled: a changed model is asked about first.
    changed = ModelChanged();
    abortShown = Control<TButton>("AbortCalculateBtn").Visible();
    for (const char* control : {"btnRunInterpol", "dStepXEdit", "dStepYEdit", "dStepZEdit", "REdit", "RvDigitEdit",
                                "ch3DMigration", "TBYZPosition", "OpenToolButton", "SaveToolButton",
                                "Delete3DToolButton"})
      if (Control<TControl>(control).Enabled()) enabled.push_back(control);
    SendWindowKey(View(), VK_ESCAPE, {});
  });
  StartRun();
  ASSERT_TRUE(inFinish);
  EXPECT_TRUE(changed) << "marked changed before messages ran";
  EXPECT_FALSE(abortShown);
  EXPECT_TRUE(enabled.empty()) << enabled.front();
  EXPECT_TRUE(Finished()) << "not cancelled";
  EXPECT_TRUE(elapsed.match(Percent()).hasMatch()) << "not cancelled";
  EXPECT_TRUE(Control<TDigitEdit>("dStepXEdit").Enabled());
  EXPECT_TRUE(Control<TToolButton>("SaveToolButton").Enabled());
  EXPECT_TRUE(Control<TToolButton>("LayerCutInterpolToolButton").Enabled());

  TDialogScript::QueueAnswer(mrYes);
  Bound().Close();
  Application->ProcessMessages();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, kChangedQuestion);
  EXPECT_FALSE(View().Visible());
  EXPECT_EQ(QFileInfo(name).size(), saved) << "the whole volume again, not an empty model";
}

// The project window deletes every site while the 3D window shows their
// profiles: they leave its scene and lists at once, Ctrl+V finds none, and
// "Start interpolation" is refused: there is no profile to take.
TEST_F(Gl3DInterpolationVolume, DeletingEverySiteTakesItsProfilesOutAndARunBuildsNothingFromThem) {
  ShowThreeProfiles();
  const auto profilePlanes = [&] { return view3d_user::BoxChildren<TGLBaseSceneObject>(View(), 2).size(); };
  ASSERT_GT(profilePlanes(), 0u);
  TVandrelProject& project = *window->Project();
  while (project.SitesCount() > 0) project.DelSite(0);
  window->CreatePrjTreeView(nullptr);
  Application->ProcessMessages();
  EXPECT_TRUE(Columns().TakeNearShapes().empty());
  EXPECT_EQ(profilePlanes(), 0u);
  SendWindowKey(View(), 'V', TShiftState{ssCtrl});
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrOk);
  StartRun();
  Application->ProcessMessages();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  TDialogScript::Reset();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, QStringLiteral("No profile with data is shown in the 3D View: there is nothing to interpolate."));
  EXPECT_FALSE(Finished());
  EXPECT_FALSE(Columns().VolumeHasColumns());
  EXPECT_FALSE(ModelChanged());
  const std::optional<T3DInterpol::TMapCounts> cells = Columns().MapColumns();
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(cells->Count1map, 0) << "no column lies near a profile";
}

// A profile deleted while the workers read its picture: the run stops first
// (Cancel), the profile leaves the scene, and the next run uses the others.
TEST_F(Gl3DInterpolationDuringARun, AProfileDeletedDuringARunStopsTheRunBeforeItsPictureGoes) {
  ShowThreeProfiles();
  FineGrid();
  TVandrelProject& project = *window->Project();
  const bool deleted = OnceDuringRun(0, [&] {
    project.GetSite(0)->DelProfiles(0);
  });
  ASSERT_TRUE(deleted);
  EXPECT_EQ(Percent(), QStringLiteral("Cancel"));
  Application->ProcessMessages();
  EXPECT_EQ(Columns().TakeNearShapes().size(), 2u);
  StartRun();
  EXPECT_TRUE(Finished()) << "the next run went to its end";
  EXPECT_GT(Saved().count1map, 0);
}

TEST_F(Gl3DInterpolationVolume, TheRadiiGiveTheNeighbourPointCount) {
  ShowThreeProfiles(Waves, false);
  IInterpolationRunWindow& run = Run();
  // The first profile's picture in metres of the ground, whatever the box's
  // scale: 300 traces 1 cm apart, 100 samples over 5 m, so 100 pixels a
  // metre along and 20 down (the traces' span 2.99 m: within 1 %).
  const auto count = [](double r, double rv) {
    return static_cast<int32_t>(std::clamp<long double>(std::nearbyint(r * 100 * rv * 20), 40, 400));
  };
  const auto near = [](int32_t a, int32_t b) { return std::abs(a - b) <= 1 + b / 100; };
  const auto radius = [&](const char* edit) { return Control<TDigitEdit>(edit).ValueReal(); };
  EXPECT_PRED2(near, Columns().NearPointCount(), count(radius("REdit"), radius("RvDigitEdit"))) << "the start derives it";

  Type("REdit", "0.8");
  EXPECT_PRED2(near, Columns().NearPointCount(), count(0.8, radius("RvDigitEdit")));
  const int32_t atPointEight = Columns().NearPointCount();

  // The vertical radius leaves the count be; the next horizontal one takes
  // it.
  Type("RvDigitEdit", "0.5");
  EXPECT_EQ(Columns().NearPointCount(), atPointEight);
  // A run takes R without estimating anew (stopped by the memory gate before
  // its map).
  TFixedMemory none(0, 0);
  run.SetMemoryStatus(none);
  TDialogScript::QueueAnswer(mrOk);
  StartRun();
  TDialogScript::Reset();
  run.SetMemoryStatus(plenty_);
  EXPECT_EQ(Columns().NearPointCount(), atPointEight);

  // The count stays within 40 .. 400.
  for (const char* r : {"0.01", "5"}) {
    Type("REdit", r);
    EXPECT_PRED2(near, Columns().NearPointCount(), count(QString::fromLatin1(r).toDouble(), 0.5)) << r;
  }
  Type("REdit", "0.01");
  EXPECT_EQ(Columns().NearPointCount(), 40);
  Type("RvDigitEdit", "1");
  Type("REdit", "5");
  EXPECT_EQ(Columns().NearPointCount(), 400);

  // The mode follows "3D Migration" at the press: radii too small for the
  // profiles' traces are told of in the Turbo mode only (a migration takes
  // its own neighbourhood). The memory gate ends each run before its map.
  Type("REdit", "0.004");
  run.SetMemoryStatus(none);
  for (const bool migration : {false, true}) {
    Control<TCheckBox>("ch3DMigration").SetChecked(migration);
    TDialogScript::QueueAnswer(migration ? mrOk : mrNo);
    StartRun();
    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    TDialogScript::Reset();
    ASSERT_EQ(shown.size(), 1u) << migration;
    EXPECT_EQ(shown[0].Text.startsWith(QStringLiteral("Insufficient memory")), migration)
        << shown[0].Text.toStdString();
  }
  run.SetMemoryStatus(plenty_);
  // A click on the progress caption stops a run.
  Control<TCheckBox>("ch3DMigration").SetChecked(false);
  Type("REdit", "0.3");
  Type("RvDigitEdit", "0.15");
  Run().SetWorkerCount(1);
  Type("dStepXEdit", "0.05");
  Type("dStepZEdit", "0.02");
  Type("dStepYEdit", "0.1");
  EXPECT_TRUE(OnceDuringRun(0, [&] { Control<TLabel>("lbPercent").Click(); }));
  EXPECT_EQ(Percent(), QStringLiteral("Cancel"));
  EXPECT_FALSE(Finished());
}

// A finished run's status belongs to its window: the next project's 3D
// window starts with an empty status line, and its own run fills it.
TEST_F(Gl3DInterpolationVolume, ANewWindowShowsNoEarlierRunsStatus) {
  ShowThreeProfiles();
  StartRun();
  ASSERT_TRUE(Finished()) << RunStatus().toStdString();
  // Another project window's "3D View" > "New": the changed model's
  // question answered No, the window shows the new project's profile.
  TProjectForm& next = NewProject();
  shown_profiles::TShownProject other(next.Project());
  FillPicture(*other.Add(shown_profiles::Along(2, 1, 0, 300)));
  next.CreatePrjTreeView(nullptr);
  next.ZoomToModelRect(0, 5, 0, 5);
  TDialogScript::QueueAnswer(mrNo);
  FormProbe(next).D3ViewMenu->Items(0)->Click();
  Application->ProcessMessages();
  ASSERT_EQ(Bound().Owner_UnitForm(), &next);
  ASSERT_TRUE(View().Visible());
  EXPECT_EQ(RunStatus(), QString());
  StartRun();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Interpolation finished in \\d+:\\d\\d:\\d\\d; profiles used: 1$"))
                  .match(RunStatus())
                  .hasMatch())
      << RunStatus().toStdString();
}

// Start interpolation without a profile that has data: the user is told so
// and nothing is built; the window holds no volume and no changed model.
TEST_F(Gl3DInterpolationVolume, ARunWithoutAProfileIsRefusedWithAMessage) {
  struct TCase {
    const char* name;
    bool profile;  // one whose picture holds no rows
  };
  for (const TCase& c : {TCase{"no profile", false}, TCase{"a profile without a picture", true}}) {
    SCOPED_TRACE(c.name);
    shown_profiles::TShownProject shown(NextCaseWindow(window).Project());
    if (c.profile) {
      shown_profiles::TProfileSpec spec = shown_profiles::Along(2, 1, 0, 300);
      spec.picture = false;
      shown.Add(spec);
    }
    window->CreatePrjTreeView(nullptr);
    window->ZoomToModelRect(0, 5, 0, 5);
    FormProbe(*window).D3ViewMenu->Items(0)->Click();
    Application->ProcessMessages();
    ASSERT_TRUE(View().Visible());
    Run().SetMemoryStatus(plenty_);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    StartRun();
    Application->ProcessMessages();
    const std::vector<TShownDialog> shown3d = TDialogScript::Shown();
    TDialogScript::Reset();
    ASSERT_EQ(shown3d.size(), 1u);
    EXPECT_EQ(shown3d[0].Text,
              QStringLiteral("No profile with data is shown in the 3D View: there is nothing to interpolate."));
    EXPECT_EQ(RunStatus(), QString());
    EXPECT_FALSE(Columns().VolumeHasColumns());
    EXPECT_FALSE(ModelChanged());
    Bound().Close();
    Application->ProcessMessages();
  }
}

// The radius the window proposes at its start passes its own check at the
// start of a run: a lone GPS track whose fixes lie 0.5 m apart (209 m, the
// plan showing 50 m of it) wants a radius above half that spacing; the
// proposal for straight profiles 0.5 m apart (2.1 times their spacing) needs
// no raise and stays. The run is stopped by the memory gate before its map:
// its only message is the gate's.
TEST_F(Gl3DInterpolationMemory, TheFirstProposalPassesTheWindowsOwnRadiusCheck) {
  struct TCase {
    const char* name;
    bool gps;
    double least;               // the check's threshold: half the trace spacing (m)
    std::optional<double> kept; // the proposal that needs no raise
  };
  for (const TCase& c : {TCase{"a GPS track", true, 0.25, std::nullopt},
                         TCase{"straight profiles", false, 0.005, 1.05}}) {
    SCOPED_TRACE(c.name);
    shown_profiles::TShownProject shown(NextCaseWindow(window).Project());
    if (c.gps) {
      std::vector<double> xs, ys;
      for (int t = 0; t < 419; ++t) xs.push_back(5), ys.push_back(0.5 * t);
      FillPicture(*shown.AddGps(shown_profiles::Along(5, 0, 0), xs, ys));
      window->CreatePrjTreeView(nullptr);
      window->ZoomToModelRect(-20, 30, 0, 50);
    } else {
      for (int i = 0; i < 3; ++i) FillPicture(*shown.Add(shown_profiles::Along(2 + 0.5 * i, 1, 0, 300)));
      window->CreatePrjTreeView(nullptr);
      window->ZoomToModelRect(0, 5, 0, 5);
    }
    FormProbe(*window).D3ViewMenu->Items(0)->Click();
    Application->ProcessMessages();
    ASSERT_TRUE(View().Visible());
    const long double proposed = Control<TDigitEdit>("REdit").ValueReal();
    EXPECT_GT(proposed, c.least);
    if (c.kept) {
      EXPECT_NEAR(proposed, *c.kept, 1e-9);
    }
    TFixedMemory none(0, 0);
    Run().SetMemoryStatus(none);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    StartRun();
    const std::vector<TShownDialog> shown3d = TDialogScript::Shown();
    TDialogScript::Reset();
    Run().SetMemoryStatus(plenty_);
    ASSERT_EQ(shown3d.size(), 1u);
    EXPECT_TRUE(shown3d[0].Text.startsWith(QStringLiteral("Insufficient memory"))) << shown3d[0].Text.toStdString();
    Bound().Close();
    Application->ProcessMessages();
  }
}

}  // namespace
}  // namespace gl3d_interpolation_test
