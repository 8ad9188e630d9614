// The radargram window's GPS page: the list of the last fix, the receive
// animation, and the track chart with the live track, the current position and
// the active channel's markers; a stored profile's track from its NMEA lines.
// The arithmetic is gps_track.h.

#include "radargram/view2d_form.h"

#include "platform/rtl/resource_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/image.h"
#include "platform/ui/page_control.h"
#include "profiledata/channel_store.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/nmea.h"
#include "profiledata/number_text.h"
#include "profiledata/setting_data.h"
#include "radar/control_radar.h"
#include "radar/radar.h"
#include "radar/radar_messages.h"
#include "radargram/gps_track.h"
#include "radargram/property_rows.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

// Turns NMEA sentences into table rows and chart points in metres from a start point. Live data
// comes in through WMGPSData, which takes the master radar's last sentence and passes it to
// ShowGPSData; that fills the table, projects the fix and extends the line. A stored track goes
// through GPSarrayToMetres, which fills xGPS and yGPS in gpsState_ and then has
// AddMarkersAtGPSTrek look up marker positions in them. BuildGpsControls creates the chart and its
// series, so it has to run before these handlers.
RESOURCESTRING(STrekAxisTitle, "Trek, m");
RESOURCESTRING(SGpsNotFix, "Not fix");
RESOURCESTRING(SGpsFix, "GPS fix");
RESOURCESTRING(SGpsDgpsFix, "DGPS fix");

namespace {

// The GPS page's table: its width inside the page (435 wide once the page is
// widened for GPS) and its keys' column.
constexpr int kGpsListWidth = 427;
// The value column gets the rest of the table less 2 pixels: 427 - 130 - 2 = 295.
constexpr int kGpsKeyWidth = 130;
constexpr int kGpsListTop = 40;

// A sentence this short holds no position worth showing.
constexpr int kShortestShownSentence = 36;
// ShowGPSData reads fields up to f[8], so it turns away a sentence that splits into 8 fields or
// fewer; nine is the least that passes.
constexpr int kSentenceFields = 8;
constexpr int kMarkSize = 5;
// The live colour applies while GetLocationDataButton is down, the stored colour otherwise.
constexpr TColor kLiveColor = clBlue;
constexpr TColor kStoredColor = clRed;
constexpr TColor kSurfaceMarkerColor = clYellow;
// The chart starts at -5 to 5 m both ways, and a new live start point brings it back to that.
constexpr double kTrekHalfRange = 5;
// Larger coordinates are no track (a box that took no point).
constexpr double kLargestTrackCoordinate = 1000000;

// Frames of a dish sending waves, for the receive animation.
std::vector<std::unique_ptr<TBitmap>> ReceiveFrames(int size) {
  // Frame f carries f rings, so frame 0 shows the dish alone and frame 3 has three waves around
  // it.
  std::vector<std::unique_ptr<TBitmap>> frames;
  constexpr int kFrames = 4;
  for (int f = 0; f < kFrames; ++f) {
    auto frame = std::make_unique<TBitmap>();
    frame->SetPixelFormat(pf32bit);
    frame->SetSize(size, size);
    TCanvas& canvas = *frame->Canvas();
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(Rect(0, 0, size, size));
    canvas.Brush()->SetColor(clNavy);
    canvas.Ellipse(2, size - 10, 10, size - 2);
    // With a clear brush the rings are outlines; a filled ring would cover the dish and the
    // smaller rings drawn before it.
    canvas.Brush()->SetStyle(bsClear);
    canvas.Pen()->SetColor(clNavy);
    // The rings share the dish's centre. At size 32 that is (6, 26): ring 1 spans 0 to 12 across
    // and 20 to 32 down, while ring 3 spans -12 to 24 and 8 to 44, so part of it falls outside the
    // bitmap.
    for (int w = 1; w <= f; ++w) canvas.Ellipse(6 - 6 * w, size - 6 - 6 * w, 6 + 6 * w, size - 6 + 6 * w);
    frames.push_back(std::move(frame));
  }
  return frames;
}

// Builds a series of separate marks, sorted by X. That order suits marks, where no line joins one
// point to the next; the track line must not use it.
template <typename T>
T* NewMarkSeries(TComponent* owner, TChart* chart, const char* name, TSeriesPointerStyle style) {
  auto* series = new T(owner);
  series->SetName(QString::fromLatin1(name));
  series->SetXValuesOrder(loAscending);
  TSeriesPointer pointer;
  pointer.Visible = true;
  pointer.Style = style;
  pointer.HorizSize = kMarkSize;
  pointer.VertSize = kMarkSize;
  series->SetPointer(pointer);
  series->SetParentChart(chart);
  return series;
}

// Reading the top and left axes is enough because SetRange gives the opposite axes the same
// limits. The order is X1, X2, Y1, Y2, with X east and Y north.
gps_track::TTrekRange RangeOf(TChart& chart) {
  return {chart.TopAxis()->Minimum(), chart.TopAxis()->Maximum(), chart.LeftAxis()->Minimum(),
          chart.LeftAxis()->Maximum()};
}

// Left and right carry the north range, top and bottom the east range.
void SetRange(TChart& chart, const gps_track::TTrekRange& r) {
  for (TChartAxis* axis : {chart.LeftAxis(), chart.RightAxis()})
    axis->SetMinMax(static_cast<double>(r.Y1), static_cast<double>(r.Y2));
  for (TChartAxis* axis : {chart.TopAxis(), chart.BottomAxis()})
    axis->SetMinMax(static_cast<double>(r.X1), static_cast<double>(r.X2));
}

// Compares the field as text, so an empty field or another code, such as "4", gives an empty
// string and leaves the row blank.
QString QualityText(const QString& quality) {
  if (quality == QLatin1String("0")) return LoadResString(SGpsNotFix);
  if (quality == QLatin1String("1")) return LoadResString(SGpsFix);
  if (quality == QLatin1String("2")) return LoadResString(SGpsDgpsFix);
  return QString();
}

}  // namespace

void TView2DForm::BuildGpsControls() {
  // The table fills the page's width, so that a position such as
  // "48.11730000 N" shows whole, and is as tall as its title and its rows.
  const int rows = 1 + static_cast<int>(EmptyGpsRows().size());
  // The table's bounds are set before the chart is made, since the chart's top is worked out from
  // them. The height allows one pixel of line per row and one to close the table: 6 rows of 18
  // would need 6 * 19 + 1 = 115.
  GPSValueListEditor->SetColWidths(0, kGpsKeyWidth);
  GPSValueListEditor->SetColWidths(1, kGpsListWidth - kGpsKeyWidth - 2);
  GPSValueListEditor->SetBounds(4, kGpsListTop, kGpsListWidth, rows * (GPSValueListEditor->DefaultRowHeight() + 1) + 1);

  GPSReciveImage = new TImage(this);
  GPSReciveImage->SetName(QStringLiteral("GPSReciveImage"));
  GPSReciveImage->SetParent(GPSTabSheet);
  // The image ends at 4 + 32 = 36, just above the table's top at 40. Its size matches the frames
  // made below.
  GPSReciveImage->SetBounds(216, 4, 32, 32);
  GPSReciveImage->SetFrames(ReceiveFrames(32));

  GPSTrekChart = new TChart(this);
  GPSTrekChart->SetName(QStringLiteral("GPSTrekChart"));
  GPSTrekChart->SetParent(GPSTabSheet);
  // The width here is a first value; LayOutPages later fits the chart to the page.
  GPSTrekChart->SetBounds(4, GPSValueListEditor->Top() + GPSValueListEditor->Height() + 6, 450, 420);
  GPSTrekChart->SetColor(clWhite);
  GPSTrekChart->SetBackColor(clWhite);
  for (TChartAxis* axis : {GPSTrekChart->LeftAxis(), GPSTrekChart->TopAxis(), GPSTrekChart->RightAxis(),
                           GPSTrekChart->BottomAxis()}) {
    // The limits must stay as set, because ShowGPSData and GPSarrayToMetres read them back to
    // decide whether the chart has to grow.
    axis->SetAutomatic(false);
    axis->SetMinMax(-kTrekHalfRange, kTrekHalfRange);
    axis->SetIncrement(1);
    axis->SetLabels(true);
  }
  GPSTrekChart->TopAxis()->SetTitle(LoadResString(STrekAxisTitle));

  FastLineSeries = new TFastLineSeries(this);
  FastLineSeries->SetName(QStringLiteral("FastLineSeries"));
  FastLineSeries->SetSeriesColor(kStoredColor);
  FastLineSeries->LinePen()->SetWidth(2);
  // Points keep the order in which they were added. Sorted by X, a track that turns back west
  // would be joined up wrongly.
  FastLineSeries->SetXValuesOrder(loNone);
  FastLineSeries->SetParentChart(GPSTrekChart);
  PointSeries = NewMarkSeries<TPointSeries>(this, GPSTrekChart, "PointSeries", psCircle);
  ObjMarkSeries = NewMarkSeries<TPointSeries>(this, GPSTrekChart, "ObjMarkSeries", psDiamond);
  SurfMarkSeries = NewMarkSeries<TPointSeries>(this, GPSTrekChart, "SurfMarkSeries", psDownTriangle);
  for (TPointSeries* marks : {ObjMarkSeries, SurfMarkSeries}) {
    // The markers bring a colour and a comment with each point, and the label beside the mark
    // shows the comment.
    marks->SetColorEachPoint(true);
    marks->SetMarksVisible(true);
  }

  // A group index other than 0 lets a speed button stay down, and Down() is what tells the
  // handlers here that live data is wanted.
  GetLocationDataButton->SetGroupIndex(1);
  GetLocationDataButton->OnClick = [this](TObject* sender) { GetLocationDataButtonClick(sender); };
  SetMessageHandler(WM_GPSDATA, [this](TMessage&) { WMGPSData(); });
}

// The message carries no data that is used; the sentence is fetched from the master radar. One of
// 36 characters or fewer changes nothing but the receive animation, and without a master radar
// nothing happens.
void TView2DForm::WMGPSData() {
  TControlRadar* set = shell_.Radars->ControlRadar();
  TRadar* master = set ? set->GetMasterRadar() : nullptr;
  if (!master) return;
  const QString sentence = master->LastNMEA();
  if (sentence.size() > kShortestShownSentence) {
    // The reader thread waits with its next samples while the page shows this one.
    std::lock_guard guard(master->SectPaint);
    ShowGPSData(sentence);
  } else {
    GPSReciveImage->SetAnimate(master->GPSstate() == gpsPos);
  }
}

// Works in stages, each with its own way out: too few fields leave the page as it was, a missing
// fix still updates the table, and a fix outside recording and live mode still moves the start
// point but draws nothing.
void TView2DForm::ShowGPSData(const QString& sentence) {
  IRadargramRecordingShell& recording = *shell_.Recording;
  if (!recording.ActiveRadargramWindow()) return;
  TControlRadar* set = shell_.Radars->ControlRadar();
  const TRadar* radar = set ? set->GetMasterRadar() : nullptr;
  // The radar set decides which channel is the master; the window's own choice counts when there
  // is no set.
  const T2Dview* store = GetView2DByIndx(set ? set->GetMasterChannal() : channels_.MasterChannal);

  QStringList f;
  SplitDelimitedText(QLatin1Char(','), sentence, f);
  if (f.size() <= kSentenceFields) return;

  QString quality, satellites, precision;
  // Without a radar the three texts stay empty and their rows go blank. With a radar that reports
  // gpsNone, "0" makes the quality row say there is no fix.
  if (radar) {
    if (radar->GPSstate() != gpsNone) {
      quality = f[6];
      satellites = f[7];
      precision = f[8];
    } else {
      quality = QStringLiteral("0");
    }
    GPSReciveImage->SetAnimate(radar->GPSstate() == gpsPos);
  }

  // A sentence without a fix (quality 0, no coordinates) is no position for
  // the track or the list: the list shows none at once.
  const std::optional<TNmeaFix> fix = NmeaFix(sentence);
  const std::optional<TNmeaFixTexts> texts = fix ? NmeaFixTexts(sentence) : std::nullopt;
  GPSValueListEditor->SetValues(LoadResString(SGpsLatitude), texts ? texts->Latitude : QString());
  GPSValueListEditor->SetValues(LoadResString(SGpsLongitude), texts ? texts->Longitude : QString());
  GPSValueListEditor->SetValues(LoadResString(SGpsQualityIndicator), QualityText(quality));
  GPSValueListEditor->SetValues(LoadResString(SGpsSatellites), satellites);
  GPSValueListEditor->SetValues(LoadResString(SGpsPrecision), precision);
  // Leaving here keeps isStartGetLocationData set, so a pending start waits for the first sentence
  // that has a fix.
  if (!fix) return;
  long double northing = 0, easting = 0;
  // Northing comes out first, then easting, while the chart's X is easting. Swapping the two would
  // mirror the track.
  GaussKrugerFromGeo(fix->Lat, fix->Lon, northing, easting);

  const bool live = GetLocationDataButton->Down();
  // Outside live mode the start follows the position until the channel has two traces, so a
  // recording's track begins close to its first traces. In live mode the start moves when the flag
  // asks for it.
  if (((!store || store->NumTraces() < 2) && !live) || gpsState_.isStartGetLocationData) {
    gpsState_.StartGPSLatitude = static_cast<double>(easting);
    gpsState_.StartGPSLongitude = static_cast<double>(northing);
    // The old points were measured from the previous start and would not fit the new one.
    FastLineSeries->Clear();
    gpsState_.isStartGetLocationData = false;
  }
  // Offsets from the start: with a start easting of 500000 and a fix at 500012.5, x is 12.5. A fix
  // that has just become the start lands at 0, 0.
  const double x = static_cast<double>(easting - gpsState_.StartGPSLatitude);
  const double y = static_cast<double>(northing - gpsState_.StartGPSLongitude);


  if (!recording.RadarStarted() && !live) return;
  gps_track::TTrekRange range = RangeOf(*GPSTrekChart);
  if (gps_track::WidenForPoint(range, x, y)) SetRange(*GPSTrekChart, range);
  // While the radar is paused with GPS the line stops growing, but the position mark below still
  // follows the fix.
  if (!(shell_.Gps && shell_.Gps->RadarPausedWithGPS())) FastLineSeries->AddXY(x, y);
  // Clearing first keeps a single point in this series, the current position.
  PointSeries->Clear();
  PointSeries->AddXY(x, y, QString(), live ? kLiveColor : kStoredColor);
  PointSeries->SetSeriesColor(live ? kLiveColor : kStoredColor);
}

// Has two working cases. Paused with GPS, the button is kept enabled and down; otherwise, with
// fewer than two traces in channel 0, the chart and start point are reset. With more traces and no
// pause, just the animation stops.
void TView2DForm::GetLocationDataButtonClick(TObject* /*Sender*/) {
  if (!shell_.ActiveChild->HasActiveMDIChild()) return;
  if (shell_.Gps && shell_.Gps->RadarPausedWithGPS()) {
    GetLocationDataButton->SetEnabled(true);
    GetLocationDataButton->SetAllowAllUp(true);
    GetLocationDataButton->SetDown(true);
  } else if (const T2Dview* first = View2D_[0]; !first || first->NumTraces() < 2) {
    GetLocationDataButton->SetAllowAllUp(true);
    const gps_track::TTrekRange range{-kTrekHalfRange, kTrekHalfRange, -kTrekHalfRange, kTrekHalfRange};
    // The shell is given the same range as this chart, so that the two agree.
    if (shell_.Gps) shell_.Gps->SetGPSTrekRange(range.X1, range.X2, range.Y1, range.Y2);
    SetRange(*GPSTrekChart, range);
    gpsState_.StartGPSLatitude = 0;
    gpsState_.StartGPSLongitude = 0;
    // The zeros above are placeholders: this flag makes the next fix overwrite them and clear the
    // old line.
    gpsState_.isStartGetLocationData = true;
    FastLineSeries->SetSeriesColor(GetLocationDataButton->Down() ? kLiveColor : kStoredColor);
  }
  // The next sentence starts it again.
  GPSReciveImage->SetAnimate(false);
}

void TView2DForm::StopLocationDataGPS() {
  if (!GetLocationDataButton->Down()) return;
  // The button is released before the handler is called, because the handler picks the line's
  // colour from Down(). Pending messages are then processed, and the calling thread sleeps for a
  // second.
  GetLocationDataButton->SetDown(false);
  GetLocationDataButtonClick(GetLocationDataButton);
  Application->ProcessMessages();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}

void TView2DForm::GPSarrayToMetres() {
  const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  gpsState_.isGPS = false;
  if (!master) return;
  // Has to be read before the conversion, which fills xGPS. Later calls find points there and
  // leave the line and the axes alone.
  const bool first = gpsState_.xGPS.empty();
  // The trace count is 64-bit and the conversion takes an int, so it is capped rather than allowed
  // to wrap.
  const gps_track::TTrackConversion c = gps_track::ConvertNmeaToMetres(
      master->Settings()->NMEIStrings, static_cast<int>(std::min<int64_t>(master->NumTraces(), INT32_MAX)),
      gpsState_.xGPS, gpsState_.yGPS);
  gpsState_.isGPS = c.isGPS;
  if (!gpsState_.isGPS) return;
  if (first) {
    FastLineSeries->Clear();
    const gps_track::TTrackBox& b = c.Box;
    TChart& chart = *GPSTrekChart;
    const bool outside = b.MinY < chart.LeftAxis()->Minimum() || b.MaxY > chart.LeftAxis()->Maximum() ||
                         b.MinX < chart.TopAxis()->Minimum() || b.MaxX > chart.TopAxis()->Maximum();
    // Refuses a box without extent as well as one with huge values. A track running due north has
    // MinX equal to MaxX, so its east axes keep their limits.
    const auto fits = [](double lo, double hi) {
      return lo < hi && std::fabs(lo) < kLargestTrackCoordinate && std::fabs(hi) < kLargestTrackCoordinate;
    };
    // Once one side is passed, both directions take the box. Against -5 to 5, a box of 0 to 40
    // north and -2 to 3 east sets north to 0..40 and east to -2..3.
    if (outside) {
      if (fits(b.MinY, b.MaxY))
        for (TChartAxis* axis : {chart.LeftAxis(), chart.RightAxis()}) axis->SetMinMax(b.MinY, b.MaxY);
      if (fits(b.MinX, b.MaxX))
        for (TChartAxis* axis : {chart.TopAxis(), chart.BottomAxis()}) axis->SetMinMax(b.MinX, b.MaxX);
    }
    for (size_t t = 0; t < gpsState_.xGPS.size(); ++t) FastLineSeries->AddXY(gpsState_.xGPS[t], gpsState_.yGPS[t]);
  }
  // Runs after the conversion because the markers take their positions from the track's points.
  AddMarkersAtGPSTrek();
}

void TView2DForm::AddMarkersAtGPSTrek() {
  // Cleared ahead of the early return, so old markers also go when there is no track or no active
  // channel.
  ObjMarkSeries->Clear();
  SurfMarkSeries->Clear();
  const T2Dview* store = GetView2DByIndx(channels_.NumActiveView);
  if (gpsState_.xGPS.empty() || !store) return;
  const TSettingData& settings = *store->Settings();
  // The shorter array sets the limit, so an index below it is valid in both.
  const auto length = static_cast<int64_t>(std::min(gpsState_.xGPS.size(), gpsState_.yGPS.size()));
  if (markerState_.ShowObjectMarkers && settings.ObjectMarkersArray) {
    const TObjectMarkersData& marks = *settings.ObjectMarkersArray;
    for (int i = 0; i < marks.Count(); ++i) {
      const TObjectMarker* mark = marks.GetObjectMarker(i);
      // Turns the marker's trace number into an index in the track; a negative result means the
      // marker has no place there. The last argument differs between the two kinds: false for
      // object markers, true for surface markers.
      const int64_t t = gps_track::MarkerTrackIndex(mark->GetNumTrace(), store->MinNumTraces(), length, false);
      if (t < 0) continue;
      ObjMarkSeries->AddXY(gpsState_.xGPS[static_cast<size_t>(t)], gpsState_.yGPS[static_cast<size_t>(t)],
                           mark->GetComment(), mark->GetColor());
    }
  }
  if (markerState_.ShowSurfaceMarkers && settings.SurfaceMarkersArray) {
    const TSurfeMarkersData& marks = *settings.SurfaceMarkersArray;
    for (int i = 0; i < marks.Count(); ++i) {
      const TSurfaceMarker* mark = marks.GetSurfaceMarker(i);
      const int64_t t = gps_track::MarkerTrackIndex(mark->GetNumTrace(), store->MinNumTraces(), length, true);
      if (t < 0) continue;
      // Surface markers share one fixed colour, where object markers bring their own.
      SurfMarkSeries->AddXY(gpsState_.xGPS[static_cast<size_t>(t)], gpsState_.yGPS[static_cast<size_t>(t)],
                            mark->GetComment(), kSurfaceMarkerColor);
    }
  }
}

void TView2DForm::EnableLocationData(bool enabled) {
  if (GetLocationDataButton) GetLocationDataButton->SetEnabled(enabled);
}

// Goes through the button's own click, so a call from code takes the same path as the user's.
void TView2DForm::ClickLocationData() {
  if (GetLocationDataButton) GetLocationDataButton->Click();
}
