// The grips around a selected report shape, worked with the toolkit's own
// mouse input: where each resize grip takes the shape's rectangle, how a
// stretched polygon keeps its figure, which grips a kind shows, turning a text
// and a polygon with the spin grip, and the size floor of a grip dragged past
// the opposite edge.

#include "platform/ui/forms.h"
#include "report/shape_mod.h"
#include "report/shape_mod_size.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace shape_mod_size_test {
namespace {

class FakeGripHost final : public IShapeHost, public IShapeGripHost {
public:
  long double KMashtab() const override { return k; }
  int HorzScrollPosition() const override { return 0; }
  int VertScrollPosition() const override { return 0; }
  void GripsFollow(TShapeMod&) override {}
  void GripChanged() override { ++changes; }
  void RepaintPicture() override {}
  void FitTextShape(TShapeMod& shape) override { fitted.push_back(shape.ShapeRec.FontEscapement); }
  void GripReleased(TShapeMod&) override { ++released; }

  long double k = 1;
  int changes = 0;
  int released = 0;
  std::vector<int> fitted;
};

class ShapeGrips : public ::testing::Test {
protected:
  void SetUp() override {
    form = TComponent::Create<TForm>(nullptr);
    form->SetBounds(0, 0, 900, 700);
    form->Show();
    grips = std::make_unique<TShapeModSizeAll>(form, form, &host);
  }
  void TearDown() override {
    grips.reset();
    form->Free();
  }

  TShapeMod* MakeShape(TShapeModType kind, int left, int top, int width, int height) {
    auto* shape = new TShapeMod(form, &host);
    shape->ShapeRec.ShapeType = kind;
    shape->SetShape(kind);
    shape->SetParent(form);
    shape->SetBounds(left, top, width, height);
    shape->ReCalcM();
    return shape;
  }

  // A press at the grip's centre, one move by (dx, dy), a release there.
  void DragGrip(TShapeModSizeType kind, int dx, int dy) {
    TShapeModSize* grip = grips->ModSize(kind);
    ASSERT_NE(grip, nullptr);
    SendMouse(*grip, maPress, mbLeft, true, false, 3, 3);
    SendMouse(*grip, maMove, mbLeft, true, false, 3 + dx, 3 + dy);
    SendMouse(*grip, maRelease, mbLeft, false, false, 3 + dx, 3 + dy);
  }

  // The spin grip pressed at its centre and the pointer moved (dx, dy) on the
  // screen: the press may move the grip under the pointer, so later positions
  // inside the grip count from where it went.
  void SpinBy(int dx, int dy) {
    TShapeModSize* grip = grips->ModSize(smsSpin);
    ASSERT_NE(grip, nullptr);
    const int left = grip->Left(), top = grip->Top();
    SendMouse(*grip, maPress, mbLeft, true, false, 3, 3);
    const int x = 3 - (grip->Left() - left) + dx, y = 3 - (grip->Top() - top) + dy;
    SendMouse(*grip, maMove, mbLeft, true, false, x, y);
    SendMouse(*grip, maRelease, mbLeft, false, false, x, y);
  }

  FakeGripHost host;
  TForm* form = nullptr;
  std::unique_ptr<TShapeModSizeAll> grips;
};

TEST_F(ShapeGrips, EachResizeGripMovesItsEdgesAndTheRecordFollows) {
  struct Case {
    TShapeModSizeType kind;
    int dx, dy;
    int left, top, width, height;
  };
  // A 100 x 60 rectangle at (200, 150).
  const Case cases[] = {
      {smsRight, 20, 7, 200, 150, 120, 60},      {smsLeft, 20, 7, 220, 150, 80, 60},
      {smsTop, 9, 10, 200, 160, 100, 50},        {smsBottom, 9, 10, 200, 150, 100, 70},
      {smsLeftTop, -10, -5, 190, 145, 110, 65},  {smsRightBottom, 15, 25, 200, 150, 115, 85},
      {smsLeftBottom, 10, 10, 210, 150, 90, 70}, {smsRightTop, -10, 10, 200, 160, 90, 50},
      // Past the opposite edge the shape keeps a pixel at that edge.
      {smsLeft, 150, 0, 299, 150, 1, 60},        {smsTop, 0, 90, 200, 209, 100, 1},
      {smsRight, -130, 0, 200, 150, 1, 60},      {smsLeftTop, 120, 80, 299, 209, 1, 1},
  };
  for (const Case& c : cases) {
    TShapeMod* shape = MakeShape(stRectangle, 200, 150, 100, 60);
    grips->CreateShapeModSize(shape);
    DragGrip(c.kind, c.dx, c.dy);
    EXPECT_EQ(shape->Left(), c.left) << c.kind;
    EXPECT_EQ(shape->Top(), c.top) << c.kind;
    EXPECT_EQ(shape->Width(), c.width) << c.kind;
    EXPECT_EQ(shape->Height(), c.height) << c.kind;
    EXPECT_EQ(shape->ShapeRec.Lm, c.left) << c.kind;
    EXPECT_EQ(shape->ShapeRec.Rm, c.left + c.width) << c.kind;
    EXPECT_EQ(shape->ShapeRec.Bm, c.top + c.height) << c.kind;
    // The grips went along: the right grip sits 2 pixels beyond the new edge.
    EXPECT_EQ(grips->ModSize(smsRight)->Left(), c.left + c.width + 2) << c.kind;
    grips->DestroyShapeModSize();
    shape->Free();
  }
  EXPECT_GT(host.changes, 0);
  EXPECT_EQ(host.released, 12);
}

TEST_F(ShapeGrips, AStretchedPolygonScalesItsNodesWithTheControl) {
  TShapeMod* shape = MakeShape(stPoligon, 100, 100, 100, 100);
  shape->ShapeRec.PPoly = {{0, 0}, {100, 0}, {50, 50}, {100, 100}, {0, 100}};
  shape->ShapeRec.CountPoly = 5;
  // A reference size other than the control's: the press takes the control's.
  shape->ShapeRec.Poly_Width = 37;
  shape->ShapeRec.Poly_Height = 41;
  grips->CreateShapeModSize(shape);
  DragGrip(smsRight, 100, 0);
  EXPECT_EQ(shape->Width(), 200);
  EXPECT_EQ(shape->ShapeRec.PPoly,
            (std::vector<TPoint>{{0, 0}, {200, 0}, {100, 50}, {200, 100}, {0, 100}}));
  EXPECT_EQ(shape->ShapeRec.Poly_Width, 200);
  EXPECT_EQ(shape->ShapeRec.Poly_Height, 100);
}

TEST_F(ShapeGrips, WhichGripsAKindShowsAndWhichItEnables) {
  struct Case {
    TShapeModType kind;
    bool fitted;
    bool spinShown;
    bool resizeEnabled;
  };
  const Case cases[] = {
      {stRectangle, false, false, true}, {stEllipse, false, false, true},     {stRoundRect, false, false, true},
      {stRectangleCross, false, false, true}, {stCircleCross, false, false, true}, {stPoligon, false, true, true},
      {stPolyline, false, true, true},   {stText, false, true, false},        {stText, true, true, true},
  };
  for (const Case& c : cases) {
    TShapeMod* shape = MakeShape(c.kind, 300, 200, 80, 40);
    shape->ShapeRec.SizeTextInRect = c.fitted;
    grips->CreateShapeModSize(shape);
    EXPECT_EQ(grips->ModSize(smsSpin)->Visible(), c.spinShown) << c.kind;
    EXPECT_TRUE(grips->ModSize(smsSpin)->Enabled()) << c.kind;
    for (int k = smsLeftTop; k < smsSpin; ++k) {
      const TShapeModSize* grip = grips->ModSize(static_cast<TShapeModSizeType>(k));
      EXPECT_TRUE(grip->Visible()) << c.kind << " grip " << k;
      EXPECT_EQ(grip->Enabled(), c.resizeEnabled) << c.kind << " grip " << k;
    }
    EXPECT_EQ(grips->ModSize(smsSpin)->Left(), 300 + 80 + 16);
    EXPECT_EQ(grips->ModSize(smsSpin)->Top(), 200 + 20 - 3);
    grips->DestroyShapeModSize();
    shape->Free();
  }
}

TEST_F(ShapeGrips, TheSpinGripTurnsATextFromItsAngleAtThePress) {
  struct Case {
    int before;
    int dx, dy;
    int after;
  };
  // The press means angle 0; 8 pixels down is 45 degrees clockwise. An angle
  // read from a file can be of any size: 2147483647 is 127 degrees past 5965232 turns.
  const Case cases[] = {{0, 0, 8, 315}, {90, 0, 8, 45}, {0, -16, 0, 180}, {30, -8, -8, 120}, {2147483647, 0, 8, 82}};
  for (const Case& c : cases) {
    TShapeMod* shape = MakeShape(stText, 300, 200, 80, 40);
    shape->ShapeRec.FontStroka = QStringLiteral("Text");
    shape->ShapeRec.FontEscapement = c.before;
    shape->ShapeRec.SizeTextInRect = true;
    shape->isFontSizeChange = false;
    host.fitted.clear();
    grips->CreateShapeModSize(shape);
    DragGrip(smsSpin, c.dx, c.dy);
    EXPECT_EQ(shape->ShapeRec.FontEscapement, c.after) << c.before << " by " << c.dx << "," << c.dy;
    // The text was sized to its new angle, and the flags are back.
    EXPECT_EQ(host.fitted, std::vector<int>{c.after});
    EXPECT_TRUE(shape->ShapeRec.SizeTextInRect);
    EXPECT_FALSE(shape->isFontSizeChange);
    grips->DestroyShapeModSize();
    shape->Free();
  }
}

TEST_F(ShapeGrips, ASpunPolygonEndsWithItsNodesFromZeroAndTheControlHuggingThem) {
  for (const long double k : {1.0L, 2.0L}) {
    host.k = k;
    TShapeMod* shape = MakeShape(stPoligon, 200, 200, static_cast<int>(100 * k), static_cast<int>(40 * k));
    shape->ShapeRec.PPoly = {{0, 0}, {100, 0}, {100, 40}, {0, 40}};
    shape->ShapeRec.CountPoly = 4;
    grips->CreateShapeModSize(shape);
    // A quarter turn: from the press, 8 pixels straight down and 8 back.
    SpinBy(-8, 8);
    const auto& nodes = shape->ShapeRec.PPoly;
    ASSERT_EQ(nodes.size(), 4u);
    int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
    for (const TPoint& p : nodes) {
      minX = std::min(minX, p.X);
      minY = std::min(minY, p.Y);
      maxX = std::max(maxX, p.X);
      maxY = std::max(maxY, p.Y);
    }
    EXPECT_EQ(minX, 0) << static_cast<double>(k);
    EXPECT_EQ(minY, 0) << static_cast<double>(k);
    // Turned upright: 40 wide, 100 high, and the control just that at the zoom.
    EXPECT_NEAR(maxX, 40, 1) << static_cast<double>(k);
    EXPECT_NEAR(maxY, 100, 1) << static_cast<double>(k);
    EXPECT_EQ(shape->Width(), static_cast<int>(std::lrint(maxX * k))) << static_cast<double>(k);
    EXPECT_EQ(shape->Height(), static_cast<int>(std::lrint(maxY * k))) << static_cast<double>(k);
    EXPECT_EQ(shape->ShapeRec.Poly_Width, shape->Width());
    EXPECT_EQ(shape->EditingPolyPoint, 0);
    // The turn is about the figure's centre (250 + 20 ... at K = 1).
    EXPECT_NEAR(shape->Left() + shape->Width() / 2.0, 200 + 50 * k, 2 * k) << static_cast<double>(k);
    grips->DestroyShapeModSize();
    shape->Free();
  }
}

TEST_F(ShapeGrips, APressAndReleaseOnTheSpinGripLeavesAPolygonWhereItWas) {
  TShapeMod* shape = MakeShape(stPoligon, 200, 200, 100, 40);
  shape->ShapeRec.PPoly = {{0, 0}, {100, 0}, {100, 40}, {0, 40}};
  shape->ShapeRec.CountPoly = 4;
  grips->CreateShapeModSize(shape);
  TShapeModSize* spin = grips->ModSize(smsSpin);
  const int left = spin->Left(), top = spin->Top();
  SendMouse(*spin, maPress, mbLeft, true, false, 3, 3);
  // The control grew to a square around the figure, the grip with it; the
  // pointer has not moved, so a move to where it is now turns nothing.
  EXPECT_EQ(shape->Width(), shape->Height());
  EXPECT_GT(shape->Width(), 100);
  EXPECT_GT(spin->Left(), left);
  const int x = 3 - (spin->Left() - left), y = 3 - (spin->Top() - top);
  SendMouse(*spin, maMove, mbLeft, true, false, x, y);
  SendMouse(*spin, maRelease, mbLeft, false, false, x, y);
  EXPECT_EQ(shape->Left(), 200);
  EXPECT_EQ(shape->Top(), 200);
  EXPECT_EQ(shape->Width(), 100);
  EXPECT_EQ(shape->Height(), 40);
  EXPECT_EQ(shape->ShapeRec.PPoly, (std::vector<TPoint>{{0, 0}, {100, 0}, {100, 40}, {0, 40}}));
}

}  // namespace
}  // namespace shape_mod_size_test
