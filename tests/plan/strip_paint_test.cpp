// The radargram strips beside the plan: the strip picture's size rules and
// their message, mirroring, the hatch of a missing file, the strip layout, the
// fold button and the depth label.

#include "platform/rtl/paths.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/status_bar.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/std_controls.h"
#include "tests/plan/project_form_env.h"
#include "tests/plan/project_form_probe.h"

#include <gtest/gtest.h>

#include <memory>

namespace strip_paint_test {

using plan_env::R;
using plan_env::TProjectFormEnv;

const QString kTooLarge = QStringLiteral("The GPR profile is too large to display in this mode.");

int TooLargeMessages() {
  int n = 0;
  for (const TShownDialog& d : TDialogScript::Shown())
    if (d.Text == kTooLarge) ++n;
  return n;
}

// A picture of w x h, its left half black and its right half white.
std::unique_ptr<TBitmap> HalfPicture(int w, int h) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  TCanvas& c = *b->Canvas();
  c.Brush()->SetColor(clWhite);
  c.FillRect(Rect(w / 2, 0, w, h));
  return b;
}

// The fields of a placed profile of `traces` traces.
record_fixtures::TRecordFields LongProfileFields(int traces) {
  record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(64);
  f.maxTrace = traces;
  f.incl.resize(static_cast<size_t>(traces));
  f.FillRaw();
  return f;
}

// One strip of a 1000-trace profile at the reference scale, 200 pixels high.
struct StripEnv : TProjectFormEnv {
  TProfile* p = nullptr;
  explicit StripEnv(record_fixtures::TRecordFields f = profile_fields::PlacedProfileFields(64)) {
    p = Add(f, QStringLiteral("a.dezo"));
    site->SetEtalonParamProfile(0);
    site->SelectedProfileIndex = 0;
    site->ZoomFactor = 1000;
    p->Strip().SetNumInPB(0);
    site->NumForVisible = 1;
    p->Strip().SetProfileChart_StartY(0);
    p->Strip().SetProfileChart_Height(200);
    p->Settings()->Bmp = HalfPicture(100, 40);
    p->Strip().SetRealResizeBMP(true);
  }
};

TEST(StripPaint, LongProfileFallsBackToTheQuarterProportionOnce) {
  StripEnv env(LongProfileFields(9000));
  FormProbe(*env.form).State.FProportional = PropInM11;
  TDialogScript::QueueAnswer(mrOk);
  env.form->PaintProfile(-1, -1);
  EXPECT_EQ(FormProbe(*env.form).State.FProportional, PropInM41);
  EXPECT_EQ(env.host.shownProportions, std::vector<int32_t>{0}) << "the main window shows the first choice";
  EXPECT_EQ(TooLargeMessages(), 1);
  // Already at the quarter proportion: no message on the next rebuild.
  env.p->Strip().SetRealResizeBMP(true);
  env.form->PaintProfile(-1, -1);
  EXPECT_EQ(TooLargeMessages(), 1);
}

// Whatever brings the proportion back (a display choice, a selection), a
// profile too long for it is the subject of one message; every later rebuild
// says it in the window's status line instead of stopping the user again.
TEST(StripPaint, ALongProfileIsToldInAMessageOnceAndThenInTheStatusLine) {
  StripEnv env(LongProfileFields(14096));
  ASSERT_TRUE(FormProbe(*env.form).StatusBar->Panel(0).Text.isEmpty());
  TDialogScript::QueueAnswer(mrOk);
  for (int selection = 0; selection < 3; ++selection) {
    FormProbe(*env.form).State.FProportional = PropInM11;
    env.p->Strip().SetRealResizeBMP(true);
    env.form->PaintProfile(-1, -1);
    EXPECT_EQ(FormProbe(*env.form).State.FProportional, PropInM41) << selection;
    EXPECT_GT(env.p->Strip().BmpAfterZoom()->Width(), 0) << "the strip is drawn all the same";
  }
  EXPECT_EQ(TooLargeMessages(), 1);
  EXPECT_EQ(FormProbe(*env.form).StatusBar->Panel(0).Text, kTooLarge);

  // Another long profile gets its own message.
  TProfile* second = env.Add(LongProfileFields(9000), QStringLiteral("b.dezo"));
  second->Strip().SetNumInPB(0);
  second->Strip().SetProfileChart_Height(200);
  second->Settings()->Bmp = HalfPicture(100, 40);
  env.site->SelectedProfileIndex = 1;
  env.p->Strip().SetNumInPB(-1);
  FormProbe(*env.form).State.FProportional = PropInM11;
  TDialogScript::QueueAnswer(mrOk);
  env.form->PaintProfile(-1, -1);
  EXPECT_EQ(TooLargeMessages(), 2);
}

TEST(StripPaint, MirroredExactlyWhenFlipAndAngleDisagree) {
  struct Case {
    bool wasFlip;
    int32_t angle;
    bool mirrored;
  };
  const Case cases[] = {{false, -5, true}, {true, -5, false}, {true, 5, true}, {false, 5, false}};
  for (const Case& k : cases) {
    StripEnv env;
    env.p->Settings()->SetWasFlip(k.wasFlip);
    env.p->Settings()->SetAngle(k.angle);
    env.form->PaintProfile(-1, -1);
    TBitmap& strip = *env.p->Strip().BmpAfterZoom();
    ASSERT_GT(strip.Width(), 8) << k.angle;
    const TColor left = strip.Canvas()->Pixels(1, strip.Height() / 2);
    EXPECT_EQ(R(left), k.mirrored ? 255 : 0) << "flip " << k.wasFlip << " angle " << k.angle;
  }
}

TEST(StripPaint, SecondPaintWithoutChangeKeepsThePicture) {
  StripEnv env;
  env.form->PaintProfile(-1, -1);
  ASSERT_FALSE(env.p->Strip().isRealResizeBMP());
  TBitmap& strip = *env.p->Strip().BmpAfterZoom();
  const TColor before = strip.Canvas()->Pixels(1, 1);
  // The radargram changes, but nothing asked for a rebuild.
  env.p->Settings()->Bmp->Canvas()->Brush()->SetColor(clWhite);
  env.p->Settings()->Bmp->Canvas()->FillRect(Rect(0, 0, 100, 40));
  env.form->PaintProfile(-1, -1);
  EXPECT_EQ(strip.Canvas()->Pixels(1, 1), before);
  env.p->Strip().SetRealResizeBMP(true);
  env.form->PaintProfile(-1, -1);
  EXPECT_NE(env.p->Strip().BmpAfterZoom()->Canvas()->Pixels(1, 1), before) << "a requested rebuild resamples";
}

TEST(StripPaint, NoStripReleasesThePicture) {
  StripEnv env;
  env.form->PaintProfile(-1, -1);
  ASSERT_NE(env.p->Strip().BmpAfterZoom(), nullptr);
  env.p->Strip().SetNumInPB(-1);
  env.form->PaintProfile(0, 0);
  EXPECT_EQ(env.p->Strip().BmpAfterZoom(), nullptr);
  EXPECT_TRUE(env.p->Strip().isRealResizeBMP());
}

TEST(StripPaint, TinyScaleIsCoarsenedAndInvalidScaleLeavesNoStrip) {
  StripEnv env;
  // A narrow picture: its strip, too tall at the tiny scale, is coarsened to
  // a small picture (the test's time and memory).
  env.p->Settings()->Bmp = HalfPicture(4, 40);
  // U = 1e-3 makes the strip a thousand times taller than its picture.
  env.p->Strip().SetProfilePxTo1M(env.site->EtalonPxTo1M / 1000);
  TDialogScript::QueueAnswer(mrOk);
  env.form->PaintProfile(-1, -1);
  EXPECT_EQ(TooLargeMessages(), 1);
  EXPECT_LE(env.p->Strip().BmpAfterZoom()->Height(), 32000);
  EXPECT_LE(env.p->Strip().BmpAfterZoom()->Width(), 32000);

  StripEnv broken;
  broken.site->ZoomFactor = 0;
  broken.form->PaintProfile(-1, -1);
  ASSERT_NE(broken.p->Strip().BmpAfterZoom(), nullptr);
  EXPECT_TRUE(broken.p->Strip().BmpAfterZoom()->Empty());
}

TEST(StripPaint, MissingFileIsHatched) {
  StripEnv env;
  TProfile* lost = env.AddFile(QDir(env.dir.path()).filePath(QStringLiteral("gone.dezo")));
  ASSERT_TRUE(lost->Settings()->GetFileName().startsWith(QLatin1Char('_')));
  env.p->Strip().SetNumInPB(1);  // the other profile stays out of the way
  env.p->Strip().SetProfileChart_StartY(400);
  lost->Strip().SetNumInPB(0);
  lost->Strip().SetProfileChart_StartY(0);
  lost->Strip().SetProfileChart_Height(200);
  // The paint box of a window never shown has no size of its own.
  FormProbe(*env.form).PB->SetAlign(alNone);
  FormProbe(*env.form).PB->SetBounds(0, 0, 400, 300);
  const int index = env.site->GetIndexProfile(lost);
  env.form->PaintProfile(0, index);
  ASSERT_GT(FormProbe(*env.form).PB->Width(), 200);
  TCanvas& c = *FormProbe(*env.form).PB->Canvas();
  int black = 0, total = 0;
  for (int y = 20; y < 180; y += 3)
    for (int x = 20; x < 200; x += 3, ++total)
      if (c.Pixels(x, y) == clBlack) ++black;
  EXPECT_GT(black, total / 20) << "hatch lines";
  EXPECT_LT(black, total / 2) << "a hatch, not a fill";
}

// The rulers beside the strips, as the user sees them on a shown window: one
// per strip, as tall as it and level with it, counting down from its top row,
// titled with the unit and the profile's name (shortened in the middle when
// the ruler is short), the whole name as the ruler's hint.
TEST(StripPaint, SideRulersStandBesideTheirStripsAndCountDownWithTheirUnits) {
  plan_env::TProjectFormEnv env;
  const QString longName = QStringLiteral("survey_north_field_2024_line_0001_repeated_at_dusk.dezo");
  env.Add(profile_fields::PlacedProfileFields(64), longName);
  env.Add(profile_fields::PlacedProfileFields(64), QStringLiteral("b.dezo"));
  env.frame->SetBounds(0, 0, 1400, 900);
  env.frame->Show();
  env.form->SetBounds(0, 0, 1300, 640);
  env.form->Show();
  env.form->ChangeSelected(0, 1);
  Application->ProcessMessages();

  const std::vector<TChart*> lefts = env.form->LeftRulers(), rights = env.form->RightRulers();
  ASSERT_EQ(lefts.size(), 2u);
  ASSERT_EQ(rights.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    for (TChart* ruler : {lefts[i], rights[i]}) {
      const bool isLeft = ruler == lefts[i];
      TChartAxis& axis = isLeft ? *ruler->LeftAxis() : *ruler->RightAxis();
      const TProfile* strip = nullptr;
      for (TProfile* p : env.site->Profiles())
        if (p->Strip().NumInPB() >= 0 &&
            PointIn(*FormProbe(*env.form).PB, TPoint{0, p->Strip().ProfileChart_StartY()}, *env.form).Y ==
                PointIn(*ruler, TPoint{0, 0}, *env.form).Y)
          strip = p;
      ASSERT_NE(strip, nullptr) << "ruler " << i << " is level with the top of a strip";
      EXPECT_EQ(ruler->Height(), strip->Strip().ProfileChart_Height());
      // The smallest value at the top row, the largest at the bottom one.
      EXPECT_EQ(axis.CalcPosValue(axis.Minimum()), 0);
      EXPECT_GE(axis.CalcPosValue(axis.Maximum()), ruler->Height() - 2);
      EXPECT_LT(axis.Minimum(), axis.Maximum());
      const QString name = ExtractFileName(strip->Settings()->GetFileName());
      const QString unit = isLeft ? QStringLiteral("Time, ns") : QStringLiteral("Depth, m");
      EXPECT_TRUE(axis.Title().startsWith(unit)) << axis.Title().toStdString();
      EXPECT_EQ(ruler->Hint(), name);
      if (name == longName) {
        EXPECT_TRUE(axis.Title().contains(QChar(0x2026))) << axis.Title().toStdString();
        EXPECT_TRUE(axis.Title().contains(QStringLiteral("survey"))) << "the name's start stays";
        EXPECT_TRUE(axis.Title().endsWith(QStringLiteral(".dezo"))) << "and its end";
      } else {
        EXPECT_TRUE(axis.Title().endsWith(name)) << axis.Title().toStdString();
      }
    }
  }
}

TEST(StripPaint, FirstStripGivenOutIsTheLowest) {
  StripEnv env;
  TProfile* second = env.Add(profile_fields::PlacedProfileFields(64), QStringLiteral("b.dezo"));
  env.p->Strip().SetNumInPB(0);
  second->Strip().SetNumInPB(1);
  env.site->NumForVisible = 2;
  env.site->CountChartFrame = 0;
  env.form->ProfileScrollBoxResize(nullptr);
  const int height = (FormProbe(*env.form).ProfileScrollBox->Height() - 20) / 2;
  EXPECT_EQ(env.p->Strip().ProfileChart_Height(), height);
  EXPECT_EQ(env.p->Strip().ProfileChart_StartY(), height);
  EXPECT_EQ(second->Strip().ProfileChart_StartY(), 0);
}

TEST(StripPaint, FoldButtonTogglesTheLeftPanel) {
  TProjectFormEnv env;
  ASSERT_EQ(FormProbe(*env.form).LeftPanel->Width(), 322);
  FormProbe(*env.form).PanelButton->Click();
  EXPECT_EQ(FormProbe(*env.form).LeftPanel->Width(), 22);
  EXPECT_EQ(FormProbe(*env.form).TreePanel->Width(), 0);
  EXPECT_EQ(FormProbe(*env.form).PanelButton->Text(), QStringLiteral("\u00BB"));
  FormProbe(*env.form).PanelButton->Click();
  EXPECT_EQ(FormProbe(*env.form).LeftPanel->Width(), 322);
  EXPECT_EQ(FormProbe(*env.form).TreePanel->Width(), 300);
  EXPECT_EQ(FormProbe(*env.form).PanelButton->Text(), QStringLiteral("\u00AB"));
}

TEST(StripPaint, DepthLabelShowsThreeDigitsInMetres) {
  StripEnv env;
  // A strip taller than its frame keeps the depth scroll bar's range.
  env.p->Settings()->Bmp = HalfPicture(100, 4000);
  env.form->PaintProfile(-1, -1);
  FormProbe(*env.form).FDepthScrollBar->SetMax(1000);
  FormProbe(*env.form).FDepthScrollBar->SetPosition(37);
  EXPECT_EQ(FormProbe(*env.form).State.FDepthScrollPosition, 37);
  const long double metres = env.p->PxToLength(37, PropInM11, env.site->ZoomFactor);
  EXPECT_EQ(FormProbe(*env.form).DepthLabel->Caption(), FloatToStrF(metres, ffGeneral, 3, 0) + QStringLiteral(" m"));
  EXPECT_LE(FormProbe(*env.form).DepthLabel->Caption().size(), 7);
}

// A new strip zoom reaches the depth label and the strips at once.
TEST(StripPaint, AZoomChoiceReachesTheDepthLabel) {
  StripEnv env;
  env.p->Settings()->Bmp = HalfPicture(100, 4000);
  env.form->PaintProfile(-1, -1);
  FormProbe(*env.form).FDepthScrollBar->SetMax(1000);
  FormProbe(*env.form).FDepthScrollBar->SetPosition(37);
  const QString before = FormProbe(*env.form).DepthLabel->Caption();
  env.form->AfterChangeZoom(0);
  ASSERT_EQ(env.site->ZoomFactor, 10000);
  const long double metres = env.p->PxToLength(FormProbe(*env.form).State.FDepthScrollPosition, PropInM11, 10000);
  EXPECT_EQ(FormProbe(*env.form).DepthLabel->Caption(), FloatToStrF(metres, ffGeneral, 3, 0) + QStringLiteral(" m"));
  EXPECT_NE(FormProbe(*env.form).DepthLabel->Caption(), before);
}

}  // namespace strip_paint_test
