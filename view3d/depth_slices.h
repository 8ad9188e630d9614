#pragma once
// Depth slices without a window: the names that place a cut on the plan, the
// depths of a series, the PNG of a cut and the ".spng" container of a series.
// The 3D window (gl3d_depth_slices.cpp) chooses the cuts and registers the
// files; the plan reads them back through TScan (project/scan.h) and the
// container reader (project/slice_container.h).
//
// A cut's picture is the top face's picture turned by 180 degrees, one pixel a
// volume column: pixel (x, row) of a CountZ x CountX picture shows column
// (i = CountX - 1 - row, k = CountZ - 1 - x).
//
// Threads: any; nothing is shared.

#include "engine3d/vector_types.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class T3DInterpol;
class TBitmap;
class TFileStream;
class TReplacingFile;

// A file of a cut's or a series' name, written beside it under a temporary
// name (TempName, created empty) and put in its place by Commit; dropped
// uncommitted it leaves no file behind and the old one as it was. The name is
// what the save asked about: a symbolic link of that name is replaced by the
// file, never written through to the file it points to, which nobody was
// asked about. Throws EStreamError when the file system refuses.
class TSliceFile {
public:
  explicit TSliceFile(const QString& fileName);
  ~TSliceFile();
  TSliceFile(const TSliceFile&) = delete;
  TSliceFile& operator=(const TSliceFile&) = delete;

  const QString& TempName() const;
  void Commit();

private:
  QString target_;
  // A plain file's replacement (its permissions carried over), or none.
  std::unique_ptr<TReplacingFile> file_;
  // A link's replacement.
  QString linkTemp_;
  bool committed_ = false;
};

// A length in metres as whole centimetres (x 100, halves to even).
int32_t Centimetres(long double metres);

// The name of one cut from its corners A and B (absolute coordinates, m):
// "SLICE_X=<B1>_Y=<B2>_Z=<B3>_W=<|A1 - B1|>_H=<|A3 - B3|>_.png", every value
// in centimetres, the sizes from the rounded corners.
QString SliceFileName(const TVector3f& a, const TVector3f& b);
// The name of a series from its first cut's corners, its step (m) and its
// count: as above with "S=<step>_C=<count>_" before ".spng".
QString SliceSetFileName(const TVector3f& a, const TVector3f& b, long double step, int32_t count);

// The number of cuts from upper to bottom depth (m, positive downwards) every
// step: upper, upper + step, ... down to the bottom and no farther (a depth
// within a thousandth of a step of the bottom is the bottom).
int32_t SliceCount(long double upper, long double bottom, long double step);
// The depth of cut index: upper + index x step, from the index itself so that
// a long series does not drift.
long double SliceDepth(long double upper, long double step, int32_t index);

// The picture of the cut at depth index j, made from the volume in one pass:
// what the top face shows at j (FillFacePixels with layerWidth) turned by 180
// degrees. picture keeps its palette and becomes 8-bit CountZ x CountX; exists
// gets one byte a pixel, 1 where the column exists.
void FillSlicePicture(TBitmap& picture, std::vector<uint8_t>& exists, const T3DInterpol& volume, int32_t j,
                      int32_t layerWidth);

// The cuts of a series made in one walk over the volume's columns, rather than
// a walk a cut: for each expected depth index its picture as FillSlicePicture
// makes it. None is made when they would take more than kMemoryLimit bytes.
class TSliceCuts {
public:
  static constexpr size_t kMemoryLimit = size_t{256} << 20;
  TSliceCuts(const T3DInterpol& volume, std::vector<int32_t> depths, int32_t layerWidth);
  // The cut at depth index j into picture (its palette kept) and exists, as
  // FillSlicePicture gives it; false when it was not made here.
  bool Take(int32_t j, TBitmap& picture, std::vector<uint8_t>& exists) const;

  // Every cut's PNG as EncodeSlicePng makes it with faces' palette, encoded
  // one after the other while the encoder is warm (a series spends most of
  // its time there). None is kept when one cannot be made: each cut is then
  // encoded on its own, where its failure is reported.
  void EncodeAll(const TBitmap& faces);
  // The PNG of the cut at depth index j from EncodeAll, if faces still has
  // the palette it was made with; nullptr otherwise.
  const QByteArray* Png(int32_t j, const TBitmap& faces) const;

private:
  int32_t countX_ = 0, countZ_ = 0;
  std::vector<int32_t> depths_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> exists_;
  // By depth as depths_; empty until EncodeAll.
  std::vector<QByteArray> pngs_;
  std::vector<uint8_t> pngPalette_;
};

// A cut's picture as a PNG file's bytes. picture is 8-bit with the faces'
// palette (the grey ramp without one); exists, when not empty, tells per pixel
// (row by row) whether its column exists.
// - No missing column: an 8-bit palette picture, no transparency.
// - Missing columns (they show 127): they take a palette index that no pixel
//   of an existing column uses, coloured like 127, with alpha 0 in tRNS (the
//   entries before it 255); when the existing columns use all 256 values, an
//   8-bit RGBA picture of the palette's colours, alpha 0 where missing.
// Throws EInvalidGraphic when the PNG cannot be made.
QByteArray EncodeSlicePng(TBitmap& picture, const std::vector<uint8_t>& exists);

// The ".spng" container of a series, written beside its target under a
// temporary name: "SPNG", the count (64-bit), count + 11 offsets (64-bit,
// 0 where no PNG is stored), then the PNGs back to back; the table is kept
// in memory and written over its zeros at Commit, which then puts it in the
// target's place; a writer dropped without Commit leaves no file behind (and
// any old file as it was). Every call throws EStreamError when the file
// system refuses.
class TSliceContainerWriter {
public:
  TSliceContainerWriter(const QString& fileName, int32_t count);
  ~TSliceContainerWriter();
  TSliceContainerWriter(const TSliceContainerWriter&) = delete;
  TSliceContainerWriter& operator=(const TSliceContainerWriter&) = delete;

  // The PNG of cut index (0 <= index < count + 11), at the end of the file.
  void Add(int32_t index, const QByteArray& png);
  void Commit();
  const QString& FileName() const { return fileName_; }

private:
  void WriteTable();

  QString fileName_;
  int32_t count_;
  // Each entry's offset, 0 where no PNG is stored.
  std::vector<int64_t> table_;
  // Where the next PNG goes.
  int64_t end_ = 0;
  std::unique_ptr<TSliceFile> file_;
  std::unique_ptr<TFileStream> stream_;
};

// Writes bytes as the file fileName through a temporary file beside it, put in
// its place when whole. Throws EStreamError; the old file then stays.
void WriteSliceFile(const QString& fileName, const QByteArray& bytes);

// The PNGs of a series, each written beside its target under a temporary name
// as its cut is made and put in its place (flushed to the disk, then renamed)
// when the series ends: the cuts are made one after the other without waiting
// for the disk in between, and the files appear as WriteSliceFile would have
// left them. Whatever is dropped unplaced leaves no file behind (and any old
// file as it was). Add and Place throw EStreamError when the file system
// refuses.
class TSlicePngSeries {
public:
  TSlicePngSeries();
  ~TSlicePngSeries();
  TSlicePngSeries(const TSlicePngSeries&) = delete;
  TSlicePngSeries& operator=(const TSlicePngSeries&) = delete;

  void Add(const QString& fileName, const QByteArray& png);
  // The PNGs added, in their order; Place(n) puts PNG n in its place.
  size_t Count() const { return files_.size(); }
  const QString& FileName(size_t n) const { return names_[n]; }
  void Place(size_t n);

private:
  std::vector<QString> names_;
  std::vector<std::unique_ptr<TSliceFile>> files_;
};
