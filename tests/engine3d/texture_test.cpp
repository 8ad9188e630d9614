// Textures on a recording GL table: defaults and the format view, what each
// kind of change sends at the next Apply (and that an unchanged texture sends
// neither an upload nor a sampling parameter), the error texture, wrapping and
// filters without extensions, coordinate generation, the memory estimate and
// the texture stack.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/persistent_classes.h"
#include "engine3d/render_context_info.h"
#include "engine3d/texture.h"
#include "platform/rtl/paths.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/picture.h"
#include "tests/engine3d/recording_context.h"
#include "tests/support/expect_assertion.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace texture_test {

using engine_test_support::TRecordingContext;

// Fills the bitmap with a ramp so that it holds real data; the tests using it look at upload sizes
// and counts, not at the pixels. Callers pass the raw pointer of a temporary, so the bitmap dies
// at the end of that statement.
std::unique_ptr<TBitmap> Picture(int width, int height, uint8_t shade) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* line = bitmap->ScanLine(y);
    for (int x = 0; x < width * 3; ++x) line[x] = static_cast<uint8_t>(shade + x + y);
  }
  return bitmap;
}

// Builds the text the recording table logs for a 2D texture parameter: the parameter by its
// symbolic name, the value as a decimal number. Logged() compares whole strings, so spacing and
// number format must match the recorder exactly.
std::string Param(GLenum name, GLenum value) {
  return "glTexParameteri(GL_TEXTURE_2D, " + RecordedEnumName(name) + ", " + std::to_string(value) + ")";
}

// An owner that hears texture-mapping changes apart from other changes.
class TMaterialLike : public TGLUpdateAbleObject, public IGLTextureNotifyAble {
public:
  TMaterialLike() : TGLUpdateAbleObject(nullptr) {}
  // Both overrides count and pass nothing on, so a test can tell from the two counters which of
  // the two notifications a change took.
  void NotifyChange(TObject*) override { ++changes; }
  void NotifyTexMapChange(TObject*) override { ++texMapChanges; }
  int changes = 0;
  int texMapChanges = 0;
};

// Drives a texture against a context whose GL calls go into a text log. The usual course is
// Start(), Enabled(), Apply() and UnApply() with the shared rci, then a look at the log; tests
// that go through several contexts call Stop() before the next Start().
class Textures : public ::testing::Test {
protected:
  void SetUp() override {
    EngineStartup();
    // Small fixed limits, set before a context exists. The 4096 here is the size that the
    // oversized blank image is expected to be cut to.
    gl.SetInteger(GL_MAX_TEXTURE_SIZE, {4096});
    gl.SetInteger(GL_MAX_TEXTURE_UNITS, {4});
  }
  void TearDown() override {
    // The texture goes while its context is still current, since giving back its GL name needs
    // one. The same order is kept in Stop().
    texture.reset();
    // Null when the test never called Start(), as with the defaults and the memory estimate, or
    // when it ended with Stop().
    if (context) {
      context->Deactivate();
      context->DestroyContext();
    }
  }
  // Makes a recording context, leaves it current and points rci at it. The flags callback lets a
  // test switch extensions on or off; without one the table's own flags stand.
  void Start(std::function<void(TGLExtensionsAndEntryPoints&)> flags = nullptr) {
    // The manager hands back a base pointer; the cast holds because the class asked for is
    // TRecordingContext itself. From here the fixture owns the context.
    context.reset(
        static_cast<TRecordingContext*>(GLContextManager()->CreateContext(&TRecordingContext::StaticClass())));
    // Set before CreateContext, so that the flags a test wants are known to the context when it is
    // created.
    context->Flags = std::move(flags);
    context->CreateContext(nullptr);
    context->Activate();
    // These point into the context, so they are stale after Stop() until the next Start() sets
    // them again. Other fields of rci stay as the test left them.
    rci.GLStates = &context->GLStates();
    rci.PipelineTransformation = &context->PipelineTransformation();
  }
  // An enabled texture showing a 4 x 4 picture.
  TGLTexture& Enabled() {
    // Replaces the fixture's texture, so a reference from an earlier call is dead after this line,
    // as it is after Stop().
    texture = std::make_unique<TGLTexture>(nullptr);
    texture->Assign(Picture(4, 4, 10).get());
    // A new texture starts out disabled, so without this Apply would have nothing to show.
    texture->SetDisabled(false);
    return *texture;
  }
  // Picks the logged calls that contain part, in the order they were made. The match is by
  // substring: "glTexParameter" also finds glTexParameteri and glTexParameterfv. The strings are
  // copies, so the result outlives ClearLog().
  std::vector<std::string> Calls(std::string_view part) const {
    std::vector<std::string> calls;
    for (const std::string& call : gl.Log())
      if (call.find(part) != std::string::npos) calls.push_back(call);
    return calls;
  }
  // Ends one pass of a loop over contexts. The log is cleared last, so that calls made while the
  // texture and context go away do not count in the next pass.
  void Stop() {
    texture.reset();
    context->Deactivate();
    context->DestroyContext();
    context.reset();
    gl.ClearLog();
  }
  // Looks for one call by its complete text, arguments included, where Calls() is content with a
  // part of it.
  bool Logged(const std::string& call) const {
    return std::find(gl.Log().begin(), gl.Log().end(), call) != gl.Log().end();
  }

  // Declared first and therefore destroyed last, after the context and texture that make calls
  // through it.
  TRecordingGL gl;
  std::unique_ptr<TRecordingContext> context;
  std::unique_ptr<TGLTexture> texture;
  TRenderContextInfo rci{};
};

TEST_F(Textures, NewTextureDefaultsAndTheFormatView) {
  TGLTexture fresh(nullptr);
  EXPECT_EQ(fresh.TextureFormat(), tfDefault);
  EXPECT_EQ(fresh.TextureFormatEx(), tfRGBA8);
  EXPECT_EQ(fresh.MinFilter(), miLinearMipmapLinear);
  EXPECT_EQ(fresh.MagFilter(), maLinear);
  EXPECT_EQ(fresh.TextureMode(), tmDecal);
  EXPECT_TRUE(fresh.Disabled());
  EXPECT_EQ(fresh.ImageClassName(), QStringLiteral("TGLPersistentImage"));
  EXPECT_EQ(fresh.Image()->OwnerTexture(), &fresh);
  EXPECT_EQ(fresh.NormalMapScale(), 0.125f);
  EXPECT_EQ(fresh.EnvColor().Color().W, 0.0f);
  EXPECT_EQ(fresh.MappingQCoordinates().AsVector().W, 1.0f);
  EXPECT_EQ(fresh.StoredProperties(), (QStringList{"Image", "EnvColor", "BorderColor"}));

  struct TCase {
    TGLTextureFormat written;
    TGLInternalFormat stored;
    TGLTextureFormat read;
  };
  // Reading back goes by the stored format alone, so different written values can merge: tfRGBA is
  // stored as tfRGBA8, which reads as tfDefault, and tfNormalMap is stored as tfRGB8, which reads
  // as tfRGB.
  const TCase cases[] = {
      {tfIntensity, tfINTENSITY8, tfIntensity}, {tfRGBA, tfRGBA8, tfDefault},
      {tfNormalMap, tfRGB8, tfRGB},             {tfRGB16, tfRGB5, tfRGB16},
      {tfRGBAFloat32, tfRGBA_FLOAT32, tfRGBAFloat32}, {tfLuminanceAlpha, tfLUMINANCE8_ALPHA8, tfLuminanceAlpha},
  };
  for (const TCase& c : cases) {
    TGLTexture t(nullptr);
    t.SetTextureFormat(c.written);
    EXPECT_EQ(t.TextureFormatEx(), c.stored) << int(c.written);
    EXPECT_EQ(t.TextureFormat(), c.read) << int(c.written);
  }
  TGLTexture extended(nullptr);
  // This stored format has no counterpart in the short list, so the short property can say no more
  // than tfExtended. Writing that value back must therefore leave the stored format alone, or
  // loading both properties would lose it.
  extended.SetTextureFormatEx(tfDEPTH_COMPONENT24);
  EXPECT_EQ(extended.TextureFormat(), tfExtended);
  extended.SetTextureFormat(tfExtended);
  EXPECT_EQ(extended.TextureFormatEx(), tfDEPTH_COMPONENT24) << "writing tfExtended changes nothing";
  extended.SetImageClassName(QStringLiteral("TGLBlankImage"));
  extended.SetDisabled(false);
  const QStringList stored = extended.StoredProperties();
  // A fresh texture listed none of these four; they appear here because their values now differ
  // from the defaults.
  for (const char* name : {"ImageClassName", "TextureFormat", "TextureFormatEx", "Disabled"})
    EXPECT_TRUE(stored.contains(QString::fromLatin1(name))) << name;
}

TEST_F(Textures, ApplySendsTheModeAndAnUnchangedTextureSendsNoUploadOrParameter) {
  Start();
  TGLTexture& t = Enabled();
  t.Apply(rci);
  EXPECT_EQ(Calls("glTexImage2D").size(), 3u) << "levels 0 to 2 of the 4 x 4 picture";
  EXPECT_TRUE(Logged("glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, " + std::to_string(GL_DECAL) + ")"));
  EXPECT_EQ(t.TexWidth(), 4);
  t.UnApply(rci);

  // Cleared after UnApply, so that the checks below see nothing but the second Apply.
  gl.ClearLog();
  t.Apply(rci);
  EXPECT_TRUE(Calls("TexImage").empty());
  EXPECT_TRUE(Calls("glTexParameter").empty());
  t.UnApply(rci);

  gl.ClearLog();
  // The default mode is tmDecal, so this is a real change and marks the parameters as out of date,
  // while the image stays as uploaded.
  t.SetTextureMode(tmModulate);
  t.Apply(rci);
  EXPECT_TRUE(Logged("glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, " + std::to_string(GL_MODULATE) + ")"));
  EXPECT_TRUE(Calls("TexImage").empty()) << "a parameter change uploads nothing";
  EXPECT_FALSE(Calls("glTexParameteri").empty()) << "but sends the parameters again";
  t.UnApply(rci);

  gl.ClearLog();
  // A new size makes the second upload recognisable: level 0 comes first in the log and must carry
  // 8, 8 instead of 4, 4.
  t.Assign(Picture(8, 8, 50).get());
  t.Apply(rci);
  const std::vector<std::string> uploads = Calls("glTexImage2D");
  ASSERT_FALSE(uploads.empty()) << "an image change uploads again";
  EXPECT_NE(uploads[0].find("8, 8"), std::string::npos) << uploads[0];
  t.UnApply(rci);

  // Assigning a texture to itself marks nothing.
  gl.ClearLog();
  // The Apply before this one settled the 8 x 8 picture, so an upload or parameter seen now could
  // come only from the self-assignment.
  t.Assign(static_cast<TPersistent*>(&t));
  t.Apply(rci);
  EXPECT_TRUE(Calls("TexImage").empty());
  EXPECT_TRUE(Calls("glTexParameter").empty());
}

TEST_F(Textures, MipmapFiltersNeedTheLodExtensionsButMipmapsAreMadeAnyway) {
  for (bool lod : {false, true}) {
    Start([lod](TGLExtensionsAndEntryPoints& t) { t.SGIS_texture_lod = lod; });
    TGLTexture& t = Enabled();
    t.Apply(rci);
    // Without the extension the default mipmap filter is sent as plain GL_LINEAR. The texture
    // still gets its three levels of 4, 2 and 1 pixels, as the count below shows for both passes.
    const GLenum expected = lod ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    EXPECT_TRUE(Logged(Param(GL_TEXTURE_MIN_FILTER, expected))) << lod;
    EXPECT_EQ(Calls("glTexImage2D").size(), 3u) << lod;
    t.UnApply(rci);
    // Without this the second pass would find the first one's uploads in the log and count six
    // instead of three.
    Stop();
  }
}

TEST_F(Textures, WrapModesWithAndWithoutEdgeClamping) {
  struct TCase {
    bool edgeClamp;
    TGLTextureWrap wrap;
    TGLSeparateTextureWrap s, t;
    GLenum sentS, sentT;
  };
  // The s and t columns count only with twSeparate: twVertical clamps S although s says twRepeat.
  // Without edge clamping the clamping modes go out as GL_CLAMP and the mirrored one as GL_REPEAT,
  // so the last two rows send the same pair from different settings.
  const TCase cases[] = {
      {true, twBoth, twRepeat, twRepeat, GL_REPEAT, GL_REPEAT},
      {true, twVertical, twRepeat, twRepeat, GL_CLAMP_TO_EDGE, GL_REPEAT},
      {true, twSeparate, twClampToBorder, twMirrorRepeat, GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT},
      {false, twNone, twRepeat, twRepeat, GL_CLAMP, GL_CLAMP},
      {false, twSeparate, twClampToEdge, twMirrorRepeat, GL_CLAMP, GL_REPEAT},
      {false, twSeparate, twMirrorClampToBorder, twRepeat, GL_CLAMP, GL_REPEAT},
  };
  for (const TCase& c : cases) {
    // The callback holds a reference to c, which is good because Stop() destroys the context
    // before the loop moves on.
    Start([&c](TGLExtensionsAndEntryPoints& t) {
      if (!c.edgeClamp) {
        // Edge clamping has been part of core OpenGL since 1.2, so both the version and the
        // extension have to be switched off to take it away.
        t.VERSION_1_2 = false;
        t.EXT_texture_edge_clamp = false;
      }
    });
    TGLTexture& t = Enabled();
    t.SetTextureWrap(c.wrap);
    t.SetTextureWrapS(c.s);
    t.SetTextureWrapT(c.t);
    t.Apply(rci);
    EXPECT_TRUE(Logged(Param(GL_TEXTURE_WRAP_S, c.sentS))) << int(c.wrap) << " " << c.edgeClamp;
    EXPECT_TRUE(Logged(Param(GL_TEXTURE_WRAP_T, c.sentT))) << int(c.wrap) << " " << c.edgeClamp;
    EXPECT_TRUE(Calls("GL_TEXTURE_WRAP_R").empty()) << "R only with cube maps or 3D textures";
    t.UnApply(rci);
    Stop();
  }
}

TEST_F(Textures, UnsupportedFormatsAndUploadErrorsEndInTheErrorTexture) {
  Start();
  TGLTexture& t = Enabled();
  t.SetTextureFormatEx(tfFLOAT_R16);  // not offered by the table
  // Guards the premise: if the table offered this format, Apply would succeed and the checks below
  // would say nothing about the error path.
  ASSERT_FALSE(FormatIsSupported(tfFLOAT_R16));
  t.Apply(rci);
  EXPECT_EQ(t.ImageClassName(), QStringLiteral("TGLBlankImage"));
  EXPECT_EQ(t.TextureFormatEx(), tfRGBA8) << "an unsupported format cannot carry the error picture either";
  EXPECT_EQ(t.MinFilter(), miNearest);
  EXPECT_EQ(t.MagFilter(), maNearest);
  EXPECT_EQ(t.TexWidth(), 64);
  EXPECT_EQ(t.TexHeight(), 64);
  EXPECT_TRUE(Logged(Param(GL_TEXTURE_MIN_FILTER, GL_NEAREST)));
  EXPECT_TRUE(Logged(Param(GL_TEXTURE_MAG_FILTER, GL_NEAREST)));
  const std::vector<std::string> uploads = Calls("glTexImage2D");
  ASSERT_EQ(uploads.size(), 1u) << "one level, nearest filters";
  // rfind with position 0 and a result of 0 is a test for a prefix; the arguments after the size
  // are left open.
  EXPECT_EQ(uploads[0].rfind("glTexImage2D(GL_TEXTURE_2D, 0, " + std::to_string(GL_RGBA8) + ", 64, 64", 0), 0u)
      << uploads[0];
  t.UnApply(rci);

  // A GL error reported after the upload.
  gl.ClearLog();
  // This destroys the first texture, so t must not be used from here on.
  TGLTexture& failing = Enabled();
  // Queued before Apply, because the upload and the error check after it both happen inside that
  // call; Enabled() has uploaded nothing yet.
  gl.PushError(GL_OUT_OF_MEMORY);
  failing.Apply(rci);
  EXPECT_EQ(failing.ImageClassName(), QStringLiteral("TGLBlankImage"));
  EXPECT_EQ(failing.MinFilter(), miNearest);
}

TEST_F(Textures, HandleRestoresTheBindingsAlsoWhenTheImageFails) {
  Start();
  TGLStateCache& states = context->GLStates();
  // Two made-up names on unit 0, one per target, stand for what a caller had bound. Making a
  // texture has to bind its own name for the upload, and these must be back afterwards.
  states.SetTextureBinding(0, ttTexture2D, 55);
  states.SetTextureBinding(0, ttTexture3D, 77);
  TGLTexture& t = Enabled();
  t.PrepareBuildList();
  EXPECT_NE(t.IsHandleAllocated(), false);
  EXPECT_EQ(states.GetTextureBinding(0, ttTexture2D), 55u);
  EXPECT_EQ(states.GetTextureBinding(0, ttTexture3D), 77u);

  TGLTexture failing(nullptr);
  failing.SetImageClassName(QStringLiteral("TGLPicFileImage"));
  static_cast<TGLPicFileImage*>(failing.Image())->SetPictureFileName(QStringLiteral("some.bmp"));
  // The handler is asked for the file name while the image loads, so the exception arises in the
  // middle of making the texture, when the bindings are already at stake. Handle() must take it in
  // and still put back 55 and 77.
  failing.OnTextureNeeded = [](TObject*, QString&) { throw std::runtime_error("no file today"); };
  EXPECT_NO_THROW(failing.Handle()) << "a texture that cannot be made does not stop the frame";
  EXPECT_EQ(failing.ImageClassName(), QStringLiteral("TGLBlankImage")) << "it became the error texture";
  EXPECT_EQ(states.GetTextureBinding(0, ttTexture2D), 55u);
  EXPECT_EQ(states.GetTextureBinding(0, ttTexture3D), 77u);

  test_support::ExpectAssertion([&] { failing.SetImageClassName(QStringLiteral("TNoSuchImage")); },
                                "Make sure you include the unit for TNoSuchImage in your uses clause");
}

TEST_F(Textures, ABlankImageBeyondTheDriversLimitGoesUpAtTheLimitWithoutData) {
  Start();
  texture = std::make_unique<TGLTexture>(nullptr);
  texture->SetImageClassName(QStringLiteral("TGLBlankImage"));
  auto* blank = static_cast<TGLBlankImage*>(texture->Image());
  blank->SetWidth(65536);
  blank->SetHeight(65536);
  // The nearest filter needs no mipmaps, which is why the whole list of uploads can be compared
  // with a single call.
  texture->SetMinFilter(miNearest);
  texture->SetDisabled(false);
  gl.ClearLog();
  EXPECT_NE(texture->Handle(), 0u);
  // Both sides are cut from 65536 to the 4096 set in SetUp. The final null means that no pixel
  // data goes along: GL reserves the storage and leaves the contents undefined. The third argument
  // is the internal format, printed as a decimal number.
  EXPECT_EQ(Calls("glTexImage2D"), std::vector<std::string>{"glTexImage2D(GL_TEXTURE_2D, 0, 32856, 4096, 4096, 0, "
                                                            "GL_RGBA, GL_UNSIGNED_BYTE, null)"});
  EXPECT_EQ(texture->TexWidth(), 4096);
}

TEST_F(Textures, AMissingPictureFileWarnsOnceAndUploadsTheErrorPicture) {
  QTemporaryDir folder;
  const QString savedFolder = ProgramFolder();
  // An empty folder as the program folder keeps a stray file of that name from being found. The
  // setting is global, hence the saved value and its return at the end of the test.
  SetProgramFolder(folder.path());
  Start();
  texture = std::make_unique<TGLTexture>(nullptr);
  texture->SetImageClassName(QStringLiteral("TGLPicFileImage"));
  QString asked;
  // The handler gets the name by reference and may replace it: it is asked about gone.bmp, and the
  // warning further down names xgone.bmp, the name that was really tried.
  texture->OnTextureNeeded = [&](TObject*, QString& name) {
    asked = name;
    name = "x" + name;
  };
  static_cast<TGLPicFileImage*>(texture->Image())->SetPictureFileName(QStringLiteral("gone.bmp"));
  texture->SetDisabled(false);
  TDialogScript::Reset();
  // The warning comes up during Apply, so its answer has to be waiting beforehand.
  TDialogScript::QueueAnswer(IDOK);
  texture->Apply(rci);
  EXPECT_EQ(asked, QStringLiteral("gone.bmp")) << "the texture's handler sees the image's file names";
  const std::vector<std::string> uploads = Calls("glTexImage2D");
  ASSERT_FALSE(uploads.empty());
  EXPECT_NE(uploads[0].find("64, 64"), std::string::npos) << uploads[0];
  texture->UnApply(rci);
  // Forces another load of the same missing file. One dialog in total after both Apply calls shows
  // that the second failure stayed silent.
  texture->Image()->Invalidate();
  texture->Apply(rci);
  const auto shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Caption, QStringLiteral("Error!"));
  EXPECT_TRUE(shown[0].Text.startsWith(QStringLiteral("Could not open file: xgone.bmp\r\n(Current directory is ")))
      << shown[0].Text.toStdString();
  TDialogScript::Reset();
  SetProgramFolder(savedFolder);
}

TEST_F(Textures, RequiredMemoryCountsMipmapsFacesAndLargeTexturesIn64Bits) {
  struct TCase {
    int size;
    TGLInternalFormat format;
    TGLMinFilter filter;
    bool cube;
    int64_t bytes;
  };
  // 128 x 128 at 4 bytes is 65536; the mipmaps add 16384 + 4096 + 1024 + 256 + 64 + 16 + 4, which
  // makes 87380. For 256 the base of 262144 goes on top of that, giving 349524. A cube counts six
  // faces. The last row is 2^32 bytes, which as a 32-bit number would come out as 0.
  const TCase cases[] = {
      {128, tfRGBA8, miLinearMipmapLinear, false, 87380},
      {128, tfRGBA8, miLinear, false, 65536},
      {256, tfRGBA8, miNearestMipmapNearest, false, 349524},
      {128, tfRGBA8, miLinear, true, 6 * 65536},
      {16384, tfRGBA_FLOAT32, miNearest, false, int64_t{16384} * 16384 * 16},
  };
  // No context is started here: the estimate comes from the image size, format and filter alone.
  for (const TCase& c : cases) {
    TGLTexture t(nullptr);
    t.SetImageClassName(QStringLiteral("TGLBlankImage"));
    auto* blank = static_cast<TGLBlankImage*>(t.Image());
    blank->SetWidth(c.size);
    blank->SetHeight(c.size);
    blank->SetCubeMap(c.cube);
    t.SetTextureFormatEx(c.format);
    t.SetMinFilter(c.filter);
    EXPECT_EQ(t.TextureImageRequiredMemory(), c.bytes) << c.size << " " << int(c.filter) << " " << c.cube;
  }
}

TEST_F(Textures, MappingModesGenerateCoordinatesAndTellTheOwner) {
  Start([](TGLExtensionsAndEntryPoints& t) { t.ARB_texture_cube_map = true; });
  TMaterialLike owner;
  texture = std::make_unique<TGLTexture>(&owner);
  texture->Assign(Picture(4, 4, 0).get());
  texture->SetDisabled(false);
  EXPECT_EQ(owner.texMapChanges, 1) << "switching on changes the mapping";
  // Going from the default mode to a generated one changes whether the object must supply
  // coordinates, so the owner hears of the mapping. The switch to tmmSphere below stays among
  // generated modes and does not.
  texture->SetMappingMode(tmmObjectLinear);
  EXPECT_EQ(owner.texMapChanges, 2);
  const int changes = owner.changes;
  texture->SetMappingMode(tmmSphere);
  EXPECT_EQ(owner.texMapChanges, 2);
  EXPECT_EQ(owner.changes, changes + 1) << "between generated modes: a plain change";
  texture->SetMappingMode(tmmObjectLinear);
  // Only the S plane is set. T keeps its default and so must not be stored, while Q still goes out
  // with its default of (0, 0, 0, 1).
  texture->MappingSCoordinates().SetVector(2, 0, 0, 1);

  gl.ClearLog();
  texture->Apply(rci);
  EXPECT_TRUE(Logged("glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR)"));
  EXPECT_TRUE(Logged("glTexGenfv(GL_S, GL_OBJECT_PLANE, (2, 0, 0, 1))"));
  EXPECT_TRUE(Logged("glTexGenfv(GL_Q, GL_OBJECT_PLANE, (0, 0, 0, 1))"));
  EXPECT_TRUE(Logged("glEnable(GL_TEXTURE_GEN_R)"));
  EXPECT_TRUE(texture->StoredProperties().contains(QStringLiteral("MappingSCoordinates")));
  EXPECT_FALSE(texture->StoredProperties().contains(QStringLiteral("MappingTCoordinates")));
  gl.ClearLog();
  texture->UnApply(rci);
  // All four generators have to go off, or whatever is drawn next with its own coordinates would
  // have them overridden.
  for (const char* cap : {"GL_TEXTURE_GEN_S", "GL_TEXTURE_GEN_T", "GL_TEXTURE_GEN_R", "GL_TEXTURE_GEN_Q"})
    EXPECT_TRUE(Logged(std::string("glDisable(") + cap + ")")) << cap;
}

TEST_F(Textures, StackItemPushesAndPopsItsUnitsTextureMatrix) {
  Start();
  TGLTextureEx stack(nullptr);
  TGLTextureExItem* item = stack.Add();
  // The index counts from 0, so 1 means GL_TEXTURE1 and bit 1 (value 2) in the coordinator's
  // mapping checked below.
  item->SetTextureIndex(1);
  EXPECT_EQ(item->DisplayName(), QStringLiteral("Tex [1]"));
  item->Texture().Assign(Picture(4, 4, 3).get());
  item->Texture().SetDisabled(false);
  EXPECT_TRUE(stack.IsTextureEnabled(1));
  EXPECT_FALSE(stack.IsTextureEnabled(0));
  EXPECT_FALSE(IsTextureEnabled(nullptr, 1));

  gl.ClearLog();
  stack.Apply(rci);
  const std::vector<std::string> pushed = {"glActiveTexture(GL_TEXTURE1)", "glMatrixMode(GL_TEXTURE)",
                                           "glPushMatrix()", "glLoadIdentity()", "glMatrixMode(GL_MODELVIEW)"};
  // std::search wants these five calls next to each other and in this order. The return to
  // GL_MODELVIEW belongs to it: otherwise the caller's next matrix calls would land in the texture
  // matrix.
  auto found = std::search(gl.Log().begin(), gl.Log().end(), pushed.begin(), pushed.end());
  EXPECT_NE(found, gl.Log().end());
  // The texture itself goes to unit 1 too.
  EXPECT_EQ(context->GLStates().GetTextureBinding(1, ttTexture2D), item->Texture().Handle());
  EXPECT_EQ(ThreadMultitextureCoordinator()->GetBitWiseMapping() & 2u, 2u) << "unit 1 gets texture coordinates";
  EXPECT_TRUE(item->Applied());

  gl.ClearLog();
  stack.UnApply(rci);
  // The counterpart of the push on the same unit. A missing pop would leave the item's matrix in
  // force and fill up the small texture matrix stack frame by frame.
  const std::vector<std::string> popped = {"glActiveTexture(GL_TEXTURE1)", "glMatrixMode(GL_TEXTURE)",
                                           "glPopMatrix()", "glMatrixMode(GL_MODELVIEW)"};
  EXPECT_NE(std::search(gl.Log().begin(), gl.Log().end(), popped.begin(), popped.end()), gl.Log().end());
  EXPECT_FALSE(item->Applied());

  // An offset makes a translation row, loaded instead of the identity.
  item->TextureOffset().SetPoint(0.5f, 0.25f, 0);
  EXPECT_FALSE(item->TextureMatrixIsIdentity());
  // The offset sits in row 3, the translation row in this engine's row layout, so texture
  // coordinates move by 0.5 in S and 0.25 in T.
  EXPECT_EQ(item->TextureMatrix().V[3].X, 0.5f);
  gl.ClearLog();
  stack.Apply(rci);
  EXPECT_EQ(Calls("glLoadMatrixf").size(), 1u);
  EXPECT_TRUE(Calls("glLoadIdentity").empty());
  stack.UnApply(rci);
}

// The sixteen numbers of the last glLoadMatrixf in log.
std::vector<float> LastLoadedMatrix(const std::vector<std::string>& log) {
  std::vector<float> values;
  for (auto call = log.rbegin(); call != log.rend(); ++call) {
    if (call->rfind("glLoadMatrixf(", 0) != 0) continue;
    // The function's name has no digit or minus sign, so the first one found starts the numbers.
    std::string list = call->substr(call->find_first_of("-0123456789"));
    // Commas and brackets become spaces so that the stream can read the numbers one after another:
    // "(0, -1)" turns into " 0  -1 ".
    for (char& c : list)
      if (c == ',' || c == '(' || c == ')') c = ' ';
    std::istringstream numbers(list);
    float value = 0;
    while (numbers >> value) values.push_back(value);
    break;
  }
  return values;
}

TEST_F(Textures, CubeMapsFollowTheViewAndFurtherUnitsTakeTheirOwnMatrix) {
  Start([](TGLExtensionsAndEntryPoints& t) { t.ARB_texture_cube_map = true; });
  texture = std::make_unique<TGLTexture>(nullptr);
  texture->SetImageClassName(QStringLiteral("TGLCubeMapImage"));
  auto* cube = static_cast<TGLCubeMapImage*>(texture->Image());
  // Each of the six faces needs a picture of its own; GL treats a cube map with missing or unequal
  // faces as incomplete and does not sample it.
  for (int face = 0; face < 6; ++face)
    cube->Picture(static_cast<TGLCubeMapTarget>(face))->SetGraphic(Picture(4, 4, static_cast<uint8_t>(face)).get());
  texture->SetMappingMode(tmmCubeMapReflection);
  texture->SetDisabled(false);
  // A view turned a quarter about z and moved away: the texture follows the
  // turn (transposed) but not the move.
  TMatrix4f view = IdentityHmgMatrix;
  view.V[0] = TVector4f{{{0, 1, 0, 0}}};
  view.V[1] = TVector4f{{{-1, 0, 0, 0}}};
  view.V[3] = TVector4f{{{5, 6, 7, 1}}};
  rci.PipelineTransformation->SetViewMatrix(view);

  gl.ClearLog();
  texture->Apply(rci);
  // The ", 0" limits the match to level 0, so the smaller levels of the same face are not counted.
  // The first and last face stand for the six.
  EXPECT_EQ(Calls("glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0").size(), 1u);
  EXPECT_EQ(Calls("glTexImage2D(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0").size(), 1u);
  EXPECT_TRUE(Logged("glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP)"));
  // The view's rows (0, 1, 0) and (-1, 0, 0) transposed give (0, -1, 0) and (1, 0, 0). The move of
  // (5, 6, 7) is gone, leaving 0, 0, 0, 1 as the last row.
  const std::vector<float> expected = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::vector<float> loaded = LastLoadedMatrix(gl.Log());
  ASSERT_EQ(loaded.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(loaded[i] + 0.0f, expected[i]) << i;
  gl.ClearLog();
  texture->UnApply(rci);
  EXPECT_TRUE(Logged("glLoadIdentity()")) << "the cube map's texture matrix is reset";

  // On unit 3 with a matrix of the caller's.
  TMatrix4f scale = IdentityHmgMatrix;
  scale.V[0].X = 2;
  gl.ClearLog();
  // Here units count from 1: 3 means GL_TEXTURE2 and index 2 in the state cache. The log's front
  // shows that the unit is selected before anything else is sent, and the active unit must be 0
  // again afterwards.
  texture->ApplyAsTextureN(3, rci, &scale);
  EXPECT_EQ(gl.Log().front(), "glActiveTexture(GL_TEXTURE2)");
  // The 2 is the caller's V[0].X; the matrix taken from the view would begin with 0.
  EXPECT_EQ(LastLoadedMatrix(gl.Log()).front(), 2.0f);
  EXPECT_EQ(context->GLStates().GetTextureBinding(2, ttTextureCube), texture->Handle());
  EXPECT_EQ(context->GLStates().ActiveTexture(), 0);
  gl.ClearLog();
  texture->UnApplyAsTextureN(3, rci, false);
  EXPECT_TRUE(Logged("glDisable(GL_TEXTURE_CUBE_MAP)"));
  EXPECT_EQ(context->GLStates().ActiveTexture(), 0);
}

// A light placed by its absolute matrix.
class TPlacedLight : public TObject, public IGLTextureLightSource {
public:
  TMatrix4f AbsoluteMatrix() const override { return matrix; }
  TMatrix4f matrix = IdentityHmgMatrix;
};

TEST_F(Textures, LightCubeMapsFollowTheFirstLightAndWaitForOne) {
  Start([](TGLExtensionsAndEntryPoints& t) { t.ARB_texture_cube_map = true; });
  texture = std::make_unique<TGLTexture>(nullptr);
  texture->SetImageClassName(QStringLiteral("TGLCubeMapImage"));
  auto* cube = static_cast<TGLCubeMapImage*>(texture->Image());
  for (int face = 0; face < 6; ++face)
    cube->Picture(static_cast<TGLCubeMapTarget>(face))->SetGraphic(Picture(4, 4, 9).get());
  texture->SetMappingMode(tmmCubeMapLight0);
  texture->SetDisabled(false);

  gl.ClearLog();
  texture->Apply(rci);
  // Nothing has set rci.lights yet. The mapping mode asks for a light, and Apply has to manage
  // without one and leave the texture matrix alone.
  EXPECT_TRUE(Calls("glLoadMatrixf").empty()) << "no light, no matrix";
  texture->UnApply(rci);

  // The light's turn (its move dropped) times the view's (identity here).
  TPlacedLight light;
  // Rows of length 2 and 3 show whether scale is taken out, and the move to (9, 9, 9) whether
  // position is.
  light.matrix.V[0] = TVector4f{{{0, 0, 2, 0}}};
  light.matrix.V[1] = TVector4f{{{0, 3, 0, 0}}};
  light.matrix.V[3] = TVector4f{{{9, 9, 9, 1}}};
  TPersistentObjectList lights;
  // tmmCubeMapLight0 takes the first entry of this list. The list and light are locals that rci
  // only points to, so they must last until the UnApply below.
  lights.Add(&light);
  rci.lights = &lights;
  gl.ClearLog();
  texture->Apply(rci);
  // Rows 0 and 1 come out at unit length, (0, 0, 1) and (0, 1, 0). Row 2 is their cross product,
  // (-1, 0, 0), not the light's own (0, 0, 1), which would be parallel to row 0. The position has
  // become 0, 0, 0.
  const std::vector<float> expected = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
  const std::vector<float> loaded = LastLoadedMatrix(gl.Log());
  ASSERT_EQ(loaded.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(loaded[i] + 0.0f, expected[i]) << i;
  EXPECT_TRUE(Logged("glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP)"));
  texture->UnApply(rci);
}

}  // namespace texture_test
