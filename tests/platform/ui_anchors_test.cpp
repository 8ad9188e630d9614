// Anchored controls: every set of anchors through a series of parent sizes,
// hidden and shown, with no drift; Align taking precedence over anchors;
// distances taken again when a control is placed or its anchors set, and
// from a parent's first size.

#include "platform/ui/forms.h"
#include "platform/ui/panels.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ui_anchors_test {

using TBox = std::vector<int>;

TBox BoxOf(const TControl& control) { return {control.Left(), control.Top(), control.Width(), control.Height()}; }

// The rule for one axis of a control that stood at start .. start + size in
// a parent of extent0, now that the parent's extent is extent.
std::pair<int, int> AnchoredAxis(bool nearEdge, bool farEdge, int start, int size, int extent0, int extent) {
  const int farDistance = extent0 - start - size;
  // Anchored to both edges, a parent too small for the distances leaves it
  // no size.
  if (nearEdge && farEdge) return {start, std::max(0, extent - farDistance - start)};
  if (farEdge) return {extent - farDistance - size, size};
  if (nearEdge) return {start, size};
  // The centre stays at the same fraction of the extent: the start is
  // ((2 start + size) extent / extent0 - size) / 2, rounded half to even.
  const long long num = (2LL * start + size) * extent - static_cast<long long>(size) * extent0;
  const long long den = 2LL * extent0;
  long long q = num / den;
  long long r = num % den;
  if (r < 0) {
    --q;
    r += den;
  }
  if (2 * r > den || (2 * r == den && q % 2 != 0)) ++q;
  return {static_cast<int>(q), size};
}

// A form holding a 300 x 200 panel, the parent of the controls under test.
class UiAnchors : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 1200, 900);
    host = new TPanel(form);
    host->SetParent(form);
    host->SetBounds(0, 0, 300, 200);
  }
  void TearDown() override { form->Free(); }

  TPanel* Add(TControl* parent, int left, int top, int width, int height) {
    auto* panel = new TPanel(form);
    panel->SetParent(dynamic_cast<TWinControl*>(parent));
    panel->SetBounds(left, top, width, height);
    return panel;
  }

  TForm* form = nullptr;
  TPanel* host = nullptr;
};

}  // namespace ui_anchors_test

namespace uat = ui_anchors_test;
using uat::UiAnchors;

TEST_F(UiAnchors, EachSetOfAnchorsFollowsTheParentThroughGrowthAndShrinkWithoutDrift) {
  // Every subset of the four anchors, each on its own control at 40, 30,
  // 100 x 50: 40 from the left, 160 from the right, 30 from the top, 120
  // from the bottom; the centre at 0.3 of the width and 0.275 of the height.
  std::vector<std::pair<TAnchors, TPanel*>> anchored;
  for (uint64_t bits = 0; bits < 16; ++bits) {
    TPanel* panel = Add(host, 40, 30, 100, 50);
    panel->SetAnchors(TAnchors::FromBits(bits));
    anchored.emplace_back(TAnchors::FromBits(bits), panel);
  }
  // Growth, shrinking, sizes whose centre falls between pixels (at 120 x 60
  // and some of the steps exactly half way), one-pixel steps that a rule
  // rounded at each resize would drift on, and back.
  std::vector<std::pair<int, int>> sizes{{400, 270}, {250, 150}, {333, 177}, {1000, 720}, {120, 60}, {300, 200}};
  for (int step = 1; step <= 23; ++step) sizes.emplace_back(300 + step, 200 + step);
  for (int step = 22; step >= -23; --step) sizes.emplace_back(300 + step, 200 + step);
  sizes.emplace_back(300, 200);

  // Hidden, the parent places its children as soon as its size changes;
  // shown, when it hears of its new size.
  for (const bool shown : {false, true}) {
    if (shown) form->Show();
    for (const auto& [width, height] : sizes) {
      host->SetBounds(0, 0, width, height);
      ASSERT_EQ(host->ClientWidth(), width);
      for (const auto& [anchors, panel] : anchored) {
        SCOPED_TRACE(::testing::Message() << (shown ? "shown " : "hidden ") << width << " x " << height
                                          << ", anchors " << anchors.Bits());
        const auto [left, w] =
            uat::AnchoredAxis(anchors.Contains(akLeft), anchors.Contains(akRight), 40, 100, 300, width);
        const auto [top, h] =
            uat::AnchoredAxis(anchors.Contains(akTop), anchors.Contains(akBottom), 30, 50, 200, height);
        ASSERT_EQ(uat::BoxOf(*panel), (uat::TBox{left, top, w, h}));
      }
    }
  }
}

TEST_F(UiAnchors, AControlAnchoredToBothSidesOfAParentNarrowerThanItStaysAtNoWidthAndComesBack) {
  TPanel* panel = Add(host, 40, 30, 100, 50);
  panel->SetAnchors({akLeft, akTop, akRight, akBottom});
  host->SetBounds(0, 0, 150, 100);
  EXPECT_EQ(uat::BoxOf(*panel), (uat::TBox{40, 30, 0, 0}));
  host->SetBounds(0, 0, 310, 205);
  EXPECT_EQ(uat::BoxOf(*panel), (uat::TBox{40, 30, 110, 55}));
}

TEST_F(UiAnchors, AnAlignedControlIgnoresItsAnchorsAndKeepsItsAlignedBoundsWhenSetFree) {
  TPanel* side = Add(host, 0, 0, 50, 10);
  side->SetAnchors({akLeft, akTop, akRight, akBottom});
  side->SetAlign(alRight);
  EXPECT_EQ(uat::BoxOf(*side), (uat::TBox{250, 0, 50, 200}));
  host->SetBounds(0, 0, 400, 250);
  EXPECT_EQ(uat::BoxOf(*side), (uat::TBox{350, 0, 50, 250}));

  // Set free it stays; from there its anchors take it, 0 from every edge.
  side->SetAlign(alNone);
  EXPECT_EQ(uat::BoxOf(*side), (uat::TBox{350, 0, 50, 250}));
  host->SetBounds(0, 0, 500, 300);
  EXPECT_EQ(uat::BoxOf(*side), (uat::TBox{350, 0, 150, 300}));
  // Aligned again, the alignment places it alone.
  side->SetAlign(alTop);
  host->SetBounds(0, 0, 450, 280);
  EXPECT_EQ(uat::BoxOf(*side), (uat::TBox{0, 0, 450, 300}));
}

TEST_F(UiAnchors, DistancesAreTakenWhenTheAnchorsAreSetOrTheControlIsPlacedAgain) {
  TPanel* panel = Add(host, 40, 30, 100, 50);
  // With the default anchors it stays where it is.
  EXPECT_EQ(panel->Anchors(), (TAnchors{akLeft, akTop}));
  host->SetBounds(0, 0, 400, 260);
  EXPECT_EQ(uat::BoxOf(*panel), (uat::TBox{40, 30, 100, 50}));

  // Anchored right and bottom now: 260 from the right, 180 from the bottom.
  panel->SetAnchors({akRight, akBottom});
  host->SetBounds(0, 0, 450, 300);
  EXPECT_EQ(uat::BoxOf(*panel), (uat::TBox{90, 70, 100, 50}));

  // Moved and resized by the program: 290 from the right, 170 from the bottom.
  panel->SetBounds(10, 70, 150, 60);
  host->SetBounds(0, 0, 400, 320);
  EXPECT_EQ(uat::BoxOf(*panel), (uat::TBox{-40, 90, 150, 60}));

  // Hidden it follows too, and shows where it belongs.
  panel->Hide();
  host->SetBounds(0, 0, 420, 300);
  panel->Show();
  EXPECT_EQ(uat::BoxOf(*panel), (uat::TBox{-20, 70, 150, 60}));

  // Put into another parent at the same bounds, it measures from that one.
  TPanel* other = Add(form, 0, 300, 500, 400);
  panel->SetParent(other);
  other->SetBounds(0, 300, 520, 390);
  EXPECT_EQ(uat::BoxOf(*panel), (uat::TBox{0, 60, 150, 60}));
}

TEST_F(UiAnchors, ChildrenAnchoredBeforeTheirParentHasASizeMeasureFromItsFirstSize) {
  auto* fresh = new TPanel(form);
  fresh->SetParent(form);
  TPanel* right = Add(fresh, 10, 5, 60, 10);
  right->SetAnchors({akTop, akRight});
  TPanel* wide = Add(fresh, 10, 20, 60, 10);
  wide->SetAnchors({akLeft, akTop, akRight});
  // The first size is the one they were laid out for: they stay.
  fresh->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(uat::BoxOf(*right), (uat::TBox{10, 5, 60, 10}));
  EXPECT_EQ(uat::BoxOf(*wide), (uat::TBox{10, 20, 60, 10}));
  fresh->SetBounds(0, 0, 350, 200);
  EXPECT_EQ(uat::BoxOf(*right), (uat::TBox{60, 5, 60, 10}));
  EXPECT_EQ(uat::BoxOf(*wide), (uat::TBox{10, 20, 110, 10}));
}

TEST_F(UiAnchors, AnchoredControlsInsideAnAlignedPanelFollowTheForm) {
  host->SetAlign(alClient);
  form->Show();
  TPanel* button = Add(host, host->ClientWidth() - 100, host->ClientHeight() - 40, 80, 25);
  button->SetAnchors({akRight, akBottom});
  form->SetClientWidth(form->ClientWidth() - 200);
  form->SetClientHeight(form->ClientHeight() + 40);
  ASSERT_EQ(host->ClientWidth(), form->ClientWidth());
  EXPECT_EQ(uat::BoxOf(*button), (uat::TBox{host->ClientWidth() - 100, host->ClientHeight() - 40, 80, 25}));
}
