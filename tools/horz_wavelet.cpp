/*
 * Filters a radargram across its traces with one kernel built from WidthWindow. PrepareRun
 * rebuilds that kernel, then ProcessChannel correlates the input with it on the worker pool, round
 * by round. Channel sets, records and the dialog all act through WidthWindow, and the kernel
 * follows only when PrepareLine is called, so code that changes the width must call it before the
 * taps are used.
 */
#include "tools/horz_wavelet.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "radar/plugins_online.h"
#include "tools/horz_waveleter_form.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"
#include "tools/wavelet.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <vector>

THorzWavelet::THorzWavelet(uint16_t w) : TToolBase<THorzWaveletParam>(w) {
  SetCaption(LoadResString(SHorzWaveleterCaption));
  AToolName = QString::fromUtf16(SHorzWaveleterToolName.english);
  AToolDscr = LoadResString(SHorzWaveleterDescription);
  AExecuting = true;
  WidthWindow = 50;
  FillAllSets();
  typeOfPlugin = simple;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("HorzWaveletER_ICON1"), QStringLiteral("HorzWaveletER_ICON2"));
}

void THorzWavelet::UnpackParams(const THorzWaveletParam& set) {
  AExecuting = set.Apply;
  // A set may come from outside through SetParameters, so its width is brought into 2 .. 200
  // before a kernel is built from it.
  WidthWindow = std::clamp(set.WidthWindow, MinWidthWindow, MaxWidthWindow);
}

int32_t THorzWavelet::KernelCentre() const { return static_cast<int32_t>(Round(WidthWindow / 2.0L)); }

void THorzWavelet::PrepareLineHarmonic(int32_t, int) {
  const int32_t W = std::clamp(WidthWindow, MinWidthWindow, MaxWidthWindow);
  // For W = 50 the wavelet width is 50 / 9, about 5.56 traces, the centre is 25 and the sampled
  // span is 100 entries.
  PluginsOnline::PrepareRickerTaps(W / 9.0L, 1.0L, Weight, KernelCentre(), 2 * W, TWavelet::MinWidthWeight,
                                   Kernels.line, Kernels.start, Kernels.stop, Kernels.CorLength, Kernels.CorFunc);
  Kernels.StoreHarmonic(0);
}

void THorzWavelet::PrepareLine(int32_t n) {
  Kernels.ResetBounds();
  PrepareLineHarmonic(n, 0);
}

int64_t THorzWavelet::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                     TRunYield& yield) {
  // An empty channel returns its trace count before the kernel or the pool is touched.
  if (traces <= 0 || longTrace <= 0) return traces;
  const int32_t n = Kernels.TapCount(0);
  const long double* taps = Kernels.Taps(0).data();
  const int32_t half = KernelHalf(n);
  // A thread's share of a round: at least 16 traces or 256 KB, handed out in
  // quarters.
  const int64_t perThread = std::max<int64_t>(16, TracesInBytes(256 * 1024, longTrace));
  const auto part = [&](int64_t a, int64_t b) {
    // The sums of one output trace (BufSum), then its samples.
    std::vector<long double> sum(static_cast<size_t>(longTrace));
    for (int64_t t = a; t < b; ++t) {
      std::fill(sum.begin(), sum.end(), 0.0L);
      // Neighbouring traces are read from `in` while results go to `out`, so blocks can run in any
      // order without seeing each other's output. The two buffers must therefore not overlap.
      CorrelateRows(in, traces, longTrace, taps, n, half, t, t + 1, sum.data());
      int32_t* y = out + t * longTrace;
      for (int s = 0; s < longTrace; ++s) y[s] = RoundToInt32Fast(sum[static_cast<size_t>(s)]);
    }
  };
  // Small portions even out the load between threads. If perThread is 128 and the pool has 8
  // threads, portions are 32 traces and a round is 1024. The last callback passes on the yield's
  // answer on whether to continue.
  return RunTraceRounds(traces, std::max<int64_t>(1, perThread / 4), perThread * TWorkerPool::Instance().ThreadCount(),
                        part, [&](int64_t) { return yield.Continue(); });
}

void THorzWavelet::SetParam(int32_t NumberView, const void* P) {
  if (!Valid(NumberView) || !P) return;
  Param[static_cast<size_t>(NumberView)] = {static_cast<const THorzWaveletParam*>(P)->Apply, WidthWindow};
}

// Changes the working fields and the kernel, leaving the stored channel sets alone. The plugin
// name is ignored.
void THorzWavelet::SetParameters(const QByteArray&, const void* P) {
  if (!P) return;
  UnpackParams(*static_cast<const THorzWaveletParam*>(P));
  PrepareLine(0);
}

void THorzWavelet::SetParamView(T2Dview* view) {
  if (view) GetParam(ToolHostOf(view).ChannelIndexOf(view));
}

// The body is this single 32-bit width, and ReadFromUniStream has to read back exactly that for
// format 35.
void THorzWavelet::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  str.WriteValue<int32_t>(WidthWindow);
}

// The head's format decides the body's layout: from 35 on it is the width, before that the wavelet
// filter's fields, in which case WidthWindow keeps its value.
void THorzWavelet::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this, NumberView](TToolRecordFields& fields, const TToolRecordHead& head) {
                   if (head.Format >= RecordFormat) {
                     int32_t width = WidthWindow;
                     // A failed read leaves the width as it was, and a stored 500 becomes 200.
                     if (fields.Read(width)) WidthWindow = std::clamp(width, MinWidthWindow, MaxWidthWindow);
                   } else {
                     // Seeded with the present values, so a field the reader does not set stays
                     // unchanged.
                     TWaveletRecordValues values{Timescale, isInvert, HarmonicCount, dHarmonic};
                     ReadWaveletRecordBody(fields, head.Format, values);
                     Timescale = values.Timescale;
                     isInvert = values.isInvert;
                     HarmonicCount = std::clamp(values.HarmonicCount, 1, TWavelet::MaxHarmonicCount);
                     dHarmonic = values.dHarmonic;
                   }
                   PrepareLine(NumberView);
                 });
}

// Takes none of the record's fields itself; the callback just rebuilds the kernel.
void THorzWavelet::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView,
                 [this, NumberView](TToolRecordFields&, const TToolRecordHead&) { PrepareLine(NumberView); });
}

TToolForm* THorzWavelet::CreateForm() { return TComponent::Create<THorzWaveleterForm>(Application); }

// The width may have changed since the last PrepareLine, for instance by a switch of channel set,
// and ProcessChannel uses the stored taps as they are.
void THorzWavelet::PrepareRun() {
  PrepareLine(RunChannel());
}
