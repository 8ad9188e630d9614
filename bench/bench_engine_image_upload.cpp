// The engine's images on llvmpipe: 20 pictures of 500 x 512 (24-bit bitmaps)
// imported and uploaded by RegisterAsOpenGLTexture, against the driver's own
// upload of the same bytes (aim: within 1.3 times); and an 8192 x 1024
// picture taken from a 32-bit bitmap and narrowed to RGBA bytes, each against
// copying its bytes (aim: within 3 times).

#include "engine3d/engine_units.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_image.h"
#include "engine3d/gl_win32_context.h"
#include "platform/ui/bitmap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kPictures = 20;
constexpr int kPictureWidth = 500;
constexpr int kPictureHeight = 512;
constexpr int kWideWidth = 8192;
constexpr int kWideHeight = 1024;

std::unique_ptr<TBitmap> SyntheticBitmap(TPixelFormat format, int width, int height, int seed) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  const int bytes = format == pf32bit ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    for (int i = 0; i < width * bytes; ++i) line[i] = static_cast<uint8_t>((i * 7 + y * 3 + seed * 13) % 251);
  }
  return bitmap;
}

// A started engine with a memory context current on the calling thread.
struct TImageBench {
  TImageBench() {
    EngineStartup();
    context.SetManager(GLContextManager());
    context.CreateMemoryContext(nullptr, 16, 16, 1);
    context.Activate();
  }
  ~TImageBench() {
    context.Deactivate();
    context.DestroyContext();
  }
  TGLWin32Context context;
};

void BM_ImageImportAndRegister(benchmark::State& state) {
  TImageBench bench;
  std::vector<std::unique_ptr<TBitmap>> bitmaps;
  for (int i = 0; i < kPictures; ++i) bitmaps.push_back(SyntheticBitmap(pf24bit, kPictureWidth, kPictureHeight, i));
  std::vector<std::unique_ptr<TGLTextureHandle>> handles;
  for (int i = 0; i < kPictures; ++i) {
    handles.push_back(std::make_unique<TGLTextureHandle>());
    handles.back()->AllocateHandle();
    handles.back()->SetTarget(ttTexture2D);
  }
  TGLImage image;
  for (auto _ : state) {
    for (int i = 0; i < kPictures; ++i) {
      image.Assign(static_cast<TGraphic*>(bitmaps[static_cast<size_t>(i)].get()));
      int32_t w = 0, h = 0, d = 0;
      image.RegisterAsOpenGLTexture(handles[static_cast<size_t>(i)].get(), false, GL_RGBA8, w, h, d);
    }
    bench.context.GL().Finish();
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_ImageImportAndRegister)->Unit(benchmark::kMillisecond)->UseRealTime();

// The driver's own upload of the same pictures in the form the import hands
// them over: widened to RGBA bytes, four a pixel (the driver's per-pixel
// widening of three-byte data is far slower and no measure of the import). The
// pair differs by the import's own work alone.
void BM_DriverUploadOfTheSameBytes(benchmark::State& state) {
  TImageBench bench;
  TGLExtensionsAndEntryPoints& gl = bench.context.GL();
  std::vector<std::vector<uint8_t>> pixels;
  for (int i = 0; i < kPictures; ++i) {
    auto bitmap = SyntheticBitmap(pf24bit, kPictureWidth, kPictureHeight, i);
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t{kPictureWidth} * kPictureHeight * 4);
    for (int y = kPictureHeight - 1; y >= 0; --y) {
      const uint8_t* bgr = bitmap->ScanLine(y);
      for (int x = 0; x < kPictureWidth; ++x, bgr += 3) rgba.insert(rgba.end(), {bgr[2], bgr[1], bgr[0], 255});
    }
    pixels.push_back(std::move(rgba));
  }
  std::vector<GLuint> names(kPictures);
  gl.GenTextures(kPictures, names.data());
  for (auto _ : state) {
    for (int i = 0; i < kPictures; ++i) {
      gl.BindTexture(GL_TEXTURE_2D, names[static_cast<size_t>(i)]);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPictureWidth, kPictureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels[static_cast<size_t>(i)].data());
    }
    gl.Finish();
  }
  gl.DeleteTextures(kPictures, names.data());
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_DriverUploadOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageAssignFromBitmap32(benchmark::State& state) {
  auto bitmap = SyntheticBitmap(pf32bit, kWideWidth, kWideHeight, 3);
  TGLImage image;
  for (auto _ : state) {
    image.AssignFromBitmap32(*bitmap);
    benchmark::DoNotOptimize(image.Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kWideWidth} * kWideHeight * 4);
}
BENCHMARK(BM_ImageAssignFromBitmap32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageNarrowBGRA(benchmark::State& state) {
  auto bitmap = SyntheticBitmap(pf32bit, kWideWidth, kWideHeight, 4);
  TGLImage source;
  source.AssignFromBitmap32(*bitmap);
  // Without EXT_bgra the import is already RGBA: make it BGRA to give Narrow work.
  source.SetColorFormatDataType(GL_BGRA, GL_UNSIGNED_BYTE);
  TGLImage image;
  for (auto _ : state) {
    state.PauseTiming();
    image.Assign(static_cast<TPersistent*>(&source));
    state.ResumeTiming();
    image.Narrow();
    benchmark::DoNotOptimize(image.Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kWideWidth} * kWideHeight * 4);
}
BENCHMARK(BM_ImageNarrowBGRA)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick of the two above: copying the picture's bytes.
void BM_CopyWidePictureBytes(benchmark::State& state) {
  const std::vector<uint8_t> source(static_cast<size_t>(kWideWidth) * kWideHeight * 4, 7);
  std::vector<uint8_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CopyWidePictureBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
