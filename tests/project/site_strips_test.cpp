// The strip panel of a site on a project window: painting the strips with the
// depth scroll bar, and the ranges of the axis charts and rulers around them.

#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/scroll_bar.h"
#include "profiledata/channel_store.h"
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
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace site_strips_test {

using record_fixtures::BuildWgpr;
using record_fixtures::TRecordFields;


// A 10 m profile of 64 samples, starting `along` m along its line.
TRecordFields StripFields(int32_t along) {
  TRecordFields f = profile_fields::PlacedProfileFields(64);
  f.speedLight = 100;
  f.x = along * 100000;
  return f;
}

// A project window whose selected site shows two strips, the second profile
// selected, at the first profile's reference scale.
struct StripsEnv {
  QTemporaryDir dir;
  TFakeProjectWindow window;
  TVandrelProject* project = new TVandrelProject(&window, window.Parts(), &window.context);
  TSite* site = project->GetSite(project->AddSite());
  TProfile* first = nullptr;
  TProfile* second = nullptr;

  StripsEnv() {
    first = Make(StripFields(0), QStringLiteral("a.dezo"));
    second = Make(StripFields(5), QStringLiteral("b.dezo"));
    site->SetEtalonParamProfile(0);
    first->Strip().SetNumInPB(0);
    second->Strip().SetNumInPB(1);
    site->SelectedProfileIndex = 1;
    site->HeightChartFrame = 140;
    window.AddRulers(140);
    window.AddRulers(140);
  }
  ~StripsEnv() { delete project; }

  TProfile* Make(const TRecordFields& f, const QString& name) {
    const QString path = profile_fields::WriteProfileFile(QDir(dir.path()), name, f);
    auto* p = new TProfile(path, site);
    site->AddProfile(p);
    return p;
  }
  // Metres of i strip pixels at zoom z, from the reference scale.
  long double Metres(int64_t i, int32_t z) const { return static_cast<long double>(i) * z / 1000 / site->EtalonPxTo1M; }
};

TEST(SiteStripAxes, JoinedRangeMarginAndScroll) {
  StripsEnv env;
  TSite& site = *env.site;
  const long double lowest = std::min({env.first->YaStart(), env.first->YaStop(), env.second->YaStart(), env.second->YaStop()});
  const long double highest = std::max({env.first->YaStart(), env.first->YaStop(), env.second->YaStart(), env.second->YaStop()});
  ASSERT_NEAR(static_cast<double>(highest - lowest), 15, 1e-9) << "two 10 m profiles 5 m apart";
  const long double pxPerMetre = site.EtalonPxTo1M;

  // At zoom 250 the strips are wider than the scroll box: they scroll.
  site.ZoomFactor = 250;
  site.GetMinMaxSizeAxis();
  EXPECT_NEAR(static_cast<double>(site.minTopAxis), static_cast<double>(lowest), 1e-9);
  EXPECT_NEAR(static_cast<double>(site.maxTopAxis), static_cast<double>(highest), 1e-9);
  const int32_t wide = RoundToInt32(15 * 4 * pxPerMetre);
  const int32_t margin = 96;  // 1000 / 250 x 24
  for (TProfile* p : {env.first, env.second}) {
    EXPECT_EQ(p->Strip().ProfileChart_Width(), wide);
    EXPECT_EQ(p->Strip().AxisRanges().TopAxis_Minimum, site.minTopAxis);
    EXPECT_EQ(p->Strip().AxisRanges().TopAxis_Maximum, site.maxTopAxis);
  }
  EXPECT_EQ(env.window.scrollRange, wide + margin);
  // The metre chart takes the scroll box's width plus one pixel from the scroll
  // position while its plotting width differs from the box's by more than 2,
  // its axis running from its first to its last pixel: 400 strip pixels...
  TChart& metres = *env.window.topChart;
  const TChartAxis& top = *metres.TopAxis();
  const int plot = metres.ChartRect().Width();
  ASSERT_GT(std::abs(plot - 400), 2);
  EXPECT_NEAR(top.Minimum(), static_cast<double>(site.minTopAxis), 1e-9);
  EXPECT_NEAR(top.Maximum(), static_cast<double>(site.minTopAxis + env.Metres(400, 250)), 1e-9);
  EXPECT_TRUE(metres.Visible());
  EXPECT_FALSE(env.window.topChartTraces->Visible());
  // ... and its own plotting width when that is close to the box's, so that
  // every pixel of it reads the distance of the strip column below.
  metres.SetBounds(0, 0, metres.Width() + 399 - plot, metres.Height());
  ASSERT_EQ(metres.ChartRect().Width(), 399);
  env.window.scrollPosition = 50;
  site.GetMinMaxSizeTopAxisScroll();
  EXPECT_NEAR(top.Minimum(), static_cast<double>(site.minTopAxis + env.Metres(50, 250)), 1e-9);
  EXPECT_NEAR(top.Maximum(), static_cast<double>(site.minTopAxis + env.Metres(50, 250) + env.Metres(398, 250)), 1e-9);
  env.window.scrollPosition = 0;

  // At zoom 1000 they are narrower: the strips fill the box less the margin, and
  // the top maximum reaches as far as that width does.
  site.ZoomFactor = 1000;
  site.GetMinMaxSizeAxis();
  const int32_t pxPerWholeMetre = RoundToInt32(pxPerMetre);
  ASSERT_LT(RoundToInt32(15 * pxPerMetre) + 24, 400);
  for (TProfile* p : {env.first, env.second}) {
    EXPECT_EQ(p->Strip().ProfileChart_Width(), 400 - 24);
    EXPECT_NEAR(static_cast<double>(p->Strip().AxisRanges().TopAxis_Maximum),
                static_cast<double>(site.minTopAxis + 376.0L / pxPerWholeMetre), 1e-9);
  }
  EXPECT_EQ(env.window.scrollRange, 0);
}

TEST(SiteStripAxes, TinyScaleKeepsTheTopMaximum) {
  StripsEnv env;
  // Less than half a pixel per metre: LengthToPx of 1 m is 0.
  env.site->ZoomFactor = 1000000;
  ASSERT_EQ(env.second->LengthToPx(1, PropInM11, 1000000), 0);
  env.site->GetMinMaxSizeAxis();
  for (TProfile* p : {env.first, env.second}) {
    EXPECT_TRUE(std::isfinite(static_cast<double>(p->Strip().AxisRanges().TopAxis_Maximum)));
    EXPECT_EQ(p->Strip().AxisRanges().TopAxis_Maximum, env.site->maxTopAxis);
  }
}

TEST(SiteStripAxes, TraceNumbersForAProportionInSamples) {
  StripsEnv env;
  env.window.proportional = PropInSamples11;
  env.window.scrollPosition = 100;
  env.site->ZoomFactor = 500;
  env.site->GetMinMaxSizeTopAxisScroll();
  // In samples a trace is one pixel at zoom 1000; the fake's metre chart plots
  // far less than the box's 400 pixels, so 401 pixels, 400 steps, are shown.
  ASSERT_GT(std::abs(env.window.topChart->ChartRect().Width() - 400), 2);
  const TChartAxis& traces = *env.window.topChartTraces->TopAxis();
  EXPECT_NEAR(traces.Minimum(), 100 * 0.5, 1e-9);
  EXPECT_NEAR(traces.Maximum(), 500 * 0.5, 1e-9);
  EXPECT_TRUE(env.window.topChartTraces->Visible());
  EXPECT_FALSE(env.window.topChart->Visible());

  // A GPS profile numbers the traces by its measure step from the metres shown,
  // never below its first trace.
  env.window.proportional = PropInM11;
  env.window.scrollPosition = 0;
  env.second->Gps().SetGPS(true);
  const long double step = env.second->Settings()->GetMeasureStep();
  ASSERT_GT(step, 0);
  const TChartAxis& metres = *env.window.topChart->TopAxis();
  for (long double start : {2.0L, -1.0L}) {
    env.site->minTopAxis = start;
    env.site->GetMinMaxSizeTopAxisScroll();
    EXPECT_NEAR(traces.Minimum(), std::max(0.0, metres.Minimum() * 1000 / static_cast<double>(step)), 1e-6) << double(start);
    EXPECT_NEAR(traces.Maximum(), metres.Maximum() * 1000 / static_cast<double>(step), 1e-6) << double(start);
    EXPECT_TRUE(env.window.topChartTraces->Visible());
  }
  EXPECT_EQ(traces.Minimum(), 0) << "clamped at the first trace";
  env.second->Gps().SetGPS(false);
  env.window.proportional = PropInSamples11;

  // A distance source other than none or GPS keeps the metre chart.
  env.second->Settings()->SetTopoType(ttWheel);
  env.site->GetMinMaxSizeTopAxisScroll();
  EXPECT_FALSE(env.window.topChartTraces->Visible());
  EXPECT_TRUE(env.window.topChart->Visible());
}

TEST(SiteStripAxes, RulersOverOneFrameFromTheDepthScroll) {
  StripsEnv env;
  TSite& site = *env.site;
  site.ZoomFactor = 2000;
  env.window.depthScroll = 30;
  site.GetMinMaxSizeLeftRightAxisScroll();
  const long double depth = env.Metres(140, 2000);
  const long double time = 140 * 2.0L * site.EtalonPxTo1Time;
  EXPECT_EQ(site.minRightAxis, 0);
  EXPECT_NEAR(static_cast<double>(site.maxRightAxis), static_cast<double>(depth), 1e-9);
  EXPECT_EQ(site.minLeftAxis, 0);
  EXPECT_NEAR(static_cast<double>(site.maxLeftAxis), static_cast<double>(time), 1e-9);
  const double depth0 = static_cast<double>(env.Metres(30, 2000));
  const double time0 = static_cast<double>(30 * 2.0L * site.EtalonPxTo1Time);
  std::vector<TChart*> right = env.window.rightRulers;
  right.push_back(env.window.rightChart);
  for (TChart* chart : right) {
    EXPECT_NEAR(chart->RightAxis()->Minimum(), depth0, 1e-9);
    EXPECT_NEAR(chart->RightAxis()->Maximum(), depth0 + static_cast<double>(depth), 1e-9);
  }
  std::vector<TChart*> left = env.window.leftRulers;
  left.push_back(env.window.leftChart);
  for (TChart* chart : left) {
    EXPECT_NEAR(chart->LeftAxis()->Minimum(), time0, 1e-9);
    EXPECT_NEAR(chart->LeftAxis()->Maximum(), time0 + static_cast<double>(time), 1e-9);
  }
  // 300 pixels of paint box: both strips are whole frames of 140, and so are
  // the rulers beside them.
  for (const auto* rulers : {&env.window.leftRulers, &env.window.rightRulers}) {
    EXPECT_EQ(rulers->at(0)->Height(), 140);
    EXPECT_EQ(rulers->at(1)->Height(), 140);
  }
  // A third ruler reaches below the paint box: it covers what is left, 300 - 280.
  env.window.AddRulers(140);
  site.GetMinMaxSizeLeftRightAxisScroll();
  for (const auto* rulers : {&env.window.leftRulers, &env.window.rightRulers}) {
    EXPECT_EQ(rulers->at(1)->Height(), 140);
    EXPECT_EQ(rulers->at(2)->Height(), 20);
  }
}

TEST(SiteStripAxes, NothingWithoutSiteProfileOrFrame) {
  {
    StripsEnv env;
    env.project->SetSelectedSiteIndex(-1);
    env.site->minTopAxis = 7;
    env.site->GetMinMaxSizeAxis();
    EXPECT_EQ(env.site->minTopAxis, 7);
    EXPECT_EQ(env.window.scrollRange, -1);
    EXPECT_EQ(env.first->Strip().ProfileChart_Width(), 0);
  }
  {
    StripsEnv env;
    env.site->SelectedProfileIndex = -1;
    env.window.topChart->TopAxis()->SetMinMax(1, 2);
    env.window.rightChart->RightAxis()->SetMinMax(3, 4);
    env.site->GetMinMaxSizeTopAxisScroll();
    env.site->GetMinMaxSizeLeftRightAxisScroll();
    EXPECT_EQ(env.window.topChart->TopAxis()->Maximum(), 2);
    EXPECT_EQ(env.window.rightChart->RightAxis()->Maximum(), 4);
    EXPECT_EQ(env.window.rightRulers[1]->Height(), 140);
  }
  {
    StripsEnv env;
    env.site->HeightChartFrame = 0;
    env.window.leftChart->LeftAxis()->SetMinMax(3, 4);
    env.site->maxRightAxis = 9;
    env.site->GetMinMaxSizeLeftRightAxisScroll();
    EXPECT_EQ(env.window.leftChart->LeftAxis()->Maximum(), 4);
    EXPECT_EQ(env.site->maxRightAxis, 9);
    EXPECT_EQ(env.window.leftRulers[1]->Height(), 140);
  }
}

TEST(SiteStripPaint, PaintsEveryStripAndFitsTheDepthScroll) {
  StripsEnv env;
  TSite& site = *env.site;
  env.window.strip.Canvas()->Brush()->SetColor(clBlack);
  env.window.strip.Canvas()->FillRect(Rect(0, 0, 400, 300));
  env.first->Strip().MakeBmpAfterZoom().SetSize(10, 500);
  env.second->Strip().MakeBmpAfterZoom().SetSize(10, 200);
  site.ZoomFactor = 2500;

  site.PaintSite();
  ASSERT_EQ(env.window.paintedProfiles.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(env.window.paintedProfiles[static_cast<size_t>(i)].site, site.Index);
    EXPECT_EQ(env.window.paintedProfiles[static_cast<size_t>(i)].profile, i);
  }
  EXPECT_EQ(env.window.StripPixel(399, 299), clWhite) << "the visible part is cleared";
  EXPECT_EQ(site.maxHeightForDepth, 500);
  EXPECT_EQ(env.window.depthBar->Max(), 500 - 140);
  EXPECT_EQ(env.window.depthBar->LargeChange(), 3);  // round(8000 / 2500)
  EXPECT_EQ(env.window.depthBar->SmallChange(), 3);

  // A zoom so small that the step rounds to 0 steps by 1.
  site.ZoomFactor = 20000;
  site.PaintSite();
  EXPECT_EQ(env.window.depthBar->LargeChange(), 1);

  // Strips no taller than a frame do not scroll.
  env.window.depthBar->SetPosition(100);
  env.first->Strip().BmpAfterZoom()->SetSize(10, 140);
  site.PaintSite();
  EXPECT_EQ(site.maxHeightForDepth, 200);
  EXPECT_EQ(env.window.depthBar->Max(), 60);
  env.first->Strip().BmpAfterZoom()->SetSize(10, 100);
  env.second->Strip().BmpAfterZoom()->SetSize(10, 100);
  site.PaintSite();
  EXPECT_EQ(env.window.depthBar->Max(), 2);
  EXPECT_EQ(env.window.depthBar->Position(), 0);
}

// The project counts its shown strips wherever they are: a strip shown on a
// site other than the selected one (as a project file may leave it) widens
// the ranges every site takes, until it is taken down or its profile goes.
TEST(SiteStripAxes, StripsOfOtherSitesCountUntilTakenDown) {
  StripsEnv env;
  TVandrelProject& project = *env.project;
  EXPECT_EQ(project.ShownStripsCount, 2);
  TSite* other = project.GetSite(project.AddSite());
  project.SetSelectedSiteIndex(0);
  const QString path = profile_fields::WriteProfileFile(QDir(env.dir.path()), QStringLiteral("far.dezo"), StripFields(40));
  auto* far = new TProfile(path, other);
  other->AddProfile(far);
  far->Strip().SetNumInPB(0);
  EXPECT_EQ(project.ShownStripsCount, 3);

  const auto lowest = [](std::initializer_list<const TProfile*> ps) {
    long double v = 1e9L;
    for (const TProfile* p : ps) v = std::min({v, p->YaStart(), p->YaStop()});
    return v;
  };
  const auto highest = [](std::initializer_list<const TProfile*> ps) {
    long double v = -1e9L;
    for (const TProfile* p : ps) v = std::max({v, p->YaStart(), p->YaStop()});
    return v;
  };
  env.site->ZoomFactor = 250;
  other->ZoomFactor = 250;
  TSite::GetMinMaxSizeAxisOfSites(project);
  for (const TSite* s : {env.site, other}) {
    EXPECT_NEAR(static_cast<double>(s->minTopAxis), static_cast<double>(lowest({env.first, env.second, far})), 1e-9);
    EXPECT_NEAR(static_cast<double>(s->maxTopAxis), static_cast<double>(highest({env.first, env.second, far})), 1e-9);
  }
  ASSERT_GT(highest({far}), highest({env.first, env.second})) << "the far profile reaches beyond the others";

  // Taken down, the strip no longer counts: the ranges are the selected site's.
  far->Strip().SetNumInPB(-1);
  EXPECT_EQ(project.ShownStripsCount, 2);
  TSite::GetMinMaxSizeAxisOfSites(project);
  EXPECT_NEAR(static_cast<double>(other->maxTopAxis), static_cast<double>(highest({env.first, env.second})), 1e-9);

  // A profile deleted with its strip shown takes its count with it, and so
  // does a site freed with one.
  far->Strip().SetNumInPB(0);
  EXPECT_EQ(project.ShownStripsCount, 3);
  other->DelProfiles(0);
  EXPECT_EQ(project.ShownStripsCount, 2);
  project.DelSite(0);
  EXPECT_EQ(project.ShownStripsCount, 0);
}

}  // namespace site_strips_test
