// The mouse on a radargram chart of a real profile file, fed the toolkit's own
// input: the read-out, the hit rules, dragging a marker, placing markers with
// the tool bar or with Ctrl while recording, delete mode, the messages an open
// tool dialog hears, the hand tool and the wiggle trace.

#include "platform/rtl/sys_utils.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/page_control.h"
#include "platform/ui/chart.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "profiledata/digit_edit.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "radargram/marker_frames.h"
#include "profiledata/setting_data.h"
#include "radargram/tool_messages.h"
#include "radargram/view2d_form.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace view2d_mouse_test {

// Plays a user's mouse on the chart of a window that has loaded a generated profile of 200 traces
// with 64 samples. SetUp writes the profile with one window and reads it into a second one; Px and
// Py then turn traces and samples into pixels through the chart's own axes, and the small mouse
// helpers send the input there. Effects are read from the marker arrays, the object tree, the
// shown frame, the shell's read-outs or the messages a recording tool receives. A drag needs a
// press, moves with the button held, and a release, in that order.
constexpr int kTraces = 200;
constexpr int kSamples = 64;

class View2DMouse : public ::testing::Test {
protected:
  void SetUp() override {
    env.shell.newCreate = false;
    TView2DForm* writer = env.Create(1);
    T2Dview& store = *writer->GetView2DByIndx(0);
    FillRawSums(store, kTraces, kSamples, [](int t, int j) {
      // A fixed pattern between -1000 and 1000, the same on each run: sample 0 of trace 0 is
      // -1000, sample 1 is -963, and sample 0 of trace 1 is 64 * 37 % 2001 - 1000 = -633.
      return static_cast<int32_t>(((int64_t{t} * kSamples + j) * 37) % 2001 - 1000);
    });
    const QString file = env.dir.path() + QStringLiteral("/mouse.dezo");
    ASSERT_TRUE(store.WriteToFile(file));
    writer->Free();
    // The reading window is made for five channels although the file holds one. The chart and
    // settings pointers are taken after the load and are of use only until TearDown frees the
    // window.
    w = env.Create(5);
    w->ReadFromFile(file);
    chart = w->GetChartByIndx(0);
    settings = w->GetView2DByIndx(0)->Settings();
  }
  void TearDown() override { w->Free(); }

  // The pixel is worked out at the call, so it follows the current zoom and layout. A trace past
  // the data, such as kTraces + 40, is allowed and gives a point beside the profile.
  int Px(double trace) const { return chart->TopAxis()->CalcPosValue(trace); }
  // The left axis is scaled in time, not in samples, hence the step through SampleToTime.
  int Py(int sample) const { return chart->LeftAxis()->CalcPosValue(static_cast<double>(settings->SampleToTime(sample))); }

  TRadargramEnv env;
  TView2DForm* w = nullptr;
  TChart* chart = nullptr;
  TSettingData* settings = nullptr;
};

void Move(TControl& c, int x, int y, bool left = false) { SendMouse(c, maMove, mbLeft, left, false, x, y); }
void Press(TControl& c, int x, int y, TMouseButton b = mbLeft, bool ctrl = false) {
  SendMouse(c, maPress, b, true, ctrl, x, y);
}
void Release(TControl& c, int x, int y, TMouseButton b = mbLeft) { SendMouse(c, maRelease, b, false, false, x, y); }
// Ctrl goes with the press alone; the release is sent without it.
void Click(TControl& c, int x, int y, TMouseButton b = mbLeft, bool ctrl = false) {
  Press(c, x, y, b, ctrl);
  Release(c, x, y, b);
}
void UserClick(TControl& button) { Click(button, button.Width() / 2, button.Height() / 2); }

// A chain tool whose hidden window records what it hears.
class MouseTool : public IChainTool {
public:
  MouseTool() : handle(AllocateHWnd([this](TMessage& m) { heard.push_back(m); })) {}
  // The window goes first, while heard still exists, because its callback writes into that vector.
  ~MouseTool() override { DeallocateHWnd(handle); }
  QString GetCaption() const override { return QStringLiteral("tool"); }
  void SetCaption(const QString&) override {}
  QString GetToolName() const override { return QStringLiteral("TOOL"); }
  bool GetExecuting() const override { return false; }
  void SetExecuting(bool) override {}
  int32_t GetCurrentNumberView() const override { return 0; }
  void SetCurrentNumberView(int32_t) override {}
  void execute(bool, int32_t) override {}
  bool HasSavedInput(int32_t) const override { return false; }
  HWND GetHandle() const override { return handle; }
  TBitmap* GetBmpIcon1() const override { return nullptr; }
  TBitmap* GetBmpIcon2() const override { return nullptr; }
  HWND handle;
  std::vector<TMessage> heard;
};

// The four texts are time, depth, trace and distance. The expected time is read back from the
// pixel instead of from sample 10, because a pixel is a whole number and need not hit the sample
// exactly. The depth counts from the channel's zero time, not from the top of the chart.
TEST_F(View2DMouse, ReadOutWithTwoDecimalsInsideAndBlanksOutside) {
  env.shell.readouts.clear();
  Move(*chart, Px(50), Py(10));
  ASSERT_FALSE(env.shell.readouts.empty());
  const auto& r = env.shell.readouts.back();
  const double time = chart->LeftAxis()->CalcPosPoint(Py(10));
  EXPECT_EQ(r[0], FloatToStrF(time, ffFixed, 5, 2));
  EXPECT_EQ(r[2], "50");
  const long double t0 = w->ZeroTimeOf(0, settings->GetNullShift());
  EXPECT_EQ(r[1], FloatToStrF(settings->GetSpeedLight() * (time - t0) / 2000.0L, ffFixed, 5, 2));
  // The profile's traces are placed by distance: the distance from the trace step.
  const double x = chart->TopAxis()->CalcPosPoint(Px(50));
  EXPECT_EQ(r[3], FloatToStrF(settings->GetMeasureStep() * x / (TView2DFormProbe::ProportionalCoefic(*w) * 1000.0L),
                              ffFixed, 5, 2));
  // A point outside the plot gives four single spaces, not empty texts.
  Move(*chart, 2, 2);
  EXPECT_EQ(env.shell.readouts.back(), (std::array<QString, 4>{" ", " ", " ", " "}));
}

// The marker sits at trace 100, sample 20. A press at 96 is within reach and one at 105 is not. A
// held marker follows the mouse to trace 150 and sample 30, but a pull to trace 400 stops at 199,
// the last trace.
TEST_F(View2DMouse, AClickOnAnObjectMarkerSelectsItAndADragIsHeldAtTheTraceLimit) {
  TObjectMarkersData& marks = *settings->ObjectMarkersArray;
  marks.Add(0, clRed, QStringLiteral("M0"), 20, 100);
  w->PrepareObjectsTreeAll();
  // Four traces away is a hit, five is not.
  Click(*chart, Px(96), Py(20));
  EXPECT_EQ(TView2DFormProbe::Markers(*w).MoveObj, tmNoObject);  // the mouse-up ends it
  TTreeNode* selected = w->GetObjectsTreeViewByIndx(0)->Selected();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->Data(), marks.GetObjectMarker(0));
  // Clears what the first click selected before a press that has to miss.
  w->GetObjectsTreeViewByIndx(0)->SetSelected(nullptr);
  Press(*chart, Px(105), Py(20));
  EXPECT_EQ(TView2DFormProbe::Markers(*w).MoveObj, tmNoObject);
  Release(*chart, Px(105), Py(20));

  Press(*chart, Px(100), Py(20));
  EXPECT_EQ(TView2DFormProbe::Markers(*w).MoveObj, tmObject);
  EXPECT_EQ(TView2DFormProbe::Markers(*w).MoveIndxSelObj, 0);
  Move(*chart, Px(150), Py(30), true);
  EXPECT_EQ(marks.GetObjectMarker(0)->GetNumTrace(), 150);
  EXPECT_EQ(marks.GetObjectMarker(0)->GetNumSample(), 30);
  EXPECT_EQ(chart->Cursor(), 44);
  Move(*chart, Px(400), Py(30), true);
  EXPECT_EQ(marks.GetObjectMarker(0)->GetNumTrace(), kTraces - 1);
  Release(*chart, Px(400), Py(30));
  EXPECT_EQ(TView2DFormProbe::Markers(*w).MoveIndxProfObj, -1);
  Move(*chart, Px(400), Py(30));
  EXPECT_EQ(marks.GetObjectMarker(0)->GetNumTrace(), kTraces - 1);
}

// While recording, Ctrl with the right button adds a surface marker and Ctrl with the left one an
// object marker, without any tool button. Names count up from zero within a kind: S0, S1, and M0
// for the first object.
TEST_F(View2DMouse, CtrlClicksWhileRecordingAddMarkersAndPlainClicksDoNot) {
  env.shell.runButtonDown = true;
  Click(*chart, Px(30), Py(40), mbRight);
  Click(*chart, Px(30), Py(40), mbLeft);
  EXPECT_EQ(settings->SurfaceMarkersArray->Count(), 0);
  EXPECT_EQ(settings->ObjectMarkersArray->Count(), 0);
  Click(*chart, Px(30), Py(40), mbRight, true);
  Click(*chart, Px(60), Py(40), mbRight, true);
  ASSERT_EQ(settings->SurfaceMarkersArray->Count(), 2);
  EXPECT_EQ(settings->SurfaceMarkersArray->GetSurfaceMarker(0)->GetComment(), "S0");
  EXPECT_EQ(settings->SurfaceMarkersArray->GetSurfaceMarker(1)->GetComment(), "S1");
  EXPECT_EQ(settings->SurfaceMarkersArray->GetSurfaceMarker(1)->GetNumTrace(), 60);
  Click(*chart, Px(45), Py(40), mbLeft, true);
  ASSERT_EQ(settings->ObjectMarkersArray->Count(), 1);
  const TObjectMarker& m = *settings->ObjectMarkersArray->GetObjectMarker(0);
  EXPECT_EQ(m.GetComment(), "M0");
  EXPECT_EQ(m.GetNumTrace(), 45);
  // The sample is derived from the clicked pixel through the axis, as rounding to a pixel may move
  // it off sample 40.
  EXPECT_EQ(m.GetNumSample(), settings->TimeToSample(chart->LeftAxis()->CalcPosPoint(Py(40))));
  EXPECT_EQ(m.GetColor(), settings->ObjectMarkersArray->GetDefaultColor());
  // The new marker is selected in its tree.
  const TTreeNode* node = w->GetObjectsTreeViewByIndx(0)->Selected();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Data(), &m);
}

// A click beside the traces adds nothing even with a tool down. Choosing the object tool replaces
// the surface tool, so the next click leaves the surface count at 1. Delete mode needs no exact
// hit: 122 finds the marker on 120, and 71 the one on 70.
TEST_F(View2DMouse, ToolButtonsAddInsideTheTracesAndDeleteModeRemoves) {
  UserClick(*TView2DFormProbe::AddsurfaceMarkerToolButton(*w));
  Click(*chart, Px(kTraces + 40), Py(5));
  EXPECT_EQ(settings->SurfaceMarkersArray->Count(), 0);
  Click(*chart, Px(70), Py(5));
  ASSERT_EQ(settings->SurfaceMarkersArray->Count(), 1);
  UserClick(*TView2DFormProbe::AddObjectMarkerToolButton(*w));
  Click(*chart, Px(120), Py(40));
  ASSERT_EQ(settings->ObjectMarkersArray->Count(), 1);
  EXPECT_EQ(settings->SurfaceMarkersArray->Count(), 1);
  UserClick(*TView2DFormProbe::DelMarkerToolButton(*w));
  Move(*chart, Px(122), Py(40));
  EXPECT_EQ(chart->Cursor(), 115);
  Click(*chart, Px(122), Py(40));
  EXPECT_EQ(settings->ObjectMarkersArray->Count(), 0);
  Click(*chart, Px(71), Py(5));
  EXPECT_EQ(settings->SurfaceMarkersArray->Count(), 0);
  EXPECT_EQ(w->GetObjectsTreeViewByIndx(0)->Items()->Top(0)->Count(), 0);
}

TEST_F(View2DMouse, MarkersAddedAndDeletedByMouseFollowOnTheGpsTrack) {
  // A track of two fixes over the profile, 0.1 minute of arc apart.
  const auto gga = [](double northMinutes) {
    // In a GGA sentence the latitude is degrees and minutes run together, so 5030.5 is 50 degrees
    // 30.5 minutes, and adding 0.1 moves the fix 0.1 minute north.
    return QStringLiteral("$GPGGA,120526.00,%1,N,3930.00000,E,1,08,1.2,120.0,M,0.0,M,,*48").arg(5030.5 + northMinutes, 0, 'f', 5);
  };
  settings->NMEIStrings = QStringList{QStringLiteral("1=") + gga(0), QStringLiteral("200=") + gga(0.1)};
  w->GPSarrayToMetres();
  ASSERT_GT(TView2DFormProbe::Gps(*w).xGPS.size(), 150u);
  ASSERT_EQ(TView2DFormProbe::ObjMarkSeries(*w)->Count(), 0);

  struct TStep {
    const char* what;
    TSpeedButton* button;
    double trace;
    int sample;
    int objects, surfaces;
  };
  // The rows build on each other, so their order matters: the counts are the totals after the
  // click, and the delete rows need the markers that the first two rows placed.
  const TStep steps[] = {{"object marker added", TView2DFormProbe::AddObjectMarkerToolButton(*w), 120, 40, 1, 0},
                         {"surface marker added", TView2DFormProbe::AddsurfaceMarkerToolButton(*w), 70, 5, 1, 1},
                         {"object marker deleted", TView2DFormProbe::DelMarkerToolButton(*w), 122, 40, 0, 1},
                         {"surface marker deleted", TView2DFormProbe::DelMarkerToolButton(*w), 71, 5, 0, 0}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    // A click on a button that is already down would let it up again. The last step uses the
    // delete button the third one left down.
    if (!step.button->Down()) UserClick(*step.button);
    Click(*chart, Px(step.trace), Py(step.sample));
    ASSERT_EQ(settings->ObjectMarkersArray->Count(), step.objects);
    ASSERT_EQ(settings->SurfaceMarkersArray->Count(), step.surfaces);
    EXPECT_EQ(TView2DFormProbe::ObjMarkSeries(*w)->Count(), step.objects);
    EXPECT_EQ(TView2DFormProbe::SurfMarkSeries(*w)->Count(), step.surfaces);
    // The series may be empty after a failed check above, so its first point is read only when it
    // exists.
    if (step.objects == 1 && TView2DFormProbe::ObjMarkSeries(*w)->Count() == 1) {
      const TObjectMarker* mark = settings->ObjectMarkersArray->GetObjectMarker(0);
      EXPECT_EQ(TView2DFormProbe::ObjMarkSeries(*w)->Label(0), mark->GetComment());
      // The track holds one position per trace, counted from the first trace of the view, so the
      // marker's trace number is turned into an index first.
      EXPECT_EQ(TView2DFormProbe::ObjMarkSeries(*w)->XValue(0),
                TView2DFormProbe::Gps(*w)
                    .xGPS[static_cast<size_t>(mark->GetNumTrace() - w->GetView2DByIndx(0)->MinNumTraces())]);
    }
  }
}

// A click beside the traces is not reported, and a click inside sends one message, although it has
// a press and a release. If another channel was active, the change of channel is announced before
// the trace.
TEST_F(View2DMouse, AnOpenToolDialogHearsTheChannelAndTheTraceOfClicksInsideTheTraces) {
  MouseTool tool;
  TView2DFormProbe::ToolChain(*w).CurTool = &tool;
  TView2DFormProbe::ToolChain(*w).VisibleToolWnd = true;
  Click(*chart, Px(kTraces + 20), Py(10));
  EXPECT_TRUE(tool.heard.empty());
  Click(*chart, Px(33), Py(10));
  ASSERT_EQ(tool.heard.size(), 1u);
  EXPECT_EQ(tool.heard[0].Msg, WM_TOOLTRACECHANGED);
  EXPECT_EQ(tool.heard[0].WParam, 33u);
  // The message carries whole numbers, so the time travels multiplied by 1000 and rounded.
  EXPECT_EQ(static_cast<int64_t>(tool.heard[0].LParam),
            std::llrint(chart->LeftAxis()->CalcPosPoint(Py(10)) * 1000.0));
  TView2DFormProbe::NumActiveView(*w) = 2;  // another channel is the active one
  Press(*chart, Px(34), Py(10));
  ASSERT_EQ(tool.heard.size(), 3u);
  EXPECT_EQ(tool.heard[1].Msg, WM_TOOLVIEWCHANGED);
  // WParam is the channel just clicked, 0, and LParam the one that was active before, 2.
  EXPECT_EQ(tool.heard[1].WParam, 0u);
  EXPECT_EQ(tool.heard[1].LParam, 2);
  EXPECT_EQ(tool.heard[2].Msg, WM_TOOLTRACECHANGED);
  Release(*chart, Px(34), Py(10));
  // The tool is a local object and dies before TearDown frees the window, so the chain must let go
  // of it here.
  TView2DFormProbe::ToolChain(*w).CurTool = nullptr;
  TView2DFormProbe::ToolChain(*w).VisibleToolWnd = false;
}

TEST_F(View2DMouse, ATenPixelHandDragToTheRightMovesTheBarAThousandBack) {
  // Zooms in until the bar is long enough for position 2500, with at most 12 steps so that a bar
  // that never grows cannot hang the test.
  for (int i = 0; i < 12 && TView2DFormProbe::HorScrollBar(*w)->Max() < 3000; ++i) w->Zooming(true);
  ASSERT_TRUE(TView2DFormProbe::Panel4(*w)->Visible());
  ASSERT_GE(TView2DFormProbe::HorScrollBar(*w)->Max(), 3000);
  TView2DFormProbe::HorScrollBar(*w)->SetPosition(2500);
  UserClick(*TView2DFormProbe::HandSpeedButton(*w));
  EXPECT_EQ(chart->Cursor(), 6);
  Press(*chart, 200, 200);
  EXPECT_EQ(chart->Cursor(), 7);
  // Ten pixels to the right take 1000 off 2500. The next 20 pixels would lead to -500, so the bar
  // stops at 0.
  Move(*chart, 210, 200, true);
  EXPECT_EQ(TView2DFormProbe::HorScrollBar(*w)->Position(), 1500);
  Move(*chart, 230, 200, true);
  EXPECT_EQ(TView2DFormProbe::HorScrollBar(*w)->Position(), 0);
  Release(*chart, 230, 200);
  EXPECT_FALSE(TView2DFormProbe::Mouse(*w).Dragging);
}

TEST_F(View2DMouse, TheWiggleOfAZeroTraceIsAStraightLineAtTheTrace) {
  T2Dview& store = *w->GetView2DByIndx(0);
  // Samples are stored trace after trace, so trace 40 fills the values from 40 * 64 = 2560 up to,
  // but not including, 2624.
  std::fill(store.dezoData.Data() + 40 * kSamples, store.dezoData.Data() + 41 * kSamples, 0);
  UserClick(*TView2DFormProbe::WiggleSpeedButton(*w));
  ASSERT_TRUE(TView2DFormProbe::WiggleSpeedButton(*w)->Down());
  Move(*chart, Px(40.4), Py(10));
  Click(*chart, Px(40.4), Py(10));
  const TLineSeries& slice = *w->GetSliceSeriesByIndx(0);
  ASSERT_EQ(slice.Count(), kSamples);
  // A zero sample has no swing, so the whole curve stands at the clicked position, which need not
  // be a whole trace.
  for (int e = 0; e < kSamples; ++e) EXPECT_DOUBLE_EQ(slice.XValue(e), TView2DFormProbe::Mouse(*w).PosXforWeegle) << e;
  EXPECT_NEAR(TView2DFormProbe::Mouse(*w).PosXforWeegle, 40.4, 1.0);
  EXPECT_EQ(slice.ValueColor(0), clRed);
  // Another trace swings at most 60 / coefficient traces from its position.
  for (int e = 0; e < kSamples; ++e) store.dezoData.Data()[80 * kSamples + e] = (e % 5 - 2) * 100;
  Move(*chart, Px(80), Py(10));
  Click(*chart, Px(80), Py(10));
  double swing = 0;
  for (int e = 0; e < slice.Count(); ++e)
    swing = std::max(swing, std::fabs(slice.XValue(e) - TView2DFormProbe::Mouse(*w).PosXforWeegle));
  EXPECT_NEAR(swing, 60.0 / static_cast<double>(TView2DFormProbe::ProportionalCoefic(*w)), 1e-9);
  // Up again: the curve goes.
  UserClick(*TView2DFormProbe::WiggleSpeedButton(*w));
  EXPECT_EQ(slice.Count(), 0);
}

// The first click creates polyline 1 with one node and shows its frame. While that frame is shown,
// a click at trace 100 appends to the line, and one at 70, on the segment from 40 to 100, goes in
// between.
TEST_F(View2DMouse, AddPolylineClicksCreateAppendAndInsertNodes) {
  TPolyLineMarkersArray& lines = *settings->PolyLineMarkersArray;
  TView2DFormProbe::LeftPageControl(*w)->SetActivePage(TView2DFormProbe::MarkersTabSheet(*w));
  UserClick(*TView2DFormProbe::AddPoliLineToolButton(*w));
  ASSERT_EQ(TView2DFormProbe::Markers(*w).TpCursorAction, 4);
  Click(*chart, Px(40), Py(20));
  ASSERT_EQ(lines.Count(), 1);
  TPolyLineMarkersData& line = *lines.GetPolyLineMarkersArray(0);
  EXPECT_EQ(line.GetComment(), "1");
  EXPECT_EQ(line.Count(), 1);
  auto* frame = w->ShownFrame<TPolyLineMarkerPropertyFrame>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->SelectPolyLineMarkersData, &line);
  Click(*chart, Px(100), Py(20));
  ASSERT_EQ(line.Count(), 2);
  EXPECT_EQ(line.Nodes()[1].X, 100);
  // A click on the segment inserts a node between its ends.
  Click(*chart, Px(70), Py(20));
  ASSERT_EQ(line.Count(), 3);
  EXPECT_EQ(line.Nodes()[1].X, 70);
  EXPECT_EQ(line.Nodes()[2].X, 100);
  // A second polyline only starts once no polyline frame is shown.
  EXPECT_EQ(lines.Count(), 1);
  EXPECT_EQ(w->GetObjectsTreeViewByIndx(0)->Items()->Top(2)->Count(), 1);
}

// Removing the middle of three nodes needs no question. Removing one of the last two asks whether
// the whole polyline should go: No still removes the node and keeps a line with one node. A click
// on the segment at trace 80 asks as well, and Yes removes the polyline and its tree node.
TEST_F(View2DMouse, DeletingNodesAsksOnlyWhenAPolylineWouldKeepOneNode) {
  TDialogScript::Reset();
  TPolyLineMarkersArray& lines = *settings->PolyLineMarkersArray;
  TPolyLineMarkersData& line = *lines.AddPolyLine(clBlue, QStringLiteral("1"));
  line.AddMark(-1, 40, 20);
  line.AddMark(0, 80, 30);
  line.AddMark(1, 120, 20);
  w->PrepareObjectsTreeAll();
  UserClick(*TView2DFormProbe::DelMarkerToolButton(*w));
  Click(*chart, Px(80), Py(30));
  EXPECT_EQ(line.Count(), 2);
  EXPECT_TRUE(TDialogScript::Shown().empty());
  // The answer has to be queued before the click, since the dialog is shown and answered within
  // it.
  TDialogScript::QueueAnswer(mrNo);
  Click(*chart, Px(120), Py(20));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, "Delete PolyLine ?");
  EXPECT_EQ(line.Count(), 1);
  EXPECT_EQ(lines.Count(), 1);
  // A segment goes with its polyline after Yes.
  line.AddMark(0, 120, 20);
  TDialogScript::QueueAnswer(mrYes);
  Click(*chart, Px(80), Py(20));
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(w->GetObjectsTreeViewByIndx(0)->Items()->Top(2)->Count(), 0);
  TDialogScript::Reset();
}

// The first click on the segment just selects the polyline. The next drag, from (80, 20) to (90,
// 22), shifts both nodes by 10 traces and 2 samples. Dragging a node instead moves that node
// alone, and the frame's trace edit follows it.
TEST_F(View2DMouse, ASelectedPolylineMovesByItsSegmentAndItsShownNodeFollowsTheCursor) {
  TPolyLineMarkersData& line = *settings->PolyLineMarkersArray->AddPolyLine(clBlue, QStringLiteral("1"));
  line.AddMark(-1, 40, 20);
  line.AddMark(0, 120, 20);
  w->PrepareObjectsTreeAll();
  Move(*chart, Px(80), Py(20));
  Click(*chart, Px(80), Py(20));
  auto* frame = w->ShownFrame<TPolyLineMarkerPropertyFrame>();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(TView2DFormProbe::Mouse(*w).isSelectPoly);
  Move(*chart, Px(80), Py(20));
  Press(*chart, Px(80), Py(20));
  Move(*chart, Px(90), Py(22), true);
  Release(*chart, Px(90), Py(22));
  EXPECT_EQ(line.Nodes()[0], (TPoint{50, 22}));
  EXPECT_EQ(line.Nodes()[1], (TPoint{130, 22}));
  // A click on a node shows it; a drag with the button moves it.
  Move(*chart, Px(50), Py(22));
  Press(*chart, Px(50), Py(22));
  EXPECT_EQ(frame->SelectDownNode, 0);
  EXPECT_TRUE(frame->PositionGroup->Visible());
  Move(*chart, Px(60), Py(30), true);
  Release(*chart, Px(60), Py(30));
  EXPECT_EQ(line.Nodes()[0], (TPoint{60, 30}));
  EXPECT_EQ(line.Nodes()[1], (TPoint{130, 22}));
  EXPECT_EQ(frame->TraceNumberDigitEdit->ValueInt(), 60);
}

TEST_F(View2DMouse, TheColourPanelRecoloursTheMarkerAfterOk) {
  settings->ObjectMarkersArray->Add(0, clRed, QStringLiteral("M0"), 20, 100);
  w->PrepareObjectsTreeAll();
  Click(*chart, Px(100), Py(20));
  auto* frame = w->ShownFrame<TObjectMarkerPropertyFrame>();
  ASSERT_NE(frame, nullptr);
  // An empty answer stands for a cancelled colour dialog, which must leave the marker red.
  TDialogScript::QueueColor(std::nullopt);
  frame->ColorPanelClick();
  EXPECT_EQ(settings->ObjectMarkersArray->GetObjectMarker(0)->GetColor(), clRed);
  TDialogScript::QueueColor(clLime);
  frame->ColorPanelClick();
  EXPECT_EQ(settings->ObjectMarkersArray->GetObjectMarker(0)->GetColor(), clLime);
  EXPECT_EQ(frame->ColorPanel->Color(), clLime);
  TDialogScript::Reset();
}

// The add button is pressed first, so that its release can be seen. Besides releasing and
// disabling it, the correction also blocks the other way in, a Ctrl click while recording.
TEST_F(View2DMouse, TopographicCorrectionStopsAddingObjectMarkers) {
  TView2DFormProbe::TopoCorrSpeedButton(*w)->SetEnabled(true);
  // A calibration the button accepts.
  settings->CalibrationQuality = 1;
  UserClick(*TView2DFormProbe::AddObjectMarkerToolButton(*w));
  UserClick(*TView2DFormProbe::TopoCorrSpeedButton(*w));
  ASSERT_TRUE(TView2DFormProbe::TopoCorrSpeedButton(*w)->Down());
  w->SetNoActiveAddMarkers();
  EXPECT_FALSE(TView2DFormProbe::AddObjectMarkerToolButton(*w)->Down());
  EXPECT_FALSE(TView2DFormProbe::AddObjectMarkerToolButton(*w)->Enabled());
  env.shell.runButtonDown = true;
  Click(*chart, Px(45), Py(40), mbLeft, true);
  EXPECT_EQ(settings->ObjectMarkersArray->Count(), 0);
}

// The titles go by the channels in the opened file, not by the five the window was created for.
TEST_F(View2DMouse, AnOpenedSingleChannelHasPlainTreeTitles) {
  TTreeView& tree = *w->GetObjectsTreeViewByIndx(0);
  ASSERT_EQ(tree.Items()->TopCount(), 3);
  EXPECT_EQ(tree.Items()->Top(0)->Text(), "Surface Markers");
  EXPECT_EQ(tree.Items()->Top(2)->Text(), "PolyLines");
}

}  // namespace view2d_mouse_test
