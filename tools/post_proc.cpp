/*
 * Marks the samples of a channel that pass a level and paints the marks on a layer bitmap.
 * RunPostProcMethod is the common path: Prepare readies the data, Mark fills a grid, MarkRegions
 * works on it with MinPnt_, and PaintMarks colours the layer. The comparator reads the working
 * data directly, while the other kinds keep a computed buffer per channel and reuse it when only
 * the level changes. The last shown channel must run last, since it records the level as done and
 * ends a recalculation. A factory at the end hands the overlays and their frames to the rest of
 * the program.
 */
#include "tools/post_proc.h"

#include "platform/rtl/rounding.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "raster/bitmap32.h"
#include "radargram/view2d_form.h"
#include "tools/post_proc_frames.h"
#include "tools/post_proc_godograph.h"
#include "tools/tool_host.h"
#include "tools/window_tool_host.h"

#include <algorithm>

namespace {

// The level a window's overlays start with before the main window's values.
constexpr int32_t kHilbertMaxlevel = 50000;
constexpr int kMaxWinFreqSize = 21;
// The first progress step of the marking.
constexpr int kProgressStart = 2;

int LongTraceOf(const T2Dview& view) {
  const TSettingData* settings = view.Settings();
  // Without settings the length is 0, which WorkingTraces turns into no traces.
  return settings ? settings->GetLongTrace() : 0;
}

// The traces the channel's working data hold.
int64_t WorkingTraces(const T2Dview& view) {
  const int L = LongTraceOf(view);
  if (L <= 0 || view.SizeDat() <= 0) return 0;
  // The stated size and the bytes really held can differ; the smaller one keeps reads inside the
  // data.
  const int64_t bytes = std::min(view.SizeDat(), view.dezoData.Bytes());
  // Samples take 4 bytes and a partial trace is dropped: 10000 bytes at 512 samples a trace are
  // 2500 samples, so 4 traces.
  return std::max<int64_t>(bytes / 4 / L, 0);
}

}  // namespace

// ---- TPostProc ----------------------------------------------------------------------------

TPostProc::TPostProc(IToolHost& host, TPostProcKind kind) : host_(host), kind_(kind) {
  // The defaults pass through the setters, so the same limits hold for them as for later changes.
  const TPostProcDefaults values = ToolShell().PostProcDefaults(kind);
  SetPosLevel(values.PosLevel);
  SetAlphaBlend(values.AlphaBlend);
  SetColor(values.Color);
  SetMinPnt(values.MinPnt);
}

TPostProc::~TPostProc() = default;

void TPostProc::SetPosLevel(int32_t value) { PosLevel_ = std::clamp(value, 0, 100); }

void TPostProc::SetAlphaBlend(int32_t value) { AlphaBlend_ = static_cast<uint8_t>(std::clamp(value, 0, 255)); }

void TPostProc::SetMinPnt(int32_t value) { MinPnt_ = std::max(value, 1); }

void TPostProc::RunPostProcMethod(int NumRadar, int NumProcess) {
  // Progress steps yield, and a message handled there may call this method again; Runned_ turns
  // such a call away. An unchanged level needs no new marking.
  if (Runned_ || PosLevel_ == OldPosLevel_) return;
  Runned_ = true;
  bool panelShown = false;
  // Its destructor ends the run on every return below: it frees the grid, hides the panel only if
  // it was shown, and clears Runned_ last, so that a call arriving during the clean-up is still
  // refused.
  struct TEnd {
    TPostProc& self;
    int channel;
    bool& panelShown;
    ~TEnd() {
      self.ArBmp_.Reset(0, 0);
      if (panelShown) self.host_.ShowProgressPanel(channel, false);
      self.Runned_ = false;
    }
  } end{*this, NumRadar, panelShown};

  // Only the last channel records the level; otherwise the check at the top would stop the
  // channels after the first. With three channels, 0 and 1 leave OldPosLevel_ alone and 2 sets it.
  const bool lastChannel = NumRadar + 1 == host_.ShownChannelCount();
  // Kinds that record first do so even if the channel then fails the checks below. For the others
  // such a failure leaves the old level, so the next call tries again.
  if (lastChannel && RecordsLevelFirst()) OldPosLevel_ = PosLevel_;
  T2Dview* view = host_.ChannelView(NumRadar);
  if (!view || host_.Br() || !host_.HasChart(NumRadar) || !host_.LayerBitmap(NumRadar, NumProcess)) return;
  host_.ShowProgressPanel(NumRadar, true);
  panelShown = true;
  if (lastChannel && !RecordsLevelFirst()) OldPosLevel_ = PosLevel_;

  const int64_t traces = WorkingTraces(*view);
  // Prepare gets the full trace count, not the bitmap's width, because its buffer covers all the
  // working data.
  if (!Prepare(NumRadar, *view, traces, lastChannel)) return;
  // The bitmap may have been replaced while messages were processed.
  const TBitmap32* bitmap = host_.LayerBitmap(NumRadar, NumProcess);
  if (!bitmap) return;
  // The grid covers only what both the data and the bitmap have: 1000 traces on a bitmap 800 wide
  // give 800 columns.
  const int T = static_cast<int>(std::min<int64_t>(traces, bitmap->Width()));
  const int S = std::min(LongTraceOf(*view), bitmap->Height());
  ArBmp_.Reset(T, S);
  const int W = host_.ProgressFullWidth();
  const auto progress = [&](int width) {
    host_.SetProgressWidth(NumRadar, width);
    host_.Yield();
  };
  progress(kProgressStart);
  Mark(NumRadar, *view, ArBmp_);
  progress(RoundToInt32(static_cast<long double>(W) / 3));
  MarkRegions(ArBmp_, MinPnt_);
  progress(RoundToInt32(static_cast<long double>(W) * 2 / 3));
  // The layer is fetched again because the progress steps since the last fetch yield and it may
  // have been replaced. If it is gone, the marks are dropped.
  if (TBitmap32* layer = host_.LayerBitmap(NumRadar, NumProcess)) {
    PaintMarks(ArBmp_, Color_, *layer);
    layer->Changed();
  }
  progress(W);
}

// ---- TComparatorPostProc ---------------------------------------------------------------------

TComparatorPostProc::TComparatorPostProc(IToolHost& host) : TPostProc(host, ppComparator) {
  EnsureGodographBitmap(GodographBmp_);
}

// The threshold comes from the channel's maximum level and PosLevel_; channel indexes Maxlevel_
// directly and must be a valid slot.
void TComparatorPostProc::Mark(int channel, const T2Dview& view, TMarkGrid& grid) {
  MarkComparator(view.dezoData.Data(), LongTraceOf(view),
                 PostProcThreshold(Maxlevel_[static_cast<size_t>(channel)], PosLevel_), grid);
}

// ---- THilbertPostProc ------------------------------------------------------------------------

THilbertPostProc::THilbertPostProc(IToolHost& host, TPostProcKind kind) : TPostProc(host, kind) {
  Maxlevel_.fill(kHilbertMaxlevel);
  const TPostProcDefaults values = ToolShell().PostProcDefaults(kind);
  SetWinAmpSizeW(values.WinAmpSizeW);
  SetWinAmpSizeH(values.WinAmpSizeH);
}

// The pointer belongs to this object and holds only until Prepare next clears or replaces the
// channel's buffer. A bad channel number and an empty buffer both give null.
const int32_t* THilbertPostProc::SaveBuf(int channel) const {
  if (channel < 0 || channel >= kChannelSlots) return nullptr;
  const std::vector<int32_t>& buffer = SaveBuf_[static_cast<size_t>(channel)];
  return buffer.empty() ? nullptr : buffer.data();
}

// The size is in bytes, so callers divide by 4 to count values.
int64_t THilbertPostProc::SaveBufSize(int channel) const {
  return SaveBuf(channel) ? SaveBufSize_[static_cast<size_t>(channel)] : 0;
}

void THilbertPostProc::GetMinMaxLevel(int NumRadar) {
  if (NumRadar < 0 || NumRadar >= kChannelSlots) return;
  Maxlevel_[static_cast<size_t>(NumRadar)] = BufferMaxLevel(SaveBuf(NumRadar), SaveBufSize(NumRadar) / 4);
}

bool THilbertPostProc::Prepare(int channel, const T2Dview& view, int64_t traces, bool lastChannel) {
  const auto c = static_cast<size_t>(channel);
  // isRunCalc_ forces a new buffer for each channel and stays set until the last one has its own.
  // Otherwise an existing buffer is kept, and a new level costs only the marking.
  if (isRunCalc_ || SaveBuf_[c].empty()) {
    // The old buffer goes first, so that a computation that fails leaves none and the next run
    // starts it again.
    SaveBuf_[c].clear();
    SaveBufSize_[c] = 0;
    const int64_t values = std::min(view.SizeDat(), view.dezoData.Bytes()) / 4;
    if (values > 0) {
      // The layout and size of the working data; values past the last whole
      // trace stay as they are.
      std::vector<int32_t> buffer(view.dezoData.Data(), view.dezoData.Data() + values);
      const int W = Host().ProgressFullWidth();
      const auto progress = [&](int64_t done) {
        // With a full width of 300, 50 of 200 traces done gives 75.
        Host().SetProgressWidth(channel, RoundToInt32(static_cast<long double>(W) * done / traces));
        Host().Yield();
        return true;
      };
      if (!ComputeBuffer(view, traces, buffer.data(), progress)) return false;
      // The buffer is stored only when complete; code that runs during a yield finds none rather
      // than a half-filled one.
      SaveBuf_[c] = std::move(buffer);
      SaveBufSize_[c] = values * 4;
    }
    // Mark derives its threshold from this level, so it must follow the new buffer.
    GetMinMaxLevel(channel);
    if (lastChannel) isRunCalc_ = false;
  }
  return true;
}

// The step that derived kinds replace. out already holds a copy of the working data, and a result
// of false makes Prepare discard it.
bool THilbertPostProc::ComputeBuffer(const T2Dview& view, int64_t traces, int32_t* out,
                                     const TPostProcProgress& progress) {
  return EnvelopeBuffer(view.dezoData.Data(), LongTraceOf(view), traces, out, progress);
}

void THilbertPostProc::Mark(int channel, const T2Dview& view, TMarkGrid& grid) {
  MarkAboveThreshold(SaveBuf(channel), LongTraceOf(view),
                     PostProcThreshold(Maxlevel_[static_cast<size_t>(channel)], PosLevel_), grid);
}

// ---- TFreqHilbertPostProc --------------------------------------------------------------------

TFreqHilbertPostProc::TFreqHilbertPostProc(IToolHost& host) : THilbertPostProc(host, ppFrequency) {
  SetWinFreqSize(ToolShell().PostProcDefaults(ppFrequency).WinFreqSize);
}

void TFreqHilbertPostProc::SetWinFreqSize(int32_t value) {
  value = std::clamp(value, 1, kMaxWinFreqSize);
  // Keeps the window odd: 8 becomes 7 and 1 stays 1. The upper limit of 21 is odd itself, so 30
  // ends as 21.
  WinFreqSize_ = value % 2 == 0 ? value - 1 : value;
}

bool TFreqHilbertPostProc::ComputeBuffer(const T2Dview& view, int64_t traces, int32_t* out,
                                         const TPostProcProgress& progress) {
  const TSettingData* settings = view.Settings();
  return FrequencyBuffer(view.dezoData.Data(), LongTraceOf(view), traces, settings ? settings->GetSpanWidth() : 0, out,
                         progress);
}

void TFreqHilbertPostProc::Mark(int channel, const T2Dview& view, TMarkGrid& grid) {
  // PosLevel_ goes in as it is, together with the window size; unlike in the base class, the
  // channel's maximum level plays no part.
  MarkFrequencyBand(SaveBuf(channel), LongTraceOf(view), WinFreqSize_, PosLevel_, grid);
}

// ---- Factory ---------------------------------------------------------------------------------

std::unique_ptr<TPostProc> MakePostProc(TPostProcKind kind, IToolHost& host) {
  switch (kind) {
    case ppComparator: return std::make_unique<TComparatorPostProc>(host);
    case ppHilbert: return std::make_unique<THilbertPostProc>(host);
    case ppFrequency: return std::make_unique<TFreqHilbertPostProc>(host);
  }
  // A kind outside the three cases gives null, which CreateOverlay passes on to its caller.
  return nullptr;
}

namespace {

class TToolsPostProcFactory final : public IPostProcFactory {
public:
  std::unique_ptr<IPostProcOverlay> CreateOverlay(TPostProcKind kind, TView2DForm& window) override {
    return MakePostProc(kind, TWindowToolHost::Of(window));
  }
  std::unique_ptr<IPostProcFrame> CreateFrame(TPostProcKind, IPostProcOverlay& overlay,
                                              std::function<void()> runProcessing, TWinControl* parent) override {
    // An overlay that is not a TPostProc gets no frame, and runProcessing is then left unused.
    auto* own = dynamic_cast<TPostProc*>(&overlay);
    if (!own) return nullptr;
    return MakePostProcFrame(*own, parent, std::move(runProcessing));
  }
  // The leading :: in these bodies picks the free function; without it the name would find the
  // method itself, which here would call itself without end.
  void DrawAmplitudeGodograph(int width, int height, const int32_t* data, std::unique_ptr<TBitmap32>& bitmap,
                              int32_t maxlevel, int64_t count) override {
    ::DrawAmplitudeGodograph(width, height, data, bitmap, maxlevel, count);
  }
  // The unnamed int32_t is part of the interface but has no use in this drawing, nor in the next.
  void DrawWindowRangeGodograph(int width, int height, const int32_t* buffer, std::unique_ptr<TBitmap32>& bitmap,
                                const T2Dview& view, int window, int32_t, int64_t size) override {
    ::DrawWindowRangeGodograph(width, height, buffer, bitmap, view, window, size);
  }
  void DrawWindowContrastGodograph(int width, int height, const int32_t* buffer, std::unique_ptr<TBitmap32>& bitmap,
                                   const T2Dview& view, int window, int32_t, int64_t size) override {
    ::DrawWindowContrastGodograph(width, height, buffer, bitmap, view, window, size);
  }
};

}  // namespace

void RegisterPostProcFactory() {
  // Being static, the factory outlives this call, so the registered pointer stays valid; a
  // repeated call registers the same object.
  static TToolsPostProcFactory factory;
  SetPostProcFactory(&factory);
}
