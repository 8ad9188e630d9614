// The strip panel's scale: proportion factors, length and time conversions,
// strip columns and rows, the profile under a row, and trace and sample under a
// strip point.

#include "platform/ui/bitmap.h"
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

#include <cmath>
#include <algorithm>

namespace profile_strip_test {

using record_fixtures::BuildWgpr;
using record_fixtures::TRecordFields;


// A 10 m profile of 64 samples crossing the base line 2 m from its base point at `angle`.
record_fixtures::TRecordFields StripFields(int32_t angle = 9000000) { return profile_fields::PlacedProfileFields(64, angle); }

// A project window with one site; its profiles share the reference scale set
// by Scale().
struct StripEnv {
  QTemporaryDir dir;
  TFakeProjectWindow window;
  TVandrelProject* project = new TVandrelProject(&window, window.Parts(), &window.context);
  TSite* site = project->GetSite(project->AddSite());

  ~StripEnv() { delete project; }

  TProfile* Make(const TRecordFields& f, const QString& name = QStringLiteral("p.dezo")) {
    const QString path = profile_fields::WriteProfileFile(QDir(dir.path()), name, f);
    auto* p = new TProfile(path, site);
    site->AddProfile(p);
    return p;
  }
  // Reference scale `etalon` px/m, the profile's own `own` px/m, zoom z; the
  // profile's strip from row startY, `height` rows high.
  void Scale(TProfile& p, long double etalon, long double own, int32_t z, int32_t startY = 0,
             int32_t height = 4000) {
    site->EtalonPxTo1M = etalon;
    site->EtalonPxTo1Time = 0.25L;
    site->ZoomFactor = z;
    site->minTopAxis = std::min(p.YaStart(), p.YaStop());
    p.Strip().SetProfilePxTo1M(own);
    p.Strip().SetProfilePxTo1Time(0.5L);
    p.Strip().SetNumInPB(0);
    p.Strip().SetProfileChart_StartY(startY);
    p.Strip().SetProfileChart_Height(height);
  }
};

class TActiveProject : public IPlanningShell {
public:
  TVandrelProject* project = nullptr;
  bool SwitchGPS() const override { return true; }
  int32_t iniZoom() const override { return 2; }
  TVandrelProject* ActiveProject() const override { return project; }
};

TEST(ProfileStripScale, ProportionFactors) {
  StripEnv env;
  TProfile* p = env.Make(StripFields());
  const long double k = p->D2view->GetProportionalCoefic();
  ASSERT_GT(k, 0);
  ASSERT_NE(k, 1) << "the data's coefficient must show in codes 0..2";
  const struct {
    TProportional code;
    long double factor;
  } cases[] = {{PropInSamples11, 1 / k}, {PropInSamples13, 3 / k}, {PropInSamples15, 5 / k},
               {PropInM21, 0.5L},       {PropInM11, 1},          {PropInM12, 2},
               {PropInM31, 1.0L / 3},   {PropInM41, 0.25L}};
  for (const auto& c : cases) EXPECT_NEAR(p->GetProportional(c.code), c.factor, 1e-12L) << int(c.code);
}

TEST(ProfileStripScale, LengthAndTimeConversions) {
  StripEnv env;
  TProfile* p = env.Make(StripFields());
  env.Scale(*p, 40, 50, 2000);
  // i z / 1000 at the reference scale: 100 px at zoom 2 are 200 / 40 m.
  EXPECT_NEAR(p->PxToLength(100, PropInM11, 2000), 5.0L, 1e-12L);
  EXPECT_NEAR(p->PxToLength(100, PropInM12, 2000), 2.5L, 1e-12L);
  EXPECT_NEAR(p->PxToLengthNoDivEtalon(100, PropInM11, 2000), 4.0L, 1e-12L);
  EXPECT_EQ(p->LengthToPx(5.0L, PropInM11, 2000), 100);
  EXPECT_NEAR(p->PxToTime(10, 2000), 5.0L, 1e-12L);

  // Two roundings: 0.0325 m are 1.3 px, rounded to 1 before the factor 2; one
  // rounding of 2.6 would give 3.
  env.site->ZoomFactor = 1000;
  EXPECT_EQ(p->LengthToPx(0.0325L, PropInM12, 1000), 2);

  // Every conversion gives 1 without reference scale, with z <= 0 and without site.
  const auto allOne = [](const TProfile& q, int32_t z, const char* what) {
    EXPECT_EQ(q.PxToLength(37, PropInM11, z), 1) << what;
    EXPECT_EQ(q.PxToLengthNoDivEtalon(37, PropInM11, z), 1) << what;
    EXPECT_EQ(q.LengthToPx(2.5L, PropInM11, z), 1) << what;
    EXPECT_EQ(q.PxToTime(37, z), 1) << what;
  };
  allOne(*p, 0, "zoom 0");
  allOne(*p, -1000, "negative zoom");
  env.site->EtalonPxTo1M = 0;
  env.site->EtalonPxTo1Time = 0;
  allOne(*p, 1000, "no reference scale");

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("alone.dezo"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(BuildWgpr(StripFields(), 42));
  file.close();
  TProfile alone(path, nullptr);
  alone.Strip().SetProfilePxTo1M(50);
  alone.Strip().SetProfilePxTo1Time(0.5L);
  allOne(alone, 1000, "no site");
}

TEST(ProfileStripColumns, MetresAndColumnsInvertEachOther) {
  // Across the base line c = 1; at 60 degrees to the base line (30 to its
  // perpendicular) c = cos 30.
  const struct {
    const char* name;
    int32_t angle;
    long double c;
  } cases[] = {{"across", 9000000, 1}, {"oblique", 6000000, std::sqrt(3.0L) / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StripEnv env;
    TProfile* p = env.Make(StripFields(c.angle));
    env.Scale(*p, 40, 50, 1000);
    // Column 400 lies 400 / 40 = 10 m from the base line, 10 / c m along the profile.
    EXPECT_NEAR(p->GetX_Metr(400), 10 / c.c, 1e-9L);
    for (int32_t X : {0, 7, 123, 400, 1333}) {
      const long double metres = p->GetX_Metr(X);
      EXPECT_NEAR(p->GetMetr_X(metres), X, 1) << X;
      // Markers are drawn by GetXchart: the same column.
      EXPECT_NEAR(p->GetXchart(metres, -1000, -1, p->isFlipHorz()), X, 1) << X;
    }
  }
}

TEST(ProfileStripColumns, MirroredStrips) {
  // A strip image of 600 columns; a mirrored strip reads column x0 + 600 - d
  // where a plain one reads x0 + d. The picture holds the traces in recording
  // order and a flipped recording counts its distances back from its last
  // trace: the columns run against the distance for a negative angle only,
  // GPS profile or not, flipped or not.
  const struct {
    const char* name;
    bool negativeAngle, gps, flipped, mirrored;
  } cases[] = {{"negative angle", true, false, false, true},
               {"GPS with a negative angle", true, true, false, true},
               {"GPS recorded flipped", false, true, true, false},
               {"recorded flipped", false, false, true, false},
               {"recorded flipped with a negative angle", true, false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StripEnv env;
    TProfile* p = env.Make(StripFields());
    env.Scale(*p, 40, 40, 1000);
    p->Strip().MakeBmpAfterZoom().SetSize(600, 10);
    const long double plain = p->GetX_Metr(25);
    ASSERT_NEAR(plain, 25.0L / 40, 1e-12L);
    // The placement stays; only the mirror rule changes.
    if (c.negativeAngle) p->Settings()->SetAngle(-9000000);
    p->Gps().SetGPS(c.gps);
    p->Settings()->SetWasFlip(c.flipped);
    const int32_t column = c.mirrored ? 600 - 25 : 25;
    EXPECT_NEAR(p->GetX_Metr(column), plain, 1e-12L);
    EXPECT_EQ(p->GetMetr_X(plain), column);
  }
}

TEST(ProfileStripColumns, ProfileAlongTheBaseLineSaturates) {
  // Along the base line the projection factor is tiny: the distance of a column
  // is huge and its inverse must not overflow.
  StripEnv env;
  TProfile* p = env.Make(StripFields(0));
  env.Scale(*p, 40, 40, 1000);
  const long double metres = p->GetX_Metr(300);
  EXPECT_GT(metres, 1e5L);
  EXPECT_NEAR(p->GetMetr_X(metres), 300, 1);
  EXPECT_EQ(p->GetMetr_X(1e300L), INT32_MAX);
  EXPECT_EQ(p->GetMetr_X(-1e300L), INT32_MIN);
  EXPECT_EQ(p->GetXchart(1e300L, -1000, -1, false), INT32_MAX);
}

TEST(ProfileStripRows, RowsOfDepths) {
  StripEnv env;
  TProfile* p = env.Make(StripFields());
  // R = 50 / 40; zero-time shift 14 samples = round(14 / 1.25) = 11 rows; 40 rows a metre.
  env.Scale(*p, 40, 50, 1000, 100, 80);
  ASSERT_EQ(p->Settings()->GetNullShift(), 14);
  EXPECT_EQ(p->GetYchart(1.0L, -1000, -1), 151);
  env.window.depthScroll = -5;  // its size counts
  EXPECT_EQ(p->GetYchart(1.0L, -1000, -1), 146);
  env.window.depthScroll = 0;
  EXPECT_EQ(p->GetYchart(-1.0L, -1000, -1), -1000) << "above the strip";
  EXPECT_EQ(p->GetYchart(5.0L, -1000, -1), -1000) << "below the strip";
  EXPECT_EQ(p->GetYchartSurf(1.0L, -1000, -1), 140);
  EXPECT_EQ(p->GetYchart(1.0L, 0, -1), 0) << "only this profile in its own site";
  EXPECT_EQ(p->GetMetr_Y(1.0L), 140);
  p->Strip().SetNumInPB(-1);
  EXPECT_EQ(p->GetYchart(1.0L, -1000, -1), 0) << "no strip";
  EXPECT_EQ(p->GetYchartSurf(1.0L, -1000, -1), 0) << "no strip";
}

TEST(ProfileStripRows, SegmentsClippedToTheStrip) {
  StripEnv env;
  TProfile* p = env.Make(StripFields());
  env.Scale(*p, 40, 50, 1000, 100, 80);  // rows 100 .. 180, depth d at row 111 + 40 d
  const struct {
    const char* name;
    long double depth;
    int32_t row, xSec, ySec;
    bool calc;
  } cases[] = {
      {"inside", 1.0L, 151, 50, 151, false},
      {"below", 3.225L, 240, 30, 180, true},  // (10,120)-(50,240) meets row 180 at x 30
      {"above", -1.275L, 60, 23, 100, true},  // (10,120)-(50,60) meets row 100 at x 23.3
  };
  for (const auto& c : cases) {
    int32_t xSec = -1, ySec = -1;
    bool calc = !c.calc;
    EXPECT_EQ(p->GetYchartLineCorrect(10, 120, 50, c.depth, -1000, -1, xSec, ySec, calc), c.row) << c.name;
    EXPECT_EQ(xSec, c.xSec) << c.name;
    EXPECT_EQ(ySec, c.ySec) << c.name;
    EXPECT_EQ(calc, c.calc) << c.name;
  }
}

TEST(ProfileStripRows, StripSelection) {
  StripEnv env;
  TProfile* a = env.Make(StripFields(), QStringLiteral("a.dezo"));
  TProfile* b = env.Make(StripFields(), QStringLiteral("b.dezo"));
  env.Scale(*a, 40, 40, 1000, 0, 50);
  env.Scale(*b, 40, 40, 1000, 60, 50);
  TStripAxisRanges axes = b->Strip().AxisRanges();
  axes.RightAxis_Minimum = 0.75L;
  b->Strip().SetAxisRanges(axes);
  long double top = 9;
  int32_t selected = 9;
  EXPECT_EQ(a->GetYforProfileStartY(75, -1000, -1, top, selected), 15);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(top, 0.75L);
  EXPECT_EQ(a->GetYforProfileStartY(55, -1000, -1, top, selected), 0) << "between strips";
  EXPECT_EQ(selected, -1);
  // A profile index beyond the site's: its last.
  EXPECT_EQ(a->GetYforProfileStartY(75, 0, 7, top, selected), 15);
  EXPECT_EQ(a->GetProfileStartYforY(15, 0, 1, top, selected), 75);
  // The caller's value may be the one read.
  axes = b->Strip().AxisRanges();
  EXPECT_EQ(b->GetYforProfileStartY(70, -1000, -1, axes.RightAxis_Minimum, selected), 10);
  EXPECT_EQ(axes.RightAxis_Minimum, 0.75L);

  // A site without profiles and a project without sites give 0 and no profile.
  const int empty = env.project->AddSite();
  top = 9;
  EXPECT_EQ(a->GetYforProfileStartY(75, empty, 0, top, selected), 0);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(a->GetYforProfileStartY(75, -1, -1, top, selected), 0) << "the empty site is selected";

  TVandrelProject bare(nullptr);
  auto* loose = new TSite(&bare);  // owned by the project, not among its sites
  QFile file(env.dir.filePath(QStringLiteral("c.dezo")));
  file.open(QIODevice::WriteOnly);
  file.write(BuildWgpr(StripFields(), 42));
  file.close();
  auto* c = new TProfile(file.fileName(), loose);
  loose->AddProfile(c);
  top = 9;
  selected = 9;
  EXPECT_EQ(c->GetYforProfileStartY(5, 3, 0, top, selected), 0);
  EXPECT_EQ(c->GetProfileStartYforY(5, -1, -1, top, selected), 0);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(top, 0);
}

TEST(ProfileStripRows, ProfileIndexAtStripY) {
  StripEnv env;
  TProfile* p[3];
  for (int i = 0; i < 3; ++i) {
    p[i] = env.Make(StripFields(), QStringLiteral("s%1.dezo").arg(i));
    env.Scale(*p[i], 40, 40, 1000, i * 60, 50);
  }
  TActiveProject shell;
  EXPECT_EQ(ProfileIndexAtStripY(shell, 10), -1) << "no active project";
  shell.project = env.project;
  const struct {
    int32_t y, index;
  } cases[] = {{0, 0}, {49, 0}, {50, -1}, {55, -1}, {60, 1}, {130, 2}, {169, 2}, {170, -1}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(ProfileIndexAtStripY(shell, c.y), c.index) << c.y;
  p[1]->Strip().SetNumInPB(-1);
  EXPECT_EQ(ProfileIndexAtStripY(shell, 60), -1) << "a profile without strip";
  env.project->SetSelectedSiteIndex(-1);
  EXPECT_EQ(ProfileIndexAtStripY(shell, 10), -1) << "no selected site";
}

TEST(ProfileStripTraces, ScreenPointsAndTracesInvert) {
  const struct {
    const char* name;
    bool flipped;
    TDirection direction;
    TTypeProfiles type;
  } cases[] = {{"not flipped", false, forth, tpLinear},
               {"flipped forth", true, forth, tpLinear},
               {"flipped back", true, back, tpLinear},
               {"flipped arc", true, forth, tpArc}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StripEnv env;
    TRecordFields f = StripFields();
    f.wasFlip = c.flipped;
    f.direction = c.direction;
    TProfile* p = env.Make(f);
    // Two columns a trace, about 14 rows a sample.
    env.Scale(*p, 200, 200, 1000);
    if (c.type == tpArc) {
      p->TypeProfiles = tpArc;
      p->Gps().SetGPS(true);  // an arc is placed by its track, and its strip mirrors
      p->Strip().MakeBmpAfterZoom().SetSize(2100, 10);
    }
    const TSettingData& s = *p->Settings();
    for (int32_t k : {3, 40, 377, 900}) {
      // The traces of each direction that lie at positive distances.
      int32_t trace = s.GetMinTrace() + k;
      if (c.flipped && c.direction == forth) trace = c.type == tpArc ? k : s.GetMaxTrace() - k;
      for (int32_t sample : {0, 9, 40}) {
        int32_t X = 0, Y = 0, backTrace = 0, backSample = 0;
        p->GetXYscreenForTraceSample(trace, sample, X, Y);
        p->GetTraceSampleForXYscreen(X, Y, backTrace, backSample);
        EXPECT_NEAR(backTrace, trace, 1) << trace << " " << sample << " at " << X << "," << Y;
        EXPECT_NEAR(backSample, sample, 1) << trace << " " << sample << " at " << X << "," << Y;
      }
    }
  }
}

TEST(ProfileStripTraces, ZoomToEtalon) {
  StripEnv env;
  TProfile* p = env.Make(StripFields());
  env.Scale(*p, 40, 50, 1000);
  int32_t x3 = 10, y3 = 20, x4 = 30, y4 = 60;
  p->SetZoomToEtalon(x3, y3, x4, y4);
  EXPECT_EQ(x3, 10);
  EXPECT_EQ(y3, 20);
  EXPECT_EQ(x4, 35);  // 10 + 20 * 1.25
  EXPECT_EQ(y4, 70);  // 20 + 40 * 1.25
}

}  // namespace profile_strip_test
