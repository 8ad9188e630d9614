// The compound in-scene controls on the recording GL table: the scroll bar's
// clamps, steps, pages and drag over a drawn track and where its knob goes;
// the string grid's rows, selection, cells and the rows it shows through a
// linked bar; the popup menu's height, clicks and hiding; the custom
// control's delayed upload into a power-of-two texture, also for a menu and
// a bitmap read from a scene; where the label, edit and button put their
// texts and pictures.

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/material_library.h"
#include "engine3d/texture.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/picture.h"
#include "scene3d/bitmap_font.h"
#include "scene3d/gui/gui_controls.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gui_compound_test {

using engine_test_support::TRecordingContext;

// Reads the first two arguments of a logged call such as "glVertex2f(40, -30)", starting just
// after its opening parenthesis; further arguments are ignored. A call with fewer than two numbers
// fails the expectation with its text shown, and the missing values stay 0.
std::pair<float, float> TwoFloats(const std::string& call) {
  float a = 0, b = 0;
  const size_t open = call.find('(');
  EXPECT_EQ(std::sscanf(call.c_str() + open + 1, "%f, %f", &a, &b), 2) << call;
  return {a, b};
}

// A glVertex2f that fails once when armed, then draws nothing.
bool vertexFailureArmed = false;
void FailingVertex2f(GLfloat, GLfloat) {
  if (!vertexFailureArmed) return;
  // Disarmed before the throw, so only one vertex fails and the drawing that follows in the same
  // frame can finish.
  vertexFailureArmed = false;
  throw std::runtime_error("skin broke");
}

// A skin element of the given alignment, w x h texture pixels.
void AddElement(TGLGuiComponent* skin, TGUIAlignments align, float w, float h) {
  TGLGuiElement* e = skin->Elements()->Add();
  e->BottomRight()->SetPoint2D(w, h);
  e->SetAlign(align);
}

// Fixture for the control tests. It sets up a recording context, a layout with the skins "Bar",
// "Knob" and "Menu", a four-letter font and a 400 x 300 root panel. Tests build controls with
// Make, draw one with Render and read the result back from the GL log; mouse events are sent to
// root, in root coordinates.
class GuiCompound : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    StartRecordingContext();
    // The same size as the root panel below, so panel pixels and viewport pixels agree.
    rci.viewPortSize = TGLSize{400, 300};
    rci.renderDPI = 96;
    owner = std::make_unique<TComponent>(nullptr);
    layout = new TGLGuiLayout(owner.get());
    // A vertical bar: 10-pixel ends over a stretched track.
    TGLGuiComponent* bar = layout->GuiComponents()->Add();
    bar->SetName(QStringLiteral("Bar"));
    // The two ends set where a bar's track begins and stops: on a bar 120 high they leave the
    // track from 10 to 110, the range the expected knob positions are worked out from.
    AddElement(bar, GLAlTop, 4, 10);
    AddElement(bar, GLAlBottom, 4, 10);
    AddElement(bar, GLAlCenter, 4, 4);
    TGLGuiComponent* knob = layout->GuiComponents()->Add();
    knob->SetName(QStringLiteral("Knob"));
    AddElement(knob, GLAlCenter, 4, 4);
    // A menu frame: 5-pixel ends.
    TGLGuiComponent* menu = layout->GuiComponents()->Add();
    menu->SetName(QStringLiteral("Menu"));
    AddElement(menu, GLAlTop, 4, 5);
    AddElement(menu, GLAlBottom, 4, 5);
    AddElement(menu, GLAlCenter, 4, 4);

    // Glyphs A .. D, 16 x 16 each, side by side: glyph i starts at s = i / 4.
    TBitmap glyphs;
    glyphs.SetPixelFormat(pf32bit);
    glyphs.SetSize(64, 16);
    TPicture picture;
    picture.SetGraphic(&glyphs);
    font = new TGLBitmapFont(owner.get());
    // Only these four letters have a glyph, so the tests' drawn texts keep to them. The s of a
    // glyph's first corner names its letter: 0 is A, 0.25 is B, 0.5 is C and 0.75 is D.
    font->Ranges()->Add('A', 'D');
    font->SetGlyphs(&picture);

    root = new TGLPanel(owner.get());
    root->SetWidth(400);
    root->SetHeight(300);
  }
  void TearDown() override {
    // The components go before the context is stopped, since controls and textures may still hold
    // GL objects that have to be released through it.
    owner.reset();
    StopRecordingContext();
  }

  // Makes a control under the root panel with the given place, size and skin name. It belongs to
  // owner, so a test deletes one only when the deletion itself is what it checks. An empty skin
  // name leaves the control without a skin, and then only its own content is drawn.
  template <class T>
  T* Make(float x, float y, float w, float h, const char* skin) {
    auto* control = new T(owner.get());
    control->Position()->SetPoint(x, y, 0);
    control->SetWidth(w);
    control->SetHeight(h);
    control->SetGuiLayoutName(QString::fromLatin1(skin));
    control->SetGuiLayout(layout);
    root->AddChild(control);
    return control;
  }
  // Draws the control itself but not its children, so the log holds the calls of one control.
  void Render(TGLBaseComponent* c) { c->DoRender(rci, true, false); }

  // The s of each glyph's first corner and the y of its top, in drawing order.
  std::vector<std::pair<float, float>> Glyphs() const {
    // Relies on the order in which a control draws: skin quads come before the first glColor4fv
    // and are passed over, and after it each glTexCoord2f followed by a glVertex2f opens a glyph.
    // The flag is not reset, so a textured quad drawn after a text would be counted as a glyph
    // too.
    std::vector<std::pair<float, float>> out;
    const std::vector<std::string>& log = gl.Log();
    bool inText = false;
    for (size_t i = 0; i + 1 < log.size(); ++i) {
      if (log[i].rfind("glColor4fv", 0) == 0) inText = true;
      if (inText && log[i].rfind("glTexCoord2f(", 0) == 0 && log[i + 1].rfind("glVertex2f(", 0) == 0) {
        out.emplace_back(TwoFloats(log[i]).first, TwoFloats(log[i + 1]).second);
        // A glyph is four pairs of texture corner and vertex, eight calls; 7 here and the loop's
        // own step move past all of them, so only the first corner is taken.
        i += 7;
      }
    }
    return out;
  }

  // Each text drawn (a colour, then its glyphs' quads): the colour call and
  // the first corner of its first glyph.
  std::vector<std::pair<std::string, std::pair<float, float>>> Texts() const {
    std::vector<std::pair<std::string, std::pair<float, float>>> out;
    const std::vector<std::string>& log = gl.Log();
    for (size_t i = 0; i + 1 < log.size(); ++i) {
      // A colour counts as the start of a text only when the quads begin in the very next call;
      // other colour changes are skipped.
      if (log[i].rfind("glColor4fv", 0) != 0 || log[i + 1] != "glBegin(GL_QUADS)") continue;
      for (size_t j = i + 1; j < log.size(); ++j)
        if (log[j].rfind("glVertex2f(", 0) == 0) {
          out.emplace_back(log[i], TwoFloats(log[j]));
          break;
        }
    }
    return out;
  }

  // Owns the layout, the font, the root panel and the controls from Make; the raw pointers below
  // are valid until TearDown resets it.
  std::unique_ptr<TComponent> owner;
  TGLGuiLayout* layout = nullptr;
  TGLBitmapFont* font = nullptr;
  TGLPanel* root = nullptr;
};

// ---- Scroll bar ----------------------------------------------------------------------------

TEST(GuiScrollbarValues, PosStaysWithinMinAndTheLastPage) {
  // The bar starts with the values 1 to 10, a page of 3 and the position 1. The highest position
  // is Max - PageSize + 1, here 10 - 3 + 1 = 8, so that the last page ends exactly at Max.
  TGLScrollbar bar(nullptr);
  int changes = 0;
  bar.OnChange = [&](TObject*) { ++changes; };
  struct TCase {
    float set, stored;
  };
  const TCase cases[] = {{1, 1}, {8, 8}, {9, 8}, {0, 1}, {-5, 1}, {5, 5}};
  for (const TCase& c : cases) {
    bar.SetPos(c.set);
    EXPECT_EQ(bar.Pos(), c.stored) << c.set;
  }
  // The event comes only when the stored value changes: 1 to 8, 8 to 1 and 1 to 5. Setting 1
  // again, 9 while at 8, or -5 while at 1 stores the same value and stays silent.
  EXPECT_EQ(changes, 3);
  // Max cannot fall below Min, so 0 becomes 1. The last page would then start at 1 - 3 + 1 = -1,
  // and the lower limit wins over it.
  bar.SetMax(0);
  EXPECT_EQ(bar.Max(), 1);
  EXPECT_EQ(bar.Pos(), 1) << "a page larger than the range leaves Min";
  bar.SetMax(20);
  bar.SetPos(18);
  EXPECT_EQ(bar.Pos(), 18);
  // A larger page pulls the position back at once: 20 - 5 + 1 = 16.
  bar.SetPageSize(5);
  EXPECT_EQ(bar.Pos(), 16);
  // Min now lies above the last page's start of 16. Min has precedence, so the position rises to
  // 17, and StepUp cannot go below it.
  bar.SetMin(17);
  EXPECT_EQ(bar.Pos(), 17);
  bar.StepUp();
  EXPECT_EQ(bar.Pos(), 17);
  bar.SetMin(1);
  // One page of 5 back from 17 gives 12; the step down after it adds 1.
  bar.PageUp();
  EXPECT_EQ(bar.Pos(), 12);
  bar.StepDown();
  EXPECT_EQ(bar.Pos(), 13);
}

TEST_F(GuiCompound, TheBarStepsPagesAndDragsOverItsDrawnTrack) {
  auto* bar = Make<TGLScrollbar>(0, 0, 20, 120, "Bar");
  bar->SetGuiLayoutKnobName(QStringLiteral("Knob"));
  // The bar must be drawn before it is pressed, because the track and knob regions that a press is
  // compared with come from the last drawing.
  Render(bar);
  // Track 10 .. 110 for the values 1 .. 10; the knob covers 3 of them.
  EXPECT_EQ(bar->KnobRenderStatus()[GLAlCenter].Y1, 10);
  // The track's 100 pixels span Max - Min = 9 steps, about 11.1 pixels each. A page of 3 values
  // reaches from the first to the third, two steps: 10 + 22.2, cut to 32.
  EXPECT_EQ(bar->KnobRenderStatus()[GLAlCenter].Y2, 32);
  struct TPress {
    int y;
    float pos;
  };
  // Each press starts from the position the one before it left. 60 lies below the knob and pages
  // from 1 to 4; 115 is in the bottom end and steps to 5; 5 is in the top end and steps back to 4;
  // 30 lies above the knob and pages to 1; 2 steps up and is held at Min.
  const TPress presses[] = {{60, 4}, {115, 5}, {5, 4}, {30, 1}, {2, 1}};
  for (const TPress& p : presses) {
    root->MouseDown(nullptr, mbLeft, {}, 10, p.y);
    root->MouseUp(nullptr, mbLeft, {}, 10, p.y);
    EXPECT_EQ(bar->Pos(), p.pos) << p.y;
    EXPECT_FALSE(bar->Scrolling());
  }
  bar->SetPos(4);
  Render(bar);
  // Three steps below the track's start: 10 + 3 * 100 / 9 = 43.3; the lower edge is two steps
  // further, at 65.6, and both are cut to whole pixels.
  EXPECT_EQ(bar->KnobRenderStatus()[GLAlCenter].Y1, 43);
  EXPECT_EQ(bar->KnobRenderStatus()[GLAlCenter].Y2, 65);
  // A press on the knob at 4.96 drags it.
  root->MouseDown(nullptr, mbLeft, {}, 10, 54);
  ASSERT_TRUE(bar->Scrolling());
  EXPECT_EQ(root->ActiveControl(), bar);
  // The knob moves by the distance dragged, not to the pointer: y = 76 stands for 1 + 66 * 9 / 100
  // = 6.94, which is 1.98 past the grip at 4.96, so 4 + 1.98 is rounded to 6.
  root->MouseMove(nullptr, {}, 10, 76);
  EXPECT_EQ(bar->Pos(), 6);
  // Off the bar the drag goes on.
  root->MouseMove(nullptr, {}, 300, 87);
  // x = 300 is far outside the bar, so this works only because the press made the bar the root's
  // active control. 77 pixels into the track is 7.93, 2.97 past the grip, which gives 7.
  EXPECT_EQ(bar->Pos(), 7);
  // Far below the track the position is held at the last page, 8, and the drag stays on until the
  // button is released.
  root->MouseMove(nullptr, {}, 300, 290);
  EXPECT_EQ(bar->Pos(), 8);
  root->MouseUp(nullptr, mbLeft, {}, 300, 290);
  EXPECT_FALSE(bar->Scrolling());
  EXPECT_EQ(root->ActiveControl(), nullptr);
  bar->SetLocked(true);
  // y = 5 is in the top end and would step to 7; a locked bar ignores the press.
  root->MouseDown(nullptr, mbLeft, {}, 10, 5);
  EXPECT_EQ(bar->Pos(), 8);
}

TEST_F(GuiCompound, ABarOrMenuThatIsItsOwnRootCapturesNothing) {
  // Without a parent there is no root panel to capture the mouse for it, so the events go straight
  // to the bar, and the drag must work from its own state alone.
  TGLScrollbar bar(nullptr);
  bar.SetHeight(120);
  bar.SetWidth(20);
  bar.SetGuiLayoutName(QStringLiteral("Bar"));
  bar.SetGuiLayout(layout);
  Render(&bar);
  ASSERT_TRUE(bar.MouseDown(nullptr, mbLeft, {}, 10, 15));
  EXPECT_TRUE(bar.Scrolling());
  EXPECT_EQ(bar.ActiveControl(), nullptr);
  // A second press without a release in between is still taken by the bar and does not end or
  // restart the drag at another place.
  EXPECT_TRUE(bar.MouseDown(nullptr, mbLeft, {}, 10, 15));
  // 22 pixels further down is 22 * 9 / 100 = 1.98 values, so the position goes from 1 to 2.98 and
  // is rounded to 3.
  bar.MouseMove(nullptr, {}, 10, 37);
  EXPECT_EQ(bar.Pos(), 3);
  bar.MouseUp(nullptr, mbLeft, {}, 10, 37);
  EXPECT_FALSE(bar.Scrolling());

  TGLPopupMenu menu(nullptr);
  menu.PopUp(5, 5);
  EXPECT_EQ(menu.ActiveControl(), nullptr);
  // A press outside the menu is reported as not handled, one inside as handled, although no
  // capture is held.
  EXPECT_FALSE(menu.MouseDown(nullptr, mbLeft, {}, 300, 300));
  EXPECT_TRUE(menu.MouseDown(nullptr, mbLeft, {}, 10, 10));
}

TEST_F(GuiCompound, AHorizontalBarUsesTheTrackFromLeftToRight) {
  TGLGuiComponent* flat = layout->GuiComponents()->Add();
  flat->SetName(QStringLiteral("Flat"));
  AddElement(flat, GLAlLeft, 10, 4);
  AddElement(flat, GLAlRight, 10, 4);
  AddElement(flat, GLAlCenter, 4, 4);
  auto* bar = Make<TGLScrollbar>(0, 0, 120, 20, "Flat");
  bar->SetHorizontal(true);
  bar->SetGuiLayoutKnobName(QStringLiteral("Knob"));
  Render(bar);
  // The same geometry as the vertical bar, turned: a track from 10 to 110 and a knob two steps of
  // 100 / 9 long. Across the bar the knob fills the full thickness of 20.
  EXPECT_EQ(bar->KnobRenderStatus()[GLAlCenter].X1, 10);
  EXPECT_EQ(bar->KnobRenderStatus()[GLAlCenter].X2, 32);
  EXPECT_EQ(bar->KnobRenderStatus()[GLAlCenter].Y2, 20);
  // Right of the knob, so it pages from 1 to 4; the next press, in the right end, steps to 5.
  root->MouseDown(nullptr, mbLeft, {}, 60, 10);
  EXPECT_EQ(bar->Pos(), 4);
  root->MouseDown(nullptr, mbLeft, {}, 115, 10);
  EXPECT_EQ(bar->Pos(), 5);
}

TEST_F(GuiCompound, ABarWithoutARangeCoversItsTrackAndMapsEveryPointToMin) {
  auto* bar = Make<TGLScrollbar>(0, 0, 20, 120, "Bar");
  bar->SetGuiLayoutKnobName(QStringLiteral("Knob"));
  // Min and Max are now both 1. The length of a step, track / (Max - Min), would divide by zero,
  // so this case needs its own answer: a knob over the full track and Min for any point, inside
  // the track or not.
  bar->SetMax(1);
  Render(bar);
  const TGUIRect knob = bar->KnobRenderStatus()[GLAlCenter];
  EXPECT_EQ(knob.Y1, 10);
  EXPECT_EQ(knob.Y2, 110);
  for (float y : {0.0f, 10.0f, 60.0f, 200.0f}) EXPECT_EQ(bar->GetScrollPosY(y), 1) << y;
  root->MouseDown(nullptr, mbLeft, {}, 10, 60);
  EXPECT_EQ(bar->Pos(), 1);
  // A bar never drawn has a track of no length.
  TGLScrollbar undrawn(nullptr);
  // There is no drawn region to measure against either, so the mapping must again give Min instead
  // of dividing by the track's zero length.
  EXPECT_EQ(undrawn.GetScrollPosY(50), 1);
}

// ---- String grid ---------------------------------------------------------------------------

TEST(GuiStringGridRows, TextRowsAndGrowingRowsFollowTheRules) {
  TGLStringGrid grid(nullptr);
  grid.SetText(QStringLiteral("one\r\ntwo"));
  ASSERT_EQ(grid.RowCount(), 2);
  EXPECT_EQ((*grid.Row(0))[0], QStringLiteral("one"));
  EXPECT_EQ((*grid.Row(1))[0], QStringLiteral("two"));
  // Row gives null for an index outside the rows, so callers have to check before they use the
  // result.
  EXPECT_EQ(grid.Row(5), nullptr);
  EXPECT_EQ(grid.Row(-1), nullptr);
  // Setting a row past the end grows the grid: rows 2 to 4 are added empty and row 5 takes the
  // cells. A negative index changes nothing.
  grid.SetRow(5, {QStringLiteral("x"), QStringLiteral("y")});
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(grid.Row(5)->Strings(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
  EXPECT_EQ(grid.Row(3)->Count(), 0);
  grid.SetRow(-1, {QStringLiteral("z")});
  EXPECT_EQ(grid.RowCount(), 6);
  // Add returns the new row's index, which is the row count before the call.
  EXPECT_EQ(grid.Add(QStringList{QStringLiteral("p")}), 6);
  grid.SetText(QStringLiteral("only"));
  EXPECT_EQ(grid.RowCount(), 1);
  // A text whose last line ends in a line break has no empty row after it.
  grid.SetText(QStringLiteral("one\r\ntwo\r\n"));
  EXPECT_EQ(grid.RowCount(), 2);
  // A lone line break ends one empty line, so it gives one row with an empty cell, not zero rows
  // and not two.
  grid.SetText(QStringLiteral("\r\n"));
  ASSERT_EQ(grid.RowCount(), 1);
  EXPECT_EQ((*grid.Row(0))[0], QString());
  grid.Clear();
  EXPECT_EQ(grid.RowCount(), 0);

  // New columns take the column size in force when they are set, and a later change of the size is
  // carried over to the columns already there.
  grid.SetColumnSize(30);
  grid.SetColumns({QStringLiteral("a"), QStringLiteral("b")});
  EXPECT_EQ(grid.Columns()[1].Width, 30);
  grid.SetColumnSize(45);
  EXPECT_EQ(grid.Columns()[0].Width, 45);
  EXPECT_EQ(grid.Columns()[1].Width, 45);
}

TEST(GuiStringGridRows, EachSelectionModeMarksItsCells) {
  TGLStringGrid grid(nullptr);
  grid.SetSelCol(1);
  grid.SetSelRow(2);
  struct TCase {
    bool rowSelect, colSelect;
    // Cells (0, 2), (1, 0), (1, 2), (0, 0) as col, row.
    bool marked[4];
  };
  // The selected cell is column 1, row 2. Row selection marks all tested cells of row 2, column
  // selection those of column 1, and both together mark their union; with neither only the cell
  // itself is marked. Cell (0, 0) shares neither and stays unmarked in each mode.
  const TCase cases[] = {
      {true, true, {true, true, true, false}},
      {true, false, {true, false, true, false}},
      {false, true, {false, true, true, false}},
      {false, false, {false, false, true, false}},
  };
  const int cells[4][2] = {{0, 2}, {1, 0}, {1, 2}, {0, 0}};
  for (const TCase& c : cases) {
    grid.SetRowSelect(c.rowSelect);
    grid.SetColSelect(c.colSelect);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(grid.CellSelected(cells[i][0], cells[i][1]), c.marked[i])
          << c.rowSelect << c.colSelect << " cell " << i;
  }
}

TEST_F(GuiCompound, ALinkedBarGetsTheRowsAsMaximumAndChoosesTheRowsShown) {
  auto* grid = Make<TGLStringGrid>(100, 50, 120, 40, "");
  grid->SetBitmapFont(font);
  grid->SetDrawHeader(false);
  grid->SetRowHeight(20);
  grid->SetColumnSize(60);
  grid->SetColumns({QStringLiteral("Name")});
  auto* bar = Make<TGLScrollbar>(0, 0, 10, 10, "Bar");
  grid->SetScrollbar(bar);
  grid->SetText(QStringLiteral("A\r\nB\r\nC\r\nD"));
  EXPECT_EQ(bar->Max(), 4);
  bar->SetPageSize(2);
  // Four rows and a page of 2 make 4 - 2 + 1 = 3 the last possible position. Positions count from
  // 1 and rows from 0, so position 3 shows rows 2 and 3.
  bar->SetPos(3);
  gl.ClearLog();
  Render(grid);
  // C and D: the rows from the bar's position, one row height apart.
  const std::vector<std::pair<float, float>> shown = Glyphs();
  // The s values 2 / 4 and 3 / 4 are the letters C and D. Heights run downwards as negative y, so
  // the second row's top is at -20.
  EXPECT_EQ(shown, (std::vector<std::pair<float, float>>{{0.5f, 0.0f}, {0.75f, -20.0f}}));
  // The bar stands on the grid's right edge, as high as its content.
  EXPECT_EQ(bar->Position()->X(), 100 + 120 - 10);
  EXPECT_EQ(bar->Position()->Y(), 50);
  EXPECT_EQ(bar->Height(), 40);
  EXPECT_EQ(bar->PageSize(), 2);

  // A click on the second shown row selects row 3.
  root->MouseDown(nullptr, mbLeft, {}, 120, 75);
  // The press is at (20, 25) inside the grid: 25 / 20 is the second visible row, and the bar's
  // offset of 2 rows makes it row 3. x = 20 is within the first column's 60 pixels.
  EXPECT_EQ(grid->SelRow(), 3);
  EXPECT_EQ(grid->SelCol(), 0);
  EXPECT_TRUE(grid->Focused());
  // Adding a text row scrolls it into view.
  EXPECT_EQ(grid->Add(QStringLiteral("B")), 4);
  EXPECT_EQ(bar->Max(), 5);
  // With five rows the last page starts at 5 - 2 + 1 = 4, which brings the new row into view.
  EXPECT_EQ(bar->Pos(), 4);
  // The grid must drop its pointer when the linked bar is destroyed, or the drawing below would
  // reach a deleted object.
  delete bar;
  EXPECT_EQ(grid->Scrollbar(), nullptr);
  gl.ClearLog();
  Render(grid);
  EXPECT_EQ(Glyphs().size(), 5u) << "without a bar every row is drawn";
}

TEST_F(GuiCompound, AGridWithoutRowHeightDrawsNoRowsAndHasNoCells) {
  auto* grid = Make<TGLStringGrid>(0, 0, 120, 40, "");
  grid->SetBitmapFont(font);
  grid->SetColumnSize(60);
  grid->SetColumns({QStringLiteral("A")});
  grid->SetText(QStringLiteral("B\r\nC"));
  auto* bar = Make<TGLScrollbar>(0, 0, 10, 10, "Bar");
  grid->SetScrollbar(bar);
  // No row height has been set here. Rows would all lie on top of each other and a point could not
  // be divided into rows, so the grid draws the header alone and finds no cell at any height.
  gl.ClearLog();
  Render(grid);
  // Only the header.
  EXPECT_EQ(Glyphs(), (std::vector<std::pair<float, float>>{{0.0f, 0.0f}}));
  int32_t col = -1, row = -1;
  for (float y : {0.0f, 5.0f, 30.0f}) EXPECT_FALSE(grid->CellAt(10, y, col, row)) << y;
  grid->SetRowHeight(20);
  // The header takes the first 20 pixels, so y = 25 is 5 pixels into row 0, while y = 15 is still
  // in the header.
  EXPECT_TRUE(grid->CellAt(10, 25, col, row));
  EXPECT_EQ(row, 0);
  EXPECT_FALSE(grid->CellAt(10, 15, col, row)) << "the header is no cell";
  EXPECT_FALSE(grid->CellAt(61, 25, col, row)) << "right of the last column";
}

// ---- Popup menu ----------------------------------------------------------------------------

TEST_F(GuiCompound, AMenuFitsItsItemsAndAClickOnAnItemReportsItAndHides) {
  auto* menu = Make<TGLPopupMenu>(50, 40, 80, 100, "Menu");
  menu->SetBitmapFont(font);
  menu->SetMenuItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  Render(menu);
  // Three lines of 16 pixels between the two 5-pixel ends: 3 * 16 + 10 = 58 in place of the 100
  // given. The ends' sizes are known only once the skin has been laid out, so the fit comes with
  // the first drawing; -1 then says that no new height is waiting.
  EXPECT_EQ(menu->Height(), 58);
  EXPECT_EQ(menu->NewHeight(), -1);
  Render(menu);
  const TGUIRect centre = menu->RenderStatus()[GLAlCenter];
  EXPECT_EQ(centre.Y2 - centre.Y1, 48);
  EXPECT_EQ(menu->Height(), 58);
  // Fewer items shrink it when the regions are known.
  menu->SetMenuItems({QStringLiteral("A"), QStringLiteral("B")});
  // Two lines and the ends: 2 * 16 + 10 = 42, set at once without another drawing.
  EXPECT_EQ(menu->Height(), 42);
  menu->SetMenuItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  Render(menu);

  std::vector<std::string> clicks;
  menu->OnClick = [&](TGLPopupMenu*, int32_t index, const QString& text) {
    clicks.push_back(std::to_string(index) + " " + text.toStdString());
  };
  menu->PopUp(50, 40);
  EXPECT_TRUE(menu->Focused());
  EXPECT_EQ(root->ActiveControl(), menu);
  // 40 pixels below the centre region's top, 40 / 16 = 2.5, is the item with index 2. Moving only
  // selects; the press below, at 20 / 16 = 1.25, reports item 1, whatever was selected before.
  root->MouseMove(nullptr, {}, 60, 40 + 5 + 40);
  EXPECT_EQ(menu->SelIndex(), 2);
  root->MouseDown(nullptr, mbLeft, {}, 60, 40 + 5 + 20);
  EXPECT_EQ(clicks, std::vector<std::string>{"1 B"});
  EXPECT_FALSE(menu->GetVisible());
}

TEST_F(GuiCompound, AMenuHidesOnAClickOutsideAndOnFocusLoss) {
  auto* menu = Make<TGLPopupMenu>(50, 40, 80, 58, "Menu");
  menu->SetBitmapFont(font);
  menu->SetMenuItems({QStringLiteral("A")});
  auto* edit = Make<TGLEdit>(300, 200, 50, 20, "");
  menu->PopUp(10, 10);
  // The point lies outside the menu, yet the press reaches it because PopUp made it the active
  // control. Hiding must also give up that capture, or later mouse events would still go to a
  // hidden menu.
  root->MouseDown(nullptr, mbLeft, {}, 390, 290);
  EXPECT_FALSE(menu->GetVisible());
  EXPECT_EQ(root->ActiveControl(), nullptr);
  EXPECT_NE(root->FocusedControl(), menu);

  menu->PopUp(10, 10);
  ASSERT_TRUE(menu->GetVisible());
  EXPECT_EQ(menu->Position()->X(), 10);
  // Losing the focus to another control hides the menu without any mouse event.
  edit->SetFocus();
  EXPECT_FALSE(menu->GetVisible());

  // Alone in its root, the menu still lets go of the focus.
  delete edit;
  menu->PopUp(10, 10);
  root->MouseDown(nullptr, mbLeft, {}, 390, 290);
  EXPECT_FALSE(menu->GetVisible());
  EXPECT_EQ(root->FocusedControl(), nullptr);
}

// ---- Custom control ------------------------------------------------------------------------

TEST_F(GuiCompound, AChangedBitmapIsUploadedAfterTheInvalidFramesIntoAPowerOfTwoTexture) {
  auto* custom = Make<TGLCustomControl>(10, 20, 40, 30, "");
  custom->SetMaxInvalidRenderCount(2);
  custom->Bitmap()->SetPixelFormat(pf32bit);
  custom->Bitmap()->SetSize(100, 50);
  ASSERT_TRUE(custom->BitmapChanged());
  // With a limit of 2, two frames pass with the change still pending, and the third one uploads
  // it.
  for (int frame = 1; frame <= 2; ++frame) {
    Render(custom);
    EXPECT_EQ(custom->InternalBitmap(), nullptr) << frame;
    EXPECT_TRUE(custom->BitmapChanged()) << frame;
  }
  gl.ClearLog();
  Render(custom);
  ASSERT_NE(custom->InternalBitmap(), nullptr);
  EXPECT_FALSE(custom->BitmapChanged());
  // 100 x 50 is rounded up to the next powers of two, 128 x 64. The bitmap fills 100 / 128 = 50 /
  // 64 = 0.78125 of each side; the fraction is exact in a float, so it can be compared directly.
  EXPECT_EQ(custom->InternalBitmap()->Width(), 128);
  EXPECT_EQ(custom->InternalBitmap()->Height(), 64);
  EXPECT_EQ(custom->XTexCoord(), 0.78125f);
  EXPECT_EQ(custom->YTexCoord(), 0.78125f);
  EXPECT_TRUE(custom->Material()->Texture().Enabled());
  // The quad over the whole area shows the bitmap's part of the texture.
  const std::vector<std::string> corners = gl.CallsOf("glTexCoord2f");
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_EQ(TwoFloats(corners[0]), std::make_pair(0.78125f, -0.78125f));
  EXPECT_EQ(TwoFloats(corners[2]), std::make_pair(0.0f, 0.0f));
  const std::vector<std::string> vertices = gl.CallsOf("glVertex2f");
  ASSERT_EQ(vertices.size(), 4u);
  // The vertices pair with the texture corners above: the first is the right top corner of the 40
  // x 30 area, and the third, opposite to it, is at the left bottom.
  EXPECT_EQ(TwoFloats(vertices[0]), std::make_pair(40.0f, 0.0f));
  EXPECT_EQ(TwoFloats(vertices[2]), std::make_pair(0.0f, -30.0f));

  // Without a delay the next change goes up at once; centred, the quad is
  // about the control's corner.
  custom->SetMaxInvalidRenderCount(0);
  custom->SetCentered(true);
  // The handler changes the bitmap during the drawing itself, and the new size must reach the
  // texture in that same frame: 20 x 10 goes into a texture 32 wide.
  custom->OnRender = [](TGLCustomControl*, TBitmap* bitmap) { bitmap->SetSize(20, 10); };
  gl.ClearLog();
  Render(custom);
  EXPECT_EQ(custom->InternalBitmap()->Width(), 32);
  EXPECT_EQ(custom->XTexCoord(), 20.0f / 32);
  // Centred, the first corner lies half the control's size from its origin: 40 / 2 and 30 / 2. The
  // quad keeps the control's size, not the new bitmap's.
  EXPECT_EQ(TwoFloats(gl.CallsOf("glVertex2f")[0]), std::make_pair(20.0f, 15.0f));
}

TEST_F(GuiCompound, AMenuAndABitmapReadFromASceneFitAndUploadOnTheirFirstFrame) {
  SceneUnitInitialization();
  GuiConcreteControlsUnitInitialization();
  // The layout and font need names, since a stream stores references to other components by name.
  layout->SetName(QStringLiteral("Skin"));
  font->SetName(QStringLiteral("Font"));
  auto* stage = new TGLStage(owner.get());
  auto* menu = new TGLPopupMenu(owner.get());
  menu->SetName(QStringLiteral("Menu"));
  stage->Objects()->AddChild(menu);
  menu->SetWidth(80);
  menu->SetHeight(100);
  menu->SetGuiLayoutName(QStringLiteral("Menu"));
  menu->SetGuiLayout(layout);
  menu->SetBitmapFont(font);
  menu->SetMenuItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  auto* custom = new TGLCustomControl(owner.get());
  custom->SetName(QStringLiteral("Custom"));
  stage->Objects()->AddChild(custom);
  custom->SetWidth(40);
  custom->SetHeight(30);
  custom->SetGuiLayout(layout);
  custom->Bitmap()->SetPixelFormat(pf32bit);
  custom->Bitmap()->SetSize(100, 50);
  // The colour depends on both x and y and differs by channel, so swapped axes, rows or channels
  // show up as wrong pixels. The values stay within a byte: at most 198, 245 and 200.
  auto pixel = [](int x, int y) { return qRgb(x * 2, y * 5, 200 - x); };
  for (int y = 0; y < 50; ++y) {
    auto* row = reinterpret_cast<QRgb*>(custom->Bitmap()->ScanLine(y));
    for (int x = 0; x < 100; ++x) row[x] = pixel(x, y);
  }
  TMemoryStream stream;
  stage->SaveToStream(stream);
  // Writing leaves the stream at its end; reading has to start from the beginning.
  stream.SetPosition(0);
  stage->LoadFromStream(stream);

  // Looked up again by name, so the checks below do not depend on pointers taken before the load.
  auto* readMenu = dynamic_cast<TGLPopupMenu*>(owner->FindComponent(QStringLiteral("Menu")));
  auto* readCustom = dynamic_cast<TGLCustomControl*>(owner->FindComponent(QStringLiteral("Custom")));
  ASSERT_TRUE(readMenu && readCustom);
  // Loading keeps the stored height; fitting the items has to wait for the first drawing, when the
  // ends of the skin are known.
  EXPECT_EQ(readMenu->Height(), 100);
  Render(readMenu);
  EXPECT_EQ(readMenu->Height(), 58) << "three items of a 16-pixel font between 5-pixel ends";
  Render(readMenu);
  EXPECT_EQ(readMenu->RenderStatus()[GLAlCenter].Y2 - readMenu->RenderStatus()[GLAlCenter].Y1, 48);

  EXPECT_EQ(readCustom->InternalBitmap(), nullptr);
  Render(readCustom);
  ASSERT_NE(readCustom->InternalBitmap(), nullptr);
  EXPECT_EQ(readCustom->InternalBitmap()->Width(), 128);
  EXPECT_EQ(readCustom->InternalBitmap()->Height(), 64);
  EXPECT_EQ(readCustom->XTexCoord(), 0.78125f);
  const QImage& uploaded = readCustom->InternalBitmap()->Image();
  int wrong = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x)
      if ((uploaded.pixel(x, y) & 0xFFFFFF) != (pixel(x, y) & 0xFFFFFF)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

TEST_F(GuiCompound, ACustomControlsFailingSkinShowsItsOwnBoxOnceUntilTheLayoutChangesAndThePictureStillDraws) {
  auto* custom = Make<TGLCustomControl>(10, 20, 40, 30, "Knob");
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(IDOK);
  // The replacement draws nothing, but glBegin is still recorded, so quads are counted by glBegin
  // instead of by vertices.
  ThreadGLFunctions().Vertex2f.Bind(&FailingVertex2f);
  for (int frame = 0; frame < 2; ++frame) {
    // Armed anew for each frame: the skin fails both times, yet the second failure must not open
    // another box.
    vertexFailureArmed = true;
    gl.ClearLog();
    Render(custom);
    EXPECT_FALSE(vertexFailureArmed) << "the skin was drawn";
    // One glBegin for the skin that broke off and one for the picture, so the failure did not end
    // the control's drawing.
    EXPECT_EQ(gl.CountOf("glBegin"), 2u) << "the picture quad after the skin";
  }
  std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Caption, QStringLiteral("Exception in TGLCustomControl InternalRender function"));
  EXPECT_EQ(shown[0].Text, QStringLiteral("skin broke"));
  // A new look may fail anew.
  TDialogScript::QueueAnswer(IDOK);
  // A layout change lets the next failure be reported again. Both queued answers are then used up,
  // which shows that exactly two boxes were opened.
  layout->NotifyChange(layout);
  vertexFailureArmed = true;
  Render(custom);
  EXPECT_EQ(TDialogScript::Shown().size(), 2u);
  EXPECT_EQ(TDialogScript::Pending(), 0);
}

// ---- Texts and pictures ----------------------------------------------------------------------

TEST_F(GuiCompound, ALabelPlacesItsCaptionByAlignmentAndLayout) {
  auto* label = Make<TGLLabel>(0, 0, 100, 40, "");
  label->SetBitmapFont(font);
  label->SetCaption(QStringLiteral("AB"));
  // "AB" is 16 + 1 + 16 = 33 pixels wide and 16 high.
  struct TCase {
    TAlignment alignment;
    TGLTextLayout layout;
    float x, top;
  };
  // x is 0, the width less the text's 33, or half the width less half the text, with 33 / 2 cut to
  // 16. The tops are negative downwards: centred, half the height of 40 less half the text's 16
  // gives -12; at the bottom, -40 + 16 = -24.
  const TCase cases[] = {
      {taLeftJustify, tlTop, 0, 0},
      {taRightJustify, tlCenter, 100 - 33, -20 + 8},
      {taCenter, tlBottom, 50 - 16, -40 + 16},
  };
  for (const TCase& c : cases) {
    label->SetAlignment(c.alignment);
    label->SetTextLayout(c.layout);
    gl.ClearLog();
    Render(label);
    const std::vector<std::string> vertices = gl.CallsOf("glVertex2f");
    // Two glyphs of four corners each; the first vertex is the top left of the "A".
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_EQ(TwoFloats(vertices[0]), std::make_pair(c.x, c.top)) << c.alignment << " " << c.layout;
  }
}

TEST_F(GuiCompound, AnEditTooNarrowForAnyCharacterDrawsNoText) {
  auto* edit = Make<TGLEdit>(0, 0, 100, 20, "");
  edit->SetBitmapFont(font);
  edit->SetCaption(QStringLiteral("ABC"));
  gl.ClearLog();
  Render(edit);
  EXPECT_EQ(Glyphs().size(), 3u);
  // The text gets the width less 2 pixels. 15 leaves 13, too few for a 16-pixel glyph, 2 leaves
  // nothing and 1 gives a negative width; none of them may draw a glyph or loop on.
  for (float width : {1.0f, 2.0f, 15.0f}) {
    edit->SetWidth(width);
    gl.ClearLog();
    Render(edit);
    EXPECT_EQ(Glyphs().size(), 0u) << width;
  }
  edit->SetWidth(40);
  gl.ClearLog();
  Render(edit);
  // "AB" needs 33 of the 38 pixels; with "C" it would be 33 + 1 + 16 = 50.
  EXPECT_EQ(Glyphs().size(), 2u) << "AB fit into 38 pixels";
}

TEST_F(GuiCompound, AButtonPictureIsOneQuadOfLogicSizeAndNoneWithoutATextureSize) {
  auto* button = Make<TGLButton>(0, 0, 40, 20, "");
  TGLTexture& texture = button->BitBtn()->Texture();
  texture.SetDisabled(false);
  gl.ClearLog();
  Render(button);
  // The texture corners are found by dividing by the texture's size, so without a size no quad is
  // drawn.
  EXPECT_EQ(gl.CountOf("glVertex2f"), 0u) << "a texture without a picture has no size";

  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(4, 4);
  texture.Assign(&picture);
  button->SetLogicWidth(17);
  button->SetLogicHeight(9);
  button->SetXOffset(2);
  button->SetYOffset(3);
  gl.ClearLog();
  Render(button);
  const std::vector<std::string> vertices = gl.CallsOf("glVertex2f");
  const std::vector<std::string> corners = gl.CallsOf("glTexCoord2f");
  ASSERT_EQ(vertices.size(), 4u);
  ASSERT_EQ(corners.size(), 4u);
  // The quad spans the logic size less 1, 16 x 8. The x offset is subtracted and the y offset
  // added, so x runs from -2 to 14 and y from 3 down to -5.
  const std::pair<float, float> expectedVertices[] = {{-2, 3}, {-2, -5}, {14, -5}, {14, 3}};
  // 16 / 4 = 4 and 8 / 4 = 2: the picture keeps its own pixel size and repeats over the quad
  // instead of being stretched.
  const std::pair<float, float> expectedCorners[] = {{0, 0}, {0, -2}, {4, -2}, {4, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(TwoFloats(vertices[i]), expectedVertices[i]) << i;
    EXPECT_EQ(TwoFloats(corners[i]), expectedCorners[i]) << i;
  }
  // The picture's texture goes with the button's GL objects.
  ASSERT_EQ(gl.CountOf("glGenTextures"), 1u);
  gl.ClearLog();
  button->DestroyHandle();
  EXPECT_EQ(gl.CountOf("glDeleteTextures"), 1u);
}

TEST_F(GuiCompound, ACheckBoxDrawsItsCheckedSkinFoundAgainWhenTheLayoutChanges) {
  // Normal: "Knob", whose 4 x 4 picture tiles 5 x 5 times over the box;
  // checked: a component the layout does not hold yet.
  auto* box = Make<TGLCheckBox>(0, 0, 20, 20, "Knob");
  box->SetGuiLayoutNameChecked(QStringLiteral("Ticked"));
  // A name the layout does not hold gives null, but the name is kept, so the component can be
  // found once it is added.
  EXPECT_EQ(box->GuiCheckedComponent(), nullptr);
  auto drawnVertices = [&] {
    gl.ClearLog();
    Render(box);
    return gl.CountOf("glVertex2f");
  };
  EXPECT_EQ(drawnVertices(), 25u * 4);
  box->SetChecked(true);
  // A checked box without its checked skin draws nothing; it does not fall back to the normal one.
  EXPECT_EQ(drawnVertices(), 0u) << "no checked skin yet";
  // A 10 x 10 picture: 2 x 2 tiles.
  TGLGuiComponent* ticked = layout->GuiComponents()->Add();
  ticked->SetName(QStringLiteral("Ticked"));
  AddElement(ticked, GLAlCenter, 10, 10);
  // The notification makes the box look its skin names up again; after it the 20 x 20 box takes 2
  // x 2 tiles of 10 pixels.
  layout->NotifyChange(layout);
  EXPECT_EQ(box->GuiCheckedComponent(), ticked);
  EXPECT_EQ(drawnVertices(), 4u * 4);
  box->SetChecked(false);
  EXPECT_EQ(drawnVertices(), 25u * 4);
}

TEST_F(GuiCompound, AGridPassesANewLayoutToItsBarAndHearsItsRows) {
  auto* grid = Make<TGLStringGrid>(0, 0, 120, 40, "Menu");
  auto* bar = Make<TGLScrollbar>(0, 0, 10, 10, "Bar");
  grid->SetScrollbar(bar);
  TGLGuiLayout other(nullptr);
  grid->SetGuiLayout(&other);
  // The linked bar has a layout of its own and follows the grid to the new one.
  EXPECT_EQ(bar->GuiLayout(), &other);
  // A bar without a layout is left without one.
  bar->SetGuiLayout(nullptr);
  // This also takes the grid off the local layout before that is destroyed at the end of the test;
  // the bar has left it already.
  grid->SetGuiLayout(layout);
  EXPECT_EQ(bar->GuiLayout(), nullptr);

  grid->SetText(QStringLiteral("A"));
  Render(grid);
  // Drawing clears the flag, so the flag found set below can only come from the change to the row.
  ASSERT_FALSE(grid->ReBuildGui());
  grid->Row(0)->Add(QStringLiteral("B"));
  EXPECT_TRUE(grid->ReBuildGui()) << "a changed row rebuilds the grid";
  grid->SetScrollbar(nullptr);
}

TEST_F(GuiCompound, AButtonPictureComesFromTheLibraryMaterialItsBitBtnNames) {
  auto* button = Make<TGLButton>(0, 0, 40, 20, "");
  TGLMaterialLibrary library(nullptr);
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSize(8, 4);
  TGLLibMaterial* item = library.AddTextureMaterial(QStringLiteral("icon"), &picture);
  ASSERT_NE(item, nullptr);
  button->BitBtn()->SetMaterialLibrary(&library);
  button->BitBtn()->SetLibMaterialName(QStringLiteral("icon"));
  button->SetLogicWidth(5);
  button->SetLogicHeight(3);
  gl.ClearLog();
  Render(button);
  const std::vector<std::string> corners = gl.CallsOf("glTexCoord2f");
  ASSERT_EQ(corners.size(), 4u);
  // The logic size less 1 is 4 x 2 pixels, divided by the library picture's 8 x 4, so the size
  // used is that of the named material's texture.
  EXPECT_EQ(TwoFloats(corners[2]), std::make_pair(4.0f / 8, -2.0f / 4));
  // The library is a local and goes before the button, which lives until TearDown, so the button
  // has to let go of it first.
  button->BitBtn()->SetMaterialLibrary(nullptr);
}

TEST_F(GuiCompound, CaptionsAreCentredOrPlacedInTheirRegionsInTheirColours) {
  // The "Menu" skin: a top region 5 high, a centre from 5 to height - 5.
  // "AB" is 33 pixels wide and 16 high.
  auto* button = Make<TGLButton>(0, 0, 60, 30, "Menu");
  button->SetBitmapFont(font);
  button->SetCaption(QStringLiteral("AB"));
  // Colours are written as blue, green, red from the high byte down, so 0x0000FF is red and is
  // expected as (1, 0, 0), and 0x00FFFF is yellow.
  button->SetDefaultColor(0x0000FF);
  button->SetFocusedColor(0x00FF00);
  button->SetAlphaChannel(0.5f);
  auto* label = Make<TGLAdvancedLabel>(0, 0, 80, 40, "");
  label->SetBitmapFont(font);
  label->SetCaption(QStringLiteral("A"));
  label->SetDefaultColor(0xFF0000);
  label->SetFocusedColor(0x00FF00);
  auto* form = Make<TGLForm>(0, 0, 100, 60, "Menu");
  form->SetBitmapFont(font);
  form->SetCaption(QStringLiteral("AB"));
  form->SetTitleColor(0x00FFFF);
  form->SetAlphaChannel(0.25f);
  struct TCase {
    TGLBaseComponent* control;
    TGLFocusControl* focus;
    std::string colour;
    std::pair<float, float> corner;
  };
  // The halves that occur, 13.5, 33.5 and 7.5, round to 14, 34 and 8 both when halves go away from
  // zero and when they go to the even number, so these cases do not tell the two rules apart.
  const TCase cases[] = {
      // Centred in the centre region (0, 5) .. (60, 25): x = round(27 / 2),
      // y = round(-(30 - 16) / 2) + 2; the alpha is the control's.
      {button, nullptr, "glColor4fv((1, 0, 0, 0.5))", {14, -5}},
      {button, button, "glColor4fv((0, 1, 0, 0.5))", {14, -5}},
      // x = 8, y = 1 - (40 - 16) / 2, without a skin.
      {label, nullptr, "glColor4fv((0, 0, 1, 1))", {8, -11}},
      {label, label, "glColor4fv((0, 1, 0, 1))", {8, -11}},
      // Centred over the top region (0, 0) .. (100, 5): x = round(67 / 2),
      // y = round(2 - (5 - 16) / 2).
      {form, nullptr, "glColor4fv((1, 1, 0, 0.25))", {34, 8}},
  };
  for (const TCase& c : cases) {
    if (c.focus)
      c.focus->SetFocus();
    else
      root->SetFocusedControl(nullptr);
    // Cleared after the focus change, so the log holds only the calls of the drawing being
    // checked.
    gl.ClearLog();
    Render(c.control);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u) << c.colour;
    EXPECT_EQ(texts[0].first, c.colour);
    EXPECT_EQ(texts[0].second, c.corner) << c.colour;
  }
}

}  // namespace gui_compound_test
