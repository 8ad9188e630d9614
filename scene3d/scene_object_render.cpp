// Drawing of scene objects: culling, the model matrix, the local axes, the
// effects' hooks, display lists, material passes, camera-invariant placement
// and the order of the children.
//
// Every GL call goes through the calling thread's table and the pass's state
// cache, so what a pass sends can be recorded and checked call by call.
//
// Exception safety: every transformation push is popped, every record field
// a node overrides for its subtree is put back and the depth test restored on
// every exit; a display list whose geometry threw is closed and stays stale.

#include "engine3d/gl_context.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/number_lists.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "scene3d/base_scene_object.h"
#include "scene3d/behaviours.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/picking.h"
#include "scene3d/render_helpers.h"
#include "scene3d/stage_buffer.h"

namespace scene_object_render {

// Draws a scene object and its children, giving each node its own transformation scope. Render
// decides what is culled, sets the model matrix and the pick name, and wraps axes, effects and the
// depth test round DoRender. DoRender draws the node's geometry, with its material where it has
// one, and hands the children to RenderChildren, which orders them and calls Render on each
// visible one. Geometry comes from BuildList, either directly or through a display list that
// GetHandle compiles when it is stale. Settings for a subtree travel in the render record and are
// put back by small scope objects.
constexpr const char* kUnit = "scene";

// The pass's state cache; a record filled without one draws through the
// current context's.
using scene3d_render::StatesOf;
using scene3d_render::TransformationOf;

// Pushes the transformation stack and pops it on every exit.
class TTransformationScope {
public:
  explicit TTransformationScope(TRenderContextInfo& rci) : FTransformation(TransformationOf(rci)) {
    FTransformation.Push(nullptr);
  }
  ~TTransformationScope() { FTransformation.Pop(); }
  TTransformationScope(const TTransformationScope&) = delete;
  TTransformationScope& operator=(const TTransformationScope&) = delete;
  TGLTransformation& Transformation() { return FTransformation; }

private:
  TGLTransformation& FTransformation;
};

// Keeps a record field's value and puts it back on every exit.
template <class T>
class TFieldRestorer {
public:
  // The restorer holds a reference, so the record has to outlive it.
  explicit TFieldRestorer(T& field) : FField(field), FSaved(field) {}
  ~TFieldRestorer() { FField = FSaved; }
  TFieldRestorer(const TFieldRestorer&) = delete;
  TFieldRestorer& operator=(const TFieldRestorer&) = delete;

private:
  T& FField;
  T FSaved;
};

// Switches the depth test off (when asked) and, on every exit, back to what it
// was before.
class TDepthTestOff {
public:
  TDepthTestOff(TRenderContextInfo& rci, bool active) : FActive(active) {
    if (!FActive) return;
    FStates = &StatesOf(rci);
    // The earlier state is remembered so that a depth test already off, say by an enclosing node,
    // is not switched on at the end.
    FWasOn = FStates->EnableDepthTest();
    FStates->Disable(stDepthTest);
  }
  ~TDepthTestOff() {
    if (FActive && FWasOn) FStates->Enable(stDepthTest);
  }
  TDepthTestOff(const TDepthTestOff&) = delete;
  TDepthTestOff& operator=(const TDepthTestOff&) = delete;

private:
  bool FActive;
  bool FWasOn = false;
  TGLStateCache* FStates = nullptr;
};

// In a pick pass: gives the node a fresh GL name through the buffer's select
// technique; a node drawn for a proxy hands the name back to the proxy's
// object on every exit, so what the proxy draws afterwards is hit as its own.
class TPickName {
public:
  TPickName(TRenderContextInfo& rci, TGLBaseSceneObject* node) {
    // Outside a pick pass, or without a stage buffer that has a selector, the object does nothing
    // and its destructor has nothing to undo.
    if (rci.drawState != dsPicking) return;
    auto* buffer = dynamic_cast<TGLStageBuffer*>(rci.buffer);
    FSelector = buffer ? buffer->Selector() : nullptr;
    if (FSelector == nullptr) return;
    if (rci.proxySubObject) {
      // Has to be read before SetCurrentObject replaces it below.
      FRemembered = FSelector->CurrentObject();
      FRestore = true;
    }
    FSelector->SetCurrentObject(node);
  }
  ~TPickName() {
    if (!FRestore || FRemembered == nullptr) return;
    // A destructor may run while another exception is under way, and one leaving it would end the
    // program, so a failure here is swallowed.
    try {
      FSelector->SetCurrentObject(FRemembered);
    } catch (...) {
    }
  }
  TPickName(const TPickName&) = delete;
  TPickName& operator=(const TPickName&) = delete;

private:
  TGLBaseSelectTechnique* FSelector = nullptr;
  TGLBaseSceneObject* FRemembered = nullptr;
  bool FRestore = false;
};

// The node's own geometry: emitted directly, or replayed from its list.
void DrawOwnGeometry(TGLBaseSceneObject& node, TRenderContextInfo& rci) {
  if (node.ObjectStyle().Contains(osDirectDraw) || rci.amalgamating) {
    node.BuildList(rci);
  } else {
    // GetHandle may compile the list first, which only records it; the call below is what draws.
    const GLuint list = node.GetHandle(rci);
    StatesOf(rci).CallList(list);
  }
}

}  // namespace scene_object_render

namespace sor = scene_object_render;

// ---- TGLBaseSceneObject -------------------------------------------------------------

void TGLBaseSceneObject::Render(TRenderContextInfo& ARci) {
  // A node that is not pickable takes its whole subtree out of the pick pass.
  if (ARci.drawState == dsPicking && !Pickable()) return;

  const bool hasChildList = FChildren != nullptr;
  bool renderSelf = true;
  bool renderChildren = hasChildList;
  switch (ARci.visibilityCulling) {
    // A setting still inherited at this point means nobody asked for culling, so it acts like
    // none.
    case vcInherited:
    case vcNone:
      break;
    case vcObjectBased:
      // The sphere covers only the node's own extents, so a miss hides the node alone and the
      // children are still visited to be tested themselves.
      renderSelf = FObjectStyle.Contains(osNoVisibilityCulling) ||
                   !IsSphereOutsideFrustum(BarycenterAbsolutePosition(), BoundingSphereRadius(), ARci.rcci.frustum);
      break;
    case vcHierarchical:
      if (FObjectStyle.Contains(osNoVisibilityCulling)) {
        renderSelf = true;
      } else {
        // This box takes in the children, which is why a single miss may drop the whole subtree
        // below. The test uses the sphere round the box, so a subtree slightly outside may still
        // be drawn.
        const TAABB box = AxisAlignedBoundingBoxAbsolute(true, false);
        renderSelf = !IsBoxSphereOutsideFrustum(box.min, box.max, ARci.rcci.frustum);
      }
      renderChildren = renderSelf && hasChildList;
      break;
    default:
      RaiseAssertion("Unknown visibility culling option", sor::kUnit, __LINE__);
  }
  if (!renderSelf && !renderChildren) return;

  sor::TTransformationScope scope(ARci);
  // FLocalMatrix is read directly in the proxy branch, so it has to be current.
  UpdateLocalMatrix();
  if (ARci.proxySubObject) {
    TMatrix4f model;
    // For a proxy the node appears where the proxy stands, which its absolute matrix knows nothing
    // of. The local matrix is therefore applied on top of the model matrix already on the stack,
    // and children add theirs in the same way.
    MultiplyMatrices(*FLocalMatrix, scope.Transformation().ModelMatrix(), model);
    scope.Transformation().SetModelMatrix(model);
  } else {
    scope.Transformation().SetModelMatrix(AbsoluteMatrix());
  }
  // Lives until Render returns, so for a proxy the earlier name comes back only after the children
  // are drawn.
  sor::TPickName pickName(ARci, this);

  if (renderSelf) {
    if (FShowAxes) DrawLocalAxes(ARci, 0xCCCC);
    const bool ignoreDepth = FObjectStyle.Contains(osIgnoreDepthBuffer);
    if (FGLObjectEffects && FGLObjectEffects->Count() > 0) {
      {
        // The inner block pops this scope before the object is drawn, so transformation changes
        // made by the pre-effects do not reach it.
        sor::TTransformationScope pre(ARci);
        FGLObjectEffects->RenderPreEffects(ARci);
      }
      sor::TTransformationScope post(ARci);
      {
        // The block ends before the post-effects, which therefore run with the depth test as it
        // was before.
        sor::TDepthTestOff depth(ARci, ignoreDepth);
        DoRender(ARci, true, renderChildren);
      }
      FGLObjectEffects->RenderPostEffects(ARci);
    } else {
      sor::TDepthTestOff depth(ARci, ignoreDepth);
      DoRender(ARci, true, renderChildren);
    }
  } else {
    // The node itself is culled and only its children are drawn, so axes and effects are left out,
    // but its wish to ignore depth still holds for the children.
    sor::TDepthTestOff depth(ARci, FObjectStyle.Contains(osIgnoreDepthBuffer) && ARci.bufferDepthTest);
    DoRender(ARci, false, renderChildren);
  }
}

void TGLBaseSceneObject::DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) {
  if (ARenderSelf) sor::DrawOwnGeometry(*this, ARci);
  // With no children the range is 0 to -1, which RenderChildren treats as empty.
  if (ARenderChildren) RenderChildren(0, Count() - 1, ARci);
}

void TGLBaseSceneObject::RenderChildren(int32_t firstChildIndex, int32_t lastChildIndex, TRenderContextInfo& rci) {
  if (!FChildren) return;
  sor::TFieldRestorer<TGLVisibilityCulling> keepCulling(rci.visibilityCulling);
  // The override holds for the whole subtree, until a descendant sets its own, and is put back for
  // the node's siblings.
  if (FVisibilityCulling != vcInherited) rci.visibilityCulling = FVisibilityCulling;

  // A single child needs no ordering, so the sorting setting is not looked at. An empty range such
  // as 0 to -1 falls through to the next test.
  if (firstChildIndex == lastChildIndex) {
    TGLBaseSceneObject* child = Children(firstChildIndex);
    if (child->Visible()) child->Render(rci);
    return;
  }
  if (firstChildIndex > lastChildIndex) return;

  sor::TFieldRestorer<TGLObjectsSorting> keepSorting(rci.objectsSorting);
  if (FObjectsSorting != osInherited) rci.objectsSorting = FObjectsSorting;
  const TGLObjectsSorting sorting = rci.objectsSorting;
  if (sorting == osNone) {
    for (int32_t i = firstChildIndex; i <= lastChildIndex; ++i) {
      TGLBaseSceneObject* child = Children(i);
      if (child->Visible()) child->Render(rci);
    }
    return;
  }
  // By now an inherited setting should have been replaced by a real one; one that is still
  // inherited ends up here.
  if (sorting != osRenderFarthestFirst && sorting != osRenderBlendedLast && sorting != osRenderNearestFirst)
    RaiseAssertion("Assertion failure", sor::kUnit, __LINE__);

  TSingleList keys;
  TPersistentObjectList objects;
  keys.SetGrowthDelta(lastChildIndex + 1);
  objects.SetGrowthDelta(lastChildIndex + 1);
  for (int32_t i = firstChildIndex; i <= lastChildIndex; ++i) {
    TGLBaseSceneObject* child = Children(i);
    if (!child->Visible()) continue;
    // Opaque children are drawn at once in index order, and only the blended ones are collected to
    // follow them.
    if (sorting == osRenderBlendedLast && !child->Blended()) {
      child->Render(rci);
      continue;
    }
    const float distance = child->BarycenterSqrDistanceTo(rci.cameraPosition);
    // The list is drawn from its end, so the largest key comes first. For squared distances 4 and
    // 9 the keys are 5 and 10, which puts the farther child first; for nearest first they are -5
    // and -10, which puts the nearer one first. Blended children kept for last also go farthest
    // first.
    keys.Add(sorting == osRenderNearestFirst ? -1.0f - distance : distance + 1.0f);
    objects.Add(child);
  }
  if (objects.Count() == 0) return;
  // Sorts the objects along with their keys, so both lists must have the same length and order of
  // entry.
  QuickSortKeyedObjects(0, objects.Count() - 1, &keys, &objects);
  for (int32_t i = objects.Count() - 1; i >= 0; --i) static_cast<TGLBaseSceneObject*>(objects.Get(i))->Render(rci);
}

void TGLBaseSceneObject::BuildList(TRenderContextInfo& /*rci*/) {}

GLuint TGLBaseSceneObject::GetHandle(TRenderContextInfo& rci) {
  if (!FListHandle) FListHandle = std::make_unique<TGLListHandle>();
  GLuint name = FListHandle->Handle();
  // A name of 0 means no list has been allocated yet.
  if (name == 0) name = FListHandle->AllocateHandle();
  if (FChanges.Contains(ocStructure)) {
    // The flag is cleared before the build and its meaning handed to the list's own stale mark, so
    // a structure change raised while BuildList runs is kept for the next call.
    ClearStructureChanged();
    FListHandle->NotifyChangesOfData();
  }
  if (FListHandle->IsDataNeedUpdate()) {
    TGLStateCache& states = sor::StatesOf(rci);
    states.NewList(name, GL_COMPILE);
    try {
      BuildList(rci);
    } catch (...) {
      states.EndList();
      throw;
    }
    states.EndList();
    // Reached only after a complete build; an exception leaves the mark, and the next call
    // compiles again.
    FListHandle->NotifyDataUpdated();
  }
  return name;
}

bool TGLBaseSceneObject::ListHandleAllocated() {
  // Only asks and does not allocate: a list whose structure has changed since counts as not there.
  return FListHandle && FListHandle->Handle() != 0 && !FChanges.Contains(ocStructure);
}

void TGLBaseSceneObject::DrawLocalAxes(TRenderContextInfo& rci, uint16_t pattern) {
  // Each half axis is as long as the depth range of the view.
  BuildAxesGeometry(rci, pattern, rci.rcci.farClippingDistance - rci.rcci.nearClippingDistance);
}

void TGLBaseSceneObject::BuildAxesGeometry(TRenderContextInfo& rci, uint16_t pattern, float axisLength) {
  TGLStateCache& states = sor::StatesOf(rci);
  // The states set from here on are not put back by this method, so what is drawn next has to set
  // those it depends on.
  states.Disable(stLighting);
  if (!rci.ignoreBlendingRequests) {
    states.Enable(stBlend);
    states.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
  }
  states.SetLineWidth(1);
  states.Enable(stLineStipple);
  states.SetLineStippleFactor(1);
  states.SetLineStipplePattern(pattern);
  states.SetDepthWriteMask(true);
  states.SetDepthFunc(cfLEqual);
  // The test is switched on only when the buffer has depth testing enabled.
  if (rci.bufferDepthTest) states.Enable(stDepthTest);

  struct Segment {
    float r, g, b, x, y, z;
  };
  // Red is X, green Y and blue Z, with the negative half of each axis at half brightness. Every
  // segment starts at the origin.
  const Segment segments[6] = {
      {0.5f, 0, 0, -axisLength, 0, 0}, {1, 0, 0, axisLength, 0, 0},
      {0, 0.5f, 0, 0, -axisLength, 0}, {0, 1, 0, 0, axisLength, 0},
      {0, 0, 0.5f, 0, 0, -axisLength}, {0, 0, 1, 0, 0, axisLength},
  };
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.Begin(GL_LINES);
  for (const Segment& s : segments) {
    gl.Color3f(s.r, s.g, s.b);
    gl.Vertex3f(0, 0, 0);
    gl.Vertex3f(s.x, s.y, s.z);
  }
  gl.End();
}

// ---- Material objects ---------------------------------------------------------------

void TGLCustomSceneObject::DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) {
  if (ARenderSelf) {
    if (ARci.ignoreMaterials) {
      sor::DrawOwnGeometry(*this, ARci);
    } else {
      FMaterial->Apply(ARci);
      // The geometry is drawn at least once and again for as long as UnApply asks for another
      // pass, so BuildList may run several times in a frame and must give the same result each
      // time.
      do {
        sor::DrawOwnGeometry(*this, ARci);
      } while (FMaterial->UnApply(ARci));
    }
  }
  // The children come after the last material pass, so they are not repeated with it.
  if (ARenderChildren) RenderChildren(0, Count() - 1, ARci);
}

void TGLImmaterialSceneObject::DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) {
  TGLBaseSceneObject::DoRender(ARci, ARenderSelf, ARenderChildren);
}

void TGLCameraInvariantObject::DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) {
  if (FCamInvarianceMode == cimNone) {
    TGLImmaterialSceneObject::DoRender(ARci, ARenderSelf, ARenderChildren);
    return;
  }
  // A second scope on top of the one in Render, so the altered view matrix is gone before the
  // post-effects run.
  sor::TTransformationScope scope(ARci);
  TGLTransformation& transformation = scope.Transformation();
  TMatrix4f view;
  switch (FCamInvarianceMode) {
    case cimPosition: {
      TMatrix4f translation;
      MakeTranslationMatrix(ARci.cameraPosition, translation);
      // Moving by the camera's position first cancels the translation in the view matrix and
      // leaves its rotation: the object turns with the view but never comes nearer.
      MultiplyMatrices(translation, transformation.ViewMatrix(), view);
      break;
    }
    case cimOrientation:
      // The view matrix is replaced outright, so neither the camera's position nor its orientation
      // plays a part.
      MakeScalingMatrix(TVector3f{1, -1, -1}, view);
      break;
    default:
      RaiseAssertion("Assertion failure", sor::kUnit, __LINE__);
  }
  transformation.SetViewMatrix(view);
  // Replaces the model matrix Render set with the local one, so the parents' placement does not
  // count for this node.
  transformation.SetModelMatrix(*MatrixAsAddress());
  if (ARenderSelf) sor::DrawOwnGeometry(*this, ARci);
  // Drawn inside the scope, so the children share the altered view matrix, while Render sets each
  // one's model matrix anew.
  if (ARenderChildren) RenderChildren(0, Count() - 1, ARci);
}
