// The multitexture coordinator against a context whose table records: the GL
// calls each mode makes for coordinates, generation, arrays and enables, when
// the entries are re-pointed, the update and state stack rules, the checks of
// programming errors and the per-thread accessor.

#include "engine3d/base/multitexture_coordinator.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/assertions.h"
#include "tests/support/recording_gl/recording_gl.h"
#include "tests/engine3d/recording_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace multitexture_coordinator_test {

using Calls = std::vector<std::string>;


using engine_test_support::TRecordingContext;

// These tests call the coordinator and compare the GL calls that reach the recorder, written as
// text, with the expected list. The fixture starts the engine, makes a recording context current
// and takes the thread's coordinator from it; a test then picks a mode and Run captures what one
// use of an entry sends. The active texture unit kept in the context's state cache decides whether
// a glActiveTexture appears, so tests that compare such calls set it first. Modes, updates and
// pushed states belong to one coordinator, and each fixture test gets a new context with its own.
std::unique_ptr<TRecordingContext> MakeContext() {
  // The manager is given the class to create and hands back a more general pointer; the cast is
  // valid because that class is TRecordingContext. The unique_ptr then owns the context.
  std::unique_ptr<TRecordingContext> context(static_cast<TRecordingContext*>(
      GLContextManager()->CreateContext(&TRecordingContext::StaticClass())));
  // Set before CreateContext, so that the flag already holds while the context is being made.
  context->SharesLists = false;
  context->CreateContext(nullptr);
  return context;
}

class MultitextureCoordinator : public ::testing::Test {
protected:
  void SetUp() override {
    EngineStartup();
    // Set before the context exists, so a query made during its creation finds the value. The
    // highest unit used in these tests is 7, which fits in 8.
    gl.SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS, {8});
    context = MakeContext();
    // The accessor below needs a context current on this thread; without one it throws.
    context->Activate();
    xgl = ThreadMultitextureCoordinator();
    // A fatal failure in SetUp skips the test body, so no test uses a null xgl.
    ASSERT_NE(xgl, nullptr);
    // Drops the calls made while the context was set up and activated.
    gl.ClearLog();
  }
  void TearDown() override {
    // The accessor test ends with this context already deactivated, so it is only deactivated if
    // it is still the current one.
    if (ThreadCurrentContext() == context.get()) context->Deactivate();
  }
  // The calls one use of each kind of entry makes, the log cleared before.
  Calls Run(const std::function<void()>& call) {
    gl.ClearLog();
    call();
    return gl.Log();
  }

  // Declared before the context and so destroyed after it: calls made while the context is freed
  // still find the recorder.
  TRecordingGL gl;
  std::unique_ptr<TRecordingContext> context;
  // Borrowed from the context, which must outlive its use.
  TGLMultitextureCoordinator* xgl = nullptr;
};

// One mode and the calls expected from four kinds of entry. An empty list means that the entry
// must send nothing.
struct TModeCase {
  const char* name;
  std::function<void(TGLMultitextureCoordinator&)> select;
  Calls texCoord, texGen, pointer, enable;
};

TEST_F(MultitextureCoordinator, EachModeSendsItsTablesCalls) {
  // Texture generation and enables go through the state cache, which leaves out a glActiveTexture
  // for the unit already active. The client unit for arrays is sent outright, which is why the
  // arbitrary mode names GL_TEXTURE0 there. Second and dual put the client unit back to 0
  // afterwards; arbitrary leaves it on its last unit. The mask 5 is binary 101, units 0 and 2.
  const TModeCase cases[] = {
      {"null", [](TGLMultitextureCoordinator& c) { c.MapTexCoordToNull(); }, {}, {}, {}, {}},
      {"main",
       [](TGLMultitextureCoordinator& c) { c.MapTexCoordToMain(); },
       {"glTexCoord2f(0.5, 0.25)"},
       {"glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)"},
       {"glTexCoordPointer(2, GL_FLOAT, 0, null)"},
       {"glEnable(GL_TEXTURE_GEN_S)"}},
      {"second",
       [](TGLMultitextureCoordinator& c) { c.MapTexCoordToSecond(); },
       {"glMultiTexCoord2f(GL_TEXTURE1, 0.5, 0.25)"},
       {"glActiveTexture(GL_TEXTURE1)", "glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)"},
       {"glClientActiveTexture(GL_TEXTURE1)", "glTexCoordPointer(2, GL_FLOAT, 0, null)",
        "glClientActiveTexture(GL_TEXTURE0)"},
       {"glActiveTexture(GL_TEXTURE1)", "glEnable(GL_TEXTURE_GEN_S)"}},
      {"dual",
       [](TGLMultitextureCoordinator& c) { c.MapTexCoordToDual(); },
       {"glTexCoord2f(0.5, 0.25)", "glMultiTexCoord2f(GL_TEXTURE1, 0.5, 0.25)"},
       {"glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)", "glActiveTexture(GL_TEXTURE1)",
        "glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)"},
       {"glTexCoordPointer(2, GL_FLOAT, 0, null)", "glClientActiveTexture(GL_TEXTURE1)",
        "glTexCoordPointer(2, GL_FLOAT, 0, null)", "glClientActiveTexture(GL_TEXTURE0)"},
       {"glEnable(GL_TEXTURE_GEN_S)", "glActiveTexture(GL_TEXTURE1)", "glEnable(GL_TEXTURE_GEN_S)"}},
      {"arbitrary 0 and 2",
       [](TGLMultitextureCoordinator& c) { c.MapTexCoordToArbitrary(5u); },
       {"glMultiTexCoord2f(GL_TEXTURE0, 0.5, 0.25)", "glMultiTexCoord2f(GL_TEXTURE2, 0.5, 0.25)"},
       {"glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)", "glActiveTexture(GL_TEXTURE2)",
        "glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)"},
       {"glClientActiveTexture(GL_TEXTURE0)", "glTexCoordPointer(2, GL_FLOAT, 0, null)",
        "glClientActiveTexture(GL_TEXTURE2)", "glTexCoordPointer(2, GL_FLOAT, 0, null)"},
       {"glEnable(GL_TEXTURE_GEN_S)", "glActiveTexture(GL_TEXTURE2)", "glEnable(GL_TEXTURE_GEN_S)"}},
  };
  for (const TModeCase& mode : cases) {
    SCOPED_TRACE(mode.name);
    // The mode before may have left unit 1 or 2 active.
    context->GLStates().SetActiveTexture(0);
    mode.select(*xgl);
    EXPECT_EQ(Run([&] { xgl->TexCoord2f(0.5f, 0.25f); }), mode.texCoord);
    // Each TexGen and Enable case starts from unit 0 (so unit 0 is not sent again).
    context->GLStates().SetActiveTexture(0);
    EXPECT_EQ(Run([&] { xgl->TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); }), mode.texGen);
    // No reset is needed before this one, as arrays use the client unit and not the active unit in
    // the cache.
    EXPECT_EQ(Run([&] { xgl->TexCoordPointer(2, GL_FLOAT, 0, nullptr); }), mode.pointer);
    // TexGeni has just left its last unit active; without this reset the second mode would send no
    // glActiveTexture and its expected list would not match.
    context->GLStates().SetActiveTexture(0);
    EXPECT_EQ(Run([&] { xgl->Enable(GL_TEXTURE_GEN_S); }), mode.enable);
  }
}

TEST_F(MultitextureCoordinator, SecondAndDualLeaveUnitOneActiveAndAnUnchangedUnitSendsNothing) {
  for (const bool dual : {false, true}) {
    SCOPED_TRACE(dual ? "dual" : "second");
    context->GLStates().SetActiveTexture(0);
    if (dual) xgl->MapTexCoordToDual();
    else xgl->MapTexCoordToSecond();
    xgl->TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    // Neither mode goes back to unit 0 after the call, so code that follows must select the unit
    // it needs.
    EXPECT_EQ(context->GLStates().ActiveTexture(), 1);
    // Checked for second only: dual starts again at unit 0 on its next call and so has to switch
    // units.
    if (!dual) {
      EXPECT_EQ(Run([&] { xgl->TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR); }),
                (Calls{"glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR)"}));
      EXPECT_EQ(Run([&] { xgl->Disable(GL_TEXTURE_GEN_T); }), (Calls{"glDisable(GL_TEXTURE_GEN_T)"}));
    }
  }
}

TEST_F(MultitextureCoordinator, VectorAndGenerationVariantsRouteTheirValues) {
  // Four values for the vector entries, which must read only their own count: TexCoord2fv logs (1,
  // 2).
  const GLfloat st[] = {1, 2, 3, 4};
  const GLfloat plane[] = {1, 0, 0, 0.5f};
  const GLint mode[] = {GL_REFLECTION_MAP};
  xgl->MapTexCoordToSecond();
  // With unit 1 already active the generation calls below are expected without a glActiveTexture.
  context->GLStates().SetActiveTexture(1);
  EXPECT_EQ(Run([&] {
              xgl->TexCoord2fv(st);
              xgl->TexCoord3f(1, 2, 3);
              xgl->TexCoord3fv(st);
              xgl->TexCoord4f(1, 2, 3, 4);
              xgl->TexCoord4fv(st);
              // The mode travels as a float here, so the log shows the number 9217 and not the
              // name.
              xgl->TexGenf(GL_S, GL_TEXTURE_GEN_MODE, GLfloat(GL_OBJECT_LINEAR));
              xgl->TexGenfv(GL_S, GL_OBJECT_PLANE, plane);
              xgl->TexGeniv(GL_R, GL_TEXTURE_GEN_MODE, mode);
              // The client unit returns to 0 after each of these two calls, so the second has to
              // select unit 1 again.
              xgl->EnableClientState(GL_TEXTURE_COORD_ARRAY);
              xgl->DisableClientState(GL_TEXTURE_COORD_ARRAY);
            }),
            (Calls{"glMultiTexCoord2fv(GL_TEXTURE1, (1, 2))", "glMultiTexCoord3f(GL_TEXTURE1, 1, 2, 3)",
                   "glMultiTexCoord3fv(GL_TEXTURE1, (1, 2, 3))", "glMultiTexCoord4f(GL_TEXTURE1, 1, 2, 3, 4)",
                   "glMultiTexCoord4fv(GL_TEXTURE1, (1, 2, 3, 4))", "glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, 9217)",
                   "glTexGenfv(GL_S, GL_OBJECT_PLANE, (1, 0, 0, 0.5))",
                   "glTexGeniv(GL_R, GL_TEXTURE_GEN_MODE, (GL_REFLECTION_MAP))",
                   "glClientActiveTexture(GL_TEXTURE1)", "glEnableClientState(GL_TEXTURE_COORD_ARRAY)",
                   "glClientActiveTexture(GL_TEXTURE0)", "glClientActiveTexture(GL_TEXTURE1)",
                   "glDisableClientState(GL_TEXTURE_COORD_ARRAY)", "glClientActiveTexture(GL_TEXTURE0)"}));
}

// Re-pointing is seen through the main mode: its entries are the table's
// functions taken when the mode is set, so after the table's entry is
// rebound only a re-point reaches the new function.
int gReboundCalls = 0;
// Counts and logs nothing, so a call that arrives here shows as an empty log and a higher count.
void ReboundTexCoord2f(GLfloat, GLfloat) { ++gReboundCalls; }

TEST_F(MultitextureCoordinator, TheModeInEffectAndAnUpdateEndingInItRePointNothing) {
  xgl->MapTexCoordToMain();
  // The main mode already holds the former function, so this new binding is not seen until the
  // mode's entries are taken again.
  context->GL().TexCoord2f.Bind(&ReboundTexCoord2f);
  // The counter is global and would carry over if the test were repeated in one process.
  gReboundCalls = 0;

  xgl->MapTexCoordToMain();
  // Inside the update the switch to second is only recorded. At the end the request is main again,
  // equal to the mode in effect, so nothing is re-pointed.
  xgl->BeginUpdate();
  xgl->MapTexCoordToSecond();
  xgl->MapTexCoordToMain();
  xgl->EndUpdate();
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmMain);
  // The call is logged, so the function taken before the rebinding is still in use.
  EXPECT_EQ(Run([&] { xgl->TexCoord2f(1, 2); }), (Calls{"glTexCoord2f(1, 2)"}));
  EXPECT_EQ(gReboundCalls, 0);

  // A real change re-points: null, then main again takes the rebound function.
  xgl->MapTexCoordToNull();
  xgl->MapTexCoordToMain();
  // The empty log and the count of 1 together show that the rebound function was reached.
  EXPECT_EQ(Run([&] { xgl->TexCoord2f(1, 2); }), Calls{});
  EXPECT_EQ(gReboundCalls, 1);
}

TEST_F(MultitextureCoordinator, UpdatesKeepTheLastRequestAndApplyItAtTheEnd) {
  xgl->MapTexCoordToMain();
  xgl->BeginUpdate();
  // Updates nest, and only the outermost EndUpdate applies the request.
  xgl->BeginUpdate();
  xgl->MapTexCoordToDual();
  // During an update the mode in effect and the requested one differ: the mode still reads main,
  // while the bit mask already answers for dual, units 0 and 1.
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmMain);
  EXPECT_EQ(xgl->GetBitWiseMapping(), 3u) << "the recorded mode while updating";
  xgl->MapTexCoordToSecond();
  xgl->EndUpdate();
  // The inner EndUpdate leaves one update open, so main stays in effect.
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmMain);
  xgl->EndUpdate();
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmSecond);

  xgl->BeginUpdate();
  // A list keeps the caller's order: unit 3 is sent before unit 0. A mask is turned into units in
  // rising order.
  xgl->MapTexCoordToArbitrary(std::vector<GLuint>{GL_TEXTURE3, GL_TEXTURE0});
  xgl->EndUpdate();
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmArbitrary);
  EXPECT_EQ(xgl->ComplexMapping(), (std::vector<GLuint>{GL_TEXTURE3, GL_TEXTURE0}));
  EXPECT_EQ(Run([&] { xgl->TexCoord2f(0, 1); }),
            (Calls{"glMultiTexCoord2f(GL_TEXTURE3, 0, 1)", "glMultiTexCoord2f(GL_TEXTURE0, 0, 1)"}));
}

TEST_F(MultitextureCoordinator, ForbiddenSecondUnitFallsBackAndIsLeftOutOfLists) {
  xgl->MapTexCoordToMain();
  xgl->ForbidSecondTextureUnit();
  EXPECT_TRUE(xgl->SecondTextureUnitForbidden());
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmMain) << "forbidding changes no mode";
  xgl->MapTexCoordToSecond();
  // Second has no other unit to fall back on and becomes null, while dual keeps unit 0 and becomes
  // main.
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmNull);
  xgl->MapTexCoordToDual();
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmMain);
  // The mask 3 names units 0 and 1; unit 1 is dropped, which leaves the mask 1.
  xgl->MapTexCoordToArbitrary(3u);
  EXPECT_EQ(xgl->ComplexMapping(), std::vector<GLuint>{GL_TEXTURE0});
  EXPECT_EQ(xgl->GetBitWiseMapping(), 1u);
  // The mode is still arbitrary though only unit 0 is left, so the call is glMultiTexCoord2f and
  // not glTexCoord2f.
  EXPECT_EQ(Run([&] { xgl->TexCoord2f(1, 1); }), (Calls{"glMultiTexCoord2f(GL_TEXTURE0, 1, 1)"}));
  xgl->AllowSecondTextureUnit();
  xgl->MapTexCoordToDual();
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmDual);
}

TEST_F(MultitextureCoordinator, BitWiseMappingOfEachModeAndTheAddedUnits) {
  xgl->MapTexCoordToMain();
  EXPECT_EQ(xgl->GetBitWiseMapping(), 1u);
  xgl->MapTexCoordToSecond();
  EXPECT_EQ(xgl->GetBitWiseMapping(), 2u);
  xgl->MapTexCoordToDual();
  EXPECT_EQ(xgl->GetBitWiseMapping(), 3u);
  // 0x84 is 128 + 4, units 7 and 2. They join units 0 and 1 of the dual mode, which turns it into
  // the arbitrary mode with the mask 0x84 + 3 = 0x87.
  xgl->MapTexCoordToArbitraryAdd(0x84u);
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmArbitrary);
  EXPECT_EQ(xgl->ComplexMapping(), (std::vector<GLuint>{GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE7}));
  EXPECT_EQ(xgl->GetBitWiseMapping(), 0x87u);
  // An empty mask is accepted. It does not become the null mode, where asking for the bit mask
  // fails an assertion: here the answer is 0, and an enable reaches no unit.
  xgl->MapTexCoordToArbitrary(0u);
  EXPECT_EQ(xgl->GetBitWiseMapping(), 0u);
  EXPECT_EQ(Run([&] { xgl->Enable(GL_TEXTURE_2D); }), Calls{});
}

TEST_F(MultitextureCoordinator, PopStateRestoresThePushedMode) {
  // The mask 6 is units 1 and 2. The last pop must bring back this list as well as the mode.
  xgl->MapTexCoordToArbitrary(6u);
  xgl->PushState();
  xgl->MapTexCoordToMain();
  xgl->PushState();
  xgl->MapTexCoordToNull();
  // States come back last in, first out: main here, then the arbitrary units.
  xgl->PopState();
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmMain);
  xgl->PopState();
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmArbitrary);
  EXPECT_EQ(xgl->GetBitWiseMapping(), 6u);
}

TEST_F(MultitextureCoordinator, ProgrammingErrorsFailTheAssertion) {
  using TCall = std::function<void(TGLMultitextureCoordinator&)>;
  const std::pair<const char*, TCall> errors[] = {
      {"pop of an empty stack", [](TGLMultitextureCoordinator& c) { c.PopState(); }},
      {"push while updating", [](TGLMultitextureCoordinator& c) { c.BeginUpdate(); c.PushState(); }},
      {"pop while updating",
       [](TGLMultitextureCoordinator& c) {
         // Pushed before the update starts, so that the stack is not empty and only the open
         // update can make the pop fail.
         c.PushState();
         c.BeginUpdate();
         c.PopState();
       }},
      {"applying the undefined mode", [](TGLMultitextureCoordinator& c) { c.SetMapTexCoordMode(mtcmUndefined); }},
      {"bit-wise mapping in the null mode", [](TGLMultitextureCoordinator& c) { (void)c.GetBitWiseMapping(); }},
  };
  for (const auto& [name, call] : errors) {
    SCOPED_TRACE(name);
    // A new coordinator for each case, since a call may leave an update open or a state pushed. It
    // also starts in the null mode, which the last case relies on.
    TGLMultitextureCoordinator fresh(context.get());
    EXPECT_THROW(call(fresh), EAssertionFailed);
  }
}

TEST_F(MultitextureCoordinator, UnitsBeyondTheMainOneNeedMultitexturing) {
  // Switched off after activation, so the coordinator has to look at the flag when a mode is
  // requested.
  context->GL().ARB_multitexture = false;
  xgl->MapTexCoordToMain();
  EXPECT_THROW(xgl->MapTexCoordToSecond(), EAssertionFailed);
  EXPECT_THROW(xgl->MapTexCoordToDual(), EAssertionFailed);
  EXPECT_THROW(xgl->MapTexCoordToArbitrary(5u), EAssertionFailed);
  // The refused requests must throw before they change anything: main is still in effect and its
  // entry still works.
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmMain);
  EXPECT_EQ(Run([&] { xgl->TexCoord2f(1, 0); }), (Calls{"glTexCoord2f(1, 0)"}));
}

TEST_F(MultitextureCoordinator, TheAccessorAnswersEachThreadsContextAndAbortsWithoutOne) {
  EXPECT_EQ(ThreadMultitextureCoordinator(), context->MultitextureCoordinator());
  EXPECT_EQ(xgl->Owner(), context.get());
  EXPECT_EQ(xgl->MapTexCoordMode(), mtcmNull) << "a new coordinator maps to no unit";

  // Created on this thread but not made current here, so the accessor goes on answering for the
  // fixture's context.
  auto other = MakeContext();
  TAbstractMultitextureCoordinator* seenThere = nullptr;
  std::thread thread([&] {
    // The calls made on the second thread get a recorder of their own.
    TRecordingGL threadGL;
    other->Activate();
    seenThere = ThreadMultitextureCoordinator();
    // Released before the thread ends, so that this context can be activated on the main thread
    // further down.
    other->Deactivate();
  });
  // The join comes before seenThere is read, so the two threads never touch it at the same time.
  thread.join();
  EXPECT_EQ(seenThere, other->MultitextureCoordinator());
  EXPECT_NE(seenThere, xgl);
  EXPECT_EQ(ThreadMultitextureCoordinator(), xgl) << "this thread still answers its own context's";

  // The cache follows the context made current on the thread.
  context->Deactivate();
  // Without a current context the accessor throws rather than return null or the answer it gave
  // last.
  EXPECT_THROW(ThreadMultitextureCoordinator(), EAbort);
  other->Activate();
  EXPECT_EQ(ThreadMultitextureCoordinator(), other->MultitextureCoordinator());
  other->Deactivate();

  // A context freed and another made in its place is never answered from the cache.
  other.reset();
  // The new context may be given the address of the freed one, so a cache that compared addresses
  // alone could return a dangling coordinator.
  auto third = MakeContext();
  third->Activate();
  EXPECT_EQ(ThreadMultitextureCoordinator(), third->MultitextureCoordinator());
  third->Deactivate();
}

TEST(MultitextureUnit, StartupStepFourteenInstallsTheCoordinatorClass) {
  EngineStartup();
  const QStringList trace = EngineStartupTrace();
  // The last match is taken because the trace may also hold steps of an earlier start in the same
  // process.
  const qsizetype coordinates = trace.lastIndexOf(QStringLiteral("13 coordinates"));
  // A missing step gives -1, and the next check would then look at the first entry.
  ASSERT_GE(coordinates, 0);
  // value() returns an empty string past the end of the list, so a missing step fails the
  // comparison instead of reading out of range.
  EXPECT_EQ(trace.value(coordinates + 1), QStringLiteral("14 multitexture"));
  ASSERT_NE(MultitextureCoordinatorClass(), nullptr);
  // Compared by address: it must be the very class object, not merely one like it.
  EXPECT_EQ(MultitextureCoordinatorClass(), &TGLMultitextureCoordinator::StaticClass());
}

}  // namespace multitexture_coordinator_test
