// Frames of a scene viewer against the same scene in a memory viewer: a
// 1280 x 800 view of 20 quads, each with its own 512 x 512 texture, on
// llvmpipe with 8 rasteriser threads and Qt's offscreen platform. The viewer's
// frame is the whole road a user sees: render, read back into the
// control's picture and paint the control. The memory viewer's frame renders
// and waits for the pixels. Aims: at least 60 viewer frames a second, and at
// least 70 % of the memory viewer's rate (what presenting costs).
//
// The viewer's benchmark also times a memory viewer on the same scene in the
// same run, under the same conditions: every iteration is a block of viewer
// frames followed by a block of memory-viewer frames, so a change in the
// machine's load touches both alike. It reports the medians over the blocks
// of the viewer's rate ("fps"), the memory viewer's rate ("memory_fps") and
// the ratio of the two within a block ("of_memory"; the aim is at least 0.7).
// The iteration time is the viewer's time a frame.
//
// LP_NUM_THREADS is set to 8 before the first context is made; run these with
// --benchmark_filter=Viewer so that no other benchmark makes one first.

#include "bench/bench_toolkit.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/stage_log.h"
#include "engine3d/state_cache.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "scene3d/camera.h"
#include "scene3d/direct_objects.h"
#include "scene3d/memory_viewer.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kColumns = 5;
constexpr int kRows = 4;
constexpr int kTextureSize = 512;

// 20 textured quads covering the view, drawn in normalised device
// coordinates; their textures are made in the first frame of a context.
class TQuadScene {
public:
  explicit TQuadScene(TComponent* owner) {
    scene = new TGLStage(owner);
    camera = new TGLCamera(owner);
    camera->Position()->SetPoint(0, 0, 10);
    scene->Objects()->AddChild(camera);
    quads = new TGLDirectOpenGL(owner);
    quads->OnRender = [this](TObject*, TRenderContextInfo& rci) { Draw(rci); };
    scene->Objects()->AddChild(quads);
  }

  TGLStage* scene;
  TGLCamera* camera;
  TGLDirectOpenGL* quads;

private:
  void MakeTextures() {
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    names.assign(kColumns * kRows, 0);
    gl.GenTextures(static_cast<GLsizei>(names.size()), names.data());
    std::vector<uint8_t> texels(size_t(kTextureSize) * kTextureSize * 4);
    for (size_t i = 0; i < names.size(); ++i) {
      for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
          uint8_t* t = &texels[(size_t(y) * kTextureSize + x) * 4];
          const bool check = ((x / 32) + (y / 32)) % 2 == 0;
          t[0] = uint8_t(check ? 40 * i : 255 - 10 * i);
          t[1] = uint8_t(x / 2);
          t[2] = uint8_t(y / 2);
          t[3] = 255;
        }
      ThreadCurrentContext()->GLStates().SetTextureBinding(0, ttTexture2D, names[i]);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
    }
    madeIn = ThreadCurrentContext();
  }

  void Draw(TRenderContextInfo& rci) {
    if (madeIn != ThreadCurrentContext()) MakeTextures();
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    rci.GLStates->Disable(stLighting);
    rci.GLStates->Disable(stCullFace);
    rci.GLStates->Disable(stDepthTest);
    rci.GLStates->SetActiveTexture(0);
    rci.GLStates->SetActiveTextureEnabled(ttTexture2D, true);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    for (int row = 0; row < kRows; ++row)
      for (int column = 0; column < kColumns; ++column) {
        rci.GLStates->SetTextureBinding(0, ttTexture2D, names[size_t(row * kColumns + column)]);
        const float x0 = -1 + 2.0f * column / kColumns, x1 = -1 + 2.0f * (column + 1) / kColumns;
        const float y0 = -1 + 2.0f * row / kRows, y1 = -1 + 2.0f * (row + 1) / kRows;
        gl.Begin(GL_QUADS);
        gl.TexCoord2f(0, 0);
        gl.Vertex2f(x0, y0);
        gl.TexCoord2f(1, 0);
        gl.Vertex2f(x1, y0);
        gl.TexCoord2f(1, 1);
        gl.Vertex2f(x1, y1);
        gl.TexCoord2f(0, 1);
        gl.Vertex2f(x0, y1);
        gl.End();
      }
    rci.GLStates->SetActiveTextureEnabled(ttTexture2D, false);
  }

  std::vector<GLuint> names;
  TGLContext* madeIn = nullptr;
};

void StartEngine() {
  setenv("LP_NUM_THREADS", "8", 1);
  BenchToolkit();
  EngineStartup();
}

// A memory viewer of the view's size on the scene.
std::unique_ptr<TGLMemoryViewer> MemoryViewerOf(TComponent* owner, TQuadScene& scene) {
  auto viewer = std::make_unique<TGLMemoryViewer>(owner);
  viewer->SetWidth(kWidth);
  viewer->SetHeight(kHeight);
  viewer->SetCamera(scene.camera);
  viewer->Render();
  return viewer;
}

// One memory-viewer frame: rendered, and done only when its pixels can be read.
void MemoryViewerFrame(TGLMemoryViewer& viewer) {
  viewer.Render();
  benchmark::DoNotOptimize(viewer.Buffer()->GetPixelColor(kWidth / 2, kHeight / 2));
}

constexpr int kBlock = 8;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 == 1) return *middle;
  return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

void BM_ViewerFrameOnTheControl(benchmark::State& state) {
  StartEngine();
  TForm* form = TComponent::Create<TForm>(nullptr);
  form->SetClientWidth(kWidth);
  form->SetClientHeight(kHeight);
  TQuadScene scene(form);
  auto* viewer = new TGLStageViewer(form);
  viewer->SetParent(form);
  viewer->SetAlign(alClient);
  viewer->SetCamera(scene.camera);
  form->Show();
  for (int i = 0; i < 20 && (!viewer->RenderDC() || viewer->RenderDC()->Presented() == 0); ++i)
    Application->ProcessMessages();
  if (!viewer->IsRenderingContextAvailable() || viewer->Width() != kWidth || viewer->Height() != kHeight) {
    state.SkipWithError("the viewer did not get its context at full size");
    form->Free();
    return;
  }
  TQuadScene memoryScene(form);
  std::unique_ptr<TGLMemoryViewer> memory = MemoryViewerOf(form, memoryScene);
  std::vector<double> viewerRates, memoryRates, ratios;
  const int before = viewer->RenderDC()->Presented();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) viewer->Repaint();
    const auto between = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) MemoryViewerFrame(*memory);
    const auto end = std::chrono::steady_clock::now();
    const double viewerTime = std::chrono::duration<double>(between - start).count();
    const double memoryTime = std::chrono::duration<double>(end - between).count();
    state.SetIterationTime(viewerTime / kBlock);
    viewerRates.push_back(kBlock / viewerTime);
    memoryRates.push_back(kBlock / memoryTime);
    ratios.push_back(memoryTime / viewerTime);
  }
  if (viewer->RenderDC()->Presented() - before < int(state.iterations()) * kBlock)
    state.SkipWithError("not every repaint presented a frame");
  state.counters["fps"] = Median(viewerRates);
  state.counters["memory_fps"] = Median(memoryRates);
  state.counters["of_memory"] = Median(ratios);
  memory.reset();
  form->Free();
}
BENCHMARK(BM_ViewerFrameOnTheControl)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_MemoryViewerFrame(benchmark::State& state) {
  StartEngine();
  TComponent owner(nullptr);
  TQuadScene scene(&owner);
  std::unique_ptr<TGLMemoryViewer> viewer = MemoryViewerOf(&owner, scene);
  for (auto _ : state) MemoryViewerFrame(*viewer);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemoryViewerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
