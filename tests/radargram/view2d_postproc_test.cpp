// The radargram window's post-processing overlays with fake overlay objects
// that mark known pixels: the check list, the runs per channel, the plain image
// when the last overlay goes off, the amplitude range, the frames with their
// histograms and run control, the intersection box, and the safety rules.

#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/image.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/post_proc_overlays.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace view2d_postproc_test {

// Sample j of trace t is a sawtooth from -20 to 20, times scale. With longTrace 12, t = 1 and j =
// 3 give 15 % 41 - 20 = -5, so scale 3 stores -15. Once a channel holds at least 41 samples its
// peak is exactly 20 * scale, and the amplitude range tests rely on that number. Stacking is set
// to 1 and advance stacking is off before the sums are filled in.
void Fill(T2Dview& store, int traces, int longTrace, int scale) {
  TSettingData& s = *store.Settings();
  s.RestoreLongTrace(longTrace);
  s.SetAdvanceStacking(false);
  s.SetStacking(1);
  FillRawSums(store, traces, longTrace, [longTrace, scale](int t, int j) {
    return scale * (static_cast<int32_t>((int64_t{t} * longTrace + j) % 41) - 20);
  });
}

// One recorded call of RunPostProcMethod. The kind comes first here, while the method takes the
// channel first, so {1, 0} reads as overlay 1 on channel 0.
struct TRun {
  int kind;
  int channel;
  bool operator==(const TRun&) const = default;
};

class FakeFrame;

// An overlay that marks pixel (kind, 0) of its layer in its colour.
class FakeOverlay final : public IPostProcOverlay {
public:
  // The starting maximum of 50000 is far above what Fill produces, so a histogram that receives
  // 50000 got the overlay's own untouched value and not one measured from the data.
  FakeOverlay(TPostProcKind kind, TView2DForm& window, std::vector<TRun>& runs) : kind_(kind), window_(window), runs_(runs) {
    maxlevel_.fill(50000);
  }
  void RunPostProcMethod(int NumRadar, int NumProcess) override {
    // The run is recorded before the hook and before the layer check, so a call still counts when
    // the channel has no layer to draw on.
    runs_.push_back({NumProcess, NumRadar});
    // The hook must come before any pixel is written: it lets a test see the layer exactly as the
    // window prepared it.
    if (during) during(NumRadar);
    TBitmap32* layer = window_.GetBmpPostProcByIndx(NumRadar, NumProcess);
    if (!layer || layer->Empty()) return;
    // Every pixel gets alpha 0, so blending this layer leaves the picture below unchanged except
    // at the mark.
    for (int y = 0; y < layer->Height(); ++y)
      for (int x = 0; x < layer->Width(); ++x) layer->SetPixel(x, y, 0x00FFFFFF);
    // The kind doubles as the x position, so the marks of different overlays sit side by side in
    // row 0 and can be told apart when several are on.
    layer->SetPixel(kind_, 0, 0xFF000000u | color32);
    oldPosLevel_ = 40;
  }
  std::array<int32_t, kChannelSlots>& MinLevel() override { return minlevel_; }
  std::array<int32_t, kChannelSlots>& Maxlevel() override { return maxlevel_; }
  int32_t OldPosLevel() const override { return oldPosLevel_; }
  void SetOldPosLevel(int32_t value) override { oldPosLevel_ = value; }
  void SetRunCalc(bool value) override { runCalc = value; }
  bool isRunCalc() const override { return runCalc; }
  // Only channel 0 can have a buffer, and an empty one is reported as null. The size that goes
  // with it is in bytes: 360 values give 1440.
  const int32_t* SaveBuf(int channel) const override { return channel == 0 && !buffer.empty() ? buffer.data() : nullptr; }
  int64_t SaveBufSize(int channel) const override { return channel == 0 ? static_cast<int64_t>(buffer.size()) * 4 : 0; }
  // A TColor keeps red in its lowest byte, so 0x0000FF is the same red that color32 writes as
  // 0xFF0000. Tests compare canvas pixels with the first form and layer or chart pixels with the
  // second.
  TColor Color() const override { return 0x0000FF; }
  uint8_t AlphaBlend() const override { return 255; }
  std::unique_ptr<TBitmap32>& GodographBmp() override { return godograph_; }

  static constexpr uint32_t color32 = 0xFF0000;  // red, as TColor32 RGB
  // Optional hook, called with the channel number at each run. Tests use it to look at the
  // window's state in the middle of a run or to ask for a break.
  std::function<void(int channel)> during;
  bool runCalc = false;
  std::vector<int32_t> buffer;

private:
  int kind_;
  TView2DForm& window_;
  // Refers to the factory's list, so all overlays made by one factory append to the same record in
  // the order they run. The factory has to outlive them.
  std::vector<TRun>& runs_;
  std::array<int32_t, kChannelSlots> minlevel_{}, maxlevel_{};
  int32_t oldPosLevel_ = 40;
  std::unique_ptr<TBitmap32> godograph_;
};

class FakeFrame final : public IPostProcFrame {
public:
  // The image is created without an owner, so the frame has to free it in its destructor even
  // though it also has a parent control.
  explicit FakeFrame(TWinControl* parent) : image(new TImage(nullptr)) { image->SetParent(parent); }
  ~FakeFrame() override { image->Free(); }
  TImage* GodographImage() override { return image; }
  void UpdateParameters() override { ++updates; }
  bool RunEnabled() const override { return runEnabled; }
  void SetRunEnabled(bool value) override { runEnabled = value; }
  TImage* image;
  int updates = 0;
  bool runEnabled = true;
};

// One recorded histogram request. The kind is not an argument of the request but follows from
// which factory method was called, and window stays 0 for the amplitude histogram, which has no
// such parameter.
struct TGodograph {
  int kind;
  int window;
  int32_t maxlevel;
  int64_t count;
  bool operator==(const TGodograph&) const = default;
};

class FakeFactory final : public IPostProcFactory {
public:
  std::unique_ptr<IPostProcOverlay> CreateOverlay(TPostProcKind kind, TView2DForm& window) override {
    auto overlay = std::make_unique<FakeOverlay>(kind, window, runs);
    // The caller owns the overlay and this is only a borrowed pointer. It refers to the newest
    // window's overlay, since creating another window overwrites it, and it must not be used once
    // that overlay is gone.
    overlays[kind] = overlay.get();
    return overlay;
  }
  std::unique_ptr<IPostProcFrame> CreateFrame(TPostProcKind, IPostProcOverlay&, std::function<void()>,
                                              TWinControl* parent) override {
    auto frame = std::make_unique<FakeFrame>(parent);
    // Borrowed as well: it points at the frame created last, so a test has to fetch it after
    // selecting the item it is interested in.
    lastFrame = frame.get();
    return frame;
  }
  void DrawAmplitudeGodograph(int width, int height, const int32_t*, std::unique_ptr<TBitmap32>& bitmap, int32_t maxlevel,
                              int64_t count) override {
    Draw(bitmap, width, height);
    godographs.push_back({ppComparator, 0, maxlevel, count});
  }
  void DrawWindowRangeGodograph(int width, int height, const int32_t*, std::unique_ptr<TBitmap32>& bitmap, const T2Dview&,
                                int window, int32_t maxlevel, int64_t size) override {
    Draw(bitmap, width, height);
    godographs.push_back({ppHilbert, window, maxlevel, size});
  }
  void DrawWindowContrastGodograph(int width, int height, const int32_t*, std::unique_ptr<TBitmap32>& bitmap,
                                   const T2Dview&, int window, int32_t maxlevel, int64_t size) override {
    Draw(bitmap, width, height);
    godographs.push_back({ppFrequency, window, maxlevel, size});
  }

  std::vector<TRun> runs;
  std::array<FakeOverlay*, 4> overlays{};
  FakeFrame* lastFrame = nullptr;
  std::vector<TGodograph> godographs;

private:
  static void Draw(std::unique_ptr<TBitmap32>& bitmap, int width, int height) {
    // A bitmap is made only when the caller has none yet, and an existing one keeps its size and
    // content. Its size therefore tells which dimensions the window asked for when the bitmap was
    // first made.
    if (!bitmap) {
      bitmap = std::make_unique<TBitmap32>();
      bitmap->SetSize(width, height);
    }
  }
};

// Copies one byte per pixel, row by row, and leaves out any padding at the end of a scan line. The
// result is the whole picture only for an 8-bit bitmap; with 32 bits per pixel it would cover just
// the first quarter of each row.
std::vector<uint8_t> Indices(TBitmap& bitmap) {
  std::vector<uint8_t> out;
  for (int y = 0; y < bitmap.Height(); ++y) out.insert(out.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width());
  return out;
}

class View2DPostProc : public ::testing::Test {
protected:
  // The factory is registered before the test body creates a window, because a window made while
  // none is registered has no overlays.
  void SetUp() override { SetPostProcFactory(&factory); }
  void TearDown() override { SetPostProcFactory(nullptr); }
  TView2DForm* Window(int channels, int traces = 30, int longTrace = 12) {
    TView2DForm* window = env.Create(channels);
    // Each channel gets its own scale, so channel 0 peaks at 20, channel 1 at 40 and so on, and
    // one channel's picture or range is not mistaken for another's.
    for (int c = 0; c < channels; ++c) Fill(*window->GetView2DByIndx(c), traces, longTrace, c + 1);
    window->Paint2D(0);
    // Drops whatever was recorded while the window was set up and first painted, so a test counts
    // only the runs it causes itself.
    factory.runs.clear();
    return window;
  }
  // The user turns an item's check.
  static void Check(TView2DForm& w, int item, bool on) {
    // Setting the check from code starts no run; the click handler has to be called as well. Some
    // tests use SetChecked alone for exactly this reason, to have an item checked without having
    // run it.
    TView2DFormProbe::PostProcCheckListBox(w)->SetChecked(item, on);
    w.PostProcCheckListBoxClickCheck(TView2DFormProbe::PostProcCheckListBox(w));
  }
  static void Select(TView2DForm& w, int item) {
    TView2DFormProbe::PostProcCheckListBox(w)->SetItemIndex(item);
    w.PostProcCheckListBoxClick(TView2DFormProbe::PostProcCheckListBox(w));
  }

  // Declared before env and so destroyed after it, which keeps the run list alive for overlays
  // that still refer to it while env is being torn down.
  FakeFactory factory;
  TRadargramEnv env;
};

TEST_F(View2DPostProc, WithoutARegisteredFactoryThereAreNoOverlays) {
  // Has to come before Window(), since SetUp has already registered the fake factory.
  SetPostProcFactory(nullptr);
  TView2DForm* w = Window(1);
  EXPECT_EQ(w->ComparatorPostProc(), nullptr);
  const std::vector<uint8_t> plain = Indices(*TView2DFormProbe::Bmp_(*w)[0]);
  Check(*w, 1, true);
  Select(*w, 1);
  EXPECT_EQ(TView2DFormProbe::PostProcCurFrame(*w), nullptr);
  EXPECT_EQ(Indices(*TView2DFormProbe::Bmp_(*w)[0]), plain);
}

TEST_F(View2DPostProc, CheckingAnOverlayRunsItForEveryShownChannelAndShowsItsMarks) {
  TView2DForm* w = Window(2);
  Check(*w, 1, true);
  EXPECT_EQ(factory.runs, (std::vector<TRun>{{1, 0}, {1, 1}}));
  for (int c = 0; c < 2; ++c) {
    TBitmap& display = *TView2DFormProbe::Bmp_(*w)[static_cast<size_t>(c)];
    // The pixel format tells the two states apart: a composed picture is 32-bit, a plain one is
    // 8-bit with palette indices.
    ASSERT_EQ(display.PixelFormat(), pf32bit) << c;
    // The mark is opaque red blended at alpha 255 over the base.
    EXPECT_EQ(ColorToRGB(display.Canvas()->Pixels(1, 0)), TColor{0x0000FF}) << c;
    // Column 2 belongs to overlay 2, which is off, so red here would mean that marks appear for
    // overlays that were not checked.
    EXPECT_NE(ColorToRGB(display.Canvas()->Pixels(2, 0)), TColor{0x0000FF}) << c;
  }
  EXPECT_TRUE(TView2DFormProbe::PostProc(*w).PredProcCheckOn);
}

TEST_F(View2DPostProc, UncheckingTheLastRestoresThePlainImageOfEveryShownChannel) {
  TView2DForm* w = Window(2);
  const std::vector<uint8_t> plain0 = Indices(*TView2DFormProbe::Bmp_(*w)[0]);
  const std::vector<uint8_t> plain1 = Indices(*TView2DFormProbe::Bmp_(*w)[1]);
  // No stored picture of the record: the plain image comes from the data.
  ASSERT_TRUE(!w->GetView2DByIndx(0)->Settings()->Bmp || w->GetView2DByIndx(0)->Settings()->Bmp->Width() == 0);
  Check(*w, 1, true);
  Check(*w, 1, false);
  EXPECT_FALSE(TView2DFormProbe::PostProc(*w).PredProcCheckOn);
  ASSERT_EQ(TView2DFormProbe::Bmp_(*w)[0]->PixelFormat(), pf8bit);
  EXPECT_EQ(Indices(*TView2DFormProbe::Bmp_(*w)[0]), plain0);
  EXPECT_EQ(Indices(*TView2DFormProbe::Bmp_(*w)[1]), plain1);
}

TEST_F(View2DPostProc, BeforeTheFirstComputationThePlainImageIsTheRecordsPicture) {
  TView2DForm* w = Window(1);
  Check(*w, 1, true);
  // As after opening a recent record: a picture, no working data yet.
  T2Dview& store = *w->GetView2DByIndx(0);
  // The picture is 5 x 4 while the channel has 30 traces, so the width alone shows which source
  // was used. Row y is filled with 60 + y, which makes the last row 63.
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf8bit);
  picture->SetSize(5, 4);
  for (int y = 0; y < 4; ++y) std::fill(picture->ScanLine(y), picture->ScanLine(y) + 5, static_cast<uint8_t>(60 + y));
  store.Settings()->Bmp = std::move(picture);
  // Emptying the working data leaves the stored picture as the only source for the plain image.
  store.dezoData.Allocate(0);
  Check(*w, 1, false);
  ASSERT_EQ(TView2DFormProbe::Bmp_(*w)[0]->Width(), 5);
  EXPECT_EQ(TView2DFormProbe::Bmp_(*w)[0]->ScanLine(3)[4], 63);
}

TEST_F(View2DPostProc, UncheckingOneOfTwoKeepsTheOther) {
  TView2DForm* w = Window(1);
  Check(*w, 1, true);
  Check(*w, 2, true);
  EXPECT_EQ(ColorToRGB(TView2DFormProbe::Bmp_(*w)[0]->Canvas()->Pixels(2, 0)), TColor{0x0000FF});
  Check(*w, 2, false);
  EXPECT_TRUE(TView2DFormProbe::PostProc(*w).PredProcCheckOn);
  EXPECT_EQ(ColorToRGB(TView2DFormProbe::Bmp_(*w)[0]->Canvas()->Pixels(1, 0)), TColor{0x0000FF});
  EXPECT_NE(ColorToRGB(TView2DFormProbe::Bmp_(*w)[0]->Canvas()->Pixels(2, 0)), TColor{0x0000FF});
}

TEST_F(View2DPostProc, BmpDezoAloneIsNoOverlay) {
  TView2DForm* w = Window(1);
  const std::vector<uint8_t> plain = Indices(*TView2DFormProbe::Bmp_(*w)[0]);
  // Item 0 stands for the base picture and is checked from the start, yet it does not count as an
  // overlay being on.
  ASSERT_TRUE(TView2DFormProbe::PostProcCheckListBox(*w)->Checked(0));
  EXPECT_FALSE(w->isPostProcCheckOn());
  Check(*w, 0, false);
  Check(*w, 0, true);
  EXPECT_FALSE(TView2DFormProbe::PostProc(*w).PredProcCheckOn);
  EXPECT_TRUE(factory.runs.empty());
  ASSERT_EQ(TView2DFormProbe::Bmp_(*w)[0]->PixelFormat(), pf8bit);
  EXPECT_EQ(Indices(*TView2DFormProbe::Bmp_(*w)[0]), plain);
}

TEST_F(View2DPostProc, AnEmptyChannelKeepsItsRangeAtMinusOneMillionAndDrawsNoHistogram) {
  TView2DForm* w = env.Create(2);
  // Only channel 1 is filled, with scale 3, so its maximum is 20 * 3 = 60. Channel 0 exists but is
  // empty, and slot 4 lies beyond the window's two channels; both must keep the starting value.
  Fill(*w->GetView2DByIndx(1), 30, 12, 3);
  w->Paint2D(0);
  w->GetMinMaxLevelPostProcComparator();
  IPostProcOverlay& comparator = *w->ComparatorPostProc();
  EXPECT_EQ(comparator.Maxlevel()[0], -1000000);
  EXPECT_EQ(comparator.Maxlevel()[1], 60);
  EXPECT_EQ(comparator.Maxlevel()[4], -1000000);
  Select(*w, 1);
  ASSERT_NE(factory.lastFrame, nullptr);
  EXPECT_TRUE(factory.godographs.empty());
  // The frame's parameters are still updated once, although there was no data for a histogram.
  EXPECT_EQ(factory.lastFrame->updates, 1);
}

TEST_F(View2DPostProc, FramesDrawTheirHistogramsWithTheirWindows) {
  TView2DForm* w = Window(1);
  Select(*w, 1);
  ASSERT_EQ(factory.godographs.size(), 1u);
  // The comparator's maximum is the measured 20 and its count is the number of samples, 30 * 12 =
  // 360.
  EXPECT_EQ(factory.godographs[0], (TGodograph{ppComparator, 0, 20, 30 * 12}));
  EXPECT_EQ(factory.lastFrame->image->Picture()->Width(), 144);
  EXPECT_EQ(factory.lastFrame->image->Picture()->Height(), 64);

  // The fake has no buffer of its own, so one is supplied before the frame is opened. It holds one
  // value per sample of the channel.
  factory.overlays[ppFrequency]->buffer.assign(30 * 12, 7);
  Select(*w, 3);
  Check(*w, 3, true);
  ASSERT_EQ(factory.godographs.size(), 3u);
  // Here the count is the buffer size in bytes, 360 * 4 = 1440, unlike the comparator's sample
  // count, and the maximum is the overlay's initial 50000. Selecting and checking the item
  // together add exactly two histograms, for windows 5 and 6.
  EXPECT_EQ(factory.godographs[1], (TGodograph{ppFrequency, 5, 50000, 30 * 12 * 4}));
  EXPECT_EQ(factory.godographs[2], (TGodograph{ppFrequency, 6, 50000, 30 * 12 * 4}));
}

TEST_F(View2DPostProc, AnEnvelopeFramesRunControlIsDisabledWhileItsOverlayRuns) {
  TView2DForm* w = Window(1);
  Select(*w, 2);
  FakeFrame* frame = factory.lastFrame;
  ASSERT_NE(frame, nullptr);
  std::vector<bool> during;
  factory.overlays[ppHilbert]->during = [&](int) { during.push_back(frame->RunEnabled()); };
  Check(*w, 2, true);
  // A single false proves two things: the overlay ran exactly once, and the control was disabled
  // at that moment.
  EXPECT_EQ(during, std::vector<bool>{false});
  EXPECT_TRUE(frame->RunEnabled());
}

TEST_F(View2DPostProc, NothingRunsWhileTheMainWindowClosesAChild) {
  TView2DForm* w = Window(1);
  // Only the check is set, without the click handler, so the list of runs is still empty when
  // RunPostProcess is called directly.
  TView2DFormProbe::PostProcCheckListBox(*w)->SetChecked(1, true);
  env.shell.closeChild = true;
  w->RunPostProcess(nullptr);
  EXPECT_TRUE(factory.runs.empty());
  env.shell.closeChild = false;
}

TEST_F(View2DPostProc, ABreakDuringAChannelStopsAfterThatChannel) {
  TView2DForm* w = Window(3);
  // The break is raised inside channel 1's run, after that run was recorded. Channels 0 and 1 are
  // therefore in the list and channel 2 is never reached.
  factory.overlays[ppComparator]->during = [w](int channel) {
    if (channel == 1) TView2DFormProbe::ToolChain(*w).Br = true;
  };
  Check(*w, 1, true);
  EXPECT_EQ(factory.runs, (std::vector<TRun>{{1, 0}, {1, 1}}));
  // The break flag is cleared again at the end, so it does not stop the next run.
  EXPECT_FALSE(TView2DFormProbe::ToolChain(*w).Br);
}

TEST_F(View2DPostProc, TheIntersectionBoxRerunsEveryShownChannel) {
  TView2DForm* w = Window(2);
  TView2DFormProbe::PostProcCheckListBox(*w)->SetChecked(1, true);
  // The box's state change is its click.
  TView2DFormProbe::chIntersectionPostBMP(*w)->SetChecked(true);
  EXPECT_TRUE(IntersectionPostBmp());
  EXPECT_EQ(factory.runs, (std::vector<TRun>{{1, 0}, {1, 1}}));
  TView2DFormProbe::chIntersectionPostBMP(*w)->SetChecked(false);
  EXPECT_FALSE(IntersectionPostBmp());
  // Turning the box off reruns both channels too, which makes 2 + 2 = 4 runs.
  EXPECT_EQ(factory.runs.size(), 4u);
}

TEST_F(View2DPostProc, ARecomputationStartsTheLayersAgainFromThePlainImage) {
  TView2DForm* w = Window(1);
  Check(*w, 1, true);
  // Reset by hand, so that finding it true afterwards shows that the recomputation set it.
  factory.overlays[ppHilbert]->runCalc = false;
  w->Paint2D_Radar(0, 0);
  EXPECT_TRUE(factory.overlays[ppHilbert]->runCalc);
  EXPECT_TRUE(PostProcBaseValid());
  // The base layer is the plain picture, not the composed one with the mark.
  const TBitmap32& base = *w->GetBmpPostProcByIndx(0, 0);
  // Pixel (1, 0) was red in the composed picture. A base taken from that picture would carry the
  // red mark along and could no longer restore the plain image.
  EXPECT_NE(base.Pixel(1, 0) & 0xFFFFFFu, FakeOverlay::color32);
  EXPECT_EQ(ColorToRGB(TView2DFormProbe::Bmp_(*w)[0]->Canvas()->Pixels(1, 0)), TColor{0x0000FF});
}

TEST_F(View2DPostProc, EveryOverlayStartsFromACopyOfThePlainPicture) {
  TView2DForm* w = Window(1);
  // What the comparator's and the envelope's layers hold when their overlays
  // start, beside the base layer.
  struct TSeen {
    std::vector<TColor32> base, layer;
    // The two defaults differ on purpose for the comparison below: an entry whose modes were not
    // filled in would fail instead of passing as equal.
    TDrawMode baseMode = dmOpaque, layerMode = dmBlend;
  };
  std::vector<TSeen> seen;
  const auto pixels = [](const TBitmap32& b) {
    std::vector<TColor32> out;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) out.push_back(b.Pixel(x, y));
    return out;
  };
  for (const int kind : {1, 2})
    factory.overlays[static_cast<size_t>(kind)]->during = [&, kind](int channel) {
      const TBitmap32& base = *w->GetBmpPostProcByIndx(channel, 0);
      const TBitmap32& layer = *w->GetBmpPostProcByIndx(channel, kind);
      seen.push_back({pixels(base), pixels(layer), base.DrawMode(), layer.DrawMode()});
    };
  Check(*w, 1, true);
  Check(*w, 2, true);
  // A recomputation makes both layers again from the new plain picture.
  seen.clear();
  // Two recomputations with two overlays each give the four entries expected below. The second one
  // matters most, because by then the fakes have already drawn on the layers, and a layer that was
  // reused would differ from the base.
  w->Paint2D_Radar(0, 0);
  w->Paint2D_Radar(0, 0);
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 0; i < seen.size(); ++i) {
    // Two empty layers would also compare equal, so the base must be shown to have pixels first.
    ASSERT_FALSE(seen[i].base.empty()) << i;
    EXPECT_EQ(seen[i].layer, seen[i].base) << i;
    EXPECT_EQ(seen[i].layerMode, seen[i].baseMode) << i;
  }
}

// The picture in the chart, RGB, over the w x h pixels of the channel's image.
std::vector<uint32_t> Screen(TView2DForm& w, int width, int height) {
  TBitmap& back = *w.GetChartByIndx(0)->BackImage();
  std::vector<uint32_t> pixels;
  // An image smaller than requested gives an empty vector instead of reading past its rows.
  // Callers check the size to notice this.
  if (back.Width() < width || back.Height() < height) return pixels;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(back.ScanLine(y));
    // The top byte is masked off so that only the colour is compared, whatever alpha the chart's
    // image holds.
    for (int x = 0; x < width; ++x) pixels.push_back(row[x] & 0xFFFFFFu);
  }
  return pixels;
}

TEST_F(View2DPostProc, TheChartShowsThePlainPictureWithTheMarksOfTheCheckedOverlaysOnly) {
  constexpr int kTraces = 30, kSamples = 12;
  // Negative, so it cannot be confused with an item of the check list.
  constexpr int kRecompute = -1;
  struct TStep {
    int item;  // kRecompute: the channel is computed again
    bool on;
  };
  struct TCase {
    const char* name;
    std::vector<TStep> steps;
    std::vector<int> marked;  // the overlays whose marks show
  };
  const TCase cases[] = {
      {"computed again without overlays", {{kRecompute, false}}, {}},
      {"checked after the computation", {{1, true}}, {1}},
      {"checked, then computed again", {{1, true}, {kRecompute, false}}, {1}},
      {"a second checked after computing with the first", {{1, true}, {kRecompute, false}, {2, true}}, {1, 2}},
      {"checked after computing without overlays", {{kRecompute, false}, {3, true}}, {3}},
      {"two checked, then the first off", {{1, true}, {2, true}, {1, false}}, {2}},
      {"on and off again, then computed again", {{1, true}, {1, false}, {kRecompute, false}}, {}},
      {"off again after computing with it", {{2, true}, {kRecompute, false}, {2, false}}, {}},
      {"computed again twice with it, then off and computed again",
       {{1, true}, {kRecompute, false}, {kRecompute, false}, {1, false}, {kRecompute, false}},
       {}},
      {"on, computed, off, on again and computed",
       {{2, true}, {kRecompute, false}, {2, false}, {2, true}, {kRecompute, false}, {kRecompute, false}},
       {2}},
  };
  // Each case starts with a new window, so no checks, layers or run state carry over from the case
  // before.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TView2DForm* w = Window(1, kTraces, kSamples);
    // One screen pixel per trace and sample.
    TView2DFormProbe::ZoomFactor(*w) = 1000;
    w->SetProportional(PropInSamples11);
    ASSERT_TRUE(w->MakeZoomBmp(0));
    // Taken before any step, this is the reference that every sequence of steps is compared with.
    // It is row-major, so pixel (x, y) is at y * 30 + x.
    const std::vector<uint32_t> plain = Screen(*w, kTraces, kSamples);
    ASSERT_EQ(plain.size(), size_t{kTraces} * kSamples) << "the chart shows the whole picture";
    // The plain picture is the palette's colour of every pixel's index.
    TBitmap& display = *TView2DFormProbe::Bmp_(*w)[0];
    ASSERT_EQ(display.PixelFormat(), pf8bit);
    ASSERT_NE(display.Palette(), nullptr);
    for (int y = 0; y < kSamples; ++y)
      for (int x = 0; x < kTraces; ++x) {
        const TPaletteEntry& e = display.Palette()->Entries[display.ScanLine(y)[x]];
        ASSERT_EQ(plain[static_cast<size_t>(y * kTraces + x)], (uint32_t{e.peRed} << 16) | (e.peGreen << 8) | e.peBlue)
            << x << ", " << y;
      }

    for (const TStep& step : c.steps) {
      if (step.item == kRecompute)
        w->Paint2D_Radar(0, 0);
      else
        Check(*w, step.item, step.on);
    }
    std::vector<uint32_t> expected = plain;
    // Each fake overlay marks pixel (its kind, 0) in red.
    for (int kind : c.marked) expected[static_cast<size_t>(kind)] = FakeOverlay::color32;
    // All 360 pixels are compared, so a missing mark, a mark left over from an overlay that is
    // off, and any change to the picture itself all fail.
    EXPECT_EQ(Screen(*w, kTraces, kSamples), expected);
  }
}

}  // namespace view2d_postproc_test
