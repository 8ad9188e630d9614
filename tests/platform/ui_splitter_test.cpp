// Splitter: dragging it resizes the control aligned before it, never below the
// least size, and reports the move once the drag ends.

#include "platform/ui/forms.h"
#include "platform/ui/panels.h"
#include "platform/ui/splitter.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

namespace ui_splitter_test {

// Drives a splitter between two panels, by mouse messages and by MoveBy, then checks the widths
// and how often OnMoved ran. The fixture lays out a left panel, the splitter and a client panel,
// and counts the reports in moves. The right-hand case builds its own form, because there a move
// to the left has to widen the neighbour instead.
class UiSplitter : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 500, 300);
    left = new TPanel(form);
    left->SetParent(form);
    left->SetWidth(100);
    left->SetAlign(alLeft);
    splitter = new TSplitter(form);
    splitter->SetParent(form);
    // Set to the panel's right edge before aligning, so the splitter lies beyond the panel and not
    // before it.
    splitter->SetLeft(100);
    splitter->SetAlign(alLeft);
    rest = new TPanel(form);
    rest->SetParent(form);
    rest->SetAlign(alClient);
    splitter->OnMoved = [this](TObject*) { ++moves; };
    form->Show();
  }
  void TearDown() override { form->Free(); }

  TForm* form = nullptr;
  TPanel* left = nullptr;
  TSplitter* splitter = nullptr;
  TPanel* rest = nullptr;
  int moves = 0;
};

TEST_F(UiSplitter, ADragResizesTheNeighbourAndTheRestFollows) {
  ASSERT_EQ(splitter->Neighbour(), left);
  const int restWidth = rest->Width();
  SendMouse(*splitter, maPress, mbLeft, true, false, 1, 10);
  SendMouse(*splitter, maMove, mbLeft, true, false, 41, 10);
  EXPECT_EQ(moves, 0);  // reported when the drag ends
  // Press at 1 and release at 41 make a drag of 40, so the left panel goes from 100 to 140 and the
  // client panel gives up the same 40.
  SendMouse(*splitter, maRelease, mbLeft, false, false, 41, 10);
  EXPECT_EQ(left->Width(), 140);
  EXPECT_EQ(splitter->Left(), 140);
  EXPECT_EQ(rest->Width(), restWidth - 40);
  EXPECT_EQ(moves, 1);
}

TEST_F(UiSplitter, TheNeighbourKeepsItsLeastSizeAndAStillDragReportsNothing) {
  splitter->SetMinSize(60);
  // 100 - 300 would be negative, so the width stops at 60; the panel did shrink, which counts as
  // one move.
  splitter->MoveBy(-300);
  EXPECT_EQ(left->Width(), 60);
  EXPECT_EQ(moves, 1);
  splitter->MoveBy(-10);  // already at the least size: no change, no report
  EXPECT_EQ(moves, 1);
  SendMouse(*splitter, maPress, mbLeft, true, false, 1, 10);
  SendMouse(*splitter, maRelease, mbLeft, false, false, 1, 10);
  EXPECT_EQ(moves, 1);
}

TEST(UiSplitterRight, ASplitterOnTheRightGrowsItsNeighbourWhenMovedLeft) {
  TForm* form = TComponent::Create<TForm>(nullptr);
  form->SetBounds(0, 0, 500, 300);
  auto* right = new TPanel(form);
  right->SetParent(form);
  right->SetWidth(100);
  right->SetAlign(alRight);
  auto* splitter = new TSplitter(form);
  splitter->SetParent(form);
  splitter->SetLeft(right->Left() - 3);
  splitter->SetAlign(alRight);
  form->Show();
  ASSERT_EQ(splitter->Neighbour(), right);
  // Minus 25 takes the splitter away from the panel's fixed right side, so 100 grows to 125.
  splitter->MoveBy(-25);
  EXPECT_EQ(right->Width(), 125);
  form->Free();
}

}  // namespace ui_splitter_test
