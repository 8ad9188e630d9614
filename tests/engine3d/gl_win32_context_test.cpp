// The platform context on a scripted EGL display: the format ladder, the
// creation paths and their messages, clean-up after forced failures, the
// attribute-list helpers and the swap interval.

#include "engine3d/cross_platform.h"
#include "engine3d/engine_units.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/stage_log.h"
#include "tests/support/fake_egl/fake_egl.h"
#include "tests/support/recording_gl/recording_gl.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace gl_win32_context_test {

// A platform context whose GL table records (no real GL behind the fake
// display) and reports the version the test sets.
class TFakeDisplayContext : public TGLWin32Context {
public:
  // The pair is read when InitializeGLTable runs, so a test must set it before creating the
  // context. The default of 2.1 leaves all four VERSION_3_x flags false.
  int VersionMajor = 2;
  int VersionMinor = 1;

  using TGLWin32Context::AppendIntAttrib;
  // Exposes the bool that DoShareLists returns, so a test can ask whether two contexts share as
  // well as compare their share groups.
  bool ShareAnswer(TGLContext* other) { return DoShareLists(other); }
  using TGLWin32Context::ChooseFormatByAttribs;
  using TGLWin32Context::RemoveIntAttrib;
  using TGLWin32Context::ResetIntAttribs;
  using TGLWin32Context::SetIntAttrib;

protected:
  // Puts recording entry points in the table, then derives the version flags from the two fields.
  // The flags are written after the binding, so they hold whatever the binding leaves there.
  void InitializeGLTable() override {
    BindRecordingTable(GL());
    // Folds the version into one number, which makes the flags cumulative: 3.1 becomes 31 and sets
    // VERSION_3_0 and VERSION_3_1 only. This relies on a minor version below 10.
    const int version = VersionMajor * 10 + VersionMinor;
    GL().VERSION_3_0 = version >= 30;
    GL().VERSION_3_1 = version >= 31;
    GL().VERSION_3_2 = version >= 32;
    GL().VERSION_3_3 = version >= 33;
  }
};

// The display's own configuration (RGBA 8, depth 24, stencil 8) comes first,
// then the test's.
class FakeDisplayContexts : public ::testing::Test {
protected:
  // The shutdown before the startup gives each test freshly started engine state, whatever ran
  // earlier in the same process.
  void SetUp() override {
    EngineShutdown();
    EngineStartup();
    // A fatal failure here also skips the test body, which would otherwise run without a folder
    // for the log.
    ASSERT_TRUE(folder.isValid());
    engine_test_support::InstallWorkingEngineLog(folder.path());
    fake.Configs = {FakeConfig(8, 8, 8, 8, 24, 8)};
  }
  // The contexts go first because each was given the manager of the running engine. The fake
  // display and the recorder are still alive here, since members are destroyed only after
  // TearDown.
  void TearDown() override {
    contexts.clear();
    EngineShutdown();
  }
  // The fixture owns the context. The returned pointer stays good until TearDown, so a test must
  // not delete it.
  TFakeDisplayContext* Make() {
    auto* context = new TFakeDisplayContext();
    context->SetManager(GLContextManager());
    contexts.emplace_back(context);
    return context;
  }
  // Initialises the display and forgets its calls.
  void StartDisplay() {
    // Called for its side effect of bringing the display up. With the log cleared afterwards,
    // CallsOf counts only what the test itself causes.
    EglDisplayInfo();
    fake.ClearLog();
  }
  // Reads the whole file afresh at each call. A log that can't be opened gives an empty string, so
  // the checks for a message fail instead of passing by accident.
  QString Log() const {
    QFile file(folder.path() + "/engine.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // The attributes of the last eglCreateContext.
  TFakeEglCall LastContextRequest() const {
    // If a creation asks more than once, the final request is the one judged. With no request at
    // all the result is an empty call, which avoids back() on an empty list.
    const auto calls = fake.CallsOf("eglCreateContext");
    return calls.empty() ? TFakeEglCall{} : calls.back();
  }

  // Members are destroyed in reverse order, so contexts left over would still go before the
  // folder, the fake display and the recording table.
  TRecordingGL recorder;
  TFakeEgl fake;
  QTemporaryDir folder;
  std::vector<std::unique_ptr<TGLContext>> contexts;
};

// The list is flat: key, value, key, value, closed by a single 0. Each helper has to keep that
// terminator last, so appending (10, 1) to {0} gives {10, 1, 0}.
TEST_F(FakeDisplayContexts, ListHelpersKeepRepeatedKeysAndActOnTheFirst) {
  TFakeDisplayContext* context = Make();
  EXPECT_EQ(context->IntAttribs(), std::vector<int32_t>({0})) << "a new context holds the terminator";
  context->AppendIntAttrib(10, 1);
  context->AppendIntAttrib(20, 2);
  context->AppendIntAttrib(10, 3);
  EXPECT_EQ(context->IntAttribs(), std::vector<int32_t>({10, 1, 20, 2, 10, 3, 0})) << "append never merges";
  context->SetIntAttrib(10, 9);
  EXPECT_EQ(context->IntAttribs(), std::vector<int32_t>({10, 9, 20, 2, 10, 3, 0})) << "set changes the first pair";
  context->SetIntAttrib(30, 4);
  EXPECT_EQ(context->IntAttribs(), std::vector<int32_t>({10, 9, 20, 2, 10, 3, 30, 4, 0})) << "set appends a new key";
  // Only the pair (10, 9) goes. The later (10, 3) stays, so clearing a repeated key takes one call
  // for each pair.
  context->RemoveIntAttrib(10);
  EXPECT_EQ(context->IntAttribs(), std::vector<int32_t>({20, 2, 10, 3, 30, 4, 0})) << "remove takes the first pair";
  context->RemoveIntAttrib(99);
  EXPECT_EQ(context->IntAttribs(), std::vector<int32_t>({20, 2, 10, 3, 30, 4, 0})) << "an absent key changes nothing";
  context->ResetIntAttribs();
  EXPECT_EQ(context->IntAttribs(), std::vector<int32_t>({0}));
}

// EGL treats the depth size as a minimum, so asking for 32 rejects the only configuration, which
// has 24. The second query asks for 24 and finds it.
TEST_F(FakeDisplayContexts, Depth32WithOnly24BitConfigsSucceedsAtTheSecondTry) {
  TFakeDisplayContext* context = Make();
  context->SetDepthBits(32);
  StartDisplay();
  int count = 0;
  std::vector<TEglHandle> formats;
  context->ChooseFormatByAttribs(1, count, formats);
  const auto calls = fake.CallsOf("eglChooseConfig");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Value(egl::DepthSize), 32);
  EXPECT_EQ(calls[1].Value(egl::DepthSize), 24);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(formats.size(), 1u);
}

TEST_F(FakeDisplayContexts, CoverageLevelDropsColourSamplesThenStepsDown) {
  // This becomes configuration 1, with 4 samples. Configuration 0 has none, so it can't satisfy
  // any of the multisampled queries.
  fake.Configs.push_back(FakeConfig(8, 8, 8, 8, 24, 8, 4));
  TFakeDisplayContext* context = Make();
  context->SetAntiAliasing(csa16xHQ);
  context->GL().W_ARB_multisample = true;  // as the display's multisampled configuration makes it
  StartDisplay();
  int count = 0;
  std::vector<TEglHandle> formats;
  context->ChooseFormatByAttribs(1, count, formats);
  std::vector<int32_t> samples;
  for (const TFakeEglCall& call : fake.CallsOf("eglChooseConfig")) samples.push_back(call.Value(egl::Samples));
  // No display has coverage samples: the first EGL query is aa16x's, then
  // one level at a time down to the 4 samples that exist.
  EXPECT_EQ(samples, std::vector<int32_t>({16, 8, 6, 4}));
  // The level reached is written back to the context: csa16xHQ went in, and aa4xHQ is what the
  // display could give.
  EXPECT_EQ(context->AntiAliasing(), aa4xHQ);
  EXPECT_EQ(count, 1);
}

TEST_F(FakeDisplayContexts, NoAntiAliasingTakesTheLastCandidateWhenAllAreMultisampled) {
  // Depth 32 keeps the display's own configuration out of the candidates.
  fake.Configs.push_back(FakeConfig(8, 8, 8, 8, 32, 8, 4));
  // This is configuration 2. Both depth 32 candidates now have sample buffers, so the choice can't
  // be made by looking for one without them.
  fake.Configs.push_back(FakeConfig(8, 8, 8, 8, 32, 8, 2));
  TFakeDisplayContext* context = Make();
  context->SetDepthBits(32);
  context->SetAntiAliasing(aaNone);
  context->CreateContext(nullptr);
  ASSERT_TRUE(context->IsValid());
  EXPECT_EQ(fake.ConfigIndexOf(context->RC().Handle()), 2);

  // Appending keeps the earlier indices, so this one is 3. It is the first depth 32 configuration
  // with no samples and is preferred to the two before it.
  fake.Configs.push_back(FakeConfig(8, 8, 8, 8, 32, 8, 0));
  TFakeDisplayContext* other = Make();
  other->SetDepthBits(32);
  other->SetAntiAliasing(aaDefault);
  other->CreateContext(nullptr);
  EXPECT_EQ(fake.ConfigIndexOf(other->RC().Handle()), 3) << "the first candidate without sample buffers";
}

// DriverName keeps the fake's default here, which the engine takes for a software driver. The
// tests that need a hardware one set "iris".
TEST_F(FakeDisplayContexts, HardwareOnASoftwareDriverFallsBackToTheLegacyPath) {
  TFakeDisplayContext* context = Make();
  context->SetAcceleration(chaHardware);
  // The debug option gives the legacy path something to turn down: it must log the warning and
  // leave the debug attribute out of its request.
  context->SetOptions(TGLRCOptions{rcoDebug});
  context->CreateContext(nullptr);
  ASSERT_TRUE(context->IsValid());
  EXPECT_EQ(context->Acceleration(), chaSoftware);
  const QString log = Log();
  EXPECT_TRUE(log.contains("Unable to create rendering context with hardware acceleration - down to software"));
  EXPECT_TRUE(log.contains("Driver not support creating of debug context")) << "the legacy path's warning";
  const TFakeEglCall request = LastContextRequest();
  EXPECT_FALSE(request.Has(egl::ContextOpenGLDebug));
  EXPECT_EQ(request.Value(egl::ContextOpenGLProfileMask), egl::ContextOpenGLCompatibilityProfileBit);
}

// The table reports the default 2.1, too old for a forward context. EAbort must come after full
// clean-up: no EGL objects remain, the forward flag is off again and matrix loading is enabled,
// the reverse of what a successful forward creation leaves.
TEST_F(FakeDisplayContexts, ForwardRequestOnGL21AbortsSilentlyLeavingNothing) {
  fake.DriverName = "iris";
  TFakeDisplayContext* context = Make();
  context->SetAcceleration(chaHardware);
  context->GLStates().SetForwardContext(true);
  EXPECT_THROW(context->CreateContext(nullptr), EAbort);
  EXPECT_FALSE(context->IsValid());
  EXPECT_EQ(fake.LiveContexts(), 0);
  EXPECT_EQ(fake.LiveSurfaces(), 0);
  EXPECT_FALSE(context->GLStates().ForwardContext());
  EXPECT_TRUE(context->PipelineTransformation().LoadMatricesEnabled());
}

TEST_F(FakeDisplayContexts, ForwardWinsOverES2WithAWarning) {
  fake.DriverName = "iris";
  TFakeDisplayContext* context = Make();
  // Set before CreateContext, because the version flags are worked out while the context is being
  // created. With 2.1 the same request would end in EAbort.
  context->VersionMajor = 3;
  context->VersionMinor = 3;
  context->SetAcceleration(chaHardware);
  context->SetOptions(TGLRCOptions{rcoOGL_ES});
  context->GLStates().SetForwardContext(true);
  context->CreateContext(nullptr);
  ASSERT_TRUE(context->IsValid());
  const TFakeEglCall request = LastContextRequest();
  EXPECT_EQ(request.Value(egl::ContextMajorVersion), 3);
  EXPECT_EQ(request.Value(egl::ContextMinorVersion), 3);
  EXPECT_EQ(request.Value(egl::ContextOpenGLProfileMask), egl::ContextOpenGLCoreProfileBit);
  EXPECT_EQ(request.Value(egl::ContextOpenGLForwardCompatible), 1);
  const QString log = Log();
  EXPECT_TRUE(log.contains("OpenGL ES 2.0 context incompatible with Forward context - flag ignored"));
  EXPECT_TRUE(log.contains("Forward core context seccussfuly created"));
  EXPECT_TRUE(context->GLStates().ForwardContext());
  EXPECT_FALSE(context->PipelineTransformation().LoadMatricesEnabled());
  EXPECT_EQ(fake.FApi, egl::OpenGLApi) << "the thread keeps the desktop API";
}

// The same option as in the forward test, but with no forward request to override it. The profile
// mask must be absent, as EGL defines it for desktop OpenGL contexts only.
TEST_F(FakeDisplayContexts, ES2OnAHardwareDriverAsksForVersion2OnTheESApi) {
  fake.DriverName = "iris";
  TFakeDisplayContext* context = Make();
  context->SetAcceleration(chaHardware);
  context->SetOptions(TGLRCOptions{rcoOGL_ES});
  context->CreateContext(nullptr);
  ASSERT_TRUE(context->IsValid());
  const TFakeEglCall request = LastContextRequest();
  EXPECT_EQ(request.Value(egl::ContextMajorVersion), 2);
  EXPECT_EQ(request.Value(egl::ContextMinorVersion), 0);
  EXPECT_FALSE(request.Has(egl::ContextOpenGLProfileMask));
  EXPECT_TRUE(Log().contains("OpenGL ES 2.0 context seccussfuly created"));
}

TEST_F(FakeDisplayContexts, EveryForcedFailureLeavesNoEglObject) {
  struct TCase {
    const char* Call;
    bool Memory;
  };
  // The eglChooseConfig failure is listed for the memory context only, because a window context
  // survives it. That case follows the loop.
  const TCase cases[] = {{"eglCreateContext", false}, {"eglCreatePbufferSurface", false},
                         {"eglMakeCurrent", false},   {"eglCreateContext", true},
                         {"eglCreatePbufferSurface", true}, {"eglMakeCurrent", true},
                         {"eglChooseConfig", true}};
  TGLOffscreenDevice device(32, 16, okWindow);
  // The display is initialised before any fault is set, so each failure falls in the creation of a
  // context.
  StartDisplay();
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Call) + (c.Memory ? " (memory context)" : " (window context)"));
    fake.Fail(c.Call);
    TFakeDisplayContext* context = Make();
    if (c.Memory)
      EXPECT_ANY_THROW(context->CreateMemoryContext(nullptr, 32, 16, 1));
    else
      EXPECT_ANY_THROW(context->CreateContext(&device));
    // Without this the fault would carry over: a failing eglCreateContext would stop the later
    // cases before they reached the call they are meant to test.
    fake.Heal(c.Call);
    EXPECT_FALSE(context->IsValid());
    EXPECT_EQ(fake.LiveContexts(), 0);
    EXPECT_EQ(fake.LiveSurfaces(), 0);
  }
  EXPECT_EQ(device.Presented, 0);

  // A window context whose every query fails still gets the display's first
  // configuration, the last resort.
  fake.Fail("eglChooseConfig");
  TFakeDisplayContext* context = Make();
  context->CreateContext(&device);
  ASSERT_TRUE(context->IsValid());
  EXPECT_EQ(fake.ConfigIndexOf(context->RC().Handle()), 0);
  // Destroyed explicitly so the live counts can be checked, and while the device still exists: it
  // is a local and goes before TearDown clears the contexts.
  context->DestroyContext();
  EXPECT_EQ(fake.LiveContexts(), 0);
  EXPECT_EQ(fake.LiveSurfaces(), 0);
}

TEST_F(FakeDisplayContexts, MemoryContextOutsideThePbufferLimitsIsRefusedBeforeAnythingIsMade) {
  fake.Configs[0].Attributes[egl::MaxPbufferWidth] = 2048;
  fake.Configs[0].Attributes[egl::MaxPbufferHeight] = 1024;
  StartDisplay();
  // Each size breaks one rule: a zero width or height, a negative width, and one past each limit
  // (2048 + 1 and 1024 + 1).
  const std::pair<int, int> sizes[] = {{0, 16}, {16, 0}, {-4, 16}, {2049, 16}, {16, 1025}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    TFakeDisplayContext* context = Make();
    try {
      context->CreateMemoryContext(nullptr, width, height, 1);
      ADD_FAILURE() << "no exception";
    } catch (const EPBuffer& error) {
      EXPECT_STREQ(error.what(), "Unabled to create pbuffer.");
    }
    // The call log isn't cleared between sizes, so these checks cover every refused size so far,
    // not just the current one.
    EXPECT_TRUE(fake.CallsOf("eglCreateContext").empty());
    EXPECT_TRUE(fake.CallsOf("eglCreatePbufferSurface").empty());
  }
  // The limits are inclusive: exactly 2048 by 1024 is accepted, where one more in either direction
  // was refused.
  TFakeDisplayContext* largest = Make();
  largest->CreateMemoryContext(nullptr, 2048, 1024, 1);
  EXPECT_TRUE(largest->IsValid());
  ASSERT_FALSE(fake.CallsOf("eglCreatePbufferSurface").empty());
  EXPECT_EQ(fake.CallsOf("eglCreatePbufferSurface").back().Value(egl::Width), 2048);
}

TEST_F(FakeDisplayContexts, NoDisplayRaisesTheOperatingSystemError) {
  // StartDisplay isn't called in this test, so the first initialisation is the one that fails. The
  // error code given here comes back by name in the exception's message.
  fake.Fail("eglInitialize", 0x3001);
  EXPECT_FALSE(LoadOpenGLLibraries());
  TFakeDisplayContext* context = Make();
  try {
    context->CreateContext(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EOSError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("OS Error : EGL_NOT_INITIALIZED"));
  }
  // A failed load isn't remembered: once the display works, the next call succeeds within the same
  // engine run.
  fake.Heal("eglInitialize");
  EXPECT_TRUE(LoadOpenGLLibraries());
}

TEST_F(FakeDisplayContexts, VerticalSyncSetsTheIntervalOnlyWhenItChanges) {
  TFakeDisplayContext* context = Make();
  context->CreateContext(nullptr);
  EXPECT_EQ(context->SwapInterval(), 1);
  // Drops the calls made during creation, so that only those from ApplyVerticalSync are counted.
  fake.ClearLog();
  // ApplyVerticalSync is given no context, and eglSwapInterval acts on the current one, so the
  // context has to be active first.
  context->Activate();
  ApplyVerticalSync(vsmSync);
  EXPECT_TRUE(fake.CallsOf("eglSwapInterval").empty()) << "1 since creation";
  ApplyVerticalSync(vsmNoSync);
  // The repeat must not reach EGL, as the interval is already 0. The two calls together leave one
  // entry in the log.
  ApplyVerticalSync(vsmNoSync);
  const auto calls = fake.CallsOf("eglSwapInterval");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Attributes.front(), 0);
  EXPECT_EQ(context->SwapInterval(), 0);
  context->Deactivate();
}

TEST_F(FakeDisplayContexts, AContextThatCannotShareIsMadeAloneWithAWarning) {
  TFakeDisplayContext* first = Make();
  first->CreateContext(nullptr);
  TFakeDisplayContext* second = Make();
  second->ShareLists(first);  // remembered for the creation
  // Switched on after the first context exists, so the refusal meets only the second one's request
  // to share.
  fake.RefuseSharing = true;
  second->CreateContext(nullptr);
  ASSERT_TRUE(second->IsValid());
  EXPECT_TRUE(Log().contains("DoCreateContext - Failed to share contexts"));
  EXPECT_NE(fake.ShareGroup(first->RC().Handle()), fake.ShareGroup(second->RC().Handle()));
  EXPECT_FALSE(second->ShareAnswer(first));

  // The counterpart: the same steps without the refusal put the third context in the first one's
  // group, which shows that the separate groups above come from the refusal.
  fake.RefuseSharing = false;
  TFakeDisplayContext* third = Make();
  third->ShareLists(first);
  third->CreateContext(nullptr);
  EXPECT_EQ(fake.ShareGroup(first->RC().Handle()), fake.ShareGroup(third->RC().Handle()));
  EXPECT_TRUE(third->ShareAnswer(first));
}

// Each channel value is scaled by 255 over its maximum and rounded down. Entry 0x92 holds 2 in
// every channel: red and green give 2 * 255 / 7 = 72, blue gives 2 * 255 / 3 = 170.
TEST(PixelFormatPalette, EntriesSpreadEachChannelOverTheFullRange) {
  const std::vector<TPaletteEntry> palette = CreatePixelFormatPalette(TPixelFormatChannels{});
  ASSERT_EQ(palette.size(), 256u);
  struct TCase {
    uint32_t Index;
    int Red, Green, Blue;
  };
  // 3-3-2: red in bits 0-2, green 3-5, blue 6-7.
  const TCase cases[] = {{0x00, 0, 0, 0},     {0xFF, 255, 255, 255}, {0x07, 255, 0, 0}, {0x38, 0, 255, 0},
                         {0xC0, 0, 0, 255},   {0x01, 36, 0, 0},      {0x08, 0, 36, 0},  {0x40, 0, 0, 85},
                         {0x92, 72, 72, 170}};
  for (const TCase& c : cases) {
    const TPaletteEntry& e = palette[c.Index];
    EXPECT_EQ(std::vector<int>({e.peRed, e.peGreen, e.peBlue, e.peFlags}), std::vector<int>({c.Red, c.Green, c.Blue, 0}))
        << "entry " << c.Index;
  }
  TPixelFormatChannels gray;
  gray.ColorBits = 4;
  // With no bits in any channel the maximum is 0, so the scaling must not divide by it. Every
  // entry comes out black.
  gray.RedBits = gray.GreenBits = gray.BlueBits = 0;
  for (const TPaletteEntry& e : CreatePixelFormatPalette(gray)) EXPECT_EQ(e.peRed + e.peGreen + e.peBlue, 0);
  // A depth of 16 bits is refused with an exception, while the 4 and the default 8 bits above are
  // accepted.
  gray.ColorBits = 16;
  EXPECT_THROW(CreatePixelFormatPalette(gray), EOSError);
}

}  // namespace gl_win32_context_test
