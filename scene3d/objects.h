#pragma once
// The basic drawable scene objects:
//
//   DrawEdgeCube     the twelve edges of a cube (dummy cubes, node markers)
//   TGLDummyCube     an invisible grouping node that may show its edges and
//                    may compile its whole subtree into one display list
//   TGLPlane         a rectangle in the local XY plane, one quad or a tiled mesh
//   TGLSprite        a quad that always faces the camera
//   TGLPoints        a point cloud with optional GL point parameters
//
// Lines are in scene3d/lines.h; cubes, spheres, superellipsoids and the
// quadric and polygon bases in scene3d/basic_shapes.h (included here). Every GL call goes through the calling
// thread's function table and the pass's state cache, so a pass can be
// recorded call by call.
//
// Threads: user-interface thread only; drawing with the scene's context
// current.

#include "engine3d/color.h"
#include "engine3d/coordinates.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/render_context_info.h"
#include "engine3d/silhouette.h"
#include "engine3d/vector_lists.h"
#include "engine3d/vector_types.h"
#include "platform/ui/enum_set.h"
#include "platform/ui/graphics.h"
#include "scene3d/basic_shapes.h"
#include "scene3d/custom_scene_object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TGLStageBuffer;
class TGLStateCache;

// Lighting off and line smoothing on (stippled: stipple $CCCC with alpha
// blending), width 1, then the cube's edges around the origin in colour: a
// ten-vertex strip and the three segments it cannot reach.
void DrawEdgeCube(TRenderContextInfo& rci, bool stippled, const TVector4f& colour, float size);

// ---- TGLDummyCube -----------------------------------------------------------------

class TGLDummyCube : public TGLCameraInvariantObject {
public:
  explicit TGLDummyCube(TComponent* AOwner);
  ~TGLDummyCube() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another dummy cube CubeSize, the edge colour and VisibleAtRunTime
  // (never Amalgamate), then the camera-invariant assignment.
  void Assign(TObject* Source) override;
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // A dummy cube is never hit.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;
  // The mean of the children's barycentres; the own position without children.
  TVector4f BarycenterAbsolutePosition() override;
  // The stippled edge cube while VisibleAtRunTime.
  void BuildList(TRenderContextInfo& rci) override;
  // Hidden with its subtree when OnVisibilityDetermination answers false.
  // Amalgamated (and not inside a parent's group list): the first frame
  // records the cube and its subtree into the group list, every frame plays it.
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;
  // Drops the group list, so the next frame records it again.
  void StructureChanged() override;
  void DestroyHandle() override;

  float CubeSize() const { return FCubeSize; }
  void SetCubeSize(float Value);
  TGLColor* EdgeColor() const { return FEdgeColor.get(); }
  void SetEdgeColor(TGLColor* Value);
  bool VisibleAtRunTime() const { return FVisibleAtRunTime; }
  void SetVisibleAtRunTime(bool Value);
  bool Amalgamate() const { return FAmalgamate; }
  void SetAmalgamate(bool Value);
  void SetCamInvarianceMode(TGLCameraInvarianceMode Value);
  // The group list's GL name in the current context (0 when none).
  GLuint GroupListName() const;

  // Asked before every drawing; false hides the cube and its subtree.
  std::function<bool(TObject* Sender, TRenderContextInfo& rci)> OnVisibilityDetermination;

private:
  float FCubeSize = 1;
  std::unique_ptr<TGLColor> FEdgeColor;
  bool FVisibleAtRunTime = false;
  bool FAmalgamate = false;
  std::unique_ptr<TGLListHandle> FGroupList;
};

// ---- TGLPlane ---------------------------------------------------------------------

enum TGLPlaneStyle : uint8_t { psSingleQuad, psTileTexture };
using TGLPlaneStyles = TEnumSet<TGLPlaneStyle>;

// One vertex of the tiled plane's mesh; the plane fills Position and TexCoord.
struct TVertexRec {
  TVector3f Position;
  TVector3f Normal;
  TVector3f Binormal;
  TVector3f Tangent;
  TTexPoint TexCoord;
};
static_assert(sizeof(TVertexRec) == 56, "the vertex record holds fourteen singles");

class TGLPlane : public TGLStageObject {
public:
  explicit TGLPlane(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another plane its size, offsets, scopes, tiles and style, then the
  // scene-object assignment.
  void Assign(TObject* Source) override;
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // Normal (0, 0, 1) (and the shader's tangent frame), then one quad as two
  // triangles or the tiled mesh, textured over the plane's texture range.
  void BuildList(TRenderContextInfo& rci) override;
  // Only rays that cross the plane from their start's side towards it hit,
  // inside the rectangle; the normal faces the start's side.
  bool RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                        TVector4f* intersectNormal = nullptr) override;
  std::unique_ptr<TGLSilhouette> GenerateSilhouette(const TGLSilhouetteParameters& silhouetteParameters) override;

  // The screen rectangle (rounded to the nearest pixel) that encloses the four
  // corners as the buffer projects them; empty without a buffer.
  TRect ScreenRect(TGLStageBuffer* aBuffer);
  // Signed distance of a point from the plane, along its absolute direction.
  float PointDistance(const TVector4f& aPoint);

  float XOffset() const { return FXOffset; }
  void SetXOffset(float Value);
  float YOffset() const { return FYOffset; }
  void SetYOffset(float Value);
  // Scopes above 1 become 1.
  float XScope() const { return FXScope; }
  void SetXScope(float Value);
  float YScope() const { return FYScope; }
  void SetYScope(float Value);
  float Width() const { return FWidth; }
  void SetWidth(float Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  uint32_t XTiles() const { return FXTiles; }
  void SetXTiles(uint32_t Value);
  uint32_t YTiles() const { return FYTiles; }
  void SetYTiles(uint32_t Value);
  TGLPlaneStyles Style() const { return FStyle; }
  // Rebuilds the list but keeps the mesh cache.
  void SetStyle(TGLPlaneStyles Value);

  // The tiled mesh as last built (rows of columns); empty until a tiled build
  // and after every geometry change.
  const std::vector<std::vector<TVertexRec>>& Mesh() const { return FMesh; }

private:
  void GeometryChanged();

  float FXOffset = 0, FYOffset = 0;
  float FXScope = 1, FYScope = 1;
  float FWidth = 1, FHeight = 1;
  uint32_t FXTiles = 1, FYTiles = 1;
  TGLPlaneStyles FStyle{psSingleQuad, psTileTexture};
  std::vector<std::vector<TVertexRec>> FMesh;
};

// ---- TGLSprite --------------------------------------------------------------------

class TGLSprite : public TGLStageObject {
public:
  explicit TGLSprite(TComponent* AOwner);
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another sprite its size, rotation and alpha (not the mirrors), then
  // the scene-object assignment.
  void Assign(TObject* Source) override;
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // A quad spanned by the camera's right and up axes as the model-view
  // matrix gives them, turned by Rotation about the viewing axis.
  void BuildList(TRenderContextInfo& rci) override;

  float Width() const { return FWidth; }
  void SetWidth(float Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  // Degrees.
  float Rotation() const { return FRotation; }
  void SetRotation(float Value);
  // Kept within [0, 1].
  float AlphaChannel() const { return FAlphaChannel; }
  void SetAlphaChannel(float Value);
  bool MirrorU() const { return FMirrorU; }
  void SetMirrorU(bool Value);
  bool MirrorV() const { return FMirrorV; }
  void SetMirrorV(bool Value);
  void SetSize(float AWidth, float AHeight);
  void SetSquareSize(float ASize);

private:
  float FWidth = 1, FHeight = 1;
  float FRotation = 0;
  float FAlphaChannel = 1;
  bool FMirrorU = false, FMirrorV = false;
};

// ---- TGLPointParameters and TGLPoints ---------------------------------------------------

class TGLPointParameters : public TGLUpdateAbleObject {
public:
  explicit TGLPointParameters(TObject* AOwner);
  ~TGLPointParameters() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // From other parameters the three sizes and the distance attenuation.
  void Assign(TPersistent* Source) override;

  // Enabled and the GL has point parameters: the sizes and the attenuation.
  void Apply();
  // The same condition: the GL's defaults 0, 128, 1 and (1, 0, 0).
  void UnApply();

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Negative sizes become 0.
  float MinSize() const { return FMinSize; }
  void SetMinSize(float Value);
  float MaxSize() const { return FMaxSize; }
  void SetMaxSize(float Value);
  float FadeTresholdSize() const { return FFadeTresholdSize; }
  void SetFadeTresholdSize(float Value);
  TGLCoordinates3* DistanceAttenuation() const { return FDistanceAttenuation.get(); }
  void SetDistanceAttenuation(TGLCoordinates3* Value);

protected:
  // "PointParams": the three sizes as singles, only when one is off its default.
  void DefineProperties(TFiler& Filer) override;

private:
  bool FEnabled = false;
  float FMinSize = 0, FMaxSize = 128, FFadeTresholdSize = 1;
  std::unique_ptr<TGLCoordinates3> FDistanceAttenuation;
};

enum TGLPointStyle : uint8_t { psSquare, psRound, psSmooth, psSmoothAdditive, psSquareAdditive };

class TGLPoints : public TGLImmaterialSceneObject {
public:
  explicit TGLPoints(TComponent* AOwner);
  ~TGLPoints() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another cloud its size, style, positions and colours, then the
  // scene-object assignment.
  void Assign(TObject* Source) override;
  // The points from vertex (and, with two or more colours, colour) arrays.
  void BuildList(TRenderContextInfo& rci) override;

  TAffineVectorList* Positions() const { return FPositions.get(); }
  void SetPositions(TAffineVectorList* Value);
  TVectorList* Colors() const { return FColors.get(); }
  void SetColors(TVectorList* Value);
  bool NoZWrite() const { return FNoZWrite; }
  void SetNoZWrite(bool Value);
  // True compiles the cloud into the display list; false draws it every frame.
  bool Static() const { return FStatic; }
  void SetStatic(bool Value);
  // Pixels; a size of 0 or less (which GL refuses) draws 1 pixel wide.
  float Size() const { return FSize; }
  void SetSize(float Value);
  TGLPointStyle Style() const { return FStyle; }
  void SetStyle(TGLPointStyle Value);
  TGLPointParameters* PointParameters() const { return FPointParameters.get(); }
  void SetPointParameters(TGLPointParameters* Value);

private:
  std::unique_ptr<TAffineVectorList> FPositions;
  std::unique_ptr<TVectorList> FColors;
  float FSize = 1;
  TGLPointStyle FStyle = psSquare;
  std::unique_ptr<TGLPointParameters> FPointParameters;
  bool FStatic = false;
  bool FNoZWrite = false;
};

// Registers the dummy cube, plane, sprite, points and lines by name and
// declares what scene files store of them, then the basic shapes'
// registration. Runs once; later calls do nothing.
void ObjectsUnitInitialization();
