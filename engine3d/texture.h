#pragma once
// TGLTexture: the texture of a material. It owns a texture image (the pixels),
// the choice of internal format and compression, the sampling parameters, the
// texture environment and the generation of texture coordinates, and per
// rendering context a GL texture name and a marker saying that the sampling
// parameters have been sent there.
//
// Work happens only on change: the first Handle read (Apply, PrepareBuildList)
// in a context makes the name, sends the sampling parameters and uploads; an
// image change (the image, its alpha, brightness, gamma, TextureFormatEx)
// marks the name's data stale in every context (upload again); a parameter
// change marks only the sampling marker (parameters sent again). An unchanged
// texture binds and sets its environment, nothing more.
//
// Failures never stop a render: an unsupported target or format, an empty
// picture or a GL error during the upload switch the texture to the error
// texture (the 64 x 64 error picture, nearest filters, repeat, no generation).
// When the chosen internal format is not supported, the error texture takes
// the default format (RGBA8), so that it can be uploaded.
//
// Normal maps are not supported: TextureFormat tfNormalMap stores tfRGB8 and
// reads back tfRGB; NormalMapScale is kept, copied and stored but asks for no
// upload.
//
// Without OpenGL 1.2 and edge clamping, twSeparate sends GL_REPEAT for the
// repeat modes and GL_CLAMP for the clamp modes.
//
// TGLTextureEx: extra textures on further texture units, each with a texture
// matrix of its offset and scale.
//
// Threads: user-interface thread, with the render context current.

#include "engine3d/base_classes.h"
#include "engine3d/color.h"
#include "engine3d/coordinates.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/state_cache.h"
#include "engine3d/texture_format.h"
#include "engine3d/texture_images.h"
#include "engine3d/vector_types.h"

#include <GL/gl.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

struct TRenderContextInfo;
class TGraphic;
class TPicture;

enum TGLTextureMode : uint8_t { tmDecal, tmModulate, tmBlend, tmReplace, tmAdd };
enum TGLTextureWrap : uint8_t { twBoth, twNone, twVertical, twHorizontal, twSeparate };
enum TGLMinFilter : uint8_t {
  miNearest,
  miLinear,
  miNearestMipmapNearest,
  miLinearMipmapNearest,
  miNearestMipmapLinear,
  miLinearMipmapLinear
};
enum TGLMagFilter : uint8_t { maNearest, maLinear };
enum TGLTextureImageAlpha : uint8_t {
  tiaDefault,
  tiaAlphaFromIntensity,
  tiaSuperBlackTransparent,
  tiaLuminance,
  tiaLuminanceSqrt,
  tiaOpaque,
  tiaTopLeftPointColorTransparent,
  tiaInverseLuminance,
  tiaInverseLuminanceSqrt,
  tiaBottomRightPointColorTransparent
};
enum TGLTextureMappingMode : uint8_t {
  tmmUser,
  tmmObjectLinear,
  tmmEyeLinear,
  tmmSphere,
  tmmCubeMapReflection,
  tmmCubeMapNormal,
  tmmCubeMapLight0,
  tmmCubeMapCamera
};
enum TGLInternalCompression : uint8_t { tcDefault, tcNone, tcStandard, tcHighQuality, tcHighSpeed };
enum TGLTextureFilteringQuality : uint8_t { tfIsotropic, tfAnisotropic };
enum TGLSeparateTextureWrap : uint8_t {
  twRepeat,
  twClampToEdge,
  twClampToBorder,
  twMirrorRepeat,
  twMirrorClampToEdge,
  twMirrorClampToBorder
};
enum TGLTextureCompareMode : uint8_t { tcmNone, tcmCompareRtoTexture };
enum TGLDepthTextureMode : uint8_t { dtmLuminance, dtmIntensity, dtmAlpha };
// A view of the internal format (see TGLTexture::TextureFormat).
enum TGLTextureFormat : uint8_t {
  tfDefault,
  tfRGB,
  tfRGBA,
  tfRGB16,
  tfRGBA16,
  tfAlpha,
  tfLuminance,
  tfLuminanceAlpha,
  tfIntensity,
  tfNormalMap,
  tfRGBAFloat16,
  tfRGBAFloat32,
  tfExtended
};

// The engine's default internal format.
inline constexpr TGLInternalFormat cDefaultInternalFormat = tfRGBA8;

// Told when the way a texture maps onto geometry changes (it is switched on or
// off, or its coordinate generation starts or stops).
class IGLTextureNotifyAble : public IGLNotifyAble {
public:
  virtual void NotifyTexMapChange(TObject* Sender) = 0;

protected:
  ~IGLTextureNotifyAble() = default;
};

// A light whose placement a cube-map texture follows (tmmCubeMapLight0): the
// first object of the render context's light list that answers it.
class IGLTextureLightSource {
public:
  virtual TMatrix4f AbsoluteMatrix() const = 0;

protected:
  ~IGLTextureLightSource() = default;
};

class TGLTexture : public TGLUpdateAbleObject, public IGLTextureImageOwner {
public:
  explicit TGLTexture(TObject* AOwner);
  ~TGLTexture() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // ---- The image ----
  TGLTextureImage* Image() const { return FImage.get(); }
  // Null gives a new persistent image; an image of another class replaces the
  // current one by a new image of that class; then the image takes value.
  void SetImage(TGLTextureImage* value);
  QString ImageClassName() const { return FImage->ClassName(); }
  // An empty or the current name changes nothing; an unregistered one fails
  // the assertion "Make sure you include the unit for <name> in your uses clause".
  void SetImageClassName(const QString& value);

  // ---- Image changes (upload again) ----
  TGLTextureImageAlpha ImageAlpha() const { return FImageAlpha; }
  void SetImageAlpha(TGLTextureImageAlpha value);
  float ImageBrightness() const { return FImageBrightness; }
  void SetImageBrightness(float value);
  float ImageGamma() const { return FImageGamma; }
  void SetImageGamma(float value);
  TGLInternalFormat TextureFormatEx() const { return FTextureFormat; }
  void SetTextureFormatEx(TGLInternalFormat value);
  // tfDefault for the default format, else the view's first row holding the
  // internal format, else tfExtended. Writing stores the row's internal format
  // without notification (tfExtended changes nothing).
  TGLTextureFormat TextureFormat() const;
  void SetTextureFormat(TGLTextureFormat value);

  // ---- Parameter changes (sampling parameters sent again) ----
  TGLMagFilter MagFilter() const { return FMagFilter; }
  void SetMagFilter(TGLMagFilter value);
  TGLMinFilter MinFilter() const { return FMinFilter; }
  void SetMinFilter(TGLMinFilter value);
  TGLTextureMode TextureMode() const { return FTextureMode; }
  void SetTextureMode(TGLTextureMode value);
  TGLTextureWrap TextureWrap() const { return FTextureWrap; }
  void SetTextureWrap(TGLTextureWrap value);
  TGLSeparateTextureWrap TextureWrapS() const { return FTextureWrapS; }
  void SetTextureWrapS(TGLSeparateTextureWrap value);
  TGLSeparateTextureWrap TextureWrapT() const { return FTextureWrapT; }
  void SetTextureWrapT(TGLSeparateTextureWrap value);
  TGLSeparateTextureWrap TextureWrapR() const { return FTextureWrapR; }
  void SetTextureWrapR(TGLSeparateTextureWrap value);
  TGLInternalCompression Compression() const { return FCompression; }
  void SetCompression(TGLInternalCompression value);
  TGLTextureFilteringQuality FilteringQuality() const { return FFilteringQuality; }
  void SetFilteringQuality(TGLTextureFilteringQuality value);
  TGLTextureCompareMode TextureCompareMode() const { return fTextureCompareMode; }
  void SetTextureCompareMode(TGLTextureCompareMode value);
  TComparisonFunction TextureCompareFunc() const { return fTextureCompareFunc; }
  void SetTextureCompareFunc(TComparisonFunction value);
  TGLDepthTextureMode DepthTextureMode() const { return fDepthTextureMode; }
  void SetDepthTextureMode(TGLDepthTextureMode value);
  // Copied into the texture's own colours; always a parameter change.
  TGLColor& EnvColor() const { return *FEnvColor; }
  void SetEnvColor(const TGLColor& value);
  TGLColor& BorderColor() const { return *FBorderColor; }
  void SetBorderColor(const TGLColor& value);

  // ---- Others ----
  float NormalMapScale() const { return FNormalMapScale; }
  void SetNormalMapScale(float value);
  bool Disabled() const { return FDisabled; }
  // A change tells an owner that answers IGLTextureNotifyAble its
  // NotifyTexMapChange, any other one NotifyChange.
  void SetDisabled(bool value);
  bool Enabled() const { return !FDisabled; }
  void SetEnabled(bool value) { SetDisabled(!value); }
  TGLTextureMappingMode MappingMode() const { return FMappingMode; }
  void SetMappingMode(TGLTextureMappingMode value);
  // Created on first access: (1,0,0,0), (0,1,0,0), (0,0,1,0), (0,0,0,1).
  TGLCoordinates4& MappingSCoordinates();
  TGLCoordinates4& MappingTCoordinates();
  TGLCoordinates4& MappingRCoordinates();
  TGLCoordinates4& MappingQCoordinates();
  void SetMappingSCoordinates(const TGLCoordinates4& value) { MappingSCoordinates().Assign(const_cast<TGLCoordinates4*>(&value)); }
  void SetMappingTCoordinates(const TGLCoordinates4& value) { MappingTCoordinates().Assign(const_cast<TGLCoordinates4*>(&value)); }
  void SetMappingRCoordinates(const TGLCoordinates4& value) { MappingRCoordinates().Assign(const_cast<TGLCoordinates4*>(&value)); }
  void SetMappingQCoordinates(const TGLCoordinates4& value) { MappingQCoordinates().Assign(const_cast<TGLCoordinates4*>(&value)); }
  bool KeepImageAfterTransfer() const { return FKeepImageAfterTransfer; }
  void SetKeepImageAfterTransfer(bool value) { FKeepImageAfterTransfer = value; }
  // May rewrite the file names the image opens (the image's own event forwards here).
  TTextureNeededEvent OnTextureNeeded;

  int32_t TexWidth() const { return FTexWidth; }
  int32_t TexHeight() const { return FTexHeight; }
  int32_t TexDepth() const { return FTexDepth; }
  TGLTextureHandle& TextureHandle() const { return *FTextureHandle; }

  // The published properties a stream writes (those not at their default).
  QStringList StoredProperties() const;

  // ---- Operations ----
  // From another texture: the image, formats, filters, wraps, mapping, colours
  // (not the separate wraps, depth comparison or KeepImageAfterTransfer); null:
  // disabled with a new persistent image. Both handles are marked changed.
  // Graphics and pictures go to the image.
  using TGLUpdateAbleObject::Assign;
  void Assign(TPersistent* Source) override;
  void Assign(TGraphic* Source);
  void Assign(TPicture* Source);
  // A stack item owner hears it first; an image sender marks the name stale.
  void NotifyChange(TObject* Sender) override;

  // The GL name in the current context, allocated and uploaded first when needed;
  // 0 without a context or for an unsupported target. The active unit's
  // bindings are as they were afterwards, also when an exception passes.
  GLuint Handle();
  GLuint AllocateHandle();
  bool IsHandleAllocated();
  void DestroyHandles();
  void PrepareBuildList() { Handle(); }
  bool IsFloatType() const { return FormatIsFloat(FTextureFormat); }
  // The GL internal format of the upload (compressed when asked and offered).
  GLenum OpenGLTextureFormat() const;
  // Bytes of the image as a texture of this format, mipmaps and faces included;
  // cached until the next upload.
  int64_t TextureImageRequiredMemory();

  void Apply(TRenderContextInfo& rci);
  void UnApply(TRenderContextInfo& rci);
  void ApplyAsTexture2(TRenderContextInfo& rci, const TMatrix4f* textureMatrix) {
    ApplyAsTextureN(2, rci, textureMatrix);
  }
  void UnApplyAsTexture2(TRenderContextInfo& rci, bool reloadIdentityTextureMatrix) {
    UnApplyAsTextureN(2, rci, reloadIdentityTextureMatrix);
  }
  void ApplyAsTextureN(int n, TRenderContextInfo& rci, const TMatrix4f* textureMatrix);
  void UnApplyAsTextureN(int n, TRenderContextInfo& rci, bool reloadIdentityTextureMatrix);

  // IGLTextureImageOwner
  void MarkImageHandlesChanged() override;
  TGLInternalFormat ImageOwnerFormat() const override { return FTextureFormat; }

protected:
  virtual void UploadImage(GLenum target);
  virtual void ApplySamplerParameters(GLenum target);

private:
  void ImageChanged();
  void ParameterChanged();
  template <class T>
  void SetImageValue(T& field, T value);
  template <class T>
  void SetParameterValue(T& field, T value);
  std::unique_ptr<TGLTextureImage> NewImage(const TGLTextureImageClass& imageClass);
  void SetTextureErrorImage();
  void ApplyMappingMode();
  void UnApplyMappingMode();
  void SetCubeMapTextureMatrix(TRenderContextInfo& rci);
  void ApplyEnvironment();
  TGLCoordinates4& Plane(std::unique_ptr<TGLCoordinates4>& plane, int axis);
  bool MultisampleTarget() const;
  bool CompressionInUse() const;

  std::unique_ptr<TGLTextureHandle> FTextureHandle;
  std::unique_ptr<TGLVirtualHandle> FSamplerHandle;
  TGLInternalFormat FTextureFormat = cDefaultInternalFormat;
  TGLTextureMode FTextureMode = tmDecal;
  TGLTextureWrap FTextureWrap = twBoth;
  TGLMinFilter FMinFilter = miLinearMipmapLinear;
  TGLMagFilter FMagFilter = maLinear;
  bool FDisabled = true;
  std::unique_ptr<TGLTextureImage> FImage;
  TGLTextureImageAlpha FImageAlpha = tiaDefault;
  float FImageBrightness = 1.0f;
  float FImageGamma = 1.0f;
  TGLTextureMappingMode FMappingMode = tmmUser;
  std::unique_ptr<TGLCoordinates4> FMapSCoordinates, FMapTCoordinates, FMapRCoordinates, FMapQCoordinates;
  TGLInternalCompression FCompression = tcDefault;
  int64_t FRequiredMemorySize = -1;
  TGLTextureFilteringQuality FFilteringQuality = tfIsotropic;
  int32_t FTexWidth = 0, FTexHeight = 0, FTexDepth = 0;
  std::unique_ptr<TGLColor> FEnvColor, FBorderColor;
  float FNormalMapScale = 0.125f;
  TGLSeparateTextureWrap FTextureWrapS = twRepeat, FTextureWrapT = twRepeat, FTextureWrapR = twRepeat;
  TGLTextureCompareMode fTextureCompareMode = tcmNone;
  TComparisonFunction fTextureCompareFunc = cfLEqual;
  TGLDepthTextureMode fDepthTextureMode = dtmLuminance;
  bool FKeepImageAfterTransfer = false;
};

class TGLTextureEx;

class TGLTextureExItem : public TCollectionItem, public IGLTextureNotifyAble {
public:
  explicit TGLTextureExItem(TCollection* Collection);
  ~TGLTextureExItem() override;
  static const TCollectionItemClass& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TGLTexture& Texture() const { return *FTexture; }
  void SetTexture(TGLTexture* value);
  int TextureIndex() const { return FTextureIndex; }
  // Negative values become 0.
  void SetTextureIndex(int value);
  TGLCoordinates3& TextureOffset() const { return *FTextureOffset; }
  void SetTextureOffset(const TGLCoordinates3& value);
  TGLCoordinates3& TextureScale() const { return *FTextureScale; }
  void SetTextureScale(const TGLCoordinates3& value);
  // The identity for offset (0,0,0,0) and scale (1,1,1,0), else the scaling
  // matrix of the scale with the offset as its translation.
  const TMatrix4f& TextureMatrix() const { return FTextureMatrix; }
  bool TextureMatrixIsIdentity() const { return FTextureMatrixIsIdentity; }
  bool Applied() const { return FApplied; }

  // "Tex [<index>]".
  QString DisplayName() const override;
  void Assign(TPersistent* Source) override;
  void Loaded() { CalculateTextureMatrix(); }

  // On the item's texture unit: the texture matrix pushed and set, then the
  // texture applied as unit 0, 1 or index + 1.
  void Apply(TRenderContextInfo& rci);
  void UnApply(TRenderContextInfo& rci);

  void NotifyChange(TObject* Sender) override;
  void NotifyTexMapChange(TObject* Sender) override;

private:
  friend class TGLTexture;
  void CalculateTextureMatrix();
  TGLTextureEx* Owner() const;

  std::unique_ptr<TGLTexture> FTexture;
  int FTextureIndex = 0;
  std::unique_ptr<TGLCoordinates3> FTextureOffset, FTextureScale;
  bool FTextureMatrixIsIdentity = true;
  TMatrix4f FTextureMatrix = IdentityHmgMatrix;
  bool FApplied = false;
};

class TGLTextureEx : public TCollection {
public:
  // AOwner (usually the material) hears every change.
  explicit TGLTextureEx(TGLUpdateAbleObject* AOwner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TGLTextureExItem* Add() { return static_cast<TGLTextureExItem*>(TCollection::Add()); }
  TGLTextureExItem* Items(int index) const { return static_cast<TGLTextureExItem*>(TCollection::Items(index)); }
  TGLUpdateAbleObject* Owner() const { return FOwner; }
  TObject* GetOwner() const override { return FOwner; }

  // Some item with that unit holds an enabled texture.
  bool IsTextureEnabled(int index) const;
  void Loaded();
  // With ARB_multitexture: every item on a unit below GL_MAX_TEXTURE_UNITS;
  // the units above 0 of applied user-mapped textures are added to the
  // multitexture coordinator's mapping.
  void Apply(TRenderContextInfo& rci);
  void UnApply(TRenderContextInfo& rci);
  void NotifyChange(TObject* Sender);

protected:
  void Update(TCollectionItem* Item) override;

private:
  TGLUpdateAbleObject* FOwner;
};

// IsTextureEnabled of a collection that may be null.
bool IsTextureEnabled(const TGLTextureEx* textures, int index);
