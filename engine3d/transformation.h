#pragma once
// TGLTransformation: the model, view and projection matrices of one rendering
// context as a stack of records. The derived matrices (model-view, inverses,
// normal matrix, view-projection) and the frustum are computed only when read
// after a change, and kept in the record until the next change; repeated reads
// in one frame cost one computation. While LoadMatricesEnabled is set every
// change is also loaded into the fixed-function GL matrices (through the
// calling thread's GL table), so the stack and GL agree: the model-view load
// is glLoadMatrixf of ModelViewMatrix with GL in model-view mode; the
// projection load is glMatrixMode(GL_PROJECTION), glLoadMatrixf,
// glMatrixMode(GL_MODELVIEW).
//
// Matrices are row-major with row vectors: model-view = model x view,
// view-projection = view x projection.
//
// Underflow and overflow are only logged through the engine log.
//
// Threads: used only on the thread where its context is current.

#include "engine3d/vector_types.h"
#include "platform/ui/component.h"

#include <cstdint>
#include <functional>
#include <vector>

// Which derived value of a record is stale.
enum TGLPipelineTransformationState : uint8_t {
  trsModelViewChanged, trsInvModelViewChanged, trsInvModelChanged, trsNormalModelChanged, trsViewProjChanged,
  trsFrustum
};

// A set of them, bit n for value n.
struct TGLPipelineTransformationStates {
  uint32_t Bits = 0;
  constexpr bool Contains(TGLPipelineTransformationState s) const { return (Bits >> s) & 1u; }
  constexpr void Include(TGLPipelineTransformationState s) { Bits |= 1u << s; }
  constexpr void Exclude(TGLPipelineTransformationState s) { Bits &= ~(1u << s); }
  constexpr bool operator==(const TGLPipelineTransformationStates&) const = default;
};
inline constexpr TGLPipelineTransformationStates cAllTransformationStatesStale{0x3F};

// One stack entry.
struct TTransformationRec {
  TGLPipelineTransformationStates FStates;
  TMatrix4f FModelMatrix;
  TMatrix4f FViewMatrix;
  TMatrix4f FProjectionMatrix;
  TMatrix4f FInvModelMatrix;
  TMatrix3f FNormalModelMatrix;
  TMatrix4f FModelViewMatrix;
  TMatrix4f FInvModelViewMatrix;
  TMatrix4f FViewProjectionMatrix;
  TFrustum FFrustum;
};

using TOnMatricesPush = std::function<void()>;

class TGLTransformation : public TObject {
public:
  // One entry, all three matrices identity; LoadMatricesEnabled false (the
  // owning context switches it on).
  TGLTransformation();

  // Model, view and projection of the current entry := identity; every
  // derived value stale; loads GL when LoadMatricesEnabled.
  void IdentityAll();
  // A new entry on top. With a record: a copy of it, loaded into GL when
  // LoadMatricesEnabled, then OnPush. Without (null): a copy of the current
  // entry, no GL call, no event. Past 128 entries each push logs a warning
  // and goes on.
  void Push(const TTransformationRec* record);
  // The entry below becomes current (reloaded into GL when LoadMatricesEnabled);
  // at the bottom "Transformation stack underflow" is logged and nothing changes.
  void Pop();
  // The current entry takes model, view and projection of the entry below, all
  // its derived values stale; GL reloaded when LoadMatricesEnabled. At the
  // bottom the underflow is logged and nothing changes.
  void ReplaceFromStack();
  // A copy of the current entry.
  TTransformationRec StackTop() const { return FStack[FStackPos]; }
  // Index of the current entry (0 = bottom).
  int32_t StackPos() const { return FStackPos; }

  TMatrix4f ModelMatrix() const { return Top().FModelMatrix; }
  void SetModelMatrix(const TMatrix4f& matrix);
  TMatrix4f ViewMatrix() const { return Top().FViewMatrix; }
  void SetViewMatrix(const TMatrix4f& matrix);
  TMatrix4f ProjectionMatrix() const { return Top().FProjectionMatrix; }
  void SetProjectionMatrix(const TMatrix4f& matrix);

  TMatrix4f ModelViewMatrix();
  TMatrix4f InvModelViewMatrix();
  TMatrix4f InvModelMatrix();
  TMatrix3f NormalModelMatrix();
  TMatrix4f ViewProjectionMatrix();
  TFrustum Frustum();

  bool LoadMatricesEnabled() const { return FLoadMatricesEnabled; }
  void SetLoadMatricesEnabled(bool value) { FLoadMatricesEnabled = value; }

  TOnMatricesPush OnPush;

private:
  TTransformationRec& Top() { return FStack[FStackPos]; }
  const TTransformationRec& Top() const { return FStack[FStackPos]; }
  const TMatrix4f& FreshModelView();
  const TMatrix4f& FreshViewProjection();
  void LoadModelView();
  void LoadProjection();

  int32_t FStackPos = 0;
  std::vector<TTransformationRec> FStack;
  bool FLoadMatricesEnabled = false;
};
