/*
 * Draws a mirror by rendering the scene a second time through a reflection matrix and then laying
 * the mirror's own surface on top. DoRender drives it: the surface shape is first used to mark the
 * mirror's area in the stencil buffer, the reflected scene is drawn into that area, and the same
 * shape is drawn again with the material. Scope objects hold the GL state, the render record, the
 * view and the lights, and their nesting decides the order in which things are put back. The
 * options choose which of the preparing steps run. The rest keeps the reference to the mirrored
 * object registered and declares the stored properties.
 */
#include "scene3d/mirror.h"

#include "engine3d/color.h"
#include "engine3d/gl_context.h"
#include "engine3d/material.h"
#include "engine3d/published_properties.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/gl/glu_functions.h"
#include "scene3d/behaviours.h"
#include "scene3d/render_helpers.h"
#include "scene3d/scene_classes.h"
#include "scene3d/scene_vectors.h"
#include "scene3d/stage.h"
#include "scene3d/stage_buffer.h"
#include "scene3d/streamed_limits.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace mirror_unit {

// Used as the z of the cleared area, which the projection there passes through unchanged. It lies
// just short of the far limit 1, so nearly all that is drawn afterwards passes a less-than depth
// test.
constexpr float kClearedDepth = 0.999f;

using scene3d_render::StatesOf;
using scene3d_render::TransformationOf;
using scene3d_render::TStackScope;

// Clears a flag on every exit.
class TFlagScope {
public:
  // The destructor writes false, not the earlier value, so the flag must be tested before a scope
  // is made. A scope made while the flag was already set would clear it too early for the outer
  // one.
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& FFlag;
};

// What the reflection changes of the GL state and of the record, taken when
// it starts and put back on every exit.
class TReflectionStates {
public:
  // Reads the current values and changes nothing. It has to be built before the first state change
  // of the reflection, or the changed values would be the ones put back.
  TReflectionStates(TGLStateCache& states, TRenderContextInfo& rci)
      : FStates(states),
        FRci(rci),
        FStencilTest(states.EnableStencilTest()),
        FStencilFunc(states.StencilFunc()),
        FStencilRef(states.StencilRef()),
        FStencilMask(states.StencilValueMask()),
        FStencilFail(states.StencilFail()),
        FStencilDepthFail(states.StencilPassDepthFail()),
        FStencilPass(states.StencilPassDepthPass()),
        FColorWriting(states.ColorWriting()),
        FDepthTest(states.EnableDepthTest()),
        FDepthWrites(states.DepthWriteMask()),
        FDepthFunc(states.DepthFunc()),
        FCullFace(states.EnableCullFace()),
        FCullFaceMode(states.CullFaceMode()),
        FNormalize(states.States().Contains(stNormalize)),
        FCameraPosition(rci.cameraPosition),
        FCameraDirection(rci.cameraDirection),
        FProxySubObject(rci.proxySubObject) {}

  // The record comes first because plain assignments cannot throw. The GL calls sit in a try block
  // since this may run while another exception unwinds, and a second one leaving a destructor
  // would end the program.
  ~TReflectionStates() {
    FRci.cameraPosition = FCameraPosition;
    FRci.cameraDirection = FCameraDirection;
    FRci.proxySubObject = FProxySubObject;
    try {
      if (ClipPlaneEnabled) ThreadGLFunctions().Disable(GL_CLIP_PLANE0);
      FStates.SetCullFaceMode(FCullFaceMode);
      FStates.SetEnableCullFace(FCullFace);
      FNormalize ? FStates.Enable(stNormalize) : FStates.Disable(stNormalize);
      FStates.SetStencilFunc(FStencilFunc, FStencilRef, FStencilMask);
      FStates.SetStencilOp(FStencilFail, FStencilDepthFail, FStencilPass);
      FStates.SetEnableStencilTest(FStencilTest);
      FStates.SetGLColorWriting(FColorWriting);
      FStates.SetDepthFunc(FDepthFunc);
      FStates.SetDepthWriteMask(FDepthWrites);
      FStates.SetEnableDepthTest(FDepthTest);
    } catch (...) {
    }
  }
  TReflectionStates(const TReflectionStates&) = delete;
  TReflectionStates& operator=(const TReflectionStates&) = delete;

  // Set by DoRender once the plane is on. The plane is switched directly in GL and not through the
  // state cache, so this flag is what tells the destructor to switch it off.
  bool ClipPlaneEnabled = false;

private:
  TGLStateCache& FStates;
  TRenderContextInfo& FRci;
  bool FStencilTest;
  TComparisonFunction FStencilFunc;
  int32_t FStencilRef;
  uint32_t FStencilMask;
  TStencilOp FStencilFail, FStencilDepthFail, FStencilPass;
  bool FColorWriting;
  bool FDepthTest, FDepthWrites;
  TComparisonFunction FDepthFunc;
  bool FCullFace;
  TCullFaceMode FCullFaceMode;
  bool FNormalize;
  TVector4f FCameraPosition, FCameraDirection;
  bool FProxySubObject;
};

// The reflected view for the lifetime of the scope: the stack pushed, the
// lights set up under the reflected view; on every exit the view put back,
// the lights set up again under it and the stack popped.
class TReflectedView {
public:
  // The push comes before the view is read, so all later matrix changes fall on the pushed level.
  // The lights are not touched here; the caller calls SetupLights once the reflected view is in
  // place.
  TReflectedView(TGLTransformation& transformation, TGLStage* scene, TGLStateCache& states)
      : FTransformation(transformation), FScene(scene), FStates(states) {
    FTransformation.Push(nullptr);
    FView = FTransformation.ViewMatrix();
  }
  // The plain view must be back before the lights are set up, because fixed-function GL transforms
  // a light's position by the matrix current at that moment. The pop stands outside the try block,
  // so the stack stays balanced even when the lights throw.
  ~TReflectedView() {
    try {
      FTransformation.SetViewMatrix(FView);
      SetupLights();
    } catch (...) {
    }
    FTransformation.Pop();
  }
  TReflectedView(const TReflectedView&) = delete;
  TReflectedView& operator=(const TReflectedView&) = delete;

  // Does nothing without a scene, which SceneOf may return as null.
  void SetupLights() {
    if (FScene != nullptr) FScene->SetupLights(static_cast<int32_t>(FStates.MaxLights()));
  }

private:
  TGLTransformation& FTransformation;
  TGLStage* FScene;
  TGLStateCache& FStates;
  TMatrix4f FView;
};

// A GLU quadric freed on every exit.
class TQuadric {
public:
  explicit TQuadric(TGLUEntryPoints& glu) : FGlu(glu), FQuadric(glu.NewQuadric()) {}
  // gluNewQuadric returns null when memory runs out, hence the test.
  ~TQuadric() {
    if (FQuadric != nullptr) FGlu.DeleteQuadric(FQuadric);
  }
  TQuadric(const TQuadric&) = delete;
  TQuadric& operator=(const TQuadric&) = delete;
  GLUquadric* Get() const { return FQuadric; }

private:
  TGLUEntryPoints& FGlu;
  GLUquadric* FQuadric;
};

// The corners of a Width x Height rectangle in the local x-y plane, in the
// order the surface quad takes them.
void RectangleCorners(float width, float height, TVector4f (&corners)[4]) {
  // Seen from +z the corners run counter-clockwise, which agrees with the normal (0, 0, 1) in
  // BuildList. Width 2 and height 1 give (1, 0.5), (-1, 0.5), (-1, -0.5), (1, -0.5). If just one
  // of the two sizes is negative, the order turns clockwise.
  const float hw = width * 0.5f, hh = height * 0.5f;
  corners[0] = TVector4f{{{hw, hh, 0, 1}}};
  corners[1] = TVector4f{{{-hw, hh, 0, 1}}};
  corners[2] = TVector4f{{{-hw, -hh, 0, 1}}};
  corners[3] = TVector4f{{{hw, -hh, 0, 1}}};
}

// Prefers the node's own scene and falls back on the one in the record. The result is null when
// neither is a TGLStage, so callers must test it.
TGLStage* SceneOf(TGLBaseSceneObject& node, TRenderContextInfo& rci) {
  if (TGLStage* scene = node.Scene()) return scene;
  return dynamic_cast<TGLStage*>(rci.scene);
}

}  // namespace mirror_unit

namespace mu = mirror_unit;

// The reflection depends on the camera of each pass, so the object is marked for direct drawing.
// Alpha 0.1 with transparency blending makes the white surface a thin veil through which the
// reflection stays visible.
TGLMirror::TGLMirror(TComponent* AOwner) : TGLStageObject(AOwner) {
  SetObjectStyle(TGLObjectStyles(ObjectStyle()).Include(osDirectDraw));
  Material()->FrontProperties().Diffuse().Initialize(TVector4f{{{1, 1, 1, 0.1f}}});
  Material()->SetBlendingMode(bmTransparency);
}

TGLMirror::~TGLMirror() {
  // Without this the mirror object would keep a pointer to a destroyed mirror and notify it when
  // it is freed itself.
  if (FMirrorObject != nullptr) FMirrorObject->RemoveFreeNotification(this);
}

const TGLSceneObjectClass& TGLMirror::StaticClass() {
  static const TGLSceneObjectClass info("TGLMirror", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLMirror>);
  return info;
}

// The mirror object goes through its setter, because the free notification must be moved along
// with the pointer; the plain values are copied directly. The base assignment runs for every
// source, mirror or not.
void TGLMirror::Assign(TObject* Source) {
  if (auto* mirror = dynamic_cast<TGLMirror*>(Source)) {
    FWidth = mirror->FWidth;
    FHeight = mirror->FHeight;
    FMirrorOptions = mirror->FMirrorOptions;
    SetMirrorObject(mirror->FMirrorObject);
  }
  TGLStageObject::Assign(Source);
}

TVector4f TGLMirror::AxisAlignedDimensionsUnscaled() {
  // These are half extents, so a width of 3 gives 1.5, and a width of -3 gives the same. The depth
  // is 0 because the surface is flat.
  return TVector4f{{{std::fabs(FWidth) * 0.5f, std::fabs(FHeight) * 0.5f, 0, 0}}};
}

// Emits geometry and sets no material, so DoRender can use it both for marking the mirror's area
// and for the visible surface. The disk has inner radius 0 and a single ring, and lies like the
// quad in the plane z = 0.
void TGLMirror::BuildList(TRenderContextInfo& /*rci*/) {
  if (FShape == msDisk) {
    TGLUEntryPoints& glu = ThreadGLUTable();
    mu::TQuadric quadric(glu);
    glu.Disk(quadric.Get(), 0, FRadius, FSlices, 1);
    return;
  }
  TVector4f corners[4];
  mu::RectangleCorners(FWidth, FHeight, corners);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Begin(GL_QUADS);
  gl.Normal3f(0, 0, 1);
  for (const TVector4f& corner : corners) gl.Vertex3f(corner.X, corner.Y, corner.Z);
  gl.End();
}

// Writes depth through a quad drawn in window coordinates. It relies on DoRender having switched
// the depth test and depth writes on, since GL leaves the depth buffer alone without them. If the
// stencil test is on, the marked pixels limit the quad further. Without a stage buffer in the
// record there is no window size to work with, and nothing happens.
void TGLMirror::ClearZBufferArea(TRenderContextInfo& rci) {
  auto* buffer = dynamic_cast<TGLStageBuffer*>(rci.buffer);
  if (buffer == nullptr) return;
  TGLStateCache& states = mu::StatesOf(rci);
  TGLTransformation& transformation = mu::TransformationOf(rci);

  // The corners' window positions under the pass's camera, before the stack
  // changes.
  TVector4f corners[4];
  mu::RectangleCorners(FWidth, FHeight, corners);
  const TMatrix4f absolute = AbsoluteMatrix();
  // Each corner is replaced in place, first by its world position and then, through WorldToScreen,
  // by its window position.
  for (TVector4f& corner : corners) {
    TVector4f world;
    TransformHmgVector(corner, absolute, world);
    corner = world;
  }
  buffer->WorldToScreen(corners, 4);

  mu::TStackScope stack(transformation);
  // glOrtho(0, width, 0, height, 1, -1) as a row-vector matrix: window x and y
  // to -1..1, z unchanged.
  const float w = static_cast<float>(std::max(buffer->Width(), 1));
  // The lower limit of 1 on both sizes keeps the divisions below defined for an empty buffer.
  const float h = static_cast<float>(std::max(buffer->Height(), 1));
  TMatrix4f ortho = IdentityHmgMatrix;
  ortho.X.X = 2 / w;
  ortho.Y.Y = 2 / h;
  ortho.Z.Z = 1;
  // The last row carries the shift, so x becomes x * 2 / w - 1. With a width of 800, 0 gives -1,
  // 400 gives 0 and 800 gives 1.
  ortho.W = TVector4f{{{-1, -1, 0, 1}}};
  transformation.SetProjectionMatrix(ortho);
  transformation.SetViewMatrix(IdentityHmgMatrix);
  transformation.SetModelMatrix(IdentityHmgMatrix);
  // The far value must replace nearer depths already stored, which a less-than test would refuse.
  // Colour writes are off so that the quad leaves no visible trace.
  states.SetDepthFunc(cfAlways);
  states.SetGLColorWriting(false);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Begin(GL_QUADS);
  for (const TVector4f& corner : corners) gl.Vertex3f(corner.X, corner.Y, mu::kClearedDepth);
  gl.End();
  // Sets fixed values for the reflected drawing that follows, not the ones found on entry. Those
  // are put back later by the TReflectionStates in DoRender.
  states.SetDepthFunc(cfLess);
  states.SetGLColorWriting(true);
}

// Draws reflection, surface, children and post effects in that order. The first two are skipped
// when the camera is behind the mirror or exactly in its plane.
void TGLMirror::DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) {
  // Part of its own reflection: nothing at all.
  if (FRendering) return;
  // Stays set until the method ends, so it also covers the children and the post effects. A nested
  // call returns before this line and therefore cannot clear the flag of the outer one.
  mu::TFlagScope rendering(FRendering);
  TGLStateCache& states = mu::StatesOf(ARci);
  TGLTransformation& transformation = mu::TransformationOf(ARci);

  // The sign of the camera's distance along the direction decides the side. For a mirror at the
  // origin facing +z, a camera at z = 5 gives 5 and is in front, while one at z = -2 gives -2 and
  // is behind.
  const TVector4f position = AbsolutePosition();
  const TVector4f direction = AbsoluteDirection();
  const bool inFront =
      scene3d_vectors::Dot3(scene3d_vectors::Sub(ARci.cameraPosition, position), direction) > 0;
  if (inFront) {
    {
      // Declared before the reflected view, so it is destroyed after it: first the view and the
      // lights go back, then these states. The enclosing block ends before the surface is drawn,
      // which therefore sees the states found on entry.
      mu::TReflectionStates saved(states, ARci);
      ARci.proxySubObject = true;
      TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();

      // With no options at all there is no marking pass, and the reflection is drawn over whatever
      // the colour and depth buffers hold.
      if (!FMirrorOptions.Empty()) {
        // After the clear to 0, the marking pass writes 1 where the surface passes the depth test
        // and 0 where something nearer hides it. The mask then holds exactly the visible part of
        // the mirror.
        if (FMirrorOptions.Contains(moUseStencil)) {
          states.Enable(stStencilTest);
          states.SetStencilClearValue(0);
          gl.Clear(GL_STENCIL_BUFFER_BIT);
          states.SetStencilFunc(cfAlways, 1, 1);
          states.SetStencilOp(soReplace, soZero, soReplace);
        }
        // Paints the area in the buffer's background colour, or black without a stage buffer, so
        // that what was drawn there earlier does not show between the reflected objects. Otherwise
        // the marking pass leaves the colours alone.
        if (FMirrorOptions.Contains(moOpaque)) {
          TVector4f background{{{0, 0, 0, 1}}};
          if (auto* buffer = dynamic_cast<TGLStageBuffer*>(ARci.buffer))
            background = WinColorToColorVector(buffer->BackgroundColor(), 1);
          const TVector4f black{{{0, 0, 0, 1}}};
          states.SetGLMaterialColors(cmFront, background, black, black, black, 0);
        } else {
          states.SetGLColorWriting(false);
        }
        states.Enable(stDepthTest);
        // The reflected scene lies behind the mirror's plane. If the surface wrote its own depth
        // here, it would hide the reflection drawn next.
        states.SetDepthWriteMask(false);
        BuildList(ARci);
        states.SetDepthWriteMask(true);
        // From here on drawing reaches the pixels marked 1, and the keep operations stop the
        // reflected objects from altering the mask.
        if (FMirrorOptions.Contains(moUseStencil)) {
          states.SetStencilFunc(cfEqual, 1, 1);
          states.SetStencilOp(soKeep, soKeep, soKeep);
        }
        // Objects behind the mirror may already have left their depth in this area and would hide
        // the reflection. This needs the depth writes switched on again above.
        if (FMirrorOptions.Contains(moClearZBuffer)) ClearZBufferArea(ARci);
        if (!FMirrorOptions.Contains(moOpaque)) states.SetGLColorWriting(true);
      }

      TGLStage* scene = mu::SceneOf(*this, ARci);
      mu::TReflectedView reflected(transformation, scene, states);
      // With an identity model matrix, the coordinates given to GL from here on are world
      // coordinates.
      transformation.SetModelMatrix(IdentityHmgMatrix);
      states.Disable(stCullFace);
      states.Enable(stNormalize);

      // GL keeps points whose plane value is not negative. A mirror at z = 2 facing +z gives (0,
      // 0, -1, 2): an object at z = 5 is reflected to z = -1, yields 3 and is kept, while one at z
      // = 0 is reflected to z = 4, yields -2 and is cut.
      if (FMirrorOptions.Contains(moMirrorPlaneClip)) {
        // The kept side is behind the mirror, where the reflection lies; the
        // plane is given in world space under the plain view.
        const double plane[4] = {-static_cast<double>(direction.X), -static_cast<double>(direction.Y),
                                 -static_cast<double>(direction.Z),
                                 static_cast<double>(scene3d_vectors::Dot3(position, direction))};
        // GL transforms the plane by the matrix current at this call, so it must come before the
        // reflected view is set.
        gl.ClipPlane(GL_CLIP_PLANE0, plane);
        gl.Enable(GL_CLIP_PLANE0);
        saved.ClipPlaneEnabled = true;
      }

      TMatrix4f reflection, view;
      // Vectors are rows, so the left factor acts first: a world point is reflected and then seen
      // through the plain view. With the mirror at z = 2 facing +z, z = 5 becomes -1.
      MakeReflectionMatrix(scene3d_vectors::Affine(position), scene3d_vectors::Affine(direction), reflection);
      MultiplyMatrices(reflection, transformation.ViewMatrix(), view);
      transformation.SetViewMatrix(view);
      // Must follow the new view, so that the lights are reflected together with the objects they
      // shine on.
      reflected.SetupLights();

      // W is 1 for the position, so that it takes the matrix's translation, and 0 for the
      // direction, so that it does not. Objects that read the camera from the record then see the
      // reflected one.
      TVector4f cameraPosition = ARci.cameraPosition, cameraDirection = ARci.cameraDirection;
      cameraPosition.W = 1;
      cameraDirection.W = 0;
      TransformHmgVector(cameraPosition, reflection, ARci.cameraPosition);
      TransformHmgVector(cameraDirection, reflection, ARci.cameraDirection);
      // The reflection turns the winding round.
      states.SetCullFaceMode(cmFront);
      if (OnBeginRenderingMirrors) OnBeginRenderingMirrors(this);

      if (FMirrorObject != nullptr) {
        // DoRender is called on the object directly, not by way of its parent, so its place in the
        // world is composed here from its local matrix and the parent's absolute one.
        FMirrorObject->UpdateLocalMatrix();
        TMatrix4f model = *FMirrorObject->LocalMatrix();
        if (TGLBaseSceneObject* parent = FMirrorObject->Parent()) {
          TMatrix4f placed;
          MultiplyMatrices(model, parent->AbsoluteMatrix(), placed);
          model = placed;
        }
        transformation.SetModelMatrix(model);
        FMirrorObject->DoRender(ARci, ARenderSelf, FMirrorObject->Count() > 0);
      } else if (scene != nullptr) {
        // This walk starts at the scene's root and can reach this mirror again, where FRendering
        // ends the nested call.
        scene->Objects()->DoRender(ARci, ARenderSelf, true);
      }

      if (OnEndRenderingMirrors) OnEndRenderingMirrors(this);
    }

    if (ARenderSelf) {
      if (ARci.ignoreMaterials) {
        BuildList(ARci);
      } else {
        // A material may need several passes; the surface is drawn once for each, until UnApply
        // returns false.
        Material()->Apply(ARci);
        do {
          BuildList(ARci);
        } while (Material()->UnApply(ARci));
      }
    }
  }

  // Stands outside the test for the camera's side, so children are drawn from behind as well,
  // under the plain view.
  if (ARenderChildren) RenderChildren(0, Count() - 1, ARci);
  if (FMirrorObject != nullptr) FMirrorObject->Effects()->RenderPostEffects(ARci);
}

void TGLMirror::Notification(TComponent* AComponent, TOperation Operation) {
  // The pointer is just dropped: the object is being removed, so there is no notification left to
  // withdraw from it.
  if (Operation == opRemove && AComponent != nullptr && AComponent == FMirrorObject) FMirrorObject = nullptr;
  TGLStageObject::Notification(AComponent, Operation);
}

void TGLMirror::SetMirrorObject(TGLBaseSceneObject* Value) {
  // Returning early on the same object keeps the withdrawal and the registration in step, one for
  // each object held. Null is allowed and registers nothing.
  if (Value == FMirrorObject) return;
  if (FMirrorObject != nullptr) FMirrorObject->RemoveFreeNotification(this);
  FMirrorObject = Value;
  if (FMirrorObject != nullptr) FMirrorObject->FreeNotification(this);
  NotifyChange(this);
}

void TGLMirror::SetMirrorOptions(TMirrorOptions Value) {
  if (Value == FMirrorOptions) return;
  FMirrorOptions = Value;
  NotifyChange(this);
}

void TGLMirror::SetWidth(float Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  NotifyChange(this);
}

void TGLMirror::SetHeight(float Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  NotifyChange(this);
}

void TGLMirror::SetShape(TMirrorShapes Value) {
  if (Value == FShape) return;
  FShape = Value;
  StructureChanged();
}

void TGLMirror::SetRadius(float Value) {
  if (Value == FRadius) return;
  FRadius = Value;
  StructureChanged();
}

void TGLMirror::SetSlices(int32_t Value) {
  if (Value == FSlices) return;
  // With 16 held, a value of 2 leaves 16 in place, so the disk never gets fewer than three slices
  // through this setter.
  if (Value > 2) FSlices = Value;
  StructureChanged();
}

// ---- Registration ------------------------------------------------------------------

namespace mirror_unit {

// The last argument of each entry repeats the field's initial value in the class, and the option
// and shape names stand in the order of their enums. A change on one side has to be made on the
// other too.
void DeclareMirrorPublishedProperties() {
  using TMirror = TGLMirror;
  TPublishedProperty mirrorObject;
  mirrorObject.Name = QStringLiteral("MirrorObject");
  mirrorObject.Kind = pkReference;
  mirrorObject.GetReference = [](TObject& o) -> TComponent* { return published::As<TMirror>(o).MirrorObject(); };
  // A target of another type becomes null in the cast and so clears the mirror object.
  mirrorObject.SetReference = [](TObject& o, TComponent* target) {
    published::As<TMirror>(o).SetMirrorObject(dynamic_cast<TGLBaseSceneObject*>(target));
  };
  // Null is refused as well, because the cast of a null pointer is null.
  mirrorObject.AcceptsReference = [](TComponent* target) {
    return dynamic_cast<TGLBaseSceneObject*>(target) != nullptr;
  };
  DeclarePublishedProperties(
      TMirror::StaticClass(),
      {mirrorObject,
       published::Set<TMirror, TMirrorOption>("MirrorOptions",
                                              {"moUseStencil", "moOpaque", "moMirrorPlaneClip", "moClearZBuffer"},
                                              &TMirror::MirrorOptions, &TMirror::SetMirrorOptions,
                                              TMirrorOptions{moUseStencil}),
       published::Single<TMirror>("Height", &TMirror::Height, &TMirror::SetHeight, 1.0f),
       published::Single<TMirror>("Width", &TMirror::Width, &TMirror::SetWidth, 1.0f),
       published::Single<TMirror>("Radius", &TMirror::Radius, &TMirror::SetRadius, 1.0f),
       StreamedCount(published::Integer<TMirror, int32_t>("Slices", &TMirror::Slices, &TMirror::SetSlices, 16)),
       published::Enum<TMirror, TMirrorShapes>("Shape", {"msRect", "msDisk"}, &TMirror::Shape, &TMirror::SetShape,
                                               msRect)});
}

}  // namespace mirror_unit

void MirrorUnitInitialization() {
  static std::once_flag once;
  // If the registration throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    RegisterSceneClass(TGLMirror::StaticClass());
    mu::DeclareMirrorPublishedProperties();
  });
}
