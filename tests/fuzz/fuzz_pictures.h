#pragma once
// Small 24-bit pictures of distinct pixels, for the seeds of the harnesses
// whose files carry pictures.

#include "platform/ui/bitmap.h"

#include <cstdint>
#include <memory>

inline std::unique_ptr<TBitmap> SmallFuzzPicture(int width, int height, int seed) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < width * 3; ++x) line[x] = static_cast<uint8_t>(seed + 17 * y + 5 * x);
  }
  return bitmap;
}
