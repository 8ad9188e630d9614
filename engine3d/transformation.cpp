/*
 * Holds the matrices of one rendering context in a stack of records and works out the derived ones
 * when they are asked for. A setter stores its matrix and raises the stale flags of the values
 * computed from it; a getter whose flag is up recomputes, stores the result in the current record
 * and lowers the flag. The methods reach the current record through Top(), so FStackPos decides
 * what is read and written. GL loads take the model-view matrix through the same lazy path, so a
 * load also settles that flag.
 */
#include "engine3d/transformation.h"

#include "engine3d/gl_context.h"
#include "engine3d/stage_log.h"
#include "engine3d/vector_geometry.h"

#include <GL/gl.h>

namespace {

// The depth past which a push is reported: a scene that never pops shows
// itself in the log long before the memory runs out.
constexpr int32_t kTransformationStackWarnDepth = 128;

}  // namespace

// FStack(1) must supply the bottom record before IdentityAll touches Top(). FLoadMatricesEnabled
// is still false here, so construction makes no GL call.
TGLTransformation::TGLTransformation() : FStack(1) { IdentityAll(); }

void TGLTransformation::IdentityAll() {
  TTransformationRec& top = Top();
  top.FModelMatrix = IdentityHmgMatrix;
  top.FViewMatrix = IdentityHmgMatrix;
  top.FProjectionMatrix = IdentityHmgMatrix;
  top.FStates = cAllTransformationStatesStale;
  if (FLoadMatricesEnabled) {
    LoadModelView();
    LoadProjection();
  }
}

void TGLTransformation::Push(const TTransformationRec* record) {
  // The index is tested before it moves: the push from 129 to 130 is the first to log.
  if (FStackPos > kTransformationStackWarnDepth)
    GetEngineLog()->LogWarningFmt("Transformation stack overflow, more then %d values",
                                  {kTransformationStackWarnDepth});
  // Copied first: the record may lie in the stack that is about to grow.
  const TTransformationRec entry = record ? *record : Top();
  ++FStackPos;
  // Records left above the top by earlier pops are reused. A resize may move the storage, so Top()
  // is evaluated afresh afterwards.
  if (int32_t(FStack.size()) <= FStackPos) FStack.resize(size_t(FStackPos) + 1);
  Top() = entry;
  // A plain duplicate leaves the current matrices equal to what they were, so there is nothing to
  // load.
  if (!record) return;
  if (FLoadMatricesEnabled) {
    LoadModelView();
    LoadProjection();
  }
  if (OnPush) OnPush();
}

void TGLTransformation::Pop() {
  if (FStackPos == 0) {
    GetEngineLog()->LogError("Transformation stack underflow");
    return;
  }
  // The record below kept its own derived values and flags, so what was computed before the push
  // is not computed again.
  --FStackPos;
  if (FLoadMatricesEnabled) {
    LoadModelView();
    LoadProjection();
  }
}

void TGLTransformation::ReplaceFromStack() {
  if (FStackPos == 0) {
    GetEngineLog()->LogError("Transformation stack underflow");
    return;
  }
  // Both references stay valid because nothing here resizes the stack.
  const TTransformationRec& below = FStack[FStackPos - 1];
  TTransformationRec& top = Top();
  top.FModelMatrix = below.FModelMatrix;
  top.FViewMatrix = below.FViewMatrix;
  top.FProjectionMatrix = below.FProjectionMatrix;
  // The derived matrices still describe the replaced ones.
  top.FStates = cAllTransformationStatesStale;
  if (FLoadMatricesEnabled) {
    LoadModelView();
    LoadProjection();
  }
}

void TGLTransformation::SetModelMatrix(const TMatrix4f& matrix) {
  TTransformationRec& top = Top();
  top.FModelMatrix = matrix;
  // View-projection and frustum do not depend on the model matrix and keep their stored values.
  top.FStates.Include(trsModelViewChanged);
  top.FStates.Include(trsInvModelViewChanged);
  top.FStates.Include(trsInvModelChanged);
  top.FStates.Include(trsNormalModelChanged);
  if (FLoadMatricesEnabled) LoadModelView();
}

void TGLTransformation::SetViewMatrix(const TMatrix4f& matrix) {
  TTransformationRec& top = Top();
  top.FViewMatrix = matrix;
  // The inverse model and normal matrices come from the model matrix alone, so their flags stay as
  // they are.
  top.FStates.Include(trsModelViewChanged);
  top.FStates.Include(trsInvModelViewChanged);
  top.FStates.Include(trsViewProjChanged);
  top.FStates.Include(trsFrustum);
  if (FLoadMatricesEnabled) LoadModelView();
}

void TGLTransformation::SetProjectionMatrix(const TMatrix4f& matrix) {
  TTransformationRec& top = Top();
  top.FProjectionMatrix = matrix;
  top.FStates.Include(trsViewProjChanged);
  top.FStates.Include(trsFrustum);
  if (FLoadMatricesEnabled) LoadProjection();
}

const TMatrix4f& TGLTransformation::FreshModelView() {
  TTransformationRec& top = Top();
  if (top.FStates.Contains(trsModelViewChanged)) {
    MultiplyMatrices(top.FModelMatrix, top.FViewMatrix, top.FModelViewMatrix);
    top.FStates.Exclude(trsModelViewChanged);
  }
  return top.FModelViewMatrix;
}

const TMatrix4f& TGLTransformation::FreshViewProjection() {
  TTransformationRec& top = Top();
  if (top.FStates.Contains(trsViewProjChanged)) {
    MultiplyMatrices(top.FViewMatrix, top.FProjectionMatrix, top.FViewProjectionMatrix);
    top.FStates.Exclude(trsViewProjChanged);
  }
  return top.FViewProjectionMatrix;
}

TMatrix4f TGLTransformation::ModelViewMatrix() { return FreshModelView(); }

TMatrix4f TGLTransformation::InvModelViewMatrix() {
  TTransformationRec& top = Top();
  if (top.FStates.Contains(trsInvModelViewChanged)) {
    // FreshModelView settles its own flag first; the copy is then inverted in place, leaving
    // FModelViewMatrix intact.
    top.FInvModelViewMatrix = FreshModelView();
    InvertMatrix(top.FInvModelViewMatrix);
    top.FStates.Exclude(trsInvModelViewChanged);
  }
  return top.FInvModelViewMatrix;
}

TMatrix4f TGLTransformation::InvModelMatrix() {
  TTransformationRec& top = Top();
  if (top.FStates.Contains(trsInvModelChanged)) {
    InvertMatrixTo(top.FModelMatrix, top.FInvModelMatrix);
    top.FStates.Exclude(trsInvModelChanged);
  }
  return top.FInvModelMatrix;
}

TMatrix3f TGLTransformation::NormalModelMatrix() {
  TTransformationRec& top = Top();
  if (top.FStates.Contains(trsNormalModelChanged)) {
    // Works on a copy so that FModelMatrix keeps its scale.
    TMatrix4f orthonormal = top.FModelMatrix;
    OrthonormalizeMatrix(orthonormal);
    AffineMatrixOf(orthonormal, top.FNormalModelMatrix);
    top.FStates.Exclude(trsNormalModelChanged);
  }
  return top.FNormalModelMatrix;
}

TMatrix4f TGLTransformation::ViewProjectionMatrix() { return FreshViewProjection(); }

TFrustum TGLTransformation::Frustum() {
  TTransformationRec& top = Top();
  if (top.FStates.Contains(trsFrustum)) {
    // Going through FreshViewProjection means a stale product is rebuilt before planes are taken
    // from it.
    ExtractFrustumPlanes(FreshViewProjection(), top.FFrustum);
    top.FStates.Exclude(trsFrustum);
  }
  return top.FFrustum;
}

// Row-major storage with row vectors has the memory layout glLoadMatrixf expects, so no
// transposition is needed.
void TGLTransformation::LoadModelView() { ThreadGLFunctions().LoadMatrixf(&FreshModelView().X.X); }

void TGLTransformation::LoadProjection() {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadMatrixf(&Top().FProjectionMatrix.X.X);
  // LoadModelView selects no matrix mode itself, so it relies on this switch back.
  gl.MatrixMode(GL_MODELVIEW);
}
