// A radar far faster than its settings allow, recorded with GPS through the
// acquisition program as main starts it (in this process, offscreen, its own
// program folder): a simulated unit on loopback TCP whose GPS receiver walks
// north streams at its fastest rate, then at ten times the trace rate the GPR
// settings show, while the user opens and closes the side panel and a menu. As
// the planning program leaves them, the windows of the profiles recorded before
// stay open, read back from their files. Each recording runs until F2 and its
// file holds every trace the program acknowledged to the unit. When positions
// really disagree with GPS, the recording stops by F2's own stop and keeps every
// acknowledged trace as well.

#include "acquisition/main_form.h"
#include "acquisition/program_startup.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/packet_codes.h"
#include "radar/radar.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/program_tools.h"
#include "tests/acquisition/program_run_fixture.h"
#include "tests/radar/sim_expectations.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/radarsim/sim_gps.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace fast_recording_test {

// How long each fast recording runs: long enough for thousands of traces and
// dozens of panel and menu changes, short enough for the suite.
constexpr std::chrono::milliseconds kRecordingTime{6000};
constexpr uint32_t kEarlierTraces = 300;
// The times the user opens the menu during a recording.
constexpr int kMenus = 5;
// The traces the unit sends at most in one recording: however long a busy
// machine makes the recording, the profile stays well below its limit (30000
// traces), at which the recording would stop by itself.
constexpr uint32_t kTraceCap = 20000;

class FastRecording : public TProgramRunTest {
protected:

  // The unit streams until it is told to stop, each trace with the GGA fix of
  // a walk north; the program's settings point at it; the program starts with
  // `create` and its ping finds the unit.
  void StartProgramWithUnit() {
    radarsim::TSimConfig unit;
    unit.TraceIntervalMs = 1;
    unit.DeviceType = 8;  // a single-channel device box: ".dezo" profiles
    radarsim::ApplyGpsWalk(unit, {48.1173, 11.5167, 0.5});
    sim = std::make_unique<radarsim::TTcpRadarSim>(unit);
    ASSERT_TRUE(sim->Ok());
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QStringLiteral("127.0.0.1"));
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("port"), QString::number(sim->Port()));
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), data);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), QStringLiteral("fast_"));
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("CountFiles"), 1);
    ini.UpdateFile();
    program_tools::StartAsMain({QStringLiteral("create")}, 0);
    ASSERT_NE(MainWindow, nullptr);
    MainWindow->TimerPingTimer();
    ASSERT_TRUE(ServeUntil([] { return MainWindow->StatusGprText().startsWith(QStringLiteral("GPR ")); }));
    ASSERT_NE(MainWindow->ActiveRadargramWindow(), nullptr);
  }
  radarsim::TRadarSimEngine& Unit() { return sim->Engine(); }

  // F2, as the menu's short cut runs it.
  static void PressF2() {
    TMenuItem* run = TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 1, {}));
    ASSERT_NE(run, nullptr);
    run->Click();
  }

  // Where a recording starts in the unit's numbering and in its acknowledgements.
  struct TRecordingStart {
    uint32_t FirstTrace = 0;
    size_t Acks = 0;
  };
  TRecordingStart StartRecording() {
    const TRecordingStart start{Unit().TracesSent() + 1, Unit().Acks().size()};
    PressF2();
    EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked.load());
    return start;
  }
  // F2 stops; the automatic save writes the window's file.
  QString StopRecording(TView2DForm& window) {
    PressF2();
    EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked.load());
    EXPECT_FALSE(window.GetView2DByIndx(0)->GetNeedForSave()) << "saved";
    return window.Caption();
  }

  // A short profile recorded and stopped; then the planning program has its
  // saved file read back, and the window stays open, as opened from its file.
  void RecordEarlierProfile() {
    TView2DForm* window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    StartRecording();
    ASSERT_TRUE(ServeUntil([&] { return window->GetView2DByIndx(0)->NumTraces() >= kEarlierTraces; }));
    const QString file = StopRecording(*window);
    ASSERT_TRUE(FileExists(file)) << file.toStdString();
    EXPECT_EQ(MainWindow->WMCopyData(cdFilesSaved, CopyDataTextBytes(file)), static_cast<int64_t>(cdReloadFile));
    ASSERT_TRUE(window->GetView2DByIndx(0)->WasOpen);
  }
  // The planning program's Create Profile: a new window for the next profile
  // beside those opened.
  TView2DForm* CreateProfile() {
    const size_t before = MainWindow->RadargramWindows().size();
    EXPECT_EQ(MainWindow->WMCopyData(cdCreateProfile, {}), static_cast<int64_t>(cdCreateProfile));
    EXPECT_EQ(MainWindow->RadargramWindows().size(), before + 1) << "the opened windows stay";
    return MainWindow->ActiveRadargramWindow();
  }

  // What the user's work during a recording came to: the side panel's
  // changes, the times the menu was asked for and the times it showed.
  struct TUserWork {
    int PanelChanges = 0;
    int MenusAsked = 0;
    int MenusShown = 0;
  };

  // Serves the recording while the user toggles the side panel every quarter
  // second and opens and closes the window's medium menu every second time,
  // until kRecordingTime passed, the unit sent `traces` traces and the menu
  // was asked for kMenus times. A busy machine serves the loop seldom and the
  // unit slowly: then it goes on longer, up to the patience, and the test
  // judges what was applied. Ends early when the recording stopped by itself.
  TUserWork RecordWhileTheUserWorks(TView2DForm& window, const TRecordingStart& start, uint32_t traces) {
    const auto begun = std::chrono::steady_clock::now();
    TUserWork work;
    ServeUntil(
        [&] {
          if (!TMainWindowProbe::Commands().RunChecked.load()) return true;
          const auto elapsed = std::chrono::steady_clock::now() - begun;
          if (elapsed >= kRecordingTime && work.MenusAsked >= kMenus && Unit().TracesSent() - start.FirstTrace >= traces)
            return true;
          if (elapsed >= work.PanelChanges * std::chrono::milliseconds(250)) {
            ++work.PanelChanges;
            SendMouse(*TView2DFormProbe::ButtonPanel(window), maPress, mbLeft, true, false, 2, 2);
            SendMouse(*TView2DFormProbe::ButtonPanel(window), maRelease, mbLeft, false, false, 2, 2);
            if (work.PanelChanges % 2 == 0) {
              ++work.MenusAsked;
              window.MeniumButtonClick(TView2DFormProbe::MeniumButton(window));
              Application->ProcessMessages();
              work.MenusShown += EscapeTopPopupMenu();
            }
          }
          return false;
        });
    return work;
  }

  // The file holds the unit's traces from start.FirstTrace on, as many as
  // the program acknowledged since the start, in order and as sent.
  // The acknowledgements of the last traces may still be on their way to the
  // unit when the file is written: they are waited for.
  void ExpectEveryAcknowledgedTrace(const QString& file, const TRecordingStart& start) {
    T2Dview loaded(nullptr);
    ASSERT_TRUE(loaded.LoadFromFile(file)) << file.toStdString();
    ServeUntil([&] { return Unit().Acks().size() - start.Acks >= static_cast<size_t>(loaded.NumTraces()); });
    const size_t acknowledged = Unit().Acks().size() - start.Acks;
    ASSERT_EQ(loaded.NumTraces(), static_cast<int64_t>(acknowledged)) << "every acknowledged trace";
    EXPECT_EQ(Unit().TracesSent() - start.FirstTrace + 1, acknowledged) << "every trace sent was acknowledged";
    const int longTrace = loaded.Settings()->GetLongTrace();
    ASSERT_GT(longTrace, 0);
    for (int64_t k = 0; k < loaded.NumTraces(); ++k) {
      const std::vector<int32_t> expected =
          ExpectedSamples(Unit().TraceSpecOf(start.FirstTrace + static_cast<uint32_t>(k)));
      ASSERT_GE(expected.size(), static_cast<size_t>(longTrace));
      const int32_t* stored = loaded.RawData.Data() + k * longTrace;
      ASSERT_TRUE(std::equal(stored, stored + longTrace, expected.begin())) << "trace " << k;
    }
  }

  std::unique_ptr<radarsim::TTcpRadarSim> sim;
};

TEST_F(FastRecording, AtTheFastestRateAndAtTenTimesTheUnitsLimitTheRecordingRunsUntilF2AndKeepsEveryAcknowledgedTrace) {
  ASSERT_NO_FATAL_FAILURE(StartProgramWithUnit());
  ASSERT_NO_FATAL_FAILURE(RecordEarlierProfile());

  // The trace rate the GPR settings show for the unit's window.
  const TSettingData& shown = *MainWindow->ActiveRadargramWindow()->GetView2DByIndx(0)->Settings();
  ASSERT_TRUE(shown.GetAdvanceStacking());
  const long double limit = shown.GetPRF();
  ASSERT_GT(limit, 0);
  const int tenTimesLimit = std::max(1, static_cast<int>(std::floor(1000 / (10 * limit))));
  ASSERT_GE(1000.0L / tenTimesLimit, 10 * limit);

  for (const int intervalMs : {1, tenTimesLimit}) {
    SCOPED_TRACE(intervalMs);
    Unit().Configure([&](radarsim::TSimConfig& c) {
      c.TraceIntervalMs = intervalMs;
      c.TraceLimit = kTraceCap;
    });
    TView2DForm* window = CreateProfile();
    ASSERT_NE(window, nullptr);
    // What the unit is to send: half its rate through the recording time
    // (a busy machine serves its thread at times late).
    const double seconds = std::chrono::duration<double>(kRecordingTime).count();
    const auto planned = static_cast<uint32_t>(seconds * 500 / intervalMs);
    const TRecordingStart start = StartRecording();
    const TUserWork work = RecordWhileTheUserWorks(*window, start, planned);
    const uint32_t sent = Unit().TracesSent() - start.FirstTrace;
    std::printf("%d ms: %u traces sent (%u planned), %d panel changes, the menu asked for %d times (%d planned)\n",
                intervalMs, sent, planned, work.PanelChanges, work.MenusAsked, kMenus);
    EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked.load())
        << "stopped by itself after " << window->GetView2DByIndx(0)->NumTraces() << " traces";
    EXPECT_EQ(work.MenusShown, work.MenusAsked) << "the menu showed each time it was asked for";
    EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
    const QString file = StopRecording(*window);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryAcknowledgedTrace(file, start));
    // The planning program takes the file back; its window stays for the next round.
    EXPECT_EQ(MainWindow->WMCopyData(cdFilesSaved, CopyDataTextBytes(file)), static_cast<int64_t>(cdReloadFile));
  }
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

// Positions that really leave the recorded range while the unit reports GPS:
// the message, once, and F2's stop, which keeps every acknowledged trace.
TEST_F(FastRecording, PositionsOutsideTheRecordedRangeStopTheRecordingWithEveryAcknowledgedTraceSaved) {
  ASSERT_NO_FATAL_FAILURE(StartProgramWithUnit());
  TView2DForm* window = MainWindow->ActiveRadargramWindow();
  const TRecordingStart start = StartRecording();
  ASSERT_TRUE(ServeUntil([&] { return window->GetView2DByIndx(0)->NumTraces() >= 2000; }));
  TRadar* radar = MainWindow->ControlRadar()->SlotRadar(0);
  ASSERT_NE(radar, nullptr);
  ASSERT_NE(radar->GPSstate(), gpsNone);
  {
    // The reader waits meanwhile: the painter's pass finds the position far
    // past every stored trace.
    std::lock_guard guard(radar->SectPaint);
    radar->LastRecived = window->GetView2DByIndx(0)->MaxNumTraces() + 100000;
    window->PaintOnlineThread();
  }
  TDialogScript::QueueAnswer(mrOk);
  ASSERT_TRUE(ServeUntil([] { return !TMainWindowProbe::Commands().RunChecked.load() && !TDialogScript::Shown().empty(); }));
  ServeUntil([] { return false; }, std::chrono::milliseconds(300));
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, QStringLiteral("GPS is not synchronized with GPR\r\nDecrease Number of Samples"));
  EXPECT_GT(Unit().CountReceived(bcpStop), 0u) << "the unit was stopped";
  EXPECT_FALSE(Unit().Streaming());
  EXPECT_FALSE(window->GetView2DByIndx(0)->GetNeedForSave()) << "saved";
  ASSERT_NO_FATAL_FAILURE(ExpectEveryAcknowledgedTrace(window->Caption(), start));
}

}  // namespace fast_recording_test
