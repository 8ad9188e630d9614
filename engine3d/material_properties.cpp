/*
 * Holds the colour, depth and blending settings of a material and turns them into OpenGL state on
 * request. Setters store first and notify afterwards, so an owner that reacts reads the new state;
 * the setters themselves send nothing to OpenGL, which happens when an Apply method runs with a
 * render context. The four face colours are objects that report their own changes to the face,
 * while SetColour and Assign write them quietly and send one notification of their own. The
 * StoredProperties methods compare plain fields with the initial values in the class declarations,
 * so the two must change together.
 */
#include "engine3d/material_properties.h"

#include "engine3d/gl_context.h"
#include "engine3d/render_context_info.h"

#include <algorithm>
#include <cmath>

namespace {

// A colour of a face: it tells its face properties once per change. The plain
// colour tells an updatable owner twice (through the notification interface and
// again through the owner chain), which would reach the material twice.
class TGLFaceColour final : public TGLColor {
public:
  TGLFaceColour(TObject* AOwner, const TVector4f& colour) : TGLColor(AOwner) { Initialize(colour); }
  void NotifyChange(TObject* Sender) override { TGLUpdateAbleObject::NotifyChange(Sender); }
};

const TVector4f kFaceDefaultAmbient{{{0.2f, 0.2f, 0.2f, 1}}};
const TVector4f kFaceDefaultDiffuse{{{0.8f, 0.8f, 0.8f, 1}}};
const TVector4f kFaceDefaultSpecular{{{0, 0, 0, 1}}};
const TVector4f kFaceDefaultEmission{{{0, 0, 0, 1}}};

// Stores value when it differs and notifies; true when it did.
template <typename T>
bool ChangeProperty(TGLUpdateAbleObject& object, T& field, T value) {
  // An equal value ends here without a notification. T is deduced from both field and value, so a
  // caller has to pass exactly the field's type.
  if (field == value) return false;
  field = value;
  object.NotifyChange(&object);
  return true;
}

}  // namespace

// ---- TGLFaceProperties --------------------------------------------------------

TGLFaceProperties::TGLFaceProperties(TObject* AOwner)
    : TGLUpdateAbleObject(AOwner),
      FAmbient(std::make_unique<TGLFaceColour>(this, kFaceDefaultAmbient)),
      FDiffuse(std::make_unique<TGLFaceColour>(this, kFaceDefaultDiffuse)),
      FSpecular(std::make_unique<TGLFaceColour>(this, kFaceDefaultSpecular)),
      FEmission(std::make_unique<TGLFaceColour>(this, kFaceDefaultEmission)) {}

TGLFaceProperties::~TGLFaceProperties() = default;

const TClassInfo& TGLFaceProperties::StaticClass() {
  // Built on the first call and kept for the rest of the program; asking the parent for its class
  // info here makes sure the parent's exists first.
  static const TClassInfo info("TGLFaceProperties", &TGLUpdateAbleObject::StaticClass());
  return info;
}

void TGLFaceProperties::SetColour(TGLColor& own, const TGLColor& value) {
  // The quiet write keeps the colour from notifying as well, so the owner hears of one assignment
  // once.
  own.SetDirectColor(value.Color());
  NotifyChange(this);
}

void TGLFaceProperties::SetShininess(int value) {
  // Clamped as an int before narrowing to eight bits: 300 becomes 128, where a bare conversion
  // would wrap it to 44, and -5 becomes 0 instead of 251.
  ChangeProperty(*this, FShininess, TShininess(std::clamp(value, 0, kMaxShininess)));
}

void TGLFaceProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TGLFaceProperties*>(Source);
  if (!source) return;
  // Only the colour values pass over; each face keeps its own four colour objects, so later edits
  // to one face do not show in the other.
  FAmbient->SetDirectColor(source->FAmbient->Color());
  FDiffuse->SetDirectColor(source->FDiffuse->Color());
  FSpecular->SetDirectColor(source->FSpecular->Color());
  FEmission->SetDirectColor(source->FEmission->Color());
  FShininess = source->FShininess;
  NotifyChange(this);
}

void TGLFaceProperties::Apply(TRenderContextInfo& rci, TCullFaceMode face) const {
  // Emission comes before ambient in this call, unlike the field order. The four colours share a
  // type, so swapped arguments would compile unnoticed.
  rci.GLStates->SetGLMaterialColors(face, FEmission->Color(), FAmbient->Color(), FDiffuse->Color(),
                                    FSpecular->Color(), FShininess);
}

void TGLFaceProperties::ApplyNoLighting(TRenderContextInfo& /*rci*/, TCullFaceMode /*face*/) const {
  // With lighting off OpenGL ignores the material and draws with the current colour, so the
  // diffuse colour is sent as that, directly and not through the state cache.
  ThreadGLFunctions().Color4fv(FDiffuse->Color().V);
}

QStringList TGLFaceProperties::StoredProperties() const {
  // The colours are objects: always written (their own data says what they hold).
  QStringList stored{QStringLiteral("Ambient"), QStringLiteral("Diffuse"), QStringLiteral("Emission")};
  // Placed between Emission and Specular, which keeps the list in alphabetical order.
  if (FShininess != 0) stored << QStringLiteral("Shininess");
  stored << QStringLiteral("Specular");
  return stored;
}

// ---- TGLDepthProperties -------------------------------------------------------

const TClassInfo& TGLDepthProperties::StaticClass() {
  static const TClassInfo info("TGLDepthProperties", &TGLUpdateAbleObject::StaticClass());
  return info;
}

void TGLDepthProperties::SetDepthTest(bool value) { ChangeProperty(*this, FDepthTest, value); }
void TGLDepthProperties::SetDepthWrite(bool value) { ChangeProperty(*this, FDepthWrite, value); }
void TGLDepthProperties::SetDepthCompareFunction(TComparisonFunction value) { ChangeProperty(*this, FCompareFunc, value); }
void TGLDepthProperties::SetDepthClamp(bool value) { ChangeProperty(*this, FDepthClamp, value); }

void TGLDepthProperties::SetZNear(float value) {
  // NaN has to be stopped before the clamp, whose comparisons are all false for it and would let
  // it through. It also differs from itself, so ChangeProperty would report a change each time.
  if (std::isnan(value)) return;
  ChangeProperty(*this, FZNear, std::clamp(value, 0.0f, 1.0f));
}

void TGLDepthProperties::SetZFar(float value) {
  if (std::isnan(value)) return;
  // Each end is clamped on its own and not compared with the other: ZNear 1 with ZFar 0 is kept,
  // and OpenGL accepts such a reversed range.
  ChangeProperty(*this, FZFar, std::clamp(value, 0.0f, 1.0f));
}

void TGLDepthProperties::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TGLDepthProperties*>(Source);
  if (!source) return;
  // Written past the setters, so the owner gets the single notification below instead of one for
  // each differing field.
  FDepthTest = source->FDepthTest;
  FDepthWrite = source->FDepthWrite;
  FZNear = source->FZNear;
  FZFar = source->FZFar;
  FCompareFunc = source->FCompareFunc;
  NotifyChange(this);
}

void TGLDepthProperties::Apply(TRenderContextInfo& rci) const {
  TGLStateCache& states = *rci.GLStates;
  // Both the material and the buffer must want the test. While it is disabled OpenGL does not
  // write depth either, whatever the mask set below says.
  if (FDepthTest && rci.bufferDepthTest) states.Enable(stDepthTest);
  else states.Disable(stDepthTest);
  states.SetDepthWriteMask(FDepthWrite);
  states.SetDepthFunc(FCompareFunc);
  states.SetDepthRange(FZNear, FZFar);
  // Without the extension OpenGL does not know this state and would raise an error, so FDepthClamp
  // is then kept but has no effect.
  if (ThreadGLFunctions().ARB_depth_clamp) {
    if (FDepthClamp) states.Enable(stDepthClamp);
    else states.Disable(stDepthClamp);
  }
}

QStringList TGLDepthProperties::StoredProperties() const {
  QStringList stored;
  // A setting at its default is left out, so an untouched object gives an empty list.
  if (!FDepthTest) stored << QStringLiteral("DepthTest");
  if (!FDepthWrite) stored << QStringLiteral("DepthWrite");
  if (FZNear != 0) stored << QStringLiteral("ZNear");
  if (FZFar != 1) stored << QStringLiteral("ZFar");
  if (FCompareFunc != cfLEqual) stored << QStringLiteral("DepthCompareFunction");
  if (FDepthClamp) stored << QStringLiteral("DepthClamp");
  return stored;
}

// ---- TGLBlendingParameters ----------------------------------------------------

const TClassInfo& TGLBlendingParameters::StaticClass() {
  static const TClassInfo info("TGLBlendingParameters", &TGLUpdateAbleObject::StaticClass());
  return info;
}

void TGLBlendingParameters::SetUseAlphaFunc(bool value) { ChangeProperty(*this, FUseAlphaFunc, value); }
void TGLBlendingParameters::SetUseBlendFunc(bool value) { ChangeProperty(*this, FUseBlendFunc, value); }
void TGLBlendingParameters::SetAlphaFunctType(TComparisonFunction value) { ChangeProperty(*this, FAlphaFuncType, value); }

void TGLBlendingParameters::SetAlphaFuncRef(float value) {
  // Other values are stored as given, without clamping; OpenGL itself limits the reference to 0..1
  // when it is set.
  if (std::isnan(value)) return;
  ChangeProperty(*this, FAlphaFuncRef, value);
}

void TGLBlendingParameters::SetSeparateBlendFunc(bool value) {
  if (FSeparateBlendFunc == value) return;
  FSeparateBlendFunc = value;
  if (!value) {
    // Restores the rule that the alpha factors equal the colour factors while separate blending is
    // off. Switching it on copies nothing, so the alpha factors start out equal to the colour
    // ones.
    FAlphaBlendFuncSFactor = FBlendFuncSFactor;
    FAlphaBlendFuncDFactor = FBlendFuncDFactor;
  }
  NotifyChange(this);
}

void TGLBlendingParameters::SetBlendFuncSFactor(TBlendFunction value) {
  if (FBlendFuncSFactor == value) return;
  FBlendFuncSFactor = value;
  // The alpha factor must follow before NotifyChange, or the owner would see the pair out of step;
  // ChangeProperty would notify too early for that.
  if (!FSeparateBlendFunc) FAlphaBlendFuncSFactor = value;
  NotifyChange(this);
}

void TGLBlendingParameters::SetBlendFuncDFactor(TBlendFunction value) {
  if (FBlendFuncDFactor == value) return;
  FBlendFuncDFactor = value;
  if (!FSeparateBlendFunc) FAlphaBlendFuncDFactor = value;
  NotifyChange(this);
}

void TGLBlendingParameters::SetAlphaBlendFuncSFactor(TBlendFunction value) {
  // Separate blending must be switched on first; until then the value is dropped without a
  // notification.
  if (FSeparateBlendFunc) ChangeProperty(*this, FAlphaBlendFuncSFactor, value);
}

void TGLBlendingParameters::SetAlphaBlendFuncDFactor(TBlendFunction value) {
  if (FSeparateBlendFunc) ChangeProperty(*this, FAlphaBlendFuncDFactor, value);
}

void TGLBlendingParameters::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TGLBlendingParameters*>(Source);
  if (!source) {
    TGLUpdateAbleObject::Assign(Source);
    return;
  }
  // Direct copies do not depend on order, whereas the alpha factor setters would drop their values
  // if the separate flag were still off.
  FUseAlphaFunc = source->FUseAlphaFunc;
  FUseBlendFunc = source->FUseBlendFunc;
  FSeparateBlendFunc = source->FSeparateBlendFunc;
  FAlphaFuncType = source->FAlphaFuncType;
  FAlphaFuncRef = source->FAlphaFuncRef;
  FBlendFuncSFactor = source->FBlendFuncSFactor;
  FBlendFuncDFactor = source->FBlendFuncDFactor;
  FAlphaBlendFuncSFactor = source->FAlphaBlendFuncSFactor;
  FAlphaBlendFuncDFactor = source->FAlphaBlendFuncDFactor;
}

void TGLBlendingParameters::Apply(TRenderContextInfo& rci) const {
  TGLStateCache& states = *rci.GLStates;
  if (FUseAlphaFunc) {
    states.Enable(stAlphaTest);
    // The function is only sent while the test is on. With the defaults, greater than 0, fragments
    // of alpha 0 are discarded and the rest pass.
    states.SetGLAlphaFunction(FAlphaFuncType, FAlphaFuncRef);
  } else {
    states.Disable(stAlphaTest);
  }
  if (FUseBlendFunc) {
    states.Enable(stBlend);
    if (FSeparateBlendFunc)
      states.SetBlendFuncSeparate(FBlendFuncSFactor, FBlendFuncDFactor, FAlphaBlendFuncSFactor,
                                  FAlphaBlendFuncDFactor);
    else
      states.SetBlendFunc(FBlendFuncSFactor, FBlendFuncDFactor);
  } else {
    states.Disable(stBlend);
  }
}

QStringList TGLBlendingParameters::StoredProperties() const {
  QStringList stored;
  if (FUseAlphaFunc) stored << QStringLiteral("UseAlphaFunc");
  if (!FUseBlendFunc) stored << QStringLiteral("UseBlendFunc");
  // Listed ahead of the alpha factors: a reader that sets properties in this order has the flag on
  // before those arrive, and their setters need it.
  if (FSeparateBlendFunc) stored << QStringLiteral("SeparateBlendFunc");
  if (FAlphaFuncType != cfGreater) stored << QStringLiteral("AlphaFunctType");
  // A reference such as 0.0005 counts as the default and is not listed.
  if (std::fabs(FAlphaFuncRef) > 0.001f) stored << QStringLiteral("AlphaFuncRef");
  if (FBlendFuncSFactor != bfSrcAlpha) stored << QStringLiteral("BlendFuncSFactor");
  if (FBlendFuncDFactor != bfOneMinusSrcAlpha) stored << QStringLiteral("BlendFuncDFactor");
  if (FAlphaBlendFuncSFactor != bfSrcAlpha) stored << QStringLiteral("AlphaBlendFuncSFactor");
  if (FAlphaBlendFuncDFactor != bfOneMinusSrcAlpha) stored << QStringLiteral("AlphaBlendFuncDFactor");
  return stored;
}
