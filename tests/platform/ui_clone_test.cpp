// CloneComponentWithIndex: a designed panel with a chart, its series and nested
// controls copied under indexed names, into the parent's alignment order,
// with the handlers of the originals and no shared state.

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/component_clone.h"
#include "platform/ui/forms.h"
#include "platform/ui/image.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Builds a panel holding a chart with two series and a hidden inner panel with an animated image
// and a button, then clones it and compares copy and original. The form owns the originals, and
// the nested copies are looked up on it by their indexed names. The handlers record their sender,
// which shows whether a copy or an original ran them. Later tests cover stacking on each side,
// names already taken, and tree nodes.
class UiClone : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 600, 500);
    column = new TPanel(form);
    column->SetName("Panel5");
    column->SetParent(form);
    // The column fills the form, so the stacking test can shrink or grow the copies' parent by
    // resizing the form alone.
    column->SetAlign(alClient);

    panel = new TPanel(form);
    panel->SetName("Panel");
    // Top alignment keeps the height of 120 and takes the width from the column; the stacking
    // tests count in steps of that height.
    panel->SetBounds(0, 0, 300, 120);
    panel->SetParent(column);
    panel->SetAlign(alTop);
    chart = new TChart(form);
    chart->SetName("ChartView");
    chart->SetParent(panel);
    chart->SetAlign(alClient);
    chart->LeftAxis()->SetTitle("#0 Time, ns");
    chart->OnDblClick = [this](TObject* sender) { doubleClicked.push_back(sender); };
    zero = new TLineSeries(form);
    zero->SetName("SeriesNull");
    // Series are numbered in the order they join the chart: this one is 0 and the point series 1,
    // and the copied chart must keep that order.
    zero->SetParentChart(chart);
    zero->SetSeriesColor(clBlue);
    zero->AddXY(0, 5);
    zero->AddXY(10, 5);
    size = new TPointSeries(form);
    size->SetName("SizeSeries");
    size->SetParentChart(chart);
    size->OnBeforeDrawValues = [this](TObject* sender) { drawnSeries.push_back(sender); };

    progress = new TPanel(form);
    progress->SetName("ProgressPanel");
    progress->SetBounds(10, 10, 350, 46);
    progress->SetParent(panel);
    // Hidden on purpose, so that a copy which merely took the default visibility would be noticed.
    progress->Hide();
    image = new TImage(form);
    image->SetName("ProgressImage");
    image->SetParent(progress);
    std::vector<std::unique_ptr<TBitmap>> frames;
    for (int i = 0; i < 3; ++i) {
      frames.push_back(std::make_unique<TBitmap>());
      frames.back()->SetSize(8, 8);
    }
    // The image takes over the bitmaps; the local vector must not be used after the move.
    image->SetFrames(std::move(frames));
    image->SetAnimate(true);
    cancel = new TBitBtn(form);
    cancel->SetName("Cansel");
    cancel->SetCaption("Cancel");
    cancel->SetParent(progress);
    cancel->OnClick = [this](TObject* sender) { cancelled.push_back(sender); };
  }
  void TearDown() override { form->Free(); }

  template <typename T>
  T* Find(const char* name) {
    // Null means either that no component has the name or that it is of another class, so callers
    // assert the result before using it.
    return dynamic_cast<T*>(form->FindComponent(QString::fromLatin1(name)));
  }

  TForm* form = nullptr;
  TPanel* column = nullptr;
  TPanel* panel = nullptr;
  TChart* chart = nullptr;
  TLineSeries* zero = nullptr;
  TPointSeries* size = nullptr;
  TPanel* progress = nullptr;
  TImage* image = nullptr;
  TBitBtn* cancel = nullptr;
  std::vector<TObject*> doubleClicked, drawnSeries, cancelled;
};

TEST_F(UiClone, CopiesAPanelWithEverythingOnItUnderIndexedNames) {
  // Set before cloning, since the test checks that the copy receives these anchors and obeys them.
  cancel->SetAnchors({akRight, akBottom});
  // With null as the second argument the copy still ends up with the original's owner and parent,
  // as checked below.
  auto* copy = dynamic_cast<TPanel*>(CloneComponentWithIndex(3, nullptr, panel));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "Panel_3");
  EXPECT_EQ(copy->Owner(), form);
  EXPECT_EQ(copy->Parent(), column);
  EXPECT_EQ(panel->Name(), "Panel");

  auto* chart3 = Find<TChart>("ChartView_3");
  auto* zero3 = Find<TLineSeries>("SeriesNull_3");
  auto* size3 = Find<TPointSeries>("SizeSeries_3");
  auto* progress3 = Find<TPanel>("ProgressPanel_3");
  auto* image3 = Find<TImage>("ProgressImage_3");
  auto* cancel3 = Find<TBitBtn>("Cansel_3");
  ASSERT_TRUE(chart3 && zero3 && size3 && progress3 && image3 && cancel3);
  EXPECT_EQ(chart3->Parent(), copy);
  EXPECT_EQ(progress3->Parent(), copy);
  EXPECT_EQ(image3->Parent(), progress3);
  EXPECT_EQ(cancel3->Parent(), progress3);
  // The originals keep their series; the copies sit on the copied chart.
  ASSERT_EQ(chart->SeriesCount(), 2);
  EXPECT_EQ(chart->Series(0), zero);
  ASSERT_EQ(chart3->SeriesCount(), 2);
  EXPECT_EQ(chart3->Series(0), zero3);
  EXPECT_EQ(chart3->Series(1), size3);

  // Properties came along.
  EXPECT_EQ(chart3->LeftAxis()->Title(), "#0 Time, ns");
  EXPECT_EQ(zero3->Count(), 2);
  EXPECT_EQ(zero3->SeriesColor(), clBlue);
  EXPECT_FALSE(progress3->Visible());
  EXPECT_EQ(progress3->Width(), 350);
  EXPECT_EQ(cancel3->Caption(), "Cancel");
  // The copied button keeps to its panel's right edge, as the original does.
  EXPECT_EQ(cancel3->Anchors(), (TAnchors{akRight, akBottom}));
  // The copied panel grows from 350 to 390 while the original stays at 350, so a button held at
  // the right edge must sit exactly 40 further right than the original button.
  progress3->SetWidth(progress3->Width() + 40);
  EXPECT_EQ(cancel3->Left(), cancel->Left() + 40);
  EXPECT_EQ(image3->FrameCount(), 3);
  EXPECT_TRUE(image3->Animate());

  // So did the handlers, which see the copy as their sender.
  chart3->DblClick();
  cancel3->Click();
  // The chart is painted straight into a canvas because the form is not shown; the drawing is what
  // makes the series run OnBeforeDrawValues.
  chart3->PaintTo(*chart3->Canvas(), Rect(0, 0, 100, 100));
  // Comparing with a one-element list also fails if the original ran the handler too, or if the
  // copy ran it twice.
  EXPECT_EQ(doubleClicked, std::vector<TObject*>{chart3});
  EXPECT_EQ(cancelled, std::vector<TObject*>{cancel3});
  EXPECT_EQ(drawnSeries, std::vector<TObject*>{size3});
}

TEST_F(UiClone, CopiesShareNothingWithTheOriginal) {
  auto* copy = dynamic_cast<TPanel*>(CloneComponentWithIndex(1, nullptr, panel));
  ASSERT_NE(copy, nullptr);
  auto* chart1 = Find<TChart>("ChartView_1");
  auto* zero1 = Find<TLineSeries>("SeriesNull_1");
  ASSERT_TRUE(chart1 && zero1);
  chart1->LeftAxis()->SetTitle("#1 Time, ns");
  chart1->TopAxis()->SetVisible(true);
  // Giving only the copy's back image a size shows that the two charts hold separate bitmaps: the
  // original's must still be empty.
  chart1->BackImage()->SetSize(40, 40);
  zero1->Clear();
  zero1->SetSeriesColor(clRed);
  copy->SetHeight(77);
  Find<TImage>("ProgressImage_1")->SetAnimate(false);
  EXPECT_EQ(chart->LeftAxis()->Title(), "#0 Time, ns");
  EXPECT_FALSE(chart->TopAxis()->Visible());
  EXPECT_TRUE(chart->BackImage()->Empty());
  EXPECT_EQ(zero->Count(), 2);
  EXPECT_EQ(zero->SeriesColor(), clBlue);
  EXPECT_EQ(panel->Height(), 120);
  EXPECT_TRUE(image->Animate());
  // Freeing a copy leaves the original whole.
  copy->Free();
  // Freeing the copied panel must also remove the chart nested on it from the form; otherwise the
  // name would stay taken and the lookup would find it.
  EXPECT_EQ(form->FindComponent("ChartView_1"), nullptr);
  EXPECT_EQ(chart->SeriesCount(), 2);
}

TEST_F(UiClone, CopiesStackAfterTheOriginalInIndexOrder) {
  std::vector<TPanel*> panels{panel};
  for (int i = 1; i <= 4; ++i) panels.push_back(dynamic_cast<TPanel*>(CloneComponentWithIndex(i, nullptr, panel)));
  // The original is entry 0 and copy i is entry i, so the expected tops are 0, 120, 240, 360 and
  // 480.
  for (size_t i = 0; i < panels.size(); ++i) EXPECT_EQ(panels[i]->Top(), static_cast<int>(i) * 120) << i;
  // Each copied chart fills its own panel.
  auto* chart4 = Find<TChart>("ChartView_4");
  ASSERT_NE(chart4, nullptr);
  // The chart is client-aligned, so its size must match the copied panel after that panel has been
  // placed.
  EXPECT_EQ(chart4->Width(), panels[4]->ClientWidth());
  EXPECT_EQ(chart4->Height(), panels[4]->ClientHeight());
}

// A column too small for the copies (a window not yet at its size) still gets
// them after the original in index order, on every side.
TEST_F(UiClone, CopiesStackInIndexOrderInAParentTooSmallForThem) {
  struct TCase {
    TAlign align;
    int formWidth, formHeight;
  };
  // Copies from earlier cases stay on the form, and a repeated name would throw, so the count runs
  // on through all eight cases, from 1 to 32.
  int index = 0;  // copies of every case under names of their own
  for (const TCase& c : {TCase{alTop, 600, 60}, TCase{alTop, 600, 300}, TCase{alBottom, 600, 60},
                         TCase{alBottom, 600, 300}, TCase{alLeft, 100, 500}, TCase{alLeft, 700, 500},
                         TCase{alRight, 100, 500}, TCase{alRight, 700, 500}}) {
    SCOPED_TRACE(testing::Message() << "side " << static_cast<int>(c.align) << " in " << c.formWidth << " x "
                                    << c.formHeight);
    form->SetBounds(0, 0, c.formWidth, c.formHeight);
    panel->SetAlign(c.align);
    std::vector<TPanel*> panels{panel};
    for (int i = 1; i <= 4; ++i)
      panels.push_back(dynamic_cast<TPanel*>(CloneComponentWithIndex(++index, nullptr, panel)));
    const int w = column->ClientWidth(), h = column->ClientHeight();
    // The copies take the original's size across the side.
    const int across = c.align == alTop || c.align == alBottom ? panel->Height() : panel->Width();
    ASSERT_GT(across, 0);
    for (int i = 0; i < 5; ++i) {
      const TPanel& p = *panels[static_cast<size_t>(i)];
      switch (c.align) {
        case alTop: EXPECT_EQ(p.Top(), i * across) << i; break;
        // Counted upwards from the bottom edge. With h = 60 and across = 120 the original's top is
        // -60 and the fourth copy's -540, so positions outside the column are expected and not
        // clamped.
        case alBottom: EXPECT_EQ(p.Top(), h - (i + 1) * across) << i; break;
        case alLeft: EXPECT_EQ(p.Left(), i * across) << i; break;
        // Only alRight gets here; it mirrors the left case, measured from the column's right edge.
        default: EXPECT_EQ(p.Left(), w - (i + 1) * across) << i; break;
      }
    }
    // Hidden copies take no room in the alignment, so the next case starts with the original
    // alone. The loop starts at 1 because the original is reused.
    for (int i = 1; i <= 4; ++i) panels[static_cast<size_t>(i)]->Hide();
  }
}

TEST_F(UiClone, ATakenNameOrAnUncopiableClassFails) {
  auto* taken = new TLabel(form);
  // This is the name the nested chart's copy would need. "Panel_2" itself is free, so the failure
  // has to come from a control inside the panel.
  taken->SetName("ChartView_2");
  EXPECT_THROW(CloneComponentWithIndex(2, nullptr, panel), EComponentError);
  // A null source is not an error: the call returns null instead of throwing.
  EXPECT_EQ(CloneComponentWithIndex(2, nullptr, nullptr), nullptr);
  auto* plain = new TComponent(form);
  // The component has a name and "Plain_5" is free, so only its class can make the clone fail.
  plain->SetName("Plain");
  EXPECT_THROW(CloneComponentWithIndex(5, nullptr, plain), EComponentError);
}

TEST_F(UiClone, TreeViewCopiesNodesButNotTheirData) {
  auto* tree = new TTreeView(form);
  tree->SetName("ObjectsTreeView");
  tree->SetParent(form);
  int data = 7;
  TTreeNode* surface = tree->Items()->AddChildObject(nullptr, "Surface markers", &data);
  // Nodes are numbered depth first: "Surface markers" is 0, its child "m1" is 1 and "Objects" is
  // 2, which the indices below rely on.
  tree->Items()->AddChild(surface, "m1")->SetImageIndex(4);
  tree->Items()->AddChild(nullptr, "Objects");
  std::vector<TTreeNode*> changes;
  tree->OnChange = [&](TObject*, TTreeNode* node) { changes.push_back(node); };
  auto* copy = dynamic_cast<TTreeView*>(CloneComponentWithIndex(2, nullptr, tree));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "ObjectsTreeView_2");
  ASSERT_EQ(copy->Items()->Count(), 3);
  EXPECT_EQ(copy->Items()->Item(1)->Text(), "m1");
  EXPECT_EQ(copy->Items()->Item(1)->ImageIndex(), 4);
  // The original's pointer refers to a variable the tree does not own; the copy starts with null
  // so that two trees never refer to the same data.
  EXPECT_EQ(copy->Items()->Item(0)->Data(), nullptr);
  EXPECT_EQ(copy->Items()->Item(2)->Parent(), nullptr);
  copy->Items()->GetFirstNode()->SetText("Changed");
  EXPECT_EQ(surface->Text(), "Surface markers");
  copy->SetSelected(copy->Items()->Item(2));
  // The handler was set before cloning, so a count of one also shows that filling the copy ran no
  // OnChange.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], copy->Items()->Item(2));
}

}  // namespace
