// The overlay objects: a run of one channel on a fake window (levels, the level
// record, buffers made once per data change, progress, pixel bytes, defaults and
// clamping), the godograph pictures, and the factory on a real radargram window.

#include "platform/ui/bitmap.h"
#include "platform/ui/check_list_box.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "raster/raster_library.h"
#include "tests/radargram/radargram_env.h"
#include "tests/radargram/view2d_form_probe.h"
#include "tests/tools/tool_test_support.h"
#include "platform/ui/track_bar.h"
#include "tools/post_proc.h"
#include "tools/post_proc_frames.h"
#include "tools/post_proc_godograph.h"
#include "tools/window_tool_host.h"
#include "tests/radargram/view2d_form_probe.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace post_proc_test {

// A window of channel stores with layer bitmaps as wide as the traces and as
// high as the samples.
constexpr uint32_t kUntouched = 0x00808080u;

// A fake window that owns its channel stores and five layer bitmaps for each channel. Overlays
// read samples from the stores and paint into the layers, and the tests then inspect the pixels.
// The two vectors run in parallel: one index names a channel in both.
class OverlayHost : public FakeToolHost {
public:
  int ShownChannelCount() const override { return shown; }
  T2Dview* ChannelView(int channel) const override {
    // An index outside the stored channels gives null, not an access past the vector.
    return channel >= 0 && channel < static_cast<int>(channels.size()) ? channels[static_cast<size_t>(channel)].get() : nullptr;
  }
  bool HasChart(int) const override { return true; }
  // Only the channel is checked. The layer must be 0..4, since it indexes the array of five
  // directly.
  TBitmap32* LayerBitmap(int channel, int layer) const override {
    return channel >= 0 && channel < static_cast<int>(layers.size()) ? layers[static_cast<size_t>(channel)][static_cast<size_t>(layer)].get()
                                                                   : nullptr;
  }
  void ShowProgressPanel(int channel, bool visible) override { panels.push_back({channel, visible}); }

  // Adds a channel with its layers. Empty samples leave the store without data, which is how the
  // test of an empty channel gets its window.
  void Add(const std::vector<int32_t>& samples, int traces, int longTrace) {
    channels.push_back(MakeChannel(traces, longTrace));
    // The same 40 is passed to FrequencyBuffer where a test works out the expected frequency
    // buffer.
    channels.back()->Settings()->RestoreSpanWidth(40);
    if (!samples.empty()) SetSamples(*channels.back(), samples);
    std::array<std::unique_ptr<TBitmap32>, 5> set;
    for (auto& b : set) {
      b = std::make_unique<TBitmap32>();
      b->SetSize(traces, longTrace);
      // The fill has alpha 0, so Marked does not count it, and its grey differs from the white of
      // painted but unmarked cells.
      b->Clear(kUntouched);
    }
    // The bitmaps are held by unique_ptr, so the array can only be moved in.
    layers.push_back(std::move(set));
    shown = static_cast<int>(channels.size());
  }
  // The cells (trace, sample) painted in a colour.
  int Marked(int channel, int layer) const {
    // Marked cells are painted opaque and unmarked ones with alpha 0, so the alpha byte alone
    // tells them apart, whatever the overlay's colour.
    const TBitmap32& b = *LayerBitmap(channel, layer);
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) n += (b.Pixel(x, y) >> 24) == 0xFF;
    return n;
  }

  int shown = 0;
  std::vector<std::unique_ptr<T2Dview>> channels;
  std::vector<std::array<std::unique_ptr<TBitmap32>, 5>> layers;
  // Each request to show or hide a progress panel, in order, so that a test can look at the last
  // one.
  std::vector<std::pair<int, bool>> panels;
};

class PostProc : public ::testing::Test {
protected:
  void SetUp() override { RasterLibraryStartup(); }
  OverlayHost host;
  PoolThreadsScope threads{2};
};

// 4 traces x 5 samples with the largest amplitude 50 in two cells.
std::vector<int32_t> Peaks() {
  // Each row is one trace. The two extremes have opposite signs, so a test for both also proves
  // that the magnitude counts.
  return {1, 2, 3, 4, 5,  //
          -50, 6, 7, 8, 9,  //
          10, 11, 12, 13, 14,  //
          0, 15, 16, 17, 50};
}

TEST_F(PostProc, ComparatorLevelsMarkWhatTheyReach) {
  host.Add(Peaks(), 4, 5);
  TComparatorPostProc comparator(host);
  // With a limit of one cell no region is dropped, so the count shows the threshold alone.
  comparator.SetMinPnt(1);
  comparator.Maxlevel()[0] = 50;
  struct TCase {
    int32_t level;
    int marked;
  };
  // Level 100 gives the threshold 50, which -50 and 50 reach. Level 30 gives 15, reached by -50,
  // 15, 16, 17 and 50. Level 0 is reached by all 20 cells.
  for (const TCase& c : {TCase{0, 20}, TCase{100, 2}, TCase{30, 5}}) {
    SCOPED_TRACE(c.level);
    comparator.SetPosLevel(c.level);
    comparator.RunPostProcMethod(0, 1);
    EXPECT_EQ(host.Marked(0, 1), c.marked);
    // A finished run records its level; the next run at that level is then skipped.
    EXPECT_EQ(comparator.OldPosLevel(), c.level);
    EXPECT_FALSE(comparator.Runned());
    EXPECT_EQ(comparator.ArBmp().Cells.size(), 0u) << "the grid goes with the run";
  }
  // Progress of the last run: 2, W/3, 2W/3, W of the 300-pixel bar.
  const std::vector<std::pair<int, int>> last(host.progress.end() - 4, host.progress.end());
  EXPECT_EQ(last, (std::vector<std::pair<int, int>>{{0, 2}, {0, 100}, {0, 200}, {0, 300}}));
  EXPECT_EQ(host.panels.back(), (std::pair<int, bool>{0, false}));
}

TEST_F(PostProc, PixelBytesOfMarkedAndUnmarkedCells) {
  host.Add(Peaks(), 4, 5);
  // The kind also serves as the layer index, here and in the call of RunPostProcMethod.
  for (int kind : {int{ppComparator}, int{ppHilbert}}) {
    SCOPED_TRACE(kind);
    std::unique_ptr<TPostProc> overlay = MakePostProc(static_cast<TPostProcKind>(kind), host);
    overlay->SetMinPnt(1);
    // Set by hand for the comparator, which takes its threshold from it. The Hilbert overlay works
    // out the value from its own buffer.
    overlay->Maxlevel()[0] = 50;
    overlay->SetPosLevel(100);
    overlay->RunPostProcMethod(0, kind);
    const TBitmap32& b = *host.LayerBitmap(0, kind);
    std::vector<uint8_t> want = kind == ppComparator ? std::vector<uint8_t>{0, 0, 255, 255} : std::vector<uint8_t>{255, 0, 0, 255};
    bool sawMarked = false;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(b.PixelPtr(x, y));
        const std::vector<uint8_t> got(bytes, bytes + 4);
        // The alpha byte decides which of the two pixel forms is expected, so any mixture of them
        // fails.
        if (got[3] == 255) {
          sawMarked = true;
          EXPECT_EQ(got, want);
        } else {
          EXPECT_EQ(got, (std::vector<uint8_t>{255, 255, 255, 0}));
        }
      }
    // The Hilbert overlay at 100 marks nothing: its test is strict against its
    // own largest value.
    EXPECT_EQ(sawMarked, kind == ppComparator);
  }
}

TEST_F(PostProc, ASecondRunAtTheSameLevelPaintsNothingNewAndAColourChangeRepaints) {
  host.Add(Peaks(), 4, 5);
  TComparatorPostProc comparator(host);
  comparator.Maxlevel()[0] = 50;
  comparator.SetPosLevel(0);
  comparator.RunPostProcMethod(0, 1);
  // Wiping the layer between the runs makes a repaint visible: had the second run painted, pixel
  // (0, 0) would no longer be grey.
  host.layers[0][1]->Clear(kUntouched);
  comparator.RunPostProcMethod(0, 1);
  EXPECT_EQ(host.LayerBitmap(0, 1)->Pixel(0, 0), kUntouched) << "unchanged level: no run";
  comparator.SetColor(0x00FF00);
  // The level is still 0, so without this reset the third run would be skipped like the second,
  // and the new colour would not reach the layer.
  comparator.SetOldPosLevel(-1);
  comparator.RunPostProcMethod(0, 1);
  // Green sits in the middle byte, so it reads the same in a TColor and in a pixel; only the
  // opaque alpha is added.
  EXPECT_EQ(host.LayerBitmap(0, 1)->Pixel(0, 0), 0xFF00FF00u);
}

TEST_F(PostProc, ABreakAtTheLastChannelStillRecordsTheComparatorsLevel) {
  host.Add(Peaks(), 4, 5);
  host.Add(Peaks(), 4, 5);
  // The break is raised before any run, so both overlays meet it on both channels.
  host.br = true;
  TComparatorPostProc comparator(host);
  THilbertPostProc hilbert(host);
  comparator.SetPosLevel(60);
  hilbert.SetPosLevel(60);
  for (TPostProc* overlay : {static_cast<TPostProc*>(&comparator), static_cast<TPostProc*>(&hilbert)}) {
    overlay->RunPostProcMethod(0, overlay->Kind());
    // Channel 0 is not the last shown channel, so neither overlay touches its record there.
    EXPECT_EQ(overlay->OldPosLevel(), -1);
    overlay->RunPostProcMethod(1, overlay->Kind());
    // The layer still holds its fill with alpha 0, which counts as no mark.
    EXPECT_EQ(host.Marked(1, overlay->Kind()), 0) << "nothing painted";
  }
  EXPECT_EQ(comparator.OldPosLevel(), 60);
  EXPECT_EQ(hilbert.OldPosLevel(), -1);
}

TEST_F(PostProc, AnEmptyChannelMarksNothing) {
  host.Add({}, 0, 5);
  // With no traces the layer would have no width and no pixel (0, 0) to look at, so it is given a
  // size of its own.
  host.layers[0][1]->SetSize(3, 5);
  host.layers[0][1]->Clear(kUntouched);
  TComparatorPostProc comparator(host);
  // At level 0 the threshold comes out as 0 whatever this value is, and any sample would reach it.
  // An unpainted pixel is therefore due to the missing data.
  comparator.Maxlevel()[0] = -1000000;
  comparator.SetPosLevel(0);
  comparator.RunPostProcMethod(0, 1);
  EXPECT_EQ(host.LayerBitmap(0, 1)->Pixel(0, 0), kUntouched);
}

TEST_F(PostProc, EnvelopeBuffersAreMadeOncePerDataChange) {
  std::vector<int32_t> samples(6 * 8);
  // A repeating pattern of values from -11 to 11, so both signs occur in each trace.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int32_t>((i * 37) % 23) - 11;
  host.Add(samples, 6, 8);
  for (int kind : {int{ppHilbert}, int{ppFrequency}}) {
    SCOPED_TRACE(kind);
    // The loop changes the samples further down, so the second kind needs the original ones put
    // back.
    SetSamples(*host.channels[0], samples);
    std::unique_ptr<TPostProc> overlay = MakePostProc(static_cast<TPostProcKind>(kind), host);
    overlay->SetPosLevel(10);
    overlay->RunPostProcMethod(0, kind);
    ASSERT_NE(overlay->SaveBuf(0), nullptr);
    EXPECT_EQ(overlay->SaveBufSize(0), 6 * 8 * 4);
    EXPECT_FALSE(overlay->isRunCalc()) << "the last shown channel done";
    // The expected buffer comes straight from the kernel functions, so this checks only what the
    // overlay adds: when a buffer is made, its size and its largest value.
    std::vector<int32_t> expected(samples.size());
    if (kind == ppHilbert)
      EnvelopeBuffer(samples.data(), 8, 6, expected.data());
    else
      FrequencyBuffer(samples.data(), 8, 6, 40, expected.data());
    // A copy, because a later run may write new values behind the same pointer.
    const std::vector<int32_t> first(overlay->SaveBuf(0), overlay->SaveBuf(0) + samples.size());
    EXPECT_EQ(first, expected);
    EXPECT_EQ(overlay->Maxlevel()[0], BufferMaxLevel(expected.data(), static_cast<int64_t>(expected.size())));
    // The data change; a new level alone keeps the buffer.
    std::vector<int32_t> changed = samples;
    // Not a plain multiple: the added 1 shifts the samples too, so a buffer made from them cannot
    // equal the first one.
    for (int32_t& v : changed) v = v * 3 + 1;
    SetSamples(*host.channels[0], changed);
    // A level other than 10 is needed for the run to happen at all. The buffer must still be the
    // one from the old samples, since no recalculation was requested.
    overlay->SetPosLevel(20);
    overlay->RunPostProcMethod(0, kind);
    EXPECT_EQ(std::vector<int32_t>(overlay->SaveBuf(0), overlay->SaveBuf(0) + samples.size()), first);
    // After a chain run the window asks for new buffers.
    overlay->SetRunCalc(true);
    // The level is still 20, so the record has to be reset as well; the request for new buffers
    // would otherwise meet a run that is skipped as unchanged.
    overlay->SetOldPosLevel(-1);
    overlay->RunPostProcMethod(0, kind);
    EXPECT_NE(std::vector<int32_t>(overlay->SaveBuf(0), overlay->SaveBuf(0) + samples.size()), first);
  }
}

TEST_F(PostProc, FrequencyWindowOneMarksEveryCellAboveLevelZero) {
  std::vector<int32_t> samples(5 * 16);
  // Spreads the samples over -100..100 without a simple trend along a trace.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int32_t>((i * 7919) % 201) - 100;
  host.Add(samples, 5, 16);
  TFreqHilbertPostProc frequency(host);
  frequency.SetMinPnt(1);
  frequency.SetWinFreqSize(1);
  // A window of one cell holds only the centre, which lies in its own band at level 1. Level 0
  // marks nothing by rule, so the second run has to clear all 80 marks.
  frequency.SetPosLevel(1);
  frequency.RunPostProcMethod(0, 3);
  EXPECT_EQ(host.Marked(0, 3), 5 * 16);
  frequency.SetPosLevel(0);
  frequency.RunPostProcMethod(0, 3);
  EXPECT_EQ(host.Marked(0, 3), 0);
}

// Hands the same values to each overlay whatever its kind, so a case needs to fill only one
// record.
class RecordingShell final : public IToolShell {
public:
  int32_t Language() const override { return 1033; }
  std::array<T2Dview*, 5> CurrentViews() const override { return {}; }
  TPostProcDefaults PostProcDefaults(TPostProcKind) const override { return values; }
  TPostProcDefaults values;
};

TEST_F(PostProc, OverlaysStartWithTheMainWindowsValuesClamped) {
  {
    // No shell is installed in this block, so these are the overlays' own defaults.
    TComparatorPostProc comparator(host);
    EXPECT_EQ(comparator.PosLevel(), 40);
    EXPECT_EQ(comparator.AlphaBlend(), 128);
    EXPECT_EQ(comparator.Color(), 255);
    EXPECT_EQ(comparator.MinPnt(), 3);
    ASSERT_NE(comparator.GodographBmp(), nullptr);
    EXPECT_EQ(comparator.GodographBmp()->Width(), 144);
    TFreqHilbertPostProc frequency(host);
    EXPECT_EQ(frequency.Color(), 0xFF0000);
    EXPECT_EQ(frequency.WinFreqSize(), 3);
    EXPECT_EQ(frequency.Maxlevel()[4], 50000);
    EXPECT_EQ(frequency.GodographBmp(), nullptr);
  }
  RecordingShell shell;
  SetToolShell(&shell);
  struct TCase {
    TPostProcDefaults in;
    int32_t level, alpha, minPnt, freq;
  };
  // In order: level, blend, colour, smallest region, two window sizes and the frequency window.
  // Level and blend are held to 0..100 and 0..255, and the region size to at least 1. The
  // frequency window must be odd within 1..21: 4 goes down to 3, 40 to 21, and 0 up to 1.
  const TCase cases[] = {
      {{101, 300, 5, 0, 3, 3, 4}, 100, 255, 1, 3},
      {{-5, -1, 5, -7, 3, 3, 40}, 0, 0, 1, 21},
      {{55, 77, 5, 9, 3, 3, 0}, 55, 77, 9, 1},
  };
  for (const TCase& c : cases) {
    // Has to come before the constructor below, which is where the values are read and clamped.
    shell.values = c.in;
    TFreqHilbertPostProc frequency(host);
    EXPECT_EQ(frequency.PosLevel(), c.level);
    EXPECT_EQ(frequency.AlphaBlend(), c.alpha);
    EXPECT_EQ(frequency.MinPnt(), c.minPnt);
    EXPECT_EQ(frequency.WinFreqSize(), c.freq);
  }
  // The shell is a local of this test, so the global pointer must not outlive it.
  SetToolShell(nullptr);
}

// ---- Godographs ------------------------------------------------------------------------------

// The rows of column x that are black.
std::vector<int> BlackRows(const TBitmap32& b, int x) {
  // Rows are collected from the top down, so front() is the top of a column and back() its foot.
  std::vector<int> rows;
  for (int y = 0; y < b.Height(); ++y)
    if (b.Pixel(x, y) == 0xFF000000u) rows.push_back(y);
  return rows;
}

TEST_F(PostProc, GodographColumnsRiseFromTheBottomByTheirCount) {
  // Amplitude bins round(|x| x 143 / 143) = |x|: bin 0 twice, bin 10 four times.
  const std::vector<int32_t> data{0, 0, 10, -10, 10, -10, 500};
  const std::vector<int64_t> bins = AmplitudeGodographBins(data.data(), 7, 143);
  EXPECT_EQ(bins[0], 2);
  EXPECT_EQ(bins[10], 4);
  EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), int64_t{0}), 6) << "bin 500 is past 143";
  std::unique_ptr<TBitmap32> picture;
  // The tallest bin fills the height of 64 and the others are scaled to it: bin 0 holds 2 against
  // 4 in bin 10, so it gets 32 rows less the margin.
  DrawAmplitudeGodograph(144, 64, data.data(), picture, 143, 7);
  ASSERT_NE(picture, nullptr);
  // Full column: rows 62 up to row ceil(64 - 3 - 64) = -3, not drawn: 0..62.
  EXPECT_EQ(BlackRows(*picture, 10).size(), 63u);
  // Half: ceil(61 - 32) = 29 not drawn: rows 30..62.
  EXPECT_EQ(BlackRows(*picture, 0).front(), 30);
  EXPECT_EQ(BlackRows(*picture, 0).back(), 62);
  // Empty bin: row 62 only.
  EXPECT_EQ(BlackRows(*picture, 1), (std::vector<int>{62}));
  // Row 63 lies below the foot of the columns and stays white.
  EXPECT_EQ(picture->Pixel(143, 63), 0xFFFFFFFFu);
}

TEST_F(PostProc, GodographWithNothingCountedOrNoLevelIsBlank) {
  const std::vector<int32_t> data{5, 6};
  std::unique_ptr<TBitmap32> picture;
  // With a largest level of 0 nothing can be scaled into bins, so not even the foot line of empty
  // bins is drawn.
  DrawAmplitudeGodograph(144, 64, data.data(), picture, 0, 2);
  for (int x = 0; x < 144; ++x) EXPECT_TRUE(BlackRows(*picture, x).empty()) << x;
  // Missing data: the bitmap is made and otherwise left alone.
  std::unique_ptr<TBitmap32> made;
  DrawAmplitudeGodograph(144, 64, nullptr, made, 10, 2);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Width(), 144);
}

TEST_F(PostProc, WindowMeasuresFollowTheirFormulas) {
  // 1 trace x 3 samples, half window 1.
  const std::vector<int32_t> buffer{10, 0, 40};
  // Range: sample 0 window {10, 0}: (10 - 0) / 10 = 1 -> v 144 -> bin 143.
  // Sample 1 {10, 0, 40}: 40 / 40 = 1 -> 143. Sample 2 {0, 40}: 143.
  std::vector<int64_t> range = WindowRangeGodographBins(buffer.data(), 3, 1, 1);
  // Each sample adds exactly one count, so three in bin 143 leaves nothing for the others.
  EXPECT_EQ(range[143], 3);
  // Contrast: sample 0 (c0 10): farthest 0 at 10 -> ref 10 -> m 143 -> bin 0.
  // Sample 1 (c0 0): farthest 40 at 40, ref 1 -> 40 > 1 -> 40: m 143 -> bin 0.
  // Sample 2 (c0 40): farthest 0 at 40 -> m 143 -> bin 0.
  std::vector<int64_t> contrast = WindowContrastGodographBins(buffer.data(), 3, 1, 1);
  EXPECT_EQ(contrast[0], 3);
  // With a half window of 1, samples 0 and 1 see only sevens, while samples 2 and 3 see the 8 as
  // well. Each measure must therefore split two and two.
  const std::vector<int32_t> flat{7, 7, 7, 8};
  // Range of {7, 7}: mn 7, mx 7 -> 0 -> bin 0; with 8: 1/8 -> v 18 -> bin 18.
  range = WindowRangeGodographBins(flat.data(), 4, 1, 1);
  EXPECT_EQ(range[0], 2);
  // The range 1/8 times 144 is exactly 18.
  EXPECT_EQ(range[18], 2);
  // Contrast of a uniform window: d 0 -> m 0 -> bin 143; with 8 beside 7:
  // c0 7, d 1, ref 8 -> round(143 / 8) = 18 -> bin 125; c0 8: d 1, ref 8 -> 125.
  contrast = WindowContrastGodographBins(flat.data(), 4, 1, 1);
  EXPECT_EQ(contrast[143], 2);
  // 143 / 8 is 17.875 and rounds to 18. The contrast bins count downwards, so the result is 143 -
  // 18 = 125.
  EXPECT_EQ(contrast[125], 2);
}

// ---- A real window ---------------------------------------------------------------------------

class PostProcWindow : public ::testing::Test {
protected:
  void SetUp() override { ToolsLibraryStartup(); }
  // The factory and the resolver are global, so they are cleared here to keep windows of later
  // tests from using them.
  void TearDown() override {
    SetPostProcFactory(nullptr);
    SetToolHostResolver({});
  }
  // A window of `channels` channels of 20 traces x 16 samples, computed.
  TView2DForm* Window(int channels) {
    // Sets the trace length and the limits before it fills the buffers, then paints once so that
    // the plain radargram exists before an overlay is checked.
    TView2DForm* w = env.Create(channels);
    for (int c = 0; c < channels; ++c) {
    T2Dview& store = *w->GetView2DByIndx(c);
    TSettingData& s = *store.Settings();
    s.RestoreLongTrace(16);
    s.SetAdvanceStacking(false);
    s.SetStacking(1);
    store.SetMinNumTraces(0);
    store.SetMaxNumTraces(20);
    // Sizes are in bytes: 20 traces x 16 samples x 4 bytes for each int32.
    store.RawData.Allocate(20 * 16 * 4);
    store.dezoData.Allocate(20 * 16 * 4);
    store.SetSizeDat(20 * 16 * 4);
    // Values run from -2000 to 2000 on channel 0 and twice as far on channel 1, so the channels
    // share a pattern but have different largest amplitudes.
    for (int i = 0; i < 20 * 16; ++i) store.RawData.Data()[i] = (c + 1) * ((i * 37) % 41 - 20) * 100;
    }
    w->Paint2D(0);
    return w;
  }
  // Counts opaque pixels, which is how overlays paint their marks on a layer.
  static int Marked(const TBitmap32* b) {
    int marked = 0;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) marked += (b->Pixel(x, y) >> 24) == 0xFF;
    return marked;
  }
  TRadargramEnv env;
};

TEST_F(PostProcWindow, CheckingComparatorAndHilbertBlendsBothOverEveryChannel) {
  TView2DForm* w = Window(2);
  ASSERT_NE(w->ComparatorPostProc(), nullptr);
  ASSERT_NE(dynamic_cast<TComparatorPostProc*>(w->ComparatorPostProc()), nullptr);
  ASSERT_NE(dynamic_cast<TFreqHilbertPostProc*>(w->FreqHilbertPostProc()), nullptr);
  // Items 1 and 2 of the list match layers 1 and 2. Setting the check from code is followed by a
  // direct call of the handler, which does the work of a user's click.
  for (int item : {1, 2}) {
    TView2DFormProbe::PostProcCheckListBox(*w)->SetChecked(item, true);
    w->PostProcCheckListBoxClickCheck(TView2DFormProbe::PostProcCheckListBox(*w));
  }
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    for (int layer : {1, 2}) {
      const TBitmap32* b = w->GetBmpPostProcByIndx(c, layer);
      ASSERT_NE(b, nullptr);
      int marked = 0;
      for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) marked += (b->Pixel(x, y) >> 24) == 0xFF;
      EXPECT_GT(marked, 0) << layer;
      // At the default level some cells must stay unmarked; a fully opaque layer would mean that
      // the plain picture was still there or the threshold was ignored.
      EXPECT_LT(marked, b->Width() * b->Height()) << layer;
    }
    // Layer 4 holds the blend of the checked overlays with the plain picture in layer 0.
    const TBitmap32* blended = w->GetBmpPostProcByIndx(c, 4);
    ASSERT_NE(blended, nullptr);
    // The blended layer differs from the plain radargram where either overlay marks.
    const TBitmap32* plain = w->GetBmpPostProcByIndx(c, 0);
    // The search ends at the first differing pixel; one is enough to show that the blend happened.
    bool differs = false;
    for (int y = 0; y < plain->Height() && !differs; ++y)
      for (int x = 0; x < plain->Width() && !differs; ++x) differs = plain->Pixel(x, y) != blended->Pixel(x, y);
    EXPECT_TRUE(differs);
    EXPECT_EQ(TView2DFormProbe::Bmp_(*w)[static_cast<size_t>(c)]->PixelFormat(), pf32bit);
  }
  // Selecting an overlay shows its frame with the overlay's values.
  TView2DFormProbe::PostProcCheckListBox(*w)->SetItemIndex(2);
  w->PostProcCheckListBoxClick(TView2DFormProbe::PostProcCheckListBox(*w));
  auto* frame = dynamic_cast<THilbertPropertyFrame*>(TView2DFormProbe::PostProcCurFrame(*w).get());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->LevelTrackBar->Position(), 40);
  EXPECT_TRUE(frame->NeedRepaint);
  // Its godograph: the Hilbert buffer of channel 0 was computed, so it is drawn.
  auto* hilbert = dynamic_cast<THilbertPostProc*>(w->HilbertPostProc());
  ASSERT_NE(hilbert->GodographBmp(), nullptr);
  EXPECT_EQ(hilbert->GodographBmp()->Width(), 144);
  // Item 0 has no property frame, so selecting it must also remove the one shown before.
  TView2DFormProbe::PostProcCheckListBox(*w)->SetItemIndex(0);
  w->PostProcCheckListBoxClick(TView2DFormProbe::PostProcCheckListBox(*w));
  EXPECT_EQ(TView2DFormProbe::PostProcCurFrame(*w), nullptr);
}

TEST_F(PostProcWindow, AnOverlayRunsOnItsOwnWindow) {
  TView2DForm* a = Window(1);
  TView2DForm* b = Window(1);
  TView2DFormProbe::PostProcCheckListBox(*a)->SetChecked(1, true);
  a->PostProcCheckListBoxClickCheck(TView2DFormProbe::PostProcCheckListBox(*a));
  EXPECT_GT(Marked(a->GetBmpPostProcByIndx(0, 1)), 0);
  // The other window's overlay layer is still its plain picture, if any.
  const TBitmap32* other = b->GetBmpPostProcByIndx(0, 1);
  // The layer may not exist yet, since no overlay was checked on this window. If it does, it must
  // match the plain picture pixel for pixel.
  if (other) {
    const TBitmap32* plain = b->GetBmpPostProcByIndx(0, 0);
    ASSERT_NE(plain, nullptr);
    for (int y = 0; y < other->Height(); ++y)
      for (int x = 0; x < other->Width(); ++x) ASSERT_EQ(other->Pixel(x, y), plain->Pixel(x, y));
  }
  // Each window has an overlay object of its own, so levels, records and buffers are not shared
  // between windows.
  EXPECT_NE(a->ComparatorPostProc(), b->ComparatorPostProc());
}

}  // namespace post_proc_test
