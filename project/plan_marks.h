#pragma once
// The symbols a profile's markers leave on the plan chart, in chart pixels:
// what is drawn for each marker apart from where its point came from, so that
// a window can keep them drawn and draw them again only when one changes.
//
// Threads: user-interface thread only.

#include "platform/ui/control_types.h"

#include <QString>

#include <cstdint>

class TCanvas;

enum TPlanMarkKind : uint8_t {
  // An object marker: a ring (larger when selected) and a tick across the profile.
  pmkObject,
  // A surface marker: a yellow triangle, on a red square when selected.
  pmkSurface,
  // A polyline node: a square, larger when selected.
  pmkPolyNode,
  // A node of a polyline drawn as a line: the segment from the node before
  // (when there is one) and a square only when selected.
  pmkPolyLineNode
};

struct TPlanMark {
  TPlanMarkKind Kind = pmkObject;
  // The marker's pixel.
  int32_t X = 0;
  int32_t Y = 0;
  // Object and surface markers: the tick's reach along each axis.
  int32_t dX = 0;
  int32_t dY = 0;
  // A polyline node after the first: the pixel of the node before.
  bool FromPrevious = false;
  int32_t PrevX = 0;
  int32_t PrevY = 0;
  TColor Color = clBlack;
  bool Selected = false;
  // The label right of the symbol (its text may be empty).
  bool Labelled = false;
  QString Label;

  bool operator==(const TPlanMark&) const = default;
};

// Draws the mark with the canvas's font: pen, brush and the font's colour
// are left as the mark set them.
void DrawPlanMark(TCanvas& canvas, const TPlanMark& mark);
