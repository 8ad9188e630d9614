// The online display end to end: the real radar set and its reader threads
// against simulated units on pseudo-terminals and on loopback TCP, the radargram
// window as the recording window, and its paint thread painting while the
// traces arrive.

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/online_stages.h"
#include "radar/radar_set.h"
#include "radar/tcp_probe.h"
#include "radargram/display_pipeline.h"
#include "radargram/online_strip.h"
#include "radargram/view2d_form.h"
#include "tests/radar/radar_test_support.h"
#include "tests/radar/sim_expectations.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <memory>
#include <set>
#include <vector>

namespace view2d_online_link_test {

// Each wait in these tests gives up after this bound, so a lost trace or a stuck painter ends as a
// failed assertion, not as a hang.
constexpr std::chrono::milliseconds kBound = kPatience;
// Used both as the unit's trace limit and as the count the tests wait for. The two must agree:
// waiting for more than a unit may send would run into the bound.
constexpr uint32_t kTraces = 200;

// The radar set finds the window's channels for its load-data commands and
// hands the traces to it.
class TOnlineRadarShell : public TFakeRadarShell {
public:
  // The atomic is read once into a local, so the null check and the call see the same pointer even
  // if the test clears the child in between.
  HWND CurrentChildHandle() const override {
    TView2DForm* const window = child;
    return window ? window->Handle() : nullptr;
  }
  IRadarSetWindow* CurChildWindow() const override { return child; }
  // Goes from radar to slot to channel settings. The answer is null while no radar control is set,
  // for a radar without a slot (negative index) and while no window is open.
  TSettingData* ActiveChannelFor(const TRadar& radar) const override {
    const int slot = control ? control->GetIndexRadar(&radar) : -1;
    TView2DForm* const window = child;
    return window && slot >= 0 ? window->ChannelSettings(slot) : nullptr;
  }
  // The reader threads ask for it while the test opens the window.
  std::atomic<TView2DForm*> child{nullptr};
  // Not owned. It points into the fixture's radar set and is filled in by SetUp.
  const TControlRadar* control = nullptr;
};

// The tests pass mode 0, channel 0 and count 1 for a unit on its own; a pair is mode 1 on channel
// 0 and mode 2 on channel 1, both with count 2. The serial differs for each unit.
radarsim::TSimConfig Unit(uint8_t mode, uint8_t channel, uint8_t count, uint16_t serial) {
  radarsim::TSimConfig c;
  c.MasterSlaveMode = mode;
  c.Channel = channel;
  c.RadarCount = count;
  c.SerialNumber = serial;
  c.RadarType = Unit02;
  c.TraceLimit = kTraces;
  c.TraceIntervalMs = 1;
  return c;
}

// A test starts its simulated units, creates a radar for each, then calls Record to open and start
// the window, AwaitAndStop to wait for the data, and Stop before it compares stored traces and
// strips with what the engines say they sent. The helpers use fatal assertions, which leave only
// the helper itself, so the tests wrap Record and AwaitAndStop in ASSERT_NO_FATAL_FAILURE.
class View2DOnlineLink : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterOnlineStages();
    radarShell.control = &set.ControlRadar;
  }
  // Undoes SetUp and Record. The window is still null when a test failed before Record created it,
  // hence the check before Free.
  void TearDown() override {
    // The radars' readers hand traces to the window and ask for it until they
    // stop: they stop first, as the program stops its readers before its
    // windows go.
    radarShell.child = nullptr;
    env.shell.controlRadar = nullptr;
    set.ActiveRadar.RadarFree();
    if (window) window->Free();
    UnregisterOnlineStages();
  }
  // The window of the set, prepared and recording, its paint thread running.
  void Record(int channels) {
    // The set is finished after the test has created its radars and before the window is made,
    // which gets the radar control and the channel count through the shell first.
    set.FinishSet();
    Application->ProcessMessages();
    env.shell.controlRadar = &set.ControlRadar;
    env.shell.countRadarFromMaster = channels;
    window = env.Create(channels);
    ASSERT_FALSE(env.shell.errorNewCreate);
    for (int i = 0; i < channels; ++i) {
      TSettingData& s = *window->ChannelSettings(i);
      s.SetOverStep(5);  // 200 samples
      s.SetRunMode(rmCont);
      window->GetView2DByIndx(i)->FirstTrace = true;
    }
    // The window is published to the reader threads only now, after its channels have their sample
    // count, run mode and first-trace flag.
    radarShell.child = window;
    radarShell.Record(window);
    env.shell.runChild = window;
    env.shell.runActionChecked = true;
    window->PrepareForRunning();
    env.shell.radarStarted = true;
    // The painter is resumed before the radars are told to send, so it already runs when the first
    // trace arrives.
    TView2DFormProbe::OnlinePaintThread(*window)->SleepTm = 20;
    TView2DFormProbe::OnlinePaintThread(*window)->Resume();
    set.ControlRadar.StartAllRadarGetData();
  }
  // Waits until the slot's unit has sent every trace, the channel holds them and
  // the painter has caught up; then stops the set.
  void AwaitAndStop(int slot, radarsim::TRadarSimEngine& sim, uint32_t traces) {
    // Returns with the recording still on; the tests call Stop themselves. That lets them change
    // the layout or clear the picture while the set is running.
    const T2Dview* store = window->GetView2DByIndx(slot);
    TRadar* radar = set.ControlRadar.SlotRadar(slot);
    ASSERT_TRUE(ProcessMessagesUntil(
        [&] {
          // Equal paint and receive marks alone would not do, since the painter can catch up in
          // the middle of the transfer. The two counts make sure that the whole series has been
          // sent and stored first.
          return sim.TracesSent() >= traces && store->NumTraces() >= traces &&
                 radar->LastPaint.load() == radar->LastRecived.load();
        },
        kBound))
        << "stored " << store->NumTraces() << ", painted " << radar->LastPaint.load() << " of "
        << radar->LastRecived.load();
    // MaxNumTraces is one past the last stored trace, as the loops below use it, so the receive
    // mark is such an end value too.
    EXPECT_EQ(radar->LastRecived.load(), store->MaxNumTraces());
  }
  // Both run flags drop before the radars are stopped, and the messages still queued are handled
  // afterwards. The window stays open, so its channels and strips can be checked.
  void Stop() {
    env.shell.runActionChecked = false;
    radarShell.runActionChecked = false;
    set.ControlRadar.StopAllRadarGetData();
    Application->ProcessMessages();
  }
  // The channel holds exactly the unit's traces 1..traces in order.
  void ExpectStored(int slot, const radarsim::TRadarSimEngine& sim, uint32_t traces) {
    const T2Dview* store = window->GetView2DByIndx(slot);
    ASSERT_EQ(store->NumTraces(), static_cast<int64_t>(traces));
    EXPECT_TRUE(store->GetNeedForSave());
    EXPECT_TRUE(store->Settings()->WasStarted);
    const int longTrace = store->Settings()->GetLongTrace();
    for (uint32_t k = 0; k < traces; ++k) {
      // The store counts from MinNumTraces and the unit from 1, so k = 0 pairs the first stored
      // trace with the unit's trace 1, and k = 199 the last with trace 200.
      const int32_t* stored = store->IndexTraces.Trace(store->MinNumTraces() + k);
      ASSERT_NE(stored, nullptr) << k;
      const std::vector<int32_t> expected = ExpectedSamples(sim.TraceSpecOf(k + 1));
      // Only the samples both sides have are compared; the unit's trace and the channel's trace
      // length may differ.
      const size_t n = std::min(expected.size(), static_cast<size_t>(longTrace));
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(stored[i], expected[i]) << "trace " << k + 1 << " sample " << i;
    }
  }
  // With the stages off, every strip column is the stacked trace through the
  // palette scale.
  void ExpectStripColumns(int slot) {
    const T2Dview* store = window->GetView2DByIndx(slot);
    const TSettingData& s = *store->Settings();
    TBitmap& strip = *TView2DFormProbe::OnlineStrips(*window).Full[static_cast<size_t>(slot)];
    const int longTrace = s.GetLongTrace();
    std::vector<int32_t> divisors;
    // A divisor depends on the sample's index and the settings, not on the trace, so one list
    // serves all columns.
    for (int i = 0; i < longTrace; ++i) divisors.push_back(display_pipeline::GetStackingDivisor(i, s));
    int drawn = 0;
    for (int64_t t = store->MinNumTraces(); t < store->MaxNumTraces(); ++t) {
      // Works on a copy, because the division changes the samples in place and the stored trace
      // must stay as received.
      std::vector<int32_t> trace(store->IndexTraces.Trace(t), store->IndexTraces.Trace(t) + longTrace);
      // A trace without signal is left undivided.
      if (online_strip::HoldsSignal(trace)) online_strip::DivideByDivisors(trace, divisors);
      const int64_t column = TView2DFormProbe::OnlineStrips(*window).Column(slot, t);
      for (int r = 0; r < longTrace; ++r) {
        // Zero lands on 127, the middle of the 0 to 255 palette range. A scaled sample of -127
        // gives 0, 128 gives 255, and 200 gives 327, which is clamped to 255. In the default
        // rounding mode halves go to the even number: 0.5 becomes 127.5 and then 128, -0.5 becomes
        // 126.5 and then 126.
        const long double v = std::nearbyint(static_cast<long double>(trace[static_cast<size_t>(r)]) * s.NrmCoef + 127);
        const int expected = static_cast<int>(std::clamp<long double>(v, 0, 255));
        ASSERT_EQ(strip.ScanLine(r)[column], expected) << "trace " << t << " row " << r;
        // Counts the pixels that differ from the zero index, so that a strip matching only because
        // everything is flat still fails below.
        drawn += expected != online_strip::ZeroIndex;
      }
    }
    EXPECT_GT(drawn, 0) << "the traces show";
  }

  TRadargramEnv env;
  TOnlineRadarShell radarShell;
  THooksScope hooks{&radarShell, nullptr};
  std::vector<std::unique_ptr<radarsim::TPtyRadarSim>> ptys;
  std::unique_ptr<radarsim::TTcpRadarSim> tcp;
  // Declared after the simulators, the shell and the hooks, so it is destroyed before them: the
  // radars go while their links and the shell still exist.
  TRadarSet set;
  TView2DForm* window = nullptr;
};

TEST_F(View2DOnlineLink, ASerialRadarFillsItsChannelAndThePainterCatchesUp) {
  ptys.push_back(std::make_unique<radarsim::TPtyRadarSim>(Unit(0, 0, 1, 601)));
  ASSERT_TRUE(ptys[0]->Ok());
  ASSERT_TRUE(set.ActiveRadar.CreateRadar(QString::fromStdString(ptys[0]->SlavePath())));
  ASSERT_NO_FATAL_FAILURE(Record(1));
  ASSERT_NO_FATAL_FAILURE(AwaitAndStop(0, ptys[0]->Engine(), kTraces));
  Stop();
  ExpectStored(0, ptys[0]->Engine(), kTraces);
  ExpectStripColumns(0);
}

TEST_F(View2DOnlineLink, AWiFiRadarFillsItsChannelAndThePainterCatchesUp) {
  tcp = std::make_unique<radarsim::TTcpRadarSim>(Unit(0, 0, 1, 602), radarsim::ModemGreeting());
  ASSERT_TRUE(tcp->Ok());
  radarShell.probeResult.reset();
  // The simulator picks the port, and CreateRadar below is given only the word WIFI. The shell
  // therefore has to know the port, and the probe has to succeed, before the radar is created.
  radarShell.wifiPort = tcp->Port();
  ASSERT_NE(CheckTcpRadar(QStringLiteral("127.0.0.1"), tcp->Port(), TTcpProbeTimeouts{5000, 1000}), nullptr);
  ASSERT_TRUE(set.ActiveRadar.CreateRadar(QStringLiteral("WIFI")));
  ASSERT_NO_FATAL_FAILURE(Record(1));
  ASSERT_NO_FATAL_FAILURE(AwaitAndStop(0, tcp->Engine(), kTraces));
  Stop();
  ExpectStored(0, tcp->Engine(), kTraces);
  ExpectStripColumns(0);
}

TEST_F(View2DOnlineLink, AMasterAndASlaveFillTwoChannels) {
  ptys.push_back(std::make_unique<radarsim::TPtyRadarSim>(Unit(1, 0, 2, 611)));
  ptys.push_back(std::make_unique<radarsim::TPtyRadarSim>(Unit(2, 1, 2, 612)));
  for (const auto& pty : ptys) {
    ASSERT_TRUE(pty->Ok());
    ASSERT_TRUE(set.ActiveRadar.CreateRadar(QString::fromStdString(pty->SlavePath())));
  }
  ASSERT_NO_FATAL_FAILURE(Record(2));
  ASSERT_EQ(set.ControlRadar.GetMasterChannal(), 0);
  ASSERT_NO_FATAL_FAILURE(AwaitAndStop(0, ptys[0]->Engine(), kTraces));
  TRadar* slave = set.ControlRadar.SlotRadar(1);
  ASSERT_NE(slave, nullptr) << "the slave unit stands in channel 1";
  // For the slave only the painter's catching up is awaited, not a trace count; what its channel
  // holds is checked against its own unit below.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return slave->LastPaint.load() == slave->LastRecived.load(); }, kBound));
  Stop();
  ExpectStored(0, ptys[0]->Engine(), kTraces);
  ExpectStripColumns(0);

  // The slave's channel holds its own unit's traces, in the order sent.
  const T2Dview* second = window->GetView2DByIndx(1);
  ASSERT_GT(second->NumTraces(), 0);
  const radarsim::TRadarSimEngine& own = ptys[1]->Engine();
  // Number of the slave unit's trace matched last. It only moves forward, so a stored trace that
  // is repeated or out of order finds no partner.
  uint32_t index = 0;
  for (int64_t t = second->MinNumTraces(); t < second->MaxNumTraces(); ++t) {
    const int32_t first = second->IndexTraces.Trace(t)[0];
    // Steps at least once, then on to the next unit trace with the same first sample, passing over
    // traces the channel did not keep. If it held the unit's traces 1 and 3, index would stop at
    // 1, pass 2 and stop at 3. The assertion ends the search at the last trace sent.
    do {
      ++index;
      ASSERT_LE(index, own.TracesSent()) << "trace " << t << " is not one of the slave unit's, in order";
    } while (ExpectedSamples(own.TraceSpecOf(index))[0] != first);
    // The first sample only finds the candidate; the whole trace is compared here.
    const std::vector<int32_t> expected = ExpectedSamples(own.TraceSpecOf(index));
    for (int i = 0; i < second->Settings()->GetLongTrace() && i < static_cast<int>(expected.size()); ++i)
      ASSERT_EQ(second->IndexTraces.Trace(t)[i], expected[static_cast<size_t>(i)]) << t;
  }
  ExpectStripColumns(1);
}

// The back image of a chart, pixel by pixel (colour only).
std::vector<uint32_t> BackPixels(TChart& chart) {
  TBitmap& back = *chart.BackImage();
  std::vector<uint32_t> pixels(static_cast<size_t>(back.Width()) * static_cast<size_t>(back.Height()));
  // Copied row by row through ScanLine, so nothing is assumed about how the bitmap lays out its
  // rows in memory.
  for (int y = 0; y < back.Height(); ++y)
    std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(back.Width()), back.ScanLine(y),
                static_cast<size_t>(back.Width()) * sizeof(uint32_t));
  // Drops the top byte, which is not colour: 0xFF123456 and 0x00123456 count as the same pixel.
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  return pixels;
}

// The limits are compared exactly, so recomputing them from the same layout must give identical
// doubles.
std::array<double, 6> AxesOf(TChart& chart) {
  return {chart.LeftAxis()->Minimum(),  chart.LeftAxis()->Maximum(), chart.RightAxis()->Minimum(),
          chart.RightAxis()->Maximum(), chart.TopAxis()->Minimum(),  chart.TopAxis()->Maximum()};
}

TEST_F(View2DOnlineLink, WhileRecordingEveryLayoutChangeRepaintsTheGrowingPictures) {
  ptys.push_back(std::make_unique<radarsim::TPtyRadarSim>(Unit(1, 0, 2, 621)));
  ptys.push_back(std::make_unique<radarsim::TPtyRadarSim>(Unit(2, 1, 2, 622)));
  for (const auto& pty : ptys) {
    ASSERT_TRUE(pty->Ok());
    ASSERT_TRUE(set.ActiveRadar.CreateRadar(QString::fromStdString(pty->SlavePath())));
  }
  ASSERT_NO_FATAL_FAILURE(Record(2));
  ASSERT_NO_FATAL_FAILURE(AwaitAndStop(0, ptys[0]->Engine(), kTraces));
  // The units have sent their traces; the recording goes on.
  const auto painted = [&] {
    for (int slot = 0; slot < 2; ++slot) {
      TRadar* radar = set.ControlRadar.SlotRadar(slot);
      if (radar->LastPaint.load() != radar->LastRecived.load()) return false;
    }
    return true;
  };
  // AwaitAndStop looked at slot 0 only; this waits for the slave's channel as well.
  ASSERT_TRUE(ProcessMessagesUntil(painted, kBound));

  struct TStep {
    const char* name;
    std::function<void()> run;
  };
  // The steps build on each other in this order: the second click on the panel button undoes the
  // first, and the width of 820 stays in force for the steps after it.
  const std::vector<TStep> steps = {
      {"pages opened", [&] { window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window)); }},
      {"GPS page",
       [&] { TView2DFormProbe::LeftPageControl(*window)->SetActivePage(TView2DFormProbe::GPSTabSheet(*window)); }},
      {"pages closed", [&] { window->ButtonPanelClick(TView2DFormProbe::ButtonPanel(*window)); }},
      {"window resized",
       [&] {
         env.shell.childAreaWidth = 820;
         window->FormResize(window);
       }},
      {"two columns",
       [&] {
         // The handler is called directly, so the button's state has to be set first.
         TView2DFormProbe::View2ColSpeedButton(*window)->SetDown(true);
         window->View2ColSpeedButtonClick(TView2DFormProbe::View2ColSpeedButton(*window));
       }},
      {"one column",
       [&] {
         TView2DFormProbe::View2ColSpeedButton(*window)->SetDown(false);
         window->View2ColSpeedButtonClick(TView2DFormProbe::View2ColSpeedButton(*window));
       }},
      {"views again", [&] { window->ReCreateViewInterface(); }},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    ASSERT_TRUE(ProcessMessagesUntil(painted, kBound));
    std::array<std::vector<uint32_t>, 2> got;
    std::array<std::array<double, 6>, 2> axes{};
    for (int slot = 0; slot < 2; ++slot) {
      // Picture and axes are taken before the recomputation below, as the step and the running
      // painter left them.
      got[static_cast<size_t>(slot)] = BackPixels(*window->GetChartByIndx(slot));
      axes[static_cast<size_t>(slot)] = AxesOf(*window->GetChartByIndx(slot));
    }
    // If the step left the axes out of date, this call changes them and the comparison with the
    // saved limits fails.
    window->ResizeAxis();
    // A fresh online paint of both channels: cleared, then one painter's pass
    // from the traces next to the cursor.
    for (int slot = 0; slot < 2; ++slot) {
      window->GetChartByIndx(slot)->ClearBackImage();
      window->ShiftLastPaint(slot);
    }
    window->PaintOnlineThread();
    ASSERT_TRUE(painted());
    for (int slot = 0; slot < 2; ++slot) {
      TChart& chart = *window->GetChartByIndx(slot);
      EXPECT_EQ(axes[static_cast<size_t>(slot)], AxesOf(chart)) << "channel " << slot << ": stale axes";
      const std::vector<uint32_t> fresh = BackPixels(chart);
      const std::vector<uint32_t>& shown = got[static_cast<size_t>(slot)];
      // Must hold before std::mismatch, which reads as many pixels from the fresh picture as the
      // shown one has.
      ASSERT_EQ(shown.size(), fresh.size());
      const auto differs = std::mismatch(shown.begin(), shown.end(), fresh.begin());
      EXPECT_TRUE(differs.first == shown.end())
          << "channel " << slot << ": pixel " << (differs.first - shown.begin()) << " differs from a fresh paint";
      const TColor rgb = ColorToRGB(chart.Color());
      // TColor keeps red in the low byte and the bitmap keeps blue there, so the outer bytes
      // change places: 0x112233 becomes 0x332211.
      const uint32_t chartColour = ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
      // Row 5, column 5 of the picture. Two blank pictures would be equal, so one pixel must also
      // differ from the chart's background.
      EXPECT_NE(shown[static_cast<size_t>(5 * chart.BackImage()->Width() + 5)], chartColour)
          << "channel " << slot << " is blank";
    }
  }
  Stop();
}

// The colours the back image of a chart holds.
size_t BackColours(TChart& chart) {
  // The top byte is already masked off, so pixels that differ only there count as one colour.
  const std::vector<uint32_t> pixels = BackPixels(chart);
  return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

// While the unit sends nothing new, a change that clears the chart's picture
// (a palette, a layout) gets the recording drawn again: the painter does not
// wait for the next trace to show it.
TEST_F(View2DOnlineLink, APausedRecordingIsDrawnAgainAfterItsPictureIsCleared) {
  ptys.push_back(std::make_unique<radarsim::TPtyRadarSim>(Unit(0, 0, 1, 631)));
  ASSERT_TRUE(ptys[0]->Ok());
  ASSERT_TRUE(set.ActiveRadar.CreateRadar(QString::fromStdString(ptys[0]->SlavePath())));
  ASSERT_NO_FATAL_FAILURE(Record(1));
  ASSERT_NO_FATAL_FAILURE(AwaitAndStop(0, ptys[0]->Engine(), kTraces));
  TChart& chart = *window->GetChartByIndx(0);
  // More than 16 different colours is the sign of a drawn recording. It has to be reached once
  // before the clears, so that the waits below ask for a state the chart has already shown.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return BackColours(chart) > 16; }, kBound)) << BackColours(chart);

  const std::vector<std::pair<const char*, std::function<void()>>> clears = {
      {"palette", [&] { window->PalMaker1Paint(nullptr); }},
      {"cleared", [&] { chart.ClearBackImage(); }},
  };
  for (const auto& [name, clear] : clears) {
    SCOPED_TRACE(name);
    clear();
    // The unit has reached its trace limit, so no new trace can bring the picture back. A failure
    // here does not end the loop, and the other way of clearing is still tried.
    EXPECT_TRUE(ProcessMessagesUntil([&] { return BackColours(chart) > 16; }, kBound))
        << BackColours(chart) << " colours";
  }
  Stop();
}

}  // namespace view2d_online_link_test
