// Mesh silhouettes: the connectivity built face by face, the silhouette edges
// and caps seen from a point (with their orientation), additions to an
// existing silhouette, and the extrusion to infinity of a shadow volume.

#include "engine3d/silhouette.h"
#include "platform/rtl/assertions.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace silhouette_test {

std::vector<int32_t> Items(const TIntegerList& list) { return std::vector<int32_t>(list.List(), list.List() + list.Count()); }

using TPoint = std::array<float, 4>;

std::vector<TPoint> Points(const TVectorList& list) {
  std::vector<TPoint> points;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVector4f v = list.Get(i);
    points.push_back({v.X, v.Y, v.Z, v.W});
  }
  return points;
}

// The silhouette's edges as pairs of the points they join (X, Y, Z).
using TCorner = std::array<float, 3>;
std::vector<std::pair<TCorner, TCorner>> EdgeCorners(const TGLSilhouette& s) {
  std::vector<std::pair<TCorner, TCorner>> edges;
  const std::vector<int32_t> indices = Items(*s.Indices());
  for (size_t i = 0; i + 1 < indices.size(); i += 2) {
    const TVector4f a = s.Vertices()->Get(indices[i]);
    const TVector4f b = s.Vertices()->Get(indices[i + 1]);
    edges.push_back({{a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}});
  }
  return edges;
}

TGLSilhouetteParameters SeenFrom(TVector3f point, bool capping) {
  TGLSilhouetteParameters parameters{};
  parameters.SeenFrom = point;
  parameters.Style = ssOmni;
  parameters.CappingRequired = capping;
  return parameters;
}

const TVector3f kOrigin{0, 0, 0}, kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1}, kXY{1, 1, 0};

TEST(Connectivity, EmptyAndBaseStructuresHaveNoEdgesOrFaces) {
  TConnectivity empty(true);
  EXPECT_EQ(empty.GetEdgeCount(), 0);
  EXPECT_EQ(empty.GetFaceCount(), 0);
  TBaseConnectivity base(false);
  EXPECT_EQ(base.EdgeCount(), 0);
  EXPECT_EQ(base.FaceCount(), 0);
  TGLSilhouette* silhouette = nullptr;
  base.CreateSilhouette(SeenFrom(kZ, true), silhouette, false);
  EXPECT_EQ(silhouette, nullptr);
  // A connectivity without faces still hands back a silhouette, empty.
  empty.CreateSilhouette(SeenFrom(kZ, true), silhouette, false);
  const std::unique_ptr<TGLSilhouette> owned(silhouette);
  ASSERT_NE(silhouette, nullptr);
  EXPECT_EQ(silhouette->Vertices()->Count(), 0);
  EXPECT_EQ(silhouette->ClassType().ClassName(), QString("TGLSilhouette"));
  EXPECT_TRUE(empty.ClassType().InheritsFrom(&TBaseConnectivity::StaticClass()));
}

TEST(Connectivity, SharedVerticesAndEdgesAreFoundAgain) {
  TConnectivity mesh(false);
  EXPECT_EQ(mesh.AddFace(kOrigin, kX, kY), 0);
  EXPECT_EQ(mesh.AddFace(kOrigin, kX, kY), 1);
  EXPECT_EQ(mesh.Vertices().Count(), 3);
  EXPECT_EQ(mesh.GetFaceCount(), 2);
  EXPECT_EQ(mesh.GetEdgeCount(), 3);
  EXPECT_EQ(Items(mesh.EdgeVertices()), (std::vector<int32_t>{0, 1, 1, 2, 2, 0}));
  EXPECT_EQ(Items(mesh.EdgeFaces()), (std::vector<int32_t>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(Items(mesh.FaceVertexIndex()), (std::vector<int32_t>{0, 1, 2, 0, 1, 2}));

  // An edge is found in either direction; a third face overwrites the second.
  EXPECT_EQ(mesh.AddIndexedEdge(2, 1, 7), 1);
  EXPECT_EQ(mesh.AddIndexedEdge(0, 2, 8), 2);
  EXPECT_EQ(Items(mesh.EdgeFaces()), (std::vector<int32_t>{0, 1, 0, 7, 0, 8}));

  TConnectivity quad(true);
  EXPECT_EQ(quad.AddQuad(kOrigin, kX, kXY, kY), 0);
  EXPECT_EQ(quad.GetFaceCount(), 2);
  EXPECT_EQ(Items(quad.FaceVertexIndex()), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
  // Four sides and the shared diagonal.
  EXPECT_EQ(quad.GetEdgeCount(), 5);
  ASSERT_EQ(quad.FaceNormal().Count(), 2);
  EXPECT_EQ(quad.FaceNormal().Get(1).Z, 1.0f);

  quad.Clear();
  EXPECT_EQ(quad.GetEdgeCount(), 0);
  EXPECT_EQ(quad.Vertices().Capacity(), 0);
}

TEST(Connectivity, FacesOutsideTheVertexListAreRefused) {
  TConnectivity mesh(true);
  mesh.AddFace(kOrigin, kX, kY);
  for (const auto& face : std::vector<std::array<int32_t, 3>>{{0, 1, 3}, {-1, 0, 1}, {5, 0, 1}}) {
    try {
      mesh.AddIndexedFace(face[0], face[1], face[2]);
      ADD_FAILURE() << face[0] << face[1] << face[2];
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Assertion failure (silhouette, line ", 0), 0u) << e.what();
    }
  }
  EXPECT_EQ(mesh.GetFaceCount(), 1);
  EXPECT_EQ(mesh.GetEdgeCount(), 3);
  EXPECT_EQ(mesh.FaceVertexIndex().Count(), 3);
}

TEST(Connectivity, ATriangleFromItsFrontAndFromBehind) {
  for (bool precomputed : {false, true}) {
    SCOPED_TRACE(precomputed ? "precomputed normals" : "normals on the fly");
    TConnectivity mesh(precomputed);
    mesh.AddFace(kOrigin, kX, kY);  // counter-clockwise seen from +Z

    TGLSilhouette* front = nullptr;
    mesh.CreateSilhouette(SeenFrom(TVector3f{0.2f, 0.2f, 5}, true), front, false);
    const std::unique_ptr<TGLSilhouette> ownedFront(front);
    EXPECT_EQ(front->Indices()->Count(), 0);
    EXPECT_EQ(front->CapIndices()->Count(), 0);
    EXPECT_EQ(front->Vertices()->Count(), 0);
    EXPECT_EQ(mesh.FaceVisible().Get(0), 1);

    // From behind with caps: the cap maps c, b, a first.
    TGLSilhouette* back = nullptr;
    mesh.CreateSilhouette(SeenFrom(TVector3f{0.2f, 0.2f, -5}, true), back, false);
    const std::unique_ptr<TGLSilhouette> ownedBack(back);
    EXPECT_EQ(mesh.FaceVisible().Get(0), 0);
    EXPECT_EQ(Points(*back->Vertices()), (std::vector<TPoint>{{0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}}));
    EXPECT_EQ(Items(*back->CapIndices()), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(Items(*back->Indices()), (std::vector<int32_t>{2, 1, 1, 0, 0, 2}));

    // Without caps the edges map the vertices in edge order.
    TGLSilhouette* uncapped = nullptr;
    mesh.CreateSilhouette(SeenFrom(TVector3f{0.2f, 0.2f, -5}, false), uncapped, false);
    const std::unique_ptr<TGLSilhouette> ownedUncapped(uncapped);
    EXPECT_EQ(Points(*uncapped->Vertices()), (std::vector<TPoint>{{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}));
    EXPECT_EQ(Items(*uncapped->Indices()), (std::vector<int32_t>{0, 1, 1, 2, 2, 0}));
    EXPECT_EQ(uncapped->CapIndices()->Count(), 0);
  }
}

TEST(Connectivity, ASharedEdgeIsOrientedByItsFirstFace) {
  // T0 faces +Z (towards the point), T1 on the same edge faces -Z (away).
  const std::array<TVector3f, 3> t0{kOrigin, kX, kY};
  const std::array<TVector3f, 3> t1{kX, kY, kXY};
  const TCorner x{1, 0, 0}, y{0, 1, 0}, xy{1, 1, 0};
  struct Case {
    const char* name;
    bool awayFirst;
    std::pair<TCorner, TCorner> shared;  // the orientation of the shared edge
  };
  // First face away: (vertex0, vertex1) as that face wound it, x -> y.
  // First face towards the point: reversed, y -> x.
  for (const Case& c : {Case{"facing face first", false, {y, x}}, Case{"away face first", true, {x, y}}}) {
    TConnectivity mesh(false);
    for (const auto& t : c.awayFirst ? std::vector{t1, t0} : std::vector{t0, t1}) mesh.AddFace(t[0], t[1], t[2]);
    TGLSilhouette* s = nullptr;
    mesh.CreateSilhouette(SeenFrom(TVector3f{0.3f, 0.3f, 5}, false), s, false);
    const std::unique_ptr<TGLSilhouette> owned(s);
    const auto edges = EdgeCorners(*s);
    int shared = 0;
    for (const auto& e : edges)
      if ((e.first == x && e.second == y) || (e.first == y && e.second == x)) {
        ++shared;
        EXPECT_EQ(e, c.shared) << c.name;
      }
    EXPECT_EQ(shared, 1) << c.name;
    // The rest are the two border edges of the face turned away, in its winding:
    // the shared edge and those two close a loop around it.
    EXPECT_EQ(edges.size(), 3u) << c.name;
    for (const auto& e : edges) EXPECT_TRUE(e.first == xy || e.second == xy || e == c.shared) << c.name;
  }
}

TEST(Connectivity, AClosedTetrahedronGivesAClosedLoop) {
  const TVector3f a = kOrigin, b = kX, c = kY, d = kZ;
  for (bool capping : {false, true}) {
    TConnectivity mesh(true);
    mesh.AddFace(a, c, b);  // outward normals: -Z, -Y, -X and (1, 1, 1)
    mesh.AddFace(a, b, d);
    mesh.AddFace(a, d, c);
    mesh.AddFace(b, c, d);
    EXPECT_EQ(mesh.GetEdgeCount(), 6);
    TGLSilhouette* s = nullptr;
    // Sees the faces (a, b, d) and (b, c, d).
    mesh.CreateSilhouette(SeenFrom(TVector3f{2, -1, 0.3f}, capping), s, false);
    const std::unique_ptr<TGLSilhouette> owned(s);
    EXPECT_EQ(s->Indices()->Count(), 8);
    std::map<int32_t, int> starts, ends;
    const std::vector<int32_t> indices = Items(*s->Indices());
    for (size_t i = 0; i < indices.size(); i += 2) {
      ++starts[indices[i]];
      ++ends[indices[i + 1]];
    }
    // Four vertices, each the start of one edge and the end of another.
    EXPECT_EQ(starts.size(), 4u);
    for (const auto& [vertex, n] : starts) {
      EXPECT_EQ(n, 1) << vertex;
      EXPECT_EQ(ends[vertex], 1) << vertex;
    }
    EXPECT_EQ(s->Vertices()->Count(), 4);
    // The two faces turned away are the caps.
    EXPECT_EQ(s->CapIndices()->Count(), capping ? 6 : 0);
  }
}

TEST(Connectivity, AddingToASilhouetteKeepsWhatItHeld) {
  TConnectivity mesh(false);
  mesh.AddFace(kOrigin, kX, kY);
  TGLSilhouette silhouette;
  silhouette.AddEdgeToSilhouette(TVector3f{5, 5, 5}, TVector3f{6, 6, 6}, false);
  TGLSilhouette* s = &silhouette;
  mesh.CreateSilhouette(SeenFrom(TVector3f{0, 0, -1}, false), s, true);
  EXPECT_EQ(s, &silhouette);
  EXPECT_EQ(Points(*silhouette.Vertices()),
            (std::vector<TPoint>{{6, 6, 6, 1}, {5, 5, 5, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}));
  EXPECT_EQ(Items(*silhouette.Indices()), (std::vector<int32_t>{1, 0, 2, 3, 3, 4, 4, 2}));

  // Without addToSilhouette the silhouette starts over.
  mesh.CreateSilhouette(SeenFrom(TVector3f{0, 0, -1}, false), s, false);
  EXPECT_EQ(silhouette.Vertices()->Count(), 3);
  EXPECT_EQ(Items(*silhouette.Indices()), (std::vector<int32_t>{0, 1, 1, 2, 2, 0}));
}

TEST(Silhouette, EdgeAndCapAddersLookUpOrAppend) {
  TGLSilhouette s;
  s.AddEdgeToSilhouette(kOrigin, kX, true);
  s.AddEdgeToSilhouette(kX, kY, true);
  EXPECT_EQ(Points(*s.Vertices()), (std::vector<TPoint>{{1, 0, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}}));
  EXPECT_EQ(Items(*s.Indices()), (std::vector<int32_t>{1, 0, 0, 2}));
  s.AddEdgeToSilhouette(kOrigin, kX, false);
  EXPECT_EQ(s.Vertices()->Count(), 5);
  s.AddCapToSilhouette(kOrigin, kX, kZ, true);
  s.AddCapToSilhouette(kOrigin, kX, kZ, false);
  EXPECT_EQ(Items(*s.CapIndices()), (std::vector<int32_t>{1, 0, 5, 8, 7, 6}));
  s.AddIndexedEdgeToSilhouette(9, 10);
  s.AddIndexedCapToSilhouette(1, 2, 3);
  EXPECT_EQ(Items(*s.CapIndices()).back(), 3);
  EXPECT_EQ(Items(*s.Indices()).back(), 10);

  // The setters copy.
  TIntegerList indices;
  indices.AddIntegers({4, 5});
  TGLSilhouette copy;
  copy.SetIndices(&indices);
  indices.Put(0, 99);
  EXPECT_EQ(Items(*copy.Indices()), (std::vector<int32_t>{4, 5}));
  copy.SetVertices(s.Vertices());
  EXPECT_EQ(Points(*copy.Vertices()), Points(*s.Vertices()));
  copy.SetCapIndices(s.CapIndices());
  EXPECT_EQ(Items(*copy.CapIndices()), Items(*s.CapIndices()));
  copy.SetParameters(SeenFrom(kZ, true));
  EXPECT_TRUE(copy.Parameters().CappingRequired);

  s.Flush();
  EXPECT_EQ(s.Vertices()->Count(), 0);
  EXPECT_GT(s.Vertices()->Capacity(), 0);
  s.Clear();
  EXPECT_EQ(s.Vertices()->Capacity(), 0);
  EXPECT_EQ(s.CapIndices()->Capacity(), 0);
}

TEST(Silhouette, ExtrusionToInfinity) {
  struct Case {
    std::vector<TPoint> vertices;
    std::vector<int32_t> edges, caps;
    TVector3f origin;
    std::vector<TPoint> extrudedVertices;
    std::vector<int32_t> quads, extrudedCaps;
  };
  const std::vector<Case> cases = {
      // Two edges, two caps: quads (a, b, b + 4, a + 4); the far caps on the
      // extruded vertices, then the near indices in reverse order.
      {{{1, 2, 3, 1}, {4, 5, 6, 1}, {7, 8, 9, 1}, {0, 0, 0, 1}},
       {0, 1, 2, 3},
       {0, 1, 2, 1, 2, 3},
       TVector3f{1, 1, 1},
       {{1, 2, 3, 1}, {4, 5, 6, 1}, {7, 8, 9, 1}, {0, 0, 0, 1}, {0, 1, 2, 0}, {3, 4, 5, 0}, {6, 7, 8, 0}, {-1, -1, -1, 0}},
       {0, 1, 5, 4, 2, 3, 7, 6},
       {4, 5, 6, 5, 6, 7, 3, 2, 1, 2, 1, 0}},
      {{{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}},
       {0, 1},
       {0, 1, 2},
       TVector3f{0, 0, 2},
       {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, -2, 0}, {1, 0, -2, 0}, {0, 1, -2, 0}},
       {0, 1, 4, 3},
       {3, 4, 5, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    TGLSilhouette s;
    for (const TPoint& p : c.vertices) s.Vertices()->Add(p[0], p[1], p[2], p[3]);
    s.Indices()->AddIntegers(c.edges.data(), static_cast<int32_t>(c.edges.size()));
    s.CapIndices()->AddIntegers(c.caps.data(), static_cast<int32_t>(c.caps.size()));
    s.ExtrudeVerticesToInfinity(c.origin);
    EXPECT_EQ(Points(*s.Vertices()), c.extrudedVertices);
    EXPECT_EQ(Items(*s.Indices()), c.quads);
    EXPECT_EQ(Items(*s.CapIndices()), c.extrudedCaps);
  }
}

}  // namespace silhouette_test
