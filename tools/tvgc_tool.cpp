/*
 * Applies a gain that varies along the trace, drawn as a curve of points, to the channels'
 * samples. Param keeps a set for each channel, while ListofBaseDots is the single working curve
 * that the dialog, a run, the records and Auto all share. GetParam loads a channel's set into it
 * and fits it to that channel's box, and SaveParamPlugin stores it back, so code that moves to
 * another channel has to save first and reload afterwards. ProcessChannel turns the fitted curve
 * into a gain per sample and multiplies the traces on the worker pool.
 */
#include "tools/tvgc_tool.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "profiledata/channel_hooks.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "radar/online_parameters.h"
#include "tools/gain_kernel.h"
#include "tools/tool_host.h"
#include "tools/tool_strings.h"
#include "tools/tvgc_form.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <cstring>

namespace {

// Traces of one round on the worker pool between looks at the break flag.
constexpr int64_t kRoundBytes = 4 * 1024 * 1024;
// Pieces a thread takes, on average, of one round.
constexpr int64_t kPiecesPerShare = 4;

// to := the box and the points of from, point by point in row order; a point on
// a row taken already is dropped (Assign would pad the list with (0, 0) points
// after a refused one).
void CopyCurve(TListOfDots& to, const TListOfDots& from) {
  to.Clear();
  to.SetTop(from.GetTop());
  to.SetLeft(from.GetLeft());
  to.SetWidth(from.Getwidth());
  to.SetHeight(from.GetHeight());
  for (int i = 0; i < from.GetCount(); ++i) to.SetVal(to.GetCount(), from.GetVal(i));
}

}  // namespace

// A deep copy: each holder owns its list, so channels given the same curve can be edited apart
// afterwards. An empty source empties this holder.
TGainCurveHolder& TGainCurveHolder::operator=(const TGainCurveHolder& other) {
  if (this == &other) return *this;
  if (other.curve_)
    Set(*other.curve_);
  else
    curve_.reset();
  return *this;
}

void TGainCurveHolder::Set(const TListOfDots& curve) {
  if (!curve_) curve_ = std::make_unique<TListOfDots>();
  // CopyCurve clears its target first, so copying a list onto itself would lose the points.
  if (curve_.get() == &curve) return;
  CopyCurve(*curve_, curve);
}

TTVGC::TTVGC(uint16_t w) : TToolBase<TTVGCParam>(w) {
  SetCaption(LoadResString(STVGCCaption));
  // The English text in every interface language, because saved records carry this name.
  AToolName = QString::fromUtf16(STVGCToolName.english);
  AToolDscr = LoadResString(STVGCDescription);
  AExecuting = true;
  typeOfPlugin = simple;
  CurrentNumberView = 0;
  // The five sets: Apply and no curve (the defaults of TTVGCParam).
  ListofBaseDots.SetLeft(BoxLeft);
  ListofBaseDots.SetTop(BoxTop);
  ListofBaseDots.SetWidth(BoxWidth);
  ListofBaseDots.SetHeight(NoViewHeight);
  // Needs the box set above: the line runs from row 0 to the box's height at the middle column.
  ResetToZeroLine();
  MainListDots.Assign(ListofBaseDots);
  LoadIcons(QStringLiteral("TVGC_ICON1"), QStringLiteral("TVGC_ICON2"));
}

// The height of a trace on the screen: 512 samples give 512 rows at zoom 1000, 1024 at 500 and 256
// at 2000. A zoom of 0 or less counts as 1000, and the result is at least 1.
int64_t TTVGC::FullBoxHeight(int32_t channel) const {
  const T2Dview* view = GetViewByIndx(channel);
  if (!view || !view->Settings()) return NoViewHeight;
  int32_t zoom = Host().ZoomFactor();
  if (zoom <= 0) zoom = 1000;
  const int64_t h = Round(static_cast<long double>(view->Settings()->GetLongTrace()) * 1000 / zoom);
  return std::max<int64_t>(h, 1);
}

// Cut to the rows a curve can hold. ProcessChannel passes the uncut height to SampleGains as well,
// so the two differ for a long trace at a small zoom.
int TTVGC::BoxHeight(int32_t channel) const {
  return static_cast<int>(std::min<int64_t>(FullBoxHeight(channel), TListOfDots::MaxRows));
}

void TTVGC::ResetToZeroLine() {
  const int centre = static_cast<int>(Round(ListofBaseDots.Getwidth() / 2.0L));
  ListofBaseDots.Clear();
  ListofBaseDots.SetPoint(0, centre, 0);
  ListofBaseDots.SetPoint(1, centre, ListofBaseDots.GetHeight());
}

TTVGCParam TTVGC::PackParams() const { return {AExecuting, TGainCurveHolder(ListofBaseDots)}; }

// A set without a curve, or with fewer than two points, becomes the 0 dB line, so that there is a
// line to work with after loading.
void TTVGC::UnpackParams(const TTVGCParam& set) {
  AExecuting = set.Apply;
  if (set.Curve) {
    CopyCurve(ListofBaseDots, *set.Curve);
  }
  if (!set.Curve || ListofBaseDots.GetCount() < 2) ResetToZeroLine();
}

void TTVGC::GetParam(int32_t NumberView) {
  if (!Valid(NumberView)) return;
  // The set brings the box it was stored with, so the channel's own box is applied after it, and
  // the tables are built last, from the fitted points. With the box set first, the stored one
  // would replace it.
  UnpackParams(Param[static_cast<size_t>(NumberView)]);
  ListofBaseDots.SetLeft(BoxLeft);
  ListofBaseDots.SetTop(BoxTop);
  ListofBaseDots.SetWidth(BoxWidth);
  ListofBaseDots.SetHeight(BoxHeight(NumberView));
  ListofBaseDots.PrepaerValues();
}

void TTVGC::SetParam(int32_t NumberView, const TParametrsGain& P) {
  const TTVGCParam set{P.pApplay, TGainCurveHolder(P.pListOfBaseDots)};
  SetParam(NumberView, &set);
}

// Copies the curve alone; the other channels keep their own Apply.
void TTVGC::SetAllParamAs(int32_t NumberView) {
  if (!Valid(NumberView)) return;
  TTVGCParam& source = Param[static_cast<size_t>(NumberView)];
  // An empty list loads as the 0 dB line, just as a missing curve does, so the source keeps its
  // meaning and the copies get the same.
  if (!source.Curve) source.Curve.Set(TListOfDots());
  for (int c = 0; c < ToolChannels; ++c)
    if (c != NumberView) Param[static_cast<size_t>(c)].Curve = source.Curve;
}

// The view's position in AView is its channel number. Loading that channel replaces the working
// curve, which is then copied to the view's online stages.
void TTVGC::SetParamView(T2Dview* view) {
  if (!view) return;
  const auto it = std::find(AView.begin(), AView.end(), view);
  if (it == AView.end()) return;
  GetParam(static_cast<int32_t>(it - AView.begin()));
  IOnlineStages* stages = view->OnlineStages();
  if (!stages) return;
  TListOfDots& online = stages->ListofBaseDots();
  CopyCurve(online, ListofBaseDots);
  stages->SetTVGCApplay(AExecuting);
  online.SetHeight(ListofBaseDots.GetHeight());
  // CopyCurve carries the box and the points but not the tables, so the online list builds its
  // own.
  online.PrepaerValues();
}

// Starts again from a 0 dB line for the new view; the sets in Param are not touched here.
void TTVGC::AfterSetView_() {
  if (CurrentNumberView < 0) CurrentNumberView = 0;
  ListofBaseDots.SetLeft(BoxLeft);
  ListofBaseDots.SetTop(BoxTop);
  ListofBaseDots.SetWidth(BoxWidth);
  ListofBaseDots.SetHeight(BoxHeight(CurrentNumberView));
  ResetToZeroLine();
  MainListDots.Assign(ListofBaseDots);
  if (GetViewByIndx(0)) ListofBaseDots.PrepaerValues();
}

void TTVGC::PaintPreview(bool toAll, bool isExecuting) {
  TToolBase<TTVGCParam>::PaintPreview(toAll, isExecuting);
  Application->ProcessMessages();
  // The form is asked for after the messages are processed, since their handlers may change it.
  if (TToolForm* form = Form()) form->SetFocus();
}

int64_t TTVGC::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace, TRunYield&) {
  if (traces <= 0 || longTrace <= 0) return traces;
  // GetParam of the run fitted the curve to this channel's box and made its tables.
  const int32_t zoom = Host().ZoomFactor();
  // Computed once per channel; the threads just read these tables and write separate traces of
  // out, so no lock is needed.
  const TSampleGains gains = SampleGains(ListofBaseDots, longTrace, zoom, FullBoxHeight(RunChannel()));
  const long double* g = gains.Gain.data();
  const double* gd = gains.GainD.data();
  const auto L = static_cast<int64_t>(longTrace);
  const auto part = [&](int64_t a, int64_t b) {
    for (int64_t t = a; t < b; ++t) ApplyGainToTrace(in + t * L, out + t * L, longTrace, g, gd);
  };
  const int64_t threads = TWorkerPool::Instance().ThreadCount();
  // With 512 samples a trace takes 2048 bytes and a round is 2048 traces; 8 threads then take
  // pieces of 2048 / 32 = 64. For very long traces a round still has one trace per thread.
  const int64_t round = std::max<int64_t>(threads, kRoundBytes / (L * 4));
  IToolHost& host = Host();
  // No message processing inside the run; a stop keeps the traces processed.
  return RunTraceRounds(traces, std::max<int64_t>(1, round / (threads * kPiecesPerShare)), round, part,
                        [&](int64_t done) {
                          // Called between rounds. On a stop the remaining input is copied over
                          // unchanged, so out is filled to the end: stopped at 2048 of 5000
                          // traces, the last 2952 are as they came.
                          if (done >= traces || !host.Br()) return true;
                          std::memcpy(out + done * L, in + done * L,
                                      static_cast<size_t>((traces - done) * L) * sizeof(int32_t));
                          return false;
                        });
}

// ---- Records ------------------------------------------------------------------------

void TTVGC::SaveToStream(TStream& str) {
  {
    TToolRecordWriter record(str, AToolName, RecordFormat, GetCaption(), AExecuting);
    // The curve is stored as a count followed by column and row pairs of 32-bit integers; two
    // points take 4 + 16 = 20 bytes. ReadCurve expects the same order.
    const int n = ListofBaseDots.GetCount();
    str.WriteValue<int32_t>(n);
    for (int i = 0; i < n; ++i) {
      const TPoint p = ListofBaseDots.GetVal(i);
      str.WriteValue<int32_t>(p.X);
      str.WriteValue<int32_t>(p.Y);
    }
  }
  MainListDots.Assign(ListofBaseDots);
}

void TTVGC::ReadCurve(TToolRecordFields& fields, bool reset) {
  int32_t n = 0;
  // Without a readable count the working curve stays as it was.
  if (!fields.Read(n)) return;
  if (reset) {
    // The box stays; the points become the 0 dB line, then the record's.
    ResetToZeroLine();
  }
  // A curve holds at most MaxDots points: further ones are not read (the chain
  // reader goes on at the record's end). Positions out of the box are clamped:
  // columns into the box, rows to the tables' reach (the rows are those of the
  // writer's box and are fitted to this one afterwards).
  const int count = std::clamp(n, 0, TListOfDots::MaxDots);
  for (int i = 0; i < count; ++i) {
    int32_t x = 0, y = 0;
    // A record that ends early keeps the points read so far; a pair with a missing row is dropped.
    if (!fields.Read(x) || !fields.Read(y)) break;
    x = std::clamp(x, 0, ListofBaseDots.Getwidth());
    y = std::clamp(y, 0, static_cast<int32_t>(TListOfDots::MaxRows));
    ListofBaseDots.SetPoint(i, x, y);
  }
}

// Makes whatever was read usable: at least two points first, then the fit to the box, then the
// tables, which depend on both.
void TTVGC::FinishCurve() {
  if (ListofBaseDots.GetCount() < 2) ResetToZeroLine();
  ListofBaseDots.Resize();
  ListofBaseDots.PrepaerValues();
}

void TTVGC::ReadFromUniStream(TStream& str, int32_t NumberView) {
  // Current records begin from the 0 dB line, while the older form below writes its points over
  // the curve already there.
  ReadToolRecord(
      *this, str, TToolRecordForm::Current, NumberView,
      [this](TToolRecordFields& fields, const TToolRecordHead&) {
        ReadCurve(fields, true);
        FinishCurve();
      },
      ToolRecordCaptionFormat, RecordFormat);
}

void TTVGC::ReadFromStream(TStream& str, int32_t NumberView) {
  ReadToolRecord(*this, str, TToolRecordForm::Older, NumberView,
                 [this](TToolRecordFields& fields, const TToolRecordHead&) {
                   ReadCurve(fields, false);
                   FinishCurve();
                 });
}

// ---- Auto ---------------------------------------------------------------------------

bool TTVGC::AutoCurves() {
  const T2Dview* first = GetViewByIndx(0);
  // Without a first view that has traces nothing is changed, and the dialog then skips its
  // preview.
  if (!first || first->NumTraces() < 1) return false;
  isAutoCreateGain = true;
  for (int c = 0; c < ToolChannels; ++c) {
    // SaveParamPlugin below packs the working Apply flag and box along with the curve, so the
    // channel's own have to be loaded first. A channel skipped below keeps its set.
    GetParam(c);
    const T2Dview* view = GetViewByIndx(c);
    const int32_t* input = GetLocDataByIndx(c);
    if (!view || !input || !view->Settings()) continue;
    const int L = view->Settings()->GetLongTrace();
    if (L <= 0) continue;
    // No more traces than the buffer really holds: 4,096,000 bytes of 4-byte samples at 512 a
    // trace are 2000 traces, even if the view reports more.
    const int64_t traces = std::min<int64_t>(view->NumTraces(), GetSizeLocDataByIndx(c) / 4 / L);
    if (traces <= 2) continue;
    const std::vector<double> mean = MeanEnvelope(input, traces, L);
    ListofBaseDots.GenBaseDots(mean.data(), L);
    SaveParamPlugin(c);
  }
  // The loop leaves the last channel's curve in ListofBaseDots; this brings back the one the
  // dialog shows.
  GetParam(CurrentNumberView);
  return true;
}

TToolForm* TTVGC::CreateForm() { return TComponent::Create<TTVGCForm>(Application); }
