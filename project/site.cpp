#include "project/site.h"

#include "platform/rtl/rounding.h"
#include "platform/ui/chart.h"
#include "project/planning_shell.h"
#include "project/profile.h"
#include "project/vandrel_project.h"

#include <algorithm>
#include <utility>

namespace {

int32_t ZoomFactorOf(int32_t zoomChoice) {
  if (zoomChoice < 0) return 2000;
  const int32_t factor = RoundToInt32(10000.0L / (static_cast<long double>(zoomChoice) + 1));
  // A hand-edited choice of 20000 or more would give a zoom of 0, which every
  // strip divides by.
  return factor == 0 ? 2000 : factor;
}

}  // namespace

TSite::TSite(TComponent* AOwner) : TComponent(AOwner), BaseLine(std::make_unique<TBaseLine>()) {
  const TVandrelProject* project = Project();
  FTitle = QStringLiteral("Site") + QString::number((project ? project->SitesCount() : 0) + 1);
  ZoomFactor = ZoomFactorOf(PlanningShell().iniZoom());

  BaseLineSeries = new TLineSeries(this);
  BaseLineSeries->SetSeriesColor(static_cast<TColor>(0xFF0000));
  BaseLineSeries->LinePen()->SetWidth(1);
  TSeriesPointer pointer;
  pointer.Visible = true;
  pointer.Style = psDiamond;
  pointer.HorizSize = 2;
  pointer.VertSize = 2;
  BaseLineSeries->SetPointer(pointer);

  ArrowSeries = new TArrowSeries(this);
  ArrowSeries->SetSeriesColor(clBlack);
  ArrowSeries->SetArrowWidth(9);
  ArrowSeries->SetArrowHeight(12);
  ArrowSeries->ArrowPen()->SetWidth(2);
  ArrowSeries->SetColorEachPoint(true);
  ArrowSeries->SetTag(100);

  MarkSeries = new TPointSeries(this);
  MarkSeries->SetSeriesColor(static_cast<TColor>(255));
  MarkSeries->LinePen()->SetWidth(2);
  MarkSeries->SetColorEachPoint(true);
}

TSite::~TSite() { FreeObjects(); }

void TSite::FreeObjects() {
  while (!Profiles.empty()) {
    TProfile* profile = Profiles.back();
    Profiles.pop_back();
    profile->FreeObjects();
    delete profile;
  }
  BaseLine.reset();
  delete ArrowSeries;
  ArrowSeries = nullptr;
  delete BaseLineSeries;
  BaseLineSeries = nullptr;
  delete MarkSeries;
  MarkSeries = nullptr;
}

TVandrelProject* TSite::Project() const { return dynamic_cast<TVandrelProject*>(Owner()); }

TComponent* TSite::ProjectWindow() const {
  const TVandrelProject* project = Project();
  return project ? project->Owner() : nullptr;
}

TProfile* TSite::Profile(int i) const {
  if (i < 0 || i >= ProfilesCount()) return nullptr;
  return Profiles[static_cast<size_t>(i)];
}

int TSite::GetIndexProfile(const TProfile* P) const {
  const auto it = std::find(Profiles.begin(), Profiles.end(), P);
  return it == Profiles.end() ? -1 : static_cast<int>(it - Profiles.begin());
}

int TSite::AddProfile(TProfile* profile) {
  Profiles.push_back(profile);
  return ProfilesCount() - 1;
}

void TSite::AddPointInLineMark(TColor LineColor, int32_t Grp, int32_t Xm, int32_t Ym) {
  // A site has a few groups, each holding many points: the search runs over the
  // groups only.
  auto line = std::find_if(LineMarker.begin(), LineMarker.end(), [Grp](const TLineMarker& m) { return m.Grp == Grp; });
  if (line == LineMarker.end()) {
    TLineMarker added;
    added.Grp = Grp;
    added.LineColor = LineColor;
    added.LineWidth = 1;
    LineMarker.push_back(std::move(added));
    line = LineMarker.end() - 1;
  }
  line->arLine.push_back(TPoint{Xm, Ym});
}
