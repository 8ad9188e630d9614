// The radargram window's GPS page: live fixes on the list and the chart, the
// "Show GPS Data" button, WM_GPSDATA, and a stored profile's track with its
// markers.

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/image.h"
#include "platform/ui/value_list_editor.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/radar_messages.h"
#include "radargram/view2d_form.h"
#include "tests/radar/radar_test_support.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

namespace view2d_gps_test {

// A GGA sentence at 50 deg 30.5 min N, 39 deg 30 min E, moved by minutes of arc.
QString Gga(double northMinutes, double eastMinutes = 0, const QString& quality = QStringLiteral("1")) {
  // Coordinates are written as degrees times 100 plus minutes, so 5030.5 is 50 degrees 30.5
  // minutes and added minutes must not carry the minutes to 60. The checksum stays *48 whatever
  // the arguments are, so these sentences suit a reader that does not compare it.
  return QStringLiteral("$GPGGA,120526.00,%1,N,%2,E,%3,08,1.2,120.0,M,0.0,M,,*48")
      .arg(5030.5 + northMinutes, 0, 'f', 5)
      .arg(3930.0 + eastMinutes, 10, 'f', 5, QLatin1Char('0'))
      .arg(quality);
}
// A click by the user: the latch first, then the handler.
void UserClick(TSpeedButton& button) {
  button.SetDown(!button.Down());
  button.Click();
}

// About 7 m of latitude in minutes of arc.
constexpr double kSevenMetresNorth = 7.0 / 1852;

// The comparison is exact. That works because the limits in the tests are either whole numbers or
// the same values read a second time.
struct TRange {
  double left0, left1, top0, top1;
  bool operator==(const TRange&) const = default;
};
// The left and right axes must share one range, and so must the top and bottom ones; each call
// checks this, so the left and top limits can stand for both pairs.
TRange RangeOf(TChart& chart) {
  EXPECT_EQ(chart.LeftAxis()->Minimum(), chart.RightAxis()->Minimum());
  EXPECT_EQ(chart.LeftAxis()->Maximum(), chart.RightAxis()->Maximum());
  EXPECT_EQ(chart.TopAxis()->Minimum(), chart.BottomAxis()->Minimum());
  EXPECT_EQ(chart.TopAxis()->Maximum(), chart.BottomAxis()->Maximum());
  return {chart.LeftAxis()->Minimum(), chart.LeftAxis()->Maximum(), chart.TopAxis()->Minimum(),
          chart.TopAxis()->Maximum()};
}

class View2DGps : public ::testing::Test {
protected:
  void SetUp() override {
    // The window is created after the shell has the radar set, so it finds channel 0's radar from
    // the start. Making it the current and active child is what lets it show live fixes and lets
    // its button act.
    set.AddRadarToChanal(0, &master);
    env.shell.controlRadar = &set;
    window = env.Create(1);
    env.shell.curChild = window;
    env.shell.activeChild = 1;
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so master and set go before env. The shell's pointer
    // is therefore cleared here, and RadarNil is called while the radar still exists.
    env.shell.controlRadar = nullptr;
    set.RadarNil();
  }
  QString Row(const char* key) const {
    return TView2DFormProbe::GPSValueListEditor(*window)->Values(QString::fromLatin1(key));
  }

  TRadargramEnv env;
  TControlRadar set;
  TFakeRadar master;
  TView2DForm* window = nullptr;
};

TEST_F(View2DGps, ShowGpsDataStartsTheTrackAtTheFirstFixAndWidensTheChartAroundLaterOnes) {
  master.SetGPSstate(gpsPos);
  UserClick(*TView2DFormProbe::GetLocationDataButton(*window));
  ASSERT_TRUE(TView2DFormProbe::GetLocationDataButton(*window)->Down());
  // The click only arms the track: the flag stays set until the first fix arrives, and that fix
  // becomes the origin.
  EXPECT_TRUE(TView2DFormProbe::Gps(*window).isStartGetLocationData);
  EXPECT_EQ(env.shell.trekRangeWrites, 1);
  EXPECT_EQ(env.shell.trekRange, (std::array<long double, 4>{-5, 5, -5, 5}));
  EXPECT_EQ(TView2DFormProbe::FastLineSeries(*window)->SeriesColor(), clBlue);

  window->ShowGPSData(Gga(0));
  EXPECT_FALSE(TView2DFormProbe::Gps(*window).isStartGetLocationData);
  // 30.5 minutes divided by 60 are 0.50833333 degrees, and 30 minutes are 0.5.
  EXPECT_EQ(Row("Latitude"), QStringLiteral("50.50833333 N"));
  EXPECT_EQ(Row("Longitude"), QStringLiteral("39.50000000 E"));
  EXPECT_EQ(Row("Quality Indicator"), QStringLiteral("GPS fix"));
  EXPECT_EQ(Row("Satellites"), QStringLiteral("08"));
  EXPECT_EQ(Row("Precision"), QStringLiteral("1.2"));
  EXPECT_TRUE(TView2DFormProbe::GPSReciveImage(*window)->Animate());
  ASSERT_EQ(TView2DFormProbe::PointSeries(*window)->Count(), 1);
  // The chart counts in metres from the first fix, so that fix lies at 0, 0.
  EXPECT_NEAR(TView2DFormProbe::PointSeries(*window)->XValue(0), 0, 1e-6);
  EXPECT_NEAR(TView2DFormProbe::PointSeries(*window)->YValue(0), 0, 1e-6);
  EXPECT_EQ(TView2DFormProbe::PointSeries(*window)->SeriesColor(), clBlue);

  // About 7 m north: 2 m over the range's 5, so both maxima grow by 5.
  window->ShowGPSData(Gga(kSevenMetresNorth, 0, QStringLiteral("2")));
  EXPECT_EQ(Row("Quality Indicator"), QStringLiteral("DGPS fix"));
  // The sentence carries five decimals of a minute, so the step arrives as 0.00378 minutes. At
  // 1852 m to the minute this is 7.0 m, well within the tolerance.
  EXPECT_NEAR(TView2DFormProbe::PointSeries(*window)->YValue(0), 7, 0.1);
  EXPECT_EQ(RangeOf(*TView2DFormProbe::GPSTrekChart(*window)), (TRange{-5, 10, -5, 10}));
  EXPECT_EQ(TView2DFormProbe::FastLineSeries(*window)->Count(), 2);

  // Paused with a position: the point moves, the track stays.
  env.shell.pausedWithGPS = true;
  window->ShowGPSData(Gga(2 * kSevenMetresNorth));
  EXPECT_EQ(TView2DFormProbe::FastLineSeries(*window)->Count(), 2);
  EXPECT_NEAR(TView2DFormProbe::PointSeries(*window)->YValue(0), 14, 0.1);
  // At 14 m the point is 4 m past the limit of 10, so both maxima grow by another 5. The chart
  // follows the point even though the track gains nothing.
  EXPECT_EQ(RangeOf(*TView2DFormProbe::GPSTrekChart(*window)), (TRange{-5, 15, -5, 15}));

  // With the button up the chart follows only a recording; the point turns red.
  env.shell.pausedWithGPS = false;
  UserClick(*TView2DFormProbe::GetLocationDataButton(*window));
  ASSERT_FALSE(TView2DFormProbe::GetLocationDataButton(*window)->Down());
  env.shell.radarStarted = true;
  window->ShowGPSData(Gga(kSevenMetresNorth));
  EXPECT_EQ(TView2DFormProbe::PointSeries(*window)->SeriesColor(), clRed);
}

// Every row of the GPS table shows, each value whole in its cell, above the
// track chart.
TEST_F(View2DGps, TheTableShowsEveryRowAndWholeValuesAboveTheTrack) {
  master.SetGPSstate(gpsPos);
  window->ShowGPSData(QStringLiteral("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47"));
  TValueListEditor& list = *TView2DFormProbe::GPSValueListEditor(*window);
  ASSERT_EQ(list.RowCount(), 6);
  // 7.038 minutes are 0.1173 degrees. This makes sure the cells hold real values before their
  // widths are measured.
  ASSERT_EQ(list.Values(QStringLiteral("Latitude")), QStringLiteral("48.11730000 N"));
  TCanvas& canvas = *list.Canvas();
  // The text must be measured in the list's own font, or the widths would say nothing about what
  // its cells can hold.
  canvas.Font()->Assign(*list.Font());
  // Row 0 is the title row; the five rows below it hold the GPS values.
  for (int row = 1; row < list.RowCount(); ++row) {
    SCOPED_TRACE(list.Keys(row).toStdString());
    for (int col = 0; col < 2; ++col) {
      const TRect cell = list.CellRect(col, row);
      ASSERT_GT(cell.Bottom, cell.Top) << "the row shows";
      EXPECT_LE(cell.Bottom, list.ClientHeight()) << "the row shows whole";
      // The text starts 2 pixels into its cell.
      EXPECT_LE(2 + canvas.TextWidth(list.Cells(col, row)), cell.Right - cell.Left) << list.Cells(col, row).toStdString();
    }
  }
  EXPECT_LE(list.Top() + list.Height(), TView2DFormProbe::GPSTrekChart(*window)->Top())
      << "the chart starts under the table";
}

// A sentence cut short changes nothing; one without a position (no
// coordinates, or a receiver without a fix) adds nothing to the track and
// leaves no earlier position in the list.
TEST_F(View2DGps, ASentenceWithoutFieldsOrPositionChangesNothingButTheAnimation) {
  UserClick(*TView2DFormProbe::GetLocationDataButton(*window));
  window->ShowGPSData(Gga(0));
  const QStringList rows = TView2DFormProbe::GPSValueListEditor(*window)->Strings();
  master.SetGPSstate(gpsOn);
  // Switched on by hand, so that finding it off at the end shows the window stopped it.
  TView2DFormProbe::GPSReciveImage(*window)->SetAnimate(true);
  window->ShowGPSData(QStringLiteral("$GPGGA,120526.00,5030.50000,N,03930.00000,E,1,08"));
  EXPECT_EQ(TView2DFormProbe::GPSValueListEditor(*window)->Strings(), rows) << "a sentence cut short";
  for (const QString& sentence : {QStringLiteral("$GPGGA,120526.00,,N,03930.00000,E,1,08,1.2,120.0,M,0.0,M,,*48"),
                                  QStringLiteral("$GPGGA,120526.00,5030.50000,N,,E,1,08,1.2,120.0,M,0.0,M,,*48"),
                                  // A receiver without a fix: quality 0, with its last position or none.
                                  Gga(kSevenMetresNorth, 0, QStringLiteral("0")),
                                  QStringLiteral("$GPGGA,120000.000,,,,,0,00,99.99,,M,,M,,*48")}) {
    // Each round starts with a good fix, so empty rows afterwards come from the sentence under
    // test and not from the round before. The track is counted after this fix for the same reason.
    window->ShowGPSData(Gga(0));
    ASSERT_FALSE(Row("Latitude").isEmpty());
    const int before = TView2DFormProbe::FastLineSeries(*window)->Count();
    window->ShowGPSData(sentence);
    EXPECT_EQ(Row("Latitude"), QString()) << sentence.toStdString();
    EXPECT_EQ(Row("Longitude"), QString()) << sentence.toStdString();
    EXPECT_EQ(TView2DFormProbe::FastLineSeries(*window)->Count(), before) << sentence.toStdString();
  }
  EXPECT_FALSE(TView2DFormProbe::GPSReciveImage(*window)->Animate()) << "a receiver without a position";

  // Without a current radargram window nothing is shown at all.
  env.shell.curChild = nullptr;
  const int points = TView2DFormProbe::FastLineSeries(*window)->Count();
  window->ShowGPSData(Gga(kSevenMetresNorth));
  EXPECT_EQ(TView2DFormProbe::FastLineSeries(*window)->Count(), points);
}

TEST_F(View2DGps, WmGpsDataShowsTheMasterRadarsLastSentence) {
  master.SetGPSstate(gpsNone);
  master.SetLastNMEA(Gga(0));
  // Posting only queues the message, and nothing is shown until ProcessMessages delivers it. The
  // message carries no text: the window fetches the sentence from the master radar.
  PostMessage(window->Handle(), WM_GPSDATA, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(Row("Latitude"), QStringLiteral("50.50833333 N"));
  // The sentence itself reports quality 1 and 8 satellites, but these rows go by the radar's
  // state, while the coordinates come from the text.
  EXPECT_EQ(Row("Quality Indicator"), QStringLiteral("Not fix")) << "a receiver without a state";
  EXPECT_EQ(Row("Satellites"), QString());

  // A short text only drives the animation.
  master.SetGPSstate(gpsPos);
  master.SetLastNMEA(QStringLiteral("$GPGGA,,,,,,0,,,*66"));
  PostMessage(window->Handle(), WM_GPSDATA, 0, 0);
  Application->ProcessMessages();
  EXPECT_TRUE(TView2DFormProbe::GPSReciveImage(*window)->Animate());
  // The row still holds the text of the first message, since this sentence was too short to fill
  // the list.
  EXPECT_EQ(Row("Quality Indicator"), QStringLiteral("Not fix"));
}

TEST_F(View2DGps, TheButtonActsOnlyForAnActiveWindowAndStaysDownAfterAPauseWithPosition) {
  env.shell.activeChild = 0;
  UserClick(*TView2DFormProbe::GetLocationDataButton(*window));
  // The click went through, but without an active child the handler neither resets the range nor
  // arms the track.
  EXPECT_EQ(env.shell.trekRangeWrites, 0);
  EXPECT_FALSE(TView2DFormProbe::Gps(*window).isStartGetLocationData);

  env.shell.activeChild = 1;
  env.shell.pausedWithGPS = true;
  TView2DFormProbe::GetLocationDataButton(*window)->SetDown(false);
  TView2DFormProbe::GetLocationDataButton(*window)->SetEnabled(false);
  // Calls the handler directly, without the latch that UserClick moves first, so the button can be
  // down afterwards only because the handler pressed it. The range is left alone, which keeps the
  // track collected before the pause.
  window->GetLocationDataButtonClick(TView2DFormProbe::GetLocationDataButton(*window));
  EXPECT_TRUE(TView2DFormProbe::GetLocationDataButton(*window)->Down());
  EXPECT_TRUE(TView2DFormProbe::GetLocationDataButton(*window)->Enabled());
  EXPECT_EQ(env.shell.trekRangeWrites, 0);

  // Starting a recording releases it and resets the live range.
  env.shell.pausedWithGPS = false;
  window->StopLocationDataGPS();
  EXPECT_FALSE(TView2DFormProbe::GetLocationDataButton(*window)->Down());
  EXPECT_EQ(env.shell.trekRangeWrites, 1);
  EXPECT_EQ(TView2DFormProbe::FastLineSeries(*window)->SeriesColor(), clRed);
}

TEST_F(View2DGps, AStoredTrackFillsTheChartAndCarriesTheActiveChannelsMarkers) {
  T2Dview& store = *window->GetView2DByIndx(0);
  // The traces exist as a count only, from 0 up to 15; the track needs no samples.
  store.SetMinNumTraces(0);
  store.SetMaxNumTraces(15);
  TSettingData& s = *store.Settings();
  // Two fixes, keyed 1 and 11, are spread over the profile's 15 traces, giving one track point for
  // each trace.
  s.NMEIStrings = QStringList{QStringLiteral("1=") + Gga(0), QStringLiteral("11=") + Gga(0.01, 0.02)};
  // Position 20 lies past the 15 points of the track. A surface marker there moves to the last
  // point, index 14, while an object marker at the same position is dropped.
  s.SurfaceMarkersArray->Add(0, 20, QStringLiteral("far"));
  s.ObjectMarkersArray->Add(0, clGreen, QStringLiteral("gone"), 10, 20);
  s.ObjectMarkersArray->Add(0, clPurple, QStringLiteral("pipe"), 10, 3);

  window->GPSarrayToMetres();
  EXPECT_TRUE(TView2DFormProbe::Gps(*window).isGPS);
  ASSERT_EQ(TView2DFormProbe::Gps(*window).xGPS.size(), 15u);
  ASSERT_EQ(TView2DFormProbe::FastLineSeries(*window)->Count(), 15);
  EXPECT_EQ(TView2DFormProbe::FastLineSeries(*window)->XValue(14), TView2DFormProbe::Gps(*window).xGPS[14]);
  // The chart is fitted to the squared box around the track.
  const TRange r = RangeOf(*TView2DFormProbe::GPSTrekChart(*window));
  EXPECT_NEAR(r.top1 - r.top0, r.left1 - r.left0, 1e-6);
  // The track starts at 0 and runs east, so the lower limit of -1 is the margin left before its
  // first point.
  EXPECT_NEAR(r.top0, -1, 1e-9);
  EXPECT_GT(r.top1, TView2DFormProbe::Gps(*window).xGPS[14]);

  ASSERT_EQ(TView2DFormProbe::SurfMarkSeries(*window)->Count(), 1);
  EXPECT_EQ(TView2DFormProbe::SurfMarkSeries(*window)->XValue(0), TView2DFormProbe::Gps(*window).xGPS[14])
      << "past the end: on the last point";
  EXPECT_EQ(TView2DFormProbe::SurfMarkSeries(*window)->Label(0), QStringLiteral("far"));
  EXPECT_EQ(TView2DFormProbe::SurfMarkSeries(*window)->ValueColor(0), clYellow);
  ASSERT_EQ(TView2DFormProbe::ObjMarkSeries(*window)->Count(), 1) << "an object marker past the end is left out";
  EXPECT_EQ(TView2DFormProbe::ObjMarkSeries(*window)->XValue(0), TView2DFormProbe::Gps(*window).xGPS[3]);
  EXPECT_EQ(TView2DFormProbe::ObjMarkSeries(*window)->Label(0), QStringLiteral("pipe"));
  EXPECT_EQ(TView2DFormProbe::ObjMarkSeries(*window)->ValueColor(0), clPurple);

  // A visibility switch and the refresh the marker frames call.
  TView2DFormProbe::Markers(*window).ShowSurfaceMarkers = false;
  // The marker series are built anew: the object marker still counts once and is not added a
  // second time.
  window->AddMarkersAtGPSTrek();
  EXPECT_EQ(TView2DFormProbe::SurfMarkSeries(*window)->Count(), 0);
  EXPECT_EQ(TView2DFormProbe::ObjMarkSeries(*window)->Count(), 1);

  // Later traces extend the arrays; the chart keeps its range and track.
  store.SetMaxNumTraces(18);
  window->GPSarrayToMetres();
  EXPECT_EQ(TView2DFormProbe::Gps(*window).xGPS.size(), 18u);
  EXPECT_EQ(TView2DFormProbe::FastLineSeries(*window)->Count(), 15);
  EXPECT_EQ(RangeOf(*TView2DFormProbe::GPSTrekChart(*window)), r);

  // One line is no track: the arrays stay as they were.
  s.NMEIStrings = QStringList{QStringLiteral("1=") + Gga(0)};
  // The trace count is raised as well, so arrays that were refilled in spite of the missing track
  // would show it by their size. Their contents stay behind while isGPS is false, so the flag, not
  // the size, tells whether there is a track.
  store.SetMaxNumTraces(25);
  window->GPSarrayToMetres();
  EXPECT_FALSE(TView2DFormProbe::Gps(*window).isGPS);
  EXPECT_EQ(TView2DFormProbe::Gps(*window).xGPS.size(), 18u);
}

TEST_F(View2DGps, TheActiveChannelsMarkersFollowAChangeOfChannel) {
  // This test works with a window of its own and no radar set, so the track can come only from the
  // stored lines.
  env.shell.controlRadar = nullptr;
  TView2DForm* w = env.Create(2);
  for (int c = 0; c < 2; ++c) {
    T2Dview& store = *w->GetView2DByIndx(c);
    store.SetMinNumTraces(0);
    store.SetMaxNumTraces(12);
  }
  // This local name hides the fixture's radar of the same name; here it means channel 0's
  // settings.
  TSettingData& master = *w->GetView2DByIndx(0)->Settings();
  master.NMEIStrings = QStringList{QStringLiteral("1=") + Gga(0), QStringLiteral("12=") + Gga(0.01)};
  master.ObjectMarkersArray->Add(0, clGreen, QStringLiteral("master"), 5, 2);
  // Only the marker is stored with channel 1. It has no NMEA lines, so its position 6 has to be
  // looked up on channel 0's track.
  w->GetView2DByIndx(1)->Settings()->ObjectMarkersArray->Add(0, clPurple, QStringLiteral("second"), 5, 6);
  w->GPSarrayToMetres();
  ASSERT_EQ(TView2DFormProbe::ObjMarkSeries(*w)->Count(), 1);
  EXPECT_EQ(TView2DFormProbe::ObjMarkSeries(*w)->Label(0), QStringLiteral("master"));

  // Making the other channel active must replace the markers at once, with no further call to
  // rebuild the track.
  w->SetActiveView(TView2DFormProbe::Chart_(*w)[1]);
  ASSERT_EQ(TView2DFormProbe::ObjMarkSeries(*w)->Count(), 1);
  EXPECT_EQ(TView2DFormProbe::ObjMarkSeries(*w)->Label(0), QStringLiteral("second"));
  EXPECT_EQ(TView2DFormProbe::ObjMarkSeries(*w)->XValue(0), TView2DFormProbe::Gps(*w).xGPS[6])
      << "on the master channel's track";
  w->Free();
}

TEST_F(View2DGps, OpeningAProfileWithATrackDrawsItOnTheChart) {
  env.shell.controlRadar = nullptr;
  const QString file = env.dir.filePath(QStringLiteral("track.dezo"));
  {
    TView2DForm* writer = env.Create(1);
    T2Dview& store = *writer->GetView2DByIndx(0);
    TSettingData& s = *store.Settings();
    s.RestoreLongTrace(8);
    // 20 traces of 8 samples at 4 bytes each make 640 bytes, the size used for both buffers and
    // for the stored data size.
    const int64_t bytes = int64_t{20} * 8 * 4;
    store.RawData.Allocate(bytes);
    store.dezoData.Allocate(bytes);
    for (int64_t i = 0; i < bytes / 4; ++i) store.RawData.Data()[i] = static_cast<int32_t>(i % 13);
    store.SetMinNumTraces(0);
    store.SetMaxNumTraces(20);
    store.SetSizeDat(bytes);
    // The fixes belong to the first and the last trace, so the track covers the whole profile of
    // 20 traces.
    s.NMEIStrings = QStringList{QStringLiteral("1=") + Gga(0), QStringLiteral("20=") + Gga(0.02, 0.01)};
    ASSERT_TRUE(store.WriteToFile(file));
    // The writer is gone before the file is opened, so the track below can come only from what was
    // stored.
    writer->Free();
  }
  env.shell.newCreate = false;
  TView2DForm* w = env.Create(5);
  w->ReadFromFile(file);
  EXPECT_TRUE(TView2DFormProbe::Gps(*w).isGPS);
  EXPECT_EQ(TView2DFormProbe::Gps(*w).xGPS.size(), 20u);
  EXPECT_EQ(TView2DFormProbe::FastLineSeries(*w)->Count(), 20);
  // The track runs north, so its last point is the highest, and the fitted axis must reach beyond
  // it.
  EXPECT_GT(TView2DFormProbe::GPSTrekChart(*w)->LeftAxis()->Maximum(), TView2DFormProbe::Gps(*w).yGPS[19]);
  w->Free();
}

}  // namespace view2d_gps_test
