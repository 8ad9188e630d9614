/*
 * Reconstructs a channel by building a ray model from its samples and adjusting it in sweeps on
 * the worker pool. ProcessChannel does this for a normal run and writes the model to the output;
 * SearchXYProportional does it for each usable candidate of a parameter scan and logs the
 * residual. Both fill CountX, CountY, Alpha and SinA first, since the preview and the model's
 * build depend on them. Messages are processed in between, so the dialog is looked up afresh
 * instead of being kept.
 */
#include "tools/imaging/real_view_tool.h"

#include "platform/rtl/extended.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "tools/imaging/migration_run.h"
#include "tools/imaging/real_view_form.h"
#include "tools/saved_copies.h"
#include "tools/tool_host.h"
#include "tools/tool_record.h"
#include "tools/tool_strings.h"
#include "tools/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace real_view_tool {
// X/Y, spacing, MinAmpSect, SizeHyperbola, dH.
constexpr TReconstructionFields Defaults{10.0L, 0, 90, 3, 0};
constexpr long double DefaultDecriseAmp = 0.75L;
// Fewer traces give no reconstruction: the channel passes.
constexpr int64_t MinTraces = 3;
}  // namespace real_view_tool

TRealViewTool::TRealViewTool(uint16_t w) : TSets(w, real_view_tool::Defaults) {
  SetCaption(LoadResString(SRealViewCaption));
  AToolName = QString::fromUtf16(SRealViewToolName.english);
  AToolDscr = LoadResString(SRealViewDescription);
  AExecuting = true;
  typeOfPlugin = advanced;
  CurrentNumberView = 0;
  LoadIcons(QStringLiteral("RealView_ICON1"), QStringLiteral("RealView_ICON2"));
  FillAllSets();
}

TToolForm* TRealViewTool::CreateForm() { return TComponent::Create<TRealViewForm>(Application); }

TRealViewForm* TRealViewTool::LiveForm() const {
  return DialogLive() ? dynamic_cast<TRealViewForm*>(Form()) : nullptr;
}

void TRealViewTool::PreviewArcs(const TRealViewParams& params, const T2Dview& view) const {
  for (int32_t y = 0; y < CountY; ++y) {
    // The preview processes messages: the dialog may have gone meanwhile.
    TRealViewForm* form = LiveForm();
    if (!form) return;
    // The size is tested before the arc is built, so a row beyond the limit costs nothing and ends
    // the whole preview.
    if (ArcSize(params, SinA, y).E > RealViewMaxHalfWidth) return;
    form->ShowArc(y, BuildArc(params, SinA, y), view);
  }
}

long double TRealViewTool::GetXYhipotenuza(long double Y, long double X) { return std::sqrt(X * X + Y * Y); }

void TRealViewTool::ToolInit() {
  for (int32_t channel = 0; channel < ToolChannels; ++channel) {
    InitReconstructionFields(*this, real_view_tool::Defaults, GetViewByIndx(channel));
    DecriseAmp = real_view_tool::DefaultDecriseAmp;
    // Stores the working fields as this channel's set, so they must be filled first in each pass.
    SaveParamPlugin(channel);
  }
}

TRealViewParams TRealViewTool::EngineParams(const T2Dview& view) const {
  TRealViewParams p;
  p.XYProportional = XYProportional;
  p.MinAmpSect = MinAmpSect;
  p.DistanceRecept = DistanceRecept;
  p.DecriseAmp = DecriseAmp;
  p.dH = dH;
  p.dz = view.SampleToDepth(1) - view.SampleToDepth(0);
  return p;
}

void TRealViewTool::Sweep(TRealViewModel& model) {
  RealViewSweep(model, TWorkerPool::Instance().ThreadCount(), [this] { Host().Yield(); });
}

int64_t TRealViewTool::ProcessChannel(const int32_t* in, int32_t* out, int64_t traces, int longTrace,
                                      TRunYield& yield) {
  const auto passThrough = [&] { return TSets::ProcessChannel(in, out, traces, longTrace, yield); };
  // The null test of RunView has to come before EngineParams, which takes the view by reference.
  if (traces < real_view_tool::MinTraces || !RunView() || longTrace <= 0) return passThrough();
  const TRealViewParams params = EngineParams(*RunView());
  if (!RealViewParamsUsable(params)) return passThrough();
  // The product is formed in 64 bits and checked before the sizes are narrowed below. For example,
  // 50000 traces of 50000 samples make 2500000000, above the 32-bit limit of 2147483647, and
  // throw.
  if (traces * longTrace > std::numeric_limits<int32_t>::max()) throw ERealViewMemory();

  CountX = static_cast<int32_t>(traces);
  CountY = longTrace;
  CountAB = CountX * CountY;
  StartCalculationLog(CountX, CountY);
  Alpha = RealViewAlpha(MinAmpSect);
  SinA = RealViewSinA(Alpha);
  PreviewArcs(params, *RunView());
  TRealViewModel model;
  model.Build(in, CountX, CountY, params, SinA, MemoryCap, TWorkerPool::Instance().ThreadCount());
  Log(QStringLiteral("Begin calculation"));

  const int completed = Iterate(model, SizeHyperbola, RunChannel(), SizeHyperbola - 1, [&](int32_t n) {
    model.ModelToView(out);
    Log(RealViewResidualLine(QString::number(n), model), true);
    ShowChannelInDialog(RunChannel());
  });
  // With no completed sweep the callback has not filled the output, so the model is written as it
  // was built.
  if (completed == 0) model.ModelToView(out);
  Log(QStringLiteral("End calculation"));
  return traces;
}

void TRealViewTool::SearchXYProportional() {
  if (runing) return;
  // A stop request left from earlier would otherwise end the scan after its first usable
  // candidate.
  BreakExecute = false;
  ScanSavedInput(
      real_view_tool::MinTraces, [] { return true; },
      [this](T2Dview& view, const int32_t* input, int64_t traces, int longTrace) {
        CountX = static_cast<int32_t>(traces);
        CountY = longTrace;
        CountAB = CountX * CountY;
        StartCalculationLog(CountX, CountY);

        const TRealViewScanRange range =
            RealViewScanRange(TypePodbor, {XYProportional, DistanceRecept, DecriseAmp, dH, 0}, 1);
        for (int64_t k = range.from; k <= range.to; ++k) {
          TRealViewScanValues v{XYProportional, DistanceRecept, DecriseAmp, dH, RealViewAlpha(MinAmpSect)};
          const QString label = RealViewScanCandidate(TypePodbor, k, v);
          // The candidate's values go back into the working fields because EngineParams reads them
          // there. MinAmpSect is not among them, so each pass derives its starting Alpha from the
          // unchanged setting.
          XYProportional = v.XYProportional;
          DistanceRecept = v.DistanceRecept;
          DecriseAmp = v.DecriseAmp;
          dH = v.dH;
          Alpha = v.Alpha;
          // The candidate's own angle: the cone of this candidate, not the set's.
          SinA = RealViewSinA(Alpha);
          TRealViewParams params = EngineParams(view);
          // EngineParams copied the working MinAmpSect, which does not know the candidate's angle;
          // twice Alpha replaces it, so an Alpha of 20 gives 40.
          params.MinAmpSect = 2 * Alpha;
          if (!RealViewParamsUsable(params)) continue;
          PreviewArcs(params, view);
          TRealViewModel model;
          model.Build(input, CountX, CountY, params, SinA, MemoryCap, TWorkerPool::Instance().ThreadCount());
          Iterate(model, 3, 0, 2, [](int32_t) {});
          // Asked after the sweeps, which process messages and may have seen the dialog close; one
          // answer serves both the copy and the display.
          const bool live = DialogLive();
          if (live) model.ModelToView(view.dezoData.Data());
          Log(RealViewResidualLine(label, model), true);
          if (live) ShowChannelInDialog(0);
          // Tested last, so a stopped candidate still gets its log line.
          if (BreakExecute) break;
        }
      });
}
