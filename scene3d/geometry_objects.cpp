/*
 * Draws GLU-based disks, cones, cylinders, annuli and arrow lines, ray-tests the first four, and
 * registers the five classes with their published properties. Each BuildList makes a quadric for
 * that one build and emits the enabled parts; the orientation set on the quadric stays in force
 * until it is changed, so the order in which parts are drawn matters. The cone, cylinder and
 * annulus bodies are drawn by GLU along Z and turned onto local Y, while the disk and the arrow
 * keep Z. Ray tests of the upright bodies carry the ray into local space, solve for the ray
 * parameter t there and turn the chosen hit back into absolute coordinates.
 */
#include "scene3d/geometry_objects.h"

#include "engine3d/component_streams.h"
#include "engine3d/gl_context.h"
#include "engine3d/polynomials.h"
#include "engine3d/published_properties.h"
#include "engine3d/vector_geometry.h"
#include "platform/gl/glu_functions.h"
#include "scene3d/geometry_objects_internal.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_vectors.h"
#include "scene3d/streamed_limits.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <optional>

namespace geometry_objects_unit {

namespace gsv = ::scene3d_vectors;

// One quadric from the thread's GLU table, deleted on every exit; null when
// GLU could not make one.
class TQuadricHolder {
public:
  TQuadricHolder() : FGLU(ThreadGLUTable()), FQuadric(FGLU.NewQuadric()) {}
  ~TQuadricHolder() {
    // A failed creation leaves a null pointer, so there is nothing to give back to GLU.
    if (FQuadric != nullptr) FGLU.DeleteQuadric(FQuadric);
  }
  // A copy would delete the same quadric a second time.
  TQuadricHolder(const TQuadricHolder&) = delete;
  TQuadricHolder& operator=(const TQuadricHolder&) = delete;
  GLUquadric* get() const { return FQuadric; }
  TGLUEntryPoints& GLU() const { return FGLU; }

private:
  // Must stay declared before FQuadric: members are initialized in declaration order, and
  // FQuadric's initializer calls through this reference.
  TGLUEntryPoints& FGLU;
  GLUquadric* FQuadric;
};

// A matrix push popped on every exit.
class TMatrixScope {
public:
  explicit TMatrixScope(TGLExtensionsAndEntryPoints& gl) : FGL(gl) { FGL.PushMatrix(); }
  ~TMatrixScope() { FGL.PopMatrix(); }
  // A copy would pop the matrix stack once more than it was pushed.
  TMatrixScope(const TMatrixScope&) = delete;
  TMatrixScope& operator=(const TMatrixScope&) = delete;

private:
  TGLExtensionsAndEntryPoints& FGL;
};

// Draws a quadric body standing on local Y: the quadric made with the
// object's settings, the matrix pushed and turned so that GLU's Z axis runs
// along Y, popped on every exit. Nothing when GLU could not make a quadric.
template <class TDraw>
void DrawUpright(const TGLQuadricObject& object, TDraw&& draw) {
  // Declared before the matrix scope, so the matrix is popped first and the quadric deleted last,
  // also when draw throws.
  TQuadricHolder quadric;
  if (quadric.get() == nullptr) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  object.ApplyQuadricSettings(quadric.get());
  TMatrixScope matrix(gl);
  // Turning by -90 degrees about X sends (0, 0, 1) to (0, 1, 0). Inside draw a translation along Z
  // therefore moves the body along the object's Y.
  gl.Rotatef(-90, 1, 0, 0);
  draw(quadric.get(), quadric.GLU(), gl);
}

// W is 1 for the start, so that the object's translation applies to it, and 0 for the direction,
// so that it does not. With the direction normalized in local space, t is a distance in local
// units; all parts of one object are compared on this same scale.
TLocalRay LocalRay(TGLBaseSceneObject& object, const TVector4f& rayStart, const TVector4f& rayVector) {
  return TLocalRay{object.AbsoluteToLocal(gsv::WithW(rayStart, 1)),
                   gsv::Normalized(object.AbsoluteToLocal(gsv::WithW(rayVector, 0)))};
}

// The comparison is strict, so of two hits at the same t the one tested first stays. That decides
// which normal is reported where a cap meets the wall.
void KeepNearer(std::optional<THit>& best, const THit& hit) {
  if (!best || hit.t < best->t) best = hit;
}

// The sum is made in double and narrowed to float only at the end. W is 1, so the result can go
// straight into LocalToAbsolute as a point.
TVector4f PointAt(const TVector4f& s, const TVector4f& d, double t) {
  return TVector4f{{{float(s.X + t * d.X), float(s.Y + t * d.Y), float(s.Z + t * d.Z), 1}}};
}

// Solves c0 + c1*t + c2*t^2 = 0, constant term first, and returns the roots in front of the start
// in ascending order, so that callers can take the first one that suits. A ray starting 3 units
// from the axis and aimed at it, with radius 1, has c0 = 8, c1 = -6, c2 = 1 and gives 2 and 4. A
// root of exactly 0, a start on the surface, is kept.
TDoubleArray NonNegativeRoots(double c0, double c1, double c2) {
  TDoubleArray roots = SolveQuadraticEquation({c0, c1, c2});
  TDoubleArray out;
  for (double r : roots)
    if (r >= 0) out.push_back(r);
  std::sort(out.begin(), out.end());
  return out;
}

// Meets the ray with the endless cylinder x^2 + z^2 = radius^2 and keeps the nearest root whose
// height lies in bottom .. top, both ends included. Y plays no part in the equation, so the height
// has to be checked for each root.
void TestWall(const TVector4f& s, const TVector4f& d, float radius, float bottom, float top, bool inner,
              std::optional<THit>& best, bool firstMeetingOnly) {
  const double c2 = double(d.X) * d.X + double(d.Z) * d.Z;
  const double c1 = 2 * (double(s.X) * d.X + double(s.Z) * d.Z);
  const double c0 = double(s.X) * s.X + double(s.Z) * s.Z - double(radius) * radius;
  for (double t : NonNegativeRoots(c0, c1, c2)) {
    const TVector4f p = PointAt(s, d, t);
    if (p.Y < bottom || p.Y > top) {
      // With firstMeetingOnly a nearest root outside the height range ends the test. Otherwise the
      // farther root is tried, which is how a ray entering through an open end finds the far side
      // of the wall.
      if (firstMeetingOnly) return;
      continue;
    }
    const float sign = inner ? -1.0f : 1.0f;
    // On a cylinder about Y the outward direction at a point is its own x and z. The inner wall
    // negates them so that the normal points to the axis. The vector keeps the length of the
    // radius, and its W of 0 keeps the translation out when it is made absolute.
    KeepNearer(best, THit{t, p, TVector4f{{{sign * p.X, 0, sign * p.Z, 0}}}});
    return;
  }
}

// Meets the ray with the horizontal plane at level and accepts points between the two radii, the
// edges included; an inner radius of 0 tests a full disk. From s.Y = 2 with d.Y = -1, a level of
// 0.5 gives t = 1.5.
void TestEnd(const TVector4f& s, const TVector4f& d, float level, float innerRadius, float outerRadius, float normalY,
             std::optional<THit>& best) {
  // A ray parallel to the plane has no single meeting point, and the division below would be by
  // zero.
  if (d.Y == 0) return;
  const double t = (double(level) - s.Y) / d.Y;
  // Unlike the wall test, this one does not count a start lying exactly on the plane as a hit.
  if (t <= 0) return;
  const TVector4f p = PointAt(s, d, t);
  const double r2 = double(p.X) * p.X + double(p.Z) * p.Z;
  // Squared distances are compared, which saves the root and makes the sign of a radius
  // irrelevant.
  if (r2 > double(outerRadius) * outerRadius || r2 < double(innerRadius) * innerRadius) return;
  KeepNearer(best, THit{t, p, TVector4f{{{0, normalY, 0, 0}}}});
}

// Both output pointers are optional, and neither is written when there is no hit. The point has W
// = 1 and the normal W = 0, so only the point takes the object's translation.
bool ReportHit(TGLBaseSceneObject& object, const std::optional<THit>& hit, TVector4f* intersectPoint,
               TVector4f* intersectNormal) {
  if (!hit) return false;
  if (intersectPoint) *intersectPoint = object.LocalToAbsolute(hit->point);
  if (intersectNormal) *intersectNormal = object.LocalToAbsolute(hit->normal);
  return true;
}

// Gives the lowest and highest local Y of the body. For a height of 2, caTop gives -2 .. 0,
// caBottom 0 .. 2, and centring -1 .. 1. BuildList of TGLCylinder shifts its drawing by the same
// amounts, and the two must stay in step.
TAlignedSpan AlignedSpan(TCylinderAlignment alignment, float height) {
  switch (alignment) {
    case caTop: return TAlignedSpan{-height, 0};
    case caBottom: return TAlignedSpan{0, height};
    default: return TAlignedSpan{-height * 0.5f, height * 0.5f};
  }
}

// Whole degrees brought into 0 .. 359, without overflowing for huge angles.
// The hit's angle is measured in 0 .. 360, so a negative remainder would put
// a sweep starting below 0 partly out of its reach.
double WholeDegreesMod360(double angle) {
  // The fraction is cut toward zero first, and fmod keeps the sign of its argument: -30.7 becomes
  // -30 and then 330, while 370 becomes 10.
  const double r = std::fmod(std::trunc(angle), 360.0);
  return r < 0 ? r + 360 : r;
}

}  // namespace geometry_objects_unit

namespace gou = geometry_objects_unit;
namespace gsv = scene3d_vectors;

// ---- Registration -------------------------------------------------------------------------------

void GeometryObjectsUnitInitialization() {
  // The flag makes repeated calls harmless: the classes are registered and their properties
  // declared once per process, even when threads arrive together.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const TGLSceneObjectClass* c : {&TGLDisk::StaticClass(), &TGLCone::StaticClass(), &TGLCylinder::StaticClass(),
                                         &TGLAnnulus::StaticClass(), &TGLArrowLine::StaticClass()})
      RegisterSceneClass(*c);
    BasicShapesUnitInitialization();
    using std::nullopt;
    // The radii and angles pass nullopt where the counts pass a number such as 16 or 2, so only
    // the counts declare a default value here.
    DeclarePublishedProperties(
        TGLDisk::StaticClass(),
        {published::Single<TGLDisk>("StartAngle", &TGLDisk::StartAngle, &TGLDisk::SetStartAngle, nullopt),
         published::Single<TGLDisk>("SweepAngle", &TGLDisk::SweepAngle, &TGLDisk::SetSweepAngle, nullopt),
         published::Single<TGLDisk>("OuterRadius", &TGLDisk::OuterRadius, &TGLDisk::SetOuterRadius, nullopt),
         published::Single<TGLDisk>("InnerRadius", &TGLDisk::InnerRadius, &TGLDisk::SetInnerRadius, nullopt),
         StreamedCount(published::Integer<TGLDisk, int32_t>("Slices", &TGLDisk::Slices, &TGLDisk::SetSlices, 16)),
         StreamedCount(published::Integer<TGLDisk, int32_t>("Loops", &TGLDisk::Loops, &TGLDisk::SetLoops, 2))});
    using TBase = TGLCylinderBase;
    // Declared on the common base class, so the cone, cylinder, annulus and arrow declarations
    // below list only what each of them adds.
    DeclarePublishedProperties(
        TBase::StaticClass(),
        {published::Single<TBase>("BottomRadius", &TBase::BottomRadius, &TBase::SetBottomRadius, nullopt),
         StreamedCount(published::Integer<TBase, int32_t>("Slices", &TBase::Slices, &TBase::SetSlices, 16)),
         StreamedCount(published::Integer<TBase, int32_t>("Stacks", &TBase::Stacks, &TBase::SetStacks, 4)),
         StreamedCount(published::Integer<TBase, int32_t>("Loops", &TBase::Loops, &TBase::SetLoops, 1)),
         published::Single<TBase>("Height", &TBase::Height, &TBase::SetHeight, nullopt)});
    DeclarePublishedProperties(TGLCone::StaticClass(),
                               {published::Set<TGLCone, TConePart>("Parts", {"coSides", "coBottom"}, &TGLCone::Parts,
                                                                   &TGLCone::SetParts, TConeParts{coSides, coBottom})});
    DeclarePublishedProperties(
        TGLCylinder::StaticClass(),
        {published::Set<TGLCylinder, TCylinderPart>("Parts", {"cySides", "cyBottom", "cyTop"}, &TGLCylinder::Parts,
                                                    &TGLCylinder::SetParts, TCylinderParts{cySides, cyBottom, cyTop}),
         published::Single<TGLCylinder>("TopRadius", &TGLCylinder::TopRadius, &TGLCylinder::SetTopRadius, nullopt),
         published::Enum<TGLCylinder, TCylinderAlignment>("Alignment", {"caCenter", "caTop", "caBottom"},
                                                          &TGLCylinder::Alignment, &TGLCylinder::SetAlignment,
                                                          caCenter)});
    using TAnn = TGLAnnulus;
    DeclarePublishedProperties(
        TAnn::StaticClass(),
        {published::Set<TAnn, TAnnulusPart>("Parts", {"anInnerSides", "anOuterSides", "anBottom", "anTop"},
                                            &TAnn::Parts, &TAnn::SetParts,
                                            TAnnulusParts{anInnerSides, anOuterSides, anBottom, anTop}),
         published::Single<TAnn>("BottomInnerRadius", &TAnn::BottomInnerRadius, &TAnn::SetBottomInnerRadius, nullopt),
         published::Single<TAnn>("TopInnerRadius", &TAnn::TopInnerRadius, &TAnn::SetTopInnerRadius, nullopt),
         published::Single<TAnn>("TopRadius", &TAnn::TopRadius, &TAnn::SetTopRadius, nullopt)});
    using TArrow = TGLArrowLine;
    // The default set holds the line and the top arrow but not the bottom arrow.
    DeclarePublishedProperties(
        TArrow::StaticClass(),
        {published::Set<TArrow, TArrowLinePart>("Parts", {"alLine", "alTopArrow", "alBottomArrow"}, &TArrow::Parts,
                                                &TArrow::SetParts, TArrowLineParts{alLine, alTopArrow}),
         published::Single<TArrow>("TopRadius", &TArrow::TopRadius, &TArrow::SetTopRadius, nullopt),
         published::Single<TArrow>("TopArrowHeadHeight", &TArrow::TopArrowHeadHeight, &TArrow::SetTopArrowHeadHeight,
                                   nullopt),
         published::Single<TArrow>("TopArrowHeadRadius", &TArrow::TopArrowHeadRadius, &TArrow::SetTopArrowHeadRadius,
                                   nullopt),
         published::Single<TArrow>("BottomArrowHeadHeight", &TArrow::BottomArrowHeadHeight,
                                   &TArrow::SetBottomArrowHeadHeight, nullopt),
         published::Single<TArrow>("BottomArrowHeadRadius", &TArrow::BottomArrowHeadRadius,
                                   &TArrow::SetBottomArrowHeadRadius, nullopt),
         published::Enum<TArrow, TArrowHeadStackingStyle>(
             "HeadStackingStyle", {"ahssStacked", "ahssCentered", "ahssIncluded"}, &TArrow::HeadStackingStyle,
             &TArrow::SetHeadStackingStyle, ahssStacked)});
  });
}

// ---- TGLDisk ------------------------------------------------------------------------------------

const TGLSceneObjectClass& TGLDisk::StaticClass() {
  // The descriptor is built on the first call and then shared. Its constructor argument calls the
  // parent's StaticClass, so the parent's descriptor exists before this one whatever the order of
  // first use.
  static const TGLSceneObjectClass info("TGLDisk", &TGLQuadricObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLDisk>);
  return info;
}

void TGLDisk::Assign(TObject* Source) {
  // Own fields are copied only from another disk. A source of a different class, or null, fails
  // the cast and goes straight to the inherited Assign, which decides what to do with it.
  if (auto* source = dynamic_cast<TGLDisk*>(Source); source != nullptr && source != this) {
    FStartAngle = source->FStartAngle;
    FSweepAngle = source->FSweepAngle;
    FOuterRadius = source->FOuterRadius;
    FInnerRadius = source->FInnerRadius;
    FSlices = source->FSlices;
    FLoops = source->FLoops;
    StructureChanged();
  }
  TGLQuadricObject::Assign(Source);
}

TVector4f TGLDisk::AxisAlignedDimensionsUnscaled() {
  // Half extents of a disk lying in the local XY plane, with no thickness along Z. The absolute
  // value keeps a negative radius from giving a negative extent.
  const float r = std::fabs(FOuterRadius);
  return TVector4f{{{r, r, 0, 0}}};
}

void TGLDisk::BuildList(TRenderContextInfo&) {
  gou::TQuadricHolder quadric;
  if (quadric.get() == nullptr) return;
  ApplyQuadricSettings(quadric.get());
  // No matrix turn is needed: GLU lays the disk in the XY plane around Z, and that is how this
  // object stands. Inner radius, slices, loops and angles go to GLU as they are.
  quadric.GLU().PartialDisk(quadric.get(), FInnerRadius, FOuterRadius, FSlices, FLoops, FStartAngle, FSweepAngle);
}

// Finds the meeting with the disk's plane in absolute coordinates, then brings the point into
// local space, where the ring and the sector are simple to test.
bool TGLDisk::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                               TVector4f* intersectNormal) {
  // Written as a negation so that a NaN sweep is turned away together with zero and negative ones.
  if (!(FSweepAngle > 0)) return false;
  TVector4f hit{};
  if (!IntersectRayWithPlane(gsv::WithW(rayStart, 1), gsv::WithW(rayVector, 0), AbsolutePosition(), AbsoluteDirection(),
                             &hit))
    return false;
  if (intersectPoint) *intersectPoint = hit;
  const TVector4f p = AbsoluteToLocal(gsv::WithW(hit, 1));
  const double r2 = double(p.X) * p.X + double(p.Y) * p.Y;
  if (r2 < double(FInnerRadius) * FInnerRadius || r2 > double(FOuterRadius) * FOuterRadius) return false;
  // A full turn must skip the sector test: with a sweep of 360 the start and end would reduce to
  // the same degree and leave an empty range.
  if (FSweepAngle < 360) {
    double a = std::atan2(double(p.Y), double(p.X)) * 180.0 / std::numbers::pi;
    // atan2 answers in -180 .. 180; adding a turn to negative results gives the 0 .. 360 scale
    // that the sector limits use.
    if (a < 0) a += 360;
    const double s = gou::WholeDegreesMod360(FStartAngle);
    const double e = gou::WholeDegreesMod360(double(FStartAngle) + double(FSweepAngle));
    // When the sector runs past 360, its start is greater than its end and the range is split in
    // two. Start 350 with sweep 20 gives s = 350 and e = 10, so 355 and 5 are inside and 180 is
    // not. Without a wrap, start 30 with sweep 60 accepts angles between 30 and 90. The limits
    // themselves are outside.
    const bool inside = s > e ? (a > s || a < e) : (s < a && a < e);
    if (!inside) return false;
  }
  if (intersectNormal) *intersectNormal = AbsoluteDirection();
  return true;
}

void TGLDisk::SetStartAngle(float Value) { gou::SetAndChange(*this, FStartAngle, Value); }
void TGLDisk::SetSweepAngle(float Value) { gou::SetAndChange(*this, FSweepAngle, Value); }
void TGLDisk::SetOuterRadius(float Value) { gou::SetAndChange(*this, FOuterRadius, Value); }
void TGLDisk::SetInnerRadius(float Value) { gou::SetAndChange(*this, FInnerRadius, Value); }
void TGLDisk::SetSlices(int32_t Value) { gou::SetAndChange(*this, FSlices, Value); }
void TGLDisk::SetLoops(int32_t Value) { gou::SetAndChange(*this, FLoops, Value); }

// ---- TGLCylinderBase ----------------------------------------------------------------------------

const TGLSceneObjectClass& TGLCylinderBase::StaticClass() {
  static const TGLSceneObjectClass info("TGLCylinderBase", &TGLQuadricObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLCylinderBase>);
  return info;
}

void TGLCylinderBase::Assign(TObject* Source) {
  // Any class derived from the cylinder base passes this cast, so a cone can take the common
  // dimensions of a cylinder although their part sets are not exchanged.
  if (auto* source = dynamic_cast<TGLCylinderBase*>(Source); source != nullptr && source != this) {
    FBottomRadius = source->FBottomRadius;
    FSlices = source->FSlices;
    FStacks = source->FStacks;
    FLoops = source->FLoops;
    FHeight = source->FHeight;
    StructureChanged();
  }
  TGLQuadricObject::Assign(Source);
}

// Builds a closed prism around the body, centred on the origin, and lets the connectivity find the
// outline for the given parameters. The two caps are always included, whatever parts the object
// draws, because the outline needs a closed volume.
std::unique_ptr<TGLSilhouette> TGLCylinderBase::GenerateSilhouette(
    const TGLSilhouetteParameters& silhouetteParameters) {
  // Very low slice counts are raised to 5 for the silhouette only; the drawn geometry keeps
  // FSlices.
  const int32_t n = std::max(FSlices, int32_t{5});
  const float h = FHeight * 0.5f;
  const float top = GetTopRadius();
  auto ring = [&](float radius, float y, int32_t i) {
    // The last segment ends on the very points the first starts from, so
    // the prism closes without a seam of rounding apart.
    const double theta = 2 * std::numbers::pi * double(i % n) / double(n);
    // The angle starts on +Z and runs towards +X: with n = 16, i = 4 is a quarter turn and gives
    // (radius, y, 0).
    return TVector3f{{{radius * float(std::sin(theta)), y, radius * float(std::cos(theta))}}};
  };
  const TVector3f bottomCentre{{{0, -h, 0}}};
  const TVector3f topCentre{{{0, h, 0}}};
  TConnectivity connectivity(true);
  for (int32_t i = 0; i < n; ++i) {
    const TVector3f ti = ring(top, h, i), ti1 = ring(top, h, i + 1);
    const TVector3f bi = ring(FBottomRadius, -h, i), bi1 = ring(FBottomRadius, -h, i + 1);
    // Each segment adds two wall triangles and one for each cap, 64 faces for n = 16. With
    // positive radii and height all four are wound counter-clockwise seen from outside; a new or
    // changed face must keep that order so that front and back are told apart consistently.
    connectivity.AddFace(ti, bi, bi1);
    connectivity.AddFace(ti1, ti, bi1);
    connectivity.AddFace(bottomCentre, bi1, bi);
    connectivity.AddFace(ti, ti1, topCentre);
  }
  // Starts as null, so the result is an empty pointer if no silhouette is handed back; otherwise
  // the caller becomes its owner.
  TGLSilhouette* silhouette = nullptr;
  connectivity.CreateSilhouette(silhouetteParameters, silhouette, false);
  return std::unique_ptr<TGLSilhouette>(silhouette);
}

void TGLCylinderBase::SetBottomRadius(float Value) { gou::SetAndChange(*this, FBottomRadius, Value); }
void TGLCylinderBase::SetSlices(int32_t Value) { gou::SetAndChange(*this, FSlices, Value); }
void TGLCylinderBase::SetStacks(int32_t Value) { gou::SetAndChange(*this, FStacks, Value); }
void TGLCylinderBase::SetLoops(int32_t Value) {
  // Zero and negative counts are ignored and the old value stays, since GLU needs at least one
  // ring to draw a disk.
  if (Value > 0) gou::SetAndChange(*this, FLoops, Value);
}
void TGLCylinderBase::SetHeight(float Value) { gou::SetAndChange(*this, FHeight, Value); }

// ---- TGLCone ------------------------------------------------------------------------------------

const TGLSceneObjectClass& TGLCone::StaticClass() {
  static const TGLSceneObjectClass info("TGLCone", &TGLCylinderBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLCone>);
  return info;
}

void TGLCone::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLCone*>(Source); source != nullptr && source != this) {
    FParts = source->FParts;
    StructureChanged();
  }
  TGLCylinderBase::Assign(Source);
}

// Half extents: the base radius on X and Z, and half the height on Y, because the cone is centred
// on its axis.
TVector4f TGLCone::AxisAlignedDimensionsUnscaled() {
  const float r = std::fabs(FBottomRadius);
  return TVector4f{{{r, FHeight * 0.5f, r, 0}}};
}

void TGLCone::BuildList(TRenderContextInfo&) {
  gou::DrawUpright(*this, [&](GLUquadric* quadric, TGLUEntryPoints& glu, TGLExtensionsAndEntryPoints& gl) {
    // GLU starts a cylinder at Z = 0, so moving down by half the height puts the base at -h and
    // the apex at +h.
    gl.Translatef(0, 0, -FHeight * 0.5f);
    if (FParts.Contains(coSides)) glu.Cylinder(quadric, FBottomRadius, 0, FHeight, FSlices, FStacks);
    if (FParts.Contains(coBottom)) {
      // A GLU disk faces +Z, which is up here. The base has to face down, so the orientation is
      // inverted; the sides must be drawn before this, or they would be turned inside out as well.
      ApplyInvertedQuadricOrientation(quadric);
      glu.Disk(quadric, 0, FBottomRadius, FSlices, FLoops);
    }
  });
}

// Tries the base first and then the sloping side, and returns at the first hit found instead of
// collecting candidates.
bool TGLCone::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                               TVector4f* intersectNormal) {
  // The side's equation divides by the height: a flat cone has no side.
  if (FHeight == 0) return false;
  const auto [s, d] = gou::LocalRay(*this, rayStart, rayVector);
  const float h = FHeight * 0.5f;
  // For a start below the base, the base disk is met before anything else of the cone, so a hit
  // there is final. A ray that misses the disk can still reach the side.
  if (FParts.Contains(coBottom) && s.Y < -h) {
    std::optional<gou::THit> base;
    gou::TestEnd(s, d, -h, 0, FBottomRadius, -1, base);
    if (base) {
      if (intersectPoint) *intersectPoint = LocalToAbsolute(base->point);
      if (intersectNormal) *intersectNormal = gsv::Scaled(AbsoluteUp(), -1);
      return true;
    }
  }
  if (!FParts.Contains(coSides)) return false;
  // The side satisfies x^2 + z^2 = k * (y - h)^2, with k the squared ratio of radius to height and
  // the apex at y = h. With radius 1 and height 2, k is 0.25; at the base y - h is -2, which gives
  // back a squared radius of 1.
  const double k = double(FBottomRadius) * FBottomRadius / (double(FHeight) * FHeight);
  const double yo = double(s.Y) - h;
  const double c2 = double(d.X) * d.X + double(d.Z) * d.Z - k * d.Y * d.Y;
  const double c1 = 2 * (double(s.X) * d.X + double(s.Z) * d.Z - k * yo * d.Y);
  const double c0 = double(s.X) * s.X + double(s.Z) * s.Z - k * yo * yo;
  for (double t : gou::NonNegativeRoots(c0, c1, c2)) {
    const TVector4f p = gou::PointAt(s, d, t);
    // The equation describes a double cone without ends. This drops the mirrored half above the
    // apex and everything below the base; the next root is then tried.
    if (!(p.Y > -h && p.Y < h)) continue;
    // The gradient of the side's equation gives the normal. With k = 0.25 and h = 1, the point
    // (0.5, 0, 0) gives (0.5, 0.25, 0) before normalizing: outward and slightly up.
    const TVector4f n = gsv::Normalized(TVector4f{{{p.X, float(-k * (double(p.Y) - h)), p.Z, 0}}});
    if (intersectPoint) *intersectPoint = LocalToAbsolute(p);
    if (intersectNormal) *intersectNormal = LocalToAbsolute(n);
    return true;
  }
  return false;
}

void TGLCone::SetParts(TConeParts Value) { gou::SetAndChange(*this, FParts, Value); }

// ---- TGLCylinder --------------------------------------------------------------------------------

const TGLSceneObjectClass& TGLCylinder::StaticClass() {
  static const TGLSceneObjectClass info("TGLCylinder", &TGLCylinderBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLCylinder>);
  return info;
}

void TGLCylinder::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLCylinder*>(Source); source != nullptr && source != this) {
    FParts = source->FParts;
    FTopRadius = source->FTopRadius;
    FAlignment = source->FAlignment;
    StructureChanged();
  }
  TGLCylinderBase::Assign(Source);
}

TVector4f TGLCylinder::AxisAlignedDimensionsUnscaled() {
  // The wider of the two ends sets the extent on X and Z.
  const float r = std::max(std::fabs(FBottomRadius), std::fabs(FTopRadius));
  return TVector4f{{{r, FHeight * 0.5f, r, 0}}};
}

void TGLCylinder::BuildList(TRenderContextInfo&) {
  gou::DrawUpright(*this, [&](GLUquadric* quadric, TGLUEntryPoints& glu, TGLExtensionsAndEntryPoints& gl) {
    // Moves the start of the GLU cylinder so that the origin falls on the top, the bottom or the
    // middle of the body, matching AlignedSpan.
    switch (FAlignment) {
      case caTop: gl.Translatef(0, 0, -FHeight); break;
      case caBottom: gl.Translatef(0, 0, 0); break;
      case caCenter: gl.Translatef(0, 0, -FHeight * 0.5f); break;
    }
    if (FParts.Contains(cySides)) glu.Cylinder(quadric, FBottomRadius, FTopRadius, FHeight, FSlices, FStacks);
    if (FParts.Contains(cyTop)) {
      // The push keeps the shift to the top local to this disk; after the pop the bottom disk is
      // drawn at the base again.
      gou::TMatrixScope topMatrix(gl);
      gl.Translatef(0, 0, FHeight);
      glu.Disk(quadric, 0, FTopRadius, FSlices, FLoops);
    }
    if (FParts.Contains(cyBottom)) {
      // Comes last because the inversion stays on the quadric: the sides and the top need the
      // normal orientation.
      ApplyInvertedQuadricOrientation(quadric);
      glu.Disk(quadric, 0, FBottomRadius, FSlices, FLoops);
    }
  });
}

bool TGLCylinder::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                                   TVector4f* intersectNormal) {
  const auto [s, d] = gou::LocalRay(*this, rayStart, rayVector);
  const auto [bottom, top] = gou::AlignedSpan(FAlignment, FHeight);
  // A level ray above or below the body can meet neither the ends nor the wall.
  if (d.Y == 0 && (s.Y < bottom || s.Y > top)) return false;
  // Every enabled part offers its hit and the smallest t wins, so the order of the tests matters
  // only for ties.
  std::optional<gou::THit> best;
  if (FParts.Contains(cyTop)) gou::TestEnd(s, d, top, 0, FTopRadius, 1, best);
  if (FParts.Contains(cyBottom)) gou::TestEnd(s, d, bottom, 0, FTopRadius, -1, best);
  if (FParts.Contains(cySides)) gou::TestWall(s, d, FTopRadius, bottom, top, false, best);
  return gou::ReportHit(*this, best, intersectPoint, intersectNormal);
}

void TGLCylinder::Align(const TVector4f& startPoint, const TVector4f& endPoint) {
  gou::AlignBetween(*this, startPoint, endPoint);
}

void TGLCylinder::Align(TGLBaseSceneObject* startObj, TGLBaseSceneObject* endObj) {
  // Both objects are dereferenced, so neither may be null.
  Align(startObj->AbsolutePosition(), endObj->AbsolutePosition());
}

void TGLCylinder::Align(const TVector3f& startPoint, const TVector3f& endPoint) {
  // W is 1 because these are positions, not directions.
  Align(gsv::Hmg(startPoint, 1), gsv::Hmg(endPoint, 1));
}

void TGLCylinder::SetParts(TCylinderParts Value) { gou::SetAndChange(*this, FParts, Value); }
void TGLCylinder::SetTopRadius(float Value) { gou::SetAndChange(*this, FTopRadius, Value); }
void TGLCylinder::SetAlignment(TCylinderAlignment Value) { gou::SetAndChange(*this, FAlignment, Value); }

// ---- TGLAnnulus ---------------------------------------------------------------------------------

const TGLSceneObjectClass& TGLAnnulus::StaticClass() {
  static const TGLSceneObjectClass info("TGLAnnulus", &TGLCylinderBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLAnnulus>);
  return info;
}

void TGLAnnulus::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLAnnulus*>(Source); source != nullptr && source != this) {
    FParts = source->FParts;
    FBottomInnerRadius = source->FBottomInnerRadius;
    FTopInnerRadius = source->FTopInnerRadius;
    FTopRadius = source->FTopRadius;
    StructureChanged();
  }
  TGLCylinderBase::Assign(Source);
}

TVector4f TGLAnnulus::AxisAlignedDimensionsUnscaled() {
  const float r = std::max(std::fabs(FBottomRadius), std::fabs(FTopRadius));
  return TVector4f{{{r, FHeight * 0.5f, r, 0}}};
}

void TGLAnnulus::BuildList(TRenderContextInfo&) {
  gou::DrawUpright(*this, [&](GLUquadric* quadric, TGLUEntryPoints& glu, TGLExtensionsAndEntryPoints& gl) {
    gl.Translatef(0, 0, -FHeight * 0.5f);
    if (FParts.Contains(anOuterSides)) glu.Cylinder(quadric, FBottomRadius, FTopRadius, FHeight, FSlices, FStacks);
    // The top ring is drawn before the inversion below, as it faces up like an ordinary GLU disk.
    if (FParts.Contains(anTop)) {
      gou::TMatrixScope topMatrix(gl);
      gl.Translatef(0, 0, FHeight);
      glu.Disk(quadric, FTopInnerRadius, FTopRadius, FSlices, FLoops);
    }
    // The bottom ring faces down and the inner wall faces the axis, so both need the inverted
    // orientation and share a single switch. Parts with normal orientation must stay above this
    // block.
    if (FParts.Contains(anBottom) || FParts.Contains(anInnerSides)) {
      ApplyInvertedQuadricOrientation(quadric);
      if (FParts.Contains(anBottom)) glu.Disk(quadric, FBottomInnerRadius, FBottomRadius, FSlices, FLoops);
      if (FParts.Contains(anInnerSides))
        glu.Cylinder(quadric, FBottomInnerRadius, FTopInnerRadius, FHeight, FSlices, FStacks);
    }
  });
}

bool TGLAnnulus::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                                  TVector4f* intersectNormal) {
  const auto [s, d] = gou::LocalRay(*this, rayStart, rayVector);
  const float h = FHeight * 0.5f;
  // As for the cylinder, a level ray outside the height range is settled without solving any
  // equation.
  if (d.Y == 0 && (s.Y < -h || s.Y > h)) return false;
  std::optional<gou::THit> best;
  if (FParts.Contains(anTop)) gou::TestEnd(s, d, h, FTopInnerRadius, FTopRadius, 1, best);
  if (FParts.Contains(anBottom)) gou::TestEnd(s, d, -h, FTopInnerRadius, FTopRadius, -1, best);
  if (FParts.Contains(anOuterSides)) gou::TestWall(s, d, FTopRadius, -h, h, false, best);
  // Passing true for inner turns the normal towards the axis, the side from which this wall is
  // seen.
  if (FParts.Contains(anInnerSides)) gou::TestWall(s, d, FTopInnerRadius, -h, h, true, best);
  return gou::ReportHit(*this, best, intersectPoint, intersectNormal);
}

void TGLAnnulus::SetParts(TAnnulusParts Value) { gou::SetAndChange(*this, FParts, Value); }
void TGLAnnulus::SetBottomInnerRadius(float Value) { gou::SetAndChange(*this, FBottomInnerRadius, Value); }
void TGLAnnulus::SetTopInnerRadius(float Value) { gou::SetAndChange(*this, FTopInnerRadius, Value); }
void TGLAnnulus::SetTopRadius(float Value) { gou::SetAndChange(*this, FTopRadius, Value); }

// ---- TGLArrowLine -------------------------------------------------------------------------------

TGLArrowLine::TGLArrowLine(TComponent* AOwner) : TGLCylinderBase(AOwner) { SetBottomRadius(0.1f); }

const TGLSceneObjectClass& TGLArrowLine::StaticClass() {
  static const TGLSceneObjectClass info("TGLArrowLine", &TGLCylinderBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLArrowLine>);
  return info;
}

void TGLArrowLine::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLArrowLine*>(Source); source != nullptr && source != this) {
    FParts = source->FParts;
    FTopRadius = source->FTopRadius;
    fTopArrowHeadHeight = source->fTopArrowHeadHeight;
    fTopArrowHeadRadius = source->fTopArrowHeadRadius;
    fBottomArrowHeadHeight = source->fBottomArrowHeadHeight;
    fBottomArrowHeadRadius = source->fBottomArrowHeadRadius;
    FHeadStackingStyle = source->FHeadStackingStyle;
    StructureChanged();
  }
  TGLCylinderBase::Assign(Source);
}

// Draws along local Z without the turn to Y that the other bodies use: first the heads, then the
// line in whatever length they leave.
void TGLArrowLine::BuildList(TRenderContextInfo&) {
  gou::TQuadricHolder quadric;
  if (quadric.get() == nullptr) return;
  TGLUEntryPoints& glu = quadric.GLU();
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  ApplyQuadricSettings(quadric.get());
  // The share of a head's height that lies inside FHeight. With height 2 and a top head of 0.5,
  // stacked puts the head at 1 .. 1.5 and keeps a line of 2, centred gives 0.75 .. 1.25 and 1.75,
  // and included gives 0.5 .. 1 and 1.5.
  const float k = FHeadStackingStyle == ahssIncluded ? 1.0f : FHeadStackingStyle == ahssCentered ? 0.5f : 0.0f;
  const bool line = FParts.Contains(alLine);
  float length = FHeight;
  float z0 = -FHeight * 0.5f;
  if (FParts.Contains(alTopArrow)) {
    length -= fTopArrowHeadHeight * k;
    gou::TMatrixScope matrix(gl);
    gl.Translatef(0, 0, FHeight * 0.5f - fTopArrowHeadHeight * k);
    glu.Cylinder(quadric.get(), fTopArrowHeadRadius, 0, fTopArrowHeadHeight, FSlices, FStacks);
    ApplyInvertedQuadricOrientation(quadric.get());
    // Closes the back of the head, which faces away from the tip and so needs the inverted
    // orientation. When the line is drawn, the disk leaves a hole of the line's radius where the
    // line joins.
    glu.Disk(quadric.get(), line ? FTopRadius : 0, fTopArrowHeadRadius, FSlices, FLoops);
  }
  if (FParts.Contains(alBottomArrow)) {
    length -= fBottomArrowHeadHeight * k;
    // A head reaching into the body at the bottom shortens the line and also raises its start.
    // With height 2 and two included heads of 0.5, the line starts at -0.5 and is 1 long.
    z0 += fBottomArrowHeadHeight * k;
    gou::TMatrixScope matrix(gl);
    // Half a turn about X makes +Z point down, so the bottom head can be built with the same steps
    // as the top one.
    gl.Rotatef(180, 1, 0, 0);
    gl.Translatef(0, 0, FHeight * 0.5f - fBottomArrowHeadHeight * k);
    // The top head may have left the quadric inverted, so the normal orientation is set again
    // before the cone.
    ApplyQuadricOrientation(quadric.get());
    glu.Cylinder(quadric.get(), fBottomArrowHeadRadius, 0, fBottomArrowHeadHeight, FSlices, FStacks);
    ApplyInvertedQuadricOrientation(quadric.get());
    glu.Disk(quadric.get(), line ? FBottomRadius : 0, fBottomArrowHeadRadius, FSlices, FLoops);
  }
  // Heads that take up the whole height leave no line: two included heads of 1 on a height of 2
  // bring the length to 0.
  if (length > 0 && line) {
    gou::TMatrixScope matrix(gl);
    gl.Translatef(0, 0, z0);
    // Needed again here, because either head ends with the inverted orientation.
    ApplyQuadricOrientation(quadric.get());
    glu.Cylinder(quadric.get(), FBottomRadius, FTopRadius, length, FSlices, FStacks);
    // An end gets a flat cap only where no head closes it. The top cap comes before the bottom
    // one, which inverts the orientation.
    if (!FParts.Contains(alTopArrow)) {
      gou::TMatrixScope topMatrix(gl);
      gl.Translatef(0, 0, length);
      glu.Disk(quadric.get(), 0, FTopRadius, FSlices, FLoops);
    }
    if (!FParts.Contains(alBottomArrow)) {
      ApplyInvertedQuadricOrientation(quadric.get());
      glu.Disk(quadric.get(), 0, FBottomRadius, FSlices, FLoops);
    }
  }
}

void TGLArrowLine::SetParts(TArrowLineParts Value) { gou::SetAndChange(*this, FParts, Value); }
void TGLArrowLine::SetTopRadius(float Value) { gou::SetAndChange(*this, FTopRadius, Value); }
void TGLArrowLine::SetTopArrowHeadHeight(float Value) { gou::SetAndChange(*this, fTopArrowHeadHeight, Value); }
void TGLArrowLine::SetTopArrowHeadRadius(float Value) { gou::SetAndChange(*this, fTopArrowHeadRadius, Value); }
void TGLArrowLine::SetBottomArrowHeadHeight(float Value) { gou::SetAndChange(*this, fBottomArrowHeadHeight, Value); }
void TGLArrowLine::SetBottomArrowHeadRadius(float Value) { gou::SetAndChange(*this, fBottomArrowHeadRadius, Value); }
void TGLArrowLine::SetHeadStackingStyle(TArrowHeadStackingStyle Value) {
  gou::SetAndChange(*this, FHeadStackingStyle, Value);
}
