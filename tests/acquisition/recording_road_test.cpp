// The road of a recording through the program as main starts it (in this
// process, offscreen, its own program folder): a simulated radar found on
// loopback TCP by the ping timer or on a pseudo-terminal through a fake device
// tree, the window the word `create` made, F2, the unit's traces, F2, and the
// automatic save read back by the channel store. Also the recording's end when
// the radar goes (USB removal, a dropped or closed TCP link) with what the user
// is told about the cut recording, its resumption when a Wi-Fi radar comes back
// and the stop of the unit after it, and the warning after a run that lost data.

#include "acquisition/link_loss_box.h"
#include "acquisition/main_form.h"
#include "acquisition/program_startup.h"
#include "acquisition/settings_form.h"
#include "platform/devices/device_events.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/program_link.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/timers.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/panels.h"
#include "platform/ui/status_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/packet_codes.h"
#include "radar/radar_hooks.h"
#include "radar/radar_log.h"
#include "radar/online_background_removal_form.h"
#include "radar/online_gain_form.h"
#include "radar/online_paint_thread.h"
#include "radar/online_wavelet_form.h"
#include "radar/radar_usb.h"
#include "radar/radar_w.h"
#include "radar/tcp_greeting.h"
#include "tests/acquisition/stderr_capture.h"
#include "radargram/chain_runner.h"
#include "radargram/chain_tool.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/marker_clicks.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/platform/read_only_folder.h"
#include "tests/support/freed_watch.h"
#include "tests/acquisition/program_tools.h"
#include "tests/acquisition/program_run_fixture.h"
#include "tests/radar/sim_expectations.h"
#include "tests/support/qstring_print.h"
#include "tests/support/radarsim/sim_gps.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/radargram/wheel_position_rule.h"
#include "tools/common_tool.h"
#include "tools/tool_form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

namespace recording_road_test {

constexpr uint32_t kTraces = 200;
// How long a test waits for what the user is to see.
constexpr std::chrono::seconds kUserBound{60};

radarsim::TSimConfig Unit(uint32_t limit) {
  radarsim::TSimConfig c;
  c.TraceLimit = limit;
  c.TraceIntervalMs = 1;
  c.SerialNumber = 3131;
  // A single-channel device box: one channel is saved as a ".dezo" profile.
  c.DeviceType = 8;
  return c;
}

QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RecordingRoad : public TProgramRunTest {
protected:
  // The program's settings: the Wi-Fi radar's address and port, where and under
  // which names profiles go.
  void WriteSettings(const QString& address, const QString& port) {
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), address);
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("port"), port);
    if (writeLastFolder) ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), data);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), QStringLiteral("road_"));
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("CountFiles"), 5);
    ini.UpdateFile();
  }
  // The start-up main runs, with the word `create`: one recording window.
  void StartWithCreate() {
    program_tools::StartAsMain({QStringLiteral("create")}, 0);
    ASSERT_NE(MainWindow, nullptr);
    window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TView2DFormProbe::LastCopydataMessage(*window), 200);
    EXPECT_EQ(window->Caption(), ExpectedFile());
  }
  // The simulated radar on a USB serial device of the radar's maker, and
  // the start with `create` that finds it; the device's path.
  QString StartWithUsbRadar(const radarsim::TPtyRadarSim& sim) {
    const QString devPath = tree.AddUsbSerial(1, QStringLiteral("ttyACM0"), 0xc251, 0x9705, QStringLiteral("Radar"),
                                              QString::fromStdString(sim.SlavePath()));
    WriteSettings(QString(), QString());
    StartWithCreate();
    return devPath;
  }
  QString ExpectedFile() const { return data + QStringLiteral("road_5.dezo"); }
  // F2, as the menu's shortcut runs it.
  static void PressF2() {
    TMenuItem* run = TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 1, {}));
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run, TMainWindowProbe::RunMenuItem());
    run->Click();
  }
  static QString Status() { return MainWindow->StatusGprText(); }
  const T2Dview* Channel0() const { return window->GetView2DByIndx(0); }
  // Talvorn3 started on the Wi-Fi unit `sim` on loopback, a window created.
  void StartOnWiFiUnit(radarsim::TTcpRadarSim& sim) {
    ASSERT_TRUE(sim.Ok());
    WriteSettings(QStringLiteral("127.0.0.1"), QString::number(sim.Port()));
    StartWithCreate();
    MainWindow->TimerPingTimer();
    ASSERT_NE(dynamic_cast<TRadarW*>(MainWindow->CurrentRadar()), nullptr);
  }
  // The notice of a lost link, answered with OK as soon as it shows; what it said.
  static std::shared_ptr<QString> AnswerLinkLossNotice() {
    auto text = std::make_shared<QString>();
    TDialogScript::QueueModal([text](TForm& form) {
      auto* box = dynamic_cast<TLinkLossBox*>(&form);
      ASSERT_NE(box, nullptr) << form.WindowClassName().toStdString();
      *text = box->Notice();
      box->OkButton->Click();
    });
    return text;
  }
  // What it says after a lost link cut a recording that was saved.
  static QString LinkLossNotice(int64_t traces, const QString& file) {
    return QStringLiteral("The connection to the GPR was lost. The %1 traces recorded so far are kept in the file "
                          "%2.\r\nThe recording resumes when the connection returns.")
        .arg(traces)
        .arg(file);
  }
  // The unit falls quiet and closes its end while it records; the cut
  // recording's notice is answered once the program has lost the radar.
  void LoseTheLink(radarsim::TTcpRadarSim& sim) {
    AnswerLinkLossNotice();
    sim.Engine().SetSilent(true);
    sim.Drop(false);
    ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }));
  }
  // F2, then until the unit has sent `traces` and the channel holds them.
  void RecordUntil(radarsim::TRadarSimEngine& sim, uint32_t traces) {
    ASSERT_NO_FATAL_FAILURE(PressF2());
    ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
    EXPECT_EQ(TMainWindowProbe::Commands().RunCaption, QStringLiteral("Stop"));
    EXPECT_EQ(TMainWindowProbe::RunMenuItem()->Caption(), QStringLiteral("Stop"));
    EXPECT_EQ(MainWindow->RunChild(), window);
    ExpectCommandsWhileRecording();
    ASSERT_TRUE(ServeUntil([&] { return sim.TracesSent() >= traces && Channel0()->NumTraces() >= traces; }))
        << "sent " << sim.TracesSent() << ", stored " << Channel0()->NumTraces();
  }
  // The commands that would create, open, import or replace a window, write,
  // print or re-set a profile: their menu items and tool buttons.
  struct TCommandShown {
    const char* name;
    TMenuItem* item;
    TToolButton* button;
  };
  static std::vector<TCommandShown> FileCommands() {
    using m = TMainWindowProbe;
    return {{"Create", m::CreateMenuItem(), m::ToolBar()->CreateButton},
            {"Create automatically", m::CreateAutoMenuItem(), nullptr},
            {"Open", m::OpenMenuItem(), m::ToolBar()->OpenButton},
            {"Open Recent", m::OpenRecentMenu(), nullptr},
            {"Export", m::ExportMenu(), nullptr},
            {"Import", m::ImportMenu(), nullptr},
            {"General Preferences", m::GeneralPreferencesMenuItem(), nullptr},
            {"Save", m::SaveMenuItem(), m::ToolBar()->SaveButton},
            {"Save As", m::SaveAsMenuItem(), nullptr},
            {"Print", m::PrintMenuItem(), nullptr}};
  }
  // The short cuts of those commands; a disabled item's short cut reaches nothing.
  static std::vector<std::pair<const char*, TShortCut>> FileShortCuts() {
    return {{"Ctrl+N", ShortCut('N', {ssCtrl})},
            {"Ctrl+O", ShortCut('O', {ssCtrl})},
            {"Ctrl+S", ShortCut('S', {ssCtrl})},
            {"Shift+F10", ShortCut(VK_F1 + 9, {ssShift})},
            {"Shift+F3", ShortCut(VK_F1 + 2, {ssShift})}};
  }
  static void ExpectCommandsWhileRecording() {
    for (const TCommandShown& c : FileCommands()) {
      ASSERT_NE(c.item, nullptr) << c.name;
      EXPECT_FALSE(c.item->Enabled()) << c.name << " while it records";
      if (c.button) { EXPECT_FALSE(c.button->Enabled()) << c.name << " button while it records"; }
    }
    const TMainToolBar& bar = *TMainWindowProbe::ToolBar();
    for (const TToolButton* button : {bar.GprSettingsButton, bar.PresetsButton, bar.DirectionButton})
      EXPECT_FALSE(button->Enabled()) << button->Hint().toStdString() << " while it records";
    EXPECT_FALSE(TMainWindowProbe::GprSettingsMenuItem()->Enabled());
    for (const auto& [name, key] : FileShortCuts())
      EXPECT_EQ(TMainWindowProbe::MainMenu()->FindItemByShortCut(key), nullptr) << name << " while it records";
    // The stop stays possible.
    EXPECT_TRUE(TMainWindowProbe::RunMenuItem()->Enabled());
    EXPECT_TRUE(TMainWindowProbe::ToolBar()->RunButton->Enabled());
  }
  static void ExpectFileCommandsAfterStop() {
    for (const TCommandShown& c : FileCommands()) {
      ASSERT_NE(c.item, nullptr) << c.name;
      EXPECT_TRUE(c.item->Enabled()) << c.name << " after the stop";
      if (c.button) { EXPECT_TRUE(c.button->Enabled()) << c.name << " button after the stop"; }
    }
    for (const auto& [name, key] : FileShortCuts())
      if (key != ShortCut(VK_F1 + 2, {ssShift})) {
        EXPECT_NE(TMainWindowProbe::MainMenu()->FindItemByShortCut(key), nullptr) << name << " after the stop";
      }
  }
  // The profile the save wrote holds exactly the unit's traces 1..traces in order.
  static void ExpectSavedTraces(const QString& file, const radarsim::TRadarSimEngine& sim, uint32_t traces) {
    ASSERT_TRUE(FileExists(file)) << file.toStdString();
    T2Dview loaded(nullptr);
    ASSERT_TRUE(loaded.LoadFromFile(file));
    ASSERT_EQ(loaded.NumTraces(), static_cast<int64_t>(traces));
    const int longTrace = loaded.Settings()->GetLongTrace();
    ASSERT_GT(longTrace, 0);
    const int32_t* raw = loaded.RawData.Data();
    ASSERT_NE(raw, nullptr);
    for (uint32_t k = 0; k < traces; ++k) {
      const std::vector<int32_t> expected = ExpectedSamples(sim.TraceSpecOf(k + 1));
      const size_t n = std::min(expected.size(), static_cast<size_t>(longTrace));
      const int32_t* trace = raw + static_cast<size_t>(k) * static_cast<size_t>(longTrace);
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(trace[i], expected[i]) << "trace " << k + 1 << " sample " << i;
    }
  }
  // Visits the traces of a saved profile in order: position, samples, and
  // whether they are a zero trace; the visit ends when it returns false.
  static void VisitSavedTraces(const QString& file,
                               const std::function<bool(int64_t, const int32_t*, int, bool)>& visit) {
    T2Dview loaded(nullptr);
    EXPECT_TRUE(loaded.LoadFromFile(file)) << file.toStdString();
    const int longTrace = loaded.Settings()->GetLongTrace();
    const int32_t* raw = loaded.RawData.Data();
    if (longTrace <= 0 || !raw) {
      ADD_FAILURE() << "no traces in " << file.toStdString();
      return;
    }
    for (int64_t k = 0; k < loaded.NumTraces(); ++k) {
      const int32_t* trace = raw + static_cast<size_t>(k) * static_cast<size_t>(longTrace);
      const bool zero = std::all_of(trace, trace + longTrace, [](int32_t v) { return v == 0; });
      if (!visit(k, trace, longTrace, zero)) return;
    }
  }
  // What a saved profile holds from trace `from` on: zero traces (the gap a
  // lost link left) and the unit's own traces; and the zero traces before it.
  struct TStoredTraces {
    int64_t Zero = 0;
    int64_t ZeroBefore = 0;
    size_t Received = 0;
  };
  static TStoredTraces StoredTraces(const QString& file, int64_t from) {
    TStoredTraces out;
    VisitSavedTraces(file, [&](int64_t k, const int32_t*, int, bool zero) {
      if (k < from) {
        out.ZeroBefore += zero ? 1 : 0;
      } else {
        out.Zero += zero ? 1 : 0;
        out.Received += zero ? 0 : 1;
      }
      return true;
    });
    return out;
  }
  // The saved profile against the unit's numbering: from position `from` on
  // (before it, what the profile held before the unit recorded), the trace at
  // position k is the unit's trace `first + k - from`, or a zero trace
  // standing for it. What it held.
  struct TNumberedTraces {
    int64_t Zero = 0;
    int64_t Received = 0;
    uint32_t LastReceived = 0;  // the index of the last received trace
    std::vector<uint32_t> Indexes;  // of the received traces, in order
  };
  static TNumberedTraces ExpectTracesAtTheirNumbers(const QString& file, const radarsim::TRadarSimEngine& sim,
                                                    uint32_t first, int64_t from = 0) {
    TNumberedTraces out;
    VisitSavedTraces(file, [&](int64_t k, const int32_t* trace, int longTrace, bool zero) {
      if (k < from) return true;
      if (zero) {
        ++out.Zero;
        return true;
      }
      const uint32_t number = first + static_cast<uint32_t>(k - from);
      const std::vector<int32_t> expected = ExpectedSamples(sim.TraceSpecOf(number));
      const auto n = std::min<ptrdiff_t>(std::ssize(expected), longTrace);
      if (!std::equal(expected.begin(), expected.begin() + n, trace)) {
        ADD_FAILURE() << "position " << k << " does not hold the unit's trace " << number << " (" << out.Zero
                      << " zero traces before it)";
        return false;
      }
      ++out.Received;
      out.LastReceived = number;
      out.Indexes.push_back(number);
      return true;
    });
    return out;
  }
  void ExpectStoppedAndSaved() {
    EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
    EXPECT_FALSE(MainWindow->RadarStarted());
    EXPECT_EQ(TMainWindowProbe::Commands().RunCaption, QStringLiteral("Start"));
    EXPECT_EQ(TMainWindowProbe::Commands().RunPicture, RunPictureStart);
    EXPECT_EQ(TMainWindowProbe::RunMenuItem()->Caption(), QStringLiteral("Start"));
    ExpectFileCommandsAfterStop();
    EXPECT_FALSE(Channel0()->GetNeedForSave()) << "the recording was saved";
    EXPECT_EQ(window->Caption(), ExpectedFile());
  }

  // What the user is told after a lost link cut a recording that was saved.
  static QString CutNotice(uint32_t traces, const QString& file) {
    return QStringLiteral("The connection to the GPR was lost and the recording was cut short.\r\n%1 traces were "
                          "kept in the file %2.")
        .arg(traces)
        .arg(file);
  }

  // What a stop at the profile's limit of 30000 traces adds when the profile
  // holds more, from a unit that keeps no copy of what it sent past the limit.
  static QString HeldPastTheLimit(int64_t held) {
    constexpr int64_t kLimit = 30000;
    return held > kLimit ? QStringLiteral(" It holds %1 traces: %2 past the limit, which the GPR sent before it "
                                          "stopped and keeps no copy of.")
                               .arg(held)
                               .arg(held - kLimit)
                         : QString();
  }
  // The stop at the limit, no gap having taken the room.
  static QString LimitStop(int64_t held) {
    return QStringLiteral("The recording stopped: the profile reached its limit of 30000 traces.%1 Create a new "
                          "profile to record on.")
        .arg(HeldPastTheLimit(held));
  }

  // A saved profile of 12 traces of 64 samples, each sample 100 times its
  // trace's number plus its own; recorded with this wheel multiplier (0: the
  // default).
  static void WriteOtherProfile(const QString& file, uint16_t wheelMult = 0) {
    T2Dview other(nullptr);
    other.Settings()->RestoreLongTrace(64);
    if (wheelMult != 0) other.Settings()->SetWheelMult(wheelMult);
    std::vector<int32_t> samples(64);
    for (int t = 0; t < 12; ++t) {
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = t * 100 + static_cast<int32_t>(i);
      ASSERT_TRUE(other.AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {}));
    }
    other.PackTraces();
    ASSERT_TRUE(other.WriteToFile(file));
  }
  // The Window menu's items bring a window to the front, as a click on it does.
  static void ActivateFromWindowMenu(const TView2DForm* target) {
    for (TMenuItem* item : TMainWindowProbe::WindowListItems())
      if (item->Caption() == target->Caption()) {
        item->Click();
        return;
      }
    ADD_FAILURE() << "no Window menu item for " << target->Caption().toStdString();
  }

  // File > Exit, as the menu runs it.
  static void ClickExit() {
    TMenuItem* file = TMainWindowProbe::FileMenu();
    for (int i = 0; i < file->Count(); ++i)
      if (file->Items(i)->Caption() == QStringLiteral("Exit")) return file->Items(i)->Click();
    FAIL() << "File has no Exit";
  }
  QString ExitQuestion() const {
    return QStringLiteral("A recording is running in %1.\r\nStop the recording, save it and exit?").arg(ExpectedFile());
  }
  void LoseUsbRadarWhileRecording(bool withRemovalEvent) {
    auto sim = std::make_unique<radarsim::TPtyRadarSim>(Unit(0));
    ASSERT_TRUE(sim->Ok());
    const QString devPath = StartWithUsbRadar(*sim);
    ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
    ASSERT_NO_FATAL_FAILURE(RecordUntil(sim->Engine(), 50));
    // A state the save itself clears: the removal gives it back.
    window->GetView2DByIndx(0)->Settings()->SetWasOpen(true);

    TDialogScript::QueueAnswer(mrOk);
    tree.Remove(devPath);
    sim->Drop();
    if (withRemovalEvent) MainWindow->DeviceEvents()->InjectUevent(TFakeDeviceTree::Uevent("remove", devPath));
    ASSERT_TRUE(ServeUntil([] { return !TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
    EXPECT_EQ(MainWindow->CurrentRadar(), nullptr);
    ExpectStoppedAndSaved();
    EXPECT_TRUE(window->GetView2DByIndx(0)->Settings()->GetWasOpen()) << "as it was before the removal";
    T2Dview loaded(nullptr);
    ASSERT_TRUE(loaded.LoadFromFile(ExpectedFile()));
    EXPECT_EQ(loaded.NumTraces(), Channel0()->NumTraces());
    EXPECT_GE(loaded.NumTraces(), 50);
    EXPECT_EQ(Status(), QStringLiteral("GPR is not available"));

    ASSERT_TRUE(ServeUntil([] { return !TDialogScript::Shown().empty(); }, kUserBound)) << "the user is told";
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u) << "the notice alone: the save went through";
    EXPECT_EQ(shown[0].Text, CutNotice(static_cast<uint32_t>(loaded.NumTraces()), ExpectedFile()));
    EXPECT_EQ(shown[0].Icon, UINT{MB_ICONWARNING});
    const QString line = TMainWindowProbe::StatusBar()->Panel(3).Text;
    EXPECT_TRUE(line.startsWith(QStringLiteral("GPR is not available    The recording stopped: the connection to "
                                               "the GPR was lost.")))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("Saved: ") + ExpectedFile())) << line.toStdString();
  }

  // The profile a long survey has filled up to `traces` (constant traces), the
  // recording going on at its end.
  void FillUpTo(int64_t traces) {
    T2Dview* first = window->GetView2DByIndx(0);
    ASSERT_NE(first, nullptr);
    std::vector<int32_t> samples(static_cast<size_t>(first->Settings()->GetLongTrace()), 5);
    for (int64_t i = first->NumTraces(); i < traces; ++i)
      first->AppendTrace(samples.data(), static_cast<int32_t>(samples.size()), {});
    first->PackTraces();
    first->SetPosTraces(first->MaxNumTraces());
    MainWindow->Updatemenu();
  }
  // The report of the last stop or resume, as the status line shows it after
  // the radar status.
  static QString StatusReport() {
    const QStringList parts = TMainWindowProbe::StatusBar()->Panel(3).Text.split(QStringLiteral("    "));
    return parts.size() > 1 ? parts[1] : QString();
  }
  // The width the status line's font gives `text`, and the room the text
  // panel has up to the bar's end.
  static int StatusTextWidth(const QString& text) {
    TStatusBar* bar = TMainWindowProbe::StatusBar();
    TCanvas& canvas = *bar->Canvas();
    canvas.Font()->Assign(*bar->Font());
    return canvas.TextWidth(text);
  }
  static int StatusRoom() {
    TStatusBar* bar = TMainWindowProbe::StatusBar();
    return bar->ClientWidth() - bar->PanelRect(3).Left - 2;
  }

  TView2DForm* window = nullptr;
  // Off: the settings leave the recording folder at its default.
  bool writeLastFolder = true;
};

TEST_F(RecordingRoad, AWiFiRadarOnLoopbackRecordsTwoHundredTracesAndTheStopSavesThem) {
  radarsim::TTcpRadarSim sim(Unit(kTraces));
  ASSERT_TRUE(sim.Ok());
  WriteSettings(QStringLiteral("127.0.0.1"), QString::number(sim.Port()));
  StartWithCreate();
  ASSERT_TRUE(TMainWindowProbe::TimerPing()->Enabled());
  // The real ping timer finds the radar.
  ASSERT_TRUE(ServeUntil([] { return Status().startsWith(QStringLiteral("GPR ")); }));
  ASSERT_NE(dynamic_cast<TRadarW*>(MainWindow->CurrentRadar()), nullptr);
  EXPECT_EQ(Status(), QStringLiteral("GPR ") + MainWindow->ControlRadar()->GetListRadar());
  ASSERT_EQ(MainWindow->ActiveRadargramWindow(), window);

  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), kTraces));
  ASSERT_FALSE(FileExists(ExpectedFile()));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ExpectStoppedAndSaved();
  EXPECT_EQ(Channel0()->NumTraces(), static_cast<int64_t>(kTraces)) << "the limit: no more came";
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), kTraces);
  // The tool chain is written beside the profile, and kept as the last-used set.
  EXPECT_TRUE(FileExists(data + QStringLiteral("road_5.tls")));
  EXPECT_TRUE(FileExists(QDir(program.path()).filePath(QStringLiteral("stcl"))));
  EXPECT_TRUE(TDialogScript::Shown().empty());
  EXPECT_EQ(sim.Engine().TracesSent(), kTraces);
  // The saved recording heads File > Open Recent.
  TMenuItem* recent = TMainWindowProbe::OpenRecentMenu();
  ASSERT_GT(recent->Count(), 0);
  EXPECT_TRUE(recent->Items(0)->Visible());
  EXPECT_EQ(recent->Items(0)->Caption(), QStringLiteral("&1 ") + ExpectedFile());
}

// The status bar reports the save of a recording until the next recording
// starts, which is not saved yet.
TEST_F(RecordingRoad, TheReportOfTheLastSaveGoesWhenTheNextRecordingStarts) {
  radarsim::TTcpRadarSim sim(Unit(kTraces));
  ASSERT_TRUE(sim.Ok());
  WriteSettings(QStringLiteral("127.0.0.1"), QString::number(sim.Port()));
  StartWithCreate();
  MainWindow->TimerPingTimer();
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
  const auto shown = [] { return TMainWindowProbe::StatusBar()->Panel(3).Text; };
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), kTraces));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  EXPECT_TRUE(shown().endsWith(QStringLiteral("Saved: ") + ExpectedFile())) << shown().toStdString();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_FALSE(shown().contains(QStringLiteral("Saved"))) << shown().toStdString();
  EXPECT_TRUE(shown().startsWith(Status()));
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= 2 * kTraces; }));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  EXPECT_TRUE(shown().endsWith(QStringLiteral("Saved: ") + ExpectedFile())) << shown().toStdString();
}

TEST_F(RecordingRoad, AUsbRadarOnAPseudoTerminalRecordsTwoHundredTracesAndTheStopSavesThem) {
  radarsim::TPtyRadarSim sim(Unit(kTraces));
  ASSERT_TRUE(sim.Ok());
  tree.AddUsbSerial(1, QStringLiteral("ttyACM0"), 0xc251, 0x9705, QStringLiteral("Radar"),
                    QString::fromStdString(sim.SlavePath()));
  WriteSettings(QString(), QString());
  StartWithCreate();
  ASSERT_NE(dynamic_cast<TRadarUsb*>(MainWindow->CurrentRadar()), nullptr);
  ASSERT_TRUE(ServeUntil([] { return Status().startsWith(QStringLiteral("GPR ")); }));

  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), kTraces));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ExpectStoppedAndSaved();
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), kTraces);
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

// The USB radar goes while it records, with the kernel's removal event or only
// its port ending (a container, an event lost): the recording stops and is
// saved, and the user is told why, as after a lost Wi-Fi link - the notice of
// the traces kept and where, and the reason in the status line.
TEST_F(RecordingRoad, UnpluggingTheUsbRadarWhileItRecordsStopsSavesAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(LoseUsbRadarWhileRecording(true));
}

TEST_F(RecordingRoad, AUsbRadarWhosePortEndsWhileItRecordsStopsSavesAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(LoseUsbRadarWhileRecording(false));
}

// File > Exit while the USB radar records asks first. No: the recording runs on
// and the program stays. Yes: the recording stops as F2 stops it, every trace
// the unit sent is saved, and the program closes without another question.
TEST_F(RecordingRoad, ExitDuringARecordingAsksToStopAndSaveIt) {
  radarsim::TPtyRadarSim sim(Unit(0));
  ASSERT_TRUE(sim.Ok());
  StartWithUsbRadar(sim);
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 50));

  TDialogScript::QueueAnswer(mrNo);
  ASSERT_NO_FATAL_FAILURE(ClickExit());
  ASSERT_EQ(TDialogScript::Shown().size(), 1u) << "the question";
  EXPECT_EQ(TDialogScript::Shown()[0].Text, ExitQuestion());
  EXPECT_EQ(TDialogScript::Shown()[0].Buttons, mbYesNo);
  EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked) << "No: the recording goes on";
  EXPECT_FALSE(MainWindow->isClosedMain());
  EXPECT_EQ(MainWindow->MDIChildCount(), 1);
  const int64_t before = Channel0()->NumTraces();
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= before + 50; }, kUserBound));
  EXPECT_FALSE(FileExists(ExpectedFile()));

  TDialogScript::QueueAnswer(mrYes);
  ASSERT_NO_FATAL_FAILURE(ClickExit());
  EXPECT_TRUE(sim.Engine().WaitUntil([](const radarsim::TRadarSimEngine& s) {
    return s.CountReceived(bcpStop) > 0 && !s.Streaming();
  })) << "the unit got the stop and no longer streams";
  ASSERT_TRUE(ServeUntil([] { return MainWindow->MDIChildCount() == 0; }, kUserBound)) << "the program closed";
  EXPECT_TRUE(MainWindow->isClosedMain());
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u) << "the question alone, twice: nothing else was asked";
  EXPECT_EQ(shown[1].Text, ExitQuestion());
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), sim.Engine().TracesSent());
}

// A unit that leaves the stop unanswered keeps its window from closing: Yes to
// the exit question stops and saves the recording, and the user is told why
// the program stays open.
TEST_F(RecordingRoad, ExitWhenTheUnitDoesNotTakeTheStopSaysWhyTheProgramStaysOpen) {
  radarsim::TPtyRadarSim sim(Unit(0));
  ASSERT_TRUE(sim.Ok());
  StartWithUsbRadar(sim);
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 50));
  sim.Engine().Configure([](radarsim::TSimConfig& c) { c.Unanswered.insert(bcpStop); });

  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueAnswer(mrOk);
  ASSERT_NO_FATAL_FAILURE(ClickExit());
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, ExitQuestion());
  EXPECT_EQ(shown[1].Text,
            QStringLiteral("The GPR did not answer the stop command, so the recording window cannot close yet.\r\n"
                           "The program stays open: try again in a moment, or switch the GPR off first."));
  EXPECT_EQ(shown[1].Icon, UINT{MB_ICONWARNING});
  EXPECT_FALSE(MainWindow->isClosedMain());
  EXPECT_EQ(MainWindow->MDIChildCount(), 1);
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_FALSE(Channel0()->GetNeedForSave()) << "the recording was saved";
  T2Dview loaded(nullptr);
  ASSERT_TRUE(loaded.LoadFromFile(ExpectedFile()));
  EXPECT_EQ(loaded.NumTraces(), Channel0()->NumTraces());
}

// A termination signal (a logout, a shutdown that kills what is left a few
// seconds later) while the unit records: nobody is asked, the recording is
// stopped as F2 stops it, every trace the unit sent is saved, and the program
// ends. A recording whose own name a folder has taken is kept in a new file
// beside it. A hang-up (a closing terminal, a dropped remote session), Ctrl+C
// and Ctrl+\ in the terminal keep the recording as the others do.
struct TSignalledCase {
  const char* name;
  bool nameTaken;
  int signal;
};

class SignalledProgram : public RecordingRoad {
protected:
  // An application object of its own: an earlier test may have ended the one
  // before (an Exit), whose ended loop would end this test's at once.
  void SetUp() override {
    RecreateApplication();
    RecordingRoad::SetUp();
  }
  void TearDown() override {
    RecordingRoad::TearDown();
    // The signal ended this application object's loop: the next test gets a
    // fresh one (and the earlier signal handling back).
    RecreateApplication();
  }
};

class SignalledRecording : public SignalledProgram, public ::testing::WithParamInterface<TSignalledCase> {};

TEST_P(SignalledRecording, TheRecordingIsStoppedAndSavedWithoutAQuestionAndTheProgramEnds) {
  radarsim::TTcpRadarSim sim(Unit(0));  // streams until it is told to stop
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 100));
  if (GetParam().nameTaken) { ASSERT_TRUE(QDir().mkpath(ExpectedFile())); }
  TDialogScript::Reset();

  Application->Initialize();
  ASSERT_EQ(raise(GetParam().signal), 0);
  ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); }, kUserBound)) << "the program did not end";
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_TRUE(sim.Engine().WaitUntil([](const radarsim::TRadarSimEngine& s) {
    return s.CountReceived(bcpStop) > 0 && !s.Streaming();
  })) << "the unit got the stop and no longer streams";
  const QString kept = GetParam().nameTaken ? data + QStringLiteral("road_5_2.dezo") : ExpectedFile();
  ExpectSavedTraces(kept, sim.Engine(), sim.Engine().TracesSent());
  // Where it went heads File > Open Recent, which the program keeps with its
  // settings for its next start.
  TMenuItem* recent = TMainWindowProbe::OpenRecentMenu();
  ASSERT_GT(recent->Count(), 0);
  EXPECT_EQ(recent->Items(0)->Caption(), QStringLiteral("&1 ") + kept);
  if (GetParam().nameTaken) { EXPECT_TRUE(QFileInfo(ExpectedFile()).isDir()) << "the folder stays as it was"; }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledRecording,
                         ::testing::Values(TSignalledCase{"UnderItsOwnName", false, SIGTERM},
                                           TSignalledCase{"BesideItsNameTakenByAFolder", true, SIGTERM},
                                           TSignalledCase{"OnAHangUp", false, SIGHUP},
                                           TSignalledCase{"OnCtrlC", false, SIGINT},
                                           TSignalledCase{"OnCtrlBackslash", false, SIGQUIT}),
                         [](const ::testing::TestParamInfo<TSignalledCase>& info) { return info.param.name; });

struct TFileInTheWayCase {
  const char* name;
  uint8_t deviceType;
  const char* written;  // what the recording's save writes, under which another file is put
  const char* beside;   // where the recording goes instead
};

class SignalledOverAnotherFile : public SignalledProgram, public ::testing::WithParamInterface<TFileInTheWayCase> {};

// A file put while the unit records under the name the recording's save
// writes (a copy, the other program's save): at a termination signal it is
// kept to the byte, and the recording goes under the first free name beside,
// which the standard error names. A multi-channel unit's window is titled
// after the record and its save writes the container.
TEST_P(SignalledOverAnotherFile, TheOtherFileIsKeptAndTheRecordingGoesBeside) {
  radarsim::TSimConfig unit = Unit(0);
  unit.DeviceType = GetParam().deviceType;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 100));
  const QString other = data + QString::fromLatin1(GetParam().written);
  const QByteArray bytes = record_fixtures::PlainRecord(5);
  {
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  const QString caption = window->Caption();
  TDialogScript::Reset();
  TStderrCapture capture(program.path() + QStringLiteral("/stderr"));
  Application->Initialize();
  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); }, kUserBound)) << "the program did not end";
  const QStringList told = capture.LinesWith(QStringLiteral(" was written to "));
  capture.Restore();
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  EXPECT_EQ(ReadFileBytes(other), bytes) << "kept to the byte";
  const QString beside = data + QString::fromLatin1(GetParam().beside);
  ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
  EXPECT_TRUE(told[0].endsWith(QStringLiteral("The unsaved profile of %1 was written to %2.").arg(caption, beside)))
      << told[0].toStdString();
  if (SameFileExt(beside, QStringLiteral(".frn"))) {
    EXPECT_EQ(ReadFileBytes(beside).left(5), QByteArray("FRN05"));
  } else {
    ExpectSavedTraces(beside, sim.Engine(), sim.Engine().TracesSent());
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledOverAnotherFile,
                         ::testing::Values(TFileInTheWayCase{"ACopyUnderTheRecord", 8, "road_5.dezo", "road_5_2.dezo"},
                                           TFileInTheWayCase{"AnotherRecordingUnderTheContainer", 2, "road_5.frn",
                                                             "road_5_2.frn"}),
                         [](const ::testing::TestParamInfo<TFileInTheWayCase>& info) { return info.param.name; });

// A termination signal while the box that tells why a recording stopped (its
// profile full) is up: the box returns as its OK would, and only then does the
// program close, its saved recording as it was, and end.
TEST_F(SignalledProgram, ASignalUnderTheBoxOfAStopEndsTheProgramOnceTheBoxIsLeft) {
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  // The profile a long survey has filled up to just short of its limit.
  constexpr int64_t kLimit = 30000;
  ASSERT_NO_FATAL_FAILURE(FillUpTo(kLimit - 40));
  Application->Initialize();

  bool tookTheSignal = false, closedUnderTheBox = true;
  TDialogScript::QueueAnswer({IDOK, [&] {
                                raise(SIGTERM);
                                tookTheSignal = ProcessMessagesUntil([] { return Application->EndingForSignal(); });
                                closedUnderTheBox = Application->Terminated() || MainWindow->isClosedMain();
                              }});
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); }, kUserBound)) << "the program did not end";
  EXPECT_TRUE(tookTheSignal);
  EXPECT_FALSE(closedUnderTheBox) << "the program closed while the box was up";
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u) << (shown.empty() ? std::string("no box") : shown.back().Text.toStdString());
  T2Dview saved(nullptr);
  ASSERT_TRUE(saved.LoadFromFile(ExpectedFile()));
  EXPECT_GT(saved.NumTraces(), kLimit - 40) << "the recording's traces are in the file";
  EXPECT_EQ(shown[0].Text, LimitStop(saved.NumTraces()));
}

// Talvorn3 as it first starts in a fresh program folder: its settings name no
// recording folder, so recordings go to the default one, "..\data\" beside the
// program folder, which does not exist yet. The user's data folder and the
// temporary folder are the test's own.
class FreshProgramFolder : public SignalledProgram {
protected:
  void SetUp() override {
    SignalledProgram::SetUp();
    ASSERT_TRUE(QDir().mkpath(program.path() + QStringLiteral("/bin")));
    SetProgramFolder(program.path() + QStringLiteral("/bin/"));
    // The default folder, "..\data\" beside the program folder, by its clean
    // name: the program names it so.
    data = program.path() + QStringLiteral("/data/");
    ASSERT_FALSE(QFileInfo::exists(data));
    writeLastFolder = false;
    ASSERT_TRUE(QDir().mkpath(program.path() + QStringLiteral("/xdg")));
    ASSERT_TRUE(QDir().mkpath(program.path() + QStringLiteral("/tmp")));
    dataHome = qgetenv("XDG_DATA_HOME");
    temporary = qgetenv("TMPDIR");
    qputenv("XDG_DATA_HOME", QFile::encodeName(program.path() + QStringLiteral("/xdg")));
    qputenv("TMPDIR", QFile::encodeName(program.path() + QStringLiteral("/tmp")));
  }
  void TearDown() override {
    stderrCapture.reset();
    SignalledProgram::TearDown();
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", dataHome}, std::pair{"TMPDIR", temporary}})
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
  }
  // The user's data folder for this program: XDG_DATA_HOME and the
  // application's name.
  QString UserDataFolder() const {
    return program.path() + QStringLiteral("/xdg/") + QCoreApplication::applicationName() + u'/';
  }
  QString TemporaryFolder() const { return program.path() + QStringLiteral("/tmp/"); }
  void CaptureStderr() { stderrCapture = std::make_unique<TStderrCapture>(program.path() + QStringLiteral("/stderr")); }
  // SIGTERM; until the program ended.
  void Signal() {
    Application->Initialize();
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); }, kUserBound)) << "the program did not end";
  }
  // What the standard error says about keeping `profile`: the failed writes,
  // the first of them to `failed`, then the line that names where it went;
  // nothing claims that nothing was saved.
  void ExpectToldKeptIn(const QString& profile, const QString& failed, const QString& kept) const {
    QStringList lines;
    for (const QString& line : stderrCapture->LinesWith(QStringLiteral(": ")))
      if (line.contains(QStringLiteral("Cannot write file")) || line.contains(QStringLiteral(" was written to ")))
        lines << line;
    ASSERT_GE(lines.size(), 2) << "the failed write is told first: " << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.front().contains(QStringLiteral(": Cannot write file \"%1\".").arg(failed)))
        << lines.front().toStdString();
    for (int i = 0; i + 1 < lines.size(); ++i)
      EXPECT_TRUE(lines[i].contains(QStringLiteral(": Cannot write file \""))) << lines[i].toStdString();
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral(": The unsaved profile of %1 was written to %2.").arg(profile, kept)))
        << lines.join(u'\n').toStdString();
    // Each place tried is named once, by its clean name: "bin/../data/x" and
    // "data/x" are one place.
    static const QRegularExpression named(QStringLiteral(": Cannot write file \"([^\"]*)\"\\."));
    QStringList places;
    for (const QString& line : lines)
      if (const QRegularExpressionMatch m = named.match(line); m.hasMatch()) places << m.captured(1);
    for (const QString& place : places) {
      EXPECT_EQ(place, QDir::cleanPath(place)) << lines.join(u'\n').toStdString();
      EXPECT_EQ(places.count(place), 1) << lines.join(u'\n').toStdString();
    }
    for (const QString& claim : {QStringLiteral("Nothing was saved"), QStringLiteral("has not been saved")})
      EXPECT_TRUE(stderrCapture->LinesWith(claim).isEmpty()) << stderrCapture->LinesWith(claim).join(u'\n').toStdString();
  }
  // A recording of `traces` into a survey folder of the user's choice.
  void RecordInASurveyFolder(radarsim::TTcpRadarSim& sim, uint32_t traces) {
    data = program.path() + QStringLiteral("/surveys/");
    writeLastFolder = true;
    ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
    ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), traces));
  }
  // A tool from the List of Tools, added with OK (the chain now unsaved), then
  // its dialog opened again from the tree and left open; the tool.
  TCommonTool* OpenToolDialogOverUnsavedChain() {
    TView2DFormProbe::LeftPageControl(*window)->SetActivePage(TView2DFormProbe::ToolsTabSheet(*window));
    program_tools::ChooseInListOfTools(kTool);
    window->AddToolsBitBtnClick(TView2DFormProbe::AddToolsBitBtn(*window));
    auto* tool = dynamic_cast<TCommonTool*>(TView2DFormProbe::ToolChain(*window).CurTool);
    if (!tool || !tool->Form()) {
      ADD_FAILURE() << "no dialog of " << kTool.toStdString();
      return nullptr;
    }
    tool->Form()->OKBitBtn->Click();
    EXPECT_TRUE(ServeUntil([&] { return tool->Form() == nullptr && !TView2DFormProbe::ToolChain(*window).VisibleToolWnd; }));
    window->EditCurrentTool();
    EXPECT_TRUE(ServeUntil([&] { return tool->Form() && TView2DFormProbe::ToolChain(*window).VisibleToolWnd; }));
    EXPECT_TRUE(TView2DFormProbe::ToolChain(*window).TlsNeedForSave);
    return tool;
  }
  // A profile of `traces` traces of `samples` samples, each sample numbered by
  // trace, sample and channel.
  static void WriteProfile(const QString& file, int channel, int traces = 12, int samples = 64) {
    T2Dview store(nullptr);
    store.Settings()->RestoreLongTrace(samples);
    std::vector<int32_t> trace(static_cast<size_t>(samples));
    for (int t = 0; t < traces; ++t) {
      for (size_t i = 0; i < trace.size(); ++i) trace[i] = t * 100 + static_cast<int32_t>(i) + channel * 10000;
      ASSERT_TRUE(store.AppendTrace(trace.data(), static_cast<int32_t>(trace.size()), {}));
    }
    store.PackTraces();
    ASSERT_TRUE(store.WriteToFile(file));
  }
  // A chain file that holds the tool: the tool's name is in its records.
  static void ExpectChainWithTheTool(const QString& file) {
    ASSERT_TRUE(FileExists(file)) << file.toStdString();
    EXPECT_TRUE(ReadFileBytes(file).contains(kToolName)) << file.toStdString();
  }

  static inline const QString kTool = QStringLiteral("Windowed Background Removal");
  static inline const QByteArray kToolName = QByteArrayLiteral("Background Remover with Window");
  std::unique_ptr<TStderrCapture> stderrCapture;
  QByteArray dataHome;
  QByteArray temporary;
};

// F2 in a fresh program folder: the stop saves the recording into the default
// folder, which it makes, without asking where.
TEST_F(FreshProgramFolder, AnOrdinaryStopSavesIntoTheDefaultFolderItMakesWithoutAQuestion) {
  radarsim::TTcpRadarSim sim(Unit(kTraces));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), kTraces));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  ExpectStoppedAndSaved();
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), kTraces);
}

// A termination signal while the unit records, in a fresh program folder:
// every trace the unit sent is in the file under the recording's own name, in
// the default folder the save made, and the standard error names the files.
TEST_F(FreshProgramFolder, ASignalKeepsEveryTraceInTheDefaultFolderItMakes) {
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 100));
  TDialogScript::Reset();
  CaptureStderr();
  ASSERT_NO_FATAL_FAILURE(Signal());
  EXPECT_TRUE(sim.Engine().WaitUntil([](const radarsim::TRadarSimEngine& s) {
    return s.CountReceived(bcpStop) > 0 && !s.Streaming();
  }));
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), sim.Engine().TracesSent());
  // Nobody saw the save: the standard error names what it wrote, the profile
  // and its tool chain, and nothing else about saving.
  const QStringList saved = stderrCapture->LinesWith(QStringLiteral("saved"));
  ASSERT_EQ(saved.size(), 2) << saved.join(u'\n').toStdString();
  EXPECT_TRUE(saved[0].endsWith(QStringLiteral(": The set of tools was saved to %1.")
                                    .arg(ChangeFileExt(ExpectedFile(), QStringLiteral(".tls")))))
      << saved.join(u'\n').toStdString();
  EXPECT_TRUE(saved[1].endsWith(QStringLiteral(": The unsaved profile was saved to %1.").arg(ExpectedFile())))
      << saved.join(u'\n').toStdString();
}

// The recording's folder turns read-only while the unit records (a card
// locked, a share gone read-only), and a termination signal comes: the traces
// go to the user's data folder, or where that cannot be written either, to the
// temporary folder; the standard error tells each place that failed once, by
// its clean name (the stop's save tried the recording's own, and the keeping
// of the traces does not try it again), then where the traces went.
struct TUnwritableCase {
  const char* name;
  bool dataFolderReadOnly;
  // The default folder of a fresh program folder ("bin/../data/") rather than
  // a survey folder of the user's choice.
  bool defaultFolder;
};

void PrintTo(const TUnwritableCase& c, std::ostream* os) { *os << c.name; }

class UnwritableRecordingFolder : public FreshProgramFolder, public ::testing::WithParamInterface<TUnwritableCase> {};

TEST_P(UnwritableRecordingFolder, ASignalKeepsEveryTraceInAFallbackFolderAndSaysWhere) {
  radarsim::TTcpRadarSim sim(Unit(0));
  if (GetParam().defaultFolder) {
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
    ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 100));
  } else {
    ASSERT_NO_FATAL_FAILURE(RecordInASurveyFolder(sim, 100));
  }
  TReadOnlyFolder recordingFolder(data);
  if (!recordingFolder.Refuses()) GTEST_SKIP() << "a folder cannot be made read-only here";
  std::unique_ptr<TReadOnlyFolder> dataFolder;
  if (GetParam().dataFolderReadOnly) {
    dataFolder = std::make_unique<TReadOnlyFolder>(program.path() + QStringLiteral("/xdg"));
    ASSERT_TRUE(dataFolder->Refuses());
  }
  TDialogScript::Reset();
  CaptureStderr();
  ASSERT_NO_FATAL_FAILURE(Signal());
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown()[0].Text.toStdString();
  const QString kept =
      (GetParam().dataFolderReadOnly ? TemporaryFolder() : UserDataFolder()) + QStringLiteral("road_5.dezo");
  ExpectSavedTraces(kept, sim.Engine(), sim.Engine().TracesSent());
  ExpectToldKeptIn(ExpectedFile(), ExpectedFile(), kept);
  EXPECT_FALSE(QFileInfo::exists(ExpectedFile()));
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, UnwritableRecordingFolder,
                         ::testing::Values(TUnwritableCase{"ToTheUsersDataFolder", false, false},
                                           TUnwritableCase{"ToTheTemporaryFolder", true, false},
                                           TUnwritableCase{"FromTheDefaultFolder", false, true}),
                         [](const ::testing::TestParamInfo<TUnwritableCase>& info) { return info.param.name; });

// An opened profile whose changes are not saved yet, in a folder that has
// turned read-only, and a termination signal: a single profile, a container,
// and a window that holds only the record at the start of its file (bytes
// follow it) and so never writes over that file. Every trace the window holds
// goes to the user's data folder, and the standard error says so after the
// failed writes.
struct TOpenedCase {
  const char* name;
  bool container;
  bool partOfFile;
};

void PrintTo(const TOpenedCase& c, std::ostream* os) { *os << c.name; }

class OpenedProfileInAnUnwritableFolder : public FreshProgramFolder,
                                          public ::testing::WithParamInterface<TOpenedCase> {
protected:
  // Every trace of every channel a file holds, read record by record by the
  // channel store: a container's first record starts where its header says
  // (offset 9), each record's end (4 bytes in) is where the next starts.
  static std::vector<std::vector<int32_t>> ChannelsOf(const QString& file, int channels) {
    std::vector<std::vector<int32_t>> read;
    if (!FileExists(file)) return read;
    const QByteArray bytes = ReadFileBytes(file);
    TFileStream stream(file, fmOpenRead | fmShareDenyNone);
    const auto u32At = [&bytes](qsizetype at) {
      uint32_t v = 0;
      for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(bytes.at(at + k));
      return static_cast<int64_t>(v);
    };
    int64_t record = channels > 1 ? u32At(9) : 0;
    for (int c = 0; c < channels && record + 8 <= bytes.size(); ++c) {
      T2Dview store(nullptr);
      if (!store.LoadFromFileStream(file, stream, record, channels > 1 ? c : -1)) break;
      const size_t n = static_cast<size_t>(store.NumTraces()) * static_cast<size_t>(store.Settings()->GetLongTrace());
      read.emplace_back(store.RawData.Data(), store.RawData.Data() + n);
      record = u32At(record + 4);
    }
    return read;
  }
  // What WriteProfile wrote for the channels.
  static std::vector<std::vector<int32_t>> WrittenChannels(int channels) {
    std::vector<std::vector<int32_t>> written(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
      for (int t = 0; t < 12; ++t)
        for (int i = 0; i < 64; ++i) written[static_cast<size_t>(c)].push_back(t * 100 + i + c * 10000);
    return written;
  }
};

TEST_P(OpenedProfileInAnUnwritableFolder, ASignalKeepsWhatItsWindowHoldsInTheUsersDataFolder) {
  const TOpenedCase& c = GetParam();
  data = program.path() + QStringLiteral("/surveys/");
  writeLastFolder = true;
  WriteSettings(QString(), QString());
  program_tools::StartAsMain({}, 0);
  ASSERT_NE(MainWindow, nullptr);
  QString file = data + QStringLiteral("line.dezo");
  ASSERT_NO_FATAL_FAILURE(WriteProfile(file, 0));
  if (c.container) {
    // Two channels written as a container by a window that holds them.
    ASSERT_NO_FATAL_FAILURE(WriteProfile(data + QStringLiteral("line_b.dezo"), 1));
    MainWindow->OpenFiles({file});
    TView2DForm* source = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->GetView2DByIndx(1)->LoadFromFile(data + QStringLiteral("line_b.dezo")));
    TView2DFormProbe::CountChannalView(*source) = 2;
    file = data + QStringLiteral("two.frn");
    ASSERT_TRUE(source->WriteToFileToFRNChannals(file));
    MainWindow->CloseAllChilds();
  }
  if (c.partOfFile) {
    QFile appended(file);
    ASSERT_TRUE(appended.open(QIODevice::Append));
    ASSERT_EQ(appended.write(QByteArray(100, 'x')), 100);
    TDialogScript::QueueAnswer(mrOk);  // the warning that the window holds only the record
  }
  const QByteArray before = ReadFileBytes(file);
  MainWindow->OpenFiles({file});
  window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Channel0()->NumTraces(), 12);
  ASSERT_EQ(window->HoldsPartOfFile(), c.partOfFile);
  // The user's change, not saved yet.
  window->GetView2DByIndx(0)->SetNeedForSave(true);
  TReadOnlyFolder folder(data);
  if (!folder.Refuses()) GTEST_SKIP() << "a folder cannot be made read-only here";
  TDialogScript::Reset();
  CaptureStderr();
  ASSERT_NO_FATAL_FAILURE(Signal());
  // A window holding part of its file is never written over it: its first
  // place is a new name beside it.
  const QString name = c.partOfFile ? QStringLiteral("line_2.dezo") : ExtractFileName(file);
  const QString kept = UserDataFolder() + name;
  const int channels = c.container ? 2 : 1;
  EXPECT_EQ(ChannelsOf(kept, channels), WrittenChannels(channels)) << kept.toStdString();
  EXPECT_EQ(ReadFileBytes(file), before) << "the file as it was";
  ExpectToldKeptIn(file, data + name, kept);
}

INSTANTIATE_TEST_SUITE_P(Opened, OpenedProfileInAnUnwritableFolder,
                         ::testing::Values(TOpenedCase{"Single", false, false}, TOpenedCase{"Container", true, false},
                                           TOpenedCase{"PartOfItsFile", false, true}),
                         [](const ::testing::TestParamInfo<TOpenedCase>& info) { return info.param.name; });

// A tool's own dialog open over a saved recording whose chain changed: a
// termination signal closes the dialog as its frame's close would, the chain
// goes beside the profile, and the program ends.
TEST_F(FreshProgramFolder, ASignalUnderAToolsDialogKeepsTheChainAndEnds) {
  radarsim::TTcpRadarSim sim(Unit(kTraces));
  ASSERT_NO_FATAL_FAILURE(RecordInASurveyFolder(sim, kTraces));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_FALSE(Channel0()->GetNeedForSave());
  const QString chain = ChangeFileExt(ExpectedFile(), QStringLiteral(".tls"));
  ASSERT_FALSE(ReadFileBytes(chain).contains(kToolName)) << "the chain saved with the profile has no tool";
  ASSERT_NE(OpenToolDialogOverUnsavedChain(), nullptr);
  ASSERT_NO_FATAL_FAILURE(Signal());
  ExpectChainWithTheTool(chain);
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), kTraces);
}

// The same where a folder has taken the chain's own name: the chain goes beside
// it, and the standard error names where.
TEST_F(FreshProgramFolder, ASignalKeepsAChainWhoseNameAFolderTookBesideIt) {
  radarsim::TTcpRadarSim sim(Unit(kTraces));
  ASSERT_NO_FATAL_FAILURE(RecordInASurveyFolder(sim, kTraces));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  const QString chain = ChangeFileExt(ExpectedFile(), QStringLiteral(".tls"));
  ASSERT_TRUE(QFile::remove(chain));
  ASSERT_TRUE(QDir().mkpath(chain));
  ASSERT_NE(OpenToolDialogOverUnsavedChain(), nullptr);
  CaptureStderr();
  ASSERT_NO_FATAL_FAILURE(Signal());
  const QString beside = data + QStringLiteral("road_5_2.tls");
  ExpectChainWithTheTool(beside);
  EXPECT_TRUE(QFileInfo(chain).isDir()) << "the folder stays as it was";
  const QStringList told = stderrCapture->LinesWith(QStringLiteral("set of tools"));
  ASSERT_FALSE(told.isEmpty());
  EXPECT_TRUE(told.back().endsWith(QStringLiteral(": The set of tools for %1 was written to %2.").arg(chain, beside)))
      << told.join(u'\n').toStdString();
}

// The same over a recording its stop could not save (its folder read-only): the
// signal closes the dialog, and the traces and the chain go to the user's
// data folder.
TEST_F(FreshProgramFolder, ASignalUnderAToolsDialogKeepsAnUnsavedRecordingAndItsChainAndEnds) {
  radarsim::TTcpRadarSim sim(Unit(kTraces));
  ASSERT_NO_FATAL_FAILURE(RecordInASurveyFolder(sim, kTraces));
  TReadOnlyFolder recordingFolder(data);
  if (!recordingFolder.Refuses()) GTEST_SKIP() << "a folder cannot be made read-only here";
  for (int i = 0; i < 4; ++i) TDialogScript::QueueAnswer(mrOk);
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(Channel0()->GetNeedForSave()) << "the stop could not save it";
  TDialogScript::Reset();
  ASSERT_NE(OpenToolDialogOverUnsavedChain(), nullptr);
  CaptureStderr();
  ASSERT_NO_FATAL_FAILURE(Signal());
  const QString kept = UserDataFolder() + QStringLiteral("road_5.dezo");
  ExpectSavedTraces(kept, sim.Engine(), kTraces);
  ExpectChainWithTheTool(ChangeFileExt(kept, QStringLiteral(".tls")));
  ExpectToldKeptIn(ExpectedFile(), ExpectedFile(), kept);
}

// A single profile's chain file (".tls") as its layout has it: "TLS3U", the
// palette's name (a short 8-bit string) and the format byte, then one record
// a tool: its end offset (i32, from the file's start), the tool's name (a
// short 8-bit string), the record's format byte, the caption (a short UTF-16
// string) and the Apply byte. Each tool's caption and Apply, in chain order.
std::vector<std::pair<QString, bool>> ChainApplies(const QByteArray& file) {
  std::vector<std::pair<QString, bool>> tools;
  const auto byte = [&file](qsizetype at) { return at < file.size() ? static_cast<uint8_t>(file.at(at)) : 0; };
  if (!file.startsWith("TLS3U")) return tools;
  qsizetype at = 5;
  at += 1 + byte(at) + 1;
  while (at + 4 <= file.size()) {
    uint32_t end = 0;
    for (int k = 3; k >= 0; --k) end = (end << 8) | byte(at + k);
    qsizetype field = at + 4;
    field += 1 + byte(field) + 1;
    const int length = byte(field);
    if (end <= static_cast<uint32_t>(at) || field + 1 + 2 * length >= file.size()) break;
    QString caption;
    for (int k = 0; k < length; ++k)
      caption += QChar(static_cast<char16_t>(byte(field + 1 + 2 * k) | (byte(field + 2 + 2 * k) << 8)));
    tools.emplace_back(caption, byte(field + 1 + 2 * length) != 0);
    at = end;
  }
  return tools;
}

// A termination signal while the tool chain of an opened profile runs: the
// running tool stops, no later one starts, and the chain written beside the
// profile holds every tool with the Apply the user set: the stop at the
// program's end switches none off (the running tool is one that a stop of the
// user's switches off).
TEST_F(FreshProgramFolder, ASignalWhileTheChainRunsWritesTheChainAsTheUserBuiltIt) {
  data = program.path() + QStringLiteral("/surveys/");
  writeLastFolder = true;
  WriteSettings(QString(), QString());
  program_tools::StartAsMain({}, 0);
  ASSERT_NE(MainWindow, nullptr);
  const QString file = data + QStringLiteral("line.dezo");
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_NO_FATAL_FAILURE(WriteProfile(file, 0, 600, 512));
  MainWindow->OpenFiles({file});
  window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  TView2DFormProbe::LeftPageControl(*window)->SetActivePage(TView2DFormProbe::ToolsTabSheet(*window));
  // The chain as the user builds it: each tool added from the List of Tools
  // with OK, the rectifier then switched off from its node.
  const struct {
    QString caption;
    bool apply;
  } built[] = {{QStringLiteral("Hilbert Filter"), true},
               {QStringLiteral("Rectifier"), false},
               {QStringLiteral("Blur"), true},
               {QStringLiteral("Median filter"), true}};
  std::vector<IChainTool*> tools;
  for (const auto& b : built) {
    program_tools::ChooseInListOfTools(b.caption);
    window->AddToolsBitBtnClick(TView2DFormProbe::AddToolsBitBtn(*window));
    auto* tool = dynamic_cast<TCommonTool*>(TView2DFormProbe::ToolChain(*window).CurTool);
    ASSERT_NE(tool, nullptr) << b.caption.toStdString();
    if (tool->Form()) tool->Form()->OKBitBtn->Click();
    ASSERT_TRUE(ServeUntil(
        [&] { return tool->Form() == nullptr && !TView2DFormProbe::ToolChain(*window).VisibleToolWnd; }));
    if (!b.apply) window->ExecutingMenuClick(nullptr);
    ASSERT_EQ(tool->GetExecuting(), b.apply) << b.caption.toStdString();
    tools.push_back(tool);
  }
  std::vector<std::pair<QString, bool>> expected;
  for (size_t i = 0; i < tools.size(); ++i) expected.emplace_back(tools[i]->GetCaption(), built[i].apply);

  // The signal comes while the first tool runs: its run serves the messages.
  Application->Initialize();
  bool raised = false;
  std::set<IChainTool*> startedAfter;
  QTimer whileRunning;
  QObject::connect(&whileRunning, &QTimer::timeout, [&] {
    IChainTool* running = TChainRunner::Instance().ExecutingTool();
    if (raised && running && running != tools[0]) startedAfter.insert(running);
    if (raised || running != tools[0]) return;
    raised = true;
    raise(SIGTERM);
  });
  whileRunning.start(0);
  window->ExecuteBitBtnClick(nullptr);
  whileRunning.stop();
  ASSERT_TRUE(raised) << "the first tool never ran";
  EXPECT_TRUE(startedAfter.empty()) << startedAfter.size() << " later tools started after the signal";
  ASSERT_TRUE(ServeUntil([] { return Application->Terminated(); }, kUserBound)) << "the program did not end";
  const QString chain = ChangeFileExt(file, QStringLiteral(".tls"));
  ASSERT_TRUE(FileExists(chain));
  EXPECT_EQ(ChainApplies(ReadFileBytes(chain)), expected);
}

// A tool added while the tool added before it runs for the first time (the
// first one's dialog still up, its preview running): a termination signal
// closes both dialogs, and the chain written beside the profile holds every
// tool the Tools list showed, in its order.
TEST_F(FreshProgramFolder, ASignalAfterAToolAddedDuringTheFirstRunOfAnotherKeepsBothInTheChain) {
  data = program.path() + QStringLiteral("/surveys/");
  writeLastFolder = true;
  WriteSettings(QString(), QString());
  program_tools::StartAsMain({}, 0);
  ASSERT_NE(MainWindow, nullptr);
  const QString file = data + QStringLiteral("line.dezo");
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_NO_FATAL_FAILURE(WriteProfile(file, 0, 600, 512));
  MainWindow->OpenFiles({file});
  window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  TView2DFormProbe::LeftPageControl(*window)->SetActivePage(TView2DFormProbe::ToolsTabSheet(*window));

  // The second tool is added from the messages the first one's run serves.
  IChainTool* first = nullptr;
  QTimer whileRunning;
  QObject::connect(&whileRunning, &QTimer::timeout, [&] {
    IChainTool* running = TChainRunner::Instance().ExecutingTool();
    if (first || !running) return;
    first = running;
    program_tools::ChooseInListOfTools(QStringLiteral("Migration"));
    window->AddToolsBitBtnClick(TView2DFormProbe::AddToolsBitBtn(*window));
  });
  whileRunning.start(0);
  program_tools::ChooseInListOfTools(QStringLiteral("Hilbert Filter"));
  window->AddToolsBitBtnClick(TView2DFormProbe::AddToolsBitBtn(*window));
  ASSERT_TRUE(ServeUntil([&] { return first != nullptr; })) << "the first tool never ran";
  whileRunning.stop();
  TTreeNodes* items = TView2DFormProbe::ToolsTreeView(*window)->Items();
  std::vector<QString> listed;
  for (int i = 0; i < items->TopCount(); ++i) listed.push_back(items->Top(i)->Text());
  ASSERT_EQ(listed, (std::vector<QString>{QStringLiteral("Hilbert Filter1"), QStringLiteral("Migration1")}));

  ASSERT_NO_FATAL_FAILURE(Signal());
  const QString chain = ChangeFileExt(file, QStringLiteral(".tls"));
  ASSERT_TRUE(FileExists(chain));
  std::vector<QString> kept;
  for (const auto& [caption, apply] : ChainApplies(ReadFileBytes(chain))) kept.push_back(caption);
  EXPECT_EQ(kept, listed);
}

// The tool whose run is going is taken out of the chain by a command served
// between the run's rounds (the run button's chain, or the first run of a tool
// being added): the run stops, the tool is freed only once its run has left
// the stack, and the program goes on. A termination signal then writes the
// profile with the marker put before and the chain as the Tools list shows it.
class ToolRemovedDuringItsRun : public FreshProgramFolder {
protected:
  // An opened profile, large enough that a tool's run takes many rounds, with
  // a surface marker put on it; the Tools page shown.
  void OpenMarkedProfile() {
    data = program.path() + QStringLiteral("/surveys/");
    writeLastFolder = true;
    WriteSettings(QString(), QString());
    program_tools::StartAsMain({}, 0);
    ASSERT_NE(MainWindow, nullptr);
    file = data + QStringLiteral("line.dezo");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_NO_FATAL_FAILURE(WriteProfile(file, 0, 1000, 512));
    MainWindow->OpenFiles({file});
    window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(marker_clicks::PutSurfaceMarker(*window, 0, [](int trace, int sample) {
      return trace >= 10 && sample >= 5;
    }));
    markerTrace = window->GetView2DByIndx(0)->Settings()->SurfaceMarkersArray->GetSurfaceMarker(0)->GetNumTrace();
    TView2DFormProbe::LeftPageControl(*window)->SetActivePage(TView2DFormProbe::ToolsTabSheet(*window));
  }
  // A tool added from the List of Tools with its dialog's OK.
  IChainTool* AddWithOk(const QString& caption) {
    program_tools::ChooseInListOfTools(caption);
    window->AddToolsBitBtnClick(TView2DFormProbe::AddToolsBitBtn(*window));
    auto* tool = dynamic_cast<TCommonTool*>(TView2DFormProbe::ToolChain(*window).CurTool);
    if (!tool || !tool->Form()) {
      ADD_FAILURE() << "no dialog of " << caption.toStdString();
      return nullptr;
    }
    tool->Form()->OKBitBtn->Click();
    EXPECT_TRUE(ServeUntil(
        [&] { return tool->Form() == nullptr && !TView2DFormProbe::ToolChain(*window).VisibleToolWnd; }));
    return tool;
  }
  // While `run` goes on, at the first yield inside the kernel of a tool
  // `chosen` takes (its progress box up), its row is selected and `command`
  // done; the Tools list's captions right after it.
  QStringList DuringTheRunOf(const std::function<bool(IChainTool&)>& chosen, const std::function<void()>& command,
                             const std::function<void()>& run) {
    QStringList after;
    bool done = false;
    QTimer whileRunning;
    QObject::connect(&whileRunning, &QTimer::timeout, [&] {
      auto* running = dynamic_cast<TCommonTool*>(TChainRunner::Instance().ExecutingTool());
      if (done || !running || !running->runing || !chosen(*running)) return;
      done = true;
      TTreeNodes* items = TView2DFormProbe::ToolsTreeView(*window)->Items();
      for (int i = 0; i < items->TopCount(); ++i)
        if (TView2DForm::ToolOfNode(items->Top(i)) == running)
          TView2DFormProbe::ToolsTreeView(*window)->SetSelected(items->Top(i));
      EXPECT_EQ(TView2DForm::ToolOfNode(TView2DFormProbe::ToolChain(*window).CurrentItem), running);
      command();
      after = Listed();
    });
    whileRunning.start(0);
    run();
    whileRunning.stop();
    EXPECT_TRUE(done) << "the tool never ran";
    return after;
  }
  QStringList Listed() const {
    QStringList listed;
    TTreeNodes* items = TView2DFormProbe::ToolsTreeView(*window)->Items();
    for (int i = 0; i < items->TopCount(); ++i) listed << items->Top(i)->Text();
    return listed;
  }
  void PressRemove() const {
    TBitBtn& remove = *TView2DFormProbe::RemoveBitBtn(*window);
    SendMouse(remove, maPress, mbLeft, true, false, remove.Width() / 2, remove.Height() / 2);
    SendMouse(remove, maRelease, mbLeft, false, false, remove.Width() / 2, remove.Height() / 2);
  }
  // The run and what it asked for have ended, the window is there, then the
  // signal: the profile holds the marker, the chain beside it the tools listed.
  void ExpectSignalKeepsMarkerAndChain(const QStringList& listed) {
    const std::shared_ptr<const bool> alive = window->WindowAlive();
    ASSERT_TRUE(ServeUntil([] { return !TChainRunner::Instance().Running() && !TChainRunner::Instance().RerunRequested(); }));
    ASSERT_TRUE(*alive);
    EXPECT_EQ(Listed(), listed);
    ASSERT_NO_FATAL_FAILURE(Signal());
    T2Dview saved(nullptr);
    ASSERT_TRUE(saved.LoadFromFile(file));
    const TSurfeMarkersData& markers = *saved.Settings()->SurfaceMarkersArray;
    ASSERT_EQ(markers.Count(), 1) << "the marker put before the run";
    EXPECT_EQ(markers.GetSurfaceMarker(0)->GetNumTrace(), markerTrace);
    const QString chain = ChangeFileExt(file, QStringLiteral(".tls"));
    ASSERT_TRUE(FileExists(chain));
    QStringList kept;
    for (const auto& [caption, apply] : ChainApplies(ReadFileBytes(chain))) kept << caption;
    EXPECT_EQ(kept, listed);
  }

  QString file;
  int32_t markerTrace = -1;
};

// Apply Tool in the List of Tools runs the new tool at once; Remove pressed
// while that first run goes on takes it out, and its dialog never opens.
TEST_F(ToolRemovedDuringItsRun, RemoveDuringTheFirstRunOfAToolBeingAdded) {
  ASSERT_NO_FATAL_FAILURE(OpenMarkedProfile());
  program_tools::ChooseInListOfTools(QStringLiteral("Hilbert Filter"));
  const QStringList after = DuringTheRunOf([](IChainTool&) { return true; }, [this] { PressRemove(); },
                                           [this] { window->AddToolsBitBtnClick(TView2DFormProbe::AddToolsBitBtn(*window)); });
  EXPECT_TRUE(after.isEmpty()) << after.join(u',').toStdString();
  EXPECT_FALSE(TView2DFormProbe::ToolChain(*window).VisibleToolWnd) << "the removed tool's dialog opened";
  ASSERT_NO_FATAL_FAILURE(ExpectSignalKeepsMarkerAndChain({}));
}

// The run button runs a chain of four; the running row (the second) is taken
// out by each command that takes tools out of the list.
struct TRemovalCase {
  const char* name;
  bool wholeSet;
};

void PrintTo(const TRemovalCase& c, std::ostream* os) { *os << c.name; }

class RunningRowRemoved : public ToolRemovedDuringItsRun, public ::testing::WithParamInterface<TRemovalCase> {};

TEST_P(RunningRowRemoved, TheRunStopsAndASignalKeepsTheMarkerAndTheListedChain) {
  ASSERT_NO_FATAL_FAILURE(OpenMarkedProfile());
  std::vector<IChainTool*> tools;
  for (const char* caption : {"Blur", "Hilbert Filter", "Rectifier", "Median filter"}) {
    IChainTool* tool = AddWithOk(QString::fromLatin1(caption));
    ASSERT_NE(tool, nullptr);
    tools.push_back(tool);
  }
  QStringList expected;
  for (IChainTool* tool : tools)
    if (!GetParam().wholeSet && tool != tools[1]) expected << tool->GetCaption();
  const std::string name = GetParam().name;
  const auto command = [&] {
    if (name == "TheRemoveButton") {
      PressRemove();
    } else if (name == "TheDeleteKey") {
      EXPECT_TRUE(SendKeyBeforeShortCuts(*TView2DFormProbe::ToolsTreeView(*window), VK_DELETE));
    } else if (name == "ThePopupRemoveItem") {
      TView2DFormProbe::RemoveMenu(*window)->Click();
    } else {
      TView2DFormProbe::FreeToolSetMenu(*window)->Click();
    }
  };
  IChainTool* hilbert = tools[1];
  const QStringList after = DuringTheRunOf([hilbert](IChainTool& running) { return &running == hilbert; }, command,
                                           [this] { window->ExecuteBitBtnClick(TView2DFormProbe::ExecuteBitBtn(*window)); });
  EXPECT_EQ(after, expected);
  ASSERT_NO_FATAL_FAILURE(ExpectSignalKeepsMarkerAndChain(expected));
}

INSTANTIATE_TEST_SUITE_P(Commands, RunningRowRemoved,
                         ::testing::Values(TRemovalCase{"TheRemoveButton", false}, TRemovalCase{"TheDeleteKey", false},
                                           TRemovalCase{"ThePopupRemoveItem", false},
                                           TRemovalCase{"TheClearSetItem", true}),
                         [](const ::testing::TestParamInfo<TRemovalCase>& info) { return info.param.name; });

// The planning program saves a recording's file and reports it (code 300):
// before the window reads the file again it asks, naming what it holds that
// no save has written. A recording its stop saved has its traces in that
// file: a marker put since is named a marker. One its stop could not save
// (its folder read-only) has traces in no file: they are named so.
struct TReportedCase {
  const char* name;
  bool stopSaves;
  const char* unsaved;
};

void PrintTo(const TReportedCase& c, std::ostream* os) { *os << c.name; }

class ReportedRecording : public RecordingRoad, public ::testing::WithParamInterface<TReportedCase> {};

TEST_P(ReportedRecording, TheQuestionBeforeReadingItAgainNamesWhatIsNotSaved) {
  const TReportedCase& c = GetParam();
  radarsim::TTcpRadarSim sim(Unit(kTraces));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), kTraces));
  {
    std::optional<TReadOnlyFolder> readOnly;
    if (!c.stopSaves) {
      readOnly.emplace(data);
      if (!readOnly->Refuses()) GTEST_SKIP() << "a folder cannot be made read-only here";
      // What the stop's failed save tells.
      for (int i = 0; i < 4; ++i) TDialogScript::QueueAnswer(mrOk);
    }
    ASSERT_NO_FATAL_FAILURE(PressF2());
  }
  TDialogScript::Reset();
  ASSERT_EQ(FileExists(ExpectedFile()), c.stopSaves);
  ASSERT_EQ(Channel0()->GetNeedForSave(), !c.stopSaves);
  if (c.stopSaves) {
    ASSERT_NO_FATAL_FAILURE(marker_clicks::PutSurfaceMarker(*window, 0, [](int trace, int sample) {
      return trace >= 0 && sample >= 5;
    }));
  }
  // The planning program's save of the file.
  {
    QFile planned(ExpectedFile());
    ASSERT_TRUE(planned.open(QIODevice::WriteOnly));
    const QByteArray bytes = record_fixtures::PlainRecord(55);
    ASSERT_EQ(planned.write(bytes), bytes.size());
  }
  TDialogScript::QueueAnswer(mrNo);
  EXPECT_EQ(MainWindow->WMCopyData(cdFilesSaved, CopyDataTextBytes(ExpectedFile())), int64_t{cdReloadFile});
  std::vector<TShownDialog> boxes;
  for (const TShownDialog& d : TDialogScript::Shown())
    if (d.Kind == dkMessageBox) boxes.push_back(d);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("road_5.dezo holds changes that are not saved: %1.\r\n\r\nRead road_5.dezo "
                                          "from disk and lose these changes?\r\n\r\nNo keeps the changes; they are "
                                          "written at the next save.")
                               .arg(QString::fromUtf8(c.unsaved)));
  EXPECT_EQ(Channel0()->NumTraces(), int64_t{kTraces}) << "No keeps the recording";
}

INSTANTIATE_TEST_SUITE_P(Questions, ReportedRecording,
                         ::testing::Values(TReportedCase{"SavedByItsStopThenMarked", true, "markers"},
                                           TReportedCase{"NotSavedByItsStop", false,
                                                         "recorded traces and profile settings"}),
                         [](const ::testing::TestParamInfo<TReportedCase>& info) { return info.param.name; });

TEST_F(RecordingRoad, ADroppedTcpLinkStopsAndSavesAndTheReturningRadarRecordsOnInTheSameWindow) {
  constexpr uint32_t kHalf = 100;
  radarsim::TTcpRadarSim sim(Unit(kHalf));
  ASSERT_TRUE(sim.Ok());
  WriteSettings(QStringLiteral("127.0.0.1"), QString::number(sim.Port()));
  StartWithCreate();
  MainWindow->TimerPingTimer();
  ASSERT_NE(dynamic_cast<TRadarW*>(MainWindow->CurrentRadar()), nullptr);
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), kHalf));

  // The link drops: the half recorded is saved, and the user is told so.
  const std::shared_ptr<QString> notice = AnswerLinkLossNotice();
  sim.Drop(true);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }));
  ASSERT_TRUE(ServeUntil([this] { return FileExists(ExpectedFile()); }));
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), kHalf);
  EXPECT_TRUE(TMainWindowProbe::TimerPing()->Enabled());
  ASSERT_TRUE(ServeUntil([] { return !TDialogScript::Shown().empty(); }));
  EXPECT_EQ(*notice, LinkLossNotice(kHalf, ExpectedFile()));

  // The ping timer finds it again, and the same window records on.
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }));
  EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_EQ(TMainWindowProbe::Commands().RunCaption, QStringLiteral("Stop"));
  EXPECT_EQ(MainWindow->ActiveRadargramWindow(), window);
  EXPECT_EQ(MainWindow->RunChild(), window);
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= 2 * kHalf; }))
      << "stored " << Channel0()->NumTraces();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ExpectStoppedAndSaved();
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), 2 * kHalf);
  EXPECT_EQ(sim.Connections(), 2);
}

// The unit closes the link in the middle of a recording and comes back: the cut
// recording keeps every trace that arrived, the user learns how many and where
// once they are on disk, the radar's return resumes the recording, and F2 then
// stops the unit itself, not only the window.
TEST_F(RecordingRoad, ALinkCutAndRestoredDuringARecordingKeepsEveryTraceAndF2ThenStopsTheUnit) {
  radarsim::TTcpRadarSim sim(Unit(0));  // streams until it is told to stop
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 60));

  // The unit falls quiet and closes its end: what it sent until then is what
  // the program can have.
  const std::shared_ptr<QString> notice = AnswerLinkLossNotice();
  sim.Engine().SetSilent(true);
  sim.Drop(false);
  const uint32_t sent = sim.Engine().TracesSent();
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }));
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_EQ(Status(), QStringLiteral("GPR is not available"));
  ASSERT_TRUE(ServeUntil([] { return !TDialogScript::Shown().empty(); }));
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u) << "the notice alone: the save went through";
  EXPECT_EQ(shown[0].FormClass, QStringLiteral("TLinkLossBox"));
  EXPECT_EQ(shown[0].Caption, QStringLiteral("Warning"));
  EXPECT_EQ(*notice, LinkLossNotice(sent, ExpectedFile()));
  EXPECT_EQ(Channel0()->NumTraces(), static_cast<int64_t>(sent));
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), sent);

  // The unit answers again (still recording) and the ping timer finds it: the
  // same window records on.
  sim.Engine().SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }));
  EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_EQ(MainWindow->RunChild(), window);
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= static_cast<int64_t>(sent) + 30; }))
      << "stored " << Channel0()->NumTraces();
  ASSERT_TRUE(sim.Engine().Streaming());

  const size_t stops = sim.Engine().CountReceived(bcpStop);
  ASSERT_NO_FATAL_FAILURE(PressF2());
  EXPECT_TRUE(sim.Engine().WaitUntil([&](const radarsim::TRadarSimEngine& s) {
    return s.CountReceived(bcpStop) > stops && !s.Streaming();
  })) << "the unit got the stop and no longer streams";
  ExpectStoppedAndSaved();
  T2Dview loaded(nullptr);
  ASSERT_TRUE(loaded.LoadFromFile(ExpectedFile()));
  EXPECT_EQ(loaded.NumTraces(), Channel0()->NumTraces());
  EXPECT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(sim.Connections(), 2);
}

// A cut recording whose automatic save fails (its file's place is taken by a
// folder) is not reported as kept in a file: the user learns that its traces are
// recorded but not saved, after the save's own warnings.
TEST_F(RecordingRoad, ACutRecordingThatCouldNotBeSavedIsNotReportedAsKept) {
  auto sim = std::make_unique<radarsim::TTcpRadarSim>(Unit(40));
  ASSERT_TRUE(sim->Ok());
  WriteSettings(QStringLiteral("127.0.0.1"), QString::number(sim->Port()));
  StartWithCreate();
  MainWindow->TimerPingTimer();
  ASSERT_NE(dynamic_cast<TRadarW*>(MainWindow->CurrentRadar()), nullptr);
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim->Engine(), 40));
  ASSERT_TRUE(QDir().mkpath(ExpectedFile()));
  for (int i = 0; i < 3; ++i) TDialogScript::QueueAnswer(mrOk);
  const std::shared_ptr<QString> notice = AnswerLinkLossNotice();
  sim->Drop(false);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }));
  sim.reset();  // the unit does not come back
  ASSERT_TRUE(ServeUntil([&] {
    const auto shown = TDialogScript::Shown();
    return !shown.empty() && shown.back().FormClass == QStringLiteral("TLinkLossBox");
  })) << (TDialogScript::Shown().empty() ? std::string("nothing shown")
                                         : TDialogScript::Shown().back().Text.toStdString());
  EXPECT_EQ(*notice, QStringLiteral("The connection to the GPR was lost. 40 traces were recorded but could not be "
                                    "saved.\r\nThe recording resumes when the connection returns."));
  const auto shown = TDialogScript::Shown();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2].Text, QStringLiteral("The profile has not been saved."));
  for (const TShownDialog& dialog : shown) EXPECT_FALSE(dialog.Text.contains(QStringLiteral("were kept")));
  EXPECT_TRUE(Channel0()->GetNeedForSave()) << "the recording is still the user's to save";
  EXPECT_EQ(Channel0()->NumTraces(), 40);
}

TEST_F(RecordingRoad, AfterARunThatLostDataTheStopWarnsAndSavesWhatCame) {
  radarsim::TTcpRadarSim sim(Unit(20));
  ASSERT_TRUE(sim.Ok());
  WriteSettings(QStringLiteral("127.0.0.1"), QString::number(sim.Port()));
  StartWithCreate();
  MainWindow->TimerPingTimer();
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 20));
  // What the radar link reports when its receive buffer overflowed.
  RadarShell().Unit->SetWasOverFlow(true);
  TDialogScript::QueueAnswer(mrOk);
  ASSERT_NO_FATAL_FAILURE(PressF2());
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text,
            QStringLiteral("Due to insufficient performance of the computer the data of current profile have been "
                           "partially lost.\r\nPlease change settings of the GPR and try again."));
  EXPECT_EQ(shown[0].Icon, UINT{MB_ICONWARNING});
  ExpectStoppedAndSaved();
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), 20);
}

// The user opens a saved profile, records in the window `create` made, clicks
// the other window and presses F2: the recording is saved whole under its own
// name, and the other profile is left as it was, byte for byte. Nothing that
// would replace or re-set a window runs meanwhile, by menu, button or command.
TEST_F(RecordingRoad, TheStopWithAnotherProfileActiveSavesTheRecordingAndLeavesTheOtherAlone) {
  constexpr uint32_t kRecorded = 75;
  radarsim::TPtyRadarSim sim(Unit(kRecorded));
  ASSERT_TRUE(sim.Ok());
  tree.AddUsbSerial(1, QStringLiteral("ttyACM0"), 0xc251, 0x9705, QStringLiteral("Radar"),
                    QString::fromStdString(sim.SlavePath()));
  WriteSettings(QString(), QString());
  StartWithCreate();
  ASSERT_TRUE(ServeUntil([] { return Status().startsWith(QStringLiteral("GPR ")); }));

  // A saved profile of 12 traces, opened in a second window.
  const QString otherFile = data + QStringLiteral("other.dezo");
  ASSERT_NO_FATAL_FAILURE(WriteOtherProfile(otherFile));
  const QByteArray otherBytes = ReadFileBytes(otherFile);
  ASSERT_FALSE(otherBytes.isEmpty());
  MainWindow->OpenFiles({otherFile});
  auto* opened = dynamic_cast<TView2DForm*>(MainWindow->ActiveMDIChild());
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(opened, window);
  const auto activate = ActivateFromWindowMenu;
  activate(window);
  ASSERT_EQ(MainWindow->ActiveMDIChild(), window);
  ASSERT_EQ(MainWindow->ActiveRadargramWindow(), window);

  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), kRecorded));
  activate(opened);
  ASSERT_EQ(MainWindow->ActiveMDIChild(), opened);
  ASSERT_EQ(MainWindow->ActiveRadargramWindow(), opened);
  EXPECT_EQ(MainWindow->RunChild(), window) << "the recording window stays the one recording";
  ExpectCommandsWhileRecording();
  // The commands themselves refuse too, whatever reaches them.
  const size_t windows = MainWindow->RadargramWindows().size();
  MainWindow->CreateActionExecute();
  MainWindow->CreateAutoActionExecute();
  MainWindow->ActionViewSettingsExecute();
  MainWindow->GeneralPreferencesActionExecute();
  EXPECT_FALSE(MainWindow->OpenActionExecute());
  EXPECT_FALSE(MainWindow->ImportSegY());
  EXPECT_FALSE(MainWindow->PresetsItemsClick(QStringLiteral("any")));
  MainWindow->ReopenMenu1Click(QStringLiteral("&1 ") + otherFile);
  EXPECT_EQ(MainWindow->RadargramWindows().size(), windows);
  EXPECT_TRUE(TDialogScript::Shown().empty()) << "no dialog opened";

  ASSERT_NO_FATAL_FAILURE(PressF2());
  ExpectStoppedAndSaved();
  EXPECT_EQ(Channel0()->NumTraces(), static_cast<int64_t>(kRecorded));
  ExpectSavedTraces(ExpectedFile(), sim.Engine(), kRecorded);
  EXPECT_TRUE(FileExists(data + QStringLiteral("road_5.tls")));
  EXPECT_EQ(ReadFileBytes(otherFile), otherBytes) << "the other profile is not written";
  EXPECT_FALSE(FileExists(data + QStringLiteral("other.tls"))) << "nor its tool chain";
  EXPECT_TRUE(opened->GetView2DByIndx(0)->WasOpen) << "the other window still shows its file";
  EXPECT_EQ(opened->Caption(), otherFile);
  EXPECT_EQ(MainWindow->ActiveMDIChild(), opened);
  EXPECT_TRUE(TDialogScript::Shown().empty());
}

// A radar found by an empty recording window changes its settings, and there is
// still nothing to save: Ctrl+N and Shift+F10 ask nothing and make the next
// window. A recording that could not be saved is asked about, and No keeps it.
class CreateAfterRadar : public RecordingRoad {
protected:
  QString File(int number) const { return data + QStringLiteral("road_%1.dezo").arg(number); }
  // The command of the short cut, as the menu runs it. Shift+F10 shows the GPR
  // settings of its new window, closed here with OK.
  static void Press(TShortCut key) {
    TMenuItem* item = TMainWindowProbe::MainMenu()->FindItemByShortCut(key);
    ASSERT_NE(item, nullptr);
    if (key == ShortCut(VK_F1 + 9, {ssShift}))
      TDialogScript::QueueModal([](TForm& form) { form.SetModalResult(mrOk); });
    item->Click();
  }
  // Each command makes a new window under the next file's name, one window
  // stays, and no message box is shown.
  void ExpectEachCreateMakesTheNextWindow(int number) {
    for (const auto& [name, key] : CreateKeys()) {
      TDialogScript::Reset();
      TView2DForm* before = MainWindow->ActiveRadargramWindow();
      ASSERT_NE(before, nullptr) << name;
      // The new window may take the freed one's address: the watch tells them apart.
      const auto beforeFreed = TFreedWatch::On(before);
      ASSERT_NO_FATAL_FAILURE(Press(key));
      window = MainWindow->ActiveRadargramWindow();
      ASSERT_NE(window, nullptr) << name;
      EXPECT_TRUE(*beforeFreed) << name << ": the empty window made room";
      EXPECT_EQ(window->Caption(), File(++number)) << name;
      EXPECT_EQ(MainWindow->RadargramWindows().size(), 1u) << name << ": the empty window made room";
      std::vector<QString> boxes;
      for (const TShownDialog& shown : TDialogScript::Shown())
        if (shown.Kind == dkMessageBox) boxes.push_back(shown.Text);
      EXPECT_TRUE(boxes.empty()) << name << ": " << (boxes.empty() ? std::string() : boxes[0].toStdString());
    }
  }
  static std::vector<std::pair<const char*, TShortCut>> CreateKeys() {
    return {{"Ctrl+N", ShortCut('N', {ssCtrl})}, {"Shift+F10", ShortCut(VK_F1 + 9, {ssShift})}};
  }
};

TEST_F(CreateAfterRadar, AWiFiRadarFoundByAnEmptyWindowBlocksNoNewWindowAndAnUnsavedRecordingIsAskedAbout) {
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_TRUE(sim.Ok());
  WriteSettings(QStringLiteral("127.0.0.1"), QString::number(sim.Port()));
  StartWithCreate();
  // The real ping timer finds the radar.
  ASSERT_TRUE(ServeUntil([] { return Status().startsWith(QStringLiteral("GPR ")); }, std::chrono::seconds(60)));
  ASSERT_NE(dynamic_cast<TRadarW*>(MainWindow->CurrentRadar()), nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectEachCreateMakesTheNextWindow(5));
  const QString name = window->Caption();
  ASSERT_EQ(name, File(7));

  // A recording whose file's place is taken by a folder: the stop cannot save it.
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 30));
  ASSERT_TRUE(QDir().mkpath(name));
  TDialogScript::Reset();
  for (int i = 0; i < 4; ++i) TDialogScript::QueueAnswer(mrOk);
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(ServeUntil([] {
    const auto shown = TDialogScript::Shown();
    return !shown.empty() && shown.back().Text == QStringLiteral("The profile has not been saved.");
  }, std::chrono::seconds(60)));
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
  const int64_t recorded = Channel0()->NumTraces();
  ASSERT_GE(recorded, 30);

  // Each command asks to save it first; No keeps the recording in its window.
  for (const auto& [key, shortCut] : CreateKeys()) {
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrNo);
    ASSERT_NO_FATAL_FAILURE(Press(shortCut));
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u) << key;
    EXPECT_EQ(shown[0].Text, QStringLiteral("To continue, you must save the last profile!")) << key;
    EXPECT_EQ(shown[0].Icon, UINT{MB_ICONWARNING}) << key;
    EXPECT_EQ(MainWindow->RadargramWindows(), std::vector<TView2DForm*>{window}) << key;
    EXPECT_EQ(MainWindow->ActiveRadargramWindow(), window) << key;
    EXPECT_EQ(window->Caption(), name) << key;
    EXPECT_EQ(Channel0()->NumTraces(), recorded) << key;
    // No settings window of a new one came up: Shift+F10's answer for it goes unused.
    TDialogScript::Reset();
  }
}

// The radar plugged in while the empty window is shown.
TEST_F(CreateAfterRadar, AUsbRadarPluggedInUnderAnEmptyWindowBlocksNoNewWindow) {
  radarsim::TPtyRadarSim sim(Unit(0));
  ASSERT_TRUE(sim.Ok());
  WriteSettings(QString(), QString());
  StartWithCreate();
  ASSERT_EQ(MainWindow->CurrentRadar(), nullptr);
  const QString devPath = tree.AddUsbSerial(1, QStringLiteral("ttyACM0"), 0xc251, 0x9705, QStringLiteral("Radar"),
                                            QString::fromStdString(sim.SlavePath()));
  MainWindow->DeviceEvents()->InjectUevent(TFakeDeviceTree::Uevent("add", devPath));
  ASSERT_TRUE(ServeUntil([] { return dynamic_cast<TRadarUsb*>(MainWindow->CurrentRadar()) != nullptr; },
                         std::chrono::seconds(60)));
  ASSERT_TRUE(ServeUntil([] { return Status().startsWith(QStringLiteral("GPR ")); }, std::chrono::seconds(60)));
  ASSERT_NO_FATAL_FAILURE(ExpectEachCreateMakesTheNextWindow(5));
}

// A recording that reaches the profile's limit stops by itself and says so, in
// a message and in the status bar; F2 then starts no run that would add to the
// full profile.
TEST_F(RecordingRoad, AFullProfileStopsSaysWhyAndF2ThenStartsNoRunIntoIt) {
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_TRUE(sim.Ok());
  WriteSettings(QStringLiteral("127.0.0.1"), QString::number(sim.Port()));
  StartWithCreate();
  MainWindow->TimerPingTimer();
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
  // The profile a long survey has filled up to just short of its limit.
  constexpr int64_t kLimit = 30000;
  ASSERT_NO_FATAL_FAILURE(FillUpTo(kLimit - 40));

  TDialogScript::QueueAnswer(mrOk);
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
  ASSERT_TRUE(ServeUntil([] { return !TMainWindowProbe::Commands().RunChecked.load(); }))
      << "stored " << Channel0()->NumTraces();
  ASSERT_TRUE(ServeUntil([] { return !TDialogScript::Shown().empty(); }));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_TRUE(FileExists(ExpectedFile())) << "the full profile was saved";
  // This unit's traces are acknowledged as they are read: it holds none of
  // them any more, so the few that came between the limit and its stop are
  // kept, each at its place behind the others, rather than lost; the stop
  // tells how many the profile holds.
  T2Dview saved(nullptr);
  ASSERT_TRUE(saved.LoadFromFile(ExpectedFile()));
  const QString why = LimitStop(saved.NumTraces());
  EXPECT_EQ(TDialogScript::Shown()[0].Text, why);
  const QString status = TMainWindowProbe::StatusBar()->Panel(3).Text;
  EXPECT_TRUE(status.contains(why)) << status.toStdString();
  const int64_t full = Channel0()->NumTraces();
  EXPECT_EQ(saved.NumTraces(), full);
  const auto acknowledged = static_cast<int64_t>(sim.Engine().Acks().size());
  EXPECT_GT(full, kLimit);
  EXPECT_EQ(full, kLimit - 40 + acknowledged) << "every acknowledged trace is in the profile";
  int64_t unitTrace = 0;
  VisitSavedTraces(ExpectedFile(), [&](int64_t k, const int32_t* trace, int longTrace, bool) {
    if (k < kLimit - 40) return true;
    const std::vector<int32_t> expected = ExpectedSamples(sim.Engine().TraceSpecOf(static_cast<uint32_t>(++unitTrace)));
    const size_t n = std::min(expected.size(), static_cast<size_t>(longTrace));
    for (size_t i = 0; i < n; ++i)
      if (trace[i] != expected[i]) {
        ADD_FAILURE() << "the unit's trace " << unitTrace << " is not at position " << k;
        return false;
      }
    return true;
  });
  EXPECT_EQ(unitTrace, acknowledged);

  // F2 "to stop it": nothing starts, the unit stays stopped, the profile stays.
  EXPECT_FALSE(TMainWindowProbe::RunMenuItem()->Enabled());
  EXPECT_FALSE(TMainWindowProbe::ToolBar()->RunButton->Enabled());
  const size_t starts = sim.Engine().CountReceived(bcpStart);
  SendWindowKey(*MainWindow, VK_F1 + 1, {});
  MainWindow->RunActionClick();
  Application->ProcessMessages();
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_EQ(sim.Engine().CountReceived(bcpStart), starts) << "no start reached the unit";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Application->ProcessMessages();
  EXPECT_EQ(Channel0()->NumTraces(), full);
  EXPECT_EQ(TDialogScript::Shown().size(), 1u);
}

// The link drops while the unit records on; when it returns and the recording
// resumes, the user sees the gap the loss left in the profile, and how long it
// was, in the status bar and in the radar's log.
TEST_F(RecordingRoad, AfterALinksReturnTheResumeShowsTheGapInTheProfile) {
  radarsim::TSimConfig unit = Unit(0);
  unit.Format = radarsim::tfReadydata3;  // the numbered traces of a Wi-Fi unit
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 60));

  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const QString lost = QStringLiteral("The recording stopped: the connection to the GPR was lost.");
  EXPECT_TRUE(TMainWindowProbe::StatusBar()->Panel(3).Text.contains(lost))
      << TMainWindowProbe::StatusBar()->Panel(3).Text.toStdString();
  const int64_t beforeLoss = Channel0()->NumTraces();

  // The unit, still recording, answers again and the recording resumes.
  sim.Engine().SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }));
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
  const QString status = TMainWindowProbe::StatusBar()->Panel(3).Text;
  EXPECT_TRUE(StatusReport().startsWith(QStringLiteral("Resumed"))) << status.toStdString();
  EXPECT_TRUE(StatusReport().contains(QStringLiteral(" s gap"))) << status.toStdString();
  const QString gap = QStringLiteral(" s after trace %1, while the connection was lost.").arg(beforeLoss);
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= beforeLoss + 30; }));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
  ASSERT_TRUE(sim.Engine().WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  // The gap is in the radar's log too, once, with the status line's seconds.
  QFile log(RadarLogFileName(QStringLiteral("5")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  const QString logged = QString::fromLatin1(log.readAll());
  EXPECT_TRUE(logged.contains(gap)) << logged.toStdString();
  EXPECT_EQ(logged.count(QStringLiteral("The recording resumed:")), 1) << logged.toStdString();
  const QRegularExpressionMatch told =
      QRegularExpression(QStringLiteral("^Resumed(?: after a|: a) (\\d+) s gap")).match(StatusReport());
  ASSERT_TRUE(told.hasMatch()) << StatusReport().toStdString();
  EXPECT_TRUE(logged.contains(QStringLiteral("gap of %1 s after trace %2").arg(told.captured(1)).arg(beforeLoss)))
      << logged.toStdString();
}

// From a link's return on, every trace the unit was told was received is in
// the saved profile and no other: the window may refuse a trace the reader has
// taken (a position inside the recorded range, a stop between the two, a radar
// not yet in its channel slot). Here the cart goes back over recorded ground
// and forward again after the return: those traces are not stored, and so the
// unit is not told they were received.
TEST_F(RecordingRoad, FromALinksReturnEveryAcknowledgedTraceIsInTheProfile) {
  radarsim::TSimConfig unit = Unit(0);
  unit.Format = radarsim::tfReadydata3;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 60));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const int64_t beforeLoss = Channel0()->NumTraces();
  const size_t acksBeforeLoss = sim.Engine().Acks().size();
  sim.Engine().SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }));
  // The gap the loss left comes first, as zero traces; then the unit's own.
  ASSERT_TRUE(ServeUntil([&] { return sim.Engine().Acks().size() >= acksBeforeLoss + 30; }));
  // Ten traces backward, then on forward: twenty traces over recorded ground.
  constexpr int kBack = 10;
  auto back = std::make_shared<std::atomic<int>>(kBack);
  sim.Engine().Configure([back](radarsim::TSimConfig& c) {
    c.BackwardOf = [back](uint32_t) { return back->fetch_sub(1) > 0; };
  });
  const size_t acksBeforeBack = sim.Engine().Acks().size();
  ASSERT_TRUE(ServeUntil([&] { return back->load() < 0 && sim.Engine().Acks().size() >= acksBeforeBack + 30; }));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(sim.Engine().WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();
  const size_t acknowledged = sim.Engine().Acks().size() - acksBeforeLoss;
  const TStoredTraces stored = StoredTraces(ExpectedFile(), beforeLoss);
  EXPECT_GT(stored.Received, 30u);
  EXPECT_EQ(stored.Received, acknowledged);
}

// A recording resumed on a returned link that brings no trace within a few
// seconds is reported: the user learns that nothing is being recorded.
TEST_F(RecordingRoad, AResumeThatBringsNoTraceIsReported) {
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 40));

  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  ASSERT_TRUE(ServeUntil([] { return TDialogScript::Shown().size() == 1; }));
  // The unit answers again, but what it measures does not arrive whole: the
  // trace a new start sends at once fails its checksum, the next is minutes away.
  sim.Engine().Configure([](radarsim::TSimConfig& c) { c.TraceIntervalMs = 600000; });
  sim.Engine().CorruptNextTraces(3);
  sim.Engine().SetSilent(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int64_t stored = Channel0()->NumTraces();

  const QString notice = QStringLiteral(
      "The recording resumed, but no trace arrived within 5 s. Check the GPR and its connection.");
  TDialogScript::QueueAnswer(mrOk);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }));
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked) << "the recording resumed";
  ASSERT_TRUE(ServeUntil([] { return TDialogScript::Shown().size() == 2; }));
  EXPECT_EQ(TDialogScript::Shown()[1].Text, notice);
  EXPECT_TRUE(TMainWindowProbe::StatusBar()->Panel(3).Text.contains(notice))
      << TMainWindowProbe::StatusBar()->Panel(3).Text.toStdString();
  EXPECT_EQ(Channel0()->NumTraces(), stored);
  ASSERT_NO_FATAL_FAILURE(PressF2());
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
}

// The notice of a lost link tells what is happening: the link is lost, what
// was kept where, and that the recording resumes when the link returns. Left up
// while the unit comes back, it goes away by itself as the recording resumes,
// and no other box comes up over it.
TEST_F(RecordingRoad, TheNoticeOfALostLinkSaysTheRecordingResumesAndGoesAwayWhenItDoes) {
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 40));

  QString notice;
  bool goneByItself = false, resumedUnderIt = false;
  size_t shownWhileUp = 0;
  TDialogScript::QueueModal([&](TForm& form) {
    auto* box = dynamic_cast<TLinkLossBox*>(&form);
    ASSERT_NE(box, nullptr) << form.WindowClassName().toStdString();
    notice = box->Notice();
    // Nobody answers; the unit comes back meanwhile.
    sim.Engine().SetSilent(false);
    goneByItself = ServeUntil([&] { return box->ModalResult() != mrNone; }, kUserBound);
    resumedUnderIt = TMainWindowProbe::Commands().RunChecked && MainWindow->RunChild() == window;
    shownWhileUp = TDialogScript::Shown().size();
  });
  sim.Engine().SetSilent(true);
  sim.Drop(false);
  const uint32_t sent = sim.Engine().TracesSent();
  ASSERT_TRUE(ServeUntil([] { return !TDialogScript::Shown().empty(); }, kUserBound));
  EXPECT_EQ(notice, LinkLossNotice(sent, ExpectedFile()));
  EXPECT_TRUE(goneByItself) << "the notice stayed up over the resumed recording";
  EXPECT_TRUE(resumedUnderIt);
  EXPECT_EQ(shownWhileUp, 1u) << "nothing came up over the notice";
  const QString status = TMainWindowProbe::StatusBar()->Panel(3).Text;
  EXPECT_TRUE(StatusReport().startsWith(QStringLiteral("Resumed"))) << status.toStdString();

  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= static_cast<int64_t>(sent) + 30; }));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ExpectStoppedAndSaved();
  EXPECT_EQ(TDialogScript::Shown().size(), 1u);
}

// While a lost link's recording waits to resume, every command that would
// close or replace its window, or make it a profile of its own, asks first.
// No: nothing happens, the window keeps the recording, which still waits.
// Yes: the command is carried out, the recording is given up (the status line
// no longer promises a resume), and when the link returns nothing resumes.
struct TOutageCommand {
  const char* name;
  std::function<void(TView2DForm& recording, const QString& otherProfile)> give;
  // After Yes the recording's window is gone (closed, or replaced by a new one).
  bool windowGoes;
  // After Yes the program ends.
  bool exits = false;
  // After Yes the new window's settings window comes up (closed as it is).
  bool showsSettings = false;
};

void PrintTo(const TOutageCommand& c, std::ostream* os) { *os << c.name; }

TMenuItem* FileMenuItem(const QString& caption) {
  TMenuItem* menu = TMainWindowProbe::FileMenu();
  for (int i = 0; i < menu->Count(); ++i)
    if (menu->Items(i)->Caption() == caption) return menu->Items(i);
  ADD_FAILURE() << "no File > " << caption.toStdString();
  return nullptr;
}

void ClickFileMenuItem(const char* caption) {
  if (TMenuItem* item = FileMenuItem(QString::fromLatin1(caption))) item->Click();
}

const TOutageCommand kOutageCommands[] = {
    {"CtrlN",
     [](TView2DForm&, const QString&) {
       TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut('N', {ssCtrl}))->Click();
     },
     true},
    {"ToolBarNew", [](TView2DForm&, const QString&) { TMainWindowProbe::ToolBar()->CreateButton->Click(); }, true},
    {"ShiftF10",
     [](TView2DForm&, const QString&) {
       TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 9, {ssShift}))->Click();
     },
     true, false, true},
    {"CtrlS",
     [](TView2DForm&, const QString&) {
       TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut('S', {ssCtrl}))->Click();
     },
     true},
    {"FileClose", [](TView2DForm&, const QString&) { ClickFileMenuItem("Close"); }, true},
    {"CloseButton", [](TView2DForm& w, const QString&) { UserCloseWindow(w); }, true},
    {"CtrlF4",
     [](TView2DForm& w, const QString&) {
       // Keys reach a window on the screen.
       MainWindow->Show();
       SendWindowKey(w, VK_F1 + 3, {ssCtrl});
     },
     true},
    {"PlanningProgramCreatesAProfile",
     [](TView2DForm&, const QString&) { MainWindow->WMCopyData(cdCreateProfile, {}); }, true},
    {"PlanningProgramReopensAProfile",
     [](TView2DForm&, const QString& other) { MainWindow->WMCopyData(cdReloadFile, CopyDataTextBytes(other)); },
     true},
    {"PlanningProgramReportsTheRecordingSaved",
     [](TView2DForm& w, const QString&) {
       MainWindow->WMCopyData(cdFilesSaved, CopyDataTextBytes(w.GetView2DByIndx(0)->Settings()->GetFileName()));
     },
     false},
    {"FileExit", [](TView2DForm&, const QString&) { ClickFileMenuItem("Exit"); }, true, true},
};

class OutageCommand : public RecordingRoad, public ::testing::WithParamInterface<TOutageCommand> {
protected:
  QString GiveUpQuestion() const {
    return QStringLiteral("The recording in %1 stopped when the connection to the GPR was lost, and resumes when "
                          "the connection returns.\r\nGive the recording up?")
        .arg(ExtractFileName(ExpectedFile()));
  }
  static QStringList Boxes() {
    QStringList texts;
    for (const TShownDialog& shown : TDialogScript::Shown())
      if (shown.Kind == dkMessageBox) texts << shown.Text;
    return texts;
  }
};

TEST_P(OutageCommand, AsksFirstAndGivesTheRecordingUpOnlyOnYes) {
  const TOutageCommand& c = GetParam();
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  const QString other = data + QStringLiteral("other.dezo");
  ASSERT_NO_FATAL_FAILURE(WriteOtherProfile(other));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 40));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const QString promise = QStringLiteral("It resumes when the connection returns.");
  ASSERT_TRUE(ServeUntil([] { return TDialogScript::Shown().size() == 1; }));
  ASSERT_TRUE(StatusReport().contains(promise)) << StatusReport().toStdString();
  const std::shared_ptr<const bool> alive = window->WindowAlive();
  const int64_t kept = Channel0()->NumTraces();

  // No: the window and its recording stay as they were.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrNo);
  c.give(*window, other);
  Application->ProcessMessages();
  EXPECT_EQ(Boxes(), QStringList{GiveUpQuestion()});
  if (!TDialogScript::Shown().empty()) {
    EXPECT_EQ(TDialogScript::Shown()[0].DefaultResult, mrNo) << "Enter keeps the recording";
  }
  ASSERT_TRUE(*alive) << "the window went on No";
  EXPECT_FALSE(Application->Terminated());
  EXPECT_EQ(MainWindow->RunChild(), window);
  EXPECT_TRUE(MainWindow->ResumePending());
  EXPECT_EQ(Channel0()->NumTraces(), kept);
  EXPECT_FALSE(Channel0()->WasOpen) << "read over";
  EXPECT_TRUE(StatusReport().contains(promise)) << StatusReport().toStdString();
  for (const TView2DForm* w : MainWindow->RadargramWindows())
    EXPECT_TRUE(w == window || w->Caption() == other) << "a new window " << w->Caption().toStdString();

  // Yes: carried out, and the recording given up.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(mrYes);
  if (c.showsSettings) TDialogScript::QueueModal([](TForm& settings) { settings.SetModalResult(mrOk); });
  c.give(*window, other);
  if (c.exits) {
    EXPECT_TRUE(ProcessMessagesUntil([] { return Application->Terminated(); })) << "the program stayed";
    EXPECT_EQ(Boxes(), QStringList{GiveUpQuestion()});
    return;
  }
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !c.windowGoes || !*alive; })) << "the window stayed";
  EXPECT_EQ(Boxes(), QStringList{GiveUpQuestion()});
  EXPECT_EQ(MainWindow->RunChild(), nullptr);
  EXPECT_FALSE(StatusReport().contains(promise)) << StatusReport().toStdString();
  EXPECT_TRUE(StatusReport().startsWith(QStringLiteral("The recording stopped: the connection to the GPR was lost.")))
      << StatusReport().toStdString();
  if (!c.windowGoes) {
    ASSERT_TRUE(*alive);
    EXPECT_TRUE(Channel0()->WasOpen) << "the file read into it";
  }

  // The link returns: nothing resumes, nothing more is said.
  sim.Engine().SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }, kUserBound));
  Application->ProcessMessages();
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked) << "something resumed";
  EXPECT_EQ(Boxes(), QStringList{GiveUpQuestion()});
}

INSTANTIATE_TEST_SUITE_P(Commands, OutageCommand, ::testing::ValuesIn(kOutageCommands),
                         [](const ::testing::TestParamInfo<TOutageCommand>& info) { return info.param.name; });

// No to the question keeps the recording waiting in its window: when the link
// returns it resumes there.
TEST_F(RecordingRoad, ANewProfileRefusedDuringAnOutageLeavesTheRecordingToResume) {
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 40));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  ASSERT_TRUE(ServeUntil([] { return TDialogScript::Shown().size() == 1; }));
  const int64_t kept = Channel0()->NumTraces();
  TDialogScript::QueueAnswer(mrNo);
  TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut('N', {ssCtrl}))->Click();
  ASSERT_EQ(TDialogScript::Shown().size(), 2u);
  sim.Engine().SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound))
      << "nothing resumed";
  EXPECT_EQ(MainWindow->RunChild(), window);
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= kept + 30; }));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ExpectStoppedAndSaved();
}

TEST_F(RecordingRoad, F2StartsNothingWithoutARadar) {
  WriteSettings(QString(), QString());
  StartWithCreate();
  ASSERT_EQ(MainWindow->CurrentRadar(), nullptr);
  // The menu does not offer Start, and the command itself refuses too.
  EXPECT_EQ(TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 1, {})), nullptr);
  EXPECT_FALSE(TMainWindowProbe::RunMenuItem()->Enabled());
  MainWindow->RunActionClick();
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_EQ(MainWindow->RunChild(), nullptr);
  ExpectFileCommandsAfterStop();
  EXPECT_EQ(TMainWindowProbe::Commands().RunCaption, QStringLiteral("Start"));

  // The menu item follows the state the radar link and the windows set.
  RadarShell().Backup->SetRunActionChecked(true);
  EXPECT_TRUE(TMainWindowProbe::RunMenuItem()->Checked());
  MainWindow->SetRunImage(RunPictureStop, QStringLiteral("Stop"));
  EXPECT_EQ(TMainWindowProbe::RunMenuItem()->Caption(), QStringLiteral("Stop"));
  EXPECT_EQ(TMainWindowProbe::RunMenuItem()->ImageIndex(), RunPictureStop);
  MainWindow->SetRunActionChecked(false);
  EXPECT_FALSE(TMainWindowProbe::RunMenuItem()->Checked());
}

// A serial radar whose device goes away without the kernel's removal event (a
// container, an event lost): its port reports the end, and the program lets the
// radar go as on the event - the status bar no longer names it.
TEST_F(RecordingRoad, ASerialRadarWhosePortEndsIsNoLongerNamedInTheStatusBar) {
  auto sim = std::make_unique<radarsim::TPtyRadarSim>(Unit(0));
  ASSERT_TRUE(sim->Ok());
  const QString devPath = StartWithUsbRadar(*sim);
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
  Application->ProcessMessages();
  ASSERT_NE(Status(), QStringLiteral("GPR is not available"));

  tree.Remove(devPath);
  sim->Drop();
  sim.reset();
  EXPECT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }));
  EXPECT_EQ(Status(), QStringLiteral("GPR is not available"));
  EXPECT_EQ(TMainWindowProbe::StatusBar()->Panel(3).Text, QStringLiteral("GPR is not available"));
}

// A tool of the window's chain that passes its input on and lets the test look
// at the window while it runs (the chain's progress box is shown then).
class TLookingTool : public IChainTool {
public:
  std::function<void()> during;
  QString GetCaption() const override { return QStringLiteral("Look"); }
  void SetCaption(const QString&) override {}
  QString GetToolName() const override { return QStringLiteral("Look"); }
  bool GetExecuting() const override { return true; }
  void SetExecuting(bool) override {}
  int32_t GetCurrentNumberView() const override { return 0; }
  void SetCurrentNumberView(int32_t) override {}
  void execute(bool, int32_t) override {
    if (during) during();
  }
  bool HasSavedInput(int32_t) const override { return false; }
  HWND GetHandle() const override { return nullptr; }
  TBitmap* GetBmpIcon1() const override { return nullptr; }
  TBitmap* GetBmpIcon2() const override { return nullptr; }
};

// The distinct colours the chart shows inside its plot rectangle.
int PlotColours(TChart& chart) {
  const TShownPixels shown = ShownPixels(chart);
  const TRect plot = chart.ChartRect();
  std::set<uint32_t> colours;
  const auto* pixels = reinterpret_cast<const uint32_t*>(shown.Pixels.constData());
  for (int y = std::max(plot.Top + 2, 0); y < std::min(plot.Bottom - 2, shown.Height); ++y)
    for (int x = std::max(plot.Left + 2, 0); x < std::min(plot.Right - 2, shown.Width); ++x)
      colours.insert(pixels[static_cast<size_t>(y) * static_cast<size_t>(shown.Width) + static_cast<size_t>(x)]);
  return static_cast<int>(colours.size());
}

// A long recording stops and the window's chain runs on it before the save,
// with its progress box shown: meanwhile the chart still shows the recording,
// not an empty plot.
TEST_F(RecordingRoad, TheRecordingStaysInSightUnderTheProgressBoxOfTheStop) {
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  MainWindow->Show();
  auto tool = std::make_unique<TLookingTool>();
  TLookingTool* looking = tool.get();
  window->AppendToolNode(std::move(tool));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(sim.Engine(), 1500));
  // The unit pauses while the user looks: the profile stays far from its limit.
  sim.Engine().Configure([](radarsim::TSimConfig& c) { c.TraceIntervalMs = 600000; });
  TChart& chart = *TView2DFormProbe::ChartView(*window);
  // The chart is painted apart from the recording: on a busy machine its
  // picture of the traces comes a while after them.
  int before = 0;
  ASSERT_TRUE(ServeUntil([&] { return (before = PlotColours(chart)) > 16; })) << [&] {
    // What the painter had to go on, should the chart stay blank.
    const TRadar* radar = MainWindow->CurrentRadar();
    const TOnlinePaintThread* painter = window->OnlinePainter();
    std::ostringstream out;
    out << "the recording on the chart: " << before << " colours; chart " << chart.ClientWidth() << " x "
        << chart.ClientHeight() << ", top axis " << chart.TopAxis()->Minimum() << " .. " << chart.TopAxis()->Maximum()
        << ", " << Channel0()->NumTraces() << " traces stored, run child " << (MainWindow->RunChild() == window)
        << ", painter passes " << (painter ? painter->Passes() : -1);
    if (radar) out << ", painted up to " << radar->LastPaint.load() << " of " << radar->LastRecived.load();
    return out.str();
  }();

  bool boxShown = false;
  int during = 0;
  looking->during = [&] {
    boxShown = window->GetProgressPanelByIndx(0)->Visible();
    during = PlotColours(chart);
  };
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_TRUE(boxShown) << "the chain ran under its progress box";
  EXPECT_GT(during, 16) << "the chart went blank under the progress box (" << before << " colours before)";
  EXPECT_TRUE(FileExists(ExpectedFile())) << "and the recording was saved";
}

}  // namespace recording_road_test

namespace recording_road_test {

// The acquisition parameters a recording's file holds, as compared between two
// recordings: every one a settings file carries into the next recording (not
// the time zero, which each recording finds in its own traces).
auto RecordedParameters(const TSettingData& s) {
  return std::make_tuple(s.GetSpeedLight(), int{s.GetSpanIndex()}, s.GetSpanWidth(), s.GetLongTrace(),
                         int{s.GetOverStep()}, int{s.GetStacking()}, int{s.GetRunMode()}, s.GetWheelStep(),
                         int{s.GetWheelMult()}, int{s.GetTopoType()}, s.GetStackingCurve(), s.GetStackingVolume(),
                         s.GetAdvanceStacking());
}

// The time window the simulated unit measured over: its samples times the time
// step of the window codes the program's load-data command asked for.
double MeasuredWindowNs(const radarsim::TRadarSimEngine& sim) {
  return sim.SamplesPerTrace() * sim.TraceSpecOf(1).TimeStepNs;
}

// What a recording stores of the unit it records with, and which settings
// become the defaults of the next recording.
class RecordedSettings : public RecordingRoad {
protected:
  // A recording of `traces` traces in the current window, stopped by F2 and
  // saved; the saved file read back.
  std::unique_ptr<T2Dview> RecordAndSave(radarsim::TRadarSimEngine& sim, int64_t traces) {
    const int64_t before = Channel0()->NumTraces();
    PressF2();
    EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked);
    EXPECT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= before + traces; }))
        << "stored " << Channel0()->NumTraces();
    PressF2();
    EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
    EXPECT_TRUE(ServeUntil([&] { return !sim.Streaming(); }));
    auto loaded = std::make_unique<T2Dview>(nullptr);
    EXPECT_TRUE(loaded->LoadFromFile(window->Caption())) << window->Caption().toStdString();
    return loaded;
  }
  // A new recording window, as Ctrl+N makes it.
  void CreateWindow() {
    MainWindow->CreateActionExecute();
    window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->GetView2DByIndx(0)->WasOpen);
  }
  // The survey window the GPR settings show for the active window.
  static QString SurveyWindowShown() {
    QString shown;
    TDialogScript::QueueModal([&shown](TForm& form) {
      shown = dynamic_cast<TSettingsForm&>(form).WindowSurveyButton->Caption();
      form.SetModalResult(mrOk);
    });
    MainWindow->ActionViewSettingsExecute();
    return shown;
  }
  // The parameters of the last load-data command the unit received, without
  // its leading time stamp.
  static radarsim::TBytes LastLoadData(const radarsim::TRadarSimEngine& sim) {
    const std::vector<radarsim::TSimCommand> received = sim.Received();
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (it->Code == bcpLoadData && it->Params.size() > 8) return radarsim::TBytes(it->Params.begin() + 8, it->Params.end());
    return {};
  }
  // File > Export > to SEG-Y of the recording, then File > Import > from SEG-Y
  // of that file (the trace-step question cancelled): the import's window.
  void ImportTheRecordingAsSegY() {
    const QString segy = data + QStringLiteral("line.sgy");
    TDialogScript::QueueFiles({{}, std::vector<QString>{segy}});
    MainWindow->ToSEGYExportViewMenuClick();
    ASSERT_TRUE(FileExists(segy));
    TDialogScript::QueueFiles({{}, std::vector<QString>{segy}});
    TDialogScript::QueueModal([](TForm&) {});
    ASSERT_TRUE(MainWindow->ImportSegY());
    window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Channel0()->WasOpen);
  }
  QString ProgramFile(const char* name) const { return QDir(program.path()).filePath(QString::fromLatin1(name)); }
};

// The program folder's defaults as the run script prepares it for a display:
// written by the default-settings writer, without a radar. The program starts
// with the simulated unit (type 2) plugged in, and its first profile records
// at span index 2: it stores the unit's window, the one the GPR settings show
// and the unit measured over.
TEST_F(RecordedSettings, DefaultsWrittenWithoutARadarRecordTheUnitsTimeWindow) {
  QProcess writer;
  writer.start(QStringLiteral(WRITE_DEFAULT_SETTINGS_EXE), {program.path(), QStringLiteral("100")});
  ASSERT_TRUE(writer.waitForFinished(60000));
  ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
  ASSERT_TRUE(FileExists(ProgramFile("bstt")));

  radarsim::TPtyRadarSim sim(Unit(0));
  ASSERT_TRUE(sim.Ok());
  StartWithUsbRadar(sim);
  ASSERT_TRUE(ServeUntil([] { return Status().startsWith(QStringLiteral("GPR ")); }));
  ASSERT_EQ(MainWindow->CurrentRadar()->RadarType(), 2);
  const std::unique_ptr<T2Dview> saved = RecordAndSave(sim.Engine(), 50);
  ASSERT_TRUE(saved);
  const double width = saved->Settings()->GetSpanWidth();
  EXPECT_EQ(width, 133.25) << "the window of unit type 2 at span index 2";
  EXPECT_NEAR(width, MeasuredWindowNs(sim.Engine()), 0.05) << "the window the unit measured over";
  EXPECT_EQ(saved->Settings()->GetSpeedLight(), 100) << "the defaults' own wave speed";
  const QString shown = SurveyWindowShown();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("(133.25 ns)"))) << shown.toStdString();
}

// Default settings saved with a unit of another type connected (its windows are
// a quarter of the simulated unit's), read by a new window after the simulated
// unit took its place: the recording stores the simulated unit's window.
TEST_F(RecordedSettings, DefaultsSavedWithAnotherUnitTypeRecordTheConnectedUnitsTimeWindow) {
  radarsim::TSimConfig other = Unit(0);
  other.RadarType = 3;
  other.SerialNumber = 707;
  radarsim::TTcpRadarSim sim(other);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  const std::unique_ptr<T2Dview> first = RecordAndSave(sim.Engine(), 20);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->Settings()->GetSpanWidth(), 32.0) << "unit type 3's window at span index 2";
  ASSERT_TRUE(FileExists(ProgramFile("bstt")));

  // The unit goes; the simulated one of type 2 answers in its place.
  sim.Engine().Configure([](radarsim::TSimConfig& c) {
    c.RadarType = 2;
    c.SerialNumber = 3131;
  });
  sim.Drop(true);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }));
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() && MainWindow->CurrentRadar()->RadarType() == 2; }));
  ASSERT_NO_FATAL_FAILURE(CreateWindow());
  const std::unique_ptr<T2Dview> second = RecordAndSave(sim.Engine(), 50);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Settings()->GetSpanWidth(), 133.25);
  EXPECT_NEAR(second->Settings()->GetSpanWidth(), MeasuredWindowNs(sim.Engine()), 0.05);
  EXPECT_TRUE(SurveyWindowShown().endsWith(QStringLiteral("(133.25 ns)")));
}

// A SEG-Y file imported and saved: its placeholders (wave speed, wheel mode and
// step, stacking ...) are not the next recording's, and the settings files stay
// as the last recording left them, byte for byte.
TEST_F(RecordedSettings, SavingAnImportedProfileLeavesTheDefaultsToTheRecordings) {
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  const std::unique_ptr<T2Dview> recorded = RecordAndSave(sim.Engine(), 40);
  ASSERT_TRUE(recorded);
  const radarsim::TBytes recordedLoadData = LastLoadData(sim.Engine());
  ASSERT_FALSE(recordedLoadData.empty());
  const QByteArray stt = ReadFileBytes(ProgramFile("stt"));
  const QByteArray bstt = ReadFileBytes(ProgramFile("bstt"));
  ASSERT_FALSE(stt.isEmpty());
  ASSERT_FALSE(bstt.isEmpty());

  // The recording exported to SEG-Y and imported again; Ctrl+S saves the import.
  ASSERT_NO_FATAL_FAILURE(ImportTheRecordingAsSegY());
  ASSERT_NE(RecordedParameters(*Channel0()->Settings()), RecordedParameters(*recorded->Settings()))
      << "the import has placeholders of its own";
  const QString importSaved = data + QStringLiteral("imported.dezo");
  TDialogScript::QueueFiles({{}, std::vector<QString>{importSaved}});
  TMenuItem* save = TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut('S', {ssCtrl}));
  ASSERT_NE(save, nullptr);
  save->Click();
  ASSERT_TRUE(FileExists(importSaved) || FileExists(window->Caption())) << "the import was saved";
  EXPECT_FALSE(Channel0()->GetNeedForSave());
  EXPECT_EQ(ReadFileBytes(ProgramFile("stt")), stt) << "stt";
  EXPECT_EQ(ReadFileBytes(ProgramFile("bstt")), bstt) << "bstt";

  // The next recording is made with the defaults from before the import.
  ASSERT_NO_FATAL_FAILURE(CreateWindow());
  const std::unique_ptr<T2Dview> next = RecordAndSave(sim.Engine(), 40);
  ASSERT_TRUE(next);
  EXPECT_EQ(RecordedParameters(*next->Settings()), RecordedParameters(*recorded->Settings()));
  EXPECT_EQ(LastLoadData(sim.Engine()), recordedLoadData) << "the unit was asked for the same recording";
}

// An imported profile saved by Yes to the question at the program's exit
// leaves the settings files as the last recording left them.
TEST_F(RecordedSettings, SavingAnImportedProfileAtExitLeavesTheDefaultsAsTheyWere) {
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  ASSERT_TRUE(RecordAndSave(sim.Engine(), 40));
  const QByteArray stt = ReadFileBytes(ProgramFile("stt"));
  const QByteArray bstt = ReadFileBytes(ProgramFile("bstt"));
  ASSERT_FALSE(stt.isEmpty());
  ASSERT_FALSE(bstt.isEmpty());
  ASSERT_NO_FATAL_FAILURE(ImportTheRecordingAsSegY());
  window->GetView2DByIndx(0)->SetNeedForSave(true);  // an import is the user's to save

  const QString importSaved = data + QStringLiteral("imported.dezo");
  TDialogScript::QueueAnswer(mrYes);
  TDialogScript::QueueFiles({{}, std::vector<QString>{importSaved}});
  MainWindow->Close();
  ProcessMessagesUntil([] { return MainWindow->MDIChildCount() == 0; });
  ASSERT_EQ(MainWindow->MDIChildCount(), 0);
  ASSERT_TRUE(FileExists(importSaved));
  EXPECT_EQ(ReadFileBytes(ProgramFile("stt")), stt) << "stt";
  EXPECT_EQ(ReadFileBytes(ProgramFile("bstt")), bstt) << "bstt";
}

}  // namespace recording_road_test

namespace recording_road_test {

// A Wi-Fi unit that numbers its traces and measures on while its link is lost,
// two traces a millisecond, after a long first profile: the resumed recording's
// zero traces stand for no more than the traces the unit numbered while the
// link was down, and the recording runs on until F2.
class ResumedRecording : public RecordingRoad {
protected:
  // These recordings are about the blocks and places a resume leaves, not about
  // the watch that warns of a resume bringing no trace (tested on its own
  // above): a program slowed down by a sanitizer on a busy machine may hand over
  // its first trace after the resume later than the watch's 5 s.
  void StartOnWiFiUnit(radarsim::TTcpRadarSim& sim) {
    ASSERT_NO_FATAL_FAILURE(RecordingRoad::StartOnWiFiUnit(sim));
    TMainWindowProbe::ResumeWatch()->SetInterval(
        static_cast<unsigned>(std::chrono::milliseconds(kUserBound).count()));
  }
  // The unit's next traces acknowledged, then F2 stops the recording.
  void StopAfterAcks(radarsim::TRadarSimEngine& engine, size_t acks) {
    const size_t acksBefore = engine.Acks().size();
    ASSERT_TRUE(ServeUntil([&] { return engine.Acks().size() >= acksBefore + acks; }, kUserBound));
    ASSERT_NO_FATAL_FAILURE(PressF2());
    ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
    Application->ProcessMessages();
  }
  // A unit on a pseudo-terminal's serial line or on TCP, and the program
  // started on it.
  struct TStartedUnit {
    std::unique_ptr<radarsim::TTcpRadarSim> tcp;
    std::unique_ptr<radarsim::TPtyRadarSim> pty;
    radarsim::TRadarSimEngine* engine = nullptr;
  };
  void StartOnUnit(const radarsim::TSimConfig& config, bool serial, TStartedUnit& unit) {
    if (serial) {
      unit.pty = std::make_unique<radarsim::TPtyRadarSim>(config);
      ASSERT_TRUE(unit.pty->Ok());
      StartWithUsbRadar(*unit.pty);
      ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
      unit.engine = &unit.pty->Engine();
    } else {
      unit.tcp = std::make_unique<radarsim::TTcpRadarSim>(config);
      ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(*unit.tcp));
      unit.engine = &unit.tcp->Engine();
    }
  }
  // After the link was lost: 500 traces go undelivered, the unit speaks
  // again, the resume is told, 300 more traces come and F2 stops the
  // recording. *told: the blank traces the status line then told.
  void ResumeRecordAndStop(radarsim::TRadarSimEngine& engine, int64_t* told) {
    ASSERT_TRUE(ServeUntil([&] { return engine.TracesNeverDelivered() >= 500; }, kUserBound));
    engine.SetSilent(false);
    ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
    ASSERT_TRUE(ServeUntil([] { return ToldBlankTraces() >= 0; }, kUserBound)) << StatusReport().toStdString();
    const uint32_t sentAtResume = engine.TracesSent();
    ASSERT_TRUE(ServeUntil([&] { return engine.TracesSent() >= sentAtResume + 300; }, kUserBound));
    *told = ToldBlankTraces();
    ASSERT_NO_FATAL_FAILURE(PressF2());
    ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
    Application->ProcessMessages();
  }
  // The blank traces the resume's report on the status line tells once it
  // tells its block (one in the singular); -1 before.
  static int64_t ToldBlankTraces() {
    const QRegularExpression told(QStringLiteral("^Resumed: a \\d+ s gap, (\\d+) blank traces?\\.$"));
    const QRegularExpressionMatch match = told.match(StatusReport());
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
  }
};

TEST_F(ResumedRecording, AfterALongProfileTheGapOfALostLinkIsNoLongerThanTheOutageAndTheRecordingRunsOn) {
  // The first profile: the unit measures 20000 traces and stops.
  constexpr uint32_t kFirst = 20000;
  radarsim::TSimConfig unit = Unit(kFirst);
  unit.Format = radarsim::tfReadydata3;
  unit.TraceIntervalUs = 500;
  unit.MeasuresWhileSilent = true;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= int64_t{kFirst}; }, std::chrono::seconds(180)))
      << "stored " << Channel0()->NumTraces();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
  ASSERT_TRUE(FileExists(ExpectedFile()));

  // The second, in a new window, goes on until it is stopped.
  engine.Configure([](radarsim::TSimConfig& c) { c.TraceLimit = 0; });
  MainWindow->CreateActionExecute();
  window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  const size_t acksBefore = engine.Acks().size();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= 400; }, std::chrono::seconds(60)));

  // The link is down for several seconds; the unit numbers its traces on.
  const uint32_t undeliveredBefore = engine.TracesNeverDelivered();
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const int64_t beforeLoss = Channel0()->NumTraces();
  // The traces stored last may have been acknowledged into the lost link.
  const size_t acksAtLoss = engine.Acks().size();
  const uint32_t sentAtLoss = engine.TracesSent();
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesNeverDelivered() - undeliveredBefore >= 10000; },
                         std::chrono::seconds(120)));
  engine.SetSilent(false);

  // The link returns, the recording resumes and runs on.
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }, std::chrono::seconds(60)));
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
  const uint32_t numberedWhileDown = engine.TracesNeverDelivered() - undeliveredBefore;
  // What the unit sent until the recording resumed: the traces the new link
  // brought before the resume are positions of the profile as well.
  const uint32_t sentUntilResume = engine.TracesSent() - sentAtLoss;
  const size_t acksAtResume = engine.Acks().size();
  ASSERT_TRUE(ServeUntil([&] { return engine.Acks().size() >= acksAtResume + 2000; }, std::chrono::seconds(120)))
      << "acknowledged " << engine.Acks().size() - acksAtResume << " since the resume";
  EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked) << "the recording runs on";
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  // The saved profile: the traces before the loss, the gap as zero traces, the
  // traces after the resume; every acknowledged trace is there.
  const TStoredTraces stored = StoredTraces(window->Caption(), beforeLoss);
  EXPECT_GT(stored.Zero, 0) << "the outage is in the profile";
  EXPECT_LE(stored.Zero, int64_t{numberedWhileDown} + sentUntilResume) << "the gap is no longer than the outage";
  EXPECT_EQ(stored.ZeroBefore, 0) << "zero traces only where the link was lost";
  EXPECT_LE(acksAtLoss - acksBefore, static_cast<size_t>(beforeLoss));
  EXPECT_EQ(stored.Received, engine.Acks().size() - acksAtLoss);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u) << "the lost link's notice alone";
}

// A unit measuring a trace every `intervalMs`, numbering them from `first`
// on, that measures on while its link is lost.
radarsim::TSimConfig NumberingUnit(uint32_t first, int intervalMs = 1) {
  radarsim::TSimConfig unit = Unit(0);
  unit.Format = radarsim::tfReadydata3;
  unit.MeasuresWhileSilent = true;
  unit.FirstTraceIndex = first;
  unit.TraceIntervalMs = intervalMs;
  return unit;
}

// The unit was told of every trace the profile holds, and of no other; the
// acknowledgements of the last ones may still be on their way.
void ExpectAcknowledged(const radarsim::TRadarSimEngine& unit, int64_t stored) {
  EXPECT_TRUE(unit.WaitUntil([&](const radarsim::TRadarSimEngine& s) { return s.Acks().size() == static_cast<size_t>(stored); }))
      << stored << " traces in the profile, " << unit.Acks().size() << " acknowledged";
}

// The unit's 16-bit count wraps while the link is down: the outage gets the
// block of the numbers it took, and the traces after it stand at their numbered
// positions, as do those before.
TEST_F(ResumedRecording, AnOutageAcrossTheWrapOfTheUnitsCountGetsTheBlockOfItsNumbers) {
  // A trace every 20 ms, which even a program slowed down by a sanitizer on a
  // busy machine takes as they come: the times it sees the traces at are the
  // unit's (a program that falls behind learns a slower unit, and rightly
  // finds that no count agrees with the time). The count stands 1000 short of
  // its wrap when the recording starts.
  constexpr uint32_t kFirst = 65536 - 1000;
  radarsim::TTcpRadarSim sim(NumberingUnit(kFirst, 20));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  // Seconds of traces: the program sees the unit's rate.
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 500));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const uint32_t beforeLoss = static_cast<uint32_t>(Channel0()->NumTraces());
  ASSERT_LT(kFirst + engine.TracesSent(), 65536u) << "the count wrapped before the outage";
  const uint32_t undelivered = engine.TracesNeverDelivered();
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesNeverDelivered() - undelivered >= 1200; }, kUserBound));
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }, kUserBound));
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
  ASSERT_NO_FATAL_FAILURE(StopAfterAcks(engine, 300));

  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(ExpectedFile(), engine, kFirst);
  EXPECT_GE(saved.Zero, 1200) << "the outage is in the profile";
  // The resume's report of the gap tells the blank traces that stand for it.
  const QString status = TMainWindowProbe::StatusBar()->Panel(3).Text;
  EXPECT_TRUE(StatusReport().startsWith(QStringLiteral("Resumed: a "))) << status.toStdString();
  EXPECT_TRUE(StatusReport().endsWith(QStringLiteral(" s gap, %1 blank traces.").arg(saved.Zero))) << status.toStdString();
  QFile log(RadarLogFileName(QStringLiteral("5")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  EXPECT_TRUE(QString::fromLatin1(log.readAll())
                  .contains(QStringLiteral(" s after trace %1, while the connection was lost. %2 blank traces stand "
                                           "for it.")
                                .arg(beforeLoss)
                                .arg(saved.Zero)));
  EXPECT_GT(saved.LastReceived, 65536u) << "traces after the wrap were recorded";
  EXPECT_GE(saved.Received, static_cast<int64_t>(beforeLoss) + 300);
  ExpectAcknowledged(engine, saved.Received);
}

// The link is back a while before the recording resumes on it (the unit
// records on through the program's reconnection and does not take its stops
// meanwhile): the traces that came in that while were not recorded, and yet
// every trace after them stands at its numbered position.
TEST_F(ResumedRecording, TracesBeforeTheResumeLeaveTheLaterTracesAtTheirPlaces) {
  // A trace every 5 ms: however long a slowed-down program takes over the
  // loss, the outage's traces leave the profile room.
  radarsim::TTcpRadarSim sim(NumberingUnit(1, 5));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 200));
  const uint32_t undelivered = engine.TracesNeverDelivered();
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesNeverDelivered() - undelivered >= 500; }, kUserBound));
  engine.Configure([](radarsim::TSimConfig& c) { c.Unanswered.insert(bcpStop); });
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  engine.Configure([](radarsim::TSimConfig& c) { c.Unanswered.erase(bcpStop); });
  ASSERT_NO_FATAL_FAILURE(StopAfterAcks(engine, 300));

  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(ExpectedFile(), engine, 1);
  // The traces the unit numbered that reached no program, and more: those
  // that came before the resume.
  const int64_t neverDelivered = engine.TracesNeverDelivered() - undelivered;
  EXPECT_GT(saved.Zero, neverDelivered) << "traces that came before the resume stand among the zero traces";
  ExpectAcknowledged(engine, saved.Received);
}

// A unit that sends without acknowledgements keeps no copy of what it sent.
// When its link returns, the traces it hands over before the recording
// resumes on it - those on their way out of it when the program's stop
// reaches it, or all through the reconnection when it takes no stop - are
// stored at their numbers' places as they came, not as zero traces: the zero
// traces stand for the numbers that never reached the program, and every
// trace the unit sent is in the profile.
struct TBeforeResume {
  const char* name;
  bool takesStop;
  int intervalMs;
};

class TracesBeforeTheResume : public ResumedRecording, public ::testing::WithParamInterface<TBeforeResume> {};

TEST_P(TracesBeforeTheResume, OfAUnitWithoutAcknowledgementsAreStoredAtTheirPlaces) {
  const TBeforeResume& c = GetParam();
  radarsim::TSimConfig config = NumberingUnit(1, c.intervalMs);
  config.WithoutAck = 1;
  radarsim::TTcpRadarSim sim(config);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 200));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const uint32_t lastBefore = engine.LastTraceDelivered();
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesNeverDelivered() >= 500; }, kUserBound));
  // A few traces still go out after the program's first stop on the new link
  // (however soon it comes), which the resume's set-up leaves far behind.
  engine.Configure([&](radarsim::TSimConfig& s) {
    if (c.takesStop) {
      s.TracesAfterStop = 5;
    } else {
      s.Unanswered.insert(bcpStop);
    }
  });
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  engine.Configure([](radarsim::TSimConfig& s) {
    s.Unanswered.erase(bcpStop);
    s.TracesAfterStop = 0;
  });
  const uint32_t sentAtResume = engine.TracesSent();
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesSent() >= sentAtResume + 300; }, kUserBound));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  // Every position up to the unit's last trace holds that trace, or a zero
  // trace for a number that never reached the program (measured out of reach,
  // or put out before the program was back on the link): every trace the unit
  // sent is there.
  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(ExpectedFile(), engine, 1);
  EXPECT_EQ(saved.LastReceived, engine.LastTraceDelivered());
  EXPECT_EQ(saved.Zero + saved.Received, int64_t{saved.LastReceived});
  EXPECT_EQ(saved.Zero, int64_t{engine.TracesNeverDelivered()}) << "zero traces for the numbers that never came";
  // The traces the unit measured on the returned link before the resume
  // reached it are among them.
  const std::vector<radarsim::TSimClock::time_point> resumes = engine.ReceivedAt(bcpResumeTransfer);
  ASSERT_EQ(resumes.size(), 1u);
  const auto beforeResume = std::count_if(saved.Indexes.begin(), saved.Indexes.end(), [&](uint32_t i) {
    return i > lastBefore && engine.MeasuredAt(i) < resumes[0];
  });
  EXPECT_GT(beforeResume, 0) << "the unit handed traces over before the resume";
  EXPECT_TRUE(engine.Acks().empty());
}

INSTANTIATE_TEST_SUITE_P(Resume, TracesBeforeTheResume,
                         ::testing::Values(TBeforeResume{"UpToTheProgramsStop", true, 1},
                                           TBeforeResume{"AllThroughTheReconnection", false, 5}),
                         [](const ::testing::TestParamInfo<TBeforeResume>& info) { return info.param.name; });

// A resumed recording reaches the profile's limit: with the block of zero
// traces that stands for an outage longer than the room left, or with the
// unit's traces after a shorter one. No zero trace passes the limit: each of
// the unit's traces stands at its number's place (after the traces the profile
// held before). A unit that waits for acknowledgements was told of those and
// of no other (a trace that had no room stays on the unit), and the profile
// holds the limit and no more. A unit that sends without them keeps no copy:
// the traces it sent past the limit before its stop are kept at their places
// (none behind a gap the limit cut). The user is told why the recording
// stopped, by the gap that took the room or by the limit, and what the profile
// holds.
struct TLimitAfterGap {
  const char* name;
  int64_t filled;     // traces the profile holds before the unit records
  bool gapFills;      // the outage is longer than the room left
  bool withoutAck = false;  // the unit sends without acknowledgements
};

class ProfileLimitAfterGap : public ResumedRecording, public ::testing::WithParamInterface<TLimitAfterGap> {};

TEST_P(ProfileLimitAfterGap, NoBlankPassesTheLimitEachTraceStandsAtItsPlaceAndTheStopSaysWhy) {
  const TLimitAfterGap& c = GetParam();
  // A trace every 5 ms: a program slowed down by a sanitizer on a busy machine
  // still takes the traces after the resume as they come.
  radarsim::TSimConfig unit = NumberingUnit(1, 5);
  unit.WithoutAck = c.withoutAck ? 1 : 0;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  constexpr int64_t kLimit = 30000;
  ASSERT_NO_FATAL_FAILURE(FillUpTo(c.filled));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 300));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const int64_t beforeLoss = Channel0()->NumTraces();
  const int64_t room = kLimit - beforeLoss;
  // The outage: past the room left, or a few hundred traces, far short of it.
  const int64_t outage = c.gapFills ? room + 500 : 600;
  const uint32_t undelivered = engine.TracesNeverDelivered();
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesNeverDelivered() - undelivered >= outage; }, kUserBound));

  TDialogScript::QueueAnswer(mrOk);
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }, kUserBound));
  ASSERT_TRUE(ServeUntil([] { return TDialogScript::Shown().size() == 2; }, std::chrono::minutes(3)))
      << "stored " << Channel0()->NumTraces();
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  // The unit's traces stand at their numbers' places, the zero traces between
  // them stand for the outage, and none lies past the limit.
  T2Dview loaded(nullptr);
  ASSERT_TRUE(loaded.LoadFromFile(ExpectedFile()));
  const int64_t held = loaded.NumTraces();
  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(ExpectedFile(), engine, 1, c.filled);
  int64_t zeroPastLimit = 0;
  VisitSavedTraces(ExpectedFile(), [&](int64_t k, const int32_t*, int, bool zero) {
    zeroPastLimit += k >= kLimit && zero ? 1 : 0;
    return true;
  });
  EXPECT_EQ(zeroPastLimit, 0);
  if (c.withoutAck) {
    // Past the limit only the traces the unit sent before its stop, which it
    // keeps no copy of; none behind a gap the limit cut.
    if (c.gapFills) {
      EXPECT_EQ(held, kLimit);
    } else {
      EXPECT_GT(held, kLimit) << "its stop came with a trace past the limit";
    }
    EXPECT_TRUE(engine.Acks().empty());
  } else {
    EXPECT_EQ(held, kLimit);
    // Every trace stored was acknowledged, in its order, and no other.
    EXPECT_TRUE(engine.WaitUntil(
        [&](const radarsim::TRadarSimEngine& s) { return s.AckedTraces().size() >= saved.Indexes.size(); }));
    EXPECT_EQ(engine.AckedTraces(), saved.Indexes);
  }

  const auto shown = TDialogScript::Shown();
  EXPECT_EQ(shown[0].FormClass, QStringLiteral("TLinkLossBox"));
  const QString status = TMainWindowProbe::StatusBar()->Panel(3).Text;
  QFile log(RadarLogFileName(QStringLiteral("5")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  const QString logged = QString::fromLatin1(log.readAll());
  if (c.gapFills) {
    // The zero traces took all the room: no trace of the unit came after them.
    EXPECT_EQ(saved.Zero, room);
    EXPECT_EQ(saved.Received, beforeLoss - c.filled);
    const QString why = QStringLiteral(
                            "The recording stopped: the profile reached its limit of 30000 traces. %1 blank traces, "
                            "for traces the GPR measured while the connection was lost, took its remaining room.%2 "
                            "Create a new profile to record on.")
                            .arg(room)
                            .arg(HeldPastTheLimit(held));
    EXPECT_EQ(shown[1].Text, why);
    EXPECT_TRUE(status.contains(why)) << status.toStdString();
    EXPECT_TRUE(logged.contains(why)) << "the radar's log tells the stop";
    // The resume's report of the gap told the blank traces, in the radar's log.
    const QString told = QStringLiteral(
                             " s after trace %1, while the connection was lost. %2 blank traces stand for it and take "
                             "the profile's remaining room: the recording stops at its limit.")
                             .arg(beforeLoss)
                             .arg(room);
    EXPECT_TRUE(logged.contains(told)) << told.toStdString();
  } else {
    ASSERT_LT(saved.Zero, room) << "the outage left room for the unit's traces";
    EXPECT_GT(saved.Received, beforeLoss - c.filled) << "traces after the resume were recorded";
    const QString why = LimitStop(held);
    EXPECT_EQ(shown[1].Text, why);
    EXPECT_TRUE(status.contains(why)) << status.toStdString();
    EXPECT_TRUE(logged.contains(why)) << "the radar's log tells the stop";
    EXPECT_TRUE(logged.contains(QStringLiteral(" s after trace %1, while the connection was lost. %2 blank traces "
                                               "stand for it.")
                                    .arg(beforeLoss)
                                    .arg(saved.Zero)));
  }
}

INSTANTIATE_TEST_SUITE_P(Limit, ProfileLimitAfterGap,
                         ::testing::Values(TLimitAfterGap{"ByTheGap", 30000 - 1500, true},
                                           TLimitAfterGap{"ByTheTracesAfterTheGap", 30000 - 5000, false},
                                           TLimitAfterGap{"ByTheGapWithoutAcknowledgements", 30000 - 1500, true, true},
                                           TLimitAfterGap{"ByTheTracesAfterTheGapWithoutAcknowledgements",
                                                          30000 - 5000, false, true}),
                         [](const ::testing::TestParamInfo<TLimitAfterGap>& info) { return info.param.name; });

// The gap a resume tells in whole seconds is the time from the last trace
// stored before the loss to the first stored after the resume, rounded: for a
// link the unit closes (its loss seen at once) and for one that falls silent
// (its loss seen only when the link's watchdog gives up on it, seconds
// later). The radar's log tells the resume once, as the status line ends up
// telling it. Times are the unit's: when it put those traces out.
struct TToldGap {
  const char* name;
  bool closes;  // the unit closes its end; else it only falls silent
};

class ToldGap : public ResumedRecording, public ::testing::WithParamInterface<TToldGap> {};

TEST_P(ToldGap, RunsFromTheLastTraceBeforeTheLossToTheFirstAfterTheResume) {
  radarsim::TTcpRadarSim sim(NumberingUnit(1, 5));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 200));

  AnswerLinkLossNotice();
  const uint32_t undelivered = engine.TracesNeverDelivered();
  engine.SetSilent(true);
  if (GetParam().closes) sim.Drop(false);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }, kUserBound));
  // Nothing reached the program since the unit fell silent.
  const uint32_t lastBefore = engine.LastTraceDelivered();
  ASSERT_GT(lastBefore, 0u);
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesNeverDelivered() - undelivered >= 600; }, kUserBound));
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  const QRegularExpression toldForm(QStringLiteral("^Resumed: a (\\d+) s gap, (\\d+) blank traces\\.$"));
  ASSERT_TRUE(ServeUntil([&] { return toldForm.match(StatusReport()).hasMatch(); }, kUserBound))
      << TMainWindowProbe::StatusBar()->Panel(3).Text.toStdString();
  const QRegularExpressionMatch told = toldForm.match(StatusReport());
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  // The first trace the program stored after the loss: the first it told the
  // unit it received.
  const std::vector<uint32_t> acked = engine.AckedTraces();
  const auto firstAfter = std::find_if(acked.begin(), acked.end(), [&](uint32_t i) { return i > lastBefore; });
  ASSERT_NE(firstAfter, acked.end());
  auto seconds = [](radarsim::TSimClock::duration d) { return std::chrono::duration<double>(d).count(); };
  const double gap = seconds(engine.MeasuredAt(*firstAfter) - engine.MeasuredAt(lastBefore));
  // Half a second of rounding, and what the link may add to either end.
  constexpr double kWithin = 0.5 + 0.4;
  EXPECT_NEAR(told.captured(1).toDouble(), gap, kWithin) << StatusReport().toStdString();

  // The log keeps one sentence of the resume, the status line's: with the
  // blank traces and the same seconds.
  QFile log(RadarLogFileName(QStringLiteral("5")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  const QString logged = QString::fromLatin1(log.readAll());
  const QRegularExpression sentence(QStringLiteral(
      "The recording resumed: the profile has a gap of (\\d+) s after trace \\d+, while the connection was lost\\."
      "( (\\d+) blank traces stand for it\\.)?"));
  std::vector<QRegularExpressionMatch> sentences;
  for (auto it = sentence.globalMatch(logged); it.hasNext();) sentences.push_back(it.next());
  ASSERT_EQ(sentences.size(), 1u) << logged.toStdString();
  EXPECT_EQ(sentences[0].captured(1), told.captured(1));
  EXPECT_EQ(sentences[0].captured(3), told.captured(2));
}

INSTANTIATE_TEST_SUITE_P(Gap, ToldGap,
                         ::testing::Values(TToldGap{"OfALinkTheUnitCloses", true},
                                           TToldGap{"OfALinkThatFallsSilent", false}),
                         [](const ::testing::TestParamInfo<TToldGap>& info) { return info.param.name; });

// The link drops, returns and drops again before the resumed recording stored
// a trace - while the radar is being made on it, or at the resume itself -
// then returns for good. However the second drop falls, the program finds the
// radar again, resumes once the link stands, puts up one box about the link at
// a time and none about a missing radar, and the profile's one block of zero
// traces holds every number the unit gave between the last trace stored and
// the next: every trace after it stands at its number's place. The gap told
// runs from the first loss. A link that dies while its radar is set up makes
// no radar, and no command more goes into it once its loss is seen.
struct TSecondDrop {
  const char* name;
  uint8_t cutOn;  // the command of the returned link's set-up that the unit cuts it on
  bool reset = false;  // the cut resets the connection instead of closing it
};

// The radar log's sessions (from the line that starts each TCP radar on):
// their lines, without the time stamps.
std::vector<QStringList> RadarLogSessions(const QString& log) {
  std::vector<QStringList> sessions;
  for (const QString& line : log.split(QStringLiteral("\r\n"))) {
    const QString text = line.section(u'\t', 1);
    if (text.startsWith(QStringLiteral("-=Start new session"))) sessions.emplace_back();
    if (!sessions.empty()) sessions.back() << text;
  }
  return sessions;
}

class SecondDrop : public ResumedRecording, public ::testing::WithParamInterface<TSecondDrop> {};

TEST_P(SecondDrop, EveryNumberBetweenIsInTheBlockAndOneBoxAtATimeTellsOfTheLink) {
  // A trace every 5 ms, numbered on while the link is down.
  radarsim::TTcpRadarSim sim(NumberingUnit(1, 5));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 200));

  // The link boxes: nobody answers them; each waits until it goes by itself
  // or the test is done. How many were up at once; when the first came up
  // (the first loss handled) and the traces stored then.
  auto up = std::make_shared<int>(0);
  auto mostUp = std::make_shared<int>(0);
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto lossSeen = std::make_shared<std::chrono::steady_clock::time_point>();
  auto beforeLoss = std::make_shared<int64_t>(-1);
  for (int i = 0; i < 4; ++i)
    TDialogScript::QueueModal([this, up, mostUp, done, lossSeen, beforeLoss](TForm& form) {
      auto* box = dynamic_cast<TLinkLossBox*>(&form);
      ASSERT_NE(box, nullptr) << form.WindowClassName().toStdString();
      if (*beforeLoss < 0) {
        *lossSeen = std::chrono::steady_clock::now();
        *beforeLoss = Channel0()->NumTraces();
      }
      *mostUp = std::max(*mostUp, ++*up);
      ProcessMessagesUntil([&] { return box->ModalResult() != mrNone || done->load(); }, std::chrono::minutes(5));
      if (box->ModalResult() == mrNone) box->OkButton->Click();
      --*up;
    });

  // The unit's side of it, on a thread of its own: the program serves its
  // windows meanwhile.
  const uint8_t cutOn = GetParam().cutOn;
  const uint32_t undelivered = engine.TracesNeverDelivered();
  std::atomic<bool> driverFailed{false};
  std::atomic<int64_t> backForGoodAt{0};
  std::atomic<bool> resumedForGood{false};
  std::jthread unit([&] {
    auto wait = [&](const std::function<bool(const radarsim::TRadarSimEngine&)>& condition) {
      if (!engine.WaitUntil(condition, std::chrono::seconds(120))) driverFailed = true;
      return !driverFailed;
    };
    // The first drop: the unit records on out of reach, for three seconds.
    // It takes no stop from a returned link until the recording resumes on
    // it, and holds its traces back once that link's radar is queried for
    // its place (the traces before that came unplaced), or cuts the link.
    engine.Configure([cutOn, reset = GetParam().reset](radarsim::TSimConfig& c) {
      c.Unanswered.insert(bcpStop);
      c.HoldsBackTracesOn = {bcpGetMasterSlaveStt};
      c.CutsLinkOn = {cutOn};
      c.CutsWithReset = reset;
    });
    engine.SetSilent(true);
    sim.Drop(false);
    if (!wait([&](const auto& s) { return s.TracesNeverDelivered() - undelivered >= 600; })) return;
    engine.SetSilent(false);
    // The link returns and drops again on the command.
    if (!wait([](const auto& s) { return s.LinkCuts() == 1; })) return;
    if (!wait([&](const auto& s) { return s.TracesNeverDelivered() - undelivered >= 900; })) return;
    // Back for good.
    engine.Configure([](radarsim::TSimConfig& c) {
      c.HoldsBackTracesOn.clear();
      c.CutsLinkOn.clear();
    });
    engine.HoldBackTraces(false);
    backForGoodAt = std::chrono::steady_clock::now().time_since_epoch().count();
    engine.SetSilent(false);
    const size_t resumes = engine.CountReceived(bcpResumeTransfer);
    if (!wait([&](const auto& s) { return s.CountReceived(bcpResumeTransfer) > resumes; })) return;
    engine.Configure([](radarsim::TSimConfig& c) { c.Unanswered.erase(bcpStop); });
    const size_t acks = engine.Acks().size();
    wait([&](const auto& s) { return s.Acks().size() >= acks + 300; });
    resumedForGood = true;
  });

  // The program loses the link, and the recording resumes on the link that
  // is back for good and runs on.
  ASSERT_TRUE(ServeUntil(
      [&] { return *beforeLoss >= 0 && (resumedForGood.load() || driverFailed.load()); },
      std::chrono::minutes(5)))
      << "stored " << Channel0()->NumTraces() << " of " << *beforeLoss << " before the loss, unit "
      << (driverFailed ? "stuck" : "fine") << ", " << sim.Connections() << " connections";
  unit.join();
  ASSERT_FALSE(driverFailed);
  EXPECT_EQ(sim.Connections(), 3);
  const QString status = TMainWindowProbe::StatusBar()->Panel(3).Text;
  const QString report = StatusReport();
  // What the user reads at the window's size as it starts: the radar status,
  // and after it the resume with its gap and blank traces, all within the bar.
  const QString read = MainWindow->StatusGprText() + QStringLiteral("    ") + StatusReport();
  EXPECT_TRUE(status.startsWith(read)) << status.toStdString();
  EXPECT_LE(StatusTextWidth(read), StatusRoom()) << read.toStdString();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  *done = true;
  Application->ProcessMessages();

  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(ExpectedFile(), engine, 1);
  EXPECT_GE(saved.Zero, 900) << "the numbers of both outages";
  EXPECT_GT(saved.Received, *beforeLoss + 100);
  ExpectAcknowledged(engine, saved.Received);
  // The gap told runs from the first loss, which the program handled before
  // the test saw it, to the last resume, after the unit was back for good.
  const std::chrono::steady_clock::time_point backForGood{std::chrono::steady_clock::duration(backForGoodAt.load())};
  const auto atLeast = std::chrono::duration_cast<std::chrono::seconds>(backForGood - *lossSeen).count();
  const QRegularExpression told(QStringLiteral("^Resumed: a (\\d+) s gap, (\\d+) blank traces\\.$"));
  const QRegularExpressionMatch match = told.match(report);
  ASSERT_TRUE(match.hasMatch()) << status.toStdString();
  EXPECT_GE(match.captured(1).toLongLong(), atLeast) << status.toStdString();
  EXPECT_EQ(match.captured(2).toLongLong(), saved.Zero) << status.toStdString();
  // The log has it whole, with the trace the gap follows.
  QFile log(RadarLogFileName(QStringLiteral("5")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  EXPECT_TRUE(QString::fromLatin1(log.readAll())
                  .contains(QStringLiteral("The recording resumed: the profile has a gap of %1 s after trace %2, while "
                                           "the connection was lost. %3 blank traces stand for it.")
                                .arg(match.captured(1))
                                .arg(*beforeLoss)
                                .arg(saved.Zero)));
  EXPECT_EQ(*mostUp, 1) << "link boxes stacked";
  for (const TShownDialog& shown : TDialogScript::Shown())
    EXPECT_EQ(shown.FormClass, QStringLiteral("TLinkLossBox")) << shown.Text.toStdString();

  // The radar log, one session per connection: the first link, the one cut,
  // the one back for good. The cut link's loss is the last that its reader
  // logged; after it no command waited out its reply there, and unless the
  // cut came with the resume (its radar made and the recording resumed on it)
  // no radar was made of it.
  ASSERT_TRUE(log.seek(0));
  const std::vector<QStringList> sessions = RadarLogSessions(QString::fromLatin1(log.readAll()));
  ASSERT_EQ(sessions.size(), 3u);
  const QStringList& cut = sessions[1];
  const auto lossAt = std::find_if(cut.rbegin(), cut.rend(), [](const QString& line) {
    return line.startsWith(QStringLiteral("WiFi:: ")) && !line.startsWith(QStringLiteral("WiFi:: the link was lost"));
  });
  ASSERT_NE(lossAt, cut.rend()) << cut.join(u'\n').toStdString();
  for (auto line = cut.rbegin(); line != lossAt; ++line)
    EXPECT_FALSE(line->contains(QStringLiteral("Not received request"))) << "into the dead link: " << line->toStdString();
  const bool madeOnCut = GetParam().cutOn == bcpResumeTransfer;
  const auto made = [](const QStringList& session) {
    return std::count_if(session.begin(), session.end(),
                         [](const QString& line) { return line.startsWith(QStringLiteral("Add USBRadar : ")); });
  };
  EXPECT_EQ(made(cut), madeOnCut ? 1 : 0) << cut.join(u'\n').toStdString();
  for (const QStringList& session : {sessions[0], sessions[2]})
    EXPECT_EQ(session.filter(QStringLiteral("Add USBRadar : 3131 channal: 0")).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Drops, SecondDrop,
                         ::testing::Values(TSecondDrop{"WhileTheRadarIsAskedItsRate", bcpGetSlowRamp},
                                           TSecondDrop{"WhileTheRadarIsAskedItsPlace", bcpGetMasterSlaveStt},
                                           TSecondDrop{"AtTheResume", bcpResumeTransfer},
                                           TSecondDrop{"ResetBeforeTheSerialNumbersReply", bcpReadSerNum, true}),
                         [](const ::testing::TestParamInfo<TSecondDrop>& info) { return info.param.name; });

// The unit's first trace after the resume, the first it measures on the
// returned link, flagged backward: a wheel that stepped back as the link
// returned, or a unit that flags it so. The lost link's radar showed the
// GPS receiver's position; on the new link the unit has told nothing of it
// yet (its ping answer holds no sentence, nor does that trace).
void StepBackAtTheResume(radarsim::TSimConfig& unit) {
  unit.FirstAfterResume = [](radarsim::TTraceSpec& trace) {
    trace.Backward = true;
    trace.Nmea.clear();
  };
}

// The first trace the unit flagged backward after `after`.
uint32_t FirstBackwardAfter(const radarsim::TRadarSimEngine& unit, uint32_t after) {
  for (uint32_t i = after + 1; i <= unit.LastTraceDelivered(); ++i)
    if (unit.TraceSpecOf(i).Backward) return i;
  return 0;
}

// A GPS unit (each trace its receiver's new sentence, a fix of eight
// satellites, until the link is lost) whose first trace after the resume
// comes flagged backward: the recording, placed by GPS before the loss, runs
// forward on the returned link as it did. The gap's zero traces stand at their numbers' places and every
// trace after them at its own, the flagged one and the next among them; the
// status line tells the block the profile holds. For a unit that waits for
// acknowledgements and for one that sends without them.
struct TGpsStepBack {
  const char* name;
  bool withoutAck;
};

class GpsUnitStepsBackAtTheResume : public ResumedRecording, public ::testing::WithParamInterface<TGpsStepBack> {};

TEST_P(GpsUnitStepsBackAtTheResume, TheGapKeepsItsBlockAndEveryTraceItsPlace) {
  radarsim::TSimConfig config = NumberingUnit(1, 5);
  config.WithoutAck = GetParam().withoutAck ? 1 : 0;
  const radarsim::TGpsWalk walk{48.1173, 11.5167, 0.5};
  config.NmeaOf = [walk](uint32_t index) { return radarsim::GpsWalkSentence(walk, index); };
  StepBackAtTheResume(config);
  radarsim::TTcpRadarSim sim(config);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 200));
  ASSERT_EQ(MainWindow->CurrentRadar()->GPSstate(), gpsPos) << "the receiver has a position";
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  // The receiver has had no new sentence for the unit since: the returned
  // link brings none before the flagged trace.
  engine.Configure([](radarsim::TSimConfig& c) { c.NmeaOf = nullptr; });
  const uint32_t lastBefore = engine.LastTraceDelivered();
  int64_t told = 0;
  ASSERT_NO_FATAL_FAILURE(ResumeRecordAndStop(engine, &told));

  const uint32_t flagged = FirstBackwardAfter(engine, lastBefore);
  ASSERT_GT(flagged, lastBefore);
  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(ExpectedFile(), engine, 1);
  EXPECT_GE(saved.Zero, 500) << "the outage is in the profile";
  EXPECT_EQ(told, saved.Zero);
  EXPECT_GT(saved.LastReceived, flagged + 100) << "the recording ran on";
  for (const uint32_t trace : {flagged, flagged + 1})
    EXPECT_NE(std::find(saved.Indexes.begin(), saved.Indexes.end(), trace), saved.Indexes.end())
        << "trace " << trace << " is not in the profile";
  if (GetParam().withoutAck) {
    EXPECT_EQ(saved.Zero, int64_t{engine.TracesNeverDelivered()}) << "zero traces for the numbers that never came";
    EXPECT_TRUE(engine.Acks().empty());
  } else {
    ExpectAcknowledged(engine, saved.Received);
  }
}

INSTANTIATE_TEST_SUITE_P(Resume, GpsUnitStepsBackAtTheResume,
                         ::testing::Values(TGpsStepBack{"WaitingForAcknowledgements", false},
                                           TGpsStepBack{"WithoutAcknowledgements", true}),
                         [](const ::testing::TestParamInfo<TGpsStepBack>& info) { return info.param.name; });

// A two-way wheel (trigger External, a distance source that counts both
// ways) steps back once right after the link returned: the first trace after
// the resume stands one place back, over the gap's last place, and the next
// comes forward onto that place again. The gap keeps its block, a zero trace
// for each number between the last trace stored and the flagged one, and
// from the trace after those two on each trace stands at its place by the
// wheel: two places short of its number's.
TEST_F(ResumedRecording, ATwoWayWheelSteppingBackAtTheResumeKeepsTheGapsBlock) {
  radarsim::TSimConfig config = NumberingUnit(1, 5);
  StepBackAtTheResume(config);
  radarsim::TTcpRadarSim sim(config);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  TSettingData& settings = *window->GetView2DByIndx(0)->Settings();
  settings.SetRunMode(rmWheel);
  settings.SetTopoType(ttOdometerA);
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 200));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const int64_t beforeLoss = Channel0()->NumTraces();
  const uint32_t lastBefore = engine.LastTraceDelivered();
  int64_t told = 0;
  ASSERT_NO_FATAL_FAILURE(ResumeRecordAndStop(engine, &told));

  const uint32_t flagged = FirstBackwardAfter(engine, lastBefore);
  ASSERT_GT(flagged, lastBefore);
  // Before the loss position k holds trace k + 1.
  const int64_t gap = int64_t{flagged} - beforeLoss - 1;
  ASSERT_GE(gap, 500);
  int64_t zero = 0, afterGap = 0, held = 0;
  VisitSavedTraces(ExpectedFile(), [&](int64_t k, const int32_t* trace, int longTrace, bool isZero) {
    held = k + 1;
    const bool inGap = k >= beforeLoss && k < beforeLoss + gap;
    if (inGap || isZero) {
      zero += isZero ? 1 : 0;
      if (inGap != isZero) ADD_FAILURE() << "position " << k << (isZero ? " holds a zero trace" : " holds a trace");
      return inGap == isZero;
    }
    const uint32_t number = static_cast<uint32_t>(k < beforeLoss ? k + 1 : k + 3);
    afterGap += k >= beforeLoss ? 1 : 0;
    const std::vector<int32_t> expected = ExpectedSamples(engine.TraceSpecOf(number));
    const auto n = std::min<ptrdiff_t>(std::ssize(expected), longTrace);
    if (!std::equal(expected.begin(), expected.begin() + n, trace)) {
      ADD_FAILURE() << "position " << k << " does not hold the unit's trace " << number;
      return false;
    }
    return true;
  });
  EXPECT_EQ(zero, gap) << "the gap's block";
  EXPECT_EQ(told, gap);
  EXPECT_GT(afterGap, 100) << "the recording ran on";
  ExpectAcknowledged(engine, held - zero);
}

// A two-way wheel's steps by trace number: a step back followed by a trace
// standing for two positions, two steps back followed by one for three, a
// trace for two positions back followed by one for three forward; one
// position forward a trace otherwise.
wheel_position_rule::TWheelStep WheelPatternStep(uint32_t index) {
  switch (index % 20) {
    case 3: return {true, 1};
    case 4: return {false, 2};
    case 9:
    case 10: return {true, 1};
    case 11: return {false, 3};
    case 15: return {true, 2};
    case 16: return {false, 3};
    default: return {false, 1};
  }
}

// Where the wheel steps by the pattern: from trace 20 up to `straightFrom`,
// and again from the first trace the unit measures once the test asks for it
// (Again); straight forward between, where the link drops. The unit asks as
// it measures each trace, in order; the test asks once the run is over.
struct TWheelWalk {
  uint32_t straightFrom = 0;
  std::atomic<bool> again{false};
  std::atomic<uint32_t> againFrom{std::numeric_limits<uint32_t>::max()};

  wheel_position_rule::TWheelStep StepOf(uint32_t index) {
    uint32_t unset = std::numeric_limits<uint32_t>::max();
    if (again) againFrom.compare_exchange_strong(unset, index);
    const bool patterned = (index >= 20 && index < straightFrom) || index >= againFrom.load();
    return patterned ? WheelPatternStep(index) : wheel_position_rule::TWheelStep{};
  }
  bool Straight(uint32_t index) const { return index >= straightFrom && index < againFrom.load(); }
};

// A two-way wheel (trigger External, a distance source that counts both
// ways, no GPS text) that steps back and then moves on by several positions
// with one trace, before and after a drop of the link: every place of the
// saved profile holds the trace the position rule gives, a trace that stood
// for several positions one copy for each new place, and the traces after it
// their places. Where the wheel went straight, across the drop, a place
// holds its trace or a zero trace for it. Every trace stored is acknowledged
// to a unit that waits for acknowledgements.
struct TTwoWayWheelCase {
  const char* name;
  bool withoutAck;
};

class TwoWayWheel : public ResumedRecording, public ::testing::WithParamInterface<TTwoWayWheelCase> {};

TEST_P(TwoWayWheel, EveryPlaceHoldsTheTraceThePositionRuleGives) {
  radarsim::TSimConfig config = NumberingUnit(1, 5);
  config.WithoutAck = GetParam().withoutAck ? 1 : 0;
  auto walk = std::make_shared<TWheelWalk>();
  walk->straightFrom = 300;
  config.CollisionOf = [walk](uint32_t index) { return static_cast<uint8_t>(walk->StepOf(index).n); };
  config.BackwardOf = [walk](uint32_t index) { return walk->StepOf(index).back; };
  radarsim::TTcpRadarSim sim(config);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  TSettingData& settings = *window->GetView2DByIndx(0)->Settings();
  settings.SetRunMode(rmWheel);
  settings.SetTopoType(ttOdometerA);
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 350));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesNeverDelivered() >= 500; }, kUserBound));
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  ASSERT_TRUE(ServeUntil([] { return ToldBlankTraces() >= 0; }, kUserBound)) << StatusReport().toStdString();
  walk->again = true;
  ASSERT_TRUE(ServeUntil(
      [&] {
        const uint32_t from = walk->againFrom;
        return from != std::numeric_limits<uint32_t>::max() && engine.LastTraceDelivered() >= from + 300;
      },
      kUserBound));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  wheel_position_rule::TWheelRule rule;
  for (uint32_t index = 1; index <= engine.LastTraceDelivered(); ++index)
    rule.Hand(static_cast<int32_t>(index), walk->StepOf(index));
  int64_t zero = 0;
  std::set<int32_t> stored;
  VisitSavedTraces(ExpectedFile(), [&](int64_t k, const int32_t* trace, int longTrace, bool isZero) {
    const auto place = rule.Places().find(rule.Begin() + k);
    if (place == rule.Places().end()) {
      ADD_FAILURE() << "position " << k << " is past the places the rule gives";
      return false;
    }
    const int32_t number = place->second;
    if (isZero) {
      zero += 1;
      if (!walk->Straight(static_cast<uint32_t>(number))) {
        ADD_FAILURE() << "position " << k << " holds a zero trace where the rule gives trace " << number;
        return false;
      }
      return true;
    }
    const std::vector<int32_t> expected = ExpectedSamples(engine.TraceSpecOf(static_cast<uint32_t>(number)));
    const auto n = std::min<ptrdiff_t>(std::ssize(expected), longTrace);
    if (!std::equal(expected.begin(), expected.begin() + n, trace)) {
      ADD_FAILURE() << "position " << k << " does not hold trace " << number << ", which the rule gives";
      return false;
    }
    stored.insert(number);
    return true;
  });
  EXPECT_GE(zero, 500) << "the outage is in the profile";
  ASSERT_FALSE(stored.empty());
  EXPECT_GT(*stored.rbegin(), static_cast<int32_t>(walk->againFrom + 200)) << "the wheel stepped after the drop";
  if (GetParam().withoutAck) {
    EXPECT_TRUE(engine.Acks().empty());
  } else {
    ExpectAcknowledged(engine, static_cast<int64_t>(stored.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, TwoWayWheel,
                         ::testing::Values(TTwoWayWheelCase{"WaitingForAcknowledgements", false},
                                           TTwoWayWheelCase{"WithoutAcknowledgements", true}),
                         [](const ::testing::TestParamInfo<TTwoWayWheelCase>& info) { return info.param.name; });

// A foreign trace, well formed, comes as the first packet of the link back
// after a drop of seconds: numbered 20000 on from the unit's last, or 3000
// behind the unit's next (and so behind the lost link's last); or as the
// second, after the unit's own first trace on that link, 3000 behind or 20000
// ahead of the unit's count. The unit cannot have measured to that number
// meanwhile, so it is not taken as the gap's measure, the trace is left out,
// and the radar's log says so. The profile's blank traces are exactly those
// the unit missed: every trace of the unit stands at its number's place. The
// control: the link alone drops, and the unit's own trace comes first. For a
// unit that waits for acknowledgements and one that does not. The second
// trace comes after the resume, or before it (a unit whose traces on their way
// out still go when the program's stop on the returned link reaches it, as a
// slow program meets any unit): the program then knows nothing yet of how the
// unit measures on that link.
struct TForeignTraceCase {
  const char* name;
  bool withoutAck;
  enum TForeign : uint8_t { fNone, fAheadOfLast, fBehindNext, fSecondBehind, fSecondAhead } foreign;
  bool beforeResume = false;
};

class ForeignTraceAfterADrop : public ResumedRecording, public ::testing::WithParamInterface<TForeignTraceCase> {};

TEST_P(ForeignTraceAfterADrop, MeasuresNoGapAndTheUnitsTracesKeepTheirPlaces) {
  const TForeignTraceCase& c = GetParam();
  // The count stands far enough from 0 for a number 3000 behind it.
  constexpr uint32_t kFirst = 5001;
  radarsim::TSimConfig config = NumberingUnit(kFirst, 5);
  config.WithoutAck = c.withoutAck ? 1 : 0;
  // The second trace on the returned link: the stray follows the first trace
  // the unit sends once armed.
  const bool second = c.foreign == TForeignTraceCase::fSecondBehind || c.foreign == TForeignTraceCase::fSecondAhead;
  auto armed = std::make_shared<std::atomic<bool>>(false);
  auto strayNumber = std::make_shared<std::atomic<uint32_t>>(0);
  // The unit's trace the stray follows.
  auto strayAfter = std::make_shared<std::atomic<uint32_t>>(0);
  if (second) {
    config.StrayAfter = [armed, strayNumber, strayAfter, ahead = c.foreign == TForeignTraceCase::fSecondAhead](
                            uint32_t index) -> std::optional<uint32_t> {
      if (!armed->exchange(false)) return std::nullopt;
      *strayAfter = index;
      *strayNumber = ahead ? index + 20000 : index - 3000;
      return strayNumber->load();
    };
  }
  radarsim::TTcpRadarSim sim(config);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  // Two seconds measured by time: the program sees the unit's rate.
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 400));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const int64_t beforeLoss = Channel0()->NumTraces();
  const uint32_t lastBeforeLoss = engine.LastTraceDelivered();
  const uint32_t undelivered = engine.TracesNeverDelivered();
  // Four seconds out of reach, the unit measuring on.
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesNeverDelivered() - undelivered >= 800; }, kUserBound));
  // The unit's next number, as near as the test can tell: it measures on.
  const uint32_t next = lastBeforeLoss + (engine.TracesNeverDelivered() - undelivered) + 1;
  uint32_t foreignNumber = 0;
  if (second) {
    *armed = true;
  } else if (c.foreign != TForeignTraceCase::fNone) {
    foreignNumber = c.foreign == TForeignTraceCase::fAheadOfLast ? engine.LastTraceDelivered() + 20000 : next - 3000;
    ASSERT_TRUE(c.foreign == TForeignTraceCase::fAheadOfLast || foreignNumber < lastBeforeLoss)
        << "behind the lost link's last number";
    radarsim::TBytes greeting = radarsim::ModemGreeting();
    const radarsim::TBytes packet = radarsim::EncodeTrace(engine.TraceSpecOf(foreignNumber));
    greeting.insert(greeting.end(), packet.begin(), packet.end());
    sim.SetGreeting(greeting);
  }
  if (c.beforeResume) engine.Configure([](radarsim::TSimConfig& s) { s.TracesAfterStop = 5; });
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  engine.Configure([](radarsim::TSimConfig& s) { s.TracesAfterStop = 0; });
  ASSERT_TRUE(ServeUntil([] { return ToldBlankTraces() >= 0; }, kUserBound)) << StatusReport().toStdString();
  const int64_t told = ToldBlankTraces();
  const uint32_t sentAtResume = engine.TracesSent();
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesSent() >= sentAtResume + 300; }, kUserBound));
  EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked) << "the recording runs on";
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();
  if (second) {
    ASSERT_EQ(engine.StraysSent(), 1u);
    foreignNumber = *strayNumber;
  }
  if (c.beforeResume) {
    // The stray went out before the unit received the resume.
    const std::vector<radarsim::TSimClock::time_point> resumes = engine.ReceivedAt(bcpResumeTransfer);
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_LT(engine.MeasuredAt(*strayAfter), resumes[0]);
  }

  // Position k holds the unit's trace kFirst + k, or a zero trace for it.
  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(ExpectedFile(), engine, kFirst);
  EXPECT_GE(saved.Zero, 700) << "the outage is in the profile";
  EXPECT_GT(saved.Received, beforeLoss + 250) << "the unit's traces after the gap";
  // The profile ends with the unit's last trace stored: its blank traces are
  // the numbers before it that it does not hold.
  EXPECT_EQ(saved.Zero + saved.Received, int64_t{saved.LastReceived} - kFirst + 1);
  // The resume's block is the unit's numbers from the lost link's last to its
  // first trace stored after it, and no more.
  ASSERT_GT(saved.Indexes.size(), static_cast<size_t>(beforeLoss));
  const uint32_t firstAfter = saved.Indexes[static_cast<size_t>(beforeLoss)];
  EXPECT_EQ(told, int64_t{firstAfter} - lastBeforeLoss - 1) << StatusReport().toStdString();
  if (c.withoutAck) {
    EXPECT_TRUE(engine.Acks().empty());
  } else {
    ExpectAcknowledged(engine, saved.Received);
  }
  QFile log(RadarLogFileName(QStringLiteral("5")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  const QString logged = QString::fromLatin1(log.readAll());
  if (c.foreign == TForeignTraceCase::fNone) {
    EXPECT_FALSE(logged.contains(QStringLiteral("more numbers on than the GPR measures"))) << "no number ruled out";
  } else {
    EXPECT_TRUE(logged.contains(QStringLiteral("Trace number %1 came ").arg(foreignNumber & 0xFFFF)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Link, ForeignTraceAfterADrop,
    ::testing::Values(TForeignTraceCase{"WaitingForAcknowledgements", false, TForeignTraceCase::fAheadOfLast},
                      TForeignTraceCase{"WithoutAcknowledgements", true, TForeignTraceCase::fAheadOfLast},
                      TForeignTraceCase{"BehindTheCountWaitingForAcknowledgements", false,
                                        TForeignTraceCase::fBehindNext},
                      TForeignTraceCase{"BehindTheCountWithoutAcknowledgements", true, TForeignTraceCase::fBehindNext},
                      TForeignTraceCase{"SecondBehindTheCountWithoutAcknowledgements", true,
                                        TForeignTraceCase::fSecondBehind},
                      TForeignTraceCase{"SecondAheadWaitingForAcknowledgements", false,
                                        TForeignTraceCase::fSecondAhead},
                      TForeignTraceCase{"SecondBehindBeforeTheResumeWithoutAcknowledgements", true,
                                        TForeignTraceCase::fSecondBehind, true},
                      TForeignTraceCase{"SecondAheadBeforeTheResumeWaitingForAcknowledgements", false,
                                        TForeignTraceCase::fSecondAhead, true},
                      TForeignTraceCase{"NoneWaitingForAcknowledgements", false, TForeignTraceCase::fNone},
                      TForeignTraceCase{"NoneWithoutAcknowledgements", true, TForeignTraceCase::fNone}),
    [](const ::testing::TestParamInfo<TForeignTraceCase>& info) { return info.param.name; });

// A foreign trace, well formed, comes on a link that stays up while the unit
// records by time, once the program has seen the unit's rate: 3000 behind the
// unit's count, 20000 or 300 ahead of it (more than a second's worth at 200
// traces a second, with no allowance for a link that held traces back), or 10
// behind (a number stored already), on TCP and on a serial line; or two in a
// row. No number the rate rules out measures a gap: the trace is left out
// (neither stored nor acknowledged) and the radar's log says so, no blank trace
// stands for it, no trace of the unit is lost, every later trace stands at its
// number's place, and the recording goes on.
struct TLiveStrayCase {
  const char* name;
  bool serial;
  bool withoutAck;
  int32_t fromNext;  // the stray's number from the unit's next
  uint32_t inARow = 1;  // strays in a row, numbered on from it
  // Its number is one the unit sent and the profile stored: the same trace
  // again to the program, which tells no number ruled out.
  bool numberStored = false;
};

class StrayTraceOnALinkThatStays : public ResumedRecording, public ::testing::WithParamInterface<TLiveStrayCase> {};

TEST_P(StrayTraceOnALinkThatStays, TakesNoPlaceAndMeasuresNoGap) {
  const TLiveStrayCase& c = GetParam();
  constexpr uint32_t kFirst = 5001;
  // 2.5 s into the recording: the program has seen the unit's rate.
  constexpr uint32_t kAfter = kFirst + 500;
  radarsim::TSimConfig config = NumberingUnit(kFirst, 5);
  config.WithoutAck = c.withoutAck ? 1 : 0;
  const uint32_t stray = static_cast<uint32_t>(int64_t{kAfter} + 1 + c.fromNext);
  config.StrayAfter = [stray](uint32_t index) -> std::optional<uint32_t> {
    return index == kAfter ? std::optional<uint32_t>(stray) : std::nullopt;
  };
  config.StrayRun = c.inARow;
  TStartedUnit unit;
  ASSERT_NO_FATAL_FAILURE(StartOnUnit(config, c.serial, unit));
  radarsim::TRadarSimEngine* engine = unit.engine;
  const QString logFile = RadarLogFileName(
      c.serial ? SerialLogSuffix(MainWindow->CurrentRadar()->strComNumber) : QStringLiteral("5"));
  ASSERT_NO_FATAL_FAILURE(RecordUntil(*engine, 800));
  EXPECT_EQ(engine->StraysSent(), c.inARow);
  EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked) << "the recording runs on";
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine->WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  // Position k holds the unit's trace kFirst + k; there is no blank trace.
  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(ExpectedFile(), *engine, kFirst);
  EXPECT_EQ(saved.Zero, 0) << "no blank trace";
  EXPECT_EQ(saved.Received, int64_t{saved.LastReceived} - kFirst + 1);
  EXPECT_GT(saved.LastReceived, kAfter + 200) << "the traces after the stray";
  if (c.withoutAck) {
    EXPECT_TRUE(engine->Acks().empty());
  } else {
    ExpectAcknowledged(*engine, saved.Received);
  }
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();
  QFile log(logFile);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  EXPECT_EQ(QString::fromLatin1(log.readAll()).contains(QStringLiteral("Trace number %1 came ").arg(stray & 0xFFFF)),
            !c.numberStored);
}

INSTANTIATE_TEST_SUITE_P(
    Link, StrayTraceOnALinkThatStays,
    ::testing::Values(TLiveStrayCase{"BehindTheCountWithoutAcknowledgements", false, true, -3000},
                      TLiveStrayCase{"AheadWaitingForAcknowledgements", false, false, 20000},
                      TLiveStrayCase{"TenBehindWithoutAcknowledgements", false, true, -10, 1, true},
                      TLiveStrayCase{"SerialBehindTheCount", true, false, -3000},
                      TLiveStrayCase{"SerialAheadWithoutAcknowledgements", true, true, 20000},
                      TLiveStrayCase{"ThreeHundredAheadWithoutAcknowledgements", false, true, 300},
                      TLiveStrayCase{"TwoInARowAheadWithoutAcknowledgements", false, true, 20000, 2},
                      TLiveStrayCase{"TwoInARowBehindWaitingForAcknowledgements", false, false, -3000, 2}),
    [](const ::testing::TestParamInfo<TLiveStrayCase>& info) { return info.param.name; });

// A new start after a link was lost while no recording ran is the unit's own:
// a recording, F2, the link lost for 3 s (the unit may restart meanwhile),
// Ctrl+N and F2. The unit numbers each start's traces from 1: the new profile
// begins with its first trace of that start, and every trace it sends stands
// at its place, with acknowledgements, without them, and with a unit that
// sends a trace again when no acknowledgement came for it.
struct TNewStartCase {
  const char* name;
  uint8_t withoutAck;
  int resendAfterMs;
  bool restartsWhileDown;
};

class NewStartAfterALinkLostWhileStopped : public ResumedRecording,
                                           public ::testing::WithParamInterface<TNewStartCase> {};

TEST_P(NewStartAfterALinkLostWhileStopped, TheNewProfileBeginsWithTheUnitsFirstTraceOfThatStart) {
  const TNewStartCase& c = GetParam();
  radarsim::TSimConfig config = NumberingUnit(1, 5);
  config.CountsEachStart = true;
  config.WithoutAck = c.withoutAck;
  config.ResendUnackedAfterMs = c.resendAfterMs;
  radarsim::TTcpRadarSim sim(config);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 400));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  const QString firstFile = window->Caption();

  // The link is lost for three seconds while nothing records.
  engine.SetSilent(true);
  sim.Drop(false);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }, kUserBound));
  const auto lostAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(ServeUntil([&] { return std::chrono::steady_clock::now() - lostAt >= std::chrono::seconds(3); },
                         kUserBound));
  if (c.restartsWhileDown) engine.Restart();
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }, kUserBound));

  // Ctrl+N, F2.
  TMenuItem* create = TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut('N', {ssCtrl}));
  ASSERT_NE(create, nullptr);
  create->Click();
  window = MainWindow->ActiveRadargramWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->Caption(), firstFile) << "a new profile";
  const uint32_t firstOfStart = c.restartsWhileDown ? 1 : engine.LastTraceDelivered() + 1;
  const size_t acksBefore = engine.Acks().size();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= 300; }, kUserBound));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();
  ASSERT_EQ(engine.NumberOf(firstOfStart), 1u) << "the unit's first trace of that start";

  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(window->Caption(), engine, firstOfStart);
  EXPECT_EQ(saved.Zero, 0) << "no blank trace";
  ASSERT_FALSE(saved.Indexes.empty());
  EXPECT_EQ(saved.Indexes.front(), firstOfStart);
  EXPECT_GE(saved.Received, 300);
  if (c.withoutAck == 0) {
    EXPECT_TRUE(engine.WaitUntil([&](const radarsim::TRadarSimEngine& s) {
      return s.Acks().size() - acksBefore == static_cast<size_t>(saved.Received);
    })) << saved.Received << " traces in the profile, " << engine.Acks().size() - acksBefore << " acknowledged";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, NewStartAfterALinkLostWhileStopped,
    ::testing::Values(TNewStartCase{"WithoutAcknowledgements", 1, 0, false},
                      TNewStartCase{"WaitingForAcknowledgements", 0, 0, false},
                      TNewStartCase{"SendingUnacknowledgedTracesAgain", 0, 300, false},
                      TNewStartCase{"RestartedWhileDown", 0, 0, true}),
    [](const ::testing::TestParamInfo<TNewStartCase>& info) { return info.param.name; });

// One blank trace for a gap is told in the singular, on the status line and
// in the radar's log: the unit measures nothing while out of reach, and the
// first trace it sends after the resume does not arrive whole.
TEST_F(ResumedRecording, OneBlankTraceIsToldAsOne) {
  radarsim::TSimConfig unit = Unit(0);
  unit.Format = radarsim::tfReadydata3;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 300));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  // Back, the unit sends nothing until the resume, then 250 traces.
  engine.Configure([](radarsim::TSimConfig& c) { c.TraceLimit = 250; });
  engine.CorruptNextTraces(1);
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  ASSERT_TRUE(ServeUntil([] { return ToldBlankTraces() >= 0; }, kUserBound)) << StatusReport().toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Resumed: a \\d+ s gap, 1 blank trace\\.$"))
                  .match(StatusReport())
                  .hasMatch())
      << StatusReport().toStdString();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  QFile log(RadarLogFileName(QStringLiteral("5")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  const QString logged = QString::fromLatin1(log.readAll());
  EXPECT_TRUE(logged.contains(QStringLiteral(", while the connection was lost. 1 blank trace stands for it.")))
      << logged.toStdString();
  EXPECT_EQ(StoredTraces(ExpectedFile(), 0).Zero, 1);
}


// A unit whose power is lost and comes back while its link is down (a battery
// change) holds its defaults when the link returns: its own step between the
// window codes and a wheel multiplier of 1. The recording resumes on it only once it holds
// the recording's parameters again, so every trace the profile stores after
// the resume was made with them: the simulated ground's reflections at the
// recording's times, its traces the recording's wheel step apart. The unit's
// count begins anew. A unit whose link alone was lost resumes as it was.
struct TRestartCase {
  const char* name;
  radarsim::TTraceFormat format;
  uint8_t withoutAck;
  bool restarts;
  // A single-board unit, which keeps its recording on its card: a trace lost
  // on the returned link would have the backup replayed at the stop, but a
  // unit that restarted keeps no more than its new run there.
  bool board = false;
};

// What the recordings of a unit that restarts share.
class RestartedUnitRecording : public ResumedRecording {
protected:
  // A unit over the modelled ground, a trace every 5 ms.
  static radarsim::TSimConfig ModelledUnit(const TRestartCase& c) {
    radarsim::TSimConfig unit = Unit(0);
    unit.Format = c.format;
    unit.WithoutAck = c.withoutAck;
    unit.TraceIntervalMs = 5;
    unit.Model = std::make_shared<const radarsim::TSubsurfaceModel>(radarsim::TSubsurfaceModel::DefaultProfile());
    return unit;
  }
  // F2 with the recording's wheel multiplier five pulses a trace, until the
  // unit has sent `traces`; what the unit was asked to measure with.
  radarsim::TTraceSpec RecordWithWheelMultiplier(radarsim::TRadarSimEngine& engine, uint32_t traces) {
    Channel0()->Settings()->SetWheelMult(5);
    RecordUntil(engine, traces);
    return engine.TraceSpecOf(1);
  }
  // The unit on a serial line, found at the start, records as above.
  void RecordOnSerialUnit(radarsim::TPtyRadarSim& sim, uint32_t traces, radarsim::TTraceSpec& recorded) {
    ASSERT_TRUE(sim.Ok());
    StartWithUsbRadar(sim);
    ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
    recorded = RecordWithWheelMultiplier(sim.Engine(), traces);
  }
  // The traces a unit measuring with `recorded` makes, by their samples: its
  // trace k of every index up to `last`.
  static std::map<std::vector<int32_t>, uint32_t> TracesMadeWith(const radarsim::TTraceSpec& recorded, uint32_t last) {
    std::map<std::vector<int32_t>, uint32_t> made;
    for (uint32_t k = 1; k <= last; ++k) {
      radarsim::TTraceSpec spec = recorded;
      spec.Index = k;
      made.emplace(ExpectedSamples(spec), k);
    }
    return made;
  }
  // Every trace the profile holds that is not blank is one of `made`; the
  // traces from position `from` on that are.
  static int64_t ExpectEveryTraceMadeWith(const QString& file, const std::map<std::vector<int32_t>, uint32_t>& made,
                                          int64_t from) {
    int64_t after = 0;
    VisitSavedTraces(file, [&](int64_t k, const int32_t* trace, int longTrace, bool zero) {
      if (zero) return true;
      const size_t n = std::min(made.begin()->first.size(), static_cast<size_t>(longTrace));
      std::vector<int32_t> samples(trace, trace + n);
      samples.resize(made.begin()->first.size(), 0);
      if (made.find(samples) == made.end()) {
        ADD_FAILURE() << "position " << k << " holds a trace not made with the recording's settings";
        return false;
      }
      after += k >= from ? 1 : 0;
      return true;
    });
    return after;
  }
};

class UnitRestartedDuringTheOutage : public RestartedUnitRecording,
                                     public ::testing::WithParamInterface<TRestartCase> {};

TEST_P(UnitRestartedDuringTheOutage, EveryTraceStoredAfterTheResumeIsMadeWithTheRecordingsSettings) {
  const TRestartCase& c = GetParam();
  radarsim::TTcpRadarSim sim(ModelledUnit(c), c.board ? radarsim::BoardGreeting(7, crsConfigured, 0)
                                                      : radarsim::ModemGreeting());
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  // Over a second and a half: the program has seen the unit's rate.
  const radarsim::TTraceSpec recorded = RecordWithWheelMultiplier(engine, 300);
  ASSERT_NEAR(recorded.TraceStepM, 5 * 0.03147, 1e-9) << "five wheel pulses a trace";
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const int64_t beforeLoss = Channel0()->NumTraces();
  const size_t commandsAtLoss = engine.Received().size();
  if (c.restarts) {
    engine.Restart();
    ASSERT_NE(engine.TraceSpecOf(1).TimeStepNs, recorded.TimeStepNs) << "the unit's defaults are not the recording's";
  }
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  // The unit's traces after the resume (a unit that kept running numbered on
  // before it, for no program: blank traces stand for those).
  const uint32_t sentAtResume = engine.TracesSent();
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesSent() >= sentAtResume + 100; }, kUserBound));
  if (c.board) engine.CorruptNextTraces(1);
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesSent() >= sentAtResume + 200; }, kUserBound))
      << "sent " << engine.TracesSent() - sentAtResume << " since the resume";
  EXPECT_TRUE(StatusReport().startsWith(QStringLiteral("Resumed"))) << StatusReport().toStdString();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  const uint32_t measured = engine.TracesSent() + engine.TracesNeverDelivered();
  const int64_t after = ExpectEveryTraceMadeWith(ExpectedFile(), TracesMadeWith(recorded, measured), beforeLoss);
  EXPECT_GE(after, 150) << "traces after the resume";
  // On the returned link: the unit that restarted was given the recording's
  // parameters again and started; the one that kept them resumed as it was.
  std::vector<uint8_t> sinceLoss;
  const std::vector<radarsim::TSimCommand> received = engine.Received();
  for (size_t k = commandsAtLoss; k < received.size(); ++k) sinceLoss.push_back(received[k].Code);
  const auto count = [&](uint8_t code) { return std::count(sinceLoss.begin(), sinceLoss.end(), code); };
  EXPECT_EQ(count(bcpLoadData), c.restarts ? 1 : 0);
  EXPECT_EQ(count(bcpLoadFileHeader), c.restarts ? 1 : 0);
  EXPECT_EQ(count(bcpStart), c.restarts ? 1 : 0);
  EXPECT_EQ(count(bcpResumeTransfer), c.restarts ? 0 : 1);
  if (c.restarts) {
    // Every trace the restarted unit handed over after its new start is
    // stored, its first included, one after the other: its count began anew
    // and measures no gap. A trace it sent broken leaves a blank at its place.
    const TNumberedTraces after = ExpectTracesAtTheirNumbers(ExpectedFile(), engine, 1, beforeLoss);
    EXPECT_EQ(after.Zero, static_cast<int64_t>(engine.CorruptedTraces().size()));
    ASSERT_FALSE(after.Indexes.empty());
    EXPECT_EQ(after.Indexes.front(), 1u) << "the unit's first trace after its start";
  }
  if (c.board) {
    QFile log(RadarLogFileName(QStringLiteral("5")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    EXPECT_TRUE(QString::fromLatin1(log.readAll())
                    .contains(QStringLiteral("The backup is not replayed: the unit restarted during the recording")));
  }
}

INSTANTIATE_TEST_SUITE_P(Units, UnitRestartedDuringTheOutage,
                         ::testing::Values(TRestartCase{"WaitingForAcknowledgements", radarsim::tfReadydata2, 0, true},
                                           TRestartCase{"WithoutAcknowledgements", radarsim::tfReadydata2, 1, true},
                                           TRestartCase{"Numbered", radarsim::tfReadydata3, 0, true},
                                           TRestartCase{"NumberedWithoutAcknowledgements", radarsim::tfReadydata3, 1,
                                                        true},
                                           TRestartCase{"SingleBoardNumbered", radarsim::tfReadydata3, 0, true, true},
                                           TRestartCase{"LinkAloneLost", radarsim::tfReadydata2, 0, false},
                                           TRestartCase{"LinkAloneLostNumbered", radarsim::tfReadydata3, 0, false}),
                         [](const ::testing::TestParamInfo<TRestartCase>& info) { return info.param.name; });

// A restarted unit is given the recording's settings again on the returned
// link, and the link is lost right after them, before the start: on the next
// return the unit holds them but has no run (it streams only after a start).
// It is started, not resumed, and the recording goes on.
TEST_F(UnitRestartedDuringTheOutage, ALinkLostBeforeTheStartOfAUnitGivenItsSettingsAgainStartsItAtTheNextReturn) {
  radarsim::TSimConfig unit = ModelledUnit({"", radarsim::tfReadydata2, 0, true});
  unit.ResumesOnlyItsRun = true;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  const radarsim::TTraceSpec recorded = RecordWithWheelMultiplier(engine, 100);
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const int64_t beforeLoss = Channel0()->NumTraces();
  engine.Restart();
  // The link drops as the file header, the last of the settings, arrives.
  engine.Configure([](radarsim::TSimConfig& u) { u.CutsLinkOn = {bcpLoadFileHeader}; });
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([&] { return engine.LinkCuts() == 1; }, kUserBound))
      << "the settings were not given again: " << StatusReport().toStdString();
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }, kUserBound));
  ASSERT_FALSE(TMainWindowProbe::Commands().RunChecked);
  const size_t commandsAtCut = engine.Received().size();
  engine.Configure([](radarsim::TSimConfig& u) { u.CutsLinkOn.clear(); });
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= beforeLoss + 150; }, kUserBound))
      << "stored " << Channel0()->NumTraces() - beforeLoss << " since the loss, " << StatusReport().toStdString();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  std::vector<uint8_t> since;
  const std::vector<radarsim::TSimCommand> received = engine.Received();
  for (size_t k = commandsAtCut; k < received.size(); ++k) since.push_back(received[k].Code);
  EXPECT_EQ(std::count(since.begin(), since.end(), bcpStart), 1) << "started";
  EXPECT_EQ(std::count(since.begin(), since.end(), bcpResumeTransfer), 0) << "not resumed";
  EXPECT_EQ(std::count(since.begin(), since.end(), bcpLoadData), 0) << "it holds the settings given before the cut";
  const uint32_t measured = engine.TracesSent() + engine.TracesNeverDelivered();
  EXPECT_GE(ExpectEveryTraceMadeWith(ExpectedFile(), TracesMadeWith(recorded, measured), beforeLoss), 150);
}

// A unit that restarted during the outage and does not take the recording's
// parameters again: the recording does not resume on it. It stays as the
// loss's stop saved it, and the user is told why and what was kept.
TEST_F(UnitRestartedDuringTheOutage, AUnitThatDoesNotTakeTheSettingsAgainLeavesTheRecordingStoppedAndSaysWhy) {
  radarsim::TTcpRadarSim sim(ModelledUnit({"", radarsim::tfReadydata2, 0, true}));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  const radarsim::TTraceSpec recorded = RecordWithWheelMultiplier(engine, 60);
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  ASSERT_TRUE(ServeUntil([] { return TDialogScript::Shown().size() == 1; }, kUserBound));
  const int64_t beforeLoss = Channel0()->NumTraces();
  engine.Restart();
  engine.Configure([](radarsim::TSimConfig& u) { u.Unanswered.insert(bcpLoadData); });
  TDialogScript::QueueAnswer(mrOk);
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TDialogScript::Shown().size() == 2; }, kUserBound));
  const TShownDialog told = TDialogScript::Shown()[1];
  EXPECT_EQ(told.Text,
            QStringLiteral("The connection to the GPR returned, but the recording does not resume: the GPR no longer "
                           "holds the recording's settings (it was restarted meanwhile) and did not take them "
                           "again.\r\nThe %1 traces recorded before are kept in the file %2.")
                .arg(beforeLoss)
                .arg(ExpectedFile()));
  EXPECT_EQ(told.Icon, UINT{MB_ICONWARNING});
  EXPECT_EQ(StatusReport(), QStringLiteral("The recording stopped: the GPR does not hold its settings."));
  Application->ProcessMessages();
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_EQ(TMainWindowProbe::RunMenuItem()->Caption(), QStringLiteral("Start"));
  EXPECT_NE(MainWindow->CurrentRadar(), nullptr) << "the unit is there, the recording not resumed on it";
  EXPECT_FALSE(engine.Streaming());
  EXPECT_EQ(engine.CountReceived(bcpStart), 1u) << "the recording's start only";
  EXPECT_EQ(engine.CountReceived(bcpResumeTransfer), 0u);
  EXPECT_EQ(Channel0()->NumTraces(), beforeLoss);
  T2Dview saved(nullptr);
  ASSERT_TRUE(saved.LoadFromFile(ExpectedFile()));
  EXPECT_EQ(saved.NumTraces(), beforeLoss);
  EXPECT_EQ(ExpectEveryTraceMadeWith(ExpectedFile(), TracesMadeWith(recorded, engine.TracesSent()), 0), beforeLoss);
}

// A unit of another type answering on the returned link (another unit put on
// it during the outage): the recording does not resume on it, and the status
// line names the box's reason, not another.
TEST_F(UnitRestartedDuringTheOutage, AUnitOfAnotherTypeOnTheReturnedLinkIsToldAsSuchInTheBoxAndTheStatusLine) {
  radarsim::TTcpRadarSim sim(ModelledUnit({"", radarsim::tfReadydata2, 0, true}));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  RecordWithWheelMultiplier(engine, 60);
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  ASSERT_TRUE(ServeUntil([] { return TDialogScript::Shown().size() == 1; }, kUserBound));
  const int64_t beforeLoss = Channel0()->NumTraces();
  ASSERT_EQ(Channel0()->Settings()->GetTypeGPR(), 2);
  // Another unit on the link: it holds no load of the recording's.
  engine.Restart();
  engine.Configure([](radarsim::TSimConfig& u) { u.RadarType = 3; });
  TDialogScript::QueueAnswer(mrOk);
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TDialogScript::Shown().size() == 2; }, kUserBound));
  EXPECT_EQ(TDialogScript::Shown()[1].Text,
            QStringLiteral("The connection to the GPR returned, but the recording does not resume: the GPR that "
                           "answered is of another type than the one the recording's traces were made with.\r\nThe "
                           "%1 traces recorded before are kept in the file %2.")
                .arg(beforeLoss)
                .arg(ExpectedFile()));
  EXPECT_EQ(StatusReport(), QStringLiteral("The recording stopped: the GPR is of another type."));
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_EQ(Channel0()->NumTraces(), beforeLoss);
}

// A serial unit that restarted while its recording was stopped (its line
// stayed): F2 goes on with the recording in the same window, and the unit is
// given the recording's parameters again, not left with its defaults.
TEST_F(UnitRestartedDuringTheOutage, ASerialUnitThatRestartedGoesOnWithTheRecordingsSettingsAfterF2) {
  radarsim::TPtyRadarSim sim(ModelledUnit({"", radarsim::tfReadydata2, 0, true}));
  radarsim::TTraceSpec recorded;
  ASSERT_NO_FATAL_FAILURE(RecordOnSerialUnit(sim, 100, recorded));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();
  const int64_t first = Channel0()->NumTraces();
  ASSERT_TRUE(FileExists(ExpectedFile()));

  engine.Restart();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked) << "the recording goes on in its window";
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= first + 150; }, kUserBound))
      << "stored " << Channel0()->NumTraces();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();
  const uint32_t measured = engine.TracesSent() + engine.TracesNeverDelivered();
  EXPECT_GE(ExpectEveryTraceMadeWith(ExpectedFile(), TracesMadeWith(recorded, measured), first), 150);
}

// The user activates another profile's window while the link is down: the
// recording goes on in the window that was recording, with that window's
// settings (given again to a unit that restarted meanwhile), and the window the
// user activated stays active and unchanged, its traces, settings and file.
class AnotherWindowActiveDuringTheOutage : public UnitRestartedDuringTheOutage {};

TEST_P(AnotherWindowActiveDuringTheOutage, TheRecordingGoesOnInItsOwnWindowWithItsSettings) {
  const TRestartCase& c = GetParam();
  radarsim::TTcpRadarSim sim(ModelledUnit(c));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  const QString otherFile = data + QStringLiteral("other.dezo");
  // Recorded with a wheel multiplier of 2, the recording's is 5.
  ASSERT_NO_FATAL_FAILURE(WriteOtherProfile(otherFile, 2));
  const QByteArray otherBytes = ReadFileBytes(otherFile);
  MainWindow->OpenFiles({otherFile});
  auto* other = dynamic_cast<TView2DForm*>(MainWindow->ActiveMDIChild());
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, window);
  ActivateFromWindowMenu(window);
  ASSERT_EQ(MainWindow->ActiveRadargramWindow(), window);
  const radarsim::TTraceSpec recorded = RecordWithWheelMultiplier(engine, 100);
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const int64_t beforeLoss = Channel0()->NumTraces();

  ActivateFromWindowMenu(other);
  ASSERT_EQ(MainWindow->ActiveRadargramWindow(), other);
  const T2Dview& shown = *other->GetView2DByIndx(0);
  const TSettingData& header = *shown.Settings();
  ASSERT_EQ(header.GetWheelMult(), 2);
  const auto state = [&] {
    return std::make_tuple(shown.NumTraces(), shown.GetNeedForSave(), header.GetTypeGPR(), header.GetSpanIndex(),
                           header.GetSpanWidth(), header.GetWheelMult(), header.GetStacking(), header.GetLongTrace(),
                           other->Caption());
  };
  const auto before = state();
  if (c.restarts) engine.Restart();
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  ASSERT_EQ(MainWindow->RunChild(), window) << "the recording goes on in its own window";
  EXPECT_EQ(MainWindow->ActiveRadargramWindow(), other) << "the window the user activated stays active";
  const uint32_t sentAtResume = engine.TracesSent();
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesSent() >= sentAtResume + 200; }, kUserBound));
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= beforeLoss + 150; }, kUserBound))
      << "stored " << Channel0()->NumTraces() - beforeLoss << " since the loss";
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  const uint32_t measured = engine.TracesSent() + engine.TracesNeverDelivered();
  EXPECT_GE(ExpectEveryTraceMadeWith(ExpectedFile(), TracesMadeWith(recorded, measured), beforeLoss), 150);
  EXPECT_EQ(engine.CountReceived(bcpLoadData), c.restarts ? 2u : 1u);
  EXPECT_TRUE(state() == before) << "the other window holds " << shown.NumTraces() << " traces";
  EXPECT_EQ(ReadFileBytes(otherFile), otherBytes) << "the other profile is not written";
}

INSTANTIATE_TEST_SUITE_P(Units, AnotherWindowActiveDuringTheOutage,
                         ::testing::Values(TRestartCase{"LinkAloneLost", radarsim::tfReadydata2, 0, false},
                                           TRestartCase{"UnitRestarted", radarsim::tfReadydata2, 0, true}),
                         [](const ::testing::TestParamInfo<TRestartCase>& info) { return info.param.name; });

// A serial unit that restarts while it records, its line up all along, holds
// its defaults and sends nothing. Its ping answers no longer report the
// recording's load: it is given the recording's parameters again and started
// anew, as a unit that restarted during an outage, and the recording goes on
// in its window with traces made with them. The status line tells it.
class SerialUnitRestartsWhileItRecords : public UnitRestartedDuringTheOutage {};

TEST_P(SerialUnitRestartsWhileItRecords, TheUnitIsGivenTheRecordingsSettingsAgainAndTheRecordingGoesOn) {
  const TRestartCase& c = GetParam();
  radarsim::TPtyRadarSim sim(ModelledUnit(c));
  radarsim::TTraceSpec recorded;
  ASSERT_NO_FATAL_FAILURE(RecordOnSerialUnit(sim, 100, recorded));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  engine.Restart();
  const size_t commandsAtRestart = engine.Received().size();
  ASSERT_NE(engine.TraceSpecOf(1).TimeStepNs, recorded.TimeStepNs) << "the unit's defaults are not the recording's";
  const int64_t atRestart = Channel0()->NumTraces();
  const uint32_t sentAtRestart = engine.TracesSent();
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesSent() >= sentAtRestart + 200; }, kUserBound))
      << "sent " << engine.TracesSent() - sentAtRestart << " since the restart";
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= atRestart + 150; }, kUserBound));
  EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_EQ(MainWindow->RunChild(), window);
  EXPECT_EQ(StatusReport(), QStringLiteral("The GPR restarted and took its settings again."));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  const uint32_t measured = engine.TracesSent() + engine.TracesNeverDelivered();
  EXPECT_GE(ExpectEveryTraceMadeWith(ExpectedFile(), TracesMadeWith(recorded, measured), atRestart), 150);
  const std::vector<radarsim::TSimCommand> received = engine.Received();
  std::vector<uint8_t> since;
  for (size_t k = commandsAtRestart; k < received.size(); ++k) since.push_back(received[k].Code);
  const auto count = [&](uint8_t code) { return std::count(since.begin(), since.end(), code); };
  EXPECT_EQ(count(bcpLoadData), 1);
  EXPECT_EQ(count(bcpStart), 1);
  EXPECT_EQ(count(bcpResumeTransfer), 0);
  EXPECT_TRUE(TDialogScript::Shown().empty());
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
  QFile log(MainWindow->CurrentRadar()->Log().FileName());
  const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
  EXPECT_EQ(logged.count(QStringLiteral("The unit restarted during the recording: it was given the recording's "
                                        "parameters again and started anew")),
            1)
      << log.fileName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Units, SerialUnitRestartsWhileItRecords,
                         ::testing::Values(TRestartCase{"WaitingForAcknowledgements", radarsim::tfReadydata2, 0, true},
                                           TRestartCase{"WithoutAcknowledgements", radarsim::tfReadydata2, 1, true},
                                           TRestartCase{"Numbered", radarsim::tfReadydata3, 0, true}),
                         [](const ::testing::TestParamInfo<TRestartCase>& info) { return info.param.name; });

// A unit that restarts while it records, its link up all along, and measures
// at once with its defaults: no ping goes out while traces flow, but its
// count begins anew. That is a restart as its ping answer would tell it: its
// traces wait, it is given the recording's settings again and started anew
// (the status line says so), and the recording goes on; every trace the
// profile stores is made with the recording's settings. On TCP and on a
// serial line.
struct TLiveRestartCase {
  const char* name;
  bool serial;
  uint8_t withoutAck;
};

class CountBegunAnewOnALinkThatStays : public RestartedUnitRecording,
                                       public ::testing::WithParamInterface<TLiveRestartCase> {
protected:
  static TRestartCase Numbered(const TLiveRestartCase& c) { return {c.name, radarsim::tfReadydata3, c.withoutAck, true}; }
};

TEST_P(CountBegunAnewOnALinkThatStays, TheUnitIsGivenTheRecordingsSettingsAgainAndItsDefaultsAreNotStored) {
  const TLiveRestartCase& c = GetParam();
  std::unique_ptr<radarsim::TTcpRadarSim> tcp;
  std::unique_ptr<radarsim::TPtyRadarSim> pty;
  radarsim::TRadarSimEngine* engine = nullptr;
  radarsim::TTraceSpec recorded;
  if (c.serial) {
    pty = std::make_unique<radarsim::TPtyRadarSim>(ModelledUnit(Numbered(c)));
    ASSERT_NO_FATAL_FAILURE(RecordOnSerialUnit(*pty, 400, recorded));
    engine = &pty->Engine();
  } else {
    tcp = std::make_unique<radarsim::TTcpRadarSim>(ModelledUnit(Numbered(c)));
    ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(*tcp));
    engine = &tcp->Engine();
    recorded = RecordWithWheelMultiplier(*engine, 400);
  }
  // Two seconds by time: the program has seen the unit's rate.
  const int64_t atRestart = Channel0()->NumTraces();
  const size_t commandsAtRestart = engine->Received().size();
  engine->Restart();
  engine->StartStreaming();
  ASSERT_NE(engine->TraceSpecOf(1).TimeStepNs, recorded.TimeStepNs) << "the unit's defaults are not the recording's";
  const auto since = [&] {
    std::vector<uint8_t> codes;
    const std::vector<radarsim::TSimCommand> received = engine->Received();
    for (size_t k = commandsAtRestart; k < received.size(); ++k) codes.push_back(received[k].Code);
    return codes;
  };
  ASSERT_TRUE(ServeUntil(
      [&] {
        const std::vector<uint8_t> codes = since();
        return std::count(codes.begin(), codes.end(), bcpStart) > 0;
      },
      kUserBound))
      << "the unit was not started anew";
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= atRestart + 200; }, kUserBound));
  EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_EQ(StatusReport(), QStringLiteral("The GPR restarted and took its settings again."));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine->WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  const std::vector<uint8_t> codes = since();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), bcpLoadData), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), bcpStart), 1);
  const uint32_t measured = engine->TracesSent() + engine->TracesNeverDelivered();
  EXPECT_GE(ExpectEveryTraceMadeWith(ExpectedFile(), TracesMadeWith(recorded, measured), atRestart), 150);
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Units, CountBegunAnewOnALinkThatStays,
                         ::testing::Values(TLiveRestartCase{"Tcp", false, 0},
                                           TLiveRestartCase{"TcpWithoutAcknowledgements", false, 1},
                                           TLiveRestartCase{"Serial", true, 0}),
                         [](const ::testing::TestParamInfo<TLiveRestartCase>& info) { return info.param.name; });

// A serial unit that restarts while it records and does not take the
// recording's parameters again: the recording stops as F2 stops it, keeps and
// saves what it holds, and the user is told why.
TEST_F(SerialUnitRestartsWhileItRecords, AUnitThatDoesNotTakeTheSettingsAgainStopsTheRecordingAndSaysWhy) {
  radarsim::TPtyRadarSim sim(ModelledUnit({"", radarsim::tfReadydata2, 0, true}));
  radarsim::TTraceSpec recorded;
  ASSERT_NO_FATAL_FAILURE(RecordOnSerialUnit(sim, 60, recorded));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  engine.Restart();
  engine.Configure([](radarsim::TSimConfig& u) { u.Unanswered.insert(bcpLoadData); });
  TDialogScript::QueueAnswer(mrOk);
  ASSERT_TRUE(ServeUntil([] { return TDialogScript::Shown().size() == 1; }, kUserBound));
  const int64_t kept = Channel0()->NumTraces();
  EXPECT_EQ(TDialogScript::Shown()[0].Text,
            QStringLiteral("The recording stopped: the GPR no longer holds the recording's settings (it was restarted "
                           "meanwhile) and did not take them again.\r\nThe %1 traces recorded before are kept in the "
                           "file %2.")
                .arg(kept)
                .arg(ExpectedFile()));
  EXPECT_EQ(TDialogScript::Shown()[0].Icon, UINT{MB_ICONWARNING});
  EXPECT_TRUE(StatusReport().startsWith(QStringLiteral("The recording stopped: the GPR does not hold its settings.")))
      << StatusReport().toStdString();
  ExpectStoppedAndSaved();
  EXPECT_FALSE(engine.Streaming());
  EXPECT_EQ(engine.CountReceived(bcpStart), 1u) << "the recording's start only";
  T2Dview saved(nullptr);
  ASSERT_TRUE(saved.LoadFromFile(ExpectedFile()));
  EXPECT_EQ(saved.NumTraces(), kept);
  EXPECT_EQ(ExpectEveryTraceMadeWith(ExpectedFile(), TracesMadeWith(recorded, engine.TracesSent()), 0), kept);
}

// F2 on a profile that holds traces goes on only with a unit that records as
// they were recorded. Another antenna unit connected since the stop (its ping
// answers tell its type) is refused with a message that says why, whether it
// would measure over the profile's time window or another: nothing is sent to
// the unit, nothing is appended, the saved profile stays as it is. A unit of
// the profile's type goes on as before.
struct TAnotherUnitCase {
  const char* name;
  uint8_t typeAfter;
  // The message, "" where the recording goes on.
  const char* told;
};

// What the status line says of the refusal: the box's reason, short.
const QString kNotStartedOtherType = QStringLiteral("The recording does not start: the GPR is of another type.");

class F2WithAnotherUnit : public RecordingRoad, public ::testing::WithParamInterface<TAnotherUnitCase> {};

TEST_P(F2WithAnotherUnit, IsRefusedWithTheReasonAndAUnitOfTheSameTypeGoesOn) {
  const TAnotherUnitCase& c = GetParam();
  radarsim::TPtyRadarSim sim(Unit(0));
  ASSERT_TRUE(sim.Ok());
  StartWithUsbRadar(sim);
  ASSERT_NE(MainWindow->CurrentRadar(), nullptr);
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 50));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();
  const int64_t recorded = Channel0()->NumTraces();
  const QByteArray saved = ReadFileBytes(ExpectedFile());
  ASSERT_FALSE(saved.isEmpty());
  // The messages name the unit table's windows at the profile's span index.
  ASSERT_EQ(Channel0()->Settings()->GetTypeGPR(), 2);
  ASSERT_EQ(Channel0()->Settings()->GetSpanIndex(), 2);

  engine.Configure([&](radarsim::TSimConfig& u) { u.RadarType = c.typeAfter; });
  ASSERT_TRUE(ServeUntil([&] { return MainWindow->CurrentRadar()->RadarType() == c.typeAfter; }, kUserBound));
  const size_t loads = engine.CountReceived(bcpLoadData), starts = engine.CountReceived(bcpStart);
  const QString told = QString::fromLatin1(c.told);
  if (!told.isEmpty()) TDialogScript::QueueAnswer(mrOk);
  ASSERT_NO_FATAL_FAILURE(PressF2());
  if (told.isEmpty()) {
    ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
    ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= recorded + 30; }, kUserBound));
    ASSERT_NO_FATAL_FAILURE(PressF2());
    EXPECT_TRUE(TDialogScript::Shown().empty());
    ExpectStoppedAndSaved();
    return;
  }
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, told);
  EXPECT_EQ(shown[0].Icon, UINT{MB_ICONWARNING});
  EXPECT_EQ(StatusReport(), kNotStartedOtherType);
  EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
  EXPECT_FALSE(MainWindow->RadarStarted());
  EXPECT_EQ(TMainWindowProbe::RunMenuItem()->Caption(), QStringLiteral("Start"));
  EXPECT_FALSE(TMainWindowProbe::RunMenuItem()->Checked());
  ExpectFileCommandsAfterStop();
  EXPECT_EQ(engine.CountReceived(bcpLoadData), loads);
  EXPECT_EQ(engine.CountReceived(bcpStart), starts);
  EXPECT_FALSE(engine.Streaming());
  EXPECT_EQ(Channel0()->NumTraces(), recorded);
  EXPECT_EQ(ReadFileBytes(ExpectedFile()), saved);
}

// The same on a Wi-Fi unit: the unit of another type comes on a new link
// after the stop. Every way of starting (F2, the menu's item, the tool bar's
// Run button) is offered, and each gives the refusal with its reason; a unit
// of the profile's type goes on.
class F2WithAnotherWiFiUnit : public RecordingRoad, public ::testing::WithParamInterface<TAnotherUnitCase> {};

TEST_P(F2WithAnotherWiFiUnit, IsRefusedWithTheReasonByEveryStartAndAUnitOfTheSameTypeGoesOn) {
  const TAnotherUnitCase& c = GetParam();
  radarsim::TTcpRadarSim sim(Unit(0));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 50));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();
  const int64_t recorded = Channel0()->NumTraces();
  const QByteArray saved = ReadFileBytes(ExpectedFile());
  ASSERT_FALSE(saved.isEmpty());
  ASSERT_EQ(Channel0()->Settings()->GetTypeGPR(), 2);
  ASSERT_EQ(Channel0()->Settings()->GetSpanIndex(), 2);

  // The link goes while nothing records, and the unit that answers when it
  // returns is another.
  engine.Configure([&](radarsim::TSimConfig& u) { u.RadarType = c.typeAfter; });
  sim.Drop(true);
  ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() == nullptr; }, kUserBound));
  ASSERT_TRUE(ServeUntil(
      [&] { return MainWindow->CurrentRadar() && MainWindow->CurrentRadar()->RadarType() == c.typeAfter; },
      kUserBound));
  Application->ProcessMessages();
  ASSERT_TRUE(TDialogScript::Shown().empty());
  const QString told = QString::fromLatin1(c.told);
  if (told.isEmpty()) {
    ASSERT_NO_FATAL_FAILURE(PressF2());
    ASSERT_TRUE(TMainWindowProbe::Commands().RunChecked);
    ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= recorded + 30; }, kUserBound));
    ASSERT_NO_FATAL_FAILURE(PressF2());
    EXPECT_TRUE(TDialogScript::Shown().empty());
    ExpectStoppedAndSaved();
    return;
  }
  const size_t loads = engine.CountReceived(bcpLoadData), starts = engine.CountReceived(bcpStart);
  EXPECT_TRUE(TMainWindowProbe::RunMenuItem()->Enabled()) << "Run is not offered";
  EXPECT_TRUE(TMainWindowProbe::ToolBar()->RunButton->Enabled()) << "the Run button is not offered";
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"F2", [] { TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 1, {}))->Click(); }},
      {"the menu's item", [] { TMainWindowProbe::RunMenuItem()->Click(); }},
      {"the Run button", [] { TMainWindowProbe::ToolBar()->RunButton->Click(); }},
  };
  for (const auto& [how, start] : ways) {
    SCOPED_TRACE(how);
    TDialogScript::Reset();
    TDialogScript::QueueAnswer(mrOk);
    ASSERT_NE(TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 1, {})), nullptr);
    start();
    Application->ProcessMessages();
    const auto shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), 1u) << "nothing said";
    EXPECT_EQ(shown[0].Text, told);
    EXPECT_EQ(shown[0].Icon, UINT{MB_ICONWARNING});
    EXPECT_EQ(StatusReport(), kNotStartedOtherType);
    EXPECT_FALSE(TMainWindowProbe::Commands().RunChecked);
    EXPECT_FALSE(MainWindow->RadarStarted());
    EXPECT_EQ(TMainWindowProbe::RunMenuItem()->Caption(), QStringLiteral("Start"));
    EXPECT_TRUE(TMainWindowProbe::RunMenuItem()->Enabled()) << "the next start says why again";
  }
  ExpectFileCommandsAfterStop();
  EXPECT_EQ(engine.CountReceived(bcpLoadData), loads);
  EXPECT_EQ(engine.CountReceived(bcpStart), starts);
  EXPECT_FALSE(engine.Streaming());
  EXPECT_EQ(Channel0()->NumTraces(), recorded);
  EXPECT_EQ(ReadFileBytes(ExpectedFile()), saved);
}

// The units that come after the stop: the one the profile was recorded with,
// and two of another type.
const TAnotherUnitCase kAnotherUnits[] = {
    TAnotherUnitCase{"SameType", 2, ""},
    TAnotherUnitCase{"AnotherTypeOverTheSameWindow", 5,
                         "The recording does not start: the GPR cannot record with this profile's settings.\r\nThe "
                         "profile's traces were recorded with Unit02 over a time window of 133.25 ns; the GPR "
                         "connected is Unit05, which would measure over 133.25 ns.\r\nCreate a new profile to record with this "
                         "GPR."},
    TAnotherUnitCase{"AnotherTypeOverAnotherWindow", 3,
                         "The recording does not start: the GPR cannot record with this profile's settings.\r\nThe "
                         "profile's traces were recorded with Unit02 over a time window of 133.25 ns; the GPR "
                         "connected is Unit03, which would measure over 32 ns.\r\nCreate a new profile to record with this "
                         "GPR."}};

INSTANTIATE_TEST_SUITE_P(Units, F2WithAnotherUnit, ::testing::ValuesIn(kAnotherUnits),
                         [](const ::testing::TestParamInfo<TAnotherUnitCase>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Units, F2WithAnotherWiFiUnit, ::testing::ValuesIn(kAnotherUnits),
                         [](const ::testing::TestParamInfo<TAnotherUnitCase>& info) { return info.param.name; });

// ---- Where a unit's traces stand: each moment of a recording ------------------------------------

// What a saved profile holds, position by position: the unit's trace index
// each stores among `made` (by its samples), 0 for a blank trace, -1 for a
// trace made otherwise.
std::vector<int64_t> StoredIndexes(const QString& file, const std::map<std::vector<int32_t>, uint32_t>& made) {
  std::vector<int64_t> out;
  T2Dview loaded(nullptr);
  EXPECT_TRUE(loaded.LoadFromFile(file)) << file.toStdString();
  const int longTrace = loaded.Settings()->GetLongTrace();
  const int32_t* raw = loaded.RawData.Data();
  if (longTrace <= 0 || !raw || made.empty()) return out;
  const size_t n = std::min(made.begin()->first.size(), static_cast<size_t>(longTrace));
  for (int64_t k = 0; k < loaded.NumTraces(); ++k) {
    const int32_t* trace = raw + static_cast<size_t>(k) * static_cast<size_t>(longTrace);
    if (std::all_of(trace, trace + longTrace, [](int32_t v) { return v == 0; })) {
      out.push_back(0);
      continue;
    }
    std::vector<int32_t> samples(trace, trace + n);
    samples.resize(made.begin()->first.size(), 0);
    const auto found = made.find(samples);
    out.push_back(found == made.end() ? -1 : int64_t{found->second});
  }
  return out;
}

// The first trace the unit measured once it had received its last start.
uint32_t FirstMeasuredAfterTheStart(const radarsim::TRadarSimEngine& unit, uint32_t from, uint32_t to) {
  const std::vector<radarsim::TSimClock::time_point> starts = unit.ReceivedAt(bcpStart);
  if (starts.empty()) return 0;
  for (uint32_t index = from; index <= to; ++index)
    if (unit.MeasuredAt(index) >= starts.back()) return index;
  return 0;
}

// The GGA fixes a saved profile holds by position (its "trace=sentence"
// lines name position p as p + 1), in degrees north and east, read from the
// sentences as written: "ddmm.mmmmmm,N" and "dddmm.mmmmmm,E".
struct TStoredFix {
  double North = 0;
  double East = 0;
};
std::map<int64_t, TStoredFix> StoredFixes(const QString& file) {
  std::map<int64_t, TStoredFix> fixes;
  T2Dview loaded(nullptr);
  EXPECT_TRUE(loaded.LoadFromFile(file)) << file.toStdString();
  const auto degrees = [](const QString& value, const QString& hemisphere, int degreeDigits) {
    const double whole = value.left(degreeDigits).toDouble();
    const double minutes = value.mid(degreeDigits).toDouble();
    const double d = whole + minutes / 60.0;
    return hemisphere == QStringLiteral("S") || hemisphere == QStringLiteral("W") ? -d : d;
  };
  for (const QString& line : loaded.Settings()->NMEIStrings) {
    bool named = false;
    const int64_t name = line.section(u'=', 0, 0).toLongLong(&named);
    const QStringList fields = line.section(u'=', 1).split(u',');
    if (!named || fields.size() < 6 || !fields[0].endsWith(QStringLiteral("GGA"))) continue;
    fixes[name - 1] = {degrees(fields[2], fields[3], 2), degrees(fields[4], fields[5], 3)};
  }
  return fixes;
}

// The distance between two fixes on a sphere of the WGS84 equatorial radius
// (the haversine), in metres.
double MetresBetween(const TStoredFix& a, const TStoredFix& b) {
  constexpr double kRadius = 6378137.0;
  const double rad = std::numbers::pi / 180.0;
  const double dNorth = (b.North - a.North) * rad;
  const double dEast = (b.East - a.East) * rad;
  const double h = std::pow(std::sin(dNorth / 2), 2) +
                   std::cos(a.North * rad) * std::cos(b.North * rad) * std::pow(std::sin(dEast / 2), 2);
  return 2 * kRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// A unit of the simulator's default trace format (0x66: a 7-bit sequence
// number, no 16-bit count) measuring a trace every 100 ms by time, its GPS
// receiver walking 0.5 m north a trace, loses its link for a while during a
// recording and measures on. The resume gives the outage the blank traces of
// the traces measured during it (within one), and every stored trace stands
// at its place: position p holds the unit's trace p + 1, whose fix lies
// p x 0.5 m from the first.
class SequencedUnitOutage : public ResumedRecording, public ::testing::WithParamInterface<int> {};

TEST_P(SequencedUnitOutage, TheOutageGetsTheBlanksOfTheTracesMeasuredDuringIt) {
  radarsim::TSimConfig unit = Unit(0);
  unit.TraceIntervalMs = 100;
  unit.MeasuresWhileSilent = true;
  const radarsim::TGpsWalk walk{48.1173, 11.5167, 0.5};
  radarsim::ApplyGpsWalk(unit, walk);
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  ASSERT_EQ(engine.Config().Format, radarsim::tfReadydata2);
  // Eight seconds by time: the program sees the unit's rate.
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 80));
  const uint32_t undelivered = engine.TracesNeverDelivered();
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const auto lostAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(ServeUntil(
      [&] { return std::chrono::steady_clock::now() - lostAt >= std::chrono::seconds(GetParam()); },
      kUserBound + std::chrono::seconds(GetParam())));
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  const uint32_t measuredDuring = engine.TracesNeverDelivered() - undelivered;
  const uint32_t sentAtResume = engine.TracesSent();
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesSent() >= sentAtResume + 30; }, kUserBound));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  int64_t blanks = 0;
  int64_t stored = 0;
  std::vector<int64_t> storedAt;
  int64_t elsewhere = 0;
  VisitSavedTraces(ExpectedFile(), [&](int64_t k, const int32_t* trace, int longTrace, bool zero) {
    if (zero) {
      ++blanks;
      return true;
    }
    ++stored;
    storedAt.push_back(k);
    const uint32_t index = static_cast<uint32_t>(k + 1);
    const std::vector<int32_t> expected = ExpectedSamples(engine.TraceSpecOf(index));
    const auto n = std::min<ptrdiff_t>(std::ssize(expected), longTrace);
    if (!std::equal(expected.begin(), expected.begin() + n, trace) && ++elsewhere <= 5)
      ADD_FAILURE() << "position " << k << " (" << 0.5 * static_cast<double>(k)
                    << " m from the first fix) does not hold the unit's trace " << index << " (" << blanks
                    << " blank traces before it)";
    return true;
  });
  EXPECT_EQ(elsewhere, 0) << "traces not at their places";
  EXPECT_NEAR(static_cast<double>(blanks), static_cast<double>(measuredDuring), 1.0)
      << "the traces the unit measured during the outage";
  EXPECT_GT(stored, 100);
  EXPECT_TRUE(StatusReport().startsWith(QStringLiteral("Resumed: a "))) << StatusReport().toStdString();

  // Every stored trace's fix lies at its place: position k, k x 0.5 m north
  // of the first trace's fix, within 0.5 m. Blank traces hold no trace of
  // the unit's, and no fix is looked for at theirs.
  const std::map<int64_t, TStoredFix> fixes = StoredFixes(ExpectedFile());
  ASSERT_TRUE(fixes.count(0)) << "the first trace's fix";
  int64_t misplaced = 0;
  for (const int64_t k : storedAt) {
    const auto fix = fixes.find(k);
    if (fix == fixes.end()) {
      if (++misplaced <= 5) ADD_FAILURE() << "position " << k << " holds a trace without its fix";
      continue;
    }
    const double along = MetresBetween(fixes.at(0), fix->second);
    if (std::abs(along - 0.5 * static_cast<double>(k)) > 0.5 || fix->second.North < fixes.at(0).North) {
      if (++misplaced <= 5)
        ADD_FAILURE() << "position " << k << "'s fix lies " << along << " m from the first, not "
                      << 0.5 * static_cast<double>(k) << " m";
    }
  }
  EXPECT_EQ(misplaced, 0) << "of " << storedAt.size() << " stored traces";
}

INSTANTIATE_TEST_SUITE_P(Link, SequencedUnitOutage, ::testing::Values(6, 30),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "DroppedFor" + std::to_string(info.param) + "s";
                         });

// The same unit moved by its wheel: its 7-bit numbers cannot tell how many
// traces it measured during the outage. No blank trace stands for the gap,
// and the resume says that the traces after it do not stand at their
// distance, on the status line and in the radar's log.
TEST_F(ResumedRecording, ASequencedUnitMovedByItsWheelSaysTheTracesAfterTheGapDoNotStandAtTheirDistance) {
  radarsim::TSimConfig unit = Unit(0);
  unit.TraceIntervalMs = 20;
  unit.MeasuresWhileSilent = true;
  radarsim::TTcpRadarSim sim(unit);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  TSettingData& settings = *window->GetView2DByIndx(0)->Settings();
  settings.SetRunMode(rmWheel);
  settings.SetTopoType(ttWheel);
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 100));
  const uint32_t undelivered = engine.TracesNeverDelivered();
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  ASSERT_TRUE(ServeUntil([&] { return engine.TracesNeverDelivered() - undelivered >= 150; }, kUserBound));
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  const QRegularExpression told(
      QStringLiteral("^Resumed after a \\d+ s gap; the traces after it do not stand at their distance\\.$"));
  ASSERT_TRUE(ServeUntil([&] { return told.match(StatusReport()).hasMatch(); }, kUserBound))
      << StatusReport().toStdString();
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();
  const TStoredTraces stored = StoredTraces(ExpectedFile(), 0);
  EXPECT_EQ(stored.Zero, 0) << "no blank trace for a gap that cannot be measured";
  QFile log(RadarLogFileName(QStringLiteral("5")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  EXPECT_TRUE(QString::fromLatin1(log.readAll())
                  .contains(QStringLiteral("The GPR's trace numbers do not tell how many traces it measured "
                                           "meanwhile: no blank traces stand for the gap, and the traces after it do "
                                           "not stand at their distance along the line.")));
}

// F2 while the unit already measures on its own with its defaults (it was
// restarted and streams at once): the unit is given the profile's load and
// started before the recording takes any trace. No blank stands before the
// start's first trace, which is stored, and every stored trace is measured
// with the profile's load. On TCP with acknowledgements and on a serial line.
struct TOwnStreamCase {
  const char* name;
  bool serial;
};

class F2WhileTheUnitStreams : public RestartedUnitRecording, public ::testing::WithParamInterface<TOwnStreamCase> {};

TEST_P(F2WhileTheUnitStreams, NoBlankEveryTraceWithTheProfilesLoadAndTheStartsFirstStored) {
  const TOwnStreamCase& c = GetParam();
  radarsim::TSimConfig config = ModelledUnit({c.name, radarsim::tfReadydata2, 0, true});
  config.StreamsAtPowerUp = true;
  TStartedUnit unit;
  ASSERT_NO_FATAL_FAILURE(StartOnUnit(config, c.serial, unit));
  radarsim::TRadarSimEngine* engine = unit.engine;
  // The unit restarts and measures at once with its defaults.
  engine->Restart();
  const uint32_t sentBefore = engine->TracesSent();
  ASSERT_TRUE(ServeUntil([&] { return engine->TracesSent() >= sentBefore + 50; }, kUserBound));
  const radarsim::TTraceSpec recorded = RecordWithWheelMultiplier(*engine, engine->TracesSent() + 200);
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine->WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  const uint32_t measured = engine->TracesSent() + engine->TracesNeverDelivered() + 1;
  const uint32_t first = FirstMeasuredAfterTheStart(*engine, 1, measured);
  ASSERT_GT(first, 1U) << "the unit measured before the start";
  const std::vector<int64_t> stored = StoredIndexes(ExpectedFile(), TracesMadeWith(recorded, measured));
  ASSERT_GE(stored.size(), 150U);
  EXPECT_EQ(stored.front(), int64_t{first}) << "the profile begins with the start's first trace";
  for (size_t p = 0; p < stored.size(); ++p)
    ASSERT_EQ(stored[p], int64_t{first} + static_cast<int64_t>(p))
        << "position " << p << (stored[p] == 0 ? " is blank" : stored[p] < 0 ? " holds a trace of another load" : "");
}

INSTANTIATE_TEST_SUITE_P(Units, F2WhileTheUnitStreams,
                         ::testing::Values(TOwnStreamCase{"TcpWaitingForAcknowledgements", false},
                                           TOwnStreamCase{"Serial", true}),
                         [](const ::testing::TestParamInfo<TOwnStreamCase>& info) { return info.param.name; });

// A unit restarts on a link that stays while it records, and streams at once
// with its defaults, numbering its traces from 30001 (and on across starts):
// it is given the recording's load and started again; the profile holds the
// traces before the restart, then the start's first trace and those after it,
// no trace measured before that start and no blank.
TEST_F(RestartedUnitRecording, AUnitRestartedOnALiveLinkNumberingFromElsewhereGoesOnWithItsStartsFirstTrace) {
  radarsim::TSimConfig config = ModelledUnit({"", radarsim::tfReadydata3, 0, true});
  radarsim::TTcpRadarSim sim(config);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  const radarsim::TTraceSpec recorded = RecordWithWheelMultiplier(engine, 400);
  engine.Configure([](radarsim::TSimConfig& c) {
    c.StreamsAtPowerUp = true;
    c.FirstNumber = 30001;
  });
  const uint32_t lastOfTheFirstRun = engine.LastTraceDelivered() + 50;
  const size_t startsBefore = engine.ReceivedAt(bcpStart).size();
  engine.Restart();
  ASSERT_TRUE(ServeUntil([&] { return engine.ReceivedAt(bcpStart).size() > startsBefore; }, kUserBound))
      << "the unit was not started again";
  const int64_t atStart = Channel0()->NumTraces();
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= atStart + 200; }, kUserBound));
  EXPECT_EQ(StatusReport(), QStringLiteral("The GPR restarted and took its settings again."));
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  const uint32_t measured = std::max(engine.TracesSent() + 1, lastOfTheFirstRun);
  const uint32_t first = FirstMeasuredAfterTheStart(engine, 1, measured);
  ASSERT_GE(first, 1U);
  const std::vector<int64_t> stored = StoredIndexes(ExpectedFile(), TracesMadeWith(recorded, measured));
  // The first run: traces 1 .. before, then the start's.
  size_t p = 0;
  while (p < stored.size() && stored[p] == static_cast<int64_t>(p) + 1) ++p;
  ASSERT_GE(p, 400U) << "the traces before the restart";
  ASSERT_LT(p, stored.size());
  EXPECT_EQ(stored[p], int64_t{first}) << "after the first run's traces, the start's first (position " << p << ")";
  for (size_t q = p; q < stored.size(); ++q)
    ASSERT_EQ(stored[q], int64_t{first} + static_cast<int64_t>(q - p))
        << "position " << q << (stored[q] == 0 ? " is blank" : stored[q] < 0 ? " holds a trace of another load" : "");
}

// The unit's count begins anew while it keeps its load (its link up all
// along): the program makes sure of the load and the recording goes on with
// every trace the unit handed over stored once, in order, no blank for any -
// with and without acknowledgements, the count beginning again at 0 or 5000,
// and with a unit that sends a trace again 300 ms after it went out
// unacknowledged.
struct TCountAnewCase {
  const char* name;
  uint8_t withoutAck;
  uint32_t from;
  int resendAfterMs;
};

class CountBegunAnewWithItsLoad : public ResumedRecording, public ::testing::WithParamInterface<TCountAnewCase> {};

TEST_P(CountBegunAnewWithItsLoad, EveryTraceHandedOverIsStoredOnceAndNoneIsBlank) {
  const TCountAnewCase& c = GetParam();
  radarsim::TSimConfig config = NumberingUnit(1, 5);
  config.WithoutAck = c.withoutAck;
  config.ResendUnackedAfterMs = c.resendAfterMs;
  radarsim::TTcpRadarSim sim(config);
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  // Two seconds by time: the program has seen the unit's rate.
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 400));
  const size_t loadsBefore = engine.CountReceived(bcpLoadData);
  // A unit slow to answer which load it holds: the traces held meanwhile wait
  // longer than it waits for their acknowledgements.
  if (c.resendAfterMs > 0) engine.Configure([](radarsim::TSimConfig& s) { s.Unanswered.insert(bcpPing2); });
  engine.BeginCountAnew(c.from);
  if (c.resendAfterMs > 0) {
    ASSERT_TRUE(ServeUntil([&] { return engine.TracesSentAgain() > 0; }, kUserBound)) << "no trace sent again";
    engine.Configure([](radarsim::TSimConfig& s) { s.Unanswered.erase(bcpPing2); });
  }
  const int64_t atAnew = Channel0()->NumTraces();
  ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= atAnew + 400; }, kUserBound));
  EXPECT_TRUE(TMainWindowProbe::Commands().RunChecked);
  ASSERT_NO_FATAL_FAILURE(PressF2());
  ASSERT_TRUE(engine.WaitUntil([](const radarsim::TRadarSimEngine& s) { return !s.Streaming(); }));
  Application->ProcessMessages();

  EXPECT_EQ(engine.CountReceived(bcpLoadData), loadsBefore) << "the unit kept its load";
  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(ExpectedFile(), engine, 1);
  EXPECT_EQ(saved.Zero, 0) << "no blank trace";
  EXPECT_EQ(saved.Received, int64_t{saved.LastReceived});
  EXPECT_GT(saved.LastReceived, 800U);
  EXPECT_TRUE(TDialogScript::Shown().empty()) << TDialogScript::Shown().front().Text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Units, CountBegunAnewWithItsLoad,
                         ::testing::Values(TCountAnewCase{"AtZeroWaitingForAcknowledgements", 0, 0, 0},
                                           TCountAnewCase{"AtZeroWithoutAcknowledgements", 1, 0, 0},
                                           TCountAnewCase{"At5000WaitingForAcknowledgements", 0, 5000, 0},
                                           TCountAnewCase{"SendingUnacknowledgedTracesAgain", 0, 0, 300}),
                         [](const ::testing::TestParamInfo<TCountAnewCase>& info) { return info.param.name; });

// A unit moved by its wheel, its count at 65200 when the recording starts,
// loses its link for 3 s across the wrap of its count and holds its load: the
// blank traces are exactly the traces it measured meanwhile, and every later
// trace stands at its number's place.
TEST_F(ResumedRecording, ByTheWheelAnOutageAcrossTheWrapGetsExactlyTheTracesMissed) {
  constexpr uint32_t kFirst = 65200;
  radarsim::TTcpRadarSim sim(NumberingUnit(kFirst, 5));
  ASSERT_NO_FATAL_FAILURE(StartOnWiFiUnit(sim));
  radarsim::TRadarSimEngine& engine = sim.Engine();
  TSettingData& settings = *window->GetView2DByIndx(0)->Settings();
  settings.SetRunMode(rmWheel);
  settings.SetTopoType(ttWheel);
  ASSERT_NO_FATAL_FAILURE(RecordUntil(engine, 100));
  ASSERT_NO_FATAL_FAILURE(LoseTheLink(sim));
  const uint32_t lastBefore = engine.LastTraceDelivered();
  ASSERT_LT(lastBefore, 65536U) << "the count wrapped before the outage";
  const uint32_t undelivered = engine.TracesNeverDelivered();
  const auto lostAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(ServeUntil([&] { return std::chrono::steady_clock::now() - lostAt >= std::chrono::seconds(3); },
                         kUserBound));
  ASSERT_GT(lastBefore + engine.TracesNeverDelivered() - undelivered, 65536U) << "the outage crosses the wrap";
  engine.SetSilent(false);
  ASSERT_TRUE(ServeUntil([] { return TMainWindowProbe::Commands().RunChecked.load(); }, kUserBound));
  ASSERT_NO_FATAL_FAILURE(StopAfterAcks(engine, 300));

  const TNumberedTraces saved = ExpectTracesAtTheirNumbers(ExpectedFile(), engine, kFirst);
  EXPECT_GE(saved.Zero, 500) << "the outage is in the profile";
  EXPECT_EQ(saved.Zero + saved.Received, int64_t{saved.LastReceived} - kFirst + 1);
  EXPECT_GT(saved.LastReceived, 65536U + 300U) << "traces after the wrap were recorded";
}

}  // namespace recording_road_test
