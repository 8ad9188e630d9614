#pragma once
// One fuzz input through the material library's stream readers, shared by the
// libFuzzer target and the normal suite
// (tests/engine3d/material_library_fuzz_test.cpp).
//
// Input: byte 0 picks the reader (mod 2): LoadFromStream, which replaces the
// library's items, or AddMaterialsFromStream, which adds to them; the rest is
// the stream. The library read into holds two items first. Checked for every
// input:
// - a failed read raises one of the runtime's errors (no logic error, no
//   failed allocation) and leaves the library as it was: it writes the same
//   bytes as before;
// - a library that read is written, read into another library and written
//   again to the same bytes.

#include "engine3d/material_library.h"
#include "platform/rtl/streams.h"
#include "tests/fuzz/fuzz_pictures.h"
#include "tests/fuzz/fuzz_seeds.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace material_library_fuzz {

enum TLibraryReader : uint8_t { lrLoad, lrAdd };
constexpr int kLibraryReaders = 2;

// A textured item with changed texture values, one with custom blending and a
// texture matrix that takes the first's texture as its second, and one with a
// stack of two textures: every group of values the stream holds.
inline void Fill(TGLMaterialLibrary& library) {
  TGLLibMaterial* textured = library.AddTextureMaterial(QStringLiteral("textured"), SmallFuzzPicture(6, 4, 0).get());
  TGLTexture& t = textured->Material().Texture();
  t.BorderColor().SetColor(0.1f, 0.2f, 0.3f, 0.4f);
  t.SetMagFilter(maNearest);
  t.SetMappingMode(tmmObjectLinear);
  t.SetTextureWrap(twSeparate);
  t.SetTextureWrapT(twMirrorRepeat);
  textured->Material().FrontProperties().Diffuse().SetColor(0.9f, 0.8f, 0.7f, 0.6f);

  TGLLibMaterial* custom = library.Materials().Add();
  custom->SetName(QStringLiteral("custom"));
  TGLMaterial& m = custom->Material();
  m.SetBlendingMode(bmCustom);
  m.BlendingParams().SetAlphaFuncRef(0.25f);
  m.BlendingParams().SetBlendFuncDFactor(bfDstAlpha);
  m.SetFaceCulling(fcNoCull);
  m.SetPolygonMode(pmLines);
  m.BackProperties().SetShininess(100);
  custom->SetTextureOffset(TVector4f{{{0.5f, 0.25f, 0, 0}}});
  custom->SetTextureRotate(30);
  custom->SetTexture2Name(QStringLiteral("textured"));

  TGLLibMaterial* stacked = library.Materials().Add();
  stacked->SetName(QStringLiteral("stacked"));
  TGLTextureExItem* first = stacked->Material().TextureEx().Add();
  first->Texture().Assign(SmallFuzzPicture(6, 4, 77).get());
  first->Texture().SetDisabled(false);
  first->SetTextureIndex(1);
  TGLTextureExItem* second = stacked->Material().TextureEx().Add();
  second->SetTextureIndex(3);
  second->TextureScale().SetAsVector(TVector4f{{{4, 4, 1, 0}}});
}

// What every input is read into: an item of a name the seeds also use (which
// adding reuses) and one of its own.
inline void FillStart(TGLMaterialLibrary& library) {
  TGLLibMaterial* own = library.Materials().Add();
  own->SetName(QStringLiteral("custom"));
  own->Material().SetBlendingMode(bmAdditive);
  library.Materials().Add()->SetName(QStringLiteral("mine"));
}

inline QByteArray Saved(TGLMaterialLibrary& library) {
  TMemoryStream stream;
  library.SaveToStream(stream);
  return stream.Bytes();
}

inline TFuzzSeeds Seeds() {
  TGLMaterialLibrary library(nullptr);
  Fill(library);
  const QByteArray bytes = Saved(library);
  return {{QStringLiteral("three_items_load"), SelectorSeed(lrLoad, bytes)},
          {QStringLiteral("three_items_add"), SelectorSeed(lrAdd, bytes)}};
}

inline void Read(TGLMaterialLibrary& library, TLibraryReader reader, const QByteArray& bytes) {
  TMemoryStream stream(bytes);
  if (reader == lrLoad) {
    library.LoadFromStream(stream);
  } else {
    library.AddMaterialsFromStream(stream);
  }
}

}  // namespace material_library_fuzz

// Empty when every guarantee held, else the first that did not.
inline std::string ReadMaterialLibraryOnce(const uint8_t* data, size_t size) {
  using namespace material_library_fuzz;
  if (size == 0) return {};
  const auto reader = static_cast<TLibraryReader>(data[0] % kLibraryReaders);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  TGLMaterialLibrary library(nullptr);
  FillStart(library);
  const QByteArray before = Saved(library);
  try {
    Read(library, reader, bytes);
  } catch (const std::runtime_error&) {
    return Saved(library) == before ? std::string() : "a failed read changed the library";
  } catch (const std::exception& e) {
    return std::string("the reader failed with an error of the program or the machine: ") + e.what();
  }
  try {
    const QByteArray written = Saved(library);
    TGLMaterialLibrary again(nullptr);
    Read(again, lrLoad, written);
    if (Saved(again) != written) return "a library written again reads differently";
  } catch (const std::exception& e) {
    return std::string("a library that read does not write and read again: ") + e.what();
  }
  return {};
}
