#pragma once
// Runs of 3-byte pixels widened to 4-byte RGBA (alpha 255), with or without
// red and blue swapped: the import of 24-bit bitmaps and the upload of 3-byte
// images go through it. Each instruction-set form gives the portable form's
// bytes exactly.
//
// Threads: the forms are pure functions; BoundForms() may be called from any
// thread (the choice is made once, on first use).

#include <cstdint>

namespace pixel_rows {

struct TPixelRowForms {
  // target[4i .. 4i+3] := source[3i+2], source[3i+1], source[3i], 255.
  // Source and target must not overlap.
  void (*WidenBGRToRGBA)(const uint8_t* source, uint8_t* target, uint64_t pixels);
  // target[4i .. 4i+3] := source[3i], source[3i+1], source[3i+2], 255.
  void (*WidenRGBToRGBA)(const uint8_t* source, uint8_t* target, uint64_t pixels);
};

const TPixelRowForms& PortableForms();
// Null when the build has no AVX2 form.
const TPixelRowForms* Avx2Forms();
// The last form the processor supports.
const TPixelRowForms& BoundForms();

}  // namespace pixel_rows
