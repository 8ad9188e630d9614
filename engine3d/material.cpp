/*
 * Turns one object's appearance settings into state cache calls, or hands the work to a linked
 * library material. While currentLibMaterial is set, Apply, UnApply and Blended forward to it and
 * the material's own settings lie idle. Library, name and link are separate fields: the name is
 * looked up in the library to find the link, and AttachLibrary and Relink keep the registrations
 * on the other side in step with the pointers. Front, depth and blending parts exist from
 * construction, the other parts appear on demand. Changes travel up to the owner through
 * NotifyChange or NotifyTexMapChange.
 */
#include "engine3d/material.h"

#include "engine3d/material_library.h"
#include "engine3d/render_context_info.h"
#include "engine3d/stage_log.h"
#include "engine3d/state_cache.h"

namespace {

// How many library links a chain may run through before it counts as a cycle.
constexpr int kMaxLinkSteps = 16;

// An owner's notification interface. Objects that hear texture-mapping
// changes carry IGLNotifyAble twice, so ask for the derived one first.
IGLNotifyAble* NotifyTarget(TObject* owner) {
  // A dynamic_cast to a base the object carries twice is ambiguous and gives null, so trying
  // IGLNotifyAble first would lose the notification.
  if (auto* texMap = dynamic_cast<IGLTextureNotifyAble*>(owner)) return texMap;
  return dynamic_cast<IGLNotifyAble*>(owner);
}

}  // namespace

// These three parts are never reset, so the getters and Apply dereference them without a check.
TGLMaterial::TGLMaterial(TObject* AOwner) : TGLUpdateAbleObject(AOwner) {
  FFrontProperties = std::make_unique<TGLFaceProperties>(this);
  FDepthProperties = std::make_unique<TGLDepthProperties>(this);
  FBlendingParams = std::make_unique<TGLBlendingParameters>(this);
}

// Signs off directly instead of through Relink, which would send the owner a notification from a
// material being destroyed.
TGLMaterial::~TGLMaterial() {
  if (currentLibMaterial) currentLibMaterial->UnregisterUser(this);
  AttachLibrary(nullptr);
}

// Changes only the library reference and its referrer entries; the name and the link are left to
// the caller. The early return keeps a repeated call from registering this material again.
void TGLMaterial::AttachLibrary(TGLAbstractMaterialLibrary* library) {
  if (library == FMaterialLibrary) return;
  if (FMaterialLibrary) FMaterialLibrary->RemoveReferrer(this);
  FMaterialLibrary = library;
  if (FMaterialLibrary) FMaterialLibrary->AddReferrer(this);
}

const TClassInfo& TGLMaterial::StaticClass() {
  static const TClassInfo info("TGLMaterial", &TGLUpdateAbleObject::StaticClass());
  return info;
}

TGLFaceProperties& TGLMaterial::BackProperties() {
  if (!FBackProperties) FBackProperties = std::make_unique<TGLFaceProperties>(this);
  return *FBackProperties;
}

void TGLMaterial::SetBackProperties(TGLFaceProperties* value) {
  BackProperties().Assign(value);
  NotifyChange(this);
}

void TGLMaterial::SetFrontProperties(TGLFaceProperties* value) {
  FFrontProperties->Assign(value);
  NotifyChange(this);
}

void TGLMaterial::SetDepthProperties(TGLDepthProperties* value) {
  FDepthProperties->Assign(value);
  NotifyChange(this);
}

void TGLMaterial::SetBlendingParams(TGLBlendingParameters* value) {
  FBlendingParams->Assign(value);
  NotifyChange(this);
}

void TGLMaterial::SetBlendingMode(TBlendingMode value) {
  if (value == FBlendingMode) return;
  FBlendingMode = value;
  NotifyChange(this);
}

void TGLMaterial::SetMaterialOptions(TMaterialOptions value) {
  if (value == FMaterialOptions) return;
  FMaterialOptions = value;
  NotifyChange(this);
}

void TGLMaterial::SetFaceCulling(TFaceCulling value) {
  if (value == FFaceCulling) return;
  FFaceCulling = value;
  NotifyChange(this);
}

void TGLMaterial::SetPolygonMode(TPolygonMode value) {
  if (value == FPolygonMode) return;
  FPolygonMode = value;
  NotifyChange(this);
}

// The stored handler is handed over at creation, so a texture made long after SetTextureNeeded
// still gets it.
TGLTexture& TGLMaterial::Texture() {
  if (!FTexture) {
    FTexture = std::make_unique<TGLTexture>(this);
    if (FTextureNeeded) FTexture->OnTextureNeeded = FTextureNeeded;
  }
  return *FTexture;
}

void TGLMaterial::SetTexture(TGLTexture* value) {
  if (!value) {
    FTexture.reset();
    return;
  }
  Texture().Assign(static_cast<TPersistent*>(value));
}

void TGLMaterial::SetTextureNeeded(TTextureNeededEvent handler) {
  FTextureNeeded = std::move(handler);
  if (FTexture) FTexture->OnTextureNeeded = FTextureNeeded;
}

TGLTextureEx& TGLMaterial::TextureEx() {
  if (!FTextureEx) FTextureEx = std::make_unique<TGLTextureEx>(this);
  return *FTextureEx;
}

// Null with no stack does nothing, which avoids creating an empty one just to clear it.
void TGLMaterial::SetTextureEx(TGLTextureEx* value) {
  if (value || FTextureEx) TextureEx().Assign(value);
}

// The library must be attached first, because SetLibMaterialName looks the unchanged name up in
// FMaterialLibrary. If the new library lacks that name, the link ends but the name stays.
void TGLMaterial::SetMaterialLibrary(TGLAbstractMaterialLibrary* value) {
  AttachLibrary(value);
  SetLibMaterialName(FLibMaterialName);
}

// While linked, the material's own colours, depth settings, blending mode and texture are left
// out, since the library material supplies the look.
QStringList TGLMaterial::StoredProperties() const {
  QStringList stored;
  const bool own = currentLibMaterial == nullptr;
  if (own) stored << QStringLiteral("BackProperties") << QStringLiteral("FrontProperties")
                  << QStringLiteral("DepthProperties");
  if (own && FBlendingMode != bmOpaque) stored << QStringLiteral("BlendingMode");
  stored << QStringLiteral("BlendingParams");
  if (!FMaterialOptions.Empty()) stored << QStringLiteral("MaterialOptions");
  if (own) stored << QStringLiteral("Texture");
  if (FFaceCulling != fcBufferDefault) stored << QStringLiteral("FaceCulling");
  if (FMaterialLibrary) stored << QStringLiteral("MaterialLibrary");
  if (!FLibMaterialName.isEmpty()) stored << QStringLiteral("LibMaterialName");
  if (FTextureEx && FTextureEx->Count() > 0) stored << QStringLiteral("TextureEx");
  if (FPolygonMode != pmFill) stored << QStringLiteral("PolygonMode");
  return stored;
}

// Each case sets both switches, because the cache still holds what the previous material left.
// With bmModulate the result is source times destination: 0.5 drawn over 0.4 gives 0.2.
void TGLMaterial::ApplyBlending(TRenderContextInfo& rci) const {
  TGLStateCache& states = *rci.GLStates;
  switch (FBlendingMode) {
    case bmOpaque:
      states.Disable(stBlend);
      states.Disable(stAlphaTest);
      break;
    case bmTransparency:
      states.Enable(stBlend);
      states.Enable(stAlphaTest);
      states.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
      states.SetGLAlphaFunction(cfGreater, 0);
      break;
    case bmAdditive:
      states.Enable(stBlend);
      states.Enable(stAlphaTest);
      states.SetBlendFunc(bfSrcAlpha, bfOne);
      states.SetGLAlphaFunction(cfGreater, 0);
      break;
    case bmAlphaTest50:
      states.Disable(stBlend);
      states.Enable(stAlphaTest);
      states.SetGLAlphaFunction(cfGEqual, 0.5f);
      break;
    case bmAlphaTest100:
      states.Disable(stBlend);
      states.Enable(stAlphaTest);
      states.SetGLAlphaFunction(cfGEqual, 1.0f);
      break;
    case bmModulate:
      states.Enable(stBlend);
      states.Enable(stAlphaTest);
      states.SetBlendFunc(bfDstColor, bfZero);
      states.SetGLAlphaFunction(cfGreater, 0);
      break;
    case bmCustom:
      FBlendingParams->Apply(rci);
      break;
  }
}

void TGLMaterial::Apply(TRenderContextInfo& rci) {
  if (currentLibMaterial) {
    currentLibMaterial->Apply(rci);
    return;
  }
  TGLStateCache& states = *rci.GLStates;
  states.Disable(stColorMaterial);
  states.SetPolygonMode(FPolygonMode);
  if (FPolygonMode == pmLines) states.Disable(stLineStipple);

  if (FMaterialOptions.Contains(moNoLighting) || !rci.bufferLighting) {
    states.Disable(stLighting);
    FFrontProperties->ApplyNoLighting(rci, cmFront);
  } else {
    states.Enable(stLighting);
    FFrontProperties->Apply(rci, cmFront);
  }

  // Only fcCull leaves the back properties unsent. The other two modes go through
  // BackProperties(), so the first Apply may create them.
  switch (FFaceCulling) {
    case fcBufferDefault:
      if (rci.bufferFaceCull) states.Enable(stCullFace);
      else states.Disable(stCullFace);
      BackProperties().Apply(rci, cmBack);
      break;
    case fcCull:
      states.Enable(stCullFace);
      break;
    case fcNoCull:
      states.Disable(stCullFace);
      BackProperties().Apply(rci, cmBack);
      break;
  }

  if (!rci.ignoreBlendingRequests) ApplyBlending(rci);

  if (FMaterialOptions.Contains(moIgnoreFog) || !rci.bufferFog) states.Disable(stFog);
  else states.Enable(stFog);

  // One source is applied, never both. With a texture present and unit 0 of the stack not enabled,
  // the texture wins even if the stack has entries; without a texture, a stack that has entries is
  // applied.
  if (!FTextureEx) {
    if (FTexture) FTexture->Apply(rci);
  } else if (FTexture && !FTextureEx->IsTextureEnabled(0)) {
    FTexture->Apply(rci);
  } else if (FTextureEx->Count() > 0) {
    FTextureEx->Apply(rci);
  }

  if (!rci.ignoreDepthRequests) FDepthProperties->Apply(rci);
}

// Nothing records what Apply chose; the link and the textures are examined again here, so they
// must not change between Apply and UnApply.
bool TGLMaterial::UnApply(TRenderContextInfo& rci) {
  if (currentLibMaterial) return currentLibMaterial->UnApply(rci);
  if (!FTexture || FTexture->Disabled() || IsTextureEnabled(FTextureEx.get(), 0)) {
    if (FTextureEx) FTextureEx->UnApply(rci);
  } else {
    FTexture->UnApply(rci);
  }
  return false;
}

// The alpha test modes and bmCustom count as not blended.
bool TGLMaterial::Blended() const {
  if (currentLibMaterial) return currentLibMaterial->Blended();
  return FBlendingMode == bmTransparency || FBlendingMode == bmAdditive || FBlendingMode == bmModulate;
}

void TGLMaterial::PrepareBuildList() {
  if (FTexture && FTexture->Enabled()) FTexture->PrepareBuildList();
}

void TGLMaterial::DestroyHandles() {
  if (FTexture) FTexture->DestroyHandles();
}

void TGLMaterial::Loaded() {
  if (FTextureEx) FTextureEx->Loaded();
}

// Follows names, not links, and looks each one up in this material's own library. If A is to link
// to B while B names A, the walk visits B, then A, finds this material there and returns true.
bool TGLMaterial::LinkWouldCycle(TGLAbstractLibMaterial* found) const {
  auto* library = dynamic_cast<TGLMaterialLibrary*>(FMaterialLibrary);
  if (!library) return false;
  auto* item = dynamic_cast<TGLLibMaterial*>(found);
  // This material would link to the first item; the chain must not come back
  // to the item that owns this material, nor run on without end.
  for (int step = 0; item && step < kMaxLinkSteps; ++step) {
    if (&item->Material() == this) return true;
    item = library->Materials().GetLibMaterialByName(item->Material().LibMaterialName());
  }
  // An item left over means the steps ran out: 16 items in a row pass, a 17th is refused. This
  // also catches a loop that bypasses this material, such as B to C to B.
  return item != nullptr;
}

// The check runs before anything is stored, so a refusal leaves name and link alone. A name that
// is not found is still stored, with no link, and can resolve on a later call.
void TGLMaterial::SetLibMaterialName(const QString& value) {
  TGLAbstractLibMaterial* found = FMaterialLibrary ? FMaterialLibrary->AbstractMaterials().GetMaterial(value) : nullptr;
  if (LinkWouldCycle(found)) {
    GetEngineLog()->LogError(QStringLiteral("Cyclic reference detected in material \"%1\"").arg(value));
    return;
  }
  FLibMaterialName = value;
  Relink(found);
}

// The early return prevents a second registration with the same library material. The owner hears
// a texture-mapping change because the link decides which textures are used.
void TGLMaterial::Relink(TGLAbstractLibMaterial* libMaterial) {
  if (libMaterial == currentLibMaterial) return;
  if (currentLibMaterial) currentLibMaterial->UnregisterUser(this);
  currentLibMaterial = libMaterial;
  if (currentLibMaterial) currentLibMaterial->RegisterUser(this);
  NotifyTexMapChange(this);
}

// The caller must rule out cycles, as nothing is checked here.
void TGLMaterial::QuickAssignMaterial(TGLAbstractMaterialLibrary* library, TGLAbstractLibMaterial* libMaterial) {
  AttachLibrary(library);
  FLibMaterialName = libMaterial ? libMaterial->Name() : QString();
  Relink(libMaterial);
}

// Clears the pointer without UnregisterUser, since the library material itself is going away, and
// sends no notification.
void TGLMaterial::DropLibMaterial() {
  currentLibMaterial = nullptr;
  AttachLibrary(nullptr);
  FLibMaterialName.clear();
}

TGLLibMaterial* TGLMaterial::GetLibMaterial() const { return dynamic_cast<TGLLibMaterial*>(currentLibMaterial); }

// Follows a single link: if the linked item's material is itself linked, that material is
// returned, not the end of the chain.
TGLMaterial* TGLMaterial::GetActualPrimaryMaterial() {
  if (TGLLibMaterial* linked = GetLibMaterial()) return &linked->Material();
  return this;
}

TGLTexture& TGLMaterial::GetActualPrimaryTexture() { return GetActualPrimaryMaterial()->Texture(); }

bool TGLMaterial::HasSecondaryTexture() const {
  TGLLibMaterial* linked = GetLibMaterial();
  return linked && linked->Texture2LibMaterial() != nullptr;
}

// The owner is told about this material, whoever the sender was. Without an owner the casts give
// null and nothing happens.
void TGLMaterial::NotifyChange(TObject* /*Sender*/) {
  if (IGLNotifyAble* owner = NotifyTarget(Owner())) owner->NotifyChange(this);
}

void TGLMaterial::NotifyTexMapChange(TObject* /*Sender*/) {
  if (auto* owner = dynamic_cast<IGLTextureNotifyAble*>(Owner())) owner->NotifyTexMapChange(this);
  else NotifyChange(this);
}

// Parts the source lacks are dropped here, so back properties or a texture from before do not
// survive the copy.
void TGLMaterial::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TGLMaterial*>(Source);
  if (!source) {
    TGLUpdateAbleObject::Assign(Source);
    return;
  }
  if (source == this) return;
  if (source->FBackProperties) BackProperties().Assign(source->FBackProperties.get());
  else FBackProperties.reset();
  FFrontProperties->Assign(source->FFrontProperties.get());
  FPolygonMode = source->FPolygonMode;
  FBlendingMode = source->FBlendingMode;
  FMaterialOptions = source->FMaterialOptions;
  if (source->FTexture) Texture().Assign(static_cast<TPersistent*>(source->FTexture.get()));
  else FTexture.reset();
  FFaceCulling = source->FFaceCulling;
  // Library before name, because the name is resolved in the library just attached; the link is
  // thus looked up afresh, cycle check included.
  AttachLibrary(source->FMaterialLibrary);
  SetLibMaterialName(source->FLibMaterialName);
  // Reading the source's stack through TextureEx() creates an empty one there if it had none.
  TextureEx().Assign(&source->TextureEx());
  FDepthProperties->Assign(source->FDepthProperties.get());
  NotifyChange(this);
}
