// Filling a GPS wall mesh as the 3D view does: 120 000 records (four per
// point of a 30 000-point track) added inside the mesh's update bracket, then
// face normals for its quads, beside appending the same records to a
// std::vector and computing the same normals (the mesh should stay within 3
// times). Both time the fill and the normals alone, from an empty container to
// a full one; making and freeing the containers (the scene, the mesh, the
// vector) stays outside the time on both sides.

#include "platform/ui/component.h"
#include "scene3d/mesh.h"
#include "scene3d/stage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int kTrackPoints = 30000;
constexpr int kRecords = 4 * kTrackPoints;

// The four corners of the wall piece under track point i: a quad from the
// surface down to 3 m, along a gently curving line.
TVertexData WallRecord(int record) {
  const int point = record / 4, corner = record % 4;
  const float along = float(point + (corner == 1 || corner == 2 ? 1 : 0));
  const float x = along * 0.1f, z = std::sin(along * 0.001f) * 50.0f;
  const float y = corner >= 2 ? 0.0f : -3.0f;
  return TVertexData{TTexPoint{along / kTrackPoints, y < 0 ? 0.0f : 1.0f}, TVector4f{{{1, 1, 1, 1}}},
                     TVector3f{{{0, 0, 0}}}, TVector3f{{{x, y, z}}}};
}

TVector3f QuadNormal(const TVertexData* q) {
  const TVector3f& a = q[0].coord;
  const TVector3f& b = q[1].coord;
  const TVector3f& c = q[2].coord;
  const float ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
  const float vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
  TVector3f n{{{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx}}};
  const float length = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
  if (length > 0)
    for (float& component : n.V) component /= length;
  return n;
}

double SecondsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_SceneMeshFillWall(benchmark::State& state) {
  for (auto _ : state) {
    TComponent form(nullptr);
    auto* scene = new TGLStage(&form);
    auto* mesh = new TGLMesh(&form);
    scene->Objects()->AddChild(mesh);
    mesh->SetMode(mmQuads);
    const auto start = std::chrono::steady_clock::now();
    mesh->BeginUpdate();
    TVertexList& list = *mesh->Vertices();
    list.Clear();
    for (int i = 0; i < kRecords; ++i) list.AddVertex(WallRecord(i));
    mesh->EndUpdate();
    mesh->CalcNormals(fwCounterClockWise);
    benchmark::DoNotOptimize(list.FirstEntry());
    const auto filled = std::chrono::steady_clock::now();
    state.SetIterationTime(SecondsBetween(start, filled));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SceneMeshFillWall)->Unit(benchmark::kMillisecond)->UseManualTime();

// The baseline: the same records appended to a std::vector and the same
// normals written.
void BM_SceneMeshFillStdVector(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<TVertexData> records;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRecords; ++i) records.push_back(WallRecord(i));
    for (size_t q = 0; q + 3 < records.size(); q += 4) {
      const TVector3f n = QuadNormal(&records[q]);
      for (size_t k = 0; k < 4; ++k) records[q + k].normal = n;
    }
    benchmark::DoNotOptimize(records.data());
    const auto filled = std::chrono::steady_clock::now();
    state.SetIterationTime(SecondsBetween(start, filled));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SceneMeshFillStdVector)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
