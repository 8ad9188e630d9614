/*
 * Keeps a channel's wavelet filter settings, turns them into correlation kernels and runs traces
 * through those kernels. The working fields (time scale, step, count, invert, apply) are what the
 * dialog and the record readers change; Param holds a stored set per channel, and PackParams and
 * UnpackParams move values between the two. PrepareLine builds a kernel per harmonic from the
 * working fields and one channel's sample interval, and ProcessTraces then reads the kernels
 * without changing them. Kernels therefore have to be rebuilt after a change of scale, step, count
 * or channel; PrepareRun does so before a run.
 */
#include "tools/wavelet.h"

#include "platform/rtl/extended.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "profiledata/channel_store.h"
#include "profiledata/gpr_constants.h"
#include "profiledata/setting_data.h"
#include "radar/online_parameters.h"
#include "radar/plugins_online.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_shell.h"
#include "tools/tool_strings.h"
#include "tools/waveleter_form.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Format 32 and the older form kept the time scale as a count N: 10000 / (15 N) ns.
long double TimescaleFromCount(int32_t N) { return N == 0 ? 1.6L : 10000.0L / (15.0L * N); }

// Takes the fourth of four counts and skips over the first three. A record that ends early leaves
// the time scale as it was, since a partly read array would otherwise pass its zero on as a real
// count. Example: N = 400 gives 10000 / 6000, about 1.67 ns.
void ReadCountBody(TToolRecordFields& fields, TWaveletRecordValues& values) {
  int32_t v[4] = {};
  bool complete = true;
  for (int32_t& value : v) complete = complete && fields.Read(value);
  if (complete) values.Timescale = TimescaleFromCount(v[3]);
}

}  // namespace

void ReadWaveletRecordBody(TToolRecordFields& fields, uint8_t format, TWaveletRecordValues& values) {
  // Formats below 32 change nothing, so the caller's values stay in force.
  if (format < 32) return;
  if (format == 32) {
    ReadCountBody(fields, values);
    return;
  }
  fields.ReadExtended(values.Timescale);
  if (format == 33) {
    // Format 33 stores no harmonics or invert, so these are set outright; otherwise the tool's
    // previous settings would leak into the loaded record.
    values.isInvert = false;
    values.HarmonicCount = 1;
    values.dHarmonic = 1.0L;
    return;
  }
  fields.ReadBool(values.isInvert);
  fields.Read(values.HarmonicCount);
  fields.ReadExtended(values.dHarmonic);
}

void ReadOldWaveletRecordBody(TToolRecordFields& fields, TWaveletRecordValues& values) {
  ReadCountBody(fields, values);
}

TWavelet::TWavelet(uint16_t w) : TToolBase<TWaveletParam>(w) {
  SetCaption(LoadResString(SWaveleterCaption));
  AToolName = QString::fromUtf16(SWaveleterToolName.english);
  AToolDscr = LoadResString(SWaveleterDescription);
  AExecuting = true;
  Timescale = 2.0L;
  dHarmonic = 1.0L;
  SetHarmonicCount(1);
  isInvert = false;
  FillAllSets();
  typeOfPlugin = simple;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("WAVELETER_ICON1"), QStringLiteral("WAVELETER_ICON2"));
}

// The half is derived here so that it cannot drift from the count, and the clamp keeps it within
// the kernel store's 9. An even count rounds down: 4 gives half 1, so three harmonics -1 .. 1 are
// run.
void TWavelet::SetHarmonicCount(int32_t value) {
  AHarmonicCount = std::clamp(value, 1, MaxHarmonicCount);
  FHarmonicHalf = (AHarmonicCount - 1) / 2;
}

// A time scale or step that is not finite leaves the working value alone, and the count passes
// through SetHarmonicCount so that the half follows it.
void TWavelet::UnpackParams(const TWaveletParam& set) {
  AExecuting = set.Apply;
  if (std::isfinite(set.Timescale)) Timescale = set.Timescale;
  SetHarmonicCount(set.HarmonicCount);
  if (std::isfinite(set.dHarmonic)) dHarmonic = set.dHarmonic;
  isInvert = set.isInvert;
}

// Time span divided by samples per trace: 100 ns over 500 samples gives 0.2 ns. A trace length of
// 0 or less also returns 0, which avoids the division.
long double TWavelet::SampleInterval(int32_t n) const {
  const T2Dview* view = GetViewByIndx(n);
  const TSettingData* settings = view ? view->Settings() : nullptr;
  if (!settings || settings->GetLongTrace() <= 0) return 0;
  return static_cast<long double>(settings->GetSpanWidth()) / settings->GetLongTrace();
}

void TWavelet::PrepareLineHarmonic(int32_t n, int h) {
  h = std::clamp(h, -TWaveletKernels::MaxHalf, TWaveletKernels::MaxHalf);
  const T2Dview* view = GetViewByIndx(n);
  // A negative width takes no part (weight 0); a zero width none either.
  const long double width = Timescale + dHarmonic * h;
  // The weight falls off with distance from the centre: for three harmonics H = 1 and s = 2/3, so
  // the centre weighs 1 and its neighbours exp(-1.125), about 0.32.
  const long double b = width > 0 ? HarmonicWeight(h, FHarmonicHalf) : 0.0L;
  PluginsOnline::PrepareWaveletTaps(width, view ? view->Settings() : nullptr, Kernels.line, Kernels.start,
                                    Kernels.stop, Kernels.CorLength, Kernels.CorFunc, b, MinWidthWeight);
  // Must follow the build directly: it copies the line, taps and bounds of the kernel built last,
  // which the next harmonic overwrites.
  Kernels.StoreHarmonic(h);
}

// The bounds are reset first so that mstart and mstop cover just this set of kernels. Slots beyond
// the current half keep older kernels, so readers must stay within -H .. H.
void TWavelet::PrepareLine(int32_t n) {
  Kernels.ResetBounds();
  for (int h = -FHarmonicHalf; h <= FHarmonicHalf; ++h) PrepareLineHarmonic(n, h);
}

long double TWavelet::ApplyHarmonicStepBound() {
  const long double span = Timescale / (AHarmonicCount / 2.0L);
  const long double limit = std::trunc(10.0L * span) / 10.0L;
  if (dHarmonic > span) dHarmonic = limit;
  return limit;
}

// The 0 returned without a view or settings means "no value"; callers test for a positive result
// before using it.
long double TWavelet::AntennaTimescale(int32_t n) const {
  const T2Dview* view = GetViewByIndx(n);
  const TSettingData* settings = view ? view->Settings() : nullptr;
  return settings ? UnitParams(settings->GetTypeGPR()).TimeScaleForWavelet : 0.0L;
}

void TWavelet::ChangeTimescaleIfNoCorrect(int32_t n) {
  if (!ToolShell().SimpleMode()) return;
  const long double x = AntennaTimescale(n);
  if (x > 0 && x != Timescale) {
    // The new scale is assigned before saving because SaveParamPlugin packs the working fields;
    // the other working values go into set n along with it.
    Timescale = x;
    SaveParamPlugin(n);
  }
}

// Filters the traces first .. end - 1. The accumulator belongs to the call, so blocks on different
// threads share just the kernels, which are read and not written.
void TWavelet::ProcessTraces(const int32_t* in, int32_t* out, int64_t first, int64_t end, int longTrace) const {
  if (longTrace <= 0) return;
  // One accumulator per sample of the trace being filtered (BufSum).
  std::vector<long double> sum(static_cast<size_t>(longTrace));
  for (int64_t t = first; t < end; ++t) {
    const int32_t* x = in + t * longTrace;
    int32_t* y = out + t * longTrace;
    // CorrelateTrace adds to the sums, so they have to start from zero for every trace.
    std::fill(sum.begin(), sum.end(), 0.0L);
    for (int h = -FHarmonicHalf; h <= FHarmonicHalf; ++h) {
      const int32_t n = Kernels.TapCount(h);
      if (n > 0) CorrelateTrace(x, longTrace, Kernels.Taps(h).data(), n, KernelHalf(n), sum.data());
    }
    if (isInvert) {
      // With a sample of 100 and a sum of 30 this writes 70, where the plain filter writes 30.
      for (int k = 0; k < longTrace; ++k) y[k] = RoundToInt32Fast(x[k] - sum[k]);
    } else {
      for (int k = 0; k < longTrace; ++k) y[k] = RoundToInt32Fast(sum[k]);
    }
  }
}

// Changes the stored set of one channel and leaves the working fields and kernels alone. The set
// is written directly, so the count is clamped here instead of in SetHarmonicCount. P is cast
// unchecked and must point to a TParametrsWavelet.
void TWavelet::SetParam(int32_t NumberView, const void* P) {
  if (!Valid(NumberView) || !P) return;
  const auto& p = *static_cast<const TParametrsWavelet*>(P);
  TWaveletParam& set = Param[static_cast<size_t>(NumberView)];
  set.Apply = p.pApplay;
  if (std::isfinite(p.pTimescale)) set.Timescale = p.pTimescale;
  set.HarmonicCount = std::clamp(p.pHarmonicCount, 1, MaxHarmonicCount);
  if (std::isfinite(p.pdHarmonic)) set.dHarmonic = p.pdHarmonic;
  set.isInvert = p.pisInvert;
}

// Unlike SetParam, this changes the working fields and not a stored set, then builds the kernels
// for channel 0's sample interval. The name is ignored.
void TWavelet::SetParameters(const QByteArray&, const void* P) {
  if (!P) return;
  const auto& p = *static_cast<const TParametrsWavelet*>(P);
  SetHarmonicCount(1);
  if (std::isfinite(p.pTimescale)) Timescale = p.pTimescale;
  AExecuting = p.pApplay;
  SetHarmonicCount(p.pHarmonicCount);
  if (std::isfinite(p.pdHarmonic)) dHarmonic = p.pdHarmonic;
  isInvert = p.pisInvert;
  PrepareLine(0);
}

// Waits for a run to end before packing the working fields; an invalid channel number is ignored
// after the wait.
void TWavelet::SaveParamPlugin(int32_t NumberView) {
  WaitWhileRuning();
  if (Valid(NumberView)) Param[static_cast<size_t>(NumberView)] = PackParams();
}

void TWavelet::SetParamView(T2Dview* view) {
  if (!view) return;
  // Loads the channel's set first, because the stages below are given the working fields.
  GetParam(ToolHostOf(view).ChannelIndexOf(view));
  if (IOnlineStages* stages = view->OnlineStages()) {
    stages->SetWaveletTimescale(Timescale);
    stages->SetWaveletApplay(AExecuting);
  }
}

int TWavelet::SetPropertyes(bool b) {
  if (b && !Form()) {
    // The new tool starts from each channel's antenna; a channel without a view,
    // or whose antenna has no time scale, takes the one before it.
    for (int32_t n = 0; n < ToolChannels; ++n) {
      const long double x = AntennaTimescale(n);
      if (GetViewByIndx(n) && x > 0) Timescale = x;
      TWaveletParam& set = Param[static_cast<size_t>(n)];
      set.Apply = AExecuting;
      set.Timescale = Timescale;
      set.HarmonicCount = AHarmonicCount;
      set.dHarmonic = dHarmonic;
    }
    // The loop leaves Timescale at the last channel's value, so the current channel's antenna
    // scale is put back when it has one.
    const long double x = AntennaTimescale(CurrentNumberView);
    if (x > 0) Timescale = x;
  }
  return TToolBase<TWaveletParam>::SetPropertyes(b);
}

// Writes the working fields, not the stored sets. The order must stay the one
// ReadWaveletRecordBody uses for format 34: scale, invert byte, count, step.
void TWavelet::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  WriteExtended(str, Timescale);
  str.WriteValue<uint8_t>(isInvert ? 1 : 0);
  str.WriteValue<int32_t>(AHarmonicCount);
  WriteExtended(str, dHarmonic);
}

void TWavelet::ReadFromUniStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Current, NumberView,
                 [this, NumberView](TToolRecordFields& fields, const TToolRecordHead& head) {
                   // Starts from the current fields so that whatever the record lacks keeps its
                   // value.
                   TWaveletRecordValues values{Timescale, isInvert, AHarmonicCount, dHarmonic};
                   ReadWaveletRecordBody(fields, head.Format, values);
                   Timescale = values.Timescale;
                   isInvert = values.isInvert;
                   SetHarmonicCount(values.HarmonicCount);
                   dHarmonic = values.dHarmonic;
                   PrepareLine(NumberView);
                 });
}

void TWavelet::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView,
                 [this, NumberView](TToolRecordFields& fields, const TToolRecordHead&) {
                   TWaveletRecordValues values{Timescale, isInvert, AHarmonicCount, dHarmonic};
                   ReadOldWaveletRecordBody(fields, values);
                   // The older body can change just the time scale, so the other values are not
                   // copied back.
                   Timescale = values.Timescale;
                   PrepareLine(NumberView);
                 });
}

TToolForm* TWavelet::CreateForm() { return TComponent::Create<TWaveleterForm>(Application); }

// The time scale may be replaced in simple mode, so this has to come before the kernels are built
// from it.
void TWavelet::PrepareRun() {
  ChangeTimescaleIfNoCorrect(RunChannel());
  PrepareLine(RunChannel());
}
