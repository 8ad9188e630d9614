// The radargram window's depth slice: the plan view of all shown channels at
// one depth, from the display bitmaps after a recomputation and from the online
// stores while recording; its track bar, edit and "Auto". The arithmetic is
// depth_slice.h.

#include "radargram/view2d_form.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/track_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/pal_maker.h"
#include "profiledata/setting_data.h"
#include "radar/online_stages.h"
#include "radargram/depth_slice.h"
#include "raster/bitmap32.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace dp = display_pipeline;
namespace ds = depth_slice;

namespace {

// Gives null when there is no store, no stages, or stages of another type. The result points into
// the store's stages and must not outlive them.
TOnlineData* OnlineDataOf(T2Dview* store) {
  auto* stages = store ? dynamic_cast<TOnlineStageSet*>(store->OnlineStages()) : nullptr;
  return stages ? &stages->OnlineData : nullptr;
}

}  // namespace

// The edit has no path of its own to the slice: its handler moves the track bar, whose handler
// does the work.
void TView2DForm::BindSliceControls() {
  SectOfDeepTrackBar->OnChange = [this](TObject* sender) { SliceTrackBarChange(sender); };
  SectOfDeepDigitEdit->OnChangeFinish = [this](TObject* sender) { SliceEditChangeFinish(sender); };
  AutoDepthOnlineCheck->OnClick = [this](TObject* sender) { SliceAutoClick(sender); };
}

void TView2DForm::PlaceSliceControls() {
  TChart& chart = *Chart_SectOfDeep;
  // Measured from the chart's right edge and height. A chart 800 by 300 puts the bar at 754 with a
  // height of 264, so it ends at 280, where the edit begins. Below a height of 36 the bar shrinks
  // to 0 instead of going negative.
  SectOfDeepTrackBar->SetBounds(chart.Width() - 46, 16, SectOfDeepTrackBar->Width(), std::max(0, chart.Height() - 36));
  SectOfDeepDigitEdit->SetBounds(SectOfDeepTrackBar->Left(), SectOfDeepTrackBar->Top() + SectOfDeepTrackBar->Height(),
                                 SectOfDeepDigitEdit->Width(), SectOfDeepDigitEdit->Height());
  AutoDepthOnlineCheck->SetBounds(chart.Width() - 42, 2, AutoDepthOnlineCheck->Width(), AutoDepthOnlineCheck->Height());
}

// Draws the slice depth, in metres, as a level line across each shown channel's chart and puts the
// matching sample number in the right axis title.
void TView2DForm::SetSliceDepthLines(long double AValue) {
  for (int c = 0; c < channels_.CountChannalView && c < kChannelSlots; ++c) {
    const T2Dview* store = View2D_[static_cast<size_t>(c)];
    TChart* chart = Chart_[static_cast<size_t>(c)];
    if (!store || !chart) continue;
    // Each channel turns the depth into a sample with its own settings, so after the loop this
    // field holds the last channel's sample. UpdateSliceLimits sets it back to channel 0's.
    slice_.SectOfDeep = ds::SliceSample(*store->Settings(), AValue);
    chart->RightAxis()->SetTitle(LoadResString(SDepthAxisTitle) + QStringLiteral(" [") +
                                 QString::number(slice_.SectOfDeep) + QStringLiteral("]"));
    if (TLineSeries* depth = GetSeriesDepthByIndx(c)) {
      depth->Clear();
      // The line has two points, at the ends of the visible top axis, so it must be redrawn when
      // the chart is scrolled.
      depth->AddXY(chart->TopAxis()->Minimum(), static_cast<double>(AValue));
      depth->AddXY(chart->TopAxis()->Maximum(), static_cast<double>(AValue));
    }
    chart->Invalidate();
  }
  // SliceDepthFromTrackBar compares against this to notice such a scroll.
  if (Chart_[0]) slice_.oldTopAxis_Minimum = Chart_[0]->TopAxis()->Minimum();
}

int TView2DForm::GetMin0forDeep() const {
  std::vector<const TSettingData*> shown;
  for (int c = 0; c < channels_.CountChannalView && c < kChannelSlots; ++c)
    if (const T2Dview* store = View2D_[static_cast<size_t>(c)]) shown.push_back(store->Settings());
  return ds::Min0forDeep(shown);
}

// Fits the track bar and the edit to the present channels. The bar counts whole centimetres and
// the edit metres, so a range of 0 to 250 becomes 0 to 2.5.
void TView2DForm::UpdateSliceLimits() {
  const T2Dview* first = View2D_[0];
  if (!first) return;
  // Changing the range can move the bar and raise OnChange. Its handler could call
  // CreateBMPSectOfDeep, which calls this method again; the flag stops that round.
  sliceUpdating_ = true;
  const int lo = GetMin0forDeep();
  // Keeps the range from turning over when the first channel's depth lies above the common lower
  // limit.
  const int hi = std::max(lo, ds::MaxDepthCm(*first->Settings()));
  SectOfDeepTrackBar->SetRange(lo, hi);
  SectOfDeepDigitEdit->SetMinVal(lo / 100.0L);
  SectOfDeepDigitEdit->SetMaxVal(hi / 100.0L);
  // Read back from the bar after the range is set, so the edit shows a position inside the new
  // limits.
  SectOfDeepDigitEdit->SetValueReal(SectOfDeepTrackBar->Position() / 100.0L);
  sliceUpdating_ = false;
  slice_.SectOfDeep = ds::SliceSample(*first->Settings(), slice_.SectOfDeep_m);
}

// Takes over the bar's depth and redraws the lines only if the depth or channel 0's left edge has
// changed, which saves work on each repaint.
void TView2DForm::SliceDepthFromTrackBar() {
  const long double m = SectOfDeepTrackBar->Position() / 100.0L;
  const bool scrolled = Chart_[0] && Chart_[0]->TopAxis()->Minimum() != slice_.oldTopAxis_Minimum;
  if (m != slice_.SectOfDeep_m || scrolled) {
    slice_.SectOfDeep_m = m;
    SetSliceDepthLines(m);
  }
}

// Builds the plan view at the current depth plus an offset, one row per shown channel. Channel 0's
// bitmap gives the width of every row; without that bitmap the width is 0.
std::vector<uint8_t> TView2DForm::SliceRow(long double depthOffset) const {
  const TBitmap* first = Bmp_[0].get();
  const int32_t width = first ? first->Width() : 0;
  std::vector<ds::TSliceChannel> channels;
  for (int c = 0; c < channels_.CountChannalView && c < kChannelSlots; ++c) {
    ds::TSliceChannel channel;
    const T2Dview* store = View2D_[static_cast<size_t>(c)];
    TBitmap* bmp = Bmp_[static_cast<size_t>(c)].get();
    if (store && bmp && bmp->PixelFormat() == pf8bit) {
      channel.Settings = store->Settings();
      channel.Width = bmp->Width();
      channel.Height = bmp->Height();
      // The function holds a plain pointer to the window's bitmap, so it may be used only while
      // that bitmap lives, here until SliceRows returns.
      channel.Row = [bmp](int32_t row) -> const uint8_t* { return bmp->ScanLine(row); };
    }
    // A channel without a store or an 8-bit bitmap is added empty, so the channels after it keep
    // their row.
    channels.push_back(std::move(channel));
  }
  return ds::SliceRows(channels, width, slice_.SectOfDeep_m, depthOffset);
}

// Turns slice bytes into the chart's background: cut at the left, coloured through the palette,
// then stretched to the chart. The vector must hold at least width times rows bytes, row after
// row.
void TView2DForm::ShowSliceImage(const std::vector<uint8_t>& slice, int width, int rows, int64_t shift) {
  TChart& chart = *Chart_SectOfDeep;
  if (width < 1 || rows < 1) return;
  TBitmap picture;
  picture.SetPixelFormat(pf8bit);
  picture.SetSize(width, rows);
  picture.SetPalette(PalMaker1->GetPal());
  // If the bitmap did not take the requested size, the row copies below would write past its
  // lines.
  if (picture.Width() != width || picture.Height() != rows) return;
  // The clamp keeps both lengths below from going negative. With width 1000 and shift 250, 750
  // bytes move to the left edge and the last 250 become 127; a shift of 1000 or more leaves 127
  // alone.
  const int64_t from = std::clamp<int64_t>(shift, 0, width);
  for (int r = 0; r < rows; ++r) {
    uint8_t* line = picture.ScanLine(r);
    const uint8_t* source = slice.data() + static_cast<size_t>(r) * static_cast<size_t>(width);
    std::memcpy(line, source + from, static_cast<size_t>(width - from));
    std::memset(line + (width - from), 127, static_cast<size_t>(from));
  }
  const bool flipped = View2D_[0] && View2D_[0]->Settings()->GetWasFlip();
  // The width follows the radargram's own scale, so slice and profile line up: 1000 traces at a
  // coefficient of 0.5 give 500 pixels. A coefficient of 0 gives no width, and the method returns.
  const dp::TZoomSize size{static_cast<int>(Round(display_.ProportionalCoefic * width)),
                           std::max(chart.ClientHeight(), 1)};
  if (size.Width < 1) return;
  try {
    // The stretched picture is finished before the chart's image is touched, so running out of
    // memory here leaves the old background in place.
    const std::unique_ptr<TBitmap32> zoom =
        dp::BuildZoomBitmap(picture, size, dp::PlaceZoomImage(size.Width, 0, 0, flipped), flipped, 0xFFFFFFFFu);
    TBitmap& back = *chart.BackImage();
    back.SetPixelFormat(pf32bit);
    back.SetSize(zoom->Width(), zoom->Height());
    if (back.Width() != zoom->Width() || back.Height() != zoom->Height()) return;
    for (int y = 0; y < zoom->Height(); ++y)
      std::memcpy(back.ScanLine(y), zoom->ScanLine(y), static_cast<size_t>(zoom->Width()) * sizeof(TColor32));
  } catch (const std::bad_alloc&) {
    return;
  }
  chart.Invalidate();
}

// Rebuilds the slice from the display bitmaps. The track bar's depth is taken first, because the
// limits, the axis and the rows below all use it.
void TView2DForm::CreateBMPSectOfDeep() {
  if (!slice_.ViewSectOfDeep || !Chart_SectOfDeep || !SectOfDeepTrackBar) return;
  PlaceSliceControls();
  SliceDepthFromTrackBar();
  T2Dview* first = View2D_[0];
  const TBitmap* bmp0 = Bmp_[0].get();
  if (!first || !bmp0 || bmp0->Width() < 1) return;
  UpdateSliceLimits();
  TChart& chart = *Chart_SectOfDeep;
  chart.LeftAxis()->SetTitle(LoadResString(SChannalAxisTitle));
  chart.LeftAxis()->SetMinMax(0, channels_.CountChannalView);
  // Both ends carry channel 0's sample, which UpdateSliceLimits has just restored, so this must
  // come after that call.
  chart.RightAxis()->SetMinMax(slice_.SectOfDeep, slice_.SectOfDeep);
  // Clears the old picture to the same 127 that fills empty columns, so nothing stale remains if
  // no new image can be made.
  FillBitmapRect8(*chart.BackImage(), Rect(0, 0, chart.BackImage()->Width(), chart.BackImage()->Height()), 127);

  const int width = bmp0->Width();
  const int rows = std::min(channels_.CountChannalView, kChannelSlots);
  std::vector<uint8_t> slice = SliceRow(0);
  if (shell_.Slice && shell_.Slice->AlphaScanDepthOn()) {
    std::vector<std::vector<uint8_t>> slices{slice};
    // Starts at 1 because the slice without an offset is already in the list. StrongestOfSlices
    // then joins them into one slice of the same layout.
    for (size_t k = 1; k < ds::kAlphaOffsets.size(); ++k) slices.push_back(SliceRow(ds::kAlphaOffsets[k]));
    slice = ds::StrongestOfSlices(slices);
  }
  SetProportionalCoefic(first);
  // Turns the scroll position into a trace column: position 50000 at a coefficient of 0.5 gives
  // 500 / 0.5 = 1000. The coefficient must be set just before, and 0 is kept out of the division.
  const int64_t shift =
      display_.ProportionalCoefic != 0 ? Round(HorScrollBar->Position() / 100.0L / display_.ProportionalCoefic) : 0;
  ShowSliceImage(slice, width, rows, shift);
  // The online slice then starts again from column 0 as its previous position.
  slice_.PredScrollWidthOnline = 0;
}

void TView2DForm::SliceTrackBarChange(TObject* /*Sender*/) {
  if (sliceUpdating_) return;
  slice_.SectOfDeep_m = SectOfDeepTrackBar->Position() / 100.0L;
  SectOfDeepDigitEdit->SetValueReal(slice_.SectOfDeep_m);
  SetSliceDepthLines(slice_.SectOfDeep_m);
  // During a recording just the depth and its lines change here; PaintOnlineSlice draws the slice
  // when the next traces are ready.
  if (!shell_.Recording->RadarStarted()) CreateBMPSectOfDeep();
}

void TView2DForm::SliceEditChangeFinish(TObject* /*Sender*/) {
  // Rounds to the bar's whole centimetres, so 1.236 m becomes position 124. The bar also limits
  // the value to its range.
  SectOfDeepTrackBar->SetPosition(RoundToInt32(SectOfDeepDigitEdit->ValueReal() * 100));
}

void TView2DForm::SliceAutoClick(TObject* /*Sender*/) {
  if (shell_.Slice) shell_.Slice->SetAutoDepthOnline(AutoDepthOnlineCheck->Checked());
}

// ---- While recording ---------------------------------------------------------------------------

void TView2DForm::AddOnlineSliceTrace(int indx, const int32_t* trace, int length, int endFlag) {
  // While the slice is hidden, traces are not gathered for it.
  if (!slice_.ViewSectOfDeep) return;
  T2Dview* store = GetView2DByIndx(indx);
  TOnlineData* data = OnlineDataOf(store);
  if (!data) return;
  // The store needs no check of its own: OnlineDataOf gives null for a null store, and that case
  // has returned above.
  data->AddTrace(trace, length, endFlag, store->Settings()->NrmCoef);
  if (data->isReadyPaint()) {
    // Waiting user-interface messages are handled first, so a moved track bar or scroll bar
    // already counts in the paint that follows.
    Application->ProcessMessages();
    PaintOnlineSlice();
    data->SetReadyPaintOff();
  }
}

// Collects one row per shown channel from the online data. An empty result means channel 0 has no
// traces yet or no channel is shown.
std::vector<uint8_t> TView2DForm::OnlineSliceRows() const {
  const int rows = std::min(channels_.CountChannalView, kChannelSlots);
  const TOnlineData* firstData = OnlineDataOf(View2D_[0]);
  const int width = firstData ? firstData->CountTraces : 0;
  if (width < 1 || rows < 1) return {};
  const bool alpha = shell_.Slice && shell_.Slice->AlphaScanDepthOn();
  // While this program records with the channels normalised together, every
  // channel's row is scaled by the common online normalisation.
  const bool commonNorm =
      shell_.Slice && shell_.Slice->NormalizationOnlineAllTraces() && shell_.Recording->RunChild() != nullptr;
  // Starts at 127, so a channel without online data keeps a neutral row instead of shifting the
  // others.
  std::vector<uint8_t> slice(static_cast<size_t>(width) * static_cast<size_t>(rows), 127);
  for (int c = 0; c < rows; ++c) {
    T2Dview* store = View2D_[static_cast<size_t>(c)];
    const TOnlineData* data = OnlineDataOf(store);
    if (!data) continue;
    // The view covers exactly this channel's part: at width 500, channel 2 writes bytes 1000 to
    // 1499.
    const std::span<uint8_t> row(slice.data() + static_cast<size_t>(c) * static_cast<size_t>(width),
                                 static_cast<size_t>(width));
    data->GetScanInDeep32(row, ds::SliceSample(*store->Settings(), slice_.SectOfDeep_m), alpha ? 2 : 0, commonNorm);
  }
  return slice;
}

// The recording counterpart of CreateBMPSectOfDeep: same controls and drawing, but the rows come
// from the online data and the depth may be found automatically.
void TView2DForm::PaintOnlineSlice() {
  if (!slice_.ViewSectOfDeep || !Chart_SectOfDeep || !SectOfDeepTrackBar) return;
  PlaceSliceControls();
  SliceDepthFromTrackBar();
  const int rows = std::min(channels_.CountChannalView, kChannelSlots);
  if (shell_.Layout->AutoDepthOnline() && rows > 0) {
    std::vector<long double> depths;
    for (int c = 0; c < rows; ++c) {
      T2Dview* store = View2D_[static_cast<size_t>(c)];
      // Each channel gives the sample GetNumSimpleInMaxSumLastArray reports, turned into metres
      // with its own settings. Depths can be averaged across channels, while sample numbers could
      // not if their settings differ.
      if (const TOnlineData* data = OnlineDataOf(store))
        depths.push_back(store->Settings()->SampleToDepth(data->GetNumSimpleInMaxSumLastArray()));
    }
    if (!depths.empty()) {
      SectOfDeepTrackBar->SetPosition(ds::MeanDepthCm(depths));
      // Read back from the bar and not from the mean, since the bar may have limited the value to
      // its range.
      slice_.SectOfDeep_m = SectOfDeepTrackBar->Position() / 100.0L;
    }
  }
  T2Dview* first = View2D_[0];
  TOnlineData* firstData = OnlineDataOf(first);
  if (!first || !firstData) return;
  UpdateSliceLimits();
  TChart& chart = *Chart_SectOfDeep;
  FillBitmapRect8(*chart.BackImage(), Rect(0, 0, chart.BackImage()->Width(), chart.BackImage()->Height()), 127);
  const std::vector<uint8_t> slice = OnlineSliceRows();
  // The background has already been cleared to 127, so an early end here leaves an empty slice.
  if (slice.empty()) return;
  const int width = firstData->CountTraces;
  SetProportionalCoefic(first);
  // The new first column depends on the one from the last paint, so that value is handed in here
  // and replaced on the next line. Columns before the result are cut off by ShowSliceImage.
  const int64_t firstColumn = ds::OnlineFirstColumn(first->PosTraces(), first->MinNumTraces(), first->MaxNumTraces(),
                                                    slice_.PredScrollWidthOnline, chart.Width(), width);
  slice_.PredScrollWidthOnline = static_cast<int>(firstColumn);
  ShowSliceImage(slice, width, rows, firstColumn);
}
