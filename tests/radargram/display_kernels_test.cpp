// The display kernels' processor-specific forms against the portable ones and
// against the per-value rules, over rows whose lengths and starts put values in
// the vector loops, their heads and their tails.

#include "platform/rtl/rounding.h"
#include "radargram/display_kernels.h"
#include "radargram/display_pipeline.h"
#include "raster/cpu_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace display_kernels_test {

namespace dk = display_kernels;
namespace dp = display_pipeline;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Values that stress the rules: the ends of the range, exact halves for small
// divisors, and random ones.
std::vector<int32_t> Values(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int32_t> values(n);
  for (size_t i = 0; i < n; ++i) {
    switch (i % 7) {
      case 0: values[i] = kMin; break;
      case 1: values[i] = kMax; break;
      case 2: values[i] = static_cast<int32_t>(rng() % 41) - 20; break;
      case 3: values[i] = static_cast<int32_t>(rng() % 2001) * 2 + 1 - 2001; break;
      default: values[i] = static_cast<int32_t>(rng()); break;
    }
  }
  return values;
}

// The forms under test: the bound ones always, the AVX2 ones where the processor
// has them.
std::vector<const TDisplayKernelForms*> FastForms() {
  std::vector<const TDisplayKernelForms*> forms{&dk::BoundForms()};
  if (const TDisplayKernelForms* avx2 = dk::Avx2Forms(); avx2 && CpuSupports(ciAVX2)) forms.push_back(avx2);
  return forms;
}

// Row lengths around the vector widths, each at start offsets 0..3 values into
// a buffer (so that output rows meet 32-byte boundaries at every place).
const int kLengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100, 1027};

TEST(DisplayKernelForms, DivisionGivesThePortableQuotientsAndMaximum) {
  const double divisors[] = {1, 2, 3, 4, 7, 10, 1000, 2147483647.0};
  const std::vector<int32_t> values = Values(1100, 5);
  for (const TDisplayKernelForms* forms : FastForms()) {
    for (const int n : kLengths) {
      for (int offset = 0; offset < 4; ++offset) {
        for (const double d : divisors) {
          SCOPED_TRACE(testing::Message() << "n " << n << " offset " << offset << " divisor " << d);
          const int32_t* in = values.data() + offset;
          std::vector<int32_t> expected(1100, 3), got(1100, 3);
          const int32_t expectedMax = dk::PortableForms().DivideRowUniform(in, expected.data() + offset, n, d);
          const int32_t gotMax = forms->DivideRowUniform(in, got.data() + offset, n, d);
          ASSERT_EQ(got, expected);
          ASSERT_EQ(gotMax, expectedMax);
          // Each quotient is the rounded exact one, ties to even.
          for (int i = 0; i < n; ++i)
            ASSERT_EQ(got[static_cast<size_t>(offset + i)], Round(static_cast<long double>(in[i]) / d)) << i;
          std::vector<double> row(static_cast<size_t>(n) + 1);
          for (int i = 0; i < n; ++i) row[static_cast<size_t>(i)] = divisors[(i * 5 + offset) % 8];
          std::vector<int32_t> expectedRow(1100, 3), gotRow(1100, 3);
          const int32_t rowMax = dk::PortableForms().DivideRow(in, expectedRow.data() + offset, n, row.data());
          ASSERT_EQ(forms->DivideRow(in, gotRow.data() + offset, n, row.data()), rowMax);
          ASSERT_EQ(gotRow, expectedRow);
        }
      }
    }
  }
}

TEST(DisplayKernelForms, DivisionMaximumIsTheLargestMagnitudeSaturated) {
  struct TCase {
    std::vector<int32_t> in;
    double divisor;
    int32_t maximum;
  };
  const TCase cases[] = {
      {{}, 1, 0},
      {{0, 0, 0}, 4, 0},
      {{3, -9, 4, 1, 1, 1, 1, 1, 1, 1}, 1, 9},        // the largest lies in the vector part
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, -30}, 2, 15},       // and in the tail
      {{kMin, 1, 1, 1, 1, 1, 1, 1, 1}, 1, kMax},       // |INT32_MIN| saturates
      {{6, 10, -14, 2, 2, 2, 2, 2}, 4, 4},             // -3.5 -> -4, 2.5 -> 2, 1.5 -> 2
  };
  for (const TDisplayKernelForms* forms : FastForms()) {
    for (const TCase& c : cases) {
      std::vector<int32_t> out(c.in.size());
      EXPECT_EQ(forms->DivideRowUniform(c.in.data(), out.data(), static_cast<int64_t>(c.in.size()), c.divisor),
                c.maximum);
      EXPECT_EQ(dk::MaxAbs(out.data(), static_cast<int64_t>(out.size())), c.maximum);
    }
  }
}

TEST(DisplayKernelForms, PaletteIndicesFollowTheRuleAtEveryScale) {
  // Scales from the usual 127 / maximum to ones that put nearly every value
  // past an end, and exact halves (k 0.5).
  const double scales[] = {127.0 / 30, 0.5, 127.0 / 2147483647.0, 1e-9, 127.0, 3e5, 1048576.0};
  const std::vector<int32_t> values = Values(1100, 11);
  for (const TDisplayKernelForms* forms : FastForms()) {
    for (const int n : kLengths) {
      for (const double k : scales) {
        SCOPED_TRACE(testing::Message() << "n " << n << " k " << k);
        std::vector<uint8_t> got(static_cast<size_t>(n) + 1, 7);
        const int32_t lo = static_cast<int32_t>(std::max<double>(std::floor(-128.0 / k), kMin));
        const int32_t hi = static_cast<int32_t>(std::min<double>(std::ceil(129.0 / k), kMax));
        forms->MapRowLimited(values.data(), got.data(), n, k, lo, hi);
        for (int i = 0; i < n; ++i) {
          const int32_t v = values[static_cast<size_t>(i)];
          const auto expected = static_cast<int>(std::clamp<int64_t>(Round(static_cast<long double>(k * v + 127.0)), 0, 255));
          ASSERT_EQ(got[static_cast<size_t>(i)], expected) << "value " << v;
        }
        ASSERT_EQ(got[static_cast<size_t>(n)], 7) << "nothing past the row";
      }
    }
  }
}

TEST(DisplayKernelForms, PaletteColoursAreTheTableEntries) {
  std::vector<uint32_t> colours(256);
  for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | (i * 0x010307u);
  std::vector<uint8_t> indices(1100);
  std::mt19937 rng(3);
  for (uint8_t& index : indices) index = static_cast<uint8_t>(rng());
  indices[0] = 0;
  indices[1] = 255;
  for (const TDisplayKernelForms* forms : FastForms()) {
    for (const int n : kLengths) {
      for (int offset = 0; offset < 4; ++offset) {
        SCOPED_TRACE(testing::Message() << "n " << n << " offset " << offset);
        std::vector<uint32_t> out(1100, 5);
        forms->PaletteRow(indices.data(), out.data() + offset, n, colours.data());
        for (int i = 0; i < 1100; ++i) {
          const bool inside = i >= offset && i < offset + n;
          ASSERT_EQ(out[static_cast<size_t>(i)], inside ? colours[indices[static_cast<size_t>(i - offset)]] : 5u) << i;
        }
      }
    }
  }
}

TEST(DisplayKernelForms, RowCopiesCopyEveryValueAndNothingElse) {
  std::vector<uint32_t> in(1100);
  std::mt19937 rng(8);
  for (uint32_t& v : in) v = static_cast<uint32_t>(rng());
  for (const TDisplayKernelForms* forms : FastForms()) {
    for (const int n : kLengths) {
      for (int offset = 0; offset < 4; ++offset) {
        SCOPED_TRACE(testing::Message() << "n " << n << " offset " << offset);
        std::vector<uint32_t> out(1100, 9);
        forms->CopyRow(in.data() + 3 - offset, out.data() + offset, n);
        for (int i = 0; i < 1100; ++i) {
          const bool inside = i >= offset && i < offset + n;
          ASSERT_EQ(out[static_cast<size_t>(i)], inside ? in[static_cast<size_t>(i + 3 - 2 * offset)] : 9u) << i;
        }
      }
    }
  }
}

TEST(DisplayPipelineRowMaxima, TheDivisionGivesEveryRowsMaximum) {
  // 5 rows of 9 values and a short last row of 4; divisors of advanced stacking.
  const std::vector<int32_t> divisors = {1, 1, 2, 2, 3, 3, 3, 4, 4};
  std::vector<int32_t> raw = Values(49, 21);
  raw[10] = -40;  // row 1 holds only this above the rest after division
  std::vector<int32_t> out(49), maxima;
  for (int threads : {1, 3}) {
    dp::SetDisplayThreads(threads);
    dp::DivideByStacking(raw.data(), out.data(), 49, divisors, &maxima);
    ASSERT_EQ(maxima.size(), 6u);
    for (size_t r = 0; r < maxima.size(); ++r) {
      const int64_t n = std::min<int64_t>(9, 49 - static_cast<int64_t>(r) * 9);
      EXPECT_EQ(maxima[r], dk::MaxAbs(out.data() + r * 9, n)) << "row " << r << " threads " << threads;
    }
  }
  dp::SetDisplayThreads(0);
  // The quantile of the rows' maxima is the display maximum of the same data.
  EXPECT_EQ(dp::DisplayMaximumOfTraceMaxima({maxima.begin(), maxima.begin() + 5}, 0.75),
            dp::DisplayMaximum(out.data(), 5, 9, 0.75));
  EXPECT_EQ(dp::DisplayMaximumOfTraceMaxima({0, 0, 0}, 0.75), 1) << "each maximum counts as at least 1";
  EXPECT_EQ(dp::DisplayMaximumOfTraceMaxima({}, 0.75), 1);
}

}  // namespace display_kernels_test
