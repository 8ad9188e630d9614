#pragma once
// Silhouettes of triangle meshes as seen from a point: the edges where a face
// turned towards the point meets one turned away (or a mesh border), the caps
// (the faces turned away) when asked for, and their extrusion to infinity that
// makes a shadow volume.
//
//   TGLSilhouette      the result: vertices as points (X, Y, Z, 1), edges as
//                      index pairs, caps as index triples
//   TBaseConnectivity  a mesh's shared-edge structure (nothing in the base)
//   TConnectivity      the structure of a triangle mesh, built face by face,
//                      that produces silhouettes
//
// Faces are triangles wound counter-clockwise as seen from the side their
// normal points to; the normal of face (a, b, c) is PlaneNormalFromPoints(v[a],
// v[b], v[c]). A face is visible when (SeenFrom - v[a]) . normal >= 0.
//
// Refusals raise EAssertionFailed "Assertion failure (GLSilhouette, line <n>)".
// Threads: one thread at a time.

#include "engine3d/number_lists.h"
#include "engine3d/runtime_classes.h"
#include "engine3d/vector_lists.h"

#include <cstdint>
#include <memory>

enum TGLSilhouetteStyle : uint8_t { ssOmni, ssParallel };

struct TGLSilhouetteParameters {
  TVector3f SeenFrom;  // the eye or light position
  TVector3f LightDirection;
  TGLSilhouetteStyle Style;
  bool CappingRequired;
};

// Owns its three lists; the setters copy the given list.
class TGLSilhouette : public TObject {
public:
  TGLSilhouette();
  TGLSilhouette(const TGLSilhouette&) = delete;
  TGLSilhouette& operator=(const TGLSilhouette&) = delete;

  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }

  // Points (W = 1); after ExtrudeVerticesToInfinity followed by the directions
  // (W = 0).
  TVectorList* Vertices() const { return FVertices.get(); }
  void SetVertices(TVectorList* Value) { FVertices->Assign(Value); }
  // Edges as index pairs; after extrusion, quads of four indices.
  TIntegerList* Indices() const { return FIndices.get(); }
  void SetIndices(TIntegerList* Value) { FIndices->Assign(Value); }
  // Cap triangles as index triples.
  TIntegerList* CapIndices() const { return FCapIndices.get(); }
  void SetCapIndices(TIntegerList* Value) { FCapIndices->Assign(Value); }
  const TGLSilhouetteParameters& Parameters() const { return FParameters; }
  void SetParameters(const TGLSilhouetteParameters& Value) { FParameters = Value; }

  // The three lists to Count 0, their capacity kept.
  void Flush();
  // The three lists to Count 0 and Capacity 0.
  void Clear();

  // tightButSlow: the points are looked for first (vertex1, then vertex0) and
  // added only when absent; else both are appended. Indices gets (i0, i1).
  void AddEdgeToSilhouette(const TVector3f& v0, const TVector3f& v1, bool tightButSlow);
  void AddIndexedEdgeToSilhouette(int32_t vi0, int32_t vi1);
  // vertex2, vertex1, vertex0 looked up (tight) or appended in that order;
  // CapIndices gets (i0, i1, i2).
  void AddCapToSilhouette(const TVector3f& v0, const TVector3f& v1, const TVector3f& v2, bool tightButSlow);
  void AddIndexedCapToSilhouette(int32_t vi0, int32_t vi1, int32_t vi2);

  // With n vertices before the call: vertex n + i := v[i] - origin with W = 0;
  // each edge (a, b) becomes the quad (a, b, b + n, a + n); the caps become the
  // former triangles on the extruded vertices followed by the former indices in
  // reverse order (each near cap with reversed winding).
  void ExtrudeVerticesToInfinity(const TVector3f& origin);

private:
  std::unique_ptr<TVectorList> FVertices;
  std::unique_ptr<TIntegerList> FIndices;
  std::unique_ptr<TIntegerList> FCapIndices;
  TGLSilhouetteParameters FParameters{};
};

class TBaseConnectivity : public TObject {
public:
  explicit TBaseConnectivity(bool precomputeFaceNormal) : FPrecomputeFaceNormal(precomputeFaceNormal) {}
  TBaseConnectivity(const TBaseConnectivity&) = delete;
  TBaseConnectivity& operator=(const TBaseConnectivity&) = delete;

  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }

  virtual int32_t GetEdgeCount() const { return 0; }
  virtual int32_t GetFaceCount() const { return 0; }
  int32_t EdgeCount() const { return GetEdgeCount(); }
  int32_t FaceCount() const { return GetFaceCount(); }
  bool PrecomputeFaceNormal() const { return FPrecomputeFaceNormal; }

  // Nothing here. A null silhouette is replaced by a new one that the caller
  // owns; addToSilhouette keeps what the silhouette already holds.
  virtual void CreateSilhouette(const TGLSilhouetteParameters& /*silhouetteParameters*/,
                                TGLSilhouette*& /*aSilhouette*/, bool /*addToSilhouette*/) {}

protected:
  bool FPrecomputeFaceNormal;
};

class TConnectivity : public TBaseConnectivity {
public:
  explicit TConnectivity(bool precomputeFaceNormal);

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int32_t GetEdgeCount() const override { return FEdgeVertices->Count() / 2; }
  int32_t GetFaceCount() const override { return FFaceVisible->Count(); }
  void CreateSilhouette(const TGLSilhouetteParameters& silhouetteParameters, TGLSilhouette*& aSilhouette,
                        bool addToSilhouette) override;
  // Every list to Count 0 and Capacity 0.
  virtual void Clear();

  // The edge (vertexIndex0, vertexIndex1) in either direction gets faceID as
  // its second face (a third face overwrites it); a new edge is appended with
  // faces (faceID, -1). The edge's index.
  int32_t AddIndexedEdge(int32_t vertexIndex0, int32_t vertexIndex1, int32_t faceID);
  // Vertex indices outside the vertex list: assertion. The face's index.
  int32_t AddIndexedFace(int32_t vi0, int32_t vi1, int32_t vi2);
  // Each vertex found (bit for bit) or added, in order; the face's index.
  int32_t AddFace(const TVector3f& vertex0, const TVector3f& vertex1, const TVector3f& vertex2);
  // Faces (v0, v1, v2) and (v2, v3, v0); the first face's index.
  int32_t AddQuad(const TVector3f& vertex0, const TVector3f& vertex1, const TVector3f& vertex2,
                  const TVector3f& vertex3);

  // The structure, for reading.
  const TIntegerList& EdgeVertices() const { return *FEdgeVertices; }
  const TIntegerList& EdgeFaces() const { return *FEdgeFaces; }
  // 1 for a face that looked towards SeenFrom in the last silhouette.
  const TByteList& FaceVisible() const { return *FFaceVisible; }
  const TIntegerList& FaceVertexIndex() const { return *FFaceVertexIndex; }
  const TAffineVectorList& FaceNormal() const { return *FFaceNormal; }
  const TAffineVectorList& Vertices() const { return *FVertices; }

private:
  // The silhouette index of mesh vertex n, added as a point on first use.
  int32_t ReuseOrFindVertexID(TGLSilhouette* aSilhouette, int32_t index);

  std::unique_ptr<TIntegerList> FEdgeVertices;
  std::unique_ptr<TIntegerList> FEdgeFaces;
  std::unique_ptr<TByteList> FFaceVisible;
  std::unique_ptr<TIntegerList> FFaceVertexIndex;
  std::unique_ptr<TAffineVectorList> FFaceNormal;
  std::unique_ptr<TIntegerList> FVertexMemory;
  std::unique_ptr<TAffineVectorList> FVertices;
};
