/*
 * Computes the spectrum at the cursor and passes the channel's samples through the processing
 * chain unchanged. A cursor move enters at AfterChangeNumTrace, which places the cursor, trims the
 * window, prepares the harmonic kernels, and has DrawSpectrum average a line, take its statistics
 * and spectrum and show them. A chain run enters at execute, which saves the incoming samples as
 * the tool's input or restores them from that copy. The two paths meet in InputSamples, which
 * prefers the saved copy, and in RunChangeNumTrace with locDataTransform, which shorten a run
 * caused by a cursor move. A cursor move during a run waits until the run ends.
 */
#include "tools/imaging/spectrum_tool.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "platform/ui/chart.h"
#include "platform/ui/panels.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radargram/tool_messages.h"
#include "tools/imaging/spectrum_form.h"
#include "tools/saved_copies.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"

#include <algorithm>
#include <cstring>

namespace {
// Sets a re-entry flag for a scope.
class TFlagScope {
public:
  // The destructor writes false, not the former value, so the flag must be tested before a scope
  // is opened: a nested scope would clear it while the outer one still needs it. Leaving by an
  // exception clears it too.
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
};
}  // namespace

TSpectrum::TSpectrum(uint16_t w) : TToolBase<TSpectrumParam>(w) {
  // The registry name is the English text whatever the language: chain records
  // carry it, and the window finds tools by it.
  AToolName = QString::fromUtf16(SSpectrumToolName.english);
  AToolDscr = LoadResString(SSpectrumDescription);
  SetCaption(LoadResString(SSpectrumCaption));
  // A new tool starts with Apply on; a record read later can change that.
  AExecuting = true;
  typeOfPlugin = simple;
  FillAllSets();
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("SPECTRUM_ICON1"), QStringLiteral("SPECTRUM_ICON2"));
}

TSpectrum::~TSpectrum() = default;

// Null without a form, so callers test the result before they use it.
TDlgSpectrum* TSpectrum::Dialog() const { return dynamic_cast<TDlgSpectrum*>(Form()); }

TToolForm* TSpectrum::CreateForm() { return TComponent::Create<TDlgSpectrum>(Application); }

const T2Dview* TSpectrum::CurrentView() const { return GetViewByIndx(CurrentNumberView); }

const TSampleBlock* TSpectrum::dezoDataSave() const {
  return TSavedCopyStore::Instance().Peek(CopyOwner(), CurrentNumberView);
}

// Borrows a pointer into the saved copy or the display buffer; nothing is copied, so the result
// must not outlive either block. Without a view, settings or a large enough buffer it stays empty,
// and AverageLine then returns an empty line.
TSpectrumSamples TSpectrum::InputSamples() const {
  TSpectrumSamples s;
  const T2Dview* view = CurrentView();
  if (!view || !view->Settings()) return s;
  const int longTrace = view->Settings()->GetLongTrace();
  const int64_t bytes = view->SizeDat();
  if (longTrace <= 0 || bytes <= 0) return s;
  // The tool's input in the chain when it has one of the channel's size, else
  // the display buffer (no run yet).
  const TSampleBlock* input = TSavedCopyStore::Instance().Peek(CopyOwner(), CurrentNumberView);
  // The copy must match the channel's size exactly: one left from another size would be read with
  // the wrong trace layout.
  if (input && !input->Empty() && input->Bytes() == bytes) {
    s.Data = input->Data();
  } else if (view->dezoData.Bytes() >= bytes) {
    s.Data = view->dezoData.Data();
  } else {
    return s;
  }
  s.LongTrace = longTrace;
  // Limited to the whole traces the bytes can hold, at 4 bytes a sample: 8192 bytes with 512
  // samples a trace give 8192 / 4 / 512 = 4 traces, even if the view reports 5.
  s.Traces = std::min<int64_t>(std::max<int64_t>(view->NumTraces(), 0), bytes / 4 / longTrace);
  return s;
}

// The vertical length comes from the settings alone and can be above 0 while there are no samples;
// the horizontal one counts the traces really available.
int64_t TSpectrum::LineLength() const {
  const T2Dview* view = CurrentView();
  if (!view || !view->Settings()) return 0;
  if (!Horizontal()) return std::max(view->Settings()->GetLongTrace(), 0);
  return InputSamples().Traces;
}

std::vector<double> TSpectrum::GetAverageLine() const {
  const T2Dview* view = CurrentView();
  if (!view) return {};
  // The centre lies across the line: a row for the horizontal line, a trace for the vertical one.
  // Traces are numbered from MinNumTraces while the samples start at 0, so trace 105 in a channel
  // starting at 100 is index 5.
  const int64_t centre = Horizontal() ? CurrentDeep : int64_t{CurrentTrace} - view->MinNumTraces();
  return AverageLine(InputSamples(), Horizontal(), centre, DeltaPlus);
}

// ---- Window and axis ------------------------------------------------------------

void TSpectrum::GetStartStopDiapazon(bool isRunDiapazon) {
  // The flag is false while a caller writes into the edits; a call arriving then must neither move
  // the window nor set the flag back to true too early.
  if (!flChangeDigitEdit) return;
  const T2Dview* view = CurrentView();
  // Kept for later steps: it bounds the window here, sets the width of the harmonic kernels and
  // limits the points DispSpectrum draws.
  LongMax = SaturateToInt32(LineLength());
  // The cursor along the line, so trace and depth trade places compared with the centre in
  // GetAverageLine.
  AreaCurrent = Horizontal() ? SaturateToInt32(int64_t{CurrentTrace} - (view ? view->MinNumTraces() : 0))
                             : CurrentDeep;
  const bool traces = InputSamples().Traces > 0;
  if (isRunDiapazon) {
    if (traces) {
      // With Diapazon 100, the cursor at 40 and 512 entries, the window is 0 .. 140: the lower end
      // would be -60 and is cut, with no widening on the other side.
      AreaStart = SaturateToInt32(std::max<int64_t>(0, int64_t{AreaCurrent} - Diapazon));
      AreaStop = SaturateToInt32(std::min<int64_t>(int64_t{LongMax} - 1, int64_t{AreaCurrent} + Diapazon));
    } else {
      // Marks an empty window: ClampWindow turns -1 .. -1 into 0 .. -1, for which the statistics
      // and the spectrum stay 0.
      AreaStart = -1;
      AreaStop = -1;
    }
  } else {
    // The window is the tool's (the edits only show it): a start below 0 or a
    // stop past the line is brought back into the line.
    if (AreaStart < 0) AreaStart = 0;
    if (AreaStop > LongMax - 1) AreaStop = LongMax - 1;
  }
  if (TDlgSpectrum* dialog = Dialog()) {
    flChangeDigitEdit = false;
    dialog->ShowWindow(AreaStart, AreaStop, StepTime);
    flChangeDigitEdit = true;
  }
}

void TSpectrum::FreqAfterChange() {
  const T2Dview* view = CurrentView();
  const TSettingData* settings = view ? view->Settings() : nullptr;
  // Looked up again at each call because horizontal mode replaces MaxFr below with a limit taken
  // from StepTime.
  if (settings) MaxFr = MaxFrOfUnit(static_cast<int>(settings->GetTypeGPR()), MaxFr);
  const TFrequencyAxis axis = FrequencyAxis(Horizontal(), InputSamples().Traces, settings ? settings->GetSpanWidth() : 0,
                                            StepTime, MaxFr);
  dTime = axis.dTime;
  MaxFr = axis.MaxFr;
  MinFr = axis.MinFr;
  M = axis.M;
  // Entry 0 is unused, hence M + 1. The old spectrum is dropped together with its axis, so the two
  // vectors keep the same length until CalcSpectrum fills in new values.
  FreqLineInput.assign(static_cast<size_t>(M) + 1, 0.0);
  FreqAxisValue.assign(static_cast<size_t>(M) + 1, 0.0);
  // Cycles per unit of dTime; DispSpectrum multiplies by 1000. For a horizontal line of 4000 ms,
  // entry 10 is 0.0025 here and 2.5 Hz on the chart. A dTime that is not positive gives M = 0, so
  // the division is not reached.
  for (int32_t k = 1; k <= M; ++k) FreqAxisValue[static_cast<size_t>(k)] = static_cast<double>(k / dTime);
}

void TSpectrum::AfterChange(int32_t) {
  const T2Dview* view = CurrentView();
  // The longer of the two directions, enough for either orientation; Draw later sets both vectors
  // to the actual line's length.
  const int64_t entries = view && view->Settings()
                              ? std::max<int64_t>(view->Settings()->GetLongTrace(), std::max<int64_t>(view->NumTraces(), 0))
                              : 0;
  LineInput.assign(static_cast<size_t>(entries), 0.0);
  AxisValue.resize(static_cast<size_t>(entries));
  for (size_t b = 0; b < AxisValue.size(); ++b) AxisValue[b] = static_cast<double>(b);
  FreqAfterChange();
}

// ---- Line, statistics, spectrum ------------------------------------------------------

void TSpectrum::Draw() {
  if (NowDraw) return;
  TFlagScope drawing(NowDraw);
  LineInput = GetAverageLine();
  AxisValue.resize(LineInput.size());
  for (size_t b = 0; b < AxisValue.size(); ++b) AxisValue[b] = static_cast<double>(b);
  // Taken over the window only, while LineInput holds the entire line.
  const TLineStatistics statistics = WindowStatistics(LineInput, AreaStart, AreaStop);
  MatOzidanie = statistics.Mean;
  MiddleSqDelta = statistics.Deviation;
}

void TSpectrum::CalcSpectrum() {
  if (NowDraw) return;
  TFlagScope drawing(NowDraw);
  // Needs the line from Draw and M from FreqAfterChange. The frequencies refer to the full line's
  // length, not the window's, so moving the window leaves the axis valid.
  FreqLineInput = AmplitudeSpectrum(LineInput, AreaStart, AreaStop, M);
}

void TSpectrum::DrawSpectrum() {
  GetStartStopDiapazon(false);
  if (InputSamples().Traces > 0) {
    Draw();
    CalcSpectrum();
  } else {
    LineInput.clear();
    // Zeroed at its present size, so it still pairs with FreqAxisValue.
    FreqLineInput.assign(FreqLineInput.size(), 0.0);
  }
  if (Dialog()) DispSpectrum();
}

QString TSpectrum::StatisticsTitle() const {
  return QStringLiteral("Trace: %1, Depth: %2, MatOzidanie: %3, SredneKvadratichn: %4")
      .arg(CurrentTrace)
      .arg(CurrentDeep)
      .arg(QString::number(MatOzidanie, 'f', 2), QString::number(MiddleSqDelta, 'f', 2));
}

void TSpectrum::DispSpectrum() {
  TDlgSpectrum* dialog = Dialog();
  if (!dialog) return;
  dialog->ClearSpectrum();
  if (InputSamples().Traces > 0) {
    // LongMax can already belong to a new cursor position or orientation while LineInput is still
    // from the last Draw, so the shortest of the three lengths is drawn.
    const size_t points = std::min({LineInput.size(), AxisValue.size(), static_cast<size_t>(std::max(LongMax, 0))});
    for (size_t i = 0; i < points; ++i) dialog->Series1->AddXY(AxisValue[i], LineInput[i]);
    dialog->SetStatisticsTitle(StatisticsTitle());
    const size_t entries = std::min(FreqLineInput.size(), FreqAxisValue.size());
    for (size_t k = 1; k < entries; ++k) dialog->FreqSeries1->AddXY(1000 * FreqAxisValue[k], FreqLineInput[k]);
  }
  Wavelet_DrowLine();
  if (DialogLive()) dialog->DisplayParam();
}

// ---- Harmonic kernels ------------------------------------------------------------------

void TSpectrum::Wavelet_PrepareLine() {
  // Starting values beyond any kernel's range of 0 .. 899, so the first prepared kernel replaces
  // both. Without a kernel they stay reversed, mstart above mstop.
  mstart = 10000;
  mstop = -10000;
  const int64_t n = LineLength();
  for (int h = HarmonicFirst; h <= HarmonicLast; ++h) {
    THarmonicKernel& kernel = Harmonics[static_cast<size_t>(h - HarmonicFirst)];
    // No kernels without a line or a time span to spread them over.
    if (n <= 0 || !(dTime > 0)) {
      // Replaced by an empty kernel, so that CorrelateHarmonic finds no taps of an earlier line.
      kernel = THarmonicKernel{};
      continue;
    }
    // LongMax must be current, so GetStartStopDiapazon comes first. At 512 the width is 512 / (3 x
    // 256) = 0.67 for n = 2 and 512 / (3 x 16) = 10.67 for n = 6, doubling with each n.
    kernel = PrepareHarmonicKernel(h, dTime, n, LongMax);
    mstart = std::min(mstart, kernel.Start);
    mstop = std::max(mstop, kernel.Stop);
  }
}

bool TSpectrum::HarmonicsShown() const {
  const TDlgSpectrum* dialog = Dialog();
  return dialog && dialog->HarmonicPanel->Visible();
}

void TSpectrum::Wavelet_Execute(bool) {
  if (!AExecuting) return;
  // Nothing else reads the correlations: while their charts are hidden they are
  // not computed, and none of an older cursor position is kept.
  if (!HarmonicsShown()) {
    for (std::vector<double>& wavelet : HarmonicWavelet) wavelet.clear();
    return;
  }
  // The correlations cover the full averaged line, not just the window.
  const std::vector<double> line = GetAverageLine();
  for (int h = 0; h < HarmonicCount; ++h)
    HarmonicWavelet[static_cast<size_t>(h)] =
        CorrelateHarmonic(line, static_cast<int64_t>(line.size()), Harmonics[static_cast<size_t>(h)].Taps);
}

void TSpectrum::Wavelet_DrowLine() {
  Wavelet_PrepareLine();
  if (TDlgSpectrum* dialog = Dialog())
    for (int h = 0; h < HarmonicCount; ++h)
      dialog->ShowHarmonic(h, Harmonics[static_cast<size_t>(h)].Line, HarmonicWavelet[static_cast<size_t>(h)]);
}

// ---- The cursor ----------------------------------------------------------------------------

void TSpectrum::Refresh() { AfterChangeNumTrace(CurrentTrace, SaturateToInt32(int64_t{CurrentDeepTime} * 1000)); }

void TSpectrum::AfterChangeNumTrace(int32_t trace, int32_t y) {
  if (runing) {
    // Taken up when the run ends: the last position wins.
    pendingCursor_ = {trace, y};
    return;
  }
  const T2Dview* view = CurrentView();
  CurrentTrace = trace;
  CurrentDeepTime = RoundToInt32(y / 1000.0L);
  // y carries thousandths of the time unit; the sample is found from the unrounded time, while
  // CurrentDeepTime keeps whole units.
  CurrentDeep = view && view->Settings() ? view->Settings()->TimeToSample(y / 1000.0L) : 0;
  // Within the channel, so that the averaging always holds a trace or a row.
  if (view && view->Settings()) {
    if (view->NumTraces() > 0)
      CurrentTrace = static_cast<int32_t>(
          std::clamp<int64_t>(CurrentTrace, view->MinNumTraces(), view->MinNumTraces() + view->NumTraces() - 1));
    CurrentDeep = std::clamp(CurrentDeep, 0, std::max(view->Settings()->GetLongTrace() - 1, 0));
  }
  // The order matters: this sets LongMax, the kernels take their width from it, and
  // ExecuteChangeNumTrace correlates with the taps of those kernels.
  GetStartStopDiapazon(false);
  Wavelet_PrepareLine();
  ExecuteChangeNumTrace(false);
  DrawSpectrum();
  TDlgSpectrum* dialog = Dialog();
  if (DialogLive() && dialog->ExecCheckBox->Checked()) {
    // Set before the handler is called, so that the run it asks for can find the flag in
    // RunPassThrough.
    RunChangeNumTrace = true;
    dialog->ApplyClick(dialog);
  }
}

void TSpectrum::ExecuteChangeNumTrace(bool first) {
  GetParam(CurrentNumberView);
  if (AExecuting) {
    const T2Dview* view = CurrentView();
    const TSampleBlock* input = TSavedCopyStore::Instance().Peek(CopyOwner(), CurrentNumberView);
    if (view && input && !input->Empty() && input->Bytes() == view->SizeDat()) {
      // Notes which channel and size the saved input has. RunPassThrough compares both before it
      // takes the short way; the empty value in the other branch keeps an old note from matching.
      locDataTransform = {CurrentNumberView, input->Bytes()};
    } else {
      locDataTransform = {};
    }
  }
  Wavelet_Execute(first);
}

// ---- The run ------------------------------------------------------------------------------

void TSpectrum::execute(bool first, int32_t NumberView) {
  if (runing) return;
  T2Dview* view = GetViewByIndx(NumberView);
  if (!view) return;
  // Ends the run on every way out, exceptions included. The waiting cursor is cleared before it is
  // posted, and posting instead of calling lets execute return before the move is handled.
  struct TRunEnd {
    TSpectrum& tool;
    ~TRunEnd() {
      tool.EndRun();
      tool.FinishDeferredRequests();
      if (tool.pendingCursor_) {
        const auto [trace, y] = *tool.pendingCursor_;
        tool.pendingCursor_.reset();
        PostMessage(tool.handle, WM_TOOLTRACECHANGED, static_cast<WPARAM>(trace), static_cast<LPARAM>(y));
      }
    }
  };
  BeginRun();
  // Declared after BeginRun, so EndRun only follows a run that has begun. It is destroyed after
  // the catch block, so deferred requests already see the restored samples.
  TRunEnd end{*this};
  try {
    RunPassThrough(first, NumberView, *view);
  } catch (...) {
    // As the run protocol: the channel holds the tool's input, Apply stays.
    // Without a restart the display buffer is that input and was never written.
    const TSampleBlock* input = TSavedCopyStore::Instance().Find(CopyOwner(), NumberView);
    const int64_t bytes = view->SizeDat();
    if (first && input && !input->Empty() && input->Bytes() == bytes && view->dezoData.Bytes() >= bytes)
      std::memcpy(view->dezoData.Data(), input->Data(), static_cast<size_t>(bytes));
    throw;
  }
}

void TSpectrum::RunPassThrough(bool first, int32_t NumberView, T2Dview& view) {
  GetParam(NumberView);
  const int64_t bytes = view.SizeDat();
  // The copies below move this many bytes, so a display buffer smaller than that ends the run
  // here.
  if (bytes <= 0 || view.dezoData.Bytes() < bytes) return;

  IToolHost& host = Host();
  host.SetProgressWidth(NumberView, host.ProgressFullWidth());
  host.Yield();

  auto& store = TSavedCopyStore::Instance();
  TSavedCopyPin pin(CopyOwner(), NumberView);
  int32_t* out = view.dezoData.Data();
  if (RunChangeNumTrace && locDataTransform.Channel == NumberView) {
    // The hand-over reaches only its own channel, at its own size, in a run that
    // restarts at this tool; a run from the top makes it stale.
    RunChangeNumTrace = false;
    const TSampleBlock* input = store.Find(CopyOwner(), NumberView);
    // If a condition fails, the run goes on along the ordinary path below.
    if (first && locDataTransform.Bytes == bytes && input && input->Bytes() == bytes) {
      std::memcpy(out, input->Data(), static_cast<size_t>(bytes));
      // The correlations are not repeated on this way: ExecuteChangeNumTrace has already dealt
      // with them for the new cursor position.
      if (DialogLive()) GetParam(CurrentNumberView);
      return;
    }
  }
  // With first false the buffer holds the previous step's output, which becomes the saved input.
  // With first true the chain restarts here, so the input is copied back into the buffer instead.
  if (!first) {
    TSampleBlock& copy = store.Ensure(CopyOwner(), NumberView, bytes);
    std::memcpy(copy.Data(), out, static_cast<size_t>(bytes));
  } else {
    const TSampleBlock* input = store.Find(CopyOwner(), NumberView);
    if (!input || input->Empty() || input->Bytes() != bytes) return;
    std::memcpy(out, input->Data(), static_cast<size_t>(bytes));
  }
  // The correlations belong to the channel the dialog shows.
  if (AExecuting && NumberView == CurrentNumberView) Wavelet_Execute(first);
  // The run began with GetParam for its own channel; this returns to the parameters of the channel
  // the dialog shows.
  if (DialogLive()) GetParam(CurrentNumberView);
}

// ---- Record and dialog ------------------------------------------------------------------------

void TSpectrum::SaveToStream(TStream& str) {
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  // The only value this tool adds after the common fields. ReadFromUniStream reads it last, so
  // both must keep the same order.
  str.WriteValue<int32_t>(CurrentTrace);
}

void TSpectrum::ReadFromUniStream(TStream& str, int32_t NumberView) {
  TToolRecordFields fields(str);
  uint8_t format = 0;
  QString caption;
  bool apply = false;
  // Each read depends on the one before, so a record that breaks off keeps what was read up to
  // there: the caption can change while Apply stays as it was.
  if (fields.Read(format) && format > 31 && fields.ReadUniString(caption)) {
    SetCaption(caption);
    if (fields.ReadBool(apply)) {
      AExecuting = apply;
      fields.Read(CurrentTrace);
    }
  }
  // Runs even when the record could not be read, storing the values then held.
  SaveParamPlugin(NumberView);
}

int TSpectrum::SetPropertyes(bool adding) {
  // Without a form yet, the cursor starts at trace 0, even after a record supplied another one;
  // once the form exists, the trace is kept.
  if (!Form()) CurrentTrace = 0;
  return TToolBase<TSpectrumParam>::SetPropertyes(adding);
}
