/*
 * Draws a cube, a sphere and a superellipsoid in immediate-mode OpenGL, answers ray hits and
 * shadow outlines for the cube and sphere, and holds the node list and spline settings that
 * polygon shapes build on. A setter that receives a new value stores it and calls
 * StructureChanged; BuildList later reads the fields and sends the vertices in local coordinates.
 * The sphere and the superellipsoid share one mesh routine, BuildSegments, and differ in the
 * surface function they hand to it. Ray tests move the ray into local space, solve there and move
 * the hit back. BasicShapesUnitInitialization registers the drawable classes and describes their
 * streamed properties, whose values go through the same setters.
 */
#include "scene3d/basic_shapes.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/component_streams.h"
#include "engine3d/coordinates.h"
#include "engine3d/gl_context.h"
#include "engine3d/published_properties.h"
#include "engine3d/state_cache.h"
#include "engine3d/vector_geometry.h"
#include "platform/gl/glu_functions.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/streams.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_vectors.h"
#include "scene3d/streamed_limits.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

namespace basic_shapes_unit {

// Reported along with the line number when SetStart or SetStop rejects a longitude.
constexpr const char* kUnit = "objects";

TVector3f V3(float x, float y, float z) { return TVector3f{{{x, y, z}}}; }

// One face of the cube: its normal, tangent and binormal and the five
// distinct corners of its two triangles (the third is sent twice), each with
// its texture coordinate; nd = +1 outwards, -1 inwards.
struct TCubeFace {
  // Tells BuildList and GenerateSilhouette which entry of FParts switches this face on.
  TCubePart part;
  TVector3f normal, tangent, binormal;
  // Paired with corner by index, so tex[i] must be sent before corner[i].
  TTexPoint tex[5];
  // Entry 4 repeats entry 0. The triangles are 0, 1, 2 and 2, 3, 4, and entries 0 to 3 alone
  // outline the face as a quad.
  TVector3f corner[5];
};

// Takes half sizes, so a cube of edge 2 passes 1. Corners 0, 2 and 4 ignore nd, while corners 1
// and 3 trade places when nd is -1, which reverses the winding along with the normal. On the front
// face with nd = 1 the path is (hw, hh), (-hw, hh), (-hw, -hh), (hw, -hh), counter-clockwise seen
// from outside; with nd = -1 it runs clockwise. A changed corner has to keep this swap, or culling
// and lighting will disagree.
std::array<TCubeFace, 6> CubeFaces(float hw, float hh, float hd, float nd) {
  return {{
      {cpFront,
       V3(0, 0, nd),
       V3(nd, 0, 0),
       V3(0, nd, 0),
       {{1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}},
       {V3(hw, hh, hd), V3(-hw * nd, hh * nd, hd), V3(-hw, -hh, hd), V3(hw * nd, -hh * nd, hd), V3(hw, hh, hd)}},
      {cpBack,
       V3(0, 0, -nd),
       V3(-nd, 0, 0),
       V3(0, nd, 0),
       {{0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {V3(hw, hh, -hd), V3(hw * nd, -hh * nd, -hd), V3(-hw, -hh, -hd), V3(-hw * nd, hh * nd, -hd),
        V3(hw, hh, -hd)}},
      {cpLeft,
       V3(-nd, 0, 0),
       V3(0, 0, nd),
       V3(0, nd, 0),
       {{1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}},
       {V3(-hw, hh, hd), V3(-hw, hh * nd, -hd * nd), V3(-hw, -hh, -hd), V3(-hw, -hh * nd, hd * nd),
        V3(-hw, hh, hd)}},
      {cpRight,
       V3(nd, 0, 0),
       V3(0, 0, -nd),
       V3(0, nd, 0),
       {{0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {V3(hw, hh, hd), V3(hw, -hh * nd, hd * nd), V3(hw, -hh, -hd), V3(hw, hh * nd, -hd * nd), V3(hw, hh, hd)}},
      {cpTop,
       V3(0, nd, 0),
       V3(nd, 0, 0),
       V3(0, 0, -nd),
       {{0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}},
       {V3(-hw, hh, -hd), V3(-hw * nd, hh, hd * nd), V3(hw, hh, hd), V3(hw * nd, hh, -hd * nd), V3(-hw, hh, -hd)}},
      {cpBottom,
       V3(0, -nd, 0),
       V3(-nd, 0, 0),
       V3(0, 0, nd),
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
       {V3(-hw, -hh, -hd), V3(hw * nd, -hh, -hd * nd), V3(hw, -hh, hd), V3(-hw * nd, -hh, hd * nd),
        V3(-hw, -hh, -hd)}},
  }};
}

// Clamped into a latitude or longitude limit.
int32_t ClampLatitude(int32_t value) { return std::clamp(value, -90, 90); }
// Both ends are kept: 360 is not folded to 0, since a full turn is stored as the range 0 to 360.
int32_t ClampLongitude(int32_t value) { return std::clamp(value, 0, 360); }

// Turns the whole-degree limits into the radians that std::sin and std::cos take; 90 becomes pi /
// 2.
constexpr float kDegToRad = std::numbers::pi_v<float> / 180;

// v - (v . n) n.
TVector3f PerpendicularPart(const TVector3f& v, const TVector3f& n) {
  // With n of length 1 the result is at right angles to n. For v = (0, 1, 0) and n = (0, 0.6,
  // 0.8), d is 0.6 and the result (0, 0.64, -0.48). It is not normalised: its length here is 0.8.
  const float d = v.X * n.X + v.Y * n.Y + v.Z * n.Z;
  return V3(v.X - d * n.X, v.Y - d * n.Y, v.Z - d * n.Z);
}

TVector3f Negated(const TVector3f& v) { return V3(-v.X, -v.Y, -v.Z); }

}  // namespace basic_shapes_unit

namespace bsu = basic_shapes_unit;
namespace bsv = scene3d_vectors;

// ---- TGLCube ------------------------------------------------------------------------------------

TGLCube::TGLCube(TComponent* AOwner) : TGLStageObject(AOwner) { FObjectStyle.Include(osDirectDraw); }

// The class record is built on the first call and then shared. Its parent's record is fetched as
// an argument, so the parent exists first whatever order the classes are asked for in.
const TGLSceneObjectClass& TGLCube::StaticClass() {
  static const TGLSceneObjectClass info("TGLCube", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLCube>);
  return info;
}

// A source of another type, or the cube itself, skips the cube's own fields but still reaches the
// base Assign.
void TGLCube::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLCube*>(Source); source != nullptr && source != this) {
    FCubeSize = source->FCubeSize;
    FParts = source->FParts;
    FNormalDirection = source->FNormalDirection;
    StructureChanged();
  }
  TGLStageObject::Assign(Source);
}

// Half extents measured from the centre: edges 2, 4, 6 give 1, 2, 3. The w of 0 marks a vector
// rather than a point.
TVector4f TGLCube::AxisAlignedDimensionsUnscaled() {
  return TVector4f{{{FCubeSize.X * 0.5f, FCubeSize.Y * 0.5f, FCubeSize.Z * 0.5f, 0}}};
}

// index must be 0 to 2, for X, Y and Z; it goes straight into the array.
void TGLCube::SetCubeSize(int index, float Value) {
  if (Value == FCubeSize.V[index]) return;
  FCubeSize.V[index] = Value;
  StructureChanged();
}

void TGLCube::SetParts(TCubeParts Value) {
  if (Value == FParts) return;
  FParts = Value;
  StructureChanged();
}

void TGLCube::SetNormalDirection(TNormalDirection Value) {
  if (Value == FNormalDirection) return;
  FNormalDirection = Value;
  StructureChanged();
}

// The size is stored as one binary block of raw floats, and only when some edge differs from 1.
void TGLCube::DefineProperties(TFiler& Filer) {
  TGLStageObject::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      QStringLiteral("CubeSize"),
      [this](TStream& stream) {
        // Read into a local first, so a short stream or a NaN or infinite edge throws while
        // FCubeSize still holds its old value.
        TVector3f size;
        stream.ReadBuffer(size.V, sizeof size.V);
        for (const float edge : size.V)
          if (!std::isfinite(edge)) throw EFilerError("Invalid property value");
        // Set as a whole rather than through SetCubeSize, which gives one StructureChanged instead
        // of up to three.
        FCubeSize = size;
        StructureChanged();
      },
      [this](TStream& stream) { stream.WriteBuffer(FCubeSize.V, sizeof FCubeSize.V); },
      FCubeSize.X != 1 || FCubeSize.Y != 1 || FCubeSize.Z != 1);
}

// Unlike the sphere, the cube leaves the GL front face alone for ndInside, because CubeFaces has
// already reversed the corner order.
void TGLCube::BuildList(TRenderContextInfo& rci) {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();
  const float nd = FNormalDirection == ndOutside ? 1.0f : -1.0f;
  // GL reports an attribute that the program lacks as -1, so starting from -1 covers both no
  // program and an unused name. The lookups have to come before Begin, as GL does not allow them
  // between Begin and End.
  GLint tangent = -1, binormal = -1;
  const GLuint program = rci.GLStates != nullptr ? rci.GLStates->CurrentProgram() : 0;
  if ((gl.ARB_shader_objects || gl.VERSION_2_0) && program != 0) {
    tangent = gl.GetAttribLocation(program, "Tangent");
    binormal = gl.GetAttribLocation(program, "Binormal");
  }
  const auto texCoord = [&](const TTexPoint& t) {
    if (coordinator) coordinator->TexCoord2f(t.S, t.T);
  };
  gl.Begin(GL_TRIANGLES);
  for (const bsu::TCubeFace& face :
       bsu::CubeFaces(FCubeSize.X * 0.5f, FCubeSize.Y * 0.5f, FCubeSize.Z * 0.5f, nd)) {
    if (!FParts.Contains(face.part)) continue;
    // GL keeps the current normal and attributes until they change, so setting them once per face
    // covers its six vertices. They must precede the vertices, since each vertex takes the values
    // current when it is sent.
    gl.Normal3f(face.normal.X, face.normal.Y, face.normal.Z);
    if (tangent >= 0) gl.VertexAttrib3f(GLuint(tangent), face.tangent.X, face.tangent.Y, face.tangent.Z);
    if (binormal >= 0) gl.VertexAttrib3f(GLuint(binormal), face.binormal.X, face.binormal.Y, face.binormal.Z);
    // Five corners become six vertices. The repeated third corner needs no second texture
    // coordinate, as the one just sent is still current.
    for (int i = 0; i < 5; ++i) {
      texCoord(face.tex[i]);
      gl.Vertex3fv(face.corner[i].V);
      // The third corner starts the second triangle too.
      if (i == 2) gl.Vertex3fv(face.corner[i].V);
    }
  }
  gl.End();
}

// Finds where the ray enters the box. A ray that starts inside reports no hit, because the planes
// it faces lie behind it. Either output pointer may be null, and neither is written on a miss.
bool TGLCube::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                               TVector4f* intersectNormal) {
  // A w of 1 lets the object's translation act on the start point; the 0 used for the direction
  // keeps translation out. The direction is normalised after the transform because scaling can
  // change its length.
  const TVector4f s = AbsoluteToLocal(bsv::WithW(rayStart, 1));
  const TVector4f d = bsv::Normalized(AbsoluteToLocal(bsv::WithW(rayVector, 0)));
  // Slightly more than half the size, so that a hit lying exactly on a face is not thrown out by
  // rounding. An edge of 2 accepts coordinates up to 1.0002.
  const TVector3f bounds = bsu::V3(FCubeSize.X * 0.5001f, FCubeSize.Y * 0.5001f, FCubeSize.Z * 0.5001f);
  for (int i = 0; i < 6; ++i) {
    TVector4f n{{{0, 0, 0, 0}}};
    // Steps 0 to 2 give +X, +Y, +Z and steps 3 to 5 their negatives. n points into the box from
    // the plane under test.
    n.V[i % 3] = i < 3 ? 1.0f : -1.0f;
    const float nd = bsv::Dot3(n, d);
    // Drops planes the ray leaves through or runs along, and so also keeps zero out of the
    // division below.
    if (nd <= 0) continue;
    // The face of this size across from n: n . p = -size / 2.
    const float t = -(bsv::Dot3(n, s) + 0.5f * FCubeSize.V[i % 3]) / nd;
    // For edge 2, a start at (-5, 0, 0) and direction +X, step 0 gives t = -(-5 + 1) / 1 = 4 and
    // the point (-1, 0, 0).
    const TVector4f p = bsv::WithW(bsv::Add(s, bsv::Scaled(d, t)), 1);
    if (std::fabs(p.X) > bounds.X || std::fabs(p.Y) > bounds.Y || std::fabs(p.Z) > bounds.Z) continue;
    // A point at or behind the start is no hit.
    if (bsv::Dot3(bsv::Sub(p, s), d) <= 0) continue;
    if (intersectPoint) *intersectPoint = LocalToAbsolute(p);
    // n points inwards, so its negative is the outward normal; in the example above, (-1, 0, 0).
    if (intersectNormal) *intersectNormal = LocalToAbsolute(bsv::Scaled(n, -1));
    return true;
  }
  return false;
}

// Uses the outward corner order whatever FNormalDirection says, and feeds in just the faces that
// FParts switches on. Edges next to a missing face therefore have a single neighbour.
std::unique_ptr<TGLSilhouette> TGLCube::GenerateSilhouette(const TGLSilhouetteParameters& silhouetteParameters) {
  TConnectivity connectivity(true);
  for (const bsu::TCubeFace& face : bsu::CubeFaces(FCubeSize.X * 0.5f, FCubeSize.Y * 0.5f, FCubeSize.Z * 0.5f, 1)) {
    if (!FParts.Contains(face.part)) continue;
    connectivity.AddQuad(face.corner[0], face.corner[1], face.corner[2], face.corner[3]);
  }
  // Filled in by CreateSilhouette; the raw pointer is wrapped at once so that the caller owns the
  // result.
  TGLSilhouette* silhouette = nullptr;
  connectivity.CreateSilhouette(silhouetteParameters, silhouette, false);
  return std::unique_ptr<TGLSilhouette>(silhouette);
}

// ---- TGLQuadricObject ---------------------------------------------------------------------------

const TGLSceneObjectClass& TGLQuadricObject::StaticClass() {
  static const TGLSceneObjectClass info("TGLQuadricObject", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLQuadricObject>);
  return info;
}

// Goes through the setters, so a source with equal settings causes no rebuild from this part.
void TGLQuadricObject::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLQuadricObject*>(Source); source != nullptr && source != this) {
    SetNormals(source->FNormals);
    SetNormalDirection(source->FNormalDirection);
  }
  TGLStageObject::Assign(Source);
}

// Configures a quadric that the caller owns. The settings stay in the GLU object until changed, so
// this has to run before the quadric is drawn.
void TGLQuadricObject::ApplyQuadricSettings(GLUquadric* quadric) const {
  TGLUEntryPoints& glu = ThreadGLUTable();
  glu.QuadricDrawStyle(quadric, GLU_FILL);
  // Indexed by FNormals, so the entries must follow the enum order nsFlat, nsSmooth, nsNone.
  const GLenum normals[] = {GLU_FLAT, GLU_SMOOTH, GLU_NONE};
  glu.QuadricNormals(quadric, normals[FNormals]);
  ApplyQuadricOrientation(quadric);
  glu.QuadricTexture(quadric, GL_TRUE);
}

void TGLQuadricObject::ApplyQuadricOrientation(GLUquadric* quadric) const {
  ThreadGLUTable().QuadricOrientation(quadric, FNormalDirection == ndOutside ? GLU_OUTSIDE : GLU_INSIDE);
}

// The opposite of ApplyQuadricOrientation: ndOutside gives GLU_INSIDE. As it overwrites the same
// GLU setting, whichever of the two was called last decides how the next surface faces.
void TGLQuadricObject::ApplyInvertedQuadricOrientation(GLUquadric* quadric) const {
  ThreadGLUTable().QuadricOrientation(quadric, FNormalDirection == ndOutside ? GLU_INSIDE : GLU_OUTSIDE);
}

void TGLQuadricObject::SetNormals(TNormalSmoothing Value) {
  if (Value == FNormals) return;
  FNormals = Value;
  StructureChanged();
}

void TGLQuadricObject::SetNormalDirection(TNormalDirection Value) {
  if (Value == FNormalDirection) return;
  FNormalDirection = Value;
  StructureChanged();
}

// ---- TGLSphere ----------------------------------------------------------------------------------

const TGLSceneObjectClass& TGLSphere::StaticClass() {
  static const TGLSceneObjectClass info("TGLSphere", &TGLQuadricObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLSphere>);
  return info;
}

void TGLSphere::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLSphere*>(Source); source != nullptr && source != this) {
    FRadius = source->FRadius;
    FSlices = source->FSlices;
    FStacks = source->FStacks;
    FBottom = source->FBottom;
    FTop = source->FTop;
    // Written directly because the setters check each limit against the other's current value.
    // Going from 0..90 to 180..270, SetStart(180) would be refused while FStop was still 90.
    FStart = source->FStart;
    FStop = source->FStop;
    StructureChanged();
  }
  TGLQuadricObject::Assign(Source);
}

// A negative radius is allowed, and an extent must not be negative, hence fabs. The full radius is
// given even when the limits cut part of the sphere away.
TVector4f TGLSphere::AxisAlignedDimensionsUnscaled() {
  const float r = std::fabs(FRadius);
  return TVector4f{{{r, r, r, 0}}};
}

void TGLSphere::SetRadius(float Value) {
  if (Value == FRadius) return;
  FRadius = Value;
  StructureChanged();
}

// At least 1, because BuildSegments divides by the count. Clamping comes before the comparison, so
// passing 0 to a sphere with one slice changes nothing.
void TGLSphere::SetSlices(int32_t Value) {
  Value = std::max(Value, 1);
  if (Value == FSlices) return;
  FSlices = Value;
  StructureChanged();
}

void TGLSphere::SetStacks(int32_t Value) {
  Value = std::max(Value, 1);
  if (Value == FStacks) return;
  FStacks = Value;
  StructureChanged();
}

// Degrees of latitude, 90 being the upper pole. A value of 120 is clamped to 90 first, so it
// counts as no change when the top is already there.
void TGLSphere::SetTop(int32_t Value) {
  Value = bsu::ClampLatitude(Value);
  if (Value == FTop) return;
  FTop = static_cast<TAngleLimit1>(Value);
  StructureChanged();
}

void TGLSphere::SetBottom(int32_t Value) {
  Value = bsu::ClampLatitude(Value);
  if (Value == FBottom) return;
  FBottom = static_cast<TAngleLimit1>(Value);
  StructureChanged();
}

// Keeps FStart <= FStop; equal values pass. To move both limits upwards past the old stop, set the
// stop first.
void TGLSphere::SetStart(int32_t Value) {
  Value = bsu::ClampLongitude(Value);
  if (Value == FStart) return;
  if (Value > FStop) RaiseAssertion("Assertion failure", bsu::kUnit, __LINE__);
  FStart = static_cast<TAngleLimit2>(Value);
  StructureChanged();
}

// The other half of the same rule: to move both limits below the old start, set the start first.
void TGLSphere::SetStop(int32_t Value) {
  Value = bsu::ClampLongitude(Value);
  if (Value == FStop) return;
  if (Value < FStart) RaiseAssertion("Assertion failure", bsu::kUnit, __LINE__);
  FStop = static_cast<TAngleLimit2>(Value);
  StructureChanged();
}

// Has a visible effect only while FTop is below 90, as at the pole there is no opening to close.
void TGLSphere::SetTopCap(TCapType Value) {
  if (Value == FTopCap) return;
  FTopCap = Value;
  StructureChanged();
}

void TGLSphere::SetBottomCap(TCapType Value) {
  if (Value == FBottomCap) return;
  FBottomCap = Value;
  StructureChanged();
}

// Walks latitude phi from top to bottom and longitude theta from start to stop, both in radians,
// asking surface(phi, theta) for each position and normal. With 16 slices and stacks on a full
// sphere the steps are 22.5 and 11.25 degrees. For an inside view it negates the normals but not
// the winding, so callers must invert the front face around the call.
template <class Surface, class CapCentre>
void TGLSphere::BuildSegments(TRenderContextInfo& /*rci*/, const Surface& surface, const CapCentre& capCentre) {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();
  const auto texCoord = [&](float s, float t) {
    if (coordinator) coordinator->TexCoord2f(s, t);
  };
  const bool inside = NormalDirection() == ndInside;
  const auto oriented = [inside](const TVector3f& n) { return inside ? bsu::Negated(n) : n; };
  const float phiTop = float(FTop) * bsu::kDegToRad, phiBottom = float(FBottom) * bsu::kDegToRad;
  const float thetaStart = float(FStart) * bsu::kDegToRad, thetaStop = float(FStop) * bsu::kDegToRad;
  const float stepH = (thetaStop - thetaStart) / float(FSlices);
  const float stepV = (phiTop - phiBottom) / float(FStacks);

  // A cap: a fan around its centre, the ring walked from first by step.
  const auto cap = [&](TCapType type, float phi, float first, float step, float up) {
    // The first vertex is the hub and the ring follows. A ctCenter cap puts the hub at the origin,
    // making a cone; a ctFlat cap puts it level with the ring.
    gl.Begin(GL_TRIANGLE_FAN);
    texCoord(0.5f, 0.5f);
    const TVector3f axis = bsu::V3(0, up, 0);
    const TVector3f centreNormal = oriented(axis);
    gl.Normal3fv(centreNormal.V);
    TVector3f n = centreNormal;
    if (type == ctCenter) {
      const TVector3f origin = bsu::V3(0, 0, 0);
      gl.Vertex3fv(origin.V);
    } else {
      const TVector3f centre = capCentre(phi);
      gl.Vertex3fv(centre.V);
    }
    float theta = first;
    for (int32_t i = 0; i <= FSlices; ++i, theta += step) {
      const TSurfacePoint p = surface(phi, theta);
      // On a cone the normal changes around the ring: it is the axis less its part along the
      // surface normal. For a unit sphere cut at 45 degrees and theta 0 this gives (0, 0.5, -0.5),
      // square to the line from the origin to the rim. A flat cap keeps the axis itself.
      if (type == ctCenter) n = oriented(bsu::PerpendicularPart(axis, p.normal));
      // Lays the ring on a circle in the texture: theta 0 maps to (0.5, 1) and 90 degrees to (1,
      // 0.5), around the hub at (0.5, 0.5).
      texCoord(std::sin(theta) * 0.5f + 0.5f, std::cos(theta) * 0.5f + 0.5f);
      gl.Normal3fv(n.V);
      gl.Vertex3fv(p.position.V);
    }
    gl.End();
  };

  // The ring runs with rising theta here and with falling theta for the bottom cap. Seen from
  // below the direction is mirrored, so this keeps both fans wound counter-clockwise from outside.
  if (FTop < 90 && (FTopCap == ctCenter || FTopCap == ctFlat)) cap(FTopCap, phiTop, thetaStart, stepH, 1);

  // The texture is stretched over the part that is drawn: s runs 0 to 1 from start to stop and t
  // from 1 to 0 from top to bottom, whatever the limits are.
  const float texS = 1.0f / float(FSlices), texT = 1.0f / float(FStacks);
  for (int32_t j = 0; j < FStacks; ++j) {
    const float phi1 = phiTop - float(j) * stepV, phi2 = phi1 - stepV;
    gl.Begin(GL_TRIANGLE_STRIP);
    // One column more than there are slices. On a full turn the last column sits on the first, but
    // needs s = 1 where the first has s = 0.
    for (int32_t i = 0; i <= FSlices; ++i) {
      const float theta = thetaStart + float(i) * stepH;
      // The upper point goes first in each pair; with theta rising, that winds the strip
      // counter-clockwise seen from outside.
      const TSurfacePoint upper = surface(phi1, theta), lower = surface(phi2, theta);
      texCoord(float(i) * texS, 1 - float(j) * texT);
      const TVector3f n1 = oriented(upper.normal);
      gl.Normal3fv(n1.V);
      gl.Vertex3fv(upper.position.V);
      texCoord(float(i) * texS, 1 - float(j + 1) * texT);
      const TVector3f n2 = oriented(lower.normal);
      gl.Normal3fv(n2.V);
      gl.Vertex3fv(lower.position.V);
    }
    gl.End();
  }

  if (FBottom > -90 && (FBottomCap == ctCenter || FBottomCap == ctFlat))
    cap(FBottomCap, phiBottom, thetaStop, -stepH, -1);
}

// Needs rci.GLStates to be set. The mesh is made for radius 1 and Scalef brings it to size, so
// unitPoint can return one vector as both position and normal.
void TGLSphere::BuildList(TRenderContextInfo& rci) {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = *rci.GLStates;
  const bool inside = NormalDirection() == ndInside;
  TGLStateTypes polygon;
  polygon.Include(sttPolygon);
  // Saves the polygon state before the front face is touched.
  states.PushAttrib(polygon);
  if (inside) states.InvertGLFrontFace();
  gl.PushMatrix();
  gl.Scalef(FRadius, FRadius, FRadius);
  const auto unitPoint = [](float phi, float theta) {
    const float cosPhi = std::cos(phi);
    const TVector3f p = bsu::V3(cosPhi * std::sin(theta), std::sin(phi), cosPhi * std::cos(theta));
    return TSurfacePoint{p, p};
  };
  const auto capCentre = [](float phi) { return bsu::V3(0, std::sin(phi), 0); };
  try {
    BuildSegments(rci, unitPoint, capCentre);
  } catch (...) {
    // Undoes the matrix, the front face and the saved state before passing the exception on, so
    // that a failed build does not unbalance later drawing.
    gl.PopMatrix();
    if (inside) states.InvertGLFrontFace();
    states.PopAttrib();
    throw;
  }
  if (inside) states.InvertGLFrontFace();
  gl.PopMatrix();
  states.PopAttrib();
}

// Tests the whole sphere; the limits and caps are not consulted. The first intersection is the one
// reported.
bool TGLSphere::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                                 TVector4f* intersectNormal) {
  const TVector4f s = AbsoluteToLocal(bsv::WithW(rayStart, 1));
  const TVector4f d = bsv::Normalized(AbsoluteToLocal(bsv::WithW(rayVector, 0)));
  const TVector4f centre{{{0, 0, 0, 1}}};
  TVector4f i1, i2;
  if (IntersectRayWithSphere(s, d, centre, FRadius, i1, i2) == 0) return false;
  if (intersectPoint) *intersectPoint = LocalToAbsolute(bsv::WithW(i1, 1));
  // With the centre at the origin, the hit point is also the outward direction. It is not
  // normalised: in local space its length is the radius.
  if (intersectNormal) *intersectNormal = LocalToAbsolute(bsv::WithW(i1, 0));
  return true;
}

// The outline is a circle about the origin, in the plane at right angles to the line of sight,
// with as many segments as the finer of the two divisions.
std::unique_ptr<TGLSilhouette> TGLSphere::GenerateSilhouette(const TGLSilhouetteParameters& silhouetteParameters) {
  const int32_t segments = std::max(FSlices, FStacks);
  const TVector4f seenFrom = bsv::Hmg(silhouetteParameters.SeenFrom, 0);
  TVector4f a = bsv::Cross(seenFrom, XHmgVector);
  // Looking along X makes the first cross product vanish, so Y is used instead. From (5, 0, 0), a
  // becomes (0, 0, 5) and b (0, -25, 0), which after normalising span the plane x = 0.
  if (bsv::Length3(a) < 0.001f) a = bsv::Cross(seenFrom, YHmgVector);
  TVector4f b = bsv::Cross(seenFrom, a);
  a = bsv::Normalized(a);
  b = bsv::Normalized(b);
  auto silhouette = std::make_unique<TGLSilhouette>();
  const double step = 2 * std::numbers::pi / double(segments);
  for (int32_t i = 0; i < segments; ++i) {
    const double angle = step * double(i);
    const TVector4f p = bsv::Add(bsv::Scaled(a, FRadius * float(std::sin(angle))),
                                 bsv::Scaled(b, FRadius * float(std::cos(angle))));
    silhouette->Vertices()->Add(p.X, p.Y, p.Z, 1.0f);
    // The modulo joins the last point to the first: with 16 segments, edge 15 runs from 15 to 0.
    silhouette->Indices()->Add(i, (i + 1) % segments);
    if (silhouetteParameters.CappingRequired) silhouette->CapIndices()->Add(segments, i, (i + 1) % segments);
  }
  // The cap triangles refer to the centre by index segments, so it must be added after the ring,
  // whose points take 0 to segments - 1.
  if (silhouetteParameters.CappingRequired) silhouette->Vertices()->Add(0.0f, 0.0f, 0.0f, 1.0f);
  return silhouette;
}

// ---- TGLSuperellipsoid --------------------------------------------------------------------------

const TGLSceneObjectClass& TGLSuperellipsoid::StaticClass() {
  static const TGLSceneObjectClass info("TGLSuperellipsoid", &TGLSphere::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLSuperellipsoid>);
  return info;
}

void TGLSuperellipsoid::SetVCurve(float Value) {
  if (Value == FVCurve) return;
  FVCurve = Value;
  StructureChanged();
}

void TGLSuperellipsoid::SetHCurve(float Value) {
  if (Value == FHCurve) return;
  FHCurve = Value;
  StructureChanged();
}

double TGLSuperellipsoid::SignedPower(double x, double e) {
  // std::pow gives NaN for a negative base with a fractional exponent, so the power is taken of
  // the magnitude and the sign put back: -0.25 to the 0.5 becomes -0.5. Whole exponents go
  // straight to std::pow, where an even one loses the sign.
  if (x <= 0 && std::trunc(e) != e) return -std::pow(-x, e);
  return std::pow(x, e);
}

void TGLSuperellipsoid::BuildList(TRenderContextInfo& rci) {
  // An even integral part would fold the negative half of the shape onto the
  // positive one; the nudge stays in this build and leaves the property be.
  const auto even = [](float value) { return std::fmod(std::trunc(double(value)), 2.0) == 0; };
  // A curve of 2 becomes about 2.000001, which is no longer whole, so SignedPower keeps the sign
  // and -0.5 maps to about -0.25 instead of 0.25. The test looks at the truncated value, so 0.5,
  // with integral part 0, is nudged as well.
  const double vCurve = even(FVCurve) ? double(FVCurve + 0.000001f) : double(FVCurve);
  const double hCurve = even(FHCurve) ? double(FHCurve - 0.000001f) : double(FHCurve);
  const float radius = FRadius;
  // With both curves at 1 the powers drop out and this is the plain sphere. Positions already
  // carry the radius, so no Scalef is needed here; w, without the radius, serves as the normal.
  const auto surface = [vCurve, hCurve, radius](float phi, float theta) {
    const double cosPhi = SignedPower(std::cos(phi), vCurve);
    const TVector3f w = bsu::V3(float(cosPhi * SignedPower(std::sin(theta), hCurve)),
                                float(SignedPower(std::sin(phi), vCurve)),
                                float(cosPhi * SignedPower(std::cos(theta), hCurve)));
    return TSurfacePoint{bsu::V3(w.X * radius, w.Y * radius, w.Z * radius), w};
  };
  // Must bend sin(phi) with the same vertical curve as surface, or a flat cap's hub would leave
  // the plane of its ring.
  const auto capCentre = [vCurve, radius](float phi) {
    return bsu::V3(0, float(SignedPower(std::sin(phi), vCurve)) * radius, 0);
  };
  TGLStateCache& states = *rci.GLStates;
  const bool inside = NormalDirection() == ndInside;
  // Inverting twice restores the front face, so each way out of this method, the exception
  // included, has to make the second call.
  if (inside) states.InvertGLFrontFace();
  try {
    BuildSegments(rci, surface, capCentre);
  } catch (...) {
    if (inside) states.InvertGLFrontFace();
    throw;
  }
  if (inside) states.InvertGLFrontFace();
}

// ---- TGLPolygonBase -----------------------------------------------------------------------------

TGLPolygonBase::TGLPolygonBase(TComponent* AOwner) : TGLStageObject(AOwner) {}

TGLPolygonBase::~TGLPolygonBase() = default;

const TGLSceneObjectClass& TGLPolygonBase::StaticClass() {
  static const TGLSceneObjectClass info("TGLPolygonBase", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLPolygonBase>);
  return info;
}

// Passing this ties the collection to the polygon, and NotifyChange recognises it as a sender. An
// override can supply another kind of node list.
std::unique_ptr<TGLNodes> TGLPolygonBase::MakeNodeCollection() { return std::make_unique<TGLNodes>(this); }

TGLNodes* TGLPolygonBase::Nodes() const {
  // Made on first use rather than in the constructor, where a subclass's
  // MakeNodeCollection could not be reached yet.
  if (!FNodes) FNodes = const_cast<TGLPolygonBase*>(this)->MakeNodeCollection();
  // Ownership stays with the polygon.
  return FNodes.get();
}

// Assigns into the existing collection instead of replacing it, so pointers obtained from Nodes()
// stay valid.
void TGLPolygonBase::SetNodes(TGLNodes* Value) {
  Nodes()->Assign(Value);
  StructureChanged();
}

void TGLPolygonBase::SetDivision(int32_t Value) {
  Value = std::max(Value, 1);
  if (Value == FDivision) return;
  FDivision = Value;
  StructureChanged();
}

void TGLPolygonBase::SetSplineMode(TLineSplineMode Value) {
  if (Value == FSplineMode) return;
  FSplineMode = Value;
  StructureChanged();
}

void TGLPolygonBase::NotifyChange(TObject* Sender) {
  // Compares with FNodes rather than Nodes(), so a notification does not create the collection.
  // The null test matters because before first use FNodes is null too and would match a null
  // sender.
  if (Sender != nullptr && Sender == FNodes.get()) StructureChanged();
  TGLStageObject::NotifyChange(Sender);
}

void TGLPolygonBase::AddNode(const TGLCustomCoordinates* coords) {
  // Without coordinates the node stays at the origin.
  if (coords != nullptr) Nodes()->AddNode(coords);
  else Nodes()->Add();
  StructureChanged();
}

void TGLPolygonBase::AddNode(float X, float Y, float Z) {
  Nodes()->AddNode(X, Y, Z);
  StructureChanged();
}

void TGLPolygonBase::AddNode(const TVector4f& value) {
  Nodes()->AddNode(value);
  StructureChanged();
}

void TGLPolygonBase::AddNode(const TVector3f& value) {
  Nodes()->AddNode(value);
  StructureChanged();
}

// Asking the source for Nodes() creates its collection if it had none, so there is a list to
// assign from.
void TGLPolygonBase::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLPolygonBase*>(Source); source != nullptr && source != this) {
    SetNodes(source->Nodes());
    FDivision = source->FDivision;
    FSplineMode = source->FSplineMode;
    StructureChanged();
  }
  TGLStageObject::Assign(Source);
}

// ---- Registration -------------------------------------------------------------------------------

void BasicShapesUnitInitialization() {
  // Later calls do nothing. If the setup throws, the flag stays unset and the next call runs it
  // again from the start.
  static std::once_flag once;
  std::call_once(once, [] {
    NodesUnitInitialization();
    // TGLQuadricObject and TGLPolygonBase are left out here; they just have properties declared
    // below, for the classes derived from them.
    for (const TClassInfo* shape : {static_cast<const TClassInfo*>(&TGLCube::StaticClass()),
                                    static_cast<const TClassInfo*>(&TGLSphere::StaticClass()),
                                    static_cast<const TClassInfo*>(&TGLSuperellipsoid::StaticClass())})
      RegisterSceneClass(*shape);
    // No values are passed along with these names, so each list has to keep the order of its enum.
    const QStringList normalDirections{"ndInside", "ndOutside"};
    const QStringList capTypes{"ctNone", "ctCenter", "ctFlat"};
    // CubeSize is absent because DefineProperties streams it as a binary block.
    DeclarePublishedProperties(
        TGLCube::StaticClass(),
        {published::Set<TGLCube, TCubePart>("Parts",
                                             {"cpTop", "cpBottom", "cpFront", "cpBack", "cpLeft", "cpRight"},
                                             &TGLCube::Parts, &TGLCube::SetParts,
                                             TCubeParts{cpTop, cpBottom, cpFront, cpBack, cpLeft, cpRight}),
         published::Enum<TGLCube, TNormalDirection>("NormalDirection", normalDirections, &TGLCube::NormalDirection,
                                                    &TGLCube::SetNormalDirection, ndOutside)});
    using TQuadric = TGLQuadricObject;
    // Declared on the shared base, so the sphere's list below holds just what the sphere adds.
    DeclarePublishedProperties(
        TQuadric::StaticClass(),
        {published::Enum<TQuadric, TNormalSmoothing>("Normals", {"nsFlat", "nsSmooth", "nsNone"},
                                                     &TQuadric::Normals, &TQuadric::SetNormals, nsSmooth),
         published::Enum<TQuadric, TNormalDirection>("NormalDirection", normalDirections,
                                                      &TQuadric::NormalDirection, &TQuadric::SetNormalDirection,
                                                      ndOutside)});
    using TSphere = TGLSphere;
    // The angles given here, -90 to 90 and 0 to 360, describe a complete sphere, which has no
    // opening for a cap.
    DeclarePublishedProperties(
        TSphere::StaticClass(),
        {published::Integer<TSphere, int32_t>("Bottom", &TSphere::Bottom, &TSphere::SetBottom, -90),
         published::Enum<TSphere, TCapType>("BottomCap", capTypes, &TSphere::BottomCap, &TSphere::SetBottomCap,
                                            ctNone),
         published::Single<TSphere>("Radius", &TSphere::Radius, &TSphere::SetRadius, 0.5f),
         StreamedCount(published::Integer<TSphere, int32_t>("Slices", &TSphere::Slices, &TSphere::SetSlices, 16)),
         StreamedCount(published::Integer<TSphere, int32_t>("Stacks", &TSphere::Stacks, &TSphere::SetStacks, 16)),
         published::Integer<TSphere, int32_t>("Start", &TSphere::Start, &TSphere::SetStart, 0),
         published::Integer<TSphere, int32_t>("Stop", &TSphere::Stop, &TSphere::SetStop, 360),
         published::Integer<TSphere, int32_t>("Top", &TSphere::Top, &TSphere::SetTop, 90),
         published::Enum<TSphere, TCapType>("TopCap", capTypes, &TSphere::TopCap, &TSphere::SetTopCap, ctNone)});
    using TSuper = TGLSuperellipsoid;
    DeclarePublishedProperties(TSuper::StaticClass(),
                               {published::Single<TSuper>("VCurve", &TSuper::VCurve, &TSuper::SetVCurve, 1.0f),
                                published::Single<TSuper>("HCurve", &TSuper::HCurve, &TSuper::SetHCurve, 1.0f)});
    using TPolygon = TGLPolygonBase;
    // Filled in by hand as a collection property. The getter goes through Nodes(), which creates
    // the list on demand, so reading a new polygon has somewhere to put its nodes.
    TPublishedProperty nodes;
    nodes.Name = QStringLiteral("Nodes");
    nodes.Kind = pkCollection;
    nodes.Collection = [](TObject& o, bool) -> TCollection* { return published::As<TPolygon>(o).Nodes(); };
    DeclarePublishedProperties(
        TPolygon::StaticClass(),
        {nodes, StreamedCount(
                    published::Integer<TPolygon, int32_t>("Division", &TPolygon::Division, &TPolygon::SetDivision, 10)),
         published::Enum<TPolygon, TLineSplineMode>(
             "SplineMode",
             {"lsmLines", "lsmCubicSpline", "lsmBezierSpline", "lsmNURBSCurve", "lsmSegments", "lsmLoop"},
             &TPolygon::SplineMode, &TPolygon::SetSplineMode, lsmLines)});
  });
}
