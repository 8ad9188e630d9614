/*
 * Applies the threshold to traces, draws the amplitude histogram and stores the threshold in tool
 * records. A run hands ranges of traces to ProcessTraces, which reads Threshold and changes no
 * member. The histogram takes two parallel passes over the saved input, since the bins of the
 * second are scaled to the largest magnitude found by the first; that magnitude also becomes
 * ThresholdMax, which the dialog reads afterwards.
 */
#include "tools/comparator_tool.h"

#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "tools/comparator_form.h"
#include "tools/comparator_kernel.h"
#include "tools/sample_magnitude.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace {
// Samples of one piece of the pool's work over a saved input.
constexpr int64_t kPieceSamples = 64 * 1024;
}  // namespace

TComparatorTool::TComparatorTool(uint16_t w) : TToolBase<TComparatorParam>(w) {
  SetCaption(LoadResString(SComparatorCaption));
  AToolName = QString::fromUtf16(SComparatorToolName.english);
  AToolDscr = LoadResString(SComparatorDescription);
  AExecuting = true;
  Threshold = 1;
  ThresholdMax = InitialThresholdMax;
  locBmpComp = std::make_unique<TBitmap>();
  locBmpComp->SetSize(GodographWidth, GodographHeight);
  NeedWndPaint = false;
  FillAllSets();
  typeOfPlugin = simple;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("COMPARATOR_ICON1"), QStringLiteral("COMPARATOR_ICON2"));
}

TComparatorTool::~TComparatorTool() = default;

void TComparatorTool::ProcessTraces(const int32_t* in, int32_t* out, int64_t first, int64_t end,
                                    int longTrace) const {
  // Trace numbers become sample offsets here, in 64 bits because first is 64 bits wide.
  const int64_t from = first * longTrace;
  ZeroBelowThreshold(in + from, out + from, (end - first) * longTrace, Threshold);
}

TBitmap* TComparatorTool::GetGodograph() {
  const int32_t* data = GetLocDataByIndx(CurrentNumberView);
  const int64_t samples = GetSizeLocDataByIndx(CurrentNumberView) / static_cast<int64_t>(sizeof(int32_t));
  if (!data || samples <= 0) return locBmpComp.get();

  TWorkerPool& pool = TWorkerPool::Instance();
  std::atomic<uint32_t> largest{0};
  pool.RunChunked(0, samples, kPieceSamples, [&](int64_t a, int64_t b) {
    const uint32_t m = LargestMagnitude(data + a, b - a);
    uint32_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this piece's value is stored or
    // another worker has stored one at least as large.
    while (m > seen && !largest.compare_exchange_weak(seen, m, std::memory_order_relaxed)) {
    }
  });
  // A field of 32 bits: a channel of -2147483648 reads 2147483647 (its samples
  // still fall into the top bin).
  const uint32_t top = std::clamp<uint32_t>(largest.load(), 1, std::numeric_limits<int32_t>::max());
  // A channel of zeros gives 1 here, which keeps the division by the largest magnitude valid and
  // puts its samples into bin 0.
  ThresholdMax = static_cast<int32_t>(top);

  TAmplitudeCounts counts{};
  std::mutex merge;
  pool.RunChunked(0, samples, kPieceSamples, [&](int64_t a, int64_t b) {
    // Each piece counts into its own array, so the lock is taken once a piece and not once a
    // sample.
    TAmplitudeCounts part{};
    CountAmplitudes(data + a, b - a, top, part);
    std::lock_guard lock(merge);
    for (size_t i = 0; i < counts.size(); ++i) counts[i] += part[i];
  });
  const int64_t fullest = *std::max_element(counts.begin(), counts.end());

  TCanvas& canvas = *locBmpComp->Canvas();
  canvas.FillRect({0, 0, locBmpComp->Width(), locBmpComp->Height()});
  // Rounding the length up keeps rare bins visible: with 1000 samples in the fullest bin, a count
  // of 1 gives (160 + 999) / 1000 = 1 pixel, while a count of 0 gives 0.
  for (int i = 0; i < GodographBins; ++i) {
    // ceil(160 count / fullest); fullest > 0 as there are samples.
    const int64_t length = (int64_t{GodographWidth} * counts[static_cast<size_t>(i)] + fullest - 1) / fullest;
    canvas.MoveTo(0, GodographHeight - i);
    canvas.LineTo(static_cast<int>(length), GodographHeight - i);
  }
  return locBmpComp.get();
}

void TComparatorTool::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  // Both readers take back a single field into Threshold, so a further value written here needs a
  // matching read.
  str.WriteValue<int32_t>(Threshold);
}

void TComparatorTool::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this](TToolRecordFields& fields, const TToolRecordHead& head) {
                   // A record with a format below 32 leaves Threshold as it was.
                   if (head.Format >= 32) fields.Read(Threshold);
                 });
}

void TComparatorTool::ReadFromStream(TStream& str, int32_t NumberView) {
  // Records of the older form are read without a test of the format.
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView,
                 [this](TToolRecordFields& fields, const TToolRecordHead&) { fields.Read(Threshold); });
}

TToolForm* TComparatorTool::CreateForm() { return TComponent::Create<TComparatorForm>(Application); }
