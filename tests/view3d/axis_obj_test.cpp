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
#include "tests/view3d/view3d_user.h"
#include "view3d/axis_obj.h"
#include "view3d/range_selector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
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

class AxesInTheScene : public TView3dUserTest {
protected:
  // The window shown for the box (px 0 .. 10, py 0 .. 4) without profiles.
  TForm& Shown() {
    TProjectForm* window = StartWithProjectWindow();
    EXPECT_NE(window, nullptr);
    BindAndShow(*window, Box());
    return View();
  }

  TGLDummyCube& Box3D() const { return SceneObject<TGLDummyCube>("DummyCube1"); }
  TGLStageViewer& Viewer() const { return Control<TGLStageViewer>("GLStageViewer1"); }
  // The window's fixed line objects, each the first tick of an axis.
  std::vector<TGLLines*> ReusedLines() const {
    return {&SceneObject<TGLLines>("XGLLines1"), &SceneObject<TGLLines>("ZGLLines1"),
            &SceneObject<TGLLines>("YGLLines1")};
  }

  // A frame drawn and presented since now.
  std::unique_ptr<TBitmap> Frame() const {
    TGLStageViewer& viewer = Viewer();
    const int before = viewer.RenderDC() ? viewer.RenderDC()->Presented() : 0;
    viewer.Invalidate();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return viewer.RenderDC() && viewer.RenderDC()->Presented() > before; }));
    return std::unique_ptr<TBitmap>(viewer.CreateSnapShotBitmap());
  }

  // What the axes made in the box, tagged 3.
  std::vector<TGLBaseSceneObject*> Tagged(intptr_t tag = 3) const {
    return view3d_user::ChildrenOf<TGLBaseSceneObject>(Box3D(), [tag](intptr_t t) { return t == tag; });
  }
  // One axis as the scene holds it: the segment object of its ticks (all but
  // the first) and its labels, one per major tick, in their order.
  struct TAxisInScene {
    TGLLines* Ticks = nullptr;
    std::vector<TGLSpaceText*> Labels;
    std::vector<int32_t> Values() const {
      std::vector<int32_t> values;
      for (const TGLSpaceText* label : Labels) values.push_back(label->Text().toInt());
      return values;
    }
  };
  // The axes in the order they are made: scene z (the user's Y), scene x
  // (the user's X), depth; each a segment object followed by its labels.
  std::vector<TAxisInScene> Axes() const {
    std::vector<TAxisInScene> axes;
    for (TGLBaseSceneObject* made : Tagged()) {
      if (auto* lines = dynamic_cast<TGLLines*>(made)) {
        axes.push_back({lines, {}});
      } else if (auto* label = dynamic_cast<TGLSpaceText*>(made); label && !axes.empty()) {
        axes.back().Labels.push_back(label);
      } else {
        ADD_FAILURE() << "the axes made a " << made->ClassName().toStdString() << " out of place";
      }
    }
    return axes;
  }
  std::vector<TGLSpaceText*> Labels() const {
    return view3d_user::ChildrenOf<TGLSpaceText>(Box3D(), [](intptr_t t) { return t == 3; });
  }

  // The box the axes are built for (scene units): the interpolation box's
  // selectors, which hold thousandths.
  struct TAxesBox {
    float Xbegin, Xend, Zbegin, Zend;
  };
  TAxesBox SelectedBox() const {
    const auto& x = Control<TRangeSelector>("TBYZPosition");
    const auto& z = Control<TRangeSelector>("TBXYPosition");
    return {static_cast<float>(x.SelStart() / 1000), static_cast<float>(x.SelEnd() / 1000),
            static_cast<float>(z.SelStart() / 1000), static_cast<float>(z.SelEnd() / 1000)};
  }
  // The scene frame of the box the test handed over (Box()).
  T3DSceneFrame Frame3D() const { return view3d_user::SceneFrameOf(View(), 0, 10, 0, 4); }

  // Ctrl+A through the main window's key hook: the axes follow the selectors.
  static void CtrlA() {
    TKeyHookMessage ctrlA;
    ctrlA.Key = 'A';
    ctrlA.Shift = TShiftState{ssCtrl};
    Application->HookKey(ctrlA, false);
  }
  // Every object the axes made gets a name, so that its going shows (a freed
  // object is found no more).
  std::vector<QString> NameMade() const {
    std::vector<QString> names;
    for (TGLBaseSceneObject* made : Tagged()) {
      names.push_back(QStringLiteral("OldAxisPart%1").arg(names.size()));
      made->SetName(names.back());
    }
    return names;
  }
  bool AnyFound(const std::vector<QString>& names) const {
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& n) { return view3d_user::Stage(View()).FindSceneObject(n) != nullptr; });
  }
};

TEST_F(AxesInTheScene, TheStartBuildsTicksAndLabelsForTheGridBox) {
  Shown();
  // The arrows stand at the box the selectors hold: X at its x end, Z at its
  // z start, each halfway along the other.
  const TAxesBox box = SelectedBox();
  auto& xArrow = SceneObject<TGLBaseSceneObject>("XArrow");
  auto& zArrow = SceneObject<TGLBaseSceneObject>("ZArrow");
  EXPECT_FLOAT_EQ(xArrow.Position()->X(), box.Xend);
  EXPECT_FLOAT_EQ(zArrow.Position()->X(), (box.Xbegin + box.Xend) / 2);
  EXPECT_FLOAT_EQ(zArrow.Position()->Z(), box.Zbegin);
  EXPECT_FLOAT_EQ(xArrow.Position()->Z(), (box.Zbegin + box.Zend) / 2);

  // Everything it made is below DummyCube1 and tagged 3: per axis one segment
  // line object, then a label per major tick.
  const std::vector<TAxisInScene> axes = Axes();
  ASSERT_EQ(axes.size(), 3u);
  EXPECT_EQ(Labels().size() + 3, Tagged().size());
  // Each axis's segment object draws its other major ticks and all minor
  // ones (the step's minor gaps in each interval).
  for (size_t a = 0; a < 3; ++a) {
    SCOPED_TRACE(a);
    const TGLLines& lines = *axes[a].Ticks;
    const std::vector<int32_t> values = axes[a].Values();
    ASSERT_GE(values.size(), 2u);
    const int32_t step = values[1] - values[0];
    for (size_t i = 1; i < values.size(); ++i) EXPECT_EQ(values[i] - values[i - 1], step) << "whole steps";
    EXPECT_EQ(lines.SplineMode(), lsmSegments);
    EXPECT_FALSE(lines.Pickable());
    EXPECT_EQ(lines.Nodes()->Count(), static_cast<int>(2 * (values.size() - 1) * MinorTickCount(step)));
  }
  // The window's own line object is the first tick of the user's Y axis:
  // outward along scene x from the box's x end, at the first label's value
  // (scene z (v - Z0) KzCube).
  const T3DSceneFrame f = Frame3D();
  TGLLines& first = SceneObject<TGLLines>("XGLLines1");
  const float v0 = static_cast<float>(axes[0].Values().front());
  EXPECT_NEAR(first.Nodes()->Items(0)->Z(), (v0 - f.Z0) * f.KzCube, 1e-5);
  EXPECT_FLOAT_EQ(first.Nodes()->Items(1)->Z(), first.Nodes()->Items(0)->Z());
  EXPECT_FLOAT_EQ(first.Nodes()->Items(0)->X(), box.Xend);
  EXPECT_GT(first.Nodes()->Items(1)->X(), box.Xend);

  // Labels of the user's X axis (scene x runs against world X): the label of
  // value v stands at scene x (X0 - v) KxCube, shifted 0.1 s along -x.
  // The label size from the world Z of the box's corners; K is 0.008 of the
  // box's largest extent (10 m).
  const float kGlScale = 0.008f * 10;
  const float s = LegibleLabelSize(AxisLabelSize(f.Z0 + box.Zbegin / f.KzCube, f.Z0 + box.Zend / f.KzCube, kGlScale),
                                   Box3D().CubeSize());
  const TAxisInScene& x = axes[1];
  ASSERT_GE(x.Labels.size(), 2u);
  for (const TGLSpaceText* label : x.Labels) {
    const int32_t v = label->Text().toInt();
    EXPECT_EQ(label->Text(), QString::number(v));
    EXPECT_NEAR(label->Position()->X(), (f.X0 - static_cast<float>(v)) * f.KxCube - 0.1f * s, 1e-4) << v;
    EXPECT_FLOAT_EQ(label->RollAngle(), 0);
    EXPECT_FALSE(label->Pickable());
  }
  // The values grow towards the scene's -x.
  EXPECT_GT(x.Values()[1], x.Values()[0]);
  EXPECT_LT(x.Labels[1]->Position()->X(), x.Labels[0]->Position()->X());
}

// Axis by axis: the axes meet at the box's corners, where a pixel that two
// axes' ticks share takes the colour of whichever is drawn first.
TEST_F(AxesInTheScene, OneSegmentObjectPerAxisDrawsTheSamePixelsAsOneLinePerTick) {
  Shown();
  Viewer().Buffer()->SetBackgroundColor(clBlack);
  TGLDummyCube& box = Box3D();
  const std::vector<TAxisInScene> axes = Axes();
  ASSERT_EQ(axes.size(), 3u);
  const std::vector<TGLLines*> reused = ReusedLines();
  // The same ticks as one two-node line object each, made first.
  std::vector<std::vector<TGLLines*>> singles(axes.size());
  for (size_t a = 0; a < axes.size(); ++a) {
    TGLLines* lines = axes[a].Ticks;
    for (int n = 0; n + 1 < lines->Nodes()->Count(); n += 2) {
      auto* single = static_cast<TGLLines*>(box.AddNewChild(TGLLines::StaticClass()));
      single->Assign(lines);
      single->SetSplineMode(lsmLines);
      single->Nodes()->Clear();
      single->AddNode(lines->Nodes()->Items(n)->AsAffineVector());
      single->AddNode(lines->Nodes()->Items(n + 1)->AsAffineVector());
      singles[a].push_back(single);
    }
  }
  box.SetVisibleAtRunTime(false);
  // Only the window's reused first ticks and, of this axis, its segment
  // object or its single lines are drawn.
  const auto drawOnly = [&](size_t axis, bool segments) {
    for (int i = 0; i < box.Count(); ++i) {
      TGLBaseSceneObject* child = box.Children(i);
      const std::vector<TGLLines*>& own = singles[axis];
      const bool shown = std::find(reused.begin(), reused.end(), child) != reused.end() ||
                         (segments ? child == axes[axis].Ticks
                                   : std::find(own.begin(), own.end(), child) != own.end());
      child->SetVisible(shown);
    }
    return Frame();
  };
  for (size_t a = 0; a < axes.size(); ++a) {
    SCOPED_TRACE(a);
    const std::unique_ptr<TBitmap> segments = drawOnly(a, true);
    const std::unique_ptr<TBitmap> separate = drawOnly(a, false);
    ASSERT_NE(segments, nullptr);
    ASSERT_NE(separate, nullptr);
    ASSERT_EQ(segments->Width(), separate->Width());
    int lit = 0, differ = 0;
    for (int y = 0; y < segments->Height(); ++y)
      for (int x = 0; x < segments->Width(); ++x) {
        const TColor c = segments->Canvas()->Pixels(x, y);
        if (c != clBlack) ++lit;
        if (c != separate->Canvas()->Pixels(x, y)) ++differ;
      }
    EXPECT_GT(lit, 10) << "the ticks are drawn";
    EXPECT_EQ(differ, 0);
  }
}

TEST_F(AxesInTheScene, CtrlAFollowsTheSelectorsAndTheOldTicksGo) {
  Shown();
  const int fixed = Box3D().Count() - static_cast<int>(Tagged().size());
  const std::vector<QString> old = NameMade();
  ASSERT_TRUE(AnyFound(old));
  auto& z = Control<TRangeSelector>("TBXYPosition");
  z.SetSelStart(z.SelStart() / 2);
  Application->ProcessMessages();
  CtrlA();
  EXPECT_FLOAT_EQ(SceneObject<TGLBaseSceneObject>("ZArrow").Position()->Z(), static_cast<float>(z.SelStart() / 1000));
  EXPECT_FALSE(AnyFound(old)) << "only the new object's ticks";
  EXPECT_EQ(Axes().size(), 3u);
  EXPECT_EQ(Box3D().Count(), fixed + static_cast<int>(Tagged().size()));
}

TEST_F(AxesInTheScene, ARebuildFreesExactlyTheObjectsTaggedThree) {
  Shown();
  std::vector<TGLBaseSceneObject*> others;
  for (int i = 0; i < Box3D().Count(); ++i)
    if (Box3D().Children(i)->Tag() != 3) others.push_back(Box3D().Children(i));
  ASSERT_FALSE(Tagged().empty());
  const std::vector<QString> old = NameMade();
  ASSERT_TRUE(AnyFound(old));
  // The main window's keys ask for axes following the grid.
  context.Window3DKeys().AxisMovedToGrid();
  EXPECT_FALSE(AnyFound(old)) << "every object tagged 3 went";
  std::vector<TGLBaseSceneObject*> left;
  for (int i = 0; i < Box3D().Count(); ++i)
    if (Box3D().Children(i)->Tag() != 3) left.push_back(Box3D().Children(i));
  EXPECT_EQ(left, others) << "the fixed objects, the base plane's back face and the reused lines stay";
  EXPECT_EQ(Axes().size(), 3u) << "and the new axes are there";
}

TEST_F(AxesInTheScene, HidingTheTicksHidesTheLabelsAndTheReusedLinesToo) {
  Shown();
  auto& list = Control<TCheckListBox>("clbShow");
  const int axisItem = view3d_user::ItemOf(list, QStringLiteral("Axis"));
  ASSERT_TRUE(list.Checked(axisItem));
  // What the axes show with the axes: all they made but a label that would
  // cover one shown before it.
  std::vector<std::pair<TGLBaseSceneObject*, bool>> shownAtStart;
  for (TGLBaseSceneObject* made : Tagged()) shownAtStart.emplace_back(made, made->Visible());
  ASSERT_FALSE(shownAtStart.empty());
  view3d_user::CheckItem(list, axisItem, false);
  for (TGLBaseSceneObject* made : Tagged()) EXPECT_FALSE(made->Visible());
  for (TGLLines* reused : ReusedLines()) EXPECT_FALSE(reused->Visible());
  view3d_user::CheckItem(list, axisItem, true);
  for (const auto& [made, visible] : shownAtStart) EXPECT_EQ(made->Visible(), visible);
  for (TGLLines* reused : ReusedLines()) EXPECT_TRUE(reused->Visible());

  // The window closing empties the scene under the axes, then frees them:
  // nothing of them is left, the reused lines stay in the scene.
  context.View3DWindowSlot()->Close();
  Application->ProcessMessages();
  EXPECT_TRUE(Tagged().empty());
  EXPECT_EQ(ReusedLines().size(), 3u);
}

TEST_F(AxesInTheScene, TheShowListsAxisItemHidesAndShowsArrowsTitlesTicksAndLabels) {
  Shown();
  std::vector<TGLBaseSceneObject*> fixed;
  for (const char* name : {"XArrow", "YArrow", "ZArrow", "TxtX", "TxtY", "TxtZ"})
    fixed.push_back(&SceneObject<TGLBaseSceneObject>(name));
  ASSERT_FALSE(Tagged().empty());
  std::vector<std::pair<TGLBaseSceneObject*, bool>> shownAtStart;
  for (TGLBaseSceneObject* made : Tagged()) shownAtStart.emplace_back(made, made->Visible());
  auto& list = Control<TCheckListBox>("clbShow");
  const int axisItem = view3d_user::ItemOf(list, QStringLiteral("Axis"));
  for (const bool on : {false, true}) {
    view3d_user::CheckItem(list, axisItem, on);
    for (TGLBaseSceneObject* object : fixed) EXPECT_EQ(object->Visible(), on) << object->Name().toStdString();
    for (const auto& [made, visible] : shownAtStart) EXPECT_EQ(made->Visible(), on && visible);
    for (TGLLines* reused : ReusedLines()) EXPECT_EQ(reused->Visible(), on);
  }
}

TEST_F(AxesInTheScene, ClosingFreesTheAxesAndTheNextStartBuildsThemAgain) {
  Shown();
  I3DViewWindow& view = *context.View3DWindowSlot();
  auto* owner = dynamic_cast<TProjectForm*>(view.Owner_UnitForm());
  ASSERT_NE(owner, nullptr);
  view.Close();
  Application->ProcessMessages();
  EXPECT_TRUE(Tagged().empty());
  BindAndShow(*owner, Box());
  const std::vector<TAxisInScene> axes = Axes();
  ASSERT_EQ(axes.size(), 3u);
  size_t made = 0;
  for (const TAxisInScene& axis : axes) made += 1 + axis.Labels.size();
  EXPECT_EQ(Tagged().size(), made);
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
  // The whole box's axes.
  auto& x = Control<TRangeSelector>("TBYZPosition");
  view3d_user::MoveRange(x, x.Min(), x.Max());
  context.Window3DKeys().AxisMovedToGrid();
  // The user's X axis (scene x): its labels stand in one row along scene x,
  // at one height and one z; the other axes' labels vary in z or in height.
  size_t longest = 0;
  for (const TGLSpaceText* label : Labels()) {
    const auto inRow = [&](const TGLSpaceText* other) {
      return other->Position()->Y() == label->Position()->Y() && other->Position()->Z() == label->Position()->Z();
    };
    const std::vector<TGLSpaceText*> labels = Labels();
    longest = std::max(longest, static_cast<size_t>(std::count_if(labels.begin(), labels.end(), inRow)));
  }
  ASSERT_GE(longest, 4u) << "the long axis keeps some labels";
  ASSERT_NE(Frame(), nullptr);
  TGLStageViewer& viewer = Viewer();
  std::vector<TRect> shown;
  std::vector<TGLSpaceText*> labels;
  for (TGLSpaceText* label : Labels()) {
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
  Shown();
  const TAxesBox axes = SelectedBox();
  // K is 0.008 of the box's largest extent (10 m).
  const float k = 0.008f * 10;
  const T3DSceneFrame f = Frame3D();
  auto& xArrow = SceneObject<TGLArrowLine>("XArrow");
  auto& zArrow = SceneObject<TGLArrowLine>("ZArrow");
  auto& txtX = SceneObject<TGLSpaceText>("TxtX");
  auto& txtY = SceneObject<TGLSpaceText>("TxtY");
  auto& txtZ = SceneObject<TGLSpaceText>("TxtZ");
  EXPECT_FLOAT_EQ(xArrow.Position()->X(), axes.Xend);
  EXPECT_FLOAT_EQ(xArrow.Position()->Z(), (axes.Zbegin + axes.Zend) / 2);
  EXPECT_FLOAT_EQ(zArrow.Position()->X(), (axes.Xbegin + axes.Xend) / 2);
  EXPECT_FLOAT_EQ(zArrow.Position()->Z(), axes.Zbegin);
  EXPECT_FLOAT_EQ(xArrow.Height(), std::nearbyint(std::fabs(axes.Zend - axes.Zbegin)) + 3.6f * f.KxCube);
  // Titles beside their arrows, K large (the depth title twice as wide).
  EXPECT_FLOAT_EQ(txtX.Position()->X(), axes.Xend + 4 * k);
  EXPECT_FLOAT_EQ(txtX.Position()->Z(), (axes.Zbegin + axes.Zend) / 2 - 2.5f * k);
  EXPECT_FLOAT_EQ(txtZ.Position()->Z(), axes.Zbegin - 4 * k);
  EXPECT_FLOAT_EQ(txtY.Position()->Y(), -6 * k);
  EXPECT_FLOAT_EQ(txtY.Scale()->X(), 2 * k);
  EXPECT_FLOAT_EQ(txtX.RollAngle(), 90);
  EXPECT_FLOAT_EQ(txtZ.RollAngle(), -90);
}

}  // namespace
}  // namespace axis_obj_test
