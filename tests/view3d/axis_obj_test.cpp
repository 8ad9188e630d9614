// The axes of the 3D window: the tick rules (step, label size, first label,
// minor gaps), and the ticks and labels built for the grid box in the real
// window's scene, freed again by their tag.

#include "platform/ui/check_list_box.h"
#include "platform/ui/keys.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/lines.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"
#include "tests/support/ui_test_support.h"
#include "tests/support/qstring_print.h"
#include "tests/view3d/view3d_window_env.h"
#include "view3d/axis_obj.h"
#include "view3d/range_selector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace axis_obj_test {
namespace {

// ---- the rules ------------------------------------------------------------------------------

TEST(AxisTickRules, TheLabelSizeGrowsWithTheCoordinates) {
  struct TCase {
    float a, b, size;
  };
  // K = 3: small coordinates 4, up to 90 8, beyond 12.
  const TCase cases[] = {
      {0.5f, 8.9f, 4},   {0, 5, 8},     {5, 9, 8},       {-8.9f, 89.9f, 8}, {-9, 5, 12},
      {5, 90, 12},       {95, 120, 12}, {-20, -10, 12},
  };
  for (const TCase& c : cases) EXPECT_FLOAT_EQ(AxisLabelSize(c.a, c.b, 3), c.size) << c.a << " .. " << c.b;
}

TEST(AxisTickRules, TheFirstLabelLiesAtOrBelowTheBegin) {
  struct TCase {
    float a;
    int32_t first;
  };
  const TCase cases[] = {{0, -1}, {-0.4f, -1}, {0.4f, 0}, {5.7f, 5}, {-3.2f, -4}, {3, 3}};
  for (const TCase& c : cases) {
    EXPECT_EQ(FirstTickValue(c.a), c.first) << c.a;
    const TAxisTicks ticks = LayAxisTicks(10, c.a, 0.1f, {}, {});
    ASSERT_FALSE(ticks.Values.empty());
    EXPECT_EQ(ticks.Values[0], c.first) << c.a;
  }
}

TEST(AxisTickRules, MinorGapsFollowTheStep) {
  const std::pair<int32_t, int32_t> cases[] = {{1, 10}, {2, 4},  {3, 3},   {7, 7},  {10, 10}, {11, 5},
                                               {20, 10}, {21, 5}, {40, 10}, {41, 2}, {100, 2}};
  for (const auto& [step, minor] : cases) EXPECT_EQ(MinorTickCount(step), minor) << step;
}

TEST(AxisTickRules, ABoxThirtyMetresLongHasTenMajorTicksThreeMetresApart) {
  // Scene units 0.5 per metre from world 2: tick v at (v - 2) x 0.5.
  const TAxisScale toScene{2, 0.5f};
  for (float extent : {30.0f, 30.5f}) {  // 30.5 rounds to the even 30
    SCOPED_TRACE(extent);
    const TAxisTicks t = LayAxisTicks(extent, 0.4f, 2.9f, toScene, {});
    EXPECT_EQ(t.Length, 32);
    EXPECT_EQ(t.Step, 3);
    EXPECT_EQ(t.Minor, 3);
    ASSERT_EQ(t.Values.size(), 10u);
    ASSERT_EQ(t.Major.size(), 10u);
    for (size_t i = 0; i < t.Values.size(); ++i) {
      EXPECT_EQ(t.Values[i], static_cast<int32_t>(3 * i));
      EXPECT_FLOAT_EQ(t.Major[i], (static_cast<float>(3 * i) - 2) * 0.5f);
    }
    // Two minor ticks inside each of the nine intervals, cutting it in three.
    ASSERT_EQ(t.MinorAt.size(), 18u);
    for (size_t i = 0; i < 9; ++i) {
      const float gap = (t.Major[i + 1] - t.Major[i]) / 3;
      EXPECT_NEAR(t.MinorAt[2 * i], t.Major[i] + gap, 1e-6);
      EXPECT_NEAR(t.MinorAt[2 * i + 1], t.Major[i] + 2 * gap, 1e-6);
    }
  }
}

TEST(AxisTickRules, LargeLabelsForceALongerStep) {
  // Coordinates beyond 90 with K = 1: labels 4 large, so a step of at least 5.
  const float size = AxisLabelSize(120, 135, 1);
  EXPECT_FLOAT_EQ(size, 4);
  const TAxisTicks t = LayAxisTicks(15, 120, size, {}, {});
  EXPECT_EQ(t.Length, 17);
  EXPECT_EQ(t.Step, 5) << "round(17 / 12) = 1 is no longer than the label";
  EXPECT_EQ(t.Values, (std::vector<int32_t>{120, 125, 130}));
  EXPECT_EQ(t.MinorAt.size(), 2u * 4u);
}

TEST(AxisTickRules, TheDepthAxisCountsItsCorrectionAndAClosingTick) {
  // 10 m deep: L = 12, round(12 / 20) = 1; 1 x 0.5 is no longer than the label
  // size 1, so the step becomes trunc(1 / 0.5) + 1 = 3, with 12 div 3 + 1 ticks.
  const TAxisTickRule depth{20, 0.5f, true};
  const TAxisTicks t = LayAxisTicks(10, -10.5f, 1, TAxisScale{-5, 0.2f}, depth);
  EXPECT_EQ(t.Step, 3);
  // From trunc(-10.5) - 1.
  EXPECT_EQ(t.Values, (std::vector<int32_t>{-11, -8, -5, -2, 1}));
  EXPECT_FLOAT_EQ(t.Major.back(), (1 + 5) * 0.2f);
  // Without the correction the step would have stayed 1.
  EXPECT_EQ(LayAxisTicks(10, -10.5f, 0.4f, {}, depth).Step, 1);
}

TEST(AxisTickRules, AnEndlessOrHugeAxisStillGivesAFewTicks) {
  for (float extent : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 3e9f}) {
    SCOPED_TRACE(extent);
    const TAxisTicks t = LayAxisTicks(extent, 5e12f, 0.5f, {}, {});
    EXPECT_LE(t.Values.size(), 13u);
    EXPECT_GE(t.Values.size(), 1u);
    for (size_t i = 1; i < t.Values.size(); ++i) EXPECT_GT(t.Values[i], t.Values[i - 1]) << "no wrap";
  }
}

TEST(AxisTickRules, LabelsTooWideForTheStepMakeTheStepTheNextRoundOne) {
  // Round steps: 1, 2, 5 times a power of ten, never below the room asked.
  const std::pair<float, int32_t> steps[] = {{0.3f, 1}, {1, 1}, {1.2f, 2}, {2.5f, 5}, {7, 10}, {10.5f, 20}, {160, 200}};
  for (auto [metres, step] : steps) EXPECT_EQ(RoundStepUp(metres), step) << metres;
  // Four-digit labels 0.1 high: 4 x 0.6 x 0.1 wide, plus a quarter: 0.3.
  EXPECT_FLOAT_EQ(LabelRoom(1000, 1202, 0.1f, 0.1f), 0.3f);
  EXPECT_FLOAT_EQ(LabelRoom(-5, 3, 0.1f, 0.4f), 0.5f) << "a tall label takes its height";
  // A 1.2 km axis at 0.002 scene units a metre: 150 m is asked, 200 taken.
  TAxisTickRule rule;
  rule.MinStepMetres = 0.3f / 0.002f;
  const TAxisTicks t = LayAxisTicks(1200, 0.5f, 0.1f, TAxisScale{600, 0.002f}, rule);
  EXPECT_EQ(t.Step, 200);
  EXPECT_EQ(t.Values, (std::vector<int32_t>{0, 200, 400, 600, 800, 1000}));
  // Labels at most 0.04 of the cube's edge.
  EXPECT_FLOAT_EQ(LegibleLabelSize(0.08f, 2.5f), 0.08f);
  EXPECT_FLOAT_EQ(LegibleLabelSize(38.4f, 300), 12);
}

// ---- in the window's scene --------------------------------------------------------------------

class AxesInTheScene : public TView3dWindowTest {
protected:
  Tgl3DForm& Shown() {
    TProjectForm* window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    BindAndShow(*window, Box());
    return *gl3DForm;
  }

  // A frame drawn and presented since now.
  static std::unique_ptr<TBitmap> Frame(Tgl3DForm& view) {
    TGLStageViewer& viewer = *view.GLStageViewer1;
    const int before = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
    viewer.Invalidate();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > before; }));
    return std::unique_ptr<TBitmap>(viewer.CreateSnapShotBitmap());
  }

  // What the axes object shows with the axes: all it made but a label that
  // would cover one shown before it.
  static bool ShownWithAxes(Tgl3DForm& view, TGLBaseSceneObject* made) {
    const TAxisObj& axes = *view.AxisObj;
    for (size_t i = 0; i < axes.AxisDistances.size(); ++i)
      if (axes.AxisDistances[i] == made) return axes.LabelShown[i];
    return true;
  }

  static std::vector<TGLBaseSceneObject*> Tagged(Tgl3DForm& view, intptr_t tag) {
    std::vector<TGLBaseSceneObject*> found;
    for (int i = 0; i < view.DummyCube1->Count(); ++i)
      if (view.DummyCube1->Children(i)->Tag() == tag) found.push_back(view.DummyCube1->Children(i));
    return found;
  }
};

TEST_F(AxesInTheScene, TheStartBuildsTicksAndLabelsForTheGridBox) {
  Tgl3DForm& view = Shown();
  ASSERT_NE(view.AxisObj, nullptr);
  const TAxisObj& axes = *view.AxisObj;
  EXPECT_FLOAT_EQ(axes.Xbegin, static_cast<float>(view.TBYZPosition->SelStart() / 1000));
  EXPECT_FLOAT_EQ(axes.Zend, static_cast<float>(view.TBXYPosition->SelEnd() / 1000));

  // Everything it made is below DummyCube1 and tagged 3: a label per major
  // tick and one segment line object per axis.
  const std::vector<TGLBaseSceneObject*> made = Tagged(view, 3);
  std::set<TGLBaseSceneObject*> own(axes.AxisDistances.begin(), axes.AxisDistances.end());
  own.insert(axes.TickLines.begin(), axes.TickLines.end());
  EXPECT_EQ(std::set<TGLBaseSceneObject*>(made.begin(), made.end()), own);
  EXPECT_EQ(axes.AxisDistances.size(), axes.AxisLines.size());
  EXPECT_EQ(axes.TickLines.size(), 3u);
  EXPECT_EQ(static_cast<size_t>(axes.CountAxisObj()),
            axes.TicksZ.Values.size() + axes.TicksX.Values.size() + axes.TicksY.Values.size());

  // Each axis's segment object draws its other major ticks and all minor ones.
  const TAxisTicks* ticks[] = {&axes.TicksZ, &axes.TicksX, &axes.TicksY};
  for (size_t a = 0; a < 3; ++a) {
    const TGLLines& lines = *axes.TickLines[a];
    EXPECT_EQ(lines.SplineMode(), lsmSegments);
    EXPECT_FALSE(lines.Pickable());
    EXPECT_EQ(lines.Nodes()->Count(),
              static_cast<int>(2 * (ticks[a]->Values.size() - 1 + ticks[a]->MinorAt.size())));
  }
  // The window's own line object is the first tick of the user's Y axis.
  EXPECT_FLOAT_EQ(view.XGLLines1->Nodes()->Items(0)->Z(), axes.AxisLines[0].From.Z);
  EXPECT_FLOAT_EQ(view.XGLLines1->Nodes()->Items(1)->X(), axes.AxisLines[0].To.X);

  // Labels of the user's X axis (scene x runs against world X): the label of
  // value v stands at scene x (X0 - v) KxCube, shifted 0.1 s along -x.
  const size_t firstX = axes.TicksZ.Values.size();
  // The label size from the world Z of the box's corners.
  const float s = LegibleLabelSize(
      AxisLabelSize(view.Z0 + axes.Zbegin / view.KzCube, view.Z0 + axes.Zend / view.KzCube, view.KGlScale),
      view.DummyCube1->CubeSize());
  ASSERT_GE(axes.TicksX.Values.size(), 2u);
  for (size_t i = 0; i < axes.TicksX.Values.size(); ++i) {
    const TGLSpaceText& label = *axes.AxisDistances[firstX + i];
    const int32_t v = axes.TicksX.Values[i];
    EXPECT_EQ(label.Text(), QString::number(v));
    EXPECT_NEAR(label.Position()->X(), (view.X0 - static_cast<float>(v)) * view.KxCube - 0.1f * s, 1e-4) << v;
    EXPECT_FLOAT_EQ(label.RollAngle(), 0);
    EXPECT_FALSE(label.Pickable());
  }
  // The values grow towards the scene's -x.
  EXPECT_LT(axes.AxisDistances[firstX + 1]->Position()->X(), axes.AxisDistances[firstX]->Position()->X());
}

TEST_F(AxesInTheScene, OneSegmentObjectPerAxisDrawsTheSamePixelsAsOneLinePerTick) {
  Tgl3DForm& view = Shown();
  ProgramMainWindow()->SetBackgroundColor3d(clBlack);
  view.SetBackgroundColor(clBlack);
  const TAxisObj& axes = *view.AxisObj;
  // Only the ticks are drawn.
  for (int i = 0; i < view.DummyCube1->Count(); ++i) {
    TGLBaseSceneObject* child = view.DummyCube1->Children(i);
    const bool tick = child == view.XGLLines1 || child == view.ZGLLines1 || child == view.YGLLines1 ||
                      std::find(axes.TickLines.begin(), axes.TickLines.end(), child) != axes.TickLines.end();
    child->SetVisible(tick);
  }
  view.DummyCube1->SetVisibleAtRunTime(false);
  const std::unique_ptr<TBitmap> segments = Frame(view);
  ASSERT_NE(segments, nullptr);

  // The same ticks as one two-node line object each.
  for (TGLLines* lines : axes.TickLines) {
    for (int n = 0; n + 1 < lines->Nodes()->Count(); n += 2) {
      auto* single = static_cast<TGLLines*>(view.DummyCube1->AddNewChild(TGLLines::StaticClass()));
      single->Assign(lines);
      single->SetSplineMode(lsmLines);
      single->Nodes()->Clear();
      single->AddNode(lines->Nodes()->Items(n)->AsAffineVector());
      single->AddNode(lines->Nodes()->Items(n + 1)->AsAffineVector());
    }
    lines->SetVisible(false);
  }
  const std::unique_ptr<TBitmap> separate = Frame(view);
  ASSERT_NE(separate, nullptr);
  ASSERT_EQ(segments->Width(), separate->Width());
  int lit = 0, differ = 0;
  for (int y = 0; y < segments->Height(); ++y)
    for (int x = 0; x < segments->Width(); ++x) {
      const TColor a = segments->Canvas()->Pixels(x, y);
      if (a != clBlack) ++lit;
      if (a != separate->Canvas()->Pixels(x, y)) ++differ;
    }
  EXPECT_GT(lit, 100) << "the ticks are drawn";
  EXPECT_EQ(differ, 0);
}

TEST_F(AxesInTheScene, CtrlAFollowsTheSelectorsAndTheOldTicksGo) {
  Tgl3DForm& view = Shown();
  const int fixed = view.DummyCube1->Count() - static_cast<int>(Tagged(view, 3).size());
  view.TBXYPosition->SetSelStart(view.TBXYPosition->SelStart() / 2);
  TKeyHookMessage ctrlA;
  ctrlA.Key = 'A';
  ctrlA.Shift = TShiftState{ssCtrl};
  Application->HookKey(ctrlA, false);
  ASSERT_NE(view.AxisObj, nullptr);
  EXPECT_FLOAT_EQ(view.AxisObj->Zbegin, static_cast<float>(view.TBXYPosition->SelStart() / 1000));
  const size_t made = view.AxisObj->AxisDistances.size() + view.AxisObj->TickLines.size();
  EXPECT_EQ(Tagged(view, 3).size(), made) << "only the new object's ticks";
  EXPECT_EQ(view.DummyCube1->Count(), fixed + static_cast<int>(made));
}

TEST_F(AxesInTheScene, DestroyFreesExactlyTheObjectsTaggedThree) {
  Tgl3DForm& view = Shown();
  std::vector<TGLBaseSceneObject*> others;
  for (int i = 0; i < view.DummyCube1->Count(); ++i)
    if (view.DummyCube1->Children(i)->Tag() != 3) others.push_back(view.DummyCube1->Children(i));
  ASSERT_FALSE(Tagged(view, 3).empty());
  view.AxisObj->Destroy();
  EXPECT_TRUE(Tagged(view, 3).empty());
  std::vector<TGLBaseSceneObject*> left;
  for (int i = 0; i < view.DummyCube1->Count(); ++i) left.push_back(view.DummyCube1->Children(i));
  EXPECT_EQ(left, others) << "the fixed objects, the base plane's back face and the reused lines stay";
  EXPECT_EQ(view.AxisObj->CountAxisObj(), 0);
  EXPECT_EQ(view.AxisObj->CountAddAxisObj(), 0);
}

TEST_F(AxesInTheScene, HidingTheTicksHidesTheLabelsAndTheReusedLinesToo) {
  Tgl3DForm& view = Shown();
  view.AxisObj->SetVisible(false);
  for (TGLBaseSceneObject* made : Tagged(view, 3)) EXPECT_FALSE(made->Visible());
  for (TGLLines* reused : {view.XGLLines1, view.ZGLLines1, view.YGLLines1}) EXPECT_FALSE(reused->Visible());
  view.AxisObj->SetVisible(true);
  for (TGLBaseSceneObject* made : Tagged(view, 3)) EXPECT_EQ(made->Visible(), ShownWithAxes(view, made));

  // A scene emptied under the object leaves it nothing to touch.
  view.ClearSceneObjects();
  for (const TGLSpaceText* label : view.AxisObj->AxisDistances) EXPECT_EQ(label, nullptr);
  for (const TGLLines* lines : view.AxisObj->TickLines) EXPECT_EQ(lines, nullptr);
  view.AxisObj->SetVisible(false);
  EXPECT_FALSE(view.XGLLines1->Visible());
}

TEST_F(AxesInTheScene, TheShowListsAxisItemHidesAndShowsArrowsTitlesTicksAndLabels) {
  Tgl3DForm& view = Shown();
  const std::vector<TGLBaseSceneObject*> fixed{view.XArrow, view.YArrow, view.ZArrow, view.TxtX, view.TxtY, view.TxtZ};
  ASSERT_FALSE(Tagged(view, 3).empty());
  for (const bool on : {false, true}) {
    view.clbShow->SetChecked(siAxis, on);
    view.clbShowClick(view.clbShow);
    for (TGLBaseSceneObject* object : fixed) EXPECT_EQ(object->Visible(), on) << object->Name().toStdString();
    for (TGLBaseSceneObject* made : Tagged(view, 3)) EXPECT_EQ(made->Visible(), on && ShownWithAxes(view, made));
    for (TGLLines* reused : {view.XGLLines1, view.ZGLLines1, view.YGLLines1}) EXPECT_EQ(reused->Visible(), on);
  }
}

TEST_F(AxesInTheScene, ClosingFreesTheAxesAndTheNextStartBuildsThemAgain) {
  Tgl3DForm& view = Shown();
  TProjectForm* owner = dynamic_cast<TProjectForm*>(view.Owner_UnitForm());
  ASSERT_NE(owner, nullptr);
  view.Close();
  Application->ProcessMessages();
  EXPECT_EQ(view.AxisObj, nullptr);
  EXPECT_TRUE(Tagged(view, 3).empty());
  BindAndShow(*owner, Box());
  ASSERT_NE(view.AxisObj, nullptr);
  EXPECT_EQ(Tagged(view, 3).size(), view.AxisObj->AxisDistances.size() + view.AxisObj->TickLines.size());
}

// The screen rectangle a label covers in the frame just drawn: its text's
// box projected.
TRect LabelOnScreen(TGLStageViewer& viewer, TGLSpaceText& label) {
  const TVector4f centre = label.BarycenterAbsolutePosition();
  const TVector3f local = label.AbsoluteToLocal(TVector3f{{{centre.X, centre.Y, centre.Z}}});
  const TVector4f half = label.AxisAlignedDimensionsUnscaled();
  TRect r{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
          std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) {
        const TVector3f corner{{{local.X + sx * half.X, local.Y + sy * half.Y, local.Z + sz * half.Z}}};
        const TVector3f screen = viewer.Buffer()->WorldToScreen(label.LocalToAbsolute(corner));
        r.Left = std::min(r.Left, static_cast<int32_t>(std::floor(screen.X)));
        r.Right = std::max(r.Right, static_cast<int32_t>(std::ceil(screen.X)));
        r.Top = std::min(r.Top, static_cast<int32_t>(std::floor(screen.Y)));
        r.Bottom = std::max(r.Bottom, static_cast<int32_t>(std::ceil(screen.Y)));
      }
  return r;
}

// A survey 1.2 km long: the labels of every axis stay legible (a few pixels
// to a tenth of the view high) and no two of them cover the same pixels.
TEST_F(AxesInTheScene, OnAKilometreLongAxisNoTwoLabelsOverlapOnTheScreen) {
  TProjectForm* window = StartWithProjectWindow();
  ASSERT_NE(window, nullptr);
  T3DFrame f;
  f.Xmin = f.XminAxis = 0, f.Xmax = f.XmaxAxis = 1200;
  f.Zmin = f.ZminAxis = 0, f.Zmax = f.ZmaxAxis = 40;
  f.Ymin = -5, f.Ymax = 0;
  f.X0 = 600, f.Y0 = -2.5f, f.Z0 = 20;
  BindAndShow(*window, f);
  Tgl3DForm& view = *gl3DForm;
  // The whole box's axes.
  view.TBYZPosition->SetSelStart(view.TBYZPosition->Min());
  view.TBYZPosition->SetSelEnd(view.TBYZPosition->Max());
  view.AxisMovedToGrid();
  ASSERT_NE(view.AxisObj, nullptr);
  const TAxisObj& axes = *view.AxisObj;
  ASSERT_GE(axes.TicksX.Values.size(), 4u) << "the long axis keeps some labels";
  ASSERT_NE(Frame(view), nullptr);
  TGLStageViewer& viewer = *view.GLStageViewer1;
  std::vector<TRect> shown;
  std::vector<TGLSpaceText*> labels;
  for (TGLSpaceText* label : axes.AxisDistances) {
    ASSERT_NE(label, nullptr);
    if (!label->Visible()) continue;
    labels.push_back(label);
    const TRect r = LabelOnScreen(viewer, *label);
      const int32_t height = std::min(r.Right - r.Left, r.Bottom - r.Top);
    EXPECT_GE(height, 4) << label->Text().toStdString() << " is too small to read";
    EXPECT_LE(height, viewer.Height() / 10) << label->Text().toStdString() << " is huge";
    shown.push_back(r);
  }
  for (size_t a = 0; a < shown.size(); ++a)
    for (size_t b = a + 1; b < shown.size(); ++b) {
      const TRect& p = shown[a];
      const TRect& q = shown[b];
      const bool apart = p.Right <= q.Left || q.Right <= p.Left || p.Bottom <= q.Top || q.Bottom <= p.Top;
      EXPECT_TRUE(apart) << labels[a]->Text().toStdString() << " and " << labels[b]->Text().toStdString()
                         << " overlap";
    }
}

TEST_F(AxesInTheScene, TheArrowsAndTitlesStandAtTheBox) {
  Tgl3DForm& view = Shown();
  const TAxisObj& axes = *view.AxisObj;
  const float k = view.KGlScale;
  EXPECT_FLOAT_EQ(view.XArrow->Position()->X(), axes.Xend);
  EXPECT_FLOAT_EQ(view.XArrow->Position()->Z(), (axes.Zbegin + axes.Zend) / 2);
  EXPECT_FLOAT_EQ(view.ZArrow->Position()->X(), (axes.Xbegin + axes.Xend) / 2);
  EXPECT_FLOAT_EQ(view.ZArrow->Position()->Z(), axes.Zbegin);
  EXPECT_FLOAT_EQ(view.XArrow->Height(), std::nearbyint(std::fabs(axes.Zend - axes.Zbegin)) + 3.6f * view.KxCube);
  // Titles beside their arrows, K large (the depth title twice as wide).
  EXPECT_FLOAT_EQ(view.TxtX->Position()->X(), axes.Xend + 4 * k);
  EXPECT_FLOAT_EQ(view.TxtX->Position()->Z(), (axes.Zbegin + axes.Zend) / 2 - 2.5f * k);
  EXPECT_FLOAT_EQ(view.TxtZ->Position()->Z(), axes.Zbegin - 4 * k);
  EXPECT_FLOAT_EQ(view.TxtY->Position()->Y(), -6 * k);
  EXPECT_FLOAT_EQ(view.TxtY->Scale()->X(), 2 * k);
  EXPECT_FLOAT_EQ(view.TxtX->RollAngle(), 90);
  EXPECT_FLOAT_EQ(view.TxtZ->RollAngle(), -90);
}

}  // namespace
}  // namespace axis_obj_test
