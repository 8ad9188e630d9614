#pragma once
// The six faces of the amplitude volume as pictures: which voxel each pixel
// shows and where the slices lie. No window here; gl3d_faces.cpp puts the
// pictures on planes.
//
// Faces by code (the volume's indices: i along scene z, j in depth growing
// upwards, k along scene x; a face's picture is columns x rows):
//   0 "X0"  k = start on X   column CountX - 1 - i, row j      CountX x CountY
//   1 "X1"  k = end on X     column i,              row j      CountX x CountY
//   2 "Z0"  i = start on Y   column k,              row j      CountZ x CountY
//   3 "Z1"  i = end on Y     column CountZ - 1 - k, row j      CountZ x CountY
//   4 "Y0"  j = start        column k,              row CountX - 1 - i
//   5 "Y1"  j = end          column k,              row i      (layer peak)
// The two faces of an axis are mirror images, as their planes face opposite
// ways.
//
// Threads: any; nothing is shared.

#include <QString>

#include <array>
#include <cstdint>

class T3DInterpol;
class TBitmap;

enum TFaceCode : uint8_t { fcX0, fcX1, fcZ0, fcZ1, fcY0, fcY1 };

// "X0", "X1", "Z0", "Z1", "Y0", "Y1".
QString FaceName(int code);
// The code of a face name; -1 for any other text.
int FaceCodeOf(const QString& name);

// The picture size of a face for these counts.
struct TFaceSize {
  int32_t Width = 0, Height = 0;
};
TFaceSize FaceBitmapSize(int code, int32_t countX, int32_t countY, int32_t countZ);

// One axis of the displayed range: the first and last index shown and where
// they lie (scene units, snapped onto the samples).
struct TFaceAxisRange {
  int32_t Start = 0, End = 0;
  float Lo = 0, Hi = 0;
};

// The shown range of a horizontal axis (volume from volStart to volEnd in
// count steps of step, sample i at volStart + i step, the end one step past
// the last sample; the boundary grids at lo and hi): the range is clipped to
// the volume, each bound takes the sample nearest it (rounded half to even),
// and is snapped onto that sample.
TFaceAxisRange HorizontalFaceRange(float volStart, float volEnd, float step, int32_t count, float lo, float hi);
// The same in depth.
TFaceAxisRange DepthFaceRange(float volStart, float volEnd, float step, int32_t count, float lo, float hi);

// The byte the top face shows for a column (countY bytes; nullptr: a missing
// column) at depth j with a window width samples thick: with width 1 (or
// less) the voxel itself; else of the samples j - half .. j + half (half =
// (width - 1) / 2) inside the column the one farthest from 127, the lowest j
// on ties; 127 for a missing column or an empty window.
uint8_t ColumnLayerPeak(const uint8_t* column, int32_t countY, int32_t width, int32_t j);

// The slice bounds of a fill: on the face's own axis start = end = its slice.
struct TFaceBounds {
  int32_t iStart = 0, iEnd = 0, jStart = 0, jEnd = 0, kStart = 0, kEnd = 0;
};

// Writes the face's pixels for the bounds into picture (8-bit, sized for the
// face by the volume's counts), walking the volume's columns; a missing
// column gives 127. The top face takes ColumnLayerPeak with layerWidth.
void FillFacePixels(TBitmap& picture, int code, const T3DInterpol& volume, const TFaceBounds& bounds,
                    int32_t layerWidth);
