#pragma once
// What the project window paints under the plan chart's grids and series,
// free of the window: where a site-relative point lies in pixels, the
// quadrilateral of the site that the strips show, the composition of the
// background piece, the depth slices and the highlight into a chart-sized
// bitmap, and the piece of a GPS track that the strips show.
//
// A site-relative point (a, b) has a the distance along the profiles and b the
// position along the base line. With phi = azimuth - 90 degrees it lies at
// base point + (b cos phi + a sin phi, -b sin phi + a cos phi) plan metres.

#include "plan/plan_geometry.h"
#include "platform/ui/graphics.h"
#include "raster/bitmap32.h"
#include "raster/color32.h"

#include <array>
#include <cstdint>
#include <vector>

class TBaseLine;

// The offset from the base point (plan metres) of site-relative point (a, b)
// for a base line of azimuth azimuth (1e-5 degree).
void SiteOffset(int32_t azimuth, long double a, long double b, long double& dx, long double& dy);

// The pixel of plan point base + offset: X0 + round(baseX kx) + round(dx kx),
// Y0 - round(baseY ky) - round(dy ky), each product rounded by itself and the
// sums saturated to 32 bits.
TPoint PlanPixel(const TPlanTransform& t, long double baseX, long double baseY, long double dx, long double dy);

// The corners (smin, -50), (smax, -50), (smax, L + 50), (smin, L + 50) of the
// base line's frame in pixels, L its length in whole metres: the distance range
// [smin, smax] of the strips across the whole base line with 50 m to spare.
std::array<TPoint, 4> StripWindowQuad(const TBaseLine& baseLine, long double smin, long double smax,
                                      const TPlanTransform& t);

// The rectangle in pixels of a depth slice placed with its top-left corner at
// (x, y) plan metres, w wide and h high.
TRect ScanPixelRect(const TPlanTransform& t, long double x, long double y, long double w, long double h);

// Whether any pixel of the bitmap is not opaque.
bool HasTransparentPixels(const TBitmap32& bitmap);

// One depth slice to place.
struct TPlanSliceLayer {
  TBitmap32* Picture = nullptr;
  // The slice's scratch bitmap for a picture without transparency.
  TBitmap32* AutoSize = nullptr;
  TRect Rect;
  bool Transparent = false;
};

// What the composition is made of.
struct TPlanComposition {
  int Width = 0, Height = 0;  // the chart's size
  TRect Plot;                 // where the background piece goes (its top-left)
  TColor32 BackColor = 0xFFFFFFFF;
  const TBitmap32* Background = nullptr;  // the plot-sized piece; nullptr: none
  std::vector<TPlanSliceLayer> Slices;
  bool HasQuad = false;
  std::array<TPoint, 4> Quad{};
  // The highlight overlay is blended onto the base (a selected profile
  // without a GPS track).
  bool BlendOverlay = false;
};

// The highlight overlay as last made. It is made from the chart's size and the
// quadrilateral alone, so it is kept while both stay the same.
struct TPlanOverlay {
  TBitmap32 Picture;
  bool Made = false;
  int Width = 0, Height = 0;
  bool HasQuad = false;
  std::array<TPoint, 4> Quad{};
};

// The composed picture in base (chart-sized, white, the background piece at
// the plot's top-left, the slices: transparent ones blended per pixel, others
// stretched into their scratch bitmap over BackColor and copied opaque), then
// with BlendOverlay the overlay (white, the quadrilateral yellow, its alpha
// from its intensity) blended with master alpha 64: the plot lightened by
// about a quarter and the strips' range tinted yellow. The overlay is made
// again only for another size or quadrilateral. Slices are cut at the bitmap's
// edges.
void ComposePlan(const TPlanComposition& c, TBitmap32& base, TPlanOverlay& overlay);

// The track points a..b (inclusive) that the trace range [axisMin, axisMax]
// shows: each end rounded and clamped to 0 .. traces - 1 and to the track's
// last point. False when there is no track or nothing to show.
bool VisibleTrackRange(long double axisMin, long double axisMax, int64_t traces, size_t trackPoints, size_t& a,
                       size_t& b);
