// The acquisition settings window as the program starts it (in this process,
// offscreen, its own program folder, the word `create`): shown modally by
// "GPR settings" (Shift+F3) with clicks and keys synthesised on its controls, a
// simulated radar on a pseudo-terminal whose received commands are checked on
// the wire, the copy of the settings into every channel, its place in the
// settings file, and a screenshot of the shown window.

#include "acquisition/main_form.h"
#include "acquisition/program_startup.h"
#include "acquisition/settings_form.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/adv_popup_menu.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/form_image.h"
#include "platform/ui/keys.h"
#include "platform/ui/memo.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/online_background_removal_form.h"
#include "radar/online_gain_form.h"
#include "radar/online_wavelet_form.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"
#include "radar/radar_messages.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/settings_window_fixture.h"
#include "tests/support/qstring_print.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace settings_form_test {

using settings_window_fixture::FreeForms;
using settings_window_fixture::Key;
using settings_window_fixture::UserClick;

// Adds three things to the shared settings fixture: a simulated radar chosen by firmware, the
// opening of the window through the main menu, and a filter over the commands the unit received. A
// test plugs the radar first, then calls Start, then ShowSettings, because the unit is looked for
// at start. Checks that need the window open go into the function given to ShowSettings.
class SettingsWindow : public settings_window_fixture::TSettingsWindowTest {
protected:
  // A radar unit of this firmware on a pseudo-terminal, found at start.
  void PlugRadar(uint16_t firmware, int replyDelayMs = 0) {
    radarsim::TSimConfig config;
    config.Firmware = firmware;
    config.ReplyDelayMs = replyDelayMs;
    config.DeviceType = 8;  // a single-channel box
    config.TraceIntervalMs = 2;
    TSettingsWindowTest::PlugRadar(config);
  }
  // Shift+F3 as the main menu takes it; `work` runs while the window is shown
  // modally, then the window closes with OK.
  void ShowSettings(const std::function<void(TSettingsForm&)>& work) {
    // Virtual key codes of the function keys follow one another, so VK_F1 + 2 is F3. The lookup by
    // shortcut gives the item when a radar is there and null when it is not, which is why both
    // outcomes are asserted before the item is used.
    TMenuItem* item = TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 2, TShiftState{ssShift}));
    if (MainWindow->CurrentRadar()) {
      ASSERT_NE(item, nullptr);
      ASSERT_EQ(item, TMainWindowProbe::GprSettingsMenuItem());
    } else {
      // Without a radar the menu does not offer the command; the window itself
      // still opens when asked (the tests below look at it that way).
      ASSERT_EQ(item, nullptr);
      ASSERT_FALSE(TMainWindowProbe::GprSettingsMenuItem()->Enabled());
      item = TMainWindowProbe::GprSettingsMenuItem();
    }
    TSettingsWindowTest::ShowSettings(work, item);
  }
  // The commands of the restart the unit received since `mark`.
  std::vector<radarsim::TSimCommand> RestartCommandsSince(size_t mark) const {
    // `mark` is the number of commands received before the action under test, so the loop starts
    // at the first later one. Commands other than these four codes are dropped, which lets callers
    // compare plain sequences. A mark equal to the current count gives an empty result.
    std::vector<radarsim::TSimCommand> restart;
    const auto received = sim->Engine().Received();
    for (size_t i = mark; i < received.size(); ++i) {
      const uint8_t code = received[i].Code;
      if (code == bcpStop || code == bcpLoadData || code == bcpLoad_Steck_Curve || code == bcpStart)
        restart.push_back(received[i]);
    }
    return restart;
  }
};

TEST_F(SettingsWindow, WithoutARadarTheModelIsUnknownAndStartStaysDisabled) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowSettings([&](TSettingsForm& f) {
    EXPECT_EQ(f.Caption(), QStringLiteral("GPR Settings, Profile: ") + window->Caption());
    EXPECT_EQ(f.LabelRadarType->Caption(), QStringLiteral("Unknown"));
    EXPECT_FALSE(f.SpeedButtonSwitchOn->Enabled());
    EXPECT_FALSE(f.MenuRun->Enabled());
    EXPECT_FALSE(f.StartCalibrationSpeedButton->Enabled());
    EXPECT_TRUE(f.WindowSurveyButton->Enabled()) << "a new recording is editable";
    // The survey windows from the first row of the antenna-unit table.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(f.SurveyWindow[i]->Caption(),
                settings_window::SurveyWindowCaption(UnitParams(0).WndWidth[i], f.st->GetSpeedLight()))
          << i;
    // Without a radar the stacking is depth-dependent.
    EXPECT_TRUE(f.st->GetAdvanceStacking());
    EXPECT_FALSE(f.FlatSteckingPanel->Visible());
    EXPECT_TRUE(f.AdvancedStackingPanel->Visible());
    // F2 without a radar starts nothing.
    Key(f, VK_F1 + 1);
    EXPECT_EQ(f.SpeedButtonSwitchOn->Caption(), QStringLiteral("Start"));
    EXPECT_FALSE(f.SpeedButtonSwitchOn->Down());
    EXPECT_FALSE(f.MenuRun->Checked());
    // A gain calibration with the preview off keeps the window open.
    f.StartCalibrationGain = true;
    // The handler answers through this flag. It starts as true, so a false afterwards can come
    // only from the handler.
    bool canClose = true;
    f.FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    // The flag has to be cleared before the work ends: ShowSettings then closes the window with
    // OK, and the close would be refused while it is set.
    f.StartCalibrationGain = false;
    f.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
  });
}

TEST_F(SettingsWindow, SetRadarSettingsCopiesIntoEveryChannelAndNamesTheFile) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // A window of five channels for a set of radars.
  MainWindow->SetCountRadarFromMaster(5);
  SetNewViewChannalCount(5);
  MainWindow->CreateActionExecute();
  window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  int channels = 0;
  // A channel that does not exist comes back as null, so this sum counts the channels really
  // created.
  for (int i = 0; i < 5; ++i) channels += window->GetView2DByIndx(i) ? 1 : 0;
  ASSERT_EQ(channels, 5);
  ShowSettings([&](TSettingsForm& f) {
    f.FilePrefixEdit->SetText(QStringLiteral("line_"));
    f.FileCountDigitEdit->SetValueInt(17);
    // F3 is survey window 1 with span index 0, so F5 is window 3 with index 2, the value expected
    // below.
    Key(f, VK_F1 + 4);  // survey window 3
    Key(f, VK_F1 + 6);  // Single
    // These values go straight into the settings object behind the window. The address comparison
    // below shows that it is channel 0's own object and not a copy, so channels 1 to 4 have to
    // receive them by copying.
    f.st->SetWheelMult(7);
    f.st->SetSpeedLight(120);
    f.BitBtnDirection->Click();
    f.SetRadarSettings();
    // A reference, so the file name read at the end of the test is the one left by the second
    // SetRadarSettings.
    const TSettingData& first = *window->GetView2DByIndx(0)->Settings();
    EXPECT_EQ(f.st, &first);
    EXPECT_EQ(first.GetSpanIndex(), 2);
    for (int i = 1; i < 5; ++i) {
      SCOPED_TRACE(i);
      const TSettingData& s = *window->GetView2DByIndx(i)->Settings();
      EXPECT_EQ(s.GetSpanIndex(), 2);
      EXPECT_EQ(s.GetRunMode(), rmStep);
      EXPECT_EQ(s.GetWheelMult(), 7);
      EXPECT_EQ(s.GetSpeedLight(), 120);
      EXPECT_EQ(s.GetDirection(), back);
      EXPECT_EQ(s.GetOverStep(), first.GetOverStep());
      EXPECT_EQ(s.GetStacking(), first.GetStacking());
      // The whole stacking table is compared, not just the scalar stacking value.
      EXPECT_EQ(s.SteckingArray, first.SteckingArray);
    }
    // The name is the data folder, the prefix, the file count and an extension: "line_" and 17
    // give line_17.frn.
    EXPECT_EQ(first.GetFileName(), data + QStringLiteral("line_17.frn")) << "a set of five records .frn";
    EXPECT_EQ(window->FilePrefix(), QStringLiteral("line_"));
    EXPECT_EQ(window->FileCount(), 17);
    // The window still has its five channels here. Only the number of radars changes, so this
    // shows that the extension follows that number and not the window's channels.
    MainWindow->SetCountRadarFromMaster(1);
    f.SetRadarSettings();
    EXPECT_EQ(first.GetFileName(), data + QStringLiteral("line_17.dezo"));
  });
}

TEST_F(SettingsWindow, FlatStackingTrackBarSamplesAndTraceRate) {
  ASSERT_NO_FATAL_FAILURE(PlugRadar(6));
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowSettings([&](TSettingsForm& f) {
    EXPECT_NE(f.LabelRadarType->Caption(), QStringLiteral("Unknown"));
    EXPECT_TRUE(f.SpeedButtonSwitchOn->Enabled());
    ASSERT_FALSE(f.st->GetAdvanceStacking()) << "firmware 6 stacks flat, whatever the empty slots";
    EXPECT_TRUE(f.FlatSteckingPanel->Visible());
    EXPECT_FALSE(f.AdvancedStackingPanel->Visible());

    // The track bar runs against the value: position 1 gives the highest stacking, 64, and
    // position 64 gives 1.
    f.TrackBarStacking->SetPosition(1);
    EXPECT_EQ(f.st->GetStacking(), 64);
    EXPECT_EQ(f.LabelStacking->Caption(), QStringLiteral("64"));
    // The limits are checked on each chart in the array, although a single radar is connected,
    // because one stacking value sets the scale of the whole row.
    for (TChart* chart : f.ChartAmp_) {
      EXPECT_DOUBLE_EQ(chart->BottomAxis()->Minimum(), -8388544);
      EXPECT_DOUBLE_EQ(chart->BottomAxis()->Maximum(), 8388544);
      EXPECT_DOUBLE_EQ(chart->TopAxis()->Minimum(), -4.096);
      EXPECT_DOUBLE_EQ(chart->TopAxis()->Maximum(), 4.096);
    }
    f.TrackBarStacking->SetPosition(64);
    EXPECT_EQ(f.st->GetStacking(), 1);

    // Samples: 1000 at OverStep 1, 200 at 5, no further either way.
    while (f.st->GetOverStep() > 1) UserClick(*f.NumSamplesUp);
    EXPECT_EQ(f.LabelNumSamples->Caption(), QStringLiteral("1000"));
    EXPECT_EQ(f.PRFLabel->Caption(), QStringLiteral("27.19"));
    UserClick(*f.NumSamplesUp);
    EXPECT_EQ(f.st->GetOverStep(), 1);
    // Four clicks take OverStep from 1 to 5, one at a time. The sample count is 1000 divided by
    // OverStep, so 5 gives 200.
    for (int i = 0; i < 4; ++i) UserClick(*f.NumSamplesDown);
    EXPECT_EQ(f.st->GetOverStep(), 5);
    EXPECT_EQ(f.LabelNumSamples->Caption(), QStringLiteral("200"));
    EXPECT_EQ(f.Series->Count(), 200) << "the preview holds one point per sample";
    UserClick(*f.NumSamplesDown);
    EXPECT_EQ(f.st->GetOverStep(), 5);
    // The channel's stored settings must agree with the label and the preview series, not just the
    // window's controls.
    EXPECT_EQ(window->GetView2DByIndx(0)->Settings()->GetLongTrace(), 200);
  });
}

TEST_F(SettingsWindow, WheelMultiplierTriggerModesAndTopoDevice) {
  ASSERT_NO_FATAL_FAILURE(PlugRadar(19));
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowSettings([&](TSettingsForm& f) {
    Key(f, VK_F1 + 8);  // External
    ASSERT_TRUE(f.GroupBoxOdometer->Visible());
    ASSERT_NE(f.st->GetTopoType(), ttNil);
    // Both helpers click once and return the resulting multiplier. A plain click goes through
    // UserClick, while a Shift click calls the mouse handler directly to pass the modifier. A
    // plain click moves by 1 and a Shift click by 10.
    const auto up = [&](bool shift) {
      if (shift) f.MultOdometrUp->OnMouseDown(f.MultOdometrUp, mbLeft, TShiftState{ssShift}, 3, 3);
      else UserClick(*f.MultOdometrUp);
      return f.st->GetWheelMult();
    };
    const auto down = [&](bool shift) {
      if (shift) f.MultOdometrDown->OnMouseDown(f.MultOdometrDown, mbLeft, TShiftState{ssShift}, 3, 3);
      else UserClick(*f.MultOdometrDown);
      return f.st->GetWheelMult();
    };
    // At the upper limit of 99 neither step changes the value.
    f.st->SetWheelMult(99);
    EXPECT_EQ(up(false), 99);
    EXPECT_EQ(up(true), 99);
    f.st->SetWheelMult(1);
    EXPECT_EQ(down(false), 1);
    EXPECT_EQ(up(true), 11);
    f.st->SetWheelMult(10);
    // A step of 10 down from 10 would give 0, below the lowest value of 1. The step is refused as
    // a whole, so the value stays 10 and is not pulled to 1; a plain click still goes to 9.
    EXPECT_EQ(down(true), 10);
    EXPECT_EQ(down(false), 9);
    // The label shows a distance and not the multiplier, so the expected text is worked out from
    // the multiplier, now 9, and the current wheel step.
    EXPECT_EQ(f.LabelOdometer->Caption(),
              QString::number(settings_window::StepDistanceMm(9, f.st->GetWheelStep())));

    // A topo device from its menu, then Internal and External again: it comes back.
    f.TopoItems[ttOdometerB]->Click();
    EXPECT_EQ(f.st->GetTopoType(), ttOdometerB);
    EXPECT_DOUBLE_EQ(f.st->GetWheelStep(), 11.0);
    EXPECT_TRUE(f.TopoItems[ttOdometerB]->Checked());
    Key(f, VK_F1 + 7);  // Internal
    // Internal clears the device in the settings, so the one chosen has to be remembered elsewhere
    // for External to bring back both its type and its wheel step of 11.0.
    EXPECT_EQ(f.st->GetTopoType(), ttNil);
    EXPECT_FALSE(f.GroupBoxOdometer->Visible());
    EXPECT_EQ(window->GetView2DByIndx(0)->Settings()->GetRunMode(), rmCont);
    Key(f, VK_F1 + 8);  // External
    EXPECT_EQ(f.st->GetTopoType(), ttOdometerB);
    EXPECT_DOUBLE_EQ(f.st->GetWheelStep(), 11.0);
    EXPECT_TRUE(f.GroupBoxOdometer->Visible());
    EXPECT_EQ(f.TriggerModeSpeedButton->Caption(), QStringLiteral("Trigger Mode:\nExt"));
  });
}

TEST_F(SettingsWindow, SingleTriggerStopsThePreviewAfterOneTrace) {
  ASSERT_NO_FATAL_FAILURE(PlugRadar(19));
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowSettings([&](TSettingsForm& f) {
    Key(f, VK_F1 + 6);  // Single
    ASSERT_TRUE(f.SpeedButtonSwitchOn->Enabled());
    UserClick(*f.SpeedButtonSwitchOn);
    ASSERT_TRUE(f.SpeedButtonSwitchOn->Down());
    EXPECT_EQ(f.SpeedButtonSwitchOn->Caption(), QStringLiteral("Stop"));
    // The trace arrives through the message loop, so the test has to serve messages until the
    // preview is refilled. The window has released its button by the time the first refill is
    // seen.
    ASSERT_TRUE(ServeUntil([&] { return f.PreviewRefills(0) >= 1; }));
    EXPECT_FALSE(f.SpeedButtonSwitchOn->Down()) << "one trace per Start";
    EXPECT_EQ(f.SpeedButtonSwitchOn->Caption(), QStringLiteral("Start"));
    EXPECT_EQ(f.Series->Count(), settings_window::PreviewSampleCount(1026, f.st->GetLongTrace()));
    EXPECT_EQ(f.Series->ValueColor(0), TSettingsForm::TraceColor);
    // At least one and not exactly one, since a stop may also be sent at moments other than the
    // end of the single trace.
    EXPECT_GE(sim->Engine().CountReceived(bcpStop), 1u);
  });
  EXPECT_EQ(window->GetView2DByIndx(0)->NumTraces(), 0) << "the preview records nothing";
}

TEST_F(SettingsWindow, ABurstOfTracesRefillsTheSeriesEachTimeAndPaintsTheChartOnce) {
  ASSERT_NO_FATAL_FAILURE(PlugRadar(19));
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowSettings([&](TSettingsForm& f) {
    // Paints still pending from opening the window are worked off first, so that they are not
    // counted below.
    Application->ProcessMessages();
    int paints = 0;
    f.ChartAmp->OnAfterDraw = [&](TObject*) { ++paints; };
    const int before = f.PreviewRefills(0);
    // The messages are queued and not handled yet. Each one refills the series when its turn
    // comes, but the repaints they ask for merge into one: 20 refills, 1 paint.
    for (int i = 0; i < 20; ++i) PostMessage(f.Handle(), WM_PAINTLASTTRACE, 1026, 0);
    // A channel outside the five is ignored.
    PostMessage(f.Handle(), WM_PAINTLASTTRACE, 1026, 5);
    // Channels run from 0 to 4, so 5 and -1 lie just outside on either side. Neither may add to
    // the refills of channel 0.
    PostMessage(f.Handle(), WM_PAINTLASTTRACE, 1026, -1);
    Application->ProcessMessages();
    // The second pass gives a paint queued during the first one its turn, so a count of 1 also
    // means that no further paint was waiting.
    Application->ProcessMessages();
    EXPECT_EQ(f.PreviewRefills(0) - before, 20);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(f.Series->Count(), settings_window::PreviewSampleCount(1026, f.st->GetLongTrace()));
    // The handler refers to the local counter, so it must be gone before the counter's scope ends;
    // the window can still paint while it closes.
    f.ChartAmp->OnAfterDraw = nullptr;
  });
}

TEST_F(SettingsWindow, ASurveyWindowChangeWhileRunningRestartsTheRadarOnTheWire) {
  // The channels' setters restart a running radar themselves (Stop, LoadData,
  // Start); the window's own restart must follow them, also when the unit answers
  // slowly and the setters' start is still unanswered, or answered only after
  // its reply wait (500 ms) gave up.
  struct TCase {
    uint16_t Firmware;
    int ReplyDelayMs;
  };
  // Firmware 19 and 6 lie on either side of 7, where the stacking curve command comes in. The
  // delays of 150 and 700 ms lie on either side of the 500 ms reply wait.
  for (const TCase c : {TCase{19, 0}, TCase{6, 0}, TCase{19, 150}, TCase{19, 700}}) {
    SCOPED_TRACE(testing::Message() << "firmware " << c.Firmware << ", replies after " << c.ReplyDelayMs << " ms");
    ASSERT_NO_FATAL_FAILURE(PlugRadar(c.Firmware, c.ReplyDelayMs));
    ASSERT_NO_FATAL_FAILURE(Start());
    ShowSettings([&](TSettingsForm& f) {
      // Internal trigger keeps the preview running; with Single it would stop after one trace and
      // there would be nothing to restart.
      Key(f, VK_F1 + 7);  // Internal
      Key(f, VK_F1 + 1);  // F2: the preview
      ASSERT_TRUE(f.SpeedButtonSwitchOn->Down());
      // Three refills show that traces are flowing, so the mark taken next comes after the
      // commands that started the preview.
      ASSERT_TRUE(ServeUntil([&] { return f.PreviewRefills(0) >= 3; }));
      const size_t mark = sim->Engine().Received().size();
      Key(f, VK_F1 + 3);  // F4: survey window 2
      EXPECT_EQ(f.st->GetSpanIndex(), 1);
      // The order matters as well as the content: stop, load the new settings, load the stacking
      // curve where the firmware takes it, and start last.
      const std::vector<uint8_t> tail = c.Firmware >= 7
                                            ? std::vector<uint8_t>{bcpStop, bcpLoadData, bcpLoad_Steck_Curve, bcpStart}
                                            : std::vector<uint8_t>{bcpStop, bcpLoadData, bcpStart};
      const auto codesSinceMark = [&] {
        std::vector<uint8_t> codes;
        for (const auto& command : RestartCommandsSince(mark)) codes.push_back(command.Code);
        return codes;
      };
      // Only the end of the sequence is compared, because the setters may have sent restarts of
      // their own before. Stop, LoadData, Start, Stop, LoadData, Start passes for firmware 6. The
      // size check comes first, since stepping back past the beginning of the vector would be
      // undefined.
      const auto endsWithTail = [&] {
        const auto codes = codesSinceMark();
        return codes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), codes.end() - static_cast<ptrdiff_t>(tail.size()));
      };
      // The unit's reader may still be taking the last command in.
      EXPECT_TRUE(ServeUntil(endsWithTail)) << [&] {
        QString all;
        for (const uint8_t code : codesSinceMark()) all += QString::number(code, 16) + u' ';
        return "the restart commands since the change: " + all.toStdString();
      }();
      const auto restart = RestartCommandsSince(mark);
      // The tail alone would not show a curve command sent earlier in the sequence, so older
      // firmware is checked over the whole of it.
      if (c.Firmware < 7) {
        const auto codes = codesSinceMark();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), bcpLoad_Steck_Curve), 0);
      }
      // Both checks must stop the work here, because the next line reads the last command and its
      // first parameter.
      ASSERT_FALSE(restart.empty());
      ASSERT_FALSE(restart.back().Params.empty());
      EXPECT_EQ(restart.back().Params[0], rmCont) << "the start carries the run mode";
      Key(f, VK_F1 + 1);  // F2: off
      EXPECT_FALSE(f.SpeedButtonSwitchOn->Down());
      // A radar the user stopped stays stopped through the next change.
      TRadar* radar = MainWindow->CurrentRadar();
      ASSERT_NE(radar, nullptr);
      // The unit must have gone quiet before the next mark is taken. A start still under way from
      // the restart above could otherwise be counted as caused by the next change.
      ASSERT_TRUE(ServeUntil([&] { return !sim->Engine().Streaming(); })) << [&] {
        QString all;
        for (const uint8_t code : codesSinceMark()) all += QString::number(code, 16) + u' ';
        return "the restart commands since the change: " + all.toStdString();
      }();
      const size_t stopped = sim->Engine().Received().size();
      Key(f, VK_F1 + 2);  // F3: survey window 1
      EXPECT_EQ(f.st->GetSpanIndex(), 0);
      // The condition is never met, so this simply serves messages for the whole time: 1000 ms
      // without a delay and 3100 ms with one of 700 ms. A start that should not come needs that
      // long to show itself.
      ServeUntil([] { return false; }, std::chrono::milliseconds(1000 + 3 * c.ReplyDelayMs));
      for (const auto& command : RestartCommandsSince(stopped)) EXPECT_NE(command.Code, bcpStart);
    });
    // The test framework prepares the fixture once per test, so each case takes it down and sets
    // it up again by hand. After the last case a fresh fixture is left for the framework's own
    // teardown.
    TearDown();
    SetUp();
  }
}

TEST_F(SettingsWindow, ThePlaceRoundTripsThroughTheSettingsFile) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Defaults without a section.
  EXPECT_EQ(form->Left(), 20);
  EXPECT_EQ(form->Top(), 20);
  EXPECT_EQ(form->Width(), 806) << "550 by default, widened to the window's minimum";
  EXPECT_EQ(form->Height(), 640) << "440 by default, raised to the window's minimum";
  form->SetBounds(33, 44, 900, 700);
  // The size inside the window's frame is what is kept.
  const int frameWidth = form->Width() - form->ClientWidth(), frameHeight = form->Height() - form->ClientHeight();
  // Freeing the window is what writes its place; the values are read back with no other step
  // between.
  form->Free();
  TCustomIniFile* ini = MainWindow->MainIni();
  EXPECT_EQ(ini->ReadInteger(QStringLiteral("Settingspos"), QStringLiteral("left"), 0), 33);
  EXPECT_EQ(ini->ReadInteger(QStringLiteral("Settingspos"), QStringLiteral("top"), 0), 44);
  EXPECT_EQ(ini->ReadInteger(QStringLiteral("Settingspos"), QStringLiteral("width"), 0), 900 - frameWidth);
  EXPECT_EQ(ini->ReadInteger(QStringLiteral("Settingspos"), QStringLiteral("height"), 0), 700 - frameHeight);
  // The default of -1 differs from the expected 0, so a missing entry fails here and does not pass
  // for a normal window state.
  EXPECT_EQ(ini->ReadInteger(QStringLiteral("Settingspos"), QStringLiteral("WindowState"), -1), 0);
  TSettingsForm* again = nullptr;
  Application->CreateForm(again);
  EXPECT_EQ(again->Left(), 33);
  EXPECT_EQ(again->Top(), 44);
  EXPECT_EQ(again->Width(), 900);
  EXPECT_EQ(again->Height(), 700);
}

TEST_F(SettingsWindow, OffsetsCommentsAndStackingEditsKeepToTheirLimits) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ShowSettings([&](TSettingsForm& f) {
    f.XOffsetDigitEdit->SetValueReal(1.5);
    f.XOffsetDigitEdit->OnChangeFinish(f.XOffsetDigitEdit);
    // The offset is stored as an integer in steps of 1/100000, so 1.5 becomes 150000.
    EXPECT_EQ(window->DeviceX(), 150000);
    // 2000000 times 100000 would be 200000000000, far beyond a 32-bit integer, so the stored value
    // has to stop at 2147483647 and not wrap around.
    f.YOffsetDigitEdit->SetValueReal(2000000);
    f.YOffsetDigitEdit->OnChangeFinish(f.YOffsetDigitEdit);
    EXPECT_EQ(window->DeviceY(), 2147483647) << "the edit keeps within the stored field";
    // 300 characters are cut to 250 in the settings and in the memo as well, so the user sees what
    // is kept.
    f.MemoComments->SetText(QString(300, u'c'));
    EXPECT_EQ(f.st->GetComments().size(), 250);
    EXPECT_EQ(f.MemoComments->Text().size(), 250);
    // Lowering the edit's own minimum lets 0 through, so the limit of 1 that is tested is the
    // window's. The corrected value must also appear in the edit.
    f.StackingVolumeDigitEdit->SetMinVal(-5);
    f.StackingVolumeDigitEdit->SetValueInt(0);
    f.StackingVolumeDigitEdit->OnChangeFinish(f.StackingVolumeDigitEdit);
    EXPECT_EQ(f.st->GetStackingVolume(), 1);
    EXPECT_EQ(f.StackingVolumeDigitEdit->ValueInt(), 1);
    // Advanced stacking: the preview gain from the table.
    f.StackingVolumeDigitEdit->SetValueInt(20);
    f.StackingVolumeDigitEdit->OnChangeFinish(f.StackingVolumeDigitEdit);
    settings_window::TGainArray expected;
    // The expected table is filled by the same helper from the current settings. The flag is true
    // because without a radar the stacking is depth-dependent, so this checks that the window
    // refills its table after the edit.
    settings_window::FillGain(expected, true, f.st->GetStacking(), f.st->SteckingArray, f.st->GetSteckingLength(),
                              settings_window::SamplesFromOverStep(f.st->GetOverStep()));
    EXPECT_EQ(f.Gain, expected);
    EXPECT_GT(f.Gain[0], 1.0) << "the first samples are stacked least";
    EXPECT_EQ(f.GainSeries->Count(), f.st->GetSteckingLength());
  });
}

TEST_F(SettingsWindow, AScreenshotOfTheShownWindow) {
  ASSERT_NO_FATAL_FAILURE(PlugRadar(19));
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString file = program.filePath(QStringLiteral("settings_window.png"));
  ShowSettings([&](TSettingsForm& f) {
    // Each call toggles the panel. The caption shows the state: "<" while it is open and ">" once
    // it is collapsed.
    f.Panel3Click();  // the whole settings panel
    EXPECT_EQ(f.Panel3->Caption(), QStringLiteral("<"));
    // MinWidth is an outer width, so the frame is taken off before it is compared with 880. The
    // larger of the two wins.
    EXPECT_EQ(f.ClientWidth(), std::max(880, f.MinWidth() - (f.Width() - f.ClientWidth())));
    ASSERT_TRUE(SaveControlImagePng(f, file));
    f.Panel3Click();
    EXPECT_EQ(f.Panel3->Caption(), QStringLiteral(">"));
    EXPECT_EQ(f.Panel1->Width(), f.CollapsedPanelWidth());
  });
  QFile png(file);
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  // These eight bytes are the PNG signature. The check is that an image was written; its picture
  // is not compared.
  EXPECT_EQ(png.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace settings_form_test
