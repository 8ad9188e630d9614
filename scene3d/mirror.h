#pragma once
// TGLMirror: a flat rectangle or disk in its local x-y plane (normal:
// Direction) that shows the scene reflected in that plane. While drawing it
// draws the whole scene (or MirrorObject alone) a second time through the
// plane's reflection matrix, optionally only where the mirror is seen (the
// stencil buffer, which the buffer must have: roStencilBuffer) and clipped at
// the plane, then its own translucent surface over the reflection.
//
// A mirror seen from behind draws only its children; a mirror never appears in
// its own reflection, so two facing mirrors show each other once.
//
// Every GL state and record field the reflection changes (stencil test, clip
// plane 0, face culling and its mode, colour writes, depth function and
// writes, normalisation, the record's camera and proxy flag, the matrix stack,
// the lights) is put back on every exit, also when a reflected object or an
// event throws.
//
// Ownership: the mirror object is not owned (a free notification clears it).
// Threads: user-interface thread only, inside the render pass.

#include "platform/ui/enum_set.h"
#include "scene3d/custom_scene_object.h"

#include <cstdint>

enum TMirrorOption : uint8_t { moUseStencil, moOpaque, moMirrorPlaneClip, moClearZBuffer };
using TMirrorOptions = TEnumSet<TMirrorOption>;

enum TMirrorShapes : uint8_t { msRect, msDisk };

class TGLMirror : public TGLStageObject {
public:
  explicit TGLMirror(TComponent* AOwner);
  ~TGLMirror() override;
  static const TGLSceneObjectClass& StaticClass();
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }

  // From another mirror its size, options and mirror object; then the
  // material-object assignment.
  void Assign(TObject* Source) override;
  // (|Width| / 2, |Height| / 2, 0, 0).
  TVector4f AxisAlignedDimensionsUnscaled() override;
  // The surface: a GLU disk (msDisk) or one quad (msRect).
  void BuildList(TRenderContextInfo& rci) override;
  void DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) override;
  // A freed mirror object: the whole scene is reflected again.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Nil: the whole scene is reflected.
  TGLBaseSceneObject* MirrorObject() const { return FMirrorObject; }
  void SetMirrorObject(TGLBaseSceneObject* Value);
  TMirrorOptions MirrorOptions() const { return FMirrorOptions; }
  void SetMirrorOptions(TMirrorOptions Value);
  float Width() const { return FWidth; }
  void SetWidth(float Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  TMirrorShapes Shape() const { return FShape; }
  void SetShape(TMirrorShapes Value);
  float Radius() const { return FRadius; }
  void SetRadius(float Value);
  // Only values above 2 are taken; the structure is marked changed anyway.
  int32_t Slices() const { return FSlices; }
  void SetSlices(int32_t Value);

  // Around the reflected drawing, with the reflected camera in the record.
  TNotifyEvent OnBeginRenderingMirrors;
  TNotifyEvent OnEndRenderingMirrors;

private:
  // The mirror's area at depth 0.999 in the depth buffer, colour untouched.
  void ClearZBufferArea(TRenderContextInfo& rci);

  bool FRendering = false;
  TGLBaseSceneObject* FMirrorObject = nullptr;
  float FWidth = 1, FHeight = 1;
  TMirrorOptions FMirrorOptions{moUseStencil};
  TMirrorShapes FShape = msRect;
  float FRadius = 1;
  int32_t FSlices = 16;
};

// Registers the mirror by name and declares what scene files store of it.
// Runs once; later calls do nothing.
void MirrorUnitInitialization();
