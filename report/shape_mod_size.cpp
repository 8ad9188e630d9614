/*
 * Shows grips around one selected shape and turns mouse drags on them into new bounds, scaled or
 * turned polygon nodes, or a new text angle. The set creates one grip per kind and places them all
 * again whenever the shape's bounds change. A press stores the grab point and the starting state,
 * moves work from these, and the release brings polygon nodes into line with the final size. After
 * a bounds change the order matters: ReCalcM first carries the bounds into the record, then the
 * set's Resize moves the grips.
 */
#include "report/shape_mod_size.h"

#include "platform/rtl/rounding.h"

#include <algorithm>

namespace {

constexpr TCursor kGripSpinCursor = 104;
// Half the grip's width plus 5: the press itself points along +X.
constexpr int kGripSpinLever = 8;

int GripHalf(int value) { return value / 2; }

bool GripIsPoly(const TShapeMod& shape) {
  return shape.ShapeRec.ShapeType == stPoligon || shape.ShapeRec.ShapeType == stPolyline;
}

bool GripMovesLeft(TShapeModSizeType kind) { return kind == smsLeftTop || kind == smsLeft || kind == smsLeftBottom; }
bool GripMovesTop(TShapeModSizeType kind) { return kind == smsLeftTop || kind == smsRightTop || kind == smsTop; }
// True for the left-hand kinds as well, so DragResize has to test GripMovesLeft first and reaches
// this only for grips whose left edge stays put.
bool GripSizesWidth(TShapeModSizeType kind) {
  return kind != smsTop && kind != smsBottom && kind != smsSpin;
}
bool GripSizesHeight(TShapeModSizeType kind) { return kind != smsLeft && kind != smsRight && kind != smsSpin; }

}  // namespace

TShapeModSize::TShapeModSize(TComponent* AOwner, TShapeModSizeAll& set) : TGraphicControl(AOwner), set_(set) {
  // The spin grip is round: its corners show what lies beneath.
  SetTransparent(true);
  SetBounds(0, 0, ShapeModSizeExtent, ShapeModSizeExtent);
  // TColor is 0x00BBGGRR, so this pen is blue and the brush below is yellow.
  FPen.SetColor(static_cast<TColor>(0xFF0000));
  FPen.SetStyle(psSolid);
  FPen.SetWidth(2);
  FBrush.SetColor(static_cast<TColor>(0x00FFFF));
  FBrush.SetStyle(bsSolid);
  FPen.OnChange = [this](TObject*) { Invalidate(); };
  FBrush.OnChange = [this](TObject*) { Invalidate(); };
  OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { GripMouseDown(b, s, x, y); };
  OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { GripMouseMove(s, x, y); };
  OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) { GripMouseUp(b, s, x, y); };
}

TShapeModSize::~TShapeModSize() {
  // The handlers capture this; they are detached before the pen and brush members are destroyed.
  FPen.OnChange = nullptr;
  FBrush.OnChange = nullptr;
}

void TShapeModSize::SetShapeSize(TShapeModSizeType value) {
  FShapeSize = value;
  FPen.SetWidth(value == smsSpin ? 1 : 2);
  Invalidate();
}

long double TShapeModSize::K() const {
  return FActiveShapeMod && FActiveShapeMod->Host() ? FActiveShapeMod->Host()->KMashtab() : 1.0L;
}

void TShapeModSize::PlaceGrip() {
  if (!FActiveShapeMod) return;
  const TShapeMod& s = *FActiveShapeMod;
  const int L = s.Left(), T = s.Top(), W = s.Width(), H = s.Height();
  // Both states are switched on first because the tests at the end only switch them off, and the
  // shape's type or text fitting may have changed since the last call.
  SetVisible(true);
  SetEnabled(true);
  struct TPlace {
    int X, Y;
    TCursor Cursor;
  };
  // Indexed by FShapeSize, so the rows must stay in the order of the enum's values. For a shape at
  // L = 100 with W = 65, the left grips stand at 92, the middle ones at 129, the right ones at 167
  // and the spin grip at 181.
  const TPlace places[ShapeModSizeCount] = {
      {L - 8, T - 8, crSizeNWSE},                 {L - 8, T + GripHalf(H) - 3, crSizeWE},
      {L - 8, T + H + 2, crSizeNESW},             {L + W + 2, T - 8, crSizeNESW},
      {L + W + 2, T + GripHalf(H) - 3, crSizeWE},     {L + W + 2, T + H + 2, crSizeNWSE},
      {L + GripHalf(W) - 3, T - 8, crSizeNS},         {L + GripHalf(W) - 3, T + H + 2, crSizeNS},
      {L + W + 16, T + GripHalf(H) - 3, kGripSpinCursor},
  };
  const TPlace& p = places[FShapeSize];
  SetBounds(p.X, p.Y, ShapeModSizeExtent, ShapeModSizeExtent);
  SetCursor(p.Cursor);
  const TShapeModType type = s.ShapeRec.ShapeType;
  // A plain text's size follows its font: it can only be turned.
  if (type == stText && !s.ShapeRec.SizeTextInRect && FShapeSize != smsSpin) SetEnabled(false);
  if (FShapeSize == smsSpin && type != stText && type != stPoligon && type != stPolyline) SetVisible(false);
}

void TShapeModSize::Paint() {
  TCanvas& canvas = *Canvas();
  canvas.Pen()->SetColor(FPen.Color());
  canvas.Pen()->SetStyle(FPen.Style());
  canvas.Pen()->SetWidth(FPen.Width());
  canvas.Brush()->SetColor(FBrush.Color());
  canvas.Brush()->SetStyle(FBrush.Style());
  const int penWidth = FPen.Width();
  // Insets the figure by half the pen so that the outline keeps inside the control: a pen of 2
  // draws from 1 to Width(), a pen of 1 from 0 to Width().
  const int X = penWidth / 2, Y = penWidth / 2;
  const int W = penWidth == 0 ? Width() : Width() - penWidth + 1;
  const int H = penWidth == 0 ? Height() : Height() - penWidth + 1;
  if (FShapeSize == smsSpin) {
    canvas.Ellipse(X, Y, X + W, Y + H);
    canvas.Ellipse(X + 1, Y + 1, X + W - 1, Y + H - 1);
  } else {
    canvas.Rectangle(X, Y, X + W, Y + H);
  }
}

void TShapeModSize::GripMouseDown(TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft || !FActiveShapeMod) return;
  TShapeMod& s = *FActiveShapeMod;
  XOffset = X;
  YOffset = Y;
  LBdown = true;
  spun_ = false;
  // SpinText gives only the turn since the press, so DragSpin adds this starting angle on each
  // move.
  if (s.ShapeRec.ShapeType == stText && FShapeSize == smsSpin) FontEscapement_old = s.ShapeRec.FontEscapement;
  if (!GripIsPoly(s)) return;
  if (FShapeSize != smsSpin) {
    // The nodes stay untouched during a resize drag; the release scales them from this size to the
    // final one, so a width going from 100 to 150 stretches x by 1.5.
    s.ShapeRec.Poly_Width = s.Width();
    s.ShapeRec.Poly_Height = s.Height();
    return;
  }
  StartPolygonSpin();
}

// The control becomes a square large enough for any turn of the figure, kept
// centred, with the nodes moved so that the figure stays where it is.
void TShapeModSize::StartPolygonSpin() {
  TShapeMod& s = *FActiveShapeMod;
  s.ResizePoly(false);
  const int W = s.Width(), H = s.Height();
  int side = 0, shiftLeft = 0, shiftUp = 0;
  // For W = 100 and H = 60 the side is 130, more than the diagonal of about 117, with shifts of 15
  // left and 35 up.
  if (H < W) {
    side = W + H / 2;
    shiftLeft = RoundToInt32(H / 4.0L);
    shiftUp = (side - H) / 2;
  } else {
    side = H + W / 2;
    shiftLeft = (side - W) / 2;
    shiftUp = RoundToInt32(W / 4.0L);
  }
  const int gripLeftBefore = Left(), gripTopBefore = Top();
  s.SetBounds(s.Left() - shiftLeft, s.Top() - shiftUp, side, side);
  s.ShapeRec.Poly_Width = side;
  s.ShapeRec.Poly_Height = side;
  s.ReCalcM();
  set_.Resize();
  // The pointer stays where it is while the grip moved with the control: the
  // grab point shifts by as much, so the turn starts from angle 0.
  XOffset -= Left() - gripLeftBefore;
  YOffset -= Top() - gripTopBefore;
  const long double k = K();
  // The nodes are relative to the corner that has just moved up and left, so they move back by the
  // same distance, converted from pixels to picture units.
  s.AddXYPolyPoint(RoundToInt32(shiftLeft / k), RoundToInt32(shiftUp / k));
  // Each move turns this copy afresh, so rounding errors don't add up over a drag.
  tempPPoly = s.ShapeRec.PPoly;
  spun_ = true;
}

void TShapeModSize::GripMouseMove(TShiftState, int X, int Y) {
  if (!LBdown || !FActiveShapeMod) return;
  if (IShapeGripHost* host = set_.Host()) host->GripChanged();
  if (FShapeSize == smsSpin)
    DragSpin(X, Y);
  else
    DragResize(X - XOffset, Y - YOffset);
  FActiveShapeMod->ReCalcM();
  set_.Resize();
}

// The grip follows the edge it drags, so dx and dy are the step still to make, not the whole way
// since the press. A left grip with L = 100, W = 50 and dx = 10 gives L = 110, W = 40; dx = 60
// gives L = 149, W = 1.
void TShapeModSize::DragResize(int dx, int dy) {
  TShapeMod& s = *FActiveShapeMod;
  const int right = s.Left() + s.Width(), bottom = s.Top() + s.Height();
  int L = s.Left(), T = s.Top(), W = s.Width(), H = s.Height();
  if (GripMovesLeft(FShapeSize)) {
    L += dx;
    W -= dx;
  } else if (GripSizesWidth(FShapeSize)) {
    W += dx;
  }
  if (GripMovesTop(FShapeSize)) {
    T += dy;
    H -= dy;
  } else if (GripSizesHeight(FShapeSize)) {
    H += dy;
  }
  // Dragged past the opposite edge the shape keeps one pixel, pinned to that
  // edge: the rest of the editor relies on Rm > Lm and Bm > Tm.
  if (W < 1) {
    W = 1;
    if (GripMovesLeft(FShapeSize)) L = right - 1;
  }
  if (H < 1) {
    H = 1;
    if (GripMovesTop(FShapeSize)) T = bottom - 1;
  }
  s.SetBounds(L, T, W, H);
}

void TShapeModSize::DragSpin(int X, int Y) {
  TShapeMod& s = *FActiveShapeMod;
  // At the grab point the vector is (8, 0), no turn; a pointer 8 pixels lower gives (8, 8), a turn
  // of 45 degrees.
  const int vx = X + kGripSpinLever - XOffset, vy = Y - YOffset;
  if (GripIsPoly(s)) {
    if (!spun_) return;
    s.ShapeRec.PPoly = tempPPoly;
    s.ShapeRec.CountPoly = static_cast<int32_t>(tempPPoly.size());
    s.SpinPoly(vx, vy);
    return;
  }
  if (s.ShapeRec.ShapeType != stText) return;
  IShapeGripHost* host = set_.Host();
  // Puts both flags back on leaving the function, after the host calls below, which therefore
  // still run with the temporary values.
  struct TFlagsBack {
    TShapeMod& shape;
    bool fontSizeChange, inRect;
    ~TFlagsBack() {
      shape.isFontSizeChange = fontSizeChange;
      shape.ShapeRec.SizeTextInRect = inRect;
    }
  } back{s, s.isFontSizeChange, s.ShapeRec.SizeTextInRect};
  s.isFontSizeChange = true;
  s.ShapeRec.SizeTextInRect = false;
  s.SpinText(vx, vy);
  // Wrapped into one turn: a start of 350 plus 45 is stored as 35.
  s.ShapeRec.FontEscapement = DegreesWithinTurn(int64_t{s.ShapeRec.FontEscapement} + FontEscapement_old);
  if (host) {
    host->RepaintPicture();
    host->FitTextShape(s);
    host->RepaintPicture();
  }
  s.Invalidate();
}

void TShapeModSize::GripMouseUp(TMouseButton, TShiftState, int, int) {
  if (!LBdown) return;
  LBdown = false;
  if (!FActiveShapeMod) return;
  TShapeMod& s = *FActiveShapeMod;
  if (GripIsPoly(s)) {
    s.EditingPolyPoint = 0;
    if (FShapeSize == smsSpin) {
      if (spun_) {
        // The nodes are shifted to start at 0, so the control moves by the old minimum in pixels
        // to keep the figure in place: MinX = 12 at zoom 2 moves Left by 24.
        const TPolyExtremes e = s.ResizeRectForPolyPoint();
        const long double k = K();
        s.SetBounds(s.Left() + RoundToInt32(e.MinX * k), s.Top() + RoundToInt32(e.MinY * k), s.Width(), s.Height());
        s.ReCalcM();
        set_.Resize();
        // Only takes over the new size as the reference; scaling here would distort the turned
        // figure.
        s.ResizePoly(false);
      }
    } else {
      s.ResizePoly(true);
    }
    if (IShapeGripHost* host = set_.Host()) host->RepaintPicture();
  }
  spun_ = false;
  if (IShapeGripHost* host = set_.Host()) host->GripReleased(s);
}

// ---- the set ----------------------------------------------------------------------------

TShapeModSizeAll::TShapeModSizeAll(TComponent* owner, TWinControl* parent, IShapeGripHost* host)
    : owner_(owner), parent_(parent), host_(host) {}

TShapeModSizeAll::~TShapeModSizeAll() { DestroyShapeModSize(); }

// Null just removes the present grips and leaves no active shape.
void TShapeModSizeAll::CreateShapeModSize(TShapeMod* shape) {
  DestroyShapeModSize();
  FActiveShapeMod = shape;
  if (!shape) return;
  for (int i = 0; i < ShapeModSizeCount; ++i) {
    auto* grip = new TShapeModSize(owner_, *this);
    // The kind and the shape must be set before PlaceGrip, which picks its row by the kind and
    // does nothing without a shape.
    grip->SetShapeSize(static_cast<TShapeModSizeType>(i));
    grip->SetActiveShapeMod(shape);
    grip->SetParent(parent_);
    grip->PlaceGrip();
    grip->Invalidate();
    ModSize_[static_cast<size_t>(i)] = grip;
  }
}

void TShapeModSizeAll::DestroyShapeModSize() {
  for (int i = ShapeModSizeCount - 1; i >= 0; --i) {
    TShapeModSize*& grip = ModSize_[static_cast<size_t>(i)];
    if (!grip) continue;
    TShapeModSize* going = grip;
    // The slot is emptied before the grip is freed, so a Resize arriving meanwhile skips it.
    grip = nullptr;
    going->Free();
  }
  FActiveShapeMod = nullptr;
}

void TShapeModSizeAll::Resize() {
  for (TShapeModSize* grip : ModSize_)
    if (grip) grip->PlaceGrip();
}
