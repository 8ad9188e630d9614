#pragma once
// TGLFogEnvironment: the fog settings of one scene buffer and how they reach
// OpenGL. The buffer applies them at the start of every pass that has fog on.
//
// The fog colour's alpha is the density of the exponential modes. With the
// GL_NV_fog_distance extension the distance measure is chosen too; the
// driver's own measure (read at the first fdDefault) comes back for fdDefault.
//
// Ownership: owned by its buffer, which must be its owner (EAssertionFailed
// "Assertion failure" otherwise); it owns its colour.
//
// Threads: user-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/color.h"

#include <cstdint>
#include <memory>

class TGLStageBuffer;

enum TFogMode : uint8_t { fmLinear, fmExp, fmExp2 };
enum TFogDistance : uint8_t { fdDefault, fdEyeRadial, fdEyePlane };

class TGLFogEnvironment : public TGLUpdateAbleObject {
public:
  explicit TGLFogEnvironment(TObject* AOwner);
  ~TGLFogEnvironment() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TGLColor* FogColor() const { return FFogColor.get(); }
  // Nil is ignored; otherwise the colour is copied and NotifyChange called.
  void SetFogColor(TGLColor* Value);
  float FogStart() const { return FFogStart; }
  void SetFogStart(float Value);
  float FogEnd() const { return FFogEnd; }
  void SetFogEnd(float Value);
  TFogMode FogMode() const { return FFogMode; }
  void SetFogMode(TFogMode Value);
  TFogDistance FogDistance() const { return FFogDistance; }
  void SetFogDistance(TFogDistance Value);

  // From another fog environment: all five settings, then NotifyChange.
  void Assign(TPersistent* Source) override;
  // Black opaque colour, 10 .. 1000, fmLinear, fdDefault.
  bool IsAtDefaultValues() const;
  // Sends the settings to the buffer's context, activating it for the call
  // when it is not active on this thread; nothing without a context.
  void ApplyFog();

  TGLStageBuffer* SceneBuffer() const { return FSceneBuffer; }

  // Forgets the driver's distance mode read at the first fdDefault (a new
  // driver, or a test that starts again).
  static void ForgetDriverFogDistance();

private:
  TGLStageBuffer* FSceneBuffer;
  std::unique_ptr<TGLColor> FFogColor;
  float FFogStart = 10;
  float FFogEnd = 1000;
  TFogMode FFogMode = fmLinear;
  TFogDistance FFogDistance = fdDefault;
};
