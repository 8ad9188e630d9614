// The project window's state without a window: the strip tools' hold on a
// marker and the tree's remembered pictures.

#include "plan/plan_window_state.h"

#include <gtest/gtest.h>

namespace {

TEST(PlanWindowStateTest, AFreshStateHoldsNoMarkerAndPaintsTheBackground) {
  const TPlanWindowState state;
  EXPECT_FALSE(state.HoldsMarker());
  EXPECT_EQ(state.MoveObj, tmNoObject);
  EXPECT_TRUE(state.ChartBMPBackPlanePaint);
  EXPECT_EQ(state.FindTreeIcon(0, 0, 0), -1);
}

TEST(PlanWindowStateTest, AMarkerIsHeldOnlyWithAKindAStripAndAnIndex) {
  struct TCase {
    TTypeMarker kind;
    int32_t strip, index;
    bool held;
  };
  const TCase cases[] = {
      {tmObject, 0, 0, true},      {tmSurf, 2, 5, true},       {tmPolyLine, 1, 3, true},
      {tmNoObject, 0, 0, false},   {tmObject, -1, 0, false},   {tmSurf, 0, -1, false},
  };
  for (const TCase& c : cases) {
    TPlanWindowState state;
    state.HoldMarker(c.kind, c.strip, c.index);
    EXPECT_EQ(state.HoldsMarker(), c.held) << c.kind << " " << c.strip << " " << c.index;
    EXPECT_EQ(state.MoveIndxProfObj, c.strip);
    EXPECT_EQ(state.MoveIndxSelObj, c.index);
    state.ReleaseMarker();
    EXPECT_FALSE(state.HoldsMarker());
    EXPECT_EQ(state.MoveObj, tmNoObject);
    EXPECT_EQ(state.MoveIndxProfObj, -1);
    EXPECT_EQ(state.MoveIndxSelObj, -1);
  }
}

TEST(PlanWindowStateTest, ATreePictureIsFoundByItsColourDataKindAndImageKind) {
  TPlanWindowState state;
  // The window starts its list with an entry that stands for no picture.
  state.arColorIconsIndxTreeImg.assign(1, TPlanWindowState::TColorIconsIndxTreeImg{});
  EXPECT_EQ(state.FindTreeIcon(0, 0, 0), -1) << "the placeholder is no picture";

  state.RememberTreeIcon(0x0000FF, 1, 0, 7);
  state.RememberTreeIcon(0x0000FF, 1, 1, 8);
  state.RememberTreeIcon(0x00FF00, 2, 0, 9);
  EXPECT_EQ(state.FindTreeIcon(0x0000FF, 1, 0), 7);
  EXPECT_EQ(state.FindTreeIcon(0x0000FF, 1, 1), 8);
  EXPECT_EQ(state.FindTreeIcon(0x00FF00, 2, 0), 9);
  EXPECT_EQ(state.FindTreeIcon(0x00FF00, 1, 0), -1) << "another data kind";
  EXPECT_EQ(state.FindTreeIcon(0x0000FF, 2, 0), -1) << "another colour";
  EXPECT_EQ(state.FindTreeIcon(0x00FF00, 2, 1), -1) << "another image kind";

  // A picture made twice for the same keys is found under the first index.
  state.RememberTreeIcon(0x0000FF, 1, 0, 12);
  EXPECT_EQ(state.FindTreeIcon(0x0000FF, 1, 0), 7);
}

}  // namespace
