#pragma once
// Multi-polygons: flat shapes made of several contours (an outer boundary,
// holes, further islands), each a node list that a cubic spline may smooth.
//
//   TVectorPool        fixed-size entries in pages that never move
//   TPolygonList       the loops of an outline, one vertex list each
//   TGLContour         one contour: nodes, spline mode and divisions
//   TGLContours        the contours of one multi-polygon
//   TMultiPolygonBase  the contours and, computed by GLU's tessellator on the
//                      first read after a change, the outline of their union
//                      under the positive winding rule
//   TGLMultiPolygon    draws the outline filled: top face, bottom face or both
//
// Contour 0 is handed to the tessellator in node order and every later
// contour reversed, so later contours drawn in the same turning direction as
// the first cut holes into it.
//
// Changes: a change of a contour or of its nodes discards the outline (and
// then rebuilds the display list) only when an outline exists; before the
// first outline it costs nothing.
//
// Threads: user-interface thread only; drawing with the scene's context
// current.

#include "engine3d/base_classes.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_lists.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/line_spline_mode.h"
#include "scene3d/nodes.h"
#include "scene3d/polygon_parts.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TGLContour;
class TGLCustomCoordinates;

class TVectorPool {
public:
  // APageSize entries of AEntrySize bytes per page; both above 0, else
  // EAssertionFailed "Assertion failure". The first page is allocated.
  TVectorPool(int APageSize, int AEntrySize);
  ~TVectorPool();
  TVectorPool(const TVectorPool&) = delete;
  TVectorPool& operator=(const TVectorPool&) = delete;

  // The next free entry, on a new page when the current one is full. Entries
  // stay where they are until the pool is freed.
  void GetNewVector(void*& P);
  int PageCount() const { return static_cast<int>(FPages.size()); }

private:
  int FEntrySize;
  int FPageSize;
  size_t FArrSize;
  int FUsedEntries = 0;
  std::byte* FAktArray = nullptr;
  std::vector<std::unique_ptr<std::byte[]>> FPages;
};

// Owns its loops.
class TPolygonList : public TPersistentObjectList {
public:
  TPolygonList() = default;
  ~TPolygonList() override;
  static const TPersistentObjectClass& StaticClass();
  const TPersistentObjectClass& ClassType() const override { return StaticClass(); }

  // A new empty loop at the end, which becomes AktList.
  void Add();
  TAffineVectorList* AktList() const { return FAktList; }
  TAffineVectorList* GetList(int I) const { return static_cast<TAffineVectorList*>(Get(I)); }

private:
  TAffineVectorList* FAktList = nullptr;
};

// Its changes mark the owning contour changed.
class TGLContourNodes : public TGLNodes {
public:
  explicit TGLContourNodes(TObject* AOwner, const TCollectionItemClass* AItemClass = nullptr)
      : TGLNodes(AOwner, AItemClass) {}
  static const TGLNodesClass& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  const TGLNodesClass& NodesClass() const override { return StaticClass(); }

  void NotifyChange() override;
};

class TGLContour : public TCollectionItem {
public:
  explicit TGLContour(TCollection* ACollection);
  ~TGLContour() override;
  static const TCollectionItemClass& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // From another contour: nodes, division, spline mode and description.
  void Assign(TPersistent* Source) override;
  // The description, or "GLContour: <n> nodes".
  QString DisplayName() const override;

  TGLContourNodes* Nodes() const { return FNodes.get(); }
  // Assigned into the own nodes; the contour is marked changed.
  void SetNodes(TGLContourNodes* Value);
  int Division() const { return FDivision; }
  // Values of 0 or less become 1.
  void SetDivision(int Value);
  TLineSplineMode SplineMode() const { return FSplineMode; }
  void SetSplineMode(TLineSplineMode Value);
  const QString& Description() const { return FDescription; }
  // Stored without notification.
  void SetDescription(const QString& Value) { FDescription = Value; }

  // The collection hears of the change (as Changed(false)).
  void MarkChanged() { Changed(false); }

  // The points the contour stands for: its nodes, or with a spline mode other
  // than lsmLines and Division of 2 or more, the nodes' spline at
  // k / Division.
  std::vector<TVector3f> Points() const;

private:
  std::unique_ptr<TGLContourNodes> FNodes;
  int FDivision = 10;
  TLineSplineMode FSplineMode = lsmLines;
  QString FDescription;
};

class TGLContours : public TNotifyCollection {
public:
  explicit TGLContours(TObject* AOwner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TGLContour* Items(int Index) const { return static_cast<TGLContour*>(TNotifyCollection::Items(Index)); }
  TGLContour* Add() { return static_cast<TGLContour*>(TNotifyCollection::Add()); }
  TGLContour* FindItemID(int ID) const { return static_cast<TGLContour*>(TNotifyCollection::FindItemID(ID)); }
  // The union of the contours' node extents, from (1e30, 1e30, 1e30) and
  // (-1e30, -1e30, -1e30).
  void GetExtents(TVector3f& min, TVector3f& max) const;
};

class TMultiPolygonBase : public TGLStageObject {
public:
  explicit TMultiPolygonBase(TComponent* AOwner);
  ~TMultiPolygonBase() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another multi-polygon its contours, then the scene-object assignment.
  void Assign(TObject* Source) override;

  TGLContours* Contours() const { return FContours.get(); }
  void SetContours(TGLContours* Value);
  // The outline, computed when there is none (a GLU error raises
  // EAssertionFailed "<code> : <GLU text>" and leaves no outline).
  TPolygonList* Outline();
  const TVector3f& ContoursNormal() const { return FContoursNormal; }
  // Stored without notification.
  void SetContoursNormal(const TVector3f& Value) { FContoursNormal = Value; }

  // A node added to contour i as TGLNodes::AddNode does.
  void AddNode(int i, const TGLCustomCoordinates* Coords);
  void AddNode(int i, float X, float Y, float Z);
  void AddNode(int i, const TVector4f& Value);
  void AddNode(int i, const TVector3f& Value);
  // The nodes of contour i; contours are appended until i exists.
  // EAssertionFailed "Assertion failure" for a negative i.
  TGLContourNodes* Path(int i);
  void SetPath(int i, TGLContourNodes* Value);

  // Marks the dimension cache stale, then the scene object's.
  void StructureChanged() override;
  // Per axis the larger of |min| and |max| of the contours' extents (1e30
  // without contours), cached until the structure changes.
  TVector4f AxisAlignedDimensionsUnscaled() override;

  // The contours' change handler: marks the dimensions stale, frees an
  // existing outline and rebuilds the structure (no rebuild while there is no
  // outline).
  virtual void DiscardOutline();

  // Draws the outline filled through GLU's tessellator (nothing unless a loop
  // has more than one point): textured, each vertex's x and y first go to the
  // multitexture coordinator; with normal, glNormal3fv(normal) and the
  // tessellator's normal; invert hands every loop reversed.
  void RenderOutline(bool textured, const TVector3f* normal, bool invert);

protected:
  void ComputeOutline();

  std::unique_ptr<TGLContours> FContours;
  std::unique_ptr<TPolygonList> FOutline;
  TVector3f FContoursNormal{{{0, 0, 1}}};
  TVector4f FAxisAlignedDimensionsCache{{{-1, 0, 0, 0}}};
};


class TGLMultiPolygon : public TMultiPolygonBase {
public:
  explicit TGLMultiPolygon(TComponent* AOwner) : TMultiPolygonBase(AOwner) {}
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another multi-polygon Parts, then the base assignment.
  void Assign(TObject* Source) override;

  TPolygonParts Parts() const { return FParts; }
  // A change rebuilds the structure.
  void SetParts(TPolygonParts Value);

  // Nothing for an empty outline; ppTop: the outline textured with
  // ContoursNormal; ppBottom: with the negated normal, loops reversed.
  void BuildList(TRenderContextInfo& rci) override;

private:
  TPolygonParts FParts{ppTop, ppBottom};
};

// Registers TGLMultiPolygon by name and as a scene class, so stored scenes
// find it, and declares what the multi-polygons and their contours store.
void MultiPolygonUnitInitialization();
