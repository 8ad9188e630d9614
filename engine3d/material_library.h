#pragma once
// Material libraries: named library materials that plain materials link to.
//
//   TGLShader                 a component that takes over or adds to the
//                             application of library materials (only the
//                             base exists; its hooks do nothing)
//   TGLAbstractLibMaterial    a named collection item with a list of users it
//                             tells of its changes
//   TGLLibMaterial            a material with a texture matrix (offset, scale,
//                             rotation), an optional second texture taken from
//                             another library material, and an optional shader
//   TGLAbstractLibMaterials / TGLLibMaterials   the items of a library
//   TGLAbstractMaterialLibrary / TGLMaterialLibrary   the component: lookup,
//                             texture search paths, saving and loading
//
// Names: the hash is the name's length doubled once per character with the
// low byte of each character added (32 bits, wrapping); lookup takes the first
// item of equal hash and exactly equal name. New items are "LibMaterial",
// "LibMaterial1", ...
//
// Library stream (SaveToStream / LoadFromStream, the engine's binary filers):
// version 4 is written, versions 0 to 4 are read. Pictures travel as complete
// BMP files in the writer's 8-bit strings. Reading builds every item aside
// and changes the library only once the whole stream has been read: a bad
// version, a cut stream, a wrong tag, a count the stream cannot hold or a
// picture that is not a BMP raise and leave the library as it was.
//
// Ownership: the collection owns its library materials, a library material
// its material; users, shaders and the second texture's item are not owned
// and unlink themselves when they go.
//
// Threads: user-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/material.h"
#include "engine3d/texture.h"
#include "engine3d/vector_types.h"
#include "platform/rtl/streams.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

struct TRenderContextInfo;
class TGLLibMaterial;
class TGLAbstractMaterialLibrary;
class TGraphic;

enum TGLShaderStyle : uint8_t { ssHighLevel, ssLowLevel, ssReplace };
enum TGLShaderFailedInitAction : uint8_t {
  fiaSilentDisable,
  fiaRaiseStandardException,
  fiaRaiseHandledException,
  fiaReRaiseException
};

class EGLShaderException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TGLShader;
using TGLShaderClass = TClassOf<TGLShader, TComponent*>;

class TGLShader : public TGLUpdateAbleComponent {
public:
  explicit TGLShader(TComponent* AOwner);
  // Releases the marker, finalizes, and leaves every library material using it.
  ~TGLShader() override;
  static const TGLShaderClass& StaticClass();
  virtual const TGLShaderClass& ClassType() const { return StaticClass(); }
  QString ClassName() const { return ClassType().ClassName(); }

  bool Enabled() const { return FEnabled; }
  // EAssertionFailed "Shader is active." while applied; a change notifies.
  void SetEnabled(bool value);
  TGLShaderStyle ShaderStyle() const { return FShaderStyle; }
  void SetShaderStyle(TGLShaderStyle value) { FShaderStyle = value; }
  TGLShaderFailedInitAction FailedInitAction() const { return FFailedInitAction; }
  void SetFailedInitAction(TGLShaderFailedInitAction value) { FFailedInitAction = value; }
  bool ShaderActive() const { return FShaderActive; }

  // EAssertionFailed "Unbalanced shader application." while active.
  void Apply(TRenderContextInfo& rci, TObject* Sender);
  // True: another pass. The same assertion when not active.
  bool UnApply(TRenderContextInfo& rci);

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  // The users (last first) tell their users; the marker is marked changed and
  // the shader finalized.
  void NotifyChange(TObject* Sender) override;
  // ShaderStyle, FailedInitAction and Enabled.
  void Assign(const TGLShader& Source);

  virtual bool ShaderSupported() { return true; }
  // "Your hardware/driver doesn't support shader "<name>"!" (the class name
  // for an unnamed shader).
  virtual QString NotSupportedMessage() const;

  const std::vector<TGLLibMaterial*>& LibMatUsers() const { return FLibMatUsers; }
  void RegisterUser(TGLLibMaterial* libMat);
  void UnRegisterUser(TGLLibMaterial* libMat);

protected:
  virtual void DoInitialize(TRenderContextInfo& /*rci*/, TObject* /*Sender*/) {}
  virtual void DoFinalize() {}
  virtual void DoApply(TRenderContextInfo& /*rci*/, TObject* /*Sender*/) {}
  virtual bool DoUnApply(TRenderContextInfo& /*rci*/) { return false; }
  // By FailedInitAction: nothing, raise EGLShaderException, raise it and log
  // it at once, or raise it with message (NotSupportedMessage when empty).
  virtual void ReportInitFailure(const QString& message);

private:
  void InitializeShader(TRenderContextInfo& rci, TObject* Sender) { DoInitialize(rci, Sender); }
  void FinalizeShader() { DoFinalize(); }

  bool FEnabled = true;
  std::vector<TGLLibMaterial*> FLibMatUsers;
  std::unique_ptr<TGLVirtualHandle> FVirtualHandle;
  TGLShaderStyle FShaderStyle = ssLowLevel;
  int32_t FUpdateCount = 0;
  bool FShaderActive = false;
  TGLShaderFailedInitAction FFailedInitAction = fiaRaiseStandardException;
};

// The name hash: length, then h := 2h + low byte of each character.
uint32_t ComputeNameHashKey(const QString& name);

class TGLAbstractLibMaterial : public TCollectionItem, public IGLNotifyAble, public IGLMaterialLibrarySupported {
public:
  explicit TGLAbstractLibMaterial(TCollection* ACollection);
  // Unlinks every user.
  ~TGLAbstractLibMaterial() override;
  static const TCollectionItemClass& StaticClass();
  const TCollectionItemClass& ClassType() const override { return StaticClass(); }

  const QString& Name() const { return FName; }
  void SetName(const QString& value);
  uint32_t NameHashKey() const { return FNameHashKey; }
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t value) { FTag = value; }
  QString DisplayName() const override { return FName; }
  // The library owning the collection, or null.
  TGLAbstractMaterialLibrary* MaterialLibrary() const;
  TGLAbstractMaterialLibrary* GetMaterialLibrary() const override { return MaterialLibrary(); }

  // Registering a user twice fails the assertion "Assertion failure".
  void RegisterUser(TGLUpdateAbleObject* obj) { AddUser(obj); }
  void RegisterUser(TGLUpdateAbleComponent* comp) { AddUser(comp); }
  void RegisterUser(TGLAbstractLibMaterial* libMaterial) { AddUser(libMaterial); }
  void UnregisterUser(TObject* user);
  bool IsUsed() const { return !FUserList.empty(); }
  const std::vector<TObject*>& Users() const { return FUserList; }

  // Every user in order: objects and components NotifyChange(this), library
  // materials NotifyUsers; guarded against re-entrance.
  void NotifyUsers();
  // The same with NotifyTexMapChange where a user can hear it.
  void NotifyUsersOfTexMapChange();

  virtual void Loaded() {}
  virtual void Apply(TRenderContextInfo& rci) = 0;
  virtual bool UnApply(TRenderContextInfo& rci) = 0;
  virtual bool Blended() const { return false; }
  void NotifyChange(TObject* /*Sender*/) override { NotifyUsers(); }

  // The name: MakeUniqueName of the source's.
  void Assign(TPersistent* Source) override;

protected:
  // Unlinks the users (called by the most derived destructor first).
  void UnlinkUsers();

private:
  void AddUser(TObject* user);

  std::vector<TObject*> FUserList;
  QString FName;
  uint32_t FNameHashKey = 0;
  int32_t FTag = 0;
  bool FNotifying = false;
};

class TGLLibMaterial : public TGLAbstractLibMaterial, public IGLTextureNotifyAble {
public:
  explicit TGLLibMaterial(TCollection* ACollection);
  ~TGLLibMaterial() override;
  static const TCollectionItemClass& StaticClass();
  const TCollectionItemClass& ClassType() const override { return StaticClass(); }

  TGLMaterial& Material() const { return *FMaterial; }
  void SetMaterial(TGLMaterial* value);
  TGLCoordinates3& TextureOffset() const { return *FTextureOffset; }
  void SetTextureOffset(const TVector4f& value);
  TGLCoordinates3& TextureScale() const { return *FTextureScale; }
  void SetTextureScale(const TVector4f& value);
  float TextureRotate() const { return FTextureRotate; }
  void SetTextureRotate(float value);
  const QString& Texture2Name() const { return FTexture2Name; }
  void SetTexture2Name(const QString& value);
  TGLShader* Shader() const { return FShader; }
  void SetShader(TGLShader* value);
  const TMatrix4f& TextureMatrix() const { return FTextureMatrix; }
  // Stored as given; the identity flag by a byte comparison.
  void SetTextureMatrix(const TMatrix4f& value);
  bool TextureMatrixIsIdentity() const { return FTextureMatrixIsIdentity; }
  bool TextureOverride() const { return FTextureOverride; }
  // The second texture's library material once resolved.
  TGLLibMaterial* Texture2LibMaterial() const { return libMatTexture2; }
  QStringList StoredProperties() const;

  void Loaded() override;
  void Apply(TRenderContextInfo& rci) override;
  bool UnApply(TRenderContextInfo& rci) override;
  bool Blended() const override { return FMaterial->Blended(); }
  void NotifyChange(TObject* Sender) override { TGLAbstractLibMaterial::NotifyChange(Sender); }
  void NotifyTexMapChange(TObject* /*Sender*/) override { NotifyUsersOfTexMapChange(); }
  void Assign(TPersistent* Source) override;
  void PrepareBuildList() { FMaterial->PrepareBuildList(); }

private:
  friend class TGLShader;
  friend class TGLAbstractLibMaterial;
  void CalculateTextureMatrix();
  void DestroyHandles();
  // The second texture's item, resolved by name on first use.
  TGLLibMaterial* ResolveTexture2();
  bool SecondTextureAllowed() const;
  void DropTexture2() {
    libMatTexture2 = nullptr;
    FTexture2Name.clear();
  }
  friend class TGLLibMaterials;

  std::unique_ptr<TGLMaterial> FMaterial;
  std::unique_ptr<TGLCoordinates3> FTextureOffset, FTextureScale;
  float FTextureRotate = 0;
  bool FTextureMatrixIsIdentity = true;
  bool FTextureOverride = false;
  TMatrix4f FTextureMatrix = IdentityHmgMatrix;
  QString FTexture2Name;
  TGLShader* FShader = nullptr;
  TGLLibMaterial* libMatTexture2 = nullptr;
};

class TGLAbstractLibMaterials : public TOwnedCollection {
public:
  TGLAbstractLibMaterials(TObject* AOwner, const TCollectionItemClass& ItemClass)
      : TOwnedCollection(AOwner, ItemClass) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TGLAbstractLibMaterial* Items(int index) const {
    return static_cast<TGLAbstractLibMaterial*>(TOwnedCollection::Items(index));
  }
  // The first item of equal hash and name, or null.
  TGLAbstractLibMaterial* GetMaterial(const QString& AName) const;
  TGLLibMaterial* GetLibMaterialByName(const QString& AName) const;
  // root when free, else root1, root2, ...
  virtual QString MakeUniqueName(const QString& nameRoot) const;
  void Loaded();
  // Every name with its item.
  void SetNamesToTStrings(QStringList& names, std::vector<TGLAbstractLibMaterial*>* items = nullptr) const;
  TGLAbstractMaterialLibrary* MaterialLibrary() const;
};

class TGLLibMaterials : public TGLAbstractLibMaterials {
public:
  explicit TGLLibMaterials(TObject* AOwner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TGLLibMaterial* Items(int index) const { return static_cast<TGLLibMaterial*>(TOwnedCollection::Items(index)); }
  TGLLibMaterial* Add() { return static_cast<TGLLibMaterial*>(TOwnedCollection::Add()); }
  TGLLibMaterial* FindItemID(int ID) const { return dynamic_cast<TGLLibMaterial*>(TOwnedCollection::FindItemID(ID)); }
  int IndexOf(const TGLLibMaterial* item) const;
  // Creates each item's texture as it looks; -1 when none holds it.
  int GetTextureIndex(const TGLTexture* texture) const;
  int GetMaterialIndex(const TGLMaterial* material) const;
  QString GetNameOfTexture(const TGLTexture* texture) const;
  QString GetNameOfLibMaterial(const TGLLibMaterial* material) const;
  void PrepareBuildList();
  void DestroyHandles();
  // Frees items without users, last to first, until a pass frees none.
  void DeleteUnusedMaterials();
};

using TGLMaterialLibraryClass = TClassOf<TGLAbstractMaterialLibrary, TComponent*>;

class TGLAbstractMaterialLibrary : public TGLCadenceAbleComponent {
public:
  explicit TGLAbstractMaterialLibrary(TComponent* AOwner) : TGLCadenceAbleComponent(AOwner) {}
  // Materials that still name this library lose it.
  ~TGLAbstractMaterialLibrary() override;
  // EAssertionFailed "Unbalanced material application" while a material is applied.
  void BeforeDestruction() override;
  static const TGLMaterialLibraryClass& StaticClass();
  virtual const TGLMaterialLibraryClass& ClassType() const { return StaticClass(); }
  QString ClassName() const { return ClassType().ClassName(); }

  TGLAbstractLibMaterials& AbstractMaterials() const { return *FMaterials; }
  const QString& TexturePaths() const { return FTexturePaths; }
  void SetTexturePaths(const QString& value);
  const QStringList& TexturePathList() const { return FTexturePathList; }

  // Found: applied and remembered as the last applied.
  virtual bool ApplyMaterial(const QString& AName, TRenderContextInfo& rci);
  virtual bool UnApplyMaterial(TRenderContextInfo& rci);
  TGLAbstractLibMaterial* LastAppliedMaterial() const { return FLastAppliedMaterial; }
  void SetNamesToTStrings(QStringList& names) const { FMaterials->SetNamesToTStrings(names); }
  virtual void Loaded();

protected:
  friend class TGLAbstractLibMaterial;
  friend class TGLMaterial;
  void AddReferrer(TGLMaterial* material) { FReferrers.push_back(material); }
  void RemoveReferrer(TGLMaterial* material);
  std::unique_ptr<TGLAbstractLibMaterials> FMaterials;
  // Every material whose MaterialLibrary is this one (not owned).
  std::vector<TGLMaterial*> FReferrers;
  TGLAbstractLibMaterial* FLastAppliedMaterial = nullptr;
  QString FTexturePaths;
  QStringList FTexturePathList;
};

class TGLMaterialLibrary : public TGLAbstractMaterialLibrary {
public:
  explicit TGLMaterialLibrary(TComponent* AOwner);
  ~TGLMaterialLibrary() override;
  static const TGLMaterialLibraryClass& StaticClass();
  const TGLMaterialLibraryClass& ClassType() const override { return StaticClass(); }

  TGLLibMaterials& Materials() const { return static_cast<TGLLibMaterials&>(*FMaterials); }
  void SetMaterials(TGLLibMaterials* value);
  bool StoreMaterials() const { return Materials().Count() > 0; }
  // Runs first when a library material's texture looks for a file.
  TTextureNeededEvent OnTextureNeeded;
  // The resolver every library material's texture uses.
  void DoOnTextureNeeded(TObject* Sender, QString& textureFileName);

  TGLLibMaterial* LibMaterialByName(const QString& AName) const;
  TGLTexture* TextureByName(const QString& LibMatName) const;
  QString GetNameOfTexture(const TGLTexture* texture) const { return Materials().GetNameOfTexture(texture); }
  QString GetNameOfLibMaterial(const TGLLibMaterial* libMat) const { return Materials().GetNameOfLibMaterial(libMat); }

  TGLLibMaterial* AddTextureMaterial(const QString& materialName, const QString& fileName, bool persistent = true);
  TGLLibMaterial* AddTextureMaterial(const QString& materialName, TGraphic* graphic);

  virtual void SaveToStream(TStream& aStream);
  virtual void LoadFromStream(TStream& aStream);
  void AddMaterialsFromStream(TStream& aStream);
  void SaveToFile(const QString& fileName);
  void LoadFromFile(const QString& fileName);
  void AddMaterialsFromFile(const QString& fileName);

private:
  bool FDoNotClearMaterialsOnLoad = false;
};

// TGLMaterialLibrary::LibMaterialByName of a library that may be null.
TGLLibMaterial* LibMaterialByName(const TGLMaterialLibrary* library, const QString& AName);
// TextureByName of a library that may be null: ETexture "Error: Material Library
// not defined!" for null, "Error: Material "<name>" not found in current Material
// Library!" for an unknown name, null for an empty one.
TGLTexture* TextureByName(const TGLMaterialLibrary* library, const QString& LibMatName);

// Start-up step 16: registers TGLMaterialLibrary, TGLMaterial and TGLShader.
void MaterialUnitInitialization();
