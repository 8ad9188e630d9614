/*
 * Keeps, per class, a table of the properties a stream can carry, and fills it for the engine's
 * textures, materials and libraries. DeclareEnginePublishedProperties has to run first: it builds
 * descriptors from a name, a kind, an optional default and callbacks that reach the object, and
 * passes them class by class to DeclarePublishedProperties, which stores them in one mutex-guarded
 * map. PublishedPropertiesOf joins the lists of a class and its ancestors, and
 * FindPublishedProperty searches the joined list by name. List order is the order of writing, so
 * some entries must stay ahead of others. The pointers handed out refer into the map, not to
 * copies.
 */
#include "engine3d/published_properties.h"

#include "engine3d/color.h"
#include "engine3d/coordinates.h"
#include "engine3d/material.h"
#include "engine3d/material_library.h"
#include "engine3d/material_properties.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace published_properties_unit {

// The map owns the descriptors and is touched only with lock held. The key is the address of the
// class information, so a class must hand out the same TClassInfo object each time, and that
// object must live as long as the table.
struct TDeclarations {
  std::mutex lock;
  std::map<const TClassInfo*, std::vector<TPublishedProperty>> byClass;
};

// A static inside the function is built on the first call, and the language makes that first call
// thread-safe. So the table exists even when a static initialiser of another file declares
// properties before this file's own statics are ready.
TDeclarations& Declarations() {
  static TDeclarations declarations;
  return declarations;
}

// An enumeration property is given these names and no values beside them, so a name's place in the
// list is what ties it to its enumerator: keep the order of the enumeration. The depth, alpha and
// texture comparisons share this list. Like the other name lists it is filled during static
// initialisation, so the Declare functions that use it must not run before that.
const QStringList kComparisonNames = {"cfNever", "cfAlways", "cfLess",     "cfLEqual",
                                      "cfEqual", "cfGreater", "cfNotEqual", "cfGEqual"};
// Shared by the four blend factors, source and destination for colour and for alpha. A name
// inserted or dropped in the middle would shift the meaning of the names after it for the four at
// once.
const QStringList kBlendFunctionNames = {"bfZero",
                                         "bfOne",
                                         "bfSrcColor",
                                         "bfOneMinusSrcColor",
                                         "bfDstColor",
                                         "bfOneMinusDstColor",
                                         "bfSrcAlpha",
                                         "bfOneMinusSrcAlpha",
                                         "bfDstAlpha",
                                         "bfOneMinusDstAlpha",
                                         "bfConstantColor",
                                         "bfOneMinusConstantColor",
                                         "bfConstantAlpha",
                                         "bfOneMinusConstantAlpha",
                                         "bfSrcAlphaSat"};
// One list for the S, T and R directions, which are separate properties of the same enumeration.
const QStringList kSeparateWrapNames = {"twRepeat",           "twClampToEdge",       "twClampToBorder",
                                        "twMirrorRepeat",     "twMirrorClampToEdge", "twMirrorClampToBorder"};
// The internal formats in ordinal order.
const QStringList kInternalFormatNames = {
    "tfALPHA4", "tfALPHA8", "tfALPHA12", "tfALPHA16", "tfDEPTH_COMPONENT16", "tfDEPTH_COMPONENT24",
    "tfDEPTH_COMPONENT32", "tfLUMINANCE4", "tfLUMINANCE8", "tfLUMINANCE12", "tfLUMINANCE16", "tfLUMINANCE4_ALPHA4",
    "tfLUMINANCE6_ALPHA2", "tfLUMINANCE8_ALPHA8", "tfLUMINANCE12_ALPHA4", "tfLUMINANCE12_ALPHA12",
    "tfLUMINANCE16_ALPHA16", "tfINTENSITY4", "tfINTENSITY8", "tfINTENSITY12", "tfINTENSITY16", "tfR3_G3_B2",
    "tfRGB4", "tfRGB5", "tfRGB8", "tfRGB10", "tfRGB12", "tfR16G16B16", "tfRGBA2", "tfRGBA4", "tfRGB5_A1", "tfRGBA8",
    "tfRGB10_A2", "tfRGBA12", "tfR16G16B16A16", "tfCOMPRESSED_RGB_S3TC_DXT1", "tfCOMPRESSED_RGBA_S3TC_DXT1",
    "tfCOMPRESSED_RGBA_S3TC_DXT3", "tfCOMPRESSED_RGBA_S3TC_DXT5", "tfSIGNED_LUMINANCE8",
    "tfSIGNED_LUMINANCE8_ALPHA8", "tfSIGNED_RGB8", "tfSIGNED_RGBA8", "tfSIGNED_RGB8_UNSIGNED_ALPHA8",
    "tfSIGNED_ALPHA8", "tfSIGNED_INTENSITY8", "tfHILO16", "tfSIGNED_HILO16", "tfDSDT8", "tfDSDT8_MAG8",
    "tfDSDT8_MAG8_INTENSITY8", "tfHILO8", "tfSIGNED_HILO8", "tfFLOAT_R16", "tfFLOAT_R32", "tfFLOAT_RG16",
    "tfFLOAT_RGB16", "tfFLOAT_RGBA16", "tfFLOAT_RG32", "tfFLOAT_RGB32", "tfFLOAT_RGBA32", "tfRGBA_FLOAT32",
    "tfRGB_FLOAT32", "tfALPHA_FLOAT32", "tfINTENSITY_FLOAT32", "tfLUMINANCE_FLOAT32", "tfLUMINANCE_ALPHA_FLOAT32",
    "tfRGBA_FLOAT16", "tfRGB_FLOAT16", "tfALPHA_FLOAT16", "tfINTENSITY_FLOAT16", "tfLUMINANCE_FLOAT16",
    "tfLUMINANCE_ALPHA_FLOAT16", "tfDEPTH24_STENCIL8", "tfDEPTH_COMPONENT32F", "tfDEPTH32F_STENCIL8", "tfSRGB8",
    "tfSRGB8_ALPHA8", "tfSLUMINANCE8", "tfSLUMINANCE8_ALPHA8", "tfCOMPRESSED_SRGB_S3TC_DXT1",
    "tfCOMPRESSED_SRGB_ALPHA_S3TC_DXT1", "tfCOMPRESSED_SRGB_ALPHA_S3TC_DXT3", "tfCOMPRESSED_SRGB_ALPHA_S3TC_DXT5",
    "tfRGB9_E5", "tfR11F_G11F_B10F", "tfCOMPRESSED_LUMINANCE_LATC1", "tfCOMPRESSED_SIGNED_LUMINANCE_LATC1",
    "tfCOMPRESSED_LUMINANCE_ALPHA_LATC2", "tfCOMPRESSED_SIGNED_LUMINANCE_ALPHA_LATC2",
    "tfCOMPRESSED_LUMINANCE_ALPHA_3DC", "tfRGBA32UI", "tfRGB32UI", "tfALPHA32UI", "tfINTENSITY32UI",
    "tfLUMINANCE32UI", "tfLUMINANCE_ALPHA32UI", "tfRGBA16UI", "tfRGB16UI", "tfALPHA16UI", "tfINTENSITY16UI",
    "tfLUMINANCE16UI", "tfLUMINANCE_ALPHA16UI", "tfRGBA8UI", "tfRGB8UI", "tfALPHA8UI", "tfINTENSITY8UI",
    "tfLUMINANCE8UI", "tfLUMINANCE_ALPHA8UI", "tfRGBA32I", "tfRGB32I", "tfALPHA32I", "tfINTENSITY32I",
    "tfLUMINANCE32I", "tfLUMINANCE_ALPHA32I", "tfRGBA16I", "tfRGB16I", "tfALPHA16I", "tfINTENSITY16I",
    "tfLUMINANCE16I", "tfLUMINANCE_ALPHA16I", "tfRGBA8I", "tfRGB8I", "tfALPHA8I", "tfINTENSITY8I", "tfLUMINANCE8I",
    "tfLUMINANCE_ALPHA8I", "tfRG32UI", "tfR32UI", "tfRG16UI", "tfR16UI", "tfRG8UI", "tfR8UI", "tfRG32I", "tfR32I",
    "tfRG16I", "tfR16I", "tfRG8I", "tfR8I", "tfRG8", "tfR8", "tfRG16", "tfR16", "tfRG16F", "tfR16F", "tfRG32F",
    "tfR32F", "tfCOMPRESSED_RED_RGTC1", "tfCOMPRESSED_SIGNED_RED_RGTC1", "tfCOMPRESSED_RG_RGTC2",
    "tfCOMPRESSED_SIGNED_RG_RGTC2", "tfR8_SNORM", "tfRG8_SNORM", "tfRGB8_SNORM", "tfRGBA8_SNORM", "tfR16_SNORM",
    "tfRG16_SNORM", "tfRGB16_SNORM", "tfRGBA16_SNORM"
};

// The defaults here must equal what a newly made object holds. A value equal to its default can be
// left out of the stream, and the reader then keeps what the constructor set; with a different
// default the object would come back changed. For example, a far value of 1 is left out and relies
// on a new object starting at 1.
void DeclareDepthAndBlending() {
  using TDepth = TGLDepthProperties;
  DeclarePublishedProperties(
      TDepth::StaticClass(),
      {published::WhenStored<TDepth>(
           published::Boolean<TDepth>("DepthTest", &TDepth::DepthTest, &TDepth::SetDepthTest, true)),
       published::WhenStored<TDepth>(
           published::Boolean<TDepth>("DepthWrite", &TDepth::DepthWrite, &TDepth::SetDepthWrite, true)),
       published::WhenStored<TDepth>(published::Single<TDepth>("ZNear", &TDepth::ZNear, &TDepth::SetZNear, 0.0f)),
       published::WhenStored<TDepth>(published::Single<TDepth>("ZFar", &TDepth::ZFar, &TDepth::SetZFar, 1.0f)),
       published::WhenStored<TDepth>(published::Enum<TDepth, TComparisonFunction>(
           "DepthCompareFunction", kComparisonNames, &TDepth::DepthCompareFunction, &TDepth::SetDepthCompareFunction,
           cfLEqual)),
       published::WhenStored<TDepth>(
           published::Boolean<TDepth>("DepthClamp", &TDepth::DepthClamp, &TDepth::SetDepthClamp, false))});

  using TBlend = TGLBlendingParameters;
  // Builds one blend factor property, so that the four below differ only in name, accessors and
  // default. The accessors are passed as member pointers, and the getter must be a const member.
  auto factor = [](const char* name, TBlendFunction (TBlend::*get)() const, void (TBlend::*set)(TBlendFunction),
                   TBlendFunction def) {
    return published::WhenStored<TBlend>(
        published::Enum<TBlend, TBlendFunction>(name, kBlendFunctionNames, get, set, def));
  };
  // The default factors are ordinary transparency: with a source alpha of 0.25 the result is 0.25
  // of the source plus 0.75 of the destination. The separate alpha factors have the same defaults,
  // so turning SeparateBlendFunc on with nothing else changed gives alpha the same factors as
  // colour.
  DeclarePublishedProperties(
      TBlend::StaticClass(),
      {published::WhenStored<TBlend>(
           published::Boolean<TBlend>("UseAlphaFunc", &TBlend::UseAlphaFunc, &TBlend::SetUseAlphaFunc, false)),
       published::WhenStored<TBlend>(
           published::Boolean<TBlend>("UseBlendFunc", &TBlend::UseBlendFunc, &TBlend::SetUseBlendFunc, true)),
       published::WhenStored<TBlend>(published::Boolean<TBlend>("SeparateBlendFunc", &TBlend::SeparateBlendFunc,
                                                                 &TBlend::SetSeparateBlendFunc, false)),
       published::WhenStored<TBlend>(published::Enum<TBlend, TComparisonFunction>(
           "AlphaFunctType", kComparisonNames, &TBlend::AlphaFunctType, &TBlend::SetAlphaFunctType, cfGreater)),
       // Stored only beyond a small tolerance, so no default is compared.
       published::WhenStored<TBlend>(
           published::Single<TBlend>("AlphaFuncRef", &TBlend::AlphaFuncRef, &TBlend::SetAlphaFuncRef, std::nullopt)),
       factor("BlendFuncSFactor", &TBlend::BlendFuncSFactor, &TBlend::SetBlendFuncSFactor, bfSrcAlpha),
       factor("BlendFuncDFactor", &TBlend::BlendFuncDFactor, &TBlend::SetBlendFuncDFactor, bfOneMinusSrcAlpha),
       factor("AlphaBlendFuncSFactor", &TBlend::AlphaBlendFuncSFactor, &TBlend::SetAlphaBlendFuncSFactor, bfSrcAlpha),
       factor("AlphaBlendFuncDFactor", &TBlend::AlphaBlendFuncDFactor, &TBlend::SetAlphaBlendFuncDFactor,
              bfOneMinusSrcAlpha)});
}

// Declares the blank image, whose size and format are its whole description here, and the image
// that refers to a picture file by name.
void DeclareTextureImages() {
  using TBlank = TGLBlankImage;
  // Makes an integer property by hand from a getter that is not const, which is why it is called
  // on the changeable object that Get receives. The type is int on the class side and int32_t in
  // the stream value.
  auto dimension = [](const char* name, int (TBlank::*get)(), void (TBlank::*set)(int), int32_t def) {
    TPublishedProperty p;
    p.Name = QString::fromLatin1(name);
    p.Kind = pkInteger;
    p.Default = TStreamValue::OfInteger(def);
    // The member pointers are captured by value because the callback outlives this function inside
    // the table. The object is not captured but passed at each call, so one descriptor serves
    // every instance of the class.
    p.Get = [get](TObject& o) { return TStreamValue::OfInteger((published::As<TBlank>(o).*get)()); };
    p.Set = [set](TObject& o, const TStreamValue& v) { (published::As<TBlank>(o).*set)(v.Integer); };
    return p;
  };
  // The colour format has no default: it is always written.
  TPublishedProperty colorFormat;
  // A default would be compared with the current format and could drop it from the stream; without
  // one, the reader does not depend on the format a new image starts with.
  colorFormat.Name = QStringLiteral("ColorFormat");
  colorFormat.Kind = pkInteger;
  colorFormat.Get = [](TObject& o) {
    return TStreamValue::OfInteger(static_cast<int32_t>(published::As<TBlank>(o).ColorFormat()));
  };
  // The way back goes through uint32_t so that the bits survive the signed stream value: a format
  // of 0xFFFFFFFF is written as -1 and returns as 0xFFFFFFFF, while GL_RGBA, 6408, passes
  // unchanged.
  colorFormat.Set = [](TObject& o, const TStreamValue& v) {
    published::As<TBlank>(o).SetColorFormat(static_cast<GLenum>(static_cast<uint32_t>(v.Integer)));
  };
  // A blank image of 256 by 256 with depth 0 and both flags off differs from its defaults nowhere,
  // so of these six values only ColorFormat is written.
  DeclarePublishedProperties(
      TBlank::StaticClass(),
      {dimension("Width", &TBlank::GetWidth, &TBlank::SetWidth, 256),
       dimension("Height", &TBlank::GetHeight, &TBlank::SetHeight, 256),
       dimension("Depth", &TBlank::GetDepth, &TBlank::SetDepth, 0),
       published::Boolean<TBlank>("CubeMap", &TBlank::CubeMap, &TBlank::SetCubeMap, false),
       published::Boolean<TBlank>("TextureArray", &TBlank::TextureArray, &TBlank::SetTextureArray, false),
       colorFormat});

  // The persistent image's picture travels in its own "Picture.Data" value.
  DeclarePublishedProperties(TGLPicFileImage::StaticClass(),
                             {published::String<TGLPicFileImage>("PictureFileName", &TGLPicFileImage::PictureFileName,
                                                                 &TGLPicFileImage::SetPictureFileName)});
}

// Declares the texture in the order a reader needs. Two pairs depend on it: ImageClassName before
// Image, and TextureFormat before TextureFormatEx. Keep both pairs in this order when adding or
// sorting entries.
void DeclareTexture() {
  using TTex = TGLTexture;
  // Written before "Image" so that a reader makes the image of this class
  // before it reads the image's own values; a class it does not know is a
  // damaged stream, not a program fault.
  TPublishedProperty imageClass =
      published::WhenStored<TTex>(published::String<TTex>("ImageClassName", &TTex::ImageClassName,
                                                          &TTex::SetImageClassName));
  // Replaces only the setter that the helper made; the name, the getter and the stored rule stay
  // as they were. It must be assigned before the descriptor is copied into the list below, since
  // later changes would not reach that copy.
  imageClass.Set = [](TObject& o, const TStreamValue& v) {
    // The lookup comes before the setter, so an unknown name raises the error while the texture
    // still has the image it had.
    if (FindTextureImageClass(v.Text) == nullptr)
      throw EReadError(("Class " + v.Text + " not found").toStdString());
    published::As<TTex>(o).SetImageClassName(v.Text);
  };
  // Takes the descriptor by value, so it may be moved on without harm to the caller. The image
  // class above is already wrapped and goes into the list as it is.
  auto stored = [](TPublishedProperty p) { return published::WhenStored<TTex>(std::move(p)); };
  // The float defaults 1 and 0.125 are exact in binary, so the literal and a value set from the
  // same number are equal bit for bit. Disabled has true as its default, so it is the enabled
  // texture that needs the value in the stream. Image, the mapping coordinates and the colours are
  // nested objects: their entries have no setter, and a reader fills the object that the accessor
  // returns.
  DeclarePublishedProperties(
      TTex::StaticClass(),
      {imageClass,
       published::Object<TTex>("Image", [](TTex& t) { return t.Image(); }),
       stored(published::Enum<TTex, TGLTextureImageAlpha>(
           "ImageAlpha",
           {"tiaDefault", "tiaAlphaFromIntensity", "tiaSuperBlackTransparent", "tiaLuminance", "tiaLuminanceSqrt",
            "tiaOpaque", "tiaTopLeftPointColorTransparent", "tiaInverseLuminance", "tiaInverseLuminanceSqrt",
            "tiaBottomRightPointColorTransparent"},
           &TTex::ImageAlpha, &TTex::SetImageAlpha, tiaDefault)),
       stored(published::Single<TTex>("ImageBrightness", &TTex::ImageBrightness, &TTex::SetImageBrightness, 1.0f)),
       stored(published::Single<TTex>("ImageGamma", &TTex::ImageGamma, &TTex::SetImageGamma, 1.0f)),
       stored(published::Enum<TTex, TGLMagFilter>("MagFilter", {"maNearest", "maLinear"}, &TTex::MagFilter,
                                                  &TTex::SetMagFilter, maLinear)),
       stored(published::Enum<TTex, TGLMinFilter>("MinFilter",
                                                  {"miNearest", "miLinear", "miNearestMipmapNearest",
                                                   "miLinearMipmapNearest", "miNearestMipmapLinear",
                                                   "miLinearMipmapLinear"},
                                                  &TTex::MinFilter, &TTex::SetMinFilter, miLinearMipmapLinear)),
       stored(published::Enum<TTex, TGLTextureMode>("TextureMode",
                                                    {"tmDecal", "tmModulate", "tmBlend", "tmReplace", "tmAdd"},
                                                    &TTex::TextureMode, &TTex::SetTextureMode, tmDecal)),
       stored(published::Enum<TTex, TGLTextureWrap>("TextureWrap",
                                                    {"twBoth", "twNone", "twVertical", "twHorizontal", "twSeparate"},
                                                    &TTex::TextureWrap, &TTex::SetTextureWrap, twBoth)),
       stored(published::Enum<TTex, TGLSeparateTextureWrap>("TextureWrapS", kSeparateWrapNames, &TTex::TextureWrapS,
                                                            &TTex::SetTextureWrapS, twRepeat)),
       stored(published::Enum<TTex, TGLSeparateTextureWrap>("TextureWrapT", kSeparateWrapNames, &TTex::TextureWrapT,
                                                            &TTex::SetTextureWrapT, twRepeat)),
       stored(published::Enum<TTex, TGLSeparateTextureWrap>("TextureWrapR", kSeparateWrapNames, &TTex::TextureWrapR,
                                                            &TTex::SetTextureWrapR, twRepeat)),
       stored(published::Enum<TTex, TGLTextureFormat>(
           "TextureFormat",
           {"tfDefault", "tfRGB", "tfRGBA", "tfRGB16", "tfRGBA16", "tfAlpha", "tfLuminance", "tfLuminanceAlpha",
            "tfIntensity", "tfNormalMap", "tfRGBAFloat16", "tfRGBAFloat32", "tfExtended"},
           &TTex::TextureFormat, &TTex::SetTextureFormat, tfDefault)),
       // Only with TextureFormat reading tfExtended, which a reader has set
       // (changing nothing) just before.
       stored(published::Enum<TTex, TGLInternalFormat>("TextureFormatEx", kInternalFormatNames,
                                                       &TTex::TextureFormatEx, &TTex::SetTextureFormatEx,
                                                       cDefaultInternalFormat)),
       stored(published::Enum<TTex, TGLInternalCompression>(
           "Compression", {"tcDefault", "tcNone", "tcStandard", "tcHighQuality", "tcHighSpeed"}, &TTex::Compression,
           &TTex::SetCompression, tcDefault)),
       stored(published::Enum<TTex, TGLTextureFilteringQuality>("FilteringQuality", {"tfIsotropic", "tfAnisotropic"},
                                                                &TTex::FilteringQuality, &TTex::SetFilteringQuality,
                                                                tfIsotropic)),
       stored(published::Enum<TTex, TGLTextureMappingMode>(
           "MappingMode",
           {"tmmUser", "tmmObjectLinear", "tmmEyeLinear", "tmmSphere", "tmmCubeMapReflection", "tmmCubeMapNormal",
            "tmmCubeMapLight0", "tmmCubeMapCamera"},
           &TTex::MappingMode, &TTex::SetMappingMode, tmmUser)),
       published::StoredObject<TTex>("MappingSCoordinates", [](TTex& t) { return &t.MappingSCoordinates(); }),
       published::StoredObject<TTex>("MappingTCoordinates", [](TTex& t) { return &t.MappingTCoordinates(); }),
       published::StoredObject<TTex>("MappingRCoordinates", [](TTex& t) { return &t.MappingRCoordinates(); }),
       published::StoredObject<TTex>("MappingQCoordinates", [](TTex& t) { return &t.MappingQCoordinates(); }),
       published::Object<TTex>("EnvColor", [](TTex& t) { return &t.EnvColor(); }),
       published::Object<TTex>("BorderColor", [](TTex& t) { return &t.BorderColor(); }),
       stored(published::Boolean<TTex>("Disabled", &TTex::Disabled, &TTex::SetDisabled, true)),
       stored(published::Single<TTex>("NormalMapScale", &TTex::NormalMapScale, &TTex::SetNormalMapScale, 0.125f)),
       stored(published::Enum<TTex, TGLTextureCompareMode>("TextureCompareMode", {"tcmNone", "tcmCompareRtoTexture"},
                                                           &TTex::TextureCompareMode, &TTex::SetTextureCompareMode,
                                                           tcmNone)),
       stored(published::Enum<TTex, TComparisonFunction>("TextureCompareFunc", kComparisonNames,
                                                         &TTex::TextureCompareFunc, &TTex::SetTextureCompareFunc,
                                                         cfLEqual)),
       stored(published::Enum<TTex, TGLDepthTextureMode>("DepthTextureMode",
                                                         {"dtmLuminance", "dtmIntensity", "dtmAlpha"},
                                                         &TTex::DepthTextureMode, &TTex::SetDepthTextureMode,
                                                         dtmLuminance)),
       stored(published::Boolean<TTex>("KeepImageAfterTransfer", &TTex::KeepImageAfterTransfer,
                                       &TTex::SetKeepImageAfterTransfer, false))});
}

// Covers four classes: an entry of the extra texture stack, the common base values of a library
// material, the library material itself and the library that holds the collection.
void DeclareTextureStackAndLibrary() {
  using TItem = TGLTextureExItem;
  TPublishedProperty textureIndex;  // No default: it starts as the item's ID.
  // Since the starting index follows the item's ID, an omitted value would read back as the ID of
  // the new item, which need not be the index that was written. Hence no default is set here.
  textureIndex.Name = QStringLiteral("TextureIndex");
  textureIndex.Kind = pkInteger;
  textureIndex.Get = [](TObject& o) { return TStreamValue::OfInteger(published::As<TItem>(o).TextureIndex()); };
  textureIndex.Set = [](TObject& o, const TStreamValue& v) { published::As<TItem>(o).SetTextureIndex(v.Integer); };
  DeclarePublishedProperties(TItem::StaticClass(),
                             {published::Object<TItem>("Texture", [](TItem& i) { return &i.Texture(); }),
                              textureIndex,
                              published::Object<TItem>("TextureOffset", [](TItem& i) { return &i.TextureOffset(); }),
                              published::Object<TItem>("TextureScale", [](TItem& i) { return &i.TextureScale(); })});

  using TAbstract = TGLAbstractLibMaterial;
  TPublishedProperty tag;
  tag.Name = QStringLiteral("Tag");
  tag.Kind = pkInteger;
  // An untouched tag of 0 leaves no trace in the stream; any other number, negative ones included,
  // is written.
  tag.Default = TStreamValue::OfInteger(0);
  tag.Get = [](TObject& o) { return TStreamValue::OfInteger(published::As<TAbstract>(o).Tag()); };
  tag.Set = [](TObject& o, const TStreamValue& v) { published::As<TAbstract>(o).SetTag(v.Integer); };
  DeclarePublishedProperties(TAbstract::StaticClass(),
                             {published::String<TAbstract>("Name", &TAbstract::Name, &TAbstract::SetName), tag});

  using TLib = TGLLibMaterial;
  // No default is passed, because the rule assigned next decides alone whether the angle is
  // written.
  TPublishedProperty rotate = published::Single<TLib>("TextureRotate", &TLib::TextureRotate, &TLib::SetTextureRotate,
                                                      std::nullopt);
  // The absolute value lets negative angles through: -30 is written, 0 is not. The limit lies
  // below the smallest normal float, so apart from zero only the tiniest subnormal values are
  // dropped. A NaN compares false and is not written either.
  rotate.Stored = [](TObject& o) { return std::fabs(published::As<TLib>(o).TextureRotate()) > 1e-40f; };
  DeclarePublishedProperties(
      TLib::StaticClass(),
      {published::Object<TLib>("Material", [](TLib& l) { return &l.Material(); }),
       published::Object<TLib>("TextureOffset", [](TLib& l) { return &l.TextureOffset(); }),
       published::Object<TLib>("TextureScale", [](TLib& l) { return &l.TextureScale(); }), rotate,
       published::String<TLib>("Texture2Name", &TLib::Texture2Name, &TLib::SetTexture2Name)});

  using TLibrary = TGLMaterialLibrary;
  TPublishedProperty materials;
  materials.Name = QStringLiteral("Materials");
  materials.Kind = pkCollection;
  // The flag that asks for creation is ignored: Materials returns a reference, so there is a
  // collection to hand out for a reader and a writer alike. Compare TextureEx of the material,
  // where the flag matters.
  materials.Collection = [](TObject& o, bool) -> TCollection* { return &published::As<TLibrary>(o).Materials(); };
  DeclarePublishedProperties(TLibrary::StaticClass(),
                             {materials, published::String<TLibrary>("TexturePaths", &TLibrary::TexturePaths,
                                                                     &TLibrary::SetTexturePaths)});
}

}  // namespace published_properties_unit

// A second declaration for the same class replaces the first list as a whole and does not add to
// it, so a caller must pass the complete list of the class's own properties. Inherited ones need
// not be repeated.
void DeclarePublishedProperties(const TClassInfo& Class, std::vector<TPublishedProperty> Properties) {
  auto& declarations = published_properties_unit::Declarations();
  std::lock_guard guard(declarations.lock);
  // The assignment destroys the class's former descriptors, so pointers obtained for that class
  // earlier end here. Declaring other classes does not disturb them, because map entries stay
  // where they are.
  declarations.byClass[&Class] = std::move(Properties);
}

// Gives the properties of a class with the ancestors' first, each name once. If the ancestor
// declares A and B and the class declares b and C, the result is A, b, C: b takes the place of B
// and C goes to the end. The pointers stay valid after the lock is released, until one of the
// classes involved is declared again.
std::vector<const TPublishedProperty*> PublishedPropertiesOf(const TClassInfo& Class) {
  std::vector<const TClassInfo*> chain;
  // Walks from the class up to the root and inserts at the front, so the chain reads root first.
  // The override rule below relies on that: a descendant must come after what it replaces.
  for (const TClassInfo* c = &Class; c != nullptr; c = c->ClassParent()) chain.insert(chain.begin(), c);
  auto& declarations = published_properties_unit::Declarations();
  std::lock_guard guard(declarations.lock);
  std::vector<const TPublishedProperty*> properties;
  for (const TClassInfo* c : chain) {
    // Uses find and not the index operator, which would add an empty entry for each undeclared
    // class that is merely asked about.
    const auto own = declarations.byClass.find(c);
    // A class with no declaration adds nothing of its own, but the rest of the chain still counts,
    // so it simply has its ancestors' properties.
    if (own == declarations.byClass.end()) continue;
    // A class's own declaration of an inherited name takes the ancestor's
    // place (a different default or stored rule for the same property).
    for (const TPublishedProperty& p : own->second) {
      // The search also covers entries this same class has just added, so if one list names a
      // property twice, the later entry wins. Only the pointer in the result is exchanged; the
      // ancestor's own declaration stays as it is for other descendants.
      auto inherited = std::find_if(properties.begin(), properties.end(), [&](const TPublishedProperty* q) {
        return q->Name.compare(p.Name, Qt::CaseInsensitive) == 0;
      });
      if (inherited != properties.end())
        *inherited = &p;
      else
        properties.push_back(&p);
    }
  }
  return properties;
}

// Searches the joined list, so a class's own version of an inherited property is the one found.
// Names in that list are unique without regard to case, so the first match is the only one; an
// unknown name gives nullptr. The joined list is built anew at each call, and the table's lock is
// already free while the names are compared.
const TPublishedProperty* FindPublishedProperty(const TClassInfo& Class, const QString& Name) {
  for (const TPublishedProperty* p : PublishedPropertiesOf(Class))
    if (p->Name.compare(Name, Qt::CaseInsensitive) == 0) return p;
  return nullptr;
}

// Fills the table for the engine's classes; before it runs, a lookup for them finds none of these
// properties. The order of the declarations among themselves does not matter, because ancestors
// are looked up when a list is asked for and not when it is declared.
void DeclareEnginePublishedProperties() {
  namespace pu = published_properties_unit;
  pu::DeclareDepthAndBlending();
  pu::DeclareTextureImages();
  pu::DeclareTexture();
  pu::DeclareTextureStackAndLibrary();

  TPublishedProperty shininess;
  shininess.Name = QStringLiteral("Shininess");
  shininess.Kind = pkInteger;
  // Zero is left out of the stream, so a new face must start with a shininess of 0.
  shininess.Default = TStreamValue::OfInteger(0);
  shininess.Get = [](TObject& o) { return TStreamValue::OfInteger(published::As<TGLFaceProperties>(o).Shininess()); };
  shininess.Set = [](TObject& o, const TStreamValue& v) {
    published::As<TGLFaceProperties>(o).SetShininess(v.Integer);
  };
  DeclarePublishedProperties(
      TGLFaceProperties::StaticClass(),
      {published::Object<TGLFaceProperties>("Ambient", [](TGLFaceProperties& f) { return &f.Ambient(); }),
       published::Object<TGLFaceProperties>("Diffuse", [](TGLFaceProperties& f) { return &f.Diffuse(); }),
       published::Object<TGLFaceProperties>("Emission", [](TGLFaceProperties& f) { return &f.Emission(); }), shininess,
       published::Object<TGLFaceProperties>("Specular", [](TGLFaceProperties& f) { return &f.Specular(); })});

  TPublishedProperty back;
  back.Name = QStringLiteral("BackProperties");
  back.Kind = pkObject;
  // The flag says who asks: true for a reader, which needs an object to fill, and false for a
  // writer, for which a null result means there is nothing to write.
  back.SubObject = [](TObject& o, bool create) -> TPersistent* {
    auto& material = published::As<TGLMaterial>(o);
    // Reading the back face makes one: a writer looks only at one that exists
    // and that the material uses (not while it is linked to a library material).
    if (create) return &material.BackProperties();
    // The existence test stands first, so the accessor that would make a back face is reached only
    // when there already is one. The name in the list of stored properties must match this text
    // exactly.
    return material.HasBackProperties() && material.StoredProperties().contains(QStringLiteral("BackProperties"))
               ? &material.BackProperties()
               : nullptr;
  };
  // A material linked to a library material takes its texture from there: its
  // own is written only when it has one and is not linked.
  TPublishedProperty texture;
  texture.Name = QStringLiteral("Texture");
  texture.Kind = pkObject;
  // With the flag set, neither test is made, so a reader gets a texture even from a material that
  // had none so far. Without it, both must hold: a texture that exists but is not among the stored
  // properties gives null.
  texture.SubObject = [](TObject& o, bool create) -> TPersistent* {
    auto& material = published::As<TGLMaterial>(o);
    if (create) return &material.Texture();
    return material.HasTexture() && material.StoredProperties().contains(QStringLiteral("Texture"))
               ? &material.Texture()
               : nullptr;
  };
  TPublishedProperty textureEx;
  textureEx.Name = QStringLiteral("TextureEx");
  textureEx.Kind = pkCollection;
  textureEx.Stored = published::StoredIn<TGLMaterial>("TextureEx");
  // Here the stored rule sits in its own callback, so this one has only to avoid making a
  // collection for a writer.
  textureEx.Collection = [](TObject& o, bool create) -> TCollection* {
    auto& material = published::As<TGLMaterial>(o);
    // The condition groups as (create or HasTextureEx), then the choice. A writer on a material
    // without extra textures gets null and the material stays without them.
    return create || material.HasTextureEx() ? &material.TextureEx() : nullptr;
  };
  // A reference to another component, not an object the material contains: the stream carries the
  // link and not the library's contents.
  TPublishedProperty library;
  library.Name = QStringLiteral("MaterialLibrary");
  library.Kind = pkReference;
  library.GetReference = [](TObject& o) -> TComponent* { return published::As<TGLMaterial>(o).MaterialLibrary(); };
  // The cast gives null for a null target and also for a component of another kind, so in both
  // cases SetMaterialLibrary receives null and no error is raised. Whoever needs to tell a wrong
  // kind apart has to ask AcceptsReference first.
  library.SetReference = [](TObject& o, TComponent* target) {
    published::As<TGLMaterial>(o).SetMaterialLibrary(dynamic_cast<TGLAbstractMaterialLibrary*>(target));
  };
  // False for null as well as for a component that is not a material library.
  library.AcceptsReference = [](TComponent* target) {
    return dynamic_cast<TGLAbstractMaterialLibrary*>(target) != nullptr;
  };
  // LibMaterialName stands ahead of the library reference, so the name is handed over first. The
  // default of MaterialOptions is the empty set: a material with neither option leaves it out.
  // FaceCulling and PolygonMode are declared without the stored wrapper, unlike BlendingMode, and
  // rest on their defaults.
  DeclarePublishedProperties(
      TGLMaterial::StaticClass(),
      {back,
       published::WhenStored<TGLMaterial>(published::Enum<TGLMaterial, TBlendingMode>(
           "BlendingMode",
           {"bmOpaque", "bmTransparency", "bmAdditive", "bmAlphaTest50", "bmAlphaTest100", "bmModulate", "bmCustom"},
           &TGLMaterial::BlendingMode, &TGLMaterial::SetBlendingMode, bmOpaque)),
       published::Object<TGLMaterial>("BlendingParams", [](TGLMaterial& m) { return &m.BlendingParams(); }),
       published::StoredObject<TGLMaterial>("DepthProperties", [](TGLMaterial& m) { return &m.DepthProperties(); }),
       published::Enum<TGLMaterial, TFaceCulling>("FaceCulling", {"fcBufferDefault", "fcCull", "fcNoCull"},
                                                  &TGLMaterial::FaceCulling, &TGLMaterial::SetFaceCulling,
                                                  fcBufferDefault),
       published::StoredObject<TGLMaterial>("FrontProperties", [](TGLMaterial& m) { return &m.FrontProperties(); }),
       published::String<TGLMaterial>("LibMaterialName", &TGLMaterial::LibMaterialName,
                                      &TGLMaterial::SetLibMaterialName),
       library,
       published::Set<TGLMaterial, TMaterialOption>("MaterialOptions", {"moIgnoreFog", "moNoLighting"},
                                                    &TGLMaterial::MaterialOptions, &TGLMaterial::SetMaterialOptions,
                                                    TMaterialOptions{}),
       published::Enum<TGLMaterial, TPolygonMode>("PolygonMode", {"pmFill", "pmLines", "pmPoints"},
                                                  &TGLMaterial::PolygonMode, &TGLMaterial::SetPolygonMode, pmFill),
       texture, textureEx});
}
