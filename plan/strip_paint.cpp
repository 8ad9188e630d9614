// TProjectForm: the radargram strips beside the plan: building a profile's
// strip picture at the strips' scale, drawing it in its row of the paint box,
// the strip layout, the depth scroll and the fold button of the left panel.

#include "plan/plan_paint_cache.h"
#include "plan/project_form.h"
#include "plan/strip_image.h"
#include "plan/strip_layout.h"

#include "platform/rtl/rounding.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chart.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/panels.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/scroll_box.h"
#include "platform/ui/std_controls.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

RESOURCESTRING(SProfileTooLarge, "The GPR profile is too large to display in this mode.");

namespace {

// Rebuilds p's strip picture; false when nothing is to be drawn. Tells the
// user at most once per rebuild that the profile is too large for the mode: in
// a message the first time for the profile, in the status line afterwards.
class TStripRebuild {
public:
  TStripRebuild(TProjectForm& form, TProportional& proportional, TStripScratch& scratch, TSite& site, TProfile& p,
                long double U)
      : form_(form), proportional_(proportional), scratch_(scratch), site_(site), p_(p), U_(U) {}

  bool Run() {
    TSettingData* settings = p_.Settings();
    TBitmap* source = settings ? settings->Bmp.get() : nullptr;
    const bool gps = settings && settings->GetTopoType() == ttGPS;
    const long double coefficient = gps || !p_.D2view ? 1 : p_.D2view->GetProportionalCoefic();
    if (p_.D2view && p_.D2view->NumTraces() > 8000 && proportional_ != PropInM41) {
      proportional_ = PropInM41;
      form_.Context().Host().ChangeProportional(0);
      Message();
    }
    const long double K = coefficient * p_.GetProportional(proportional_);
    const long double c = StripProjection(p_.XaStart(), p_.YaStart(), p_.XaStop(), p_.YaStop());
    const int w = source ? source->Width() : 0, h = source ? source->Height() : 0;
    int32_t zoom = site_.ZoomFactor;
    TStripSize size = StripImageSize(w, h, K, c, zoom * U_);
    // A very small U makes the strip too tall as surely as a long profile makes
    // it too wide: both are coarsened the same way.
    const int64_t extent = std::max(size.Width, size.Height);
    if (extent > kMaxStripPixels) {
      const long double factor = std::trunc(static_cast<long double>(extent) / kMaxStripPixels + 1);
      const long double coarser = zoom * factor;
      if (coarser > 10000) {
        Message();
        Empty(1);
        return false;
      }
      zoom = ZoomFactorOfChoice(ZoomFactorToIndex(static_cast<int32_t>(coarser)));
      site_.ZoomFactor = zoom;
      form_.Context().Host().ChangeZoom(ZoomFactorToIndex(zoom));
      Message();
      size = StripImageSize(w, h, K, c, zoom * U_);
      if (size.Width > kMaxStripPixels || size.Height > kMaxStripPixels) return false;
    }
    const int width = static_cast<int>(std::max<int64_t>(size.Width, 0));
    const int height = static_cast<int>(std::max<int64_t>(size.Height, 0));
    TBitmap empty;
    TBitmap& picture = *p_.Strip().BmpAfterZoom();
    if (!ResampleStrip(source ? *source : empty, width, height, p_.isFlipHorz(), picture,
                       &scratch_)) {
      Message();
      Empty(0);
      return false;
    }
    p_.Strip().SetBackImage_Width(picture.Width());
    p_.Strip().SetBackImage_Height(picture.Height());
    p_.Strip().SetRealResizeBMP(false);
    return true;
  }

private:
  void Message() {
    if (shown_) return;
    shown_ = true;
    const QString text = LoadResString(SProfileTooLarge);
    form_.ShowStatusNote(text);
    if (p_.Strip().TooLargeTold()) return;
    p_.Strip().SetTooLargeTold(true);
    ShowMessage(text);
  }
  void Empty(int width) {
    p_.Strip().BmpAfterZoom()->SetSize(width, 0);
    p_.Strip().SetBackImage_Width(width);
    p_.Strip().SetBackImage_Height(0);
  }

  TProjectForm& form_;
  // The window's proportion, which a long profile changes.
  TProportional& proportional_;
  TStripScratch& scratch_;
  TSite& site_;
  TProfile& p_;
  long double U_;
  bool shown_ = false;
};

// The titles of side rulers `height` pixels long, with the profile's name
// that each ruler's hint holds whole.
void RetitleSideRulers(const std::vector<TChart*>& rulers, TAxisKind side, const TResourceString& unit,
                       int32_t height) {
  for (TChart* ruler : rulers) {
    TChartAxis* axis = ruler->Axis(side);
    axis->SetTitle(RulerTitle(LoadResString(unit), ruler->Hint(), *axis->TitleFont(), height));
  }
}

}  // namespace

void TProjectForm::PaintProfile(int32_t siteIndex, int32_t profileIndex) {
  if (!VandrelProject || VandrelProject->SitesCount() == 0) return;
  const int sites = VandrelProject->SitesCount();
  TSite* site = VandrelProject->GetSite(siteIndex < 0 ? VandrelProject->SelectedSiteIndex()
                                                      : std::min(siteIndex, sites - 1));
  if (!site || site->ProfilesCount() == 0) return;
  TProfile* p = site->Profile(profileIndex < 0 ? site->SelectedProfileIndex
                                                : std::min(profileIndex, site->ProfilesCount() - 1));
  if (!p) return;
  if (p->Strip().NumInPB() < 0) {
    p->Strip().FreeBmpAfterZoom();
    p->Strip().SetRealResizeBMP(true);
    return;
  }
  TBitmap& picture = p->Strip().MakeBmpAfterZoom();

  const TSettingData* settings = p->Settings();
  const bool gps = settings && settings->GetTopoType() == ttGPS;
  const long double U = p->Strip().ProfilePxTo1M() > 0 && site->EtalonPxTo1M > 0 && !gps
                            ? p->Strip().ProfilePxTo1M() / site->EtalonPxTo1M
                            : 1;
  // A zoom or scale that is not positive and finite has no strip.
  const long double zu = site->ZoomFactor * U;
  if (!(zu > 0) || !std::isfinite(zu)) {
    picture.SetSize(0, 0);
    return;
  }
  const int64_t depth = std::llabs(static_cast<long long>(state_.FDepthScrollPosition));
  p->Strip().SetPlusYClipBmp(RoundToInt32(depth * zu / 1000));
  if (p->Strip().isRealResizeBMP() && !TStripRebuild(*this, state_.FProportional, planPaintCache_->Strips, *site, *p, U).Run()) return;
  // The rebuild may have coarsened the zoom.
  const long double z = site->ZoomFactor * U;

  site->GetMinMaxSizeAxis();
  TCanvas* canvas = PB->Canvas();
  const int32_t S = p->LengthToPx(std::min(p->YaStart(), p->YaStop()) - site->minTopAxis, state_.FProportional,
                                  site->ZoomFactor);
  const int imageW = picture.Width(), imageH = picture.Height();
  int64_t h = p->Strip().BackImage_Height();
  int64_t row = depth;
  if (imageH < p->Strip().PlusYClipBmp() + h) h = imageH - Round(p->Strip().PlusYClipBmp() * 1000 / z);
  h = std::min<int64_t>(h, p->Strip().ProfileChart_Height());
  if (h < 0) {
    h = 0;
    row = 0;
  }
  const int32_t scroll = ProfileScrollBox->HorzScrollPosition();
  const int32_t w = StripPanel->Width() - LeftRulerPanel->Width() - RightRulerPanel->Width();
  const int32_t top = p->Strip().ProfileChart_StartY();
  // The paint box spans the strips' scroll range and keeps what is drawn on
  // it while it scrolls: the row is drawn whole, the strip from its first
  // column to its last, not only the part in view.
  const int32_t rowEnd = std::max(PB->Width(), scroll + w + 80);
  canvas->Pen()->SetStyle(psClear);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(PB->Color());
  canvas->FillRect(Rect(0, top, rowEnd, top + p->Strip().ProfileChart_Height()));
  canvas->Pen()->SetStyle(psSolid);
  p->Strip().SetBackImage_StartX(S);
  p->Strip().SetBackImage_EndX(SaturateToInt32(int64_t{S} + imageW));
  const int64_t firstColumn = S < 0 ? -int64_t{S} : 0;
  const int64_t copyW = std::min<int64_t>(int64_t{imageW} - firstColumn, int64_t{rowEnd} - std::max<int32_t>(S, 0));
  const int64_t copyH = std::min<int64_t>(h, int64_t{imageH} - row);
  if (copyW > 0 && copyH > 0) {
    const int cw = static_cast<int>(copyW), ch = static_cast<int>(copyH), r = static_cast<int>(row);
    canvas->CopyRect(Bounds(std::max<int32_t>(S, 0), top, cw, ch), *picture.Canvas(),
                     Bounds(static_cast<int>(firstColumn), r, cw, ch));
  }

  const int bottom = top + p->Strip().ProfileChart_Height();
  canvas->Pen()->SetColor(clBlack);
  canvas->Pen()->SetWidth(2);
  canvas->MoveTo(0, bottom - 1);
  canvas->LineTo(PB->Width() + 40, bottom - 1);
  canvas->MoveTo(0, top);
  canvas->LineTo(0, bottom);
  canvas->MoveTo(PB->Width() - 1, top);
  canvas->LineTo(PB->Width() - 1, bottom);
  canvas->Pen()->SetWidth(1);
  if (settings && settings->GetFileName().startsWith(QLatin1Char('_'))) {
    // The data file is missing: the row is hatched inside its frame.
    canvas->Brush()->SetColor(clBlack);
    canvas->Brush()->SetStyle(bsFDiagonal);
    canvas->FillRect(Rect(2, top + 2, PB->Width() - 2, bottom - 2));
    canvas->Brush()->SetStyle(bsSolid);
  }
  p->ReDrawMarks();
}

void TProjectForm::PBPaint(TObject*) {
  if (TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr) site->PaintSite();
}

void TProjectForm::ProfileScrollBoxResize(TObject*) {
  AlignTopRulers();
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (!site) return;
  // The distance ruler above may swap for the trace ruler, which changes the
  // box's height: the strips and their side rulers take the height after it,
  // at once; the selection, its scroll positions and its files stay as they are.
  site->GetMinMaxSizeTopAxisScroll();
  const bool fit = !state_.layingOutStrips_;
  const int32_t height =
      fit ? StripFrameHeight(ProfileScrollBox->Height(), site->CountChartFrame, site->ProfilesCount()) : 0;
  const bool otherHeight = fit && height != site->HeightChartFrame;
  if (fit) site->HeightChartFrame = height;
  site->GetMinMaxSizeLeftRightAxisScroll();
  RepaintPlan();
  if (fit) PlaceStrips(*site);
  if (otherHeight) {
    RetitleSideRulers(FRightRulers, akRight, SRulerDepth, height);
    RetitleSideRulers(FLeftRulers, akLeft, SRulerTime, height);
  }
  site->PaintSite();
}

void TProjectForm::DepthScrollBarChange(TObject*) {
  state_.FDepthScrollPosition = FDepthScrollBar->Position();
  TSite* site = VandrelProject ? VandrelProject->SelectedSite() : nullptr;
  if (!site) return;
  if (const TProfile* p = site->SelectedProfile()) {
    const int64_t depth = std::llabs(static_cast<long long>(state_.FDepthScrollPosition));
    DepthLabel->SetCaption(FloatToStrF(p->PxToLength(depth, PropInM11, site->ZoomFactor), ffGeneral, 3, 0) +
                           QStringLiteral(" m"));
  }
  site->PaintSite();
  ResizeAllAxis();
  ProfileScrollBoxResize(nullptr);
}

void TProjectForm::PanelButtonClick(TObject*) {
  ProfileScrollBox->SetHorzScrollPosition(0);
  if (LeftPanel->Width() == 322) {
    LeftPanel->SetWidth(22);
    TreePanel->SetWidth(0);
    PanelButton->SetText(QStringLiteral("\u00BB"));
  } else {
    LeftPanel->SetWidth(322);
    TreePanel->SetWidth(300);
    PanelButton->SetText(QStringLiteral("\u00AB"));
  }
  ProfileScrollBoxResize(nullptr);
}
