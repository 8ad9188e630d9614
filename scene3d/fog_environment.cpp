/*
 * Stores fog settings and sends them to the OpenGL context of the owning stage buffer. The setters
 * only store a value and call NotifyChange; OpenGL is reached in ApplyFog, which makes the context
 * active for as long as it needs it. The driver's fog distance mode is kept in one variable shared
 * by all fog environments, and ForgetDriverFogDistance resets it.
 */
#include "scene3d/fog_environment.h"

#include "engine3d/gl_context.h"
#include "platform/rtl/assertions.h"
#include "scene3d/stage_buffer.h"

#include <GL/glext.h>

namespace fog_environment_unit {

// The driver's fog distance mode before the first fdDefault changed it; -1
// until read. One driver per process.
GLint vSavedFogDistanceMode = -1;

// A null owner fails here too, since dynamic_cast of null gives null.
TGLStageBuffer* RequireBuffer(TObject* AOwner) {
  auto* buffer = dynamic_cast<TGLStageBuffer*>(AOwner);
  if (buffer == nullptr) RaiseAssertion("Assertion failure", "scene", __LINE__);
  return buffer;
}

// Activates a context that is not active on this thread for the scope.
class TActivation {
public:
  // The need to activate is decided once, here, so the destructor undoes only an activation made
  // by this object. A caller that already has the context current keeps it after ApplyFog.
  explicit TActivation(TGLContext& context) : FContext(context), FActivated(ThreadCurrentContext() != &context) {
    if (FActivated) FContext.Activate();
  }
  ~TActivation() {
    if (FActivated) FContext.Deactivate();
  }
  TActivation(const TActivation&) = delete;
  TActivation& operator=(const TActivation&) = delete;

private:
  TGLContext& FContext;
  bool FActivated;
};

}  // namespace fog_environment_unit

TGLFogEnvironment::TGLFogEnvironment(TObject* AOwner)
    : TGLUpdateAbleObject(AOwner), FSceneBuffer(fog_environment_unit::RequireBuffer(AOwner)) {
  FFogColor = std::make_unique<TGLColor>(this);
}

TGLFogEnvironment::~TGLFogEnvironment() = default;

const TClassInfo& TGLFogEnvironment::StaticClass() {
  static const TClassInfo info("TGLFogEnvironment", &TGLUpdateAbleObject::StaticClass());
  return info;
}

// There is no equality test as in the other setters, so assigning the same colour still notifies.
void TGLFogEnvironment::SetFogColor(TGLColor* Value) {
  if (Value == nullptr) return;
  FFogColor->Assign(Value);
  NotifyChange(this);
}

void TGLFogEnvironment::SetFogStart(float Value) {
  if (Value == FFogStart) return;
  FFogStart = Value;
  NotifyChange(this);
}

void TGLFogEnvironment::SetFogEnd(float Value) {
  if (Value == FFogEnd) return;
  FFogEnd = Value;
  NotifyChange(this);
}

void TGLFogEnvironment::SetFogMode(TFogMode Value) {
  if (Value == FFogMode) return;
  FFogMode = Value;
  NotifyChange(this);
}

void TGLFogEnvironment::SetFogDistance(TFogDistance Value) {
  if (Value == FFogDistance) return;
  FFogDistance = Value;
  NotifyChange(this);
}

void TGLFogEnvironment::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TGLFogEnvironment*>(Source);
  if (other == nullptr) {
    TGLUpdateAbleObject::Assign(Source);
    return;
  }
  // Writing the fields directly instead of through their setters lets the one NotifyChange at the
  // end stand for all of them.
  FFogColor->SetDirectColor(other->FFogColor->Color());
  FFogStart = other->FFogStart;
  FFogEnd = other->FFogEnd;
  FFogMode = other->FFogMode;
  FFogDistance = other->FFogDistance;
  NotifyChange(this);
}

bool TGLFogEnvironment::IsAtDefaultValues() const {
  const TVector4f& c = FFogColor->Color();
  // These numbers repeat the field initialisers of the class, so a new default must be entered in
  // both places. The comparison is exact.
  return c.X == 0 && c.Y == 0 && c.Z == 0 && c.W == 1 && FFogStart == 10 && FFogEnd == 1000 &&
         FFogMode == fmLinear && FFogDistance == fdDefault;
}

void TGLFogEnvironment::ApplyFog() {
  TGLContext* context = FSceneBuffer->RenderingContext();
  if (context == nullptr) return;
  fog_environment_unit::TActivation activation(*context);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  switch (FFogMode) {
    case fmLinear:
      gl.Fogi(GL_FOG_MODE, GL_LINEAR);
      break;
    case fmExp:
      gl.Fogi(GL_FOG_MODE, GL_EXP);
      // OpenGL computes exp(-density × distance) here: an alpha of 0.01 leaves about 37% of the
      // fragment's own colour at distance 100.
      gl.Fogf(GL_FOG_DENSITY, FFogColor->Alpha());
      break;
    case fmExp2:
      gl.Fogi(GL_FOG_MODE, GL_EXP2);
      gl.Fogf(GL_FOG_DENSITY, FFogColor->Alpha());
      break;
  }
  gl.Fogfv(GL_FOG_COLOR, FFogColor->AsAddress());
  // Start and end are sent in every mode, but OpenGL uses them only for GL_LINEAR. With 10 and
  // 1000, a fragment at distance 505 is half fogged.
  gl.Fogf(GL_FOG_START, FFogStart);
  gl.Fogf(GL_FOG_END, FFogEnd);
  if (!gl.NV_fog_distance) return;
  GLint& saved = fog_environment_unit::vSavedFogDistanceMode;
  switch (FFogDistance) {
    case fdEyeRadial:
      gl.Fogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_RADIAL_NV);
      break;
    case fdEyePlane:
      gl.Fogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_PLANE_ABSOLUTE_NV);
      break;
    case fdDefault:
      // While the saved value is -1 the mode is only read and nothing is sent. Later calls send it
      // back, undoing an eye-radial or eye-plane mode set in between.
      if (saved == -1) gl.GetIntegerv(GL_FOG_DISTANCE_MODE_NV, &saved);
      else gl.Fogi(GL_FOG_DISTANCE_MODE_NV, saved);
      break;
    default:
      RaiseAssertion("Assertion failure", "scene", __LINE__);
  }
}

void TGLFogEnvironment::ForgetDriverFogDistance() { fog_environment_unit::vSavedFogDistanceMode = -1; }
