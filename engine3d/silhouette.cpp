/*
 * Builds the outline of a triangle mesh seen from a point and stretches it into a shadow volume.
 * Faces go into TConnectivity first, where AddFace and AddQuad merge equal vertices and each edge
 * records up to two faces. CreateSilhouette then marks every face as visible or hidden and copies
 * the outline edges, and on request the hidden faces, into a TGLSilhouette with its own vertex
 * numbering. ExtrudeVerticesToInfinity comes last and once, since it turns the edge pairs into
 * quads and doubles the vertices.
 */
#include "engine3d/silhouette.h"

#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"

// ---- TGLSilhouette ---------------------------------------------------------------

TGLSilhouette::TGLSilhouette()
    : FVertices(std::make_unique<TVectorList>()),
      FIndices(std::make_unique<TIntegerList>()),
      FCapIndices(std::make_unique<TIntegerList>()) {}

const TClassInfo& TGLSilhouette::StaticClass() {
  static const TClassInfo info("TGLSilhouette", nullptr);
  return info;
}

void TGLSilhouette::Flush() {
  FVertices->Flush();
  FIndices->Flush();
  FCapIndices->Flush();
}

void TGLSilhouette::Clear() {
  FVertices->Clear();
  FIndices->Clear();
  FCapIndices->Clear();
}

void TGLSilhouette::AddEdgeToSilhouette(const TVector3f& v0, const TVector3f& v1, bool tightButSlow) {
  int32_t i0, i1;
  if (tightButSlow) {
    i1 = FVertices->FindOrAddPoint(v1);
    i0 = FVertices->FindOrAddPoint(v0);
  } else {
    i1 = FVertices->AddPoint(v1);
    i0 = FVertices->AddPoint(v0);
  }
  AddIndexedEdgeToSilhouette(i0, i1);
}

void TGLSilhouette::AddIndexedEdgeToSilhouette(int32_t vi0, int32_t vi1) { FIndices->Add(vi0, vi1); }

void TGLSilhouette::AddCapToSilhouette(const TVector3f& v0, const TVector3f& v1, const TVector3f& v2,
                                       bool tightButSlow) {
  int32_t i0, i1, i2;
  if (tightButSlow) {
    i2 = FVertices->FindOrAddPoint(v2);
    i1 = FVertices->FindOrAddPoint(v1);
    i0 = FVertices->FindOrAddPoint(v0);
  } else {
    i2 = FVertices->AddPoint(v2);
    i1 = FVertices->AddPoint(v1);
    i0 = FVertices->AddPoint(v0);
  }
  AddIndexedCapToSilhouette(i0, i1, i2);
}

void TGLSilhouette::AddIndexedCapToSilhouette(int32_t vi0, int32_t vi1, int32_t vi2) {
  FCapIndices->Add(vi0, vi1, vi2);
}

void TGLSilhouette::ExtrudeVerticesToInfinity(const TVector3f& origin) {
  const int32_t n = FVertices->Count();
  FVertices->SetCount(2 * n);
  TVector4f* const vertices = FVertices->List();
  for (int32_t i = 0; i < n; ++i) {
    const TVector4f& v = vertices[i];
    // W = 0 makes this a direction away from origin, a point at infinity: v (1, 2, 3) with origin
    // (0, 0, 10) gives (1, 2, -7, 0).
    vertices[n + i] = TVector4f{v.X - origin.X, v.Y - origin.Y, v.Z - origin.Z, 0};
  }

  // Each pair (a, b) spreads into the quad (a, b, b + n, a + n), from the last
  // edge back so that no pair is overwritten before it is read.
  const int32_t edgeCount = FIndices->Count() / 2;
  FIndices->SetCount(4 * edgeCount);
  int32_t* const indices = FIndices->List();
  // With n = 4 and the pairs (0, 1), (2, 3), e = 1 reads slots 2 and 3 and fills 4 to 7 with 2, 3,
  // 7, 6; then e = 0 fills 0 to 3 with 0, 1, 5, 4.
  for (int32_t e = edgeCount - 1; e >= 0; --e) {
    const int32_t a = indices[2 * e];
    const int32_t b = indices[2 * e + 1];
    indices[4 * e] = a;
    indices[4 * e + 1] = b;
    indices[4 * e + 2] = b + n;
    indices[4 * e + 3] = a + n;
  }

  // The far caps on the extruded vertices, then the near caps turned round.
  const int32_t capCount = FCapIndices->Count();
  // Walking down while appending is what reverses the near caps: with n = 3, (0, 1, 2) becomes 3,
  // 4, 5, 2, 1, 0. capCount is fixed beforehand because Add lengthens the list.
  for (int32_t k = capCount - 1; k >= 0; --k) {
    const int32_t c = FCapIndices->Get(k);
    FCapIndices->Add(c);
    FCapIndices->Put(k, c + n);
  }
}

// ---- TBaseConnectivity -----------------------------------------------------------

const TClassInfo& TBaseConnectivity::StaticClass() {
  static const TClassInfo info("TBaseConnectivity", nullptr);
  return info;
}

// ---- TConnectivity ---------------------------------------------------------------

TConnectivity::TConnectivity(bool precomputeFaceNormal)
    : TBaseConnectivity(precomputeFaceNormal),
      FEdgeVertices(std::make_unique<TIntegerList>()),
      FEdgeFaces(std::make_unique<TIntegerList>()),
      FFaceVisible(std::make_unique<TByteList>()),
      FFaceVertexIndex(std::make_unique<TIntegerList>()),
      FFaceNormal(std::make_unique<TAffineVectorList>()),
      FVertexMemory(std::make_unique<TIntegerList>()),
      FVertices(std::make_unique<TAffineVectorList>()) {}

const TClassInfo& TConnectivity::StaticClass() {
  static const TClassInfo info("TConnectivity", &TBaseConnectivity::StaticClass());
  return info;
}

void TConnectivity::Clear() {
  FEdgeVertices->Clear();
  FEdgeFaces->Clear();
  FFaceVisible->Clear();
  FFaceVertexIndex->Clear();
  FFaceNormal->Clear();
  FVertexMemory->Clear();
  FVertices->Clear();
}

int32_t TConnectivity::AddIndexedEdge(int32_t vertexIndex0, int32_t vertexIndex1, int32_t faceID) {
  const int32_t* const edges = FEdgeVertices->List();
  const int32_t edgeCount = GetEdgeCount();
  // This is a linear search over the edges so far, so adding many faces grows costly. A match
  // keeps the vertex order of the first face, which CreateSilhouette relies on for direction.
  for (int32_t e = 0; e < edgeCount; ++e) {
    const int32_t a = edges[2 * e];
    const int32_t b = edges[2 * e + 1];
    if ((a == vertexIndex0 && b == vertexIndex1) || (a == vertexIndex1 && b == vertexIndex0)) {
      FEdgeFaces->Put(2 * e + 1, faceID);
      return e;
    }
  }
  FEdgeVertices->Add(vertexIndex0, vertexIndex1);
  FEdgeFaces->Add(faceID, -1);
  return edgeCount;
}

int32_t TConnectivity::AddIndexedFace(int32_t vi0, int32_t vi1, int32_t vi2) {
  // The face normal and every later silhouette read these vertices.
  const int32_t vertexCount = FVertices->Count();
  for (const int32_t vi : {vi0, vi1, vi2})
    if (vi < 0 || vi >= vertexCount) RaiseAssertion("Assertion failure", "silhouette", __LINE__);
  FFaceVertexIndex->Add(vi0, vi1, vi2);
  if (FPrecomputeFaceNormal) {
    TVector3f normal;
    PlaneNormalFromPoints(FVertices->Get(vi0), FVertices->Get(vi1), FVertices->Get(vi2), normal);
    FFaceNormal->Add(normal);
  }
  // FFaceVisible grows by one per face, in step with the vertex triples and, when precomputed, the
  // normals, so one faceID indexes all three.
  const int32_t faceID = FFaceVisible->Add(0);
  AddIndexedEdge(vi0, vi1, faceID);
  AddIndexedEdge(vi1, vi2, faceID);
  AddIndexedEdge(vi2, vi0, faceID);
  return faceID;
}

int32_t TConnectivity::AddFace(const TVector3f& vertex0, const TVector3f& vertex1, const TVector3f& vertex2) {
  // Equal corners must share an index, or neighbouring faces would not find their common edge and
  // both would be left with a border there.
  const int32_t vi0 = FVertices->FindOrAdd(vertex0);
  const int32_t vi1 = FVertices->FindOrAdd(vertex1);
  const int32_t vi2 = FVertices->FindOrAdd(vertex2);
  return AddIndexedFace(vi0, vi1, vi2);
}

int32_t TConnectivity::AddQuad(const TVector3f& vertex0, const TVector3f& vertex1, const TVector3f& vertex2,
                               const TVector3f& vertex3) {
  const int32_t vi0 = FVertices->FindOrAdd(vertex0);
  const int32_t vi1 = FVertices->FindOrAdd(vertex1);
  const int32_t vi2 = FVertices->FindOrAdd(vertex2);
  const int32_t vi3 = FVertices->FindOrAdd(vertex3);
  const int32_t first = AddIndexedFace(vi0, vi1, vi2);
  // The diagonal comes back as (vi0, vi2) and matches the stored (vi2, vi0): on four new, distinct
  // corners the quad has five edges, and the diagonal holds both faces.
  AddIndexedFace(vi2, vi3, vi0);
  return first;
}

int32_t TConnectivity::ReuseOrFindVertexID(TGLSilhouette* aSilhouette, int32_t index) {
  // Fills the list up to index with -1, meaning not copied yet: with Count 2 and index 5, four
  // entries are added, slots 2 to 5.
  if (FVertexMemory->Count() < index + 1) FVertexMemory->AddSerie(-1, 0, index + 1 - FVertexMemory->Count());
  int32_t mapped = FVertexMemory->Get(index);
  if (mapped == -1) {
    mapped = aSilhouette->Vertices()->AddPoint(FVertices->Get(index));
    FVertexMemory->Put(index, mapped);
  }
  return mapped;
}

void TConnectivity::CreateSilhouette(const TGLSilhouetteParameters& silhouetteParameters,
                                     TGLSilhouette*& aSilhouette, bool addToSilhouette) {
  if (aSilhouette == nullptr)
    aSilhouette = new TGLSilhouette();
  else if (!addToSilhouette)
    aSilhouette->Flush();
  // The remembered numbers belong to the previous silhouette. When adding to an existing one,
  // vertices it already holds from an earlier call are therefore copied again.
  FVertexMemory->Flush();

  const TVector3f seenFrom = silhouetteParameters.SeenFrom;
  const int32_t faceCount = GetFaceCount();
  const int32_t* const faces = FFaceVertexIndex->List();
  for (int32_t f = 0; f < faceCount; ++f) {
    const int32_t a = faces[3 * f];
    const int32_t b = faces[3 * f + 1];
    const int32_t c = faces[3 * f + 2];
    TVector3f normal;
    if (FPrecomputeFaceNormal)
      normal = FFaceNormal->Get(f);
    else
      PlaneNormalFromPoints(FVertices->Get(a), FVertices->Get(b), FVertices->Get(c), normal);
    TVector3f toEye;
    SubtractAffineVectors(seenFrom, FVertices->Get(a), toEye);
    // Only the sign matters. For a corner at the origin and normal (0, 0, 1), seeing it from (0,
    // 0, 5) gives 5, visible; from (0, 0, -5) gives -5, hidden; from (3, 0, 0) gives 0, an edge-on
    // face that counts as visible.
    const bool visible = AffineDotProduct(toEye, normal) >= 0;
    FFaceVisible->Put(f, visible ? 1 : 0);
    if (!visible && silhouetteParameters.CappingRequired) {
      const int32_t mc = ReuseOrFindVertexID(aSilhouette, c);
      const int32_t mb = ReuseOrFindVertexID(aSilhouette, b);
      const int32_t ma = ReuseOrFindVertexID(aSilhouette, a);
      aSilhouette->AddIndexedCapToSilhouette(ma, mb, mc);
    }
  }

  const uint8_t* const visibility = FFaceVisible->List();
  const int32_t edgeCount = GetEdgeCount();
  for (int32_t e = 0; e < edgeCount; ++e) {
    const int32_t f0 = FEdgeFaces->Get(2 * e);
    const int32_t f1 = FEdgeFaces->Get(2 * e + 1);
    // The test for -1 comes first and keeps a border edge from reading visibility[-1].
    if (f1 != -1 && visibility[f0] == visibility[f1]) continue;
    const int32_t vertex0 = FEdgeVertices->Get(2 * e);
    const int32_t vertex1 = FEdgeVertices->Get(2 * e + 1);
    // The stored order follows f0's winding. A hidden f0 keeps it; for a hidden f1, which in a
    // consistently wound mesh runs the other way along the edge, it is swapped. The edge thus
    // follows the hidden face in both cases, and the extruded quads take their facing from that. A
    // border edge of a visible face adds nothing.
    if (visibility[f0] == 0) {
      const int32_t m0 = ReuseOrFindVertexID(aSilhouette, vertex0);
      const int32_t m1 = ReuseOrFindVertexID(aSilhouette, vertex1);
      aSilhouette->AddIndexedEdgeToSilhouette(m0, m1);
    } else if (f1 >= 0) {
      const int32_t m0 = ReuseOrFindVertexID(aSilhouette, vertex0);
      const int32_t m1 = ReuseOrFindVertexID(aSilhouette, vertex1);
      aSilhouette->AddIndexedEdgeToSilhouette(m1, m0);
    }
  }
}
