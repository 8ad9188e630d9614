/*
 * Keeps interleaved vertex records in one realloc-managed array and draws them as a single
 * primitive batch through GL's client arrays. Edits made through the list's own methods mostly end
 * in its NotifyChange, which tells the owner and then the handler the mesh installed; that handler
 * marks the cached extents stale and passes the change to the scene object. Drawing hands GL raw
 * addresses inside the array, so the record layout must match the interleaved formats and the
 * arrays must be disabled before the memory moves or goes. Code that writes through the raw entry
 * pointers sends no notification and has to call StructureChanged itself, as the normal
 * calculation does.
 */
#include "scene3d/mesh.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/gl_context.h"
#include "engine3d/published_properties.h"
#include "platform/rtl/assertions.h"
#include "scene3d/scene_classes.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace mesh_unit {

// Unit name passed to RaiseAssertion, next to the line number.
constexpr const char* kUnit = "mesh";

TVector3f Minus(const TVector3f& a, const TVector3f& b) { return TVector3f{{{a.X - b.X, a.Y - b.Y, a.Z - b.Z}}}; }

// normalize((b - a) x (c - a)); a degenerate triangle gives the zero vector.
TVector3f PlaneNormal(const TVector3f& a, const TVector3f& b, const TVector3f& c) {
  // For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0) the edges are u = (1, 0, 0) and v = (0, 1, 0),
  // giving n = (0, 0, 1): the normal points at a viewer who sees a, b, c counter-clockwise.
  const TVector3f u = Minus(b, a), v = Minus(c, a);
  TVector3f n{{{u.Y * v.Z - u.Z * v.Y, u.Z * v.X - u.X * v.Z, u.X * v.Y - u.Y * v.X}}};
  const float length = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
  if (length > 0) {
    const float inv = 1 / length;
    n.X *= inv;
    n.Y *= inv;
    n.Z *= inv;
  }
  return n;
}

GLenum PrimitiveOf(TMeshMode mode) {
  switch (mode) {
    case mmTriangleStrip: return GL_TRIANGLE_STRIP;
    case mmTriangleFan: return GL_TRIANGLE_FAN;
    case mmTriangles: return GL_TRIANGLES;
    case mmQuadStrip: return GL_QUAD_STRIP;
    case mmQuads: return GL_QUADS;
    case mmPolygon: return GL_POLYGON;
  }
  // Reached only by a value outside the enumeration; it falls back to the mesh's default mode.
  return GL_TRIANGLE_STRIP;
}

}  // namespace mesh_unit

// ---- TVertexList ----------------------------------------------------------------------------

TVertexList::TVertexList(TObject* AOwner) : TGLUpdateAbleObject(AOwner) {
  // The owner may be an updatable object or an updatable component, so both casts are tried. Any
  // other owner, or none, leaves the pointer null and only OnNotifyChange is called. The pointer
  // is not owning: the owner must outlive the list's last change.
  if (auto* object = dynamic_cast<TGLUpdateAbleObject*>(AOwner)) FOwnerNotify = object;
  else if (auto* component = dynamic_cast<TGLUpdateAbleComponent*>(AOwner)) FOwnerNotify = component;
}

TVertexList::~TVertexList() = default;

const TClassInfo& TVertexList::StaticClass() {
  static const TClassInfo info("TVertexList", &TGLUpdateAbleObject::StaticClass());
  return info;
}

void TVertexList::NotifyChange(TObject* /*Sender*/) {
  // A change made while an update is open is dropped here, and this method keeps no record of it.
  if (Updating() > 0) return;
  if (FOwnerNotify) FOwnerNotify->NotifyChange(this);
  if (OnNotifyChange) OnNotifyChange(this);
}

void TVertexList::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TVertexList*>(Source);
  if (source == nullptr) {
    TGLUpdateAbleObject::Assign(Source);
    return;
  }
  // Copying onto itself would hand memcpy the same block as source and target, so it ends here,
  // without a notification.
  if (source == this) return;
  // The count is set only after the allocation succeeded; if it throws, the list still holds its
  // old records. Growth and the handler are not taken from the source.
  Reallocate(source->FCount);
  FCount = source->FCount;
  // An empty source has a null array, which memcpy must not be given even for zero bytes.
  if (FCount > 0) std::memcpy(FValues.get(), source->FValues.get(), size_t(FCount) * sizeof(TVertexData));
  NotifyChange(this);
}

// Sets the capacity exactly and leaves FCount alone, so a caller going below the count must adjust
// it too. Addresses handed out earlier by the First... methods may be stale afterwards.
void TVertexList::Reallocate(int32_t capacity) {
  if (capacity <= 0) {
    FValues.reset();
    FCapacity = 0;
    return;
  }
  void* grown = std::realloc(FValues.get(), size_t(capacity) * sizeof(TVertexData));
  // A failed realloc leaves the old block valid and still owned by FValues, so throwing here loses
  // nothing.
  if (grown == nullptr) throw std::bad_alloc();
  (void)FValues.release();
  // realloc has already disposed of the old block, so ownership was released first; otherwise this
  // reset would free it a second time.
  FValues.reset(static_cast<TVertexData*>(grown));
  FCapacity = capacity;
}

void TVertexList::EnsureRoom(int32_t need) {
  if (need <= FCapacity) return;
  // With Growth 256 the capacity runs 0, 256, 512, 768, 1152: up to 512 the fixed step is at least
  // as large as half the capacity, beyond that the half wins. The sums are done in 64 bits so they
  // cannot overflow before being capped at the int32_t maximum.
  const int64_t step = std::max<int64_t>(FGrowth, FCapacity / 2);
  const int64_t wanted = std::max<int64_t>(need, int64_t(FCapacity) + step);
  Reallocate(static_cast<int32_t>(std::min<int64_t>(wanted, std::numeric_limits<int32_t>::max())));
}

void TVertexList::AddVertex(const TVertexData& vertexData) {
  // Growing may move the array before vertexData is read, so the argument must not refer to a
  // record of this list; DuplicateVertex makes a copy for that reason.
  EnsureRoom(FCount + 1);
  FValues.get()[FCount] = vertexData;
  ++FCount;
  NotifyChange(this);
}

void TVertexList::AddVertex(const TVector3f& aVertex, const TVector3f& aNormal, const TVector4f& aColor,
                            const TTexPoint& aTexPoint) {
  AddVertex(TVertexData{aTexPoint, aColor, aNormal, aVertex});
}

void TVertexList::AddVertex(const TVector3f& vertex, const TVector3f& normal, const TVector4f& color) {
  AddVertex(TVertexData{TTexPoint{0, 0}, color, normal, vertex});
}

void TVertexList::AddVertex(const TVector3f& vertex, const TVector3f& normal) {
  AddVertex(TVertexData{TTexPoint{0, 0}, TVector4f{{{0, 0, 0, 1}}}, normal, vertex});
}

void TVertexList::AddVertex3(const TVertexData& vd1, const TVertexData& vd2, const TVertexData& vd3) {
  // Room for all three is made at once and a single notification follows. As in AddVertex, the
  // arguments must not refer into this list.
  EnsureRoom(FCount + 3);
  TVertexData* at = FValues.get() + FCount;
  at[0] = vd1;
  at[1] = vd2;
  at[2] = vd3;
  FCount += 3;
  NotifyChange(this);
}

void TVertexList::DuplicateVertex(int32_t index) {
  CheckIndex(index, __LINE__);
  // Copied before growing: the record may move.
  const TVertexData copy = FValues.get()[index];
  AddVertex(copy);
}

void TVertexList::Clear() {
  FValues.reset();
  FCount = 0;
  FCapacity = 0;
  NotifyChange(this);
}

void TVertexList::SetCapacity(int32_t Value) {
  // The capacity never drops below the count, so no record is cut off. The records keep their
  // values, hence no notification, but they may move.
  const int32_t capacity = std::max(Value, FCount);
  if (capacity == FCapacity) return;
  Reallocate(capacity);
}

void TVertexList::SetGrowth(int32_t Value) { FGrowth = std::max(Value, 16); }

// The line comes from the calling accessor's __LINE__, so the assertion points at that accessor
// and not at this helper.
void TVertexList::CheckIndex(int32_t index, int line) const {
  if (index < 0 || index >= FCount) RaiseAssertion("Assertion failure", mesh_unit::kUnit, line);
}

// Returned by value, as in the other getters, so the result stays valid when the list later grows
// or is cleared.
TVertexData TVertexList::Vertices(int32_t index) const {
  CheckIndex(index, __LINE__);
  return FValues.get()[index];
}

void TVertexList::SetVertices(int32_t index, const TVertexData& Value) {
  CheckIndex(index, __LINE__);
  FValues.get()[index] = Value;
  // Each setter notifies once per call, even when the value is the same as before.
  NotifyChange(this);
}

TVector3f TVertexList::VertexCoord(int32_t index) const {
  CheckIndex(index, __LINE__);
  return FValues.get()[index].coord;
}

void TVertexList::SetVertexCoord(int32_t index, const TVector3f& Value) {
  CheckIndex(index, __LINE__);
  FValues.get()[index].coord = Value;
  NotifyChange(this);
}

TVector3f TVertexList::VertexNormal(int32_t index) const {
  CheckIndex(index, __LINE__);
  return FValues.get()[index].normal;
}

void TVertexList::SetVertexNormal(int32_t index, const TVector3f& Value) {
  CheckIndex(index, __LINE__);
  FValues.get()[index].normal = Value;
  NotifyChange(this);
}

TTexPoint TVertexList::VertexTexCoord(int32_t index) const {
  CheckIndex(index, __LINE__);
  return FValues.get()[index].textCoord;
}

void TVertexList::SetVertexTexCoord(int32_t index, const TTexPoint& Value) {
  CheckIndex(index, __LINE__);
  FValues.get()[index].textCoord = Value;
  NotifyChange(this);
}

TVector4f TVertexList::VertexColor(int32_t index) const {
  CheckIndex(index, __LINE__);
  return FValues.get()[index].color;
}

void TVertexList::SetVertexColor(int32_t index, const TVector4f& Value) {
  CheckIndex(index, __LINE__);
  FValues.get()[index].color = Value;
  NotifyChange(this);
}

TVector3f TVertexList::SumVertexCoords() const {
  // Summed in double so that small positions are not lost against a large running total in long
  // lists; only the result is narrowed to float.
  double x = 0, y = 0, z = 0;
  for (int32_t i = 0; i < FCount; ++i) {
    const TVector3f& p = FValues.get()[i].coord;
    x += p.X;
    y += p.Y;
    z += p.Z;
  }
  return TVector3f{{{float(x), float(y), float(z)}}};
}

void TVertexList::GetExtents(TVector3f& min, TVector3f& max) const {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // The incoming values are overwritten. With no records, min stays +inf and max stays -inf, so
  // min > max marks an empty list.
  min = TVector3f{{{inf, inf, inf}}};
  max = TVector3f{{{-inf, -inf, -inf}}};
  for (int32_t i = 0; i < FCount; ++i) {
    const TVector3f& p = FValues.get()[i].coord;
    for (int k = 0; k < 3; ++k) {
      min.V[k] = std::min(min.V[k], p.V[k]);
      max.V[k] = std::max(max.V[k], p.V[k]);
    }
  }
}

void TVertexList::NormalizeNormals() {
  for (int32_t i = 0; i < FCount; ++i) {
    TVector3f& n = FValues.get()[i].normal;
    const float length = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
    // Dividing a zero normal by its length would fill it with NaN.
    if (length == 0) continue;
    n.X /= length;
    n.Y /= length;
    n.Z /= length;
  }
  NotifyChange(this);
}

// As no notification goes out, a mesh holding this list keeps its cached extents until its
// StructureChanged runs; the caller has to trigger that.
void TVertexList::Translate(const TVector3f& v) {
  for (int32_t i = 0; i < FCount; ++i) {
    TVector3f& p = FValues.get()[i].coord;
    p.X += v.X;
    p.Y += v.Y;
    p.Z += v.Z;
  }
}

// GL stores only the addresses here and reads the records at the draw call, so the list must not
// grow, shrink or be freed in between. The arrays stay enabled on return and the caller disables
// them. Without a coordinator for the thread, texture points are left out.
void TVertexList::DefineOpenGLArrays() {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.VertexPointer(3, GL_FLOAT, sizeof(TVertexData), FirstVertex());
  gl.EnableClientState(GL_NORMAL_ARRAY);
  gl.NormalPointer(GL_FLOAT, sizeof(TVertexData), FirstNormal());
  if (TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator()) {
    coordinator->EnableClientState(GL_TEXTURE_COORD_ARRAY);
    coordinator->TexCoordPointer(2, GL_FLOAT, sizeof(TVertexData), FirstTexPoint());
  }
}

std::unique_ptr<TVertexList> TVertexList::CreateInterpolatedCoords(const TVertexList& list2,
                                                                   float lerpFactor) const {
  if (list2.FCount != FCount) RaiseAssertion("Assertion failure", mesh_unit::kUnit, __LINE__);
  // Without owner or handler, nobody hears of the result being filled, so its count and records
  // are written directly.
  auto result = std::make_unique<TVertexList>(nullptr);
  result->Reallocate(FCount);
  result->FCount = FCount;
  for (int32_t i = 0; i < FCount; ++i) {
    // The whole record is copied first, so texture point, colour and normal come from this list
    // and only the position is blended.
    TVertexData record = FValues.get()[i];
    const TVector3f& a = record.coord;
    const TVector3f& b = list2.FValues.get()[i].coord;
    // The factor is not clamped: 0 gives this list's position, values outside 0 .. 1 extrapolate.
    // With a.X = 2, b.X = 6 and factor 0.25 the result is 3. Although a refers to record.coord,
    // the new vector is complete before it is assigned.
    record.coord = TVector3f{{{a.X + (b.X - a.X) * lerpFactor, a.Y + (b.Y - a.Y) * lerpFactor,
                               a.Z + (b.Z - a.Z) * lerpFactor}}};
    result->FValues.get()[i] = record;
  }
  return result;
}

void TVertexList::SetLocked(bool /*Value*/) {
  // No driver we run on offers the vertex-array-range extension: the records
  // stay in the list's own memory, which is what a failed lock leaves.
}

// ---- TGLMesh --------------------------------------------------------------------------------

TGLMesh::TGLMesh(TComponent* AOwner) : TGLStageObject(AOwner) {
  FVertices = std::make_unique<TVertexList>(this);
  const TVector3f normal{{{0, 0, 1}}};
  const TVector4f color{{{0, 0, 0, 0}}};
  const TTexPoint texPoint{0, 0};
  FVertices->AddVertex(TVector3f{{{1, 0, 0}}}, normal, color, texPoint);
  FVertices->AddVertex(TVector3f{{{0, 1, 0}}}, normal, color, texPoint);
  FVertices->AddVertex(TVector3f{{{0, 0, 1}}}, normal, color, texPoint);
  // Attached after the three starting records, so adding them does not call VerticesChanged.
  FVertices->OnNotifyChange = [this](TObject* Sender) { VerticesChanged(Sender); };
}

TGLMesh::~TGLMesh() = default;

const TGLSceneObjectClass& TGLMesh::StaticClass() {
  // The class reference carries a construct function, so a mesh can be made from the reference
  // alone.
  static const TGLSceneObjectClass info("TGLMesh", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLMesh>);
  return info;
}

void TGLMesh::VerticesChanged(TObject* /*Sender*/) { StructureChanged(); }

void TGLMesh::Assign(TObject* Source) {
  if (auto* source = dynamic_cast<TGLMesh*>(Source)) {
    if (source == this) return;
    // Copies the records; the two meshes never share a list.
    FVertices->Assign(source->FVertices.get());
    FMode = source->FMode;
    FVertexMode = source->FVertexMode;
    // The list's own notification came before the modes were copied, and is dropped while the list
    // is updating, so the change is announced again now that everything is in place.
    StructureChanged();
    return;
  }
  TGLStageObject::Assign(Source);
}

void TGLMesh::SetVertices(TVertexList* Value) {
  if (Value != FVertices.get()) FVertices->Assign(Value);
  // Also runs when the mesh is given its own list, which makes such a call a way to announce edits
  // that sent no notification.
  StructureChanged();
}

void TGLMesh::SetMode(TMeshMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  StructureChanged();
}

void TGLMesh::SetVertexMode(TVertexMode Value) {
  if (Value == FVertexMode) return;
  FVertexMode = Value;
  StructureChanged();
}

void TGLMesh::StructureChanged() {
  // A negative X marks the extents as stale; computed values are absolute and never negative. It
  // is set first, so extents requested during the inherited call are already recomputed.
  FAxisAlignedDimensionsCache.X = -1;
  TGLStageObject::StructureChanged();
}

TVector4f TGLMesh::AxisAlignedDimensionsUnscaled() {
  if (FAxisAlignedDimensionsCache.X < 0) {
    TVector3f min, max;
    FVertices->GetExtents(min, max);
    // This is the half size of the smallest box centred on the object's origin that holds every
    // record: X from -3 to 2 gives 3. The three starting records give (1, 1, 1, 0).
    for (int k = 0; k < 3; ++k)
      FAxisAlignedDimensionsCache.V[k] = std::max(std::fabs(min.V[k]), std::fabs(max.V[k]));
    FAxisAlignedDimensionsCache.W = 0;
  }
  return FAxisAlignedDimensionsCache;
}

void TGLMesh::CalcNormals(TFaceWinding frontFace) {
  // The normals are written through the raw pointer, so no notification goes out per record; the
  // StructureChanged at the end covers them all. For (1, 0, 0), (0, 1, 0), (0, 0, 1)
  // counter-clockwise gives about (0.577, 0.577, 0.577), and clockwise its negative.
  TVertexData* v = FVertices->FirstEntry();
  const int32_t count = FVertices->Count();
  // The normal of (a, b, c) with the front face's turning: counter-clockwise
  // sees a, b, c in order, clockwise in reverse.
  const auto front = [&](int32_t a, int32_t b, int32_t c) {
    return frontFace == fwCounterClockWise ? mesh_unit::PlaneNormal(v[a].coord, v[b].coord, v[c].coord)
                                           : mesh_unit::PlaneNormal(v[c].coord, v[b].coord, v[a].coord);
  };
  switch (FMode) {
    // Each record gets the normal of the triangle that starts at it. No triangle starts at the
    // last two records, so they keep the normals they had.
    case mmTriangleStrip:
      // Every other triangle of a strip runs the other way round.
      for (int32_t i = 0; i + 2 < count; ++i) v[i].normal = i % 2 == 0 ? front(i, i + 1, i + 2) : front(i + 2, i + 1, i);
      break;
    case mmTriangles:
      // The integer division leaves out an incomplete last triangle: of 7 records, the first 6 are
      // set and the last keeps its normal.
      for (int32_t t = 0; t < count / 3; ++t) {
        const TVector3f n = front(3 * t, 3 * t + 1, 3 * t + 2);
        for (int32_t k = 0; k < 3; ++k) v[3 * t + k].normal = n;
      }
      break;
    case mmQuads:
      for (int32_t q = 0; q < count / 4; ++q) {
        // The first three corners decide for the whole quad, which is taken to be flat.
        const TVector3f n = front(4 * q, 4 * q + 1, 4 * q + 2);
        for (int32_t k = 0; k < 4; ++k) v[4 * q + k].normal = n;
      }
      break;
    case mmPolygon:
      // Fewer than three records span no plane and are left as they are. Otherwise the first three
      // decide for the whole polygon; if they lie on one line, every normal becomes zero.
      if (count > 2) {
        const TVector3f n = front(0, 1, 2);
        for (int32_t i = 0; i < count; ++i) v[i].normal = n;
      }
      break;
    case mmTriangleFan:
    case mmQuadStrip:
      // Raised before any record is written, and the StructureChanged below is not reached.
      RaiseAssertion("Assertion failure", mesh_unit::kUnit, __LINE__);
  }
  StructureChanged();
}

void TGLMesh::BuildList(TRenderContextInfo& rci) {
  TGLStageObject::BuildList(rci);
  const bool direct = FObjectStyle.Contains(osDirectDraw);
  if (direct) FVertices->EnterLockSection();
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TVertexList& list = *FVertices;
  // What the draw enabled, to be disabled once it is done.
  bool vertexArray = true, normalArray = false, colorArray = false, texCoordArray = false,
       routedTexCoordArray = false;
  // Each interleaved format starts at the first part it needs and relies on the parts after it
  // being adjacent in TVertexData: colour, normal, position. The stride of a whole record skips
  // the parts left out. Reordering the fields would break these formats.
  switch (FVertexMode) {
    case vmV:
      gl.InterleavedArrays(GL_V3F, sizeof(TVertexData), list.FirstVertex());
      break;
    case vmVN:
      gl.InterleavedArrays(GL_N3F_V3F, sizeof(TVertexData), list.FirstNormal());
      normalArray = true;
      break;
    case vmVNC:
      gl.InterleavedArrays(GL_C4F_N3F_V3F, sizeof(TVertexData), list.FirstColor());
      normalArray = colorArray = true;
      break;
    case vmVNCT:
    case vmVNT:
      // The record is exactly this format's element: stride 0 (packed).
      gl.InterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, list.FirstEntry());
      normalArray = colorArray = texCoordArray = true;
      break;
    case vmVT:
      gl.EnableClientState(GL_VERTEX_ARRAY);
      gl.VertexPointer(3, GL_FLOAT, sizeof(TVertexData), list.FirstVertex());
      // glInterleavedArrays has no format of texture point and position that fits this record's
      // gaps, so the arrays are set one by one, the texture points through the coordinator.
      if (TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator()) {
        coordinator->EnableClientState(GL_TEXTURE_COORD_ARRAY);
        coordinator->TexCoordPointer(2, GL_FLOAT, sizeof(TVertexData), list.FirstTexPoint());
        routedTexCoordArray = true;
      }
      break;
  }
  // Only these modes let the record colours drive the ambient and diffuse material. vmVNT sends
  // the colour array as well, because it shares the full format, but does not turn on colour
  // material.
  if (FVertexMode == vmVNC || FVertexMode == vmVNCT) {
    TGLStateCache& states = *rci.GLStates;
    states.Enable(stColorMaterial);
    gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    const TVector4f black{{{0, 0, 0, 1}}};
    states.SetGLMaterialColors(cmFront, black, TVector4f{{{0.2f, 0.2f, 0.2f, 1}}}, TVector4f{{{0.8f, 0.8f, 0.8f, 1}}},
                               black, 0);
    states.SetGLMaterialColors(cmBack, black, TVector4f{{{0.2f, 0.2f, 0.2f, 1}}}, TVector4f{{{0.8f, 0.8f, 0.8f, 1}}},
                               black, 0);
  }
  // The records are read during this call, also when a display list is being compiled, so later
  // edits show only after a rebuild. An empty list has null addresses, but its count of 0 means
  // nothing is read.
  gl.DrawArrays(mesh_unit::PrimitiveOf(FMode), 0, list.Count());
  // Left enabled, the arrays would point into this list's memory for the next
  // array draw of any object, also after the list is freed.
  if (vertexArray) gl.DisableClientState(GL_VERTEX_ARRAY);
  if (normalArray) gl.DisableClientState(GL_NORMAL_ARRAY);
  if (colorArray) gl.DisableClientState(GL_COLOR_ARRAY);
  // The texture array is disabled the way it was enabled: directly after glInterleavedArrays,
  // through the coordinator after vmVT. Mixing the two could leave an array enabled on another
  // texture unit.
  if (texCoordArray) gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (routedTexCoordArray)
    if (TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator())
      coordinator->DisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (direct) FVertices->LeaveLockSection();
}

// ---- Registration -----------------------------------------------------------------------------

void MeshUnitInitialization() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterSceneClass(TGLMesh::StaticClass());
    // The names follow the order of the enumerators, and the last arguments repeat the initial
    // values of FMode and FVertexMode. Keep them in step, and give a new enumerator its case in
    // PrimitiveOf or BuildList.
    DeclarePublishedProperties(
        TGLMesh::StaticClass(),
        {published::Enum<TGLMesh, TMeshMode>(
             "Mode", {"mmTriangleStrip", "mmTriangleFan", "mmTriangles", "mmQuadStrip", "mmQuads", "mmPolygon"},
             &TGLMesh::Mode, &TGLMesh::SetMode, mmTriangleStrip),
         published::Enum<TGLMesh, TVertexMode>("VertexMode", {"vmV", "vmVN", "vmVNC", "vmVNCT", "vmVNT", "vmVT"},
                                               &TGLMesh::VertexMode, &TGLMesh::SetVertexMode, vmVNCT)});
  });
}
