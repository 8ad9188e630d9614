// The radargram window's topographic correction: the button, the preparation
// of every channel's antenna path, the corrected image with its progress and
// Cancel, the relief line, the topographic zero and the angle of the offset
// panel. The arithmetic is topo_correction.h.

#include "radargram/view2d_form.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/image.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/page_control.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/digit_edit.h"
#include "profiledata/pal_maker.h"
#include "profiledata/setting_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace tc = topo_correction;

namespace {

// Traces whose working samples the store really holds.
int64_t WorkingTraces(const T2Dview& store) {
  // Without a positive trace length there is no row size to divide by, so the store counts as
  // empty.
  const int32_t longTrace = store.Settings()->GetLongTrace();
  if (longTrace <= 0) return 0;
  const int64_t bytes = std::min(store.SizeDat(), store.dezoData.Bytes());
  // A sample takes 4 bytes, and the division drops a trace that is only partly there. With 512
  // samples per trace, 1,000,000 bytes give 250,000 samples, or 488 whole traces, even if
  // NumTraces reports 500.
  return std::max<int64_t>(0, std::min(store.NumTraces(), bytes / 4 / longTrace));
}

void FillBackImage(TChart* chart) {
  if (!chart) return;
  TBitmap& back = *chart->BackImage();
  FillBitmapRect8(back, Rect(0, 0, back.Width(), back.Height()), 127);
}

}  // namespace

// The handlers wired here are the entry points to the rest of this code. Each one captures this
// window, which is also passed to Create for the menu components.
void TView2DForm::BuildTopoControls() {
  ChildMainMenu = TComponent::Create<TMainMenu>(this);
  ChildMainMenu->SetName(QStringLiteral("ChildMainMenu"));
  ProfileMenu = TComponent::Create<TMenuItem>(this);
  ProfileMenu->SetName(QStringLiteral("ProfileMenu"));
  ProfileMenu->SetCaption(LoadResString(SProfileMenu));
  // Merged beside the main window's own menus (group 0), not in their place.
  ProfileMenu->SetGroupIndex(1);
  ChildMainMenu->Items()->Add(ProfileMenu);
  ProfileOffsetMenu = TComponent::Create<TMenuItem>(this);
  ProfileOffsetMenu->SetName(QStringLiteral("ProfileOffsetMenu"));
  ProfileOffsetMenu->SetCaption(LoadResString(SProfileOffset));
  ProfileOffsetMenu->OnClick = [this](TObject* sender) { ProfileOffsetMenuClick(sender); };
  ProfileMenu->Add(ProfileOffsetMenu);
  SetMenu(ChildMainMenu);
  TopoCorrSpeedButton->OnClick = [this](TObject* sender) { TopoCorrSpeedButtonClick(sender); };
  AngleDigitEdit->OnChangeFinish = [this](TObject* sender) { AngleDigitEditChangeFinish(sender); };
  Cansel->OnClick = [this](TObject* sender) { CanselClick(sender); };
}

// Only raises the stop flag. A running build sees it in its progress callback, which pumps
// messages so that this click can arrive and then tests the flag.
void TView2DForm::CanselClick(TObject* /*Sender*/) { chainState_.Br = true; }

// The button's state is the live answer to whether the correction is on. The channels'
// Topocorrection settings are copies of it, and a window without the button counts as off.
bool TView2DForm::TopoCorrectionShown() const { return TopoCorrSpeedButton && TopoCorrSpeedButton->Down(); }

// Lets the button up and nothing more: the images and the channels' Topocorrection settings stay
// as they were until the caller changes them.
void TView2DForm::ReleaseTopoCorrectionButton() {
  if (TopoCorrSpeedButton) TopoCorrSpeedButton->SetDown(false);
}

// ---- The button ---------------------------------------------------------------------------------

void TView2DForm::TopoCorrSpeedButtonClick(TObject* /*Sender*/) {
  SetNoActiveAddMarkers();
  const bool down = TopoCorrectionShown();
  // The order matters when switching on. The proportion goes first because the antenna path is
  // computed from the proportional coefficient, and the path goes before ResizeAxis because it
  // yields the pixel margins around the image.
  if (down) {
    proportional_ = PropInM11;
    Prop11SpeedButton->SetDown(true);
    ApplyProportional(true);
    GetIdentForTopoCor(false);
    ResizeAxis();
  }
  // The master channel's calibration decides for the whole window. With no master channel the
  // correction is refused in the same way as with a poor calibration.
  const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  if (master && tc::CalibrationAccepted(*master->Settings())) {
    bool recompute = false;
    for (int i = 0; i < channels_.CountChannalView && i < kChannelSlots; ++i) {
      T2Dview* store = View2D_[static_cast<size_t>(i)];
      if (!store || !Chart_[static_cast<size_t>(i)]) continue;
      // Cleared for each channel because switching one to its plain image sets the flag again. A
      // cancelled build also lets the button up, so the remaining channels of this loop take the
      // plain branch.
      chainState_.Br = false;
      // The button is read again instead of using the value taken at the start, since a build for
      // an earlier channel may have let it up.
      store->Settings()->Topocorrection = TopoCorrectionShown();
      if (display_.FirstPaintAfterOpen) {
        FillBackImage(Chart_[static_cast<size_t>(i)]);
        recompute = true;
      } else {
        ApplyTopoCorrection(i);
      }
      store->Settings()->SetNeedForSave(true);
      store->SetNeedForSave(true);
    }
    // The recomputation from the raw data applies the correction to each channel.
    if (recompute) Paint2D(0);
  } else {
    MessageDlg(LoadResString(STopoLowQualityCalibration), mtError, {mbOK}, 0);
    TopoCorrSpeedButton->SetDown(false);
    for (T2Dview* store : View2D_)
      if (store) store->Settings()->Topocorrection = false;
  }
  ResizeAxis();
}

// ---- Preparation -----------------------------------------------------------------------------

void TView2DForm::GetIdentForTopoCor(bool RunAlways) {
  // Reset once per preparation and not per channel, because the horizontal reach is gathered over
  // all the channels that follow.
  topoState_.TopoExtents.Reset();
  display_.IdentXLeftPx = display_.IdentXrightPx = display_.IdentYtopPx = display_.IdentYBottomPx = 0;
  const T2Dview* master = GetView2DByIndx(channels_.MasterChannal);
  for (int i = 0; i < kChannelSlots; ++i) {
    T2Dview* store = View2D_[static_cast<size_t>(i)];
    if (!store || store->NumTraces() <= 0) continue;
    TSettingData& s = *store->Settings();
    // A channel without a calibration of its own (quality 0) borrows the master's. RunAlways makes
    // the others take it too, replacing what they have.
    if ((s.CalibrationQuality == 0 || RunAlways) && i != channels_.MasterChannal && master) {
      const TSettingData& m = *master->Settings();
      s.CalibrationQuality = m.CalibrationQuality;
      s.ZeroAngle = m.ZeroAngle;
      s.GXmax = m.GXmax;
      s.GXmin = m.GXmin;
      s.GYmax = m.GYmax;
      s.GYmin = m.GYmin;
      s.GZmax = m.GZmax;
      s.GZmin = m.GZmin;
      // Copies the half-open range from MinNumIncl up to but not including MaxNumIncl. Removing
      // the old entry first keeps the master's gaps: if the master has no record 60, the channel
      // ends up without one too, not with its own stale record.
      for (int64_t k = m.MinNumIncl; k < m.MaxNumIncl; ++k) {
        if (k < s.MaxNumIncl) s.IndexIncl.Remove(k);
        if (const TInclRecord* record = m.IndexIncl.Entry(k)) s.IndexIncl.Set(k, *record);
      }
      // Updated only after the loop, which still compares against the channel's old MaxNumIncl to
      // decide what to remove.
      s.MinNumIncl = m.MinNumIncl;
      s.MaxNumIncl = m.MaxNumIncl;
    }
    s.Topocorrection = TopoCorrectionShown();
    GetIdentForTopoCor_Radar(i);
  }
}

void TView2DForm::GetIdentForTopoCor_Radar(int NumRadar) {
  T2Dview* store = GetView2DByIndx(NumRadar);
  // Returning here or at the next test leaves the path arrays and the margins as they are, so
  // callers that need a path have to check the array sizes.
  if (!store || !TopoCorrectionShown()) return;
  const TSettingData& s = *store->Settings();
  if (!tc::PathApplies(s)) return;
  display_.ProportionalCoefic = store->GetProportionalCoefic();
  tc::TPathInput in;
  in.NumTraces = store->NumTraces();
  in.NumIncl = s.GetNumIncl();
  in.StepDistance = s.GetStepDistance();
  in.SpeedLight = s.GetSpeedLight();
  in.SpanWidth = s.GetSpanWidth();
  in.LongTrace = s.GetLongTrace();
  in.Proportion = display_.ProportionalCoefic;
  try {
    tc::BuildAntennaPath(
        in, [store](int64_t t) { return store->GetSinAngleForTopoCor(t); }, topoState_.TopoExtents, store->DXarray,
        store->DYarray);
  } catch (const std::bad_alloc&) {
    // Both arrays are emptied so that a half-built path can't pass the size checks in
    // BuildTopoImage. Letting the button up then makes the preparation of any further channel
    // return early.
    store->DXarray.clear();
    store->DYarray.clear();
    MessageDlg(Format(LoadResString(STopoNoMemory), {NumRadar}), mtError, {mbOK}, 0);
    TopoCorrSpeedButton->SetDown(false);
    return;
  }
  display_.IdentXLeftPx = topoState_.TopoExtents.IdentXLeftPx;
  display_.IdentXrightPx = topoState_.TopoExtents.IdentXrightPx;
  display_.IdentYtopPx = topoState_.TopoExtents.IdentYtopPx;
  display_.IdentYBottomPx = topoState_.TopoExtents.IdentYBottomPx;
}

// ---- Switching a channel ------------------------------------------------------------------------

void TView2DForm::ApplyTopoCorrection(int NumRadar) {
  T2Dview* store = GetView2DByIndx(NumRadar);
  TChart* chart = GetChartByIndx(NumRadar);
  if (!store || !chart) return;
  if (TopoCorrectionShown() && !tc::PathApplies(*store->Settings())) {
    // No path for this channel (a calibration too poor for a path, no distance
    // device): it keeps its plain image.
    PrepareBmp(NumRadar);
    return;
  }
  if (TopoCorrectionShown()) {
    // This button and the wiggle button stay disabled for as long as the correction is shown; the
    // plain branch below enables them again. The wave speed controls are locked only while the
    // build runs.
    SetNullSpeedButton->SetEnabled(false);
    MeniumButton->SetEnabled(false);
    SpeedDigitEdit->SetEnabled(false);
    topoState_.TopoCorRun = true;
    // However the build ends, a throw too: the wave speed is offered again
    // and what waited for the build (a close, the exit) is given.
    struct TBuildEnd {
      TView2DForm& form;
      ~TBuildEnd() {
        form.MeniumButton->SetEnabled(true);
        form.SpeedDigitEdit->SetEnabled(true);
        // Cleared before CloseWaitEnded, so whatever that call sets going no longer finds a build
        // in progress. If the build fails, the fallback to the plain image runs inside it, before
        // this destructor.
        form.topoState_.TopoCorRun = false;
        if (form.shell_.Actions) form.shell_.Actions->CloseWaitEnded(form);
      }
    } end{*this};
    for (TLineSeries* series : SliceSeries_)
      if (series) series->Clear();
    WiggleSpeedButton->SetDown(false);
    WiggleSpeedButton->SetEnabled(false);
    DrawReliefLine(NumRadar);
    FillBackImage(chart);
    BuildTopoImage(NumRadar);
    SetScrollBars();
    return;
  }
  // The progress callback pumps messages, so this branch can be reached while a build is still
  // running further up the call stack. The flag makes that build stop at its next progress report.
  chainState_.Br = true;
  SetNullSpeedButton->SetEnabled(true);
  WiggleSpeedButton->SetEnabled(true);
  // The plain image has no margins, so they must be zero before the repaint and ResizeAxis.
  display_.IdentXLeftPx = display_.IdentXrightPx = display_.IdentYtopPx = display_.IdentYBottomPx = 0;
  FillBackImage(chart);
  if (display_.FirstPaintAfterOpen)
    Paint2D_Radar(0, NumRadar);
  else
    PrepareBmp(NumRadar);
  RepaintNull(NumRadar);
  ResizeAxis();
}

// ---- The corrected image ---------------------------------------------------------------------

void TView2DForm::BuildTopoImage(int indx) {
  T2Dview* store = GetView2DByIndx(indx);
  TChart* chart = GetChartByIndx(indx);
  // Bmp_ is indexed only once a store has been found for the index.
  TBitmap* bmp = store ? Bmp_[static_cast<size_t>(indx)].get() : nullptr;
  if (!store || !chart || !bmp) return;
  TSettingData& s = *store->Settings();
  const int64_t traces = WorkingTraces(*store);
  if (traces <= 0) return;

  AllProgressPanelOff();
  TPanel* panel = GetProgressPanelByIndx(indx);
  TImage* progressImage = GetProgressImageByIndx(indx);
  if (panel) {
    const TRect area = chart->ChartRect();
    // Centred on half the chart's width, moved right by the plot's left edge: a chart 1000 wide
    // with Left 60 and a panel of 200 gives 500 + 60 - 100 = 460.
    panel->SetBounds(chart->Width() / 2 + area.Left - panel->Width() / 2, area.Bottom / 2, panel->Width(),
                     panel->Height());
    if (progressImage) progressImage->SetWidth(1);
    panel->Show();
  }
  SetProportionalCoefic(store);
  display_.ProportionalCoefic = store->GetProportionalCoefic();

  // A path shorter than the traces (records added since it was built) is built again.
  if (static_cast<int64_t>(store->DXarray.size()) < traces || static_cast<int64_t>(store->DYarray.size()) < traces)
    GetIdentForTopoCor_Radar(indx);

  // The margins enlarge the bitmap beyond the samples. A trace of 512 samples with margins of 40
  // and 25 gives height 577; 1000 traces with margins of 12 and 8 give width 1020. The sums are
  // formed in 64 bits so that the limits below are tested on true values.
  const int64_t height = int64_t{s.GetLongTrace()} + display_.IdentYtopPx + display_.IdentYBottomPx;
  const int64_t width = traces + display_.IdentXLeftPx + display_.IdentXrightPx;
  // The starting value is also the outcome when the build below is not entered, so a missing path
  // or an image over the size limit is reported like a lack of memory.
  tc::TTopoBuild result = tc::tbNoMemory;
  std::vector<uint8_t> image;
  const bool pathReady = static_cast<int64_t>(store->DXarray.size()) >= traces &&
                         static_cast<int64_t>(store->DYarray.size()) >= traces;
  // Each side is held to 31 bits before the multiplication, so the product can't overflow 64 bits.
  if (pathReady && height > 0 && width > 0 && height <= 0x7FFFFFFF && width <= 0x7FFFFFFF &&
      height * width <= MaxZoomBitmapPixels) {
    try {
      std::vector<double> tilt(static_cast<size_t>(traces));
      const bool negated = tc::TiltNegated(s.GetTypeGPR());
      // Inclination records are numbered from MinNumIncl, so trace i takes record MinNumIncl + i.
      for (int64_t i = 0; i < traces; ++i)
        tilt[static_cast<size_t>(i)] = tc::TiltOfRecord(s.IndexIncl.Entry(s.MinNumIncl + i), s.GXmax, s.GXmin, negated);
      tc::TTopoImageInput in;
      in.Height = static_cast<int32_t>(height);
      in.Width = static_cast<int32_t>(width);
      in.NumTraces = traces;
      in.LongTrace = s.GetLongTrace();
      in.NullShift = s.GetNullShift();
      in.SpeedLight = s.GetSpeedLight();
      in.SpanWidth = s.GetSpanWidth();
      in.StepDistance = s.GetStepDistance();
      in.IdentXLeftM = topoState_.TopoExtents.IdentXLeftM;
      in.IdentYtopM = topoState_.TopoExtents.IdentYtopM;
      // The input holds bare pointers to the path, the tilts and the samples. None of these
      // buffers may be reallocated before the build returns, although its callback lets other
      // handlers run.
      in.DX = store->DXarray.data();
      in.DY = store->DYarray.data();
      in.Tilt = tilt.data();
      in.Samples = store->dezoData.Data();
      const int panelWidth = panel ? panel->Width() : 0;
      // Reports progress and decides whether to go on. At 150 of 600 rows a panel 240 wide shows a
      // bar of 60 pixels, and the bar never drops below 1.
      result = tc::BuildTopoImage(in, image, [&](int32_t rows, int32_t total) {
        if (progressImage)
          progressImage->SetWidth(std::max<int>(1, static_cast<int>(Round(static_cast<long double>(rows) * panelWidth / total))));
        // Messages are pumped before the flags are tested, so a Cancel click delivered here stops
        // the build in this same call.
        Application->ProcessMessages();
        return !chainState_.Br && TopoCorrectionShown();
      });
      if (result == tc::tbDone) {
        bmp->SetPixelFormat(pf8bit);
        bmp->SetSize(in.Width, in.Height);
        bmp->SetPalette(PalMaker1->GetPal());
        // A bitmap that didn't take the requested size is handled as a lack of memory, before any
        // row of Width bytes is copied into it.
        if (bmp->Width() != in.Width || bmp->Height() != in.Height) throw std::bad_alloc();
        // Copied row by row because the built image is packed without gaps, while a bitmap's rows
        // may be padded. At width 1020, row 2 starts at byte 2040 of the image.
        for (int32_t r = 0; r < in.Height; ++r)
          std::memcpy(bmp->ScanLine(r), image.data() + static_cast<size_t>(r) * static_cast<size_t>(in.Width),
                      static_cast<size_t>(in.Width));
      }
    } catch (const std::bad_alloc&) {
      result = tc::tbNoMemory;
    }
  }
  AllProgressPanelOff();
  // Stopped by the close at the program's end (a termination signal), not by
  // the user: the correction stays on as the user set it, for the profile
  // that close writes.
  if (result == tc::tbCancelled && Application && Application->EndingForSignal()) return;
  if (result != tc::tbDone) {
    if (result == tc::tbNoMemory) MessageDlg(Format(LoadResString(STopoNoMemory), {indx}), mtError, {mbOK}, 0);
    // The button must be up before ApplyTopoCorrection is called, so that it takes the plain
    // branch instead of starting this build again. A cancelled build gets here without a message.
    TopoCorrSpeedButton->SetDown(false);
    s.Topocorrection = false;
    ApplyTopoCorrection(indx);
    return;
  }
  if (TopoCorrectionShown()) {
    FillBackImage(chart);
    MakeZoomBmp(indx);
    PaintToScreen(indx);
  }
}

// ---- Relief line, flip and topographic zero --------------------------------------------------

void TView2DForm::DrawReliefLine(int indx) {
  const T2Dview* store = GetView2DByIndx(indx);
  TLineSeries* series = GetSeriesNullByIndx(indx);
  if (!store || !GetChartByIndx(indx) || !series || store->NumTraces() <= 0) return;
  const TSettingData& s = *store->Settings();
  tc::TReliefInput in;
  in.NumTraces = store->NumTraces();
  in.MinNumTraces = store->MinNumTraces();
  in.StepDistance = s.GetStepDistance();
  in.StartDeviceXShift = s.GetStartDeviceXShift();
  in.SpeedLight = s.GetSpeedLight();
  in.IdentYtopM = topoState_.TopoExtents.IdentYtopM;
  in.Flipped = s.GetWasFlip();
  // The relief line shares the chart's null series and replaces the points it held.
  series->Clear();
  for (const tc::TReliefPoint& p : tc::ReliefLine(in, store->DXarray, store->DYarray))
    series->AddXY(p.X, p.Y, QString(), clRed);
}

void TView2DForm::RefreshTopoAfterFlip() {
  // The path comes first, since the axes need its margins and the relief line needs its points.
  // The corrected image itself is not rebuilt here.
  GetIdentForTopoCor(false);
  for (int i = 0; i < kChannelSlots; ++i) {
    ResizeAxis_Radar(i);
    DrawReliefLine(i);
  }
}

void TView2DForm::SetTopoZero() {
  for (int i = 0; i < kChannelSlots; ++i) {
    T2Dview* store = View2D_[static_cast<size_t>(i)];
    TChart* chart = Chart_[static_cast<size_t>(i)];
    TLineSeries* position = GetPositionSeriesByIndx(i);
    if (!shell_.Layout->SlotHasRadar(i) || !store || !chart || !position) continue;
    const TSettingData& s = *store->Settings();
    const int64_t pos = store->PosTraces();
    // The window has one deviceX_ and one X edit for all channels, so the last slot that passes
    // the test above sets both.
    deviceX_ = tc::TopoZeroDeviceX(s.GetMeasureStep(), pos);
    // deviceX_ counts hundred-thousandths of the unit shown: 250000 appears as 2.5.
    XOffsetDigitEdit->SetValueReal(deviceX_ / 100000.0L);
    const bool distance = DistanceModeOf(i);
    const double x = distance ? static_cast<double>(TraceToDistView(pos, i, false)) : static_cast<double>(pos);
    position->Clear();
    // Two points at the same x draw the position as a vertical line from 0 to the top of the left
    // axis range.
    position->AddXY(x, 0);
    position->AddXY(x, chart->LeftAxis()->Maximum());
    // In distance mode a step of 50 at trace 400 gives 50 * 400 / 1000 = 20, and a start shift of
    // 150000 adds 1.5, so 21.5 is shown with two decimals. Otherwise the plain trace number is
    // shown.
    if (shell_.Run) {
      if (distance)
        shell_.Run->DispCmCursor(FloatToStrF(static_cast<long double>(s.GetMeasureStep()) * pos / 1000 +
                                                 s.GetStartDeviceXShift() / 100000.0L,
                                             ffFixed, 15, 2));
      else
        shell_.Run->DispCmCursor(QString::number(pos));
    }
    chart->Invalidate();
  }
  LeftPageControl->SetActivePage(PropertyTabSheet);
  // X has just been set from the position, and only Y is left open for input. The other edits stay
  // locked until ProfileOffsetMenuClick enables all four.
  XOffsetDigitEdit->SetEnabled(false);
  ZOffsetDigitEdit->SetEnabled(false);
  AngleDigitEdit->SetEnabled(false);
  YOffsetDigitEdit->SetEnabled(true);
  OffsetPanel->Show();
  if (YOffsetDigitEdit->CanFocus()) YOffsetDigitEdit->SetFocus();
  ResizeAxis();
  display_.WasPaint = false;
  PaintAllScreen();
}

// ---- The offset panel ----------------------------------------------------------------------

void TView2DForm::ProfileOffsetMenuClick(TObject* /*Sender*/) {
  // Undoes the locking left by SetTopoZero, which uses the same panel.
  for (TDigitEdit* edit : {XOffsetDigitEdit, YOffsetDigitEdit, ZOffsetDigitEdit, AngleDigitEdit}) edit->SetEnabled(true);
  if (!shell_.Layout->SimpleMode()) {
    LeftPageControl->SetActivePage(PropertyTabSheet);
    LeftPageControlChange(LeftPageControl);
  }
  FilValueList(channels_.NumActiveView);
  UpdateOffsetPanel();
  OffsetPanel->Show();
}

void TView2DForm::AngleDigitEditChangeFinish(TObject* /*Sender*/) {
  // The angle is kept as a whole number of hundred-thousandths, so 12.5 is stored as 1250000.
  // Every store of the window gets the same angle, including channels not in view.
  const int32_t angle = RoundToInt32(AngleDigitEdit->ValueReal() * 100000);
  for (T2Dview* store : View2D_)
    if (store) store->Settings()->SetAngle(angle);
}
