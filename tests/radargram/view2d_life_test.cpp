// The radargram window's creation, its radars (a real radar set of two simulated
// units on pseudo-terminals), the active channel, the buttons that follow the
// master's settings, the Profile Offset panel, the keys and the close query.

#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/image.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "radar/packet_codes.h"
#include "radar/radar_messages.h"
#include "radar/radar_set.h"
#include "radargram/chain_runner.h"
#include "radargram/tool_messages.h"
#include "radargram/view2d_form.h"
#include "tests/radar/radar_test_support.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr std::chrono::milliseconds kBound = kPatience;

// Fills channel 0 with one trace that is not saved yet.
void GiveUnsavedTraces(TView2DForm& window) {
  // The samples are sized to the store's own trace length, so the one appended trace fits its
  // settings; 7 is just a non-zero filler. An ASSERT leaves only this function, so after a failed
  // append the caller still goes on, with the save flag not set here.
  T2Dview* store = window.GetView2DByIndx(0);
  const std::vector<int32_t> samples(static_cast<size_t>(store->Settings()->GetLongTrace()), 7);
  ASSERT_TRUE(store->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {}));
  store->SetNeedForSave(true);
}

// GoogleTest builds a new fixture for each test, so what one test changes in env.shell or
// env.acquisition does not reach the next. Locals of a test body are gone before env is, which is
// why tests unhook their local radars from env and its windows by hand.
class View2DLife : public ::testing::Test {
protected:
  TRadargramEnv env;
};

// ---- Creation ------------------------------------------------------------------------------

// Steps of creation that fail leave the later, always-run steps to run.
class ThrowingShell : public FakeRadargramShell {
public:
  // The throw comes from inside the window's creation, at the point where it asks the shell for
  // the profile type. Nothing else of the fake shell changes, so any step that did not run was cut
  // off by this call.
  TTypeProfiles GlobalTypeProfiles() const override { throw std::runtime_error("no profile type"); }
};

TEST_F(View2DLife, AFailingCreationStepIsReportedAndTheLastStepsStillRun) {
  // The window is built directly with this shell's parts instead of through env.Create, which
  // works with env.shell. The acquisition object is still the fixture's, and the channel count has
  // to be set by hand.
  ThrowingShell shell;
  shell.acquisition = &env.acquisition;
  shell.globalProportional = PropInSamples13;
  SetNewViewChannalCount(2);
  auto* window = TComponent::Create<TView2DForm>(env.frame, shell.Parts());
  EXPECT_TRUE(shell.errorNewCreate);
  EXPECT_EQ(window->Proportional(), PropInSamples13) << "the aspect mode of the next window";
  // The stretch index follows the aspect mode: PropInSamples13 gives 2 here, while PropInM21 gives
  // 1 in the next test. Both this and the aspect mode are set after the throwing step, so they
  // show that the closing steps ran.
  EXPECT_EQ(TView2DFormProbe::Simple(*window).SimpleIndexStretch, 2);
  EXPECT_NE(window->GetView2DByIndx(0), nullptr) << "the steps before the failure ran";
  // The window was given parts of the local shell, while its owner, env.frame, lives longer.
  // Freeing it here keeps it from outliving the shell it refers to.
  window->Free();
}

// The values put into env.shell are handed over once, at creation. The profile type is consumed
// and falls back to tpLinear. The counter names the file and then moves on: count 41 gives
// "Prof41.frn" and leaves 42 for the following recording.
TEST_F(View2DLife, ANewRecordingTakesTheNextWindowsSettingsAndMovesTheFileCounter) {
  env.shell.globalTypeProfiles = tpArc;
  env.shell.globalProportional = PropInM21;
  env.shell.count = 41;
  env.shell.countRadarFromMaster = 2;
  env.shell.simpleBackgroundRemoval = true;
  env.shell.language = 25;
  TView2DForm* window = env.Create(2);
  EXPECT_FALSE(env.shell.errorNewCreate);
  EXPECT_FALSE(env.shell.traceSinceWiFiLoss);
  EXPECT_TRUE(TView2DFormProbe::Simple(*window).SimpleBackgroundRemoval);
  EXPECT_EQ(window->Font()->Charset(), 204) << "the character set of the interface language";
  EXPECT_EQ(TView2DFormProbe::TypeProfiles(*window), tpArc);
  EXPECT_EQ(env.shell.globalTypeProfiles, tpLinear) << "reset for the next window";
  EXPECT_EQ(window->Proportional(), PropInM21);
  EXPECT_EQ(TView2DFormProbe::Simple(*window).SimpleIndexStretch, 1);
  EXPECT_EQ(env.shell.count, 42);
  // The name goes to all kChannelSlots slots, not just the two channels created, so a slot that
  // comes into use later already carries the recording's file name.
  for (int i = 0; i < kChannelSlots; ++i)
    EXPECT_EQ(window->GetView2DByIndx(i)->Settings()->GetFileName(), env.acquisition.lastFolder + "Prof41.frn") << i;
  EXPECT_EQ(env.acquisition.lastFile, QStringLiteral("Prof41.frn"));
  EXPECT_GE(env.shell.buttonDirectCalls, 1);
  for (TCheckBox* box :
       {TView2DFormProbe::HyperbolaCheckButton(*window), TView2DFormProbe::DepthCheckButton(*window),
        TView2DFormProbe::SimpleHyperbolaCheckBox(*window), TView2DFormProbe::SimpleDepthCheckBox(*window)})
    EXPECT_TRUE(box->PushLike()) << box->Name().toStdString();
  EXPECT_FALSE(TView2DFormProbe::FlipSpeedButton(*window)->Enabled());
  EXPECT_FALSE(TView2DFormProbe::TopoCorrSpeedButton(*window)->Enabled());
  // Without a radar every channel stacks adaptively.
  EXPECT_TRUE(window->GetView2DByIndx(1)->Settings()->GetAdvanceStacking());
}

// The shift is turned into millimetres and divided by the step: 100000 is 1 m, or 1000 mm, and
// 1000 / 50 = 20. Halves go to the even trace: 12500 is 125 mm, 2.5 steps, giving 2, and 37500 is
// 375 mm, 7.5 steps, giving 8. A zero step gives trace 0 instead of a division, and a negative
// step turns the sign: 1000 / -25 = -40.
TEST_F(View2DLife, AStartTraceIsTheRadarsShiftInStepsOfTheMaster) {
  struct TCase {
    int32_t shift;  // 10^-5 m
    double step;    // mm
    int64_t trace;
  } const cases[] = {
      {100000, 50, 20}, {-100000, 50, -20}, {12500, 50, 2}, {37500, 50, 8}, {100000, 0, 0}, {100000, -25, -40},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TView2DForm::StartTraceOfShift(c.shift, c.step), c.trace) << c.shift << " at " << c.step;
}

// ---- Radars -------------------------------------------------------------------------------

// The radar set posts to the real window and finds its channels there.
class TWindowRadarShell : public TFakeRadarShell {
public:
  // The atomic is read once into a local, so the null check and the Handle call see the same
  // pointer even if the test sets child from its own thread in between.
  HWND CurrentChildHandle() const override {
    TView2DForm* const window = child;
    return window ? window->Handle() : nullptr;
  }
  IRadarSetWindow* CurChildWindow() const override { return child; }
  // The reader threads ask for it while the test opens the window.
  std::atomic<TView2DForm*> child{nullptr};
};

// Both units report a set of two, and they differ in mode, channel and serial number. The callers
// pair mode 1 with channel 0 for the master and mode 2 with channel 1 for the slave; the serial
// numbers are what the bound channels are later checked against.
radarsim::TSimConfig Unit(uint8_t mode, uint8_t channel, uint16_t serial) {
  radarsim::TSimConfig c;
  c.MasterSlaveMode = mode;
  c.Channel = channel;
  c.RadarCount = 2;
  c.SerialNumber = serial;
  c.RadarType = Unit02;
  return c;
}

TEST_F(View2DLife, ANewRecordingWithTwoRadarsBindsEachChannelToItsRadar) {
  // The default settings give the master channel a trace step of 50 mm.
  {
    // A throwaway window is used to write the defaults. Every slot gets multiplier 1 and step 50,
    // and the next window created picks them up from the bstt file, which the measure step check
    // below confirms. It must be saved and freed before the recording window is created.
    TView2DForm* defaults = env.Create(1);
    for (int i = 0; i < kChannelSlots; ++i) {
      TSettingData* settings = defaults->GetView2DByIndx(i)->Settings();
      settings->SetWheelMult(1);
      settings->SetWheelStep(50);
    }
    ASSERT_TRUE(defaults->SaveBSTT(ProgramFolder() + QStringLiteral("bstt")));
    defaults->Free();
  }

  TWindowRadarShell radarShell;
  // Locals are destroyed in reverse order, and the radar set sits in an inner block. The set and
  // its readers therefore end before the simulators they are connected to and before the hooks and
  // the shell they call.
  THooksScope hooks{&radarShell, nullptr};
  radarsim::TPtyRadarSim master(Unit(1, 0, 501));
  radarsim::TPtyRadarSim slave(Unit(2, 1, 502));
  ASSERT_TRUE(master.Ok() && slave.Ok());
  {
    TRadarSet set;
    ASSERT_TRUE(set.ActiveRadar.CreateRadar(QString::fromStdString(master.SlavePath())));
    ASSERT_TRUE(set.ActiveRadar.CreateRadar(QString::fromStdString(slave.SlavePath())));
    set.FinishSet();
    // The radars' announcement is served while radarShell.child is still null, so no window takes
    // part in this first round. The later FinishSet repeats it with a window in place.
    Application->ProcessMessages();
    TRadar* masterRadar = set.ControlRadar.SlotRadar(0);
    TRadar* slaveRadar = set.ControlRadar.SlotRadar(1);
    ASSERT_NE(masterRadar, nullptr);
    ASSERT_NE(slaveRadar, nullptr);
    ASSERT_EQ(NewViewChannalCount(), 2) << "the set counts its radars";
    // The shift is set before the window is created, because creation works out the start trace:
    // 1000 mm at the master's step of 50 mm is trace 20. The slave's trace position and counters
    // below all begin there, while the master stays at 0.
    slaveRadar->SetXshift(100000);  // 1.0 m along the track

    env.shell.controlRadar = &set.ControlRadar;
    env.shell.countRadarFromMaster = 2;
    TView2DForm* window = env.Create(2);
    ASSERT_FALSE(env.shell.errorNewCreate);
    EXPECT_EQ(window->GetView2DByIndx(0)->Settings()->GetMeasureStep(), 50.0f);
    // The binding goes by slot: channel 0 gets the radar in slot 0 of the control set and channel
    // 1 the one in slot 1.
    EXPECT_EQ(window->ChannelSettings(0)->GetSettingRadar(), masterRadar);
    EXPECT_EQ(window->ChannelSettings(1)->GetSettingRadar(), slaveRadar);
    // Shown, the channels take their radars' serial numbers.
    EXPECT_EQ(window->ChannelSettings(0)->GetSerNum(), 501);
    EXPECT_EQ(window->ChannelSettings(1)->GetSerNum(), 502);
    const T2Dview* second = window->GetView2DByIndx(1);
    EXPECT_EQ(second->PosTraces(), 20);
    EXPECT_EQ(second->MinNumTraces(), 20);
    EXPECT_EQ(second->MaxNumTraces(), 20);
    // The radar's own counters must begin at the channel's start trace as well. If they stayed at
    // 0, painting and receiving would count from a different trace than the store does.
    EXPECT_EQ(slaveRadar->LastPaint.load(), 20);
    EXPECT_EQ(slaveRadar->LastRecived.load(), 20);
    EXPECT_EQ(window->GetView2DByIndx(0)->PosTraces(), 0);
    EXPECT_EQ(env.shell.currentRadar, masterRadar);

    // The set announces itself again to the window, now the current one; the
    // binding runs also while the main window re-checks a device.
    window->ChannelSettings(0)->SetSettingRadar(nullptr);
    // All the results of the first binding are wiped: no radars, no current radar, and a master
    // number of 3, which is neither of the two channels in use. The checks after the wait can then
    // pass only through a second binding.
    window->ChannelSettings(1)->SetSettingRadar(nullptr);
    TView2DFormProbe::MasterChannal(*window) = 3;
    env.shell.SetCurrentRadar(nullptr);
    env.shell.checkDeviceRunned = true;
    // The window is published to the radar shell only now, and before FinishSet, since the set
    // looks up the current child to know where to post its message.
    radarShell.child = window;
    radarShell.hasCurrentChild = true;
    set.FinishSet();
    // The announcement arrives as a posted message, so the loop has to serve messages until it is
    // handled. The master number going from 3 back to 0 is the sign that the binding ran.
    ASSERT_TRUE(ProcessMessagesUntil([&] { return TView2DFormProbe::MasterChannal(*window) == 0; }, kBound));
    EXPECT_TRUE(env.shell.checkDeviceRunned) << "restored after the binding";
    EXPECT_EQ(window->ChannelSettings(0)->GetSettingRadar(), masterRadar);
    EXPECT_EQ(window->ChannelSettings(1)->GetSettingRadar(), slaveRadar);
    EXPECT_EQ(env.shell.currentRadar, masterRadar);
    EXPECT_FALSE(TView2DFormProbe::ViewSectOfDeep(*window)) << "two channels show no depth slice";
    EXPECT_EQ(TView2DFormProbe::CountChannalView(*window), 2);
    EXPECT_GE(env.shell.gprStatusRefreshes, 1);

    // The order matters: the window goes first, while the radars its channels point to still
    // exist. Then the shell drops its pointer into the set, and only then are the radars freed.
    window->Free();
    env.shell.controlRadar = nullptr;
    set.ActiveRadar.RadarFree();
  }
}

TEST_F(View2DLife, TheDepthSliceShowsOnlyForThreeChannelsOrMore) {
  // Both numbers have to reach three. Three counted radars in a window created for two show no
  // slice, and neither does a window created for three with two counted; 5 created with 4 counted
  // does.
  struct TCase {
    int created, counted;
    bool slice;
  } const cases[] = {{3, 3, true}, {2, 3, false}, {3, 2, false}, {5, 4, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.created << " created, " << c.counted << " counted");
    TView2DForm* window = env.Create(c.created);
    // The count is changed after creation so that it can differ from the number of channels the
    // window was created with. The window takes it over when WM_RADARSLOADED is performed, not
    // before.
    SetNewViewChannalCount(c.counted);
    window->Perform(WM_RADARSLOADED, 0, 0);
    EXPECT_EQ(TView2DFormProbe::ViewSectOfDeep(*window), c.slice);
    EXPECT_EQ(TView2DFormProbe::CountChannalView(*window), c.counted) << "a fresh window takes the set's count";
    window->Free();
  }
}

TEST_F(View2DLife, TheSimpleModeShowsOnlyItsPageAndLocksItsButtonsWhileRecording) {
  // The mode and the recording state are read from the shell, so both are set before the window is
  // created. Recording decides whether the buttons are locked, and the simple mode decides which
  // tabs can be seen.
  struct TCase {
    bool simple, recording;
  } const cases[] = {{true, false}, {true, true}, {false, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "simple " << c.simple << ", recording " << c.recording);
    env.shell.simpleMode = c.simple;
    env.shell.radarStarted = c.recording;
    TView2DForm* window = env.Create(1);
    window->UpdateInterface();
    for (TTabSheet* sheet : {TView2DFormProbe::PropertyTabSheet(*window), TView2DFormProbe::GPSTabSheet(*window),
                             TView2DFormProbe::MarkersTabSheet(*window), TView2DFormProbe::OperationsTabSheet(*window),
                             TView2DFormProbe::PalTabSheet(*window), TView2DFormProbe::ToolsTabSheet(*window)})
      EXPECT_EQ(sheet->TabVisible(), !c.simple) << sheet->Name().toStdString();
    // The simple page's own tab stays hidden in both modes. In simple mode the page is reached by
    // making index 7 the active page, so no tab is visible but the page is shown.
    EXPECT_FALSE(TView2DFormProbe::SimpleTabSheet(*window)->TabVisible());
    if (c.simple) {
      EXPECT_EQ(TView2DFormProbe::LeftPageControl(*window)->ActivePageIndex(), 7);
      EXPECT_EQ(TView2DFormProbe::LeftPageControl(*window)->Width(), 236) << "the pages open";
    }
    for (TControl* control : std::initializer_list<TControl*>{
             TView2DFormProbe::SimpleBackgroundRemovalSpeedButton(*window),
             TView2DFormProbe::SimpleGainSpeedButton(*window), TView2DFormProbe::SimplePalettesSpeedButton(*window),
             TView2DFormProbe::SimpleZoomSpeedButton(*window), TView2DFormProbe::SimpleStretchSpeedButton(*window),
             TView2DFormProbe::SimpleSpeedPanel(*window)})
      EXPECT_EQ(control->Enabled(), !c.recording) << control->Name().toStdString();
    window->Free();
  }
}

// ---- Active channel -------------------------------------------------------------------------

TEST_F(View2DLife, TheActiveChannelIsMarkedShowsItsMarkersAndBringsItsRadar) {
  // Three channels are created, but only 0 and 2 get a radar. With channel 1 in between, an
  // activation that confused the chart's position with the radar's would show up.
  TView2DForm* window = env.Create(3);
  TFakeRadar radar0, radar2;
  window->ChannelSettings(0)->SetSettingRadar(&radar0);
  window->ChannelSettings(2)->SetSettingRadar(&radar2);
  TChart* chart0 = window->GetChartByIndx(0);
  TChart* chart2 = window->GetChartByIndx(2);

  // The click handler finds the channel from the chart it is given as sender. One activation has
  // to change four things together: the active number, the chart colours, the visible marker tree
  // and the shell's current radar.
  window->ChartViewClick(chart2);
  EXPECT_EQ(TView2DFormProbe::NumActiveView(*window), 2);
  EXPECT_EQ(chart2->Color(), static_cast<TColor>(0xD1D1FF));
  EXPECT_EQ(chart0->Color(), clBtnFace);
  EXPECT_EQ(env.shell.currentRadar, &radar2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(window->GetObjectsTreeViewByIndx(i)->Visible(), i == 2) << i;

  // Nothing for no chart or a chart of no channel.
  auto* stranger = new TChart(window);
  window->SetActiveView(nullptr);
  window->SetActiveView(stranger);
  EXPECT_EQ(TView2DFormProbe::NumActiveView(*window), 2);
  EXPECT_EQ(env.shell.currentRadar, &radar2);

  // Going back has to undo the earlier marking as well: the old chart returns to clBtnFace and its
  // tree is hidden, so one channel at most looks active.
  window->SetActiveView(chart0);
  EXPECT_EQ(chart2->Color(), clBtnFace);
  EXPECT_EQ(chart0->Color(), static_cast<TColor>(0xD1D1FF));
  EXPECT_EQ(env.shell.currentRadar, &radar0);
  EXPECT_TRUE(window->GetObjectsTreeViewByIndx(0)->Visible());
  EXPECT_FALSE(window->GetObjectsTreeViewByIndx(2)->Visible());
  // The radars are locals and are destroyed before the window, which is left to the fixture. The
  // channel settings must not keep pointers to them.
  window->ChannelSettings(0)->SetSettingRadar(nullptr);
  window->ChannelSettings(2)->SetSettingRadar(nullptr);
}

// ---- Buttons that follow the master's settings ----------------------------------------------

TEST_F(View2DLife, ButtonsFollowTheMastersDistanceSettings) {
  // The inputs come first, then the expected states. The aspect buttons need a step above 0 and a
  // distance source, even in time mode. The hyperbola and depth buttons also need a recording by
  // distance that is not placed by GPS. Of the two opened rows, five NMEA lines leave Flip enabled
  // and six disable it.
  struct TCase {
    const char* what;
    TRunMode mode;
    TTopoType topo;
    double step;
    double calibration;
    bool opened;
    int nmeaLines;
    bool proportion, hyperbola, topoCorrection, flip, distance;
  } const cases[] = {
      {"wheel with a step", rmWheel, ttWheel, 20, 1.05, false, 0, true, true, true, false, true},
      {"wheel without a step", rmWheel, ttWheel, 0, 1.0, false, 0, false, false, false, false, true},
      {"GPS places no trace by distance", rmWheel, ttGPS, 20, 0.5, false, 0, true, false, false, false, true},
      {"no distance source", rmWheel, ttNil, 20, 1.0, false, 0, false, false, false, false, true},
      {"time mode", rmCont, ttOdometerA, 20, 1.0, true, 5, true, false, true, true, false},
      {"a long GPS track cannot flip", rmStep, ttWheel, 20, 1.2, true, 6, true, false, false, false, false},
  };
  TView2DForm* window = env.Create(2);
  // The master is made channel 1 on purpose. The mode, the source, the step and the calibration
  // are set on it, while the opened state and the NMEA lines are set on channel 0, so reading from
  // the wrong channel gives wrong buttons.
  TView2DFormProbe::MasterChannal(*window) = 1;
  T2Dview* master = window->GetView2DByIndx(1);
  T2Dview* first = window->GetView2DByIndx(0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TSettingData& settings = *master->Settings();
    settings.SetRunMode(c.mode);
    settings.SetTopoType(c.topo);
    settings.SetWheelMult(1);
    settings.SetWheelStep(c.step);
    settings.CalibrationQuality = c.calibration;
    first->WasOpen = c.opened;
    // One window serves all rows, so the lines of the previous row are cleared before this row's
    // number is added. Otherwise the counts would add up, and row six would see 11 lines instead
    // of 6.
    first->Settings()->NMEIStrings = QStringList();
    for (int k = 0; k < c.nmeaLines; ++k) first->Settings()->NMEIStrings.append(QStringLiteral("$GPGGA"));

    window->PrepareButtons();
    for (TSpeedButton* button : {TView2DFormProbe::Prop21SpeedButton(*window),
                                 TView2DFormProbe::Prop11SpeedButton(*window),
                                 TView2DFormProbe::Prop12SpeedButton(*window)})
      EXPECT_EQ(button->Enabled(), c.proportion);
    EXPECT_EQ(TView2DFormProbe::HyperbolaCheckButton(*window)->Enabled(), c.hyperbola);
    EXPECT_EQ(TView2DFormProbe::DepthCheckButton(*window)->Enabled(), c.hyperbola);
    EXPECT_EQ(TView2DFormProbe::SimpleSpeedPanel(*window)->Visible(), c.hyperbola);
    EXPECT_EQ(TView2DFormProbe::TopoCorrSpeedButton(*window)->Enabled(), c.topoCorrection);
    EXPECT_EQ(TView2DFormProbe::FlipSpeedButton(*window)->Enabled(), c.flip);
    EXPECT_EQ(TView2DFormProbe::DistanceMenu(*window)->Checked(), c.distance);
    EXPECT_EQ(TView2DFormProbe::TracesMenu(*window)->Checked(), !c.distance);
    EXPECT_EQ(TView2DFormProbe::SimpleSurfMarkerSpeedButton(*window)->Visible(), !c.opened);
    EXPECT_FALSE(TView2DFormProbe::SimpleDelSurfMarkerSpeedButton(*window)->Visible());
  }
}

// ---- Profile Offset panel and keys -----------------------------------------------------------

TEST_F(View2DLife, OffsetEditsStoreTheFieldInHundredThousandthsOfAMetreWithinItsRange) {
  // A field is metres times 100000, rounded: 2.5 m gives 250000, and 0.000004 m is 0.4 and gives
  // 0. Values beyond the 32-bit range are held at its ends, and the lower end is -2147483647, one
  // above the smallest int32_t, so the range is symmetric.
  TView2DForm* window = env.Create(1);
  struct TCase {
    TDigitEdit* edit;
    long double metres;
    int32_t field;
  } const cases[] = {
      {TView2DFormProbe::XOffsetDigitEdit(*window), 2.5L, 250000},
      {TView2DFormProbe::YOffsetDigitEdit(*window), 0.000004L, 0},
      {TView2DFormProbe::ZOffsetDigitEdit(*window), -1.25L, -125000},
      {TView2DFormProbe::XOffsetDigitEdit(*window), 2000000.0L, 2147483647},
      {TView2DFormProbe::ZOffsetDigitEdit(*window), -2000000.0L, -2147483647},
  };
  for (const TCase& c : cases) {
    // Setting the value does not store it in the window. The finish event does, so it is raised by
    // hand here as if the user had ended the edit.
    c.edit->SetValueReal(c.metres);
    c.edit->OnChangeFinish(c.edit);
  }
  // Each axis holds its last edit. X had 250000 and Z -125000 before the two overflowing values of
  // 2000000 m replaced them.
  EXPECT_EQ(window->DeviceX(), 2147483647);
  EXPECT_EQ(window->DeviceY(), 0);
  EXPECT_EQ(window->DeviceZ(), -2147483647);
  // An edit within the range after an overflowing one has to store normally again, so the limit
  // leaves nothing behind.
  TView2DFormProbe::XOffsetDigitEdit(*window)->SetValueReal(2.5L);
  TView2DFormProbe::XOffsetDigitEdit(*window)->OnChangeFinish(TView2DFormProbe::XOffsetDigitEdit(*window));
  EXPECT_EQ(window->DeviceX(), 250000);
  EXPECT_EQ(TView2DForm::OffsetField(-1.25L), -125000);

  // The step of the edits depends on the device box and is refreshed by UpdateOffsetPanel, so
  // every change of the box or of the profile type is followed by that call. The first box gives
  // 0.01 and tdBox02 gives 0.1.
  window->SetDeviceBox(static_cast<TTypeGPRDevice>(7), 1);
  window->UpdateOffsetPanel();
  for (TDigitEdit* edit : {TView2DFormProbe::XOffsetDigitEdit(*window), TView2DFormProbe::YOffsetDigitEdit(*window),
                           TView2DFormProbe::ZOffsetDigitEdit(*window)})
    EXPECT_EQ(edit->Step(), 0.01L);
  window->SetDeviceBox(tdBox02, 1);
  TView2DFormProbe::TypeProfiles(*window) = tpArc;
  window->UpdateOffsetPanel();
  for (TDigitEdit* edit : {TView2DFormProbe::XOffsetDigitEdit(*window), TView2DFormProbe::YOffsetDigitEdit(*window),
                           TView2DFormProbe::ZOffsetDigitEdit(*window)})
    EXPECT_EQ(edit->Step(), 0.1L);
  EXPECT_TRUE(TView2DFormProbe::ArcProfileImage(*window)->Visible());
  EXPECT_FALSE(TView2DFormProbe::LinearProfileImage(*window)->Visible());
}

TEST_F(View2DLife, EscapeBreaksAndSpaceMarksTopographyOnlyWhileTheRadarRuns) {
  TView2DForm* window = env.Create(1);
  TFakeRadar radar;
  // The handler is called directly, without the keyboard or the focus. The key is passed by value,
  // so each press hands the handler a copy of its own.
  const auto press = [&](WORD key) { window->OnKeyDown(window, key, TShiftState{}); };
  press(VK_ESCAPE);
  EXPECT_TRUE(TView2DFormProbe::ToolChain(*window).Br);

  press(VK_SPACE);
  EXPECT_FALSE(TView2DFormProbe::Topo(*window).ReadyTopo) << "no current radar";
  // The three presses of Space go through the conditions one at a time: no current radar, a radar
  // that is stopped, and a radar running by the wheel. Only the last may set ReadyTopo.
  env.shell.currentRadar = &radar;
  press(VK_SPACE);
  EXPECT_FALSE(TView2DFormProbe::Topo(*window).ReadyTopo) << "the radar is stopped";
  radar.SetCurMode(cmWheel);
  press(VK_SPACE);
  EXPECT_TRUE(TView2DFormProbe::Topo(*window).ReadyTopo);
  // The radar is a local of the test, so the shell lets go of it before it is destroyed.
  env.shell.currentRadar = nullptr;
}

TEST_F(View2DLife, EnterInTheAsideEditTakesItAndClosesTheOffsetPanel) {
  TView2DForm* window = env.Create(1);
  TView2DFormProbe::OffsetPanel(*window)->Show();
  TView2DFormProbe::YOffsetDigitEdit(*window)->SetValueReal(1.5L);
  WORD key = VK_RETURN;
  // The edit holds 1.5 but does not have the focus. Enter must then neither close the panel nor
  // store the value, which is why DeviceY is still 0.
  window->OnKeyDown(window, key, TShiftState{});
  EXPECT_TRUE(TView2DFormProbe::OffsetPanel(*window)->Visible()) << "Enter elsewhere is no OK";
  EXPECT_EQ(window->DeviceY(), 0);

  TView2DFormProbe::YOffsetDigitEdit(*window)->SetFocus();
  // The focus may arrive only once messages are served, and the second Enter depends on it.
  // Without the wait the key could be handled as if pressed elsewhere.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return TView2DFormProbe::YOffsetDigitEdit(*window)->Focused(); }, kBound));
  window->OnKeyDown(window, key, TShiftState{});
  EXPECT_EQ(window->DeviceY(), 150000);
  EXPECT_FALSE(TView2DFormProbe::OffsetPanel(*window)->Visible());
}

TEST_F(View2DLife, ActivationAfterAClosedWindowRelaysAndCountsTheChildren) {
  TView2DForm* window = env.Create(2);
  // Each value is set to something the activation has to change: the flag is up, the call counter
  // is at 0, and -1 can be no number of children, so a result of 1 must come from a new count.
  env.shell.closeChild = true;
  env.shell.buttonDirectCalls = 0;
  env.shell.mdiChildCountOld = -1;
  window->OnActivate(window);
  EXPECT_FALSE(env.shell.closeChild);
  EXPECT_EQ(env.shell.buttonDirectCalls, 1);
  EXPECT_EQ(env.shell.mdiChildCountOld, 1);
}

// ---- Closing ----------------------------------------------------------------------------------

TEST_F(View2DLife, TheRecordingWindowIsNotClosedWhileTheMasterRecords) {
  TControlRadar set;
  TFakeRadar master;
  set.AddRadarToChanal(0, &master);
  env.shell.controlRadar = &set;
  TView2DForm* window = env.Create(1);
  GiveUnsavedTraces(*window);
  // Being the shell's runChild is what makes this the recording window. The unsaved trace is there
  // so that a question would be asked if the refusal did not come first.
  env.shell.runChild = window;
  for (TCurMode mode : {cmWheel, cmCont, cmGPS}) {
    master.SetCurMode(mode);
    EXPECT_FALSE(window->CloseQuery()) << int{mode};
  }
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "refused without a question";

  // A radar at the cursor is stopped and pinged; then the window asks about its
  // data as any other, and a shown GPS display is released first.
  master.SetCurMode(cmCursor);
  TView2DFormProbe::GetLocationDataButton(*window)->SetDown(true);
  env.shell.radarPausedWithGPS = true;
  // The question is modal and takes its answer from the script, so the answer must be queued
  // before CloseQuery is called.
  TDialogScript::QueueAnswer(mrNo);
  EXPECT_TRUE(window->CloseQuery());
  // The order is part of the check: the stop goes out before the ping. The three refused attempts
  // above sent nothing, since the list holds just these two codes.
  EXPECT_EQ(master.SentCodes(), (std::vector<uint8_t>{bcpWheelRotate_Stop, bcpPing2}));
  EXPECT_FALSE(TView2DFormProbe::GetLocationDataButton(*window)->Down());
  EXPECT_FALSE(env.shell.radarPausedWithGPS);
  EXPECT_EQ(env.shell.runChild, nullptr);
  // Both the set and the master are locals. The shell drops its pointer, and the set its link to
  // the master, while both still exist.
  env.shell.controlRadar = nullptr;
  set.RadarNil();
}

// A window with a file of its own asks about the file its Save writes, the
// one its caption names: here an opened container whose channels the settings
// window's OK has given the next recording's name, "p_7.dezo".
TEST_F(View2DLife, TheDataQuestionNamesTheFileSaveWrites) {
  TView2DForm* window = env.Create(3);
  GiveUnsavedTraces(*window);
  T2Dview* first = window->GetView2DByIndx(0);
  first->WasOpen = true;
  // An opened store whose settings are no new file makes the question use the caption. The
  // channel's own name, p_7.dezo, differs from it on purpose, and only the file part, survey.frn,
  // appears in the text.
  first->Settings()->NewFile = false;
  first->Settings()->SetFileName(QStringLiteral("/data/p_7.dezo"));
  window->SetCaption(QStringLiteral("/data/survey.frn"));
  TDialogScript::QueueAnswer(mrCancel);
  EXPECT_FALSE(window->CloseQuery());
  ASSERT_FALSE(TDialogScript::Shown().empty());
  EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("Save the survey.frn file before closed?"));
  // The window stayed open with its data unsaved; clearing the flag leaves nothing for a later
  // close to ask about.
  first->SetNeedForSave(false);
}

TEST_F(View2DLife, TheDataQuestionClosesOnlyWhatIsSavedOrGivenUp) {
  // The window closes on No, or on Yes when the save succeeds. A failed save counts as one attempt
  // but must keep the window, or the traces would be lost.
  struct TCase {
    const char* what;
    int answer;
    bool saveSucceeds;
    bool closes;
    int saves;
  } const cases[] = {
      {"Cancel keeps the window", mrCancel, true, false, 0},
      {"No closes without saving", mrNo, true, true, 0},
      {"Yes with a failing save keeps the window", mrYes, false, false, 1},
      {"Yes with a save closes", mrYes, true, true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TView2DForm* window = env.Create(1);
    GiveUnsavedTraces(*window);
    const QString file = window->ChannelSettings(0)->GetFileName();
    env.shell.saves = 0;
    env.shell.savedWindow = nullptr;
    env.shell.saveSucceeds = c.saveSucceeds;
    env.shell.reopenList.clear();
    env.shell.closeChild = false;
    // The log of shown dialogs grows from row to row, so each row compares with the size it found.
    // Exactly one more means that the question was neither skipped nor repeated.
    const size_t shown = TDialogScript::Shown().size();
    TDialogScript::QueueAnswer(c.answer);
    EXPECT_EQ(window->CloseQuery(), c.closes);
    ASSERT_EQ(TDialogScript::Shown().size(), shown + 1);
    EXPECT_EQ(TDialogScript::Shown().back().Text,
              QStringLiteral("Save the %1 file before closed?").arg(ExtractFileName(file)));
    EXPECT_EQ(env.shell.saves, c.saves);
    EXPECT_EQ(env.shell.savedWindow, c.saves ? window : nullptr) << "the window the question names is saved";
    EXPECT_EQ(env.shell.closeChild, c.closes) << "a refused close is no closing child";
    // A window that closes leaves the full path for reopening, while the question shows just the
    // file name. A refused close must not add an entry, or a file that is still open would be
    // opened again.
    EXPECT_EQ(env.shell.reopenList, c.closes ? std::vector<QString>{file} : std::vector<QString>{});
    // CloseQuery only decides. The store is still filled after it, and the window is freed
    // separately.
    EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), 1) << "the data stay";
    window->GetView2DByIndx(0)->SetNeedForSave(false);
    window->Free();
  }
}

TEST_F(View2DLife, TheToolsQuestionAndTheMainWindowsStateDecideAWindowWithoutData) {
  TView2DForm* window = env.Create(1);
  // The window has no traces, so the tools flag alone raises the question. The flag stays set
  // through the next steps, and each close that gets as far as the question needs an answer of its
  // own.
  TView2DFormProbe::ToolChain(*window).TlsNeedForSave = true;
  TDialogScript::QueueAnswer(mrCancel);
  EXPECT_FALSE(window->CloseQuery());
  ASSERT_FALSE(TDialogScript::Shown().empty());
  EXPECT_EQ(TDialogScript::Shown().back().Text, QStringLiteral("Save tools for the %1 file before closed?").arg(window->Caption()));
  EXPECT_FALSE(env.shell.closeChild);
  EXPECT_FALSE(env.shell.startResize);

  // No: the window goes, and the main window re-lays the others first.
  TDialogScript::QueueAnswer(mrNo);
  EXPECT_TRUE(window->CloseQuery());
  EXPECT_TRUE(env.shell.startResize);
  EXPECT_TRUE(env.shell.closeChild);
  EXPECT_TRUE(env.shell.reopenList.empty()) << "no data, nothing to reopen";

  // While the main window resizes, a window waits for it without a question.
  const size_t shown = TDialogScript::Shown().size();
  // startResize is still true from the accepted close above, and that alone refuses this one. No
  // answer is queued because no dialog may appear.
  EXPECT_FALSE(window->CloseQuery());
  EXPECT_EQ(TDialogScript::Shown().size(), shown);
  // A closing main window closes it all the same.
  env.shell.closedMain = true;
  TDialogScript::QueueAnswer(mrNo);
  EXPECT_TRUE(window->CloseQuery());

  // Nothing closes while the Run button is down or a tool dialog is open.
  TView2DFormProbe::ToolChain(*window).TlsNeedForSave = false;
  // closedMain is still true here, so the Run button and the open tool dialog hold the window even
  // when the main window is closing. Each is switched on alone, and the last call shows that
  // nothing else was holding it.
  env.shell.runButtonDown = true;
  EXPECT_FALSE(window->CloseQuery());
  env.shell.runButtonDown = false;
  TView2DFormProbe::ToolChain(*window).VisibleToolWnd = true;
  EXPECT_FALSE(window->CloseQuery());
  TView2DFormProbe::ToolChain(*window).VisibleToolWnd = false;
  EXPECT_TRUE(window->CloseQuery());
}

// A chain that runs serves messages while its tools work on the worker pool:
// a close from there would free the chain under them. Nothing closes until it
// has ended, whether the main window closes or not, and nothing is asked.
TEST_F(View2DLife, NoWindowClosesWhileAChainRuns) {
  TView2DForm* window = env.Create(1);
  for (bool closingMain : {false, true}) {
    SCOPED_TRACE(closingMain ? "the main window closes" : "the window alone");
    env.shell.closedMain = closingMain;
    {
      // The run lasts as long as this object, so the inner block ends it before the next pass and
      // before the final CloseQuery. Moving that call into the block would turn its result round.
      const TChainRunner::TRunScope run;
      EXPECT_FALSE(window->CloseQuery());
    }
    EXPECT_TRUE(TDialogScript::Shown().empty());
  }
  // The window has neither traces nor changed tools, so it closes without a question. closedMain
  // is still true from the second pass.
  EXPECT_TRUE(window->CloseQuery()) << "once the run has ended";
}

// The user's close while work of the window must end first (a chain's run,
// a topographic correction, its tool's dialog) asks nothing and leaves the
// window as it is: the main window is asked to give it again once the work
// has ended. Without such work it closes at once, with its question.
TEST_F(View2DLife, AUsersCloseWaitingForWorkIsLeftToTheMainWindow) {
  // The optional lets a table row start a run with emplace and end it with reset, at moments the
  // test chooses. It is declared before the table because the first row's function captures it by
  // reference.
  std::optional<TChainRunner::TRunScope> run;
  struct TCase {
    const char* what;
    std::function<void(TView2DForm&, bool)> hold;
    // The reason the window must report while the work is held: cwRun for a chain or a topographic
    // correction, cwToolWindow for the dialog. It goes back to cwNone as soon as the hold is
    // released.
    TView2DForm::TCloseWait wait;
  } const cases[] = {
      {"a chain runs", [&](TView2DForm&, bool on) { on ? (void)run.emplace() : run.reset(); }, TView2DForm::cwRun},
      {"a topographic correction runs",
       [](TView2DForm& w, bool on) { TView2DFormProbe::Topo(w).TopoCorRun = on; }, TView2DForm::cwRun},
      {"its tool's dialog is shown",
       [](TView2DForm& w, bool on) { TView2DFormProbe::ToolChain(w).VisibleToolWnd = on; }, TView2DForm::cwToolWindow},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TView2DForm* window = env.Create(1);
    GiveUnsavedTraces(*window);
    const QString name = ExtractFileName(window->ChannelSettings(0)->GetFileName());
    // The flag is shared with the window and can still be read once the window is gone, when it
    // turns false. The window pointer itself must not be used after that.
    const std::shared_ptr<const bool> alive = window->WindowAlive();
    env.shell.waitingCloses.clear();
    TDialogScript::Reset();
    c.hold(*window, true);
    EXPECT_EQ(window->CloseWaitsFor(), c.wait);
    window->CloseByUser();
    // A close may take effect only while messages are served, so they are served before the window
    // is checked. Otherwise a wrongly accepted close could go unnoticed.
    Application->ProcessMessages();
    ASSERT_TRUE(*alive);
    EXPECT_EQ(env.shell.waitingCloses, std::vector<TView2DForm*>{window});
    EXPECT_TRUE(TDialogScript::Shown().empty());
    // Ending the work does not close the window by itself. The test plays the main window's part
    // and calls CloseByUser again below.
    c.hold(*window, false);
    EXPECT_EQ(window->CloseWaitsFor(), TView2DForm::cwNone);

    // As the main window gives it again.
    TDialogScript::QueueAnswer(mrNo);
    window->CloseByUser();
    Application->ProcessMessages();
    EXPECT_FALSE(*alive);
    ASSERT_EQ(TDialogScript::Shown().size(), 1u);
    EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Save the %1 file before closed?").arg(name));
    // The one entry is from the first attempt. The second close went through at once and must not
    // be put on the list again.
    EXPECT_EQ(env.shell.waitingCloses.size(), 1u) << "nothing waits any more";
  }
}

// A recording does not end by itself: the user's close of the window it
// records into (File > Close, the frame's close button, Ctrl+F4) is refused,
// nothing waits for the recording's end, and a message says why and what to
// do. Once the recording has stopped the same close goes through.
TEST_F(View2DLife, AUsersCloseWhileRecordingIsRefusedAndSaysWhy) {
  // The three ways to close start at different places but must end alike, so each is run against
  // both recording states, with a new window for each of the six combinations.
  struct TCase {
    const char* what;
    std::function<void(TView2DForm&)> close;
  } const cases[] = {
      {"File > Close", [](TView2DForm& w) { w.CloseByUser(); }},
      {"the close button", [](TView2DForm& w) { UserCloseWindow(w); }},
      {"Ctrl+F4", [](TView2DForm& w) { SendWindowKey(w, VK_F1 + 3, {ssCtrl}); }},
  };
  // The Run button goes down before the radars report that they have started.
  const std::pair<bool, bool> recordings[] = {{true, true}, {false, true}};
  for (const TCase& c : cases) {
    for (const auto& [started, runDown] : recordings) {
      SCOPED_TRACE(std::string(c.what) + (started ? ", recording" : ", starting to record"));
      TView2DForm* window = env.Create(1);
      window->Show();
      GiveUnsavedTraces(*window);
      const QString name = ExtractFileName(window->ChannelSettings(0)->GetFileName());
      const std::shared_ptr<const bool> alive = window->WindowAlive();
      env.shell.waitingCloses.clear();
      env.shell.runChild = window;
      env.shell.radarStarted = started;
      // The Run button is down in both states, while radarStarted is false in the second. A
      // refusal that looked at radarStarted alone would let the window go while the recording is
      // starting.
      env.shell.runButtonDown = runDown;
      TDialogScript::Reset();
      // The refusal is itself a message box, so it needs an answer as well. The Reset before it
      // makes the box counts below start from zero.
      TDialogScript::QueueAnswer(mrOk);
      c.close(*window);
      Application->ProcessMessages();
      ASSERT_TRUE(*alive);
      ASSERT_EQ(ShownMessageBoxes().size(), 1u);
      EXPECT_EQ(ShownMessageBoxes()[0].Text,
                QStringLiteral("%1 cannot close while a recording is running.\r\nStop the recording first (F2).")
                    .arg(name));
      EXPECT_TRUE(env.shell.waitingCloses.empty()) << "a close that waits for a recording would never come";

      // Both flags have to go: the Run button alone still holds the window. After that the same
      // way of closing reaches the usual question about the data.
      env.shell.radarStarted = false;
      env.shell.runButtonDown = false;
      TDialogScript::QueueAnswer(mrNo);
      c.close(*window);
      ASSERT_TRUE(ProcessMessagesUntil([&] { return !*alive; })) << "the window stayed once the recording stopped";
      // Two boxes in all: the refusal and then the save question. A third would mean that one
      // close asked twice.
      ASSERT_EQ(ShownMessageBoxes().size(), 2u);
      EXPECT_EQ(ShownMessageBoxes()[1].Text, QStringLiteral("Save the %1 file before closed?").arg(name));
    }
  }
  // The last window is gone, so its pointer must not stay behind in the shell.
  env.shell.runChild = nullptr;
}

// While a recording goes into one window no other window closes either (the
// Run button holds them all): its close by File > Close or by its frame's close
// button is refused and says why, as the recording window's.
TEST_F(View2DLife, AnotherWindowsCloseWhileRecordingIsRefusedAndSaysWhy) {
  // This window stays open and recording through both passes. The windows that are closed in the
  // loop are others, so the refusal cannot come from their being runChild.
  TView2DForm* recordingWindow = env.Create(1);
  recordingWindow->Show();
  env.shell.runChild = recordingWindow;
  env.shell.radarStarted = true;
  env.shell.runButtonDown = true;
  for (const bool byMenu : {false, true}) {
    SCOPED_TRACE(byMenu ? "File > Close" : "the close button");
    TView2DForm* window = env.Create(1);
    window->Show();
    GiveUnsavedTraces(*window);
    const QString name = ExtractFileName(window->ChannelSettings(0)->GetFileName());
    const std::shared_ptr<const bool> alive = window->WindowAlive();
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    if (byMenu) {
      window->CloseByUser();
    } else {
      UserCloseWindow(*window);
    }
    // The box may appear only after the close call has returned, so messages are served until
    // there is one. The checks below then make sure that there was only one and that nothing was
    // put on the waiting list.
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !ShownMessageBoxes().empty(); })) << "nothing said";
    ASSERT_EQ(ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(ShownMessageBoxes()[0].Text,
              QStringLiteral("%1 cannot close while a recording is running.\r\nStop the recording first (F2).")
                  .arg(name));
    EXPECT_TRUE(*alive);
    EXPECT_TRUE(env.shell.waitingCloses.empty()) << "a close that waits for a recording would never come";
  }
  env.shell.radarStarted = false;
  env.shell.runButtonDown = false;
  env.shell.runChild = nullptr;
}

// A run of the window's own chain, and its tool's dialog, tell their ends to
// the main window, which gives a close that waited for them again.
TEST_F(View2DLife, TheEndsOfTheWorkACloseWaitsForAreTold) {
  TView2DForm* window = env.Create(1);
  GiveUnsavedTraces(*window);
  // Creating and filling the window may already have reported ends, so the list is emptied to
  // count only what the next call reports.
  env.shell.closeWaitEnds.clear();
  // The repaint runs the channel's chain to its end before it returns, as no messages are served
  // before the check. One run must give one report.
  window->Paint2D(0);
  EXPECT_EQ(env.shell.closeWaitEnds, std::vector<TView2DForm*>{window}) << "the recomputation's end";
  env.shell.closeWaitEnds.clear();
  // Showing the dialog begins a wait and reports nothing. Only hiding it reports, or a waiting
  // close would be given again while the dialog is still open.
  window->Perform(WM_TOOLFORMSHOWN, 0, 0);
  EXPECT_TRUE(env.shell.closeWaitEnds.empty());
  window->Perform(WM_TOOLFORMHIDDEN, 0, 0);
  EXPECT_EQ(env.shell.closeWaitEnds, std::vector<TView2DForm*>{window}) << "the dialog's end";
  window->GetView2DByIndx(0)->SetNeedForSave(false);
  TView2DFormProbe::ToolChain(*window).TlsNeedForSave = false;
}

TEST_F(View2DLife, ClosingTellsTheMainWindowAndFreesTheWindow) {
  TView2DForm* window = env.Create(1);
  // Both shell pointers name the window, so the checks below can see that closing clears the two
  // of them.
  env.shell.curChild = window;
  env.shell.runChild = window;
  env.shell.closeChild = false;
  window->Close();
  // The window is freed while messages are served, so its pointer is not used after this. What
  // follows looks only at the shell and at the frame's number of children.
  Application->ProcessMessages();
  EXPECT_EQ(env.shell.curChild, nullptr);
  EXPECT_EQ(env.shell.runChild, nullptr);
  EXPECT_FALSE(env.shell.radarPausedWithGPS);
  EXPECT_TRUE(env.shell.closeChild);
  EXPECT_EQ(env.frame->MDIChildCount(), 0) << "the window went";
  EXPECT_GE(env.shell.mdiChildCountOld, 0) << "the main window counted its children";
}

TEST_F(View2DLife, AWindowFreedWithoutClosingIsNoLongerTheMainWindowsCurrentOne) {
  // The order of creation matters: the second window is the active one, so freeing it makes the
  // frame activate the other, whose activation asks the shell for its current window.
  TView2DForm* other = env.Create(1);
  TView2DForm* window = env.Create(1);
  Application->ProcessMessages();
  env.shell.curChild = window;
  env.shell.runChild = window;
  env.shell.buttonDirectCurChild.clear();
  // Free skips the close query and the close event, so the shell's pointers have to be cleared on
  // the way of destruction itself, and before the other window is activated.
  window->Free();
  Application->ProcessMessages();
  // The other window became active while the freed one was still going, and
  // asked the main window about its current window: it must not be the freed one.
  ASSERT_FALSE(env.shell.buttonDirectCurChild.empty());
  // The log holds the current window as it was at each call. It is asserted non-empty first,
  // because a loop over an empty list would pass without checking anything.
  for (TView2DForm* current : env.shell.buttonDirectCurChild) EXPECT_NE(current, window);
  EXPECT_EQ(env.shell.curChild, nullptr);
  EXPECT_EQ(env.shell.runChild, nullptr);
  EXPECT_EQ(env.frame->MDIChildCount(), 1);
  other->Free();
}

}  // namespace
