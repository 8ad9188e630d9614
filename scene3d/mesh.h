#pragma once
// Vertex meshes: a growable array of interleaved vertex records and the scene
// object that draws it as one primitive batch through GL's client arrays.
//
//   TVertexData  one record, laid out as glInterleavedArrays(GL_T2F_C4F_N3F_V3F)
//                reads it: texture point, colour, normal, position
//   TVertexList  the records; its owner hears of every change
//   TGLMesh      draws its list with one glDrawArrays in its Mode
//
// The list grows by the larger of Growth and half its capacity, so filling it
// with n records copies it O(log n) times (a GPS wall of 120 000 records grows
// about twenty times).
//
// Locking (moving the records into driver memory through the vertex-array-range
// extension) is not offered by the drivers we run on: Locked := true leaves the
// list unlocked and usable, and the lock sections do nothing.
//
// Index errors, interpolation between lists of different length and unfit
// normal modes raise EAssertionFailed; the list is then unchanged.
//
// Threads: user-interface thread only; drawing with the scene's context
// current.

#include "engine3d/base_classes.h"
#include "engine3d/render_context_info.h"
#include "engine3d/state_cache.h"
#include "engine3d/vector_types.h"
#include "scene3d/custom_scene_object.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct TVertexData {
  TTexPoint textCoord;
  TVector4f color;
  TVector3f normal;
  TVector3f coord;
};
static_assert(sizeof(TVertexData) == 48);
static_assert(offsetof(TVertexData, textCoord) == 0);
static_assert(offsetof(TVertexData, color) == 8);
static_assert(offsetof(TVertexData, normal) == 24);
static_assert(offsetof(TVertexData, coord) == 36);

class TVertexList : public TGLUpdateAbleObject {
public:
  // Empty: Count and Capacity 0, Growth 256. The owner (a scene object or an
  // updatable object, or none) receives every change notification.
  explicit TVertexList(TObject* AOwner);
  ~TVertexList() override;
  TVertexList(const TVertexList&) = delete;
  TVertexList& operator=(const TVertexList&) = delete;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // The owner's NotifyChange(this), then OnNotifyChange; nothing while updating.
  void NotifyChange(TObject* Sender) override;

  // From another vertex list its records (Capacity = Count); anything else
  // goes to the inherited assignment.
  void Assign(TPersistent* Source) override;

  void AddVertex(const TVertexData& vertexData);
  void AddVertex(const TVector3f& aVertex, const TVector3f& aNormal, const TVector4f& aColor,
                 const TTexPoint& aTexPoint);
  // Texture point (0, 0).
  void AddVertex(const TVector3f& vertex, const TVector3f& normal, const TVector4f& color);
  // Colour (0, 0, 0, 1), texture point (0, 0).
  void AddVertex(const TVector3f& vertex, const TVector3f& normal);
  void AddVertex3(const TVertexData& vd1, const TVertexData& vd2, const TVertexData& vd3);
  // Appends a copy of record index.
  void DuplicateVertex(int32_t index);
  // Frees the records: Count = Capacity = 0.
  void Clear();

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  // max(Value, Count) records; the array is resized.
  void SetCapacity(int32_t Value);
  int32_t Growth() const { return FGrowth; }
  // Values below 16 become 16.
  void SetGrowth(int32_t Value);

  // Whole records and their parts; every index outside 0 .. Count - 1 raises
  // EAssertionFailed and changes nothing.
  TVertexData Vertices(int32_t index) const;
  void SetVertices(int32_t index, const TVertexData& Value);
  TVector3f VertexCoord(int32_t index) const;
  void SetVertexCoord(int32_t index, const TVector3f& Value);
  TVector3f VertexNormal(int32_t index) const;
  void SetVertexNormal(int32_t index, const TVector3f& Value);
  TTexPoint VertexTexCoord(int32_t index) const;
  void SetVertexTexCoord(int32_t index, const TTexPoint& Value);
  TVector4f VertexColor(int32_t index) const;
  void SetVertexColor(int32_t index, const TVector4f& Value);

  // The sum of all positions.
  TVector3f SumVertexCoords() const;
  // Component-wise minimum and maximum of the positions, folded into min and
  // max as given: from +inf and -inf, so an empty list returns them unchanged.
  void GetExtents(TVector3f& min, TVector3f& max) const;
  // Each normal to unit length (a zero normal stays zero); one notification.
  void NormalizeNormals();
  // Adds v to every position; no notification.
  void Translate(const TVector3f& v);

  // Vertex array from the positions, normal array from the normals and,
  // through the multitexture coordinator, texture-coordinate array from the
  // texture points: each enabled, stride 48.
  void DefineOpenGLArrays();

  // The addresses of the first record and of its parts (null while empty).
  TVertexData* FirstEntry() const { return FValues.get(); }
  TTexPoint* FirstTexPoint() const { return FValues ? &FValues->textCoord : nullptr; }
  TVector4f* FirstColor() const { return FValues ? &FValues->color : nullptr; }
  TVector3f* FirstNormal() const { return FValues ? &FValues->normal : nullptr; }
  TVector3f* FirstVertex() const { return FValues ? &FValues->coord : nullptr; }

  // A new list without owner: Count copies of this list's records with
  // positions lerp(own, list2's, lerpFactor). Lists of different Count raise
  // EAssertionFailed.
  std::unique_ptr<TVertexList> CreateInterpolatedCoords(const TVertexList& list2, float lerpFactor) const;

  // Always false: locking is unavailable (see the file comment).
  bool Locked() const { return false; }
  void SetLocked(bool Value);
  void EnterLockSection() {}
  void LeaveLockSection() {}

private:
  void CheckIndex(int32_t index, int line) const;
  // Room for at least need records, growing by max(Growth, Capacity / 2).
  void EnsureRoom(int32_t need);
  void Reallocate(int32_t capacity);

  struct TFree {
    void operator()(TVertexData* p) const { std::free(p); }
  };
  // Plain memory, so growing moves the records with realloc.
  std::unique_ptr<TVertexData, TFree> FValues;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  int32_t FGrowth = 256;
  // The owner's notification interface, looked up once instead of on every add.
  IGLNotifyAble* FOwnerNotify = nullptr;
};

enum TMeshMode : uint8_t { mmTriangleStrip, mmTriangleFan, mmTriangles, mmQuadStrip, mmQuads, mmPolygon };
enum TVertexMode : uint8_t { vmV, vmVN, vmVNC, vmVNCT, vmVNT, vmVT };

class TGLMesh : public TGLStageObject {
public:
  // Three records: positions (1, 0, 0), (0, 1, 0), (0, 0, 1), each with normal
  // (0, 0, 1), texture point (0, 0) and colour (0, 0, 0, 0).
  explicit TGLMesh(TComponent* AOwner);
  ~TGLMesh() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another mesh its records, Mode and VertexMode (and nothing of the
  // scene object); any other source goes to the inherited assignment.
  void Assign(TObject* Source) override;

  // Arrays by VertexMode, colour material for vmVNC and vmVNCT, one
  // glDrawArrays in Mode; afterwards every client array it enabled is
  // disabled again, so no later array draw reads the list's memory.
  void BuildList(TRenderContextInfo& rci) override;
  // Per axis max(|min|, |max|) of the records' extents, cached.
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // Invalidates the extents cache, then the scene object's.
  void StructureChanged() override;

  // Face normals into the records (see the definition); mmTriangleFan and
  // mmQuadStrip raise EAssertionFailed. Then StructureChanged.
  void CalcNormals(TFaceWinding frontFace);

  TVertexList* Vertices() const { return FVertices.get(); }
  // Assigns the given list (when another object) and rebuilds.
  void SetVertices(TVertexList* Value);
  TMeshMode Mode() const { return FMode; }
  void SetMode(TMeshMode Value);
  TVertexMode VertexMode() const { return FVertexMode; }
  void SetVertexMode(TVertexMode Value);

private:
  void VerticesChanged(TObject* Sender);

  std::unique_ptr<TVertexList> FVertices;
  TMeshMode FMode = mmTriangleStrip;
  TVertexMode FVertexMode = vmVNCT;
  TVector4f FAxisAlignedDimensionsCache{{{-1, 0, 0, 0}}};
};

// Registers TGLMesh by name and declares what scene files store of it. Runs
// once; later calls do nothing.
void MeshUnitInitialization();
