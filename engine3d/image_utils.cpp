#include "engine3d/image_utils.h"

#include "engine3d/image_codecs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace image_utils {

// A zero-filled array of working pixels; freed however the routine ends.
using TWorkingArray = std::vector<TWorkingPixel>;

// Working pixels of one band of a conversion: 256 KB.
constexpr int kBandPixels = 16384;

size_t PixelCount(int width, int height) { return static_cast<size_t>(width) * static_cast<size_t>(height); }

struct TContributor {
  int Index;  // source column or row
  float Weight;
};

// For each destination column (or row) i its contributors, at
// Items[Start[i]] .. Items[Start[i + 1] - 1].
struct TContributorLists {
  std::vector<TContributor> Items;
  std::vector<size_t> Start;
};

// The source index j mirrored at the borders. A filter wider than a small
// image reaches past both edges: a negative index that mirrors past the far
// edge is mirrored back from it, and one beyond twice the size lands on the
// first pixel, so every index falls inside the source.
int MirroredIndex(int j, int size) {
  if (j < 0) j = -j;
  if (j >= size) j = std::max(2 * size - j - 1, 0);
  return j;
}

// Contributor lists for destinationSize positions drawn from sourceSize at
// scale s. Enlarging (s >= 1) samples the filter at the source distance over
// a window of the support; reducing widens the window by 1 / s and samples
// the filter at the destination distance, weighted by s. Zero weights are
// dropped; the others are kept as they come.
TContributorLists BuildContributors(int destinationSize, int sourceSize, double s, bool reducing,
                                    TImageFilter filter) {
  TContributorLists lists;
  const double w = reducing ? kImageFilterSupport / s : kImageFilterSupport;
  lists.Start.reserve(static_cast<size_t>(destinationSize) + 1);
  lists.Items.reserve(static_cast<size_t>(destinationSize) * static_cast<size_t>(2.0 * w + 1.0));
  for (int i = 0; i < destinationSize; ++i) {
    lists.Start.push_back(lists.Items.size());
    const double c = i / s;
    const int first = static_cast<int>(std::floor(c - w));
    const int last = static_cast<int>(std::ceil(c + w));
    for (int j = first; j <= last; ++j) {
      const float weight = reducing ? filter(static_cast<float>((c - j) * s)) * static_cast<float>(s)
                                    : filter(static_cast<float>(c - j));
      if (weight == 0.0f) continue;
      lists.Items.push_back(TContributor{MirroredIndex(j, sourceSize), weight});
    }
  }
  lists.Start.push_back(lists.Items.size());
  return lists;
}

// Scale of one axis when resampling: (destination - 1) / (source - 1), or
// destination / source when either size is 1.
double ResampleScale(int sourceSize, int destinationSize) {
  if (sourceSize == 1 || destinationSize == 1)
    return static_cast<double>(destinationSize) / static_cast<double>(sourceSize);
  return static_cast<double>(destinationSize - 1) / static_cast<double>(sourceSize - 1);
}

// Scale of one axis of a mipmap step: at least 0.25; an axis of length 1
// stays at 1.
double MipmapScale(int size, int newSize) {
  if (size == 1) return 1.0;
  return std::max(0.25, static_cast<double>(newSize - 1) / static_cast<double>(size - 1));
}

// source (sourceWidth x height) -> target (lists' width x height), along rows.
void HorizontalPass(const TWorkingPixel* source, int sourceWidth, int height, const TContributorLists& lists,
                    TWorkingPixel* target) {
  const size_t targetWidth = lists.Start.size() - 1;
  for (int y = 0; y < height; ++y) {
    const TWorkingPixel* row = source + static_cast<size_t>(y) * static_cast<size_t>(sourceWidth);
    TWorkingPixel* out = target + static_cast<size_t>(y) * targetWidth;
    for (size_t i = 0; i < targetWidth; ++i) {
      float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
      for (size_t k = lists.Start[i]; k < lists.Start[i + 1]; ++k) {
        const TContributor& contributor = lists.Items[k];
        const TWorkingPixel& p = row[contributor.Index];
        r += contributor.Weight * p.R;
        g += contributor.Weight * p.G;
        b += contributor.Weight * p.B;
        a += contributor.Weight * p.A;
      }
      out[i] = TWorkingPixel{r, g, b, a};
    }
  }
}

// source (width x any height) -> target (width x lists' height), along
// columns. Each destination row accumulates whole source rows in contributor
// order, so every pixel sums the same terms in the same order as a per-pixel
// loop would.
void VerticalPass(const TWorkingPixel* source, int width, const TContributorLists& lists, TWorkingPixel* target) {
  const size_t targetHeight = lists.Start.size() - 1;
  const size_t w = static_cast<size_t>(width);
  for (size_t i = 0; i < targetHeight; ++i) {
    TWorkingPixel* out = target + i * w;
    std::fill(out, out + w, TWorkingPixel{0.0f, 0.0f, 0.0f, 0.0f});
    for (size_t k = lists.Start[i]; k < lists.Start[i + 1]; ++k) {
      const TContributor& contributor = lists.Items[k];
      const TWorkingPixel* row = source + static_cast<size_t>(contributor.Index) * w;
      const float weight = contributor.Weight;
      for (size_t x = 0; x < w; ++x) {
        out[x].R += weight * row[x].R;
        out[x].G += weight * row[x].G;
        out[x].B += weight * row[x].B;
        out[x].A += weight * row[x].A;
      }
    }
  }
}

}  // namespace image_utils

float TriangleFilter(float x) {
  const float a = std::fabs(x);
  return a < 1.0f ? 1.0f - a : 0.0f;
}

float Lanczos3Filter(float x) {
  if (x == 0.0f) return 1.0f;
  if (std::fabs(x) >= 3.0f) return 0.0f;
  const double px = std::numbers::pi * static_cast<double>(x);
  return static_cast<float>(3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px));
}

void ConvertPixels(const void* source, void* destination, GLenum sourceFormat, GLenum destinationFormat,
                   GLenum sourceType, GLenum destinationType, int width, int height) {
  if (width < 1) return;
  height = std::max(height, 1);
  const TPixelUnpack unpack = FindPixelUnpack(sourceType);
  const TPixelPack pack = FindPixelPack(destinationType);
  // Pixel by pixel types convert in bands of rows through a working array
  // that stays in the cache (a whole 4096 x 4096 image would take 256 MB of
  // it); both routines take these formats, so no band can fail. Everything
  // else, the compressed blocks and every failure, goes through one array.
  const int sourceBytes = PixelBytes(sourceType, sourceFormat);
  const int destinationBytes = PixelBytes(destinationType, destinationFormat);
  const int bandRows = std::max(1, image_utils::kBandPixels / width);
  if (sourceBytes == 0 || destinationBytes == 0 || bandRows >= height) {
    image_utils::TWorkingArray pixels(image_utils::PixelCount(width, height));
    unpack(source, pixels.data(), sourceFormat, width, height);
    pack(pixels.data(), destination, destinationFormat, width, height);
    return;
  }
  image_utils::TWorkingArray pixels(image_utils::PixelCount(width, bandRows));
  const auto* from = static_cast<const unsigned char*>(source);
  auto* to = static_cast<unsigned char*>(destination);
  for (int row = 0; row < height; row += bandRows) {
    const int rows = std::min(bandRows, height - row);
    const size_t first = image_utils::PixelCount(width, row);
    unpack(from + first * static_cast<size_t>(sourceBytes), pixels.data(), sourceFormat, width, rows);
    pack(pixels.data(), to + first * static_cast<size_t>(destinationBytes), destinationFormat, width, rows);
  }
}

void ResampleImage(const void* source, void* destination, GLenum format, GLenum type, TImageFilter filter,
                   int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight) {
  if (sourceWidth < 1 || destinationWidth < 1) return;
  sourceHeight = std::max(sourceHeight, 1);
  destinationHeight = std::max(destinationHeight, 1);

  image_utils::TWorkingArray pixels(image_utils::PixelCount(sourceWidth, sourceHeight));
  FindPixelUnpack(type)(source, pixels.data(), format, sourceWidth, sourceHeight);

  const double horizontalScale = image_utils::ResampleScale(sourceWidth, destinationWidth);
  const image_utils::TContributorLists columns = image_utils::BuildContributors(
      destinationWidth, sourceWidth, horizontalScale, horizontalScale < 1.0, filter);
  image_utils::TWorkingArray horizontal(image_utils::PixelCount(destinationWidth, sourceHeight));
  image_utils::HorizontalPass(pixels.data(), sourceWidth, sourceHeight, columns, horizontal.data());

  const double verticalScale = image_utils::ResampleScale(sourceHeight, destinationHeight);
  const image_utils::TContributorLists rows = image_utils::BuildContributors(
      destinationHeight, sourceHeight, verticalScale, verticalScale < 1.0, filter);
  image_utils::TWorkingArray result(image_utils::PixelCount(destinationWidth, destinationHeight));
  image_utils::VerticalPass(horizontal.data(), destinationWidth, rows, result.data());

  FindPixelPack(type)(result.data(), destination, format, destinationWidth, destinationHeight);
}

void BuildMipmapChain(const void* source, std::span<void* const> levels, GLenum format, GLenum type,
                      TImageFilter filter, int width, int height) {
  if (width < 1) return;
  height = std::max(height, 1);

  // Level 0 and every following level, one after the other.
  size_t total = image_utils::PixelCount(width, height);
  for (int w = width, h = height, k = 0; k < static_cast<int>(levels.size()); ++k) {
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    total += image_utils::PixelCount(w, h);
  }
  image_utils::TWorkingArray pixels(total);
  image_utils::TWorkingArray scratch(image_utils::PixelCount(width, height));
  FindPixelUnpack(type)(source, pixels.data(), format, width, height);
  const TPixelPack pack = FindPixelPack(type);

  TWorkingPixel* current = pixels.data();
  for (void* level : levels) {
    const int newWidth = std::max(1, width / 2);
    const int newHeight = std::max(1, height / 2);
    const image_utils::TContributorLists columns = image_utils::BuildContributors(
        newWidth, width, image_utils::MipmapScale(width, newWidth), true, filter);
    const image_utils::TContributorLists rows = image_utils::BuildContributors(
        newHeight, height, image_utils::MipmapScale(height, newHeight), true, filter);
    image_utils::HorizontalPass(current, width, height, columns, scratch.data());
    TWorkingPixel* next = current + image_utils::PixelCount(width, height);
    image_utils::VerticalPass(scratch.data(), newWidth, rows, next);
    pack(next, level, format, newWidth, newHeight);
    current = next;
    width = newWidth;
    height = newHeight;
  }
}
