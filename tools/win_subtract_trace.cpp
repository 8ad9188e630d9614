/*
 * Runs the background removal and moves its settings between the places that hold them. The width
 * and Apply in force are plain members; the stored per-channel sets are separate, and packing or
 * unpacking copies between the two. Widths from the settings window, the dialog and the stream
 * readers are clamped before they are kept. ProcessChannel then takes the settings in force and
 * hands blocks of traces to the kernel.
 */
#include "tools/win_subtract_trace.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "profiledata/channel_store.h"
#include "radar/online_parameters.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"
#include "tools/win_subtract_kernel.h"
#include "tools/window_substr_average_form.h"
#include "tools/worker_pool.h"

#include <algorithm>

TWinSubtractTrace::TWinSubtractTrace(uint16_t w) : TToolBase<TWinSubtractParam>(w) {
  SetCaption(LoadResString(SWindowSubstrAverageCaption));
  AToolName = QString::fromUtf16(SWindowSubstrAverageToolName.english);
  AToolDscr = LoadResString(SWindowSubstrAverageDescription);
  AExecuting = true;
  FWidthInLine = 100;
  FillAllSets();
  typeOfPlugin = simple;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("WINDOWSUBSTRAVERAGE_ICON1"), QStringLiteral("WINDOWSUBSTRAVERAGE_ICON2"));
}

void TWinSubtractTrace::SetWidthWindow(int32_t value) {
  FWidthInLine = std::clamp(value, MinWidthWindow, MaxWidthWindow);
}

// Changes only the channel's stored set; the width and Apply in force stay as they are. It writes
// past SetWidthWindow, so it has to clamp for itself.
void TWinSubtractTrace::SetParam(int32_t NumberView, const void* P) {
  if (!Valid(NumberView) || !P) return;
  const auto& p = *static_cast<const TParametrsWindowedBackgroundRemoval*>(P);
  Param[static_cast<size_t>(NumberView)] = {p.pApplay, std::clamp(p.pWidthWindow, MinWidthWindow, MaxWidthWindow)};
}

// The counterpart of SetParam: changes the values in force and leaves the stored sets alone. The
// plugin name is ignored.
void TWinSubtractTrace::SetParameters(const QByteArray&, const void* P) {
  if (!P) return;
  const auto& p = *static_cast<const TParametrsWindowedBackgroundRemoval*>(P);
  SetWidthWindow(p.pWidthWindow);
  AExecuting = p.pApplay;
}

// Waits before packing, so the set is not taken in the middle of a run.
void TWinSubtractTrace::SaveParamPlugin(int32_t NumberView) {
  WaitWhileRuning();
  if (Valid(NumberView)) Param[static_cast<size_t>(NumberView)] = PackParams();
}

void TWinSubtractTrace::SetParamView(T2Dview* view) {
  if (!view) return;
  // Must come first: the two values passed on below are the members this call loads.
  GetParam(ToolHostOf(view).ChannelIndexOf(view));
  if (IOnlineStages* stages = view->OnlineStages()) {
    stages->SetWidthWindow(FWidthInLine);
    stages->SetWindowedBackgroundRemovalApplay(AExecuting);
  }
}

int64_t TWinSubtractTrace::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                          TRunYield& yield) {
  // Also keeps the division by longTrace below from dividing by zero.
  if (traces <= 0 || longTrace <= 0) return traces;
  // Copied once, so every block of the channel uses the same settings even if the dialog changes
  // them meanwhile.
  const int32_t W = FWidthInLine;
  const bool gauss = GausseRun;
  const long double koef = KoefGausse;
  // A plain block first sums its whole window: blocks of many windows keep that
  // extra reading small. A thread's share of a round is handed out in halves.
  const int64_t perThread = std::max<int64_t>({64, 8 * int64_t{W}, (256 * 1024) / (int64_t{longTrace} * 4)});
  // Each block reads neighbours outside a .. b from in, so out must be a separate buffer: writing
  // in place would feed finished traces into later windows.
  const auto part = [&](int64_t a, int64_t b) {
    if (gauss) {
      SubtractGaussWindowMean(in, traces, longTrace, W, koef, a, b, out);
    } else {
      SubtractPlainWindowMean(in, traces, longTrace, W, a, b, out);
    }
  };
  // With 512 samples and W = 100, perThread is max(64, 800, 128) = 800: blocks of 400 traces, and
  // rounds of 3200 on four threads.
  return RunTraceRounds(traces, std::max<int64_t>(1, perThread / 2), perThread * TWorkerPool::Instance().ThreadCount(),
                        part, [&](int64_t) { return yield.Continue(); });
}

// 5 percent of 1200 traces gives 60. Without a view the result is 0, which SetWidthWindow raises
// to 1.
int32_t TWinSubtractTrace::WidthFromPercent(int32_t percent, int32_t NumberView) const {
  const T2Dview* view = GetViewByIndx(NumberView);
  const long double traces = view ? static_cast<long double>(view->NumTraces()) : 0.0L;
  return SaturateToInt32(Round(percent * traces / 100.0L));
}

void TWinSubtractTrace::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  str.WriteValue<int32_t>(FWidthInLine);
}

void TWinSubtractTrace::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this, NumberView](TToolRecordFields& fields, const TToolRecordHead& head) {
                   int32_t value = 0;
                   // Format 32 holds a percentage, later ones a number of traces. An earlier
                   // format or a failed read leaves the width unchanged.
                   if (head.Format == 32 && fields.Read(value)) {
                     SetWidthWindow(WidthFromPercent(value, NumberView));
                   } else if (head.Format > 32 && fields.Read(value)) {
                     SetWidthWindow(value);
                   }
                 });
}

void TWinSubtractTrace::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView,
                 [this, NumberView](TToolRecordFields& fields, const TToolRecordHead&) {
                   // The older form holds a percentage whatever format its head gives.
                   int32_t percent = 0;
                   if (fields.Read(percent)) SetWidthWindow(WidthFromPercent(percent, NumberView));
                 });
}

TToolForm* TWinSubtractTrace::CreateForm() { return TComponent::Create<TWindowSubstrAverageForm>(Application); }
