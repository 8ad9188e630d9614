// Report shapes: grid snapping, the fresh shape, node editing with its
// normalisation, rotation, placement from the host's zoom and scroll
// positions, and hit tests.

#include "report/shape_mod.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace shape_mod_test {
namespace {

// A host made of plain fields, so a test sets zoom, scroll and grid directly. It must do so before
// the call that reads them. GripsFollow keeps the addresses in call order, which lets a test check
// both which shape reported a change and how often.
class FakeShapeHost final : public IShapeHost {
public:
  long double KMashtab() const override { return k; }
  int HorzScrollPosition() const override { return horz; }
  int VertScrollPosition() const override { return vert; }
  void GripsFollow(TShapeMod& shape) override { followed.push_back(&shape); }
  int NodeGridStep() const override { return grid; }

  long double k = 1;
  // A step of 1 leaves whole coordinates as they are, so node edits land exactly where a test puts
  // them unless it raises the step.
  int grid = 1;
  int horz = 0;
  int vert = 0;
  std::vector<TShapeMod*> followed;
};

using Nodes = std::vector<TPoint>;

class ShapeNodes : public ::testing::Test {
protected:
  // Gives a control of 65 x 65 pixels whose nodes are still the constructor's triangle (16, 48),
  // (32, 16), (48, 48), the figure the node tests below start from. ReCalcM comes after SetBounds
  // because it derives Lm, Tm, Rm and Bm from the bounds and from the host's zoom and scroll,
  // which must be set by then.
  std::unique_ptr<TShapeMod> MakeShape(TShapeModType kind, int left = 100, int top = 200) {
    auto shape = std::make_unique<TShapeMod>(nullptr, &host);
    shape->ShapeRec.ShapeType = kind;
    shape->SetShape(kind);
    shape->SetBounds(left, top, 65, 65);
    shape->ReCalcM();
    return shape;
  }

  FakeShapeHost host;
};

TEST(SnapToGrid, RoundsToTheStepHalfTowardZero) {
  struct Case {
    int value, step, expected;
  };
  // A positive value goes up only when the remainder is more than half the step: 10 at 4 leaves 2
  // and gives 8, 11 leaves 3 and gives 12. A negative value drops its remainder, so -11 at 4 gives
  // -8. Step 0 returns the value unchanged. The largest int leaves 7 at step 20 and goes down, so
  // the result stays in range.
  const Case cases[] = {{10, 4, 8},  {11, 4, 12}, {-11, 4, -8}, {9, 1, 9},   {5, 2, 4},  {7, 4, 8},
                        {-7, 5, -5}, {7, 2, 6},   {-8, 5, -5},  {-12, 4, -12}, {0, 20, 0}, {3, 0, 3},
                        {2147483647, 20, 2147483640}};
  for (const Case& c : cases)
    EXPECT_EQ(SnapToGrid(c.value, c.step), c.expected) << c.value << " step " << c.step;
}

TEST_F(ShapeNodes, AFreshShapeHoldsTheTriangle) {
  TShapeMod shape(nullptr);
  EXPECT_EQ(shape.Width(), 65);
  EXPECT_EQ(shape.Height(), 65);
  EXPECT_EQ(shape.ShapeRec.CountPoly, 3);
  // The nodes stand at a quarter, half and three quarters of 65, cut to whole numbers: 16, 32 and
  // 48.
  EXPECT_EQ(shape.ShapeRec.PPoly, (Nodes{{16, 48}, {32, 16}, {48, 48}}));
  EXPECT_EQ(shape.ShapeRec.Poly_Width, 65);
  EXPECT_EQ(shape.ShapeRec.Poly_Height, 65);
  EXPECT_TRUE(shape.isFontSizeChange);
  EXPECT_EQ(shape.EditingPolyPoint, 0);
  EXPECT_FALSE(shape.isDrawWithXY);
}

TEST_F(ShapeNodes, ResetGivesTheFileDefaultsAndKeepsBold) {
  TShapeMod shape(nullptr);
  // Bold and italic are both raised beforehand, so the checks can tell the flag that survives the
  // reset from the one that is cleared.
  shape.ShapeRec.FontBold = true;
  shape.ShapeRec.FontItalic = true;
  shape.ShapeRec.ShapeType = stText;
  shape.ResetShapeRec(7);
  const TShapeRec& r = shape.ShapeRec;
  EXPECT_EQ(r.Num, 7);
  EXPECT_EQ(r.ShapeType, stRectangle);
  EXPECT_EQ(r.PenSize, 1);
  EXPECT_EQ(r.PenColor, clBlack);
  EXPECT_EQ(r.BrushColor, 0xFFFFFF);
  EXPECT_EQ(r.BrushStyle, bsSolid);
  EXPECT_EQ(r.CountPoly, 0);
  EXPECT_EQ(r.FontHeight, 12);
  EXPECT_EQ(r.FontWidth, 6);
  EXPECT_EQ(r.FontWeight, 300);
  EXPECT_TRUE(r.FontBKMode);
  EXPECT_FALSE(r.FontItalic);
  EXPECT_TRUE(r.FontBold);
  EXPECT_EQ(r.FontFaceName, QStringLiteral("Tahoma"));
}

TEST_F(ShapeNodes, DeletingNeverGoesBelowTwoNodes) {
  auto shape = MakeShape(stPoligon);
  // Mode 2 deletes. The mode is set before SelectNearPoint because the selection depends on it:
  // here one node is chosen, in mode 3 a pair. RunEditPolyPoint then acts on what was selected.
  shape->EditingPolyPoint = 2;
  shape->SelectNearPoint(32, 17);
  EXPECT_EQ(shape->SelectPoint0, 1);
  shape->RunEditPolyPoint(32, 17);
  EXPECT_EQ(shape->ShapeRec.CountPoly, 2);
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{0, 0}, {32, 0}}));
  // The two nodes were at y 48 from x 16: the control moved there.
  EXPECT_EQ(shape->Left(), 116);
  EXPECT_EQ(shape->Top(), 248);
  EXPECT_EQ(shape->Width(), 32);

  shape->SelectNearPoint(0, 0);
  EXPECT_EQ(shape->SelectPoint0, 0);
  // The node is still selectable with two left; it is the edit that declines, so nodes and
  // selection can disagree about whether anything will happen.
  shape->RunEditPolyPoint(0, 0);
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{0, 0}, {32, 0}}));

  // Too far from every node: nothing is chosen.
  shape->SelectNearPoint(16, 30);
  EXPECT_EQ(shape->SelectPoint0, -1);
}

TEST_F(ShapeNodes, AddingGoesInFrontNearTheFirstNodeAndAtTheEndElsewhere) {
  struct Case {
    const char* name;
    TPoint click;
    Nodes nodes;
    TRect bounds;
  };
  // Each result is the edited list less its smallest x and y, and the control moves by the same
  // amount. The click (20, 50) goes in front of (16, 48), (32, 16), (48, 48); taking off (16, 16)
  // gives (4, 34), (0, 32), (16, 0), (32, 32), and the control goes from (100, 200) to (116, 216).
  // A click on the last node adds a repeat, which is dropped, yet the list is still normalised.
  const Case cases[] = {
      {"near node 0", {20, 50}, {{4, 34}, {0, 32}, {16, 0}, {32, 32}}, Bounds(116, 216, 32, 34)},
      {"9 units from node 0", {16, 57}, {{0, 41}, {0, 32}, {16, 0}, {32, 32}}, Bounds(116, 216, 32, 41)},
      {"10 units from node 0", {16, 58}, {{0, 32}, {16, 0}, {32, 32}, {0, 42}}, Bounds(116, 216, 32, 42)},
      {"elsewhere", {60, 20}, {{0, 32}, {16, 0}, {32, 32}, {44, 4}}, Bounds(116, 216, 44, 32)},
      {"on the last node", {48, 48}, {{0, 32}, {16, 0}, {32, 32}}, Bounds(116, 216, 32, 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = MakeShape(stPolyline);
    // The host outlives the cases, so the list is emptied after the shape is set up; the check
    // below then demands exactly one report for the edit.
    host.followed.clear();
    shape->EditingPolyPoint = 1;
    shape->SelectNearPoint(c.click.X, c.click.Y);
    EXPECT_EQ(shape->SelectPoint1, -1);
    shape->RunEditPolyPoint(c.click.X, c.click.Y);
    EXPECT_EQ(shape->ShapeRec.PPoly, c.nodes);
    EXPECT_EQ(shape->ShapeRec.CountPoly, static_cast<int>(c.nodes.size()));
    EXPECT_EQ(Bounds(shape->Left(), shape->Top(), shape->Width(), shape->Height()), c.bounds);
    EXPECT_EQ(shape->ShapeRec.Lm, c.bounds.Left);
    EXPECT_EQ(shape->ShapeRec.Bm, c.bounds.Bottom);
    // The reference size follows the new bounds, so a later ResizePoly starts from a factor of 1.
    EXPECT_EQ(shape->ShapeRec.Poly_Width, c.bounds.Width());
    EXPECT_EQ(host.followed, std::vector<TShapeMod*>{shape.get()});
  }
}

TEST_F(ShapeNodes, AddingToTwoNodesAlwaysAppends) {
  auto shape = MakeShape(stPolyline);
  shape->ShapeRec.PPoly = {{0, 0}, {30, 0}};
  shape->EditingPolyPoint = 1;
  shape->SelectNearPoint(1, 1);
  // The click is about 5 units from node 0, near enough to go in front of a longer list, but with
  // two nodes it goes to the end.
  shape->RunEditPolyPoint(1, 5);
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{0, 0}, {30, 0}, {1, 5}}));
}

TEST_F(ShapeNodes, InsertingOnASegmentAndOnTheClosingSegment) {
  auto shape = MakeShape(stPoligon);
  shape->EditingPolyPoint = 3;
  shape->SelectNearPoint(24, 32);
  EXPECT_EQ(shape->SelectPoint0, 0);
  EXPECT_EQ(shape->SelectPoint1, 1);
  // The new node takes the place of the pair's second index, 1, and the later nodes move up.
  shape->RunEditPolyPoint(24, 32);
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{0, 32}, {8, 16}, {16, 0}, {32, 32}}));

  // The closing segment, as the automatic choice takes it: the node goes last.
  auto closing = MakeShape(stPoligon);
  closing->SetModeEditPolyPoint(32, 48, false);
  EXPECT_EQ(closing->EditingPolyPoint, 3);
  EXPECT_EQ(closing->SelectPoint0, 2);
  // The second index equals the node count, one past the last node, so inserting there is the same
  // as appending.
  EXPECT_EQ(closing->SelectPoint1, 3);
  closing->RunEditPolyPoint(32, 48);
  EXPECT_EQ(closing->ShapeRec.PPoly, (Nodes{{0, 32}, {16, 0}, {32, 32}, {16, 32}}));

  // Chosen by SelectNearPoint the closing pair is (0, last): appended too.
  auto viaSelect = MakeShape(stPoligon);
  viaSelect->EditingPolyPoint = 3;
  viaSelect->SelectNearPoint(40, 48);
  EXPECT_EQ(viaSelect->SelectPoint0, 0);
  // The pair (0, 2) is not adjacent in the list. Inserting at index 1 would put the node between
  // the wrong neighbours, so this pair needs its own handling.
  EXPECT_EQ(viaSelect->SelectPoint1, 2);
  viaSelect->RunEditPolyPoint(40, 48);
  EXPECT_EQ(viaSelect->ShapeRec.PPoly, (Nodes{{0, 32}, {16, 0}, {32, 32}, {24, 32}}));
}

TEST_F(ShapeNodes, TheModeIsChosenFromWhereThePointerIs) {
  struct Case {
    TPoint at;
    bool force;
    int mode;
  };
  // On a segment gives 3, inserting; 12 units below the last node gives 1, adding; far from
  // everything gives 0, or 4, moving, when forced. The mode starts at 2, so a result of 0 shows
  // that the old mode was replaced.
  const Case cases[] = {{{24, 32}, false, 3}, {{48, 60}, false, 1}, {{100, 100}, false, 0}, {{100, 100}, true, 4}};
  for (const Case& c : cases) {
    auto shape = MakeShape(stPolyline);
    shape->EditingPolyPoint = 2;
    shape->SetModeEditPolyPoint(c.at.X, c.at.Y, c.force);
    EXPECT_EQ(shape->EditingPolyPoint, c.mode) << c.at.X << "," << c.at.Y;
  }
}

TEST_F(ShapeNodes, MovedNodesSnapToTheGridAndRepeatsAreDropped) {
  auto shape = MakeShape(stPoligon);
  host.grid = 5;
  shape->EditingPolyPoint = 4;
  shape->SelectNearPoint(33, 15);
  EXPECT_EQ(shape->SelectPoint0, 1);
  // Only the moved node snaps, and it does so before the shift by (16, 20); that is why its final
  // x is 39 and no multiple of 5.
  shape->RunEditPolyPoint(53, 22);
  // (53, 22) snaps to (55, 20); the smallest coordinates become 0.
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{0, 28}, {39, 0}, {32, 28}}));

  // Moved onto its neighbour, the node is dropped.
  host.grid = 1;
  shape->SelectNearPoint(39, 0);
  shape->RunEditPolyPoint(32, 28);
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{0, 0}, {32, 0}}));
  EXPECT_EQ(shape->ShapeRec.CountPoly, 2);
}

TEST_F(ShapeNodes, NormalisingFollowsTheZoom) {
  host.k = 2;
  auto shape = MakeShape(stPoligon, 40, 60);
  shape->EditingPolyPoint = 2;
  // The arguments are in node units, not pixels: (32, 16) finds node 1 at zoom 2 as well. The
  // shift of (16, 48) units then moves the control by 32 and 96 pixels, and Lm becomes 72 / 2 =
  // 36.
  shape->SelectNearPoint(32, 16);
  shape->RunEditPolyPoint(32, 16);
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{0, 0}, {32, 0}}));
  EXPECT_EQ(shape->Left(), 40 + 32);
  EXPECT_EQ(shape->Top(), 60 + 96);
  EXPECT_EQ(shape->Width(), 64);
  EXPECT_EQ(shape->ShapeRec.Lm, 36);
  EXPECT_EQ(shape->ShapeRec.Tm, 78);
}

TEST_F(ShapeNodes, AnEmptyNodeSetLeavesTheControlAsItIs) {
  auto shape = MakeShape(stPolyline);
  shape->ShapeRec.PPoly.clear();
  shape->ShapeRec.CountPoly = 0;
  // With no nodes the extremes are all zero and the bounds are left alone, so starting values of a
  // search for the smallest and largest never reach the control.
  const TPolyExtremes e = shape->ResizeRectForPolyPoint();
  EXPECT_EQ(e.MinX, 0);
  EXPECT_EQ(e.MaxY, 0);
  EXPECT_EQ(Bounds(shape->Left(), shape->Top(), shape->Width(), shape->Height()), Bounds(100, 200, 65, 65));
  shape->EditingPolyPoint = 2;
  shape->SelectNearPoint(3, 3);
  shape->RunEditPolyPoint(3, 3);
  EXPECT_EQ(Bounds(shape->Left(), shape->Top(), shape->Width(), shape->Height()), Bounds(100, 200, 65, 65));
}

TEST_F(ShapeNodes, ResizePolyScalesToTheControl) {
  auto shape = MakeShape(stPoligon);
  shape->ShapeRec.PPoly = {{0, 0}, {10, 5}, {20, 10}};
  shape->ShapeRec.Poly_Width = 20;
  shape->ShapeRec.Poly_Height = 10;
  shape->SetBounds(100, 200, 50, 15);
  shape->ResizePoly(true);
  // 10 x 2.5 = 25 and 5 x 1.5 = 7.5 round to 25 and 8 (halves to even).
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{0, 0}, {25, 8}, {50, 15}}));
  EXPECT_EQ(shape->ShapeRec.Poly_Width, 50);
  EXPECT_EQ(shape->ShapeRec.Poly_Height, 15);
  shape->SetBounds(100, 200, 100, 30);
  // With false the nodes stay and only the reference size is taken over, so the next scaling
  // counts from 100 x 30.
  shape->ResizePoly(false);
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{0, 0}, {25, 8}, {50, 15}}));
  EXPECT_EQ(shape->ShapeRec.Poly_Width, 100);

  // Other kinds keep their reference size.
  auto rectangle = MakeShape(stRectangle);
  rectangle->SetBounds(0, 0, 10, 10);
  rectangle->ResizePoly(false);
  EXPECT_EQ(rectangle->ShapeRec.Poly_Width, 65);
}

TEST_F(ShapeNodes, SpinningTurnsNodesAboutTheCentreAndTextToTheDirection) {
  auto shape = MakeShape(stPoligon);
  // A quarter turn clockwise on the screen about (32, 32), where an offset (x, y) becomes (-y, x):
  // (16, 48) is (-16, 16) from the centre and lands at (16, 16). The nodes are not shifted to zero
  // here. A direction of (0, 0) has no angle and changes nothing.
  shape->SpinPoly(0, 1);
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{16, 16}, {48, 32}, {16, 48}}));
  shape->SpinPoly(0, 0);
  EXPECT_EQ(shape->ShapeRec.PPoly, (Nodes{{16, 16}, {48, 32}, {16, 48}}));

  struct Case {
    int dx, dy, degrees;
  };
  // Screen y grows downwards while angles count counterclockwise, so (0, 8) is 270. (1000, 1) is
  // about 359.94 degrees, which rounds to 360 and must wrap to 0.
  const Case cases[] = {{8, -8, 45}, {0, 8, 270}, {-8, 0, 180}, {8, 0, 0}, {0, -8, 90}, {1000, 1, 0}, {8, 8, 315}};
  auto text = MakeShape(stText);
  for (const Case& c : cases) {
    // A value outside the table shows that the angle is replaced by the direction, not added to
    // it.
    text->ShapeRec.FontEscapement = 77;
    text->SpinText(c.dx, c.dy);
    EXPECT_EQ(text->ShapeRec.FontEscapement, c.degrees) << c.dx << "," << c.dy;
  }
  text->SpinText(0, 0);
  EXPECT_EQ(text->ShapeRec.FontEscapement, 315);
}

TEST_F(ShapeNodes, PlacementAndHitTestsFollowTheHost) {
  host.k = 2;
  host.horz = 10;
  host.vert = 20;
  auto shape = MakeShape(stRectangle, 30, 40);
  // (30 + 10) / 2: the scroll position is added in pixels before the zoom is divided out. The
  // right edge is 20 + 65 / 2 = 52.5.
  EXPECT_EQ(shape->ShapeRec.Lm, 20);
  EXPECT_EQ(shape->ShapeRec.Tm, 30);
  EXPECT_EQ(shape->ShapeRec.Rm, 52.5L);
  EXPECT_EQ(shape->ShapeRec.Bm, 62.5L);
  EXPECT_EQ(shape->ShapeRec.Wm, 32.5L);
  EXPECT_EQ(shape->ShapeRec.Hm, 32.5L);
  // The offset is rounded to whole units before it is multiplied by the zoom: 5.5 becomes 6 and
  // then 12, 0.4 becomes 0.
  EXPECT_EQ(shape->GetInsideCoord(25.5L, 30.4L), (TPoint{12, 0}));

  // Centre (round(36.25), round(46.25)) = (36, 46).
  struct Case {
    long double x, y;
    int delta;
  };
  // (39, 50) is 3 and 4 from the centre, so 5. A point exactly on the right and bottom edges still
  // counts as inside; anything beyond them, or a hidden shape, gives 10000.
  const Case cases[] = {{39, 50, 5}, {36, 46, 0}, {19.9L, 40, 10000}, {40, 62.6L, 10000}, {52.5L, 62.5L, 23}};
  for (const Case& c : cases)
    EXPECT_EQ(shape->GetDeltaToShape(c.x, c.y), c.delta) << static_cast<double>(c.x) << "," << static_cast<double>(c.y);
  shape->SetVisible(false);
  EXPECT_EQ(shape->GetDeltaToShape(36, 46), 10000);
}

TEST_F(ShapeNodes, APolylineIsHitOnItsSegments) {
  auto shape = MakeShape(stPolyline, 10, 20);
  // Node 0 (16, 48) to node 1 (32, 16): (24, 32) lies on it.
  EXPECT_EQ(shape->GetDeltaToShape(10 + 24, 20 + 32), 2);
  auto polygon = MakeShape(stPoligon, 10, 20);
  // A polygon is measured from its centre (42, 52) only.
  EXPECT_EQ(polygon->GetDeltaToShape(10 + 24, 20 + 32), 8);

  struct Case {
    int i, j, y, x;
    bool hit;
  };
  // The arguments run y before x. The steep segment 0-1 accepts a point 3 to the right of it, the
  // level segment 0-2 only 1 below. An index outside the list, 5 or -1, is answered with false.
  const Case cases[] = {
      {0, 1, 32, 24, true},   {0, 1, 32, 27, true},  {0, 1, 32, 28, false}, {0, 2, 49, 30, true},
      {0, 2, 50, 30, false},  {1, 2, 15, 31, true},  {0, 1, 47, 14, false}, {0, 5, 32, 24, false},
      {-1, 0, 48, 16, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shape->AtLine(c.i, c.j, c.y, c.x), c.hit) << c.i << "-" << c.j << " at " << c.x << "," << c.y;
}

}  // namespace
}  // namespace shape_mod_test
