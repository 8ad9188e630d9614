/*
 * Chooses which slices of the amplitude volume the six faces show and copies their voxels into
 * 8-bit pictures. The range functions turn boundary positions in scene units into sample indices,
 * the form in which FillFacePixels expects its bounds. The picture must already have the size
 * FaceBitmapSize gives for the same face and counts, otherwise the fill leaves it untouched.
 * Nothing is kept between calls.
 */
#include "view3d/volume_faces.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "view3d/interpol_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Indexed by TFaceCode, so the order has to match the enum, where Z comes before Y. FaceName and
// FaceCodeOf both rely on it.
constexpr std::array<const char*, 6> kFaceNames{"X0", "X1", "Z0", "Z1", "Y0", "Y1"};

// The clipped range of step 5 of a rebuild: never outside the volume, never
// reversed.
void ClipToVolume(float volStart, float volEnd, float& lo, float& hi) {
  if (volStart >= lo) lo = volStart;
  if (volEnd <= hi) hi = volEnd;
  // For a volume 0 .. 10 and a range 12 .. 15, hi is first cut to 10 and then raised to 12. lo
  // still lies past the end here; the clamp in NearestSample brings the index back to the last
  // sample.
  if (hi < lo) hi = lo;
}

TFaceAxisRange Snapped(int32_t start, int32_t end, float volStart, float step) {
  TFaceAxisRange range;
  range.Start = std::min(start, end);
  range.End = end;
  // The positions are recomputed from the indices, so Lo and Hi lie on samples and not at the
  // bounds asked for.
  range.Lo = static_cast<float>(range.Start * static_cast<long double>(step) + volStart);
  range.Hi = static_cast<float>(range.End * static_cast<long double>(step) + volStart);
  return range;
}

int32_t Clamped(int64_t value, int32_t low, int32_t high) {
  // The limits apply in 64 bits before narrowing, so a far-off position cannot wrap round into a
  // valid index.
  return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

}  // namespace

QString FaceName(int code) {
  return code >= 0 && code < static_cast<int>(kFaceNames.size()) ? QString::fromLatin1(kFaceNames[static_cast<size_t>(code)])
                                                                  : QString();
}

int FaceCodeOf(const QString& name) {
  for (size_t i = 0; i < kFaceNames.size(); ++i)
    if (name == QLatin1String(kFaceNames[i])) return static_cast<int>(i);
  return -1;
}

TFaceSize FaceBitmapSize(int code, int32_t countX, int32_t countY, int32_t countZ) {
  switch (code) {
    case fcX0:
    case fcX1:
      return {countX, countY};
    case fcZ0:
    case fcZ1:
      return {countZ, countY};
    case fcY0:
    case fcY1:
      return {countZ, countX};
    default:
      // An unknown code gives 0 x 0, which FillFacePixels rejects.
      return {};
  }
}

namespace {

// The sample nearest v (half to even) of count samples step apart from
// volStart, the volume's end lying one step past the last one.
int32_t NearestSample(float volStart, float step, int32_t count, float v) {
  const long double s = step;
  // Written as a negation so that a NaN step is caught along with zero and negative ones.
  if (!(s > 0)) return 0;
  return Clamped(Round((static_cast<long double>(v) - volStart) / s), 0, count - 1);
}

TFaceAxisRange NearestRange(float volStart, float volEnd, float step, int32_t count, float lo, float hi) {
  // An empty volume has to leave here: the clamp in NearestSample would get an upper limit of -1,
  // below its lower limit of 0.
  if (count < 1) return {};
  ClipToVolume(volStart, volEnd, lo, hi);
  const int32_t start = volStart >= lo ? 0 : NearestSample(volStart, step, count, lo);
  // For a volume 0 .. 10 with 10 samples at step 1, a range 2.4 .. 7.6 gives samples 2 .. 8. A hi
  // of 10 or more gives sample 9, as position 10 is one step past the last sample.
  const int32_t end = volEnd <= hi ? count - 1 : NearestSample(volStart, step, count, hi);
  return Snapped(start, std::max(start, end), volStart, step);
}

}  // namespace

TFaceAxisRange HorizontalFaceRange(float volStart, float volEnd, float step, int32_t count, float lo, float hi) {
  return NearestRange(volStart, volEnd, step, count, lo, hi);
}

TFaceAxisRange DepthFaceRange(float volStart, float volEnd, float step, int32_t count, float lo, float hi) {
  return NearestRange(volStart, volEnd, step, count, lo, hi);
}

uint8_t ColumnLayerPeak(const uint8_t* column, int32_t countY, int32_t width, int32_t j) {
  if (!column || countY < 1) return T3DInterpol::NoData;
  if (width <= 1) return j >= 0 && j < countY ? column[j] : T3DInterpol::NoData;
  // An even width loses one sample: width 4 gives half = 1 and a window of three.
  const int32_t half = (width - 1) / 2;
  const int32_t from = std::max(j - half, 0), to = std::min(j + half, countY - 1);
  uint8_t peak = T3DInterpol::NoData;
  // Starting below zero lets the first sample win even when it is exactly 127. The strict
  // comparison then keeps the lower j on ties: 120 followed by 134 yields 120, both being 7 away.
  int deviation = -1;
  for (int32_t y = from; y <= to; ++y) {
    const int d = std::abs(int{column[y]} - 127);
    if (d > deviation) {
      deviation = d;
      peak = column[y];
    }
  }
  return peak;
}

void FillFacePixels(TBitmap& picture, int code, const T3DInterpol& volume, const TFaceBounds& b, int32_t layerWidth) {
  const int32_t countX = volume.CountX(), countY = volume.CountY(), countZ = volume.CountZ();
  const TFaceSize size = FaceBitmapSize(code, countX, countY, countZ);
  if (size.Width < 1 || size.Height < 1 || picture.Width() != size.Width || picture.Height() != size.Height ||
      picture.PixelFormat() != pf8bit)
    return;
  // Bounds outside the volume would read past its columns.
  const auto inside = [](int32_t from, int32_t to, int32_t count) { return from >= 0 && from <= to && to < count; };
  if (!inside(b.iStart, b.iEnd, countX) || !inside(b.jStart, b.jEnd, countY) || !inside(b.kStart, b.kEnd, countZ)) return;
  // The side faces are filled one voxel column at a time, touching a different row with each
  // voxel, so the row pointers are fetched once beforehand. Pixels outside the bounds keep what
  // the picture held.
  std::vector<uint8_t*> rows(static_cast<size_t>(size.Height));
  for (int32_t r = 0; r < size.Height; ++r) rows[static_cast<size_t>(r)] = picture.ScanLine(r);
  const auto put = [&rows](int32_t column, int32_t row, uint8_t value) { rows[static_cast<size_t>(row)][column] = value; };

  switch (code) {
    case fcX0:
    case fcX1:
      for (int32_t i = b.iStart; i <= b.iEnd; ++i) {
        const uint8_t* voxels = volume.Column(i, b.kStart);
        // With countX = 5, sample i = 0 lands in column 4 on X0 and in column 0 on X1, which
        // mirrors the two faces.
        const int32_t column = code == fcX0 ? countX - 1 - i : i;
        for (int32_t j = b.jStart; j <= b.jEnd; ++j) put(column, j, voxels ? voxels[j] : T3DInterpol::NoData);
      }
      break;
    case fcZ0:
    case fcZ1:
      for (int32_t k = b.kStart; k <= b.kEnd; ++k) {
        const uint8_t* voxels = volume.Column(b.iStart, k);
        const int32_t column = code == fcZ0 ? k : countZ - 1 - k;
        for (int32_t j = b.jStart; j <= b.jEnd; ++j) put(column, j, voxels ? voxels[j] : T3DInterpol::NoData);
      }
      break;
    case fcY0:
      for (int32_t i = b.iStart; i <= b.iEnd; ++i) {
        uint8_t* row = rows[static_cast<size_t>(countX - 1 - i)];
        for (int32_t k = b.kStart; k <= b.kEnd; ++k) {
          const uint8_t* voxels = volume.Column(i, k);
          row[k] = voxels ? voxels[b.jStart] : T3DInterpol::NoData;
        }
      }
      break;
    case fcY1:
      for (int32_t i = b.iStart; i <= b.iEnd; ++i) {
        uint8_t* row = rows[static_cast<size_t>(i)];
        // The peak window is centred on jEnd and limited only by the column, so it can take in
        // samples above the displayed range.
        for (int32_t k = b.kStart; k <= b.kEnd; ++k)
          row[k] = ColumnLayerPeak(volume.Column(i, k), countY, layerWidth, b.jEnd);
      }
      break;
    default:
      break;
  }
}
