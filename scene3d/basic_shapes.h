#pragma once
// Closed primitive solids and two base classes of node- and quadric-based
// objects:
//
//   TGLCube            a box with selectable faces, drawn directly in every
//                      pass as one batch of triangles
//   TGLQuadricObject   the normal settings of the GLU-quadric family
//   TGLSphere          a sphere or spherical segment with optional caps
//   TGLSuperellipsoid  a superquadric: the sphere's segments and caps with
//                      the curve exponents VCurve (latitude) and HCurve
//                      (longitude)
//   TGLPolygonBase     nodes, divisions and spline mode of node-based objects
//
// Every geometric change calls StructureChanged. Refused values: Start above
// Stop (or Stop below Start) of a sphere raises EAssertionFailed and stores
// nothing; Slices, Stacks and Division of 0 or less become 1; Top, Bottom,
// Start and Stop outside their ranges (-90 .. 90, 0 .. 360) are clamped.
//
// Threads: user-interface thread only; drawing with the scene's context
// current.

#include "engine3d/render_context_info.h"
#include "engine3d/silhouette.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/line_spline_mode.h"
#include "scene3d/nodes.h"

#include <GL/glu.h>

#include <cstdint>
#include <memory>

class TFiler;
class TGLCustomCoordinates;

enum TNormalDirection : uint8_t { ndInside, ndOutside };
enum TNormalSmoothing : uint8_t { nsFlat, nsSmooth, nsNone };

enum TCubePart : uint8_t { cpTop, cpBottom, cpFront, cpBack, cpLeft, cpRight };
using TCubeParts = TEnumSet<TCubePart>;

class TGLCube : public TGLStageObject {
public:
  // Drawn directly (osDirectDraw), unit sizes, all six faces, outwards.
  explicit TGLCube(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another cube the sizes, Parts and NormalDirection; then the inherited
  // assignment.
  void Assign(TObject* Source) override;
  // (width/2, height/2, depth/2, 0).
  TVector4f AxisAlignedDimensionsUnscaled() override;

  // One GL_TRIANGLES batch: the present faces in the order front, back,
  // left, right, top, bottom, each with its normal, its tangent and binormal
  // (as the current program's "Tangent" and "Binormal" attributes, when a
  // program is current and has them), texture coordinates through the
  // multitexture coordinator and six vertices. ndInside swaps the second and
  // fifth corner of each face, reversing both triangles.
  void BuildList(TRenderContextInfo& rci) override;
  // The first face entered ahead of the start (the box widened by 1/10000
  // against rounding): the point and the outward normal, absolute. A ray
  // starting inside meets no face it enters and misses.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;
  // The silhouette of the present faces.
  std::unique_ptr<TGLSilhouette> GenerateSilhouette(const TGLSilhouetteParameters& silhouetteParameters) override;

  // Index 0 width, 1 height, 2 depth.
  float CubeSize(int index) const { return FCubeSize.V[index]; }
  void SetCubeSize(int index, float Value);
  float CubeWidth() const { return FCubeSize.X; }
  void SetCubeWidth(float Value) { SetCubeSize(0, Value); }
  float CubeHeight() const { return FCubeSize.Y; }
  void SetCubeHeight(float Value) { SetCubeSize(1, Value); }
  float CubeDepth() const { return FCubeSize.Z; }
  void SetCubeDepth(float Value) { SetCubeSize(2, Value); }
  TCubeParts Parts() const { return FParts; }
  void SetParts(TCubeParts Value);
  TNormalDirection NormalDirection() const { return FNormalDirection; }
  void SetNormalDirection(TNormalDirection Value);

protected:
  // The inherited ones and "CubeSize": width, height, depth as three singles,
  // written when one of them is not 1.
  void DefineProperties(TFiler& Filer) override;

private:
  TVector3f FCubeSize{{{1, 1, 1}}};
  TCubeParts FParts{cpTop, cpBottom, cpFront, cpBack, cpLeft, cpRight};
  TNormalDirection FNormalDirection = ndOutside;
};

class TGLQuadricObject : public TGLStageObject {
public:
  using TGLStageObject::TGLStageObject;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another quadric object Normals and NormalDirection; then the
  // inherited assignment.
  void Assign(TObject* Source) override;

  TNormalSmoothing Normals() const { return FNormals; }
  void SetNormals(TNormalSmoothing Value);
  TNormalDirection NormalDirection() const { return FNormalDirection; }
  void SetNormalDirection(TNormalDirection Value);

  // Through the thread's GLU table: filled, the normals as Normals says
  // (nsFlat GLU_FLAT, nsSmooth GLU_SMOOTH, nsNone GLU_NONE), the orientation,
  // texture coordinates on.
  void ApplyQuadricSettings(GLUquadric* quadric) const;
  // ndOutside GLU_OUTSIDE, ndInside GLU_INSIDE.
  void ApplyQuadricOrientation(GLUquadric* quadric) const;
  // The opposite: inner walls and bottom disks face the other way.
  void ApplyInvertedQuadricOrientation(GLUquadric* quadric) const;

private:
  TNormalSmoothing FNormals = nsSmooth;
  TNormalDirection FNormalDirection = ndOutside;
};

enum TCapType : uint8_t { ctNone, ctCenter, ctFlat };

// Degrees: latitudes -90 .. 90 in one byte, longitudes 0 .. 360 in two.
using TAngleLimit1 = int8_t;
using TAngleLimit2 = uint16_t;

class TGLSphere : public TGLQuadricObject {
public:
  using TGLQuadricObject::TGLQuadricObject;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another sphere Radius, Slices, Stacks, Bottom, Top, Start and Stop
  // (not the caps); then the quadric assignment.
  void Assign(TObject* Source) override;
  // (|Radius|, |Radius|, |Radius|, 0).
  TVector4f AxisAlignedDimensionsUnscaled() override;

  // The unit sphere scaled by Radius: the top cap, the stacks as triangle
  // strips, the bottom cap. Inside, the front faces turn clockwise and the
  // normals point inwards.
  void BuildList(TRenderContextInfo& rci) override;
  // The nearer point where the ray meets the whole sphere ahead of its start,
  // and as normal that point taken as a direction (not normalised), both
  // absolute.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;
  // A circle of max(Slices, Stacks) points across the viewing direction.
  std::unique_ptr<TGLSilhouette> GenerateSilhouette(const TGLSilhouetteParameters& silhouetteParameters) override;

  float Radius() const { return FRadius; }
  void SetRadius(float Value);
  int32_t Slices() const { return FSlices; }
  void SetSlices(int32_t Value);
  int32_t Stacks() const { return FStacks; }
  void SetStacks(int32_t Value);
  int32_t Top() const { return FTop; }
  void SetTop(int32_t Value);
  int32_t Bottom() const { return FBottom; }
  void SetBottom(int32_t Value);
  int32_t Start() const { return FStart; }
  void SetStart(int32_t Value);
  int32_t Stop() const { return FStop; }
  void SetStop(int32_t Value);
  TCapType TopCap() const { return FTopCap; }
  void SetTopCap(TCapType Value);
  TCapType BottomCap() const { return FBottomCap; }
  void SetBottomCap(TCapType Value);

protected:
  // The surface point of latitude phi and longitude theta (radians) with its
  // normal before any inside negation, as drawn: the sphere's unit point.
  struct TSurfacePoint {
    TVector3f position, normal;
  };
  // The drawing shared with the superellipsoid: caps and strips of points
  // from surface(phi, theta); capCentre(phi) is a flat cap's centre.
  template <class Surface, class CapCentre>
  void BuildSegments(TRenderContextInfo& rci, const Surface& surface, const CapCentre& capCentre);

  float FRadius = 0.5f;
  int32_t FSlices = 16;
  int32_t FStacks = 16;
  TAngleLimit1 FTop = 90;
  TAngleLimit1 FBottom = -90;
  TAngleLimit2 FStart = 0;
  TAngleLimit2 FStop = 360;
  TCapType FTopCap = ctNone;
  TCapType FBottomCap = ctNone;
};

class TGLSuperellipsoid : public TGLSphere {
public:
  using TGLSphere::TGLSphere;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // The sphere's segments on the superquadric w(phi, theta): vertices
  // w x Radius with normal w. An exponent whose integral part is even is
  // nudged off it (VCurve up, HCurve down by 1e-6) in a working copy for the
  // build; the properties keep their values and nothing is rebuilt.
  void BuildList(TRenderContextInfo& rci) override;

  float VCurve() const { return FVCurve; }
  void SetVCurve(float Value);
  float HCurve() const { return FHCurve; }
  void SetHCurve(float Value);

  // x^e; for x <= 0 and a fractional e, -((-x)^e).
  static double SignedPower(double x, double e);

private:
  float FVCurve = 1;
  float FHCurve = 1;
};

class TGLPolygonBase : public TGLStageObject {
public:
  explicit TGLPolygonBase(TComponent* AOwner);
  ~TGLPolygonBase() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another polygon base its nodes, Division and SplineMode; then the
  // inherited assignment.
  void Assign(TObject* Source) override;
  // From the node list: StructureChanged; then the scene object's.
  void NotifyChange(TObject* Sender) override;

  // The node list, made by MakeNodeCollection on first use.
  TGLNodes* Nodes() const;
  // Assigned into the own list; StructureChanged.
  void SetNodes(TGLNodes* Value);
  int32_t Division() const { return FDivision; }
  void SetDivision(int32_t Value);
  TLineSplineMode SplineMode() const { return FSplineMode; }
  void SetSplineMode(TLineSplineMode Value);

  // A node appended (at the origin for null coordinates), then
  // StructureChanged.
  void AddNode(const TGLCustomCoordinates* coords);
  void AddNode(float X, float Y, float Z);
  void AddNode(const TVector4f& value);
  void AddNode(const TVector3f& value);

protected:
  // The node list this object works on: a plain TGLNodes owned by the object.
  // Subclasses with their own node class (the pipe) override it.
  virtual std::unique_ptr<TGLNodes> MakeNodeCollection();

private:
  mutable std::unique_ptr<TGLNodes> FNodes;
  int32_t FDivision = 10;
  TLineSplineMode FSplineMode = lsmLines;
};

// Registers the cube, sphere and superellipsoid by name and declares what
// scene files store of them and of the quadric and polygon bases. Runs once;
// later calls do nothing.
void BasicShapesUnitInitialization();
