// A profile of known ground recorded through the program as main starts it (in
// this process, offscreen, its own program folder): the simulated radar sends
// the traces of two layers and three pipes, F2 records 200 of them, F2 saves.
// The stored raw traces show each pipe's hyperbola apex and each layer where
// the ground puts them; in the real window the tool chain and the hyperbola
// overlay find what the ground holds: the migration with the ground's speed
// focuses a pipe's hyperbola, the overlay matches the ground's speed, and the
// windowed background removal takes the direct wave away and keeps the pipes.

#include "acquisition/main_form.h"
#include "acquisition/program_startup.h"
#include "platform/ipc/runtime_folder.h"
#include "platform/rtl/ini_files.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/page_control.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "tests/acquisition/main_window_probe.h"
#include "tests/acquisition/program_tools.h"
#include "tests/acquisition/program_run_fixture.h"
#include "tests/radar/sim_expectations.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/radarsim/sim_links.h"
#include "tests/support/ui_test_support.h"
#include "tools/common_tool.h"
#include "tools/list_of_plugins_form.h"
#include "tools/tool_form.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace modelled_profile_test {

constexpr uint32_t kTraces = 200;

// The ground the unit stands on, as the README's run command records it.
const radarsim::TSubsurfaceModel kGround = radarsim::TSubsurfaceModel::DefaultProfile();

// A block of traces x samples, trace after trace.
struct TBlock {
  int traces = 0;
  int samples = 0;
  std::vector<double> v;
  double At(int t, int s) const {
    if (t < 0 || t >= traces || s < 0 || s >= samples) return 0;
    return v[static_cast<size_t>(t) * static_cast<size_t>(samples) + static_cast<size_t>(s)];
  }
  // Energy of traces t0..t1 and samples s0..s1 (clipped to the block).
  double Energy(int t0, int t1, int s0, int s1) const {
    double e = 0;
    for (int t = std::max(t0, 0); t <= std::min(t1, traces - 1); ++t)
      for (int s = std::max(s0, 0); s <= std::min(s1, samples - 1); ++s) e += At(t, s) * At(t, s);
    return e;
  }
};

TBlock BlockOf(const TSampleBlock& data, const T2Dview& store) {
  TBlock b;
  b.traces = static_cast<int>(store.NumTraces());
  b.samples = store.Settings()->GetLongTrace();
  const int32_t* p = data.Data();
  b.v.assign(p, p + static_cast<size_t>(b.traces) * static_cast<size_t>(b.samples));
  return b;
}

// The peak (largest value times sign) of trace t between samples lo..hi, to a
// fraction of a sample (a parabola through the peak and its neighbours).
double PeakSample(const TBlock& b, int t, int lo, int hi, double sign) {
  int best = lo;
  for (int s = lo; s <= hi; ++s)
    if (sign * b.At(t, s) > sign * b.At(t, best)) best = s;
  const double l = sign * b.At(t, best - 1), c = sign * b.At(t, best), r = sign * b.At(t, best + 1);
  const double den = l - 2 * c + r;
  return den < 0 ? best + 0.5 * (l - r) / den : best;
}

struct TApex {
  double trace = 0;
  double sample = 0;
};
// The hyperbola's apex near (trace, sample): per trace the peak within +-10
// samples of the expected arrival, the apex where that peak comes earliest
// (the middle of a run of equal earliest peaks).
TApex FindApex(const TBlock& b, int trace, int sample, int reach) {
  std::vector<std::pair<int, double>> peaks;
  for (int t = trace - reach; t <= trace + reach; ++t)
    if (t >= 0 && t < b.traces) peaks.emplace_back(t, PeakSample(b, t, sample - 10, sample + 10, 1));
  double earliest = 1e9;
  for (const auto& [t, s] : peaks) earliest = std::min(earliest, s);
  double sum = 0;
  int count = 0;
  for (const auto& [t, s] : peaks)
    if (s <= earliest + 0.05) {
      sum += t;
      ++count;
    }
  return {count ? sum / count : -1, earliest};
}

class ModelledProfile : public TProgramRunTest {
protected:
  QString Saved() const { return data + QStringLiteral("ground_1.dezo"); }
  T2Dview* Channel0() const { return window->GetView2DByIndx(0); }

  // The run command's road: the Wi-Fi radar on loopback with the modelled
  // ground, one wheel pulse per trace (31.47 mm), F2, 200 traces, F2.
  void Record(radarsim::TTcpRadarSim& sim, bool wheelMode) {
    TMemIniFile ini(MainIniFileName());
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("IP address"), QStringLiteral("127.0.0.1"));
    ini.WriteString(QStringLiteral("WIFI"), QStringLiteral("port"), QString::number(sim.Port()));
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastFolder"), data);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("PrefixFiles"), QStringLiteral("ground_"));
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("CountFiles"), 1);
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("OdometerMult"), 1);
    ini.UpdateFile();
    program_tools::StartAsMain({QStringLiteral("create")}, 0);
    ASSERT_NE(MainWindow, nullptr);
    window = MainWindow->ActiveRadargramWindow();
    ASSERT_NE(window, nullptr);
    MainWindow->TimerPingTimer();
    ASSERT_TRUE(ServeUntil([] { return MainWindow->CurrentRadar() != nullptr; }));
    // The survey with the measuring wheel, as the acquisition settings window
    // sets it up: wheel trigger, the wheel as distance source and its pulse.
    if (wheelMode) {
      TSettingData& s = *Channel0()->Settings();
      s.SetRunMode(rmWheel);
      s.SetTopoType(ttWheel);
      s.SetWheelStep(31.47);
    }
    TMenuItem* run = TMainWindowProbe::MainMenu()->FindItemByShortCut(ShortCut(VK_F1 + 1, {}));
    ASSERT_NE(run, nullptr);
    run->Click();
    ASSERT_TRUE(ServeUntil([&] { return Channel0()->NumTraces() >= kTraces; }))
        << "stored " << Channel0()->NumTraces();
    run->Click();
    ASSERT_TRUE(ServeUntil([&] { return FileExists(Saved()); }));
  }

  TView2DForm* window = nullptr;
};

radarsim::TSimConfig Unit() {
  radarsim::TSimConfig c;
  c.TraceLimit = kTraces;
  c.TraceIntervalMs = 1;
  c.DeviceType = 8;  // one channel: one ".dezo"
  c.Model = std::make_shared<const radarsim::TSubsurfaceModel>(kGround);
  return c;
}

TEST_F(ModelledProfile, TheStoredRawTracesHoldEachPipesApexAndEachLayerWhereTheGroundPutsThem) {
  radarsim::TTcpRadarSim sim(Unit());
  ASSERT_TRUE(sim.Ok());
  ASSERT_NO_FATAL_FAILURE(Record(sim, false));
  T2Dview loaded(nullptr);
  ASSERT_TRUE(loaded.LoadFromFile(Saved()));
  ASSERT_EQ(loaded.NumTraces(), static_cast<int64_t>(kTraces));
  const TSettingData& settings = *loaded.Settings();
  const double ns = static_cast<double>(settings.SampleToTime(1));   // per sample
  // Triggered by time the program keeps no distance: the unit moved one wheel
  // pulse per trace.
  const double step = sim.Engine().TraceSpecOf(1).TraceStepM;
  ASSERT_NEAR(step, 0.03147, 1e-9);
  ASSERT_GT(ns, 0);
  const TBlock raw = BlockOf(loaded.RawData, loaded);

  for (const radarsim::TModelDiffractor& pipe : kGround.Diffractors) {
    const double trace = pipe.PositionM / step;
    const double sample = DiffractionTime(kGround, pipe, pipe.PositionM) / ns;
    const TApex apex = FindApex(raw, static_cast<int>(std::lround(trace)), static_cast<int>(std::lround(sample)), 12);
    EXPECT_NEAR(apex.trace, trace, 1.0) << "pipe at " << pipe.PositionM << " m, " << pipe.DepthM << " m deep";
    EXPECT_NEAR(apex.sample, sample, 2.0) << "pipe at " << pipe.PositionM << " m, " << pipe.DepthM << " m deep";
  }

  for (const radarsim::TModelLayer& layer : kGround.Layers) {
    int checked = 0;
    for (int t = 0; t < raw.traces; t += 10) {
      const double x = t * step;
      const double time = LayerTime(kGround, layer, x);
      // Away from the pipes' hyperbolas.
      const bool clear = std::none_of(kGround.Diffractors.begin(), kGround.Diffractors.end(), [&](const auto& p) {
        return std::abs(DiffractionTime(kGround, p, x) - time) < 6;
      });
      if (!clear) continue;
      const int expected = static_cast<int>(std::lround(time / ns));
      const double found = PeakSample(raw, t, expected - 8, expected + 8, layer.Coefficient > 0 ? 1 : -1);
      EXPECT_NEAR(found, time / ns, 2.0) << "layer " << layer.DepthM << " m at trace " << t;
      ++checked;
    }
    EXPECT_GE(checked, 8) << "layer " << layer.DepthM << " m";
  }
}

// ---- In the real window ---------------------------------------------------------

class ModelledProfileWindow : public ModelledProfile {
protected:
  // The tool from the List of Tools, its dialog closed with OK, the chain run.
  void AddTool(const QString& caption) {
    program_tools::ChooseInListOfTools(caption);
    const int before = TView2DFormProbe::ToolsTreeView(*window)->Items()->TopCount();
    window->AddToolsBitBtnClick(TView2DFormProbe::AddToolsBitBtn(*window));
    ASSERT_EQ(TView2DFormProbe::ToolsTreeView(*window)->Items()->TopCount(), before + 1) << caption.toStdString();
    auto* tool = dynamic_cast<TCommonTool*>(TView2DFormProbe::ToolChain(*window).CurTool);
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->Form(), nullptr);
    tool->Form()->OKBitBtn->Click();
    ASSERT_TRUE(ServeUntil([&] { return tool->Form() == nullptr; }));
    Run();
  }
  // The window's "execute" button: the chain from the raw traces.
  void Run() {
    TView2DFormProbe::ExecuteBitBtn(*window)->Click();
    Application->ProcessMessages();
  }
  void SetSpeed(int mmPerNs) {
    TView2DFormProbe::SpeedDigitEdit(*window)->SetValueInt(mmPerNs);
    window->SpeedDigitEditChangeFinish(TView2DFormProbe::SpeedDigitEdit(*window));
  }
  TBlock Shown() const { return BlockOf(Channel0()->dezoData, *Channel0()); }
};

TEST_F(ModelledProfileWindow, TheToolsAndTheOverlayFindWhatTheGroundHolds) {
  radarsim::TTcpRadarSim sim(Unit());
  ASSERT_TRUE(sim.Ok());
  ASSERT_NO_FATAL_FAILURE(Record(sim, true));
  const TSettingData& settings = *Channel0()->Settings();
  const double ns = static_cast<double>(settings.SampleToTime(1));
  const double step = settings.GetMeasureStep() / 1000.0;
  ASSERT_NEAR(step, sim.Engine().TraceSpecOf(1).TraceStepM, 1e-6) << "the program's trace step is the wheel's";
  window->DistanceMenuClick(TView2DFormProbe::TracesMenu(*window));
  SetSpeed(100);
  ASSERT_EQ(settings.GetSpeedLight(), 100);
  Run();
  const TBlock raw = Shown();
  ASSERT_EQ(raw.traces, static_cast<int>(kTraces));

  std::vector<TApex> apexes;
  for (const radarsim::TModelDiffractor& pipe : kGround.Diffractors) {
    const int trace = static_cast<int>(std::lround(pipe.PositionM / step));
    const int sample = static_cast<int>(std::lround(DiffractionTime(kGround, pipe, pipe.PositionM) / ns));
    apexes.push_back(FindApex(raw, trace, sample, 12));
  }

  // The overlay, its apex clicked onto each pipe's apex: of the speeds a user
  // tries, the curve that lies best on the hyperbola is the ground's.
  TView2DFormProbe::HyperbolaCheckButton(*window)->SetChecked(true);
  for (const TApex& apex : apexes) {
    const double time = apex.sample * ns;
    TView2DFormProbe::Mouse(*window).HyperbolaX = std::round(apex.trace);
    TView2DFormProbe::Mouse(*window).HyperbolaY = time;
    window->HyperbolaMouseDown(0, time);
    int bestSpeed = 0;
    double bestScore = -1e300;
    for (int speed = 60; speed <= 150; ++speed) {
      SetSpeed(speed);
      const TLineSeries* curve = TView2DFormProbe::HyperbolaSeries_(*window)[0];
      ASSERT_GT(curve->Count(), 0);
      double score = 0;
      for (int i = 0; i < curve->Count(); ++i) {
        const int t = static_cast<int>(std::lround(curve->XValue(i)));
        if (std::abs(t - apex.trace) > 40) continue;
        score += raw.At(t, static_cast<int>(std::lround(curve->YValue(i) / ns)));
      }
      if (score > bestScore) {
        bestScore = score;
        bestSpeed = speed;
      }
    }
    EXPECT_NEAR(bestSpeed, kGround.SpeedMPerNs * 1000, kGround.SpeedMPerNs * 1000 * 0.05)
        << "apex at trace " << apex.trace << ", sample " << apex.sample;
  }
  TView2DFormProbe::HyperbolaCheckButton(*window)->SetChecked(false);
  SetSpeed(100);

  // The windowed background removal: the direct wave (at time zero, in the first
  // samples) goes; the pipes' apexes stay.
  const int direct = static_cast<int>(std::ceil(1.6 / ns));
  ASSERT_NO_FATAL_FAILURE(AddTool(QStringLiteral("Windowed Background Removal")));
  const TBlock removed = Shown();
  const double directBefore = raw.Energy(0, raw.traces - 1, 0, direct);
  const double directAfter = removed.Energy(0, raw.traces - 1, 0, direct);
  EXPECT_LE(directAfter * 10, directBefore) << "direct wave energy " << directBefore << " -> " << directAfter;
  for (const TApex& apex : apexes) {
    const int t = static_cast<int>(std::lround(apex.trace));
    const int s = static_cast<int>(std::lround(apex.sample));
    const double before = raw.Energy(t - 2, t + 2, s - 3, s + 3);
    const double after = removed.Energy(t - 2, t + 2, s - 3, s + 3);
    EXPECT_GE(after * 2, before) << "apex at trace " << t << ", sample " << s;
  }

  // The migration with the ground's speed: each hyperbola collapses into its
  // point, the energy near the point grows as a share of the energy around it.
  ASSERT_NO_FATAL_FAILURE(AddTool(QStringLiteral("Migration")));
  const TBlock migrated = Shown();
  for (const TApex& apex : apexes) {
    const int t = static_cast<int>(std::lround(apex.trace));
    const int s = static_cast<int>(std::lround(apex.sample));
    const auto share = [&](const TBlock& b) {
      return b.Energy(t - 2, t + 2, s - 3, s + 3) / b.Energy(t - 40, t + 40, direct + 1, s + 60);
    };
    EXPECT_GE(share(migrated), 3 * share(removed))
        << "apex at trace " << t << ", sample " << s << ": " << share(removed) << " -> " << share(migrated);
  }
}

}  // namespace modelled_profile_test
