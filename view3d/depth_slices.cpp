#include "view3d/depth_slices.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/png_image.h"
#include "view3d/interpol_volume.h"
#include "view3d/volume_faces.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace depth_slices {
namespace {

// Missing columns and zero amplitude read as this value.
constexpr int kNoData = 127;
// The container's table has room for this many entries past the count.
constexpr int kSpareEntries = 11;
// "SPNG", the count, then the table.
constexpr int64_t kTableOffset = 12;

QString CornerKeys(const TVector3f& a, const TVector3f& b) {
  const int32_t x = Centimetres(b.X), y = Centimetres(b.Y), z = Centimetres(b.Z);
  const int64_t w = std::llabs(int64_t{Centimetres(a.X)} - x), h = std::llabs(int64_t{Centimetres(a.Z)} - z);
  return QStringLiteral("SLICE_X=%1_Y=%2_Z=%3_W=%4_H=%5_").arg(x).arg(y).arg(z).arg(w).arg(h);
}

std::array<TPngPaletteEntry, 256> PaletteOf(const TBitmap& picture) {
  std::array<TPngPaletteEntry, 256> out{};
  if (const TPaletteObject* palette = picture.Palette()) {
    // Entries past the palette's end draw black.
    for (size_t i = 0; i < out.size() && i < palette->Entries.size(); ++i)
      out[i] = {palette->Entries[i].peRed, palette->Entries[i].peGreen, palette->Entries[i].peBlue};
  } else {
    for (int i = 0; i < 256; ++i) out[static_cast<size_t>(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  }
  return out;
}

// One walk over the volume's columns, in the order they lie in memory, for
// the cuts at the given depth indices: pixel (x, row) of cut c, at
// rowOf(c, row)[x], is column (CountX - 1 - row, CountZ - 1 - x) at its depth;
// exists (row by row) gets 1 where the column exists.
template <typename TRowOf>
void WalkCuts(const T3DInterpol& volume, const std::vector<int32_t>& depths, int32_t layerWidth, const TRowOf& rowOf,
              uint8_t* exists) {
  const int32_t countX = volume.CountX(), countY = volume.CountY(), countZ = volume.CountZ();
  // A layer one voxel thick at depths inside the columns is the voxel itself
  // (ColumnLayerPeak's first rule), read here without the call.
  const bool voxels = layerWidth <= 1 && std::all_of(depths.begin(), depths.end(), [countY](int32_t j) {
                        return j >= 0 && j < countY;
                      });
  // The volume is mostly out of the cache by the time a series starts: each
  // column is asked for a few columns ahead, at its first and last depth
  // read, so that the walk does not wait for memory at every column.
  constexpr int32_t kAhead = 16;
  const auto [nearest, farthest] = std::minmax_element(depths.begin(), depths.end());
  const bool readDepths = voxels && !depths.empty();
  const int32_t first = readDepths ? *nearest : 0, last = readDepths ? *farthest : std::max(countY - 1, 0);
  std::vector<uint8_t*> lines(depths.size());
  for (int32_t row = 0; row < countX; ++row) {
    const int32_t i = countX - 1 - row;
    for (size_t c = 0; c < depths.size(); ++c) lines[c] = rowOf(c, row);
    uint8_t* present = exists + static_cast<size_t>(row) * countZ;
    for (int32_t k = 0; k < countZ; ++k) {
      if (k + kAhead < countZ)
        if (const uint8_t* ahead = volume.Column(i, k + kAhead)) {
          __builtin_prefetch(ahead + first);
          __builtin_prefetch(ahead + last);
        }
      const uint8_t* column = volume.Column(i, k);
      const int32_t x = countZ - 1 - k;
      present[x] = column != nullptr;
      if (!column)
        for (size_t c = 0; c < depths.size(); ++c) lines[c][x] = T3DInterpol::NoData;
      else if (voxels)
        for (size_t c = 0; c < depths.size(); ++c) lines[c][x] = column[depths[c]];
      else
        for (size_t c = 0; c < depths.size(); ++c) lines[c][x] = ColumnLayerPeak(column, countY, layerWidth, depths[c]);
    }
  }
}

QByteArray PngBytes(TPngImage& png) {
  TMemoryStream stream;
  png.SaveToStream(stream);
  return stream.Bytes();
}

}  // namespace
}  // namespace depth_slices

int32_t Centimetres(long double metres) { return RoundToInt32(metres * 100); }

QString SliceFileName(const TVector3f& a, const TVector3f& b) {
  return depth_slices::CornerKeys(a, b) + QStringLiteral(".png");
}

QString SliceSetFileName(const TVector3f& a, const TVector3f& b, long double step, int32_t count) {
  return depth_slices::CornerKeys(a, b) + QStringLiteral("S=%1_C=%2_.spng").arg(Centimetres(step)).arg(count);
}

int32_t SliceCount(long double upper, long double bottom, long double step) {
  // The whole steps from the upper depth that stay above the bottom or land
  // on it. A depth within a thousandth of a step of the bottom is the bottom
  // (6.6600001 m is 6.66 m), so that a bottom on a step is not lost to the
  // binary form of the depths; a step that would pass it is no cut.
  constexpr long double kOnTheBottom = 1e-3L;
  const long double steps = std::fabs((bottom - upper) / step);
  return SaturateToInt32(Trunc(steps + kOnTheBottom)) + 1;
}

long double SliceDepth(long double upper, long double step, int32_t index) { return upper + index * step; }

void FillSlicePicture(TBitmap& picture, std::vector<uint8_t>& exists, const T3DInterpol& volume, int32_t j,
                      int32_t layerWidth) {
  picture.SetPixelFormat(pf8bit);
  picture.SetSize(volume.CountZ(), volume.CountX());
  exists.assign(static_cast<size_t>(volume.CountX()) * volume.CountZ(), 0);
  depth_slices::WalkCuts(volume, {j}, layerWidth, [&](size_t, int32_t row) { return picture.ScanLine(row); },
                         exists.data());
}

TSliceCuts::TSliceCuts(const T3DInterpol& volume, std::vector<int32_t> depths, int32_t layerWidth)
    : countX_(volume.CountX()), countZ_(volume.CountZ()) {
  const size_t plane = static_cast<size_t>(std::max(countX_, 0)) * static_cast<size_t>(std::max(countZ_, 0));
  std::sort(depths.begin(), depths.end());
  depths.erase(std::unique(depths.begin(), depths.end()), depths.end());
  if (plane == 0 || depths.empty() || depths.size() * plane > kMemoryLimit) return;
  depths_ = std::move(depths);
  pixels_.resize(depths_.size() * plane);
  exists_.resize(plane);
  depth_slices::WalkCuts(
      volume, depths_, layerWidth,
      [&](size_t cut, int32_t row) { return pixels_.data() + cut * plane + static_cast<size_t>(row) * countZ_; },
      exists_.data());
}

bool TSliceCuts::Take(int32_t j, TBitmap& picture, std::vector<uint8_t>& exists) const {
  const auto at = std::lower_bound(depths_.begin(), depths_.end(), j);
  if (at == depths_.end() || *at != j) return false;
  const uint8_t* pixels = pixels_.data() + static_cast<size_t>(at - depths_.begin()) * exists_.size();
  picture.SetPixelFormat(pf8bit);
  picture.SetSize(countZ_, countX_);
  for (int32_t row = 0; row < countX_; ++row)
    std::memcpy(picture.ScanLine(row), pixels + static_cast<size_t>(row) * countZ_, static_cast<size_t>(countZ_));
  exists = exists_;
  return true;
}

// The palette a picture's PNG takes, as bytes to compare.
std::vector<uint8_t> PaletteKey(const TBitmap& picture) {
  const std::array<TPngPaletteEntry, 256> palette = depth_slices::PaletteOf(picture);
  std::vector<uint8_t> key;
  key.reserve(3 * palette.size());
  for (const TPngPaletteEntry& e : palette) key.insert(key.end(), {e.Red, e.Green, e.Blue});
  return key;
}

void TSliceCuts::EncodeAll(const TBitmap& faces) {
  pngs_.clear();
  pngPalette_ = PaletteKey(faces);
  try {
    TBitmap picture;
    picture.Assign(faces);
    std::vector<uint8_t> exists;
    for (const int32_t j : depths_) {
      Take(j, picture, exists);
      pngs_.push_back(EncodeSlicePng(picture, exists));
    }
  } catch (const std::exception&) {
    pngs_.clear();
  }
}

const QByteArray* TSliceCuts::Png(int32_t j, const TBitmap& faces) const {
  if (pngs_.size() != depths_.size()) return nullptr;
  const auto at = std::lower_bound(depths_.begin(), depths_.end(), j);
  if (at == depths_.end() || *at != j || PaletteKey(faces) != pngPalette_) return nullptr;
  return &pngs_[static_cast<size_t>(at - depths_.begin())];
}

QByteArray EncodeSlicePng(TBitmap& picture, const std::vector<uint8_t>& exists) {
  using namespace depth_slices;
  const int width = picture.Width(), height = picture.Height();
  const std::array<TPngPaletteEntry, 256> palette = PaletteOf(picture);
  const bool missing =
      !exists.empty() && std::memchr(exists.data(), 0, static_cast<size_t>(width) * static_cast<size_t>(height)) != nullptr;
  const auto existsAt = [&](int x, int row) {
    return !missing || exists[static_cast<size_t>(row) * width + x] != 0;
  };
  // The first index no existing column uses, for the missing ones. The data
  // mostly keep clear of 0, which their minimum tells in one quick pass (a
  // missing column counts as 255 there); else every value is looked at, a
  // missing column's landing in the upper half, so neither loop branches.
  int freeIndex = -1;
  if (missing) {
    uint8_t lowest = 255;
    for (int row = 0; row < height; ++row) {
      const uint8_t* line = picture.ScanLine(row);
      const uint8_t* present = exists.data() + static_cast<size_t>(row) * width;
      for (int x = 0; x < width; ++x) {
        const auto value = static_cast<uint8_t>(line[x] | static_cast<uint8_t>(-static_cast<int>(present[x] == 0)));
        lowest = value < lowest ? value : lowest;
      }
    }
    if (lowest > 0) freeIndex = 0;
  }
  if (missing && freeIndex < 0) {
    std::array<bool, 512> used{};
    for (int row = 0; row < height; ++row) {
      const uint8_t* line = picture.ScanLine(row);
      const uint8_t* present = exists.data() + static_cast<size_t>(row) * width;
      for (int x = 0; x < width; ++x) used[line[x] | static_cast<unsigned>(present[x] == 0) << 8] = true;
    }
    for (int i = 0; i < 256 && freeIndex < 0; ++i)
      if (!used[static_cast<size_t>(i)]) freeIndex = i;
  }

  TPngImage png;
  if (missing && freeIndex < 0) {
    // No index left for the see-through colour: colours with alpha.
    png.CreateBlank(COLOR_RGBALPHA, 8, width, height);
    for (int row = 0; row < height; ++row) {
      const uint8_t* line = picture.ScanLine(row);
      uint8_t* out = png.ScanLine(row);
      uint8_t* alpha = png.AlphaScanline(row);
      for (int x = 0; x < width; ++x) {
        const TPngPaletteEntry& c = palette[line[x]];
        out[3 * x] = c.Blue, out[3 * x + 1] = c.Green, out[3 * x + 2] = c.Red;
        alpha[x] = existsAt(x, row) ? 255 : 0;
      }
    }
    return PngBytes(png);
  }
  png.CreateBlank(COLOR_PALETTE, 8, width, height);
  std::vector<TPngPaletteEntry> entries(palette.begin(), palette.end());
  if (missing) entries[static_cast<size_t>(freeIndex)] = palette[kNoData];
  png.SetPalette(std::move(entries));
  for (int row = 0; row < height; ++row) {
    uint8_t* out = png.ScanLine(row);
    std::memcpy(out, picture.ScanLine(row), static_cast<size_t>(width));
    if (!missing) continue;
    const uint8_t* present = exists.data() + static_cast<size_t>(row) * width;
    const auto spare = static_cast<uint8_t>(freeIndex);
    for (int x = 0; x < width; ++x) out[x] = present[x] != 0 ? out[x] : spare;
  }
  if (missing) png.SetTransparencyForEntry(freeIndex, 0);
  return PngBytes(png);
}

// ---- the files ----------------------------------------------------------------------------------

TSliceFile::TSliceFile(const QString& fileName) : target_(fileName) {
  if (QFileInfo(fileName).isSymLink())
    linkTemp_ = CreateTemporaryBeside(fileName);
  else
    file_ = std::make_unique<TReplacingFile>(fileName);
}

TSliceFile::~TSliceFile() {
  if (!committed_ && !linkTemp_.isEmpty()) DeleteFile(linkTemp_);
}

const QString& TSliceFile::TempName() const { return file_ ? file_->TempName() : linkTemp_; }

void TSliceFile::Commit() {
  if (file_)
    file_->Commit();
  else
    ReplaceWithTemporary(linkTemp_, target_);
  committed_ = true;
}

// ---- the container ----------------------------------------------------------------------------------

TSliceContainerWriter::TSliceContainerWriter(const QString& fileName, int32_t count)
    : fileName_(fileName), count_(count), table_(static_cast<size_t>(std::max(count, 0)) + depth_slices::kSpareEntries, 0) {
  file_ = std::make_unique<TSliceFile>(fileName);
  stream_ = std::make_unique<TFileStream>(file_->TempName(), fmOpenReadWrite);
  stream_->WriteBuffer("SPNG", 4);
  stream_->WriteValue<int64_t>(count);
  WriteTable();
  end_ = depth_slices::kTableOffset + static_cast<int64_t>(table_.size() * sizeof(int64_t));
}

TSliceContainerWriter::~TSliceContainerWriter() {
  // The stream closes before the uncommitted temporary file is removed.
  stream_.reset();
  file_.reset();
}

void TSliceContainerWriter::WriteTable() {
  stream_->WriteBuffer(table_.data(), static_cast<int64_t>(table_.size() * sizeof(int64_t)));
}

void TSliceContainerWriter::Add(int32_t index, const QByteArray& png) {
  if (index < 0 || index >= count_ + depth_slices::kSpareEntries)
    throw EStreamError("No table entry for slice " + std::to_string(index));
  // The PNGs go on at the end; the table, kept here, is written once at the
  // commit.
  stream_->WriteBuffer(png.constData(), png.size());
  table_[static_cast<size_t>(index)] = end_;
  end_ += png.size();
}

void TSliceContainerWriter::Commit() {
  stream_->Seek(depth_slices::kTableOffset, soBeginning);
  WriteTable();
  stream_.reset();
  file_->Commit();
}

void WriteSliceFile(const QString& fileName, const QByteArray& bytes) {
  TSliceFile file(fileName);
  {
    TFileStream stream(file.TempName(), fmOpenReadWrite);
    stream.WriteBuffer(bytes.constData(), bytes.size());
  }
  file.Commit();
}

TSlicePngSeries::TSlicePngSeries() = default;
TSlicePngSeries::~TSlicePngSeries() = default;

void TSlicePngSeries::Add(const QString& fileName, const QByteArray& png) {
  auto file = std::make_unique<TSliceFile>(fileName);
  {
    TFileStream stream(file->TempName(), fmOpenReadWrite);
    stream.WriteBuffer(png.constData(), png.size());
  }
  names_.push_back(fileName);
  files_.push_back(std::move(file));
}

void TSlicePngSeries::Place(size_t n) { files_.at(n)->Commit(); }
