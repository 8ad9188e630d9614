#include "scene3d/geometry_solids.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/component_streams.h"
#include "engine3d/gl_context.h"
#include "engine3d/polynomials.h"
#include "engine3d/published_properties.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/streams.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_vectors.h"

namespace geometry_solids_unit {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegToRad = kPi / 180;

TVector3f V3(float x, float y, float z) { return TVector3f{{{x, y, z}}}; }
TVector3f CrossV(const TVector3f& a, const TVector3f& b) {
  return V3(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);
}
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
  TVertexSender(TRenderContextInfo& rci, TGLExtensionsAndEntryPoints& gl)
      : FGL(gl), FCoordinator(ThreadMultitextureCoordinator()), FAttributes(TangentAttributesOf(rci, gl)) {}
  void operator()(const TVertexRec& v) const {
    if (FCoordinator != nullptr && FCoordinator->TexCoord2f != nullptr)
      FCoordinator->TexCoord2f(v.TexCoord.S, v.TexCoord.T);
    else
      FGL.TexCoord2f(v.TexCoord.S, v.TexCoord.T);
    FGL.Normal3fv(v.Normal.V);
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
  const float dphi = 2 * kPi / static_cast<float>(sides);
  const float ct = std::cos(theta), st = std::sin(theta);
  for (uint32_t j = 0; j <= sides; ++j) {
    const float phi = static_cast<float>(sides + 1 - j) * dphi;
    const float cp = std::cos(phi), sp = std::sin(phi);
    const float rho = tubeRadius * cp + centreRadius;
    TVertexRec& v = row[j];
    v.Position = V3(rho * ct, -rho * st, tubeRadius * sp);
    v.Normal = V3(ct * cp, -st * cp, sp);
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
    v.Normal = towardsStart ? r.Tangent : NegatedV(r.Tangent);
    v.Tangent = V3(r.Position.X, r.Position.Y, 0);
    v.Binormal = V3(0, 0, towardsStart ? 1.0f : -1.0f);
    v.TexCoord = TTexPoint{towardsStart ? 0.0f : 1.0f, r.TexCoord.T};
    disk.push_back(v);
  }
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
  if (last <= first) return;
  gl.Begin(GL_TRIANGLES);
  for (size_t i = last; i-- > first;) {
    const std::vector<TVertexRec>& a = rows[i];
    const std::vector<TVertexRec>& b = rows[i + 1];
    const size_t sides = std::min(a.size(), b.size());
    for (size_t j = sides - 1; j-- > 0;) {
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
  if (reversed)
    for (size_t j = disk.size(); j-- > 1;) send(disk[j]);
  else
    for (size_t j = 1; j < disk.size(); ++j) send(disk[j]);
  gl.End();
}

bool AcceptableSize(float value) { return std::isfinite(value) && value >= 0; }

}  // namespace geometry_solids_unit

namespace gsu = geometry_solids_unit;
namespace gsv = scene3d_vectors;

// ---- TGLTorus
// -------------------------------------------------------------------------

TGLTorus::TGLTorus(TComponent* AOwner) : TGLStageObject(AOwner) {}

const TGLSceneObjectClass& TGLTorus::StaticClass() {
  static const TGLSceneObjectClass info("TGLTorus", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLTorus>);
  return info;
}

void TGLTorus::Assign(TObject* Source) { TGLStageObject::Assign(Source); }

TVector4f TGLTorus::AxisAlignedDimensionsUnscaled() {
  const float r = std::fabs(FMajorRadius) + std::fabs(FMinorRadius);
  return TVector4f{{{r, r, std::fabs(FMinorRadius), 0}}};
}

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
  Value = std::max<uint32_t>(Value, 2);
  if (Value == FRings) return;
  FRings = Value;
  MeshChanged();
}

void TGLTorus::SetSides(uint32_t Value) {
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
  FMesh.clear();
  const float start = FStartAngle * gsu::kDegToRad;
  const float stop = FStopAngle * gsu::kDegToRad;
  const float dtheta = (FStopAngle - FStartAngle) / 360 * 2 * gsu::kPi / static_cast<float>(FRings);
  const auto rowAngle = [&](uint32_t i) { return start + static_cast<float>(FRings - i) * dtheta; };
  const auto ring = [&](uint32_t i) {
    return gsu::TubeRing(rowAngle(i), FMajorRadius, FMinorRadius, FSides,
                         static_cast<float>(i) / static_cast<float>(FRings));
  };
  if (FParts.Contains(toSides))
    for (uint32_t i = 0; i <= FRings; ++i) FMesh.push_back(ring(i));
  // The disks share the end rows of the tube, or compute them afresh.
  const bool sides = FParts.Contains(toSides);
  if (FParts.Contains(toStartDisk))
    FMesh.push_back(gsu::EndDisk(sides ? FMesh[FRings] : ring(FRings), start, FMajorRadius, true));
  if (FParts.Contains(toStopDisk)) FMesh.push_back(gsu::EndDisk(sides ? FMesh[0] : ring(0), stop, FMajorRadius, false));
}

void TGLTorus::BuildList(TRenderContextInfo& rci) {
  if (FMesh.empty()) BuildMesh();
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  const gsu::TVertexSender send(rci, gl);
  size_t row = 0;
  if (FParts.Contains(toSides)) {
    gsu::SendTube(FMesh, 0, FRings, send, gl);
    row = FRings + 1;
  }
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
  const double ck = sx * sx + sy * sy + sz * sz + R * R - r * r;
  const double e = dx * dx + dy * dy, f = 2 * (sx * dx + sy * dy), g = sx * sx + sy * sy;
  const double a = dx * dx + dy * dy + dz * dz;
  const double fourR2 = 4 * R * R;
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
    const float k = FMajorRadius / (std::sqrt(p.X * p.X + p.Y * p.Y) + 1e-6f);
    *intersectNormal = LocalToAbsolute(TVector4f{{{p.X - k * p.X, p.Y - k * p.Y, p.Z, 0}}});
  }
  return true;
}

// ---- TGLFrustrum
// ----------------------------------------------------------------------

TGLFrustrum::TGLFrustrum(TComponent* AOwner) : TGLStageObject(AOwner) {}

const TGLSceneObjectClass& TGLFrustrum::StaticClass() {
  static const TGLSceneObjectClass info("TGLFrustrum", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLFrustrum>);
  return info;
}

void TGLFrustrum::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLFrustrum*>(Source); source != nullptr && source != this) {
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
      TAABB childBox = child->AxisAlignedBoundingBoxUnscaled(true);
      TransformAABB(childBox, child->Matrix());
      UniteAABB(box, childBox);
    }
  }
  return box;
}

float TGLFrustrum::TopWidth() const { return FApexHeight > 0 ? (FApexHeight - FHeight) * FBaseWidth / FApexHeight : 0; }

float TGLFrustrum::TopDepth() const { return FApexHeight > 0 ? (FApexHeight - FHeight) * FBaseDepth / FApexHeight : 0; }

void TGLFrustrum::SetApexHeight(float Value) {
  if (!gsu::AcceptableSize(Value) || Value == FApexHeight) return;
  FApexHeight = Value;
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
  if (FHeight > FApexHeight) FApexHeight = FHeight;
  StructureChanged();
}

void TGLFrustrum::SetParts(TFrustrumParts Value) {
  if (Value == FParts) return;
  FParts = Value;
  StructureChanged();
}

void TGLFrustrum::SetNormalDirection(TNormalDirection Value) {
  if (Value == FNormalDirection) return;
  FNormalDirection = Value;
  StructureChanged();
}

void TGLFrustrum::DefineProperties(TFiler& Filer) {
  TGLStageObject::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      QStringLiteral("FrustrumSize"),
      [this](TStream& stream) {
        uint8_t bytes[16];
        stream.ReadBuffer(bytes, sizeof bytes);
        float v[4];
        for (int i = 0; i < 4; ++i) {
          const uint32_t bits = uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 |
                                uint32_t(bytes[i * 4 + 2]) << 16 | uint32_t(bytes[i * 4 + 3]) << 24;
          std::memcpy(&v[i], &bits, sizeof bits);
        }
        // Sizes a setter would refuse would draw nonsense: the stream is bad.
        for (float size : v)
          if (!gsu::AcceptableSize(size)) throw EReadError("Invalid frustum size");
        if (v[3] > v[0]) throw EReadError("Frustum height above its apex");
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
  const float s = outside ? 1.0f : -1.0f;
  const float hh = FHeight * 0.5f;
  const float bw = FBaseWidth * 0.5f, bd = FBaseDepth * 0.5f;
  const float tw = TopWidth() * 0.5f, td = TopDepth() * 0.5f;
  // The slopes of the side faces; atan2 keeps a flat or pointed one finite.
  float cosA = 1, sinA = 0, cosB = 1, sinB = 0;
  if (FParts.Contains(fpFront) || FParts.Contains(fpBack) || FParts.Contains(fpLeft) || FParts.Contains(fpRight)) {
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
      const int i = outside ? k : 3 - k;
      texCoord(tex[i][0], tex[i][1]);
      gl.Vertex3f(corners[i].X, corners[i].Y, corners[i].Z);
    }
  };
  using gsu::V3;
  gl.Begin(GL_QUADS);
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

// ---- TGLPolygon
// -----------------------------------------------------------------------

const TGLSceneObjectClass& TGLPolygon::StaticClass() {
  static const TGLSceneObjectClass info("TGLPolygon", &TGLPolygonBase::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLPolygon>);
  return info;
}

void TGLPolygon::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLPolygon*>(Source); source != nullptr && source != this) SetParts(source->FParts);
  TGLPolygonBase::Assign(Source);
}

void TGLPolygon::SetParts(TPolygonParts Value) {
  if (Value == FParts) return;
  FParts = Value;
  StructureChanged();
}

void TGLPolygon::BuildList(TRenderContextInfo&) {
  TGLNodes* nodes = Nodes();
  if (nodes->Count() < 2) return;
  const TVector3f normal = nodes->Normal();
  const bool hasNormal = normal.X != 0 || normal.Y != 0 || normal.Z != 0;
  const int divisions = SplineMode() != lsmLines ? Division() : 1;
  if (FParts.Contains(ppTop)) nodes->RenderTesselatedPolygon(true, hasNormal ? &normal : nullptr, divisions, false);
  if (FParts.Contains(ppBottom)) {
    const TVector3f negated = gsu::NegatedV(normal);
    nodes->RenderTesselatedPolygon(true, hasNormal ? &negated : nullptr, divisions, true);
  }
}

// ---- Registration
// -----------------------------------------------------------------------

void GeometrySolidsUnitInitialization() {
  static std::once_flag once;
  std::call_once(once, [] {
    BasicShapesUnitInitialization();
    for (const TClassInfo* shape : {static_cast<const TClassInfo*>(&TGLTorus::StaticClass()),
                                    static_cast<const TClassInfo*>(&TGLFrustrum::StaticClass()),
                                    static_cast<const TClassInfo*>(&TGLPolygon::StaticClass())})
      RegisterSceneClass(*shape);

    using TTorus = TGLTorus;
    // Parts is written whenever it is not what a new torus has, so a torus
    // of the tube alone reads back as one.
    DeclarePublishedProperties(
        TTorus::StaticClass(),
        {published::Set<TTorus, TTorusPart>("Parts", {"toSides", "toStartDisk", "toStopDisk"}, &TTorus::Parts,
                                            &TTorus::SetParts, TTorusParts{toSides, toStartDisk, toStopDisk}),
         published::Integer<TTorus, uint32_t>("Rings", &TTorus::Rings, &TTorus::SetRings, 25),
         published::Integer<TTorus, uint32_t>("Sides", &TTorus::Sides, &TTorus::SetSides, 15),
         published::Single<TTorus>("StartAngle", &TTorus::StartAngle, &TTorus::SetStartAngle, std::nullopt),
         published::Single<TTorus>("StopAngle", &TTorus::StopAngle, &TTorus::SetStopAngle, std::nullopt),
         published::Single<TTorus>("MinorRadius", &TTorus::MinorRadius, &TTorus::SetMinorRadius, std::nullopt),
         published::Single<TTorus>("MajorRadius", &TTorus::MajorRadius, &TTorus::SetMajorRadius, std::nullopt)});

    using TFrustrum = TGLFrustrum;
    // The sizes travel in "FrustrumSize", never as properties of their own.
    const auto sizeProperty = [](const char* name, float (TFrustrum::*get)() const, void (TFrustrum::*set)(float)) {
      TPublishedProperty p = published::Single<TFrustrum>(name, get, set, std::nullopt);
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

    DeclarePublishedProperties(TGLPolygon::StaticClass(), {published::Set<TGLPolygon, TPolygonPart>(
                                                              "Parts", {"ppTop", "ppBottom"}, &TGLPolygon::Parts,
                                                              &TGLPolygon::SetParts, TPolygonParts{ppTop, ppBottom})});
  });
}
