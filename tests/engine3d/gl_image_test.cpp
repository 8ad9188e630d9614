// The engine's images without a GL context: the level layout, the reshaping
// operations, the bitmap and PNG imports and exports, and the pixel
// operations, checked on the bytes they leave.

#include "engine3d/gl_image.h"
#include "engine3d/stage_log.h"
#include "platform/rtl/assertions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/jpeg_image.h"
#include "platform/ui/png_image.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace gl_image_test {

using TPixel = std::array<uint8_t, 4>;

// A width x height RGBA image whose pixels come from pixel(x, y), y counted from the first stored row.
template <class F>
void FillRGBA(TGLImage& image, int width, int height, F pixel, int depth = 0) {
  // The size is set before SetBlank(false), because a new size makes the image blank again. The
  // data pointer is fetched last, once size and format have settled how much storage there is.
  image.SetWidth(width);
  image.SetHeight(height);
  image.SetDepth(depth);
  image.SetColorFormatDataType(GL_RGBA, GL_UNSIGNED_BYTE);
  image.SetBlank(false);
  uint8_t* data = image.Data();
  for (int z = 0; z < std::max(depth, 1); ++z)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The callback's y runs on through the slices: with a height of 8, the first row of slice
        // 1 is asked for as y = 8.
        const TPixel p = pixel(x, y + z * height);
        std::memcpy(data + (static_cast<size_t>(z * height + y) * width + x) * 4, p.data(), 4);
      }
}

// Like FillRGBA, this expects 4-byte pixels without row padding, and it reads level 0.
TPixel At(TGLImage& image, int x, int y) {
  TPixel p;
  std::memcpy(p.data(), image.Data() + (static_cast<size_t>(y) * image.Width() + x) * 4, 4);
  return p;
}

// Red = x, green = y (low bytes), blue = the high bits of both: every pixel of
// a picture up to 4096 x 4096 differs.
TPixel Coordinates(int x, int y) {
  // For (300, 400) this gives red 300 - 256 = 44, green 400 - 256 = 144 and blue 1 | (1 << 4) =
  // 17.
  return {static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF),
          static_cast<uint8_t>(((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4)), 255};
}

// The levels are 6 x 2, 3 x 1 and 1 x 1, with 36, 9 and 3 bytes of pixels. Each size is rounded up
// to 4 bytes, giving 36, 12 and 4, and the offsets are the running sums 0, 36 and 48. Rows inside
// a level are not padded.
TEST(GLImageLayout, LevelsOfASixByTwoRGBImageAreRoundedUpToFourBytes) {
  TGLImage image;
  image.SetWidth(6);
  image.SetHeight(2);
  image.SetColorFormatDataType(GL_RGB, GL_UNSIGNED_BYTE);
  image.SetBlank(false);
  image.GenerateMipmap(&TriangleFilter);
  ASSERT_EQ(image.LevelCount(), 3);
  EXPECT_EQ(image.GetLevelSizeInByte(0), 36u);
  EXPECT_EQ(image.GetLevelSizeInByte(1), 12u);
  EXPECT_EQ(image.GetLevelSizeInByte(2), 4u);
  EXPECT_EQ(image.GetLevelOffset(0), 0u);
  EXPECT_EQ(image.GetLevelOffset(1), 36u);
  EXPECT_EQ(image.GetLevelOffset(2), 48u);
  EXPECT_EQ(image.DataSize(), 52u);
  EXPECT_EQ(image.GetLevelWidth(1), 3);
  EXPECT_EQ(image.GetLevelHeight(1), 1);
  EXPECT_EQ(image.GetLevelAddress(2), image.Data() + 48);

  TGLImage small;
  small.SetWidth(3);
  small.SetHeight(3);
  small.SetColorFormatDataType(GL_RGB, GL_UNSIGNED_BYTE);
  EXPECT_EQ(small.DataSize(), 28u) << "27 bytes of pixels";
  // Valid level numbers run from 0 to 15, whatever number of levels the image has; 16 is the first
  // one that asserts.
  EXPECT_THROW(small.GetLevelWidth(16), EAssertionFailed);
}

TEST(GLImageLayout, CubeFacesLieASixthOfTheLevelApart) {
  TGLImage image;
  image.SetWidth(4);
  image.SetHeight(4);
  image.SetCubeMap(true);
  image.SetBlank(false);
  // The layout is brought up to date explicitly, since no mipmaps are generated here. One face is
  // 4 * 4 * 4 = 64 bytes, so face f starts at f * 64 within the level.
  image.UpdateLevelsInfo();
  EXPECT_EQ(image.GetLevelSizeInByte(0), 4u * 4 * 4 * 6);
  EXPECT_EQ(image.DataSize(), 384u);
  for (int f = 0; f < 6; ++f) EXPECT_EQ(image.GetLevelAddress(0, f), image.Data() + f * 64) << f;
}

TEST(GLImageLayout, MipLevelCountsStopAtSixteen) {
  struct TCase {
    int32_t width, height, depth;
    bool halvingDepth;
    int levels;
  };
  // The count follows the largest side: 8 x 1 gives 8, 4, 2, 1. Depth counts when it is halved
  // too, so 2 x 2 x 8 has 4 levels as a volume but 2 as an array. An empty image still has one
  // level. A width of 65535 reaches 16 by itself, while 65536 would need 17 and is held at 16.
  const TCase cases[] = {
      {1, 1, 0, false, 1},  {6, 2, 0, false, 3},    {8, 1, 0, false, 4},       {2, 2, 8, true, 4},
      {2, 2, 8, false, 2},  {0, 0, 0, false, 1},    {65535, 1, 0, false, 16},  {65536, 1, 0, false, 16},
      {1 << 30, 4, 0, false, 16},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TGLBaseImage::CountMipLevels(c.width, c.height, c.depth, c.halvingDepth), c.levels)
        << c.width << "x" << c.height << "x" << c.depth;
  // Halving rounds down but does not go below 1, and that holds for 0 as well. Loops over levels
  // can use the result as a size without a check for zero.
  EXPECT_EQ(HalveDimension(0), 1);
  EXPECT_EQ(HalveDimension(1), 1);
  EXPECT_EQ(HalveDimension(7), 3);
}

TEST(GLImageLayout, TextureTargetFollowsShapeAndFormat) {
  struct TCase {
    int height, depth;
    bool cube, array;
    TGLInternalFormat format;
    TGLTextureTarget target;
  };
  // The floating point formats here win over the shape: the last case is a cube, an array and has
  // a depth, and still gives a rectangle texture. Among the others, an array of depth 1 becomes a
  // 1D array and one of depth 3 a 2D array, while cube and array together give a cube array.
  const TCase cases[] = {
      {4, 0, false, false, tfRGBA8, ttTexture2D},        {1, 0, false, false, tfRGBA8, ttTexture1D},
      {4, 0, true, false, tfRGBA8, ttTextureCube},       {4, 3, false, false, tfRGBA8, ttTexture3D},
      {4, 1, false, true, tfRGBA8, ttTexture1DArray},    {4, 3, false, true, tfRGBA8, ttTexture2DArray},
      {4, 3, true, true, tfRGBA8, ttTextureCubeArray},   {4, 0, false, false, tfFLOAT_RGBA16, ttTextureRect},
      {1, 3, true, true, tfFLOAT_R16, ttTextureRect},
  };
  for (const TCase& c : cases) {
    // A new image for each case keeps flags and formats of the previous one from carrying over.
    TGLImage image;
    image.SetWidth(4);
    image.SetHeight(c.height);
    image.SetDepth(c.depth);
    image.SetCubeMap(c.cube);
    image.SetTextureArray(c.array);
    image.SetInternalFormat(c.format);
    EXPECT_EQ(image.GetTextureTarget(), c.target) << c.height << " " << c.depth << " " << c.cube << c.array;
  }
}

// These tests read what the engine logs. The fixture swaps in a session that writes to a temporary
// folder and puts the earlier one back afterwards.
class GLImageLogged : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    // SetEngineLog hands over the session it replaces. It is kept, not dropped, so that TearDown
    // can restore it for the tests that follow.
    previous = SetEngineLog(std::make_unique<TLogSession>(folder.path() + "/engine.log", lfNone, llAll, false, false,
                                                          0, false, true, false));
    GetEngineLog()->SetDisplayLogOnExitIfItContains({});
  }
  // The test's session comes back as the ignored result and is destroyed at once, which happens
  // before the folder it writes to is removed.
  void TearDown() override { SetEngineLog(std::move(previous)); }
  // The file is read while the session is still open, so the tests depend on messages having
  // reached the disk by then. A file that cannot be opened gives an empty string, which makes a
  // check for a message fail.
  QString Log() const {
    QFile file(folder.path() + "/engine.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previous;
};

TEST_F(GLImageLogged, NarrowConvertsEverySliceAndAFailureLeavesTheErrorPicture) {
  TGLImage volume;
  volume.SetWidth(2);
  volume.SetHeight(2);
  volume.SetDepth(3);
  volume.SetColorFormatDataType(GL_RGB, GL_UNSIGNED_BYTE);
  volume.SetBlank(false);
  // The 36 bytes are numbered through all three slices. If only the first slice were converted,
  // pixel 4 onwards would differ: pixel 4 must be (12, 13, 14, 255).
  for (int i = 0; i < 2 * 2 * 3 * 3; ++i) volume.Data()[i] = static_cast<uint8_t>(i);
  volume.Narrow();
  EXPECT_EQ(volume.ColorFormat(), static_cast<GLenum>(GL_RGBA));
  EXPECT_EQ(volume.ElementSize(), 4);
  EXPECT_EQ(volume.Depth(), 3);
  EXPECT_EQ(volume.DataSize(), 2u * 2 * 3 * 4);
  for (int p = 0; p < 12; ++p) {
    const TPixel expected = {static_cast<uint8_t>(p * 3), static_cast<uint8_t>(p * 3 + 1),
                             static_cast<uint8_t>(p * 3 + 2), 255};
    TPixel got;
    std::memcpy(got.data(), volume.Data() + p * 4, 4);
    EXPECT_EQ(got, expected) << "pixel " << p << " (slice " << p / 4 << ")";
  }

  TGLImage broken;
  broken.SetWidth(4);
  broken.SetHeight(4);
  broken.SetColorFormatDataType(GL_COLOR_INDEX, GL_UNSIGNED_BYTE);  // a conversion no codec knows
  broken.SetBlank(false);
  // Setting alpha needs RGBA bytes, so the image is narrowed on the way. The conversion fails,
  // which throws no exception: the failure is logged and the 4 x 4 picture is replaced by the 64 x
  // 64 error picture.
  broken.SetAlphaToValue(7);  // narrows first
  EXPECT_TRUE(Log().contains("TGLImage: can't convert image to RGBA8 format")) << Log().toStdString();
  EXPECT_EQ(broken.Width(), 64);
  EXPECT_EQ(broken.Height(), 64);
}

TEST(GLImageOperations, NarrowOfByteLayoutsMatchesTheGeneralConverter) {
  for (const GLenum format : {GL_RGB, GL_BGR, GL_BGRA, GL_RGBA}) {
    const int width = 7, height = 3;
    TGLImage image;
    image.SetWidth(width);
    image.SetHeight(height);
    image.SetColorFormatDataType(format, GL_UNSIGNED_BYTE);
    image.SetBlank(false);
    // The internal format is set to one without alpha, so the test can see that narrowing changes
    // it to tfRGBA8. GL_RGBA input needs no change of its bytes, yet it must lose its mipmaps and
    // change its internal format as well.
    image.SetInternalFormat(tfRGB8);
    image.GenerateMipmap(&TriangleFilter);  // narrowing drops the levels
    const int bytes = image.ElementSize() * width * height;
    // The factor 37 is odd, so the values repeat after 256 bytes at the earliest. With at most 7 *
    // 3 * 4 = 84 bytes all are different, and a swapped channel or pixel shows.
    for (int i = 0; i < bytes; ++i) image.Data()[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> expected(static_cast<size_t>(width * height * 4));
    // The expected bytes are made before Narrow, which replaces the source pixels.
    ConvertPixels(image.Data(), expected.data(), format, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, width, height);
    image.Narrow();
    ASSERT_EQ(image.ColorFormat(), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(image.LevelCount(), 1);
    EXPECT_EQ(image.InternalFormat(), tfRGBA8);
    EXPECT_EQ(std::vector<uint8_t>(image.Data(), image.Data() + expected.size()), expected) << std::hex << format;
  }
}

TEST(GLImageOperations, ErrorPictureIsARecognisableSixtyFourSquareRGBPicture) {
  TGLImage image;
  // The image starts as RGBA with mipmaps and another size, so the error picture has to reset the
  // size, the format and the level count. Its 12288 bytes are 64 * 64 * 3.
  FillRGBA(image, 3, 3, Coordinates);
  image.GenerateMipmap(&TriangleFilter);
  image.SetErrorImage();
  EXPECT_EQ(image.Width(), 64);
  EXPECT_EQ(image.Height(), 64);
  EXPECT_EQ(image.LevelCount(), 1);
  EXPECT_EQ(image.ColorFormat(), static_cast<GLenum>(GL_RGB));
  EXPECT_EQ(image.InternalFormat(), tfRGB8);
  EXPECT_EQ(image.DataSize(), 12288u);
  std::set<std::array<uint8_t, 3>> colours;
  for (int i = 0; i < 64 * 64; ++i)
    colours.insert({image.Data()[i * 3], image.Data()[i * 3 + 1], image.Data()[i * 3 + 2]});
  EXPECT_GE(colours.size(), 3u) << "checker cells and the cross";
}

TEST(GLImageOperations, CrossBecomesSixFacesWithTheLastTurned) {
  TGLImage image;
  // A cross of 300 x 400 has faces of 100 x 100. Coordinates makes all its pixels different, so
  // each face element can be traced back to one source pixel.
  FillRGBA(image, 300, 400, Coordinates);
  ASSERT_TRUE(image.ConvertCrossToCubeMap());
  EXPECT_TRUE(image.CubeMap());
  EXPECT_EQ(image.Width(), 100);
  EXPECT_EQ(image.Height(), 100);
  EXPECT_EQ(image.DataSize(), 100u * 100 * 4 * 6);
  // Each face: (cross line from the top, column); face lines are written top line first.
  const int crossLine[6] = {1, 1, 0, 2, 1, 3};
  // Read together with crossLine: face 0 comes from the second line of the cross, right column,
  // face 1 from the left column of that line, and faces 2 to 5 from the middle column.
  const int column[6] = {2, 0, 1, 1, 1, 1};
  for (int f = 0; f < 6; ++f)
    for (int j : {0, 37, 99})
      for (int i : {0, 51, 99}) {
        int x = column[f] * 100 + i, y = 399 - crossLine[f] * 100 - j;
        // Without the turn, face 5 would take x = 100 + i and y = 99 - j. Turning it mirrors both:
        // element (0, 0) comes from x = 199, y = 0.
        if (f == 5) x = 100 + 99 - i, y = j;  // turned by 180 degrees
        TPixel got;
        std::memcpy(got.data(), image.GetLevelAddress(0, f) + (j * 100 + i) * 4, 4);
        EXPECT_EQ(got, Coordinates(x, y)) << "face " << f << " line " << j << " element " << i;
      }

  TGLImage odd;
  // A height of 401 cannot be divided into four faces. The conversion is refused before anything
  // is changed, so even the last row still has its pixels.
  FillRGBA(odd, 300, 401, Coordinates);
  EXPECT_FALSE(odd.ConvertCrossToCubeMap());
  EXPECT_EQ(odd.Height(), 401);
  EXPECT_EQ(At(odd, 5, 400), Coordinates(5, 400));
}

TEST(GLImageOperations, CrossWithMipmapsGetsThemAgain) {
  TGLImage image;
  FillRGBA(image, 12, 16, Coordinates);
  // Levels of the whole cross are useless for the faces, so the conversion has to build new ones
  // from the faces. The total is (16 + 4 + 1) pixels * 4 bytes * 6 faces = 504 bytes.
  image.GenerateMipmap(&TriangleFilter);
  ASSERT_TRUE(image.ConvertCrossToCubeMap());
  EXPECT_EQ(image.LevelCount(), 3) << "4 x 4 faces: 4, 2, 1";
  EXPECT_EQ(image.DataSize(), (16u + 4 + 1) * 4 * 6);
}

TEST(GLImageOperations, TilesBecomeVolumeSlicesBottomRowFirst) {
  TGLImage image;
  FillRGBA(image, 8, 8, Coordinates);
  // Two tiles across and two down cut the 8 x 8 picture into four 4 x 4 slices. The pixels have to
  // be regrouped, because the rows of one tile are not next to each other in the picture.
  ASSERT_TRUE(image.ConvertToVolume(2, 2, false));
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(image.Height(), 4);
  EXPECT_EQ(image.Depth(), 4);
  EXPECT_FALSE(image.TextureArray());
  EXPECT_EQ(image.GetTextureTarget(), ttTexture3D);
  EXPECT_EQ(image.DataSize(), 4u * 4 * 4 * 4);
  // Slices run along a row of tiles first, then to the next row. Pixel (1, 0) of slice 2 was at
  // (1, 4) in the picture.
  const int tileX[4] = {0, 4, 0, 4}, tileY[4] = {0, 0, 4, 4};
  for (int s = 0; s < 4; ++s)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        TPixel got;
        std::memcpy(got.data(), image.Data() + ((s * 4 + y) * 4 + x) * 4, 4);
        EXPECT_EQ(got, Coordinates(tileX[s] + x, tileY[s] + y)) << "slice " << s << " (" << x << "," << y << ")";
      }

  // The flag changes of an image that already has a depth, and the refusals.
  EXPECT_TRUE(image.ConvertToVolume(2, 2, true));
  EXPECT_TRUE(image.TextureArray());
  EXPECT_EQ(image.Depth(), 4) << "no data change";
  // With a depth present the tile counts are not used, so 0 x 0 is accepted here although a flat
  // picture treats it differently below.
  EXPECT_TRUE(image.ConvertToVolume(0, 0, false));
  EXPECT_FALSE(image.TextureArray());

  TGLImage flat;
  FillRGBA(flat, 8, 8, Coordinates);
  EXPECT_TRUE(flat.ConvertToVolume(0, 3, true)) << "no tiles: the answer is makeArray";
  EXPECT_FALSE(flat.ConvertToVolume(-1, 3, false));
  // Nine tiles across 8 pixels gives 8 / 9 = 0 columns each. The refusal leaves the picture at its
  // size.
  EXPECT_FALSE(flat.ConvertToVolume(9, 1, false)) << "tiles of width 0";
  EXPECT_EQ(flat.Width(), 8);
  TGLImage cube;
  cube.SetWidth(4);
  cube.SetHeight(4);
  cube.SetCubeMap(true);
  // A cube map is refused even for a single tile.
  EXPECT_FALSE(cube.ConvertToVolume(1, 1, true));
}

TEST(GLImageOperations, MipmapsOfEachCubeFaceComeFromThatFace) {
  // Six 4 x 4 faces stacked: an image 4 wide and 24 high, then marked a cube map.
  TGLImage cube;
  // Red is 40 times the face number plus the column, so the faces cover separate ranges: 0 to 3,
  // 40 to 43, up to 200 to 203. A filter that mixed in a neighbouring face would change the
  // result.
  FillRGBA(cube, 4, 24, [](int x, int y) { return TPixel{static_cast<uint8_t>(40 * (y / 4) + x), 7, 9, 255}; });
  cube.SetHeight(4);
  cube.SetCubeMap(true);
  std::vector<uint8_t> faces(cube.Data(), cube.Data() + 4 * 24 * 4);
  cube.SetBlank(false);
  // Changing the size made the image blank, so the bytes are put back after SetBlank(false). The
  // cube and the reference chains below are then filtered from the same copy.
  std::memcpy(cube.Data(), faces.data(), faces.size());
  cube.GenerateMipmap(&TriangleFilter);
  ASSERT_EQ(cube.LevelCount(), 3);
  for (int f = 0; f < 6; ++f) {
    // The reference buffers hold the 2 x 2 and the 1 x 1 level of one 4 x 4 face. BuildMipmapChain
    // gets one pointer for each level below the base, so the array has to match the face size.
    std::vector<uint8_t> one(16), two(4);
    void* const levels[] = {one.data(), two.data()};
    BuildMipmapChain(faces.data() + f * 64, levels, GL_RGBA, GL_UNSIGNED_BYTE, &TriangleFilter, 4, 4);
    EXPECT_EQ(std::vector<uint8_t>(cube.GetLevelAddress(1, f), cube.GetLevelAddress(1, f) + 16), one) << f;
    EXPECT_EQ(std::vector<uint8_t>(cube.GetLevelAddress(2, f), cube.GetLevelAddress(2, f) + 4), two) << f;
  }
  // The base level remains: 6 faces * 64 bytes.
  cube.UnMipmap();
  EXPECT_EQ(cube.LevelCount(), 1);
  EXPECT_EQ(cube.DataSize(), 384u);
}

TEST(GLImageOperations, MipmapsOfEachArrayLayerComeFromThatLayer) {
  // Layers of 3 x 3 RGB pixels are 27 bytes: they follow each other without
  // padding, as glTexImage3D reads them; only each level ends on 4 bytes.
  const std::array<uint8_t, 3> colours[] = {{200, 10, 20}, {5, 100, 250}, {60, 70, 80}};
  for (const int layers : {2, 3}) {
    TGLImage image;
    image.SetWidth(3);
    image.SetHeight(3);
    image.SetDepth(layers);
    image.SetTextureArray(true);
    image.SetColorFormatDataType(GL_RGB, GL_UNSIGNED_BYTE);
    image.SetBlank(false);
    for (int layer = 0; layer < layers; ++layer)
      for (int p = 0; p < 9; ++p) std::memcpy(image.Data() + layer * 27 + p * 3, colours[layer].data(), 3);
    image.GenerateMipmap(&TriangleFilter);
    ASSERT_EQ(image.LevelCount(), 2) << layers;
    ASSERT_EQ(image.GetLevelWidth(1), 1);
    // The 1 x 1 level holds 3 bytes per layer. Two layers make 6 bytes, rounded up to 8, and three
    // make 9, rounded up to 12. Padding each layer instead would give 8 and 12 too, so the
    // positions are checked below.
    EXPECT_EQ(image.GetLevelSizeInByte(1), layers == 2 ? 8u : 12u) << "6 or 9 bytes, padded";
    // A one-colour layer filters to its colour.
    for (int layer = 0; layer < layers; ++layer) {
      // Layers lie 3 bytes apart in this level, without rounding: layer 2 starts at byte 6, not 8.
      const uint8_t* mip = image.GetLevelAddress(1) + layer * 3;
      EXPECT_EQ(std::vector<int>(mip, mip + 3), std::vector<int>(colours[layer].begin(), colours[layer].end()))
          << layers << " layers, layer " << layer;
    }
  }
}

TEST(GLImageOperations, AssignCopiesPixelsOrOnlyTheShapeOfABlankImage) {
  TGLImage source;
  FillRGBA(source, 4, 2, Coordinates);
  source.GenerateMipmap(&TriangleFilter);
  TGLImage copy;
  // The cast selects the TPersistent overload, which copies another image with its levels: 4 x 2,
  // 2 x 1 and 1 x 1.
  copy.Assign(static_cast<TPersistent*>(&source));
  EXPECT_EQ(copy.LevelCount(), 3);
  EXPECT_EQ(copy.DataSize(), source.DataSize());
  EXPECT_EQ(0, std::memcmp(copy.Data(), source.Data(), static_cast<size_t>(source.DataSize())));
  EXPECT_FALSE(copy.Blank());

  TGLImage blank;
  blank.SetWidth(16);
  blank.SetHeight(8);
  // The target still holds the mipmapped picture from above. Assigning a blank image has to turn
  // it blank again and not just change its size.
  copy.Assign(static_cast<TPersistent*>(&blank));
  EXPECT_TRUE(copy.Blank());
  EXPECT_EQ(copy.Width(), 16);
  EXPECT_EQ(copy.Height(), 8);

  TGLImage sized;
  // A negative size is stopped by an assertion and does not wrap to a large one.
  EXPECT_THROW(sized.SetWidth(-1), EAssertionFailed);
  sized.SetBlank(false);
  sized.SetWidth(2);
  EXPECT_TRUE(sized.Blank()) << "a new size makes the image blank";
}

// ---- Bitmap and PNG imports ----

std::unique_ptr<TBitmap> NumberedBitmap(TPixelFormat format, int width, int height) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  // Lines are written in the bitmap's own order, blue first, with a fourth byte for alpha in the
  // 32-bit format. Callers here use pf24bit and pf32bit; the other formats are not provided for.
  const int bytes = format == pf32bit ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // The value is cut to a byte, so in the 301 wide bitmap column 300 holds 300 - 256 = 44.
      line[x * bytes] = static_cast<uint8_t>(x);            // blue
      line[x * bytes + 1] = static_cast<uint8_t>(y);        // green
      line[x * bytes + 2] = static_cast<uint8_t>(200 + y);  // red
      if (bytes == 4) line[x * bytes + 3] = static_cast<uint8_t>(10 * x + y);
    }
  }
  return bitmap;
}

TEST(GLImageImports, BitmapLinesRunBottomUpUnlessReversed) {
  struct TCase {
    TPixelFormat format;
    bool reverse;
  };
  for (const TCase c : {TCase{pf24bit, false}, TCase{pf24bit, true}, TCase{pf32bit, false}, TCase{pf32bit, true}}) {
    auto bitmap = NumberedBitmap(c.format, 4, 3);
    TGLImage image;
    image.SetVerticalReverseOnAssignFromBitmap(c.reverse);
    image.Assign(static_cast<TGraphic*>(bitmap.get()));
    ASSERT_EQ(image.ColorFormat(), static_cast<GLenum>(GL_RGBA)) << "no EXT_bgra without a context";
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 3);
    for (int row = 0; row < 3; ++row) {
      // Without the flag, row 0 takes the last bitmap line, 2 of 0 to 2. With it, rows and lines
      // have the same number.
      const int line = c.reverse ? row : 2 - row;
      // A 32-bit bitmap brings its own alpha, 10 * x + line with x = 1, while a 24-bit one is
      // filled with 255.
      const uint8_t alpha = c.format == pf32bit ? static_cast<uint8_t>(10 * 1 + line) : 255;
      EXPECT_EQ(At(image, 1, row), (TPixel{static_cast<uint8_t>(200 + line), static_cast<uint8_t>(line), 1, alpha}))
          << "format " << int(c.format) << " reverse " << c.reverse << " row " << row;
    }
  }
}

TEST(GLImageImports, WithoutBgraANarrowBitmapIsRedrawnFourAligned) {
  auto bitmap = NumberedBitmap(pf24bit, 301, 2);
  TGLImage image;
  image.Assign(static_cast<TGraphic*>(bitmap.get()));
  // The width 301 is rounded up to 304, the next multiple of 4, and the picture is drawn into that
  // width.
  EXPECT_EQ(image.Width(), 304);
  EXPECT_EQ(image.ColorFormat(), static_cast<GLenum>(GL_RGBA));
  EXPECT_EQ(At(image, 0, 1), (TPixel{200, 0, 0, 255})) << "bitmap line 0, stretched from its left edge";

  // The recording table stands in for a driver that has EXT_bgra. It has to exist before the
  // import, which decides by this flag whether it keeps the 3-byte pixels and the exact width.
  TRecordingGL gl;
  gl.Table.EXT_bgra = true;
  TGLImage kept;
  kept.Assign(static_cast<TGraphic*>(bitmap.get()));
  EXPECT_EQ(kept.Width(), 301);
  EXPECT_EQ(kept.ColorFormat(), static_cast<GLenum>(GL_BGR));
  EXPECT_EQ(kept.ElementSize(), 3);
  // The pixels take 301 * 2 * 3 = 1806 bytes, rounded up to 1808.
  EXPECT_EQ(kept.DataSize(), (301u * 2 * 3 + 3) / 4 * 4);
  // Rows in the image follow each other without padding, so row 1 starts at byte 903. The lines of
  // the bitmap itself are padded to 4 bytes, so copying the bitmap as one block would shift this
  // row.
  const uint8_t* last = kept.Data() + 301 * 3;  // row 1 = bitmap line 0
  EXPECT_EQ(last[300 * 3], 300 & 0xFF);
  EXPECT_EQ(last[300 * 3 + 2], 200);

  TGLImage swapped;
  // This importer asserts on the 301 wide bitmap, whereas the next test shows it accepting one 4
  // wide. The importer for 24 bits in turn asserts on a 32-bit bitmap.
  EXPECT_THROW(swapped.AssignFromBitmap24WithoutRGBSwap(*bitmap), EAssertionFailed);
  auto wrong = NumberedBitmap(pf32bit, 4, 1);
  EXPECT_THROW(swapped.AssignFromBitmap24(*wrong), EAssertionFailed);
}

TEST(GLImageImports, WithoutRGBSwapKeepsTheBitmapByteOrder) {
  auto bitmap = NumberedBitmap(pf24bit, 4, 2);
  TGLImage image;
  image.AssignFromBitmap24WithoutRGBSwap(*bitmap);
  EXPECT_EQ(image.ColorFormat(), static_cast<GLenum>(GL_RGBA));
  EXPECT_EQ(At(image, 3, 0), (TPixel{3, 1, 201, 255}));
}

TEST(GLImageImports, PngKeepsAlphaAndTheCallersPictureKeepsItsWidth) {
  TPngImage png;
  png.CreateBlank(COLOR_RGBALPHA, 8, 5, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      uint8_t* line = png.ScanLine(y);
      line[x * 3] = 10;               // blue
      line[x * 3 + 1] = 20;           // green
      line[x * 3 + 2] = static_cast<uint8_t>(30 + y);  // red
      // PNG alpha is kept in a separate plane and not in the colour line, so the import has to
      // merge the two.
      png.AlphaScanline(y)[x] = static_cast<uint8_t>(x * 50);
    }
  TGLImage image;
  image.Assign(static_cast<TGraphic*>(&png));
  EXPECT_EQ(png.Width(), 5) << "the caller's picture";
  // The width goes from 5 to 8, the next multiple of 4. Column 4 keeps its alpha of 4 * 50 = 200,
  // which means the picture is extended here and not stretched as a narrow bitmap is.
  EXPECT_EQ(image.Width(), 8);
  EXPECT_EQ(image.Height(), 2);
  EXPECT_EQ(At(image, 4, 0), (TPixel{31, 20, 10, 200})) << "row 0 is the last PNG line";
  EXPECT_EQ(At(image, 2, 1), (TPixel{30, 20, 10, 100}));

  TPngImage grey;
  grey.CreateBlank(COLOR_GRAYSCALE, 8, 4, 1);
  grey.ScanLine(0)[1] = 77;
  TGLImage greyImage;
  greyImage.AssignFromPngPicture(grey);
  // One grey byte is repeated in red, green and blue, and a picture without an alpha plane comes
  // out opaque.
  EXPECT_EQ(At(greyImage, 1, 0), (TPixel{77, 77, 77, 255}));
}

TEST(GLImageImports, JpegArrivesThroughA24BitDrawing) {
  TBitmap solid;
  solid.SetPixelFormat(pf24bit);
  solid.SetSize(10, 6);
  solid.Canvas()->Brush()->SetColor(0x00204080);  // red 0x80, green 0x40, blue 0x20
  solid.Canvas()->FillRect(Rect(0, 0, 10, 6));
  TJPEGImage jpeg;
  // JPEG loses detail even at the highest quality, so the colours below are compared with a margin
  // of 6. A solid colour keeps the stretching from 10 to 12 columns from affecting the result.
  jpeg.SetCompressionQuality(100);
  jpeg.Assign(solid);
  TGLImage image;
  image.Assign(static_cast<TGraphic*>(&jpeg));
  EXPECT_EQ(image.Width(), 12) << "10 wide, drawn into a four-aligned bitmap";
  EXPECT_EQ(image.Height(), 6);
  const TPixel p = At(image, 3, 3);
  EXPECT_NEAR(p[0], 0x80, 6);
  EXPECT_NEAR(p[1], 0x40, 6);
  EXPECT_NEAR(p[2], 0x20, 6);
  EXPECT_EQ(p[3], 255);
}

TEST(GLImageImports, Create32BitsBitmapGivesBackTheImportedBitmap) {
  auto bitmap = NumberedBitmap(pf32bit, 8, 5);
  TGLImage image;
  image.AssignFromBitmap32(*bitmap);
  auto back = image.Create32BitsBitmap();
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Width(), 8);
  ASSERT_EQ(back->Height(), 5);
  // The import turns the lines over and the export turns them back, so both bitmaps agree line by
  // line. The alpha bytes are part of the comparison.
  for (int y = 0; y < 5; ++y) EXPECT_EQ(0, std::memcmp(back->ScanLine(y), bitmap->ScanLine(y), 8 * 4)) << y;

  TBitmap target;
  image.SetVerticalReverseOnAssignFromBitmap(true);
  image.AssignToBitmap(target);
  EXPECT_EQ(target.PixelFormat(), pf32bit);
  EXPECT_EQ(0, std::memcmp(target.ScanLine(0), bitmap->ScanLine(4), 8 * 4)) << "reversed: row 0 to line 0";

  TGLImage blank;
  blank.SetWidth(4);
  blank.SetHeight(4);
  // A blank image has a size but no pixels, so the result is a null pointer and not an empty
  // bitmap.
  EXPECT_EQ(blank.Create32BitsBitmap(), nullptr);
}

// ---- Pixel operations ----

TEST(GLImagePixels, TransparentColourMakesEveryOtherPixelOpaque) {
  // Pixel 0 has the colour searched for. Pixel 1 differs from it by one in blue, so the match has
  // to be exact, and its alpha of 0 shows that the other pixels are made opaque and not left as
  // they were.
  const TPixel pixels[3] = {{1, 2, 3, 9}, {1, 2, 4, 0}, {9, 9, 9, 128}};
  auto make = [&](TGLImage& image) { FillRGBA(image, 3, 1, [&](int x, int) { return pixels[x]; }); };
  using TApply = void (*)(TGLImage&);
  // All three forms name the colour (1, 2, 3) with red in the lowest byte. The 0x77 in the top
  // byte of the second form must be ignored, as must the alpha of 9 in the pixel.
  const TApply forms[] = {
      [](TGLImage& i) { i.SetAlphaTransparentForColor(0x00030201); },
      [](TGLImage& i) { i.SetAlphaTransparentForColorRGBA(0x77030201u); },
      [](TGLImage& i) { i.SetAlphaTransparentForColorRGB(0x030201u); },
  };
  for (const TApply apply : forms) {
    TGLImage image;
    make(image);
    apply(image);
    EXPECT_EQ(At(image, 0, 0)[3], 0);
    EXPECT_EQ(At(image, 1, 0)[3], 255) << "transparent before, not the colour";
    EXPECT_EQ(At(image, 2, 0)[3], 255);
  }
}

TEST(GLImagePixels, AlphaOperationsGiveTheirValues) {
  struct TCase {
    const char* name;
    void (*apply)(TGLImage&);
    uint8_t alpha0, alpha1;
  };
  // Pixel 0: (30, 60, 90, 200); pixel 1: (255, 255, 255, 0).
  const TCase cases[] = {
      {"intensity", [](TGLImage& i) { i.SetAlphaFromIntensity(); }, 60, 255},
      {"value", [](TGLImage& i) { i.SetAlphaToValue(17); }, 17, 17},
      {"float value", [](TGLImage& i) { i.SetAlphaToFloatValue(0.5f); }, 127, 127},
      {"invert", [](TGLImage& i) { i.InvertAlpha(); }, 55, 255},
      {"sqrt", [](TGLImage& i) { i.SqrtAlpha(); }, 123, 255},  // trunc(sqrt(60 / 255) x 255)
  };
  for (const TCase& c : cases) {
    TGLImage image;
    FillRGBA(image, 2, 1, [](int x, int) { return x == 0 ? TPixel{30, 60, 90, 200} : TPixel{255, 255, 255, 0}; });
    c.apply(image);
    EXPECT_EQ(At(image, 0, 0)[3], c.alpha0) << c.name;
    EXPECT_EQ(At(image, 1, 0)[3], c.alpha1) << c.name;
    EXPECT_EQ(At(image, 0, 0)[0], 30) << c.name << ": colour unchanged";
  }
}

TEST(GLImagePixels, BrightnessAndGammaRoundHalvesToEven) {
  struct TCase {
    const char* name;
    void (*apply)(TGLImage&);
    uint8_t in, out;
  };
  // Half of 1 is 0.5 and becomes 0, while half of 3 is 1.5 and becomes 2. Gamma uses 1 / gamma as
  // its exponent: gamma 2 turns 64 into 127.75, rounded to 128. A gamma of 0.05 would mean
  // exponent 20 but is treated as 0.1, so 250 gives 255 * (250 / 255)^10, about 209.
  const TCase cases[] = {
      {"brightness 1.5", [](TGLImage& i) { i.BrightnessCorrection(1.5f); }, 100, 150},
      {"brightness clamps", [](TGLImage& i) { i.BrightnessCorrection(1.5f); }, 200, 255},
      {"brightness 0.5 of 1", [](TGLImage& i) { i.BrightnessCorrection(0.5f); }, 1, 0},
      {"brightness 0.5 of 3", [](TGLImage& i) { i.BrightnessCorrection(0.5f); }, 3, 2},
      {"gamma 0.05 is exponent 10", [](TGLImage& i) { i.GammaCorrection(0.05f); }, 250, 209},
      {"gamma 0.05 darkens", [](TGLImage& i) { i.GammaCorrection(0.05f); }, 128, 0},
      {"gamma 2", [](TGLImage& i) { i.GammaCorrection(2.0f); }, 64, 128},
      {"gamma 0.5", [](TGLImage& i) { i.GammaCorrection(0.5f); }, 128, 64},
  };
  for (const TCase& c : cases) {
    TGLImage image;
    // Blue is 0 and alpha is 33, so the comparison below also shows that neither correction
    // touches alpha.
    FillRGBA(image, 1, 1, [&](int, int) { return TPixel{c.in, c.in, 0, 33}; });
    c.apply(image);
    EXPECT_EQ(At(image, 0, 0), (TPixel{c.out, c.out, 0, 33})) << c.name;
  }
  TGLImage image;
  FillRGBA(image, 1, 1, Coordinates);
  // A negative brightness is refused. So is a gamma of 0, for which 1 / gamma does not exist.
  EXPECT_THROW(image.BrightnessCorrection(-0.1f), EAssertionFailed);
  EXPECT_THROW(image.GammaCorrection(0), EAssertionFailed);
}

TEST(GLImagePixels, DownSamplingAveragesBlocksAndDropsTheOddEdge) {
  struct TCase {
    int width, height, newWidth, newHeight;
  };
  // Of 7 x 5 pixels the last column and row have no partner and are left out, giving 3 x 2. An
  // image one pixel wide has no 2 x 2 blocks and keeps its size.
  for (const TCase c : {TCase{7, 5, 3, 2}, TCase{5, 3, 2, 1}, TCase{4, 4, 2, 2}, TCase{1, 5, 1, 5}}) {
    TGLImage image;
    auto value = [](int x, int y) {
      return TPixel{static_cast<uint8_t>(x * 10 + y), static_cast<uint8_t>(y * 7), 3, 255};
    };
    FillRGBA(image, c.width, c.height, value);
    image.DownSampleByFactor2();
    ASSERT_EQ(image.Width(), c.newWidth);
    ASSERT_EQ(image.Height(), c.newHeight);
    EXPECT_EQ(image.DataSize(), static_cast<uint64_t>(c.newWidth * c.newHeight * 4));
    if (c.width < 2) continue;
    for (int y = 0; y < c.newHeight; ++y)
      for (int x = 0; x < c.newWidth; ++x) {
        // The sum of four bytes is shifted by 2, which rounds down. In red the first block is 0,
        // 10, 1 and 11, so 22 >> 2 = 5.
        TPixel expected;
        for (int k = 0; k < 4; ++k)
          expected[k] = static_cast<uint8_t>((value(2 * x, 2 * y)[k] + value(2 * x + 1, 2 * y)[k] +
                                              value(2 * x, 2 * y + 1)[k] + value(2 * x + 1, 2 * y + 1)[k]) >> 2);
        EXPECT_EQ(At(image, x, y), expected) << c.width << "x" << c.height << " at " << x << "," << y;
      }
  }
}

TEST(GLImagePixels, NormalMapNeighboursWrapModuloTheSize) {
  // One row of three greens: 0, 100, 200. With wrapping, the right neighbour of
  // x = 2 is x = 0 (a mask of width - 1 would take x = 2 itself).
  TGLImage image;
  FillRGBA(image, 3, 1, [](int x, int) { return TPixel{0, static_cast<uint8_t>(100 * x), 0, 0}; });
  image.GrayScaleToNormalMap(0.01f, true, true);
  // The slope dx and a height of 1 are scaled to a vector of length 127, and 128 is added to fit a
  // byte. For dx = 1, e is about 89.8, so red and blue are both 218. Green stays 128, because in a
  // single row the pixels above and below are the pixel itself.
  auto expected = [](double dx) {
    const double e = 127.0 / std::sqrt(dx * dx + 1.0);
    return TPixel{static_cast<uint8_t>(std::nearbyint(dx * e + 128)), 128,
                  static_cast<uint8_t>(std::nearbyint(e + 128)), 255};
  };
  // The slope is the left neighbour minus the right one. At x = 2 that is 100 - 0, the right one
  // being wrapped round to x = 0, and at x = 0 the left one is x = 2 with 200.
  EXPECT_EQ(At(image, 2, 0), expected(0.01 * (100 - 0)));
  EXPECT_EQ(At(image, 0, 0), expected(0.01 * (200 - 100)));
  EXPECT_EQ(At(image, 1, 0), expected(0.01 * (0 - 200)));

  TGLImage clamped;
  FillRGBA(clamped, 3, 1, [](int x, int) { return TPixel{0, static_cast<uint8_t>(100 * x), 0, 0}; });
  clamped.GrayScaleToNormalMap(0.01f, false, false);
  EXPECT_EQ(At(clamped, 2, 0), expected(0.01 * (100 - 200))) << "the pixel stands in for its missing neighbour";

  TGLImage flat;
  FillRGBA(flat, 4, 4, [](int, int) { return TPixel{9, 50, 9, 9}; });
  flat.GrayScaleToNormalMap(3, true, true);
  // Equal heights give no slope, so the factor of 3 has no effect and the normal points straight
  // up: 127 + 128 = 255 in blue.
  EXPECT_EQ(At(flat, 1, 2), (TPixel{128, 128, 255, 255}));
}

TEST(GLImagePixels, NormalizeNormalMapMakesUnitVectors) {
  TGLImage image;
  FillRGBA(image, 3, 1, [](int x, int) {
    // Components are stored with 128 as zero. Pixel 0 is (64, 0, 0) and is stretched to 127, which
    // gives 255. Pixel 2 is (0, -64, 64), so each part becomes 127 * sqrt(0.5) with its sign: 38
    // and 218. The alphas 5, 6 and 7 show that alpha is left alone.
    return x == 0 ? TPixel{192, 128, 128, 5} : x == 1 ? TPixel{128, 128, 128, 6} : TPixel{128, 64, 192, 7};
  });
  image.NormalizeNormalMap();
  EXPECT_EQ(At(image, 0, 0), (TPixel{255, 128, 128, 5}));
  EXPECT_EQ(At(image, 1, 0), (TPixel{128, 128, 128, 6})) << "a zero vector stays";
  const uint8_t down = static_cast<uint8_t>(std::nearbyint(-std::sqrt(0.5) * 127 + 128));
  const uint8_t up = static_cast<uint8_t>(std::nearbyint(std::sqrt(0.5) * 127 + 128));
  EXPECT_EQ(At(image, 2, 0), (TPixel{128, down, up, 7}));
}

TEST(GLImagePixels, ScanLinesAddressNarrowedRows) {
  TGLImage image;
  image.SetWidth(2);
  image.SetHeight(2);
  image.SetColorFormatDataType(GL_RGB, GL_UNSIGNED_BYTE);
  image.SetBlank(false);
  const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::memcpy(image.Data(), rgb, 12);
  const uint8_t* line = image.GetScanLine(1);
  // GetScanLine first narrows the image to RGBA, so row 1 starts at 2 * 4 = 8 bytes and not at the
  // 6 of the RGB rows. Data() is asked again here, after the narrowing, so that both addresses
  // refer to the same storage.
  EXPECT_EQ(line, image.Data() + 8);
  // Bytes 4 to 7 are the second pixel of row 1, the last three bytes written above plus an opaque
  // alpha.
  EXPECT_EQ((TPixel{line[4], line[5], line[6], line[7]}), (TPixel{10, 11, 12, 255}));
}

}  // namespace gl_image_test
