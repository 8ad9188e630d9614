// Markers put on a profile's strip with the mouse, and the strip of a long GPS
// profile scrolled to its end, in the planning program's real main and project
// windows. The profiles are GPS walks written here (a GGA fix per trace, half a
// metre north of the one before) recorded with a wheel step of 10 mm times 5,
// unlike the fixes' spacing, alone or as the two channels of a container, and
// wheel profiles of half a metre a trace, some recorded flipped. They come into
// the project as the acquisition program reports a saved recording (at the
// recording's stop, and again when its File > Save writes it) and by Open
// Profile. Expected places come from the GGA lines and the steps written here;
// the strip's picture is a ramp whose colour tells the trace it shows.

#include "plan/plan_mouse.h"
#include "plan/project_form.h"
#include "platform/ipc/program_link.h"
#include "platform/rtl/resource_strings.h"
#include "platform/rtl/streams.h"
#include "platform/ui/actions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/chart.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/splitter.h"
#include "profiledata/channel_store.h"
#include "profiledata/gauss_kruger.h"
#include "profiledata/markers_data.h"
#include "profiledata/setting_data.h"
#include "project/main_form.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/plan/acquisition_report.h"
#include "tests/plan/kml_export_support.h"
#include "tests/plan/project_form_probe.h"
#include "tests/plan/real_project_windows_fixture.h"
#include "tests/plan/strip_marker_support.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/frn_container_fixture.h"
#include "tests/project/main_window_probe.h"
#include "tests/project/profile_fields.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cmath>
#include <limits>
#include <numbers>

namespace gps_strip_markers_test {

constexpr int kTraces = 420;
// Metres from trace to trace along the walks and the wheel profile.
constexpr long double kSpacing = 0.5L;
constexpr long double kLat0 = 48.1173L, kLon0 = 11.5167L;
// Metres along a meridian per degree of latitude on the sphere the walk is laid on.
constexpr long double kMetresPerDegree = 6378137.0L * std::numbers::pi_v<long double> / 180;
// The recording's time window (ns) and samples.
constexpr double kTimeWindow = 133.3;
constexpr int kSamples = 500;
// The traces the markers are put at.
constexpr int kSurfaceTrace = 11, kObjectTrace = 20;
// The first colour of the marker colour box, "$4040FF".
constexpr TColor kObjectColour = 0x4040FF;

// A colour of the ramp picture stands for about 1.6 traces, and the strip's
// resampling blurs a trace into its neighbours: the trace a colour tells lies
// within this of the trace shown.
constexpr int kColourTraces = 4;

QByteArray FixLine(int t) {
  return kml_export_support::GgaSentence(kLat0 + kSpacing * t / kMetresPerDegree, kLon0);
}

// kGpsContainerMasterFixes: a container whose second channel keeps no fixes
// of its own; the plan gives it its master's.
// kGpsStill: a receiver standing still, the same fix at every trace;
// kGpsOneTrace: a record of a single trace, with the two fixes that came
// while it was taken. Either track is 0 m long.
enum TKind : uint8_t {
  kGpsWalk,
  kGpsWalkFlipped,
  kGpsContainer,
  kGpsContainerMasterFixes,
  kWheel,
  kWheelFlipped,
  kGpsStill,
  kGpsOneTrace
};
enum TEntry : uint8_t { kFilesSaved, kFilesSavedTwice, kOpenProfile };

bool IsContainer(TKind kind) { return kind == kGpsContainer || kind == kGpsContainerMasterFixes; }
bool IsGps(TKind kind) {
  return kind == kGpsWalk || kind == kGpsWalkFlipped || kind == kGpsStill || kind == kGpsOneTrace || IsContainer(kind);
}
bool IsFlipped(TKind kind) { return kind == kGpsWalkFlipped || kind == kWheelFlipped; }
// Metres from trace to trace by the profile's step: a GPS walk's is its
// track's length over its traces.
long double StepOf(TKind kind) { return IsGps(kind) ? kSpacing * (kTraces - 1) / kTraces : kSpacing; }
int TracesOf(TKind kind) { return kind == kGpsOneTrace ? 1 : kTraces; }

// A 24-bit picture of one trace, h samples high, in the grey 0x808080.
QByteArray GreyColumn(int h) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(1, h);
  for (int y = 0; y < h; ++y) b.Canvas()->SetPixels(0, y, 0x808080);
  TMemoryStream s;
  b.SaveToStream(s);
  return s.Bytes();
}

// The record of a recording of kind (of one channel of a container).
record_fixtures::TRecordFields Recording(TKind kind) {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(kSamples);
  f.speedLight = 100;
  f.spanWidth = kTimeWindow;
  f.overStep = 2;
  f.maxTrace = TracesOf(kind);
  f.incl.resize(static_cast<size_t>(TracesOf(kind)));
  f.wasFlip = IsFlipped(kind);
  if (!IsGps(kind)) {
    f.runMode = rmWheel;
    f.topoType = ttWheel;
    f.wheelStep = 100;
    f.wheelMult = 5;
  } else {
    f.runMode = rmCont;
    f.topoType = ttNil;
    f.wheelStep = 10;
    f.wheelMult = 5;
    f.y = 0;
    QList<QByteArray> lines;
    if (kind == kGpsOneTrace) lines << "1=" + FixLine(0) << "1=" + FixLine(0);
    for (int t = 0; t < TracesOf(kind) && kind != kGpsOneTrace; ++t)
      lines << QByteArray::number(t + 1) + "=" + FixLine(kind == kGpsStill ? 0 : t);
    f.nmea = lines.join("\r\n");
  }
  // A single trace's picture is one column of the ramp's middle grey.
  f.picture = kind == kGpsOneTrace ? GreyColumn(kSamples) : strip_marker_support::RampPicture(kTraces, kSamples);
  f.FillRaw();
  return f;
}

TColor ShownAt(const TShownPixels& shown, int x, int y) {
  const uint32_t p = reinterpret_cast<const uint32_t*>(shown.Pixels.constData())[y * shown.Width + x];
  return static_cast<TColor>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

int ColourDistance(TColor a, TColor b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
  return d;
}

class GpsStripMarkers : public TRealProjectWindowsTest {
protected:
  void SetUp() override {
    TRealProjectWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("data"))));
    data = QDir(root.filePath(QStringLiteral("data")));
  }

  // The acquisition program's report of a saved file, sent by the peer program.
  void FilesSaved(const QString& file) { ReportFromAcquisition(runtime.path(), cdFilesSaved, file); }

  // The main window and a new project window, sized as a user has them, with
  // the recording of kind brought in by entry; the profile of the file's
  // channel.
  TProfile* Bring(TKind kind, TEntry entry, int channel = 0) {
    TViviraMainForm& main = Start();
    EXPECT_TRUE(main.BindEndpoint());
    main.SetBounds(0, 0, 1280, 900);
    main.Show();
    window = NewWindow(main);
    if (!window) return nullptr;
    window->SetBounds(0, 0, 1200, 800);
    window->Show();
    Application->ProcessMessages();
    if (IsContainer(kind)) {
      // Each channel keeps the radar's fixes with its traces.
      frn_fixture::TContainerFields c;
      c.master = 0;
      c.records = {Recording(kind), Recording(kind)};
      if (kind == kGpsContainerMasterFixes) c.records[1].nmea.clear();
      file = data.filePath(QStringLiteral("line_1.frn"));
      EXPECT_TRUE(frn_fixture::WriteFile(file, c.Build()));
    } else {
      file = profile_fields::WriteProfileFile(data, QStringLiteral("line_1.dezo"), Recording(kind));
    }
    if (entry == kOpenProfile) {
      TFileAnswer answer;
      answer.Files = std::vector<QString>{file};
      TDialogScript::QueueFiles(answer);
      main.ExecuteCommand(TMainCommand::OpenProfile, MainProbe(main).Actions[static_cast<int>(TMainCommand::OpenProfile)]);
    } else {
      FilesSaved(file);
      if (entry == kFilesSavedTwice) FilesSaved(file);
    }
    Application->ProcessMessages();
    TSite* site = window->Project()->SelectedSite();
    EXPECT_EQ(site ? site->ProfilesCount() : 0, IsContainer(kind) ? 2 : 1);
    return Channel(channel);
  }
  // The profile of the file's channel.
  TProfile* Channel(int channel) {
    TSite* site = window->Project()->SelectedSite();
    for (int i = 0; site && i < site->ProfilesCount(); ++i)
      if (site->Profile(i)->NumChannal == channel) return site->Profile(i);
    return nullptr;
  }
  TViviraMainForm& Main() { return *ProgramMainWindow(); }
  TProjectFormProbe Probe() { return TProjectFormProbe(*window); }
  // The user gives the strips more room with the splitter beside the plan.
  void WidenStrips(int by) {
    const int before = Probe().ProfileScrollBox->ClientWidth();
    Probe().Splitter2->MoveBy(by);
    Application->ProcessMessages();
    ASSERT_GT(Probe().ProfileScrollBox->ClientWidth(), before);
  }
  void ChooseTool(TToolButton* button) {
    SendMouse(*button, maPress, mbLeft, true, false, 4, 4);
    SendMouse(*button, maRelease, mbLeft, false, false, 4, 4);
    ASSERT_TRUE(button->Down());
  }
  void ScrollToShow(int x) { strip_marker_support::ScrollToShow(*window, x); }
  void Click(TPoint at) { strip_marker_support::Click(*window, at); }

  // Where the strip draws trace t, on a row of the data.
  static TPoint StripPoint(TProfile* p, int t) {
    int32_t x = 0, y = 0;
    p->GetXYscreenForTraceSample(t, kSamples / 3, x, y);
    return TPoint{x, y};
  }
  // The trace whose colour in the profile's picture is nearest to colour.
  static int TraceOfColour(TProfile* p, TColor colour) {
    TBitmap& picture = *p->Settings()->Bmp;
    int best = -1, bestDistance = std::numeric_limits<int>::max();
    for (int t = 0; t < picture.Width(); ++t) {
      const int d = ColourDistance(picture.Canvas()->Pixels(t, kSamples / 3), colour);
      if (d < bestDistance) {
        bestDistance = d;
        best = t;
      }
    }
    return best;
  }
  // The status corner with the strip's lines for the pointer at `at` over p,
  // the distance line reading `distance`: drawn here as the corner draws its lines.
  std::vector<TColor> StatusShowing(TProfile* p, TPoint at, int trace, long double distance) {
    TCanvas& corner = *Main().ToolBarCornerCanvas();
    const int w = Main().ToolBarCornerWidth(), h = Main().ToolBarCornerHeight();
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(w, h);
    b.Canvas()->Font()->Assign(*corner.Font());
    const long double depth =
        p->GetY_Metr(at.Y, -1000, -1) - p->PxToLength(p->Settings()->GetNullShift(), PropInM11, 1000);
    DrawStatusCorner(*b.Canvas(), w, h,
                     {ExtractFileName(file), StatusText(LoadResString(SStripTrace), QString::number(trace)),
                      StatusText(LoadResString(SStripDistance), StatusNumber(distance)),
                      StatusText(LoadResString(SStripDepth), StatusNumber(depth)),
                      StatusText(LoadResString(SStripTime), StatusNumber(p->GetY_Time(at.Y, -1000, -1)))});
    std::vector<TColor> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(b.Canvas()->Pixels(x, y));
    return out;
  }
  std::vector<TColor> CornerShown() {
    TCanvas& corner = *Main().ToolBarCornerCanvas();
    std::vector<TColor> out;
    for (int y = 0; y < Main().ToolBarCornerHeight(); ++y)
      for (int x = 0; x < Main().ToolBarCornerWidth(); ++x) out.push_back(corner.Pixels(x, y));
    return out;
  }
  // The distance the status line reads with the pointer at `at` over trace t,
  // among those within half a trace of `near`; NaN when it reads none of them.
  long double StatusDistance(TProfile* p, TPoint at, int t, long double near) {
    SendMouseShift(*Probe().PB, maMove, mbLeft, {}, at.X, at.Y);
    SendMouseShift(*Probe().PB, maMove, mbLeft, {}, at.X, at.Y);
    const std::vector<TColor> shown = CornerShown();
    for (long double d = near - kSpacing / 2; d <= near + kSpacing / 2; d += 0.01L)
      if (shown == StatusShowing(p, at, t, d)) return d;
    return std::numeric_limits<long double>::quiet_NaN();
  }
  // The plan's pixel of a plan point.
  TPoint PlanPixel(long double x, long double y) {
    const TPlanTransform& t = window->PlanTransform();
    return TPoint{t.X0 + static_cast<int>(std::lround(x * t.kx)), t.Y0 - static_cast<int>(std::lround(y * t.ky))};
  }
  struct TPlanPoint {
    long double X = 0, Y = 0;
  };
  // Where trace t lies on the plan: its fix, in metres east and north of the
  // project's origin (the first fix); along the wheel profile's arrow from its start.
  static TPlanPoint PlanPointOfTrace(TKind kind, const TProfile* p, int t) {
    if (!IsGps(kind)) {
      const long double dx = p->XStop() - p->XStart(), dy = p->YStop() - p->YStart();
      const long double f = t * kSpacing / std::hypot(dx, dy);
      return {p->XStart() + f * dx, p->YStart() + f * dy};
    }
    long double n0 = 0, e0 = 0, n = 0, e = 0;
    GaussKrugerFromGeo(kLat0, kLon0, n0, e0);
    GaussKrugerFromGeo(kLat0 + kSpacing * t / kMetresPerDegree, kLon0, n, e);
    return {e - e0, n - n0};
  }
  // The plan shows the first metres of the profile.
  void ShowProfileStart(TKind kind, const TProfile* p) {
    const TPlanPoint a = PlanPointOfTrace(kind, p, 0), b = PlanPointOfTrace(kind, p, 2 * kObjectTrace);
    window->SetViewRect(vrXY, std::min(a.X, b.X) - 10, std::max(a.X, b.X) + 10, std::min(a.Y, b.Y) - 10,
                        std::max(a.Y, b.Y) + 10);
    window->CalcPlanTransform();
    window->RepaintPlan();
    Application->ProcessMessages();
  }
  TPoint PlanPixelOfTrace(TKind kind, const TProfile* p, int t) {
    const TPlanPoint at = PlanPointOfTrace(kind, p, t);
    return PlanPixel(at.X, at.Y);
  }

  // The time ruler beside the picture's first and last rows reads the
  // recording's time window from 0.
  void ExpectTimeRulerBesideTheData(TProfile* p) {
    ASSERT_FALSE(Probe().FLeftRulers.empty());
    TChart& time = *Probe().FLeftRulers.front();
    const int top = p->Strip().ProfileChart_StartY();
    const int rows = p->Strip().BackImage_Height();
    ASSERT_GT(rows, 20);
    const auto timeAt = [&](int row) {
      return time.LeftAxis()->CalcPosPoint(Probe().PB->ClientToScreen(TPoint{0, row}).Y -
                                           time.ClientToScreen(TPoint{0, 0}).Y);
    };
    const double perRow = kTimeWindow / rows;
    EXPECT_NEAR(timeAt(top), 0, 2 * perRow);
    EXPECT_NEAR(timeAt(top + rows), kTimeWindow, 2 * perRow) << "the data end at the recording's time window";
  }

  QDir data;
  QString file;
  TProjectForm* window = nullptr;
};

// Put at traces 11 and 20 where the strip shows them (under the pointer the
// strip shows their data and the status line their distance along the track),
// a surface and an object marker are stored there in the saved file, and the
// plan draws them on those traces' places after the file is read again.
TEST_F(GpsStripMarkers, AMarkerPutOnTheStripIsStoredAtTheTraceUnderThePointer) {
  const struct {
    const char* what;
    TKind kind;
    TEntry entry;
    int channel = 0;  // whose strip takes the markers
  } cases[] = {
      {"a GPS walk the acquisition program reported saved", kGpsWalk, kFilesSaved},
      {"a GPS walk reported again by the acquisition program's File > Save", kGpsWalk, kFilesSavedTwice},
      {"a GPS walk added by Open Profile", kGpsWalk, kOpenProfile},
      {"a flipped GPS walk reported again", kGpsWalkFlipped, kFilesSavedTwice},
      {"a GPS container reported saved", kGpsContainer, kFilesSaved},
      {"a GPS container reported again", kGpsContainer, kFilesSavedTwice},
      {"a GPS container added by Open Profile", kGpsContainer, kOpenProfile},
      {"the second channel of a GPS container reported again", kGpsContainer, kFilesSavedTwice, 1},
      {"a container channel given its master's fixes", kGpsContainerMasterFixes, kFilesSavedTwice, 1},
      {"a wheel profile reported again", kWheel, kFilesSavedTwice},
      {"a flipped wheel profile reported again", kWheelFlipped, kFilesSavedTwice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TProfile* p = Bring(c.kind, c.entry, c.channel);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->isGPS(), IsGps(c.kind));
    // More room for the strips than the window first gave them.
    WidenStrips(-250);

    ChooseTool(Probe().AddSurfaceMarkerToolButton);
    const TPoint surfaceAt = StripPoint(p, kSurfaceTrace);
    ScrollToShow(surfaceAt.X);
    ASSERT_LT(std::abs(TraceOfColour(p, ShownColor(*Probe().PB, surfaceAt.X, surfaceAt.Y)) - kSurfaceTrace), kColourTraces)
        << "the strip shows trace " << kSurfaceTrace << "'s data at column " << surfaceAt.X;
    // The strip of a flipped recording runs from its last trace, and its
    // distances count from there.
    const int fromStart = IsFlipped(c.kind) ? kTraces - kSurfaceTrace : kSurfaceTrace;
    const long double distance = StatusDistance(p, surfaceAt, kSurfaceTrace, fromStart * StepOf(c.kind));
    EXPECT_FALSE(std::isnan(distance)) << "the status line reads trace " << kSurfaceTrace
                                       << " and its distance along the track";
    Click(surfaceAt);
    ChooseTool(Probe().AddObjectMarkerToolButton);
    const TPoint objectAt = StripPoint(p, kObjectTrace);
    ScrollToShow(objectAt.X);
    ASSERT_LT(std::abs(TraceOfColour(p, ShownColor(*Probe().PB, objectAt.X, objectAt.Y)) - kObjectTrace), kColourTraces);
    Click(objectAt);
    // The strip draws them where they were put: the surface marker's yellow
    // triangle at the strip's top over the pointer's column, the object
    // marker's cross at the pointer.
    const TShownPixels strip = ShownPixels(*Probe().PB);
    EXPECT_GT(strip_marker_support::CountNear(strip, clYellow, {surfaceAt.X, p->Strip().ProfileChart_StartY() + 4}, 3), 4);
    EXPECT_GT(strip_marker_support::CountNear(strip, kObjectColour, objectAt, 3), 4);

    // Saved, the file holds them at those traces.
    Main().ExecuteCommand(TMainCommand::SaveProfile, MainProbe(Main()).Actions[static_cast<int>(TMainCommand::SaveProfile)]);
    const QByteArray bytes = frn_fixture::ReadFile(file);
    int64_t record = 0;
    if (IsContainer(c.kind)) {
      const std::vector<frn_fixture::TRecordSpan> channels = frn_fixture::Records(bytes, 2);
      ASSERT_EQ(channels.size(), 2u);
      record = channels[static_cast<size_t>(c.channel)].begin;
    }
    const record_fixtures::TRecordFields stored = record_fixtures::ParseWgpr42(bytes, record).fields;
    ASSERT_EQ(stored.surface.size(), 1u);
    EXPECT_EQ(stored.surface[0].trace, kSurfaceTrace);
    ASSERT_EQ(stored.objects.size(), 1u);
    EXPECT_EQ(stored.objects[0].trace, kObjectTrace);

    // Read again as the acquisition program's save reports it, the plan draws
    // them on their traces' places.
    FilesSaved(file);
    p = Channel(c.channel);
    ASSERT_NE(p, nullptr);
    // The plan its room back.
    Probe().Splitter2->MoveBy(250);
    ShowProfileStart(c.kind, p);
    const TShownPixels plan = ShownPixels(*Probe().Chart);
    EXPECT_GT(strip_marker_support::CountNear(plan, clYellow, PlanPixelOfTrace(c.kind, p, kSurfaceTrace), 6), 4) << "the surface marker";
    EXPECT_GT(strip_marker_support::CountNear(plan, kObjectColour, PlanPixelOfTrace(c.kind, p, kObjectTrace), 6), 4) << "the object marker";
    ForgetProjectChanges();
    CloseMainWindow();
    window = nullptr;
  }
}

// Scrolled to its end, the strip of a 420-trace GPS walk shows every trace up
// to its last where the traces ruler above reads them; the time ruler beside
// it reads the recording's time window over the strip's rows.
TEST_F(GpsStripMarkers, TheStripOfALongGpsWalkScrolledToItsEndShowsItsLastTraces) {
  TProfile* p = Bring(kGpsWalk, kFilesSaved);
  ASSERT_NE(p, nullptr);
  TScrollBox& box = *Probe().ProfileScrollBox;
  box.SetHorzScrollPosition(box.HorzScrollMax());
  window->ChangeSrollProc();
  Application->ProcessMessages();
  const int scroll = box.HorzScrollPosition();
  ASSERT_GT(scroll, box.ClientWidth()) << "the strip is some boxes wide";
  const TPoint last = StripPoint(p, kTraces - 1);
  ASSERT_GE(last.X - scroll, 0);
  ASSERT_LT(last.X - scroll, box.ClientWidth()) << "the last trace lies in the box's view";

  const TShownPixels shown = ShownPixels(box);
  for (int v = 0; v <= last.X - scroll; v += 5) {
    int32_t trace = 0, sample = 0;
    p->GetTraceSampleForXYscreen(v + scroll, last.Y, trace, sample);
    EXPECT_LT(std::abs(TraceOfColour(p, ShownAt(shown, v, last.Y)) - trace), kColourTraces) << "column " << v << " of the view";
  }
  EXPECT_GT(TraceOfColour(p, ShownAt(shown, last.X - scroll, last.Y)), kTraces - kColourTraces);
  TChart& traces = *Probe().FTopChartTraces;
  ASSERT_TRUE(traces.Visible());
  const int onRuler = Probe().PB->ClientToScreen(last).X - traces.ClientToScreen(TPoint{0, 0}).X;
  EXPECT_NEAR(traces.TopAxis()->CalcPosPoint(onRuler), kTraces - 1, 1) << "the ruler reads the last trace above it";

  ExpectTimeRulerBesideTheData(p);
}

// A GPS profile whose track has no length (a receiver standing still, or
// a single fix) shows its traces as any profile: its strip holds every
// trace's data, the trace ruler reads the trace drawn below it, and the time
// ruler the recording's time window.
class GpsStripOfNoLength : public GpsStripMarkers, public ::testing::WithParamInterface<TKind> {};

TEST_P(GpsStripOfNoLength, ShowsItsTracesAndTimeWindowAsAnyProfile) {
  const TKind kind = GetParam();
  const int n = TracesOf(kind);
  TProfile* p = Bring(kind, kOpenProfile);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->isGPS());
  TScrollBox& box = *Probe().ProfileScrollBox;
  const TPoint first = StripPoint(p, 0), last = StripPoint(p, n - 1);
  ASSERT_GE(last.X - first.X, (n - 1) / 4) << "the traces are spread over the strip";
  box.SetHorzScrollPosition(std::min(first.X, box.HorzScrollMax()));
  window->ChangeSrollProc();
  Application->ProcessMessages();
  const int scroll = box.HorzScrollPosition();
  const int left = std::max(first.X - scroll, 0);
  const int right = std::min(last.X - scroll, box.ClientWidth() - 1);
  ASSERT_GE(right, left + (n - 1) / 20);

  // The picture shows the data, a trace's colour where that trace is drawn.
  const TShownPixels shown = ShownPixels(box);
  for (int v = left; n > 1 && v <= right; v += 5) {
    int32_t trace = 0, sample = 0;
    p->GetTraceSampleForXYscreen(v + scroll, first.Y, trace, sample);
    EXPECT_LT(std::abs(TraceOfColour(p, ShownAt(shown, v, first.Y)) - trace), kColourTraces)
        << "column " << v << " of the view";
  }

  // The trace ruler reads the trace drawn below it, across the box.
  TChart& traces = *Probe().FTopChartTraces;
  ASSERT_TRUE(traces.Visible());
  const auto rulerAt = [&](int x) {
    return traces.TopAxis()->CalcPosPoint(Probe().PB->ClientToScreen(TPoint{x, 0}).X -
                                          traces.ClientToScreen(TPoint{0, 0}).X);
  };
  EXPECT_NEAR(rulerAt(first.X), 0, 1) << "the ruler reads the first trace above it";
  int32_t rightTrace = 0, sample = 0;
  p->GetTraceSampleForXYscreen(right + scroll, first.Y, rightTrace, sample);
  EXPECT_NEAR(rulerAt(right + scroll), rightTrace, 1);
  // As many traces a pixel across the ruler as across the strip's traces.
  const double perPixel = n > 1 ? static_cast<double>(n - 1) / (last.X - first.X) : 0;
  const double shownTraces = traces.TopAxis()->Maximum() - traces.TopAxis()->Minimum();
  if (n > 1) {
    EXPECT_NEAR(shownTraces, perPixel * traces.ChartRect().Width(), 0.05 * shownTraces + 2);
  } else {
    // The record's own step spaces the traces the box has room for.
    EXPECT_GT(shownTraces, 1) << "the ruler spans the box's traces";
  }

  ExpectTimeRulerBesideTheData(p);
}

INSTANTIATE_TEST_SUITE_P(GpsStripMarkers, GpsStripOfNoLength, ::testing::Values(kGpsStill, kGpsOneTrace),
                         [](const ::testing::TestParamInfo<TKind>& info) {
                           return std::string(info.param == kGpsStill ? "StandingStill" : "OneTrace");
                         });

}  // namespace gps_strip_markers_test
