/*
 * Lets tools work with a radargram window through the IToolHost interface instead of the window
 * class. Each call is passed to the window, and those that look up a chart or panel return an
 * empty value or do nothing if the channel has none. The host is a component of its window, made
 * on first request and found again by name. ToolsLibraryStartup installs the resolver that leads
 * from a channel view to its window and on to this host.
 */
#include "tools/window_tool_host.h"

#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "profiledata/channel_store.h"
#include "radargram/chain_runner.h"
#include "radargram/view2d_form.h"
#include "raster/bitmap32.h"
#include "tools/post_proc.h"

namespace {
// The key that ties the constructor to Of: if the two used different names, each call of Of would
// create another host.
const QString kHostName = QStringLiteral("ToolHost");
// The series of a channel chart that shows the leveler's surface line.
constexpr int SurfaceLineSeries = 5;
}  // namespace

TWindowToolHost::TWindowToolHost(TView2DForm& window) : TComponent(&window), window_(window) { SetName(kHostName); }

// The new host is not leaked: its constructor gives it the window as owner and the name by which
// the next call finds it.
TWindowToolHost& TWindowToolHost::Of(TView2DForm& window) {
  if (auto* host = dynamic_cast<TWindowToolHost*>(window.FindComponent(kHostName))) return *host;
  return *new TWindowToolHost(window);
}

HWND TWindowToolHost::Handle() const { return window_.Handle(); }

bool TWindowToolHost::Br() const { return window_.Br(); }

// False as well while there is no Application object.
bool TWindowToolHost::Ending() const { return Application && Application->EndingForSignal(); }

void TWindowToolHost::ClearCurTool() { window_.ClearCurTool(); }

int32_t TWindowToolHost::ZoomFactor() const { return window_.CurrentZoomFactor(); }

int TWindowToolHost::ChannelIndexOf(const T2Dview* view) const { return window_.GetIndxByView2D(view); }

int TWindowToolHost::ProgressFullWidth() const { return window_.ProgressPanelWidth(); }

void TWindowToolHost::SetProgressWidth(int channel, int width) { window_.SetProgressImageWidth(channel, width); }

// Only the corner is converted; the size is carried over. A plot area from (40, 20) to (640, 420)
// in a chart whose client corner is at (100, 200) on screen gives (140, 220) to (740, 620).
TRect TWindowToolHost::ChartScreenRect(int channel) const {
  TChart* chart = window_.GetChartByIndx(channel);
  if (!chart) return {};
  const TRect area = chart->ChartRect();
  const TPoint origin = chart->ClientToScreen(TPoint{area.Left, area.Top});
  return TRect{origin.X, origin.Y, origin.X + area.Width(), origin.Y + area.Height()};
}

TPoint TWindowToolHost::ChartClientOrigin(int channel) const {
  TChart* chart = window_.GetChartByIndx(channel);
  return chart ? chart->ClientToScreen(TPoint{0, 0}) : TPoint{};
}

TPoint TWindowToolHost::PanelClientOrigin(int channel) const {
  TPanel* panel = window_.GetPanelByIndx(channel);
  return panel ? panel->ClientToScreen(TPoint{0, 0}) : TPoint{};
}

int TWindowToolHost::PanelHeight(int channel) const {
  TPanel* panel = window_.GetPanelByIndx(channel);
  return panel ? panel->ClientHeight() : 0;
}

// The same area as in ChartScreenRect, but in the chart's own client coordinates.
TRect TWindowToolHost::ChartPlotArea(int channel) const {
  TChart* chart = window_.GetChartByIndx(channel);
  return chart ? chart->ChartRect() : TRect{};
}

int32_t TWindowToolHost::GetMaxDezoData(const T2Dview* view) const { return window_.GetMaxDezoData(view); }

bool TWindowToolHost::ChannelPicture(int channel, TToolChannelPicture& picture) {
  // These two calls change what the window shows, and come first so that the panel width, axis
  // limits and bitmap below are read from the full-size view.
  window_.ShowFullSizeInTraces();
  window_.PropButtonClick(PropInSamples11);
  const TPanel* panel = window_.GetPanelByIndx(channel);
  if (!panel) panel = window_.GetPanelByIndx(0);
  picture.PanelWidth = panel ? panel->Width() : 0;
  // Without a chart the caller's axis limits keep the values they came with.
  if (TChart* chart = window_.GetChartByIndx(channel)) {
    picture.TopMinimum = chart->TopAxis()->Minimum();
    picture.TopMaximum = chart->TopAxis()->Maximum();
  }
  // The bitmap is optional. It takes the zoomed picture's size before the drawing, so the copy at
  // (0, 0) fits exactly.
  if (picture.Bitmap) {
    if (TBitmap32* zoomed = window_.ZoomBitmap(channel)) {
      picture.Bitmap->SetSize(zoomed->Width(), zoomed->Height());
      zoomed->DrawTo(picture.Bitmap->Canvas(), 0, 0);
    }
  }
  return true;
}

void TWindowToolHost::PrepareBmp(int channel) {
  if (channel >= 0 && channel < kChannelSlots) window_.PrepareBmp(channel);
}

// When nothing is pending, done runs inside this call, before it returns; otherwise it is handed
// to the chain runner. Callers must be ready for both.
void TWindowToolHost::WhenRepainted(std::function<void()> done) {
  TChainRunner& runner = TChainRunner::Instance();
  if (window_.RecomputationIdle() && !runner.Running()) {
    done();
    return;
  }
  runner.Defer(this, -1, 0, [done = std::move(done)](int) { done(); });
}

int TWindowToolHost::ShownChannelCount() const { return window_.ChannelViewCount(); }

T2Dview* TWindowToolHost::ChannelView(int channel) const { return window_.GetView2DByIndx(channel); }

bool TWindowToolHost::HasChart(int channel) const { return window_.GetChartByIndx(channel) != nullptr; }

TBitmap32* TWindowToolHost::LayerBitmap(int channel, int layer) const {
  return window_.GetBmpPostProcByIndx(channel, layer);
}

void TWindowToolHost::ShowProgressPanel(int channel, bool visible) {
  if (TPanel* panel = window_.GetProgressPanelByIndx(channel)) panel->SetVisible(visible);
}

// Handles waiting messages, so other event handlers can run inside this call and change state the
// caller has already read.
void TWindowToolHost::Yield() { Application->ProcessMessages(); }

void TWindowToolHost::ShowSurfaceLine(const std::vector<double>& timesNs) {
  TChart* chart = window_.GetChartByIndx(0);
  // The line is the series at index 5, so the chart needs at least six; with fewer nothing is
  // drawn.
  if (!chart || chart->SeriesCount() <= SurfaceLineSeries) return;
  TChartSeries* series = chart->Series(SurfaceLineSeries);
  series->SetActive(true);
  // Removes the previous line first. An empty timesNs therefore leaves the series active but
  // without points.
  series->Clear();
  // Drawn in the points' own red (a point without a colour keeps the series').
  series->SetColorEachPoint(true);
  // The horizontal position is the index in timesNs, starting at 0; the vertical one is the time
  // in nanoseconds.
  for (size_t i = 0; i < timesNs.size(); ++i) series->AddXY(static_cast<double>(i), timesNs[i], QString(), clRed);
}

void ToolsLibraryStartup() {
  // Gives null for a missing view and for one whose window is not a TView2DForm. Otherwise Of
  // creates the host on the first request.
  SetToolHostResolver([](T2Dview* view) -> IToolHost* {
    auto* window = view ? dynamic_cast<TView2DForm*>(view->Window()) : nullptr;
    return window ? &TWindowToolHost::Of(*window) : nullptr;
  });
  RegisterPostProcFactory();
}
