// TSite: the strip panel of the selected site: painting the strips, and the
// ranges of the axis charts above and beside them.

#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/chart.h"
#include "platform/ui/scroll_bar.h"
#include "profiledata/channel_store.h"
#include "profiledata/setting_data.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/site.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr long double ciNoMinimum = 100000;
constexpr long double ciNoMaximum = -100000;

void Widen(long double& min, long double& max, long double low, long double high) {
  min = std::min(min, low);
  max = std::max(max, high);
}

}  // namespace

void TSite::PaintSite() {
  IStripPanelHost& host = Window().StripPanelHost();
  IStripRulersHost& rulers = Window().StripRulersHost();
  if (TCanvas* canvas = host.StripCanvas()) {
    // The strips are drawn whole (the paint box keeps them while it scrolls):
    // so is what lies around them cleared.
    const int32_t left = host.ProfileScrollPosition();
    canvas->Brush()->SetColor(clWhite);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(Rect(0, 0, std::max(host.StripWidth(), left + host.ProfileScrollWidth()), host.StripHeight()));
  }
  int32_t tallest = 0;
  for (int i = 0; i < ProfilesCount(); ++i) {
    rulers.PaintProfile(Index, i);
    const TProfile* p = FProfiles[static_cast<size_t>(i)];
    if (const TBitmap* picture = p->Strip().BmpAfterZoom()) tallest = std::max(tallest, picture->Height());
  }
  maxHeightForDepth = tallest;
  TScrollBar* bar = rulers.DepthScrollBar();
  if (!bar) return;
  if (tallest > HeightChartFrame) {
    bar->SetMax(tallest - HeightChartFrame);
    const int32_t step = ZoomFactor > 0 ? RoundToInt32(8000.0L / ZoomFactor) : 0;
    bar->SetLargeChange(step == 0 ? 1 : step);
    bar->SetSmallChange(step == 0 ? 1 : step);
  } else {
    bar->SetMax(2);
    bar->SetPosition(0);
  }
}

void TSite::GetMinMaxSizeAxis() { LayOutStripAxes(false); }

void TSite::GetMinMaxSizeAxisOfSites(TVandrelProject& project) {
  // Site by site, each site's call leaves the same ranges; the last one's
  // zoom decides the strips' widths.
  if (TSite* last = project.GetSite(project.SitesCount() - 1)) last->LayOutStripAxes(true);
}

void TSite::LayOutStripAxes(bool everySite) {
  TVandrelProject* project = Project();
  TSite* selectedSite = project ? project->SelectedSite() : nullptr;
  if (!Window().StripPanel || !selectedSite) return;
  IStripPanelHost& host = Window().StripPanelHost();
  IStripRulersHost& rulers = Window().StripRulersHost();

  // The shown strips in site order. When the selected site holds every strip
  // the project counts, the other sites are not looked at: adding a site to a
  // large project costs no walk over all the others.
  int32_t shownInSelected = 0;
  for (const TProfile* p : selectedSite->Profiles()) shownInSelected += p->Strip().NumInPB() >= 0 ? 1 : 0;
  const bool onlySelected = shownInSelected == project->ShownStripsCount;
  const auto forEachShown = [&](const auto& f) {
    const auto walk = [&](const TSite& site) {
      for (TProfile* p : site.Profiles())
        if (p->Strip().NumInPB() >= 0) f(*p);
    };
    if (onlySelected) {
      walk(*selectedSite);
      return;
    }
    for (const TSite* site : project->SitesList()) walk(*site);
  };

  long double minTop = ciNoMinimum, minLeft = ciNoMinimum, minRight = ciNoMinimum;
  long double maxTop = ciNoMaximum, maxLeft = ciNoMaximum, maxRight = ciNoMaximum;
  forEachShown([&](TProfile& p) {
    p.Recalculate();
    TStripAxisRanges axes = p.Strip().AxisRanges();
    axes.TopAxis_Minimum = std::min(p.YaStart(), p.YaStop());
    axes.TopAxis_Maximum = std::max(p.YaStart(), p.YaStop());
    p.Strip().SetAxisRanges(axes);
    Widen(minTop, maxTop, axes.TopAxis_Minimum, axes.TopAxis_Maximum);
    Widen(minLeft, maxLeft, axes.LeftAxis_Minimum, axes.LeftAxis_Maximum);
    Widen(minRight, maxRight, axes.RightAxis_Minimum, axes.RightAxis_Maximum);
  });
  const auto take = [&](TSite& site) {
    site.minTopAxis = minTop;
    site.maxTopAxis = maxTop;
    site.minLeftAxis = minLeft;
    site.maxLeftAxis = maxLeft;
    site.minRightAxis = minRight;
    site.maxRightAxis = maxRight;
  };
  const long double ranges[6] = {minTop, maxTop, minLeft, maxLeft, minRight, maxRight};
  long double* given = project->GivenStripRanges;
  if (everySite) {
    // The sites that were given these ranges with every other site keep them:
    // only those added since take them.
    const std::vector<TSite*>& sites = project->SitesList();
    size_t from = static_cast<size_t>(project->StripRangesMark.FirstNew(*project));
    if (!std::equal(ranges, ranges + 6, given)) from = 0;
    for (size_t k = from; k < sites.size(); ++k) take(*sites[k]);
    take(*selectedSite);
    take(*this);
    std::copy(ranges, ranges + 6, given);
    project->StripRangesMark.Note(*project);
  } else {
    take(*this);
    if (!std::equal(ranges, ranges + 6, given)) project->StripRangesMark.Forget();
  }

  const TProportional code = host.Proportional();
  const int32_t z = ZoomFactor;
  const int32_t margin = z > 0 ? RoundToInt32(1000.0L / z * 24) : 0;
  const int32_t scrollWidth = host.ProfileScrollWidth();
  int32_t width = 0;
  long double lastTopMaximum = maxTopAxis;
  forEachShown([&](TProfile& p) {
    width = p.LengthToPx(maxTopAxis - minTopAxis, code, z);
    const int32_t pxPerMetre = p.LengthToPx(1, code, z);
    TStripAxisRanges axes{minTopAxis, maxTopAxis, minLeftAxis, maxLeftAxis, minRightAxis, maxRightAxis};
    p.Strip().SetProfileChart_Width(width);
    if (static_cast<int64_t>(scrollWidth) > static_cast<int64_t>(width) + margin) {
      width = scrollWidth - margin;
      p.Strip().SetProfileChart_Width(width);
      // At a scale of less than a pixel per metre the strip keeps its range.
      if (pxPerMetre != 0) axes.TopAxis_Maximum = minTopAxis + static_cast<long double>(width) / pxPerMetre;
    }
    p.Strip().SetAxisRanges(axes);
    lastTopMaximum = axes.TopAxis_Maximum;
  });

  selectedSite->GetMinMaxSizeTopAxisScroll();
  const int64_t range = static_cast<int64_t>(width) + margin;
  rulers.SetProfileScrollRange(maxTopAxis >= lastTopMaximum ? static_cast<int32_t>(std::clamp<int64_t>(range, 0, std::numeric_limits<int32_t>::max())) : 0);
  selectedSite->GetMinMaxSizeLeftRightAxisScroll();
}

void TSite::GetMinMaxSizeTopAxisScroll() {
  const TProfile* p = SelectedProfile();
  if (!p || !p->D2view) return;
  IStripPanelHost& host = Window().StripPanelHost();
  const TProportional code = host.Proportional();
  const int32_t z = ZoomFactor;
  const int64_t position = host.ProfileScrollPosition();
  const int32_t scrollWidth = host.ProfileScrollWidth();
  TChart* metres = host.TopChart();
  TChart* traces = host.TopChartTraces();

  int64_t w = static_cast<int64_t>(scrollWidth) + 1;
  if (metres) {
    const int plotWidth = metres->ChartRect().Width();
    if (std::abs(static_cast<int64_t>(plotWidth) - scrollWidth) <= 2) w = plotWidth;
  }
  // An axis puts its ends on the first and the last pixel of the plotting
  // area, so w pixels hold w - 1 steps of a strip pixel each: the ruler then
  // reads above every column the distance the strips draw there.
  const int64_t steps = std::max<int64_t>(w - 1, 1);
  const long double from = minTopAxis + p->PxToLength(position, code, z);
  const long double to = from + p->PxToLength(steps, code, z);
  if (metres) metres->TopAxis()->SetMinMax(static_cast<double>(from), static_cast<double>(to));

  const TSettingData* settings = p->Settings();
  const bool inTraces = p->isGPS() || code < PropInM21;
  if (inTraces && traces) {
    long double first = 0, last = 0;
    if (p->isGPS()) {
      const long double step = settings->GetMeasureStep();
      if (step > 0) {
        first = std::max<long double>(from * 1000 / step, settings->GetMinTrace());
        last = to * 1000 / step;
      }
    } else {
      const long double perTrace = p->D2view->GetProportionalCoefic() * p->GetProportional(code) * 1000;
      if (perTrace > 0) {
        first = static_cast<long double>(position) * z / perTrace;
        last = static_cast<long double>(position + steps) * z / perTrace;
      }
    }
    traces->TopAxis()->SetMinMax(static_cast<double>(first), static_cast<double>(last));
  }
  const TTopoType topo = settings->GetTopoType();
  const bool showTraces = inTraces && (topo == ttNil || topo == ttGPS);
  if (metres) metres->SetVisible(!showTraces);
  if (traces) traces->SetVisible(showTraces);
}

void TSite::GetMinMaxSizeLeftRightAxisScroll() {
  const TProfile* p = SelectedProfile();
  if (!p || HeightChartFrame <= 0) return;
  IStripPanelHost& host = Window().StripPanelHost();
  IStripRulersHost& rulers = Window().StripRulersHost();
  const int32_t frame = HeightChartFrame;
  const int32_t z = ZoomFactor;
  const int64_t position = host.DepthScrollPosition();

  if (TVandrelProject* project = Project()) project->StripRangesMark.Forget();
  minRightAxis = 0;
  maxRightAxis = p->PxToLength(frame, PropInM11, z);
  minLeftAxis = 0;
  maxLeftAxis = p->PxToTime(frame, z);
  const long double depth = p->PxToLength(position, PropInM11, z);
  const long double time = p->PxToTime(position, z);

  const auto setDepth = [&](TChart* chart) {
    if (chart) chart->RightAxis()->SetMinMax(static_cast<double>(depth), static_cast<double>(depth + maxRightAxis));
  };
  const auto setTime = [&](TChart* chart) {
    if (chart) chart->LeftAxis()->SetMinMax(static_cast<double>(time), static_cast<double>(time + maxLeftAxis));
  };
  setDepth(rulers.RightChart());
  setTime(rulers.LeftChart());
  // Each ruler stands beside its strip; one that reaches below the paint box
  // covers only what is left of it.
  const int32_t strips = host.StripHeight();
  const auto setHeights = [&](const std::vector<TChart*>& rulers) {
    for (size_t i = 0; i < rulers.size(); ++i) {
      const int64_t left = int64_t{strips} - static_cast<int64_t>(i) * frame;
      rulers[i]->SetHeight(static_cast<int32_t>(std::clamp<int64_t>(left, 1, frame)));
    }
  };
  setHeights(rulers.LeftRulers());
  setHeights(rulers.RightRulers());
  for (TChart* ruler : rulers.LeftRulers()) setTime(ruler);
  for (TChart* ruler : rulers.RightRulers()) setDepth(ruler);
}
