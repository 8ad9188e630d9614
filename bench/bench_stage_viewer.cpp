// Frames of a scene viewer against the same scene in a memory viewer: a
// 1280 x 800 view of the planning program's 3D view as a survey fills it, on
// llvmpipe with 8 rasteriser threads and Qt's offscreen platform. Below the
// container DummyCube1 (children drawn farthest first): 20 profile planes,
// each with its own 500 x 512 radargram texture, the textured half-transparent
// base plane, 300 transparent marker spheres, 300 polylines of 8 nodes, the
// six boundary grids, the three axis lines, arrows and texts. The viewer's
// frame is the whole road a user sees: render, read back into the control's
// picture and paint the control. The memory viewer's frame renders and waits
// for the pixels. Aims: at least 20 viewer frames a second, and at least 70 %
// of the memory viewer's rate (what presenting costs).
//
// The viewer's benchmark also times a memory viewer on the same scene in the
// same run (bench_frame_rates.h); "of_memory" aims at 0.7 at least.
//
// LP_NUM_THREADS is set to 8 when the program starts, before any benchmark
// makes the first context, whatever order they run in.

#include "bench/bench_frame_rates.h"
#include "bench/bench_toolkit.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/material.h"
#include "engine3d/material_properties.h"
#include "engine3d/texture.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/forms.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/camera.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/graph.h"
#include "scene3d/light_source.h"
#include "scene3d/lines.h"
#include "scene3d/memory_viewer.h"
#include "scene3d/objects.h"
#include "scene3d/space_text.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/stage_viewer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Mesa reads it when it makes its first screen.
const bool kRasteriserThreads = setenv("LP_NUM_THREADS", "8", 1) == 0;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kProfiles = 20;
constexpr int kTextureWidth = 500;
constexpr int kTextureHeight = 512;
constexpr int kMarkers = 300;
constexpr int kPolylines = 300;
constexpr int kPolylineNodes = 8;

// A radargram-like picture: bands that bend along the profile.
std::unique_ptr<TBitmap> ProfilePicture(int profile) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(kTextureWidth, kTextureHeight);
  for (int y = 0; y < kTextureHeight; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < kTextureWidth; ++x) {
      const double band = std::sin((y + 20 * std::sin((x + 37 * profile) * 0.02)) * 0.15);
      const auto grey = static_cast<uint8_t>(128 + 120 * band);
      line[3 * x] = grey;
      line[3 * x + 1] = grey;
      line[3 * x + 2] = static_cast<uint8_t>(std::min(255, grey + 20));
    }
  }
  return bitmap;
}

void Unlit(TGLMaterial& material, float r, float g, float b, float a = 1) {
  material.SetMaterialOptions({moNoLighting});
  material.FrontProperties().Diffuse().SetColor(r, g, b, a);
}

// The 3D view's scene: its fixed objects and a survey's profiles, markers and
// polylines, in a cube of edge 1 centred on the origin.
class TViewScene {
public:
  explicit TViewScene(TComponent* owner) {
    scene = new TGLStage(owner);
    cube = new TGLDummyCube(owner);
    cube->SetObjectsSorting(osRenderFarthestFirst);
    cube->SetCubeSize(1);
    cube->Scale()->SetVector(1, 0.5f, 1);
    scene->Objects()->AddChild(cube);
    camera = new TGLCamera(owner);
    camera->SetDepthOfView(10000);
    camera->SetFocalLength(50);
    camera->SetSceneScale(2);
    camera->SetTargetObject(cube);
    camera->Position()->SetPoint(0.7f, 0.5f, 1.2f);
    scene->Objects()->AddChild(camera);
    auto* light = new TGLLightSource(owner);
    light->SetConstAttenuation(1);
    light->Position()->SetPoint(0, 5, 5);
    scene->Objects()->AddChild(light);

    AddAxes(owner);
    AddGrids(owner);
    AddBasePlane(owner);
    AddProfiles(owner);
    AddMarkers(owner);
    AddPolylines(owner);
  }

  TGLStage* scene;
  TGLDummyCube* cube;
  TGLCamera* camera;

private:
  template <class T>
  T* Add(TComponent* owner) {
    auto* object = new T(owner);
    cube->AddChild(object);
    return object;
  }

  void AddAxes(TComponent* owner) {
    const float colours[3][3] = {{1, 0, 0}, {0, 0.5f, 0}, {0, 0, 1}};
    const char* names[3] = {"X Distance, m", "Z Depth, m", "Y Distance, m"};
    for (int axis = 0; axis < 3; ++axis) {
      const float* c = colours[axis];
      auto* text = Add<TGLSpaceText>(owner);
      text->SetText(QString::fromLatin1(names[axis]));
      text->SetExtrusion(0.05f);
      text->Scale()->SetVector(0.05f, 0.05f, 0.05f);
      text->Position()->SetPoint(axis == 0 ? 0.5f : 0, axis == 1 ? 0.5f : 0, axis == 2 ? 0.5f : 0);
      Unlit(*text->Material(), c[0], c[1], c[2]);
      auto* arrow = Add<TGLArrowLine>(owner);
      arrow->SetBottomRadius(0.01f);
      arrow->SetTopRadius(0.01f);
      arrow->SetTopArrowHeadRadius(0.04f);
      arrow->SetTopArrowHeadHeight(0.1f);
      arrow->SetHeight(1.2f);
      arrow->Direction()->SetVector(axis == 0 ? -1.0f : 0, axis == 1 ? -1.0f : 0, axis == 2 ? 1.0f : 0);
      Unlit(*arrow->Material(), c[0], c[1], c[2]);
      auto* line = Add<TGLLines>(owner);
      line->SetNodesAspect(lnaInvisible);
      line->LineColor()->SetColor(c[0], c[1], c[2], 1);
      line->AddNode(1, 0, 0);
      line->AddNode(2, 0, 0);
    }
  }

  void AddGrids(TComponent* owner) {
    struct TGridSide {
      TXYZGridParts parts;
      float r, g, b;
    };
    const TGridSide sides[3] = {{TXYZGridParts{gpY, gpZ}, 0, 0, 1}, {TXYZGridParts{gpX, gpZ}, 0, 1, 0},
                                {TXYZGridParts{gpX, gpY}, 1, 0, 0}};
    for (const TGridSide& side : sides)
      for (float origin : {-0.5f, 0.5f}) {
        auto* grid = Add<TGLXYZGrid>(owner);
        for (TGLSamplingScale* scale : {grid->XSamplingScale(), grid->YSamplingScale(), grid->ZSamplingScale()}) {
          scale->SetMin(-1);
          scale->SetMax(1);
          scale->SetOrigin(-1);
          scale->SetStep(0.1f);
        }
        grid->SetParts(side.parts);
        grid->LineColor()->SetColor(side.r, side.g, side.b, 0.2f);
        grid->Scale()->SetVector(0.5f, 0.5f, 0.5f);
        if (!side.parts.Contains(gpX)) grid->Position()->SetX(origin);
        else if (!side.parts.Contains(gpY)) grid->Position()->SetY(origin);
        else grid->Position()->SetZ(origin);
      }
  }

  void AddBasePlane(TComponent* owner) {
    auto* plane = Add<TGLPlane>(owner);
    plane->Direction()->SetVector(0, 1, 0);
    plane->Up()->SetVector(0, 0, 1);
    plane->SetWidth(1);
    plane->SetHeight(1);
    plane->Position()->SetY(0.5f);
    TGLMaterial& material = *plane->Material();
    Unlit(material, 0.5f, 0.5f, 1, 0.4f);
    material.SetBlendingMode(bmTransparency);
    material.Texture().Assign(ProfilePicture(kProfiles).get());
    material.Texture().SetTextureMode(tmModulate);
    material.Texture().SetDisabled(false);
  }

  // Vertical planes standing on parallel lines across the cube, hanging from
  // the surface.
  void AddProfiles(TComponent* owner) {
    for (int i = 0; i < kProfiles; ++i) {
      auto* plane = Add<TGLPlane>(owner);
      plane->SetWidth(0.9f);
      plane->SetHeight(0.8f);
      plane->Position()->SetPoint(-0.45f + 0.9f * i / (kProfiles - 1), 0.1f, 0);
      plane->Direction()->SetVector(1, 0, 0);
      plane->Up()->SetVector(0, 1, 0);
      TGLMaterial& material = *plane->Material();
      material.SetMaterialOptions({moNoLighting});
      material.Texture().Assign(ProfilePicture(i).get());
      material.Texture().SetTextureMode(tmReplace);
      material.Texture().SetDisabled(false);
    }
  }

  void AddMarkers(TComponent* owner) {
    for (int i = 0; i < kMarkers; ++i) {
      auto* sphere = Add<TGLSphere>(owner);
      sphere->SetRadius(0.03f);
      sphere->Scale()->SetVector(1, 2, 1);
      const float x = -0.45f + 0.9f * (i % kProfiles) / (kProfiles - 1);
      const float y = 0.4f - 0.7f * (i / kProfiles) / 15.0f;
      sphere->Position()->SetPoint(x, y, -0.4f + 0.8f * ((i * 7) % 13) / 12.0f);
      TGLMaterial& material = *sphere->Material();
      material.SetBlendingMode(bmTransparency);
      material.FrontProperties().Diffuse().SetColor(1, 0, 0, 0.5f);
      material.FrontProperties().Emission().SetColor(1, 0, 0, 1);
    }
  }

  void AddPolylines(TComponent* owner) {
    for (int i = 0; i < kPolylines; ++i) {
      auto* line = Add<TGLLines>(owner);
      line->SetNodesAspect(lnaInvisible);
      line->LineColor()->SetColor(0.2f + 0.8f * (i % 5) / 4.0f, 0.8f, 0.2f, 1);
      const float depth = 0.4f - 0.8f * i / kPolylines;
      for (int n = 0; n < kPolylineNodes; ++n)
        line->AddNode(-0.45f + 0.9f * n / (kPolylineNodes - 1), depth, -0.4f + 0.1f * std::sin(i + n * 0.7f));
    }
  }
};

void StartEngine() {
  benchmark::DoNotOptimize(kRasteriserThreads);
  BenchToolkit();
  EngineStartup();
}

// A memory viewer of the view's size on the scene.
std::unique_ptr<TGLMemoryViewer> MemoryViewerOf(TComponent* owner, TViewScene& scene) {
  auto viewer = std::make_unique<TGLMemoryViewer>(owner);
  viewer->SetWidth(kWidth);
  viewer->SetHeight(kHeight);
  viewer->SetCamera(scene.camera);
  viewer->Render();
  return viewer;
}

void BM_ViewerFrameOnTheControl(benchmark::State& state) {
  StartEngine();
  TForm* form = TComponent::Create<TForm>(nullptr);
  form->SetClientWidth(kWidth);
  form->SetClientHeight(kHeight);
  TViewScene scene(form);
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
  TViewScene memoryScene(form);
  std::unique_ptr<TGLMemoryViewer> memory = MemoryViewerOf(form, memoryScene);
  bench_frame_rates::TimeViewerAgainstMemory(state, *viewer, *memory, kWidth, kHeight);
  memory.reset();
  form->Free();
}
BENCHMARK(BM_ViewerFrameOnTheControl)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_MemoryViewerFrame(benchmark::State& state) {
  StartEngine();
  TComponent owner(nullptr);
  TViewScene scene(&owner);
  std::unique_ptr<TGLMemoryViewer> viewer = MemoryViewerOf(&owner, scene);
  for (auto _ : state) bench_frame_rates::MemoryViewerFrame(*viewer, kWidth, kHeight);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemoryViewerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
