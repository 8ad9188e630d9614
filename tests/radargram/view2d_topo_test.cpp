// The radargram window's topographic correction on real channel stores: the
// button with a good and a poor calibration, the old-file rule, Cancel, the
// master's calibration handed to the other channels, the topographic zero and
// the angle of the offset panel.

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "radargram/display_pipeline.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/radargram/view2d_form_probe.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace view2d_topo_test {

namespace dp_alias = display_pipeline;

constexpr int kTraces = 50;
constexpr int kSamples = 500;

// A wheel profile of 50 mm steps with an inclinometer record per trace read at
// `reading` (calibration 500 .. 1500: 1000 is level), quality 1.
void Fill(T2Dview& store, int16_t reading = 1000) {
  TSettingData& s = *store.Settings();
  s.SetOverStep(2);
  s.RestoreSpanWidth(100);
  s.RestoreLongTrace(kSamples);
  s.SetSpeedLight(100);
  s.SetNullShift(0);
  s.SetAdvanceStacking(false);
  s.SetStacking(1);
  s.SetRunMode(rmWheel);
  s.SetTopoType(ttWheel);
  s.SetWheelStep(50);
  s.SetWheelMult(1);
  s.CalibrationQuality = 1;
  s.GXmax = 1500;
  s.GXmin = 500;
  for (int t = 0; t < kTraces; ++t) {
    TInclRecord record;
    record.Values[1] = reading;
    s.IndexIncl.Set(t, record);
  }
  s.MinNumIncl = 0;
  s.MaxNumIncl = kTraces;
  FillRawSums(store, kTraces, kSamples, [](int t, int j) {
    return j % 60 == 30 ? 5000 : static_cast<int32_t>((int64_t{t} * kSamples + j) % 13) - 6;
  });
}

class View2DTopo : public ::testing::Test {
protected:
  void TearDown() override { TDialogScript::Reset(); }
  TView2DForm* Window(int channels) {
    TView2DForm* w = env.Create(channels);
    for (int c = 0; c < channels; ++c) Fill(*w->GetView2DByIndx(c));
    w->Paint2D(0);
    return w;
  }
  static void Press(TView2DForm& w) {
    TView2DFormProbe::TopoCorrSpeedButton(w)->SetDown(true);
    w.TopoCorrSpeedButtonClick(TView2DFormProbe::TopoCorrSpeedButton(w));
  }
  TRadargramEnv env;
};

TEST_F(View2DTopo, ALevelProfileIsCorrectedIntoItsOwnColumnsWithAFlatReliefLine) {
  TView2DForm* w = Window(1);
  Press(*w);
  T2Dview& store = *w->GetView2DByIndx(0);
  EXPECT_TRUE(w->TopoCorrectionShown());
  EXPECT_TRUE(store.Settings()->Topocorrection);
  EXPECT_EQ(w->Proportional(), PropInM11);
  ASSERT_GE(store.DXarray.size(), static_cast<size_t>(kTraces));
  for (int t = 0; t < kTraces; ++t) {
    EXPECT_EQ(store.DYarray[static_cast<size_t>(t)], 0.0);
    EXPECT_DOUBLE_EQ(store.DXarray[static_cast<size_t>(t)], (t + 1) * 50.0);
  }
  // One column per trace, one row per sample: no margins on a level path.
  EXPECT_EQ(TView2DFormProbe::Bmp_(*w)[0]->Width(), kTraces);
  EXPECT_EQ(TView2DFormProbe::Bmp_(*w)[0]->Height(), kSamples);
  TLineSeries* relief = w->GetSeriesNullByIndx(0);
  ASSERT_EQ(relief->Count(), kTraces);
  for (int i = 0; i < kTraces; ++i) EXPECT_EQ(relief->YValue(i), 0.0);
  EXPECT_FALSE(TView2DFormProbe::SetNullSpeedButton(*w)->Enabled());
  EXPECT_FALSE(TView2DFormProbe::Topo(*w).TopoCorRun);

  // Up again: the plain image and the blue zero line.
  TView2DFormProbe::TopoCorrSpeedButton(*w)->SetDown(false);
  w->TopoCorrSpeedButtonClick(TView2DFormProbe::TopoCorrSpeedButton(*w));
  EXPECT_FALSE(store.Settings()->Topocorrection);
  EXPECT_EQ(relief->Count(), 2);
  EXPECT_TRUE(TView2DFormProbe::SetNullSpeedButton(*w)->Enabled());
}

TEST_F(View2DTopo, ATiltedProfileGetsMarginsAboveAndBelow) {
  TView2DForm* w = env.Create(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  Fill(store);
  // Up the first half, down the second.
  for (int t = 0; t < kTraces; ++t) {
    TInclRecord record;
    record.Values[1] = t < kTraces / 2 ? 1200 : 800;
    store.Settings()->IndexIncl.Set(t, record);
  }
  w->Paint2D(0);
  Press(*w);
  EXPECT_GT(TView2DFormProbe::IdentYtopPx(*w) + TView2DFormProbe::IdentYBottomPx(*w), 0);
  EXPECT_EQ(TView2DFormProbe::Bmp_(*w)[0]->Height(),
            kSamples + TView2DFormProbe::IdentYtopPx(*w) + TView2DFormProbe::IdentYBottomPx(*w));
  EXPECT_EQ(TView2DFormProbe::Bmp_(*w)[0]->Width(),
            kTraces + TView2DFormProbe::IdentXLeftPx(*w) + TView2DFormProbe::IdentXrightPx(*w));
}

// A steady climb tilted by sine 0.2 (reading 1100 of 500 .. 1500): 10 mm per
// sample and 50 mm steps, so 100 samples down the beam move 100 x 0.2 / 5 = 4
// columns along and round(100 x sqrt(0.96)) = 98 rows down from the antenna.
TEST_F(View2DTopo, MarksFollowTheCorrectedImageAndGoBackWhenItIsOff) {
  TView2DForm* w = env.Create(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  Fill(store, 1100);
  w->Paint2D(0);
  const dp_alias::TScreenScale plainScale = w->ScreenScaleOf(0);
  const long double plainShift = w->MarkShiftTraces(0);
  const TPoint plain{dp_alias::ScreenX(20, plainShift, plainScale), dp_alias::ScreenY(100, plainScale)};
  EXPECT_EQ(w->MarkScreenPoint(0, 20, 100, false), plain);

  Press(*w);
  ASSERT_TRUE(w->TopoCorrectionShown());
  ASSERT_GE(store.DXarray.size(), static_cast<size_t>(kTraces));
  const long double column =
      std::nearbyint((TView2DFormProbe::Topo(*w).TopoExtents.IdentXLeftM + store.DXarray[20]) / 50.0);
  const long double antennaRow =
      std::nearbyint((TView2DFormProbe::Topo(*w).TopoExtents.IdentYtopM - store.DYarray[20]) / 10.0);
  EXPECT_GT(antennaRow, 0);  // the path climbs: trace 20 is below its highest point
  const dp_alias::TScreenScale scale = w->ScreenScaleOf(0);
  const long double shift = w->MarkShiftTraces(0);
  const TPoint corrected{dp_alias::ScreenX(column + 4, shift, scale), dp_alias::ScreenY(antennaRow + 98, scale)};
  EXPECT_EQ(w->MarkScreenPoint(0, 20, 100, false), corrected);
  EXPECT_NE(corrected, (TPoint{dp_alias::ScreenX(20, shift, scale), dp_alias::ScreenY(100, scale)}));
  // A surface mark only moves along, to its trace's place on the path.
  EXPECT_EQ(w->MarkScreenPoint(0, 20, 0, true), (TPoint{dp_alias::ScreenX(column, shift, scale), 0}));

  TView2DFormProbe::TopoCorrSpeedButton(*w)->SetDown(false);
  w->TopoCorrSpeedButtonClick(TView2DFormProbe::TopoCorrSpeedButton(*w));
  EXPECT_EQ(w->MarkScreenPoint(0, 20, 100, false),
            (TPoint{dp_alias::ScreenX(20, w->MarkShiftTraces(0), w->ScreenScaleOf(0)),
                    dp_alias::ScreenY(100, w->ScreenScaleOf(0))}));
}

TEST_F(View2DTopo, TheProfileMenuJoinsTheMainWindowsMenusWithoutTakingTheirPlace) {
  auto* bar = TComponent::Create<TMainMenu>(env.frame);
  auto* own = TComponent::Create<TMenuItem>(env.frame);
  own->SetCaption(QStringLiteral("Acquisition"));
  bar->Items()->Add(own);
  env.frame->SetMenu(bar);
  TView2DForm* w = Window(1);
  w->Show();
  ASSERT_EQ(bar->Merged(), w->Menu());
  std::vector<QString> captions;
  for (const TMenuItem* item : bar->BarItems()) captions.push_back(item->Caption());
  EXPECT_EQ(captions, (std::vector<QString>{QStringLiteral("Acquisition"), QStringLiteral("Profile")}));
}

TEST_F(View2DTopo, APoorCalibrationIsRefusedWithItsMessage) {
  TView2DForm* w = Window(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  store.Settings()->CalibrationQuality = 0.7;
  store.Settings()->SetVersion(42);
  TDialogScript::QueueAnswer(mrOk);
  Press(*w);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            QStringLiteral("The operation is impossible.\r\nProfile was obtained with low-quality calibration of inclinometer."));
  EXPECT_FALSE(w->TopoCorrectionShown());
  EXPECT_FALSE(store.Settings()->Topocorrection);
}

TEST_F(View2DTopo, AnOldFileWithAPoorCalibrationIsAcceptedButKeepsItsPlainImage) {
  TView2DForm* w = Window(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  store.Settings()->CalibrationQuality = 0.5;
  store.Settings()->SetVersion(17);
  Press(*w);
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_TRUE(w->TopoCorrectionShown());
  EXPECT_TRUE(store.DXarray.empty());
  EXPECT_EQ(TView2DFormProbe::Bmp_(*w)[0]->Width(), kTraces);
  EXPECT_EQ(TView2DFormProbe::Bmp_(*w)[0]->Height(), kSamples);
}

TEST_F(View2DTopo, CancelReleasesTheButtonAndRestoresThePlainImage) {
  TView2DForm* w = env.Create(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  Fill(store, 1300);  // a steady climb: margins below the data
  w->Paint2D(0);
  QTimer::singleShot(0, [w] { TView2DFormProbe::Cansel(*w)->Click(); });
  Press(*w);
  EXPECT_FALSE(w->TopoCorrectionShown());
  EXPECT_FALSE(store.Settings()->Topocorrection);
  EXPECT_EQ(TView2DFormProbe::Bmp_(*w)[0]->Height(), kSamples);
  EXPECT_EQ(w->GetSeriesNullByIndx(0)->Count(), 2);
}

TEST_F(View2DTopo, AChannelWithoutCalibrationTakesTheMastersRecords) {
  TView2DForm* w = Window(2);
  TSettingData& master = *w->GetView2DByIndx(0)->Settings();
  TSettingData& other = *w->GetView2DByIndx(1)->Settings();
  TInclRecord record;
  record.Values[1] = 1111;
  master.IndexIncl.Set(3, record);
  master.IndexIncl.Remove(4);
  other.CalibrationQuality = 0;
  other.GXmax = 7;
  TView2DFormProbe::TopoCorrSpeedButton(*w)->SetDown(true);
  w->GetIdentForTopoCor(false);
  EXPECT_EQ(other.CalibrationQuality, 1.0);
  EXPECT_EQ(other.GXmax, 1500.0);
  ASSERT_NE(other.IndexIncl.Entry(3), nullptr);
  EXPECT_EQ(other.IndexIncl.Entry(3)->Values[1], 1111);
  EXPECT_EQ(other.IndexIncl.Entry(4), nullptr);
  EXPECT_EQ(other.MaxNumIncl, master.MaxNumIncl);
  EXPECT_TRUE(other.Topocorrection);
}

TEST_F(View2DTopo, TheTopographicZeroMakesTheCurrentTraceTheOrigin) {
  env.shell.radars[0] = true;
  TView2DForm* w = Window(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  store.SetPosTraces(200);
  w->SetTopoZero();
  EXPECT_EQ(w->DeviceX(), -1000000);
  EXPECT_EQ(TView2DFormProbe::XOffsetDigitEdit(*w)->ValueReal(), -10.0L);
  EXPECT_TRUE(TView2DFormProbe::OffsetPanel(*w)->Visible());
  EXPECT_TRUE(TView2DFormProbe::YOffsetDigitEdit(*w)->Enabled());
  EXPECT_FALSE(TView2DFormProbe::XOffsetDigitEdit(*w)->Enabled());
  EXPECT_FALSE(TView2DFormProbe::AngleDigitEdit(*w)->Enabled());
  EXPECT_EQ(TView2DFormProbe::LeftPageControl(*w)->ActivePage(), TView2DFormProbe::PropertyTabSheet(*w));
  // The position text: metres from the new origin in distance display.
  EXPECT_EQ(env.shell.cmCursor, w->DistanceModeOf(0) ? QStringLiteral("0.00") : QStringLiteral("200"));

  // "Profile Offset" of the window's "Profile" menu opens every edit again; the
  // angle goes to every channel.
  TView2DFormProbe::OffsetPanel(*w)->Hide();
  TMainMenu* menu = w->Menu();
  ASSERT_NE(menu, nullptr);
  TMenuItem* item = nullptr;
  for (int i = 0; i < menu->Items()->Count(); ++i) {
    TMenuItem* top = menu->Items()->Items(i);
    if (top->Caption() != QStringLiteral("Profile")) continue;
    for (int k = 0; k < top->Count(); ++k)
      if (top->Items(k)->Caption() == QStringLiteral("Profile Offset")) item = top->Items(k);
  }
  ASSERT_NE(item, nullptr);
  item->Click();
  EXPECT_TRUE(TView2DFormProbe::OffsetPanel(*w)->Visible());
  EXPECT_TRUE(TView2DFormProbe::XOffsetDigitEdit(*w)->Enabled());
  TView2DFormProbe::AngleDigitEdit(*w)->SetValueReal(1.5L);
  w->AngleDigitEditChangeFinish(TView2DFormProbe::AngleDigitEdit(*w));
  EXPECT_EQ(store.Settings()->GetAngle(), 150000);
}

// The user's close while the correction is built asks nothing and leaves the
// window as it is: the main window hears that it waits, and then that the
// build has ended, to give it again.
TEST_F(View2DTopo, AUsersCloseDuringTheBuildWaitsForItsEnd) {
  TView2DForm* w = Window(1);
  const std::shared_ptr<const bool> alive = w->WindowAlive();
  env.shell.closeWaitEnds.clear();
  bool during = false;
  std::vector<TView2DForm*> waitingDuring{nullptr}, endsDuring{nullptr};
  QTimer::singleShot(0, [&] {
    during = TView2DFormProbe::Topo(*w).TopoCorRun;
    w->CloseByUser();
    Application->ProcessMessages();
    waitingDuring = env.shell.waitingCloses;
    endsDuring = env.shell.closeWaitEnds;
  });
  Press(*w);
  ASSERT_TRUE(during) << "the close came outside the build";
  ASSERT_TRUE(*alive);
  EXPECT_EQ(waitingDuring, std::vector<TView2DForm*>{w});
  EXPECT_EQ(endsDuring, std::vector<TView2DForm*>{});
  EXPECT_EQ(env.shell.closeWaitEnds, std::vector<TView2DForm*>{w}) << "the build's end";
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_TRUE(w->TopoCorrectionShown()) << "the build went to its end";
}

// The window asks for the recording state as it shows the corrected image:
// a shell that fails to give it, once, while a build runs.
class FailingRecordingStateShell : public FakeRadargramShell {
public:
  bool RadarStarted() const override {
    if (failDuring && failDuring()) {
      failDuring = nullptr;
      throw std::runtime_error("the recording state cannot be had");
    }
    return FakeRadargramShell::RadarStarted();
  }
  mutable std::function<bool()> failDuring;
};

// A failure that escapes the build ends it all the same: the user's close
// given during the build is handed to the main window once it has failed, the
// window no longer waits for the build, and the wave speed is offered again.
TEST_F(View2DTopo, AFailureOutOfTheBuildEndsItAndTheWaitingCloseIsGiven) {
  FailingRecordingStateShell shell;
  shell.frame = env.frame;
  shell.acquisition = &env.acquisition;
  shell.lastFolder = env.shell.lastFolder;
  SetNewViewChannalCount(1);
  TView2DForm* w = TComponent::Create<TView2DForm>(env.frame, shell.Parts());
  Fill(*w->GetView2DByIndx(0));
  w->Paint2D(0);
  const std::shared_ptr<const bool> alive = w->WindowAlive();
  shell.closeWaitEnds.clear();
  bool during = false;
  QTimer::singleShot(0, [&] {
    during = TView2DFormProbe::Topo(*w).TopoCorRun;
    w->CloseByUser();
    shell.failDuring = [w] { return TView2DFormProbe::Topo(*w).TopoCorRun; };
  });
  QString failure;
  try {
    Press(*w);
  } catch (const std::runtime_error& e) {
    failure = QString::fromUtf8(e.what());
  }
  ASSERT_TRUE(during) << "the close came outside the build";
  ASSERT_EQ(failure, QStringLiteral("the recording state cannot be had")) << "the failure stayed inside the build";
  ASSERT_TRUE(*alive);
  EXPECT_EQ(shell.waitingCloses, std::vector<TView2DForm*>{w});
  EXPECT_EQ(shell.closeWaitEnds, std::vector<TView2DForm*>{w}) << "the build's end";
  EXPECT_EQ(w->CloseWaitsFor(), TView2DForm::cwNone);
  EXPECT_TRUE(TView2DFormProbe::SpeedDigitEdit(*w)->Enabled());

  // As the main window gives it again: the window goes.
  w->GetView2DByIndx(0)->SetNeedForSave(false);
  w->GetView2DByIndx(0)->Settings()->SetNeedForSave(false);
  TView2DFormProbe::ToolChain(*w).TlsNeedForSave = false;
  w->CloseByUser();
  EXPECT_TRUE(ProcessMessagesUntil([&] { return !*alive; })) << "the window stayed";
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

// A termination signal while the correction is built: the program's close,
// which waits for the build, stops it, and the correction stays on as the user
// switched it, for the profile the close then writes. (Cancel, the user's own
// stop, switches it off.)
class View2DTopoSignalled : public ::testing::Test {
protected:
  // An application object of its own, whose main form is this test's frame:
  // the signal closes it.
  void SetUp() override {
    RecreateApplication();
    env.emplace();
    Application->Initialize();
  }
  void TearDown() override {
    TDialogScript::Reset();
    env.reset();
    RecreateApplication();
  }
  std::optional<TRadargramEnv> env;
};

TEST_F(View2DTopoSignalled, TheCloseAtASignalStopsTheBuildAndTheCorrectionStaysOn) {
  TView2DForm* w = env->Create(1);
  T2Dview& store = *w->GetView2DByIndx(0);
  Fill(store, 1300);
  w->Paint2D(0);
  bool signalled = false, stoppedTheBuild = false;
  QTimer::singleShot(0, [&] {
    raise(SIGTERM);
    signalled = ProcessMessagesUntil([] { return Application->EndingForSignal(); });
    // The close came while the build ran, and asked it to stop.
    stoppedTheBuild = TView2DFormProbe::Topo(*w).TopoCorRun && w->Br();
  });
  TView2DFormProbe::TopoCorrSpeedButton(*w)->SetDown(true);
  w->TopoCorrSpeedButtonClick(TView2DFormProbe::TopoCorrSpeedButton(*w));
  ASSERT_TRUE(signalled);
  ASSERT_TRUE(stoppedTheBuild);
  EXPECT_TRUE(store.Settings()->Topocorrection) << "the correction the user switched on";
  EXPECT_TRUE(store.GetNeedForSave()) << "and written by the close";
}

}  // namespace view2d_topo_test
