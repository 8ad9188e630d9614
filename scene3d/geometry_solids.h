#pragma once
// Geometric objects whose surfaces are computed vertex by vertex instead of
// through GLU quadrics:
//
//   TGLCapsule    a cylinder along local Y closed by two hemispheres
//   TGLTorus      a ring tube around local Z, optionally cut between two
//                 angles and closed by disks; its mesh is cached
//   TGLArrowArc   a tube bent along a circle arc in the local XY plane with
//                 arrow heads at its ends; its mesh is cached
//   TGLFrustrum   a truncated four-sided pyramid standing on local Y
//   TGLPolygon    the node list's polygon, tessellated by GLU, on either face
//
// Every geometric change calls StructureChanged; the torus's and the arc's
// first drop the cached mesh, which the next BuildList builds again.
//
// Threads: user-interface thread only; drawing with the scene's context
// current.

#include "engine3d/bounding_boxes.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/geometry_objects.h"
#include "scene3d/objects.h"
#include "scene3d/polygon_parts.h"

#include <cstdint>
#include <vector>

class TFiler;

// Rows of vertex records (position, normal, binormal, tangent, texture).
using TGLVertexRows = std::vector<std::vector<TVertexRec>>;

// ---- TGLCapsule ------------------------------------------------------------------------------

class TGLCapsule : public TGLStageObject {
public:
  explicit TGLCapsule(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another capsule all its values; then the scene-object assignment.
  void Assign(TObject* Source) override;
  // (|Radius|, Height/2, |Radius|): the body, whatever the alignment.
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // Along local Y between the end planes the alignment gives (as a
  // cylinder's: the top at the origin for caTop, the bottom for caBottom,
  // centred for caCenter): the body as one strip of N + 1 vertex pairs
  // (N = Slices x Stacks), each present cap a hemisphere of Radius beyond
  // its end plane in rings of 2 pi / N latitude, the last one ending at the
  // pole. Nothing when N is not positive.
  void BuildList(TRenderContextInfo& rci) override;
  // As a cylinder's: the present end planes within Radius of the axis and the
  // straight side of Radius between them (the hemispheres are not counted);
  // the nearest hit, absolute.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;

  // Placed at startPoint, Up along endPoint - startPoint (in the parent's
  // frame), Height its length, lifted by half of it; Alignment caCenter.
  void Align(const TVector4f& startPoint, const TVector4f& endPoint);
  // Between the absolute positions of the two objects.
  void Align(TGLBaseSceneObject* startObj, TGLBaseSceneObject* endObj);
  void Align(const TVector3f& startPoint, const TVector3f& endPoint);

  TCylinderParts Parts() const { return FParts; }
  void SetParts(TCylinderParts Value);
  float Radius() const { return FRadius; }
  void SetRadius(float Value);
  int32_t Slices() const { return FSlices; }
  void SetSlices(int32_t Value);
  int32_t Stacks() const { return FStacks; }
  void SetStacks(int32_t Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  TCylinderAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TCylinderAlignment Value);

private:
  // The end planes' y for the alignment.
  float TopY() const;
  float BottomY() const;

  TCylinderParts FParts{cySides, cyBottom, cyTop};
  float FRadius = 0.5f;
  int32_t FSlices = 4;
  int32_t FStacks = 4;
  float FHeight = 1;
  TCylinderAlignment FAlignment = caCenter;
};

// ---- TGLTorus --------------------------------------------------------------------------------

enum TTorusPart : uint8_t { toSides, toStartDisk, toStopDisk };
using TTorusParts = TEnumSet<TTorusPart>;

class TGLTorus : public TGLStageObject {
public:
  explicit TGLTorus(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // The scene-object assignment only: a torus copies none of its own values.
  void Assign(TObject* Source) override;
  // (|MajorRadius| + |MinorRadius|, the same, |MinorRadius|).
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // Builds the mesh when there is none, then sends it: the tube as
  // triangles from the last row and side to the first, each disk as a fan.
  // Tangent and binormal go to the current program's "Tangent" and
  // "Binormal" attributes when a program is current and has them.
  void BuildList(TRenderContextInfo& rci) override;
  // The nearest point ahead of the start on the whole ring (the cut and the
  // disks are not considered); the normal points away from the tube's centre
  // line there, not normalised. Both absolute.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;

  TTorusParts Parts() const { return FParts; }
  void SetParts(TTorusParts Value);
  // Below 2 becomes 2.
  uint32_t Rings() const { return FRings; }
  void SetRings(uint32_t Value);
  // Below 3 becomes 3.
  uint32_t Sides() const { return FSides; }
  void SetSides(uint32_t Value);
  // Degrees.
  float StartAngle() const { return FStartAngle; }
  void SetStartAngle(float Value);
  float StopAngle() const { return FStopAngle; }
  void SetStopAngle(float Value);
  float MinorRadius() const { return FMinorRadius; }
  void SetMinorRadius(float Value);
  float MajorRadius() const { return FMajorRadius; }
  void SetMajorRadius(float Value);

  // The mesh as last built; empty until the next BuildList after a change.
  // Rows 0..Rings are the tube from the stop angle (row 0) to the start angle
  // (row Rings), Sides + 1 vertices each; then, when present, the start disk
  // and the stop disk, each its fan centre followed by its ring's Sides + 1
  // vertices.
  const TGLVertexRows& Mesh() const { return FMesh; }

private:
  void MeshChanged();
  void BuildMesh();

  TTorusParts FParts{toSides, toStartDisk, toStopDisk};
  uint32_t FRings = 25;
  uint32_t FSides = 15;
  float FStartAngle = 0, FStopAngle = 360;
  float FMinorRadius = 0.1f, FMajorRadius = 0.4f;
  TGLVertexRows FMesh;
};

// ---- TGLArrowArc -----------------------------------------------------------------------------

enum TArrowArcPart : uint8_t { aaArc, aaTopArrow, aaBottomArrow };
using TArrowArcParts = TEnumSet<TArrowArcPart>;

class TGLArrowArc : public TGLCylinderBase {
public:
  // Stacks 16 and BottomRadius 0.1 (through its setter).
  explicit TGLArrowArc(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another arrow arc all its values; from any cylinder-like object
  // the cylinder base's. Drops the mesh.
  void Assign(TObject* Source) override;
  // Builds the mesh when there is none, then sends it as the torus does:
  // the tube as triangles from the last row and side to the first, each
  // head's back face as a fan and its cone as triangles, a closed end as a
  // fan.
  void BuildList(TRenderContextInfo& rci) override;
  // Every change of the shape, the inherited setters' included, drops the
  // mesh first.
  void StructureChanged() override;

  float ArcRadius() const { return fArcRadius; }
  void SetArcRadius(float Value);
  // Degrees, measured as for the torus.
  float StartAngle() const { return FStartAngle; }
  void SetStartAngle(float Value);
  float StopAngle() const { return FStopAngle; }
  void SetStopAngle(float Value);
  TArrowArcParts Parts() const { return FParts; }
  void SetParts(TArrowArcParts Value);
  float TopRadius() const { return FTopRadius; }
  void SetTopRadius(float Value);
  float TopArrowHeadHeight() const { return fTopArrowHeadHeight; }
  void SetTopArrowHeadHeight(float Value);
  float TopArrowHeadRadius() const { return fTopArrowHeadRadius; }
  void SetTopArrowHeadRadius(float Value);
  float BottomArrowHeadHeight() const { return fBottomArrowHeadHeight; }
  void SetBottomArrowHeadHeight(float Value);
  float BottomArrowHeadRadius() const { return fBottomArrowHeadRadius; }
  void SetBottomArrowHeadRadius(float Value);
  TArrowHeadStackingStyle HeadStackingStyle() const { return FHeadStackingStyle; }
  void SetHeadStackingStyle(TArrowHeadStackingStyle Value);

  // The mesh as last built; empty until the next BuildList after a change,
  // and empty while Slices or Stacks is below 1. With aaArc, Stacks + 1 tube
  // rows of Slices + 1 vertices, row 0 at the stop end; then the bottom end,
  // then the top end: a head as three rows (its back face: the fan centre
  // and the ring; the cone's base ring; its tip, once per side), a closed
  // tube end as one row (the fan centre and the ring).
  const TGLVertexRows& Mesh() const { return FMesh; }

private:
  void BuildMesh();

  float fArcRadius = 0.5f;
  float FStartAngle = 0, FStopAngle = 360;
  TArrowArcParts FParts{aaArc, aaTopArrow};
  float FTopRadius = 0.1f;
  float fTopArrowHeadHeight = 0.5f, fTopArrowHeadRadius = 0.2f;
  float fBottomArrowHeadHeight = 0.5f, fBottomArrowHeadRadius = 0.2f;
  TArrowHeadStackingStyle FHeadStackingStyle = ahssStacked;
  TGLVertexRows FMesh;
};

// ---- TGLFrustrum -----------------------------------------------------------------------------

enum TFrustrumPart : uint8_t { fpTop, fpBottom, fpFront, fpBack, fpLeft, fpRight };
using TFrustrumParts = TEnumSet<TFrustrumPart>;

class TGLFrustrum : public TGLStageObject {
public:
  explicit TGLFrustrum(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another frustum its four sizes, Parts and NormalDirection; then the
  // scene-object assignment.
  void Assign(TObject* Source) override;
  // (BaseWidth/2, Height/2, BaseDepth/2).
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // The box +-(BaseWidth/2, Height/2, BaseDepth/2) lifted by Height/2 along
  // Y, extended by the children's boxes (each through its matrix).
  TAABB AxisAlignedBoundingBoxUnscaled(bool AIncludeChilden = true);
  // One batch of quads: the present faces with their slanted normals, the top
  // face only while Height is below ApexHeight. ndInside turns the normals
  // and the windings inwards.
  void BuildList(TRenderContextInfo& rci) override;

  // Negative (and non-numeric) sizes are refused. A Height above ApexHeight
  // raises ApexHeight to it; an ApexHeight below Height lowers Height to it.
  float ApexHeight() const { return FApexHeight; }
  void SetApexHeight(float Value);
  float BaseDepth() const { return FBaseDepth; }
  void SetBaseDepth(float Value);
  float BaseWidth() const { return FBaseWidth; }
  void SetBaseWidth(float Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  TFrustrumParts Parts() const { return FParts; }
  void SetParts(TFrustrumParts Value);
  TNormalDirection NormalDirection() const { return FNormalDirection; }
  void SetNormalDirection(TNormalDirection Value);

  // The sizes at the top face; 0 for a flat frustum (ApexHeight 0).
  float TopWidth() const;
  float TopDepth() const;

protected:
  // The inherited ones and "FrustrumSize": ApexHeight, BaseDepth, BaseWidth,
  // Height as four little-endian singles, written when one is off its
  // default. Data the setters would refuse is a read error (EReadError) and
  // leaves the sizes as they were.
  void DefineProperties(TFiler& Filer) override;

private:
  float FApexHeight = 1, FBaseDepth = 1, FBaseWidth = 1, FHeight = 0.5f;
  TFrustrumParts FParts{fpTop, fpBottom, fpFront, fpBack, fpLeft, fpRight};
  TNormalDirection FNormalDirection = ndOutside;
};

// ---- TGLPolygon ------------------------------------------------------------------------------


class TGLPolygon : public TGLPolygonBase {
public:
  using TGLPolygonBase::TGLPolygonBase;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another polygon Parts; then the polygon-base assignment.
  void Assign(TObject* Source) override;
  // Nothing with fewer than two nodes. The nodes' normal (none when zero),
  // Division spline steps unless SplineMode is lsmLines; ppTop the textured
  // polygon, ppBottom the same with the normal negated and the vertices in
  // reverse order.
  void BuildList(TRenderContextInfo& rci) override;

  TPolygonParts Parts() const { return FParts; }
  void SetParts(TPolygonParts Value);

private:
  TPolygonParts FParts{ppTop, ppBottom};
};

// Registers the capsule, torus, arrow arc, frustum and polygon by name and declares what scene
// files store of them. Runs once; later calls do nothing.
void GeometrySolidsUnitInitialization();
