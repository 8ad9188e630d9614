/*
 * Keeps a texture's image and settings, uploads them to OpenGL when needed, and switches the
 * texture on and off for drawing. Setters mark one of two handles as stale: the texture handle for
 * pixels, the sampler handle for filtering and wrapping. The GL work waits until Handle runs,
 * usually from an Apply method, and an upload that fails swaps in an error picture. Apply must be
 * paired with UnApply, because both change texture units, coordinate generation and matrices in
 * the shared state cache. A collection of items places further textures on other units, with an
 * offset and a scale for each.
 */
#include "engine3d/texture.h"

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_image.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/render_context_info.h"
#include "engine3d/stage_log.h"
#include "engine3d/transformation.h"
#include "engine3d/vector_geometry.h"
#include "platform/gl/gl_functions.h"
#include "platform/rtl/assertions.h"
#include "platform/ui/graphic.h"
#include "platform/ui/picture.h"

#include <GL/glext.h>

#include <array>
#include <cstring>

namespace {

// Read in both directions: TextureFormat searches by format and SetTextureFormat by view, and the
// first matching row wins.
struct TFormatViewRow {
  TGLTextureFormat view;
  TGLInternalFormat format;
};

// Normal maps share tfRGB8 with tfRGB, which comes first and so is what reads back.
constexpr TFormatViewRow kFormatView[] = {
    {tfRGB, tfRGB8},           {tfRGBA, tfRGBA8},         {tfRGB16, tfRGB5},
    {tfRGBA16, tfRGBA4},       {tfAlpha, tfALPHA8},       {tfLuminance, tfLUMINANCE8},
    {tfLuminanceAlpha, tfLUMINANCE8_ALPHA8},              {tfIntensity, tfINTENSITY8},
    {tfNormalMap, tfRGB8},     {tfRGBAFloat16, tfRGBA_FLOAT16}, {tfRGBAFloat32, tfRGBA_FLOAT32},
};

// Depends on the enum order: the two filters without mipmaps, miNearest and miLinear, must come
// before miNearestMipmapNearest.
bool IsMipmapFilter(TGLMinFilter filter) { return filter >= miNearestMipmapNearest; }

// Indexed directly by the TGLTextureMode value, so the entries must stay in the order of that
// enum.
constexpr GLenum kTextureModes[] = {GL_DECAL, GL_MODULATE, GL_BLEND, GL_REPLACE, GL_ADD};
// Indexed by TGLMinFilter; reordering either side sends the wrong filter without an error.
constexpr GLenum kMinFilters[] = {GL_NEAREST,
                                  GL_LINEAR,
                                  GL_NEAREST_MIPMAP_NEAREST,
                                  GL_LINEAR_MIPMAP_NEAREST,
                                  GL_NEAREST_MIPMAP_LINEAR,
                                  GL_LINEAR_MIPMAP_LINEAR};
// Indexed by TGLSeparateTextureWrap, and read when FTextureWrap is twSeparate and edge clamping is
// available.
constexpr GLenum kSeparateWraps[] = {GL_REPEAT,          GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER,
                                     GL_MIRRORED_REPEAT, 0x8743 /* GL_MIRROR_CLAMP_TO_EDGE */,
                                     0x8912 /* GL_MIRROR_CLAMP_TO_BORDER */};

// Without edge clamping the separate modes keep only whether they repeat.
GLenum SeparateWrapWithoutEdgeClamp(TGLSeparateTextureWrap wrap) {
  // GL_CLAMP and GL_REPEAT are the two wrap modes OpenGL had before 1.2, so mirroring falls back
  // to plain repeating and the clamp variants to GL_CLAMP.
  return wrap == twRepeat || wrap == twMirrorRepeat ? GL_REPEAT : GL_CLAMP;
}

// Rows 0 and 1 normalised, row 2 := row 0 x row 1, row 0 := row 1 x row 2,
// row 3 := (0, 0, 0, 1); then transposed.
TMatrix4f TransposedOrthonormal(TMatrix4f m) {
  OrthonormalizeMatrix(m);
  TransposeMatrix(m);
  return m;
}

// The w component is 0, so the result is a direction. For a = (0, 1, 0) and b = (0, 0, -1) it
// gives (-1, 0, 0).
TVector4f CameraCross(const TVector4f& a, const TVector4f& b) {
  return TVector4f{{{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X, 0}}};
}

// The saved texture bindings of one unit, put back when the scope ends.
class TBindingsGuard {
public:
  // Starts at 1 because target 0 is the no-shape value, which has no binding point.
  TBindingsGuard(TGLStateCache& states, int unit) : states_(states), unit_(unit) {
    for (int t = 1; t < cTextureTargetCount; ++t)
      saved_[static_cast<size_t>(t)] = states_.GetTextureBinding(unit_, static_cast<TGLTextureTarget>(t));
  }
  ~TBindingsGuard() {
    // A destructor must not let an exception out, least of all while another one is unwinding, so
    // a failure here is logged instead.
    RunLoggingExceptions("TGLTexture.Handle", [this] {
      for (int t = 1; t < cTextureTargetCount; ++t)
        states_.SetTextureBinding(unit_, static_cast<TGLTextureTarget>(t), saved_[static_cast<size_t>(t)]);
    });
  }
  // A copy would put the same bindings back a second time, at a moment nobody expects.
  TBindingsGuard(const TBindingsGuard&) = delete;
  TBindingsGuard& operator=(const TBindingsGuard&) = delete;

private:
  TGLStateCache& states_;
  int unit_;
  std::array<GLuint, cTextureTargetCount> saved_{};
};

}  // namespace

// Gives null when the image is owned by something other than a TGLTexture.
TGLTexture* TGLTextureImage::OwnerTexture() const { return dynamic_cast<TGLTexture*>(FOwnerTexture); }

// ---- TGLTexture ---------------------------------------------------------------

TGLTexture::TGLTexture(TObject* AOwner)
    : TGLUpdateAbleObject(AOwner),
      FTextureHandle(std::make_unique<TGLTextureHandle>()),
      FSamplerHandle(std::make_unique<TGLVirtualHandle>()),
      FEnvColor(std::make_unique<TGLColor>(this)),
      FBorderColor(std::make_unique<TGLColor>(this)) {
  // The marker's name only says "sent": 1 while the parameters are current.
  FSamplerHandle->OnAllocate = [](TGLVirtualHandle*, GLuint& handle) { handle = 1; };
  // Zero is what AllocateHandle tests for to decide that the marker has to be allocated again.
  FSamplerHandle->OnDestroy = [](TGLVirtualHandle*, GLuint& handle) { handle = 0; };
  FEnvColor->Initialize(TVector4f{{{0, 0, 0, 0}}});
  FBorderColor->Initialize(TVector4f{{{0, 0, 0, 0}}});
  // From here until the destructor there is an image to work with: clearing it through SetImage
  // puts in a new persistent image, so the other methods use FImage without a null check.
  FImage = NewImage(TGLPersistentImage::StaticClass());
}

// The image goes first, while the handles and the rest of the texture still exist. Releasing GL
// names may throw, and that must not escape a destructor.
TGLTexture::~TGLTexture() {
  FImage.reset();
  RunLoggingExceptions("TGLTexture.DestroyHandles", [this] { DestroyHandles(); });
}

const TClassInfo& TGLTexture::StaticClass() {
  static const TClassInfo info("TGLTexture", &TGLUpdateAbleObject::StaticClass());
  return info;
}

// The image gets a forwarding callback, not a copy of the handler. OnTextureNeeded is read at the
// time of the call, so a handler set later still reaches images made earlier. Capturing this is
// sound because the texture owns the image.
std::unique_ptr<TGLTextureImage> TGLTexture::NewImage(const TGLTextureImageClass& imageClass) {
  std::unique_ptr<TGLTextureImage> image(imageClass.Create(this));
  image->OnTextureNeeded = [this](TObject* Sender, QString& name) {
    if (OnTextureNeeded) OnTextureNeeded(Sender, name);
  };
  return image;
}

// Marks pixels and parameters as stale without telling the owner, unlike ImageChanged and
// ParameterChanged.
void TGLTexture::MarkImageHandlesChanged() {
  FTextureHandle->NotifyChangesOfData();
  FSamplerHandle->NotifyChangesOfData();
}

// Makes the next Handle call upload the pixels. The parameters follow by themselves, since
// AllocateHandle marks the sampler handle whenever data is due.
void TGLTexture::ImageChanged() {
  FTextureHandle->NotifyChangesOfData();
  NotifyChange(this);
}

// Leaves the texture handle alone, so a new filter or wrap mode costs a few parameter calls and no
// upload.
void TGLTexture::ParameterChanged() {
  FSamplerHandle->NotifyChangesOfData();
  NotifyChange(this);
}

// An equal value returns before the notification. Without that test, setting a property to what it
// already holds would cause a full upload.
template <class T>
void TGLTexture::SetImageValue(T& field, T value) {
  if (field == value) return;
  field = value;
  ImageChanged();
}

// The same early return, but for settings that live in the sampler parameters.
template <class T>
void TGLTexture::SetParameterValue(T& field, T value) {
  if (field == value) return;
  field = value;
  ParameterChanged();
}

// Copies from the given image and leaves its ownership with the caller. A null value replaces the
// current image with a fresh persistent one.
void TGLTexture::SetImage(TGLTextureImage* value) {
  if (value == FImage.get()) return;
  if (!value) {
    FImage = NewImage(TGLPersistentImage::StaticClass());
    ImageChanged();
    return;
  }
  // Assign copies between images of one class, so the held image is first replaced by one of the
  // source's class. Classes are compared by the address of their static class info.
  if (&value->ClassType() != &FImage->ClassType()) FImage = NewImage(value->ClassType());
  FImage->Assign(value);
}

// An empty name or the name of the present class changes nothing, so the image contents survive.
// An unknown name raises an assertion.
void TGLTexture::SetImageClassName(const QString& value) {
  if (value.isEmpty() || value == FImage->ClassName()) return;
  const TGLTextureImageClass* imageClass = FindTextureImageClass(value);
  if (!imageClass)
    RaiseAssertion("Make sure you include the unit for " + value.toStdString() + " in your uses clause",
                   "texture", __LINE__);
  // The old image is dropped together with its contents; nothing is carried over to the new class.
  FImage = NewImage(*imageClass);
  ImageChanged();
}

void TGLTexture::SetImageAlpha(TGLTextureImageAlpha value) { SetImageValue(FImageAlpha, value); }
void TGLTexture::SetImageBrightness(float value) { SetImageValue(FImageBrightness, value); }
void TGLTexture::SetImageGamma(float value) { SetImageValue(FImageGamma, value); }
void TGLTexture::SetTextureFormatEx(TGLInternalFormat value) { SetImageValue(FTextureFormat, value); }

// The view is derived from the internal format and not stored. A format without a row in the table
// reads back as tfExtended.
TGLTextureFormat TGLTexture::TextureFormat() const {
  if (FTextureFormat == cDefaultInternalFormat) return tfDefault;
  for (const TFormatViewRow& row : kFormatView)
    if (row.format == FTextureFormat) return row.view;
  return tfExtended;
}

// A view without a row, such as tfExtended, leaves the format as it was, because there is no
// single internal format it could mean.
void TGLTexture::SetTextureFormat(TGLTextureFormat value) {
  if (value == tfDefault) {
    FTextureFormat = cDefaultInternalFormat;
    return;
  }
  for (const TFormatViewRow& row : kFormatView)
    if (row.view == value) {
      FTextureFormat = row.format;
      return;
    }
}

void TGLTexture::SetMagFilter(TGLMagFilter value) { SetParameterValue(FMagFilter, value); }
void TGLTexture::SetMinFilter(TGLMinFilter value) { SetParameterValue(FMinFilter, value); }
void TGLTexture::SetTextureMode(TGLTextureMode value) { SetParameterValue(FTextureMode, value); }
void TGLTexture::SetTextureWrap(TGLTextureWrap value) { SetParameterValue(FTextureWrap, value); }
void TGLTexture::SetTextureWrapS(TGLSeparateTextureWrap value) { SetParameterValue(FTextureWrapS, value); }
void TGLTexture::SetTextureWrapT(TGLSeparateTextureWrap value) { SetParameterValue(FTextureWrapT, value); }
void TGLTexture::SetTextureWrapR(TGLSeparateTextureWrap value) { SetParameterValue(FTextureWrapR, value); }
void TGLTexture::SetCompression(TGLInternalCompression value) { SetParameterValue(FCompression, value); }
void TGLTexture::SetFilteringQuality(TGLTextureFilteringQuality value) {
  SetParameterValue(FFilteringQuality, value);
}
void TGLTexture::SetTextureCompareMode(TGLTextureCompareMode value) {
  SetParameterValue(fTextureCompareMode, value);
}
void TGLTexture::SetTextureCompareFunc(TComparisonFunction value) { SetParameterValue(fTextureCompareFunc, value); }
void TGLTexture::SetDepthTextureMode(TGLDepthTextureMode value) { SetParameterValue(fDepthTextureMode, value); }

// Copies the colour value into the object already owned here, so the caller's TGLColor is not
// kept. There is no test for an equal colour: the parameters are marked stale either way.
void TGLTexture::SetEnvColor(const TGLColor& value) {
  FEnvColor->SetDirectColor(value.Color());
  ParameterChanged();
}

void TGLTexture::SetBorderColor(const TGLColor& value) {
  FBorderColor->SetDirectColor(value.Color());
  ParameterChanged();
}

void TGLTexture::SetNormalMapScale(float value) {
  // Normal maps are not made (see the header), so a new scale needs no upload.
  FNormalMapScale = value;
}

// Enabling a texture can change which texture coordinates the owner needs, so an owner that
// implements IGLTextureNotifyAble gets the stronger notification; others get the ordinary one.
void TGLTexture::SetDisabled(bool value) {
  if (value == FDisabled) return;
  FDisabled = value;
  if (auto* owner = dynamic_cast<IGLTextureNotifyAble*>(Owner()))
    owner->NotifyTexMapChange(this);
  else
    NotifyChange(this);
}

void TGLTexture::SetMappingMode(TGLTextureMappingMode value) {
  if (value == FMappingMode) return;
  // Moving to or from tmmUser decides whether coordinates come from the mesh or from GL
  // generation, which the owner must know. Going from tmmSphere to tmmObjectLinear, for example,
  // stays within generation and is an ordinary change.
  const bool texMapChange = value == tmmUser || FMappingMode == tmmUser;
  FMappingMode = value;
  if (texMapChange) {
    if (auto* owner = dynamic_cast<IGLTextureNotifyAble*>(Owner())) owner->NotifyTexMapChange(this);
  } else {
    NotifyChange(this);
  }
}

// Planes are made on first use, since few textures need them. The initial plane passes its own
// axis through: axis 0 gives (1, 0, 0, 0) and axis 1 gives (0, 1, 0, 0).
TGLCoordinates4& TGLTexture::Plane(std::unique_ptr<TGLCoordinates4>& plane, int axis) {
  if (!plane) {
    TVector4f initial{{{0, 0, 0, 0}}};
    initial.V[axis] = 1;
    plane.reset(TGLCoordinates4::CreateInitialized(this, initial, CsVector));
  }
  return *plane;
}

TGLCoordinates4& TGLTexture::MappingSCoordinates() { return Plane(FMapSCoordinates, 0); }
TGLCoordinates4& TGLTexture::MappingTCoordinates() { return Plane(FMapTCoordinates, 1); }
TGLCoordinates4& TGLTexture::MappingRCoordinates() { return Plane(FMapRCoordinates, 2); }
TGLCoordinates4& TGLTexture::MappingQCoordinates() { return Plane(FMapQCoordinates, 3); }

// Names the properties whose values differ from the defaults written in the tests below. These
// literals must agree with the initial values of the fields, or a saved texture would come back
// different.
QStringList TGLTexture::StoredProperties() const {
  QStringList stored;
  if (&FImage->ClassType() != &TGLPersistentImage::StaticClass()) stored << QStringLiteral("ImageClassName");
  stored << QStringLiteral("Image");
  if (FImageAlpha != tiaDefault) stored << QStringLiteral("ImageAlpha");
  if (FImageBrightness != 1.0f) stored << QStringLiteral("ImageBrightness");
  if (FImageGamma != 1.0f) stored << QStringLiteral("ImageGamma");
  if (FMagFilter != maLinear) stored << QStringLiteral("MagFilter");
  if (FMinFilter != miLinearMipmapLinear) stored << QStringLiteral("MinFilter");
  if (FTextureMode != tmDecal) stored << QStringLiteral("TextureMode");
  if (FTextureWrap != twBoth) stored << QStringLiteral("TextureWrap");
  if (FTextureWrapS != twRepeat) stored << QStringLiteral("TextureWrapS");
  if (FTextureWrapT != twRepeat) stored << QStringLiteral("TextureWrapT");
  if (FTextureWrapR != twRepeat) stored << QStringLiteral("TextureWrapR");
  const TGLTextureFormat view = TextureFormat();
  if (view != tfDefault) stored << QStringLiteral("TextureFormat");
  // The view tfExtended cannot be turned back into a format, so the exact internal format has to
  // be stored beside it.
  if (view == tfExtended) stored << QStringLiteral("TextureFormatEx");
  if (FCompression != tcDefault) stored << QStringLiteral("Compression");
  if (FFilteringQuality != tfIsotropic) stored << QStringLiteral("FilteringQuality");
  if (FMappingMode != tmmUser) stored << QStringLiteral("MappingMode");
  // Looks at the pointers and not through the Mapping accessors, which would create the planes
  // just by asking. A plane not yet made still has its initial value and needs no entry.
  const std::unique_ptr<TGLCoordinates4>* planes[] = {&FMapSCoordinates, &FMapTCoordinates, &FMapRCoordinates,
                                                      &FMapQCoordinates};
  const char* planeNames[] = {"MappingSCoordinates", "MappingTCoordinates", "MappingRCoordinates",
                              "MappingQCoordinates"};
  for (int axis = 0; axis < 4; ++axis) {
    const TGLCoordinates4* plane = planes[axis]->get();
    if (!plane) continue;
    TVector4f initial{{{0, 0, 0, 0}}};
    initial.V[axis] = 1;
    if (!plane->Equals(initial)) stored << QString::fromLatin1(planeNames[axis]);
  }
  stored << QStringLiteral("EnvColor") << QStringLiteral("BorderColor");
  // The test is the other way round from the rest: the value worth storing is false, and a missing
  // entry stands for a disabled texture.
  if (!FDisabled) stored << QStringLiteral("Disabled");
  if (FNormalMapScale != 0.125f) stored << QStringLiteral("NormalMapScale");
  if (fTextureCompareMode != tcmNone) stored << QStringLiteral("TextureCompareMode");
  if (fTextureCompareFunc != cfLEqual) stored << QStringLiteral("TextureCompareFunc");
  if (fDepthTextureMode != dtmLuminance) stored << QStringLiteral("DepthTextureMode");
  if (FKeepImageAfterTransfer) stored << QStringLiteral("KeepImageAfterTransfer");
  return stored;
}

// Writes most fields directly, past their setters, and marks both handles once at the end, so a
// copy does not send a notification for every field.
void TGLTexture::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGLTexture*>(Source)) {
    if (source == this) return;
    FImageAlpha = source->FImageAlpha;
    FTextureMode = source->FTextureMode;
    FTextureWrap = source->FTextureWrap;
    FTextureFormat = source->FTextureFormat;
    FCompression = source->FCompression;
    FMinFilter = source->FMinFilter;
    FMagFilter = source->FMagFilter;
    FMappingMode = source->FMappingMode;
    // The accessors create missing planes on both sides, so copying also fills in the planes of
    // the source.
    MappingSCoordinates().Assign(&source->MappingSCoordinates());
    MappingTCoordinates().Assign(&source->MappingTCoordinates());
    MappingRCoordinates().Assign(&source->MappingRCoordinates());
    MappingQCoordinates().Assign(&source->MappingQCoordinates());
    FDisabled = source->FDisabled;
    // Goes through SetImage so that the image class is matched before the contents are copied.
    SetImage(source->FImage.get());
    FImageBrightness = source->FImageBrightness;
    FImageGamma = source->FImageGamma;
    FFilteringQuality = source->FFilteringQuality;
    FEnvColor->SetDirectColor(source->FEnvColor->Color());
    FBorderColor->SetDirectColor(source->FBorderColor->Color());
    FNormalMapScale = source->FNormalMapScale;
    FTextureHandle->NotifyChangesOfData();
    FSamplerHandle->NotifyChangesOfData();
    return;
  }
  // Assigning null means an unused texture: disabled, with a fresh persistent image.
  if (!Source) {
    FDisabled = true;
    SetImage(nullptr);
    FTextureHandle->NotifyChangesOfData();
    FSamplerHandle->NotifyChangesOfData();
    return;
  }
  TGLUpdateAbleObject::Assign(Source);
}

void TGLTexture::Assign(TGraphic* Source) { FImage->Assign(Source); }

// A null picture is passed on as a null graphic, leaving the image class to decide what that
// means.
void TGLTexture::Assign(TPicture* Source) { FImage->Assign(Source ? Source->Graphic() : nullptr); }

// Pixels are marked stale here just when the sender is an image. ParameterChanged passes the
// texture itself, so a change of parameters does not trigger an upload by this path.
void TGLTexture::NotifyChange(TObject* Sender) {
  if (auto* item = dynamic_cast<TGLTextureExItem*>(Owner())) item->NotifyChange(this);
  if (dynamic_cast<TGLTextureImage*>(Sender)) FTextureHandle->NotifyChangesOfData();
  TGLUpdateAbleObject::NotifyChange(Sender);
}

// ---- Handles and upload ----

GLuint TGLTexture::AllocateHandle() {
  // Makes sure both handles exist, sets the target and sends stale parameters, but uploads no
  // pixels; that is left to Handle. Returns 0 when no usable texture can be had.
  const TGLTextureTarget target = FImage->NativeTextureTarget();
  // OpenGL ties a texture name to the target it is first bound to, so an image of another shape,
  // say a cube map after a 2D image, needs a new name.
  if (target != ttNoShape && target != FTextureHandle->Target()) FTextureHandle->DestroyHandle();
  GLuint name = FTextureHandle->Handle();
  if (name == 0) name = FTextureHandle->AllocateHandle();
  if (FTextureHandle->IsDataNeedUpdate()) {
    FTextureHandle->SetTarget(target);
    // Pixels that are due may go into a new name or target, which starts with GL's default
    // parameters, so the parameters are sent again too.
    FSamplerHandle->NotifyChangesOfData();
  }
  if (FSamplerHandle->Handle() == 0) FSamplerHandle->AllocateHandle();
  const TGLTextureTarget handleTarget = FTextureHandle->Target();
  // Tested before any binding, since binding to a target the driver lacks would raise a GL error.
  if (name == 0 || handleTarget == ttNoShape || !TargetIsSupported(handleTarget)) return 0;
  if (FSamplerHandle->IsDataNeedUpdate()) {
    TGLStateCache& states = ThreadCurrentContext()->GLStates();
    // The TexParameter calls act on the texture bound to the active unit. This binding stays
    // behind; Handle wraps the call in a guard that puts the old one back.
    states.SetTextureBinding(states.ActiveTexture(), handleTarget, name);
    ApplySamplerParameters(TextureTargetToGLEnum(handleTarget));
    FSamplerHandle->NotifyDataUpdated();
  }
  return name;
}

bool TGLTexture::IsHandleAllocated() { return FTextureHandle->Handle() != 0; }

// The memory size belongs to the uploaded texture, so it goes back to -1, which means not yet
// computed.
void TGLTexture::DestroyHandles() {
  FTextureHandle->DestroyHandle();
  FSamplerHandle->DestroyHandle();
  FRequiredMemorySize = -1;
}

// Returns a GL name that is ready for use, creating the texture and uploading it if it is stale.
// The bindings of the active unit are restored on the way out, except that this texture itself is
// unbound there, so callers must bind the result themselves.
GLuint TGLTexture::Handle() {
  TGLContext* context = ThreadCurrentContext();
  if (!context) return FTextureHandle->AllocateHandle();  // logs that there is no context; 0
  TGLStateCache& states = context->GLStates();
  const int unit = states.ActiveTexture();
  const GLuint current = FTextureHandle->Handle();
  const TGLTextureTarget ownTarget = FTextureHandle->Target();
  // Done before the guard saves the bindings. AllocateHandle may delete this name when the target
  // changes, and the guard would then bind a deleted name again.
  if (current != 0 && ownTarget != ttNoShape && states.GetTextureBinding(unit, ownTarget) == current)
    states.SetTextureBinding(unit, ownTarget, 0);
  TBindingsGuard restore(states, unit);

  GLuint name = AllocateHandle();
  if (FTextureHandle->IsDataNeedUpdate()) {
    // Cleared before the upload, not after it, so that a change marked while the upload runs stays
    // marked and is handled at the next use.
    FTextureHandle->NotifyDataUpdated();
    TGLTextureTarget target = FImage->NativeTextureTarget();
    if (target == ttNoShape || !TargetIsSupported(target) || !FormatIsSupported(FTextureFormat)) {
      SetTextureErrorImage();
      // Putting in the error image may mark the data stale again. It is uploaded just below, so
      // the mark is cleared to avoid a second upload.
      FTextureHandle->NotifyDataUpdated();
      // SetTextureErrorImage calls AllocateHandle, which may have replaced the name, so the
      // earlier value can no longer be used.
      name = FTextureHandle->Handle();
      target = ttTexture2D;
    }
    if (name == 0) return 0;
    // Without direct state access the upload writes to whatever texture is bound, and
    // AllocateHandle binds it just when parameters were stale.
    if (!ThreadGLFunctions().EXT_direct_state_access) states.SetTextureBinding(unit, FTextureHandle->Target(), name);
    try {
      UploadImage(TextureTargetToGLEnum(target));
    } catch (const std::exception&) {
      // Rendering never fails because of a texture: this one becomes the
      // error texture, uploaded at its next use.
      LogEngineException("TGLTexture.UploadImage", std::current_exception());
      SetTextureErrorImage();
    }
  }
  return name;
}

// Compression applies to the plain formats of the view list. Formats set directly, those past
// tfNormalMap and floating-point ones are left as they are.
bool TGLTexture::CompressionInUse() const {
  const TGLTextureFormat view = TextureFormat();
  if (!ThreadGLFunctions().ARB_texture_compression || view == tfExtended || view > tfNormalMap) return false;
  // tcDefault is the engine's default compression, which is none.
  const TGLInternalCompression compression = FCompression == tcDefault ? tcNone : FCompression;
  return compression != tcNone && !IsFloatType();
}

// The stored format stays uncompressed; its compressed counterpart is looked up at upload time, so
// switching compression off needs no conversion back.
GLenum TGLTexture::OpenGLTextureFormat() const {
  return CompressionInUse() ? CompressedFormatOf(FTextureFormat) : InternalFormatToGLEnum(FTextureFormat);
}

void TGLTexture::UploadImage(GLenum /*target*/) {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Such an image talks to GL on its own. It gets just the format, so the alpha, brightness and
  // gamma steps below do not apply to it.
  if (FImage->LoadsItself()) {
    FImage->LoadIntoTexture(FTextureFormat);
  } else {
    TGLImage* image = FImage->GetBitmap32();
    // Nothing to upload is not an error: the name remains valid, without pixels.
    if (!image || image->IsEmpty()) return;
    switch (FImageAlpha) {
      case tiaDefault:
        break;
      case tiaAlphaFromIntensity:
      case tiaLuminance:
        image->SetAlphaFromIntensity();
        break;
      case tiaSuperBlackTransparent:
        // Colour 0 is pure black, so pixels of that colour become transparent.
        image->SetAlphaTransparentForColorRGB(0);
        break;
      case tiaLuminanceSqrt:
        image->SetAlphaFromIntensity();
        image->SqrtAlpha();
        break;
      case tiaOpaque:
        image->SetAlphaToValue(255);
        break;
      case tiaInverseLuminance:
        image->SetAlphaFromIntensity();
        image->InvertAlpha();
        break;
      case tiaInverseLuminanceSqrt:
        // The order matters. On a scale of 0 to 1 this gives 1 - sqrt(i), not sqrt(1 - i): an
        // intensity of 0.25 becomes 0.5 and not about 0.87.
        image->SetAlphaFromIntensity();
        image->SqrtAlpha();
        image->InvertAlpha();
        break;
      case tiaTopLeftPointColorTransparent:
      case tiaBottomRightPointColorTransparent: {
        // The pixel is read as raw bytes below, which is right just for four bytes per pixel. Any
        // other layout, or missing data, leaves the alpha unchanged.
        image->Narrow();
        if (image->ColorFormat() != GL_RGBA || !image->Data()) break;
        const size_t pixel =
            FImageAlpha == tiaTopLeftPointColorTransparent ? 0 : static_cast<size_t>(image->Width() - 1);
        uint32_t colour = 0;
        // Copies three of the four bytes, so the alpha of the sampled pixel stays out of the
        // colour and its place remains 0. With a width of 64, pixel 63 starts at byte 252.
        std::memcpy(&colour, image->Data() + pixel * 4, 3);
        image->SetAlphaTransparentForColorRGB(colour);
        break;
      }
    }
    // A factor of 1 would change nothing, so the pass over the pixels is skipped. Brightness comes
    // before gamma, and swapping them would give other colours.
    if (FImageBrightness != 1.0f) image->BrightnessCorrection(FImageBrightness);
    if (FImageGamma != 1.0f) image->GammaCorrection(FImageGamma);

    const GLenum format = OpenGLTextureFormat();
    if (CompressionInUse()) {
      // The hint must be set before the upload, because the driver compresses while it takes the
      // pixels.
      TGLStateCache& states = ThreadCurrentContext()->GLStates();
      switch (FCompression) {
        case tcHighQuality:
          states.SetTextureCompressionHint(hintNicest);
          break;
        case tcHighSpeed:
          states.SetTextureCompressionHint(hintFastest);
          break;
        default:
          states.SetTextureCompressionHint(hintDontCare);
      }
    }
    // Mipmaps are asked for when the min filter reads them; otherwise they would be wasted memory.
    image->RegisterAsOpenGLTexture(FTextureHandle.get(), IsMipmapFilter(FMinFilter), format, FTexWidth, FTexHeight,
                                   FTexDepth);
  }
  // Covers both branches above. The remaining errors are cleared so that they are not blamed on a
  // later call.
  if (gl.GetError() != GL_NO_ERROR) {
    gl.ClearError();
    SetTextureErrorImage();
    return;
  }
  // Forces a new calculation for the image just uploaded, and does it while the bitmap is still
  // held.
  FRequiredMemorySize = -1;
  TextureImageRequiredMemory();
  if (!FKeepImageAfterTransfer) FImage->ReleaseBitmap32();
}

// Turns this texture into a small picture that marks the failure, and resets the settings that
// could make the upload fail or distort the picture. The previous image and settings are lost.
void TGLTexture::SetTextureErrorImage() {
  // The error texture must upload in a format the driver takes, or it would
  // fail again (and a floating-point format would make it a rectangle).
  if (!FormatIsSupported(FTextureFormat)) FTextureFormat = cDefaultInternalFormat;
  TGLImage errorPicture;
  errorPicture.SetErrorImage();
  // The new image is filled before it replaces the old one, so an exception in between leaves the
  // old image in place.
  auto image = NewImage(TGLBlankImage::StaticClass());
  image->Assign(&errorPicture);
  FImage = std::move(image);
  FMagFilter = maNearest;
  // A filter without mipmaps, so that the error picture is complete with its base level alone.
  FMinFilter = miNearest;
  FTextureWrap = twBoth;
  FMappingMode = tmmUser;
  FCompression = tcNone;
  // The blank image may have another target than the failed one; this renews the name and the
  // target if so. Handle relies on it when it reads the name again.
  AllocateHandle();
}

// Expects the texture to be bound to the given target on the active unit. Multisample targets have
// no sampler state, and setting it on them is a GL error.
void TGLTexture::ApplySamplerParameters(GLenum target) {
  if (target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = ThreadCurrentContext()->GLStates();
  // Rows are read as tightly packed from the start of the data. With an alignment of 4, a row of
  // three RGB pixels would be taken as 12 bytes instead of 9.
  states.SetUnpackAlignment(1);
  states.SetUnpackRowLength(0);
  states.SetUnpackSkipRows(0);
  states.SetUnpackSkipPixels(0);
  gl.TexParameterfv(target, GL_TEXTURE_BORDER_COLOR, FBorderColor->AsAddress());

  // The third coordinate exists for cube maps and 3D textures; without either, GL does not know
  // the R wrap parameter.
  const bool withR = gl.ARB_texture_cube_map || gl.EXT_texture3D;
  auto wrap = [&](GLenum s, GLenum t, GLenum r, bool sendR) {
    gl.TexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(s));
    gl.TexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(t));
    if (sendR) gl.TexParameteri(target, GL_TEXTURE_WRAP_R, static_cast<GLint>(r));
  };
  // Clamping to the edge came with OpenGL 1.2 and before that as an extension. Older drivers get
  // the reduced modes in the other branch.
  if (gl.VERSION_1_2 || gl.EXT_texture_edge_clamp) {
    switch (FTextureWrap) {
      case twSeparate:
        wrap(kSeparateWraps[FTextureWrapS], kSeparateWraps[FTextureWrapT], kSeparateWraps[FTextureWrapR], withR);
        break;
      case twBoth:
        wrap(GL_REPEAT, GL_REPEAT, GL_REPEAT, withR);
        break;
      case twNone:
        wrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, withR);
        break;
      // The name gives the direction that repeats: T repeats while S is clamped. twHorizontal is
      // the reverse.
      case twVertical:
        wrap(GL_CLAMP_TO_EDGE, GL_REPEAT, GL_REPEAT, withR);
        break;
      case twHorizontal:
        wrap(GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, withR);
        break;
    }
  } else {
    switch (FTextureWrap) {
      case twSeparate:
        wrap(SeparateWrapWithoutEdgeClamp(FTextureWrapS), SeparateWrapWithoutEdgeClamp(FTextureWrapT), 0, false);
        break;
      case twBoth:
        wrap(GL_REPEAT, GL_REPEAT, 0, false);
        break;
      case twNone:
        wrap(GL_CLAMP, GL_CLAMP, 0, false);
        break;
      case twVertical:
        wrap(GL_CLAMP, GL_REPEAT, 0, false);
        break;
      case twHorizontal:
        wrap(GL_REPEAT, GL_CLAMP, 0, false);
        break;
    }
  }

  GLenum minFilter = kMinFilters[FMinFilter];
  // Rectangle textures have no mipmaps, and a mipmap filter would leave them incomplete. The
  // filter then keeps its part within a level: miLinearMipmapNearest becomes GL_LINEAR.
  if (target == GL_TEXTURE_RECTANGLE || !(gl.EXT_texture_lod || gl.SGIS_texture_lod)) {
    if (FMinFilter == miNearestMipmapNearest || FMinFilter == miNearestMipmapLinear) minFilter = GL_NEAREST;
    if (FMinFilter == miLinearMipmapNearest || FMinFilter == miLinearMipmapLinear) minFilter = GL_LINEAR;
  }
  gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, FMagFilter == maNearest ? GL_NEAREST : GL_LINEAR);

  // A maximum of 1 switches anisotropic filtering off, and the other quality asks for 2 samples.
  if (gl.EXT_texture_filter_anisotropic)
    gl.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, FFilteringQuality == tfIsotropic ? 1.0f : 2.0f);

  // Comparison compares the R coordinate with a stored depth, so it has a meaning just for depth
  // formats.
  if (FormatIsDepth(FTextureFormat)) {
    gl.TexParameteri(target, GL_TEXTURE_COMPARE_MODE,
                     fTextureCompareMode == tcmNone ? GL_NONE : GL_COMPARE_R_TO_TEXTURE);
    gl.TexParameteri(target, GL_TEXTURE_COMPARE_FUNC,
                     static_cast<GLint>(ComparisonFunctionEnum(fTextureCompareFunc)));
    // GL_DEPTH_TEXTURE_MODE was removed from forward-compatible contexts, where setting it is an
    // error.
    if (!states.ForwardContext()) {
      constexpr GLenum modes[] = {GL_LUMINANCE, GL_INTENSITY, GL_ALPHA};
      gl.TexParameteri(target, GL_DEPTH_TEXTURE_MODE, static_cast<GLint>(modes[fDepthTextureMode]));
    }
  }
}

// ---- Applying ----

bool TGLTexture::MultisampleTarget() const {
  // Fixed-function texturing cannot sample multisample textures, so the Apply and UnApply methods
  // of this class return early for them. The answer follows the handle's target, which is set in
  // AllocateHandle.
  const TGLTextureTarget target = FTextureHandle->Target();
  return target == ttTexture2DMultisample || target == ttTexture2DMultisampleArray;
}

// Acts on the active texture unit, so callers select the unit first.
void TGLTexture::ApplyEnvironment() {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(kTextureModes[FTextureMode]));
  gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, FEnvColor->AsAddress());
}

// Sets up coordinate generation on the active unit; UnApplyMappingMode must run on the same unit
// later. tmmUser generates nothing and leaves the mesh's own coordinates in use.
void TGLTexture::ApplyMappingMode() {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  const bool withRQ = gl.ARB_texture_cube_map || gl.EXT_texture3D;
  auto generate = [&](std::initializer_list<GLenum> coords, GLint mode) {
    for (GLenum coord : coords) gl.TexGeni(coord, GL_TEXTURE_GEN_MODE, mode);
  };
  auto enable = [&](std::initializer_list<GLenum> caps) {
    for (GLenum cap : caps) gl.Enable(cap);
  };
  switch (FMappingMode) {
    case tmmUser:
      break;
    case tmmObjectLinear:
      generate({GL_S, GL_T}, GL_OBJECT_LINEAR);
      gl.TexGenfv(GL_S, GL_OBJECT_PLANE, MappingSCoordinates().AsAddress());
      gl.TexGenfv(GL_T, GL_OBJECT_PLANE, MappingTCoordinates().AsAddress());
      enable({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T});
      if (withRQ) {
        generate({GL_R, GL_Q}, GL_OBJECT_LINEAR);
        gl.TexGenfv(GL_R, GL_OBJECT_PLANE, MappingRCoordinates().AsAddress());
        gl.TexGenfv(GL_Q, GL_OBJECT_PLANE, MappingQCoordinates().AsAddress());
        enable({GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q});
      }
      break;
    case tmmEyeLinear:
      generate({GL_S, GL_T}, GL_EYE_LINEAR);
      // Eye planes are taken through the model-view matrix in force: identity
      // makes them planes of the eye space itself.
      gl.PushMatrix();
      gl.LoadIdentity();
      gl.TexGenfv(GL_S, GL_EYE_PLANE, MappingSCoordinates().AsAddress());
      gl.TexGenfv(GL_T, GL_EYE_PLANE, MappingTCoordinates().AsAddress());
      enable({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T});
      if (withRQ) {
        gl.TexGenfv(GL_R, GL_EYE_PLANE, MappingRCoordinates().AsAddress());
        gl.TexGenfv(GL_Q, GL_EYE_PLANE, MappingQCoordinates().AsAddress());
        enable({GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q});
      }
      gl.PopMatrix();
      break;
    case tmmSphere:
      generate({GL_S, GL_T}, GL_SPHERE_MAP);
      enable({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T});
      break;
    // Both modes generate the same reflection vectors. They differ in the texture matrix that
    // SetCubeMapTextureMatrix loads.
    case tmmCubeMapReflection:
    case tmmCubeMapCamera:
      if (gl.ARB_texture_cube_map) {
        generate({GL_S, GL_T, GL_R}, GL_REFLECTION_MAP);
        enable({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R});
      }
      break;
    // As above, normals are generated for both modes and the matrix makes the difference.
    case tmmCubeMapNormal:
    case tmmCubeMapLight0:
      if (gl.ARB_texture_cube_map) {
        generate({GL_S, GL_T, GL_R}, GL_NORMAL_MAP);
        enable({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R});
      }
      break;
  }
}

void TGLTexture::UnApplyMappingMode() {
  // Uses the present mode to decide, so the mode must not be set to tmmUser between applying and
  // unapplying, or generation would stay enabled.
  if (FMappingMode == tmmUser) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  // Switches off R and Q even if the mode did not enable them; disabling what is already off does
  // no harm in GL.
  gl.Disable(GL_TEXTURE_GEN_S);
  gl.Disable(GL_TEXTURE_GEN_T);
  if (gl.ARB_texture_cube_map || gl.EXT_texture3D) {
    gl.Disable(GL_TEXTURE_GEN_R);
    gl.Disable(GL_TEXTURE_GEN_Q);
  }
}

void TGLTexture::SetCubeMapTextureMatrix(TRenderContextInfo& rci) {
  if (!rci.PipelineTransformation) return;
  // Generated reflection and normal vectors are in eye space. The transpose of a pure rotation is
  // its inverse, so this matrix turns them back to world axes, and the camera's position drops
  // out.
  const TMatrix4f view = TransposedOrthonormal(rci.PipelineTransformation->ViewMatrix());
  TMatrix4f m;
  switch (FMappingMode) {
    case tmmCubeMapReflection:
    case tmmCubeMapNormal:
      m = view;
      break;
    case tmmCubeMapLight0: {
      IGLTextureLightSource* light = nullptr;
      // The first light of the list decides. Without lights, or if that entry is not a light
      // source, the texture matrix stays as it is.
      if (rci.lights && rci.lights->Count() > 0) light = dynamic_cast<IGLTextureLightSource*>(rci.lights->Get(0));
      if (!light) return;
      TMatrix4f lightMatrix = light->AbsoluteMatrix();
      // Scaling on the light would stretch the lookup direction, so the light matrix is cut down
      // to its axes first.
      OrthonormalizeMatrix(lightMatrix);
      MultiplyMatrices(lightMatrix, view, m);
      break;
    }
    case tmmCubeMapCamera: {
      // Builds axes from the camera: the cross product, the reversed direction and the up vector.
      // For up (0, 1, 0) and direction (0, 0, -1) the rows are (-1, 0, 0), (0, 0, 1) and (0, 1,
      // 0).
      TMatrix4f camera;
      camera.V[0] = CameraCross(rci.cameraUp, rci.cameraDirection);
      camera.V[1] = TVector4f{{{-rci.cameraDirection.X, -rci.cameraDirection.Y, -rci.cameraDirection.Z, 0}}};
      camera.V[2] = TVector4f{{{rci.cameraUp.X, rci.cameraUp.Y, rci.cameraUp.Z, 0}}};
      camera.V[3] = TVector4f{{{0, 0, 0, 1}}};
      MultiplyMatrices(camera, view, m);
      break;
    }
    // Other mapping modes do not look up by a generated cube direction and keep the matrix in
    // force.
    default:
      return;
  }
  rci.GLStates->SetGLTextureMatrix(m);
}

// Binds the texture as the main one, on unit 0, and sets up fixed-function texturing where the
// context has it. A disabled texture is not bound, but Handle still brings it up to date.
void TGLTexture::Apply(TRenderContextInfo& rci) {
  if (MultisampleTarget()) return;
  const GLuint name = Handle();
  TGLStateCache& states = *rci.GLStates;
  if (!FDisabled && name != 0) {
    const TGLTextureTarget target = FTextureHandle->Target();
    states.SetActiveTexture(0);
    states.SetTextureBinding(0, target, name);
    states.SetActiveTextureEnabled(target, true);
    // Forward-compatible contexts have no texture matrix, environment or coordinate generation;
    // shaders do that work, so binding is enough.
    if (states.ForwardContext()) return;
    if (target == ttTextureCube) SetCubeMapTextureMatrix(rci);
    ApplyEnvironment();
    ApplyMappingMode();
  } else if (states.ForwardContext()) {
    return;
  }
  // Reached for a disabled texture as well, so the main texture coordinates are mapped in both
  // cases.
  if (TGLMultitextureCoordinator* coordinator = ThreadMultitextureCoordinator()) coordinator->MapTexCoordToMain();
}

void TGLTexture::UnApply(TRenderContextInfo& rci) {
  TGLStateCache& states = *rci.GLStates;
  const TGLTextureTarget target = FTextureHandle->Target();
  // Must skip the same cases in which Apply set nothing up. A handle without a target was not
  // bound.
  if (FDisabled || states.ForwardContext() || target == ttNoShape || MultisampleTarget()) return;
  states.SetActiveTexture(0);
  states.SetActiveTextureEnabled(target, false);
  // Goes with the matrix SetCubeMapTextureMatrix loaded; left in place, it would rotate the
  // coordinates of the next texture on unit 0.
  if (target == ttTextureCube) states.ResetGLTextureMatrix();
  UnApplyMappingMode();
}

// n counts from 1, so n = 2 works on unit 1. Unit 0 is active again at the end, as other code
// expects.
void TGLTexture::ApplyAsTextureN(int n, TRenderContextInfo& rci, const TMatrix4f* textureMatrix) {
  if (FDisabled || MultisampleTarget()) return;
  TGLStateCache& states = *rci.GLStates;
  // Selected before Handle, which works with the bindings of whatever unit is active.
  states.SetActiveTexture(n - 1);
  const GLuint name = Handle();
  const TGLTextureTarget target = FTextureHandle->Target();
  if (name != 0 && target != ttNoShape) {
    states.SetTextureBinding(n - 1, target, name);
    states.SetActiveTextureEnabled(target, true);
  }
  // A matrix given by the caller takes precedence over the rotation a cube map would get by
  // default.
  if (textureMatrix) {
    states.SetGLTextureMatrix(*textureMatrix);
  } else if (target == ttTextureCube && rci.PipelineTransformation) {
    states.SetGLTextureMatrix(TransposedOrthonormal(rci.PipelineTransformation->ModelViewMatrix()));
  }
  if (states.ForwardContext()) return;
  ApplyEnvironment();
  ApplyMappingMode();
  states.SetActiveTexture(0);
}

void TGLTexture::UnApplyAsTextureN(int n, TRenderContextInfo& rci, bool reloadIdentityTextureMatrix) {
  TGLStateCache& states = *rci.GLStates;
  if (states.ForwardContext() || MultisampleTarget()) return;
  const TGLTextureTarget target = FTextureHandle->Target();
  states.SetActiveTexture(n - 1);
  if (target != ttNoShape) states.SetActiveTextureEnabled(target, false);
  UnApplyMappingMode();
  // A cube map may have had its matrix replaced in ApplyAsTextureN, so it is reset even when the
  // caller does not ask for it.
  if (reloadIdentityTextureMatrix || target == ttTextureCube) states.ResetGLTextureMatrix();
  states.SetActiveTexture(0);
}

// Computes the size in bytes from the format and the image's dimensions and keeps it; an upload or
// DestroyHandles sets it back to -1.
int64_t TGLTexture::TextureImageRequiredMemory() {
  if (FRequiredMemorySize >= 0) return FRequiredMemorySize;
  const int64_t elementSize = ElementSizeOfFormat(FTextureFormat);
  int64_t width = FImage->Width(), height = FImage->Height();
  if (FormatIsCompressed(FTextureFormat)) {
    // Compressed formats are stored in blocks of 4 by 4 pixels, rounded up: a width of 5 takes 2
    // blocks. The element size then counts per block.
    width = (width + 3) / 4;
    height = (height + 3) / 4;
  }
  int64_t size = width * height * elementSize;
  const int depth = FImage->Depth();
  if (depth > 0) size *= depth;
  if (IsMipmapFilter(FMinFilter)) {
    // Adds a quarter for each smaller level until a single element is left. For 256 x 256 at 4
    // bytes, 262144 is followed by 65536, 16384 and so on down to 4, in total 349524.
    int64_t level = size;
    while (level > elementSize) {
      level /= 4;
      size += level;
    }
  }
  // A cube map has six faces, each with its own set of levels.
  if (FImage->NativeTextureTarget() == ttTextureCube) size *= 6;
  FRequiredMemorySize = size;
  return size;
}

// ---- TGLTextureExItem ---------------------------------------------------------

TGLTextureExItem::TGLTextureExItem(TCollection* Collection) : TCollectionItem(Collection) {
  FTexture = std::make_unique<TGLTexture>(this);
  FTextureOffset.reset(TGLCoordinates3::CreateInitialized(this, TVector4f{{{0, 0, 0, 0}}}, CsPoint));
  FTextureScale.reset(TGLCoordinates3::CreateInitialized(this, TVector4f{{{1, 1, 1, 0}}}, CsPoint));
  // Runs when the offset or scale object is edited in place, which does not pass through the
  // setters below. Without it the stored matrix would be out of date.
  auto changed = [this](TObject*) {
    CalculateTextureMatrix();
    NotifyChange(this);
  };
  FTextureOffset->OnNotifyChange = changed;
  FTextureScale->OnNotifyChange = changed;
  // A new item takes its collection ID as its texture unit, so items added one after another start
  // on different units.
  FTextureIndex = ID();
  CalculateTextureMatrix();
}

TGLTextureExItem::~TGLTextureExItem() = default;

const TCollectionItemClass& TGLTextureExItem::StaticClass() {
  static const TCollectionItemClass info("TGLTextureExItem", &TCollectionItem::StaticClass(),
                                         &TCollectionItemClass::Construct<TGLTextureExItem>);
  return info;
}

// Gives null when the item is not in a TGLTextureEx; the notification methods test for that.
TGLTextureEx* TGLTextureExItem::Owner() const { return dynamic_cast<TGLTextureEx*>(Collection()); }

QString TGLTextureExItem::DisplayName() const { return QStringLiteral("Tex [%1]").arg(FTextureIndex); }

void TGLTextureExItem::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGLTextureExItem*>(Source)) {
    // Copies the contents into the texture owned here, so the two items share no objects
    // afterwards.
    FTexture->Assign(source->FTexture.get());
    FTextureIndex = source->FTextureIndex;
    FTextureOffset->Assign(source->FTextureOffset.get());
    FTextureScale->Assign(source->FTextureScale.get());
    CalculateTextureMatrix();
    NotifyChange(this);
    return;
  }
  TCollectionItem::Assign(Source);
}

void TGLTextureExItem::SetTexture(TGLTexture* value) {
  FTexture->Assign(value);
  NotifyChange(this);
}

void TGLTextureExItem::SetTextureIndex(int value) {
  // Texture units count from 0, so a negative index is raised to 0, the main unit.
  FTextureIndex = value < 0 ? 0 : value;
  NotifyChange(this);
}

void TGLTextureExItem::SetTextureOffset(const TGLCoordinates3& value) {
  // Assign takes a non-const pointer, hence the cast; the value is used as a source.
  FTextureOffset->Assign(const_cast<TGLCoordinates3*>(&value));
  CalculateTextureMatrix();
  NotifyChange(this);
}

void TGLTextureExItem::SetTextureScale(const TGLCoordinates3& value) {
  FTextureScale->Assign(const_cast<TGLCoordinates3*>(&value));
  CalculateTextureMatrix();
  NotifyChange(this);
}

// Must run after each change of offset or scale, because Apply reads just the stored matrix and
// flag.
void TGLTextureExItem::CalculateTextureMatrix() {
  const TVector4f& offset = FTextureOffset->AsVector();
  const TVector4f& scale = FTextureScale->AsVector();
  const TVector4f zero{{{0, 0, 0, 0}}};
  const TVector4f unit{{{1, 1, 1, 0}}};
  // Compares the bytes, w included. A value of -0.0 does not match 0, and then takes the general
  // path to an equivalent matrix.
  if (std::memcmp(&offset, &zero, sizeof zero) == 0 && std::memcmp(&scale, &unit, sizeof unit) == 0) {
    FTextureMatrixIsIdentity = true;
    FTextureMatrix = IdentityHmgMatrix;
  } else {
    FTextureMatrixIsIdentity = false;
    MakeScalingMatrix(scale, FTextureMatrix);
    // GL reads the fourth row of this layout as the translation, so scaling comes first. With a
    // scale of 2 and an offset of 0.5, a coordinate of 0.25 becomes 1.0.
    FTextureMatrix.V[3] = TVector4f{{{offset.X, offset.Y, offset.Z, 1}}};
  }
}

void TGLTextureExItem::NotifyChange(TObject* /*Sender*/) {
  if (TGLTextureEx* owner = Owner()) owner->NotifyChange(this);
}

// Skips the collection and tells the collection's owner, if that can take such a notification.
void TGLTextureExItem::NotifyTexMapChange(TObject* /*Sender*/) {
  TGLTextureEx* owner = Owner();
  if (!owner) return;
  if (auto* target = dynamic_cast<IGLTextureNotifyAble*>(owner->Owner())) target->NotifyTexMapChange(this);
}

// Saves the texture matrix of the item's unit, loads its own and then applies the texture.
// FApplied records that the matrix was pushed, so that UnApply pops it exactly then.
void TGLTextureExItem::Apply(TRenderContextInfo& rci) {
  FApplied = false;
  if (FTexture->Disabled()) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = *rci.GLStates;
  states.SetActiveTexture(FTextureIndex);
  gl.MatrixMode(GL_TEXTURE);
  gl.PushMatrix();
  if (FTextureMatrixIsIdentity)
    gl.LoadIdentity();
  else
    gl.LoadMatrixf(&FTextureMatrix.V[0].X);
  // Other code expects the model-view matrix to be the current one, and the texture's own code
  // below may use it.
  gl.MatrixMode(GL_MODELVIEW);
  states.SetActiveTexture(0);
  // The index counts from 0, while ApplyAsTextureN counts from 1: index 3 is passed as 4 and ends
  // on unit 3.
  if (FTextureIndex == 0)
    FTexture->Apply(rci);
  else if (FTextureIndex == 1)
    FTexture->ApplyAsTexture2(rci, nullptr);
  else
    FTexture->ApplyAsTextureN(FTextureIndex + 1, rci, nullptr);
  FApplied = true;
}

void TGLTextureExItem::UnApply(TRenderContextInfo& rci) {
  // Guards the matrix stack: a pop without its push would take away a matrix saved by someone
  // else. It also makes a second call harmless.
  if (!FApplied) return;
  if (FTextureIndex == 0)
    FTexture->UnApply(rci);
  else if (FTextureIndex == 1)
    FTexture->UnApplyAsTexture2(rci, false);
  else
    FTexture->UnApplyAsTextureN(FTextureIndex + 1, rci, false);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = *rci.GLStates;
  // The texture's own method leaves unit 0 active, so the item's unit is selected again; each unit
  // has its own texture matrix stack.
  states.SetActiveTexture(FTextureIndex);
  gl.MatrixMode(GL_TEXTURE);
  gl.PopMatrix();
  gl.MatrixMode(GL_MODELVIEW);
  states.SetActiveTexture(0);
  FApplied = false;
}

// ---- TGLTextureEx -------------------------------------------------------------

TGLTextureEx::TGLTextureEx(TGLUpdateAbleObject* AOwner)
    : TCollection(TGLTextureExItem::StaticClass()), FOwner(AOwner) {}

const TClassInfo& TGLTextureEx::StaticClass() {
  static const TClassInfo info("TGLTextureEx", &TCollection::StaticClass());
  return info;
}

// Several items may share an index, so the search goes on past a disabled one.
bool TGLTextureEx::IsTextureEnabled(int index) const {
  for (int i = 0; i < Count(); ++i) {
    const TGLTextureExItem* item = Items(i);
    if (item->TextureIndex() == index && item->Texture().Enabled()) return true;
  }
  return false;
}

// A null collection counts as having no textures, which spares callers the test.
bool IsTextureEnabled(const TGLTextureEx* textures, int index) {
  return textures && textures->IsTextureEnabled(index);
}

void TGLTextureEx::Loaded() {
  for (int i = 0; i < Count(); ++i) Items(i)->Loaded();
}

// Applies the items that fit the hardware and then tells the coordinator which extra units need
// the mesh's texture coordinates.
void TGLTextureEx::Apply(TRenderContextInfo& rci) {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  if (!gl.ARB_multitexture) return;
  GLint units = 0;
  gl.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  uint32_t mask = 0;
  for (int i = 0; i < Count(); ++i) {
    TGLTextureExItem* item = Items(i);
    // An index at or above the unit count would raise a GL error. The item is passed over, and its
    // UnApply then does nothing as long as it is not marked applied.
    if (item->TextureIndex() >= units) continue;
    item->Apply(rci);
    // Unit 0 belongs to the main texture, and generated coordinates need none from the mesh, so
    // both stay out. The limit of 32 is the width of the mask. Items on units 1 and 2 give a mask
    // of 6.
    if (item->Applied() && item->TextureIndex() > 0 && item->TextureIndex() < 32 &&
        item->Texture().MappingMode() == tmmUser)
      mask |= 1u << item->TextureIndex();
  }
  TGLMultitextureCoordinator* coordinator = mask != 0 ? ThreadMultitextureCoordinator() : nullptr;
  if (!coordinator) return;
  // With no unit mapped yet there is nothing to add to.
  const TMapTexCoordMode mode = coordinator->MapTexCoordMode();
  if (mode == mtcmNull || mode == mtcmUndefined)
    coordinator->MapTexCoordToArbitrary(mask);
  else
    coordinator->MapTexCoordToArbitraryAdd(mask);
}

void TGLTextureEx::UnApply(TRenderContextInfo& rci) {
  if (!ThreadGLFunctions().ARB_multitexture) return;
  // Goes through the items without checking units; those that were not applied return at once.
  for (int i = 0; i < Count(); ++i) Items(i)->UnApply(rci);
}

// The owner sees the collection as the sender, not the item that changed.
void TGLTextureEx::NotifyChange(TObject* /*Sender*/) {
  if (FOwner) FOwner->NotifyChange(this);
}

// Called for changes to the collection itself, so adding or removing an item reaches the owner
// like a change inside one.
void TGLTextureEx::Update(TCollectionItem* /*Item*/) { NotifyChange(this); }
