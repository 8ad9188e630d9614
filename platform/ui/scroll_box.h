#pragma once
// TScrollBox: a control whose children may reach beyond its client area, with
// scroll bars that appear when they do (over a QScrollArea); TCustomFrame: a
// container of controls made at run time and placed as a unit, as a property
// page inside a scroll box.
//
// Children of a scroll box are placed on its scrolled surface. The surface is as
// wide as the box's visible area (or the children's right edge when that is
// further) and as high as the children's bottom edge (or the vertical range when
// that is further); a child aligned at the top
// takes the surface's width. UpdateSurface lays the surface out again; the box
// runs it when it is resized or its ranges change.
//
// A child that goes, moves, resizes, shows or hides is placed on its own: the
// box keeps each shown child's right and bottom edges, so that the surface
// follows one child in logarithmic time, however many rows a list holds (a
// whole layout per child would make a list of n rows cost n², and a form
// shows each of its rows). A child that comes counts from its showing on.
// While the box is hidden Qt holds a child's moves back, and sends them when
// it shows: the surface is right from then on.
//
// Threads: user-interface thread only.

#include "platform/ui/custom_control.h"
#include "platform/ui/panels.h"

#include <set>
#include <unordered_map>

class QScrollArea;

class TScrollBox : public TWinControl {
public:
  explicit TScrollBox(TComponent* AOwner);
  ~TScrollBox() override;

  QWidget* ClientWidget() const override;
  // The visible part of the surface.
  int ViewportWidth() const;
  int ViewportHeight() const;
  // The height of the scrolled surface the children stand on.
  int SurfaceHeight() const;
  // Lays out the surface for the children as they are now.
  void UpdateSurface();
  // The visible width changed (a vertical scroll bar came or went): the
  // children aligned at the top take the new width. A client-aligned child
  // keeps its size until the next layout, so that a bar appearing does not
  // resize (and repaint) the picture it scrolls.
  void ViewportWidthChanged();
  // Between Begin and End (counted) children come, go and move without the
  // surface following each; the last End lays it out once, visiting every
  // child.
  void BeginSurfaceUpdate() { ++batch_; }
  void EndSurfaceUpdate();
  // The surface's scroll positions (clamped to their ranges when set).
  int VertScrollPosition() const;
  void SetVertScrollPosition(int value);
  int HorzScrollPosition() const;
  void SetHorzScrollPosition(int value);
  // The furthest horizontal scroll position: the surface's width less the
  // visible width.
  int HorzScrollMax() const;
  // The surface is at least range pixels wide, whatever its children need,
  // and the aligned children span it, as a scrolling window aligns them in its
  // whole scroll range; 0 lets the children alone decide, and the aligned
  // ones take the visible width.
  int HorzScrollRange() const { return horzRange_; }
  void SetHorzScrollRange(int range);
  // The furthest vertical scroll position: the surface's height less the
  // visible height.
  int VertScrollMax() const;
  // The surface is at least range pixels high, whatever its children need;
  // 0 lets the children alone decide.
  int VertScrollRange() const { return vertRange_; }
  void SetVertScrollRange(int range);

  // A scroll position changed, by the user or by a call.
  TNotifyEvent OnHorzScroll;
  TNotifyEvent OnVertScroll;

protected:
  void Resize() override;
  // Aligned children take the visible width, without a vertical scroll bar
  // (the horizontal range when that is wider); the height is the box's.
  TRect AlignArea() const override;

private:
  class TSurfaceWatcher;
  // A child's edges as the surface counts them.
  struct TEdges {
    int right = 0, bottom = 0;
  };

  QScrollArea* Area() const;
  // The width the aligned children take: the visible width or the horizontal range.
  int AlignedWidth() const;
  // Every child placed and counted again.
  void LayOutSurface(bool clientAligned);
  // The surface's child widget moved, resized, showed or hid: that child alone
  // is placed and counted (its control's widget is the one Qt places: only an
  // MDI window differs, and none is a box's child).
  void ChildChanged(QWidget* child);
  // The surface's child went (it may be half destroyed).
  void ChildGone(const QObject* child);
  void Count(const QObject* widget, TEdges edges);
  void Uncount(const QObject* widget);
  // The surface sized to the counted edges and the ranges.
  void SizeSurface();

  std::unique_ptr<QObject> watcher_;
  bool updating_ = false;
  int batch_ = 0;
  int horzRange_ = 0;
  int vertRange_ = 0;
  // The shown children's edges, by their widget, and all of them sorted.
  std::unordered_map<const QObject*, TEdges> counted_;
  std::multiset<int> rights_, bottoms_;
  // The visible width changed without the client-aligned children taking it:
  // the next layout is whole.
  bool clientBehind_ = false;
};

// BeginSurfaceUpdate for the scope's lifetime.
class TScrollBoxBatch {
public:
  explicit TScrollBoxBatch(TScrollBox& box) : box_(box) { box_.BeginSurfaceUpdate(); }
  ~TScrollBoxBatch() { box_.EndSurfaceUpdate(); }
  TScrollBoxBatch(const TScrollBoxBatch&) = delete;
  TScrollBoxBatch& operator=(const TScrollBoxBatch&) = delete;

private:
  TScrollBox& box_;
};

// A frame: a panel without a caption or border, meant to hold a property page.
class TCustomFrame : public TPanel {
public:
  explicit TCustomFrame(TComponent* AOwner);
};
