// The all-shapes panel of the report editor: shown for the tree's root,
// recolouring, restyling and refonting every shape, and "Restore property".

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/keys.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"
#include "project/planning_context.h"
#include "report/property_lists.h"
#include "report/property_report_frame.h"
#include "report/report_form.h"
#include "tests/report/report_form_view.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace property_report_frame_test {
namespace {

// Each test gets an editor with three shapes of different colours and the tree's root chosen,
// which makes the all-shapes frame the property panel. The tests then drive the panel's own
// controls and read the result back from the shapes, in the record (ShapeRec) as well as in the
// live pen, brush or font.
class AllShapesPanel : public ::testing::Test {
protected:
  // The program's context the editor reaches its neighbours through: none of them.
  TPlanningContext context;
  void SetUp() override {
    TDialogScript::Reset();
    editor = TComponent::Create<TReportForm>(nullptr, context);
    const TTypeShape tools[] = {shpRectangle, shpEllipse, shpText};
    const TColor colors[] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (int i = 0; i < 3; ++i) {
      editor->ChooseTool(tools[i]);
      TShapeMod* shape = editor->CreateShape(20 + 60 * i, 20);
      ASSERT_NE(shape, nullptr);
      // The colour goes into the record here and into the live pen below, because the restore test
      // compares both with it.
      shape->ShapeRec.PenColor = colors[i];
      shape->ShapeRec.PenSize = 1;
      TPen pen = *shape->Pen();
      pen.SetColor(colors[i]);
      shape->SetPen(pen);
    }
    editor->DeselectShapeMod();
    // The root is chosen after the shapes have their colours: the copies the panel then holds are
    // what "Restore property" brings back.
    editor->SelectTreeNode(editor->RootNode());
    panel = dynamic_cast<TPropertyReportFrame*>(editor->PropertyPanel());
    // A property panel of another class makes the cast null; the failure then ends the set-up and
    // googletest skips the test body, so no test uses a null panel.
    ASSERT_NE(panel, nullptr);
    // Building the shapes is no edit under test; with the flag cleared, Changed() speaks for what
    // the test does next.
    View().State().isChange = false;
  }
  void TearDown() override {
    View().State().isChange = false;
    editor->Free();
    // An answer still queued means a dialog the test counted on was not shown. It is counted
    // before Reset clears the script.
    EXPECT_EQ(TDialogScript::Pending(), 0);
    TDialogScript::Reset();
  }
  static void Pick(TComboBox& box, int64_t value) {
    ShowListValue(box, value);
    // The handler is called by hand, with the list as its sender, so that the panel reacts as to a
    // user's choice.
    box.OnChange(&box);
  }
  // The index must be below ShapeCount(). It is a position, not a fixed identity: once a shape is
  // deleted, the indices run over the shapes left.
  TShapeMod& Shape(int i) { return *editor->ShapeAt(i); }
  TReportFormView View() const { return TReportFormView(*editor); }
  TReportForm* editor = nullptr;
  TPropertyReportFrame* panel = nullptr;
};

TEST_F(AllShapesPanel, TheRootShowsThePanelInThePropertyArea) {
  EXPECT_EQ(panel->TitleLabel->Caption(), QStringLiteral("Property for all objects"));
  EXPECT_EQ(panel->Parent(), View().PropertyArea());
  EXPECT_EQ(View().PropertyArea()->Height(), panel->Height() + 10);
  EXPECT_FALSE(panel->RestoreButton->Visible());
  EXPECT_TRUE(panel->TransparentCheck->Checked());
  EXPECT_TRUE(panel->VisibleCheck->Checked());
  EXPECT_EQ(panel->PenStyleBox->Count(), 9);
  EXPECT_EQ(panel->tempShapeModRec.size(), 3u);
}

// This panel's lists mark no value (the shapes may differ) and draw their
// colours plainer: a 2-pixel line, the whole item filled.
TEST_F(AllShapesPanel, ListsDrawPlainItemsWithoutAMark) {
  auto drawn = [](TComboBox& box, int64_t value, int x, int y) {
    // The item is found by its value, so the checks do not depend on the order of the list. It is
    // drawn 60 x 20, which puts the middle of a line sample at y = 10.
    box.DrawItem(ListIndexOfValue(box.Items(), value), TRect{0, 0, 60, 20}, TOwnerDrawState{});
    return box.Canvas()->Pixels(x, y);
  };
  const TColor own = Shape(0).ShapeRec.PenColor;
  EXPECT_EQ(drawn(*panel->PenColorBox, own, 1, 1), clWhite);
  EXPECT_EQ(drawn(*panel->PenColorBox, own, 30, 10), own);
  EXPECT_EQ(drawn(*panel->PenColorBox, own, 30, 7), clWhite) << "2 pixels wide";
  EXPECT_EQ(drawn(*panel->BrushColorBox, 0x80FF80, 0, 0), TColor{0x80FF80});
}

TEST_F(AllShapesPanel, RecolouredPensComeBackWithRestore) {
  Pick(*panel->PenColorBox, 0x00FFFF);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Shape(i).ShapeRec.PenColor, 0x00FFFF) << i;
    EXPECT_EQ(Shape(i).Pen()->Color(), 0x00FFFF) << i;
  }
  EXPECT_TRUE(editor->Changed());
  EXPECT_TRUE(panel->RestoreButton->Visible());
  panel->RestoreButton->Click();
  // These must stay the colours of SetUp, in the same order.
  const TColor own[] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Shape(i).ShapeRec.PenColor, own[i]) << i;
    EXPECT_EQ(Shape(i).Pen()->Color(), own[i]) << i;
  }
  EXPECT_FALSE(panel->RestoreButton->Visible());
}

// Choosing a shape replaces the panel, so its copies and the shapes can only
// part when the report changes under it: one copy fewer stands for a shape
// added since, one more for a shape deleted since.
TEST_F(AllShapesPanel, RestoreTouchesOnlyShapesThatHaveACopy) {
  struct Case {
    const char* what;
    int copiesMore;
  };
  for (const Case& c : {Case{"a shape added", -1}, Case{"a shape deleted", 1}}) {
    // The first round leaves shape 2 at width 5, since it had no copy; without this reset the
    // second round would copy that 5 as its own value.
    for (int i = 0; i < 3; ++i) Shape(i).ShapeRec.PenSize = 1;
    // The copies are taken afresh, three with width 1, which also undoes the copy removed in the
    // round before.
    panel->init();
    Pick(*panel->PenWidthBox, 5);
    if (c.copiesMore < 0) {
      // Two copies are left for three shapes: shapes 0 and 1 go back to 1, shape 2 keeps 5.
      panel->tempShapeModRec.pop_back();
    } else {
      // The fourth copy has no shape to go to, so restoring must stop at the last shape.
      panel->tempShapeModRec.push_back(panel->tempShapeModRec.front());
    }
    panel->RestoreButton->Click();
    for (int i = 0; i < 3; ++i) {
      // The count is read after the click, so the check also relies on Restore leaving the copies
      // in place.
      const bool hasCopy = i < static_cast<int>(panel->tempShapeModRec.size());
      EXPECT_EQ(Shape(i).ShapeRec.PenSize, hasCopy ? 1 : 5) << c.what << " " << i;
    }
    EXPECT_EQ(editor->ShapeCount(), 3) << c.what;
  }
}

// The keys delete shapes while the panel stays: its copies then outnumber
// the shapes, and "Restore property" gives the shapes left their own values.
TEST_F(AllShapesPanel, RestoreAfterTheKeysDeletedShapes) {
  // Application is shared with the other tests, so the hook found here is put back at the end.
  const std::function<void(TKeyHookMessage&)> previousHook = Application->OnKeyHook;
  editor->SetBounds(0, 0, 900, 700);
  editor->Show();
  // The window becomes active through messages, so they are processed until the editor says it is;
  // the keys are sent after that.
  ASSERT_TRUE(ProcessMessagesUntil([this] { return editor->EditorActive(); }));
  auto key = [](WORD code) {
    TKeyHookMessage message;
    message.Key = code;
    Application->HookKey(message, false);
  };
  Pick(*panel->PenColorBox, 0x00FFFF);
  key(VK_BACK);
  ASSERT_EQ(editor->ShapeCount(), 2);
  ASSERT_EQ(editor->PropertyPanel(), panel);
  // Three copies now face two shapes; without this the restore below would not test the uneven
  // case.
  ASSERT_EQ(panel->tempShapeModRec.size(), 3u);
  panel->RestoreButton->Click();
  EXPECT_EQ(Shape(0).ShapeRec.PenColor, 0x0000FF);
  EXPECT_EQ(Shape(0).Pen()->Color(), 0x0000FF);
  EXPECT_EQ(Shape(1).ShapeRec.PenColor, 0x00FF00);
  EXPECT_FALSE(panel->RestoreButton->Visible());

  // Every shape deleted from the root.
  editor->SelectTreeNode(editor->RootNode());
  ASSERT_EQ(editor->PropertyPanel(), panel);
  Pick(*panel->PenColorBox, 0x00FFFF);
  // This key asks before it deletes, unlike the one above, so the answer has to be queued first.
  TDialogScript::QueueAnswer(mrYes);
  key(VK_DELETE);
  ASSERT_EQ(editor->ShapeCount(), 0);
  // With no shape left the copies have nowhere to go; the click must still hide the button and
  // create nothing.
  panel->RestoreButton->Click();
  EXPECT_FALSE(panel->RestoreButton->Visible());
  EXPECT_EQ(editor->ShapeCount(), 0);

  View().State().isChange = false;
  editor->Close();
  Application->OnKeyHook = previousHook;
}

TEST_F(AllShapesPanel, EditsReachEveryShape) {
  struct Case {
    const char* what;
    std::function<void(TPropertyReportFrame&)> edit;
    std::function<bool(TShapeMod&)> applied;
    // Hiding shapes is the one case here that does not count as a change of the report.
    bool marksChange;
  };
  const Case cases[] = {
      {"pen style", [](TPropertyReportFrame& p) { Pick(*p.PenStyleBox, 2); },
       [](TShapeMod& s) { return s.ShapeRec.PenStyle == 2; }, true},
      {"brush colour", [](TPropertyReportFrame& p) { Pick(*p.BrushColorBox, 0x808080); },
       [](TShapeMod& s) { return s.ShapeRec.BrushColor == 0x808080 && s.Brush()->Color() == 0x808080; }, true},
      {"brush style", [](TPropertyReportFrame& p) { Pick(*p.BrushStyleBox, 1); },
       [](TShapeMod& s) { return s.ShapeRec.BrushStyle == 1; }, true},
      {"opaque text", [](TPropertyReportFrame& p) { p.TransparentCheck->SetChecked(false); },
       [](TShapeMod& s) { return !s.ShapeRec.FontBKMode; }, true},
      {"hidden", [](TPropertyReportFrame& p) { p.VisibleCheck->SetChecked(false); },
       [](TShapeMod& s) { return !s.Visible(); }, false},
  };
  for (const Case& c : cases) {
    // Without this the change made by an earlier case would still be set when the "hidden" case
    // expects none.
    View().State().isChange = false;
    c.edit(*panel);
    for (int i = 0; i < editor->ShapeCount(); ++i) EXPECT_TRUE(c.applied(Shape(i))) << c.what << " " << i;
    EXPECT_EQ(editor->Changed(), c.marksChange) << c.what;
  }
  // Hidden shapes show so in the rebuilt tree.
  EXPECT_TRUE(editor->NodeOfShape(0)->Text().startsWith(QStringLiteral("* ")));
}

TEST_F(AllShapesPanel, FontGivesEveryShapeTheDialogsFontAndColour) {
  TDialogScript::QueueFont(TFontAnswer{QStringLiteral("Arial"), 12, TFontStyles{}.Include(fsItalic), TColor{0x0000C0}});
  panel->FontButton->Click();
  for (int i = 0; i < 3; ++i) {
    const TShapeRec& r = Shape(i).ShapeRec;
    // 12 points give a height of 16 (12 * 96 / 72), and the width is half of that, 8.
    EXPECT_EQ(r.FontHeight, 16) << i;
    EXPECT_EQ(r.FontWidth, 8) << i;
    EXPECT_EQ(r.FontColor, 0x0000C0) << i;
    EXPECT_TRUE(r.FontItalic) << i;
    // The answer has italic but not bold, hence the light weight; the shape panel's test gets 700
    // for a bold one.
    EXPECT_EQ(r.FontWeight, 300) << i;
    EXPECT_EQ(r.FontFaceName, QStringLiteral("Arial")) << i;
    EXPECT_EQ(Shape(i).Font()->Size(), 12) << i;
  }
  EXPECT_TRUE(TDialogScript::Shown().back().FontShowsColor);
  // Cancelled, nothing changes.
  TDialogScript::QueueFont(std::nullopt);
  View().State().isChange = false;
  panel->FontButton->Click();
  EXPECT_FALSE(editor->Changed());
  EXPECT_EQ(Shape(0).ShapeRec.FontHeight, 16);
}

}  // namespace
}  // namespace property_report_frame_test
