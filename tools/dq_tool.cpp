#include "tools/dq_tool.h"

#include "platform/ui/application.h"
#include "tools/dq_form.h"
#include "tools/dq_kernel.h"
#include "tools/tool_host.h"
#include "tools/tool_strings.h"
#include "tools/worker_pool.h"

#include <algorithm>

namespace {
// Traces per thread of a frequency run's block: its envelopes are made ahead
// together, then its frequencies one by one with a yield after each.
constexpr int64_t TracesPerThread = 64;
// Traces a thread takes at a time.
constexpr int64_t EnvelopeChunk = 4;
}  // namespace

TDQ::TDQ(uint16_t w) : TInstantaneousTool(w) {
  SetCaption(LoadResString(SDQCaption));
  AToolName = QString::fromUtf16(SDQToolName.english);
  AToolDscr = LoadResString(SDQDescription);
  LoadIcons(QStringLiteral("DQ_ICON1"), QStringLiteral("DQ_ICON2"));
}

TRunPolicy TDQ::RunPolicy() const {
  if (OutputType == otFreq) return {TKernelKind::WholeChannel, TYieldPolicy::PerTrace, TBreakPolicy::InputApplyOff, true};
  return {TKernelKind::WholeChannel, TYieldPolicy::None, TBreakPolicy::NoBreak, true};
}

int64_t TDQ::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace, TRunYield& yield) {
  // The mode of the whole run: a dialog change reached through a yield re-runs it.
  const TOutputType mode = OutputType;
  const double timeWindow = RunSpanWidth();
  Host().Yield();

  const auto envelopes = [&](int64_t a, int64_t b) { DQEnvelopeTraces(in, out, a, b, longTrace, mode); };
  if (mode != otFreq) {
    RunTraceRounds(traces, EnvelopeChunk, traces, envelopes, {});
    return traces;
  }
  // The frequencies follow the phase from trace to trace: after each round of
  // envelopes, in order on this thread.
  TPhaseHistory history;
  int64_t finished = 0;
  RunTraceRounds(traces, EnvelopeChunk, TracesPerThread * TWorkerPool::Instance().ThreadCount(), envelopes,
                 [&](int64_t end) {
                   while (finished < end) {
                     const int64_t at = finished * longTrace;
                     DQFrequencyTrace(out + at, in + at, longTrace, timeWindow, history, out + at);
                     ++finished;
                     if (!yield.Continue()) return false;
                   }
                   return true;
                 });
  return finished;
}

TToolForm* TDQ::CreateForm() { return TComponent::Create<TDQForm>(Application); }
