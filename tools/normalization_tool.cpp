/*
 * Scales every trace by the channel's largest amplitude over the weighted maximum of its
 * neighbours, and saves and loads the half window. ProcessChannel works in stages, each of which
 * needs the one before it complete: the peaks, the channel maximum and the weights, the window
 * maxima, then the output. Records give the width in traces or as a percentage of the channel's
 * traces; both ways end in SetWidthWindow, which holds the limits.
 */
#include "tools/normalization_tool.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "profiledata/channel_store.h"
#include "tools/normalization_form.h"
#include "tools/normalization_kernel.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <vector>

TNormalizationTrace::TNormalizationTrace(uint16_t w) : TToolBase<TNormalizationParam>(w) {
  SetCaption(LoadResString(SNormalizationCaption));
  // The registry name is the English text whatever the language: chain records
  // carry it, and the factory and the window find tools by it.
  AToolName = QString::fromUtf16(SNormalizationToolName.english);
  AToolDscr = LoadResString(SNormalizationDescription);
  AExecuting = true;
  FWidthInLine = 0;
  FillAllSets();
  typeOfPlugin = simple;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("NORMALIZATION_ICON1"), QStringLiteral("NORMALIZATION_ICON2"));
}

void TNormalizationTrace::SetWidthWindow(int32_t value) {
  FWidthInLine = std::clamp(value, 0, NormalizationMaxWidth);
}

int64_t TNormalizationTrace::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                            TRunYield& yield) {
  // An empty channel counts as done. The return also protects max_element from an empty range and
  // the division by longTrace below from zero.
  if (traces <= 0 || longTrace <= 0) return traces;
  TWorkerPool& pool = TWorkerPool::Instance();
  std::vector<int64_t> peak(static_cast<size_t>(traces));
  // Each block writes only its own part of peak, so the workers need no lock.
  pool.Run(0, traces, TracesPerWorker(longTrace),
           [&](int64_t a, int64_t b) { TracePeaks(in, longTrace, a, b, peak.data()); });
  // The lower limit of 1 serves a channel of zeros: G and M are both 1 and the samples stay 0.
  const int64_t G = std::max<int64_t>(1, *std::max_element(peak.begin(), peak.end()));
  const std::vector<long double> weight = WindowWeights(traces, FWidthInLine);
  std::vector<int64_t> M(static_cast<size_t>(traces), 1);
  // A window reaches into the traces of other blocks, so this pass can start only when all the
  // peaks are there.
  pool.RunChunked(0, traces, 256, [&](int64_t a, int64_t b) { WindowMaxima(peak, weight, a, b, M.data()); });

  // With a width of 0, M is the trace's own peak: G = 1000 and M = 100 turn a sample of 50 into
  // 500.
  const auto part = [&](int64_t a, int64_t b) { ScaleTraces(in, out, longTrace, G, M, a, b); };
  // The second argument shrinks as traces get longer: 128 for 512 samples, 32 for 2048.
  return RunTracesInRounds(traces, 65536 / longTrace, 4, part, yield);
}

// 5 percent of 250 traces is 12.5, which gives 12. Without a view the result is 0. The limit of
// 300 is left to SetWidthWindow.
int32_t TNormalizationTrace::WidthFromPercent(int32_t percent, int32_t NumberView) const {
  const T2Dview* view = GetViewByIndx(NumberView);
  const long double traces = view ? static_cast<long double>(view->NumTraces()) : 0.0L;
  return SaturateToInt32(Round(percent * traces / 100.0L));
}

void TNormalizationTrace::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  // The width is saved in traces, so reading it back does not depend on the channel's size.
  str.WriteValue<int32_t>(FWidthInLine);
}

void TNormalizationTrace::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this, NumberView](TToolRecordFields& fields, const TToolRecordHead& head) {
                   if (!head.HasApply) return;
                   int32_t value = 0;
                   // The same number means different widths: on a channel of 500 traces, 10 gives
                   // 50 traces in format 32 and 10 traces in a later one. A lower format or a
                   // failed read leaves the width as it was.
                   if (head.Format == 32 && fields.Read(value)) {
                     SetWidthWindow(WidthFromPercent(value, NumberView));
                   } else if (head.Format > 32 && fields.Read(value)) {
                     SetWidthWindow(value);
                   }
                 });
}

void TNormalizationTrace::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView, [this, NumberView](TToolRecordFields& fields) {
    int32_t percent = 0;
    if (fields.Read(percent)) SetWidthWindow(WidthFromPercent(percent, NumberView));
  });
}

TToolForm* TNormalizationTrace::CreateForm() { return TComponent::Create<TNormalizationForm>(Application); }
