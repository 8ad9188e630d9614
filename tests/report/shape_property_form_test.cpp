// The shared property lists (the 432 colours, the item that shows a value,
// the owner-drawn items) and the default-properties dialog worked from the
// report editor's tool button.

#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/edit_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/modal_results.h"
#include "platform/ui/std_controls.h"
#include "project/planning_context.h"
#include "report/property_lists.h"
#include "report/report_form.h"
#include "report/shape_property_form.h"
#include "tests/project/context_forms.h"
#include "tests/report/report_form_view.h"
#include "tests/support/qstring_print.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <QSet>

namespace shape_property_form_test {
namespace {

// Checks the property lists as text and numbers, then as pixels painted into a small bitmap, then
// through the dialog that edits the defaults for new shapes. Colours are written "$BBGGRR", so the
// low byte is red. The editor tests queue the dialog's answers first and then click the tool
// button. The click shows the dialog, runs the queued script against it and returns with the
// result in the editor's CurShapeRec. A fixture shared by those tests creates the editor afresh
// and checks that no queued answer is left over.
TEST(PropertyLists, ColourListHoldsTheFamiliesThenGreysAndRamps) {
  const QStringList& items = ColorListItems();
  ASSERT_EQ(items.size(), 432);
  struct Case {
    int index;
    const char* text;
  };
  const Case cases[] = {{0, "$FFFFFF"},  {5, "$000000"},  {8, "$0000FF"},  {14, "$00FFFF"}, {26, "$FF0000"},
                        {38, "$FF00FF"}, {42, "$C0E0FF"}, {44, "$0080FF"}, {47, "$000040"}, {48, "$FFFFFF"}, {95, "$000000"}};
  for (const Case& c : cases) EXPECT_EQ(items[c.index], QString::fromLatin1(c.text)) << c.index;
  // The greys fall from white to black.
  for (int i = 49; i < 96; ++i) {
    // Item 48 is white and opens the grey run, so the loop starts at 49 and compares each grey
    // with its predecessor. A repeated grey would fail, as the fall must be strict.
    const int64_t v = ListItemValue(items[i]), before = ListItemValue(items[i - 1]);
    EXPECT_LT(v & 0xFF, before & 0xFF) << i;
    EXPECT_EQ(v & 0xFF, (v >> 8) & 0xFF) << i;
  }
  // Six blocks of three 16-step ramps: white to the full colour, on from it
  // toward black, then a half-tone ramp ending at the full colour.
  const char* full[6] = {"$0000FF", "$00FFFF", "$00FF00", "$FF0000", "$FFFF00", "$FF00FF"};
  for (int k = 0; k < 6; ++k) {
    // Each block is 48 items long: the first starts at 96 and the sixth at 336, ending at 383,
    // just before the red ramp at 384.
    const int block = 96 + 48 * k;
    EXPECT_EQ(items[block], QStringLiteral("$FFFFFF")) << k;
    EXPECT_EQ(items[block + 15], QString::fromLatin1(full[k])) << k;
    // The full colour ends one ramp and opens the next, so it is listed twice in a row. A search
    // by value can only reach the first of such equals.
    EXPECT_EQ(items[block + 16], QString::fromLatin1(full[k])) << k;
    // The dark end need not be pure black. Each of its three channels may be at most 0x20.
    const int64_t dark = ListItemValue(items[block + 31]);
    EXPECT_LE(dark & 0xFF, 0x20) << k;
    EXPECT_LE((dark >> 8) & 0xFF, 0x20) << k;
    EXPECT_LE((dark >> 16) & 0xFF, 0x20) << k;
    EXPECT_EQ(items[block + 47], QString::fromLatin1(full[k])) << k;
  }
  // Red toward black, then two ramps from orange to brown.
  EXPECT_EQ(items[384], QStringLiteral("$0000FF"));
  EXPECT_LE(ListItemValue(items[399]), 0x20);
  // The two ramps are items 400 to 415 and 416 to 431, which ends the list at 432.
  for (int i = 400; i < 432; i += 16) {
    const int64_t first = ListItemValue(items[i]), last = ListItemValue(items[i + 15]);
    EXPECT_GT(first & 0xFF, (first >> 8) & 0xFF) << i << ": orange has more red than green";
    EXPECT_LT(last & 0xFF, first & 0xFF) << i << ": and darkens";
  }
  for (const QString& text : items) EXPECT_TRUE(text.startsWith(QLatin1Char('$')) && text.size() == 7) << text.toStdString();
}

// The lookup goes by value, not by text. Black stands at both 5 and 95 and must give 5; an
// unlisted value such as 0x123457 or width 40 gives 0, so the result is a valid index even without
// a match.
TEST(PropertyLists, AValueShowsTheFirstEqualItemElseTheFirstItem) {
  const QStringList colors = ColorListItems();
  struct Case {
    const char* what;
    // A reference, so the lists are held in locals that outlive the table of cases.
    const QStringList& items;
    int64_t value;
    int index;
  };
  const QStringList widths = PenWidthItems();
  const QStringList styles = PenStyleItems(8);
  const Case cases[] = {
      {"black is item 5, not the grey ramp's", colors, 0x000000, 5},
      {"white is item 0", colors, 0xFFFFFF, 0},
      {"a colour not in the list shows white", colors, 0x123457, 0},
      {"width 3", widths, 3, 3},
      {"width 40 is not listed", widths, 40, 0},
      {"pen style 8", styles, 8, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(ListIndexOfValue(c.items, c.value), c.index) << c.what;
  // The argument is the highest style number, not a count: 5 gives the six styles 0 to 5.
  EXPECT_EQ(PenStyleItems(5).size(), 6);
  EXPECT_EQ(FillStyleItems().size(), 8);
  // Text that is no number reads as 0, the same value as black.
  EXPECT_EQ(ListItemValue(QStringLiteral("not a number")), 0);
}

// One item drawn into a bitmap of 60 x 20.
class PropertyItemDrawing : public ::testing::Test {
protected:
  // Paints one item over a fresh ground. The flag plain selects the look of the all-shapes panel,
  // whose differences the tests below spell out.
  void Draw(TPropertyListKind kind, int64_t value, bool current, bool plain = false) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(60, 20);
    // Grey differs from the white and black the tests look for, so a white pixel proves that the
    // item painted its own background.
    bitmap.Canvas()->Brush()->SetColor(0x00808080);
    bitmap.Canvas()->FillRect(TRect{0, 0, 60, 20});
    DrawPropertyItem(*bitmap.Canvas(), TRect{0, 0, 60, 20}, value, current, TPropertyItemLook{kind, plain});
  }
  TColor At(int x, int y) { return bitmap.Canvas()->Pixels(x, y); }
  TBitmap bitmap;
};

// The item is 60 wide, so an inset of two leaves x 2 to 57. Pixels 1 and 58 lie just outside the
// line and must show the ground behind it.
TEST_F(PropertyItemDrawing, PenColourIsASevenPixelLineTwoPixelsInsideOnTheCurrentMark) {
  Draw(plPenColor, 0x0000FF, true);
  // Rows 7..13 (7 rows about the middle 10) are red from x 2 to 57.
  for (int y = 0; y < 20; ++y) {
    const bool inLine = y >= 7 && y <= 13;
    EXPECT_EQ(At(30, y), inLine ? TColor{0x0000FF} : CurrentValueMark) << y;
  }
  EXPECT_EQ(At(2, 10), TColor{0x0000FF});
  EXPECT_EQ(At(57, 10), TColor{0x0000FF});
  EXPECT_EQ(At(1, 10), CurrentValueMark);
  EXPECT_EQ(At(58, 10), CurrentValueMark);
  Draw(plPenColor, 0x0000FF, false);
  EXPECT_EQ(At(1, 10), clWhite) << "no mark behind another value";
  Draw(plPenColor, 0x0000FF, true, true);
  EXPECT_EQ(At(30, 7), clWhite) << "the all-shapes panel's line is 2 pixels wide";
  EXPECT_EQ(At(30, 9), TColor{0x0000FF});
  EXPECT_EQ(At(1, 10), clWhite) << "and it marks no current value";
}

// An inset of three in 60 x 20 leaves x 3 to 56 and y 3 to 16. The checks take two opposite
// corners of that area and the pixels just beyond it on either side.
TEST_F(PropertyItemDrawing, FillColourFillsTheItemInsetByThree) {
  Draw(plFillColor, 0x00FF00, false);
  EXPECT_EQ(At(3, 3), TColor{0x00FF00});
  EXPECT_EQ(At(56, 16), TColor{0x00FF00});
  EXPECT_EQ(At(2, 10), clWhite);
  EXPECT_EQ(At(57, 10), clWhite);
  Draw(plFillColor, 0x00FF00, true);
  EXPECT_EQ(At(0, 10), clBlack) << "the current value's 2-pixel outline";
  EXPECT_EQ(At(1, 10), clBlack);
  EXPECT_EQ(At(2, 10), CurrentValueMark);
  Draw(plFillColor, 0x00FF00, false, true);
  EXPECT_EQ(At(0, 0), TColor{0x00FF00}) << "the all-shapes panel fills the whole item";
}

// The value changes the kind of drawing: width 6 blackens the centre, while 30 leaves it white.
// Pen style 0 covers rows 10 and 11 but not 12.
TEST_F(PropertyItemDrawing, WidthAndStylesDrawInBlack) {
  Draw(plPenWidth, 6, false);
  EXPECT_EQ(At(30, 10), clBlack);
  EXPECT_EQ(At(30, 3), clWhite);
  Draw(plPenWidth, 30, false);
  EXPECT_EQ(At(30, 10), clWhite) << "above 15 a circle outline";
  Draw(plFillStyle, 0, true);
  EXPECT_EQ(At(1, 10), clBlack) << "outline inset by one";
  EXPECT_EQ(At(0, 10), CurrentValueMark);
  Draw(plPenStyle, 0, false);
  EXPECT_EQ(At(30, 10), clBlack);
  EXPECT_EQ(At(30, 11), clBlack);
  EXPECT_EQ(At(30, 12), clWhite);
}

// 400 becomes 400 - 360 = 40 and -30 becomes -30 + 360 = 330. A full 360 folds to 0, a fraction is
// dropped to whole degrees, and empty or unreadable text counts as 0.
TEST(ShapePropertyDialog, AngleTextIsWrappedIntoOneTurn) {
  struct Case {
    const char* text;
    int32_t angle;
  };
  const Case cases[] = {{"0", 0}, {"90", 90}, {"400", 40}, {"-30", 330}, {"360", 0}, {"abc", 0}, {"", 0}, {"45.4", 45}};
  for (const Case& c : cases) EXPECT_EQ(DialogAngle(QString::fromLatin1(c.text)), c.angle) << c.text;
}

// The ratio is height to width, so the width is the height times the second number over the first:
// for 3/4, 16 x 4 / 3 = 21.3, giving 21. Unreadable text acts as 1/1.
TEST(ShapePropertyDialog, RatioGivesTheTextWidth) {
  struct Case {
    const char* ratio;
    int32_t width;
  };
  const Case cases[] = {{"2/1", 8}, {"1/1", 16}, {"3/4", 21}, {"1/2", 32}, {"4/3", 12}, {"3/1", 5}, {"junk", 16}};
  for (const Case& c : cases) EXPECT_EQ(FontWidthForRatio(16, QString::fromLatin1(c.ratio)), c.width) << c.ratio;
}

class ShapePropertyFromEditor : public ::testing::Test {
protected:
  // The program's context the editor reaches its neighbours through: none of them.
  TPlanningContext context;
  void SetUp() override {
    TDialogScript::Reset();
    editor = TComponent::Create<TReportForm>(nullptr, context);
  }
  // The editor goes first, then the dialog, which is reached through the context and may never
  // have been created. Pending is checked before the final Reset, so a queued answer that no
  // dialog used fails the test.
  void TearDown() override {
    View().State().isChange = false;
    editor->Free();
    if (TForm* dialog = FormOf(context.ShapePropertyDialog())) dialog->Free();
    EXPECT_EQ(context.ShapePropertyDialog(), nullptr) << "a freed dialog leaves its place";
    EXPECT_EQ(TDialogScript::Pending(), 0);
    TDialogScript::Reset();
  }
  // Selects the value and then calls the change handler directly, as a user's choice would. The
  // value must be in the box's list, or the first item is chosen instead.
  static void Pick(TComboBox& box, int64_t value) {
    ShowListValue(box, value);
    box.OnChange(&box);
  }
  TReportFormView View() const { return TReportFormView(*editor); }
  TReportForm* editor = nullptr;
};

TEST_F(ShapePropertyFromEditor, OkGivesTheEditorTheNewShapeRecord) {
  View().State().NewShapes.CurShapeRec.FontColor = 0x00FF0000;
  View().State().NewShapes.CurShapeRec.FontHeight = 20;
  // The font answer is used by the FontButton click inside the modal script, so both must be
  // queued before the tool button is clicked.
  TDialogScript::QueueFont(TFontAnswer{QStringLiteral("Arial"), 12, TFontStyles{}.Include(fsBold), TColor{0x0000FF}});
  TDialogScript::QueueModal([](TForm& f) {
    auto& d = dynamic_cast<TShapePropertyForm&>(f);
    EXPECT_EQ(d.Caption(), QStringLiteral("Property graphic objects"));
    EXPECT_FALSE(d.SizeGroup->Visible());
    EXPECT_FALSE(d.RatioBox->Visible());
    EXPECT_EQ(d.RatioBox->Text(), QStringLiteral("2/1"));
    EXPECT_EQ(d.SRec.PenColor, 0x000000) << "SRec takes the lists' values when shown";
    Pick(*d.PenColorBox, 0x0000FF);
    EXPECT_EQ(d.SRec.PenColor, 0x0000FF);
    Pick(*d.PenWidthBox, 3);
    Pick(*d.BrushStyleBox, 1);
    // Typed out of range on purpose; the record must receive it wrapped, as 40.
    d.AngleBox->SetText(QStringLiteral("400"));
    d.StringEdit->SetText(QStringLiteral("Pipe"));
    EXPECT_FALSE(d.BackColorBox->Visible());
    d.OpaqueCheck->SetChecked(true);
    EXPECT_TRUE(d.BackColorBox->Visible());
    d.FontButton->Click();
    d.OkButton->Click();
  });
  View().Button(rbProperty)->Click();
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  // The shape dialog is entry 0 and the font dialog opened from it is entry 1. The assert guards
  // the indexing below.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].Kind, dkFont);
  EXPECT_EQ(shown[1].FontSize, 15) << "20 pixels are 15 points";
  EXPECT_FALSE(shown[1].FontShowsColor);
  const TShapeRec& r = View().State().NewShapes.CurShapeRec;
  // 12 points are 12 x 96 / 72 = 16 pixels, the reverse of the 20 pixels shown as 15 points. The
  // 2/1 ratio then makes the width 8.
  EXPECT_EQ(r.FontHeight, 16);
  EXPECT_EQ(r.FontWidth, 8);
  EXPECT_EQ(r.FontEscapement, 40);
  EXPECT_EQ(r.FontFaceName, QStringLiteral("Arial"));
  EXPECT_TRUE(r.FontBold);
  EXPECT_EQ(r.FontWeight, 700);
  // Neither the blue put into the record beforehand nor the red of the font answer survives.
  EXPECT_EQ(r.FontColor, 0x000000) << "the text colour list's value";
  EXPECT_EQ(r.FontStroka, QStringLiteral("Pipe"));
  EXPECT_FALSE(r.FontBKMode);
  EXPECT_EQ(r.PenColor, 0x0000FF);
  EXPECT_EQ(r.PenSize, 3);
  EXPECT_EQ(r.BrushStyle, 1);
  EXPECT_EQ(View().State().NewShapes.ShapeRect_With, 10);
  EXPECT_EQ(View().State().NewShapes.ShapeRect_Alignment, 1);
}

TEST_F(ShapePropertyFromEditor, AnOpaqueTextTakesTheBackgroundChosenForTexts) {
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(300, 200);
  // The picture's grey differs from both colours counted later, so neither count can pick up bare
  // picture.
  picture.Canvas()->Brush()->SetColor(static_cast<TColor>(0xE0E0E0));
  picture.Canvas()->FillRect(TRect{0, 0, 300, 200});
  editor->SetPlanPicture(picture);
  // Constants, so the script below can use them without a capture.
  constexpr TColor kFill = 0x0000FF, kTextBack = 0x80FFFF;
  TDialogScript::QueueModal([](TForm& f) {
    auto& d = dynamic_cast<TShapePropertyForm&>(f);
    Pick(*d.BrushColorBox, kFill);
    d.OpaqueCheck->SetChecked(true);
    // Set without calling OnChange, unlike the fill colour above, yet the text created later must
    // still carry it.
    ShowListValue(*d.BackColorBox, kTextBack);
    d.OkButton->Click();
  });
  View().Button(rbProperty)->Click();
  // Shapes are created after the dialog closes because they take their look from the defaults it
  // left. The rectangle is the control: it must keep the fill while the text takes its own
  // background.
  editor->ChooseTool(shpRectangle);
  TShapeMod* box = editor->CreateShape(20, 20);
  editor->ChooseTool(shpText);
  TShapeMod* text = editor->CreateShape(100, 80);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(box->ShapeRec.BrushColor, kFill);
  EXPECT_EQ(text->ShapeRec.BrushColor, kTextBack);
  EXPECT_EQ(text->ShapeRec.BrushStyle, bsSolid);
  EXPECT_FALSE(text->ShapeRec.FontBKMode);
  // Composed, the text stands on that background, not on the fill.
  editor->BurnShapesIntoPicture();
  TBitmap& composed = *View().ImageBMP()->Picture();
  int back = 0, fill = 0;
  for (int y = text->Top(); y < text->Top() + text->Height(); ++y)
    for (int x = text->Left(); x < text->Left() + text->Width(); ++x) {
      // Reads the composed picture at the text's own Left and Top, so the test relies on shape and
      // picture coordinates matching.
      const TColor c = composed.Canvas()->Pixels(x, y);
      back += c == kTextBack;
      fill += c == kFill;
    }
  // A quarter of the area is enough, which leaves room for the letters, while a single pixel of
  // the fill colour fails the next check.
  EXPECT_GT(back, text->Width() * text->Height() / 4);
  EXPECT_EQ(fill, 0);
  editor->RestorePicture();
}

TEST_F(ShapePropertyFromEditor, CancelChangesNothing) {
  // A copy, not a reference, so it keeps the values from before the dialog. The pick reaches the
  // dialog's own SRec, and Cancel must keep it from the editor's record.
  const TShapeRec before = View().State().NewShapes.CurShapeRec;
  TDialogScript::QueueModal([](TForm& f) {
    auto& d = dynamic_cast<TShapePropertyForm&>(f);
    Pick(*d.PenColorBox, 0x0000FF);
    d.CancelButton->Click();
  });
  View().Button(rbProperty)->Click();
  EXPECT_EQ(View().State().NewShapes.CurShapeRec.PenColor, before.PenColor);
  EXPECT_EQ(View().State().NewShapes.CurShapeRec.FontHeight, before.FontHeight);
}

}  // namespace
}  // namespace shape_property_form_test
