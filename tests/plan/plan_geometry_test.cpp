// The plan view's arithmetic on its own: the pixel transform, the view
// rectangles of the zoom commands and their range check, the display-choice
// tables, the GPS arrow heads, the piece of the background picture the plot
// shows, and the list of changed files of the closing question.

#include "plan/plan_geometry.h"
#include "plan/plan_picture.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/cursors.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/project/project_window_fake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace plan_geometry_test {
namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();

TEST(PlanGeometry, TheTransformPutsTheViewOnThePlotAndKeepsTheOldOneForABadRange) {
  TPlanTransform t;
  ASSERT_TRUE(CalcPlanTransformValues(Rect(40, 20, 440, 220), TPlanRange{-10, 10, 0, 5}, t));
  EXPECT_DOUBLE_EQ(static_cast<double>(t.kx), 20.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(t.ky), 40.0);
  EXPECT_EQ(t.X0, 240);  // x = 0 in the middle of the plot
  EXPECT_EQ(t.Y0, 220);  // y = 0 at its bottom edge
  EXPECT_EQ(t.Plot, Rect(40, 20, 440, 220));

  const TPlanTransform before = t;
  const TPlanRange bad[] = {{0, 0, 0, 5}, {0, 10, 3, 3}, {0, kInf, 0, 5}, {0, 10, -kInf, 5},
                            {std::nanl(""), 1, 0, 5}, {1, 1 + 1e-15L, 0, 5}};
  for (const TPlanRange& r : bad) {
    EXPECT_FALSE(CalcPlanTransformValues(Rect(40, 20, 440, 220), r, t));
    EXPECT_EQ(t.X0, before.X0);
    EXPECT_EQ(t.Y0, before.Y0);
    EXPECT_EQ(t.kx, before.kx);
  }
  EXPECT_FALSE(CalcPlanTransformValues(Rect(40, 20, 40, 220), TPlanRange{0, 10, 0, 5}, t));
}

TEST(PlanGeometry, SpansBetweenOneAndFortyThousandMetresAreAllowed) {
  struct Case {
    long double x1, x2, y1, y2;
    bool allowed;
  };
  const Case cases[] = {{0, 1, 0, 1, true},          {0, 40000, 5, -39995, true}, {0, 0.999L, 0, 10, false},
                        {0, 10, 0, 0.5L, false},     {0, 40000.01L, 0, 10, false}, {-3, 7, 2, 40003, false},
                        {10, 0, 20, 10, true}};
  for (const Case& c : cases) EXPECT_EQ(IsScaleAllowed(c.x1, c.x2, c.y1, c.y2), c.allowed) << c.x1 << " " << c.x2;
}

TEST(PlanGeometry, AViewRectangleKeepsTheChosenRangeAtEqualScale) {
  // A plot twice as wide as high.
  TPlanRange r;
  ASSERT_TRUE(ViewRectFor(vrX, 0, 100, 0, 10, 400, 200, r));
  EXPECT_EQ(r, (TPlanRange{0, 100, -20, 30}));
  ASSERT_TRUE(ViewRectFor(vrY, 0, 100, 0, 10, 400, 200, r));
  EXPECT_EQ(r, (TPlanRange{40, 60, 0, 10}));
  // The whole rectangle: a wide one keeps X, a tall one keeps Y.
  ASSERT_TRUE(ViewRectFor(vrXY, 0, 100, 0, 10, 400, 200, r));
  EXPECT_EQ(r, (TPlanRange{0, 100, -20, 30}));
  ASSERT_TRUE(ViewRectFor(vrXY, 0, 10, 0, 100, 400, 200, r));
  EXPECT_EQ(r, (TPlanRange{-95, 105, 0, 100}));
  // Ends in either order give the same view.
  ASSERT_TRUE(ViewRectFor(vrX, 100, 0, 10, 0, 400, 200, r));
  EXPECT_EQ(r, (TPlanRange{0, 100, -20, 30}));
  // No height or an empty Y range: nothing.
  EXPECT_FALSE(ViewRectFor(vrXY, 0, 10, 5, 5, 400, 200, r));
  EXPECT_FALSE(ViewRectFor(vrXY, 0, 10, 0, 5, 400, 0, r));
}

TEST(PlanGeometry, FittingTheExtentsWidensOneRangeAboutItsCentre) {
  TPlanRange r;
  ASSERT_TRUE(FitView(TPlanRange{0, 10, 0, 10}, 300, 100, r));
  EXPECT_EQ(r, (TPlanRange{-10, 20, 0, 10}));
  ASSERT_TRUE(FitView(TPlanRange{0, 90, 0, 10}, 300, 100, r));
  EXPECT_EQ(r, (TPlanRange{0, 90, -10, 20}));
  ASSERT_TRUE(FitView(TPlanRange{0, 4, 0, 2}, 100, 100, r));
  EXPECT_EQ(r, (TPlanRange{0, 4, -1, 3}));
  EXPECT_FALSE(FitView(TPlanRange{0, 4, 2, 2}, 100, 100, r));
  EXPECT_FALSE(FitView(TPlanRange{0, 4, 0, 2}, 0, 0, r));
}

TEST(PlanGeometry, AResizeKeepsTheTopLeftCornerAndTheMetresPerPixel) {
  const TPlanRange v{10, 30, -5, 5};
  // Half the height: the top stays at 5, the bottom comes up to 0.
  EXPECT_EQ(ResizedView(v, 200, 100, 200, 50), (TPlanRange{10, 30, 0, 5}));
  // Wider: the left stays, the right moves out.
  EXPECT_EQ(ResizedView(v, 200, 100, 300, 100), (TPlanRange{10, 40, -5, 5}));
  // A size never measured before keeps the range.
  EXPECT_EQ(ResizedView(v, 0, 0, 300, 50), v);
  EXPECT_EQ(ResizedView(v, 200, 0, 200, 50), v);
}

TEST(PlanGeometry, ScalingZoomsAboutTheCentre) {
  EXPECT_EQ(ScaledView(TPlanRange{0, 10, 0, 4}, 0.5L), (TPlanRange{2.5L, 7.5L, 1, 3}));
  EXPECT_EQ(ScaledView(TPlanRange{0, 10, 0, 4}, 2), (TPlanRange{-5, 15, -2, 6}));
}

TEST(PlanGeometry, DisplayChoicesGiveTheProportionCodesAndZoomFactors) {
  const TProportional codes[] = {PropInM41, PropInM31, PropInM21, PropInM11, PropInM12, PropInM11};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ProportionalOfChoice(i), codes[i]) << i;
  const int32_t factors[] = {10000, 5000, 3333, 2500, 2000, 1667, 1429, 1250, 1111, 1000};
  // Back from a factor the level is truncated: 1667 and 1429 lie just below
  // levels 5 and 6.
  const int32_t levels[] = {0, 1, 2, 3, 4, 4, 5, 7, 8, 9};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(ZoomFactorOfChoice(i), factors[i]) << i;
    EXPECT_EQ(ZoomFactorToIndex(factors[i]), levels[i]) << i;
  }
  EXPECT_EQ(ZoomFactorToIndex(0), 9);
  EXPECT_EQ(ZoomFactorToIndex(20000), 0);  // a negative step is no level
  EXPECT_EQ(ZoomFactorToIndex(500), 0);    // level 19 lies beyond the last
}

TEST(PlanGeometry, GpsArrowHeadsFollowTheLastStepOfTheTrack) {
  struct Case {
    std::vector<double> xs, ys;
    TPlanArrow arrow;
  };
  const Case cases[] = {
      {{}, {}, {0, 1, 0, 3}},                                // no track: at (0, 1) towards +y
      {{5}, {7}, {0, 1, 0, 3}},                              // one point: the same
      {{10, 14}, {10, 12}, {14, 12, 16, 13}},                // two points: along the track
      {{0, 10, 10}, {0, 0, 4}, {10, 4, 10, 6}},              // the last step, +y dominant
      {{0, 10, 6}, {0, 5, 3}, {6, 3, 4, 2}},                 // -x dominant, half as far in -y
      {{1, 3, 3}, {1, 2, 2}, {3, 2, 3, 2}},                  // no last step: no arrow
  };
  for (const Case& c : cases) {
    const TPlanArrow a = GpsArrowHead(c.xs, c.ys, 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(a.X0), static_cast<double>(c.arrow.X0)) << c.xs.size();
    EXPECT_DOUBLE_EQ(static_cast<double>(a.Y0), static_cast<double>(c.arrow.Y0)) << c.xs.size();
    EXPECT_DOUBLE_EQ(static_cast<double>(a.X1), static_cast<double>(c.arrow.X1)) << c.xs.size();
    EXPECT_DOUBLE_EQ(static_cast<double>(a.Y1), static_cast<double>(c.arrow.Y1)) << c.xs.size();
  }
}

// ---- the background picture ------------------------------------------------------------

TBackPictureInput Picture1000x800(const TPlanRange& view, int plotW, int plotH) {
  TBackPictureInput in;
  in.PictureWidth = 1000;
  in.PictureHeight = 800;
  in.Mashtab = 0.01L;
  in.XReper = 50;
  in.YReper = 50;
  in.View = view;
  in.PlotWidth = plotW;
  in.PlotHeight = plotH;
  return in;
}

TEST(PlanBackPicture, ANarrowViewReadsTheFullPictureAWideOneTheHalfSizeCopy) {
  TBackPicturePiece piece;
  // 2 m of 10 m: a fifth of the picture's width.
  ASSERT_TRUE(PlanBackPicture(Picture1000x800(TPlanRange{0, 2, -1, 0.5L}, 200, 150), piece));
  EXPECT_FALSE(piece.UseLow);
  EXPECT_EQ(piece.BMP_XInChart, 50);
  EXPECT_EQ(piece.BMP_YInChart, 0);
  EXPECT_EQ(piece.Source, Rect(50, 0, 250, 150));
  EXPECT_EQ(piece.Destination, Rect(0, 0, 200, 150));
  // 4 m: more than a quarter; every source count halves.
  ASSERT_TRUE(PlanBackPicture(Picture1000x800(TPlanRange{0, 4, -3, 0.5L}, 200, 175), piece));
  EXPECT_TRUE(piece.UseLow);
  EXPECT_EQ(piece.BMP_XInChart, 25);
  EXPECT_EQ(piece.BMP_YInChart, 0);
  EXPECT_EQ(piece.Source, Rect(25, 0, 225, 175));
  EXPECT_EQ(piece.Destination, Rect(0, 0, 200, 175));
}

TEST(PlanBackPicture, TheSourceIsCutAtEveryEdgeAndTheDestinationShrinksWithIt) {
  TBackPicturePiece piece;
  // x from 9 to 11 m (the picture ends at 9.5 m): only a quarter is picture.
  ASSERT_TRUE(PlanBackPicture(Picture1000x800(TPlanRange{9, 11, -1, 0.5L}, 200, 150), piece));
  EXPECT_EQ(piece.Source, Rect(950, 0, 1000, 150));
  EXPECT_EQ(piece.Destination, Rect(0, 0, 50, 150));
  // Left of and above the picture (it starts at x = -0.5 m, y = 0.5 m).
  ASSERT_TRUE(PlanBackPicture(Picture1000x800(TPlanRange{-1, 1, -0.5L, 1}, 200, 150), piece));
  EXPECT_EQ(piece.Source, Rect(0, 0, 150, 100));
  EXPECT_EQ(piece.Destination, Rect(50, 50, 200, 150));
  // Wholly beside it: nothing to draw, all white.
  ASSERT_TRUE(PlanBackPicture(Picture1000x800(TPlanRange{20, 22, -1, 0.5L}, 200, 150), piece));
  EXPECT_EQ(piece.Source.Width(), 0);
}

TEST(PlanBackPicture, ScalesThatAreNotPositiveAndFiniteAreRefused) {
  TBackPicturePiece piece;
  for (long double s : {-1.0L, kInf, std::nanl("")}) {
    TBackPictureInput in = Picture1000x800(TPlanRange{0, 2, -1, 0.5L}, 200, 150);
    in.XScale = s;
    in.YScale = 1;
    EXPECT_FALSE(PlanBackPicture(in, piece)) << static_cast<double>(s);
    in.XScale = 1;
    in.YScale = s;
    EXPECT_FALSE(PlanBackPicture(in, piece)) << static_cast<double>(s);
  }
  // A picture too small to show takes a zoom of at least 1 to be prepared.
  TBackPictureInput far = Picture1000x800(TPlanRange{0, 30000, -15000, 0.5L}, 200, 100);
  EXPECT_FALSE(PlanBackPicture(far, piece));
  far.XScale = far.YScale = 1.25L;
  EXPECT_TRUE(PlanBackPicture(far, piece));
}

// A picture whose left half is red and right half blue, 1000 x 800 at 1 cm.
struct PictureProject {
  TFakeProjectWindow window;
  TVandrelProject* project = new TVandrelProject(&window, window.Parts(), &window.context);
  PictureProject() {
    project->BackBMPplane = std::make_unique<TBitmap>();
    project->BackBMPplane->SetPixelFormat(pf24bit);
    project->BackBMPplane->SetSize(1000, 800);
    TCanvas* c = project->BackBMPplane->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(0, 0, 500, 800));
    c->Brush()->SetColor(clBlue);
    c->FillRect(Rect(500, 0, 1000, 800));
    project->BackBMPplaneLow = std::make_unique<TBitmap>();
    project->BackBMPplaneLow->SetSize(500, 400);
    project->BackBMPplaneLow->Canvas()->StretchDraw(Rect(0, 0, 500, 400), *project->BackBMPplane);
  }
  ~PictureProject() { delete project; }
};

TEST(PlanBackPicture, AViewPastTheRightEdgeIsWhiteThereNotStretched) {
  PictureProject p;
  // x from 8.5 to 10.5 m: the picture (ending at 9.5 m) fills the left half.
  ASSERT_TRUE(PrepareBackPicture(*p.project, TPlanRange{8.5L, 10.5L, -1, 0.5L}, 200, 150, 0, 0));
  TBitmap* shown = p.project->BackBMPplaneInChart.get();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Width(), 200);
  EXPECT_EQ(shown->Height(), 150);
  EXPECT_EQ(shown->Canvas()->Pixels(50, 75), clBlue);
  EXPECT_EQ(shown->Canvas()->Pixels(95, 75), clBlue);
  EXPECT_EQ(shown->Canvas()->Pixels(105, 75), clWhite);
  EXPECT_EQ(shown->Canvas()->Pixels(199, 10), clWhite);
  EXPECT_EQ(p.project->BMP_XInChart, 900);
  EXPECT_EQ(Screen->Cursor(), crDefault);  // the hourglass went again

  // A refused scale changes nothing.
  const TBitmap* before = shown;
  EXPECT_FALSE(PrepareBackPicture(*p.project, TPlanRange{0, 2, -1, 0.5L}, 200, 150, -1, 1));
  EXPECT_EQ(p.project->BackBMPplaneInChart.get(), before);
  EXPECT_EQ(p.project->BMP_XInChart, 900);
}

TEST(PlanBackPicture, WithoutAPictureThePieceIsDropped) {
  TFakeProjectWindow window;
  auto* project = new TVandrelProject(&window, window.Parts(), &window.context);
  project->BackBMPplaneInChart = std::make_unique<TBitmap>();
  EXPECT_TRUE(PrepareBackPicture(*project, TPlanRange{0, 2, 0, 2}, 100, 100, 0, 0));
  EXPECT_EQ(project->BackBMPplaneInChart, nullptr);
  delete project;
}

// ---- the changed files ----------------------------------------------------------------------

TEST(PlanChangedFiles, FurtherChannelsOfAFileAndMissingFilesAreNotListedAndALongSiteEndsInDots) {
  TFakeProjectWindow window;
  auto* project = new TVandrelProject(&window, window.Parts(), &window.context);
  TSite* first = project->GetSite(project->AddSite());
  const auto add = [&](TSite* site, const QString& name, bool changed) {
    auto* p = new TProfile(name, site);
    // Named as the project reader names them: a file that was read, or one
    // marked missing.
    p->Settings()->SetFileName(name);
    p->D2view->SetNeedForSave(changed);
    p->Settings()->SetNeedForSave(changed);
    site->AddProfile(p);
    return p;
  };
  add(first, QStringLiteral("/data/a.frn"), true);
  TProfile* second = add(first, QStringLiteral("/data/a.frn"), true);
  TProfile* lost = add(first, QStringLiteral("_/data/lost.dezo"), true);
  add(first, QStringLiteral("/data/b.dezo"), false);
  add(first, QStringLiteral("/data/c.dezo"), true);
  TSite* other = project->GetSite(project->AddSite());
  for (int i = 0; i < 20; ++i) add(other, QStringLiteral("/data/a_long_name_of_profile_%1.dezo").arg(i), true);
  TProfile* last = other->Profiles().back();

  const QString list = ChangedFilesList(*project);
  EXPECT_TRUE(list.startsWith(QStringLiteral("\r\na.frn\r\nc.dezo\r\na_long_name_of_profile_0.dezo")))
      << qPrintable(QString(list).replace(QStringLiteral("\r\n"), QStringLiteral("|")));
  EXPECT_EQ(list.count(QStringLiteral("a.frn")), 1);
  EXPECT_FALSE(second->D2view->GetNeedForSave());
  EXPECT_FALSE(list.contains(QStringLiteral("lost.dezo")));
  EXPECT_FALSE(lost->D2view->GetNeedForSave()) << "a missing file is never to be saved";
  EXPECT_TRUE(list.endsWith(QStringLiteral("\r\n...")));
  EXPECT_LT(list.size(), 300);
  EXPECT_FALSE(list.contains(QStringLiteral("profile_19")));
  EXPECT_TRUE(last->D2view->GetNeedForSave());  // skipped, not cleared
  delete project;
}

}  // namespace
}  // namespace plan_geometry_test
