#pragma once
// Scene objects drawn with GLU quadrics, one class after the other:
//
//   TGLDisk          a flat (partial) ring in the local XY plane, facing +Z
//   TGLCylinderBase  radius, slices, stacks, loops and height of the
//                    cylinder-like family, and its silhouette
//   TGLCone          a cone along local Y, centred, tip up
//   TGLCylinder      a (truncated) cylinder along local Y, aligned on its
//                    centre, top or bottom
//   TGLAnnulus       a thick-walled tube along local Y, centred
//   TGLArrowLine     a line along local Z with arrow heads at its ends
//
// Every setter stores a different value and calls StructureChanged; an equal
// value does nothing. Loops accepts only values above 0. Radii, heights and
// counts of any other sign reach GLU as they are. Each BuildList makes one
// quadric through the thread's GLU table, applies the quadric settings,
// draws, and deletes the quadric on every exit; a quadric GLU cannot make
// draws nothing.
//
// Threads: user-interface thread only; drawing with the scene's context
// current.

#include "engine3d/render_context_info.h"
#include "engine3d/silhouette.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"
#include "scene3d/basic_shapes.h"

#include <cstdint>
#include <memory>

enum TConePart : uint8_t { coSides, coBottom };
using TConeParts = TEnumSet<TConePart>;
enum TCylinderPart : uint8_t { cySides, cyBottom, cyTop };
using TCylinderParts = TEnumSet<TCylinderPart>;
enum TCylinderAlignment : uint8_t { caCenter, caTop, caBottom };
enum TAnnulusPart : uint8_t { anInnerSides, anOuterSides, anBottom, anTop };
using TAnnulusParts = TEnumSet<TAnnulusPart>;
enum TArrowLinePart : uint8_t { alLine, alTopArrow, alBottomArrow };
using TArrowLineParts = TEnumSet<TArrowLinePart>;
enum TArrowHeadStackingStyle : uint8_t { ahssStacked, ahssCentered, ahssIncluded };

// Registers the disk, cone, cylinder, annulus and arrow line by name and
// declares what scene files store of them and of the cylinder base. Runs
// once; later calls do nothing.
void GeometryObjectsUnitInitialization();

class TGLDisk : public TGLQuadricObject {
public:
  using TGLQuadricObject::TGLQuadricObject;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another disk its six fields; then the quadric assignment.
  void Assign(TObject* Source) override;
  // (|OuterRadius|, |OuterRadius|, 0, 0).
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // gluPartialDisk(InnerRadius, OuterRadius, Slices, Loops, StartAngle,
  // SweepAngle) in the local XY plane.
  void BuildList(TRenderContextInfo& rci) override;
  // Only with SweepAngle above 0: the disk's plane, the ring between the
  // radii and, below a full turn, the angle between the whole degrees of
  // StartAngle and StartAngle + SweepAngle (both brought into 0 .. 359, so a
  // sweep from a negative start angle is hit across its whole width). The point
  // is written as soon as the plane is hit; the normal is the absolute
  // direction.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;

  float StartAngle() const { return FStartAngle; }
  void SetStartAngle(float Value);
  float SweepAngle() const { return FSweepAngle; }
  void SetSweepAngle(float Value);
  float OuterRadius() const { return FOuterRadius; }
  void SetOuterRadius(float Value);
  float InnerRadius() const { return FInnerRadius; }
  void SetInnerRadius(float Value);
  int32_t Slices() const { return FSlices; }
  void SetSlices(int32_t Value);
  int32_t Loops() const { return FLoops; }
  void SetLoops(int32_t Value);

private:
  float FStartAngle = 0;
  float FSweepAngle = 360;
  float FOuterRadius = 0.5f;
  float FInnerRadius = 0;
  int32_t FSlices = 16;
  int32_t FLoops = 2;
};

class TGLCylinderBase : public TGLQuadricObject {
public:
  using TGLQuadricObject::TGLQuadricObject;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another cylinder-like object its five fields; then the quadric
  // assignment.
  void Assign(TObject* Source) override;
  // The closed prism of max(Slices, 5) segments between the bottom ring
  // (BottomRadius at -Height/2) and the top ring (GetTopRadius at
  // +Height/2); the caller owns the silhouette.
  std::unique_ptr<TGLSilhouette> GenerateSilhouette(const TGLSilhouetteParameters& silhouetteParameters) override;

  // The radius of the upper end: BottomRadius here.
  virtual float GetTopRadius() const { return FBottomRadius; }

  float BottomRadius() const { return FBottomRadius; }
  void SetBottomRadius(float Value);
  int32_t Slices() const { return FSlices; }
  void SetSlices(int32_t Value);
  int32_t Stacks() const { return FStacks; }
  void SetStacks(int32_t Value);
  int32_t Loops() const { return FLoops; }
  // Values of 0 or less are ignored.
  void SetLoops(int32_t Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);

protected:
  float FBottomRadius = 0.5f;
  int32_t FSlices = 16;
  int32_t FStacks = 4;
  int32_t FLoops = 1;
  float FHeight = 1.0f;
};

class TGLCone : public TGLCylinderBase {
public:
  using TGLCylinderBase::TGLCylinderBase;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another cone its Parts; then the base assignment.
  void Assign(TObject* Source) override;
  // (|BottomRadius|, Height/2, |BottomRadius|, 0).
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // Along local Y, centred: the side from BottomRadius to the tip and the
  // bottom disk facing down.
  void BuildList(TRenderContextInfo& rci) override;
  // The base from below, else the side; a cone of Height 0 is never hit.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;
  float GetTopRadius() const override { return 0; }

  TConeParts Parts() const { return FParts; }
  void SetParts(TConeParts Value);

private:
  TConeParts FParts{coSides, coBottom};
};

class TGLCylinder : public TGLCylinderBase {
public:
  using TGLCylinderBase::TGLCylinderBase;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another cylinder Parts, TopRadius and Alignment; then the base
  // assignment.
  void Assign(TObject* Source) override;
  // (r, Height/2, r, 0), r the larger of |BottomRadius| and |TopRadius|,
  // whatever the alignment.
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // Along local Y from the end the alignment puts at the origin (the centre
  // for caCenter): sides, top disk, bottom disk facing down.
  void BuildList(TRenderContextInfo& rci) override;
  // The end planes of the present ends and the side, both as a straight
  // cylinder of TopRadius; the nearest valid hit.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;
  float GetTopRadius() const override { return FTopRadius; }

  // Placed at startPoint, Up along endPoint - startPoint (in the parent's
  // frame), Height its length, lifted by half of it; Alignment caCenter.
  void Align(const TVector4f& startPoint, const TVector4f& endPoint);
  // Between the absolute positions of the two objects.
  void Align(TGLBaseSceneObject* startObj, TGLBaseSceneObject* endObj);
  void Align(const TVector3f& startPoint, const TVector3f& endPoint);

  TCylinderParts Parts() const { return FParts; }
  void SetParts(TCylinderParts Value);
  float TopRadius() const { return FTopRadius; }
  void SetTopRadius(float Value);
  TCylinderAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TCylinderAlignment Value);

private:
  TCylinderParts FParts{cySides, cyBottom, cyTop};
  float FTopRadius = 0.5f;
  TCylinderAlignment FAlignment = caCenter;
};

class TGLAnnulus : public TGLCylinderBase {
public:
  using TGLCylinderBase::TGLCylinderBase;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another annulus its four fields; then the base assignment.
  void Assign(TObject* Source) override;
  // (r, Height/2, r, 0), r the larger of |BottomRadius| and |TopRadius|.
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // Along local Y, centred: outer side, top ring, bottom ring and inner side
  // (the last two facing away from the walls' inside).
  void BuildList(TRenderContextInfo& rci) override;
  // Both end rings between TopInnerRadius and TopRadius, the outer side of
  // TopRadius and the inner side of TopInnerRadius; the nearest valid hit.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;

  TAnnulusParts Parts() const { return FParts; }
  void SetParts(TAnnulusParts Value);
  float BottomInnerRadius() const { return FBottomInnerRadius; }
  void SetBottomInnerRadius(float Value);
  float TopInnerRadius() const { return FTopInnerRadius; }
  void SetTopInnerRadius(float Value);
  float TopRadius() const { return FTopRadius; }
  void SetTopRadius(float Value);

private:
  TAnnulusParts FParts{anInnerSides, anOuterSides, anBottom, anTop};
  float FBottomInnerRadius = 0.3f;
  float FTopInnerRadius = 0.3f;
  float FTopRadius = 0.5f;
};

class TGLArrowLine : public TGLCylinderBase {
public:
  // BottomRadius 0.1, set through its setter.
  explicit TGLArrowLine(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another arrow line its seven fields; then the base assignment.
  void Assign(TObject* Source) override;
  // Along local Z from -Height/2 to +Height/2: the heads (pulled inwards by
  // the stacking style), their back disks (rings around the line when the
  // line is drawn), and the line when its remaining length is above 0,
  // closed by disks where a head is missing.
  void BuildList(TRenderContextInfo& rci) override;

  TArrowLineParts Parts() const { return FParts; }
  void SetParts(TArrowLineParts Value);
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

private:
  TArrowLineParts FParts{alLine, alTopArrow};
  float FTopRadius = 0.1f;
  float fTopArrowHeadHeight = 0.5f;
  float fTopArrowHeadRadius = 0.2f;
  float fBottomArrowHeadHeight = 0.5f;
  float fBottomArrowHeadRadius = 0.2f;
  TArrowHeadStackingStyle FHeadStackingStyle = ahssStacked;
};
