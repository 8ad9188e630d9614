// The 3D model file's layout without a window: the header byte for byte as
// the format's table lays it out, map, reserved bytes and columns, a grid
// without columns, and every damage the reader must refuse before anything is
// taken.

#include "platform/rtl/streams.h"
#include "tests/support/qstring_print.h"
#include "tests/view3d/volume_test_support.h"
#include "view3d/interpol_volume.h"
#include "view3d/model_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace model_file_test {
namespace {

using volume_test_support::Put;

TModelHeader SampleHeader(int32_t cx, int32_t cy, int32_t cz) {
  TModelHeader h;
  h.NecessaryRamMB = 7;
  h.Caption = QStringLiteral("/survey/site.mpsgpr");
  h.CountX = cx, h.CountY = cy, h.CountZ = cz;
  h.dStepXa = 0.25f, h.dStepYa = 0.01f, h.dStepZa = 0.5f;
  h.Start = {{{3.5f, -2, 1}}};
  h.End = {{{1, 0, 3}}};
  for (int v = 0; v < 256; ++v) h.AreaCountAmp[static_cast<size_t>(v)] = v * 3 - 100;
  return h;
}

// The header as the format's table lays it out, written field by field.
QByteArray HeaderBytes(const TModelHeader& h) {
  QByteArray b;
  Put<int32_t>(b, h.Version);
  Put<int32_t>(b, h.NecessaryRamMB);
  for (int i = 0; i < 256; ++i) Put<uint16_t>(b, i < h.Caption.size() ? h.Caption[i].unicode() : 0);
  for (int32_t n : {h.CountX, h.CountY, h.CountZ}) Put<int32_t>(b, n);
  for (float f : {h.dStepXa, h.dStepYa, h.dStepZa, h.Start.X, h.Start.Y, h.Start.Z, h.End.X, h.End.Y, h.End.Z})
    Put<float>(b, f);
  for (int32_t n : h.AreaCountAmp) Put<int32_t>(b, n);
  Put<int32_t>(b, h.Count0map);
  Put<int32_t>(b, h.Count1map);
  return b;
}

// A volume of 3 x 4 x 2 with columns at (0, 1), (2, 0) and (2, 3), voxels
// 10 i + 3 k + j.
void FillSample(T3DInterpol& v, TModelHeader& h) {
  ASSERT_TRUE(v.createiMap(3, 2 * 2));
  v.SetMapAt(0, 1, 1);
  v.SetMapAt(2, 0, 1);
  v.SetMapAt(2, 3, 1);
  ASSERT_TRUE(v.createiPnt(2));
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t k = 0; k < 4; ++k)
      if (uint8_t* column = v.Column(i, k))
        for (int32_t j = 0; j < 2; ++j) column[j] = static_cast<uint8_t>(10 * i + 3 * k + j);
  h = SampleHeader(3, 2, 4);
  h.Count0map = 9, h.Count1map = 3;
}

// Whether a reader refuses the file before it takes any column: by its header,
// or by its map as the map is read.
bool Refused(const QByteArray& bytes) {
  TMemoryStream in(bytes);
  TModelHeader read;
  if (CheckModelFile(in, read) != mcOk) return true;
  if (!read.HoldsVolume()) return false;
  T3DInterpol map;
  return !map.createiMap(read.CountX, read.CountZ) || !ReadModelMap(in, map, read.Count1map);
}

// A file of head followed by zeros up to size bytes, counting the bytes read.
class TZeroTailStream : public TStream {
public:
  TZeroTailStream(QByteArray head, int64_t size) : head_(std::move(head)), size_(size) {}
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::max<int64_t>(0, std::min(count, size_ - position_));
    for (int64_t i = 0; i < n; ++i)
      static_cast<char*>(buffer)[i] = position_ + i < head_.size() ? head_[static_cast<qsizetype>(position_ + i)] : '\0';
    position_ += n;
    bytesRead += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    position_ = (origin == soBeginning ? 0 : origin == soCurrent ? position_ : size_) + offset;
    return position_;
  }
  void SetSize(int64_t) override {}
  int64_t bytesRead = 0;

private:
  QByteArray head_;
  int64_t size_;
  int64_t position_ = 0;
};

QByteArray Written(const TModelHeader& h, const T3DInterpol* v) {
  TMemoryStream stream;
  WriteModelFile(stream, h, v, {});
  return stream.Bytes();
}

TEST(ModelFile, TheFileIsTheHeaderTableThenMapReservedBytesAndColumnsInOrder) {
  T3DInterpol v;
  TModelHeader h;
  FillSample(v, h);
  std::vector<int32_t> rows;
  TMemoryStream stream;
  WriteModelFile(stream, h, &v, [&](int32_t row) { rows.push_back(row); });
  const QByteArray file = stream.Bytes();

  QByteArray expected = HeaderBytes(h);
  ASSERT_EQ(expected.size(), 1600);
  for (const char* row : {"\x00\x01\x00\x00", "\x00\x00\x00\x00", "\x01\x00\x00\x01"}) expected.append(row, 4);
  expected.append(QByteArray(256, '\0'));
  for (const uint8_t b : {3, 4, 20, 21, 29, 30}) expected.append(static_cast<char>(b));
  EXPECT_EQ(file.toHex(), expected.toHex());
  EXPECT_EQ(file.size(), h.FileSize());
  EXPECT_EQ(rows, (std::vector<int32_t>{0, 1, 2}));

  // Read back: the same header, map and voxels.
  TModelHeader read;
  TMemoryStream in(file);
  ASSERT_EQ(CheckModelFile(in, read), mcOk);
  EXPECT_EQ(HeaderBytes(read), HeaderBytes(h));
  T3DInterpol back;
  ASSERT_TRUE(back.createiMap(read.CountX, read.CountZ));
  ASSERT_TRUE(ReadModelMap(in, back, read.Count1map));
  ASSERT_TRUE(back.createiPnt(read.CountY));
  ASSERT_TRUE(ReadModelColumns(in, back, {}));
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(back.MapAt(i, k), v.MapAt(i, k));
      for (int32_t j = 0; j < 2; ++j) EXPECT_EQ(back.VoxelAt(i, j, k), v.VoxelAt(i, j, k)) << i << j << k;
    }
  EXPECT_EQ(in.Position(), in.Size());
}

TEST(ModelFile, TheCaptionKeepsItsFirst256UnitsAndIsFilledWithZeros) {
  TModelHeader h = SampleHeader(0, 0, 0);
  h.Caption = QString(300, QChar(u'\u0416'));
  QByteArray file = Written(h, nullptr);
  EXPECT_EQ(file.mid(8, 512), QByteArray(HeaderBytes(h).mid(8, 512)));
  EXPECT_EQ(file.mid(8 + 510, 2), QByteArray("\x16\x04", 2)) << "the 256th unit is the caption's";
  h.Caption = QStringLiteral("abc");
  file = Written(h, nullptr);
  EXPECT_EQ(file.mid(8, 6), QByteArray("a\0b\0c\0", 6));
  EXPECT_EQ(file.mid(14, 506), QByteArray(506, '\0')) << "253 zero units";
}

TEST(ModelFile, AGridWithoutColumnsHoldsAZeroMapAndReadsAsNoData) {
  T3DInterpol v;
  ASSERT_TRUE(v.createiMap(2, 3));
  ASSERT_TRUE(v.createiPnt(4));
  TModelHeader h = SampleHeader(2, 4, 3);
  h.Count0map = 6, h.Count1map = 0;
  const QByteArray file = Written(h, &v);
  ASSERT_EQ(file.size(), 1600 + 6 + 256);
  EXPECT_EQ(file.mid(1600), QByteArray(6 + 256, '\0'));
  TMemoryStream in(file);
  TModelHeader read;
  ASSERT_EQ(CheckModelFile(in, read), mcOk);
  T3DInterpol back;
  ASSERT_TRUE(back.createiMap(2, 3));
  ASSERT_TRUE(ReadModelMap(in, back, read.Count1map));
  ASSERT_TRUE(back.createiPnt(4));
  ASSERT_TRUE(ReadModelColumns(in, back, {}));
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(back.VoxelAt(i, j, k), 127);
}

TEST(ModelFile, WithoutAVolumeOnlyHeaderAndReservedBytesAreWritten) {
  TModelHeader h = SampleHeader(0, 0, 0);
  const QByteArray file = Written(h, nullptr);
  EXPECT_EQ(file, HeaderBytes(h) + QByteArray(256, '\0'));
  TMemoryStream in(file);
  TModelHeader read;
  EXPECT_EQ(CheckModelFile(in, read), mcOk);
  EXPECT_FALSE(read.HoldsVolume());
}

TEST(ModelFile, DamagedFilesAreRefusedBeforeAnythingIsTaken) {
  T3DInterpol v;
  TModelHeader h;
  FillSample(v, h);
  const QByteArray good = Written(h, &v);
  const auto patched = [&](int offset, auto value) {
    QByteArray b = good;
    std::memcpy(b.data() + offset, &value, sizeof(value));
    return b;
  };
  struct TCase {
    const char* what;
    QByteArray bytes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TCase cases[] = {
      {"empty", QByteArray()},
      {"cut in the header", good.left(900)},
      {"cut in the map", good.left(1600 + 7)},
      {"cut in the reserved bytes", good.left(1600 + 12 + 100)},
      {"cut in the columns", good.left(good.size() - 1)},
      {"a byte too many", good + QByteArray(1, '\0')},
      {"a map byte 2", patched(1600 + 1, uint8_t{2})},
      {"a map of a column more than Count1map", patched(1600, uint8_t{1})},
      {"a count of 40000", patched(520, int32_t{40000})},
      {"a count of 0 beside others", patched(524, int32_t{0})},
      {"a negative count", patched(528, int32_t{-4})},
      {"a wrong Count1map", patched(1596, int32_t{4})},
      {"a wrong Count0map", patched(1592, int32_t{8})},
      {"a step of 0", patched(532, 0.0f)},
      {"a negative step", patched(536, -0.01f)},
      {"a step not a number", patched(540, nan)},
      {"a corner not a number", patched(548, nan)},
      {"an infinite corner", patched(564, std::numeric_limits<float>::infinity())},
  };
  for (const TCase& c : cases) EXPECT_TRUE(Refused(c.bytes)) << c.what;
  // A map moved to other cells with the same number of columns is whole, as
  // far as the layout tells.
  QByteArray moved = good;
  moved[1600 + 1] = 0;
  moved[1600 + 2] = 1;
  EXPECT_FALSE(Refused(moved));
  EXPECT_FALSE(Refused(good));
}

// The layout is told from the header alone: the map of the largest grid, a
// gigabyte, is not read to accept the header, so that a file whose volume
// cannot have the memory is refused before its bulk is read.
TEST(ModelFile, TheHeaderIsCheckedWithoutReadingTheMap) {
  TModelHeader h = SampleHeader(32001, 32001, 32001);
  h.Count0map = 32001 * 32001, h.Count1map = 0;
  TZeroTailStream in(HeaderBytes(h), h.FileSize());
  TModelHeader read;
  EXPECT_EQ(CheckModelFile(in, read), mcOk);
  EXPECT_EQ(HeaderBytes(read), HeaderBytes(h));
  EXPECT_EQ(in.Position(), 1600) << "at the map";
  EXPECT_LE(in.bytesRead, 1600);
}

TEST(ModelFile, ANewerVersionIsToldApartFromDamage) {
  T3DInterpol v;
  TModelHeader h;
  FillSample(v, h);
  for (const int32_t version : {2, 77}) {
    h.Version = version;
    TMemoryStream in(Written(h, &v).left(10));
    TModelHeader read;
    EXPECT_EQ(CheckModelFile(in, read), mcVersion);
    EXPECT_EQ(read.Version, version);
  }
  // Versions up to 1 are read.
  h.Version = 0;
  TMemoryStream in(Written(h, &v));
  TModelHeader read;
  EXPECT_EQ(CheckModelFile(in, read), mcOk);
}

}  // namespace
}  // namespace model_file_test
