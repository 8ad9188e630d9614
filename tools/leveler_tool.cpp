/*
 * Finds a surface sample for each trace, smooths the resulting line, shows it and, on request,
 * flattens the traces along it. PrepareRun stores the time window that the envelope search reads,
 * so it must come before ProcessChannel. ProcessChannel fills SurfaceLine through worker threads;
 * DrowSurfaceLine then derives MedianLine from it and BloorLine from MedianLine, an order that has
 * to hold. Because SurfaceLine is kept, the dialog can call DrowSurfaceLine alone after a
 * smoothing change.
 */
#include "tools/leveler_tool.h"

#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "profiledata/channel_store.h"
#include "profiledata/geometry_gpr.h"
#include "profiledata/hilbert.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "profiledata/utilits.h"
#include "tools/leveler_form.h"
#include "tools/leveler_kernel.h"
#include "tools/tool_form.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <cstring>

namespace {
// The first polyline's nodes, in order of decreasing trace; none without one.
std::vector<TPoint> FirstPolylineNodes(const T2Dview* view) {
  // A null at any step carries through to an empty node list, which ProcessChannel takes as having
  // no drawn line.
  const TSettingData* settings = view ? view->Settings() : nullptr;
  const TPolyLineMarkersArray* polylines = settings ? settings->PolyLineMarkersArray : nullptr;
  const TPolyLineMarkersData* first = polylines ? polylines->GetPolyLineMarkersArray(0) : nullptr;
  return first ? ManualNodes(first->Nodes()) : std::vector<TPoint>{};
}

void CopyTraces(const int32_t* in, int32_t* out, int64_t samples) {
  if (samples > 0) std::memcpy(out, in, static_cast<size_t>(samples) * sizeof(int32_t));
}
}  // namespace

TLeveler::TLeveler(uint16_t w) : TToolBase<TLevelerParam>(w) {
  SetCaption(LoadResString(SLevelerCaption));
  // The registry name is the English text whatever the language: chain records
  // carry it, and the factory and the window find tools by it.
  AToolName = QString::fromUtf16(SLevelerToolName.english);
  AToolDscr = LoadResString(SLevelerDescription);
  AExecuting = false;
  FillAllSets();
  // This kind puts the tool on the "Converters" page of TListOfPluginsForm.
  typeOfPlugin = advanced;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("LEVELER_ICON1"), QStringLiteral("LEVELER_ICON2"));
}

// The amplitude search reads the trace directly. The others transform a copy in scratch, as the
// transform works in place and the input must stay intact; stHilbert also averages the envelope
// before taking its peak. A trace of zeros can give -1, so the result is not always a sample
// number.
int32_t TLeveler::SurfaceOfTrace(const int32_t* trace, int longTrace, std::vector<int32_t>& scratch) const {
  if (SearchType == stAmplitude) return PeakIndex(trace, longTrace);
  scratch.assign(trace, trace + longTrace);
  HilbertTransformTrace(scratch.data(), longTrace, otAmplitude, runSpanWidth_);
  if (SearchType == stHilbert) BloorProc(scratch.data(), longTrace, BaseHilbertBloor);
  return PeakIndex(scratch.data(), longTrace);
}

void TLeveler::SearchSurfaces(const int32_t* in, int longTrace, int64_t first, int64_t end) {
  // Local to the call, so parallel parts do not share it, and reused from trace to trace to save
  // allocations.
  std::vector<int32_t> scratch;
  for (int64_t t = first; t < end; ++t) {
    SurfaceLine[static_cast<size_t>(t)] = SearchType == stManual ? ManualSurface(manualNodes_, t)
                                                          : SurfaceOfTrace(in + t * longTrace, longTrace, scratch);
  }
}

int64_t TLeveler::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace, TRunYield& yield) {
  if (traces <= 0 || longTrace <= 0) return traces;
  const int64_t samples = traces * longTrace;
  if (SearchType == stManual) {
    // Fetched once before the threads start; they only read the nodes.
    manualNodes_ = FirstPolylineNodes(RunView());
    // Without a drawn line there is no surface: the channel stays as it is.
    if (manualNodes_.empty()) {
      CopyTraces(in, out, samples);
      return traces;
    }
  }
  // Sized before the search, because the threads write by index and a resize among them would move
  // the storage.
  SurfaceLine.resize(static_cast<size_t>(traces), 0);

  const bool envelope = SearchType == stHilbert || SearchType == stMovingAverage;
  // An envelope costs LongTrace^2 divisions: a few traces per thread between
  // yields; the other searches are a pass over the samples.
  const auto part = [&](int64_t a, int64_t b) { SearchSurfaces(in, longTrace, a, b); };
  // For traces of 512 samples the third argument is 128 in the plain searches, against 1 for an
  // envelope.
  const int64_t done = RunTracesInRounds(traces, envelope ? 1 : 65536 / longTrace, envelope ? 4 : 16, part, yield);
  // Returns before the smoothing, so MedianLine and BloorLine keep their earlier contents even
  // where SurfaceLine has new values.
  if (yield.Broke()) return done;

  // Starting at the limit caps the minimum at 100. It is taken from the unsmoothed line.
  int32_t m = ShallowestSurface;
  for (int64_t t = 0; t < traces; ++t) m = std::min(m, SurfaceLine[static_cast<size_t>(t)]);
  // Must precede the shift, which reads the BloorLine filled here.
  DrowSurfaceLine();
  if (!Transform) {
    CopyTraces(in, out, samples);
    return traces;
  }
  for (int64_t t = 0; t < traces; ++t) {
    // With m = 40, a smoothed surface at 55 gives d = 5 and moves up to 50; one at 45 gives d = -5
    // and moves down to 50.
    const int64_t d = int64_t{BloorLine[static_cast<size_t>(t)]} - m - SurfaceMargin;
    ShiftTrace(in + t * longTrace, out + t * longTrace, longTrace, d);
  }
  return traces;
}

void TLeveler::MedianFilter() {
  MedianLine = ApplyMedianF ? MedianFilterLine(SurfaceLine, BaseMedianF) : SurfaceLine;
}

void TLeveler::BloorFilter() {
  // Copied first because BloorProc works in place; MedianLine stays available unsmoothed.
  BloorLine = MedianLine;
  if (ApplyGlide) BloorProc(BloorLine.data(), static_cast<int>(BloorLine.size()), BaseBloorF);
}

void TLeveler::DrowSurfaceLine() {
  MedianFilter();
  BloorFilter();
  const T2Dview* current = GetViewByIndx(CurrentNumberView);
  const int64_t traces = current ? std::max<int64_t>(0, current->NumTraces()) : 0;
  // The line may come from a channel with another number of traces, so the shorter length bounds
  // the loop. Without a view no points are sent.
  const size_t count = std::min(BloorLine.size(), static_cast<size_t>(traces));
  std::vector<double> times(count);
  for (size_t i = 0; i < count; ++i) times[i] = static_cast<double>(SampleToTimeOfView(0, BloorLine[i]));
  Host().ShowSurfaceLine(times);
}

void TLeveler::AfterChangeNumTrace(int32_t, int32_t) {
  if (Form()) Form()->DisplayParam();
}

void TLeveler::SaveToStream(TStream& str) {
  // The order and width of the fields below must match ReadFromUniStream, which reads them by
  // position.
  TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
  str.WriteValue<uint8_t>(ApplyGlide ? 1 : 0);
  str.WriteValue<uint8_t>(ApplyMedianF ? 1 : 0);
  str.WriteValue<int32_t>(BaseMedianF);
  str.WriteValue<int32_t>(BaseBloorF);
  str.WriteValue<uint8_t>(SearchType);
  str.WriteValue<int32_t>(BaseHilbertBloor);
  str.WriteValue<uint8_t>(Transform ? 1 : 0);
  str.WriteValue<uint8_t>(ShowResult ? 1 : 0);
}

// Each field is assigned only when its read succeeds and otherwise keeps its present value.
void TLeveler::ReadFromUniStream(TStream& str, int32_t NumberView) {
  TToolRecordFields fields(str);
  uint8_t format = 0;
  if (fields.Read(format) && format > ToolRecordCaptionFormat) {
    QString caption;
    if (fields.ReadUniString(caption)) SetCaption(caption);
    fields.ReadBool(AExecuting);
    fields.ReadBool(ApplyGlide);
    fields.ReadBool(ApplyMedianF);
    int32_t value = 0;
    // Out-of-range values are pulled to the nearest limit: 0 becomes 1 and 500 becomes 200.
    if (fields.Read(value)) BaseMedianF = std::clamp(value, 1, MaxMedianF);
    if (fields.Read(value)) BaseBloorF = std::clamp(value, 1, MaxBloorF);
    uint8_t type = 0;
    // Larger numbers become stManual, so the cast yields a known enumerator.
    if (fields.Read(type)) SearchType = static_cast<TSearchingType>(std::min<uint8_t>(type, stManual));
    if (fields.Read(value)) BaseHilbertBloor = std::clamp(value, 1, MaxHilbertBloor);
    fields.ReadBool(Transform);
    fields.ReadBool(ShowResult);
  }
  // Runs even when the record's format was too old to read any field.
  SaveParamPlugin(NumberView);
}

TToolForm* TLeveler::CreateForm() { return TComponent::Create<TLevelerForm>(Application); }

void TLeveler::PrepareRun() {
  // Needs a run view; a view without settings gives a width of 0.
  runSpanWidth_ = RunView()->Settings() ? RunView()->Settings()->GetSpanWidth() : 0;
}
