// Tree view nodes: where a node's picture is drawn, disabled nodes, the
// collapsing event that may keep a node open, and the shape figure that tells
// a caller whether the tree changed since it looked.

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/forms.h"
#include "platform/ui/image_list.h"
#include "platform/ui/tree_view.h"
#include "tests/platform/ui_input.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace ui_tree_node_state_test {
namespace {

// Checks a small tree, one open root with three children, through its drawn pixels, its selection,
// its events and its shape figure. SetUp shows the form and waits for the rows to be laid out,
// since rectangles, clicks and grabs mean nothing before that. Node rectangles and grabbed
// pictures share the coordinates of the viewport, so one can be looked up in the other; clicks go
// to the viewport as well, while keys go to the tree widget. The form owns the tree and the
// picture lists, so TearDown frees only the form.
class UiTreeNodeState : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 300);
    tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 250, 250);
    root = tree->Items()->AddChild(nullptr, QStringLiteral("Root"));
    for (const char* text : {"Red", "Green", "Blue"}) nodes.push_back(tree->Items()->AddChild(root, text));
    root->SetExpanded(true);
    form->Show();
    // The last child is the one to wait for: once it has a height, the rows above it are in place
    // too.
    ASSERT_TRUE(ProcessMessagesUntil([&] { return nodes[2]->DisplayRect().Height() > 0; }));
  }
  void TearDown() override { form->Free(); }
  // A QTreeWidget draws its rows and takes mouse input in its viewport, not in its outer frame.
  // The cast relies on the tree view being built on a QTreeWidget.
  QWidget* Rows() const { return static_cast<QTreeWidget*>(tree->Widget())->viewport(); }
  QPoint TextOf(TTreeNode* node) const {
    // A point 20 pixels in from the right end and halfway down the row, away from the fold mark
    // and the pictures on the left.
    const TRect r = node->DisplayRect();
    return {r.Right - 20, (r.Top + r.Bottom) / 2};
  }
  // 16 x 16 pictures in one colour each.
  TImageList* Pictures(std::initializer_list<TColor> colours) {
    auto* images = new TImageList(form);
    images->SetSize(16, 16);
    for (TColor c : colours) {
      TBitmap picture;
      picture.SetPixelFormat(pf24bit);
      picture.SetSize(16, 16);
      picture.Canvas()->Brush()->SetColor(c);
      picture.Canvas()->FillRect(Rect(0, 0, 16, 16));
      images->Add(picture);
    }
    return images;
  }

  TForm* form = nullptr;
  TTreeView* tree = nullptr;
  TTreeNode* root = nullptr;
  std::vector<TTreeNode*> nodes;
};

TEST_F(UiTreeNodeState, APicturesRectangleIsWhereItIsDrawnWithOrWithoutAStatePicture) {
  tree->SetImages(Pictures({clRed, clLime, clBlue}));
  tree->SetStateImages(Pictures({clYellow, clFuchsia}));
  for (int i = 0; i < 3; ++i) nodes[static_cast<size_t>(i)]->SetImageIndex(i);
  // Only the middle node gets a state picture, the second one, fuchsia. Its neighbours show that
  // the picture's rectangle is right without one.
  nodes[1]->SetStateIndex(1);
  EXPECT_EQ(root->ImageRect().Width(), 0);  // no picture
  Application->ProcessMessages();
  const QImage shown = Rows()->grab().toImage();
  // Plain red, green and blue values without alpha, which is why the grabbed pixels are masked
  // with 0xFFFFFF before comparing.
  const QRgb expected[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TRect r = nodes[static_cast<size_t>(i)]->ImageRect();
    ASSERT_EQ(r.Width(), 16);
    ASSERT_EQ(r.Height(), 16);
    EXPECT_TRUE(r.Left >= nodes[static_cast<size_t>(i)]->DisplayRect().Left);
    // Two points one pixel inside opposite corners, columns 1 and 14 of 16. A picture drawn two or
    // more pixels away from its reported rectangle would miss at least one of them.
    for (auto [x, y] : {std::pair{r.Left + 1, r.Top + 1}, std::pair{r.Right - 2, r.Bottom - 2}})
      EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFFu, expected[i]) << x << "," << y;
  }
  // The state picture stands before the picture.
  const TRect r = nodes[1]->ImageRect();
  // Three pixels left of the picture lies the state picture. At the same spot beside node 0, which
  // has none, the colour must not appear.
  EXPECT_EQ(shown.pixel(r.Left - 3, r.Top + 8) & 0xFFFFFFu, 0xFF00FFu);
  const TRect r0 = nodes[0]->ImageRect();
  EXPECT_NE(shown.pixel(r0.Left - 3, r0.Top + 8) & 0xFFFFFFu, 0xFF00FFu);
}

TEST_F(UiTreeNodeState, ADisabledNodeIsDrawnGreyedAndStaysSelectable) {
  const auto shown = [&] { return Rows()->grab().toImage(); };
  // Puts the selection on another node before the first grab, so the later grabs differ only by
  // what SetEnabled does to node 1.
  ui_input::Click(Rows(), TextOf(nodes[0]));
  ASSERT_EQ(tree->Selected(), nodes[0]);
  const QImage before = shown();
  nodes[1]->SetEnabled(false);
  EXPECT_FALSE(nodes[1]->Enabled());
  EXPECT_TRUE(nodes[0]->Enabled());
  EXPECT_NE(shown(), before) << "a disabled node looks different";
  nodes[1]->SetEnabled(true);
  EXPECT_TRUE(nodes[1]->Enabled());
  EXPECT_EQ(shown(), before) << "enabled again, it looks as before";
  // Its commands must stay reachable, so a click still selects it.
  nodes[1]->SetEnabled(false);
  ui_input::Click(Rows(), TextOf(nodes[1]));
  EXPECT_EQ(tree->Selected(), nodes[1]);
  EXPECT_FALSE(nodes[1]->Enabled());
}

TEST_F(UiTreeNodeState, CollapsingMayBeRefused) {
  std::vector<std::string> events;
  bool allow = false;
  // The handler answers through the reference allowCollapse. The test switches allow to refuse the
  // first attempt and permit the second.
  tree->OnCollapsing = [&](TObject*, TTreeNode* node, bool& allowCollapse) {
    events.push_back(node->Text().toStdString());
    allowCollapse = allow;
  };
  root->SetExpanded(false);
  // A refused collapse leaves the root open and its children laid out with a height.
  EXPECT_TRUE(root->Expanded());
  EXPECT_GT(nodes[2]->DisplayRect().Height(), 0);
  allow = true;
  // The user folds it with the key that closes a node.
  tree->SetSelected(root);
  // The key acts on the selected node, so the root had to be selected first. Folding by key must
  // ask the same event as SetExpanded does.
  ui_input::Key(tree->Widget(), Qt::Key_Left, QString());
  EXPECT_FALSE(root->Expanded());
  // One entry for the refused attempt and one for the allowed one, so each attempt asks exactly
  // once.
  EXPECT_EQ(events, (std::vector<std::string>{"Root", "Root"}));
  // Opening runs nothing.
  root->SetExpanded(true);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(UiTreeNodeState, ShapeFigureChangesWithEveryChangeOfTheNodesOrTheirFolding) {
  // Gives node 0 a child, without which it could not be folded. The same leaf is later moved and
  // deleted.
  TTreeNode* leaf = tree->Items()->AddChild(nodes[0], QStringLiteral("Leaf"));
  nodes[0]->SetExpanded(true);
  int data = 0;
  // The changes run in this order and build on each other: unfolding needs the fold before it, and
  // unfolding by key uses the selection made by the fold by key. Clearing comes last because it
  // removes the nodes the other steps use.
  const struct {
    const char* change;
    std::function<void()> make;
  } changes[] = {
      {"a node added", [&] { tree->Items()->AddChild(nodes[1], QStringLiteral("New")); }},
      {"a text", [&] { nodes[2]->SetText(QStringLiteral("Cyan")); }},
      {"data", [&] { nodes[2]->SetData(&data); }},
      {"folded by the program", [&] { nodes[0]->SetExpanded(false); }},
      {"unfolded by the program", [&] { nodes[0]->SetExpanded(true); }},
      {"folded by the user", [&] {
         tree->SetSelected(nodes[0]);
         ui_input::Key(tree->Widget(), Qt::Key_Left, QString());
         // Makes sure the key really folded the node, so that a figure that did not change cannot
         // be blamed on an ignored key. A failure here leaves only the lambda, not the test.
         ASSERT_FALSE(nodes[0]->Expanded());
       }},
      {"unfolded by the user", [&] {
         ui_input::Key(tree->Widget(), Qt::Key_Right, QString());
         ASSERT_TRUE(nodes[0]->Expanded());
       }},
      {"a node moved", [&] { leaf->MoveTo(nodes[2]); }},
      {"a node deleted", [&] { leaf->Delete(); }},
      {"cleared", [&] { tree->Items()->Clear(); }},
  };
  for (const auto& c : changes) {
    const unsigned before = tree->ShapeChanges();
    c.make();
    // Only a difference counts, not its size, so one change may move the figure by more than one.
    EXPECT_NE(tree->ShapeChanges(), before) << c.change;
  }
  // Selecting, pictures and enabling leave the shape.
  TTreeNode* node = tree->Items()->AddChild(nullptr, QStringLiteral("Again"));
  // Read after the new node is added, as adding it changes the figure as well.
  const unsigned shape = tree->ShapeChanges();
  tree->SetSelected(node);
  node->SetImageIndex(0);
  node->SetEnabled(false);
  // Lets work that waits in the message queue run before the figure is compared.
  Application->ProcessMessages();
  EXPECT_EQ(tree->ShapeChanges(), shape);
}

}  // namespace
}  // namespace ui_tree_node_state_test
