/*
 * Draws a grouping cube, a plane, a camera-facing sprite and a point cloud, and declares the
 * stored properties of these and of the line classes. Setters change fields and report through
 * NotifyChange or StructureChanged; BuildList later turns the fields into GL calls through the
 * thread's function table and the context's state cache, so it needs a current context. The cube
 * can also record itself and its children into one display list in DoRender, which
 * StructureChanged discards. The plane keeps a vertex mesh that GeometryChanged empties. Points
 * bracket their draw call with Apply and UnApply of their point parameters.
 */
#include "scene3d/objects.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/component_streams.h"
#include "engine3d/gl_context.h"
#include "engine3d/published_properties.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/streams.h"
#include "scene3d/lines.h"
#include "scene3d/render_helpers.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_vectors.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/streamed_limits.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace objects_unit {

constexpr const char* kUnit = "objects";
// A 16-bit line stipple pattern, read from the lowest bit. With the factor 1 set in DrawEdgeCube
// it gives two pixels off, two on, repeated.
constexpr uint16_t kEdgeStipple = 0xCCCC;

using scene3d_render::StatesOf;
using scene3d_render::TransformationOf;
using scene3d_render::TMatrixPush;
using scene3d_render::TexCoord2f;
using scene3d_render::TexCoord2fv;

// Point parameters came into core GL with 1.4 and exist before that as an ARB extension. Apply and
// UnApply both ask here, so they reach the same answer on the same context.
bool PointParametersAvailable(const TGLExtensionsAndEntryPoints& gl) {
  return gl.VERSION_1_4 || gl.ARB_point_parameters;
}

}  // namespace objects_unit

namespace ou = objects_unit;
namespace sv = scene3d_vectors;

// ---- DrawEdgeCube ------------------------------------------------------------------

void DrawEdgeCube(TRenderContextInfo& rci, bool stippled, const TVector4f& colour, float size) {
  TGLStateCache& states = ou::StatesOf(rci);
  // With lighting on, GL would shade the lines from the material and not use the colour set below.
  states.Disable(stLighting);
  states.Enable(stLineSmooth);
  // Smoothed lines fade out through their alpha, which shows only while blending is on. The
  // unstippled form leaves blending and stippling as it finds them.
  if (stippled) {
    states.Enable(stLineStipple);
    states.Enable(stBlend);
    states.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
    states.SetLineStippleFactor(1);
    states.SetLineStipplePattern(ou::kEdgeStipple);
  }
  states.SetLineWidth(1);

  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Color4fv(colour.V);
  // The corners lie half an edge from the origin: size 2 gives s = 1 and a cube from -1 to 1.
  const float s = size * 0.5f;
  // Nine edges in one strip, the three it cannot reach as single lines.
  const float strip[10][3] = {{s, -s, -s}, {s, s, -s},  {s, s, s},   {s, -s, s},  {s, -s, -s},
                              {-s, -s, -s}, {-s, -s, s}, {-s, s, s}, {-s, s, -s}, {s, s, -s}};
  // The strip runs round the face x = s back to its first corner, crosses to x = -s, passes its
  // four corners and ends at the strip's second corner: 10 vertices, 9 edges. The pairs below add
  // the remaining three, making the 12 edges of a cube.
  gl.Begin(GL_LINE_STRIP);
  for (const auto& v : strip) gl.Vertex3f(v[0], v[1], v[2]);
  gl.End();
  const float lines[6][3] = {{s, s, s}, {-s, s, s}, {-s, -s, -s}, {-s, s, -s}, {s, -s, s}, {-s, -s, s}};
  gl.Begin(GL_LINES);
  for (const auto& v : lines) gl.Vertex3f(v[0], v[1], v[2]);
  gl.End();
}

// ---- TGLDummyCube ------------------------------------------------------------------

TGLDummyCube::TGLDummyCube(TComponent* AOwner)
    : TGLCameraInvariantObject(AOwner),
      FEdgeColor(TGLColor::CreateInitialized(this, TVector4f{{{1, 1, 1, 1}}})),
      FGroupList(std::make_unique<TGLListHandle>()) {
  FCamInvarianceMode = cimNone;
  // The style set is copied, extended and written back, so the flags chosen by the base class are
  // kept.
  SetObjectStyle(TGLObjectStyles(ObjectStyle()).Include(osDirectDraw));
}

TGLDummyCube::~TGLDummyCube() = default;

const TGLSceneObjectClass& TGLDummyCube::StaticClass() {
  // Built on the first call, after the ancestor's class that its initializer asks for.
  static const TGLSceneObjectClass info("TGLDummyCube", &TGLCameraInvariantObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLDummyCube>);
  return info;
}

// The cube's own fields are copied first, then the base class gets the same Source for the
// inherited part. A Source that is no cube goes to the base class alone.
void TGLDummyCube::Assign(TObject* Source) {
  if (auto* cube = dynamic_cast<TGLDummyCube*>(Source)) {
    FCubeSize = cube->FCubeSize;
    // Copies the colour's value into this cube's own colour object, so later changes to one cube
    // do not reach the other.
    FEdgeColor->SetDirectColor(cube->FEdgeColor->Color());
    FVisibleAtRunTime = cube->FVisibleAtRunTime;
    NotifyChange(this);
  }
  TGLCameraInvariantObject::Assign(Source);
}

// Half extents from the centre, not full sizes. The absolute value keeps them from going negative:
// a CubeSize of -4 gives 2.
TVector4f TGLDummyCube::AxisAlignedDimensionsUnscaled() {
  const float h = std::fabs(FCubeSize) * 0.5f;
  return TVector4f{{{h, h, h, 0}}};
}

// The cube itself is not hit by a ray, even while its edges are drawn, and the output pointers are
// left unwritten.
bool TGLDummyCube::RayCastIntersect(const TVector4f&, const TVector4f&, TVector4f*, TVector4f*) { return false; }

// The plain mean of the children's barycentres, without weighting by size: children at x = 0, 2
// and 4 give 2. A child that is itself such a cube answers with the mean of its own children.
// Without children the cube's position is used, which also avoids dividing by 0.
TVector4f TGLDummyCube::BarycenterAbsolutePosition() {
  if (Count() == 0) return AbsolutePosition();
  TVector4f sum{};
  for (int32_t i = 0; i < Count(); ++i) sum = sv::Add(sum, Children(i)->BarycenterAbsolutePosition());
  return sv::Scaled(sum, 1.0f / static_cast<float>(Count()));
}

void TGLDummyCube::BuildList(TRenderContextInfo& rci) {
  if (FVisibleAtRunTime) DrawEdgeCube(rci, true, FEdgeColor->Color(), FCubeSize);
}

// Without Amalgamate the cube draws straight through the base class. With it, the first call
// records the cube and its children into a display list, and later calls just replay that list
// until StructureChanged or DestroyHandle drops it.
void TGLDummyCube::DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) {
  // A false answer skips the cube together with its children. Inside an outer group the question
  // is asked while that group is recorded, so the answer holds for as long as its list does.
  if (OnVisibilityDetermination && !OnVisibilityDetermination(this, ARci)) return;
  // GL cannot open a display list while another is being compiled. A nested amalgamating cube
  // therefore draws plainly, and its calls land in the outer list.
  if (!FAmalgamate || ARci.amalgamating) {
    TGLCameraInvariantObject::DoRender(ARci, ARenderSelf, ARenderChildren);
    return;
  }
  TGLStateCache& states = ou::StatesOf(ARci);
  GLuint list = FGroupList->Handle();
  // A handle of 0 means that no recording exists yet or that it was dropped.
  if (list == 0) {
    list = FGroupList->AllocateHandle();
    if (list == 0)
      RaiseAssertion(("Handle=0 for " + ClassType().ClassName()).toStdString(), ou::kUnit, __LINE__);
    // GL_COMPILE records without drawing, so the CallList at the end is needed on the first frame
    // as well.
    states.NewList(list, GL_COMPILE);
    ARci.amalgamating = true;
    try {
      TGLCameraInvariantObject::DoRender(ARci, ARenderSelf, ARenderChildren);
    } catch (...) {
      // The flag and the open list have to be closed on failure too. Otherwise later cubes would
      // think a recording was running, and later GL calls would go into this list instead of to
      // the screen.
      ARci.amalgamating = false;
      states.EndList();
      // Half a recording is no group: the next frame records it again.
      FGroupList->DestroyHandle();
      throw;
    }
    ARci.amalgamating = false;
    states.EndList();
  }
  states.CallList(list);
}

// The recording holds the old geometry, so it is dropped and the next DoRender makes a new one.
// With Amalgamate off there is none to drop, because SetAmalgamate has destroyed it.
void TGLDummyCube::StructureChanged() {
  if (FAmalgamate) FGroupList->DestroyHandle();
  TGLCameraInvariantObject::StructureChanged();
}

void TGLDummyCube::DestroyHandle() {
  FGroupList->DestroyHandle();
  TGLCameraInvariantObject::DestroyHandle();
}

void TGLDummyCube::SetCubeSize(float Value) {
  if (Value == FCubeSize) return;
  FCubeSize = Value;
  StructureChanged();
}

void TGLDummyCube::SetEdgeColor(TGLColor* Value) {
  // Passing the cube's own colour object back in skips the copy onto itself, but the change is
  // still reported.
  if (Value != FEdgeColor.get()) FEdgeColor->Assign(Value);
  StructureChanged();
}

void TGLDummyCube::SetVisibleAtRunTime(bool Value) {
  if (Value == FVisibleAtRunTime) return;
  FVisibleAtRunTime = Value;
  StructureChanged();
}

void TGLDummyCube::SetAmalgamate(bool Value) {
  if (Value == FAmalgamate) return;
  FAmalgamate = Value;
  // Done by hand because StructureChanged drops the list only while FAmalgamate is true, and the
  // flag has just been cleared.
  if (!FAmalgamate) FGroupList->DestroyHandle();
  StructureChanged();
}

void TGLDummyCube::SetCamInvarianceMode(TGLCameraInvarianceMode Value) {
  if (Value == FCamInvarianceMode) return;
  FCamInvarianceMode = Value;
  NotifyChange(this);
}

// 0 while nothing is recorded.
GLuint TGLDummyCube::GroupListName() const { return FGroupList->Handle(); }

// ---- TGLPlane ----------------------------------------------------------------------

TGLPlane::TGLPlane(TComponent* AOwner) : TGLStageObject(AOwner) {
  SetObjectStyle(TGLObjectStyles(ObjectStyle()).Include(osDirectDraw));
}

const TGLSceneObjectClass& TGLPlane::StaticClass() {
  static const TGLSceneObjectClass info("TGLPlane", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLPlane>);
  return info;
}

void TGLPlane::Assign(TObject* Source) {
  // The fields are written directly and not through the setters, which would report each change on
  // its own. For that reason the mesh has to be emptied here, and one StructureChanged covers them
  // all.
  if (auto* plane = dynamic_cast<TGLPlane*>(Source)) {
    FWidth = plane->FWidth;
    FHeight = plane->FHeight;
    FXOffset = plane->FXOffset;
    FXScope = plane->FXScope;
    FXTiles = plane->FXTiles;
    FYOffset = plane->FYOffset;
    FYScope = plane->FYScope;
    FYTiles = plane->FYTiles;
    FStyle = plane->FStyle;
    FMesh.clear();
    StructureChanged();
  }
  TGLStageObject::Assign(Source);
}

// The plane lies in its local XY plane, so the Z extent is 0. The absolute value keeps the half
// extents from going negative.
TVector4f TGLPlane::AxisAlignedDimensionsUnscaled() {
  return TVector4f{{{std::fabs(FWidth) * 0.5f, std::fabs(FHeight) * 0.5f, 0, 0}}};
}

// Emits the plane in immediate mode, either as two triangles or as a grid of XTiles by YTiles
// cells taken from FMesh. Both forms share the normal and the texture range worked out first.
void TGLPlane::BuildList(TRenderContextInfo& rci) {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = ou::StatesOf(rci);
  const GLfloat normal[3] = {0, 0, 1};
  // One normal towards +Z, set once, holds for the vertices that follow because GL keeps the
  // current normal.
  gl.Normal3fv(normal);
  // Program 0 means fixed-function drawing, where there are no shader attributes to look up.
  if ((gl.VERSION_2_0 || gl.ARB_shader_objects) && states.CurrentProgram() != 0) {
    // A shader that lights by a tangent frame finds the plane's here.
    const GLuint program = states.CurrentProgram();
    const GLfloat tangent[3] = {1, 0, 0};
    const GLfloat binormal[3] = {0, 1, 0};
    const GLint tangentAt = gl.GetAttribLocation(program, "Tangent");
    // The location is -1 when the program does not use the attribute. The sign test must come
    // before the cast, which would turn -1 into a huge index.
    if (tangentAt >= 0) gl.VertexAttrib3fv(static_cast<GLuint>(tangentAt), tangent);
    const GLint binormalAt = gl.GetAttribLocation(program, "Binormal");
    if (binormalAt >= 0) gl.VertexAttrib3fv(static_cast<GLuint>(binormalAt), binormal);
  }

  float uMin = 0, uMax = FXScope, vMin = 0, vMax = FYScope;
  // Without psTileTexture the texture spans 0 to the scope, and the offsets and tile counts do not
  // affect it. With it, 4 tiles, scope 0.5 and offset 0.25 give u from 0.25 to 4 * 0.5 + 0.25 =
  // 2.25.
  if (FStyle.Contains(psTileTexture)) {
    uMin = FXOffset;
    uMax = static_cast<float>(FXTiles) * FXScope + FXOffset;
    vMin = FYOffset;
    vMax = static_cast<float>(FYTiles) * FYScope + FYOffset;
  }
  const float hw = FWidth * 0.5f, hh = FHeight * 0.5f;
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();

  if (FStyle.Contains(psSingleQuad)) {
    // Two triangles sharing the diagonal from (-hw, -hh) to (hw, hh). With positive sizes both run
    // counter-clockwise seen from +Z, which agrees with the normal.
    gl.Begin(GL_TRIANGLES);
    ou::TexCoord2f(coordinator, gl, uMax, vMax);
    gl.Vertex2f(hw, hh);
    ou::TexCoord2f(coordinator, gl, uMin, vMax);
    gl.Vertex2f(-hw, hh);
    ou::TexCoord2f(coordinator, gl, uMin, vMin);
    gl.Vertex2f(-hw, -hh);
    ou::TexCoord2f(coordinator, gl, uMin, vMin);
    gl.Vertex2f(-hw, -hh);
    ou::TexCoord2f(coordinator, gl, uMax, vMin);
    gl.Vertex2f(hw, -hh);
    ou::TexCoord2f(coordinator, gl, uMax, vMax);
    gl.Vertex2f(hw, hh);
    gl.End();
    return;
  }

  // The mesh divides the plane by the tile counts: without tiles there is
  // nothing to draw.
  if (FXTiles == 0 || FYTiles == 0) return;
  // The grid is computed once and reused while it is not empty. It holds positions and texture
  // coordinates, so a change to a size, an offset, a scope or a tile count has to empty it, as
  // GeometryChanged does.
  if (FMesh.empty()) {
    const float xTiles = static_cast<float>(FXTiles), yTiles = static_cast<float>(FYTiles);
    // Rows run along Y and columns along X. n cells need n + 1 lines of vertices, and the counts
    // are widened to size_t before the 1 is added.
    FMesh.assign(size_t{FYTiles} + 1, std::vector<TVertexRec>(size_t{FXTiles} + 1, TVertexRec{}));
    for (uint32_t i = 0; i <= FYTiles; ++i) {
      for (uint32_t j = 0; j <= FXTiles; ++j) {
        TVertexRec& r = FMesh[i][j];
        const float fi = static_cast<float>(i), fj = static_cast<float>(j);
        // Width 4 with 2 tiles gives x = -2, 0 and 2 for j = 0, 1 and 2. Multiplying before
        // dividing keeps the last column on the right edge, up to rounding.
        r.Position = TVector3f{{{fj * FWidth / xTiles - hw, fi * FHeight / yTiles - hh, 0}}};
        r.TexCoord = TTexPoint{uMin + fj * (uMax - uMin) / xTiles, vMin + fi * (vMax - vMin) / yTiles};
      }
    }
  }
  auto vertex = [&](const TVertexRec& r) {
    ou::TexCoord2fv(coordinator, gl, &r.TexCoord.S);
    gl.Vertex3fv(r.Position.V);
  };
  // Each cell becomes two triangles that share the diagonal from its lower right to its upper left
  // corner, wound the same way as the single quad. Two by three tiles send 6 * 6 = 36 vertices.
  gl.Begin(GL_TRIANGLES);
  for (uint32_t i = 0; i < FYTiles; ++i) {
    for (uint32_t j = 0; j < FXTiles; ++j) {
      vertex(FMesh[i][j]);
      vertex(FMesh[i][j + 1]);
      vertex(FMesh[i + 1][j]);
      vertex(FMesh[i + 1][j + 1]);
      vertex(FMesh[i + 1][j]);
      vertex(FMesh[i][j + 1]);
    }
  }
  gl.End();
}

bool TGLPlane::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                                TVector4f* intersectNormal) {
  // The start is a point (w = 1) and the vector a direction (w = 0), so the object's translation
  // moves the first and not the second. After this the plane is simply z = 0.
  const TVector4f s = AbsoluteToLocal(sv::WithW(rayStart, 1));
  const TVector4f d = AbsoluteToLocal(sv::WithW(rayVector, 0));
  const bool fromFront = s.Z >= 0;
  // The ray has to head towards the plane from the side it starts on; a start exactly on the plane
  // counts as the front. Rays parallel to the plane are refused, which keeps the division below
  // away from 0, and so is a NaN direction.
  if (fromFront ? !(d.Z < 0) : !(d.Z > 0)) return false;
  // t is zero or negative here, which is why it is subtracted. A start at (0, 0, 4) with direction
  // (1, 0, -2) gives t = -2 and x = 0 + 2 * 1 = 2.
  const float t = s.Z / d.Z;
  const float x = s.X - t * d.X, y = s.Y - t * d.Y;
  // The edges belong to the plane: with Width 4 a hit at x = 2 still counts.
  if (std::fabs(x) > FWidth * 0.5f || std::fabs(y) > FHeight * 0.5f) return false;
  // The normal is turned to the side the ray came from, so a hit from behind gets the reversed
  // direction. Both outputs are optional and are written only on a hit.
  if (intersectNormal != nullptr) {
    const TVector4f direction = AbsoluteDirection();
    *intersectNormal = fromFront ? direction : sv::Scaled(direction, -1);
    intersectNormal->W = 0;
  }
  if (intersectPoint != nullptr) *intersectPoint = LocalToAbsolute(TVector4f{{{x, y, 0, 1}}});
  return true;
}

// The outline is the four corners joined into a closed loop by index pairs. The caps are two
// triangles over the same corners, added only on request. The coordinates are local to the plane,
// and the caller owns the result.
std::unique_ptr<TGLSilhouette> TGLPlane::GenerateSilhouette(const TGLSilhouetteParameters& silhouetteParameters) {
  const float hw = FWidth * 0.5f, hh = FHeight * 0.5f;
  auto silhouette = std::make_unique<TGLSilhouette>();
  TVectorList* vertices = silhouette->Vertices();
  vertices->AddPoint(hw, hh, 0);
  vertices->AddPoint(hw, -hh, 0);
  vertices->AddPoint(-hw, -hh, 0);
  vertices->AddPoint(-hw, hh, 0);
  TIntegerList* edges = silhouette->Indices();
  edges->Add(0, 1);
  edges->Add(1, 2);
  edges->Add(2, 3);
  edges->Add(3, 0);
  if (silhouetteParameters.CappingRequired) {
    silhouette->CapIndices()->Add(0, 1, 2);
    silhouette->CapIndices()->Add(2, 3, 0);
  }
  return silhouette;
}

TRect TGLPlane::ScreenRect(TGLStageBuffer* aBuffer) {
  if (aBuffer == nullptr) return TRect{};
  const float hw = FWidth * 0.5f, hh = FHeight * 0.5f;
  // WorldToScreen replaces the four world positions in this array with screen positions.
  TVector4f corners[4] = {LocalToAbsolute(TVector4f{{{-hw, -hh, 0, 1}}}),
                          LocalToAbsolute(TVector4f{{{hw, -hh, 0, 1}}}),
                          LocalToAbsolute(TVector4f{{{hw, hh, 0, 1}}}),
                          LocalToAbsolute(TVector4f{{{-hw, hh, 0, 1}}})};
  aBuffer->WorldToScreen(corners, 4);
  // The plane may be turned in any way, so each corner can become the leftmost or the topmost; the
  // rectangle is the bounds of all four.
  float minX = corners[0].X, maxX = corners[0].X, minY = corners[0].Y, maxY = corners[0].Y;
  for (const TVector4f& c : corners) {
    minX = std::min(minX, c.X);
    maxX = std::max(maxX, c.X);
    minY = std::min(minY, c.Y);
    maxY = std::max(maxY, c.Y);
  }
  TRect rect;
  // Rounds to the nearest pixel and does not cut the fraction off, so 10.7 becomes 11.
  rect.Left = static_cast<int>(std::lrint(minX));
  rect.Right = static_cast<int>(std::lrint(maxX));
  rect.Top = static_cast<int>(std::lrint(minY));
  rect.Bottom = static_cast<int>(std::lrint(maxY));
  return rect;
}

// The signed distance from the plane's infinite extension: positive on the side the direction
// points to, negative behind. The size of the plane plays no part, and the value is in world units
// as long as the direction has length 1.
float TGLPlane::PointDistance(const TVector4f& aPoint) {
  return sv::Dot3(sv::Sub(aPoint, AbsolutePosition()), AbsoluteDirection());
}

// Empties the mesh before reporting, so the next BuildList that needs the grid computes it from
// the new values.
void TGLPlane::GeometryChanged() {
  FMesh.clear();
  StructureChanged();
}

void TGLPlane::SetXOffset(float Value) {
  if (Value == FXOffset) return;
  FXOffset = Value;
  GeometryChanged();
}

void TGLPlane::SetYOffset(float Value) {
  if (Value == FYOffset) return;
  FYOffset = Value;
  GeometryChanged();
}

void TGLPlane::SetXScope(float Value) {
  if (Value == FXScope) return;
  // Scopes are capped at 1: a Value of 1.5 is stored as 1. Lower values pass unchanged.
  FXScope = std::min(Value, 1.0f);
  GeometryChanged();
}

void TGLPlane::SetYScope(float Value) {
  if (Value == FYScope) return;
  FYScope = std::min(Value, 1.0f);
  GeometryChanged();
}

void TGLPlane::SetWidth(float Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  GeometryChanged();
}

void TGLPlane::SetHeight(float Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  GeometryChanged();
}

void TGLPlane::SetXTiles(uint32_t Value) {
  if (Value == FXTiles) return;
  FXTiles = Value;
  GeometryChanged();
}

void TGLPlane::SetYTiles(uint32_t Value) {
  if (Value == FYTiles) return;
  FYTiles = Value;
  GeometryChanged();
}

void TGLPlane::SetStyle(TGLPlaneStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  StructureChanged();
}

// ---- TGLSprite ---------------------------------------------------------------------

TGLSprite::TGLSprite(TComponent* AOwner) : TGLStageObject(AOwner) {
  // BuildList works the current model-view matrix into the vertices. A stored list would go on
  // facing the viewpoint it was recorded from, so the sprite is drawn directly.
  SetObjectStyle(TGLObjectStyles(ObjectStyle()).Include(osDirectDraw).Include(osNoVisibilityCulling));
}

const TGLSceneObjectClass& TGLSprite::StaticClass() {
  static const TGLSceneObjectClass info("TGLSprite", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLSprite>);
  return info;
}

void TGLSprite::Assign(TObject* Source) {
  if (auto* sprite = dynamic_cast<TGLSprite*>(Source)) {
    FWidth = sprite->FWidth;
    FHeight = sprite->FHeight;
    FRotation = sprite->FRotation;
    FAlphaChannel = sprite->FAlphaChannel;
  }
  TGLStageObject::Assign(Source);
}

// The sprite turns with the camera, so its width can extend along the local Z axis as well; the
// half width is used for that extent too.
TVector4f TGLSprite::AxisAlignedDimensionsUnscaled() {
  const float hw = std::fabs(FWidth) * 0.5f;
  return TVector4f{{{hw, std::fabs(FHeight) * 0.5f, hw, 0}}};
}

void TGLSprite::BuildList(TRenderContextInfo& rci) {
  // The material's alpha is touched only when the sprite is not fully opaque.
  if (FAlphaChannel != 1) ou::StatesOf(rci).SetGLMaterialAlphaChannel(GL_FRONT, FAlphaChannel);
  // The first two columns of the model-view matrix's rotation are the
  // camera's right and up axes in object space, the third its viewing axis.
  const TMatrix4f m = ou::TransformationOf(rci).ModelViewMatrix();
  TVector4f right{{{m.X.X, m.Y.X, m.Z.X, 0}}};
  TVector4f up{{{m.X.Y, m.Y.Y, m.Z.Y, 0}}};
  const float rightLength = sv::Length3(right), upLength = sv::Length3(up);
  // Brings each axis to half the sprite's size whatever the column's length: Width 4 and a column
  // of length 2 give a factor of 1 and a vector of length 2. A zero column stays zero instead of
  // being divided by 0.
  if (rightLength > 0) right = sv::Scaled(right, FWidth * 0.5f / rightLength);
  if (upLength > 0) up = sv::Scaled(up, FHeight * 0.5f / upLength);

  float uR = 1, uL = 0, vT = 1, vB = 0;
  // Mirroring swaps the texture coordinates and leaves the corners in place, so the winding of the
  // quad does not change.
  if (FMirrorU) std::swap(uR, uL);
  if (FMirrorV) std::swap(vT, vB);

  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  ou::TMatrixPush push(gl, FRotation != 0);
  // Turns the sprite about the viewing axis, so it spins in the picture and still faces the
  // camera. The matrix is pushed only for this case.
  if (FRotation != 0) gl.Rotatef(FRotation, m.X.Z, m.Y.Z, m.Z.Z);
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();
  // The corners go round from the upper right to the upper left, lower left and lower right, each
  // the sum or difference of the two half axes.
  gl.Begin(GL_QUADS);
  ou::TexCoord2f(coordinator, gl, uR, vT);
  gl.Vertex3f(right.X + up.X, right.Y + up.Y, right.Z + up.Z);
  ou::TexCoord2f(coordinator, gl, uL, vT);
  gl.Vertex3f(up.X - right.X, up.Y - right.Y, up.Z - right.Z);
  ou::TexCoord2f(coordinator, gl, uL, vB);
  gl.Vertex3f(-right.X - up.X, -right.Y - up.Y, -right.Z - up.Z);
  ou::TexCoord2f(coordinator, gl, uR, vB);
  gl.Vertex3f(right.X - up.X, right.Y - up.Y, right.Z - up.Z);
  gl.End();
}

void TGLSprite::SetWidth(float Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  NotifyChange(this);
}

void TGLSprite::SetHeight(float Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  NotifyChange(this);
}

void TGLSprite::SetRotation(float Value) {
  if (Value == FRotation) return;
  FRotation = Value;
  NotifyChange(this);
}

void TGLSprite::SetAlphaChannel(float Value) {
  if (Value == FAlphaChannel) return;
  // Kept between 0 and 1: a Value of 1.5 is stored as 1 and -0.2 as 0.
  FAlphaChannel = std::clamp(Value, 0.0f, 1.0f);
  NotifyChange(this);
}

void TGLSprite::SetMirrorU(bool Value) {
  FMirrorU = Value;
  NotifyChange(this);
}

void TGLSprite::SetMirrorV(bool Value) {
  FMirrorV = Value;
  NotifyChange(this);
}

// Sets both sides and reports once, without comparing with the old size.
void TGLSprite::SetSize(float AWidth, float AHeight) {
  FWidth = AWidth;
  FHeight = AHeight;
  NotifyChange(this);
}

void TGLSprite::SetSquareSize(float ASize) { SetSize(ASize, ASize); }

// ---- TGLPointParameters ------------------------------------------------------------

TGLPointParameters::TGLPointParameters(TObject* AOwner)
    : TGLUpdateAbleObject(AOwner),
      FDistanceAttenuation(std::make_unique<TGLCoordinates3>(this, TVector4f{{{1, 0, 0, 0}}}, CsVector)) {}

TGLPointParameters::~TGLPointParameters() = default;

const TClassInfo& TGLPointParameters::StaticClass() {
  static const TClassInfo info("TGLPointParameters", &TGLUpdateAbleObject::StaticClass());
  return info;
}

void TGLPointParameters::Assign(TPersistent* Source) {
  // A null Source or one of another class changes nothing and raises nothing.
  auto* source = dynamic_cast<TGLPointParameters*>(Source);
  if (source == nullptr) return;
  FMinSize = source->FMinSize;
  FMaxSize = source->FMaxSize;
  FFadeTresholdSize = source->FFadeTresholdSize;
  FDistanceAttenuation->Assign(source->FDistanceAttenuation.get());
}

// Has to be paired with UnApply around the draw call, with FEnabled unchanged in between, as both
// test it. The attenuation (a, b, c) scales a point's size at distance d by the root of 1 / (a +
// b*d + c*d*d): (0, 0, 1) at distance 4 gives 1/4, so size 8 is drawn as 2 before the limits
// apply.
void TGLPointParameters::Apply() {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  if (!FEnabled || !ou::PointParametersAvailable(gl)) return;
  gl.PointParameterf(GL_POINT_SIZE_MIN, FMinSize);
  gl.PointParameterf(GL_POINT_SIZE_MAX, FMaxSize);
  gl.PointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, FFadeTresholdSize);
  gl.PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, FDistanceAttenuation->AsAddress());
}

// Puts fixed values back and does not restore what was set before Apply: sizes from 0 to 128, a
// fade threshold of 1 and the attenuation (1, 0, 0), which leaves the size independent of
// distance.
void TGLPointParameters::UnApply() {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  if (!FEnabled || !ou::PointParametersAvailable(gl)) return;
  const GLfloat attenuation[3] = {1, 0, 0};
  gl.PointParameterf(GL_POINT_SIZE_MIN, 0);
  gl.PointParameterf(GL_POINT_SIZE_MAX, 128);
  gl.PointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, 1);
  gl.PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
}

void TGLPointParameters::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  NotifyChange(this);
}

void TGLPointParameters::SetMinSize(float Value) {
  if (Value == FMinSize) return;
  // GL refuses negative values for the size limits and the fade threshold, so they are raised to 0
  // here and in the next two setters.
  FMinSize = std::max(Value, 0.0f);
  NotifyChange(this);
}

void TGLPointParameters::SetMaxSize(float Value) {
  if (Value == FMaxSize) return;
  FMaxSize = std::max(Value, 0.0f);
  NotifyChange(this);
}

void TGLPointParameters::SetFadeTresholdSize(float Value) {
  if (Value == FFadeTresholdSize) return;
  FFadeTresholdSize = std::max(Value, 0.0f);
  NotifyChange(this);
}

void TGLPointParameters::SetDistanceAttenuation(TGLCoordinates3* Value) { FDistanceAttenuation->Assign(Value); }

// Stores the three sizes as one binary block. The enabled flag and the attenuation are published
// separately in DeclareObjectsPublishedProperties.
void TGLPointParameters::DefineProperties(TFiler& Filer) {
  // The block is needed only when a value differs from 128, 0 or 1, the same numbers that UnApply
  // sets.
  const bool offDefaults = FMaxSize != 128 || FMinSize != 0 || FFadeTresholdSize != 1;
  Filer.DefineBinaryProperty(
      QStringLiteral("PointParams"),
      [this](TStream& stream) {
        float sizes[3];
        // The three values are read and checked before a field changes, so a bad stream leaves the
        // object as it was. The finite check matters because std::max with NaN as its first
        // argument returns NaN.
        for (float& size : sizes) {
          size = stream.ReadValue<float>();
          if (!std::isfinite(size)) throw EFilerError("Invalid property value");
        }
        // As the setters keep them.
        FMinSize = std::max(sizes[0], 0.0f);
        FMaxSize = std::max(sizes[1], 0.0f);
        FFadeTresholdSize = std::max(sizes[2], 0.0f);
      },
      [this](TStream& stream) {
        // The order minimum, maximum, threshold is the stream format and must match the reader
        // above.
        stream.WriteValue<float>(FMinSize);
        stream.WriteValue<float>(FMaxSize);
        stream.WriteValue<float>(FFadeTresholdSize);
      },
      offDefaults);
}

// ---- TGLPoints ---------------------------------------------------------------------

TGLPoints::TGLPoints(TComponent* AOwner)
    : TGLImmaterialSceneObject(AOwner),
      FPositions(std::make_unique<TAffineVectorList>()),
      FColors(std::make_unique<TVectorList>()),
      FPointParameters(std::make_unique<TGLPointParameters>(this)) {
  SetObjectStyle(TGLObjectStyles(ObjectStyle()).Include(osDirectDraw).Include(osNoVisibilityCulling));
  // A new object starts with one point at its origin, so it has something to draw before positions
  // are given.
  FPositions->Add(TVector3f{{{0, 0, 0}}});
}

TGLPoints::~TGLPoints() = default;

const TGLSceneObjectClass& TGLPoints::StaticClass() {
  static const TGLSceneObjectClass info("TGLPoints", &TGLImmaterialSceneObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLPoints>);
  return info;
}

void TGLPoints::Assign(TObject* Source) {
  if (auto* points = dynamic_cast<TGLPoints*>(Source)) {
    FSize = points->FSize;
    FStyle = points->FStyle;
    FPositions->Assign(points->FPositions.get());
    FColors->Assign(points->FColors.get());
    StructureChanged();
  }
  TGLImmaterialSceneObject::Assign(Source);
}

// Draws the positions as one vertex array. The colour list decides how they are coloured: empty
// gives white, one entry colours the whole cloud, and two or more are matched to the positions by
// index.
void TGLPoints::BuildList(TRenderContextInfo& rci) {
  int32_t n = FPositions->Count();
  if (n == 0) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = ou::StatesOf(rci);

  const int32_t colours = FColors->Count();
  if (colours == 0) {
    gl.Color4f(1, 1, 1, 1);
  } else if (colours == 1) {
    gl.Color4fv(FColors->List()[0].V);
  } else {
    // GL keeps the bare addresses of the lists and reads them at DrawArrays, so neither list may
    // change before that call.
    gl.ColorPointer(4, GL_FLOAT, 0, FColors->List());
    gl.EnableClientState(GL_COLOR_ARRAY);
    // The draw stops at the shorter list, so GL does not read past the colours: 100 positions with
    // 40 colours draw 40 points.
    n = std::min(n, colours);
  }
  // An enabled colour array would take precedence over the single colour set above.
  if (colours < 2) gl.DisableClientState(GL_COLOR_ARRAY);

  states.Disable(stLighting);
  gl.VertexPointer(3, GL_FLOAT, 0, FPositions->List());
  gl.EnableClientState(GL_VERTEX_ARRAY);

  if (FNoZWrite) states.SetDepthWriteMask(false);
  // GL accepts only sizes above 0, so 0 and negative sizes are drawn as 1.
  states.SetPointSize(FSize > 0 ? FSize : 1);
  FPointParameters->Apply();
  const bool locked = gl.EXT_compiled_vertex_array && n > 64;
  // The lock promises GL that the first n elements stay unchanged until the unlock, so it has to
  // follow the pointer setup. Clouds of 64 points or fewer go without it.
  if (locked) gl.LockArraysEXT(0, n);

  switch (FStyle) {
    case psSquare:
      states.Disable(stBlend);
      break;
    case psRound:
      // Smoothing fades a point's rim through alpha. Dropping fragments at or below 0.5 turns that
      // into a round point with a hard edge, which needs no blending.
      states.Enable(stPointSmooth);
      states.Enable(stAlphaTest);
      states.SetGLAlphaFunction(cfGreater, 0.5f);
      states.Disable(stBlend);
      break;
    case psSmooth:
    case psSmoothAdditive:
      // Both smooth styles keep the soft rim and drop fragments with alpha 0, which therefore
      // write no depth either. They differ in the blend: psSmooth covers what lies behind,
      // psSmoothAdditive adds to it.
      states.Enable(stPointSmooth);
      states.Enable(stAlphaTest);
      states.SetGLAlphaFunction(cfNotEqual, 0.0f);
      states.Enable(stBlend);
      states.SetBlendFunc(bfSrcAlpha, FStyle == psSmooth ? bfOneMinusSrcAlpha : bfOne);
      break;
    case psSquareAdditive:
      states.Enable(stBlend);
      states.SetBlendFunc(bfSrcAlpha, bfOne);
      break;
  }

  gl.DrawArrays(GL_POINTS, 0, n);
  if (locked) gl.UnlockArraysEXT();
  // Undone right after the draw, so the limits and attenuation do not carry over to points drawn
  // by other objects.
  FPointParameters->UnApply();
  gl.DisableClientState(GL_VERTEX_ARRAY);
  if (colours >= 2) gl.DisableClientState(GL_COLOR_ARRAY);
}

void TGLPoints::SetPositions(TAffineVectorList* Value) {
  FPositions->Assign(Value);
  StructureChanged();
}

void TGLPoints::SetColors(TVectorList* Value) {
  FColors->Assign(Value);
  StructureChanged();
}

void TGLPoints::SetNoZWrite(bool Value) {
  if (Value == FNoZWrite) return;
  FNoZWrite = Value;
  StructureChanged();
}

void TGLPoints::SetStatic(bool Value) {
  if (Value == FStatic) return;
  FStatic = Value;
  // A static cloud loses osDirectDraw, so its calls can be kept in a list; switching back restores
  // the flag. The other styles are preserved by working on a copy of the set.
  TGLObjectStyles style = ObjectStyle();
  if (FStatic)
    style.Exclude(osDirectDraw);
  else
    style.Include(osDirectDraw);
  SetObjectStyle(style);
  StructureChanged();
}

void TGLPoints::SetSize(float Value) {
  if (Value == FSize) return;
  FSize = Value;
  StructureChanged();
}

void TGLPoints::SetStyle(TGLPointStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  StructureChanged();
}

void TGLPoints::SetPointParameters(TGLPointParameters* Value) { FPointParameters->Assign(Value); }

// ---- Registration ------------------------------------------------------------------

namespace objects_unit {

void DeclareObjectsPublishedProperties() {
  using TCube = TGLDummyCube;
  // Where a default is given, it has to stay equal to the value a newly made object holds, here
  // and in the declarations below.
  DeclarePublishedProperties(
      TCube::StaticClass(),
      {published::Enum<TCube, TGLCameraInvarianceMode>("CamInvarianceMode",
                                                       {"cimNone", "cimPosition", "cimOrientation"},
                                                       &TCube::CamInvarianceMode, &TCube::SetCamInvarianceMode,
                                                       cimNone),
       published::Single<TCube>("CubeSize", &TCube::CubeSize, &TCube::SetCubeSize, 1.0f),
       published::Object<TCube>("EdgeColor", [](TCube& c) { return c.EdgeColor(); }),
       published::Boolean<TCube>("VisibleAtRunTime", &TCube::VisibleAtRunTime, &TCube::SetVisibleAtRunTime, false),
       published::Boolean<TCube>("Amalgamate", &TCube::Amalgamate, &TCube::SetAmalgamate, false)});

  using TPlane = TGLPlane;
  // The sizes and offsets get no default value, while the scopes and tile counts default to 1. The
  // tile counts decide the size of the mesh: 1000 by 1000 tiles need 1001 * 1001 = 1002001
  // vertices.
  DeclarePublishedProperties(
      TPlane::StaticClass(),
      {published::Single<TPlane>("Height", &TPlane::Height, &TPlane::SetHeight, std::nullopt),
       published::Single<TPlane>("Width", &TPlane::Width, &TPlane::SetWidth, std::nullopt),
       published::Single<TPlane>("XOffset", &TPlane::XOffset, &TPlane::SetXOffset, std::nullopt),
       published::Single<TPlane>("XScope", &TPlane::XScope, &TPlane::SetXScope, 1.0f),
       StreamedCount(published::Integer<TPlane, uint32_t>("XTiles", &TPlane::XTiles, &TPlane::SetXTiles, 1)),
       published::Single<TPlane>("YOffset", &TPlane::YOffset, &TPlane::SetYOffset, std::nullopt),
       published::Single<TPlane>("YScope", &TPlane::YScope, &TPlane::SetYScope, 1.0f),
       StreamedCount(published::Integer<TPlane, uint32_t>("YTiles", &TPlane::YTiles, &TPlane::SetYTiles, 1)),
       published::Set<TPlane, TGLPlaneStyle>("Style", {"psSingleQuad", "psTileTexture"}, &TPlane::Style,
                                             &TPlane::SetStyle, TGLPlaneStyles{psSingleQuad, psTileTexture})});

  using TSprite = TGLSprite;
  DeclarePublishedProperties(
      TSprite::StaticClass(),
      {published::Single<TSprite>("Width", &TSprite::Width, &TSprite::SetWidth, std::nullopt),
       published::Single<TSprite>("Height", &TSprite::Height, &TSprite::SetHeight, std::nullopt),
       published::Single<TSprite>("Rotation", &TSprite::Rotation, &TSprite::SetRotation, std::nullopt),
       published::Single<TSprite>("AlphaChannel", &TSprite::AlphaChannel, &TSprite::SetAlphaChannel, 1.0f),
       published::Boolean<TSprite>("MirrorU", &TSprite::MirrorU, &TSprite::SetMirrorU, false),
       published::Boolean<TSprite>("MirrorV", &TSprite::MirrorV, &TSprite::SetMirrorV, false)});

  using TParameters = TGLPointParameters;
  // The minimum, maximum and fade sizes are missing from this list because
  // TGLPointParameters::DefineProperties stores them as one block.
  DeclarePublishedProperties(
      TParameters::StaticClass(),
      {published::Boolean<TParameters>("Enabled", &TParameters::Enabled, &TParameters::SetEnabled, false),
       published::Object<TParameters>("DistanceAttenuation",
                                      [](TParameters& p) { return p.DistanceAttenuation(); })});

  using TPoints = TGLPoints;
  DeclarePublishedProperties(
      TPoints::StaticClass(),
      {published::Boolean<TPoints>("NoZWrite", &TPoints::NoZWrite, &TPoints::SetNoZWrite, false),
       published::Boolean<TPoints>("Static", &TPoints::Static, &TPoints::SetStatic, false),
       published::Single<TPoints>("Size", &TPoints::Size, &TPoints::SetSize, 1.0f),
       published::Enum<TPoints, TGLPointStyle>(
           "Style", {"psSquare", "psRound", "psSmooth", "psSmoothAdditive", "psSquareAdditive"}, &TPoints::Style,
           &TPoints::SetStyle, psSquare),
       published::Object<TPoints>("PointParameters", [](TPoints& p) { return p.PointParameters(); })});

  using TBase = TGLLineBase;
  DeclarePublishedProperties(
      TBase::StaticClass(),
      {published::Boolean<TBase>("AntiAliased", &TBase::AntiAliased, &TBase::SetAntiAliased, false),
       published::Object<TBase>("LineColor", [](TBase& l) { return l.LineColor(); }),
       published::Integer<TBase, uint16_t>("LinePattern", &TBase::LinePattern, &TBase::SetLinePattern, 0xFFFF),
       published::Single<TBase>("LineWidth", &TBase::LineWidth, &TBase::SetLineWidth, 1.0f)});

  // A node's colour is stored only where it differs from its lines' node
  // colour, which is therefore read before the nodes.
  using TNode = TGLLinesNode;
  TPublishedProperty nodeColor;
  nodeColor.Name = QStringLiteral("Color");
  nodeColor.Kind = pkObject;
  nodeColor.SubObject = [](TObject& o, bool create) -> TPersistent* {
    TNode& node = published::As<TNode>(o);
    // With create set the colour object is handed out regardless; otherwise a node whose colour
    // need not be stored answers nullptr and is left out.
    return create || node.StoredColor() ? node.Color() : nullptr;
  };
  // X, Y and Z come first, from the plain node.
  DeclarePublishedProperties(TNode::StaticClass(), {nodeColor});

  using TNoded = TGLNodedLines;
  TPublishedProperty nodes;
  nodes.Name = QStringLiteral("Nodes");
  nodes.Kind = pkCollection;
  nodes.Collection = [](TObject& o, bool) -> TCollection* { return published::As<TNoded>(o).Nodes(); };
  // NodeColor has to stay ahead of Nodes in this list, because the nodes' colours are judged
  // against it.
  DeclarePublishedProperties(
      TNoded::StaticClass(),
      {published::Object<TNoded>("NodeColor", [](TNoded& l) { return l.NodeColor(); }), nodes,
       published::Enum<TNoded, TLineNodesAspect>("NodesAspect",
                                                 {"lnaInvisible", "lnaAxes", "lnaCube", "lnaDodecahedron"},
                                                 &TNoded::NodesAspect, &TNoded::SetNodesAspect, lnaAxes),
       published::Single<TNoded>("NodeSize", &TNoded::NodeSize, &TNoded::SetNodeSize, 1.0f)});

  DeclarePublishedProperties(
      TGLLines::StaticClass(),
      {StreamedCount(
           published::Integer<TGLLines, int32_t>("Division", &TGLLines::Division, &TGLLines::SetDivision, 10)),
       published::Enum<TGLLines, TLineSplineMode>("SplineMode",
                                                  {"lsmLines", "lsmCubicSpline", "lsmBezierSpline", "lsmNURBSCurve",
                                                   "lsmSegments", "lsmLoop"},
                                                  &TGLLines::SplineMode, &TGLLines::SetSplineMode, lsmLines),
       published::Set<TGLLines, TLinesOption>("Options", {"loUseNodeColorForLines", "loColorLogicXor"},
                                              &TGLLines::Options, &TGLLines::SetOptions, TLinesOptions{})});
}

}  // namespace objects_unit

void ObjectsUnitInitialization() {
  static std::once_flag once;
  // The classes are registered and their properties declared a single time, however often this
  // function is called. If a step throws, the flag stays unset and the next call starts over.
  std::call_once(once, [] {
    for (const TGLSceneObjectClass* c : {&TGLDummyCube::StaticClass(), &TGLPlane::StaticClass(),
                                         &TGLSprite::StaticClass(), &TGLPoints::StaticClass(),
                                         &TGLLines::StaticClass()})
      RegisterSceneClass(*c);
    ou::DeclareObjectsPublishedProperties();
  });
  // Runs on every call, outside the once block above.
  BasicShapesUnitInitialization();
}
