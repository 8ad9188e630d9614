// The 3D window's interpolation run with the planning program's real
// windows (offscreen) over three recorded profiles, one of them a GPS track:
// the same volume for any number of workers, the finish the user sees, the
// run without point arrays, the memory gate, an abort, a close and a second
// start while it runs, and the handlers of the radii.

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timers.h"
#include "platform/ui/track_bar.h"
#include "platform/ui/up_down.h"
#include "platform/ui/keys.h"
#include "profiledata/digit_edit.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/status_bar.h"
#include "scene3d/objects.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/plan/project_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/view3d/interpolation_run_env.h"
#include "tests/view3d/shown_profiles_env.h"
#include "tests/view3d/view3d_window_env.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/calc_thread.h"
#include "view3d/interpol_volume.h"
#include "view3d/profile_3d.h"
#include "view3d/range_selector.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace gl3d_interpolation_test {
namespace {

using volume_test_support::TFixedMemory;

using interpolation_run_env::FineGrid;
using interpolation_run_env::OnceDuringRun;
using interpolation_run_env::TFill;
using interpolation_run_env::TTicker;
using interpolation_run_env::Waves;

// What a run left: the grid, the box the selectors show, the existing
// columns' voxels and the histogram.
struct TVolumeState {
  std::array<int32_t, 3> counts{};
  std::array<double, 6> box{};
  std::vector<uint8_t> voxels;
  std::array<int32_t, 256> histogram{};
  int32_t columns = 0;
  bool operator==(const TVolumeState&) const = default;
};

TVolumeState StateOf(const Tgl3DForm& view) {
  TVolumeState s;
  const T3DInterpol& v = *view.D3Interpol;
  s.counts = {v.CountX(), v.CountY(), v.CountZ()};
  s.box = {view.TBYZPosition->SelStart(), view.TBYZPosition->SelEnd(), view.TBXYPosition->SelStart(),
           view.TBXYPosition->SelEnd(),   view.TBXZPosition->SelStart(), view.TBXZPosition->SelEnd()};
  for (int32_t i = 0; i < v.CountX(); ++i)
    for (int32_t k = 0; k < v.CountZ(); ++k)
      if (const uint8_t* column = v.Column(i, k)) {
        ++s.columns;
        s.voxels.insert(s.voxels.end(), column, column + v.CountY());
      }
  s.histogram = view.AreaCountAmp;
  return s;
}

class Gl3DInterpolation : public TView3dWindowTest {
protected:
  Tgl3DForm& ShowThreeProfiles(const TFill& fill = Waves, bool shortRuns = true) {
    window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    return profiles_.Show(*window, fill, shortRuns);
  }

  void TearDown() override {
    if (gl3DForm) gl3DForm->MemoryStatus = &SystemMemoryStatus();
    TView3dWindowTest::TearDown();
  }

  TProjectForm* window = nullptr;
  interpolation_run_env::TThreeProfiles profiles_;
  TFixedMemory& plenty_ = profiles_.plenty_;
};

TEST_F(Gl3DInterpolation, TheVolumeIsTheSameForOneTwoEightAndSixteenWorkersAndIsShownWhenDone) {
  Tgl3DForm& view = ShowThreeProfiles();
  ASSERT_TRUE(view.arProfile[2]->isGPS);
  for (const bool migration : {false, true}) {
    view.ch3DMigration->SetChecked(migration);
    std::optional<TVolumeState> one;
    // Each run after the first is a second press of "Start interpolation" on
    // the box and steps the first one left.
    for (const int32_t workers : {8, 1, 2, 16}) {
      view.NumberOfProcessors = workers;
      view.isChange = false;
      view.btnRunInterpol->Click();
      ASSERT_TRUE(view.D3Interpol->HasColumns());
      const TVolumeState state = StateOf(view);
      if (!one) {
        one = state;
        int32_t data = 0;
        for (const uint8_t v : state.voxels) data += v != 127;
        EXPECT_GT(data, static_cast<int32_t>(state.voxels.size()) / 10) << "migration " << migration;
        EXPECT_EQ(std::accumulate(state.histogram.begin(), state.histogram.end(), 0), view.Count1map * view.CountY)
            << "every voxel counted once";
        EXPECT_EQ(state.columns, view.Count1map);
      } else {
        EXPECT_TRUE(state == *one) << "migration " << migration << ", " << workers << " workers";
      }
    }
  }
  // What the user sees after a run.
  EXPECT_TRUE(view.isChange);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+:\\d\\d:\\d\\d$")).match(view.lbPercent->Caption()).hasMatch())
      << view.lbPercent->Caption().toStdString();
  EXPECT_TRUE(view.SaveToolButton->Enabled());
  EXPECT_TRUE(view.LayerCutInterpolToolButton->Enabled());
  EXPECT_TRUE(view.btnRunInterpol->Enabled());
  EXPECT_TRUE(view.REdit->Enabled());
  EXPECT_FALSE(view.Panel3->Visible());
  EXPECT_FALSE(view.AbortCalculateBtn->Visible());
  EXPECT_TRUE(view.clbShow->Checked(siInterpolation));
  EXPECT_FALSE(view.clbShow->Checked(siProfiles));
  EXPECT_EQ(view.PageControl1->ActivePageIndex(), 1);
  EXPECT_TRUE(view.flSaveProfileCoord) << "the point arrays stay for the next run";
  EXPECT_EQ(view.arProfile[0]->CntAr[0], 300);
  EXPECT_NE(view.arProfile[0]->PntAr[0], nullptr);
  for (const auto& worker : view.ProcTread) EXPECT_EQ(worker, nullptr);
  view.isChange = false;
}

TEST_F(Gl3DInterpolation, AFinishedRunChecksAllFacePlanesAndShowsTheVolumeAsThreeCrossSections) {
  Tgl3DForm& view = ShowThreeProfiles();
  // Whatever the user had unchecked before the run.
  for (int item = 6; item < 12; ++item) view.clbXYZ->SetChecked(item, false);
  for (TCheckBox* box : {view.chYZ3visible, view.chXY3visible, view.chXZ3visible}) box->SetChecked(false);
  view.GrBoxCrossSections->SetVisible(false);
  ASSERT_TRUE(view.Visible3plane);
  view.btnRunInterpol->Click();
  ASSERT_TRUE(view.VolumeHoldsData());

  for (int item = 6; item < 12; ++item) EXPECT_TRUE(view.clbXYZ->Checked(item)) << item;
  EXPECT_TRUE(view.GrBoxCrossSections->Visible());
  for (TCheckBox* box : {view.chYZ3visible, view.chXY3visible, view.chXZ3visible})
    EXPECT_TRUE(box->Checked()) << box->Name().toStdString();
  for (TGLPlane* plane : view.FacePlanes) {
    ASSERT_NE(plane, nullptr);
    EXPECT_TRUE(plane->Visible()) << plane->Name().toStdString();
  }
  // Each track bar spans the volume in thousandths and lies inside the
  // boundaries, which keep the volume's extent.
  struct TAxis {
    TTrackBar* bar;
    TRangeSelector* boundaries;
    float start, end;
  };
  for (const TAxis a : {TAxis{view.TBYZ3ViewPosition, view.TBYZViewPosition, view.iXStart, view.iXEnd},
                        TAxis{view.TBXY3ViewPosition, view.TBXYViewPosition, view.iZStart, view.iZEnd},
                        TAxis{view.TBXZ3ViewPosition, view.TBXZViewPosition, view.iYStart, view.iYEnd}}) {
    SCOPED_TRACE(a.bar->Name().toStdString());
    EXPECT_EQ(a.bar->Min(), std::lround(static_cast<double>(a.start) * 1000));
    EXPECT_EQ(a.bar->Max(), std::lround(static_cast<double>(a.end) * 1000));
    EXPECT_GE(a.bar->Position(), a.boundaries->SelStart());
    EXPECT_LE(a.bar->Position(), a.boundaries->SelEnd());
    EXPECT_NEAR(a.boundaries->SelStart(), static_cast<double>(a.start) * 1000, 1e-3);
    EXPECT_NEAR(a.boundaries->SelEnd(), static_cast<double>(a.end) * 1000, 1e-3);
  }
  // What the user reads: each boundaries row names the metres of the
  // volume's own row (the interpolation area's), two values, not one.
  const std::array<std::array<TLabel*, 4>, 3> rows{{{view.lbX1, view.lbX2, view.lbx1i, view.lbx2i},
                                                    {view.lbY1, view.lbY2, view.lby1i, view.lby2i},
                                                    {view.lbZ1, view.lbZ2, view.lbz1i, view.lbz2i}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[2]->Caption().toStdString() + " .. " + row[3]->Caption().toStdString());
    EXPECT_NEAR(StrToFloat(row[0]->Caption()), StrToFloat(row[2]->Caption()), 0.006);
    EXPECT_NEAR(StrToFloat(row[1]->Caption()), StrToFloat(row[3]->Caption()), 0.006);
    EXPECT_GT(std::fabs(StrToFloat(row[0]->Caption()) - StrToFloat(row[1]->Caption())), 0.1);
  }
  view.isChange = false;
}

// After a run the status line says that it finished, in what time and from
// how many profiles, and keeps saying it while the user works, until the next
// run starts.
TEST_F(Gl3DInterpolation, TheStatusLineTellsTheFinishedRunsTimeAndProfilesUntilTheNextRun) {
  Tgl3DForm& view = ShowThreeProfiles();
  const auto status = [&] { return view.StatusBar1->Panel(Tgl3DForm::RunStatusPanel).Text; };
  EXPECT_EQ(status(), QString());
  view.btnRunInterpol->Click();
  ASSERT_TRUE(view.VolumeHoldsData());
  const QRegularExpression finished(QStringLiteral("^Interpolation finished in \\d+:\\d\\d:\\d\\d; profiles used: 3$"));
  EXPECT_TRUE(finished.match(status()).hasMatch()) << status().toStdString();
  // Seconds later, after the user moved a cross section: still there.
  const uint32_t until = GetTickCount() + 500;
  ProcessMessagesUntil([&] { return GetTickCount() > until; });
  view.TBXY3ViewPosition->SetPosition(view.TBXY3ViewPosition->Min());
  Application->ProcessMessages();
  EXPECT_TRUE(finished.match(status()).hasMatch()) << status().toStdString();
  // The next run clears it while it works.
  QString during = QStringLiteral("not seen");
  EXPECT_TRUE(interpolation_run_env::OnceDuringRun(view, 10, [&] { during = status(); }));
  EXPECT_EQ(during, QString());
  EXPECT_TRUE(finished.match(status()).hasMatch()) << status().toStdString();
  view.isChange = false;
}

// Ctrl+M after a run cuts to the boundaries as the rows show them: the
// volume's extent, so the three cross sections stay on the screen.
TEST_F(Gl3DInterpolation, CtrlMAfterARunLeavesTheVolumeOnTheScreen) {
  Tgl3DForm& view = ShowThreeProfiles();
  ProgramMainWindow()->SetBackgroundColor3d(clBlack);
  view.btnRunInterpol->Click();
  ASSERT_TRUE(view.VolumeHoldsData());
  // Only the volume is drawn: no axes, base plane or grids.
  view.clbShow->SetChecked(siAxis, false);
  view.clbShow->SetChecked(siPlane, false);
  view.clbShow->SetChecked(siXYZGrid, false);
  view.clbShowClick(view.clbShow);
  TGLStageViewer& viewer = *view.GLStageViewer1;
  const auto litPixels = [&] {
    const int before = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
    viewer.Invalidate();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > before; }));
    std::unique_ptr<TBitmap> frame(viewer.CreateSnapShotBitmap());
    int lit = 0;
    if (!frame) return lit;
    for (int y = 0; y < frame->Height(); y += 2)
      for (int x = 0; x < frame->Width(); x += 2) lit += frame->Canvas()->Pixels(x, y) != clBlack;
    return lit;
  };
  const int uncut = litPixels();
  ASSERT_GT(uncut, 500) << "the volume is drawn";
  SendWindowKey(view, 'M', TShiftState{ssCtrl});
  ASSERT_TRUE(view.isClipping);
  EXPECT_GT(litPixels(), uncut * 9 / 10) << "the cut keeps the volume";
  SendWindowKey(view, 'M', TShiftState{ssCtrl});
  view.isChange = false;
}

TEST_F(Gl3DInterpolation, WithoutMemoryForThePointArraysTheRunReadsThePicturesToTheSameVolume) {
  Tgl3DForm& view = ShowThreeProfiles();
  // Pictures of 3 x 100 x 300 points need 1 MB, the grid none: 201 MB.
  TFixedMemory scarce(200, 0);
  view.MemoryStatus = &scarce;
  std::vector<QString> captions;
  {
    TTicker record([&] {
      if (captions.empty() || captions.back() != view.lbPercent->Caption()) captions.push_back(view.lbPercent->Caption());
    });
    view.btnRunInterpol->Click();
  }
  const auto seen = [&](const QString& text) { return std::find(captions.begin(), captions.end(), text) != captions.end(); };
  EXPECT_TRUE(seen(QStringLiteral("LowRAM")));
  EXPECT_TRUE(seen(QStringLiteral("RUN SLOW")));
  EXPECT_FALSE(view.flSaveProfileCoord);
  EXPECT_FALSE(view.FastInterpolation);
  EXPECT_EQ(view.arProfile[0]->PntAr[0], nullptr) << "no point arrays";
  EXPECT_EQ(view.arProfile[0]->CntAr[0], 300) << "the rows' counts all the same";
  ASSERT_TRUE(view.isChange);
  const TVolumeState slow = StateOf(view);

  view.MemoryStatus = &plenty_;
  view.isChange = false;
  view.btnRunInterpol->Click();
  EXPECT_TRUE(view.flSaveProfileCoord);
  EXPECT_NE(view.arProfile[0]->PntAr[0], nullptr);
  EXPECT_TRUE(StateOf(view) == slow);
  view.isChange = false;
}

TEST_F(Gl3DInterpolation, AllNoDataLeavesEveryVoxelOfTheMapInEntry127) {
  Tgl3DForm& view = ShowThreeProfiles([](int32_t, int32_t) { return uint8_t{127}; });
  view.btnRunInterpol->Click();
  ASSERT_GT(view.Count1map, 0);
  EXPECT_EQ(view.AreaCountAmp[127], view.CountY * view.Count1map);
  EXPECT_EQ(std::accumulate(view.AreaCountAmp.begin(), view.AreaCountAmp.end(), 0), view.CountY * view.Count1map);
  view.isChange = false;
}

// The grid 400 x 6000 x 1000 (steps 0.01, 0.001, 0.01 m) with most columns
// near a profile (R 5 m) needs some 1800 MB.
// What a run holds at its peak beside the map, whole MB up: the existing
// columns and the smoothing pass's copy of them (CountY bytes each, twice), a
// column reference and a copy offset of 8 bytes per map cell, a reference per
// map row, and each profile's samples trace by trace (a byte a pixel, at most
// 4000 rows) for the workers.
int64_t PeakMB(const Tgl3DForm& view) {
  long double bytes = 2.0L * view.CountY * view.Count1map + 16.0L * view.CountX * view.CountZ + 8.0L * view.CountX;
  for (const auto& profile : view.arProfile) {
    const TBitmap* picture = profile->Picture();
    const long double rows = std::min(picture->Height(), 4000);
    bytes += picture->Width() * rows;
    // Without point arrays also its row addresses and heights and its trace
    // positions.
    if (!view.FastInterpolation) bytes += 12 * rows + 8.0L * picture->Width();
  }
  return static_cast<int64_t>(std::ceil(bytes / 1048576));
}

// The model file's figure: the existing columns and 4 bytes a cell.
int64_t PartEstimateMB(const Tgl3DForm& view) {
  return view.RamForIntepol - std::llround(static_cast<long double>(view.CountY) * view.Count0map / 1048576);
}

// A volume the model file's figure fits in but whose run would not: the gate
// counts what the run holds, tells it, and allocates no column.
TEST_F(Gl3DInterpolation, TheGateRefusesAVolumeWhoseEstimateFitsButWhosePeakDoesNot) {
  Tgl3DForm& view = ShowThreeProfiles();
  view.dStepXEdit->SetValueReal(0.02L);
  view.dStepZEdit->SetValueReal(0.02L);
  view.dStepYEdit->SetValueReal(0.05L);
  view.REdit->SetValueReal(1.0L);
  view.REdit->OnChangeFinish(view.REdit);
  // A first refusal, on memory for the map alone, gives the map's counts.
  TFixedMemory none(1, 0);
  view.MemoryStatus = &none;
  TDialogScript::QueueAnswer(mrOk);
  view.btnRunInterpol->Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  TDialogScript::Reset();
  const int64_t estimate = PartEstimateMB(view), peak = PeakMB(view);
  ASSERT_GE(estimate, 5) << "a volume of some size";
  ASSERT_GT(peak, estimate + 2);

  TFixedMemory fits(estimate, 0);
  view.MemoryStatus = &fits;
  TDialogScript::QueueAnswer(mrOk);
  view.btnRunInterpol->Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 1u) << "refused";
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            QStringLiteral("Insufficient memory to interpolation.\r\nFree RAM: %1 MB.\r\nNecessary RAM: %2 MB.")
                .arg(estimate)
                .arg(peak));
  TDialogScript::Reset();
  EXPECT_FALSE(view.D3Interpol->HasColumns());
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("Cancel"));
  EXPECT_FALSE(view.isChange);

  // With the peak free, the same run passes the gate (and is aborted once
  // its workers write).
  TFixedMemory enough(peak, 0);
  view.MemoryStatus = &enough;
  bool columns = false;
  const bool ran = OnceDuringRun(view, 0, [&] {
    columns = view.D3Interpol->HasColumns();
    view.AbortCalculateBtn->Click();
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_TRUE(columns);
  view.MemoryStatus = &plenty_;
}

TEST_F(Gl3DInterpolation, TheMemoryGateTellsBothFiguresAndAllocatesNothing) {
  Tgl3DForm& view = ShowThreeProfiles();
  view.dStepYEdit->SetMinVal(0.001L);
  view.dStepXEdit->SetValueReal(0.01L);
  view.dStepYEdit->SetValueReal(0.001L);
  view.dStepZEdit->SetValueReal(0.01L);
  view.REdit->SetValueReal(5.0L);
  view.REdit->OnChangeFinish(view.REdit);
  struct TCase {
    int64_t free, heap, available;
  };
  for (const TCase c : {TCase{1500, 100, 1500}, TCase{1900, 100, 1548}}) {
    TFixedMemory memory(c.free, c.heap);
    view.MemoryStatus = &memory;
    TDialogScript::QueueAnswer(mrOk);
    view.btnRunInterpol->Click();
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    const int64_t necessary = PeakMB(view);
    EXPECT_GT(necessary, 1548);
    EXPECT_EQ(TDialogScript::Shown()[0].Text,
              QStringLiteral("Insufficient memory to interpolation.\r\nFree RAM: %1 MB.\r\nNecessary RAM: %2 MB.")
                  .arg(c.available)
                  .arg(necessary));
    TDialogScript::Reset();
    EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("Cancel"));
    EXPECT_FALSE(view.Panel3->Visible());
    EXPECT_FALSE(view.ProgressBar->Visible());
    EXPECT_FALSE(view.AbortCalculateBtn->Visible());
    EXPECT_FALSE(view.D3Interpol->HasColumns());
    EXPECT_FALSE(view.isBreakInterpol);
    EXPECT_FALSE(view.isChange);
  }
  view.MemoryStatus = &plenty_;
}

// While the workers fill the columns the caption and the bar tell how far
// they are, in the migration as in the Turbo mode: from 0, not from the 100 %
// of the step before, through values between that grow (the smoothing pass
// then counts from 0 again).
TEST_F(Gl3DInterpolation, TheProgressGrowsFromZeroWhileTheWorkersRunInEveryMode) {
  Tgl3DForm& view = ShowThreeProfiles();
  FineGrid(view);
  const QRegularExpression percent(QStringLiteral("^(\\d+\\.\\d\\d)%$"));
  for (const bool migration : {false, true}) {
    SCOPED_TRACE(migration ? "migration" : "Turbo");
    view.ch3DMigration->SetChecked(migration);
    // The captions and bar positions seen from the volume's columns on
    // (the workers' first pass) to the first step back.
    std::vector<double> captions;
    std::vector<int> positions;
    bool passEnded = false;
    {
      TTicker record([&] {
        if (passEnded || !view.InterpolationRunning() || !view.D3Interpol || !view.D3Interpol->HasColumns()) return;
        const QRegularExpressionMatch m = percent.match(view.lbPercent->Caption());
        if (!m.hasMatch()) return;
        const double value = m.captured(1).toDouble();
        if (!captions.empty() && value < captions.back()) {
          passEnded = true;
          return;
        }
        if (captions.empty() || value != captions.back()) captions.push_back(value);
        if (positions.empty() || view.ProgressBar->Position() != positions.back())
          positions.push_back(view.ProgressBar->Position());
      });
      view.isChange = false;
      view.btnRunInterpol->Click();
    }
    ASSERT_TRUE(view.isChange) << "the run went to its end";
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
  view.isChange = false;
}

TEST_F(Gl3DInterpolation, AnAbortKeepsTheRowsDoneAndShowsCancelASecondLater) {
  Tgl3DForm& view = ShowThreeProfiles();
  FineGrid(view);
  std::vector<QString> captions;
  std::chrono::steady_clock::time_point aborted{};
  bool wasVisible = false;
  TTicker record([&] {
    if (captions.empty() || captions.back() != view.lbPercent->Caption()) captions.push_back(view.lbPercent->Caption());
  });
  // The rows of the profiles (py 1 to 4 of 0 to 4) are reached after a
  // quarter of the cells.
  OnceDuringRun(view, 40, [&] {
    wasVisible = view.AbortCalculateBtn->Visible();
    view.AbortCalculateBtn->Click();
    aborted = std::chrono::steady_clock::now();
  });
  ASSERT_NE(aborted, std::chrono::steady_clock::time_point{}) << "the run reached its workers";
  EXPECT_TRUE(wasVisible);
  EXPECT_GE(std::chrono::steady_clock::now() - aborted, std::chrono::milliseconds(1000));
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("Cancel"));
  EXPECT_EQ(std::count(captions.begin(), captions.end(), QStringLiteral("99.50%")), 0) << "nothing stretched";
  EXPECT_FALSE(view.isChange);
  EXPECT_FALSE(view.isBreakInterpol);
  EXPECT_FALSE(view.Panel3->Visible());
  EXPECT_FALSE(view.AbortCalculateBtn->Visible());
  EXPECT_FALSE(view.ProgressBar->Visible());
  for (const auto& worker : view.ProcTread) EXPECT_EQ(worker, nullptr);
  // The columns done stay; those of the rows not reached are as made.
  const TVolumeState state = StateOf(view);
  const int32_t data = static_cast<int32_t>(std::count_if(state.voxels.begin(), state.voxels.end(), [](uint8_t v) { return v != 127; }));
  EXPECT_GT(data, 0);
  int32_t untouched = 0;
  const T3DInterpol& v = *view.D3Interpol;
  for (int32_t k = 0; k < v.CountZ(); ++k)
    if (const uint8_t* column = v.Column(v.CountX() - 1, k))
      untouched += std::all_of(column, column + v.CountY(), [](uint8_t b) { return b == 127; });
  EXPECT_GT(untouched, 0) << "the last row was not reached";
  EXPECT_TRUE(view.btnRunInterpol->Enabled());
}

TEST_F(Gl3DInterpolation, EscapeThroughTheMainWindowsKeyHookAbortsARun) {
  Tgl3DForm& view = ShowThreeProfiles();
  FineGrid(view);
  const bool pressed = OnceDuringRun(view, 0, [&] { SendWindowKey(view, VK_ESCAPE, {}); });
  ASSERT_TRUE(pressed);
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("Cancel"));
  EXPECT_FALSE(view.isChange);
  EXPECT_FALSE(view.AbortCalculateBtn->Visible());
  // Without a run the abort button is hidden and Escape leaves the next run be.
  SendWindowKey(view, VK_ESCAPE, {});
  EXPECT_FALSE(view.isBreakInterpol);
}

TEST_F(Gl3DInterpolation, ASecondStartAndTheGridControlsWaitForTheRun) {
  Tgl3DForm& view = ShowThreeProfiles();
  FineGrid(view);
  const bool checked = OnceDuringRun(view, 0, [&] {
    for (TControl* control : std::initializer_list<TControl*>{
             view.btnRunInterpol, view.dStepXEdit, view.dStepYEdit, view.dStepZEdit, view.REdit, view.RvDigitEdit,
             view.ch3DMigration, view.TBYZPosition, view.TBXYPosition, view.TBXZPosition, view.OpenToolButton,
             view.SaveToolButton, view.Delete3DToolButton, view.LayerCutInterpolToolButton})
      EXPECT_FALSE(control->Enabled()) << control->Name().toStdString();
    EXPECT_TRUE(view.AbortCalculateBtn->Enabled());
    // A second run returns at once and leaves the volume's columns.
    int32_t i = 0, k = 0;
    while (!view.D3Interpol->Column(i, k)) (++k == view.CountZ) ? (k = 0, ++i) : 0;
    const uint8_t* column = view.D3Interpol->Column(i, k);
    view.RunInterpolation();
    EXPECT_EQ(view.D3Interpol->Column(i, k), column);
    EXPECT_TRUE(view.InterpolationRunning());
  });
  EXPECT_TRUE(checked);
  EXPECT_TRUE(view.isChange) << "the run went to its end";
  EXPECT_TRUE(view.btnRunInterpol->Enabled());
  EXPECT_TRUE(view.dStepXEdit->Enabled());
  EXPECT_TRUE(view.OpenToolButton->Enabled());
  view.isChange = false;
}

TEST_F(Gl3DInterpolation, ClosingTheWindowDuringARunClosesItOnceTheWorkersEnded) {
  Tgl3DForm& view = ShowThreeProfiles();
  FineGrid(view);
  const bool closed = OnceDuringRun(view, 0, [&] {
    view.Close();
    EXPECT_TRUE(view.Visible()) << "the close waits for the run";
  });
  ASSERT_TRUE(closed);
  EXPECT_FALSE(view.isChange) << "the close aborted the run";
  for (const auto& worker : view.ProcTread) EXPECT_EQ(worker, nullptr);
  Application->ProcessMessages();
  EXPECT_FALSE(view.Visible());
  EXPECT_EQ(view.D3Interpol, nullptr);
  EXPECT_TRUE(view.arProfile.empty());
}

TEST_F(Gl3DInterpolation, AProjectWindowGoingDuringARunStopsTheWorkersBeforeItsProfilesGo) {
  Tgl3DForm& view = ShowThreeProfiles();
  FineGrid(view);
  const bool gone = OnceDuringRun(view, 0, [&] {
    // What a closing project window does before it goes.
    The3DViewWindow(context).Close();
    window->Project()->isChange = false;
    window->Free();
    window = nullptr;
    for (const auto& worker : view.ProcTread) EXPECT_EQ(worker, nullptr) << "joined before the pictures went";
    EXPECT_EQ(view.Owner_UnitForm(), nullptr);
  });
  ASSERT_TRUE(gone);
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("Cancel"));
  EXPECT_FALSE(view.isChange);
  Application->ProcessMessages();
  EXPECT_FALSE(view.Visible());
  EXPECT_EQ(view.D3Interpol, nullptr);
}

// Every control whose handler rebuilds the faces from the columns or reads
// them, by name.
std::vector<TControl*> ColumnReaders(const Tgl3DForm& view) {
  return {view.TBYZViewPosition,  view.TBXYViewPosition,   view.TBXZViewPosition,   view.iXStartViewUpDown,
          view.iXEndViewUpDown,   view.iZStartViewUpDown,  view.iZEndViewUpDown,    view.iYStartViewUpDown,
          view.iYEndViewUpDown,   view.ch3plane,           view.TBYZ3ViewPosition,  view.TBXY3ViewPosition,
          view.TBXZ3ViewPosition, view.iXStart3ViewUpDown, view.iZStart3ViewUpDown, view.iYStart3ViewUpDown,
          view.chYZ3visible,      view.chXY3visible,       view.chXZ3visible,       view.clbShow,
          view.PalTabSheet,       view.iXStartUpDown,      view.iXEndUpDown,        view.iZStartUpDown,
          view.iZEndUpDown,       view.iYStartUpDown,      view.iYEndUpDown};
}

int32_t FacePlaneCount(const Tgl3DForm& view) {
  int32_t planes = 0;
  for (int i = 0; i < view.DummyCube1->Count(); ++i) planes += view.DummyCube1->Children(i)->Tag() == 4;
  return planes;
}

// While the workers write the columns, the boundaries, their up-downs, the
// cross sections, "3 plane", the show list and the palettes are disabled;
// what still reaches the faces (the program moving a boundary, the palette
// dialog) waits for the run's end, which builds the faces of the new volume.
TEST_F(Gl3DInterpolation, DuringARunWhatReadsTheColumnsIsDisabledAndTheFacesWaitForItsEnd) {
  Tgl3DForm& view = ShowThreeProfiles();
  FineGrid(view);
  OpenBoundaries(view);
  std::vector<TControl*> readers = ColumnReaders(view);
  std::vector<bool> before;
  for (TControl* control : readers) before.push_back(control->Enabled());
  int32_t planesDuring = -1;
  const bool used = OnceDuringRun(view, 5, [&] {
    for (TControl* control : readers) EXPECT_FALSE(control->Enabled()) << control->Name().toStdString();
    view.TBYZViewPosition->SetSelStart(view.TBYZViewPosition->SelStart() + 50);
    view.ChangeBMPInterpolPal(nullptr);
    view.clbShow->SetChecked(siInterpolation, true);
    view.ApplyShowOptions();
    view.ch3planeClick(view.ch3plane);
    for (int i = 0; i < 20; ++i) Application->ProcessMessages();
    planesDuring = FacePlaneCount(view);
  });
  ASSERT_TRUE(used);
  EXPECT_EQ(planesDuring, 0) << "no face was built from the columns being written";
  EXPECT_TRUE(view.isChange);
  EXPECT_EQ(FacePlaneCount(view), FaceCount) << "the end built them";
  for (size_t i = 0; i < readers.size(); ++i) EXPECT_EQ(readers[i]->Enabled(), before[i]) << readers[i]->Name().toStdString();
  view.isChange = false;
}

// In the run's finish, while it shows the elapsed time and messages run, the
// model is already marked changed, the guarded controls are still disabled
// and "Abort calculation" is gone (Escape aborts nothing); the close
// question's Yes then saves the whole new volume over the model's file.
TEST_F(Gl3DInterpolation, TheRunsEndKeepsItsControlsAndAClosesYesSavesTheWholeVolume) {
  Tgl3DForm& view = ShowThreeProfiles();
  view.btnRunInterpol->Click();
  ASSERT_TRUE(view.isChange);
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("run.mp3dmodel"));
  view.SetCaption(name);
  ASSERT_TRUE(view.Save3dModel(false));
  const qint64 saved = QFileInfo(name).size();
  ASSERT_GT(saved, 1856);

  const QRegularExpression elapsed(QStringLiteral("^\\d+:\\d\\d:\\d\\d$"));
  bool inFinish = false, changed = false, abortShown = true;
  std::vector<std::string> enabled;
  TTicker watch([&] {
    if (inFinish || !view.InterpolationRunning() || !elapsed.match(view.lbPercent->Caption()).hasMatch()) return;
    inFinish = true;
    changed = view.isChange;
    abortShown = view.AbortCalculateBtn->Visible();
    std::vector<TControl*> guarded{view.btnRunInterpol, view.dStepXEdit,   view.dStepYEdit,     view.dStepZEdit,
                                   view.REdit,          view.RvDigitEdit,  view.ch3DMigration,  view.TBYZPosition,
                                   view.OpenToolButton, view.SaveToolButton, view.Delete3DToolButton};
    for (TControl* control : guarded)
      if (control->Enabled()) enabled.push_back(control->Name().toStdString());
    SendWindowKey(view, VK_ESCAPE, {});
  });
  view.btnRunInterpol->Click();
  ASSERT_TRUE(inFinish);
  EXPECT_TRUE(changed) << "marked changed before messages ran";
  EXPECT_FALSE(abortShown);
  EXPECT_TRUE(enabled.empty()) << enabled.front();
  EXPECT_TRUE(view.isChange);
  EXPECT_FALSE(view.isBreakInterpol);
  EXPECT_TRUE(elapsed.match(view.lbPercent->Caption()).hasMatch()) << "not cancelled";
  EXPECT_TRUE(view.dStepXEdit->Enabled());
  EXPECT_TRUE(view.SaveToolButton->Enabled());
  EXPECT_TRUE(view.LayerCutInterpolToolButton->Enabled());

  TDialogScript::QueueAnswer(mrYes);
  view.Close();
  Application->ProcessMessages();
  EXPECT_FALSE(view.Visible());
  EXPECT_EQ(QFileInfo(name).size(), saved) << "the whole volume again, not an empty model";
}

// The project window deletes every site while the 3D window shows their
// profiles: they leave its scene and lists at once, Ctrl+V finds none, and
// "Start interpolation" builds no volume from them.
TEST_F(Gl3DInterpolation, DeletingEverySiteTakesItsProfilesOutAndARunBuildsNothingFromThem) {
  Tgl3DForm& view = ShowThreeProfiles();
  const auto profilePlanes = [&] {
    int32_t planes = 0;
    for (int i = 0; i < view.DummyCube1->Count(); ++i) planes += view.DummyCube1->Children(i)->Tag() == 2;
    return planes;
  };
  ASSERT_GT(profilePlanes(), 0);
  TVandrelProject& project = *window->Project();
  while (project.SitesCount() > 0) project.DelSite(0);
  window->CreatePrjTreeView(nullptr);
  Application->ProcessMessages();
  EXPECT_TRUE(view.arProfile.empty());
  EXPECT_EQ(profilePlanes(), 0);
  SendWindowKey(view, 'V', TShiftState{ssCtrl});
  view.btnRunInterpol->Click();
  Application->ProcessMessages();
  EXPECT_EQ(view.Count1map, 0) << "no column lies near a profile";
  EXPECT_EQ(view.AreaCountAmp[127], 0);
  int32_t columns = 0;
  for (int32_t i = 0; i < view.D3Interpol->CountX(); ++i)
    for (int32_t k = 0; k < view.D3Interpol->CountZ(); ++k) columns += view.D3Interpol->Column(i, k) != nullptr;
  EXPECT_EQ(columns, 0);
  view.isChange = false;
}

// A profile deleted while the workers read its picture: the run stops first
// (Cancel), the profile leaves the scene, and the next run uses the others.
TEST_F(Gl3DInterpolation, AProfileDeletedDuringARunStopsTheRunBeforeItsPictureGoes) {
  Tgl3DForm& view = ShowThreeProfiles();
  FineGrid(view);
  TVandrelProject& project = *window->Project();
  const bool deleted = OnceDuringRun(view, 0, [&] {
    project.GetSite(0)->DelProfiles(0);
    for (const auto& worker : view.ProcTread) EXPECT_EQ(worker, nullptr) << "stopped before the picture went";
  });
  ASSERT_TRUE(deleted);
  EXPECT_EQ(view.lbPercent->Caption(), QStringLiteral("Cancel"));
  Application->ProcessMessages();
  EXPECT_EQ(view.arProfile.size(), 2u);
  view.btnRunInterpol->Click();
  EXPECT_TRUE(view.isChange) << "the next run went to its end";
  EXPECT_GT(view.Count1map, 0);
  view.isChange = false;
}

TEST_F(Gl3DInterpolation, TheRadiiGiveTheLocalRadiiAndTheNeighbourPointCount) {
  Tgl3DForm& view = ShowThreeProfiles(Waves, false);
  // The first profile's picture in metres of the ground, whatever the box's
  // scale: 300 traces 1 cm apart, 100 samples over 5 m, so 100 pixels a
  // metre along and 20 down (the traces' span 2.99 m: within 1 %).
  const auto count = [&](double r, double rv) {
    return static_cast<int32_t>(std::clamp<long double>(std::nearbyint(r * 100 * rv * 20), 40, 400));
  };
  const auto near = [](int32_t a, int32_t b) { return std::abs(a - b) <= 1 + b / 100; };
  EXPECT_PRED2(near, view.CountNearPnt, count(view.Rfn, view.Rvfn)) << "the start derives it";

  view.REdit->SetValueReal(0.8L);
  view.REdit->OnChangeFinish(view.REdit);
  EXPECT_FLOAT_EQ(view.Rfn, 0.8f);
  EXPECT_FLOAT_EQ(view.RfnLocalX, 0.8f * view.KxCube);
  EXPECT_FLOAT_EQ(view.RfnLocalZ, 0.8f * view.KzCube);
  EXPECT_FLOAT_EQ(view.RfnVertLocal, view.Rvfn * view.KyCube);
  EXPECT_FLOAT_EQ(view.RfnLocal, std::hypot(0.8f * view.KxCube, 0.8f * view.KzCube) / 2);
  EXPECT_PRED2(near, view.CountNearPnt, count(0.8, view.Rvfn));

  // Without the edit as sender (as the run takes R) nothing is estimated;
  // nor after the vertical radius.
  view.CountNearPnt = 7;
  view.REditChangeFinish(nullptr);
  EXPECT_EQ(view.CountNearPnt, 7);
  view.RvDigitEdit->SetValueReal(0.5L);
  view.RvDigitEdit->OnChangeFinish(view.RvDigitEdit);
  EXPECT_FLOAT_EQ(view.Rvfn, 0.5f);
  EXPECT_FLOAT_EQ(view.RfnVertLocal, 0.5f * view.KyCube);
  EXPECT_EQ(view.CountNearPnt, 7);

  // The count stays within 40 .. 400.
  for (const double r : {0.01, 5.0}) {
    view.REdit->SetValueReal(r);
    view.REdit->OnChangeFinish(view.REdit);
    EXPECT_PRED2(near, view.CountNearPnt, count(r, 0.5)) << r;
  }
  view.REdit->SetValueReal(0.01L);
  view.REdit->OnChangeFinish(view.REdit);
  EXPECT_EQ(view.CountNearPnt, 40);
  view.REdit->SetValueReal(5.0L);
  view.RvDigitEdit->SetValueReal(1.0L);
  view.RvDigitEdit->OnChangeFinish(view.RvDigitEdit);
  view.REdit->OnChangeFinish(view.REdit);
  EXPECT_EQ(view.CountNearPnt, 400);

  // The mode follows "3D Migration"; a click on the caption stops a run.
  view.ch3DMigration->SetChecked(true);
  EXPECT_EQ(view.ModeInterpolation, miMigration3Dtime);
  view.ch3DMigration->SetChecked(false);
  EXPECT_EQ(view.ModeInterpolation, miTurboInterpolation);
  view.lbPercent->Click();
  EXPECT_TRUE(view.isBreakInterpol);
  view.isBreakInterpol = false;
}

}  // namespace
}  // namespace gl3d_interpolation_test
