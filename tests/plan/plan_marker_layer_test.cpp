// The plan's markers kept drawn in a layer: every paint gives the pixels of
// drawing each marker straight onto the plan (labels crossing labels, symbols
// and the grids underneath included); a marker moved or relabelled, the site
// placed elsewhere or the view zoomed draws the layer again, and a paint that
// changes nothing for the markers does not.

#include "plan/plan_paint_cache.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "profiledata/markers.h"
#include "profiledata/markers_data.h"
#include "profiledata/polyline_markers.h"
#include "project/base_line.h"
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace plan_marker_layer_test {

using plan_env::TProjectFormEnv;

constexpr int kWidth = 520, kHeight = 420;
constexpr int kProfiles = 6;

// Profiles 0.3 m apart across the base line, each with eight labelled object
// markers 0.25 m apart, two surface markers and a polyline: at about 40
// pixels a metre the labels run over the next profile's symbols and labels.
struct MarkerEnv : TProjectFormEnv {
  std::vector<TProfile*> profiles;

  MarkerEnv() {
    FormProbe(*form).Chart->SetAlign(alNone);
    FormProbe(*form).Chart->SetBounds(0, 0, kWidth, kHeight);
    const TColor colours[] = {clRed, clBlue, 0x2080F0, clGreen, clFuchsia, 0x606060};
    for (int i = 0; i < kProfiles; ++i) {
      record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(16);
      f.y = 200000 + i * 30000;
      TProfile* p = Add(f, QStringLiteral("p%1.dezo").arg(i));
      TSettingData& s = *p->Settings();
      for (int m = 0; m < 8; ++m)
        s.ObjectMarkersArray->Add(0, colours[i], QStringLiteral("Pipe %1.%2").arg(i).arg(m), 4, 100 + 25 * m);
      s.SurfaceMarkersArray->Add(0, 150, QStringLiteral("edge"));
      s.SurfaceMarkersArray->Add(0, 420, QStringLiteral("kerb %1").arg(i));
      TPolyLineMarkersData* line = s.PolyLineMarkersArray->AddPolyLine(colours[5 - i], QStringLiteral("cable"));
      line->AddMark(-1, 300, 4);
      line->AddMark(0, 360, 8);
      line->AddMark(1, 390, 4);
      p->Recalculate();
      profiles.push_back(p);
    }
    SetView(-1, 8, -1, 8);
  }

  TPlanMarkerLayer& Layer() { return FormProbe(*form).planPaintCache_->Markers; }

  void PaintAs(TBitmap& picture, TPixelFormat format) {
    picture.SetPixelFormat(format);
    picture.SetSize(kWidth, kHeight);
    FormProbe(*form).Chart->PaintTo(*picture.Canvas(), Rect(0, 0, kWidth, kHeight));
  }
  void PaintStraight(TBitmap& picture, TPixelFormat format) {
    Layer().SetKept(false);
    PaintAs(picture, format);
    Layer().SetKept(true);
  }
};

// The rows that differ, and where the first is.
int DifferentRows(TBitmap& a, TBitmap& b, int& firstRow) {
  const size_t bytes = static_cast<size_t>(kWidth) * (a.PixelFormat() == pf24bit ? 3 : 4);
  int rows = 0;
  firstRow = -1;
  for (int y = 0; y < kHeight; ++y) {
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), bytes) == 0) continue;
    if (rows++ == 0) firstRow = y;
  }
  return rows;
}

void ExpectSamePixels(TBitmap& kept, TBitmap& straight) {
  int first = -1;
  EXPECT_EQ(DifferentRows(kept, straight, first), 0) << "first at row " << first;
}

// How many pixels hold the colour.
int CountColour(TBitmap& picture, TColor colour) {
  int count = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) count += picture.Canvas()->Pixels(x, y) == colour;
  return count;
}

TEST(PlanMarkerLayer, RepaintsLayTheKeptLayerWithThePixelsOfDrawingStraight) {
  for (const TPixelFormat format : {pf24bit, pf32bit}) {
    SCOPED_TRACE(format == pf24bit ? "24-bit picture" : "32-bit picture");
    MarkerEnv env;
    TBitmap first, second, straight;
    env.PaintAs(first, format);
    const int redraws = env.Layer().Redraws();
    EXPECT_GE(redraws, 1);
    env.PaintAs(second, format);
    EXPECT_EQ(env.Layer().Redraws(), redraws) << "nothing changed: the kept layer is laid again";
    env.PaintStraight(straight, format);
    ExpectSamePixels(first, straight);
    ExpectSamePixels(second, straight);
    // The markers are on the picture: symbols in every profile's colour.
    EXPECT_GT(CountColour(straight, clRed), 100);
    EXPECT_GT(CountColour(straight, clFuchsia), 100);
    EXPECT_GT(CountColour(straight, clYellow), 20);
  }
}

TEST(PlanMarkerLayer, DrawnAgainOnlyWhenAMarkerItsSiteOrTheViewChanges) {
  struct TChange {
    const char* what;
    bool forMarkers;
    std::function<void(MarkerEnv&)> apply;
  };
  const TChange changes[] = {
      {"an object marker moved", true,
       [](MarkerEnv& e) {
         e.profiles[2]->Settings()->ObjectMarkersArray->GetObjectMarker(3)->SetXMark(130);
         e.profiles[2]->Recalculate();
       }},
      {"a label changed", true,
       [](MarkerEnv& e) { e.profiles[4]->Settings()->ObjectMarkersArray->GetObjectMarker(0)->SetComment("valve"); }},
      {"the site placed elsewhere", true,
       [](MarkerEnv& e) {
         e.site->BaseLine->SetXBasePoint(60000);
         for (TProfile* p : e.profiles) p->Recalculate();
       }},
      {"the view zoomed", true, [](MarkerEnv& e) { e.SetView(-0.5, 7, -0.5, 7); }},
      {"the grids shown", false, [](MarkerEnv& e) { e.Grids(true); }},
  };
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.what);
    MarkerEnv env;
    env.Grids(false);
    TBitmap before, after, straight;
    env.PaintAs(before, pf24bit);
    const int redraws = env.Layer().Redraws();
    change.apply(env);
    env.PaintAs(after, pf24bit);
    EXPECT_EQ(env.Layer().Redraws(), redraws + (change.forMarkers ? 1 : 0));
    int row = -1;
    EXPECT_GT(DifferentRows(before, after, row), 0) << "the picture shows the change";
    env.PaintStraight(straight, pf24bit);
    ExpectSamePixels(after, straight);
  }
}

}  // namespace plan_marker_layer_test
