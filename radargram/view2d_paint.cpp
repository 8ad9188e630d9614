// The radargram window's display pipeline: recomputing a channel through the
// tool chain, the palette bitmap, the zoom bitmap and painting into the charts.
// The arithmetic is in display_pipeline.h, the chain's scheduling in
// chain_runner.h; this file applies them to the window's channelSlots and controls.

#include "radargram/view2d_form.h"

#include "radargram/marker_frames.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/image.h"
#include "platform/ui/image_list.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/tree_view.h"
#include "profiledata/channel_store.h"
#include "profiledata/markers_data.h"
#include "profiledata/pal_maker.h"
#include "profiledata/polyline_markers.h"
#include "profiledata/setting_data.h"
#include "radargram/display_kernels.h"
#include "radargram/marker_glyphs.h"
#include "radargram/tool_messages.h"
#include "raster/bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace dp = display_pipeline;
namespace tc = topo_correction;

namespace {

// Used by GetMaxDezoData when the window has no Display shell to ask for the factor.
constexpr float kDefaultKoefArrMax = 0.75f;
// Post-processing list items: the base image and the three overlays.
constexpr int kPostProcItems = 4;

// TColor keeps red in the lowest byte, while TColor32 keeps blue there, red in bits 16 to 23 and
// alpha on top. Plain red 0x0000FF therefore becomes 0xFFFF0000. ColorToRGB comes first because a
// TColor may name a system colour instead of holding its components.
TColor32 Color32Of(TColor color) {
  const TColor rgb = ColorToRGB(color);
  const uint32_t r = rgb & 0xFFu, g = (rgb >> 8) & 0xFFu, b = (rgb >> 16) & 0xFFu;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Traces of a channel that its working data really holds.
int64_t DataTraces(const T2Dview& store) {
  const int32_t longTrace = store.Settings()->GetLongTrace();
  if (longTrace <= 0) return 0;
  // The smaller of the two sizes bounds the count, so a reader of dezoData stays inside the buffer
  // even when the store claims more traces than it holds.
  const int64_t bytes = std::min(store.SizeDat(), store.dezoData.Bytes());
  // Samples take 4 bytes and the division drops an incomplete last trace. With 5000 bytes and 512
  // samples a trace, 5000 / 4 / 512 gives 2, even if NumTraces says 3.
  return std::max<int64_t>(0, std::min(store.NumTraces(), bytes / 4 / longTrace));
}

}  // namespace

// One flag for the whole program, not one per window. It is handed out by reference, so a caller
// sets it by assigning to the call, and GetComposedPostProcByIndx passes its current value to the
// composition.
bool& IntersectionPostBmp() {
  static bool value = false;
  return value;
}

// Shared by all windows and set through the returned reference. RecomputeChannel clears it around
// PrepareBmp; MakeZoomBmp, called from there, takes that as the order to run the overlays again
// from the new base.
bool& PostProcBaseValid() {
  // False only while a channel's display data are being rebuilt.
  static bool value = true;
  return value;
}

// ---- The chain as the runner sees it ------------------------------------------------------

class TWindowChainView final : public IChainRunView {
public:
  // The view keeps a bare reference and no state of its own, so it must not outlive the form.
  // RecomputeChannel makes one on its stack for a single recomputation.
  explicit TWindowChainView(TView2DForm& form) : form_(form) {}
  int NodeCount() const override { return form_.ToolNodes()->TopCount(); }
  IChainTool* ToolAt(int index) const override {
    // Null is a normal answer here, for an index outside the list as well as for a node appended
    // without a tool.
    return index >= 0 && index < NodeCount() ? TView2DForm::ToolOfNode(form_.ToolNodes()->Top(index)) : nullptr;
  }
  void ShowProgress(int channel) override {
    // Panels of other channels are put away first, so the box moves from channel to channel
    // instead of piling up.
    form_.AllProgressPanelOff();
    TPanel* panel = form_.GetProgressPanelByIndx(channel);
    TChart* chart = form_.GetChartByIndx(channel);
    if (!panel || !chart) return;
    const TRect area = chart->ChartRect();
    // Centred across the plot and placed at half its bottom edge. A chart 800 wide with its plot
    // starting at 40 and a panel 200 wide gives 400 + 40 - 100 = 340 for the left side.
    panel->SetBounds(chart->Width() / 2 + area.Left - panel->Width() / 2, area.Bottom / 2, panel->Width(), panel->Height());
    if (TImage* image = form_.GetProgressImageByIndx(channel)) image->SetWidth(1);
    panel->Show();
  }
  int ProgressPanelWidth(int channel) const override {
    const TPanel* panel = form_.GetProgressPanelByIndx(channel);
    return panel ? panel->Width() : 0;
  }
  void SetProgressImageWidth(int channel, int width) override {
    // The bar keeps at least one pixel, the same width ShowProgress starts it with.
    if (TImage* image = form_.GetProgressImageByIndx(channel)) image->SetWidth(std::max(width, 1));
  }
  void HideProgress() override { form_.AllProgressPanelOff(); }
  void SetNodeState(int index, int state) override {
    if (index >= 0 && index < NodeCount()) form_.ToolNodes()->Top(index)->SetStateIndex(state);
  }
  void ProcessMessages() override { Application->ProcessMessages(); }
  void ClearBreak() override { form_.ClearBr(); }
  bool Ending() const override { return Application && Application->EndingForSignal(); }
  void ReportToolError(const QString& caption, const QString& error) override {
    MessageDlg(Format(LoadResString(SToolRunFailed), {caption, error}), mtError, {mbOK}, 0);
  }

private:
  TView2DForm& form_;
};

// ---- Controls -------------------------------------------------------------------------------

void TView2DForm::BuildPipelineControls() {
  ToolsTreeView = new TTreeView(this);
  ToolsTreeView->SetName(QStringLiteral("ToolsTreeView"));
  ToolsTreeView->SetParent(ToolsTabSheet);
  ToolsTreeView->SetAlign(alClient);
  // CurrentItem follows the tree's selection. PaintTreeNode redraws that node and WMToolsRun takes
  // its index as the place to start the chain, so a node that is removed must not stay here.
  ToolsTreeView->OnChange = [this](TObject*, TTreeNode* node) { chainState_.CurrentItem = node; };
  ToolsTreeView->SetDragMode(dmAutomatic);
  ToolsTreeView->KeysBeforeShortCuts = {VK_INSERT, VK_DELETE, VK_F1};
  ToolsTreeView->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    // The key code of a letter is its capital's character code, so this matches the P key whether
    // or not Shift is held.
    if (key == 'P') EditCurrentTool();
  };
  ToolsTreeView->OnDblClick = [this](TObject*) { ToolsTreeDblClick(); };
  ToolStateImages = new TImageList(this);
  ToolStateImages->SetSize(16, 16);
  // The position in the list is the state number given to SetNodeState: picture 0 stays blank,
  // picture 1 gets the arrow. White is the mask colour, so the background of both does not show.
  for (int i = 0; i < 2; ++i) {
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    picture.SetSize(16, 16);
    TCanvas* canvas = picture.Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 16, 16));
    if (i == 1) {
      // The running tool: a green arrow.
      canvas->Brush()->SetColor(clGreen);
      canvas->Pen()->SetColor(clGreen);
      canvas->Polygon({TPoint{4, 2}, TPoint{12, 8}, TPoint{4, 14}});
    }
    ToolStateImages->AddMasked(picture, clWhite);
  }
  ToolsTreeView->SetStateImages(ToolStateImages);
  BuildToolChainControls();

  PostProcCheckListBox = new TCheckListBox(this);
  PostProcCheckListBox->SetName(QStringLiteral("PostProcCheckListBox"));
  PostProcCheckListBox->SetParent(PostProcessTabSheet);
  PostProcCheckListBox->SetBounds(4, 4, 200, 80);
  // The order is a contract: item 0 is the base image, and items 1 to 3 share their index with the
  // overlays in PostProc_ and with the layers that GetComposedPostProcByIndx hands to the
  // composition.
  PostProcCheckListBox->SetItems({LoadResString(SPostProcBase), LoadResString(SPostProcComparator),
                                  LoadResString(SPostProcHilbert), LoadResString(SPostProcFrequency)});
  PostProcCheckListBox->SetChecked(0, true);

  HorScrollBar = new TScrollBar(this);
  HorScrollBar->SetName(QStringLiteral("HorScrollBar"));
  HorScrollBar->SetParent(Panel4);
  HorScrollBar->SetAlign(alClient);
  VertScrollBar = new TScrollBar(this);
  VertScrollBar->SetName(QStringLiteral("VertScrollBar"));
  VertScrollBar->SetKind(sbVertical);
  VertScrollBar->SetParent(Panel2);
  VertScrollBar->SetAlign(alClient);

  // Lets a chain run be asked for by message, so that it starts from the message loop and not
  // inside the caller. WMToolsRun tells the requests apart by WParam.
  SetMessageHandler(WM_TOOLSRUN, [this](TMessage& message) { WMToolsRun(message.WParam); });
}

// Remakes the zoom images from the display bitmaps as they stand, without going through the tool
// chain. A channel lacking a chart or a bitmap is passed over.
void TView2DForm::BuildZoomBitmaps() {
  for (int i = 0; i < channels_.CountChannalView; ++i)
    if (Chart_[static_cast<size_t>(i)] && Bmp_[static_cast<size_t>(i)]) MakeZoomBmp(i);
}

// ---- Chain nodes ----------------------------------------------------------------------------

TTreeNode* TView2DForm::AppendToolNode(std::unique_ptr<IChainTool> tool) {
  // The bare pointer is taken before the move empties the unique_ptr. tools_ owns the tool and the
  // node merely points to it, so a tool has to stay in tools_ for as long as its node can be
  // reached.
  IChainTool* raw = tool.get();
  tools_.push_back(std::move(tool));
  TTreeNode* node = ToolsTreeView->Items()->AddChildObject(nullptr, raw ? raw->GetCaption() : QString(), raw);
  PrepareBmpForNode(node);
  return node;
}

// The node's data is untyped, so this cast is right only because AppendToolNode stored an
// IChainTool pointer. Storing a pointer to a derived class instead could give a wrong address
// here.
IChainTool* TView2DForm::ToolOfNode(const TTreeNode* node) { return node ? static_cast<IChainTool*>(node->Data()) : nullptr; }

// Searches the top level alone. A node that is not there gives -1, which WMToolsRun raises to 0,
// that is, a run from the top of the chain.
int TView2DForm::IndexOfNode(const TTreeNode* node) const {
  const TTreeNodes* items = ToolsTreeView->Items();
  for (int i = 0; i < items->TopCount(); ++i)
    if (items->Top(i) == node) return i;
  return -1;
}

void TView2DForm::PaintTreeNode() {
  IChainTool* tool = ToolOfNode(chainState_.CurrentItem);
  if (!tool) return;
  chainState_.CurrentItem->SetText(tool->GetCaption());
  // The icon pair holds the picture of an executing tool first and that of an idle one second. The
  // same index goes to the normal and the selected image, so selecting the node does not change
  // its icon.
  if (const auto icons = nodeIcons_.find(chainState_.CurrentItem); icons != nodeIcons_.end()) {
    const int shown = tool->GetExecuting() ? icons->second.first : icons->second.second;
    chainState_.CurrentItem->SetImageIndex(shown);
    chainState_.CurrentItem->SetSelectedIndex(shown);
  }
}

// ---- Recomputation ----------------------------------------------------------------------------

void TView2DForm::Paint2D(int n) {
  // Recomputes the channels one after another from chain node n; 0 or less starts again from the
  // raw data. An earlier break request is cleared here so that it does not stop the new run.
  chainState_.Br = false;
  TChainRunner& runner = TChainRunner::Instance();
  // The flag reads the other way round from its name: true means the window is free, false means a
  // Paint2D is on the stack. Chain runs serve messages, so a second request can arrive in the
  // middle of the first.
  if (!display_.wait2D) {
    // Another recomputation of this window runs: ask again once it has ended.
    runner.Defer(this, -1, n, [this](int index) { Paint2D(index); });
    return;
  }
  TChainRunner::TBatchScope batch;
  display_.wait2D = false;
  // Gives the window free again on each way out, exceptions included; otherwise later requests
  // would be deferred without end. Locals end in reverse order: the run scope reports first, then
  // this guard sets wait2D, and the batch scope closes last.
  struct TWaitGuard {
    bool& wait;
    ~TWaitGuard() { wait = true; }
  } guard{display_.wait2D};
  // One run for the main window, whatever the channels.
  const TOwnRunScope own(*this);
  // Slots without a chart return at once. If a chain of another window is running, each channel is
  // deferred on its own by Paint2D_Radar, since the runner is shared.
  for (int channel = 0; channel < kChannelSlots; ++channel) Paint2D_Radar(n, channel);
  chainState_.Br = false;
  CreateBMPSectOfDeep();
}

// Recomputes one channel from node Index. It may be called alone or from Paint2D; just one chain
// runs at a time in the whole program, and a call that meets a running one is handed to the runner
// to be repeated.
void TView2DForm::Paint2D_Radar(int Index, int NumRadar) {
  if (!GetChartByIndx(NumRadar)) return;
  TChainRunner& runner = TChainRunner::Instance();
  if (runner.Running()) {
    runner.Defer(this, NumRadar, Index, [this, NumRadar](int index) { Paint2D_Radar(index, NumRadar); });
    return;
  }
  TChainRunner::TBatchScope batch;
  TChainRunner::TRunScope running;
  // Inside Paint2D this scope is nested in the outer one, so it merely raises the count and sends
  // no notice.
  const TOwnRunScope own(*this);
  RecomputeChannel(Index, NumRadar);
}

// Counts the runs on the stack and tells the main window about the outermost alone. During Paint2D
// the count goes 0, 1, then 2 and back to 1 for each channel, so one notice is sent at the start
// and one set at the end.
TView2DForm::TOwnRunScope::TOwnRunScope(TView2DForm& window) : window_(window) {
  // The main window's commands that would re-set this window follow.
  if (window_.chainRunsOnStack_++ == 0 && window_.shell_.Actions) window_.shell_.Actions->ChainRunChanged(window_);
}

TView2DForm::TOwnRunScope::~TOwnRunScope() {
  // The decrement stands first in the condition so that the count stays right even without an
  // Actions shell. CloseWaitEnded is the last call, after the change of state has been announced,
  // and the window is not used here after it.
  if (--window_.chainRunsOnStack_ != 0 || !window_.shell_.Actions) return;
  window_.shell_.Actions->ChainRunChanged(window_);
  window_.shell_.Actions->CloseWaitEnded(window_);
}

// Rebuilds a channel in three stages: raw data divided into dezoData (when starting from the top),
// the tools run over dezoData, then the normalised picture, zoom image and overlays. Callers must
// hold the run scopes, as Paint2D_Radar does.
void TView2DForm::RecomputeChannel(int Index, int NumRadar) {
  T2Dview* store = View2D_[static_cast<size_t>(NumRadar)];
  if (!store || store->SizeDat() == 0 || store->RawData.Empty()) return;
  TSettingData& settings = *store->Settings();
  TWindowChainView view(*this);

  bool first = false;
  int start = 0;
  if (Index > 0) {
    // A start further down is possible only if the data at that point can still be had;
    // FindChainStart decides. If it asks for a restart, Index drops to 0 and the division below is
    // done as for a full run.
    const TChainStart found = FindChainStart(view, Index, NumRadar);
    if (found.RestartFromTop) {
      Index = 0;
    } else {
      first = true;
      start = found.Node;
    }
  }
  if (Index <= 0) {
    try {
      // The working buffer is reallocated only when its size differs from the raw data. On lack of
      // memory the user is told and the method leaves before the picture is touched.
      if (store->dezoData.Bytes() != store->RawData.Bytes()) store->dezoData.Allocate(store->RawData.Bytes());
    } catch (const std::bad_alloc&) {
      view.ReportToolError(QString(), QStringLiteral("Out of memory"));
      return;
    }
    // Counted in 4-byte samples and limited by the smaller size, so the division does not read
    // past the raw data.
    const int64_t samples = std::min(store->SizeDat(), store->RawData.Bytes()) / 4;
    dividedMaxima_.Rows.clear();
    // Fills dezoData from RawData, which stays unchanged, so a full run can be repeated from the
    // same input. The row maxima are collected in the same pass to spare GetMaxDezoData a second
    // one.
    dp::DivideByStacking(store->RawData.Data(), store->dezoData.Data(), samples,
                         dp::StackingDivisors(settings, settings.GetLongTrace()), &dividedMaxima_.Rows);
    // Store, buffer address and trace length identify the data the maxima belong to.
    // DividedMaximaOf compares them and refuses the maxima for anything else.
    dividedMaxima_.Store = store;
    dividedMaxima_.Data = store->dezoData.Data();
    dividedMaxima_.Samples = samples;
    dividedMaxima_.LongTrace = settings.GetLongTrace();
    first = false;
    start = 0;
  }
  // The maxima stand only for this recomputation's division, until a tool runs.
  struct TForgetMaxima {
    TDividedMaxima& maxima;
    void Forget() const { maxima.Store = nullptr; }
    ~TForgetMaxima() { Forget(); }
  } forget{dividedMaxima_};

  // Held false for the length of the tool run and set back afterwards, also when a tool failed.
  chainState_.ToolUnabled = false;
  bool finished = true;
  // The chain is left out while the run button is down, with an empty tool list, or when the start
  // found is negative. The picture below is still made from dezoData as it is.
  if (!shell_.Recording->RunButtonDown() && view.NodeCount() > 0 && start >= 0) {
    // A picture that does not show the channel's traces (a recording has just
    // added them, drawn strip by strip on the chart) is made from the traces as
    // they are before the chain runs: the run's progress box then lies over the
    // recording, not over an empty chart.
    if (const TBitmap* shown = Bmp_[static_cast<size_t>(NumRadar)].get();
        Index <= 0 && shown && shown->Width() != DataTraces(*store)) {
      PrepareBmp(NumRadar);
      PaintToScreen(NumRadar);
    }
    // Tools change dezoData, so maxima taken before them would scale the picture wrongly. Without
    // a chain run they stay valid until PrepareBmp has used them.
    forget.Forget();
    finished = RunChain(view, start, first, NumRadar);
  }
  // Cleared even after a failed run: from now on WMToolsRun starts at the selected node instead of
  // at the top.
  display_.FirstPaintAfterOpen = false;
  chainState_.ToolUnabled = true;
  // A failed tool was reported; the picture keeps what it showed.
  if (!finished) return;
  if (WiggleShown()) RedrawWiggleTrace(NumRadar);

  // With a topographic path the corrected picture is built by its own routine, and the plain
  // picture and overlay steps below are not taken.
  if (topo_correction::PathApplies(settings)) {
    CreateTopoCorrectedBmp(NumRadar);
    return;
  }
  RedrawZeroLine(NumRadar);
  MarkOverlaysForRecompute();
  // A run that asked for fresh base images for all its channels keeps asking.
  const bool baseValid = PostProcBaseValid();
  // While this is false, the MakeZoomBmp reached through PrepareBmp reruns the overlays from the
  // new base image. Left true, they would be composed from layers of the previous data.
  PostProcBaseValid() = false;
  GetMinMaxLevelPostProcComparator();
  PrepareBmp(NumRadar);
  // With the overlays shown the zoom bitmap has run them already (the display
  // bitmap then holds their composition).
  if (const TBitmap* display = Bmp_[static_cast<size_t>(NumRadar)].get(); display && display->PixelFormat() == pf8bit)
    RunPostProcessRadar(NumRadar, -1);
  // Puts back the value found on entry, not simply true, so an outer caller's request survives.
  PostProcBaseValid() = baseValid;
}

// WParam is either one of the two named requests or a channel number. The named values are tested
// first, so they have to lie outside 0 to kChannelSlots - 1, or that channel could not be asked
// for.
void TView2DForm::WMToolsRun(WPARAM wParam) {
  if (wParam == ToolsRunAllChannels) {
    // Before the first recomputation after an open the tools have not run over the data, so the
    // selected node is ignored and the run starts from the top.
    const int index = display_.FirstPaintAfterOpen ? 0 : std::max(IndexOfNode(chainState_.CurrentItem), 0);
    TChainRunner& runner = TChainRunner::Instance();
    if (runner.Running()) {
      runner.Defer(this, -1, index, [this](int i) { Paint2D(i); });
    } else if (CrossThreadSendPending()) {
      // Another thread waits for this one: serve it first (sent calls go before
      // posted messages) and take the request up again afterwards.
      PostMessage(Handle(), WM_TOOLSRUN, ToolsRunAllChannels, 0);
      // The tree node is not repainted on this path; the posted message comes back here and does
      // it then.
      return;
    } else {
      Paint2D(index);
    }
    PaintTreeNode();
  } else if (wParam == ToolsRunRepaintNode) {
    PaintTreeNode();
  } else if (wParam < static_cast<WPARAM>(kChannelSlots)) {
    Paint2D_Radar(std::max(IndexOfNode(chainState_.CurrentItem), 0), static_cast<int>(wParam));
  }
}

// ---- Normalisation and the display bitmap ----------------------------------------------------

const TView2DForm::TDividedMaxima* TView2DForm::DividedMaximaOf(const T2Dview* store) const {
  // Gives the maxima only while they describe this very buffer with its present trace length,
  // otherwise null, and the caller scans the data itself.
  const TDividedMaxima& known = dividedMaxima_;
  const bool current = store && known.Store == store && known.Data == store->dezoData.Data() &&
                       known.LongTrace == store->Settings()->GetLongTrace();
  return current ? &known : nullptr;
}

int32_t TView2DForm::GetMaxDezoData(const T2Dview* View2D) const {
  // The answer for a channel without data is 1 and not 0, because PrepareBmp divides 127 by it.
  if (!View2D || View2D->dezoData.Empty()) return 1;
  const float koef = shell_.Display ? shell_.Display->KoefArrMax() : kDefaultKoefArrMax;
  const int32_t longTrace = View2D->Settings()->GetLongTrace();
  const int64_t traces = DataTraces(*View2D);
  // The maxima the division took, when they cover every trace counted here.
  if (const TDividedMaxima* known = DividedMaximaOf(View2D); known && traces * longTrace <= known->Samples)
    return dp::DisplayMaximumOfTraceMaxima(
        std::vector<int32_t>(known->Rows.begin(), known->Rows.begin() + static_cast<std::ptrdiff_t>(traces)), koef);
  // The full scan, taken once tools have changed the data or when the maxima cover too few
  // samples. For 100 traces of 512 samples the shortcut above needs at least 51200 divided
  // samples.
  return dp::DisplayMaximum(View2D->dezoData.Data(), traces, longTrace, koef);
}

// Turns dezoData into the 8-bit picture, one column a trace and one row a sample, then passes it
// on to MakeZoomBmp. It does nothing without a store, chart, bitmap or whole trace.
void TView2DForm::PrepareBmp(int indx) {
  T2Dview* store = GetView2DByIndx(indx);
  TBitmap* bmp = store ? Bmp_[static_cast<size_t>(indx)].get() : nullptr;
  if (!store || !GetChartByIndx(indx) || !bmp || store->SizeDat() <= 0) return;
  const int32_t longTrace = store->Settings()->GetLongTrace();
  const int64_t traces = DataTraces(*store);
  if (longTrace <= 0 || traces <= 0) return;
  // Every pixel is written below: a picture of another format (the composed
  // overlays) is not converted colour by colour. It is kept aside for the next
  // composition only while overlays are shown.
  bmp = DisplayBitmapInFormat(indx, pf8bit, static_cast<int>(traces), longTrace,
                              postProcState_.ShowPostProc && isPostProcCheckOn());
  // DisplayBitmapInFormat settles the format but not the size, so the size is set here, before the
  // row pointers are taken below.
  bmp->SetSize(static_cast<int>(traces), longTrace);
  // The picture keeps its indices and takes the palette's colours.
  bmp->SetPalette(PalMaker1->GetPal());
  // Scales so that the display maximum lands on 127: with a maximum of 12700 the factor is 0.01,
  // and a sample of 6350 becomes 63.5. The factor is also kept in the channel's settings.
  const long double k = 127.0L / GetMaxDezoData(store);
  store->Settings()->NrmCoef = k;
  std::vector<uint8_t*> rows(static_cast<size_t>(longTrace));
  // These pointers hold only while the bitmap keeps its size and format.
  for (int s = 0; s < longTrace; ++s) rows[static_cast<size_t>(s)] = bmp->ScanLine(s);
  dp::MapToPaletteIndices(store->dezoData.Data(), traces, longTrace, static_cast<double>(k), rows);
  MakeZoomBmp(indx);
}

// Exchanges the display bitmap for one of the wanted format instead of converting it. The object
// behind Bmp_ may change and the old one may be deleted, so a caller must go on with the returned
// pointer, which Bmp_ still owns.
TBitmap* TView2DForm::DisplayBitmapInFormat(int indx, TPixelFormat format, int width, int height, bool keepAside) {
  std::unique_ptr<TBitmap>& shown = Bmp_[static_cast<size_t>(indx)];
  std::unique_ptr<TBitmap>& aside = displayAside_[static_cast<size_t>(indx)];
  if (shown->PixelFormat() != format) {
    // Width and height merely decide whether the bitmap set aside can be reused. A new one, or one
    // already of the right format, may have another size, so callers call SetSize afterwards.
    if (aside && aside->PixelFormat() == format && aside->Width() == width && aside->Height() == height) {
      std::swap(shown, aside);
    } else {
      aside = std::make_unique<TBitmap>();
      aside->SetPixelFormat(format);
      std::swap(shown, aside);
    }
  }
  // This drops whatever is aside, including a picture swapped out just above.
  if (!keepAside) aside.reset();
  return shown.get();
}

// ---- Zoom ----------------------------------------------------------------------------------------

long double TView2DForm::GetStartXShiftSpan(int index) const {
  // Collects the horizontal shifts of the channels for the span calculation; an empty slot stays
  // unset. Callers pass a channel for its own offset, or -1 for the width that the shifts add to
  // the images.
  std::array<dp::TShiftSlot, kChannelSlots> channelSlots{};
  for (int i = 0; i < kChannelSlots; ++i) {
    const T2Dview* store = View2D_[static_cast<size_t>(i)];
    if (!store) continue;
    channelSlots[static_cast<size_t>(i)] = {true, i < NewViewChannalCount() && store->NumTraces() >= 1,
                                     store->Settings()->GetStartXShift()};
  }
  return dp::StartXShiftSpan(channelSlots, index);
}

namespace {
// Shifts in metres are turned into traces with the master channel's step for every channel, so
// that they line up on one scale. Without a master the step is 0.
long double MasterStep(const TView2DForm& form) {
  const T2Dview* master = form.GetView2DByIndx(form.MasterChannelIndex());
  return master ? master->Settings()->GetMeasureStep() : 0;
}
}  // namespace

// Scales the display bitmap, composed with the overlays if they are shown, into the channel's zoom
// bitmap and repaints the chart. False means that the image would be too large or memory ran out;
// a channel passed over counts as success.
bool TView2DForm::MakeZoomBmp(int indx) {
  if (shell_.Layout->isCloseChild()) return true;
  // A value of 0 or more restricts the work to that one chart; a negative one lets all channels
  // through.
  if (channels_.NumChartSizeToWindow >= 0 && indx != channels_.NumChartSizeToWindow) return true;
  T2Dview* store = GetView2DByIndx(indx);
  TChart* chart = GetChartByIndx(indx);
  TBitmap* bmp = store ? Bmp_[static_cast<size_t>(indx)].get() : nullptr;
  if (!store || !chart || !bmp) return true;

  // The composed overlays the display bitmap takes a copy of; the copy is made
  // below, at one screen pixel per picture pixel in the same pass as the zoom
  // image's, which is the same picture.
  TBitmap32* composedToCopy = nullptr;
  // Clearing the pointer makes the copy happen once, however often this is called. Each way out
  // below the resize has to call it, since the resized display bitmap holds no valid pixels until
  // then. It works on bmp by reference and so follows the exchange made below.
  const auto copyComposed = [&](TBitmap32* zoomImage, int left) {
    if (!composedToCopy) return;
    dp::Bitmap32ToPicture(*composedToCopy, *bmp, zoomImage, left);
    composedToCopy = nullptr;
  };
  if (postProcState_.ShowPostProc && isPostProcCheckOn()) {
    // While the display data are being rebuilt the overlays start again from
    // the new plain image; otherwise their layers are up to date.
    if (!PostProcBaseValid()) RunPostProcessRadar(indx, -1);
    if (TBitmap32* composed = GetComposedPostProcByIndx(indx); composed && !composed->Empty()) {
      // Every pixel is copied over: an 8-bit picture is not converted to 32
      // bits (it is set aside for the next plain picture).
      bmp = DisplayBitmapInFormat(indx, pf32bit, composed->Width(), composed->Height(), true);
      bmp->SetSize(composed->Width(), composed->Height());
      composedToCopy = composed;
    }
  }
  // ProportionalCoefic is one field for the whole window, so it is set for this channel before the
  // sizes are worked out from it.
  SetProportionalCoefic(store);
  const long double ztm = display_.ZoomToMasterDistance_[static_cast<size_t>(indx)];
  const dp::TZoomSize size =
      dp::ZoomedSize(bmp->Width(), bmp->Height(), display_.ProportionalCoefic, display_.ZoomFactor, ztm);
  // ZoomFactor counts in thousandths of a trace per pixel: 1000 gives a factor of 1, and 500 gives
  // 2 pixels a trace. The lower limit of 1 avoids a division by zero.
  const long double t = 1000.0L / std::max(display_.ZoomFactor, 1);
  const long double step = MasterStep(*this);
  // v is the width added for the shifts of all channels, x below is this channel's own offset
  // within it. A span of 60 traces at ZoomFactor 500, with the other factors 1, gives 60 * 2 = 120
  // pixels.
  const int64_t v = Round(static_cast<long double>(dp::MetresToTraces(GetStartXShiftSpan(-1), step)) *
                          display_.ProportionalCoefic * t * ztm);
  const int64_t x = Round(display_.ProportionalCoefic * t *
                          static_cast<long double>(dp::MetresToTraces(GetStartXShiftSpan(indx), step)) * ztm);
  const int64_t width = v + size.Width;
  // The sum and the product are formed in 64 bits and tested before anything is narrowed to int.
  if (v < 0 || x < 0 || width > std::numeric_limits<int>::max() || width * size.Height > MaxZoomBitmapPixels) {
    // The zoom fails, but the display bitmap still has to receive its composed pixels.
    copyComposed(nullptr, 0);
    return false;
  }

  const bool flipped = store->Settings()->GetWasFlip();
  const dp::TZoomPlacement place = dp::PlaceZoomImage(size.Width, static_cast<int>(x), static_cast<int>(v), flipped);
  try {
    // A zoom bitmap of the same size is drawn over; every pixel gets written.
    TBitmap32* target = BmpAfterZoom_[static_cast<size_t>(indx)].get();
    std::unique_ptr<TBitmap32> fresh;
    if (!target || target->Width() != place.Width || target->Height() != size.Height) {
      // A new bitmap is drawn completely before it replaces the old one, so running out of memory
      // leaves the previous zoom image in place.
      fresh = std::make_unique<TBitmap32>();
      fresh->SetSize(place.Width, size.Height);
      // A bitmap still empty after SetSize is treated as a failed allocation, so both kinds of
      // failure end in the handler below.
      if (place.Width > 0 && size.Height > 0 && fresh->Empty()) throw std::bad_alloc();
      target = fresh.get();
    }
    if (!zoomSource_) zoomSource_ = std::make_unique<TBitmap32>();
    // Copying straight into the target is possible only at one screen pixel per picture pixel and
    // without mirroring. DrawZoomBitmap is told so and need not scale the image again.
    const bool inPlace = composedToCopy && !flipped && size.Width == bmp->Width() && size.Height == bmp->Height();
    copyComposed(inPlace ? target : nullptr, place.ImageLeft);
    dp::DrawZoomBitmap(*bmp, size, place, flipped, Color32Of(ChartView->Color()), *target, *zoomSource_, inPlace);
    if (fresh) BmpAfterZoom_[static_cast<size_t>(indx)] = std::move(fresh);
  } catch (const std::bad_alloc&) {
    // Does nothing if the copy was already made before the exception.
    copyComposed(nullptr, 0);
    return false;
  }
  // A chart whose back image has no pixels yet is not painted.
  if (!chart->BackImage()->Empty()) PaintToScreen(indx);
  return true;
}

// ---- Overlays -------------------------------------------------------------------------------------

bool TView2DForm::isPostProcCheckOn() const {
  // An item counts only with its overlay (none without a registered factory).
  for (int i = 1; i < kPostProcItems; ++i)
    if (PostProcCheckListBox->Checked(i) && PostProc_[static_cast<size_t>(i)]) return true;
  return false;
}

TBitmap32* TView2DForm::GetComposedPostProcByIndx(int indx) {
  if (indx < 0 || indx >= kChannelSlots) return nullptr;
  // Layers are made only while they take part: one checked since the last
  // run is made now, as that run would have made it.
  MakeOverlayLayers(indx);
  // Each channel has five slots in a row: 0 to 3 for the base and the overlay layers, 4 for the
  // composition. Channel 2 uses 10 to 14, with the result in 14.
  if (!BmpPostProc_[static_cast<size_t>(indx * 5 + 4)]) BmpPostProc_[static_cast<size_t>(indx * 5 + 4)] = std::make_unique<TBitmap32>();
  std::array<TCustomBitmap32*, 5> bitmaps{};
  // A layer that has not been made goes in as null.
  for (int k = 0; k < 5; ++k) bitmaps[static_cast<size_t>(k)] = BmpPostProc_[static_cast<size_t>(indx * 5 + k)].get();
  std::array<bool, kPostProcItems> checked{};
  for (int i = 0; i < kPostProcItems; ++i) checked[static_cast<size_t>(i)] = PostProcCheckListBox->Checked(i);
  // The overlays' frames change their colour and alpha at any time.
  for (int i = 1; i < kPostProcItems; ++i)
    if (const IPostProcOverlay* overlay = PostProc_[static_cast<size_t>(i)].get())
      display_.OverlayLook[static_cast<size_t>(i)] = {overlay->AlphaBlend(), Color32Of(overlay->Color())};
  dp::ComposePostProcBmp(bitmaps, checked, IntersectionPostBmp(), display_.OverlayLook);
  return BmpPostProc_[static_cast<size_t>(indx * 5 + 4)].get();
}

// ---- Painting ---------------------------------------------------------------------------------------

dp::TScreenScale TView2DForm::ScreenScaleOf(int indx) const {
  // A snapshot of the present zoom and scroll state. The proportion is that of the channel it was
  // last set for, so PaintToScreen sets it before asking for the scale.
  dp::TScreenScale scale;
  scale.Proportion = display_.ProportionalCoefic;
  scale.ZoomFactor = display_.ZoomFactor;
  scale.ZoomToMaster =
      indx >= 0 && indx < kChannelSlots ? display_.ZoomToMasterDistance_[static_cast<size_t>(indx)] : 1;
  // Scroll positions are in hundredths of a pixel; PaintToScreen divides them by 100 for the copy.
  scale.HorScroll = HorScrollBar->Position();
  scale.VertScroll = VertScrollBar->Position();
  return scale;
}

long double TView2DForm::MarkShiftTraces(int indx) const {
  const T2Dview* store = GetView2DByIndx(indx);
  if (!store) return 0;
  const long double step = MasterStep(*this);
  // Mirroring moves a channel's gap to the other side: with 10 m of span and an own shift of 3 m,
  // the flipped image starts at 10 - 3 = 7 m.
  const long double metres =
      store->Settings()->GetWasFlip() ? GetStartXShiftSpan(-1) - GetStartXShiftSpan(indx) : GetStartXShiftSpan(indx);
  return static_cast<long double>(dp::MetresToTraces(metres, step));
}

// Finds the chart position of a mark given by trace and sample. The plain column and row are
// worked out first and replaced only when the topographic correction applies and finds a place;
// then shift, zoom and scroll are applied.
TPoint TView2DForm::MarkScreenPoint(int indx, int32_t trace, int32_t sample, bool surface) const {
  const T2Dview* store = GetView2DByIndx(indx);
  if (!store) return TPoint{0, 0};
  const TSettingData& settings = *store->Settings();
  const bool flipped = settings.GetWasFlip();
  const dp::TScreenScale scale = ScreenScaleOf(indx);
  const long double shift = MarkShiftTraces(indx);
  long double column = static_cast<long double>(dp::MarkColumn(trace, store->MinNumTraces(), store->MaxNumTraces(), flipped));
  long double row = sample;
  // Surface marks of a flipped channel recorded backwards keep their plain column.
  const bool keepsColumn = surface && flipped && settings.GetDirection() == back;
  const TBitmap* picture = Bmp_[static_cast<size_t>(indx)].get();
  if (TopoCorrectionShown() && settings.Topocorrection && tc::PathApplies(settings) && !keepsColumn && picture) {
    tc::TTopoMarkInput in;
    in.DX = &store->DXarray;
    in.DY = &store->DYarray;
    in.NumTraces = store->NumTraces();
    in.IdentXLeftM = topoState_.TopoExtents.IdentXLeftM;
    in.IdentYtopM = topoState_.TopoExtents.IdentYtopM;
    in.StepDistance = settings.GetStepDistance();
    in.SpeedLight = settings.GetSpeedLight();
    in.SpanWidth = settings.GetSpanWidth();
    in.LongTrace = settings.GetLongTrace();
    in.NullShift = settings.GetNullShift();
    in.Width = picture->Width();
    in.Flipped = flipped;
    // Trace numbers start at MinNumTraces, while the arrays count from 0: trace 130 with a minimum
    // of 100 is entry 30. The subtraction is done in 64 bits so that it cannot overflow.
    const int64_t index = int64_t{trace} - store->MinNumTraces();
    // The tilt the image turned this trace's beam by.
    const long double sine =
        surface ? 0
                : tc::TiltOfRecord(settings.IndexIncl.Entry(settings.MinNumIncl + index), settings.GXmax, settings.GXmin,
                                   tc::TiltNegated(settings.GetTypeGPR()));
    if (const auto place = tc::TopoMarkPlace(in, index, sample, sine, !surface)) {
      column = static_cast<long double>(place->Column);
      row = static_cast<long double>(place->Row);
    }
  }
  // Surface marks sit on the chart's top edge whatever their row and the vertical scroll.
  return TPoint{dp::ScreenX(column, shift, scale), surface ? 0 : dp::ScreenY(row, scale)};
}

namespace {

// The visible part of the zoom bitmap into the back image at (0, 0); the rest of
// the back image in its brush colour.
void CopyZoomToBack(const TCustomBitmap32& zoom, TBitmap& back, int srcX, int srcY, int width, int height,
                    TColor32 fill) {
  const int bw = back.Width(), bh = back.Height();
  // Limits the copy to what the zoom image still has to the right of srcX. For a width of 1000 and
  // srcX 900 that is 100 pixels; for srcX 1200 the difference is negative and becomes 0.
  const int w = std::clamp(std::min(width, zoom.Width() - srcX), 0, bw);
  const int h = std::clamp(std::min(height, zoom.Height() - srcY), 0, bh);
  // A zoom bitmap without pixels has no rows to copy from.
  const bool inside = srcX >= 0 && srcY >= 0 && !zoom.Empty();
  for (int y = 0; y < bh; ++y) {
    // The rows are written as 32-bit pixels, so the back image must have that format.
    auto* row = reinterpret_cast<TColor32*>(back.ScanLine(y));
    int from = 0;
    // A zoom bitmap of no pixels has no scan lines to copy from (null).
    if (inside && y < h && w > 0) {
      std::memcpy(row, zoom.ScanLine(y + srcY) + srcX, static_cast<size_t>(w) * sizeof(TColor32));
      from = w;
    }
    // A loop compiled for vectorisation: a plain one here is not.
    if (bw > from) display_kernels::FillRow(row + from, bw - from, fill);
  }
}

// The marker selected in the channel's tree: its group (0 surface, 1 object,
// 2 polyline) and index there; -1, -1 for none.
std::pair<int, int> SelectedMarker(TTreeView* tree) {
  const TTreeNode* node = tree ? tree->Selected() : nullptr;
  // Only nodes of the second level are markers. A group heading has no parent and a deeper node
  // has a grandparent, and both count as no selection.
  if (!node || !node->Parent() || node->Parent()->Parent()) return {-1, -1};
  return {node->Parent()->Index(), node->Index()};
}

}  // namespace

// Copies the visible part of the zoom bitmap into the chart's back image and draws the markers
// over it. The copy covers the whole back image, which also removes the markers of the previous
// painting.
void TView2DForm::PaintToScreen(int NumRadar) {
  T2Dview* store = GetView2DByIndx(NumRadar);
  TChart* chart = GetChartByIndx(NumRadar);
  // While the radar runs, the picture comes from the online painter, and the zoom bitmap is not
  // used.
  if (shell_.Recording->RadarStarted()) {
    if (NumRadar >= 0 && NumRadar < kChannelSlots && channels_.arChannalVisible[static_cast<size_t>(NumRadar)])
      PaintOnlineChannel(NumRadar);
    return;
  }
  const TBitmap32* zoom = store ? BmpAfterZoom_[static_cast<size_t>(NumRadar)].get() : nullptr;
  if (!store || !chart || !zoom) return;
  SetProportionalCoefic(store);
  // Channel 0 alone gives up height for the axis.
  const int allowance = NumRadar == 0 ? display_.HeightChartAxis : 0;
  TBitmap& back = *chart->BackImage();
  const TColor backColor = chart->Color();
  const dp::TScreenScale scale = ScreenScaleOf(NumRadar);
  CopyZoomToBack(*zoom, back, static_cast<int>(Round(scale.HorScroll / 100.0L)),
                 static_cast<int>(Round(scale.VertScroll / 100.0L)), chart->ClientWidth() - display_.WidthChartAxis,
                 chart->ClientHeight() - allowance, Color32Of(backColor));

  const TSettingData& settings = *store->Settings();
  // Group and index are compared with the loops below, so the tree must list the groups and their
  // markers in the same order as the arrays.
  const std::pair<int, int> selected = SelectedMarker(GetObjectsTreeViewByIndx(NumRadar));
  TCanvas& canvas = *back.Canvas();

  if (markerState_.ShowSurfaceMarkers && settings.SurfaceMarkersArray) {
    const TSurfeMarkersData& marks = *settings.SurfaceMarkersArray;
    for (int i = 0; i < marks.Count(); ++i) {
      const TSurfaceMarker* mark = marks.GetSurfaceMarker(i);
      const int X = MarkScreenPoint(NumRadar, mark->GetNumTrace(), 0, true).X;
      DrawSurfaceMarkerGlyph(canvas, X, mark->GetComment(), markerState_.ShowComentsSurfaceMarkers,
                             selected == std::pair{0, i});
    }
  }

  if (markerState_.ShowObjectMarkers && settings.ObjectMarkersArray) {
    const TObjectMarkersData& marks = *settings.ObjectMarkersArray;
    for (int i = 0; i < marks.Count(); ++i) {
      const TObjectMarker* mark = marks.GetObjectMarker(i);
      const TPoint at = MarkScreenPoint(NumRadar, mark->GetNumTrace(), mark->GetNumSample(), false);
      DrawObjectMarkerGlyph(canvas, at.X, at.Y, mark->GetColor(), mark->GetComment(),
                            markerState_.ShowComentsObjectMarkers, selected == std::pair{1, i});
    }
  }

  if (markerState_.ShowPolyLineMarkers && settings.PolyLineMarkersArray) {
    const TPolyLineMarkersArray& lines = *settings.PolyLineMarkersArray;
    for (int i = 0; i < lines.Count(); ++i) {
      const TPolyLineMarkersData* line = lines.GetPolyLineMarkersArray(i);
      if (!line) continue;
      const bool isSelected = selected == std::pair{2, i};
      std::vector<TPoint> points;
      for (int n = 0; n < line->Count(); ++n) {
        TPoint node;
        // A node that cannot be read is left out, and the line then joins its neighbours directly.
        if (!line->GetPolyLineMarker(n, node)) continue;
        points.push_back(MarkScreenPoint(NumRadar, node.X, node.Y, false));
      }
      canvas.Pen()->SetColor(line->GetMarkColor());
      canvas.Pen()->SetWidth(line->GetWeight());
      canvas.Pen()->SetStyle(isSelected ? psDash : psSolid);
      // Starting at 1 means that a line with no node or a single one draws no segment.
      for (size_t n = 1; n < points.size(); ++n) {
        canvas.MoveTo(points[n - 1].X, points[n - 1].Y);
        canvas.LineTo(points[n].X, points[n].Y);
      }
      canvas.Pen()->SetStyle(psSolid);
      if (isSelected) {
        canvas.Pen()->SetWidth(1);
        // With a clear brush the node squares are outlines and the radargram stays visible inside
        // them.
        canvas.Brush()->SetStyle(bsClear);
        for (const TPoint& p : points) canvas.Rectangle(p.X - 2, p.Y - 2, p.X + 2, p.Y + 2);
        // The node whose position the shown polyline frame edits.
        const auto* frame = ShownFrame<TPolyLineMarkerPropertyFrame>();
        TPoint node;
        // The frame may show another line or have no node picked, so both are checked before its
        // node number is used on this line.
        if (frame && frame->SelectPolyLineMarkersData == line && frame->SelectDownNode >= 0 &&
            line->GetPolyLineMarker(frame->SelectDownNode, node)) {
          const TPoint at = MarkScreenPoint(NumRadar, node.X, node.Y, false);
          canvas.Ellipse(at.X - 5, at.Y - 5, at.X + 5, at.Y + 5);
        }
      }
      if (markerState_.ShowPolyLineComments && !points.empty()) {
        canvas.Brush()->SetStyle(isSelected ? bsSolid : bsClear);
        canvas.Brush()->SetColor(static_cast<TColor>(0xC0C0C0));
        canvas.TextOut(points[0].X, points[0].Y, line->GetComment());
      }
    }
  }

  // The canvas belongs to the back image and outlives this call, so the pen and brush changed for
  // the markers are set back for whoever draws next.
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(backColor);
  // From here on PaintAllScreen returns at once, until the flag is cleared again.
  display_.WasPaint = true;
  chart->Invalidate();
}

void TView2DForm::PaintAllScreen() {
  // The flag is tested once, before the loop. PaintToScreen sets it for the first channel, and
  // testing it inside the loop would leave the others unpainted.
  if (display_.WasPaint) return;
  for (int i = 0; i < channels_.CountChannalView && i < kChannelSlots; ++i) PaintToScreen(i);
  if (Chart_SectOfDeep) CreateBMPSectOfDeep();
}

void TView2DForm::RefreshAxesAndScreen() {
  // Without this, PaintAllScreen would take the earlier painting as still good and draw nothing.
  display_.WasPaint = false;
  ResizeAxis();
  PaintAllScreen();
}
