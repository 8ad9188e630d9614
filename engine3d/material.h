#pragma once
// TGLMaterial: the appearance of one scene object (front and back colours,
// depth settings, blending mode, options, face culling, polygon mode, a
// texture and a stack of extra textures). The object applies its material
// before drawing and un-applies it after. A material may instead be linked by
// name to a library material (material_library.h), which then does all the
// work.
//
// Apply sends everything through the render context's state cache, so the
// material already in effect sends nothing a second time. Its steps, in order:
//   1 a linked library material applies instead
//   2 colour material off
//   3 polygon mode (front and back); for lines the line stipple off
//   4 moNoLighting or a buffer without lighting: lighting off and the front
//     diffuse colour as the current colour; else lighting on, front colours
//   5 face culling: fcBufferDefault culls as the buffer does and sends the
//     back colours, fcCull culls, fcNoCull does not cull and sends the back
//     colours (back colours always with lighting)
//   6 blending by BlendingMode (unless the pass ignores blending requests):
//       bmOpaque        blend off, alpha test off
//       bmTransparency  blend on (src alpha, 1 - src alpha), alpha > 0
//       bmAdditive      blend on (src alpha, one), alpha > 0
//       bmAlphaTest50   blend off, alpha >= 0.5
//       bmAlphaTest100  blend off, alpha >= 1
//       bmModulate      blend on (dst colour, zero), alpha > 0
//       bmCustom        BlendingParams
//   7 fog off with moIgnoreFog or a buffer without fog, else on
//   8 the texture, or the stack when there is no texture or the stack has an
//     enabled texture on unit 0
//   9 depth properties (unless the pass ignores depth requests)
//
// Linking refuses a chain of library links that would come back to this
// material (or runs 16 steps without ending): the engine log gets
// "Cyclic reference detected in material "<name>"" and the old link stays.
// A linked material is registered as a user of its library material; either
// one going away ends the link on both sides, and a library going away clears
// MaterialLibrary of every material that still names it.
//
// Threads: user-interface thread only.

#include "engine3d/base_classes.h"
#include "engine3d/material_properties.h"
#include "engine3d/texture.h"
#include "platform/ui/enum_set.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

struct TRenderContextInfo;
class TGLAbstractLibMaterial;
class TGLAbstractMaterialLibrary;
class TGLLibMaterial;

enum TBlendingMode : uint8_t {
  bmOpaque,
  bmTransparency,
  bmAdditive,
  bmAlphaTest50,
  bmAlphaTest100,
  bmModulate,
  bmCustom
};
enum TMaterialOption : uint8_t { moIgnoreFog, moNoLighting };
using TMaterialOptions = TEnumSet<TMaterialOption>;
enum TFaceCulling : uint8_t { fcBufferDefault, fcCull, fcNoCull };

// An object that belongs to a material library (materials, library materials).
class IGLMaterialLibrarySupported {
public:
  virtual TGLAbstractMaterialLibrary* GetMaterialLibrary() const = 0;

protected:
  ~IGLMaterialLibrarySupported() = default;
};

class TGLMaterial : public TGLUpdateAbleObject, public IGLTextureNotifyAble, public IGLMaterialLibrarySupported {
public:
  explicit TGLMaterial(TObject* AOwner);
  // Leaves the library material it is linked to.
  ~TGLMaterial() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // ---- Published properties, in their order ----
  // Created on first read.
  TGLFaceProperties& BackProperties();
  void SetBackProperties(TGLFaceProperties* value);
  TGLFaceProperties& FrontProperties() const { return *FFrontProperties; }
  void SetFrontProperties(TGLFaceProperties* value);
  TGLDepthProperties& DepthProperties() const { return *FDepthProperties; }
  void SetDepthProperties(TGLDepthProperties* value);
  TBlendingMode BlendingMode() const { return FBlendingMode; }
  void SetBlendingMode(TBlendingMode value);
  TGLBlendingParameters& BlendingParams() const { return *FBlendingParams; }
  void SetBlendingParams(TGLBlendingParameters* value);
  TMaterialOptions MaterialOptions() const { return FMaterialOptions; }
  void SetMaterialOptions(TMaterialOptions value);
  // Created on first read.
  TGLTexture& Texture();
  // Null frees the texture (no notification); else the texture takes value.
  void SetTexture(TGLTexture* value);
  TFaceCulling FaceCulling() const { return FFaceCulling; }
  void SetFaceCulling(TFaceCulling value);
  TGLAbstractMaterialLibrary* MaterialLibrary() const { return FMaterialLibrary; }
  // Stores the library, then links again by the current LibMaterialName.
  void SetMaterialLibrary(TGLAbstractMaterialLibrary* value);
  const QString& LibMaterialName() const { return FLibMaterialName; }
  void SetLibMaterialName(const QString& value);
  // Created on first read.
  TGLTextureEx& TextureEx();
  void SetTextureEx(TGLTextureEx* value);
  TPolygonMode PolygonMode() const { return FPolygonMode; }
  void SetPolygonMode(TPolygonMode value);

  // Whether the parts exist yet, without creating them.
  bool HasBackProperties() const { return FBackProperties != nullptr; }
  bool HasTexture() const { return FTexture != nullptr; }
  bool HasTextureEx() const { return FTextureEx != nullptr; }

  // The published properties a component stream writes.
  QStringList StoredProperties() const;

  // ---- Operations ----
  void Apply(TRenderContextInfo& rci);
  // False: no further pass (a linked library material answers for itself).
  bool UnApply(TRenderContextInfo& rci);
  bool Blended() const;
  void PrepareBuildList();
  void DestroyHandles();
  void Loaded();
  // Stores the library and the item's name and links to it, without the cycle check.
  void QuickAssignMaterial(TGLAbstractMaterialLibrary* library, TGLAbstractLibMaterial* libMaterial);
  bool MaterialIsLinkedToLib() const { return currentLibMaterial != nullptr; }
  // The linked item when it is a TGLLibMaterial.
  TGLLibMaterial* GetLibMaterial() const;
  // The linked library material's material, else this one.
  TGLMaterial* GetActualPrimaryMaterial();
  // The texture of GetActualPrimaryMaterial, created when needed.
  TGLTexture& GetActualPrimaryTexture();
  bool HasSecondaryTexture() const;

  // The owner's NotifyChange(this) when it can hear it.
  void NotifyChange(TObject* Sender) override;
  // The owner's NotifyTexMapChange(this), or its NotifyChange(this).
  void NotifyTexMapChange(TObject* Sender) override;
  using TGLUpdateAbleObject::Assign;
  void Assign(TPersistent* Source) override;

  TGLAbstractMaterialLibrary* GetMaterialLibrary() const override { return FMaterialLibrary; }

  // Given to every texture this material makes (a library material resolves
  // file names through its library's paths).
  void SetTextureNeeded(TTextureNeededEvent handler);

private:
  friend class TGLAbstractLibMaterial;
  friend class TGLAbstractMaterialLibrary;
  // The library material went away: no library, no name, no link.
  void DropLibMaterial();
  // Stores the library and tells the old and the new one (a library going
  // away clears the reference of every material that still names it).
  void AttachLibrary(TGLAbstractMaterialLibrary* library);
  void Relink(TGLAbstractLibMaterial* libMaterial);
  bool LinkWouldCycle(TGLAbstractLibMaterial* found) const;
  void ApplyBlending(TRenderContextInfo& rci) const;

  std::unique_ptr<TGLFaceProperties> FFrontProperties;
  std::unique_ptr<TGLFaceProperties> FBackProperties;
  std::unique_ptr<TGLDepthProperties> FDepthProperties;
  TBlendingMode FBlendingMode = bmOpaque;
  std::unique_ptr<TGLBlendingParameters> FBlendingParams;
  std::unique_ptr<TGLTexture> FTexture;
  std::unique_ptr<TGLTextureEx> FTextureEx;
  TGLAbstractMaterialLibrary* FMaterialLibrary = nullptr;
  QString FLibMaterialName;
  TMaterialOptions FMaterialOptions;
  TFaceCulling FFaceCulling = fcBufferDefault;
  TPolygonMode FPolygonMode = pmFill;
  TGLAbstractLibMaterial* currentLibMaterial = nullptr;
  TTextureNeededEvent FTextureNeeded;
};
