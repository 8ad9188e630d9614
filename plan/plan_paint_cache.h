#pragma once
// What the project window keeps between two paints of its plan: the chart-sized
// bitmaps of the composition, the prepared background piece with what it was
// made from, the markers' layer, and the working pictures of the strips' rebuilds. The piece is made again as soon as the picture, its scale,
// its reference point, the axis ranges or the plot differ from the last paint.
//
// User-interface thread only; owned by its project window.

#include "plan/plan_drawing.h"
#include "plan/plan_geometry.h"
#include "plan/plan_marker_layer.h"
#include "plan/strip_image.h"
#include "platform/ui/graphics.h"
#include "raster/bitmap32.h"

class TBitmap;
class TVandrelProject;

// What the background piece is made from.
struct TPlanPaintKey {
  const TBitmap* Picture = nullptr;
  int PictureWidth = 0, PictureHeight = 0;
  long double Mashtab = 0;
  int32_t XReper = 0, YReper = 0;
  TPlanRange View;
  TRect Plot;
  bool operator==(const TPlanPaintKey&) const = default;
};

struct TPlanPaintCache {
  static TPlanPaintKey KeyOf(const TVandrelProject& project, const TPlanRange& view, const TRect& plot);

  // The piece in the project is still the one made for key.
  bool BackgroundValid(const TPlanPaintKey& key, const TBitmap* inChart) const;
  // Remembers the project's piece (nullptr: none) as made for key.
  void TakeBackground(const TPlanPaintKey& key, const TBitmap* inChart);
  // The 32-bit copy of the piece; nullptr when there is none.
  const TBitmap32* Background() const { return hasBackground_ ? &background_ : nullptr; }

  TBitmap32 Base;
  TPlanOverlay Overlay;
  // The markers of every site, drawn over the plan after everything else.
  TPlanMarkerLayer Markers;
  // The strips' working pictures: as large as the longest profile rebuilt.
  TStripScratch Strips;

private:
  bool valid_ = false;
  TPlanPaintKey key_;
  const TBitmap* inChart_ = nullptr;
  bool hasBackground_ = false;
  TBitmap32 background_;
};
