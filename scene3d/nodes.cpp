/*
 * Keeps an ordered list of points, transforms it as a whole and draws it as a polygon. A write
 * through a node's setter goes through NotifyList to the list's NotifyChange, which forwards it to
 * an updatable owner unless an update bracket is open. The whole-list transforms write straight
 * into the coordinates through AsAddress, so they call NotifyChange themselves once at the end.
 * Update and EndUpdate share FUpdated so that closing a bracket reports once.
 * RenderTesselatedPolygon gathers vertices from the nodes or from CreateNewCubicSpline and feeds
 * them to the GLU tessellator, which needs a current GL context.
 */
#include "scene3d/nodes.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/coordinates.h"
#include "engine3d/gl_context.h"
#include "engine3d/published_properties.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/sys_utils.h"
#include "scene3d/glu_tessellator.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <vector>

namespace nodes_geometry {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Below this squared length a difference of nodes gives no direction.
constexpr float kMinSquaredStep = 1e-5f;

// Left without a root because it is only compared with kMinSquaredStep: 1e-5 squared units is a
// distance of about 0.0032.
float SquaredLength(const TVector3f& v) { return v.X * v.X + v.Y * v.Y + v.Z * v.Z; }

// W is dropped, so nodes added with w = 1 and with w = 0 can be subtracted from each other.
TVector3f Difference(const TVector4f& a, const TVector4f& b) { return TVector3f{{{a.X - b.X, a.Y - b.Y, a.Z - b.Z}}}; }

// The squares are summed in double: a component of 1e20 squares to 1e40, which overflows a float
// but not a double. A zero vector comes back unchanged instead of being divided by 0.
TVector3f Normalized(const TVector3f& v) {
  const double length = std::sqrt(double(v.X) * v.X + double(v.Y) * v.Y + double(v.Z) * v.Z);
  if (length == 0) return v;
  return TVector3f{{{float(v.X / length), float(v.Y / length), float(v.Z / length)}}};
}

}  // namespace nodes_geometry

// ---- TGLNode ----------------------------------------------------------------------

const TCollectionItemClass& TGLNode::StaticClass() {
  // A function-local static is built on the first call, and asking for the ancestor's class here
  // builds that one first, so initialization order between units does not matter.
  static const TCollectionItemClass info("TGLNode", &TCollectionItem::StaticClass(),
                                         &TCollectionItemClass::Construct<TGLNode>);
  return info;
}

// Copies the components and leaves FTagObject as it was. A null Source fails the cast too and goes
// to the base class.
void TGLNode::Assign(TPersistent* Source) {
  if (auto* node = dynamic_cast<TGLNode*>(Source)) {
    FCoords = node->FCoords;
    return;
  }
  TCollectionItem::Assign(Source);
}

QString TGLNode::DisplayName() const {
  return Format(QStringLiteral("%.4f; %.4f; %.4f"), {double(FCoords.X), double(FCoords.Y), double(FCoords.Z)});
}

// A node without a collection, or in a collection that is no TGLNodes, fails the cast and stays
// silent.
void TGLNode::NotifyList() {
  if (auto* list = dynamic_cast<TGLNodes*>(Collection())) list->NotifyChange();
}

void TGLNode::SetX(float Value) {
  FCoords.X = Value;
  NotifyList();
}

void TGLNode::SetY(float Value) {
  FCoords.Y = Value;
  NotifyList();
}

void TGLNode::SetZ(float Value) {
  FCoords.Z = Value;
  NotifyList();
}

void TGLNode::SetW(float Value) {
  FCoords.W = Value;
  NotifyList();
}

// Replaces four components with one notification, where four single setters would send four.
void TGLNode::SetAsVector(const TVector4f& Value) {
  FCoords = Value;
  NotifyList();
}

void TGLNode::SetAsAffineVector(const TVector3f& Value) {
  FCoords = TVector4f{{{Value.X, Value.Y, Value.Z, 0}}};
  NotifyList();
}

// ---- TGLNodes ---------------------------------------------------------------------

TGLNodes::TGLNodes(TObject* AOwner, const TCollectionItemClass* AItemClass)
    : TOwnedCollection(AOwner, AItemClass != nullptr ? *AItemClass : TGLNode::StaticClass()) {
  // The static_casts in Items, Add and FindItemID rest on this check: an item class outside the
  // TGLNode family must not get past construction.
  if (!ItemClass().InheritsFrom(&TGLNode::StaticClass())) RaiseAssertion("Assertion failure", "nodes", __LINE__);
}

const TGLNodesClass& TGLNodes::StaticClass() {
  static const TGLNodesClass info("TGLNodes", &TOwnedCollection::StaticClass(), &TGLNodesClass::Construct<TGLNodes>);
  return info;
}

std::unique_ptr<TGLNodes> TGLNodes::CreateCopy(const TGLNodes* List, TObject* AOwner) {
  if (List == nullptr) return nullptr;
  // NodesClass is virtual, so a list of a derived class that overrides it is copied as that class
  // and not as a plain TGLNodes.
  std::unique_ptr<TGLNodes> copy(List->NodesClass().Create(AOwner));
  copy->Assign(const_cast<TGLNodes*>(List));
  return copy;
}

TGLNode* TGLNodes::Add() { return static_cast<TGLNode*>(TOwnedCollection::Add()); }

void TGLNodes::AddNode(const TGLCustomCoordinates* Coords) { Add()->SetAsVector(Coords->AsVector()); }

void TGLNodes::AddNode(float X, float Y, float Z) { Add()->SetAsVector(TVector4f{{{X, Y, Z, 1}}}); }

void TGLNodes::AddNode(const TVector4f& Value) { Add()->SetAsVector(Value); }

void TGLNodes::AddNode(const TVector3f& Value) { Add()->SetAsAffineVector(Value); }

// Radii 2 and 1 from 0 to 90 degrees in 2 segments give a step of 45 degrees and the nodes (2, 0),
// (1.414, 0.707) and (0, 1), shifted by Center. A StopAngle below StartAngle makes the step
// negative and runs the arc the other way.
void TGLNodes::AddXYArc(float XRadius, float YRadius, float StartAngle, float StopAngle, int NbSegments,
                        const TVector3f& Center) {
  // The step divides by the segment count.
  if (NbSegments < 1) return;
  const double a = StartAngle * nodes_geometry::kDegToRad;
  const double b = StopAngle * nodes_geometry::kDegToRad;
  const double step = (b - a) / NbSegments;
  BeginUpdate();
  try {
    for (int i = 0; i <= NbSegments; ++i) {
      // Computed from the index instead of by repeated addition, so rounding errors do not pile up
      // along the arc.
      const double angle = a + i * step;
      Add()->SetAsVector(TVector4f{
          {{float(XRadius * std::cos(angle) + Center.X), float(YRadius * std::sin(angle) + Center.Y), Center.Z, 1}}});
    }
  } catch (...) {
    // The bracket must close on failure too; otherwise UpdateCount would stay above 0 and
    // NotifyChange would keep returning early.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TVector3f TGLNodes::Barycenter() const {
  TVector3f sum{};
  const int n = Count();
  if (n == 0) return sum;
  // Summed in double, so small coordinates are not lost against a large running float sum.
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < n; ++i) {
    const TVector4f& c = Items(i)->AsVector();
    x += c.X;
    y += c.Y;
    z += c.Z;
  }
  return TVector3f{{{float(x / n), float(y / n), float(z / n)}}};
}

// The cross product (n1 - n0) x (n2 - n0): nodes (0,0,0), (1,0,0), (0,1,0) give u = (1,0,0), v =
// (0,1,0) and the normal (0,0,1). Swapping the last two nodes flips the sign. When the product is
// zero, as for coinciding nodes, Normalized hands the zero vector back.
TVector3f TGLNodes::Normal() const {
  if (Count() < 3) return TVector3f{};
  const TVector3f u = nodes_geometry::Difference(Items(1)->AsVector(), Items(0)->AsVector());
  const TVector3f v = nodes_geometry::Difference(Items(2)->AsVector(), Items(0)->AsVector());
  return nodes_geometry::Normalized(TVector3f{{{u.Y * v.Z - u.Z * v.Y, u.Z * v.X - u.X * v.Z, u.X * v.Y - u.Y * v.X}}});
}

// An inner node takes the line between its two neighbours, an end node the line to its single
// neighbour. For (0,0,0), (1,0,0), (1,1,0), Vector(1) is (1,1,0) normalized, about (0.707, 0.707,
// 0).
TVector3f TGLNodes::Vector(int I) const {
  const int n = Count();
  if (I < 0 || I >= n) RaiseAssertion("Assertion failure", "nodes", __LINE__);
  auto node = [this](int k) -> const TVector4f& { return Items(k)->AsVector(); };
  TVector3f result{};
  if (I > 0)
    result = I < n - 1 ? nodes_geometry::Difference(node(I + 1), node(I - 1))
                       : nodes_geometry::Difference(node(I), node(I - 1));
  else if (n > 1)
    result = nodes_geometry::Difference(node(1), node(0));
  // This also happens where the path doubles back: for nodes A, B, A the neighbours of B coincide,
  // and the search then yields the direction from B to the next A.
  if (nodes_geometry::SquaredLength(result) < nodes_geometry::kMinSquaredStep) {
    // Coinciding neighbours: the first distinct node ahead, else behind.
    bool found = false;
    for (int k = 1; I + k < n && !found; ++k) {
      result = nodes_geometry::Difference(node(I + k), node(I));
      found = nodes_geometry::SquaredLength(result) > nodes_geometry::kMinSquaredStep;
    }
    // Skipped once the forward search has succeeded. The earlier node is subtracted here, so the
    // result still points along the order of the list.
    for (int k = 1; I - k >= 0 && !found; ++k) {
      result = nodes_geometry::Difference(node(I), node(I - k));
      found = nodes_geometry::SquaredLength(result) > nodes_geometry::kMinSquaredStep;
    }
    if (!found) return TVector3f{};
  }
  return nodes_geometry::Normalized(result);
}

// Starting from inverted infinities lets the first node replace both bounds without a special
// case. A NaN component loses both comparisons and leaves the bounds as they were.
void TGLNodes::GetExtents(TVector3f& Min, TVector3f& Max) const {
  constexpr float inf = std::numeric_limits<float>::infinity();
  Min = TVector3f{{{inf, inf, inf}}};
  Max = TVector3f{{{-inf, -inf, -inf}}};
  for (int i = 0; i < Count(); ++i) {
    const TVector4f& c = Items(i)->AsVector();
    for (int k = 0; k < 3; ++k) {
      Min.V[k] = std::min(Min.V[k], c.V[k]);
      Max.V[k] = std::max(Max.V[k], c.V[k]);
    }
  }
}

void TGLNodes::Translate(const TVector3f& Tv) {
  for (int i = 0; i < Count(); ++i) {
    // Writing through the address bypasses the setters, so the list is notified once after the
    // loop and not per node. W stays untouched.
    float* c = Items(i)->AsAddress();
    for (int k = 0; k < 3; ++k) c[k] += Tv.V[k];
  }
  NotifyChange();
}

// Scales about the origin and not about the barycentre: a factor of 2 moves (3, 0, 0) to (6, 0,
// 0).
void TGLNodes::Scale(const TVector3f& Fv) {
  for (int i = 0; i < Count(); ++i) {
    float* c = Items(i)->AsAddress();
    for (int k = 0; k < 3; ++k) c[k] *= Fv.V[k];
  }
  NotifyChange();
}

void TGLNodes::Scale(float F) { Scale(TVector3f{{{F, F, F}}}); }

namespace nodes_geometry {

// Turns every node in the plane of components a and b: a' = c·a + s·b,
// b' = c·b − s·a.
void RotateNodesInPlane(const TGLNodes& nodes, float angle, int a, int b) {
  const double radians = angle * kDegToRad;
  const double s = std::sin(radians);
  const double c = std::cos(radians);
  for (int i = 0; i < nodes.Count(); ++i) {
    float* v = nodes.Items(i)->AsAddress();
    // Both old values are read before either is written, since each new component needs both of
    // them.
    const double va = v[a];
    const double vb = v[b];
    v[a] = float(c * va + s * vb);
    v[b] = float(c * vb - s * va);
  }
}

}  // namespace nodes_geometry

void TGLNodes::RotateAroundX(float Angle) {
  nodes_geometry::RotateNodesInPlane(*this, Angle, 1, 2);
  NotifyChange();
}

// For 90 degrees x' = z and z' = -x, so (0, 0, 1) goes to (1, 0, 0).
void TGLNodes::RotateAroundY(float Angle) {
  nodes_geometry::RotateNodesInPlane(*this, Angle, 0, 2);
  NotifyChange();
}

// Passing y before x puts the minus sign on x: 90 degrees takes (1, 0, 0) to (0, 1, 0).
void TGLNodes::RotateAroundZ(float Angle) {
  // y' = c·y + s·x, x' = c·x − s·y.
  nodes_geometry::RotateNodesInPlane(*this, Angle, 1, 0);
  NotifyChange();
}

// The coordinates are split into one array per axis, as the spline takes them. The fourth array is
// nullptr, so W plays no part in the curve.
std::unique_ptr<TCubicSpline> TGLNodes::CreateNewCubicSpline() const {
  const int n = Count();
  const size_t size = static_cast<size_t>(n);
  std::vector<float> x(size), y(size), z(size);
  for (int i = 0; i < n; ++i) {
    const TVector4f& c = Items(i)->AsVector();
    x[size_t(i)] = c.X;
    y[size_t(i)] = c.Y;
    z[size_t(i)] = c.Z;
  }
  return std::make_unique<TCubicSpline>(x.data(), y.data(), z.data(), nullptr, n);
}

void TGLNodes::RenderTesselatedPolygon(bool ATextured, const TVector3f* ANormal, int ASplineDivisions,
                                       bool AInvertNormals) {
  const int n = Count();
  if (n < 3) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLMultitextureCoordinator* coordinator = ATextured ? ThreadMultitextureCoordinator() : nullptr;
  TTessellationOutcome outcome;
  {
    // Filled whole before the tessellator sees an address in it.
    std::vector<TVector3f> vertices;
    // Three nodes with 4 divisions give 4 * 2 + 1 = 9 points at the parameters 0, 0.25 and so on
    // up to 2. The + 1 keeps the last node.
    if (ASplineDivisions > 1) {
      const std::unique_ptr<TCubicSpline> spline = CreateNewCubicSpline();
      // In 64 bits: a large division count asks for too much memory rather
      // than overflowing.
      const int64_t points = int64_t{ASplineDivisions} * (n - 1) + 1;
      vertices.reserve(size_t(points));
      for (int64_t k = 0; k < points; ++k)
        vertices.push_back(spline->SplineAffineVector(float(k) / float(ASplineDivisions)));
    } else {
      vertices.reserve(size_t(n));
      for (int i = 0; i < n; ++i) vertices.push_back(Items(i)->AsAffineVector());
    }
    // Reversing the order flips the winding of the contour. A normal passed in ANormal is still
    // sent as given.
    if (AInvertNormals) std::reverse(vertices.begin(), vertices.end());

    TGLUTessellator tess;
    tess.OnBegin = [&gl](GLenum type) { gl.Begin(type); };
    // data is the address handed to tess.Vertex below. Its first two floats serve as the texture
    // coordinate, which has to be set before the vertex it belongs to.
    tess.OnVertex = [&gl, coordinator](void* data) {
      const auto* v = static_cast<const GLfloat*>(data);
      if (coordinator != nullptr) coordinator->TexCoord2fv(v);
      gl.Vertex3fv(v);
    };
    tess.OnEnd = [&gl] { gl.End(); };
    if (ANormal != nullptr) {
      gl.Normal3fv(ANormal->V);
      tess.SetNormal(*ANormal);
    }
    tess.BeginPolygon();
    tess.BeginContour();
    for (TVector3f& v : vertices) tess.Vertex(v, &v);
    tess.EndContour();
    // GLU may hold back its callbacks until the polygon is complete, so the vertices must stay
    // alive up to here.
    tess.EndPolygon();
    outcome = tess.Outcome();
  }
  outcome.RaiseIfFailed(": ", "nodes", __LINE__);
}

void TGLNodes::NotifyChange() {
  if (UpdateCount() != 0) return;
  if (auto* owner = dynamic_cast<TGLUpdateAbleComponent*>(GetOwner())) owner->NotifyChange(this);
}

void TGLNodes::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  // Tells a running EndUpdate that the batch has been reported already.
  FUpdated = true;
  NotifyChange();
}

void TGLNodes::EndUpdate() {
  // The collection's EndUpdate already reports the batch through Update when
  // the count reaches 0; the list notifies itself only if it did not.
  FUpdated = false;
  TOwnedCollection::EndUpdate();
  // With nested brackets the inner close leaves UpdateCount above 0, so the notification waits for
  // the outermost one.
  if (UpdateCount() == 0 && !FUpdated) NotifyChange();
}

// ---- Registration -------------------------------------------------------------------------

namespace nodes_geometry {

// A coordinate is stored only when it is not 0 (so -0 is not stored either).
TPublishedProperty Coordinate(const char* name, float (TGLNode::*get)() const, void (TGLNode::*set)(float),
                              bool (TGLNode::*stored)() const) {
  TPublishedProperty p = published::Single<TGLNode>(name, get, set, 0.0f);
  p.Stored = [stored](TObject& o) { return (published::As<TGLNode>(o).*stored)(); };
  return p;
}

}  // namespace nodes_geometry

void NodesUnitInitialization() {
  static std::once_flag once;
  // Repeated calls declare the properties a single time. If the declaration throws, the flag stays
  // unset and the next call tries again.
  std::call_once(once, [] {
    namespace ng = nodes_geometry;
    DeclarePublishedProperties(TGLNode::StaticClass(),
                               {ng::Coordinate("X", &TGLNode::X, &TGLNode::SetX, &TGLNode::StoredX),
                                ng::Coordinate("Y", &TGLNode::Y, &TGLNode::SetY, &TGLNode::StoredY),
                                ng::Coordinate("Z", &TGLNode::Z, &TGLNode::SetZ, &TGLNode::StoredZ)});
  });
}
