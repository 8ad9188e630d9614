/*
 * Builds the geometry of three solids as OpenGL triangle strips: a tube following a line of nodes,
 * a profile turned about the Y axis, and contours raised along Z. Setters ignore unchanged values
 * and most report a structure change; each BuildList then resets the triangle count, works out its
 * points and normals, and sends them straight to the thread's GL table. The pipe delegates ring
 * work to a helper that keeps two rings and reuses them alternately, while the other two solids
 * emit their walls first and their end polygons after. Registration at the end runs once and
 * publishes the classes with their properties.
 */
#include "scene3d/extrusion.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/gl_context.h"
#include "engine3d/published_properties.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/sys_utils.h"
#include "scene3d/render_helpers.h"
#include "scene3d/scene_classes.h"
#include "scene3d/streamed_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <numbers>

namespace extrusion_unit {

using V3 = TVector3f;

constexpr double kPi = std::numbers::pi;
constexpr double kDegToRad = kPi / 180.0;

V3 Make(float x, float y, float z) { return V3{{{x, y, z}}}; }
V3 Add(const V3& a, const V3& b) { return Make(a.X + b.X, a.Y + b.Y, a.Z + b.Z); }
V3 Sub(const V3& a, const V3& b) { return Make(a.X - b.X, a.Y - b.Y, a.Z - b.Z); }
V3 Scaled(const V3& a, float f) { return Make(a.X * f, a.Y * f, a.Z * f); }
// 0 - x rather than -x: a zero stays +0.
V3 Negated(const V3& a) { return Make(0 - a.X, 0 - a.Y, 0 - a.Z); }
float Dot(const V3& a, const V3& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
float SquaredLength(const V3& a) { return Dot(a, a); }
V3 Cross(const V3& a, const V3& b) {
  return Make(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);
}
// A zero vector stays zero.
V3 Normalized(const V3& a) {
  // The squares are summed in double, so very large or very small float components neither
  // overflow nor vanish before the root is taken.
  const double length = std::sqrt(double(a.X) * a.X + double(a.Y) * a.Y + double(a.Z) * a.Z);
  if (length == 0) return a;
  return Make(float(a.X / length), float(a.Y / length), float(a.Z / length));
}
V3 Affine(const TVector4f& v) { return Make(v.X, v.Y, v.Z); }
// Works on all four components, alpha included; f = 0 returns a, and f = 0.25 between 0 and 1
// gives 0.25.
TVector4f Blend(const TVector4f& a, const TVector4f& b, float f) {
  TVector4f out;
  for (int i = 0; i < 4; ++i) out.V[i] = a.V[i] + (b.V[i] - a.V[i]) * f;
  return out;
}

// count += add, held at INT32_MAX: huge slice or node counts saturate the
// triangle count rather than overflow it.
void AddTriangles(int32_t& count, int64_t add) {
  count = int32_t(std::min<int64_t>(int64_t{count} + add, INT32_MAX));
}

// The steps of a turn from start to stop degrees with slices steps to a
// whole turn: round(arc / 360° × slices), at least one (even an arc shorter
// than one slice is drawn, in one step); not clamped above.
double TurnSteps(float start, float stop, int32_t slices) {
  // From 0 to 90 degrees with 16 slices this gives 4 steps; from 0 to 10 degrees it gives about
  // 0.44, which rounds to 0 and is raised to 1. The result stays a double so that a caller can
  // test its range before converting it to an integer.
  const double arc = double(stop) * kDegToRad - double(start) * kDegToRad;
  return std::max(1.0, std::nearbyint(arc / (2 * kPi) * slices));
}

using scene3d_render::StatesOf;
using scene3d_render::TMatrixPush;

// ---- Pipe rings ----

struct TNodeData {
  // sidedir is the unit direction along the wall that arrived at this node from the ring before.
  // It is what lets the next band measure how sharply the wall bends here.
  V3 pos{}, normal{}, innormal{}, sidedir{};
};

// The node positions minus center give the radial directions that the advanced normals are built
// from, so center has to be the point the ring was built around.
struct TRowData {
  std::vector<TNodeData> node;  // Slices + 1 entries; the last repeats the first
  TVector4f color{{{0, 0, 0, 1}}};
  V3 center{};
  float textcoordT = 0;
};

// One build of a pipe: its settings, the shared tables and the GL table.
class TPipeBuild {
public:
  // Keeps references to the pipe and the GL table, so an instance must not outlive either. The
  // sine table is held by shared pointer and stays valid even if another slice count replaces the
  // cached one meanwhile.
  TPipeBuild(const TGLPipe& pipe, TGLExtensionsAndEntryPoints& gl)
      : FPipe(pipe),
        FGL(gl),
        FSlices(pipe.Slices()),
        FTable(PipeSinCosTable(pipe.Slices())),
        FColored(pipe.NodesColorMode() != pncmNone) {}

  // Has to run before BuildRing, which writes the nodes by index without growing the vector.
  void Size(TRowData& ring) const { ring.node.assign(size_t(FSlices) + 1, TNodeData{}); }

  // The circle of the pipe's radius around c in the plane across d, scaled by
  // the radius factor f.
  void BuildRing(TRowData& ring, const V3& c, const V3& d, float f) const {
    // a and b span the ring's plane. For d = (1, 0, 0) the cross product gives a = (0, 1, 0) and
    // then b = (0, 0, 1), so the ring starts at +Y and turns towards +Z.
    V3 a = Cross(Make(0, 0, 1), d);
    V3 b;
    // A direction along Z makes the first cross product vanish, so X serves as the helper axis
    // instead. A direction that is itself zero defines no plane, and the ring then lies in the XZ
    // plane.
    if (SquaredLength(a) < 1e-7f) {
      if (SquaredLength(d) < 1e-7f) {
        a = Make(1, 0, 0);
        b = Make(0, 0, 1);
      } else {
        a = Normalized(Cross(Make(1, 0, 0), d));
        b = Cross(d, a);
      }
    } else {
      a = Normalized(a);
      b = Cross(d, a);
    }
    // b still carries the length of d from the cross product; without this step a direction that
    // is not of unit length would make the ring an ellipse.
    b = Normalized(b);
    a = Scaled(a, FPipe.Radius());
    b = Scaled(b, FPipe.Radius());
    for (int32_t i = 0; i <= FSlices; ++i) {
      TNodeData& n = ring.node[size_t(i)];
      // The normal is the offset at the plain radius, so its length is the radius, not one. Only
      // the position takes the factor f: with f = 0 all points fall on c while the normals still
      // point outwards.
      n.normal = Add(Scaled(a, FTable->Cos[size_t(i)]), Scaled(b, FTable->Sin[size_t(i)]));
      n.pos = Add(c, Scaled(n.normal, f));
      // Clears the wall direction left from the ring's last use. On the very first ring it stays
      // zero, so MatchRings sees a dot product of 0 there, as at a right-angled bend.
      n.sidedir = V3{};
    }
    ring.center = c;
  }

  // Turns C to the offset of least summed Manhattan distance to P, so the
  // tube does not twist, then sets the normals of the band between them.
  void MatchRings(TRowData& P, TRowData& C, const V3& direction) const {
    // Each of the s possible offsets is tried against all s nodes, so the cost of a band grows
    // with the square of the slices: 16 slices take 256 distances. The closing node is left out of
    // the search because it repeats node 0.
    const size_t s = size_t(FSlices);
    size_t best = 0;
    double bestSum = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < s; ++k) {
      double sum = 0;
      for (size_t j = 0; j < s; ++j) {
        const V3 d = Sub(C.node[(k + j) % s].pos, P.node[j].pos);
        sum += std::fabs(d.X) + std::fabs(d.Y) + std::fabs(d.Z);
      }
      // The strict comparison keeps the smallest offset on a tie, so rings that already match as
      // well as they can are not turned.
      if (sum < bestSum) {
        bestSum = sum;
        best = k;
      }
    }
    if (best != 0) {
      std::vector<TNodeData> turned(s + 1);
      // With 4 slices and best = 1 the nodes 0 to 3 become the old 1, 2, 3, 0, and the closing
      // entry is then copied from the new first one. Since C is the next band's P, the turn
      // carries on along the tube.
      for (size_t j = 0; j < s; ++j) turned[j] = C.node[(j + best) % s];
      turned[s] = turned[0];
      C.node.swap(turned);
    }

    if (FPipe.NormalMode() == pnmDefault) {
      for (TRowData* ring : {&P, &C})
        for (TNodeData& n : ring->node) n.innormal = Negated(n.normal);
      return;
    }

    const V3 dn = Normalized(direction);
    // The limit is compared with a dot product of unit vectors, so a larger angle means a smaller
    // limit and fewer creases. At 0 degrees the limit is 1, and even a slight bend counts as a
    // crease.
    const float cosLimit = float(std::cos(double(FPipe.NormalSmoothAngle()) * kDegToRad));
    for (size_t k = 0; k <= s; ++k) {
      TNodeData& c = C.node[k];
      TNodeData& p = P.node[k];
      const V3 sd = Normalized(Sub(c.pos, p.pos));
      c.sidedir = sd;
      // t compares the wall direction that reached P with the one leaving it. u compares the new
      // wall with C's radial direction: near 1 the wall runs straight outwards, near -1 straight
      // inwards, as when the radius changes between two rings with the same centre.
      const float t = Dot(p.sidedir, sd);
      const float u = Dot(sd, Normalized(Sub(c.pos, C.center)));
      // Usually this is the ring's radial direction with its part along the wall removed, so it
      // stands at right angles to a widening or narrowing wall. Where the wall itself is radial
      // that leaves nothing, so the path direction is used: an outward step faces back along the
      // path, an inward step faces forwards. A wall running against the path gets the opposite
      // sign.
      const auto bent = [&](const TRowData& R, const TNodeData& n) {
        if (u > 0.99f) return Cross(sd, Cross(sd, dn));
        if (u < -0.99f) return Cross(Cross(sd, dn), sd);
        const V3 side = Normalized(Cross(Normalized(Sub(n.pos, R.center)), sd));
        return Dot(direction, sd) < 0 ? Cross(side, sd) : Cross(sd, side);
      };
      // At a crease P's normal is replaced too. The band before has already sent its vertices to
      // GL, so it keeps the old normal and the edge shows. In the other branch P keeps the normal
      // it was last drawn with, and the two bands shade as one.
      if (t < cosLimit) {
        c.normal = bent(C, c);
        p.normal = bent(P, p);
        if (u > 0.99f) continue;
        // A ring shrunk to a point has no radial direction, so its normal comes out zero; it
        // borrows the normal at the other end of the wall, as at the tip of a cone.
        if (SquaredLength(c.normal) == 0) c.normal = p.normal;
        if (SquaredLength(p.normal) == 0) p.normal = c.normal;
        c.innormal = Negated(c.normal);
        p.innormal = Negated(p.normal);
      } else {
        c.normal = bent(C, c);
        if (u <= 0.99f) c.innormal = Negated(c.normal);
      }
    }
  }

  // GL takes the current colour, texture coordinate and normal at the moment the position is sent,
  // so Vertex3fv has to come last. No colour is sent when node colouring is off.
  void Vertex(const TRowData& ring, size_t i, float s, float t, bool inner) const {
    if (FColored) FGL.Color4fv(ring.color.V);
    FGL.TexCoord2f(s, t);
    const TNodeData& n = ring.node[i];
    FGL.Normal3fv(inner ? n.innormal.V : n.normal.V);
    FGL.Vertex3fv(n.pos.V);
  }

  // The strip zigzags between the rings, C0 P0 C1 P1 and so on for the outside, ending on the
  // closing nodes so the seam gets its own texture coordinate tileS rather than 0. The inside
  // starts from P instead, which reverses the winding. Both forms send 2 × (slices + 1) vertices.
  void DrawRingBand(TRowData& P, TRowData& C, bool outside, float tileT, float tileS) const {
    const size_t s = size_t(FSlices);
    const float slices = float(FSlices);
    FGL.Begin(GL_TRIANGLE_STRIP);
    if (outside) {
      Vertex(C, 0, 0, tileT * C.textcoordT, false);
      for (size_t g = 0; g < s; ++g) {
        Vertex(P, g, tileS * float(g) / slices, tileT * P.textcoordT, false);
        Vertex(C, g + 1, tileS * float(g + 1) / slices, tileT * C.textcoordT, false);
      }
      Vertex(P, s, tileS, tileT * P.textcoordT, false);
    } else {
      // The inner normals are taken afresh from the outer ones of both rings, so they match
      // whatever MatchRings last stored in normal.
      for (TRowData* ring : {&P, &C})
        for (TNodeData& n : ring->node) n.innormal = Negated(n.normal);
      Vertex(P, 0, 0, tileT * P.textcoordT, true);
      for (size_t g = 0; g < s; ++g) {
        Vertex(C, g, tileS * float(g) / slices, tileT * C.textcoordT, true);
        Vertex(P, g + 1, tileS * float(g + 1) / slices, tileT * P.textcoordT, true);
      }
      Vertex(C, s, tileS, tileT * C.textcoordT, true);
    }
    FGL.End();
  }

  // The strip alternates rim points with the centre, so each second triangle has the centre twice
  // and covers no area. Walking the rim forwards or backwards chooses the winding, and startSide
  // must therefore agree with the normal passed in. The texture's t runs from rim to centre in
  // opposite senses for the two cases.
  void DrawRingDisk(const TRowData& R, const V3& c, const V3& n, float tileS, bool startSide) const {
    const float slices = float(FSlices);
    if (FColored) FGL.Color4fv(R.color.V);
    FGL.Begin(GL_TRIANGLE_STRIP);
    FGL.Normal3fv(n.V);
    if (startSide) {
      for (int32_t f = 0; f < FSlices; ++f) {
        FGL.TexCoord2f(tileS * float(f) / slices, 1);
        FGL.Vertex3fv(R.node[size_t(f)].pos.V);
        FGL.TexCoord2f(tileS * float(f) / slices, 0);
        FGL.Vertex3fv(c.V);
      }
      FGL.TexCoord2f(tileS, 1);
      FGL.Vertex3fv(R.node[size_t(FSlices)].pos.V);
    } else {
      for (int32_t f = FSlices; f >= 1; --f) {
        FGL.TexCoord2f(tileS * float(f) / slices, 0);
        FGL.Vertex3fv(R.node[size_t(f)].pos.V);
        FGL.TexCoord2f(tileS * float(f) / slices, 1);
        FGL.Vertex3fv(c.V);
      }
      FGL.TexCoord2f(0, 0);
      FGL.Vertex3fv(R.node[0].pos.V);
    }
    FGL.End();
  }

private:
  const TGLPipe& FPipe;
  TGLExtensionsAndEntryPoints& FGL;
  int32_t FSlices;
  std::shared_ptr<const TPipeSinCosTable> FTable;
  bool FColored;
};

// The default also covers the mode without node colours, but BuildList doesn't ask in that case.
GLenum ColorMaterialMode(TPipeNodesColorMode mode) {
  switch (mode) {
    case pncmEmission: return GL_EMISSION;
    case pncmAmbient: return GL_AMBIENT;
    case pncmDiffuse: return GL_DIFFUSE;
    default: return GL_AMBIENT_AND_DIFFUSE;
  }
}

// (x, y, z) turned about Y: x' = c·x + s·z, z' = c·z − s·x.
V3 TurnedAboutY(const V3& p, double c, double s) {
  return Make(float(c * p.X + s * p.Z), p.Y, float(c * p.Z - s * p.X));
}

}  // namespace extrusion_unit

namespace xu = extrusion_unit;

// ---- TGLPipeNode ----------------------------------------------------------------------

TGLPipeNode::TGLPipeNode(TCollection* ACollection) : TGLNode(ACollection) {
  // The handler captures this node, which owns the colour, so editing the colour object directly
  // also notifies the list.
  FColor.reset(TGLColor::CreateInitialized(this, TVector4f{{{0, 0, 0, 1}}}, [this](TObject*) { NotifyList(); }));
}

TGLPipeNode::~TGLPipeNode() = default;

// The parent's class record is fetched while this one is being initialised, so it exists first
// whatever order the classes are asked for in.
const TCollectionItemClass& TGLPipeNode::StaticClass() {
  static const TCollectionItemClass info("TGLPipeNode", &TGLNode::StaticClass(),
                                         &TCollectionItemClass::Construct<TGLPipeNode>);
  return info;
}

void TGLPipeNode::Assign(TPersistent* Source) {
  if (auto* node = dynamic_cast<TGLPipeNode*>(Source)) {
    SetRadiusFactor(node->FRadiusFactor);
    FColor->SetDirectColor(node->FColor->Color());
    FTexCoordT = node->FTexCoordT;
  }
  TGLNode::Assign(Source);
}

QString TGLPipeNode::DisplayName() const {
  return Format(QStringLiteral("%s / rf = %.3f"), {TGLNode::DisplayName(), double(FRadiusFactor)});
}

void TGLPipeNode::SetRadiusFactor(float Value) {
  if (Value == FRadiusFactor) return;
  FRadiusFactor = Value;
  Changed(false);
}

void TGLPipeNode::SetColor(TGLColor* Value) {
  // The owned colour object is kept and filled from Value, since replacing it would lose the
  // handler set in the constructor. Null and self-assignment are ignored.
  if (Value != nullptr && Value != FColor.get()) FColor->Assign(Value);
}

void TGLPipeNode::SetTexCoordT(float Value) {
  if (Value == FTexCoordT) return;
  FTexCoordT = Value;
  Changed(false);
}

// ---- TGLPipeNodes ---------------------------------------------------------------------

TGLPipeNodes::TGLPipeNodes(TObject* AOwner, const TCollectionItemClass* AItemClass)
    : TGLLinesNodes(AOwner, AItemClass != nullptr ? AItemClass : &TGLPipeNode::StaticClass()) {}

const TGLNodesClass& TGLPipeNodes::StaticClass() {
  static const TGLNodesClass info("TGLPipeNodes", &TGLLinesNodes::StaticClass(),
                                  &TGLNodesClass::Construct<TGLPipeNodes>);
  return info;
}

// ---- Sine and cosine tables -------------------------------------------------------------

std::shared_ptr<const TPipeSinCosTable> PipeSinCosTable(int32_t Slices) {
  static std::mutex lock;
  static std::shared_ptr<const TPipeSinCosTable> table;
  // Counts below one are treated as one, which keeps the division by Slices below valid and the
  // table at two entries or more.
  Slices = std::max(Slices, 1);
  std::lock_guard guard(lock);
  // One table is cached, for the last slice count asked for. Pipes with differing counts replace
  // each other's table, yet a caller that still holds the old pointer keeps it intact because a
  // table is not altered once stored.
  if (table && table->Sin.size() == size_t(Slices) + 1) return table;
  auto fresh = std::make_shared<TPipeSinCosTable>();
  fresh->Sin.resize(size_t(Slices) + 1);
  fresh->Cos.resize(size_t(Slices) + 1);
  for (int32_t i = 0; i <= Slices; ++i) {
    // The loop includes i = Slices, a whole turn, so rings get their closing node without a
    // modulo. For 4 slices the sines are 0, 1, 0, -1, 0 to within rounding.
    const double angle = 2 * xu::kPi * i / Slices;
    fresh->Sin[size_t(i)] = float(std::sin(angle));
    fresh->Cos[size_t(i)] = float(std::cos(angle));
  }
  table = std::move(fresh);
  return table;
}

// ---- TGLPipe ------------------------------------------------------------------------------

TGLPipe::TGLPipe(TComponent* AOwner) : TGLPolygonBase(AOwner) {}

TGLPipe::~TGLPipe() = default;

const TGLSceneObjectClass& TGLPipe::StaticClass() {
  static const TGLSceneObjectClass info("TGLPipe", &TGLPolygonBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLPipe>);
  return info;
}

// BuildList reads a radius factor, a colour and a texture coordinate from each node, so the
// collection has to be one of pipe nodes.
std::unique_ptr<TGLNodes> TGLPipe::MakeNodeCollection() { return std::make_unique<TGLPipeNodes>(this); }

void TGLPipe::Assign(TObject* Source) {
  if (auto* pipe = dynamic_cast<TGLPipe*>(Source); pipe != nullptr && pipe != this) {
    SetSlices(pipe->FSlices);
    SetParts(pipe->FParts);
    SetRadius(pipe->FRadius);
    SetNodesColorMode(pipe->FNodesColorMode);
    SetTexCoordMode(pipe->FTexCoordMode);
    SetTexCoordTileS(pipe->FTexCoordTileS);
    SetTexCoordTileT(pipe->FTexCoordTileT);
  }
  TGLPolygonBase::Assign(Source);
}

void TGLPipe::SetSlices(int32_t Value) {
  // Zero and negative counts are dropped without a change, as the ring code divides by the slice
  // count and sizes its vectors from it.
  if (Value <= 0 || Value == FSlices) return;
  FSlices = Value;
  StructureChanged();
}

void TGLPipe::SetParts(TPipeParts Value) {
  if (Value == FParts) return;
  FParts = Value;
  StructureChanged();
}

void TGLPipe::SetRadius(float Value) {
  if (Value == FRadius) return;
  FRadius = Value;
  StructureChanged();
}

void TGLPipe::SetNodesColorMode(TPipeNodesColorMode Value) {
  if (Value == FNodesColorMode) return;
  FNodesColorMode = Value;
  StructureChanged();
}

void TGLPipe::SetTexCoordMode(TPipeTexCoordMode Value) {
  if (Value == FTexCoordMode) return;
  FTexCoordMode = Value;
  StructureChanged();
}

void TGLPipe::SetTexCoordTileS(float Value) {
  if (Value == FTexCoordTileS) return;
  FTexCoordTileS = Value;
  StructureChanged();
}

void TGLPipe::SetTexCoordTileT(float Value) {
  if (Value == FTexCoordTileT) return;
  FTexCoordTileT = Value;
  StructureChanged();
}

void TGLPipe::SetNormalMode(TPipeNormalMode Value) {
  if (Value == FNormalMode) return;
  FNormalMode = Value;
  StructureChanged();
}

void TGLPipe::SetNormalSmoothAngle(float Value) {
  if (Value == FNormalSmoothAngle) return;
  FNormalSmoothAngle = Value;
  // The angle is read in advanced mode alone, so in the default mode a new value leaves the built
  // geometry valid.
  if (FNormalMode == pnmAdvanced) StructureChanged();
}

void TGLPipe::BuildList(TRenderContextInfo& rci) {
  FTriangleCount = 0;
  TGLPipeNodes* nodes = Nodes();
  const int count = nodes->Count();
  if (count == 0) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  const xu::TPipeBuild build(*this, gl);
  // Two rings are enough, because a band needs just its two ends: each new ring overwrites the one
  // before the previous. Both must be sized before the first one is built.
  xu::TRowData rings[2];
  build.Size(rings[0]);
  build.Size(rings[1]);

  const bool outside = FParts.Contains(ppOutside), inside = FParts.Contains(ppInside);
  // A curve needs two nodes; a single node takes the straight path, draws no wall and can still
  // show its disks.
  const bool cubic = SplineMode() == lsmCubicSpline && count >= 2;
  std::unique_ptr<TCubicSpline> spline, radiusSpline;
  xu::V3 direction;
  if (cubic) {
    spline = nodes->CreateNewCubicSpline();
    std::vector<float> factors(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) factors[size_t(i)] = nodes->Items(i)->RadiusFactor();
    // The radius factors form a one-dimensional spline through the same nodes. Evaluating it at
    // the same t as the path lets the thickness vary as smoothly as the line.
    radiusSpline = std::make_unique<TCubicSpline>(factors.data(), nullptr, nullptr, nullptr, count);
    direction = xu::Normalized(spline->SplineSlopeVector(0));
  } else {
    direction = nodes->Vector(0);
  }

  TGLStateCache& states = xu::StatesOf(rci);
  if (FNodesColorMode != pncmNone) {
    // The tracked material property is chosen before tracking is enabled; the other way round, the
    // current colour would be written into whatever property was tracked before.
    gl.ColorMaterial(GL_FRONT_AND_BACK, xu::ColorMaterialMode(FNodesColorMode));
    states.Enable(stColorMaterial);
  } else {
    states.Disable(stColorMaterial);
  }

  // By default t is the node's index, so with a tile factor of 1 the texture repeats once per node
  // interval however long that interval is.
  const auto nodeT = [this, nodes](int i) {
    return FTexCoordMode == ptcmDefault ? float(i) : nodes->Items(i)->TexCoordT();
  };
  const auto nodeRing = [&](xu::TRowData& ring, int i, const xu::V3& d) {
    const TGLPipeNode* node = nodes->Items(i);
    build.BuildRing(ring, node->AsAffineVector(), d, node->RadiusFactor());
    ring.color = node->Color()->Color();
  };

  nodeRing(rings[0], 0, direction);
  rings[0].textcoordT = FTexCoordMode == ptcmDefault ? 0.0f : nodes->Items(0)->TexCoordT();

  const int64_t diskTriangles = 2 * int64_t{FSlices};
  if (FParts.Contains(ppStartDisk)) {
    const xu::V3 centre = nodes->Items(0)->AsAffineVector();
    // Seen from outside, the start disk looks back along the path. The inner face uses the forward
    // direction and the opposite winding.
    const xu::V3 back = xu::Negated(direction);
    if (outside) {
      build.DrawRingDisk(rings[0], centre, back, FTexCoordTileS, true);
      xu::AddTriangles(FTriangleCount, diskTriangles);
    }
    if (inside) {
      build.DrawRingDisk(rings[0], centre, direction, FTexCoordTileS, false);
      xu::AddTriangles(FTriangleCount, diskTriangles);
    }
  }

  const auto band = [&](xu::TRowData& previous, xu::TRowData& current, const xu::V3& d) {
    if (!outside && !inside) return;
    // Matching runs once per band and before either wall is drawn, because it turns the current
    // ring and rewrites the normals that both walls use.
    build.MatchRings(previous, current, d);
    if (outside) build.DrawRingBand(previous, current, true, FTexCoordTileT, FTexCoordTileS);
    if (inside) build.DrawRingBand(previous, current, false, FTexCoordTileT, FTexCoordTileS);
  };
  const int32_t walls = (outside ? 1 : 0) + (inside ? 1 : 0);

  if (count >= 2) {
    if (!cubic) {
      for (int i = 1; i < count; ++i) {
        // Odd and even indices alternate between the two rings: at i = 1 the current ring is 1 and
        // the previous is 0, which was filled before the loop.
        xu::TRowData& current = rings[i % 2];
        const xu::V3 d = nodes->Vector(i);
        nodeRing(current, i, d);
        current.textcoordT = nodeT(i);
        band(rings[(i + 1) % 2], current, d);
      }
      xu::AddTriangles(FTriangleCount, int64_t{walls} * 2 * count * (int64_t{FSlices} + 1));
    } else {
      const int32_t division = Division();
      // The product is formed in 64 bits, since a large division times the node intervals could
      // exceed 32.
      const int64_t steps = int64_t{count - 1} * division;
      for (int64_t e = 1; e <= steps; ++e) {
        xu::TRowData& current = rings[e % 2];
        const float t = float(e) / float(division);
        const xu::V3 d = xu::Normalized(spline->SplineSlopeVector(t));
        build.BuildRing(current, spline->SplineAffineVector(t), d, radiusSpline->SplineX(t));
        // With 3 nodes and a division of 10 there are 20 steps. Step 13 has t = 1.3, so k = 1 and
        // frac = 0.3, and colour and texture are blended between nodes 1 and 2.
        const int k = int(e / division);
        const float frac = float(e % division) / float(division);
        // The last step lands exactly on the last node, where there is no node k + 1 to blend
        // with, so that node's own values are used.
        if (k < count - 1) {
          if (FNodesColorMode != pncmNone)
            current.color = xu::Blend(nodes->Items(k)->Color()->Color(), nodes->Items(k + 1)->Color()->Color(), frac);
          current.textcoordT = FTexCoordMode == ptcmDefault
                                   ? t
                                   : nodes->Items(k)->TexCoordT() +
                                         (nodes->Items(k + 1)->TexCoordT() - nodes->Items(k)->TexCoordT()) * frac;
        } else {
          current.color = nodes->Items(k)->Color()->Color();
          current.textcoordT = nodeT(k);
        }
        band(rings[(e + 1) % 2], current, d);
      }
      xu::AddTriangles(FTriangleCount, int64_t{walls} * 2 * (int64_t{FSlices} + 1) * steps);
    }
  }

  if (FParts.Contains(ppStopDisk)) {
    const int n = count - 1;
    const xu::V3 d = cubic ? xu::Normalized(spline->SplineSlopeVector(float(n))) : nodes->Vector(n);
    // The walls are finished, so ring 0 is free for reuse. The new ring lacks the offset
    // MatchRings may have applied, but that offset moves by whole slices and so leaves the set of
    // rim points the same.
    nodeRing(rings[0], n, d);
    const xu::V3 centre = nodes->Items(n)->AsAffineVector();
    if (outside) {
      build.DrawRingDisk(rings[0], centre, d, FTexCoordTileS, false);
      xu::AddTriangles(FTriangleCount, diskTriangles);
    }
    if (inside) {
      build.DrawRingDisk(rings[0], centre, xu::Negated(d), FTexCoordTileS, true);
      xu::AddTriangles(FTriangleCount, diskTriangles);
    }
  }
}

// ---- TGLRevolutionSolid -----------------------------------------------------------------

TGLRevolutionSolid::TGLRevolutionSolid(TComponent* AOwner) : TGLPolygonBase(AOwner) {}

const TGLSceneObjectClass& TGLRevolutionSolid::StaticClass() {
  static const TGLSceneObjectClass info("TGLRevolutionSolid", &TGLPolygonBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLRevolutionSolid>);
  return info;
}

void TGLRevolutionSolid::Assign(TObject* Source) {
  if (auto* solid = dynamic_cast<TGLRevolutionSolid*>(Source); solid != nullptr && solid != this) {
    // The fields are copied directly because the angle setters move each other: passing through a
    // moment where start exceeds stop would change the other angle. The single structure change
    // below covers them all.
    FStartAngle = solid->FStartAngle;
    FStopAngle = solid->FStopAngle;
    FSlices = solid->FSlices;
    FNormals = solid->FNormals;
    FYOffsetPerTurn = solid->FYOffsetPerTurn;
    FNormalDirection = solid->FNormalDirection;
    FParts = solid->FParts;
    StructureChanged();
  }
  TGLPolygonBase::Assign(Source);
}

void TGLRevolutionSolid::StructureChanged() {
  // A negative X marks the cached size as out of date; a real half-width can't be negative.
  FAxisAlignedDimensionsCache.X = -1;
  TGLPolygonBase::StructureChanged();
}

TVector4f TGLRevolutionSolid::AxisAlignedDimensionsUnscaled() {
  if (FAxisAlignedDimensionsCache.X < 0) {
    double radial = 0, height = 0;
    const TGLNodes* nodes = Nodes();
    for (int i = 0; i < nodes->Count(); ++i) {
      const TGLNode* node = nodes->Items(i);
      // The largest squared distance from the Y axis is kept and its root taken once. A node at
      // (3, -2, 4) gives a radius of 5 and a height of 2, so the result is (5, 2, 5, 0).
      radial = std::max(radial, double(node->X()) * node->X() + double(node->Z()) * node->Z());
      height = std::max(height, double(std::fabs(node->Y())));
    }
    const float r = float(std::sqrt(radial));
    FAxisAlignedDimensionsCache = TVector4f{{{r, float(height), r, 0}}};
  }
  return FAxisAlignedDimensionsCache;
}

void TGLRevolutionSolid::SetStartAngle(float Value) {
  if (Value == FStartAngle) return;
  FStartAngle = Value;
  // Start must not pass stop, so stop is carried along: with stop at 360, setting start to 400
  // makes both 400, and BuildList draws nothing for an empty arc.
  if (FStartAngle > FStopAngle) FStopAngle = FStartAngle;
  StructureChanged();
}

void TGLRevolutionSolid::SetStopAngle(float Value) {
  if (Value == FStopAngle) return;
  FStopAngle = Value;
  if (FStopAngle < FStartAngle) FStartAngle = FStopAngle;
  StructureChanged();
}

void TGLRevolutionSolid::SetSlices(int32_t Value) {
  if (Value <= 0 || Value == FSlices) return;
  FSlices = Value;
  StructureChanged();
}

void TGLRevolutionSolid::SetNormals(TNormalSmoothing Value) {
  if (Value == FNormals) return;
  FNormals = Value;
  StructureChanged();
}

void TGLRevolutionSolid::SetYOffsetPerTurn(float Value) {
  if (Value == FYOffsetPerTurn) return;
  FYOffsetPerTurn = Value;
  StructureChanged();
}

void TGLRevolutionSolid::SetNormalDirection(TNormalDirection Value) {
  if (Value == FNormalDirection) return;
  FNormalDirection = Value;
  StructureChanged();
}

void TGLRevolutionSolid::SetParts(TRevolutionSolidParts Value) {
  if (Value == FParts) return;
  FParts = Value;
  StructureChanged();
}

QString TGLRevolutionSolid::OversizedProperty() const {
  const int count = Nodes()->Count();
  // Uses the same test as BuildList, so a solid that draws nothing isn't reported. An empty string
  // means the sizes fit.
  if (count < 2 || FStopAngle <= FStartAngle) return {};
  // The angle further from zero is named, as it contributes more to the length of the arc.
  const QString angle = std::fabs(FStartAngle) > std::fabs(FStopAngle) ? QStringLiteral("StartAngle")
                                                                        : QStringLiteral("StopAngle");
  const double steps = xu::TurnSteps(FStartAngle, FStopAngle, FSlices);
  if (!(steps <= kMostSamplingValues)) return angle;
  const bool divided = SplineMode() != lsmLines && Division() > 1;
  // The counts are worked out in double, so that huge settings give a large number to compare
  // rather than an integer overflow.
  const double points = divided ? double(Division()) * (count - 1) + 1 : count;
  const int walls = int(FParts.Contains(rspOutside)) + int(FParts.Contains(rspInside));
  // A strip per profile segment and wall takes two vertices at each of steps + 1 angles. A whole
  // turn with 16 slices, 3 nodes in straight lines and one wall gives 2 × 17 × 2 = 68 vertices.
  if (2 * (steps + 1) * (points - 1) * walls <= kMostStreamedVertices) return {};
  // The larger of the two factors gets the blame: the turn if it has at least as many angles as
  // the profile has points, otherwise the division or the node list.
  if (steps + 1 >= points) return angle;
  return divided ? QStringLiteral("Division") : QStringLiteral("Nodes");
}

void TGLRevolutionSolid::BuildList(TRenderContextInfo& /*rci*/) {
  FTriangleCount = 0;
  TGLNodes* nodes = Nodes();
  const int count = nodes->Count();
  if (count < 2 || FStopAngle <= FStartAngle) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();

  const double start = double(FStartAngle) * xu::kDegToRad;
  const double stop = double(FStopAngle) * xu::kDegToRad;
  const double arc = stop - start;
  const double turnSteps = xu::TurnSteps(FStartAngle, FStopAngle, FSlices);
  // Converting a double beyond the integer range is undefined, so the count is capped before the
  // cast.
  const int64_t steps = turnSteps >= double(INT32_MAX) ? INT32_MAX : int64_t(turnSteps);
  // The texture's s measures whole turns: 90 degrees in 4 steps advances 1/16 per step and ends at
  // 0.25.
  const double texStep = arc / (double(steps) * 2 * xu::kPi);
  const double baseHeight = double(FYOffsetPerTurn) * start / (2 * xu::kPi);
  // With an offset of 2 per turn, an arc of 0 to 720 degrees and 16 slices there are 32 steps of
  // 0.125, so the helix ends 4 units up. A start angle other than zero begins at its own share of
  // the offset, kept in baseHeight.
  const double heightStep = arc * FYOffsetPerTurn / (2 * xu::kPi) / double(steps);

  const bool outside = FParts.Contains(rspOutside), inside = FParts.Contains(rspInside);
  if (outside || inside) {
    std::vector<xu::V3> profile;
    if (SplineMode() != lsmLines && Division() > 1) {
      const std::unique_ptr<TCubicSpline> spline = nodes->CreateNewCubicSpline();
      // The spline is sampled division times per interval, plus one for the last node: 3 nodes
      // with a division of 10 give 21 points.
      const int64_t points = int64_t{Division()} * (count - 1) + 1;
      profile.reserve(size_t(points));
      for (int64_t k = 0; k < points; ++k) profile.push_back(spline->SplineAffineVector(float(k) / float(Division())));
    } else {
      for (int i = 0; i < count; ++i) profile.push_back(nodes->Items(i)->AsAffineVector());
    }
    const size_t segments = profile.size() - 1;

    // The turn's angles, the last exactly StopAngle, so a whole turn closes.
    std::vector<double> cosines(size_t(steps) + 1), sines(size_t(steps) + 1);
    for (int64_t i = 0; i <= steps; ++i) {
      const double angle = i == steps ? stop : start + arc * double(i) / double(steps);
      cosines[size_t(i)] = std::cos(angle);
      sines[size_t(i)] = std::sin(angle);
    }
    // The normals of the previous segment at each turn step, per wall.
    std::vector<xu::V3> previousNormals[2];
    // Each wall needs its own row of normals, because the loop below alternates between inside and
    // outside for every segment.
    previousNormals[0].resize(size_t(steps) + 1);
    previousNormals[1].resize(size_t(steps) + 1);

    const auto sweep = [&](const xu::V3& a, const xu::V3& b, bool reversed, float ta, float tb, size_t segment) {
      std::vector<xu::V3>& previous = previousNormals[reversed ? 1 : 0];
      gl.Begin(GL_TRIANGLE_STRIP);
      for (int64_t i = 0; i <= steps; ++i) {
        const size_t at = size_t(i);
        const float lift = float(baseHeight + heightStep * double(i));
        xu::V3 pa = xu::TurnedAboutY(a, cosines[at], sines[at]);
        xu::V3 pb = xu::TurnedAboutY(b, cosines[at], sines[at]);
        pa.Y += lift;
        pb.Y += lift;
        // Both ends get the same lift, so d is purely the turned profile segment and the normal
        // ignores the helix's slope.
        const xu::V3 d = xu::Sub(pb, pa);
        const float sx = pa.X + pb.X, sz = pa.Z + pb.Z;
        // This vector is perpendicular both to d and to the direction of turning at the segment's
        // middle. For a = (1, 1, 0) and b = (1, 0, 0) at angle 0 it is (1, 0, 0), away from the
        // axis, so a profile running downwards faces outwards and one running upwards faces
        // inwards.
        xu::V3 n = xu::Normalized(xu::Make(-d.Y * sx, sx * d.X + sz * d.Z, -sz * d.Y));
        if (reversed) n = xu::Negated(n);
        xu::V3 na = n;
        // Smoothing gives the a end the normal that the previous segment used at its b end, so
        // both sides of the joint shade alike; nothing is averaged. It has to be read before the
        // next line overwrites it.
        if (FNormals == nsSmooth && segment > 0) na = previous[at];
        previous[at] = n;
        const float s = float(texStep * double(i));
        const auto point = [&](const xu::V3& p, const xu::V3& normal, float t) {
          if (FNormals != nsNone) gl.Normal3fv(normal.V);
          if (coordinator != nullptr) coordinator->TexCoord2f(s, t);
          gl.Vertex3fv(p.V);
        };
        // Swapping the two points of each pair reverses the winding to go with the negated normal.
        if (reversed) {
          point(pb, n, tb);
          point(pa, na, ta);
        } else {
          point(pa, na, ta);
          point(pb, n, tb);
        }
      }
      gl.End();
    };

    for (size_t i = 0; i < segments; ++i) {
      const float ta = float(double(i) / double(segments)), tb = float(double(i + 1) / double(segments));
      if (inside) sweep(profile[i], profile[i + 1], true, ta, tb, i);
      if (outside) sweep(profile[i], profile[i + 1], false, ta, tb, i);
    }
    const int64_t walls = (outside ? 1 : 0) + (inside ? 1 : 0);
    xu::AddTriangles(FTriangleCount, walls * steps * int64_t(segments) * 2);
  }

  if (FParts.Contains(rspStartPolygon) || FParts.Contains(rspStopPolygon)) {
    xu::V3 barycentre = nodes->Barycenter();
    // Without its height the barycentre gives the direction from the axis in which the profile
    // lies. Turned a further quarter turn it becomes the normal of the cap's plane.
    barycentre.Y = 0;
    barycentre = xu::Normalized(barycentre);
    const int division = SplineMode() != lsmLines ? Division() : 1;
    const auto cap = [&](float angleDegrees, double lift, double normalAngle) {
      // The turn and the lift are applied to a copy, so the solid's own nodes stay as they were.
      const std::unique_ptr<TGLNodes> copy = TGLNodes::CreateCopy(nodes, nullptr);
      copy->RotateAroundY(angleDegrees);
      copy->Translate(xu::Make(0, float(lift), 0));
      const xu::V3 normal = xu::TurnedAboutY(barycentre, std::cos(normalAngle), std::sin(normalAngle));
      copy->RenderTesselatedPolygon(false, &normal, division, false);
      xu::AddTriangles(FTriangleCount, int64_t{count} + count / 2);
    };
    // For a profile along +X and a start of 0, the outward start normal is turned by 270 degrees
    // to (0, 0, 1), while the sweep sets off towards -Z, so the cap faces away from the solid. The
    // stop cap uses 90 degrees for the same reason, and an inward solid swaps the two.
    const bool inward = FNormalDirection == ndInside;
    if (FParts.Contains(rspStartPolygon))
      cap(FStartAngle, baseHeight, start + (inward ? xu::kPi / 2 : 3 * xu::kPi / 2));
    if (FParts.Contains(rspStopPolygon))
      cap(FStopAngle, arc * FYOffsetPerTurn / (2 * xu::kPi) + baseHeight,
          stop + (inward ? 3 * xu::kPi / 2 : xu::kPi / 2));
  }
}

// ---- TGLExtrusionSolid ------------------------------------------------------------------

TGLExtrusionSolid::TGLExtrusionSolid(TComponent* AOwner)
    : TMultiPolygonBase(AOwner), FMinSmoothAngleCos(float(std::cos(5 * xu::kDegToRad))) {}

const TGLSceneObjectClass& TGLExtrusionSolid::StaticClass() {
  static const TGLSceneObjectClass info("TGLExtrusionSolid", &TMultiPolygonBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLExtrusionSolid>);
  return info;
}

void TGLExtrusionSolid::Assign(TObject* Source) {
  if (auto* solid = dynamic_cast<TGLExtrusionSolid*>(Source); solid != nullptr && solid != this) {
    SetStacks(solid->FStacks);
    SetNormals(solid->FNormals);
    SetNormalDirection(solid->FNormalDirection);
    SetParts(solid->FParts);
  }
  TMultiPolygonBase::Assign(Source);
}

void TGLExtrusionSolid::StructureChanged() {
  // A negative X again marks the size as unknown, and the next query measures the contours anew.
  FAxisAlignedDimensionsCache.X = -1;
  TMultiPolygonBase::StructureChanged();
}

TVector4f TGLExtrusionSolid::AxisAlignedDimensionsUnscaled() {
  if (FAxisAlignedDimensionsCache.X < 0) {
    TVector3f min, max;
    FContours->GetExtents(min, max);
    FAxisAlignedDimensionsCache.X = std::max(std::fabs(max.X), std::fabs(min.X));
    FAxisAlignedDimensionsCache.Y = std::max(std::fabs(max.Y), std::fabs(min.Y));
    FAxisAlignedDimensionsCache.Z = std::max(std::fabs(max.Z + FHeight), std::fabs(min.Z));
    FAxisAlignedDimensionsCache.W = 0;
  }
  return FAxisAlignedDimensionsCache;
}

void TGLExtrusionSolid::SetStacks(int32_t Value) {
  // BuildList divides the height by the stack count, so values below one are dropped.
  if (Value <= 0 || Value == FStacks) return;
  FStacks = Value;
  StructureChanged();
}

void TGLExtrusionSolid::SetNormals(TNormalSmoothing Value) {
  if (Value == FNormals) return;
  FNormals = Value;
  StructureChanged();
}

void TGLExtrusionSolid::SetNormalDirection(TNormalDirection Value) {
  if (Value == FNormalDirection) return;
  FNormalDirection = Value;
  StructureChanged();
}

void TGLExtrusionSolid::SetParts(TExtrusionSolidParts Value) {
  if (Value == FParts) return;
  FParts = Value;
  StructureChanged();
}

void TGLExtrusionSolid::SetHeight(float Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  StructureChanged();
}

void TGLExtrusionSolid::SetMinSmoothAngle(float Value) {
  FMinSmoothAngle = Value;
  FMinSmoothAngleCos = float(std::cos(double(Value) * xu::kDegToRad));
}

void TGLExtrusionSolid::BuildList(TRenderContextInfo& /*rci*/) {
  FTriangleCount = 0;
  TPolygonList* outline = Outline();
  if (outline->Count() == 0) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();
  const auto texCoord = [coordinator](float s, float t) {
    if (coordinator != nullptr) coordinator->TexCoord2f(s, t);
  };
  const float bandHeight = FHeight / float(FStacks);
  const bool inside = FNormalDirection == ndInside;

  // normalize(b.y − a.y, a.x − b.x, 0): outwards of a loop turning
  // counter-clockwise seen from +z; flipped for a negative height.
  const auto edgeNormal = [this](const xu::V3& a, const xu::V3& b) {
    // For the edge from (0, 0) to (1, 0) this gives (0, -1, 0), which is outwards for a square
    // lying above that edge. With a negative height the strip climbs towards -z and its winding
    // faces the other way, so the normal has to turn with it.
    xu::V3 n = xu::Normalized(xu::Make(b.Y - a.Y, a.X - b.X, 0));
    return FHeight < 0 ? xu::Negated(n) : n;
  };

  const bool outerWall = FParts.Contains(espOutside), innerWall = FParts.Contains(espInside);
  // A height of zero would give walls without area, so they are skipped; the end polygons further
  // down are still drawn.
  if (FHeight != 0 && (outerWall || innerWall)) {
    for (int l = 0; l < outline->Count(); ++l) {
      const TAffineVectorList* loop = outline->GetList(l);
      const int n = loop->Count();
      // A loop needs two points to have an edge, and this also keeps the divisor n - 1 below from
      // being zero.
      if (n <= 1) continue;
      const xu::V3* points = loop->List();
      for (const bool wallInside : {false, true}) {
        if (wallInside ? !innerWall : !outerWall) continue;
        // The outer wall of an inward solid, and the inner wall of an outward
        // one, face the other way.
        const bool reversed = wallInside != inside;
        // Seeded with the normal of the edge that closes the loop, so the first edge is smoothed
        // or creased against its true neighbour like the others.
        xu::V3 previous = reversed ? edgeNormal(points[0], points[n - 1]) : edgeNormal(points[n - 1], points[0]);
        // a and b stay in loop order for smoothing, while first and second are the order sent to
        // GL. A reversed wall swaps the latter pair, which flips both the winding and the computed
        // normal.
        const auto extrude = [&](const xu::V3& a, const xu::V3& b, float sa, float sb) {
          const xu::V3& first = reversed ? b : a;
          const xu::V3& second = reversed ? a : b;
          const float sFirst = reversed ? sb : sa, sSecond = reversed ? sa : sb;
          const xu::V3 normal = edgeNormal(first, second);
          xu::V3 na = normal, nb = normal;  // at a and at b
          // The limit is a cosine, so a smaller dot product means a sharper bend. At 5 degrees it
          // is about 0.996: a square's corner gives 0 and stays an edge, while a regular 100-sided
          // loop bends by 3.6 degrees, gives 0.998 and is smoothed.
          const bool sharp =
              FNormals == nsFlat || (FNormals == nsSmooth && xu::Dot(normal, previous) < FMinSmoothAngleCos);
          // Only the a end takes over the neighbour's normal; the b end keeps this edge's own,
          // which the next call then finds in previous.
          if (!sharp) na = previous;
          previous = normal;
          const xu::V3& nFirst = reversed ? nb : na;
          const xu::V3& nSecond = reversed ? na : nb;
          gl.Begin(GL_TRIANGLE_STRIP);
          for (int32_t stack = 0; stack <= FStacks; ++stack) {
            // Each height is computed from the stack number rather than by adding up, so rounding
            // doesn't build up; z also serves as the texture's t.
            const float z = float(stack) * bandHeight;
            const xu::V3 p = xu::Make(first.X, first.Y, z), q = xu::Make(second.X, second.Y, z);
            gl.Normal3fv(nFirst.V);
            texCoord(sFirst, z);
            gl.Vertex3fv(p.V);
            gl.Normal3fv(nSecond.V);
            texCoord(sSecond, z);
            gl.Vertex3fv(q.V);
          }
          gl.End();
          xu::AddTriangles(FTriangleCount, 2 * int64_t{FStacks});
        };
        const float last = float(n - 1);
        for (int i = 0; i + 1 < n; ++i) extrude(points[i], points[i + 1], float(i) / last, float(i + 1) / last);
        // The closing edge gets the full range 0 to 1 for itself. With 4 points the first three
        // edges use 0 to 1/3, 1/3 to 2/3 and 2/3 to 1.
        extrude(points[n - 1], points[0], 0, 1);
      }
    }
    // Sets the current texture coordinate back to zero, so what is drawn next doesn't start with
    // the last wall's value.
    texCoord(0, 0);
  }

  const xu::V3 up = FContoursNormal;
  const xu::V3 down = xu::Negated(up);
  if (FParts.Contains(espStopPolygon)) {
    // The push lasts for this block, so the shift by the height applies to the stop polygon and
    // not to the start polygon after it.
    const xu::TMatrixPush push(gl);
    gl.Translatef(0, 0, FHeight);
    RenderOutline(true, inside ? &down : &up, inside);
  }
  // The start polygon takes the opposite normal and the opposite last flag from the stop polygon,
  // as the two ends face away from each other.
  if (FParts.Contains(espStartPolygon)) RenderOutline(true, inside ? &up : &down, !inside);
}

// ---- Registration -------------------------------------------------------------------------

namespace extrusion_unit {

void DeclareExtrusionPublishedProperties() {
  // These name lists are shared by the revolution and extrusion solids, so a change here affects
  // the properties of both.
  const QStringList normalDirections{"ndInside", "ndOutside"};
  const QStringList smoothings{"nsFlat", "nsSmooth", "nsNone"};

  using TNode = TGLPipeNode;
  // The colour is an object inside the node, so its descriptor is filled by hand: it hands out the
  // node's own colour object instead of a getter and setter pair with a default.
  TPublishedProperty nodeColor;
  nodeColor.Name = QStringLiteral("Color");
  nodeColor.Kind = pkObject;
  nodeColor.SubObject = [](TObject& o, bool) -> TPersistent* { return published::As<TNode>(o).Color(); };
  DeclarePublishedProperties(
      TNode::StaticClass(),
      // After the plain node's X, Y and Z.
      {published::Single<TNode>("RadiusFactor", &TNode::RadiusFactor, &TNode::SetRadiusFactor, 1.0f), nodeColor,
       published::Single<TNode>("TexCoordT", &TNode::TexCoordT, &TNode::SetTexCoordT, 1.0f)});

  DeclarePublishedProperties(
      TGLPipe::StaticClass(),
      {StreamedCount(published::Integer<TGLPipe, int32_t>("Slices", &TGLPipe::Slices, &TGLPipe::SetSlices, 16)),
       published::Set<TGLPipe, TPipePart>("Parts", {"ppOutside", "ppInside", "ppStartDisk", "ppStopDisk"},
                                          &TGLPipe::Parts, &TGLPipe::SetParts, TPipeParts{ppOutside}),
       published::Single<TGLPipe>("Radius", &TGLPipe::Radius, &TGLPipe::SetRadius, 1.0f),
       published::Enum<TGLPipe, TPipeNodesColorMode>(
           "NodesColorMode", {"pncmNone", "pncmEmission", "pncmAmbient", "pncmDiffuse", "pncmAmbientAndDiffuse"},
           &TGLPipe::NodesColorMode, &TGLPipe::SetNodesColorMode, pncmNone),
       published::Enum<TGLPipe, TPipeTexCoordMode>("TexCoordMode", {"ptcmDefault", "ptcmManual"},
                                                   &TGLPipe::TexCoordMode, &TGLPipe::SetTexCoordMode, ptcmDefault),
       published::Single<TGLPipe>("TexCoordTileS", &TGLPipe::TexCoordTileS, &TGLPipe::SetTexCoordTileS, 1.0f),
       published::Single<TGLPipe>("TexCoordTileT", &TGLPipe::TexCoordTileT, &TGLPipe::SetTexCoordTileT, 1.0f),
       published::Enum<TGLPipe, TPipeNormalMode>("NormalMode", {"pnmDefault", "pnmAdvanced"}, &TGLPipe::NormalMode,
                                                 &TGLPipe::SetNormalMode, pnmDefault),
       published::Single<TGLPipe>("NormalSmoothAngle", &TGLPipe::NormalSmoothAngle, &TGLPipe::SetNormalSmoothAngle,
                                  0.0f)});

  using TRevolution = TGLRevolutionSolid;
  DeclarePublishedProperties(
      TRevolution::StaticClass(),
      {published::Single<TRevolution>("StartAngle", &TRevolution::StartAngle, &TRevolution::SetStartAngle, 0.0f),
       published::Single<TRevolution>("StopAngle", &TRevolution::StopAngle, &TRevolution::SetStopAngle, 360.0f),
       StreamedCount(
           published::Integer<TRevolution, int32_t>("Slices", &TRevolution::Slices, &TRevolution::SetSlices, 16)),
       published::Enum<TRevolution, TNormalSmoothing>("Normals", smoothings, &TRevolution::Normals,
                                                      &TRevolution::SetNormals, nsFlat),
       published::Single<TRevolution>("YOffsetPerTurn", &TRevolution::YOffsetPerTurn,
                                      &TRevolution::SetYOffsetPerTurn, 0.0f),
       published::Enum<TRevolution, TNormalDirection>("NormalDirection", normalDirections,
                                                      &TRevolution::NormalDirection,
                                                      &TRevolution::SetNormalDirection, ndOutside),
       published::Set<TRevolution, TRevolutionSolidPart>(
           "Parts", {"rspOutside", "rspInside", "rspStartPolygon", "rspStopPolygon"}, &TRevolution::Parts,
           &TRevolution::SetParts, TRevolutionSolidParts{rspOutside})});

  using TExtrusion = TGLExtrusionSolid;
  DeclarePublishedProperties(
      TExtrusion::StaticClass(),
      {StreamedCount(published::Integer<TExtrusion, int32_t>("Stacks", &TExtrusion::Stacks, &TExtrusion::SetStacks, 1)),
       published::Enum<TExtrusion, TNormalSmoothing>("Normals", smoothings, &TExtrusion::Normals,
                                                     &TExtrusion::SetNormals, nsFlat),
       published::Enum<TExtrusion, TNormalDirection>("NormalDirection", normalDirections,
                                                     &TExtrusion::NormalDirection, &TExtrusion::SetNormalDirection,
                                                     ndOutside),
       published::Set<TExtrusion, TExtrusionSolidPart>(
           "Parts", {"espOutside", "espInside", "espStartPolygon", "espStopPolygon"}, &TExtrusion::Parts,
           &TExtrusion::SetParts, TExtrusionSolidParts{espOutside}),
       published::Single<TExtrusion>("Height", &TExtrusion::Height, &TExtrusion::SetHeight, 1.0f),
       published::Single<TExtrusion>("MinSmoothAngle", &TExtrusion::MinSmoothAngle, &TExtrusion::SetMinSmoothAngle,
                                     5.0f)});
}

}  // namespace extrusion_unit

void ExtrusionUnitInitialization() {
  // Repeated or simultaneous calls do the work once, and later callers wait until it is complete.
  // Should the first run throw, the next call tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    // The node list, division and spline mode the solids inherit, and the
    // contours of the extrusion.
    BasicShapesUnitInitialization();
    // Both base units come first because the classes registered below derive from theirs.
    MultiPolygonUnitInitialization();
    // The class records have different types, so each is cast to the common base pointer to fit in
    // one list.
    for (const TClassInfo* solid : {static_cast<const TClassInfo*>(&TGLRevolutionSolid::StaticClass()),
                                    static_cast<const TClassInfo*>(&TGLExtrusionSolid::StaticClass()),
                                    static_cast<const TClassInfo*>(&TGLPipe::StaticClass())})
      RegisterSceneClass(*solid);
    xu::DeclareExtrusionPublishedProperties();
  });
}
