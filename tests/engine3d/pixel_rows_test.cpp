// The forms that widen 3-byte pixels to RGBA: each form the processor offers
// against the byte layout written out here, over lengths on both sides of the
// vector steps and every alignment of source and target.

#include "engine3d/pixel_rows.h"
#include "raster/cpu_features.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pixel_rows_test {

std::vector<std::pair<std::string, const pixel_rows::TPixelRowForms*>> FormsToCheck() {
  std::vector<std::pair<std::string, const pixel_rows::TPixelRowForms*>> forms = {
      {"portable", &pixel_rows::PortableForms()}};
  if (const pixel_rows::TPixelRowForms* avx2 = pixel_rows::Avx2Forms(); avx2 && CpuSupports(ciAVX2))
    forms.emplace_back("avx2", avx2);
  return forms;
}

TEST(PixelRowForms, WidenEveryLengthAndAlignmentToTheRGBABytes) {
  constexpr uint8_t kGuard = 0xA5;
  for (const auto& [name, forms] : FormsToCheck()) {
    for (const bool swap : {true, false}) {
      const auto widen = swap ? forms->WidenBGRToRGBA : forms->WidenRGBToRGBA;
      for (uint64_t pixels : {0, 1, 2, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 31, 33, 500, 1001}) {
        for (uint64_t sourceOffset = 0; sourceOffset < 4; ++sourceOffset) {
          for (uint64_t targetOffset = 0; targetOffset < 4; ++targetOffset) {
            // The source ends where the pixels end, so a read past them is
            // outside the block (a sanitizer build reports it).
            std::vector<uint8_t> source(sourceOffset + pixels * 3);
            for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + pixels + 11);
            std::vector<uint8_t> target(targetOffset + pixels * 4 + 8, kGuard);
            widen(source.data() + sourceOffset, target.data() + targetOffset, pixels);

            const std::string where = name + (swap ? " BGR" : " RGB") + ", " + std::to_string(pixels) +
                                      " pixels, offsets " + std::to_string(sourceOffset) + "/" +
                                      std::to_string(targetOffset);
            bool same = true;
            for (uint64_t p = 0; p < pixels && same; ++p) {
              const uint8_t* in = source.data() + sourceOffset + p * 3;
              const uint8_t* out = target.data() + targetOffset + p * 4;
              const uint8_t red = swap ? in[2] : in[0], blue = swap ? in[0] : in[2];
              same = out[0] == red && out[1] == in[1] && out[2] == blue && out[3] == 255;
              EXPECT_TRUE(same) << where << ": pixel " << p;
            }
            for (uint64_t i = 0; i < targetOffset; ++i) EXPECT_EQ(target[i], kGuard) << where << ": before";
            for (uint64_t i = targetOffset + pixels * 4; i < target.size(); ++i)
              EXPECT_EQ(target[i], kGuard) << where << ": after, byte " << i;
          }
        }
      }
    }
  }
}

}  // namespace pixel_rows_test
