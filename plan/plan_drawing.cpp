/*
 * Turns plan metres into chart pixels and paints what lies under the plan chart's grids.
 * SiteOffset rotates a point of a base line's frame into plan offsets and PlanPixel scales and
 * shifts it; the strip window and the slice rectangle are built from such pixels. ComposePlan
 * takes finished pixel shapes and paints them back to front: background, depth slices, highlight.
 * The only state kept between calls is the caller's overlay, reused until the chart's size or the
 * quadrilateral changes.
 */
#include "plan/plan_drawing.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/canvas.h"
#include "project/base_line.h"
#include "raster/bitmap32.h"
#include "raster/filters.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

int32_t Sum32(int64_t a, int64_t b, int64_t c) {
  // Each term is already saturated to 64 bits; keep the sum from wrapping.
  const long double s = static_cast<long double>(a) + static_cast<long double>(b) + static_cast<long double>(c);
  return SaturateToInt32(SaturateToInt64(s));
}

// The part of r inside (0, 0)-(w, h).
TRect CutTo(const TRect& r, int w, int h) {
  // Without an overlap the width or height comes out zero or negative, so the caller must test
  // both before using the result.
  return TRect{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, w), std::min(r.Bottom, h)};
}

}  // namespace

void SiteOffset(int32_t azimuth, long double a, long double b, long double& dx, long double& dy) {
  // Azimuth 9000000 (90 degrees) gives phi 0 and the offset (b, a): the base line runs along plan
  // x and the profiles along plan y. Azimuth 0 gives phi -90 degrees and the offset (-a, b).
  const long double phi = (azimuth / 100000.0L - 90) * kPi / 180;
  const long double c = std::cos(phi), s = std::sin(phi);
  dx = b * c + a * s;
  dy = -b * s + a * c;
}

TPoint PlanPixel(const TPlanTransform& t, long double baseX, long double baseY, long double dx, long double dy) {
  // Base and offset are rounded apart, so a base point keeps its pixel whatever is added to it:
  // 0.6 and 0.6 of a pixel give 2, not 1.
  const int32_t x = Sum32(t.X0, Round(baseX * t.kx), Round(dx * t.kx));
  // The terms are subtracted because plan y grows upward and pixel rows grow downward.
  const int32_t y = Sum32(t.Y0, -Round(baseY * t.ky), -Round(dy * t.ky));
  return TPoint{x, y};
}

std::array<TPoint, 4> StripWindowQuad(const TBaseLine& baseLine, long double smin, long double smax,
                                      const TPlanTransform& t) {
  const long double L = static_cast<long double>(Round(baseLine.Length() / 100000.0L));
  const long double bx = baseLine.XBasePoint() / 100000.0L, by = baseLine.YBasePoint() / 100000.0L;
  // The corners follow the outline in turn, so the polygon filled from them does not cross itself.
  // A length of 12340000 gives L = 123 and b from -50 to 173.
  const long double corners[4][2] = {{smin, -50}, {smax, -50}, {smax, L + 50}, {smin, L + 50}};
  std::array<TPoint, 4> quad{};
  for (size_t i = 0; i < 4; ++i) {
    long double dx = 0, dy = 0;
    SiteOffset(baseLine.AzimuthBaseLine(), corners[i][0], corners[i][1], dx, dy);
    quad[i] = PlanPixel(t, bx, by, dx, dy);
  }
  return quad;
}

TRect ScanPixelRect(const TPlanTransform& t, long double x, long double y, long double w, long double h) {
  const TPoint topLeft = PlanPixel(t, x, y, 0, 0);
  // (x, y) is the upper corner, so the height goes down in plan y. Taking min and max afterwards
  // keeps the edges in order when a scale is negative.
  const TPoint bottomRight = PlanPixel(t, x, y, w, -h);
  return TRect{std::min(topLeft.X, bottomRight.X), std::min(topLeft.Y, bottomRight.Y),
               std::max(topLeft.X, bottomRight.X), std::max(topLeft.Y, bottomRight.Y)};
}

bool HasTransparentPixels(const TBitmap32& bitmap) {
  if (bitmap.Empty()) return false;
  const TColor32* p = bitmap.Bits();
  const int64_t n = int64_t{bitmap.Width()} * bitmap.Height();
  for (int64_t i = 0; i < n; ++i)
    if ((p[i] >> 24) != 0xFF) return true;
  return false;
}

void ComposePlan(const TPlanComposition& c, TBitmap32& base, TPlanOverlay& overlay) {
  const int w = std::max(c.Width, 0), h = std::max(c.Height, 0);
  base.SetSize(w, h);
  base.Clear(clWhite32);
  if (c.Background && !c.Background->Empty()) {
    // An opaque block copy, whatever the piece's own draw mode.
    auto* piece = const_cast<TBitmap32*>(c.Background);
    const TDrawMode mode = piece->DrawMode();
    // The piece is const to the caller, so its draw mode is only borrowed and is put back after
    // the copy.
    piece->SetDrawMode(dmOpaque);
    piece->DrawTo(&base, c.Plot.Left, c.Plot.Top);
    piece->SetDrawMode(mode);
  }

  for (const TPlanSliceLayer& slice : c.Slices) {
    if (!slice.Picture || slice.Picture->Empty() || slice.Rect.Width() <= 0 || slice.Rect.Height() <= 0) continue;
    const TRect shown = CutTo(slice.Rect, w, h);
    if (shown.Width() <= 0 || shown.Height() <= 0) continue;
    // An opaque slice that has no scratch bitmap is drawn this way too. Unlike the background
    // piece, a slice keeps the draw mode set here.
    if (slice.Transparent || !slice.AutoSize) {
      // Dst = Src * Sa + Dst * (1 - Sa), with constant alpha 255.
      slice.Picture->SetDrawMode(dmBlend);
      slice.Picture->SetMasterAlpha(255);
      slice.Picture->DrawTo(&base, slice.Rect);
      continue;
    }
    // Only the part inside the chart is stretched: a slice zoomed far in would
    // need a scratch bitmap far larger than the chart.
    TBitmap32& scratch = *slice.AutoSize;
    scratch.SetSize(shown.Width(), shown.Height());
    scratch.Clear(c.BackColor);
    slice.Picture->SetDrawMode(dmOpaque);
    // The whole slice is placed relative to the visible part: a slice from -300 to 700 on a chart
    // 500 wide gets a scratch 500 wide and is drawn into it from -300 to 700.
    slice.Picture->DrawTo(&scratch, TRect{slice.Rect.Left - shown.Left, slice.Rect.Top - shown.Top,
                                          slice.Rect.Right - shown.Left, slice.Rect.Bottom - shown.Top});
    scratch.SetDrawMode(dmOpaque);
    scratch.DrawTo(&base, shown.Left, shown.Top);
  }

  if (!c.BlendOverlay) return;
  TBitmap32& picture = overlay.Picture;
  const bool same = overlay.Made && overlay.Width == w && overlay.Height == h && overlay.HasQuad == c.HasQuad &&
                    (!c.HasQuad || overlay.Quad == c.Quad);
  if (!same) {
    // Cleared before the repaint, so that a picture left half made by an exception is not taken
    // for a finished one at the next call.
    overlay.Made = false;
    picture.SetSize(w, h);
    picture.Clear(clWhite32);
    if (c.HasQuad) {
      TCanvas* canvas = picture.Canvas();
      canvas->Pen()->SetColor(0x00FFFF);
      canvas->Pen()->SetStyle(psSolid);
      canvas->Pen()->SetWidth(1);
      canvas->Brush()->SetColor(0x00FFFF);
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Polygon(std::vector<TPoint>(c.Quad.begin(), c.Quad.end()));
      canvas->Flush();
    }
    // White gets alpha 255, the yellow 234: blended at a quarter, the plot is
    // lightened by about a quarter and the highlight tinted yellow.
    SetAlphaFromIntensity(&picture, &picture);
    picture.SetDrawMode(dmBlend);
    picture.SetMasterAlpha(64);
    overlay.Made = true;
    overlay.Width = w;
    overlay.Height = h;
    overlay.HasQuad = c.HasQuad;
    overlay.Quad = c.Quad;
  }
  picture.DrawTo(&base, 0, 0);
}

bool VisibleTrackRange(long double axisMin, long double axisMax, int64_t traces, size_t trackPoints, size_t& a,
                       size_t& b) {
  if (trackPoints == 0 || traces <= 0) return false;
  // A track may be shorter than the profile: its last point bounds the range too.
  const int64_t last = std::min<int64_t>(traces - 1, static_cast<int64_t>(trackPoints) - 1);
  // With 500 traces and 300 track points, last is 299 and an axis from -5.2 to 1000 gives 0 to
  // 299. After clamping, to < from can only come from a reversed axis, and a and b are then left
  // untouched.
  const int64_t from = std::clamp<int64_t>(Round(axisMin), 0, last);
  const int64_t to = std::clamp<int64_t>(Round(axisMax), 0, last);
  if (to < from) return false;
  a = static_cast<size_t>(from);
  b = static_cast<size_t>(to);
  return true;
}
