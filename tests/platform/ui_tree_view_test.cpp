// Tree view: vetoed selection changes, node pictures with selected and state
// images, dragging a node within the tree, moving nodes and the insertion line.

#include "platform/ui/bitmap.h"
#include "platform/ui/forms.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"
#include "platform/ui/tree_view.h"
#include "tests/platform/ui_input.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Gives each test a shown 300 x 300 form with a 200 x 250 tree of four top-level nodes. The vector
// keeps the nodes in creation order, so nodes[2] is Hilbert wherever a test moves its row. Tests
// feed mouse input to the Qt viewport at points taken from the nodes' display rectangles, then
// compare event logs with the tree's state.
class UiTreeView : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 300);
    tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 200, 250);
    // A null parent makes a top-level node, so these texts become top rows 0 to 3, the starting
    // order the move tests count on.
    for (const char* text : {"Gain", "Filter", "Hilbert", "Migration"}) nodes.push_back(tree->Items()->AddChild(nullptr, text));
    form->Show();
    // Centre needs laid-out rows, so messages are pumped until the last node's rectangle has a
    // height. If that fails, the fatal failure in SetUp keeps the test body from running with
    // useless click points.
    ASSERT_TRUE(ProcessMessagesUntil([&] { return nodes[3]->DisplayRect().Height() > 0; }));
  }
  // The tree was created with the form as its owner, so only the form is freed here.
  void TearDown() override { form->Free(); }
  // Qt item views take mouse events on their viewport, so input goes there and not to the tree
  // widget itself. The cast is unchecked and holds only while the control's widget is a
  // QTreeWidget.
  QWidget* Rows() const { return static_cast<QTreeWidget*>(tree->Widget())->viewport(); }
  // Reads the node's rectangle on each call, so the point follows a node that has moved. It must
  // not be kept across a change of the row order.
  QPoint Centre(TTreeNode* node) const {
    const TRect r = node->DisplayRect();
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }

  TForm* form = nullptr;
  TTreeView* tree = nullptr;
  std::vector<TTreeNode*> nodes;
};

// Selects Filter from code, then clicks Hilbert twice, refused the first time and allowed the
// second. The log shows that SetSelected asks OnChanging just as a click does, and that a refusal
// raises OnChanging without an OnChange after it.
TEST_F(UiTreeView, ChangingMayRefuseANewSelection) {
  std::vector<std::string> events;
  bool allow = true;
  tree->OnChanging = [&](TObject*, TTreeNode* node, bool& allowChange) {
    events.push_back("changing " + node->Text().toStdString());
    // The flag is captured by reference, so flipping it between the clicks changes the answer
    // without assigning a new handler.
    allowChange = allow;
  };
  tree->OnChange = [&](TObject*, TTreeNode* node) { events.push_back("change " + node->Text().toStdString()); };
  tree->SetSelected(nodes[1]);
  allow = false;
  // The refused click accounts for the first "changing Hilbert" in the log, the one with no
  // "change" behind it.
  ui_input::Click(Rows(), Centre(nodes[2]));
  EXPECT_EQ(tree->Selected(), nodes[1]);
  allow = true;
  ui_input::Click(Rows(), Centre(nodes[2]));
  EXPECT_EQ(tree->Selected(), nodes[2]);
  EXPECT_EQ(events, (std::vector<std::string>{"changing Filter", "change Filter", "changing Hilbert",
                                              "changing Hilbert", "change Hilbert"}));
  EXPECT_EQ(tree->GetNodeAt(Centre(nodes[3]).x(), Centre(nodes[3]).y()), nodes[3]);
  // The tree is 250 high, so y 240 is still inside it but below the fourth row: empty space gives
  // null, not the nearest node.
  EXPECT_EQ(tree->GetNodeAt(5, 240), nullptr);
}

// A click on the rows is told as a tree control tells it: the press, the new
// selection, the click, the release. Only a left press and release on the
// rows that dragged nothing is a click.
TEST_F(UiTreeView, AClickOnTheRowsRaisesPressChangeClickAndReleaseInThatOrder) {
  std::vector<std::string> events;
  tree->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int, int) {
    events.push_back(button == mbLeft ? "down" : "down other");
  };
  tree->OnChange = [&](TObject*, TTreeNode* node) { events.push_back("change " + node->Text().toStdString()); };
  tree->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, tree);
    // The text is built from the selection at the moment of the click, so "click Filter" proves
    // that the selection had already changed when OnClick ran.
    events.push_back("click " + (tree->Selected() ? tree->Selected()->Text().toStdString() : std::string("-")));
  };
  tree->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); };

  ui_input::Click(Rows(), Centre(nodes[1]));
  ui_input::Click(Rows(), Centre(nodes[2]));
  // The third click hits the node already selected, so its part of the log has press, click and
  // release but no change.
  ui_input::Click(Rows(), Centre(nodes[2]));
  EXPECT_EQ(events, (std::vector<std::string>{"down", "change Filter", "click Filter", "up", "down", "change Hilbert",
                                              "click Hilbert", "up", "down", "click Hilbert", "up"}));

  struct Case {
    const char* what;
    std::function<void()> input;
    std::vector<std::string> expected;
  };
  // The cases share one tree and build on each other: Hilbert is selected before the first,
  // Migration after the second and Gain after the third. The dragging case must stay last, because
  // it leaves the drag mode automatic.
  const Case cases[] = {
      {"a right click",
       [&] {
         ui_input::Mouse(Rows(), QEvent::MouseButtonPress, Centre(nodes[2]), Qt::RightButton);
         ui_input::Mouse(Rows(), QEvent::MouseButtonRelease, Centre(nodes[2]), Qt::RightButton);
       },
       {"down other", "up"}},
      {"a release outside the rows",
       [&] {
         ui_input::Mouse(Rows(), QEvent::MouseButtonPress, Centre(nodes[3]));
         // The release lies 20 pixels beyond the right edge of the viewport. The press has already
         // moved the selection, so the change is logged but no click follows.
         ui_input::Mouse(Rows(), QEvent::MouseButtonRelease, QPoint(Rows()->width() + 20, 10));
       },
       {"down", "change Migration", "up"}},
      {"a node dragged onto another",
       [&] {
         tree->SetDragMode(dmAutomatic);
         ui_input::Mouse(Rows(), QEvent::MouseButtonPress, Centre(nodes[0]));
         // The held left button is passed along with the move, and the distance of two rows is
         // enough to start the drag that suppresses the click.
         ui_input::Mouse(Rows(), QEvent::MouseMove, Centre(nodes[2]), Qt::LeftButton);
         ui_input::Mouse(Rows(), QEvent::MouseButtonRelease, Centre(nodes[2]));
       },
       {"down", "change Gain", "up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    c.input();
    EXPECT_EQ(events, c.expected);
  }
}

// A program may choose the selection on the press itself and reorder the rows
// while doing so: the node it chose stays selected, though another one now
// lies under the pointer.
TEST_F(UiTreeView, ASelectionChosenOnThePressStaysWhenThePressReordersTheRows) {
  // Some other node has to be selected first, so that choosing Hilbert during the press counts as
  // a change.
  tree->SetSelected(nodes[0]);
  std::vector<std::string> events;
  tree->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    TTreeNode* pressed = tree->GetNodeAt(x, y);
    // Moving Hilbert before the first row turns the order into Hilbert, Gain, Filter, Migration.
    // The pointer is still at the old third place, which now belongs to Filter.
    pressed->MoveTo(tree->Items()->Top(0));
    tree->SetSelected(pressed);
  };
  tree->OnChange = [&](TObject*, TTreeNode* node) { events.push_back("change " + node->Text().toStdString()); };
  tree->OnClick = [&](TObject*) { events.push_back("click"); };
  ui_input::Click(Rows(), Centre(nodes[2]));
  EXPECT_EQ(tree->Selected(), nodes[2]);
  EXPECT_EQ(tree->Items()->Top(0), nodes[2]);
  // Were the press also to select the row now under the pointer, a "change Filter" would show up
  // here.
  EXPECT_EQ(events, (std::vector<std::string>{"change Hilbert", "click"}));
}

// Checks the pictures through the icon that the Qt item holds, one colour per image, as the
// selection moves, a state image is added and finally the image list is freed.
TEST_F(UiTreeView, NodesShowTheirImageTheSelectedImageAndTheStateImage) {
  auto* images = new TImageList(form);
  images->SetSize(4, 4);
  TBitmap strip;
  strip.SetPixelFormat(pf24bit);
  strip.SetSize(12, 4);
  const TColor colours[] = {clRed, clLime, clBlue};
  for (int i = 0; i < 3; ++i) {
    strip.Canvas()->Brush()->SetColor(colours[i]);
    // Bounds takes left, top, width and height, so i = 1 fills columns 4 to 7 with lime.
    strip.Canvas()->FillRect(Bounds(i * 4, 0, 4, 4));
  }
  // One Add of the 12 pixel wide strip yields three 4 x 4 images: index 0 red, 1 lime, 2 blue.
  images->Add(strip);
  nodes[0]->SetImageIndex(0);
  nodes[0]->SetSelectedIndex(1);
  // The indexes were set before the tree had a list, so assigning the list has to give existing
  // nodes their icons.
  tree->SetImages(images);
  auto* item = static_cast<QTreeWidget*>(tree->Widget())->topLevelItem(0);
  // Fetches the icon anew on each call, since a selection change may replace it, and asks for its
  // first available size so that no scaling blends the colours.
  auto colourOf = [&](int x) { return item->icon(0).pixmap(item->icon(0).availableSizes().value(0)).toImage().pixel(x, 1); };
  EXPECT_EQ(colourOf(1), QColor(255, 0, 0).rgb());
  tree->SetSelected(nodes[0]);
  EXPECT_EQ(colourOf(1), QColor(0, 255, 0).rgb());
  tree->SetSelected(nodes[1]);
  EXPECT_EQ(colourOf(1), QColor(255, 0, 0).rgb());

  tree->SetStateImages(images);
  nodes[0]->SetStateIndex(2);
  // With a state image the icon holds two pictures side by side: x 1 now reads the blue state
  // image and x 5 the node's own red one to its right.
  EXPECT_EQ(colourOf(1), QColor(0, 0, 255).rgb());
  EXPECT_EQ(colourOf(5), QColor(255, 0, 0).rgb());
  // Both the normal and the state images come from this list. Freeing it while the tree still uses
  // it has to clear the tree's reference and empty the node's icon.
  images->Free();
  EXPECT_EQ(tree->Images(), nullptr);
  EXPECT_TRUE(item->icon(0).isNull());
}

// Runs three attempts with the mouse and one from code through a single log: a drop on a node, a
// drop on empty space, a press that hits no node, and a drag begun and cancelled by the program.
TEST_F(UiTreeView, AutomaticDragAsksOverEachMoveAndDropsWhereAccepted) {
  tree->SetDragMode(dmAutomatic);
  std::vector<std::string> events;
  tree->OnDragOver = [&](TObject*, TObject* source, int x, int y, TDragState, bool& accept) {
    EXPECT_EQ(source, tree);
    TTreeNode* over = tree->GetNodeAt(x, y);
    // Only a position over a node is accepted. The drop handler relies on this when it uses the
    // result of GetNodeAt without a null check.
    accept = over != nullptr;
    events.push_back("over " + (over ? over->Text().toStdString() : std::string("-")));
  };
  tree->OnDragDrop = [&](TObject*, TObject*, int x, int y) {
    events.push_back("drop on " + tree->GetNodeAt(x, y)->Text().toStdString() + " moving " +
                     tree->Selected()->Text().toStdString());
  };
  tree->OnEndDrag = [&](TObject*, TObject* target, int, int) {
    // A null target is how OnEndDrag learns that nothing took the drop.
    events.push_back(target ? "end taken" : "end refused");
  };

  ui_input::Mouse(Rows(), QEvent::MouseButtonPress, Centre(nodes[0]));
  // The single pixel also raises no OnDragOver: the log begins with the later move over Hilbert.
  ui_input::Mouse(Rows(), QEvent::MouseMove, Centre(nodes[0]) + QPoint(1, 0));  // too small to start
  EXPECT_FALSE(tree->Dragging());
  ui_input::Mouse(Rows(), QEvent::MouseMove, Centre(nodes[2]));
  EXPECT_TRUE(tree->Dragging());
  ui_input::Mouse(Rows(), QEvent::MouseButtonRelease, Centre(nodes[2]));
  EXPECT_FALSE(tree->Dragging());

  // Dropped below the last node: refused.
  ui_input::Mouse(Rows(), QEvent::MouseButtonPress, Centre(nodes[1]));
  // This one move both starts the drag of Filter and asks OnDragOver at a place with no node,
  // hence the single "over -".
  ui_input::Mouse(Rows(), QEvent::MouseMove, QPoint(20, 240));
  ui_input::Mouse(Rows(), QEvent::MouseButtonRelease, QPoint(20, 240));
  EXPECT_EQ(events, (std::vector<std::string>{"over Hilbert", "drop on Hilbert moving Gain", "end taken", "over -",
                                              "end refused"}));

  // A press on no node starts nothing; the program may start a drag itself.
  events.clear();
  ui_input::Mouse(Rows(), QEvent::MouseButtonPress, QPoint(20, 240));
  ui_input::Mouse(Rows(), QEvent::MouseMove, Centre(nodes[0]));
  EXPECT_FALSE(tree->Dragging());
  ui_input::Mouse(Rows(), QEvent::MouseButtonRelease, Centre(nodes[0]));
  tree->BeginDrag(true);
  // False cancels the drag. No move was made in between, so OnDragOver is not asked and the end
  // comes with a null target.
  tree->EndDrag(false);
  EXPECT_EQ(events, (std::vector<std::string>{"end refused"}));
}

// Compares three views of the order after each move: the top nodes, the depth-first walk and the
// rows Qt shows. They have to agree, while children, selection and event count stay as they were.
TEST_F(UiTreeView, AMovedNodeTakesItsNewPlaceInTheTreeAndKeepsTheSelection) {
  auto child = tree->Items()->AddChild(nodes[0], "Child");
  tree->SetSelected(nodes[0]);
  int changes = 0;
  // Assigned after the selection was made, so the counter starts clean. Taking a current row out
  // of a QTreeWidget can make another one current; any such side effect of a move would be counted
  // here.
  tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
  auto shownOrder = [&] {
    auto* widget = static_cast<QTreeWidget*>(tree->Widget());
    std::vector<std::string> texts;
    for (int i = 0; i < widget->topLevelItemCount(); ++i) texts.push_back(widget->topLevelItem(i)->text(0).toStdString());
    return texts;
  };
  auto order = [&] {
    std::vector<std::string> texts;
    for (int i = 0; i < tree->Items()->TopCount(); ++i) texts.push_back(tree->Items()->Top(i)->Text().toStdString());
    return texts;
  };
  // Every node depth-first, as Count and Item give them.
  auto walked = [&] {
    std::vector<std::string> texts;
    for (int i = 0; i < tree->Items()->Count(); ++i) texts.push_back(tree->Items()->Item(i)->Text().toStdString());
    return texts;
  };
  using Texts = std::vector<std::string>;
  EXPECT_EQ(walked(), (Texts{"Gain", "Child", "Filter", "Hilbert", "Migration"}));
  // The moved node goes directly before the target and takes its children along: Gain leaves place
  // 0 and lands before Migration, at index 2, with Child still behind it in the walk.
  nodes[0]->MoveTo(nodes[3]);
  EXPECT_EQ(order(), (Texts{"Filter", "Hilbert", "Gain", "Migration"}));
  EXPECT_EQ(walked(), (Texts{"Filter", "Hilbert", "Gain", "Child", "Migration"}));
  EXPECT_EQ(shownOrder(), order());
  EXPECT_EQ(nodes[0]->Index(), 2);
  EXPECT_EQ(child->Parent(), nodes[0]);
  EXPECT_EQ(nodes[0]->Item(0), child);
  EXPECT_EQ(tree->Selected(), nodes[0]);
  // A null target means the end of the top level.
  nodes[1]->MoveTo(nullptr);
  EXPECT_EQ(order(), (Texts{"Hilbert", "Gain", "Migration", "Filter"}));
  EXPECT_EQ(walked(), (Texts{"Hilbert", "Gain", "Child", "Migration", "Filter"}));
  EXPECT_EQ(shownOrder(), order());
  // A node moved before itself stays where it is, so the order checked below is unchanged.
  nodes[2]->MoveTo(nodes[2]);
  nodes[0]->MoveTo(child);  // into its own subtree: refused
  EXPECT_EQ(order(), (Texts{"Hilbert", "Gain", "Migration", "Filter"}));
  EXPECT_EQ(tree->Selected(), nodes[0]);
  EXPECT_EQ(changes, 0);
  // The rows follow: a click on the last row is the moved node.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return nodes[1]->DisplayRect().Height() > 0; }));
  EXPECT_EQ(tree->GetNodeAt(Centre(nodes[1]).x(), Centre(nodes[1]).y()), nodes[1]);
  // Filter is now the last row and Hilbert the first, so their rectangles must have swapped sides
  // as well.
  EXPECT_GT(nodes[1]->DisplayRect().Top, nodes[2]->DisplayRect().Top);

  // Added and deleted nodes take and leave their places in the walk.
  tree->Items()->AddChild(child, "Grandchild");
  EXPECT_EQ(walked(), (Texts{"Hilbert", "Gain", "Child", "Grandchild", "Migration", "Filter"}));
  // Deleting Child takes Grandchild with it, so the walk shrinks from six nodes to four.
  child->Delete();
  EXPECT_EQ(walked(), (Texts{"Hilbert", "Gain", "Migration", "Filter"}));
  // Four nodes have indexes 0 to 3; one past the end gives null.
  EXPECT_EQ(tree->Items()->Item(4), nullptr);
  tree->Items()->Clear();
  EXPECT_EQ(tree->Items()->Count(), 0);
}

// Drives a drag purely by BeginDrag, DragMove and EndDrag, without mouse events. EndDrag takes no
// position, so the place it reports is that of the last DragMove.
TEST_F(UiTreeView, TheProgramMayMoveADragAndDropIt) {
  std::vector<std::string> events;
  tree->OnDragOver = [&](TObject*, TObject*, int x, int y, TDragState, bool& accept) {
    TTreeNode* over = tree->GetNodeAt(x, y);
    accept = over != nullptr;
    events.push_back("over " + (over ? over->Text().toStdString() : std::string("-")));
  };
  tree->OnEndDrag = [&](TObject*, TObject* target, int x, int y) {
    events.push_back(std::string(target ? "taken at " : "refused at ") + std::to_string(x) + "," + std::to_string(y));
  };
  tree->DragMove(5, 5);  // no drag: nothing
  EXPECT_TRUE(events.empty());
  tree->BeginDrag(true);
  const QPoint on = Centre(nodes[2]);
  tree->DragMove(on.x(), on.y());
  tree->EndDrag(true);
  tree->BeginDrag(true);
  tree->DragMove(20, 240);
  // True asks for a drop, but the last OnDragOver did not accept, so the target is null while the
  // coordinates 20,240 are still passed on.
  tree->EndDrag(true);
  const std::string at = std::to_string(on.x()) + "," + std::to_string(on.y());
  EXPECT_EQ(events, (std::vector<std::string>{"over Hilbert", "taken at " + at, "over -", "refused at 20,240"}));
}

TEST_F(UiTreeView, TheInsertionLineIsDrawnAcrossTheRowsAndLeavesItsOldPlace) {
  // Renders the viewport afresh for each sample. The mask strips the alpha byte, so the result
  // compares directly with a plain 0x909090.
  auto colourAt = [&](int x, int y) { return Rows()->grab().toImage().pixelColor(x, y).rgb() & 0xFFFFFFu; };
  const int y1 = nodes[1]->DisplayRect().Top;
  // The bottom of the last row is a place with no node beneath it, so the line must also show
  // after the end of the list.
  const int y2 = nodes[3]->DisplayRect().Bottom;
  // All three channels are equal, so the same number is right for both QRgb and TColor, though
  // they order red and blue differently.
  const QRgb grey = 0x909090;
  // Without this check a row that was grey from the start would let the later comparisons pass for
  // no reason.
  ASSERT_NE(colourAt(100, y1), grey);
  EXPECT_EQ(tree->InsertionLineY(), -1);
  // The 4 pixels lie around the given y and do not all hang below it: y1 and y1 + 1 are grey, y1 +
  // 3 is not.
  tree->ShowInsertionLine(y1, TColor{0x909090}, 4);
  EXPECT_EQ(tree->InsertionLineY(), y1);
  EXPECT_EQ(colourAt(2, y1), grey);
  EXPECT_EQ(colourAt(190, y1 + 1), grey) << "across the whole width, 4 pixels high";
  EXPECT_NE(colourAt(100, y1 + 3), grey);
  // A second call moves the one line and does not add another.
  tree->ShowInsertionLine(y2, TColor{0x909090}, 4);
  EXPECT_EQ(colourAt(100, y2), grey);
  EXPECT_NE(colourAt(100, y1), grey) << "the previous line is gone";
  tree->HideInsertionLine();
  EXPECT_EQ(tree->InsertionLineY(), -1);
  EXPECT_NE(colourAt(100, y2), grey);
}

// A focused control takes the keys it names before a menu short cut of the same
// key: Qt asks the focused widget with a short-cut override event first, and the
// key then comes as a key press.
TEST_F(UiTreeView, ADeletedBranchLeavesTheRowsAtOnceAndIsNoLongerFound) {
  // A site of 300 expanded profiles with a marker each, one marker selected:
  // deleting the site takes its rows out in one removal, the selection moves
  // to a node that still exists, and the rows of the branch find no node.
  TTreeNode* site = tree->Items()->AddChild(nullptr, QStringLiteral("Site1"));
  std::vector<TTreeNode*> profiles;
  for (int i = 0; i < 300; ++i) {
    TTreeNode* profile = tree->Items()->AddChild(site, QStringLiteral("p%1").arg(i));
    tree->Items()->AddChild(profile, QStringLiteral("marker"));
    // Expanding each profile makes its marker a shown row too, so the branch covers 601 rows: the
    // site, 300 profiles and 300 markers.
    profile->SetExpanded(true);
    profiles.push_back(profile);
  }
  site->SetExpanded(true);
  tree->SetSelected(profiles[150]->Item(0));
  auto* widget = static_cast<QTreeWidget*>(tree->Widget());
  // After the deletion this pointer serves only for comparing addresses and must not be
  // dereferenced, since its item is gone.
  const QTreeWidgetItem* markerRow = widget->currentItem();
  ASSERT_EQ(tree->Selected(), profiles[150]->Item(0));
  ASSERT_EQ(tree->GetNodeAt(Centre(nodes[0]).x(), Centre(nodes[0]).y()), nodes[0]);
  int removals = 0;
  // The signal comes once per contiguous range taken from one parent, so a count of 1 proves that
  // the 601 items did not go one by one.
  QObject::connect(widget->model(), &QAbstractItemModel::rowsAboutToBeRemoved, [&] { ++removals; });
  std::vector<TTreeNode*> changes;
  tree->OnChange = [&](TObject*, TTreeNode* node) { changes.push_back(node); };

  site->Delete();
  EXPECT_EQ(removals, 1);
  EXPECT_EQ(tree->Items()->TopCount(), 4);
  EXPECT_EQ(tree->Items()->Count(), 4);
  EXPECT_EQ(widget->topLevelItemCount(), 4);
  // Whatever row Qt makes current, it is one of the nodes left.
  TTreeNode* selected = tree->Selected();
  EXPECT_TRUE(selected == nullptr || std::find(nodes.begin(), nodes.end(), selected) != nodes.end());
  // The reported nodes are looked up by address among the four survivors, so a notice carrying a
  // node of the deleted branch fails here.
  for (TTreeNode* node : changes)
    EXPECT_TRUE(node == nullptr || std::find(nodes.begin(), nodes.end(), node) != nodes.end());
  EXPECT_NE(widget->currentItem(), markerRow);
  // The handler writes into a local vector that is gone by the time TearDown frees the form, so it
  // is taken off first.
  tree->OnChange = nullptr;
}

// Sends the override events straight to the tree's widget and reads the answer from their accepted
// flag, so no menu is needed to see which side would get the key.
TEST_F(UiTreeView, NamedKeysComeBeforeMenuShortCuts) {
  std::vector<WORD> keys;
  tree->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
  auto overridden = [&](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
    // Qt events start out accepted. Without this call an event nobody handled would look as if the
    // tree had claimed it.
    override.ignore();
    QApplication::sendEvent(tree->Widget(), &override);
    return override.isAccepted();
  };
  EXPECT_FALSE(overridden(Qt::Key_Insert, Qt::NoModifier)) << "without the list the short cut wins";
  tree->KeysBeforeShortCuts = {VK_INSERT, VK_DELETE};
  EXPECT_TRUE(overridden(Qt::Key_Insert, Qt::NoModifier));
  // The list names only keys, so Delete is claimed with Shift held as well.
  EXPECT_TRUE(overridden(Qt::Key_Delete, Qt::ShiftModifier));
  EXPECT_FALSE(overridden(Qt::Key_F1, Qt::NoModifier));
  ui_input::Key(tree->Widget(), Qt::Key_Insert, QString());
  // The four override events leave no trace in OnKeyDown; only the real key press is logged.
  EXPECT_EQ(keys, (std::vector<WORD>{VK_INSERT}));
}

}  // namespace
