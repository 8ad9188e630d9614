// The library's binary stream. Reading parses the whole stream into plain
// records first (pictures decoded, every enumeration checked against its
// range) and only then touches the library, so that a stream that fails to
// read leaves the library as it was.

#include "engine3d/material_library.h"

#include "engine3d/persistent_classes.h"
#include "engine3d/virtual_filers.h"
#include "platform/rtl/ansi.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/picture.h"

#include <array>
#include <cstring>
#include <optional>

namespace {

// SaveToStream writes this number first, and LoadFromStream accepts 0 up to it. Raising it calls
// for a matching version test in ReadMaterial, because streams carry no field names and are read
// purely by position.
constexpr int32_t kLibraryVersion = 4;

using TRgb = std::array<float, 3>;
using TRgba = std::array<float, 4>;

// Only diffuse has an alpha: the stream holds three floats for the other colours, and SetFace
// keeps the alpha they already have. Shininess is not part of what ReadFace reads; ReadMaterial
// fills it in from version 1 on.
struct TStoredFace {
  TRgb ambient{}, emission{}, specular{};
  TRgba diffuse{};
  uint8_t shininess = 0;
};

// ReadTextureParameters assigns every field, so the initial values here never reach a texture.
// When a stream has no such block, the optional in TStoredMaterial stays empty instead.
struct TStoredTextureParameters {
  TRgba borderColor{}, envColor{};
  TGLInternalCompression compression = tcDefault;
  TGLDepthTextureMode depthTextureMode = dtmLuminance;
  TGLTextureFilteringQuality filteringQuality = tfIsotropic;
  TGLTextureImageAlpha imageAlpha = tiaDefault;
  float imageBrightness = 1, imageGamma = 1;
  TGLMagFilter magFilter = maLinear;
  TGLTextureMappingMode mappingMode = tmmUser;
  // In the order S, T, R, Q, as written by WriteTextureParameters and applied by
  // SetTextureParameters.
  std::array<TRgba, 4> planes{};
  TGLMinFilter minFilter = miLinearMipmapLinear;
  float normalMapScale = 0;
  TComparisonFunction compareFunc = cfLEqual;
  TGLTextureCompareMode compareMode = tcmNone;
  TGLTextureFormat textureFormat = tfDefault;
  TGLTextureMode textureMode = tmDecal;
  TGLTextureWrap textureWrap = twBoth;
  TGLSeparateTextureWrap wrapR = twRepeat, wrapS = twRepeat, wrapT = twRepeat;
};

struct TStoredCustomBlending {
  float alphaFuncRef = 0;
  TComparisonFunction alphaFunctType = cfGreater;
  TBlendFunction dFactor = bfOneMinusSrcAlpha, sFactor = bfSrcAlpha;
  bool useAlphaFunc = false, useBlendFunc = true;
};

// A null picture means the entry was stored without one; its index, offset and scale are still
// present and still applied. The unique_ptr makes the record move-only.
struct TStoredStackItem {
  std::unique_ptr<TBitmap> picture;
  int32_t textureIndex = 0;
  TRgb offset{}, scale{};
};

// One material as plain data, independent of the library. The flags and optionals record which
// blocks the stream really had, so that PutMaterial can leave the other properties alone instead
// of overwriting them with the defaults here.
struct TStoredMaterial {
  QString name;
  std::unique_ptr<TBitmap> picture;
  std::optional<TStoredTextureParameters> textureParameters;
  TStoredFace front;
  // Version 1 and later.
  bool hasVersion1 = false;
  TPolygonMode polygonMode = pmFill;
  TStoredFace back;
  TBlendingMode blendingMode = bmOpaque;
  // Kept apart from customBlending because a version 3 stream may hold no custom blending and yet
  // always holds a face culling value.
  bool hasVersion3 = false;
  std::optional<TStoredCustomBlending> customBlending;
  TFaceCulling faceCulling = fcBufferDefault;
  uint8_t options = 0;
  TRgb textureOffset{}, textureScale{};
  QString texture2Name;
  std::optional<float> textureRotate;
  // Version 2 and later.
  std::vector<TStoredStackItem> stack;
};

// ---- writing ----

void WriteFloats(TVirtualWriter& writer, const float* values, int count) {
  // Raw memory, with no conversion or length prefix: three floats take 12 bytes, four take 16.
  // ReadFloats must ask for the same number.
  writer.Write(values, int64_t(count) * int64_t(sizeof(float)));
}

// Reads count consecutive floats starting at X, so count must not exceed 4. With 3, the W
// component is left out of the stream.
void WriteVector(TVirtualWriter& writer, const TVector4f& value, int count) { WriteFloats(writer, &value.X, count); }

// The picture as a complete BMP file, its bytes as code-page characters.
void WritePicture(TVirtualWriter& writer, TGraphic& graphic) {
  TBitmap bitmap;
  // Going through a TBitmap gives BMP bytes whatever kind of graphic the texture holds, which is
  // what the "BM" test in ReadPicture relies on.
  bitmap.Assign(graphic);
  TMemoryStream bytes;
  bitmap.SaveToStream(bytes);
  writer.WriteString(AnsiToString(bytes.Bytes()));
}

// The picture a texture carries into the stream, or null.
TGraphic* StoredPicture(const TGLTexture& texture) {
  // A disabled texture counts as having no picture. SaveToStream then writes false and leaves out
  // the texture parameters as well.
  if (!texture.Enabled()) return nullptr;
  // Only persistent images are stored; any other image class gives null here and is saved as if
  // there were no picture. The pointer returned still belongs to the texture's picture.
  auto* image = dynamic_cast<TGLPersistentImage*>(texture.Image());
  if (!image || !image->Picture()) return nullptr;
  TGraphic* graphic = image->Picture()->Graphic();
  return graphic && !graphic->Empty() ? graphic : nullptr;
}

// The order and the kind of each write must match ReadTextureParameters line by line. Vectors go
// out as raw floats, while single values use WriteFloat and have to be read back with ReadFloat.
void WriteTextureParameters(TVirtualWriter& writer, TGLTexture& texture) {
  WriteVector(writer, texture.BorderColor().Color(), 4);
  writer.WriteInteger(texture.Compression());
  writer.WriteInteger(texture.DepthTextureMode());
  WriteVector(writer, texture.EnvColor().Color(), 4);
  writer.WriteInteger(texture.FilteringQuality());
  writer.WriteInteger(texture.ImageAlpha());
  writer.WriteFloat(texture.ImageBrightness());
  writer.WriteFloat(texture.ImageGamma());
  writer.WriteInteger(texture.MagFilter());
  writer.WriteInteger(texture.MappingMode());
  WriteVector(writer, texture.MappingSCoordinates().AsVector(), 4);
  WriteVector(writer, texture.MappingTCoordinates().AsVector(), 4);
  WriteVector(writer, texture.MappingRCoordinates().AsVector(), 4);
  WriteVector(writer, texture.MappingQCoordinates().AsVector(), 4);
  writer.WriteInteger(texture.MinFilter());
  writer.WriteFloat(texture.NormalMapScale());
  writer.WriteInteger(texture.TextureCompareFunc());
  writer.WriteInteger(texture.TextureCompareMode());
  writer.WriteInteger(texture.TextureFormat());
  writer.WriteInteger(texture.TextureMode());
  writer.WriteInteger(texture.TextureWrap());
  writer.WriteInteger(texture.TextureWrapR());
  writer.WriteInteger(texture.TextureWrapS());
  writer.WriteInteger(texture.TextureWrapT());
}

// Thirteen floats, 52 bytes, without the shininess: version 0 streams have faces but no shininess,
// so the caller writes that byte separately.
void WriteFace(TVirtualWriter& writer, TGLFaceProperties& face) {
  WriteVector(writer, face.Ambient().Color(), 3);
  WriteVector(writer, face.Diffuse().Color(), 4);
  WriteVector(writer, face.Emission().Color(), 3);
  WriteVector(writer, face.Specular().Color(), 3);
}

// ---- reading ----

int64_t Remaining(TVirtualReader& reader) { return reader.Stream().Size() - reader.Stream().Position(); }

// Takes last as the highest valid value, inclusive, and assumes the enumerators run from 0 without
// gaps. Checking before the cast keeps out-of-range values from reaching the setters later. A new
// enumerator at the end of a type means changing the bound at each call.
template <class E>
E ReadEnum(TVirtualReader& reader, int last) {
  const int32_t value = reader.ReadInteger();
  if (value < 0 || value > last) throw EReadError();
  return static_cast<E>(value);
}

// A count of entries that each take at least one byte of what is left.
int32_t ReadCount(TVirtualReader& reader) {
  const int32_t count = reader.ReadInteger();
  // What remains is measured after the count itself was consumed: with 10 bytes left, 10 passes
  // and 11 throws. This keeps a damaged count from driving a huge loop. Zero is valid and simply
  // gives no entries.
  if (count < 0 || count > Remaining(reader)) throw EReadError();
  return count;
}

template <size_t N>
std::array<float, N> ReadFloats(TVirtualReader& reader) {
  std::array<float, N> values{};
  reader.Read(values.data(), int64_t(N * sizeof(float)));
  return values;
}

uint8_t ReadByte(TVirtualReader& reader) {
  uint8_t value = 0;
  reader.Read(&value, 1);
  return value;
}

// For values written with WriteFloat; colours and vectors are raw bytes and go through ReadFloats
// instead.
float ReadSingle(TVirtualReader& reader) { return static_cast<float>(reader.ReadFloat()); }

std::unique_ptr<TBitmap> ReadPicture(TVirtualReader& reader) {
  // Undoes the AnsiToString of WritePicture, turning each character back into a byte of the BMP
  // file.
  const QByteArray bytes = StringToAnsi(reader.ReadString());
  if (!bytes.startsWith("BM")) throw EReadError();
  TMemoryStream stream(bytes);
  auto bitmap = std::make_unique<TBitmap>();
  try {
    bitmap->LoadFromStream(stream);
  } catch (const std::exception&) {
    // Decoder failures become the same exception as other malformed data, so a bad picture looks
    // to the caller like any other read error.
    throw EReadError();
  }
  // StoredPicture never lets an empty graphic be written, so an empty result is treated as
  // malformed data.
  if (bitmap->Empty()) throw EReadError();
  return bitmap;
}

// Each bound passed to ReadEnum is the last enumerator accepted for that type. One read too many
// or too few would shift everything after it, in this material and in the following ones.
TStoredTextureParameters ReadTextureParameters(TVirtualReader& reader) {
  TStoredTextureParameters p;
  p.borderColor = ReadFloats<4>(reader);
  p.compression = ReadEnum<TGLInternalCompression>(reader, tcHighSpeed);
  p.depthTextureMode = ReadEnum<TGLDepthTextureMode>(reader, dtmAlpha);
  p.envColor = ReadFloats<4>(reader);
  p.filteringQuality = ReadEnum<TGLTextureFilteringQuality>(reader, tfAnisotropic);
  p.imageAlpha = ReadEnum<TGLTextureImageAlpha>(reader, tiaBottomRightPointColorTransparent);
  p.imageBrightness = ReadSingle(reader);
  p.imageGamma = ReadSingle(reader);
  p.magFilter = ReadEnum<TGLMagFilter>(reader, maLinear);
  p.mappingMode = ReadEnum<TGLTextureMappingMode>(reader, tmmCubeMapCamera);
  for (TRgba& plane : p.planes) plane = ReadFloats<4>(reader);
  p.minFilter = ReadEnum<TGLMinFilter>(reader, miLinearMipmapLinear);
  p.normalMapScale = ReadSingle(reader);
  p.compareFunc = ReadEnum<TComparisonFunction>(reader, cfGEqual);
  p.compareMode = ReadEnum<TGLTextureCompareMode>(reader, tcmCompareRtoTexture);
  p.textureFormat = ReadEnum<TGLTextureFormat>(reader, tfExtended);
  p.textureMode = ReadEnum<TGLTextureMode>(reader, tmAdd);
  p.textureWrap = ReadEnum<TGLTextureWrap>(reader, twSeparate);
  p.wrapR = ReadEnum<TGLSeparateTextureWrap>(reader, twMirrorClampToBorder);
  p.wrapS = ReadEnum<TGLSeparateTextureWrap>(reader, twMirrorClampToBorder);
  p.wrapT = ReadEnum<TGLSeparateTextureWrap>(reader, twMirrorClampToBorder);
  return p;
}

TStoredFace ReadFace(TVirtualReader& reader) {
  TStoredFace face;
  face.ambient = ReadFloats<3>(reader);
  face.diffuse = ReadFloats<4>(reader);
  face.emission = ReadFloats<3>(reader);
  face.specular = ReadFloats<3>(reader);
  return face;
}

// Fields are not grouped by version: version 3 data sits inside the version 1 block, and the
// version 4 rotation comes before the version 2 stack. A version 2 stream therefore goes from the
// blending mode straight to the option bytes, and from the second texture name straight to the
// stack count.
TStoredMaterial ReadMaterial(TVirtualReader& reader, int32_t version) {
  TStoredMaterial m;
  m.name = reader.ReadString();
  if (reader.ReadBoolean()) {
    m.picture = ReadPicture(reader);
    // Streams of versions 0 to 2 can hold a picture without parameters; the optional then stays
    // empty and the texture keeps its own settings.
    if (version >= 3) m.textureParameters = ReadTextureParameters(reader);
  }
  m.front = ReadFace(reader);
  if (version >= 1) {
    m.hasVersion1 = true;
    m.front.shininess = ReadByte(reader);
    m.polygonMode = ReadEnum<TPolygonMode>(reader, pmPoints);
    m.back = ReadFace(reader);
    m.back.shininess = ReadByte(reader);
    // The value is dropped and so not range-checked, but it must be consumed or the blending mode
    // would be read from the wrong place.
    reader.ReadInteger();  // the polygon mode once more
    m.blendingMode = ReadEnum<TBlendingMode>(reader, bmCustom);
    if (version >= 3) {
      m.hasVersion3 = true;
      // This flag alone decides whether the six blending fields follow; the blending mode read
      // above is not consulted.
      if (reader.ReadBoolean()) {
        TStoredCustomBlending blending;
        blending.alphaFuncRef = ReadSingle(reader);
        blending.alphaFunctType = ReadEnum<TComparisonFunction>(reader, cfGEqual);
        blending.dFactor = ReadEnum<TBlendFunction>(reader, bfSrcAlphaSat);
        blending.sFactor = ReadEnum<TBlendFunction>(reader, bfSrcAlphaSat);
        blending.useAlphaFunc = reader.ReadBoolean();
        blending.useBlendFunc = reader.ReadBoolean();
        m.customBlending = blending;
      }
      m.faceCulling = ReadEnum<TFaceCulling>(reader, fcNoCull);
    }
    // The options are a counted run of bytes. SaveToStream writes a count of 1, but longer runs
    // are consumed to the end so that the texture offset is read from the right place. A count of
    // 0 leaves the options at 0.
    const int32_t optionBytes = ReadCount(reader);
    for (int32_t i = 0; i < optionBytes; ++i) {
      const uint8_t byte = ReadByte(reader);
      // Only the first byte matters, and only its two known bits survive: 0xFF ends up as just
      // moIgnoreFog and moNoLighting.
      if (i == 0) m.options = byte & ((1u << moIgnoreFog) | (1u << moNoLighting));
    }
    m.textureOffset = ReadFloats<3>(reader);
    m.textureScale = ReadFloats<3>(reader);
    m.texture2Name = reader.ReadString();
    if (version >= 4) m.textureRotate = ReadSingle(reader);
  }
  if (version >= 2) {
    // Each entry begins with a boolean and has more data after it, so the one-byte minimum assumed
    // by ReadCount holds.
    const int32_t count = ReadCount(reader);
    for (int32_t i = 0; i < count; ++i) {
      TStoredStackItem item;
      if (reader.ReadBoolean()) item.picture = ReadPicture(reader);
      item.textureIndex = reader.ReadInteger();
      item.offset = ReadFloats<3>(reader);
      item.scale = ReadFloats<3>(reader);
      m.stack.push_back(std::move(item));
    }
  }
  return m;
}

// ---- putting what was read into the library ----

void SetRgb(TGLColor& colour, const TRgb& rgb) { colour.SetColor(rgb[0], rgb[1], rgb[2], colour.Alpha()); }

// Version 0 streams have no shininess, so withShininess is false for them and the face keeps its
// current value instead of getting the record's 0.
void SetFace(TGLFaceProperties& face, const TStoredFace& stored, bool withShininess) {
  SetRgb(face.Ambient(), stored.ambient);
  face.Diffuse().SetColor(stored.diffuse[0], stored.diffuse[1], stored.diffuse[2], stored.diffuse[3]);
  SetRgb(face.Emission(), stored.emission);
  SetRgb(face.Specular(), stored.specular);
  if (withShininess) face.SetShininess(stored.shininess);
}

TGLColor ColourOf(const TRgba& value) {
  TGLColor colour(nullptr);
  colour.SetColor(value[0], value[1], value[2], value[3]);
  return colour;
}

// Lets one function serve all four planes through a pointer to the setter. The coordinates object
// lives only for this call: the setter receives it by const reference, and the unique_ptr deletes
// it on return.
void SetPlane(TGLTexture& texture, void (TGLTexture::*setter)(const TGLCoordinates4&), const TRgba& value) {
  std::unique_ptr<TGLCoordinates4> plane(
      TGLCoordinates4::CreateInitialized(nullptr, TVector4f{{{value[0], value[1], value[2], value[3]}}}, CsUnknown));
  (texture.*setter)(*plane);
}

void SetTextureParameters(TGLTexture& texture, const TStoredTextureParameters& p) {
  texture.SetBorderColor(ColourOf(p.borderColor));
  texture.SetCompression(p.compression);
  texture.SetDepthTextureMode(p.depthTextureMode);
  texture.SetEnvColor(ColourOf(p.envColor));
  texture.SetFilteringQuality(p.filteringQuality);
  texture.SetImageAlpha(p.imageAlpha);
  texture.SetImageBrightness(p.imageBrightness);
  texture.SetImageGamma(p.imageGamma);
  texture.SetMagFilter(p.magFilter);
  texture.SetMappingMode(p.mappingMode);
  // The index order S, T, R, Q must stay the same as in WriteTextureParameters.
  SetPlane(texture, &TGLTexture::SetMappingSCoordinates, p.planes[0]);
  SetPlane(texture, &TGLTexture::SetMappingTCoordinates, p.planes[1]);
  SetPlane(texture, &TGLTexture::SetMappingRCoordinates, p.planes[2]);
  SetPlane(texture, &TGLTexture::SetMappingQCoordinates, p.planes[3]);
  texture.SetMinFilter(p.minFilter);
  texture.SetNormalMapScale(p.normalMapScale);
  texture.SetTextureCompareFunc(p.compareFunc);
  texture.SetTextureCompareMode(p.compareMode);
  texture.SetTextureFormat(p.textureFormat);
  texture.SetTextureMode(p.textureMode);
  texture.SetTextureWrap(p.textureWrap);
  texture.SetTextureWrapR(p.wrapR);
  texture.SetTextureWrapS(p.wrapS);
  texture.SetTextureWrapT(p.wrapT);
}

// Only three components are stored, so W is filled with 0.
TVector4f PointOf(const TRgb& value) { return TVector4f{{{value[0], value[1], value[2], 0}}}; }

// Does no checking of its own: enumerations and option bits were already checked or masked by
// ReadMaterial. Properties the stream had no data for are not touched, which matters when the item
// is an existing material being updated.
void PutMaterial(TGLLibMaterial& item, const TStoredMaterial& m) {
  TGLMaterial& material = item.Material();
  if (m.textureParameters) SetTextureParameters(material.Texture(), *m.textureParameters);
  SetFace(material.FrontProperties(), m.front, m.hasVersion1);
  if (m.hasVersion1) {
    material.SetPolygonMode(m.polygonMode);
    SetFace(material.BackProperties(), m.back, true);
    material.SetBlendingMode(m.blendingMode);
    if (m.customBlending) {
      TGLBlendingParameters& params = material.BlendingParams();
      params.SetAlphaFuncRef(m.customBlending->alphaFuncRef);
      params.SetAlphaFunctType(m.customBlending->alphaFunctType);
      params.SetBlendFuncDFactor(m.customBlending->dFactor);
      params.SetBlendFuncSFactor(m.customBlending->sFactor);
      params.SetUseAlphaFunc(m.customBlending->useAlphaFunc);
      params.SetUseBlendFunc(m.customBlending->useBlendFunc);
    }
    // Tested separately from customBlending, since culling applies whether or not the material
    // blends in a custom way.
    if (m.hasVersion3) material.SetFaceCulling(m.faceCulling);
    material.SetMaterialOptions(TMaterialOptions::FromBits(m.options));
    item.SetTextureOffset(PointOf(m.textureOffset));
    item.SetTextureScale(PointOf(m.textureScale));
    item.SetTexture2Name(m.texture2Name);
    if (m.textureRotate) item.SetTextureRotate(*m.textureRotate);
  }
  for (const TStoredStackItem& stored : m.stack) {
    TGLTextureExItem* stackItem = material.TextureEx().Add();
    if (stored.picture) {
      stackItem->Texture().Assign(stored.picture.get());
      // A stack picture is only saved from an enabled texture, so its presence also means the
      // texture was enabled.
      stackItem->Texture().SetDisabled(false);
    }
    // Set for entries without a picture too, so they keep their place and their mapping in the
    // stack.
    stackItem->SetTextureIndex(stored.textureIndex);
    stackItem->TextureOffset().SetAsVector(PointOf(stored.offset));
    stackItem->TextureScale().SetAsVector(PointOf(stored.scale));
  }
}

// Restores the loading flag when the scope ends.
class TLoadingScope {
public:
  // The old flag is taken in the initializer list, before the body sets it. If the component was
  // already loading, the destructor therefore leaves it loading instead of clearing the flag.
  explicit TLoadingScope(TComponent& component) : component_(component), was_(component.IsLoading()) {
    component_.SetLoading(true);
  }
  ~TLoadingScope() { component_.SetLoading(was_); }
  // A copy would restore the flag a second time, when its own scope ends.
  TLoadingScope(const TLoadingScope&) = delete;
  TLoadingScope& operator=(const TLoadingScope&) = delete;

private:
  TComponent& component_;
  bool was_;
};

}  // namespace

// Always writes the newest layout. The blocks interleave as ReadMaterial expects them: version 3
// fields within version 1, then the rotation, then the stack. Any change to the order here needs
// the same change there, behind a version test.
void TGLMaterialLibrary::SaveToStream(TStream& aStream) {
  TBinaryWriter writer(aStream);
  writer.WriteInteger(kLibraryVersion);
  writer.WriteInteger(Materials().Count());
  for (int i = 0; i < Materials().Count(); ++i) {
    TGLLibMaterial& item = *Materials().Items(i);
    TGLMaterial& material = item.Material();
    writer.WriteString(item.Name());
    // One decision controls both the flag and the data after it: without a storable picture,
    // neither the picture nor the texture parameters are written.
    TGraphic* picture = material.HasTexture() ? StoredPicture(material.Texture()) : nullptr;
    writer.WriteBoolean(picture != nullptr);
    if (picture) {
      WritePicture(writer, *picture);
      WriteTextureParameters(writer, material.Texture());
    }
    WriteFace(writer, material.FrontProperties());
    // Version 1.
    const uint8_t frontShininess = material.FrontProperties().Shininess();
    writer.Write(&frontShininess, 1);
    writer.WriteInteger(material.PolygonMode());
    WriteFace(writer, material.BackProperties());
    const uint8_t backShininess = material.BackProperties().Shininess();
    writer.Write(&backShininess, 1);
    // Repeated because ReadMaterial consumes an integer at this point and drops it.
    writer.WriteInteger(material.PolygonMode());
    writer.WriteInteger(material.BlendingMode());
    // Version 3.
    writer.WriteBoolean(material.BlendingMode() == bmCustom);
    // Must be the same condition as the boolean just written, since the reader uses that boolean
    // to decide whether these six values follow.
    if (material.BlendingMode() == bmCustom) {
      const TGLBlendingParameters& params = material.BlendingParams();
      writer.WriteFloat(params.AlphaFuncRef());
      writer.WriteInteger(params.AlphaFunctType());
      writer.WriteInteger(params.BlendFuncDFactor());
      writer.WriteInteger(params.BlendFuncSFactor());
      writer.WriteBoolean(params.UseAlphaFunc());
      writer.WriteBoolean(params.UseBlendFunc());
    }
    writer.WriteInteger(material.FaceCulling());
    // Version 1 again.
    writer.WriteInteger(1);
    // The 1 written before this is the number of option bytes, so exactly one byte has to follow.
    const auto options = static_cast<uint8_t>(material.MaterialOptions().Bits());
    writer.Write(&options, 1);
    WriteVector(writer, item.TextureOffset().AsVector(), 3);
    WriteVector(writer, item.TextureScale().AsVector(), 3);
    writer.WriteString(item.Texture2Name());
    // Version 4.
    writer.WriteFloat(item.TextureRotate());
    // Version 2: the texture stack.
    const int stackCount = material.HasTextureEx() ? material.TextureEx().Count() : 0;
    // Written even when there is no stack, because the reader expects a count from version 2 on.
    writer.WriteInteger(stackCount);
    for (int s = 0; s < stackCount; ++s) {
      TGLTextureExItem& stackItem = *material.TextureEx().Items(s);
      TGraphic* stackPicture = StoredPicture(stackItem.Texture());
      writer.WriteBoolean(stackPicture != nullptr);
      if (stackPicture) WritePicture(writer, *stackPicture);
      writer.WriteInteger(stackItem.TextureIndex());
      WriteVector(writer, stackItem.TextureOffset().AsVector(), 3);
      WriteVector(writer, stackItem.TextureScale().AsVector(), 3);
    }
  }
}

// Works in two passes. The first turns the stream into records and may throw at any point without
// changing a material; the second applies them. The stream's own position is not restored after a
// failure.
void TGLMaterialLibrary::LoadFromStream(TStream& aStream) {
  TBinaryReader reader(aStream);
  const int32_t version = reader.ReadInteger();
  // Checked before anything else is read, since the layout depends on it: with the current limit
  // of 4, a 5 is refused, and so is a negative number.
  if (version < 0 || version > kLibraryVersion) RaiseFilerExceptionForClass(ClassType(), version);
  const int32_t count = ReadCount(reader);
  std::vector<TStoredMaterial> stored;
  // Pictures are held decoded in the records, so memory use grows with the whole library until
  // loading ends.
  for (int32_t i = 0; i < count; ++i) stored.push_back(ReadMaterial(reader, version));

  // Everything was read: now the library changes.
  if (!FDoNotClearMaterialsOnLoad) Materials().Clear();
  TLoadingScope loading(*this);
  for (const TStoredMaterial& m : stored) {
    // When existing materials are kept, an entry updates the material of the same name in place.
    // Otherwise the list was just cleared, the lookup is skipped, and every entry adds an item.
    TGLLibMaterial* item = FDoNotClearMaterialsOnLoad ? Materials().GetLibMaterialByName(m.name) : nullptr;
    if (m.picture) {
      // Only the image is replaced here; the item stays in the library, and the other stored
      // settings follow in PutMaterial.
      if (item) item->Material().Texture().Assign(m.picture.get());
      else item = AddTextureMaterial(m.name, m.picture.get());
    } else if (!item) {
      item = Materials().Add();
      item->SetName(m.name);
    }
    // Comes after the picture is assigned, so that the stored texture parameters have the last
    // word over anything set along with the image. An existing item whose entry has no picture
    // arrives here directly.
    PutMaterial(*item, m);
  }
}
