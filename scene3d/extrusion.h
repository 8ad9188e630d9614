#pragma once
// Swept solids built on node lists:
//
//   TGLPipeNode         a path node with a radius factor, a colour and a
//                       texture T coordinate of its own
//   TGLPipeNodes        the pipe's node list
//   TGLPipe             a circle swept along the nodes' polyline or cubic
//                       spline: outer and inner wall, start and stop disks
//   TGLRevolutionSolid  the nodes' profile (XY plane) turned about the local
//                       Y axis, optionally rising as a helix
//   TGLExtrusionSolid   the outline of a multi-polygon extruded along the
//                       local Z axis, with caps
//
// All three draw triangle strips with normals and texture coordinates into
// the object's display list; every property change rebuilds it. Temporary
// rings, profiles, splines and node copies live only during one build and
// are freed on every exit; a pushed matrix is popped on every exit.
//
// Threads: user-interface thread only; drawing with the scene's context
// current. The pipe's sine and cosine tables may be fetched from any thread.

#include "engine3d/color.h"
#include "engine3d/render_context_info.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/lines.h"
#include "scene3d/multi_polygon.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// ---- Pipe -------------------------------------------------------------------------

class TGLPipeNode : public TGLNode {
public:
  // Radius factor 1, black, texture T 1.
  explicit TGLPipeNode(TCollection* ACollection);
  ~TGLPipeNode() override;
  static const TCollectionItemClass& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // From another pipe node RadiusFactor (through its setter), the colour
  // value (without notification) and TexCoordT; then the node assignment.
  void Assign(TPersistent* Source) override;
  // "<node's display name> / rf = <RadiusFactor with three decimals>".
  QString DisplayName() const override;

  // A change marks the node changed, which rebuilds the pipe.
  float RadiusFactor() const { return FRadiusFactor; }
  void SetRadiusFactor(float Value);
  // A colour change rebuilds the pipe.
  TGLColor* Color() const { return FColor.get(); }
  void SetColor(TGLColor* Value);
  // Used with ptcmManual; a change rebuilds the pipe.
  float TexCoordT() const { return FTexCoordT; }
  void SetTexCoordT(float Value);

private:
  float FRadiusFactor = 1;
  std::unique_ptr<TGLColor> FColor;
  float FTexCoordT = 1;
};

class TGLPipeNodes : public TGLLinesNodes {
public:
  explicit TGLPipeNodes(TObject* AOwner, const TCollectionItemClass* AItemClass = nullptr);
  static const TGLNodesClass& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  const TGLNodesClass& NodesClass() const override { return StaticClass(); }

  TGLPipeNode* Items(int Index) const { return static_cast<TGLPipeNode*>(TGLNodes::Items(Index)); }
  TGLPipeNode* Add() { return static_cast<TGLPipeNode*>(TGLNodes::Add()); }
  TGLPipeNode* FindItemID(int ID) const { return static_cast<TGLPipeNode*>(TGLNodes::FindItemID(ID)); }
};

enum TPipePart : uint8_t { ppOutside, ppInside, ppStartDisk, ppStopDisk };
using TPipeParts = TEnumSet<TPipePart>;
enum TPipeNodesColorMode : uint8_t { pncmNone, pncmEmission, pncmAmbient, pncmDiffuse, pncmAmbientAndDiffuse };
enum TPipeTexCoordMode : uint8_t { ptcmDefault, ptcmManual };
enum TPipeNormalMode : uint8_t { pnmDefault, pnmAdvanced };

// sin and cos of 360° × i / Slices for i = 0 … Slices (Slices + 1 entries
// each), shared by every ring of every pipe.
struct TPipeSinCosTable {
  std::vector<float> Sin;
  std::vector<float> Cos;
};
// The table for that slice count (at least 1): the one already made while
// the last request asked for the same count, else a new one that replaces
// it. A holder keeps its table valid whatever is asked later.
std::shared_ptr<const TPipeSinCosTable> PipeSinCosTable(int32_t Slices);

class TGLPipe : public TGLPolygonBase {
public:
  explicit TGLPipe(TComponent* AOwner);
  ~TGLPipe() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another pipe Slices, Parts, Radius, NodesColorMode, TexCoordMode
  // and the tiles through their setters (not the normal settings); then the
  // polygon-base assignment.
  void Assign(TObject* Source) override;

  // Nothing without nodes. Rings of Slices + 1 vertices at each node (or
  // each spline step in lsmCubicSpline mode), each ring turned to follow the
  // previous one without twisting, joined by one strip per wall and band;
  // the disks closing the ends; node colours through colour material.
  void BuildList(TRenderContextInfo& rci) override;

  TGLPipeNodes* Nodes() const { return static_cast<TGLPipeNodes*>(TGLPolygonBase::Nodes()); }

  // Only values above 0 that differ are taken.
  int32_t Slices() const { return FSlices; }
  void SetSlices(int32_t Value);
  TPipeParts Parts() const { return FParts; }
  void SetParts(TPipeParts Value);
  float Radius() const { return FRadius; }
  void SetRadius(float Value);
  TPipeNodesColorMode NodesColorMode() const { return FNodesColorMode; }
  void SetNodesColorMode(TPipeNodesColorMode Value);
  TPipeTexCoordMode TexCoordMode() const { return FTexCoordMode; }
  void SetTexCoordMode(TPipeTexCoordMode Value);
  float TexCoordTileS() const { return FTexCoordTileS; }
  void SetTexCoordTileS(float Value);
  float TexCoordTileT() const { return FTexCoordTileT; }
  void SetTexCoordTileT(float Value);
  TPipeNormalMode NormalMode() const { return FNormalMode; }
  void SetNormalMode(TPipeNormalMode Value);
  // Degrees; rebuilds only in pnmAdvanced mode, the only one that reads it.
  float NormalSmoothAngle() const { return FNormalSmoothAngle; }
  void SetNormalSmoothAngle(float Value);
  // Counted by every build: 2 × node count × (Slices + 1) per wall in lines
  // mode, 2 × (Slices + 1) × steps per wall in cubic mode, 2 × Slices per
  // disk (more than the bands draw; kept as the figure callers know).
  int32_t TriangleCount() const { return FTriangleCount; }

protected:
  std::unique_ptr<TGLNodes> MakeNodeCollection() override;

private:
  int32_t FSlices = 16;
  TPipeParts FParts{ppOutside};
  int32_t FTriangleCount = 0;
  float FRadius = 1;
  TPipeNodesColorMode FNodesColorMode = pncmNone;
  TPipeTexCoordMode FTexCoordMode = ptcmDefault;
  float FTexCoordTileS = 1, FTexCoordTileT = 1;
  TPipeNormalMode FNormalMode = pnmDefault;
  float FNormalSmoothAngle = 0;
};

// ---- Solid of revolution ------------------------------------------------------------

enum TRevolutionSolidPart : uint8_t { rspOutside, rspInside, rspStartPolygon, rspStopPolygon };
using TRevolutionSolidParts = TEnumSet<TRevolutionSolidPart>;

class TGLRevolutionSolid : public TGLPolygonBase {
public:
  explicit TGLRevolutionSolid(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another solid of revolution its angles, Slices, Normals,
  // YOffsetPerTurn, NormalDirection and Parts; then the polygon-base
  // assignment.
  void Assign(TObject* Source) override;
  // x = z = the largest distance of a node from the Y axis, y = the largest
  // |y| of a node; cached until the structure changes.
  TVector4f AxisAlignedDimensionsUnscaled() override;
  void StructureChanged() override;

  // Nothing with fewer than two nodes or an empty arc. The turn from
  // StartAngle to StopAngle in round(arc / 360° × Slices) steps (at least
  // one), each wall one strip per profile segment; the end polygons
  // tessellated.
  void BuildList(TRenderContextInfo& rci) override;
  // The angle of larger size when the turn takes more steps than one axis of
  // a grid may have values; else, when the strips together have more
  // vertices than one object may send, the angle, Division or Nodes,
  // whichever gives the most.
  QString OversizedProperty() const override;

  // Degrees. Raising StartAngle above StopAngle raises StopAngle with it;
  // lowering StopAngle below StartAngle lowers StartAngle with it.
  float StartAngle() const { return FStartAngle; }
  void SetStartAngle(float Value);
  float StopAngle() const { return FStopAngle; }
  void SetStopAngle(float Value);
  // Only values above 0 that differ are taken.
  int32_t Slices() const { return FSlices; }
  void SetSlices(int32_t Value);
  TNormalSmoothing Normals() const { return FNormals; }
  void SetNormals(TNormalSmoothing Value);
  // The rise along Y of one whole turn.
  float YOffsetPerTurn() const { return FYOffsetPerTurn; }
  void SetYOffsetPerTurn(float Value);
  TNormalDirection NormalDirection() const { return FNormalDirection; }
  void SetNormalDirection(TNormalDirection Value);
  TRevolutionSolidParts Parts() const { return FParts; }
  void SetParts(TRevolutionSolidParts Value);
  // Set by each build: 2 × steps × segments per wall, and node count +
  // node count div 2 per end polygon.
  int32_t TriangleCount() const { return FTriangleCount; }

private:
  float FStartAngle = 0, FStopAngle = 360;
  int32_t FSlices = 16;
  TNormalSmoothing FNormals = nsFlat;
  float FYOffsetPerTurn = 0;
  int32_t FTriangleCount = 0;
  TNormalDirection FNormalDirection = ndOutside;
  TRevolutionSolidParts FParts{rspOutside};
  TVector4f FAxisAlignedDimensionsCache{{{-1, 0, 0, 0}}};
};

// ---- Extrusion solid ------------------------------------------------------------------

enum TExtrusionSolidPart : uint8_t { espOutside, espInside, espStartPolygon, espStopPolygon };
using TExtrusionSolidParts = TEnumSet<TExtrusionSolidPart>;

class TGLExtrusionSolid : public TMultiPolygonBase {
public:
  explicit TGLExtrusionSolid(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another extrusion Stacks, Normals, NormalDirection and Parts; then
  // the multi-polygon assignment.
  void Assign(TObject* Source) override;
  // From the contours' extents: x and y the larger of |min| and |max|, z the
  // larger of |max.z + Height| and |min.z|; cached until the structure
  // changes.
  TVector4f AxisAlignedDimensionsUnscaled() override;
  void StructureChanged() override;

  // Nothing without an outline. Each outline loop of more than one point
  // extruded edge by edge from z = 0 to z = Height in Stacks bands per wall;
  // the caps as the tessellated outline at z = 0 and z = Height.
  void BuildList(TRenderContextInfo& rci) override;

  // Only values above 0 that differ are taken.
  int32_t Stacks() const { return FStacks; }
  void SetStacks(int32_t Value);
  TNormalSmoothing Normals() const { return FNormals; }
  void SetNormals(TNormalSmoothing Value);
  TNormalDirection NormalDirection() const { return FNormalDirection; }
  void SetNormalDirection(TNormalDirection Value);
  TExtrusionSolidParts Parts() const { return FParts; }
  void SetParts(TExtrusionSolidParts Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  // Degrees: joints of smoothed walls bent by more keep their edges. Read by
  // the next build; it does not rebuild by itself.
  float MinSmoothAngle() const { return FMinSmoothAngle; }
  void SetMinSmoothAngle(float Value);
  float MinSmoothAngleCos() const { return FMinSmoothAngleCos; }
  // Set by each build: 2 × Stacks per wall edge drawn.
  int32_t TriangleCount() const { return FTriangleCount; }

private:
  int32_t FStacks = 1;
  TNormalSmoothing FNormals = nsFlat;
  int32_t FTriangleCount = 0;
  TNormalDirection FNormalDirection = ndOutside;
  TExtrusionSolidParts FParts{espOutside};
  float FHeight = 1;
  float FMinSmoothAngle = 5;
  float FMinSmoothAngleCos;
};

// Registers the solid of revolution, the extrusion and the pipe by name and
// declares what scene files store of them and of pipe nodes. Runs once;
// later calls do nothing.
void ExtrusionUnitInitialization();
