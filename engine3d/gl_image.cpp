#include "engine3d/gl_image.h"

#include "engine3d/gl_context.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_utils.h"
#include "engine3d/pixel_rows.h"
#include "engine3d/stage_log.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/png_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

using TImageBlock = std::unique_ptr<uint8_t[], void (*)(void*)>;

[[noreturn]] void ImageAssertion(int line) { RaiseAssertion("Assertion failure", "gl_image", line); }

// Runs the action when the scope ends, however it ends. A failing action is
// dropped: it runs while another failure may be on its way out.
template <class F>
class TScopeExit {
public:
  explicit TScopeExit(F action) : action_(std::move(action)) {}
  ~TScopeExit() {
    try {
      action_();
    } catch (...) {
    }
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

private:
  F action_;
};

// The built-in error picture: 64 x 64 RGB, a checkerboard of 8-pixel magenta
// and dark-grey cells crossed by two white diagonals, rows bottom-up.
const std::array<uint8_t, 64 * 64 * 3>& ErrorPicture() {
  static const std::array<uint8_t, 64 * 64 * 3> picture = [] {
    std::array<uint8_t, 64 * 64 * 3> p{};
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        uint8_t* px = &p[static_cast<size_t>(y * 64 + x) * 3];
        const bool cross = std::abs(x - y) <= 1 || std::abs(x + y - 63) <= 1;
        const bool cell = ((x / 8) + (y / 8)) % 2 == 0;
        if (cross) {
          px[0] = px[1] = px[2] = 255;
        } else if (cell) {
          px[0] = 255, px[1] = 0, px[2] = 255;
        } else {
          px[0] = px[1] = px[2] = 48;
        }
      }
    return p;
  }();
  return picture;
}

uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

void LogConversionFailure(const QString& className) {
  if (TLogSession* log = GetEngineLog())
    log->LogError(className + QStringLiteral(": can't convert image to RGBA8 format"));
}

// Four-byte pixels with their first and third bytes swapped (BGRA <-> RGBA);
// source and target may be the same.
void SwapRedBlue32(const uint8_t* source, uint8_t* target, uint64_t pixels) {
  // Two pixels a step in one 64-bit word, then the odd one left.
  uint64_t i = 0;
  for (; i + 2 <= pixels; i += 2) {
    uint64_t p;
    std::memcpy(&p, source + i * 4, 8);
    p = (p & 0xFF00FF00FF00FF00ull) | ((p >> 16) & 0x000000FF000000FFull) | ((p & 0x000000FF000000FFull) << 16);
    std::memcpy(target + i * 4, &p, 8);
  }
  for (; i < pixels; ++i) {
    uint32_t p;
    std::memcpy(&p, source + i * 4, 4);
    p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    std::memcpy(target + i * 4, &p, 4);
  }
}

// The byte layouts most pictures arrive in, widened to RGBA bytes without the
// general converter's float pixel; false for every other layout.
bool ConvertBytesToRGBA(const uint8_t* source, uint8_t* target, GLenum format, GLenum type, uint64_t pixels) {
  if (type != GL_UNSIGNED_BYTE) return false;
  switch (format) {
    case GL_RGBA:
      std::memcpy(target, source, static_cast<size_t>(pixels * 4));
      return true;
    case GL_BGRA:
      SwapRedBlue32(source, target, pixels);
      return true;
    case GL_RGB:
      pixel_rows::BoundForms().WidenRGBToRGBA(source, target, pixels);
      return true;
    case GL_BGR:
      pixel_rows::BoundForms().WidenBGRToRGBA(source, target, pixels);
      return true;
    default:
      return false;
  }
}

// The internal formats whose texels come out the same from 3-byte pixels and
// from those pixels widened to RGBA with alpha 255 (the driver gives a pixel
// without alpha the alpha 1).
bool TakesWidenedRGBAlike(GLenum texFormat) {
  return texFormat == GL_RGBA8 || texFormat == GL_RGBA || texFormat == GL_RGB8 || texFormat == GL_RGB;
}

bool IsFloatRectFormat(TGLInternalFormat format) { return format >= tfFLOAT_R16 && format <= tfFLOAT_RGBA32; }

}  // namespace

int32_t HalveDimension(int32_t n) { return std::max(n / 2, 1); }

// ---------------------------------------------------------------------------
// TGLBaseImage

TGLBaseImage::TGLBaseImage(TObject* AOwner) : TDataFile(AOwner), fData(nullptr, &std::free) {}

TGLBaseImage::~TGLBaseImage() = default;

const TDataFileClass& TGLBaseImage::StaticClass() {
  static const TDataFileClass info("TGLBaseImage", &TDataFile::StaticClass(),
                                   &TDataFileClass::Construct<TGLBaseImage>);
  return info;
}
const TDataFileClass& TGLBaseImage::ClassType() const { return StaticClass(); }

std::unique_ptr<uint8_t[], void (*)(void*)> TGLBaseImage::AllocateBlock(uint64_t size) {
  if (size > static_cast<uint64_t>(PTRDIFF_MAX)) throw std::bad_alloc();
  void* block = std::malloc(static_cast<size_t>(std::max<uint64_t>(size, 1)));
  if (!block) throw std::bad_alloc();
  return TImageBlock(static_cast<uint8_t*>(block), &std::free);
}

void TGLBaseImage::ResizeData(uint64_t size) {
  if (fData && size <= FDataCapacity && size * 2 >= FDataCapacity) return;
  TImageBlock fresh = AllocateBlock(size);
  if (fData) std::memcpy(fresh.get(), fData.get(), static_cast<size_t>(std::min(size, FDataCapacity)));
  fData = std::move(fresh);
  FDataCapacity = size;
}

void TGLBaseImage::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TGLBaseImage*>(Source);
  if (!source) {
    if (Source) TDataFile::Assign(Source);
    return;
  }
  if (source == this) return;
  const uint64_t size = source->DataSize();
  TImageBlock block = AllocateBlock(size);
  if (size > 0 && source->fData) std::memcpy(block.get(), source->fData.get(), static_cast<size_t>(size));
  for (int l = 0; l < kImageMaxLevels; ++l) {
    const TGLImageLevelDesc& from = source->FLOD[l];
    TGLImageLevelDesc& to = FLOD[l];
    to.Width = from.Width, to.Height = from.Height, to.Depth = from.Depth;
    to.MapAddress = nullptr;
    to.Offset = from.Offset, to.StreamOffset = from.StreamOffset, to.Size = from.Size, to.State = from.State;
  }
  CopyFormatOf(*source);
  fData = std::move(block);
  FDataCapacity = size;
}

namespace {
void CheckLevel(int level) {
  if (level < 0 || level >= kImageMaxLevels) ImageAssertion(__LINE__);
}
}  // namespace

int32_t TGLBaseImage::GetLevelWidth(int level) const { return CheckLevel(level), FLOD[level].Width; }
int32_t TGLBaseImage::GetLevelHeight(int level) const { return CheckLevel(level), FLOD[level].Height; }
int32_t TGLBaseImage::GetLevelDepth(int level) const { return CheckLevel(level), FLOD[level].Depth; }
TGLUnpackPBOHandle* TGLBaseImage::GetLevelPBO(int level) const { return CheckLevel(level), FLOD[level].PBO.get(); }
uint64_t TGLBaseImage::GetLevelOffset(int level) const { return CheckLevel(level), FLOD[level].Offset; }
uint64_t TGLBaseImage::GetLevelSizeInByte(int level) const { return CheckLevel(level), FLOD[level].Size; }
TGLLODStreamingState TGLBaseImage::GetLevelStreamingState(int level) const {
  return CheckLevel(level), FLOD[level].State;
}
void TGLBaseImage::SetLevelStreamingState(int level, TGLLODStreamingState state) {
  CheckLevel(level);
  FLOD[level].State = state;
}

uint8_t* TGLBaseImage::GetLevelAddress(int level) {
  CheckLevel(level);
  return GetData() ? GetData() + FLOD[level].Offset : nullptr;
}

uint8_t* TGLBaseImage::GetLevelAddress(int level, int face) {
  uint8_t* address = GetLevelAddress(level);
  return address ? address + static_cast<uint64_t>(face) * (FLOD[level].Size / 6) : nullptr;
}

bool TGLBaseImage::IsCompressed() const { return FormatIsCompressed(fInternalFormat); }

uint64_t TGLBaseImage::LevelSize(int level) const {
  const TGLImageLevelDesc& desc = FLOD[level];
  // A cube map's six faces are counted by the factor below, whatever its depth says.
  int64_t slices = fTextureArray ? FLOD[0].Depth : desc.Depth;
  if (fCubeMap && !fTextureArray) slices = 1;
  slices = std::max<int64_t>(slices, 1);
  int64_t width = std::max(desc.Width, 0), height = std::max(desc.Height, 0);
  if (IsCompressed()) {
    width = (width + 3) / 4;
    height = (height + 3) / 4;
  }
  height = std::max<int64_t>(height, 1);
  uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(slices) *
                  static_cast<uint64_t>(std::max(fElementSize, 0));
  if (fCubeMap && !fTextureArray) size *= 6;
  return RoundUp4(size);
}

void TGLBaseImage::UpdateLevelsInfo() {
  FLOD[0].Offset = 0;
  FLOD[0].Size = LevelSize(0);
  for (int l = 1; l < kImageMaxLevels; ++l) {
    const TGLImageLevelDesc& previous = FLOD[l - 1];
    TGLImageLevelDesc& desc = FLOD[l];
    desc.Width = HalveDimension(previous.Width);
    desc.Height = HalveDimension(previous.Height);
    desc.Depth = fTextureArray ? previous.Depth : previous.Depth / 2;
    desc.Offset = previous.Offset + previous.Size;
    desc.Size = LevelSize(l);
  }
}

uint64_t TGLBaseImage::DataSize() {
  if (IsEmpty()) return 0;
  UpdateLevelsInfo();
  uint64_t size = 0;
  for (int l = 0; l < fLevelCount; ++l) size += FLOD[l].Size;
  return size;
}

int TGLBaseImage::CountMipLevels(int32_t width, int32_t height, int32_t depth, bool halvingDepth) {
  depth = std::max(depth, 1);
  int count = 1;
  while (count < kImageMaxLevels && (width > 1 || height > 1 || (halvingDepth && depth > 1))) {
    width /= 2;
    height /= 2;
    depth /= 2;
    ++count;
  }
  return count;
}

TGLTextureTarget TGLBaseImage::GetTextureTarget() const {
  TGLTextureTarget target = ttTexture2D;
  if (FLOD[0].Height == 1) target = ttTexture1D;
  if (fCubeMap) target = ttTextureCube;
  if (IsVolume()) target = ttTexture3D;
  if (fTextureArray) {
    target = FLOD[0].Depth < 2 ? ttTexture1DArray : ttTexture2DArray;
    if (fCubeMap) target = ttTextureCubeArray;
  }
  if (IsFloatRectFormat(fInternalFormat)) target = ttTextureRect;
  return target;
}

void TGLBaseImage::UnMipmap() {
  for (int l = 1; l < kImageMaxLevels; ++l) FLOD[l].Width = FLOD[l].Height = FLOD[l].Depth = 0;
  fLevelCount = 1;
}

void TGLImage::TakeRGBA8Level(TImageBlock block, uint64_t size, int32_t width, int32_t height) {
  TGLBaseImage::UnMipmap();
  FLOD[0].Width = width;
  FLOD[0].Height = height;
  FLOD[0].Depth = 0;
  fInternalFormat = tfRGBA8;
  fColorFormat = GL_RGBA;
  fDataType = GL_UNSIGNED_BYTE;
  fElementSize = 4;
  fCubeMap = false;
  fTextureArray = false;
  FBlank = false;
  fData = std::move(block);
  FDataCapacity = size;
  UpdateLevelsInfo();
}

void TGLBaseImage::CopyFormatOf(const TGLBaseImage& source) {
  fLevelCount = source.fLevelCount;
  fColorFormat = source.fColorFormat;
  fInternalFormat = source.fInternalFormat;
  fDataType = source.fDataType;
  fElementSize = source.fElementSize;
  fCubeMap = source.fCubeMap;
  fTextureArray = source.fTextureArray;
}

void TGLBaseImage::ConversionFailed() {
  LogConversionFailure(ClassName());
  SetErrorImage();
}

void TGLBaseImage::Narrow() {
  if (fColorFormat == GL_RGBA && fDataType == GL_UNSIGNED_BYTE && fLevelCount == 1 && !fTextureArray && !fCubeMap)
    return;
  const int32_t width = FLOD[0].Width, height = FLOD[0].Height;
  const int32_t depth = FLOD[0].Depth;
  const int64_t slices = std::max(depth, 1);
  // Bytes of one source slice, packed (block rows for a compressed format).
  int64_t sourceSlice = 0;
  if (IsCompressed())
    sourceSlice = int64_t{(width + 3) / 4} * ((height + 3) / 4) * fElementSize;
  else
    sourceSlice = int64_t{width} * height * fElementSize;
  const uint64_t targetSlice = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  if (fData && fDataType == GL_UNSIGNED_BYTE && (fColorFormat == GL_BGRA || fColorFormat == GL_RGBA) &&
      !IsCompressed() && fElementSize == 4) {
    // Same pixel size: turned in place, without a second block.
    UnMipmap();
    if (fColorFormat == GL_BGRA)
      SwapRedBlue32(fData.get(), fData.get(), targetSlice / 4 * static_cast<uint64_t>(slices));
    fInternalFormat = tfRGBA8;
    fColorFormat = GL_RGBA;
    fTextureArray = false;
    fCubeMap = false;
    UpdateLevelsInfo();
    return;
  }
  TImageBlock block = AllocateBlock(targetSlice * static_cast<uint64_t>(slices));
  UnMipmap();
  try {
    if (fData)
      for (int64_t s = 0; s < slices; ++s) {
        const uint8_t* from = fData.get() + s * sourceSlice;
        uint8_t* to = block.get() + s * targetSlice;
        if (!IsCompressed() && ConvertBytesToRGBA(from, to, fColorFormat, fDataType, targetSlice / 4)) continue;
        ConvertPixels(from, to, fColorFormat, GL_RGBA, fDataType, GL_UNSIGNED_BYTE, width, height);
      }
  } catch (const EGLImageUtils&) {
    block.reset();
    ConversionFailed();
    return;
  }
  fInternalFormat = tfRGBA8;
  fColorFormat = GL_RGBA;
  fDataType = GL_UNSIGNED_BYTE;
  fElementSize = 4;
  fTextureArray = false;
  fCubeMap = false;
  FLOD[0].Depth = depth;
  fData = std::move(block);
  FDataCapacity = targetSlice * static_cast<uint64_t>(slices);
  UpdateLevelsInfo();
}

void TGLBaseImage::SetErrorImage() {
  UnMipmap();
  const auto& picture = ErrorPicture();
  TImageBlock block = AllocateBlock(picture.size());
  std::memcpy(block.get(), picture.data(), picture.size());
  FLOD[0].Width = 64;
  FLOD[0].Height = 64;
  FLOD[0].Depth = 0;
  fInternalFormat = tfRGB8;
  fColorFormat = GL_RGB;
  fDataType = GL_UNSIGNED_BYTE;
  fElementSize = 3;
  fCubeMap = false;
  fTextureArray = false;
  fData = std::move(block);
  FDataCapacity = picture.size();
  UpdateLevelsInfo();
}

void TGLBaseImage::GenerateMipmap(TImageFilter filter) {
  UnMipmap();
  if (IsEmpty()) return;
  const int32_t width = FLOD[0].Width, height = FLOD[0].Height, depth = FLOD[0].Depth;
  if (IsVolume()) {
    // The deeper levels of a volume are laid out but not computed.
    fLevelCount = static_cast<TGLImageLODRange>(CountMipLevels(width, height, depth, true));
    ResizeData(DataSize());
    return;
  }
  const int count = CountMipLevels(width, height, depth, false);
  fLevelCount = static_cast<TGLImageLODRange>(count);
  try {
    ResizeData(DataSize());
  } catch (...) {
    fLevelCount = 1;
    throw;
  }
  if (count < 2) return;
  const int slices = fCubeMap && !fTextureArray ? 6 : std::max(depth, 1);
  // A level's slices follow each other without padding, as the upload's
  // glTexImage3D reads them (unpack alignment 1); only the level as a whole
  // is padded to 4 bytes. So slice s of level l lies s x (the slice's own
  // bytes) from the level's start, not s x (level size div slices).
  const auto sliceBytes = [this](int level) {
    return static_cast<uint64_t>(FLOD[level].Width) * static_cast<uint64_t>(std::max(FLOD[level].Height, 1)) *
           static_cast<uint64_t>(fElementSize);
  };
  std::vector<void*> levels(static_cast<size_t>(count - 1));
  for (int s = 0; s < slices; ++s) {
    for (int l = 1; l < count; ++l)
      levels[static_cast<size_t>(l - 1)] = GetLevelAddress(l) + static_cast<uint64_t>(s) * sliceBytes(l);
    const uint8_t* source = GetLevelAddress(0) + static_cast<uint64_t>(s) * sliceBytes(0);
    BuildMipmapChain(source, levels, fColorFormat, fDataType, filter, width, height);
  }
}

bool TGLBaseImage::ConvertToVolume(int columns, int rows, bool makeArray) {
  if (fCubeMap) return false;
  if (FLOD[0].Depth > 0 && !fTextureArray && makeArray) {
    fTextureArray = true;
    return true;
  }
  if (fTextureArray && !makeArray) {
    fTextureArray = false;
    return true;
  }
  if (int64_t{columns} * rows <= 0 || columns <= 0) return makeArray;
  const bool compressed = IsCompressed();
  int64_t width = FLOD[0].Width, height = FLOD[0].Height;
  if (compressed) {
    width = (width + 3) / 4;
    height = (height + 3) / 4;
  }
  const int64_t tileWidth = width / columns, tileHeight = height / rows;
  if (tileWidth == 0 || tileHeight == 0) return false;
  const uint64_t element = static_cast<uint64_t>(fElementSize);
  const uint64_t rowBytes = static_cast<uint64_t>(width) * element;
  const uint64_t tileRowBytes = static_cast<uint64_t>(tileWidth) * element;
  const uint64_t total = tileRowBytes * static_cast<uint64_t>(tileHeight) * static_cast<uint64_t>(columns) *
                         static_cast<uint64_t>(rows);
  TImageBlock block = AllocateBlock(RoundUp4(total));
  UnMipmap();
  uint8_t* target = block.get();
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < columns; ++c)
      for (int64_t line = 0; line < tileHeight; ++line) {
        std::memcpy(target, fData.get() + static_cast<uint64_t>(r * tileHeight + line) * rowBytes +
                                static_cast<uint64_t>(c) * tileRowBytes,
                    static_cast<size_t>(tileRowBytes));
        target += tileRowBytes;
      }
  FLOD[0].Width = static_cast<int32_t>(compressed ? tileWidth * 4 : tileWidth);
  FLOD[0].Height = static_cast<int32_t>(compressed ? tileHeight * 4 : tileHeight);
  FLOD[0].Depth = columns * rows;
  fTextureArray = makeArray;
  fData = std::move(block);
  FDataCapacity = RoundUp4(total);
  UpdateLevelsInfo();
  return true;
}

bool TGLBaseImage::ConvertCrossToCubeMap() {
  const int32_t width = FLOD[0].Width, height = FLOD[0].Height;
  if (fCubeMap || fTextureArray || width / 3 != height / 4 || width % 3 != 0 || height % 4 != 0 ||
      FLOD[0].Depth > 0)
    return false;
  const bool compressed = IsCompressed();
  const int64_t storedWidth = compressed ? (width + 3) / 4 : width;
  const int64_t storedHeight = compressed ? (height + 3) / 4 : height;
  const int64_t s = storedHeight / 4;
  if (s == 0) return false;
  const uint64_t element = static_cast<uint64_t>(fElementSize);
  const uint64_t rowBytes = static_cast<uint64_t>(storedWidth) * element;
  const uint64_t lineBytes = static_cast<uint64_t>(s) * element;
  const uint64_t total = RoundUp4(lineBytes * static_cast<uint64_t>(s) * 6);
  TImageBlock block = AllocateBlock(total);
  const int previousLevels = fLevelCount;
  UnMipmap();
  struct TFace {
    int64_t crossLine, column;
  };
  static constexpr TFace kFaces[6] = {{1, 2}, {1, 0}, {0, 1}, {2, 1}, {1, 1}, {3, 1}};
  uint8_t* target = block.get();
  for (int f = 0; f < 6; ++f) {
    const TFace face = kFaces[f];
    for (int64_t j = 0; j < s; ++j) {
      if (f < 5) {
        // Stored lines count from the bottom: the top line of cross line k is
        // storedHeight - 1 - k x s.
        const int64_t line = storedHeight - 1 - face.crossLine * s - j;
        std::memcpy(target, fData.get() + static_cast<uint64_t>(line) * rowBytes +
                                static_cast<uint64_t>(face.column * s) * element,
                    static_cast<size_t>(lineBytes));
      } else {
        // Turned by 180 degrees: lines bottom to top, each right to left.
        const int64_t line = storedHeight - 4 * s + j;
        const uint8_t* source =
            fData.get() + static_cast<uint64_t>(line) * rowBytes + static_cast<uint64_t>(face.column * s) * element;
        for (int64_t x = 0; x < s; ++x)
          std::memcpy(target + static_cast<uint64_t>(x) * element,
                      source + static_cast<uint64_t>(s - 1 - x) * element, static_cast<size_t>(element));
      }
      target += lineBytes;
    }
  }
  FLOD[0].Width = FLOD[0].Height = static_cast<int32_t>(compressed ? s * 4 : s);
  FLOD[0].Depth = 6;
  fCubeMap = true;
  fData = std::move(block);
  FDataCapacity = total;
  UpdateLevelsInfo();
  if (previousLevels > 1) GenerateMipmap(&TriangleFilter);
  return true;
}

void TGLBaseImage::RegisterAsOpenGLTexture(TGLTextureHandle* handle, bool mipmapGen, GLenum texFormat,
                                           int32_t& texWidth, int32_t& texHeight, int32_t& texDepth) {
  if (!handle || handle->Target() == ttNoShape) return;
  UpdateLevelsInfo();
  bool blank = IsBlankImage();
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = RequireCurrentContext()->GLStates();

  const int32_t width = FLOD[0].Width, height = FLOD[0].Height, depth = FLOD[0].Depth;
  int64_t w = width, h = height, d = depth;
  if (!gl.ARB_texture_non_power_of_two) {
    w = NextPowerOfTwo(width);
    h = NextPowerOfTwo(height);
    if (d != 0) d = NextPowerOfTwo(depth);
  }
  const int64_t maxSize = states.MaxTextureSize();
  if (maxSize > 0) {
    w = std::min(w, maxSize);
    h = std::min(h, maxSize);
  }
  texWidth = static_cast<int32_t>(w);
  texHeight = static_cast<int32_t>(h);
  texDepth = static_cast<int32_t>(d);

  // The image the levels are taken from: this one, or a copy rescaled to the
  // texture's size (whose own mipmaps are then built from the rescaled picture).
  TGLBaseImage* source = this;
  TGLBaseImage scaled;
  int levels = fLevelCount;
  if (w != width || h != height) {
    if (depth < 1 && !IsCompressed() && !blank) {
      try {
        const uint64_t bytes = RoundUp4(static_cast<uint64_t>(w) * static_cast<uint64_t>(h) *
                                        static_cast<uint64_t>(fElementSize));
        TImageBlock block = AllocateBlock(bytes);
        ResampleImage(GetLevelAddress(0), block.get(), fColorFormat, fDataType, &Lanczos3Filter, width, height,
                      texWidth, texHeight);
        scaled.FLOD[0].Width = texWidth;
        scaled.FLOD[0].Height = texHeight;
        scaled.fColorFormat = fColorFormat;
        scaled.fDataType = fDataType;
        scaled.fInternalFormat = fInternalFormat;
        scaled.fElementSize = fElementSize;
        scaled.fData = std::move(block);
        scaled.FDataCapacity = bytes;
        scaled.UpdateLevelsInfo();
        source = &scaled;
        levels = 1;
      } catch (const EGLImageUtils&) {
        blank = true;
      } catch (const std::bad_alloc&) {
        blank = true;
      }
    } else {
      blank = true;
    }
  }
  SetBlankAfterUpload(blank);

  const TGLTextureTarget target = handle->Target();
  const GLenum glTarget = TextureTargetToGLEnum(target);
  const GLuint name = handle->Handle();
  states.SetTextureBinding(states.ActiveTexture(), target, name);
  mipmapGen = mipmapGen && TargetHasMipmaps(glTarget) && levels == 1;
  if (mipmapGen) {
    if (gl.SGIS_generate_mipmap) {
      gl.TexParameteri(glTarget, GL_GENERATE_MIPMAP_SGIS, 1);
    } else {
      if (!blank) source->GenerateMipmap(&TriangleFilter);
      levels = source->fLevelCount;
    }
  }
  if (gl.SGIS_texture_lod && levels >= 2) gl.TexParameteri(glTarget, GL_TEXTURE_MAX_LEVEL, levels - 1);

  // Our levels are packed rows.
  states.SetUnpackAlignment(1);
  const bool compressed = IsCompressed();
  const bool direct = gl.EXT_direct_state_access;
  const GLint format = static_cast<GLint>(texFormat);
  // The driver widens 3-byte pixels to its 4-byte texels one pixel at a time,
  // several times slower than it takes RGBA bytes as they are. Widened here
  // first, through one block the size of the largest level, the texels are the
  // same. Without that block the driver gets the pixels as they stand.
  const bool widen = !compressed && fDataType == GL_UNSIGNED_BYTE &&
                     (fColorFormat == GL_BGR || fColorFormat == GL_RGB) && TakesWidenedRGBAlike(texFormat);
  TImageBlock widened(nullptr, &std::free);
  uint64_t widenedCapacity = 0;
  auto widenedData = [&](int dimensions, GLsizei lw, GLsizei lh, GLsizei ld, const void*& data,
                         uint64_t bytes) -> GLenum {
    if (!widen || !data || lw <= 0) return fColorFormat;
    uint64_t pixels = static_cast<uint64_t>(lw);
    if (dimensions >= 2) pixels *= static_cast<uint64_t>(std::max(lh, 0));
    if (dimensions >= 3) pixels *= static_cast<uint64_t>(std::max(ld, 0));
    // A level holding fewer pixels than the call names is handed over as before.
    if (pixels == 0 || pixels > bytes / 3) return fColorFormat;
    if (widenedCapacity < pixels * 4) {
      try {
        widened = AllocateBlock(pixels * 4);
      } catch (const std::bad_alloc&) {
        widened.reset();
        widenedCapacity = 0;
        return fColorFormat;
      }
      widenedCapacity = pixels * 4;
    }
    const pixel_rows::TPixelRowForms& forms = pixel_rows::BoundForms();
    (fColorFormat == GL_BGR ? forms.WidenBGRToRGBA : forms.WidenRGBToRGBA)(static_cast<const uint8_t*>(data),
                                                                            widened.get(), pixels);
    data = widened.get();
    return GL_RGBA;
  };
  auto upload = [&](int dimensions, GLenum imageTarget, GLint level, GLsizei lw, GLsizei lh, GLsizei ld,
                    const void* data, uint64_t bytes) {
    const auto size = static_cast<GLsizei>(bytes);
    if (compressed) {
      switch (dimensions) {
        case 1:
          direct ? gl.CompressedTextureImage1DEXT(name, imageTarget, level, texFormat, lw, 0, size, data)
                 : gl.CompressedTexImage1D(imageTarget, level, texFormat, lw, 0, size, data);
          break;
        case 2:
          direct ? gl.CompressedTextureImage2DEXT(name, imageTarget, level, texFormat, lw, lh, 0, size, data)
                 : gl.CompressedTexImage2D(imageTarget, level, texFormat, lw, lh, 0, size, data);
          break;
        default:
          direct ? gl.CompressedTextureImage3DEXT(name, imageTarget, level, texFormat, lw, lh, ld, 0, size, data)
                 : gl.CompressedTexImage3D(imageTarget, level, texFormat, lw, lh, ld, 0, size, data);
      }
      return;
    }
    const GLenum clientFormat = widenedData(dimensions, lw, lh, ld, data, bytes);
    switch (dimensions) {
      case 1:
        direct ? gl.TextureImage1DEXT(name, imageTarget, level, format, lw, 0, clientFormat, fDataType, data)
               : gl.TexImage1D(imageTarget, level, format, lw, 0, clientFormat, fDataType, data);
        break;
      case 2:
        direct ? gl.TextureImage2DEXT(name, imageTarget, level, format, lw, lh, 0, clientFormat, fDataType, data)
               : gl.TexImage2D(imageTarget, level, format, lw, lh, 0, clientFormat, fDataType, data);
        break;
      default:
        direct ? gl.TextureImage3DEXT(name, imageTarget, level, format, lw, lh, ld, 0, clientFormat, fDataType,
                                      data)
               : gl.TexImage3D(imageTarget, level, format, lw, lh, ld, 0, clientFormat, fDataType, data);
    }
  };
  auto levelData = [&](int level) -> const void* { return blank ? nullptr : source->GetLevelAddress(level); };

  int32_t lw = texWidth, lh = texHeight, ld = texDepth;
  const int32_t layers = texDepth;
  switch (target) {
    case ttTexture1D:
      for (int l = 0; l < levels; ++l, lw = HalveDimension(lw))
        upload(1, glTarget, l, lw, 1, 0, levelData(l), source->FLOD[l].Size);
      break;
    case ttTexture2D:
      for (int l = 0; l < levels; ++l, lw = HalveDimension(lw), lh = HalveDimension(lh))
        upload(2, glTarget, l, lw, lh, 0, levelData(l), source->FLOD[l].Size);
      break;
    case ttTexture3D:
      for (int l = 0; l < levels; ++l, lw = HalveDimension(lw), lh = HalveDimension(lh), ld = HalveDimension(ld))
        upload(3, glTarget, l, lw, lh, ld, levelData(l), source->FLOD[l].Size);
      break;
    case ttTexture1DArray:
      for (int l = 0; l < levels; ++l, lw = HalveDimension(lw))
        upload(2, glTarget, l, lw, layers, 0, levelData(l), source->FLOD[l].Size);
      break;
    case ttTexture2DArray:
    case ttTextureCubeArray:
      for (int l = 0; l < levels; ++l, lw = HalveDimension(lw), lh = HalveDimension(lh))
        upload(3, glTarget, l, lw, lh, layers, levelData(l), source->FLOD[l].Size);
      break;
    case ttTextureRect:
      upload(2, glTarget, 0, lw, lh, 0, levelData(0), source->FLOD[0].Size);
      break;
    case ttTextureCube:
      for (int l = 0; l < levels; ++l, lw = HalveDimension(lw), lh = HalveDimension(lh))
        for (int f = 0; f < 6; ++f)
          upload(2, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, l, lw, lh, 0,
                 blank ? nullptr : source->GetLevelAddress(l, f), source->FLOD[l].Size / 6);
      break;
    default:
      break;
  }
}

bool TGLBaseImage::AssignFromTexture(TGLTextureHandle* handle, bool castToFormat, TGLInternalFormat intFormat,
                                     GLenum colorFormat, GLenum dataType) {
  if (!handle) return false;
  TGLContext* context = ThreadCurrentContext();
  if (!context) context = handle->RenderingContext();
  if (!context) return false;
  context->Activate();
  TScopeExit deactivate([context] { context->Deactivate(); });
  if (handle->IsDataNeedUpdate()) return false;

  TGLExtensionsAndEntryPoints& gl = context->GL();
  TGLStateCache& states = context->GLStates();
  const TGLTextureTarget target = handle->Target();
  const GLenum glTarget = TextureTargetToGLEnum(target);
  states.SetActiveTexture(0);
  states.SetTextureBinding(0, target, handle->Handle());
  GLint limit = 0;
  gl.GetTexParameteriv(glTarget, GL_TEXTURE_MAX_LEVEL, &limit);
  const bool cube = target == ttTextureCube;
  const GLenum queryTarget = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : glTarget;
  const bool hasDepth = target == ttTexture3D || target == ttTexture2DArray || target == ttTextureCubeArray;

  int levels = 0;
  GLenum clientFormat = fColorFormat, clientType = fDataType;
  TGLImageLevelDesc first;
  TGLInternalFormat internalFormat = fInternalFormat;
  while (levels <= limit && levels < kImageMaxLevels) {
    GLint found = 1;
    gl.GetTexLevelParameteriv(queryTarget, levels, GL_TEXTURE_INTERNAL_FORMAT, &found);
    if (found == 1) break;
    // Some drivers name a format for a level that was never given; its width is 0.
    GLint levelWidth = 0;
    gl.GetTexLevelParameteriv(queryTarget, levels, GL_TEXTURE_WIDTH, &levelWidth);
    if (levelWidth <= 0) break;
    if (levels == 0) {
      first.Width = levelWidth;
      gl.GetTexLevelParameteriv(queryTarget, 0, GL_TEXTURE_HEIGHT, &first.Height);
      first.Depth = 0;
      if (hasDepth) gl.GetTexLevelParameteriv(queryTarget, 0, GL_TEXTURE_DEPTH, &first.Depth);
      internalFormat = castToFormat ? GLEnumToInternalFormat(static_cast<GLenum>(found)) : intFormat;
      ClientFormatOf(internalFormat, clientFormat, clientType);
      if (colorFormat != 0) clientFormat = colorFormat;
      if (dataType != 0) clientType = dataType;
      limit = std::min(limit, CountMipLevels(first.Width, first.Height, first.Depth, target == ttTexture3D) - 1);
      if (IsFloatRectFormat(internalFormat)) limit = 0;
    }
    ++levels;
  }

  // Kept to put back when the block cannot be had.
  const TGLImageLODRange oldLevelCount = fLevelCount;
  std::array<std::array<int32_t, 3>, kImageMaxLevels> oldSizes{};
  for (int l = 0; l < kImageMaxLevels; ++l)
    oldSizes[static_cast<size_t>(l)] = {FLOD[l].Width, FLOD[l].Height, FLOD[l].Depth};
  const bool oldCube = fCubeMap, oldArray = fTextureArray;
  const TGLInternalFormat oldFormat = fInternalFormat;
  const GLenum oldColorFormat = fColorFormat, oldDataType = fDataType;
  const int32_t oldElementSize = fElementSize;
  auto restore = [&] {
    fLevelCount = oldLevelCount;
    for (int l = 0; l < kImageMaxLevels; ++l) {
      const auto& size = oldSizes[static_cast<size_t>(l)];
      FLOD[l].Width = size[0], FLOD[l].Height = size[1], FLOD[l].Depth = size[2];
    }
    fCubeMap = oldCube, fTextureArray = oldArray, fInternalFormat = oldFormat;
    fColorFormat = oldColorFormat, fDataType = oldDataType, fElementSize = oldElementSize;
    UpdateLevelsInfo();
  };
  UnMipmap();
  fCubeMap = cube;
  fTextureArray = target == ttTexture1DArray || target == ttTexture2DArray || target == ttTextureCubeArray;
  if (levels > 0) {
    FLOD[0].Width = first.Width;
    FLOD[0].Height = first.Height;
    FLOD[0].Depth = first.Depth;
    fInternalFormat = internalFormat;
    fColorFormat = clientFormat;
    fDataType = clientType;
    fElementSize = FormatIsCompressed(internalFormat) ? ElementSizeOfFormat(internalFormat)
                                                       : ElementSizeOfPixelType(clientFormat, clientType);
    fLevelCount = static_cast<TGLImageLODRange>(levels);
    uint64_t size = 0;
    try {
      size = DataSize();
      fData = AllocateBlock(size);
    } catch (const std::bad_alloc&) {
      restore();
      throw;
    }
    FDataCapacity = size;
    states.SetPackForClientRead(1);
    const bool compressed = IsCompressed();
    for (int l = 0; l < levels; ++l)
      for (int f = 0; f < (cube ? 6 : 1); ++f) {
        const GLenum readTarget = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : glTarget;
        uint8_t* address = cube ? GetLevelAddress(l, f) : GetLevelAddress(l);
        if (compressed)
          gl.GetCompressedTexImage(readTarget, l, address);
        else
          gl.GetTexImage(readTarget, l, fColorFormat, fDataType, address);
      }
  } else {
    SetBlankAfterUpload(true);
    fData.reset();
    FDataCapacity = 0;
  }
  gl.CheckError();
  return true;
}

// ---------------------------------------------------------------------------
// TGLImage

TGLImage::TGLImage(TObject* AOwner) : TGLBaseImage(AOwner) {}

const TDataFileClass& TGLImage::StaticClass() {
  static const TDataFileClass info("TGLImage", &TGLBaseImage::StaticClass(), &TDataFileClass::Construct<TGLImage>);
  return info;
}
const TDataFileClass& TGLImage::ClassType() const { return StaticClass(); }

void TGLImage::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TGLBaseImage*>(Source);
  if (!source) {
    TGLBaseImage::Assign(Source);
    return;
  }
  auto* image = dynamic_cast<TGLImage*>(source);
  const bool blank = image && image->FBlank;
  if (blank) {
    for (int l = 0; l < kImageMaxLevels; ++l) {
      FLOD[l].Width = source->FLOD[l].Width;
      FLOD[l].Height = source->FLOD[l].Height;
      FLOD[l].Depth = source->FLOD[l].Depth;
      FLOD[l].Offset = source->FLOD[l].Offset;
      FLOD[l].Size = source->FLOD[l].Size;
    }
    CopyFormatOf(*source);
  } else {
    TGLBaseImage::Assign(source);
  }
  FBlank = blank;
}

void TGLImage::Assign(TGraphic* Source) {
  if (!Source) return;
  const bool bgra = ThreadGLFunctions().EXT_bgra;
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    const TPixelFormat format = bitmap->PixelFormat();
    if ((format == pf24bit || format == pf32bit) && (bitmap->Width() % 4 == 0 || bgra)) {
      if (format == pf24bit)
        AssignFromBitmap24(*bitmap);
      else
        AssignFromBitmap32(*bitmap);
      return;
    }
  }
  if (auto* png = dynamic_cast<TPngImage*>(Source)) {
    AssignFromPngPicture(*png);
    return;
  }
  TBitmap drawn;
  drawn.SetPixelFormat(pf24bit);
  const int width = Source->Width(), height = Source->Height();
  if (width % 4 != 0) {
    const int padded = width / 4 * 4 + 4;
    drawn.SetSize(padded, height);
    drawn.Canvas()->StretchDraw(Rect(0, 0, padded, height), *Source);
  } else {
    drawn.SetSize(width, height);
    drawn.Canvas()->Draw(0, 0, *Source);
  }
  AssignFromBitmap24(drawn);
}

void TGLImage::SetWidth(int32_t value) {
  if (value < 0) ImageAssertion(__LINE__);
  if (value == FLOD[0].Width) return;
  FLOD[0].Width = value;
  FBlank = true;
}
void TGLImage::SetHeight(int32_t value) {
  if (value < 0) ImageAssertion(__LINE__);
  if (value == FLOD[0].Height) return;
  FLOD[0].Height = value;
  FBlank = true;
}
void TGLImage::SetDepth(int32_t value) {
  if (value < 0) ImageAssertion(__LINE__);
  if (value == FLOD[0].Depth) return;
  FLOD[0].Depth = value;
  FBlank = true;
}
void TGLImage::SetCubeMap(bool value) {
  if (value == fCubeMap) return;
  fCubeMap = value;
  FBlank = true;
}
void TGLImage::SetTextureArray(bool value) {
  if (value == fTextureArray) return;
  fTextureArray = value;
  FBlank = true;
}
void TGLImage::SetBlank(bool value) {
  if (!value && !IsEmpty()) {
    const uint64_t size = DataSize();
    TImageBlock block = AllocateBlock(size);
    fData = std::move(block);
    FDataCapacity = size;
  }
  FBlank = value;
}

uint8_t* TGLImage::GetScanLine(int row) {
  if (!NarrowedToRGBA()) return nullptr;
  return fData.get() + static_cast<uint64_t>(row) * static_cast<uint64_t>(FLOD[0].Width) * 4;
}

void TGLImage::GenerateMipmap(TImageFilter filter) {
  if (FBlank) return;
  TGLBaseImage::GenerateMipmap(filter);
}

void TGLImage::UnMipmap() {
  TGLBaseImage::UnMipmap();
  if (FBlank || IsEmpty() || !fData) return;
  const uint64_t size = DataSize();
  if (size < FDataCapacity) {
    TImageBlock block = AllocateBlock(size);
    std::memcpy(block.get(), fData.get(), static_cast<size_t>(size));
    fData = std::move(block);
    FDataCapacity = size;
  }
}

int TGLImage::BitmapLineForRow(int row, int height) const {
  return FVerticalReverseOnAssignFromBitmap ? row : height - 1 - row;
}

void TGLImage::BeginBitmapImport(TBitmap& bitmap, GLenum colorFormat, int elementSize) {
  const int width = bitmap.Width(), height = bitmap.Height();
  const uint64_t size = RoundUp4(static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                                 static_cast<uint64_t>(elementSize));
  // A block of the same size is reused: imports of a stream of same-sized
  // pictures then allocate nothing.
  TImageBlock block(nullptr, &std::free);
  if (!fData || FDataCapacity != size) block = AllocateBlock(size);
  TGLBaseImage::UnMipmap();
  FLOD[0].Width = width;
  FLOD[0].Height = height;
  FLOD[0].Depth = 0;
  fColorFormat = colorFormat;
  fElementSize = elementSize;
  fInternalFormat = tfRGBA8;
  fDataType = GL_UNSIGNED_BYTE;
  fCubeMap = false;
  fTextureArray = false;
  FBlank = false;
  if (block) fData = std::move(block);
  FDataCapacity = size;
  UpdateLevelsInfo();
}

void TGLImage::AssignFromBitmap24(TBitmap& bitmap) {
  if (bitmap.PixelFormat() != pf24bit) ImageAssertion(__LINE__);
  const bool bgra = ThreadGLFunctions().EXT_bgra;
  if (!bgra && bitmap.Width() % 4 != 0) ImageAssertion(__LINE__);
  BeginBitmapImport(bitmap, bgra ? GL_BGR : GL_RGBA, bgra ? 3 : 4);
  const int width = bitmap.Width(), height = bitmap.Height();
  for (int row = 0; row < height; ++row) {
    const uint8_t* line = bitmap.ScanLine(BitmapLineForRow(row, height));
    uint8_t* target = fData.get() + static_cast<uint64_t>(row) * static_cast<uint64_t>(width) * fElementSize;
    if (bgra)
      std::memcpy(target, line, static_cast<size_t>(width) * 3);
    else
      pixel_rows::BoundForms().WidenBGRToRGBA(line, target, static_cast<uint64_t>(width));
  }
}

void TGLImage::AssignFromBitmap32(TBitmap& bitmap) {
  if (bitmap.PixelFormat() != pf32bit) ImageAssertion(__LINE__);
  const bool bgra = ThreadGLFunctions().EXT_bgra;
  if (!bgra && bitmap.Width() % 4 != 0) ImageAssertion(__LINE__);
  BeginBitmapImport(bitmap, bgra ? GL_BGRA : GL_RGBA, 4);
  const int width = bitmap.Width(), height = bitmap.Height();
  for (int row = 0; row < height; ++row) {
    const uint8_t* line = bitmap.ScanLine(BitmapLineForRow(row, height));
    uint8_t* target = fData.get() + static_cast<uint64_t>(row) * static_cast<uint64_t>(width) * 4;
    if (bgra)
      std::memcpy(target, line, static_cast<size_t>(width) * 4);
    else
      SwapRedBlue32(line, target, static_cast<uint64_t>(width));
  }
}

void TGLImage::AssignFromBitmap24WithoutRGBSwap(TBitmap& bitmap) {
  if (bitmap.PixelFormat() != pf24bit) ImageAssertion(__LINE__);
  if (bitmap.Width() % 4 != 0) ImageAssertion(__LINE__);
  BeginBitmapImport(bitmap, GL_RGBA, 4);
  const int width = bitmap.Width(), height = bitmap.Height();
  for (int row = 0; row < height; ++row) {
    const uint8_t* line = bitmap.ScanLine(BitmapLineForRow(row, height));
    uint8_t* target = fData.get() + static_cast<uint64_t>(row) * static_cast<uint64_t>(width) * 4;
    for (int x = 0; x < width; ++x, line += 3, target += 4) {
      std::memcpy(target, line, 3);
      target[3] = 255;
    }
  }
}

void TGLImage::AssignFromPngPicture(TPngImage& png) {
  TPngImage* picture = &png;
  std::unique_ptr<TPngImage> padded;
  if (png.Width() % 4 != 0) {
    padded = std::make_unique<TPngImage>();
    padded->Assign(png);
    padded->Resize(png.Width() / 4 * 4 + 4, png.Height());
    picture = padded.get();
  }
  const int width = picture->Width(), height = picture->Height();
  const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  TImageBlock block = AllocateBlock(size);
  const uint8_t colorType = picture->Header().ColorType;
  for (int row = 0; row < height; ++row) {
    const int line = height - 1 - row;
    const uint8_t* colors = picture->ScanLine(line);
    const uint8_t* alpha = picture->AlphaScanline(line);
    uint8_t* target = block.get() + static_cast<uint64_t>(row) * static_cast<uint64_t>(width) * 4;
    for (int x = 0; x < width; ++x, target += 4) {
      if (colorType == COLOR_RGB || colorType == COLOR_RGBALPHA) {
        target[0] = colors[x * 3 + 2];
        target[1] = colors[x * 3 + 1];
        target[2] = colors[x * 3];
      } else {
        const TColor color = picture->Pixels(x, line);
        target[0] = static_cast<uint8_t>(color & 0xFF);
        target[1] = static_cast<uint8_t>((color >> 8) & 0xFF);
        target[2] = static_cast<uint8_t>((color >> 16) & 0xFF);
      }
      target[3] = alpha ? alpha[x] : 255;
    }
  }
  TakeRGBA8Level(std::move(block), size, width, height);
}

std::unique_ptr<TBitmap> TGLImage::Create32BitsBitmap() {
  if (FBlank || !NarrowedToRGBA()) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  const int width = FLOD[0].Width, height = FLOD[0].Height;
  bitmap->SetSize(width, height);
  for (int row = 0; row < height; ++row) {
    const uint8_t* source = fData.get() + static_cast<uint64_t>(row) * static_cast<uint64_t>(width) * 4;
    SwapRedBlue32(source, bitmap->ScanLine(height - 1 - row), static_cast<uint64_t>(width));
  }
  return bitmap;
}

void TGLImage::AssignToBitmap(TBitmap& bitmap) {
  if (!NarrowedToRGBA()) return;
  const int width = FLOD[0].Width, height = FLOD[0].Height;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(width, height);
  for (int row = 0; row < height; ++row) {
    const uint8_t* source = fData.get() + static_cast<uint64_t>(row) * static_cast<uint64_t>(width) * 4;
    SwapRedBlue32(source, bitmap.ScanLine(FVerticalReverseOnAssignFromBitmap ? row : height - 1 - row),
                  static_cast<uint64_t>(width));
  }
}

void TGLImage::AssignFromTexture2D(GLuint textureName) {
  TGLBaseImage::UnMipmap();
  TGLContext* context = RequireCurrentContext();
  TGLExtensionsAndEntryPoints& gl = context->GL();
  TGLStateCache& states = context->GLStates();
  const int unit = states.ActiveTexture();
  const GLuint previous = states.GetTextureBinding(unit, ttTexture2D);
  TScopeExit restore([&] { states.SetTextureBinding(unit, ttTexture2D, previous); });
  states.SetTextureBinding(unit, ttTexture2D, textureName);
  GLint width = 0, height = 0;
  gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  width = std::max(width, 0);
  height = std::max(height, 0);
  const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  TImageBlock block = AllocateBlock(size);
  states.SetPackForClientRead(4);
  if (size > 0) gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, block.get());
  TakeRGBA8Level(std::move(block), size, width, height);
}

void TGLImage::AssignFromTexture2D(TGLTextureHandle* textureHandle) {
  TGLContext* context = textureHandle ? textureHandle->RenderingContext() : nullptr;
  if (!textureHandle || !context) {
    TakeRGBA8Level(TImageBlock(nullptr, &std::free), 0, 0, 0);
    return;
  }
  TGLContext* current = ThreadCurrentContext();
  const bool switching = context != current;
  if (switching) {
    if (current) current->Deactivate();
    try {
      context->Activate();
    } catch (...) {
      if (current) current->Activate();
      throw;
    }
  }
  TScopeExit restore([&] {
    if (!switching) return;
    context->Deactivate();
    if (current) current->Activate();
  });
  const GLuint name = textureHandle->Handle();
  if (name == 0) {
    AssignFromTexture2D(static_cast<TGLTextureHandle*>(nullptr));
    return;
  }
  AssignFromTexture2D(name);
}

void TGLImage::SetColorFormatDataType(GLenum colorFormat, GLenum dataType) {
  if (FBlank) {
    fColorFormat = colorFormat;
    fDataType = dataType;
    fElementSize = ElementSizeOfPixelType(colorFormat, dataType);
    return;
  }
  fOldColorFormat = fColorFormat;
  fOldDataType = fDataType;
  if (IsVolume()) {
    fColorFormat = colorFormat;
    fDataType = dataType;
    fElementSize = ElementSizeOfPixelType(colorFormat, dataType);
    return;
  }
  UpdateLevelsInfo();
  std::array<uint64_t, kImageMaxLevels> oldOffsets{};
  for (int l = 0; l < kImageMaxLevels; ++l) oldOffsets[static_cast<size_t>(l)] = FLOD[l].Offset;
  const int32_t oldElementSize = fElementSize;
  fColorFormat = colorFormat;
  fDataType = dataType;
  fElementSize = ElementSizeOfPixelType(colorFormat, dataType);
  uint64_t size = 0;
  TImageBlock block(nullptr, &std::free);
  try {
    size = DataSize();
    block = AllocateBlock(size);
  } catch (...) {
    fColorFormat = fOldColorFormat;
    fDataType = fOldDataType;
    fElementSize = oldElementSize;
    UpdateLevelsInfo();
    throw;
  }
  try {
    if (fData)
      for (int l = fLevelCount - 1; l >= 0; --l) {
        const int64_t slices =
            fCubeMap && !fTextureArray ? 6 : std::max(fTextureArray ? FLOD[0].Depth : FLOD[l].Depth, 1);
        ConvertPixels(fData.get() + oldOffsets[static_cast<size_t>(l)], block.get() + FLOD[l].Offset,
                      fOldColorFormat, fColorFormat, fOldDataType, fDataType, FLOD[l].Width,
                      static_cast<int>(std::min<int64_t>(int64_t{FLOD[l].Height} * slices, INT32_MAX)));
      }
  } catch (const EGLImageUtils&) {
    block.reset();
    ConversionFailed();
    return;
  }
  fData = std::move(block);
  FDataCapacity = size;
}

bool TGLImage::NarrowedToRGBA() {
  Narrow();
  return fColorFormat == GL_RGBA && fDataType == GL_UNSIGNED_BYTE && fData != nullptr;
}

uint64_t TGLImage::PixelCount() const {
  return static_cast<uint64_t>(std::max(FLOD[0].Width, 0)) * static_cast<uint64_t>(std::max(FLOD[0].Height, 0)) *
         static_cast<uint64_t>(std::max(FLOD[0].Depth, 1));
}

void TGLImage::SetAlphaFromIntensity() {
  if (!NarrowedToRGBA()) return;
  uint8_t* p = fData.get();
  for (uint64_t i = 0, n = PixelCount(); i < n; ++i, p += 4) p[3] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
}

void TGLImage::SetAlphaTransparentForBytes(uint8_t red, uint8_t green, uint8_t blue) {
  if (!NarrowedToRGBA()) return;
  uint8_t* p = fData.get();
  for (uint64_t i = 0, n = PixelCount(); i < n; ++i, p += 4)
    p[3] = p[0] == red && p[1] == green && p[2] == blue ? 0 : 255;
}

void TGLImage::SetAlphaTransparentForColor(TColor color) {
  SetAlphaTransparentForBytes(static_cast<uint8_t>(color & 0xFF), static_cast<uint8_t>((color >> 8) & 0xFF),
                              static_cast<uint8_t>((color >> 16) & 0xFF));
}
void TGLImage::SetAlphaTransparentForColorRGBA(uint32_t pixel) {
  SetAlphaTransparentForBytes(static_cast<uint8_t>(pixel & 0xFF), static_cast<uint8_t>((pixel >> 8) & 0xFF),
                              static_cast<uint8_t>((pixel >> 16) & 0xFF));
}
void TGLImage::SetAlphaTransparentForColorRGB(uint32_t rgb) { SetAlphaTransparentForColorRGBA(rgb); }

void TGLImage::SetAlphaToValue(uint8_t value) {
  if (!NarrowedToRGBA()) return;
  uint8_t* p = fData.get();
  for (uint64_t i = 0, n = PixelCount(); i < n; ++i, p += 4) p[3] = value;
}

void TGLImage::SetAlphaToFloatValue(float value) {
  const auto scaled = static_cast<int64_t>(std::trunc(static_cast<double>(value) * 255.0));
  SetAlphaToValue(static_cast<uint8_t>(static_cast<uint64_t>(scaled) & 0xFF));
}

void TGLImage::InvertAlpha() {
  if (!NarrowedToRGBA()) return;
  uint8_t* p = fData.get();
  for (uint64_t i = 0, n = PixelCount(); i < n; ++i, p += 4) p[3] = static_cast<uint8_t>(255 - p[3]);
}

void TGLImage::SqrtAlpha() {
  if (!NarrowedToRGBA()) return;
  const uint8_t* table = GetSqrtByteTable();
  uint8_t* p = fData.get();
  for (uint64_t i = 0, n = PixelCount(); i < n; ++i, p += 4) p[3] = table[(p[0] + p[1] + p[2]) / 3];
}

void TGLImage::ApplyColorTable(const uint8_t (&table)[256]) {
  if (!NarrowedToRGBA()) return;
  uint8_t* p = fData.get();
  for (uint64_t i = 0, n = PixelCount(); i < n; ++i, p += 4) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  }
}

void TGLImage::BrightnessCorrection(float factor) {
  if (!fData || IsEmpty()) return;
  if (!(factor >= 0)) ImageAssertion(__LINE__);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<uint8_t>(std::min(std::nearbyint(static_cast<double>(factor) * i), 255.0));
  ApplyColorTable(table);
}

void TGLImage::GammaCorrection(float gamma) {
  if (!fData || IsEmpty()) return;
  if (!(gamma > 0)) ImageAssertion(__LINE__);
  const double exponent = gamma < 0.1f ? 10.0 : 1.0 / static_cast<double>(gamma);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::nearbyint(255.0 * std::pow(i / 255.0, exponent)));
  ApplyColorTable(table);
}

void TGLImage::DownSampleByFactor2() {
  if (FLOD[0].Width < 2 || FLOD[0].Height < 2) return;
  if (!NarrowedToRGBA()) return;
  const uint64_t width = static_cast<uint64_t>(FLOD[0].Width), height = static_cast<uint64_t>(FLOD[0].Height);
  const uint64_t slices = static_cast<uint64_t>(std::max(FLOD[0].Depth, 1));
  const uint64_t newWidth = width / 2, newHeight = height / 2;
  uint8_t* data = fData.get();
  uint8_t* target = data;
  // Targets never pass their sources, so the result is written in place.
  for (uint64_t s = 0; s < slices; ++s)
    for (uint64_t y = 0; y < newHeight; ++y) {
      const uint8_t* row0 = data + (s * height + 2 * y) * width * 4;
      const uint8_t* row1 = row0 + width * 4;
      for (uint64_t x = 0; x < newWidth; ++x, target += 4)
        for (int c = 0; c < 4; ++c)
          target[c] = static_cast<uint8_t>(
              (row0[8 * x + c] + row0[8 * x + 4 + c] + row1[8 * x + c] + row1[8 * x + 4 + c]) >> 2);
    }
  FLOD[0].Width = static_cast<int32_t>(newWidth);
  FLOD[0].Height = static_cast<int32_t>(newHeight);
  const uint64_t size = DataSize();
  if (size == 0) {
    fData.reset();
    FDataCapacity = 0;
    return;
  }
  TImageBlock block = AllocateBlock(size);
  std::memcpy(block.get(), data, static_cast<size_t>(size));
  fData = std::move(block);
  FDataCapacity = size;
}

void TGLImage::ReadPixels(const TRect& area) {
  TGLBaseImage::UnMipmap();
  const int64_t areaWidth = int64_t{area.Right} - area.Left, areaHeight = int64_t{area.Bottom} - area.Top;
  const int32_t width = areaWidth > 0 ? static_cast<int32_t>(std::min<int64_t>(areaWidth, 0xFFFF) & 0xFFFC) : 0;
  const int32_t height = areaHeight > 0 && width > 0 ? static_cast<int32_t>(areaHeight) : 0;
  const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
  TImageBlock block = AllocateBlock(size);
  if (size > 0) {
    TGLContext* context = RequireCurrentContext();
    context->GLStates().SetPackForClientRead(4);
    context->GL().ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, block.get());
    // An alpha channel nobody asked for holds what the frame wrote; the picture
    // is opaque, as from a surface without one.
    if (context->DefaultAlphaHidden() && context->GLStates().ReadFrameBuffer() == 0)
      for (uint64_t alpha = 3; alpha < size; alpha += 4) block.get()[alpha] = 0xFF;
  }
  TakeRGBA8Level(std::move(block), size, width, height);
}

void TGLImage::DrawPixels(int x, int y) {
  if (FBlank || IsEmpty()) return;
  TGLContext* context = RequireCurrentContext();
  if (context->GLStates().ForwardContext()) ImageAssertion(__LINE__);
  TGLExtensionsAndEntryPoints& gl = context->GL();
  context->GLStates().SetUnpackAlignment(1);
  gl.RasterPos2i(x, y);
  gl.DrawPixels(FLOD[0].Width, FLOD[0].Height, fColorFormat, fDataType, GetData());
}

void TGLImage::GrayScaleToNormalMap(float scale, bool wrapX, bool wrapY) {
  if (!fData || IsEmpty()) return;
  if (!NarrowedToRGBA()) return;
  const int64_t width = FLOD[0].Width, height = FLOD[0].Height;
  const uint64_t slices = static_cast<uint64_t>(std::max(FLOD[0].Depth, 1));
  const uint64_t sliceBytes = static_cast<uint64_t>(width * height) * 4;
  TImageBlock block = AllocateBlock(sliceBytes);
  auto channel = [](double v) {
    return static_cast<uint8_t>(std::nearbyint(std::clamp(v, -128.0, 127.0) + 128.0));
  };
  for (uint64_t s = 0; s < slices; ++s) {
    uint8_t* slice = fData.get() + s * sliceBytes;
    auto green = [&](int64_t x, int64_t y) { return static_cast<double>(slice[(y * width + x) * 4 + 1]); };
    for (int64_t y = 0; y < height; ++y)
      for (int64_t x = 0; x < width; ++x) {
        // Neighbours wrap modulo the size, or are clamped (the pixel stands in
        // for one past the edge).
        const int64_t left = wrapX ? (x - 1 + width) % width : std::max<int64_t>(x - 1, 0);
        const int64_t right = wrapX ? (x + 1) % width : std::min(x + 1, width - 1);
        const int64_t before = wrapY ? (y - 1 + height) % height : std::max<int64_t>(y - 1, 0);
        const int64_t after = wrapY ? (y + 1) % height : std::min(y + 1, height - 1);
        const double dx = static_cast<double>(scale) * (green(left, y) - green(right, y));
        const double dy = static_cast<double>(scale) * (green(x, before) - green(x, after));
        const double e = 127.0 / std::sqrt(dx * dx + dy * dy + 1.0);
        uint8_t* target = block.get() + (y * width + x) * 4;
        target[0] = channel(dx * e);
        target[1] = channel(dy * e);
        target[2] = channel(e);
        target[3] = 255;
      }
    std::memcpy(slice, block.get(), static_cast<size_t>(sliceBytes));
  }
}

void TGLImage::NormalizeNormalMap() {
  if (FBlank || IsEmpty()) return;
  if (!NarrowedToRGBA()) return;
  uint8_t* p = fData.get();
  for (uint64_t i = 0, n = PixelCount(); i < n; ++i, p += 4) {
    const double v[3] = {(p[0] - 128) / 128.0, (p[1] - 128) / 128.0, (p[2] - 128) / 128.0};
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int c = 0; c < 3; ++c) {
      const double unit = length > 0 ? std::clamp(v[c] / length, -1.0, 1.0) : 0.0;
      p[c] = static_cast<uint8_t>(std::nearbyint(unit * 127.0 + 128.0));
    }
  }
}
