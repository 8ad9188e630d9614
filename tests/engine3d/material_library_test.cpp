// Material libraries on a recording GL table: names and their hash, lookup,
// linking plain materials (and refusing cycles), users and their unlinking,
// the texture matrix, the second texture and the coordinator's mapping,
// shaders and their styles, texture paths, TextureByName and the collection
// helpers.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/material_library.h"
#include "engine3d/render_context_info.h"
#include "platform/ui/bitmap.h"
#include "tests/engine3d/recording_context.h"
#include "tests/engine3d/recording_render_fixture.h"
#include "tests/engine3d/working_engine_log.h"
#include "tests/support/expect_assertion.h"
#include "tests/support/recording_gl/recording_gl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace material_library_test {

using engine_test_support::TRecordingContext;
using Calls = std::vector<std::string>;

// A 4 x 4 picture in one shade of grey: 4 pixels of 3 bytes make the 12 bytes filled in each row.
std::unique_ptr<TBitmap> Picture(uint8_t shade) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(4, 4);
  for (int y = 0; y < 4; ++y) std::fill_n(bitmap->ScanLine(y), 12, shade);
  return bitmap;
}

// Writes its hooks into the GL log, so their order among the GL calls shows.
class TRecordingShader : public TGLShader {
public:
  using TGLShader::TGLShader;
  static const TGLShaderClass& StaticClass() {
    // A local static is built on the first call and shared by all later ones, so the class has one
    // description object with its parent and its constructor function. Its name appears in the
    // message of a shader that has no name of its own.
    static const TGLShaderClass info("TRecordingShader", &TGLShader::StaticClass(),
                                     &TGLShaderClass::Construct<TRecordingShader>);
    return info;
  }
  const TGLShaderClass& ClassType() const override { return StaticClass(); }
  using TGLShader::ReportInitFailure;
  int passes = 1;  // UnApply asks for passes - 1 more passes

protected:
  // Needs a current recording GL and does not check for one, as do apply and unapply. Tests
  // therefore have to apply shaders while the fixture's context is running.
  void DoInitialize(TRenderContextInfo&, TObject*) override { TRecordingGL::Current()->Append("shader init"); }
  void DoFinalize() override {
    // Finalizing may happen with no recording GL current, so this hook checks for one and
    // otherwise writes nothing.
    if (TRecordingGL* gl = TRecordingGL::Current()) gl->Append("shader finalize");
  }
  void DoApply(TRenderContextInfo&, TObject*) override { TRecordingGL::Current()->Append("shader apply"); }
  bool DoUnApply(TRenderContextInfo&) override {
    TRecordingGL::Current()->Append("shader unapply");
    // With passes at 2 the first call leaves 1 and returns true, asking for another pass; the
    // second leaves 0 and returns false. The default of 1 ends after the first call. The counter
    // is not reset, so later calls go on returning false.
    return --passes > 0;
  }
};

// Stands for a scene object that owns a plain material.
class TMaterialOwner : public TGLUpdateAbleObject, public IGLTextureNotifyAble {
public:
  TMaterialOwner() : TGLUpdateAbleObject(nullptr) {}
  // Only counts, without passing the change on. Texture mapping changes have a counter of their
  // own, so a test can tell the two kinds of notification apart.
  void NotifyChange(TObject*) override { ++changes; }
  void NotifyTexMapChange(TObject*) override { ++texMapChanges; }
  int changes = 0, texMapChanges = 0;
};

class MaterialLibraries : public engine_test_support::TRecordedRenderTest {
protected:
  void SetUp() override {
    EngineStartup();
    // The engine log is written into this folder, so without it the setup stops here and the test
    // body does not run.
    ASSERT_TRUE(folder.isValid());
    // Keeps the log that was installed before, so that TearDown can put it back and later tests do
    // not write into a folder that is gone.
    previousLog = engine_test_support::InstallWorkingEngineLog(folder.path());
    StartRecordingContext();
    rci.bufferLighting = true;
    library = std::make_unique<TGLMaterialLibrary>(nullptr);
  }
  void TearDown() override {
    // The library goes first, while the recording context still runs, so that whatever its items
    // release finds a GL. The previous log returns last and the engine log thus covers the whole
    // teardown.
    library.reset();
    StopRecordingContext();
    SetEngineLog(std::move(previousLog));
  }
  Calls Run(const std::function<void()>& call) {
    // Clearing first means the result holds only what this call did. It is returned by value, so
    // it stays valid when a later Run clears the log again.
    gl.ClearLog();
    call();
    return gl.Log();
  }
  static bool Logged(const Calls& calls, const std::string& call) {
    // Matches the whole text of a logged call, arguments included, so a number printed in another
    // way counts as not logged.
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  QString EngineLog() const {
    QFile file(folder.path() + "/engine.log");
    // Reads the file anew on each call. If it cannot be opened the result is empty, and a check
    // for a message then fails.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  TGLLibMaterial* Add(const QString& name) {
    TGLLibMaterial* item = library->Materials().Add();
    // The item has a default name before this. If another item already has the wanted name, it
    // gets a number appended, so callers should not assume that Name() equals the argument.
    item->SetName(name);
    return item;
  }
  // An item with an enabled texture of a 4 x 4 picture.
  TGLLibMaterial* AddTextured(const QString& name, uint8_t shade) {
    return library->AddTextureMaterial(name, Picture(shade).get());
  }

  QTemporaryDir folder;
  std::unique_ptr<TLogSession> previousLog;
  std::unique_ptr<TGLMaterialLibrary> library;
};

TEST_F(MaterialLibraries, NamesAreMadeUniqueAndFoundByHashAndExactName) {
  // Unnamed items get the default name; the first has it bare and the numbering starts at 1 with
  // the second.
  for (int i = 0; i < 3; ++i) library->Materials().Add();
  EXPECT_EQ(library->Materials().Items(0)->Name(), "LibMaterial");
  EXPECT_EQ(library->Materials().Items(1)->Name(), "LibMaterial1");
  EXPECT_EQ(library->Materials().Items(2)->Name(), "LibMaterial2");

  // The expected values follow from starting with the length, then doubling and adding the low
  // byte for each character. "ab": 2 * 2 + 97 = 101, then 101 * 2 + 98 = 300; "ba" gives 102, then
  // 301. U+0161 has the low byte 97, the same as "a", so both give 1 * 2 + 97 = 99.
  struct THash {
    const char16_t* name;
    uint32_t hash;
  } hashes[] = {{u"xy", 369}, {u"ab", 300}, {u"ba", 301}, {u"", 0}, {u"a", 99}, {u"\u0161", 99}};
  for (const THash& h : hashes) EXPECT_EQ(ComputeNameHashKey(QString::fromUtf16(h.name)), h.hash);

  TGLLibMaterial* latin = Add("a");
  TGLLibMaterial* caron = Add(QString::fromUtf16(u"\u0161"));
  // Two different names with one hash: the lookups below succeed only if the full name is compared
  // after the hash has matched.
  EXPECT_EQ(latin->NameHashKey(), caron->NameHashKey());
  EXPECT_EQ(library->LibMaterialByName("a"), latin);
  EXPECT_EQ(library->LibMaterialByName(QString::fromUtf16(u"\u0161")), caron);
  EXPECT_EQ(library->LibMaterialByName("A"), nullptr) << "case matters";

  // A taken name is made unique; the item's own name stays.
  TGLLibMaterial* other = Add("a");
  EXPECT_EQ(other->Name(), "a1");
  // While this flag is set a name is not made unique, so two items called "a" exist for a moment.
  // The flag must be cleared again or later names would be taken as given too.
  library->SetLoading(true);
  other->SetName("a");
  library->SetLoading(false);
  EXPECT_EQ(other->Name(), "a") << "taken as given while loading";
  // The hash follows the new name in loading mode as well; with a stale one a lookup by hash would
  // miss the item.
  EXPECT_EQ(other->NameHashKey(), 99u);
}

TEST_F(MaterialLibraries, ALinkedMaterialAppliesItsLibraryMaterialWithTheTextureMatrix) {
  TGLLibMaterial* item = Add("wood");
  item->Material().FrontProperties().Diffuse().SetColor(0.5f, 0.25f, 0, 1);
  item->SetTextureScale(TVector4f{{{2, 2, 1, 0}}});
  EXPECT_FALSE(item->TextureMatrixIsIdentity());
  EXPECT_FLOAT_EQ(item->TextureMatrix().V[0].V[0], 2);

  TMaterialOwner owner;
  TGLMaterial material(&owner);
  // The library is set while no name is given, which links nothing. The name that follows makes
  // the link, and the owner hears of exactly one mapping change from both steps together.
  material.SetMaterialLibrary(library.get());
  material.SetLibMaterialName("wood");
  EXPECT_TRUE(material.MaterialIsLinkedToLib());
  EXPECT_EQ(material.GetLibMaterial(), item);
  EXPECT_EQ(material.GetActualPrimaryMaterial(), &item->Material());
  EXPECT_EQ(owner.texMapChanges, 1);

  const Calls calls = Run([&] { material.Apply(rci); });
  EXPECT_TRUE(Logged(calls, "glMatrixMode(GL_TEXTURE)"));
  // The scale (2, 2, 1) lands on the diagonal of the matrix and the rest stays as in the identity.
  EXPECT_TRUE(Logged(calls, "glLoadMatrixf((2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1))"));
  EXPECT_TRUE(Logged(calls, "glMaterialfv(GL_FRONT, GL_DIFFUSE, (0.5, 0.25, 0, 1))"))
      << "the library material's colours, not the plain material's";
  EXPECT_FALSE(material.UnApply(rci));

  // A change of the library material reaches the plain material's owner.
  const int before = owner.changes;
  // The change travels from the library item to the materials registered as its users, and from
  // there to the owner of the plain material.
  item->Material().SetBlendingMode(bmAdditive);
  EXPECT_GT(owner.changes, before);
  // The plain material's own blending mode was not touched, so this answer comes through the link.
  EXPECT_TRUE(material.Blended());

  // Offset, scale and rotation build the matrix; the identity again at rest.
  item->SetTextureScale(TVector4f{{{1, 1, 1, 0}}});
  item->SetTextureRotate(90);
  // For 90 degrees the sine is 1 and the cosine 0, so the two off-diagonal elements become 1 and
  // -1. The tolerance allows for rounding in the trigonometry.
  EXPECT_NEAR(item->TextureMatrix().V[0].V[1], 1, 1e-6);
  EXPECT_NEAR(item->TextureMatrix().V[1].V[0], -1, 1e-6);
  item->SetTextureRotate(0);
  // The written scale is a point (w = 1), so the flag stays off; the matrix is the identity.
  EXPECT_EQ(std::memcmp(&item->TextureMatrix(), &IdentityHmgMatrix, sizeof(TMatrix4f)), 0);
  TMatrix4f direct = IdentityHmgMatrix;
  // A matrix given directly marks the item as overridden, and the identity flag is worked out from
  // the values passed: true for the identity here, false once the shift of 0.5 is added below.
  item->SetTextureMatrix(direct);
  EXPECT_TRUE(item->TextureMatrixIsIdentity());
  EXPECT_TRUE(item->TextureOverride());
  direct.V[3].V[0] = 0.5f;
  item->SetTextureMatrix(direct);
  EXPECT_FALSE(item->TextureMatrixIsIdentity());
}

TEST_F(MaterialLibraries, TheSecondTextureGoesToUnitOneAndTheCoordinatorMapsByTheMappingModes) {
  // A texture that is disabled or generates its coordinates needs none from the geometry. If only
  // the second takes them, the mode is mtcmSecond; if both do, mtcmDual; if the second generates
  // its own, mtcmMain, whatever the first does.
  struct TCase {
    const char* name;
    bool ownEnabled;
    TGLTextureMappingMode own, second;
    TMapTexCoordMode mapping;
  } cases[] = {
      {"own disabled, second user", false, tmmUser, tmmUser, mtcmSecond},
      {"own disabled, second generated", false, tmmUser, tmmSphere, mtcmMain},
      {"own generated, second user", true, tmmObjectLinear, tmmUser, mtcmSecond},
      {"own user, second generated", true, tmmUser, tmmEyeLinear, mtcmMain},
      {"own user, second user", true, tmmUser, tmmUser, mtcmDual},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the library so the names "main" and "detail" are free again; otherwise they would
    // get numbers and the second texture would be looked up under the wrong item.
    library->Materials().Clear();
    TGLLibMaterial* main = AddTextured("main", 10);
    TGLLibMaterial* detail = AddTextured("detail", 200);
    main->Material().Texture().SetEnabled(c.ownEnabled);
    main->Material().Texture().SetMappingMode(c.own);
    detail->Material().Texture().SetMappingMode(c.second);
    main->SetTexture2Name("detail");

    const Calls calls = Run([&] { main->Apply(rci); });
    EXPECT_EQ(main->Texture2LibMaterial(), detail);
    // Applying looked the second texture up by name and entered this item among its users, which
    // is how it later learns that the other item has been freed.
    EXPECT_TRUE(std::find(detail->Users().begin(), detail->Users().end(), main) != detail->Users().end());
    EXPECT_TRUE(Logged(calls, "glActiveTexture(GL_TEXTURE1)"));
    EXPECT_EQ(ThreadMultitextureCoordinator()->MapTexCoordMode(), c.mapping);
    main->UnApply(rci);
    // The mapping mode is shared through the coordinator, so UnApply has to return it to the main
    // mode or the next material drawn would inherit it.
    EXPECT_EQ(ThreadMultitextureCoordinator()->MapTexCoordMode(), mtcmMain);
    // Back to unit 0, so that the switch to unit 1 in the next case is a change again.
    context->GLStates().SetActiveTexture(0);
  }

  // A forbidden second unit, or an unknown name, leaves the second texture out.
  library->Materials().Clear();
  TGLLibMaterial* main = AddTextured("main", 10);
  AddTextured("detail", 200);
  main->SetTexture2Name("detail");
  ThreadMultitextureCoordinator()->ForbidSecondTextureUnit();
  EXPECT_FALSE(Logged(Run([&] { main->Apply(rci); }), "glActiveTexture(GL_TEXTURE1)"));
  main->UnApply(rci);
  // The coordinator is not created by this fixture, so the permission has to be given back before
  // going on.
  ThreadMultitextureCoordinator()->AllowSecondTextureUnit();
  main->SetTexture2Name("nothing");
  main->Apply(rci);
  main->UnApply(rci);
  // The name is dropped when applying fails to find it, so the next Apply does not search for it
  // again.
  EXPECT_EQ(main->Texture2Name(), "") << "an unknown second texture's name is dropped";
}

TEST_F(MaterialLibraries, ACycleOfLinksIsRefusedAndTheOldLinkStays) {
  TGLLibMaterial* a = Add("A");
  TGLLibMaterial* b = Add("B");
  TGLLibMaterial* c = Add("C");
  a->Material().SetMaterialLibrary(library.get());
  b->Material().SetMaterialLibrary(library.get());
  a->Material().SetLibMaterialName("B");
  EXPECT_EQ(a->Material().GetLibMaterial(), b);
  b->Material().SetLibMaterialName("C");
  EXPECT_EQ(b->Material().GetLibMaterial(), c);

  // B would link to A, which links to B.
  b->Material().SetLibMaterialName("A");
  // The refused name does not stay either: both the name and the link are still those of C.
  EXPECT_EQ(b->Material().LibMaterialName(), "C");
  EXPECT_EQ(b->Material().GetLibMaterial(), c);
  // The message names the material that was asked for as the target, not B, whose link was
  // refused.
  EXPECT_TRUE(EngineLog().contains("Cyclic reference detected in material \"A\"")) << EngineLog().toStdString();
  // Linking to itself is a cycle too.
  c->Material().SetMaterialLibrary(library.get());
  c->Material().SetLibMaterialName("C");
  EXPECT_FALSE(c->Material().MaterialIsLinkedToLib());

  // Applying the chain ends: A applies B, which applies C.
  c->Material().FrontProperties().Diffuse().SetColor(0, 0, 1, 1);
  // Blue was set on C only, so seeing it after applying A proves that both links were followed.
  EXPECT_TRUE(Logged(Run([&] { a->Apply(rci); }), "glMaterialfv(GL_FRONT, GL_DIFFUSE, (0, 0, 1, 1))"));
  a->UnApply(rci);

  // An unknown name links nothing.
  TGLMaterial plain(nullptr);
  plain.SetMaterialLibrary(library.get());
  plain.SetLibMaterialName("none");
  EXPECT_FALSE(plain.MaterialIsLinkedToLib());
  // The name is kept although it links nothing.
  EXPECT_EQ(plain.LibMaterialName(), "none");
  // The library set later links by the name already given.
  TGLMaterial late(nullptr);
  late.SetLibMaterialName("C");
  EXPECT_FALSE(late.MaterialIsLinkedToLib());
  // Setting the library looks up the stored name, so name and library may be given in either
  // order.
  late.SetMaterialLibrary(library.get());
  EXPECT_EQ(late.GetLibMaterial(), c);
}

TEST_F(MaterialLibraries, FreeingEitherSideOfALinkLeavesNoDanglingUserOrLink) {
  TGLLibMaterial* item = Add("stone");
  TGLLibMaterial* user2 = Add("user");
  user2->SetTexture2Name("stone");
  user2->Apply(rci);  // resolves the second texture: user2 becomes a user
  user2->UnApply(rci);
  auto material = std::make_unique<TGLMaterial>(nullptr);
  material->SetMaterialLibrary(library.get());
  material->SetLibMaterialName("stone");
  // One user is the item that has "stone" as its second texture, the other the plain material
  // linked by name.
  EXPECT_EQ(item->Users().size(), 2u);

  material.reset();
  EXPECT_EQ(item->Users().size(), 1u) << "a freed material leaves its library material";

  TGLMaterial kept(nullptr);
  kept.QuickAssignMaterial(library.get(), item);
  EXPECT_EQ(kept.GetLibMaterial(), item);
  // Deleting the item directly makes its users forget it and takes it out of the collection, as
  // the count further down shows. The material linked to it loses its name and its library along
  // with the link.
  delete item;
  EXPECT_FALSE(kept.MaterialIsLinkedToLib());
  EXPECT_EQ(kept.LibMaterialName(), "");
  EXPECT_EQ(kept.MaterialLibrary(), nullptr);
  EXPECT_EQ(user2->Texture2Name(), "");
  EXPECT_EQ(user2->Texture2LibMaterial(), nullptr);
  // Nothing left points at the freed item.
  EXPECT_FALSE(kept.UnApply(rci));
  // Applying again would reach the freed item if the cached second texture had stayed.
  user2->Apply(rci);
  user2->UnApply(rci);
  EXPECT_EQ(library->Materials().Count(), 1);

  // Freeing the library unlinks every material linked to its items.
  TGLMaterial last(nullptr);
  last.SetMaterialLibrary(library.get());
  last.SetLibMaterialName("user");
  // ... and clears the library of those that name no item of it.
  TGLMaterial unlinked(nullptr);
  unlinked.SetMaterialLibrary(library.get());
  unlinked.SetLibMaterialName("nothing");
  library.reset();
  EXPECT_FALSE(last.MaterialIsLinkedToLib());
  // Has to stop the test on failure: the name set two lines below would be looked up in a library
  // that no longer exists.
  ASSERT_EQ(unlinked.MaterialLibrary(), nullptr);
  EXPECT_EQ(unlinked.LibMaterialName(), "nothing");
  unlinked.SetLibMaterialName("user");
  EXPECT_FALSE(unlinked.MaterialIsLinkedToLib());
}

TEST_F(MaterialLibraries, RegisteringAUserTwiceFailsTheAssertion) {
  TGLLibMaterial* item = Add("x");
  TGLMaterial material(nullptr);
  item->RegisterUser(&material);
  EXPECT_TRUE(item->IsUsed());
  // The failed registration adds nothing: a single UnregisterUser below is enough to make the item
  // unused.
  test_support::ExpectAssertion([&] { item->RegisterUser(&material); }, "Assertion failure");
  // The user was registered by hand and not through a link, so it is removed by hand too, before
  // the local material goes out of scope.
  item->UnregisterUser(&material);
  EXPECT_FALSE(item->IsUsed());
}

TEST_F(MaterialLibraries, DeleteUnusedMaterialsFreesItemsWhoseOnlyUsersWereFreed) {
  TGLLibMaterial* base = Add("base");
  TGLLibMaterial* onTop = Add("onTop");
  TGLLibMaterial* kept = Add("kept");
  Add("alone");
  onTop->SetTexture2Name("base");
  // The name alone does not make "base" used. Applying resolves it and registers the user, and the
  // assertion below makes sure of that.
  onTop->Apply(rci);
  onTop->UnApply(rci);
  ASSERT_TRUE(base->IsUsed());
  TGLMaterial material(nullptr);
  material.QuickAssignMaterial(library.get(), kept);

  library->Materials().DeleteUnusedMaterials();
  // "base" comes first and is still used by "onTop" when a pass from the front reaches it; it
  // loses its only user once "onTop" has gone. Just one item left means that such chains are
  // followed to the end.
  ASSERT_EQ(library->Materials().Count(), 1);
  EXPECT_EQ(library->Materials().Items(0), kept);
  EXPECT_TRUE(material.MaterialIsLinkedToLib());
}

TEST_F(MaterialLibraries, ShaderStylesApplyBeforeAfterOrInsteadOfTheMaterial) {
  // A shader is initialised on its first Apply, just before the apply hook, whatever the style.
  // With ssReplace no diffuse colour is expected, since the material itself is not applied.
  struct TCase {
    TGLShaderStyle style;
    Calls apply, unapply;
  } cases[] = {
      {ssHighLevel,
       {"shader init", "shader apply", "glMaterialfv(GL_FRONT, GL_DIFFUSE, (1, 0, 0, 1))"},
       {"shader unapply"}},
      {ssLowLevel,
       {"glMaterialfv(GL_FRONT, GL_DIFFUSE, (1, 0, 0, 1))", "shader init", "shader apply"},
       {"shader unapply"}},
      {ssReplace, {"shader init", "shader apply"}, {"shader unapply"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.style));
    library->Materials().Clear();
    // Lives for one case only. When it is freed at the end of the loop body it withdraws from the
    // item, which stays in the library until the next Clear.
    TRecordingShader shader(nullptr);
    shader.SetShaderStyle(c.style);
    TGLLibMaterial* item = Add("shaded");
    item->Material().FrontProperties().Diffuse().SetColor(1, 0, 0, 1);
    item->SetShader(&shader);
    // Sets the front diffuse to grey. The case before left it red, and red has to be a change
    // again for its call to appear in the log.
    context->GLStates().SetGLMaterialColors(cmFront, TVector4f{{{0, 0, 0, 1}}}, TVector4f{{{0.2f, 0.2f, 0.2f, 1}}},
                                            TVector4f{{{0.8f, 0.8f, 0.8f, 1}}}, TVector4f{{{0, 0, 0, 1}}}, 0);
    // Keeps only the shader hooks and the front diffuse call, in the order they were logged; rfind
    // with position 0 tests whether the text starts with "shader".
    Calls seen;
    for (const std::string& call : Run([&] { item->Apply(rci); }))
      if (call.rfind("shader", 0) == 0 || call.find("GL_FRONT, GL_DIFFUSE") != std::string::npos)
        seen.push_back(call);
    EXPECT_EQ(seen, c.apply);
    EXPECT_TRUE(shader.ShaderActive());
    // Apply and UnApply must come in pairs: a second Apply in between asserts, and so does
    // disabling the shader while it is active.
    test_support::ExpectAssertion([&] { shader.Apply(rci, item); }, "Unbalanced shader application.");
    test_support::ExpectAssertion([&] { shader.SetEnabled(false); }, "Shader is active.");
    seen.clear();
    for (const std::string& call : Run([&] { EXPECT_FALSE(item->UnApply(rci)); }))
      if (call.rfind("shader", 0) == 0) seen.push_back(call);
    EXPECT_EQ(seen, c.unapply);
    EXPECT_FALSE(shader.ShaderActive());
    // Initialised once per context.
    EXPECT_FALSE(Logged(Run([&] { item->Apply(rci); }), "shader init"));
    // Ends the application made for the check above, so the shader is inactive when it is freed.
    item->UnApply(rci);
  }
}

TEST_F(MaterialLibraries, AShaderAskingForAnotherPassIsAskedAgainAndAFreedShaderLeavesItsUsers) {
  auto shader = std::make_unique<TRecordingShader>(nullptr);
  shader->passes = 2;
  TGLLibMaterial* item = Add("twice");
  item->SetShader(shader.get());
  TGLMaterial material(nullptr);
  material.QuickAssignMaterial(library.get(), item);
  material.Apply(rci);
  // The shader's wish for a second pass has to come back through the library item and the linked
  // material, as the renderer asks only the outermost material.
  EXPECT_TRUE(material.UnApply(rci)) << "another pass";
  EXPECT_FALSE(material.UnApply(rci));
  // A copy made by Assign uses the same shader and leaves it as well.
  TGLLibMaterial* copy = library->Materials().Add();
  // The copy also takes the name, made unique as "twice1", and registers with the shader. Without
  // that registration it would keep a pointer to the shader freed below.
  copy->Assign(item);
  EXPECT_EQ(copy->Name(), "twice1");
  EXPECT_EQ(copy->Shader(), shader.get());
  shader.reset();
  EXPECT_EQ(item->Shader(), nullptr);
  EXPECT_EQ(copy->Shader(), nullptr);
  EXPECT_FALSE(Logged(Run([&] {
                        // The material keeps working without its shader, and no hook of the freed
                        // object is called.
                        material.Apply(rci);
                        material.UnApply(rci);
                      }),
                      "shader apply"));
}

TEST_F(MaterialLibraries, AShaderChangeReachesTheMaterialsUsingItAndInitialisesAgain) {
  TRecordingShader shader(nullptr);
  TGLLibMaterial* item = Add("lit");
  item->SetShader(&shader);
  TMaterialOwner owner;
  TGLMaterial material(&owner);
  material.QuickAssignMaterial(library.get(), item);
  // Applied once so that the shader is initialised; otherwise there would be nothing for the
  // change below to finalize.
  material.Apply(rci);
  material.UnApply(rci);

  const int before = owner.changes;
  Calls calls = Run([&] {
    shader.BeginUpdate();
    shader.NotifyChange(&shader);
    EXPECT_EQ(owner.changes, before) << "held while updating";
    shader.EndUpdate();
  });
  EXPECT_GT(owner.changes, before);
  // The single change is delivered when the update ends, and it finalizes the shader once with no
  // other GL call. The next Apply then initialises it anew.
  EXPECT_EQ(calls, Calls{"shader finalize"});
  EXPECT_TRUE(Logged(Run([&] { material.Apply(rci); }), "shader init")) << "the marker was marked changed";
  material.UnApply(rci);

  // A disabled shader is neither applied nor asked for passes.
  shader.SetEnabled(false);
  calls = Run([&] {
    material.Apply(rci);
    EXPECT_FALSE(material.UnApply(rci));
  });
  EXPECT_FALSE(Logged(calls, "shader apply"));
  EXPECT_FALSE(Logged(calls, "shader unapply"));
  EXPECT_FALSE(shader.ShaderActive());
}

TEST_F(MaterialLibraries, ShaderFailureActionsAndTheNotSupportedMessage) {
  TRecordingShader unnamed(nullptr);
  // Without a name of its own the shader is called by its class name; once a name is set, that one
  // is used.
  EXPECT_EQ(unnamed.NotSupportedMessage(), "Your hardware/driver doesn't support shader \"TRecordingShader\"!");
  TRecordingShader named(nullptr);
  named.SetName("Glow");
  EXPECT_EQ(named.NotSupportedMessage(), "Your hardware/driver doesn't support shader \"Glow\"!");

  // One failure reported under each action. Of the four only two let an exception out: one with
  // the standard message and one with the text that was passed in.
  struct TCase {
    TGLShaderFailedInitAction action;
    const char* raised;  // nullptr: nothing raised
  } cases[] = {
      {fiaSilentDisable, nullptr},
      {fiaRaiseStandardException, "Your hardware/driver doesn't support shader \"Glow\"!"},
      {fiaRaiseHandledException, nullptr},
      {fiaReRaiseException, "no program"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.action));
    named.SetFailedInitAction(c.action);
    try {
      named.ReportInitFailure("no program");
      // Reached only when nothing was raised, so the case must expect nullptr. The other outcome
      // is checked in the catch block.
      EXPECT_EQ(c.raised, nullptr);
    } catch (const EGLShaderException& e) {
      ASSERT_NE(c.raised, nullptr);
      EXPECT_STREQ(e.what(), c.raised);
    }
  }
  EXPECT_TRUE(EngineLog().contains("Your hardware/driver doesn't support shader \"Glow\"!"))
      << "the handled exception is logged";
  named.SetFailedInitAction(fiaReRaiseException);
  try {
    // An empty text leaves nothing to raise again, so the standard message takes its place.
    named.ReportInitFailure("");
    ADD_FAILURE() << "nothing raised";
  } catch (const EGLShaderException& e) {
    EXPECT_STREQ(e.what(), "Your hardware/driver doesn't support shader \"Glow\"!");
  }
}

TEST_F(MaterialLibraries, TextureByNameAndItsErrors) {
  TGLLibMaterial* item = AddTextured("grass", 50);
  EXPECT_EQ(library->TextureByName("grass"), &item->Material().Texture());
  // An empty name means no texture and gives null without raising, unlike an unknown one.
  EXPECT_EQ(library->TextureByName(""), nullptr);
  // The free function takes the library as a parameter and raises an error of its own when there
  // is none, and another when the name is not found.
  struct TCase {
    const TGLMaterialLibrary* lib;
    const char* name;
    const char* text;
  } cases[] = {
      {nullptr, "grass", "Error: Material Library not defined!"},
      {library.get(), "sand", "Error: Material \"sand\" not found in current Material Library!"},
  };
  for (const TCase& c : cases) {
    try {
      TextureByName(c.lib, c.name);
      ADD_FAILURE() << "nothing raised for " << c.name;
    } catch (const ETexture& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // Looking up a material in no library gives null, where looking up a texture raises.
  EXPECT_EQ(LibMaterialByName(nullptr, "grass"), nullptr);
  EXPECT_EQ(library->GetNameOfTexture(&item->Material().Texture()), "grass");
  EXPECT_EQ(library->GetNameOfLibMaterial(item), "grass");
  EXPECT_EQ(library->GetNameOfLibMaterial(nullptr), "");
  EXPECT_EQ(library->Materials().GetMaterialIndex(&item->Material()), 0);
  TGLTexture stranger(nullptr);
  // A texture that belongs to none of the library's items has the index -1.
  EXPECT_EQ(library->Materials().GetTextureIndex(&stranger), -1);

  // The texture settings of a texture material.
  const TGLTexture& texture = item->Material().Texture();
  EXPECT_EQ(texture.MinFilter(), miLinearMipmapLinear);
  EXPECT_EQ(texture.MagFilter(), maLinear);
  EXPECT_EQ(texture.TextureMode(), tmModulate);
  EXPECT_TRUE(texture.Enabled());
  // Only the file name is stored here; the test makes no such file. "grass" is taken, so the new
  // item becomes "grass1".
  TGLLibMaterial* byFile = library->AddTextureMaterial("grass", "leaf.bmp", false);
  EXPECT_EQ(byFile->Name(), "grass1");
  // Must hold before the cast below, which does not check the class.
  ASSERT_EQ(byFile->Material().Texture().ImageClassName(), "TGLPicFileImage");
  EXPECT_EQ(static_cast<TGLPicFileImage*>(byFile->Material().Texture().Image())->PictureFileName(), "leaf.bmp");
}

TEST_F(MaterialLibraries, TexturePathsAreSplitTrimmedAndSearchedInOrder) {
  QTemporaryDir first, second;
  // The middle entry is a single blank and is dropped, the blank after the last path is trimmed,
  // and each path left gets a closing slash, which leaves two entries.
  library->SetTexturePaths(first.path() + "; ;" + second.path() + " ");
  ASSERT_EQ(library->TexturePathList().size(), 2);
  EXPECT_EQ(library->TexturePathList()[0], first.path() + "/");
  EXPECT_EQ(library->TexturePathList()[1], second.path() + "/");

  QFile file(second.path() + "/bark.bmp");
  // Opening the file creates it empty, which is enough: the search only asks whether it exists.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  TGLLibMaterial* item = Add("tree");
  QString asked;
  library->OnTextureNeeded = [&](TObject*, QString& name) { asked = name; };
  QString name = "bark.bmp";
  item->Material().Texture().OnTextureNeeded(nullptr, name);
  EXPECT_EQ(asked, "bark.bmp") << "the library's own handler runs first";
  // The first folder has no such file, so the search goes on to the second and writes the full
  // path into the name.
  EXPECT_EQ(name, second.path() + "/bark.bmp");
  name = "missing.bmp";
  item->Material().Texture().OnTextureNeeded(nullptr, name);
  // When no folder has the file, the name comes back unchanged.
  EXPECT_EQ(name, "missing.bmp");

  library->SetTexturePaths("");
  EXPECT_TRUE(library->TexturePathList().isEmpty());
}

TEST_F(MaterialLibraries, ApplyMaterialRemembersTheItemAndFreeingWhileAppliedFails) {
  Add("one");
  EXPECT_FALSE(library->ApplyMaterial("none", rci));
  // Nothing was applied, because the name was unknown, so there is nothing to undo and no further
  // pass.
  EXPECT_FALSE(library->UnApplyMaterial(rci));
  EXPECT_TRUE(library->ApplyMaterial("one", rci));
  // Takes the library out of the smart pointer so that Free can be called on it directly. The
  // assertion stops the freeing while "one" is still applied, so the object lives on and is handed
  // back for UnApplyMaterial and TearDown.
  auto* raw = library.release();
  test_support::ExpectAssertion([&] { raw->Free(); }, "Unbalanced material application");
  library.reset(raw);
  EXPECT_FALSE(library->UnApplyMaterial(rci));
  // The remembered item is cleared once the last pass is done, and the library can be freed again.
  EXPECT_EQ(library->LastAppliedMaterial(), nullptr);
}

}  // namespace material_library_test
