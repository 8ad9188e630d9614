#pragma once

// Small drawing helpers the scene objects share: where a pass's state cache
// and matrix stack are, scoped matrix pushes, and texture coordinates sent
// through the multitexture coordinator where the context has one. Internal to
// the scene library.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/gl_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/state_cache.h"
#include "engine3d/transformation.h"

namespace scene3d_render {

// The pass's state cache, or the current context's without one.
inline TGLStateCache& StatesOf(TRenderContextInfo& rci) {
  if (rci.GLStates != nullptr) return *rci.GLStates;
  return RequireCurrentContext()->GLStates();
}

// The pass's matrix stack, or the current context's without one.
inline TGLTransformation& TransformationOf(TRenderContextInfo& rci) {
  if (rci.PipelineTransformation != nullptr) return *rci.PipelineTransformation;
  return RequireCurrentContext()->PipelineTransformation();
}

// glPushMatrix now (when active), glPopMatrix on every exit.
class TMatrixPush {
public:
  explicit TMatrixPush(TGLExtensionsAndEntryPoints& gl, bool active = true) : FGL(gl), FActive(active) {
    if (FActive) FGL.PushMatrix();
  }
  ~TMatrixPush() {
    if (!FActive) return;
    try {
      FGL.PopMatrix();
    } catch (...) {
    }
  }
  TMatrixPush(const TMatrixPush&) = delete;
  TMatrixPush& operator=(const TMatrixPush&) = delete;

private:
  TGLExtensionsAndEntryPoints& FGL;
  bool FActive;
};

// Pushes the transformation stack and pops it on every exit.
class TStackScope {
public:
  explicit TStackScope(TGLTransformation& transformation) : FTransformation(transformation) {
    FTransformation.Push(nullptr);
  }
  ~TStackScope() { FTransformation.Pop(); }
  TStackScope(const TStackScope&) = delete;
  TStackScope& operator=(const TStackScope&) = delete;

private:
  TGLTransformation& FTransformation;
};

// Texture coordinates go through the context's coordinator where there is one.
inline void TexCoord2f(TGLMultitextureCoordinator* coordinator, TGLExtensionsAndEntryPoints& gl, float s, float t) {
  if (coordinator != nullptr)
    coordinator->TexCoord2f(s, t);
  else
    gl.TexCoord2f(s, t);
}

inline void TexCoord2fv(TGLMultitextureCoordinator* coordinator, TGLExtensionsAndEntryPoints& gl, const float* v) {
  if (coordinator != nullptr)
    coordinator->TexCoord2fv(v);
  else
    gl.TexCoord2fv(v);
}

}  // namespace scene3d_render
