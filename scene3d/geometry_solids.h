#pragma once
// Geometric objects whose surfaces are computed vertex by vertex instead of
// through GLU quadrics:
//
//   TGLTorus      a ring tube around local Z, optionally cut between two
//                 angles and closed by disks; its mesh is cached
//   TGLFrustrum   a truncated four-sided pyramid standing on local Y
//   TGLPolygon    the node list's polygon, tessellated by GLU, on either face
//
// Every geometric change calls StructureChanged; the torus's setters first
// drop its cached mesh, which the next BuildList builds again.
//
// Threads: user-interface thread only; drawing with the scene's context
// current.

#include <cstdint>
#include <vector>

#include "engine3d/bounding_boxes.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/objects.h"

class TFiler;

// Rows of vertex records (position, normal, binormal, tangent, texture).
using TGLVertexRows = std::vector<std::vector<TVertexRec>>;

// ---- TGLTorus
// -----------------------------------------------------------------------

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

// ---- TGLFrustrum
// --------------------------------------------------------------------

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

// ---- TGLPolygon
// ---------------------------------------------------------------------

enum TPolygonPart : uint8_t { ppTop, ppBottom };
using TPolygonParts = TEnumSet<TPolygonPart>;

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

// Registers the torus, frustum and polygon by name and declares what scene
// files store of them. Runs once; later calls do nothing.
void GeometrySolidsUnitInitialization();
