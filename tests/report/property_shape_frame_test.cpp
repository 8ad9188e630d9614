// The shape panel of the report editor: filled from the shape chosen in the
// tree, and each of its edits as the user makes it.

#include "platform/rtl/rounding.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "plan/plan_resources.h"
#include "profiledata/digit_edit.h"
#include "project/planning_context.h"
#include "report/property_lists.h"
#include "report/property_shape_frame.h"
#include "report/report_form.h"
#include "tests/report/report_form_view.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

namespace property_shape_frame_test {
namespace {

// The editor starts empty; Choose adds a shape and opens its panel, and the member shape then
// points to the shape the panel edits. Pick and Type imitate the user on lists and number fields,
// and the tests compare the shape's record, the live shape, the tree node and the controls.
class ShapePanel : public ::testing::Test {
protected:
  // The program's context the editor reaches its neighbours through: none of them.
  TPlanningContext context;
  void SetUp() override {
    TDialogScript::Reset();
    editor = TComponent::Create<TReportForm>(nullptr, context);
  }
  void TearDown() override {
    View().State().isChange = false;
    editor->Free();
    EXPECT_EQ(TDialogScript::Pending(), 0);
    TDialogScript::Reset();
  }
  // A shape of the tool, chosen in the tree; its panel.
  TPropertyShapeFrame* Choose(TTypeShape tool, int x = 40, int y = 40) {
    editor->ChooseTool(tool);
    shape = editor->CreateShape(x, y);
    // ASSERT_NE cannot be used in a function that returns a value, so a failure is recorded and
    // null returned; the tests check the panel before they use it.
    EXPECT_NE(shape, nullptr);
    if (!shape) return nullptr;
    // A text shape gets a short text and the size that fits it, so that a test can see it grow
    // with a longer one.
    if (tool == shpText) {
      shape->ShapeRec.FontStroka = QStringLiteral("Pipe");
      editor->ShapeRectResizeForInside(editor->IndexOfShape(shape));
    }
    editor->DeselectShapeMod();
    // Choosing the shape's node is what brings up its panel, so the record has to be complete by
    // now. The node is found through the shape's current index, as the editor may hold several
    // shapes.
    editor->SelectTreeNode(editor->NodeOfShape(editor->IndexOfShape(shape)));
    auto* panel = dynamic_cast<TPropertyShapeFrame*>(editor->PropertyPanel());
    EXPECT_NE(panel, nullptr);
    View().State().isChange = false;
    return panel;
  }
  static void Pick(TComboBox& box, int64_t value) {
    ShowListValue(box, value);
    box.OnChange(&box);
  }
  static void Type(TDigitEdit& edit, long double value) {
    edit.SetValueReal(value);
    // A number field is applied when its editing finishes, so setting the value must be followed
    // by this call.
    edit.OnChangeFinish(&edit);
  }
  TReportFormView View() const { return TReportFormView(*editor); }
  TReportForm* editor = nullptr;
  // The shape made by the latest Choose, null before it. It belongs to the editor and is not freed
  // here.
  TShapeMod* shape = nullptr;
};

TEST_F(ShapePanel, FillsItselfForTheShapeKind) {
  struct Case {
    TTypeShape tool;
    const char* title;
    // The groups expected to show for the kind: a polyline has a pen but no fill, a text has
    // neither, and both node shapes have their position fields disabled.
    bool pen, fill, nodes, text, positionsEnabled;
  };
  const Case cases[] = {
      {shpRectangle, "Properties RECTANGLE", true, true, false, false, true},
      {shpEllipse, "Properties ELLIPSE", true, true, false, false, true},
      {shpText, "Properties TEXT", false, false, false, true, true},
      {shpPoligon, "Properties POLYGON", true, true, true, false, false},
      {shpPolyline, "Properties POLILINE", true, false, true, false, false},
  };
  for (const Case& c : cases) {
    // The editor is kept through the loop, so the shapes add up: the rectangle has index 0, the
    // polyline 4. That is why the index is asked for below.
    TPropertyShapeFrame* panel = Choose(c.tool);
    ASSERT_NE(panel, nullptr) << c.title;
    EXPECT_EQ(panel->TitleLabel->Caption(), QString::fromLatin1(c.title));
    EXPECT_TRUE(panel->PositionGroup->Visible()) << c.title;
    EXPECT_EQ(panel->PenGroup->Visible(), c.pen) << c.title;
    EXPECT_EQ(panel->FillGroup->Visible(), c.fill) << c.title;
    EXPECT_EQ(panel->NodesGroup->Visible(), c.nodes) << c.title;
    EXPECT_EQ(panel->TextGroup->Visible(), c.text) << c.title;
    EXPECT_EQ(panel->LeftEdit->Enabled(), c.positionsEnabled) << c.title;
    EXPECT_FALSE(panel->AlignBox->Visible()) << c.title;
    EXPECT_EQ(panel->LeftEdit->ValueInt(), static_cast<int>(std::lrint(static_cast<double>(shape->ShapeRec.Lm))));
    EXPECT_EQ(View().PropertyArea()->Height(), panel->Height() + 10) << c.title;
    EXPECT_EQ(panel->Parent(), View().PropertyArea());
    // Filling itself, the panel's own change events write nothing.
    const int index = editor->IndexOfShape(shape);
    // The record is changed behind the panel, so the text field still holds the former text. While
    // init fills the fields, their change events must not write such a value back: the record
    // keeps "Other", the field takes it over, and the report stays unchanged.
    shape->ShapeRec.FontStroka = QStringLiteral("Other");
    const TShapeRec before = shape->ShapeRec;
    panel->init(index, editor->NodeOfShape(index));
    EXPECT_FALSE(editor->Changed()) << c.title;
    EXPECT_EQ(shape->ShapeRec.FontStroka, before.FontStroka) << c.title;
    EXPECT_EQ(shape->ShapeRec.Rm, before.Rm) << c.title;
    EXPECT_EQ(panel->TextEdit->Text(), QStringLiteral("Other")) << c.title;
  }
}

TEST_F(ShapePanel, ASideThatWouldCrossItsOppositeIsRefused) {
  TPropertyShapeFrame* panel = Choose(shpRectangle);
  ASSERT_NE(panel, nullptr);
  // A reference to the live record, so each comparison below sees what the edit has just done.
  TShapeRec& r = shape->ShapeRec;
  r.Lm = 10;
  r.Rm = 100;
  r.Tm = 20;
  r.Bm = 80;
  // The sides were written straight into the record; the shape is laid out again and the panel
  // filled again before any edit, or both would still show the old sides.
  editor->PaintShapeMod(0);
  panel->init(0, editor->NodeOfShape(0));
  struct Case {
    const char* what;
    TDigitEdit* edit;
    long double value;
    // The sides expected after the edit. The cases build on each other: "left moved" sets Lm to
    // 30, and "bottom moved" therefore expects 30 as well.
    long double expectedLm, expectedRm, expectedTm, expectedBm;
    bool changed;
  };
  // A side may not reach the opposite one either: left 100 with Rm 100 is refused like 150. The
  // fourth case types 90 as the top while Bm is 80.
  const Case cases[] = {
      {"left at Rm", panel->LeftEdit, 100, 10, 100, 20, 80, false},
      {"left above Rm", panel->LeftEdit, 150, 10, 100, 20, 80, false},
      {"right at Lm", panel->RightEdit, 10, 10, 100, 20, 80, false},
      {"bottom above top", panel->TopEdit, 90, 10, 100, 20, 80, false},
      {"left moved", panel->LeftEdit, 30, 30, 100, 20, 80, true},
      {"bottom moved", panel->BottomEdit, 60, 30, 100, 20, 60, true},
  };
  for (const Case& c : cases) {
    View().State().isChange = false;
    // Taken before the edit, because r changes with it. It is the rounded number the field showed
    // and must show again after a refusal.
    const int shownBefore = RoundToInt32(c.edit == panel->LeftEdit ? r.Lm : c.edit == panel->RightEdit ? r.Rm
                                                                       : c.edit == panel->TopEdit  ? r.Tm
                                                                                                   : r.Bm);
    Type(*c.edit, c.value);
    EXPECT_EQ(r.Lm, c.expectedLm) << c.what;
    EXPECT_EQ(r.Rm, c.expectedRm) << c.what;
    EXPECT_EQ(r.Tm, c.expectedTm) << c.what;
    EXPECT_EQ(r.Bm, c.expectedBm) << c.what;
    EXPECT_EQ(editor->Changed(), c.changed) << c.what;
    if (!c.changed) {
      EXPECT_EQ(c.edit->ValueInt(), shownBefore) << c.what << ": the old value shows again";
    }
  }
  // The shape lies where its record says, and the tree says so.
  EXPECT_EQ(shape->Left(), 30);
  // The height follows from the sides left by the last two cases: 60 - 20 = 40.
  EXPECT_EQ(shape->Height(), 40);
  EXPECT_TRUE(editor->NodeOfShape(0)->Text().startsWith(QStringLiteral("X=30")));
}

TEST_F(ShapePanel, AWidePenNeedsASolidStyle) {
  TPropertyShapeFrame* panel = Choose(shpRectangle);
  ASSERT_NE(panel, nullptr);
  // The style comes first: with a dashed pen the width 3 is refused, the record stays at 1 and the
  // list goes back to "1".
  Pick(*panel->PenStyleBox, psDash);
  Pick(*panel->PenWidthBox, 3);
  EXPECT_EQ(shape->ShapeRec.PenSize, 1);
  EXPECT_EQ(panel->PenWidthBox->Text(), QStringLiteral("1"));
  EXPECT_TRUE(panel->PenStyleBox->Enabled());
  // With a solid pen the same width is taken. The style list is then disabled, so a wide pen
  // cannot be made dashed from the other side.
  Pick(*panel->PenStyleBox, psSolid);
  Pick(*panel->PenWidthBox, 3);
  EXPECT_EQ(shape->ShapeRec.PenSize, 3);
  EXPECT_EQ(shape->Pen()->Width(), 3);
  EXPECT_FALSE(panel->PenStyleBox->Enabled());
  EXPECT_TRUE(editor->Changed());
}

TEST_F(ShapePanel, ColoursAndFillFollowTheLists) {
  TPropertyShapeFrame* panel = Choose(shpRectangle);
  ASSERT_NE(panel, nullptr);
  Pick(*panel->PenColorBox, 0x0000FF);
  EXPECT_EQ(shape->ShapeRec.PenColor, 0x0000FF);
  // The pen's colour is also written to the font's colour, even for a rectangle.
  EXPECT_EQ(shape->ShapeRec.FontColor, 0x0000FF);
  EXPECT_EQ(shape->Pen()->Color(), 0x0000FF);
  // An empty fill has no colour to choose, so the colour list hides; the next style, a hatch,
  // brings it back.
  Pick(*panel->FillStyleBox, bsClear);
  EXPECT_FALSE(panel->FillColorBox->Visible());
  Pick(*panel->FillStyleBox, bsCross);
  EXPECT_TRUE(panel->FillColorBox->Visible());
  Pick(*panel->FillColorBox, 0x00FF00);
  EXPECT_EQ(shape->Brush()->Color(), 0x00FF00);
  EXPECT_EQ(shape->Brush()->Style(), bsCross);
  // A colour loaded from a file that the list does not hold shows white.
  shape->ShapeRec.PenColor = 0x123457;
  panel->init(0, editor->NodeOfShape(0));
  // The first item, white, stands in for the missing colour.
  EXPECT_EQ(panel->PenColorBox->ItemIndex(), 0);
  EXPECT_EQ(panel->PenColorBox->Text(), QStringLiteral("$FFFFFF"));
}

// Each list draws its items itself: the item of the shape's own value on the
// pale yellow mark, the others on white; the mark follows an edit.
TEST_F(ShapePanel, ListsMarkTheShapesOwnValue) {
  TPropertyShapeFrame* panel = Choose(shpRectangle);
  ASSERT_NE(panel, nullptr);
  // The item of value drawn into the list's surface; the pixel at (x, y).
  auto drawn = [](TComboBox& box, int64_t value, int x, int y) {
    // Drawing goes to the list's own canvas, so the pixel is read from there right after the one
    // item is drawn. The item is looked up by value.
    box.DrawItem(ListIndexOfValue(box.Items(), value), TRect{0, 0, 60, 20}, TOwnerDrawState{});
    return box.Canvas()->Pixels(x, y);
  };
  Pick(*panel->PenColorBox, 0x0000FF);
  EXPECT_EQ(drawn(*panel->PenColorBox, 0x0000FF, 1, 1), CurrentValueMark);
  EXPECT_EQ(drawn(*panel->PenColorBox, 0x0000FF, 30, 10), TColor{0x0000FF}) << "the line in the item's colour";
  EXPECT_EQ(drawn(*panel->PenColorBox, 0x00FF00, 1, 1), clWhite);
  // The same two items are drawn again after the edit, to show that the mark has left the old
  // colour and moved to the new one.
  Pick(*panel->PenColorBox, 0x00FF00);
  EXPECT_EQ(drawn(*panel->PenColorBox, 0x0000FF, 1, 1), clWhite);
  EXPECT_EQ(drawn(*panel->PenColorBox, 0x00FF00, 1, 1), CurrentValueMark);

  Pick(*panel->PenWidthBox, 3);
  EXPECT_EQ(drawn(*panel->PenWidthBox, 3, 1, 1), CurrentValueMark);
  EXPECT_EQ(drawn(*panel->PenWidthBox, 1, 1, 1), clWhite);

  Pick(*panel->FillColorBox, 0x80FF80);
  // A filled item leaves no room for a pale background, so the current one is told by its outline:
  // black at x = 0, its own colour at x = 10.
  EXPECT_EQ(drawn(*panel->FillColorBox, 0x80FF80, 0, 10), clBlack) << "the current fill colour's outline";
  EXPECT_EQ(drawn(*panel->FillColorBox, 0x80FF80, 10, 10), TColor{0x80FF80});
  // For a white item that is not the current one, white at the edge means that no outline was
  // drawn.
  EXPECT_EQ(drawn(*panel->FillColorBox, 0xFFFFFF, 0, 10), clWhite);
}

TEST_F(ShapePanel, VisibilityIsShownInTheTreeWithoutChangingTheReport) {
  TPropertyShapeFrame* panel = Choose(shpEllipse);
  ASSERT_NE(panel, nullptr);
  panel->chVisible->SetChecked(false);
  EXPECT_FALSE(shape->Visible());
  // The leading "* " in the node's text tells a hidden shape.
  EXPECT_TRUE(editor->NodeOfShape(0)->Text().startsWith(QStringLiteral("* ")));
  EXPECT_FALSE(editor->Changed());
}

TEST_F(ShapePanel, TextAngleAndFontOfATextShape) {
  TPropertyShapeFrame* panel = Choose(shpText);
  ASSERT_NE(panel, nullptr);
  // The width that fits the text "Pipe" from Choose, to compare with the longer text.
  const int narrow = shape->Width();
  // SetText is enough here: the field reports the change itself, and no handler is called by hand.
  panel->TextEdit->SetText(QStringLiteral("Pipe under the road"));
  EXPECT_EQ(shape->ShapeRec.FontStroka, QStringLiteral("Pipe under the road"));
  EXPECT_GT(shape->Width(), narrow) << "the shape is sized to its text";
  EXPECT_TRUE(editor->NodeOfShape(0)->Text().endsWith(QStringLiteral("Pipe under the road")));

  // A full turn is the same as none: 360 is stored as 0, and the field shows 0 too.
  Type(*panel->AngleEdit, 360);
  EXPECT_EQ(shape->ShapeRec.FontEscapement, 0);
  EXPECT_EQ(panel->AngleEdit->ValueInt(), 0);
  Type(*panel->AngleEdit, 90);
  EXPECT_EQ(shape->ShapeRec.FontEscapement, 90);

  // The record and the queued answer differ in colour on purpose. The dialog opens with the
  // record's 0x008000 but offers no choice of colour, so the answer's 0x0000FF must not arrive in
  // the record.
  shape->ShapeRec.FontColor = 0x008000;
  TDialogScript::QueueFont(TFontAnswer{QStringLiteral("Arial"), 12, TFontStyles{}.Include(fsBold), TColor{0x0000FF}});
  panel->FontButton->Click();
  EXPECT_FALSE(TDialogScript::Shown().back().FontShowsColor);
  EXPECT_EQ(TDialogScript::Shown().back().Color, 0x008000);
  // 12 points become 16 high (12 * 96 / 72) and 8 wide.
  EXPECT_EQ(shape->ShapeRec.FontHeight, 16);
  EXPECT_EQ(shape->ShapeRec.FontWidth, 8);
  EXPECT_EQ(shape->ShapeRec.FontWeight, 700);
  EXPECT_EQ(shape->ShapeRec.FontFaceName, QStringLiteral("Arial"));
  EXPECT_EQ(shape->ShapeRec.FontColor, 0x008000) << "the text colour stays";

  // Whether a new text starts opaque is left open; what counts is that the background list shows
  // exactly when the box is checked.
  EXPECT_TRUE(panel->BackColorBox->Visible() == panel->OpaqueCheck->Checked());
  panel->OpaqueCheck->SetChecked(true);
  // The check box is the opposite of the record's flag: checked means FontBKMode false.
  EXPECT_FALSE(shape->ShapeRec.FontBKMode);
  EXPECT_TRUE(panel->BackColorBox->Visible());
  Pick(*panel->BackColorBox, 0x80FFFF);
  // The background of a text is kept in the brush colour.
  EXPECT_EQ(shape->ShapeRec.BrushColor, 0x80FFFF);
}

TEST_F(ShapePanel, NodeButtonsSetTheEditingModeCursorsAndAlign) {
  TPropertyShapeFrame* panel = Choose(shpPoligon);
  ASSERT_NE(panel, nullptr);
  struct Case {
    // The mode is both the index of the button in NodeButtons and the value expected in
    // EditingPolyPoint, so the order of the buttons matters.
    int mode;
    TCursor shapeCursor, pictureCursor;
    bool align;
  };
  // Modes 3 and 1 change the cursor over the whole picture, modes 2 and 4 over the shape alone.
  // Mode 0 comes last and must undo both cursors and hide the align list.
  const Case cases[] = {{3, NodeAddCursor, NodeAddCursor, true},
                        {2, NodeDeleteCursor, crDefault, false},
                        {4, crCross, crDefault, true},
                        {1, NodeAddCursor, NodeAddCursor, true},
                        {0, crDefault, crDefault, false}};
  // The plus and minus cursors are the program's registered pictures of those names.
  EXPECT_EQ(PlanCursorName(NodeAddCursor), QStringLiteral("PLUSCURSOR"));
  EXPECT_EQ(PlanCursorName(NodeDeleteCursor), QStringLiteral("MINUSCURSOR"));
  for (const Case& c : cases) {
    panel->NodeButtons[static_cast<size_t>(c.mode)]->Click();
    EXPECT_EQ(shape->EditingPolyPoint, c.mode) << c.mode;
    EXPECT_EQ(shape->Cursor(), c.shapeCursor) << c.mode;
    EXPECT_EQ(View().ImageBMP()->Cursor(), c.pictureCursor) << c.mode;
    EXPECT_EQ(panel->AlignBox->Visible(), c.align) << c.mode;
    // In all five modes, 0 included, the shape stays the one being moved and the tool stays
    // shpMove.
    EXPECT_EQ(View().MoveShape(), shape) << c.mode;
    EXPECT_EQ(View().State().CurTypeShape, shpMove) << c.mode;
  }
  // The loop ended in mode 0, where the align list is hidden, so a mode that shows it is set
  // again.
  panel->NodeButtons[3]->Click();
  View().State().isChange = false;
  EXPECT_EQ(editor->NodeGridStep(), 1) << "a new editor's nodes snap to no grid";
  Pick(*panel->AlignBox, 5);
  EXPECT_EQ(editor->NodeGridStep(), 5);
  // The grid step belongs to the editor and not to the report, so choosing one does not count as a
  // change.
  EXPECT_FALSE(editor->Changed());
}

}  // namespace
}  // namespace property_shape_frame_test
