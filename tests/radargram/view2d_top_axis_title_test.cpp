// The title of the top axis names the unit the axis shows, whatever brought the
// window there: a pick in the axis menu, the buttons' preparation after a read
// or a settings change, or the preparation of a recording (at its start and
// when the settings window closes), for wheel, time and GPS profiles.

#include "platform/ui/chart.h"
#include "platform/ui/menus.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/online_stages.h"
#include "radargram/view2d_form.h"
#include "tests/radar/radar_test_support.h"
#include "tests/radargram/radargram_env.h"
#include "tests/support/qstring_print.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <string>

namespace view2d_top_axis_title_test {

const QString kDistance = QStringLiteral("Distance, m");
const QString kTraces = QStringLiteral("Traces");

enum TWayThere : uint8_t { wtPickDistance, wtPickTraces, wtPrepareButtons, wtSettingsClosed, wtPrepareRecording };

class View2DTopAxisTitle : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterOnlineStages();
    control.AddRadarToChanal(0, &radar);
    env.shell.controlRadar = &control;
  }
  void TearDown() override {
    env.shell.radarStarted = false;
    env.shell.controlRadar = nullptr;
    control.RadarNil();
    UnregisterOnlineStages();
  }
  // A profile of 2000 traces, 5 cm apart when placed by distance, numbered
  // from 20: the axis starts at 20 in traces, at 1 m in metres.
  TView2DForm* Window(TRunMode mode, TTopoType topo) {
    TView2DForm* w = env.Create(1);
    T2Dview& store = *w->GetView2DByIndx(0);
    TSettingData& s = *store.Settings();
    s.SetOverStep(2);
    s.RestoreSpanWidth(100);
    s.RestoreLongTrace(100);
    s.SetAdvanceStacking(false);
    s.SetStacking(1);
    FillRawSums(store, 2000, 100, [](int t, int j) { return (t + j) % 31 - 15; });
    s.SetRunMode(mode);
    s.SetTopoType(topo);
    s.SetWheelMult(1);
    s.SetWheelStep(50);
    store.SetMinNumTraces(20);
    store.SetMaxNumTraces(2020);
    store.SetPosTraces(2020);
    w->Paint2D(0);
    return w;
  }
  void Go(TView2DForm& w, TWayThere way) {
    switch (way) {
      case wtPickDistance: w.DistanceMenuClick(TView2DFormProbe::DistanceMenu(w)); break;
      case wtPickTraces: w.DistanceMenuClick(TView2DFormProbe::TracesMenu(w)); break;
      case wtPrepareButtons: w.PrepareButtons(); break;
      // What the settings window does to the window when it closes.
      case wtSettingsClosed:
        w.PrepareButtons();
        w.PrepareForRunning();
        break;
      case wtPrepareRecording:
        env.shell.radarStarted = true;
        w.PrepareForRunning();
        break;
    }
    w.ResizeAxis();
  }

  TRadargramEnv env;
  TFakeRadar radar;
  TControlRadar control;
};

TEST_F(View2DTopAxisTitle, TheTitleNamesTheUnitTheAxisShowsInEveryMode) {
  struct TCase {
    const char* name;
    TRunMode mode;
    TTopoType topo;
    TWayThere way;
    bool metres;
  };
  const TCase cases[] = {
      {"wheel profile, Distance picked", rmWheel, ttWheel, wtPickDistance, true},
      {"wheel profile, Traces picked", rmWheel, ttWheel, wtPickTraces, false},
      {"wheel profile prepared", rmWheel, ttWheel, wtPrepareButtons, true},
      {"wheel profile, settings closed", rmWheel, ttWheel, wtSettingsClosed, true},
      {"wheel profile recording after Traces was picked", rmWheel, ttWheel, wtPrepareRecording, false},
      {"time profile with a wheel, Distance picked", rmCont, ttWheel, wtPickDistance, true},
      {"time profile with a wheel, Traces picked", rmCont, ttWheel, wtPickTraces, false},
      {"time profile with a wheel prepared", rmCont, ttWheel, wtPrepareButtons, false},
      {"time profile with a wheel, settings closed", rmCont, ttWheel, wtSettingsClosed, false},
      // A recording by time drops the distance device.
      {"time profile with a wheel recording", rmCont, ttWheel, wtPrepareRecording, false},
      {"time profile without a device, settings closed", rmCont, ttNil, wtSettingsClosed, false},
      {"time profile without a device recording", rmCont, ttNil, wtPrepareRecording, false},
      {"wheel-triggered GPS profile prepared", rmWheel, ttGPS, wtPrepareButtons, false},
      {"wheel-triggered GPS profile recording", rmWheel, ttGPS, wtPrepareRecording, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TView2DForm* w = Window(c.mode, c.topo);
    // The last profile's unit stays checked in a new window's menu.
    w->DistanceMenuClick(c.mode == rmWheel ? TView2DFormProbe::TracesMenu(*w) : TView2DFormProbe::DistanceMenu(*w));
    Go(*w, c.way);
    TChartAxis* top = TView2DFormProbe::ChartView(*w)->TopAxis();
    // Metres start at 20 x 5 cm; trace numbers at 20 or later.
    const bool metres = top->Minimum() < 10;
    EXPECT_EQ(metres, c.metres) << "the axis runs from " << top->Minimum() << " to " << top->Maximum();
    EXPECT_EQ(top->Title(), metres ? kDistance : kTraces);
    env.shell.radarStarted = false;
    w->Free();
  }
}

}  // namespace view2d_top_axis_title_test
