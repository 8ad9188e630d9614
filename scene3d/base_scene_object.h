#pragma once
// TGLBaseSceneObject: the node of the scene graph. A node owns its children,
// knows its parent and (through a weak link) its scene, keeps its placement as
// Position, Direction, Up, Scale and Rotation coordinates, derives from them a
// local matrix and a cached absolute matrix with its inverse, moves and rotates
// in its own frame or around another node, answers box, sphere, point and ray
// queries, and reports every change upwards so that the viewers repaint.
//
// Matrices are row-major with row vectors (engine3d/vector_types.h): the local
// matrix rows are Left x Scale.X, Up x Scale.Y, Direction x Scale.Z, Position.
// A node's absolute matrix is its local matrix when it has no parent or its
// parent is the scene's root, else local x parent's absolute matrix.
//
// Stale flags: ocTransformation (local matrix to rebuild), ocAbsoluteMatrix and
// ocInvAbsoluteMatrix (cached absolute matrix and inverse to recompute),
// ocStructure (display list to recompile). TransformationChanged stops
// descending at a node whose absolute and inverse flags are both already set,
// so repeated moves of a parent cost one walk.
//
// Box caches (the ...Ex queries, read by the scene's ray cast): oBBcStructure
// (own box) and oBBcChild (children's box). A changed set climbs to the parent
// as oBBcChild. Adding, inserting, removing and deleting children and a change
// of a child's placement all mark the parent's children box stale.
//
// Ownership: a node frees its children; a child freed on its own leaves its
// parent first. Nodes are also components of an owner (the form or the scene),
// which frees those it still owns.
//
// Threads: user-interface thread only; nothing is locked.

#include "engine3d/base_classes.h"
#include "engine3d/bounding_boxes.h"
#include "engine3d/coordinates.h"
#include "engine3d/render_context_info.h"
#include "engine3d/silhouette.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"

#include <GL/gl.h>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TFiler;
class TGLBaseSceneObject;
class TGLBehaviour;
class TGLBehaviours;
class TGLListHandle;
class TGLObjectEffect;
class TGLObjectEffects;
class TGLStage;
class TReader;
class TWriter;
class TXCollectionItemClass;

// A class reference of the scene-object family: name, parent class and the
// virtual constructor that takes the owner. AddNewChild and the class registry
// take these.
using TGLSceneObjectClass = TClassOf<TGLBaseSceneObject, TComponent*>;

enum TGLObjectStyle : uint8_t { osDirectDraw, osIgnoreDepthBuffer, osNoVisibilityCulling };
using TGLObjectStyles = TEnumSet<TGLObjectStyle>;

enum TObjectChange : uint8_t { ocTransformation, ocAbsoluteMatrix, ocInvAbsoluteMatrix, ocStructure };
using TObjectChanges = TEnumSet<TObjectChange>;

enum TObjectBBChange : uint8_t { oBBcChild, oBBcStructure };
using TObjectBBChanges = TEnumSet<TObjectBBChange>;

// (Sender, deltaTime, newTime), seconds.
using TGLProgressEvent = std::function<void(TObject* Sender, double deltaTime, double newTime)>;

// What the scene's light table needs of a light source; the light class
// implements it, so the table finds lights in any subtree that enters the scene.
class IGLSceneLight {
public:
  virtual int32_t LightID() const = 0;
  virtual void SetLightID(int32_t Value) = 0;

protected:
  ~IGLSceneLight() = default;
};

// The scene's camera class answers this; FreeChildCameras frees such nodes.
class IGLSceneCamera {
protected:
  ~IGLSceneCamera() = default;
};

class TGLBaseSceneObject : public TGLCoordinatesUpdateAbleComponent {
public:
  explicit TGLBaseSceneObject(TComponent* AOwner);
  // Create(aParentOwner), then aParentOwner->AddChild(this).
  static TGLBaseSceneObject* CreateAsChild(TGLBaseSceneObject* aParentOwner);
  // Cameras below first, then the storage, then it leaves its parent, then its
  // children are freed.
  ~TGLBaseSceneObject() override;

  static const TGLSceneObjectClass& StaticClass();
  virtual const TGLSceneObjectClass& ClassType() const { return StaticClass(); }
  QString ClassName() const { return ClassType().ClassName(); }
  bool InheritsFrom(const TClassInfo& ancestor) const { return ClassType().InheritsFrom(&ancestor); }

  // ---- Hierarchy ---------------------------------------------------------------
  // A node that has a parent leaves it first. Adding a node under itself or one
  // of its descendants raises EAssertionFailed and changes nothing.
  virtual void AddChild(TGLBaseSceneObject* AChild);
  // A new object of the class, owned by this node's owner, added as last child.
  virtual TGLBaseSceneObject* AddNewChild(const TGLSceneObjectClass& AChild);
  // The same, as first child.
  virtual TGLBaseSceneObject* AddNewChildFirst(const TGLSceneObjectClass& AChild);
  virtual void Insert(int32_t AIndex, TGLBaseSceneObject* AChild);
  // keepChildren: aChild's children move to this node (last first).
  virtual void Remove(TGLBaseSceneObject* aChild, bool keepChildren);
  virtual void MoveTo(TGLBaseSceneObject* newParent);
  virtual void DeleteChildren();
  void FreeChildCameras();

  TGLBaseSceneObject* Parent() const { return FParent; }
  void SetParent(TGLBaseSceneObject* Value) { MoveTo(Value); }
  int32_t Count() const { return FChildren ? static_cast<int32_t>(FChildren->size()) : 0; }
  // Nullptr without a child list; std::out_of_range outside it.
  TGLBaseSceneObject* Children(int32_t Index) const;
  int32_t IndexOfChild(const TGLBaseSceneObject* aChild) const;
  bool HasSubChildren() const;
  // The streaming enumeration: children that are not sub-components.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) const;
  int32_t Index() const;
  void SetIndex(int32_t aValue);
  TGLBaseSceneObject* FindChild(const QString& aName, bool ownChildrenOnly) const;

  void ExchangeChildrenSafe(int32_t anIndex1, int32_t anIndex2);
  void ExchangeChildren(int32_t anIndex1, int32_t anIndex2);
  void MoveChildUp(int32_t anIndex);
  void MoveChildDown(int32_t anIndex);
  void MoveChildFirst(int32_t anIndex);
  void MoveChildLast(int32_t anIndex);
  void MoveUp();
  void MoveDown();
  void MoveFirst();
  void MoveLast();

  virtual void NotifyAddedToParent();
  // The scene when the parent is the root object, else the parent.
  TComponent* GetParentComponent() const;
  // A scene: its root object; a scene object: itself; anything else: none.
  void SetParentComponent(TComponent* Value);
  bool HasParent() const { return FParent != nullptr; }
  virtual void AttachScene(TGLStage* newScene);
  // The scene the node belongs to; nil once that scene is gone.
  TGLStage* Scene() const;
  // Destroys the display lists of the node and its subtree.
  void DestroyHandles();
  virtual void DestroyHandle();

  // ---- Drawing -------------------------------------------------------------------
  // Draws the node and its subtree in a render or pick pass: culling by the
  // record's mode, the model matrix, the pick name, the local axes, the
  // effects' hooks, the node's own geometry and its children. Every matrix push
  // is popped again, also when drawing throws.
  void Render(TRenderContextInfo& ARci);
  // The node's own geometry (list or direct) when ARenderSelf, its children
  // when ARenderChildren.
  virtual void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren);
  // The visible children of that index range, in the order of the sorting
  // mode; the record's culling and sorting modes are as before on return.
  virtual void RenderChildren(int32_t firstChildIndex, int32_t lastChildIndex, TRenderContextInfo& rci);
  // Emits the node's own geometry; the base node has none.
  virtual void BuildList(TRenderContextInfo& rci);
  // The node's display list in the current context, compiled when stale.
  virtual GLuint GetHandle(TRenderContextInfo& rci);
  // A list exists in the current context and no structure change waits.
  bool ListHandleAllocated();
  // The local axes as long as the clipping range is deep.
  void DrawLocalAxes(TRenderContextInfo& rci, uint16_t pattern);
  // Three stippled axes through the origin, each as a dark negative and a
  // bright positive half.
  void BuildAxesGeometry(TRenderContextInfo& rci, uint16_t pattern, float axisLength);

  // ---- Placement ---------------------------------------------------------------
  TGLCoordinates3* Position() const { return FPosition.get(); }
  void SetPosition(TGLCoordinates3* Value);
  TGLCoordinates3* Direction() const { return FDirection.get(); }
  // Ignored when x, y and z are all 0.
  void SetDirection(TGLCoordinates3* Value);
  TGLCoordinates3* Up() const { return FUp.get(); }
  void SetUp(TGLCoordinates3* Value);
  TGLCoordinates3* Scale() const { return FScaling.get(); }
  void SetScale(TGLCoordinates3* Value);
  TGLCoordinates3* Rotation() const { return FRotation.get(); }
  void SetRotation(TGLCoordinates3* Value);
  // Keeps Direction and Up orthonormal; every sender: TransformationChanged.
  void CoordinateChanged(TGLCustomCoordinates* Sender) override;

  void UpdateLocalMatrix();
  TMatrix4f Matrix();
  void SetMatrix(const TMatrix4f& aValue);
  // local := m without touching the coordinates; no notification.
  void ForceLocalMatrix(const TMatrix4f& aMatrix);
  const TMatrix4f* LocalMatrix() const { return FLocalMatrix.get(); }
  TMatrix4f* MatrixAsAddress();
  const TMatrix4f* DirectAbsoluteMatrix() const { return FAbsoluteMatrix; }
  TMatrix4f* AbsoluteMatrixAsAddress();
  TMatrix4f* InvAbsoluteMatrixAsAddress();
  TMatrix4f AbsoluteMatrix() { return *AbsoluteMatrixAsAddress(); }
  void SetAbsoluteMatrix(const TMatrix4f& Value);
  TMatrix4f InvAbsoluteMatrix() { return *InvAbsoluteMatrixAsAddress(); }
  TVector4f* AbsolutePositionAsAddress() { return &AbsoluteMatrixAsAddress()->W; }

  TVector4f AbsolutePosition() { return AbsoluteMatrixAsAddress()->W; }
  void SetAbsolutePosition(const TVector4f& v);
  TVector3f AbsoluteAffinePosition();
  void SetAbsoluteAffinePosition(const TVector3f& Value);
  TVector4f AbsoluteDirection();
  void SetAbsoluteDirection(const TVector4f& v);
  TVector3f AbsoluteAffineDirection();
  void SetAbsoluteAffineDirection(const TVector3f& Value);
  TVector4f AbsoluteUp();
  void SetAbsoluteUp(const TVector4f& v);
  TVector3f AbsoluteAffineUp();
  void SetAbsoluteAffineUp(const TVector3f& Value);
  TVector4f AbsoluteScale();
  void SetAbsoluteScale(const TVector4f& Value);
  TVector3f AbsoluteAffineScale();
  void SetAbsoluteAffineScale(const TVector3f& Value);
  TVector4f AbsoluteRight();
  TVector4f AbsoluteLeft();
  TVector4f AbsoluteXVector();
  TVector4f AbsoluteYVector();
  TVector4f AbsoluteZVector();

  // A four-component vector keeps its w (w = 0 is not translated); a
  // three-component one is a point.
  TVector4f AbsoluteToLocal(const TVector4f& v);
  TVector3f AbsoluteToLocal(const TVector3f& v);
  TVector4f LocalToAbsolute(const TVector4f& v);
  TVector3f LocalToAbsolute(const TVector3f& v);
  TVector4f Right() const;
  TVector4f LeftVector() const;
  TVector3f AffineRight() const;
  TVector3f AffineLeftVector() const;

  float DistanceTo(TGLBaseSceneObject* anObject);
  float DistanceTo(const TVector3f& pt);
  float DistanceTo(const TVector4f& pt);
  float SqrDistanceTo(TGLBaseSceneObject* anObject);
  float SqrDistanceTo(const TVector3f& pt);
  float SqrDistanceTo(const TVector4f& pt);
  virtual TVector4f BarycenterAbsolutePosition();
  float BarycenterSqrDistanceTo(const TVector4f& pt);

  // ---- Movement (angles in degrees) ---------------------------------------------
  void Move(float ADistance);
  void Lift(float ADistance);
  void Slide(float ADistance);
  void Translate(float tx, float ty, float tz);
  void Pitch(float angle);
  void Turn(float angle);
  void Roll(float angle);
  float PitchAngle() const { return FRotation->X(); }
  void SetPitchAngle(float AValue);
  float TurnAngle() const { return FRotation->Y(); }
  void SetTurnAngle(float AValue);
  float RollAngle() const { return FRotation->Z(); }
  void SetRollAngle(float AValue);
  void ResetRotations();
  void ResetAndPitchTurnRoll(float degX, float degY, float degZ);
  void RotateAbsolute(float rx, float ry, float rz);
  void RotateAbsolute(const TVector3f& axis, float angle);
  void PointTo(TGLBaseSceneObject* ATargetObject, const TVector4f& AUpVector);
  void PointTo(const TVector4f& AAbsolutePosition, const TVector4f& AUpVector);
  // Orbits around anObject at an unchanged distance, 0.025 rad short of the poles.
  void MoveObjectAround(TGLBaseSceneObject* anObject, float pitchDelta, float turnDelta);
  // Orbits without a clamp; Up turns with the pitch and the node faces anObject.
  void MoveObjectAllAround(TGLBaseSceneObject* anObject, float pitchDelta, float turnDelta);

  // ---- Bounds and hits (local frame unless absolute) -----------------------------
  virtual TVector4f AxisAlignedDimensionsUnscaled();
  virtual TVector4f AxisAlignedDimensions();
  float BoundingSphereRadius();
  float BoundingSphereRadiusUnscaled();
  TAABB AxisAlignedBoundingBox(bool AIncludeChilden = true);
  // Virtual so that a shape whose box is not centred on its origin answers
  // for itself wherever the box is asked for: scaled, for a parent, or for
  // the bounding boxes built from it.
  virtual TAABB AxisAlignedBoundingBoxUnscaled(bool AIncludeChilden = true);
  TAABB AxisAlignedBoundingBoxAbsolute(bool AIncludeChilden = true, bool AUseBaryCenter = false);
  THmgBoundingBox BoundingBox(bool AIncludeChilden = true, bool AUseBaryCenter = false);
  THmgBoundingBox BoundingBoxUnscaled(bool AIncludeChilden = true, bool AUseBaryCenter = false);
  THmgBoundingBox BoundingBoxAbsolute(bool AIncludeChilden = true, bool AUseBaryCenter = false);
  const THmgBoundingBox& BoundingBoxPersonalUnscaledEx();
  const THmgBoundingBox& BoundingBoxOfChildrenEx();
  const THmgBoundingBox& BoundingBoxIncludingChildrenEx();
  TAABB AxisAlignedBoundingBoxEx();
  TAABB AxisAlignedBoundingBoxAbsoluteEx();
  virtual void ComputePersonalBox(THmgBoundingBox& ABox);
  virtual bool PointInObject(const TVector4f& point);
  // Against the bounding sphere; the nearer hit and its outward normal.
  virtual bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector,
                                TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr);
  // A new silhouette, owned by the caller.
  virtual std::unique_ptr<TGLSilhouette> GenerateSilhouette(const TGLSilhouetteParameters& silhouetteParameters);

  // ---- Changes and update brackets -----------------------------------------------
  void TransformationChanged();
  virtual void StructureChanged();
  void ClearStructureChanged();
  TObjectChanges Changes() const { return FChanges; }
  TObjectBBChanges BBChanges() const { return FBBChanges; }
  void SetBBChanges(TObjectBBChanges Value);
  void NotifyChange(TObject* Sender) override;
  virtual void BeginUpdate();
  virtual void EndUpdate();
  bool IsUpdating() const;
  // Children last to first, then the behaviours, then the effects, then
  // OnProgress.
  void DoProgress(const TProgressTimes& progressTime) override;
  // From a scene object: placement, modes, the whole subtree (through
  // AddNewChild) and the behaviours and effects (a source without them frees
  // this node's); Pickable, OnPicked, OnAddedToParent, TagObject and Name stay.
  // Any other source raises the assignment refusal.
  virtual void Assign(TObject* Source);
  // Position.W := 1, then the behaviours' and effects' Loaded.
  virtual void Loaded();
  // Once a stream has set the node's values: the name of a property whose
  // value would make the node draw more than one streamed object may
  // (streamed_limits.h), or an empty string; the scene reader then refuses
  // the stream. None here.
  virtual QString OversizedProperty() const { return {}; }

  // ---- Behaviours and effects ------------------------------------------------------
  // Created on first read, owned by the node; a write assigns into them.
  TGLBehaviours* Behaviours();
  void SetBehaviours(TGLBehaviours* Value);
  TGLObjectEffects* Effects();
  void SetEffects(TGLObjectEffects* Value);
  // The first item of the class (or a descendant), created when none exists.
  TGLBehaviour* GetOrCreateBehaviour(const TXCollectionItemClass& aBehaviour);
  // A new item of the class; EAssertionFailed "Assertion failure" when the
  // collection refuses the class.
  TGLBehaviour* AddNewBehaviour(const TXCollectionItemClass& aBehaviour);
  TGLObjectEffect* GetOrCreateEffect(const TXCollectionItemClass& anEffect);
  TGLObjectEffect* AddNewEffect(const TXCollectionItemClass& anEffect);

  // ---- Stored beside the published properties ----------------------------------------
  // "BehavioursData" and "EffectsData", each written only when its collection
  // has an item: the item-collection archive in a binary property. Reading
  // fills a new collection that replaces the node's only once the archive was
  // read whole, so a damaged one raises the reader's error and changes nothing.
  void DefinePropertiesOn(TFiler& Filer) { DefineProperties(Filer); }
  // Name and value of every declared property that has data.
  void WriteDefinedProperties(TWriter& Writer);
  // One property name and its value; EFilerError for a name the node does not
  // declare.
  void ReadDefinedProperty(TReader& Reader);
  void ShowSceneInfo(TObject* aSceneBuffer, bool Modal) { ShowSceneInformation(aSceneBuffer, Modal); }
  // The scene-information hook: there is no information window, so it says so.
  static void ShowSceneInformation(TObject* aSceneBuffer, bool Modal);

  // ---- Properties ---------------------------------------------------------------
  TGLObjectStyles ObjectStyle() const { return FObjectStyle; }
  void SetObjectStyle(TGLObjectStyles Value) { FObjectStyle = Value; }
  virtual bool GetVisible() const { return FVisible; }
  virtual void SetVisible(bool aValue);
  bool Visible() const { return GetVisible(); }
  virtual bool GetPickable() const { return FPickable; }
  virtual void SetPickable(bool aValue);
  bool Pickable() const { return GetPickable(); }
  virtual bool Blended() const { return false; }
  bool ShowAxes() const { return FShowAxes; }
  void SetShowAxes(bool AValue);
  TGLObjectsSorting ObjectsSorting() const { return FObjectsSorting; }
  void SetObjectsSorting(TGLObjectsSorting aValue);
  TGLVisibilityCulling VisibilityCulling() const { return FVisibilityCulling; }
  void SetVisibilityCulling(TGLVisibilityCulling aValue);
  TObject* TagObject() const { return FTagObject; }
  void SetTagObject(TObject* Value) { FTagObject = Value; }
  float TagFloat() const { return FTagFloat; }
  void SetTagFloat(float Value) { FTagFloat = Value; }

  TGLProgressEvent OnProgress;
  TNotifyEvent OnAddedToParent;
  TNotifyEvent OnPicked;

  // How many nodes TransformationChanged's stale-marking walk has visited, over
  // the life of the process: the cost the flags are there to bound.
  static uint64_t MarkMatricesStaleVisits();

protected:
  virtual void DefineProperties(TFiler& Filer);
  // Sets ocAbsoluteMatrix and ocInvAbsoluteMatrix on the subtree, stopping at
  // nodes that already have both.
  void MarkMatricesStale();
  // True when aNode is this node or lies below it.
  bool IsSelfOrAncestorOf(const TGLBaseSceneObject* aNode) const;
  void SetSceneDirect(TGLStage* aScene);

  TMatrix4f* FAbsoluteMatrix = nullptr;
  TMatrix4f* FInvAbsoluteMatrix = nullptr;
  std::unique_ptr<TMatrix4f> FLocalMatrix;
  TGLObjectStyles FObjectStyle;
  std::unique_ptr<TGLListHandle> FListHandle;
  std::unique_ptr<TGLCoordinates3> FPosition;
  std::unique_ptr<TGLCoordinates3> FDirection;
  std::unique_ptr<TGLCoordinates3> FUp;
  std::unique_ptr<TGLCoordinates3> FScaling;
  TObjectChanges FChanges;
  TGLBaseSceneObject* FParent = nullptr;
  TObjectBBChanges FBBChanges;
  THmgBoundingBox FBoundingBoxPersonalUnscaled;
  THmgBoundingBox FBoundingBoxOfChildren;
  THmgBoundingBox FBoundingBoxIncludingChildren;
  std::unique_ptr<std::vector<TGLBaseSceneObject*>> FChildren;
  bool FVisible = true;
  int32_t FUpdateCount = 0;
  bool FShowAxes = false;
  std::unique_ptr<TGLCoordinates3> FRotation;
  bool FIsCalculating = false;
  TGLObjectsSorting FObjectsSorting = osInherited;
  TGLVisibilityCulling FVisibilityCulling = vcInherited;
  bool FPickable = true;
  TObject* FTagObject = nullptr;
  float FTagFloat = 0;
  std::unique_ptr<TGLBehaviours> FGLBehaviours;
  std::unique_ptr<TGLObjectEffects> FGLObjectEffects;

private:
  void RequireChildList(int line) const;
  void SetAngle(int component, float AValue);
  // The parent whose absolute matrix places this node: none under the root.
  TGLBaseSceneObject* PlacingParent() const;

  std::unique_ptr<TMatrix4f[]> FAbsoluteBlock;
  TGLStage* FScene = nullptr;
  std::weak_ptr<void> FSceneAlive;
};
