// The platform context on Mesa's surfaceless display: formats as llvmpipe
// offers them, memory contexts, what EGL lacks, shared texture names, frames
// presented to bitmap and window outputs (pictures read back between them
// keep their bytes), and outputs freed before their contexts.

#include "engine3d/engine_units.h"
#include "engine3d/gl_bitmap_output.h"
#include "engine3d/gl_context_handle.h"
#include "engine3d/gl_context_manager.h"
#include "engine3d/gl_image.h"
#include "engine3d/gl_win32_context.h"
#include "engine3d/stage_log.h"
#include "platform/ui/forms.h"
#include "platform/ui/panels.h"
#include "tests/engine3d/working_engine_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <new>
#include <string>

namespace gl_win32_context_mesa_test {

// Tests draw with real platform contexts obtained from Make and hand their output devices to Keep,
// so the fixture owns both. The engine is restarted for each test and logs into a fresh folder,
// where Log reads the messages back. Because an activation can nest, what a test presents depends
// on pairing its Activate and Deactivate calls exactly.
class MesaPlatformContexts : public ::testing::Test {
protected:
  void SetUp() override {
    // Shutting down first removes whatever an earlier test left running, so that this startup
    // begins from a stopped engine.
    EngineShutdown();
    EngineStartup();
    ASSERT_TRUE(folder.isValid());
    engine_test_support::InstallWorkingEngineLog(folder.path());
  }
  void TearDown() override {
    // The contexts are freed while the engine is still up and the devices still exist, since both
    // are used when a context is torn down.
    contexts.clear();
    EngineShutdown();
  }
  // The fixture owns the context and returns a plain pointer, which stays valid until TearDown
  // even after DestroyContext. The manager is set by hand because the object is made with new and
  // not through the manager.
  TGLWin32Context* Make() {
    auto* context = new TGLWin32Context();
    context->SetManager(GLContextManager());
    contexts.emplace_back(context);
    return context;
  }
  QString Log() const {
    // If the log cannot be opened the text is empty, so a search for an expected message fails
    // instead of passing unnoticed.
    QFile file(folder.path() + "/engine.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  static GLint Integer(TGLContext* context, GLenum name) {
    // GL leaves the variable alone when it rejects a query, so -1 shows that no value came back.
    // The context has to be active when this is called.
    GLint value = -1;
    context->GL().GetIntegerv(name, &value);
    return value;
  }
  // Clears the upper half of the frame to top and the lower half to bottom.
  static void PaintHalves(TGLContext* context, int width, int height, const float (&top)[3],
                          const float (&bottom)[3]) {
    TGLExtensionsAndEntryPoints& gl = context->GL();
    // The scissor box is what confines Clear to one half, because a clear ignores the viewport.
    // For a height of 8 the upper half starts at y = 4; an odd row would go to the upper half.
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(0, height / 2, width, height - height / 2);  // GL's y runs upwards
    gl.ClearColor(top[0], top[1], top[2], 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Scissor(0, 0, width, height / 2);
    gl.ClearColor(bottom[0], bottom[1], bottom[2], 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // If the test stayed on, later clears in the same context would reach only the lower half.
    gl.Disable(GL_SCISSOR_TEST);
  }

  // Devices outlive the contexts that draw for them (TearDown frees the contexts first).
  template <class T>
  T& Keep(std::unique_ptr<T> device) {
    // The reference is taken before the pointer is moved. It stays good when the vector grows,
    // because the device itself does not move.
    T& kept = *device;
    devices.push_back(std::move(device));
    return kept;
  }

  QTemporaryDir folder;
  // The order of these members matters: they are destroyed from the bottom up, so contexts go
  // before the devices they draw for, and devices before the bitmap they may write into.
  TBitmap bitmap;
  std::vector<std::unique_ptr<IGLOutputDevice>> devices;
  std::vector<std::unique_ptr<TGLContext>> contexts;
};

TEST_F(MesaPlatformContexts, EightTimesAntiAliasingEndsAsFourTimesWithEightBitChannels) {
  TGLWin32Context* context = Make();
  context->SetAntiAliasing(aa8x);
  context->SetDepthBits(24);
  context->CreateMemoryContext(nullptr, 64, 64, 1);
  ASSERT_TRUE(context->IsValid());
  // The request is lowered, and the context's own setting is changed to match what it received. GL
  // confirms this below with 4 samples.
  EXPECT_EQ(context->AntiAliasing(), aa4xHQ);
  context->Activate();
  EXPECT_EQ(Integer(context, GL_RED_BITS), 8);
  EXPECT_EQ(Integer(context, GL_GREEN_BITS), 8);
  EXPECT_EQ(Integer(context, GL_BLUE_BITS), 8);
  EXPECT_EQ(Integer(context, GL_SAMPLES), 4);
  context->Deactivate();
}

TEST_F(MesaPlatformContexts, AMemoryContextHasTheRequestedBuffersAndReadsBackItsClearColour) {
  TGLWin32Context* context = Make();
  context->SetDepthBits(24);
  context->SetStencilBits(8);
  context->CreateMemoryContext(nullptr, 256, 128, 1);
  ASSERT_TRUE(context->IsValid());
  EXPECT_EQ(context->RC().Width(), 256);
  EXPECT_EQ(context->RC().Height(), 128);
  context->Activate();
  EXPECT_EQ(Integer(context, GL_DEPTH_BITS), 24);
  EXPECT_EQ(Integer(context, GL_STENCIL_BITS), 8);
  context->GL().ClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  context->GL().Clear(GL_COLOR_BUFFER_BIT);
  uint8_t pixel[4] = {};
  // The pixel read is the last one of a 256 x 128 buffer, so it also shows that the buffer has its
  // full size. The colours are the clear values times 255: 0.2 gives 51, 0.4 gives 102 and 0.6
  // gives 153.
  context->GL().ReadPixels(255, 127, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 51);
  EXPECT_EQ(pixel[1], 102);
  EXPECT_EQ(pixel[2], 153);
  EXPECT_EQ(pixel[3], 255);
  context->Deactivate();
  EXPECT_TRUE(Log().contains("PBuffer Backward compatible core PBuffer context successfully created"));
}

TEST_F(MesaPlatformContexts, WhatEGLLacksIsReported) {
  TGLWin32Context* buffers = Make();
  try {
    // The last argument is 2 here and 1 in the calls that succeed. The exception is caught by hand
    // so that its text can be compared as well.
    buffers->CreateMemoryContext(nullptr, 32, 32, 2);
    ADD_FAILURE() << "no exception";
  } catch (const EPBuffer& error) {
    EXPECT_STREQ(error.what(), "Format not supported for pbuffer operation.");
  }
  EXPECT_FALSE(buffers->IsValid());

  TGLWin32Context* context = Make();
  context->SetLayer(clOverlay1);
  context->SetOptions(TGLRCOptions{rcoStereo, rcoDoubleBuffered});
  context->SetAccumBits(64);
  context->SetAcceleration(chaHardware);
  context->CreateContext(nullptr);
  ASSERT_TRUE(context->IsValid());
  // The context is still created, but its properties now describe what was obtained: the main
  // plane, no stereo and software rendering. Code that reads them afterwards does not see the
  // original wishes.
  EXPECT_EQ(context->Layer(), clMainPlane);
  EXPECT_EQ(context->Options(), TGLRCOptions{rcoDoubleBuffered});
  EXPECT_EQ(context->Acceleration(), chaSoftware);
  const QString log = Log();
  EXPECT_TRUE(log.contains("Stereo rendering is not supported - flag ignored"));
  EXPECT_TRUE(log.contains("down to software"));
  EXPECT_TRUE(log.contains("Temporary rendering context created"));
  EXPECT_TRUE(log.contains("Temporary rendering context destroyed"));
}

TEST_F(MesaPlatformContexts, ContextsMadeAfterTheServiceContextSeeOneTextureName) {
  // The service context has to exist before the other two are created, since the test depends on
  // all of them sharing texture names.
  GLContextManager()->StartServiceContext();
  ASSERT_NE(GetServiceContext(), nullptr);
  TGLWin32Context* a = Make();
  TGLWin32Context* b = Make();
  a->CreateContext(nullptr);
  b->CreateContext(nullptr);
  TGLTextureHandle texture;
  texture.SetTarget(ttTexture2D);
  a->Activate();
  const GLuint name = texture.AllocateHandle();
  ASSERT_NE(name, 0u);
  // A generated name becomes a texture when it is first bound. Without this bind, IsTexture in the
  // second context would answer false even though the name is shared.
  a->GL().BindTexture(GL_TEXTURE_2D, name);
  a->GL().BindTexture(GL_TEXTURE_2D, 0);
  a->Deactivate();
  b->Activate();
  // Asking again in the second context must return the existing name. A new one would mean that
  // the handle does not recognise the two contexts as sharing.
  EXPECT_EQ(texture.AllocateHandle(), name);
  EXPECT_TRUE(b->GL().IsTexture(name)) << "A's texture is a texture in B";
  b->Deactivate();
  texture.DestroyHandle();
}

TEST_F(MesaPlatformContexts, ABitmapOutputHoldsWhatWasDrawnAfterDeactivation) {
  bitmap.SetSize(64, 32);
  TGLBitmapOutput& output = Keep(std::make_unique<TGLBitmapOutput>(bitmap));
  TGLWin32Context* context = Make();
  context->CreateContext(&output);
  ASSERT_TRUE(context->IsValid());
  context->Activate();
  // The second activation nests inside the first. The first Deactivate below therefore ends only
  // the inner level, and the bitmap must still be untouched.
  context->Activate();
  PaintHalves(context, 64, 32, {1, 0, 0}, {0, 0, 1});
  context->Deactivate();
  ASSERT_EQ(bitmap.ScanLine(0)[2], 0) << "nothing presented before the outermost deactivation";
  context->Deactivate();
  // Bitmap bytes are B, G, R, A: red on the top row, blue on the bottom one.
  for (const int x : {0, 31, 63}) {
    // Four bytes make a pixel, so x * 4 leads to its first byte. Columns 0, 31 and 63 check both
    // edges and the middle of the row.
    const uint8_t* top = bitmap.ScanLine(0) + x * 4;
    const uint8_t* bottom = bitmap.ScanLine(31) + x * 4;
    EXPECT_EQ(std::vector<int>({top[0], top[1], top[2]}), std::vector<int>({0, 0, 255})) << x;
    EXPECT_EQ(std::vector<int>({bottom[0], bottom[1], bottom[2]}), std::vector<int>({255, 0, 0})) << x;
  }
}

TEST_F(MesaPlatformContexts, ADoubleBufferedWindowPresentsOncePerSwapTopRowFirst) {
  TGLOffscreenDevice& window = Keep(std::make_unique<TGLOffscreenDevice>(16, 8, okWindow));
  TGLWin32Context* context = Make();
  context->SetOptions(TGLRCOptions{rcoDoubleBuffered});
  context->CreateContext(&window);
  context->Activate();
  PaintHalves(context, 16, 8, {0, 1, 0}, {0, 0, 1});
  EXPECT_EQ(window.Presented, 0);
  context->SwapBuffers();
  EXPECT_EQ(window.Presented, 1);
  ASSERT_EQ(window.FrameWidth, 16);
  ASSERT_EQ(window.FrameHeight, 8);
  // The frame arrives as R, G, B, A with the top row first. Its first pixel is therefore the green
  // of the upper half and its last pixel the blue of the lower half.
  EXPECT_EQ(std::vector<int>(window.Frame.begin(), window.Frame.begin() + 4), std::vector<int>({0, 255, 0, 255}));
  EXPECT_EQ(std::vector<int>(window.Frame.end() - 4, window.Frame.end()), std::vector<int>({0, 0, 255, 255}));
  context->SwapBuffers();
  EXPECT_EQ(window.Presented, 2);
  context->Deactivate();
  EXPECT_EQ(window.Presented, 2) << "a double-buffered window presents only at SwapBuffers";

  // Resized: the next outermost activation renders at the new size.
  window.Width = 24;
  window.Height = 12;
  // The previous Deactivate was the outermost, so this activation is one that picks up the new
  // size. The frame then holds 24 x 12 x 4 = 1152 bytes.
  context->Activate();
  context->GL().ClearColor(1, 1, 1, 1);
  context->GL().Clear(GL_COLOR_BUFFER_BIT);
  context->SwapBuffers();
  context->Deactivate();
  EXPECT_EQ(window.FrameWidth, 24);
  EXPECT_EQ(window.FrameHeight, 12);
  EXPECT_EQ(window.Frame.size(), size_t(24 * 12 * 4));
}

TEST_F(MesaPlatformContexts, ASingleBufferedWindowPresentsAtItsOutermostDeactivation) {
  TGLOffscreenDevice& window = Keep(std::make_unique<TGLOffscreenDevice>(8, 8, okWindow));
  TGLWin32Context* context = Make();
  context->CreateContext(&window);
  context->Activate();
  // Without double buffering a swap presents nothing, and neither does the nested pair after it.
  // The count stays 0 until the outermost Deactivate.
  context->SwapBuffers();
  context->Activate();
  context->Deactivate();
  EXPECT_EQ(window.Presented, 0);
  context->Deactivate();
  EXPECT_EQ(window.Presented, 1);
  context->DestroyContext();
  EXPECT_EQ(context->RenderOutputDevice(), nullptr) << "a destroyed context keeps no device";
}

}  // namespace gl_win32_context_mesa_test

namespace gl_win32_context_mesa_test {

// A window output over a toolkit control: its handle and size.
class TControlOutput : public IGLOutputDevice {
public:
  // The window handle is fetched once and stored, so WindowHandle can answer later without calling
  // into the control, even while the control is being freed.
  explicit TControlOutput(TWinControl& control) : FControl(control), FHandle(control.Handle()) {}
  TGLOutputKind Kind() const override { return okWindow; }
  int PixelWidth() const override { return 8; }
  int PixelHeight() const override { return 8; }
  uintptr_t WindowHandle() const override { return reinterpret_cast<uintptr_t>(FHandle); }
  void Present(const uint8_t*, int, int) override { ++Presented; }
  int Presented = 0;

private:
  TWinControl& FControl;
  HWND FHandle;
};

TEST_F(MesaPlatformContexts, FreeingAFormDestroysTrackedContextsBeforeTheirControlsGo) {
  // The form has no owner and is freed by the test itself. The panels belong to the form and go
  // with it, while the contexts and outputs stay with the fixture.
  auto* form = new TForm(nullptr);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* other = new TPanel(form);
  other->SetParent(form);
  TControlOutput& output = Keep(std::make_unique<TControlOutput>(*panel));
  TControlOutput& otherOutput = Keep(std::make_unique<TControlOutput>(*other));
  TGLWin32Context* context = Make();
  TGLWin32Context* otherContext = Make();
  context->CreateContext(&output);
  otherContext->CreateContext(&otherOutput);
  // The tracked windows are listed in the order in which their contexts were created.
  ASSERT_EQ(TrackedContextWindows(), std::vector<HWND>({panel->Handle(), other->Handle()}));

  // The context's names are deleted while it is destroyed: the handle's
  // OnDestroy sees whether the panel is still there.
  const HWND panelWnd = panel->Handle();
  std::vector<bool> panelAliveAtDestruction;
  TGLVirtualHandle name;
  // No GL object is involved: the callback hands out a fixed number, which is enough for the
  // handle to count as allocated and to be destroyed with the context.
  name.OnAllocate = [](TGLVirtualHandle*, GLuint& handle) { handle = 7; };
  name.OnDestroy = [&](TGLVirtualHandle*, GLuint&) { panelAliveAtDestruction.push_back(IsWindow(panelWnd)); };
  context->Activate();
  ASSERT_EQ(name.AllocateHandle(), 7u);
  context->Deactivate();
  // The pair of calls above has already presented, so the count is noted here. The comparison
  // after the form is freed then shows whether a further frame was sent.
  const int presented = output.Presented;
  form->Free();
  EXPECT_FALSE(context->IsValid());
  EXPECT_FALSE(otherContext->IsValid());
  // One entry means that the name was deleted exactly once, and its value true means that the
  // panel's window still existed at that moment.
  EXPECT_EQ(panelAliveAtDestruction, std::vector<bool>({true}));
  EXPECT_TRUE(TrackedContextWindows().empty());
  EXPECT_EQ(output.Presented, presented) << "a window on its way out gets no frame";
}

TEST_F(MesaPlatformContexts, UntrackingKeepsTheOrderOfTheOthers) {
  auto* form = new TForm(nullptr);
  std::vector<TPanel*> panels;
  std::vector<TGLWin32Context*> created;
  for (int i = 0; i < 3; ++i) {
    panels.push_back(new TPanel(form));
    panels.back()->SetParent(form);
    created.push_back(Make());
    created.back()->CreateContext(&Keep(std::make_unique<TControlOutput>(*panels.back())));
  }
  // Taking out the middle of three shows the order: the first and third must remain in place,
  // which swapping the last entry into the gap would also give here, but a full clear would not.
  created[1]->DestroyContext();
  EXPECT_EQ(TrackedContextWindows(), std::vector<HWND>({panels[0]->Handle(), panels[2]->Handle()}));
  form->Free();
  EXPECT_TRUE(TrackedContextWindows().empty());
}

}  // namespace gl_win32_context_mesa_test

namespace gl_win32_context_mesa_test {

// An RGB texture of width x height whose bytes count up from seed, rows
// packed (3 x width bytes a row); uploaded through the state cache.
std::vector<uint8_t> UploadRGB(TGLContext* context, TGLTextureHandle& texture, int width, int height, int seed) {
  std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 3);
  // The counter wraps at 256, and the seed differs between the sizes used below. With seed 34 the
  // bytes begin 34, 41, 48, so shifted or padded rows do not match.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i);
  TGLStateCache& states = context->GLStates();
  states.SetTextureBinding(0, ttTexture2D, texture.AllocateHandle());
  texture.SetTarget(ttTexture2D);
  // Rows are packed without padding. With GL's default alignment of 4, a row of 3 pixels would be
  // read as 12 bytes instead of 9, and the upload would run past the end of the vector.
  states.SetUnpackAlignment(1);
  context->GL().TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
  states.SetTextureBinding(0, ttTexture2D, 0);
  // The pixels were sent by a direct GL call that bypasses the handle, so the handle is told that
  // its texture now has data.
  texture.NotifyDataUpdated();
  return bytes;
}

// The texture read back as RGB bytes, as many as the picture has.
std::vector<uint8_t> ReadRGB(TGLTextureHandle& texture) {
  TGLImage back;
  // A failed read gives an empty vector. It cannot equal the uploaded bytes, so the failure shows
  // up in the caller's comparison.
  if (!back.AssignFromTexture(&texture, false, tfRGB8, GL_RGB, GL_UNSIGNED_BYTE)) return {};
  const size_t size = size_t(back.Width()) * size_t(back.Height()) * 3;
  return std::vector<uint8_t>(back.Data(), back.Data() + size);
}

// GL's own pack state beside the cache's: alignment, row length, and whether
// rows come top first.
std::vector<GLint> PackStateOfGL(TGLContext* context) {
  std::vector<GLint> state;
  for (const GLenum name : {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_INVERT_MESA}) {
    GLint value = 0;
    context->GL().GetIntegerv(name, &value);
    state.push_back(value);
  }
  return state;
}
std::vector<GLint> PackStateOfCache(TGLContext* context) {
  const TGLStateCache& states = context->GLStates();
  // The values stand in the same order as in the GL query, and the flag becomes 1 or 0, so that
  // the two vectors can be compared directly.
  return {GLint(states.PackAlignment()), GLint(states.PackRowLength()), states.PackInvert() ? 1 : 0};
}

TEST_F(MesaPlatformContexts, PicturesReadBackBetweenPresentedFramesKeepTheirBytes) {
  bitmap.SetSize(16, 16);
  TGLBitmapOutput& output = Keep(std::make_unique<TGLBitmapOutput>(bitmap));
  TGLOffscreenDevice& screen = Keep(std::make_unique<TGLOffscreenDevice>(16, 16, okWindow));
  TGLWin32Context* painter = Make();
  painter->CreateContext(&output);
  TGLWin32Context* window = Make();
  window->SetOptions(TGLRCOptions{rcoDoubleBuffered});
  window->CreateContext(&screen);
  struct TPresenter {
    const char* name;
    TGLWin32Context* context;
    std::function<void()> present;
  };
  // Both ways of presenting leave the context current: the bitmap case activates again right after
  // its outermost deactivation. The read-backs that follow depend on this.
  const TPresenter presenters[] = {
      // A bitmap output takes the frame at the outermost deactivation.
      {"bitmap", painter, [painter] { painter->Deactivate(), painter->Activate(); }},
      // A double-buffered window takes it at SwapBuffers.
      {"window", window, [window] { window->SwapBuffers(); }},
  };
  // Odd widths: rows of 3 x width bytes are not multiples of 4.
  const std::pair<int, int> sizes[] = {{3, 4}, {5, 3}, {1, 7}, {7, 2}};
  for (const TPresenter& p : presenters) {
    p.context->Activate();
    // The window's count is taken after activation, so that just the swaps made in the loop are
    // counted. The bitmap output has no such counter, hence the 0.
    const int presented = p.context == painter ? 0 : screen.Presented;
    for (const auto& [width, height] : sizes) {
      const std::string where = std::string(p.name) + " " + std::to_string(width) + " x " + std::to_string(height);
      TGLTextureHandle texture;
      const std::vector<uint8_t> uploaded = UploadRGB(p.context, texture, width, height, width * 10 + height);
      EXPECT_EQ(ReadRGB(texture), uploaded) << where << ", before a frame";
      p.present();
      // If presenting changed a pack setting behind the cache's back, the cache would later skip a
      // call it believes unnecessary, and the next picture would be read with the wrong layout.
      EXPECT_EQ(PackStateOfGL(p.context), PackStateOfCache(p.context)) << where;
      EXPECT_EQ(PackStateOfGL(p.context)[2], 0) << where << ": reads that do not ask get their rows bottom up";
      EXPECT_EQ(ReadRGB(texture), uploaded) << where << ", after a frame";
      p.present();
      EXPECT_EQ(ReadRGB(texture), uploaded) << where << ", after another frame";
      texture.DestroyHandle();
    }
    if (p.context == window) {
      // Four sizes with two frames each make 8 swaps.
      EXPECT_EQ(screen.Presented, presented + 8) << "every swap presented";
    }
    EXPECT_EQ(p.context->GL().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << p.name;
    p.context->Deactivate();
  }
}

// An output whose calls are counted in a counter outside it, so that calls
// into it after it was freed can be seen: the storage stays, and a second
// object of the same class is made in it.
class TCountingOutput : public IGLOutputDevice {
public:
  TCountingOutput(TGLOutputKind kind, int& calls) : FKind(kind), FCalls(calls) {}
  // The comma operator counts the call first and then returns the second operand. Queries are
  // counted as well as frames, so even a harmless-looking question to the output is noticed.
  TGLOutputKind Kind() const override { return ++FCalls, FKind; }
  int PixelWidth() const override { return ++FCalls, 8; }
  int PixelHeight() const override { return ++FCalls, 8; }
  uintptr_t WindowHandle() const override { return ++FCalls, 0; }
  TGLFramePixels FramePixels() const override { return ++FCalls, fpRGBA; }
  void Present(const uint8_t*, int, int) override { ++FCalls; }
  uint8_t* FrameTarget(int, int) override { return ++FCalls, nullptr; }
  void PresentTarget(int, int) override { ++FCalls; }

private:
  TGLOutputKind FKind;
  int& FCalls;
};

TEST_F(MesaPlatformContexts, AnOutputFreedBeforeItsContextIsNeverCalledAgain) {
  for (const TGLOutputKind kind : {okBitmap, okWindow}) {
    // Plain aligned bytes keep the memory valid after the output is destroyed. A late call would
    // otherwise land in freed memory, where it could not be counted reliably.
    alignas(TCountingOutput) unsigned char storage[sizeof(TCountingOutput)];
    int calls = 0, strayCalls = 0;
    auto* output = new (storage) TCountingOutput(kind, calls);
    TGLWin32Context* context = Make();
    context->CreateContext(output);
    context->Activate();
    context->Deactivate();
    EXPECT_GT(calls, 0) << "a living output is drawn for";
    // The destructor is called directly because the object was placed into the buffer; delete
    // would try to free stack memory.
    output->~TCountingOutput();
    // What stands where the output was counts what still arrives.
    new (storage) TCountingOutput(kind, strayCalls);

    // Nothing was called on the context in between, so the end of the output must itself have
    // detached the device. The drawing below then has to work without one.
    EXPECT_EQ(context->RenderOutputDevice(), nullptr) << kind;
    context->Activate();
    context->GL().ClearColor(1, 0, 0, 1);
    context->GL().Clear(GL_COLOR_BUFFER_BIT);
    context->SwapBuffers();
    context->Deactivate();
    context->DestroyContext();
    EXPECT_EQ(strayCalls, 0) << "calls into the freed output of kind " << int(kind);
    // The second object also needs its destructor called by hand. std::launder yields a valid
    // pointer to it from the address of the byte array.
    std::launder(reinterpret_cast<TCountingOutput*>(storage))->~TCountingOutput();
  }
}

}  // namespace gl_win32_context_mesa_test
