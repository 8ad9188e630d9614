/*
 * Turns a set of node contours into a filled flat shape in two GLU tessellation passes. The first,
 * run when Outline() finds nothing cached, merges the contours' points into boundary loops; the
 * second, run by RenderOutline for a requested face, fills those loops and sends the primitives to
 * OpenGL. A node change climbs from the node list through its contour and the contour collection
 * to DiscardOutline, which drops the cached loops so that the next read computes them anew. Points
 * that GLU reaches by pointer stay in a pool or in the outline's lists until the polygon has
 * ended.
 */
#include "scene3d/multi_polygon.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/class_registry.h"
#include "engine3d/coordinates.h"
#include "engine3d/gl_context.h"
#include "engine3d/published_properties.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/sys_utils.h"
#include "scene3d/glu_tessellator.h"
#include "scene3d/scene_classes.h"
#include "scene3d/streamed_limits.h"

#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <mutex>

// ---- TVectorPool ------------------------------------------------------------------

TVectorPool::TVectorPool(int APageSize, int AEntrySize) : FEntrySize(AEntrySize), FPageSize(APageSize) {
  if (APageSize <= 0 || AEntrySize <= 0) RaiseAssertion("Assertion failure", "multi_polygon", __LINE__);
  // Both factors are widened before the multiplication, so a large page is not computed in int.
  FArrSize = size_t(APageSize) * size_t(AEntrySize);
  FPages.push_back(std::make_unique<std::byte[]>(FArrSize));
  FAktArray = FPages.back().get();
}

TVectorPool::~TVectorPool() = default;

// Hands out the entries of the current page in order and opens a new page once FPageSize are used.
// Growing FPages moves only the owning pointers, not the pages, so addresses given out earlier
// stay valid. Single entries cannot be returned; the memory goes with the pool.
void TVectorPool::GetNewVector(void*& P) {
  if (FUsedEntries >= FPageSize) {
    FPages.push_back(std::make_unique<std::byte[]>(FArrSize));
    FAktArray = FPages.back().get();
    FUsedEntries = 0;
  }
  P = FAktArray + size_t(FUsedEntries) * size_t(FEntrySize);
  ++FUsedEntries;
}

// ---- TPolygonList -----------------------------------------------------------------

TPolygonList::~TPolygonList() { Clean(); }

// The class record is a local static, built on first use, so the parent's record exists before
// this one refers to it, whatever the order in which units are initialised.
const TPersistentObjectClass& TPolygonList::StaticClass() {
  static const TPersistentObjectClass info("TPolygonList", &TPersistentObjectList::StaticClass(),
                                           &TPersistentObjectClass::Construct<TPolygonList>);
  return info;
}

void TPolygonList::Add() {
  auto loop = std::make_unique<TAffineVectorList>();
  // The loop stays in the unique_ptr until the list has taken it, so an exception while the list
  // grows frees it; release() then leaves the list as sole owner.
  TPersistentObjectList::Add(loop.get());
  FAktList = loop.release();
}

// ---- TGLContourNodes --------------------------------------------------------------

const TGLNodesClass& TGLContourNodes::StaticClass() {
  static const TGLNodesClass info("TGLContourNodes", &TGLNodes::StaticClass(),
                                  &TGLNodesClass::Construct<TGLContourNodes>);
  return info;
}

// Inside an update bracket nothing is passed on. Outside one, the owning contour reports the
// change to its collection, which is how an edited node reaches DiscardOutline.
void TGLContourNodes::NotifyChange() {
  if (UpdateCount() != 0) return;
  if (auto* contour = dynamic_cast<TGLContour*>(GetOwner())) contour->MarkChanged();
}

// ---- TGLContour -------------------------------------------------------------------

TGLContour::TGLContour(TCollection* ACollection)
    : TCollectionItem(ACollection), FNodes(std::make_unique<TGLContourNodes>(this)) {}

TGLContour::~TGLContour() = default;

const TCollectionItemClass& TGLContour::StaticClass() {
  static const TCollectionItemClass info("TGLContour", &TCollectionItem::StaticClass(),
                                         &TCollectionItemClass::Construct<TGLContour>);
  return info;
}

void TGLContour::Assign(TPersistent* Source) {
  if (auto* contour = dynamic_cast<TGLContour*>(Source)) {
    // Assigning a contour to itself ends here, before the nodes would be assigned from themselves.
    if (contour == this) return;
    FNodes->Assign(contour->FNodes.get());
    // The fields are written directly instead of through the setters, so the single Changed below
    // covers them together.
    FDivision = contour->FDivision;
    FSplineMode = contour->FSplineMode;
    FDescription = contour->FDescription;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

QString TGLContour::DisplayName() const {
  if (!FDescription.isEmpty()) return FDescription;
  return Format(QStringLiteral("GLContour: %d nodes"), {FNodes->Count()});
}

void TGLContour::SetNodes(TGLContourNodes* Value) {
  FNodes->Assign(Value);
  Changed(false);
}

void TGLContour::SetDivision(int Value) {
  // Clamped before the comparison, so setting 0 on a contour that already has 1 counts as no
  // change and keeps the outline.
  const int division = Value <= 0 ? 1 : Value;
  if (division == FDivision) return;
  FDivision = division;
  Changed(false);
}

void TGLContour::SetSplineMode(TLineSplineMode Value) {
  if (Value == FSplineMode) return;
  FSplineMode = Value;
  Changed(false);
}

// Every mode other than lsmLines gives the same cubic spline here. Each stretch between two nodes
// is cut into FDivision steps and the last node is added: 3 nodes with a division of 10 give 10 x
// 2 + 1 = 21 points, at parameters 0, 0.1 and so on up to 2.
std::vector<TVector3f> TGLContour::Points() const {
  const int n = FNodes->Count();
  std::vector<TVector3f> points;
  if (FSplineMode == lsmLines || FDivision < 2) {
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) points.push_back(FNodes->Items(i)->AsAffineVector());
    return points;
  }
  // Without nodes the count below would be negative (1 - 10 = -9 for a division of 10) and turn
  // into a huge size in reserve.
  if (n == 0) return points;
  const std::unique_ptr<TCubicSpline> spline = FNodes->CreateNewCubicSpline();
  // In 64 bits: a large division count asks for too much memory rather than
  // overflowing.
  const int64_t count = int64_t{FDivision} * (n - 1) + 1;
  points.reserve(size_t(count));
  // The parameter is derived from k each time rather than summed up, so rounding errors do not
  // build up and the last point falls on the last node.
  for (int64_t k = 0; k < count; ++k) points.push_back(spline->SplineAffineVector(float(k) / float(FDivision)));
  return points;
}

// ---- TGLContours ------------------------------------------------------------------

TGLContours::TGLContours(TObject* AOwner) : TNotifyCollection(AOwner, TGLContour::StaticClass()) {}

const TClassInfo& TGLContours::StaticClass() {
  static const TClassInfo info("TGLContours", &TNotifyCollection::StaticClass());
  return info;
}

void TGLContours::GetExtents(TVector3f& min, TVector3f& max) const {
  // The limits start inverted so that the first real extent replaces them on every axis. The nodes
  // are measured here, not the points of Points().
  min = TVector3f{{{1e30f, 1e30f, 1e30f}}};
  max = TVector3f{{{-1e30f, -1e30f, -1e30f}}};
  for (int i = 0; i < Count(); ++i) {
    TVector3f lo, hi;
    Items(i)->Nodes()->GetExtents(lo, hi);
    for (int k = 0; k < 3; ++k) {
      min.V[k] = std::min(min.V[k], lo.V[k]);
      max.V[k] = std::max(max.V[k], hi.V[k]);
    }
  }
}

// ---- TMultiPolygonBase ------------------------------------------------------------

TMultiPolygonBase::TMultiPolygonBase(TComponent* AOwner)
    : TGLStageObject(AOwner), FContours(std::make_unique<TGLContours>(this)) {
  FContours->OnNotifyChange = [this](TObject*) { DiscardOutline(); };
}

TMultiPolygonBase::~TMultiPolygonBase() = default;

const TGLSceneObjectClass& TMultiPolygonBase::StaticClass() {
  static const TGLSceneObjectClass info("TMultiPolygonBase", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TMultiPolygonBase>);
  return info;
}

void TMultiPolygonBase::Assign(TObject* Source) {
  // Only the contours depend on the source being another multi-polygon; the inherited assignment
  // below runs for any source.
  if (auto* source = dynamic_cast<TMultiPolygonBase*>(Source); source != nullptr && source != this)
    FContours->Assign(source->FContours.get());
  TGLStageObject::Assign(Source);
}

void TMultiPolygonBase::SetContours(TGLContours* Value) { FContours->Assign(Value); }

// The returned list belongs to this object and is freed by the next contour change, so callers
// must not keep the pointer across edits.
TPolygonList* TMultiPolygonBase::Outline() {
  if (!FOutline) ComputeOutline();
  return FOutline.get();
}

// Missing contours are created up to and including i: Path(2) on an empty object adds contours 0,
// 1 and 2. AddNode and SetPath rely on this and need no contour to be added first.
TGLContourNodes* TMultiPolygonBase::Path(int i) {
  if (i < 0) RaiseAssertion("Assertion failure", "multi_polygon", __LINE__);
  while (i >= FContours->Count()) FContours->Add();
  return FContours->Items(i)->Nodes();
}

void TMultiPolygonBase::SetPath(int i, TGLContourNodes* Value) { Path(i)->Assign(Value); }

void TMultiPolygonBase::AddNode(int i, const TGLCustomCoordinates* Coords) { Path(i)->AddNode(Coords); }

void TMultiPolygonBase::AddNode(int i, float X, float Y, float Z) { Path(i)->AddNode(X, Y, Z); }

void TMultiPolygonBase::AddNode(int i, const TVector4f& Value) { Path(i)->AddNode(Value); }

void TMultiPolygonBase::AddNode(int i, const TVector3f& Value) { Path(i)->AddNode(Value); }

void TMultiPolygonBase::StructureChanged() {
  // A negative X marks the whole cache as stale. Real dimensions are absolute values and cannot be
  // negative, so no separate flag is needed.
  FAxisAlignedDimensionsCache.X = -1;
  TGLStageObject::StructureChanged();
}

TVector4f TMultiPolygonBase::AxisAlignedDimensionsUnscaled() {
  if (FAxisAlignedDimensionsCache.X < 0) {
    TVector3f min, max;
    FContours->GetExtents(min, max);
    // The larger distance from the origin counts, not half the width: nodes from x = -3 to x = 2
    // give 3. W keeps its initial 0.
    for (int k = 0; k < 3; ++k) FAxisAlignedDimensionsCache.V[k] = std::max(std::fabs(min.V[k]), std::fabs(max.V[k]));
  }
  return FAxisAlignedDimensionsCache;
}

void TMultiPolygonBase::DiscardOutline() {
  // Dimensions read before the first drawing were taken from the old nodes.
  FAxisAlignedDimensionsCache.X = -1;
  // BuildList asks for the outline before it draws, so without one there is no drawing of these
  // contours to replace.
  if (!FOutline) return;
  // The old loops go before the structure change is announced, so a rebuild that follows cannot
  // draw them again.
  FOutline.reset();
  StructureChanged();
}

void TMultiPolygonBase::ComputeOutline() {
  auto outline = std::make_unique<TPolygonList>();
  const int contours = FContours->Count();
  if (contours == 0 || FContours->Items(0)->Nodes()->Count() < 3) {
    // An empty list is stored rather than a null pointer: Outline() would otherwise recompute on
    // each read, and its callers use the result without a null check.
    FOutline = std::move(outline);
    return;
  }
  int totalNodes = 0;
  for (int i = 0; i < contours; ++i) totalNodes += FContours->Items(i)->Nodes()->Count();

  TTessellationOutcome outcome;
  {
    // The node total is only the page size, not a limit; spline points and GLU's own vertices open
    // further pages. It is at least 3 here, which meets the pool's demand for a positive size.
    TVectorPool pool(totalNodes, int(sizeof(TVector3f)));
    auto newPoint = [&pool] {
      void* entry = nullptr;
      pool.GetNewVector(entry);
      return static_cast<TVector3f*>(entry);
    };
    TPolygonList* loops = outline.get();
    // Declared after the pool and therefore destroyed before it, while the vertices it was given
    // still exist.
    TGLUTessellator tess;
    tess.OnBegin = [loops](GLenum) { loops->Add(); };
    // The point is copied into the loop, because the pool entry behind the pointer disappears at
    // the end of this block.
    tess.OnVertex = [loops](void* data) { loops->AktList()->Add(*static_cast<const TVector3f*>(data)); };
    // GLU asks for new vertices where edges cross or points coincide; they must last as long as
    // the ones passed in.
    tess.OnNewVertex = newPoint;
    tess.SetNormal(FContoursNormal);
    // Only regions with a winding number above 0 are kept, so contour 0 has to run
    // counterclockwise around FContoursNormal. It then counts +1 inside; a later contour drawn the
    // same way is reversed to -1, and the sum of 0 is a hole. An island beside it must be drawn
    // clockwise, so that the reversal makes it +1.
    tess.SetWindingRule(GLU_TESS_WINDING_POSITIVE);
    // GLU delivers closed line loops instead of triangles, which is why OnBegin can ignore the
    // primitive type and just open a new loop.
    tess.SetBoundaryOnly(true);
    tess.BeginPolygon();
    for (int i = 0; i < contours; ++i) {
      std::vector<TVector3f> points = FContours->Items(i)->Points();
      if (i > 0) std::reverse(points.begin(), points.end());
      tess.BeginContour();
      for (const TVector3f& point : points) {
        // GLU keeps the data pointer until EndPolygon, but the points vector ends with each pass
        // of this loop, so every point gets a pool entry of its own.
        TVector3f* entry = newPoint();
        *entry = point;
        tess.Vertex(*entry, entry);
      }
      tess.EndContour();
    }
    tess.EndPolygon();
    outcome = tess.Outcome();
  }
  // A failed tessellation leaves no outline: the next read tries again.
  outcome.RaiseIfFailed(" : ", "multi_polygon", __LINE__);
  FOutline = std::move(outline);
}

// The loops come out of the first pass already oriented, outer ones counterclockwise and holes
// clockwise around the normal. They therefore go in as they are, without the reversal of later
// contours that ComputeOutline applies.
void TMultiPolygonBase::RenderOutline(bool textured, const TVector3f* normal, bool invert) {
  TPolygonList* outline = Outline();
  int totalPoints = 0;
  bool drawable = false;
  for (int i = 0; i < outline->Count(); ++i) {
    const int points = outline->GetList(i)->Count();
    totalPoints += points;
    drawable = drawable || points > 1;
  }
  // From here on there are at least two points, so the pool gets a valid page size.
  if (!drawable) return;

  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLMultitextureCoordinator* coordinator = textured ? ThreadMultitextureCoordinator() : nullptr;
  TTessellationOutcome outcome;
  {
    TVectorPool pool(totalPoints, int(sizeof(TVector3f)));
    TGLUTessellator tess;
    tess.OnBegin = [&gl](GLenum type) { gl.Begin(type); };
    tess.OnVertex = [&gl, coordinator](void* data) {
      const auto* v = static_cast<const GLfloat*>(data);
      // The texture coordinate has to come first, because glVertex takes over the attributes
      // current at that moment. The call reads the first two floats, x and y.
      if (coordinator != nullptr) coordinator->TexCoord2fv(v);
      gl.Vertex3fv(v);
    };
    tess.OnEnd = [&gl] { gl.End(); };
    tess.OnNewVertex = [&pool] {
      void* entry = nullptr;
      pool.GetNewVector(entry);
      return static_cast<TVector3f*>(entry);
    };
    if (normal != nullptr) {
      // Set once ahead of the primitives, the normal holds for every vertex of the flat face.
      gl.Normal3fv(normal->V);
      tess.SetNormal(*normal);
    }
    tess.SetWindingRule(GLU_TESS_WINDING_POSITIVE);
    tess.BeginPolygon();
    for (int i = 0; i < outline->Count(); ++i) {
      TAffineVectorList* loop = outline->GetList(i);
      TVector3f* points = loop->List();
      const int count = loop->Count();
      tess.BeginContour();
      for (int j = 0; j < count; ++j) {
        TVector3f& point = points[invert ? count - 1 - j : j];
        // The outline's own storage serves as vertex data, so the loops must not change before
        // EndPolygon; the pool here holds only the vertices GLU adds.
        tess.Vertex(point, &point);
      }
      tess.EndContour();
    }
    tess.EndPolygon();
    outcome = tess.Outcome();
  }
  // Raised after the tessellator and pool are gone; unlike in ComputeOutline, the cached outline
  // is kept.
  outcome.RaiseIfFailed(" : ", "multi_polygon", __LINE__);
}

// ---- TGLMultiPolygon --------------------------------------------------------------

const TGLSceneObjectClass& TGLMultiPolygon::StaticClass() {
  static const TGLSceneObjectClass info("TGLMultiPolygon", &TMultiPolygonBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLMultiPolygon>);
  return info;
}

void TGLMultiPolygon::Assign(TObject* Source) {
  // A source that is only a TMultiPolygonBase has no parts, so the current ones stay and just its
  // contours are taken over.
  if (auto* source = dynamic_cast<TGLMultiPolygon*>(Source)) FParts = source->FParts;
  TMultiPolygonBase::Assign(Source);
}

void TGLMultiPolygon::SetParts(TPolygonParts Value) {
  if (Value == FParts) return;
  FParts = Value;
  StructureChanged();
}

void TGLMultiPolygon::BuildList(TRenderContextInfo& /*rci*/) {
  if (Outline()->Count() == 0) return;
  if (FParts.Contains(ppTop)) RenderOutline(true, &FContoursNormal, false);
  // Normal and loop order are flipped together. Negating the normal alone would turn the winding
  // numbers negative, and the positive rule would leave the bottom face empty.
  if (FParts.Contains(ppBottom)) {
    const TVector3f down{{{-FContoursNormal.X, -FContoursNormal.Y, -FContoursNormal.Z}}};
    RenderOutline(true, &down, true);
  }
}

// ---- Registration -------------------------------------------------------------------------

namespace multi_polygon_unit {

// The defaults given here, 10, lsmLines and both parts, equal the initial values of the members in
// the class declarations; a change to one side belongs on the other too.
void DeclareMultiPolygonPublishedProperties() {
  TPublishedProperty contourNodes;
  contourNodes.Name = QStringLiteral("Nodes");
  contourNodes.Kind = pkCollection;
  // Hands out the contour's own node list, not a copy, so work on the property reaches FNodes
  // itself.
  contourNodes.Collection = [](TObject& o, bool) -> TCollection* { return published::As<TGLContour>(o).Nodes(); };
  DeclarePublishedProperties(
      TGLContour::StaticClass(),
      {published::String<TGLContour>("Description", &TGLContour::Description, &TGLContour::SetDescription),
       contourNodes,
       StreamedCount(
           published::Integer<TGLContour, int>("Division", &TGLContour::Division, &TGLContour::SetDivision, 10)),
       published::Enum<TGLContour, TLineSplineMode>(
           "SplineMode", {"lsmLines", "lsmCubicSpline", "lsmBezierSpline", "lsmNURBSCurve", "lsmSegments", "lsmLoop"},
           &TGLContour::SplineMode, &TGLContour::SetSplineMode, lsmLines)});

  TPublishedProperty contours;
  contours.Name = QStringLiteral("Contours");
  contours.Kind = pkCollection;
  contours.Collection = [](TObject& o, bool) -> TCollection* {
    return published::As<TMultiPolygonBase>(o).Contours();
  };
  DeclarePublishedProperties(TMultiPolygonBase::StaticClass(), {contours});

  DeclarePublishedProperties(
      TGLMultiPolygon::StaticClass(),
      {published::Set<TGLMultiPolygon, TPolygonPart>("Parts", {"ppTop", "ppBottom"}, &TGLMultiPolygon::Parts,
                                                     &TGLMultiPolygon::SetParts, TPolygonParts{ppTop, ppBottom})});
}

}  // namespace multi_polygon_unit

// May be called repeatedly: call_once runs the registration a single time, and if it throws, the
// next call tries again.
void MultiPolygonUnitInitialization() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The contours' points are plain nodes.
    NodesUnitInitialization();
    RegisterClass(TGLMultiPolygon::StaticClass());
    RegisterSceneClass(TGLMultiPolygon::StaticClass());
    multi_polygon_unit::DeclareMultiPolygonPublishedProperties();
  });
}
