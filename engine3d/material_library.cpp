/*
 * Keeps named materials in a library, applies them to the OpenGL state and tells dependent objects
 * when they change. A library looks an item up by name, remembers it as the last applied and hands
 * it the render context; the item then combines its shader, texture matrix, own material and
 * optional second texture. Apply and UnApply must be paired, and true from UnApply asks for
 * another pass followed by another UnApply. Changes travel the other way, from a shader or item to
 * its users and on to theirs. These links are raw pointers, so whichever side is destroyed first
 * has to undo them.
 */
#include "engine3d/material_library.h"

#include "engine3d/application_file_io.h"
#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/class_registry.h"
#include "engine3d/gl_context.h"
#include "engine3d/render_context_info.h"
#include "engine3d/stage_log.h"
#include "engine3d/state_cache.h"
#include "engine3d/vector_geometry.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/replacing_file.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr char kMaterialUnitName[] = "material";

// Clears a flag when the scope ends, exceptions included.
class TFlagScope {
public:
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  // Clears the flag whatever it held before, so scopes on the same flag do not nest; the
  // notification methods test the flag before they open one. The flag's owner must outlive the
  // scope.
  ~TFlagScope() { flag_ = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
};

// Compares bytes, not numbers: a matrix holding -0.0 where the identity has 0.0 counts as not
// identity and is simply loaded like any other matrix.
bool IsIdentity(const TMatrix4f& matrix) {
  return std::memcmp(&matrix, &IdentityHmgMatrix, sizeof matrix) == 0;
}

}  // namespace

// ---------------------------------------------------------------- TGLShader

TGLShader::TGLShader(TComponent* AOwner) : TGLUpdateAbleComponent(AOwner) {
  FVirtualHandle = std::make_unique<TGLVirtualHandle>();
  // The marker only tells that the shader was initialised in a context.
  FVirtualHandle->OnAllocate = [](TGLVirtualHandle*, GLuint& handle) { handle = 1; };
}

TGLShader::~TGLShader() {
  FVirtualHandle.reset();
  FinalizeShader();
  // Clears the pointers directly, because SetShader(nullptr) would call back into UnRegisterUser
  // and erase from the list this loop is walking.
  for (TGLLibMaterial* user : FLibMatUsers) user->FShader = nullptr;
}

const TGLShaderClass& TGLShader::StaticClass() {
  static const TGLShaderClass info("TGLShader", nullptr, &TGLShaderClass::Construct<TGLShader>);
  return info;
}

// The active check comes first, so even setting the present value raises while the shader is
// applied. UnApply reads FEnabled to decide whether DoUnApply is due, so the flag has to stay the
// same between Apply and UnApply.
void TGLShader::SetEnabled(bool value) {
  if (FShaderActive) RaiseAssertion("Shader is active.", kMaterialUnitName, __LINE__);
  if (value == FEnabled) return;
  FEnabled = value;
  NotifyChange(this);
}

void TGLShader::Apply(TRenderContextInfo& rci, TObject* Sender) {
  if (FShaderActive) RaiseAssertion("Unbalanced shader application.", kMaterialUnitName, __LINE__);
  if (FEnabled) {
    // Initialization is delayed to the first Apply, when a render context is at hand, and is
    // repeated after NotifyChange has marked the data as changed. If InitializeShader throws, the
    // data is not marked updated and the shader does not become active, so the next Apply tries
    // again.
    if (FVirtualHandle->IsDataNeedUpdate()) {
      if (FVirtualHandle->Handle() == 0) FVirtualHandle->AllocateHandle();
      InitializeShader(rci, Sender);
      FVirtualHandle->NotifyDataUpdated();
    }
    DoApply(rci, Sender);
  }
  // Set for a disabled shader too, so that callers pair Apply with UnApply without looking at
  // Enabled.
  FShaderActive = true;
}

bool TGLShader::UnApply(TRenderContextInfo& rci) {
  if (!FShaderActive) RaiseAssertion("Unbalanced shader application.", kMaterialUnitName, __LINE__);
  if (!FEnabled) {
    FShaderActive = false;
    return false;
  }
  // While DoUnApply returns true the shader stays active: the caller draws again and calls UnApply
  // again, with no new Apply in between.
  const bool again = DoUnApply(rci);
  if (!again) FShaderActive = false;
  return again;
}

void TGLShader::EndUpdate() {
  // Surplus calls are ignored at zero. The end of the outermost block notifies even if nothing was
  // changed inside it.
  if (FUpdateCount > 0 && --FUpdateCount == 0) NotifyChange(this);
}

void TGLShader::NotifyChange(TObject* /*Sender*/) {
  // Changes inside a BeginUpdate block are dropped here; EndUpdate makes up for them with a single
  // notification.
  if (FUpdateCount != 0) return;
  // The bound is tested again on each step because a notified user may change its shader and so
  // shorten this list.
  for (size_t i = FLibMatUsers.size(); i-- > 0;)
    if (i < FLibMatUsers.size()) FLibMatUsers[i]->NotifyUsers();
  FVirtualHandle->NotifyChangesOfData();
  FinalizeShader();
}

void TGLShader::Assign(const TGLShader& Source) {
  FShaderStyle = Source.FShaderStyle;
  FFailedInitAction = Source.FFailedInitAction;
  // Comes last because it can raise or notify; users told of the change then already see the new
  // style and failure action.
  SetEnabled(Source.FEnabled);
}

QString TGLShader::NotSupportedMessage() const {
  const QString name = Name().isEmpty() ? ClassName() : Name();
  return QStringLiteral("Your hardware/driver doesn't support shader \"%1\"!").arg(name);
}

// The message is used by fiaReRaiseException alone; the other raising actions build their text
// from NotSupportedMessage.
void TGLShader::ReportInitFailure(const QString& message) {
  switch (FFailedInitAction) {
    case fiaSilentDisable:
      break;
    case fiaRaiseStandardException:
      throw EGLShaderException(NotSupportedMessage().toStdString());
    case fiaRaiseHandledException:
      // Raised and handled on the spot: the engine log keeps the text.
      try {
        throw EGLShaderException(NotSupportedMessage().toStdString());
      } catch (const EGLShaderException& e) {
        GetEngineLog()->LogError(QString::fromStdString(e.what()));
      }
      break;
    case fiaReRaiseException:
      throw EGLShaderException((message.isEmpty() ? NotSupportedMessage() : message).toStdString());
  }
}

void TGLShader::RegisterUser(TGLLibMaterial* libMat) {
  // A repeated registration is ignored here, unlike in TGLAbstractLibMaterial::AddUser, which
  // raises.
  if (std::find(FLibMatUsers.begin(), FLibMatUsers.end(), libMat) == FLibMatUsers.end())
    FLibMatUsers.push_back(libMat);
}

void TGLShader::UnRegisterUser(TGLLibMaterial* libMat) {
  FLibMatUsers.erase(std::remove(FLibMatUsers.begin(), FLibMatUsers.end(), libMat), FLibMatUsers.end());
}

// ---------------------------------------------------------- library materials

uint32_t ComputeNameHashKey(const QString& name) {
  // For "ab" the hash starts at 2, becomes 2*2+97 = 101 and then 2*101+98 = 300. A character
  // followed by 32 or more others has been shifted out altogether, so long names that differ only
  // near the start can collide; GetMaterial therefore compares the names as well.
  uint32_t h = static_cast<uint32_t>(name.size());
  for (QChar c : name) h = (h << 1) + (c.unicode() & 0xFFu);
  return h;
}

TGLAbstractLibMaterial::TGLAbstractLibMaterial(TCollection* ACollection) : TCollectionItem(ACollection) {
  // Outside such a collection the name stays empty and its hash is 0.
  if (auto* items = dynamic_cast<TGLAbstractLibMaterials*>(ACollection))
    FName = items->MakeUniqueName(QStringLiteral("LibMaterial"));
  FNameHashKey = ComputeNameHashKey(FName);
}

TGLAbstractLibMaterial::~TGLAbstractLibMaterial() {
  // For a TGLLibMaterial the list is already empty here, since its own destructor has unlinked the
  // users; the call covers derived classes that did not.
  UnlinkUsers();
  // Without this the library would keep a dangling pointer and UnApplyMaterial would call into a
  // destroyed item.
  if (TGLAbstractMaterialLibrary* library = MaterialLibrary())
    if (library->FLastAppliedMaterial == this) library->FLastAppliedMaterial = nullptr;
}

const TCollectionItemClass& TGLAbstractLibMaterial::StaticClass() {
  static const TCollectionItemClass info("TGLAbstractLibMaterial", &TCollectionItem::StaticClass(), nullptr);
  return info;
}

TGLAbstractMaterialLibrary* TGLAbstractLibMaterial::MaterialLibrary() const {
  return Collection() ? dynamic_cast<TGLAbstractMaterialLibrary*>(Collection()->GetOwner()) : nullptr;
}

void TGLAbstractLibMaterial::SetName(const QString& value) {
  if (value == FName) return;
  auto* items = dynamic_cast<TGLAbstractLibMaterials*>(Collection());
  TGLAbstractMaterialLibrary* library = MaterialLibrary();
  // While the library is loading, the name is taken as it stands, even if another item has it;
  // otherwise a taken name gets a number. The caller should read Name() back instead of relying on
  // the value it passed.
  if (!items || (library && library->IsLoading()) || items->GetMaterial(value) == this) FName = value;
  else FName = items->MakeUniqueName(value);
  // The hash must follow every change of the name: GetMaterial tests it first, and a stale one
  // would hide the item from lookup.
  FNameHashKey = ComputeNameHashKey(FName);
}

// The list holds plain pointers, so a user must unregister before it is destroyed. The duplicate
// check keeps one entry per user, so each user is notified once per change.
void TGLAbstractLibMaterial::AddUser(TObject* user) {
  if (std::find(FUserList.begin(), FUserList.end(), user) != FUserList.end())
    RaiseAssertion("Assertion failure", kMaterialUnitName, __LINE__);
  FUserList.push_back(user);
}

void TGLAbstractLibMaterial::UnregisterUser(TObject* user) {
  FUserList.erase(std::remove(FUserList.begin(), FUserList.end(), user), FUserList.end());
}

void TGLAbstractLibMaterial::NotifyUsers() {
  // Stops endless recursion when two items use each other as second texture: the call that comes
  // back to an item already notifying returns at once.
  if (FNotifying) return;
  TFlagScope guard(FNotifying);
  // Walks by index and reads the size anew each time, because a user may register or unregister
  // while being told, which would invalidate iterators.
  for (size_t i = 0; i < FUserList.size(); ++i) {
    TObject* user = FUserList[i];
    if (auto* libMaterial = dynamic_cast<TGLAbstractLibMaterial*>(user)) libMaterial->NotifyUsers();
    else if (auto* object = dynamic_cast<TGLUpdateAbleObject*>(user)) object->NotifyChange(this);
    else if (auto* component = dynamic_cast<TGLUpdateAbleComponent*>(user)) component->NotifyChange(this);
  }
}

void TGLAbstractLibMaterial::NotifyUsersOfTexMapChange() {
  // Shares its flag with NotifyUsers, so neither kind of notification can start on this item while
  // the other is running.
  if (FNotifying) return;
  TFlagScope guard(FNotifying);
  for (size_t i = 0; i < FUserList.size(); ++i) {
    TObject* user = FUserList[i];
    // Materials are tested first so that they get the specific texture map call and not the
    // general NotifyChange.
    if (auto* material = dynamic_cast<TGLMaterial*>(user)) material->NotifyTexMapChange(this);
    else if (auto* libMaterial = dynamic_cast<TGLAbstractLibMaterial*>(user)) libMaterial->NotifyUsersOfTexMapChange();
    else if (auto* object = dynamic_cast<TGLUpdateAbleObject*>(user)) object->NotifyChange(this);
    else if (auto* component = dynamic_cast<TGLUpdateAbleComponent*>(user)) component->NotifyChange(this);
  }
}

void TGLAbstractLibMaterial::UnlinkUsers() {
  // The list is taken out before any user is told, so a user that unregisters in response finds an
  // empty list and cannot disturb this loop.
  const std::vector<TObject*> users = std::move(FUserList);
  FUserList.clear();
  for (TObject* user : users) {
    if (auto* material = dynamic_cast<TGLMaterial*>(user)) material->DropLibMaterial();
    else if (auto* libMaterial = dynamic_cast<TGLLibMaterial*>(user)) libMaterial->DropTexture2();
  }
}

void TGLAbstractLibMaterial::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGLAbstractLibMaterial*>(Source)) {
    auto* items = dynamic_cast<TGLAbstractLibMaterials*>(Collection());
    // Copying "Stone" within one collection names the copy "Stone1". Users and tag stay those of
    // this item.
    FName = items ? items->MakeUniqueName(source->FName) : source->FName;
    FNameHashKey = ComputeNameHashKey(FName);
    return;
  }
  TCollectionItem::Assign(Source);
}

TGLLibMaterial::TGLLibMaterial(TCollection* ACollection) : TGLAbstractLibMaterial(ACollection) {
  FMaterial = std::make_unique<TGLMaterial>(this);
  // The library is looked up at the time of the call, not captured, so an item without a library
  // just leaves the file name alone.
  FMaterial->SetTextureNeeded([this](TObject* Sender, QString& fileName) {
    if (auto* library = dynamic_cast<TGLMaterialLibrary*>(MaterialLibrary()))
      library->DoOnTextureNeeded(Sender, fileName);
  });
  FTextureOffset.reset(TGLCoordinates3::CreateInitialized(this, TVector4f{{{0, 0, 0, 0}}}, CsPoint));
  FTextureScale.reset(TGLCoordinates3::CreateInitialized(this, TVector4f{{{1, 1, 1, 0}}}, CsPoint));
  // Attached only once both coordinate objects exist, because CalculateTextureMatrix reads the two
  // together.
  auto changed = [this](TObject*) { CalculateTextureMatrix(); };
  FTextureOffset->OnNotifyChange = changed;
  FTextureScale->OnNotifyChange = changed;
}

TGLLibMaterial::~TGLLibMaterial() {
  if (FShader) FShader->UnRegisterUser(this);
  FShader = nullptr;
  // Has to precede DropTexture2, which clears the pointer without telling the other item.
  if (libMatTexture2) libMatTexture2->UnregisterUser(this);
  DropTexture2();
  UnlinkUsers();
}

const TCollectionItemClass& TGLLibMaterial::StaticClass() {
  static const TCollectionItemClass info("TGLLibMaterial", &TGLAbstractLibMaterial::StaticClass(),
                                         &TCollectionItemClass::Construct<TGLLibMaterial>);
  return info;
}

void TGLLibMaterial::SetMaterial(TGLMaterial* value) { FMaterial->Assign(value); }

void TGLLibMaterial::SetTextureOffset(const TVector4f& value) {
  FTextureOffset->SetAsVector(value);
  CalculateTextureMatrix();
}

void TGLLibMaterial::SetTextureScale(const TVector4f& value) {
  FTextureScale->SetAsVector(value);
  CalculateTextureMatrix();
}

void TGLLibMaterial::SetTextureRotate(float value) {
  if (value == FTextureRotate) return;
  FTextureRotate = value;
  CalculateTextureMatrix();
}

void TGLLibMaterial::SetTexture2Name(const QString& value) {
  if (value == FTexture2Name) return;
  // Unregisters first: if the old item were resolved again later, registering there a second time
  // would raise.
  if (libMatTexture2) libMatTexture2->UnregisterUser(this);
  libMatTexture2 = nullptr;
  // Only the name is kept; ResolveTexture2 looks the item up on first use, so the named item may
  // be added to the collection afterwards.
  FTexture2Name = value;
  NotifyUsers();
}

void TGLLibMaterial::SetShader(TGLShader* value) {
  if (value == FShader) return;
  if (FShader) FShader->UnRegisterUser(this);
  FShader = value;
  if (FShader) FShader->RegisterUser(this);
  NotifyUsers();
}

// The offset, scale and rotation are left as they are. The given matrix lasts until one of them
// changes, since CalculateTextureMatrix then overwrites it and clears the override flag.
void TGLLibMaterial::SetTextureMatrix(const TMatrix4f& value) {
  FTextureMatrix = value;
  FTextureMatrixIsIdentity = IsIdentity(value);
  FTextureOverride = true;
  NotifyUsers();
}

void TGLLibMaterial::CalculateTextureMatrix() {
  const TVector4f& offset = FTextureOffset->AsVector();
  const TVector4f& scale = FTextureScale->AsVector();
  const TVector4f zero{{{0, 0, 0, 0}}};
  const TVector4f unit{{{1, 1, 1, 0}}};
  // The limit is far below any meaningful angle, so in effect this asks whether the rotation is
  // nonzero. StoredProperties uses the same limit, so an angle ignored here is not listed there
  // either.
  const bool rotated = std::fabs(FTextureRotate) > 1e-40f;
  // All four components take part, so W has to be 0 in both vectors for the identity case.
  if (std::memcmp(&offset, &zero, sizeof zero) == 0 && std::memcmp(&scale, &unit, sizeof unit) == 0 && !rotated) {
    FTextureMatrixIsIdentity = true;
    FTextureMatrix = IdentityHmgMatrix;
  } else {
    FTextureMatrixIsIdentity = false;
    TMatrix4f scaled;
    MakeScalingMatrix(scale, scaled);
    // The offset goes into the fourth vector, OpenGL's translation part. With scale 2, offset 0.5
    // and no rotation, a texture coordinate of 0.25 becomes 0.25*2 + 0.5 = 1.
    scaled.V[3] = TVector4f{{{offset.X, offset.Y, offset.Z, 1}}};
    TMatrix4f rotation;
    MakeRotationMatrixZ(DegreesToRadians(FTextureRotate), rotation);
    MultiplyMatrices(scaled, rotation, FTextureMatrix);
  }
  FTextureOverride = false;
  NotifyUsers();
}

// Material, offset and scale are listed unconditionally, the rest only when they differ from their
// defaults.
QStringList TGLLibMaterial::StoredProperties() const {
  QStringList stored{QStringLiteral("Material"), QStringLiteral("TextureOffset"), QStringLiteral("TextureScale")};
  if (std::fabs(FTextureRotate) > 1e-40f) stored << QStringLiteral("TextureRotate");
  if (!FTexture2Name.isEmpty()) stored << QStringLiteral("Texture2Name");
  if (FShader) stored << QStringLiteral("Shader");
  return stored;
}

void TGLLibMaterial::Loaded() {
  CalculateTextureMatrix();
  FMaterial->Loaded();
}

// Asked by both Apply and UnApply, so the answer must not change between the two. With no
// coordinator, only the multitexture extension decides.
bool TGLLibMaterial::SecondTextureAllowed() const {
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();
  return ThreadGLFunctions().ARB_multitexture && !(coordinator && coordinator->SecondTextureUnitForbidden());
}

TGLLibMaterial* TGLLibMaterial::ResolveTexture2() {
  if (!libMatTexture2 && !FTexture2Name.isEmpty()) {
    auto* items = dynamic_cast<TGLAbstractLibMaterials*>(Collection());
    libMatTexture2 = items ? items->GetLibMaterialByName(FTexture2Name) : nullptr;
    // Registering makes the other item clear this link when it is destroyed. An unknown name is
    // erased, so the search is not repeated at each Apply.
    if (libMatTexture2) libMatTexture2->RegisterUser(this);
    else FTexture2Name.clear();
  }
  return libMatTexture2;
}

// The shader style sets the order: a high-level shader goes before the material, a low-level one
// after it, and a replacing one stands in for it entirely. Each way out must close the
// coordinator's update block.
void TGLLibMaterial::Apply(TRenderContextInfo& rci) {
  TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator();
  coordinator->BeginUpdate();
  if (FShader) {
    switch (FShader->ShaderStyle()) {
      case ssHighLevel:
        FShader->Apply(rci, this);
        break;
      case ssReplace:
        FShader->Apply(rci, this);
        coordinator->EndUpdate();
        return;
      case ssLowLevel:
        break;
    }
  } else {
    // A program left bound by an earlier material would otherwise take the place of the
    // fixed-function pipeline.
    rci.GLStates->SetCurrentProgram(0);
  }

  TGLLibMaterial* second = nullptr;
  if (!FTexture2Name.isEmpty() && SecondTextureAllowed()) {
    second = ResolveTexture2();
    // HasTexture is asked first because Texture() creates a missing texture. Only the local
    // pointer is cleared, so the link stays and the second texture returns once it is enabled.
    if (second && !(second->Material().HasTexture() && second->Material().Texture().Enabled())) second = nullptr;
  }

  if (!FTextureMatrixIsIdentity) rci.GLStates->SetGLTextureMatrix(FTextureMatrix);
  FMaterial->Apply(rci);
  if (second) {
    TGLTexture& secondTexture = second->Material().Texture();
    secondTexture.ApplyAsTexture2(rci, second->FTextureMatrixIsIdentity ? nullptr : &second->FTextureMatrix);
    // The geometry's texture coordinates go to the units that read them, meaning those in tmmUser
    // mode. Own texture user-mapped and second generated gives main, the reverse gives second, and
    // both user-mapped gives dual. If neither reads them, main is chosen; a missing or disabled
    // own texture counts as not reading them.
    const bool ownUserMapped =
        FMaterial->HasTexture() && FMaterial->Texture().Enabled() && FMaterial->Texture().MappingMode() == tmmUser;
    const bool secondGenerates = secondTexture.MappingMode() != tmmUser;
    if (!ownUserMapped) {
      if (secondGenerates) coordinator->MapTexCoordToMain();
      else coordinator->MapTexCoordToSecond();
    } else if (secondGenerates) {
      coordinator->MapTexCoordToMain();
    } else {
      coordinator->MapTexCoordToDual();
    }
  }

  // Applied last, so the shader finds the material and both textures already set up.
  if (FShader && FShader->ShaderStyle() == ssLowLevel) FShader->Apply(rci, this);
  coordinator->EndUpdate();
}

bool TGLLibMaterial::UnApply(TRenderContextInfo& rci) {
  bool result = false;
  if (FShader) {
    if (FShader->ShaderStyle() == ssLowLevel) result = FShader->UnApply(rci);
    else if (FShader->ShaderStyle() == ssReplace) return FShader->UnApply(rci);
  }
  // A low-level shader that wants another pass returns here, before anything is taken down, so the
  // material and textures remain in place for that pass.
  if (result) return true;

  if (libMatTexture2 && SecondTextureAllowed()) {
    libMatTexture2->Material().Texture().UnApplyAsTexture2(rci, !libMatTexture2->FTextureMatrixIsIdentity);
    // Returns the coordinates to the main unit, so the second or dual mapping does not carry over
    // to whatever is drawn next.
    ThreadMultitextureCoordinator()->MapTexCoordToMain();
  }
  FMaterial->UnApply(rci);
  if (FMaterial->HasTexture() && FMaterial->Texture().Enabled() && !FTextureMatrixIsIdentity)
    rci.GLStates->ResetGLTextureMatrix();
  // A high-level shader was applied before the material, so it is taken down after it.
  if (FShader && FShader->ShaderStyle() == ssHighLevel) result = FShader->UnApply(rci);
  return result;
}

void TGLLibMaterial::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGLLibMaterial*>(Source)) {
    FMaterial->Assign(source->FMaterial.get());
    FTextureOffset->SetAsVector(source->FTextureOffset->AsVector());
    FTextureScale->SetAsVector(source->FTextureScale->AsVector());
    FTextureRotate = source->FTextureRotate;
    // Follows the coordinates and rotation because recalculating from them would overwrite a
    // matrix set by hand. SetTextureMatrix also turns the override flag on, so the next line puts
    // back the source's value.
    SetTextureMatrix(source->FTextureMatrix);
    FTextureOverride = source->FTextureOverride;
    if (libMatTexture2) libMatTexture2->UnregisterUser(this);
    libMatTexture2 = nullptr;
    // Only the name is copied, not the pointer: the copy may sit in another collection and must
    // find the item of that name there.
    FTexture2Name = source->FTexture2Name;
    // The copy joins the shader's users, so that a freed shader leaves it too.
    if (FShader != source->FShader) {
      if (FShader) FShader->UnRegisterUser(this);
      FShader = source->FShader;
      if (FShader) FShader->RegisterUser(this);
    }
  }
  TGLAbstractLibMaterial::Assign(Source);
}

void TGLLibMaterial::DestroyHandles() {
  FMaterial->DestroyHandles();
  if (libMatTexture2) libMatTexture2->Material().DestroyHandles();
}

// ---------------------------------------------------------------- collections

const TClassInfo& TGLAbstractLibMaterials::StaticClass() {
  static const TClassInfo info("TGLAbstractLibMaterials", &TOwnedCollection::StaticClass());
  return info;
}

TGLAbstractLibMaterial* TGLAbstractLibMaterials::GetMaterial(const QString& AName) const {
  const uint32_t hash = ComputeNameHashKey(AName);
  for (int i = 0; i < Count(); ++i) {
    TGLAbstractLibMaterial* item = Items(i);
    if (item->NameHashKey() == hash && item->Name() == AName) return item;
  }
  return nullptr;
}

TGLLibMaterial* TGLAbstractLibMaterials::GetLibMaterialByName(const QString& AName) const {
  // Also null when the name belongs to an item of another kind.
  return dynamic_cast<TGLLibMaterial*>(GetMaterial(AName));
}

QString TGLAbstractLibMaterials::MakeUniqueName(const QString& nameRoot) const {
  if (!GetMaterial(nameRoot)) return nameRoot;
  // The number is appended to the whole root: with "Stone" and "Stone1" present, asking for
  // "Stone" gives "Stone2", while asking for "Stone1" gives "Stone11".
  for (int i = 1;; ++i) {
    const QString name = nameRoot + QString::number(i);
    if (!GetMaterial(name)) return name;
  }
}

void TGLAbstractLibMaterials::Loaded() {
  for (int i = 0; i < Count(); ++i) Items(i)->Loaded();
}

// Both lists are emptied first and filled in step, so the same index means the same item in each.
void TGLAbstractLibMaterials::SetNamesToTStrings(QStringList& names,
                                                 std::vector<TGLAbstractLibMaterial*>* items) const {
  names.clear();
  if (items) items->clear();
  for (int i = 0; i < Count(); ++i) {
    names << Items(i)->Name();
    if (items) items->push_back(Items(i));
  }
}

TGLAbstractMaterialLibrary* TGLAbstractLibMaterials::MaterialLibrary() const {
  return dynamic_cast<TGLAbstractMaterialLibrary*>(GetOwner());
}

TGLLibMaterials::TGLLibMaterials(TObject* AOwner) : TGLAbstractLibMaterials(AOwner, TGLLibMaterial::StaticClass()) {}

const TClassInfo& TGLLibMaterials::StaticClass() {
  static const TClassInfo info("TGLLibMaterials", &TGLAbstractLibMaterials::StaticClass());
  return info;
}

int TGLLibMaterials::IndexOf(const TGLLibMaterial* item) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i) == item) return i;
  return -1;
}

int TGLLibMaterials::GetTextureIndex(const TGLTexture* texture) const {
  for (int i = 0; i < Count(); ++i)
    if (&Items(i)->Material().Texture() == texture) return i;
  return -1;
}

int TGLLibMaterials::GetMaterialIndex(const TGLMaterial* material) const {
  for (int i = 0; i < Count(); ++i)
    if (&Items(i)->Material() == material) return i;
  return -1;
}

QString TGLLibMaterials::GetNameOfTexture(const TGLTexture* texture) const {
  // Returns before the search, which would otherwise create a texture for each item that has none.
  if (!texture) return QString();
  const int index = GetTextureIndex(texture);
  return index >= 0 ? Items(index)->Name() : QString();
}

QString TGLLibMaterials::GetNameOfLibMaterial(const TGLLibMaterial* material) const {
  if (!material) return QString();
  const int index = IndexOf(material);
  return index >= 0 ? Items(index)->Name() : QString();
}

void TGLLibMaterials::PrepareBuildList() {
  for (int i = 0; i < Count(); ++i) Items(i)->PrepareBuildList();
}

void TGLLibMaterials::DestroyHandles() {
  for (int i = 0; i < Count(); ++i) Items(i)->DestroyHandles();
}

void TGLLibMaterials::DeleteUnusedMaterials() {
  BeginUpdate();
  bool freed = true;
  // Freeing one item can leave another without users. If A, at index 0, has B, at index 1, as its
  // resolved second texture and nobody uses A, the first pass skips B and frees A, and the second
  // frees B.
  while (freed) {
    freed = false;
    for (int i = Count() - 1; i >= 0; --i) {
      // The index is checked again in case a deletion shortened the list by more than one item.
      if (i >= Count() || Items(i)->IsUsed()) continue;
      Delete(i);
      freed = true;
    }
  }
  EndUpdate();
}

// ------------------------------------------------------------------ libraries

const TGLMaterialLibraryClass& TGLAbstractMaterialLibrary::StaticClass() {
  static const TGLMaterialLibraryClass info("TGLAbstractMaterialLibrary", nullptr, nullptr);
  return info;
}

TGLAbstractMaterialLibrary::~TGLAbstractMaterialLibrary() {
  // Moved out first so that the loop runs over a list nothing else can reach; the pointers are
  // then cleared directly, with no call to RemoveReferrer.
  const std::vector<TGLMaterial*> referrers = std::move(FReferrers);
  FReferrers.clear();
  for (TGLMaterial* material : referrers) material->FMaterialLibrary = nullptr;
}

void TGLAbstractMaterialLibrary::RemoveReferrer(TGLMaterial* material) {
  FReferrers.erase(std::remove(FReferrers.begin(), FReferrers.end(), material), FReferrers.end());
}

void TGLAbstractMaterialLibrary::BeforeDestruction() {
  if (FLastAppliedMaterial) RaiseAssertion("Unbalanced material application", kMaterialUnitName, __LINE__);
}

void TGLAbstractMaterialLibrary::SetTexturePaths(const QString& value) {
  FTexturePathList.clear();
  FTexturePaths = value;
  if (value.isEmpty()) return;
  // " tex ;;maps" yields two entries, "tex" and "maps", each ending in a path delimiter so that
  // DoOnTextureNeeded can simply append the file name. FTexturePaths keeps the text as given.
  for (const QString& piece : value.split(u';')) {
    const QString path = piece.trimmed();
    if (!path.isEmpty()) FTexturePathList << IncludeTrailingPathDelimiter(path);
  }
}

bool TGLAbstractMaterialLibrary::ApplyMaterial(const QString& AName, TRenderContextInfo& rci) {
  // An unknown name also forgets the previous item, so a following UnApplyMaterial returns false
  // and does nothing.
  FLastAppliedMaterial = FMaterials->GetMaterial(AName);
  if (!FLastAppliedMaterial) return false;
  FLastAppliedMaterial->Apply(rci);
  return true;
}

bool TGLAbstractMaterialLibrary::UnApplyMaterial(TRenderContextInfo& rci) {
  if (!FLastAppliedMaterial) return false;
  const bool again = FLastAppliedMaterial->UnApply(rci);
  // The item is kept while it asks for more passes, so the next call reaches the same one.
  if (!again) FLastAppliedMaterial = nullptr;
  return again;
}

void TGLAbstractMaterialLibrary::Loaded() { FMaterials->Loaded(); }

TGLMaterialLibrary::TGLMaterialLibrary(TComponent* AOwner) : TGLAbstractMaterialLibrary(AOwner) {
  FMaterials = std::make_unique<TGLLibMaterials>(this);
}

TGLMaterialLibrary::~TGLMaterialLibrary() {
  // The items unlink their users while the library is still whole.
  FLastAppliedMaterial = nullptr;
  FMaterials->Clear();
}

const TGLMaterialLibraryClass& TGLMaterialLibrary::StaticClass() {
  static const TGLMaterialLibraryClass info("TGLMaterialLibrary", &TGLAbstractMaterialLibrary::StaticClass(),
                                            &TGLMaterialLibraryClass::Construct<TGLMaterialLibrary>);
  return info;
}

void TGLMaterialLibrary::SetMaterials(TGLLibMaterials* value) { FMaterials->Assign(value); }

void TGLMaterialLibrary::DoOnTextureNeeded(TObject* Sender, QString& textureFileName) {
  // The handler may rewrite the name, and the search below works with the rewritten one.
  if (OnTextureNeeded) OnTextureNeeded(Sender, textureFileName);
  // Names with a drive or from the root are not searched for.
  if (textureFileName.contains(u':') || textureFileName.startsWith(u'\\') || textureFileName.startsWith(u'/')) return;
  // Paths are tried in the order given and the first hit wins: with "a/" and "b/", "x.bmp" is
  // looked for as a/x.bmp, then b/x.bmp. Without a hit the name is left unchanged.
  for (const QString& path : FTexturePathList) {
    const QString candidate = path + textureFileName;
    if (FileStreamExists(candidate) || QFileInfo::exists(candidate)) {
      textureFileName = candidate;
      return;
    }
  }
}

TGLLibMaterial* TGLMaterialLibrary::LibMaterialByName(const QString& AName) const {
  return Materials().GetLibMaterialByName(AName);
}

TGLTexture* TGLMaterialLibrary::TextureByName(const QString& LibMatName) const {
  // The leading colons are needed: a plain TextureByName would find this member and not the free
  // function.
  return ::TextureByName(this, LibMatName);
}

// A missing library gives null here, whereas the free TextureByName raises for it.
TGLLibMaterial* LibMaterialByName(const TGLMaterialLibrary* library, const QString& AName) {
  return library ? library->LibMaterialByName(AName) : nullptr;
}

TGLTexture* TextureByName(const TGLMaterialLibrary* library, const QString& LibMatName) {
  if (!library) throw ETexture(QStringLiteral("Error: Material Library not defined!"));
  if (LibMatName.isEmpty()) return nullptr;
  TGLLibMaterial* item = library->LibMaterialByName(LibMatName);
  if (!item)
    throw ETexture(QStringLiteral("Error: Material \"%1\" not found in current Material Library!").arg(LibMatName));
  return &item->Material().Texture();
}

namespace {

// Shared by both AddTextureMaterial overloads so that their textures start alike: enabled,
// smoothly filtered across mipmaps and multiplied with the surface colour.
void PrepareTextureMaterial(TGLTexture& texture) {
  texture.SetMinFilter(miLinearMipmapLinear);
  texture.SetMagFilter(maLinear);
  texture.SetTextureMode(tmModulate);
  texture.SetDisabled(false);
}

}  // namespace

TGLLibMaterial* TGLMaterialLibrary::AddTextureMaterial(const QString& materialName, const QString& fileName,
                                                       bool persistent) {
  TGLLibMaterial* item = Materials().Add();
  // SetName may add a number, so adding "Stone" twice returns a second item named "Stone1"; use
  // the returned item, not the requested name.
  item->SetName(materialName);
  TGLTexture& texture = item->Material().Texture();
  PrepareTextureMaterial(texture);
  if (persistent) {
    // Comparing addresses works because each class has a single static class object.
    if (&texture.Image()->ClassType() != &TGLPersistentImage::StaticClass()) {
      // This image ends with its block, so the loading below goes through texture.Image() and not
      // through it.
      TGLPersistentImage image(nullptr);
      texture.SetImage(&image);
    }
    if (!fileName.isEmpty()) texture.Image()->LoadFromFile(fileName);
  } else {
    TGLPicFileImage image(nullptr);
    texture.SetImage(&image);
    // Only the file name is stored here, whereas the persistent branch loads the picture at once.
    // The cast relies on SetImage having installed an image of the class passed to it.
    static_cast<TGLPicFileImage*>(texture.Image())->SetPictureFileName(fileName);
  }
  return item;
}

TGLLibMaterial* TGLMaterialLibrary::AddTextureMaterial(const QString& materialName, TGraphic* graphic) {
  TGLLibMaterial* item = Materials().Add();
  item->SetName(materialName);
  TGLTexture& texture = item->Material().Texture();
  PrepareTextureMaterial(texture);
  texture.Assign(graphic);
  return item;
}

void TGLMaterialLibrary::SaveToFile(const QString& fileName) {
  // Goes through the virtual SaveToStream, so a derived library's own format serves files too.
  WriteFileReplacing(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TGLMaterialLibrary::LoadFromFile(const QString& fileName) {
  std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, 0);
  LoadFromStream(*stream);
}

void TGLMaterialLibrary::AddMaterialsFromStream(TStream& aStream) {
  // The flag is held for this one load and cleared even if reading raises; left set, it would also
  // affect the next plain LoadFromStream.
  TFlagScope adding(FDoNotClearMaterialsOnLoad);
  LoadFromStream(aStream);
}

void TGLMaterialLibrary::AddMaterialsFromFile(const QString& fileName) {
  std::unique_ptr<TStream> stream = OpenDataFileStream(fileName, 0);
  AddMaterialsFromStream(*stream);
}

void MaterialUnitInitialization() {
  RegisterClass(TGLMaterialLibrary::StaticClass());
  RegisterClass(TGLMaterial::StaticClass());
  RegisterClass(TGLShader::StaticClass());
}
