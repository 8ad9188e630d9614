#pragma once
// The grips around the selected shape of the report editor: eight resize grips
// at the corners and edge midpoints and one spin grip to the right. Dragging a
// resize grip changes the shape's rectangle; dragging the spin grip turns a
// polygon's or polyline's nodes or a text's angle.
//
// A grip is a 6 x 6 windowless control in the picture area, owned by the
// editor window; TShapeModSizeAll makes and frees the nine of a selection.
// Grip coordinates are pixels of the picture area, like the shape's.
//
// Threads: user-interface thread only.

#include "platform/ui/custom_control.h"
#include "platform/ui/graphics.h"
#include "report/shape_mod.h"

#include <array>
#include <cstdint>
#include <vector>

enum TShapeModSizeType : uint8_t {
  smsLeftTop,
  smsLeft,
  smsLeftBottom,
  smsRightTop,
  smsRight,
  smsRightBottom,
  smsTop,
  smsBottom,
  smsSpin
};
constexpr int ShapeModSizeCount = 9;
constexpr int ShapeModSizeExtent = 6;

// What the grips need of the editor beyond the shape's own host.
class IShapeGripHost {
public:
  // A grip changed the shape: the report has unsaved changes.
  virtual void GripChanged() = 0;
  // The picture area and its shapes are drawn again.
  virtual void RepaintPicture() = 0;
  // A text shape is sized to its rotated text.
  virtual void FitTextShape(TShapeMod& shape) = 0;
  // A grip was released: the selection's panel and tree text are refreshed.
  virtual void GripReleased(TShapeMod& shape) = 0;

protected:
  ~IShapeGripHost() = default;
};

class TShapeModSizeAll;

class TShapeModSize : public TGraphicControl {
public:
  TShapeModSize(TComponent* AOwner, TShapeModSizeAll& set);
  ~TShapeModSize() override;

  TPen* Pen() { return &FPen; }
  TBrush* Brush() { return &FBrush; }
  TShapeModSizeType ShapeSize() const { return FShapeSize; }
  // Also sets the pen width (1 for the spin grip, else 2) and repaints.
  void SetShapeSize(TShapeModSizeType value);
  TShapeMod* ActiveShapeMod() const { return FActiveShapeMod; }
  void SetActiveShapeMod(TShapeMod* shape) { FActiveShapeMod = shape; }

  // Places the grip by its kind around the bound shape, with its cursor, and
  // decides whether it is shown and enabled.
  void PlaceGrip();

  // The mouse handlers; X, Y are client coordinates of the grip.
  void GripMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void GripMouseMove(TShiftState Shift, int X, int Y);
  void GripMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

  int XOffset = 0;
  int YOffset = 0;
  bool LBdown = false;
  std::vector<TPoint> tempPPoly;
  int FontEscapement_old = 0;

protected:
  void Paint() override;
  void Resize() override {}

private:
  void DragResize(int dx, int dy);
  void DragSpin(int X, int Y);
  void StartPolygonSpin();
  long double K() const;

  TShapeModSizeAll& set_;
  TPen FPen;
  TBrush FBrush;
  TShapeModSizeType FShapeSize = smsLeftTop;
  TShapeMod* FActiveShapeMod = nullptr;
  bool spun_ = false;
};

// The nine grips of the selected shape, slot i holding the grip of kind i.
class TShapeModSizeAll {
public:
  // owner: the editor window that owns the grips; parent: the picture area.
  TShapeModSizeAll(TComponent* owner, TWinControl* parent, IShapeGripHost* host);
  ~TShapeModSizeAll();
  TShapeModSizeAll(const TShapeModSizeAll&) = delete;
  TShapeModSizeAll& operator=(const TShapeModSizeAll&) = delete;

  // Removes the grips there are, then makes the nine around shape.
  void CreateShapeModSize(TShapeMod* shape);
  // Frees the grips from the spin grip down to the first.
  void DestroyShapeModSize();
  // Places every grip there is again (after the shape's bounds, the scroll
  // position or the zoom changed).
  void Resize();

  TShapeMod* ActiveShapeMod() const { return FActiveShapeMod; }
  TShapeModSize* ModSize(TShapeModSizeType kind) const { return ModSize_[kind]; }
  IShapeGripHost* Host() const { return host_; }

private:
  TComponent* owner_;
  TWinControl* parent_;
  IShapeGripHost* host_;
  TShapeMod* FActiveShapeMod = nullptr;
  std::array<TShapeModSize*, ShapeModSizeCount> ModSize_{};
};
