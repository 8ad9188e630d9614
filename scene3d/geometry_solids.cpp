/*
 * Builds, draws and registers five scene solids: a capsule, a torus, a bent arrow, a truncated
 * pyramid and a polygon. The torus and the arrow share the vertex helpers below: BuildMesh fills
 * the cached rows in FMesh, BuildList sends them, and an empty FMesh means that the rows must be
 * computed again. BuildList finds its rows purely by the order in which BuildMesh appended them,
 * so the two must change together. The capsule and the pyramid compute their vertices while
 * drawing, and the polygon passes its normal and spline divisions to its node list. GL entry
 * points and the texture coordinator come from the current thread.
 */
#include "scene3d/geometry_solids.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/component_streams.h"
#include "engine3d/gl_context.h"
#include "engine3d/polynomials.h"
#include "engine3d/published_properties.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/streams.h"
#include "scene3d/geometry_objects_internal.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_vectors.h"
#include "scene3d/streamed_limits.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>

namespace geometry_solids_unit {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegToRad = kPi / 180;

TVector3f V3(float x, float y, float z) { return TVector3f{{{x, y, z}}}; }
// Right-handed product, so swapping the arguments flips the sign; the tangent frames below depend
// on the order used.
TVector3f CrossV(const TVector3f& a, const TVector3f& b) {
  return V3(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);
}
// A vector of length 0 comes back unchanged instead of being divided by zero.
TVector3f NormalizedV(const TVector3f& v) {
  const float l = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
  return l > 0 ? V3(v.X / l, v.Y / l, v.Z / l) : v;
}
TVector3f NegatedV(const TVector3f& v) { return V3(-v.X, -v.Y, -v.Z); }

// The locations of the current program's "Tangent" and "Binormal"
// attributes; -1 each without a program or shader objects.
struct TTangentAttributes {
  GLint tangent = -1, binormal = -1;
};

// Asks the program that is current at the time of the call, so the result must not be kept across
// a program change. GL also answers -1 for a name the program does not use, which the sender
// treats like having no program at all.
TTangentAttributes TangentAttributesOf(TRenderContextInfo& rci, TGLExtensionsAndEntryPoints& gl) {
  TTangentAttributes a;
  const GLuint program = rci.GLStates != nullptr ? rci.GLStates->CurrentProgram() : 0;
  if ((gl.ARB_shader_objects || gl.VERSION_2_0) && program != 0) {
    a.tangent = gl.GetAttribLocation(program, "Tangent");
    a.binormal = gl.GetAttribLocation(program, "Binormal");
  }
  return a;
}

// Sends one mesh vertex: texture, normal, tangent frame, position.
class TVertexSender {
public:
  // Looks up the coordinator and the attribute locations once for a whole drawing pass instead of
  // once per vertex. The entry points are held by reference and must outlive the sender.
  TVertexSender(TRenderContextInfo& rci, TGLExtensionsAndEntryPoints& gl)
      : FGL(gl), FCoordinator(ThreadMultitextureCoordinator()), FAttributes(TangentAttributesOf(rci, gl)) {}
  // The position has to go last: in immediate mode the vertex call emits a vertex with the
  // attributes current at that moment, so anything sent after it would land on the next vertex.
  void operator()(const TVertexRec& v) const {
    if (FCoordinator != nullptr && FCoordinator->TexCoord2f != nullptr)
      FCoordinator->TexCoord2f(v.TexCoord.S, v.TexCoord.T);
    else
      FGL.TexCoord2f(v.TexCoord.S, v.TexCoord.T);
    FGL.Normal3fv(v.Normal.V);
    // The sign must be tested before the cast, because -1 as a GLuint would be a huge attribute
    // index.
    if (FAttributes.tangent >= 0) FGL.VertexAttrib3fv(GLuint(FAttributes.tangent), v.Tangent.V);
    if (FAttributes.binormal >= 0) FGL.VertexAttrib3fv(GLuint(FAttributes.binormal), v.Binormal.V);
    FGL.Vertex3fv(v.Position.V);
  }

private:
  TGLExtensionsAndEntryPoints& FGL;
  TGLMultitextureCoordinator* FCoordinator;
  TTangentAttributes FAttributes;
};

// A ring of the tube around the circle of radius centreRadius in the XY
// plane at angle theta (radians, measured clockwise seen from +Z), with
// sides + 1 vertices of tube radius tubeRadius; texture s as given, t = j /
// sides.
std::vector<TVertexRec> TubeRing(float theta, float centreRadius, float tubeRadius, uint32_t sides, float s) {
  std::vector<TVertexRec> row(sides + 1);
  // Divides by sides, which must not be 0. The torus clamps its count to 3 or more, and the arc
  // builds no mesh for fewer than 1 slice.
  const float dphi = 2 * kPi / static_cast<float>(sides);
  const float ct = std::cos(theta), st = std::sin(theta);
  for (uint32_t j = 0; j <= sides; ++j) {
    // The angle falls as j grows, and the last vertex repeats the first one a full turn lower.
    // With 4 sides dphi is 90 degrees, so j = 0 gives 450 and j = 4 gives 90 degrees: the same
    // place, but texture t 0 and 1, which closes the texture without a jump back.
    const float phi = static_cast<float>(sides + 1 - j) * dphi;
    const float cp = std::cos(phi), sp = std::sin(phi);
    // Distance of the vertex from the Z axis. A centre radius of 1 and a tube radius of 0.25 give
    // 1.25 on the outer side (phi 0) and 0.75 on the inner side (phi 180 degrees).
    const float rho = tubeRadius * cp + centreRadius;
    TVertexRec& v = row[j];
    v.Position = V3(rho * ct, -rho * st, tubeRadius * sp);
    v.Normal = V3(ct * cp, -st * cp, sp);
    // For a positive rho this is (sin theta, cos theta, 0), the direction in which theta
    // decreases. EndDisk relies on that sign to tell the two ends apart.
    v.Tangent = CrossV(V3(0, 0, 1), NormalizedV(V3(v.Position.X, v.Position.Y, 0)));
    v.Binormal = CrossV(v.Normal, v.Tangent);
    v.TexCoord = TTexPoint{s, static_cast<float>(j) / static_cast<float>(sides)};
  }
  return row;
}

// The disk closing a tube end: the fan centre at the circle, then the
// ring's positions. towardsStart: the start end, facing the way the angle
// decreases; otherwise the stop end.
std::vector<TVertexRec> EndDisk(const std::vector<TVertexRec>& ring, float theta, float centreRadius,
                                bool towardsStart) {
  std::vector<TVertexRec> disk;
  disk.reserve(ring.size() + 1);
  TVertexRec centre{};
  centre.Position = V3(centreRadius * std::cos(theta), -centreRadius * std::sin(theta), 0);
  disk.push_back(centre);
  for (const TVertexRec& r : ring) {
    TVertexRec v = r;
    // The ring's tangent points towards smaller angles, which is straight out of the tube at the
    // start end and into it at the stop end, hence the negation there.
    v.Normal = towardsStart ? r.Tangent : NegatedV(r.Tangent);
    // The tangent of a disk is the direction from the Z axis to the vertex, left at its full
    // length.
    v.Tangent = V3(r.Position.X, r.Position.Y, 0);
    v.Binormal = V3(0, 0, towardsStart ? 1.0f : -1.0f);
    v.TexCoord = TTexPoint{towardsStart ? 0.0f : 1.0f, r.TexCoord.T};
    disk.push_back(v);
  }
  // The centre borrows the frame of the first ring vertex, so that the normal is the same across
  // the whole fan.
  if (disk.size() > 1) {
    disk[0].Normal = disk[1].Normal;
    disk[0].Tangent = disk[1].Tangent;
    disk[0].Binormal = disk[1].Binormal;
  }
  disk[0].TexCoord = towardsStart ? TTexPoint{1, 1} : TTexPoint{0, 0};
  return disk;
}

// The tube rows first..last as triangles, two per quad, from the last row
// and side to the first.
void SendTube(const TGLVertexRows& rows, size_t first, size_t last, const TVertexSender& send,
              TGLExtensionsAndEntryPoints& gl) {
  // Needs last + 1 rows to exist, because each pass joins row i with row i + 1. A span without two
  // rows draws nothing.
  if (last <= first) return;
  gl.Begin(GL_TRIANGLES);
  for (size_t i = last; i-- > first;) {
    const std::vector<TVertexRec>& a = rows[i];
    const std::vector<TVertexRec>& b = rows[i + 1];
    // Counts vertices, one more than the quads around the tube. For a ring of 16 vertices j runs
    // from 14 down to 0, giving 15 quads; with 25 such bands that makes 750 triangles.
    const size_t sides = std::min(a.size(), b.size());
    for (size_t j = sides - 1; j-- > 0;) {
      // Both triangles are counter-clockwise seen from outside as long as row i lies at the larger
      // angle and phi falls with j, as TubeRing makes it. Swapping the two rows would turn the
      // surface inside out.
      send(a[j]);
      send(a[j + 1]);
      send(b[j]);
      send(b[j + 1]);
      send(b[j]);
      send(a[j + 1]);
    }
  }
  gl.End();
}

// A disk row (centre first) as a fan, its ring forwards or backwards.
void SendFan(const std::vector<TVertexRec>& disk, bool reversed, const TVertexSender& send,
             TGLExtensionsAndEntryPoints& gl) {
  if (disk.empty()) return;
  gl.Begin(GL_TRIANGLE_FAN);
  send(disk[0]);
  // Phi falls along the ring, so the forward order is counter-clockwise seen from the side of
  // smaller angles. A disk that faces larger angles needs the reversed order to keep its front
  // outside.
  if (reversed)
    for (size_t j = disk.size(); j-- > 1;) send(disk[j]);
  else
    for (size_t j = 1; j < disk.size(); ++j) send(disk[j]);
  gl.End();
}

// The direction along the arc at angle theta (radians): towards smaller
// angles (the start side) or larger ones (the stop side).
TVector3f AlongArc(float theta, bool towardsStart) {
  // A point at theta is (cos, -sin) times the radius, so it moves along (-sin, -cos) as theta
  // grows; the start side takes the opposite of that. At theta 0 the start side therefore faces
  // +Y.
  const float sign = towardsStart ? 1.0f : -1.0f;
  return V3(sign * std::sin(theta), sign * std::cos(theta), 0);
}

// An arrow head at the tube end at theta: the back face (fan centre and
// ring, facing the arc), the cone's base ring and its tip, sides + 1
// vertices each.
void AppendHead(TGLVertexRows& rows, float theta, float arcRadius, float radius, float height, uint32_t sides,
                bool atStart) {
  // The direction in which the tip points: out of the arc at whichever end the head sits.
  const TVector3f away = AlongArc(theta, atStart);
  const TVector3f centre = V3(arcRadius * std::cos(theta), -arcRadius * std::sin(theta), 0);
  // One ring of the head's base radius serves all three rows. Its texture s of 1 stays on the back
  // face and is overwritten in the other two rows.
  const std::vector<TVertexRec> ring = TubeRing(theta, arcRadius, radius, sides, 1);
  std::vector<TVertexRec> back;
  back.reserve(ring.size() + 1);
  TVertexRec c{};
  c.Position = centre;
  // The back face looks towards the arc, against the tip, so its normal is the reverse of the
  // head's direction.
  c.Normal = NegatedV(away);
  c.Tangent = ring.empty() ? V3(0, 0, 1) : ring[0].Tangent;
  c.Binormal = CrossV(c.Normal, c.Tangent);
  c.TexCoord = TTexPoint{1, 1};
  back.push_back(c);
  for (const TVertexRec& r : ring) {
    TVertexRec v = r;
    v.Normal = NegatedV(away);
    v.Binormal = CrossV(v.Normal, v.Tangent);
    back.push_back(v);
  }
  // The cone's normals lean from the radial direction towards the tip.
  const float slant = std::sqrt(height * height + radius * radius);
  std::vector<TVertexRec> base = ring, tip = ring;
  for (size_t j = 0; j < ring.size(); ++j) {
    // The ring's normal is at right angles to the head's direction, so dividing by the slant gives
    // a unit vector. For height 0.5 and radius 0.2 the slant is about 0.539 and the normal about
    // 0.93 radial plus 0.37 towards the tip. A head with neither height nor radius keeps the
    // radial normal.
    const TVector3f radial = ring[j].Normal;
    TVector3f n = slant > 0
                      ? V3((height * radial.X + radius * away.X) / slant, (height * radial.Y + radius * away.Y) / slant,
                           (height * radial.Z + radius * away.Z) / slant)
                      : radial;
    base[j].Normal = n;
    base[j].Binormal = CrossV(n, base[j].Tangent);
    base[j].TexCoord.S = 0;
    // The tip row holds sides + 1 vertices at one point, each with the normal of its own strip, so
    // the cone stays smoothly shaded and SendTube can draw it like a piece of tube. Z is 0 because
    // both the centre and the direction lie in the XY plane.
    tip[j].Position = V3(centre.X + height * away.X, centre.Y + height * away.Y, 0);
    tip[j].Normal = n;
    tip[j].Binormal = base[j].Binormal;
    tip[j].TexCoord.S = 1;
  }
  // BuildList addresses these as row, row + 1 and row + 2: back face, base, tip. The order must
  // not change on one side alone.
  rows.push_back(std::move(back));
  rows.push_back(std::move(base));
  rows.push_back(std::move(tip));
}

// isfinite refuses NaN and the infinities, and negative sizes fail the second test. Zero passes,
// so code that divides by a size has to test for it.
bool AcceptableSize(float value) { return std::isfinite(value) && value >= 0; }

}  // namespace geometry_solids_unit

namespace gsu = geometry_solids_unit;
namespace gou = geometry_objects_unit;
namespace gsv = scene3d_vectors;

// ---- TGLCapsule ------------------------------------------------------------------------------

TGLCapsule::TGLCapsule(TComponent* AOwner) : TGLStageObject(AOwner) {}

const TGLSceneObjectClass& TGLCapsule::StaticClass() {
  // Made on the first call, which also makes the parent's record first, so the order in which
  // static objects start up does not matter.
  static const TGLSceneObjectClass info("TGLCapsule", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLCapsule>);
  return info;
}

void TGLCapsule::Assign(TObject* Source) {
  // The fields are copied past the setters, so that one StructureChanged covers them together. A
  // source of another type, or the capsule itself, skips this part but still reaches the inherited
  // assignment.
  if (auto* source = dynamic_cast<TGLCapsule*>(Source); source != nullptr && source != this) {
    FParts = source->FParts;
    FRadius = source->FRadius;
    FSlices = source->FSlices;
    FStacks = source->FStacks;
    FHeight = source->FHeight;
    FAlignment = source->FAlignment;
    StructureChanged();
  }
  TGLStageObject::Assign(Source);
}

TVector4f TGLCapsule::AxisAlignedDimensionsUnscaled() {
  const float r = std::fabs(FRadius);
  return TVector4f{{{r, FHeight * 0.5f, r, 0}}};
}

// TopY and BottomY are the edges of the straight body, where the round caps begin; drawing and ray
// test both take them from here, so they agree on the alignment.
float TGLCapsule::TopY() const { return gou::AlignedSpan(FAlignment, FHeight).top; }

float TGLCapsule::BottomY() const { return gou::AlignedSpan(FAlignment, FHeight).bottom; }

void TGLCapsule::SetParts(TCylinderParts Value) { gou::SetAndChange(*this, FParts, Value); }

void TGLCapsule::SetRadius(float Value) { gou::SetAndChange(*this, FRadius, Value); }

// Stored without a range check; BuildList draws nothing when the product of slices and stacks is 0
// or negative.
void TGLCapsule::SetSlices(int32_t Value) { gou::SetAndChange(*this, FSlices, Value); }

void TGLCapsule::SetStacks(int32_t Value) { gou::SetAndChange(*this, FStacks, Value); }

void TGLCapsule::SetHeight(float Value) { gou::SetAndChange(*this, FHeight, Value); }

void TGLCapsule::SetAlignment(TCylinderAlignment Value) { gou::SetAndChange(*this, FAlignment, Value); }

void TGLCapsule::BuildList(TRenderContextInfo&) {
  // Slices times stacks is the number of steps around the axis, so 4 and 4 give 16. The product is
  // formed in 64 bits because two 32-bit counts can overflow 32; one that does not fit back draws
  // nothing.
  const int64_t n64 = int64_t{FSlices} * FStacks;
  if (n64 <= 0 || n64 > std::numeric_limits<int32_t>::max()) return;
  const int32_t n = static_cast<int32_t>(n64);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();
  const auto texCoord = [&](float u, float v) {
    if (coordinator != nullptr && coordinator->TexCoord2f != nullptr)
      coordinator->TexCoord2f(u, v);
    else
      gl.TexCoord2f(u, v);
  };
  // One angle serves for longitude and latitude alike. With n = 16 it is 22.5 degrees.
  const double step = 2 * std::numbers::pi / n;
  const float top = TopY(), bottom = BottomY();
  // The point at latitude phi beyond an end (up: the top) and longitude i.
  const auto send = [&](double phi, int32_t i, bool up, float t) {
    const double theta = step * i;
    // On the unit sphere q is the distance from the axis and p the height, mirrored for the lower
    // cap. The same x, p and z serve as normal and, scaled by the radius and moved to the body's
    // edge, as position.
    const float q = static_cast<float>(std::cos(phi)), p = static_cast<float>(std::sin(phi)) * (up ? 1 : -1);
    const float x = q * static_cast<float>(std::sin(theta)), z = q * static_cast<float>(std::cos(theta));
    gl.Normal3f(x, p, z);
    texCoord(static_cast<float>(i) / static_cast<float>(n), t);
    gl.Vertex3f(FRadius * x, (up ? top : bottom) + FRadius * p, FRadius * z);
  };
  if (FParts.Contains(cySides)) {
    gl.Begin(GL_TRIANGLE_STRIP);
    // Runs to n inclusive: the last column repeats the first position with s = 1, so the texture
    // ends there instead of running backwards over the last strip.
    for (int32_t i = 0; i <= n; ++i) {
      const double theta = step * i;
      const float x = static_cast<float>(std::sin(theta)), z = static_cast<float>(std::cos(theta));
      const float s = static_cast<float>(i) / static_cast<float>(n);
      gl.Normal3f(x, 0, z);
      texCoord(s, 1);
      gl.Vertex3f(FRadius * x, top, FRadius * z);
      gl.Normal3f(x, 0, z);
      texCoord(s, 0);
      gl.Vertex3f(FRadius * x, bottom, FRadius * z);
    }
    gl.End();
  }
  // Rings of one step of latitude from the body's edge; the last one ends at
  // the pole whatever the step.
  const double pole = std::numbers::pi / 2;
  const auto cap = [&](bool up) {
    // With 16 steps a cap has 4 rings of 22.5 degrees. With 6 the step is 60 degrees, giving one
    // ring from 0 to 60 and a second one cut from 120 to 90. A step above 90 degrees leaves a
    // single ring from edge to pole.
    for (int32_t j = 0; step * j < pole; ++j) {
      const double near = step * j, far = std::min(step * (j + 1), pole);
      // Latitude as a fraction of a full turn, so t goes from 0 at the body's edge to 0.25 at the
      // pole.
      const float tNear = static_cast<float>(near / (2 * std::numbers::pi));
      const float tFar = static_cast<float>(far / (2 * std::numbers::pi));
      gl.Begin(GL_TRIANGLE_STRIP);
      for (int32_t i = 0; i <= n; ++i) {
        // The point nearer the pole above comes first, as on the body.
        if (up) {
          send(far, i, true, tFar);
          send(near, i, true, tNear);
        } else {
          // The lower cap swaps the two points, because its ring nearer the body is the higher
          // one. Keeping the higher point first gives both caps the winding of the sides.
          send(near, i, false, tNear);
          send(far, i, false, tFar);
        }
      }
      gl.End();
    }
  };
  if (FParts.Contains(cyTop)) cap(true);
  if (FParts.Contains(cyBottom)) cap(false);
}

bool TGLCapsule::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                                  TVector4f* intersectNormal) {
  // Tested as a cylinder of the body's length, closed by flat ends.
  const auto [s, d] = gou::LocalRay(*this, rayStart, rayVector);
  const float top = TopY(), bottom = BottomY();
  // A ray at right angles to the axis keeps its height, so one that starts outside the span cannot
  // reach the body.
  if (d.Y == 0 && (s.Y < bottom || s.Y > top)) return false;
  std::optional<gou::THit> best;
  if (FParts.Contains(cyTop)) gou::TestEnd(s, d, top, 0, FRadius, 1, best);
  if (FParts.Contains(cyBottom)) gou::TestEnd(s, d, bottom, 0, FRadius, -1, best);
  // The last argument accepts just the first meeting with the endless wall, so a ray that comes in
  // over the rim is left to the end tests.
  if (FParts.Contains(cySides)) gou::TestWall(s, d, FRadius, bottom, top, false, best, true);
  return gou::ReportHit(*this, best, intersectPoint, intersectNormal);
}

void TGLCapsule::Align(const TVector4f& startPoint, const TVector4f& endPoint) {
  gou::AlignBetween(*this, startPoint, endPoint);
}

void TGLCapsule::Align(TGLBaseSceneObject* startObj, TGLBaseSceneObject* endObj) {
  // Both objects are dereferenced here, so neither may be null.
  Align(startObj->AbsolutePosition(), endObj->AbsolutePosition());
}

void TGLCapsule::Align(const TVector3f& startPoint, const TVector3f& endPoint) {
  // The w of 1 marks both as points rather than directions.
  Align(gsv::Hmg(startPoint, 1), gsv::Hmg(endPoint, 1));
}

// ---- TGLTorus --------------------------------------------------------------------------------

TGLTorus::TGLTorus(TComponent* AOwner) : TGLStageObject(AOwner) {}

const TGLSceneObjectClass& TGLTorus::StaticClass() {
  static const TGLSceneObjectClass info("TGLTorus", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLTorus>);
  return info;
}

void TGLTorus::Assign(TObject* Source) { TGLStageObject::Assign(Source); }

TVector4f TGLTorus::AxisAlignedDimensionsUnscaled() {
  // Half extents of the full ring: a major radius of 0.4 and a minor one of 0.1 give 0.5, 0.5 and
  // 0.1. The absolute values keep them positive when a radius is negative.
  const float r = std::fabs(FMajorRadius) + std::fabs(FMinorRadius);
  return TVector4f{{{r, r, std::fabs(FMinorRadius), 0}}};
}

// Clearing comes with every change of a torus setting, because BuildList keeps drawing the cached
// rows until FMesh is empty.
void TGLTorus::MeshChanged() {
  FMesh.clear();
  StructureChanged();
}

void TGLTorus::SetParts(TTorusParts Value) {
  if (Value == FParts) return;
  FParts = Value;
  MeshChanged();
}

void TGLTorus::SetRings(uint32_t Value) {
  // Clamped before the comparison, so asking for 0 when the count is already 2 changes nothing.
  // BuildMesh divides by this count, so it must not reach 0.
  Value = std::max<uint32_t>(Value, 2);
  if (Value == FRings) return;
  FRings = Value;
  MeshChanged();
}

void TGLTorus::SetSides(uint32_t Value) {
  // Three is the smallest number of sides that encloses any area; TubeRing also divides by it.
  Value = std::max<uint32_t>(Value, 3);
  if (Value == FSides) return;
  FSides = Value;
  MeshChanged();
}

void TGLTorus::SetStartAngle(float Value) {
  if (Value == FStartAngle) return;
  FStartAngle = Value;
  MeshChanged();
}

void TGLTorus::SetStopAngle(float Value) {
  if (Value == FStopAngle) return;
  FStopAngle = Value;
  MeshChanged();
}

void TGLTorus::SetMinorRadius(float Value) {
  if (Value == FMinorRadius) return;
  FMinorRadius = Value;
  MeshChanged();
}

void TGLTorus::SetMajorRadius(float Value) {
  if (Value == FMajorRadius) return;
  FMajorRadius = Value;
  MeshChanged();
}

void TGLTorus::BuildMesh() {
  // Row order: with the sides FRings + 1 tube rows, then the start disk, then the stop disk, each
  // only if its part is present. 25 rings with all three parts make 28 rows.
  FMesh.clear();
  const float start = FStartAngle * gsu::kDegToRad;
  const float stop = FStopAngle * gsu::kDegToRad;
  // Signed angle of one ring in radians; a full turn in 25 rings gives 14.4 degrees.
  const float dtheta = (FStopAngle - FStartAngle) / 360 * 2 * gsu::kPi / static_cast<float>(FRings);
  // Counts down, so row 0 lies at the stop angle and row FRings at the start angle. SendTube needs
  // the larger angle first to wind outwards, which holds while the stop angle is above the start
  // angle.
  const auto rowAngle = [&](uint32_t i) { return start + static_cast<float>(FRings - i) * dtheta; };
  const auto ring = [&](uint32_t i) {
    return gsu::TubeRing(rowAngle(i), FMajorRadius, FMinorRadius, FSides,
                         static_cast<float>(i) / static_cast<float>(FRings));
  };
  if (FParts.Contains(toSides))
    for (uint32_t i = 0; i <= FRings; ++i) FMesh.push_back(ring(i));
  // The disks share the end rows of the tube, or compute them afresh.
  const bool sides = FParts.Contains(toSides);
  // Row FRings is the start end and row 0 the stop end, so each disk meets the tube at the very
  // same vertices and leaves no gap from rounding.
  if (FParts.Contains(toStartDisk))
    FMesh.push_back(gsu::EndDisk(sides ? FMesh[FRings] : ring(FRings), start, FMajorRadius, true));
  if (FParts.Contains(toStopDisk)) FMesh.push_back(gsu::EndDisk(sides ? FMesh[0] : ring(0), stop, FMajorRadius, false));
}

void TGLTorus::BuildList(TRenderContextInfo& rci) {
  if (FMesh.empty()) BuildMesh();
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  const gsu::TVertexSender send(rci, gl);
  // Steps through FMesh in the order BuildMesh filled it. A part that is absent has no rows, so it
  // must not move the index.
  size_t row = 0;
  if (FParts.Contains(toSides)) {
    gsu::SendTube(FMesh, 0, FRings, send, gl);
    row = FRings + 1;
  }
  // The start disk faces smaller angles and goes forwards; the stop disk faces the other way and
  // is reversed.
  if (FParts.Contains(toStartDisk) && row < FMesh.size()) gsu::SendFan(FMesh[row++], false, send, gl);
  if (FParts.Contains(toStopDisk) && row < FMesh.size()) gsu::SendFan(FMesh[row++], true, send, gl);
}

bool TGLTorus::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                                TVector4f* intersectNormal) {
  const TVector4f s = AbsoluteToLocal(gsv::WithW(rayStart, 1));
  const TVector4f d = gsv::Normalized(AbsoluteToLocal(gsv::WithW(rayVector, 0)));
  // |p|^2 = t^2 + b t + c and x^2 + y^2 = e t^2 + f t + g along the ray.
  const double R = FMajorRadius, r = FMinorRadius;
  const double sx = s.X, sy = s.Y, sz = s.Z, dx = d.X, dy = d.Y, dz = d.Z;
  const double b = 2 * (sx * dx + sy * dy + sz * dz);
  // The squared distance of the start from the centre, with R^2 - r^2 already added, so that the
  // surface reads (a t^2 + b t + ck)^2 = 4 R^2 (e t^2 + f t + g).
  const double ck = sx * sx + sy * sy + sz * sz + R * R - r * r;
  const double e = dx * dx + dy * dy, f = 2 * (sx * dx + sy * dy), g = sx * sx + sy * sy;
  const double a = dx * dx + dy * dy + dz * dz;
  const double fourR2 = 4 * R * R;
  // That equation expanded, lowest power first. For R = 1, r = 0.25 and a ray from (3, 0, 0) along
  // -X, ck is 9.9375 and b is -6; at t = 1.75 the bracket is 2.5, and its square 6.25 equals 4 *
  // 1.25^2, so the outer side is hit at x = 1.25.
  const std::array<double, 5> c{ck * ck - fourR2 * g, 2 * b * ck - fourR2 * f, b * b + 2 * a * ck - fourR2 * e,
                                2 * a * b, a * a};
  double best = 1e20;
  bool found = false;
  for (double t : SolveQuarticEquation(c))
    if (t > 0 && t < best) {
      best = t;
      found = true;
    }
  if (!found) return false;
  const TVector4f p = gsv::WithW(gsv::Add(s, gsv::Scaled(d, static_cast<float>(best))), 1);
  if (intersectPoint) *intersectPoint = LocalToAbsolute(p);
  if (intersectNormal) {
    // Subtracts the nearest point of the tube's centre circle from the hit, which leaves the
    // direction out of the tube. At (1.25, 0, 0) with a major radius of 1, k is 0.8 and the result
    // (0.25, 0, 0). The small addend keeps a hit on the axis from dividing by zero.
    const float k = FMajorRadius / (std::sqrt(p.X * p.X + p.Y * p.Y) + 1e-6f);
    *intersectNormal = LocalToAbsolute(TVector4f{{{p.X - k * p.X, p.Y - k * p.Y, p.Z, 0}}});
  }
  return true;
}

// ---- TGLArrowArc -----------------------------------------------------------------------------

TGLArrowArc::TGLArrowArc(TComponent* AOwner) : TGLCylinderBase(AOwner) {
  // Replaces the 4 stacks of the base, since stacks are the straight pieces that make up the bend.
  // The number must match the default declared for Stacks at registration, or an arc stored
  // without it would read back differently.
  FStacks = 16;
  SetBottomRadius(0.1f);
}

const TGLSceneObjectClass& TGLArrowArc::StaticClass() {
  static const TGLSceneObjectClass info("TGLArrowArc", &TGLCylinderBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLArrowArc>);
  return info;
}

void TGLArrowArc::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLArrowArc*>(Source); source != nullptr && source != this) {
    fArcRadius = source->fArcRadius;
    FStartAngle = source->FStartAngle;
    FStopAngle = source->FStopAngle;
    FParts = source->FParts;
    FTopRadius = source->FTopRadius;
    fTopArrowHeadHeight = source->fTopArrowHeadHeight;
    fTopArrowHeadRadius = source->fTopArrowHeadRadius;
    fBottomArrowHeadHeight = source->fBottomArrowHeadHeight;
    fBottomArrowHeadRadius = source->fBottomArrowHeadRadius;
    FHeadStackingStyle = source->FHeadStackingStyle;
  }
  // The fields above were copied past the setters, so the old rows have to be dropped by hand.
  FMesh.clear();
  TGLCylinderBase::Assign(Source);
}

// The single place where a change drops the rows. The setters below only store a value and call
// StructureChanged, so without this override they would leave an outdated mesh on screen.
void TGLArrowArc::StructureChanged() {
  FMesh.clear();
  TGLCylinderBase::StructureChanged();
}

void TGLArrowArc::SetArcRadius(float Value) { gou::SetAndChange(*this, fArcRadius, Value); }
void TGLArrowArc::SetStartAngle(float Value) { gou::SetAndChange(*this, FStartAngle, Value); }
void TGLArrowArc::SetStopAngle(float Value) { gou::SetAndChange(*this, FStopAngle, Value); }
void TGLArrowArc::SetParts(TArrowArcParts Value) { gou::SetAndChange(*this, FParts, Value); }
void TGLArrowArc::SetTopRadius(float Value) { gou::SetAndChange(*this, FTopRadius, Value); }
void TGLArrowArc::SetTopArrowHeadHeight(float Value) { gou::SetAndChange(*this, fTopArrowHeadHeight, Value); }
void TGLArrowArc::SetTopArrowHeadRadius(float Value) { gou::SetAndChange(*this, fTopArrowHeadRadius, Value); }
void TGLArrowArc::SetBottomArrowHeadHeight(float Value) { gou::SetAndChange(*this, fBottomArrowHeadHeight, Value); }
void TGLArrowArc::SetBottomArrowHeadRadius(float Value) { gou::SetAndChange(*this, fBottomArrowHeadRadius, Value); }
void TGLArrowArc::SetHeadStackingStyle(TArrowHeadStackingStyle Value) {
  gou::SetAndChange(*this, FHeadStackingStyle, Value);
}

void TGLArrowArc::BuildMesh() {
  FMesh.clear();
  // Leaves FMesh empty, which BuildList takes as nothing to draw. It also keeps the divisions by
  // both counts below valid.
  if (FSlices < 1 || FStacks < 1) return;
  const uint32_t sides = static_cast<uint32_t>(FSlices);
  const bool bottomHead = FParts.Contains(aaBottomArrow), topHead = FParts.Contains(aaTopArrow);
  // How far a head reaches back over the arc, in degrees.
  const auto allowance = [&](bool head, float height) -> float {
    // An arc radius of 0 has no angle to give up, and the division below would fail.
    if (!head || fArcRadius == 0) return 0;
    switch (FHeadStackingStyle) {
      case ahssCentered:
        // Half of the head lies over the arc: height 0.5 on an arc radius of 0.5 takes atan(0.5),
        // about 26.6 degrees.
        return std::atan(height * 0.5f / fArcRadius) / gsu::kDegToRad;
      case ahssIncluded:
        // The whole head lies within the arc's angles: the same sizes take atan(1), which is 45
        // degrees.
        return std::atan(height / fArcRadius) / gsu::kDegToRad;
      default:
        // A stacked head takes nothing from the arc; it starts at the arc's end and adds its own
        // length.
        return 0;
    }
  };
  // The arc is shortened at both ends towards its middle, so the start angle grows and the stop
  // angle falls. The sum is formed in degrees and converted once.
  const float startAngle = (FStartAngle + allowance(bottomHead, fBottomArrowHeadHeight)) * gsu::kDegToRad;
  const float stopAngle = (FStopAngle - allowance(topHead, fTopArrowHeadHeight)) * gsu::kDegToRad;
  const float step = (stopAngle - startAngle) / static_cast<float>(FStacks);
  const bool arc = FParts.Contains(aaArc);
  if (arc)
    for (int32_t k = 0; k <= FStacks; ++k) {
      // Row 0 is the stop end with the top radius and row FStacks the start end with the bottom
      // radius. Radii of 0.1 at the top and 0.3 at the bottom give 0.2 halfway.
      const float fraction = static_cast<float>(k) / static_cast<float>(FStacks);
      FMesh.push_back(gsu::TubeRing(startAngle + static_cast<float>(FStacks - k) * step, fArcRadius,
                                    FTopRadius + (FBottomRadius - FTopRadius) * fraction, sides, fraction));
    }
  const auto closedEnd = [&](float theta, float radius, bool atStart) {
    // The texture s passed to the ring has no effect on the disk, because EndDisk writes its own.
    std::vector<TVertexRec> disk = gsu::EndDisk(gsu::TubeRing(theta, fArcRadius, radius, sides, atStart ? 1.0f : 0.0f),
                                                theta, fArcRadius, atStart);
    FMesh.push_back(std::move(disk));
  };
  if (bottomHead)
    gsu::AppendHead(FMesh, startAngle, fArcRadius, fBottomArrowHeadRadius, fBottomArrowHeadHeight, sides, true);
  else if (arc)
    closedEnd(startAngle, FBottomRadius, true);
  if (topHead)
    gsu::AppendHead(FMesh, stopAngle, fArcRadius, fTopArrowHeadRadius, fTopArrowHeadHeight, sides, false);
  else if (arc)
    closedEnd(stopAngle, FTopRadius, false);
}

void TGLArrowArc::BuildList(TRenderContextInfo& rci) {
  // The mesh can still be empty afterwards, for counts below 1 or when no part is chosen, hence
  // the second test.
  if (FMesh.empty()) BuildMesh();
  if (FMesh.empty()) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  const gsu::TVertexSender send(rci, gl);
  // Follows BuildMesh: FStacks + 1 rows of tube, then three rows for a head or one for a disk at
  // the start end, then the same for the stop end. 16 stacks with the arc and the top arrow make
  // 17 + 1 + 3 = 21 rows.
  size_t row = 0;
  if (FParts.Contains(aaArc)) {
    gsu::SendTube(FMesh, 0, static_cast<size_t>(FStacks), send, gl);
    row = static_cast<size_t>(FStacks) + 1;
  }
  // A head: its back face facing the arc, then the cone from its base to
  // the tip; the rows of the larger angle go first, as in the tube.
  const auto head = [&](bool atStart) {
    if (row + 3 > FMesh.size()) return;
    gsu::SendFan(FMesh[row], atStart, send, gl);
    // The tip of a start head lies at a smaller angle than its base, that of a stop head at a
    // larger one, so the two rows change places to keep the cone's outside in front.
    TGLVertexRows cone{atStart ? FMesh[row + 1] : FMesh[row + 2], atStart ? FMesh[row + 2] : FMesh[row + 1]};
    gsu::SendTube(cone, 0, 1, send, gl);
    row += 3;
  };
  const auto closed = [&](bool atStart) {
    if (row >= FMesh.size()) return;
    // The opposite order to a head's back face, because a closing disk looks away from the arc and
    // the back face looks at it.
    gsu::SendFan(FMesh[row], !atStart, send, gl);
    ++row;
  };
  if (FParts.Contains(aaBottomArrow))
    head(true);
  else if (FParts.Contains(aaArc))
    closed(true);
  if (FParts.Contains(aaTopArrow))
    head(false);
  else if (FParts.Contains(aaArc))
    closed(false);
}

// ---- TGLFrustrum -----------------------------------------------------------------------------

TGLFrustrum::TGLFrustrum(TComponent* AOwner) : TGLStageObject(AOwner) {}

const TGLSceneObjectClass& TGLFrustrum::StaticClass() {
  static const TGLSceneObjectClass info("TGLFrustrum", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLFrustrum>);
  return info;
}

void TGLFrustrum::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLFrustrum*>(Source); source != nullptr && source != this) {
    // Copied directly rather than through the setters, whose coupling of height and apex would
    // make the outcome depend on the order of the calls.
    FApexHeight = source->FApexHeight;
    FBaseDepth = source->FBaseDepth;
    FBaseWidth = source->FBaseWidth;
    FHeight = source->FHeight;
    FParts = source->FParts;
    FNormalDirection = source->FNormalDirection;
    StructureChanged();
  }
  TGLStageObject::Assign(Source);
}

TVector4f TGLFrustrum::AxisAlignedDimensionsUnscaled() {
  return TVector4f{{{FBaseWidth * 0.5f, FHeight * 0.5f, FBaseDepth * 0.5f, 0}}};
}

TAABB TGLFrustrum::AxisAlignedBoundingBoxUnscaled(bool AIncludeChilden) {
  TAABB box;
  AABBFromHalfExtents(box, gsu::V3(FBaseWidth * 0.5f, FHeight * 0.5f, FBaseDepth * 0.5f));
  OffsetAABB(box, gsu::V3(0, FHeight * 0.5f, 0));
  if (AIncludeChilden) {
    for (int32_t i = 0; i < Count(); ++i) {
      TGLBaseSceneObject* child = Children(i);
      // A child's box is in the child's own frame, so its matrix has to bring it into this one
      // before the two can be joined. The request includes the child's own children.
      TAABB childBox = child->AxisAlignedBoundingBoxUnscaled(true);
      TransformAABB(childBox, child->Matrix());
      UniteAABB(box, childBox);
    }
  }
  return box;
}

// By similar triangles the width shrinks evenly from the base to nothing at the apex. Base width
// 1, apex height 1 and height 0.5 give 0.5; a height equal to the apex gives a pointed top of 0.
// An apex height of 0 returns 0 instead of dividing.
float TGLFrustrum::TopWidth() const { return FApexHeight > 0 ? (FApexHeight - FHeight) * FBaseWidth / FApexHeight : 0; }

float TGLFrustrum::TopDepth() const { return FApexHeight > 0 ? (FApexHeight - FHeight) * FBaseDepth / FApexHeight : 0; }

void TGLFrustrum::SetApexHeight(float Value) {
  if (!gsu::AcceptableSize(Value) || Value == FApexHeight) return;
  FApexHeight = Value;
  // Keeps the height at or below the apex: lowering the apex to 0.3 over a height of 0.5 cuts the
  // height to 0.3.
  if (FApexHeight < FHeight) FHeight = FApexHeight;
  StructureChanged();
}

void TGLFrustrum::SetBaseDepth(float Value) {
  if (!gsu::AcceptableSize(Value) || Value == FBaseDepth) return;
  FBaseDepth = Value;
  StructureChanged();
}

void TGLFrustrum::SetBaseWidth(float Value) {
  if (!gsu::AcceptableSize(Value) || Value == FBaseWidth) return;
  FBaseWidth = Value;
  StructureChanged();
}

void TGLFrustrum::SetHeight(float Value) {
  if (!gsu::AcceptableSize(Value) || Value == FHeight) return;
  FHeight = Value;
  // The same rule from the other side, except that here the apex gives way: height 2 under an apex
  // of 1 raises the apex to 2. The order in which the two setters are called therefore matters.
  if (FHeight > FApexHeight) FApexHeight = FHeight;
  StructureChanged();
}

void TGLFrustrum::SetParts(TFrustrumParts Value) { gou::SetAndChange(*this, FParts, Value); }

void TGLFrustrum::SetNormalDirection(TNormalDirection Value) { gou::SetAndChange(*this, FNormalDirection, Value); }

void TGLFrustrum::DefineProperties(TFiler& Filer) {
  TGLStageObject::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      QStringLiteral("FrustrumSize"),
      [this](TStream& stream) {
        uint8_t bytes[16];
        stream.ReadBuffer(bytes, sizeof bytes);
        float v[4];
        for (int i = 0; i < 4; ++i) {
          // Assembled from the lowest byte up, so the stored form does not depend on the machine's
          // byte order. The bytes 00 00 80 3F become the float 1.
          const uint32_t bits = uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 |
                                uint32_t(bytes[i * 4 + 2]) << 16 | uint32_t(bytes[i * 4 + 3]) << 24;
          std::memcpy(&v[i], &bits, sizeof bits);
        }
        // Sizes a setter would refuse would draw nonsense: the stream is bad.
        for (float size : v)
          if (!gsu::AcceptableSize(size)) throw EReadError("Invalid frustum size");
        // The height may not exceed the apex, the rule the setters keep by adjusting the other
        // value. Here nothing is adjusted and the stream is refused.
        if (v[3] > v[0]) throw EReadError("Frustum height above its apex");
        // Stored only once all four values have passed, so a refused block leaves the object as it
        // was. The order is apex height, depth, width, height and must match the writer below.
        FApexHeight = v[0];
        FBaseDepth = v[1];
        FBaseWidth = v[2];
        FHeight = v[3];
        StructureChanged();
      },
      [this](TStream& stream) {
        uint8_t bytes[16];
        const float v[4] = {FApexHeight, FBaseDepth, FBaseWidth, FHeight};
        for (int i = 0; i < 4; ++i) {
          uint32_t bits;
          std::memcpy(&bits, &v[i], sizeof bits);
          // Lowest byte first, the counterpart of the reader.
          for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<uint8_t>(bits >> (8 * k));
        }
        stream.WriteBuffer(bytes, sizeof bytes);
      },
      FApexHeight != 1 || FBaseDepth != 1 || FBaseWidth != 1 || FHeight != 0.5f);
}

void TGLFrustrum::BuildList(TRenderContextInfo&) {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();
  const bool outside = FNormalDirection == ndOutside;
  // Turns the normals inwards for a solid meant to be seen from inside.
  const float s = outside ? 1.0f : -1.0f;
  const float hh = FHeight * 0.5f;
  const float bw = FBaseWidth * 0.5f, bd = FBaseDepth * 0.5f;
  const float tw = TopWidth() * 0.5f, td = TopDepth() * 0.5f;
  // The slopes of the side faces; atan2 keeps a flat or pointed one finite.
  float cosA = 1, sinA = 0, cosB = 1, sinB = 0;
  if (FParts.Contains(fpFront) || FParts.Contains(fpBack) || FParts.Contains(fpLeft) || FParts.Contains(fpRight)) {
    // Angle of the front and back faces to the base, taken over the full apex height because
    // truncation does not change the slope. An apex height of 1 over a half depth of 0.5 gives
    // about 63.4 degrees, and the front normal (0, 0.447, 0.894).
    const float A = std::atan2(FApexHeight, bd);
    const float B = std::atan2(FApexHeight, bw);
    cosA = std::cos(A);
    sinA = std::sin(A);
    cosB = std::cos(B);
    sinB = std::sin(B);
  }
  const auto texCoord = [&](float u, float v) {
    if (coordinator != nullptr && coordinator->TexCoord2f != nullptr)
      coordinator->TexCoord2f(u, v);
    else
      gl.TexCoord2f(u, v);
  };
  // A face's corners counter-clockwise seen from outside: top right, top
  // left, bottom left, bottom right, with the unit square's corners.
  const auto face = [&](const TVector3f& normal, const std::array<TVector3f, 4>& corners) {
    static constexpr float tex[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    gl.Normal3f(normal.X, normal.Y, normal.Z);
    for (int k = 0; k < 4; ++k) {
      // Backwards for an inward solid, so that the winding turns together with the normal; the
      // texture corner moves along with its vertex.
      const int i = outside ? k : 3 - k;
      texCoord(tex[i][0], tex[i][1]);
      gl.Vertex3f(corners[i].X, corners[i].Y, corners[i].Z);
    }
  };
  using gsu::V3;
  gl.Begin(GL_QUADS);
  // A solid that reaches its apex has a top without area, so it is left out.
  if (FParts.Contains(fpTop) && FHeight < FApexHeight)
    face(V3(0, s, 0), {V3(tw, hh, -td), V3(-tw, hh, -td), V3(-tw, hh, td), V3(tw, hh, td)});
  if (FParts.Contains(fpBottom))
    face(V3(0, -s, 0), {V3(bw, -hh, bd), V3(-bw, -hh, bd), V3(-bw, -hh, -bd), V3(bw, -hh, -bd)});
  if (FParts.Contains(fpFront))
    face(V3(0, s * cosA, s * sinA), {V3(tw, hh, td), V3(-tw, hh, td), V3(-bw, -hh, bd), V3(bw, -hh, bd)});
  if (FParts.Contains(fpBack))
    face(V3(0, s * cosA, -s * sinA), {V3(-tw, hh, -td), V3(tw, hh, -td), V3(bw, -hh, -bd), V3(-bw, -hh, -bd)});
  if (FParts.Contains(fpLeft))
    face(V3(-s * sinB, s * cosB, 0), {V3(-tw, hh, td), V3(-tw, hh, -td), V3(-bw, -hh, -bd), V3(-bw, -hh, bd)});
  if (FParts.Contains(fpRight))
    face(V3(s * sinB, s * cosB, 0), {V3(tw, hh, -td), V3(tw, hh, td), V3(bw, -hh, bd), V3(bw, -hh, -bd)});
  gl.End();
}

// ---- TGLPolygon ------------------------------------------------------------------------------

const TGLSceneObjectClass& TGLPolygon::StaticClass() {
  static const TGLSceneObjectClass info("TGLPolygon", &TGLPolygonBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLPolygon>);
  return info;
}

void TGLPolygon::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLPolygon*>(Source); source != nullptr && source != this) SetParts(source->FParts);
  TGLPolygonBase::Assign(Source);
}

void TGLPolygon::SetParts(TPolygonParts Value) { gou::SetAndChange(*this, FParts, Value); }

void TGLPolygon::BuildList(TRenderContextInfo&) {
  TGLNodes* nodes = Nodes();
  // Fewer than two nodes enclose nothing and are not drawn.
  if (nodes->Count() < 2) return;
  const TVector3f normal = nodes->Normal();
  // A normal of (0, 0, 0) means that the nodes give no usable direction, so a null pointer is
  // passed instead of a zero vector.
  const bool hasNormal = normal.X != 0 || normal.Y != 0 || normal.Z != 0;
  // Straight edges need no subdivision; the division count matters only for curved outlines.
  const int divisions = SplineMode() != lsmLines ? Division() : 1;
  if (FParts.Contains(ppTop)) nodes->RenderTesselatedPolygon(true, hasNormal ? &normal : nullptr, divisions, false);
  if (FParts.Contains(ppBottom)) {
    // The second face uses the same outline with the opposite normal, and the last argument is set
    // along with it.
    const TVector3f negated = gsu::NegatedV(normal);
    nodes->RenderTesselatedPolygon(true, hasNormal ? &negated : nullptr, divisions, true);
  }
}

// ---- Registration ----------------------------------------------------------------------------

void GeometrySolidsUnitInitialization() {
  static std::once_flag once;
  // call_once makes later and simultaneous calls wait for the first and then do nothing; a run
  // that ends in an exception lets the next call try again.
  std::call_once(once, [] {
    // Comes first because the arrow arc descends from TGLCylinderBase, whose stored properties are
    // declared there.
    GeometryObjectsUnitInitialization();
    for (const TClassInfo* shape : {static_cast<const TClassInfo*>(&TGLCapsule::StaticClass()),
                                    static_cast<const TClassInfo*>(&TGLTorus::StaticClass()),
                                    static_cast<const TClassInfo*>(&TGLArrowArc::StaticClass()),
                                    static_cast<const TClassInfo*>(&TGLFrustrum::StaticClass()),
                                    static_cast<const TClassInfo*>(&TGLPolygon::StaticClass())})
      RegisterSceneClass(*shape);

    using TCapsule = TGLCapsule;
    // Removes the default, so that there is no value to compare with and the counts are written
    // even when they are 4.
    const auto always = [](TPublishedProperty p) {
      p.Default.reset();
      return p;
    };
    // The name lists carry no values, so their order is the only link to the enumerators and has
    // to follow the enum declarations.
    DeclarePublishedProperties(
        TCapsule::StaticClass(),
        {published::Set<TCapsule, TCylinderPart>("Parts", {"cySides", "cyBottom", "cyTop"}, &TCapsule::Parts,
                                                 &TCapsule::SetParts, TCylinderParts{cySides, cyBottom, cyTop}),
         published::Single<TCapsule>("Radius", &TCapsule::Radius, &TCapsule::SetRadius, std::nullopt),
         always(StreamedCount(
                    published::Integer<TCapsule, int32_t>("Slices", &TCapsule::Slices, &TCapsule::SetSlices, 4))),
         always(StreamedCount(
                    published::Integer<TCapsule, int32_t>("Stacks", &TCapsule::Stacks, &TCapsule::SetStacks, 4))),
         published::Single<TCapsule>("Height", &TCapsule::Height, &TCapsule::SetHeight, std::nullopt),
         published::Enum<TCapsule, TCylinderAlignment>("Alignment", {"caCenter", "caTop", "caBottom"},
                                                       &TCapsule::Alignment, &TCapsule::SetAlignment, caCenter)});

    using TArc = TGLArrowArc;
    // Lists what the arc adds to the cylinder base, and Stacks again because its default differs
    // from the base's.
    DeclarePublishedProperties(
        TArc::StaticClass(),
        {// An arc is made with 16 stacks: fewer must be written to read back.
         StreamedCount(published::Integer<TArc, int32_t>("Stacks", &TArc::Stacks, &TArc::SetStacks, 16)),
         published::Single<TArc>("ArcRadius", &TArc::ArcRadius, &TArc::SetArcRadius, std::nullopt),
         published::Single<TArc>("StartAngle", &TArc::StartAngle, &TArc::SetStartAngle, std::nullopt),
         published::Single<TArc>("StopAngle", &TArc::StopAngle, &TArc::SetStopAngle, std::nullopt),
         published::Single<TArc>("TopRadius", &TArc::TopRadius, &TArc::SetTopRadius, std::nullopt),
         published::Enum<TArc, TArrowHeadStackingStyle>(
             "HeadStackingStyle", {"ahssStacked", "ahssCentered", "ahssIncluded"}, &TArc::HeadStackingStyle,
             &TArc::SetHeadStackingStyle, ahssStacked),
         published::Set<TArc, TArrowArcPart>("Parts", {"aaArc", "aaTopArrow", "aaBottomArrow"}, &TArc::Parts,
                                             &TArc::SetParts, TArrowArcParts{aaArc, aaTopArrow}),
         published::Single<TArc>("TopArrowHeadHeight", &TArc::TopArrowHeadHeight, &TArc::SetTopArrowHeadHeight,
                                 std::nullopt),
         published::Single<TArc>("TopArrowHeadRadius", &TArc::TopArrowHeadRadius, &TArc::SetTopArrowHeadRadius,
                                 std::nullopt),
         published::Single<TArc>("BottomArrowHeadHeight", &TArc::BottomArrowHeadHeight, &TArc::SetBottomArrowHeadHeight,
                                 std::nullopt),
         published::Single<TArc>("BottomArrowHeadRadius", &TArc::BottomArrowHeadRadius, &TArc::SetBottomArrowHeadRadius,
                                 std::nullopt)});

    using TTorus = TGLTorus;
    // Parts is written whenever it is not what a new torus has, so a torus
    // of the tube alone reads back as one.
    DeclarePublishedProperties(
        TTorus::StaticClass(),
        {published::Set<TTorus, TTorusPart>("Parts", {"toSides", "toStartDisk", "toStopDisk"}, &TTorus::Parts,
                                            &TTorus::SetParts, TTorusParts{toSides, toStartDisk, toStopDisk}),
         StreamedCount(published::Integer<TTorus, uint32_t>("Rings", &TTorus::Rings, &TTorus::SetRings, 25)),
         StreamedCount(published::Integer<TTorus, uint32_t>("Sides", &TTorus::Sides, &TTorus::SetSides, 15)),
         published::Single<TTorus>("StartAngle", &TTorus::StartAngle, &TTorus::SetStartAngle, std::nullopt),
         published::Single<TTorus>("StopAngle", &TTorus::StopAngle, &TTorus::SetStopAngle, std::nullopt),
         published::Single<TTorus>("MinorRadius", &TTorus::MinorRadius, &TTorus::SetMinorRadius, std::nullopt),
         published::Single<TTorus>("MajorRadius", &TTorus::MajorRadius, &TTorus::SetMajorRadius, std::nullopt)});

    using TFrustrum = TGLFrustrum;
    // The sizes travel in "FrustrumSize", never as properties of their own.
    const auto sizeProperty = [](const char* name, float (TFrustrum::*get)() const, void (TFrustrum::*set)(float)) {
      TPublishedProperty p = published::Single<TFrustrum>(name, get, set, std::nullopt);
      // Keeps the four sizes known by name while a writer passes over them, so a size is not
      // stored twice.
      p.Stored = [](TObject&) { return false; };
      return p;
    };
    DeclarePublishedProperties(
        TFrustrum::StaticClass(),
        {sizeProperty("ApexHeight", &TFrustrum::ApexHeight, &TFrustrum::SetApexHeight),
         sizeProperty("BaseDepth", &TFrustrum::BaseDepth, &TFrustrum::SetBaseDepth),
         sizeProperty("BaseWidth", &TFrustrum::BaseWidth, &TFrustrum::SetBaseWidth),
         sizeProperty("Height", &TFrustrum::Height, &TFrustrum::SetHeight),
         published::Set<TFrustrum, TFrustrumPart>(
             "Parts", {"fpTop", "fpBottom", "fpFront", "fpBack", "fpLeft", "fpRight"}, &TFrustrum::Parts,
             &TFrustrum::SetParts, TFrustrumParts{fpTop, fpBottom, fpFront, fpBack, fpLeft, fpRight}),
         published::Enum<TFrustrum, TNormalDirection>("NormalDirection", {"ndInside", "ndOutside"},
                                                      &TFrustrum::NormalDirection, &TFrustrum::SetNormalDirection,
                                                      ndOutside)});

    // Both faces are the declared default, so only a polygon with a face removed differs from it.
    DeclarePublishedProperties(TGLPolygon::StaticClass(), {published::Set<TGLPolygon, TPolygonPart>(
                                                              "Parts", {"ppTop", "ppBottom"}, &TGLPolygon::Parts,
                                                              &TGLPolygon::SetParts, TPolygonParts{ppTop, ppBottom})});
  });
}
