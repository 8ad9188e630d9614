// The topo device and inclinometer tabs of the preferences dialog, with the
// main window started in its own program folder and a simulated radar on a
// pseudo-terminal: the radar link finds the dialog through the main window's
// shell and forwards the unit's wheel reports and traces to it, the commands
// are checked on the wire, and the calibrations in the settings file on disk.

#include "acquisition/calibration_host.h"
#include "acquisition/general_pref_form.h"
#include "acquisition/inclinometer_calibration.h"
#include "acquisition/main_form.h"
#include "acquisition/settings_arithmetic.h"
#include "acquisition/topo_device_tab.h"
#include "platform/rtl/ini_files.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/value_list_editor.h"
#include "profiledata/digit_edit.h"
#include "radar/control_radar.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"
#include "radar/radar_hooks.h"
#include "radar/radar_messages.h"
#include "tests/acquisition/program_folders.h"
#include "tests/support/qstring_print.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>


#include <QFile>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace calibration_tabs_test {


// Runs the preferences dialog's wheel and inclinometer calibrations end to end against a simulated
// radar, then checks three places: the commands the unit received, the controls, and the settings
// file read afresh. Start must come first in a fixture test: it seeds the settings, attaches the
// simulator, waits for the radar and opens the dialog. After that a test clicks or ticks a
// control, feeds wheel pulses or accelerometer readings, and serves messages until the effect
// arrives, since reports and traces come back asynchronously. Answers to modal boxes are queued
// before the click that raises them. The last test needs none of this and drives an inclinometer
// tab through a host that has no radar.
void UserClick(TControl& control) {
  SendMouse(control, maPress, mbLeft, true, false, 3, 3);
  SendMouse(control, maRelease, mbLeft, false, false, 3, 3);
}

// What the accelerometer of the simulated unit reads (X, Y, Z).
struct TReadings {
  // Each axis is atomic by itself, but the three are not changed as a group, so a trace may carry
  // a new X beside an old Z. Tests therefore wait until the extremes of all three axes have
  // arrived.
  std::atomic<int16_t> x{500}, y{500}, z{500};
};

// Holds the simulator and the dialog for one test. Tests act through the raw pointers, which Start
// fills in and which stay null until then.
class CalibrationTabs : public testing::Test, protected TProgramFolders {
protected:
  void SetUp() override {
    ASSERT_TRUE(EnterProgramFolders());
    // Written before the main window exists, so the file begins with this section; the planning
    // program test compares the whole text and relies on that order.
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QString());
    ini.UpdateFile();
  }
  void TearDown() override {
    // The dialog goes before the main window it was created over. A test that has freed the dialog
    // itself must set the pointer to null, or it would be freed a second time here.
    if (dialog) {
      dialog->Hide();
      dialog->Free();
    }
    if (MainWindow) MainWindow->Free();
    TDialogScript::Reset();
    // The simulator outlives the main window, so the radar link still has its other end while the
    // window is being torn down.
    sim.reset();
    LeaveProgramFolders();
  }
  // The unit found at start, then the preferences dialog shown over the main
  // window; the tabs are the dialog's.
  void Start(std::function<void(TMemIniFile&)> settings = {}) {
    // The caller's settings reach the disk before CreateMainWindow, so the program starts with
    // them; written later, they would count as a change made by somebody else.
    if (settings) {
      TMemIniFile ini(MainIniFileName());
      settings(ini);
      ini.UpdateFile();
    }
    radarsim::TSimConfig config;
    config.DeviceType = 8;  // a single-channel box
    config.TraceIntervalMs = 2;
    // The simulator calls this while the test runs and reads the fixture's values through a
    // pointer, so a new reading shows up in later traces without reconfiguring the unit.
    config.AccelerometerOf = [r = &readings](uint32_t) {
      return std::array<int16_t, 4>{7, r->x.load(), r->y.load(), r->z.load()};
    };
    sim = std::make_unique<radarsim::TPtyRadarSim>(config);
    ASSERT_TRUE(sim->Ok());
    // The port is in the simulated device tree before the main window is created, because the
    // window is expected to find the unit by itself.
    tree.AddUsbSerial(1, QStringLiteral("ttyACM0"), 0xc251, 0x9705, QStringLiteral("Radar"),
                      QString::fromStdString(sim->SlavePath()));
    CreateMainWindow();
    ASSERT_NE(MainWindow, nullptr);
    // Finding the unit takes several rounds of messages. A radar object can exist before it is
    // ready, hence both conditions.
    ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() && MainWindow->CurrentRadar()->ready; }));

    dialog = new TGeneralPreferensesForm(Application, MainWindow);
    dialog->Show();
    ASSERT_TRUE(dialog->Shown());
    topo = dialog->TopoTab.get();
    incl = dialog->InclinometerTab.get();
    radar = MainWindow->CurrentRadar();
    // The radar link sends wheel reports and traces to the window this handle names. If it were
    // not the dialog's, the later waits for pulses would just time out.
    ASSERT_EQ(radar->Shell().Windows->PreferencesDialogHandle(), dialog->Handle());
    ASSERT_EQ(radar->CurMode(), cmStop);
    // Skips the commands of the start-up. The count is taken from Received() but used as an index
    // into ReceivedCodes(), so the two must keep the same length.
    mark = sim->Engine().Received().size();
  }
  // The acquisition and wheel commands the unit received since the last call,
  // once there are `count` of them (the last command sent may still be on its
  // way), or those that came within the limit.
  std::vector<uint8_t> CommandsSinceMark(size_t count, std::chrono::milliseconds limit = kPatience) {
    std::vector<uint8_t> wanted;
    size_t seen = mark;
    ServeUntil([&] {
      const std::vector<uint8_t> codes = sim->Engine().ReceivedCodes();
      // Goes through the whole batch even when the count is already reached, so a surplus command
      // in it lands in the result and fails the caller's comparison. Because seen is kept between
      // rounds, no code is taken twice.
      for (; seen < codes.size(); ++seen) {
        const uint8_t c = codes[seen];
        if (c == bcpLoadData || c == bcpStart || c == bcpStop || c == bcpWheelRotate_Start || c == bcpWheelRotate_Stop)
          wanted.push_back(c);
      }
      return wanted.size() >= count;
    }, limit);
    // Moves past the codes that were filtered out as well, so the next call starts at the first
    // code not yet looked at.
    mark = seen;
    return wanted;
  }
  // The settings file as it is on disk.
  static std::unique_ptr<TMemIniFile> Disk() { return std::make_unique<TMemIniFile>(MainIniFileName()); }
  // Each string is "step=name", with the device's own default first. String 0 is the grid's row 1.
  QStringList Rows() const { return topo->OdometerList->Strings(); }
  // Stops the unit and serves the traces still queued for the dialog.
  void WaitStopped() {
    ASSERT_TRUE(ServeUntil([&] { return radar->CurMode() == cmStop && !sim->Engine().Streaming(); }));
    for (int i = 0; i < 20; ++i) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  static void TypeInto(TValueListEditor& list, const QString& text) { SendText(list, text); }
  // Column 0 holds the step and column 1 the name. The press lands three pixels inside the cell,
  // clear of its border.
  void ClickCell(TValueListEditor& list, int col, int row) {
    const TRect r = list.CellRect(col, row);
    SendMouse(list, maPress, mbLeft, true, false, r.Left + 3, r.Top + 3);
    SendMouse(list, maRelease, mbLeft, false, false, r.Left + 3, r.Top + 3);
  }

  // Declared before the simulator, whose configuration points at it, so that it is destroyed after
  // it.
  TReadings readings;
  std::unique_ptr<radarsim::TPtyRadarSim> sim;
  TGeneralPreferensesForm* dialog = nullptr;
  TTopoDeviceTab* topo = nullptr;
  TInclinometerTab* incl = nullptr;
  TRadar* radar = nullptr;
  size_t mark = 0;
};

// Ten metres over 318 pulses is 10000 / 318 = 31.446... mm. Cutting gives 31.44 where rounding
// would give 31.45, so these numbers tell the two apart.
TEST_F(CalibrationTabs, AWheelRunCountsTheUnitsPulsesAndStoresTheCutStep) {
  Start();
  topo->TopoItemClick(ttWheel);
  EXPECT_EQ(MainWindow->Settings.TopoType, ttWheel);
  EXPECT_EQ(Rows(), QStringList{"31.47=Default"});
  EXPECT_EQ(topo->TopoTitleLabel->Caption(), QStringLiteral("Wheel"));
  EXPECT_FALSE(topo->delOdometer->Enabled()) << "row 1 is the device's own";

  UserClick(*topo->AddOdometer);
  EXPECT_TRUE(topo->MeasureOdometrPanel->Visible());
  // The proposed name takes the number of the row to be added: one row is there, so this is the
  // second.
  EXPECT_EQ(topo->NameMeasurEdit->Text(), QStringLiteral("Calibration 2"));
  EXPECT_FALSE(topo->AddOdometer->Enabled());
  EXPECT_EQ(Disk()->ReadString(QStringLiteral("Odometer_1"), QStringLiteral("NameMeasure_0"), {}),
            QStringLiteral("Default")) << "Add writes the list";

  topo->DistanceDigitEdit->SetValueReal(10);
  UserClick(*topo->StartStopSpeedButton);
  EXPECT_TRUE(topo->StartStopSpeedButton->Down());
  EXPECT_EQ(topo->StartStopSpeedButton->Caption(), QStringLiteral("Stop"));
  EXPECT_EQ(CommandsSinceMark(2), (std::vector<uint8_t>{bcpLoadData, bcpWheelRotate_Start})) << "a stopped unit";
  // The second argument is the direction, true for backward. 320 forward and 2 back leave 318,
  // which also shows that the tab adds signed steps and does not count reports.
  sim->Engine().TurnWheel(320, false);
  sim->Engine().TurnWheel(2, true);
  ASSERT_TRUE(ServeUntil([&] { return topo->WheelCalibrateTraces == 318; }))
      << topo->StepLabel->Caption().toStdString();
  EXPECT_EQ(topo->StepLabel->Caption(), QStringLiteral("Number of Pulses 318"));

  // Queued first because the question is asked inside the click's own handler, which does not
  // return until it is answered.
  TDialogScript::QueueAnswer(mrYes);
  UserClick(*topo->StartStopSpeedButton);
  EXPECT_EQ(CommandsSinceMark(1), std::vector<uint8_t>{bcpWheelRotate_Stop});
  EXPECT_EQ(topo->StartStopSpeedButton->Caption(), QStringLiteral("Start"));
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text,
            QStringLiteral("Calibration completed\r\nStep of wheel= 31.44 mm (Default= 31.47 mm)\r\nTo save the result?"));
  EXPECT_EQ(shown[0].Buttons, mbYes | mbNo);
  // The new row is appended and its step goes to the edit box, yet the current row stays the first
  // one, which the deletion below depends on.
  EXPECT_EQ(Rows(), (QStringList{"31.47=Default", "31.44=Calibration 2"}));
  EXPECT_DOUBLE_EQ(static_cast<double>(topo->OdometerDigitEdit->ValueReal()), 31.44);
  EXPECT_FALSE(topo->MeasureOdometrPanel->Visible());
  EXPECT_TRUE(topo->AddOdometer->Enabled());

  // Row 1 is still the current one: it stays.
  TDialogScript::Reset();
  // The refusal is a box of its own and needs an answer too. The reset before it emptied the
  // record of shown boxes, so the count below starts from zero.
  TDialogScript::QueueAnswer(mrOk);
  UserClick(*topo->delOdometer);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("The default value can not be removed"));
  EXPECT_EQ(Rows().size(), 2);

  // Closing writes the list; the settings window offers it as its menu.
  bool canClose = false;
  // Called directly, so the dialog stays open and can be used further down. Starting from false
  // proves that the handler sets the flag.
  dialog->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  const auto disk = Disk();
  EXPECT_EQ(disk->ReadInteger(QStringLiteral("Odometer_1"), QStringLiteral("CountMeasur"), 0), 2);
  // Keys count from zero while rows count from one: Measure_1 is the second row.
  EXPECT_EQ(disk->ReadFloat(QStringLiteral("Odometer_1"), QStringLiteral("Measure_1"), 0), 31.44);
  const auto menu = settings_window::WheelCalibrations(disk.get(), ttWheel);
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[1].Text, QStringLiteral("31.44 Calibration 2"));
  // And the tab shows it again.
  topo->TopoItemClick(ttOdometerA);
  // Changing the type swaps the list for the other wheel's own. Coming back to ttWheel then shows
  // that the measured row survived the swap.
  EXPECT_EQ(Rows(), QStringList{"11.18=Default"});
  topo->TopoItemClick(ttWheel);
  EXPECT_EQ(Rows(), (QStringList{"31.47=Default", "31.44=Calibration 2"}));
}

// Three runs in a row on one panel: three pulses backward, no pulse at all, and one that is
// cancelled.
TEST_F(CalibrationTabs, BackwardPulsesCountDownNoPulseCountsAsOneAndCancelStopsTheWheel) {
  Start();
  topo->TopoItemClick(ttOdometerA);
  UserClick(*topo->AddOdometer);
  topo->DistanceDigitEdit->SetValueReal(2);
  UserClick(*topo->StartStopSpeedButton);
  sim->Engine().TurnWheel(3, true);
  // The sign is kept in the count and in the label but dropped from the step: 2000 / 3 =
  // 666.666..., cut to 666.66 and shown as positive.
  ASSERT_TRUE(ServeUntil([&] { return topo->WheelCalibrateTraces == -3; }));
  EXPECT_EQ(topo->StepLabel->Caption(), QStringLiteral("Number of Pulses -3"));
  TDialogScript::QueueAnswer(mrNo);
  UserClick(*topo->StartStopSpeedButton);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(TDialogScript::Shown()[0].Text.contains(QStringLiteral("Step of wheel= 666.66 mm (Default= 11.18 mm)")))
      << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_TRUE(topo->MeasureOdometrPanel->Visible()) << "No keeps the panel for another run";
  // The unit left its wheel mode (a run started before would stop it first).
  ASSERT_TRUE(ServeUntil([&] { return radar->CurMode() == cmStop; }));
  EXPECT_EQ(Rows(), QStringList{"11.18=Default"});

  // A run without a pulse.
  TDialogScript::Reset();
  // The count starts afresh, so the -3 of the run before does not carry over.
  UserClick(*topo->StartStopSpeedButton);
  TDialogScript::QueueAnswer(mrNo);
  UserClick(*topo->StartStopSpeedButton);
  // Zero pulses are taken as one, which keeps the division defined: 2000 / 1 = 2000 mm.
  EXPECT_EQ(topo->StepLabel->Caption(), QStringLiteral("Number of Pulses 1"));
  ASSERT_TRUE(ServeUntil([&] { return radar->CurMode() == cmStop; }));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(TDialogScript::Shown()[0].Text.contains(QStringLiteral("Step of wheel= 2000 mm")));

  // Cancel during a run stops the wheel reports.
  EXPECT_EQ(CommandsSinceMark(6), (std::vector<uint8_t>{bcpLoadData, bcpWheelRotate_Start, bcpWheelRotate_Stop,
                                                        bcpLoadData, bcpWheelRotate_Start, bcpWheelRotate_Stop}));
  UserClick(*topo->StartStopSpeedButton);
  // No answer is queued, since Cancel ends the run without asking about a result.
  UserClick(*topo->CancelSpeedButton);
  EXPECT_EQ(CommandsSinceMark(3), (std::vector<uint8_t>{bcpLoadData, bcpWheelRotate_Start, bcpWheelRotate_Stop}));
  EXPECT_FALSE(topo->StartStopSpeedButton->Down());
  EXPECT_EQ(topo->StartStopSpeedButton->Caption(), QStringLiteral("Start"));
  EXPECT_FALSE(topo->MeasureOdometrPanel->Visible());
  EXPECT_TRUE(topo->AddOdometer->Enabled());
  EXPECT_FALSE(topo->delOdometer->Enabled()) << "row 1 is current";
}

// Covers the radar going away while the Start button is down: the tab has to put its controls back
// by itself, with no click from the user.
TEST_F(CalibrationTabs, ARunningCalibrationIsCancelledWhenTheSetLosesItsRadar) {
  Start();
  topo->TopoItemClick(ttWheel);
  UserClick(*topo->AddOdometer);
  topo->DistanceDigitEdit->SetValueReal(5);
  UserClick(*topo->StartStopSpeedButton);
  ASSERT_TRUE(topo->StartStopSpeedButton->Down());
  EXPECT_EQ(CommandsSinceMark(2), (std::vector<uint8_t>{bcpLoadData, bcpWheelRotate_Start}));
  // From here on CurrentRadar() is null. The fixture's radar pointer is not refreshed, so the
  // checks below ask the main window instead.
  MainWindow->DelDeviceAndNil();
  ASSERT_TRUE(ServeUntil([&] { return !topo->MeasureOdometrPanel->Visible(); }));
  EXPECT_EQ(MainWindow->CurrentRadar(), nullptr);
  EXPECT_FALSE(topo->StartStopSpeedButton->Down());
  EXPECT_EQ(topo->StartStopSpeedButton->Caption(), QStringLiteral("Start"));
  EXPECT_FALSE(topo->AddOdometer->Enabled()) << "no radar to calibrate with";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "no question about a result";
  // The row that Add was preparing is dropped, and the default alone remains.
  EXPECT_EQ(Rows(), QStringList{"31.47=Default"});
}

TEST_F(CalibrationTabs, ADistanceOfZeroIsRefusedWithoutACommand) {
  Start();
  topo->TopoItemClick(ttWheel);
  UserClick(*topo->AddOdometer);
  TDialogScript::QueueAnswer(mrOk);
  // The distance was never set, so the edit still holds its initial zero. The button must spring
  // back up, or the next click would count as a stop.
  UserClick(*topo->StartStopSpeedButton);
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, QStringLiteral("Enter valid distance for calibration"));
  EXPECT_EQ(TDialogScript::Shown()[0].Icon, MB_ICONERROR);
  EXPECT_FALSE(topo->StartStopSpeedButton->Down());
  EXPECT_EQ(topo->StartStopSpeedButton->Caption(), QStringLiteral("Start"));
  // None comes, in the time one would.
  EXPECT_TRUE(CommandsSinceMark(1, std::chrono::seconds(3)).empty());
}

TEST_F(CalibrationTabs, RowsAfterTheFirstAreEditedInPlaceAndDeletedAndEachChangeIsStored) {
  Start([](TMemIniFile& ini) {
    ini.WriteInteger(QStringLiteral("Odometer_7"), QStringLiteral("CountMeasur"), 3);
    const char* names[3] = {"Default", "Field", "Road"};
    // The second step is written with a decimal comma on purpose: it has to be read as 30.5, as
    // the list shows below.
    const char* steps[3] = {"31.47", "30,5", "29.25"};
    for (int i = 0; i < 3; ++i) {
      ini.WriteString(QStringLiteral("Odometer_7"), QStringLiteral("NameMeasure_") + QString::number(i),
                      QString::fromLatin1(names[i]));
      ini.WriteString(QStringLiteral("Odometer_7"), QStringLiteral("Measure_") + QString::number(i),
                      QString::fromLatin1(steps[i]));
    }
  });
  topo->TopoItemClick(ttOdometerC);
  EXPECT_EQ(Rows(), (QStringList{"31.47=Default", "30.5=Field", "29.25=Road"}));
  TValueListEditor& list = *topo->OdometerList;

  // Making row 2 current loads its step into the edit box and enables deletion, which row 1 does
  // not allow.
  ClickCell(list, 1, 2);
  EXPECT_DOUBLE_EQ(static_cast<double>(topo->OdometerDigitEdit->ValueReal()), 30.5);
  EXPECT_TRUE(topo->delOdometer->Enabled());
  // Typing goes on at the end of the cell's text, so "Field" becomes "Field 2". The file is read
  // back straight away, with no close in between.
  TypeInto(list, QStringLiteral(" 2"));
  EXPECT_EQ(Disk()->ReadString(QStringLiteral("Odometer_7"), QStringLiteral("NameMeasure_1"), {}),
            QStringLiteral("Field 2"));
  ClickCell(list, 0, 3);
  TypeInto(list, QStringLiteral("5"));
  // "29.25" with a 5 typed after it gives 29.255. A typed step keeps its third decimal, unlike a
  // measured one, which is cut to two.
  EXPECT_DOUBLE_EQ(static_cast<double>(topo->OdometerDigitEdit->ValueReal()), 29.255);
  EXPECT_EQ(Disk()->ReadFloat(QStringLiteral("Odometer_7"), QStringLiteral("Measure_2"), 0), 29.255);

  ClickCell(list, 1, 1);
  TypeInto(list, QStringLiteral("x"));
  EXPECT_EQ(list.Cells(1, 1), QStringLiteral("Default")) << "row 1 is not edited";
  EXPECT_FALSE(topo->delOdometer->Enabled());

  ClickCell(list, 0, 2);
  UserClick(*topo->delOdometer);
  // Road moves up from index 2 to 1, so on disk both the count and the numbered keys have to
  // shift. The current row falls back to the default.
  EXPECT_EQ(Rows(), (QStringList{"31.47=Default", "29.255=Road"}));
  EXPECT_EQ(list.Row(), 1);
  const auto disk = Disk();
  EXPECT_EQ(disk->ReadInteger(QStringLiteral("Odometer_7"), QStringLiteral("CountMeasur"), 0), 2);
  EXPECT_EQ(disk->ReadString(QStringLiteral("Odometer_7"), QStringLiteral("NameMeasure_1"), {}), QStringLiteral("Road"));
}

// The readings are chosen so that each axis gets a simple middle and half range: X 300 to 700
// gives 500 and 200, Y 200 to 600 gives 400 and 200, Z 100 to 900 gives 500 and 400.
TEST_F(CalibrationTabs, CalibrateFindsTheExtremesAndTheZeroAngleWaitsForBothSteps) {
  Start();
  incl->EnableControls(true);
  readings.x = 700;
  readings.y = 600;
  readings.z = 900;
  incl->CheckBox1->SetChecked(true);  // as the user's tick, it runs the click handler
  EXPECT_EQ(CommandsSinceMark(2), (std::vector<uint8_t>{bcpLoadData, bcpStart}));
  // The high readings must have been taken in before they are replaced by the low ones, or the
  // maxima would never be reached.
  ASSERT_TRUE(ServeUntil([&] { return radar->GXmax == 700 && radar->GYmax == 600 && radar->GZmax == 900; }));
  // Set to true beforehand, so that false can only come from the handler.
  bool canClose = true;
  dialog->FormCloseQuery(canClose);
  EXPECT_FALSE(canClose) << "calibrating";
  readings.x = 300;
  readings.y = 200;
  readings.z = 100;
  ASSERT_TRUE(ServeUntil([&] { return radar->GXmin == 300 && radar->GYmin == 200 && radar->GZmin == 100; }));
  incl->CheckBox1->SetChecked(false);
  WaitStopped();
  EXPECT_EQ(radar->GXmax, 700) << "a maximum never falls";
  EXPECT_EQ(incl->GXmaxLabel->Caption(), QStringLiteral("700.0"));
  EXPECT_EQ(incl->GZminLabel->Caption(), QStringLiteral("100.0"));

  // First zero position: X at 3/4 of its range, Y and Z in their middles.
  readings.x = 600;
  readings.y = 400;
  readings.z = 500;
  // Scaled, X is (600 - 500) / 200 = 0.5 while Y and Z are 0. The step ends by itself: the box
  // loses its tick once enough traces are in.
  incl->CheckBox3->SetChecked(true);
  EXPECT_EQ(incl->Image1Picture, QStringLiteral("LEFT_W"));
  ASSERT_TRUE(ServeUntil([&] { return !incl->CheckBox3->Checked(); }));
  WaitStopped();
  // Serial 4242 of model 2 reads X negated: arcsin(-0.5).
  EXPECT_NEAR(incl->ZeroAngle1, -30, 1e-9);
  // The radar's zero angle is left alone until both positions are measured, because it is computed
  // from the pair.
  EXPECT_EQ(radar->ZeroAngle, 0) << "one step is not enough";
  EXPECT_EQ(incl->Image1Picture, QStringLiteral("LEFT_BR"));
  // With Y and Z at zero, the quality equals the size of the scaled X, here 0.5 and in the second
  // step 0.75.
  EXPECT_DOUBLE_EQ(radar->CalibrationQuality, 0.5);

  readings.x = 350;  // x = -0.75
  incl->CheckBox4->SetChecked(true);
  EXPECT_EQ(incl->Image2Picture, QStringLiteral("RIGHT_W"));
  ASSERT_TRUE(ServeUntil([&] { return !incl->CheckBox4->Checked(); }));
  WaitStopped();
  // The factor turns radians into degrees, so this is about 48.59.
  const double second = std::asin(0.75) * 57.29577951308232;
  EXPECT_NEAR(incl->ZeroAngle2, second, 1e-9);
  // The mean of the two angles with its sign turned: -(-30 + 48.59) / 2 is about -9.30.
  EXPECT_NEAR(radar->ZeroAngle, -(-30 + second) / 2, 1e-9);
  EXPECT_EQ(incl->Image2Picture, QStringLiteral("RIGHT_BR"));
  EXPECT_DOUBLE_EQ(radar->CalibrationQuality, 0.75);
  EXPECT_EQ(incl->QuolityLabel->Caption(), QStringLiteral("0.750"));

  // Closing stores the calibration under the serial number, on disk at once.
  dialog->FormCloseQuery(canClose);
  // The flag was last set to false, by the refusal during calibration, so this also shows that
  // closing is possible again once the boxes are clear.
  ASSERT_TRUE(canClose);
  const auto disk = Disk();
  const QString section = QStringLiteral("Inclinometer4242");
  EXPECT_EQ(disk->ReadFloat(section, QStringLiteral("MaxX"), 0), 700);
  EXPECT_EQ(disk->ReadFloat(section, QStringLiteral("MinY"), 0), 200);
  EXPECT_EQ(disk->ReadFloat(section, QStringLiteral("MinZ"), 0), 100);
  EXPECT_EQ(disk->ReadFloat(section, QStringLiteral("CalibrationQuality"), 0), 0.75);
  EXPECT_NEAR(disk->ReadFloat(section, QStringLiteral("ZeroAngle"), 0), radar->ZeroAngle, 1e-12);
}

// With the readings held at 500, each maximum equals its minimum. The range is zero and gives
// nothing to scale by, and the quality becomes the fixed value 2.
TEST_F(CalibrationTabs, AFlatCalibrationIsMarkedWithQualityTwo) {
  Start();
  // Forty traces per start: the windows fill once, and the step's last trace
  // is the one that ends it (no later trace recomputes the quality).
  sim->Engine().Configure([](radarsim::TSimConfig& c) { c.TraceLimit = 40; });
  incl->CheckBox1->SetChecked(true);
  ASSERT_TRUE(ServeUntil([&] { return radar->GXmax == 500 && radar->GZmin == 500; }));
  incl->CheckBox1->SetChecked(false);
  WaitStopped();
  incl->CheckBox3->SetChecked(true);
  ASSERT_TRUE(ServeUntil([&] { return !incl->CheckBox3->Checked(); }));
  WaitStopped();
  EXPECT_EQ(radar->CalibrationQuality, 2.0);
  EXPECT_EQ(incl->QuolityLabel->Caption(), QStringLiteral("2.000"));
}

// The planning program writes talvorn3.ini while this program runs: its New
// Project keys and the profile kind, a whole new file put in the old one's
// place, as its settings object writes it (the file as it was, its keys
// changed). A wheel calibration measured after that, and the program's end,
// are stored with what the planning program wrote, and no box but the
// calibration's question comes.
QByteArray Utf16Settings(const QString& text) {
  // The byte order mark, its length given explicitly. The text after it is copied in the machine's
  // own byte order, which matches the mark on a little-endian machine.
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return bytes;
}

// A file that cannot be opened, or that lacks the mark, gives an empty string, so a comparison
// with the expected text fails instead of reading wrong characters.
QString SettingsText(const QString& path) {
  QFile file(path);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  if (!bytes.startsWith("\xFF\xFE")) return {};
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// The new file is made in the same folder, so the rename stays within one file system and replaces
// the old file in a single step; a reader sees either the old text or the new.
void OtherProgramWrites(const QString& path, const QByteArray& bytes) {
  const QString beside = path + QStringLiteral(".planning");
  QFile file(beside);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
  // Closing flushes what QFile still buffers; renaming first could put an incomplete file in
  // place.
  file.close();
  ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
}

TEST_F(CalibrationTabs, ACalibrationAndTheEndKeepWhatThePlanningProgramWroteMeanwhile) {
  Start([](TMemIniFile& ini) {
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("TypeProfiles"), 0);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), QStringLiteral("/surveys/"));
    ini.WriteString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), QStringLiteral("line_"));
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("CountFiles"), 3);
  });
  const QString path = MainIniFileName();
  const QString read = QStringLiteral("[WIFI]\r\nIP address=\r\n\r\n[General]\r\nTypeProfiles=0\r\nLastFolder=/surveys/\r\n"
                                      "PrefixFiles=line_\r\nCountFiles=3\r\n\r\n");
  // Also shows that the program has not rewritten the file during its start, so the text replaced
  // next is exactly the text it loaded.
  ASSERT_EQ(SettingsText(path), read) << "the file the planning program reads";
  OtherProgramWrites(path, Utf16Settings(QStringLiteral("[WIFI]\r\nIP address=\r\n\r\n[General]\r\nTypeProfiles=1\r\n"
                                                        "LastFolder=/projects/bridge/\r\nPrefixFiles=north_\r\n"
                                                        "CountFiles=12\r\n\r\n")));

  topo->TopoItemClick(ttWheel);
  UserClick(*topo->AddOdometer);
  topo->DistanceDigitEdit->SetValueReal(10);
  UserClick(*topo->StartStopSpeedButton);
  EXPECT_EQ(CommandsSinceMark(2), (std::vector<uint8_t>{bcpLoadData, bcpWheelRotate_Start}));
  sim->Engine().TurnWheel(318, false);
  ASSERT_TRUE(ServeUntil([&] { return topo->WheelCalibrateTraces == 318; }));
  TDialogScript::QueueAnswer(mrYes);
  UserClick(*topo->StartStopSpeedButton);
  ASSERT_EQ(Rows(), (QStringList{"31.47=Default", "31.44=Calibration 2"}));
  bool canClose = false;
  dialog->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  {
    const auto disk = Disk();
    EXPECT_EQ(disk->ReadFloat(QStringLiteral("Odometer_1"), QStringLiteral("Measure_1"), 0), 31.44)
        << "the calibration is stored at once";
    // The running program loaded 0 at its start. Finding 1 here means that storing the calibration
    // kept the other program's value and did not write back the older one.
    EXPECT_EQ(disk->ReadInteger(QStringLiteral("General"), QStringLiteral("TypeProfiles"), -1), 1);
  }

  // The program ends: its settings are written.
  dialog->Hide();
  dialog->Free();
  // Keeps TearDown from freeing the dialog again. The main window needs no such line, as its
  // global pointer is null after Free.
  dialog = nullptr;
  MainWindow->Free();
  ASSERT_EQ(MainWindow, nullptr);

  const auto shown = TDialogScript::Shown();
  // The record was not reset during this test, so a count of one covers the run from the start to
  // the program's end.
  ASSERT_EQ(shown.size(), 1u) << shown.back().Text.toStdString();
  EXPECT_TRUE(shown[0].Text.startsWith(QStringLiteral("Calibration completed"))) << shown[0].Text.toStdString();
  const auto disk = Disk();
  const QString general = QStringLiteral("General");
  EXPECT_EQ(disk->ReadInteger(general, QStringLiteral("TypeProfiles"), -1), 1);
  EXPECT_EQ(disk->ReadString(general, QStringLiteral("LastFolder"), {}), QStringLiteral("/projects/bridge/"));
  EXPECT_EQ(disk->ReadString(general, QStringLiteral("PrefixFiles"), {}), QStringLiteral("north_"));
  EXPECT_EQ(disk->ReadInteger(general, QStringLiteral("CountFiles"), -1), 12);
  EXPECT_EQ(disk->ReadInteger(QStringLiteral("Odometer_1"), QStringLiteral("CountMeasur"), 0), 2);
  EXPECT_EQ(disk->ReadString(QStringLiteral("Odometer_1"), QStringLiteral("NameMeasure_1"), {}),
            QStringLiteral("Calibration 2"));
  EXPECT_EQ(disk->ReadFloat(QStringLiteral("Odometer_1"), QStringLiteral("Measure_1"), 0), 31.44);
  // And what the end writes of this program's own.
  EXPECT_EQ(disk->ReadInteger(general, QStringLiteral("TopoType"), -1), ttWheel);
  EXPECT_TRUE(disk->ValueExists(QStringLiteral("Position"), QStringLiteral("left")));
  EXPECT_TRUE(disk->ValueExists(QStringLiteral("ADC"), QStringLiteral("strGUID")));
}

// Without a radar the controls start nothing; closing still waits for them.
class TNoRadarHost final : public ICalibrationHost {
public:
  // A null radar is a state the tab has to cope with. The settings are null as well, so nothing
  // can be stored through this host.
  TRadar* CurrentRadar() const override { return nullptr; }
  TControlRadar* ControlRadar() const override { return nullptr; }
  TCustomIniFile* MainIni() const override { return nullptr; }
  bool SaveMainIni() override { return false; }
  TTopoType LastTopoType() const override { return ttWheel; }
  void SetLastTopoType(TTopoType) override {}
};

TEST(CalibrationTabsClose, TheDialogStaysWhileCalibrateOrAZeroStepIsTicked) {
  TNoRadarHost host;
  // Created without an owner, so the test has to free it at the end.
  TForm* form = TComponent::Create<TForm>(nullptr);
  TInclinometerTab tab(form, form, host);
  const struct {
    TCheckBox* box;
    bool closes;
  } cases[] = {{tab.CheckBox1, false}, {tab.CheckBox2, true}, {tab.CheckBox3, false}, {tab.CheckBox4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box->Caption().toStdString());
    c.box->SetChecked(true);
    EXPECT_EQ(tab.CloseQuery(), c.closes);
    // Cleared again so that each case is judged with a single box ticked, and so that the check
    // after the loop starts from none.
    c.box->SetChecked(false);
  }
  EXPECT_TRUE(tab.CloseQuery());
  // With a radar, ticking CheckBox3 changes this picture to LEFT_W. Here it was ticked as well,
  // and the picture stayed grey.
  EXPECT_EQ(tab.Image1Picture, QStringLiteral("LEFT_GRAY")) << "nothing started without a radar";
  form->Free();
}

}  // namespace calibration_tabs_test
