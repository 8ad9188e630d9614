// The marker tools of the strip panel on a project window with real toolkit
// canvases: adding object markers, surface markers and polyline nodes, the hit
// test, deleting with the polyline question, drawing on the strips and the
// symbols on the plan.

#include "platform/ui/dialog_script.h"
#include "platform/ui/modal_results.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/profiledata/record_fixture_builders.h"
#include "tests/project/profile_fields.h"
#include "tests/project/project_window_fake.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace profile_marks_test {

using record_fixtures::BuildWgpr;
using record_fixtures::TRecordFields;

constexpr TColor Green = 0x00C000;


// A 10 m profile of 64 samples across the base line, 2 m from its base point.
record_fixtures::TRecordFields MarkFields() { return profile_fields::PlacedProfileFields(64); }

// A new polyline of two nodes, each (trace or track point, sample).
TPolyLineMarkersData* TwoNodeLine(TSettingData& s, TColor colour, const QString& comment, TPoint first,
                                  TPoint second) {
  TPolyLineMarkersData* line = s.PolyLineMarkersArray->AddPolyLine(colour, comment);
  line->AddMark(-1, first.X, first.Y);
  line->AddMark(0, second.X, second.Y);
  return line;
}

// One profile on the window's strip panel at the data's own scale (one row a
// tenth of a sample... ten rows a sample, about 1.4 columns a trace at zoom
// 100), its strip from row 20, 250 rows high, its image 200 rows high; the
// axis charts above the strips show the matching distance and trace.
struct MarkEnv {
  QTemporaryDir dir;
  TFakeProjectWindow window;
  TVandrelProject* project = new TVandrelProject(&window, window.Parts(), &window.context);
  TSite* site = project->GetSite(project->AddSite());
  TProfile* p = nullptr;
  long double pxPerM = 0;

  explicit MarkEnv(const TRecordFields& f = MarkFields()) {
    window.project = project;
    const QString path = profile_fields::WriteProfileFile(QDir(dir.path()), QStringLiteral("p.dezo"), f);
    p = new TProfile(path, site);
    site->AddProfile(p);
    const long double scale = p->D2view->LengthToPxExt(PropInM11, 1000, 1);
    site->EtalonPxTo1M = scale;
    site->EtalonPxTo1Time = p->D2view->PxToTime(1, 1000);
    site->ZoomFactor = 100;
    site->minTopAxis = std::min(p->YaStart(), p->YaStop());
    p->Strip().SetProfilePxTo1M(scale);
    p->Strip().SetProfilePxTo1Time(site->EtalonPxTo1Time);
    p->Strip().SetNumInPB(0);
    p->Strip().SetProfileChart_StartY(20);
    p->Strip().SetProfileChart_Height(250);
    p->Strip().SetBackImage_StartX(0);
    p->Strip().SetBackImage_EndX(390);
    p->Strip().SetBackImage_Height(200);
    pxPerM = scale * 1000 / site->ZoomFactor;
    TFakeProjectWindow::MapColumns(*window.topChart, static_cast<double>(site->minTopAxis),
                                   static_cast<double>(1 / pxPerM));
    const long double pxPerTrace = pxPerM * p->Settings()->GetMeasureStep() / 1000;
    TFakeProjectWindow::MapColumns(*window.topChartTraces, p->Settings()->GetMinTrace(),
                                   static_cast<double>(1 / pxPerTrace));
    window.markColor = Green;
    window.markGroup = 2;
  }
  ~MarkEnv() { delete project; }

  // The strip point of a trace and sample.
  TPoint At(int32_t trace, int32_t sample) const {
    int32_t x = 0, y = 0;
    p->GetXYscreenForTraceSample(trace, sample, x, y);
    return TPoint{x, y};
  }
};

TEST(ProfileMarksAdd, ObjectMarkerAtTheTraceAndSampleUnderThePoint) {
  const struct {
    const char* name;
    bool gps;
    TTopoType topo;
  } cases[] = {{"through metres", false, ttNil},
               {"GPS, topo type nil: as trace and sample", true, ttNil},
               {"GPS, wheel: metres from the first trace", true, ttWheel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkEnv env;
    env.p->Gps().SetGPS(c.gps);
    env.p->Settings()->SetTopoType(c.topo);
    const int32_t X = 137, Y = 120;
    int32_t trace = 0, sample = 0;
    env.p->GetTraceSampleForXYscreen(X, Y, trace, sample);
    ASSERT_GT(trace, 50);
    ASSERT_GT(sample, 3);
    EXPECT_EQ(env.window.StripPixel(X - 4, Y), clWhite);

    env.p->AddMark(X, Y);
    const TObjectMarkersData* objects = env.p->Settings()->ObjectMarkersArray;
    ASSERT_EQ(objects->Count(), 1);
    const TObjectMarker* m = objects->GetObjectMarker(0);
    EXPECT_EQ(m->GetComment(), QStringLiteral("M1"));
    EXPECT_EQ(m->GetColor(), Green);
    EXPECT_EQ(m->Group, 2);
    EXPECT_NEAR(m->GetNumTrace(), trace, 1);
    EXPECT_NEAR(m->GetNumSample(), sample, 1);
    // The cross, in the chosen colour, on the strip.
    EXPECT_EQ(env.window.StripPixel(X - 4, Y), Green);
    EXPECT_EQ(env.window.StripPixel(X, Y - 3), Green);
    // The profile's own nodes are made anew; the rest of the tree, and the
    // node selected in it, stay.
    EXPECT_EQ(env.window.nodeRebuilds, std::vector<TProfile*>{env.p});
    EXPECT_EQ(env.window.treeBuilds, 0);
    EXPECT_EQ(env.window.planRepaints, 1);
  }
}

TEST(ProfileMarksAdd, NothingOutsideTheStripImageOrWithoutWindow) {
  MarkEnv env;
  const struct {
    int32_t x, y;
  } outside[] = {{395, 120}, {-1, 120}, {137, 20 + 230}};
  for (const auto& o : outside) {
    env.p->AddMark(o.x, o.y);
    env.p->AddPolyLineMark(o.x, o.y);
    EXPECT_EQ(env.p->Settings()->ObjectMarkersArray->Count(), 0) << o.x << "," << o.y;
    EXPECT_EQ(env.p->Settings()->PolyLineMarkersArray->Count(), 0) << o.x << "," << o.y;
  }
  env.p->AddMarkSurf(395, 30);
  EXPECT_EQ(env.p->Settings()->SurfaceMarkersArray->Count(), 0);
  EXPECT_EQ(env.window.StripPixel(395 - 4, 120), clWhite);

  // A project without window: the tools add nothing.
  TVandrelProject alone(nullptr);
  TSite* site = alone.GetSite(alone.AddSite());
  QFile file(env.dir.filePath(QStringLiteral("q.dezo")));
  file.open(QIODevice::WriteOnly);
  file.write(BuildWgpr(MarkFields(), 42));
  file.close();
  auto* q = new TProfile(file.fileName(), site);
  site->AddProfile(q);
  q->Strip().SetBackImage_EndX(390);
  q->AddMark(137, 120);
  q->AddMarkSurf(137, 30);
  q->AddPolyLineMarkTrSample(100, 10, 0);
  EXPECT_EQ(q->Settings()->ObjectMarkersArray->Count(), 0);
  EXPECT_EQ(q->Settings()->SurfaceMarkersArray->Count(), 0);
  EXPECT_EQ(q->Settings()->PolyLineMarkersArray->Count(), 0);
}

TEST(ProfileMarksAdd, SurfaceMarkerShowsAYellowTriangleAtTheStripsTop) {
  MarkEnv env;
  const int32_t X = 200;
  int32_t trace = 0, sample = 0;
  env.p->GetTraceSampleForXYscreen(X, 100, trace, sample);
  env.p->AddMarkSurf(X, 100);
  const TSurfeMarkersData* surface = env.p->Settings()->SurfaceMarkersArray;
  ASSERT_EQ(surface->Count(), 1);
  EXPECT_EQ(surface->GetSurfaceMarker(0)->GetComment(), QStringLiteral("S1"));
  EXPECT_NEAR(surface->GetSurfaceMarker(0)->GetNumTrace(), trace, 1);
  const int32_t yt = env.p->GetYchartSurf(env.p->GetY_MetrSurf(21, -1000, -1), -1000, -1);
  ASSERT_NEAR(yt, 21, 1);
  EXPECT_EQ(env.window.StripPixel(X, yt + 5), clYellow);
  EXPECT_EQ(env.window.StripPixel(X, yt - 2), clWhite);
}

TEST(ProfileMarksAdd, PolyLineNodesStartAPolyLineAndAskForItsPanel) {
  MarkEnv env;
  env.p->AddPolyLineMarkTrSample(100, 12, 0);
  const TPolyLineMarkersArray* polyLines = env.p->Settings()->PolyLineMarkersArray;
  ASSERT_EQ(polyLines->Count(), 1);
  const TPolyLineMarkersData* line = polyLines->GetPolyLineMarkersArray(0);
  EXPECT_EQ(line->GetComment(), QStringLiteral("1"));
  EXPECT_EQ(line->GetMarkColor(), Green);
  ASSERT_EQ(env.window.shownPolyLines.size(), 1u);
  EXPECT_EQ(env.window.shownPolyLines[0].profile, 0);
  EXPECT_EQ(env.window.shownPolyLines[0].polyline, 0);
  EXPECT_EQ(env.window.polyLinePanel.buttonIndex, 1);
  EXPECT_EQ(env.window.treeBuilds, 1);
  ASSERT_EQ(line->Count(), 1);
  EXPECT_EQ(line->Nodes()[0], (TPoint{100, 12}));

  // With the panel shown the next node goes to its polyline.
  env.p->AddPolyLineMarkTrSample(130, 20, 0);
  EXPECT_EQ(polyLines->Count(), 1);
  ASSERT_EQ(line->Count(), 2);
  EXPECT_EQ(line->Nodes()[1], (TPoint{130, 20}));
  EXPECT_EQ(env.window.polyLinePanel.selectNode, 1);
  EXPECT_EQ(env.window.polyLinePanel.selectDownNode, 1);
  EXPECT_EQ(env.window.polyLinePanel.updates, 2);
  EXPECT_EQ(env.window.stripRepaints, 2);

  // From a strip point: the trace and sample under it.
  const TPoint at = env.At(250, 12);
  env.p->AddPolyLineMark(at.X, at.Y);
  ASSERT_EQ(line->Count(), 3);
  EXPECT_NEAR(line->Nodes()[2].X, 250, 1);
  EXPECT_NEAR(line->Nodes()[2].Y, 12, 1);
}

TEST(ProfileMarksHit, ObjectMarkerBeforeSurfaceMarkerBeforePolyLine) {
  MarkEnv env;
  TSettingData* s = env.p->Settings();
  // An object marker near the strip's top and a surface marker at the same trace.
  s->ObjectMarkersArray->Add(0, Green, QStringLiteral("o"), 1, 100);
  s->SurfaceMarkersArray->Add(0, 100, QStringLiteral("s"));
  TwoNodeLine(*s, Green, QStringLiteral("l"), {600, 15}, {700, 15});
  const TPoint object = env.At(100, 1);
  ASSERT_LE(object.Y - env.p->Strip().ProfileChart_StartY(), 16) << "both markers lie there";
  const TPoint node = env.At(650, 15);
  const struct {
    const char* name;
    TPoint at;
    TTypeMarker kind;
    int32_t index;
  } cases[] = {
      {"both markers", object, tmObject, 0},
      {"surface marker only", TPoint{object.X + 6, 22}, tmSurf, 0},
      {"below the surface reach", TPoint{object.X, 80}, tmNoObject, -1},
      {"polyline segment", node, tmPolyLine, 0},
      {"nothing", TPoint{300, 200}, tmNoObject, -1},
  };
  for (const auto& c : cases) {
    int32_t index = 99;

    EXPECT_EQ(env.p->isArroundMark(c.at.X, c.at.Y, index), c.kind) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
}

TEST(ProfileMarksDelete, PolyLineNodesAndTheQuestion) {
  const struct {
    const char* name;
    int nodes;
    int answer;  // 0: no question
    int polyLinesLeft;
    int nodesLeft;
  } cases[] = {{"two nodes, No", 2, mrNo, 1, 1}, {"two nodes, Yes", 2, mrYes, 0, 0}, {"three nodes", 3, 0, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkEnv env;
    TSettingData* s = env.p->Settings();
    TPolyLineMarkersData* line = s->PolyLineMarkersArray->AddPolyLine(Green, QStringLiteral("l"));
    for (int i = 0; i < c.nodes; ++i) line->AddMark(i - 1, 100 + 100 * i, 20);
    env.window.polyLinePanelShown = true;
    env.window.polyLinePanel.data = line;
    env.p->D2view->SetNeedForSave(false);
    s->SetNeedForSave(false);
    ASSERT_FALSE(env.p->D2view->GetNeedForSave());
    const size_t shownBefore = TDialogScript::Shown().size();
    if (c.answer) TDialogScript::QueueAnswer(c.answer);

    const TPoint at = env.At(200, 20);  // on node 1
    env.p->DelMark(at.X, at.Y);

    const std::vector<TShownDialog> shown = TDialogScript::Shown();
    ASSERT_EQ(shown.size(), shownBefore + (c.answer ? 1 : 0));
    if (c.answer) {
      EXPECT_EQ(shown.back().Text, QStringLiteral("Delete PolyLine ?"));
    }
    EXPECT_EQ(TDialogScript::Pending(), 0);
    ASSERT_EQ(s->PolyLineMarkersArray->Count(), c.polyLinesLeft);
    if (c.polyLinesLeft) {
      EXPECT_EQ(line->Count(), c.nodesLeft);
      for (const TPoint& n : line->Nodes()) EXPECT_NE(n.X, 200) << "node 1 is gone";
    } else {
      EXPECT_EQ(env.window.nodeRebuilds.size(), 1u);
    }
    EXPECT_TRUE(env.p->D2view->GetNeedForSave());
  }
}

TEST(ProfileMarksDelete, NearestMarkersAndListIndexes) {
  MarkEnv env;
  TSettingData* s = env.p->Settings();
  s->ObjectMarkersArray->Add(0, Green, QStringLiteral("a"), 10, 100);
  s->ObjectMarkersArray->Add(0, Green, QStringLiteral("b"), 10, 103);
  const TPoint b = env.At(103, 10);
  env.p->DelMark(b.X, b.Y);
  ASSERT_EQ(s->ObjectMarkersArray->Count(), 1);
  EXPECT_EQ(s->ObjectMarkersArray->GetObjectMarker(0)->GetComment(), QStringLiteral("a"));
  EXPECT_EQ(env.window.nodeRebuilds.size(), 1u);

  // By index, only inside the lists.
  s->SurfaceMarkersArray->Add(0, 5, QStringLiteral("s"));
  s->PolyLineMarkersArray->AddPolyLine(Green, QStringLiteral("l"));
  for (int32_t bad : {-1, 1, 1000}) {
    env.p->DelMarks(bad);
    env.p->DelSurfMarks(bad);
    env.p->DelPolyLineMarks(bad);
  }
  EXPECT_EQ(s->ObjectMarkersArray->Count(), 1);
  EXPECT_EQ(s->SurfaceMarkersArray->Count(), 1);
  EXPECT_EQ(s->PolyLineMarkersArray->Count(), 1);
  env.p->DelMarks(0);
  env.p->DelSurfMarks(0);
  env.p->DelPolyLineMarks(0);
  EXPECT_EQ(s->ObjectMarkersArray->Count(), 0);
  EXPECT_EQ(s->SurfaceMarkersArray->Count(), 0);
  EXPECT_EQ(s->PolyLineMarkersArray->Count(), 0);

  env.p->SetPositionMarkPrjTreeView(-1, -1);
  ASSERT_EQ(env.window.treeSelections.size(), 1u);
  EXPECT_EQ(env.window.treeSelections[0].site, 0);
  EXPECT_EQ(env.window.treeSelections[0].profile, 0);
  EXPECT_EQ(env.window.treeSelections[0].marker, -1);
}

// The number of pixels of a colour in a rectangle of a canvas.
int CountColor(TCanvas& canvas, TColor color, TRect area) {
  int n = 0;
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x) n += canvas.Pixels(x, y) == color;
  return n;
}

TEST(ProfileMarksStrip, MarkersOnTheStrip) {
  MarkEnv env;
  env.site->minTopAxis = -1;  // the base line 1 m left of the profile's start
  TSettingData* s = env.p->Settings();
  constexpr TColor Shown = 0x0080FF, Deep = 0x8000FF;
  s->ObjectMarkersArray->Add(0, Shown, QStringLiteral("near"), 20, 100);
  s->ObjectMarkersArray->Add(0, Deep, QStringLiteral("deep"), 60, 150);  // below the strip
  s->SurfaceMarkersArray->Add(0, 150, QStringLiteral("s"));
  env.window.markerPanel = TMarkerPanelSelection{tmObject, 0, 0, 0};
  const TPoint near = env.At(100, 20);
  ASSERT_EQ(env.p->GetYchart(s->ObjectMarkersArray->GetObjectMarker(0)->GetYMark(), -1000, -1), near.Y);
  ASSERT_EQ(env.p->GetYchart(s->ObjectMarkersArray->GetObjectMarker(1)->GetYMark(), -1000, -1), -1000);

  env.p->ReDrawMarks();
  TCanvas& canvas = *env.window.StripCanvas();
  // The cross and, for the marker the panel shows, its circle.
  EXPECT_EQ(canvas.Pixels(near.X - 4, near.Y), Shown);
  EXPECT_EQ(canvas.Pixels(near.X, near.Y + 3), Shown);
  EXPECT_GT(CountColor(canvas, Shown, Rect(near.X - 8, near.Y - 8, near.X + 8, near.Y - 5)), 0) << "circle";
  EXPECT_EQ(CountColor(canvas, Deep, Rect(0, 0, 400, 300)), 0) << "a marker off its strip is not drawn";
  // The surface marker's triangle at the strip's top.
  const int32_t x = env.p->GetXchart(s->SurfaceMarkersArray->GetSurfaceMarker(0)->GetXMark(), -1000, -1, false);
  EXPECT_EQ(canvas.Pixels(x, 21 + 5), clYellow);
  // The base line: 1 m from the strip's column 0.
  const int32_t column = env.p->LengthToPx(1, PropInM11, env.site->ZoomFactor);
  ASSERT_GT(column, 100);
  EXPECT_GT(CountColor(canvas, clBlue, Rect(column - 1, 150, column + 2, 151)), 0);
  EXPECT_EQ(CountColor(canvas, clBlue, Rect(column + 3, 0, 400, 300)), 0);
}

TEST(ProfileMarksStrip, PolyLinesClippedAndTheSelectedOneDashed) {
  MarkEnv env;
  TSettingData* s = env.p->Settings();
  constexpr TColor Plain = 0x0080FF, Chosen = 0xFF8000, Deep = 0x8000FF;
  TwoNodeLine(*s, Plain, QStringLiteral("plain"), {20, 5}, {250, 5});
  TPolyLineMarkersData* chosen = TwoNodeLine(*s, Chosen, QStringLiteral("chosen"), {20, 10}, {250, 10});
  chosen->SetWeight(2);
  TwoNodeLine(*s, Deep, QString(), {50, 15}, {60, 200});  // far below the strip
  env.window.polyLinePanelShown = true;
  env.window.polyLinePanel.data = chosen;

  env.p->ReDrawMarks();
  TCanvas& canvas = *env.window.StripCanvas();
  const auto runs = [&](TColor color, int y, int from, int to) {
    std::vector<int> lengths;
    int run = 0;
    for (int x = from; x < to; ++x) {
      if (canvas.Pixels(x, y) == color || canvas.Pixels(x, y + 1) == color) {
        ++run;
      } else if (run > 0) {
        lengths.push_back(run);
        run = 0;
      }
    }
    if (run > 0) lengths.push_back(run);
    return lengths;
  };
  const TPoint a = env.At(60, 5), b = env.At(200, 5);
  EXPECT_EQ(runs(Plain, a.Y, a.X, b.X), std::vector<int>{b.X - a.X}) << "one unbroken line";
  const TPoint c = env.At(60, 10), d = env.At(200, 10);
  const std::vector<int> dashes = runs(Chosen, c.Y - 1, c.X, d.X);
  ASSERT_GT(dashes.size(), 5u);
  for (size_t i = 1; i + 1 < dashes.size(); ++i) EXPECT_EQ(dashes[i], 4) << "dash " << i;
  // Its nodes get squares, its comment a silver box.
  EXPECT_GT(CountColor(canvas, clSilver, Rect(0, 0, 400, 300)), 0);
  // The deep segment ends at the strip's bottom row.
  const int bottom = env.p->Strip().ProfileChart_StartY() + env.p->Strip().ProfileChart_Height();
  EXPECT_GT(CountColor(canvas, Deep, Rect(0, bottom - 20, 400, bottom)), 0);
  EXPECT_EQ(CountColor(canvas, Deep, Rect(0, bottom + 2, 400, 300)), 0);
}

// The plan: 10 px a metre from pixel (100, 0) of a chart panel 200 rows high.
void PlanScale(MarkEnv& env) {
  env.window.chart->SetBounds(0, 0, 400, 300);
  env.window.chartPanelHeight = 200;
  env.site->XSeriesKoefPxTo1M = 10;
  env.site->YSeriesKoefPxTo1M = 10;
  env.site->XSeries0 = 100;
  env.site->YSeries0 = 0;
}

TEST(ProfileMarksPlan, ObjectMarkersAtTheirPlanPixel) {
  MarkEnv env;
  PlanScale(env);
  TSettingData* s = env.p->Settings();
  constexpr TColor First = 0x0080FF, Outside = 0x8000FF, Loose = 0xFF0080;
  s->ObjectMarkersArray->Add(0, First, QStringLiteral("a"), 20, 300);
  s->ObjectMarkersArray->Add(0, Outside, QStringLiteral("b"), 20, 400);
  s->ObjectMarkersArray->Add(0, Loose, QStringLiteral("c"), 20, 500);
  s->ObjectMarkersArray->GetObjectMarker(0)->Group = 3;
  s->ObjectMarkersArray->GetObjectMarker(1)->Group = 3;
  env.p->Recalculate();
  // The profile runs from (2, 0) to (2, 10) m: trace 300 lies at (2, 3).
  ASSERT_NEAR(s->ObjectMarkersArray->GetObjectMarker(0)->YaMark, 3, 1e-9);
  const TRect area = env.window.chart->ChartRect();
  // Marker b just left of the plotting rectangle, still on the control.
  s->ObjectMarkersArray->GetObjectMarker(1)->XaMark = (area.Left - 6 - 100) / 10.0L;
  ASSERT_TRUE(area.Left <= 121 && 121 < area.Right && area.Top <= 172 && 172 < area.Bottom);

  env.p->ReDrawSeriesMarks();
  TCanvas& canvas = *env.window.chart->Canvas();
  // (px, py) = (120, 170); the tick crosses the profile through (px + 1, py + 2).
  EXPECT_EQ(canvas.Pixels(115, 172), First);
  EXPECT_EQ(canvas.Pixels(126, 172), First);
  EXPECT_EQ(CountColor(canvas, Outside, Rect(0, 0, 400, 300)), 0);
  EXPECT_GT(CountColor(canvas, Loose, Rect(0, 0, 400, 300)), 0);
  // The eraser follows the last marker drawn, c at trace 500: (120, 150).
  EXPECT_EQ(env.window.eraserRect, Rect(120 - 29, 150 - 28, 120 + 31, 150 + 32));
  // Only the drawn marker of group 3 joins its line; group 0 joins none.
  ASSERT_EQ(env.site->LineMarker.size(), 1u);
  EXPECT_EQ(env.site->LineMarker[0].Grp, 3);
  EXPECT_EQ(env.site->LineMarker[0].LineColor, First);
  EXPECT_EQ(env.site->LineMarker[0].arLine, (std::vector<TPoint>{TPoint{121, 172}}));
}

TEST(ProfileMarksPlan, SurfaceMarkersAndPolyLineNodes) {
  MarkEnv env;
  PlanScale(env);
  TSettingData* s = env.p->Settings();
  constexpr TColor Line = 0x0080FF;
  s->SurfaceMarkersArray->Add(0, 300, QStringLiteral("s"));
  TwoNodeLine(*s, Line, QStringLiteral("l"), {500, 10}, {700, 10});
  env.p->Recalculate();
  env.p->ReDrawSeriesMarks();
  TCanvas& canvas = *env.window.chart->Canvas();
  // The triangle of the surface marker at (120, 170), its tip at (121, 172).
  EXPECT_GT(CountColor(canvas, clYellow, Rect(110, 160, 135, 185)), 0);
  // The nodes at 5 m and 7 m: (120, 150) and (120, 130), joined by a line.
  EXPECT_EQ(canvas.Pixels(121, 140), Line);
  EXPECT_EQ(CountColor(canvas, Line, Rect(0, 0, 400, 300)) > 0, true);
  EXPECT_EQ(canvas.Pixels(121, 100), static_cast<TColor>(canvas.Pixels(300, 100))) << "nothing beyond the nodes";
}

// A node far off the plan (a damaged track point) still sends the segment to
// the next node off in its own direction: its pixel saturates at the edge of
// the 32-bit range on its side, never wrapping round to the other.
TEST(ProfileMarksPlan, ANodeFarOffThePlanSendsItsSegmentTowardsIt) {
  MarkEnv env;
  PlanScale(env);
  TSettingData* s = env.p->Settings();
  constexpr TColor East = 0x0080FF, South = 0xFF8000;
  // Track points: far east, then (2, 5) m at pixel (120, 150); far south, then
  // (2, 10) m at pixel (120, 100).
  env.p->Gps().SetGPS(true);
  env.p->Gps().SetTrack({1e30, 2, 2, 2}, {5, 5, -1e30, 10});
  TwoNodeLine(*s, East, QStringLiteral("e"), {0, 10}, {1, 10});
  TwoNodeLine(*s, South, QStringLiteral("s"), {2, 10}, {3, 10});
  env.p->ReDrawSeriesMarks();
  TCanvas& canvas = *env.window.chart->Canvas();
  const TRect area = env.window.chart->ChartRect();
  ASSERT_TRUE(area.Left < 100 && 300 < area.Right && area.Top < 90 && 250 < area.Bottom);
  // The east segment runs right from (121, 152), not left.
  EXPECT_EQ(canvas.Pixels(300, 152), East);
  EXPECT_EQ(CountColor(canvas, East, Rect(0, 140, 118, 165)), 0);
  // The south segment runs down from (121, 102), not up.
  EXPECT_EQ(canvas.Pixels(121, 250), South);
  EXPECT_EQ(CountColor(canvas, South, Rect(110, 0, 135, 99)), 0);
}

TEST(ProfileMarksPlan, AddPointInLineMarkGroupsPoints) {
  TSite site(nullptr);
  site.AddPointInLineMark(0x0000FF, 2, 1, 1);
  site.AddPointInLineMark(0x00FF00, 5, 2, 2);
  site.AddPointInLineMark(0xFF0000, 2, 3, 3);
  ASSERT_EQ(site.LineMarker.size(), 2u);
  EXPECT_EQ(site.LineMarker[0].Grp, 2);
  EXPECT_EQ(site.LineMarker[0].LineColor, static_cast<TColor>(0x0000FF)) << "the first colour stays";
  EXPECT_EQ(site.LineMarker[0].LineWidth, 1);
  EXPECT_EQ(site.LineMarker[0].arLine, (std::vector<TPoint>{TPoint{1, 1}, TPoint{3, 3}}));
  EXPECT_EQ(site.LineMarker[1].Grp, 5);
  EXPECT_EQ(site.LineMarker[1].arLine, (std::vector<TPoint>{TPoint{2, 2}}));
}

}  // namespace profile_marks_test
