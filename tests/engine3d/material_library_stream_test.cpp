// The material library's binary stream: a library saved and loaded compares
// equal (pictures pixel for pixel, every byte value of a BMP surviving the
// string), an old version-0 stream loads, adding reuses items by name, and
// every malformed stream (unknown version, cut at any byte, wrong tag,
// impossible count, a picture that is not a BMP) raises and leaves the
// library as it was.

#include "engine3d/engine_units.h"
#include "engine3d/material_library.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/virtual_filers.h"
#include "platform/rtl/ansi.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/picture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

namespace material_library_stream_test {

// A 16 x 8 picture whose bytes run through every value 0..255.
std::unique_ptr<TBitmap> AllBytesPicture(int seed) {
  // 24-bit pixels make a row 16 * 3 = 48 bytes, so the 8 rows hold 384 bytes, enough to pass
  // through all 256 values at least once.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(16, 8);
  for (int y = 0; y < 8; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    // The cast wraps at 256: with seed 0, row 5 starts at 240 and its byte 16 is 256, stored as 0.
    // A different seed shifts the whole run, so pictures 0, 5 and 77 cannot be taken for one
    // another.
    for (int x = 0; x < 48; ++x) line[x] = static_cast<uint8_t>(seed + y * 48 + x);
  }
  return bitmap;
}

// Gives null when the texture's image is of another class, holds no picture, or its graphic is not
// a bitmap, so callers assert on the result before using it. The pointer still belongs to the
// texture.
TBitmap* PictureOf(const TGLTexture& texture) {
  auto* image = dynamic_cast<TGLPersistentImage*>(texture.Image());
  return image && image->Picture() ? dynamic_cast<TBitmap*>(image->Picture()->Graphic()) : nullptr;
}

// Compares row by row through ScanLine, which leaves out bytes beyond the last pixel of a row. The
// factor 3 holds for 24-bit bitmaps only, so both arguments must have that format.
bool SamePixels(TBitmap& a, TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width()) * 3) != 0) return false;
  return true;
}

// The tests use these bytes as the library's fingerprint: two libraries count as equal when they
// save to the same bytes. A property that the stream does not store goes unnoticed here and needs
// a check of its own.
QByteArray Saved(TGLMaterialLibrary& library) {
  TMemoryStream stream;
  library.SaveToStream(stream);
  return stream.Bytes();
}

class MaterialLibraryStreams : public ::testing::Test {
protected:
  // Runs before each test, ahead of the first library the test builds.
  void SetUp() override { EngineStartup(); }

  // One textured item with changed texture parameters, one with custom
  // blending and the version-1 values, one with a two-item texture stack.
  void Fill(TGLMaterialLibrary& library) {
    // The bitmap is a temporary and is freed at the end of this statement, so the item needs
    // pixels of its own by then. The picture comparison after loading depends on that.
    TGLLibMaterial* textured = library.AddTextureMaterial("textured", AllBytesPicture(0).get());
    TGLTexture& t = textured->Material().Texture();
    // Four different components, so that a channel read into the wrong place changes the bytes
    // when the loaded library is saved again.
    t.BorderColor().SetColor(0.1f, 0.2f, 0.3f, 0.4f);
    t.SetCompression(tcNone);
    t.SetDepthTextureMode(dtmAlpha);
    t.EnvColor().SetColor(0.5f, 0.6f, 0.7f, 0.8f);
    t.SetFilteringQuality(tfAnisotropic);
    t.SetImageAlpha(tiaOpaque);
    t.SetImageBrightness(1.5f);
    t.SetImageGamma(0.75f);
    t.SetMagFilter(maNearest);
    t.SetMappingMode(tmmObjectLinear);
    t.MappingSCoordinates().SetAsVector(TVector4f{{{1, 2, 3, 0}}});
    t.SetMinFilter(miNearest);
    t.SetNormalMapScale(0.5f);
    t.SetTextureCompareFunc(cfGreater);
    t.SetTextureCompareMode(tcmCompareRtoTexture);
    t.SetTextureFormat(tfRGBA16);
    t.SetTextureMode(tmReplace);
    t.SetTextureWrap(twSeparate);
    t.SetTextureWrapS(twClampToEdge);
    t.SetTextureWrapT(twMirrorRepeat);
    t.SetTextureWrapR(twClampToBorder);
    textured->Material().FrontProperties().Diffuse().SetColor(0.9f, 0.8f, 0.7f, 0.6f);

    // Add gives an empty item. The values below are set straight on its material and not through a
    // helper, so this item has no picture and its stream entry takes the branch without one.
    TGLLibMaterial* custom = library.Materials().Add();
    custom->SetName("custom");
    TGLMaterial& m = custom->Material();
    m.SetBlendingMode(bmCustom);
    m.BlendingParams().SetAlphaFuncRef(0.25f);
    m.BlendingParams().SetAlphaFunctType(cfLEqual);
    m.BlendingParams().SetBlendFuncSFactor(bfOne);
    m.BlendingParams().SetBlendFuncDFactor(bfDstAlpha);
    m.BlendingParams().SetUseAlphaFunc(true);
    m.BlendingParams().SetUseBlendFunc(false);
    m.SetFaceCulling(fcNoCull);
    m.SetPolygonMode(pmLines);
    m.SetMaterialOptions({moNoLighting});
    m.FrontProperties().SetShininess(20);
    m.FrontProperties().Emission().SetColor(0.25f, 0.5f, 0.75f, 1);
    // Front and back faces get different values (shininess 20 and 100), so a reader that mixes the
    // two sides up is caught.
    m.BackProperties().Specular().SetColor(0.5f, 0.5f, 0.25f, 1);
    m.BackProperties().SetShininess(100);
    custom->SetTextureOffset(TVector4f{{{0.5f, 0.25f, 0, 0}}});
    custom->SetTextureScale(TVector4f{{{2, 3, 1, 0}}});
    custom->SetTextureRotate(30);
    // Refers to the first item by name. The link is checked after loading as a name too, without
    // applying the material.
    custom->SetTexture2Name("textured");

    TGLLibMaterial* stacked = library.Materials().Add();
    stacked->SetName("stacked");
    TGLTextureExItem* first = stacked->Material().TextureEx().Add();
    first->Texture().Assign(AllBytesPicture(77).get());
    // Enables this stack item explicitly. The second one below gets neither a picture nor this
    // call, and the load test expects it to come back disabled, so both states pass through the
    // stream.
    first->Texture().SetDisabled(false);
    first->SetTextureIndex(1);
    first->TextureOffset().SetAsVector(TVector4f{{{0.5f, 0, 0, 0}}});
    TGLTextureExItem* second = stacked->Material().TextureEx().Add();
    second->SetTextureIndex(3);
    second->TextureScale().SetAsVector(TVector4f{{{4, 4, 1, 0}}});
  }
};

TEST_F(MaterialLibraryStreams, ALibrarySavedAndLoadedComparesEqual) {
  TGLMaterialLibrary source(nullptr);
  Fill(source);
  const QByteArray bytes = Saved(source);

  TGLMaterialLibrary loaded(nullptr);
  // An item that the stream does not contain: if loading added instead of replacing, the count
  // below would be 4.
  loaded.Materials().Add()->SetName("old");
  TMemoryStream stream(bytes);
  loaded.LoadFromStream(stream);
  ASSERT_EQ(loaded.Materials().Count(), 3) << "loading replaces what was there";
  // Saving the loaded library again compares all stored values and the item order at once. It
  // cannot see a value that writer and reader both leave out, which is why single properties are
  // checked below.
  EXPECT_EQ(Saved(loaded), bytes) << "everything stored reads back";

  TGLLibMaterial* textured = loaded.LibMaterialByName("textured");
  ASSERT_NE(textured, nullptr);
  TBitmap* picture = PictureOf(textured->Material().Texture());
  ASSERT_NE(picture, nullptr);
  // Compares with a freshly built picture and not with the source's, so damage done while filling
  // the source would show as well.
  EXPECT_TRUE(SamePixels(*picture, *AllBytesPicture(0)));
  TGLTexture& t = textured->Material().Texture();
  EXPECT_EQ(t.TextureFormat(), tfRGBA16);
  EXPECT_EQ(t.TextureWrapT(), twMirrorRepeat);
  EXPECT_EQ(t.MappingMode(), tmmObjectLinear);
  EXPECT_FLOAT_EQ(t.ImageGamma(), 0.75f);
  EXPECT_FLOAT_EQ(t.EnvColor().Color().V[3], 0.8f);
  EXPECT_FLOAT_EQ(t.MappingSCoordinates().AsVector().V[2], 3);
  EXPECT_FLOAT_EQ(textured->Material().FrontProperties().Diffuse().Color().V[3], 0.6f);

  TGLLibMaterial* custom = loaded.LibMaterialByName("custom");
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->Material().BlendingMode(), bmCustom);
  EXPECT_EQ(custom->Material().BlendingParams().BlendFuncDFactor(), bfDstAlpha);
  EXPECT_FALSE(custom->Material().BlendingParams().UseBlendFunc());
  EXPECT_EQ(custom->Material().FaceCulling(), fcNoCull);
  EXPECT_EQ(custom->Material().MaterialOptions(), TMaterialOptions{moNoLighting});
  EXPECT_EQ(custom->Material().BackProperties().Shininess(), 100);
  EXPECT_FLOAT_EQ(custom->TextureRotate(), 30);
  EXPECT_EQ(custom->Texture2Name(), "textured");

  TGLLibMaterial* stacked = loaded.LibMaterialByName("stacked");
  ASSERT_NE(stacked, nullptr);
  ASSERT_EQ(stacked->Material().TextureEx().Count(), 2);
  // Items keep their place in the stack: the enabled one with unit 1 comes first, then the
  // disabled one with unit 3.
  TGLTextureExItem* first = stacked->Material().TextureEx().Items(0);
  EXPECT_TRUE(first->Texture().Enabled());
  EXPECT_EQ(first->TextureIndex(), 1);
  ASSERT_NE(PictureOf(first->Texture()), nullptr);
  EXPECT_TRUE(SamePixels(*PictureOf(first->Texture()), *AllBytesPicture(77)));
  EXPECT_EQ(stacked->Material().TextureEx().Items(1)->TextureIndex(), 3);
  EXPECT_FALSE(stacked->Material().TextureEx().Items(1)->Texture().Enabled());
}

TEST_F(MaterialLibraryStreams, SaveToFileAndAddMaterialsFromFile) {
  // The folder and the file in it are removed when this object goes out of scope.
  QTemporaryDir folder;
  const QString fileName = folder.path() + "/materials.bin";
  TGLMaterialLibrary source(nullptr);
  Fill(source);
  source.SaveToFile(fileName);

  TGLMaterialLibrary loaded(nullptr);
  loaded.LoadFromFile(fileName);
  EXPECT_EQ(Saved(loaded), Saved(source));

  // Adding keeps the other items and reuses the one of the same name.
  TGLMaterialLibrary adding(nullptr);
  // The pointer is kept to prove identity: after adding, item 0 must be this same object with its
  // additive blending overwritten, not a new item that happens to be called "custom".
  TGLLibMaterial* own = adding.Materials().Add();
  own->SetName("custom");
  own->Material().SetBlendingMode(bmAdditive);
  adding.Materials().Add()->SetName("mine");
  adding.AddMaterialsFromFile(fileName);
  // Two items were there and the file holds three, of which "custom" is reused: 2 + 3 - 1 = 4.
  ASSERT_EQ(adding.Materials().Count(), 4);
  EXPECT_EQ(adding.Materials().Items(0), own);
  EXPECT_EQ(own->Material().BlendingMode(), bmCustom);
  EXPECT_EQ(adding.Materials().Items(1)->Name(), "mine");
  // The flag is reset: a later load clears again.
  adding.LoadFromFile(fileName);
  // "mine" is gone, so only the file's three items are left.
  EXPECT_EQ(adding.Materials().Count(), 3);
}

// A version-0 stream, byte by byte: names, pictures and front colours.
QByteArray VersionZeroStream() {
  // Built by hand because the library's own writer is not used here: version, item count, then for
  // each item its name, a flag for a picture, the picture if there is one, and the front colours.
  TMemoryStream stream;
  TBinaryWriter writer(stream);
  writer.WriteInteger(0);
  writer.WriteInteger(2);
  writer.WriteString("pictured");
  writer.WriteBoolean(true);
  TMemoryStream bmp;
  AllBytesPicture(5)->SaveToStream(bmp);
  // The BMP file's bytes travel as a string, one character for each byte, so the conversion has to
  // keep all 256 values apart.
  writer.WriteString(AnsiToString(bmp.Bytes()));
  // The checks below show the layout: ambient takes values 0 to 2 (no alpha), diffuse 3 to 6 with
  // alpha 0.7, emission 7 to 9 and specular 10 to 12, so 3 + 4 + 3 + 3 = 13 floats.
  const float front[13] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f};
  writer.Write(front, sizeof front);
  writer.WriteString("plain");
  // With the flag false no picture string follows, and the colours come next at once.
  writer.WriteBoolean(false);
  writer.Write(front, sizeof front);
  return stream.Bytes();
}

TEST_F(MaterialLibraryStreams, AVersionZeroStreamLoadsNamesPicturesAndFrontColours) {
  TGLMaterialLibrary library(nullptr);
  TMemoryStream stream(VersionZeroStream());
  library.LoadFromStream(stream);
  ASSERT_EQ(library.Materials().Count(), 2);
  TGLLibMaterial* pictured = library.LibMaterialByName("pictured");
  ASSERT_NE(pictured, nullptr);
  ASSERT_NE(PictureOf(pictured->Material().Texture()), nullptr);
  EXPECT_TRUE(SamePixels(*PictureOf(pictured->Material().Texture()), *AllBytesPicture(5)));
  EXPECT_TRUE(pictured->Material().Texture().Enabled());
  // Uses the second item, so the colours are right only if the reader consumed exactly the picture
  // and colours of the first.
  const TGLFaceProperties& front = library.LibMaterialByName("plain")->Material().FrontProperties();
  EXPECT_FLOAT_EQ(front.Ambient().Color().V[2], 0.3f);
  EXPECT_FLOAT_EQ(front.Ambient().Color().V[3], 1.0f) << "the ambient alpha is not stored";
  EXPECT_FLOAT_EQ(front.Diffuse().Color().V[3], 0.7f);
  EXPECT_FLOAT_EQ(front.Emission().Color().V[0], 0.25f);
  EXPECT_FLOAT_EQ(front.Specular().Color().V[1], 0.5f);
}

TEST_F(MaterialLibraryStreams, MalformedStreamsRaiseAndLeaveTheLibraryAsItWas) {
  TGLMaterialLibrary source(nullptr);
  Fill(source);
  const QByteArray good = Saved(source);

  TGLMaterialLibrary library(nullptr);
  library.Materials().Add()->SetName("kept");
  library.Materials().Items(0)->Material().SetBlendingMode(bmModulate);
  // The fingerprint of the untouched library. Each malformed stream below has to raise and still
  // leave these bytes, so a load must not clear or change the library before the whole stream has
  // been read.
  const QByteArray before = Saved(library);
  auto expectUnchanged = [&](const QByteArray& bytes, const char* what) {
    SCOPED_TRACE(what);
    TMemoryStream stream(bytes);
    EXPECT_ANY_THROW(library.LoadFromStream(stream));
    EXPECT_EQ(Saved(library), before);
  };

  // Version 5.
  {
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    writer.WriteInteger(5);
    // A count of 0 would make an empty but complete library, so the version number alone has to
    // cause the failure.
    writer.WriteInteger(0);
    TMemoryStream reading(stream.Bytes());
    try {
      library.LoadFromStream(reading);
      ADD_FAILURE() << "version 5 read";
    } catch (const EFilerException& e) {
      EXPECT_STREQ(e.what(), "TGLMaterialLibrary : unknown archive version 5");
    }
    EXPECT_EQ(Saved(library), before);
  }
  // Cut at every byte.
  for (qsizetype size = 0; size < good.size(); ++size) {
    // The sizes run from 0, an empty stream, to one byte short of the whole. The complete stream
    // is left out because it loads.
    TMemoryStream stream(good.left(size));
    EXPECT_ANY_THROW(library.LoadFromStream(stream)) << "cut at " << size;
  }
  // One comparison after the loop covers all the cuts together.
  EXPECT_EQ(Saved(library), before);

  // A count the stream cannot hold.
  // Bytes 0-1: the version (tag 2, 4); 2-3: the count (tag 2, 3); 4: the first name's tag.
  ASSERT_EQ(good.left(4), QByteArray("\x02\x04\x02\x03", 4));
  // Replaces the two count bytes with five: tag 4 and a four-byte value, low byte first, that
  // reads as 2147483647. The rest of the stream stays as it was, so it holds far fewer items than
  // the count claims.
  QByteArray huge = good;
  huge.replace(2, 2, QByteArray("\x04\xff\xff\xff\x7f", 5));
  expectUnchanged(huge, "count");
  // A wrong tag: the first name written as an integer.
  QByteArray wrongTag = good;
  // Byte 4 is where the first name starts. It gets tag 2, the one the version and the count carry
  // as integers, where the reader expects a string.
  wrongTag[4] = char(2);
  expectUnchanged(wrongTag, "tag");
  // A picture that is not a BMP.
  QByteArray notBmp = VersionZeroStream();
  // In the stream each character of the picture string takes two bytes, so the BMP signature "BM"
  // appears as B, 0, M, 0. The explicit length 4 is needed because the literal contains zeros.
  const qsizetype bm = notBmp.indexOf(QByteArray("B\0M\0", 4));
  // Stops the test when the signature is not found, as indexOf then gives -1 and the write below
  // would be outside the array.
  ASSERT_GT(bm, 0);
  notBmp[bm] = 'P';
  expectUnchanged(notBmp, "not a BMP");
  // An enumeration out of its range: the polygon mode of the first material.
  TMemoryStream tail;
  {
    // A version-1 stream with one item: the name, no picture and 13 front colour values as in
    // version 0, then one raw byte of shininess and the polygon mode as an integer.
    TBinaryWriter writer(tail);
    writer.WriteInteger(1);
    writer.WriteInteger(1);
    writer.WriteString("x");
    writer.WriteBoolean(false);
    const float colours[13] = {};
    writer.Write(colours, sizeof colours);
    const uint8_t shininess = 0;
    writer.Write(&shininess, 1);
    writer.WriteInteger(7);
  }
  expectUnchanged(tail.Bytes(), "polygon mode");
}

}  // namespace material_library_stream_test
