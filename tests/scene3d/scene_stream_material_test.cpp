// A drawn object's whole material in the scene stream: its texture (settings,
// image class and picture bytes), depth and blending properties and its link
// to a material library, each read back from binary and text streams, written
// only where it differs from the default, and damaged values refused while
// the scene keeps what it had; the library beside the scene, with its
// materials, in the form's stream.

#include "engine3d/component_tree.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/material.h"
#include "engine3d/material_library.h"
#include "engine3d/material_properties.h"
#include "engine3d/texture.h"
#include "engine3d/texture_images.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/picture.h"
#include "scene3d/custom_scene_object.h"
#include "scene3d/form_stream.h"
#include "scene3d/scene_classes.h"
#include "scene3d/stage.h"
#include "tests/engine3d/read_error_of.h"
#include "tests/engine3d/recording_context.h"
#include "tests/scene3d/scene_stream_support.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scene_stream_material_test {

// Checks that a material survives the scene stream by changing it, saving the scene and loading
// the bytes into a fresh form. TSolid is a minimal scene object that carries the material, and
// TForm provides a scene and a material library under fixed names, so references stored by name
// resolve in whichever form reads them. GroupCases pairs changes with the stored paths and values
// expected; other tests compare the text form, the link to a library and refused damage. The
// fixture must register TSolid before a scene holding one is loaded, because the reader creates
// objects from their stored class names.
class TSolid : public TGLStageObject {
public:
  using TGLStageObject::TGLStageObject;
  // The class record is built on the first call and shared from then on. It links to the parent's
  // record and holds the function that constructs a TSolid, which lets the registry create one
  // from the stored name.
  static const TGLSceneObjectClass& StaticClass() {
    static const TGLSceneObjectClass info("TSceneStreamMaterialTestSolid", &TGLStageObject::StaticClass(),
                                          &TGLSceneObjectClass::Construct<TSolid>);
    return info;
  }
  // Reports the derived class, so the object is stored as TSceneStreamMaterialTestSolid and not
  // under its parent's name.
  const TGLSceneObjectClass& ClassType() const override { return StaticClass(); }
};

// A scene on its own form, with a material library beside it on the form.
struct TForm {
  // The form owns both components. The names matter as much as the objects, because a stored
  // material refers to its library as MaterialLibrary1, and a reading TForm has a component of
  // that name too.
  TForm() : form(std::make_unique<TComponent>(nullptr)) {
    scene = new TGLStage(form.get());
    scene->SetName(QStringLiteral("Scene1"));
    library = new TGLMaterialLibrary(form.get());
    library->SetName(QStringLiteral("MaterialLibrary1"));
    TGLLibMaterial* brick = library->Materials().Add();
    brick->SetName(QStringLiteral("Brick"));
    // A colour whose first three parts differ, so that swapped channels show. The tests look for
    // 0.5, 0.25, 0 again in the text form and in the GL calls.
    brick->Material().FrontProperties().Diffuse().SetColor(TVector4f{{{0.5f, 0.25f, 0, 1}}});
  }
  TSolid* AddSolid(const char* name) {
    // The form owns the solid, while the scene's object tree decides whether it is saved with the
    // scene; both steps are needed.
    auto* solid = new TSolid(form.get());
    solid->SetName(QString::fromLatin1(name));
    scene->Objects()->AddChild(solid);
    return solid;
  }
  // Looks the object up by name at the time of the call, which is how the tests reach what a load
  // created. The result is null when the name is absent or belongs to another class.
  TSolid* Solid(const char* name) const {
    return dynamic_cast<TSolid*>(scene->FindSceneObject(QString::fromLatin1(name)));
  }
  // Holds the lifetime of the scene, the library and the solids; the two pointers below are valid
  // as long as it is.
  std::unique_ptr<TComponent> form;
  TGLStage* scene = nullptr;
  TGLMaterialLibrary* library = nullptr;
};

// Makes a picture in which a pixel depends on both its column and its row, so a flipped, shifted
// or transposed copy does not compare equal.
std::unique_ptr<TBitmap> Checker(int width, int height) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    // A pixel takes three bytes in the 24-bit format, so column x starts at byte x * 3.
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // The first byte alternates like a chessboard and the other two carry the position. Column 1
      // of row 0 gets 0x10, 20, 0, and column 4 of row 2 gets 0xF0, 80, 60. The casts wrap from
      // column 13 or row 9 on, beyond the 5 by 3 picture used here.
      const uint8_t v = (x + y) % 2 == 0 ? 0xF0 : 0x10;
      line[x * 3] = v;
      line[x * 3 + 1] = static_cast<uint8_t>(x * 20);
      line[x * 3 + 2] = static_cast<uint8_t>(y * 30);
    }
  }
  return bitmap;
}

using scene3d_test_support::BinaryOf;
using scene3d_test_support::Saved;
using scene3d_test_support::TextOf;

// The names of the first object's stored properties under "Material.".
std::vector<std::string> MaterialPaths(const QByteArray& bytes) {
  // Parses the stream anew and does not ask the material, so the list shows what was really
  // written. The stored order is kept, which makes comparisons with it sensitive to order as well.
  TMemoryStream stream(bytes);
  const TStreamObject tree = ReadComponentStream(stream);
  std::vector<std::string> out;
  // at() throws when the scene stored no object, so callers must have added one.
  for (const TStreamProperty& p : tree.Children.at(0).Properties)
    if (p.Name.startsWith(QStringLiteral("Material."))) out.push_back(p.Name.toStdString());
  return out;
}

using engine_test_support::StreamErrorOf;

// The GL calls draw makes on a recording context of its own.
std::vector<std::string> RecordedCalls(const std::function<void(TRenderContextInfo&)>& draw) {
  TRecordingGL gl;
  // The limits are in place before the context is created and activated, so a query made during
  // either step finds an answer.
  gl.SetInteger(GL_MAX_TEXTURE_SIZE, {4096});
  gl.SetInteger(GL_MAX_TEXTURE_UNITS, {4});
  gl.SetInteger(GL_MAX_LIGHTS, {8});
  // The caller owns the created context. The cast is unchecked and relies on the class passed to
  // CreateContext being TRecordingContext.
  std::unique_ptr<engine_test_support::TRecordingContext> context(static_cast<engine_test_support::TRecordingContext*>(
      GLContextManager()->CreateContext(&engine_test_support::TRecordingContext::StaticClass())));
  context->CreateContext(nullptr);
  context->Activate();
  // Everything not set below starts as zero or null. The two pointers borrow state from the
  // context, so rci must not be used after the context is gone.
  TRenderContextInfo rci{};
  rci.GLStates = &context->GLStates();
  rci.PipelineTransformation = &context->PipelineTransformation();
  rci.bufferLighting = true;
  draw(rci);
  // Copied before the context is deactivated, so the calls of the shutdown are not in the result.
  // Calls made while activating it are.
  std::vector<std::string> calls = gl.Log();
  context->Deactivate();
  context->DestroyContext();
  return calls;
}

// One kind of material change, with what the stream must hold for it and what a reader must find
// afterwards.
struct TGroupCase {
  const char* group;
  // Applied to the material of a new solid, so whatever it leaves alone keeps its default.
  std::function<void(TGLMaterial&)> change;
  // The complete list of stored paths in stream order. A default written needlessly fails the
  // comparison just as a missing value does.
  std::vector<std::string> paths;
  // Runs twice, on the material read from binary and on the one read by way of text.
  std::function<void(TGLMaterial&)> expect;
};

// Built on the first call and kept, so the reference stays valid for the rest of the run.
const std::vector<TGroupCase>& GroupCases() {
  static const std::vector<TGroupCase> cases = {
      {"texture settings",
       [](TGLMaterial& m) {
         TGLTexture& t = m.Texture();
         t.SetDisabled(false);
         t.SetTextureMode(tmModulate);
         // With separate wrapping the axes have modes of their own. S and T are set next, while R
         // is left alone to show that an untouched axis is not stored.
         t.SetTextureWrap(twSeparate);
         t.SetTextureWrapS(twClampToEdge);
         t.SetTextureWrapT(twMirrorRepeat);
         t.SetMinFilter(miNearest);
         t.SetMagFilter(maNearest);
         // One of the named formats. It is stored as TextureFormat alone and must read back as the
         // internal format tfLUMINANCE8_ALPHA8.
         t.SetTextureFormat(tfLuminanceAlpha);
         t.SetMappingMode(tmmObjectLinear);
         // The parts differ from one another, and the check reads the last one, so a vector cut
         // short or shifted is noticed.
         t.MappingSCoordinates().SetVector(0.5f, 0, 0, 0.25f);
         t.EnvColor().SetColor(TVector4f{{{0.125f, 0.25f, 0.5f, 1}}});
         t.SetImageBrightness(1.5f);
         t.SetNormalMapScale(0.5f);
         t.SetTextureCompareFunc(cfGreater);
         t.SetKeepImageAfterTransfer(true);
       },
       {"Material.Texture.ImageBrightness", "Material.Texture.MagFilter",
        "Material.Texture.MinFilter", "Material.Texture.TextureMode", "Material.Texture.TextureWrap",
        "Material.Texture.TextureWrapS", "Material.Texture.TextureWrapT", "Material.Texture.TextureFormat",
        "Material.Texture.MappingMode", "Material.Texture.MappingSCoordinates.Coordinates",
        "Material.Texture.EnvColor.Color", "Material.Texture.BorderColor.Color", "Material.Texture.Disabled",
        "Material.Texture.NormalMapScale", "Material.Texture.TextureCompareFunc",
        "Material.Texture.KeepImageAfterTransfer"},
       [](TGLMaterial& m) {
         // Asked before Texture() is called, so the answer can only come from the load and not
         // from the check itself. ASSERT leaves just this lambda; the test goes on.
         ASSERT_TRUE(m.HasTexture());
         TGLTexture& t = m.Texture();
         EXPECT_FALSE(t.Disabled());
         EXPECT_EQ(t.TextureMode(), tmModulate);
         EXPECT_EQ(t.TextureWrap(), twSeparate);
         EXPECT_EQ(t.TextureWrapS(), twClampToEdge);
         EXPECT_EQ(t.TextureWrapT(), twMirrorRepeat);
         // The default, and absent from the paths above.
         EXPECT_EQ(t.TextureWrapR(), twRepeat);
         EXPECT_EQ(t.MinFilter(), miNearest);
         EXPECT_EQ(t.MagFilter(), maNearest);
         EXPECT_EQ(t.TextureFormatEx(), tfLUMINANCE8_ALPHA8);
         EXPECT_EQ(t.MappingMode(), tmmObjectLinear);
         EXPECT_FLOAT_EQ(t.MappingSCoordinates().AsVector().V[3], 0.25f);
         EXPECT_FLOAT_EQ(t.EnvColor().Color().Z, 0.5f);
         EXPECT_FLOAT_EQ(t.ImageBrightness(), 1.5f);
         EXPECT_FLOAT_EQ(t.NormalMapScale(), 0.5f);
         EXPECT_EQ(t.TextureCompareFunc(), cfGreater);
         EXPECT_TRUE(t.KeepImageAfterTransfer());
       }},
      {"an internal format outside the named views",
       [](TGLMaterial& m) { m.Texture().SetTextureFormatEx(tfR16F); },
       {"Material.Texture.TextureFormat", "Material.Texture.TextureFormatEx", "Material.Texture.EnvColor.Color",
        "Material.Texture.BorderColor.Color"},
       [](TGLMaterial& m) {
         ASSERT_TRUE(m.HasTexture());
         // A format without a named view is stored as two values: TextureFormat says tfExtended
         // and TextureFormatEx holds the actual format. The two colour paths are expected as well,
         // although this change sets neither colour.
         EXPECT_EQ(m.Texture().TextureFormat(), tfExtended);
         EXPECT_EQ(m.Texture().TextureFormatEx(), tfR16F);
       }},
      {"depth properties",
       [](TGLMaterial& m) {
         TGLDepthProperties& d = m.DepthProperties();
         // Four values are changed and four paths are expected. DepthTest and ZFar keep their
         // defaults, and the check confirms that they read back as true and 1.0 without being
         // stored.
         d.SetDepthWrite(false);
         d.SetZNear(0.25f);
         d.SetDepthCompareFunction(cfAlways);
         d.SetDepthClamp(true);
       },
       {"Material.DepthProperties.DepthWrite", "Material.DepthProperties.ZNear",
        "Material.DepthProperties.DepthCompareFunction", "Material.DepthProperties.DepthClamp"},
       [](TGLMaterial& m) {
         const TGLDepthProperties& d = m.DepthProperties();
         EXPECT_TRUE(d.DepthTest());
         EXPECT_FALSE(d.DepthWrite());
         EXPECT_FLOAT_EQ(d.ZNear(), 0.25f);
         EXPECT_FLOAT_EQ(d.ZFar(), 1.0f);
         EXPECT_EQ(d.DepthCompareFunction(), cfAlways);
         EXPECT_TRUE(d.DepthClamp());
       }},
      {"blending",
       [](TGLMaterial& m) {
         m.SetBlendingMode(bmCustom);
         m.SetPolygonMode(pmLines);
         m.SetFaceCulling(fcNoCull);
         TGLBlendingParameters& b = m.BlendingParams();
         b.SetUseAlphaFunc(true);
         b.SetAlphaFunctType(cfGEqual);
         b.SetAlphaFuncRef(0.5f);
         // The order of these four calls matters. While the factors are not separate, setting a
         // colour factor also sets its alpha factor, so the alpha source becomes bfOne here. After
         // the switch to separate, the last call changes the alpha destination alone, to bfZero.
         // Making them separate first would leave the alpha source at its default.
         b.SetBlendFuncSFactor(bfOne);
         b.SetBlendFuncDFactor(bfOneMinusDstColor);
         b.SetSeparateBlendFunc(true);
         b.SetAlphaBlendFuncDFactor(bfZero);
       },
       {"Material.BlendingMode", "Material.BlendingParams.UseAlphaFunc", "Material.BlendingParams.SeparateBlendFunc",
        "Material.BlendingParams.AlphaFunctType", "Material.BlendingParams.AlphaFuncRef",
        "Material.BlendingParams.BlendFuncSFactor", "Material.BlendingParams.BlendFuncDFactor",
        "Material.BlendingParams.AlphaBlendFuncSFactor", "Material.BlendingParams.AlphaBlendFuncDFactor",
        "Material.FaceCulling", "Material.PolygonMode"},
       [](TGLMaterial& m) {
         EXPECT_EQ(m.BlendingMode(), bmCustom);
         EXPECT_EQ(m.PolygonMode(), pmLines);
         EXPECT_EQ(m.FaceCulling(), fcNoCull);
         const TGLBlendingParameters& b = m.BlendingParams();
         EXPECT_TRUE(b.UseAlphaFunc());
         // Left untouched by the change, so it is expected to be true without a stored path.
         EXPECT_TRUE(b.UseBlendFunc());
         EXPECT_TRUE(b.SeparateBlendFunc());
         EXPECT_EQ(b.AlphaFunctType(), cfGEqual);
         EXPECT_FLOAT_EQ(b.AlphaFuncRef(), 0.5f);
         EXPECT_EQ(b.BlendFuncSFactor(), bfOne);
         EXPECT_EQ(b.BlendFuncDFactor(), bfOneMinusDstColor);
         // Set together with the colour factor while the two were not separate.
         EXPECT_EQ(b.AlphaBlendFuncSFactor(), bfOne);
         EXPECT_EQ(b.AlphaBlendFuncDFactor(), bfZero);
       }},
      {"a texture stack",
       [](TGLMaterial& m) {
         for (int i = 0; i < 2; ++i) {
           auto* item = static_cast<TGLTextureExItem*>(m.TextureEx().Add());
           // The indices are 2 and 3 while the positions are 0 and 1, so a reader that used the
           // position as the index would be caught.
           item->SetTextureIndex(2 + i);
           item->Texture().SetTextureMode(i == 0 ? tmBlend : tmAdd);
           // The offsets are 0.5 and 1.0. Together with the differing modes they show that the
           // items keep their order and do not share values.
           item->TextureOffset().SetPoint(0.5f * static_cast<float>(i + 1), 0, 0);
         }
       },
       {"Material.TextureEx"},
       [](TGLMaterial& m) {
         // The whole stack is stored under the one path Material.TextureEx, so the count and the
         // items are checked here and not through the list of paths.
         ASSERT_TRUE(m.HasTextureEx());
         ASSERT_EQ(m.TextureEx().Count(), 2);
         for (int i = 0; i < 2; ++i) {
           const TGLTextureExItem* item = m.TextureEx().Items(i);
           EXPECT_EQ(item->TextureIndex(), 2 + i);
           EXPECT_EQ(item->Texture().TextureMode(), i == 0 ? tmBlend : tmAdd);
           EXPECT_FLOAT_EQ(item->TextureOffset().AsVector().X, 0.5f * static_cast<float>(i + 1));
         }
       }},
      {"a persistent image with its picture",
       [](TGLMaterial& m) {
         // A new texture is expected to hold this image class already, which is why no
         // ImageClassName stands among the paths.
         auto* image = dynamic_cast<TGLPersistentImage*>(m.Texture().Image());
         ASSERT_NE(image, nullptr);
         // The checker is a temporary that is freed at the end of this statement.
         image->Picture()->SetGraphic(Checker(5, 3).get());
       },
       {"Material.Texture.Image.Picture.Data", "Material.Texture.EnvColor.Color", "Material.Texture.BorderColor.Color"},
       [](TGLMaterial& m) {
         ASSERT_TRUE(m.HasTexture());
         auto* image = dynamic_cast<TGLPersistentImage*>(m.Texture().Image());
         ASSERT_NE(image, nullptr);
         auto* bitmap = dynamic_cast<TBitmap*>(image->Picture()->Graphic());
         ASSERT_NE(bitmap, nullptr);
         EXPECT_EQ(bitmap->Width(), 5);
         EXPECT_EQ(bitmap->Height(), 3);
         // Built again from the same formula, so the comparison does not depend on the original
         // form or its picture.
         const std::unique_ptr<TBitmap> expected = Checker(5, 3);
         // A row holds 5 pixels of 3 bytes, so 15 bytes are compared. Padding at the end of a row
         // is left out because it carries no picture.
         for (int y = 0; y < 3; ++y)
           EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bitmap->ScanLine(y)), 15),
                     QByteArray(reinterpret_cast<const char*>(expected->ScanLine(y)), 15))
               << "row " << y;
       }},
      {"a picture-file image",
       [](TGLMaterial& m) {
         // The class comes first, since it decides which image object the next line configures.
         // The cast to a reference throws if the texture holds some other class.
         m.Texture().SetImageClassName(QStringLiteral("TGLPicFileImage"));
         dynamic_cast<TGLPicFileImage&>(*m.Texture().Image()).SetPictureFileName(QStringLiteral("bricks/wall.bmp"));
       },
       {"Material.Texture.ImageClassName", "Material.Texture.Image.PictureFileName", "Material.Texture.EnvColor.Color",
        "Material.Texture.BorderColor.Color"},
       [](TGLMaterial& m) {
         ASSERT_TRUE(m.HasTexture());
         auto* image = dynamic_cast<TGLPicFileImage*>(m.Texture().Image());
         ASSERT_NE(image, nullptr);
         // Only the stored name is compared; the check does not ask for the picture behind it.
         EXPECT_EQ(image->PictureFileName(), QStringLiteral("bricks/wall.bmp"));
       }},
      {"a blank image",
       [](TGLMaterial& m) {
         m.Texture().SetImageClassName(QStringLiteral("TGLBlankImage"));
         auto& blank = dynamic_cast<TGLBlankImage&>(*m.Texture().Image());
         // Width and CubeMap are changed and Height is not, so a height of 256 must return without
         // a stored path. ColorFormat is expected in the stream although it is not set here.
         blank.SetWidth(64);
         blank.SetCubeMap(true);
       },
       {"Material.Texture.ImageClassName", "Material.Texture.Image.Width", "Material.Texture.Image.CubeMap",
        "Material.Texture.Image.ColorFormat", "Material.Texture.EnvColor.Color", "Material.Texture.BorderColor.Color"},
       [](TGLMaterial& m) {
         ASSERT_TRUE(m.HasTexture());
         auto* blank = dynamic_cast<TGLBlankImage*>(m.Texture().Image());
         ASSERT_NE(blank, nullptr);
         EXPECT_EQ(blank->GetWidth(), 64);
         EXPECT_EQ(blank->GetHeight(), 256);
         EXPECT_TRUE(blank->CubeMap());
         EXPECT_EQ(blank->ColorFormat(), static_cast<GLenum>(0x1908));  // GL_RGBA
       }},
  };
  return cases;
}

class SceneStreamMaterial : public ::testing::Test {
protected:
  // The start-up calls come before the class registration, and the tests rely on both: reading a
  // scene needs the class TSolid, and reading a texture needs image classes to be found by name.
  void SetUp() override {
    SceneUnitInitialization();
    TextureUnitInitialization();
    RegisterSceneClass(TSolid::StaticClass());
  }
  // Removes the test's class again, so that tests run later in the same process do not see it.
  void TearDown() override {
    UnregisterSceneClass(TSolid::StaticClass());
    TextureUnitFinalization();
  }
};

// A blended, textured material: the values a designer changed, and nothing else.
void BuildGlass(TGLMaterial& material) {
  // The values are set in another order than the stream stores them. Disabled, for example, is set
  // early here but comes last in the text form.
  material.SetBlendingMode(bmTransparency);
  material.BlendingParams().SetAlphaFuncRef(0.25f);
  material.DepthProperties().SetDepthWrite(false);
  TGLTexture& texture = material.Texture();
  texture.SetDisabled(false);
  texture.SetTextureMode(tmModulate);
  texture.SetImageAlpha(tiaSuperBlackTransparent);
  // Must precede the file name, because the next line casts the image to this class and throws if
  // it is another.
  texture.SetImageClassName(QStringLiteral("TGLPicFileImage"));
  dynamic_cast<TGLPicFileImage&>(*texture.Image()).SetPictureFileName(QStringLiteral("glass.bmp"));
  // Red with full alpha puts 1.0 in the first and last of the four singles, which makes the byte
  // order easy to see in the text form.
  texture.BorderColor().SetColor(TVector4f{{{1, 0, 0, 1}}});
}

}  // namespace scene_stream_material_test

namespace ssm = scene_stream_material_test;
using ssm::SceneStreamMaterial;

TEST_F(SceneStreamMaterial, EachGroupOfMaterialValuesReadsBackFromBinaryAndText) {
  for (const ssm::TGroupCase& c : ssm::GroupCases()) {
    SCOPED_TRACE(c.group);
    // Separate forms for writing and for reading make sure that no value can survive through a
    // shared object.
    ssm::TForm original;
    c.change(*original.AddSolid("Solid1")->Material());
    const QByteArray bytes = ssm::Saved(*original.scene);
    // Checks what was stored before checking what is read, so a value lost in writing is told
    // apart from one lost in reading.
    EXPECT_EQ(ssm::MaterialPaths(bytes), c.paths);

    ssm::TForm fromBinary;
    TMemoryStream binary(bytes);
    fromBinary.scene->LoadFromStream(binary);
    // A fatal failure here ends the whole test, not just this round of the loop, since the next
    // line needs the object.
    ASSERT_NE(fromBinary.Solid("Solid1"), nullptr);
    c.expect(*fromBinary.Solid("Solid1")->Material());
    // Saving the copy again must give the same bytes. This also covers values that the case's own
    // check does not look at.
    EXPECT_EQ(ssm::Saved(*fromBinary.scene), bytes);

    ssm::TForm fromText;
    // Takes the detour through text: the bytes become text, the text becomes bytes again, and
    // those are loaded. A value that the text form cannot carry exactly fails here but not above.
    TMemoryStream text(ssm::BinaryOf(ssm::TextOf(bytes)));
    fromText.scene->LoadFromStream(text);
    ASSERT_NE(fromText.Solid("Solid1"), nullptr);
    c.expect(*fromText.Solid("Solid1")->Material());
    EXPECT_EQ(ssm::Saved(*fromText.scene), bytes);
  }
}


TEST_F(SceneStreamMaterial, ABlendedTexturedMaterialShowsInTheTextForm) {
  ssm::TForm original;
  ssm::BuildGlass(*original.AddSolid("Solid1")->Material());
  const QString text = ssm::TextOf(ssm::Saved(*original.scene));
  // Colours are four little-endian singles: 1.0 is 0000803F.
  const QStringList expected = {"object Scene1: TGLStage",
                                "  object Solid1: TSceneStreamMaterialTestSolid",
                                "    Material.BlendingMode = bmTransparency",
                                "    Material.BlendingParams.AlphaFuncRef = 0.25s",
                                "    Material.DepthProperties.DepthWrite = False",
                                "    Material.Texture.ImageClassName = 'TGLPicFileImage'",
                                "    Material.Texture.Image.PictureFileName = 'glass.bmp'",
                                "    Material.Texture.ImageAlpha = tiaSuperBlackTransparent",
                                "    Material.Texture.TextureMode = tmModulate",
                                "    Material.Texture.EnvColor.Color = {",
                                "      00000000000000000000000000000000}",
                                "    Material.Texture.BorderColor.Color = {",
                                "      0000803F00000000000000000000803F}",
                                "    Material.Texture.Disabled = False",
                                "  end",
                                "end"};
  // Dropping empty parts removes the one after the last line break, which would otherwise count as
  // a line.
  const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
  // Fatal, because the loop below indexes both lists by the same number. The full text is printed
  // on failure.
  ASSERT_EQ(lines.size(), expected.size()) << text.toStdString();
  for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;

  ssm::TForm copy;
  // Loads the text just compared, so the written form is shown to be readable as well as right.
  TMemoryStream binary(ssm::BinaryOf(text));
  copy.scene->LoadFromStream(binary);
  TGLMaterial& read = *copy.Solid("Solid1")->Material();
  EXPECT_EQ(read.BlendingMode(), bmTransparency);
  // Follows from the blending mode and is not stored itself; likewise Enabled below follows from
  // Disabled being false.
  EXPECT_TRUE(read.Blended());
  EXPECT_FALSE(read.DepthProperties().DepthWrite());
  EXPECT_EQ(read.Texture().ImageAlpha(), tiaSuperBlackTransparent);
  EXPECT_TRUE(read.Texture().Enabled());
  EXPECT_FLOAT_EQ(read.Texture().BorderColor().Color().X, 1.0f);
  auto* image = dynamic_cast<TGLPicFileImage*>(read.Texture().Image());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->PictureFileName(), QStringLiteral("glass.bmp"));
}

TEST_F(SceneStreamMaterial, ALinkedMaterialStoresItsLibraryAndNameAndRelinksOnLoad) {
  ssm::TForm original;
  TGLMaterial& material = *original.AddSolid("Solid1")->Material();
  // The material's own colour, blending mode and texture mode are set before the link is made, so
  // there is something that must be left out of the stream.
  material.FrontProperties().Diffuse().SetColor(TVector4f{{{0, 1, 0, 1}}});
  material.SetBlendingMode(bmAdditive);
  material.Texture().SetTextureMode(tmReplace);
  material.SetMaterialLibrary(original.library);
  // The library must be set first, as the assertion that follows needs both the library and a name
  // found in it.
  material.SetLibMaterialName(QStringLiteral("Brick"));
  ASSERT_TRUE(material.MaterialIsLinkedToLib());
  const QByteArray bytes = ssm::Saved(*original.scene);
  // The material's own faces, blending mode and texture are the library's
  // while it is linked: they are not written.
  EXPECT_EQ(ssm::MaterialPaths(bytes),
            (std::vector<std::string>{"Material.LibMaterialName", "Material.MaterialLibrary"}));
  // The library is written as a plain identifier, a reference to a component and not a quoted
  // string. The test of damaged values shows that the quoted form is refused.
  EXPECT_TRUE(ssm::TextOf(bytes).contains(QStringLiteral("    Material.MaterialLibrary = MaterialLibrary1\n")));

  // The reading form has a library of the same name with its own "Brick".
  ssm::TForm copy;
  // Turns this form's "Brick" blue, unlike the 0.5, 0.25, 0 of the writing form. The colour found
  // after the load then tells which library the material uses.
  copy.library->Materials().Items(0)->Material().FrontProperties().Diffuse().SetColor(TVector4f{{{0, 0, 1, 1}}});
  TMemoryStream stream(bytes);
  copy.scene->LoadFromStream(stream);
  TGLMaterial& read = *copy.Solid("Solid1")->Material();
  // The stream gives the material's name before its library, so the name has to be kept until the
  // library is known. The checks below show that the two are joined in the end.
  EXPECT_EQ(read.MaterialLibrary(), copy.library);
  EXPECT_EQ(read.LibMaterialName(), QStringLiteral("Brick"));
  EXPECT_EQ(read.GetLibMaterial(), copy.library->Materials().Items(0));
  // A blue part of 1.0 comes from this form's library; the writing form's "Brick" would give 0.
  EXPECT_FLOAT_EQ(read.GetActualPrimaryMaterial()->FrontProperties().Diffuse().Color().Z, 1.0f);
  // The bytes agree although the two libraries differ, because the scene stores the link and not
  // the colour.
  EXPECT_EQ(ssm::Saved(*copy.scene), bytes);
}

TEST_F(SceneStreamMaterial, DamagedMaterialValuesAreRefusedAndTheSceneKeepsItsObjects) {
  ssm::TForm source;
  TGLMaterial& glass = *source.AddSolid("Solid1")->Material();
  ssm::BuildGlass(glass);
  // A library is set but no material name, so the material keeps storing its own values along with
  // the reference. That puts a line for each damage below into one text.
  glass.SetMaterialLibrary(source.library);
  const QString text = ssm::TextOf(ssm::Saved(*source.scene));

  // A replacement done on the text form, where wrong kinds of value are easy to write, and the
  // exact message the read must give.
  struct TDamage {
    const char* from;
    const char* to;
    std::string error;
  };
  // The rows spoil values in different ways: an unknown name of an enumeration, a number, string,
  // name or set where another kind belongs, an unknown image class and an unknown property. The
  // last three concern the reference: Scene1 exists in the reading form but is no library, a
  // quoted name is no reference, and GLMaterialLibrary9 is not there at all.
  const std::vector<TDamage> damages = {
      {"TextureMode = tmModulate", "TextureMode = tmSideways",
       "Invalid property value: Material.Texture.TextureMode"},
      {"ImageAlpha = tiaSuperBlackTransparent", "ImageAlpha = 3",
       "Invalid property value: Material.Texture.ImageAlpha"},
      {"Disabled = False", "Disabled = 'no'", "Invalid property value: Material.Texture.Disabled"},
      {"AlphaFuncRef = 0.25s", "AlphaFuncRef = bfOne", "Invalid property value: Material.BlendingParams.AlphaFuncRef"},
      {"DepthWrite = False", "DepthWrite = [False]", "Invalid property value: Material.DepthProperties.DepthWrite"},
      {"BlendingMode = bmTransparency", "BlendingMode = bmGlass", "Invalid property value: Material.BlendingMode"},
      {"'TGLPicFileImage'", "'TGLNoSuchImage'", "Class TGLNoSuchImage not found"},
      {"PictureFileName", "PictureFileNames", "Property Material.Texture.Image.PictureFileNames does not exist"},
      {"MaterialLibrary = MaterialLibrary1", "MaterialLibrary = Scene1",
       "Invalid property value: Material.MaterialLibrary"},
      {"MaterialLibrary = MaterialLibrary1", "MaterialLibrary = 'MaterialLibrary1'",
       "Invalid property value: Material.MaterialLibrary"},
      {"MaterialLibrary = MaterialLibrary1", "MaterialLibrary = GLMaterialLibrary9",
       "Unresolved reference to GLMaterialLibrary9"},
  };
  for (const TDamage& damage : damages) {
    SCOPED_TRACE(damage.to);
    // Without this check a pattern that no longer occurs would leave the text undamaged, and the
    // failure would point at the reader and not at the pattern.
    ASSERT_TRUE(text.contains(QString::fromLatin1(damage.from)));
    QString damaged = text;
    damaged.replace(QString::fromLatin1(damage.from), QString::fromLatin1(damage.to));

    ssm::TForm target;
    // The object already present has a texture mode other than the tmModulate in the stream, so a
    // partly applied read would show in it.
    TGLMaterial& kept = *target.AddSolid("Keeper")->Material();
    kept.Texture().SetTextureMode(tmAdd);
    kept.Texture().SetDisabled(false);
    const QByteArray before = ssm::Saved(*target.scene);
    // The conversion from text is inside the lambda too, so an error from either step is reported
    // as the message.
    EXPECT_EQ(ssm::StreamErrorOf([&] {
                TMemoryStream binary(ssm::BinaryOf(damaged));
                target.scene->LoadFromStream(binary);
              }),
              damage.error);
    // Looked up again and not taken from the earlier reference, so it shows what the scene holds
    // now.
    ASSERT_NE(target.Solid("Keeper"), nullptr);
    EXPECT_EQ(target.Solid("Solid1"), nullptr);
    EXPECT_EQ(target.Solid("Keeper")->Material()->Texture().TextureMode(), tmAdd);
    // Covers the objects and their stored values together, including those not checked one by one
    // above.
    EXPECT_EQ(ssm::Saved(*target.scene), before);
  }
}

TEST_F(SceneStreamMaterial, AMaterialLibraryIsStoredWithItsMaterials) {
  ssm::TForm source;
  source.form->SetName(QStringLiteral("SceneForm1"));
  TGLLibMaterial* glass = source.library->Materials().Add();
  // The second item differs from the first in what it sets: a tag and a blending mode but no
  // colour. The text must then show that an item stores just its own changes.
  glass->SetName(QStringLiteral("Glass"));
  glass->SetTag(7);
  glass->Material().SetBlendingMode(bmAdditive);
  TGLMaterial& linked = *source.AddSolid("Solid1")->Material();
  linked.SetMaterialLibrary(source.library);
  linked.SetLibMaterialName(QStringLiteral("Brick"));
  TMemoryStream written;
  // Writes the form with its components, unlike Saved, which takes the scene alone. The class name
  // passed here is given again when reading.
  WriteFormStream(written, *source.form, QStringLiteral("TSceneForm"));

  // The library is an object of the form; its materials are one collection
  // value, each item with its name, its tag when set, and the material's
  // values that differ from a new item's.
  const QString text = ssm::TextOf(written.Bytes());
  // Cuts the text at the library's first line. If that line is missing, indexOf gives -1, mid
  // returns the whole text, and the comparison fails at its first line.
  const QString library = text.mid(text.indexOf(QStringLiteral("  object MaterialLibrary1: TGLMaterialLibrary\n")));
  const QStringList lines = library.split(u'\n');
  // The colour is 0.5, 0.25, 0, 1 as little-endian singles: 0.5 is 0000003F, 0.25 is 0000803E and
  // 1.0 is 0000803F.
  const QStringList expected = {"  object MaterialLibrary1: TGLMaterialLibrary",
                                "    Materials = <",
                                "      item",
                                "        Name = 'Brick'",
                                "        Material.FrontProperties.Diffuse.Color = {",
                                "          0000003F0000803E000000000000803F}",
                                "      end",
                                "      item",
                                "        Name = 'Glass'",
                                "        Tag = 7",
                                "        Material.BlendingMode = bmAdditive",
                                "      end>",
                                "  end"};
  // At least as many lines, not exactly as many, because the text of the form goes on after the
  // library's own end.
  ASSERT_GE(lines.size(), expected.size()) << text.toStdString();
  for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;

  // Read back into a form that has neither the scene nor the library.
  auto form = std::make_unique<TComponent>(nullptr);
  // Writing leaves the position at the end of the stream, so it has to go back to the start before
  // reading.
  written.SetPosition(0);
  ReadFormStream(written, *form, QStringLiteral("TSceneForm"));
  // The form started out empty, so both the library and the solid found below were created by the
  // read.
  auto* read = dynamic_cast<TGLMaterialLibrary*>(form->FindComponent(QStringLiteral("MaterialLibrary1")));
  ASSERT_NE(read, nullptr);
  TGLLibMaterial* brick = read->LibMaterialByName(QStringLiteral("Brick"));
  ASSERT_NE(brick, nullptr);
  const TVector4f diffuse = brick->Material().FrontProperties().Diffuse().Color();
  // Three different numbers show that the channels return in their order.
  EXPECT_FLOAT_EQ(diffuse.X, 0.5f);
  EXPECT_FLOAT_EQ(diffuse.Y, 0.25f);
  EXPECT_FLOAT_EQ(diffuse.Z, 0.0f);
  EXPECT_EQ(read->LibMaterialByName(QStringLiteral("Glass"))->Tag(), 7);
  EXPECT_EQ(read->LibMaterialByName(QStringLiteral("Glass"))->Material().BlendingMode(), bmAdditive);

  // The solid's material draws with the library's "Brick".
  auto* solid = dynamic_cast<ssm::TSolid*>(form->FindComponent(QStringLiteral("Solid1")));
  ASSERT_NE(solid, nullptr);
  TGLMaterial& material = *solid->Material();
  // Compares pointers: the link leads to the item inside the library just read, not to a copy of
  // it.
  EXPECT_EQ(material.GetLibMaterial(), brick);
  // Apply and UnApply are called as a pair on one context, and the calls of both are searched
  // together.
  const std::vector<std::string> calls = ssm::RecordedCalls([&](TRenderContextInfo& rci) {
    material.Apply(rci);
    material.UnApply(rci);
  });
  // The numbers are those of "Brick". No colour was given to the solid's own material, so finding
  // them in the GL calls shows that drawing follows the link.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "glMaterialfv(GL_FRONT, GL_DIFFUSE, (0.5, 0.25, 0, 1))"),
            calls.end());
}
