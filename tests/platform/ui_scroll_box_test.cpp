// Scroll box: the scrolled surface grows with the children (or a range), top-aligned children
// take the visible width, a batch of changes lays it out once; frames placed in it; owner-drawn combo boxes drawing
// their items and their closed box by OnDrawItem.

#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/forms.h"
#include "platform/ui/scroll_box.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QWidget>

#include <functional>
#include <vector>

namespace ui_scroll_box_test {

class UiScrollBox : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 320, 300);
    box = new TScrollBox(form);
    box->SetParent(form);
    box->SetBounds(0, 0, 200, 150);
    form->Show();
  }
  void TearDown() override { form->Free(); }

  TForm* form = nullptr;
  TScrollBox* box = nullptr;
};

TEST_F(UiScrollBox, TheSurfaceReachesTheChildrenAndTopAlignedOnesTakeTheWidth) {
  auto* frame = new TCustomFrame(form);
  frame->SetParent(box);
  frame->SetBounds(0, 0, 50, 400);
  frame->SetAlign(alTop);
  box->UpdateSurface();
  EXPECT_EQ(frame->Width(), box->ViewportWidth());
  EXPECT_EQ(box->ClientWidget()->height(), 400);
  EXPECT_LT(box->ViewportHeight(), 400);  // it scrolls
  // The vertical bar narrowed the view; the frame narrowed with it, so nothing
  // scrolls across.
  ASSERT_TRUE(ProcessMessagesUntil([this] { return box->ViewportWidth() < 200; }));
  EXPECT_EQ(frame->Width(), box->ViewportWidth());
  EXPECT_EQ(box->HorzScrollMax(), 0);
  auto* far = new TCustomFrame(form);
  far->SetParent(box);
  far->SetBounds(300, 10, 80, 20);
  EXPECT_EQ(box->ClientWidget()->width(), 380);
  far->Free();
  frame->Free();
  EXPECT_EQ(box->ClientWidget()->height(), 1);
}

TEST_F(UiScrollBox, ABatchLaysTheSurfaceOutOnceAtItsEnd) {
  auto* first = new TCustomFrame(form);
  first->SetParent(box);
  first->SetBounds(0, 0, 50, 40);
  ASSERT_EQ(box->ClientWidget()->height(), 40);
  {
    const TScrollBoxBatch outer(*box);
    auto* second = new TCustomFrame(form);
    second->SetParent(box);
    second->SetBounds(10, 300, 50, 60);
    {
      const TScrollBoxBatch inner(*box);
      first->SetBounds(400, 0, 50, 40);
    }
    // Still inside the outer batch: the surface is as it was.
    EXPECT_EQ(box->ClientWidget()->height(), 40);
    EXPECT_LT(box->ClientWidget()->width(), 450);
  }
  EXPECT_EQ(box->ClientWidget()->height(), 360);
  EXPECT_EQ(box->ClientWidget()->width(), 450);
  // After the batch every change lays it out at once again.
  first->SetBounds(0, 500, 50, 40);
  EXPECT_EQ(box->ClientWidget()->height(), 540);
}

// Each step of one child moves the surface's edge exactly: a child that goes,
// hides or moves in gives the edge back to the furthest one left (two may
// share it), and a child taken to another parent no longer counts.
TEST_F(UiScrollBox, EachChildsChangeMovesTheSurfaceEdge) {
  const auto place = [this](int left, int top, int width, int height) {
    auto* frame = new TCustomFrame(form);
    frame->SetParent(box);
    frame->SetBounds(left, top, width, height);
    return frame;
  };
  TCustomFrame* a = place(0, 0, 50, 100);
  TCustomFrame* b = place(0, 200, 50, 100);
  TCustomFrame* c = place(20, 200, 50, 100);
  auto* elsewhere = new TPanel(form);
  elsewhere->SetParent(form);
  elsewhere->SetBounds(210, 0, 100, 100);
  // 0: as wide as the view.
  constexpr int visible = 0;
  const struct {
    const char* step;
    std::function<void()> change;
    int width, height;
  } steps[] = {
      {"three children", [] {}, visible, 300},
      {"one of the two lowest freed", [&] { b->Free(); }, visible, 300},
      {"the other hidden", [&] { c->SetVisible(false); }, visible, 100},
      {"shown again", [&] { c->SetVisible(true); }, visible, 300},
      {"moved up", [&] { c->SetBounds(20, 50, 50, 20); }, visible, 100},
      {"one moved right", [&] { a->SetBounds(400, 0, 60, 30); }, 460, 70},
      {"that one given to another parent", [&] { a->SetParent(elsewhere); }, visible, 70},
      {"and moved there", [&] { a->SetBounds(0, 900, 10, 10); }, visible, 70},
      {"the last one freed", [&] { c->Free(); }, visible, 1},
  };
  for (const auto& s : steps) {
    s.change();
    EXPECT_EQ(box->ClientWidget()->width(), s.width == visible ? box->ViewportWidth() : s.width) << s.step;
    EXPECT_EQ(box->ClientWidget()->height(), s.height) << s.step;
  }
}

// Rows placed while the box is hidden (Qt holds their moves back until it
// shows) are where they were put once it shows, and the scroll range ends with
// the lowest one shown, changes made while it was hidden again included.
TEST_F(UiScrollBox, RowsPlacedWhileHiddenAreLaidOutWhenShown) {
  form->Hide();
  auto* header = new TCustomFrame(form);
  header->SetParent(box);
  header->SetBounds(0, 0, 30, 20);
  header->SetAlign(alTop);
  constexpr int kRows = 500;
  std::vector<TCustomFrame*> rows;
  for (int i = 0; i < kRows; ++i) {
    rows.push_back(new TCustomFrame(form));
    rows.back()->SetParent(box);
    rows.back()->SetBounds(10, 24 + 25 * i, 150, 25);
  }
  form->Show();
  form->Hide();
  // While hidden: the lowest row hides and the next one moves up past the
  // one above it.
  const auto bottomOf = [](int row) { return 24 + 25 * row + 25; };
  rows[kRows - 1]->SetVisible(false);
  rows[kRows - 2]->SetBounds(10, 24 + 25 * (kRows - 2) - 100, 150, 25);
  form->Show();
  // The vertical bar comes and narrows the view.
  ASSERT_TRUE(ProcessMessagesUntil([this] { return box->ViewportWidth() < 200; }));
  EXPECT_EQ(Rect(rows[0]->Left(), rows[0]->Top(), rows[0]->Left() + rows[0]->Width(), rows[0]->Top() + rows[0]->Height()),
            Rect(10, 24, 160, 49));
  EXPECT_EQ(rows[kRows - 2]->Top(), 24 + 25 * (kRows - 2) - 100);
  EXPECT_EQ(box->ClientWidget()->height(), bottomOf(kRows - 3));
  EXPECT_EQ(box->VertScrollMax(), bottomOf(kRows - 3) - box->ViewportHeight());
  EXPECT_EQ(header->Width(), box->ViewportWidth());
  EXPECT_EQ(box->HorzScrollMax(), 0);
  box->SetVertScrollPosition(bottomOf(kRows));
  EXPECT_EQ(box->VertScrollPosition(), bottomOf(kRows - 3) - box->ViewportHeight());
  // Shown, the lowest row hides: the range ends with the one above it; the
  // hidden one shows again and ends it.
  rows[kRows - 3]->SetVisible(false);
  EXPECT_EQ(box->VertScrollMax(), bottomOf(kRows - 4) - box->ViewportHeight());
  rows[kRows - 1]->SetVisible(true);
  EXPECT_EQ(box->VertScrollMax(), bottomOf(kRows - 1) - box->ViewportHeight());
}

TEST(UiOwnerDrawCombo, ItemsAreDrawnByTheEventAndPickedLikeAList) {
  TForm* form = TComponent::Create<TForm>(nullptr);
  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(8, 8, 120, 24);
  combo->SetStyle(csOwnerDrawFixed);
  combo->SetItems({"$0000FF", "$00FF00"});
  std::vector<int> drawn;
  combo->OnDrawItem = [&](TWinControl*, int index, TRect rect, TOwnerDrawState) {
    drawn.push_back(index);
    combo->Canvas()->Brush()->SetColor(index == 0 ? clRed : clLime);
    combo->Canvas()->FillRect(rect);
  };
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "$00FF00");
  combo->DrawItem(0, Rect(0, 0, 30, 16), {});
  EXPECT_EQ(combo->Canvas()->Pixels(5, 5), clRed);
  // The closed box shows the chosen item through the event.
  drawn.clear();
  form->Show();
  combo->Widget()->grab();
  EXPECT_EQ(drawn, std::vector<int>{1});
  combo->SetItemHeight(20);
  EXPECT_EQ(combo->ItemHeight(), 20);
  form->Free();
}


TEST_F(UiScrollBox, ScrollPositionsFollowTheRangeAndReportEveryChange) {
  int horz = 0, vert = 0;
  box->OnHorzScroll = [&](TObject*) { ++horz; };
  box->OnVertScroll = [&](TObject*) { ++vert; };
  // Without children nothing scrolls; a range widens the surface by itself.
  EXPECT_EQ(box->HorzScrollMax(), 0);
  box->SetHorzScrollPosition(30);
  EXPECT_EQ(box->HorzScrollPosition(), 0);
  box->SetHorzScrollRange(1000);
  EXPECT_EQ(box->HorzScrollMax(), 1000 - box->ViewportWidth());
  box->SetHorzScrollPosition(120);
  EXPECT_EQ(box->HorzScrollPosition(), 120);
  EXPECT_EQ(horz, 1);
  // Past the end: clamped.
  box->SetHorzScrollPosition(5000);
  EXPECT_EQ(box->HorzScrollPosition(), box->HorzScrollMax());
  EXPECT_EQ(horz, 2);
  // Range 0 leaves the width to the children again.
  box->SetHorzScrollRange(0);
  EXPECT_EQ(box->HorzScrollMax(), 0);
  EXPECT_EQ(box->HorzScrollPosition(), 0);

  auto* tall = new TCustomFrame(form);
  tall->SetParent(box);
  tall->SetBounds(0, 0, 50, 600);
  box->SetVertScrollPosition(70);
  EXPECT_EQ(box->VertScrollPosition(), 70);
  EXPECT_EQ(vert, 1);
  // A vertical range beyond the children's bottom makes the surface that high;
  // one short of it leaves the children to decide.
  EXPECT_EQ(box->VertScrollMax(), 600 - box->ViewportHeight());
  box->SetVertScrollRange(650);
  EXPECT_EQ(box->VertScrollMax(), 650 - box->ViewportHeight());
  box->SetVertScrollRange(300);
  EXPECT_EQ(box->VertScrollMax(), 600 - box->ViewportHeight());
  tall->Free();
  EXPECT_EQ(box->VertScrollMax(), 300 - box->ViewportHeight());
  box->SetVertScrollRange(0);
  EXPECT_EQ(box->VertScrollMax(), 0);
}

}  // namespace ui_scroll_box_test
