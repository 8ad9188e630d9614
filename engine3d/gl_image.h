#pragma once
// The engine's in-memory pictures for textures.
//
// TGLBaseImage holds pixel data in any GL client format and data type
// (uncompressed, or in 4 x 4 blocks when the internal format is compressed)
// with a pyramid of up to 16 levels, all levels back to back in one block: a
// level's bytes start at its Offset. A cube map keeps its six faces one after
// another inside each level; an array or a volume keeps its slices there.
// Each level's size is rounded up to a multiple of 4 bytes. It uploads itself
// into a texture object (resizing to the driver's limits, generating mipmaps),
// reads a texture back, converts itself to plain 8-bit RGBA (Narrow) and
// reshapes itself (a cube cross into a cube map, tiles into a volume).
//
// TGLImage adds the 8-bit RGBA working form: imports from bitmaps and PNG
// pictures, export to bitmaps, alpha operations, brightness and gamma, normal
// maps, down-sampling and frame-buffer reads and draws. A TGLImage is blank
// when it has a size but no meaningful data (after a size change, an upload
// without data, or a read-back that found nothing).
//
// Sizes and offsets are counted in 64 bits. A block that cannot be allocated
// raises std::bad_alloc and leaves the image as it was.
//
// Threads: an image is used by one thread at a time. The GL operations
// (RegisterAsOpenGLTexture, AssignFromTexture, AssignFromTexture2D,
// ReadPixels, DrawPixels) go through the calling thread's GL table and the
// current context's state cache.

#include "engine3d/application_file_io.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/image_utils.h"
#include "engine3d/texture_format.h"
#include "platform/ui/control_types.h"
#include "platform/ui/graphics.h"

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <memory>

class TBitmap;
class TFinishTaskEvent;
class TGraphic;
class TPngImage;
class TStream;

using TGLImageLODRange = uint8_t;  // 0 .. 15
inline constexpr int kImageMaxLevels = 16;

enum TGLLODStreamingState : uint8_t { ssKeeping, ssLoading, ssLoaded, ssTransfered };

struct TGLImageLevelDesc {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Depth = 0;
  std::unique_ptr<TGLUnpackPBOHandle> PBO;
  void* MapAddress = nullptr;
  uint64_t Offset = 0;
  uint64_t StreamOffset = 0;
  uint64_t Size = 0;
  TGLLODStreamingState State = ssKeeping;
};

using TGLImagePiramid = std::array<TGLImageLevelDesc, kImageMaxLevels>;

// n div 2, 0 becoming 1.
int32_t HalveDimension(int32_t n);

class TGLBaseImage : public TDataFile {
public:
  explicit TGLBaseImage(TObject* AOwner = nullptr);
  ~TGLBaseImage() override;

  static const TDataFileClass& StaticClass();
  const TDataFileClass& ClassType() const override;

  // From another base image: descriptors (without their buffers), formats,
  // flags and DataSize bytes of data. Anything else goes to the inherited
  // assignment.
  void Assign(TPersistent* Source) override;

  // ---- Properties ----
  virtual uint8_t* GetData() { return fData.get(); }
  uint8_t* Data() { return GetData(); }
  int LevelCount() const { return fLevelCount; }
  TGLInternalFormat InternalFormat() const { return fInternalFormat; }
  GLenum ColorFormat() const { return fColorFormat; }
  GLenum DataType() const { return fDataType; }
  int32_t ElementSize() const { return fElementSize; }
  bool CubeMap() const { return fCubeMap; }
  bool TextureArray() const { return fTextureArray; }

  int32_t GetWidth() const { return FLOD[0].Width; }
  int32_t GetHeight() const { return FLOD[0].Height; }
  int32_t GetDepth() const { return FLOD[0].Depth; }

  // Per level, 0 .. 15 (EAssertionFailed outside).
  int32_t GetLevelWidth(int level) const;
  int32_t GetLevelHeight(int level) const;
  int32_t GetLevelDepth(int level) const;
  TGLUnpackPBOHandle* GetLevelPBO(int level) const;
  uint64_t GetLevelOffset(int level) const;
  uint64_t GetLevelSizeInByte(int level) const;
  TGLLODStreamingState GetLevelStreamingState(int level) const;
  void SetLevelStreamingState(int level, TGLLODStreamingState state);
  // The level's first byte; face f of a cube-map level lies at
  // GetLevelAddress(l) + f x (level size div 6).
  uint8_t* GetLevelAddress(int level);
  uint8_t* GetLevelAddress(int level, int face);

  // ---- Layout ----
  // Fills all 16 descriptors from level 0's size.
  void UpdateLevelsInfo();
  // 0 for an empty image, else the bytes of the levels in use.
  uint64_t DataSize();
  // 1 + the halvings until width, height (and depth, when halvingDepth) are at
  // most 1; at most 16.
  static int CountMipLevels(int32_t width, int32_t height, int32_t depth, bool halvingDepth);

  bool IsEmpty() const { return FLOD[0].Width == 0 || FLOD[0].Height == 0; }
  bool IsCompressed() const;
  bool IsVolume() const { return FLOD[0].Depth >= 1 && !fTextureArray && !fCubeMap; }
  TGLTextureTarget GetTextureTarget() const;

  // ---- Operations ----
  // To single-level GL_RGBA / GL_UNSIGNED_BYTE. Every slice of an image with a
  // depth is converted (the image then is a volume of that depth). A failed
  // conversion logs "<class>: can't convert image to RGBA8 format" and leaves
  // the error picture.
  void Narrow();
  virtual void GenerateMipmap(TImageFilter filter);
  virtual void UnMipmap();
  bool ConvertCrossToCubeMap();
  bool ConvertToVolume(int columns, int rows, bool makeArray);
  // A built-in 64 x 64 RGB picture (a checkerboard with a cross).
  void SetErrorImage();

  // Runs with the target context current. texFormat is the internal format
  // argument of the upload.
  virtual void RegisterAsOpenGLTexture(TGLTextureHandle* handle, bool mipmapGen, GLenum texFormat,
                                       int32_t& texWidth, int32_t& texHeight, int32_t& texDepth);
  // False without any context, or while the handle's data waits for an
  // update; the image is then unchanged.
  virtual bool AssignFromTexture(TGLTextureHandle* handle, bool castToFormat,
                                 TGLInternalFormat intFormat = tfRGBA8, GLenum colorFormat = 0,
                                 GLenum dataType = 0);

protected:
  // The image's blank flag (a base image is never blank).
  virtual bool IsBlankImage() const { return false; }
  virtual void SetBlankAfterUpload(bool /*blank*/) {}
  // Reallocates the block to size bytes, keeping what fits; bad_alloc leaves it.
  void ResizeData(uint64_t size);
  // A new block of size bytes (uninitialised); bad_alloc when it cannot be had.
  static std::unique_ptr<uint8_t[], void (*)(void*)> AllocateBlock(uint64_t size);
  uint64_t LevelSize(int level) const;
  void ConversionFailed();
  // The level count, pixel format and cube/array kind of source (not its levels or data).
  void CopyFormatOf(const TGLBaseImage& source);

  std::unique_ptr<TStream> FSourceStream;
  TGLImageLODRange FStreamLevel = 0;
  std::unique_ptr<TFinishTaskEvent> FFinishEvent;
  std::unique_ptr<uint8_t[], void (*)(void*)> fData;
  uint64_t FDataCapacity = 0;
  TGLImagePiramid FLOD;
  TGLImageLODRange fLevelCount = 1;
  GLenum fColorFormat = GL_RGBA;
  TGLInternalFormat fInternalFormat = tfRGBA8;
  GLenum fDataType = GL_UNSIGNED_BYTE;
  int32_t fElementSize = 4;
  bool fCubeMap = false;
  bool fTextureArray = false;

  friend class TGLImage;
};

class TGLImage : public TGLBaseImage {
public:
  explicit TGLImage(TObject* AOwner = nullptr);

  static const TDataFileClass& StaticClass();
  const TDataFileClass& ClassType() const override;

  using TGLBaseImage::Assign;
  void Assign(TPersistent* Source) override;
  // Bitmaps of 24 or 32 bits (width a multiple of 4, or any width with
  // EXT_bgra), PNG pictures, and any other picture drawn into a 24-bit bitmap.
  void Assign(TGraphic* Source);

  int32_t Width() const { return FLOD[0].Width; }
  int32_t Height() const { return FLOD[0].Height; }
  int32_t Depth() const { return FLOD[0].Depth; }
  // A changed value makes the image blank; negative: EAssertionFailed.
  void SetWidth(int32_t value);
  void SetHeight(int32_t value);
  void SetDepth(int32_t value);
  void SetCubeMap(bool value);
  void SetTextureArray(bool value);
  void SetInternalFormat(TGLInternalFormat value) { fInternalFormat = value; }
  bool VerticalReverseOnAssignFromBitmap() const { return FVerticalReverseOnAssignFromBitmap; }
  void SetVerticalReverseOnAssignFromBitmap(bool value) { FVerticalReverseOnAssignFromBitmap = value; }
  bool Blank() const { return FBlank; }
  // Clearing it on a non-empty image allocates DataSize bytes (undefined contents).
  void SetBlank(bool value);

  // Narrow, then row `row` (width x 4 bytes a row from the start).
  uint8_t* GetScanLine(int row);

  void GenerateMipmap(TImageFilter filter) override;
  void UnMipmap() override;

  // Bitmap line 0 (the top) becomes the last image row, unless
  // VerticalReverseOnAssignFromBitmap.
  void AssignFromBitmap24(TBitmap& bitmap);
  void AssignFromBitmap32(TBitmap& bitmap);
  void AssignFromBitmap24WithoutRGBSwap(TBitmap& bitmap);
  // The caller's picture is left as it is (a copy is padded when needed).
  void AssignFromPngPicture(TPngImage& png);
  // Null when blank; the caller owns the bitmap.
  std::unique_ptr<TBitmap> Create32BitsBitmap();
  void AssignToBitmap(TBitmap& bitmap);
  void AssignFromTexture2D(GLuint textureName);
  void AssignFromTexture2D(TGLTextureHandle* textureHandle);

  void SetColorFormatDataType(GLenum colorFormat, GLenum dataType);

  void SetAlphaFromIntensity();
  // Pixels of the colour get alpha 0, all others 255.
  void SetAlphaTransparentForColor(TColor color);  // a Windows colour: 0x00BBGGRR
  // Packed pixels, red in the low byte (their bytes R, G, B[, A] in memory order).
  void SetAlphaTransparentForColorRGBA(uint32_t pixel);
  void SetAlphaTransparentForColorRGB(uint32_t rgb);
  void SetAlphaToValue(uint8_t value);
  void SetAlphaToFloatValue(float value);
  void InvertAlpha();
  void SqrtAlpha();
  void BrightnessCorrection(float factor);
  void GammaCorrection(float gamma);
  void DownSampleByFactor2();
  // Only the area's size is used: columns right - left (rounded down to a
  // multiple of 4), rows bottom - top, from the read buffer's corner (0, 0).
  // A width or height of 0 or less gives an empty image.
  void ReadPixels(const TRect& area);
  // Nothing when blank or empty; EAssertionFailed in a forward context.
  void DrawPixels(int x, int y);
  void GrayScaleToNormalMap(float scale, bool wrapX = true, bool wrapY = true);
  void NormalizeNormalMap();

protected:
  bool IsBlankImage() const override { return FBlank; }
  void SetBlankAfterUpload(bool blank) override { FBlank = blank; }

private:
  void BeginBitmapImport(TBitmap& bitmap, GLenum colorFormat, int elementSize);
  // The source line for image row `row` of a bitmap of `height` lines.
  int BitmapLineForRow(int row, int height) const;
  // Narrow; false when the data is not 8-bit RGBA afterwards (a failed
  // conversion leaves the RGB error picture, which the RGBA loops must not walk).
  bool NarrowedToRGBA();
  // RGBA pixels of the narrowed image.
  uint64_t PixelCount() const;
  void ApplyColorTable(const uint8_t (&table)[256]);
  void SetAlphaTransparentForBytes(uint8_t red, uint8_t green, uint8_t blue);
  // The image becomes one level of width x height RGBA bytes held in block
  // (size bytes; nullptr: no data).
  void TakeRGBA8Level(std::unique_ptr<uint8_t[], void (*)(void*)> block, uint64_t size, int32_t width,
                      int32_t height);

  bool FVerticalReverseOnAssignFromBitmap = false;
  bool FBlank = false;
  GLenum fOldColorFormat = 0;
  GLenum fOldDataType = 0;
};
