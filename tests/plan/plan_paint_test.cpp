// The plan chart of a project window painted into a bitmap: the highlight of
// the range the strips show, the lightened background with the tinted
// highlight, the white margins, grids and series over it all, the visible
// piece of a GPS track, and the plan graphics of a site's profiles.

#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace plan_paint_test {

using plan_env::B;
using plan_env::G;
using plan_env::R;
using plan_env::TProjectFormEnv;

// The site's default base line runs 10 m along +x from the origin; the
// profile crosses it 2 m from its base point and runs 10 m along +y.
struct HighlightEnv : TProjectFormEnv {
  TProfile* profile = nullptr;
  HighlightEnv() {
    profile = Add(profile_fields::PlacedProfileFields(64), QStringLiteral("a.dezo"));
    site->SelectedProfileIndex = 0;
    form->RepaintCurSite();
    SetView(-100, 100, -75, 75);
    FormProbe(*form).FTopChart->TopAxis()->SetMinMax(2, 6);
  }
};

void ExpectColour(TColor c, int r, int g, int b, int tolerance, const QString& where) {
  EXPECT_LE(std::abs(R(c) - r), tolerance) << where.toStdString() << " red " << R(c);
  EXPECT_LE(std::abs(G(c) - g), tolerance) << where.toStdString() << " green " << G(c);
  EXPECT_LE(std::abs(B(c) - b), tolerance) << where.toStdString() << " blue " << B(c);
}

TEST(PlanPaint, HighlightCoversTheStripRangeAcrossTheBaseLine) {
  HighlightEnv env;
  env.Grids(false);
  ASSERT_GT(FormProbe(*env.form).Chart->Width(), 100);
  TBitmap picture;
  env.Paint(picture);
  TCanvas& c = *picture.Canvas();
  struct Probe {
    long double x, y;
    bool lit;
  };
  // x from -50 to 10 + 50 m, y from 2 to 6 m.
  const Probe probes[] = {{-47, 4, true},     {57, 4.5L, true},    {30, 2.4L, true},
                          {30, 5.6L, true},    {-53, 4, false},     {63, 4, false},
                          {30, 1.4L, false},   {30, 6.6L, false},   {-80, -50, false}};
  for (const Probe& p : probes) {
    const TPoint px = env.Pixel(p.x, p.y);
    const QString where = QStringLiteral("(%1, %2)").arg(static_cast<double>(p.x)).arg(static_cast<double>(p.y));
    if (p.lit)
      ExpectColour(c.Pixels(px.X, px.Y), 255, 255, 192, 0, where);
    else
      ExpectColour(c.Pixels(px.X, px.Y), 255, 255, 255, 0, where);
  }
}

// An all-black background picture 400 x 300 m, 1 m per pixel, the plan origin
// at its middle.
void BlackBackground(TVandrelProject& project) {
  project.BackBMPplane = std::make_unique<TBitmap>();
  project.BackBMPplane->SetPixelFormat(pf24bit);
  project.BackBMPplane->SetSize(400, 300);
  project.BackBMPplaneLow = std::make_unique<TBitmap>();
  project.BackBMPplaneLow->SetPixelFormat(pf24bit);
  project.BackBMPplaneLow->SetSize(200, 150);
  project.MashtabBMPplane = 1;
  project.XReper = 200;
  project.YReper = 150;
}

TEST(PlanPaint, BackgroundIsLightenedAndTheHighlightTinted) {
  HighlightEnv env;
  env.Grids(false);
  BlackBackground(*env.project);
  TBitmap picture;
  env.Paint(picture);
  TCanvas& c = *picture.Canvas();
  ExpectColour(c.Pixels(env.Pixel(-80, -50).X, env.Pixel(-80, -50).Y), 64, 64, 64, 2, QStringLiteral("plot"));
  ExpectColour(c.Pixels(env.Pixel(30, 4).X, env.Pixel(30, 4).Y), 59, 59, 0, 2, QStringLiteral("highlight"));
  ExpectColour(c.Pixels(env.Pixel(-47, 4).X, env.Pixel(-47, 4).Y), 59, 59, 0, 2, QStringLiteral("highlight"));
  // The margins round the plot are white.
  const TPlanTransform& t = env.form->PlanTransform();
  for (const TPoint& m : {TPoint{1, 1}, TPoint{t.Plot.Left - 2, t.Plot.Top + 20}, TPoint{t.Plot.Left + 20, t.Plot.Top - 2},
                          TPoint{t.Plot.Right + 2, t.Plot.Top + 20}, TPoint{t.Plot.Left + 20, t.Plot.Bottom + 2}}) {
    const TColor pixel = c.Pixels(m.X, m.Y);
    EXPECT_TRUE(pixel == clWhite || pixel == clBlack || (R(pixel) == G(pixel) && G(pixel) == B(pixel)))
        << "margin (" << m.X << ", " << m.Y << ") holds axes and their labels only";
  }
  ExpectColour(c.Pixels(1, 1), 255, 255, 255, 0, QStringLiteral("corner"));
}

TEST(PlanPaint, GridsAndSeriesLieOverTheComposition) {
  HighlightEnv env;
  env.Grids(true);
  BlackBackground(*env.project);
  TBitmap picture;
  env.Paint(picture);
  TCanvas& c = *picture.Canvas();
  const TPlanTransform& t = env.form->PlanTransform();
  // A grid line of the top axis: some of its dots are silver.
  int silver = 0;
  for (double v : FormProbe(*env.form).Chart->TopAxis()->LabelValues()) {
    const TPoint at = env.Pixel(v, 0);
    if (at.X <= t.Plot.Left + 2 || at.X >= t.Plot.Right - 2) continue;
    for (int y = t.Plot.Top + 5; y < t.Plot.Bottom - 5; ++y)
      if (c.Pixels(at.X, y) == clSilver) ++silver;
  }
  EXPECT_GT(silver, 10) << "the grid is drawn over the background";
  // The profile's arrow runs along x = 2 m through the highlight.
  int arrow = 0;
  const TPoint from = env.Pixel(2, 3), to = env.Pixel(2, 8);
  for (int y = to.Y; y <= from.Y; ++y) {
    const TColor pixel = c.Pixels(from.X, y);
    if (!(std::abs(R(pixel) - 59) <= 2 && std::abs(B(pixel)) <= 2) && !(R(pixel) == 64 && B(pixel) == 64)) ++arrow;
  }
  EXPECT_GT(arrow, (from.Y - to.Y) / 2) << "the arrow is drawn over the composition";
}

TEST(PlanPaint, VisibleTrackHoldsTheTracePointsTheStripsShow) {
  HighlightEnv env;
  TProfile& p = *env.profile;
  p.Gps().SetGPS(true);
  // A track shorter than the profile's 1000 traces.
  std::vector<double> x, y;
  for (int i = 0; i < 600; ++i) {
    x.push_back(i * 0.5);
    y.push_back(-i * 0.25);
  }
  p.Gps().SetTrack(x, y);
  struct Case {
    double from, to;
    int first, last;
  };
  const Case cases[] = {{100.4, 200.6, 100, 201}, {-20, 30, 0, 30}, {550, 900, 550, 599}};
  for (const Case& k : cases) {
    FormProbe(*env.form).FTopChartTraces->TopAxis()->SetMinMax(k.from, k.to);
    env.form->FillGPSVisibleTrack();
    const TFastLineSeries& track = *env.project->GPSVisibleTrack;
    ASSERT_EQ(track.Count(), k.last - k.first + 1) << k.from;
    EXPECT_EQ(track.XValue(0), p.Gps().xGPS()[static_cast<size_t>(k.first)]);
    EXPECT_EQ(track.YValue(track.Count() - 1), p.Gps().yGPS()[static_cast<size_t>(k.last)]);
  }
}

TEST(PlanPaint, RepaintCurSiteAimsTheArrowsAndDrawsTheBaseLine) {
  TProjectFormEnv env;
  TProfile* plain = env.Add(profile_fields::PlacedProfileFields(64), QStringLiteral("a.dezo"));
  record_fixtures::TRecordFields still = profile_fields::PlacedProfileFields(64);
  still.maxTrace = 0;
  still.incl.clear();
  still.FillRaw();
  TProfile* empty = env.Add(still, QStringLiteral("b.dezo"));
  TArrowSeries& arrows = *env.site->ArrowSeries;
  ASSERT_EQ(arrows.Count(), 2) << "AddProfileLine appends one arrow per profile";
  env.form->RepaintCurSite();
  const int a = env.site->GetIndexProfile(plain), b = env.site->GetIndexProfile(empty);
  EXPECT_DOUBLE_EQ(arrows.XValue(a), static_cast<double>(plain->XaStart()));
  EXPECT_DOUBLE_EQ(arrows.EndYValue(a), static_cast<double>(plain->YaStop()));
  EXPECT_NEAR(arrows.EndYValue(b) - arrows.YValue(b), 0.1, 1e-9) << "a profile of no length still shows an arrow";
  TLineSeries& line = *env.site->BaseLineSeries;
  ASSERT_EQ(line.Count(), 2);
  EXPECT_DOUBLE_EQ(line.XValue(1), env.site->BaseLine->XEndPoint() / 100000.0);
  env.site->ShowArrow = false;
  env.form->RepaintCurSite();
  EXPECT_FALSE(arrows.Active());
  EXPECT_FALSE(line.Active());
}

TEST(PlanPaint, AddProfileLineIgnoresIndicesBeyondTheProfiles) {
  TProjectFormEnv env;
  env.Add(profile_fields::PlacedProfileFields(64), QStringLiteral("a.dezo"));
  env.form->AddProfileLine(1);
  env.form->AddProfileLine(-1);
  EXPECT_EQ(env.site->ArrowSeries->Count(), 1);
}

}  // namespace plan_paint_test
