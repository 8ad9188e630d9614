// Resizing with a separable filter and the mipmap chain: the filters'
// values, hand-computed weighted sums, images narrower than the filter, the
// level sizes of a chain and the sizes below one.

#include "engine3d/image_utils.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace image_resample_test {

using TBytes = std::vector<uint8_t>;

TBytes SolidRgba(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  TBytes pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b, a});
  return pixels;
}

TEST(ImageResample, FilterValues) {
  struct Case {
    TImageFilter Filter;
    float X;
    float Expected;
  };
  const Case cases[] = {
      {TriangleFilter, 0.0f, 1.0f},      {TriangleFilter, 0.25f, 0.75f},   {TriangleFilter, -0.5f, 0.5f},
      {TriangleFilter, 1.0f, 0.0f},      {TriangleFilter, -2.0f, 0.0f},    {Lanczos3Filter, 0.0f, 1.0f},
      {Lanczos3Filter, 3.0f, 0.0f},      {Lanczos3Filter, -4.5f, 0.0f},
      // 3 sin(pi/2) sin(pi/6) / (pi/2)^2 and 3 sin(3pi/2) sin(pi/2) / (3pi/2)^2.
      {Lanczos3Filter, 0.5f, 0.607927f}, {Lanczos3Filter, -1.5f, -0.135095f},
      {Lanczos3Filter, 1.0f, 0.0f},      {Lanczos3Filter, 2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.Filter(c.X), c.Expected, 1e-5f)
        << (c.Filter == TriangleFilter ? "triangle" : "Lanczos") << " at " << c.X;
  }
}

TEST(ImageResample, SameSizeWithTheTriangleReproducesTheSource) {
  std::mt19937 random(7);
  TBytes source(7 * 5 * 4);
  for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
  TBytes destination(source.size());
  ResampleImage(source.data(), destination.data(), GL_RGBA, GL_UNSIGNED_BYTE, TriangleFilter, 7, 5, 7, 5);
  EXPECT_EQ(destination, source);
}

// An 8 x 1 ramp 0, 10, ..., 70 reduced to 4 x 1: s = 3/7, window 35/3, each
// weight triangle((c - j) 3/7) 3/7, mirrored at both ends. Column 0 (c = 0):
// (21 p0 + 12 (p1 + p1) + 3 (p2 + p2)) / 49 = 360 / 49; column 3 (c = 7):
// (21 p7 + 12 (p6 + p7) + 3 (p5 + p6)) / 49 = 3360 / 49.
TEST(ImageResample, ReducingWeighsTheWiderWindowByTheScale) {
  const TBytes ramp = {0, 10, 20, 30, 40, 50, 60, 70};
  float reduced[4] = {};
  std::vector<float> rampFloats(ramp.begin(), ramp.end());
  for (float& v : rampFloats) v /= 255.0f;
  ResampleImage(rampFloats.data(), reduced, GL_RED, GL_FLOAT, TriangleFilter, 8, 1, 4, 1);
  EXPECT_NEAR(reduced[0] * 255.0f, 360.0f / 49.0f, 1e-3f);
  EXPECT_NEAR(reduced[3] * 255.0f, 3360.0f / 49.0f, 1e-3f);
  // Column 1 (c = 7/3): j = 1..4 with 9/49, 18/49, 15/49 and 6/49; the
  // weights sum to 48/49 and stay so (not normalised).
  EXPECT_NEAR(reduced[1] * 255.0f, 1140.0f / 49.0f, 1e-3f);

  // The same with bytes: the sums are truncated.
  TBytes bytes(4);
  ResampleImage(ramp.data(), bytes.data(), GL_LUMINANCE, GL_UNSIGNED_BYTE, TriangleFilter, 8, 1, 4, 1);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(bytes[3], 68);
}

// Enlarging 2 x 1 to 4 x 1 with the triangle: s = 3, columns at c = 0, 1/3,
// 2/3, 1 take 1 - |c - j| of their neighbours.
TEST(ImageResample, EnlargingInterpolatesBetweenSourcePixels) {
  const float source[2] = {0.0f, 90.0f / 255.0f};
  float row[4] = {};
  ResampleImage(source, row, GL_RED, GL_FLOAT, TriangleFilter, 2, 1, 4, 1);
  // The vertical pass does the same down the columns.
  float column[4] = {};
  ResampleImage(source, column, GL_ALPHA, GL_FLOAT, TriangleFilter, 1, 2, 1, 4);
  const float expected[4] = {0.0f, 30.0f, 60.0f, 90.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(row[i] * 255.0f, expected[i], 1e-3f) << "column " << i;
    EXPECT_NEAR(column[i] * 255.0f, expected[i], 1e-3f) << "row " << i;
  }
  // Bytes truncate the single-precision sums: 90 / 3 comes to just under 30.
  const TBytes bytes = {0, 90};
  TBytes destination(4);
  ResampleImage(bytes.data(), destination.data(), GL_RED, GL_UNSIGNED_BYTE, TriangleFilter, 2, 1, 4, 1);
  EXPECT_EQ(destination, (TBytes{0, 29, 59, 90}));
}

// Images narrower than the Lanczos window: every contribution comes from
// inside the image (checked for reads outside it under the sanitizer build),
// and a solid image stays near its colour (the weights, not normalised, sum
// to about one).
TEST(ImageResample, ImagesNarrowerThanTheFilterStayInside) {
  struct Case {
    int SourceWidth, SourceHeight, DestinationWidth, DestinationHeight;
  };
  const Case cases[] = {{1, 1, 1, 1}, {1, 1, 4, 3}, {2, 1, 5, 1}, {2, 1, 1, 1},
                        {2, 1, 3, 7}, {1, 2, 1, 1}, {3, 2, 1, 1}, {9, 1, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.SourceWidth) + " x " + std::to_string(c.SourceHeight) + " -> " +
                 std::to_string(c.DestinationWidth) + " x " + std::to_string(c.DestinationHeight));
    const TBytes source = SolidRgba(c.SourceWidth, c.SourceHeight, 100, 160, 40, 200);
    std::vector<float> destination(static_cast<size_t>(c.DestinationWidth * c.DestinationHeight) * 4 + 1, -1.0f);
    std::vector<float> sourceFloats(source.begin(), source.end());
    for (float& v : sourceFloats) v /= 255.0f;
    ResampleImage(sourceFloats.data(), destination.data(), GL_RGBA, GL_FLOAT, Lanczos3Filter, c.SourceWidth,
                  c.SourceHeight, c.DestinationWidth, c.DestinationHeight);
    for (size_t i = 0; i + 1 < destination.size(); ++i) {
      const float expected = static_cast<float>(source[i % 4]);
      ASSERT_TRUE(std::isfinite(destination[i])) << "element " << i;
      EXPECT_NEAR(destination[i] * 255.0f, expected, expected * 0.03f) << "element " << i;
    }
    EXPECT_EQ(destination.back(), -1.0f);
  }
}

TEST(ImageResample, SizesBelowOne) {
  const TBytes source = {10, 20, 30, 40, 50, 60};
  // A width below one on either side: nothing written.
  for (auto [sourceWidth, destinationWidth] : {std::pair{0, 2}, std::pair{-3, 2}, std::pair{2, 0}, std::pair{2, -1}}) {
    TBytes destination(8, 0xEE);
    ResampleImage(source.data(), destination.data(), GL_RED, GL_UNSIGNED_BYTE, TriangleFilter, sourceWidth, 1,
                  destinationWidth, 1);
    EXPECT_EQ(destination, TBytes(8, 0xEE)) << sourceWidth << " -> " << destinationWidth;
  }
  // Heights below one count as one row.
  TBytes destination(4, 0xEE);
  ResampleImage(source.data(), destination.data(), GL_RED, GL_UNSIGNED_BYTE, TriangleFilter, 3, 0, 3, -2);
  EXPECT_EQ(destination, (TBytes{10, 20, 30, 0xEE}));
}

TEST(ImageResample, FailuresOfTheCodecsPropagate) {
  const TBytes source(64, 1);
  TBytes destination(64);
  struct Case {
    GLenum Format, Type;
    const char* Message;
  };
  const Case cases[] = {
      {GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, "Invalid data type"},
      // Read, but never written.
      {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, "Unimplemented type of conversion"},
      {GL_RGBA, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, "Unimplemented type of conversion"},
  };
  for (const Case& c : cases) {
    QString resample, mipmap;
    try {
      ResampleImage(source.data(), destination.data(), c.Format, c.Type, TriangleFilter, 4, 4, 2, 2);
    } catch (const EGLImageUtils& e) {
      resample = e.Message();
    }
    void* levels[2] = {destination.data(), destination.data() + 16};
    try {
      BuildMipmapChain(source.data(), levels, c.Format, c.Type, TriangleFilter, 4, 4);
    } catch (const EGLImageUtils& e) {
      mipmap = e.Message();
    }
    EXPECT_EQ(resample, QString::fromLatin1(c.Message));
    EXPECT_EQ(mipmap, QString::fromLatin1(c.Message));
  }
}

// Each level in its own buffer with a guard byte after it; a solid image
// keeps about its colour down the chain (the weights of each step sum to
// about one).
struct TLevels {
  std::vector<TBytes> Buffers;
  std::vector<void*> Pointers;
};

TLevels MakeLevels(const std::vector<std::pair<int, int>>& sizes) {
  TLevels levels;
  for (auto [w, h] : sizes) levels.Buffers.emplace_back(static_cast<size_t>(w * h * 4 + 1), 0xEE);
  for (TBytes& buffer : levels.Buffers) levels.Pointers.push_back(buffer.data());
  return levels;
}

TEST(ImageMipmapChain, EveryLevelHalvesUntilOneByOne) {
  const std::vector<std::pair<int, int>> sizes = {{128, 32}, {64, 16}, {32, 8}, {16, 4},
                                                  {8, 2},    {4, 1},   {2, 1},  {1, 1}};
  TLevels levels = MakeLevels(sizes);
  const TBytes source = SolidRgba(256, 64, 100, 160, 40, 200);
  BuildMipmapChain(source.data(), levels.Pointers, GL_RGBA, GL_UNSIGNED_BYTE, TriangleFilter, 256, 64);
  for (size_t k = 0; k < sizes.size(); ++k) {
    SCOPED_TRACE("level " + std::to_string(k + 1));
    const TBytes& level = levels.Buffers[k];
    for (size_t i = 0; i + 1 < level.size(); ++i) {
      const int expected = source[i % 4];
      ASSERT_NEAR(level[i], expected, expected * 0.1) << "byte " << i;
    }
    EXPECT_EQ(level.back(), 0xEE);
  }
}

// A level is the reduction of the one before it: a 4 x 1 ramp gives 2 x 1
// at s = 1/3 (window 15): column 0 (c = 0) takes (3 p0 + 2 (p1 + p1) +
// (p2 + p2)) / 9 of a triangle 1 - |c - j| / 3 weighted by 1/3.
TEST(ImageMipmapChain, LevelsAreWeightedReductions) {
  const float ramp[4] = {0.0f, 9.0f / 255.0f, 18.0f / 255.0f, 27.0f / 255.0f};
  float level1[2] = {};
  float level2[1] = {};
  void* levels[2] = {level1, level2};
  BuildMipmapChain(ramp, levels, GL_RED, GL_FLOAT, TriangleFilter, 4, 1);
  // (3 x 0 + 2 x 18 + 36) / 9 = 8; column 1 (c = 3) mirrors to
  // (3 x 27 + 2 (18 + 27) + (9 + 18)) / 9 = 22.
  EXPECT_NEAR(level1[0] * 255.0f, 8.0f, 1e-4f);
  EXPECT_NEAR(level1[1] * 255.0f, 22.0f, 1e-4f);
  // 2 x 1 -> 1 x 1 at the least scale 0.25: weights (1 - |j| / 4) / 4 for
  // j = -3..3, mirrored (-1 -> 1, -2 -> 2 -> 1, -3 -> 3 -> 0, 2 -> 1, 3 -> 0):
  // pixel 0 takes 4/16 + 2 x 1/16, pixel 1 2 x 3/16 + 2 x 2/16.
  const float expected = (8.0f * 6.0f + 22.0f * 10.0f) / 16.0f;
  EXPECT_NEAR(level2[0] * 255.0f, expected, 1e-3f);
}

// An axis of length 1 keeps scale 1: a 1 x 8 column gives 1 x 4, 1 x 2 and
// 1 x 1 of finite values near its colour; 1 x 1 and 2 x 1 images with the
// Lanczos filter stay inside themselves.
TEST(ImageMipmapChain, NarrowImagesGiveFiniteLevels) {
  struct Case {
    int Width, Height;
    TImageFilter Filter;
    std::vector<std::pair<int, int>> Sizes;
  };
  const Case cases[] = {
      {1, 8, TriangleFilter, {{1, 4}, {1, 2}, {1, 1}}},
      {1, 8, Lanczos3Filter, {{1, 4}, {1, 2}, {1, 1}}},
      {8, 1, Lanczos3Filter, {{4, 1}, {2, 1}, {1, 1}}},
      {1, 1, Lanczos3Filter, {{1, 1}, {1, 1}}},
      {2, 1, Lanczos3Filter, {{1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) +
                 (c.Filter == TriangleFilter ? " triangle" : " Lanczos"));
    const TBytes source = SolidRgba(c.Width, c.Height, 100, 160, 40, 200);
    std::vector<float> sourceFloats(source.begin(), source.end());
    for (float& v : sourceFloats) v /= 255.0f;
    std::vector<std::vector<float>> buffers;
    std::vector<void*> pointers;
    for (auto [w, h] : c.Sizes) buffers.emplace_back(static_cast<size_t>(w * h * 4 + 1), -1.0f);
    for (std::vector<float>& buffer : buffers) pointers.push_back(buffer.data());
    BuildMipmapChain(sourceFloats.data(), pointers, GL_RGBA, GL_FLOAT, c.Filter, c.Width, c.Height);
    for (size_t k = 0; k < buffers.size(); ++k) {
      const std::vector<float>& level = buffers[k];
      for (size_t i = 0; i + 1 < level.size(); ++i) {
        const float expected = static_cast<float>(source[i % 4]);
        ASSERT_TRUE(std::isfinite(level[i])) << "level " << k + 1 << " element " << i;
        EXPECT_NEAR(level[i] * 255.0f, expected, expected * 0.05f) << "level " << k + 1 << " element " << i;
      }
      EXPECT_EQ(level.back(), -1.0f) << "level " << k + 1;
    }
  }
}

TEST(ImageMipmapChain, SizesBelowOne) {
  const TBytes source = {10, 20, 30, 40};
  TBytes level(4, 0xEE);
  void* levels[1] = {level.data()};
  BuildMipmapChain(source.data(), levels, GL_RED, GL_UNSIGNED_BYTE, TriangleFilter, 0, 1);
  BuildMipmapChain(source.data(), levels, GL_RED, GL_UNSIGNED_BYTE, TriangleFilter, -4, 1);
  EXPECT_EQ(level, TBytes(4, 0xEE));
  // A height below one is one row: 4 x 1 -> 2 x 1.
  BuildMipmapChain(source.data(), levels, GL_RED, GL_UNSIGNED_BYTE, TriangleFilter, 4, -3);
  EXPECT_NE(level[0], 0xEE);
  EXPECT_NE(level[1], 0xEE);
  EXPECT_EQ(level[2], 0xEE);
}

}  // namespace image_resample_test
