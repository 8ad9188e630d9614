#pragma once
// The 3D window's own button pictures, for the commands no other window
// offers: 16 x 16 glyphs on the mask colour of the button pictures
// (platform/ui/button_pictures.h), drawn here.
//
// User-interface thread only.

#include <cstdint>

class TBitmap;
class TSpeedButton;

enum T3DButtonPicture : uint8_t {
  p3DepthSlices,  // three coloured layers stacked
  p3Rotate,       // a turning arrow around a dot
  p3Move,         // four arrows out from the middle
  p3ViewXStart,   // the box seen from its sides, the eye on the named face:
  p3ViewXEnd,     //   a cube with that face filled
  p3ViewYStart,
  p3ViewYEnd,
  p3ViewZStart,
  p3ViewZEnd,
  p3Isometric,    // a cube in isometric lines
};

void Draw3DButtonPicture(T3DButtonPicture picture, TBitmap& bitmap);
// The button's glyph becomes the picture.
void Set3DButtonPicture(TSpeedButton& button, T3DButtonPicture picture);
