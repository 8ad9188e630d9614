#pragma once
// T3DProfile: one profile shown by the 3D window, owned by the window's list
// arProfile and freed when the window closes.
//
// The interpolation keeps per picture row of the profile a block of the row's
// points in absolute coordinates with their amplitudes (PntAr) and the block's
// point count (CntAr); a count of 0 or less ends the list. The blocks belong to
// the profile and go with it or with FreePoints.
//
// Threads: user-interface thread only; the interpolation's workers read the
// blocks while the window does not change them.

#include <array>
#include <cstdint>
#include <memory>

// One point of a picture row: absolute (Xa, Ya, Za) in metres and the
// amplitude byte of the radargram.
struct T3DProfilePoint {
  float Xa = 0, Ya = 0, Za = 0;
  uint8_t Amplitude = 127;
};

class T3DProfile {
public:
  static constexpr int PointRows = 4001;

  std::array<std::unique_ptr<T3DProfilePoint[]>, PointRows> PntAr;
  std::array<int32_t, PointRows> CntAr{};

  // Frees the point blocks of rows 0 .. 3999 up to the first row whose count
  // is 0 or less, and sets their counts to 0.
  void FreePoints();
};
