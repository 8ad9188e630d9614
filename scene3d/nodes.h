#pragma once
// TGLNode and TGLNodes: the ordered list of 3D points that lines, pipes,
// extrusions and contours are built on, with the whole-list geometry those
// shapes need (extents, barycentre, normal, direction at a node, translation,
// scaling, rotation, arcs, a cubic spline through the nodes and a tessellated
// polygon of them).
//
// Notification: every write to a node calls its list's NotifyChange, which
// reaches the list's owner when that is an updatable component (a scene
// object) and the list is not between BeginUpdate and EndUpdate; the bracket's
// close sends one notification for the whole batch. Whole-list operations
// (Translate, Scale, the rotations, AddXYArc) notify once.
//
// Threads: user-interface thread only; RenderTesselatedPolygon with a context
// current on it.

#include "engine3d/base_classes.h"
#include "engine3d/cubic_spline.h"
#include "engine3d/runtime_classes.h"
#include "engine3d/vector_types.h"

#include <QString>

#include <memory>

class TGLCustomCoordinates;
class TGLNodes;

class TGLNode : public TCollectionItem {
public:
  explicit TGLNode(TCollection* ACollection) : TCollectionItem(ACollection) {}
  static const TCollectionItemClass& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // From another node its four components, without notification; anything
  // else is refused as by every persistent object.
  void Assign(TPersistent* Source) override;
  // "x; y; z" with four decimals each.
  QString DisplayName() const override;

  // Each write stores the value (without comparing) and notifies the list.
  float X() const { return FCoords.X; }
  void SetX(float Value);
  float Y() const { return FCoords.Y; }
  void SetY(float Value);
  float Z() const { return FCoords.Z; }
  void SetZ(float Value);
  float W() const { return FCoords.W; }
  void SetW(float Value);
  // X, Y and Z are stored in a stream only when they are not 0.
  bool StoredX() const { return FCoords.X != 0; }
  bool StoredY() const { return FCoords.Y != 0; }
  bool StoredZ() const { return FCoords.Z != 0; }

  const TVector4f& AsVector() const { return FCoords; }
  void SetAsVector(const TVector4f& Value);
  TVector3f AsAffineVector() const { return TVector3f{{{FCoords.X, FCoords.Y, FCoords.Z}}}; }
  // x, y, z and w := 0.
  void SetAsAffineVector(const TVector3f& Value);
  // The address of x, y, z (then w), as GL calls take them.
  float* AsAddress() { return FCoords.V; }

  // An object the node points at without owning it.
  TObject* TagObject() const { return FTagObject; }
  void SetTagObject(TObject* Value) { FTagObject = Value; }

protected:
  // Tells the list the node belongs to, when it is a node list.
  void NotifyList();

  TVector4f FCoords{};
  TObject* FTagObject = nullptr;
};

// A class reference of the node-list family: CreateCopy builds a list of the
// same class through it.
using TGLNodesClass = TClassOf<TGLNodes, TObject*>;

class TGLNodes : public TOwnedCollection {
public:
  // AItemClass nullptr: TGLNode.
  explicit TGLNodes(TObject* AOwner, const TCollectionItemClass* AItemClass = nullptr);
  static const TGLNodesClass& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  // The class this list was made as (its virtual constructor).
  virtual const TGLNodesClass& NodesClass() const { return StaticClass(); }

  // A new list of the same class, owned by the caller, that takes List by
  // Assign; nullptr for a null list.
  static std::unique_ptr<TGLNodes> CreateCopy(const TGLNodes* List, TObject* AOwner);

  TGLNode* Items(int Index) const { return static_cast<TGLNode*>(TOwnedCollection::Items(Index)); }
  TGLNode* Add();
  TGLNode* FindItemID(int ID) const { return static_cast<TGLNode*>(TOwnedCollection::FindItemID(ID)); }
  // nullptr when empty.
  TGLNode* First() const { return Count() > 0 ? Items(0) : nullptr; }
  TGLNode* Last() const { return Count() > 0 ? Items(Count() - 1) : nullptr; }

  // A new node with the coordinates' four components.
  void AddNode(const TGLCustomCoordinates* Coords);
  // (X, Y, Z, 1).
  void AddNode(float X, float Y, float Z);
  void AddNode(const TVector4f& Value);
  // (x, y, z, 0).
  void AddNode(const TVector3f& Value);
  // NbSegments + 1 nodes on the ellipse arc around Center, from StartAngle to
  // StopAngle (degrees), each (XRadius cos + cx, YRadius sin + cy, cz, 1); one
  // notification. Fewer than one segment appends nothing.
  void AddXYArc(float XRadius, float YRadius, float StartAngle, float StopAngle, int NbSegments,
                const TVector3f& Center);

  // Mean of the nodes' x, y, z; (0, 0, 0) when empty.
  TVector3f Barycenter() const;
  // Unit normal of the plane through the first three nodes; (0, 0, 0) with
  // fewer than three.
  TVector3f Normal() const;
  // Unit direction of the path at node I: from the neighbours, else the
  // nearest distinct node forwards, then backwards; (0, 0, 0) when all nodes
  // coincide. EAssertionFailed "Assertion failure" for I outside the list.
  TVector3f Vector(int I) const;
  // Component-wise minimum and maximum; (+inf...) and (-inf...) when empty.
  void GetExtents(TVector3f& Min, TVector3f& Max) const;

  void Translate(const TVector3f& Tv);
  void Scale(const TVector3f& Fv);
  void Scale(float F);
  // Angles in degrees.
  void RotateAroundX(float Angle);
  void RotateAroundY(float Angle);
  void RotateAroundZ(float Angle);

  // A spline through the nodes' x, y and z, owned by the caller.
  std::unique_ptr<TCubicSpline> CreateNewCubicSpline() const;

  // Draws the nodes as one filled polygon tessellated by GLU through the
  // current context's GL table (nothing with fewer than three nodes):
  // textured, each vertex's x and y first go to the multitexture
  // coordinator's TexCoord2fv; with ANormal, glNormal3fv(ANormal) and the
  // tessellator's normal; with ASplineDivisions > 1 the points of the nodes'
  // spline at k / ASplineDivisions; AInvertNormals hands the vertices in
  // reverse order. A GLU error raises EAssertionFailed "<code>: <GLU text>"
  // once the tessellator and its buffers are gone.
  void RenderTesselatedPolygon(bool ATextured, const TVector3f* ANormal = nullptr, int ASplineDivisions = 1,
                               bool AInvertNormals = false);

  // Tells an updatable owner (NotifyChange(this)) unless updating.
  virtual void NotifyChange();
  void EndUpdate() override;

protected:
  void Update(TCollectionItem* Item) override;

private:
  bool FUpdated = false;  // Update ran since EndUpdate began
};

// Declares the node's stored coordinates (X, Y, Z, each only when not 0), so
// every node list in a stream (lines, pipes, solids, contours) keeps its
// points; the node classes of other units add their own properties after them.
void NodesUnitInitialization();
