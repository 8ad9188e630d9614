/*
 * Runs a recursive filter over a channel's traces and computes the input, output and filter
 * spectra that the dialog shows. Derived tools supply the filter itself through FilterTraces and
 * FilterResponse; ProcessChannel spreads the traces over the workers and keeps a copy of each
 * channel's result. AfterRun fills that copy with the input if the filter did not run, then
 * redraws, so the output spectrum matches the last run. LineReAllocMem must have sized the
 * spectrum lines for the channel before DrawSpectrum can fill them. NowRunned and NowDraw are
 * flags that stop re-entry.
 */
#include "tools/frequency_filter_tool.h"

#include "platform/rtl/extended.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "profiledata/channel_store.h"
#include "profiledata/gpr_constants.h"
#include "profiledata/setting_data.h"
#include "tools/filter_spectrum.h"
#include "tools/frequency_filter_form.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {
// Converts MHz to radians per microsecond, as 1 MHz is one cycle per microsecond: 250 MHz is about
// 1570.8 rad/us.
constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;

// Traces handed to the filter at once (it steps several side by side).
constexpr int64_t TracesPerCall = 64;

// Traces per worker and round (a tool that looks at the break flag between
// traces does so between rounds), handed out in pieces.
constexpr int64_t TracesPerRound = 64;
// A multiple of the four traces the kernels step side by side, so a full piece splits into whole
// groups.
constexpr int64_t TracesPerFilterPiece = 16;

// Clears a flag on every way out.
class TFlagScope {
public:
  // The destructor sets the flag to false, not to its earlier value, so scopes on one flag must
  // not nest: callers test the flag and return before they create one.
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
};

int32_t MiddleTrace(const T2Dview& view) {
  // The sum is formed in extended precision, so large trace numbers cannot overflow an integer
  // before the halving.
  return SaturateToInt32(Round((static_cast<long double>(view.MinNumTraces()) + view.MaxNumTraces()) / 2));
}
}  // namespace

TFrequencyFilterTool::TFrequencyFilterTool(uint16_t w) : TToolProtocol(w) {}

// Rounding takes up the small error of the division, so a frequency given to SetFrequency comes
// back as the same whole number.
int32_t TFrequencyFilterTool::Frequency() const { return RoundToInt32(AOmega0 / TwoPi); }

void TFrequencyFilterTool::SetFrequency(int32_t f) { AOmega0 = TwoPi * f; }

const TSampleBlock* TFrequencyFilterTool::OutputCopy(int32_t NumberView) const {
  if (NumberView < 0 || NumberView >= ToolChannels) return nullptr;
  const TSampleBlock& copy = locOutputData_[static_cast<size_t>(NumberView)];
  // An empty block means that nothing is stored for the channel; callers then get null and show no
  // output line.
  return copy.Empty() ? nullptr : &copy;
}

void TFrequencyFilterTool::FrequencyInit(int32_t NumberView) {
  const T2Dview* view = GetViewByIndx(NumberView);
  if (!view || !view->Settings()) return;
  const TUnitParamExt& unit = UnitParams(view->Settings()->GetTypeGPR());
  // The unit table holds GHz and the tool MHz, so 3 becomes 3000. Without a view or its settings,
  // both MaxFr and the frequency keep their values.
  MaxFr = RoundToInt32(1000.0L * unit.MaxFreqForFilter);
  SetFrequency(unit.FreqForFilter);
}

void TFrequencyFilterTool::LineReAllocMem(int32_t NumRadar) {
  const T2Dview* view = GetViewByIndx(NumRadar);
  const TSettingData* settings = view ? view->Settings() : nullptr;
  const double span = settings ? settings->GetSpanWidth() : 0;
  int n = 0;
  if (settings && span > 0 && std::isfinite(span)) {
    // The lowest frequency has one period in the time span: a span of 100 ns gives 10 MHz. MaxFr
    // must already be this channel's, since the line count on the next line depends on it.
    MinFr = RoundToInt32(1000.0L / span);
    n = SpectrumLineCount(span, MaxFr, settings->GetLongTrace());
  }
  // Damaged settings leave no lines, so no stale spectrum of another channel shows.
  for (std::vector<double>* line : {&LineInput, &LineOutput, &LineFilter, &AxisValue})
    line->assign(static_cast<size_t>(n) + 1, 0.0);
  for (int k = 1; k <= n; ++k) AxisValue[static_cast<size_t>(k)] = k / span;
}

long double TFrequencyFilterTool::SampleInterval(int32_t NumberView) const {
  const T2Dview* view = GetViewByIndx(NumberView);
  const TSettingData* settings = view ? view->Settings() : nullptr;
  if (!settings || settings->GetLongTrace() <= 0) return 0;
  const long double span = settings->GetSpanWidth();
  if (!(span > 0) || !std::isfinite(span)) return 0;
  // Nanoseconds per trace become microseconds per sample, to match omega0 in rad/us: 100 ns over
  // 500 samples gives 0.0002 us. The 0 returned for unusable settings makes ProcessChannel pass
  // the data unfiltered and Draw return early.
  return span / (static_cast<long double>(settings->GetLongTrace()) * 1000);
}

// ---- Run ---------------------------------------------------------------------------

void TFrequencyFilterTool::PrepareRun() {
  // When this run is not the first, the stored output may belong to other input, so its mark is
  // dropped; StoreOutputCopy sets it again once a result is complete.
  if (!RunFirst()) outputOfInput_[static_cast<size_t>(RunChannel())] = false;
}

void TFrequencyFilterTool::AfterRun() {
  // Apply off: the output is the input.
  if (!filterRan_ && HasSavedInput(RunChannel()))
    StoreOutputCopy(GetLocDataByIndx(RunChannel()), GetSizeLocDataByIndx(RunChannel()));
  // Cleared for the next run: ProcessChannel sets it on entry, so a run that skips ProcessChannel
  // is recognised above.
  filterRan_ = false;
  if (Form()) DrawSpectrum();
}

void TFrequencyFilterTool::StoreOutputCopy(const int32_t* samples, int64_t bytes) {
  TSampleBlock& copy = locOutputData_[static_cast<size_t>(RunChannel())];
  if (copy.Bytes() != bytes) copy.Allocate(bytes);
  std::memcpy(copy.Data(), samples, static_cast<size_t>(bytes));
  SizeLocOutputData = bytes;
  outputOfInput_[static_cast<size_t>(RunChannel())] = true;
}

void TFrequencyFilterTool::KeepAfterBreak(const int32_t* in, int32_t* out, int64_t samples) const {
  const TSampleBlock& copy = locOutputData_[static_cast<size_t>(RunChannel())];
  // The earlier output is used only if it was made from this same input and is long enough for the
  // copy; otherwise the unfiltered input is written, so the buffer is never left half filtered.
  const bool lastOutput =
      RunFirst() && outputOfInput_[static_cast<size_t>(RunChannel())] && copy.Samples() >= samples;
  std::memcpy(out, lastOutput ? copy.Data() : in, static_cast<size_t>(samples) * sizeof(int32_t));
}

int64_t TFrequencyFilterTool::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                             TRunYield&) {
  filterRan_ = true;
  IToolHost& host = Host();
  const int64_t filtered = std::max<int64_t>(traces, 0) * std::max(longTrace, 0);
  // Raised before the run: nothing is filtered.
  if (host.Br()) {
    KeepAfterBreak(in, out, filtered);
    return traces;
  }
  const T2Dview* view = GetViewByIndx(RunChannel());
  const int64_t bytes = view ? view->SizeDat() : 0;
  const long double dt = SampleInterval(RunChannel());
  // The filter then works in place on this copy. It also serves as the result when the interval,
  // Range or a dimension is zero and nothing is filtered.
  std::memcpy(out, in, static_cast<size_t>(filtered) * sizeof(int32_t));
  bool broke = false;
  if (dt > 0 && ARange > 0 && traces > 0 && longTrace > 0) {
    const auto part = [&](int64_t a, int64_t b) {
      for (int64_t t = a; t < b; t += TracesPerCall) {
        // The last call takes what is left: a part of 150 traces is filtered as 64, 64 and 22.
        const int count = static_cast<int>(std::min(TracesPerCall, b - t));
        FilterTraces(out + t * longTrace, count, longTrace, dt);
      }
    };
    const bool betweenTraces = BreakBetweenTraces();
    RunTraceRounds(traces, TracesPerFilterPiece, TracesPerRound * TWorkerPool::Instance().ThreadCount(), part,
                   [&](int64_t) {
                     // A tool that does not allow a break between traces runs through all rounds,
                     // and the flag is looked at only after the last one.
                     broke = betweenTraces && host.Br();
                     return !broke;
                   });
    broke = broke || host.Br();
  }
  if (broke) {
    // Only another thread could have raised it meanwhile; the output copy stays.
    KeepAfterBreak(in, out, filtered);
    return traces;
  }
  // Samples past the last whole trace are no trace's: they pass unchanged.
  if (bytes > filtered * 4)
    std::memcpy(out + filtered, in + filtered, static_cast<size_t>(bytes - filtered * 4));
  // Reached only by a complete run, so a broken one never replaces the stored output.
  StoreOutputCopy(out, bytes);
  return traces;
}

// ---- Record ------------------------------------------------------------------------

void TFrequencyFilterTool::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  // ReadFromUniStream reads these four fields in this order and with these widths; Range takes one
  // byte.
  WriteExtended(str, AOmega0);
  WriteExtended(str, ATau);
  str.WriteValue<uint8_t>(ATypeFilter);
  str.WriteValue<uint8_t>(ARange);
}

void TFrequencyFilterTool::ReadFromUniStream(TStream& str, int32_t NumberView) {
  // Comes first so that the antenna's frequency stands when the record is of format 31 or lower,
  // or its omega0 is not finite.
  FrequencyInit(NumberView);
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this](TToolRecordFields& fields, const TToolRecordHead& head) {
                   if (head.Format > 31) {
                     // A value that is not finite is passed over: the field keeps its value.
                     fields.ReadExtended(AOmega0);
                     fields.ReadExtended(ATau);
                     // Read into a local first, so an unknown type in the record does not reach
                     // ATypeFilter.
                     uint8_t type = ATypeFilter;
                     if (fields.Read(type) && ValidType(type)) ATypeFilter = type;
                     fields.Read(ARange);
                   }
                   AfterRecordRead();
                 });
}

// ---- Dialog ------------------------------------------------------------------------

int TFrequencyFilterTool::SetPropertyes(bool b) {
  // With the dialog already open, the channel, trace and parameters are left alone and only the
  // base acts.
  if (Form()) return TToolProtocol::SetPropertyes(b);
  NowRunned = false;
  if (b) {
    // With b set, the dialog starts on channel 0 with Apply on for all channels; otherwise the
    // current channel's set is loaded and the Apply states stay.
    CurrentNumberView = 0;
    GetParam(0);
    SetAllApply(true);
    AExecuting = true;
  } else {
    GetParam(CurrentNumberView);
  }
  if (const T2Dview* view = GetViewByIndx(0)) CurrentTrace = MiddleTrace(*view);
  return TToolProtocol::SetPropertyes(b);
}

void TFrequencyFilterTool::AfterChangeNumTrace(int32_t n, int32_t) {
  if (NowRunned) return;
  TFlagScope running(NowRunned);
  const T2Dview* view = GetViewByIndx(CurrentNumberView);
  // The upper bound is exclusive. A trace outside the view leaves CurrentTrace as it was, but the
  // spectra are still redrawn.
  if (view && n >= view->MinNumTraces() && n < view->MaxNumTraces()) CurrentTrace = n;
  DrawSpectrum();
}

void TFrequencyFilterTool::AfterChangeNumView(int32_t NumView, int32_t OldNumView) {
  if (NumView < 0 || NumView >= ToolChannels || NowRunned) return;
  TToolProtocol::AfterChangeNumView(NumView, OldNumView);
}

void TFrequencyFilterTool::RefreshPropertyes() {
  TToolProtocol::RefreshPropertyes();
  DrawSpectrum();
}

// Null when no dialog is open or the open one is of another class, so callers must test the
// result.
TFrequencyFilterForm* TFrequencyFilterTool::SpectrumForm() const { return dynamic_cast<TFrequencyFilterForm*>(Form()); }

// ---- Spectra -----------------------------------------------------------------------

void TFrequencyFilterTool::Draw(int32_t AView, const int32_t* Buf, int64_t bufSamples, bool line, int64_t tr,
                                std::vector<double>& filter) {
  if (NowDraw) return;
  TFlagScope drawing(NowDraw);
  const T2Dview* view = GetViewByIndx(AView);
  const TSettingData* settings = view ? view->Settings() : nullptr;
  const int longTrace = settings ? settings->GetLongTrace() : 0;
  const long double dt = SampleInterval(AView);
  // The vector has an unused element 0, hence the minus 1. One of size 1, as LineReAllocMem leaves
  // for damaged settings, gives no lines and ends the call here.
  const int lines = std::min(static_cast<int>(filter.size()) - 1, longTrace);
  if (dt <= 0 || lines <= 0) return;
  std::vector<int32_t> trace(static_cast<size_t>(longTrace), 0);
  if (line) {
    // The filter's spectrum is that of its response to a single impulse, passed through the tool's
    // own recurrence; Buf and tr are not used in this mode.
    if (SpectrumImpulseSample < longTrace) trace[SpectrumImpulseSample] = SpectrumImpulseValue;
    FilterResponse(trace.data(), longTrace, dt);
  } else {
    if (tr < view->MinNumTraces() || tr >= view->MaxNumTraces()) tr = (view->MinNumTraces() + view->MaxNumTraces()) / 2;
    // The buffer starts at the view's first trace: with MinNumTraces 10 and 512 samples a trace,
    // trace 12 begins at sample 1024. The check below rejects a trace that would reach past the
    // buffer's end.
    const int64_t offset = (tr - view->MinNumTraces()) * longTrace;
    if (!Buf || offset < 0 || offset + longTrace > bufSamples) return;
    std::copy_n(Buf + offset, longTrace, trace.begin());
  }
  std::vector<double> spectrum = AmplitudeSpectrum(trace.data(), longTrace, lines);
  if (line && NegatedResponse())
    for (double& v : spectrum) v = -v;
  std::copy(spectrum.begin(), spectrum.end(), filter.begin());
}

void TFrequencyFilterTool::DrawSpectrum() {
  // Must come first: an override may load the current channel's set, which also resizes the lines
  // filled below.
  BeforeSpectrum();
  const int32_t channel = CurrentNumberView;
  const T2Dview* view = GetViewByIndx(channel);
  const int32_t* input = GetLocDataByIndx(channel);
  if (!view || !input) return;
  Draw(channel, input, 0, true, 0, LineFilter);
  // Cleared beforehand because Draw can return without writing, which would leave the previous
  // trace's spectrum in place.
  std::fill(LineInput.begin(), LineInput.end(), 0.0);
  std::fill(LineOutput.begin(), LineOutput.end(), 0.0);
  if (view->NumTraces() > 0) {
    Draw(channel, input, GetSizeLocDataByIndx(channel) / 4, false, CurrentTrace, LineInput);
    if (const TSampleBlock* output = OutputCopy(channel))
      Draw(channel, output->Data(), output->Bytes() / 4, false, CurrentTrace, LineOutput);
  }
  if (Form()) DispSpectrum();
}

void TFrequencyFilterTool::DispSpectrum() {
  TFrequencyFilterForm* form = SpectrumForm();
  if (!form) return;
  const T2Dview* view = GetViewByIndx(CurrentNumberView);
  const bool traces = view && view->NumTraces() > 0;
  // Null, rather than a line of zeros, tells the form to leave that series empty; the filter's
  // curve is shown even without traces.
  form->ShowSpectra(AxisValue, traces ? &LineInput : nullptr, traces && OutputCopy(CurrentNumberView) ? &LineOutput : nullptr,
                    LineFilter);
}
