/*
 * Compresses a whole channel through a curve that depends on its largest sample, and stores the
 * coefficient Base in tool records. A run first finds the largest magnitude in parallel, builds
 * the curve from it and from SlopeFactor(), picks table or direct evaluation, and then works
 * through the traces in rounds. The table is complete before the first round and is shared by the
 * workers, which only read it. PrepareCurve passes the curve of Base to the dialog.
 */
#include "tools/compressor.h"

#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "tools/compressor_form.h"
#include "tools/compressor_kernel.h"
#include "tools/sample_magnitude.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {
// Samples of one piece of the pool's work: large enough that the hand-over is
// noise, small enough to stay in the caches.
constexpr int64_t kCompressorPieceSamples = 64 * 1024;
// Traces of one round between looks at the break flag, in bytes.
constexpr int64_t kRoundBytes = 4 * 1024 * 1024;
}  // namespace

TCompressor::TCompressor(uint16_t w) : TToolBase<TCompressorParam>(w) {
  SetCaption(LoadResString(SCompressorCaption));
  // A fixed name, not a text of the language.
  AToolName = QString::fromUtf16(SCompressorToolName.english);
  AToolDscr = LoadResString(SCompressorDescription);
  AExecuting = true;
  Base = 200;
  FillAllSets();
  typeOfPlugin = simple;
  NeedWndPaint = false;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("COMPRESSOR_ICON1"), QStringLiteral("COMPRESSOR_ICON2"));
}

int64_t TCompressor::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                    TRunYield& yield) {
  // Nothing to do counts as done, so the trace count is returned; it also keeps a zero longTrace
  // away from the division below.
  if (traces <= 0 || longTrace <= 0) return traces;
  // Asked before the first pass too, so that a stop costs no search for the largest sample; 0
  // means that no trace was processed.
  if (!yield.Continue()) return 0;
  TWorkerPool& pool = TWorkerPool::Instance();
  const int64_t samples = traces * longTrace;

  std::atomic<uint32_t> largest{0};
  pool.RunChunked(0, samples, kCompressorPieceSamples, [&](int64_t a, int64_t b) {
    const uint32_t m = LargestMagnitude(in + a, b - a);
    uint32_t seen = largest.load(std::memory_order_relaxed);
    while (m > seen && !largest.compare_exchange_weak(seen, m, std::memory_order_relaxed)) {
    }
  });
  // The search has to cover the whole channel before this point, as one curve serves all its
  // traces. The slope factor is an integer quotient: Base 200 and Base 224 both give 8.
  const TCompressorCurve curve(largest.load(), SlopeFactor());

  // A table costs A + 1 arctangents, the direct way one a sample.
  std::vector<int32_t> table;
  // A channel of 1000 traces with 512 samples has 512000 samples, so a largest magnitude of 131071
  // gets a table of 131072 entries, while 2000000 is evaluated directly. The extra entry is for
  // magnitude 0.
  if (static_cast<int64_t>(curve.Largest()) <= samples) {
    table.resize(static_cast<size_t>(curve.Largest()) + 1);
    pool.RunChunked(0, static_cast<int64_t>(table.size()), 4096,
                    [&](int64_t a, int64_t b) { FillCompressorTable(table.data(), a, b, curve); });
  }
  const auto part = [&](int64_t a, int64_t b) {
    const int64_t from = a * longTrace;
    const int64_t n = (b - a) * longTrace;
    if (table.empty()) {
      CompressDirect(in + from, out + from, n, curve);
    } else {
      CompressByTable(in + from, out + from, n, table.data());
    }
  };
  // Traces of 512 samples make pieces of 65536 / 512 = 128 traces. A trace longer than 65536
  // samples would give 0, hence the lower bound of 1.
  return RunTraceRounds(traces, std::max<int64_t>(1, kCompressorPieceSamples / longTrace),
                        TracesInBytes(kRoundBytes, longTrace) * pool.ThreadCount(), part,
                        [&](int64_t) { return yield.Continue(); });
}

void TCompressor::PrepareCurve() {
  // The cast gives null when there is no form, and then nothing is drawn.
  if (auto* form = dynamic_cast<TCompressorForm*>(Form())) form->DrawCurve(CompressorCurvePoints(Base));
}

void TCompressor::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  str.WriteValue<int32_t>(Base);
}

void TCompressor::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this](TToolRecordFields& fields, const TToolRecordHead& head) {
                   // A record with a format below 32 leaves Base as it was.
                   if (head.Format >= 32) fields.Read(Base);
                 });
}

void TCompressor::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView,
                 [this](TToolRecordFields& fields, const TToolRecordHead&) { fields.Read(Base); });
}

TToolForm* TCompressor::CreateForm() { return TComponent::Create<TCompressorForm>(Application); }
