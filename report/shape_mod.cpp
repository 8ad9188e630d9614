/*
 * Keeps a shape as a record in picture units beside a control in screen pixels, and converts
 * between them with the host's zoom. Placement flows from control to record: ReCalcM must run
 * after a move, because the hit tests read the record. Node editing takes two steps that share
 * EditingPolyPoint and the SelectPoint pair: mode and selection are set first, then
 * RunEditPolyPoint changes the nodes and refits the control. Painting copies the control's pen,
 * brush and font to the canvas, works out the geometry at the zoom and draws the figure.
 */
#include "report/shape_mod.h"

#include "platform/rtl/rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Half-to-even rounding into an int.
int RoundInt(long double v) { return RoundToInt32(v); }

// Rounded distance of (dx, dy) from the origin.
int RoundedDistance(long double dx, long double dy) { return RoundInt(std::sqrt(dx * dx + dy * dy)); }

// The record's font colour, size (3/4 of its height in pixels, in points)
// and styles.
void TakeRecordFont(const TShapeRec& r, TFont& font) {
  font.SetColor(r.FontColor);
  // A height of 12 gives 9 points; TakeChosenFont makes the opposite conversion, so the two
  // factors must change together.
  font.SetSize(RoundInt(r.FontHeight * 3.0L / 4.0L));
  TFontStyles styles;
  if (r.FontBold) styles.Include(fsBold);
  if (r.FontItalic) styles.Include(fsItalic);
  if (r.FontUnderline) styles.Include(fsUnderline);
  if (r.FontStrikeOut) styles.Include(fsStrikeOut);
  font.SetStyle(styles);
}

}  // namespace

// The canvas font at a cell height of `pixels` (the line height the canvas
// measures): the face's pixel size is scaled by how far its line height lies
// from its size.
void SetCellHeight(TCanvas& canvas, TFont& font, int pixels) {
  const int size = std::max(1, pixels);
  font.SetSize(-size);
  canvas.Font()->Assign(font);
  const int measured = canvas.TextHeight(QStringLiteral("Ag"));
  // Asked for 20 pixels, a face that measures 24 is set again at 20 * 20 / 24, rounded to 17. The
  // test for a positive measure also keeps the division from a zero.
  if (measured > 0 && measured != size) {
    font.SetSize(-std::max(1, RoundInt(static_cast<long double>(size) * size / measured)));
    canvas.Font()->Assign(font);
  }
}

// Rounds to the nearest multiple of step, an exact half going down: with step 5, 17 becomes 15 and
// 18 becomes 20, while with step 10 a 5 becomes 0. A step below 1 means no grid.
int SnapToGrid(int value, int step) {
  if (step < 1) return value;
  const int64_t q = value / step;
  const int64_t r = value % step;
  // A negative remainder never passes the test: negative values round toward zero.
  const int64_t snapped = r > step - r ? (q + 1) * step : q * step;
  return SaturateToInt32(snapped);
}

// The remainder takes the sign of the dividend, so a negative one needs a full turn added: -90
// becomes 270, and 720 becomes 0.
int32_t DegreesWithinTurn(int64_t degrees) {
  const int64_t within = degrees % 360;
  return static_cast<int32_t>(within < 0 ? within + 360 : within);
}

// Replaces the whole record, nodes and text included, so whatever must survive has to be saved
// first; FontBold is the one field carried over.
void ResetShapeRec(TShapeRec& rec, int32_t num) {
  const bool bold = rec.FontBold;
  rec = TShapeRec{};
  rec.Num = num;
  rec.PenSize = 1;
  rec.PenColor = clBlack;
  rec.PenStyle = psSolid;
  rec.BrushColor = clWhite;
  rec.BrushStyle = bsSolid;
  rec.FontHeight = 12;
  rec.FontWidth = 6;
  rec.FontWeight = 300;
  rec.FontBKMode = true;
  rec.FontFaceName = QStringLiteral("Tahoma");
  rec.FontBold = bold;
}

// ---- TShapeMod ---------------------------------------------------------------------------------

TShapeMod::TShapeMod(TComponent* AOwner, IShapeHost* host) : TGraphicControl(AOwner), host_(host) {
  // The picture shows round an ellipse, between a polyline's strokes and inside
  // a marker's frame: the control draws its figure and nothing else.
  SetTransparent(true);
  // The first bounds and Poly_Width / Poly_Height are the same 65, so the starting triangle is at
  // scale 1 when ResizePoly first compares them.
  SetBounds(0, 0, 65, 65);
  ShapeRec.PPoly = {{16, 48}, {32, 16}, {48, 48}};
  SyncCount();
  ShapeRec.Poly_Width = 65;
  ShapeRec.Poly_Height = 65;
  FPen.OnChange = [this](TObject*) { StyleChanged(); };
  FBrush.OnChange = [this](TObject*) { StyleChanged(); };
  FFont.OnChange = [this](TObject*) { StyleChanged(); };
}

TShapeMod::~TShapeMod() {
  // The handlers hold a bare this, so they are taken off before the members go; a late change must
  // not reach StyleChanged in a half-destroyed control.
  FPen.OnChange = nullptr;
  FBrush.OnChange = nullptr;
  FFont.OnChange = nullptr;
}

// Screen pixels per picture unit, 1 without a host. ReCalcM and SpinPoly divide by it, so a host
// must never give zero.
long double TShapeMod::K() const { return host_ ? host_->KMashtab() : 1.0L; }

void TShapeMod::StyleChanged() { Invalidate(); }

// Copies the attributes one by one into the pen the control already owns, so the OnChange handler
// set by the constructor stays on it.
void TShapeMod::SetPen(const TPen& value) {
  FPen.SetColor(value.Color());
  FPen.SetWidth(value.Width());
  FPen.SetStyle(value.Style());
  FPen.SetDashPattern(value.DashPattern());
}

void TShapeMod::SetBrush(const TBrush& value) {
  FBrush.SetColor(value.Color());
  FBrush.SetStyle(value.Style());
}

void TShapeMod::SetFont(const TFont& value) { FFont.Assign(value); }

void TShapeMod::SetShape(TShapeModType value) {
  if (FShape == value) return;
  FShape = value;
  Invalidate();
}

void TShapeMod::SetVisibleRect(bool value) {
  if (FVisibleRect == value) return;
  FVisibleRect = value;
  Invalidate();
}

void TShapeMod::ResetShapeRec(int32_t num) { ::ResetShapeRec(ShapeRec, num); }

// Carries the record's look over to the pen, brush and font that painting reads; a changed record
// does not show until this has run. The font is touched for a text only, and is built aside so
// that FFont changes in one step.
void TShapeMod::RefreshPropertyCanvas() {
  const TShapeRec& r = ShapeRec;
  FPen.SetWidth(r.PenSize);
  FPen.SetStyle(static_cast<TPenStyle>(r.PenStyle));
  FPen.SetColor(r.PenColor);
  FBrush.SetColor(r.BrushColor);
  FBrush.SetStyle(static_cast<TBrushStyle>(r.BrushStyle));
  if (r.ShapeType == stText) {
    TFont font;
    font.SetName(r.FontFaceName);
    TakeRecordFont(r, font);
    FFont.Assign(font);
  }
}

// ---- Nodes -------------------------------------------------------------------------------------

void TShapeMod::AddXYPolyPoint(int dx, int dy) {
  for (TPoint& p : ShapeRec.PPoly) {
    // The sum is made in 64 bits, so a large shift stops at the int limits instead of overflowing.
    p.X = SaturateToInt32(int64_t{p.X} + dx);
    p.Y = SaturateToInt32(int64_t{p.Y} + dy);
  }
}

// Nodes count from the shape's corner, so the extent of a polygon or polyline is that corner plus
// the outermost nodes: with Lm 100 and nodes from 16 to 48 it runs from 116 to 148. Other shapes,
// and a poly shape without nodes, give their stored rectangle.
TShapeExtent ShapeExtent(const TShapeRec& rec) {
  const bool poly = rec.ShapeType == stPoligon || rec.ShapeType == stPolyline;
  if (!poly || rec.PPoly.empty()) return {rec.Lm, rec.Tm, rec.Rm, rec.Bm};
  const auto [minX, maxX] = std::minmax_element(rec.PPoly.begin(), rec.PPoly.end(),
                                                [](const TPoint& a, const TPoint& b) { return a.X < b.X; });
  const auto [minY, maxY] = std::minmax_element(rec.PPoly.begin(), rec.PPoly.end(),
                                                [](const TPoint& a, const TPoint& b) { return a.Y < b.Y; });
  return {rec.Lm + minX->X, rec.Tm + minY->Y, rec.Lm + maxX->X, rec.Tm + maxY->Y};
}

// Fits the control's size to the nodes and moves them so that the smallest X and Y become 0. It
// returns the extremes from before that shift, which the caller needs to move the control by the
// same amount. At zoom 2, nodes from -5 to 45 give a Poly_Width of 50, a control 100 wide and
// nodes from 0 to 50.
TPolyExtremes TShapeMod::ResizeRectForPolyPoint() {
  std::vector<TPoint>& nodes = ShapeRec.PPoly;
  if (nodes.empty()) return {};
  TPolyExtremes e{-10000, 10000, 10000, -10000};
  for (const TPoint& p : nodes) {
    e.MinX = std::min(e.MinX, p.X);
    e.MaxX = std::max(e.MaxX, p.X);
    e.MinY = std::min(e.MinY, p.Y);
    e.MaxY = std::max(e.MaxY, p.Y);
  }
  ShapeRec.Poly_Width = SaturateToInt32(std::abs(int64_t{e.MaxX} - e.MinX));
  ShapeRec.Poly_Height = SaturateToInt32(std::abs(int64_t{e.MaxY} - e.MinY));
  const long double k = K();
  SetBounds(Left(), Top(), RoundInt(k * ShapeRec.Poly_Width), RoundInt(k * ShapeRec.Poly_Height));
  for (TPoint& p : nodes) {
    p.X = SaturateToInt32(int64_t{p.X} - e.MinX);
    p.Y = SaturateToInt32(int64_t{p.Y} - e.MinY);
  }
  return e;
}

// With really set, the nodes are stretched by the ratio of the control's size to the last noted
// one: from 50 to 100 a node at 30 goes to 60. An axis noted as 0 is left alone, as it has no
// ratio. Without it only the size is noted.
void TShapeMod::ResizePoly(bool really) {
  if (ShapeRec.ShapeType != stPoligon && ShapeRec.ShapeType != stPolyline) return;
  if (really) {
    const long double w = Width(), h = Height();
    for (TPoint& p : ShapeRec.PPoly) {
      if (ShapeRec.Poly_Width > 0) p.X = RoundInt(w / ShapeRec.Poly_Width * p.X);
      if (ShapeRec.Poly_Height > 0) p.Y = RoundInt(h / ShapeRec.Poly_Height * p.Y);
    }
  }
  // Noted after the loop, since the loop still divides by the old size.
  ShapeRec.Poly_Width = Width();
  ShapeRec.Poly_Height = Height();
}

// Turns the nodes about the control's centre by the direction of (dX, dY), whose normalised parts
// serve directly as cosine and sine. For (0, 5) they are 0 and 1, and with the centre at (32, 32)
// node (48, 32) goes to (32, 48). A zero vector has no direction and changes nothing. Nodes are
// rounded at each call, so many small turns add up their rounding.
void TShapeMod::SpinPoly(int dX, int dY) {
  if (ShapeRec.ShapeType != stPoligon && ShapeRec.ShapeType != stPolyline) return;
  const long double length = std::sqrt(static_cast<long double>(dX) * dX + static_cast<long double>(dY) * dY);
  if (length == 0) return;
  const long double c = dX / length, s = dY / length;
  const long double k = K();
  const int cx = RoundInt((Width() / 2) / k);
  const int cy = RoundInt((Height() / 2) / k);
  for (TPoint& p : ShapeRec.PPoly) {
    const long double x = p.X - cx, y = p.Y - cy;
    p = TPoint{RoundInt(c * x - s * y + cx), RoundInt(c * y + s * x + cy)};
  }
  Invalidate();
}

// Sets the text's angle from a drag vector, counted counterclockwise although screen Y grows
// downward: (0, -5) gives 90 and (0, 5) gives 270.
void TShapeMod::SpinText(int dX, int dY) {
  const long double length = std::sqrt(static_cast<long double>(dX) * dX + static_cast<long double>(dY) * dY);
  if (length == 0) return;
  // The quotient can stray past 1 by a rounding error, where arccos has no value.
  const long double theta = std::acos(std::clamp(dX / length, -1.0L, 1.0L));
  // Arccos covers only half a turn, so the sign of dY chooses the half.
  const long double angle = dY <= 0 ? theta : 2 * std::numbers::pi_v<long double> - theta;
  int degrees = RoundInt(angle * 180 / std::numbers::pi_v<long double>);
  // An angle such as 359.7 rounds to 360, which is the same as 0.
  if (degrees >= 360) degrees -= 360;
  ShapeRec.FontEscapement = degrees;
  Invalidate();
}

// Tells whether a point lies within about 3 units of the segment between nodes i and j. Y comes
// before X in the parameters, and both count from the shape's corner as the nodes do. An index out
// of range is a miss.
bool TShapeMod::AtLine(int i, int j, int Y, int X) const {
  const std::vector<TPoint>& nodes = ShapeRec.PPoly;
  const int count = static_cast<int>(nodes.size());
  if (i < 0 || j < 0 || i >= count || j >= count) return false;
  const long double xi = nodes[static_cast<size_t>(i)].X, yi = nodes[static_cast<size_t>(i)].Y;
  const long double xj = nodes[static_cast<size_t>(j)].X, yj = nodes[static_cast<size_t>(j)].Y;
  if (X < std::min(xi, xj) - 1 || X > std::max(xi, xj) + 1) return false;
  if (Y < std::min(yi, yj) - 1 || Y > std::max(yi, yj) + 1) return false;
  // The box test above already settles a level or upright segment, and the slope below would be 0
  // or a division by zero.
  if (yi == yj || xi == xj) return true;
  const long double k = (xj - xi) / (yj - yi);
  // The gap is measured along Y and then along X, because one alone is too strict for steep or
  // flat lines. From (0, 0) to (40, 20) the line has Y 10 at X 20, so (20, 13) is 3 away and hits.
  if (std::abs(RoundInt((X - xi) / k) + yi - Y) <= 3) return true;
  return std::abs(RoundInt(k * (Y - yi)) + xi - X) < 4;
}

// Chooses the nodes the next edit works on, according to the mode already in EditingPolyPoint, so
// the mode must be set before this call. Both indices stay -1 where nothing fits, and
// RunEditPolyPoint then leaves the nodes unedited.
void TShapeMod::SelectNearPoint(int X, int Y) {
  SelectPoint0 = -1;
  SelectPoint1 = -1;
  const std::vector<TPoint>& nodes = ShapeRec.PPoly;
  const int count = static_cast<int>(nodes.size());
  const auto distance = [&](int i) {
    return RoundedDistance(static_cast<long double>(X) - nodes[static_cast<size_t>(i)].X,
                           static_cast<long double>(Y) - nodes[static_cast<size_t>(i)].Y);
  };
  // The nearest node closer than 1000 among first..last, other than skip; the first of equals.
  const auto nearest = [&](int first, int last, int skip) {
    int best = -1, bestDistance = 1000;
    for (int i = std::max(0, first); i <= std::min(count - 1, last); ++i) {
      if (i == skip) continue;
      const int d = distance(i);
      if (d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
    return best;
  };
  const int k0 = nearest(0, count - 1, -1);
  int k1 = -1;
  // The partner is the nearer of the two neighbours; for an end node it is the nearest of all the
  // others.
  if (k0 >= 0) k1 = (k0 - 1 < 0 || k0 + 1 > count - 1) ? nearest(0, count - 1, k0) : nearest(k0 - 1, k0 + 1, k0);
  switch (EditingPolyPoint) {
    case 2:
      if (k0 >= 0 && distance(k0) < 10) {
        SelectPoint0 = k0;
        SelectPoint1 = k1;
      }
      break;
    case 1:
      // Adding goes to the start only when the first node is the nearest and within 9; in all
      // other cases it goes to the end.
      SelectPoint0 = (k0 == 0 && distance(0) <= 9) ? 0 : count - 1;
      break;
    case 3:
      // The loop does not stop at a hit, so where segments cross the last one wins, as in
      // SetModeEditPolyPoint.
      for (int i = 0; i + 1 < count; ++i)
        if (AtLine(i, i + 1, Y, X)) {
          SelectPoint0 = i;
          SelectPoint1 = i + 1;
        }
      if (SelectPoint0 < 0 && count > 1 && AtLine(0, count - 1, Y, X)) {
        SelectPoint0 = 0;
        SelectPoint1 = count - 1;
      }
      break;
    default:
      SelectPoint0 = k0;
      SelectPoint1 = k1;
      break;
  }
}

// Derives the mode from what lies under the point: 3 on a segment, 1 within 16 of the last node,
// otherwise 0. Segments are tried first, so a point on the line near the last node inserts. Only
// mode 3 sets the selection here; for modes 1 and 4 it has to come from SelectNearPoint.
void TShapeMod::SetModeEditPolyPoint(int X, int Y, bool forceMove) {
  EditingPolyPoint = 0;
  if (forceMove) {
    EditingPolyPoint = 4;
    return;
  }
  const std::vector<TPoint>& nodes = ShapeRec.PPoly;
  const int count = static_cast<int>(nodes.size());
  int hit = -1;
  for (int i = 0; i + 1 < count; ++i)
    if (AtLine(i, i + 1, Y, X)) hit = i;
  // The closing segment counts as the pair (last, last + 1): an insert there appends.
  if (hit < 0 && count > 1 && AtLine(count - 1, 0, Y, X)) hit = count - 1;
  if (hit >= 0) {
    EditingPolyPoint = 3;
    SelectPoint0 = hit;
    SelectPoint1 = hit + 1;
    return;
  }
  if (count > 0) {
    const TPoint& last = nodes.back();
    if (RoundedDistance(static_cast<long double>(X) - last.X, static_cast<long double>(Y) - last.Y) < 16)
      EditingPolyPoint = 1;
  }
}

// Removes one node at most, the second of the first equal pair, and returns at once because the
// erase shifts the indices after it.
void TShapeMod::DropFirstRepeatedNode() {
  std::vector<TPoint>& nodes = ShapeRec.PPoly;
  for (size_t i = 0; i + 1 < nodes.size(); ++i)
    if (nodes[i] == nodes[i + 1]) {
      nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i + 1));
      return;
    }
}

// Applies the edit at (X, Y): mode 1 adds at an end, 2 deletes, 3 inserts and 4 moves. The point
// is snapped to the host's node grid first, so two nearby points can become one; the repeated node
// is then dropped.
void TShapeMod::RunEditPolyPoint(int X, int Y) {
  std::vector<TPoint>& nodes = ShapeRec.PPoly;
  const int grid = host_ ? host_->NodeGridStep() : 1;
  const TPoint point{SnapToGrid(X, grid), SnapToGrid(Y, grid)};
  const int count = static_cast<int>(nodes.size());
  const auto dropRepeatedLast = [&nodes] {
    if (nodes.size() >= 2 && nodes[nodes.size() - 1] == nodes[nodes.size() - 2]) nodes.pop_back();
  };
  switch (EditingPolyPoint) {
    case 1:
      if (SelectPoint0 >= 0) {
        // A new first node needs at least three nodes already; with fewer the point goes to the
        // end.
        if (SelectPoint0 == 0 && count + 1 > 3)
          nodes.insert(nodes.begin(), point);
        else
          nodes.push_back(point);
        dropRepeatedLast();
      }
      break;
    case 2:
      // Deleting needs more than two nodes, so that a segment remains.
      if (SelectPoint0 >= 0 && SelectPoint0 < count && count > 2)
        nodes.erase(nodes.begin() + SelectPoint0);
      break;
    case 3:
      if (SelectPoint0 >= 0 && SelectPoint1 >= 0) {
        // First and last node together mean the closing segment, where the new node is appended.
        // With just two nodes the pair (0, 1) is also the only segment, so the count test sends it
        // to the ordinary insert at index 1.
        const bool closing = std::min(SelectPoint0, SelectPoint1) == 0 && std::max(SelectPoint0, SelectPoint1) == count - 1;
        if (closing && count + 1 > 3) {
          nodes.push_back(point);
        } else {
          const int at = std::min(std::max(SelectPoint0, SelectPoint1), count);
          nodes.insert(nodes.begin() + at, point);
        }
        if (closing) dropRepeatedLast();
      }
      break;
    case 4:
      if (SelectPoint0 >= 0 && SelectPoint0 < count) nodes[static_cast<size_t>(SelectPoint0)] = point;
      break;
    default:
      break;
  }
  DropFirstRepeatedNode();
  SyncCount();
  if ((ShapeRec.ShapeType == stPoligon || ShapeRec.ShapeType == stPolyline) && EditingPolyPoint > 0) {
    const TPolyExtremes e = ResizeRectForPolyPoint();
    const long double k = K();
    // The nodes were shifted by the smallest X and Y, so the control moves by the same amount at
    // the zoom and the figure stays still on screen. ReCalcM then reads the new bounds, and the
    // grips follow last.
    SetBounds(Left() + RoundInt(e.MinX * k), Top() + RoundInt(e.MinY * k), Width(), Height());
    ReCalcM();
    if (host_) host_->GripsFollow(*this);
  }
  Invalidate();
}

// ---- Placement and hit tests -------------------------------------------------------------------

void TShapeMod::ReCalcM() {
  const long double k = K();
  const long double h = host_ ? host_->HorzScrollPosition() : 0;
  const long double v = host_ ? host_->VertScrollPosition() : 0;
  TShapeRec& r = ShapeRec;
  r.Lm = (Left() + h) / k;
  r.Tm = (Top() + v) / k;
  r.Rm = (Left() + Width() + h) / k;
  r.Bm = (Top() + Height() + v) / k;
  r.Wm = std::abs(r.Rm - r.Lm);
  r.Hm = std::abs(r.Bm - r.Tm);
}

// Ranks the shape for a pick at a picture point, a smaller value being nearer: 10000 when hidden
// or outside its rectangle, 2 on a polyline's stroke, otherwise the distance from the centre.
int TShapeMod::GetDeltaToShape(long double X, long double Y) const {
  const TShapeRec& r = ShapeRec;
  if (!Visible() || X < r.Lm || X > r.Rm || Y < r.Tm || Y > r.Bm) return 10000;
  if (ShapeRec.ShapeType == stPolyline) {
    const int x = RoundInt(X - r.Lm), y = RoundInt(Y - r.Tm);
    for (int i = 0; i + 1 < static_cast<int>(r.PPoly.size()); ++i)
      if (AtLine(i, i + 1, y, x)) return 2;
  }
  const long double dx = X - RoundInt((r.Rm - r.Lm) / 2 + r.Lm);
  const long double dy = Y - RoundInt((r.Bm - r.Tm) / 2 + r.Tm);
  return RoundedDistance(dx, dy);
}

// The offset is rounded to a whole picture unit before the zoom is applied: 3.4 at zoom 2 gives 6,
// not 7.
TPoint TShapeMod::GetInsideCoord(long double X, long double Y) const {
  const long double k = K();
  return TPoint{RoundInt(RoundInt(X - ShapeRec.Lm) * k), RoundInt(RoundInt(Y - ShapeRec.Tm) * k)};
}

// ---- Drawing -----------------------------------------------------------------------------------

void TShapeMod::Paint() { PaintOnCanvas(*Canvas()); }

// Puts a font on the canvas for the record's text, at its own size or, with fit, at the largest
// height that stays inside the control. The canvas keeps that font, and the caller writes the
// result back into FontHeight.
int TShapeMod::MakeTextFont(TCanvas& canvas, bool fit) {
  TShapeRec& r = ShapeRec;
  const long double k = K();
  TFont font;
  font.Assign(*canvas.Font());
  // Escapement is counted in tenths of a degree.
  font.SetEscapement(DegreesWithinTurn(r.FontEscapement) * 10);
  if (!fit) {
    font.SetAverageWidth(RoundInt(k * r.FontWidth));
    SetCellHeight(canvas, font, RoundInt(k * r.FontHeight));
    return RoundInt(r.FontHeight * 3.0L / 4.0L);
  }
  const long double a = r.FontEscapement * std::numbers::pi_v<long double> / 180;
  const long double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
  // Tries height h on the canvas and measures the turned text by its bounding box, c * w + s * th
  // wide and s * w + c * th high.
  const auto outgrows = [&](int h) {
    font.SetAverageWidth(RoundInt(h / 2.0L));
    SetCellHeight(canvas, font, h);
    const int w = canvas.TextWidth(r.FontStroka);
    const int th = canvas.TextHeight(r.FontStroka);
    return RoundInt(c * w + s * th) > Width() || RoundInt(s * w + c * th) > Height();
  };
  // The first height from 5 whose text outgrows the control; the search stops
  // at the control's height, as an empty text never outgrows the width. A text
  // grows with its height, so halving the range comes near that height in a
  // few measures even for a control of 90000 pixels; near it the face's pixel
  // size can step back by one as the cell height is matched, so the heights
  // just below are tried in turn, as trying every height from 5 would.
  int h = 5;
  // One past the highest height allowed. With Height 100 and a text that never outgrows, the
  // search ends at 101 and 100 is used.
  int none = std::max(5, Height()) + 1;
  while (h < none) {
    const int mid = h + (none - h) / 2;
    if (outgrows(mid))
      none = mid;
    else
      h = mid + 1;
  }
  constexpr int kJitterBand = 16;
  for (int tried = std::max(5, h - kJitterBand); tried < h; ++tried)
    if (outgrows(tried)) {
      h = tried;
      break;
    }
  // h is the first height that is too large, so the one below it is used. The font is set again
  // because the last trial may have left another height on the canvas.
  const int used = std::max(4, h - 1);
  font.SetAverageWidth(RoundInt(used / 2.0L));
  SetCellHeight(canvas, font, used);
  return used;
}

void TShapeMod::DrawNodeMarks(TCanvas& canvas, const std::vector<TPoint>& nodes) {
  if (EditingPolyPoint < 1 || EditingPolyPoint > 4) return;
  const long double k = K();
  // Marks grow with the zoom but keep a radius of at least 2 pixels when the picture is shrunk.
  const int radius = k >= 1 ? RoundInt(2 * k) : 2;
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetDashPattern({});
  canvas.Brush()->SetStyle(bsSolid);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int index = static_cast<int>(i);
    // An insert works on a segment, so both of its ends are red; the other modes mark one node.
    const bool marked = index == SelectPoint0 || (EditingPolyPoint == 3 && index == SelectPoint1);
    const TColor color = marked ? clRed : clBlue;
    canvas.Pen()->SetColor(color);
    canvas.Brush()->SetColor(color);
    canvas.Ellipse(nodes[i].X - radius, nodes[i].Y - radius, nodes[i].X + radius, nodes[i].Y + radius);
  }
}

// Draws the shape from its own origin, or at Left and Top when isDrawWithXY was set. Painting also
// writes to the record: a text's measured size and, when isFontSizeChange is set, its FontHeight.
void TShapeMod::PaintOnCanvas(TCanvas& canvas) {
  TShapeRec& r = ShapeRec;
  const long double k = K();
  const bool foreign = isDrawWithXY;
  // The flag holds for one call and is cleared before the early return, so a hidden shape cannot
  // pass it on to the control's next paint.
  isDrawWithXY = false;
  if (foreign && !Visible()) return;

  canvas.Pen()->SetColor(FPen.Color());
  canvas.Pen()->SetWidth(FPen.Width());
  canvas.Pen()->SetStyle(FPen.Style());
  canvas.Pen()->SetDashPattern(FPen.DashPattern());
  canvas.Brush()->SetColor(FBrush.Color());
  canvas.Brush()->SetStyle(FBrush.Style());
  canvas.Font()->Assign(FFont);

  // 1, 2: the text's font, size and origin.
  TPoint textOrigin;
  if (FShape == stText) {
    canvas.Font()->SetSize(RoundInt(r.FontHeight * 3.0L / 4.0L));
    if (isFontSizeChange) {
      const int points = MakeTextFont(canvas, r.SizeTextInRect);
      r.FontHeight = RoundInt(points * 4.0L / 3.0L);
    } else {
      canvas.Font()->SetEscapement(DegreesWithinTurn(r.FontEscapement) * 10);
    }
    r.Text_W = canvas.TextWidth(r.FontStroka);
    r.Text_H = canvas.TextHeight(r.FontStroka);
    const int e = r.FontEscapement;
    const long double a = e * std::numbers::pi_v<long double> / 180;
    const long double sinA = std::sin(a), cosA = std::cos(a);
    // The origin moves with the quarter turn so that the turned text starts inside the control. At
    // 30 degrees a text 100 wide rises by 50, so it starts 50 down; at 90 it starts a full text
    // width down.
    if (e >= 0 && e <= 90)
      textOrigin = {0, RoundInt(sinA * r.Text_W)};
    else if (e > 90 && e <= 180)
      textOrigin = {Width() - RoundInt(sinA * r.Text_H), RoundInt(sinA * r.Text_W + std::abs(cosA * r.Text_H))};
    else if (e > 180 && e <= 270)
      textOrigin = {Width(), RoundInt(std::abs(cosA * r.Text_H))};
    else if (e > 270 && e <= 360)
      textOrigin = {RoundInt(std::abs(sinA * r.Text_H)), 0};
  }

  // 3: the nodes at the zoom, kept inside the control by half the outline.
  std::vector<TPoint> nodes;
  int outline = 0;
  if (FShape == stPoligon || FShape == stPolyline) {
    outline = RoundInt(r.PenSize * k);
    // A pen of 4 at zoom 2 gives an outline of 8 and a margin of 4, so a node at 0 is drawn at 4
    // and one at the right edge 4 pixels inside it.
    const int margin = std::max(1, outline / 2);
    nodes.reserve(r.PPoly.size());
    for (const TPoint& p : r.PPoly) {
      int x = std::max(margin, RoundInt(p.X * k));
      int y = std::max(margin, RoundInt(p.Y * k));
      x = std::min(Width() - margin, x);
      y = std::min(Height() - margin, y);
      nodes.push_back({x, y});
    }
  }

  // 4: the frame, with the shape's own pen width (not zoomed).
  const int penWidth = FPen.Width();
  // The frame is inset by half the pen so that the outline stays within the bounds: a pen of 3
  // starts at 1 and spans Width - 2.
  int X = penWidth / 2, Y = penWidth / 2;
  int W = penWidth == 0 ? Width() : Width() - penWidth + 1;
  int H = penWidth == 0 ? Height() : Height() - penWidth + 1;
  const int S = std::min(W, H);
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    // The square and circle kinds use the shorter side and are centred along the longer one.
    X += (W - S) / 2;
    Y += (H - S) / 2;
    W = S;
    H = S;
  }

  // 5: on a foreign canvas at the shape's position.
  if (foreign) {
    // The shift comes after the nodes were clamped, as those limits are the control's own width
    // and height.
    X += Left();
    Y += Top();
    textOrigin.X += Left();
    textOrigin.Y += Top();
    for (TPoint& p : nodes) p = {p.X + Left(), p.Y + Top()};
  }

  // 6: the figure.
  const auto cross = [&] {
    canvas.Pen()->SetWidth(1);
    canvas.MoveTo(X, Y + H / 2);
    canvas.LineTo(X + W, Y + H / 2);
    canvas.MoveTo(X + W / 2, Y);
    canvas.LineTo(X + W / 2, Y + H);
  };
  switch (FShape) {
    case stRectangle:
    case stSquare:
      canvas.Rectangle(X, Y, X + W, Y + H);
      break;
    case stRoundRect:
    case stRoundSquare:
      canvas.RoundRect(X, Y, X + W, Y + H, S / 4, S / 4);
      break;
    case stEllipse:
    case stCircle:
      canvas.Ellipse(X, Y, X + W, Y + H);
      break;
    case stText:
      if (r.FontBKMode) {
        canvas.Brush()->SetStyle(bsClear);
      } else {
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(FBrush.Color());
      }
      canvas.TextOut(textOrigin.X, textOrigin.Y, r.FontStroka);
      break;
    case stPoligon:
      canvas.Pen()->SetWidth(outline);
      canvas.Polygon(nodes);
      DrawNodeMarks(canvas, nodes);
      break;
    case stPolyline:
      canvas.Pen()->SetWidth(outline);
      canvas.Polyline(nodes);
      DrawNodeMarks(canvas, nodes);
      break;
    case stRectangleCross: {
      // Whole-number steps: a W of 40 gives d = 15, which leaves a box 10 wide at the centre. The
      // lines are drawn after it, across the full frame.
      const int d = ((W / 2) / 4) * 3, e = ((H / 2) / 4) * 3;
      canvas.Rectangle(X + d, Y + e, X + W - d, Y + H - e);
      cross();
      break;
    }
    case stCircleCross: {
      const int d = (W / 2) / 2, e = (H / 2) / 2;
      canvas.Ellipse(X + d, Y + e, X + W - d, Y + H - e);
      cross();
      break;
    }
  }

  // 7: the selection frame of the marker kinds, over the control's bounds.
  if ((FShape == stRectangleCross || FShape == stCircleCross) && FVisibleRect) {
    // Eight squares of 4 pixels at the corners and the middles of the sides, all inside the
    // bounds. They carry their own shift, since the frame's X and Y include the pen's inset.
    const int left = foreign ? Left() : 0, top = foreign ? Top() : 0;
    const int w = Width(), h = Height();
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetDashPattern({});
    canvas.Pen()->SetColor(clBlue);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clYellow);
    const int squares[8][2] = {{0, 0},         {w - 4, 0},         {0, h - 4},         {w - 4, h - 4},
                               {0, h / 2 - 2}, {w - 4, h / 2 - 2}, {w / 2 - 2, 0},     {w / 2 - 2, h - 4}};
    for (const auto& sq : squares)
      canvas.Rectangle(left + sq[0], top + sq[1], left + sq[0] + 4, top + sq[1] + 4);
  }
}

TFont ShapeRecordFont(TShapeMod& shape) {
  const TShapeRec& r = shape.ShapeRec;
  TFont font;
  // Starting from the control's font keeps its face when the record names none.
  font.Assign(*shape.Font());
  TakeRecordFont(r, font);
  if (!r.FontFaceName.isEmpty()) font.SetName(r.FontFaceName);
  return font;
}

// Takes a chosen font into the record, apart from its colour: 12 points become a height of 16 and
// a width of 8.
void TakeChosenFont(TShapeRec& r, const TFont& font) {
  r.FontHeight = RoundToInt32(font.Size() * 4.0L / 3);
  r.FontWidth = RoundToInt32(r.FontHeight / 2.0L);
  TakeFontStyleAndFace(r, font);
}

void TakeFontStyleAndFace(TShapeRec& r, const TFont& font) {
  r.FontItalic = font.Style().Contains(fsItalic);
  r.FontUnderline = font.Style().Contains(fsUnderline);
  r.FontStrikeOut = font.Style().Contains(fsStrikeOut);
  r.FontBold = font.Style().Contains(fsBold);
  // The weight is derived from bold alone, so another weight in the record is replaced by 700 or
  // 300.
  r.FontWeight = r.FontBold ? 700 : 300;
  r.FontFaceName = font.Name();
}
