// Report shapes drawn into a bitmap: the frame of every kind at two zooms, the
// crosses and selection squares of the marker kinds, polygon outlines and node
// marks, text fonts and turned text, and the one-shot drawing at the shape's
// position on a foreign canvas. Texts are drawn in DejaVu Sans read from its
// file, so their sizes do not depend on the fonts the machine has installed.

#include "report/shape_mod.h"

#include "platform/ui/bitmap.h"
#include "tests/support/font_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace shape_paint_test {
namespace {

// The three colours differ from each other and from the blue, yellow and red of the marks, so one
// exact pixel comparison tells background, pen, fill and mark apart.
constexpr TColor kBack = 0x00808080;
constexpr TColor kPen = 0x00000080;
constexpr TColor kFill = 0x00C0FFC0;

// Scroll stays at zero and only the zoom varies. A test may change k between drawings, even for
// the same shape.
class ZoomHost final : public IShapeHost {
public:
  long double KMashtab() const override { return k; }
  int HorzScrollPosition() const override { return 0; }
  int VertScrollPosition() const override { return 0; }
  void GripsFollow(TShapeMod&) override {}
  long double k = 1;
};

// The face of every text drawn here (fonts-dejavu-core, installed by
// scripts/setup.sh).
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Holds one 240 x 240 bitmap that a test draws on repeatedly, calling Clear between pictures that
// must not mix. The font face is loaded once for the whole suite, and SetUp stops each test at
// once if that failed, as text sizes would otherwise come from some other face.
class ShapePaint : public ::testing::Test {
protected:
  static void SetUpTestSuite() { face = LoadFontFile(QString::fromUtf8(kFontFile)); }
  void SetUp() override { ASSERT_FALSE(face.isEmpty()) << "the toolkit cannot draw with " << kFontFile; }
  ShapePaint() {
    // 32 bits per pixel keep colours exact, which the equality checks on single pixels need.
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(240, 240);
    Clear();
  }
  // Style and colour are set on every call because the shapes draw on this same canvas and may
  // leave another brush in it.
  void Clear() {
    bitmap.Canvas()->Brush()->SetStyle(bsSolid);
    bitmap.Canvas()->Brush()->SetColor(kBack);
    bitmap.Canvas()->FillRect(Rect(0, 0, 240, 240));
  }
  // The record is filled before SetShape and RefreshPropertyCanvas, so both work from the test's
  // kind, pen, brush and face. Polygon kinds keep the constructor's triangle until a test replaces
  // PPoly.
  std::unique_ptr<TShapeMod> Make(TShapeModType kind, TRect bounds, int penSize = 1) {
    auto shape = std::make_unique<TShapeMod>(nullptr, &host);
    shape->ShapeRec.ShapeType = kind;
    shape->ShapeRec.PenSize = penSize;
    shape->ShapeRec.PenColor = kPen;
    shape->ShapeRec.PenStyle = psSolid;
    shape->ShapeRec.BrushColor = kFill;
    shape->ShapeRec.BrushStyle = bsSolid;
    shape->ShapeRec.FontFaceName = face;
    shape->SetShape(kind);
    shape->RefreshPropertyCanvas();
    shape->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return shape;
  }
  // Draws at the shape's position, as a picture is composed.
  void DrawAt(TShapeMod& shape) {
    // Painting clears this flag, so it has to be raised before every drawing.
    shape.isDrawWithXY = true;
    shape.PaintOnCanvas(*bitmap.Canvas());
  }
  TColor At(int x, int y) { return bitmap.Canvas()->Pixels(x, y); }
  TRect InkBox() {
    // The box starts inside out, so the first inked pixel sets all four sides. A blank bitmap
    // returns it unchanged with Right at -1, which tests use to recognise an empty picture.
    TRect box{240, 240, -1, -1};
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 240; ++x)
        if (At(x, y) != kBack) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          // Right and Bottom are exclusive: a lone pixel at x = 5 gives 5 to 6, a width of 1,
          // comparable with Bounds.
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
  }
  int CountColour(TRect area, TColor colour) {
    int n = 0;
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x) n += At(x, y) == colour;
    return n;
  }
  // The pen rows met going down column x from y0.
  int PenRunDown(int x, int y0) {
    // Everything above the first pen pixel is skipped, so y0 may lie well above the shape. A
    // column without pen returns 0.
    int y = y0;
    while (y < 240 && At(x, y) != kPen) ++y;
    int run = 0;
    while (y < 240 && At(x, y) == kPen) ++y, ++run;
    return run;
  }

  static inline QString face;
  ZoomHost host;
  TBitmap bitmap;
};

TEST_F(ShapePaint, EveryKindDrawsInsideItsControlAtBothZooms) {
  struct Case {
    TShapeModType kind;
    TRect frame;  // the expected ink box for the shape at (20, 30), 100 x 60
  };
  // The square kinds take the shorter side and centre it: 60 wide in 100 leaves 20 on either side,
  // so the left edge is 40. The bounds are already in pixels, which is why the same frames hold at
  // both zooms.
  const Case cases[] = {
      {stRectangle, Bounds(20, 30, 100, 60)},  {stSquare, Bounds(40, 30, 60, 60)},
      {stRoundRect, Bounds(20, 30, 100, 60)},  {stRoundSquare, Bounds(40, 30, 60, 60)},
      {stEllipse, Bounds(20, 30, 100, 60)},    {stCircle, Bounds(40, 30, 60, 60)},
      {stRectangleCross, Bounds(20, 30, 100, 60)}, {stCircleCross, Bounds(20, 30, 100, 60)},
  };
  for (const long double k : {1.0L, 2.0L}) {
    host.k = k;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " K " << static_cast<double>(k));
      Clear();
      auto shape = Make(c.kind, Bounds(20, 30, 100, 60));
      DrawAt(*shape);
      EXPECT_EQ(InkBox(), c.frame);
      EXPECT_EQ(At(c.frame.Left, (c.frame.Top + c.frame.Bottom) / 2), kPen);
      // The probe is 3 left of and 3 below the middle, clear of the cross lines that the marker
      // kinds draw through it.
      EXPECT_EQ(At(c.frame.Left + c.frame.Width() / 2 - 3, c.frame.Top + c.frame.Height() / 2 + 3), kFill);
    }
    // Polygons and polylines scale their nodes: the triangle at K spans
    // (16..48) x K, at most the control.
    for (const TShapeModType kind : {stPoligon, stPolyline}) {
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " K " << static_cast<double>(k));
      Clear();
      // Unlike the frames above, the nodes grow with the zoom, so the control has to grow too: at
      // 2 the triangle spans 32 to 96 in a side of 130.
      const int side = static_cast<int>(65 * k);
      auto shape = Make(kind, Bounds(20, 30, side, side));
      DrawAt(*shape);
      const TRect box = InkBox();
      // The outline's joins may reach a few pixels past the nodes.
      EXPECT_NEAR(box.Left, 20 + 16 * k, 3 * k);
      EXPECT_NEAR(box.Right, 20 + 48 * k, 3 * k);
      EXPECT_NEAR(box.Top, 30 + 16 * k, 3 * k);
      EXPECT_NEAR(box.Bottom, 30 + 48 * k, 3 * k);
      // These 4 x 4 pixels lie wholly inside the triangle and away from its outline: at y 36 it
      // reaches from x 22 to 42 in node units.
      const int centre = CountColour(Bounds(20 + static_cast<int>(28 * k), 30 + static_cast<int>(36 * k), 4, 4), kFill);
      EXPECT_EQ(centre, kind == stPoligon ? 16 : 0) << "a polygon is filled, a polyline is not";
    }
  }
}

TEST_F(ShapePaint, TheFrameKeepsThePenInsideAndSquaresAreCentred) {
  auto shape = Make(stRectangle, Bounds(20, 30, 40, 30), 3);
  DrawAt(*shape);
  EXPECT_EQ(InkBox(), Bounds(20, 30, 40, 30));
  // The outer edge of the pen is the control's edge: rows 30 to 32 are pen and row 33 is already
  // fill. A pen centred on the edge would spread outside the bounds.
  EXPECT_EQ(PenRunDown(40, 25), 3);
  EXPECT_EQ(At(40, 33), kFill);

  Clear();
  auto square = Make(stSquare, Bounds(20, 30, 40, 20), 1);
  DrawAt(*square);
  EXPECT_EQ(InkBox(), Bounds(30, 30, 20, 20));
}

TEST_F(ShapePaint, AtZoomTwoAPolygonOutlineDoublesAndARectanglePenStays) {
  struct Case {
    TShapeModType kind;
    long double k;
    int thickness;
  };
  const Case cases[] = {{stPoligon, 1, 2}, {stPoligon, 2, 4}, {stPolyline, 2, 4}, {stRectangle, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " K " << static_cast<double>(c.k));
    host.k = c.k;
    Clear();
    const int w = static_cast<int>(40 * c.k), h = static_cast<int>(20 * c.k);
    auto shape = Make(c.kind, Bounds(20, 30, w, h), 2);
    // The nodes lie on the control's own edges, so the outline has to be drawn inwards to stay
    // inside. The rectangle ignores them and keeps its pen of 2 at zoom 2, where the polygon's
    // becomes 4.
    shape->ShapeRec.PPoly = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    DrawAt(*shape);
    EXPECT_EQ(PenRunDown(20 + w / 2, 0), c.thickness);
    // The outline stays inside the control.
    const TRect box = InkBox();
    EXPECT_GE(box.Top, 30);
    EXPECT_LE(box.Right, 20 + w);
  }
}

TEST_F(ShapePaint, MarkerKindsDrawTheirCrossAndSelectionSquares) {
  for (const TShapeModType kind : {stRectangleCross, stCircleCross}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Clear();
    // An odd side gives a true middle: 41 pixels from 10 run to 50, with the cross at 30.
    auto shape = Make(kind, Bounds(10, 10, 41, 41));
    DrawAt(*shape);
    // The cross through the middle, the whole size.
    for (int i = 0; i < 41; ++i) {
      EXPECT_EQ(At(10 + i, 30), kPen) << i;
      EXPECT_EQ(At(30, 10 + i), kPen) << i;
    }
    EXPECT_EQ(At(27, 27), kFill);
    EXPECT_EQ(At(22, 22), kBack) << "the inner figure is a part of the size";
    if (kind == stRectangleCross) {
      EXPECT_EQ(At(25, 27), kPen) << "the small rectangle starts 15 in";
    }
    // Not yet selected, so no square may show.
    EXPECT_EQ(CountColour(Bounds(10, 10, 41, 41), clYellow), 0);

    shape->SetVisibleRect(true);
    DrawAt(*shape);
    // Each square is 4 x 4, with a blue rim and a 2 x 2 yellow core. The far ones start at 10 + 41
    // - 4 = 47 and the middle ones at 28, hence 8 cores of 4 yellow pixels in the count below.
    const TPoint squares[] = {{10, 10}, {47, 10}, {10, 47}, {47, 47}, {10, 28}, {47, 28}, {28, 10}, {28, 47}};
    for (const TPoint& p : squares) {
      EXPECT_EQ(At(p.X, p.Y), clBlue) << p.X << "," << p.Y;
      EXPECT_EQ(At(p.X + 1, p.Y + 1), clYellow) << p.X << "," << p.Y;
      EXPECT_EQ(At(p.X + 2, p.Y + 2), clYellow) << p.X << "," << p.Y;
      EXPECT_EQ(At(p.X + 3, p.Y + 3), clBlue) << p.X << "," << p.Y;
    }
    EXPECT_EQ(CountColour(Bounds(10, 10, 41, 41), clYellow), 8 * 4);
  }
  // Other kinds show no squares when selected.
  Clear();
  auto rectangle = Make(stRectangle, Bounds(10, 10, 41, 41));
  rectangle->SetVisibleRect(true);
  DrawAt(*rectangle);
  EXPECT_EQ(CountColour(Bounds(10, 10, 41, 41), clYellow), 0);
}

TEST_F(ShapePaint, NodeMarksShowWhileEditingWithTheChosenNodesRed) {
  struct Case {
    int mode;
    int select0, select1;
    TColor node0, node1, node2;
  };
  // The probes are one pixel left of each node. In mode 0 no marks are drawn even with a node
  // chosen, and node 1 shows pen only because a segment passes there. Modes 2 and 4 redden
  // SelectPoint0 alone; mode 3 reddens both ends of the chosen segment.
  const Case cases[] = {
      {0, 1, -1, kBack, kPen, kBack},
      {2, 1, 2, clBlue, clRed, clBlue},
      {3, 1, 2, clBlue, clRed, clRed},
      {4, 0, 1, clRed, clBlue, clBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Clear();
    auto shape = Make(stPolyline, Bounds(0, 0, 100, 100));
    shape->ShapeRec.PPoly = {{20, 20}, {60, 20}, {60, 70}};
    shape->EditingPolyPoint = c.mode;
    shape->SelectPoint0 = c.select0;
    shape->SelectPoint1 = c.select1;
    DrawAt(*shape);
    EXPECT_EQ(At(19, 20), c.node0);
    EXPECT_EQ(At(59, 20), c.node1);
    EXPECT_EQ(At(59, 70), c.node2);
    EXPECT_EQ(At(40, 20), kPen);
    EXPECT_EQ(At(40, 18), kBack);
  }
  // At K = 2 the marks grow to a radius of 4.
  host.k = 2;
  Clear();
  auto shape = Make(stPoligon, Bounds(0, 0, 200, 200));
  shape->ShapeRec.PPoly = {{20, 20}, {60, 20}, {60, 70}};
  shape->EditingPolyPoint = 1;
  shape->SelectPoint0 = 2;
  DrawAt(*shape);
  // Node 2 is drawn at (120, 140), its coordinates times the zoom, and the probe is 3 above it.
  // Around node 0 at (40, 40) a distance of 3 is inside the mark and 5 is outside.
  EXPECT_EQ(At(120, 137), clRed);
  EXPECT_EQ(At(37, 40), clBlue);
  EXPECT_EQ(At(40, 37), clBlue);
  EXPECT_EQ(At(40, 35), kBack);
}

TEST_F(ShapePaint, TextHeightsSnapToWholePointsOnTheFirstDrawing) {
  struct Case {
    int height, stored;
  };
  // The height is turned into points, rounded with halves to even, and turned back: 22 x 3/4 =
  // 16.5 becomes 16, and 16 x 4/3 gives 21; 18 gives 13.5, then 14, then 19.
  const Case cases[] = {{22, 21}, {20, 20}, {18, 19}, {19, 19}, {16, 16}};
  for (const Case& c : cases) {
    auto shape = Make(stText, Bounds(0, 0, 200, 60));
    shape->ShapeRec.FontHeight = c.height;
    shape->ShapeRec.FontWidth = 8;
    shape->ShapeRec.FontStroka = QStringLiteral("Depth");
    DrawAt(*shape);
    EXPECT_EQ(shape->ShapeRec.FontHeight, c.stored) << c.height;
    // A second drawing must not drift: 21 is 15.75 points, which rounds to 16 and returns 21.
    DrawAt(*shape);
    EXPECT_EQ(shape->ShapeRec.FontHeight, c.stored) << c.height;
  }
  auto kept = Make(stText, Bounds(0, 0, 200, 60));
  kept->ShapeRec.FontHeight = 22;
  // With the flag off the height is used as given, so 22 survives.
  kept->isFontSizeChange = false;
  DrawAt(*kept);
  EXPECT_EQ(kept->ShapeRec.FontHeight, 22);
}

TEST_F(ShapePaint, TextIsDrawnAtItsSizeOpaqueOrTransparent) {
  auto shape = Make(stText, Bounds(20, 30, 200, 60));
  TShapeRec& r = shape->ShapeRec;
  r.FontColor = kPen;
  // 24 is exactly 18 points, so the snapping of the first drawing leaves it alone.
  r.FontHeight = 24;
  r.FontWidth = 5;
  r.FontStroka = QStringLiteral("HHHHHHHHHH");
  r.FontBKMode = false;
  shape->RefreshPropertyCanvas();
  DrawAt(*shape);
  // Drawing writes the measured size in pixels to Text_W and Text_H, so the width has to be saved
  // before the next drawing replaces it.
  const int narrow = r.Text_W;
  EXPECT_NEAR(r.Text_H, 24, 1);
  // Opaque: the text's box is filled with the brush.
  TRect box = InkBox();
  EXPECT_EQ(box.Left, 20);
  EXPECT_EQ(box.Top, 30);
  EXPECT_NEAR(box.Right, 20 + r.Text_W, 1);
  EXPECT_NEAR(box.Bottom, 30 + r.Text_H, 1);
  EXPECT_GT(CountColour(box, kFill), 0);
  EXPECT_GT(CountColour(box, kPen), 0);

  // Twice the average width: twice as long, as high as before.
  Clear();
  r.FontWidth = 10;
  DrawAt(*shape);
  const int wide = r.Text_W;
  EXPECT_NEAR(wide, 2 * narrow, 2);
  EXPECT_NEAR(r.Text_H, 24, 1);
  EXPECT_NEAR(InkBox().Right, 20 + r.Text_W, 1);

  // At K = 2 the text is twice the size; transparent leaves the background.
  host.k = 2;
  Clear();
  r.FontBKMode = true;
  DrawAt(*shape);
  box = InkBox();
  EXPECT_EQ(CountColour(box, kFill), 0);
  EXPECT_NEAR(r.Text_W, 2 * wide, 8) << "the glyphs of a larger face are hinted a little differently";
  EXPECT_NEAR(r.Text_H, 48, 1);
  EXPECT_GT(box.Height(), 24);
  // The zoom goes into the size drawn, not into the record; otherwise every drawing at zoom 2
  // would enlarge the text again.
  EXPECT_EQ(r.FontHeight, 24);
}

TEST_F(ShapePaint, TurnedTextStartsInItsCorner) {
  struct Case {
    int degrees;
    bool upright;  // the base line runs up or down
  };
  const Case cases[] = {{90, true}, {270, true}, {180, false}, {45, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    Clear();
    // Text turned by 180 degrees runs left from its starting point, so the start has to move to
    // another corner of the control for the text to stay inside. The limits below allow one pixel
    // for soft glyph edges.
    auto shape = Make(stText, Bounds(50, 50, 120, 120));
    shape->ShapeRec.FontColor = kPen;
    shape->ShapeRec.FontHeight = 20;
    shape->ShapeRec.FontWidth = 8;
    shape->ShapeRec.FontEscapement = c.degrees;
    shape->ShapeRec.FontStroka = QStringLiteral("HHHHHHHHHH");
    shape->RefreshPropertyCanvas();
    DrawAt(*shape);
    const TRect box = InkBox();
    // An empty box has a width and height of -241, which would pass the ratio checks below, so
    // blank pictures are stopped here.
    ASSERT_GT(box.Right, box.Left);
    if (c.upright) {
      EXPECT_GT(box.Height(), 3 * box.Width());
    } else if (c.degrees == 180) {
      EXPECT_GT(box.Width(), 3 * box.Height());
    } else {
      EXPECT_NEAR(box.Width(), box.Height(), 20);
    }
    // The quadrant rule keeps the turned text inside the control.
    EXPECT_GE(box.Left, 49);
    EXPECT_GE(box.Top, 49);
    EXPECT_LE(box.Right, 171);
    EXPECT_LE(box.Bottom, 171);
  }
}

TEST_F(ShapePaint, AnAngleOfAnySizeTurnsTheTextAsItsPlaceInOneTurn) {
  // 2147483647 degrees is 5965232 turns and 127 degrees, as -233 is one turn
  // back and 127: both lie outside the quadrant rule, so both start at the corner.
  const auto drawn = [this](int32_t degrees) {
    Clear();
    // At 127 degrees the text leaves the corner upwards and to the left, so the shape stands at
    // (80, 80) to leave it room on the bitmap.
    auto shape = Make(stText, Bounds(80, 80, 80, 80));
    shape->ShapeRec.FontColor = kPen;
    shape->ShapeRec.FontHeight = 20;
    shape->ShapeRec.FontWidth = 8;
    // Font angles are set in tenths of a degree. The largest int times 10 does not fit in 32 bits,
    // so the angle has to be reduced to one turn before it is multiplied.
    shape->ShapeRec.FontEscapement = degrees;
    shape->ShapeRec.FontStroka = QStringLiteral("HHHH");
    shape->RefreshPropertyCanvas();
    DrawAt(*shape);
    return InkBox();
  };
  const TRect oneTurnBack = drawn(-233);
  ASSERT_GT(oneTurnBack.Right, oneTurnBack.Left);
  const TRect manyTurns = drawn(2147483647);
  EXPECT_EQ(manyTurns.Left, oneTurnBack.Left);
  EXPECT_EQ(manyTurns.Top, oneTurnBack.Top);
  EXPECT_EQ(manyTurns.Right, oneTurnBack.Right);
  EXPECT_EQ(manyTurns.Bottom, oneTurnBack.Bottom);
}

TEST_F(ShapePaint, FittedTextFillsTheControlAndAnEmptyTextEnds) {
  auto shape = Make(stText, Bounds(10, 10, 150, 40));
  shape->ShapeRec.SizeTextInRect = true;
  shape->ShapeRec.FontColor = kPen;
  shape->ShapeRec.FontStroka = QStringLiteral("Pipe 3");
  DrawAt(*shape);
  const TShapeRec& r = shape->ShapeRec;
  EXPECT_LE(r.Text_W, 150);
  EXPECT_LE(r.Text_H, 40);
  EXPECT_GT(r.Text_H, 25) << "the font grows until the text reaches a side";
  // The stored height is 4/3 of the height used for drawing, so it may exceed 30 while the text
  // itself stays within 40.
  EXPECT_GT(r.FontHeight, 30);
  const TRect box = InkBox();
  EXPECT_GE(box.Left, 10);
  EXPECT_LE(box.Bottom, 51) << "antialiased glyph edges may touch the row below";

  auto empty = Make(stText, Bounds(10, 10, 150, 40));
  empty->ShapeRec.SizeTextInRect = true;
  // An empty text has no width that could reach a side, so only the height can end the growing. A
  // height of 41 is stored as 55, the limit checked below.
  empty->ShapeRec.FontStroka.clear();
  DrawAt(*empty);
  EXPECT_LE(empty->ShapeRec.Text_H, 41);
  EXPECT_LE(empty->ShapeRec.FontHeight, 55);
}

// The fitted height is the first height from 5 at which the turned text
// outgrows the control, less one: tried here one height after another, on
// texts and rectangles from a single letter to a long line, turned or not.
TEST_F(ShapePaint, AFittedTextTakesTheHeightOfTryingEachHeightInTurn) {
  // The widths 59 to 62 for the same letter test neighbouring sizes, where being one height off
  // would show. Some controls are larger than the bitmap, which does no harm because only the
  // resulting FontHeight is compared.
  const struct {
    const char* text;
    int width, height, escapement;
  } cases[] = {
      {"Pipe 3", 150, 40, 0},  {"A", 60, 200, 0},          {"Long survey line 12 at 3.5 m", 400, 120, 0},
      {"Pipe 3", 150, 40, 90}, {"Layer 2", 220, 160, 30}, {"x", 20, 10, 0},
      {"Wide", 900, 35, 0},    {"Tall text", 45, 700, 270}, {"A", 61, 200, 0},
      {"A", 62, 200, 0},       {"A", 59, 200, 0},           {"Pipe 3", 300, 800, 45},
      {"Marker", 500, 500, 180}, {"1", 35, 400, 0},          {"West wall", 1200, 1200, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " " << c.width << " x " << c.height << " at " << c.escapement);
    auto shape = Make(stText, Bounds(0, 0, c.width, c.height));
    shape->ShapeRec.SizeTextInRect = true;
    shape->ShapeRec.FontEscapement = c.escapement;
    shape->ShapeRec.FontStroka = QString::fromUtf8(c.text);
    shape->RefreshPropertyCanvas();

    TCanvas& canvas = *bitmap.Canvas();
    // The trial measures with the shape's own face and style, on the canvas it is drawn on
    // afterwards, so both searches see the same glyph sizes.
    canvas.Font()->Assign(*shape->Font());
    TFont font;
    font.Assign(*canvas.Font());
    font.SetEscapement(c.escapement * 10);
    const double a = c.escapement * std::numbers::pi / 180;
    // The box around turned text is |cos| w + |sin| h wide and |sin| w + |cos| h high. At 90
    // degrees the two sides swap, so "Pipe 3" in 150 x 40 is limited by its length against 40.
    const double cosA = std::abs(std::cos(a)), sinA = std::abs(std::sin(a));
    int h = 5;
    for (; h <= std::max(5, c.height); ++h) {
      // The average width is half the height with halves to even: 5 gives 2 and 7 gives 4. It
      // changes with every height, so the text grows in both directions.
      font.SetAverageWidth(static_cast<int>(std::lrint(h / 2.0)));
      SetCellHeight(canvas, font, h);
      const int w = canvas.TextWidth(shape->ShapeRec.FontStroka);
      const int th = canvas.TextHeight(shape->ShapeRec.FontStroka);
      if (std::lrint(cosA * w + sinA * th) > c.width || std::lrint(sinA * w + cosA * th) > c.height) break;
    }
    // The loop leaves h at the first height that does not fit, or one past the limit if all fit.
    // If 5 is already too large, the result is 4.
    const int used = std::max(4, h - 1);

    DrawAt(*shape);
    // The record keeps 4/3 of the height found: 36 is stored as 48.
    EXPECT_EQ(shape->ShapeRec.FontHeight, std::lrint(used * 4.0 / 3.0)) << "height " << used;
  }
}

TEST_F(ShapePaint, TheOneShotDrawingLandsAtThePositionAndSkipsHiddenShapes) {
  auto shape = Make(stRectangle, Bounds(70, 80, 30, 20));
  shape->SetVisible(false);
  DrawAt(*shape);
  // The flag is used up even though nothing was drawn. If it stayed raised, the plain drawing
  // below would land at (70, 80).
  EXPECT_FALSE(shape->isDrawWithXY);
  EXPECT_EQ(InkBox().Right, -1) << "a hidden shape draws nothing";

  // Without the flag the drawing is in the control's own coordinates.
  shape->SetVisible(true);
  shape->PaintOnCanvas(*bitmap.Canvas());
  EXPECT_EQ(InkBox(), Bounds(0, 0, 30, 20));
  // The ink at the origin must go first, or the box would stretch from there to the new position.
  Clear();
  DrawAt(*shape);
  EXPECT_EQ(InkBox(), Bounds(70, 80, 30, 20));
  EXPECT_FALSE(shape->isDrawWithXY);
}

}  // namespace
}  // namespace shape_paint_test
